// Evaluation of B-spline and NURB curves and surfaces: derivative
// coefficients, polynomial and rational curve evaluation, and the surface
// grid evaluator, which computes the basis functions once per grid row and
// column and contracts the net along u once per row.
#include "kxkernel/nurbs.h"
#include "nurbs/nurbs_basis.h"
#include "nurbs/nurbs_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using kx::nurbs::SmallBuf;
using kx::nurbs::Vec1;

namespace {

// Flat view of a 3-D kernel array of doubles.
struct View3 {
    double *p;
    int l0, l1, l2;
    long e1, e2;
    explicit View3(const s_Array *a)
        : p(static_cast<double *>(a->data)), l0(a->lower[0]), l1(a->lower[1]), l2(a->lower[2]),
          e1(a->upper[1] - a->lower[1] + 1), e2(a->upper[2] - a->lower[2] + 1) {}
    long off(int i, int j, int k) const { return ((long)(i - l0) * e1 + (j - l1)) * e2 + (k - l2); }
    double &operator()(int i, int j, int k) const { return p[off(i, j, k)]; }
};

// One-coordinate derivative differencing on a strided column: a(j, r) is the
// coefficient of function j (1..n) for derivative r.
template <class Acc> void derivCoefs(int k, int n, const Vec1 &t, int d, Acc a) {
    for (int r = 1; r <= d; ++r) {
        for (int j = 1; j <= std::min(r, n); ++j)
            a(j, r) = 0.0;
        for (int j = r + 1; j <= n; ++j) {
            const double diff = t[j + k - r] - t[j];
            a(j, r) = diff != 0.0 ? (a(j, r - 1) - a(j - 1, r - 1)) * (k - r) / diff : 0.0;
        }
    }
}

// Evaluates a polynomial B-spline whose derivative coefficients coef(j, r, c)
// are ready, writing out(i, r, c) for every parameter, order 0..d and
// coordinate c0..c1.
template <class Coef, class Out>
void bsplineEvalCore(int k, int n, int c0, int c1, const s_Array *knots, const s_Array *params, int d,
                     Coef coef, Out out, int from = INT_MIN, int to = INT_MAX) {
    const int lo = std::max(params->lower[0], from), hi = std::min(params->upper[0], to);
    if (n == 1) {
        for (int i = lo; i <= hi; ++i)
            for (int c = c0; c <= c1; ++c) {
                out(i, 0, c) = coef(1, 0, c);
                for (int r = 1; r <= d; ++r)
                    out(i, r, c) = 0.0;
            }
        return;
    }
    if (k > n) k = n;
    const Vec1 t(knots);
    SmallBuf<double, 256> ndu(size_t(k) * k);
    for (int i = lo; i <= hi; ++i) {
        const double x = kx::A1(params, i);
        const int l = kx::nurbs::findSpan(t, k, n, x);
        kx::nurbs::basisAllOrders(t, k, l, x, ndu.data());
        for (int r = 0; r <= d; ++r) {
            const int m = k - r;
            for (int c = c0; c <= c1; ++c) {
                double s = 0.0;
                for (int q = 0; q < m; ++q)
                    s += ndu[size_t(q) * k + (m - 1)] * coef(l - m + 1 + q, r, c);
                out(i, r, c) = s;
            }
        }
    }
}

// The homogeneous sums of one parameter, wv[r][c] for the orders 0..dd and
// the coordinates 0..c1: the basis values of order k - r (column m - 1 of
// ndu) times the derivative coefficients from function l - m + 1 on, added
// from the first function to the last. K and C1 fixed at compile time when
// not 0.
template <int K, int C1>
inline void homogeneousSums(const View3 &h, const double *ndu, int l, int dd, long stride, int kR, int c1R,
                            double (*wv)[8]) {
    const int kk = K > 0 ? K : kR, c1 = C1 > 0 ? C1 : c1R;
    for (int r = 0; r <= dd; ++r) {
        const int m = kk - r;
        const double *hp = h.p + h.off(l - m + 1, r, 0);
        for (int c = 0; c <= c1; ++c) {
            double sum = 0.0;
            for (int q = 0; q < m; ++q)
                sum += ndu[size_t(q) * kk + (m - 1)] * hp[q * stride + c];
            wv[r][c] = sum;
        }
    }
}

// A surface's knots and net as the point kernels read them.
struct SurfNet {
    int nu, ku, nv, kv;
    Vec1 tu, tv;
    const double *p1; // slot 1 of net point (0, 0) in 1-based indices, may lie before the data
    long ei, ej;      // strides of the u and v indices
    long s0;          // offset of the weight from slot 1
    bool hasW;
    SurfNet(int nu_, int ku_, int nv_, int kv_, const s_Array *uk, const s_Array *vk, const s_Array *net)
        : nu(nu_), ku(std::min(ku_, nu_)), nv(nv_), kv(std::min(kv_, nv_)), tu(uk), tv(vk) {
        const View3 N(net);
        hasW = net->lower[2] <= 0 && net->upper[2] >= 0;
        ej = N.e2;
        ei = N.e1 * N.e2;
        s0 = hasW ? -1 : 0;
        p1 = N.p + N.off(1, 1, 1) - ei - ej;
    }
};

// Four sums: weight, x, y, z.
struct V4 {
    double c[4] = {0.0, 0.0, 0.0, 0.0};
};

inline __attribute__((always_inline)) void axpy(V4 &acc, double f, const V4 &r) {
    acc.c[0] += f * r.c[0];
    acc.c[1] += f * r.c[1];
    acc.c[2] += f * r.c[2];
    acc.c[3] += f * r.c[3];
}

// The block contraction of surfPoint: along v for each u row of the block,
// then along u, for the derivative pairs up to order DD. Poly skips the
// weights (all 1.0).
template <int DD, bool Poly>
inline __attribute__((always_inline)) void contractBlock(const double *blk, const SurfNet &S, int ku, int kv,
                                                         const double *Bu, const double *Bv, V4 &T00, V4 &T10,
                                                         V4 &T01, V4 &T20, V4 &T11, V4 &T02) {
    for (int a = 0; a < ku; ++a) {
        const double *row = blk + a * S.ei;
        V4 R0, R1, R2;
        for (int b = 0; b < kv; ++b) {
            const double *q = row + b * S.ej;
            V4 h;
            if constexpr (Poly) {
                h.c[0] = 0.0; // the weight sums of the polynomial form are not used
                h.c[1] = q[0];
                h.c[2] = q[1];
                h.c[3] = q[2];
            } else {
                const double w = q[S.s0];
                h.c[0] = w;
                h.c[1] = w * q[0];
                h.c[2] = w * q[1];
                h.c[3] = w * q[2];
            }
            axpy(R0, Bv[b], h);
            if constexpr (DD >= 1) axpy(R1, Bv[kv + b], h);
            if constexpr (DD >= 2) axpy(R2, Bv[2 * kv + b], h);
        }
        axpy(T00, Bu[a], R0);
        if constexpr (DD >= 1) {
            axpy(T10, Bu[ku + a], R0);
            axpy(T01, Bu[a], R1);
        }
        if constexpr (DD >= 2) {
            axpy(T20, Bu[2 * ku + a], R0);
            axpy(T11, Bu[ku + a], R1);
            axpy(T02, Bu[a], R2);
        }
    }
}

// The span and basis functions (with derivatives up to order DD) of one
// parameter in one direction of the net.
template <int K, int DD> struct SpanBasis {
    static constexpr int M = K > 0 ? K : kx::nurbs::kMaxKernelOrder;
    int l = 0;
    double B[(DD + 1) * M];
    void at(const Vec1 &t, int k, int n, double x) {
        l = kx::nurbs::findSpan(t, k, n, x);
        kx::nurbs::basisDers2<K>(t, k, l, x, DD, B);
    }
};

// Whether every weight of the net block at spans (lu, lv) is 1.0.
inline bool polyBlock(const SurfNet &S, int ku, int kv, int lu, int lv) {
    const double *blk = S.p1 + long(lu - ku + 1) * S.ei + long(lv - kv + 1) * S.ej;
    bool poly = true;
    if (S.hasW)
        for (int a = 0; a < ku; ++a)
            for (int b = 0; b < kv; ++b)
                poly &= blk[a * S.ei + b * S.ej + S.s0] == 1.0;
    return poly;
}

// One surface point with partial derivatives up to order DD (0..2) from
// the spans and bases of its parameters, every work array on the stack: the
// net block of the point's spans is contracted along v for each of its u
// rows, then along u. o receives the point, and for DD >= 1 the kinds Su,
// Sv (and Suu, Suv, Svv) at strides of strideK. A block whose weights are
// all 1.0 (poly) takes the polynomial form. Returns 0, or 1 when the weight
// sum vanishes.
template <int KU, int KV, int DD>
inline __attribute__((always_inline)) int surfPointFrom(const SurfNet &S, int lu, const double *Bu, int lv,
                                                        const double *Bv, bool poly, double *o, long strideK) {
    const int ku = KU > 0 ? KU : S.ku, kv = KV > 0 ? KV : S.kv;
    const double *blk = S.p1 + long(lu - ku + 1) * S.ei + long(lv - kv + 1) * S.ej;
    // T[du][dv]: sums of the weighted net (weight, x, y, z), each pair of
    // derivative orders in its own accumulator so that they stay in
    // registers.
    V4 T00, T10, T01, T20, T11, T02;
    if (poly)
        contractBlock<DD, true>(blk, S, ku, kv, Bu, Bv, T00, T10, T01, T20, T11, T02);
    else
        contractBlock<DD, false>(blk, S, ku, kv, Bu, Bv, T00, T10, T01, T20, T11, T02);
    const V4 T[3][3] = {{T00, T01, T02}, {T10, T11, V4{}}, {T20, V4{}, V4{}}};
    double W = 1.0;
    if (!poly) {
        W = T[0][0].c[0];
        if (std::fabs(W) < 1e-12) return 1;
    }
    const double iW = poly ? 1.0 : 1.0 / W;
    const double P[3] = {T[0][0].c[1] * iW, T[0][0].c[2] * iW, T[0][0].c[3] * iW};
    o[0] = P[0];
    o[1] = P[1];
    o[2] = P[2];
    if constexpr (DD >= 1) {
        // With the polynomial form the weight sums are 0 beyond order 0.
        const double Wu = T[1][0].c[0], Wv = T[0][1].c[0];
        double Su[3], Sv[3];
        for (int c = 0; c < 3; ++c) {
            Su[c] = (T[1][0].c[c + 1] - Wu * P[c]) * iW;
            Sv[c] = (T[0][1].c[c + 1] - Wv * P[c]) * iW;
            o[strideK + c] = Su[c];
            o[2 * strideK + c] = Sv[c];
        }
        if constexpr (DD >= 2) {
            const double Wuu = T[2][0].c[0], Wuv = T[1][1].c[0], Wvv = T[0][2].c[0];
            for (int c = 0; c < 3; ++c) {
                o[3 * strideK + c] = (T[2][0].c[c + 1] - 2 * Wu * Su[c] - Wuu * P[c]) * iW;
                o[4 * strideK + c] = (T[1][1].c[c + 1] - Wu * Sv[c] - Wv * Su[c] - Wuv * P[c]) * iW;
                o[5 * strideK + c] = (T[0][2].c[c + 1] - 2 * Wv * Sv[c] - Wvv * P[c]) * iW;
            }
        }
    }
    return 0;
}

// A list of n points: pair i is (pu[i], pv[i]), its results start at
// out + i * strideI. Returns the index of a pair whose weight sum vanishes
// (the evaluation stops there), or -1. A parameter with the same bits as
// the one before it (the points of an iso-line) keeps that one's span and
// basis, and a block met again keeps its weight check: the same numbers as
// working them out afresh.
template <int KU, int KV, int DD>
int surfList(const SurfNet &S, const double *pu, const double *pv, int n, double *out, long strideI,
             long strideK) {
    const int ku = KU > 0 ? KU : S.ku, kv = KV > 0 ? KV : S.kv;
    SpanBasis<KU, DD> u;
    SpanBasis<KV, DD> v;
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    bool poly = true;
    for (int i = 0; i < n; ++i) {
        const bool newU = i == 0 || !same(pu[i], pu[i - 1]), newV = i == 0 || !same(pv[i], pv[i - 1]);
        const int lu = u.l, lv = v.l;
        if (newU) u.at(S.tu, ku, S.nu, pu[i]);
        if (newV) v.at(S.tv, kv, S.nv, pv[i]);
        if (i == 0 || u.l != lu || v.l != lv) poly = polyBlock(S, ku, kv, u.l, v.l);
        if (surfPointFrom<KU, KV, DD>(S, u.l, u.B, v.l, v.B, poly, out + i * strideI, strideK) != 0) return i;
    }
    return -1;
}

using SurfListFn = int (*)(const SurfNet &, const double *, const double *, int, double *, long, long);

template <int KU, int KV> SurfListFn surfListFor(int dd) {
    return dd == 0 ? surfList<KU, KV, 0> : (dd == 1 ? surfList<KU, KV, 1> : surfList<KU, KV, 2>);
}

// The list kernel for the orders of the surface and the derivative order;
// null for orders above kMaxKernelOrder.
SurfListFn surfListKernel(const SurfNet &S, int dd) {
    if (S.ku == 4 && S.kv == 4) return surfListFor<4, 4>(dd);
    if (S.ku == 3 && S.kv == 3) return surfListFor<3, 3>(dd);
    if (S.ku == 4 && S.kv == 3) return surfListFor<4, 3>(dd);
    if (S.ku == 3 && S.kv == 4) return surfListFor<3, 4>(dd);
    if (S.ku <= kx::nurbs::kMaxKernelOrder && S.kv <= kx::nurbs::kMaxKernelOrder)
        return surfListFor<0, 0>(dd);
    return nullptr;
}

// The tolerance of kx_RationalCurveEval for a numerator over a vanishing
// weight sum: kx_TINY times the extent of the weighted control polygon,
// shared by the coordinates.
double zeroWeightTolerance(const NURBCurve *c, int n, int dim) {
    double ext = 0.0;
    for (int q = 1; q <= dim; ++q) {
        double mn = 0.0, mx = 0.0;
        for (int j = 1; j <= n; ++j) {
            const double v = kx::A1(&c->weights, j) * kx::A2(&c->ctrlPts, j, q);
            if (j == 1 || v < mn) mn = v;
            if (j == 1 || v > mx) mx = v;
        }
        ext += mx - mn;
    }
    return kx_TINY * ext / std::max(dim - 1, 1);
}

// Points and first derivatives of a curve, one parameter at a time: span,
// basis values and derivatives of that span, a sum over the k control points
// it touches. Nothing is built whose size grows with the curve or with the
// number of parameters. The polynomial form reads no weights.
template <int K, bool Rational, int Dim, int DD>
int curveEvalKernel(const NURBCurve *c, int k, int n, int dim, const s_Array *params, int d, s_Array *result,
                    double *failT) {
    if constexpr (K > 0) k = K;
    if constexpr (Dim > 0) dim = Dim;
    constexpr int MD = Dim > 0 ? Dim : 4;
    const Vec1 t(&c->knots);
    const double *P = static_cast<const double *>(c->ctrlPts.data);
    const long pRow = c->ctrlPts.upper[1] - c->ctrlPts.lower[1] + 1;
    // Column 1 of control point j is Pc[j * pRow].
    const double *Pc = P + (1 - c->ctrlPts.lower[1]) - long(c->ctrlPts.lower[0]) * pRow;
    const double *Wt =
        Rational ? static_cast<const double *>(c->weights.data) - c->weights.lower[0] : nullptr;
    const View3 res(result);
    const int lo = params->lower[0], hi = params->upper[0];
    const double *par = static_cast<const double *>(params->data);
    constexpr int dd = DD;
    (void)d;
    double tol = -1.0;
    constexpr int MK = K > 0 ? K : kx::nurbs::kMaxKernelOrder;
    double ders[2 * MK];
    const bool wide = K == 0 && k > kx::nurbs::kMaxKernelOrder;
    std::vector<double> big(wide ? size_t(2 * k) + kx::nurbs::basisWorkSize(k) : 0);
    for (int i = lo; i <= hi; ++i) {
        const double x = par[i - lo];
        double *out0 = &res(i, 0, 1);
        if (n == 1) {
            // One control point: the constant curve.
            for (int q = 0; q < dim; ++q) {
                out0[q] = Pc[pRow + q];
                if constexpr (DD) out0[res.e2 + q] = 0.0;
            }
            continue;
        }
        const int l = n <= k ? k : kx::nurbs::findSpan(t, k, n, x); // one span: findSpan's own answer
        double *B = ders;
        if constexpr (K > 0)
            kx::nurbs::basisDers2<K>(t, K, l, x, dd, B);
        else if (!wide)
            kx::nurbs::basisDers2<0>(t, k, l, x, dd, B);
        else {
            B = big.data();
            kx::nurbs::basisDerivsLocal(t, k, l, x, dd, B, B + 2 * k);
        }
        const int j0 = l - k + 1;
        double A0[MD] = {}, A1[MD] = {};
        double W = 0.0, Wd = 0.0;
        for (int q = 0; q < k; ++q) {
            const double *pj = Pc + long(j0 + q) * pRow;
            double f = B[q], g = DD ? B[k + q] : 0.0;
            if constexpr (Rational) {
                const double w = Wt[j0 + q];
                f *= w;
                g *= w;
                W += f;
                Wd += g;
            }
            for (int e = 0; e < dim; ++e) {
                A0[e] += f * pj[e];
                if constexpr (DD) A1[e] += g * pj[e];
            }
        }
        if constexpr (!Rational) {
            for (int e = 0; e < dim; ++e) {
                out0[e] = A0[e];
                if constexpr (DD) out0[res.e2 + e] = A1[e];
            }
        } else {
            auto tolerance = [&]() {
                if (tol < 0.0) tol = zeroWeightTolerance(c, n, dim);
                return tol;
            };
            if (W != 0.0) {
                // One division: the point, then the quotient rule from it.
                const double iW = 1.0 / W;
                for (int e = 0; e < dim; ++e)
                    out0[e] = A0[e] * iW;
                if constexpr (DD)
                    for (int e = 0; e < dim; ++e)
                        out0[res.e2 + e] = (A1[e] - Wd * out0[e]) * iW;
                continue;
            }
            // A vanishing weight sum: only a vanishing numerator gives a point.
            for (int e = 0; e < dim; ++e) {
                if (std::fabs(A0[e]) > tolerance()) {
                    if (failT) *failT = x;
                    return 1;
                }
                out0[e] = 0.0;
            }
            if constexpr (DD)
                for (int e = 0; e < dim; ++e) {
                    const double num = A1[e] * W - Wd * A0[e];
                    const double t2 = tolerance();
                    if (std::fabs(num) > t2 * t2) {
                        if (failT) *failT = x;
                        return 1;
                    }
                    out0[res.e2 + e] = 0.0;
                }
        }
    }
    return 0;
}

// A straight segment: a polynomial curve of two control points in space
// (order 2 on its one span). The span's knots and the two ends are read
// once for the list; each point is curveEvalKernel<2, false, 3, DD>'s, its
// basis values and sums made by the same operations in the same order.
template <int DD> int segmentPoints(const NURBCurve *c, const s_Array *params, s_Array *result) {
    constexpr int l = 2; // the span of k = n = 2
    const Vec1 t(&c->knots);
    const double tl = t[l], tr = t[l + 1];
    const long pRow = c->ctrlPts.upper[1] - c->ctrlPts.lower[1] + 1;
    const double *Pc = static_cast<const double *>(c->ctrlPts.data) + (1 - c->ctrlPts.lower[1]) -
                       long(c->ctrlPts.lower[0]) * pRow;
    const double a[3] = {Pc[pRow], Pc[pRow + 1], Pc[pRow + 2]};
    const double b[3] = {Pc[2 * pRow], Pc[2 * pRow + 1], Pc[2 * pRow + 2]};
    const View3 res(result);
    const int lo = params->lower[0], hi = params->upper[0];
    const double *par = static_cast<const double *>(params->data);
    for (int i = lo; i <= hi; ++i) {
        const double x = par[i - lo];
        // basisDers2<2>: one step of the recursion.
        const double left = x - tl;
        const double right = tr - x;
        const double den = kx::nurbs::knotSpan(right + left, tr, tl);
        const double inv = den != 0.0 ? 1.0 / den : 0.0;
        const double tmp = 1.0 * inv;
        const double saved = 0.0;
        const double f0 = saved + right * tmp;
        const double f1 = left * tmp;
        double *out0 = &res(i, 0, 1);
        for (int e = 0; e < 3; ++e) {
            double A0 = 0.0;
            A0 += f0 * a[e];
            A0 += f1 * b[e];
            out0[e] = A0;
        }
        if constexpr (DD) {
            constexpr int p = 1;
            const double g0 = -p * tmp, g1 = p * tmp;
            for (int e = 0; e < 3; ++e) {
                double A1 = 0.0;
                A1 += g0 * a[e];
                A1 += g1 * b[e];
                out0[res.e2 + e] = A1;
            }
        }
    }
    return 0;
}

template <bool Rational, int DD>
int curveEvalPointsD(const NURBCurve *c, int dim, const s_Array *params, int d, s_Array *result,
                     double *failT) {
    const int n = c->nv;
    const int k = std::min(c->order, n);
    if constexpr (!Rational)
        if (k == 2 && n == 2 && dim == 3) return segmentPoints<DD>(c, params, result);
    if (k == 4 && dim == 3)
        return curveEvalKernel<4, Rational, 3, DD>(c, k, n, dim, params, d, result, failT);
    if (k == 4 && dim == 2)
        return curveEvalKernel<4, Rational, 2, DD>(c, k, n, dim, params, d, result, failT);
    if (k == 3 && dim == 3)
        return curveEvalKernel<3, Rational, 3, DD>(c, k, n, dim, params, d, result, failT);
    if (k == 3 && dim == 2)
        return curveEvalKernel<3, Rational, 2, DD>(c, k, n, dim, params, d, result, failT);
    if (k == 2 && dim == 3) // straight segments
        return curveEvalKernel<2, Rational, 3, DD>(c, k, n, dim, params, d, result, failT);
    if (k == 4) return curveEvalKernel<4, Rational, 0, DD>(c, k, n, dim, params, d, result, failT);
    if (k == 3) return curveEvalKernel<3, Rational, 0, DD>(c, k, n, dim, params, d, result, failT);
    return curveEvalKernel<0, Rational, 0, DD>(c, k, n, dim, params, d, result, failT);
}

template <bool Rational>
int curveEvalPoints(const NURBCurve *c, int dim, const s_Array *params, int d, s_Array *result,
                    double *failT) {
    if (d >= 1) return curveEvalPointsD<Rational, 1>(c, dim, params, d, result, failT);
    return curveEvalPointsD<Rational, 0>(c, dim, params, d, result, failT);
}

} // namespace

extern "C" {

void kx_BSplineDerivCoefs(int k, int n, const s_Array *knots, int d, s_Array *table) {
    const Vec1 t(knots);
    derivCoefs(k, n, t, d, [table](int j, int r) -> double & { return kx::A2(table, j, r); });
}

void kx_BSplineCurveDerivCoefs(int k, int n, int c0, int c1, int d, const s_Array *knots, s_Array *table) {
    if (k > n) k = n;
    const Vec1 t(knots);
    const View3 h(table);
    for (int c = c0; c <= c1; ++c)
        derivCoefs(k, n, t, d, [&h, c](int j, int r) -> double & { return h(j, r, c); });
}

void kx_BSplineCurveEval(int k, int n, int c0, int c1, const s_Array *knots, const s_Array *coefs,
                         const s_Array *params, int d, s_Array *result) {
    if (params->nDim < 1 || n < 1) return;
    const View3 h(coefs), res(result);
    bsplineEvalCore(
        k, n, c0, c1, knots, params, d, [&h](int j, int r, int c) { return h(j, r, c); },
        [&res](int i, int r, int c) -> double & { return res(i, r, c); });
}

int kx_RationalCurveEval(int k, int n, int c0, int c1, const s_Array *knots, const s_Array *H,
                         const s_Array *params, int d, s_Array *result, double *failT) {
    if (failT) *failT = 0.0;
    if (params->nDim < 1 || n < 1) return 0; // nothing to evaluate
    const int lo = params->lower[0], hi = params->upper[0];
    const int dd = std::min(d, 1);
    const int nc = c1 + 1;
    // The homogeneous values go through a small buffer a chunk of parameters
    // at a time, so the work memory does not grow with the parameter count.
    constexpr int kChunk = 256;
    std::vector<double> work;
    const View3 h(H), res(result);
    int chunk0 = lo;
    auto w = [&](int i, int r, int c) -> double & {
        return work[(size_t(i - chunk0) * size_t(dd + 1) + size_t(r)) * size_t(nc) + size_t(c)];
    };

    // The tolerance for a numerator over a vanishing weight sum, scaled by
    // the size of the weighted control polygon.
    double tol = -1.0;
    auto tolerance = [&]() {
        if (tol >= 0.0) return tol;
        double ext = 0.0;
        for (int c = 1; c <= c1; ++c) {
            double mn = h(1, 0, c), mx = mn;
            for (int j = 2; j <= n; ++j) {
                mn = std::min(mn, h(j, 0, c));
                mx = std::max(mx, h(j, 0, c));
            }
            ext += mx - mn;
        }
        // One coordinate has no (c1 - 1) to share the extent with.
        tol = kx_TINY * ext / std::max(c1 - 1, 1);
        return tol;
    };

    // Up to eight homogeneous coordinates: each parameter's sums straight
    // into registers, one parameter at a time: the same products added in
    // the same order as the chunked path below, without its buffer.
    if (n > 1 && c1 >= 0 && c1 < 8) {
        const int kk = std::min(k, n);
        const Vec1 t(knots);
        SmallBuf<double, 256> ndu(size_t(kk) * kk);
        const long stride = h.e1 * h.e2;
        for (int i = lo; i <= hi; ++i) {
            const double x = kx::A1(params, i);
            const int l = kx::nurbs::findSpan(t, kk, n, x);
            if (kk == 4)
                basisAllOrdersFixed<4>(t, l, x, ndu.data());
            else if (kk == 3)
                basisAllOrdersFixed<3>(t, l, x, ndu.data());
            else
                kx::nurbs::basisAllOrders(t, kk, l, x, ndu.data());
            double wv[2][8];
            if (kk == 4 && c1 == 3)
                homogeneousSums<4, 3>(h, ndu.data(), l, dd, stride, kk, c1, wv);
            else if (kk == 3 && c1 == 3)
                homogeneousSums<3, 3>(h, ndu.data(), l, dd, stride, kk, c1, wv);
            else
                homogeneousSums<0, 0>(h, ndu.data(), l, dd, stride, kk, c1, wv);
            const double W = wv[0][0];
            for (int c = c0; c <= c1; ++c) {
                const double A = wv[0][c];
                if (W != 0.0)
                    res(i, 0, c) = A / W;
                else if (std::fabs(A) > tolerance()) {
                    if (failT) *failT = kx::A1(params, i);
                    return 1;
                } else
                    res(i, 0, c) = 0.0;
            }
            if (d >= 1) {
                const double Wd = wv[1][0];
                for (int c = c0; c <= c1; ++c) {
                    const double num = wv[1][c] * W - Wd * wv[0][c];
                    if (W != 0.0)
                        res(i, 1, c) = num / (W * W);
                    else {
                        const double t2 = tolerance();
                        if (std::fabs(num) > t2 * t2) {
                            if (failT) *failT = kx::A1(params, i);
                            return 1;
                        }
                        res(i, 1, c) = 0.0;
                    }
                }
            }
        }
        return 0;
    }

    work.resize(size_t(std::min(hi - lo + 1, kChunk)) * size_t(dd + 1) * size_t(nc));
    for (int i = lo; i <= hi; ++i) {
        if (i == lo || i - chunk0 == kChunk) {
            chunk0 = i;
            bsplineEvalCore(
                k, n, 0, c1, knots, params, dd, [&h](int j, int r, int c) { return h(j, r, c); }, w, chunk0,
                std::min(hi, chunk0 + kChunk - 1));
        }
        const double W = w(i, 0, 0);
        for (int c = c0; c <= c1; ++c) {
            const double A = w(i, 0, c);
            if (W != 0.0)
                res(i, 0, c) = A / W;
            else if (std::fabs(A) > tolerance()) {
                if (failT) *failT = kx::A1(params, i);
                return 1;
            } else
                res(i, 0, c) = 0.0;
        }
        if (d >= 1) {
            const double Wd = w(i, 1, 0);
            for (int c = c0; c <= c1; ++c) {
                const double num = w(i, 1, c) * W - Wd * w(i, 0, c);
                if (W != 0.0)
                    res(i, 1, c) = num / (W * W);
                else {
                    const double t2 = tolerance();
                    if (std::fabs(num) > t2 * t2) {
                        if (failT) *failT = kx::A1(params, i);
                        return 1;
                    }
                    res(i, 1, c) = 0.0;
                }
            }
        }
    }
    return 0;
}

int kx_NURBCurveEval(const NURBCurve *c, const s_Array *params, int d, s_Array *result, double *failT) {
    if (failT) *failT = 0.0;
    const int n = c->nv;
    if (params->nDim < 1 || n < 1) return 0; // nothing to evaluate
    const int dim = kx_UBound(&c->ctrlPts, 2);
    if (dim < 1) return 0;
    const bool rational = !c->unif_wts;
    if (dim <= 4) {
        if (rational) return curveEvalPoints<true>(c, dim, params, d, result, failT);
        return curveEvalPoints<false>(c, dim, params, d, result, failT);
    }
    // Wide control points (never met in practice): the table path.
    const int k = c->order;
    const int dd = std::min(d, 1); // only orders 0 and 1 are produced
    s_Array H;
    kx_InitializeArray(&H, kx_ARRAY_REAL);
    if (kx_Redim(&H, 3, 1, n, 0, dd, 0, dim) != 0) return 1;
    for (int i = 1; i <= n; ++i) {
        const double wi = c->unif_wts ? 1.0 : kx::A1(&c->weights, i);
        kx::A3(&H, i, 0, 0) = wi;
        for (int q = 1; q <= dim; ++q)
            kx::A3(&H, i, 0, q) = wi * kx::A2(&c->ctrlPts, i, q);
    }
    kx_BSplineCurveDerivCoefs(k, n, 0, dim, dd, &c->knots, &H);
    const int rc = kx_RationalCurveEval(k, n, 1, dim, &c->knots, &H, params, d, result, failT);
    kx_Redim(&H, 0);
    return rc;
}

void kx_UniformBSplineEval(int k, const s_Array *ctrl, const s_Array *params, int d, s_Array *result) {
    const int n = kx_UBound(ctrl, 1) - kx_LBound(ctrl, 1) + 1;
    const int c0 = kx_LBound(ctrl, 2), c1 = kx_UBound(ctrl, 2);
    const int lo = kx_LBound(params, 1), hi = kx_UBound(params, 1);
    if (kx_Redim(result, 3, lo, hi, 0, d, c0, c1) != 0) return;
    if (k > n) k = n;
    s_Array knots, coefs;
    kx_InitializeArray(&knots, kx_ARRAY_REAL);
    kx_InitializeArray(&coefs, kx_ARRAY_REAL);
    if (kx_Redim(&knots, 1, 1, k + n) == 0 && kx_Redim(&coefs, 3, 1, n, 0, d, c0, c1) == 0) {
        kx_KNOTS(k, n, &knots);
        const int r0 = kx_LBound(ctrl, 1);
        for (int i = 1; i <= n; ++i)
            for (int c = c0; c <= c1; ++c)
                kx::A3(&coefs, i, 0, c) = kx::A2(ctrl, r0 + i - 1, c);
        // A polynomial spline: every derivative order asked for is filled.
        kx_BSplineCurveDerivCoefs(k, n, c0, c1, d, &knots, &coefs);
        kx_BSplineCurveEval(k, n, c0, c1, &knots, &coefs, params, d, result);
    } else {
        kx_ZeroArray(result);
    }
    kx_Redim(&knots, 0);
    kx_Redim(&coefs, 0);
}

} // extern "C"

namespace {

// The grid evaluator's state for the derivative rows: the row buffer, the
// per-value basis functions and the result's layout.
struct GridRows {
    int nj, jmin;
    long ei, s0;
    bool hasW;
    const int *uspan, *vspan;
    const double *uders, *vders;
    double *rp;
    long rStrideU, rStrideV, rStrideK, rSlot1;
    int uOff, vOff;
    double *R;
};

// The grid with partial derivatives up to order DD (1 or 2), the orders KU
// and KV fixed at compile time when not 0: for each u value the homogeneous
// curves in v of every u derivative order, read from the net in one pass,
// then per grid point the (du, dv) contractions and the quotient rule
// (Poly: every weight 1, the contractions are the derivatives). Returns the flat index a * NV + b of a point whose weight sum vanishes, or
// -1.
template <int KU, int KV, int DD, bool Poly>
int gridDerivRows(const GridRows &g, const View3 &N, int NU, int NV, int kuR, int kvR) {
    const int ku = KU > 0 ? KU : kuR, kv = KV > 0 ? KV : kvR;
    constexpr int nd = DD + 1;
    // Sums per row entry: (w, x, y, z), or (x, y, z) when every weight is 1.
    constexpr int C = Poly ? 3 : 4, X = Poly ? 0 : 1;
    const int nj = g.nj;
    for (int a = 0; a < NU; ++a) {
        const double *Nu = g.uders + size_t(a) * nd * ku;
        const int i0 = g.uspan[a] - ku + 1;
        for (int jj = 0; jj < nj; ++jj) {
            const double *p1 = N.p + N.off(i0, g.jmin + jj, 1);
            double acc[nd][C] = {};
            for (int q = 0; q < ku; ++q) {
                const double *p = p1 + q * g.ei;
                for (int du = 0; du < nd; ++du) {
                    if constexpr (Poly) {
                        const double f = Nu[du * ku + q];
                        acc[du][0] += f * p[0];
                        acc[du][1] += f * p[1];
                        acc[du][2] += f * p[2];
                    } else {
                        const double fw = Nu[du * ku + q] * (g.hasW ? p[g.s0] : 1.0);
                        acc[du][0] += fw;
                        acc[du][1] += fw * p[0];
                        acc[du][2] += fw * p[1];
                        acc[du][3] += fw * p[2];
                    }
                }
            }
            for (int du = 0; du < nd; ++du)
                for (int c = 0; c < C; ++c)
                    g.R[(size_t(du) * nj + jj) * C + c] = acc[du][c];
        }
        double *rowOut = g.rp + (long)(a + g.uOff) * g.rStrideU;
        for (int b = 0; b < NV; ++b) {
            const double *Mv = g.vders + size_t(b) * nd * kv;
            const int j0 = g.vspan[b] - kv + 1 - g.jmin;
            // Sums for the (du, dv) pairs: 00, 10, 01, 20, 11, 02.
            constexpr int np = DD == 2 ? 6 : 3;
            constexpr int pu[6] = {0, 1, 0, 2, 1, 0}, pv[6] = {0, 0, 1, 0, 1, 2};
            double S[np][C] = {};
#ifdef __SSE2__
            // Two entries of a sum to a register: each entry takes the same
            // products added in the same order as one at a time.
            {
                __m128d lo[np], hi[np];
                for (int k = 0; k < np; ++k)
                    lo[k] = hi[k] = _mm_setzero_pd();
                for (int q = 0; q < kv; ++q)
                    for (int k = 0; k < np; ++k) {
                        const double *Rr = &g.R[(size_t(pu[k]) * nj + j0 + q) * C];
                        const __m128d h = _mm_set1_pd(Mv[pv[k] * kv + q]);
                        lo[k] = _mm_add_pd(lo[k], _mm_mul_pd(h, _mm_loadu_pd(Rr)));
                        if constexpr (C == 4)
                            hi[k] = _mm_add_pd(hi[k], _mm_mul_pd(h, _mm_loadu_pd(Rr + 2)));
                        else
                            hi[k] = _mm_add_sd(hi[k], _mm_mul_sd(h, _mm_load_sd(Rr + 2)));
                    }
                for (int k = 0; k < np; ++k) {
                    _mm_storeu_pd(&S[k][0], lo[k]);
                    if constexpr (C == 4)
                        _mm_storeu_pd(&S[k][2], hi[k]);
                    else
                        _mm_store_sd(&S[k][2], hi[k]);
                }
            }
#else
            for (int q = 0; q < kv; ++q)
                for (int k = 0; k < np; ++k) {
                    const double h = Mv[pv[k] * kv + q];
                    const double *Rr = &g.R[(size_t(pu[k]) * nj + j0 + q) * C];
                    for (int c = 0; c < C; ++c)
                        S[k][c] += h * Rr[c];
                }
#endif
            double *o = rowOut + (long)(b + g.vOff) * g.rStrideV + g.rSlot1;
            const long k1 = g.rStrideK;
            if constexpr (Poly) {
                // Weights all 1: the sums are the derivatives themselves.
                for (int k = 0; k < np; ++k)
                    for (int c = 0; c < 3; ++c)
                        o[k * k1 + c] = S[k][c];
                continue;
            }
            const double W = S[0][0];
            if (std::fabs(W) < 1e-12) return a * NV + b;
            const double iW = 1.0 / W;
            const double P[3] = {S[0][X] * iW, S[0][X + 1] * iW, S[0][X + 2] * iW};
            o[0] = P[0];
            o[1] = P[1];
            o[2] = P[2];
            double Su[3], Sv[3];
            for (int c = 0; c < 3; ++c) {
                Su[c] = (S[1][c + X] - S[1][0] * P[c]) * iW;
                Sv[c] = (S[2][c + X] - S[2][0] * P[c]) * iW;
                o[k1 + c] = Su[c];
                o[2 * k1 + c] = Sv[c];
            }
            if constexpr (DD >= 2) {
                const double Wu = S[1][0], Wv = S[2][0];
                for (int c = 0; c < 3; ++c) {
                    o[3 * k1 + c] = (S[3][c + X] - 2 * Wu * Su[c] - S[3][0] * P[c]) * iW;
                    o[4 * k1 + c] = (S[4][c + X] - Wu * Sv[c] - Wv * Su[c] - S[4][0] * P[c]) * iW;
                    o[5 * k1 + c] = (S[5][c + X] - 2 * Wv * Sv[c] - S[5][0] * P[c]) * iW;
                }
            }
        }
    }
    return -1;
}

// The kernel for the orders, the derivative order and the weights.
template <int KU, int KV>
int gridDerivRowsFor(const GridRows &g, const View3 &N, int NU, int NV, int ku, int kv, int dd, bool poly) {
    if (poly)
        return dd == 2 ? gridDerivRows<KU, KV, 2, true>(g, N, NU, NV, ku, kv)
                       : gridDerivRows<KU, KV, 1, true>(g, N, NU, NV, ku, kv);
    return dd == 2 ? gridDerivRows<KU, KV, 2, false>(g, N, NU, NV, ku, kv)
                   : gridDerivRows<KU, KV, 1, false>(g, N, NU, NV, ku, kv);
}

} // namespace

extern "C" {

int kx_NURBSurfGridEval(int nu, int ku, int nv, int kv, const s_Array *uKnots, const s_Array *vKnots,
                        const s_Array *net, const s_Array *u, const s_Array *v, int d, s_Array *result,
                        double *failU, double *failV) {
    if (u->nDim < 1 || v->nDim < 1 || nu < 1 || nv < 1) return 0; // an empty grid
    if (ku > nu) ku = nu;
    if (kv > nv) kv = nv;
    const int dd = d <= 0 ? 0 : (d == 2 ? 2 : 1);
    const int nd = dd + 1;
    const Vec1 tu(uKnots), tv(vKnots);
    const int ulo = u->lower[0], uhi = u->upper[0], vlo = v->lower[0], vhi = v->upper[0];
    const int NU = uhi - ulo + 1, NV = vhi - vlo + 1;
    if (NU <= 0 || NV <= 0) return 0;
    if (NU == 1 && NV == 1) {
        // A single point: the point kernel, not the grid machinery.
        const SurfNet S(nu, ku, nv, kv, uKnots, vKnots, net);
        if (SurfListFn f = surfListKernel(S, dd)) {
            const double x = static_cast<const double *>(u->data)[0];
            const double y = static_cast<const double *>(v->data)[0];
            double *o;
            long strideK = 0;
            if (dd == 0) {
                const View3 res(result);
                o = &res(ulo, vlo, 1);
            } else {
                const long e3 = result->upper[3] - result->lower[3] + 1;
                strideK = e3;
                const long e2 = result->upper[2] - result->lower[2] + 1;
                const long e1 = result->upper[1] - result->lower[1] + 1;
                o = static_cast<double *>(result->data) +
                    (((long)(ulo - result->lower[0]) * e1 + (vlo - result->lower[1])) * e2 +
                     (0 - result->lower[2])) *
                        e3 +
                    (1 - result->lower[3]);
            }
            if (f(S, &x, &y, 1, o, 0, strideK) < 0) return 0;
            if (failU) *failU = x;
            if (failV) *failV = y;
            return 1;
        }
    }

    // Basis functions and derivatives once per u value and once per v value.
    SmallBuf<int, 64> uspan{size_t(NU)}, vspan{size_t(NV)};
    SmallBuf<double, 256> uders(size_t(NU) * nd * ku), vders(size_t(NV) * nd * kv);
    {
        SmallBuf<double, 256> work(kx::nurbs::basisWorkSize(std::max(ku, kv)));
        for (int a = 0; a < NU; ++a) {
            const double x = static_cast<const double *>(u->data)[a];
            uspan[a] = kx::nurbs::findSpan(tu, ku, nu, x);
            if (dd == 0)
                kx::nurbs::basisValues(tu, ku, uspan[a], x, &uders[size_t(a) * ku]);
            else
                kx::nurbs::basisDerivsLocal(tu, ku, uspan[a], x, dd, &uders[size_t(a) * nd * ku],
                                            work.data());
        }
        for (int b = 0; b < NV; ++b) {
            const double x = static_cast<const double *>(v->data)[b];
            vspan[b] = kx::nurbs::findSpan(tv, kv, nv, x);
            if (dd == 0)
                kx::nurbs::basisValues(tv, kv, vspan[b], x, &vders[size_t(b) * kv]);
            else
                kx::nurbs::basisDerivsLocal(tv, kv, vspan[b], x, dd, &vders[size_t(b) * nd * kv],
                                            work.data());
        }
    }
    int jmin = vspan[0], jmax = vspan[0];
    for (int b = 1; b < NV; ++b) {
        jmin = std::min(jmin, vspan[b]);
        jmax = std::max(jmax, vspan[b]);
    }
    jmin -= kv - 1;
    const int nj = jmax - jmin + 1;

    // The net: slot 0 the weight when present, slots 1..3 the point.
    const View3 N(net);
    const bool hasW = net->lower[2] <= 0 && net->upper[2] >= 0;
    const long s0 = hasW ? N.off(1, 1, 0) - N.off(1, 1, 1) : 0; // weight offset from slot 1
    const long ei = N.e1 * N.e2;

    // Row buffer: for each u derivative order the homogeneous curve in v,
    // R[(du * nj + j - jmin) * 4 + {w, wx, wy, wz}].
    SmallBuf<double, 512> R(size_t(nd) * nj * 4);

    const View3 res(result);
    const bool layout4 = dd >= 1;
    double *rp = static_cast<double *>(result->data);
    long rStrideV, rStrideK = 0, rSlot1;
    if (!layout4) {
        rStrideV = res.e2;
        rSlot1 = 1 - res.l2;
    } else {
        const long e3 = result->upper[3] - result->lower[3] + 1;
        rStrideK = e3;
        rStrideV = res.e2 * e3;
        rSlot1 = (0 - result->lower[2]) * e3 + (1 - result->lower[3]);
    }
    const long rStrideU = (long)(result->upper[1] - result->lower[1] + 1) * rStrideV;

    if (dd >= 1) {
        const GridRows g{nj, jmin, ei, s0, hasW, uspan.data(), vspan.data(), uders.data(), vders.data(),
                         rp, rStrideU, rStrideV, rStrideK, rSlot1, ulo - res.l0, vlo - res.l1, R.data()};
        // Every weight of the net 1 (or none): the polynomial form, which
        // needs neither weight sums nor the quotient rule.
        bool poly = true;
        if (hasW)
            for (int i = 1; i <= nu && poly; ++i)
                for (int j = 1; j <= nv && poly; ++j)
                    poly = N(i, j, 0) == 1.0;
        int bad;
        if (ku == 4 && kv == 4)
            bad = gridDerivRowsFor<4, 4>(g, N, NU, NV, ku, kv, dd, poly);
        else if (ku == 3 && kv == 3)
            bad = gridDerivRowsFor<3, 3>(g, N, NU, NV, ku, kv, dd, poly);
        else
            bad = gridDerivRowsFor<0, 0>(g, N, NU, NV, ku, kv, dd, poly);
        if (bad >= 0) {
            if (failU) *failU = static_cast<const double *>(u->data)[bad / NV];
            if (failV) *failV = static_cast<const double *>(v->data)[bad % NV];
            return 1;
        }
        return 0;
    }
    for (int a = 0; a < NU; ++a) {
        const int l = uspan[a];
        const double *Nu = &uders[size_t(a) * nd * ku];
        const int i0 = l - ku + 1;
        for (int du = 0; du < nd; ++du) {
            const double *f = Nu + du * ku;
            double *Rd = &R[size_t(du) * nj * 4];
            for (int jj = 0; jj < nj; ++jj) {
                const double *p1 = N.p + N.off(i0, jmin + jj, 1);
                double w = 0, x = 0, y = 0, z = 0;
                for (int q = 0; q < ku; ++q) {
                    const double *p = p1 + q * ei;
                    const double fw = f[q] * (hasW ? p[s0] : 1.0);
                    w += fw;
                    x += fw * p[0];
                    y += fw * p[1];
                    z += fw * p[2];
                }
                Rd[jj * 4 + 0] = w;
                Rd[jj * 4 + 1] = x;
                Rd[jj * 4 + 2] = y;
                Rd[jj * 4 + 3] = z;
            }
        }
        const int ui = ulo + a;
        double *rowOut = rp + (long)(ui - res.l0) * rStrideU;
        if (dd == 0) {
            // Points only: one contraction of the row curve per grid point.
            for (int b = 0; b < NV; ++b) {
                const double *g = &vders[size_t(b) * kv];
                const double *Rr = &R[size_t(vspan[b] - kv + 1 - jmin) * 4];
                double w = 0, x = 0, y = 0, z = 0;
#ifdef __SSE2__
                // (w, x) and (y, z) to a register each: the same products
                // added in the same order.
                {
                    __m128d wx = _mm_setzero_pd(), yz = _mm_setzero_pd();
                    for (int q = 0; q < kv; ++q) {
                        const __m128d h = _mm_set1_pd(g[q]);
                        wx = _mm_add_pd(wx, _mm_mul_pd(h, _mm_loadu_pd(Rr + q * 4)));
                        yz = _mm_add_pd(yz, _mm_mul_pd(h, _mm_loadu_pd(Rr + q * 4 + 2)));
                    }
                    w = _mm_cvtsd_f64(wx);
                    x = _mm_cvtsd_f64(_mm_unpackhi_pd(wx, wx));
                    y = _mm_cvtsd_f64(yz);
                    z = _mm_cvtsd_f64(_mm_unpackhi_pd(yz, yz));
                }
#else
                for (int q = 0; q < kv; ++q) {
                    const double h = g[q];
                    w += h * Rr[q * 4 + 0];
                    x += h * Rr[q * 4 + 1];
                    y += h * Rr[q * 4 + 2];
                    z += h * Rr[q * 4 + 3];
                }
#endif
                if (std::fabs(w) < 1e-12) {
                    if (failU) *failU = static_cast<const double *>(u->data)[a];
                    if (failV) *failV = static_cast<const double *>(v->data)[b];
                    return 1;
                }
                const double iW = 1.0 / w;
                double *o = rowOut + (long)(vlo + b - res.l1) * rStrideV + rSlot1;
                o[0] = x * iW;
                o[1] = y * iW;
                o[2] = z * iW;
            }
        }
    }
    return 0;
}

int kx_NURBSurfEval(const NURBSurface *s, const s_Array *u, const s_Array *v, int d, s_Array *result,
                    double *failU, double *failV) {
    return kx_NURBSurfGridEval(s->nvu, s->uOrder, s->nvv, s->vOrder, &s->uKnots, &s->vKnots, &s->ctrlNet, u,
                               v, d, result, failU, failV);
}

int kx_NURBSurfEvalPoints(const NURBSurface *s, const s_Array *u, const s_Array *v, int d, s_Array *result,
                          double *failU, double *failV) {
    if (u->nDim < 1 || v->nDim < 1 || s->nvu < 1 || s->nvv < 1) return 0;
    const int lo = std::max(u->lower[0], v->lower[0]), hi = std::min(u->upper[0], v->upper[0]);
    if (lo > hi) return 0;
    const int dd = d <= 0 ? 0 : (d == 2 ? 2 : 1);
    const SurfNet S(s->nvu, s->uOrder, s->nvv, s->vOrder, &s->uKnots, &s->vKnots, &s->ctrlNet);
    const double *pu = static_cast<const double *>(u->data) - u->lower[0];
    const double *pv = static_cast<const double *>(v->data) - v->lower[0];
    double *rp = static_cast<double *>(result->data);
    long strideK = 0, strideI, slot;
    if (dd == 0) {
        strideI = result->upper[1] - result->lower[1] + 1;
        slot = 1 - result->lower[1];
    } else {
        strideK = result->upper[2] - result->lower[2] + 1;
        strideI = (result->upper[1] - result->lower[1] + 1) * strideK;
        slot = (0 - result->lower[1]) * strideK + (1 - result->lower[2]);
    }
    if (SurfListFn f = surfListKernel(S, dd)) {
        const int bad = f(S, pu + lo, pv + lo, hi - lo + 1, rp + long(lo - result->lower[0]) * strideI + slot,
                          strideI, strideK);
        if (bad < 0) return 0;
        if (failU) *failU = pu[lo + bad];
        if (failV) *failV = pv[lo + bad];
        return 1;
    }
    for (int i = lo; i <= hi; ++i) {
        double *o = rp + long(i - result->lower[0]) * strideI + slot;
        int rc = 0;
        {
            // Orders beyond the stack kernels: a one-point grid.
            s_Array uu, vv, rr;
            kx_InitializeArray(&uu, kx_ARRAY_REAL);
            kx_InitializeArray(&vv, kx_ARRAY_REAL);
            kx_InitializeArray(&rr, kx_ARRAY_REAL);
            const int kinds = dd == 0 ? 1 : (dd == 1 ? 3 : 6);
            if (kx_Redim(&uu, 1, 1, 1) == 0 && kx_Redim(&vv, 1, 1, 1) == 0 &&
                (dd == 0 ? kx_Redim(&rr, 3, 1, 1, 1, 1, 1, 3)
                         : kx_Redim(&rr, 4, 1, 1, 1, 1, 0, kinds - 1, 1, 3)) == 0) {
                kx::A1(&uu, 1) = pu[i];
                kx::A1(&vv, 1) = pv[i];
                rc = kx_NURBSurfEval(s, &uu, &vv, dd, &rr, nullptr, nullptr);
                if (rc == 0) {
                    const double *q = static_cast<const double *>(rr.data);
                    for (int kk = 0; kk < kinds; ++kk)
                        for (int c = 0; c < 3; ++c)
                            o[kk * strideK + c] = q[kk * 3 + c];
                }
            }
            kx_Redim(&uu, 0);
            kx_Redim(&vv, 0);
            kx_Redim(&rr, 0);
        }
        if (rc != 0) {
            if (failU) *failU = pu[i];
            if (failV) *failV = pv[i];
            return 1;
        }
    }
    return 0;
}

} // extern "C"
