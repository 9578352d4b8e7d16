// Procedures of the hydrostatics engine. Each takes the hull it works on;
// the ones that show messages, progress or results also take the window
// side's FlotanHost.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "flotan/host.h"
#include "flotan/hull.h"

namespace flotan {

// ---- Offset file --------------------------------------------------------

// Reads an offset file into the hull's offsets. False (after a message) when
// the file cannot be opened or is refused; the offsets are then unchanged.
bool ReadOffsetFile(Hull& hull, FlotanHost& host, const std::string& path);

// ---- Equilibrium --------------------------------------------------------

// Newton steps on sink (and trim when TrimFree) at the current heel.
// 0 converged, 1 failed. Uses and relaxes hull.Tolerance.
int16_t EquilibriumStep(Hull& hull);

// ---- Settings file ------------------------------------------------------

bool ReadSettingsFile(Hull& hull, FlotanHost& host, const std::string& path);
bool CheckOffsetFile(FlotanHost& host, std::string& path);
bool BrowseOffsetFile(FlotanHost& host, std::string& path);

// The 42 keys of a settings file, in the order they are written.
const std::vector<std::string>& SettingsKeys();

// ---- Result series ------------------------------------------------------

// Columns of one sink of the curves of form.
enum FormColumn {
    FcSink = 0, FcDraft, FcDispl, FcXCB, FcZCB, FcWSArea, FcWPArea, FcXCF, FcGMT, FcGML,
    FcCWP, FcCP, FcCB, FcCM, FcColumnCount
};

struct FormCurvesResult {
    int Steps = 0;
    std::vector<std::array<float, FcColumnCount>> Rows; // one per sink
    std::vector<std::vector<float>> SectionAreas;         // per sink, stations 1..StationCount at [0..]
    ResultTable Bonjean;    // sink, draft and one column per station
    ResultTable FormTable;  // the 14 columns
    GraphData Graph;
    std::array<std::string, 12> GraphLabel;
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

// ---- Number texts -------------------------------------------------------

// Value formatted with a mask of "#", "0" and "." and padded on the left
// with blanks to the mask's length.
std::string FormatPadded(float value, const std::string& mask);
// Text cut after its last digit; "0" when it has no digit.
std::string CleanNumberText(const std::string& text);
// The leading number of a text; "." or "," is taken as decimal separator.
double TextToNumber(const std::string& text);
// Position (from 1) of the last occurrence of ch in text; 0 when none.
int FindLastChar(const std::string& text, const std::string& ch);
// The one number conversion of the settings file and its changed test:
// at most 7 significant digits, "." as separator, exponent form for very
// large and very small magnitudes.
std::string SettingsNumberText(float value);
// Unit of a moment: "ft-lb" style for "in" and "ft", "kg-m" style otherwise.
std::string MomentUnit(const Hull& hull);

// ---- Offsets ------------------------------------------------------------

void ScaleOffsets(Hull& hull, float& factor);
void FindDeckEdgePoints(Hull& hull);

// ---- Hull position ------------------------------------------------------

void TransformOffsets(Hull& hull, float& sink, float& trim, float& heel);
void TransformPoints(float P[3], float& sink, float& trim, float& heel);
void UpdateCGPosition(Hull& hull, FlotanHost& host);

// ---- Section integration ------------------------------------------------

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
SectionGirthResult SectionGirthAndWaterline(int last, const std::vector<SectionRow>& poly, WaterlineExtremes& wl);

// ---- Derived values -----------------------------------------------------

void ComputeCentroids(Hull& hull);

// ---- Equilibrium --------------------------------------------------------

// Finds the floating position; on failure shows the equilibrium message and
// returns the hull to its last good position. True when solved.
bool SolveEquilibrium(Hull& hull, FlotanHost& host);

// ---- Settings file ------------------------------------------------------

// Writes the settings file (temporary file beside it, then renamed over).
// False with a description in *error when it could not be written.
bool WriteSettingsFile(const Hull& hull, FlotanHost& host, const std::string& path, std::string* error = nullptr);
bool SettingsChanged(const Hull& hull, FlotanHost& host);

// ---- Curves -------------------------------------------------------------

// Number of steps of a series, or -1 when the increment is not positive or
// the series would need more steps than a 16-bit count holds.
int SeriesSteps(float first, float last, float increment);

// Curves of form over FirstSink..LastSink by SinkIncrement at the current
// trim and heel. False (after a message) when the series is refused.
bool ComputeFormCurves(Hull& hull, FlotanHost& host, FormCurvesResult* out = nullptr);

// Stability curve over FirstHeel..LastHeel by HeelIncrement at Displ and CG.
// False (after a message) when the series is refused.
bool ComputeStabilityCurve(Hull& hull, FlotanHost& host, StabilityCurveResult* out = nullptr);
GraphData DrawStabilityGraph(const Hull& hull, FlotanHost& host, const ResultTable& table);
GraphData DrawSectionAreaGraph(const Hull& hull, FlotanHost& host);

// ---- Tools --------------------------------------------------------------

float ZcgFromRmpd(Hull& hull, float& R);
int16_t SinkTrimFromDrafts(const Hull& hull, double& x1, double& x2, double& T1, double& T2, double& sink,
                           double& trim);
int16_t SinkTrimFromFreeboards(const Hull& hull, double& x1, double& x2, double& F1, double& F2, double& sink,
                               double& trim);
void AddWeight(Hull& hull, FlotanHost& host, float& w, float& x, float& y, float& z);
void SinkFromDisplacement(Hull& hull, float& D);

} // namespace Module1

// Texts shown by the engine.
namespace texts {
inline constexpr const char* NoStations = "Offset file contains no stations. File will not be opened.";
inline constexpr const char* OnePoint =
    "Each station in the offset file contains only one point. File will not be opened.";
inline constexpr const char* Equilibrium =
    "Error - Could not bring boat into equilibrium under conditions specified. Conditions may be too "
    "extreme or if conditions are greatly different from the previous ones, try moving incrementally to "
    "these conditions from the previous ones.";
inline constexpr const char* NegativeWeight =
    "Resulting weight is less than or equal to zero. Cannot perform weight addition.";
inline constexpr const char* OffsetNotFound =
    "Could not find the offset file from the path given in the settings file. Would you like to find it "
    "yourself?";
inline constexpr const char* OffsetNotGiven =
    "Settings file contains no specification for an offsets file. Would you like to find it yourself?";
inline constexpr const char* QuitMethod = "Quit Method";
inline constexpr const char* IncrementTooSmall = "Increment is too small. Please enter a value greater than ";
} // namespace texts

} // namespace flotan
