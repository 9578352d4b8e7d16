// Helpers of the numeric sources for kernel arrays: absolute 1-based
// element access of integer arrays and output dimensioning. The owning
// temporary array is kx::ScopedArray (kxkernel/array.h).
#ifndef KXKERNEL_LINEAR_SOLVERS_UTIL_H
#define KXKERNEL_LINEAR_SOLVERS_UTIL_H

#include "kxkernel/array.h"

namespace kxm {

inline int32_t &I1(s_Array *a, int i) { return static_cast<int32_t *>(a->data)[i - a->lower[0]]; }
inline int32_t I1(const s_Array *a, int i) {
    return static_cast<const int32_t *>(a->data)[i - a->lower[0]];
}

inline bool isDoubleKind(const s_Array *a) {
    return a->kind == kx_ARRAY_DOUBLE || a->kind == kx_ARRAY_REAL;
}

// Makes a a 1-D array of the kind covering 1..n unless it already does.
// Returns false when it cannot be dimensioned.
inline bool ensure1(s_Array *a, int n, int kind = kx_ARRAY_DOUBLE) {
    const bool sameKind =
        kind == kx_ARRAY_INT ? (a->kind == kx_ARRAY_INT || a->kind == kx_ARRAY_INT2) : isDoubleKind(a);
    if (a->nDim == 1 && sameKind && a->lower[0] <= 1 && a->upper[0] >= n) return true;
    if (n < 1) n = 1;
    a->kind = kind;
    return kx_Redim(a, 1, 1, n) == 0;
}

// Makes a a 2-D array of doubles covering rows 1..r and columns 1..c.
inline bool ensure2(s_Array *a, int r, int c) {
    if (a->nDim == 2 && isDoubleKind(a) && a->lower[0] <= 1 && a->upper[0] >= r && a->lower[1] <= 1 &&
        a->upper[1] >= c)
        return true;
    if (r < 1) r = 1;
    if (c < 1) c = 1;
    a->kind = kx_ARRAY_DOUBLE;
    return kx_Redim(a, 2, 1, r, 1, c) == 0;
}

} // namespace kxm

#endif
