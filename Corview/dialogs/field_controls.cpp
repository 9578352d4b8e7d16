/*
 * Keeps the input of an object's own fields well-formed while the user edits. Two line edits
 * filter typed characters through a shared base class, and the name edit also asks the kernel when
 * the focus leaves it or the dialog calls ValidateForOk. The layer spin box and its combo of named
 * layers update each other. The units options and the "Other..." dialog both end in SetPowers,
 * which brings powers, text and options into line and then signals the change.
 */
#include "dialogs/field_controls.h"

#include "dialogs/units_dlg.h"

#include <kxkernel/access.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/kxkernel_core.h>
#include <kxkernel/model.h>
#include <kxkernel/naming.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <platform/message_box.h>

// ------------------------------------------------------------ qualified edit

CQualifiedEdit::CQualifiedEdit(QWidget *parent) : QLineEdit(parent) {}

// The refused set is tested on the translated character, so a blank typed in a name counts as '_'.
// Keys without a printable character and combinations with Ctrl or Alt go straight to QLineEdit,
// which keeps Backspace and the shortcuts working.
void CQualifiedEdit::keyPressEvent(QKeyEvent *event) {
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = Translate(typed[0]);
        if (m_refused.contains(c)) {
            emit refusedChar(c);
            platform::Beep(platform::MB_OK);
            return;
        }
        // The event still carries the typed character, so the translated one is inserted here;
        // insert also replaces a selection, as normal typing does.
        if (c != typed[0]) {
            insert(QString(c));
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// ------------------------------------------------------------------- name

const char *const CEditName::kRefused = ".,;:/*?(){}+-^\"";

CEditName::CEditName(kx_OBJ object, const QString &name, QWidget *parent)
    : CQualifiedEdit(parent), m_object(object), m_start(name) {
    setMaxLength(16);
    SetRefused(QString::fromLatin1(kRefused));
    setText(name);
    // Any change to the text lifts the refusal, so ValidateForOk runs the full check again.
    connect(this, &QLineEdit::textChanged, this, [this] { m_refusedText = false; });
}

bool CEditName::ValidateForOk() {
    if (m_refusedText) {
        setFocus(Qt::OtherFocusReason);
        return false;
    }
    return Validate();
}

bool CEditName::Validate() {
    if (text() == m_start) return true;
    const QByteArray bytes = text().toLatin1();
    const int code = m_object ? kx_ValidObjectName(kx_GetObjectModel(m_object), bytes.constData()) : 0;
    if (code == 0) {
        // The window title ends with the object's name.
        if (QWidget *top = window()) {
            // With the title "Variable x1" and the new name x2, the part up to the last blank is
            // kept, giving "Variable x2". A title without a blank is replaced whole.
            const QString title = top->windowTitle();
            const int blank = title.lastIndexOf(QLatin1Char(' '));
            top->setWindowTitle((blank >= 0 ? title.left(blank + 1) : QString()) + text());
        }
        return true;
    }
    // Set while the box is open, since the box can take the focus from this edit and focusOutEvent
    // must not start a second check.
    m_validating = true;
    m_refusedText = true;
    QString message;
    if (code == KX_ERR_NAME_IN_USE) message = QStringLiteral("Object name %1 is already in use.").arg(text());
    else if (code == 30) message = QStringLiteral("Object name can't be blank.");
    else message = QStringLiteral("Invalid object name: %1\n error %2").arg(text()).arg(code);
    platform::MessageBox(message, window() ? window()->windowTitle() : QString(), platform::MB_OK, this);
    // Back to the name once the focus change that asked has finished.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    m_validating = false;
    return false;
}

void CEditName::focusOutEvent(QFocusEvent *event) {
    CQualifiedEdit::focusOutEvent(event);
    if (m_suppress || m_validating) return;
    // Only a move within the dialog checks the name, and not one towards
    // Cancel.
    QWidget *to = QApplication::focusWidget();
    // Qt has already recorded the new focus widget when this event arrives; it is null when the
    // focus goes to another program.
    if (!to || to->window() != window()) return;
    if (auto *button = qobject_cast<QPushButton *>(to))
        if (button->text().remove(QLatin1Char('&')) == QLatin1String("Cancel")) return;
    Validate();
}

// -------------------------------------------------------------- user data

CEditUserData::CEditUserData(const QString &text, QWidget *parent) : CQualifiedEdit(parent) {
    setMaxLength(40);
    SetRefused(QStringLiteral("\""));
    setText(text);
}

// ----------------------------------------------------------------- layers

CComboLayerName::CComboLayerName(QWidget *parent) : QComboBox(parent) {
    setMinimumContentsLength(12);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void CComboLayerName::Fill(kx_MODEL source) {
    clear();
    if (!source) return;
    for (int layer = 0; layer < 256; ++layer) {
        char name[kx_LAYERNAME_SIZE + 1] = {0};
        kx_GetLayerName(source, layer, name);
        if (name[0]) addItem(QString::fromLatin1(name), layer);
    }
    // Shown in name order; each item keeps its own number.
    model()->sort(0);
}

// Sorting has separated item positions from layer numbers, so the item is found by its data. For
// an unnamed layer findData gives -1, which clears the selection.
void CComboLayerName::ShowLayer(int layer) { setCurrentIndex(findData(layer)); }

CEditLayer::CEditLayer(kx_MODEL model, int layer, QWidget *parent) : QSpinBox(parent) {
    // The range comes first because a QSpinBox starts with 0 to 99 and would clamp layer 200 to
    // 99.
    setRange(0, 255);
    m_names = new CComboLayerName(parent);
    m_names->Fill(model);
    setValue(layer);
    m_names->ShowLayer(layer);
    connect(this, qOverload<int>(&QSpinBox::valueChanged), m_names, &CComboLayerName::ShowLayer);
    // activated fires only when the user picks an item, so a ShowLayer call does not come back
    // here as a new value.
    connect(m_names, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0) setValue(m_names->itemData(index).toInt());
    });
}

void CEditLayer::keyPressEvent(QKeyEvent *event) {
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isDigit()) {
        QLineEdit *edit = lineEdit();
        // Builds the text the key would produce. In "25" with the cursor at the end, 6 gives 256
        // and is dropped; with the 5 selected, it gives 26 and passes.
        QString candidate = edit->text();
        if (edit->hasSelectedText())
            candidate.replace(edit->selectionStart(), edit->selectedText().size(), typed);
        else
            candidate.insert(edit->cursorPosition(), typed);
        if (candidate.toInt() > maximum()) {
            platform::Beep(platform::MB_OK);
            return;
        }
    }
    QSpinBox::keyPressEvent(event);
}

// ------------------------------------------------------------------ units

CUnitsOption::CUnitsOption(CEditUnits *units, int kind)
    : QRadioButton(QString::fromLatin1(std::array{"None", "Length", "Area", "Volume", "Curvature"}[size_t(kind)])),
      m_units(units), m_kind(kind) {
    // The options follow the units text, which may fit none of them.
    setAutoExclusive(false);
    // setChecked does not emit clicked, so SyncOptions cannot loop back here. The table holds the
    // power of length for each kind, such as -1 for Curvature; the other three powers become 0.
    connect(this, &QRadioButton::clicked, this, [this] {
        static const int kLength[] = {0, 1, 2, 3, -1};
        m_units->SetPowers({kLength[m_kind], 0, 0, 0});
    });
}

QString CUnitsOption::TextOf(int kind) {
    static const char *const kTexts[] = {"", "L", "L^2", "L^3", "L^-1"};
    return kind >= 0 && kind < 5 ? QString::fromLatin1(kTexts[kind]) : QString();
}

CEditUnits::CEditUnits(const QString &text, QWidget *parent) : QLineEdit(parent) {
    setReadOnly(true);
    std::array<int, 4> p{0, 0, 0, 0};
    CAdvDimsDlg::ParseUnits(text, p);
    m_powers = p;
    setText(CAdvDimsDlg::UnitsText(p));
    for (int k = 0; k < 5; ++k) m_options[size_t(k)] = new CUnitsOption(this, k);
    m_other = new QPushButton(QStringLiteral("Other..."));
    m_other->setAutoDefault(false);
    connect(m_other, &QPushButton::clicked, this, &CEditUnits::OnOther);
    SyncOptions();
}

void CEditUnits::SetPowers(const std::array<int, 4> &powers) {
    m_powers = powers;
    // SyncOptions compares this text, so it must be set first; the signal goes last so that
    // listeners find powers, text and options in agreement.
    setText(CAdvDimsDlg::UnitsText(powers));
    SyncOptions();
    emit unitsChanged();
}

int CEditUnits::OptionIndex() const {
    // Only an exact match counts: "L^2" gives 2, while "L^2 M" gives -1 and leaves every option
    // unchecked.
    for (int k = 0; k < 5; ++k)
        if (text() == CUnitsOption::TextOf(k)) return k;
    return -1;
}

void CEditUnits::SyncOptions() {
    const int k = OptionIndex();
    for (CUnitsOption *o : m_options)
        if (o) o->setChecked(o->Kind() == k);
}

void CEditUnits::OnOther() {
    CAdvDimsDlg dims(window());
    dims.SetPowers(m_powers);
    if (dims.exec() == QDialog::Accepted) SetPowers(dims.Powers());
}

void CEditUnits::AddTo(QBoxLayout *layout) {
    auto *top = new QHBoxLayout;
    top->addWidget(this, 1);
    top->addWidget(m_other);
    layout->addLayout(top);
    auto *options = new QHBoxLayout;
    for (CUnitsOption *o : m_options) options->addWidget(o);
    options->addStretch(1);
    layout->addLayout(options);
}
