/* Objects: construction and destruction, supports and attached reals, and
 * the accessors of one object's properties and variable-length lists. */
#ifndef KXKERNEL_OBJECT_H
#define KXKERNEL_OBJECT_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* Construction and destruction. The arrays passed become the object's own. */
KXAPI kx_OBJ kx_ObjectConstructEx(kx_MODEL model, const char *name, int type, int colour, int vis,
                                  int layer, double unitWt, char *remark, int locked, SDAI *ints,
                                  SDARS *sups, SDAS *strs, SDAP *attrs, int32_t *listSizes);
KXAPI kx_OBJ kx_ObjectConstruct(kx_MODEL model, const char *name, int type, int colour, int vis,
                                int layer, double unitWt, char *remark, int locked, SDAI *ints,
                                SDARS *sups, SDAS *strs, int32_t *listSizes);
KXAPI kx_OBJ kx_ObjectConstructTransient(kx_MODEL model, const char *name, int type, SDAI *ints,
                                         SDARS *sups, SDAS *strs, int32_t *listSizes);
KXAPI void kx_ObjectDestroy(kx_OBJ obj);
KXAPI int IsObjectInModel(kx_OBJ obj, kx_MODEL model);

/* Flag word. */
KXAPI int kx_TestObjectFlag(kx_OBJ obj, uint32_t bits);
KXAPI void kx_SetObjectFlag(kx_OBJ obj, uint32_t bits, int on);
KXAPI void kx_ResetObjectWalkFlags(kx_OBJ obj, uint32_t bit);
KXAPI int kx_GetObjectType(kx_OBJ obj);
KXAPI void kx_SetObjectModelPtr(kx_OBJ obj, kx_MODEL model);

/* SDARS list operations. */
KXAPI s_RealSupItem *kx_AppendRealToSDARS(SDARS *list, double value);
KXAPI s_RealSupItem *kx_AppendSuppToSDARS(SDARS *list, kx_OBJ obj);
KXAPI int kx_RemoveSuppFromSDARS(SDARS *list, kx_OBJ obj, int fromEnd);
KXAPI void *kx_FreeSDARS(SDARS *list);
KXAPI int kx_GetSizeSDARS(const SDARS *list);
KXAPI void kx_CopySDARS(SDARS *dst, const SDARS *src);
KXAPI int kx_GetRealSuppAtSDARS(const SDARS *list, int index, s_RealSupItem *out);
KXAPI int kx_LookUpObjInSDARS(kx_OBJ obj, const SDARS *list);
KXAPI int kx_AreRealSupsEqual(const s_RealSupItem *a, const s_RealSupItem *b);

/* Support and real counts and access. */
KXAPI int kx_NRealSups(kx_OBJ obj);
KXAPI int kx_NReals(kx_OBJ obj);
KXAPI int kx_NSupports(kx_OBJ obj);
KXAPI int kx_NRealsAndRealSups(kx_OBJ obj);
KXAPI int kx_NUnrealSupports(kx_OBJ obj);
KXAPI int kx_GetObjectRealSup(kx_OBJ obj, int index, s_RealSupItem *out);
KXAPI int kx_GetObjectRealSupUsingPattern(kx_OBJ obj, int n, s_RealSupItem *out);
KXAPI int kx_GetObjectSup(kx_OBJ obj, int n, kx_OBJ *out);
KXAPI int kx_GetObjectUnrealSup(kx_OBJ obj, int n, kx_OBJ *out);
KXAPI const s_RealSupItem *kx_GetObjectSupportItem(kx_OBJ obj, int index);
KXAPI int kx_GetObjectUnitedReal(kx_OBJ obj, int n, double *value, int32_t *dims, int *literal);
KXAPI int kx_GetObjectUnitedRealItem(kx_OBJ obj, int index, double *value, int32_t *dims, int *literal);
KXAPI int kx_GetObjectReal(kx_OBJ obj, int n, double *value);
KXAPI int kx_GetObjectRealOrRealSupport(kx_OBJ obj, int n, kx_OBJ *support, double *value);
KXAPI int kx_PatternArgToItemIndex(kx_OBJ obj, int objectLetters, int n, int *index, char *letter);

KXAPI int kx_SetObjectRealSupUsingPattern(kx_OBJ obj, int n, const s_RealSupItem *item);
KXAPI int kx_SetObjectRealConstant(kx_OBJ obj, int n, double value);
KXAPI int kx_SetObjectUnreal(kx_OBJ obj, int n, kx_OBJ support);
KXAPI int kx_SetObjectItem(kx_OBJ obj, int index, const s_RealSupItem *item);
KXAPI int kx_SetObjectUnrealSup(kx_OBJ obj, int n, kx_OBJ support);
KXAPI int kx_SetObjectSup(kx_OBJ obj, int n, kx_OBJ support);
KXAPI int kx_AddSupport(kx_OBJ obj, kx_OBJ support);
KXAPI void kx_RemoveSupport(kx_OBJ obj, kx_OBJ support, int fromEnd);
KXAPI int kx_SetObjectReal(kx_OBJ obj, int n, double value);
KXAPI int kx_AddReal(kx_OBJ obj, double value);
KXAPI int kx_TrimSDARSToFixed(kx_OBJ obj);
KXAPI int kx_ClearObjectSDARS(kx_OBJ obj);
KXAPI void kx_ClearObjectFloats(kx_OBJ obj);

/* Properties. */
KXAPI const char *kx_GetObjectName(kx_OBJ obj);
KXAPI int kx_GetObjectColor(kx_OBJ obj);
KXAPI int kx_GetObjectVis(kx_OBJ obj);
KXAPI int kx_GetObjectLayer(kx_OBJ obj);
KXAPI double kx_GetObjectUnitWt(kx_OBJ obj);
KXAPI int kx_GetObjectLocked(kx_OBJ obj);
KXAPI int kx_GetObjectUIOwned(kx_OBJ obj);
KXAPI int kx_GetObjectValid(kx_OBJ obj);
KXAPI int kx_GetObjectFormatted(kx_OBJ obj);
KXAPI int kx_GetObjectId(kx_OBJ obj);
KXAPI const char *kx_GetObjectRemark(kx_OBJ obj);
KXAPI kx_MODEL kx_GetObjectModel(kx_OBJ obj);
KXAPI kx_OBJ kx_GetObjectNextObj(kx_OBJ obj);
KXAPI int kx_GetObjectError(kx_OBJ obj);
KXAPI const char *kx_GetObjectErrorDetails(kx_OBJ obj);
KXAPI int kx_GetObjectClass(kx_OBJ obj);
KXAPI char kx_GetObjectSubClass(kx_OBJ obj);
KXAPI int kx_HasSyntaxError(kx_OBJ obj);
KXAPI int kx_IsOnEnabledLayer(kx_OBJ obj);
KXAPI int kx_NIntegers(kx_OBJ obj);
KXAPI int kx_NStrings(kx_OBJ obj);
KXAPI int kx_NDependents(kx_OBJ obj);
KXAPI int kx_GetObjectInt(kx_OBJ obj, int index, int32_t *value);
KXAPI const char *kx_GetObjectStr(kx_OBJ obj, int index);
KXAPI int kx_GetObjectDep(kx_OBJ obj, int index, kx_OBJ *out);
KXAPI int kx_NVLLists(int type);
/* buf holds at least 27 characters. */
KXAPI int kx_GetTypeVLListItemStr(int type, int list, char *buf);
KXAPI int kx_GetObjectVLListItemStr(kx_OBJ obj, int list, char *buf);
KXAPI int kx_GetObjectVLListItemSize(kx_OBJ obj, int list);
KXAPI int kx_GetObjectVLListSize(kx_OBJ obj, int list, int32_t *size);

KXAPI int kx_SetObjectName(kx_OBJ obj, const char *name);
KXAPI int kx_SetObjectColor(kx_OBJ obj, int colour);
KXAPI int kx_SetObjectVis(kx_OBJ obj, int vis);
KXAPI int kx_SetObjectLayer(kx_OBJ obj, int layer);
KXAPI int kx_SetObjectUnitWt(kx_OBJ obj, double weight);
KXAPI int kx_SetObjectLocked(kx_OBJ obj, int on);
KXAPI int kx_SetObjectUIOwned(kx_OBJ obj, int on);
KXAPI int kx_SetObjectFormatted(kx_OBJ obj, int on);
KXAPI int kx_SetObjectRemark(kx_OBJ obj, const char *text);
KXAPI void kx_SetObjectError(kx_OBJ obj, int code);
KXAPI void kx_SetObjectErrorDetails(kx_OBJ obj, const char *text);
KXAPI void kx_ClearObjectError(kx_OBJ obj);
KXAPI int kx_ReportSupportError(kx_OBJ obj, kx_OBJ support);
KXAPI int kx_SetObjectInt(kx_OBJ obj, int index, int32_t value);
KXAPI int kx_SetObjectStr(kx_OBJ obj, int index, const char *text);
KXAPI int kx_AddDependent(kx_OBJ obj, kx_OBJ dependent);
KXAPI int kx_RemoveDependent(kx_OBJ obj, kx_OBJ dependent);
/* buf holds at least 64 characters. */
KXAPI int kx_GetObjectFullName(kx_OBJ obj, char *buf);
KXAPI int kx_GetErrorNumber(int code);

KXAPI int kx_GetObjectDivisions(kx_OBJ obj, int32_t *values, int *count);
KXAPI int kx_SetObjectDivisions(kx_OBJ obj, const int32_t *values, int n);
KXAPI int kx_GetObjectOrient(kx_OBJ obj, int32_t *value);
KXAPI int kx_SetObjectOrient(kx_OBJ obj, int value);
KXAPI int kx_GetObjectRelabel(kx_OBJ obj, kx_OBJ *support);
KXAPI int kx_SetObjectRelabel(kx_OBJ obj, kx_OBJ relabel);

KXAPI int kx_SetObjectVLListSize(kx_OBJ obj, int list, int size);
KXAPI int kx_GetObjectVLListItem(kx_OBJ obj, int list, int item, SDAVLListItemMembers *members);
KXAPI int kx_SetObjectVLListItem(kx_OBJ obj, int list, int item, const SDAVLListItemMembers *members);
KXAPI int kx_RemoveObjectVLListItem(kx_OBJ obj, int list, int item);
KXAPI int kx_ObjectVLListPositionToArrayIndex(kx_OBJ obj, int list, int item, int member, int *store, int *index);
KXAPI int kx_ObjectArrayIndexToVLListPosition(kx_OBJ obj, int index, int store, int *list, int *item, int *member);
KXAPI int kx_VLListSanityCheck(kx_OBJ obj);

/* Names (validation and lookup). */
KXAPI int kx_ValidForObjectName(const char *name);
KXAPI int kx_ValidObjectName(kx_MODEL model, const char *name);
KXAPI kx_OBJ kx_GetObjectFromName(kx_MODEL model, const char *name);


KX_END_DECLS

#endif
