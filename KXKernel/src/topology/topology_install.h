// Install functions of the topology family's evaluators.
#ifndef KXKERNEL_TOPOLOGY_INSTALL_H
#define KXKERNEL_TOPOLOGY_INSTALL_H

namespace kxi {

void installTrimSurfEvaluator();
void installCompSurfEvaluator();
void installBRepSolidEvaluator();
void installWireFrameEvaluator();
// All of the family's types: called once by the evaluator registry.
void installTopologyEvaluators();

} // namespace kxi

#endif
