// Slider ranges, the enabling of the controls by mode and tab, the start
// state of the window, and the forgetting of the modelling program's data.
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

#include "main_form.h"

namespace flotan {

namespace {

// Rounds to the nearest int, with ties going to the even neighbour in the default rounding mode
// (2.5 gives 2). The two limits come first because converting a double outside the range of int is
// undefined in C++.
int Nearest(double v) {
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483647.0) return -2147483647;
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

// Gives the four length sliders their range, steps and position from the hull's extents. Trim and
// heel are not in the table; SetStartState gives them fixed ranges.
void MainForm::SetSliderRanges() {
    const Hull &h = hull;
    const float m = std::max(std::fabs(h.XMin), std::fabs(h.XMax));
    // A hull with no length extent has no scale of its own: one position a
    // length unit.
    if (m > 1e-8f) {
        // The scale is the largest power of ten that keeps the longer X side within 32767
        // positions. With m = 120, f is about 273, its logarithm about 2.44, and the scale becomes
        // 100, so that side takes 12000 positions. The Y and Z sliders share the scale, so a
        // position means the same length on all four.
        const float f = 32767.0f / m;
        const float p = std::log10(f);
        SliderScale = static_cast<float>(std::pow(10.0, std::floor(p)));
    } else {
        SliderScale = 1.0f;
    }
    const float S = SliderScale;
    struct Range {
        Input in;
        float lo, hi, value;
        int largeDiv;
    } ranges[4] = {{Input::Sink, h.ZMin, h.ZMax, h.Sink, 10},
                   {Input::ZCG, h.ZMin, h.ZMax, h.CG[2][0], 10},
                   {Input::YCG, h.YMin, h.YMax, h.CG[1][0], 20},
                   {Input::XCG, h.XMin, h.XMax, h.CG[0][0], 20}};
    for (const Range &r : ranges) {
        QSlider *s = Sliders[size_t(r.in)];
        s->setMaximum(32767);
        // Positions run against the values: v stands at -v * S, so the upper limit gives the
        // minimum and the lower one the maximum. Both are first widened to whole length units.
        // With lo = -2.3, hi = 7.4 and S = 100 the slider runs from -800 to 300.
        const int mn = Nearest(-std::ceil(double(r.hi)) * S);
        const int mx = Nearest(-std::floor(double(r.lo)) * S);
        s->setMinimum(mn);
        s->setMaximum(mx);
        // The span in double: a range clamped at both ends is wider than an
        // int holds.
        const double span = double(mx) - double(mn);
        // largeDiv is the number of page steps across the whole range: a span of 1100 gives 110
        // for Sink and 55 for YCG.
        s->setPageStep(Nearest(span / r.largeDiv));
        s->setTickInterval(Nearest(span / 10));
        s->setSingleStep(Nearest(S / 10.0));
        SetSliderPosition(s, -double(r.value) * S);
    }
}

// Sets the controls from the current tab and the three free/fixed flags of the hull, so it has to
// run again after any of these changes. On a tab index outside 0 to 2, such as Qt's -1 for no tab,
// only the add-weight entry is switched off and the rest stays as it was.
void MainForm::EnableControls() {
    MnuEditAddWt->setEnabled(false);
    const int tab = SSTab1->currentIndex();
    if (tab < 0 || tab > 2) return;
    const Hull &h = hull;
    auto group = [&](Input in, bool on) {
        Panels[size_t(in)]->setEnabled(on);
        BoxLabels[size_t(in)]->setEnabled(on);
        Boxes[size_t(in)]->setEnabled(on);
        // Displ has a panel, label and box but no slider, so it must not reach the slider array.
        if (in != Input::Displ) Sliders[size_t(in)]->setEnabled(on);
    };
    auto pair = [&](Input in, bool on) {
        BoxLabels2[size_t(in)]->setEnabled(on);
        Boxes2[size_t(in)]->setEnabled(on);
    };
    const bool t0 = tab == TabOffsetsView, t1 = tab == TabHydrostatics;
    // A quantity held fixed is typed in, while a free one is found from its counterpart: sink from
    // displacement, trim from XCG, heel from YCG. On the offsets view exactly one of each two is
    // therefore enabled.
    group(Input::Sink, t0 && !h.SinkFree);
    group(Input::Displ, t0 && h.SinkFree);
    {
        // On the hydrostatics tab group() switches the whole trim set off, but the panel must keep
        // the state it had. It is read before the call and put back after it.
        const bool panelTrim = Panels[size_t(Input::Trim)]->isEnabled();
        group(Input::Trim, t0 && !h.TrimFree);
        if (t1) Panels[size_t(Input::Trim)]->setEnabled(panelTrim);
    }
    group(Input::XCG, t0 && h.TrimFree);
    group(Input::Heel, t0 && !h.HeelFree);
    group(Input::YCG, t0 && h.HeelFree);
    // These lines undo part of the group() call just above and must stay after it. The YCG panel
    // itself is left disabled.
    if (t1) {
        BoxLabels[size_t(Input::YCG)]->setEnabled(true);
        Boxes[size_t(Input::YCG)]->setEnabled(true);
        Sliders[size_t(Input::YCG)]->setEnabled(true);
    }
    group(Input::ZCG, t0);
    if (t1) BoxLabels[size_t(Input::ZCG)]->setEnabled(true);

    // The second set of boxes follows the same fixed-or-free choice on the hydrostatics tab. ZCG
    // has no counterpart and is open there in every mode.
    pair(Input::Sink, t1 && !h.SinkFree);
    pair(Input::Displ, t1 && h.SinkFree);
    pair(Input::Trim, t1 && !h.TrimFree);
    pair(Input::XCG, t1 && h.TrimFree);
    pair(Input::Heel, t1 && !h.HeelFree);
    pair(Input::YCG, t1 && h.HeelFree);
    pair(Input::ZCG, t1);

    SectionList->setEnabled(tab == TabSectionData);
    CmdCopy->setEnabled(tab == TabSectionData);
    // Replaces the false set at the top: a weight can be added only with sink free, and not from
    // the section data tab.
    MnuEditAddWt->setEnabled(tab != TabSectionData && h.SinkFree);
}

// Touches only the modelling program's fields; hull.CG and the hull's position stay as they are.
void MainForm::ClearModelData() {
    hull.ModelCGKnown = false;
    hull.ModelWeight = 0.0f;
    hull.ModelUnits = 0;
    hull.ModelComment.clear();
}

// Puts the window in its state without an open hull. Controls are switched off one by one here,
// not through EnableControls, which would open some of them on the offsets view.
void MainForm::SetStartState() {
    hull.Sink = hull.Trim = hull.Heel = 0.0f;
    hull.EquilibriumHeel = 0.0f;
    hull.TrimFree = true;
    hull.HeelFree = false;
    hull.SinkFree = false;
    for (QAction *a :
         {MnuFilePrint, MnuFileSave, MnuFileSaveAs, MnuCurvesForm, MnuCurvesSection, MnuCurvesStability,
          MnuEditUnits, MnuEditCritPts, MnuEditOrientation, MnuEditPreferences, MnuEditAddWt})
        a->setEnabled(false);
    for (const char *key : {"Print", "Units", "CritPts", "Orientation", "FormCurves", "StabilityCurve",
                            "SectionAreaCurve", "SaveFile"})
        ToolbarButtons[key]->setEnabled(false);
    IDMsg->setEnabled(false);
    for (int i = 0; i < kInputCount; ++i) {
        Panels[size_t(i)]->setEnabled(false);
        BoxLabels[size_t(i)]->setEnabled(false);
        Boxes[size_t(i)]->setEnabled(false);
        // Only the first six inputs have a slider.
        if (i < 6) Sliders[size_t(i)]->setEnabled(false);
    }
    for (QToolButton *b : {BtnPort, BtnStarbd, BtnBottom, BtnTop, BtnBow, BtnStern})
        b->setEnabled(false);
    for (QCheckBox *c : {ChkFixedPosition, ChkTrimFree, ChkHeelFree})
        c->setEnabled(false);
    SSTab1->setTabEnabled(TabHydrostatics, false);
    SSTab1->setTabEnabled(TabSectionData, false);
    SSTab1->setCurrentIndex(TabOffsetsView);
    CmdCopy->setEnabled(false);
    hull.HullOpen = false;
    ViewFromPort = ViewFromBottom = ViewFromStern = false;

    // Trim and heel ranges do not depend on the hull's size, so they are set once here. Position 0
    // matches the zero trim and heel stored above.
    QSlider *trim = Sliders[size_t(Input::Trim)];
    trim->setMaximum(10000);
    trim->setMinimum(-10000);
    trim->setPageStep(1000);
    trim->setSingleStep(100);
    trim->setTickInterval(1000);
    trim->setValue(0);
    QSlider *heel = Sliders[size_t(Input::Heel)];
    heel->setMaximum(18000);
    heel->setMinimum(-18000);
    heel->setPageStep(1000);
    heel->setSingleStep(100);
    heel->setTickInterval(2000);
    heel->setValue(0);
}

} // namespace flotan
