// Values derived from the integrals: centroids, coefficients, moments of
// inertia and metacentric heights.
#pragma once

#include "flotan/hull.h"

namespace flotan::Module1 {

void ComputeCentroids(Hull& hull);

} // namespace flotan::Module1
