#include "dialogs/object_edit_dlg.h"

#include "dialogs/color_pick_dlg.h"
#include "dialogs/formula_dlg.h"
#include "dialogs/model_options_dlg.h"
#include "dialogs/point_edit_dlg.h"
#include "dialogs/range_prompts.h"
#include "dialogs/real_table_dlg.h"
#include "dialogs/type_vis_dlg.h"
#include "dialogs/variable_dlg.h"
#include "document/field_templates.h"
#include "document/object_reals.h"
#include "document/number_fields.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/value_rules.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <platform/message_box.h>
#include <cmath>
#include <memory>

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
        std::unique_ptr<CGenericEditDlg> dlg;
        if (CPointEditDlg::UsesPointDialog(working)) dlg = std::make_unique<CPointEditDlg>(doc, working, creating);
        else dlg = std::make_unique<CGenericEditDlg>(doc, working, creating);
        const int r = dlg->exec();
        SingleEditOutcome out;
        out.level = dlg->ChangeLevel();
        out.result = r == QDialog::Accepted ? kEditOk : r == kEditPickSupports ? kEditPickSupports : kEditCancel;
        out.field = dlg->PickField();
        return out;
    }
    int EditVariable(CVzfDoc &doc, kx_OBJ variable, bool creating, VariableFields &fields) override {
        CVariableDlg dlg(doc, variable, creating, fields);
        return dlg.exec() == QDialog::Accepted ? kEditOk : kEditCancel;
    }
    int EditFormula(CVzfDoc &doc, kx_OBJ formula, bool creating, FormulaFields &fields) override {
        CFormulaDlg dlg(doc, formula, creating, fields);
        return dlg.exec() == QDialog::Accepted ? kEditOk : kEditCancel;
    }
    int EditMultiple(CVzfDoc &doc, const std::vector<kx_OBJ> &copies, std::vector<int> &levels) override {
        CMultipleEditDlg dlg(doc, copies, levels);
        return dlg.exec() == QDialog::Accepted ? kEditOk : kEditCancel;
    }
    int ShowList(const QString &caption, const QString &message, const QString &lines, bool disableCancel) override {
        return ShowListMessageBox(caption, message, lines, disableCancel) == platform::IDOK ? kAnswerOk : kAnswerCancel;
    }
};

} // namespace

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
    m_side = new QVBoxLayout;
    m_side->addWidget(buttons);
    m_side->addStretch(1);
    mid->addLayout(m_side);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(mid);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edit, &QPushButton::clicked, this, &CGenericEditDlg::OnEditAttribute);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CGenericEditDlg::OnEditAttribute);

    // The dialog's own lines, then the template's.
    m_lines.push_back({'0', -1, 0, QStringLiteral("Name")});
    m_lines.push_back({'U', -1, 0, QStringLiteral("User Data")});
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

bool CGenericEditDlg::IsRealList(const Line &l) const {
    if (l.field < 0 || KindOfLetters(QString(QLatin1Char(l.code))) != FieldKind::Real) return false;
    const QString letters = TemplateLines(kx_GetObjectType(m_object))[l.field].letters;
    return letters.startsWith(QLatin1Char('(')) && letters.endsWith(QLatin1Char(')')) && letters.size() == 3;
}

QString CGenericEditDlg::LineValue(int row) const {
    const Line &l = m_lines[row];
    switch (l.code) {
    case '0': return m_creating ? NameOf(m_object) : ObjectEditor::GetObjectNick(m_object);
    case 'U': return QString::fromLatin1(kx_GetObjectRemark(m_object) ? kx_GetObjectRemark(m_object) : "");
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
        if (IsRealList(l)) {
            QStringList texts;
            for (const RealRow &r : ReadRealRows(m_object, l.index, -1, Decimals(l.code, m_places))) texts << r.text;
            return texts.join(QLatin1Char(' '));
        }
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
        // A list shows every member from its first on.
        const bool list = l.field >= 0 && TemplateLines(kx_GetObjectType(m_object))[l.field].letters.startsWith(QLatin1Char('('));
        QStringList names;
        const int n = list ? kx_NUnrealSupports(m_object) : l.index + 1;
        for (int i = l.index; i < n; ++i) {
            kx_OBJ s = nullptr;
            kx_GetObjectUnrealSup(m_object, i, &s);
            names << NameOf(s);
        }
        return names.join(QLatin1Char(' '));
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
        if (m_doc.Editor().IsUsedByPendingEdit(m_object))
            return QStringLiteral("Can't edit name of support during re-entrant edit.");
        const QString old = m_creating ? NameOf(m_object) : ObjectEditor::GetObjectNick(m_object);
        QString name = text;
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        // One "*" is numbered: the first free name with a number in its place.
        if (name.count(QLatin1Char('*')) == 1) {
            const int d = std::min(15 - int(name.size()), 6);
            const long long last = d < 0 ? -1 : static_cast<long long>(std::floor(std::pow(10.0, d) - 0.5));
            for (long long k = 0; k <= last; ++k) {
                QString candidate = name;
                candidate.replace(QLatin1Char('*'), QString::number(k));
                if (m_doc.Editor().IsOutsideEditChain(candidate) &&
                    !kx_GetObjectFromName(m_doc.Model(), candidate.toLatin1().constData())) {
                    name = candidate;
                    break;
                }
            }
        }
        const QByteArray bytes = name.toLatin1();
        int code = kx_ValidObjectName(m_doc.Model(), bytes.constData());
        if (!m_doc.Editor().IsOutsideEditChain(name)) code = KX_ERR_NAME_IN_USE;
        if (code != 0 && name != old) {
            switch (code) {
            case KX_ERR_NAME_IN_USE: return QStringLiteral("Object name %1 is already in use.").arg(name);
            case 29:
                return QStringLiteral("Object name %1 contains 1 or more illegal\ncharacters. (Illegal set: %2 )")
                    .arg(name, QStringLiteral(".,;:/*?(){}+-^\""));
            case 30: return QStringLiteral("Object name can't be blank.");
            case 44: return QStringLiteral("Object name %1 is too long.\n (limit %2 characters)").arg(name).arg(16);
            default: return QStringLiteral("Invalid object name: %1\n error %2").arg(name).arg(code);
            }
        }
        if (name == old) return {}; // unchanged: no change level
        if (m_creating) kx_SetObjectName(m_object, bytes.constData());
        else ObjectEditor::SetObjectNick(m_object, name);
        level = kPropertiesChanged;
        break;
    }
    case 'U': {
        QStringList refusals;
        if (text.contains(QLatin1Char('"')))
            refusals << QStringLiteral("Illegal user data; double quotes\nare not allowed in user data.");
        if (text.size() > 40) refusals << QStringLiteral("User data is too long (40 character limit).");
        if (!refusals.isEmpty()) return refusals.join(QLatin1Char('\n'));
        kx_SetObjectRemark(m_object, text.isEmpty() ? nullptr : text.toLatin1().constData());
        level = kPropertiesChanged;
        break;
    }
    case 'L': case 'C': {
        long long v = 0;
        // The layer prompt checks 0 to 255, both inclusive, with the range
        // check's own message.
        const CIntegerRangeCheck layers(ctInclusive, 0, ctInclusive, 255);
        const FieldCheck c = ReadInteger(text, 0, 255, v, l.code == 'L' ? layers.GetPrompt().Text() : QString());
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
        const QStringList parts = text.simplified().split(QRegularExpression(QStringLiteral("[ x,]+")), Qt::SkipEmptyParts);
        int32_t d[8];
        int n = 0;
        kx_GetObjectDivisions(m_object, d, &n);
        if (parts.size() != n) return QStringLiteral("Please enter %1 integers.").arg(n);
        int32_t nd[8];
        for (int i = 0; i < n; ++i) {
            long long v = 0;
            const FieldCheck c = ReadInteger(parts[i], 1, 1000000, v);
            if (!c.ok) return c.message;
            nd[i] = int32_t(v);
        }
        auto ask = [this](const QString &question) {
            return platform::MessageBox(question, windowTitle(), platform::MB_YESNO | platform::MB_ICONQUESTION, this) ==
                   platform::IDYES;
        };
        bool keep = true;
        if (n == 2) {
            const long long total = 1LL * nd[0] * nd[1];
            if (total > 1024)
                keep = ask(QStringLiteral("%1 x %2 = %3 total divisions.\nThat's a LOT of divisions.\nDo you really need so many?")
                               .arg(nd[0]).arg(nd[1]).arg(total));
        } else if (n >= 4) {
            const int dm = std::max(1, kx_GetModelDivMult(m_doc.Model()));
            const bool solid = n >= 6;
            double total = 1.0;
            for (int i = 0; i < n; ++i) total *= (i % 2) ? double(dm) * nd[i] : double(nd[i]);
            const double size = total * (solid ? 0.000022857142857142858 : 0.00018285714285714286);
            QStringList values;
            for (int i = 0; i < n; ++i) {
                values << QString::number(nd[i]);
                if (dm != 1 && (i % 2)) values << QString::number(dm);
            }
            QString counts = values.join(QStringLiteral(" x ")) + QStringLiteral(" subdivisions.\n");
            if (dm != 1) counts += QStringLiteral("(Divisions Multiplier is set to %1.)\n").arg(dm);
            const double limit = solid ? 1000000.0 : 160000.0, question = solid ? 125000.0 : 16384.0;
            if (total > limit) {
                platform::Beep(platform::MB_ICONWARNING);
                return counts + QStringLiteral("This is over the limit ( %1 ).\n").arg(int(limit)) +
                       QString::asprintf("(Tabulation would use about %.1f MB.)", size);
            }
            if (total > question)
                keep = ask(counts + QStringLiteral("That's a LOT of subdivisions.\nDo you really need so many?\n") +
                           QString::asprintf("(Tabulation will use about %.1f MB.)", size));
        }
        if (keep) kx_SetObjectDivisions(m_object, nd, n);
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

void CGenericEditDlg::Refused(const QString &refusal) {
    platform::MessageBox(refusal, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
}

void CGenericEditDlg::OnEditAttribute() {
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_lines.size())) {
        platform::Beep(platform::MB_ICONINFORMATION);
        return;
    }
    const Line l = m_lines[row];
    const int type = kx_GetObjectType(m_object);
    const QByteArray label = l.label.toLatin1();
    // A support is picked in the views while the dialog waits.
    if (KindOfLetters(QString(QLatin1Char(l.code))) == FieldKind::Support && l.field >= 0) {
        m_pickField = l.field;
        done(kEditPickSupports);
        return;
    }
    // A list of reals is edited as a table.
    if (IsRealList(l)) {
        CEditRealDlg table(m_object, l.label,
                           ReadRealRows(m_object, l.index, -1, Decimals(l.code, m_places)), {}, this);
        if (table.exec() != QDialog::Accepted) return;
        const QString warning = WriteRealRows(m_object, l.index, table.Rows(), true);
        if (!warning.isEmpty())
            platform::MessageBox(warning, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
        m_level = std::max(m_level, int(kDefinitionChanged));
        Rebuild();
        return;
    }
    // A text prompt, asked again with the refused text until the field
    // takes it or the prompt is cancelled.
    auto askText = [&](int maxLength) {
        CTokenString text(LineValue(row));
        for (;;) {
            if (!PromptForString(text, label.constData(), maxLength)) return;
            const QString refusal = EditLine(row, text.Text());
            if (refusal.isEmpty()) return;
            Refused(refusal);
        }
    };
    // An integer prompt, likewise.
    auto askInteger = [&] {
        int32_t value = 0;
        kx_GetObjectInt(m_object, l.index, &value);
        int v = value;
        for (;;) {
            if (!PromptForInteger(v, nullptr, label.constData())) return;
            const QString refusal = EditLine(row, QString::number(v));
            if (refusal.isEmpty()) return;
            Refused(refusal);
        }
    };
    switch (l.code) {
    case '0': askText(16); return;
    case 'U': askText(40); return;
    case 'L': {
        const CIntegerRangeCheck layers(ctInclusive, 0, ctInclusive, 255);
        int layer = kx_GetObjectLayer(m_object);
        if (PromptForLayer(m_doc.Model(), layer, &layers, label.constData())) EditLine(row, QString::number(layer));
        return;
    }
    case 'C': {
        CColorPickDlg colours(this);
        colours.m_color = kx_GetObjectColor(m_object);
        if (colours.exec() == QDialog::Accepted) EditLine(row, QString::number(colours.m_color));
        return;
    }
    case 'V': {
        const int cls = kx_GetTypeClass(type);
        const VisKind kind = type == KX_TYPE_WIREFRAME      ? VisKind::WireFrame
                             : cls == KX_CLASS_CURVE        ? VisKind::Curve
                             : cls == KX_CLASS_SURFACE      ? VisKind::Surface
                             : cls == KX_CLASS_SOLID        ? VisKind::Solid
                             : cls == KX_CLASS_TRIMESH      ? VisKind::TriMesh
                                                            : VisKind::Generic;
        const int old = kx_GetObjectVis(m_object);
        CVisibilityDlg vis(kind, type, this);
        vis.SetBits(std::abs(old), old < 0);
        if (vis.exec() != QDialog::Accepted) return;
        int value = vis.Bits() ? vis.Bits() : 1;
        if (vis.Hidden()) value = -value;
        // The hidden-only dialog changes nothing when the sign stays.
        if (kind == VisKind::Generic && (value < 0) == (old < 0)) return;
        if (const QString refusal = EditLine(row, QString::number(value)); !refusal.isEmpty()) Refused(refusal);
        return;
    }
    case 'D': {
        int32_t d[8];
        int n = 0;
        kx_GetObjectDivisions(m_object, d, &n);
        if (n < 2) return;
        CDivisionsDlg divisions(n / 2, this);
        for (int i = 0; i < n; ++i) divisions.m_texts[std::size_t(i)] = QString::number(d[i]);
        // Over the limit: the warning, then the dialog again with the old values.
        for (;;) {
            if (divisions.exec() != QDialog::Accepted) return;
            QStringList texts;
            for (const QString &t : divisions.m_texts) texts << t;
            const QString refusal = EditLine(row, texts.join(QLatin1Char(' ')));
            if (refusal.isEmpty()) return;
            platform::MessageBox(refusal, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
            for (int i = 0; i < n; ++i) divisions.m_texts[std::size_t(i)] = QString::number(d[i]);
        }
    }
    default: break;
    }
    switch (KindOfLetters(QString(QLatin1Char(l.code)))) {
    case FieldKind::TypeIndex: {
        int tIndex = 0;
        for (int i = 0; i <= row; ++i) tIndex += m_lines[i].code == 'T';
        int32_t value = 0;
        kx_GetObjectInt(m_object, l.index, &value);
        if (type == KX_TYPE_BLENDSURF2) {
            CBlendSurfTypeDlg edges(value, this);
            if (edges.exec() == QDialog::Accepted) EditLine(row, QString::number(edges.GetFlags()));
            return;
        }
        const QStringList choices = TypeValueChoices(type, tIndex);
        if (!choices.isEmpty()) {
            CGenericTypeDlg chooser(this);
            chooser.m_typeName = QString::fromLatin1(kx_GetTypeName(type));
            chooser.m_choices = choices.join(QLatin1Char('\n')) + QLatin1Char('\n');
            chooser.m_value = value;
            int chosen = 0;
            if (chooser.exec() == QDialog::Accepted && ChoiceLineValue(chooser.m_chosen, chosen))
                if (const QString refusal = EditLine(row, QString::number(chosen)); !refusal.isEmpty()) Refused(refusal);
            return;
        }
        askInteger();
        return;
    }
    case FieldKind::Integer:
    case FieldKind::Byte: askInteger(); return;
    case FieldKind::Real: {
        // One real: a number or a real-valued object, in the table of reals.
        CEditRealDlg one(m_object, l.label, ReadRealRows(m_object, l.index, 1, Decimals(l.code, m_places)),
                         {l.label}, this);
        if (one.exec() != QDialog::Accepted) return;
        const QString warning = WriteRealRows(m_object, l.index, one.Rows(), false);
        if (!warning.isEmpty())
            platform::MessageBox(warning, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
        kx_InvalidateObject(m_object);
        m_level = std::max(m_level, int(kDefinitionChanged));
        Rebuild();
        return;
    }
    case FieldKind::FileName: {
        QString path = QString::fromLatin1(kx_GetObjectStr(m_object, l.index));
        if (path == QLatin1String("*EMPTY*")) path.clear();
        std::vector<FilePattern> filters;
        const char *ext = "*";
        if (type == KX_TYPE_WIREFRAME || type == KX_TYPE_TABPOINT || type == KX_TYPE_TABCURVE) {
            filters = {{QStringLiteral("Norvane 3D; Patch "), QStringLiteral("*.3DA;*.PAT")}};
            ext = "3DA";
        } else if (type == KX_TYPE_TABSURF) {
            filters = {{QStringLiteral("Norvane Patch"), QStringLiteral("*.PAT")}};
            ext = "PAT";
        } else {
            filters = {{QStringLiteral("All files (*.*)"), QStringLiteral("*")}};
        }
        if (PromptForOpenFile(path, QStringLiteral("Select a file"), ext, filters)) EditLine(row, path);
        return;
    }
    default: return;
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

// ---------------------------------------------------------------- several objects

CMultipleEditDlg::CMultipleEditDlg(CVzfDoc &doc, const std::vector<kx_OBJ> &copies, std::vector<int> &levels,
                                   QWidget *parent)
    : QDialog(parent), m_doc(doc), m_copies(copies), m_levels(levels) {
    setWindowTitle(QStringLiteral("Multiple Edit"));
    setWindowModality(Qt::ApplicationModal);
    m_list = new QListWidget;
    m_list->setMinimumSize(260, 140);
    m_edit = new QPushButton(QStringLiteral("&Edit Attribute"));
    m_locked = new QCheckBox(QStringLiteral("&Locked"));
    m_locked->setTristate(true);
    m_count = new QLabel(QStringLiteral("( %1 objects selected)").arg(copies.size()));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    buttons->addButton(m_edit, QDialogButtonBox::ActionRole);
    auto *top = new QHBoxLayout;
    top->addWidget(m_locked);
    top->addWidget(m_count, 1);
    auto *mid = new QHBoxLayout;
    mid->addWidget(m_list, 1);
    mid->addWidget(buttons);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(mid);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_edit, &QPushButton::clicked, this, &CMultipleEditDlg::OnEditProperty);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_locked->checkState() != Qt::Unchecked) platform::Beep(platform::MB_ICONINFORMATION);
        else OnEditProperty();
    });
    connect(m_locked, &QCheckBox::stateChanged, this, [this](int state) {
        m_edit->setEnabled(state == Qt::Unchecked);
        if (state != Qt::PartiallyChecked) m_changed[6] = true;
    });

    // The common values, from the objects that are not system objects.
    bool first = true, firstVisible = true;
    int lock = 0;
    bool allClass[4] = {true, true, true, true};
    const int classes[4] = {KX_CLASS_POINT, KX_CLASS_CURVE, KX_CLASS_SURFACE, KX_CLASS_SOLID};
    for (kx_OBJ o : m_copies) {
        if (!o || kx_IsSystemObject(o)) continue;
        const int l = kx_GetObjectLocked(o);
        if (first) {
            lock = l;
            m_layer = kx_GetObjectLayer(o);
        } else {
            if (l != lock && lock != 2) lock = 2;
            if (kx_GetObjectLayer(o) != m_layer) m_layerVarious = true;
        }
        first = false;
        if (kx_IsVisibleType(kx_GetObjectType(o))) {
            m_anyVisible = true;
            if (firstVisible) {
                m_weight = kx_GetObjectUnitWt(o);
                m_colour = kx_GetObjectColor(o);
                m_vis = kx_GetObjectVis(o);
                firstVisible = false;
            } else {
                m_weightVarious |= kx_GetObjectUnitWt(o) != m_weight;
                m_colourVarious |= kx_GetObjectColor(o) != m_colour;
                m_visVarious |= kx_GetObjectVis(o) != m_vis;
            }
        }
        for (int c = 0; c < 4; ++c) allClass[c] = allClass[c] && kx_GetObjectClass(o) == classes[c];
    }
    for (int c = 0; c < 4; ++c)
        if (allClass[c] && !first) m_classMix = classes[c];
    // Divisions and orientation.
    bool firstDiv = true;
    for (kx_OBJ o : m_copies) {
        if (m_classMix == KX_CLASS_CURVE) {
            int32_t a = 0, b = 0;
            kx_GetObjectInt(o, 0, &a);
            kx_GetObjectInt(o, 1, &b);
            if (firstDiv) {
                m_div[0] = a;
                m_div[1] = b;
            } else if (a != m_div[0] || b != m_div[1]) {
                m_divVarious = true;
            }
        } else if (m_classMix == KX_CLASS_SURFACE) {
            int32_t d[5] = {0, 0, 0, 0, 0};
            for (int i = 0; i < 5; ++i) kx_GetObjectInt(o, i, &d[i]);
            if (firstDiv) {
                std::copy(d, d + 4, m_div);
                m_orient = d[4];
            } else {
                m_divVarious |= !std::equal(d, d + 4, m_div);
                m_orientVarious |= d[4] != m_orient;
            }
        }
        firstDiv = false;
    }
    m_locked->setCheckState(lock == 2 ? Qt::PartiallyChecked : lock ? Qt::Checked : Qt::Unchecked);
    m_changed[6] = false;
    m_edit->setEnabled(lock == 0);
    Refresh();
    m_list->setCurrentRow(0);
}

void CMultipleEditDlg::Refresh() {
    const QString various = QStringLiteral("(various)");
    const int row = m_list->currentRow();
    m_list->clear();
    char name[64] = {0};
    if (m_doc.Model()) kx_GetLayerName(m_doc.Model(), m_layer, name);
    m_list->addItem(m_layerVarious ? QStringLiteral("Layer = ") + various
                                   : QStringLiteral("Layer = %1 %2").arg(m_layer).arg(QString::fromLatin1(name)));
    if (m_anyVisible) {
        m_list->addItem(m_weightVarious ? QStringLiteral("Weight = ") + various
                                        : QString::asprintf("Weight = %.4f", m_weight));
        m_list->addItem(m_colourVarious ? QStringLiteral("Color = ") + various : QStringLiteral("Color = %1").arg(m_colour));
        if (m_classMix > 0)
            m_list->addItem(m_visVarious ? QStringLiteral("Visibility = ") + various
                                         : QStringLiteral("Visibility = %1").arg(m_vis));
        if (m_classMix == KX_CLASS_CURVE)
            m_list->addItem(m_divVarious ? QStringLiteral("Divisions = ") + various
                                         : QStringLiteral("Divisions = %1x%2").arg(m_div[0]).arg(m_div[1]));
        if (m_classMix == KX_CLASS_SURFACE) {
            m_list->addItem(m_divVarious ? QStringLiteral("Divisions = ") + various
                                         : QStringLiteral("Divisions = %1x%2 %3x%4")
                                               .arg(m_div[0]).arg(m_div[1]).arg(m_div[2]).arg(m_div[3]));
            m_list->addItem(m_orientVarious ? QStringLiteral("Orientation = ") + various
                                            : QStringLiteral("Orientation = %1").arg(m_orient));
        }
    }
    m_nLevel = m_list->count() - 1;
    if (row >= 0 && row < m_list->count()) m_list->setCurrentRow(row);
}

QString CMultipleEditDlg::EditLine(int row, const QString &text) {
    if (row < 0 || row > m_nLevel) return {};
    long long v = 0;
    switch (row) {
    case 0: {
        const FieldCheck c = ReadInteger(text, 0, 255, v,
                                         QStringLiteral("Please enter an integer greater than or equal to 0 and less "
                                                        "than or equal to 255."));
        if (!c.ok) return c.message;
        m_layer = int(v);
        m_layerVarious = false;
        m_changed[0] = true;
        break;
    }
    case 1: {
        double w = 0.0;
        const FieldCheck c = ReadReal(text, -3.4028234663852886e38, 3.4028234663852886e38, w);
        if (!c.ok) return c.message;
        m_weight = w;
        m_weightVarious = false;
        m_changed[1] = true;
        break;
    }
    case 2: {
        const FieldCheck c = ReadInteger(text, 0, 255, v);
        if (!c.ok) return c.message;
        m_colour = int(v);
        m_colourVarious = false;
        m_changed[2] = true;
        break;
    }
    case 3: {
        const FieldCheck c = ReadInteger(text, -255, 255, v);
        if (!c.ok) return c.message;
        m_vis = v == 0 ? 1 : int(v);
        m_visVarious = false;
        m_changed[3] = true;
        break;
    }
    case 4: {
        const QStringList parts = text.simplified().split(QRegularExpression(QStringLiteral("[ x,]+")), Qt::SkipEmptyParts);
        const int n = m_classMix == KX_CLASS_SURFACE ? 4 : 2;
        if (parts.size() != n) return QStringLiteral("Please enter %1 integers.").arg(n);
        int d[4] = {0, 0, 0, 0};
        long long product = 1;
        for (int i = 0; i < n; ++i) {
            const FieldCheck c = ReadInteger(parts[i], 1, 1000000, v);
            if (!c.ok) return c.message;
            d[i] = int(v);
            product *= v;
        }
        if (n == 2 && product > 1024)
            platform::MessageBox(QStringLiteral("%1 x %2 = %3 total divisions.\nThat's a LOT of divisions.\nDo you really need so many?")
                                     .arg(d[0]).arg(d[1]).arg(product),
                                 windowTitle(), platform::MB_OK | platform::MB_ICONQUESTION, this);
        if (n == 4 && product > 16384)
            platform::MessageBox(QStringLiteral("%1 x %2 x %3 x %4 divisions.\nThat's a LOT of divisions.\nDo you really need so many?")
                                     .arg(d[0]).arg(d[1]).arg(d[2]).arg(d[3]),
                                 windowTitle(), platform::MB_OK | platform::MB_ICONQUESTION, this);
        std::copy(d, d + 4, m_div);
        m_divVarious = false;
        m_changed[4] = true;
        break;
    }
    case 5: {
        const FieldCheck c = ReadInteger(text, 0, 1, v);
        if (!c.ok) return c.message;
        m_orient = int(v);
        m_orientVarious = false;
        m_changed[5] = true;
        break;
    }
    default: return {};
    }
    Refresh();
    return {};
}

void CMultipleEditDlg::OnEditProperty() {
    const int row = m_list->currentRow();
    if (row < 0 || row > m_nLevel) return;
    auto take = [this, row](const QString &text) {
        const QString refusal = EditLine(row, text);
        if (!refusal.isEmpty())
            platform::MessageBox(refusal, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
    };
    switch (row) {
    case 0: {
        const CIntegerRangeCheck layers(ctInclusive, 0, ctInclusive, 255);
        int layer = m_layer;
        if (PromptForLayer(m_doc.Model(), layer, &layers, "Layer")) take(QString::number(layer));
        return;
    }
    case 1: {
        const CFloatRangeCheck any(ctInclusive, -3.4028234663852886e38, ctInclusive, 3.4028234663852886e38);
        double weight = m_weightVarious ? 0.0 : m_weight;
        if (PromptForReal(weight, 2, &any, "Weight")) take(QString::number(weight, 'g', 17));
        return;
    }
    case 2: {
        CColorPickDlg colours(this);
        colours.m_color = m_colourVarious ? -1 : m_colour;
        if (colours.exec() == QDialog::Accepted) take(QString::number(colours.m_color));
        return;
    }
    case 3: {
        const int start = m_visVarious ? 1 : m_vis;
        const VisKind kind = m_classMix == KX_CLASS_CURVE     ? VisKind::Curve
                             : m_classMix == KX_CLASS_SURFACE ? VisKind::Surface
                             : m_classMix == KX_CLASS_SOLID   ? VisKind::Solid
                                                              : VisKind::Generic;
        const int type = kind == VisKind::Curve     ? KX_TYPE_BCURVE
                         : kind == VisKind::Surface ? KX_TYPE_BSURF
                         : kind == VisKind::Solid   ? KX_TYPE_BSOLID
                                                    : 0;
        CVisibilityDlg vis(kind, type, this);
        vis.SetBits(std::abs(start), start < 0);
        if (vis.exec() != QDialog::Accepted) return;
        int value = vis.Bits() ? vis.Bits() : 1;
        if (vis.Hidden()) value = -value;
        take(QString::number(value));
        return;
    }
    case 4: {
        const int n = m_classMix == KX_CLASS_SURFACE ? 4 : 2;
        CDivisionsDlg divisions(n / 2, this);
        for (int i = 0; i < n; ++i) divisions.m_texts[std::size_t(i)] = QString::number(m_div[i]);
        if (divisions.exec() != QDialog::Accepted) return;
        QStringList texts;
        for (const QString &t : divisions.m_texts) texts << t;
        take(texts.join(QLatin1Char(' ')));
        return;
    }
    case 5: {
        const CIntegerRangeCheck orientation(ctInclusive, 0, ctInclusive, 1);
        int value = m_orient;
        if (PromptForInteger(value, &orientation, "Orientation")) take(QString::number(value));
        return;
    }
    default: return;
    }
}

void CMultipleEditDlg::accept() {
    const int lock = m_locked->checkState() == Qt::PartiallyChecked ? 2 : m_locked->isChecked() ? 1 : 0;
    for (size_t i = 0; i < m_copies.size(); ++i) {
        kx_OBJ o = m_copies[i];
        if (!o) continue;
        auto raise = [this, i](int level) { m_levels[i] = std::max(m_levels[i], level); };
        if (m_changed[0] && kx_GetObjectLayer(o) != m_layer) {
            kx_SetObjectLayer(o, m_layer);
            raise(kPropertiesChanged);
        }
        if (m_changed[6] && lock != 2 && kx_GetObjectLocked(o) != lock) {
            kx_SetObjectLocked(o, lock);
            raise(kPropertiesChanged);
        }
        const int type = kx_GetObjectType(o);
        if (m_nLevel > 0 && kx_IsVisibleType(type)) {
            if (m_changed[1] && kx_IsWeightType(type) && kx_GetObjectUnitWt(o) != m_weight) {
                kx_SetObjectUnitWt(o, m_weight);
                raise(kPropertiesChanged);
            }
            if (m_changed[2] && kx_GetObjectColor(o) != m_colour) {
                kx_SetObjectColor(o, m_colour);
                raise(kPropertiesChanged);
            }
            if (m_changed[3]) {
                int mag = std::abs(m_vis);
                for (int bit : {2, 4, 8, 16})
                    if ((mag & bit) && !kx_IsValidVisibility(type, bit)) mag &= ~bit;
                if (mag == 0) mag = 1;
                const int v = m_vis < 0 ? -mag : mag;
                if (v != kx_GetObjectVis(o)) {
                    kx_SetObjectVis(o, v);
                    raise(kPropertiesChanged);
                }
            }
        }
        if (m_classMix == KX_CLASS_CURVE && m_changed[4]) {
            int32_t a = 0, b = 0;
            kx_GetObjectInt(o, 0, &a);
            kx_GetObjectInt(o, 1, &b);
            if (a != m_div[0] || b != m_div[1]) {
                kx_SetObjectInt(o, 0, m_div[0]);
                kx_SetObjectInt(o, 1, m_div[1]);
                raise(kDefinitionChanged);
            }
        }
        if (m_classMix == KX_CLASS_SURFACE) {
            int32_t d[5] = {0, 0, 0, 0, 0};
            for (int k = 0; k < 5; ++k) kx_GetObjectInt(o, k, &d[k]);
            if (m_changed[4] && !std::equal(d, d + 4, m_div)) {
                for (int k = 0; k < 4; ++k) kx_SetObjectInt(o, k, m_div[k]);
                raise(kDefinitionChanged);
            }
            if (m_changed[5] && d[4] != m_orient) {
                kx_SetObjectInt(o, 4, m_orient);
                raise(kDefinitionChanged);
            }
        }
    }
    QDialog::accept();
}
