// Predicates on tabulated points and parameter lists; line, plane,
// parallelogram and rectangle intersections; triangle measures.
#include "kxkernel/predicates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kxkernel/solvers.h"
#include "kxkernel/vecmath.h"
#include "math/linear_solvers_util.h"
#include "math/small_vectors.h"

using kx::A1;
using kx::A2;
using kx::A3;

namespace {

using kxm::dot3;

// Point i of a table (derivative order 0), coordinates 1..3 (missing ones 0).
void rowPoint(const s_Array *t, int i, double *p) {
    const int d = kx_UBound(t, 3);
    for (int k = 1; k <= 3; ++k) p[k - 1] = k <= d ? A3(t, i, 0, k) : 0.0;
}

// Solves the 3x3 system M x = r with elimination; false when singular.
bool solve3(const double M[3][3], const double r[3], double *x) {
    kx::ScopedArray a;
    if (kx_Redim(a.get(), 2, 1, 3, 1, 4) != 0) return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) A2(a.get(), i + 1, j + 1) = M[i][j];
        A2(a.get(), i + 1, 4) = r[i];
    }
    if (kx_GAUSS1(3, 1, a.get()) != 0) return false;
    for (int i = 0; i < 3; ++i) x[i] = A2(a.get(), i + 1, 4);
    return true;
}

} // namespace

extern "C" {

int kx_IsLine(const s_Array *t, double tol) {
    const int lo = kx_LBound(t, 1), hi = kx_UBound(t, 1);
    double p0[3], pn[3], p[3];
    rowPoint(t, lo, p0);
    bool allSame = true;
    for (int i = lo + 1; i <= hi && allSame; ++i) {
        rowPoint(t, i, p);
        for (int k = 0; k < 3; ++k)
            if (std::fabs(p[k] - p0[k]) > kx_NONDIM_TOL) allSame = false;
    }
    if (allSame) return 1;
    // Every chord is measured against the point farthest from the start:
    // on a line it is on the line too. The last point would not do: a table
    // that ends at or near its start (a loop, closed or with a small gap)
    // makes every chord from the start and on to the end nearly parallel,
    // and whether the gap is counted as none must not hang on the unit.
    double best = -1;
    for (int i = lo + 1; i <= hi; ++i) {
        rowPoint(t, i, p);
        double d[3];
        kx_MakeVector3(p0, p, d);
        if (dot3(d, d) > best) {
            best = dot3(d, d);
            std::memcpy(pn, p, sizeof pn);
        }
    }
    // A point on the start or the far point makes no bend there; nor does
    // one a rounding away from it, whose chord has a direction of rounding:
    // within a millionth of the table's reach from the start (the relative
    // kx_NONDIM_TOL) a point counts as on it.
    const double reach = std::sqrt(best);
    const double near = kx_NONDIM_TOL * reach;
    for (int i = lo + 1; i <= hi; ++i) {
        rowPoint(t, i, p);
        double u[3], v[3], lu, lv, c[3];
        kx_MakeVector3(p0, p, u);
        kx_MakeVector3(p, pn, v);
        kx_Normalize3(u, &lu);
        kx_Normalize3(v, &lv);
        if (lu > near && lv > near) {
            kx_CrossProd(3, u, v, c);
            if (dot3(c, c) > tol * tol) return 0;
        }
    }
    return 1;
}

int kx_IsCurveUniformLine(const s_Array *t, double tol, double *start, double *end) {
    const int lo = kx_LBound(t, 1), hi = kx_UBound(t, 1), d = kx_UBound(t, 3);
    if (lo != -1 && lo != 0) return 0;
    const int g = lo == -1 ? 1 : 0;
    for (int k = 1; k <= d; ++k) {
        start[k] = A3(t, lo + g, 0, k);
        end[k] = A3(t, hi - g, 0, k);
    }
    const int span = hi - 2 * g - lo;
    for (int i = lo; i <= hi; ++i) {
        // With no span the start and end coincide: every row is compared with
        // that point (and no division by zero is made).
        const double s = span > 0 ? double(i - g - lo) / double(span) : 0.0;
        double sq = 0.0;
        for (int k = 1; k <= d; ++k) {
            const double e = A3(t, i, 0, k) - ((1.0 - s) * start[k] + s * end[k]);
            sq += e * e;
        }
        if (sq > tol * tol) return 0;
    }
    return 1;
}

int kx_IsCurvePlanar(const s_Array *t, double tol, double *point, double *normal) {
    const int lo = kx_LBound(t, 1), hi = kx_UBound(t, 1);
    if (hi - lo + 1 < 3) return 0;
    double N[3] = {0, 0, 0}, L = 0.0, corners = 0.0;
    double e[3][3] = {}; // e_i, e_{i-1}, e_{i-2}
    double len[3] = {0, 0, 0};
    for (int i = lo; i <= hi - 1; ++i) {
        double a[3], b[3];
        rowPoint(t, i, a);
        rowPoint(t, i + 1, b);
        std::copy(e[1], e[1] + 3, e[2]);
        std::copy(e[0], e[0] + 3, e[1]);
        len[2] = len[1];
        len[1] = len[0];
        kx_MakeVector3(a, b, e[0]);
        len[0] = kx_Length3(e[0]);
        L += len[0];
        if (i > lo) {
            double c[3];
            kx_CrossProd(3, e[0], e[1], c);
            corners += len[0] * len[1];
            const double s = dot3(c, N) >= 0.0 ? 1.0 : -1.0;
            for (int k = 0; k < 3; ++k) N[k] += s * c[k];
            if (lo + 1 < i && i < hi - 1) {
                const double prod = len[0] * len[1] * len[2];
                if (prod > 0.0 && dot3(c, e[2]) / prod > kx_NONDIM_TOL) return 0;
            }
        }
    }
    double p0[3];
    rowPoint(t, lo, p0);
    for (int k = 0; k < 3; ++k) {
        point[k + 1] = p0[k];
        normal[k + 1] = N[k];
    }
    // The normal vanishes for a straight line: its cross products are
    // rounding alone, at any scale of the coordinates.
    if (!(kx_Length3(N) > 1e-12 * corners)) N[0] = N[1] = N[2] = 0.0;
    if (kx_Normalize3(N, nullptr) != 0) {
        for (int k = 0; k < 3; ++k) normal[k + 1] = 0.0;
        return 0;
    }
    for (int k = 0; k < 3; ++k) normal[k + 1] = N[k];
    for (int i = lo; i <= hi; ++i) {
        double p[3], d[3];
        rowPoint(t, i, p);
        kx_MakeVector3(p0, p, d);
        if (std::fabs(dot3(d, N)) > L * tol) return 0;
    }
    return 1;
}

int kx_IsParamListUniform(const s_Array *list, int guard) {
    const int lo = kx_LBound(list, 1), hi = kx_UBound(list, 1);
    const int n = hi - 2 * guard - lo;
    if (!(n > 0) || lo != -guard) return 0;
    for (int i = lo; i <= hi; ++i)
        if (!(std::fabs(A1(list, i) - double(i) / double(n)) <= kx_TINY)) return 0;
    return n;
}

int kx_Are3PtsCollinear(const double *a, const double *b, const double *c, double tol) {
    const double da = kx_Distance3(b, c), db = kx_Distance3(c, a), dc = kx_Distance3(a, b);
    if (std::min({da, db, dc}) <= tol) return 1;
    double sq;
    if (da >= db && da >= dc) sq = kx_DistPt2LineSqr1(a, b, c);
    else if (db >= dc) sq = kx_DistPt2LineSqr1(b, c, a);
    else sq = kx_DistPt2LineSqr1(c, a, b);
    // The distance of the point from the line through the other two (the
    // longest side), compared as a length so that a tolerance whose square
    // underflows still means what it says.
    return std::sqrt(sq) <= tol ? 1 : 0;
}

int kx_Are4PtsPlanar(const double *p0, const double *p1, const double *p2, const double *p3, double *centre,
                     double *normal, double *offset) {
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        centre[k] = (p0[k] + p1[k] + p2[k] + p3[k]) / 4.0;
        u[k] = (p1[k] + p3[k]) - (p0[k] + p2[k]);
        v[k] = (p2[k] + p3[k]) - (p0[k] + p1[k]);
    }
    kx_CrossProd(3, u, v, normal);
    // Diagonals parallel up to rounding span no plane: their cross product
    // is judged against their lengths, not against an exact zero.
    if (!(kx_Length3(normal) > 1e-12 * kx_Length3(u) * kx_Length3(v)) || kx_Normalize3(normal, nullptr) != 0)
        return 0;
    if (offset) {
        double d[3];
        kx_MakeVector3(centre, p0, d);
        *offset = dot3(d, normal);
    }
    return 1;
}

int kx_InitParallelogram(const double *corner, const double *p1, const double *p2, double *rec) {
    kx_CopyVector3(rec, corner);
    kx_MakeVector3(corner, p1, rec + 3);
    kx_MakeVector3(corner, p2, rec + 6);
    kx_CrossProd(3, rec + 3, rec + 6, rec + 9);
    // Edges parallel up to rounding make no parallelogram (the normal of
    // their rounding would point anywhere).
    if (!(kx_Length3(rec + 9) > 1e-12 * kx_Length3(rec + 3) * kx_Length3(rec + 6))) return 0;
    return kx_Normalize3(rec + 9, nullptr) == 0 ? 1 : 0;
}

int kx_LineXParallelogram(const double *P, const double *D, const double *rec, double *coords, double *out) {
    const double *C = rec, *E1 = rec + 3, *E2 = rec + 6;
    double M[3][3], r[3], x[3];
    for (int k = 0; k < 3; ++k) {
        M[k][0] = D[k];
        M[k][1] = -E1[k];
        M[k][2] = -E2[k];
        r[k] = C[k] - P[k];
    }
    // A direction in the parallelogram's plane up to rounding has no single
    // crossing: judged by the sine of its angle with the plane, as the
    // elimination's absolute pivot test would judge it by the product of the
    // lengths (and so by the model's units).
    double n[3];
    kx_CrossProd(3, E1, E2, n);
    if (!(std::fabs(dot3(D, n)) > 1e-12 * kx_Length3(D) * kx_Length3(n))) return kx_ERR_SINGULAR_EQUATIONS;
    if (!solve3(M, r, x)) return kx_ERR_SINGULAR_EQUATIONS;
    if (coords) {
        coords[0] = x[1];
        coords[1] = x[2];
    }
    if (out)
        for (int k = 0; k < 3; ++k) out[k] = P[k] + x[0] * D[k];
    return 0;
}

int kx_LineXPlane(const double *plane, const double *line, double *out, double *t) {
    const double *Q = plane, *n = plane + 3, *P = line, *d = line + 3;
    const double dn = dot3(d, n);
    // Parallel when the cosine of the angle between the direction and the
    // normal is not above 1e-12: with unit vectors that is |d.n| itself, and
    // a direction or normal of any length (a chord of the model, the cross
    // product of a rectangle's edges) is judged by the same angle, not by a
    // product that grows with the model's units.
    if (!(std::fabs(dn) > kx_TINY * kx_Length3(d) * kx_Length3(n))) return 0;
    if (!out && !t) return 1;
    double w[3];
    kx_MakeVector3(Q, P, w);
    const double s = -dot3(w, n) / dn;
    if (out)
        for (int k = 0; k < 3; ++k) out[k] = P[k] + s * d[k];
    if (t) *t = s;
    return 1;
}

int kx_LineXRectangle(const double *rect, const double *line, double tol, double *out, double *coords,
                      double *t) {
    const double *C = rect, *E1 = rect + 3, *E2 = rect + 6;
    double plane[6], X[3], s;
    kx_CopyVector3(plane, C);
    kx_CrossProd(3, E1, E2, plane + 3);
    if (!kx_LineXPlane(plane, line, X, &s)) return 0;
    double v[3];
    kx_MakeVector3(C, X, v);
    const double e11 = dot3(E1, E1), e22 = dot3(E2, E2);
    const double a = e11 > 0.0 ? dot3(v, E1) / e11 : 0.0;
    const double b = e22 > 0.0 ? dot3(v, E2) / e22 : 0.0;
    if (out) kx_CopyVector3(out, X);
    if (coords) {
        coords[0] = a;
        coords[1] = b;
    }
    if (t) *t = s;
    return (a >= -tol && a <= 1.0 + tol && b >= -tol && b <= 1.0 + tol) ? 1 : 0;
}

int kx_PlaneXPlane(const double *pa, const double *pb, double *line) {
    const double *Q = pa, *N = pa + 3, *R = pb, *M = pb + 3;
    double d[3];
    kx_CrossProd(3, N, M, d);
    // Normals parallel up to rounding: parallel planes, no line.
    if (!(kx_Length3(d) > 1e-12 * kx_Length3(N) * kx_Length3(M)) || kx_Normalize3(d, nullptr) != 0) return 1;
    const double A[3][3] = {{N[0], N[1], N[2]}, {M[0], M[1], M[2]}, {d[0], d[1], d[2]}};
    const double r[3] = {dot3(N, Q), dot3(M, R), dot3(d, Q)};
    double X[3];
    if (!solve3(A, r, X)) return 1;
    kx_CopyVector3(line, X);
    kx_CopyVector3(line + 3, d);
    return 0;
}

int kx_PlaneXPlaneXPlane(const double *p1, const double *p2, const double *p3, double o1, double o2, double o3,
                         double *out) {
    double pl[3][6];
    const double *src[3] = {p1, p2, p3};
    const double off[3] = {o1, o2, o3};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            pl[i][k] = src[i][k] + off[i] * src[i][3 + k];
            pl[i][3 + k] = src[i][3 + k];
        }
    static const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (auto &pr : pairs) {
        double c[3];
        kx_CrossProd(3, pl[pr[0]] + 3, pl[pr[1]] + 3, c);
        // Normals parallel up to rounding are parallel planes.
        if (!(kx_Length3(c) > 1e-12 * kx_Length3(pl[pr[0]] + 3) * kx_Length3(pl[pr[1]] + 3))) return 1;
    }
    double line[6];
    if (kx_PlaneXPlane(pl[0], pl[1], line) != 0) return 1;
    double X[3];
    if (!kx_LineXPlane(pl[2], line, X, nullptr)) return 2;
    kx_CopyVector3(out, X);
    return 0;
}

void kx_TriangleGeometry(const double *tri, double *sides, double *angles, double *centroid, double *area) {
    const double *P[3] = {tri, tri + 3, tri + 6};
    double s[3];
    for (int k = 0; k < 3; ++k) s[k] = kx_Distance3(P[(k + 1) % 3], P[(k + 2) % 3]);
    if (sides)
        for (int k = 0; k < 3; ++k) sides[k] = s[k];
    if (angles)
        for (int k = 0; k < 3; ++k) {
            const double a = s[k], b = s[(k + 1) % 3], c = s[(k + 2) % 3];
            // A degenerate side leaves the angle at 0; rounding is kept off
            // the domain edges of acos.
            angles[k] = (b > 0.0 && c > 0.0) ? std::acos(std::clamp((b * b + c * c - a * a) / (2.0 * b * c), -1.0, 1.0))
                                             : 0.0;
        }
    if (centroid)
        for (int k = 0; k < 3; ++k) centroid[k] = (P[0][k] + P[1][k] + P[2][k]) / 3.0;
    if (area) {
        // Half the cross product of two edges. Heron's formula from the half
        // perimeter gives the same area, but for a needle (three points on a
        // line up to rounding) the rounding of the side lengths leaves it a
        // square root of that rounding: 1e-8 of the squared size, not 0.
        double u[3], v[3], c[3];
        kx_MakeVector3(P[0], P[1], u);
        kx_MakeVector3(P[0], P[2], v);
        kx_CrossProd(3, u, v, c);
        *area = 0.5 * kx_Length3(c);
    }
}

} // extern "C"
