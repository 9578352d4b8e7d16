// What the hull views, dialogs, result windows and reports take of the main
// window: the hull with its preferences and mesh, the widgets whose contents
// they read or print, the menu commands they bind to, and the displays they
// refresh. The main form implements it; these parts include this header,
// never main_form.h, so the main form may build them.
#pragma once

#include <array>
#include <string>

#include <QString>

#include "flotan/host.h"
#include "flotan/hull.h"
#include "preferences.h"
#include "station_mesh.h"
#include "view_projection.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace flotan {

// The seven inputs of a hydrostatic calculation.
enum class Input : int { Sink = 0, Trim, Heel, XCG, YCG, ZCG, Displ };
inline constexpr int kInputCount = 7;

// Tabs of the main tab control.
enum Tab : int { TabOffsetsView = 0, TabHydrostatics = 1, TabSectionData = 2 };

class FormHost {
public:
    virtual ~FormHost() = default;

    // ---- State -----------------------------------------------------------
    Hull hull;
    Preferences prefs;
    StationMesh mesh;
    HullBox hullBox;
    // The decimal separator that boxes let through and numbers are shown
    // with ("." whatever the locale, set at start-up).
    std::string DecimalSeparator = ".";
    // Which side each hull view looks from: port (profile), bottom (plan),
    // stern (body); false is starboard, top and bow.
    bool ViewFromPort = false, ViewFromBottom = false, ViewFromStern = false;

    // The main window: the owner of dialogs, result windows and messages.
    virtual QWidget *Window() = 0;
    // What the engine asks of the window.
    virtual FlotanHost &Host() = 0;

    // ---- Displays ----------------------------------------------------------
    virtual void ShowPosition() = 0;
    virtual void ShowHydrostatics() = 0;
    virtual void ShowSectionList() = 0;
    virtual void UpdateCGPosition() = 0;
    virtual void SetSliderRanges() = 0;
    virtual void SetupViewProjection() = 0;
    virtual void RepaintViews() = 0;
    // A value typed into the entry box that has the focus and not yet
    // applied is applied, as when the box is left.
    virtual void ApplyPendingEntry() = 0;

    // ---- Widgets, by the names the program uses ---------------------------
    QLineEdit *IDMsg = nullptr;
    QTabWidget *SSTab1 = nullptr;
    std::array<QLabel *, kInputCount> UnitLabels{}; // beside the twin boxes
    QToolButton *BtnPort = nullptr, *BtnStarbd = nullptr, *BtnBottom = nullptr, *BtnTop = nullptr,
                *BtnBow = nullptr, *BtnStern = nullptr;
    QGroupBox *FrameInitial = nullptr; // "Initial Stability"
    QGroupBox *FrameHeeled = nullptr;  // "Heeled Stability"
    QTreeWidget *SectionList = nullptr;

    QAction *MnuFileOpen = nullptr, *MnuFileSave = nullptr, *MnuFileSaveAs = nullptr, *MnuFilePrint = nullptr,
            *MnuFileExit = nullptr;
    std::array<QAction *, 5> MnuRecentFile{};
    QAction *MnuEditUnits = nullptr, *MnuEditOrientation = nullptr, *MnuEditCritPts = nullptr,
            *MnuEditPreferences = nullptr, *MnuEditAddWt = nullptr;
    QAction *MnuCurvesForm = nullptr, *MnuCurvesStability = nullptr, *MnuCurvesSection = nullptr;
    QAction *MnuToolsZCGfromRMPD = nullptr, *MnuToolsFreeboards = nullptr, *MnuToolsDrafts = nullptr;
};

} // namespace flotan
