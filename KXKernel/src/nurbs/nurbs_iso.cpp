// Iso-parametric NURB curves of a NURB surface, and cubic NURB curves from
// chains of cubic Bezier segments.
#include "kxkernel/nurbs.h"
#include "nurbs/nurbs_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The curve of the surface at parameter x of direction dir (0: fixed u, the
// curve runs in v; 1: fixed v, the curve runs in u).
int isoCurve(const NURBSurface *s, int dir, double x, NURBCurve *c) {
    const int kf = dir == 0 ? s->uOrder : s->vOrder; // fixed direction
    const int nf = dir == 0 ? s->nvu : s->nvv;
    const int kc = dir == 0 ? s->vOrder : s->uOrder; // curve direction
    const int nc = dir == 0 ? s->nvv : s->nvu;
    const s_Array *fk = dir == 0 ? &s->uKnots : &s->vKnots;
    const s_Array *ck = dir == 0 ? &s->vKnots : &s->uKnots;
    // An empty net gets the same code as a vanishing weight sum. Capping the order at the point
    // count keeps the rows read inside a short net: with order 4 and 3 points, k is 3, the span is
    // 3 and rows 1..3 are used.
    if (kf < 1 || nf < 1 || nc < 1) return KX_ERR_NURBSURF_ZERO_WEIGHTS;
    const int k = std::min(kf, nf);
    const kx::nurbs::Vec1 t(fk);
    const int l = kx::nurbs::findSpan(t, k, nf, x);
    std::vector<double> N(static_cast<size_t>(k), 0.0);
    kx::nurbs::basisValues(t, k, l, x, N.data());
    const int i0 = l - k + 1;

    const s_Array *net = &s->ctrlNet;
    // Slot 0 of the third index holds the weight if the range includes it. Slots 1..3 hold
    // unweighted coordinates, which is why they are multiplied by the weight below.
    const bool hasW = net->lower[2] <= 0 && net->upper[2] >= 0;
    auto at = [&](int along, int across, int slot) {
        // along: index in the fixed direction; across: index along the curve.
        return dir == 0 ? kx::A3(net, along, across, slot) : kx::A3(net, across, along, slot);
    };
    // Results are gathered here before c is touched, so the error return inside the loop leaves
    // the caller's curve as it was.
    std::vector<double> W(static_cast<size_t>(nc)), Q(static_cast<size_t>(nc) * 3);
    for (int j = 1; j <= nc; ++j) {
        double w = 0, q[3] = {0, 0, 0};
        for (int r = 0; r < k; ++r) {
            const int i = i0 + r;
            // With basis values 0.25 and 0.75, weights 1 and 2, and x coordinates 0 and 7: w =
            // 0.25 + 1.5 = 1.75, q[0] = 1.5 * 7 = 10.5, and the resulting x is 6.
            const double fw = N[size_t(r)] * (hasW ? at(i, j, 0) : 1.0);
            w += fw;
            for (int e = 0; e < 3; ++e) q[e] += fw * at(i, j, e + 1);
        }
        // The control point is the weighted mean; it needs a weight sum.
        if (std::fabs(w) < 1e-12) return KX_ERR_NURBSURF_ZERO_WEIGHTS;
        W[size_t(j - 1)] = w;
        for (int e = 0; e < 3; ++e) Q[size_t(j - 1) * 3 + size_t(e)] = q[e] / w;
    }

    c->nv = nc;
    c->order = kc;
    c->dim = 3;
    kx::CopyReals(&c->knots, ck);
    c->unif_knots = kx_AreKnotsUniform(kc, nc, 1, 1e-12, &c->knots);
    kx_Redim(&c->ctrlPts, 2, 1, nc, 1, 3);
    kx_Redim(&c->weights, 1, 1, nc);
    c->unif_wts = 1;
    for (int j = 1; j <= nc; ++j) {
        kx::A1(&c->weights, j) = W[size_t(j - 1)];
        if (std::fabs(W[size_t(j - 1)] - W[0]) > 1e-12) c->unif_wts = 0;
        for (int e = 0; e < 3; ++e) kx::A2(&c->ctrlPts, j, e + 1) = Q[size_t(j - 1) * 3 + size_t(e)];
    }
    return 0;
}

} // namespace

extern "C" {

int kx_NURBSurfUConst(const NURBSurface *s, double u, NURBCurve *c) { return isoCurve(s, 0, u, c); }

int kx_NURBSurfVConst(const NURBSurface *s, double v, NURBCurve *c) { return isoCurve(s, 1, v, c); }

// Rows of pts are control points, with the parameter in column 0 and coordinates in columns 1..m;
// every third row is a joint. Surplus rows are ignored: 8 rows give 2 segments and the last row is
// not read. Returns 1, with c untouched, on an unsuitable shape.
int kx_BezierPtsToNURBCurve(const s_Array *pts, NURBCurve *c) {
    if (pts->nDim != 2) return 1;
    const int r0 = pts->lower[0];
    const int segs = (pts->upper[0] - r0) / 3;
    const int m = pts->upper[1];
    if (segs < 1 || m < 1 || pts->lower[1] > 0) return 1;
    auto P = [&](int i, int e) { return kx::A2(pts, r0 + i, e); };
    auto T = [&](int i) { return kx::A2(pts, r0 + i, 0); };
    // L is the length of the whole control polygon. It scales the corner tolerance, so the result
    // does not depend on the unit of the coordinates.
    double L = 0.0;
    for (int i = 1; i <= 3 * segs; ++i) {
        double s2 = 0.0;
        for (int e = 1; e <= m; ++e) s2 += (P(i, e) - P(i - 1, e)) * (P(i, e) - P(i - 1, e));
        L += std::sqrt(s2);
    }
    // A joint is a corner unless it divides its neighbours in the ratio of
    // the parameter steps.
    std::vector<char> corner(size_t(segs + 1), 0);
    int F = 0;
    for (int j = 1; j < segs; ++j) {
        const double a = T(3 * j) - T(3 * j - 1), b = T(3 * j + 1) - T(3 * j);
        double d2 = 0.0;
        for (int e = 1; e <= m; ++e) {
            // For steps a = 1 and b = 3 with neighbours at 0 and 4, X is (1 * 4 + 3 * 0) / 4 = 1,
            // a quarter of the way along.
            const double X = (a * P(3 * j + 1, e) + b * P(3 * j - 1, e)) / (a + b);
            d2 += (P(3 * j, e) - X) * (P(3 * j, e) - X);
        }
        // Written as a negated comparison so that a NaN, as from two zero steps, counts as a
        // corner.
        if (!(std::sqrt(d2) <= 1e-6 * L)) {
            corner[size_t(j)] = 1;
            ++F;
        }
    }
    // Two end points, two inner points per segment and one point per corner. With 3 segments and
    // one corner, nv is 9, and the knots number 4 + 2 + 3 + 4 = 13 = nv + 4.
    const int nv = 2 * segs + 2 + F;
    c->order = 4;
    c->nv = nv;
    c->dim = m;
    kx_Redim(&c->knots, 1, 1, nv + 4);
    kx_Redim(&c->ctrlPts, 2, 1, nv, 1, m);
    kx_Redim(&c->weights, 1, 1, nv);
    for (int i = 1; i <= nv; ++i) kx::A1(&c->weights, i) = 1.0;
    c->unif_knots = 0;
    c->unif_wts = 1;
    int nk = 0, np = 0;
    auto addKnot = [&](double t, int times) {
        for (int q = 0; q < times; ++q) kx::A1(&c->knots, ++nk) = t;
    };
    auto addPt = [&](int i) {
        ++np;
        for (int e = 1; e <= m; ++e) kx::A2(&c->ctrlPts, np, e) = P(i, e);
    };
    for (int i = 0; i <= 3 * segs; ++i) {
        if (i == 0) {
            // The end knots are fixed at 0 and 1 while inner ones come from column 0, so that
            // column must rise within 0..1 for the knots to be in order.
            addKnot(0.0, 4);
            addPt(0);
        } else if (i == 3 * segs) {
            addKnot(1.0, 4);
            addPt(i);
        } else if (i % 3 != 0) {
            addPt(i);
        } else {
            const bool cor = corner[size_t(i / 3)] != 0;
            // A double knot keeps a cubic's first derivative continuous and already implies the
            // joint from its neighbours, so its point is left out. A triple knot allows a corner
            // and needs the point.
            addKnot(T(i), cor ? 3 : 2);
            if (cor) addPt(i);
        }
    }
    return 0;
}

} // extern "C"
