// Basis functions of one span with their first and second derivatives, for
// the per-point evaluators. The values come from the Cox-de Boor recursion in
// the same arithmetic as basisValues; the derivatives come from the last two
// levels of that recursion (the reciprocal knot spans there are the
// denominators of the derivative formula), so no extra table is built.
// With the order a compile-time constant (3 and 4, the common quadratic and
// cubic cases) the loops unroll and every work array lives in registers.
#ifndef KXKERNEL_NURBS_BASIS_H
#define KXKERNEL_NURBS_BASIS_H

#include "nurbs/nurbs_internal.h"

namespace kx::nurbs {

// Largest order the stack kernels take; higher orders go through
// basisDerivsLocal.
constexpr int kMaxKernelOrder = 16;

// ders[r * k + j], r = 0..d (d <= 2), j = 0..k-1: derivative r of function
// l - k + 1 + j at x. K is the order when known at compile time, else 0 and
// k is read. Derivative orders of k or more are zero.
template <int K>
inline __attribute__((always_inline)) void basisDers2(const Vec1 &t, int k, int l, double x, int d,
                                                      double *ders) {
    constexpr int M = K > 0 ? K : kMaxKernelOrder;
    if constexpr (K > 0) k = K;
    const int p = k - 1;
    double left[M + 1], right[M + 1], inv[M + 1], T1[M + 1], T2[M + 1], invP[M + 1];
    double *N = ders;
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = x - t[l + 1 - j];
        right[j] = t[l + j] - x;
        for (int r = 0; r < j; ++r) {
            const double den = knotSpan(right[r + 1] + left[j - r], t[l + r + 1], t[l + 1 - j + r]);
            inv[r] = den != 0.0 ? 1.0 / den : 0.0;
        }
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double tmp = N[r] * inv[r];
            if (j == p) {
                T1[r] = tmp;
                invP[r] = inv[r];
            } else if (j == p - 1)
                T2[r] = tmp;
            N[r] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        N[j] = saved;
    }
    if (d < 1) return;
    double *D1 = ders + k;
    if (p < 1) {
        D1[0] = 0.0;
    } else {
        // N'(i, p) = p (N(i, p-1) / span(i) - N(i+1, p-1) / span(i+1)).
        D1[0] = -p * T1[0];
        for (int q = 1; q < p; ++q)
            D1[q] = p * (T1[q - 1] - T1[q]);
        D1[p] = p * T1[p - 1];
    }
    if (d < 2) return;
    double *D2 = ders + 2 * k;
    if (p < 2) {
        for (int q = 0; q < k; ++q)
            D2[q] = 0.0;
        return;
    }
    // First derivatives of the degree p-1 functions, then the same formula
    // once more.
    double Dm[M + 1];
    Dm[0] = -(p - 1) * T2[0];
    for (int q = 1; q < p - 1; ++q)
        Dm[q] = (p - 1) * (T2[q - 1] - T2[q]);
    Dm[p - 1] = (p - 1) * T2[p - 2];
    D2[0] = -p * invP[0] * Dm[0];
    for (int q = 1; q < p; ++q)
        D2[q] = p * (invP[q - 1] * Dm[q - 1] - invP[q] * Dm[q]);
    D2[p] = p * invP[p - 1] * Dm[p - 1];
}

// The same for any order: the stack kernels up to kMaxKernelOrder, the
// table algorithm above that (which needs `work` of basisWorkSize(k)).
inline void basisDers2Any(const Vec1 &t, int k, int l, double x, int d, double *ders, double *work) {
    switch (k) {
    case 4:
        basisDers2<4>(t, 4, l, x, d, ders);
        return;
    case 3:
        basisDers2<3>(t, 3, l, x, d, ders);
        return;
    case 2:
        basisDers2<2>(t, 2, l, x, d, ders);
        return;
    default:
        if (k <= kMaxKernelOrder)
            basisDers2<0>(t, k, l, x, d, ders);
        else
            basisDerivsLocal(t, k, l, x, d, ders, work);
    }
}

} // namespace kx::nurbs

#endif
