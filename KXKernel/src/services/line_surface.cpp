// Intersection of an infinite line with a surface, optionally offset along
// its normal: starts from an even grid or from the cells of the point
// table, and a damped Newton iteration across the line.
#include <cmath>
#include <cstring>

#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/predicates.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

using namespace kxi;

namespace {

// Step limit of the Newton iteration, which also sizes its parameter history.
constexpr int kSteps = 40;

double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

extern "C" {

// Writes the parameters of the node nearest to the line into uv and returns the evaluator's
// result; when that is 0, uv is left alone. nu and nv must be positive, as they divide. A 32 x 32
// grid means 33 x 33 nodes, and on a tie the first one stays.
int kx_LineXSurfGridStart(kx_OBJ s, int nu, int nv, const double P[3], const double D[3], double uv[2]) {
    KArray U, V, R;
    kx_Redim(&U, 1, 0, nu);
    kx_Redim(&V, 1, 0, nv);
    for (int i = 0; i <= nu; ++i)
        kx::A1(&U, i) = double(i) / nu;
    for (int j = 0; j <= nv; ++j)
        kx::A1(&V, j) = double(j) / nv;
    kx_Redim(&R, 3, 0, nu, 0, nv, 1, 3);
    const int ok = kx_Surface(s, &U, &V, 0, &R);
    if (!ok) return ok;
    int bi = 0, bj = 0;
    double best = 0;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const double p[3] = {kx::A3(&R, i, j, 1), kx::A3(&R, i, j, 2), kx::A3(&R, i, j, 3)};
            const double d = kx_DistPt2LineSqr2(p, P, D);
            if ((i == 0 && j == 0) || d < best) {
                best = d;
                bi = i;
                bj = j;
            }
        }
    uv[0] = double(bi) / nu;
    uv[1] = double(bj) / nv;
    return ok;
}

// Treats each table cell as a flat parallelogram and takes the line's hit nearest to P. Without a
// table or an acceptable hit the start stays at (0.5, 0.5).
void kx_LineXSurfTableStart(kx_OBJ s, const double P[3], const double D[3], double uv[2]) {
    uv[0] = uv[1] = 0.5;
    int nu = 0, nv = 0;
    const s_Array *T = kx_GetSurfaceTable(s, &nu, &nv);
    if (!T) return;
    bool found = false;
    double best = 0;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            double rec[12], A[3], B[3], C[3];
            for (int c = 0; c < 3; ++c) {
                A[c] = kx::A3(T, i, j, c + 1);
                B[c] = kx::A3(T, i + 1, j, c + 1);
                C[c] = kx::A3(T, i, j + 1, c + 1);
            }
            // Spanned by three corners of the cell; the fourth is ignored, so the hit is only an
            // estimate.
            kx_InitParallelogram(A, B, C, rec);
            double ab[2], hit[3];
            if (kx_LineXParallelogram(P, D, rec, ab, hit) != 0) continue;
            // Hits up to 1.1 cells outside are kept, since the flat cell only approximates the
            // curved patch.
            if (!(ab[0] > -1.1 && ab[0] < 2.1 && ab[1] > -1.1 && ab[1] < 2.1)) continue;
            const double d2 = kx_DistPtPt2(P, hit);
            if (!found || d2 < best) {
                found = true;
                best = d2;
                // Cell 3 of 10 hit at 0.5 gives 0.35. A hit outside an edge cell can give a value
                // below 0 or above 1.
                uv[0] = (i + ab[0]) / nu;
                uv[1] = (j + ab[1]) / nv;
                if (d2 < kx_TINY * kx_TINY) return;
            }
        }
}

// Returns 0 once the offset point lies within tol of the line, 1 when an evaluation or the linear
// solve fails and 2 when the steps run out. D must have unit length, because the projection below
// does not divide by its length.
int kx_LineXSurfNewton(kx_OBJ s, double h, const double P[3], const double D[3], double tol, double uv[2],
                       double point[3]) {
    const double tol2 = tol * tol;
    double S[3], N[3] = {0, 0, 0}, Q[3];
    if (!kx_EvalSurface(s, uv, 1, S)) return 1;
    // Without an offset no normal is asked for, so a point lacking one is no obstacle.
    if (h != 0.0) {
        double p[3];
        if (kx_SurfaceNormal(s, uv, p, N) != 0) return 1;
    }
    for (int k = 0; k < 3; ++k)
        Q[k] = S[k] + h * N[k];
    double w[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
    const double wd = dot3(w, D);
    // What remains of w after removing its part along the line, so its length is the distance from
    // the line.
    double r[3] = {w[0] - wd * D[0], w[1] - wd * D[1], w[2] - wd * D[2]};
    if (dot3(r, r) < tol2) {
        if (point) std::memcpy(point, Q, sizeof Q);
        return 0;
    }
    // One entry more than the steps, as entry 0 holds the start.
    double history[kSteps + 1][2];
    history[0][0] = uv[0];
    history[0][1] = uv[1];
    double axes[9];
    kx_AnyFrameFromUVector(D, axes);
    // Only the two directions across the line are used. The position along it is free, which
    // leaves two equations for u and v.
    const double *E2 = axes + 3, *E3 = axes + 6;
    for (int k = 1; k <= kSteps; ++k) {
        double Su[3], Sv[3], Nu[3] = {0, 0, 0}, Nv[3] = {0, 0, 0};
        if (!kx_SurfacePtLevel1(s, uv, S, Su, Sv)) return 1;
        if (h != 0.0 && kx_DerivsOfUnitNormal1(s, uv, N, Nu, Nv) > 0) return 1;
        double Qu[3], Qv[3];
        for (int c = 0; c < 3; ++c) {
            Q[c] = S[c] + h * N[c];
            Qu[c] = Su[c] + h * Nu[c];
            Qv[c] = Sv[c] + h * Nv[c];
            w[c] = P[c] - Q[c];
        }
        const double a = dot3(E2, w), b = dot3(E3, w);
        if (a * a + b * b < tol2) {
            if (point) std::memcpy(point, Q, sizeof Q);
            return 0;
        }
        // Both tangents are shorter than 1e-6, so no step can be computed. The parameters are
        // pulled towards the middle instead: 0 becomes 0.025, 1 becomes 0.975 and 0.5 stays.
        if (dot3(Qu, Qu) < 1e-12 && dot3(Qv, Qv) < 1e-12) {
            uv[0] = 0.95 * uv[0] + 0.025;
            uv[1] = 0.95 * uv[1] + 0.025;
        } else {
            KArray A, X;
            kx_Redim(&A, 2, 1, 2, 1, 3);
            kx::A2(&A, 1, 1) = dot3(E2, Qu);
            kx::A2(&A, 1, 2) = dot3(E2, Qv);
            kx::A2(&A, 2, 1) = dot3(E3, Qu);
            kx::A2(&A, 2, 2) = dot3(E3, Qv);
            kx::A2(&A, 1, 3) = a;
            kx::A2(&A, 2, 3) = b;
            if (kx_SVDSolve(2, 2, 1, &A, kx_TINY, &X) != 0) return 1;
            const double du = kx::A2(&X, 1, 1), dv = kx::A2(&X, 2, 1);
            // Keeps each step below 0.333: a du of 0.333 is cut to about 0.235, while 0.01 hardly
            // changes.
            uv[0] += du / std::sqrt(1 + (du / 0.333) * (du / 0.333));
            uv[1] += dv / std::sqrt(1 + (dv / 0.333) * (dv / 0.333));
        }
        history[k][0] = uv[0];
        history[k][1] = uv[1];
        if (k > 10) kx_DetectUVCycle(k, history, 1e-6, uv);
    }
    // The point belongs to the last evaluation; uv has already moved one step past it.
    if (point) std::memcpy(point, Q, sizeof Q);
    return 2;
}

// With gridStart zero, the caller's uv is the start and must be set.
int kx_LineXSurf(kx_OBJ s, kx_Line line, double tol, int gridStart, double uv[2], double point[3]) {
    if (gridStart && !kx_LineXSurfGridStart(s, 32, 32, line.point, line.dir, uv)) return 1;
    return kx_LineXSurfNewton(s, 0.0, line.point, line.dir, tol, uv, point);
}

} // extern "C"
