// Evaluators of the tabulated curve, snake and surface: a polyline of a
// point file as a curve (corners at its vertices), a polyline of (u, v)
// values as a B-spline snake placed on a surface the way a CopySnake is,
// and a patch of a point file as a bilinear surface held as its exact
// NURB form.
#include <algorithm>
#include <cmath>

#include "eval/curve_evaluators.h"
#include "eval/eval_toolkit.h"
#include "eval/snake_evaluators.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/ppspline.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/tabulated.h"

using namespace kxi;

namespace {

// Owns a spline record.
struct Spline {
    // The destructor releases the record, so the early error returns in tabSnake need no cleanup
    // of their own.
    PPSpline s;
    Spline() { kx_InitializePPSpline(&s); }
    ~Spline() { kx_DeallocatePPSpline(&s); }
};
struct Curve {
    NURBCurve c;
    Curve() { kx_InitializeNURBCurve(&c); }
    ~Curve() { kx_DeallocateNURBCurve(&c); }
};

// The polyline through rows 0..n of data [-1..n+1][0..1][1..3], vertex k at
// t = k/n; parameters outside [0, 1] continue the end segments.
void polylineRows(const s_Array *data, int n, const s_Array *params, int nd, s_Array *out) {
    // Rows are written at the indices of params, so out must cover the same index range, with
    // derivative columns 0 to nd and components 1 to 3.
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        const double t = kx::A1(params, i);
        // The clamp keeps both k and k + 1 inside 0..n. With n = 4, t = 1 gives floor 4, clamped
        // to 3, and s becomes 1, which is the last vertex; t = -0.1 gives k = 0 and s = -0.4,
        // which extends the first segment backwards.
        const int k = std::clamp(int(std::floor(t * n)), 0, n - 1);
        const double s = t * n - k;
        for (int c = 1; c <= 3; ++c) {
            const double a = kx::A3(data, k, 0, c), b = kx::A3(data, k + 1, 0, c);
            kx::A3(out, i, 0, c) = a + s * (b - a);
            // The chain rule supplies the factor n, since s = t * n - k grows n times as fast as
            // t. Higher derivatives of a straight segment are zero. At a vertex the row takes the
            // slope of the segment that starts there, except at t = 1.
            if (nd >= 1) kx::A3(out, i, 1, c) = (b - a) * n;
            for (int d = 2; d <= nd; ++d)
                kx::A3(out, i, d, c) = 0.0;
        }
    }
}

// Returns 1 on success and 0 on failure; the error code itself goes only to errorIfEvaluating. The
// rc chain skips each later step once one has failed, so data is read only into an array that was
// sized.
int tabCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    int n = 0;
    kx_CurvDivn(o, 0, &n);
    KArray data;
    int rc = n < 1 ? KX_ERR_TABCURVE_TOO_MANY_DIVISIONS : 0;
    // The array has one row more at each end (-1 and n + 1) than the vertices 0..n that the
    // polyline uses.
    if (!rc && kx_Redim(&data, 3, -1, n + 1, 0, 1, 1, 3) != 0) rc = KX_ERR_PROGRAM_MATH;
    if (!rc) rc = kx_ReadTabulatedData(o, 2, n, 0, &data);
    if (rc) {
        errorIfEvaluating(o, rc);
        return 0;
    }
    polylineRows(&data, n, params, nd, out);
    // Corners are recorded only during an evaluation of the object itself, and only at interior
    // vertices: n = 1 has none, n = 4 has them at 0.25, 0.5 and 0.75.
    if (evaluating(o))
        for (int k = 1; k < n; ++k) {
            s_Break b{};
            b.t = double(k) / n;
            // Order 1 marks a jump in the first derivative while the position stays continuous,
            // hence one value but separate left and right slopes. These are derivatives by t, so
            // the chords are scaled by n as in polylineRows.
            b.order = 1;
            b.dim = 3;
            for (int c = 0; c < 3; ++c) {
                const double p0 = kx::A3(&data, k - 1, 0, c + 1), p = kx::A3(&data, k, 0, c + 1),
                             p1 = kx::A3(&data, k + 1, 0, c + 1);
                b.value[c] = p;
                b.left[c] = (p - p0) * n;
                b.right[c] = (p1 - p) * n;
            }
            kx_AppendCurveBreak(o, &b);
        }
    return 1;
}

// The placed B-spline of a TabSnake and its host.
int tabSnakeSpline(kx_OBJ o, kx_OBJ *host, NURBCurve *f) {
    kx_OBJ target = supportOf(o, 1);
    if (!target || target == kx_INVALIDOBJECT) return kx_ReportSupportError(o, target);
    double anchor[2] = {0.5, 0.5};
    kx_OBJ h = nullptr;
    // A surface is itself the host and keeps the anchor at (0.5, 0.5). Any other target must
    // evaluate as a magnet, which supplies both the host and the anchor.
    if (!kx_IsSystemObject(target) && kx_GetObjectClass(target) == KX_CLASS_SURFACE) {
        if (!kx_ForceValidTable(target)) return kx_ReportSupportError(o, target);
        h = target;
    } else if (!kx_EvalMagnet(target, &h, anchor)) {
        return kx_ReportSupportError(o, target);
    }
    // The host is stored before the point data is read, so a caller can receive it even when a
    // later step returns an error.
    if (host) *host = h;
    const int n = intOf(o, 0);
    if (n < 1) return KX_ERR_TABCURVE_TOO_MANY_DIVISIONS;
    KArray data;
    if (kx_Redim(&data, 3, -1, n + 1, 0, 1, 1, 2) != 0) return KX_ERR_PROGRAM_MATH;
    if (const int rc = kx_ReadTabulatedData(o, 2, n, 0, &data)) return rc;
    double s = 1, a = 0;
    if (const int rc = readDimensionlessReal(o, 0, &s)) return rc;
    if (const int rc = readDimensionlessReal(o, 1, &a)) return rc;
    // The angle is in degrees and turns clockwise in (u, v) when positive. With scale 1, angle 90
    // and anchor (0.5, 0.5), the data point (1, 0.5) has du = 0.5, dv = 0 and lands on (0.5, 0).
    const double ca = std::cos(a * kx_PI / 180), sa = std::sin(a * kx_PI / 180);
    // Placed as a CopySnake places its base: about (0.5, 0.5) to the anchor.
    const int k = std::clamp(orderOf(o, 3), 1, n + 1);
    // The old contents of f are released before it is sized again, so f must arrive initialized.
    // The order was clamped above because it cannot exceed the n + 1 control points: order 4 with
    // n = 2 becomes 3.
    kx_DeallocateNURBCurve(f);
    kx_InitNURBCurve(f, k, n + 1, 2);
    kx_KNOTS(k, n + 1, &f->knots);
    for (int i = 0; i <= n; ++i) {
        const double du = kx::A3(&data, i, 0, 1) - 0.5, dv = kx::A3(&data, i, 0, 2) - 0.5;
        kx::A2(&f->ctrlPts, i + 1, 1) = anchor[0] + s * (du * ca + dv * sa);
        kx::A2(&f->ctrlPts, i + 1, 2) = anchor[1] + s * (dv * ca - du * sa);
        kx::A1(&f->weights, i + 1) = 1.0;
    }
    f->unif_wts = 1;
    f->unif_knots = 1;
    return 0;
}

// Unlike tabCurve, this returns 0 on success and an error code on failure, and leaves reporting
// the code to the caller.
int tabSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    Curve cv;
    if (const int rc = tabSnakeSpline(o, host, &cv.c)) return rc;
    const int k = cv.c.order;
    Spline sp;
    if (kx_NURBCurveToPPSpline(&cv.c, &sp.s) != 0 || !kx_PPSplineEval(&sp.s, params, nd, out))
        return KX_ERR_PROGRAM_MATH;
    // Interior piece boundaries are the places where a spline of order k can lose smoothness,
    // first in derivative k - 1: a polyline (k = 2) breaks in its first derivative. Order 1 is
    // left out, as it would give break order 0.
    if (evaluating(o) && k > 1)
        for (int p = 1; p < sp.s.nPieces; ++p)
            appendSampledSnakeBreak(o, kx::A1(&sp.s.breaks, p), k - 1, 1e-12,
                                    [&sp](const s_Array *at, s_Array *rows) {
                                        // kx_PPSplineEval returns nonzero on success, while this
                                        // callback reports success as 0.
                                        return kx_PPSplineEval(&sp.s, at, 1, rows) ? 0 : 1;
                                    });
    return 0;
}

// The patch as a bilinear NURB surface through its data points, kept as
// the surface's exact form; later calls evaluate the form.
int tabSurf(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    NURBSRepSurface *rep = kx_GetSurfNURBSRep(o);
    if (!rep) return 0;
    // The form is built once and reused while both flags stand. They are raised only after the
    // whole net is filled, so a build that returns early is tried again by the next call.
    if (!(rep->valid && rep->exact)) {
        int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
        if (!kx_SurfDivn(o, 0, &ud, &us, &vd, &vs, &fifth)) return 0;
        // Divisions times subdivisions give the cell counts, so the patch has (N + 1) by (M + 1)
        // data points.
        const int N = ud * us, M = vd * vs;
        KArray data;
        int rc = (N < 1 || M < 1) ? KX_ERR_TABSURF_PATCH_POINT_COUNT : 0;
        if (!rc && kx_Redim(&data, 3, -1, N + 1, -1, M + 1, 1, 3) != 0) rc = KX_ERR_TOO_MANY_SUBDIVISIONS;
        if (!rc) rc = kx_ReadTabulatedData(o, 3, N, M, &data);
        if (rc) {
            errorIfEvaluating(o, rc);
            return 0;
        }
        NURBSurface &f = rep->nurb;
        kx_DeallocateNURBSurface(&f);
        kx_InitializeNURBSurface(&f);
        f.uOrder = f.vOrder = 2;
        f.nvu = N + 1;
        f.nvv = M + 1;
        f.unif_wts = f.unif_knots = 1;
        // Each knot vector needs point count plus order entries: (N + 1) + 2 = N + 3, so N = 2
        // takes 5 knots. In the last index of the net, 0 is the weight and 1 to 3 are the
        // coordinates.
        if (kx_Redim(&f.uKnots, 1, 1, N + 3) != 0 || kx_Redim(&f.vKnots, 1, 1, M + 3) != 0 ||
            kx_Redim(&f.ctrlNet, 3, 1, N + 1, 1, M + 1, 0, 3) != 0) {
            errorIfEvaluating(o, KX_ERR_TOO_MANY_SUBDIVISIONS);
            return 0;
        }
        kx_KNOTS(2, N + 1, &f.uKnots);
        kx_KNOTS(2, M + 1, &f.vKnots);
        for (int i = 0; i <= N; ++i)
            for (int j = 0; j <= M; ++j) {
                kx::A3(&f.ctrlNet, i + 1, j + 1, 0) = 1.0;
                for (int c = 1; c <= 3; ++c)
                    kx::A3(&f.ctrlNet, i + 1, j + 1, c) = kx::A3(&data, i, j, c);
            }
        rep->valid = 1;
        rep->exact = 1;
    }
    const NURBSurface &f = rep->nurb;
    double fu = 0, fv = 0;
    // The grid evaluator signals success with 0; the comparison turns that into the nonzero
    // success value used here.
    return kx_NURBSurfGridEval(f.nvu, f.uOrder, f.nvv, f.vOrder, &f.uKnots, &f.vKnots, &f.ctrlNet, u, v, 0,
                               out, &fu, &fv) == 0;
}

} // namespace

extern "C" {

int kx_EvalTabCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    return tabCurve(o, params, nd, out);
}

int kx_EvalTabSurf(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    return tabSurf(o, u, v, out);
}

} // extern "C"

namespace kxi {

void installTabulatedEvaluators() {
    cv::registerCurveEvaluator(KX_TYPE_TABCURVE, kx_EvalTabCurve);
    registerSnakeEvaluator(KX_TYPE_TABSNAKE, tabSnake);
    registerSurfaceEvaluator(KX_TYPE_TABSURF, kx_EvalTabSurf);
}

// The null host tells tabSnakeSpline to skip handing back the surface; the support is still
// resolved because the anchor depends on it. The result is 0 or an error code, and f must be
// initialized beforehand.
int tabSnakeForm(kx_OBJ o, NURBCurve *f) { return tabSnakeSpline(o, nullptr, f); }

} // namespace kxi
