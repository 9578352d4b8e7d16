/*
 * Lets the user change the value and limits of Variables with sliders and text boxes in a modeless
 * panel. OpenParameterPanel() checks the selection and builds a CParamDlg, which makes one
 * CParamSlider row per Variable. A row writes into the model at once and keeps its own history of
 * values; the panel then marks the document changed and, if asked, refreshes the views. OK saves
 * one undo image for all the edits, while Cancel writes the opening numbers back. OnUpdate()
 * rebinds or removes rows as the document's objects change, vanish or are read again.
 */
#include "dialogs/slider_panel.h"
#include <unordered_set>

#include "document/number_fields.h"
#include "document/vzf_doc.h"
#include "views/view_host.h"

#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/formula.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <platform/message_box.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>
#include <map>

namespace {

// Holds at most one open panel for a document. Create() adds the entry; Close(), the destructor or
// the document's end takes it out, so that no entry outlives its panel.
std::map<const CVzfDoc *, CParamDlg *> &Panels() {
    static std::map<const CVzfDoc *, CParamDlg *> panels;
    return panels;
}

// Reads the real slots of a Variable: 0 is the value, 1 the lower limit, 2 the upper limit. Stops
// at the first slot that fails, or that is not literal when requireLiteral is set, and leaves the
// later outputs untouched.
bool ReadThree(kx_OBJ v, double out[3], bool requireLiteral) {
    for (int n = 0; n < 3; ++n) {
        int32_t dims = 0;
        int literal = 0;
        if (kx_GetObjectUnitedReal(v, n, &out[n], &dims, &literal) != 0) return false;
        if (requireLiteral && !literal) return false;
    }
    return true;
}

} // namespace

// A slider needs two finite ends, so a lower limit of -DBL_MAX or an upper limit of DBL_MAX rules
// the Variable out, as does a slot that is not literal. Equal limits pass; ValueToPosition() copes
// with them.
bool IsSliderVariable(kx_OBJ object) {
    if (!object || kx_GetObjectType(object) != KX_TYPE_VARIABLE) return false;
    double r[3];
    if (!ReadThree(object, r, true)) return false;
    if (r[1] == -DBL_MAX || r[2] == DBL_MAX) return false;
    return r[1] <= r[2];
}

// ---------------------------------------------------------------- one row

CParamSlider::CParamSlider(CVzfDoc *doc, CParamDlg *panel) : QSlider(Qt::Horizontal), m_doc(doc), m_panel(panel) {}

int CParamSlider::Decimals() const {
    s_UnitDimensions dims{};
    kx_GetRealUnitDimensions(m_variable, &dims);
    if (!dims.power[0] && !dims.power[1] && !dims.power[2] && !dims.power[3]) return 6;
    kx_MODEL model = kx_GetObjectModel(m_variable);
    return model ? kx_GetModelPlaces(model) : 6;
}

QString CParamSlider::Format(double v) const { return QString::asprintf("%.*f", m_decimals, v); }

// Equal limits would divide by zero, and the negated test catches NaN limits as well; the handle
// then rests at the start. Otherwise the value is scaled: 4 between limits 2 and 6 lands halfway.
// The clamp keeps a value outside the limits on the scale.
int CParamSlider::ValueToPosition(double v, double lower, double upper) const {
    if (!(upper > lower)) return kSliderMin;
    const double p = kSliderMin + (kSliderMax - kSliderMin) * (v - lower) / (upper - lower);
    return int(std::trunc(std::clamp(p, double(kSliderMin), double(kSliderMax))));
}

// The inverse scaling: a handle halfway between limits 2 and 6 gives 4. Positions are whole
// numbers, so a value sent to a position and back can come out slightly different.
double CParamSlider::PositionToValue(int position, double lower, double upper) const {
    return lower + double(position - kSliderMin) * (upper - lower) / double(kSliderMax - kSliderMin);
}

// Must run before LoadFromObject(), which fills the boxes made here. The slider puts itself into
// the grid, so the returned widget becomes its parent.
QWidget *CParamSlider::CreateRow(kx_OBJ variable, int rowId) {
    m_variable = variable;
    m_decimals = Decimals();
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("Row%1").arg(rowId));
    const char *name = kx_GetObjectName(variable);
    m_name = new QLabel(QString::fromLatin1(name ? name : ""));
    m_value = new QLineEdit;
    m_lower = new QLineEdit;
    m_upper = new QLineEdit;
    m_value->setObjectName(QStringLiteral("Value"));
    m_lower->setObjectName(QStringLiteral("Lower"));
    m_upper->setObjectName(QStringLiteral("Upper"));
    m_undo = new QToolButton;
    m_redo = new QToolButton;
    m_undo->setObjectName(QStringLiteral("Undo"));
    m_redo->setObjectName(QStringLiteral("Redo"));
    // Anticlockwise and clockwise arrows.
    m_undo->setText(QString(QChar(0x21BA)));
    m_redo->setText(QString(QChar(0x21BB)));
    m_undo->setEnabled(false);
    m_redo->setEnabled(false);
    m_locked = new QCheckBox(QStringLiteral("Locked"));
    setObjectName(QStringLiteral("Slider"));
    setTickPosition(QSlider::TicksBelow);
    auto *g = new QGridLayout(m_row);
    g->setContentsMargins(4, 2, 4, 2);
    g->addWidget(m_name, 0, 0);
    g->addWidget(m_value, 0, 1);
    g->addWidget(m_undo, 0, 2);
    g->addWidget(m_redo, 0, 3);
    g->addWidget(m_locked, 0, 4);
    g->addWidget(m_lower, 1, 0);
    g->addWidget(this, 1, 1, 1, 3);
    g->addWidget(m_upper, 1, 4);
    for (QLineEdit *box : {m_value, m_lower, m_upper})
        box->setMaximumWidth(110);
    // Tab goes along the row as it is read: the value, its slider, the
    // limits, then the history buttons and Locked.
    QWidget *chain[] = {m_value, this, m_lower, m_upper, m_undo, m_redo, m_locked};
    for (size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);

    // Moves during a drag set the value without a history entry; the release adds at most one.
    connect(this, &QSlider::sliderMoved, this, [this](int) {
        m_panel->BeginDrag();
        TrackToValue(false);
        m_panel->RefreshIfUpdating();
    });
    connect(this, &QSlider::sliderReleased, this, [this] {
        TrackToValue(true);
        m_panel->EndDrag();
        m_panel->MarkModelChanged();
        m_panel->RefreshIfUpdating();
    });
    // Keyboard, page and wheel steps end at once; a drag ends on release.
    connect(this, &QSlider::actionTriggered, this, [this](int) {
        // Qt emits this signal before the slider's value has followed its position, so the work is
        // queued until the step is complete.
        if (isSliderDown()) return;
        QMetaObject::invokeMethod(this, [this] {
            TrackToValue(true);
            m_panel->MarkModelChanged();
            m_panel->RefreshIfUpdating();
        }, Qt::QueuedConnection);
    });
    // textEdited comes from typing, not from setText(), so texts written by the row itself leave
    // the dirty marks alone.
    connect(m_value, &QLineEdit::textEdited, this, [this] { m_valueDirty = true; });
    connect(m_lower, &QLineEdit::textEdited, this, [this] { m_lowerDirty = true; });
    connect(m_upper, &QLineEdit::textEdited, this, [this] { m_upperDirty = true; });
    connect(m_undo, &QToolButton::clicked, this, [this] {
        platform::WaitCursor wait;
        Undo();
        m_panel->MarkModelChanged();
        m_panel->RefreshIfUpdating();
    });
    connect(m_redo, &QToolButton::clicked, this, [this] {
        platform::WaitCursor wait;
        Redo();
        m_panel->MarkModelChanged();
        m_panel->RefreshIfUpdating();
    });
    // Enter applies a box the user typed into; the panel stays. An untouched
    // box shows the Variable rounded to the row's decimals: applying that
    // text would round the value or a limit, or refuse a value sitting on
    // a limit, though nothing was typed.
    for (QLineEdit *box : {m_value, m_lower, m_upper})
        connect(box, &QLineEdit::returnPressed, this, [this, box] {
            const bool typed = (box == m_value && m_valueDirty) || (box == m_lower && m_lowerDirty) ||
                               (box == m_upper && m_upperDirty);
            if (typed) m_panel->ApplyBox(this, box);
        });
    // clicked, unlike toggled, stays silent on setChecked(), so showing a Variable's lock in
    // LoadFromObject() or Rebind() does not write it back or mark the document changed.
    connect(m_locked, &QCheckBox::clicked, this, [this](bool on) {
        OnLockClicked(on);
        m_panel->MarkModelChanged();
    });
    return m_row;
}

bool CParamSlider::ReadLimits(double &value, double &lower, double &upper) const {
    double r[3] = {0, 0, 0};
    const bool ok = ReadThree(m_variable, r, false);
    value = r[0];
    lower = r[1];
    upper = r[2];
    return ok;
}

void CParamSlider::LoadFromObject() {
    double v, lo, hi;
    ReadLimits(v, lo, hi);
    m_value->setText(Format(v));
    m_lower->setText(Format(lo));
    m_upper->setText(Format(hi));
    m_lowerAtOpening = lo;
    m_upperAtOpening = hi;
    m_lowerText = m_lower->text();
    m_upperText = m_upper->text();
    setPageStep(10);
    setTickInterval(10);
    setRange(kSliderMin, kSliderMax);
    setValue(ValueToPosition(v, lo, hi));
    // Throughout the row m_history[m_position + 1] is the current entry, m_history[m_position] the
    // one Undo() goes to and m_history[m_position + 2] the one Redo() goes to. With one entry and
    // m_position -1 there is nothing to undo or redo.
    m_history = {v};
    m_position = -1;
    if (kx_GetObjectLocked(m_variable)) {
        m_locked->setChecked(true);
        SetEnabledFromLock(true);
    }
}

// Drops the entries that could be redone, then appends. With {1, 2, 3} and one undo, m_position is
// 0 and the value 2; pushing 5 cuts the list to {1, 2} and leaves {1, 2, 5} with m_position 1. The
// opening value at index 0 stays, since m_position is at least -1.
void CParamSlider::PushHistory(double v) {
    if (m_position < int(m_history.size()) - 2) {
        m_history.resize(size_t(m_position + 2));
        m_history.shrink_to_fit();
        m_redo->setEnabled(false);
    }
    m_history.push_back(v);
    m_position = int(m_history.size()) - 2;
    m_undo->setEnabled(true);
}

void CParamSlider::TrackToValue(bool end) {
    double v0, lo, hi;
    ReadLimits(v0, lo, hi);
    // The value set is the one shown, rounded to the row's decimals. The
    // handle's position: during a drag the slider's value follows it only
    // after the move is announced.
    m_value->setText(Format(PositionToValue(sliderPosition(), lo, hi)));
    // Reading the text back makes the model hold what the box shows: with 4 decimals, 0.33333
    // becomes 0.3333.
    const double v = m_value->text().toDouble();
    kx_SetObjectReal(m_variable, 0, v);
    kx_InvalidateObjectAndDependencies(m_variable);
    // A drag that ends on exactly the current history value adds no undo step.
    if (end && std::fabs(v - m_history[size_t(m_position + 1)]) > 0.0) PushHistory(v);
}

void CParamSlider::Refuse(QLineEdit *box, const QString &text, const QString &restore) {
    platform::MessageBox(text, QString(), platform::MB_OK);
    box->setText(restore);
    box->setFocus();
    box->selectAll();
}

// Checks the typed value against the limits, then updates the handle, the text and the model and
// adds a history step. With limits 0 and 10, typing 12 is refused and the box returns to the
// current history value; a value equal to a limit passes.
bool CParamSlider::ApplyValueText() {
    double v = 0.0;
    const QString newest = Format(m_history[size_t(m_position + 1)]);
    // A text that is no number is refused, not taken as 0.
    if (!ParseStrictReal(m_value->text(), v)) {
        Refuse(m_value, QStringLiteral("Please enter a number."), newest);
        return false;
    }
    double value, lo, hi;
    ReadLimits(value, lo, hi);
    // A value this close to the current one changes nothing; the box shows
    // the current value again, so that no later comparison with the model
    // takes the typed digits for a change.
    if (std::fabs(v - value) < 1e-6) {
        m_value->setText(Format(value));
        return true;
    }
    if (v < lo) {
        Refuse(m_value, QStringLiteral("Cannot set value of Variable below its lower limit."), newest);
        return false;
    }
    if (v > hi) {
        Refuse(m_value, QStringLiteral("Cannot set value of Variable above its upper limit."), newest);
        return false;
    }
    // On a slider that is not held, setValue() emits neither sliderMoved nor actionTriggered, so
    // the typed value is not replaced by one worked out from the handle.
    setValue(ValueToPosition(v, lo, hi));
    m_value->setText(Format(v));
    kx_SetObjectReal(m_variable, 0, v);
    kx_InvalidateObjectAndDependencies(m_variable);
    PushHistory(v);
    return true;
}

// A lower limit may equal the value but not pass it. The value stays, yet its handle moves because
// the scale has changed: value 5 between 0 and 10 sits halfway, and with a lower limit of 4 it
// sits at one sixth.
bool CParamSlider::ApplyLowerText() {
    double v = 0.0;
    if (!ParseStrictReal(m_lower->text(), v)) {
        Refuse(m_lower, QStringLiteral("Please enter a number."), m_lowerText);
        return false;
    }
    double value, lo, hi;
    ReadLimits(value, lo, hi);
    if (v > value) {
        Refuse(m_lower, QStringLiteral("Cannot set lower limit above value of Variable."), m_lowerText);
        return false;
    }
    m_lowerText = m_lower->text();
    setValue(ValueToPosition(value, v, hi));
    kx_SetObjectReal(m_variable, 1, v);
    return true;
}

// Mirrors ApplyLowerText(): value 5 between 0 and 10 moves from halfway to a quarter when the
// upper limit becomes 20. Since the value does not change, no history step is added.
bool CParamSlider::ApplyUpperText() {
    double v = 0.0;
    if (!ParseStrictReal(m_upper->text(), v)) {
        Refuse(m_upper, QStringLiteral("Please enter a number."), m_upperText);
        return false;
    }
    double value, lo, hi;
    ReadLimits(value, lo, hi);
    if (v < value) {
        Refuse(m_upper, QStringLiteral("Cannot set upper limit below value of variable."), m_upperText);
        return false;
    }
    m_upperText = m_upper->text();
    setValue(ValueToPosition(value, lo, v));
    kx_SetObjectReal(m_variable, 2, v);
    return true;
}

// Used by Undo() and Redo(), which move m_position themselves, so nothing is pushed here. The
// model gets the value as rounded in the box.
void CParamSlider::SetValue(double v) {
    double value, lo, hi;
    ReadLimits(value, lo, hi);
    setValue(ValueToPosition(v, lo, hi));
    m_value->setText(Format(v));
    kx_SetObjectReal(m_variable, 0, m_value->text().toDouble());
    kx_InvalidateObjectAndDependencies(m_variable);
}

// With history {1, 2, 3} and m_position 1, the value is 3; this sets m_history[1], which is 2, and
// m_position becomes 0. The entry 3 stays for Redo().
void CParamSlider::Undo() {
    if (m_position < 0) return;
    SetValue(m_history[size_t(m_position)]);
    --m_position;
    m_redo->setEnabled(true);
    if (m_position == -1) m_undo->setEnabled(false);
}

void CParamSlider::Redo() {
    // The entry to redo lies two past m_position, so there is none when that index reaches the end
    // of the history.
    if (m_position + 2 >= int(m_history.size())) return;
    SetValue(m_history[size_t(m_position + 2)]);
    ++m_position;
    m_undo->setEnabled(true);
    if (m_position + 2 == int(m_history.size())) m_redo->setEnabled(false);
}

// The Locked box itself stays enabled, or a locked row could not be unlocked. On unlocking, the
// two buttons are worked out anew from the history instead of simply being switched on.
void CParamSlider::SetEnabledFromLock(bool locked) {
    setEnabled(!locked);
    m_value->setEnabled(!locked);
    m_lower->setEnabled(!locked);
    m_upper->setEnabled(!locked);
    if (locked) {
        m_undo->setEnabled(false);
        m_redo->setEnabled(false);
    } else {
        m_undo->setEnabled(m_history.size() > 1 && m_position >= 0);
        m_redo->setEnabled(m_position < int(m_history.size()) - 2);
    }
}

void CParamSlider::OnLockClicked(bool checked) {
    SetEnabledFromLock(checked);
    kx_SetObjectLocked(m_variable, checked ? 1 : 0);
}

// m_history[0] is the value at opening. Compares exactly, not as shown, so that even a change
// below the displayed decimals is put back; the result tells reject() whether the views need a
// refresh.
bool CParamSlider::RestoreOpening() {
    double value, lo, hi;
    ReadLimits(value, lo, hi);
    if (value == m_history[0] && lo == m_lowerAtOpening && hi == m_upperAtOpening) return false;
    kx_SetObjectReal(m_variable, 0, m_history[0]);
    kx_SetObjectReal(m_variable, 1, m_lowerAtOpening);
    kx_SetObjectReal(m_variable, 2, m_upperAtOpening);
    kx_InvalidateObjectAndDependencies(m_variable);
    return true;
}

// Ties the row to a Variable that may be a new object or may have been changed elsewhere. The row
// is reloaded if its decimals or a shown number differ; a model value of 1.2345 against a box of
// 1.23 at two decimals is no difference.
void CParamSlider::Rebind(kx_OBJ variable) {
    m_variable = variable;
    const int decimals = Decimals();
    double boxes[3] = {m_value->text().toDouble(), m_lower->text().toDouble(), m_upper->text().toDouble()};
    double obj[3];
    ReadLimits(obj[0], obj[1], obj[2]);
    bool changed = decimals != m_decimals;
    // Compared as shown: a value finer than the row's decimals shows
    // rounded, and that rounding is no change made elsewhere.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(Format(obj[i]).toDouble() - Format(boxes[i]).toDouble()) > kx_TINY) changed = true;
    if (changed) {
        m_decimals = decimals;
        setValue(ValueToPosition(obj[0], obj[1], obj[2]));
        m_value->setText(Format(obj[0]));
        m_lower->setText(Format(obj[1]));
        m_upper->setText(Format(obj[2]));
        // A value changed elsewhere becomes a history step, so Undo() can go back past it.
        PushHistory(obj[0]);
    }
    const bool locked = kx_GetObjectLocked(variable) != 0;
    m_locked->setChecked(locked);
    SetEnabledFromLock(locked);
    // The row is named as its Variable is now (renamed meanwhile).
    const char *name = kx_GetObjectName(variable);
    m_name->setText(QString::fromLatin1(name ? name : ""));
}

// ---------------------------------------------------------------- the panel

CParamDlg::CParamDlg(CVzfDoc *doc, const std::vector<kx_OBJ> &variables, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_objects(variables) {
    setObjectName(QStringLiteral("ParamDlg"));
    setWindowTitle(QStringLiteral("Edit Model Parameters"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // The names are kept beside the handles because RebindRows() needs them once the handles of a
    // replaced model are no longer usable.
    for (kx_OBJ o : m_objects) {
        const char *name = kx_GetObjectName(o);
        m_names << QString::fromLatin1(name ? name : "");
    }
    // The document is going, so it serves only as a key here and is not called. Setting m_closed
    // keeps the destructor from turning to it.
    connect(doc, &QObject::destroyed, this, [this, doc] {
        Panels().erase(doc);
        m_closed = true;
        hide();
        deleteLater();
    });
}

CParamDlg::~CParamDlg() {
    if (!m_closed && m_doc) {
        auto it = Panels().find(m_doc);
        if (it != Panels().end() && it->second == this) Panels().erase(it);
        if (m_doc) m_doc->RemoveView(this);
    }
}

CParamDlg *CParamDlg::PanelOf(const CVzfDoc *doc) {
    auto it = Panels().find(doc);
    return it == Panels().end() ? nullptr : it->second;
}

// Fills the rows first, as the height is measured from them, then enters the panel in Panels(),
// joins the document's views and shows itself. Call it once per panel.
bool CParamDlg::Create() {
    auto *top = new QVBoxLayout(this);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("Rows"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    m_rowLayout = new QVBoxLayout(inner);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    for (size_t i = 0; i < m_objects.size(); ++i) {
        auto *row = new CParamSlider(m_doc, this);
        QWidget *w = row->CreateRow(m_objects[i], 20001 + int(i));
        if (i > 0) {
            auto *line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            m_rowLayout->addWidget(line);
        }
        m_rowLayout->addWidget(w);
        row->LoadFromObject();
        m_rows.push_back(row);
        for (QLineEdit *box : {row->ValueBox(), row->LowerBox(), row->UpperBox()})
            box->installEventFilter(this);
    }
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(inner);
    top->addWidget(m_scroll, 1);
    auto *buttons = new QHBoxLayout;
    m_updateAllBox = new QCheckBox(QStringLiteral("Update all views"));
    m_updateAllBox->setChecked(m_updateAll);
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    // Without this a dialog button could take Enter typed in a box as a click.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_updateAllBox);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    top->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_updateAllBox, &QCheckBox::clicked, this, [this](bool on) {
        m_updateAll = on;
        if (on && m_doc) m_doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    });
    // Three rows show at once; more scroll. The panel opens as tall as its
    // first three rows and the lines between them.
    const int shown = int(std::min<size_t>(3, m_rows.size()));
    int rowsHeight = 2 * m_scroll->frameWidth();
    for (int i = 0; i < shown; ++i)
        rowsHeight += m_rows[size_t(i)]->Row()->sizeHint().height();
    // The layout alternates rows and lines, so line i is at 2 * i - 1: items 1 and 3 for three
    // rows.
    for (int i = 1; i < shown; ++i)
        if (QLayoutItem *line = m_rowLayout->itemAt(2 * i - 1)) rowsHeight += line->sizeHint().height();
    // The fixed height makes sizeHint() open the panel at this size; the minimum and maximum set
    // after resize() then let the user make it taller.
    m_scroll->setFixedHeight(std::max(rowsHeight, 40));
    resize(460, sizeHint().height());
    m_scroll->setMinimumHeight(std::max(rowsHeight, 40));
    m_scroll->setMaximumHeight(QWIDGETSIZE_MAX);
    Panels()[m_doc.data()] = this;
    m_doc->AddView(this);
    // Its sliders, boxes and buttons change the model: not under a
    // computation.
    GuardWhileBusy(this);
    show();
    if (!m_rows.empty()) m_rows[0]->setFocus();
    return true;
}

// Gives null if there is no document, if it already has a panel, or if the selection is empty or
// holds anything IsSliderVariable() rejects. The panel deletes itself when closed, so the caller
// must not.
CParamDlg *OpenParameterPanel(CVzfDoc *doc, QWidget *parent) {
    if (!doc || CParamDlg::PanelOf(doc)) return nullptr;
    HandleList selection;
    doc->GetSelectionArray(selection, 0, 0);
    if (selection.empty()) return nullptr;
    for (kx_OBJ o : selection)
        if (!IsSliderVariable(o)) return nullptr;
    auto *panel = new CParamDlg(doc, selection, parent);
    panel->Create();
    return panel;
}

void CParamDlg::RefreshIfUpdating() {
    if (m_updateAll && m_doc) m_doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
}

// Called on every move of a drag; m_dragging lets only the first one through, so that EndDrag()
// undoes the document's two settings once.
void CParamDlg::BeginDrag() {
    if (m_dragging || !m_doc) return;
    m_doc->TrapObjectErrors(1);
    // The model is the user's while a slider is held: outside callers wait.
    m_doc->SetDragging(true);
    m_dragging = true;
}

void CParamDlg::EndDrag() {
    if (!m_dragging || !m_doc) return;
    m_doc->TrapObjectErrors(0);
    m_doc->SetDragging(false);
    m_dragging = false;
}

// The dirty mark goes off even after a refusal, because the box then holds the restored text. Only
// the value box refreshes the views; new limits leave the value as it is.
void CParamDlg::ApplyBox(CParamSlider *row, QLineEdit *box) {
    if (box == row->ValueBox()) {
        platform::WaitCursor wait;
        row->ApplyValueText();
        RefreshIfUpdating();
        row->m_valueDirty = false;
    } else if (box == row->LowerBox()) {
        row->ApplyLowerText();
        row->m_lowerDirty = false;
    } else {
        row->ApplyUpperText();
        row->m_upperDirty = false;
    }
    MarkModelChanged();
}

void CParamDlg::MarkModelChanged() {
    if (m_doc && !m_closed) m_doc->SetModifiedFlag(true);
}

void CParamDlg::ApplyPendingEdits() {
    if (m_closed || !m_doc) return;
    // A held slider ends where it stands; every box typed and not yet
    // applied is applied as Enter applies it (a refused text is told and
    // restored).
    for (CParamSlider *row : m_rows)
        if (row->isSliderDown()) {
            // This emits sliderReleased, whose handler sets the final value and ends the drag;
            // EndDrag() below then does nothing.
            row->setSliderDown(false);
            EndDrag();
            MarkModelChanged();
        }
    // Works on a copy: applying a value can refresh the views, and an update that reaches this
    // panel may take rows out of m_rows or close it.
    for (CParamSlider *row : std::vector<CParamSlider *>(m_rows)) {
        if (m_closed) return;
        if (row->m_valueDirty) ApplyBox(row, row->ValueBox());
        if (row->m_lowerDirty) ApplyBox(row, row->LowerBox());
        if (row->m_upperDirty) ApplyBox(row, row->UpperBox());
    }
}

bool CParamDlg::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::FocusOut) {
        auto *box = qobject_cast<QLineEdit *>(watched);
        // Qt has already moved the focus when FocusOut arrives, so this is the widget that
        // receives it, or null if the focus left the application.
        QWidget *to = QApplication::focusWidget();
        // Leaving the panel or pressing Cancel applies nothing.
        if (box && to && to != m_cancel && isAncestorOf(to)) {
            for (CParamSlider *row : m_rows) {
                const bool dirty = (box == row->ValueBox() && row->m_valueDirty) ||
                                   (box == row->LowerBox() && row->m_lowerDirty) ||
                                   (box == row->UpperBox() && row->m_upperDirty);
                if (dirty) {
                    ApplyBox(row, box);
                    break;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void CParamDlg::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The boxes apply themselves on Enter; the panel does not close.
        return;
    }
    QDialog::keyPressEvent(e);
}

// Views not updated during the edits catch up here, before the undo image and the history line are
// written.
void CParamDlg::OnOK() {
    if (!m_updateAll && m_doc) m_doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    if (m_doc) {
        m_doc->SaveUndoImage();
        m_doc->WriteHistory(QStringLiteral("Edit/Model Parameters"));
    }
    Close();
}

// Each row is restored, with no early end at the first change, and the views are refreshed at most
// once.
void CParamDlg::reject() {
    bool changed = false;
    for (CParamSlider *row : m_rows)
        if (row->RestoreOpening()) changed = true;
    if (changed && m_doc) m_doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    Close();
}

// A second call does nothing. Deletion is put off because the call may come from a signal of a row
// or from OnUpdate().
void CParamDlg::Close() {
    if (m_closed) return;
    EndDrag();
    m_closed = true;
    if (m_doc) {
        auto it = Panels().find(m_doc.data());
        if (it != Panels().end() && it->second == this) Panels().erase(it);
        m_doc->RemoveView(this);
    }
    hide();
    deleteLater();
}

// m_rows, m_objects and m_names share one index and must shrink together. The widgets are deleted
// later, since one of them may be sending the signal that led here. Removing the last row closes
// the panel, so a loop over rows must check m_closed.
void CParamDlg::RemoveRow(int i) {
    if (i < 0 || i >= RowCount()) return;
    CParamSlider *row = m_rows[size_t(i)];
    // A row that goes while its slider is held ends the drag with it.
    if (row->isSliderDown()) EndDrag();
    m_rows.erase(m_rows.begin() + i);
    m_objects.erase(m_objects.begin() + i);
    m_names.removeAt(i);
    for (QLineEdit *box : {row->ValueBox(), row->LowerBox(), row->UpperBox()})
        box->removeEventFilter(this);
    row->Row()->hide();
    row->Row()->deleteLater();
    if (m_rows.empty()) Close();
}

// The user chose the panel's Variables: one that leaves the model takes its
// row with it, and the history and the status bar say which.
void CParamDlg::TellRowGone(int i) {
    // Must run before RemoveRow(), which takes away the name and the count used here.
    if (!m_doc || i < 0 || i >= RowCount()) return;
    QString text = QStringLiteral("Edit/Model Parameters -- Variable %1 is no longer in the model; its row was "
                                  "taken off the panel")
                       .arg(m_names[i]);
    if (RowCount() == 1) text += QStringLiteral(", which closed");
    m_doc->WriteHistory(text);
    m_doc->ShowStatusMessage(text);
}

void CParamDlg::RebindRows(bool byHandle) {
    if (!m_doc || !m_doc->Model()) return;
    // Outside a reload a row's handle is good while its object is in the
    // model (a destroyed one took its row already): a renamed Variable
    // keeps its row under its new name. After a reload the handles are
    // those of the model that went, and the rows find theirs by name.
    std::unordered_set<kx_OBJ> live;
    if (byHandle)
        for (kx_OBJ o = kx_GetModelFirstObj(m_doc->Model()); o; o = kx_GetObjectNextObj(o))
            live.insert(o);
    // Goes backward, as RemoveRow() shifts the later indexes.
    for (int i = RowCount() - 1; i >= 0; --i) {
        // The handle is looked up in the live set before anything reads it; one that is not there
        // may belong to an object that is gone, and its row falls through to the search by name.
        if (kx_OBJ mine = m_objects[size_t(i)]; byHandle && live.count(mine) && IsSliderVariable(mine)) {
            const char *n = kx_GetObjectName(mine);
            m_names[i] = QString::fromLatin1(n ? n : "");
            m_rows[size_t(i)]->Rebind(mine);
            continue;
        }
        const QByteArray name = m_names[i].toLatin1();
        kx_OBJ found = nullptr;
        for (kx_OBJ o = kx_GetModelFirstObj(m_doc->Model()); o; o = kx_GetObjectNextObj(o)) {
            const char *n = kx_GetObjectName(o);
            if (n && name == n) {
                // The first object with the name decides: if it is not a Variable fit for a
                // slider, the search ends and the row goes.
                if (kx_GetObjectType(o) == KX_TYPE_VARIABLE && IsSliderVariable(o)) found = o;
                break;
            }
        }
        if (found) {
            m_rows[size_t(i)]->Rebind(found);
            m_objects[size_t(i)] = found;
        } else {
            TellRowGone(i);
            RemoveRow(i);
            if (m_closed) return;
        }
    }
}

void CParamDlg::OnUpdate(CDocView *, int hint, kx_OBJ object) {
    if (m_closed) return;
    switch (hint) {
    case HINT_OBJECT_DESTROYED:
        // During a reload the old objects may go while their rows must stay, to be rebound by name
        // on HINT_RELOADED.
        if (m_suspended) return;
        for (int i = 0; i < RowCount(); ++i)
            if (m_rows[size_t(i)]->Variable() == object) {
                TellRowGone(i);
                RemoveRow(i);
                return;
            }
        return;
    case HINT_RELOADED:
        m_suspended = false;
        RebindRows(false);
        return;
    case HINT_MODEL_CHANGED:
        RebindRows(!m_suspended);
        return;
    case HINT_ABOUT_TO_RELOAD:
    case 17:
    case 19:
        // From here on destroyed objects do not remove rows, and HINT_MODEL_CHANGED rebinds by
        // name, until a later hint clears the mark.
        m_suspended = true;
        return;
    case 18:
    case 20:
        m_suspended = false;
        return;
    default:
        return;
    }
}
