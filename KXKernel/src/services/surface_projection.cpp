// Projection of points onto surfaces: the start search over the point
// table, the damped Newton step, the two-pass driver and the detectors of
// periodic oscillation in an iteration history. A surface with an exact
// form gives the step its point and derivatives to second order in one
// evaluation without allocation, so that the iteration runs to the
// rounding floor at little cost.
#include <algorithm>
#include <cmath>

#include "eval/eval_toolkit.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "services/surface_geometry.h"

using namespace kxi;

namespace {

constexpr int kSteps = 40;
// A step below kNear means the iterate lies in the basin where the Newton
// step converges; the iteration goes on until the step falls below
// kConverged or stops shrinking (the rounding floor), at most kPolish more
// steps.
constexpr double kNear = 1e-6;
constexpr double kConverged = 1e-13;
constexpr int kPolish = 8;

double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Point and partial derivatives to second order at one (u, v).
struct Derivs {
    double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
};

// The surface as the step reads it: its exact form where it has one (the
// same form the surface dispatcher evaluates), else its point table for the
// second derivatives and the dispatcher for the point and first derivatives.
struct StepSurface {
    kx_OBJ s = nullptr;
    const s_Array *grid = nullptr;
    const NURBSurface *form = nullptr;
    bool flip = false;
};

StepSurface stepSurface(kx_OBJ s, const s_Array *grid) {
    StepSurface t;
    t.s = s;
    t.grid = grid;
    t.form = exactSurfaceForm(s);
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    t.flip = orient != 0;
    return t;
}

bool formDerivs(const NURBSurface *form, const double uv[2], Derivs &D) {
    // One-pair views over stack memory: no allocation on this path.
    int32_t lo1[1] = {0}, hi1[1] = {0}, lo3[3] = {0, 0, 1}, hi3[3] = {0, 5, 3};
    double u = uv[0], v = uv[1], r[18];
    s_Array U{kx_ARRAY_REAL, 1, lo1, hi1, &u}, V{kx_ARRAY_REAL, 1, lo1, hi1, &v};
    s_Array R{kx_ARRAY_REAL, 3, lo3, hi3, r};
    if (kx_NURBSurfEvalPoints(form, &U, &V, 2, &R, nullptr, nullptr) != 0) return false;
    double *dst[6] = {D.S, D.Su, D.Sv, D.Suu, D.Suv, D.Svv};
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 3; ++c)
            dst[k][c] = r[3 * k + c];
    return true;
}

bool derivs(const StepSurface &t, const double uv[2], Derivs &D) {
    if (t.form) return formDerivs(t.form, uv, D);
    const double q[3] = {0, uv[0], uv[1]};
    double p4[4], ru4[4], rv4[4], ruu[4], ruv[4], rvv[4];
    if (!surfacePtLevel2FromTable(t.s, t.grid, q, p4, ru4, rv4, ruu, ruv, rvv)) return false;
    if (!kx_SurfacePtLevel1(t.s, uv, D.S, D.Su, D.Sv)) return false;
    for (int c = 0; c < 3; ++c) {
        D.Suu[c] = ruu[c + 1];
        D.Suv[c] = ruv[c + 1];
        D.Svv[c] = rvv[c + 1];
    }
    return true;
}

// Least-squares solution of the symmetric system [[a, b], [b, c]] x = r:
// eigenvalues below 1e-12 times the largest are dropped, as a singular
// value decomposition with that threshold drops them.
void solveSymmetric2(double a, double b, double c, const double r[2], double x[2]) {
    const double det = a * c - b * b;
    if (std::fabs(det) > 1e-6 * (a * a + 2 * b * b + c * c)) {
        x[0] = (c * r[0] - b * r[1]) / det;
        x[1] = (a * r[1] - b * r[0]) / det;
        return;
    }
    const double th = 0.5 * std::atan2(2 * b, a - c), cs = std::cos(th), sn = std::sin(th);
    const double l1 = a * cs * cs + 2 * b * cs * sn + c * sn * sn,
                 l2 = a * sn * sn - 2 * b * cs * sn + c * cs * cs;
    const double big = std::max(std::fabs(l1), std::fabs(l2));
    x[0] = x[1] = 0.0;
    if (big == 0.0) return;
    if (std::fabs(l1) > 1e-12 * big) {
        const double f = (cs * r[0] + sn * r[1]) / l1;
        x[0] += f * cs;
        x[1] += f * sn;
    }
    if (std::fabs(l2) > 1e-12 * big) {
        const double f = (-sn * r[0] + cs * r[1]) / l2;
        x[0] -= f * sn;
        x[1] += f * cs;
    }
}

// The step; *regular, when given, tells whether S_u x S_v gave the normal
// (false where the parameterisation degenerates, as at a pole).
int projectStep(const StepSurface &t, const double P[3], double tol, double uv[2], double S[3], double *dn,
                double *rt, double *step, bool *regular = nullptr) {
    Derivs D;
    if (!derivs(t, uv, D)) return 1;
    for (int c = 0; c < 3; ++c)
        S[c] = D.S[c];
    const double *Su = D.Su, *Sv = D.Sv;
    double N[3] = {Su[1] * Sv[2] - Su[2] * Sv[1], Su[2] * Sv[0] - Su[0] * Sv[2],
                   Su[0] * Sv[1] - Su[1] * Sv[0]};
    double len = 0;
    kx_Normalize3(N, &len);
    if (regular) *regular = len > 1e-10 * std::fmax(dot3(Su, Su), dot3(Sv, Sv));
    if (t.flip)
        for (double &x : N)
            x = -x;
    const double d[3] = {P[0] - S[0], P[1] - S[1], P[2] - S[2]};
    *dn = dot3(d, N);
    double R[3];
    for (int k = 0; k < 3; ++k)
        R[k] = d[k] - *dn * N[k];
    *rt = std::sqrt(dot3(R, R));
    if (*rt <= tol) {
        *step = 0.0;
        return -1;
    }
    const double r[2] = {-dot3(d, Su), -dot3(d, Sv)};
    double x[2];
    solveSymmetric2(dot3(d, D.Suu) - dot3(Su, Su), dot3(d, D.Suv) - dot3(Su, Sv),
                    dot3(d, D.Svv) - dot3(Sv, Sv), r, x);
    const double du = x[0], dv = x[1];
    if (!std::isfinite(du) || !std::isfinite(dv)) return 1;
    const double L = std::sqrt(du * du + dv * dv), f = 1.0 / std::sqrt(1.0 + 16.0 * L * L);
    uv[0] += f * du;
    uv[1] += f * dv;
    *step = f * L;
    for (int k = 0; k < 3; ++k)
        S[k] += f * du * Su[k] + f * dv * Sv[k];
    return 0;
}

// Whether the surface closes on itself across its edges in u (d = 0) or v
// (d = 1): the table's first and last rows in that direction coincide.
bool closesIn(const s_Array *grid, int nu, int nv, int d, double e) {
    const int n = d == 0 ? nv : nu;
    for (int k = 0; k <= n; ++k) {
        double d2 = 0;
        for (int c = 1; c <= 3; ++c) {
            const double g = d == 0 ? kx::A3(grid, 0, k, c) - kx::A3(grid, nu, k, c)
                                    : kx::A3(grid, k, 0, c) - kx::A3(grid, k, nv, c);
            d2 += g * g;
        }
        if (d2 > e * e) return false;
    }
    return true;
}

} // namespace

extern "C" {

int kx_SurfClearStart(kx_OBJ surface, const double point[3], double uv[2]) {
    kx_OBJ s = surface;
    if (!surface || resolveSelection(surface, 's', Report::Silent, &s)) return 0;
    int nu = 0, nv = 0;
    const s_Array *T = kx_GetSurfaceTable(s, &nu, &nv);
    if (!T || nu <= 0 || nv <= 0) return 0;
    int bi = 0, bj = 0;
    double best = 0;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            double d2 = 0;
            for (int c = 1; c <= 3; ++c) {
                const double d = point[c - 1] - kx::A3(T, i, j, c);
                d2 += d * d;
            }
            if ((i == 0 && j == 0) || d2 < best) {
                best = d2;
                bi = i;
                bj = j;
            }
        }
    uv[0] = double(bi) / nu;
    uv[1] = double(bj) / nv;
    return 1;
}

int kx_ProjectPtOnSurfStep(kx_OBJ surface, const s_Array *grid, const double P[3], double tol, double uv[2],
                           double S[3], double *dn, double *rt, double *step) {
    kx_OBJ s = surface;
    if (!surface || resolveSelection(surface, 's', Report::Silent, &s)) return 1;
    return projectStep(stepSurface(s, grid), P, tol, uv, S, dn, rt, step);
}

int kx_DetectUVCycle(int k, const double (*h)[2], double tol, double uv[2]) {
    const int maxP = k / 2 < 4 ? k / 2 : 4;
    for (int p = 1; p <= maxP; ++p) {
        bool same = true;
        for (int e = k; e > k - p && same; --e)
            same = std::fabs(h[e][0] - h[e - p][0]) <= tol && std::fabs(h[e][1] - h[e - p][1]) <= tol;
        if (!same) continue;
        uv[0] = uv[1] = 0.0;
        for (int e = k; e > k - p; --e) {
            uv[0] += h[e][0] / p;
            uv[1] += h[e][1] / p;
        }
        return p;
    }
    return 0;
}

int kx_DetectStateCycle(int k, const s_Array *H, double tol, double *state) {
    // The newest state is row lower + k: a count beyond the rows held is no cycle.
    if (!H || !state || k < 2 || k > H->upper[0] - H->lower[0]) return 0;
    const int lo = H->lower[0], m = H->upper[1];
    const int maxP = k / 2 < 4 ? k / 2 : 4;
    for (int p = 1; p <= maxP; ++p) {
        bool same = true;
        for (int e = k; e > k - p && same; --e)
            for (int c = 0; c <= m && same; ++c)
                same = std::fabs(kx::A2(H, lo + e, c) - kx::A2(H, lo + e - p, c)) <= tol;
        if (!same) continue;
        for (int c = 0; c <= m; ++c)
            state[c] = 0.0;
        for (int e = k; e > k - p; --e)
            for (int c = 0; c <= m; ++c)
                state[c] += kx::A2(H, lo + e, c) / p;
        return p;
    }
    return 0;
}

int kx_PrjPtOnSf(kx_OBJ surface, const double P[3], double tol, double uv[2]) {
    kx_OBJ s = surface;
    if (!surface || resolveSelection(surface, 's', Report::Silent, &s)) return KX_ERR_SUPPORT_IN_ERROR;
    int nu = 0, nv = 0;
    const s_Array *grid = kx_GetSurfaceTable(s, &nu, &nv);
    if (!grid) return KX_ERR_SUPPORT_IN_ERROR;
    const StepSurface t = stepSurface(s, grid);
    // The nearest node of the point table: a foot off the parameter square
    // that lies farther from P than that node is a critical point of the
    // surface's continuation (the far side of a sphere), not the foot on the
    // patch, and is not taken as the answer. Only a foot off the square asks
    // for it, so the table is searched then, once a call.
    double nodeD2 = -1;
    auto nearestNodeD2 = [&]() {
        if (nodeD2 >= 0) return nodeD2;
        for (int i = 0; i <= nu; ++i)
            for (int j = 0; j <= nv; ++j) {
                double d2 = 0;
                for (int c = 1; c <= 3; ++c) {
                    const double d = P[c - 1] - kx::A3(grid, i, j, c);
                    d2 += d * d;
                }
                if (nodeD2 < 0 || d2 < nodeD2) nodeD2 = d2;
            }
        return nodeD2;
    };
    int closed[2] = {-1, -1}; // whether the surface closes across its edges in u, in v; -1 not yet known
    auto closes = [&](int d) {
        if (closed[d] < 0) closed[d] = closesIn(grid, nu, nv, d, kx_NONDIM_TOL * kx_GetObjectSize(s));
        return closed[d] == 1;
    };
    auto onThePatch = [&]() {
        constexpr double kEdge = 1e-9;
        if (uv[0] >= -kEdge && uv[0] <= 1 + kEdge && uv[1] >= -kEdge && uv[1] <= 1 + kEdge) {
            // A rounding beyond a seam: onto the seam's edge on the side
            // the foot was found from.
            for (int d = 0; d < 2; ++d)
                if ((uv[d] < 0.0 || uv[d] > 1.0) && closes(d)) uv[d] = std::clamp(uv[d], 0.0, 1.0);
            return true;
        }
        double Q[3];
        if (!kx_SurfacePt(s, uv, Q)) return false;
        const double d[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
        return std::sqrt(dot3(d, d)) <= std::sqrt(std::fmax(nearestNodeD2(), 0.0)) + tol;
    };
    // A closed surface's tables may meet at its seam with a slight crease
    // (their derivatives there, taken from either side, differ a little): from
    // outside, the step on either side then heads across the seam for a
    // foot a hair beyond it, and the iteration cycles there, off the square,
    // without one. An iterate that leaves the square across the seam of a
    // direction in which the surface closes, where a step from the same
    // place on the far side heads across it too (or stops there), has its
    // nearest point on the seam: it is put back onto the edge it crossed.
    // Elsewhere (a foot past the seam on the far side, an open edge) the
    // iteration goes on as it was.
    auto acrossTheSeam = [&](const double before[2], double *step) {
        for (int d = 0; d < 2; ++d) {
            if (uv[d] >= 0.0 && uv[d] <= 1.0) continue;
            if (!closes(d)) continue;
            const double edge = uv[d] < 0.0 ? 0.0 : 1.0;
            double far[2] = {uv[0], uv[1]}, S[3], dn = 0, rt = 0, st = 0;
            far[d] = 1.0 - edge;
            const int r = projectStep(t, P, tol, far, S, &dn, &rt, &st);
            if (r == 1 || (r == 0 && (edge == 0.0 ? far[d] <= 1.0 : far[d] >= 0.0))) continue;
            uv[d] = edge;
            *step = std::hypot(uv[0] - before[0], uv[1] - before[1]);
        }
    };
    double history[kSteps + 1][2];
    history[0][0] = uv[0];
    history[0][1] = uv[1];
    int pending = 0;
    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 2) {
            if (!kx_SurfClearStart(s, P, uv)) return KX_ERR_SUPPORT_IN_ERROR;
            // A node on a collapsed edge (a pole) stands for every u (or v)
            // along it and gives the step no direction to follow: start from
            // the middle of the nearest cell instead.
            double Q[3], su[3], sv[3];
            if (kx_SurfacePtLevel1(s, uv, Q, su, sv)) {
                const double n[3] = {su[1] * sv[2] - su[2] * sv[1], su[2] * sv[0] - su[0] * sv[2],
                                     su[0] * sv[1] - su[1] * sv[0]};
                const double e = 10 * kx_NONDIM_TOL * kx_GetObjectSize(s);
                if (std::sqrt(dot3(n, n)) <= e * std::sqrt(dot3(su, su) + dot3(sv, sv))) {
                    double best = -1;
                    for (int i = 0; i < nu; ++i)
                        for (int j = 0; j < nv; ++j) {
                            double d2 = 0;
                            for (int c = 1; c <= 3; ++c) {
                                const double m =
                                    0.25 * (kx::A3(grid, i, j, c) + kx::A3(grid, i + 1, j, c) +
                                            kx::A3(grid, i, j + 1, c) + kx::A3(grid, i + 1, j + 1, c));
                                d2 += (P[c - 1] - m) * (P[c - 1] - m);
                            }
                            if (best < 0 || d2 < best) {
                                best = d2;
                                uv[0] = (i + 0.5) / nu;
                                uv[1] = (j + 0.5) / nv;
                            }
                        }
                }
            }
        }
        pending = 0;
        int polish = 0; // steps taken since the step fell below kNear
        double last = 0;
        bool regular = true;
        // Where S_u x S_v degenerates (a pole) the gradient vanishes along
        // the collapsed edge whatever the point: the iteration stalls there
        // without P - S being normal to the surface. Such a stall is a foot
        // only when P - S lies along the normal the surface reports there.
        auto stalledOffTheNormal = [&]() {
            if (regular) return false;
            double Q[3], N[3];
            if (kx_SurfaceNormal(s, uv, Q, N) != 0) return true;
            double d[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
            const double along = dot3(d, N);
            for (int c = 0; c < 3; ++c)
                d[c] -= along * N[c];
            return std::sqrt(dot3(d, d)) > std::fmax(tol, 1e-9 * (1.0 + std::fabs(along)));
        };
        bool stalled = false, offPatch = false;
        // A foot where the distance to P is largest along some direction of
        // the surface (the far side of a closed or curved patch, reached from
        // a start across from P: there the step has nothing to follow either)
        // is a foot of a perpendicular but not the point's projection when a
        // node of the table lies nearer to P: the first pass gives it up and
        // the second starts from that node.
        auto fartherCritical = [&]() {
            Derivs D;
            if (!derivs(t, uv, D)) return false;
            const double d[3] = {P[0] - D.S[0], P[1] - D.S[1], P[2] - D.S[2]};
            const double a = dot3(D.Su, D.Su) - dot3(d, D.Suu), b = dot3(D.Su, D.Sv) - dot3(d, D.Suv),
                         c = dot3(D.Sv, D.Sv) - dot3(d, D.Svv);
            const double least = 0.5 * (a + c) - std::hypot(0.5 * (a - c), b);
            if (!(least < -1e-6 * (dot3(D.Su, D.Su) + dot3(D.Sv, D.Sv)))) return false;
            return std::sqrt(dot3(d, d)) > std::sqrt(std::fmax(nearestNodeD2(), 0.0)) + tol;
        };
        // A foot found: the answer when it lies on the patch (or nearer than
        // its nearest node) and, in the first pass, is no farthest point,
        // else the pass ends without one.
        auto found = [&]() {
            if (onThePatch() && !(pass == 1 && fartherCritical())) return true;
            offPatch = true;
            return false;
        };
        for (int k = 1; k <= kSteps; ++k) {
            double S[3], dn = 0, rt = 0, step = 0;
            const double before[2] = {uv[0], uv[1]};
            const int r = projectStep(t, P, tol, uv, S, &dn, &rt, &step, &regular);
            if (r == 0) acrossTheSeam(before, &step);
            if (r == -1) {
                if (found()) return 0;
                break;
            }
            if (r == 1) {
                // Once at the foot to within kNear, a failure of a
                // polishing step leaves the foot found before it.
                if (polish) {
                    if (found()) return 0;
                    break;
                }
                pending = KX_ERR_SUPPORT_IN_ERROR;
                break;
            }
            if (polish || step < kNear) {
                // Converged: the step is at the rounding floor, has stopped
                // shrinking, or the polishing steps are spent.
                if (step < kConverged || (polish && step > 0.5 * last) || polish == kPolish || k == kSteps) {
                    if (stalledOffTheNormal())
                        stalled = true;
                    else if (found())
                        return 0;
                    break;
                }
                ++polish;
                last = step;
                continue;
            }
            if (pass == 2 && k == kSteps) return KX_ERR_PROJECTION_NO_CONVERGENCE;
            history[k][0] = uv[0];
            history[k][1] = uv[1];
            if (k > 10 && kx_DetectUVCycle(k, history, 1e-6, uv)) {
                double Q[3], N[3];
                if (kx_SurfaceNormal(s, uv, Q, N) == 0) {
                    double d[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
                    const double dn2 = dot3(d, N);
                    for (int c = 0; c < 3; ++c)
                        d[c] -= dn2 * N[c];
                    if (std::sqrt(dot3(d, d)) < tol && found()) return 0;
                    if (offPatch) break;
                }
            }
        }
        if (stalled || offPatch) {
            if (pass == 2) return KX_ERR_PROJECTION_NO_CONVERGENCE;
            pending = KX_ERR_PROJECTION_NO_CONVERGENCE;
        }
    }
    return pending;
}

} // extern "C"
