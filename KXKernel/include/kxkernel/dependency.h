/* Object names and queries over the dependency graph. */
#ifndef KXKERNEL_DEPENDENCY_H
#define KXKERNEL_DEPENDENCY_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

KXAPI int kx_IsNameUnique(kx_MODEL model, const char *name, const SDAH *exceptions);
KXAPI int kx_AreNamesUnique(kx_MODEL model, const SDAS *names, const SDAH *exceptions);
KXAPI int kx_IsNameSetUnique(kx_MODEL model, const char *base, int first, int last, const SDAH *exceptions, int flags);
KXAPI int kx_Is2DNameSetUnique(kx_MODEL model, const char *base, int first, int last, int last2,
                               const SDAH *exceptions, int flags);

KXAPI int kx_IsSupport(kx_OBJ obj, kx_OBJ candidate);
KXAPI int kx_IsDependent(kx_OBJ obj, kx_OBJ candidate);
KXAPI int kx_IsAncestor(kx_OBJ obj, kx_OBJ candidate);
KXAPI int kx_IsDescendant(kx_OBJ obj, kx_OBJ candidate);
KXAPI int kx_TraceDependency(kx_OBJ start, kx_OBJ end, SDAH *path);
KXAPI int kx_GetAllDependents(kx_OBJ obj, SDAH *list);
KXAPI int kx_GetAllSupports(kx_OBJ obj, SDAH *list);
KXAPI int kx_GetAncestors(const SDAH *setA, const SDAH *setB, SDAH *list);
KXAPI int kx_GetIntermediateObjects(const SDAH *setA, const SDAH *setB, int include, SDAH *list);
KXAPI int kx_ListExternalDependents(const SDAH *set, SDAH *list);
KXAPI int kx_GetSurfaceContourDeps(kx_OBJ surface, SDAH *list);
KXAPI int kx_CanServeAsHost(kx_OBJ obj, int *dimension);
KXAPI int kx_GetAllGuests(kx_OBJ host, SDAH *list);
KXAPI int kx_GetAllGuests1(kx_OBJ host, SDAH *list);
KXAPI int kx_AvailSupportsForTransmute(kx_OBJ obj, SDAH *list);
KXAPI void kx_CleanSupports(const SDAH *list);
KXAPI int kx_TouchSupports(kx_OBJ obj, int *cycle);
KXAPI int kx_CheckDigraph(kx_MODEL model, kx_OBJ *failed);
KXAPI void kx_TopoSortModel(kx_MODEL model);
KXAPI int kx_CountObjectErrors(kx_MODEL model, int code);
KXAPI int kx_HasTrimSurfAncestor(kx_OBJ obj, kx_OBJ *surface);
/* Outside supports of a set and the pattern letter of each (a text that
 * begins with one blank); buf holds bufSize bytes. */
KXAPI int kx_GetComponentSupports(const SDAH *set, SDAH *outside, char *letters, size_t bufSize);

KX_END_DECLS

#endif
