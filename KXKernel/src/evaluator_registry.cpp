// Installs the per-type evaluators of every component that provides them.
// Each component offers one install function that fills its types' entries
// of the evaluator table (evaluatorsOf); the list below calls them all once.
#include "curve_evaluators.h"
#include "evaluators.h"
#include "point_evaluators.h"
#include "seed_evaluators.h"

namespace kxi {

void installTypeEvaluators() {
    installPointEvaluators();
    installCurveEvaluators();
    installSeedEvaluators();
}

} // namespace kxi
