/*
 * Edits one VariableFields record through a set of controls. The constructor fills the controls
 * from the record; accept() checks the name, copies the controls back and asks
 * CheckVariableFields() whether the result may stand. In between, an event filter on the value and
 * limit boxes turns a loss of focus into LeaveField(), which runs CheckValue() or ReadLimit(), and
 * both report through Refuse(). These checks move the focus themselves, so three shared flags keep
 * one from starting another.
 */
#include "dialogs/variable_dlg.h"

#include "dialogs/field_controls.h"
#include "dialogs/units_dlg.h"
#include "document/number_fields.h"
#include "document/variable_edit.h"

#include <kxkernel/error_codes.h>
#include <kxkernel/formula.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <cfloat>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <platform/message_box.h>

namespace {

// A value or limit list that, each time it drops down, marks the object
// whose name is in the edit (none for a number or an unknown name), not
// the item chosen last.
class NameMatchingCombo : public QComboBox {
public:
    // The base call comes first, since it marks the combo's own current item, which the code below
    // replaces. The edit holds an object's name, so it is compared with the item data, not the
    // line's text; the first exact match wins.
    void showPopup() override {
        QComboBox::showPopup();
        const QString text = currentText().trimmed();
        QAbstractItemView *list = view();
        int match = -1;
        for (int i = 0; i < count() && match < 0; ++i)
            if (itemData(i).toString() == text) match = i;
        list->selectionModel()->clearSelection();
        if (match < 0) {
            list->setCurrentIndex(QModelIndex());
            return;
        }
        const QModelIndex at = model()->index(match, modelColumn(), rootModelIndex());
        list->setCurrentIndex(at);
        list->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
        list->scrollTo(at);
    }
};

} // namespace

CVariableDlg::CVariableDlg(CVzfDoc &doc, kx_OBJ variable, bool creating, VariableFields &fields, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_variable(variable), m_fields(fields) {
    setWindowTitle(QStringLiteral("%1 Variable %2")
                       .arg(creating ? QStringLiteral("Creating") : QStringLiteral("Editing"), fields.name));
    setWindowModality(Qt::ApplicationModal);
    // Must precede the MakeCombo() calls, which read both lists in step: line i of m_items belongs
    // to the object named m_names[i].
    m_items = VariableSources(variable, &m_names);
    m_name = new CEditName(variable, fields.name);
    m_locked = new QCheckBox(QStringLiteral("Locked"));
    m_locked->setChecked(fields.locked);
    m_userData = new CEditUserData(fields.userData);
    m_layer = new CEditLayer(doc.Model(), fields.layer, this);
    m_value = MakeCombo(fields.value);
    m_low = MakeCombo(fields.low);
    m_high = MakeCombo(fields.high);
    m_units = new CEditUnits(fields.units);
    m_error = new QLabel;
    m_error->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    if (const int e = kx_GetObjectError(variable)) m_error->setText(QStringLiteral("Error %1").arg(kx_GetErrorNumber(e)));
    else m_error->hide();
    auto *form = new QFormLayout;
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_locked);
    form->addRow(QStringLiteral("Name"), nameRow);
    form->addRow(QStringLiteral("User Data"), m_userData);
    auto *layerRow = new QHBoxLayout;
    layerRow->addWidget(m_layer);
    layerRow->addWidget(m_layer->Names(), 1);
    form->addRow(QStringLiteral("Layer"), layerRow);
    form->addRow(QStringLiteral("Value"), m_value);
    auto *limits = new QGroupBox(QStringLiteral("Limits"));
    auto *limitForm = new QFormLayout(limits);
    limitForm->addRow(QStringLiteral("Low"), m_low);
    limitForm->addRow(QStringLiteral("High"), m_high);
    auto *dimsBox = new QGroupBox(QStringLiteral("Dimensions"));
    auto *dimsColumn = new QVBoxLayout(dimsBox);
    m_units->AddTo(dimsColumn);
    connect(m_units, &CEditUnits::unitsChanged, this, &CVariableDlg::OnUnitsChanged);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(limits);
    all->addWidget(dimsBox);
    all->addWidget(m_error);
    all->addWidget(buttons);
    // The keyboard starts at the name and goes name, Locked, user data,
    // layer (the layer edit is made first, as a child of the dialog, and
    // would otherwise come first).
    QWidget::setTabOrder(m_name, m_locked);
    QWidget::setTabOrder(m_locked, m_userData);
    QWidget::setTabOrder(m_userData, m_layer);
    QWidget::setTabOrder(m_layer, m_layer->Names());
    connect(m_locked, &QCheckBox::toggled, this, [=, this](bool on) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_userData, m_layer, m_layer->Names(), m_value, limits,
                                                          dimsBox})
            w->setEnabled(!on);
    });
    // The box was set before the connection was made, so the signal is sent once by hand to apply
    // the initial lock. Locked itself is not in the list above and stays usable for unlocking.
    emit m_locked->toggled(m_locked->isChecked());
}

// The text 0.12345 becomes 0.123 with 3 model places, but 0.123450 when the units are
// dimensionless. ReadBack() later takes the rewritten text, so fewer places round the number
// itself.
void CVariableDlg::OnUnitsChanged() {
    // The numbers take the decimals of the new units; a name stays as it is.
    const int decimals = m_units->Dimensionless() || !m_doc.Model() ? 6 : kx_GetModelPlaces(m_doc.Model());
    for (QComboBox *box : {m_value, m_low, m_high}) {
        const QString text = box->currentText();
        qsizetype lead = 0;
        while (lead < text.size() && text[lead] == QLatin1Char(' ')) ++lead;
        double v = 0.0;
        if (lead == text.size() || !ParseStrictReal(text.mid(lead), v)) continue;
        // Dropping the current item also clears the edit, so the new text has to be set
        // afterwards.
        box->setCurrentIndex(-1);
        box->setEditText(QString::asprintf("%.*f", decimals, v));
    }
}

void CVariableDlg::reject() {
    // Set before the base call, because closing the dialog can take the focus from a field and
    // would start its check.
    m_suppress = true;
    m_name->SetSuppress(true);
    QDialog::reject();
}

QComboBox *CVariableDlg::MakeCombo(const QString &text) {
    auto *box = new NameMatchingCombo;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // The name travels with its line as item data, so the sort below keeps the pair together.
    // After it a row no longer matches the position in m_names, and lookups have to go through
    // itemData().
    for (int i = 0; i < m_items.size(); ++i) box->addItem(m_items[i], m_names[i]);
    // The list shows its objects in the order of their lines' text.
    box->model()->sort(0);
    box->setCurrentIndex(-1);
    box->setEditText(text);
    box->installEventFilter(this);
    box->lineEdit()->installEventFilter(this);
    // A chosen item puts its object's name, not the item text, in the edit.
    connect(box, qOverload<int>(&QComboBox::activated), box, [box](int index) {
        if (index >= 0) box->setEditText(box->itemData(index).toString());
    });
    return box;
}

void CVariableDlg::ReadBack() {
    m_fields.name = m_name->text().trimmed();
    m_fields.locked = m_locked->isChecked();
    m_fields.userData = m_userData->text();
    m_fields.layer = m_layer->value();
    m_fields.value = m_value->currentText().trimmed();
    m_fields.low = m_low->currentText().trimmed();
    m_fields.high = m_high->currentText().trimmed();
    m_fields.units = CAdvDimsDlg::RecordText(m_units->Powers());
}

// The record is overwritten before it is checked, so after a refusal it already holds the refused
// entries; a caller may rely on it only once the dialog was accepted.
void CVariableDlg::accept() {
    if (!m_name->ValidateForOk()) return;
    ReadBack();
    const QString refusal = CheckVariableFields(m_variable, m_fields);
    if (!refusal.isEmpty()) {
        platform::MessageBox(refusal, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
        m_value->setFocus();
        return;
    }
    QDialog::accept();
}

bool CVariableDlg::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut) {
        // Switching to another window or opening a popup, such as the combo's own list, does not
        // count as leaving the field.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        for (QComboBox *box : {m_value, m_low, m_high})
            if (box && (watched == box || watched == box->lineEdit()) && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason) {
                // Qt has already moved its focus widget when FocusOut arrives, so this is the
                // control being entered.
                LeaveField(box, QApplication::focusWidget());
                break;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void CVariableDlg::LeaveField(QComboBox *box, QWidget *to) {
    // Only a move to another control of this dialog checks, and not one
    // towards Cancel or within the same field.
    if (m_suppress || m_validating || m_refocusing || m_locked->isChecked() || !to || to->window() != window()) return;
    if (to == box || box->isAncestorOf(to)) return;
    if (auto *button = qobject_cast<QPushButton *>(to))
        if (button->text().remove(QLatin1Char('&')) == QLatin1String("Cancel")) return;
    m_validating = true;
    if (box == m_value) {
        CheckValue(to);
    } else {
        double limit = 0.0;
        ReadLimit(box, to, limit);
    }
    m_validating = false;
}

// Without an object there is nothing to compare, so it fits. Otherwise all four powers must agree:
// a length (1, 0, 0, 0) does not fit where the dialog holds an area (2, 0, 0, 0).
bool CVariableDlg::FitsUnits(kx_OBJ object) const {
    s_UnitDimensions have{};
    // An object whose units cannot be read is taken as it is.
    if (!object || kx_GetRealUnitDimensions(object, &have) != 0) return true;
    const std::array<int, 4> &p = m_units->Powers();
    for (int i = 0; i < 4; ++i)
        if (have.power[i] != p[size_t(i)]) return false;
    return true;
}

void CVariableDlg::Refuse(const QString &message, QComboBox *back) {
    platform::MessageBox(message, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
    if (!back) return;
    // The field the focus passed through on its way back checks nothing.
    m_refocusing = true;
    // Delayed until the current focus change is finished. The flag is cleared only after
    // setFocus(), since that call sends FocusOut to the control being left, which may itself be a
    // checked field.
    QTimer::singleShot(0, this, [this, back] {
        back->setFocus(Qt::OtherFocusReason);
        m_refocusing = false;
    });
}

// Gives false only after a message was shown, so callers need not tell anything more. An empty
// limit gives the far end of the double range, which no finite value can cross.
bool CVariableDlg::ReadLimit(QComboBox *box, QWidget *to, double &limit) {
    const bool low = box == m_low;
    const QString text = box->currentText().trimmed();
    if (text.isEmpty()) {
        limit = low ? -DBL_MAX : DBL_MAX; // no limit
        return true;
    }
    kx_OBJ object = nullptr;
    if (!ReadVariableSource(m_variable, text, limit, object)) {
        Refuse(QStringLiteral("Please enter a number, select a Variable or Formula object from the list or leave "
                              "blank to indicate no limit."),
               box);
        return false;
    }
    if (!FitsUnits(object)) {
        // A user heading into the value box stays there after a units refusal, instead of being
        // pulled back to the limit.
        const bool intoValue = to && (to == m_value || m_value->isAncestorOf(to));
        Refuse(low ? QStringLiteral("The object chosen for the low limit has different units.")
                   : QStringLiteral("The object chosen for the high limit has different units."),
               intoValue ? nullptr : box);
        return false;
    }
    return true;
}

// The value is read first, then held against the low limit, the high limit and the units. With
// limits 1 and 4, a value of 5 passes the low test and is refused by the high one.
bool CVariableDlg::CheckValue(QWidget *to) {
    double value = 0.0;
    kx_OBJ object = nullptr;
    if (!ReadVariableSource(m_variable, m_value->currentText().trimmed(), value, object)) {
        Refuse(QStringLiteral("Please enter a number or select a Variable or Formula object from the list."), m_value);
        return false;
    }
    // A limit that cannot be read has told its own message and is not
    // compared; a value equal to a limit passes.
    const auto into = [to](QComboBox *b) { return to && (to == b || b->isAncestorOf(to)); };
    double low = -DBL_MAX, high = DBL_MAX;
    if (ReadLimit(m_low, to, low) && value < low) {
        // When the user is entering the very limit that was broken, the focus stays there, so that
        // the limit can be changed instead of the value.
        Refuse(QStringLiteral("Cannot set value of Variable below its lower limit."), into(m_low) ? nullptr : m_value);
        return false;
    }
    if (ReadLimit(m_high, to, high) && value > high) {
        Refuse(QStringLiteral("Cannot set value of Variable above its upper limit."), into(m_high) ? nullptr : m_value);
        return false;
    }
    if (!FitsUnits(object)) {
        Refuse(QStringLiteral("The object chosen for the value has different units."), m_value);
        return false;
    }
    return true;
}
