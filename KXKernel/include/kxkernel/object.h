/* Objects: construction and destruction, supports and attached reals, and
 * the accessors of one object's properties and variable-length lists.
 *
 * Return conventions: a function returning int gives 0 on success or a
 * kernel error code (kxkernel/error_codes.h) unless its line says "1 when
 * ..." (a yes/no answer, 0 for no) or names a count; handles and texts are
 * null when there is none. An output parameter is named "... out" in the
 * argument list of each line; it is written on success and, where the line
 * says so, on failure too. The undo journal hooks the setters call write no
 * record yet. */
#ifndef KXKERNEL_OBJECT_H
#define KXKERNEL_OBJECT_H

#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* Construction and destruction. The arrays passed become the object's own. */
/* (model, name, type number, colour, visibility, layer, unit weight, remark, locked flag, integers,
 * supports and reals, strings, attribute instances, list sizes or null): the new object, added to the model
 * and evaluated, or null when the type or a value is refused (the error goes to the read report) */
KXAPI kx_OBJ kx_ObjectConstructEx(kx_MODEL model, const char *name, int type, int colour, int vis,
                                  int layer, double unitWt, char *remark, int locked, SDAI *ints,
                                  SDARS *sups, SDAS *strs, SDAP *attrs, int32_t *listSizes);
/* kx_ObjectConstructEx without attribute instances: the new object, or null */
KXAPI kx_OBJ kx_ObjectConstruct(kx_MODEL model, const char *name, int type, int colour, int vis,
                                int layer, double unitWt, char *remark, int locked, SDAI *ints,
                                SDARS *sups, SDAS *strs, int32_t *listSizes);
/* (model, name, type number, SDAI, SDARS, SDAS, list sizes or null): the new transient object, or null */
KXAPI kx_OBJ kx_ObjectConstructTransient(kx_MODEL model, const char *name, int type, SDAI *ints,
                                         SDARS *sups, SDAS *strs, int32_t *listSizes);
/* (object): frees the object (it leaves its model first); no result */
KXAPI void kx_ObjectDestroy(kx_OBJ obj);
/* (object, model): 1 when the object is in the model's object list, else 0 (also for a null argument) */
KXAPI int IsObjectInModel(kx_OBJ obj, kx_MODEL model);

/* Flag word. */
/* 1 when any of the bits is set. */
KXAPI int kx_TestObjectFlag(kx_OBJ obj, uint32_t bits);
/* sets the bits when on is nonzero, else clears them. */
KXAPI void kx_SetObjectFlag(kx_OBJ obj, uint32_t bits, int on);
/* clears 256, 512 and 1024 and sets the given bit. */
KXAPI void kx_ResetObjectWalkFlags(kx_OBJ obj, uint32_t bit);
/* (object): its entity type number (kx_EntityType; 0 for comment records) */
KXAPI int kx_GetObjectType(kx_OBJ obj);
/* (object, model or null): sets the object's model pointer only (no list membership changes); no result */
KXAPI void kx_SetObjectModelPtr(kx_OBJ obj, kx_MODEL model);

/* SDARS list operations. */
/* (list, value (double)): grows the item array by one and appends a kind-6 item; reals + 1. Result: the new
 * item array, null when it cannot be grown (list unchanged). */
KXAPI s_RealSupItem *kx_AppendRealToSDARS(SDARS *list, double value);
/* (list, object): appends the handle with kind 3 when the object's class is 9 (real), else kind 1; supports
 * + 1, real supports + 1 for kind 3. Result: the new item array, null when it cannot be grown. */
KXAPI s_RealSupItem *kx_AppendSuppToSDARS(SDARS *list, kx_OBJ obj);
/* (list, object, from end): finds the first item, scanning from the end when the flag is nonzero, that is
 * not kind 6 and holds the handle; removes it (supports - 1, real supports - 1 for kind 3), moves the later
 * items down and shrinks the array (frees it when it was the last). Result 1, or 0 when no item matched. */
KXAPI int kx_RemoveSuppFromSDARS(SDARS *list, kx_OBJ obj, int fromEnd);
/* (list): frees the item array and sets all four fields to 0. Result null. */
KXAPI void *kx_FreeSDARS(SDARS *list);
/* (list): reals + supports */
KXAPI int kx_GetSizeSDARS(const SDARS *list);
/* (destination, source): an empty source frees the destination; otherwise the destination's array is resized
 * to the source's item count and the items and the three counts are copied. When the array cannot be resized
 * the destination is left unchanged. No result. */
KXAPI void kx_CopySDARS(SDARS *dst, const SDARS *src);
/* (list, index, item out): copies item index; result 0, or 3 with the out item zero-filled when the index is
 * not below the item count */
KXAPI int kx_GetRealSuppAtSDARS(const SDARS *list, int index, s_RealSupItem *out);
/* (object, list): the position of the first item holding the handle, counted among the non-literal items
 * only; -1 when none */
KXAPI int kx_LookUpObjInSDARS(kx_OBJ obj, const SDARS *list);
/* (item, item): 0 when the kinds differ; for kinds 1 and 3, 1 when the handles are equal; for kind 6, 1 when
 * the values are equal; 1 for equal kinds otherwise */
KXAPI int kx_AreRealSupsEqual(const s_RealSupItem *a, const s_RealSupItem *b);

/* Support and real counts and access. */
/* items in the object's SDARS */
KXAPI int kx_NRealSups(kx_OBJ obj);
/* literal reals */
KXAPI int kx_NReals(kx_OBJ obj);
/* supports (kinds 1 and 3) */
KXAPI int kx_NSupports(kx_OBJ obj);
/* literal reals + Real-object supports, the object's real-valued arguments */
KXAPI int kx_NRealsAndRealSups(kx_OBJ obj);
/* items whose kind lacks the real-valued bit (plain supports) */
KXAPI int kx_NUnrealSupports(kx_OBJ obj);
/* (object, list index, item out): kx_GetRealSuppAtSDARS on the object's list */
KXAPI int kx_GetObjectRealSup(kx_OBJ obj, int index, s_RealSupItem *out);
/* (object, n, item out): copies the item of the n-th real-valued argument in pattern order; 0, or 3 when
 * there is none or it lies past the item count */
KXAPI int kx_GetObjectRealSupUsingPattern(kx_OBJ obj, int n, s_RealSupItem *out);
/* (object, n, handle out): the n-th support among the items of kinds 1 and 3; 0, or 3 when n is not below
 * the support count (out untouched) */
KXAPI int kx_GetObjectSup(kx_OBJ obj, int n, kx_OBJ *out);
/* (object, n, handle out): the handle at the position of the n-th object letter in pattern order; 0, or 3
 * with a null handle when there is no such position or it lies past the item count */
KXAPI int kx_GetObjectUnrealSup(kx_OBJ obj, int n, kx_OBJ *out);
/* (object, list index): the item when its kind has the handle bit, else null (also past the end) */
KXAPI const s_RealSupItem *kx_GetObjectSupportItem(kx_OBJ obj, int index);
/* (object, n, value out, literal flag out): the value with its unit dimension code of the n-th real-valued
 * argument: a literal gives its value, dimension code 0 and flag 1; a Real-object support is evaluated with
 * kx_EvalReal, flag 0. Result 0; 3 when n is not below reals + real supports or has no position; 192 when
 * the Real support cannot be evaluated. */
KXAPI int kx_GetObjectUnitedReal(kx_OBJ obj, int n, double *value, int32_t *dims, int *literal);
/* (object, list index, value out, literal flag out): the same for a list index; 3 when the item is a plain
 * support */
KXAPI int kx_GetObjectUnitedRealItem(kx_OBJ obj, int index, double *value, int32_t *dims, int *literal);
/* (object, n, value out (double)): the value part of kx_GetObjectUnitedReal, with its result */
KXAPI int kx_GetObjectReal(kx_OBJ obj, int n, double *value);
/* (object, n, support out, value out): as kx_GetObjectUnitedReal; the support out receives the Real object,
 * or null for a literal */
KXAPI int kx_GetObjectRealOrRealSupport(kx_OBJ obj, int n, kx_OBJ *support, double *value);
/* (object, object-letters flag, n, index out, letter out): finds the n-th object letter (flag nonzero) or
 * value letter (flag 0) of the object's pattern, variable-length lists included; 1 with its position in the
 * supports list and its letter (either out may be null), 0 when there is no such position */
KXAPI int kx_PatternArgToItemIndex(kx_OBJ obj, int objectLetters, int n, int *index, char *letter);

/* (object, n, item): maps n among the value letters when the item's kind has the real-valued bit, else among
 * the object letters, and stores the item there with kx_SetObjectItem; 3 when there is no such position,
 * 5 when the place cannot hold the item (not a Real object or literal, or not served), else kx_SetObjectItem's */
KXAPI int kx_SetObjectRealSupUsingPattern(kx_OBJ obj, int n, const s_RealSupItem *item);
/* (object, n, value): stores a literal (kind 6) at the n-th value letter with kx_SetObjectItem; 3 when there
 * is no such position; 74 for a value that is not finite (NaN or infinity), nothing changed */
KXAPI int kx_SetObjectRealConstant(kx_OBJ obj, int n, double value);
/* (object, n, support): the n-th object letter in pattern order; 3 when there is no such position; 5 when
 * kx_CanServeAs(support, that letter) refuses; else stores the handle with kind 1 through kx_SetObjectItem */
KXAPI int kx_SetObjectUnreal(kx_OBJ obj, int n, kx_OBJ support);
/* (object, list index, item): stores the item at the list index, growing the list when the index is past its
 * end (new positions take literal 0.0 or empty supports); a replaced support loses this object as a
 * dependent, a stored support gains it. 0; 3 for a negative index or a null item; 4 when the last list's
 * items have several members; 2 out of memory; 74 for a literal that is not finite, nothing changed; or the
 * error of the list-size update */
KXAPI int kx_SetObjectItem(kx_OBJ obj, int index, const s_RealSupItem *item);
/* (object, n, support): replaces the handle at the n-th object letter. Dependent links are not touched (the
 * caller moves them). 0, or 3 when there is no such position or it lies past the item count */
KXAPI int kx_SetObjectUnrealSup(kx_OBJ obj, int n, kx_OBJ support);
/* (object, n, support): when n is below the support count: the n-th support's handle is replaced, dependent
 * links untouched, result 0. Otherwise appends the support by the growth rule and the object becomes its
 * dependent; 0, or the growth rule's error (4 refused, 2 out of memory) */
KXAPI int kx_SetObjectSup(kx_OBJ obj, int n, kx_OBJ support);
/* (object, support): for a system object: the assertion "!kx_IsSystemObject( hObj )" (kx_Assert, source
 * "kxobject") and 3. Otherwise the support is appended by the growth rule and the object becomes its
 * dependent; 0, or the growth rule's error (4 refused, 2 out of memory) */
KXAPI int kx_AddSupport(kx_OBJ obj, kx_OBJ support);
/* (object, support, from end): finds the support as kx_RemoveSuppFromSDARS does; nothing when absent. When
 * the item lies in a variable-length list whose items have more than one member, nothing more happens; when
 * it lies in a one-member list, that list's size drops by one. The item is then removed as in
 * kx_RemoveSuppFromSDARS and the support drops this object as a dependent once; no result */
KXAPI void kx_RemoveSupport(kx_OBJ obj, kx_OBJ support, int fromEnd);
/* (object, n, value): When n is below the item count: the items are walked in order counting the real-valued
 * ones (kinds 6 and 3); at the n-th, a literal takes the value (result 0) and a Real-object support gives 3;
 * when the walk ends first, 3. When n is at or past the item count: a literal is appended by the growth rule
 * (result 0, or 4 when the list found has items of more than one member); 74 for a value that is not finite,
 * nothing changed */
KXAPI int kx_SetObjectReal(kx_OBJ obj, int n, double value);
/* (object, value): appends a literal by the growth rule; 0, or the rule's error (4 refused, 2 out of
 * memory); 74 for a value that is not finite, nothing appended */
KXAPI int kx_AddReal(kx_OBJ obj, double value);
/* (object): cuts the list back to the fixed part of the pattern (the variable-length lists of supports and
 * reals become empty, the supports cut off drop this object as a dependent); returns the item count left.
 * A type whose lists mix supports or reals with integers or strings is left unchanged. */
KXAPI int kx_TrimSDARSToFixed(kx_OBJ obj);
/* (object): sets to 0 the size of every variable-length list whose items hold a value or object letter,
 * drops this object from the dependents of every support and frees the list; result 0. A type with a list
 * that mixes value or object letters with integer or string letters is left unchanged (result 1) */
KXAPI int kx_ClearObjectSDARS(kx_OBJ obj);
/* (object): nothing when the object has no literal reals. Otherwise removes every literal real, keeping the
 * supports in order; the reals count becomes 0 and the array shrinks to the supports (freed when none). List
 * sizes are not changed. No result */
KXAPI void kx_ClearObjectFloats(kx_OBJ obj);

/* Properties. */
/* pointer to the name field */
KXAPI const char *kx_GetObjectName(kx_OBJ obj);
/* the colour index; 0 for a type without the visible flag */
KXAPI int kx_GetObjectColor(kx_OBJ obj);
/* the visibility value; 0 for a type without the visible flag */
KXAPI int kx_GetObjectVis(kx_OBJ obj);
/* layer 0 to 255 */
KXAPI int kx_GetObjectLayer(kx_OBJ obj);
/* unit weight (double); 0.0 for a type without the weight flag */
KXAPI double kx_GetObjectUnitWt(kx_OBJ obj);
/* 1 when KXOF_LOCKED is set, else 0 */
KXAPI int kx_GetObjectLocked(kx_OBJ obj);
/* 1 when KXOF_UI_OWNED is set, else 0 */
KXAPI int kx_GetObjectUIOwned(kx_OBJ obj);
/* 1 when KXOF_VALID is set (the computed state is current), else 0 */
KXAPI int kx_GetObjectValid(kx_OBJ obj);
/* 1 when KXOF_FORMATTED is set, else 0 */
KXAPI int kx_GetObjectFormatted(kx_OBJ obj);
/* the object's id */
KXAPI int kx_GetObjectId(kx_OBJ obj);
/* remark text or null */
KXAPI const char *kx_GetObjectRemark(kx_OBJ obj);
/* owning model or null */
KXAPI kx_MODEL kx_GetObjectModel(kx_OBJ obj);
/* next object in model order or null */
KXAPI kx_OBJ kx_GetObjectNextObj(kx_OBJ obj);
/* the error code (0 for none, and for a null handle) */
KXAPI int kx_GetObjectError(kx_OBJ obj);
/* the error details text, or null (also for a null handle) */
KXAPI const char *kx_GetObjectErrorDetails(kx_OBJ obj);
/* the class of the object's type (kx_EntityClass) */
KXAPI int kx_GetObjectClass(kx_OBJ obj);
/* the subclass letter of the object's type */
KXAPI char kx_GetObjectSubClass(kx_OBJ obj);
/* 1 when the error code is 8 to 106 (a model-text syntax error), else 0 */
KXAPI int kx_HasSyntaxError(kx_OBJ obj);
/* the model's on/off state of the object's layer (kx_GetLayerState) */
KXAPI int kx_IsOnEnabledLayer(kx_OBJ obj);
/* the number of integers */
KXAPI int kx_NIntegers(kx_OBJ obj);
/* the number of strings */
KXAPI int kx_NStrings(kx_OBJ obj);
/* the number of dependents */
KXAPI int kx_NDependents(kx_OBJ obj);
/* (object, index, value out): 0, or 3 when the index is not below the count */
KXAPI int kx_GetObjectInt(kx_OBJ obj, int index, int32_t *value);
/* (object, index): the string, null when out of range */
KXAPI const char *kx_GetObjectStr(kx_OBJ obj, int index);
/* (object, index, handle out): 0, or 3 when out of range */
KXAPI int kx_GetObjectDep(kx_OBJ obj, int index, kx_OBJ *out);
/* (type): the number of "(" in the type's pattern */
KXAPI int kx_NVLLists(int type);
/* (type, list, buffer of at least 27 characters out): list -1 copies the fixed part of the pattern, a list
 * in range the letters between its "(" and ")"; 0, or 3 for a list out of range */
KXAPI int kx_GetTypeVLListItemStr(int type, int list, char *buf);
/* kx_GetTypeVLListItemStr for the object's type; the same result and buffer */
KXAPI int kx_GetObjectVLListItemStr(kx_OBJ obj, int list, char *buf);
/* (object, list): the number of letters in one item of the list; 0 for a list not in 0 .. lists - 1 */
KXAPI int kx_GetObjectVLListItemSize(kx_OBJ obj, int list);
/* (object, list, size out): list -1 gives 1; a list in range gives its item count; result 0, or 3 for any
 * other list */
KXAPI int kx_GetObjectVLListSize(kx_OBJ obj, int list, int32_t *size);

/* (object, name): kx_ValidObjectName(model, name) first; its nonzero result is returned. When the current
 * name is not the raw-object name "**NO INIT**" (kx_RAWOBJECT_NAME): the old name leaves the model's name
 * table. The name is stored (44 when longer than 16 characters); with a model it enters the model's name
 * table, whose result is returned (0, or 2 when out of memory); else 0 */
KXAPI int kx_SetObjectName(kx_OBJ obj, const char *name);
/* (object, colour): 45 for a colour outside 0 to 255 (nothing stored); stored only for a visible type; 0 */
KXAPI int kx_SetObjectColor(kx_OBJ obj, int colour);
/* (object, value): 22 when kx_IsValidVisibility(type, value) refuses; stored only for a visible type; 0 */
KXAPI int kx_SetObjectVis(kx_OBJ obj, int vis);
/* (object, layer): 86 when the layer, taken unsigned, is 256 or more; 0 */
KXAPI int kx_SetObjectLayer(kx_OBJ obj, int layer);
/* (object, weight (double)): stored only for a type with the weight flag; 0, or 74 (nothing stored) for a
 * weight that is not finite */
KXAPI int kx_SetObjectUnitWt(kx_OBJ obj, double weight);
/* (object, on): sets or clears KXOF_LOCKED; 0 */
KXAPI int kx_SetObjectLocked(kx_OBJ obj, int on);
/* (object, on): sets or clears KXOF_UI_OWNED; 0 */
KXAPI int kx_SetObjectUIOwned(kx_OBJ obj, int on);
/* (object, on): sets or clears KXOF_FORMATTED; 0 */
KXAPI int kx_SetObjectFormatted(kx_OBJ obj, int on);
/* (object, text or null): null frees the remark; a text replaces it with a copy; 0, or 2 when the copy
 * cannot be allocated (the object then has no remark); refused as the file could not carry it: 608 for
 * a double quote or line break, 610 for more than KX_TEXTVALUE_MAX (255) characters */
KXAPI int kx_SetObjectRemark(kx_OBJ obj, const char *text);
/* (object, code): stores the code. A nonzero code clears KXOF_VALID and reports host callback 2
 * (KXCB_OBJECT_ERROR). Code 0 reports callback 2 only when an error was set, and frees the details.
 * A null handle is left alone. */
KXAPI void kx_SetObjectError(kx_OBJ obj, int code);
/* (object, text or null): replaces the details with a copy of the text (null clears) */
KXAPI void kx_SetObjectErrorDetails(kx_OBJ obj, const char *text);
/* (object): kx_SetObjectError(object, 0) and frees the details; nothing for a null handle */
KXAPI void kx_ClearObjectError(kx_OBJ obj);
/* (object, support): sets the object's details for a failing support and returns the code: 192 for a null
 * support (no details), for a support that is not valid, and for a valid support of class 0, 1, 5, 6 or 9;
 * details "%d %s %d" with 13, the support's full name and its user error number (kx_GetErrorNumber). 347 for
 * a valid support of another class; details "%d %s" with 14 and the full name. The object's error code is
 * left to the caller */
KXAPI int kx_ReportSupportError(kx_OBJ obj, kx_OBJ support);
/* (object, index, value): Below the integer count the value is stored. At or past it: the last
 * variable-length list whose items hold an integer letter must have one-member items, else 4; that list's
 * size grows by index - count + 1 and the value is stored at index, the store growing to index + 1. Without
 * such a list the store just grows. 0; a display division below 1 gives the reader's 43, 48 or 49 */
KXAPI int kx_SetObjectInt(kx_OBJ obj, int index, int32_t value);
/* (object, index, text): the same rule over the string letter; the store keeps its own copy; 0 or 4; 608 or
 * 610 for a text refused as by kx_SetObjectRemark */
KXAPI int kx_SetObjectStr(kx_OBJ obj, int index, const char *text);
/* (object, dependent): a system object keeps no dependents: the result is the nonzero result of
 * kx_IsSystemObject. Otherwise the dependent is appended; the append's result (0 on success) */
KXAPI int kx_AddDependent(kx_OBJ obj, kx_OBJ dependent);
/* (object, dependent): 0 when it is not a dependent; otherwise the first occurrence is removed, and the
 * removal's result is returned */
KXAPI int kx_RemoveDependent(kx_OBJ obj, kx_OBJ dependent);
/* (object, buffer of at least 64 characters out): writes "type name" (the name alone for a system
 * object); returns the length written */
KXAPI int kx_GetObjectFullName(kx_OBJ obj, char *buf);
/* (error code): the error number shown to users: codes up to 7 unchanged, 8 to 108 plus 93, 109 and above
 * plus 92. */
KXAPI int kx_GetErrorNumber(int code);

/* count 2 for curves (class 2), 4 for surfaces (3), 6 for solids (7), 0 otherwise; the count values are
 * zeroed and, when the object has at least that many integers, filled with integers 0 .. count - 1; 1 when
 * the count is nonzero */
KXAPI int kx_GetObjectDivisions(kx_OBJ obj, int32_t *values, int *count);
/* sets integers 0 .. min(count, n) - 1 with kx_SetObjectInt; the number set (0 for a set model text refuses) */
KXAPI int kx_SetObjectDivisions(kx_OBJ obj, const int32_t *values, int n);
/* the orientation integer: integer 4 for surfaces, 6 for solids, 0 for composites (class 8) and triangle
 * meshes (14); 1 for those classes, 0 for others */
KXAPI int kx_GetObjectOrient(kx_OBJ obj, int32_t *value);
/* the same integer; only 0 and 1 are accepted (else 0); 1 when set */
KXAPI int kx_SetObjectOrient(kx_OBJ obj, int value);
/* when the type's pattern contains "v": the first object-letter support; 1 when it is the default object
 * kx_DEFAULTOBJECT or a relabel (subclass "v"), else 0; the out is null for a pattern without "v" */
KXAPI int kx_GetObjectRelabel(kx_OBJ obj, kx_OBJ *support);
/* for a pattern with "v" and a curve, surface or solid: the old first support loses the dependent link
 * unless it is a system object, the new one takes its place(kx_SetObjectUnrealSup) and gains the link; 1,
 * else 0 (also for a relabel the letter "v" does not serve) */
KXAPI int kx_SetObjectRelabel(kx_OBJ obj, kx_OBJ relabel);

/* (object, list, size): 3 for a list out of range; stores the size and sets the object's integer attributes
 * "KXKListCount" (the number of lists) and, for the list, the attribute named "KXKListSize" followed by the
 * list number in decimal, registering their definitions in the model when missing; the attribute result */
KXAPI int kx_SetObjectVLListSize(kx_OBJ obj, int list, int size);
/* (object, list, item, members): 3 for a list or item out of range; 4 when the members array's size differs
 * from the item's letter count. Fills member j with the kind and value at the item's j-th letter (integer,
 * string pointer, or a copy of the SDARS item). 0 */
KXAPI int kx_GetObjectVLListItem(kx_OBJ obj, int list, int item, SDAVLListItemMembers *members);
/* (object, list, item, members): stores the members at the item's letters; 0, 3 for a list or item out of
 * range, 4 when a member's count or kind does not fit its letter, 74 for a literal that is not finite */
KXAPI int kx_SetObjectVLListItem(kx_OBJ obj, int list, int item, const SDAVLListItemMembers *members);
/* (object, list, item): 3 for a list or item out of range; removes the item's members from the three
 * stores and decreases the list size by one; 0 */
KXAPI int kx_RemoveObjectVLListItem(kx_OBJ obj, int list, int item);
/* (object, list, item, member, kind out, index out): gives the store (0 integers, 1 strings, 2 SDARS) and
 * the index in it of the member; 1, or 0 when the list, item or member is out of range or the position falls
 * past a store */
KXAPI int kx_ObjectVLListPositionToArrayIndex(kx_OBJ obj, int list, int item, int member, int *store, int *index);
/* (object, index, store (0, 1, 2), list out, item out, member out): the inverse: 1 with the list, item and
 * member when the index of that store lies in a variable-length list; 0 with the outs -1 when it lies in the
 * fixed part or past the end; 0 with the outs untouched when the store is not 0, 1 or 2 */
KXAPI int kx_ObjectArrayIndexToVLListPosition(kx_OBJ obj, int index, int store, int *list, int *item, int *member);
/* (object): 1 for a system object, an object with a syntax error or an object without list sizes. Otherwise
 * 1 when the SDARS holds exactly the type's fixed reals and fixed supports plus, per list, its size times
 * the item's value and object letters, and the integers exactly the fixed integers plus size times integer
 * letters; else 0 */
KXAPI int kx_VLListSanityCheck(kx_OBJ obj);

/* Names (validation and lookup). */
/* (name): 0 valid; 30 null or empty; 44 longer than 16 characters; 29 a forbidden character or a blank */
KXAPI int kx_ValidForObjectName(const char *name);
/* (model, name): the same checks, then 10 when the model already has an object of that name */
KXAPI int kx_ValidObjectName(kx_MODEL model, const char *name);
/* (model, name): null for null or empty; a name beginning with "*" goes to kx_SystemObject; otherwise the
 * model's name table gives the object or null */
KXAPI kx_OBJ kx_GetObjectFromName(kx_MODEL model, const char *name);


KX_END_DECLS

#endif
