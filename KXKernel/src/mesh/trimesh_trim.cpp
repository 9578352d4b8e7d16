// TMTrim1: a host mesh cut along mesh snakes, keeping the regions its
// magnets choose. The trimming is not part of the kernel yet: such a mesh
// reports that its type is not served rather than showing a made-up piece.
#include "kxkernel/error_codes.h"
#include "mesh/mesh_evaluators.h"

namespace kxmesh {
int buildTrimmedMesh(kx_OBJ, TriMeshData *) { return KX_ERR_PROGRAM_MATH; }
} // namespace kxmesh
