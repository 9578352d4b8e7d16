// Installs the derived curve types in the evaluator table.
#include "derived/derived_evaluators.h"
#include "eval/curve_evaluators.h"
#include "kxkernel/derived.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"

namespace kxi {

void installDerivedEvaluators() {
    cv::registerCurveEvaluator(KX_TYPE_HELIX, kx_EvalHelix);
    cv::registerCurveEvaluator(KX_TYPE_HELIX2, kx_EvalHelix);
    cv::registerCurveEvaluator(KX_TYPE_FCURVE, kx_EvalFCurve);
}

namespace dv {

int storeSampledBreaks(kx_OBJ o, const BreakList &breaks, PointsFn points) {
    if (breaks.t.count <= 0) return 0;
    KArray params, table;
    kx_MakeBreakSampleParams(&breaks.t, 1e-6, 3, &params, &table);
    const int rc = points(o, &params, 1, &table);
    if (rc) return rc;
    kx_StoreBreaksFromTable(o, &breaks.t, &breaks.level, &table);
    return 0;
}

} // namespace dv
} // namespace kxi
