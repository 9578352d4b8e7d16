// Attribute store: definitions registered on a model, and one typed value per
// definition on the model itself and on each of its objects. Also the value
// text shared by the model file's "Attribute:" lines and "A:" tags, and the
// list-size attributes that record the sizes of variable-length lists.
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/slab_pool.h"
#include "core/kx_internal.h"
#include "kxkernel/attributes.h"
#include "kxkernel/entity_types.h"
#include "base/text_rules.h"
#include "kxkernel/hashtable.h"

// One heap block per definition; the name is stored right after the record.
struct s_AttributeDef {
    int32_t kind;
    uint32_t props;
    kx_MODEL model;
    uint32_t hash;
    char *name;
};

// One slab block per value (slab_pool.h): an object with lists holds a value
// for each list size, and a large model makes them by the hundred thousand. STRING and BYTE keep a heap copy of their data
// (null when empty). The kind is copied from the definition so that a value
// can be freed without reading its definition.
struct s_AttributeValue {
    union {
        char *bytes;
        int32_t i;
        double d;
    } data;
    int32_t size; // BYTE: the byte count
    s_AttributeDef *def;
    int32_t kind;
};

namespace {

enum {
    kErrNoMemory = KX_ERR_OUT_OF_MEMORY,
    kErrKind = KX_ERR_ATTR_BAD_KIND,
    kErrProps = KX_ERR_ATTR_BAD_PROPERTIES,
    kErrExists = KX_ERR_ATTR_DUPLICATE,
    kErrMismatch = KX_ERR_ATTR_KIND_MISMATCH,
    kErrNoDef = KX_ERR_ATTR_NO_DEFINITION,
    kErrNoValue = KX_ERR_ATTR_NO_VALUE,
    kErrIndex = KX_ERR_ATTR_INDEX_RANGE,
    kErrNoFit = KX_ERR_ATTR_NO_FIT,
    kErrWrite = KX_ERR_DISK_WRITE
};

// Upper bound on a stored list count that a read will size an array for; a
// type pattern has at most 26 letters, so far fewer lists than this.
constexpr int kMaxLists = 64;

constexpr char kListCountName[] = "KXKListCount";
constexpr char kListSizeName[] = "KXKListSize";

// The hash of a name is built a character at a time, so that the hash of a
// prefix carries on with the characters after it.
constexpr uint32_t hashOn(uint32_t h, const char *s) {
    for (; *s; ++s) h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*s)));
    return h;
}
constexpr uint32_t nameHash(const char *s) { return hashOn(0, s); }

s_AttributeValue *valueAt(const SDAP *list, int i) { return static_cast<s_AttributeValue *>(list->data[i]); }
s_AttributeDef *defAt(const SDAP *list, int i) { return static_cast<s_AttributeDef *>(list->data[i]); }

// The value list of an owner: the object's (null while it has no side
// block, which is read as an empty list), or for a null owner the model's.
SDAP *valueList(kx_OBJ owner, const s_AttributeDef *def) {
    if (owner) return owner->side ? &owner->side->attrs : nullptr;
    return def->model ? &def->model->attrValues : nullptr;
}

int findValueIndex(const SDAP *list, const s_AttributeDef *def) {
    if (!list || !list->data) return -1;
    for (int i = 0; i < list->count; ++i)
        if (valueAt(list, i)->def == def) return i;
    return -1;
}

s_AttributeValue *findValue(kx_OBJ owner, const s_AttributeDef *def) {
    if (!def) return nullptr;
    SDAP *list = valueList(owner, def);
    const int i = findValueIndex(list, def);
    return i < 0 ? nullptr : valueAt(list, i);
}

// The definition of a name whose hash is known.
s_AttributeDef *findDefHashed(kx_MODEL model, const char *name, uint32_t h) {
    const SDAP *defs = &model->attrDefs;
    for (int i = 0; i < defs->count && defs->data; ++i) {
        s_AttributeDef *d = defAt(defs, i);
        if (d->hash == h && std::strcmp(d->name, name) == 0) return d;
    }
    return nullptr;
}

void freeValue(s_AttributeValue *v) {
    if (!v) return;
    if (v->kind == KX_ATTR_STRING || v->kind == KX_ATTR_BYTE) std::free(v->data.bytes);
    kxb::slabFree(v, sizeof(s_AttributeValue));
}

void freeValueList(SDAP *list) {
    if (!list->data) {
        list->count = 0; // what freeing an empty list leaves
        return;
    }
    for (int i = 0; i < list->count && list->data; ++i) freeValue(valueAt(list, i));
    kx_RedimSDAP(list, 0);
}

void logValueChange(kx_OBJ owner, const s_AttributeDef *def, int objCode, int modelCode) {
    if (owner)
        kxi::undoLogObjectChange(owner, objCode, def);
    else
        kxi::undoLogModelChange(def->model, modelCode, def);
}

// A text the model file cannot carry between its double quotes.
bool isUnwritableText(const char *s) { return std::strpbrk(s, "\"\r\n") != nullptr; }

// Does any value of a STRING or BYTE definition hold a text or a block the
// file cannot carry (a line break or a quote, more than the reader keeps)?
bool anyUnwritableValue(const s_AttributeDef *def) {
    if ((def->kind != KX_ATTR_STRING && def->kind != KX_ATTR_BYTE) || !def->model) return false;
    auto bad = [def](kx_OBJ owner) {
        const s_AttributeValue *v = findValue(owner, def);
        if (!v || !v->data.bytes) return false;
        if (def->kind == KX_ATTR_BYTE) return v->size > kxi::kFileBytesMax;
        return isUnwritableText(v->data.bytes) || !kxi::textFitsFile(v->data.bytes);
    };
    if (bad(nullptr)) return true;
    for (kx_OBJ o = def->model->first; o; o = o->next)
        if (kxi::objAttrs(o).count && bad(o)) return true;
    return false;
}

// The common path of the four setters. `data` is the text (STRING), the
// bytes (BYTE), or points at the integer or double; `size` its byte count.
int setValue(kx_OBJ owner, s_AttributeDef *def, int kind, const void *data, int size) {
    if (!def) return kErrNoDef;
    if (def->kind != kind) return kErrKind;
    if ((kind == KX_ATTR_INTEGER && size != 4) || (kind == KX_ATTR_DOUBLE && size != 8)) return kErrMismatch;
    if (kind == KX_ATTR_BYTE && data && size < 0) return kErrMismatch;
    if (kind == KX_ATTR_STRING && data && !(def->props & KX_ATTR_TEMPORARY) &&
        isUnwritableText(static_cast<const char *>(data)))
        return KX_ATTR_BADTEXT;
    if (kind == KX_ATTR_STRING && data && !(def->props & KX_ATTR_TEMPORARY) &&
        !kxi::textFitsFile(static_cast<const char *>(data)))
        return KX_ERR_TEXT_TOO_LONG;
    if (kind == KX_ATTR_BYTE && data && size > kxi::kFileBytesMax && !(def->props & KX_ATTR_TEMPORARY))
        return KX_ERR_TEXT_TOO_LONG;
    KXObjSide *side = owner ? kxi::sideFor(owner) : nullptr;
    if (owner && !side) return kErrNoMemory;
    SDAP *list = valueList(owner, def);
    if (!list) return kErrNoDef;

    s_AttributeValue *v = nullptr;
    const int at = findValueIndex(list, def);
    if (at >= 0) {
        v = valueAt(list, at);
    } else {
        v = static_cast<s_AttributeValue *>(kxb::slabAlloc(sizeof(s_AttributeValue)));
        if (!v) return kErrNoMemory;
        v->data.d = 0.0;
        v->data.bytes = nullptr;
        v->size = 0;
        v->def = def;
        v->kind = def->kind;
        if (kx_AppendToSDAP(list, v) != 0) {
            kxb::slabFree(v, sizeof(s_AttributeValue));
            return kErrNoMemory;
        }
        logValueChange(owner, def, kxi::kUndoAttrAdded, kxi::kUndoModelAttrAdded);
    }
    logValueChange(owner, def, kxi::kUndoAttrChanged, kxi::kUndoModelAttrChanged);

    switch (kind) {
    case KX_ATTR_STRING:
    case KX_ATTR_BYTE: {
        if (!data) {
            std::free(v->data.bytes);
            v->data.bytes = nullptr;
            v->size = 0;
            break;
        }
        if (size == 0) break;
        // A fresh block first, so that data pointing into the old copy (the
        // value set onto itself) is still readable while it is copied.
        char *p = static_cast<char *>(std::malloc(size_t(size)));
        if (!p) return kErrNoMemory;
        std::memcpy(p, data, size_t(size));
        std::free(v->data.bytes);
        v->data.bytes = p;
        v->size = size;
        break;
    }
    case KX_ATTR_INTEGER:
        std::memcpy(&v->data.i, data, 4);
        break;
    case KX_ATTR_DOUBLE:
        std::memcpy(&v->data.d, data, 8);
        break;
    }
    return 0;
}

// Copies one value onto an owner through the setter of its kind.
int copyValue(kx_OBJ owner, s_AttributeDef *def, const s_AttributeValue *v) {
    switch (v->kind) {
    case KX_ATTR_STRING:
        return kx_SetStringAttribute(owner, def, v->data.bytes);
    case KX_ATTR_BYTE:
        return kx_SetBytesAttribute(owner, def, v->data.bytes ? v->size : 0, v->data.bytes);
    case KX_ATTR_INTEGER:
        return kx_SetIntegerAttribute(owner, def, v->data.i);
    case KX_ATTR_DOUBLE:
        return kx_SetDoubleAttribute(owner, def, v->data.d);
    }
    return kErrKind;
}

// The definition of `name` in `model`, registered with the given kind and
// properties when missing.
int findOrRegister(kx_MODEL model, const char *name, int kind, int props, s_AttributeDef **out) {
    if (kx_FindAttribute(model, name, out) == 0) return 0;
    return kx_RegisterAttribute(model, name, kind, props, out);
}

// Removes a value from an owner without journalling; silent when absent.
void dropValue(kx_OBJ owner, const s_AttributeDef *def) {
    SDAP *list = valueList(owner, def);
    const int i = findValueIndex(list, def);
    if (i < 0) return;
    s_AttributeValue *v = valueAt(list, i);
    kx_RemoveAtSDAP(list, i);
    freeValue(v);
}

void appendInt(std::string &s, long long v) {
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, v);
    s.append(b, r.ptr);
}

// "%.20g" in the C locale whatever the process locale.
void appendDouble(std::string &s, double d) {
    char b[64];
    auto r = std::to_chars(b, b + sizeof b, d, std::chars_format::general, 20);
    s.append(b, r.ptr);
}

// Byte form: "(" then "%.2X" per byte separated by blanks, then ")".
void appendBytes(std::string &s, const unsigned char *p, int n) {
    static const char hex[] = "0123456789ABCDEF";
    s += '(';
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += hex[p[i] >> 4];
        s += hex[p[i] & 15];
    }
    s += ')';
}

// Value text: strings in double quotes, integers "%d", doubles "%.20g"; BYTE
// and HEX integers and doubles in the byte form, least significant byte first.
void appendValueText(std::string &s, const s_AttributeDef *def, const s_AttributeValue *v) {
    const bool hex = (def->props & KX_ATTR_HEX) != 0;
    unsigned char b[8];
    switch (v->kind) {
    case KX_ATTR_STRING:
        s += '"';
        if (v->data.bytes) s += v->data.bytes;
        s += '"';
        break;
    case KX_ATTR_BYTE:
        appendBytes(s, reinterpret_cast<const unsigned char *>(v->data.bytes), v->data.bytes ? v->size : 0);
        break;
    case KX_ATTR_INTEGER:
        if (hex) {
            const uint32_t u = static_cast<uint32_t>(v->data.i);
            for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(u >> (8 * k));
            appendBytes(s, b, 4);
        } else {
            appendInt(s, v->data.i);
        }
        break;
    case KX_ATTR_DOUBLE:
        // An infinity or a NaN has no decimal text the reader takes back:
        // its bytes carry it exactly, as the reader reads a double's value.
        if (hex || !std::isfinite(v->data.d)) {
            uint64_t u;
            std::memcpy(&u, &v->data.d, 8);
            for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(u >> (8 * k));
            appendBytes(s, b, 8);
        } else {
            appendDouble(s, v->data.d);
        }
        break;
    }
}

const char *kindWord(int kind) {
    switch (kind) {
    case KX_ATTR_STRING: return "STRING";
    case KX_ATTR_BYTE: return "BYTE";
    case KX_ATTR_INTEGER: return "INTEGER";
    case KX_ATTR_DOUBLE: return "DOUBLE";
    }
    return "";
}

// Copies text into buf, cut to fit and terminated; returns the full length.
int copyOut(const std::string &s, char *buf, size_t bufSize) {
    if (buf && bufSize > 0) {
        const size_t n = s.size() < bufSize ? s.size() : bufSize - 1;
        std::memcpy(buf, s.data(), n);
        buf[n] = '\0';
    }
    return static_cast<int>(s.size());
}

int countLists(int type) {
    char pattern[64] = {};
    kx_GetTypePattern(type, pattern);
    int n = 0;
    for (const char *p = pattern; *p; ++p)
        if (*p == '(') ++n;
    return n;
}

std::string listSizeName(int list) {
    std::string s = kListSizeName;
    appendInt(s, list);
    return s;
}

} // namespace

namespace kxi {

int storeListSizeAttrs(kx_OBJ o, int list, int size) {
    if (!o || !o->model) return kErrNoDef;
    s_AttributeDef *countDef = nullptr;
    int rc = findOrRegister(o->model, kListCountName, KX_ATTR_INTEGER, KX_ATTR_SYSTEM, &countDef);
    if (rc) return rc;
    if ((rc = kx_SetIntegerAttribute(o, countDef, countLists(o->type))) != 0) return rc;
    if (list < 0) return 0;
    s_AttributeDef *sizeDef = nullptr;
    rc = findOrRegister(o->model, listSizeName(list).c_str(), KX_ATTR_INTEGER, KX_ATTR_SYSTEM, &sizeDef);
    if (rc) return rc;
    return kx_SetIntegerAttribute(o, sizeDef, size);
}

// The list-size values of an object just made, in the order the calls above
// give them one list at a time: the count once (later calls set it again to
// the same value), then each size.
int storeNewListSizeAttrs(kx_OBJ o, const int32_t *sizes, int n) {
    if (!o || !o->model) return kErrNoDef;
    constexpr uint32_t countHash = nameHash(kListCountName);
    constexpr uint32_t sizeHash = nameHash(kListSizeName);
    kx_MODEL m = o->model;
    s_AttributeDef *countDef = findDefHashed(m, kListCountName, countHash);
    int rc = countDef ? 0 : kx_RegisterAttribute(m, kListCountName, KX_ATTR_INTEGER, KX_ATTR_SYSTEM, &countDef);
    if (rc) return rc;
    if ((rc = setValue(o, countDef, KX_ATTR_INTEGER, &n, 4)) != 0) return rc;
    char name[32];
    std::memcpy(name, kListSizeName, sizeof kListSizeName);
    char *digits = name + sizeof kListSizeName - 1;
    for (int j = 0; j < n; ++j) {
        *std::to_chars(digits, name + sizeof name - 1, j).ptr = '\0';
        s_AttributeDef *sizeDef = findDefHashed(m, name, hashOn(sizeHash, digits));
        rc = sizeDef ? 0 : kx_RegisterAttribute(m, name, KX_ATTR_INTEGER, KX_ATTR_SYSTEM, &sizeDef);
        if (!rc) rc = setValue(o, sizeDef, KX_ATTR_INTEGER, &sizes[j], 4);
    }
    return rc;
}

int readListSizeAttrs(kx_MODEL m, kx_OBJ o, SDAI *out) {
    if (!m || !o || !out) return 0;
    s_AttributeDef *countDef = nullptr;
    int32_t n = 0;
    if (kx_FindAttribute(m, kListCountName, &countDef) != 0) return 0;
    if (kx_GetIntegerAttribute(o, countDef, &n) != 0 || n < 0) return 0;
    // A count no type can have (read from a damaged file) is not sized for.
    if (n > kMaxLists || kx_RedimSDAI(out, n) != 0) return kErrNoMemory;
    for (int i = 0; i < n; ++i) {
        s_AttributeDef *def = nullptr;
        int32_t size = 0;
        if (kx_FindAttribute(m, listSizeName(i).c_str(), &def) != 0 || kx_GetIntegerAttribute(o, def, &size) != 0)
            size = 0;
        out->data[i] = size;
    }
    return 0;
}

void freeObjectAttrValues(kx_OBJ o) {
    if (o && o->side) freeValueList(&o->side->attrs);
}

void freeAttrValueList(SDAP *list) { freeValueList(list); }

} // namespace kxi

namespace kxi {

int unregisterAttribute(s_AttributeDef *def, bool objectsMayHoldValues) {
    if (!def || !def->model) return kErrNoDef;
    kx_MODEL m = def->model;
    if (kx_LookUpSDAP(def, &m->attrDefs) < 0) return kErrNoDef;
    if (objectsMayHoldValues)
        for (kx_OBJ o = m->first; o; o = o->next)
            if (kxi::objAttrs(o).count && findValue(o, def)) kx_DeleteAttribute(o, def);
    if (findValue(nullptr, def)) kx_DeleteAttribute(nullptr, def);
    // The system objects hold values only while a record is being read; a
    // value left there must not outlive its definition.
    for (kx_OBJ s : kxi::state().system)
        if (s) dropValue(s, def);
    kxi::undoLogModelChange(m, kxi::kUndoAttrUnregistered, def);
    kx_RemoveFromSDAP(&m->attrDefs, def, 0);
    std::free(def);
    return 0;
}

} // namespace kxi

extern "C" {

// Whether an "Attribute:" line and an "A:" tag can carry the name back to
// the reader: one word of at most 255 characters that the reader takes as a
// name wherever it stands (the rule object names are held to, without their
// length); a name it would split, refuse or read as a keyword would lose the
// definition, every definition written after it, and the objects' values.
static bool nameWritable(const char *name) {
    const size_t len = std::strlen(name);
    return len > 0 && len <= size_t(kxi::kFileTextMax) && kxi::nameWordRule(name) == 0;
}

int kx_RegisterAttribute(kx_MODEL model, const char *name, int kind, int properties, s_AttributeDef **out) {
    if (kind < 0 || kind > 3) return kErrKind;
    if (static_cast<unsigned>(properties) >= 8u) return kErrProps;
    if (!model || !name) return kErrNoDef;
    if (!(properties & KX_ATTR_TEMPORARY) && !nameWritable(name)) return KX_ATTR_BADTEXT;
    if (kx_FindAttribute(model, name, nullptr) == 0) return kErrExists;
    const size_t len = std::strlen(name);
    auto *def = static_cast<s_AttributeDef *>(std::malloc(sizeof(s_AttributeDef) + len + 1));
    if (!def) return kErrNoMemory;
    def->kind = kind;
    def->props = static_cast<uint32_t>(properties);
    def->model = model;
    def->hash = nameHash(name);
    def->name = reinterpret_cast<char *>(def + 1);
    std::memcpy(def->name, name, len + 1);
    if (kx_AppendToSDAP(&model->attrDefs, def) != 0) {
        std::free(def);
        return kErrNoMemory;
    }
    if (out) *out = def;
    kxi::undoLogModelChange(model, kxi::kUndoAttrRegistered, def);
    return 0;
}

int kx_UnregisterAttribute(s_AttributeDef *def) { return kxi::unregisterAttribute(def, true); }

int kx_FindAttribute(kx_MODEL model, const char *name, s_AttributeDef **out) {
    if (out) *out = nullptr;
    if (!model || !name) return kErrNoDef;
    const uint32_t h = nameHash(name);
    const SDAP *defs = &model->attrDefs;
    for (int i = 0; i < defs->count && defs->data; ++i) {
        s_AttributeDef *d = defAt(defs, i);
        if (d->hash == h && std::strcmp(d->name, name) == 0) {
            if (out) *out = d;
            return 0;
        }
    }
    return kErrNoDef;
}

int kx_GetAttributeData(const s_AttributeDef *def, const char **name, int *kind, int *properties) {
    if (!def) return kErrNoDef;
    if (name) *name = def->name;
    if (kind) *kind = def->kind;
    if (properties) *properties = static_cast<int>(def->props);
    return 0;
}

int kx_GetAttributeModel(const s_AttributeDef *def, kx_MODEL *model) {
    if (!def) return kErrNoDef;
    if (model) *model = def->model;
    return 0;
}

int kx_SetAttributeProperties(s_AttributeDef *def, int properties) {
    if (!def) return kErrNoDef;
    if (static_cast<unsigned>(properties) >= 8u) return kErrProps;
    // A temporary definition may hold texts the model file cannot carry; it
    // cannot become a written one while it does.
    if ((def->props & KX_ATTR_TEMPORARY) && !(properties & KX_ATTR_TEMPORARY) &&
        (anyUnwritableValue(def) || !nameWritable(def->name)))
        return KX_ATTR_BADTEXT;
    def->props = static_cast<uint32_t>(properties);
    return 0;
}

int kx_SetStringAttribute(kx_OBJ owner, s_AttributeDef *def, const char *text) {
    const int size = text ? static_cast<int>(std::strlen(text) + 1) : 0;
    return setValue(owner, def, KX_ATTR_STRING, text, size);
}

int kx_SetBytesAttribute(kx_OBJ owner, s_AttributeDef *def, int size, const void *data) {
    return setValue(owner, def, KX_ATTR_BYTE, data, size);
}

int kx_SetIntegerAttribute(kx_OBJ owner, s_AttributeDef *def, int32_t value) {
    return setValue(owner, def, KX_ATTR_INTEGER, &value, 4);
}

int kx_SetDoubleAttribute(kx_OBJ owner, s_AttributeDef *def, double value) {
    return setValue(owner, def, KX_ATTR_DOUBLE, &value, 8);
}

int kx_GetStringAttribute(kx_OBJ owner, const s_AttributeDef *def, char *buf, size_t bufSize) {
    if (!def) return kErrNoDef;
    if (def->kind != KX_ATTR_STRING) return kErrMismatch;
    const s_AttributeValue *v = findValue(owner, def);
    if (!v) return kErrNoValue;
    if (!v->data.bytes) {
        // An empty value has no text to copy; leave the caller an empty one.
        if (buf && bufSize > 0) buf[0] = '\0';
        return 0;
    }
    const size_t n = std::strlen(v->data.bytes) + 1;
    if (!buf || n > bufSize) return kErrNoFit;
    std::memcpy(buf, v->data.bytes, n);
    return 0;
}

int kx_GetBytesAttribute(kx_OBJ owner, const s_AttributeDef *def, void *buf, size_t bufSize) {
    if (!def) return kErrNoDef;
    if (def->kind != KX_ATTR_BYTE) return kErrMismatch;
    const s_AttributeValue *v = findValue(owner, def);
    if (!v) return kErrNoValue;
    if (!v->data.bytes || v->size == 0) return 0;
    if (!buf || size_t(v->size) > bufSize) return kErrNoFit;
    std::memcpy(buf, v->data.bytes, size_t(v->size));
    return 0;
}

const char *kx_GetStringAttributePtr(kx_OBJ owner, const s_AttributeDef *def) {
    if (!def || def->kind != KX_ATTR_STRING) return nullptr;
    const s_AttributeValue *v = findValue(owner, def);
    if (!v) return nullptr;
    return v->data.bytes ? v->data.bytes : "";
}

int kx_GetIntegerAttribute(kx_OBJ owner, const s_AttributeDef *def, int32_t *value) {
    if (!def) return kErrNoDef;
    if (def->kind != KX_ATTR_INTEGER) return kErrMismatch;
    const s_AttributeValue *v = findValue(owner, def);
    if (!v) return kErrNoValue;
    if (value) *value = v->data.i;
    return 0;
}

int kx_GetDoubleAttribute(kx_OBJ owner, const s_AttributeDef *def, double *value) {
    if (!def) return kErrNoDef;
    if (def->kind != KX_ATTR_DOUBLE) return kErrMismatch;
    const s_AttributeValue *v = findValue(owner, def);
    if (!v) return kErrNoValue;
    if (value) *value = v->data.d;
    return 0;
}

int kx_GetAttributeSize(kx_OBJ owner, const s_AttributeDef *def, int *size) {
    const s_AttributeValue *v = findValue(owner, def);
    if (!v) return kErrNoValue;
    int n = 0;
    switch (v->kind) {
    case KX_ATTR_STRING: n = v->data.bytes ? static_cast<int>(std::strlen(v->data.bytes) + 1) : 0; break;
    case KX_ATTR_BYTE: n = v->data.bytes ? v->size : 0; break;
    case KX_ATTR_INTEGER: n = 4; break;
    case KX_ATTR_DOUBLE: n = 8; break;
    }
    if (size) *size = n;
    return 0;
}

int kx_HasAttrInstance(kx_OBJ owner, const s_AttributeDef *def) {
    return findValue(owner, def) ? 0 : kErrNoValue;
}

int kx_DeleteAttribute(kx_OBJ owner, s_AttributeDef *def) {
    if (!def) return kErrNoValue;
    SDAP *list = valueList(owner, def);
    if (findValueIndex(list, def) < 0) return kErrNoValue;
    logValueChange(owner, def, kxi::kUndoAttrDeleted, kxi::kUndoModelAttrDeleted);
    // Look again: the journal reads the value but must not have moved it.
    const int i = findValueIndex(list, def);
    if (i < 0) return 0;
    s_AttributeValue *v = valueAt(list, i);
    kx_RemoveAtSDAP(list, i);
    freeValue(v);
    return 0;
}

int kx_GetObjectAttrCount(kx_OBJ obj) { return obj ? kxi::objAttrs(obj).count : 0; }

int kx_GetModelAttrCount(kx_MODEL model) { return model ? model->attrValues.count : 0; }

int kx_GetObjectAttr(kx_OBJ obj, int index, s_AttributeDef **out) {
    if (out) *out = nullptr;
    if (!obj || index < 0 || index >= kxi::objAttrs(obj).count) return kErrIndex;
    if (out) *out = valueAt(&kxi::objAttrs(obj), index)->def;
    return 0;
}

int kx_GetModelAttr(kx_MODEL model, int index, s_AttributeDef **out) {
    if (out) *out = nullptr;
    if (!model || index < 0 || index >= model->attrValues.count) return kErrIndex;
    if (out) *out = valueAt(&model->attrValues, index)->def;
    return 0;
}

int kx_DelAllAttrInstancesFromObject(kx_OBJ obj) {
    kxi::freeObjectAttrValues(obj);
    return 0;
}

int kx_DelAllAttrInstancesFromModel(kx_MODEL model) {
    if (model) freeValueList(&model->attrValues);
    return 0;
}

int kx_DelAllAttributesFromModel(kx_MODEL model) {
    if (!model) return 0;
    // Values left behind would point at freed definitions: they go first.
    for (kx_OBJ o = model->first; o; o = o->next) kxi::freeObjectAttrValues(o);
    freeValueList(&model->attrValues);
    SDAP *defs = &model->attrDefs;
    for (int i = 0; i < defs->count && defs->data; ++i) std::free(defAt(defs, i));
    kx_RedimSDAP(defs, 0);
    return 0;
}

int kx_CopyObjectAttribs(kx_OBJ dst, kx_OBJ src, int overwrite) { return kx_CopyObjectAttribs2(dst, src, overwrite, 0); }

int kx_CopyObjectAttribs2(kx_OBJ dst, kx_OBJ src, int overwrite, int keep) {
    if (!dst || !src || dst == src) return 0;
    // The destination's values go one by one, newest first, each journalled:
    // undone, the object gets them back in their order.
    if (overwrite && !keep)
        for (int i = kxi::objAttrs(dst).count; i-- > 0;)
            if (i < kxi::objAttrs(dst).count) kx_DeleteAttribute(dst, valueAt(&kxi::objAttrs(dst), i)->def);
    const SDAP &srcAttrs = kxi::objAttrs(src);
    for (int i = 0; i < srcAttrs.count && srcAttrs.data; ++i) {
        const s_AttributeValue *v = valueAt(&srcAttrs, i);
        s_AttributeDef *def = v->def;
        // A value given to an object of another model takes that model's
        // definition of the same name, so it never points into a model it
        // does not belong to.
        if (dst->model && def->model != dst->model) {
            s_AttributeDef *mine = nullptr;
            const int rc = findOrRegister(dst->model, def->name, def->kind, static_cast<int>(def->props), &mine);
            if (rc) return rc;
            if (mine->kind != def->kind) continue;
            def = mine;
        }
        // Without the overwrite flag the destination keeps the values it has
        // and only gains those it lacks.
        if (!overwrite && findValue(dst, def)) continue;
        const int rc = copyValue(dst, def, v);
        if (rc) return rc;
    }
    return 0;
}

int kx_CopyModelAttribs(kx_MODEL dst, kx_MODEL src, int replace) {
    if (!dst || !src || dst == src) return 0;
    if (replace) freeValueList(&dst->attrValues);
    for (int i = 0; i < src->attrValues.count && src->attrValues.data; ++i) {
        const s_AttributeValue *v = valueAt(&src->attrValues, i);
        const s_AttributeDef *sdef = v->def;
        s_AttributeDef *ddef = nullptr;
        int rc = findOrRegister(dst, sdef->name, sdef->kind, static_cast<int>(sdef->props), &ddef);
        if (rc) return rc;
        if (ddef->kind != sdef->kind) continue;
        if ((rc = copyValue(nullptr, ddef, v)) != 0) return rc;
    }
    return 0;
}

int kx_FormatAttributeValue(kx_OBJ owner, const s_AttributeDef *def, char *buf, size_t bufSize) {
    const s_AttributeValue *v = findValue(owner, def);
    if (!v) {
        if (buf && bufSize > 0) buf[0] = '\0';
        return -1;
    }
    std::string s;
    appendValueText(s, def, v);
    return copyOut(s, buf, bufSize);
}

int kx_SaveModelAttributes(kx_MODEL model, FILE *file) {
    if (!model) return 0;
    if (!file) return kErrWrite;
    const SDAP *defs = &model->attrDefs;
    for (int i = 0; i < defs->count && defs->data; ++i) {
        const s_AttributeDef *def = defAt(defs, i);
        if (def->props & KX_ATTR_TEMPORARY) continue;
        std::string line = "Attribute: ";
        line += def->name;
        line += ' ';
        line += kindWord(def->kind);
        line += ' ';
        if (def->props & KX_ATTR_HEX) line += "HEX";
        line += ' ';
        if (def->props & KX_ATTR_SYSTEM) line += "SYSTEM";
        if (const s_AttributeValue *v = findValue(nullptr, def)) {
            line += '(';
            appendValueText(line, def, v);
            line += ')';
        }
        line += '\n';
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) return kErrWrite;
    }
    return std::fflush(file) == 0 && !std::ferror(file) ? 0 : kErrWrite;
}

int kx_FormatListSizeAttributes(char *buf, size_t bufSize, kx_MODEL model, int nLists, ...) {
    if (buf && bufSize > 0) buf[0] = '\0';
    if (!model || nLists < 0) return 0;
    std::vector<int> sizes(size_t(nLists), 0);
    va_list ap;
    va_start(ap, nLists);
    for (int i = 0; i < nLists; ++i) sizes[size_t(i)] = va_arg(ap, int);
    va_end(ap);

    s_AttributeDef *def = nullptr;
    if (findOrRegister(model, kListCountName, KX_ATTR_INTEGER, KX_ATTR_SYSTEM, &def) != 0) return 0;
    for (int i = 0; i < nLists; ++i)
        if (findOrRegister(model, listSizeName(i).c_str(), KX_ATTR_INTEGER, KX_ATTR_SYSTEM, &def) != 0) return 0;

    std::string s = "A:";
    s += kListCountName;
    s += '(';
    appendInt(s, nLists);
    s += ") ";
    for (int i = 0; i < nLists; ++i) {
        s += "A:";
        s += listSizeName(i);
        s += '(';
        appendInt(s, sizes[size_t(i)]);
        s += ") ";
    }
    return copyOut(s, buf, bufSize);
}

} // extern "C"

namespace kxi {

bool attrRawValue(kx_OBJ owner, const s_AttributeDef *def, std::string &out) {
    out.clear();
    const s_AttributeValue *v = findValue(owner, def);
    if (!v) return false;
    switch (v->kind) {
    case KX_ATTR_STRING:
    case KX_ATTR_BYTE:
        if (v->data.bytes && v->size > 0) out.assign(v->data.bytes, size_t(v->size));
        break;
    case KX_ATTR_INTEGER:
        out.assign(reinterpret_cast<const char *>(&v->data.i), 4);
        break;
    case KX_ATTR_DOUBLE:
        out.assign(reinterpret_cast<const char *>(&v->data.d), 8);
        break;
    }
    return true;
}

int attrSetRaw(kx_OBJ owner, s_AttributeDef *def, const std::string &bytes) {
    if (!def) return kErrNoDef;
    if ((def->kind == KX_ATTR_INTEGER || def->kind == KX_ATTR_DOUBLE) && bytes.empty()) {
        // The value of a freshly added integer or double: zero.
        const std::string zero(def->kind == KX_ATTR_INTEGER ? 4 : 8, '\0');
        return setValue(owner, def, def->kind, zero.data(), int(zero.size()));
    }
    // A text travels with its terminating NUL; the setter's own checks are
    // bypassed for it so that any stored text comes back as it was.
    return setValue(owner, def, def->kind, bytes.empty() ? nullptr : bytes.data(), int(bytes.size()));
}

} // namespace kxi
