// Triangle meshes: installs the evaluators of LtTriMesh and TriMesh.
#ifndef KXKERNEL_MESH_EVALUATORS_H
#define KXKERNEL_MESH_EVALUATORS_H

namespace kxi {
void installMeshEvaluators();
} // namespace kxi

#endif
