// Removal of one knot from a NURB curve or surface (Piegl and Tiller's
// algorithm, one removal, in homogeneous coordinates).
#include "kxkernel/nurbs.h"
#include "nurbs/nurbs_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using HPoint = std::vector<double>; // wx, wy, ..., w

// Distance of the points in model space of two weighted points (their
// coordinates divided by their weights): a length, the same wherever the
// curve lies and whatever its unit. The weighted points' own distance adds
// the weight (a number) to lengths, and lengths grown by the distance from
// the origin where the weights differ. A weight that is not positive has no
// point: no distance is small enough.
double pointGap(const HPoint &a, const HPoint &b) {
    const size_t w = a.size() - 1;
    // The negated tests also catch a NaN weight.
    if (!(a[w] > 0.0) || !(b[w] > 0.0)) return HUGE_VAL;
    double s = 0.0;
    for (size_t i = 0; i < w; ++i) {
        const double d = a[i] / a[w] - b[i] / b[w];
        s += d * d;
    }
    return std::sqrt(s);
}

// Blends the weight entry along with the coordinates, which keeps the elimination linear for
// rational curves.
HPoint blend(double a, const HPoint &p, double b, const HPoint &q) {
    HPoint r(p.size());
    for (size_t i = 0; i < p.size(); ++i) r[i] = a * p[i] + b * q[i];
    return r;
}

// Largest distance between two curves at 65 parameters over [a, b].
double maxDeviation(const NURBCurve *oldc, const NURBCurve *newc, double a, double b) {
    s_Array par, r1, r2;
    kx_InitializeArray(&par, kx_ARRAY_REAL);
    kx_InitializeArray(&r1, kx_ARRAY_REAL);
    kx_InitializeArray(&r2, kx_ARRAY_REAL);
    const int dim = kx_UBound(&oldc->ctrlPts, 2);
    double dev = 0.0;
    if (kx_Redim(&par, 1, 0, 64) == 0 && kx_Redim(&r1, 3, 0, 64, 0, 0, 1, dim) == 0 &&
        kx_Redim(&r2, 3, 0, 64, 0, 0, 1, dim) == 0) {
        for (int i = 0; i <= 64; ++i) kx::A1(&par, i) = a + (b - a) * i / 64.0;
        // Removing a knot keeps the parametrization, so points at equal parameters can be compared
        // directly. The result is a maximum over samples; the true one between them may be larger.
        const bool ok1 = kx_NURBCurveEval(oldc, &par, 0, &r1, nullptr) == 0;
        const bool ok2 = kx_NURBCurveEval(newc, &par, 0, &r2, nullptr) == 0;
        if (ok1 && ok2)
            for (int i = 0; i <= 64; ++i) {
                double s = 0.0;
                for (int c = 1; c <= dim; ++c) {
                    const double d = kx::A3(&r1, i, 0, c) - kx::A3(&r2, i, 0, c);
                    s += d * d;
                }
                dev = std::max(dev, std::sqrt(s));
            }
        else
            dev = HUGE_VAL;
    }
    kx_Redim(&par, 0);
    kx_Redim(&r1, 0);
    kx_Redim(&r2, 0);
    return dev;
}

} // namespace

extern "C" {

// Returns 1 when a knot was removed and 0 otherwise, with the curve unchanged on 0. A tol of zero
// or less skips the distance test, and the knot goes whatever that does to the shape. maxDev is
// written only on success.
int kx_RemoveCurveKnot(NURBCurve *c, double value, double tol, double *distOut, double *maxDev) {
    const int k = c->order, nv = c->nv, p = k - 1;
    const int dim = kx_UBound(&c->ctrlPts, 2);
    if (k < 1 || nv <= k) return 0; // no interior knots
    // A record whose arrays do not hold its counts has nothing to remove.
    if (c->knots.nDim != 1 || kx_UBound(&c->knots, 1) < k + nv || c->ctrlPts.nDim != 2 ||
        kx_UBound(&c->ctrlPts, 1) < nv || dim < 1 || (!c->unif_wts && kx_UBound(&c->weights, 1) < nv))
        return 0;
    // The interior knot nearest to the value; of equal distances the later.
    int r1 = -1; // 1-based
    double best = HUGE_VAL;
    for (int i = k + 1; i <= nv; ++i) {
        const double d = std::fabs(kx::A1(&c->knots, i) - value);
        if (d <= best) {
            best = d;
            r1 = i;
        }
    }
    if (r1 < 0) return 0;
    // Written before the later refusals, so a caller can receive the distance even when the result
    // is 0.
    if (distOut) *distOut = best;
    const double u = kx::A1(&c->knots, r1);
    // Copies within 1e-12 count as one knot of multiplicity s; the
    // elimination starts from the last copy whichever one was nearest.
    int s = 0;
    for (int i = k + 1; i <= nv; ++i)
        if (std::fabs(kx::A1(&c->knots, i) - u) <= 1e-12) {
            ++s;
            r1 = std::max(r1, i);
        }

    // Zero-based copies: knots U[0..m], homogeneous points Pw[0..n].
    const int n = nv - 1, m = n + p + 1;
    std::vector<double> U(size_t(m) + 1);
    for (int i = 0; i <= m; ++i) U[size_t(i)] = kx::A1(&c->knots, i + 1);
    std::vector<HPoint> Pw(size_t(nv), HPoint(size_t(dim) + 1));
    for (int i = 0; i <= n; ++i) {
        const double w = c->unif_wts ? 1.0 : kx::A1(&c->weights, i + 1);
        // The elimination runs on weighted coordinates; they are divided by the weight again when
        // the new arrays are filled.
        for (int e = 1; e <= dim; ++e) Pw[size_t(i)][size_t(e - 1)] = w * kx::A2(&c->ctrlPts, i + 1, e);
        Pw[size_t(i)][size_t(dim)] = w;
    }
    const int r = r1 - 1;
    const int ord = p + 1;
    // fout is the point that disappears; first..last are the points the removal affects. For a
    // cubic with knots 0, 0, 0, 0, 0.5, 1, 1, 1, 1: r = 4 and s = 1, so the affected points are
    // 1..3 and fout = (8 - 1 - 3) / 2 = 2.
    const int fout = (2 * r - s - p) / 2;
    const int first = r - p, last = r - s;
    // Both sweeps start from an unaffected neighbour, at first - 1 and last + 1, so these must
    // exist.
    if (first < 1 || last + 1 > n) return 0;
    const int off = first - 1;
    std::vector<HPoint> temp(size_t(last - off + 2), HPoint(size_t(dim) + 1));
    temp[0] = Pw[size_t(off)];
    temp[size_t(last + 1 - off)] = Pw[size_t(last + 1)];
    int i = first, j = last, ii = 1, jj = last - off;
    // Solves for the new points from both ends inward, each from its outer neighbour. In the cubic
    // example above, alf for point 1 is 0.5, so temp[1] = 2 * Pw[1] - Pw[0]; the right sweep gives
    // temp[3] likewise and the loop stops at the middle point.
    while (j - i > 0) {
        const double di = U[size_t(i + ord)] - U[size_t(i)];
        const double dj = U[size_t(j + ord)] - U[size_t(j)];
        const double alf = di != 0.0 ? (u - U[size_t(i)]) / di : 0.0;
        const double alfj = dj != 0.0 ? (u - U[size_t(j)]) / dj : 1.0;
        // Either value would make a divisor below zero, and a zero knot difference is mapped to
        // exactly these values. Nothing has been written to c yet.
        if (alf == 0.0 || alfj == 1.0) return 0;
        temp[size_t(ii)] = blend(1.0 / alf, Pw[size_t(i)], -(1.0 - alf) / alf, temp[size_t(ii - 1)]);
        temp[size_t(jj)] = blend(1.0 / (1.0 - alfj), Pw[size_t(j)], -alfj / (1.0 - alfj), temp[size_t(jj + 1)]);
        ++i, ++ii, --j, --jj;
    }
    if (tol > 0.0) {
        double gap;
        // With an even number of affected points the sweeps cross, and their two last results must
        // be the same point. With an odd number one old point is left in the middle, and it must
        // lie on the blend of its new neighbours.
        if (j - i < 0) {
            gap = pointGap(temp[size_t(ii - 1)], temp[size_t(jj + 1)]);
        } else {
            const double di = U[size_t(i + ord)] - U[size_t(i)];
            const double alfi = di != 0.0 ? (u - U[size_t(i)]) / di : 0.0;
            gap =
                pointGap(Pw[size_t(i)], blend(alfi, temp[size_t(ii + 1)], 1.0 - alfi, temp[size_t(ii - 1)]));
        }
        // The negated form refuses a NaN gap too.
        if (!(gap <= tol)) return 0;
    }
    // Accept: the computed points replace the affected ones.
    i = first;
    j = last;
    // A middle point, if there is one, is not overwritten: it is the point at fout and is dropped
    // below. With an even count the point at fout is overwritten and then dropped, and its right
    // twin stays.
    while (j - i > 0) {
        Pw[size_t(i)] = temp[size_t(i - off)];
        Pw[size_t(j)] = temp[size_t(j - off)];
        ++i, --j;
    }

    NURBCurve old;
    kx_InitializeNURBCurve(&old);
    // The copy must be taken while c still holds the old arrays, and only a caller asking for the
    // deviation pays for it.
    const bool wantDev = maxDev != nullptr && kx_CopyNURBCurve(&old, c) == 1;
    // The parameter range is read before the knots are replaced, since these indices refer to the
    // old count.
    const double a = kx::A1(&c->knots, k), b = kx::A1(&c->knots, nv + 1);

    // New knots without U[r], new points without Pw[fout].
    s_Array nk, np, nw;
    kx_InitializeArray(&nk, kx_ARRAY_REAL);
    kx_InitializeArray(&np, kx_ARRAY_REAL);
    kx_InitializeArray(&nw, kx_ARRAY_REAL);
    // All three arrays are allocated before the old ones are released, so a failed allocation
    // leaves c intact.
    if (kx_Redim(&nk, 1, 1, m) != 0 || kx_Redim(&np, 2, 1, nv - 1, 1, dim) != 0 ||
        kx_Redim(&nw, 1, 1, nv - 1) != 0) {
        kx_Redim(&nk, 0);
        kx_Redim(&np, 0);
        kx_Redim(&nw, 0);
        kx_DeallocateNURBCurve(&old);
        return 0;
    }
    for (int q = 0, o = 1; q <= m; ++q)
        if (q != r) kx::A1(&nk, o++) = U[size_t(q)];
    bool unifW = true;
    double w1 = 0.0;
    for (int q = 0, o = 1; q <= n; ++q) {
        if (q == fout) continue;
        const HPoint &h = Pw[size_t(q)];
        const double w = h[size_t(dim)];
        // A zero weight has no model point; its coordinates are then stored undivided.
        const double iw = w != 0.0 ? 1.0 / w : 1.0;
        for (int e = 1; e <= dim; ++e) kx::A2(&np, o, e) = h[size_t(e - 1)] * iw;
        kx::A1(&nw, o) = w;
        if (o == 1) w1 = w;
        else if (std::fabs(w - w1) > 1e-12) unifW = false;
        ++o;
    }
    kx_Redim(&c->knots, 0);
    kx_Redim(&c->ctrlPts, 0);
    kx_Redim(&c->weights, 0);
    // The struct copies hand the blocks over to c, so nk, np and nw must not be freed after this.
    c->knots = nk;
    c->ctrlPts = np;
    c->weights = nw;
    c->nv = nv - 1;
    c->unif_wts = unifW;
    c->unif_knots = kx_AreKnotsUniform(k, c->nv, 1, 1e-12, &c->knots);
    if (maxDev) *maxDev = wantDev ? maxDeviation(&old, c, a, b) : 0.0;
    kx_DeallocateNURBCurve(&old);
    return 1;
}

// Treats each line of the net along dir as a curve and removes the same knot from all of them. The
// surface changes only after every line has succeeded and the new net is allocated; otherwise the
// result is 0 and distOut stays unwritten.
int kx_RemoveSurfKnot(NURBSurface *s, int dir, double value, double /*unused*/, double *distOut) {
    const int k = dir == 0 ? s->uOrder : s->vOrder;
    const int n = dir == 0 ? s->nvu : s->nvv;
    const int lines = dir == 0 ? s->nvv : s->nvu;
    const s_Array *knots = dir == 0 ? &s->uKnots : &s->vKnots;
    s_Array *net = &s->ctrlNet;
    // A record without a net or knots of that size has no knot to remove.
    if (lines < 1 || n <= k || net->nDim != 3 || knots->nDim != 1 || kx_UBound(knots, 1) < k + n) return 0;
    const int lo2 = net->lower[2], hi2 = net->upper[2];
    const bool hasW = lo2 <= 0 && hi2 >= 0;
    auto at = [&](int along, int line, int slot) -> double & {
        return dir == 0 ? kx::A3(net, along, line, slot) : kx::A3(net, line, along, slot);
    };
    const int unifKnots = kx_AreKnotsUniform(k, n, 1, 1e-12, knots);

    std::vector<NURBCurve> cv(static_cast<size_t>(lines));
    bool ok = true;
    double d = 0.0;
    int made = 0;
    for (int line = 1; line <= lines && ok; ++line) {
        NURBCurve &c = cv[size_t(line - 1)];
        kx_InitializeNURBCurve(&c);
        ++made;
        c.order = k;
        c.nv = n;
        c.dim = 3;
        kx::CopyReals(&c.knots, knots);
        kx_Redim(&c.ctrlPts, 2, 1, n, 1, 3);
        kx_Redim(&c.weights, 1, 1, n);
        for (int i = 1; i <= n; ++i) {
            kx::A1(&c.weights, i) = hasW ? at(i, line, 0) : 1.0;
            for (int e = 1; e <= 3; ++e) kx::A2(&c.ctrlPts, i, e) = at(i, line, e);
        }
        // Makes the curve routine read the weights array instead of assuming 1.
        c.unif_wts = 0;
        c.unif_knots = unifKnots;
        // The negative tolerance switches off the distance test. Lines share knots and value, so
        // each loses the same knot and the net stays rectangular; a geometric test could accept
        // one line and refuse another.
        ok = kx_RemoveCurveKnot(&c, value, -1.0, &d, nullptr) == 1 && c.nv == n - 1;
    }
    if (ok) {
        s_Array nn;
        kx_InitializeArray(&nn, kx_ARRAY_REAL);
        const int rc = dir == 0 ? kx_Redim(&nn, 3, 1, n - 1, 1, lines, lo2, hi2)
                                : kx_Redim(&nn, 3, 1, lines, 1, n - 1, lo2, hi2);
        if (rc != 0) ok = false;
        else {
            // The new net keeps the old slot range, and slots outside those copied below would
            // otherwise hold undefined values.
            kx_ZeroArray(&nn);
            auto nat = [&](int along, int line, int slot) -> double & {
                return dir == 0 ? kx::A3(&nn, along, line, slot) : kx::A3(&nn, line, along, slot);
            };
            for (int line = 1; line <= lines; ++line) {
                const NURBCurve &c = cv[size_t(line - 1)];
                for (int i = 1; i <= n - 1; ++i) {
                    if (hasW) nat(i, line, 0) = kx::A1(&c.weights, i);
                    for (int e = 1; e <= 3; ++e) nat(i, line, e) = kx::A2(&c.ctrlPts, i, e);
                }
            }
            kx_Redim(net, 0);
            s->ctrlNet = nn;
            // Every line ended with the same knots, so the last one's serve for the surface. The
            // count is lowered before the uniformity tests, which demand exactly order + count
            // knots.
            kx::CopyReals(dir == 0 ? &s->uKnots : &s->vKnots, &cv[size_t(lines - 1)].knots);
            if (dir == 0) s->nvu = n - 1;
            else s->nvv = n - 1;
            int uw = 1;
            if (hasW) {
                const double w11 = kx::A3(&s->ctrlNet, 1, 1, 0);
                for (int i = 1; i <= s->nvu && uw; ++i)
                    for (int j = 1; j <= s->nvv; ++j)
                        if (std::fabs(kx::A3(&s->ctrlNet, i, j, 0) - w11) > 1e-12) {
                            uw = 0;
                            break;
                        }
            }
            s->unif_wts = uw;
            s->unif_knots = kx_AreKnotsUniform(s->uOrder, s->nvu, 1, 1e-12, &s->uKnots) &&
                            kx_AreKnotsUniform(s->vOrder, s->nvv, 1, 1e-12, &s->vKnots);
            if (distOut) *distOut = d;
        }
    }
    // Only curves that were initialized are released; the line loop may have stopped early.
    for (int q = 0; q < made; ++q) kx_DeallocateNURBCurve(&cv[size_t(q)]);
    return ok ? 1 : 0;
}

} // extern "C"
