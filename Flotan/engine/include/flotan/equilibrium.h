// The floating position: Newton steps on sink and trim, and the search that
// brings the hull into equilibrium.
#pragma once

#include <cstdint>
#include <string>

#include "flotan/host.h"
#include "flotan/hull.h"

namespace flotan {

// Newton steps on sink (and trim when TrimFree) at the current heel.
// 0 converged, 1 failed. Uses and relaxes hull.Tolerance.
int16_t EquilibriumStep(Hull &hull);

namespace Module1 {

// Finds the floating position; on failure shows the equilibrium message and
// returns the hull to its last good position. True when solved. Inputs with
// no floating position (FloatingInputProblem) are refused the same way,
// with a message that names the value.
bool SolveEquilibrium(Hull &hull, FlotanHost &host);

// True for a heel beyond 90 degrees either way (whole turns aside): the
// hull floats upside down.
bool Capsized(float heel);
// The message of a heel-free solution that comes to rest capsized.
std::string CapsizedText(const Hull &hull);

// Why the weight Displ cannot float in water of SpecWt at all, whatever the
// hull: a specific weight of 0 or below, a displacement of 0 or below, or
// one (or its volume) beyond what single precision holds. Empty when the
// inputs can float.
std::string FloatingInputProblem(const Hull &hull);
std::string FloatingInputProblem(float displ, float specWt, const std::string &weightUnit,
                                 const std::string &lengthUnit);

} // namespace Module1

namespace texts {
inline constexpr const char *Equilibrium =
    "Error - Could not bring boat into equilibrium under conditions specified. Conditions may be too "
    "extreme or if conditions are greatly different from the previous ones, try moving incrementally to "
    "these conditions from the previous ones.";
} // namespace texts

} // namespace flotan
