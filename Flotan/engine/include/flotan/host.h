// What the engine asks of the window side: message boxes, the busy pointer,
// the progress bar, the ID message box, the offset-file dialog, text
// measurement, repaints and the result windows. The engine never draws; the
// window side implements this interface, and tests implement it to record
// the calls. Every member has a do-nothing default so that a bare
// FlotanHost can stand in where nothing is shown.
#pragma once

#include <string>
#include <vector>

namespace flotan {

// A result table as the result windows show it: text cells, row 0 the
// headers, with the sizes the windows give it (twips).
struct ResultTable {
    int Rows = 0;
    int Cols = 0;
    std::vector<std::string> Cells; // row-major, Rows x Cols
    std::vector<int> ColWidth;      // per column
    int Height = 0;
    int Width = 0; // 0 when the window sizes the table itself

    void Resize(int rows, int cols)
    {
        Rows = rows;
        Cols = cols;
        Cells.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), std::string());
        ColWidth.assign(static_cast<size_t>(cols), 0);
    }
    std::string& Cell(int row, int col) { return Cells[static_cast<size_t>(row) * Cols + col]; }
    const std::string& Cell(int row, int col) const { return Cells[static_cast<size_t>(row) * Cols + col]; }
};

struct GraphPoint {
    double X = 0.0;
    double Y = 0.0;
};

struct GraphSet {
    std::string Legend;
    std::vector<GraphPoint> Points;
};

// Data of one graph of a result window.
struct GraphData {
    std::string LeftTitle;
    std::string BottomTitle;
    bool FixedYRange = false;
    double YMin = 0.0;
    double YMax = 0.0;
    int YTicks = 0; // 0: the graph's own choice
    std::vector<GraphSet> Sets;
};

enum class MessageKind {
    Exclamation, // warnings and refusals
    Error        // "Error: " plus a description, OK button only
};

enum class GraphWindow { FormCurves, StabilityCurve, SectionAreaCurve };

struct FormCurvesResult;

class FlotanHost {
public:
    virtual ~FlotanHost() = default;

    virtual void ShowMessage(const std::string& text, MessageKind kind) { (void)text, (void)kind; }
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& title)
    {
        (void)text, (void)title;
        return false;
    }
    // Hourglass pointer on the main window while the engine computes.
    virtual void SetBusyCursor(bool busy) { (void)busy; }

    // The main window's progress label and bar.
    virtual void ShowProgress(const std::string& caption, int maximum) { (void)caption, (void)maximum; }
    virtual void SetProgress(int value) { (void)value; }
    virtual void HideProgress() {}

    // The main window's ID message box.
    virtual std::string IDMsgText() { return {}; }
    virtual void SetIDMsgText(const std::string& text) { (void)text; }

    // The open-file dialog: filter in the "Name|pattern" form, the program's
    // folder as initial folder and the given initial file name. True and the
    // chosen full path on OK; false on cancel or failure.
    virtual bool ChooseOpenFile(const std::string& filter, const std::string& initialName, std::string& chosen)
    {
        (void)filter, (void)initialName, (void)chosen;
        return false;
    }

    // Repaint of the profile, plan and body pictures.
    virtual void RepaintHullViews() {}
    // Main window displays refreshed after a tool changed the hull.
    virtual void ShowHydrostatics() {}
    virtual void ShowPosition() {}
    virtual void ShowSectionList() {}

    // Text measurement in the result windows' font, twips.
    virtual int TextWidth(const std::string& text) { return static_cast<int>(text.size()) * 120; }
    virtual int TextHeight(const std::string& text) { return text.empty() ? 0 : 240; }

    // Result windows.
    virtual void ShowFormCurves(const FormCurvesResult& result) { (void)result; }
    virtual void FillStabilityTable(const ResultTable& table) { (void)table; }
    // 0 "Righting Moment" (chosen at first), 1 "Righting Arm".
    virtual int StabilityGraphOption() { return 0; }
    virtual void DrawGraph(GraphWindow window, const GraphData& graph) { (void)window, (void)graph; }
};

} // namespace flotan
