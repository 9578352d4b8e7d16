#include "document/object_edit.h"

#include "document/edit_transaction.h"
#include "document/error_texts.h"
#include "document/field_templates.h"
#include "document/number_fields.h"
#include "document/open_warnings.h"

#include <QElapsedTimer>

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/attributes.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/minimise.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/naming.h>
#include <kxkernel/object.h>
#include <kxkernel/object_naming.h>
#include <kxkernel/points.h>
#include <kxkernel/replace.h>
#include <kxkernel/sda.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/undo.h>
#include <kxkernel/value_rules.h>
#include <kxkernel/vecmath.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

ObjectEditUi *g_ui = nullptr;

bool InSet(char c, const char *set) { return c && std::strchr(set, c) != nullptr; }

QString TypeName(int type) {
    const char *n = kx_GetTypeName(type);
    return QString::fromLatin1(n ? n : "");
}


char SubClassOf(kx_OBJ o) { return kx_GetTypeSubClass(kx_GetObjectType(o)); }

// The candidates of a creation: the selection in order, without system
// objects and objects with a syntax error.
std::vector<kx_OBJ> Candidates(const HandleList &selection) {
    std::vector<kx_OBJ> out;
    for (kx_OBJ o : selection)
        if (o && !kx_IsSystemObject(o) && !kx_HasSyntaxError(o)) out.push_back(o);
    return out;
}

// Releases the working arrays of a creation that the kernel did not take.
struct CreationArrays {
    SDAI ints{0, nullptr};
    SDARS sups{0, 0, 0, nullptr};
    SDAS strs{0, nullptr};
    ~CreationArrays() {
        kx_RedimSDAI(&ints, 0);
        kx_FreeSDARS(&sups);
        kx_RedimSDAS(&strs, 0);
    }
};

} // namespace

void SetObjectEditUi(ObjectEditUi *ui) { g_ui = ui; }
ObjectEditUi *GetObjectEditUi() { return g_ui; }

const std::vector<CreateCommand> &CreateCommands() {
    static const std::vector<CreateCommand> table = [] {
        std::vector<CreateCommand> t;
        struct Row {
            int id;
            const char *name;
        };
        static const Row rows[] = {
#define FIELD_TEMPLATE(type, name, id, text)
#define CHOICE_LIST(type, index, lines)
#define CREATE_COMMAND(id, name) {id, name},
#include "document/field_templates.inc"
#undef FIELD_TEMPLATE
#undef CHOICE_LIST
#undef CREATE_COMMAND
        };
        for (const Row &r : rows) t.push_back({r.id, kx_GetTypeNo(r.name)});
        return t;
    }();
    return table;
}

int CreateCommandType(int id) {
    for (const CreateCommand &c : CreateCommands())
        if (c.id == id) return c.type;
    return -1;
}

int CountSupportsBefore(int type, int field) {
    const auto lines = TemplateLines(type);
    int n = 0;
    for (int i = 0; i < field && i < static_cast<int>(lines.size()); ++i)
        if (KindOfLetters(lines[i].letters) == FieldKind::Support) ++n;
    return n;
}

// ------------------------------------------------------------ nickname

int ObjectEditor::SetObjectNick(kx_OBJ object, const QString &text) {
    kx_MODEL model = kx_GetObjectModel(object);
    if (!model) return KX_ERR_OUT_OF_RANGE;
    s_AttributeDef *def = nullptr;
    if (kx_FindAttribute(model, "__Nick", &def) != 0 || !def) {
        const int rc = kx_RegisterAttribute(model, "__Nick", 0, 5, &def);
        if (rc != 0 || !def) return rc ? rc : KX_ERR_OUT_OF_RANGE;
    }
    return kx_SetStringAttribute(object, def, text.toLatin1().constData());
}

QString ObjectEditor::GetObjectNick(kx_OBJ object) {
    kx_MODEL model = kx_GetObjectModel(object);
    s_AttributeDef *def = nullptr;
    if (!model || kx_FindAttribute(model, "__Nick", &def) != 0 || !def) return {};
    const char *t = kx_GetStringAttributePtr(object, def);
    return t ? QString::fromLatin1(t) : QString();
}

// ------------------------------------------------------------ creation

int ObjectEditor::OnCreateCommand(int id) {
    const int type = CreateCommandType(id);
    if (type <= 0) return 0;
    CreateObject(type);
    return 1;
}

kx_OBJ ObjectEditor::CreateObject(int type) {
    QString reason;
    kx_OBJ object = BuildObject(type, &reason);
    if (!object) {
        if (!reason.isEmpty()) m_doc.Host().Ask(reason, QString(), kAskWarning);
        return nullptr;
    }
    const int result = EditObject(object, true);
    if (result == kEditCancel) return nullptr;
    return object;
}

namespace {

// What a creation starts from: the type, the candidates of the selection
// and the template object whose values a new object takes over.
struct CreationSource {
    kx_MODEL model = nullptr;
    int type = 0;
    int cls = 0;
    char sub = 0;
    const char *typeName = "";
    // Working copies of edits waiting for their supports: objects of the
    // model only while the edit lasts, under temporary names.
    std::vector<kx_OBJ> workingCopies;
    std::vector<kx_OBJ> cand;
    int n = 0;
    kx_OBJ tmpl = nullptr;
    bool sameSub = false; // the template is of the type's sub-class

    bool Is(std::initializer_list<const char *> names) const {
        for (const char *x : names)
            if (std::strcmp(typeName, x) == 0) return true;
        return false;
    }
};

// The template object: the first candidate for the relative types, else
// the model's last object of the type; none with a syntax error.
kx_OBJ TemplateObject(const CreationSource &src) {
    int wantClass = 0;
    if (src.Is({"RelCurve", "BRelCurve", "ProjCurve", "MirrCurve", "RotatCurve", "CopyCurve", "OffsetCurv",
                "RelSnake", "CopySnake"}))
        wantClass = KX_CLASS_CURVE;
    else if (src.Is({"RelSurf", "OffsetSurf", "ProjSurf", "MirrSurf", "RotatSurf", "CopySurf", "EmbedSurf"}))
        wantClass = KX_CLASS_SURFACE;
    else if (src.Is({"CopySolid"}))
        wantClass = KX_CLASS_SOLID;
    kx_OBJ tmpl = nullptr;
    if (wantClass && src.n > 0 && kx_GetObjectClass(src.cand[0]) == wantClass) tmpl = src.cand[0];
    if (!tmpl) tmpl = kx_GetModelLastObjOfType(src.model, src.type);
    // The last of the type may be the working copy of a waiting edit: the
    // new object follows the model's own last object of the type instead.
    auto isWorkingCopy = [&src](kx_OBJ o) {
        return std::find(src.workingCopies.begin(), src.workingCopies.end(), o) != src.workingCopies.end();
    };
    if (tmpl && isWorkingCopy(tmpl)) {
        tmpl = nullptr;
        for (kx_OBJ o = kx_GetModelFirstObj(src.model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == src.type && !isWorkingCopy(o)) tmpl = o;
    }
    if (tmpl && kx_HasSyntaxError(tmpl)) tmpl = nullptr;
    return tmpl;
}

// The name of the new object: a free numbered name from the template's name
// (when it has the type's sub-class) and the document's name prefix, the
// type's letter standing in for a missing template; empty when none can be
// made (the caller then refuses the creation).
QByteArray NewObjectName(const CreationSource &src, const QString &prefixText) {
    char letter = src.sub;
    if (src.type == KX_TYPE_LSOBJECT)
        letter = 'Q';
    else if (src.type == KX_TYPE_SOLVESET)
        letter = 'S';
    else if (src.type == KX_TYPE_XCONTOURS)
        letter = 'X';
    else if (src.type == KX_TYPE_YCONTOURS)
        letter = 'Y';
    else if (src.type == KX_TYPE_ZCONTOURS)
        letter = 'Z';
    // "S" names points Sp0, Sp1, ...; after hull9 comes hull10.
    char newName[kx_OBJNAME_SIZE + 8] = {0};
    const QByteArray prefix = prefixText.toLatin1();
    kx_MakeNumberedName(src.model, src.sameSub ? kx_GetObjectName(src.tmpl) : nullptr, prefix.constData(),
                        letter, newName);
    return QByteArray(newName);
}

int DefaultVisibility(const CreationSource &src) {
    if (src.tmpl) return std::abs(kx_GetObjectVis(src.tmpl));
    if (src.cls == KX_CLASS_SOLID) return 7;
    if (src.cls == KX_CLASS_SURFACE) return src.type == KX_TYPE_TRIMSURF ? 11 : 3;
    return 1;
}

// The template's colour, else the colour of the sub-class.
int DefaultColour(const CreationSource &src) {
    if (src.sameSub) return kx_GetObjectColor(src.tmpl);
    switch (src.sub) {
    case 'F':
        return 15;
    case 'G':
    case 'L':
    case 'm':
    case 'x':
        return 12;
    case 'I':
        return 3;
    case 'N':
    case 'S':
    case 'n':
        return 13;
    case 'W':
    case 'r':
        return 9;
    case 'c':
        return 11;
    case 'e':
        return 10;
    case 'l':
        return 6;
    case 'o':
        return 7;
    case 'a':
        return 14;
    case 's':
        return 2;
    case 'p':
        return src.Is({"ProjPoint", "MirrPoint", "RotatPoint", "TabPoint", "BlendPoint", "CenterPt",
                       "IntPoint", "LSPoint", "CopyPoint", "CtrlPoint"})
                   ? 11
                   : 14;
    default:
        return src.type == KX_TYPE_LSOBJECT ? 15 : 0;
    }
}

// The values of the new object as they are gathered (positions from 1),
// and where the gathering stands.
struct Draft {
    std::vector<int32_t> ints;
    std::vector<kx_OBJ> sups;
    std::vector<double> reals;
    std::vector<QByteArray> strs;
    std::vector<int32_t> listCounts;
    int nextInt = 1;
    bool inList = false;   // from the template's first list line on
    int ci = 0;            // next candidate
    int k = 0;             // element count of the list
    int usedHostLevel = 0; // the host rule's level when it supplied the support
    bool badDefault = false;

    void SetInt(int pos, int32_t v) {
        if (static_cast<int>(ints.size()) < pos) ints.resize(pos, 0);
        ints[pos - 1] = v;
    }
    void SetReal(int pos, double v) {
        if (static_cast<int>(reals.size()) < pos) reals.resize(pos, 0.0);
        reals[pos - 1] = v;
    }
    void SetListCount(int list, int32_t v) {
        if (static_cast<int>(listCounts.size()) < list) listCounts.resize(list, 0);
        listCounts[list - 1] = v;
    }
};

// The integers and supports before the template's fields: an orientation,
// curve divisions with the relabel support, solid or surface divisions.
void LeadingValues(const CreationSource &src, Draft &d) {
    const char sub = src.sub;
    const kx_OBJ tmpl = src.tmpl;
    if ((sub == 'F' && src.type == KX_TYPE_RPYFRAME) || sub == 'I' || sub == 'L' || sub == 'y') {
        int32_t orient = 0;
        if (!tmpl || !kx_GetObjectOrient(tmpl, &orient)) orient = 0;
        d.SetInt(1, orient);
        d.nextInt = 2;
    } else if (sub == 'N' || sub == 'c' || sub == 'l' || sub == 'n') {
        int32_t a = sub == 'l' ? 1 : 8, b = sub == 'l' ? 1 : 4;
        if (tmpl && kx_NIntegers(tmpl) >= 2) {
            kx_GetObjectInt(tmpl, 0, &a);
            kx_GetObjectInt(tmpl, 1, &b);
        }
        d.SetInt(1, a);
        d.SetInt(2, b);
        d.nextInt = 3;
        if (src.n > 0 && SubClassOf(src.cand[0]) == 'v') {
            d.sups.push_back(src.cand[0]);
            d.ci = 1;
        } else {
            d.sups.push_back(kx_DEFAULTOBJECT);
        }
    } else if (sub == 'o') {
        int v[7] = {4, 4, 4, 4, 4, 4, 0};
        if (tmpl) kx_SolidDivn(tmpl, 0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
        for (int i = 0; i < 7; ++i)
            d.SetInt(i + 1, v[i]);
        d.nextInt = 8;
    } else if (sub == 's') {
        int v[5] = {8, 4, 8, 4, 0};
        if (src.type == KX_TYPE_RULEDSURF || src.type == KX_TYPE_DEVSURF) {
            v[0] = 32;
            v[1] = 1;
            v[2] = 1;
            v[3] = 1;
            v[4] = 0;
        }
        if (tmpl) kx_SurfDivn(tmpl, 0, &v[0], &v[1], &v[2], &v[3], &v[4]);
        for (int i = 0; i < 5; ++i)
            d.SetInt(i + 1, v[i]);
        d.nextInt = 6;
    }
}

// The host rule of the six absolute types: a single selected object that
// can serve as the letter gives its host at the level.
struct HostRule {
    char letter = 0;
    int level = 0;
};

HostRule HostRuleOf(int type) {
    switch (type) {
    case KX_TYPE_ABSBEAD:
        return {'e', 1};
    case KX_TYPE_ABSRING:
        return {'r', 1};
    case KX_TYPE_TMABSRING:
        return {'W', 1};
    case KX_TYPE_ABSMAGNET:
        return {'m', 2};
    case KX_TYPE_TMABSMAGNET:
        return {'G', 2};
    case KX_TYPE_ABSSEED:
        return {'S', 3};
    default:
        return {};
    }
}

// The supports last used for planes and frames.
struct RememberedSupports {
    kx_OBJ plane = nullptr;
    kx_OBJ frame = nullptr;
};

// Every remaining candidate that fits the list's letter goes into the
// list; false when none did.
bool TakeListCandidates(const CreationSource &src, const char *wide, Draft &d) {
    int taken = 0;
    for (; d.ci < src.n; ++d.ci) {
        kx_OBJ o = src.cand[size_t(d.ci)];
        if ((InSet(SubClassOf(o), wide) || kx_GetObjectType(o) == KX_TYPE_LSOBJECT) &&
            !kx_HasSyntaxError(o)) {
            d.sups.push_back(o);
            ++taken;
        }
    }
    if (taken == 0) return false;
    d.k = taken;
    d.SetListCount(1, d.k);
    ++d.nextInt;
    return true;
}

// The model's only object of the sub-classes, or null.
kx_OBJ OnlyObjectOf(kx_MODEL model, const char *subClasses) {
    kx_OBJ only = nullptr;
    int count = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o && count < 2; o = kx_GetObjectNextObj(o))
        if (InSet(SubClassOf(o), subClasses)) {
            only = o;
            ++count;
        }
    return count == 1 && !kx_HasSyntaxError(only) ? only : nullptr;
}

// The support of a template line, by the rules in order: the host rule;
// in a list, every fitting candidate; the next candidate; the model's only
// object of the kind; the default object for a few letters; the last plane
// or frame; else the default object or the invalid one.
void AddSupport(const CreationSource &src, const TemplateLine &line, const HostRule &host,
                const RememberedSupports &last, Draft &d) {
    const char c = KindLetter(line.letters);
    char narrow[64] = {0}, wide[64] = {0};
    kx_PatternCharService(c, 1, narrow, nullptr);
    kx_PatternCharService(c, 0, wide, nullptr);
    kx_OBJ got = nullptr;
    if (host.letter && src.n == 1 && kx_CanServeAs(src.cand[0], host.letter, 0)) {
        if (kx_OBJ h = kx_GetObjectHost(src.cand[0], host.level)) {
            got = h;
            d.usedHostLevel = host.level;
            d.ci = src.n;
        }
    }
    if (!got && d.inList && d.ci < src.n && TakeListCandidates(src, wide, d)) return;
    if (!got && !d.inList && d.ci < src.n) {
        kx_OBJ o = src.cand[size_t(d.ci)];
        if (InSet(SubClassOf(o), d.ci == 0 ? narrow : wide) && !kx_HasSyntaxError(o)) {
            got = o;
            ++d.ci;
        }
    }
    if (!got && !InSet(c, "hkvjJOF")) got = OnlyObjectOf(src.model, narrow);
    if (!got && InSet(c, "vkh") && !d.inList) got = kx_DEFAULTOBJECT;
    if (!got && InSet(c, "jJO") && last.plane && kx_CanServeAs(last.plane, c, 0)) got = last.plane;
    if (!got && c == 'F')
        got = last.frame && kx_CanServeAs(last.frame, 'F', 0) ? last.frame : kx_DEFAULTOBJECT;
    if (!got) {
        got = line.defaultText == QLatin1String("*") ? kx_DEFAULTOBJECT : kx_INVALIDOBJECT;
        if (d.inList) {
            d.k = 1;
            ++d.nextInt;
        }
    }
    d.sups.push_back(got);
}

// An integer field: the template's value for a type index, else the
// line's default (a default that is no integer gives 0 and is reported).
void AddInteger(const CreationSource &src, const TemplateLine &line, bool typeIndex, Draft &d) {
    long long v = 0;
    int32_t tv = 0;
    if (typeIndex && src.tmpl && kx_GetObjectInt(src.tmpl, d.nextInt - 1, &tv) == 0) {
        v = tv;
    } else if (!line.defaultText.isEmpty() && !ParseStrictInteger(line.defaultText, v)) {
        d.badDefault = true;
        v = 0;
    }
    d.SetInt(d.nextInt++, static_cast<int32_t>(v));
}

// Every line of the type's field template in order.
void WalkTemplate(const CreationSource &src, const RememberedSupports &last, Draft &d) {
    const HostRule host = HostRuleOf(src.type);
    for (const TemplateLine &line : TemplateLines(src.type)) {
        if (line.letters.startsWith(QLatin1Char('('))) d.inList = true;
        switch (KindOfLetters(line.letters)) {
        case FieldKind::Real: {
            double v = 0.0;
            if (!line.defaultText.isEmpty() && !ParseStrictReal(line.defaultText, v)) d.badDefault = true;
            d.reals.push_back(v);
            break;
        }
        case FieldKind::TypeIndex:
            AddInteger(src, line, true, d);
            break;
        case FieldKind::Integer:
        case FieldKind::Byte:
            AddInteger(src, line, false, d);
            break;
        case FieldKind::FileName:
            d.strs.push_back(QByteArray("*EMPTY*"));
            break;
        case FieldKind::Support:
            AddSupport(src, line, host, last, d);
            break;
        case FieldKind::Unknown: break;
        }
    }
}

// The values some types start with: knots and list weights, a Variable's
// open range, a point at the selected point, an absolute object at the
// place of the selected one on its host, a triangle and a net of starting
// nodes.
void TypeSpecificValues(const CreationSource &src, Draft &d) {
    const int k = d.k;
    switch (src.type) {
    case KX_TYPE_KNOTLIST: case KX_TYPE_KNOTLIST2: case KX_TYPE_RELABEL: case KX_TYPE_BGRAPH:
        if (!d.reals.empty()) d.reals.back() = 0.0;
        d.reals.push_back(1.0);
        d.SetListCount(1, 2);
        break;
    case KX_TYPE_POLYGRAPH: case KX_TYPE_POLYCURVE: case KX_TYPE_POLYSNAKE: case KX_TYPE_POLYSURF:
        for (int i = 1; i <= k; ++i)
            d.SetReal(i, double(i) / k);
        d.SetListCount(1, k);
        break;
    case KX_TYPE_VARIABLE:
        d.SetReal(1, 0.0);
        d.SetReal(2, -DBL_MAX);
        d.SetReal(3, DBL_MAX);
        break;
    case KX_TYPE_ABSPOINT: {
        double p[3];
        if (src.n == 1 && kx_GetObjectClass(src.cand[0]) == KX_CLASS_POINT && kx_EvalPoint(src.cand[0], p))
            for (int i = 0; i < 3; ++i)
                d.SetReal(i + 1, p[i]);
        break;
    }
    case KX_TYPE_BLENDPOINT:
        for (int i = 1; i <= k; ++i)
            d.SetReal(i, 1.0 / k);
        break;
    case KX_TYPE_ABSBEAD: case KX_TYPE_ABSRING: case KX_TYPE_TMABSRING: {
        kx_OBJ host = nullptr;
        double t = 0.0;
        if (d.usedHostLevel == 1 && kx_EvalBead(src.cand[0], &host, &t)) d.SetReal(1, t);
        break;
    }
    case KX_TYPE_ABSMAGNET: {
        kx_OBJ host = nullptr;
        double u = 0.0, v = 0.0;
        if (d.usedHostLevel == 2 && kx_Magnet(src.cand[0], &host, &u, &v)) {
            d.SetReal(1, u);
            d.SetReal(2, v);
        }
        break;
    }
    case KX_TYPE_ABSSEED: {
        kx_OBJ host = nullptr;
        double uvw[3];
        if (d.usedHostLevel == 3 && kx_EvalSeed(src.cand[0], &host, uvw))
            for (int i = 0; i < 3; ++i)
                d.SetReal(i + 1, uvw[i]);
        break;
    }
    case KX_TYPE_NURBCURVE: case KX_TYPE_NURBSNAKE: case KX_TYPE_NURBSURF:
        for (int i = 1; i <= k; ++i)
            d.SetReal(i, 1.0);
        d.SetListCount(1, k);
        break;
    case KX_TYPE_OFFSETSURF:
        if (!d.reals.empty()) d.reals.back() = 0.0;
        break;
    case KX_TYPE_LTTRIMESH: {
        const double nodes[9] = {0, 0, 0, 1, 1, 0, 2, 0, 0};
        for (int i = 0; i < 9; ++i)
            d.SetReal(4 + i, nodes[i]);
        for (int i = 0; i < 3; ++i)
            d.SetInt(3 + i, i + 1);
        d.SetListCount(1, 9);
        d.SetListCount(2, 3);
        break;
    }
    case KX_TYPE_LTNURBSURF: {
        d.SetInt(6, 1);
        d.SetInt(7, 1);
        d.SetInt(8, 2);
        const double v[] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1};
        for (int i = 0; i < 24; ++i)
            d.SetReal(4 + i, v[i]);
        d.SetListCount(1, 4);
        d.SetListCount(2, 4);
        d.SetListCount(3, 4);
        break;
    }
    default: break;
    }
}

// Where the type's pattern letters of supports and reals begin, after its
// header values.
int PatternOffset(int cls, int type) {
    switch (cls) {
    case KX_CLASS_CURVE:
        return 3 - 1;
    case KX_CLASS_SURFACE:
        return 5;
    case KX_CLASS_SOLID:
        return 7;
    case KX_CLASS_COMPOSITE:
    case KX_CLASS_TRIMESH:
        return 1;
    default:
        return type == KX_TYPE_RPYFRAME ? 1 : 0;
    }
}

// The supports and reals in pattern order (a list's letters repeated while
// values remain), the integers and strings, into the kernel's arrays; the
// list sizes in a block the construction takes over (null for none).
int32_t *PackArrays(const CreationSource &src, Draft &d, CreationArrays &arrays) {
    char pattern[64] = {0};
    kx_GetTypePattern(src.type, pattern);
    size_t si = 0, ri = 0;
    int passes = 0, open = -1;
    const int plen = static_cast<int>(std::strlen(pattern));
    for (int i = PatternOffset(src.cls, src.type); i < plen && (si < d.sups.size() || ri < d.reals.size());
         ++i) {
        const char p = pattern[i];
        if (p == '(') {
            open = i;
            ++passes;
        } else if (p == ')') {
            if (open >= 0) i = open - 1;
        } else if (InSet(p, "dtfK")) {
            if (ri < d.reals.size()) kx_AppendRealToSDARS(&arrays.sups, d.reals[ri++]);
        } else if (InSet(p, kx_PATTERN_CHARS_OBJECT)) {
            if (si < d.sups.size()) kx_AppendSuppToSDARS(&arrays.sups, d.sups[si++]);
        }
    }
    if (passes > 0 && src.type != KX_TYPE_LTTRIMESH && src.type != KX_TYPE_LTNURBSURF)
        d.SetListCount(1, passes);
    int32_t *sizes = nullptr;
    if (d.inList || !d.listCounts.empty()) {
        const int nl = std::max<int>(kx_NVLLists(src.type), static_cast<int>(d.listCounts.size()));
        if (nl > 0) {
            sizes = static_cast<int32_t *>(std::calloc(size_t(nl), sizeof(int32_t)));
            for (int i = 0; i < nl && i < static_cast<int>(d.listCounts.size()); ++i)
                sizes[i] = d.listCounts[i];
        }
    }
    for (int32_t v : d.ints)
        kx_AppendToSDAI(&arrays.ints, v);
    for (const QByteArray &s : d.strs)
        kx_AppendToSDAS(&arrays.strs, s.constData());
    return sizes;
}

QString CreationRefusal(int type, int code) {
    return QStringLiteral("%1 could not be created:\n%2").arg(TypeName(type), GetKernelErrorText(code));
}

} // namespace

kx_OBJ ObjectEditor::BuildObject(int type, QString *reason) {
    kx_MODEL model = m_doc.Model();
    if (!model) return nullptr;
    if (type <= 0 || !kx_GetTypeName(type) || !kx_IsSupportedType(type)) {
        m_doc.Host().Beep(kAskWarning);
        if (reason)
            *reason =
                QStringLiteral("%1 is not a supported entity\n in this program version").arg(TypeName(type));
        return nullptr;
    }
    m_lastCreated = type;

    CreationSource src;
    src.model = model;
    src.type = type;
    src.cls = kx_GetTypeClass(type);
    src.sub = kx_GetTypeSubClass(type);
    src.typeName = kx_GetTypeName(type);
    for (const auto &r : m_pending)
        if (r->working && r->working != r->object) src.workingCopies.push_back(r->working);
    // The current selection set: while a support pick waits, the picks.
    HandleList selection;
    m_doc.GetSelectionArray(selection, 1, 1);
    src.cand = Candidates(selection);
    src.n = static_cast<int>(src.cand.size());
    src.tmpl = TemplateObject(src);
    src.sameSub = src.tmpl && SubClassOf(src.tmpl) == src.sub;

    const QByteArray wanted = NewObjectName(src, m_prefix);
    if (const int code = kx_ValidObjectName(model, wanted.constData())) {
        if (reason) *reason = CreationRefusal(type, code);
        return nullptr;
    }
    const int vis = DefaultVisibility(src);
    const int layer = m_doc.CurrentLayer();
    const double unitWt = src.tmpl ? kx_GetObjectUnitWt(src.tmpl) : 0.0;
    const int colour = DefaultColour(src);

    Draft d;
    LeadingValues(src, d);
    WalkTemplate(src, RememberedSupports{LastPlaneSupport(), LastFrameSupport()}, d);
    if (d.badDefault)
        m_doc.Host().Ask(QStringLiteral("Bad default in VZWEDIT.RC2; trapped in CVzfDoc::CreateObject."));
    TypeSpecificValues(src, d);

    CreationArrays arrays;
    int32_t *sizes = PackArrays(src, d, arrays);
    kx_OBJ object = kx_ObjectConstruct(model, wanted.constData(), type, colour, vis, layer, unitWt, nullptr,
                                       0, &arrays.ints, &arrays.sups, &arrays.strs, sizes);
    if (!object) {
        // The construction refused: say why, in the kernel's words.
        int code = kx_ValidObjectName(model, wanted.constData());
        if (code == 0) code = KX_ERR_OUT_OF_MEMORY;
        if (reason) *reason = CreationRefusal(type, code);
        return nullptr;
    }
    return object;
}

// ------------------------------------------------------------ edits

bool SupportMakesCycle(kx_OBJ object, kx_OBJ support) {
    if (!object || !support || kx_IsSystemObject(object) || kx_IsSystemObject(support)) return false;
    return support == object || kx_IsAncestor(support, object) != 0;
}

kx_OBJ ObjectEditor::MakeWorkingCopy(kx_OBJ object) {
    kx_CallbackFn saved = kx_GetCallback(KXCB_OBJECT_ERROR);
    kx_SetCallback(KXCB_OBJECT_ERROR, nullptr);
    kx_OBJ copy = kx_CopyObject(object, kx_MakeTempName(kx_GetObjectModel(object)));
    if (copy) {
        kx_SetObjectFormatted(copy, 0);
        SetObjectNick(copy, NameOf(object));
    }
    kx_SetCallback(KXCB_OBJECT_ERROR, saved);
    return copy;
}

bool ObjectEditor::ApplyWorkingCopy(kx_OBJ &object, kx_OBJ &copy, int level) {
    kx_MODEL model = kx_GetObjectModel(object);
    const int oldError = kx_GetObjectError(object);
    const QByteArray nick = GetObjectNick(copy).toLatin1();
    kx_SetObjectFormatted(copy, 1);
    s_AttributeDef *def = nullptr;
    if (kx_FindAttribute(model, "__Nick", &def) == 0 && def) kx_DeleteAttribute(copy, def);
    if (level == kPropertiesChanged) {
        // A record kept as the file's text refuses a change of its head.
        const bool kept = kx_HasSyntaxError(object) != 0;
        int refused = 0;
        if (nick != QByteArray(kx_GetObjectName(object)))
            refused |= kx_SetObjectName(object, nick.constData());
        refused |= kx_SetObjectColor(object, kx_GetObjectColor(copy));
        refused |= kx_SetObjectVis(object, kx_GetObjectVis(copy));
        refused |= kx_SetObjectUnitWt(object, kx_GetObjectUnitWt(copy));
        if (!kept) kx_SetObjectRemark(object, kx_GetObjectRemark(copy));
        refused |= kx_SetObjectLocked(object, kx_GetObjectLocked(copy));
        refused |= kx_SetObjectLayer(object, kx_GetObjectLayer(copy));
        if (kept && refused) TellKeptRecords({object});
        kx_ObjectDestroy(copy);
        copy = nullptr;
        kx_InvalidateObject(object);
    } else if (level == kDefinitionChanged) {
        // The remembered supports follow the replacement under the working
        // copy's name, and then the name the copy takes here.
        const QByteArray working = NameOf(copy);
        if (!kx_ReplaceObject(object, copy, KX_REPLACE_SWAP_PLACE)) {
            // Refused: the copy stands on one of the object's dependents, so
            // it would stand on itself. The object stays as it was.
            kx_ObjectDestroy(copy);
            copy = nullptr;
            m_doc.Host().Beep(kAskWarning);
            m_doc.Host().Ask(QStringLiteral("%1 %2 could not be changed:\n%3")
                                 .arg(TypeName(kx_GetObjectType(object)), NameOf(object),
                                      GetKernelErrorText(KX_ERR_CYCLIC_DEPENDENCY)),
                             QString(), kAskWarning);
            return false;
        }
        object = copy;
        copy = nullptr;
        kx_SetObjectName(object, nick.constData());
        for (QByteArray *remembered : {&m_lastPlane, &m_lastFrame})
            if (*remembered == working) *remembered = NameOf(object);
    }
    if (oldError == KX_ERR_NAME_IN_USE && kx_ValidObjectName(model, nick.constData()) != 0) {
        kx_ClearObjectError(object);
        const QString remark = QString::fromLatin1(kx_GetObjectRemark(object) ? kx_GetObjectRemark(object) : "");
        const QStringList pieces = remark.split(QLatin1Char('"'), Qt::SkipEmptyParts);
        kx_SetObjectRemark(object, pieces.size() > 1 ? pieces[1].toLatin1().constData() : nullptr);
    }
    return true;
}

int ObjectEditor::EditObject(kx_OBJ object, bool creating) {
    EditLocation location;
    if (!object) return kEditCancel;
    if (kx_IsSystemObject(object)) {
        m_doc.Host().Beep(kAskInformation);
        return kEditCancel;
    }
    if (kx_GetObjectType(object) == KX_TYPE_VARIABLE) return EditVariableObject(object, creating);
    if (kx_GetObjectType(object) == KX_TYPE_FORMULA || kx_GetObjectType(object) == -1) {
        kx_OBJ formula = object;
        return EditFormulaObject(formula, creating);
    }
    if (!creating) {
        const int type = kx_GetObjectType(object);
        kx_OBJ host = nullptr;
        double p[3];
        if ((type == KX_TYPE_RELPOINT || type == KX_TYPE_POLARRELPT) && kx_EvalPoint(object, p)) {
            location.kind = 3.0;
            std::copy(p, p + 3, location.values);
        } else if ((type == KX_TYPE_RELBEAD || type == KX_TYPE_RELRING) && kx_EvalBead(object, &host, &p[0])) {
            location.kind = 1.0;
            location.values[0] = p[0];
        } else if (type == KX_TYPE_RELMAGNET && kx_Magnet(object, &host, &p[0], &p[1])) {
            location.kind = 2.0;
            location.values[0] = p[0];
            location.values[1] = p[1];
        } else if (type == KX_TYPE_RELSEED && kx_EvalSeed(object, &host, p)) {
            location.kind = 3.0;
            std::copy(p, p + 3, location.values);
        }
    }
    return EditSingleObject(object, 0, nullptr, -1, creating, nullptr, location, kNoChange);
}

int ObjectEditor::EditSingleObject(kx_OBJ object, int mode, kx_OBJ working, int field, bool creating,
                                   const HandleList *picked, EditLocation location, int level) {
    if (mode == 0) {
        if (!creating && kx_GetObjectClass(object) == KX_CLASS_POINT) kx_ForceValidTable(object);
        working = creating ? object : MakeWorkingCopy(object);
        if (!working) return kEditCancel;
        level = kNoChange;
        field = -1;
    } else if (mode == 1 && picked) {
        // The picked supports are already in the field (AcceptSupports).
        level = kDefinitionChanged;
    }

    SingleEditOutcome outcome;
    ObjectEditUi *ui = g_ui;
    if (ui && ui->Interactive()) {
        // The objects of the open dialog are followed: one destroyed while
        // the dialog is open ends the edit when the dialog closes.
        const OpenEdit saved = m_open;
        m_open = {object, working, false};
        outcome = ui->EditSingle(m_doc, working, creating, mode == 1 ? field : -1, location);
        const OpenEdit now = m_open;
        m_open = saved;
        if (now.gone) {
            if (now.working && now.working != now.object) kx_ObjectDestroy(now.working);
            if (now.object && creating) kx_ObjectDestroy(now.object);
            return kEditCancel;
        }
        // Replaced while the dialog was open: the edit goes on with the new.
        object = now.object;
        working = now.working;
    } else {
        outcome.result = kEditOk;
    }

    switch (outcome.result) {
    case kEditOk:
        return Finish(object, working, creating, std::max(level, outcome.level));
    case kEditPickSupports:
        PushRequest(object, working, outcome.field, creating, std::max(level, outcome.level), location);
        return kEditPickSupports;
    case kEditCancel:
        kx_ObjectDestroy(working);
        return kEditCancel;
    default:
        // Any other result changes nothing.
        if (!creating) kx_ObjectDestroy(working);
        return outcome.result;
    }
}

int ObjectEditor::Finish(kx_OBJ object, kx_OBJ working, bool creating, int level) {
    QString verb = QStringLiteral("Editing");
    if (creating) {
        level = kDefinitionChanged;
        kx_SetObjectFormatted(object, 1);
        verb = QStringLiteral("Creating");
        // The new object is selected into the current set: the general set
        // starts afresh with it; a pick waiting in the supports set takes
        // it when it passes that set's filters.
        if (!m_doc.SupportsSetIsCurrent()) m_doc.GetCurrentSelectionSet()->clear();
    } else if (level > kNoChange) {
        if (!ApplyWorkingCopy(object, working, level)) return kEditCancel;
    }
    const QString history = QStringLiteral("%1 %2 %3 %4")
                                .arg(verb, TypeName(kx_GetObjectType(object)), NameOf(object),
                                     !creating && level == kNoChange ? QStringLiteral("(no change)") : QString());
    if (level == kNoChange) {
        m_doc.WriteHistory(history);
        kx_ObjectDestroy(working);
        return kEditOk;
    }
    bool selected = false;
    if (creating) {
        if (m_doc.IsSupportPickPending()) m_doc.UpdateExcludedSupports();
        selected = m_doc.SelectObject(object, m_doc.IsSupportPickPending() ? 0 : 1) != 0;
    }
    EditTransaction tx(m_doc, history, creating ? 12 : HINT_MODEL_CHANGED);
    if (level == kPropertiesChanged) kx_InvalidateObject(object);
    else tx.Touch(object);
    if (selected) m_doc.RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    tx.Commit();
    m_doc.SetLastEdited(object);
    // A new object the kernel finds suspicious (a gap between components,
    // degree-1 breaklines) is named at once, while the user still knows
    // what was just made. Scripts are not stopped by the box.
    if (creating && g_ui && g_ui->Interactive()) {
        const QString warning = DescribeOpenWarning(object);
        if (!warning.isEmpty()) {
            m_doc.Host().Beep(kAskWarning);
            m_doc.Host().Ask(QStringLiteral("WARNING\n") + warning, QString(), kAskWarning);
        }
    }
    return kEditOk;
}

int ObjectEditor::EditFormulaObject(kx_OBJ &formula, bool creating) {
    ObjectEditUi *ui = g_ui;
    if (!ui || !ui->Interactive()) {
        // Nothing to ask: a new Formula is kept as it was built.
        return creating ? Finish(formula, formula, true, kDefinitionChanged) : kEditOk;
    }
    const FormulaFields before = [&] {
        FormulaFields f = ReadFormulaFields(formula);
        if (creating) f.expression.clear();
        return f;
    }();
    FormulaFields fields = before;
    for (;;) {
        const OpenEdit saved = m_open;
        m_open = {formula, nullptr, false};
        const int r = ui->EditFormula(m_doc, formula, creating, fields);
        const OpenEdit now = m_open;
        m_open = saved;
        if (now.gone) return kEditCancel;
        if (r != kEditOk) {
            if (creating) kx_ObjectDestroy(formula);
            return kEditCancel;
        }
        const QString refusal = ApplyFormulaEdit(m_doc, formula, before, fields, creating);
        if (refusal.isEmpty()) {
            m_doc.SetLastEdited(formula);
            return kEditOk;
        }
        // The old Formula is kept; the dialog comes back with the message.
        m_doc.Host().Ask(refusal, QStringLiteral("Formula"), kAskWarning);
    }
}

int ObjectEditor::EditVariableObject(kx_OBJ variable, bool creating) {
    ObjectEditUi *ui = g_ui;
    if (!ui || !ui->Interactive()) return creating ? Finish(variable, variable, true, kDefinitionChanged) : kEditOk;
    const VariableFields before = ReadVariableFields(variable);
    VariableFields fields = before;
    for (;;) {
        const OpenEdit saved = m_open;
        m_open = {variable, nullptr, false};
        const int r = ui->EditVariable(m_doc, variable, creating, fields);
        const OpenEdit now = m_open;
        m_open = saved;
        if (now.gone) return kEditCancel;
        if (r != kEditOk) {
            if (creating) kx_ObjectDestroy(variable);
            return kEditCancel;
        }
        const QString refusal = ApplyVariableEdit(m_doc, variable, before, fields, creating);
        if (refusal.isEmpty()) return kEditOk;
        m_doc.Host().Ask(refusal, QStringLiteral("Variable"), kAskWarning);
    }
}

int ObjectEditor::EditAttributes() {
    // The current set: the supports set while a pick has made it current.
    // Objects in error are left out, but for a name already in use, which
    // the edit is there to mend.
    HandleList set;
    m_doc.GetSelectionArray(set, 1, 0);
    std::vector<kx_OBJ> objects;
    for (kx_OBJ o : set)
        if (o) objects.push_back(o);
    if (objects.empty()) return 0;
    m_doc.UpdateViewsAndItems(nullptr, 17, nullptr);
    const int r = objects.size() == 1 ? EditObject(objects[0], false) : EditMultipleObjects(objects);
    m_doc.UpdateViewsAndItems(nullptr, 18, nullptr);
    return r;
}

int ObjectEditor::EditMultipleObjects(const std::vector<kx_OBJ> &objects) {
    std::vector<kx_OBJ> copies;
    for (kx_OBJ o : objects) copies.push_back(MakeWorkingCopy(o));
    std::vector<int> levels(objects.size(), kNoChange);
    int result = kEditOk;
    if (g_ui && g_ui->Interactive()) result = g_ui->EditMultiple(m_doc, copies, levels);
    if (result != kEditOk) {
        for (kx_OBJ c : copies) kx_ObjectDestroy(c);
        return result;
    }
    BusyScope busy(m_doc.Host());
    QString line = QStringLiteral("Multiple edit");
    bool any = std::any_of(levels.begin(), levels.end(), [](int l) { return l > kNoChange; });
    std::vector<kx_OBJ> touched, keptRecords;
    if (any) line += QStringLiteral("; changing:");
    int lineLength = static_cast<int>(line.size()) + 10;
    for (size_t i = 0; i < objects.size(); ++i) {
        kx_OBJ o = objects[i], c = copies[i];
        if (levels[i] > kNoChange && c) {
            int refused = kx_SetObjectLayer(o, kx_GetObjectLayer(c));
            refused |= kx_SetObjectUnitWt(o, kx_GetObjectUnitWt(c));
            refused |= kx_SetObjectColor(o, kx_GetObjectColor(c));
            refused |= kx_SetObjectVis(o, kx_GetObjectVis(c));
            if (refused && kx_HasSyntaxError(o)) keptRecords.push_back(o);
            int32_t div[8];
            int count = 0;
            if (kx_GetObjectDivisions(c, div, &count)) kx_SetObjectDivisions(o, div, count);
            int32_t orient = 0;
            if (kx_GetObjectOrient(c, &orient)) kx_SetObjectOrient(o, orient);
            kx_SetObjectLocked(o, kx_GetObjectLocked(c));
            const QString entry = QStringLiteral(" %1 %2%3")
                                      .arg(TypeName(kx_GetObjectType(o)), NameOf(o),
                                           i + 1 < objects.size() ? QStringLiteral(",") : QString());
            if (lineLength + entry.size() > 72) {
                line += QStringLiteral("\n        ");
                lineLength = 9;
            }
            line += entry;
            lineLength += static_cast<int>(entry.size());
        }
        kx_ObjectDestroy(c);
        if (levels[i] == kPropertiesChanged) kx_InvalidateObject(o);
        else if (levels[i] == kDefinitionChanged) touched.push_back(o);
        if (levels[i] > kNoChange) m_doc.SetLastEdited(o);
    }
    if (!any) {
        m_doc.WriteHistory(line + QStringLiteral(" (no change)"));
        return kEditOk;
    }
    EditTransaction tx(m_doc, line, HINT_MODEL_CHANGED);
    for (kx_OBJ o : touched) tx.Touch(o);
    tx.Commit();
    TellKeptRecords(keptRecords);
    return kEditOk;
}

// ------------------------------------------------------------ support picks

void ObjectEditor::PushRequest(kx_OBJ object, kx_OBJ working, int field, bool creating, int level,
                               const EditLocation &location) {
    auto req = std::make_unique<PendingEdit>();
    req->object = object;
    req->working = working;
    req->field = field;
    req->creating = creating;
    req->levelBefore = level;
    req->location = location;
    const int type = kx_GetObjectType(working);
    if (field == -2) {
        // A curve's or snake's relabel support: the first support.
        req->several = false;
        req->letter = 'v';
        req->supportPosition = 1;
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(working, 0, &s);
        if (s) req->supports.push_back(s);
        PendingEdit &r = *req;
        m_pending.push_back(std::move(req));
        const double where[4] = {r.location.kind, r.location.values[0], r.location.values[1], r.location.values[2]};
        r.linked = true;
        m_doc.PushSupportRequest([](CVzfDoc *doc, kx_OBJ, int result, kx_OBJ, int, int, HandleList *,
                                    const double *) { doc->Editor().OnSupportRequestEnded(result); },
                                 r.object, r.working, r.field, r.letter, 0, r.creating ? 1 : 0, &r.supports,
                                 where, QStringLiteral("Relabel"));
        return;
    }
    const auto lines = TemplateLines(type);
    bool earlierList = false;
    for (int i = 0; i < field && i < static_cast<int>(lines.size()); ++i)
        if (lines[i].letters.contains(QLatin1Char('('))) earlierList = !lines[i].letters.contains(QLatin1Char(')'));
    const QString letters = field >= 0 && field < static_cast<int>(lines.size()) ? lines[field].letters : QString();
    req->several = letters.startsWith(QLatin1Char('(')) || earlierList;
    req->letter = KindLetter(letters);
    // The field's first support: after the header supports of the class
    // (a curve's relabel) and the supports of the lines before it.
    const int header = kx_GetTypeClass(type) == KX_CLASS_CURVE ? 1 : 0;
    req->supportPosition = header + CountSupportsBefore(type, field) + 1;
    const int nsup = kx_NUnrealSupports(working);
    for (int k = req->supportPosition; k <= nsup; ++k) {
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(working, k - 1, &s);
        if (s) req->supports.push_back(s);
        if (!req->several) break;
    }
    // The document's request makes the supports set current, so a pick in
    // a view lands in it, and shows the prompt in the status bar.
    PendingEdit &r = *req;
    m_pending.push_back(std::move(req));
    const double where[4] = {r.location.kind, r.location.values[0], r.location.values[1], r.location.values[2]};
    r.linked = true;
    m_doc.PushSupportRequest(
        [](CVzfDoc *doc, kx_OBJ, int result, kx_OBJ, int, int, HandleList *, const double *) {
            doc->Editor().OnSupportRequestEnded(result);
        },
        r.object, r.working, r.field, r.letter, r.several ? 1 : 0, r.creating ? 1 : 0, &r.supports, where,
        field >= 0 && field < static_cast<int>(lines.size()) ? lines[field].label : QString());
}

void ObjectEditor::DropLink(PendingEdit &req) {
    if (!req.linked) return;
    req.linked = false;
    m_doc.DropSupportRequest(&req.supports);
}

int ObjectEditor::OnSupportRequestEnded(int result) {
    PendingEdit *cur = Current();
    if (!cur || !cur->linked) return 0;
    cur->linked = false;
    m_ended = result == 1 ? AcceptSupports() : CancelSupports();
    return m_ended;
}

bool ObjectEditor::DeliverPick(kx_OBJ object) {
    PendingEdit *req = Current();
    if (!req || !object || kx_HasSyntaxError(object)) return false;
    if (req->letter && !kx_CanServeAs(object, req->letter, 0)) return false;
    if (object == req->working || object == req->object) return false;
    if (!req->several || (req->supports.size() == 1 && req->supports[0] == kx_INVALIDOBJECT)) req->supports.clear();
    req->supports.push_back(object);
    m_doc.RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    return true;
}

void ObjectEditor::ReleaseOrphans() {
    // By name in the document's model of the moment: a model reloaded in
    // the meantime took its copies with it.
    std::vector<QByteArray> orphans;
    orphans.swap(m_orphans);
    for (const QByteArray &name : orphans) {
        kx_OBJ o = Remembered(name);
        if (o && !kx_GetObjectFormatted(o) && kx_NDependents(o) == 0) kx_ObjectDestroy(o);
    }
}

std::unique_ptr<PendingEdit> ObjectEditor::PopRequest() {
    ReleaseOrphans();
    std::unique_ptr<PendingEdit> req = std::move(m_pending.back());
    m_pending.pop_back();
    return req;
}

bool ObjectEditor::ReplaceListSupports(const PendingEdit &req) {
    kx_OBJ refused = nullptr;
    int rc = 0;
    for (kx_OBJ s : req.supports)
        if (SupportMakesCycle(req.object, s)) {
            rc = KX_ERR_CYCLIC_DEPENDENCY;
            refused = s;
            break;
        }
    if (rc == 0) {
        // Tried first on a copy that neither the document nor the undo
        // journal sees: a support refused part way leaves the field as it was.
        const int callbacks = kx_SetCallbacksEnabled(0);
        const int suspended = kx_UndoSuspend(1);
        kx_OBJ trial = kx_CopyObject(req.working, kx_MakeTempName(kx_GetObjectModel(req.working)));
        if (trial) {
            rc = ApplyListSupports(trial, req, false, &refused);
            kx_ObjectDestroy(trial);
        }
        kx_UndoSuspend(suspended);
        kx_SetCallbacksEnabled(callbacks);
    }
    if (rc != 0) {
        m_doc.Host().Beep(kAskWarning);
        m_doc.Host().Ask(
            QStringLiteral("%1 cannot be a support of %2:\n%3\nThe supports were not changed.")
                .arg(refused ? CVzfDoc::ObjectTypeAndName(refused) : QStringLiteral("A pick"),
                     TypeName(kx_GetObjectType(req.working)) + QLatin1Char(' ') + GetObjectNick(req.working),
                     SetterRefusalText(rc)),
            QString(), kAskWarning);
        return false;
    }
    ApplyListSupports(req.working, req, true, &refused);
    return true;
}

int ObjectEditor::ApplyListSupports(kx_OBJ w, const PendingEdit &req, bool tell, kx_OBJ *refused) {
    const int type = kx_GetObjectType(w);
    const auto lines = TemplateLines(type);
    const bool known = req.field >= 0 && req.field < static_cast<int>(lines.size());
    const QString letters = known ? lines[size_t(req.field)].letters : QString();
    const QString label = known ? lines[size_t(req.field)].label : QString();
    // The list the field edits: a type may have several (a TMTrim1's snakes,
    // then its magnets), each opened by its own field.
    int list = -1;
    for (int i = 0; i <= req.field && i < static_cast<int>(lines.size()); ++i)
        list += static_cast<int>(lines[size_t(i)].letters.count(QLatin1Char('(')));
    list = std::max(list, 0);
    const int members = kx_GetObjectVLListItemSize(w, list);
    const int m = static_cast<int>(req.supports.size());
    if (kx_NVLLists(type) < 1 || members < 1 || members > 2) {
        // Supports that are no list of items: the field's supports replaced.
        const int nsup = kx_NUnrealSupports(w);
        for (int k = nsup; k >= req.supportPosition; --k) {
            kx_OBJ s = nullptr;
            if (kx_GetObjectUnrealSup(w, k - 1, &s) == 0 && s) kx_RemoveSupport(w, s, 1);
        }
        for (kx_OBJ s : req.supports)
            if (const int rc = kx_AddSupport(w, s)) {
                *refused = s;
                return rc;
            }
        return 0;
    }
    // The list's items carry a real after the support (weights or end
    // parameter values) when its header has no closing parenthesis.
    const bool paired = members == 2 && !letters.contains(QLatin1Char(')'));
    const int k = req.supportPosition - 1;
    const int n = (type == KX_TYPE_OBJECTLIST ? kx_NSupports(w) : kx_NUnrealSupports(w)) - k;
    std::vector<double> reals;
    if (paired) {
        const int total = kx_NRealsAndRealSups(w);
        for (int i = std::max(0, total - n); i < total; ++i) {
            kx_OBJ source = nullptr;
            double v = 0.0;
            kx_GetObjectRealOrRealSupport(w, i, &source, &v);
            reals.push_back(v);
        }
    }
    int32_t size = 0;
    kx_GetObjectVLListSize(w, list, &size);
    for (int i = size - 1; i >= 0; --i) kx_RemoveObjectVLListItem(w, list, i);
    if (const int e = kx_IsLegalNumSupports(type, m); e && tell) {
        m_doc.Host().Beep(kAskWarning);
        m_doc.Host().Ask(QStringLiteral("WARNING: You have selected %1 %2.\nThis will cause geometry error %3:\n")
                                 .arg(m)
                                 .arg(label)
                                 .arg(e) +
                             GetKernelErrorText(e),
                         QString(), kAskWarning);
    }
    const bool ends = type == KX_TYPE_POLYGRAPH || type == KX_TYPE_POLYCURVE || type == KX_TYPE_POLYSNAKE ||
                      type == KX_TYPE_POLYSURF;
    const QString word = ends ? QStringLiteral("end parameter values") : QStringLiteral("weights");
    if (m == n) {
        if (paired && !req.creating && tell)
            m_doc.Host().Ask(QStringLiteral("NOTE: If supports changed, you may need\n to edit %1.").arg(word), QString(),
                             kAskWarning);
    } else if (paired) {
        // Another number of supports: the reals start again from the type's
        // defaults for that number.
        if (!req.creating && tell)
            m_doc.Host().Ask(
                QStringLiteral("NOTE: The number of supports changed; %1\nare being reset to default values.").arg(word),
                QString(), kAskWarning);
        reals.assign(size_t(std::max(m, 0)), 0.0);
        s_Array defaults;
        kx_InitializeArray(&defaults, 1);
        if (m > 0 && kx_DefaultAttachedReals(type, m, &defaults) && defaults.data && kx_NDims(&defaults) == 1)
            for (int i = 0; i < m && i <= kx_UBound(&defaults, 1); ++i) reals[size_t(i)] = static_cast<double *>(defaults.data)[i];
        kx_Redim(&defaults, 0);
    }
    for (int i = 0; i < m; ++i) {
        VLListItemMember support{}, real{};
        support.kind = 2;
        support.value.item.kind = KXRS_SUPPORT;
        support.value.item.value.obj = req.supports[size_t(i)];
        real.kind = 2;
        real.value.item.kind = KXRS_LITERAL;
        real.value.item.value.real = paired && size_t(i) < reals.size() ? reals[size_t(i)] : 0.0;
        VLListItemMember *both[2] = {&support, &real};
        const SDAVLListItemMembers item{members, both};
        if (const int rc = kx_SetObjectVLListItem(w, list, i, &item)) {
            *refused = req.supports[size_t(i)];
            return rc;
        }
    }
    return 0;
}

void ObjectEditor::ReplaceOneSupport(const PendingEdit &req) {
    kx_OBJ w = req.working;
    const int type = kx_GetObjectType(w);
    kx_OBJ current = nullptr;
    kx_GetObjectUnrealSup(w, 0, &current);
    kx_OBJ chosen = req.supports.front();
    const bool relative = type == KX_TYPE_RELPOINT || type == KX_TYPE_POLARRELPT || type == KX_TYPE_RELBEAD ||
                          type == KX_TYPE_RELRING || type == KX_TYPE_RELMAGNET || type == KX_TYPE_RELSEED;
    // A relative object whose support changes may keep where it is.
    if (relative && req.supportPosition == 1 && !req.creating && current && current != kx_INVALIDOBJECT &&
        current != chosen && req.location.kind > 0.0) {
        const char *kind = type == KX_TYPE_RELBEAD ? "bead"
                           : type == KX_TYPE_RELRING ? "ring"
                           : type == KX_TYPE_RELMAGNET ? "magnet"
                           : type == KX_TYPE_RELSEED ? "seed"
                                                     : "point";
        const QString what = kx_IsSystemObject(req.object)
                                 ? QString::fromLatin1(kx_SystemObjectName(req.object))
                                 : TypeName(type) + QLatin1Char(' ') + GetObjectNick(w);
        const int answer = m_doc.Host().Ask(
            QStringLiteral("Changing to a new supporting %1\n    for %2 .\n").arg(QString::fromLatin1(kind), what) +
                QStringLiteral("Do you want to preserve absolute location?\n\n") +
                QStringLiteral("Click <Yes> to preserve the absolute location.\n") +
                QStringLiteral("Click <No> to preserve the offsets."),
            QString(), kAskYesNo | kAskQuestion);
        kx_SetObjectUnreal(w, 0, chosen);
        if (answer == kAnswerYes) {
            const double *saved = req.location.values;
            kx_OBJ host = nullptr;
            double p[3] = {0.0, 0.0, 0.0};
            if (type == KX_TYPE_RELPOINT || type == KX_TYPE_POLARRELPT) {
                if (kx_EvalPoint(chosen, p)) {
                    double d[3] = {saved[0] - p[0], saved[1] - p[1], saved[2] - p[2]};
                    if (type == KX_TYPE_POLARRELPT) {
                        double polar[3];
                        kx_Cartesian2Polar(d, &polar[0], &polar[1], &polar[2]);
                        std::copy(polar, polar + 3, d);
                    }
                    for (int i = 0; i < 3; ++i) kx_SetObjectRealConstant(w, i, d[i]);
                }
            } else if (type == KX_TYPE_RELBEAD || type == KX_TYPE_RELRING) {
                if (kx_EvalBead(chosen, &host, &p[0])) kx_SetObjectRealConstant(w, 0, saved[0] - p[0]);
            } else if (type == KX_TYPE_RELMAGNET) {
                if (kx_Magnet(chosen, &host, &p[0], &p[1])) {
                    kx_SetObjectRealConstant(w, 0, saved[0] - p[0]);
                    kx_SetObjectRealConstant(w, 1, saved[1] - p[1]);
                }
            } else if (kx_EvalSeed(chosen, &host, p)) {
                for (int i = 0; i < 3; ++i) kx_SetObjectRealConstant(w, i, saved[i] - p[i]);
            }
        }
        return;
    }
    kx_SetObjectUnreal(w, req.supportPosition - 1, chosen);
}

int ObjectEditor::AcceptSupports() {
    PendingEdit *cur = Current();
    if (!cur) return 0;
    if (cur->supports.empty()) {
        m_doc.Host().Beep(kAskWarning);
        return 0;
    }
    if (cur->linked && m_doc.IsSupportPickPending()) {
        // The document's request ends first and calls back here.
        m_ended = 0;
        m_doc.OnAcceptSupportsSet();
        return m_ended;
    }
    std::unique_ptr<PendingEdit> req = PopRequest();
    kx_OBJ w = req->working;
    // The picked supports replace the field's: one, or the field's list from
    // its first support on.
    if (req->several) {
        if (!ReplaceListSupports(*req)) {
            // Refused: the edit goes on with the field as it was.
            HandleList none;
            return EditSingleObject(req->object, 2, w, -1, req->creating, &none, req->location,
                                    req->levelBefore);
        }
    } else {
        ReplaceOneSupport(*req);
    }
    kx_InvalidateObject(w);
    HandleList picked = req->supports;
    return EditSingleObject(req->object, 1, w, req->field, req->creating, &picked, req->location, kDefinitionChanged);
}

int ObjectEditor::CancelSupports() {
    if (m_pending.empty()) return 0;
    if (Current()->linked && m_doc.IsSupportPickPending()) {
        m_ended = 0;
        m_doc.OnCancelSupportsSet();
        return m_ended;
    }
    std::unique_ptr<PendingEdit> req = PopRequest();
    HandleList picked;
    return EditSingleObject(req->object, 2, req->working, -1, req->creating, &picked, req->location,
                            req->levelBefore);
}

bool ObjectEditor::IsBeingEdited(kx_OBJ object) const {
    for (const auto &r : m_pending)
        if (r->object == object) return true;
    return false;
}

bool ObjectEditor::IsUsedByPendingEdit(kx_OBJ object) const {
    for (const auto &r : m_pending) {
        if (std::find(r->supports.begin(), r->supports.end(), object) != r->supports.end()) return true;
        const int n = kx_NSupports(r->working);
        for (int i = 0; i < n; ++i) {
            kx_OBJ s = nullptr;
            if (kx_GetObjectSup(r->working, i, &s) == 0 && s == object) return true;
        }
    }
    return false;
}

bool ObjectEditor::IsOutsideEditChain(const QString &name) const {
    for (const auto &r : m_pending)
        if (NameOf(r->creating ? r->object : r->working) == name ||
            (!r->creating && NameOf(r->object) == name))
            return false;
    return true;
}

// ------------------------------------------------------------ kernel events

// The document holds its editor through what it tells it of objects; the
// editor is made here, where its type is known.
ObjectEditor &CVzfDoc::Editor() {
    if (!m_editor) m_editor = std::make_unique<ObjectEditor>(*this);
    return static_cast<ObjectEditor &>(*m_editor);
}

void ObjectEditor::OnObjectDestroyed(kx_OBJ object) {
    if (m_open.object == object || m_open.working == object) {
        m_open.gone = true;
        if (m_open.object == object) m_open.object = nullptr;
        if (m_open.working == object) m_open.working = nullptr;
    }
    m_orphans.erase(std::remove(m_orphans.begin(), m_orphans.end(), NameOf(object)), m_orphans.end());
    if (Remembered(m_lastPlane) == object) m_lastPlane.clear();
    if (Remembered(m_lastFrame) == object) m_lastFrame.clear();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        PendingEdit &r = **it;
        r.supports.erase(std::remove(r.supports.begin(), r.supports.end(), object), r.supports.end());
        // A request whose edited or working object is gone has nothing left
        // to resume: it is dropped (its working copy, when it is not the one
        // going, is destroyed by the caller of the edit's end).
        if (r.object == object || r.working == object) {
            // The handler may not destroy objects itself: the working copy
            // left behind goes once the change that took the object is
            // over (it would stay drawn and pickable in the model).
            if (!r.creating && r.working != object) {
                if (m_orphans.empty())
                    QMetaObject::invokeMethod(
                        &m_doc, [this] { ReleaseOrphans(); }, Qt::QueuedConnection);
                m_orphans.push_back(NameOf(r.working));
            }
            DropLink(r);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
}

void ObjectEditor::OnObjectReplaced(kx_OBJ oldObject, kx_OBJ newObject) {
    if (Remembered(m_lastPlane) == oldObject) m_lastPlane = NameOf(newObject);
    if (Remembered(m_lastFrame) == oldObject) m_lastFrame = NameOf(newObject);
    if (m_open.object == oldObject) m_open.object = newObject;
    if (m_open.working == oldObject) m_open.working = newObject;
    for (auto &r : m_pending) {
        std::replace(r->supports.begin(), r->supports.end(), oldObject, newObject);
        // The object of a waiting edit edited again meanwhile: the waiting
        // edit goes on with it (its working copy, when OK'd, comes last).
        if (r->object == oldObject) r->object = newObject;
        if (r->working == oldObject) r->working = newObject;
    }
}

// ------------------------------------------------------------ show, hide

bool ObjectEditor::SetObjectVisible(kx_OBJ object, bool show) {
    if (!object || kx_IsSystemObject(object)) return true;
    const int v = std::abs(kx_GetObjectVis(object));
    return kx_SetObjectVis(object, show ? v : -v) == 0;
}

void ObjectEditor::TellKeptRecords(const std::vector<kx_OBJ> &objects) {
    if (objects.empty()) return;
    QStringList names;
    for (kx_OBJ o : objects) {
        if (names.size() == 10) {
            names << QStringLiteral("...");
            break;
        }
        names << TypeName(kx_GetObjectType(o)) + QLatin1Char(' ') + NameOf(o);
    }
    const QString text =
        (objects.size() == 1 ? QStringLiteral("%1 could not be read from the model file and is kept as its text")
                             : QStringLiteral("%2 objects could not be read from the model file and are kept as "
                                              "their text (%1)"))
            .arg(names.join(QStringLiteral(", ")))
            .arg(objects.size()) +
        QStringLiteral(": the name, colour, visibility and layer stay as that text gives them until the record "
                       "is corrected (Edit/Model File).");
    m_doc.Host().Beep(kAskWarning);
    m_doc.Host().Ask(text, QString(), kAskWarning);
}

namespace {

struct ShowHideRow {
    int id;
    bool show;
    const char *history;
};

const ShowHideRow kShowHideRows[] = {
    {32933, true, "Edit/Show/Selection Set"}, {32932, false, "Edit/Hide/Selection Set"},
    {33238, false, "Edit/Hide/Unselected"},   {33017, true, "Edit/Show/All"},
    {33022, false, "Edit/Hide/All"},          {33018, true, "Edit/Show/Points"},
    {33023, false, "Edit/Hide/Points"},       {33019, true, "Edit/Show/Contours"},
    {33025, false, "Edit/Hide/Contours"},     {33020, true, "Edit/Show/Supports"},
    {33024, false, "Edit/Hide/Supports"},     {33021, true, "Edit/Show/Dependents"},
    {33026, false, "Edit/Hide/Dependents"},   {33256, true, "Edit/Show/Host"},
    {33257, true, "Edit/Show/Guests"},
};

// The handles sorted, for membership tests by binary search.
std::vector<kx_OBJ> SortedHandles(const HandleList &list) {
    std::vector<kx_OBJ> sorted(list.begin(), list.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

std::vector<int> ObjectEditor::ShowHideCommands() {
    std::vector<int> ids;
    for (const ShowHideRow &r : kShowHideRows) ids.push_back(r.id);
    return ids;
}

bool ObjectEditor::ShowHideEnabled(int id) const {
    kx_MODEL model = m_doc.Model();
    if (!model) return false;
    const HandleList &sel = *m_doc.GetCurrentSelectionSet();
    switch (id) {
    case 32933: case 32932: case 33020: case 33024: case 33021: case 33026: return !sel.empty();
    case 33238: {
        // Some shown object on an enabled layer is not selected: surely so
        // once more of them are met than there are selected objects.
        std::vector<kx_OBJ> shown;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_IsOnEnabledLayer(o) && kx_GetObjectVis(o) > 0) {
                shown.push_back(o);
                if (shown.size() > sel.size()) return true;
            }
        const std::vector<kx_OBJ> in = SortedHandles(sel);
        for (kx_OBJ o : shown)
            if (!std::binary_search(in.begin(), in.end(), o)) return true;
        return false;
    }
    case 33256: case 33257: return ShowHostOrGuestsEnabled(id);
    default: return true;
    }
}

bool ObjectEditor::RunShowHide(int id) {
    kx_MODEL model = m_doc.Model();
    if (!model) return false;
    using Row = ShowHideRow;
    const auto &rows = kShowHideRows;
    const Row *row = nullptr;
    for (const Row &r : rows)
        if (r.id == id) row = &r;
    if (!row) return false;
    const HandleList &sel = *m_doc.GetCurrentSelectionSet();
    std::vector<kx_OBJ> targets;
    switch (id) {
    case 32933:
        if (sel.size() == 1 && sel[0] && kx_GetObjectError(sel[0]) != 0) {
            m_doc.Host().Beep(kAskWarning);
            m_doc.Host().Ask(QStringLiteral("%1 %2 is currently invalid.\n( Error no. %3 )")
                                 .arg(TypeName(kx_GetObjectType(sel[0])), NameOf(sel[0]))
                                 .arg(kx_GetErrorNumber(kx_GetObjectError(sel[0]))));
            return true;
        }
        [[fallthrough]];
    case 32932: targets.assign(sel.begin(), sel.end()); break;
    case 33238: {
        std::unordered_set<kx_OBJ> in(sel.begin(), sel.end());
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (!in.count(o) && kx_IsOnEnabledLayer(o) && kx_GetObjectVis(o) > 0) targets.push_back(o);
        if (targets.empty()) return true;
        break;
    }
    case 33017: case 33022: case 33018: case 33023: case 33019: case 33025:
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
            const int cls = kx_GetObjectClass(o);
            if ((id == 33018 || id == 33023) && cls != KX_CLASS_POINT) continue;
            if ((id == 33019 || id == 33025) && cls != KX_CLASS_CONTOURS) continue;
            targets.push_back(o);
        }
        break;
    case 33020: case 33024:
        for (kx_OBJ o : sel)
            for (int i = 0, n = kx_NSupports(o); i < n; ++i) {
                kx_OBJ s = nullptr;
                if (kx_GetObjectSup(o, i, &s) == 0) targets.push_back(s);
            }
        break;
    case 33021: case 33026:
        for (kx_OBJ o : sel)
            for (int i = 0, n = kx_NDependents(o); i < n; ++i) {
                kx_OBJ d = nullptr;
                if (kx_GetObjectDep(o, i, &d) == 0) targets.push_back(d);
            }
        break;
    case 33256: case 33257:
        if (!ShowHostOrGuestsEnabled(id)) return true;
        for (kx_OBJ o : sel) AppendHostsOrGuests(o, id == 33256, targets);
        break;
    default: break;
    }
    EditTransaction tx(m_doc, QString::fromLatin1(row->history), HINT_REDRAW_ALL);
    std::vector<kx_OBJ> keptRecords;
    for (kx_OBJ o : targets)
        if (!SetObjectVisible(o, row->show) && kx_HasSyntaxError(o)) keptRecords.push_back(o);
    tx.Commit();
    TellKeptRecords(keptRecords);
    return true;
}

void ObjectEditor::AppendHostsOrGuests(kx_OBJ object, bool hosts, std::vector<kx_OBJ> &out) {
    if (!object) return;
    if (hosts) {
        for (int level = 1; level <= 3; ++level)
            if (kx_OBJ h = kx_GetObjectHost1(object, level)) out.push_back(h);
        return;
    }
    SDAH guests{0, nullptr};
    for (int i = 0, n = kx_GetAllGuests1(object, &guests); i < n; ++i) out.push_back(kx_GetAtSDAH(&guests, i));
    kx_RedimSDAH(&guests, 0);
}

bool ObjectEditor::ShowHostOrGuestsEnabled(int id) const {
    const HandleList &sel = *m_doc.GetCurrentSelectionSet();
    kx_MODEL model = m_doc.Model();
    if (sel.empty() || !model) return false;
    auto shownIfHidden = [](kx_OBJ f) { return kx_GetObjectVis(f) < 0 && kx_IsOnEnabledLayer(f); };
    // Each selected object asked for its hosts or guests.
    auto askEach = [&] {
        std::vector<kx_OBJ> found;
        for (kx_OBJ o : sel) {
            found.clear();
            AppendHostsOrGuests(o, id == 33256, found);
            if (std::any_of(found.begin(), found.end(), shownIfHidden)) return true;
        }
        return false;
    };
    if (sel.size() * 16 <= size_t(std::max(kx_NObjects(model), 0))) return askEach();
    // A large selection: only a hidden object of an enabled layer can be
    // shown (the menus ask on every selection change, and most models hide
    // few objects).
    std::vector<kx_OBJ> hidden;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (shownIfHidden(o)) hidden.push_back(o);
    if (hidden.empty()) return false;
    if (id == 33257 && hidden.size() < sel.size()) {
        // From the hidden objects' side: a guest of a host of dimension d
        // is a dependent whose host at level d is that host.
        const std::vector<kx_OBJ> in = SortedHandles(sel);
        for (kx_OBJ g : hidden)
            for (int level = 1; level <= 3; ++level) {
                kx_OBJ h = kx_GetObjectHost1(g, level);
                int dim = 0;
                if (h && std::binary_search(in.begin(), in.end(), h) && kx_CanServeAsHost(h, &dim) &&
                    dim == level && kx_IsAncestor(g, h))
                    return true;
            }
        return false;
    }
    return askEach();
}

// ------------------------------------------------------------ deletion

namespace {

// The names a record kept in error as its model text uses after its '/'
// (its supports and reals; the type, its own name and its head stand
// before), split where no name goes on. The kernel links such a record to
// none or only some of the objects it names.
void AddNamesOfKeptRecord(kx_OBJ record, std::unordered_set<std::string> &names) {
    const int size = kx_GetObjectSyntax(record, -1, nullptr);
    if (size <= 0) return;
    std::string text(size_t(size), '\0');
    if (kx_GetObjectSyntax(record, -1, text.data()) != 0) return;
    text.resize(std::strlen(text.c_str()));
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return;
    static const char *const kApart = ".,;:/*?(){}+-^\" \t\r\n";
    size_t at = slash + 1;
    while ((at = text.find_first_not_of(kApart, at)) != std::string::npos) {
        const size_t end = std::min(text.find_first_of(kApart, at), text.size());
        names.insert(text.substr(at, end - at));
        at = end;
    }
}

} // namespace

bool ObjectEditor::NamedByKeptRecord(kx_OBJ object) const {
    kx_MODEL model = m_doc.Model();
    const char *name = object ? kx_GetObjectName(object) : nullptr;
    if (!model || !name || !name[0]) return false;
    std::unordered_set<std::string> names;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (o != object && !kx_IsSystemObject(o) && kx_HasSyntaxError(o)) AddNamesOfKeptRecord(o, names);
    return names.count(name) != 0;
}

int ObjectEditor::CheckSelectionForDelete(std::vector<kx_OBJ> &objects, std::vector<int> &codes) const {
    const HandleList &set = *m_doc.GetCurrentSelectionSet();
    objects.assign(set.begin(), set.end());
    codes.assign(objects.size(), 0);
    std::unordered_set<kx_OBJ> seen;
    for (kx_OBJ &o : objects)
        if (!o || kx_IsSystemObject(o) || !seen.insert(o).second) o = nullptr;
    // A record kept in error as its text (a model text edited, a file read,
    // a Create line) still names its supports: one of them deleted would
    // leave the record naming an object that is gone. Such a support counts
    // as one with a dependent, unless the record goes with it.
    std::unordered_set<std::string> namedByKept;
    if (kx_MODEL model = m_doc.Model(); model && !seen.empty())
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (!kx_IsSystemObject(o) && kx_HasSyntaxError(o) && !seen.count(o)) AddNamesOfKeptRecord(o, namedByKept);
    bool editing = false, blocked = false;
    for (size_t i = 0; i < objects.size(); ++i) {
        kx_OBJ o = objects[i];
        if (!o) continue;
        if (IsBeingEdited(o)) codes[i] += 1;
        for (int d = 0, n = kx_NDependents(o); d < n; ++d) {
            kx_OBJ dep = nullptr;
            if (kx_GetObjectDep(o, d, &dep) == 0 && !seen.count(dep)) {
                codes[i] += 2;
                break;
            }
        }
        if (const char *name = kx_GetObjectName(o);
            !(codes[i] & 2) && name && !namedByKept.empty() && namedByKept.count(name))
            codes[i] += 2;
        // Used by an edit under way; the supports set of a pick is its
        // request's own list, so this covers that set while another is current.
        if (IsUsedByPendingEdit(o)) codes[i] += 4;
        editing = editing || (codes[i] & 1);
        blocked = blocked || (codes[i] & 6);
    }
    return editing ? 1 : blocked ? 2 : 0;
}

int ObjectEditor::AskWithList(const QString &caption, const QString &message, const QString &lines,
                              bool disableCancel) {
    ObjectEditUi *ui = GetObjectEditUi();
    if (ui && ui->Interactive())
        if (const int answer = ui->ShowList(caption, message, lines, disableCancel)) return answer;
    const QString gap = lines.isEmpty() || message.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n");
    return m_doc.Host().Ask(message + gap + lines, caption, disableCancel ? kAskOk : kAskOkCancel);
}

void ObjectEditor::OnEditDelete() {
    std::vector<kx_OBJ> objects;
    std::vector<int> codes;
    if (CheckSelectionForDelete(objects, codes) != 0) {
        int a = 0;
        QString list;
        for (size_t i = 0; i < objects.size(); ++i) {
            if (!codes[i]) continue;
            ++a;
            if (list.size() > 28000) continue;
            list += QStringLiteral("%1  %2  ").arg(TypeName(kx_GetObjectType(objects[i])), NameOf(objects[i]));
            list += codes[i] & 1 ? QStringLiteral("is being edited.\n")
                    : codes[i] & 2 ? QStringLiteral("has 1 or more dependents.\n")
                                   : QStringLiteral("has dependents (in pending edit).\n");
            if (list.size() > 28000) list += QStringLiteral("-- more --\n");
        }
        const QString text = QStringLiteral("%1 selected object%2 to qualify for deletion.\nNO objects were deleted.")
                                 .arg(a)
                                 .arg(a == 1 ? QStringLiteral(" fails") : QStringLiteral("s fail"));
        AskWithList(QStringLiteral("Vesmar Delete Objects"), text, list, true);
        return;
    }
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    const int n = static_cast<int>(objects.size());
    // Nothing left (only system objects were selected): the status says so.
    if (n == 0) {
        DeleteObjects(objects);
        return;
    }
    const DocSettings &settings = m_doc.Env().settings;
    if ((n == 1 && settings.confirmSingleDelete) || (n > 1 && settings.confirmMultipleDelete)) {
        const QString text = QStringLiteral("%1 object%2 will be deleted:\n")
                                 .arg(n)
                                 .arg(n == 1 ? QString() : QStringLiteral("s"));
        QString list;
        for (int i = 0; i < n && i < 100; ++i)
            list +=
                QStringLiteral("%1  %2\n").arg(TypeName(kx_GetObjectType(objects[i])), NameOf(objects[i]));
        if (n > 100) list += QStringLiteral("    -- more --");
        if (AskWithList(QStringLiteral("Vesmar Delete Objects"), text, list, false) != kAnswerOk) return;
    }
    BusyScope busy(m_doc.Host());
    EditTransaction tx(m_doc, QString(), HINT_MODEL_CHANGED);
    // Nothing deleted (the large-deletion question answered No): no undo
    // image and no redraw.
    if (DeleteObjects(objects) > 0) tx.Commit();
}

int ObjectEditor::DeleteObjects(std::vector<kx_OBJ> &objects, bool askTime) {
    kx_MODEL model = m_doc.Model();
    const int n = static_cast<int>(objects.size());
    if (n > 2000 && askTime) {
        const int seconds = static_cast<int>(std::pow(static_cast<double>(n), 1.25) * 0.002);
        const QString text = QStringLiteral("Deletion of a large number of objects can be slow.\n"
                                            "Time estimate for this deletion is %1 seconds.\nProceed with deletion?")
                                 .arg(seconds);
        if (m_doc.Host().Ask(text, QString(), kAskYesNo | kAskQuestion) != kAnswerYes) return 0;
    }
    // Passes over the array from its first entry to its last: an entry
    // whose object has no dependents left goes, which may free its
    // supports for later entries of the same pass. The pass in which each
    // entry goes is worked out first, in one sweep from the model's last
    // object to its first (the model keeps every object after its
    // supports, so an entry's dependents are met before it): an entry goes
    // in the pass of its last dependent among the entries, or in the next
    // one when that dependent stands after it. An entry with a dependent
    // outside the entries never goes.
    constexpr int kNever = std::numeric_limits<int>::max();
    std::unordered_map<kx_OBJ, size_t> index;
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i]) index.emplace(objects[i], i);
    std::vector<int> pass(objects.size(), kNever);
    std::vector<kx_OBJ> reversed;
    for (kx_OBJ o = model ? kx_GetModelFirstObj(model) : nullptr; o; o = kx_GetObjectNextObj(o))
        if (index.count(o)) reversed.push_back(o);
    std::reverse(reversed.begin(), reversed.end());
    for (kx_OBJ o : reversed) {
        const size_t i = index[o];
        int p = 1;
        for (int d = 0, nd = kx_NDependents(o); d < nd && p != kNever; ++d) {
            kx_OBJ dep = nullptr;
            const auto it = kx_GetObjectDep(o, d, &dep) == 0 ? index.find(dep) : index.end();
            if (it == index.end() || pass[it->second] == kNever)
                p = kNever;
            else
                p = std::max(p, pass[it->second] + (it->second > i ? 1 : 0));
        }
        pass[i] = p;
    }
    std::vector<size_t> order;
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i] && pass[i] != kNever) order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return std::pair(pass[a], a) < std::pair(pass[b], b); });
    // The reactions to each destroyed object that concern the whole model
    // (menus, the selection, the views' whole-model work) come once, after
    // the last, so that the deletion grows with the number of objects.
    CVzfDoc::ObjectBatch batch(m_doc);
    // A long deletion shows its progress and may be stopped: past its first
    // second the program's progress record (the Stop window of long
    // computations) is told, a tenth of that delay apart; Stop keeps the
    // objects not deleted yet. The record lets events through: the
    // selection is put in order first.
    s_SolveControl *progress = kx_SetEvaluationProgress(nullptr);
    kx_SetEvaluationProgress(progress);
    QElapsedTimer clock;
    clock.start();
    constexpr int kProgressEvery = 64;
    const qint64 delay = DeleteProgressDelay();
    qint64 reported = -1;
    int count = 0, countReported = 0;
    bool stopped = false;
    for (size_t i : order) {
        kx_OBJ o = objects[i];
        if (kx_NDependents(o) != 0) continue; // kept by something the sweep did not see
        if (count > 0 && count % kProgressEvery == 0 && progress && progress->progress) {
            const qint64 now = clock.elapsed();
            if (now >= delay && (reported < 0 || now - reported >= delay / 10)) {
                m_doc.SettleObjectBatch();
                reported = now;
                const int before = countReported;
                countReported = count;
                if (progress->progress(before, count, progress->user, 1, progress) != 0) {
                    stopped = true;
                    break;
                }
            }
        }
        ++count;
        m_doc.Host().Status(QStringLiteral("Deleting object %1 of %2").arg(count).arg(n));
        objects[i] = nullptr;
        DeleteObject(o);
    }
    if (stopped)
        m_doc.Host().Status(QStringLiteral("Deletion stopped: %1 of %2 objects deleted.").arg(count).arg(n));
    else
        m_doc.Host().Status(
            QStringLiteral("Deleted %1 object%2.").arg(n).arg(n > 1 ? QStringLiteral("s") : QString()));
    return count;
}

int &ObjectEditor::DeleteProgressDelay() {
    static int milliseconds = 1000;
    return milliseconds;
}

void ObjectEditor::DeleteObject(kx_OBJ object) {
    m_doc.WriteHistory(QStringLiteral("deleting %1 %2").arg(TypeName(kx_GetObjectType(object)), NameOf(object)));
    if (m_doc.CurrentObject() == object) m_doc.SetCurrentObject(kx_DEFAULTOBJECT);
    kx_ObjectDestroy(object);
}

QByteArray ObjectEditor::NameOf(kx_OBJ o) { return o ? QByteArray(kx_GetObjectName(o)) : QByteArray(); }

kx_OBJ ObjectEditor::Remembered(const QByteArray &name) const {
    if (name.isEmpty() || !m_doc.Model()) return nullptr;
    return kx_GetObjectFromName(m_doc.Model(), name.constData());
}
