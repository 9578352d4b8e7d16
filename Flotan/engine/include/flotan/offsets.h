// The offset file and the arrays derived from the offsets when a hull is
// opened.
#pragma once

#include <string>
#include <vector>

#include "flotan/host.h"
#include "flotan/hull.h"

namespace flotan {

// Reads an offset file into the hull's offsets. False (after a message) when
// the file cannot be opened or is refused; the offsets are then unchanged.
bool ReadOffsetFile(Hull& hull, FlotanHost& host, const std::string& path);

// The refusal of an offset file whose stations (numbers from 1, in
// order) enclose no area.
std::string OpenStationsText(const std::vector<int>& openStations, int stationCount);

// The warning for stations (numbers from 1, in order) that do not begin
// and end on the centre plane; the file is opened all the same.
std::string OffCentreEndsText(const std::vector<int>& stations, int stationCount);

namespace Module1 {

void ScaleOffsets(Hull& hull, float& factor);
void FindDeckEdgePoints(Hull& hull);

} // namespace Module1

namespace texts {
inline constexpr const char* NoStations = "Offset file contains no stations. File will not be opened.";
inline constexpr const char* OnePoint =
    "Each station in the offset file contains only one point. File will not be opened.";
} // namespace texts

} // namespace flotan
