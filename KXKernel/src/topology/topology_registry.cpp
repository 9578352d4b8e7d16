// Installs the evaluators of the topology family's entity types.
#include "core/evaluators.h"
#include "kxkernel/contours.h"
#include "kxkernel/trimmed.h"
#include "topology/topology_install.h"

namespace kxi {

void installTopologyEvaluators() {
    installTrimSurfEvaluator();
    installCompSurfEvaluator();
    installBRepSolidEvaluator();
    installWireFrameEvaluator();
    // The trimmed-surface services of the families below this one.
    TrimServices &t = trimServices();
    t.classifyPoint = kx_ClassifyPtWrtTrimSurf;
    t.intersectSegment = kx_IntersectSegmentWithTrimBoundary;
    t.clipContour = kx_ClipContourToTrimBoundary;
    t.triangulate = kx_GetObjectTriangulation;
}

namespace {
const EvaluatorInstaller installer(kInstallTopology, installTopologyEvaluators);
} // namespace

} // namespace kxi
