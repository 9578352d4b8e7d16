/*
 * Edits one Formula: the constructor fills the controls from the caller's FormulaFields, and OK
 * and Apply copy them back and have the expression tried against the model. The lists insert their
 * entries at the caret, and a change of text or caret works out which function argument the caret
 * stands in, which decides what the objects list offers. The event filter ties an open list to the
 * keyboard and to the value labels it covers. Values are kept as numbers and written out again
 * when the units change. The fields are held by reference, so they must outlive the dialog.
 */
#include "dialogs/formula_dlg.h"
#include "dialogs/field_controls.h"
#include "dialogs/units_dlg.h"

#include <kxkernel/access.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/formula.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <platform/message_box.h>
#include <unordered_set>

namespace {

// The type comes before the name, so the sorted lists group their entries by type.
QString Label(kx_OBJ o) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(o))),
                                       QString::fromLatin1(kx_GetObjectName(o)));
}

} // namespace

// The fields are read here once, and nothing goes back to the caller before ReadBack. The lists of
// variables and functions are filled here for the life of the dialog, while the objects list waits
// for UpdateArgumentContext.
CFormulaDlg::CFormulaDlg(CVzfDoc &doc, kx_OBJ formula, bool creating, FormulaFields &fields, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_formula(formula), m_fields(fields) {
    setWindowTitle(QStringLiteral("%1 Formula %2")
                       .arg(creating ? QStringLiteral("Creating") : QStringLiteral("Editing"), fields.name));
    setWindowModality(Qt::ApplicationModal);
    m_name = new CEditName(formula, fields.name);
    m_locked = new QCheckBox(QStringLiteral("Locked"));
    m_locked->setChecked(fields.locked);
    m_userData = new CEditUserData(fields.userData);
    m_layer = new CEditLayer(doc.Model(), fields.layer, this);
    m_units = new CEditUnits(fields.units);
    m_expression = new QLineEdit(fields.expression);
    m_expression->setMinimumWidth(360);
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
    auto *dimsBox = new QGroupBox(QStringLiteral("Dimensions"));
    auto *dimsColumn = new QVBoxLayout(dimsBox);
    m_units->AddTo(dimsColumn);
    form->addRow(dimsBox);
    connect(m_units, &CEditUnits::unitsChanged, this, &CFormulaDlg::OnUnitsChanged);
    m_error = new QLabel(QStringLiteral("Error 9999"));
    m_error->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    m_error->hide();

    // Pickers and their lists.
    auto *varButton = new QPushButton(QStringLiteral("Variables && Formulas"));
    auto *funcButton = new QPushButton(QStringLiteral("Functions"));
    m_objButton = new QPushButton(QStringLiteral("Objects"));
    m_objButton->setEnabled(false);
    // The lists drop under their buttons over the dialog, outside its layout.
    m_varList = new QListWidget(this);
    m_funcList = new QListWidget(this);
    m_objList = new QListWidget(this);
    for (QListWidget *l : {m_varList, m_funcList, m_objList}) {
        l->setSortingEnabled(true);
        l->hide();
        l->installEventFilter(this);
        // Inserting into the expression can run FillObjects, which clears m_objList and deletes
        // the item, so its text is taken out first and the item is not used after the call.
        connect(l, &QListWidget::itemDoubleClicked, this, [this, l](QListWidgetItem *item) {
            InsertAtCaret(item->data(Qt::UserRole).toString());
            l->hide();
        });
    }
    // Variables and formulas: real-valued objects other than this Formula
    // and what depends on it.
    std::unordered_set<kx_OBJ> excluded{formula};
    // An expression naming an object that depends on this Formula would make the Formula depend on
    // itself, so the dependents are left out along with the Formula.
    SDAH deps{0, nullptr};
    kx_GetAllDependents(formula, &deps);
    for (int i = 0; i < kx_GetSizeSDAH(&deps); ++i) excluded.insert(kx_GetAtSDAH(&deps, i));
    kx_RedimSDAH(&deps, 0);
    for (kx_OBJ o = kx_GetModelFirstObj(doc.Model()); o; o = kx_GetObjectNextObj(o)) {
        if (excluded.count(o) || kx_GetObjectClass(o) != KX_CLASS_REAL) continue;
        auto *item = new QListWidgetItem(Label(o));
        // The user role holds the text that goes into the expression, here the bare name without
        // the type shown in the list.
        item->setData(Qt::UserRole, QString::fromLatin1(kx_GetObjectName(o)));
        m_varList->addItem(item);
    }
    for (int i = 0; i < kx_NFormulaFuncDefs(); ++i) {
        s_FormulaFuncInfo info;
        if (kx_GetFormulaFuncDef(unsigned(i), &info) != 0) continue;
        auto *item = new QListWidgetItem(QString::fromLatin1(info.name));
        // The opening bracket goes in with the name, so the caret lands in the first argument and
        // UpdateArgumentContext finds the function at once.
        item->setData(Qt::UserRole, QString::fromLatin1(info.name) + QLatin1Char('('));
        m_funcList->addItem(item);
    }
    connect(varButton, &QPushButton::clicked, this, [this, varButton] { ShowList(m_varList, varButton); });
    connect(funcButton, &QPushButton::clicked, this, [this, funcButton] { ShowList(m_funcList, funcButton); });
    connect(m_objButton, &QPushButton::clicked, this, [this] { ShowList(m_objList, m_objButton); });
    // Both signals are needed: moving the caret to another argument changes what fits there though
    // the text stays the same.
    connect(m_expression, &QLineEdit::textChanged, this, &CFormulaDlg::UpdateArgumentContext);
    connect(m_expression, &QLineEdit::cursorPositionChanged, this, &CFormulaDlg::UpdateArgumentContext);

    auto *pickers = new QHBoxLayout;
    pickers->addWidget(varButton);
    pickers->addWidget(funcButton);
    pickers->addWidget(m_objButton);

    // The keypad: each key puts its character at the caret.
    auto *keypad = new QGridLayout;
    const char *keys[5][4] = {{"7", "8", "9", "/"}, {"4", "5", "6", "*"}, {"1", "2", "3", "-"},
                              {"0", ".", ",", "+"}, {"^", "(", ")", nullptr}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            if (!keys[r][c]) continue;
            auto *key = new QPushButton(QString::fromLatin1(keys[r][c]));
            key->setAutoDefault(false);
            key->setFixedWidth(36);
            const QString text = QString::fromLatin1(keys[r][c]);
            connect(key, &QPushButton::clicked, this, [this, text] { InsertAtCaret(text); });
            keypad->addWidget(key, r, c);
        }
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // a picker in place of OK.
    for (QPushButton *b : {varButton, funcButton, m_objButton}) b->setAutoDefault(false);

    m_initial = new QLabel;
    m_current = new QLabel;
    // Must be set before OnUnitsChanged, which writes the initial value only when this flag is
    // true. A Formula being created has no earlier value, and its label stays blank.
    m_hasInitial = !creating && kx_GetRealValue(formula, &m_initialValue);
    OnUnitsChanged();
    auto *values = new QFormLayout;
    values->addRow(QStringLiteral("Initial Value"), m_initial);
    values->addRow(QStringLiteral("Current Value"), m_current);
    // The captions can be looked up only after addRow has made them. The event filter hides and
    // shows these four together.
    m_valueWidgets = {values->labelForField(m_initial), m_initial, values->labelForField(m_current),
                      m_current};

    auto *exprBox = new QGroupBox(QStringLiteral("Expression"));
    auto *exprLayout = new QVBoxLayout(exprBox);
    exprLayout->addWidget(m_expression);
    exprLayout->addLayout(pickers);
    auto *below = new QHBoxLayout;
    below->addLayout(keypad);
    below->addLayout(values, 1);
    exprLayout->addLayout(below);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    // accept is virtual, so connecting to the base's name still runs CFormulaDlg::accept and its
    // checks. Apply runs the same checks through Validate and leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &CFormulaDlg::Validate);
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(exprBox);
    all->addStretch(1);
    all->addWidget(m_error);
    all->addWidget(buttons);
    // The keyboard starts at the name and goes name, Locked, user data,
    // layer (the layer edit is made first, as a child of the dialog, and
    // would otherwise come first).
    QWidget::setTabOrder(m_name, m_locked);
    QWidget::setTabOrder(m_locked, m_userData);
    QWidget::setTabOrder(m_userData, m_layer);
    QWidget::setTabOrder(m_layer, m_layer->Names());
    connect(m_locked, &QCheckBox::toggled, this, [this, exprBox, dimsBox, buttons](bool on) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_userData, m_layer, m_layer->Names(), dimsBox,
                                                           exprBox, buttons->button(QDialogButtonBox::Apply)})
            w->setEnabled(!on);
    });
    // The box got its state before the handler was connected, so the signal is sent once by hand
    // to disable the controls of a Formula that opens locked. The Locked box is not among them and
    // can be cleared again.
    emit m_locked->toggled(m_locked->isChecked());
}

bool CFormulaDlg::eventFilter(QObject *watched, QEvent *event) {
    // Enter in an open list inserts its entry; it does not press OK.
    auto *list = qobject_cast<QListWidget *>(watched);
    // An open list covers the values, which give way to it while it shows.
    if (list && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        for (QWidget *w : m_valueWidgets)
            if (w) w->setVisible(event->type() == QEvent::Hide);
    // A list left for another control of the dialog closes; a window of
    // another program taking the keyboard leaves it open.
    if (list && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        list->hide();
    if (list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (QListWidgetItem *item = list->currentItem()) {
                // As with a double click, the entry's text is copied out before the insertion,
                // which may delete the item.
                InsertAtCaret(item->data(Qt::UserRole).toString());
                list->hide();
            }
            // The key is taken even when no entry is current; passed on, it could reach the
            // dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Opens one list and closes the other two. The position is worked out at the first click, when the
// layout has given the buttons their places, and kept from then on.
void CFormulaDlg::ShowList(QListWidget *list, QPushButton *button) {
    // The first time, the list moves under its button; later it shows where it is.
    if (!list->property("placed").toBool()) {
        list->setProperty("placed", true);
        // Its left edge under the button's; narrowed where the full width
        // would run past the dialog's right edge and be cut off there.
        const QPoint at = button->mapTo(this, QPoint(0, button->height() + 1));
        // In a dialog 500 wide with a button 100 wide at x = 350, room is 148, so the list is 148
        // wide and not 200. It never gets narrower than its button.
        const int room = width() - at.x() - 2;
        list->setGeometry(QRect(at, QSize(std::max(button->width(), std::min(200, room)), 140)));
    }
    for (QListWidget *l : {m_varList, m_funcList, m_objList}) l->setVisible(l == list);
    list->raise();
    if (list->count()) list->setCurrentRow(0);
    // The list needs the focus for Enter to reach the event filter and for the loss of focus to
    // close it.
    list->setFocus();
}

void CFormulaDlg::InsertAtCaret(const QString &text) {
    m_expression->insert(text); // replaces the selection at the caret
    m_expression->setFocus();
}

// Walks left from the caret to the bracket that opens the call around it, counting the commas on
// the way. In "F(A,G(B,C)," with the caret at the end, the comma inside G(...) is passed at depth
// -1 and not counted, so the walk stops at F's bracket with arg = 3.
void CFormulaDlg::UpdateArgumentContext() {
    const QString text = m_expression->text();
    // A selection would be replaced by the insertion, so its start counts as the caret.
    const int caret = m_expression->hasSelectedText() ? m_expression->selectionStart() : m_expression->cursorPosition();
    int depth = 0, arg = 1, i = caret - 1;
    for (; i >= 0; --i) {
        const QChar c = text[i];
        if (c == QLatin1Char(')')) --depth;
        else if (c == QLatin1Char('(')) {
            ++depth;
            if (depth == 1) break;
        } else if (c == QLatin1Char(',') && depth == 0) {
            ++arg;
        }
    }
    // Kind 0 means that no object fits: the caret is in no call, the function is unknown, or the
    // argument lies past the last one declared. The button is then disabled and the list keeps its
    // old entries.
    int kind = 0;
    if (i >= 0) {
        for (int f = 0; f < kx_NFormulaFuncDefs(); ++f) {
            s_FormulaFuncInfo info;
            if (kx_GetFormulaFuncDef(unsigned(f), &info) != 0) continue;
            const QString name = QString::fromLatin1(info.name);
            // i is the index of the bracket, so the name must end just before it; the comparison
            // is case-sensitive and allows no space between them.
            if (i >= name.size() && text.mid(i - name.size(), name.size()) == name) {
                // arg counts from 1 and the table from 0.
                if (arg <= info.nArgs) kind = info.args[arg - 1].kindIndex;
                break;
            }
        }
    }
    if (kind > 0) FillObjects(kind);
    m_objButton->setEnabled(kind > 0);
}

// Rebuilds the list for one argument kind, from the objects whose class or subclass fits. The
// Formula and its dependents are looked up again and left out, as in the variables list. An
// unknown kind fits nothing and leaves the list empty.
void CFormulaDlg::FillObjects(int kind) {
    m_objList->clear();
    std::unordered_set<kx_OBJ> excluded{m_formula};
    SDAH deps{0, nullptr};
    kx_GetAllDependents(m_formula, &deps);
    for (int i = 0; i < kx_GetSizeSDAH(&deps); ++i) excluded.insert(kx_GetAtSDAH(&deps, i));
    kx_RedimSDAH(&deps, 0);
    auto fits = [kind](kx_OBJ o) {
        const int c = kx_GetObjectClass(o);
        const char s = kx_GetObjectSubClass(o);
        switch (kind) {
        case 1: return c == 1 || c == 2 || c == 3 || c == 5 || c == 6 || c == 7;
        case 2: return c == 1;
        case 3: return s == 'e' || s == 'r';
        case 4: return s == 'm' || s == 'r';
        case 5: return s == 'r';
        case 6: return c == 2;
        case 7: return c == 13 || c == 6 || c == 1;
        case 8: return c == 3;
        case 9: return c == 7;
        case 10: return c == 6 || c == 1;
        default: return false;
        }
    };
    for (kx_OBJ o = kx_GetModelFirstObj(m_doc.Model()); o; o = kx_GetObjectNextObj(o)) {
        if (excluded.count(o) || !fits(o)) continue;
        auto *item = new QListWidgetItem(Label(o));
        item->setData(Qt::UserRole, QString::fromLatin1(kx_GetObjectName(o)));
        m_objList->addItem(item);
    }
    if (kind == 1)
        for (kx_OBJ p : {kx_PLANEX0OBJECT, kx_PLANEY0OBJECT, kx_PLANEZ0OBJECT}) {
            // Kind 1 also takes the three system planes, which are shown and inserted by name
            // alone, without a type in front.
            const QString n = QString::fromLatin1(kx_SystemObjectName(p));
            auto *item = new QListWidgetItem(n);
            item->setData(Qt::UserRole, n);
            m_objList->addItem(item);
        }
}

// Writes straight into the caller's fields, so they change at Apply and at a failed check too, not
// only when the dialog is accepted.
void CFormulaDlg::ReadBack() {
    m_fields.name = m_name->text().trimmed();
    m_fields.locked = m_locked->isChecked();
    m_fields.userData = m_userData->text();
    m_fields.layer = m_layer->value();
    m_fields.units = CAdvDimsDlg::RecordText(m_units->Powers());
    m_fields.expression = m_expression->text().trimmed();
}

// The texts are checked first, and the trial Formula is built only when they pass. An empty
// message means success in both steps. On success the value is kept as a number for
// OnUnitsChanged.
bool CFormulaDlg::Validate() {
    ReadBack();
    QString message = CheckFormulaTexts(m_fields);
    double value = 0.0;
    if (message.isEmpty()) message = TryFormula(m_doc.Model(), m_fields.expression, m_fields.units, &value);
    if (!message.isEmpty()) {
        // Without this a later change of units would write the old value over "ERROR".
        m_hasCurrent = false;
        // An empty expression has no value to show, not a failed one.
        m_current->setText(m_fields.expression.isEmpty() ? QString() : QStringLiteral("ERROR"));
        platform::MessageBox(message, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
        m_expression->setFocus();
        return false;
    }
    m_currentValue = value;
    m_hasCurrent = true;
    m_current->setText(QString::asprintf("%.*f", m_decimals, value));
    return true;
}

// Formats from the stored numbers, not from the labels, so switching units back and forth loses no
// digits. With 3 model places, 2.5 shows as 2.500, and without units as 2.500000.
void CFormulaDlg::OnUnitsChanged() {
    // The values show the model's decimals, or 6 without units.
    m_decimals = m_units->Dimensionless() || !m_doc.Model() ? 6 : kx_GetModelPlaces(m_doc.Model());
    if (m_hasInitial) m_initial->setText(QString::asprintf("%.*f", m_decimals, m_initialValue));
    if (m_hasCurrent) m_current->setText(QString::asprintf("%.*f", m_decimals, m_currentValue));
}

// The name is checked first; if it fails, the expression is not tried and the fields are not
// written.
void CFormulaDlg::accept() {
    if (!m_name->ValidateForOk()) return;
    if (Validate()) QDialog::accept();
}

// The name's check is switched off before closing, since closing can take the focus from the name
// edit.
void CFormulaDlg::reject() {
    m_name->SetSuppress(true);
    QDialog::reject();
}
