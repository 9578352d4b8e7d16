// Evaluation of B-spline and NURB curves and surfaces: derivative
// coefficients, polynomial and rational curve evaluation, and the surface
// grid evaluator, which computes the basis functions once per grid row and
// column and contracts the net along u once per row.
#include "kxkernel/nurbs.h"
#include "nurbs/nurbs_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
        for (int j = 1; j <= std::min(r, n); ++j) a(j, r) = 0.0;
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
void bsplineEvalCore(int k, int n, int c0, int c1, const s_Array *knots, const s_Array *params,
                     int d, Coef coef, Out out) {
    const int lo = params->lower[0], hi = params->upper[0];
    if (n == 1) {
        for (int i = lo; i <= hi; ++i)
            for (int c = c0; c <= c1; ++c) {
                out(i, 0, c) = coef(1, 0, c);
                for (int r = 1; r <= d; ++r) out(i, r, c) = 0.0;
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
                for (int q = 0; q < m; ++q) s += ndu[size_t(q) * k + (m - 1)] * coef(l - m + 1 + q, r, c);
                out(i, r, c) = s;
            }
        }
    }
}

// One point of a surface, with every work array on the stack.
int evalPoint(int nu, int ku, int nv, int kv, const Vec1 &tu, const Vec1 &tv, const s_Array *net,
              const s_Array *u, const s_Array *v, s_Array *result, double *failU, double *failV) {
    const double x = static_cast<const double *>(u->data)[0];
    const double y = static_cast<const double *>(v->data)[0];
    const int lu = kx::nurbs::findSpan(tu, ku, nu, x);
    const int lv = kx::nurbs::findSpan(tv, kv, nv, y);
    double Nu[8], Nv[8];
    kx::nurbs::basisValues(tu, ku, lu, x, Nu);
    kx::nurbs::basisValues(tv, kv, lv, y, Nv);
    const View3 N(net);
    const bool hasW = net->lower[2] <= 0 && net->upper[2] >= 0;
    const long ei = N.e1 * N.e2, ej = N.e2;
    const double *p0 = N.p + N.off(lu - ku + 1, lv - kv + 1, 1);
    double W = 0, X = 0, Y = 0, Z = 0;
    for (int a = 0; a < ku; ++a) {
        const double *row = p0 + a * ei;
        double w = 0, px = 0, py = 0, pz = 0;
        if (hasW)
            for (int b = 0; b < kv; ++b) {
                const double *p = row + b * ej;
                const double f = Nv[b] * p[-1];
                w += f;
                px += f * p[0];
                py += f * p[1];
                pz += f * p[2];
            }
        else
            for (int b = 0; b < kv; ++b) {
                const double *p = row + b * ej;
                w += Nv[b];
                px += Nv[b] * p[0];
                py += Nv[b] * p[1];
                pz += Nv[b] * p[2];
            }
        W += Nu[a] * w;
        X += Nu[a] * px;
        Y += Nu[a] * py;
        Z += Nu[a] * pz;
    }
    if (std::fabs(W) < 1e-12) {
        if (failU) *failU = x;
        if (failV) *failV = y;
        return 1;
    }
    const double iW = 1.0 / W;
    const View3 res(result);
    double *o = &res(u->lower[0], v->lower[0], 1);
    o[0] = X * iW;
    o[1] = Y * iW;
    o[2] = Z * iW;
    return 0;
}

} // namespace

extern "C" {

void kx_BSplineDerivCoefs(int k, int n, const s_Array *knots, int d, s_Array *table) {
    const Vec1 t(knots);
    derivCoefs(k, n, t, d, [table](int j, int r) -> double & { return kx::A2(table, j, r); });
}

void kx_BSplineCurveDerivCoefs(int k, int n, int c0, int c1, int d, const s_Array *knots,
                               s_Array *table) {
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
    std::vector<double> work(size_t(hi - lo + 1) * size_t(dd + 1) * size_t(nc));
    const View3 h(H), res(result);
    auto w = [&](int i, int r, int c) -> double & {
        return work[(size_t(i - lo) * size_t(dd + 1) + size_t(r)) * size_t(nc) + size_t(c)];
    };
    bsplineEvalCore(
        k, n, 0, c1, knots, params, dd, [&h](int j, int r, int c) { return h(j, r, c); }, w);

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

    for (int i = lo; i <= hi; ++i) {
        const double W = w(i, 0, 0);
        for (int c = c0; c <= c1; ++c) {
            const double A = w(i, 0, c);
            if (W != 0.0) res(i, 0, c) = A / W;
            else if (std::fabs(A) > tolerance()) {
                if (failT) *failT = kx::A1(params, i);
                return 1;
            } else res(i, 0, c) = 0.0;
        }
        if (d >= 1) {
            const double Wd = w(i, 1, 0);
            for (int c = c0; c <= c1; ++c) {
                const double num = w(i, 1, c) * W - Wd * w(i, 0, c);
                if (W != 0.0) res(i, 1, c) = num / (W * W);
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

int kx_NURBCurveEval(const NURBCurve *c, const s_Array *params, int d, s_Array *result,
                     double *failT) {
    const int k = c->order, n = c->nv;
    const int dim = kx_UBound(&c->ctrlPts, 2);
    const int dd = std::min(d, 1); // only orders 0 and 1 are produced
    s_Array H;
    kx_InitializeArray(&H, kx_ARRAY_REAL);
    if (kx_Redim(&H, 3, 1, n, 0, dd, 0, dim) != 0) {
        if (failT) *failT = 0.0;
        return 1;
    }
    for (int i = 1; i <= n; ++i) {
        const double wi = c->unif_wts ? 1.0 : kx::A1(&c->weights, i);
        kx::A3(&H, i, 0, 0) = wi;
        for (int q = 1; q <= dim; ++q) kx::A3(&H, i, 0, q) = wi * kx::A2(&c->ctrlPts, i, q);
    }
    kx_BSplineCurveDerivCoefs(k, n, 0, dim, dd, &c->knots, &H);
    const int rc = kx_RationalCurveEval(k, n, 1, dim, &c->knots, &H, params, d, result, failT);
    kx_Redim(&H, 0);
    return rc;
}

void kx_UniformBSplineEval(int k, const s_Array *ctrl, const s_Array *params, int d,
                           s_Array *result) {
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
            for (int c = c0; c <= c1; ++c) kx::A3(&coefs, i, 0, c) = kx::A2(ctrl, r0 + i - 1, c);
        // A polynomial spline: every derivative order asked for is filled.
        kx_BSplineCurveDerivCoefs(k, n, c0, c1, d, &knots, &coefs);
        kx_BSplineCurveEval(k, n, c0, c1, &knots, &coefs, params, d, result);
    } else {
        kx_ZeroArray(result);
    }
    kx_Redim(&knots, 0);
    kx_Redim(&coefs, 0);
}

int kx_NURBSurfGridEval(int nu, int ku, int nv, int kv, const s_Array *uKnots,
                        const s_Array *vKnots, const s_Array *net, const s_Array *u,
                        const s_Array *v, int d, s_Array *result, double *failU, double *failV) {
    if (u->nDim < 1 || v->nDim < 1 || nu < 1 || nv < 1) return 0; // an empty grid
    if (ku > nu) ku = nu;
    if (kv > nv) kv = nv;
    const int dd = d <= 0 ? 0 : (d == 2 ? 2 : 1);
    const int nd = dd + 1;
    const Vec1 tu(uKnots), tv(vKnots);
    const int ulo = u->lower[0], uhi = u->upper[0], vlo = v->lower[0], vhi = v->upper[0];
    const int NU = uhi - ulo + 1, NV = vhi - vlo + 1;
    if (NU <= 0 || NV <= 0) return 0;
    if (NU == 1 && NV == 1 && dd == 0 && ku <= 8 && kv <= 8)
        return evalPoint(nu, ku, nv, kv, tu, tv, net, u, v, result, failU, failV);

    // Basis functions and derivatives once per u value and once per v value.
    SmallBuf<int, 64> uspan{size_t(NU)}, vspan{size_t(NV)};
    SmallBuf<double, 256> uders(size_t(NU) * nd * ku), vders(size_t(NV) * nd * kv);
    {
        SmallBuf<double, 256> work(kx::nurbs::basisWorkSize(std::max(ku, kv)));
        for (int a = 0; a < NU; ++a) {
            const double x = static_cast<const double *>(u->data)[a];
            uspan[a] = kx::nurbs::findSpan(tu, ku, nu, x);
            if (dd == 0) kx::nurbs::basisValues(tu, ku, uspan[a], x, &uders[size_t(a) * ku]);
            else kx::nurbs::basisDerivsLocal(tu, ku, uspan[a], x, dd, &uders[size_t(a) * nd * ku], work.data());
        }
        for (int b = 0; b < NV; ++b) {
            const double x = static_cast<const double *>(v->data)[b];
            vspan[b] = kx::nurbs::findSpan(tv, kv, nv, x);
            if (dd == 0) kx::nurbs::basisValues(tv, kv, vspan[b], x, &vders[size_t(b) * kv]);
            else kx::nurbs::basisDerivsLocal(tv, kv, vspan[b], x, dd, &vders[size_t(b) * nd * kv], work.data());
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
                for (int q = 0; q < kv; ++q) {
                    const double h = g[q];
                    w += h * Rr[q * 4 + 0];
                    x += h * Rr[q * 4 + 1];
                    y += h * Rr[q * 4 + 2];
                    z += h * Rr[q * 4 + 3];
                }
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
            continue;
        }
        for (int b = 0; b < NV; ++b) {
            const int m = vspan[b];
            const double *Mv = &vders[size_t(b) * nd * kv];
            const int j0 = m - kv + 1 - jmin;
            // Sums for the (du, dv) pairs: 00, 10, 01, 20, 11, 02.
            double S[6][4];
            auto contract = [&](int du, int dv, double *out) {
                const double *g = Mv + dv * kv;
                const double *Rr = &R[(size_t(du) * nj + j0) * 4];
                double w = 0, x = 0, y = 0, z = 0;
                for (int q = 0; q < kv; ++q) {
                    const double h = g[q];
                    w += h * Rr[q * 4 + 0];
                    x += h * Rr[q * 4 + 1];
                    y += h * Rr[q * 4 + 2];
                    z += h * Rr[q * 4 + 3];
                }
                out[0] = w;
                out[1] = x;
                out[2] = y;
                out[3] = z;
            };
            contract(0, 0, S[0]);
            const double W = S[0][0];
            if (std::fabs(W) < 1e-12) {
                if (failU) *failU = static_cast<const double *>(u->data)[a];
                if (failV) *failV = static_cast<const double *>(v->data)[b];
                return 1;
            }
            const double iW = 1.0 / W;
            double *o = rowOut + (long)(vlo + b - res.l1) * rStrideV + rSlot1;
            const double Sx = S[0][1] * iW, Sy = S[0][2] * iW, Sz = S[0][3] * iW;
            o[0] = Sx;
            o[1] = Sy;
            o[2] = Sz;
            if (dd == 0) continue;
            contract(1, 0, S[1]);
            contract(0, 1, S[2]);
            const double P[3] = {Sx, Sy, Sz};
            double Su[3], Sv[3];
            for (int c = 0; c < 3; ++c) {
                Su[c] = (S[1][c + 1] - S[1][0] * P[c]) * iW;
                Sv[c] = (S[2][c + 1] - S[2][0] * P[c]) * iW;
                o[rStrideK + c] = Su[c];
                o[2 * rStrideK + c] = Sv[c];
            }
            if (dd < 2) continue;
            contract(2, 0, S[3]);
            contract(1, 1, S[4]);
            contract(0, 2, S[5]);
            const double Wu = S[1][0], Wv = S[2][0];
            for (int c = 0; c < 3; ++c) {
                o[3 * rStrideK + c] = (S[3][c + 1] - 2 * Wu * Su[c] - S[3][0] * P[c]) * iW;
                o[4 * rStrideK + c] = (S[4][c + 1] - Wu * Sv[c] - Wv * Su[c] - S[4][0] * P[c]) * iW;
                o[5 * rStrideK + c] = (S[5][c + 1] - 2 * Wv * Sv[c] - S[5][0] * P[c]) * iW;
            }
        }
    }
    return 0;
}

int kx_NURBSurfEval(const NURBSurface *s, const s_Array *u, const s_Array *v, int d,
                    s_Array *result, double *failU, double *failV) {
    return kx_NURBSurfGridEval(s->nvu, s->uOrder, s->nvv, s->vOrder, &s->uKnots, &s->vKnots,
                               &s->ctrlNet, u, v, d, result, failU, failV);
}

} // extern "C"
