// The displays of the main window: the position boxes and sliders of the
// Offsets View tab, the results of the Hydrostatics tab, the section list,
// and the repaint of the hull views.
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QTreeWidget>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <QRegularExpression>

#include "flotan/derived_values.h"
#include "flotan/number_text.h"
#include "flotan/position.h"
#include "hull_view.h"
#include "main_form.h"

namespace flotan {

namespace {

QString Padded(float v, const char *mask) { return QString::fromStdString(Module1::FormatPadded(v, mask)); }

QString Plain(float v, const char *mask) { return Padded(v, mask).trimmed(); }

// A single-precision value with all the given decimals, blank-padded on
// the left to width. The value is taken as the shortest decimal that reads
// back as the same single, so 1025.9 shows 1025.900000, not the digits of
// its binary neighbour.
QString AllDecimals(float v, int decimals, int width) {
    char shortest[64];
    const auto r = std::to_chars(shortest, shortest + sizeof shortest, v);
    const double d = std::strtod(std::string(shortest, r.ptr).c_str(), nullptr);
    QString t = QString::number(d, 'f', decimals);
    if (t.startsWith('-') && t.count(QRegularExpression("[1-9]")) == 0) t.remove(0, 1);
    return t.rightJustified(width, ' ');
}

} // namespace

void MainForm::SetSliderPosition(QSlider *s, double value) {
    int pos;
    if (!(value <= s->maximum()))
        pos = value != value ? s->minimum() : s->maximum(); // NaN: minimum
    else if (value >= s->minimum())
        pos = static_cast<int>(std::nearbyint(value));
    else
        pos = s->minimum();
    s->setValue(pos);
}

QString MainForm::ShownText(Input input, int tab) const {
    const Hull &h = hull;
    float v = 0.0f;
    switch (input) {
    case Input::Sink:
        v = h.Sink;
        break;
    case Input::Trim:
        v = -h.Trim;
        break;
    case Input::Heel:
        v = h.Heel;
        break;
    case Input::XCG:
        v = h.CG[0][0];
        break;
    case Input::YCG:
        v = h.CG[1][0];
        break;
    case Input::ZCG:
        v = h.CG[2][0];
        break;
    case Input::Displ:
        v = h.Displ;
        break;
    }
    if (input == Input::Displ) return Plain(v, "#######0.00");
    if (tab == TabHydrostatics) return Plain(v, "#####0.000");
    return Plain(v, input == Input::Heel ? "##0.000" : "###0.000");
}

void MainForm::ShowPosition() {
    const Hull &h = hull;
    SetSliderPosition(Sliders[size_t(Input::Sink)], -double(h.Sink) * SliderScale);
    SetSliderPosition(Sliders[size_t(Input::Heel)], double(h.Heel) * 100.0);
    SetSliderPosition(Sliders[size_t(Input::Trim)], double(h.Trim) * -1000.0);
    SetSliderPosition(Sliders[size_t(Input::XCG)], -double(h.CG[0][0]) * SliderScale);
    SetSliderPosition(Sliders[size_t(Input::YCG)], -double(h.CG[1][0]) * SliderScale);
    SetSliderPosition(Sliders[size_t(Input::ZCG)], -double(h.CG[2][0]) * SliderScale);
    for (Input in : {Input::Heel, Input::Sink, Input::Trim, Input::XCG, Input::YCG, Input::ZCG, Input::Displ})
        Boxes[size_t(in)]->setText(ShownText(in, TabOffsetsView));
}

void MainForm::ShowHydrostatics() {
    Hull &h = hull;
    Module1::ComputeCentroids(h);
    const QString L = QString::fromStdString(h.LengthUnit);
    const QString W = QString::fromStdString(h.WeightUnit);
    const QString M = QString::fromStdString(Module1::MomentUnit(h));
    const char *A = "#####0.000";
    const char *B = "#######0.00";
    const char *C = "########0.00";
    const char *D = "#######0.000";
    const char *E = "########0.000";
    const char *F = "#####0.000000";

    for (Input in : {Input::Sink, Input::Trim, Input::Heel, Input::XCG, Input::YCG, Input::ZCG, Input::Displ})
        Boxes2[size_t(in)]->setText(ShownText(in, TabHydrostatics));

    auto set = [&](const char *name, const QString &text) {
        if (QLabel *l = Result(name)) l->setText(text);
    };
    // A hull that displaces nothing has no centre of buoyancy; one with no
    // wetted surface has no centre of it (the engine keeps the last one).
    const float none = std::numeric_limits<float>::quiet_NaN();
    const bool buoyant = std::fabs(h.Volume) > 1e-8f, wetted = std::fabs(h.WSArea) > 1e-8f;
    set("LblVolume", Padded(h.Volume, B) + " " + L + "^3");
    set("LblLCB", Padded(h.LCB, B) + " %");
    set("LblXCB", Padded(buoyant ? h.CB[0][0] : none, A) + " " + L);
    set("LblYCB", Padded(buoyant ? h.CB[1][0] : none, A) + " " + L);
    set("LblZCB", Padded(buoyant ? h.CB[2][0] : none, A) + " " + L);
    set("LblWPArea", Padded(h.WPArea, B) + " " + L + "^2");
    set("LblLCF", Padded(h.LCF, C) + " %");
    set("LblXCF", Padded(h.CF[0], A) + " " + L);
    set("LblYCF", Padded(h.CF[1], A) + " " + L);
    set("LblZCF", Padded(h.CF[2], A) + " " + L);
    set("LblWSArea", Padded(h.WSArea, B) + " " + L + "^2");
    set("LblXWS", Padded(wetted ? h.CWS[0] : none, A) + " " + L);
    set("LblYWS", Padded(wetted ? h.CWS[1] : none, A) + " " + L);
    set("LblZWS", Padded(wetted ? h.CWS[2] : none, A) + " " + L);
    set("LblRAT", Padded(h.RAT, D) + " " + L);
    set("LblRAL", Padded(h.RAL, E) + " " + L);
    set("LblRMT", Padded(h.RMT, B) + " " + M);
    set("LblRML", Padded(h.RML, C) + " " + M);
    set("LblInertiaMomL", Padded(h.InertiaMomL, C) + " " + L + "^4");
    set("LblInertiaMomT", Padded(h.InertiaMomT, B) + " " + L + "^4");
    set("LblGML", Padded(h.GML, E) + " " + L);
    set("LblGMT", Padded(h.GMT, D) + " " + L);
    set("LblRMPDL", Padded(h.RMPDL, C) + " " + M);
    set("LblRMPDT", Padded(h.RMPDT, B) + " " + M);
    // Six decimals always, so that 0.031214 LT/ft^3 and 1026.500000 kg/m^3
    // line up alike.
    set("LblSpecWt", AllDecimals(h.SpecWt, 6, int(std::strlen(F))) + " " + W + "/" + L + "^3");
    set("LblWaterplaneCoeff", Padded(h.WaterplaneCoeff, A));
    set("LblPrismaticCoeff", Padded(h.PrismaticCoeff, A));
    set("LblBlockCoeff", Padded(h.BlockCoeff, A));
    set("LblMidsectionCoeff", Padded(h.MidsectionCoeff, A));
    set("LblDisplLength", Padded(h.DisplLength, A));
    set("LblWLLength", Padded(h.WLLength, A) + " " + L);
    set("LblWLFwdX", Padded(h.WLFwdX, A) + " " + L);
    set("LblWLAftX", Padded(h.WLAftX, A) + " " + L);
    set("LblWLBeam", Padded(h.WLBeam, A) + " " + L);
    set("LblDraft", Padded(h.Draft, A) + " " + L);
    set("LblNoValue", h.NoValueReason.empty() ? QString()
                                              : QStringLiteral("- : ") + QString::fromStdString(h.NoValueReason));

    // Initial stability at the equilibrium heel; righting arms and moments
    // at another heel only while sink and trim are free.
    const bool atEquilibrium = Boxes2[size_t(Input::Heel)]->text().trimmed() == Plain(h.EquilibriumHeel, A);
    FrameInitial->setVisible(atEquilibrium);
    FrameHeeled->setVisible(!atEquilibrium && h.TrimFree && h.SinkFree);

    for (int i = 0; i < 6; ++i) {
        const QString name = QString::fromStdString(h.CritPtName[size_t(i)]).trimmed();
        if (name.isEmpty()) {
            LblCritPt[size_t(i)]->setText(QString());
            LblCritPtHt[size_t(i)]->setText(QString());
            continue;
        }
        const float z = h.CritPtMoved[i][2];
        QString t = Plain(z, A);
        if (z < 0 && !t.startsWith('-')) t.prepend('-');
        LblCritPt[size_t(i)]->setText(name);
        LblCritPtHt[size_t(i)]->setText(t.rightJustified(10, ' '));
    }
}

void MainForm::ShowSectionList() {
    const Hull &h = hull;
    // The column captions are the plain names; the units stand beside the
    // list.
    const QString L = QString::fromStdString(h.LengthUnit);
    if (QLabel *units = Result("LblSectionUnits"))
        units->setText(L.isEmpty() ? QString() : "Lengths in " + L + ", areas in " + L + "^2");
    auto pad = [](float v, const char *mask) { return Padded(v, mask).rightJustified(10, ' '); };
    // Rows are written into the row made for each station, wherever a sort
    // has moved it.
    for (int i = 1; i <= h.StationCount && size_t(i) <= stationItems_.size(); ++i) {
        QTreeWidgetItem *it = stationItems_[size_t(i - 1)];
        auto at = [&](const std::vector<float> &v) { return size_t(i) < v.size() ? v[size_t(i)] : 0.0f; };
        it->setText(1, pad(h.StationX[size_t(i)], "#####0.000"));
        it->setText(2, pad(at(h.SectionDeltaX), "####0.000"));
        it->setText(3, pad(at(h.SectionArea), "####0.000"));
        it->setText(4, pad(at(h.SectionYCenter), "####0.000"));
        it->setText(5, pad(at(h.SectionZCenter), "####0.000"));
        it->setText(6, pad(at(h.SectionGirth), "####0.000"));
        it->setText(7, pad(at(h.SectionWidth), "####0.000"));
    }
    SectionList->viewport()->update();
}

void MainForm::UpdateCGPosition() { Module1::UpdateCGPosition(hull, *host_); }

void MainForm::RepaintViews() {
    for (HullView *v : Views)
        v->update();
}

void MainForm::SetupViewProjection() {
    hullBox = ComputeHullBox(hull);
    RepaintViews();
}

} // namespace flotan
