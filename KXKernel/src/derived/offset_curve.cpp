// Offset curves: a 3-D curve that follows a snake at a distance from its
// host surface along the surface's unit normal, the distance blended from
// Offset1 to Offset2 linearly or by a graph. The snake's and the graph's
// breaks become breaks of the offset curve.
#include <cmath>

#include "derived/derived_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"

using namespace kxi;

namespace {

// The evaluators' support reader: a pick is the object it picks.
kx_OBJ unrealSup(kx_OBJ o, int n) { return kxi::supportOf(o, n); }

// Only the default object "*" leaves the graph out (G(t) = t); any other
// object in the slot, the invalid one that a destroyed graph leaves
// included, is a graph that must evaluate.
bool isGiven(kx_OBJ s) { return s && s != kx_DEFAULTOBJECT; }

// Supports and offsets of an OffsetCurv: 0 or a real's error.
int readOffsetCurve(kx_OBJ o, kx_OBJ *snake, kx_OBJ *graph, double *off1, double *off2) {
    *snake = unrealSup(o, 1);
    *graph = unrealSup(o, 2);
    int rc = readLengthReal(o, 0, off1);
    if (!rc) rc = readLengthReal(o, 1, off2);
    return rc;
}

int offsetPoints(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    kx_OBJ snake, graph;
    double w1 = 0, w2 = 0;
    const int rc = readOffsetCurve(o, &snake, &graph, &w1, &w2);
    if (rc) return rc;
    return kx_OffsetSnakePoints(o, snake, graph, w1, w2, params, nd, out);
}

} // namespace

extern "C" {

int kx_OffsetSnakePoints(kx_OBJ o, kx_OBJ snake, kx_OBJ graph, double off1, double off2,
                         const s_Array *params, int nd, s_Array *out) {
    const int lo = params->lower[0], hi = params->upper[0];
    const int d = nd > 1 ? 1 : nd;
    KArray uv, g;
    kx_OBJ host = nullptr;
    kx_Redim(&uv, 3, lo, hi, 0, d, 1, 2);
    if (!kx_Snake(snake, params, 0, d, &host, &uv) || !host) return kx_ReportSupportError(o, snake);
    if (!kx_Curve(snake, params, 0, d, out)) return kx_ReportSupportError(o, snake);
    kx_Redim(&g, 2, lo, hi, 0, d);
    if (isGiven(graph)) {
        if (graph == kx_INVALIDOBJECT || !kx_Graph(graph, params, d, &g)) return kx_ReportSupportError(o, graph);
    } else {
        for (int i = lo; i <= hi; ++i) {
            kx::A2(&g, i, 0) = kx::A1(params, i);
            if (d >= 1) kx::A2(&g, i, 1) = 1.0;
        }
    }
    const double hostSize = kx_GetObjectSize(host);
    for (int i = lo; i <= hi; ++i) {
        const double G = kx::A2(&g, i, 0), w = G * off2 + (1 - G) * off1;
        const double at[2] = {kx::A3(&uv, i, 0, 1), kx::A3(&uv, i, 0, 2)};
        double P[3], N[3];
        const int nr = kx_SurfaceNormal(host, at, P, N);
        // An offset within 1e-12 of the host's size is a rounding of a
        // length (one ulp of a coordinate of a large model in millimetres):
        // no offset, kept at a point without a normal in every unit.
        const bool offset = std::fabs(w) > 1e-12 * hostSize;
        const double w1 = d >= 1 ? kx::A2(&g, i, 1) * (off2 - off1) : 0.0;
        if (nr != 0) {
            // With no offset the snake's own point stands.
            if (offset) return nr == 1 ? kx_ReportSupportError(o, host) : KX_ERR_OFFSET_AT_SINGULARITY;
            continue;
        }
        // Without an offset the snake's own point is kept: the host's point
        // from its table is the same point within the table's accuracy only.
        if (offset)
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, 0, c + 1) = P[c] + w * N[c];
        if (d < 1 || (!offset && w1 == 0.0)) continue;
        double S[3], ru[3], rv[3], ruu[3], ruv[3], rvv[3];
        if (!kx_SurfacePtLevel2(host, at, S, ru, rv, ruu, ruv, rvv)) return kx_ReportSupportError(o, host);
        double Nu[3] = {0, 0, 0}, Nv[3] = {0, 0, 0};
        if (offset) {
            double N1[3];
            if (kx_DerivsOfUnitNormal1(host, at, N1, Nu, Nv) != 0) return KX_ERR_OFFSET_AT_SINGULARITY;
        }
        const double du = kx::A3(&uv, i, 1, 1), dv = kx::A3(&uv, i, 1, 2);
        for (int c = 0; c < 3; ++c)
            kx::A3(out, i, 1, c + 1) += w1 * N[c] + w * (du * Nu[c] + dv * Nv[c]);
    }
    return 0;
}

int kx_EvalOffsetCurv(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    int rc = dv::withDifferenceRows(o, params, nd, out, offsetPoints);
    if (!evaluating(o)) return rc == 0;
    if (!rc) {
        // Breaks of the graph and of the snake, merged in order.
        kx_OBJ snake, graph;
        double w1, w2;
        readOffsetCurve(o, &snake, &graph, &w1, &w2);
        dv::BreakList b;
        if (isGiven(graph)) {
            dv::BreakList gb;
            if (graph == kx_INVALIDOBJECT || !kx_GetGraphBreaks(graph, &gb.t, &gb.level))
                rc = kx_ReportSupportError(o, graph);
            for (int k = 0; !rc && k < gb.t.count; ++k)
                kx_InsertBreakParam(&b.t, &b.level, gb.t.data[k], gb.level.data[k], 1e-8);
        }
        const int ns = rc ? 0 : kx_NumCurveBreaks(snake, -1);
        for (int k = 1; k <= ns; ++k) {
            const s_Break *sb = kx_GetCurveBreak(snake, -1, k);
            if (sb) kx_InsertBreakParam(&b.t, &b.level, sb->t, sb->order, 1e-8);
        }
        if (!rc) rc = dv::storeSampledBreaks(o, b, offsetPoints);
    }
    if (rc) {
        kx_SetObjectError(o, rc);
        return 0;
    }
    return 1;
}

} // extern "C"
