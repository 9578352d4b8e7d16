// The set-up dialogs of the curves of form and the stability curve.
#include "setup_dialogs.h"

#include "flotan/equilibrium.h"
#include "flotan/number_text.h"
#include "flotan/series.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>

#include "dialog_support.h"
#include "message_boxes.h"
#include "report_tables.h"

namespace flotan {

// Only the first character of decimalSeparator is used, and an empty string falls back to '.'. The
// box is made without a parent; the dialog's layout takes it over later.
DialogNumberBox::DialogNumberBox(const char *name, bool allowMinus, bool filterKeys,
                                 const std::string &decimalSeparator)
    : allowMinus_(allowMinus), filterKeys_(filterKeys),
      separator_(decimalSeparator.empty() ? QChar('.') : QChar(decimalSeparator[0])) {
    setObjectName(name);
    WatchRefusedKeys(this);
}

// With filterKeys_ off, every key goes straight to QLineEdit. With it on, keys that carry no text,
// Ctrl and Alt combinations, and Return, Enter and Escape still go there, so that editing
// shortcuts and the dialog's own OK and cancel keys keep working. Pasted text therefore gets past
// the filter, and Ok() has to check the whole entry again.
void DialogNumberBox::keyPressEvent(QKeyEvent *e) {
    const QString text = e->text();
    if (!filterKeys_ || text.isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
        e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Only the character is judged, not its place: "1-2" can be typed where a minus is allowed.
    // QChar(8) is Backspace, which carries text and would otherwise be dropped.
    const QChar c = text.at(0);
    // The separator the box shows and the one of the user's locale pass.
    const bool pass = c == QChar(8) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == separator_ ||
                      c == LocaleDecimalSeparator() || (allowMinus_ && c == QLatin1Char('-'));
    if (pass) {
        // The property is true only while QLineEdit handles an accepted key, so slots that run on
        // the resulting text change can tell it from a setText() call. It must be reset right
        // after.
        setProperty("typing", true);
        QLineEdit::keyPressEvent(e);
        setProperty("typing", false);
    } else {
        // Dropped but remembered: Ok refuses the entry rather than read it
        // as another number.
        NoteRefusedKey(this, c);
        // An accepted event is not passed on to the parent dialog.
        e->accept();
    }
}

// Entering the box starts a fresh entry and forgets the refused keys. Coming back from another
// window or from a popup such as the context menu continues the same entry, so the refused keys
// stay noted and Ok() can still object to them.
void DialogNumberBox::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        ClearRefusedKeys(this);
    // A mouse click is left out because it places the cursor itself, and selecting everything
    // would undo that.
    if (e->reason() != Qt::MouseFocusReason) selectAll();
}

// ---- Common -------------------------------------------------------------------------

SetupDialog::SetupDialog(Hull &hull, const char *name, const QString &caption)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      hull_(hull) {
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    // The derived constructors lay out these two buttons and connect CmdOk, so they have to exist
    // by the end of this constructor.
    MakeOkCancel(this, CmdOk, CmdCancel);
}

// A dialog object can be shown again, so each showing drops the "Ok" of an earlier run.
void SetupDialog::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    tag_.clear();
}

// Escape and the window's close button also end here in QDialog, so these ways out leave the tag
// empty too.
void SetupDialog::reject() {
    tag_.clear();
    QDialog::reject();
}

// The dialog stays open and the tag stays empty. The focus reason matters: focusInEvent() clears
// the noted keys and selects the whole text for it, so the next typing replaces the refused entry.
void SetupDialog::Refuse(const QString &text, QLineEdit *box) {
    ShowFlotanMessage(this, text, QMessageBox::NoIcon);
    box->setFocus(Qt::OtherFocusReason);
}

// Returns a double, which the callers narrow to float; RefusedTooLarge() must have passed the box
// first.
double SetupDialog::Value(const QLineEdit *box) const {
    return Module1::TextToNumber(Module1::CleanNumberText(box->text().toStdString()));
}

// Stops at the first refused box, so the user sees one message at a time. The number read is
// discarded, as this is only a check; Ok() reads the boxes again through Value().
bool SetupDialog::RefusedTooLarge(std::initializer_list<std::pair<QLineEdit *, const char *>> boxes) {
    for (const auto &[box, what] : boxes) {
        double v = 0.0;
        if (!BoxValue(this, box, what, v)) return true;
    }
    return false;
}

// The tag is set before accept(), so it is in place when the modal call returns to the caller.
void SetupDialog::Confirm() {
    tag_ = "Ok";
    accept();
}

namespace {

// The row count is read before anything is added, so rows appear in the order of the calls.
void AddRow(QGridLayout *g, const QString &caption, QLineEdit *box, QLabel *unit) {
    const int r = g->rowCount();
    g->addWidget(new QLabel(caption), r, 0);
    g->addWidget(box, r, 1);
    g->addWidget(unit, r, 2);
}

// A null name leaves the label without an object name. Labels made without text get their unit in
// FillFromHull().
QLabel *UnitLabel(const char *name, const QString &text = QString()) {
    auto *l = new QLabel(text);
    if (name) l->setObjectName(name);
    return l;
}

// The stretch between the buttons keeps OK at the left edge and Cancel at the right.
void AddButtons(QVBoxLayout *top, QPushButton *ok, QPushButton *cancel) {
    auto *b = new QHBoxLayout;
    b->addWidget(ok);
    b->addStretch();
    b->addWidget(cancel);
    top->addLayout(b);
}

// Refuses an increment below 1e-8, or one that gives a series of more
// steps than its count or its table of the given columns holds; the text
// names the least increment accepted.
bool RefusedIncrement(float first, float last, float inc, int columns, QString &text) {
    // Zero and negative increments fail the first test. NaN compares false there, so the
    // isfinite() test is needed to catch it.
    if (inc < 1e-8f || !std::isfinite(inc)) {
        text = QString(texts::IncrementTooSmall) + "1E-08.";
        return true;
    }
    float least = 0.0f;
    // A negative result means the series does not fit; least then holds the increment named in the
    // message.
    if (Module1::SeriesStepsWithin(first, last, inc, columns, least) < 0) {
        text = QString(texts::IncrementTooSmall) +
               QString::fromStdString(Module1::SettingsNumberText(least)) + ".";
        return true;
    }
    return false;
}

} // namespace

// ---- Curves of form -------------------------------------------------------------

FormCurvesDlg::FormCurvesDlg(Hull &hull, const std::string &sep)
    : SetupDialog(hull, "FormCurvesDlg", "Curves of Form Setup") {
    // The trim box does not filter keys, so its minus flag has no effect and a wrong entry is
    // found only in Ok().
    TxtTrim = new DialogNumberBox("TxtTrim", true, false, sep);
    TxtFirstSink = new DialogNumberBox("TxtFirstSink", true, true, sep);
    TxtLastSink = new DialogNumberBox("TxtLastSink", true, true, sep);
    TxtIncrement = new DialogNumberBox("TxtIncrement", false, true, sep);
    Label4 = UnitLabel("Label4");
    Label6 = UnitLabel("Label6");
    Label8 = UnitLabel("Label8");
    auto *top = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    AddRow(g, "Constant Trim", TxtTrim, UnitLabel("Label2", "deg"));
    AddRow(g, "First sink", TxtFirstSink, Label4);
    AddRow(g, "Last sink", TxtLastSink, Label6);
    AddRow(g, "Increment", TxtIncrement, Label8);
    // Joining the dialog's layout makes the dialog the parent, and so the owner, of the boxes and
    // labels in the grid.
    top->addLayout(g);
    AddButtons(top, CmdOk, CmdCancel);
    // Each box holds a valid number even before FillFromHull() is called.
    for (QLineEdit *b : {TxtTrim, TxtFirstSink, TxtLastSink, TxtIncrement})
        b->setText("0");
    connect(CmdOk, &QPushButton::clicked, this, [this] { Ok(); });
}

// The trim starts at 0 whatever the hull's trim is, and Ok() does not write it to the hull: it
// stays in the box. The sink values are shown with three decimals, and Ok() stores what the boxes
// show.
void FormCurvesDlg::FillFromHull() {
    TxtTrim->setText("0");
    TxtFirstSink->setText(Masked(hull_.FirstSink, "#####0.000"));
    TxtLastSink->setText(Masked(hull_.LastSink, "#####0.000"));
    TxtIncrement->setText(Masked(hull_.SinkIncrement, "#####0.000"));
    const QString L = QString::fromStdString(hull_.LengthUnit);
    Label4->setText(L);
    Label6->setText(L);
    Label8->setText(L);
    TxtTrim->setFocus(Qt::OtherFocusReason);
}

void FormCurvesDlg::Ok() {
    // A number beyond single precision is refused before anything is stored.
    if (RefusedTooLarge({{TxtTrim, "trim"},
                         {TxtFirstSink, "first sink"},
                         {TxtLastSink, "last sink"},
                         {TxtIncrement, "increment"}}))
        return;
    // The values stay stored even when refused, and show at the next opening.
    hull_.FirstSink = static_cast<float>(Value(TxtFirstSink));
    hull_.LastSink = static_cast<float>(Value(TxtLastSink));
    hull_.SinkIncrement = static_cast<float>(Value(TxtIncrement));
    // The absolute value lets the series run either way: 2 to 0.5 with increment 0.5 gives a range
    // of 1.5 and passes this test. Equal first and last sinks give 0, so a positive increment is
    // refused as too large, while an increment of 0 passes here and is refused by
    // RefusedIncrement().
    const float range = std::fabs(hull_.FirstSink - hull_.LastSink);
    QString refusal;
    if (range < hull_.SinkIncrement)
        Refuse(setup_texts::SinkIncrementTooLarge, TxtIncrement);
    else if (RefusedIncrement(hull_.FirstSink, hull_.LastSink, hull_.SinkIncrement, hull_.StationCount + 2,
                              refusal))
        Refuse(refusal, TxtIncrement);
    else
        Confirm();
}

// ---- Stability curve ----------------------------------------------------------------

StabCurveDlg::StabCurveDlg(Hull &hull, const std::string &sep)
    : SetupDialog(hull, "StabCurveDlg", "Stability Curves Setup") {
    TxtDispl = new DialogNumberBox("TxtDispl", true, true, sep);
    TxtXCG = new DialogNumberBox("TxtXCG", true, true, sep);
    TxtYCG = new DialogNumberBox("TxtYCG", true, true, sep);
    TxtZCG = new DialogNumberBox("TxtZCG", true, true, sep);
    TxtFirstHeel = new DialogNumberBox("TxtFirstHeel", true, true, sep);
    TxtLastHeel = new DialogNumberBox("TxtLastHeel", true, true, sep);
    TxtIncrement = new DialogNumberBox("TxtIncrement", false, true, sep);
    Label2 = UnitLabel("Label2");
    Label4 = UnitLabel("Label4");
    Label13 = UnitLabel("Label13");
    Label6 = UnitLabel("Label6");
    auto *top = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    AddRow(g, "Displacement", TxtDispl, Label2);
    AddRow(g, "X-position of C.G.", TxtXCG, Label4);
    AddRow(g, "Y-position of C.G.", TxtYCG, Label13);
    AddRow(g, "Z-position of C.G.", TxtZCG, Label6);
    AddRow(g, "First Heel", TxtFirstHeel, UnitLabel("Label8", "deg"));
    AddRow(g, "Last Heel", TxtLastHeel, UnitLabel("Label10", "deg"));
    AddRow(g, "Increment", TxtIncrement, UnitLabel("Label12", "deg"));
    top->addLayout(g);
    // Neither FillFromHull() nor Ok() touches this box, so the user's choice lasts as long as the
    // dialog object.
    ChkTrimFree = new QCheckBox("Trim Free");
    ChkTrimFree->setObjectName("ChkTrimFree");
    ChkTrimFree->setChecked(true);
    top->addWidget(ChkTrimFree);
    AddButtons(top, CmdOk, CmdCancel);
    connect(CmdOk, &QPushButton::clicked, this, [this] { Ok(); });
}

void StabCurveDlg::FillFromHull() {
    TxtDispl->setText(Masked(hull_.Displ, "########0.000"));
    TxtXCG->setText(Masked(hull_.CG[0][0], "#####0.000"));
    TxtYCG->setText(Masked(hull_.CG[1][0], "#####0.000"));
    TxtZCG->setText(Masked(hull_.CG[2][0], "#####0.000"));
    TxtFirstHeel->setText(Masked(hull_.FirstHeel, "#####0.000"));
    TxtLastHeel->setText(Masked(hull_.LastHeel, "#####0.000"));
    TxtIncrement->setText(Masked(hull_.HeelIncrement, "#####0.000"));
    const QString L = QString::fromStdString(hull_.LengthUnit);
    Label2->setText(QString::fromStdString(hull_.WeightUnit));
    Label4->setText(L);
    Label13->setText(L);
    Label6->setText(L);
}

// Only the heel series is stored in the hull, even when it is then refused. Displacement and
// centre of gravity are checked but stay in their boxes.
void StabCurveDlg::Ok() {
    // A number beyond single precision is refused before anything is stored.
    if (RefusedTooLarge({{TxtDispl, "displacement"},
                         {TxtXCG, "x-position of the centre of gravity"},
                         {TxtYCG, "y-position of the centre of gravity"},
                         {TxtZCG, "z-position of the centre of gravity"},
                         {TxtFirstHeel, "first heel"},
                         {TxtLastHeel, "last heel"},
                         {TxtIncrement, "increment"}}))
        return;
    hull_.FirstHeel = static_cast<float>(Value(TxtFirstHeel));
    hull_.LastHeel = static_cast<float>(Value(TxtLastHeel));
    hull_.HeelIncrement = static_cast<float>(Value(TxtIncrement));
    const float first = hull_.FirstHeel, last = hull_.LastHeel, inc = hull_.HeelIncrement;
    // The first failing test decides the message and the box that gets the focus. Heels of exactly
    // -180 and 180 pass. Unlike the sinks, heels must ascend: 30 to 10 with increment 5 has a
    // range of 20, passes the increment test and is refused for its order. The displacement is
    // tested for being positive before FloatingInputProblem() sees it, and an empty string from
    // that call means no objection.
    QString refusal;
    if (first > 180 || first < -180)
        Refuse(setup_texts::HeelRange, TxtFirstHeel);
    else if (last > 180 || last < -180)
        Refuse(setup_texts::HeelRange, TxtLastHeel);
    else if (std::fabs(first - last) < inc)
        Refuse(setup_texts::HeelIncrementTooLarge, TxtIncrement);
    else if (first > last)
        Refuse(setup_texts::HeelOrder, TxtFirstHeel);
    else if (RefusedIncrement(first, last, inc, 11 + 6, refusal))
        Refuse(refusal, TxtIncrement);
    else if (!(Value(TxtDispl) > 0))
        Refuse(setup_texts::DisplacementNotPositive, TxtDispl);
    else if (const std::string problem = Module1::FloatingInputProblem(
                 static_cast<float>(Value(TxtDispl)), hull_.SpecWt, hull_.WeightUnit, hull_.LengthUnit);
             !problem.empty())
        Refuse(QString::fromStdString(problem), TxtDispl);
    else
        Confirm();
}

} // namespace flotan
