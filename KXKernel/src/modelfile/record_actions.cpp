// Object record actions: the checks of a record's head, the resolution of
// support names (system objects, objects of the model and placeholders for
// names defined later), the matching of argument values against the type's
// support pattern, and the construction of the object. Errors are reported
// through the read report and never stop the read: a record in error still
// yields an object that keeps its text.
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "core/object_build.h"
#include "core/pattern_util.h"
#include "core/work_counts.h"
#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/bbox.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/model.h"
#include "kxkernel/model_file.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/replace.h"
#include "kxkernel/value_rules.h"
#include "modelfile/model_reader_internal.h"
#include "modelfile/model_text.h"

namespace kxr {

namespace {

// Levels a contours object may cut (the setters hold to it as well,
// object_props.cpp).
constexpr long long kMostContourLevels = 10000;

bool isContoursType(int type) {
    return type == KX_TYPE_CONTOURS || type == KX_TYPE_XCONTOURS || type == KX_TYPE_YCONTOURS ||
           type == KX_TYPE_ZCONTOURS || type == KX_TYPE_CVCONTOURS || type == KX_TYPE_NCONTOURS;
}

const char *nz(const std::string &s) { return s.empty() ? nullptr : s.c_str(); }

// The bead system objects may stand for a letter that the pattern repeats or
// lists.
bool beadAllowed(int type, char letter) {
    char pat[32] = {0};
    kx_GetTypePattern(type, pat);
    const char twice[3] = {letter, letter, 0};
    if (std::strstr(pat, twice)) return true;
    bool inList = false;
    for (const char *p = pat; *p; ++p) {
        if (*p == '(')
            inList = true;
        else if (*p == ')')
            inList = false;
        else if (inList && *p == letter)
            return true;
    }
    return false;
}

// kx_ValidForObjectName of a name read: a short one of letters, digits and
// underscores (most names) passes without the call.
struct NameChars {
    bool plain[256] = {};
    constexpr NameChars() {
        for (int c = 0; c < 256; ++c)
            plain[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
};
constexpr NameChars kNameChars;

int validForObjectName(const std::string &name) {
    const size_t n = name.size();
    if (n && n <= size_t(kx_OBJNAME_LEN)) {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(name.data());
        size_t i = 0;
        while (i < n && kNameChars.plain[p[i]])
            ++i;
        if (i == n) return 0;
    }
    return kx_ValidForObjectName(name.c_str());
}

void addUse(Reader &r, Record &rec, kx_OBJ ph, char letter, int line, int tokenPos) {
    r.uses[ph].push_back(PlaceholderUse{line, tokenPos, letter, nullptr});
    rec.usedPlaceholders.push_back(ph);
}

kx_OBJ createPlaceholder(Reader &r, const std::string &name) {
    // A placeholder never becomes the model's last object of a kind: it has
    // no type, and taking it out again would then search the whole model
    // for the one before it.
    const int suspended = kx_GetModelSuspendLastObj(r.model);
    kx_SetModelSuspendLastObj(r.model, 1);
    kx_OBJ ph = kx_ObjectConstructEx(r.model, name.c_str(), -1, 0, 0, 0, 0.0, nullptr, 0, nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
    kx_SetModelSuspendLastObj(r.model, suspended);
    if (!ph) return nullptr;
    ph->flags |= KXOF_PLACEHOLDER;
    r.placeholders.push_back(ph);
    r.live.insert(ph);
    return ph;
}

// A system name for a pattern letter: true with the object, or with null
// and *err set when it cannot serve; false when the name is no system name.
bool systemSupport(const Record &rec, const std::string &name, char letter, kx_OBJ &out, int *err) {
    out = nullptr;
    if (name == kx_DEFAULTOBJECT_NAME) {
        if (std::strchr("pcjJvkhFB", letter))
            out = kx_DEFAULTOBJECT;
        else
            *err = KX_ERR_DEFAULT_NAME_MISUSED;
    } else if (name == kx_INVALIDOBJECT_NAME) {
        out = kx_INVALIDOBJECT;
    } else if (name == kx_BEAD0_NAME || name == kx_BEAD1_NAME) {
        if (std::strchr("erW", letter) && beadAllowed(rec.type, letter))
            out = name == kx_BEAD0_NAME ? kx_BEAD0OBJECT : kx_BEAD1OBJECT;
        else
            *err = KX_ERR_SYSTEM_BEAD_MISUSED;
    } else if (name == kx_PLANEX0_NAME || name == kx_PLANEY0_NAME || name == kx_PLANEZ0_NAME) {
        if (std::strchr("AJOQaj", letter))
            out = kx_SystemObject(name.c_str());
        else
            *err = KX_ERR_SYSTEM_PLANE_MISUSED;
    } else if (name == kx_UNIFORM_NAME) {
        if (letter == 'k')
            out = kx_UNIFORM_OBJECT;
        else
            *err = KX_ERR_UNIFORM_NOT_KNOTLIST;
    } else {
        return false;
    }
    return true;
}

// Resolves a support name for a pattern letter; null with *err set when the
// name cannot serve.
kx_OBJ resolveSupport(Reader &r, Record &rec, const std::string &name, char letter, int line, int tokenPos,
                      int *err, bool nameChars = false) {
    *err = 0;
    // Every system name starts with "*": other names skip their tests.
    kx_OBJ system = nullptr;
    if (!name.empty() && name[0] == '*' && systemSupport(rec, name, letter, system, err)) return system;
    // A name known to be of name characters only is valid when short enough.
    if (!(nameChars && !name.empty() && name.size() <= size_t(kx_OBJNAME_LEN)) && validForObjectName(name) != 0) {
        *err = KX_ERR_NAME_BAD_CHARACTER;
        return nullptr;
    }
    kx_OBJ o = kx_GetObjectFromName(r.model, name.c_str());
    if (o) {
        if (o->flags & KXOF_PLACEHOLDER) {
            addUse(r, rec, o, letter, line, tokenPos);
            return o;
        }
        if (!kx_CanServeAs(o, letter, 0)) {
            *err = KX_ERR_WRONG_SUPPORT_CLASS;
            return nullptr;
        }
        return o;
    }
    kx_OBJ ph = createPlaceholder(r, name);
    if (!ph) {
        *err = KX_ERR_NAME_BAD_CHARACTER;
        return nullptr;
    }
    addUse(r, rec, ph, letter, line, tokenPos);
    return ph;
}

// Changes the kind of the last item; only its own counts change, so that a
// long list is still built in linear time.
void setItemKind(SDARS *list, uint8_t kind) {
    const int n = list->reals + list->supports;
    s_RealSupItem &it = list->items[n - 1];
    if (it.kind == KXRS_REAL_SUPPORT) list->realSupports--;
    if (kind == KXRS_REAL_SUPPORT) list->realSupports++;
    it.kind = kind;
}

int itemCount(const SDARS &s) { return s.reals + s.supports; }

// Declared remark of an object that now fails: its record as the writer
// gives it, unless it already keeps the text it was read from.
void failObject(Reader &r, kx_OBJ o, int code) {
    if (!o || o->error) return;
    const std::string text = objectSyntax(o);
    (void)r;
    kxi::replaceRemark(o, text.c_str());
    kx_SetObjectError(o, code);
}

// The object defined for a placeholder takes its place in every record that
// used it, and its name.
void replacePlaceholder(Reader &r, kx_OBJ ph, kx_OBJ obj) {
    r.live.erase(ph);
    r.uses.erase(ph);
    kxi::replaceObject(ph, obj, KX_REPLACE_TAKE_NAME | KX_REPLACE_NO_CALLBACK, &r.changed);
    obj->flags |= KXOF_CHANGED;
}

int setBytesAs(kx_OBJ owner, s_AttributeDef *def, int kind, const std::string &b) {
    if (kind == KX_ATTR_INTEGER) {
        if (b.size() != 4) return KX_ERR_ATTR_KIND_MISMATCH;
        int32_t v;
        std::memcpy(&v, b.data(), 4);
        return kx_SetIntegerAttribute(owner, def, v);
    }
    if (kind == KX_ATTR_DOUBLE) {
        if (b.size() != 8) return KX_ERR_ATTR_KIND_MISMATCH;
        double v;
        std::memcpy(&v, b.data(), 8);
        return kx_SetDoubleAttribute(owner, def, v);
    }
    if (kind == KX_ATTR_BYTE) return kx_SetBytesAttribute(owner, def, int(b.size()), b.data());
    return KX_ERR_ATTR_KIND_MISMATCH;
}

} // namespace

Record::~Record() { freeSups(sups); }

void Record::reset() {
    // Every field as a new record has it (see the struct).
    auto empty = [](auto &list) {
        list.clear();
        if (list.capacity() > 256) std::remove_reference_t<decltype(list)>().swap(list);
    };
    typeTok = 0;
    type = -1;
    typeName.clear();
    name.clear();
    nameError = 0;
    nameFreeAt = 0;
    nameHash = 0;
    nameHashed = false;
    claimed = nullptr;
    colour = 0;
    vis = 1;
    empty(displayInts);
    layer = 0;
    unitWt = 0.0;
    locked = 0;
    remark.clear();
    haveRemark = false;
    empty(attrs);
    empty(args);
    empty(code);
    codeOverflow = codeBroken = false;
    dims = s_UnitDimensions{};
    haveDims = false;
    exprDims = s_UnitDimensions{};
    exprTakesPart = false;
    freeSups(sups);
    firstError = 0;
    syntax = false;
    lacks = 0;
    empty(usedPlaceholders);
    nOperands = 0;
}

std::string makeTempName(kx_MODEL m) { return kx_MakeTempName(m); }

// The record an object that failed after it was read keeps as its remark,
// which the writer then writes unchanged: in full precision, so that saving
// the model loses none of the digits the record was read with.
std::string objectSyntax(kx_OBJ o) {
    const int n = kx_GetObjectSyntax(o, -1, nullptr);
    if (n <= 0) return std::string();
    std::string s(size_t(n), '\0');
    if (kx_GetObjectSyntax(o, -1, s.data()) != 0) return std::string();
    s.resize(std::strlen(s.c_str()));
    return s;
}

bool realDims(kx_OBJ o, s_UnitDimensions *dims) {
    if (!o || (o->flags & KXOF_PLACEHOLDER) || kx_IsSystemObject(o)) return false;
    if (kx_GetTypeClass(o->type) != 9) return false;
    return kx_GetRealUnitDimensions(o, dims) == 0;
}

// The letters stored in a placeholder's remark: one for each pair of its
// integers, the two written together by storeUses (read without a scan of
// the remark: a remark that ends elsewhere was written by someone else and
// is measured).
size_t storedLetters(kx_OBJ ph) {
    const char *remark = kxi::objRemark(ph);
    if (!remark) return 0;
    const size_t pairs = size_t(std::max(0, ph->ints.count / 2));
    if (malloc_usable_size(const_cast<char *>(remark)) > pairs && remark[pairs] == '\0' &&
        (pairs == 0 || remark[pairs - 1] != '\0'))
        return pairs;
    return std::strlen(remark);
}

std::vector<PlaceholderUse> Reader::usesOf(kx_OBJ ph) {
    // Uses stored in the placeholder by an earlier read: its remark holds
    // the pattern letters, its integers the line and token position of each
    // use; the users are its dependents in order.
    std::vector<PlaceholderUse> out;
    const char *letters = kxi::objRemark(ph) ? kxi::objRemark(ph) : "";
    const int n = std::min(int(storedLetters(ph)), ph->ints.count / 2);
    kxi::countWork(KXW_PLACEHOLDER_USES, uint64_t(n));
    for (int k = 0; k < n; ++k) {
        PlaceholderUse u;
        u.letter = letters[k];
        u.line = ph->ints.data[2 * k];
        u.tokenPos = ph->ints.data[2 * k + 1];
        u.user = ph->deps.count ? ph->deps.data[std::min(k, ph->deps.count - 1)] : nullptr;
        out.push_back(u);
    }
    auto it = uses.find(ph);
    if (it != uses.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    return out;
}

void Reader::storeUses() {
    for (auto &[ph, list] : uses) {
        // Appended where they stand: a support that record after record
        // names before it is defined keeps all its uses in linear time (the
        // remark's block grows by half again when it must move).
        const size_t have = storedLetters(ph), need = have + list.size() + 1;
        KXObjSide *side = kxi::sideFor(ph);
        if (!side) throw std::bad_alloc();
        char *&remark = side->remark;
        if (!remark || malloc_usable_size(remark) < need) {
            const size_t cap = std::max(need, have + have / 2 + 1);
            char *grown = static_cast<char *>(std::realloc(remark, cap));
            if (!grown) throw std::bad_alloc();
            if (!remark) grown[0] = '\0';
            remark = grown;
            kxi::countWork(KXW_PLACEHOLDER_USES, have);
        }
        size_t at = have;
        for (const PlaceholderUse &u : list) {
            remark[at++] = u.letter;
            must(kx_AppendToSDAI(&ph->ints, u.line));
            must(kx_AppendToSDAI(&ph->ints, u.tokenPos));
        }
        remark[at] = '\0';
        kxi::countWork(KXW_PLACEHOLDER_USES, list.size());
    }
    uses.clear();
}

int recordLack(const Record &rec) {
    if (rec.lacks & LACK_TYPE) return KX_ERR_UNKNOWN_ENTITY;
    if (rec.lacks & LACK_NAME) return KX_ERR_NAME_MISSING;
    if (rec.lacks & LACK_COLOUR) return KX_ERR_LINE_ENDS_BEFORE_COLOR;
    if (rec.lacks & LACK_VIS) return KX_ERR_LINE_ENDS_BEFORE_VISIBILITY;
    if (rec.lacks & LACK_DIVS) return KX_ERR_DIVISIONS_MISSING;
    if (rec.lacks & LACK_ORIENT) return KX_ERR_ORIENTATION_MISSING;
    return KX_ERR_SLASH_MISSING;
}

void recordError(Reader &r, Record &rec, int code, int line, const char *text3) {
    if (!code) return;
    if (!rec.firstError) rec.firstError = code;
    r.report(0, code, line, nz(rec.name), nz(rec.typeName), text3);
}

void typeAction(Reader &r, Record &rec, int line) {
    if (!kx_IsSupportedType(rec.type)) {
        recordError(r, rec, KX_ERR_UNSUPPORTED_ENTITY_IN_FILE, line, nullptr);
        rec.type = -1;
    }
}

void nameAction(Reader &r, Record &rec, const std::string &name, int tokenError, int line, bool nameChars) {
    rec.name = name;
    if (tokenError) {
        rec.nameError = tokenError;
        recordError(r, rec, tokenError, line, "name");
        return;
    }
    int rc = 0;
    if (name == "*")
        rc = KX_ERR_DEFAULT_NAME_INVALID;
    else if (nameChars && !name.empty() && name.size() <= size_t(kx_OBJNAME_LEN))
        rc = 0; // letters, digits and underscores, short enough
    else {
        rc = validForObjectName(name);
        if (rc == KX_ERR_NAME_BAD_CHARACTER) rc = KX_ERR_UNKNOWN_ENTITY;
    }
    if (rc) {
        rec.nameError = rc;
        recordError(r, rec, rc, line, "name");
        return;
    }
    // The name is hashed once for this lookup and for the insertion of
    // the record's object under it.
    kx_OBJ o = nullptr;
    if (r.model && !name.empty() && name[0] != '*') {
        rec.nameHash = kxi::objectNameHash(name.c_str());
        rec.nameHashed = true;
        o = static_cast<kx_OBJ>(kxi::findNameHashed(r.model->names, name.c_str(), rec.nameHash));
    } else {
        o = kx_GetObjectFromName(r.model, name.c_str());
    }
    if (!o) {
        rec.nameFreeAt = r.placeholders.size() + 1;
        return;
    }
    if (!(o->flags & KXOF_PLACEHOLDER)) {
        rec.nameError = 10;
        recordError(r, rec, KX_ERR_NAME_IN_USE, line, "name");
        return;
    }
    if (rec.type < 0) return;
    rec.claimed = o;
    // Every letter the placeholder was used for must accept the new type.
    const char sub = kx_GetTypeSubClass(rec.type);
    for (const PlaceholderUse &u : r.usesOf(o)) {
        char accepted[64] = {0};
        kx_PatternCharService(u.letter, 0, accepted, nullptr);
        if (rec.type == KX_TYPE_LSOBJECT || (sub && std::strchr(accepted, sub))) continue;
        const char *uname = u.user ? u.user->name : nullptr;
        const char *utype = u.user ? kx_GetTypeName(u.user->type) : nullptr;
        r.report(0, KX_ERR_WRONG_SUPPORT_CLASS, u.line, uname, utype, name.c_str(), u.tokenPos);
        failObject(r, u.user, 17);
    }
}

int displayIntCount(int type) { return kxi::headIntegerCount(type); }

int appendLiteral(Record &rec, double value) {
    must(kx_AppendRealToSDARS(&rec.sups, value));
    return itemCount(rec.sups) - 1;
}

int formulaOperand(Reader &r, Record &rec, const std::string &name, char letter, int line, int tokenPos,
                   kx_OBJ *object) {
    int err = 0;
    kx_OBJ o = nullptr;
    // A name met again in the record, with no report since: the model is as
    // it was then, so resolveSupport finds the same object (a placeholder
    // it made the first time included), and only a placeholder's use is
    // recorded again. A model read only: a record given alone is resolved
    // the general way throughout.
    bool memo = false;
    for (int i = 0; i < rec.nOperands; ++i) {
        const Record::Operand &m = rec.operands[i];
        if (m.letter == letter && m.reports == r.reports && m.name == name) {
            o = m.obj;
            memo = true;
            if (o->flags & KXOF_PLACEHOLDER) addUse(r, rec, o, letter, line, tokenPos);
            break;
        }
    }
    if (!memo) {
        o = resolveSupport(r, rec, name, letter, line, tokenPos, &err);
        if (o && !r.singleText && rec.nOperands < 4 && !name.empty() && name[0] != '*') {
            Record::Operand &m = rec.operands[rec.nOperands++];
            m.name = name;
            m.letter = letter;
            m.obj = o;
            m.reports = r.reports;
        }
    }
    *object = o;
    if (!o) {
        recordError(r, rec, err, line, name.c_str());
        return -1;
    }
    must(kx_AppendSuppToSDARS(&rec.sups, o));
    if (letter == 'f') setItemKind(&rec.sups, KXRS_REAL_SUPPORT);
    return itemCount(rec.sups) - 1;
}

char letterForMask(uint32_t mask) {
    switch (mask) {
    case 8:
        return 'Q';
    case 24:
        return 'p';
    case 56:
        return 'e';
    case 88:
        return 'm';
    case 120:
        return 'r';
    case 128:
        return 'Z';
    case 256:
        return 'h';
    case 512:
        return 's';
    case 1024:
        return 'o';
    case 2048:
        return 'F';
    default:
        return 'f';
    }
}

int setAttributeValue(kx_OBJ owner, s_AttributeDef *def, const Value &v) {
    const char *name = nullptr;
    int kind = 0, props = 0;
    if (kx_GetAttributeData(def, &name, &kind, &props) != 0) return KX_ERR_ATTR_NO_DEFINITION;
    if (v.kind & K_BYTES) return setBytesAs(owner, def, kind, v.text);
    switch (kind) {
    case KX_ATTR_STRING:
        if (!(v.kind & K_QUOTED)) return KX_ERR_ATTR_KIND_MISMATCH;
        return kx_SetStringAttribute(owner, def, v.text.c_str());
    case KX_ATTR_INTEGER:
        if (!(v.kind & K_INT)) return KX_ERR_ATTR_KIND_MISMATCH;
        return kx_SetIntegerAttribute(owner, def, v.integer);
    case KX_ATTR_DOUBLE:
        if (!(v.kind & K_REAL)) return KX_ERR_ATTR_KIND_MISMATCH;
        return kx_SetDoubleAttribute(owner, def, v.real);
    default:
        return KX_ERR_ATTR_KIND_MISMATCH;
    }
}

// The text is the comment less the "// " the writer puts before it: its own
// leading blanks are kept, so that it is written back as it was.
kx_OBJ buildComment(Reader &r, const std::string &text) {
    const std::string &s = text;
    SDAS strs{0, nullptr};
    must(kx_AppendToSDAS(&strs, s.c_str()));
    const std::string name = makeTempName(r.model);
    kx_OBJ o = kx_ObjectConstructEx(r.model, name.c_str(), 0, 0, 0, 0, 0.0, nullptr, 0, nullptr, nullptr,
                                    &strs, nullptr, nullptr);
    if (!o) {
        kx_RedimSDAS(&strs, 0);
        return nullptr;
    }
    kx_SetObjectFormatted(o, 1);
    return o;
}

void keepRecordBytes(kx_OBJ o, const std::string &text, int code) {
    s_AttributeDef *def = nullptr;
    if (kx_FindAttribute(o->model, kxi::kRecordBytesName, &def) != 0 &&
        kx_RegisterAttribute(o->model, kxi::kRecordBytesName, KX_ATTR_BYTE,
                             KX_ATTR_TEMPORARY | KX_ATTR_SYSTEM, &def) != 0)
        throw std::bad_alloc();
    if (text.size() > size_t(INT32_MAX) || kx_SetBytesAttribute(o, def, int(text.size()), text.data()) != 0)
        throw std::bad_alloc();
    if (!kx_HasSyntaxError(o)) kx_SetObjectError(o, code);
}

namespace {

// Matches the argument values against the type's pattern, filling the
// stores; reports the first mismatch.
struct Matcher {
    Matcher(Reader &reader, Record &record) : r(reader), rec(record) {}
    Reader &r;
    Record &rec;
    SDAI ints{0, nullptr};
    SDARS sups{0, 0, 0, nullptr};
    SDAS strs{0, nullptr};
    // The repeat counts of the pattern's lists, in order: few types have
    // more than a handful of lists, so they are kept without an allocation.
    static constexpr size_t kFewSizes = 8;
    int32_t fewSizes[kFewSizes] = {};
    size_t nSizes = 0;
    std::vector<int32_t> moreSizes;
    void addSize(int32_t n) {
        if (nSizes < kFewSizes)
            fewSizes[nSizes] = n;
        else
            moreSizes.push_back(n);
        ++nSizes;
    }
    int32_t size(size_t j) const { return j < kFewSizes ? fewSizes[j] : moreSizes[j - kFewSizes]; }
    int line = 0;

    bool err(int code, const char *t3) {
        recordError(r, rec, code, line, t3);
        return false;
    }

    bool realLetter(char c, const Value &v) {
        if (v.kind & K_REAL) {
            // The real of an integer text too: "-0" is a negative zero.
            must(kx_AppendRealToSDARS(&sups, v.real));
            return true;
        }
        if (!(v.kind & K_NAME)) return err(KX_ERR_BAD_REAL_NUMBER, "real");
        int e = 0;
        kx_OBJ o = resolveSupport(r, rec, v.text, 'f', v.line ? v.line : line, v.tokenPos, &e, v.kind & K_NAMECHARS);
        if (!o) return err(e, v.text.c_str());
        s_UnitDimensions d{};
        if (realDims(o, &d)) {
            bool ok = true;
            if (c == 'K')
                ok = kx_IsLengthPower(d, -1);
            else if (c == 'f' && rec.type == KX_TYPE_EXPDCURVE)
                ok = kx_IsDimensionless(d); // an expanded curve's Scale is a ratio
            else if (c == 'f')
                ok = kx_IsLengthPower(d, 1);
            else if (c == 'd' || (c == 't' && rec.type != KX_TYPE_XCURVE))
                ok = kx_IsDimensionless(d);
            if (!ok) return err(KX_ERR_FORMULA_SUPPORT_UNITS, "real");
        }
        must(kx_AppendSuppToSDARS(&sups, o));
        setItemKind(&sups, KXRS_REAL_SUPPORT);
        return true;
    }

    bool letter(char c, const Value &v) {
        if (v.kind & K_LIST) return err(KX_ERR_EXPECTED_OPEN_BRACE_NOT_FOUND, nullptr);
        switch (c) {
        case 'K':
        case 'd':
        case 'f':
        case 't':
            return realLetter(c, v);
        case 'T':
            if (!(v.kind & K_INT) || !kx_IsValidKind(rec.type, v.integer))
                return err(KX_ERR_BAD_TYPE_INDEX, "kind");
            must(kx_AppendToSDAI(&ints, v.integer));
            return true;
        case 'b':
            if (!(v.kind & K_INT) || v.integer < 0 || v.integer > 255)
                return err(KX_ERR_VALUE_NOT_0_TO_255, "byte");
            must(kx_AppendToSDAI(&ints, v.integer));
            return true;
        case 'i':
            if (!(v.kind & K_INT)) return err(KX_ERR_BAD_INTEGER, "integer");
            // A contours object's first and last level size its loop of cuts
            // over every surface: at most kMostContourLevels levels.
            if (isContoursType(rec.type) && ints.count == 1 &&
                std::llabs(static_cast<long long>(v.integer) - ints.data[0]) + 1 > kMostContourLevels)
                return err(KX_ERR_BAD_INTEGER, "integer");
            must(kx_AppendToSDAI(&ints, v.integer));
            return true;
        case 'g':
            if (!(v.kind & (K_NAME | K_TEXT))) return err(KX_ERR_EXPECTED_FILENAME, "name");
            must(kx_AppendToSDAS(&strs, v.text.c_str()));
            return true;
        default: {
            if (!(v.kind & K_NAME)) return err(KX_ERR_NAME_BAD_CHARACTER, "name");
            int e = 0;
            kx_OBJ o = resolveSupport(r, rec, v.text, c, v.line ? v.line : line, v.tokenPos, &e, v.kind & K_NAMECHARS);
            if (!o) return err(e, v.text.c_str());
            must(kx_AppendSuppToSDARS(&sups, o));
            return true;
        }
        }
    }

    void run(const char *pattern, size_t len, int p0) {
        const std::vector<Value> &args = rec.args;
        size_t idx = 0;
        for (size_t i = size_t(p0); i < len; ++i) {
            const char c = pattern[i];
            if (c == '(') {
                const char *close = std::strchr(pattern + i, ')');
                const size_t j = close ? size_t(close - pattern) : len;
                const std::string_view group(pattern + i + 1, j - i - 1);
                i = j;
                if (idx >= args.size()) {
                    err(KX_ERR_INCOMPLETE_DATA, nullptr);
                    return;
                }
                const Value &lv = args[idx++];
                if (!(lv.kind & K_LIST)) {
                    err(KX_ERR_EXPECTED_OPEN_BRACE_NOT_FOUND, nullptr);
                    return;
                }
                if (lv.list.empty()) {
                    err(KX_ERR_AT_LEAST_ONE_ENTRY_IN_BRACES, nullptr);
                    return;
                }
                size_t k = 0;
                int reps = 0;
                while (k < lv.list.size()) {
                    for (char g : group) {
                        if (k >= lv.list.size()) {
                            err(KX_ERR_UNEXPECTED_CLOSE_BRACE, nullptr);
                            return;
                        }
                        if (!letter(g, lv.list[k++])) return;
                    }
                    ++reps;
                }
                addSize(reps);
                continue;
            }
            if (idx >= args.size()) {
                err(KX_ERR_INCOMPLETE_DATA, nullptr);
                return;
            }
            if (!letter(c, args[idx++])) return;
        }
        if (idx < args.size()) err(KX_ERR_EXCESS_DATA, nullptr);
    }

    ~Matcher() {
        // Most records leave these empty (their lists went to the object):
        // then there is nothing to free.
        if (ints.data)
            kx_RedimSDAI(&ints, 0);
        else
            ints.count = 0;
        freeSups(sups);
        if (strs.data)
            kx_RedimSDAS(&strs, 0);
        else
            strs.count = 0;
    }
};

// A Variable's value and bounds: a number or a Real of the Variable's own
// dimensions.
void variableItems(Matcher &m) {
    Record &rec = m.rec;
    double lit[3] = {0, 0, 0};
    bool literal[3] = {false, false, false};
    for (size_t k = 0; k < 3 && k < rec.args.size(); ++k) {
        const Value &v = rec.args[k];
        if (v.kind & K_REAL) {
            lit[k] = v.real;
            literal[k] = true;
            must(kx_AppendRealToSDARS(&m.sups, lit[k]));
            continue;
        }
        int e = 0;
        kx_OBJ o = resolveSupport(m.r, rec, v.text, 'f', v.line ? v.line : m.line, v.tokenPos, &e);
        if (!o) {
            m.err(e, v.text.c_str());
            o = kx_INVALIDOBJECT;
        }
        s_UnitDimensions d{};
        if (realDims(o, &d) && !kx_SameUnitDimensions(d, rec.dims))
            m.err(KX_ERR_FORMULA_SUPPORT_UNITS, "real");
        must(kx_AppendSuppToSDARS(&m.sups, o));
        setItemKind(&m.sups, KXRS_REAL_SUPPORT);
    }
    if (literal[1] && literal[2] && lit[1] > lit[2])
        m.err(KX_ERR_VARIABLE_BOUNDS_INVERTED, nullptr);
}

} // namespace

// "KXKListCount", or "KXKListSize" and a list number.
static bool isListSizeAttrName(const std::string &name) {
    if (name == "KXKListCount") return true;
    constexpr std::string_view size = "KXKListSize";
    if (name.size() <= size.size() || name.size() > size.size() + 3 || name.compare(0, size.size(), size) != 0)
        return false;
    for (size_t i = size.size(); i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

kx_OBJ buildRecord(Reader &r, Record &rec, const std::string &text) {
    kx_MODEL m = r.model;
    int type = rec.type;
    const bool known = type >= 0 && rec.typeTok != T_TUNKNOWN;
    if (!known) type = 0;

    Matcher mt(r, rec);
    mt.line = r.lex.line;
    const int p0 = known ? displayIntCount(type) : 0;
    if (p0 > 0) {
        // The display integers in one step (one block, as the first append
        // would take).
        must(kx_RedimSDAI(&mt.ints, p0));
        for (int k = 0; k < p0; ++k)
            mt.ints.data[k] = k < int(rec.displayInts.size()) ? rec.displayInts[size_t(k)] : 1;
    }

    if (known && !rec.syntax) {
        if (type == KX_TYPE_VARIABLE) {
            variableItems(mt);
        } else if (type == KX_TYPE_FORMULA) {
            if (rec.exprTakesPart && !kx_SameUnitDimensions(rec.exprDims, rec.dims))
                recordError(r, rec, KX_ERR_FORMULA_RESULT_UNITS, mt.line, nullptr);
            std::swap(mt.sups, rec.sups);
        } else {
            char pattern[32] = {0};
            // The pattern's length as copied (at most 26 characters).
            const int n = kx_GetTypePattern(type, pattern);
            mt.run(pattern, std::min<size_t>(size_t(n), 26), p0);
        }
    }
    // A record that names itself has made a placeholder of its own name
    // (which a name still free after the last placeholder made cannot be).
    const bool stillFree = rec.nameFreeAt && r.placeholders.size() + 1 == rec.nameFreeAt;
    if (!rec.claimed && !rec.nameError && !rec.name.empty() && !stillFree) {
        kx_OBJ o = rec.nameHashed && m ? static_cast<kx_OBJ>(kxi::findNameHashed(m->names, rec.name.c_str(), rec.nameHash))
                                  : kx_GetObjectFromName(m, rec.name.c_str());
        if (o && (o->flags & KXOF_PLACEHOLDER) && known) rec.claimed = o;
    }

    std::vector<std::pair<s_AttributeDef *, const RecordAttr *>> defs;
    for (const RecordAttr &a : rec.attrs) {
        s_AttributeDef *def = nullptr;
        int rc = kx_FindAttribute(m, a.name.c_str(), &def);
        // The list-size attributes are the kernel's own, registered when
        // first needed: a model that has none yet (a record read into a new
        // model) takes them from the first record as from any later one.
        if (rc && m && isListSizeAttrName(a.name))
            rc = kx_RegisterAttribute(m, a.name.c_str(), KX_ATTR_INTEGER, KX_ATTR_SYSTEM, &def);
        if (rc)
            recordError(r, rec, rc, a.line, a.name.c_str());
        else
            defs.emplace_back(def, &a);
    }

    const bool failed = rec.firstError != 0;
    // The record's own name, or a made-up one.
    std::string madeName;
    const std::string *namePtr = &rec.name;
    if (rec.claimed || rec.nameError || rec.name.empty() ||
        (failed && kx_ValidObjectName(m, rec.name.c_str()) != 0)) {
        madeName = makeTempName(m);
        namePtr = &madeName;
    }
    const std::string &name = *namePtr;
    char *remark = rec.haveRemark ? kxi::dupString(rec.remark.c_str()) : nullptr;
    int32_t *sizes = nullptr;
    const int nLists = known ? kx_NVLLists(type) : 0;
    if (nLists > 0) {
        // malloc, not calloc: calloc passes over the allocator's per-thread cache.
        sizes = static_cast<int32_t *>(std::malloc(size_t(nLists) * sizeof(int32_t)));
        for (int j = 0; sizes && j < nLists; ++j) sizes[j] = size_t(j) < mt.nSizes ? mt.size(size_t(j)) : 0;
    }
    SDAI noInts{0, nullptr};
    SDARS noSups{0, 0, 0, nullptr};
    SDAS noStrs{0, nullptr};
    const bool keep = known;
    kx_OBJ o = namePtr == &rec.name && rec.nameHashed
                   ? kxi::constructNamed(m, name.c_str(), rec.nameHash, type, rec.colour, rec.vis, rec.layer,
                                         rec.unitWt, remark, rec.locked, keep ? &mt.ints : &noInts,
                                         keep ? &mt.sups : &noSups, keep ? &mt.strs : &noStrs, sizes)
                   : kx_ObjectConstructEx(m, name.c_str(), type, rec.colour, rec.vis, rec.layer, rec.unitWt, remark,
                                          rec.locked, keep ? &mt.ints : &noInts, keep ? &mt.sups : &noSups,
                                          keep ? &mt.strs : &noStrs, nullptr, sizes);
    if (!o) {
        // The remark stays ours whenever no object was made; refused before
        // allocation, the list sizes stay ours too.
        std::free(remark);
        if (!kx_IsSupportedType(type)) std::free(sizes);
        return nullptr;
    }
    if (known && type == KX_TYPE_FORMULA && !rec.code.empty() && !rec.syntax && !rec.codeBroken)
        kx_SetFormulaCode(o, rec.code.data(), int(rec.code.size()), rec.dims);
    if (known && type == KX_TYPE_VARIABLE) kx_SetRealUnitDimensions(o, rec.dims);

    // This record's uses are the last ones of each list.
    for (kx_OBJ ph : rec.usedPlaceholders) {
        auto it = r.uses.find(ph);
        if (it == r.uses.end()) continue;
        for (auto u = it->second.rbegin(); u != it->second.rend() && !u->user; ++u)
            u->user = o;
    }
    if (rec.claimed) replacePlaceholder(r, rec.claimed, o);
    // The record's attribute values go on after the placeholder has handed
    // over its own: a replacement gives the new object the old one's values
    // in place of any it had.
    for (auto &[def, a] : defs) {
        const int rc = setAttributeValue(o, def, a->value);
        if (rc) recordError(r, rec, rc, a->line, a->name.c_str());
    }

    if (rec.firstError) {
        // A syntax error keeps the record text, which is written back in
        // place of the record; any other error leaves the remark as read.
        if (rec.firstError >= KX_ERR_SYNTAX_FIRST && rec.firstError <= KX_ERR_SYNTAX_LAST) {
            kxi::replaceRemark(o, text.c_str());
        }
        kx_SetObjectError(o, rec.firstError);
        if (text.find('\0') != std::string::npos) keepRecordBytes(o, text, rec.firstError);
    } else if (type == KX_TYPE_ABSPOINT && o->sups.reals == 3 && itemCount(o->sups) == 3) {
        const double p[3] = {o->sups.items[0].value.real, o->sups.items[1].value.real, o->sups.items[2].value.real};
        kx_UpdateBBoxFromPoint(&m->extents, p);
    }
    kx_SetObjectFormatted(o, 1);
    return o;
}

} // namespace kxr
