// The tool dialogs: ZCG from a righting moment per degree, sink and trim
// from two drafts or freeboards, the confirmation of the values they
// propose, and the addition of a weight.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "dialog_forms.h"
#include "flotan/derived_values.h"
#include "flotan/integration.h"
#include "flotan/number_text.h"
#include "flotan/position.h"
#include "flotan/tools.h"
#include "form_host.h"

namespace flotan {

namespace {

// The stretches on both sides keep the pair centred. The row has no parent yet; the layout it is
// added to takes it over.
QHBoxLayout *ButtonRow(QPushButton *left, QPushButton *right) {
    auto *l = new QHBoxLayout;
    l->addStretch(1);
    l->addWidget(left);
    l->addSpacing(12);
    l->addWidget(right);
    l->addStretch(1);
    return l;
}

QLabel *NamedLabel(const char *name, const QString &text) {
    auto *l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

} // namespace

// ---- Accept data ---------------------------------------------------------------------

AcceptDataDialog::AcceptDataDialog(QWidget *parent)
    : FixedDialog(parent, "AcceptDataDlg", "Accept Data Dlg", 3900, 1770) {
    // Both labels start empty because Ask fills them before each question. One dialog object
    // serves several tools.
    Label2 = NamedLabel("Label2", "");
    Label2->setAlignment(Qt::AlignCenter);
    Label1 = NamedLabel("Label1", "");
    Label1->setAlignment(Qt::AlignCenter);
    CmdYes = NamedButton("CmdYes", "Yes");
    CmdYes->setDefault(true);
    CmdNo = NamedButton("CmdNo", "No");
    connect(CmdYes, &QPushButton::clicked, this, [this] {
        // Ask returns what Tag holds and not the result of exec, so the tag has to be set before
        // the dialog closes.
        Tag = "Yes";
        accept();
    });
    connect(CmdNo, &QPushButton::clicked, this, [this] {
        Tag.clear();
        reject();
    });
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Label2);
    outer->addWidget(Label1);
    outer->addLayout(ButtonRow(CmdYes, CmdNo));
    FixSize();
}

// Shows the question and waits for the answer; true only if Yes was pressed. The caller changes
// the hull only after that.
bool AcceptDataDialog::Ask(const QString &caption, const QString &prompt, const QString &values) {
    // The title bar's close button and Esc leave the Tag empty: a refusal.
    Tag.clear();
    setWindowTitle(caption);
    Label2->setText(prompt);
    Label1->setText(values);
    // The size fixed for the previous question is lifted, then FixSize measures the new texts and
    // fixes the size again.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    FixSize();
    // The dialog is used again and again, so the focus is put back on Yes whichever button was
    // pressed last.
    CmdYes->setFocus(Qt::OtherFocusReason);
    exec();
    return Tag == "Yes";
}

// ---- ZCG from RMPD -----------------------------------------------------------------------

RmpdDialog::RmpdDialog(FormHost &form, AcceptDataDialog &accept)
    : FixedDialog(form.Window(), "RMPDDlg", "ZCG from RMPD", 3255, 1410), form_(form), accept_(accept) {
    Label1 = NamedLabel("Label1", "Enter RMPD");
    // The box accepts a minus sign, and its separator follows the form's setting through the
    // pointer.
    Text1 = new DialogBox(BoxKeys::SignedDecimal, &form.DecimalSeparator);
    Text1->setObjectName("Text1");
    MakeOkCancel(this, CmdOk, CmdCancel);
    connect(CmdOk, &QPushButton::clicked, this, [this] { Ok(); });
    auto *row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(Text1, 1);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(row);
    outer->addLayout(ButtonRow(CmdOk, CmdCancel));
    FixSize();
}

void RmpdDialog::showEvent(QShowEvent *e) {
    FixedDialog::showEvent(e);
    // Every opening shows the righting moment per degree of the moment.
    Module1::ComputeCentroids(form_.hull);
    // Written with up to seven significant digits and possibly an exponent such as "1E-08". The
    // key filter would drop the "E" if typed, but ReadNumberText accepts it in a text that is
    // already there.
    Text1->setText(GeneralNumber(form_.hull.RMPDT, form_.DecimalSeparator));
    Text1->setFocus(Qt::OtherFocusReason);
    Text1->selectAll();
}

// Turns the typed moment into a proposed height, asks, and changes the hull only after a Yes. An
// unreadable entry or an impossible result keeps the dialog open; a No comes after it has closed
// and leaves the hull as it was.
void RmpdDialog::Ok() {
    Hull &h = form_.hull;
    double typed = 0.0;
    // The range check is off because the conversion to float may overflow here; the test of the
    // resulting height below covers what matters.
    if (!BoxValue(this, Text1, "RMPD", typed, false)) return;
    float r = float(typed);
    // A hull that displaces nothing has no righting moment to match: the
    // engine proposes 0, and the question lets the user keep the old value.
    const float z = Module1::ZcgFromRmpd(h, r);
    // An RMPD so large that no height of the centre of gravity gives it is
    // said, and the dialog stays open.
    if (!std::isfinite(z)) {
        DialogMessage(this,
                      QString("No height of the centre of gravity gives a righting moment per degree of %1.")
                          .arg(Text1->text().trimmed().left(40)));
        Text1->setFocus(Qt::OtherFocusReason);
        Text1->selectAll();
        return;
    }
    // Closes this dialog before the question appears, so a No ends the tool and does not lead back
    // to the entry.
    accept();
    if (!accept_.Ask("ZCG from RMPD", "Replace current value with the following:",
                     "ZCG = " + MaskedText(z, "###0.000") + " " + QString::fromStdString(h.LengthUnit)))
        return;
    // The unrounded value is stored, although the question showed only three decimals.
    h.CG[2][0] = z;
    // Must follow the new height and precede the displays, which would otherwise show results for
    // the old one. Sink, trim and heel are unchanged, so the offsets need no new transformation
    // here.
    Module1::ComputeHydrostatics(h);
    form_.ShowPosition();
    form_.UpdateCGPosition();
    form_.ShowHydrostatics();
    form_.ShowSectionList();
}

// ---- Drafts and freeboards ---------------------------------------------------------------------

DraftsFreeboardsDialog::DraftsFreeboardsDialog(FormHost &form, AcceptDataDialog &accept)
    : FixedDialog(form.Window(), "DraftsAndFBsDlg", "Sink & Trim from Freeboards", 4500, 2790), form_(form),
      accept_(accept) {
    const std::string *sep = &form.DecimalSeparator;
    auto *g = new QGridLayout;
    // The references let the loop below store each new label and box directly in its member.
    struct Row {
        QLabel *&label;
        const char *labelName;
        DialogBox *&box;
        const char *boxName;
        const char *unitName;
    };
    // The rows alternate position and reading, so the label numbers run 1, 3, 2, 4 down the
    // dialog. SetMode relies on Label1 and Label2 being the positions and Label3 and Label4 the
    // readings.
    Row rows[4] = {{Label1, "Label1", TxtX1, "TxtX1", "LblX1Units"},
                   {Label3, "Label3", TxtFB1, "TxtFB1", "LblFB1Units"},
                   {Label2, "Label2", TxtX2, "TxtX2", "LblX2Units"},
                   {Label4, "Label4", TxtFB2, "TxtFB2", "LblFB2Units"}};
    for (int r = 0; r < 4; ++r) {
        rows[r].label = NamedLabel(rows[r].labelName, "");
        rows[r].label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rows[r].box = new DialogBox(BoxKeys::SignedDecimal, sep);
        rows[r].box->setObjectName(rows[r].boxName);
        rows[r].box->setFixedWidth(80);
        UnitLabels[size_t(r)] = NamedLabel(rows[r].unitName, "");
        g->addWidget(rows[r].label, r, 0);
        g->addWidget(rows[r].box, r, 1);
        g->addWidget(UnitLabels[size_t(r)], r, 2);
    }
    // The unit labels are still empty when the size is fixed, so this keeps room for the units
    // that showEvent puts in.
    g->setColumnMinimumWidth(2, 30);
    MakeOkCancel(this, CmdOk, CmdCancel);
    connect(CmdOk, &QPushButton::clicked, this, [this] { Ok(); });
    // Cancel is no cancel button here: Esc does nothing.
    SetEscapeCloses(false);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(g);
    outer->addLayout(ButtonRow(CmdOk, CmdCancel));
    // The labels need their texts before FixSize measures them. The freeboard wording is the
    // longer one, so the size also suits the drafts.
    SetMode(false);
    FixSize();
}

// Switches one dialog between its two uses. Only the wording changes; the boxes keep what they
// hold.
void DraftsFreeboardsDialog::SetMode(bool drafts) {
    const QString what = drafts ? "draft" : "freeboard";
    setWindowTitle(drafts ? "Sink & Trim from Drafts" : "Sink & Trim from Freeboards");
    Label1->setText("X-position of first " + what);
    Label2->setText("X-position of second " + what);
    Label3->setText(drafts ? "First draft" : "First freeboard");
    Label4->setText(drafts ? "Second draft" : "Second freeboard");
}

// The window title is the only record of the mode. "Drafts" with its capital must stay in one
// title and out of the other, or Ok would call the wrong calculation.
bool DraftsFreeboardsDialog::DraftMode() const { return windowTitle().contains("Drafts"); }

void DraftsFreeboardsDialog::showEvent(QShowEvent *e) {
    FixedDialog::showEvent(e);
    // Read at every opening, since the hull and its unit may have changed. The boxes are not
    // cleared, so earlier entries are still there.
    for (QLabel *l : UnitLabels)
        l->setText(QString::fromStdString(form_.hull.LengthUnit));
    TxtX1->setFocus(Qt::OtherFocusReason);
    TxtX1->selectAll();
}

// Checks the entries, computes a sink and trim, and asks before storing them. Each failure that
// has a message returns before accept, so the dialog stays open with the entries in place.
void DraftsFreeboardsDialog::Ok() {
    Hull &h = form_.hull;
    const bool drafts = DraftMode();
    const QString reading = drafts ? "draft" : "freeboard";
    double x1 = 0, x2 = 0, r1 = 0, r2 = 0;
    // The chain stops at the first bad box, so the user gets one message at a time. Both positions
    // are checked before the readings, and an empty box counts as 0.
    if (!BoxValue(this, TxtX1, "first x-position", x1, false) || !BoxValue(this, TxtX2, "second x-position", x2, false) ||
        !BoxValue(this, TxtFB1, "first " + reading, r1, false) || !BoxValue(this, TxtFB2, "second " + reading, r2, false))
        return;
    // Two readings at one position fix no slope, so no trim could be derived from them.
    if (x1 == x2) {
        DialogMessage(this, "X-positions cannot be equal.");
        TxtX1->setFocus(Qt::OtherFocusReason);
        TxtX1->selectAll();
        return;
    }
    double s = 0.0, t = 0.0;
    const int code = drafts ? Module1::SinkTrimFromDrafts(h, x1, x2, r1, r2, s, t)
                            : Module1::SinkTrimFromFreeboards(h, x1, x2, r1, r2, s, t);
    // A position beyond the end stations has no hull to measure from: it is
    // refused by name instead of proposing a sink and trim of 0.
    if (code == 1 || code == 2) {
        const QString which = code == 1 ? "first" : "second";
        DialogMessage(
            this,
            QString("The X-position of the %1 %2 lies outside the hull (from %3 to %4 %5).")
                .arg(which, drafts ? "draft" : "freeboard",
                     MaskedText(h.StationCount > 0 ? h.StationX[1] : 0.0f, "####0.000"),
                     MaskedText(h.StationCount > 0 ? h.StationX[size_t(h.StationCount)] : 0.0f, "####0.000"),
                     QString::fromStdString(h.LengthUnit)));
        // The code also names the box to correct: 1 is the first position, 2 the second.
        DialogBox *box = code == 1 ? TxtX1 : TxtX2;
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return;
    }
    // The test for a finite value comes after this conversion, because a double such as 1E39 is
    // finite and becomes infinite only as a float.
    const float sink = float(s), trim = float(t);
    // A draft or freeboard so large that the sink is beyond single
    // precision gives no position: said, and the dialog stays open.
    if (code == 0 && (!std::isfinite(sink) || !std::isfinite(trim))) {
        DialogMessage(this, QString("The %1 give a sink larger than Flotan can hold (%2 at most).")
                                .arg(drafts ? "drafts" : "freeboards",
                                     QString::fromStdString(Module1::SettingsNumberText(3.402823e38f))));
        TxtFB1->setFocus(Qt::OtherFocusReason);
        TxtFB1->selectAll();
        return;
    }
    accept();
    // A code other than 0, 1 or 2 closes the dialog without a question and leaves the hull
    // unchanged.
    if (code != 0) return;
    const QString values = "Sink = " + MaskedText(sink, "####0.000") + " " +
                           QString::fromStdString(h.LengthUnit) +
                           " and Trim = " + MaskedText(trim, "##0.000") + " deg.";
    if (!accept_.Ask(drafts ? "Sink & Trim from Drafts" : "Sink & Trim from Freeboards",
                     "Replace current values with the following:", values))
        return;
    h.Sink = sink;
    // The hull holds the trim with the opposite sign to the one proposed: 1.250 deg in the
    // question is stored as -1.25.
    h.Trim = -trim;
    // The position has changed, so the offsets are transformed first and the hydrostatics computed
    // after that; the displays come last. The Orientation dialog keeps the same order.
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    form_.ShowPosition();
    form_.UpdateCGPosition();
    form_.ShowHydrostatics();
    form_.ShowSectionList();
}

// ---- Add weight -------------------------------------------------------------------------------------------

AddWeightDialog::AddWeightDialog(FormHost &form)
    : FixedDialog(form.Window(), "AddWtDlg", "Add Weight", 3240, 2625), form_(form) {
    const std::string *sep = &form.DecimalSeparator;
    auto *g = new QGridLayout;
    // Here the box and the unit label are members, while the caption label is used only by the
    // layout. The references make the loop fill the members.
    struct Row {
        const char *labelName, *label;
        DialogBox *&box;
        const char *boxName;
        QLabel *&unit;
        const char *unitName;
    };
    Row rows[4] = {{"Label1", "Weight", TxtWt, "TxtWt", LblWtUnits, "LblWtUnits"},
                   {"Label2", "X-position", TxtXPos, "TxtXPos", LblXUnits, "LblXUnits"},
                   {"Label5", "Y-position", TxtYPos, "TxtYPos", LblYUnits, "LblYUnits"},
                   {"Label3", "Z-position", TxtZPos, "TxtZPos", LblZUnits, "LblZUnits"}};
    // The boxes are created in the order of the rows, which also gives the Tab order from weight
    // to z-position.
    for (int r = 0; r < 4; ++r) {
        auto *l = NamedLabel(rows[r].labelName, rows[r].label);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rows[r].box = new DialogBox(BoxKeys::SignedDecimal, sep);
        rows[r].box->setObjectName(rows[r].boxName);
        rows[r].box->setFixedWidth(80);
        rows[r].unit = NamedLabel(rows[r].unitName, "");
        g->addWidget(l, r, 0);
        g->addWidget(rows[r].box, r, 1);
        g->addWidget(rows[r].unit, r, 2);
    }
    g->setColumnMinimumWidth(2, 30);
    MakeOkCancel(this, CmdOk, CmdCancel);
    connect(CmdOk, &QPushButton::clicked, this, [this] { Ok(); });
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(g);
    outer->addLayout(ButtonRow(CmdOk, CmdCancel));
    FixSize();
}

void AddWeightDialog::showEvent(QShowEvent *e) {
    FixedDialog::showEvent(e);
    // The weight has its own unit and the three positions share the length unit; both are read
    // anew at every opening.
    LblWtUnits->setText(QString::fromStdString(form_.hull.WeightUnit));
    for (QLabel *l : {LblXUnits, LblYUnits, LblZUnits})
        l->setText(QString::fromStdString(form_.hull.LengthUnit));
    TxtWt->setFocus(Qt::OtherFocusReason);
    TxtWt->selectAll();
}

// Reads all four boxes before anything is done with them, so a refused entry adds no part of a
// weight. An empty box reads 0, so a weight on the centre plane needs no y-position.
void AddWeightDialog::Ok() {
    // A number beyond single precision is said and the dialog stays open.
    float w = 0, x = 0, y = 0, z = 0;
    if (!BoxSingle(this, TxtWt, "weight", w) || !BoxSingle(this, TxtXPos, "x-position", x) ||
        !BoxSingle(this, TxtYPos, "y-position", y) || !BoxSingle(this, TxtZPos, "z-position", z))
        return;
    // The hull and the form's host go to the engine together; this dialog refreshes no display
    // itself. It closes once the call has returned.
    Module1::AddWeight(form_.hull, form_.Host(), w, x, y, z);
    accept();
}

} // namespace flotan
