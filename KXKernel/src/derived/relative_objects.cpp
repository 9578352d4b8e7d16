// Relative curves and surfaces: a base curve whose ends, or a base surface
// whose corners, are moved to given points, the displacements blended
// along the curve (linearly or by a graph) or bilinearly over the surface.
#include "derived/derived_evaluators.h"
#include "derived/surface_derived.h"
#include "eval/curve_evaluators.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived_surfaces.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"

using namespace kxi;
using namespace kxi::sd;

namespace {

// End displacements D0, D1 of a RelCurve: 0 or a support error.
int endShifts(kx_OBJ o, double D0[3], double D1[3]) {
    // Support 1 is the base curve; supports 2 and 3 are the points its start and end must reach.
    kx_OBJ curve = sup(o, 1), p1 = sup(o, 2), p2 = sup(o, 3);
    double E0[3], E1[3], C0[3], C1[3];
    if (!kx_EvalPoint(p1, E0)) return supportFailure(o, p1);
    if (!kx_EvalPoint(p2, E1)) return supportFailure(o, p2);
    // The curve's ends are taken at parameters 0 and 1, whatever parameters the caller asked for,
    // so the shifts don't depend on the list being evaluated.
    if (!kx_CurvePt(curve, 0.0, C0) || !kx_CurvePt(curve, 1.0, C1)) return supportFailure(o, curve);
    for (int c = 0; c < 3; ++c) {
        D0[c] = E0[c] - C0[c];
        D1[c] = E1[c] - C1[c];
    }
    return 0;
}

// Points and derivatives 0..nd (at most 1) of a RelCurve: 0 or an error.
int relCurvePoints(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    double D0[3], D1[3];
    if (int rc = endShifts(o, D0, D1)) return rc;
    kx_OBJ curve = sup(o, 1), graph = sup(o, 4);
    // The base curve goes straight into out and the blend is added on top, so this call must come
    // before the final loop.
    if (!kx_Curve(curve, params, 0, nd, out)) return supportFailure(o, curve);
    // Rows keep the caller's own index bounds, which need not start at 0; g and out are both
    // indexed by them.
    const int lo = params->lower[0], hi = params->upper[0];
    KArray g;
    kx_Redim(&g, 2, lo, hi, 0, nd);
    if (given(graph)) {
        if (!kx_Graph(graph, params, nd, &g)) return supportFailure(o, graph);
    } else {
        // Without a graph the weight is the parameter itself, so its derivative is 1.
        for (int i = lo; i <= hi; ++i) {
            kx::A2(&g, i, 0) = kx::A1(params, i);
            if (nd >= 1) kx::A2(&g, i, 1) = 1.0;
        }
    }
    for (int i = lo; i <= hi; ++i) {
        const double w = kx::A2(&g, i, 0);
        for (int c = 1; c <= 3; ++c) {
            // Weight 0 gives the full start shift and weight 1 the full end shift. With z shifts 2
            // and 6 and w = 0.25, z rises by 0.75 * 2 + 0.25 * 6 = 3.
            kx::A3(out, i, 0, c) += (1 - w) * D0[c - 1] + w * D1[c - 1];
            // D0 and D1 are constant, so differentiating the blend leaves only the weight's
            // derivative times their difference.
            if (nd >= 1) kx::A3(out, i, 1, c) += kx::A2(&g, i, 1) * (D1[c - 1] - D0[c - 1]);
        }
    }
    return 0;
}

// Measures how far each given point lies from its base corner, then adds the bilinear blend of
// those shifts to the base points in out. Returns 0 or an error code.
int relSurfBody(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    kx_OBJ base = sup(o, 0);
    if (base && base != kx_DEFAULTOBJECT && !kx_IsSystemObject(base) &&
        kx_GetObjectType(base) == KX_TYPE_TRIMSURF)
        return KX_ERR_TRIMSURF_AS_SUPPORT;
    // The base takes one support; the rest must be one point or four.
    const int n = kx_NUnrealSupports(o) - 1;
    if (n != 1 && n != 4) return KX_ERR_RELSURF_POINT_COUNT;
    // Corners run round the unit square, so D[2] belongs to (1, 1) and D[3] to (0, 1); the blend
    // below relies on this order.
    static const double corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    double D[4][3];
    for (int k = 0; k < n; ++k) {
        kx_OBJ p = sup(o, 1 + k);
        double E[3], S[3];
        if (!kx_EvalPoint(p, E)) return supportFailure(o, p);
        KArray cu, cv, r;
        listOf(&cu, 0, &corner[k][0], 1);
        listOf(&cv, 0, &corner[k][1], 1);
        kx_Redim(&r, 3, 0, 0, 0, 0, 1, 3);
        if (!kx_Surface(base, &cu, &cv, 0, &r)) return supportFailure(o, base);
        for (int c = 0; c < 3; ++c) {
            S[c] = kx::A3(&r, 0, 0, c + 1);
            D[k][c] = E[c] - S[c];
        }
    }
    // One point fixes only the shift at (0, 0). Copied to the other corners it moves the whole
    // surface rigidly, since the bilinear weights sum to 1.
    if (n == 1)
        for (int k = 1; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                D[k][c] = D[0][c];
    if (!kx_Surface(base, U, V, 0, out)) return supportFailure(o, base);
    // At u = 0.25, v = 0.5 the weights are 0.375 for D[0] and D[3], and 0.125 for D[1] and D[2].
    for (int i = U->lower[0]; i <= U->upper[0]; ++i) {
        const double u = kx::A1(U, i);
        for (int j = V->lower[0]; j <= V->upper[0]; ++j) {
            const double v = kx::A1(V, j);
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, j, c + 1) +=
                    (1 - u) * ((1 - v) * D[0][c] + v * D[3][c]) + u * ((1 - v) * D[1][c] + v * D[2][c]);
        }
    }
    return 0;
}

} // namespace

extern "C" {

int kx_EvalRelCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    int rc = dv::withDifferenceRows(o, params, nd, out, relCurvePoints);
    if (!rc && evaluating(o)) {
        // Breaks of the graph and of the base curve, merged in order.
        kx_OBJ curve = sup(o, 1), graph = sup(o, 4);
        dv::BreakList b;
        // A failure here leaves nb at 0, so the merge loop and the storing step are both skipped.
        if (given(graph) && !kx_GetGraphBreaks(graph, &b.t, &b.level)) rc = supportFailure(o, graph);
        const int nb = rc ? 0 : kx_NumCurveBreaks(curve, -1);
        // Breaks count from 1. Only parameter and order are taken from the base curve, because the
        // shifts change its derivatives.
        for (int k = 1; k <= nb; ++k)
            if (const s_Break *cb = kx_GetCurveBreak(curve, -1, k))
                kx_InsertBreakParam(&b.t, &b.level, cb->t, cb->order, 1e-8);
        if (!rc) rc = dv::storeSampledBreaks(o, b, relCurvePoints);
    }
    return finish(o, rc);
}

int kx_EvalRelSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    return finish(o, relSurfBody(o, U, V, out));
}

} // extern "C"

namespace kxi::sd {

void installRelative() {
    cv::registerCurveEvaluator(KX_TYPE_RELCURVE, kx_EvalRelCurve);
    registerSurfaceEvaluator(KX_TYPE_RELSURF, kx_EvalRelSurf);
}

} // namespace kxi::sd
