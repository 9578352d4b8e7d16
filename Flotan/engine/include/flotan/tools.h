// The hydrostatic tools: ZCG from a righting moment, sink and trim from
// drafts or freeboards, weight addition, and sink from a displacement.
#pragma once

#include <cstdint>

#include "flotan/host.h"
#include "flotan/hull.h"

namespace flotan {

namespace Module1 {

float ZcgFromRmpd(Hull& hull, float& R);
int16_t SinkTrimFromDrafts(const Hull& hull, double& x1, double& x2, double& T1, double& T2, double& sink,
                           double& trim);
int16_t SinkTrimFromFreeboards(const Hull& hull, double& x1, double& x2, double& F1, double& F2, double& sink,
                               double& trim);
void AddWeight(Hull& hull, FlotanHost& host, float& w, float& x, float& y, float& z);
void SinkFromDisplacement(Hull& hull, float& D);

} // namespace Module1

namespace texts {
inline constexpr const char* NegativeWeight =
    "Resulting weight is less than or equal to zero. Cannot perform weight addition.";
} // namespace texts

} // namespace flotan
