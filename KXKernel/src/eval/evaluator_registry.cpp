// Installs the per-type evaluators of every component that provides them.
// Each component offers one install function that fills its types' entries
// of the evaluator table (evaluatorsOf); the list below calls them all once.
#include "core/evaluators.h"
#include "eval/blend_common.h"
#include "eval/curve_evaluators.h"
#include "eval/magnet_evaluators.h"
#include "eval/point_evaluators.h"
#include "eval/seed_evaluators.h"
#include "eval/snake_evaluators.h"
#include "eval/surface_evaluators.h"

namespace kxi {

// Triangle meshes: defined by the mesh family, which comes after this one.
void installMeshEvaluators();
// Trimmed surfaces and boundary representations: the topology family.
void installTopologyEvaluators();
// Defined by the derived-curve family, which registers itself through
// registerCurveEvaluator (the table is the only way down to it).
void installDerivedEvaluators();
// TabCurve, TabSnake and TabSurf (tabulated_objects.cpp).
void installTabulatedEvaluators();

void installTypeEvaluators() {
    installPointEvaluators();
    installCurveEvaluators();
    installSeedEvaluators();
    installSurfaceEvaluators();
    installMagnetEvaluators();
    installSnakeEvaluators();
    // Surfaces filled between curves, and box solids.
    installBlendSurfaceEvaluators();
    installSolidPointEvaluators();
    // Curves, snakes and surfaces read from point files.
    installTabulatedEvaluators();

    // Triangle meshes.
    installMeshEvaluators();
    installTopologyEvaluators();
    // Derived curves after the basic ones: they may take a basic type over.
    installDerivedEvaluators();
}

} // namespace kxi
