// The hull's position: sink, trim and heel applied to the offsets, to single
// points and to the centre of gravity.
#pragma once

#include "flotan/host.h"
#include "flotan/hull.h"

namespace flotan::Module1 {

void TransformOffsets(Hull& hull, float& sink, float& trim, float& heel);
void TransformPoints(float P[3], float& sink, float& trim, float& heel);
void UpdateCGPosition(Hull& hull, FlotanHost& host);

} // namespace flotan::Module1
