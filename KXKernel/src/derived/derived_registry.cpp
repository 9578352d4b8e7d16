// Installs the derived curve types in the evaluator table.
#include "core/evaluators.h"
#include "derived/contours_internal.h"
#include "derived/derived_evaluators.h"
#include "derived/surface_derived.h"
#include "eval/curve_evaluators.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/derived_surfaces.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"

namespace kxi {

namespace dv {
void installDerivedSurfacesAndSnakes();
}

void installDerivedEvaluators() {
    evalServices().mirrorMatrix = kx_MirrorMatrix;
    dv::installContours();
    // Both helix types share one evaluator, so a change to kx_EvalHelix affects KX_TYPE_HELIX and
    // KX_TYPE_HELIX2 alike.
    cv::registerCurveEvaluator(KX_TYPE_HELIX, kx_EvalHelix);
    cv::registerCurveEvaluator(KX_TYPE_HELIX2, kx_EvalHelix);
    cv::registerCurveEvaluator(KX_TYPE_FCURVE, kx_EvalFCurve);
    cv::registerCurveEvaluator(KX_TYPE_OFFSETCURV, kx_EvalOffsetCurv);
    cv::registerCurveEvaluator(KX_TYPE_NURBCURVE, kx_EvalNURBCurve);
    dv::installPolyCurves();
    dv::installProjSnakes();
    dv::installIntSnakes();
    dv::installFoilSnake();
    dv::installDevelopables();
    cv::registerCurveEvaluator(KX_TYPE_EXPDCURVE, kx_EvalExpdCurve);
    cv::registerCurveEvaluator(KX_TYPE_BRELCURVE, kx_EvalBRelCurve);
    sd::installSurfaceDerived();
    dv::installDerivedSurfacesAndSnakes();
}

namespace {
// Constructed during static initialization; nothing else in this file refers to
// installDerivedEvaluators.
const EvaluatorInstaller installer(kInstallDerived, installDerivedEvaluators);
} // namespace

namespace dv {

int storeSampledBreaks(kx_OBJ o, const BreakList &breaks, PointsFn points) {
    if (breaks.t.count <= 0) return 0;
    KArray params, table;
    kx_MakeBreakSampleParams(&breaks.t, 1e-6, 3, &params, &table);
    // One derivative is requested, so position and tangent are sampled just before, at and just
    // after each break. A failure returns before anything is stored on the curve.
    const int rc = points(o, &params, 1, &table);
    if (rc) return rc;
    kx_StoreBreaksFromTable(o, &breaks.t, &breaks.level, &table);
    return 0;
}

int withDifferenceRows(kx_OBJ o, const s_Array *params, int nd, s_Array *out, PointsFn points) {
    if (nd <= 1) return points(o, params, nd, out);
    const int lo = params->lower[0], hi = params->upper[0];
    // The callback is asked for rows 0 and 1 only, so it fills scratch arrays of exactly that
    // size. Neither error return below has written to out.
    KArray own, near, rows;
    kx_Redim(&own, 3, lo, hi, 0, 1, 1, 3);
    int rc = points(o, params, 1, &own);
    if (rc) return rc;
    // t - h and t + h of every parameter, in one call.
    const double h = 1e-6;
    // Each parameter owns two neighbouring slots, counted from 0 whatever lo is. With lo = 1 and
    // hi = 3 the slots are 0..5, and i = 3 uses 4 and 5.
    kx_Redim(&near, 1, 0, 2 * (hi - lo) + 1);
    for (int i = lo; i <= hi; ++i) {
        // At t = 0 this asks for -1e-6, so the callback must cope with parameters slightly outside
        // the caller's range.
        kx::A1(&near, 2 * (i - lo)) = kx::A1(params, i) - h;
        kx::A1(&near, 2 * (i - lo) + 1) = kx::A1(params, i) + h;
    }
    kx_Redim(&rows, 3, 0, 2 * (hi - lo) + 1, 0, 1, 1, 3);
    rc = points(o, &near, 1, &rows);
    if (rc) return rc;
    for (int i = lo; i <= hi; ++i)
        for (int c = 1; c <= 3; ++c) {
            kx::A3(out, i, 0, c) = kx::A3(&own, i, 0, c);
            kx::A3(out, i, 1, c) = kx::A3(&own, i, 1, c);
            // If a tangent component goes from 2.999998 at t - h to 3.000002 at t + h, the result
            // is 4e-6 / 2e-6 = 2.
            kx::A3(out, i, 2, c) =
                (kx::A3(&rows, 2 * (i - lo) + 1, 1, c) - kx::A3(&rows, 2 * (i - lo), 1, c)) / (2 * h);
            for (int r = 3; r <= nd; ++r)
                kx::A3(out, i, r, c) = 0.0;
        }
    return 0;
}

} // namespace dv
} // namespace kxi
