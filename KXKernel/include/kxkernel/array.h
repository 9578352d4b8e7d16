/* s_Array: the kernel's array of any number of dimensions, each with its own
 * bounds; row-major, one heap block for bounds and elements. */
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

KXAPI s_Array *kx_InitializeArray(s_Array *a, int kind);
KXAPI int kx_Redim(s_Array *a, int n, ...);
KXAPI int kx_NDims(const s_Array *a);
KXAPI int kx_LBound(const s_Array *a, int dim);
KXAPI int kx_UBound(const s_Array *a, int dim);
KXAPI void kx_SetArray(s_Array *a, ...);
KXAPI void kx_GetArray(const s_Array *a, ...);
KXAPI int kx_CopyArray(s_Array *dst, const s_Array *src);
KXAPI int kx_CopyArrayContents(s_Array *dst, const s_Array *src);
KXAPI int kx_ZeroArray(s_Array *a);
KXAPI int kx_MultiplyArrays(const s_Array *A, const s_Array *B, s_Array *C);
KXAPI int kx_Copy1FArray(s_Array *dst, const s_Array *src);
KXAPI int kx_FindIn1FArray(const s_Array *a, double x, double *diff);
KXAPI int kx_Dump1Array(const s_Array *a, const char *title, const char *fmt);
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
} // namespace kx
#endif

#endif
