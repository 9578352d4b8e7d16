// Facets of a binary STL file held in memory, and the pieces of the checker
// and the repairer that work on them.
#ifndef KXKERNEL_STL_INTERNAL_H
#define KXKERNEL_STL_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kxmesh {

struct StlFacets {
    unsigned char header[80] = {};
    std::vector<float> normals;  // 3 a facet (empty when not kept)
    std::vector<float> vertices; // 9 a facet, in file order
    size_t count() const { return vertices.size() / 9; }
};

struct RepairReport {
    int totalVertices = 0;
    int repairedVertices = 0;
    int adjacencies = 0;
    double maxAdjacency = 0, avgAdjacency = 0, maxAdjustment = 0;
};

// 0, KX_ERR_INVALID_INPUT for a size other than 84 + 50n, or
// KX_ERR_BAD_REAL_NUMBER for a coordinate that is not finite.
int parseBinarySTL(const unsigned char *data, size_t size, StlFacets &out, bool needNormals);
double checkFacets(const StlFacets &s, double volumes[3], double *area);
// Pairs edges and averages shared corners in place; progress to stdout.
void repairFacets(StlFacets &s, RepairReport &report);
std::string repairedFile(const StlFacets &s);
std::string binaryHeader();
void appendBinaryFacet(std::string &out, const double n[3], const double v[9]);
void appendAsciiFacet(std::string &out, const double n[3], const double v[9]);

} // namespace kxmesh

#endif
