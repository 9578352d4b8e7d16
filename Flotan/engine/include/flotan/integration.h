// Section integration: each station's section cut at the waterplane, its
// area and moments, girth and waterline, summed over the hull.
#pragma once

#include <vector>

#include "flotan/hull.h"

namespace flotan::Module1 {

// One row of a section polygon: hull y and z, and y' and z' at the current
// position.
struct SectionRow {
    float y = 0, z = 0, yp = 0, zp = 0;
};

// Waterline extremes of one station, shared by its two sides.
struct WaterlineExtremes {
    bool Started = false;
    float Min = 0, Max = 0;
};

struct SectionAreaResult {
    float A = 0, Ay = 0, Az = 0;
};

struct SectionGirthResult {
    float g = 0, gy = 0, gz = 0;
    float b = 0, by = 0, bz = 0, yy = 0;
};

void ComputeHydrostatics(Hull& hull);
void CutSectionAtWaterplane(int& last, std::vector<SectionRow>& poly);
SectionAreaResult SectionAreaMoments(int last, const std::vector<SectionRow>& poly);
// An edge whose ends both lie within onCentreTol of hull y = 0 lies in the
// centre plane (the join of the two halves, or a plate without thickness).
SectionGirthResult SectionGirthAndWaterline(int last, const std::vector<SectionRow>& poly, WaterlineExtremes& wl,
                                            float onCentreTol = 0.0f);

} // namespace flotan::Module1
