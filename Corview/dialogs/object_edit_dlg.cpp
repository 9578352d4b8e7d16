#include "dialogs/object_edit_dlg.h"

#include "document/field_templates.h"
#include "document/number_fields.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/value_rules.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString NameOf(kx_OBJ o) {
    if (!o) return {};
    if (kx_IsSystemObject(o)) return QString::fromLatin1(kx_SystemObjectName(o));
    const char *n = kx_GetObjectName(o);
    return QString::fromLatin1(n ? n : "");
}

int Decimals(char code, int places) { return code == 'f' ? places : code == 'd' ? 4 : 6; }

class ProgramObjectDialogs : public ObjectEditUi {
public:
    std::function<bool()> interactive;
    bool Interactive() const override { return !interactive || interactive(); }
    SingleEditOutcome EditSingle(CVzfDoc &doc, kx_OBJ working, bool creating, int, const EditLocation &) override {
        CGenericEditDlg dlg(doc, working, creating);
        const int r = dlg.exec();
        SingleEditOutcome out;
        out.level = dlg.ChangeLevel();
        out.result = r == QDialog::Accepted ? kEditOk : r == kEditPickSupports ? kEditPickSupports : kEditCancel;
        out.field = dlg.PickField();
        return out;
    }
    int EditMultiple(CVzfDoc &, const std::vector<kx_OBJ> &, std::vector<int> &) override { return kEditOk; }
};

} // namespace

std::function<bool(QWidget *, const QString &, QString &)> &CGenericEditDlg::Prompt() {
    static std::function<bool(QWidget *, const QString &, QString &)> prompt =
        [](QWidget *parent, const QString &label, QString &text) {
            bool ok = false;
            const QString t = QInputDialog::getText(parent, QStringLiteral("Input a Value"), label,
                                                    QLineEdit::Normal, text, &ok);
            if (ok) text = t;
            return ok;
        };
    return prompt;
}

CGenericEditDlg::CGenericEditDlg(CVzfDoc &doc, kx_OBJ working, bool creating, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_object(working), m_creating(creating) {
    m_places = doc.Model() ? kx_GetModelPlaces(doc.Model()) : 4;
    setWindowTitle(QStringLiteral("%1 %2 %3")
                       .arg(creating ? QStringLiteral("Creating") : QStringLiteral("Editing"),
                            QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(working))),
                            creating ? NameOf(working) : ObjectEditor::GetObjectNick(working)));
    setWindowModality(Qt::ApplicationModal);
    auto *top = new QHBoxLayout;
    m_locked = new QCheckBox(QStringLiteral("&Locked"));
    m_locked->setChecked(kx_GetObjectLocked(working));
    m_error = new QLabel;
    if (const int e = kx_GetObjectError(working)) m_error->setText(QStringLiteral("Error %1").arg(kx_GetErrorNumber(e)));
    top->addWidget(m_locked);
    top->addWidget(m_error, 1);
    m_list = new QListWidget;
    m_list->setMinimumSize(320, 200);
    auto *edit = new QPushButton(QStringLiteral("&Edit Attribute"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    buttons->addButton(edit, QDialogButtonBox::ActionRole);
    auto *mid = new QHBoxLayout;
    mid->addWidget(m_list, 1);
    mid->addWidget(buttons);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(mid);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edit, &QPushButton::clicked, this, &CGenericEditDlg::OnEditAttribute);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CGenericEditDlg::OnEditAttribute);

    // The dialog's own lines, then the template's.
    m_lines.push_back({'0', -1, 0, QStringLiteral("Name")});
    m_lines.push_back({'L', -1, 0, QStringLiteral("Layer")});
    const int type = kx_GetObjectType(working);
    if (kx_IsVisibleType(type)) {
        m_lines.push_back({'C', -1, 0, QStringLiteral("Colour")});
        m_lines.push_back({'V', -1, 0, QStringLiteral("Visibility")});
    }
    int32_t div[8];
    int ndiv = 0;
    if (kx_GetObjectDivisions(working, div, &ndiv)) m_lines.push_back({'D', -1, 0, QStringLiteral("Divisions")});
    const auto lines = TemplateLines(type);
    int nReal = 0, nInt = ndiv, nSup = kx_GetTypeClass(type) == KX_CLASS_CURVE ? 1 : 0, nStr = 0;
    if (kx_GetTypeClass(type) == KX_CLASS_SURFACE) nInt = 5;
    if (kx_GetTypeClass(type) == KX_CLASS_SOLID) nInt = 7;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const char code = KindLetter(lines[i].letters);
        switch (KindOfLetters(lines[i].letters)) {
        case FieldKind::Real: m_lines.push_back({code, i, nReal++, lines[i].label}); break;
        case FieldKind::TypeIndex:
        case FieldKind::Integer:
        case FieldKind::Byte: m_lines.push_back({code, i, nInt++, lines[i].label}); break;
        case FieldKind::FileName: m_lines.push_back({code, i, nStr++, lines[i].label}); break;
        case FieldKind::Support: m_lines.push_back({code, i, nSup++, lines[i].label}); break;
        case FieldKind::Unknown: break;
        }
        if (lines[i].letters.startsWith(QLatin1Char('('))) break; // a list closes the editable lines
    }
    Rebuild();
    if (m_list->count()) m_list->setCurrentRow(0);
}

QString CGenericEditDlg::LineValue(int row) const {
    const Line &l = m_lines[row];
    switch (l.code) {
    case '0': return m_creating ? NameOf(m_object) : ObjectEditor::GetObjectNick(m_object);
    case 'L': return QString::number(kx_GetObjectLayer(m_object));
    case 'C': return QString::number(kx_GetObjectColor(m_object));
    case 'V': return QString::number(kx_GetObjectVis(m_object));
    case 'D': {
        int32_t d[8];
        int n = 0;
        kx_GetObjectDivisions(m_object, d, &n);
        QStringList parts;
        for (int i = 0; i < n; ++i) parts << QString::number(d[i]);
        return parts.join(QLatin1Char(' '));
    }
    default: break;
    }
    switch (KindOfLetters(QString(QLatin1Char(l.code)))) {
    case FieldKind::Real: {
        double v = 0.0;
        kx_GetObjectReal(m_object, l.index, &v);
        return QString::asprintf("%.*f", Decimals(l.code, m_places), v);
    }
    case FieldKind::TypeIndex:
    case FieldKind::Integer:
    case FieldKind::Byte: {
        int32_t v = 0;
        kx_GetObjectInt(m_object, l.index, &v);
        return QString::number(v);
    }
    case FieldKind::FileName: return QString::fromLatin1(kx_GetObjectStr(m_object, l.index));
    case FieldKind::Support: {
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(m_object, l.index, &s);
        return NameOf(s);
    }
    default: return {};
    }
}

QString CGenericEditDlg::Text(const Line &l) const {
    const QString v = LineValue(int(&l - m_lines.data()));
    if (l.code == 'T') {
        int tIndex = 0;
        for (const Line &o : m_lines) {
            if (o.code == 'T') ++tIndex;
            if (&o == &l) break;
        }
        const QString note = TypeValueAnnotation(kx_GetObjectType(m_object), tIndex, v.toInt());
        return note.isEmpty() ? QStringLiteral("%1 = %2").arg(l.label, v) : QStringLiteral("%1 = %2 %3").arg(l.label, v, note);
    }
    return QStringLiteral("%1 = %2").arg(l.label, v);
}

void CGenericEditDlg::Rebuild() {
    const int row = m_list->currentRow();
    m_list->clear();
    for (const Line &l : m_lines) m_list->addItem(Text(l));
    if (row >= 0 && row < m_list->count()) m_list->setCurrentRow(row);
}

QString CGenericEditDlg::EditLine(int row, const QString &text) {
    if (row < 0 || row >= static_cast<int>(m_lines.size())) return {};
    const Line &l = m_lines[row];
    const int type = kx_GetObjectType(m_object);
    const QString typeName = QString::fromLatin1(kx_GetTypeName(type));
    int level = kDefinitionChanged;
    switch (l.code) {
    case '0': {
        const QByteArray name = text.trimmed().toLatin1();
        if (name.isEmpty()) return QStringLiteral("Object name can't be blank.");
        if (name.size() > 16) return QStringLiteral("Object name %1 is too long.\n (limit %2 characters)").arg(text.trimmed()).arg(16);
        kx_OBJ other = kx_GetObjectFromName(m_doc.Model(), name.constData());
        const QString current = m_creating ? NameOf(m_object) : ObjectEditor::GetObjectNick(m_object);
        if (other && other != m_object && QString::fromLatin1(name) != current)
            return QStringLiteral("Object name %1 is already in use.").arg(QString::fromLatin1(name));
        if (const int code = kx_ValidForObjectName(name.constData()))
            return QStringLiteral("Invalid object name: %1\n error %2").arg(QString::fromLatin1(name)).arg(kx_GetErrorNumber(code));
        if (m_creating) kx_SetObjectName(m_object, name.constData());
        else ObjectEditor::SetObjectNick(m_object, QString::fromLatin1(name));
        level = kPropertiesChanged;
        break;
    }
    case 'L': case 'C': {
        long long v = 0;
        const FieldCheck c = ReadInteger(text, 0, 255, v);
        if (!c.ok) return c.message;
        if (l.code == 'L') kx_SetObjectLayer(m_object, int(v));
        else kx_SetObjectColor(m_object, int(v));
        level = kPropertiesChanged;
        break;
    }
    case 'V': {
        long long v = 0;
        const FieldCheck c = ReadInteger(text, -32767, 32767, v);
        if (!c.ok) return c.message;
        if (kx_SetObjectVis(m_object, int(v)) != 0) return QStringLiteral("%1 is an invalid visibility for %2").arg(v).arg(typeName);
        level = kPropertiesChanged;
        break;
    }
    case 'D': {
        const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int32_t d[8];
        int n = 0;
        kx_GetObjectDivisions(m_object, d, &n);
        if (parts.size() != n) return QStringLiteral("Please enter %1 integers.").arg(n);
        for (int i = 0; i < n; ++i) {
            long long v = 0;
            const FieldCheck c = ReadInteger(parts[i], 1, 255, v);
            if (!c.ok) return c.message;
            d[i] = int32_t(v);
        }
        kx_SetObjectDivisions(m_object, d, n);
        break;
    }
    default:
        switch (KindOfLetters(QString(QLatin1Char(l.code)))) {
        case FieldKind::Real: {
            double v = 0.0;
            if (!ParseStrictReal(text, v)) return QStringLiteral("Please enter a number.");
            kx_SetObjectRealConstant(m_object, l.index, v);
            break;
        }
        case FieldKind::TypeIndex:
        case FieldKind::Integer:
        case FieldKind::Byte: {
            long long v = 0;
            if (!ParseStrictInteger(text, v) || v < INT32_MIN || v > INT32_MAX) return QStringLiteral("Please enter an integer.");
            const int iv = static_cast<int>(v);
            if (l.code == 'T' && !kx_IsValidKind(type, iv)) return QStringLiteral("%1 is invalid type for %2").arg(iv).arg(typeName);
            if (l.code == 'b' && (iv < 0 || iv > 255)) return QStringLiteral("%1 is out of range for byte (0-255)").arg(iv);
            if (l.code == 'i' && !kx_IsValidInteger(type, l.index + 1, iv))
                return QStringLiteral("%1 is invalid integer value for %2").arg(iv).arg(typeName);
            kx_SetObjectInt(m_object, l.index, iv);
            break;
        }
        case FieldKind::FileName:
            kx_SetObjectStr(m_object, l.index, text.toLatin1().constData());
            break;
        case FieldKind::Support: {
            // A support typed by name: it must exist and may serve.
            kx_OBJ s = kx_GetObjectFromName(m_doc.Model(), text.trimmed().toLatin1().constData());
            if (!s) return QStringLiteral("%1 not found").arg(text.trimmed());
            if (s == m_object || kx_SetObjectUnreal(m_object, l.index, s) != 0)
                return QStringLiteral("%1 cannot serve as %2").arg(NameOf(s), l.label);
            break;
        }
        default: return {};
        }
    }
    if (level == kDefinitionChanged) kx_InvalidateObject(m_object);
    m_level = std::max(m_level, level);
    Rebuild();
    return {};
}

void CGenericEditDlg::OnEditAttribute() {
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_lines.size())) return;
    const Line &l = m_lines[row];
    // A support is picked in the views while the dialog waits.
    if (KindOfLetters(QString(QLatin1Char(l.code))) == FieldKind::Support && l.field >= 0) {
        m_pickField = l.field;
        done(kEditPickSupports);
        return;
    }
    QString text = LineValue(row);
    // A type index with a choice list is chosen from it.
    if (l.code == 'T') {
        int tIndex = 0;
        for (int i = 0; i <= row; ++i) tIndex += m_lines[i].code == 'T';
        const QStringList choices = TypeValueChoices(kx_GetObjectType(m_object), tIndex);
        if (!choices.isEmpty()) {
            bool ok = false;
            int current = 0;
            for (int i = 0; i < choices.size(); ++i) {
                int v = 0;
                if (ChoiceLineValue(choices[i], v) && QString::number(v) == text) current = i;
            }
            const QString chosen = QInputDialog::getItem(this, QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(m_object))),
                                                         l.label, choices, current, false, &ok);
            int v = 0;
            if (ok && ChoiceLineValue(chosen, v)) EditLine(row, QString::number(v));
            return;
        }
    }
    for (;;) {
        if (!Prompt()(this, l.label, text)) return;
        const QString refusal = EditLine(row, text);
        if (refusal.isEmpty()) return;
        QMessageBox::warning(this, windowTitle(), refusal);
    }
}

void CGenericEditDlg::accept() {
    if (m_locked->isChecked() != bool(kx_GetObjectLocked(m_object))) {
        kx_SetObjectLocked(m_object, m_locked->isChecked());
        m_level = std::max(m_level, int(kPropertiesChanged));
    }
    QDialog::accept();
}

void InstallObjectDialogs(std::function<bool()> interactive) {
    static ProgramObjectDialogs dialogs;
    dialogs.interactive = std::move(interactive);
    SetObjectEditUi(&dialogs);
}
