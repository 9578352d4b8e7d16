// Hermite splines of surface edges: extra points inserted into a spline,
// one edge of a surface as a spline, the test for a uniformly traversed
// straight line, and the inversion of a bilinear patch.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kxkernel/contours.h"
#include "kxkernel/curves.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"
#include "math/small_vectors.h"

namespace {

double at3(const s_Array *t, int i, int row, int c) { return kx::A3(t, i, row, c); }

} // namespace

// Returns the number of points written, or 0 on failure. In the table, row 0 of a point is its
// position and row 1 its tangent. The outputs are numbered from 0 whatever the lower bound of
// params.
KXAPI int kx_InsertPtsInHermiteSpline(const s_Array *params, const s_Array *table, const SDAF *values,
                                      double tol, s_Array *paramsOut, s_Array *tableOut) {
    if (!params || !table || !paramsOut || !tableOut || params->nDim != 1) return 0;
    const int lo = params->lower[0], hi = params->upper[0];
    std::vector<double> v;
    for (int i = 0; values && i < values->count; ++i)
        v.push_back(values->data[i]);
    // Both the duplicate test and the merge further down rely on rising values.
    std::sort(v.begin(), v.end());
    struct Insert {
        double value;
        int interval; // the spline index where its interval starts
    };
    std::vector<Insert> accepted;
    for (size_t i = 0; i < v.size(); ++i) {
        // Each value is compared with the one just before it, kept or not, so a chain of close
        // values shrinks to its first: with tol 0.1, the values 0.50, 0.58 and 0.66 leave 0.50.
        if (i > 0 && !(v[i] > v[i - 1] + tol)) continue;
        double diff = 0;
        const int near = kx_FindIn1FArray(params, v[i], &diff);
        // A value within tol of an existing parameter adds nothing and would make an interval of
        // almost no length.
        if (!(std::fabs(diff) > tol)) continue;
        // Values outside the spline's range have no interval: left out.
        if (v[i] < kx::A1(params, lo) || v[i] > kx::A1(params, hi)) continue;
        // A positive diff is taken to mean that the nearest parameter lies above the value. With
        // parameters 0, 1, 2 the value 0.7 is nearest to index 1 from below and gets interval 0,
        // while 1.3 gets interval 1.
        const int start = diff > 0 ? near - 1 : near;
        if (start < lo || start >= hi) continue;
        accepted.push_back({v[i], start});
    }
    // The last output index, not the count: bounds 1 to 4 with two accepted values give 3 + 2 = 5,
    // that is six points.
    const int m = (hi - lo) + (int)accepted.size();
    // The outputs are resized before the inputs are read, so they must be different arrays from
    // params and table.
    if (kx_Redim(paramsOut, 1, 0, m) || kx_Redim(tableOut, 3, 0, m, 0, 1, 1, 3)) return 0;
    size_t a = 0;
    int o = 0;
    for (int i = lo; i <= hi; ++i) {
        kx::A1(paramsOut, o) = kx::A1(params, i);
        for (int r = 0; r < 2; ++r)
            for (int c = 1; c <= 3; ++c)
                kx::A3(tableOut, o, r, c) = at3(table, i, r, c);
        ++o;
        // Merges the accepted values in after the point that starts their interval. Several values
        // can share one interval, and their rising order keeps the output parameters rising.
        while (a < accepted.size() && accepted[a].interval == i) {
            const double p0 = kx::A1(params, i), p1 = kx::A1(params, i + 1), h = p1 - p0;
            double P0[3], T0[3], P1[3], T1[3], pt[3], der[3];
            for (int c = 0; c < 3; ++c) {
                P0[c] = at3(table, i, 0, c + 1);
                T0[c] = at3(table, i, 1, c + 1);
                P1[c] = at3(table, i + 1, 0, c + 1);
                T1[c] = at3(table, i + 1, 1, c + 1);
            }
            // The position goes in as a fraction of the interval together with its length: the
            // value 2.5 between 2 and 4 gives 0.25 and h = 2. The segment ends come from the input
            // table, so earlier insertions do not affect later ones.
            kx_HermiteSegmentPoint((accepted[a].value - p0) / h, h, 3, P0, T0, P1, T1, pt, der);
            kx::A1(paramsOut, o) = accepted[a].value;
            for (int c = 0; c < 3; ++c) {
                kx::A3(tableOut, o, 0, c + 1) = pt[c];
                kx::A3(tableOut, o, 1, c + 1) = der[c];
            }
            ++o;
            ++a;
        }
    }
    return m + 1;
}

// Edges 1 and 3 run along u at the first and last v, edges 2 and 4 along v at the last and first
// u; a negative number asks for the reverse direction. Returns the last index of the spline, one
// less than its number of points, or 0 on failure.
KXAPI int kx_SurfaceEdgeHermiteSpline(kx_OBJ surface, int edge, s_Array *paramsOut, s_Array *tableOut) {
    kx_OBJ s = surface;
    if (!s || !paramsOut || !tableOut || edge == 0 || std::abs(edge) > 4 || kx_ResolveLSObject(&s, 's') ||
        !kx_ForceValidTable(s))
        return 0;
    const s_Array *H = kx_GetSurfaceHermiteTable(s), *ul = kx_GetSurfaceUList(s), *vl = kx_GetSurfaceVList(s);
    if (!H || !ul || !vl) return 0;
    const int mu = ul->upper[0], mv = vl->upper[0];
    const int e = std::abs(edge);
    const bool alongU = e == 1 || e == 3;
    const s_Array *list = alongU ? ul : vl;
    const int m = alongU ? mu : mv;
    kx::ScopedArray p(kx_ARRAY_REAL), t(kx_ARRAY_REAL);
    if (kx_Redim(p.get(), 1, 0, m) || kx_Redim(t.get(), 3, 0, m, 0, 1, 1, 3)) return 0;
    for (int i = 0; i <= m; ++i) {
        const int iu = alongU ? i : (e == 2 ? mu : 0), iv = alongU ? (e == 3 ? mv : 0) : i;
        kx::A1(p.get(), i) = kx::A1(list, i);
        for (int c = 1; c <= 3; ++c) {
            kx::A3(t.get(), i, 0, c) = kx::A4(H, iu, iv, 0, c);
            // Of the two derivatives in the surface table, index 1 along u and 2 along v, the
            // spline needs the one that runs along the edge.
            kx::A3(t.get(), i, 1, c) = kx::A4(H, iu, iv, alongU ? 1 : 2, c);
        }
    }
    // The spline keeps points where contours cross the edge and where
    // snakes and magnets meet it (visible objects on enabled layers).
    SDAF at{0, nullptr};
    kx_SurfaceEdgeXContours(s, e, 1, &at);
    kx_SurfaceEdgeXSnakes(s, e, 1, &at);
    std::sort(at.data, at.data + at.count);
    const int ok = kx_InsertPtsInHermiteSpline(p.get(), t.get(), &at, 1e-6, paramsOut, tableOut);
    // Done before the result is tested, so that the failure path drops the list too.
    kx_RedimSDAF(&at, 0);
    if (!ok) return 0;
    // Reversed last, because the contour and snake parameters were merged in the edge's forward
    // direction.
    if (edge < 0) kx_ReverseHermiteTable(paramsOut, tableOut);
    return paramsOut->upper[0];
}

// The points are compared with the line from first to last point, and the tangents with the whole
// difference D, so params has to run from 0 to 1. The end points are handed out even when the
// answer is 0.
KXAPI int kx_IsHermiteSplineUniformLine(const s_Array *params, const s_Array *table, double rtol,
                                        double start[3], double end[3]) {
    const int lo = table->lower[0], n = table->upper[0] - lo;
    double P0[3], Pn[3], D[3];
    for (int c = 0; c < 3; ++c) {
        P0[c] = at3(table, lo, 0, c + 1);
        Pn[c] = at3(table, lo + n, 0, c + 1);
        D[c] = Pn[c] - P0[c];
    }
    if (start)
        for (int c = 0; c < 3; ++c)
            start[c] = P0[c];
    if (end)
        for (int c = 0; c < 3; ++c)
            end[c] = Pn[c];
    // The tolerance grows with the length of the line: length 10 and rtol 0.001 allow 0.01, for
    // positions and tangents alike.
    const double tol = std::sqrt(kxm::dot3(D, D)) * rtol;
    for (int i = 1; i < n; ++i) {
        // Without params the points count as evenly spaced: point 1 of n = 4 belongs at 0.25.
        const double ti = params ? kx::A1(params, params->lower[0] + i) : (double)i / n;
        double dp = 0, dt = 0;
        for (int c = 0; c < 3; ++c) {
            const double e = at3(table, lo + i, 0, c + 1) - ((1 - ti) * P0[c] + ti * Pn[c]);
            const double f = at3(table, lo + i, 1, c + 1) - D[c];
            dp += e * e;
            dt += f * f;
        }
        if (std::sqrt(dp) > tol || std::sqrt(dt) > tol) return 0;
    }
    return 1;
}

// Newton iteration from the guess in st, which is refined in place and not held to the unit
// square. C0, C1, C2 and C3 are the corners at (0,0), (1,0), (0,1) and (1,1). Returns 0 when
// converged, 1 when a step cannot be solved and 2 when the steps run out.
KXAPI int kx_SolveBilinear(const double P[3], const double C[12], double st[2]) {
    const double *C0 = C, *C1 = C + 3, *C2 = C + 6, *C3 = C + 9;
    double A[3], B[3];
    for (int k = 0; k < 3; ++k) {
        A[k] = ((C1[k] + C3[k]) - (C0[k] + C2[k])) / 2;
        B[k] = ((C2[k] + C3[k]) - (C0[k] + C1[k])) / 2;
    }
    for (int step = 0; step < 5; ++step) {
        const double s = st[0], t = st[1];
        double R[3], Xs[3], Xt[3];
        for (int k = 0; k < 3; ++k) {
            const double X =
                (1 - s) * (1 - t) * C0[k] + s * (1 - t) * C1[k] + (1 - s) * t * C2[k] + s * t * C3[k];
            R[k] = P[k] - X;
            Xs[k] = (1 - t) * (C1[k] - C0[k]) + t * (C3[k] - C2[k]);
            Xt[k] = (1 - s) * (C2[k] - C0[k]) + s * (C3[k] - C1[k]);
        }
        // Converged when what is left of P - X along each mean derivative
        // is a billionth of the patch's width that way: the same test for
        // the same patch in metres or millimetres, however small.
        const double ra = kxm::dot3(R, A), rb = kxm::dot3(R, B);
        if (std::fabs(ra) <= 1e-9 * kxm::dot3(A, A) && std::fabs(rb) <= 1e-9 * kxm::dot3(B, B)) return 0;
        // Three coordinates but two unknowns: projecting on A and B leaves a 2 by 2 system, stored
        // row by row. For a point off the patch, the part of P - X across both directions is
        // ignored.
        const double M[4] = {kxm::dot3(Xs, A), kxm::dot3(Xt, A), kxm::dot3(Xs, B), kxm::dot3(Xt, B)};
        const double rhs[2] = {ra, rb};
        double d[2];
        // A patch without width one way, such as C1 = C0 with C3 = C2, makes A zero and the system
        // singular; st then keeps its last values.
        if (!kx_Gauss2(M, rhs, d)) return 1;
        st[0] += d[0];
        st[1] += d[1];
    }
    return 2;
}
