// Curve forms shared by the writers of the exchange formats: the exact NURB
// form of the B-spline-type curves and the cubic Bezier chain through a
// curve's Hermite table for the curves without one.
#include "exchange/curve_forms.h"

#include <algorithm>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"

namespace kxi {

// The number of weights n sets the size: knots must hold n + k values and pts 3n, packed as x, y,
// z for each point. Neither length is checked here.
void setNURB(NURBCurve *c, int k, const std::vector<double> &knots, const std::vector<double> &pts,
             const std::vector<double> &wts) {
    const int n = int(wts.size());
    kx_InitNURBCurve(c, k, n, 3);
    // The knot array's own lower bound is used, so the copy does not depend on where its indexing
    // starts.
    const int lo = kx_LBound(&c->knots, 1);
    for (int i = 0; i < n + k; ++i)
        kx::A1(&c->knots, lo + i) = knots[size_t(i)];
    bool equal = true;
    for (int i = 1; i <= n; ++i) {
        for (int d = 1; d <= 3; ++d)
            kx::A2(&c->ctrlPts, i, d) = pts[size_t(i - 1) * 3 + size_t(d - 1)];
        kx::A1(&c->weights, i) = wts[size_t(i - 1)];
        // The comparison is exact, so weights differing only by rounding still mark the curve as
        // rational.
        if (wts[size_t(i - 1)] != wts[0]) equal = false;
    }
    c->unif_wts = equal ? 1 : 0;
}

// The exact NURB form of the B-spline-type curves and NURB curves.
bool exactNURB(kx_OBJ o, NURBCurve *c) {
    const int t = kx_GetObjectType(o);
    if (t == KX_TYPE_BCURVE || t == KX_TYPE_CCURVE || t == KX_TYPE_MCURVE || t == KX_TYPE_XCURVE)
        return kx_BuildCurveNURB(o, c) != 0;
    if (t != KX_TYPE_NURBCURVE) return false;
    int n = 0;
    s_Array P, W, K;
    kx_InitializeArray(&P, kx_ARRAY_REAL);
    kx_InitializeArray(&W, kx_ARRAY_REAL);
    kx_InitializeArray(&K, kx_ARRAY_REAL);
    bool ok = kx_GetControlPoints(o, &n, &P, &W) == KX_ERR_NONE && n >= 1;
    int32_t degree = 0;
    kx_GetObjectInt(o, 2, &degree);
    // The order is degree + 1, limited to the number of points and at least 1: degree 3 with only
    // 3 points gives order 3.
    int k = std::max(1, std::min(degree + 1, n));
    kx_OBJ list = nullptr;
    int uniform = 0;
    if (ok)
        ok = kx_GetObjectUnrealSup(o, 1, &list) == KX_ERR_NONE &&
             kx_EvalKnotList(list, k, n, &K, &uniform) == KX_ERR_NONE;
    if (ok) {
        std::vector<double> knots, pts, wts;
        const int klo = kx_LBound(&K, 1);
        for (int i = 0; i < n + k; ++i)
            knots.push_back(kx::A1(&K, klo + i));
        for (int i = 1; i <= n; ++i) {
            for (int d = 1; d <= 3; ++d)
                pts.push_back(kx::A2(&P, i, d));
            wts.push_back(kx::A1(&W, i));
        }
        setNURB(c, k, knots, pts, wts);
    }
    // Success and failure both come through here, so the working arrays are released on either
    // path.
    kx_Redim(&P, 0);
    kx_Redim(&W, 0);
    kx_Redim(&K, 0);
    return ok;
}

// The curve's tabulated Hermite segments as one cubic NURB curve (Bezier
// pieces joined with triple knots): the approximation of curves without an
// exact form.
bool hermiteNURB(kx_OBJ o, NURBCurve *c) {
    s_Array params, values;
    kx_InitializeArray(&params, kx_ARRAY_REAL);
    kx_InitializeArray(&values, kx_ARRAY_REAL);
    bool ok = kx_GetCurveSnakeHermiteTable(o, 0.0, 1.0, 0, 1, &params, &values) != 0;
    std::vector<double> knots, pts;
    if (ok) {
        const int m = kx_UBound(&params, 1);
        for (int r = 0; r < m; ++r) {
            const double t0 = kx::A1(&params, r), t1 = kx::A1(&params, r + 1);
            const double h = t1 - t0;
            // Intervals of zero length, as from a repeated parameter, are skipped; they would add
            // coincident knots and no curve. The negated test also rejects a NaN.
            if (!(h > 0)) continue;
            double P0[3], P1[3], M0[3], M1[3];
            for (int d = 0; d < 3; ++d) {
                P0[d] = kx::A3(&values, r, 0, d + 1);
                M0[d] = kx::A3(&values, r, 1, d + 1);
                P1[d] = kx::A3(&values, r + 1, 0, d + 1);
                M1[d] = kx::A3(&values, r + 1, 1, d + 1);
            }
            // Only the first segment adds its start point, along with the four knots that clamp a
            // cubic. Later segments start from the end point already stored by the one before.
            if (pts.empty()) {
                pts.insert(pts.end(), P0, P0 + 3);
                knots.assign(4, t0);
            }
            // Hermite to Bezier: the inner control points lie a third of the interval along the
            // end tangents. With h = 0.5 and a tangent component of 6, the offset is 0.5 / 3 * 6 =
            // 1.
            for (int d = 0; d < 3; ++d)
                pts.push_back(P0[d] + h / 3 * M0[d]);
            for (int d = 0; d < 3; ++d)
                pts.push_back(P1[d] - h / 3 * M1[d]);
            pts.insert(pts.end(), P1, P1 + 3);
            knots.insert(knots.end(), 3, t1);
        }
        ok = !pts.empty();
    }
    if (ok) {
        // One more copy of the last knot completes the end clamp and the count. Two segments give
        // 7 points and 4 + 3 + 3 + 1 = 11 knots, which is the points plus order 4 that setNURB
        // reads.
        knots.push_back(knots.back());
        setNURB(c, 4, knots, pts, std::vector<double>(pts.size() / 3, 1.0));
    }
    kx_Redim(&params, 0);
    kx_Redim(&values, 0);
    return ok;
}

bool exactSurfaceNURB(kx_OBJ o, NURBSurface *s) { return kx_IsSurfNURBExact(o, 0.0, s) != 0; }

// Takes the edge as a constant-parameter curve of the host's exact NURB form when there is one,
// and otherwise converts the edge's Hermite table through Bezier points.
bool edgeSnakeNURB(kx_OBJ o, NURBCurve *c) {
    if (kx_GetObjectType(o) != KX_TYPE_EDGESNAKE || !kx_ForceValidTable(o)) return false;
    kx_OBJ host = kx_GetObjectHost1(o, 2);
    int32_t edge = 0;
    kx_GetObjectInt(o, 2, &edge);
    // The sign of the edge number carries the direction and its size picks the edge: -3 is edge 3
    // run backwards.
    const int ae = edge < 0 ? -edge : edge;
    if (!host || ae < 1 || ae > 4) return false;
    NURBSurface s;
    kx_InitializeNURBSurface(&s);
    bool ok = false;
    if (exactSurfaceNURB(host, &s) && s.nvu > 0 && s.nvv > 0) {
        // The edge's parameter at the start or the end of the knot range.
        const bool alongU = ae % 2 == 1; // edges 1 and 3 run along u
        // An edge along u holds v fixed, so its constant parameter comes from the v knots, and the
        // other way round.
        const s_Array &K = alongU ? s.vKnots : s.uKnots;
        const int order = alongU ? s.vOrder : s.uOrder, n = alongU ? s.nvv : s.nvu;
        const int lo = kx_LBound(&K, 1);
        // The valid range runs from knot order - 1 to knot n, counted from lo. For order 2, n = 3
        // and knots 0, 0, 0.5, 1, 1 these are 0 and 1. Edges 2 and 3 lie at the end of the range,
        // 1 and 4 at the start.
        const double t = (ae == 2 || ae == 3) ? kx::A1(&K, lo + n) : kx::A1(&K, lo + order - 1);
        ok = (alongU ? kx_NURBSurfVConst(&s, t, c) : kx_NURBSurfUConst(&s, t, c)) == 0 && c->nv > 0;
        if (ok && edge < 0) kx_ReverseNURBCurve(c);
    }
    kx_DeallocateNURBSurface(&s);
    if (ok) return true;
    // The exact attempt may have left data in c, so it is emptied before the fallback fills it.
    kx_DeallocateNURBCurve(c);
    kx_InitializeNURBCurve(c);
    kx::ScopedArray params, table, bez;
    // The signed edge number is passed on here, and no reversal follows on this path.
    if (kx_SurfaceEdgeHermiteSpline(host, edge, &params, &table) < 1) return false;
    kx_CurvePtsToBezierPts(&params, &table, &bez);
    return kx_BezierPtsToNURBCurve(&bez, c) == 0 && c->nv > 0;
}

} // namespace kxi
