// The triangle mesh that the hull views draw between neighbouring stations.
// It is built once from the offsets as read (half sections, hull axes) and
// stores station and point numbers only, so it serves every position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace flotan {

struct Hull;

struct MeshVertex {
    int16_t Station = 0; // from 1
    int16_t Point = 0;   // from 1, on the half section as read
};

struct MeshTriangle {
    std::array<MeshVertex, 3> V;
    bool DrawFirstEdge = false; // vertex 1 to vertex 2
    bool DrawDiagonal = false;  // the closing diagonal
};

struct StationMesh {
    // Strips 1..StationCount-1 at index 0..; each the half mesh of the
    // strip between station s and s + 1.
    std::vector<std::vector<MeshTriangle>> Strips;
    int TriangleCount(size_t strip) const { return static_cast<int>(Strips[strip].size()); }
};

// Angle of the point (x, y) in radians, 0 for the origin.
double MeshAtan2(float y, float x);
// Unit normal of the triangle P1 P2 P3 (left unnormalised when degenerate).
void TriangleNormal(const float p1[3], const float p2[3], const float p3[3], float normal[3]);
// Angle between two vectors in radians.
double AngleBetween(const float a[3], const float b[3]);

// Builds the mesh. A strip between two stations that cannot span a
// triangle (together fewer than three points) gets no triangles. Leaves the
// mesh as it was when the hull has no strip with a triangle.
void BuildStationMesh(const Hull &hull, StationMesh &mesh);

} // namespace flotan
