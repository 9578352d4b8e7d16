/* SDA: the kernel's exact-size one-dimensional growable arrays. The caller
 * owns the record and starts it as {0, NULL}; the kernel owns the block.
 *
 * Return conventions: Redim, SetAt and AppendTo return 0 on success and
 * nonzero when the block cannot be grown (InsertAt returns nothing);
 * GetAt returns the element, or 0 (null) for an index out of range (the
 * double and string forms copy to an out parameter, as their lines say);
 * Copy returns the number of bytes copied (0 for an empty source);
 * lookups return the index or -1. */
#ifndef KXKERNEL_SDA_H
#define KXKERNEL_SDA_H

#include "kxbase.h"

KX_BEGIN_DECLS

typedef struct { int32_t count; void **data; } SDAP;
typedef struct { int32_t count; int32_t *data; } SDAI;
typedef struct { int32_t count; double *data; } SDAF;
typedef struct { int32_t count; char **data; } SDAS;
typedef struct { int32_t count; kx_OBJ *data; } SDAH;

/* Element types of the typed pointer families; their records are defined by
 * the components that own them. */
struct AdjacencyRec;
struct BRepEdge;
struct BRepLoop;
struct NURBCurve;
struct TrimCurve;
struct TMLocn;
struct TMConSeg;
struct VLListItemMember;

typedef struct { int32_t count; struct AdjacencyRec **data; } AdjacencyList;
typedef struct { int32_t count; struct BRepEdge **data; } EdgeList;
typedef struct { int32_t count; struct BRepLoop **data; } LoopList;
typedef struct { int32_t count; struct NURBCurve **data; } NURBCurveList;
typedef struct { int32_t count; struct TrimCurve **data; } TrimCurveList;
typedef struct { int32_t count; SDAI **data; } SDAofSDAI;
typedef struct { int32_t count; struct TMLocn **data; } SDAofTMLocn;
typedef struct { int32_t count; SDAofTMLocn **data; } SDAofSDAofTMLocn;
typedef struct { int32_t count; struct TMConSeg **data; } SDAofTMConSeg;
typedef struct { int32_t count; struct VLListItemMember **data; } SDAVLListItemMembers;

/* Pointer arrays. */
/* (array, n): n = 0 or -1: frees the block and sets {0, null}; result 0. Otherwise allocates a block (empty
 * array) or reallocates it to n elements and sets count to n; result 0, or 1 when the block cannot be
 * obtained. */
KXAPI int kx_RedimSDAP(SDAP *a, int n);
/* (array, index, pointer): grows, then stores the pointer at index; result 0, or 1 when the array cannot
 * grow (nothing stored) */
KXAPI int kx_SetAtSDAP(SDAP *a, int index, void *p);
/* (array, pointer): SetAt at index count; result as SetAt */
KXAPI int kx_AppendToSDAP(SDAP *a, void *p);
/* (array, index): the element, or null when the index is out of range or the array has no block */
KXAPI void *kx_GetAtSDAP(const SDAP *a, int index);
/* (array): count */
KXAPI int kx_GetSizeSDAP(const SDAP *a);
/* (destination, source): gives the destination a new block holding a copy of the source's elements and the
 * source's count. The destination must be empty. Result: the number of bytes copied (count × element size);
 * 0 when the source is empty (the destination is untouched) or the block cannot be allocated. */
KXAPI int kx_CopySDAP(SDAP *dst, const SDAP *src);
/* (pointer, array (value first)): index of the first element equal to the pointer; -1 when none or empty */
KXAPI int kx_LookUpSDAP(const void *p, const SDAP *a);
/* (array, pointer, from-end flag): removes one element equal to the pointer: the first found from the start,
 * or from the end when the flag is nonzero. Later elements move down one place and the array shrinks by one
 * (to no block when it becomes empty). Result 1 when an element was removed, 0 when none matched or the
 * array was empty. */
KXAPI int kx_RemoveFromSDAP(SDAP *a, const void *p, int fromEnd);
/* (array, index): removes the element at index, moving later ones down and shrinking by one; result 1, or 0
 * when the index is out of range */
KXAPI int kx_RemoveAtSDAP(SDAP *a, int index);
/* (array, index, pointer): index not below count: as SetAt. Otherwise grows by one, moves the elements from
 * index on up one place and stores the pointer at index. No result. */
KXAPI void kx_InsertAtSDAP(SDAP *a, int index, void *p);
/* (array, old pointer, new pointer): replaces every element equal to the old pointer by the new one; no
 * result */
KXAPI void kx_ReplaceInSDAP(SDAP *a, const void *oldp, void *newp);
/* (array, i, j): swaps elements i and j when both are in range and differ; otherwise nothing; no result */
KXAPI void kx_XchgInSDAP(SDAP *a, int i, int j);

/* Integer arrays: Redim, SetAt, AppendTo, GetAt, GetSize, Copy and InsertAt
 * behave and answer as the pointer-array operations of the same names. */
KXAPI int kx_RedimSDAI(SDAI *a, int n);
KXAPI int kx_SetAtSDAI(SDAI *a, int index, int32_t v);
KXAPI int kx_AppendToSDAI(SDAI *a, int32_t v);
KXAPI int32_t kx_GetAtSDAI(const SDAI *a, int index);
KXAPI int kx_GetSizeSDAI(const SDAI *a);
KXAPI int kx_CopySDAI(SDAI *dst, const SDAI *src);
KXAPI void kx_InsertAtSDAI(SDAI *a, int index, int32_t v);
/* (list, i, j): swaps two entries of an SDAI when both are in range; no result. */
KXAPI void kx_XchgInSDAI(SDAI *a, int i, int j);
/* (array, value (array first)): index of the first element equal to the value; -1 when none */
KXAPI int kx_LookUpSDAI(const SDAI *a, int32_t v);
/* (array, reverse flag): sorts ascending by signed value; with the flag nonzero the result is then reversed
 * into descending order. No result. */
KXAPI void kx_SortSDAI(SDAI *a, int reverse);

/* Double arrays: Redim, GetSize, Copy and XchgIn behave and answer as the
 * pointer-array operations of the same names. */
KXAPI int kx_RedimSDAF(SDAF *a, int n);
KXAPI int kx_GetSizeSDAF(const SDAF *a);
KXAPI int kx_CopySDAF(SDAF *dst, const SDAF *src);
KXAPI void kx_XchgInSDAF(SDAF *a, int i, int j);
/* (array, index, value): grows, then stores; 0, or 1 when the array cannot grow (nothing stored) */
KXAPI int kx_SetAtSDAF(SDAF *a, int index, double v);
/* (array, value): SetAt at index count; the same result */
KXAPI int kx_AppendToSDAF(SDAF *a, double v);
/* (array, index, out double): copies element index to the out-parameter; when the index is out of range or
 * there is no block the out-parameter is left untouched. No result. */
KXAPI void kx_GetAtSDAF(const SDAF *a, int index, double *out);
/* (array, index, value): as kx_InsertAtSDAP */
KXAPI void kx_InsertAtSDAF(SDAF *a, int index, double v);
/* (array, x, tolerance (array first)): index of the first element with absolute difference from x strictly
 * below the tolerance; -1 when none */
KXAPI int kx_LookUpSDAF(const SDAF *a, double x, double tol);
/* (array, reverse flag): sorts ascending; with the flag nonzero the result is then reversed into descending
 * order. No result. */
KXAPI void kx_SortSDAF(SDAF *a, int reverse);
/* (doubles, integer array): resizes the integer array to the doubles' count and fills it with 1-based
 * indices into the doubles so that the values they name ascend. The doubles are not moved. No result. */
KXAPI void kx_HeapSortSDAFIndex(const SDAF *values, SDAI *index);
/* (array, tolerance): removes near-duplicates; result the new count */
KXAPI int kx_RemoveSDAFDuplicates(SDAF *a, double tol);

/* String arrays (the array owns its strings). */
/* (array, n): n = 0 or -1: frees every string and the block; result 0. An empty array gets a zeroed block of
 * n slots. Shrinking frees the strings of the slots cut off; growing clears the new slots to empty. Result
 * 0, or 1 when the block cannot be obtained; the array is then unchanged. */
KXAPI int kx_RedimSDAS(SDAS *a, int n);
/* (array, index, text): grows (new slots empty), frees the string in the slot, then stores a fresh copy of
 * the text; 0, or 1 for a negative index, an array that cannot grow or a copy that cannot be allocated
 * (the slot then stays empty). */
KXAPI int kx_SetAtSDAS(SDAS *a, int index, const char *text);
/* (array, index, string pointer): grows, frees the string in the slot and stores the given pointer itself;
 * the array takes ownership of that heap string; 0, or 1 for a negative index or an array that cannot grow */
KXAPI int kx_SetAtSDASPtr(SDAS *a, int index, char *heapText);
/* (array, text): SetAt at index count; the same result */
KXAPI int kx_AppendToSDAS(SDAS *a, const char *text);
/* Copies the string at index into buf, which holds bufSize bytes; the copy is
 * cut to fit and always terminated. Returns the full length of the stored
 * string (so a caller can detect a cut), or -1 when nothing was written. */
KXAPI int kx_GetAtSDAS(const SDAS *a, int index, char *buf, size_t bufSize);
/* (array, index): the string pointer itself (still owned by the array), or null when out of range */
KXAPI const char *kx_GetAtSDASPtr(const SDAS *a, int index);
/* (array): count */
KXAPI int kx_GetSizeSDAS(const SDAS *a);
/* (destination, source): nothing when the source is empty. Otherwise resizes the destination to the source's
 * count and gives each slot a fresh copy of the source string, or leaves it empty when the source slot is
 * empty. */
KXAPI void kx_CopySDAS(SDAS *dst, const SDAS *src);
/* (text, array (value first)): index of the first string equal to the text byte for byte (case-sensitive);
 * -1 when none. An empty slot never matches. */
KXAPI int kx_LookUpSDAS(const char *text, const SDAS *a);
/* (array, index, text): index not below count: as SetAt. Otherwise grows by one, moves the strings from
 * index on up one place and stores a fresh copy of the text at index. */
KXAPI void kx_InsertAtSDAS(SDAS *a, int index, const char *text);
/* (strings, integer array, reverse flag): resizes the integer array to the string count and fills it with
 * 0-based indices ordered so that the strings ascend, compared byte by byte as unsigned values with a
 * shorter prefix first; with the flag nonzero the order is then reversed into descending. The strings are
 * not moved; every slot must hold a string. No result. */
KXAPI void kx_SortSDASIndex(const SDAS *a, SDAI *index, int reverse);

/* Arrays of SDAI. */
/* Empties and frees every SDAI the array holds, then the array itself; 0. */
KXAPI int kx_FreeSDAofSDAI(SDAofSDAI *a);

/* Typed pointer families: thirteen operations each, behaving and answering as
 * the pointer-array operations of the same names (kx_IsIn<family> answers 1
 * when the element is in the array, else 0). */
#define KX_DECLARE_SDA_FAMILY(FAM, ELEM)                                       \
    KXAPI int kx_Redim##FAM(FAM *a, int n);                                    \
    KXAPI int kx_SetAt##FAM(FAM *a, int index, ELEM p);                        \
    KXAPI ELEM kx_GetAt##FAM(const FAM *a, int index);                         \
    KXAPI int kx_GetSize##FAM(const FAM *a);                                   \
    KXAPI int kx_Copy##FAM(FAM *dst, const FAM *src);                          \
    KXAPI int kx_LookUp##FAM(ELEM p, const FAM *a);                      \
    KXAPI int kx_AppendTo##FAM(FAM *a, ELEM p);                                \
    KXAPI int kx_RemoveFrom##FAM(FAM *a, ELEM p, int fromEnd);           \
    KXAPI int kx_RemoveAt##FAM(FAM *a, int index);                             \
    KXAPI int kx_IsIn##FAM(const FAM *a, ELEM p);                        \
    KXAPI void kx_InsertAt##FAM(FAM *a, int index, ELEM p);                    \
    KXAPI void kx_ReplaceIn##FAM(FAM *a, ELEM oldp, ELEM newp);          \
    KXAPI void kx_XchgIn##FAM(FAM *a, int i, int j);

KX_DECLARE_SDA_FAMILY(SDAH, kx_OBJ)
KX_DECLARE_SDA_FAMILY(AdjacencyList, struct AdjacencyRec *)
KX_DECLARE_SDA_FAMILY(EdgeList, struct BRepEdge *)
KX_DECLARE_SDA_FAMILY(LoopList, struct BRepLoop *)
KX_DECLARE_SDA_FAMILY(NURBCurveList, struct NURBCurve *)
KX_DECLARE_SDA_FAMILY(TrimCurveList, struct TrimCurve *)
KX_DECLARE_SDA_FAMILY(SDAofSDAI, SDAI *)
KX_DECLARE_SDA_FAMILY(SDAofTMLocn, struct TMLocn *)
KX_DECLARE_SDA_FAMILY(SDAofSDAofTMLocn, SDAofTMLocn *)
KX_DECLARE_SDA_FAMILY(SDAofTMConSeg, struct TMConSeg *)
KX_DECLARE_SDA_FAMILY(SDAVLListItemMembers, struct VLListItemMember *)

KX_END_DECLS

#endif
