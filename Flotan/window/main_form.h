// The main window of the hydrostatics program: toolbar, ID message, mode
// check boxes, progress, and the tabs "Offsets View" (three OpenGL hull
// views with sliders and entry boxes), "Hydrostatics" (results and twin
// entry boxes) and "Section Data" (the section list). It owns the hull that
// the engine computes on and implements the engine's host interface.
#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <QTreeWidgetItem>

#include <array>
#include <map>
#include <memory>

#include "flotan/host.h"
#include "flotan/hull.h"
#include "form_host.h"
#include "preferences.h"
#include "station_mesh.h"
#include "view_projection.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSlider;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace flotan {

class MainForm;
class HullView;

// What the engine asks of the window.
class WindowHost : public FlotanHost {
public:
    explicit WindowHost(MainForm &form) : form_(form) {}
    void ShowMessage(const std::string &text, MessageKind kind) override;
    bool AskYesNo(const std::string &text, const std::string &title) override;
    void SetBusyCursor(bool busy) override;
    void ShowProgress(const std::string &caption, int maximum) override;
    void SetProgress(int value) override;
    void HideProgress() override;
    std::string IDMsgText() override;
    void SetIDMsgText(const std::string &text) override;
    bool ChooseOpenFile(const std::string &filter, const std::string &initialName,
                        std::string &chosen) override;
    void RepaintHullViews() override;
    void ShowHydrostatics() override;
    void ShowPosition() override;
    void ShowSectionList() override;

private:
    MainForm &form_;
    int busyDepth_ = 0;
};

// An entry box of one input, on the Offsets View tab or its twin on the
// Hydrostatics tab. Only digits, the decimal separator, "-", Backspace and
// Enter (and "p" in the heel box) can be typed; Enter applies the value,
// leaving the box after typing applies it too.
// Whether the user's locale measures in metric units (the C library's
// LC_MEASUREMENT of the environment): the units of a hull opened with no
// units from the modelling program.
bool LocaleIsMetric();

class NumberBox : public QLineEdit {
public:
    NumberBox(MainForm &form, Input input, int tab, QWidget *parent);
    Input InputOf() const { return input_; }
    int TabOf() const { return tab_; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    // Shows why a typed entry with a refused character is not taken and
    // shows the value in force again; false when nothing was refused.
    bool RefuseEntry();
    MainForm &form_;
    Input input_;
    int tab_;
    QString refused_;   // characters typed and refused since the entry began
    bool away_ = false; // the focus went to another program mid-entry
};

class MainForm : public QMainWindow, public FormHost {
public:
    MainForm();
    ~MainForm() override;

    // ---- State (the hull, preferences, mesh and view sides: FormHost) -----
    float SliderScale = 1.0f;
    QString DefaultPath;
    // True until the window's first resize has laid it out.
    bool FirstResize = true;
    FlotanHost &Host() override { return *host_; }
    QWidget *Window() override { return this; }

    // ---- Start state and opening (start-up, the open workflow) -----------
    // Disables everything that needs a hull; sliders of trim and heel get
    // their fixed ranges.
    void SetStartState();
    // Opens an offset file (kind 0) or a settings file (kind 1) and makes
    // it the current hull. False when abandoned; the hull in memory is then
    // unchanged.
    bool OpenInputFile(const QString &path, int kind);
    void ClearModelData();

    // ---- Displays ----------------------------------------------------------
    void ShowPosition() override;
    void ShowHydrostatics() override;
    void ShowSectionList() override;
    void UpdateCGPosition() override;
    void SetSliderRanges() override;
    void EnableControls();
    void SetupViewProjection() override;
    void RepaintViews() override;

    // ---- Entry boxes and sliders -------------------------------------------
    // The apply-value sequence: store the value, move the hull, solve or
    // integrate, refresh the tab of the control (and with lostFocus the tab
    // shown, when another).
    void ApplyFromBox(NumberBox &box, bool lostFocus);
    void ApplyFromSlider(Input input);
    void SliderMoved(Input input, int position);
    bool &Changed(Input input) { return changed_[static_cast<int>(input)]; }
    void ApplyPendingEntry() override;
    // The text an entry box of the tab shows for the input's value in force.
    QString ShownText(Input input, int tab) const;

    // ---- Commands ------------------------------------------------------------
    void FileOpen();
    // Opens a chosen file as Open does after its dialog.
    bool OpenChosenFile(const QString &fullName);
    void OpenRecentFile(int index);
    bool SaveSettings();
    bool SaveSettingsAs();
    // False when the user cancels; otherwise ends the program.
    bool ExitFlotan();
    void AddRecentFile(const QString &path);
    void ShowRecentFiles();
    void CopyTable();
    void SortSectionList(int column);
    void ToolsEnabling();
    void TabSwitched(int tab);
    void ViewButtonPressed(QToolButton *button);
    void FixedPositionClicked();

    // ---- Widgets, by the names the program uses (and those of FormHost) ----
    QCheckBox *ChkFixedPosition = nullptr;
    QCheckBox *ChkTrimFree = nullptr;
    QCheckBox *ChkHeelFree = nullptr;
    QLabel *LblProgress = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    std::array<QSlider *, 6> Sliders{};            // sink, trim, heel, XCG, YCG, ZCG
    std::array<NumberBox *, kInputCount> Boxes{};  // Offsets View tab
    std::array<NumberBox *, kInputCount> Boxes2{}; // Hydrostatics tab
    std::array<QLabel *, kInputCount> BoxLabels{};
    std::array<QLabel *, kInputCount> BoxLabels2{};
    std::array<QFrame *, kInputCount> Panels{};
    std::array<HullView *, 3> Views{}; // profile, plan, body
    std::array<QLabel *, 6> LblCritPt{};
    std::array<QLabel *, 6> LblCritPtHt{};
    QAbstractButton *CmdCopy = nullptr;
    QLabel *Result(const char *name) const;

    QMenu *MnuTools = nullptr;
    std::map<QString, QAction *> ToolbarButtons; // by key

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void BuildMenus();
    void BuildToolbar();
    QWidget *BuildOffsetsViewTab();
    QWidget *BuildHydrostaticsTab();
    QWidget *BuildSectionDataTab();
    void SetInputValue(Input input, double number);
    void Recompute(Input input);
    void RefreshTab(int tab);
    void SetSliderPosition(QSlider *s, double value);
    void FillSectionRows();
    bool SaveQuestion();

    std::unique_ptr<WindowHost> host_;
    std::array<bool, kInputCount> changed_{};
    std::map<QString, QLabel *> results_;
    std::vector<QTreeWidgetItem *> stationItems_;
    std::array<QString, 8> sortTag_;
    bool exiting_ = false;
    bool applying_ = false;
};

// A row of the section list; columns sort by their numbers, the section
// column by the station number.
class SectionItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override;
};

} // namespace flotan
