/* Object names and queries over the dependency graph.
 *
 * Return conventions: list queries empty or fill the SDAH they are given
 * and return the number of objects in it; "1 when" answers are 0 for no;
 * other int functions return 0 or a kernel error code. */
#ifndef KXKERNEL_DEPENDENCY_H
#define KXKERNEL_DEPENDENCY_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* (model, name, SDAH of exceptions or null): 1 when no object of the model has the name, or the object with
 * that name is one of the exceptions; else 0 */
KXAPI int kx_IsNameUnique(kx_MODEL model, const char *name, const SDAH *exceptions);
/* (model, list of names, exceptions): 1 when kx_IsNameUnique holds for every name, else 0 */
KXAPI int kx_AreNamesUnique(kx_MODEL model, const SDAS *names, const SDAH *exceptions);
/* (model, base, first, last, exceptions, flags): flag 1: the base itself must be unique; flag 2: every name
 * base + decimal i for i = first to last must fit in 16 characters and be unique. 1 when all pass (also when
 * last < first), else 0 */
KXAPI int kx_IsNameSetUnique(kx_MODEL model, const char *base, int first, int last, const SDAH *exceptions, int flags);
/* (model, base, first, last, last2, exceptions, flags): flags 1 and 2 as above (flag 2 with first and last);
 * flag 4: for each i = first to last, every name base + i + "_" + j for j = first to last2 must fit in 16
 * characters and be unique. 1 when all pass, else 0 */
KXAPI int kx_Is2DNameSetUnique(kx_MODEL model, const char *base, int first, int last, int last2,
                               const SDAH *exceptions, int flags);

/* (object, candidate): 1 when the candidate is among the object's supports */
KXAPI int kx_IsSupport(kx_OBJ obj, kx_OBJ candidate);
/* (object, candidate): 1 when the candidate is among the object's dependents */
KXAPI int kx_IsDependent(kx_OBJ obj, kx_OBJ candidate);
/* (object, candidate): 1 when the candidate is a direct or indirect support of the object; 0 when either is
 * a system object */
KXAPI int kx_IsAncestor(kx_OBJ obj, kx_OBJ candidate);
/* (object, candidate): kx_IsAncestor(candidate, object): 1 when the candidate depends, directly or
 * indirectly, on the object */
KXAPI int kx_IsDescendant(kx_OBJ obj, kx_OBJ candidate);
/* (start, end, path out): empties the path; when a chain of dependents leads from the start object to the
 * end object, the path holds it from the end back to the start and the result is its length; else 0 */
KXAPI int kx_TraceDependency(kx_OBJ start, kx_OBJ end, SDAH *path);
/* (object, list): appends every direct and indirect dependent not yet in the list; returns the list's size */
KXAPI int kx_GetAllDependents(kx_OBJ obj, SDAH *list);
/* (object, list): appends every direct and indirect non-system support not yet in the list; returns the
 * list's size */
KXAPI int kx_GetAllSupports(kx_OBJ obj, SDAH *list);
/* (set A, set B, list out): empties the list, collects all supports of A's members and removes B's members;
 * returns the size */
KXAPI int kx_GetAncestors(const SDAH *setA, const SDAH *setB, SDAH *list);
/* (set A, set B, include flag, list out): appends the objects that are downstream of A and upstream of B;
 * then adds A's and B's members that are missing (include flag set) or removes them (flag 0) */
KXAPI int kx_GetIntermediateObjects(const SDAH *setA, const SDAH *setB, int include, SDAH *list);
/* (set, list): appends each dependent of a set member that is neither in the set nor yet in the list;
 * returns the list's size */
KXAPI int kx_ListExternalDependents(const SDAH *set, SDAH *list);
/* (surface, list): empties the list and collects the contour objects (class 4) that cut the surface; returns
 * their number */
KXAPI int kx_GetSurfaceContourDeps(kx_OBJ surface, SDAH *list);
/* (object, dimension out): 1 with dimension 1 for point-like and curve-like objects, 2 for surfaces and
 * triangle meshes, 3 for solids; 0 for the rest */
KXAPI int kx_CanServeAsHost(kx_OBJ obj, int *dimension);
/* (host, list): empties the list and fills it with the direct and indirect dependents whose host
 * (kx_GetObjectHost at the host's dimension) is this host; returns their number */
KXAPI int kx_GetAllGuests(kx_OBJ host, SDAH *list);
/* (host, list): the same with kx_GetObjectHost1 */
KXAPI int kx_GetAllGuests1(kx_OBJ host, SDAH *list);
/* (point-like object, list): appends the objects that may take the object's place as the host-bound point of
 * another type; returns the list's size */
KXAPI int kx_AvailSupportsForTransmute(kx_OBJ obj, SDAH *list);
/* (list): marks each object of the list unvisited (KXOF_WALK1) */
KXAPI void kx_CleanSupports(const SDAH *list);
/* (object, cycle flag out): walks the object's supports depth first; the flag is 1 when the walk reaches an
 * object already on its path (a support cycle); returns the flag */
KXAPI int kx_TouchSupports(kx_OBJ obj, int *cycle);
/* (model, object out): 1 when the supports and dependents of the model agree; 0 otherwise, with the object
 * at which a check failed in the out value (null when only the totals disagree) */
KXAPI int kx_CheckDigraph(kx_MODEL model, kx_OBJ *failed);
/* (model): re-links the model's object order so that every support comes before its dependents */
KXAPI void kx_TopoSortModel(kx_MODEL model);
/* (model, code): code 0: the number of objects in error; otherwise the number whose error code equals it */
KXAPI int kx_CountObjectErrors(kx_MODEL model, int code);
/* (object, surface out or null): 1 for a TrimSurf (out: itself) or a MirrSurf whose first object support is
 * a TrimSurf (out: that TrimSurf); else 0 (out: null) */
KXAPI int kx_HasTrimSurfAncestor(kx_OBJ obj, kx_OBJ *surface);
/* Outside supports of a set and the pattern letter of each (a text that
 * begins with one blank); buf holds bufSize bytes. */
KXAPI int kx_GetComponentSupports(const SDAH *set, SDAH *outside, char *letters, size_t bufSize);

KX_END_DECLS

#endif
