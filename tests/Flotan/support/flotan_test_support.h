// Shared helpers of the hydrostatics engine tests: offset files written for
// analytic shapes, a host that records what the engine shows, and a private
// scratch folder.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "flotan/series.h"

namespace flotan::testing {

// One station of an offset file: position and (half-breadth, height)
// points from the keel along the half section to the deck centre.
struct TestStation {
    double x = 0;
    std::vector<std::pair<double, double>> points; // (y, z)
};

// Writes an offset file in the exporter's layout: the line count in six
// columns, a blank and the banner; the station count and 0; per station
// its position (hundredths) and point count, then height and half-breadth
// (hundredths) of every point.
std::string WriteOffsetFile(const std::string& path, const std::vector<TestStation>& stations,
                            const std::string& banner = "Made by test from model hull", int decimals = 4);

// A box: length L (stations at x = 0..L), breadth B, depth D, its keel at
// z = keel at x = 0 and rising by `rise` over the length.
std::vector<TestStation> BoxStations(double L, double B, double D, int stations = 5, double keel = 0,
                                     double rise = 0);
// A horizontal circular cylinder of radius R, axis along x at height R.
std::vector<TestStation> CylinderStations(double R, double L, int stations, int points);
// Wigley hull y = (B/2)(1 - xi^2)(1 - zeta^2), keel at z = 0, waterline
// (and deck) at z = T, x from -L/2 to L/2.
std::vector<TestStation> WigleyStations(double L, double B, double T, int stations, int points);

// A hull that is no box: pointed at both ends (the end stations lie in the
// centre plane), round in the bilge and flared above it (the half-breadth
// grows with the height up to the deck at D), fuller aft than forward, its
// keel rising towards the ends; stations unevenly spaced (closer at the
// ends) with different numbers of points. Length L from x = 0, breadth B.
std::vector<TestStation> FlaredHullStations(double L = 24, double B = 6, double D = 3, int stations = 17);

// The hull of an offset file integrated independently at a position (trim
// and heel as the engine holds them) by support/section_reference.py
// (python3): the Integrals I0..I13 and the centres CBx, CBy,
// CBz, CBpx, CBpy, CBpz (at the position), CWSx.., CFx.. (hull axes) and
// CFyp (y' at the position), the waterplane's second moments IL and IT
// about the axes through its centre, MaxArea. Fails the test and returns an empty
// map when the script cannot run.
std::map<std::string, double> ReferenceIntegration(const std::string& offsetFile, double sink, double trim,
                                                   double heel);

// A point of hull axes at a position (trim and heel in degrees as the
// engine holds them), written out from the rotations: heel about x, then
// trim about y, then the sink.
struct MovedPoint {
    double x, y, z;
};
MovedPoint MoveToPosition(double x, double y, double z, double sink, double trim, double heel);

// A scratch folder of its own, removed at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string File(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& Path() const { return dir_; }

private:
    std::string dir_;
};

// The box above written to an offset file in dir and read back as a hull
// (with its deck-edge points): the box hull of the engine's tests.
Hull LoadBox(const ScratchDir& dir, double L, double B, double D, int stations = 5, double keel = 0,
             double rise = 0);

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

struct RecordedMessage {
    std::string text;
    MessageKind kind;
};

class RecordingHost : public FlotanHost {
public:
    std::vector<RecordedMessage> messages;
    std::vector<std::pair<std::string, std::string>> questions;
    std::vector<bool> answers; // answers to questions, in order; No when exhausted
    std::vector<std::string> dialogs;
    std::vector<std::string> chosenFiles; // results of the open dialog; cancel when exhausted
    std::vector<bool> busy;
    std::vector<std::string> progressCaptions;
    int progressMax = -1, lastProgress = -1, progressHidden = 0;
    std::string idMsg;
    int repaints = 0;
    std::vector<std::string> displays;
    int formCurvesShown = 0;
    std::vector<ResultTable> stabilityTables;
    std::vector<std::pair<GraphWindow, GraphData>> graphs;
    int graphOption = 0;

    void ShowMessage(const std::string& text, MessageKind kind) override { messages.push_back({text, kind}); }
    bool AskYesNo(const std::string& text, const std::string& title) override
    {
        questions.emplace_back(text, title);
        const size_t i = questions.size() - 1;
        return i < answers.size() && answers[i];
    }
    void SetBusyCursor(bool b) override { busy.push_back(b); }
    void ShowProgress(const std::string& caption, int maximum) override
    {
        progressCaptions.push_back(caption);
        progressMax = maximum;
    }
    void SetProgress(int value) override { lastProgress = value; }
    void HideProgress() override { ++progressHidden; }
    std::string IDMsgText() override { return idMsg; }
    void SetIDMsgText(const std::string& text) override { idMsg = text; }
    bool ChooseOpenFile(const std::string& filter, const std::string& initialName, std::string& chosen) override
    {
        dialogs.push_back(filter + "|" + initialName);
        const size_t i = dialogs.size() - 1;
        if (i >= chosenFiles.size()) return false;
        chosen = chosenFiles[i];
        return true;
    }
    void RepaintHullViews() override { ++repaints; }
    void ShowHydrostatics() override { displays.push_back("Hydrostatics"); }
    void ShowPosition() override { displays.push_back("Position"); }
    void ShowSectionList() override { displays.push_back("SectionList"); }
    void ShowFormCurves(const FormCurvesResult&) override { ++formCurvesShown; }
    void FillStabilityTable(const ResultTable& table) override { stabilityTables.push_back(table); }
    int StabilityGraphOption() override { return graphOption; }
    void DrawGraph(GraphWindow w, const GraphData& g) override { graphs.emplace_back(w, g); }
};

// Reads an offset file into a fresh hull and finds its deck-edge points;
// fails the test when the file is refused.
Hull LoadHull(const std::string& path);

// Places the hull at a position and integrates it there (fixed position).
void PlaceAt(Hull& hull, float sink, float trim, float heel);

} // namespace flotan::testing
