// Least-squares B-spline surface fitting to sample grids at uniform
// parameters: the separable fit (every u row along v, then every column of
// the v control points along u) with fixed edge control points, and the
// search for orders, counts and knots that meet a tolerance.
#include "kxkernel/error_codes.h"
#include "kxkernel/fit.h"
#include "math/work_progress.h"
#include "nurbs/nurbs_fit_lsq.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx::nurbs {

// Adds the knot density of the curve (order k, the knots, points
// pts[0..m-1][0..d-1]) into the accumulator (order 2).
void addDensity(int k, int m, int d, const s_Array *knots, const double *pts, PPSpline *acc) {
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    kx_InitNURBCurve(&c, k, m, d);
    kx::CopyReals(&c.knots, knots);
    c.unif_knots = 0;
    for (int i = 1; i <= m; ++i)
        for (int q = 1; q <= d; ++q)
            kx::A2(&c.ctrlPts, i, q) = pts[size_t(i - 1) * d + size_t(q - 1)];
    PPSpline s, g;
    kx_InitializePPSpline(&s);
    kx_InitializePPSpline(&g);
    if (kx_NURBCurveToPPSpline(&c, &s) == 0) {
        kx_KnotDensity(&s, &g);
        const int l = std::min(g.nPieces, acc->nPieces);
        if (g.nPieces == acc->nPieces) kx::CopyReals(&acc->breaks, &g.breaks);
        for (int p = 1; p <= l; ++p)
            for (int r = 1; r <= 2; ++r)
                kx::A2(&acc->coefs, r, p) += kx::A2(&g.coefs, r, p);
    }
    kx_DeallocatePPSpline(&s);
    kx_DeallocatePPSpline(&g);
    kx_DeallocateNURBCurve(&c);
}

void resetDensity(PPSpline *acc, int pieces) {
    kx_InitPPSpline(acc, 2, pieces, 0);
    kx_ZeroArray(&acc->coefs);
    for (int p = 0; p <= pieces; ++p)
        kx::A1(&acc->breaks, p) = double(p) / pieces;
}

} // namespace kx::nurbs

using kx::nurbs::addDensity;
using kx::nurbs::BasisRows;
using kx::nurbs::EndFixedLSQ;
using kx::nurbs::resetDensity;

namespace {

// One direction of a grid fit: m control points of order k on the knots, for
// the samples j/n, j = -e..n+e. The operator is factorised once and applied
// to every line of data.
struct LineFit {
    int m = 0, k = 0, n = 0, e = 0;
    bool linear = false;
    BasisRows basis; // rows j + e; for m = 2 the linear pair
    EndFixedLSQ lsq;
    std::vector<double> greville; // chord positions of the control points (linear case)

    // False when the normal matrix is singular.
    bool setup(int m_, int k_, const s_Array *knots, int n_, int e_) {
        m = m_;
        k = k_;
        n = n_;
        e = e_;
        std::vector<double> t;
        for (int j = -e; j <= n + e; ++j)
            t.push_back(double(j) / n);
        const int rows = int(t.size());
        linear = m < 3 || n + e - 1 < 1 - e;
        if (m == 2) {
            basis.m = 2;
            basis.k = 2;
            basis.first.assign(size_t(rows), 1);
            basis.vals.clear();
            for (double x : t) {
                basis.vals.push_back(1 - x);
                basis.vals.push_back(x);
            }
        } else
            basis.build(m, k, knots, t.data(), rows);
        if (linear) {
            const int lo = knots->lower[0];
            const double a = kx::A1(knots, lo + k - 1), b = kx::A1(knots, lo + m);
            greville.assign(size_t(m), 0.0);
            for (int i = 2; i < m; ++i) {
                double g = 0.0;
                for (int q = 1; q < k; ++q)
                    g += kx::A1(knots, lo + i + q - 1);
                greville[size_t(i - 1)] = b > a ? (g / std::max(k - 1, 1) - a) / (b - a) : 0.0;
            }
            greville[size_t(m - 1)] = 1.0;
            return true;
        }
        std::vector<int> fitRows;
        if (e == 1) fitRows.push_back(0);
        for (int j = 1; j <= n - 1; ++j)
            fitRows.push_back(j + e);
        if (e == 1) fitRows.push_back(n + 2);
        return lsq.factor(basis, fitRows);
    }
    // Control points out[0..m-1] of the line y(j), j = -e..n+e.
    template <class Y> void fit(Y y, double *out) const {
        const double c1 = y(0), cm = y(n);
        if (linear) {
            for (int i = 0; i < m; ++i)
                out[i] = c1 + greville[size_t(i)] * (cm - c1);
            out[0] = c1;
            out[m - 1] = cm;
            return;
        }
        lsq.solve([&](int r) { return y(r - e); }, c1, cm, out + 1);
        out[0] = c1;
        out[m - 1] = cm;
    }
    // Value at sample j of the line with control points c (stride s).
    double at(int j, const double *c, long s) const {
        const int r = j + e;
        const double *v = &basis.vals[size_t(r) * basis.k];
        const int f = basis.first[size_t(r)];
        double sum = 0.0;
        for (int q = 0; q < basis.k; ++q)
            if (v[q] != 0.0) sum += v[q] * c[long(f + q - 1) * s];
        return sum;
    }
};

// The grid: samples [-e..nu+e][-e..nv+e] of 2d values.
struct Grid {
    const s_Array *P;
    int e, nu, nv, d;
    long s0, s1;
    const double *base;
    explicit Grid(const s_Array *p) : P(p) {
        e = p->lower[0] == -1 ? 1 : 0;
        nu = p->upper[0] - e;
        nv = p->upper[1] - e;
        d = std::min(p->upper[2] / 2, 3);
        s1 = p->upper[2] - p->lower[2] + 1;
        s0 = (p->upper[1] - p->lower[1] + 1) * s1;
        base = static_cast<const double *>(p->data);
    }
    double v(int i, int j, int c) const { // component c (1-based)
        return base[long(i - P->lower[0]) * s0 + long(j - P->lower[1]) * s1 + (c - P->lower[2])];
    }
    bool valid() const {
        return P->nDim == 3 && P->lower[0] == P->lower[1] && (P->lower[0] == 0 || P->lower[0] == -1) &&
               P->lower[2] <= 1 && nu >= 1 && nv >= 1 && d >= 1;
    }
};

// v pass: Q[(i + e) * mv + s][c] for rows i = -e..nu+e.
void fitRowsAlongV(const Grid &G, const LineFit &fv, std::vector<double> &Q) {
    const int mv = fv.m, rows = G.nu + 2 * G.e + 1, d = G.d;
    Q.assign(size_t(rows) * mv * d, 0.0);
    std::vector<double> out(static_cast<size_t>(mv));
    for (int i = -G.e; i <= G.nu + G.e; ++i)
        for (int c = 1; c <= d; ++c) {
            fv.fit([&](int j) { return G.v(i, j, c); }, out.data());
            for (int s = 0; s < mv; ++s)
                Q[(size_t(i + G.e) * mv + size_t(s)) * d + size_t(c - 1)] = out[size_t(s)];
        }
}

// u pass: net[(r * mv + s) * d + c] from the columns of Q.
void fitColumnsAlongU(const Grid &G, const LineFit &fu, int mv, const std::vector<double> &Q,
                      std::vector<double> &net) {
    const int mu = fu.m, d = G.d;
    net.assign(size_t(mu) * mv * d, 0.0);
    std::vector<double> out(static_cast<size_t>(mu));
    for (int s = 0; s < mv; ++s)
        for (int c = 0; c < d; ++c) {
            fu.fit([&](int i) { return Q[(size_t(i + G.e) * mv + size_t(s)) * d + size_t(c)]; }, out.data());
            for (int r = 0; r < mu; ++r)
                net[(size_t(r) * mv + size_t(s)) * d + size_t(c)] = out[size_t(r)];
        }
}

// Deviation of the net at the real samples, split along each sample's unit
// vector: the mean squares of the normal and tangential parts and the
// largest |normal part| with its (u, v).
struct Deviation {
    double meanN = 0, meanT = 0, big = 0, bu = 0, bv = 0;
};

Deviation measure(const Grid &G, const LineFit &fu, const LineFit &fv, const std::vector<double> &net) {
    const int mv = fv.m, d = G.d;
    Deviation D;
    double sn = 0, st = 0;
    std::vector<double> row(size_t(mv) * d);
    for (int i = 0; i <= G.nu; ++i) {
        // The surface's v curve at u_i, then its value at every v_j.
        for (int s = 0; s < mv; ++s)
            for (int c = 0; c < d; ++c)
                row[size_t(s) * d + size_t(c)] = fu.at(i, &net[size_t(s) * d + size_t(c)], long(mv) * d);
        for (int j = 0; j <= G.nv; ++j) {
            double e[3] = {0, 0, 0}, en = 0, e2 = 0;
            for (int c = 0; c < d; ++c) {
                e[c] = fv.at(j, &row[size_t(c)], d) - G.v(i, j, c + 1);
                en += e[c] * G.v(i, j, d + c + 1);
                e2 += e[c] * e[c];
            }
            sn += en * en;
            st += e2 - en * en;
            if (std::fabs(en) > D.big) {
                D.big = std::fabs(en);
                D.bu = double(i) / G.nu;
                D.bv = double(j) / G.nv;
            }
        }
    }
    const double count = double(G.nu + 1) * (G.nv + 1);
    D.meanN = sn / count;
    D.meanT = st / count;
    return D;
}

double rootOrZero(double x) { return x > 0.0 ? std::sqrt(x) : 0.0; }

} // namespace

extern "C" {

int kx_BSurfFit(const s_Array *P, int mu, int ku, const s_Array *uKnots, int mv, int kv,
                const s_Array *vKnots, s_Array *C, double *rmsN, double *rmsT, double *dev, PPSpline *uAcc,
                PPSpline *vAcc) {
    if (!P || P->nDim != 3) return 2;
    const Grid G(P);
    auto count = [](const s_Array *k) { return k && k->nDim == 1 ? k->upper[0] - k->lower[0] + 1 : 0; };
    if (!G.valid() || mv < 2 || kv < 1 || kv > mv || count(vKnots) < mv + kv) return 2;
    if (mu < 2 || ku < 1 || ku > mu || count(uKnots) < mu + ku) return 1;
    if (!C || C->nDim != 3 || C->lower[0] > 1 || C->upper[0] < mu || C->lower[1] > 1 || C->upper[1] < mv ||
        C->lower[2] > 1 || C->upper[2] < G.d)
        return 1;
    LineFit fv, fu;
    if (!fv.setup(mv, kv, vKnots, G.nv, G.e)) return 2;
    if (!fu.setup(mu, ku, uKnots, G.nu, G.e)) return 1;
    const int d = G.d;
    std::vector<double> Q, net;
    fitRowsAlongV(G, fv, Q);
    if (vAcc) {
        resetDensity(vAcc, mv - kv + 1);
        for (int i = -G.e; i <= G.nu + G.e; ++i)
            addDensity(kv, mv, d, vKnots, &Q[size_t(i + G.e) * mv * d], vAcc);
    }
    fitColumnsAlongU(G, fu, mv, Q, net);
    if (uAcc) {
        resetDensity(uAcc, mu - ku + 1);
        std::vector<double> col(size_t(mu) * d);
        for (int s = 0; s < mv; ++s) {
            for (int r = 0; r < mu; ++r)
                for (int c = 0; c < d; ++c)
                    col[size_t(r) * d + size_t(c)] = net[(size_t(r) * mv + size_t(s)) * d + size_t(c)];
            addDensity(ku, mu, d, uKnots, col.data(), uAcc);
        }
    }
    const Deviation D = measure(G, fu, fv, net);
    for (int r = 1; r <= mu; ++r)
        for (int s = 1; s <= mv; ++s)
            for (int c = 1; c <= d; ++c)
                kx::A3(C, r, s, c) = net[(size_t(r - 1) * mv + size_t(s - 1)) * d + size_t(c - 1)];
    if (rmsN) *rmsN = rootOrZero(D.meanN);
    if (rmsT) *rmsT = rootOrZero(D.meanT);
    if (dev) {
        dev[0] = D.big;
        dev[1] = D.bu;
        dev[2] = D.bv;
    }
    return 0;
}

int kx_SeekNUBSurfFit(const s_Array *P, double tol, const int order[2], const int count[2],
                      const int limit[2], const int takeLast[2], const int uniform[2],
                      const s_Array *const knots[2], NURBSurface *result, double *rmsN, double *rmsT,
                      double *dev) {
    const int kErr[2] = {KX_ERR_BFITSURF_TOO_LITTLE_DATA_U, KX_ERR_BFITSURF_TOO_LITTLE_DATA_V};
    auto nKnots = [](const s_Array *k) { return k && k->nDim == 1 ? k->upper[0] - k->lower[0] + 1 : 0; };
    // Given knot vectors: u, then v.
    for (int dir = 0; dir < 2; ++dir)
        if (knots && knots[dir]) {
            const int need = std::abs(order[dir]) + count[dir];
            if (nKnots(knots[dir]) < need) return KX_ERR_NURB_TOO_FEW_KNOTS;
            if (nKnots(knots[dir]) > need) return KX_ERR_NURB_TOO_MANY_KNOTS;
        }
    if (!P || P->nDim != 3) return kErr[1];
    const Grid G(P);
    if (!G.valid() || G.d != 3) return kErr[1];
    // A sample that is not a finite number cannot be fitted: refused before
    // any trial, as too little data, rather than fitted with a deviation of 0.
    for (int i = -G.e; i <= G.nu + G.e; ++i)
        for (int j = -G.e; j <= G.nv + G.e; ++j)
            for (int c = 1; c <= 2 * G.d; ++c)
                if (!std::isfinite(G.v(i, j, c))) return kErr[1];

    // Per direction: samples, orders and the knots of a trial.
    struct Best {
        int k = 0, n = 0;
        s_Array knots;
        LineFit fit;
    };
    Best best[2];
    for (Best &b : best)
        kx_InitializeArray(&b.knots, kx_ARRAY_REAL);
    auto cleanup = [&]() {
        for (Best &b : best)
            kx_Redim(&b.knots, 0);
    };
    s_Array kn;
    kx_InitializeArray(&kn, kx_ARRAY_REAL);
    PPSpline dens;
    kx_InitializePPSpline(&dens);
    std::vector<double> Q, bestQ, net, bestNet;
    // The deviation of the u trial kept (the surface returned), not merely
    // of the last one tried: a later count may fit worse and be dropped.
    Deviation lastDev, keptDev;
    double lastComb = 0.0, keptComb = 0.0;
    int code = 0;

    // Each trial fits every sample of the grid to n control points of its
    // direction: their product is the work counted for the host's progress
    // record. A stop gives no surface.
    kxi::ProgressMeter meter(size_t(1) << 20);
    const size_t gridSamples = size_t(G.nu + 2 * G.e + 1) * size_t(G.nv + 2 * G.e + 1);
    // v first (dir 1), then u (dir 0).
    for (int dir = 1; dir >= 0 && code == 0; --dir) {
        // Every sample of the direction counts, the extra ones beyond the
        // ends included: they take part in the interior least squares, so
        // they carry as many control points as real samples do.
        const int N = dir == 0 ? G.nu : G.nv; // sample intervals
        const int samples = N + 1 + 2 * G.e;
        const int k0 = order[dir] < 0 ? 2 : order[dir];
        if (k0 < 1 || samples < k0) {
            code = kErr[dir];
            break;
        }
        const bool searchOrder = order[dir] < 0;
        const int K = searchOrder ? std::min(-order[dir], samples - 1) : order[dir];
        bool stop = false, haveBest = false;
        double bestDev = 0.0;
        for (int k = k0; k <= std::max(K, k0) && !stop; ++k) {
            const bool range = count[dir] < limit[dir];
            const int c0 = range ? k : count[dir];
            int c1 = range ? std::min(limit[dir], samples - 1) : count[dir];
            if (searchOrder && k < K) c1 = c0;
            c1 = std::max(c1, c0);
            bool orderHasBest = false;
            for (int n = c0; n <= c1; ++n) {
                if (meter.add(gridSamples * size_t(std::max(n, 1)))) {
                    code = KX_ERR_EVALUATION_STOPPED;
                    stop = true;
                    break;
                }
                if (knots && knots[dir])
                    kx::CopyReals(&kn, knots[dir]);
                else if (!uniform[dir] && n > c0) {
                    kx_Redim(&kn, 1, 1, k + n);
                    kx_KNOTS(k, n, &kn);
                    kx_PlaceKnotsByDensity(&dens, N, k, n, &kn);
                } else {
                    kx_Redim(&kn, 1, 1, k + n);
                    kx_KNOTS(k, n, &kn);
                }
                LineFit f;
                const bool ok = n >= k && f.setup(n, k, &kn, dir == 0 ? G.nu : G.nv, G.e);
                if (!ok) {
                    if (n == c0) {
                        code = kErr[dir];
                        stop = true;
                    }
                    break;
                }
                double devTrial;
                if (dir == 1) {
                    // v trial: every row fitted; RMS distance over all samples of the rows.
                    fitRowsAlongV(G, f, Q);
                    resetDensity(&dens, n - k + 1);
                    double total = 0.0;
                    const int rows = G.nu + 2 * G.e + 1, cols = G.nv + 2 * G.e + 1;
                    for (int i = -G.e; i <= G.nu + G.e; ++i) {
                        const double *q = &Q[size_t(i + G.e) * n * 3];
                        double rowSum = 0.0;
                        for (int j = -G.e; j <= G.nv + G.e; ++j)
                            for (int c = 0; c < 3; ++c) {
                                const double ec = f.at(j, q + c, 3) - G.v(i, j, c + 1);
                                rowSum += ec * ec;
                            }
                        total += rowSum / cols;
                        addDensity(k, n, 3, &kn, q, &dens);
                    }
                    devTrial = rootOrZero(total / rows);
                    if (n == c0 || devTrial < bestDev || takeLast[dir]) {
                        bestQ = Q;
                        bestDev = devTrial;
                        orderHasBest = true;
                        best[1].k = k;
                        best[1].n = n;
                        kx::CopyReals(&best[1].knots, &kn);
                        best[1].fit = f;
                        best[1].fit.lsq.rebind(best[1].fit.basis);
                    }
                    if (!takeLast[dir] && devTrial < tol / 2) stop = true;
                } else {
                    // u trial: every column of the v control points fitted; deviation at the real samples.
                    fitColumnsAlongU(G, f, best[1].n, bestQ, net);
                    resetDensity(&dens, n - k + 1);
                    std::vector<double> col(size_t(n) * 3);
                    for (int s = 0; s < best[1].n; ++s) {
                        for (int r = 0; r < n; ++r)
                            for (int c = 0; c < 3; ++c)
                                col[size_t(r) * 3 + size_t(c)] =
                                    net[(size_t(r) * best[1].n + size_t(s)) * 3 + size_t(c)];
                        addDensity(k, n, 3, &kn, col.data(), &dens);
                    }
                    lastDev = measure(G, f, best[1].fit, net);
                    lastComb = std::sqrt(std::max(lastDev.meanN, 0.0) + std::max(lastDev.meanT, 0.0));
                    devTrial = lastComb;
                    if (n == c0 || devTrial < bestDev || takeLast[dir]) {
                        bestNet = net;
                        bestDev = devTrial;
                        keptDev = lastDev;
                        keptComb = lastComb;
                        orderHasBest = true;
                        best[0].k = k;
                        best[0].n = n;
                        kx::CopyReals(&best[0].knots, &kn);
                    }
                    if (!takeLast[dir] && devTrial <= tol) stop = true;
                }
                if (stop) break;
            }
            haveBest = haveBest || orderHasBest;
        }
        if (code == 0 && !haveBest) code = kErr[dir];
    }
    if (code == 0) {
        const int nu = best[0].n, nv = best[1].n;
        kx_DeallocateNURBSurface(result);
        kx_InitializeNURBSurface(result);
        result->uOrder = best[0].k;
        result->vOrder = best[1].k;
        result->nvu = nu;
        result->nvv = nv;
        kx::CopyReals(&result->uKnots, &best[0].knots);
        kx::CopyReals(&result->vKnots, &best[1].knots);
        if (kx_Redim(&result->ctrlNet, 3, 1, nu, 1, nv, 0, 3) == 0)
            for (int r = 1; r <= nu; ++r)
                for (int s = 1; s <= nv; ++s) {
                    kx::A3(&result->ctrlNet, r, s, 0) = 1.0;
                    for (int c = 1; c <= 3; ++c)
                        kx::A3(&result->ctrlNet, r, s, c) =
                            bestNet[(size_t(r - 1) * nv + size_t(s - 1)) * 3 + size_t(c - 1)];
                }
        result->unif_wts = 1;
        result->unif_knots = kx_AreKnotsUniform(result->uOrder, nu, 1, kx_NONDIM_TOL, &result->uKnots) &&
                             kx_AreKnotsUniform(result->vOrder, nv, 1, kx_NONDIM_TOL, &result->vKnots);
        if (rmsN) *rmsN = rootOrZero(keptDev.meanN);
        if (rmsT) *rmsT = rootOrZero(keptDev.meanT);
        if (dev) {
            dev[0] = keptDev.big;
            dev[1] = keptDev.bu;
            dev[2] = keptDev.bv;
        }
        if (keptComb > tol) code = KX_ERR_SPECIFIED_TOLERANCE_NOT_MET;
    }
    kx_DeallocatePPSpline(&dens);
    kx_Redim(&kn, 0);
    cleanup();
    return code;
}

} // extern "C"
