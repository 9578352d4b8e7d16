// Walking straight across facets: the local frame of a facet, the exit of
// a ray from a location, and the crossing into the neighbour across a side.
#ifndef KXKERNEL_MESH_GEODESIC_WALK_H
#define KXKERNEL_MESH_GEODESIC_WALK_H

#include "kxkernel/mesh.h"

namespace kxmesh {

struct V2 {
    double x, y;
};

// The facet's corners in its local frame: corner 0 at the origin, corner 1
// on the x axis, corner 2 above it.
void localCorners(const TriMeshData *m, int f, V2 c[3]);
V2 at(const V2 c[3], const double w[3]);
// Direction angle of side k (from corner k+1 to corner k+2) in the frame.
double sideAngle(const V2 c[3], int k);
// The side through which the ray from cur at angle theta (facet frame)
// leaves the facet, skipping the entry side (-1: none); the exit weights
// and the distance covered. false when no side takes the ray.
bool facetExit(const TriMeshData *m, const TMLocn &cur, int entry, double theta, int *side, double ew[3],
               double *d);
// Across side k of the facet with exit weights ew: the location in the
// neighbour, its entry side and the direction in its frame. false at the
// boundary.
bool crossSide(const TriMeshData *m, int facet, int k, const double ew[3], double theta, TMLocn *in,
               int *entry, double *thetaOut);

} // namespace kxmesh

#endif
