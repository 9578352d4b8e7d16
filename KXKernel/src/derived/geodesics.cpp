// Curves of prescribed geodesic curvature on a surface. A first guess
// through the control (u, v) points is spaced evenly in chord length and
// then relaxed: every inner station moves sideways on the surface, all at
// once, by Newton steps on a tridiagonal system, until the curvature
// residual at every inner station is below the tolerance. The end stations
// never move. GeoSnake is the snake type built on this engine.
#include <algorithm>
#include <cmath>
#include <vector>

#include "derived/derived_evaluators.h"
#include "derived/int_snake.h"
#include "eval/snake_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/geodesics.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"

using namespace kxi;

namespace {

constexpr int kMaxIterations = 30;
constexpr int kMaxRespacings = 12; // relaxations after the first respacing
constexpr double kProbe = 0.01; // sideways probe of the Jacobian, in intervals

double &col(s_Array *st, int i, int c) { return kx::A3(st, i, 0, c); }
double col(const s_Array *st, int i, int c) { return kx::A3(st, i, 0, c); }

void setPoint(s_Array *st, int i, const double S[3], const double N[3], double h) {
    for (int c = 0; c < 3; ++c)
        col(st, i, c + 1) = S[c] + h * N[c];
}

// Residual at inner station j, or false when its neighbours coincide: the
// step h would divide by zero.
bool residual(int j, const s_Array *st, const s_Array *normals, double *r) {
    double a[3], b[3], span[3];
    for (int c = 0; c < 3; ++c) {
        a[c] = col(st, j, c + 1) - col(st, j - 1, c + 1);
        b[c] = col(st, j + 1, c + 1) - col(st, j, c + 1);
        span[c] = col(st, j + 1, c + 1) - col(st, j - 1, c + 1);
    }
    const double h = 0.5 * std::sqrt(span[0] * span[0] + span[1] * span[1] + span[2] * span[2]);
    if (!(h > kx_TINY)) return false;
    const double axb[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double turn =
        axb[0] * kx::A2(normals, j, 1) + axb[1] * kx::A2(normals, j, 2) + axb[2] * kx::A2(normals, j, 3);
    *r = turn / (h * h) - col(st, j, 6) * h;
    return true;
}

// Length of the station polygon 0..m, improved by Richardson's rule when
// the number of intervals is even.
double polygonLength(const s_Array *st, int m) {
    auto d = [&](int i, int j) {
        double s = 0;
        for (int c = 1; c <= 3; ++c)
            s += (col(st, i, c) - col(st, j, c)) * (col(st, i, c) - col(st, j, c));
        return std::sqrt(s);
    };
    double L1 = 0;
    for (int j = 1; j <= m; ++j)
        L1 += d(j, j - 1);
    if (m % 2 != 0) return L1;
    double L2 = 0;
    for (int j = 2; j <= m; j += 2)
        L2 += d(j, j - 2);
    return (4 * L1 - L2) / 3;
}

// A fold of the station polygon 0..m: a station where it turns back by a
// right angle or more within the surface's tangent plane there, or an
// interval shorter than a hundredth of the mean (two stations met). The
// turn is judged with the steps' parts along the normal left out: a
// geodesic turns along the normal only, so a coarse polygon round a tight
// bend (a quarter turn of a cylinder an interval) turns by 90 degrees or
// more in space and is no fold.
bool folded(kx_OBJ surface, const s_Array *st, int m) {
    std::vector<double> len(size_t(m + 1), 0.0);
    double total = 0;
    for (int j = 1; j <= m; ++j) {
        double q = 0;
        for (int c = 1; c <= 3; ++c)
            q += (col(st, j, c) - col(st, j - 1, c)) * (col(st, j, c) - col(st, j - 1, c));
        total += len[size_t(j)] = std::sqrt(q);
    }
    for (int j = 1; j <= m; ++j)
        if (len[size_t(j)] < 0.01 * total / m) return true;
    for (int j = 1; j < m; ++j) {
        double a[3], b[3];
        for (int c = 0; c < 3; ++c) {
            a[c] = col(st, j, c + 1) - col(st, j - 1, c + 1);
            b[c] = col(st, j + 1, c + 1) - col(st, j, c + 1);
        }
        const double uv[2] = {col(st, j, 4), col(st, j, 5)};
        double S[3], N[3];
        if (kx_SurfaceNormal(surface, uv, S, N) == 0) {
            const double an = a[0] * N[0] + a[1] * N[1] + a[2] * N[2];
            const double bn = b[0] * N[0] + b[1] * N[1] + b[2] * N[2];
            for (int c = 0; c < 3; ++c) {
                a[c] -= an * N[c];
                b[c] -= bn * N[c];
            }
        }
        if (!(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] > 0)) return true;
    }
    return false;
}

// The exact points (with the offset along the exact normal) of rows
// -e..m+e at their (u, v): 0, 1 or 4.
int exactPoints(kx_OBJ surface, double h, int e, int m, s_Array *st) {
    for (int i = -e; i <= m + e; ++i) {
        const double p[2] = {col(st, i, 4), col(st, i, 5)};
        double S[3], N[3];
        const int rc = kx_SurfaceNormal(surface, p, S, N);
        if (rc == 1) return 1;
        if (rc == 2) return 4;
        setPoint(st, i, S, N, h);
    }
    return 0;
}

// Respaces the stations by the cumulative chord length of rows 0..m and
// evaluates the exact points there: 0, 1 or 4.
int respace(kx_OBJ surface, double h, int e, int m, s_Array *st) {
    std::vector<double> work(size_t(m + 1) * 3);
    double s = 0;
    for (int j = 0; j <= m; ++j) {
        if (j > 0) {
            double q = 0;
            for (int c = 1; c <= 3; ++c)
                q += (col(st, j, c) - col(st, j - 1, c)) * (col(st, j, c) - col(st, j - 1, c));
            s += std::sqrt(q);
        }
        work[size_t(j) * 3] = s;
        work[size_t(j) * 3 + 1] = col(st, j, 4);
        work[size_t(j) * 3 + 2] = col(st, j, 5);
    }
    KArray t, uv;
    kx_Redim(&t, 1, -e, m + e);
    kx_FillParamList(e, 0.0, 1.0, &t);
    kx_Redim(&uv, 3, -e, m + e, 0, 0, 1, 2);
    kx_ResampleTable(m + 1, 2, e, work.data(), &t, &uv);
    for (int i = -e; i <= m + e; ++i) {
        col(st, i, 4) = kx::A3(&uv, i, 0, 1);
        col(st, i, 5) = kx::A3(&uv, i, 0, 2);
    }
    return exactPoints(surface, h, e, m, st);
}

} // namespace

extern "C" {

double kx_GeodesicResidual(int j, const s_Array *stations, const s_Array *normals) {
    double r = 0;
    return residual(j, stations, normals, &r) ? r : HUGE_VAL;
}

int kx_RelaxGeodesic(kx_OBJ surface, int nu, int nv, const s_Array *normals, double h, double tol, int e,
                     s_Array *st, double *length) {
    const int L = st->lower[0], U = st->upper[0], m = U - e;
    int orient = 0;
    kx_GetObjectOrient(surface, &orient);
    // Coincident ends: every station is the one point.
    if (std::fabs(col(st, L, 4) - col(st, U, 4)) <= 100 * kx_TINY &&
        std::fabs(col(st, L, 5) - col(st, U, 5)) <= 100 * kx_TINY) {
        const double p[2] = {col(st, L, 4), col(st, L, 5)};
        double S[3], N[3];
        if (kx_SurfaceNormal(surface, p, S, N) == 1) return 1;
        setPoint(st, L, S, N, h);
        for (int i = L + 1; i <= U; ++i)
            for (int c = 1; c <= 5; ++c)
                col(st, i, c) = col(st, L, c);
        *length = 0;
        return 0;
    }
    // One relaxation from the stations as they stand: 0 when every
    // residual is below the tolerance, else the failure.
    auto relax = [&]() -> int {
        KArray nrm, D;
        kx_Redim(&nrm, 2, L, U, 1, 3);
        kx_Redim(&D, 2, L, U, 1, 2);
        // Start pass: exact points and normals, and the sideways directions.
        for (int i = L; i <= U; ++i) {
            const double p[2] = {col(st, i, 4), col(st, i, 5)};
            double S[3], Su[3], Sv[3], N[3];
            const int rc = kx_SfDeriv(surface, orient, p, S, Su, Sv, N);
            if (rc == 1) return 1;
            if (rc == 2 && i > 0 && i < m) return 4;
            setPoint(st, i, S, N, h);
            for (int c = 0; c < 3; ++c)
                kx::A2(&nrm, i, c + 1) = N[c];
            const double E = Su[0] * Su[0] + Su[1] * Su[1] + Su[2] * Su[2];
            const double F = Su[0] * Sv[0] + Su[1] * Sv[1] + Su[2] * Sv[2];
            const double G = Sv[0] * Sv[0] + Sv[1] * Sv[1] + Sv[2] * Sv[2];
            const int im = i == L ? i : i - 1, ip = i == U ? i : i + 1;
            const double du = (col(st, ip, 4) - col(st, im, 4)) / (ip - im);
            const double dv = (col(st, ip, 5) - col(st, im, 5)) / (ip - im);
            const double q = E * du * du + 2 * F * du * dv + G * dv * dv;
            if (!(q > 0) || std::sqrt(q) == 0) return 5;
            const double theta = std::atan2(E * du + F * dv, -(F * du + G * dv));
            const double c = std::cos(theta), s = std::sin(theta);
            const double r2 = E * c * c + 2 * F * c * s + G * s * s;
            if (r2 > 0) {
                kx::A2(&D, i, 1) = c * std::sqrt(q) / std::sqrt(r2);
                kx::A2(&D, i, 2) = s * std::sqrt(q) / std::sqrt(r2);
            }
        }
        // Moves station i to its surface point (plus the offset) with the
        // normal interpolated from the grid; (u, v) given apart.
        auto place = [&](int i, const double p[2]) {
            double S[3], N[3] = {0, 0, 0};
            if (!kx_SurfacePt(surface, p, S)) return false;
            kx_InterpNormalTable(nu, nv, normals, p, N);
            setPoint(st, i, S, N, h);
            for (int c = 0; c < 3; ++c)
                kx::A2(&nrm, i, c + 1) = N[c];
            return true;
        };
        const int n = m - 1; // unknowns: the inner stations
        KArray sys, saved;
        kx_Redim(&sys, 2, 1, n, 1, 4);
        kx_Redim(&saved, 2, 1, n, 1, 3);
        std::vector<double> r(size_t(m + 1), 0.0);
        for (int it = 1;; ++it) {
            for (int i = L; i <= U; ++i) {
                const double p[2] = {col(st, i, 4), col(st, i, 5)};
                if (!place(i, p)) return 1;
            }
            double worst = 0;
            for (int j = 1; j < m; ++j) {
                if (!residual(j, st, &nrm, &r[size_t(j)])) return 5;
                worst = std::max(worst, std::fabs(r[size_t(j)]));
            }
            if (worst < tol && it > 3) return 0;
            if (it % 5 == 1) {
                // Jacobian by finite differences: displacing station i changes
                // the residuals at i - 1, i and i + 1. Row j of the Newton
                // system collects the changes of residual j, so the change at
                // j = i + k goes to column 2 - k of row j.
                for (int j = 1; j <= n; ++j)
                    for (int c = 1; c <= 3; ++c)
                        kx::A2(&saved, j, c) = 0.0;
                for (int i = 1; i < m; ++i) {
                    double keepX[3], keepN[3];
                    for (int c = 0; c < 3; ++c) {
                        keepX[c] = col(st, i, c + 1);
                        keepN[c] = kx::A2(&nrm, i, c + 1);
                    }
                    const double p[2] = {col(st, i, 4) + kProbe * kx::A2(&D, i, 1),
                                         col(st, i, 5) + kProbe * kx::A2(&D, i, 2)};
                    if (!place(i, p)) return 1;
                    for (int k = -1; k <= 1; ++k) {
                        const int j = i + k;
                        if (j <= 0 || j >= m) continue;
                        double rj = 0;
                        if (!residual(j, st, &nrm, &rj)) return 5;
                        kx::A2(&saved, j, 2 - k) = (rj - r[size_t(j)]) / kProbe;
                    }
                    for (int c = 0; c < 3; ++c) {
                        col(st, i, c + 1) = keepX[c];
                        kx::A2(&nrm, i, c + 1) = keepN[c];
                    }
                }
            }
            for (int j = 1; j <= n; ++j) {
                for (int c = 1; c <= 3; ++c)
                    kx::A2(&sys, j, c) = kx::A2(&saved, j, c);
                kx::A2(&sys, j, 4) = -r[size_t(j)];
            }
            if (kx_Tridiagonal(n, 1, &sys) != 0) return 2;
            for (int j = 1; j <= n; ++j) {
                const double x = kx::A2(&sys, j, 4);
                if (!std::isfinite(x)) return 2;
                const double step = x / std::sqrt(1 + 4 * x * x);
                col(st, j, 4) += step * kx::A2(&D, j, 1);
                col(st, j, 5) += step * kx::A2(&D, j, 2);
            }
            if (it == kMaxIterations) return 3;
        }
    };
    // The residual sees no turn where two stations meet, nor where the
    // polygon runs straight back on itself: a relaxation whose sideways
    // moves bring stations together can end converged with a corner at
    // the meeting point, off the geodesic. After such a fold the stations
    // start again from the straight line in (u, v) between the ends (what
    // the middle control points shaped is dropped); a fold again is a
    // failure.
    for (int round = 0;; ++round) {
        const int rc = relax();
        const bool fold = (rc == 0 || rc == 3) && folded(surface, st, m);
        if (!fold) {
            if (rc) return rc;
            break;
        }
        if (round == 1) return 3;
        for (int i = L; i <= U; ++i) {
            const double f = double(i) / m;
            for (int c = 4; c <= 5; ++c)
                col(st, i, c) = (1 - f) * col(st, 0, c) + f * col(st, m, c);
            const double p[2] = {col(st, i, 4), col(st, i, 5)};
            double S[3], N[3];
            const int sr = kx_SurfaceNormal(surface, p, S, N);
            if (sr == 1) return 1;
            if (sr == 2) return 4;
            setPoint(st, i, S, N, h);
        }
        if (const int rr = respace(surface, h, e, m, st)) return rr;
    }
    // The respacing blends (u, v) linearly between stations, which on an
    // unevenly parameterised surface moves them off the relaxed curve (by
    // millimetres on a tilted plane at 8 intervals). The stations returned
    // are the respaced ones, so their own residuals are judged again, with
    // the normals the relaxation uses; above the tolerance they are relaxed
    // and respaced once more. Each round moves them less; a table that does
    // not settle is no convergence.
    for (int round = 0;; ++round) {
        if (const int rc = respace(surface, h, e, m, st)) return rc;
        double worst = 0;
        KArray nrm;
        kx_Redim(&nrm, 2, L, U, 1, 3);
        for (int i = 0; i <= m; ++i) {
            const double p[2] = {col(st, i, 4), col(st, i, 5)};
            double S[3], N[3] = {0, 0, 0};
            if (!kx_SurfacePt(surface, p, S)) return 1;
            kx_InterpNormalTable(nu, nv, normals, p, N);
            setPoint(st, i, S, N, h);
            for (int c = 0; c < 3; ++c)
                kx::A2(&nrm, i, c + 1) = N[c];
        }
        for (int j = 1; j < m; ++j) {
            double r = 0;
            if (!residual(j, st, &nrm, &r)) return 5;
            worst = std::max(worst, std::fabs(r));
        }
        if (worst < tol) break;
        if (round == kMaxRespacings) return 3;
        const int rc = relax();
        if (rc) return rc;
        if (folded(surface, st, m)) return 3;
    }
    // Exact points at the stations, as the respacing left them.
    if (const int rc = exactPoints(surface, h, e, m, st)) return rc;
    *length = polygonLength(st, m);
    return 0;
}

int kx_SnapGeodesic(kx_OBJ surface, int nu, int nv, const s_Array *normals, double h, const s_Array *control,
                    double tol, double K, kx_OBJ graph, int e, int n, s_Array *st, double *length) {
    if (n < 1 || (e != 0 && e != 1)) return 1;
    const int mlo = control->lower[0], m = control->upper[0] - mlo + 1;
    if (m < 2) return 1;
    kx_Redim(st, 3, -e, n + e, 0, 0, 1, 6);
    KArray t;
    kx_Redim(&t, 1, -e, n + e);
    kx_FillParamList(e, 0.0, 1.0, &t);
    // Target curvature at every station.
    if (!graph || graph == kx_DEFAULTOBJECT) {
        for (int i = -e; i <= n + e; ++i)
            col(st, i, 6) = K;
    } else {
        KArray g;
        kx_Redim(&g, 2, -e, n + e, 0, 0);
        if (!kx_Graph(graph, &t, 0, &g)) return 1;
        for (int i = -e; i <= n + e; ++i)
            col(st, i, 6) = K * kx::A2(&g, i, 0);
    }
    // First guess: the B-spline of order min(3, m) on the control points.
    const int k = std::min(3, m);
    KArray knots, basis;
    kx_Redim(&knots, 1, 1, m + k);
    kx_KNOTS(k, m, &knots);
    kx_Redim(&basis, 2, 1, m, 1, k);
    std::vector<double> work(size_t(n + 1) * 6);
    double s = 0, prev[3] = {0, 0, 0};
    for (int j = 0; j <= n; ++j) {
        double p[2] = {0, 0};
        if (j == 0 || j == n) {
            const int row = j == 0 ? mlo : mlo + m - 1;
            p[0] = kx::A2(control, row, 1);
            p[1] = kx::A2(control, row, 2);
        } else {
            kx_COXD(k, m, &knots, double(j) / n, &basis);
            for (int q = 1; q <= m; ++q) {
                const double b = kx::A2(&basis, q, k);
                p[0] += b * kx::A2(control, mlo + q - 1, 1);
                p[1] += b * kx::A2(control, mlo + q - 1, 2);
            }
        }
        double X[3];
        if (!kx_SurfacePt(surface, p, X)) return 1;
        if (j > 0)
            s += std::sqrt((X[0] - prev[0]) * (X[0] - prev[0]) + (X[1] - prev[1]) * (X[1] - prev[1]) +
                           (X[2] - prev[2]) * (X[2] - prev[2]));
        double *row = &work[size_t(j) * 6];
        row[0] = s;
        row[1] = X[0];
        row[2] = X[1];
        row[3] = X[2];
        row[4] = p[0];
        row[5] = p[1];
        std::copy(X, X + 3, prev);
    }
    kx_ResampleTable(n + 1, 5, e, work.data(), &t, st);
    if (n == 1) return 0;
    return kx_RelaxGeodesic(surface, nu, nv, normals, h, tol, e, st, length);
}

int kx_EvalGeoSnake(kx_OBJ o, const s_Array *params, kx_OBJ *host, s_Array *out) {
    if (!o || kx_IsSystemObject(o)) return 0;
    if (kx_GetObjectType(o) != KX_TYPE_GEOSNAKE)
        kx_Assert("kx_GetObjectType( o) == GEOSNAKE", __FILE__, __LINE__);
    auto fail = [&](int code) {
        errorIfEvaluating(o, code);
        return 0;
    };
    int m = 0;
    KArray control;
    if (const int rc = kx_GetControlPoints(o, &m, &control, nullptr)) return fail(rc);
    if (m < 2) return fail(KX_ERR_PROGRAM_MATH);
    kx_OBJ first = supportOf(o, 2), last = supportOf(o, m + 1);
    kx_OBJ h0 = nullptr, h1 = nullptr;
    double uv[2];
    if (!first || !kx_EvalMagnet(first, &h0, uv) || !h0) return fail(kx_ReportSupportError(o, first));
    if (!last || !kx_EvalMagnet(last, &h1, uv) || !h1) return fail(kx_ReportSupportError(o, last));
    if (h0 != h1) return fail(KX_ERR_SNAKE_MAGNETS_ON_DIFFERENT_SURFACES);
    double K = 0, logTol = 0;
    if (const int rc = readInverseLengthReal(o, 0, &K)) return fail(rc);
    kx_OBJ graph = supportOf(o, 1);
    const bool graphed = graph && graph != kx_DEFAULTOBJECT;
    if (graphed) {
        KArray g;
        kx_Redim(&g, 2, params->lower[0], params->upper[0], 0, 0);
        if (!kx_Graph(graph, params, 0, &g)) return fail(kx_ReportSupportError(o, graph));
    }
    if (const int rc = readDimensionlessReal(o, 1, &logTol)) return fail(rc);
    const double tol = std::pow(10.0, logTol);
    int orient = 0;
    kx_GetObjectOrient(h0, &orient);
    KArray points, normals;
    int nu = 0, nv = 0;
    if (!kx_ForceValidTable(h0) || !kx_TabulateNormals(h0, orient, &nu, &nv, &points, &normals))
        return fail(kx_ReportSupportError(o, h0));
    // The stations follow the table's divisions; a list of another length
    // reads the same stations.
    const int lo = params->lower[0], hi = params->upper[0];
    int n = 0;
    if (!kx_CurvDivn(o, 1, &n) || n < 1) n = std::max(1, hi - lo - 2);
    KArray st;
    double length = 0;
    const int rc = kx_SnapGeodesic(h0, nu, nv, &normals, 0.0, &control, tol, K,
                                   graphed ? graph : kx_DEFAULTOBJECT, 1, n, &st, &length);
    if (rc == 1) return fail(kx_ReportSupportError(o, h0));
    if (rc == 2) return fail(KX_ERR_GEOSNAKE_SINGULAR);
    if (rc) return fail(KX_ERR_GEOSNAKE_NO_CONVERGENCE);
    const int nd = out->upper[1];
    for (int i = lo; i <= hi; ++i) {
        const double x = n * kx::A1(params, i);
        const int j = std::clamp(int(x), -1, n);
        const double f = x - j;
        for (int c = 1; c <= 2; ++c) {
            const double a = col(&st, j, c + 3), b = col(&st, j + 1, c + 3);
            kx::A3(out, i, 0, c) = (1 - f) * a + f * b;
            // The slope of the station polygon in (u, v).
            if (nd >= 1) kx::A3(out, i, 1, c) = n * (b - a);
            for (int d = 2; d <= nd; ++d)
                kx::A3(out, i, d, c) = 0.0;
        }
    }
    if (host) *host = h0;
    return 1;
}

} // extern "C"

namespace {

int geoSnake(kx_OBJ o, const s_Array *params, int, kx_OBJ *host, s_Array *out) {
    if (kx_EvalGeoSnake(o, params, host, out)) return 0;
    const int rc = kx_GetObjectError(o);
    return rc ? rc : KX_ERR_SUPPORT_IN_ERROR;
}

} // namespace

namespace kxi::dv {

void installGeodesics() { registerSnakeEvaluator(KX_TYPE_GEOSNAKE, geoSnake); }

} // namespace kxi::dv
