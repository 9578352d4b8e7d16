// The finite-element resolution in the form the panel writers use: shared
// nodes, elements with their part, and each part's object and image.
#ifndef KXKERNEL_EXCHANGE_FE_INTERNAL_H
#define KXKERNEL_EXCHANGE_FE_INTERNAL_H

#include <array>
#include <cstdint>
#include <vector>

#include "kxkernel/kxkernel_core.h"
#include "kxkernel/sda.h"

namespace kxx {

// One symmetry image: mirror flags of x, y and z, then the k-th of the
// rotational copies about the model's axis.
struct FeImage {
    int ix = 0, iy = 0, iz = 0, k = 0;
    int p = 0, q = 1;
    double c = 1, s = 0;
    int mirrors() const { return ix + iy + iz; }
    void apply(const double *in, double *out) const;
};

// The model's images (only the identity without symmetry), ix outermost
// and k innermost.
std::vector<FeImage> feImages(kx_MODEL model, bool symmetry);

struct FeResult {
    std::vector<kx_OBJ> accepted;
    std::vector<FeImage> images;
    std::vector<double> nodes;                  // x, y, z a node
    std::vector<std::array<int32_t, 5>> elements; // part, four nodes (the fourth 0 for a triangle)
    int parts() const { return int(accepted.size() * images.size()); }
};

// Resolves the objects; throws std::bad_alloc only.
void resolveFiniteElements(const SDAP *objects, bool symmetry, bool triangulate, double tolerance,
                           FeResult &out);

} // namespace kxx

#endif
