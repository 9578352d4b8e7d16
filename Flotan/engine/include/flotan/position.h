// The hull's position: sink, trim and heel applied to the offsets, to single
// points and to the centre of gravity.
#pragma once

#include "flotan/host.h"
#include "flotan/hull.h"

namespace flotan::Module1 {

void TransformOffsets(Hull& hull, float& sink, float& trim, float& heel);
void TransformPoints(float P[3], float& sink, float& trim, float& heel);
void UpdateCGPosition(Hull& hull, FlotanHost& host);
// A half-breadth within this of 0 lies on the centre plane: a ten-thousandth
// of the hull's length, breadth or depth, whichever is largest. The offset
// file holds four decimals, so a point the modelling program puts on the
// centre plane may come a unit of the last place off it; every decision
// taken on "on the centre plane" (keel heights, the join of the two halves
// of a section, the warning for stations closed off it) takes this one.
float CentrePlaneTolerance(const Hull& hull);

} // namespace flotan::Module1
