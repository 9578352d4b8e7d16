// Non-uniform B-spline fit of a curve piece by piece: the curve is cut at
// its breaks, one Bezier-like piece is fitted between each pair, the worst
// piece gains one control point at a time (knots by its own density), and
// the pieces are joined with breaks of multiplicity order - 1 whose extra
// knots are then removed where the tolerance allows. The curve is reached
// through a point table and an evaluation callback.
#include "kxkernel/error_codes.h"
#include "kxkernel/fit.h"
#include "nurbs/nurbs_fit_lsq.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using kx::nurbs::BasisRows;
using kx::nurbs::EndFixedLSQ;

namespace {

struct Piece {
    double t0 = 0, t1 = 1;
    int count = 0;
    std::vector<double> knots;     // ko + count values
    std::vector<double> ctrl;      // count x dim, empty before the first fit
    std::vector<double> ctrlKnots; // the knots ctrl was fitted on
    std::vector<double> params;    // sample parameters
    std::vector<double> pts;       // samples x dim
    double rms = 0, dev = 0, devT = 0;
};

struct Fitter {
    kx_CurvePointsFn eval;
    void *user;
    int ko, dim;

    // Evaluates the curve at the parameters; false when it fails.
    bool sample(const std::vector<double> &t, std::vector<double> &out) const {
        s_Array p, r;
        kx_InitializeArray(&p, kx_ARRAY_REAL);
        kx_InitializeArray(&r, kx_ARRAY_REAL);
        bool ok =
            kx_Redim(&p, 1, 0, int(t.size()) - 1) == 0 && kx_Redim(&r, 2, 0, int(t.size()) - 1, 1, dim) == 0;
        if (ok) {
            std::copy(t.begin(), t.end(), static_cast<double *>(p.data));
            ok = eval(user, &p, &r) == 0;
        }
        if (ok) {
            const double *o = static_cast<const double *>(r.data);
            out.assign(o, o + t.size() * size_t(dim));
        }
        kx_Redim(&p, 0);
        kx_Redim(&r, 0);
        return ok;
    }

    // True when the samples determine the piece's count: enough of them, and
    // every basis support holds at least ko of them.
    bool enoughSamples(const Piece &P) const {
        if (int(P.params.size()) < P.count) return false;
        for (int i = 0; i < P.count; ++i) {
            const double a = P.knots[size_t(i)], b = P.knots[size_t(i + ko)];
            int in = 0;
            for (double t : P.params)
                in += t >= a && t <= b;
            if (in < ko) return false;
        }
        return true;
    }

    // Least squares of the piece at its samples, ends on the end samples.
    // False when the system is singular (the piece keeps its old fit).
    bool fit(Piece &P) const {
        if (!enoughSamples(P)) {
            // New samples: evenly spaced before the first fit, else spaced
            // evenly in the knot density of the current fit; four a control
            // point, so that the fit is held between its samples too.
            const int m = std::max(2 * ko, 4 * P.count);
            std::vector<double> t(size_t(m) + 1);
            for (int j = 0; j <= m; ++j)
                t[size_t(j)] = P.t0 + (P.t1 - P.t0) * j / m;
            if (!P.ctrl.empty() && int(P.ctrl.size()) / dim > ko) {
                // The density of the current fit (which may have fewer
                // control points than the count being fitted).
                Piece cur = P;
                cur.count = int(P.ctrl.size()) / dim;
                cur.knots = P.ctrlKnots;
                NURBCurve c;
                kx_InitializeNURBCurve(&c);
                toCurve(cur, &c);
                PPSpline s, g;
                kx_InitializePPSpline(&s);
                kx_InitializePPSpline(&g);
                s_Array e;
                kx_InitializeArray(&e, kx_ARRAY_REAL);
                if (kx_NURBCurveToPPSpline(&c, &s) == 0 && kx_KnotDensity(&s, &g) > 0.0) {
                    kx_EquidistributeParams(&g, m, &e);
                    for (int j = 0; j <= m; ++j)
                        t[size_t(j)] = kx::A1(&e, j);
                }
                kx_Redim(&e, 0);
                kx_DeallocatePPSpline(&s);
                kx_DeallocatePPSpline(&g);
                kx_DeallocateNURBCurve(&c);
            }
            std::vector<double> pts;
            if (sample(t, pts)) {
                P.params = t;
                P.pts = pts;
            }
        }
        const int L = int(P.params.size()), n = P.count;
        std::vector<double> ctrl(size_t(n) * dim);
        std::vector<double> B; // L x n basis values
        B.assign(size_t(L) * n, 0.0);
        auto q = [&](int j, int c) { return P.pts[size_t(j) * dim + size_t(c)]; };
        for (int c = 0; c < dim; ++c) {
            ctrl[size_t(c)] = q(0, c);
            ctrl[size_t(n - 1) * dim + size_t(c)] = q(L - 1, c);
        }
        if (n >= 3 && L >= 3) {
            s_Array kn;
            kx_InitializeArray(&kn, kx_ARRAY_REAL);
            kx_Redim(&kn, 1, 1, int(P.knots.size()));
            std::copy(P.knots.begin(), P.knots.end(), static_cast<double *>(kn.data));
            BasisRows basis;
            basis.build(n, ko, &kn, P.params.data(), L);
            kx_Redim(&kn, 0);
            std::vector<int> rows;
            for (int r = 1; r < L - 1; ++r)
                rows.push_back(r);
            EndFixedLSQ lsq;
            if (!lsq.factor(basis, rows)) return false;
            std::vector<double> x(size_t(n - 2));
            for (int c = 0; c < dim; ++c) {
                lsq.solve([&](int r) { return q(r, c); }, q(0, c), q(L - 1, c), x.data());
                for (int i = 1; i < n - 1; ++i)
                    ctrl[size_t(i) * dim + size_t(c)] = x[size_t(i - 1)];
            }
            for (int r = 0; r < L; ++r)
                for (int a = 0; a < ko; ++a)
                    B[size_t(r) * n + size_t(basis.first[size_t(r)] - 1 + a)] =
                        basis.vals[size_t(r) * ko + size_t(a)];
        } else {
            for (int r = 0; r < L; ++r) {
                const double f = (P.params[size_t(r)] - P.t0) / (P.t1 - P.t0);
                B[size_t(r) * n] = 1 - f;
                B[size_t(r) * n + size_t(n - 1)] = f;
            }
        }
        double total = 0, big = 0, bigT = P.params[0];
        for (int r = 0; r < L; ++r) {
            double e2 = 0;
            for (int c = 0; c < dim; ++c) {
                double v = 0;
                for (int i = 0; i < n; ++i)
                    v += B[size_t(r) * n + size_t(i)] * ctrl[size_t(i) * dim + size_t(c)];
                e2 += (v - q(r, c)) * (v - q(r, c));
            }
            total += e2;
            if (std::sqrt(e2) > big) {
                big = std::sqrt(e2);
                bigT = P.params[size_t(r)];
            }
        }
        P.ctrl = std::move(ctrl);
        P.ctrlKnots = P.knots;
        P.rms = std::sqrt(total / L);
        P.dev = big;
        P.devT = bigT;
        return true;
    }

    void toCurve(const Piece &P, NURBCurve *c) const {
        kx_InitNURBCurve(c, ko, P.count, dim);
        for (int i = 1; i <= ko + P.count; ++i)
            kx::A1(&c->knots, i) = P.knots[size_t(i - 1)];
        c->unif_knots = 0;
        for (int i = 1; i <= P.count; ++i)
            for (int e = 1; e <= dim; ++e)
                kx::A2(&c->ctrlPts, i, e) = P.ctrl[size_t(i - 1) * dim + size_t(e - 1)];
    }
};

} // namespace

extern "C" {

int kx_SeekNUBCurveFitPieces(kx_CurvePointsFn eval, void *user, const s_Array *table, int nBreaks,
                             const double *breakParams, const int *breakOrders, const double *breakValues,
                             double tol, int ko, int nvstart, int nvlim, int goOn, int uniform,
                             const s_Array *knots, NURBCurve *curve, double *rms, double *dev) {
    if (rms) *rms = 0.0;
    if (dev) dev[0] = dev[1] = 0.0;
    if (!eval || !table || table->nDim != 2 || table->lower[0] != -1 || ko < 2 || nBreaks < 0)
        return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    const int N = table->upper[0] - 1, dim = table->upper[1];
    if (N < 1 || dim < 1 || dim > 3) return KX_ERR_SUPPORT_IN_ERROR;
    if (uniform || knots)
        return kx_SeekNUBCurveFit(table, 1, tol, ko, nvstart, nvlim, goOn, uniform, knots, curve, rms, dev);
    // Breaks at the level the order can keep: break order at most ko - 2.
    const int level = std::max(ko - 2, 1);
    std::vector<double> beta = {0.0};
    std::vector<const double *> value = {nullptr};
    int H0 = ko;
    for (int b = 0; b < nBreaks; ++b) {
        if (breakOrders[b] > level || !(breakParams[b] > beta.back()) || !(breakParams[b] < 1.0)) continue;
        beta.push_back(breakParams[b]);
        value.push_back(breakValues + size_t(b) * dim);
        H0 += ko - breakOrders[b];
    }
    beta.push_back(1.0);
    value.push_back(nullptr);
    if (nvlim < H0) {
        const int code =
            kx_SeekNUBCurveFit(table, 1, tol, ko, nvstart, nvlim, goOn, 0, nullptr, curve, rms, dev);
        if (code == 0) return 0;
    }
    const int F = int(beta.size()) - 1;
    const Fitter fitter{eval, user, ko, dim};
    std::vector<Piece> pieces(static_cast<size_t>(F));
    for (int K = 1; K <= F; ++K) {
        Piece &P = pieces[size_t(K - 1)];
        P.t0 = beta[size_t(K - 1)];
        P.t1 = beta[size_t(K)];
        P.count = ko;
        P.knots.assign(size_t(ko), P.t0);
        P.knots.insert(P.knots.end(), size_t(ko), P.t1);
        auto addSample = [&](double t, const double *p) {
            P.params.push_back(t);
            P.pts.insert(P.pts.end(), p, p + dim);
        };
        std::vector<double> row(static_cast<size_t>(dim));
        auto tableRow = [&](int i) {
            for (int c = 0; c < dim; ++c)
                row[size_t(c)] = kx::A2(table, i, c + 1);
            return row.data();
        };
        addSample(P.t0, K == 1 ? tableRow(0) : value[size_t(K - 1)]);
        for (int i = 0; i <= N; ++i) {
            const double t = double(i) / N;
            if (t > P.t0 + 1e-12 && t < P.t1 - 1e-12) addSample(t, tableRow(i));
        }
        addSample(P.t1, K == F ? tableRow(N) : value[size_t(K)]);
        fitter.fit(P);
    }
    auto totals = [&](double &r, double *d) {
        double s = 0;
        d[0] = d[1] = 0;
        for (const Piece &P : pieces) {
            s += (P.t1 - P.t0) * P.rms * P.rms;
            if (P.dev > d[0]) {
                d[0] = P.dev;
                d[1] = P.devT;
            }
        }
        r = std::sqrt(s);
    };
    double R, D[2];
    totals(R, D);
    if (R > tol && H0 <= nvlim) {
        // C is the count the joined curve will have: each round adds one,
        // and the count limit is the largest allowed.
        for (int C = H0; R > tol && C < nvlim; ++C) {
            size_t w = 0;
            for (size_t K = 1; K < pieces.size(); ++K)
                if (pieces[K].rms > pieces[w].rms) w = K;
            Piece &P = pieces[w];
            NURBCurve c;
            kx_InitializeNURBCurve(&c);
            fitter.toCurve(P, &c);
            s_Array kn;
            kx_InitializeArray(&kn, kx_ARRAY_REAL);
            kx_NewKnots(&c, P.count - ko + 2, int(P.params.size()), &kn);
            if (kn.nDim == 1 && kx_UBound(&kn, 1) == ko + P.count + 1) {
                const Piece saved = P;
                P.count += 1;
                P.knots.assign(static_cast<const double *>(kn.data),
                               static_cast<const double *>(kn.data) + ko + P.count);
                if (!fitter.fit(P)) P = saved;
            }
            kx_Redim(&kn, 0);
            kx_DeallocateNURBCurve(&c);
            totals(R, D);
        }
    }
    // Join: the breaks carry ko - 1 knots each.
    int n = 1;
    for (const Piece &P : pieces)
        n += P.count - 1;
    std::vector<double> kv(size_t(ko), 0.0), cp;
    for (size_t K = 0; K < pieces.size(); ++K) {
        const Piece &P = pieces[K];
        kv.insert(kv.end(), P.knots.begin() + ko, P.knots.begin() + P.count);
        if (K + 1 < pieces.size()) kv.insert(kv.end(), size_t(ko - 1), P.t1);
        cp.insert(cp.end(), P.ctrl.begin() + (K == 0 ? 0 : dim), P.ctrl.end());
    }
    kv.resize(size_t(ko + n), 1.0);
    NURBCurve out;
    kx_InitializeNURBCurve(&out);
    kx_InitNURBCurve(&out, ko, n, dim);
    for (int i = 1; i <= ko + n; ++i)
        kx::A1(&out.knots, i) = kv[size_t(i - 1)];
    for (int i = 1; i <= n; ++i)
        for (int e = 1; e <= dim; ++e)
            kx::A2(&out.ctrlPts, i, e) = cp[size_t(i - 1) * dim + size_t(e - 1)];
    // Join knots that the tolerance allows to go. The removal takes a
    // tolerance of 0 or less as "always": a fit asked for with no tolerance
    // keeps its joins unless they go without a trace.
    const double removeTol = std::max(tol, std::numeric_limits<double>::min());
    for (size_t K = 1; K < pieces.size() && ko - 1 >= 2; ++K)
        for (int r = 0; r < ko - 1; ++r)
            if (!kx_RemoveCurveKnot(&out, pieces[K].t0, removeTol, nullptr, nullptr)) break;
    out.unif_knots = kx_AreKnotsUniform(ko, out.nv, 1, 1e-12, &out.knots);
    kx_CopyNURBCurve(curve, &out);
    curve->order = out.order;
    curve->nv = out.nv;
    curve->dim = dim;
    kx_DeallocateNURBCurve(&out);
    if (rms) *rms = R;
    if (dev) {
        dev[0] = D[0];
        dev[1] = D[1];
    }
    return R > tol ? KX_ERR_SPECIFIED_TOLERANCE_NOT_MET : 0;
}

} // extern "C"
