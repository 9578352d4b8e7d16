// Installs the evaluators of the topology family's entity types.
#include "topology/topology_install.h"

namespace kxi {

void installTopologyEvaluators() {
    installTrimSurfEvaluator();
    installCompSurfEvaluator();
    installBRepSolidEvaluator();
    installWireFrameEvaluator();
}

} // namespace kxi
