// Closest points on triangles and segments, and the sampled start of a
// curve-surface intersection.
#include <cmath>
#include <cstring>
#include <vector>

#include "eval/point_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"
#include "kxkernel/vecmath.h"

namespace {

// Corners are packed in tri as nine doubles, three per corner, and b weighs them in that order.
void combine(const double *tri, const double b[3], double out[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = b[0] * tri[k] + b[1] * tri[3 + k] + b[2] * tri[6 + k];
}

} // namespace

extern "C" {

// Finds weights whose corner sum is the foot of the perpendicular from p on the triangle's plane.
// With corners (1,0,0), (0,1,0), (0,0,0) and p = (0.25,0.5,3), M is {0.5,0,0,0.5} and b is
// {0.125,0.25}, so bary is 0.25, 0.5, 0.25. A foot outside the triangle gives a negative weight,
// which kx_ClosestPtOnTriangle relies on. On a 0 return bary is left unwritten.
int kx_GetProjectedPtBarycentricCoordinates(const double *p, const double *tri, double *bary) {
    double e1[3], e2[3], w[3];
    kx_MakeVector3(tri + 6, tri, e1);
    kx_MakeVector3(tri + 6, tri + 3, e2);
    kx_MakeVector3(tri + 6, p, w);
    // The normal equations are divided by the sides' squared lengths, so
    // that whether a thin triangle counts as degenerate does not hang on
    // the units of its corners (the solver's test is absolute in the
    // determinant, which grows with the fourth power of the size).
    const double e11 = kx_DotProduct(0, 2, e1, e1), e12 = kx_DotProduct(0, 2, e1, e2),
                 e22 = kx_DotProduct(0, 2, e2, e2);
    const double scale = e11 + e22;
    // Written as a negation so that a NaN scale is turned away too, along with three coincident
    // corners.
    if (!(scale > 0.0)) return 0;
    const double M[4] = {e11 / scale, e12 / scale, e12 / scale, e22 / scale};
    const double b[2] = {kx_DotProduct(0, 2, e1, w) / scale, kx_DotProduct(0, 2, e2, w) / scale};
    double x[2];
    const int rc = kx_Gauss2(M, b, x);
    if (!rc) return 0;
    bary[0] = x[0];
    bary[1] = x[1];
    bary[2] = 1.0 - x[0] - x[1];
    return rc;
}

// s is the fraction of the way from a to b, held to 0..1. For a = (0,0,0), b = (4,0,0) and p =
// (1,2,0) it is 0.25, with closest (1,0,0) and distance 2. A segment of no length keeps s at 0 and
// answers with a.
void kx_ClosestPtOnSegment(const double *p, const double *a, const double *b, double *s, double *closest,
                           double *distance) {
    double d[3], w[3], len = 0;
    kx_MakeVector3(a, b, d);
    double t = 0.0;
    if (kx_Normalize3(d, &len) == 0 && len > 0.0) {
        kx_MakeVector3(a, p, w);
        // d has unit length by now, so the dot product is a length along the segment, and dividing
        // by len makes it a fraction.
        t = kx_DotProduct(0, 2, w, d) / len;
        t = std::fmin(1.0, std::fmax(0.0, t));
    }
    for (int k = 0; k < 3; ++k)
        closest[k] = (1.0 - t) * a[k] + t * b[k];
    *s = t;
    *distance = kx_Distance3(p, closest);
}

// The signs of the unclamped weights tell which edges p lies beyond; b is then replaced by weights
// on the nearest edge, or kept when none is negative. A degenerate triangle returns 0 with the
// outputs untouched, and the caller needs its own fallback.
int kx_ClosestPtOnTriangle(const double *p, const double *tri, double *bary, double *closest,
                           double *distance) {
    double b[3];
    if (!kx_GetProjectedPtBarycentricCoordinates(p, tri, b)) return 0;
    const double *A = tri, *B = tri + 3, *C = tri + 6;
    double s = 0, q[3], d = 0;
    // Beyond a corner (two coordinates negative) the nearest point lies on
    // one of the corner's two edges: it is the corner itself only where the
    // corner's angle is not obtuse, so the nearer of the two edges' points
    // is taken.
    auto nearerOfEdges = [&](const double *X, const double *Y, const double *Z, int ix, int iy, int iz) {
        // Edges X-Y and X-Z of the corner X; ix, iy, iz are the corners'
        // places in the barycentric triple.
        double s1 = 0, s2 = 0, q1[3], q2[3], d1 = 0, d2 = 0;
        kx_ClosestPtOnSegment(p, X, Y, &s1, q1, &d1);
        kx_ClosestPtOnSegment(p, X, Z, &s2, q2, &d2);
        b[0] = b[1] = b[2] = 0;
        if (d2 < d1) {
            b[ix] = 1 - s2;
            b[iz] = s2;
        } else {
            b[ix] = 1 - s1;
            b[iy] = s1;
        }
    };
    // The weights sum to 1, so at most two are negative, and the pairs must be tested before the
    // single signs. With A = (0,0), B = (4,0), C = (-4,1) and p = (3.6,-1), b starts as 2.1, -0.1,
    // -1; edge A-B wins at s1 = 0.9, giving 0.1, 0.9, 0.
    if (b[1] < 0 && b[2] < 0) {
        nearerOfEdges(A, B, C, 0, 1, 2);
    } else if (b[2] < 0 && b[0] < 0) {
        nearerOfEdges(B, C, A, 1, 2, 0);
    } else if (b[0] < 0 && b[1] < 0) {
        nearerOfEdges(C, A, B, 2, 0, 1);
    } else if (b[0] < 0) {
        kx_ClosestPtOnSegment(p, B, C, &s, q, &d);
        b[0] = 0, b[1] = 1 - s, b[2] = s;
    } else if (b[1] < 0) {
        // This edge runs from C to A, so s is the weight of A.
        kx_ClosestPtOnSegment(p, C, A, &s, q, &d);
        b[0] = s, b[1] = 0, b[2] = 1 - s;
    } else if (b[2] < 0) {
        kx_ClosestPtOnSegment(p, A, B, &s, q, &d);
        b[0] = 1 - s, b[1] = s, b[2] = 0;
    }
    std::memcpy(bary, b, sizeof b);
    combine(tri, b, closest);
    *distance = kx_Distance3(p, closest);
    return 1;
}

// Picks the closest pair among curve samples and surface cells by exhaustive search. A direction
// that isn't sampled stays at the caller's t or uv value, which is therefore input as well as
// output. On a 0 return neither is changed.
int kx_CurveXSurfStart(kx_OBJ curve, int sampleCurve, int nt, kx_OBJ surface, int sampleSurface, int nu,
                       int nv, double *t, double *uv) {
    const bool sc = sampleCurve && nt >= 1;
    const bool su = sampleSurface && nu >= 1, sv = sampleSurface && nv >= 1;
    const int ct = sc ? nt : 0, cu = su ? nu : 0, cv = sv ? nv : 0;
    std::vector<double> C(3 * size_t(ct + 1));
    for (int i = 0; i <= ct; ++i)
        if (!kxi::curvePointAt(curve, sc ? double(i) / ct : *t, &C[3 * size_t(i)], nullptr)) return 0;
    // A surface in the middle of its own evaluation is not asked to validate its table again.
    if (!surface || kx_IsSystemObject(surface) || kx_GetObjectClass(surface) != 3 ||
        (!(surface->flags & KXOF_EVALUATING) && !kx_ForceValidTable(surface)))
        return 0;
    kxi::KArray U, V, T;
    kx_Redim(&U.a, 1, 0, cu);
    kx_Redim(&V.a, 1, 0, cv);
    for (int j = 0; j <= cu; ++j)
        kx::A1(&U.a, j) = su ? double(j) / cu : uv[0];
    for (int k = 0; k <= cv; ++k)
        kx::A1(&V.a, k) = sv ? double(k) / cv : uv[1];
    if (kx_Redim(&T.a, 3, 0, cu, 0, cv, 1, 3) != 0 || !kxi::evalSurface(surface, &U.a, &V.a, &T.a)) return 0;
    auto P = [&](int j, int k, double out[3]) {
        for (int c = 0; c < 3; ++c)
            out[c] = kx::A3(&T.a, j, k, c + 1);
    };
    bool first = true;
    double best = 0;
    int bi = 0, bj = 0, bk = 0;
    for (int i = 0; i <= ct; ++i) {
        const double *ci = &C[3 * size_t(i)];
        auto consider = [&](double m, int j, int k) {
            // Strict comparison: on a tie the earliest sample and cell stay chosen.
            if (first || m < best) {
                best = m;
                bi = i;
                bj = j;
                bk = k;
                first = false;
            }
        };
        if (!sampleSurface || (cu == 0 && cv == 0)) {
            for (int j = 0; j <= cu; ++j)
                for (int k = 0; k <= cv; ++k) {
                    double q[3];
                    P(j, k, q);
                    consider(kx_DistPtPt2(ci, q), j, k);
                }
            continue;
        }
        // A direction with a single value still gets one pass, with j1 = j or k1 = k. Its
        // triangles then have two equal corners and go to the centroid branch below.
        const int ju = cu > 0 ? cu : 1, kv = cv > 0 ? cv : 1;
        for (int j = 0; j < ju; ++j)
            for (int k = 0; k < kv; ++k) {
                const int j1 = cu > 0 ? j + 1 : j, k1 = cv > 0 ? k + 1 : k;
                double tri[2][9];
                P(j, k, tri[0]);
                P(j1, k, tri[0] + 3);
                P(j1, k1, tri[0] + 6);
                P(j, k, tri[1]);
                P(j1, k1, tri[1] + 3);
                P(j, k1, tri[1] + 6);
                for (auto &tr : tri) {
                    double b[3], q[3], d = 0;
                    if (kx_ClosestPtOnTriangle(ci, tr, b, q, &d)) {
                        // Squared, to be comparable with the kx_DistPtPt2 values given to the same
                        // test.
                        consider(d * d, j, k);
                    } else {
                        for (int c = 0; c < 3; ++c)
                            q[c] = (tr[c] + tr[3 + c] + tr[6 + c]) / 3.0;
                        consider(kx_DistPtPt2(ci, q), j, k);
                    }
                }
            }
    }
    // The indices name the winning cell's low corner, not the closest point inside it: with cu = 4
    // and bj = 3, uv[0] becomes 0.75. The flags also keep the divisors at 1 or more.
    if (sc) *t = double(bi) / ct;
    if (su) uv[0] = double(bj) / cu;
    if (sv) uv[1] = double(bk) / cv;
    return 1;
}

} // extern "C"
