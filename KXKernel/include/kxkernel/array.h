/* s_Array: the kernel's array of any number of dimensions, each with its own
 * bounds; row-major, one heap block for bounds and elements.
 *
 * Return conventions: kx_Redim returns 0, a negative dimension number for
 * reversed bounds or an out-of-memory code; the other int functions state
 * their answer on their line; element access does not check bounds. */
#ifndef KXKERNEL_ARRAY_H
#define KXKERNEL_ARRAY_H

#include "kxbase.h"

KX_BEGIN_DECLS

enum {
    kx_ARRAY_INT = 0,
    kx_ARRAY_REAL = 1,
    kx_ARRAY_DOUBLE = 2,
    kx_ARRAY_INT2 = 3,
    kx_ARRAY_PTR = 4
};

typedef struct s_Array {
    int32_t kind;
    int32_t nDim;
    int32_t *lower;
    int32_t *upper;
    void *data;
} s_Array;

/* (array, kind): zeroes all five fields and sets the kind; returns the array. Never called on an array that
 * still holds a block. */
KXAPI s_Array *kx_InitializeArray(s_Array *a, int kind);
/* (array, n, lower1, upper1, ..., lowern, uppern (variable argument list)): discards the old block and makes
 * a new one of n dimensions with the given bounds. Result 0 on success; −j when the upper bound of dimension
 * j (1-based) is below its lower bound; 512 when the block cannot be allocated. n = 0 (and any negative n,
 * taken as 0) only frees: nDim becomes 0 and the result is 0. */
KXAPI int kx_Redim(s_Array *a, int n, ...);
/* (array): nDim */
KXAPI int kx_NDims(const s_Array *a);
/* (array, dimension (1-based)): the lower or upper bound of that dimension. A dimension below 1 is taken as
 * 1 and one above nDim as nDim. */
KXAPI int kx_LBound(const s_Array *a, int dim);
/* (array, dimension (1-based)): the lower or upper bound of that dimension. A dimension below 1 is taken as
 * 1 and one above nDim as nDim. */
KXAPI int kx_UBound(const s_Array *a, int dim);
/* (array, i1, ..., in, value (variable argument list)): stores the value at the element. The value is passed
 * as a double for kinds 1 and 2, as a 32-bit integer for kinds 0 and 3 and as a pointer for kind 4. Another
 * kind stores nothing. No result. */
KXAPI void kx_SetArray(s_Array *a, ...);
/* (array, i1, ..., in, pointer to the destination): copies the element (a double for kinds 1 and 2, a 32-bit
 * integer for kinds 0 and 3, a pointer for kind 4) to the destination. No result. */
KXAPI void kx_GetArray(const s_Array *a, ...);
/* (destination, source): result 0 when the kinds differ. Otherwise frees the destination's block and, when
 * the source has dimensions, gives the destination a new block with the source's bounds and a copy of its
 * elements. Result 1, or 0 when the block cannot be allocated. A source without dimensions leaves the
 * destination without dimensions (result 1). */
KXAPI int kx_CopyArray(s_Array *dst, const s_Array *src);
/* (destination, source): result 0 unless kinds and nDim agree. Copies as many elements as the source holds,
 * in storage order, over the start of the destination's elements, leaving the destination's bounds alone;
 * the destination must hold at least as many. Result 1 (also for arrays without dimensions). */
KXAPI int kx_CopyArrayContents(s_Array *dst, const s_Array *src);
/* (array): sets every element's bytes to zero; result 0 */
KXAPI int kx_ZeroArray(s_Array *a);
/* (A, B, C): matrix product of two 2-D double arrays. A is [l1..u1][l2..u2] and B is [l3..u3][l4..u4]. The
 * result is 0, with C untouched, unless l2 = l3 and u2 = u3. Otherwise C (a double array) is re-dimensioned
 * to [l1..u1][l4..u4], and C[i][j] = sum over k from l2 to u2 of A[i][k] × B[k][j], summed in increasing k.
 * Result 1. */
KXAPI int kx_MultiplyArrays(const s_Array *A, const s_Array *B, s_Array *C);
/* (destination, source): copies the source's (upper1 − lower1 + 1) doubles over the start of the
 * destination's elements; the destination must be large enough. Result: the number of bytes copied. */
KXAPI int kx_Copy1FArray(s_Array *dst, const s_Array *src);
/* (array (1-D doubles), x, pointer to a double or null): the index (in the array's own numbering) of the
 * element nearest to x. The nearest is found by absolute difference; on a tie the first, lowest index wins.
 * When the pointer is not null it receives element − x (signed). An array with upper below lower gives 0 and
 * leaves the pointer's target untouched. */
KXAPI int kx_FindIn1FArray(const s_Array *a, double x, double *diff);
/* (array, title or null, element format or null): debug dump of a 1-D array to the text file "%1ARRAY.TXT".
 * Result: 0 for a dumped array; otherwise nDim, or 4 for a kind-4 array, with nothing written. */
KXAPI int kx_Dump1Array(const s_Array *a, const char *title, const char *fmt);
/* (array, title or null, element format or null): debug dump of a 2-D array to "%2ARRAY.TXT". Result: 0 for
 * a dumped array; otherwise nDim, or 4 for a kind-4 array, with nothing written. */
KXAPI int kx_Dump2Array(const s_Array *a, const char *title, const char *fmt);

KX_END_DECLS

#ifdef __cplusplus
/* Inline element access for the kernel's own numeric code (no bounds checks,
 * as for the C accessors). */
namespace kx {
inline double &A1(s_Array *a, int i) {
    return static_cast<double *>(a->data)[i - a->lower[0]];
}
inline double A1(const s_Array *a, int i) {
    return static_cast<const double *>(a->data)[i - a->lower[0]];
}
inline double &A2(s_Array *a, int i, int j) {
    const long e1 = a->upper[1] - a->lower[1] + 1;
    return static_cast<double *>(a->data)[(long)(i - a->lower[0]) * e1 + (j - a->lower[1])];
}
inline double A2(const s_Array *a, int i, int j) {
    const long e1 = a->upper[1] - a->lower[1] + 1;
    return static_cast<const double *>(a->data)[(long)(i - a->lower[0]) * e1 + (j - a->lower[1])];
}
inline double &A3(s_Array *a, int i, int j, int k) {
    const long e1 = a->upper[1] - a->lower[1] + 1;
    const long e2 = a->upper[2] - a->lower[2] + 1;
    return static_cast<double *>(a->data)[((long)(i - a->lower[0]) * e1 + (j - a->lower[1])) * e2 + (k - a->lower[2])];
}
inline double A3(const s_Array *a, int i, int j, int k) {
    const long e1 = a->upper[1] - a->lower[1] + 1;
    const long e2 = a->upper[2] - a->lower[2] + 1;
    return static_cast<const double *>(a->data)[((long)(i - a->lower[0]) * e1 + (j - a->lower[1])) * e2 + (k - a->lower[2])];
}
inline double &A4(s_Array *a, int i, int j, int k, int l) {
    const long e1 = a->upper[1] - a->lower[1] + 1;
    const long e2 = a->upper[2] - a->lower[2] + 1;
    const long e3 = a->upper[3] - a->lower[3] + 1;
    return static_cast<double *>(
        a->data)[(((long)(i - a->lower[0]) * e1 + (j - a->lower[1])) * e2 + (k - a->lower[2])) * e3 +
                 (l - a->lower[3])];
}
inline double A4(const s_Array *a, int i, int j, int k, int l) {
    return A4(const_cast<s_Array *>(a), i, j, k, l);
}

/* Kinds 1 and 2 both hold 8-byte doubles: an array of reals is of either
 * kind, and every function that reads or fills reals takes both. */
inline bool IsReal(const s_Array *a) { return a && (a->kind == kx_ARRAY_REAL || a->kind == kx_ARRAY_DOUBLE); }
/* An output array about to be filled with reals: a real array stays as it
 * is; an array of another kind is taken only while it holds no storage, and
 * becomes an array of doubles. */
inline bool TakesReals(s_Array *a) {
    if (!a) return false;
    if (IsReal(a)) return true;
    if (a->nDim != 0) return false;
    a->kind = kx_ARRAY_DOUBLE;
    return true;
}
/* Whether two arrays have the same dimensions and bounds (so that their
 * elements lie in the same order). */
inline bool SameBounds(const s_Array *a, const s_Array *b) {
    if (a->nDim != b->nDim) return false;
    for (int d = 0; d < a->nDim; ++d)
        if (a->lower[d] != b->lower[d] || a->upper[d] != b->upper[d]) return false;
    return true;
}
/* kx_CopyArray and kx_CopyArrayContents, with real arrays of kinds 1 and 2
 * counted as one kind (the destination keeps its own). */
inline int CopyReals(s_Array *dst, const s_Array *src) {
    if (!IsReal(dst) || !IsReal(src) || dst->kind == src->kind) return kx_CopyArray(dst, src);
    const int kind = dst->kind;
    dst->kind = src->kind;
    const int r = kx_CopyArray(dst, src);
    dst->kind = kind;
    return r;
}
inline int CopyRealContents(s_Array *dst, const s_Array *src) {
    if (!IsReal(dst) || !IsReal(src) || dst->kind == src->kind) return kx_CopyArrayContents(dst, src);
    const int kind = dst->kind;
    dst->kind = src->kind;
    const int r = kx_CopyArrayContents(dst, src);
    dst->kind = kind;
    return r;
}

/* A kernel array owned by a scope: initialised empty of the kind given
 * (doubles unless told) and released when the scope ends. get(), &x and the
 * member a give the s_Array to pass to the kernel's functions. */
struct ScopedArray {
    s_Array a;
    explicit ScopedArray(int kind = kx_ARRAY_DOUBLE) { kx_InitializeArray(&a, kind); }
    ~ScopedArray() { kx_Redim(&a, 0); }
    ScopedArray(const ScopedArray &) = delete;
    ScopedArray &operator=(const ScopedArray &) = delete;
    s_Array *operator&() { return &a; }
    s_Array *get() { return &a; }
    const s_Array *get() const { return &a; }
};
} // namespace kx
#endif

#endif
