// The floating position: Newton steps on sink and trim, and the search that
// brings the hull into equilibrium.
#pragma once

#include <cstdint>

#include "flotan/host.h"
#include "flotan/hull.h"

namespace flotan {

// Newton steps on sink (and trim when TrimFree) at the current heel.
// 0 converged, 1 failed. Uses and relaxes hull.Tolerance.
int16_t EquilibriumStep(Hull& hull);

namespace Module1 {

// Finds the floating position; on failure shows the equilibrium message and
// returns the hull to its last good position. True when solved.
bool SolveEquilibrium(Hull& hull, FlotanHost& host);

} // namespace Module1

namespace texts {
inline constexpr const char* Equilibrium =
    "Error - Could not bring boat into equilibrium under conditions specified. Conditions may be too "
    "extreme or if conditions are greatly different from the previous ones, try moving incrementally to "
    "these conditions from the previous ones.";
} // namespace texts

} // namespace flotan
