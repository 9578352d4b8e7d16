// Opening a hull: the one workflow that makes an offset file or a settings
// file the current hull, prepares the views and sliders, brings the hull to
// its position and fills every display.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <langinfo.h>
#include <locale.h>

#include "flotan/equilibrium.h"
#include "flotan/integration.h"
#include "flotan/offsets.h"
#include "flotan/position.h"
#include "flotan/series.h"
#include "flotan/settings.h"
#include "flotan/tools.h"
#include "hull_view.h"
#include "main_form.h"

namespace flotan {

namespace {

// Passes everything to the window's host except the ID message, which is
// kept until the open has succeeded.
class DeferringHost : public FlotanHost {
public:
    explicit DeferringHost(FlotanHost &host) : host_(host) {}
    void ShowMessage(const std::string &t, MessageKind k) override { host_.ShowMessage(t, k); }
    bool AskYesNo(const std::string &t, const std::string &title) override {
        return host_.AskYesNo(t, title);
    }
    void SetBusyCursor(bool busy) override { host_.SetBusyCursor(busy); }
    std::string IDMsgText() override { return idSet ? id : host_.IDMsgText(); }
    void SetIDMsgText(const std::string &t) override {
        id = t;
        idSet = true;
    }
    bool ChooseOpenFile(const std::string &f, const std::string &n, std::string &c) override {
        return host_.ChooseOpenFile(f, n, c);
    }
    std::string id;
    bool idSet = false;

private:
    FlotanHost &host_;
};

struct UnitsRow {
    const char *length;
    const char *weight;
    float specWt;
};
const UnitsRow kModelUnits[9] = {{nullptr, nullptr, 0}, {"ft", "lb", 64.0f},     {"m", "kg", 1026.5f},
                                 {"ft", "ST", 0.032f},  {"ft", "LT", 0.0286f},   {"m", "MT", 1.0265f},
                                 {"in", "lb", 0.037f},  {"mm", "g", 0.0010265f}, {"cm", "g", 1.0265f}};

// RAII for the hourglass pointer over the whole open.
struct Busy {
    explicit Busy(FlotanHost &h) : host(h) { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
    FlotanHost &host;
};

} // namespace

bool LocaleIsMetric() {
    // The measurement system of the user's locale as the C library holds
    // it (LC_MEASUREMENT: 1 metric, 2 US customary), whatever the process
    // runs with. Without an answer the hull is metric.
    bool metric = true;
    if (locale_t loc = newlocale(LC_MEASUREMENT_MASK, "", locale_t(nullptr))) {
        const char *m = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
        if (m) metric = m[0] != 2;
        freelocale(loc);
    }
    return metric;
}

bool MainForm::OpenInputFile(const QString &path, int kind) {
    Busy busy(*host_);
    // Everything is read into a copy of the hull state and taken over only
    // when both files were read; a refused file leaves the hull in memory
    // as it was.
    Hull work = hull;
    DeferringHost reading(*host_);
    if (kind == 1 && !ReadSettingsFile(work, reading, path.toStdString())) return false;
    const std::string offsetPath = kind == 1 ? work.OffsetFilePath : path.toStdString();
    if (!ReadOffsetFile(work, reading, offsetPath)) return false;

    hull = std::move(work);
    Hull &h = hull;
    if (reading.idSet) IDMsg->setText(QString::fromStdString(reading.id));
    AddRecentFile(path);

    if (kind == 0) {
        h.BowAtLowerX = true;
        h.Sink = h.Trim = h.Heel = 0.0f;
        h.EquilibriumHeel = 0.0f;
        h.ScaleFactor = 1.0f;
    }
    if (h.ScaleFactor != 1.0f) Module1::ScaleOffsets(h, h.ScaleFactor);
    if (kind == 0) {
        if (!h.ModelComment.empty()) {
            IDMsg->setText(QString::fromStdString(h.ModelComment));
            h.TitleMessage = h.ModelComment;
        } else {
            IDMsg->setText(QString::fromStdString(h.TitleMessage));
        }
    }

    h.HullOpen = true;
    for (QToolButton *b : {BtnPort, BtnStarbd, BtnBottom, BtnTop, BtnBow, BtnStern})
        b->setEnabled(true);
    for (QAction *a : {MnuFileSave, MnuFileSaveAs, MnuCurvesForm, MnuCurvesSection, MnuCurvesStability,
                       MnuEditUnits, MnuEditCritPts, MnuEditOrientation, MnuEditPreferences, MnuEditAddWt})
        a->setEnabled(true);
    for (const char *key :
         {"Units", "CritPts", "Orientation", "FormCurves", "StabilityCurve", "SectionAreaCurve", "SaveFile"})
        ToolbarButtons[key]->setEnabled(true);
    IDMsg->setEnabled(true);

    mesh = StationMesh{};
    BuildStationMesh(h, mesh);
    Module1::FindDeckEdgePoints(h);
    SetupViewProjection();

    float zero = 0.0f, zeroTrim = 0.0f, zeroHeel = 0.0f;
    Module1::TransformOffsets(h, zero, zeroTrim, zeroHeel);
    Module1::SetDefaultSinkRange(h);
    h.FirstHeel = 0.0f;
    h.LastHeel = 180.0f;
    h.HeelIncrement = 5.0f;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);

    if (kind == 0) {
        h.SettingsFilePath.clear();
        h.SettingsFileTitle.clear();
        // Units from the locale's measurement system, then from the
        // modelling program's units code when it gave one.
        int row = LocaleIsMetric() ? 2 : 1;
        if (h.ModelUnits >= 1 && h.ModelUnits <= 8) row = h.ModelUnits;
        const UnitsRow &u = kModelUnits[row];
        h.LengthUnit = std::string(u.length);
        h.WeightUnit = std::string(u.weight);
        h.SpecWt = u.specWt;
        h.OpenedSpecWt = h.SpecWt;
        h.OpenedLengthUnit = h.LengthUnit;
        h.OpenedWeightUnit = h.WeightUnit;
        if (!h.ModelCGKnown) {
            h.CG[0][0] = (h.XMin + h.XMax) / 2.0f;
            h.CG[1][0] = h.CG[2][0] = 0.0f;
            h.SinkFree = h.TrimFree = h.HeelFree = false;
        } else {
            h.SinkFree = h.TrimFree = h.HeelFree = true;
        }
        for (int i = 0; i < 6; ++i) {
            h.CritPtName[size_t(i)].clear();
            for (int a = 0; a < 3; ++a)
                h.CritPtPos[i][a] = 0.0f;
        }
    }
    h.OpenedSinkFree = h.SinkFree;
    h.OpenedTrimFree = h.TrimFree;
    h.OpenedHeelFree = h.HeelFree;

    SetSliderRanges();
    {
        float p[3] = {h.CG[0][0], h.CG[1][0], h.CG[2][0]};
        Module1::TransformPoints(p, h.Sink, h.Trim, h.Heel);
        for (int i = 0; i < 3; ++i)
            h.CG[i][1] = p[i];
    }
    // A failed equilibrium goes back to the last good position: on an open
    // that is the position and centre of gravity just read, never those of
    // the hull shown before (or the zeros of a window that showed none).
    h.LastGoodSink = h.Sink;
    h.LastGoodTrim = h.Trim;
    h.LastGoodHeel = h.Heel;
    for (int i = 0; i < 3; ++i)
        h.LastGoodCG[i] = h.CG[i][0];
    if (h.SinkFree || h.TrimFree || h.HeelFree) {
        if (h.ModelCGKnown) Module1::SinkFromDisplacement(h, h.ModelWeight);
        Module1::SolveEquilibrium(h, *host_);
    } else {
        Module1::ComputeHydrostatics(h);
    }
    h.OpenedSink = h.Sink;
    h.OpenedTrim = h.Trim;
    h.OpenedHeel = h.Heel;
    for (int i = 0; i < 3; ++i)
        h.OpenedCG[i] = h.CG[i][0];

    // The mode check boxes; their handlers set the free flags from the
    // boxes, so the flags are set again from the boxes' final state.
    const bool sinkFree = h.SinkFree, trimFree = h.TrimFree, heelFree = h.HeelFree;
    {
        const QSignalBlocker b1(ChkFixedPosition), b2(ChkTrimFree), b3(ChkHeelFree);
        ChkFixedPosition->setEnabled(!sinkFree);
        ChkFixedPosition->setChecked(!sinkFree);
        ChkTrimFree->setEnabled(sinkFree);
        ChkHeelFree->setEnabled(sinkFree);
        ChkTrimFree->setChecked(trimFree);
        ChkHeelFree->setChecked(heelFree);
    }
    BtnStarbd->setChecked(true);
    BtnTop->setChecked(true);
    BtnBow->setChecked(true);
    ViewFromPort = ViewFromBottom = ViewFromStern = false;

    UnitLabels[size_t(Input::Sink)]->setText(QString::fromStdString(h.LengthUnit));
    UnitLabels[size_t(Input::XCG)]->setText(QString::fromStdString(h.LengthUnit));
    UnitLabels[size_t(Input::YCG)]->setText(QString::fromStdString(h.LengthUnit));
    UnitLabels[size_t(Input::ZCG)]->setText(QString::fromStdString(h.LengthUnit));
    UnitLabels[size_t(Input::Displ)]->setText(QString::fromStdString(h.WeightUnit));
    SSTab1->setTabEnabled(TabHydrostatics, true);
    SSTab1->setTabEnabled(TabSectionData, true);
    EnableControls();

    ShowPosition();
    UpdateCGPosition();
    ShowHydrostatics();
    FillSectionRows();
    ShowSectionList();
    MnuToolsZCGfromRMPD->setEnabled(h.Heel == 0.0f);
    for (int i = 0; i < kInputCount; ++i)
        changed_[size_t(i)] = false;
    return true;
}

void MainForm::FillSectionRows() {
    SectionList->clear();
    stationItems_.clear();
    // A new hull starts unsorted. The list's own sorting stays off (the
    // header click sorts it, and rows keep their stations while values
    // change); switching it off again would make the header unclickable.
    SectionList->header()->setSortIndicator(-1, Qt::AscendingOrder);
    for (auto &t : sortTag_)
        t.clear();
    for (int i = 1; i <= hull.StationCount; ++i) {
        auto *it = new SectionItem(SectionList);
        const QString text = QString::number(i).rightJustified(4, ' ');
        it->setText(0, text);
        it->setData(0, Qt::UserRole, QStringLiteral("Section") + text);
        stationItems_.push_back(it);
    }
}

} // namespace flotan
