// Result series: the curves of form over a range of sinks and the stability
// curve over a range of heels, with their tables and graphs.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "flotan/host.h"
#include "flotan/hull.h"

namespace flotan {

// Columns of one sink of the curves of form.
enum FormColumn {
    FcSink = 0,
    FcDraft,
    FcDispl,
    FcXCB,
    FcZCB,
    FcWSArea,
    FcWPArea,
    FcXCF,
    FcGMT,
    FcGML,
    FcCWP,
    FcCP,
    FcCB,
    FcCM,
    FcColumnCount
};

struct FormCurvesResult {
    int Steps = 0;
    std::vector<std::array<float, FcColumnCount>> Rows; // one per sink
    // Per sink: true when the hull floats in the waterplane with every
    // station reaching above it (some volume and waterplane, no station's
    // top under water). Only these rows are drawn in the graph.
    std::vector<bool> RowValid;
    std::vector<std::vector<float>> SectionAreas; // per sink, stations 1..StationCount at [0..]
    ResultTable Bonjean;                          // sink, draft and one column per station
    ResultTable FormTable;                        // the 14 columns
    GraphData Graph;
    std::array<std::string, 12> GraphLabel;
    std::string LengthUnit;
};

struct StabilityRow {
    float Heel = 0, Sink = 0, Trim = 0, YCB = 0, ZCB = 0, Arm = 0, RM = 0, Dynamic = 0;
    float WLBeam = 0, WPArea = 0, WSArea = 0;
    std::vector<float> CritHeights; // one per named critical point
    bool Balanced = true;           // false: no equilibrium found at this heel
};

struct StabilityCurveResult {
    std::vector<StabilityRow> Rows;
    std::vector<int> CritPoints; // numbers (0..5) of the named critical points
    ResultTable Table;
    GraphData Graph;
};

namespace Module1 {

// Number of steps of a series, or -1 when the increment is not positive or
// the series would need more steps than a 16-bit count holds.
int SeriesSteps(float first, float last, float increment);

// The most cells a result table of a series may hold (headers included).
// Every cell is kept as text by the engine and as an item of the window's
// grid, a few hundred bytes together, so this keeps a series within a few
// hundred megabytes: a Bonjean table of a hull with many stations at a fine
// sink increment would otherwise ask for tens of gigabytes.
inline constexpr long long kMaxSeriesCells = 2000000;

// SeriesSteps for a table of the given number of columns: also -1 when the
// table of steps + 1 rows would hold more than kMaxSeriesCells cells. least
// gets the least increment to name in a refusal: the series accepts it, and
// every increment above its seven-digit text.
int SeriesStepsWithin(float first, float last, float increment, int columns, float &least);

// The default sink series of the curves of form, at the upright position
// the hull is in: from its highest point down to its lowest, in ten steps.
// Rows above a station's top stay in the table and out of the graph.
void SetDefaultSinkRange(Hull &hull);

// Curves of form over FirstSink..LastSink by SinkIncrement at the current
// trim and heel. False (after a message) when the series is refused.
bool ComputeFormCurves(Hull &hull, FlotanHost &host, FormCurvesResult *out = nullptr);

// Stability curve over FirstHeel..LastHeel by HeelIncrement at Displ and CG.
// False (after a message) when the series is refused.
bool ComputeStabilityCurve(Hull &hull, FlotanHost &host, StabilityCurveResult *out = nullptr);
GraphData DrawStabilityGraph(const Hull &hull, FlotanHost &host, const ResultTable &table);
GraphData DrawSectionAreaGraph(const Hull &hull, FlotanHost &host);

} // namespace Module1

namespace texts {
inline constexpr const char *IncrementTooSmall = "Increment is too small. Please enter a value greater than ";
} // namespace texts

} // namespace flotan
