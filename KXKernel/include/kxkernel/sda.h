/* SDA: the kernel's exact-size one-dimensional growable arrays. The caller
 * owns the record and starts it as {0, NULL}; the kernel owns the block. */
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
KXAPI int kx_RedimSDAP(SDAP *a, int n);
KXAPI int kx_SetAtSDAP(SDAP *a, int index, void *p);
KXAPI int kx_AppendToSDAP(SDAP *a, void *p);
KXAPI void *kx_GetAtSDAP(const SDAP *a, int index);
KXAPI int kx_GetSizeSDAP(const SDAP *a);
KXAPI int kx_CopySDAP(SDAP *dst, const SDAP *src);
KXAPI int kx_LookUpSDAP(const void *p, const SDAP *a);
KXAPI int kx_RemoveFromSDAP(SDAP *a, const void *p, int fromEnd);
KXAPI int kx_RemoveAtSDAP(SDAP *a, int index);
KXAPI void kx_InsertAtSDAP(SDAP *a, int index, void *p);
KXAPI void kx_ReplaceInSDAP(SDAP *a, const void *oldp, void *newp);
KXAPI void kx_XchgInSDAP(SDAP *a, int i, int j);

/* Integer arrays. */
KXAPI int kx_RedimSDAI(SDAI *a, int n);
KXAPI int kx_SetAtSDAI(SDAI *a, int index, int32_t v);
KXAPI int kx_AppendToSDAI(SDAI *a, int32_t v);
KXAPI int32_t kx_GetAtSDAI(const SDAI *a, int index);
KXAPI int kx_GetSizeSDAI(const SDAI *a);
KXAPI int kx_CopySDAI(SDAI *dst, const SDAI *src);
KXAPI void kx_InsertAtSDAI(SDAI *a, int index, int32_t v);
KXAPI void kx_XchgInSDAI(SDAI *a, int i, int j);
KXAPI int kx_LookUpSDAI(const SDAI *a, int32_t v);
KXAPI void kx_SortSDAI(SDAI *a, int reverse);

/* Double arrays. */
KXAPI int kx_RedimSDAF(SDAF *a, int n);
KXAPI int kx_GetSizeSDAF(const SDAF *a);
KXAPI int kx_CopySDAF(SDAF *dst, const SDAF *src);
KXAPI void kx_XchgInSDAF(SDAF *a, int i, int j);
KXAPI int kx_SetAtSDAF(SDAF *a, int index, double v);
KXAPI int kx_AppendToSDAF(SDAF *a, double v);
KXAPI void kx_GetAtSDAF(const SDAF *a, int index, double *out);
KXAPI void kx_InsertAtSDAF(SDAF *a, int index, double v);
KXAPI int kx_LookUpSDAF(const SDAF *a, double x, double tol);
KXAPI void kx_SortSDAF(SDAF *a, int reverse);
KXAPI void kx_HeapSortSDAFIndex(const SDAF *values, SDAI *index);
KXAPI int kx_RemoveSDAFDuplicates(SDAF *a, double tol);

/* String arrays (the array owns its strings). */
KXAPI int kx_RedimSDAS(SDAS *a, int n);
KXAPI int kx_SetAtSDAS(SDAS *a, int index, const char *text);
KXAPI int kx_SetAtSDASPtr(SDAS *a, int index, char *heapText);
KXAPI int kx_AppendToSDAS(SDAS *a, const char *text);
/* Copies the string at index into buf, which holds bufSize bytes; the copy is
 * cut to fit and always terminated. Returns the full length of the stored
 * string (so a caller can detect a cut), or -1 when nothing was written. */
KXAPI int kx_GetAtSDAS(const SDAS *a, int index, char *buf, size_t bufSize);
KXAPI const char *kx_GetAtSDASPtr(const SDAS *a, int index);
KXAPI int kx_GetSizeSDAS(const SDAS *a);
KXAPI void kx_CopySDAS(SDAS *dst, const SDAS *src);
KXAPI int kx_LookUpSDAS(const char *text, const SDAS *a);
KXAPI void kx_InsertAtSDAS(SDAS *a, int index, const char *text);
KXAPI void kx_SortSDASIndex(const SDAS *a, SDAI *index, int reverse);

/* Arrays of SDAI. */
KXAPI int kx_FreeSDAofSDAI(SDAofSDAI *a);

/* Typed pointer families: thirteen operations each. */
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
