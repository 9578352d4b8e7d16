/*
 * Edits one object, or the common properties of several, as a list of text lines. CGenericEditDlg
 * builds its lines from the object's class and its type's field template. Edit Attribute asks for
 * a new value by the kind of line: prompts hand their text to EditLine(), tables of reals go
 * through RunRealTable(), and both write into the working object at once, raise m_level and
 * redraw. A support line closes the dialog with kEditPickSupports instead. CMultipleEditDlg works
 * the other way round: it stages values in its members and writes them into the copies in
 * accept().
 */
#include "dialogs/object_edit_dlg.h"

#include "dialogs/color_pick_dlg.h"
#include "dialogs/formula_dlg.h"
#include "dialogs/model_options_dlg.h"
#include "dialogs/range_prompts.h"
#include "dialogs/real_table_dlg.h"
#include "dialogs/type_vis_dlg.h"
#include "dialogs/variable_dlg.h"
#include "document/doc_host.h"
#include "document/error_texts.h"
#include "document/field_templates.h"
#include "document/number_fields.h"
#include "document/object_reals.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/mass_properties.h>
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
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <platform/message_box.h>

namespace {

// A null object, or one without a name, gives an empty string. Names are taken as Latin-1, one
// character per byte, and the edits below turn them back with toLatin1().
QString NameOf(kx_OBJ o) {
    if (!o) return {};
    if (kx_IsSystemObject(o)) return QString::fromLatin1(kx_SystemObjectName(o));
    const char *n = kx_GetObjectName(o);
    return QString::fromLatin1(n ? n : "");
}

// The most contour levels one contours object may cut.
constexpr int kMaxContourLevels = 10000;

// For these types IntegerRefusal() treats integers 0 and 1 as the two ends of a range of contour
// indices and limits how many lie between them.
bool IsContoursType(int type) {
    return type == KX_TYPE_CONTOURS || type == KX_TYPE_XCONTOURS || type == KX_TYPE_YCONTOURS ||
           type == KX_TYPE_ZCONTOURS || type == KX_TYPE_CVCONTOURS || type == KX_TYPE_NCONTOURS;
}

// The most a count field may ask of the kernel: a degree sizes every basis
// evaluation and knot list of the object (the fitting dialogs offer degrees
// up to the same figure); the rows and columns of a control net size its
// arrays and tables; a solve set's free objects size the solver's
// matrices. Larger values are refused in words, not left to run out of
// memory or to loops that do not end. Contour levels, divisions and
// triangle counts have their own checks.
constexpr long long kMaxSplineDegree = 100;
constexpr long long kMaxNetColumns = 10000;
constexpr long long kMaxSolidNetColumns = 1000;
constexpr long long kMaxBlendNetColumns = 1000;
constexpr long long kMaxSolveSetFree = 10000;
// A mesh's degree subdivides every facet into four, that many times over;
// facet numbers are 32-bit, so even one facet stays countable only up to
// 4^15 facets.
constexpr long long kMaxMeshDegree = 15;

// The default is an empty range, so whoever uses a limit must test high >= low first, as
// IntegerRefusal() does.
struct CountLimit {
    long long low = 0, high = -1; // high < low: no limit
};

// The limit of a type-index ('T'), integer ('i') or byte ('b') field, by its
// label's first word.
CountLimit CountLimitOf(int type, char kind, const QString &label) {
    // The limits hang on the wording of the template's labels: a label whose first word no longer
    // matches the names below has no limit here.
    const QString name = label.simplified().section(QLatin1Char(' '), 0, 0);
    if (kind == 'T') {
        // A type index with no upper bound of its own is a degree.
        if (kx_IsValidKind(type, INT32_MAX)) return {1, kMaxSplineDegree};
        return {};
    }
    if (kind == 'b') {
        const bool mesh = type == KX_TYPE_LTTRIMESH || type == KX_TYPE_TRIMESH || type == KX_TYPE_TMTRIM1 ||
                          type == KX_TYPE_SURFTRIMESH || type == KX_TYPE_COPYTRIMESH || type == KX_TYPE_POLYTRIMESH;
        if (mesh && name == QLatin1String("Degree")) return {0, kMaxMeshDegree};
        return {};
    }
    if (kind != 'i') return {};
    switch (type) {
    case KX_TYPE_BSURF:
    case KX_TYPE_NURBSURF:
    case KX_TYPE_LTNURBSURF:
        if (name == QLatin1String("ncu")) return {2, kMaxNetColumns};
        break;
    case KX_TYPE_BSOLID:
        if (name == QLatin1String("ncu") || name == QLatin1String("ncv")) return {2, kMaxSolidNetColumns};
        break;
    case KX_TYPE_SUPERBLEND:
        if (name == QLatin1String("ncu") || name == QLatin1String("ncv")) return {3, kMaxBlendNetColumns};
        break;
    case KX_TYPE_SOLVESET:
        if (name == QLatin1String("No.")) return {1, kMaxSolveSetFree};
        break;
    default: break;
    }
    return {};
}

int Decimals(char code, int places) { return code == 'f' ? places : code == 'd' ? 4 : 6; }

// The largest weight a prompt takes either way (the largest float).
constexpr double kMaxWeight = 3.4028234663852886e38;

// The decimals a prompt shows a weight with: at least `least`, and as many
// as the weight needs to read back as it is, so that OK on the prompt as
// shown keeps it.
int DecimalsToReadBack(double v, int least) {
    // For 0.125 with at least 2 decimals, the two-decimal text does not read back as 0.125 but the
    // three-decimal one does, so the result is 3. The cap of 17 ends the loop for values such as
    // 1e-20, which no such text can show.
    int decimals = std::max(least, 0);
    while (decimals < 17 && QString::asprintf("%.*f", decimals, v).toDouble() != v)
        ++decimals;
    return decimals;
}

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
    // Set before toggled is connected further down, so that opening a locked object does not count
    // as a change. The Edit button is therefore set by hand after the connections.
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
    m_edit = edit;
    connect(edit, &QPushButton::clicked, this, &CGenericEditDlg::OnEditAttribute);
    // A locked object cannot be edited line by line; the lock itself goes
    // into the working object at once.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_locked->isChecked()) platform::Beep(platform::MB_ICONINFORMATION);
        else OnEditAttribute();
    });
    connect(m_locked, &QCheckBox::toggled, this, [this](bool on) {
        m_edit->setEnabled(!on);
        kx_SetObjectLocked(m_object, on ? 1 : 0);
        // The level only goes up, here and in the edits: a definition change noted earlier must
        // not be lowered by a later change of properties.
        m_level = std::max(m_level, int(kPropertiesChanged));
    });
    m_edit->setEnabled(!m_locked->isChecked());

    // BuildLines() has to come first. It fills m_lines and m_templated; Rebuild() then turns each
    // line into one list row, and row i must go on showing m_lines[i], because the edits find
    // their line by the selected row.
    BuildLines();
    Rebuild();
    if (m_list->count()) m_list->setCurrentRow(0);
    // Every line shown, up to 20 more than the list's own height.
    const int rowHeight = std::max(1, m_list->sizeHintForRow(0));
    m_list->setMinimumHeight(std::clamp(m_list->count() + 1, 10, 30) * rowHeight);
    m_list->setMinimumWidth(std::clamp(m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 24, 320, 760));
    // Without a template the list holds just the dialog's own lines, and OnEditAttribute() refuses
    // to edit them.
    if (!m_templated)
        platform::MessageBox(QStringLiteral("Interactive editing not supported\n for this entity: %1")
                                 .arg(QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(working)))),
                             windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
}

// Lines come from two sources. Own lines have a negative field and a code of this dialog, on which
// LineValue(), Text(), EditOwnField() and AskOwnField() switch; template lines keep their row of
// the template in field. The index of a line counts within its own kind (integers, reals, texts,
// supports or lists), so each kind has its own counter.
void CGenericEditDlg::BuildLines() {
    m_lines.clear();
    const int type = kx_GetObjectType(m_object);
    auto own = [this](char code, const char *label, int index = 0) {
        Line l;
        l.code = QString(QLatin1Char(code));
        l.label = QString::fromLatin1(label);
        l.index = index;
        m_lines.push_back(l);
    };
    own('0', "Name");
    own('1', "User data");
    own('2', "Layer");
    if (kx_IsWeightType(type)) own('3', "Weight");
    if (kx_IsVisibleType(type)) {
        own('4', "Color");
        own('5', "Visibility");
    }
    // The header lines of the class: divisions, a curve's relabel support,
    // the orientation; the template's integers and supports follow them.
    char sub = kx_GetObjectSubClass(m_object);
    // The subclasses listed here become 'p', which no branch below tests, so they get no header
    // line from their subclass. strchr() also finds the terminating zero, hence the test of sub
    // before it.
    if (sub && std::strchr("GSemr", sub)) sub = 'p';
    if (sub == 'l') sub = 'c';
    int nInt = 0, nSup = 0;
    // The header lines use up the object's first integers and supports, so the template's counters
    // start behind them. A curve has its divisions in integers 0 and 1 and the relabel as support
    // 0, so the template goes on at integer 2 and support 1. A surface has four counts and its
    // orientation in integer 4, a solid six counts and its orientation in integer 6.
    if (sub == 'c' || sub == 'n' || sub == 'N') {
        own('7', "Divisions");
        own('v', "relabel", 0);
        nInt = 2;
        nSup = 1;
    } else if (sub == 's') {
        own('8', "Divisions");
        own('6', "Orientation", 4);
        nInt = 5;
    } else if (type == KX_TYPE_RPYFRAME || kx_GetTypeClass(type) == KX_CLASS_TRIMESH) {
        own('6', "Orientation", 0);
        nInt = 1;
    } else if (sub == 'o') {
        own('9', "Divisions");
        own('6', "Orientation", 6);
        nInt = 7;
    } else if (sub == 'L' || sub == 'y') {
        own('6', "Orientation", 0);
        nInt = 1;
    }
    // The number of reals at the front of the object that make up its location. It stays 0 for a
    // type that cannot be dragged, which then gets no location line.
    m_numLocEntries = 0;
    if (kx_IsDraggableType(type)) {
        int reals = 0, integers = 0, sum = 0;
        kx_GetDragDimensions(type, &reals, &integers, &sum);
        m_numLocEntries = std::max(0, reals);
    }
    const auto lines = TemplateLines(type);
    m_templated = !lines.empty();
    int nReal = 0, nStr = 0, nList = 0, header = -1, headerSupports = 0;
    // Set after a line that opens a parenthesis without closing it, and not cleared again: the
    // template lines that follow count as members of the list's items.
    bool inList = false;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        Line l;
        l.code = lines[i].letters;
        l.label = lines[i].label;
        l.field = i;
        l.inList = inList;
        if (l.code.startsWith(QLatin1Char('('))) {
            l.inList = false;
            // For a list line the index is the number of the list, not of a real or support. The
            // first list also records where its header stands and how many supports come before
            // its elements.
            l.index = nList++;
            if (nList == 1) {
                header = static_cast<int>(m_lines.size());
                headerSupports = nSup;
            }
        } else if (inList) {
            // A member of the list's items: its first real is the one after
            // the reals of the lines before the list.
            l.index = nReal;
        } else {
            switch (KindOfLetters(l.code)) {
            case FieldKind::Real:
                l.index = nReal++;
                // With three location reals, indices 0 and 1 add no line and index 2 adds the
                // single "Location" line. The continue jumps over the test for an opened list at
                // the end of the loop, so that test is repeated here.
                if (l.index < m_numLocEntries) {
                    // The location reals show as one line in place of the last.
                    if (l.index + 1 == m_numLocEntries) own('!', "Location");
                    if (l.code.contains(QLatin1Char('(')) && !l.code.contains(QLatin1Char(')'))) inList = true;
                    continue;
                }
                break;
            case FieldKind::TypeIndex:
            case FieldKind::Integer:
            case FieldKind::Byte: l.index = nInt++; break;
            case FieldKind::FileName: l.index = nStr++; break;
            case FieldKind::Support: l.index = nSup++; break;
            case FieldKind::Unknown: break;
            }
        }
        m_lines.push_back(l);
        if (l.code.contains(QLatin1Char('(')) && !l.code.contains(QLatin1Char(')'))) inList = true;
    }
    // A type with one list shows its supports one per line under its header.
    if (header >= 0 && kx_NVLLists(type) == 1) {
        // An ObjectList counts all its supports and any other type only the unreal ones; Text()
        // has to read the elements by the same distinction.
        const bool all = type == KX_TYPE_OBJECTLIST;
        const int n = all ? kx_NSupports(m_object) : kx_NUnrealSupports(m_object);
        std::vector<Line> elements;
        // Elements keep the object's own support numbers: with one header support and four
        // supports in all they are 1, 2 and 3. They are gathered apart and inserted in one go, so
        // that m_lines[header] can be read while they are built.
        for (int k = headerSupports; k < n; ++k) {
            Line e;
            e.element = true;
            e.index = k;
            e.field = m_lines[header].field;
            elements.push_back(e);
        }
        m_lines.insert(m_lines.begin() + header + 1, elements.begin(), elements.end());
    }
}

// True for a code that is one parenthesis holding nothing but letters of reals, such as "(f)".
// Such a list is edited as one table. An empty pair of parentheses, an element or an own line is
// no list of reals.
bool CGenericEditDlg::IsRealList(const Line &l) const {
    if (l.field < 0 || l.element || !l.code.startsWith(QLatin1Char('(')) || !l.code.endsWith(QLatin1Char(')')))
        return false;
    const QString inner = l.code.mid(1, l.code.size() - 2);
    if (inner.isEmpty()) return false;
    for (QChar c : inner)
        if (!QStringLiteral("tfdK").contains(c)) return false;
    return true;
}

// Supports are picked in the views and not typed, so OnEditAttribute() asks this first. The
// relabel is the only own line that counts. A list qualifies when its letters, without the
// parentheses, mean a support and no real is mixed in; single elements do not.
bool CGenericEditDlg::IsSupportLine(const Line &l) const {
    if (l.field < 0) return l.code == QLatin1String("v");
    if (l.element) return false;
    for (QChar c : l.code)
        if (QStringLiteral("tfdK").contains(c)) return false;
    const QString inner = QString(l.code).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    return !inner.isEmpty() && KindOfLetters(inner) == FieldKind::Support;
}

// The decimals depend on the kind of unit weight the type has. Without a model, or for a kind
// outside the four the model keeps, it is 4.
int CGenericEditDlg::WeightDecimals() const {
    int places[4] = {4, 4, 4, 4};
    if (m_doc.Model()) kx_UnitWtDecPlaces(m_doc.Model(), places);
    const int kind = kx_GetTypeUnitWtKind(kx_GetObjectType(m_object));
    return kind >= 0 && kind < 4 ? places[kind] : 4;
}

// A real is either a plain number or taken from another object. In the second case both are shown,
// for example "Radius = R1 (2.5000)", so that the line tells where the value comes from.
QString CGenericEditDlg::RealText(const Line &l) const {
    kx_OBJ source = nullptr;
    double v = 0.0;
    kx_GetObjectRealOrRealSupport(m_object, l.index, &source, &v);
    const int dec = Decimals(KindLetter(l.code), m_places);
    if (source) return QString::asprintf("%s = %s (%.*f)", l.label.toLatin1().constData(), NameOf(source).toLatin1().constData(), dec, v);
    return QString::asprintf("%s = %.*f", l.label.toLatin1().constData(), dec, v);
}

QString CGenericEditDlg::LocationText() const {
    QStringList parts;
    // The summary line shows at most 3 decimals, however many the model has. A coordinate taken
    // from an object shows its name after a blank: "Location = (1.000, P1,0.500)".
    const int dec = std::min(m_places, 3);
    for (int i = 0; i < m_numLocEntries; ++i) {
        kx_OBJ source = nullptr;
        double v = 0.0;
        kx_GetObjectRealOrRealSupport(m_object, i, &source, &v);
        parts << (source ? QLatin1Char(' ') + NameOf(source) : QString::asprintf("%.*f", dec, v));
    }
    return QStringLiteral("Location = (") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The bare value of a line without its label, which AskText() offers for editing and Text() puts
// behind the label. Lists, list members and elements have no single value and give an empty
// string.
QString CGenericEditDlg::LineValue(int row) const {
    const Line &l = m_lines[row];
    const auto integer = [this](int i) {
        int32_t v = 0;
        kx_GetObjectInt(m_object, i, &v);
        return int(v);
    };
    if (l.field < 0) {
        switch (l.code.at(0).toLatin1()) {
        case '0': {
            if (kx_GetObjectError(m_object) == KX_ERR_NAME_IN_USE) {
                // The name was in use when the record was read: the record's
                // own text, which the remark keeps.
                const QStringList words = QString::fromLatin1(kx_GetObjectRemark(m_object) ? kx_GetObjectRemark(m_object) : "")
                                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
                return words.size() > 1 ? words[1] : QStringLiteral("?");
            }
            return m_creating ? NameOf(m_object) : ObjectEditor::GetObjectNick(m_object);
        }
        case '1': {
            const QString remark = QString::fromLatin1(kx_GetObjectRemark(m_object) ? kx_GetObjectRemark(m_object) : "");
            if (kx_GetObjectError(m_object) == KX_ERR_NAME_IN_USE) {
                // Cutting at the quotes leaves the record's start in part 0 and the quoted user
                // data in part 1. A record without a quoted text gives an empty string.
                const QStringList quoted = remark.split(QLatin1Char('"'), Qt::SkipEmptyParts);
                return quoted.size() > 1 ? quoted[1] : QString();
            }
            return remark;
        }
        case '2': return QString::number(kx_GetObjectLayer(m_object));
        case '3': return QString::asprintf("%.*f", WeightDecimals(), kx_GetObjectUnitWt(m_object));
        case '4': return QString::number(kx_GetObjectColor(m_object));
        case '5': return QString::number(kx_GetObjectVis(m_object));
        case '6': return QString::number(integer(l.index));
        case '7': case '8': case '9': {
            // Codes '7', '8' and '9' stand for one, two and three pairs of counts, which are the
            // object's first integers.
            const int pairs = l.code.at(0).toLatin1() - '6';
            QStringList parts;
            for (int i = 0; i < 2 * pairs; ++i) parts << QString::number(integer(i));
            return parts.join(QLatin1Char(' '));
        }
        case 'v': {
            kx_OBJ s = nullptr;
            kx_GetObjectUnrealSup(m_object, 0, &s);
            return CVzfDoc::ObjectTypeAndName(s);
        }
        case '!': {
            QStringList parts;
            for (const RealRow &r : ReadRealRows(m_object, 0, m_numLocEntries, m_places)) parts << r.text;
            return parts.join(QLatin1Char(' '));
        }
        default: return {};
        }
    }
    if (l.element || l.inList || l.code.startsWith(QLatin1Char('('))) return {};
    switch (KindOfLetters(l.code)) {
    case FieldKind::Real: {
        double v = 0.0;
        kx_GetObjectReal(m_object, l.index, &v);
        return QString::asprintf("%.*f", Decimals(KindLetter(l.code), m_places), v);
    }
    case FieldKind::TypeIndex:
    case FieldKind::Integer:
    case FieldKind::Byte: return QString::number(integer(l.index));
    case FieldKind::FileName: return QString::fromLatin1(kx_GetObjectStr(m_object, l.index));
    case FieldKind::Support: {
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(m_object, l.index, &s);
        return CVzfDoc::ObjectTypeAndName(s);
    }
    default: return {};
    }
}

// l must be an element of m_lines itself and not a copy, because its row is worked out from its
// address.
QString CGenericEditDlg::Text(const Line &l) const {
    const int type = kx_GetObjectType(m_object);
    if (l.element) {
        kx_OBJ s = nullptr;
        if (type == KX_TYPE_OBJECTLIST) kx_GetObjectSup(m_object, l.index, &s);
        else kx_GetObjectUnrealSup(m_object, l.index, &s);
        return QStringLiteral("   ") + CVzfDoc::ObjectTypeAndName(s);
    }
    if (l.field < 0) {
        const QString v = LineValue(int(&l - m_lines.data()));
        switch (l.code.at(0).toLatin1()) {
        case '0': return QStringLiteral("Name = ") + v;
        case '1': return QStringLiteral("User data = ") + v;
        case '2': {
            // The buffer starts out as zeros, so the line simply ends after the layer's number
            // when there is no model to ask.
            char name[kx_LAYERNAME_SIZE + 1] = {0};
            if (m_doc.Model()) kx_GetLayerName(m_doc.Model(), kx_GetObjectLayer(m_object), name);
            return QStringLiteral("Layer = %1 %2").arg(v, QString::fromLatin1(name));
        }
        case '3': return QStringLiteral("Weight = ") + v;
        case '4': return QStringLiteral("Color = ") + v;
        case '5': return QStringLiteral("Visibility = ") + v;
        case '6': return QStringLiteral("Orientation = ") + v;
        case '7': case '8': case '9': {
            const QStringList d = v.split(QLatin1Char(' '));
            QStringList pairs;
            // Puts the flat list of counts back into pairs: "4 2 8 1" becomes "4x2, 8x1", a form
            // that EditDivisions() also reads.
            for (int i = 0; i + 1 < d.size(); i += 2) pairs << d[i] + QLatin1Char('x') + d[i + 1];
            return QStringLiteral("Divisions = ") + pairs.join(QStringLiteral(", "));
        }
        case 'v': return QStringLiteral("Relabel = ") + v;
        case '!': return LocationText();
        default: return v;
        }
    }
    if (l.code.startsWith(QLatin1Char('('))) {
        int32_t size = 0;
        kx_GetObjectVLListSize(m_object, l.index, &size);
        // A list whose only element is still *EMPTY* holds nothing yet.
        if (l.index == 0 && kx_NVLLists(type) == 1 && size > 0 && !IsRealList(l)) {
            const bool all = type == KX_TYPE_OBJECTLIST;
            // The first element need not be support 0, since header supports may come before it,
            // so its number is taken from the element line that belongs to this header.
            int first = 0;
            for (const Line &o : m_lines)
                if (o.element && o.field == l.field) {
                    first = o.index;
                    break;
                }
            kx_OBJ s = nullptr;
            if (all) kx_GetObjectSup(m_object, first, &s);
            else kx_GetObjectUnrealSup(m_object, first, &s);
            if (s == kx_INVALIDOBJECT) size = 0;
        }
        return QStringLiteral("%1 (%2)").arg(l.label).arg(size);
    }
    if (l.inList) return l.label;
    const QString v = LineValue(int(&l - m_lines.data()));
    switch (KindOfLetters(l.code)) {
    case FieldKind::Real: return RealText(l);
    case FieldKind::TypeIndex: {
        // Counts the type-index lines up to and including this one, so the first has number 1.
        // AskTypeIndex() must count in the same way, or the notes and the choices would belong to
        // different fields.
        int tIndex = 0;
        for (const Line &o : m_lines) {
            if (!o.element && o.field >= 0 && o.code.startsWith(QLatin1Char('T'))) ++tIndex;
            if (&o == &l) break;
        }
        if (type == KX_TYPE_BLENDSURF2) {
            // Here the value is a set of bits, one per edge number from 1 to 4: 5 shows as "1, 3"
            // and 0 as "NONE".
            QStringList bits;
            for (int b = 0; b < 4; ++b)
                if (v.toInt() & (1 << b)) bits << QString::number(b + 1);
            return QStringLiteral("%1 = %2").arg(l.label, bits.isEmpty() ? QStringLiteral("NONE") : bits.join(QStringLiteral(", ")));
        }
        const QString note = TypeValueAnnotation(type, tIndex, v.toInt());
        return note.isEmpty() ? QStringLiteral("%1 = %2").arg(l.label, v) : QStringLiteral("%1 = %2 %3").arg(l.label, v, note);
    }
    default: return QStringLiteral("%1 = %2").arg(l.label, v);
    }
}

// clear() drops the current row, so it is remembered and selected again. m_lines itself is not
// rebuilt, which keeps references to its lines valid across an edit.
void CGenericEditDlg::Rebuild() {
    const int row = m_list->currentRow();
    m_list->clear();
    for (const Line &l : m_lines) m_list->addItem(Text(l));
    if (row >= 0 && row < m_list->count()) m_list->setCurrentRow(row);
}

// ---------------------------------------------------------------- typed edits

QString CGenericEditDlg::EditLine(int row, const QString &text) {
    if (row < 0 || row >= static_cast<int>(m_lines.size())) return {};
    const Line &l = m_lines[size_t(row)];
    if (l.element || l.inList || l.code.startsWith(QLatin1Char('('))) return {};
    const FieldEdit edit = l.field < 0 ? EditOwnField(l, text) : EditTemplateField(l, text);
    if (!edit.refusal.isEmpty()) return edit.refusal;
    if (edit.level == kNoChange) return {};
    // Only a change of the definition invalidates the object; name, layer, colour and the like
    // leave it valid. It happens before Rebuild() so that the list is drawn from the object in its
    // new state.
    if (edit.level == kDefinitionChanged) kx_InvalidateObject(m_object);
    m_level = std::max(m_level, edit.level);
    Rebuild();
    return {};
}

CGenericEditDlg::FieldEdit CGenericEditDlg::EditOwnField(const Line &l, const QString &text) {
    const char code = l.code.at(0).toLatin1();
    switch (code) {
    case '0':
        return EditName(text);
    case '1':
        return EditUserData(text);
    case '2':
    case '4':
        return EditLayerOrColour(code, text);
    case '3':
        return EditWeight(text);
    case '5':
        return EditVisibility(text);
    case '6':
        return EditOrientation(l, text);
    case '7':
    case '8':
    case '9':
        return EditDivisions(code, text);
    case '!':
        return EditLocation(text);
    case 'v':
        return EditSupportByName(l, text);
    default:
        return {};
    }
}

CGenericEditDlg::FieldEdit CGenericEditDlg::EditTemplateField(const Line &l, const QString &text) {
    switch (KindOfLetters(l.code)) {
    case FieldKind::Real: {
        double v = 0.0;
        if (!ParseStrictReal(text.trimmed(), v))
            return FieldEdit::Refuse(QStringLiteral("Please enter a number."));
        // Typed text always makes the real a constant. Tying it to another object is possible in
        // the table that AskTemplateField() opens.
        if (const int rc = kx_SetObjectRealConstant(m_object, l.index, v))
            return FieldEdit::Refuse(SetterRefusalText(rc));
        return FieldEdit::Changed(kDefinitionChanged);
    }
    case FieldKind::TypeIndex:
    case FieldKind::Integer:
    case FieldKind::Byte:
        return EditTemplateInteger(l, text);
    case FieldKind::FileName:
        // A name the model file cannot carry (a double quote, a line break,
        // too long) is refused and the old one kept.
        if (const int rc = kx_SetObjectStr(m_object, l.index, text.toLatin1().constData()))
            return FieldEdit::Refuse(SetterRefusalText(rc));
        return FieldEdit::Changed(kDefinitionChanged);
    case FieldKind::Support:
        return EditSupportByName(l, text);
    default:
        return {};
    }
}

// Replaces a single "*" by the lowest number that makes a free name; text with no star or several
// comes back as it is. A candidate must be free both in the model and among the edits under way.
// If none is free the star stays in, and it belongs to the characters a name may not have.
QString CGenericEditDlg::ResolveStarName(const QString &text) const {
    if (text.count(QLatin1Char('*')) != 1) return text;
    // At most six digits, fewer for long texts. "PT*" has 3 characters, so d is 6 and the numbers
    // run from 0 to 999999; 14 characters leave one digit, 0 to 9; with 15 only 0 is tried and
    // with 16 nothing.
    const int d = std::min(15 - int(text.size()), 6);
    const long long last = d < 0 ? -1 : static_cast<long long>(std::floor(std::pow(10.0, d) - 0.5));
    for (long long k = 0; k <= last; ++k) {
        QString candidate = text;
        candidate.replace(QLatin1Char('*'), QString::number(k));
        if (m_doc.Editor().IsOutsideEditChain(candidate) &&
            !kx_GetObjectFromName(m_doc.Model(), candidate.toLatin1().constData()))
            return candidate;
    }
    return text;
}

// Blanks become underscores before the star is resolved and the name is checked, so the checks see
// the name that would be stored.
CGenericEditDlg::FieldEdit CGenericEditDlg::EditName(const QString &text) {
    if (m_doc.Editor().IsUsedByPendingEdit(m_object))
        return FieldEdit::Refuse(QStringLiteral("Can't edit name of support during re-entrant edit."));
    const QString old = m_creating ? NameOf(m_object) : ObjectEditor::GetObjectNick(m_object);
    QString name = text;
    ReplaceChar(name, QLatin1Char(' '), QLatin1Char('_'));
    // One "*" is numbered: the first free name with a number in its place.
    name = ResolveStarName(name);
    const QByteArray bytes = name.toLatin1();
    int rc = kx_ValidObjectName(m_doc.Model(), bytes.constData());
    // The kernel's check looks at the model; a name claimed by an edit under way is caught here
    // and reported in the same words.
    if (!m_doc.Editor().IsOutsideEditChain(name)) rc = KX_ERR_NAME_IN_USE;
    // Keeping the old name is never refused, even if the check fails for it, since the object may
    // hold that name itself.
    if (rc != 0 && name != old) return FieldEdit::Refuse(NameRefusal(name, rc));
    if (name == old) return {}; // unchanged: no change level
    // A new object takes the name itself. An object being edited gets it as its nick, which is
    // also what the caption and the name line read.
    if (m_creating)
        kx_SetObjectName(m_object, bytes.constData());
    else
        ObjectEditor::SetObjectNick(m_object, name);
    setWindowTitle(QStringLiteral("%1 %2 %3")
                       .arg(m_creating ? QStringLiteral("Creating") : QStringLiteral("Editing"),
                            QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(m_object))), name));
    return FieldEdit::Changed(kPropertiesChanged);
}

// Puts a code from the kernel's name check, or the one EditName() sets itself, into words. A code
// without a wording of its own is shown by its number.
QString CGenericEditDlg::NameRefusal(const QString &name, int code) {
    switch (code) {
    case KX_ERR_NAME_IN_USE:
        return QStringLiteral("Object name %1 is already in use.").arg(name);
    case 29:
        return QStringLiteral("Object name %1 contains 1 or more illegal\ncharacters. (Illegal set: %2 )")
            .arg(name, QStringLiteral(".,;:/*?(){}+-^\""));
    case 30:
        return QStringLiteral("Object name can't be blank.");
    case 44:
        return QStringLiteral("Object name %1 is too long.\n (limit %2 characters)").arg(name).arg(16);
    default:
        return QStringLiteral("Invalid object name: %1\n error %2").arg(name).arg(code);
    }
}

CGenericEditDlg::FieldEdit CGenericEditDlg::EditUserData(const QString &text) {
    // Both faults are collected, so a text that is too long and also holds a quote is refused once
    // with both reasons. Forty characters pass, 41 do not.
    QStringList refusals;
    if (text.contains(QLatin1Char('"')))
        refusals << QStringLiteral("Illegal user data; double quotes\nare not allowed in user data.");
    if (text.size() > 40) refusals << QStringLiteral("User data is too long (40 character limit).");
    if (!refusals.isEmpty()) return FieldEdit::Refuse(refusals.join(QLatin1Char('\n')));
    // An empty text is passed on as null and not as an empty string.
    if (const int rc = kx_SetObjectRemark(m_object, text.isEmpty() ? nullptr : text.toLatin1().constData()))
        return FieldEdit::Refuse(SetterRefusalText(rc));
    return FieldEdit::Changed(kPropertiesChanged);
}

// Layer and colour share the range 0 to 255 and differ only in the message for a bad value and in
// the setter.
CGenericEditDlg::FieldEdit CGenericEditDlg::EditLayerOrColour(char code, const QString &text) {
    long long v = 0;
    // The layer prompt checks 0 to 255, both inclusive, with the range
    // check's own message.
    const CIntegerRangeCheck layers(ctInclusive, 0, ctInclusive, 255);
    const FieldCheck c = ReadInteger(text, 0, 255, v, code == '2' ? layers.GetPrompt().Text() : QString());
    if (!c.ok) return FieldEdit::Refuse(c.message);
    const int rc = code == '2' ? kx_SetObjectLayer(m_object, int(v)) : kx_SetObjectColor(m_object, int(v));
    if (rc != 0) return FieldEdit::Refuse(SetterRefusalText(rc));
    return FieldEdit::Changed(kPropertiesChanged);
}

CGenericEditDlg::FieldEdit CGenericEditDlg::EditWeight(const QString &text) {
    double v = 0.0;
    const CFloatRangeCheck weights(ctInclusive, -kMaxWeight, ctInclusive, kMaxWeight);
    const FieldCheck c = ReadReal(text, -kMaxWeight, kMaxWeight, v, weights.GetPrompt().Text());
    if (!c.ok) return FieldEdit::Refuse(c.message);
    if (const int rc = kx_SetObjectUnitWt(m_object, v)) return FieldEdit::Refuse(SetterRefusalText(rc));
    return FieldEdit::Changed(kPropertiesChanged);
}

// The sign is part of the value: the magnitude holds the visibility bits and a negative number
// means hidden, so -5 is a hidden object with bits 1 and 4. The range check is coarse; whether the
// bits suit the type is for the kernel to decide.
CGenericEditDlg::FieldEdit CGenericEditDlg::EditVisibility(const QString &text) {
    long long v = 0;
    const FieldCheck c = ReadInteger(text, -32767, 32767, v);
    if (!c.ok) return FieldEdit::Refuse(c.message);
    if (kx_SetObjectVis(m_object, int(v)) != 0)
        return FieldEdit::Refuse(QStringLiteral("%1 is an invalid visibility for %2")
                                     .arg(v)
                                     .arg(QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(m_object)))));
    return FieldEdit::Changed(kPropertiesChanged);
}

// The orientation is an ordinary integer of the object, whose place differs by class; BuildLines()
// put it into l.index. Entering the value it already has returns no change, so the object is not
// invalidated for nothing.
CGenericEditDlg::FieldEdit CGenericEditDlg::EditOrientation(const Line &l, const QString &text) {
    long long v = 0;
    if (!ParseStrictInteger(text.trimmed(), v) || v < INT32_MIN || v > INT32_MAX)
        return FieldEdit::Refuse(QStringLiteral("Please enter an integer."));
    if (v != 0 && v != 1)
        return FieldEdit::Refuse(QStringLiteral("%1 is out of range for orient (0 or 1)").arg(v));
    int32_t old = 0;
    kx_GetObjectInt(m_object, l.index, &old);
    if (old == v) return {};
    kx_SetObjectInt(m_object, l.index, int32_t(v));
    return FieldEdit::Changed(kDefinitionChanged);
}

CGenericEditDlg::FieldEdit CGenericEditDlg::EditDivisions(char code, const QString &text) {
    // Code '9' gives 6 counts, the most there can be, so the array of 8 below is large enough.
    const int n = 2 * (code - '6');
    // Blanks, commas and the letter x all separate, so "4x2, 8x1" as shown in the list reads as
    // the four counts 4, 2, 8 and 1.
    const QStringList parts =
        text.simplified().split(QRegularExpression(QStringLiteral("[ x,]+")), Qt::SkipEmptyParts);
    if (parts.size() != n) return FieldEdit::Refuse(QStringLiteral("Please enter %1 integers.").arg(n));
    int32_t nd[8];
    for (int i = 0; i < n; ++i) {
        long long v = 0;
        const FieldCheck c = ReadInteger(parts[i], 1, 1000000, v);
        if (!c.ok) return FieldEdit::Refuse(c.message);
        nd[i] = int32_t(v);
    }
    bool keep = true;
    // A curve can only be questioned, while surfaces and solids can also be refused outright.
    // Either way keep turns false when the user says No, and then no count is written.
    if (n == 2) {
        keep = ConfirmCurveDivisions(nd[0], nd[1]);
    } else if (const QString refusal = ConfirmTabulation(n, nd, keep); !refusal.isEmpty()) {
        return FieldEdit::Refuse(refusal);
    }
    // The counts are set together: one at a time, a step could pass through a
    // product the kernel refuses and leave a mix of old and new counts.
    int count = 0;
    kx_GetObjectDivisions(m_object, nullptr, &count);
    // The return value is the number of counts set; anything other than n means the kernel did not
    // take them.
    if (keep && count >= n && kx_SetObjectDivisions(m_object, nd, n) != n)
        return FieldEdit::Refuse(GetKernelErrorText(KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT));
    // Where the kernel reports fewer division counts than the line has, they are written as plain
    // integers 0 to n - 1, the places from which LineValue() reads them.
    if (keep && count < n)
        for (int i = 0; i < n; ++i)
            if (const int code = kx_SetObjectInt(m_object, i, nd[i])) return FieldEdit::Refuse(GetKernelErrorText(code));
    return FieldEdit::Changed(kDefinitionChanged);
}

bool CGenericEditDlg::AskManyDivisions(const QString &question) {
    // No is the default: Return keeps the old values.
    return platform::MessageBox(question, windowTitle(),
                                platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2,
                                this) == platform::IDYES;
}

// Up to 1024 in all passes without a question: 32 x 32 is just 1024, 33 x 32 makes 1056 and asks.
// 1LL makes the product 64 bits wide, as two counts of 1000000 would overflow 32.
bool CGenericEditDlg::ConfirmCurveDivisions(int32_t divisions, int32_t subdivisions) {
    const long long total = 1LL * divisions * subdivisions;
    if (total <= 1024) return true;
    return AskManyDivisions(
        QStringLiteral(
            "%1 x %2 = %3 total divisions.\nThat's a LOT of divisions.\nDo you really need so many?")
            .arg(divisions)
            .arg(subdivisions)
            .arg(total));
}

// Refuses a tabulation over the limit by returning a message. An empty result means it may go
// ahead if keep is still true; keep is written only when the user was asked, so the caller must
// set it to true beforehand.
QString CGenericEditDlg::ConfirmTabulation(int n, const int32_t *nd, bool &keep) {
    const int dm = std::max(1, kx_GetModelDivMult(m_doc.Model()));
    const bool solid = n >= 6;
    double total = 1.0;
    // Odd positions are subdivisions and carry the model's multiplier. A surface of 16x4, 16x4
    // gives 16 * 8 * 16 * 8 = 16384 with multiplier 2, which just passes without a question, and
    // 16 * 12 * 16 * 12 = 36864 with multiplier 3, which asks. The product is a double because six
    // large counts overflow any integer.
    for (int i = 0; i < n; ++i)
        total *= (i % 2) ? double(dm) * nd[i] : double(nd[i]);
    const double size = total * (solid ? 0.000022857142857142858 : 0.00018285714285714286);
    QStringList values;
    for (int i = 0; i < n; ++i) {
        values << QString::number(nd[i]);
        // The multiplier appears as a factor of its own, so the numbers shown multiply to the
        // total: "16 x 4 x 2 x 16 x 4 x 2 subdivisions."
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
        keep = AskManyDivisions(
            counts + QStringLiteral("That's a LOT of subdivisions.\nDo you really need so many?\n") +
            QString::asprintf("(Tabulation will use about %.1f MB.)", size));
    return {};
}

CGenericEditDlg::FieldEdit CGenericEditDlg::EditLocation(const QString &text) {
    // The location reals, typed one after the other.
    const QStringList parts =
        text.simplified().split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts);
    if (parts.size() != m_numLocEntries)
        return FieldEdit::Refuse(QStringLiteral("Please enter %1 numbers.").arg(m_numLocEntries));
    // All numbers are read before the first is written, so a typing error in the last one leaves
    // the location as it was.
    std::vector<double> values;
    for (const QString &p : parts) {
        double v = 0.0;
        if (!ParseStrictReal(p, v)) return FieldEdit::Refuse(QStringLiteral("Please enter a number."));
        values.push_back(v);
    }
    for (int i = 0; i < m_numLocEntries; ++i)
        kx_SetObjectRealConstant(m_object, i, values[size_t(i)]);
    return FieldEdit::Changed(kDefinitionChanged);
}

CGenericEditDlg::FieldEdit CGenericEditDlg::EditSupportByName(const Line &l, const QString &text) {
    // A support typed by name: it must exist and may serve.
    kx_OBJ s = kx_GetObjectFromName(m_doc.Model(), text.trimmed().toLatin1().constData());
    if (!s) return FieldEdit::Refuse(QStringLiteral("%1 not found").arg(text.trimmed()));
    // An object cannot be its own support, which is tested before the kernel is asked. l.index
    // counts the unreal supports, the relabel of a curve included.
    if (s == m_object || kx_SetObjectUnreal(m_object, l.index, s) != 0)
        return FieldEdit::Refuse(QStringLiteral("%1 cannot serve as %2").arg(NameOf(s), l.label));
    return FieldEdit::Changed(kDefinitionChanged);
}

// The typed number is held to 32 bits before the cast, which would otherwise cut it to a different
// value that might pass the later checks. A number equal to the old one is no change and does not
// invalidate the object.
CGenericEditDlg::FieldEdit CGenericEditDlg::EditTemplateInteger(const Line &l, const QString &text) {
    long long v = 0;
    if (!ParseStrictInteger(text.trimmed(), v) || v < INT32_MIN || v > INT32_MAX)
        return FieldEdit::Refuse(QStringLiteral("Please enter an integer."));
    const int iv = static_cast<int>(v);
    if (const QString refusal = IntegerRefusal(l, iv); !refusal.isEmpty()) return FieldEdit::Refuse(refusal);
    int32_t old = 0;
    kx_GetObjectInt(m_object, l.index, &old);
    if (old == iv) return {};
    kx_SetObjectInt(m_object, l.index, iv);
    return FieldEdit::Changed(kDefinitionChanged);
}

// Checks from the general to the special: first what the kernel allows for the kind of field, then
// this dialog's limits on counts, and last the span of contour indices. An empty result means the
// value may be set.
QString CGenericEditDlg::IntegerRefusal(const Line &l, int value) const {
    const int type = kx_GetObjectType(m_object);
    const QString typeName = QString::fromLatin1(kx_GetTypeName(type));
    const char k = KindLetter(l.code);
    if (k == 'T' && !kx_IsValidKind(type, value))
        return QStringLiteral("%1 is invalid type for %2").arg(value).arg(typeName);
    if (k == 'b' && (value < 0 || value > 255))
        return QStringLiteral("%1 is out of range for byte (0-255)").arg(value);
    // kx_IsValidInteger() is given the integer's number counted from 1, while l.index counts from
    // 0.
    if (k == 'i' && !kx_IsValidInteger(type, l.index + 1, value))
        return QStringLiteral("%1 is invalid integer value for %2").arg(value).arg(typeName);
    // The limit counts only if it is a real range. The message names a type index by the first
    // word of its label and other fields by the whole label.
    if (const CountLimit lim = CountLimitOf(type, k, l.label);
        lim.high >= lim.low && (value < lim.low || value > lim.high))
        return QStringLiteral("%1 is out of range for %2 (%3 to %4).")
            .arg(value)
            .arg(l.label.simplified().section(QStringLiteral(" "), 0, k == 'T' ? 0 : -1).trimmed())
            .arg(lim.low)
            .arg(lim.high);
    if (k == 'i' && IsContoursType(type) && (l.index == 0 || l.index == 1))
        return ContourLevelsRefusal(l, value);
    return {};
}

QString CGenericEditDlg::ContourLevelsRefusal(const Line &l, int value) const {
    // The first and last index give the number of cuts, each one evaluated
    // on every surface: a count the evaluation can finish.
    int32_t other = 0;
    // The fields are integers 0 and 1, so 1 - l.index is the other end. With the first index at 0,
    // a last index of 9999 makes 10000 levels and passes, 10000 makes 10001 and is refused. The
    // absolute difference lets the ends stand in either order, and long long keeps it from
    // overflowing.
    kx_GetObjectInt(m_object, 1 - l.index, &other);
    const long long levels = std::llabs(static_cast<long long>(value) - other) + 1;
    if (levels <= kMaxContourLevels) return {};
    return QStringLiteral("%1 is out of range for %2: indices %3 to %4 make %5 contours (limit %6).")
        .arg(value)
        .arg(l.label.trimmed())
        .arg(l.index == 0 ? value : other)
        .arg(l.index == 0 ? other : value)
        .arg(levels)
        .arg(kMaxContourLevels);
}

// ---------------------------------------------------------------- Edit Attribute

void CGenericEditDlg::Refused(const QString &refusal) {
    platform::MessageBox(refusal, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
}

// Sends the selected line to the right way of asking. The order of the tests matters: types with
// several lists are turned away first, then supports and lists of reals are handled, and a list
// line that is left over just beeps. What remains has a single value of its own.
void CGenericEditDlg::OnEditAttribute() {
    const int row = m_list->currentRow();
    // No selection, or one element of a list: nothing to edit.
    if (row < 0 || row >= static_cast<int>(m_lines.size()) || m_lines[size_t(row)].element || !m_templated) {
        platform::Beep(platform::MB_ICONINFORMATION);
        return;
    }
    // This is a copy, so it must not be given to Text(), which needs the line inside m_lines.
    const Line l = m_lines[size_t(row)];
    const bool listLine = l.field >= 0 && (l.code.startsWith(QLatin1Char('(')) || l.inList);
    if (listLine && kx_NVLLists(kx_GetObjectType(m_object)) > 1) {
        ShowMultipleListsMessage();
        return;
    }
    // A support, or a list of supports, is picked in the views while the
    // dialog waits.
    if (IsSupportLine(l)) {
        PickSupports(row);
        return;
    }
    if (IsRealList(l)) {
        AskRealList(l);
        return;
    }
    if (l.inList && KindOfLetters(l.code) == FieldKind::Real) {
        AskListReals(l);
        return;
    }
    if (listLine) {
        platform::Beep(platform::MB_ICONINFORMATION);
        return;
    }
    if (l.field < 0)
        AskOwnField(row);
    else
        AskTemplateField(row);
}

void CGenericEditDlg::ShowMultipleListsMessage() {
    platform::Beep(platform::MB_ICONWARNING);
    platform::MessageBox(
        QStringLiteral("%1 has multiple variable-length\nlists; this data can't be edited here.\n"
                       "(Try Edit/ Model File.)")
            .arg(QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(m_object)))),
        windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
}

// Closes the dialog with a result of its own instead of OK or Cancel and leaves the line to be
// picked for in m_pickField: -2 for the relabel, otherwise the template's field number. For a
// member of a list the loop walks back up to the list's header, because the pick fills the list as
// a whole.
void CGenericEditDlg::PickSupports(int row) {
    const Line &l = m_lines[size_t(row)];
    int field = l.field;
    if (l.inList)
        for (int i = row; i >= 0; --i)
            if (m_lines[size_t(i)].code.startsWith(QLatin1Char('('))) {
                field = m_lines[size_t(i)].field;
                break;
            }
    m_pickField = l.field < 0 ? -2 : field;
    done(kEditPickSupports);
}

void CGenericEditDlg::RunRealTable(CEditRealDlg &table, int first, bool wholeList) {
    // Each row names objects of its real's units: the kind byte of the
    // type's pattern read as a signed power of length.
    std::vector<int> powers;
    // The pattern counts reals from 1, hence the + 1. The cast makes the byte signed on every
    // platform: 255 has to be read as -1, a negative power of length.
    for (int i = 0; i < table.Grid()->rowCount(); ++i)
        powers.push_back(int(static_cast<signed char>(RealKindOfPattern(m_object, first + i + 1))));
    table.SetLengthPowers(std::move(powers));
    if (table.exec() != QDialog::Accepted) return;
    // Each warning box after its own warning beep.
    for (const QString &warning : WriteRealRows(m_object, first, table.Rows(), wholeList)) {
        m_doc.Host().Beep(platform::MB_ICONWARNING);
        platform::MessageBox(warning, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
    }
    if (!wholeList) kx_InvalidateObject(m_object);
    m_level = std::max(m_level, int(kDefinitionChanged));
    Rebuild();
}

void CGenericEditDlg::AskRealList(const Line &l) {
    // A list of reals is edited as a table that becomes the whole list.
    CEditRealDlg table(m_object, l.label,
                       ReadRealRows(m_object, l.index, -1, Decimals(KindLetter(l.code), m_places)), {}, this);
    // An offset surface takes one offset or one at each corner: never more
    // than four.
    if (kx_GetObjectType(m_object) == KX_TYPE_OFFSETSURF) table.SetMaximumRows(4);
    // A relabel's ends at 0 and 1 stay where they are.
    if (kx_GetObjectType(m_object) == KX_TYPE_RELABEL) {
        // An end is locked only if it is a plain number and exactly 0 or 1. An end taken from an
        // object, or one with another value, stays editable. For an empty list n is 0 and neither
        // test reads a real.
        const int n = table.Grid()->rowCount();
        double v = 0.0;
        kx_OBJ support = nullptr;
        if (n > 0 && kx_GetObjectRealOrRealSupport(m_object, l.index, &support, &v) == 0 && !support &&
            v == 0.0)
            table.LockRow(0);
        support = nullptr;
        if (n > 0 && kx_GetObjectRealOrRealSupport(m_object, l.index + n - 1, &support, &v) == 0 &&
            !support && v == 1.0)
            table.LockRow(n - 1);
    }
    RunRealTable(table, l.index, true);
}

void CGenericEditDlg::AskListReals(const Line &l) {
    // The reals paired with a list's supports (weights, end parameter
    // values): one row per element.
    QStringList labels;
    for (const Line &o : m_lines)
        if (o.element) labels << Text(o).trimmed();
    // Everything from this real to the end of the object's reals belongs to the list, so one row
    // is shown for each of them.
    const int count = kx_NRealsAndRealSups(m_object) - l.index;
    if (count <= 0) {
        platform::Beep(platform::MB_ICONINFORMATION);
        return;
    }
    // Brings the labels to exactly one per row. With 3 elements and 5 reals the last two rows are
    // labelled "4" and "5"; surplus labels are cut off.
    while (labels.size() < count)
        labels << QString::number(labels.size() + 1);
    while (labels.size() > count)
        labels.removeLast();
    const int type = kx_GetObjectType(m_object);
    CEditRealDlg table(m_object, ListRealsCaption(type), ReadRealRows(m_object, l.index, count, 6), labels,
                       this);
    // The last end parameter value of a poly type is 1 whatever it holds.
    if (type == KX_TYPE_POLYGRAPH || type == KX_TYPE_POLYCURVE || type == KX_TYPE_POLYSNAKE ||
        type == KX_TYPE_POLYSURF)
        table.LockRow(count - 1);
    RunRealTable(table, l.index, false);
}

// The relabel has no case here, because OnEditAttribute() has already sent it to PickSupports().
// The lengths 16 and 40 are the limits that the refusals for name and user data also state.
void CGenericEditDlg::AskOwnField(int row) {
    const char code = m_lines[size_t(row)].code.at(0).toLatin1();
    switch (code) {
    case '0':
        // A support of an edit waiting for its pick keeps its name: said
        // before anything is asked.
        if (m_doc.Editor().IsUsedByPendingEdit(m_object)) {
            Refused(QStringLiteral("Can't edit name of support during re-entrant edit."));
            return;
        }
        AskText(row, 16);
        return;
    case '1':
        AskText(row, 40);
        return;
    case '2':
        AskLayer(row);
        return;
    case '3':
        AskWeight(row);
        return;
    case '4':
        AskColour(row);
        return;
    case '5':
        AskVisibility(row);
        return;
    case '6':
        AskInteger(row);
        return;
    case '7':
    case '8':
    case '9':
        AskDivisions(row, 2 * (code - '6'));
        return;
    case '!':
        AskLocation();
        return;
    default:
        return;
    }
}

void CGenericEditDlg::AskTemplateField(int row) {
    const Line &l = m_lines[size_t(row)];
    switch (KindOfLetters(l.code)) {
    case FieldKind::TypeIndex:
        AskTypeIndex(row);
        return;
    case FieldKind::Integer:
    case FieldKind::Byte:
        AskInteger(row);
        return;
    case FieldKind::Real: {
        // One real: a number or a real-valued object, in the table of reals.
        CEditRealDlg one(m_object, QStringLiteral("Edit ") + l.label,
                         ReadRealRows(m_object, l.index, 1, Decimals(KindLetter(l.code), m_places)),
                         {l.label}, this);
        RunRealTable(one, l.index, false);
        return;
    }
    case FieldKind::FileName:
        AskFileName(row);
        return;
    default:
        return;
    }
}

void CGenericEditDlg::AskText(int row, int maxLength) {
    // Asked again with the refused text until the field takes it or the
    // prompt is cancelled.
    const QByteArray label = m_lines[size_t(row)].label.toLatin1();
    CTokenString text(LineValue(row));
    for (;;) {
        if (!PromptForString(text, label.constData(), maxLength)) return;
        const QString refusal = EditLine(row, text.Text());
        if (refusal.isEmpty()) return;
        Refused(refusal);
    }
}

void CGenericEditDlg::AskInteger(int row) {
    // Asked again with the refused value, likewise.
    const Line &l = m_lines[size_t(row)];
    const QByteArray label = l.label.toLatin1();
    int32_t value = 0;
    kx_GetObjectInt(m_object, l.index, &value);
    int v = value;
    for (;;) {
        if (!PromptForInteger(v, nullptr, label.constData())) return;
        const QString refusal = EditLine(row, QString::number(v));
        if (refusal.isEmpty()) return;
        Refused(refusal);
    }
}

void CGenericEditDlg::AskLayer(int row) {
    const CIntegerRangeCheck layers(ctInclusive, 0, ctInclusive, 255);
    int layer = kx_GetObjectLayer(m_object);
    if (PromptForLayer(m_doc.Model(), layer, &layers, m_lines[size_t(row)].label.toLatin1().constData()))
        EditLine(row, QString::number(layer));
}

void CGenericEditDlg::AskWeight(int row) {
    const CFloatRangeCheck weights(ctInclusive, -kMaxWeight, ctInclusive, kMaxWeight);
    double v = kx_GetObjectUnitWt(m_object);
    if (PromptForReal(v, DecimalsToReadBack(v, WeightDecimals()), &weights,
                      m_lines[size_t(row)].label.toLatin1().constData()))
        if (const QString refusal = EditLine(row, QString::number(v, 'g', 17)); !refusal.isEmpty())
            Refused(refusal);
}

void CGenericEditDlg::AskColour(int row) {
    CColorPickDlg colours(this);
    colours.m_color = kx_GetObjectColor(m_object);
    if (colours.exec() == QDialog::Accepted) EditLine(row, QString::number(colours.m_color));
}

// Asks with the dialog that fits the object's class. The wireframe type is tested first because it
// has a dialog of its own whatever its class.
void CGenericEditDlg::AskVisibility(int row) {
    const int type = kx_GetObjectType(m_object);
    const int cls = kx_GetTypeClass(type);
    const VisKind kind = type == KX_TYPE_WIREFRAME ? VisKind::WireFrame
                         : cls == KX_CLASS_CURVE   ? VisKind::Curve
                         : cls == KX_CLASS_SURFACE ? VisKind::Surface
                         : cls == KX_CLASS_SOLID   ? VisKind::Solid
                         : cls == KX_CLASS_TRIMESH ? VisKind::TriMesh
                                                   : VisKind::Generic;
    const int old = kx_GetObjectVis(m_object);
    CVisibilityDlg vis(kind, type, this);
    vis.SetBits(std::abs(old), old < 0);
    if (vis.exec() != QDialog::Accepted) return;
    // Without any bit the value becomes 1, as a zero could not carry the minus sign that means
    // hidden. Bits 6 with Hidden set give -6.
    int value = vis.Bits() ? vis.Bits() : 1;
    if (vis.Hidden()) value = -value;
    // The hidden-only dialog changes nothing when the sign stays.
    if (kind == VisKind::Generic && (value < 0) == (old < 0)) return;
    if (const QString refusal = EditLine(row, QString::number(value)); !refusal.isEmpty()) Refused(refusal);
}

// n is 2, 4 or 6, which makes one, two or three directions; the dialog sizes its texts to match,
// so both loops may index them. The counts go to EditLine() joined by blanks, and all checks and
// questions happen there.
void CGenericEditDlg::AskDivisions(int row, int n) {
    int32_t d[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i)
        kx_GetObjectInt(m_object, i, &d[i]);
    CDivisionsDlg divisions(n / 2, this);
    for (int i = 0; i < n; ++i)
        divisions.m_texts[std::size_t(i)] = QString::number(d[i]);
    // Over the limit: the warning, then the dialog again with the old values.
    for (;;) {
        if (divisions.exec() != QDialog::Accepted) return;
        QStringList texts;
        for (int i = 0; i < n; ++i)
            texts << divisions.m_texts[std::size_t(i)];
        const QString refusal = EditLine(row, texts.join(QLatin1Char(' ')));
        if (refusal.isEmpty()) return;
        platform::MessageBox(refusal, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
        for (int i = 0; i < n; ++i)
            divisions.m_texts[std::size_t(i)] = QString::number(d[i]);
    }
}

void CGenericEditDlg::AskLocation() {
    // The location reals in the table of reals, labelled as the template
    // names them.
    const int type = kx_GetObjectType(m_object);
    QStringList labels;
    // The list shows the location as a single line, so the labels are fetched from the template
    // again: its first real lines, as many as there are location reals.
    for (const TemplateLine &t : TemplateLines(type))
        if (KindOfLetters(t.letters) == FieldKind::Real && labels.size() < m_numLocEntries) labels << t.label;
    // For these types the location reals are treated as parameters and not as lengths, so they are
    // shown with 6 decimals whatever the model's own number of places is.
    static const int kParamTypes[] = {KX_TYPE_ABSBEAD,     KX_TYPE_RELBEAD,   KX_TYPE_ABSRING,
                                      KX_TYPE_RELRING,     KX_TYPE_ABSMAGNET, KX_TYPE_RELMAGNET,
                                      KX_TYPE_TMABSMAGNET, KX_TYPE_TMABSRING};
    const bool parameters =
        std::find(std::begin(kParamTypes), std::end(kParamTypes), type) != std::end(kParamTypes);
    CEditRealDlg table(m_object, QStringLiteral("Edit Location"),
                       ReadRealRows(m_object, 0, m_numLocEntries, parameters ? 6 : m_places), labels, this);
    RunRealTable(table, 0, false);
}

void CGenericEditDlg::AskTypeIndex(int row) {
    const Line &l = m_lines[size_t(row)];
    const int type = kx_GetObjectType(m_object);
    int tIndex = 0;
    // Gives this line's number among the type indices, counted from 1 with the line itself
    // included, as Text() counts them.
    for (int i = 0; i <= row; ++i)
        tIndex += !m_lines[size_t(i)].element && m_lines[size_t(i)].field >= 0 &&
                  m_lines[size_t(i)].code.startsWith(QLatin1Char('T'));
    int32_t value = 0;
    kx_GetObjectInt(m_object, l.index, &value);
    if (type == KX_TYPE_BLENDSURF2) {
        CBlendSurfTypeDlg edges(value, this);
        if (edges.exec() == QDialog::Accepted) EditLine(row, QString::number(edges.GetFlags()));
        return;
    }
    // A type index without a list of known values falls back to the plain number prompt.
    const QStringList choices = TypeValueChoices(type, tIndex);
    if (choices.isEmpty()) {
        AskInteger(row);
        return;
    }
    CGenericTypeDlg chooser(this);
    chooser.m_typeName = QString::fromLatin1(kx_GetTypeName(type));
    chooser.m_choices = choices.join(QLatin1Char('\n')) + QLatin1Char('\n');
    chooser.m_value = value;
    int chosen = 0;
    // The chooser returns the chosen line as text. If no number can be read from it, the field
    // stays as it was.
    if (chooser.exec() == QDialog::Accepted && ChoiceLineValue(chooser.m_chosen, chosen))
        if (const QString refusal = EditLine(row, QString::number(chosen)); !refusal.isEmpty())
            Refused(refusal);
}

void CGenericEditDlg::AskFileName(int row) {
    const int type = kx_GetObjectType(m_object);
    QString path = QString::fromLatin1(kx_GetObjectStr(m_object, m_lines[size_t(row)].index));
    // The placeholder for a missing name is no path, so the file prompt starts empty.
    if (path == QLatin1String("*EMPTY*")) path.clear();
    std::vector<FilePattern> filters;
    const char *ext = "*";
    if (type == KX_TYPE_WIREFRAME || type == KX_TYPE_TABPOINT || type == KX_TYPE_TABCURVE) {
        filters = {{QStringLiteral("Norvane 3D; Patch "), QStringLiteral("*.3DA;*.PAT")}};
        ext = "3DA";
    } else if (type == KX_TYPE_TABSURF) {
        filters = {{QStringLiteral("Norvane Patch"), QStringLiteral("*.PAT")}};
        ext = "PAT";
    }
    // Any other file: the prompt's own "All Files" alone.
    if (PromptForOpenFile(path, QStringLiteral("Select a file"), ext, filters)) EditLine(row, path);
}

void CGenericEditDlg::accept() {
    // Every support must be an object; an ObjectList may hold *EMPTY*.
    if (kx_GetObjectType(m_object) != KX_TYPE_OBJECTLIST) {
        // The check runs before anything else in accept(), so a refused OK leaves lock, level and
        // the creation defaults alone and the dialog stays open.
        const int n = kx_NSupports(m_object);
        for (int i = 0; i < n; ++i) {
            kx_OBJ s = nullptr;
            if (kx_GetObjectSup(m_object, i, &s) == 0 && s == kx_INVALIDOBJECT) {
                platform::MessageBox(QStringLiteral("Cannot create object using *EMPTY* as a support."), windowTitle(),
                                     platform::MB_OK, this);
                return;
            }
        }
    }
    // The toggle handler has written the lock already as a rule; this brings the object into line
    // if it still differs from the box.
    if (m_locked->isChecked() != bool(kx_GetObjectLocked(m_object))) {
        kx_SetObjectLocked(m_object, m_locked->isChecked());
        m_level = std::max(m_level, int(kPropertiesChanged));
    }
    // A new object's mirror plane and frame become the defaults of the
    // next creations.
    if (m_creating) {
        const auto support = [this](const char *letters) -> kx_OBJ {
            // The kernel's support index counts from 1, with 0 for no such support, hence the test
            // and the k - 1. An *EMPTY* support counts as none, so it never becomes a default.
            const int k = kx_GetObjectSupportIndex(m_object, letters);
            kx_OBJ s = nullptr;
            if (k > 0) kx_GetObjectUnrealSup(m_object, k - 1, &s);
            return s == kx_INVALIDOBJECT ? nullptr : s;
        };
        if (kx_OBJ plane = support("jJO")) m_doc.Editor().SetLastPlaneSupport(plane);
        if (kx_OBJ frame = support("F")) m_doc.Editor().SetLastFrameSupport(frame);
    }
    QDialog::accept();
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
    // The third state stands for objects of which some are locked and some are not; leaving it so
    // keeps each object's own lock.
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
        // m_changed has one flag for each row from 0 to 5 and slot 6 for the lock. accept() writes
        // only what is flagged here or in EditLine(), so opening the dialog and pressing OK
        // changes no object.
        if (state != Qt::PartiallyChecked) m_changed[6] = true;
    });

    // The common values, from the objects that are not system objects.
    bool first = true, firstVisible = true;
    // 0 or 1 while all objects seen so far agree, 2 as soon as two differ; 2 then stays and
    // becomes the partly checked box.
    int lock = 0;
    bool allClass[4] = {true, true, true, true};
    const int classes[4] = {KX_CLASS_POINT, KX_CLASS_CURVE, KX_CLASS_SURFACE, KX_CLASS_SOLID};
    for (kx_OBJ o : m_copies) {
        if (!o || kx_IsSystemObject(o)) continue;
        const int l = kx_GetObjectLocked(o);
        // The first object sets the common value and each later one is compared with it. A
        // difference only raises the "various" flag, while the member keeps the first object's
        // value.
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
            // Weight, colour and visibility are compared among objects of visible types only, so
            // they need a first object of their own: the very first one may not be visible.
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
    // A class is common only if every object counted above belongs to it. Without the test of
    // first, a selection with nothing to count would leave all four flags true and match every
    // class.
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
            // The same layout as in CGenericEditDlg: integers 0 to 3 are the two pairs of counts
            // and integer 4 is the orientation.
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
    // Setting the check state just above may have run the handler and flagged the lock as changed,
    // so the flag is cleared after it.
    m_changed[6] = false;
    // Needed as well as the handler, which does not run when the box already had the state it is
    // given. Mixed locks, with the value 2, also keep the button off.
    m_edit->setEnabled(lock == 0);
    Refresh();
    m_list->setCurrentRow(0);
}

// A row's number is its meaning: 0 layer, 1 weight, 2 colour, 3 visibility, 4 divisions, 5
// orientation. EditLine(), OnEditProperty() and m_changed rely on it, so a row may only be left
// out if those after it are left out too.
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
                                         : QString::fromLatin1(m_changed[4] ? "Divisions = %1x%2, %3x%4"
                                                                            : "Divisions = %1x%2 %3x%4")
                                               .arg(m_div[0])
                                               .arg(m_div[1])
                                               .arg(m_div[2])
                                               .arg(m_div[3]));
            m_list->addItem(m_orientVarious ? QStringLiteral("Orientation = ") + various
                                            : QStringLiteral("Orientation = %1").arg(m_orient));
        }
    }
    // The number of the last row, not the number of rows. It is 0 when the layer is all there is,
    // which accept() takes to mean that no other property was offered.
    m_nLevel = m_list->count() - 1;
    if (row >= 0 && row < m_list->count()) m_list->setCurrentRow(row);
}

// Checks and stages one value; no object is touched before accept(). A refusal returns before any
// member is written, so the old value and its "various" mark stay.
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
        // Zero could not carry the sign for hidden, so it becomes 1, as in the visibility dialogs'
        // results.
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
        double product = 1.0; // four counts of a million overflow any integer
        for (int i = 0; i < n; ++i) {
            const FieldCheck c = ReadInteger(parts[i], 1, 1000000, v);
            if (!c.ok) return c.message;
            d[i] = int(v);
            product *= double(v);
        }
        // A surface is held to the tabulation a single surface may have in
        // its own dialog; more would exhaust the memory of every copy.
        if (n == 4 && product > 160000.0)
            return QStringLiteral("%1 x %2 x %3 x %4 divisions.\nThis is over the limit ( 160000 ).")
                .arg(d[0])
                .arg(d[1])
                .arg(d[2])
                .arg(d[3]);
        if (n == 2 && product > 1024)
            platform::MessageBox(
                QStringLiteral(
                    "%1 x %2 = %3 total divisions.\nThat's a LOT of divisions.\nDo you really need so many?")
                    .arg(d[0])
                    .arg(d[1])
                    .arg(qint64(product)),
                windowTitle(), platform::MB_OK | platform::MB_ICONQUESTION, this);
        if (n == 4 && product > 16384)
            platform::MessageBox(QStringLiteral("%1 x %2 x %3 x %4 divisions.\nThat's a LOT of divisions.\nDo you really need so many?")
                                     .arg(d[0]).arg(d[1]).arg(d[2]).arg(d[3]),
                                 windowTitle(), platform::MB_OK | platform::MB_ICONQUESTION, this);
        // All four places are copied for a curve too; its last two are then 0 and are not used.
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
    // Stages the value and shows the reason if it is refused. The prompt is not opened again; the
    // row simply keeps its old value.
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
        // Two decimals, or as many as the common weight needs to read back
        // as it is: OK on the prompt as shown must not round the weight of
        // every selected object.
        if (PromptForReal(weight, DecimalsToReadBack(weight, 2), &any, "Weight"))
            take(QString::number(weight, 'g', 17));
        return;
    }
    case 2: {
        CColorPickDlg colours(this);
        // With different colours there is none to preselect, which -1 stands for.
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
        // The dialog wants a type as well as a class, so one type stands in for the whole class.
        // Bits that a selected object's own type does not allow are taken out later, in accept().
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

// Writes the staged values into the copies. Each property needs its flag and a value that differs
// from the object's own, so an object that already fits keeps its level and does not count as
// changed.
void CMultipleEditDlg::accept() {
    const int lock = m_locked->checkState() == Qt::PartiallyChecked ? 2 : m_locked->isChecked() ? 1 : 0;
    for (size_t i = 0; i < m_copies.size(); ++i) {
        kx_OBJ o = m_copies[i];
        if (!o) continue;
        // Level i belongs to copy i, so both vectors must have the same length and order. The
        // level only rises: a new layer after a definition change does not lower it.
        auto raise = [this, i](int level) { m_levels[i] = std::max(m_levels[i], level); };
        // The counts go in together; an object whose tabulation the kernel
        // refuses keeps its own, and the user is told.
        auto setDivisions = [this](kx_OBJ obj, int n) {
            if (kx_SetObjectDivisions(obj, m_div, n) == n) return true;
            platform::MessageBox(GetKernelErrorText(KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT), windowTitle(),
                                 platform::MB_OK | platform::MB_ICONWARNING, this);
            return false;
        };
        if (m_changed[0] && kx_GetObjectLayer(o) != m_layer) {
            kx_SetObjectLayer(o, m_layer);
            raise(kPropertiesChanged);
        }
        // A box left partly checked gives 2, and each object then keeps its own lock.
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
                // The sign is put aside while the bits are fitted to this object's type. For -6,
                // which is bits 2 and 4, a type without bit 4 gets -2; a type with neither is left
                // with nothing, so it gets 1 and ends as -1, still hidden.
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
            // setDivisions() stands last in the condition, so the kernel is asked only when the
            // counts differ, and the level rises only if it took them.
            if ((a != m_div[0] || b != m_div[1]) && setDivisions(o, 2)) raise(kDefinitionChanged);
        }
        if (m_classMix == KX_CLASS_SURFACE) {
            int32_t d[5] = {0, 0, 0, 0, 0};
            for (int k = 0; k < 5; ++k) kx_GetObjectInt(o, k, &d[k]);
            // Counts and orientation are handled apart: when the kernel refuses the counts of this
            // surface, its new orientation is still set.
            if (m_changed[4] && !std::equal(d, d + 4, m_div) && setDivisions(o, 4)) raise(kDefinitionChanged);
            if (m_changed[5] && d[4] != m_orient) {
                kx_SetObjectInt(o, 4, m_orient);
                raise(kDefinitionChanged);
            }
        }
    }
    QDialog::accept();
}
