// Piecewise-polynomial splines: de Boor's conversion from B-spline form,
// evaluation by nested multiplication, and knot placement by the NEWNOT
// density with an optional cap on knot crowding.
#include "kxkernel/ppspline.h"
#include "kxkernel/minimise.h"
#include "base/array_blocks.h"
#include "nurbs/nurbs_internal.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace {

// Piece found by the last evaluation; only speeds up the search.
int g_pieceHint = 0;

int findPiece(const PPSpline *s, double t) {
    const int l = s->nPieces;
    const s_Array *b = &s->breaks;
    const int h = g_pieceHint;
    if (h >= 1 && h <= l) {
        const bool fits = (h == 1 || t >= kx::A1(b, h - 1)) && (h == l || t < kx::A1(b, h));
        if (fits) return h;
    }
    int p;
    if (t < kx::A1(b, 0)) p = 1;
    else if (t >= kx::A1(b, l - 1)) p = l;
    else {
        int lo = 0, hi = l;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            if (t < kx::A1(b, mid)) hi = mid;
            else lo = mid;
        }
        p = lo + 1;
    }
    g_pieceHint = p;
    return p;
}

// Value of derivative r at offset h in piece p from coefficients coef(j).
template <class Coef> double nested(int k, int r, double h, Coef coef) {
    if (r >= k) return 0.0;
    double v = 0.0;
    int f = k - r;
    for (int j = k; j >= r + 1; --j, --f) v = (v / f) * h + coef(j);
    return v;
}

void recomputeIntegrals(PPSpline *g) {
    const int l = g->nPieces;
    kx::A2(&g->coefs, 1, 1) = 0.0;
    for (int p = 1; p < l; ++p)
        kx::A2(&g->coefs, 1, p + 1) = kx::A2(&g->coefs, 1, p) +
                                     kx::A2(&g->coefs, 2, p) * (kx::A1(&g->breaks, p) - kx::A1(&g->breaks, p - 1));
}

// Scale factors x_p of the piece densities d_p (lengths h_p) from the
// linear program: maximise the sum of the x_p subject to x_p <= 1 and, for
// every piece q, sum_p h_p d_p x_p - (N / a) d_q x_q >= 0, so that no scaled
// density exceeds a / N of the scaled total. x = 0 is always feasible; when
// the solver gives no optimum the densities stay as they are.
std::vector<double> crowdingFactors(const std::vector<double> &h, const std::vector<double> &d, double Nover) {
    const int l = int(d.size());
    const int m = 2 * l;
    std::vector<double> x(size_t(l), 1.0);
    s_Array tab, nonbasic, basic, sol;
    kx_InitializeArray(&tab, kx_ARRAY_REAL);
    kx_InitializeArray(&nonbasic, kx_ARRAY_INT);
    kx_InitializeArray(&basic, kx_ARRAY_INT);
    kx_InitializeArray(&sol, kx_ARRAY_REAL);
    if (kx_Redim(&tab, 2, 1, m + 2, 1, l + 1) == 0 && kx_Redim(&nonbasic, 1, 1, l) == 0 &&
        kx_Redim(&basic, 1, 1, m) == 0 && kx_Redim(&sol, 1, 1, l) == 0) {
        kx_ZeroArray(&tab);
        for (int p = 1; p <= l; ++p) {
            kx::A2(&tab, 1, p + 1) = 1.0;    // objective: the sum of the x_p
            kx::A2(&tab, 1 + p, 1) = 1.0;    // x_p <= 1
            kx::A2(&tab, 1 + p, p + 1) = -1.0;
        }
        for (int q = 1; q <= l; ++q)
            for (int p = 1; p <= l; ++p) {
                double coef = h[size_t(p - 1)] * d[size_t(p - 1)];
                if (p == q) coef -= Nover * d[size_t(q - 1)];
                kx::A2(&tab, 1 + l + q, p + 1) = -coef;
            }
        int lpCase = kx_LP_INFEASIBLE;
        double objective = 0.0;
        if (kx_LinProgSimplex(&tab, l, l, 0, &lpCase, &nonbasic, &basic, &sol, &objective, nullptr) == 0 &&
            lpCase == kx_LP_OPTIMUM)
            for (int p = 1; p <= l; ++p) x[size_t(p - 1)] = kx::A1(&sol, p);
    }
    kx_Redim(&tab, 0);
    kx_Redim(&nonbasic, 0);
    kx_Redim(&basic, 0);
    kx_Redim(&sol, 0);
    return x;
}

} // namespace

extern "C" {

void kx_InitializePPSpline(PPSpline *s) {
    s->order = s->nPieces = s->rational = 0;
    kx_InitializeArray(&s->breaks, kx_ARRAY_REAL);
    kx_InitializeArray(&s->coefs, kx_ARRAY_REAL);
}

int kx_InitPPSpline(PPSpline *s, int k, int l, int rational) {
    s->order = k;
    s->nPieces = l;
    s->rational = rational;
    kx_Redim(&s->breaks, 1, 0, l);
    return kx_Redim(&s->coefs, 2, 1, k, 1, l);
}

int kx_CopyPPSpline(PPSpline *dst, const PPSpline *src) {
    kx_InitializePPSpline(dst);
    dst->order = src->order;
    dst->nPieces = src->nPieces;
    dst->rational = src->rational;
    return kx::CopyReals(&dst->breaks, &src->breaks) && kx::CopyReals(&dst->coefs, &src->coefs) ? 1 : 0;
}

void kx_DeallocatePPSpline(PPSpline *s) {
    kx::nurbs::releaseBlock(&s->breaks);
    kx::nurbs::releaseBlock(&s->coefs);
}

int kx_NURBCurveToPPSpline(const NURBCurve *c, PPSpline *s) {
    const int k = c->order, n = c->nv;
    if (k < 1 || n < k) return 1;
    const kx::nurbs::Vec1 t(&c->knots);
    const int dim = kx_UBound(&c->ctrlPts, 2);
    const int c0 = c->unif_wts ? 1 : 0;
    // A rational curve without a weight column: form (w, w x, ...) here.
    const bool fromWeights = c0 == 0 && kx_LBound(&c->ctrlPts, 2) > 0;
    auto ctrl = [&](int i, int e) {
        if (!fromWeights) return kx::A2(&c->ctrlPts, i, e);
        const double w = kx::A1(&c->weights, i);
        return e == 0 ? w : w * kx::A2(&c->ctrlPts, i, e);
    };
    int l = 0;
    for (int i = k; i <= n; ++i)
        if (t[i] < t[i + 1]) ++l;
    if (l == 0) return 1;
    const int32_t breaksLo[1] = {0}, breaksHi[1] = {l}, coefsLo[3] = {1, 1, c0}, coefsHi[3] = {k, l, dim};
    if (kxb::redimArray(&s->breaks, 1, breaksLo, breaksHi) != 0 || kxb::redimArray(&s->coefs, 3, coefsLo, coefsHi) != 0)
        return 1;
    s->order = k;
    s->nPieces = l;
    if (fromWeights) s->rational = 1;
    kx::A1(&s->breaks, 0) = t[k];
    // Scratch on the stack for the usual orders, zeroed as vectors would be.
    const size_t na = size_t(k) * size_t(k + 1), nn = size_t(k) * size_t(k);
    kx::nurbs::SmallBuf<double, 72> a(na), ndu(nn);
    std::fill(a.data(), a.data() + na, 0.0);
    std::fill(ndu.data(), ndu.data() + nn, 0.0);
    // The usual orders fixed at compile time (the loops unrolled, the same
    // operations in the same order); 0: as given.
    auto convert = [&](auto order) {
        constexpr int K = decltype(order)::value;
        const int kk = K > 0 ? K : k;
        auto A = [&](int j, int r) -> double & { return a[size_t(j - 1) * size_t(kk + 1) + size_t(r)]; };
        int p = 0;
        for (int i = kk; i <= n; ++i) {
            if (!(t[i] < t[i + 1])) continue;
            ++p;
            kx::A1(&s->breaks, p) = t[i + 1];
            if constexpr (K > 1)
                kx::nurbs::basisAllOrdersFixed<K>(t, i, t[i], ndu.data());
            else if (kk > 1)
                kx::nurbs::basisAllOrders(t, kk, i, t[i], ndu.data());
            for (int e = c0; e <= dim; ++e) {
                if (kk == 1) {
                    kx::A3(&s->coefs, 1, p, e) = ctrl(i, e);
                    continue;
                }
                for (int j = 1; j <= kk; ++j) A(j, 1) = ctrl(i - kk + j, e);
                for (int r = 1; r <= kk - 1; ++r)
                    for (int j = 1; j <= kk - r; ++j) {
                        const double diff = t[i + j] - t[i + j - (kk - r)];
                        A(j, r + 1) = diff > 0.0 ? (A(j + 1, r) - A(j, r)) / diff * (kk - r) : 0.0;
                    }
                kx::A3(&s->coefs, kk, p, e) = A(1, kk);
                for (int q = 2; q <= kk; ++q) {
                    double sum = 0.0;
                    for (int j = 1; j <= q; ++j) sum += ndu[size_t(j - 1) * size_t(kk) + size_t(q - 1)] * A(j, kk + 1 - q);
                    kx::A3(&s->coefs, kk + 1 - q, p, e) = sum;
                }
            }
        }
    };
    if (k == 4) convert(std::integral_constant<int, 4>{});
    else if (k == 3) convert(std::integral_constant<int, 3>{});
    else if (k == 2) convert(std::integral_constant<int, 2>{});
    else convert(std::integral_constant<int, 0>{});
    return 0;
}

} // extern "C"

namespace {

// The rows [i][0..d][c0..c1] of a polynomial curve at the parameters, each
// value written where kx_PPSplineEval's row copy puts kx_PPSplineEvalAt's
// (the same nested multiplication, term for term), with the piece's and
// the table's strides read once for the list.
void polynomialRows(const PPSpline *s, const s_Array *params, int d, int c0, int c1, s_Array *result) {
    const int k = s->order;
    const s_Array *cf = &s->coefs;
    const long ec = long(c1) - c0 + 1;
    const long jStride = (long(cf->upper[1]) - cf->lower[1] + 1) * ec;
    const double *coefs = static_cast<const double *>(cf->data) - long(cf->lower[0]) * jStride;
    const long e1 = long(result->upper[1]) - result->lower[1] + 1;
    const long e2 = long(result->upper[2]) - result->lower[2] + 1;
    double *out = static_cast<double *>(result->data);
    // The usual orders, derivative counts and widths fixed (the loops
    // unrolled, the same operations in the same order); 0 or -1: as given.
    auto rows = [&](auto order, auto derivatives, auto width) {
        constexpr int K = decltype(order)::value, D = decltype(derivatives)::value;
        constexpr long W = decltype(width)::value;
        const int kk = K > 0 ? K : k, dd = D >= 0 ? D : d;
        const long ww = W > 0 ? W : ec;
        for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
            const double t = kx::A1(params, i);
            const int p = findPiece(s, t);
            const double h = t - kx::A1(&s->breaks, p - 1);
            const double *piece = coefs + long(p - cf->lower[1]) * ec;
            double *row = out + (long(i - result->lower[0]) * e1 - result->lower[1]) * e2 + (c0 - result->lower[2]);
            for (int r = 0; r <= dd; ++r, row += e2)
                for (long c = 0; c < ww; ++c) {
                    const double *col = piece + c;
                    row[c] = nested(kk, r, h, [&](int j) { return col[long(j) * jStride]; });
                }
        }
    };
    using Three = std::integral_constant<long, 3>;
    using Any = std::integral_constant<long, 0>;
    if (ec == 3 && d <= 1 && k >= 2 && k <= 4) {
        auto byOrder = [&](auto derivatives) {
            if (k == 4) rows(std::integral_constant<int, 4>{}, derivatives, Three{});
            else if (k == 3) rows(std::integral_constant<int, 3>{}, derivatives, Three{});
            else rows(std::integral_constant<int, 2>{}, derivatives, Three{});
        };
        if (d == 0) byOrder(std::integral_constant<int, 0>{});
        else byOrder(std::integral_constant<int, 1>{});
    } else if (k == 4) {
        rows(std::integral_constant<int, 4>{}, std::integral_constant<int, -1>{}, Any{});
    } else if (k == 3) {
        rows(std::integral_constant<int, 3>{}, std::integral_constant<int, -1>{}, Any{});
    } else {
        rows(std::integral_constant<int, 0>{}, std::integral_constant<int, -1>{}, Any{});
    }
}

} // namespace

extern "C" {

void kx_PPSplineEvalAt(const PPSpline *s, double t, int d, s_Array *out) {
    if (s->nPieces < 1 || s->coefs.nDim < 2) return; // no piece to evaluate
    const int k = s->order;
    const int p = findPiece(s, t);
    const double h = t - kx::A1(&s->breaks, p - 1);
    if (s->coefs.nDim == 2) {
        // Scalar form: one coordinate.
        for (int r = 0; r <= d; ++r) {
            const double v = nested(k, r, h, [&](int j) { return kx::A2(&s->coefs, j, p); });
            if (out->nDim == 1) kx::A1(out, r) = v;
            else kx::A2(out, r, out->lower[1]) = v;
        }
        return;
    }
    // Curve form: the bounds and strides read once (the same nested
    // multiplication, term for term).
    const s_Array *cf = &s->coefs;
    const int c0 = cf->lower[2], c1 = cf->upper[2];
    const long ec = long(c1) - c0 + 1;
    const long jStride = (long(cf->upper[1]) - cf->lower[1] + 1) * ec;
    const double *piece = static_cast<const double *>(cf->data) + long(p - cf->lower[1]) * ec -
                          long(cf->lower[0]) * jStride;
    const long oe = long(out->upper[1]) - out->lower[1] + 1;
    double *o = static_cast<double *>(out->data) - long(out->lower[0]) * oe - out->lower[1];
    auto rows = [&](auto order) {
        constexpr int K = decltype(order)::value;
        const int kk = K > 0 ? K : k;
        for (int c = c0; c <= c1; ++c) {
            const double *col = piece + (c - c0);
            for (int r = 0; r <= d; ++r)
                o[long(r) * oe + c] = nested(kk, r, h, [&](int j) { return col[long(j) * jStride]; });
        }
    };
    // The usual orders with the order fixed (the loops unrolled, the same
    // operations in the same order).
    if (k == 4) rows(std::integral_constant<int, 4>{});
    else if (k == 3) rows(std::integral_constant<int, 3>{});
    else rows(std::integral_constant<int, 0>{});
}

int kx_PPSplineEval(const PPSpline *s, const s_Array *params, int d, s_Array *result) {
    if (params->nDim < 1 || s->nPieces < 1) return 1; // nothing to evaluate
    const int c0 = s->coefs.nDim == 3 ? s->coefs.lower[2] : 1;
    const int c1 = s->coefs.nDim == 3 ? s->coefs.upper[2] : 1;
    if (!s->rational && s->coefs.nDim == 3 && result->nDim == 3 && d >= 0 && c1 >= c0 &&
        (long(d) + 1) * (long(c1) - c0 + 1) <= 64) {
        polynomialRows(s, params, d, c0, c1, result);
        return 1;
    }
    const int dw = s->rational ? std::max(d, 2) : d;
    // The rows of one parameter: on the stack when they fit.
    constexpr long kSmall = 64;
    double small[kSmall];
    int32_t bounds[4] = {0, c0, dw, c1};
    s_Array w;
    kx_InitializeArray(&w, kx_ARRAY_REAL);
    const bool onStack = dw >= 0 && c1 >= c0 && (long(dw) + 1) * (long(c1) - c0 + 1) <= kSmall;
    if (onStack) {
        w.nDim = 2;
        w.lower = bounds;
        w.upper = bounds + 2;
        w.data = small;
    } else if (kx_Redim(&w, 2, 0, dw, c0, c1) != 0) {
        return 0;
    }
    const long ec = long(c1) - c0 + 1;
    int ok = 1;
    for (int i = params->lower[0]; i <= params->upper[0] && ok; ++i) {
        kx_PPSplineEvalAt(s, kx::A1(params, i), dw, &w);
        if (!s->rational) {
            const double *wr = static_cast<const double *>(w.data);
            for (int r = 0; r <= d; ++r, wr += ec) {
                double *row = &kx::A3(result, i, r, c0);
                for (long c = 0; c < ec; ++c) row[c] = wr[c];
            }
            continue;
        }
        const double W = kx::A2(&w, 0, c0), W1 = kx::A2(&w, 1, c0), W2 = kx::A2(&w, 2, c0);
        if (std::fabs(W) < 1e-12) {
            ok = 0;
            break;
        }
        for (int c = c0 + 1; c <= c1; ++c) {
            const double S = kx::A2(&w, 0, c) / W;
            const double S1 = (kx::A2(&w, 1, c) - W1 * S) / W;
            const double S2 = (kx::A2(&w, 2, c) - 2 * W1 * S1 - W2 * S) / W;
            kx::A3(result, i, 0, c) = S;
            if (d >= 1) kx::A3(result, i, 1, c) = S1;
            if (d >= 2) kx::A3(result, i, 2, c) = S2;
            // Orders above 2 of a rational spline are not produced.
            for (int r = 3; r <= d; ++r) kx::A3(result, i, r, c) = 0.0;
        }
    }
    if (!onStack) kx_Redim(&w, 0);
    return ok;
}

double kx_KnotDensity(const PPSpline *curve, PPSpline *g) {
    const int k = curve->order, l = curve->nPieces;
    const bool sized = g->coefs.nDim == 2 && kx_LBound(&g->coefs, 1) == 1 && kx_UBound(&g->coefs, 1) == 2 &&
                       kx_LBound(&g->coefs, 2) == 1 && kx_UBound(&g->coefs, 2) == l;
    if (!sized && kx_Redim(&g->coefs, 2, 1, 2, 1, l) != 0) return 0.0;
    g->order = 2;
    g->nPieces = l;
    g->rational = 0;
    kx::CopyReals(&g->breaks, &curve->breaks);
    const s_Array *b = &curve->breaks;
    if (l < 2) {
        kx::A2(&g->coefs, 1, l) = 0.0;
        kx::A2(&g->coefs, 2, l) = 1.0;
    } else {
        const int c1 = curve->coefs.upper[2];
        // The size of the curve: its largest coordinate at a break. A jump
        // of the highest derivative below a billionth of what that size
        // gives over the shorter of the two pieces is rounding (a single
        // polynomial split into pieces), taken as none, so that the
        // answer does not follow the noise nor depend on the unit.
        double size = 0.0;
        for (int i = 1; i <= l; ++i)
            for (int c = 1; c <= c1; ++c)
                size = std::max(size, std::fabs(kx::A3(&curve->coefs, 1, i, c)));
        auto delta = [&](int i) {
            double s2 = 0.0;
            for (int c = 1; c <= c1; ++c) {
                const double j = kx::A3(&curve->coefs, k, i, c) - kx::A3(&curve->coefs, k, i - 1, c);
                s2 += j * j;
            }
            const double h = std::min(kx::A1(b, i) - kx::A1(b, i - 1), kx::A1(b, i - 1) - kx::A1(b, i - 2));
            if (h > 0 && std::sqrt(s2) <= 1e-9 * size / std::pow(h, k - 1)) return 0.0;
            return std::sqrt(s2) / (kx::A1(b, i) - kx::A1(b, i - 2));
        };
        kx::A2(&g->coefs, 1, 1) = 0.0;
        double prev = delta(2); // delta_1 is taken as delta_2
        for (int i = 2; i <= l; ++i) {
            const double di = delta(i);
            kx::A2(&g->coefs, 2, i - 1) = std::pow(prev + di, 1.0 / k);
            kx::A2(&g->coefs, 1, i) =
                kx::A2(&g->coefs, 1, i - 1) + kx::A2(&g->coefs, 2, i - 1) * (kx::A1(b, i - 1) - kx::A1(b, i - 2));
            prev = di;
        }
        kx::A2(&g->coefs, 2, l) = std::pow(2 * prev, 1.0 / k);
    }
    return kx::A2(&g->coefs, 1, l) + kx::A2(&g->coefs, 2, l) * (kx::A1(b, l) - kx::A1(b, l - 1));
}

void kx_PlaceKnotsByDensity(const PPSpline *density, int a, int k, int m, s_Array *knots) {
    const int l = density->nPieces;
    const int N = m - k + 1;
    PPSpline G;
    kx_InitializePPSpline(&G);
    if (!kx_CopyPPSpline(&G, density) || l < 1 || N < 1) {
        kx_DeallocatePPSpline(&G);
        return;
    }
    const s_Array *b = &G.breaks;
    if (a > 0) {
        std::vector<double> h(static_cast<size_t>(l)), d(static_cast<size_t>(l));
        for (int p = 1; p <= l; ++p) {
            h[size_t(p - 1)] = kx::A1(b, p) - kx::A1(b, p - 1);
            d[size_t(p - 1)] = kx::A2(&G.coefs, 2, p);
        }
        const std::vector<double> x = crowdingFactors(h, d, double(N) / a);
        for (int p = 1; p <= l; ++p) kx::A2(&G.coefs, 2, p) = x[size_t(p - 1)] * d[size_t(p - 1)];
        recomputeIntegrals(&G);
    }
    kx_ClampedKnotsOnRange(k, m, kx::A1(b, 0), kx::A1(b, l), knots);
    const double total = kx::A2(&G.coefs, 1, l) + kx::A2(&G.coefs, 2, l) * (kx::A1(b, l) - kx::A1(b, l - 1));
    const double step = total / N;
    if (step > 0.0) {
        int p = 1;
        for (int i = 2; i <= N; ++i) {
            const double target = (i - 1) * step;
            while (p < l && target > kx::A2(&G.coefs, 1, p + 1)) ++p;
            const double dens = kx::A2(&G.coefs, 2, p);
            const double knot = dens != 0.0 ? kx::A1(b, p - 1) + (target - kx::A2(&G.coefs, 1, p)) / dens
                                             : 0.5 * (kx::A1(b, p - 1) + kx::A1(b, p));
            kx::A1(knots, k + i - 1) = knot;
        }
    }
    kx_DeallocatePPSpline(&G);
}

void kx_NewKnots(const NURBCurve *c, int N, int a, s_Array *knots) {
    const int k = c->order, n = c->nv;
    const int m = k - 1 + N;
    kx_ClampedKnotsOnRange(k, m, kx::A1(&c->knots, k), kx::A1(&c->knots, n + 1), knots);
    PPSpline s, g;
    kx_InitializePPSpline(&s);
    kx_InitializePPSpline(&g);
    if (kx_NURBCurveToPPSpline(c, &s) == 0 && s.nPieces > 1) {
        const double total = kx_KnotDensity(&s, &g);
        if (total / N > 0.0) kx_PlaceKnotsByDensity(&g, a, k, m, knots);
    }
    kx_DeallocatePPSpline(&s);
    kx_DeallocatePPSpline(&g);
}

} // extern "C"
