// Least-squares B-spline curve fit with an optimised parameterisation: the
// data points' parameters come from a monotone map of chord length whose
// coefficients a direction-set search tunes to lower the RMS deviation; each
// candidate is solved through a singular value decomposition, so a
// rank-deficient design still gives the minimum-norm solution.
#include "kxkernel/fit.h"
#include "kxkernel/solvers.h"
#include "nurbs/nurbs_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Fits a B-spline curve with n control points to 3D points, keeping both end points exact and
// tuning the parameters to shrink the RMS distance. SvdFit holds the working points and turns one
// coefficient vector x into one RMS value: value() first inverts the map to fill par, then solves
// for ctrl at those parameters. The entry point loads Q, s, M and both knot arrays before the
// first value() call, then runs line searches that see the problem only through value(). Each
// evaluation overwrites par and ctrl, so they belong to the last x tried, not to the best one.
struct SvdFit {
    int p, n, M;
    std::vector<double> Q;   // working points, 3 coordinates each
    std::vector<double> s;   // normalised chord length of each working point
    std::vector<double> par; // current parameters
    s_Array mapKnots, fitKnots;
    int mapOrder;
    std::vector<double> ctrl; // n x 3, written by every evaluation

    SvdFit() {
        kx_InitializeArray(&mapKnots, kx_ARRAY_REAL);
        kx_InitializeArray(&fitKnots, kx_ARRAY_REAL);
    }
    ~SvdFit() {
        kx_Redim(&mapKnots, 0);
        kx_Redim(&fitKnots, 0);
    }

    // S(t) = sum of x_l N(l, 3)(t): parameter to normalised chord length.
    double map(const std::vector<double> &x, double t) const {
        const kx::nurbs::Vec1 tv(&mapKnots);
        const int l = kx::nurbs::findSpan(tv, mapOrder, n, t);
        double N[16];
        kx::nurbs::basisValues(tv, mapOrder, l, t, N);
        double v = 0.0;
        for (int q = 0; q < mapOrder; ++q)
            v += x[size_t(l - mapOrder + q)] * N[q];
        return v;
    }

    // Parameters of the interior points by secant steps on S(t) = s_j.
    void solveParams(const std::vector<double> &x) {
        // The previous point's last evaluated pair (tp, Sp) and slope carry over as the start for
        // the next point. The start pair (0, 0) relies on S(0) = 0, which holds because the search
        // leaves the first coefficient alone.
        par.assign(size_t(M) + 1, 0.0);
        par[size_t(M)] = 1.0;
        double tp = 0.0, Sp = 0.0, slope = 1.0;
        for (int j = 1; j <= M - 1; ++j) {
            double t = tp;
            for (int step = 0; step < 5; ++step) {
                // For example, s_j = 0.2 from the start gives t = 0.2; if S(0.2) = 0.25, the slope
                // becomes 1.25 and the next step gives 0.2 - 0.05 / 1.25 = 0.16. On a flat slope t
                // stays at tp and the test below ends the steps.
                if (std::fabs(slope) > kx_TINY) t = tp + (s[size_t(j)] - Sp) / slope;
                t = std::clamp(t, 0.0, 1.0);
                // Besides ending a converged search, this keeps the divisor t - tp in the slope
                // away from zero.
                if (std::fabs(t - tp) < 1e-7) break;
                const double St = map(x, t);
                slope = (St - Sp) / (t - tp);
                tp = t;
                Sp = St;
            }
            par[size_t(j)] = t;
        }
    }

    // Least squares at the current parameters; writes ctrl, returns the RMS
    // distance of the interior points from the curve.
    double solveControl() {
        // Only the n - 2 inner control points are unknown, and only the M - 1 interior points give
        // equations, since the two ends are fixed to the first and last working points.
        const int k = p + 1, rows = M - 1, cols = n - 2;
        const kx::nurbs::Vec1 tv(&fitKnots);
        ctrl.assign(size_t(n) * 3, 0.0);
        for (int c = 0; c < 3; ++c) {
            ctrl[size_t(c)] = Q[size_t(c)];
            ctrl[size_t(n - 1) * 3 + size_t(c)] = Q[size_t(M) * 3 + size_t(c)];
        }
        if (rows < 1) return 0.0;
        // Full basis rows of the interior points.
        std::vector<double> Bf(size_t(rows) * n, 0.0);
        std::vector<double> N(static_cast<size_t>(k));
        for (int j = 1; j <= M - 1; ++j) {
            const double t = par[size_t(j)];
            const int l = kx::nurbs::findSpan(tv, k, n, t);
            kx::nurbs::basisValues(tv, k, l, t, N.data());
            for (int q = 0; q < k; ++q)
                Bf[size_t(j - 1) * n + size_t(l - k + q)] = N[size_t(q)];
        }
        if (cols >= 1) {
            s_Array A, w, V, b, xs;
            for (s_Array *a : {&A, &w, &V, &b, &xs})
                kx_InitializeArray(a, kx_ARRAY_REAL);
            if (kx_Redim(&A, 2, 1, rows, 1, cols) == 0 && kx_Redim(&b, 1, 1, rows) == 0) {
                // Column i - 1 of A belongs to control point i. Bf stays a separate full copy,
                // because A is handed to the decomposition while the end columns and the residuals
                // still need the basis values.
                for (int j = 1; j <= rows; ++j)
                    for (int i = 2; i <= n - 1; ++i)
                        kx::A2(&A, j, i - 1) = Bf[size_t(j - 1) * n + size_t(i - 1)];
                kx_SVDecomp(&A, &w, &V);
                double big = 0.0;
                for (int i = 1; i <= cols; ++i)
                    big = std::max(big, kx::A1(&w, i));
                // Directions the data barely determine are cut out, as dividing by their tiny
                // singular values would blow rounding up into huge control points. With a largest
                // value of 2, anything below 2e-5 becomes zero.
                for (int i = 1; i <= cols; ++i)
                    if (kx::A1(&w, i) < 1e-5 * big) kx::A1(&w, i) = 0.0;
                // One decomposition serves all three coordinates; only the right-hand side
                // changes. The fixed end points' share of the curve is moved there first.
                for (int c = 0; c < 3; ++c) {
                    for (int j = 1; j <= rows; ++j) {
                        const double *bj = &Bf[size_t(j - 1) * n];
                        kx::A1(&b, j) = Q[size_t(j) * 3 + size_t(c)] - bj[0] * ctrl[size_t(c)] -
                                        bj[n - 1] * ctrl[size_t(n - 1) * 3 + size_t(c)];
                    }
                    kx_SVBackSub(&A, &w, &V, &b, &xs);
                    for (int i = 2; i <= n - 1; ++i)
                        ctrl[size_t(i - 1) * 3 + size_t(c)] = kx::A1(&xs, i - 1);
                }
            }
            for (s_Array *a : {&A, &w, &V, &b, &xs})
                kx_Redim(a, 0);
        }
        double total = 0.0;
        for (int j = 1; j <= M - 1; ++j)
            for (int c = 0; c < 3; ++c) {
                double v = 0.0;
                for (int i = 0; i < n; ++i)
                    v += Bf[size_t(j - 1) * n + size_t(i)] * ctrl[size_t(i) * 3 + size_t(c)];
                const double e = v - Q[size_t(j) * 3 + size_t(c)];
                total += e * e;
            }
        // The squared distance is summed over the three coordinates but divided by the number of
        // points, so this is a distance per point, not per coordinate.
        return std::sqrt(total / rows);
    }

    double value(const std::vector<double> &x) {
        solveParams(x);
        return solveControl();
    }
};

} // namespace

extern "C" {

// Expects points in rows 0..N and columns 1..3, and C already sized to hold rows 1..n and columns
// 1..3. Returns the RMS distance, or -1 with C untouched when the arguments or the point count do
// not allow a fit. The search runs only while the RMS is above tol, for at most the given number
// of iterations.
double kx_BCurveFitSVD(const s_Array *pts, int p, int n, int reverse, int iterations, double tol,
                       s_Array *C) {
    if (!pts || pts->nDim != 2 || pts->lower[0] != 0 || pts->lower[1] > 1 || pts->upper[1] < 3 || p < 1 ||
        n < 2 || n < p + 1 || !C || C->nDim != 2 || C->lower[0] > 1 || C->upper[0] < n || C->lower[1] > 1 ||
        C->upper[1] < 3)
        return -1.0;
    const int N = pts->upper[0];
    auto P = [&](int i, int c) { return kx::A2(pts, i, c); };
    // Densify: long segments get evenly spaced extra points.
    std::vector<double> d(size_t(N) + 1, 0.0);
    double mean = 0.0;
    for (int i = 1; i <= N; ++i) {
        double q = 0.0;
        for (int c = 1; c <= 3; ++c)
            q += (P(i, c) - P(i - 1, c)) * (P(i, c) - P(i - 1, c));
        d[size_t(i)] = std::sqrt(q);
        mean += d[size_t(i)];
    }
    if (N > 0) mean /= N;
    SvdFit F;
    F.p = p;
    F.n = n;
    for (int c = 1; c <= 3; ++c)
        F.Q.push_back(P(0, c));
    for (int i = 1; i <= N; ++i) {
        // A segment of twice the mean length gives int(2.6) = 2 parts, so one midpoint is added;
        // one of four times the mean gives 5 parts. Segments below about 1.54 times the mean stay
        // whole.
        int ci = mean > 0.0 ? int(1.3 * d[size_t(i)] / mean) : 1;
        if (ci == 0) ci = 1;
        for (int m = 1; m < ci; ++m)
            for (int c = 1; c <= 3; ++c)
                F.Q.push_back(P(i - 1, c) + m * (P(i, c) - P(i - 1, c)) / ci);
        for (int c = 1; c <= 3; ++c)
            F.Q.push_back(P(i, c));
    }
    const int M = int(F.Q.size() / 3) - 1;
    F.M = M;
    F.s.assign(size_t(M) + 1, 0.0);
    for (int j = 1; j <= M; ++j) {
        double q = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double e = F.Q[size_t(j) * 3 + size_t(c)] - F.Q[size_t(j - 1) * 3 + size_t(c)];
            q += e * e;
        }
        F.s[size_t(j)] = F.s[size_t(j - 1)] + std::sqrt(q);
    }
    const double L = F.s[size_t(M)];
    // All points coincide, so every control point takes that position. This must come before the
    // division by L, and before the count test, so coincident points succeed even when there are
    // few of them.
    if (M >= 1 && L == 0.0) {
        for (int i = 1; i <= n; ++i)
            for (int c = 1; c <= 3; ++c)
                kx::A2(C, i, c) = P(0, c);
        return 0.0;
    }
    // No fit: more control points than working points, or a single point.
    if (n > M + 1 || M == 0) return -1.0;
    for (double &v : F.s)
        v /= L;

    // Starting coefficients of the map: the Greville abscissae of degree p - 1
    // (evenly spaced for p = 1).
    std::vector<double> x(size_t(n), 0.0);
    const int q = p - 1;
    if (q >= 1) {
        s_Array gk, g;
        kx_InitializeArray(&gk, kx_ARRAY_REAL);
        kx_InitializeArray(&g, kx_ARRAY_REAL);
        kx_Redim(&gk, 1, 1, q + 1 + n);
        kx_KNOTS(q + 1, n, &gk);
        kx_Redim(&g, 1, 1, n);
        kx_Greville(q + 1, n, &gk, &g);
        for (int l = 1; l <= n; ++l)
            x[size_t(l - 1)] = kx::A1(&g, l);
        kx_Redim(&gk, 0);
        kx_Redim(&g, 0);
    } else
        for (int l = 0; l < n; ++l)
            x[size_t(l)] = double(l) / (n - 1);
    // A spline of order 3 needs at least three coefficients, so n = 2 falls back to a linear map.
    F.mapOrder = std::min(3, n);
    kx_Redim(&F.mapKnots, 1, 1, F.mapOrder + n);
    kx_KNOTS(F.mapOrder, n, &F.mapKnots);
    kx_Redim(&F.fitKnots, 1, 1, p + 1 + n);
    kx_KNOTS(p + 1, n, &F.fitKnots);

    double f = F.value(x);
    const int dim = n - 2; // free coefficients x_2..x_(n-1)
    if (f > tol && iterations > 0 && dim >= 1) {
        std::vector<std::vector<double>> dirs(size_t(dim), std::vector<double>(size_t(dim), 0.0));
        for (int i = 0; i < dim; ++i)
            dirs[size_t(i)][size_t(i)] = 1.0;
        // Shifts only x[1]..x[n - 2]; the first and last coefficients stay put, which pins the
        // ends of the map.
        auto moved = [&](const std::vector<double> &u, double a) {
            std::vector<double> y = x;
            for (int i = 0; i < dim; ++i)
                y[size_t(i + 1)] += a * u[size_t(i)];
            return y;
        };
        // One line search along u from x with value f; x and f move.
        auto lineSearch = [&](std::vector<double> u) {
            // A tiny probe finds the downhill sense. If both senses are worse, x and f stay
            // unchanged and the caller sees no drop.
            double f1 = F.value(moved(u, 1e-5));
            if (f1 > f) {
                for (double &v : u)
                    v = -v;
                f1 = F.value(moved(u, 1e-5));
                if (f1 > f) return;
            }
            double sb = 1000.0;
            // Caps how far the first coefficient may go down, or the last free one up, in one
            // search when the direction component exceeds c. For n = 5, c = 1 / (8 * 3), about
            // 0.042.
            const double c = 1.0 / ((2.0 * n - 2.0) * (n - 2.0));
            const double u2 = u[0], un = u[size_t(dim - 1)];
            const double x2 = x[1], xn = x[size_t(n - 2)];
            if (u2 < -1e-7) {
                if (-u2 > c) sb = c / (-u2);
                if (-u2 > x2 && x2 / (-u2) < sb) sb = x2 / (-u2);
            }
            if (un > 1e-7) {
                if (un > c && c / un < sb) sb = c / un;
                if (un > 1 - xn && (1 - xn) / un < sb) sb = (1 - xn) / un;
            }
            // Neighbouring coefficients must not cross, or the map would stop being monotone. With
            // values 0.2 and 0.5 and components 1 and 0, the gap closes at a step of 0.3, so sb is
            // at most 0.3.
            for (int i = 0; i + 1 < dim; ++i)
                if (u[size_t(i)] > u[size_t(i + 1)]) {
                    const double r =
                        (x[size_t(i + 2)] - x[size_t(i + 1)]) / (u[size_t(i)] - u[size_t(i + 1)]);
                    if (r < sb) sb = r;
                }
            for (double &v : u)
                v *= sb;
            // After scaling, 1 stands for the full allowed step, and b stops just short of it. The
            // probe at 1e-5 becomes v = 1e-5 / sb, so f1 is reused without another evaluation.
            double a = 0.0, fa = f, v = sb != 0.0 ? 1e-5 / sb : 0.0, fv = f1, b = 0.999;
            double fb = F.value(moved(u, b));
            // Nearly the full step beats the probe, so it is taken at once; otherwise the middle
            // value fv is no higher than either end value, as the loop below needs.
            if (fb < f1) {
                x = moved(u, b);
                f = fb;
                return;
            }
            for (int guard = 0; guard < 200; ++guard) {
                // Stops when both ends lie within 0.5% of the middle value or the bracket is down
                // to 0.001. Testing fv for zero first protects the divisions.
                if (fv == 0.0 || ((fb - fv) / fv < 0.005 && (fa - fv) / fv < 0.005) || b - a <= 0.001) break;
                const double den = 2 * ((v - a) * fb + (a - b) * fv + (b - v) * fa);
                // Vertex of the parabola through the three points. For (t - 0.3)^2 sampled at 0,
                // 0.5 and 1, the quotient is 0.15 / 0.5 = 0.3. Collinear points make den zero, and
                // the midpoint is used.
                double w = den != 0.0
                               ? ((v * v - a * a) * fb + (a * a - b * b) * fv + (b * b - v * v) * fa) / den
                               : 0.5 * (a + b);
                // A trial crowded between v and a near end would barely shrink the bracket, so it
                // is moved a tenth of the bracket to the other side of v. A trial on top of v is
                // nudged, and one outside the bracket becomes the midpoint between v and the
                // farther end.
                const double Lg = 0.1 * (b - a);
                if (w - a < Lg && std::fabs(w - v) < Lg) w = v + Lg;
                if (b - w < Lg && std::fabs(w - v) < Lg) w = v - Lg;
                if (std::fabs(w - v) < 1e-6) w += 1e-4;
                if (w < a || w > b) w = 0.5 * (v + (b - v > v - a ? b : a));
                const double fw = F.value(moved(u, w));
                // The lowest point seen stays in the middle. With bracket 0..1, v = 0.4 and w =
                // 0.6, a worse w gives 0..0.6 around 0.4, and a better one gives 0.4..1 around
                // 0.6.
                if (fw >= fv) {
                    if (w >= v) {
                        b = w;
                        fb = fw;
                    } else {
                        a = w;
                        fa = fw;
                    }
                } else {
                    if (w >= v) {
                        a = v;
                        fa = fv;
                    } else {
                        b = v;
                        fb = fv;
                    }
                    v = w;
                    fv = fw;
                }
            }
            x = moved(u, v);
            f = fv;
        };
        for (int it = 0; it < iterations && f > tol; ++it) {
            const double f0 = f;
            const std::vector<double> x0 = x;
            double biggest = 0.0;
            int biggestAt = -1;
            for (int dI = 0; dI < dim; ++dI) {
                const double before = f;
                lineSearch(dirs[size_t(dI)]);
                if (before - f > biggest) {
                    biggest = before - f;
                    biggestAt = dI;
                }
            }
            // No search lowered the value: the search has ended.
            if (biggestAt < 0) break;
            // Repeats the sweep's total move once more, for example 0.30 to 0.34 gives 0.38. This
            // point is only evaluated to judge the direction; x and f do not take it over.
            std::vector<double> xe = x;
            for (int i = 1; i <= dim; ++i)
                xe[size_t(i)] = 2 * x[size_t(i)] - x0[size_t(i)];
            const double fe = F.value(xe);
            // With f0 = 1, f = 0.6, biggest = 0.3 and fe = 0.5 the sides are 0.006 and 0.075, so
            // the overall move replaces the direction that gave the largest drop. That one is
            // dropped because it is likely the main part of the new direction, and keeping both
            // would make the set nearly dependent.
            if (fe <= f0 && 2 * (f0 - 2 * f + fe) * (f0 - f - biggest) * (f0 - f - biggest) <=
                                biggest * (f0 - fe) * (f0 - fe)) {
                std::vector<double> nd(static_cast<size_t>(dim));
                double len = 0.0;
                for (int i = 0; i < dim; ++i) {
                    nd[size_t(i)] = x[size_t(i + 1)] - x0[size_t(i + 1)];
                    len += nd[size_t(i)] * nd[size_t(i)];
                }
                len = std::sqrt(len);
                if (len > 0.0)
                    for (double &v : nd)
                        v /= len;
                dirs[size_t(biggestAt)] = nd;
            }
        }
    }
    // The last evaluation may have been a rejected trial or the extrapolated point, so ctrl is
    // rebuilt for the final x before it is copied out.
    f = F.value(x);
    for (int i = 1; i <= n; ++i) {
        // Reversal changes only the order of the output rows: with n = 5, control point 1 goes to
        // row 5.
        const int row = reverse ? n + 1 - i : i;
        for (int c = 1; c <= 3; ++c)
            kx::A2(C, row, c) = F.ctrl[size_t(i - 1) * 3 + size_t(c - 1)];
    }
    return f;
}

} // extern "C"
