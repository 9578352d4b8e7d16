// Projection of points onto surfaces: the start search over the point
// table, the damped Newton step, the two-pass driver and the detectors of
// periodic oscillation in an iteration history.
#include <cmath>
#include <cstring>

#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "services/surface_geometry.h"

using namespace kxi;

namespace {

constexpr int kSteps = 40;

double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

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
    const double q[3] = {0, uv[0], uv[1]};
    double p4[4], ru4[4], rv4[4], ruu[4], ruv[4], rvv[4];
    if (!surfacePtLevel2FromTable(s, grid, q, p4, ru4, rv4, ruu, ruv, rvv)) return 1;
    double Su[3], Sv[3];
    if (!kx_SurfacePtLevel1(s, uv, S, Su, Sv)) return 1;
    double N[3] = {Su[1] * Sv[2] - Su[2] * Sv[1], Su[2] * Sv[0] - Su[0] * Sv[2],
                   Su[0] * Sv[1] - Su[1] * Sv[0]};
    double len = 0;
    kx_Normalize3(N, &len);
    int32_t orient = 0;
    kx_GetObjectOrient(s, &orient);
    if (orient)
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
    KArray A;
    kx_Redim(&A, 2, 1, 2, 1, 3);
    kx::A2(&A, 1, 1) = dot3(d, ruu + 1) - dot3(Su, Su);
    kx::A2(&A, 1, 2) = dot3(d, ruv + 1) - dot3(Su, Sv);
    kx::A2(&A, 2, 1) = kx::A2(&A, 1, 2);
    kx::A2(&A, 2, 2) = dot3(d, rvv + 1) - dot3(Sv, Sv);
    kx::A2(&A, 1, 3) = -dot3(d, Su);
    kx::A2(&A, 2, 3) = -dot3(d, Sv);
    if (kx_SVDSolveSquare(2, 1, 1e-12, &A) != 0) return 1;
    const double du = kx::A2(&A, 1, 3), dv = kx::A2(&A, 2, 3);
    const double L = std::sqrt(du * du + dv * dv), f = 1.0 / std::sqrt(1.0 + 16.0 * L * L);
    uv[0] += f * du;
    uv[1] += f * dv;
    *step = f * L;
    for (int k = 0; k < 3; ++k)
        S[k] += f * du * Su[k] + f * dv * Sv[k];
    return 0;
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
    double history[kSteps + 1][2];
    history[0][0] = uv[0];
    history[0][1] = uv[1];
    int pending = 0;
    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 2 && !kx_SurfClearStart(s, P, uv)) return KX_ERR_SUPPORT_IN_ERROR;
        pending = 0;
        for (int k = 1; k <= kSteps; ++k) {
            double S[3], dn = 0, rt = 0, step = 0;
            const int r = kx_ProjectPtOnSurfStep(s, grid, P, tol, uv, S, &dn, &rt, &step);
            if (r == -1) return 0;
            if (r == 1) {
                pending = KX_ERR_SUPPORT_IN_ERROR;
                break;
            }
            if (pass == 2 && k == kSteps) return KX_ERR_PROJECTION_NO_CONVERGENCE;
            if (step < 1e-6) return 0;
            history[k][0] = uv[0];
            history[k][1] = uv[1];
            if (k > 10 && kx_DetectUVCycle(k, history, 1e-6, uv)) {
                double Q[3], N[3];
                if (kx_SurfaceNormal(s, uv, Q, N) == 0) {
                    double d[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
                    const double dn2 = dot3(d, N);
                    for (int c = 0; c < 3; ++c)
                        d[c] -= dn2 * N[c];
                    if (std::sqrt(dot3(d, d)) < tol) return 0;
                }
            }
        }
    }
    return pending;
}

} // extern "C"
