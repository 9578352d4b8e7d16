// The Units dialog: the length and weight units, the specific weight of the
// water, and the optional rescaling of the hull to a new length unit.
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "dialog_forms.h"
#include "flotan/integration.h"
#include "flotan/number_text.h"
#include "flotan/offsets.h"
#include "flotan/position.h"
#include "flotan/series.h"
#include "form_host.h"

namespace flotan {

namespace {

// Lets the user pick one of eight unit systems or type their own, choose a water weight that suits
// it, and writes the result to the hull. The tables below feed both the captions and the stored
// values, so the dialog reads numbers and units back from its own text. Fill loads the hull into
// the controls, the click handlers keep the two tabs consistent, and Ok checks the weight before
// it changes the hull. Ok then stores units and weight, rescales lengths if asked, integrates
// again and refreshes the main window.
struct UnitSystem {
    const char *caption, *length, *weight, *key, *sea, *fresh;
};
// The row number is shared by everything here: row i is Option1 button i, its sea water is Option2
// button i and its fresh water is button i + 8. The texts are also data: Ok takes the specific
// weight from the sea and fresh captions, and Option1Clicked cuts the units out of the system
// caption. The key must equal length, a hyphen and weight, or Fill will not recognise the system.
const UnitSystem kSystems[8] = {
    {"ft - lb (Foot - Pound)", "ft", "lb", "ft-lb", "64.0 lb/ft^3", "62.4 lb/ft^3"},
    {"ft - ST (Foot - Short Ton)", "ft", "ST", "ft-ST", "0.0320 short tons/ft^3", "0.0312 short tons/ft^3"},
    {"ft - LT (Foot - Long Ton)", "ft", "LT", "ft-LT", "0.0286 long tons/ft^3", "0.0279 long tons/ft^3"},
    {"in - lb (Inch - Pound)", "in", "lb", "in-lb", "0.037 lb/in^3", "0.0361 lb/in^3"},
    {"m - kg (Meter - Kilogram)", "m", "kg", "m-kg", "1026.5 kg/m^3", "1000 kg/m^3"},
    {"m - MT (Meter - Metric Ton)", "m", "MT", "m-MT", "1.0265 metric tons/m^3", "1.000 metric tons/m^3"},
    {"cm - g (Centimeter - Gram)", "cm", "g", "cm-g", "1.0265 g/cm^3", "1.000 g/cm^3"},
    {"mm - g (Millimeter - Gram)", "mm", "g", "mm-g", "0.0010265 g/mm^3", "0.001000 g/mm^3"},
};

struct Factor {
    const char *key;
    double value;
};
const Factor kFactors[] = {
    {"ft to in", 12},          {"ft to m", 0.3048},       {"ft to cm", 30.48}, {"ft to mm", 304.8},
    {"in to ft", 1.0 / 12},    {"in to m", 0.0254},       {"in to cm", 2.54},  {"in to mm", 25.4},
    {"m to ft", 1.0 / 0.3048}, {"m to in", 1.0 / 0.0254}, {"m to cm", 100},    {"m to mm", 1000},
    {"cm to ft", 1.0 / 30.48}, {"cm to in", 1.0 / 2.54},  {"cm to m", 0.01},   {"cm to mm", 10},
    {"mm to ft", 1.0 / 304.8}, {"mm to in", 1.0 / 25.4},  {"mm to m", 0.001},  {"mm to cm", 0.1},
};

// The number at the start of an option's caption ("64.0 lb/ft^3" gives 64).
float CaptionNumber(const QString &caption) {
    // The narrowing to float matters: Ok stores this result in the hull and Fill compares the
    // hull's value with it by exact equality, so both must go through the same conversion.
    return float(Module1::TextToNumber(Module1::CleanNumberText(caption.toStdString())));
}

std::string Trimmed(const std::string &s) { return QString::fromStdString(s).trimmed().toStdString(); }

} // namespace

// Gives the number by which an old length is multiplied: "ft" to "m" gives 0.3048, so 10 ft become
// 3.048 m. The match is case-sensitive. A pair not in the table, such as a unit with itself or a
// typed unit, gives 1 and leaves lengths as they are.
float LengthFactor(const std::string &oldUnit, const std::string &newUnit) {
    const std::string key = Trimmed(oldUnit) + " to " + Trimmed(newUnit);
    for (const Factor &f : kFactors)
        if (key == f.key) return float(f.value);
    return 1.0f;
}

UnitsDialog::UnitsDialog(FormHost &form)
    : FixedDialog(form.Window(), "UnitsDlg", "Units", 6165, 4440), form_(form) {
    const std::string *sep = &form.DecimalSeparator;
    SSTab1 = new QTabWidget;
    SSTab1->setObjectName("SSTab1");

    // Tab 0: the unit systems and the rescaling choice.
    auto *tab0 = new QWidget;
    auto *Picture1 = new QWidget;
    Picture1->setObjectName("Picture1");
    auto *g1 = new QButtonGroup(this);
    auto *col = new QVBoxLayout(Picture1);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    for (int i = 0; i < 9; ++i) {
        Option1[size_t(i)] = new QRadioButton(i < 8 ? kSystems[i].caption : "Other");
        Option1[size_t(i)]->setObjectName(QString("Option1_%1").arg(i));
        g1->addButton(Option1[size_t(i)], i);
        // The clicked signal comes from the user and not from setChecked, so code that checks a
        // button itself must also call the handler, as Fill and Option1Clicked do.
        connect(Option1[size_t(i)], &QRadioButton::clicked, this, [this, i] { Option1Clicked(i); });
    }
    for (int i = 0; i < 8; ++i)
        col->addWidget(Option1[size_t(i)]);
    LblLengthUnit = new QLabel("Length Unit");
    LblLengthUnit->setObjectName("LblLengthUnit");
    LblWeightUnit = new QLabel("Weight Unit");
    LblWeightUnit->setObjectName("LblWeightUnit");
    TxtLengthUnit = new DialogBox(BoxKeys::Any, sep);
    TxtLengthUnit->setObjectName("TxtLengthUnit");
    TxtWeightUnit = new DialogBox(BoxKeys::Any, sep);
    TxtWeightUnit->setObjectName("TxtWeightUnit");
    TxtLengthUnit->setFixedWidth(48);
    TxtWeightUnit->setFixedWidth(48);
    auto *other = new QHBoxLayout;
    other->addWidget(Option1[8]);
    other->addSpacing(8);
    other->addWidget(LblLengthUnit);
    other->addWidget(TxtLengthUnit);
    other->addSpacing(8);
    other->addWidget(LblWeightUnit);
    other->addWidget(TxtWeightUnit);
    other->addStretch(1);
    col->addLayout(other);

    auto *Frame1 = new QGroupBox("Offsets");
    Frame1->setObjectName("Frame1");
    auto *g3 = new QButtonGroup(this);
    auto *f1 = new QVBoxLayout(Frame1);
    Option3[0] = new QRadioButton("Leave unchanged");
    Option3[1] = new QRadioButton("Scale to new length unit");
    for (int i = 0; i < 2; ++i) {
        Option3[size_t(i)]->setObjectName(QString("Option3_%1").arg(i));
        g3->addButton(Option3[size_t(i)], i);
        f1->addWidget(Option3[size_t(i)]);
    }
    Option3[0]->setChecked(true);
    auto *t0 = new QGridLayout(tab0);
    t0->addWidget(Picture1, 0, 0, 2, 1);
    t0->addWidget(Frame1, 0, 1, Qt::AlignTop);
    t0->setColumnStretch(0, 1);
    t0->setRowStretch(1, 1);

    // Tab 1: sea water and fresh water values of every system, and "Other".
    auto *tab1 = new QWidget;
    auto *t1 = new QGridLayout(tab1);
    t1->setVerticalSpacing(2);
    auto *Label1 = new QLabel("<u>Sea Water</u>");
    Label1->setObjectName("Label1");
    auto *Label2 = new QLabel("<u>Fresh Water</u>");
    Label2->setObjectName("Label2");
    t1->addWidget(Label1, 0, 0);
    t1->addWidget(Label2, 0, 1);
    auto *g2 = new QButtonGroup(this);
    for (int i = 0; i < 17; ++i) {
        // Buttons 0 to 7 are sea water, 8 to 15 fresh water and 16 is "Other". Button 12, for
        // example, shows the fresh water of row 4, "1000 kg/m^3", and lands in grid row 5, column
        // 1.
        const QString caption = i < 8 ? kSystems[i].sea : i < 16 ? kSystems[i - 8].fresh : "Other";
        Option2[size_t(i)] = new QRadioButton(caption);
        Option2[size_t(i)]->setObjectName(QString("Option2_%1").arg(i));
        g2->addButton(Option2[size_t(i)], i);
        connect(Option2[size_t(i)], &QRadioButton::clicked, this, [this, i] { Option2Clicked(i); });
        if (i < 16) t1->addWidget(Option2[size_t(i)], 1 + i % 8, i / 8);
    }
    TxtSpecWt = new DialogBox(BoxKeys::Decimal, sep);
    TxtSpecWt->setObjectName("TxtSpecWt");
    TxtSpecWt->setFixedWidth(80);
    Label3 = new QLabel("wt/len^3");
    Label3->setObjectName("Label3");
    auto *otherWt = new QHBoxLayout;
    otherWt->addWidget(Option2[16]);
    otherWt->addWidget(TxtSpecWt);
    otherWt->addWidget(Label3);
    otherWt->addStretch(1);
    // Rows 1 to 8 hold the eight systems, so "Other" goes in row 9 across both columns; the empty
    // row 10 takes up the spare height.
    t1->addLayout(otherWt, 9, 0, 1, 2);
    t1->setRowStretch(10, 1);

    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    SSTab1->addTab(tab0, "Length && Weight Unit");
    SSTab1->addTab(tab1, "Specific Weight");
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int t) { TabClicked(t); });

    MakeOkCancel(this, CmdOk, CmdCancel);
    connect(CmdOk, &QPushButton::clicked, this, [this] { Ok(); });
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(40);
    buttons->addWidget(CmdOk);
    buttons->addStretch(1);
    buttons->addWidget(CmdCancel);
    buttons->addSpacing(40);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(SSTab1, 1);
    outer->addLayout(buttons);
    FixSize();
}

// Looks the hull's two units up as a pair. A known pair selects its system and then the matching
// water; an unknown pair goes under "Other" with the hull's own texts.
void UnitsDialog::Fill() {
    Hull &h = form_.hull;
    for (QWidget *w : {static_cast<QWidget *>(LblLengthUnit), static_cast<QWidget *>(LblWeightUnit),
                       static_cast<QWidget *>(TxtLengthUnit), static_cast<QWidget *>(TxtWeightUnit),
                       static_cast<QWidget *>(TxtSpecWt)})
        w->setEnabled(false);
    TxtLengthUnit->clear();
    TxtWeightUnit->clear();
    TxtSpecWt->clear();

    // Units "m" and "kg" make "m-kg", which is row 4. Units typed under "Other" that spell a
    // listed pair are therefore shown as that system the next time.
    const std::string key = Trimmed(h.LengthUnit) + "-" + Trimmed(h.WeightUnit);
    int k = -1;
    for (int i = 0; i < 8; ++i)
        if (key == kSystems[i].key) k = i;
    if (k >= 0) {
        Option1[size_t(k)]->setChecked(true);
        Option1Clicked(k);
        // Starts from "Other" and moves to a caption only on an exact match: in ft - lb, a stored
        // 62.4 gives button 0 + 8 = 8.
        int chosen = 16;
        if (h.SpecWt == CaptionNumber(kSystems[k].sea))
            chosen = k;
        else if (h.SpecWt == CaptionNumber(kSystems[k].fresh))
            chosen = k + 8;
        // Has to follow Option1Clicked, which has just selected sea water and would otherwise
        // override the hull's own choice.
        Option2[size_t(chosen)]->setChecked(true);
        Option2Clicked(chosen);
        if (chosen == 16) {
            TxtSpecWt->setEnabled(true);
            // Written after Option2Clicked, because that handler empties the box whenever a listed
            // weight is selected.
            TxtSpecWt->setText(GeneralNumber(h.SpecWt, form_.DecimalSeparator).trimmed());
        }
    } else {
        for (QWidget *w : {static_cast<QWidget *>(LblLengthUnit), static_cast<QWidget *>(LblWeightUnit),
                           static_cast<QWidget *>(TxtLengthUnit), static_cast<QWidget *>(TxtWeightUnit),
                           static_cast<QWidget *>(TxtSpecWt)})
            w->setEnabled(true);
        Option1[8]->setChecked(true);
        // Also selects the "Other" weight, since no listed weight is enabled for typed units, even
        // if the number equals one of them.
        Option1Clicked(8);
        TxtLengthUnit->setText(QString::fromStdString(h.LengthUnit));
        TxtWeightUnit->setText(QString::fromStdString(h.WeightUnit));
        TxtSpecWt->setText(GeneralNumber(h.SpecWt, form_.DecimalSeparator).trimmed());
    }
}

void UnitsDialog::showEvent(QShowEvent *e) {
    FixedDialog::showEvent(e);
    // The first opening starts on the first tab; later ones keep the tab
    // last shown.
    if (firstActivation_) SSTab1->setCurrentIndex(0);
    firstActivation_ = false;
}

// Brings the rest of the dialog into line with the chosen system. Only its two weights stay
// enabled, and sea water is selected again, so an earlier fresh water or typed weight is dropped.
// Index 4 enables buttons 4 and 12 and checks 4.
void UnitsDialog::Option1Clicked(int index) {
    const bool other = index == 8;
    for (QWidget *w : {static_cast<QWidget *>(LblLengthUnit), static_cast<QWidget *>(LblWeightUnit),
                       static_cast<QWidget *>(TxtLengthUnit), static_cast<QWidget *>(TxtWeightUnit)})
        w->setEnabled(other);
    if (other) Option3[0]->setChecked(true); // typed units never rescale
    Option3[0]->setEnabled(!other);
    Option3[1]->setEnabled(!other);
    for (int i = 0; i < 8; ++i) {
        Option2[size_t(i)]->setEnabled(i == index);
        Option2[size_t(i + 8)]->setEnabled(i == index);
        if (i == index) {
            Option2[size_t(i)]->setChecked(true);
            Option2Clicked(i);
        }
    }
    if (other) {
        Option2[16]->setChecked(true);
        Option2Clicked(16);
        // There is no caption to take the units from; TabClicked fills the label from the typed
        // ones.
        Label3->clear();
    } else {
        // "ft - lb (Foot - Pound)" gives "lb/ft^3".
        const QString c = Option1[size_t(index)]->text();
        const QString length = c.section(' ', 0, 0);
        // Takes the first separator, as the bracketed names contain another: "cm - g (Centimeter -
        // Gram)" leaves "g (Centimeter - Gram)", whose first word is "g".
        const QString weight = c.mid(c.indexOf(" - ") + 3).section(' ', 0, 0);
        Label3->setText(weight + "/" + length + "^3");
    }
}

void UnitsDialog::Option2Clicked(int index) {
    if (index == 16) {
        TxtSpecWt->setEnabled(true);
    } else {
        TxtSpecWt->clear();
        TxtSpecWt->setEnabled(false);
    }
}

// Typed units can change without a click on any option, so the label is rebuilt when the weight
// tab comes up, and only if both units are filled in.
void UnitsDialog::TabClicked(int tab) {
    if (tab != 1 || !Option1[8]->isChecked()) return;
    const QString l = TxtLengthUnit->text().trimmed(), w = TxtWeightUnit->text().trimmed();
    if (!l.isEmpty() && !w.isEmpty()) Label3->setText(w + "/" + l + "^3");
}

// OK can be pressed from the first tab, so the weight tab is brought forward before its box gets
// the focus.
void UnitsDialog::RefuseSpecWt(const QString &text) {
    DialogMessage(this, text);
    SSTab1->setCurrentIndex(1);
    TxtSpecWt->setFocus(Qt::OtherFocusReason);
}

// Each refusal returns before the first write to the hull, leaving it unchanged and the dialog
// open.
void UnitsDialog::Ok() {
    Hull &h = form_.hull;
    if (Option2[16]->isChecked() && TxtSpecWt->text().trimmed().isEmpty()) {
        RefuseSpecWt("Please enter a specific weight.");
        return;
    }
    float specWt = 0.0f;
    for (int i = 0; i < 16; ++i)
        if (Option2[size_t(i)]->isChecked()) specWt = CaptionNumber(Option2[size_t(i)]->text());
    if (Option2[16]->isChecked()) {
        double typed = 0.0;
        if (!BoxValue(this, TxtSpecWt, "specific weight", typed, false)) {
            SSTab1->setCurrentIndex(1);
            TxtSpecWt->setFocus(Qt::OtherFocusReason);
            return;
        }
        specWt = float(typed);
        // Tested after the narrowing to float, so zero, negative numbers and values too small for
        // single precision are all caught.
        if (specWt < 1e-8f) {
            RefuseSpecWt("Please enter a specific weight greater than " + GeneralNumber(1e-8f, ".") + ".");
            return;
        }
        // A number beyond single precision would make every weight infinite.
        if (!std::isfinite(specWt)) {
            RefuseSpecWt("Please enter a specific weight smaller than " + GeneralNumber(3.402823e38f, ".") +
                         ".");
            return;
        }
    }

    // Copied before the new unit overwrites it, because the scale factor needs both.
    const std::string oldLength = h.LengthUnit;
    int system = 8;
    for (int i = 0; i < 8; ++i)
        if (Option1[size_t(i)]->isChecked()) system = i;
    if (system < 8) {
        h.LengthUnit = kSystems[system].length;
        h.WeightUnit = kSystems[system].weight;
    } else {
        h.LengthUnit = TxtLengthUnit->text().toStdString();
        h.WeightUnit = TxtWeightUnit->text().toStdString();
    }
    h.SpecWt = specWt;

    const QString L = QString::fromStdString(h.LengthUnit);
    // Trim and heel are left out: their labels stay, and their values are not scaled below either.
    for (Input in : {Input::Sink, Input::XCG, Input::YCG, Input::ZCG})
        form_.UnitLabels[size_t(in)]->setText(L);
    form_.UnitLabels[size_t(Input::Displ)]->setText(QString::fromStdString(h.WeightUnit));

    if (Option3[1]->isChecked()) {
        float f = LengthFactor(oldLength, h.LengthUnit);
        // The factors accumulate: ft to in and then in to m gives 12 * 0.0254 = 0.3048, the same
        // as ft to m directly.
        h.ScaleFactor = h.ScaleFactor * f;
        Module1::ScaleOffsets(h, f);
        // Only column 0, the entered centre of gravity, is scaled; column 1 is its position after
        // sink, trim and heel and is worked out again below.
        for (int i = 0; i < 3; ++i)
            h.CG[i][0] *= f;
        h.Sink *= f;
        // The last solved position, to which a failed solve goes back, is
        // a length too.
        h.LastGoodSink *= f;
        for (float &c : h.LastGoodCG)
            c *= f;
        for (auto &p : h.CritPtPos)
            for (float &c : p)
                c *= f;
        form_.SetupViewProjection();
        // The default sink range is set with the offsets at zero sink, trim and heel. The second
        // TransformOffsets then puts the hull back in its real position, which the integration
        // below needs.
        float zero = 0.0f, zeroTrim = 0.0f, zeroHeel = 0.0f;
        Module1::TransformOffsets(h, zero, zeroTrim, zeroHeel);
        Module1::SetDefaultSinkRange(h);
        form_.SetSliderRanges();
        Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        // TransformPoints works in place, so it gets a copy and the entered values in column 0
        // survive.
        float p[3] = {h.CG[0][0], h.CG[1][0], h.CG[2][0]};
        Module1::TransformPoints(p, h.Sink, h.Trim, h.Heel);
        for (int i = 0; i < 3; ++i)
            h.CG[i][1] = p[i];
    }
    // Runs even without rescaling, as the specific weight may have changed. It only integrates at
    // the present position; no equilibrium is solved here.
    Module1::ComputeHydrostatics(h);
    form_.ShowHydrostatics();
    form_.ShowSectionList();
    form_.ShowPosition();
    form_.UpdateCGPosition();
    accept();
}

} // namespace flotan
