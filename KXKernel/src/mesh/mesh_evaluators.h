// Triangle meshes: installs the evaluators of the mesh types and of the
// magnets, rings and snakes on meshes.
#ifndef KXKERNEL_MESH_EVALUATORS_H
#define KXKERNEL_MESH_EVALUATORS_H

#include "kxkernel/kxkernel_core.h"
#include "kxkernel/mesh.h"

namespace kxi {
void installMeshEvaluators();
} // namespace kxi

namespace kxmesh {
// Magnets and rings (trimesh_points.cpp).
void installMeshPointEvaluators();
// Mesh snakes (trimesh_snakes.cpp).
void installMeshSnakeEvaluators();
// Node coordinates of an LtTriMesh or TriMesh from its definition (frame,
// scale factors and reals, or point supports) into xyz [1..n][0..2]. 0 or
// an error code; with report a failing support sets the object's error.
int definitionNodes(kx_OBJ o, s_Array *xyz, int *nnodes, bool report);
// TMTrim1: writes xyz, tri and break points of m; 0 or an error code.
int buildTrimmedMesh(kx_OBJ o, TriMeshData *m);
} // namespace kxmesh

#endif
