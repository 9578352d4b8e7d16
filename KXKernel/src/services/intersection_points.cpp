// Common points of three planes or surfaces, each moved along its own
// normal by an offset: the IntPoint evaluator and its three solvers.
#include <cmath>
#include <cstring>
#include <vector>

#include "eval/point_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

namespace kxi {

namespace {

// Lower bound on the length of the cross product of two plane normals in
// kx_IntPointPlanePlaneSurf; below it the planes count as parallel. For unit normals that length
// is the sine of the angle between them.
constexpr double kTiny = 1e-12;

// Offset surface point Q = S + o n and its tangents at (u, v), from the
// surface on a 5 x 5 grid of step h around (u, v) (the normal's own
// derivatives by differences). 1, or 0 when the surface fails.
int offsetSurfacePoint(kx_OBJ s, double u, double v, double o, double Q[3], double Qu[3], double Qv[3]) {
    // Derivatives are taken at the grid nodes one step from the centre, and each of those needs
    // its own neighbours, hence indices -2 to 2. At u = 0 the samples reach u = -2e-5, so the
    // evaluator is also asked for parameters just outside the edge.
    const double h = 1e-5;
    KArray U, V, T;
    kx_Redim(&U.a, 1, -2, 2);
    kx_Redim(&V.a, 1, -2, 2);
    for (int i = -2; i <= 2; ++i) {
        kx::A1(&U.a, i) = u + i * h;
        kx::A1(&V.a, i) = v + i * h;
    }
    if (!s || kx_IsSystemObject(s) || kx_GetObjectClass(s) != 3) return 0;
    // An object already marked KXOF_EVALUATING skips the table check; any other must get a valid
    // table before it is sampled.
    if (!(s->flags & KXOF_EVALUATING) && !kx_ForceValidTable(s)) return 0;
    // The offset follows the surface's unit normal, which a set orientation
    // flag reverses.
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    // Negating the offset has the same effect as reversing the normal, since S + (-o) n = S + o
    // (-n).
    if (orient) o = -o;
    if (kx_Redim(&T.a, 3, -2, 2, -2, 2, 1, 3) != 0 || !evalSurface(s, &U.a, &V.a, &T.a)) return 0;
    auto S = [&](int i, int j, int c) { return kx::A3(&T.a, i, j, c + 1); };
    // Offset point at grid node (i, j), |i|, |j| <= 1.
    auto q = [&](int i, int j, double out[3]) {
        double su[3], sv[3], n[3];
        for (int c = 0; c < 3; ++c) {
            su[c] = (S(i + 1, j, c) - S(i - 1, j, c)) / (2 * h);
            sv[c] = (S(i, j + 1, c) - S(i, j - 1, c)) / (2 * h);
        }
        kx_CrossProd(3, su, sv, n);
        // The normal is only needed for a non-zero offset. With o = 0 a point where the tangents
        // vanish or are parallel still yields S itself instead of a failure.
        if (o != 0.0 && kx_Normalize3(n, nullptr) != 0) return false;
        for (int c = 0; c < 3; ++c)
            out[c] = S(i, j, c) + (o != 0.0 ? o * n[c] : 0.0);
        return true;
    };
    double a[3], b[3], c[3], d[3];
    if (!q(0, 0, Q) || !q(1, 0, a) || !q(-1, 0, b) || !q(0, 1, c) || !q(0, -1, d)) return 0;
    for (int k = 0; k < 3; ++k) {
        // Each neighbour was offset along its own normal, so these differences include the turning
        // of the normal and not just the tangents of the base surface.
        Qu[k] = (a[k] - b[k]) / (2 * h);
        Qv[k] = (c[k] - d[k]) / (2 * h);
    }
    return 1;
}

// Limits a Newton step to less than 1/4 in size while keeping its sign and leaving small steps
// almost alone: 0.01 gives 0.00999, 1 gives 0.2425 and 10 gives 0.2499.
double damp4(double x) { return x / std::sqrt(16.0 * x * x + 1.0); }

// Solves the n x n system M x = r (row-major): 0, or 1 when singular.
int solve(int n, const std::vector<double> &M, const std::vector<double> &r, std::vector<double> &x) {
    // The right side travels as column n + 1 of the 1-based matrix, and the elimination leaves the
    // solution in that same column.
    KArray A;
    kx_Redim(&A.a, 2, 1, n, 1, n + 1);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            kx::A2(&A.a, i + 1, j + 1) = M[size_t(i * n + j)];
        kx::A2(&A.a, i + 1, n + 1) = r[size_t(i)];
    }
    if (kx_GAUSS1(n, 1, &A.a) != 0) return 1;
    x.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = kx::A2(&A.a, i + 1, n + 1);
        // A nearly singular matrix can get through the elimination with infinite or NaN values, so
        // these count as singular too. On a return of 1, x may be partly filled and must not be
        // used.
        if (!std::isfinite(x[size_t(i)])) return 1;
    }
    return 0;
}

bool isPlaneSupport(kx_OBJ s) {
    // System planes are recognised first, because the next test turns every other system object
    // away.
    if (kx_WhichSystemPlane(s)) return true;
    if (!s || kx_IsSystemObject(s)) return false;
    const int cls = kx_GetObjectClass(s);
    return cls == 5 || cls == 6;
}

} // namespace

// Sorts the supports into planes and surfaces, picks the solver for the number of planes and
// translates its result into an error code. Returns 0 with the point in out, or the code.
int intPoint(kx_OBJ o, double out[3]) {
    kx_OBJ sup[3];
    double off[3];
    for (int k = 0; k < 3; ++k) {
        sup[k] = supportOf(o, k);
        if (const int rc = readLengthReal(o, k, &off[k])) return rc;
    }
    // Planes and frames first in support order; the others from the last
    // place backwards, each offset moving with its support.
    kx_OBJ s[3];
    double d[3];
    // Supports surface A, plane B, surface C end up as s = {B, C, A}, with d permuted alike. After
    // the loop entries 0 to planes - 1 are planes and the rest are not, which the code below
    // depends on.
    int front = 0, back = 2, planes = 0;
    for (int k = 0; k < 3; ++k) {
        if (isPlaneSupport(sup[k])) {
            s[front] = sup[k];
            d[front++] = off[k];
            ++planes;
        } else {
            s[back] = sup[k];
            d[back--] = off[k];
        }
    }
    // A point-like support stands for its host surface, starting at its
    // own (u, v).
    kx_OBJ surf[3] = {nullptr, nullptr, nullptr};
    // Middle of the parameter square, used as the start for a support that is itself a surface.
    double uv[3][2] = {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}};
    for (int k = planes; k < 3; ++k) {
        surf[k] = s[k];
        if (s[k] && !kx_IsSystemObject(s[k]) && kx_GetObjectClass(s[k]) == 1) {
            kx_OBJ host = kx_GetObjectHost(s[k], 2);
            if (!host) return kx_ReportSupportError(o, s[k]);
            surf[k] = host;
        }
    }
    const kx_OBJ key[3] = {planes > 0 ? s[0] : surf[0], planes > 1 ? s[1] : surf[1],
                           planes > 2 ? s[2] : surf[2]};
    // Compares hosts, not the original supports, so two points on one surface count as duplicates.
    // Offsets play no part: the same plane given twice with different offsets is refused as well.
    if (key[0] == key[1] || key[0] == key[2] || key[1] == key[2]) return KX_ERR_INTPOINT_DUPLICATE_SUPPORTS;
    // Relative to the model size, so a model of size 10 is solved to 1e-5.
    const double tol = modelSizeOf(o) * 1e-6;
    for (int k = planes; k < 3; ++k)
        if (s[k] != surf[k]) {
            // Only supports replaced by their host get here. The table has to be valid before the
            // stored (u, v) is read, or the start could come from an outdated position.
            if (!kx_ForceValidTable(s[k])) return kx_ReportSupportError(o, s[k]);
            uv[k][0] = pointExt(s[k])->uv[0];
            uv[k][1] = pointExt(s[k])->uv[1];
        }
    // Each row holds a point of the plane in 0 to 2 and its normal in 3 to 5, the layout the
    // solvers expect.
    double pl[3][6];
    for (int k = 0; k < planes; ++k)
        if (const int rc = planeOfSupport(o, s[k], pl[k], pl[k] + 3)) return rc;
    int rc = 0;
    // The three surface solvers number their failures differently, so each case has its own
    // translation. A change to a solver's return values must be matched here.
    switch (planes) {
    case 3:
        if (kx_PlaneXPlaneXPlane(pl[0], pl[1], pl[2], d[0], d[1], d[2], out) != 0) return KX_ERR_INTPOINT_SINGULAR;
        return 0;
    case 2:
        rc = kx_IntPointPlanePlaneSurf(pl[0], pl[1], surf[2], d, uv[2], tol, out);
        if (rc == 1) return KX_ERR_INTPOINT_SINGULAR;
        if (rc == 2) return kx_ReportSupportError(o, surf[2]);
        if (rc) return KX_ERR_INTPOINT_NO_CONVERGENCE;
        return 0;
    case 1:
        rc = kx_IntPointPlaneSurfSurf(pl[0], surf[1], surf[2], d, tol, uv[1], uv[2], out);
        if (rc == 1) return kx_ReportSupportError(o, surf[1]);
        if (rc == 2) return kx_ReportSupportError(o, surf[2]);
        if (rc == 3) return KX_ERR_INTPOINT_NO_CONVERGENCE;
        if (rc) return KX_ERR_INTPOINT_SINGULAR;
        return 0;
    default:
        rc = kx_IntPointSurfSurfSurf(surf[0], surf[1], surf[2], d, tol, uv[0], uv[1], uv[2], out);
        // Results 1 to 3 name the surface that failed, counted from 1.
        if (rc >= 1 && rc <= 3) return kx_ReportSupportError(o, surf[rc - 1]);
        if (rc == 4) return KX_ERR_INTPOINT_NO_CONVERGENCE;
        if (rc) return KX_ERR_INTPOINT_SINGULAR;
        return 0;
    }
}

} // namespace kxi

using namespace kxi;

extern "C" {

// Reduces the problem to a line against one offset surface. Returns 0, 1 when the planes give no
// line, 2 when the surface fails and 3 without convergence. The incoming uv is not used: the grid
// start overwrites it.
int kx_IntPointPlanePlaneSurf(const double *plane1, const double *plane2, kx_OBJ surface,
                              const double *offsets, double *uv, double tol, double *point) {
    // The line common to the two offset planes.
    double a[6], b[6];
    std::memcpy(a, plane1, sizeof a);
    std::memcpy(b, plane2, sizeof b);
    for (int k = 0; k < 3; ++k) {
        // Moves the plane's point along its normal. The offset is a true distance only if the
        // normal has unit length.
        a[k] += offsets[0] * a[3 + k];
        b[k] += offsets[1] * b[3 + k];
    }
    double dir[3];
    kx_CrossProd(3, a + 3, b + 3, dir);
    double len = 0;
    if (kx_Normalize3(dir, &len) != 0 || len < kTiny) return 1;
    // A point of the line: the third plane through the origin along dir.
    double c[6] = {0, 0, 0, dir[0], dir[1], dir[2]};
    // The point of the line nearest the origin, as the third plane is perpendicular to the line.
    double L0[3];
    if (kx_PlaneXPlaneXPlane(a, b, c, 0.0, 0.0, 0.0, L0) != 0) return 1;
    // Start from the node of a 32 x 32 grid of the surface nearest to the
    // line, then follow the line across the offset surface (whose normal
    // keeps its rules at degenerate edges such as a pole).
    if (!kx_LineXSurfGridStart(surface, 32, 32, L0, dir, uv)) return 2;
    const int rc = kx_LineXSurfNewton(surface, offsets[2], L0, dir, tol, uv, point);
    if (rc == 1) return 2;
    if (rc == 2) return 3;
    return 0;
}

// Newton iteration on four unknowns, the (u, v) of both surfaces, and four equations: three for
// the gap between the offset points and one for the distance from the plane. uv1 and uv2 supply
// the start and receive the solution. Returns 1 or 2 for a failing surface, 3 without convergence,
// 4 when singular.
int kx_IntPointPlaneSurfSurf(const double *plane, kx_OBJ surface1, kx_OBJ surface2, const double *offsets,
                             double tol, double *uv1, double *uv2, double *point) {
    double P[3], N[3];
    for (int k = 0; k < 3; ++k) {
        N[k] = plane[3 + k];
        P[k] = plane[k] + offsets[0] * N[k];
    }
    // Start parameters of each step, kept for the cycle test below.
    std::vector<std::vector<double>> rows;
    double bestE = 1e308, bestPt[3] = {0, 0, 0}, bestPar[4] = {0, 0, 0, 0};
    int result = 3;
    for (int k = 1; k <= 30; ++k) {
        rows.push_back({uv1[0], uv1[1], uv2[0], uv2[1]});
        double Q1[3], Q1u[3], Q1v[3], Q2[3], Q2u[3], Q2v[3];
        if (!offsetSurfacePoint(surface1, uv1[0], uv1[1], offsets[1], Q1, Q1u, Q1v)) {
            result = 1;
            break;
        }
        if (!offsetSurfacePoint(surface2, uv2[0], uv2[1], offsets[2], Q2, Q2u, Q2v)) {
            result = 2;
            break;
        }
        double D[3], mid[3];
        for (int c = 0; c < 3; ++c) {
            D[c] = Q1[c] - Q2[c];
            mid[c] = 0.5 * (Q1[c] + Q2[c]);
        }
        double q[3];
        kx_MakeVector3(P, Q1, q);
        const double f = kx_DotProduct(0, 2, q, N);
        // The error is the largest of the distance from the plane and the three gap components.
        double e = std::fabs(f);
        for (double dc : D)
            e = std::fmax(e, std::fabs(dc));
        if (k == 1 || e < bestE) {
            bestE = e;
            std::memcpy(bestPt, mid, sizeof mid);
            const double par[4] = {uv1[0], uv1[1], uv2[0], uv2[1]};
            std::memcpy(bestPar, par, sizeof par);
        }
        std::memcpy(point, mid, sizeof mid);
        // Aims a hundred times tighter than the tolerance; the looser test after the loop accepts
        // what falls short of that. At least one step is tried, even from a good start.
        if (e < 0.01 * tol && k > 1) {
            result = 0;
            break;
        }
        std::vector<double> M(16, 0.0), r(4), x;
        for (int c = 0; c < 3; ++c) {
            // The second surface enters with a minus sign because the gap is Q1 - Q2.
            M[size_t(4 * c)] = Q1u[c];
            M[size_t(4 * c + 1)] = Q1v[c];
            M[size_t(4 * c + 2)] = -Q2u[c];
            M[size_t(4 * c + 3)] = -Q2v[c];
            r[size_t(c)] = -D[c];
        }
        M[12] = kx_DotProduct(0, 2, Q1u, N);
        M[13] = kx_DotProduct(0, 2, Q1v, N);
        r[3] = -f;
        if (solve(4, M, r, x)) {
            result = 4;
            break;
        }
        uv1[0] += damp4(x[0]);
        uv1[1] += damp4(x[1]);
        uv2[0] += damp4(x[2]);
        uv2[1] += damp4(x[3]);
        if (k == 30) {
            result = 3;
            break;
        }
        // From step 11 on, looks for parameters that repeat with a period of 1 to 4 steps. The
        // history then has at least 12 rows, so comparing the last p rows with the p before them
        // stays in range.
        if (k >= 11) {
            const std::vector<double> cur{uv1[0], uv1[1], uv2[0], uv2[1]};
            rows.back() = rows.back(); // the row of this step holds its start
            std::vector<std::vector<double>> hist = rows;
            hist.push_back(cur);
            const int h = int(hist.size());
            for (int p = 1; p <= std::min(4, k / 2); ++p) {
                bool cycle = true;
                for (int r0 = 0; r0 < p && cycle; ++r0)
                    for (int c = 0; c < 4; ++c)
                        if (std::fabs(hist[size_t(h - 1 - r0)][size_t(c)] -
                                      hist[size_t(h - 1 - r0 - p)][size_t(c)]) > 1e-8)
                            cycle = false;
                if (cycle) {
                    // Restarts from the mean of the cycle: a u that swings between 0.4 and 0.6
                    // continues from 0.5. Period 1 means the parameters stand still, and nothing
                    // is changed.
                    if (p > 1) {
                        double mean[4] = {0, 0, 0, 0};
                        for (int r0 = 0; r0 < p; ++r0)
                            for (int c = 0; c < 4; ++c)
                                mean[c] += hist[size_t(h - 1 - r0)][size_t(c)] / p;
                        uv1[0] = mean[0];
                        uv1[1] = mean[1];
                        uv2[0] = mean[2];
                        uv2[1] = mean[3];
                    }
                    // Leaves only the search over p, so the shortest period wins and the iteration
                    // goes on.
                    break;
                }
            }
        }
    }
    // The best step seen decides, whatever ended the loop: a later surface failure or singular
    // matrix does not spoil a point already within tolerance. If the very first evaluation fails,
    // bestE is still 1e308 and the failure is returned.
    if (bestE < tol) {
        uv1[0] = bestPar[0];
        uv1[1] = bestPar[1];
        uv2[0] = bestPar[2];
        uv2[1] = bestPar[3];
        std::memcpy(point, bestPt, sizeof bestPt);
        return 0;
    }
    return result;
}

// Newton iteration on six unknowns, with the first offset surface matched to the second and to the
// third. Returns 0, the number of a failing surface (1 to 3), 4 without convergence or 5 when
// singular.
int kx_IntPointSurfSurfSurf(kx_OBJ surface1, kx_OBJ surface2, kx_OBJ surface3, const double *offsets,
                            double tol, double *uv1, double *uv2, double *uv3, double *point) {
    kx_OBJ s[3] = {surface1, surface2, surface3};
    double *uv[3] = {uv1, uv2, uv3};
    for (int k = 1; k <= 30; ++k) {
        double Q[3][3], Qu[3][3], Qv[3][3];
        for (int i = 0; i < 3; ++i)
            if (!offsetSurfacePoint(s[i], uv[i][0], uv[i][1], offsets[i], Q[i], Qu[i], Qv[i])) return i + 1;
        // The result is the point on the first surface, stored on each pass before the test, so on
        // success it belongs to the current parameters.
        std::memcpy(point, Q[0], 3 * sizeof(double));
        double D12[3], D13[3], e = 0;
        for (int c = 0; c < 3; ++c) {
            D12[c] = Q[0][c] - Q[1][c];
            D13[c] = Q[0][c] - Q[2][c];
            e = std::fmax(e, std::fmax(std::fabs(D12[c]), std::fabs(D13[c])));
        }
        if (e <= tol && k > 1) return 0;
        std::vector<double> M(36, 0.0), r(6), x;
        for (int c = 0; c < 3; ++c) {
            // Columns run u1, v1, u2, v2, u3, v3. The upper three rows leave the third surface's
            // columns zero, the lower three the second's.
            double *row = &M[size_t(6 * c)];
            row[0] = Qu[0][c];
            row[1] = Qv[0][c];
            row[2] = -Qu[1][c];
            row[3] = -Qv[1][c];
            r[size_t(c)] = -D12[c];
            double *row2 = &M[size_t(6 * (c + 3))];
            row2[0] = Qu[0][c];
            row2[1] = Qv[0][c];
            row2[4] = -Qu[2][c];
            row2[5] = -Qv[2][c];
            r[size_t(c + 3)] = -D13[c];
        }
        if (solve(6, M, r, x)) return 5;
        for (int i = 0; i < 3; ++i) {
            uv[i][0] += damp4(x[size_t(2 * i)]);
            uv[i][1] += damp4(x[size_t(2 * i + 1)]);
        }
    }
    return 4;
}

} // extern "C"
