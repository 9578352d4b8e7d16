// Model records, the process-wide model list, model properties, layers,
// object counts and caches, and extents.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/kx_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/undo.h"
#include "kxkernel/hashtable.h"
#include "base/text_rules.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"

namespace {

constexpr double kBig = 1.7976931348623157e308;

void emptyBox(BBox &b) {
    for (int i = 0; i < 3; ++i) {
        b.min[i] = kBig;
        b.max[i] = -kBig;
    }
    b.valid = 0;
}

double boxSize(const BBox &b) {
    if (!b.valid) return 0.0;
    return ((b.max[0] - b.min[0]) + (b.max[1] - b.min[1]) + (b.max[2] - b.min[2])) / 3.0;
}

void trimBlanks(char *s) {
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n')) s[--n] = '\0';
    size_t k = 0;
    while (s[k] == ' ' || s[k] == '\t' || s[k] == '\n') ++k;
    if (k) std::memmove(s, s + k, n - k + 1);
}

constexpr int kLayers = 256; // layers 0 to 255

// The application name is the first word of the model file: a name the
// reader takes back whole holds no blank, tab or line end, and is neither
// empty nor of 64 characters or more.
bool oneWord(const char *s) {
    if (!s || !s[0]) return false;
    for (const char *c = s; *c; ++c)
        if (*c == ' ' || *c == '\t' || *c == '\r' || *c == '\n' || *c == '\f' || *c == '\v') return false;
    return true;
}

// The home view as the model file's "View:" line reads it.
int homeViewCode(double lat, double lon) {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return KX_ERR_BAD_REAL_NUMBER;
    if (!(lat >= -90.0 && lat <= 90.0)) return KX_ERR_HOME_LATITUDE_OUT_OF_RANGE;
    if (!(lon >= -360.0 && lon <= 360.0)) return KX_ERR_HOME_LONGITUDE_OUT_OF_RANGE;
    return 0;
}

int layerCount(kx_MODEL) { return kLayers; }

} // namespace

namespace kxi {

void setLayerWords(kx_MODEL m, const uint32_t words[8]) {
    undoLogModelChange(m, kxi::kUndoLayerWords);
    std::memcpy(m->layers, words, sizeof m->layers);
}

void joinCaches(kx_OBJ o) {
    kx_MODEL m = o->model;
    // A placeholder (type -1) has no type, class or subclass to count.
    if (!m || o->type < 0) return;
    // One look into the type table: what kx_GetTypeClass and
    // kx_GetTypeSubClass give.
    const int pos = typePosition(o->type);
    const TypeRec *r = typeRec(o->type);
    const int cls = r ? r->cls : 0;
    const int sub = subclassIndex(r ? r->subclass : '0');
    if (pos >= 0) m->countOfType[pos] += 1;
    if (pos >= 0) m->countOfClass[cls] += 1;
    if (sub >= 0) m->countOfSubClass[sub] += 1;
    if (!m->undo.playing && !m->suspendLastObj) {
        if (pos >= 0) {
            m->lastOfType[pos] = o;
            m->lastOfClass[cls] = o;
        }
        if (sub >= 0) m->lastOfSubClass[sub] = o;
    }
}

void leaveCaches(kx_OBJ o) {
    kx_MODEL m = o->model;
    if (!m || o->type < 0) return;
    const int pos = typePosition(o->type);
    const int cls = kx_GetTypeClass(o->type);
    const char subLetter = kx_GetTypeSubClass(o->type);
    const int sub = subclassIndex(subLetter);
    if (pos >= 0) {
        m->countOfType[pos] -= 1;
        m->countOfClass[cls] -= 1;
    }
    if (sub >= 0) m->countOfSubClass[sub] -= 1;
    auto fallBack = [o](auto same) {
        for (kx_OBJ p = o->prev; p; p = p->prev)
            if (same(p)) return p;
        return kx_OBJ(nullptr);
    };
    if (pos >= 0 && m->lastOfType[pos] == o)
        m->lastOfType[pos] = fallBack([o](kx_OBJ p) { return p->type == o->type; });
    if (pos >= 0 && m->lastOfClass[cls] == o)
        m->lastOfClass[cls] =
            fallBack([cls](kx_OBJ p) { return p->type >= 0 && kx_GetTypeClass(p->type) == cls; });
    if (sub >= 0 && m->lastOfSubClass[sub] == o)
        m->lastOfSubClass[sub] = fallBack([subLetter](kx_OBJ p) { return p->type >= 0 && kx_GetTypeSubClass(p->type) == subLetter; });
}

} // namespace kxi

extern "C" {

kx_MODEL kx_CreateModel(const char *application, void *hostRef) {
    if (!oneWord(application) || std::strlen(application) >= 64) return nullptr;
    auto *m = static_cast<kx_MODEL>(std::calloc(1, sizeof(tagKX_MODEL)));
    if (!m) return nullptr;
    std::strcpy(m->app, application);
    emptyBox(m->extents);
    m->places = 3;
    m->divMult = 1;
    m->upRef = hostRef;
    m->useEvalTable = 63;
    m->names = kx_ConstructNameHashTable(512, 16);
    if (!m->names) {
        std::free(m);
        return nullptr;
    }
    if (kxi::state().rtreeSwitch) {
        m->rtree = kxi::rtreeCreate();
        if (!m->rtree) {
            kx_DestroyHashTable(m->names);
            std::free(m);
            return nullptr;
        }
    }
    m->suspendLastObj = 0;
    if (kx_AppendToSDAP(&kxi::state().models, m) != 0) {
        kxi::rtreeDestroy(m->rtree);
        kx_DestroyHashTable(m->names);
        std::free(m);
        return nullptr;
    }
    kxi::undoModelCreated(m);
    return m;
}

void kx_DestroyModel(kx_MODEL m) {
    if (!m) return;
    kxi::undoModelDestroyed(m);
    for (kx_OBJ o = m->first; o;) {
        kx_OBJ next = o->next;
        o->model = nullptr;
        o->flags &= ~uint32_t(KXOF_IN_MODEL | KXOF_IN_RTREE);
        kxi::freeObject(o);
        o = next;
    }
    m->first = m->last = nullptr;
    kx_RedimSDAS(&m->postLines, 0);
    kx_RedimSDAS(&m->comments, 0);
    kx_RedimSDAH(&m->accObjs, 0);
    kx_DelAllAttrInstancesFromModel(m);
    kx_DelAllAttributesFromModel(m);
    kx_DestroyHashTable(m->names);
    kxi::rtreeDestroy(m->rtree);
    kx_RemoveFromSDAP(&kxi::state().models, m, 0);
    std::free(m);
}

int kx_NModels(void) { return kx_GetSizeSDAP(&kxi::state().models); }

kx_MODEL kx_GetModelAtIndex(int index) {
    return static_cast<kx_MODEL>(kx_GetAtSDAP(&kxi::state().models, index));
}

void *kx_GetModelUpRef(kx_MODEL m) { return m ? m->upRef : nullptr; }
void *kx_SetModelUpRef(kx_MODEL m, void *ref) { return m ? (m->upRef = ref) : nullptr; }
struct RTree *kx_GetModelRTree(kx_MODEL m) { return m ? m->rtree : nullptr; }

const char *kx_GetModelApplication(kx_MODEL m) { return m->app; }

int kx_SetModelApplication(kx_MODEL m, const char *text) {
    if (!text) return KX_ERR_NAME_TOO_LONG;
    const size_t n = std::strlen(text);
    if (n >= 64) return KX_ERR_NAME_TOO_LONG;
    // A name of several words (or none) would not come back from the file.
    if (!oneWord(text)) return KX_ERR_UNKNOWN_APP_NAME;
    kxi::undoLogModelChange(m, kxi::kUndoAppName);
    // The text may be the model's own (the name read back, or a part of it).
    std::memmove(m->app, text, n + 1);
    return 0;
}

double kx_GetModelTolerance(kx_MODEL m, int kind) { return kind == 0 ? m->tolerance : 0.0; }

void kx_SetModelTolerance(kx_MODEL m, int kind, double value) {
    // Written with the model as the distance tolerance's value: a number;
    // a negative zero is the zero the file gives back.
    if (kind != 0 || !(value >= 0) || !std::isfinite(value)) return;
    if (value == 0.0) value = 0.0;
    // The tolerance is written with the model: a change inside a transaction
    // is journalled, so that undoing a scaling gives it back with the lengths.
    // Outside one it is kept as it always was, without a record.
    if (value != m->tolerance && kx_UndoIsTransacting(m)) kxi::undoLogModelChange(m, kxi::kUndoTolerance);
    m->tolerance = value;
}

int kx_GetModelUnits(kx_MODEL m) { return m->units; }

int kx_SetModelUnits(kx_MODEL m, int code) {
    if (code < 0 || code > 8) return KX_ERR_BAD_MODEL_UNITS;
    kxi::undoLogModelChange(m, kxi::kUndoUnits);
    m->units = code;
    return 0;
}

int kx_GetModelPlaces(kx_MODEL m) { return m->places; }

int kx_SetModelPlaces(kx_MODEL m, int places) {
    if (uint32_t(places) > 15u) return KX_ERR_DECIMAL_PLACES_TOO_HIGH;
    kxi::undoLogModelChange(m, kxi::kUndoPlaces);
    m->places = places;
    return 0;
}

int kx_GetModelDivMult(kx_MODEL m) { return m->divMult; }

int kx_SetModelDivMult(kx_MODEL m, int value) {
    if (value == 0) return KX_ERR_DIVISIONS_MULTIPLIER_TOO_LOW;
    if (uint32_t(value) > 10u) return KX_ERR_DIVISIONS_MULTIPLIER_TOO_HIGH;
    kxi::undoLogModelChange(m, kxi::kUndoDivMult);
    m->divMult = value;
    return 0;
}

double kx_GetModelLat(kx_MODEL m) { return m->homeLat; }
double kx_GetModelLon(kx_MODEL m) { return m->homeLon; }

// The home view is refused where the model file's reader would refuse it:
// a latitude outside -90 to 90 (59), a longitude outside -360 to 360 (60).
int kx_SetModelLat(kx_MODEL m, double angle) {
    const int rc = homeViewCode(angle, 0.0);
    if (rc) return rc;
    kxi::undoLogModelChange(m, kxi::kUndoHomeLat);
    m->homeLat = angle;
    return 0;
}

int kx_SetModelLon(kx_MODEL m, double angle) {
    const int rc = homeViewCode(0.0, angle);
    if (rc) return rc;
    kxi::undoLogModelChange(m, kxi::kUndoHomeLon);
    m->homeLon = angle;
    return 0;
}

int kx_GetModelOrtho(kx_MODEL m) { return m->ortho; }

// The file keeps the flag as true or false.
int kx_SetModelOrtho(kx_MODEL m, int flag) {
    kxi::undoLogModelChange(m, kxi::kUndoOrtho);
    m->ortho = flag != 0 ? 1 : 0;
    return 0;
}

int kx_GetModelHomeView(kx_MODEL m, double *lat, double *lon, int *ortho) {
    if (lat) *lat = m->homeLat;
    if (lon) *lon = m->homeLon;
    if (ortho) *ortho = m->ortho;
    return m->ortho;
}

// A view with an angle the file cannot carry sets nothing.
int kx_SetModelHomeView(kx_MODEL m, double lat, double lon, int ortho) {
    if (const int rc = homeViewCode(lat, lon)) return rc;
    int rc = kx_SetModelLat(m, lat);
    const int r2 = kx_SetModelLon(m, lon);
    if (!rc) rc = r2;
    const int r3 = kx_SetModelOrtho(m, ortho);
    if (!rc) rc = r3;
    return rc;
}

const int32_t *kx_GetModelSymmetry(kx_MODEL m) { return m->symmetry; }

// What a symmetry is, for every road that sets one (the model file's
// reader, the legacy reader, the program's settings) and every routine that
// reads one: a mirror flag is 0 or 1; the rotation axis is 0 (none) or 1 to
// 3; with no axis there are no copies, with one the copies less one run from
// 0 to kx_SYMMETRY_COPIES_MAX - 1; the any-symmetry flag says whether a
// mirror or a rotation is set. Anything else is refused with the reader's
// code (58); the two flags are taken as the file gives them back.
int kx_SetModelSymmetry(kx_MODEL m, int any, int mx, int my, int mz, int axis, int copies) {
    if (axis < 0 || axis > 3) return KX_ERR_BAD_MODEL_SYMMETRY;
    if (axis == 0 ? copies != 0 : (copies < 0 || copies > kx_SYMMETRY_COPIES_MAX - 1))
        return KX_ERR_BAD_MODEL_SYMMETRY;
    mx = mx ? 1 : 0;
    my = my ? 1 : 0;
    mz = mz ? 1 : 0;
    any = (mx || my || mz || axis) ? 1 : 0;
    kxi::undoLogModelChange(m, kxi::kUndoSymmetry);
    const int32_t v[6] = {any, mx, my, mz, axis, copies};
    std::memcpy(m->symmetry, v, sizeof v);
    return 0;
}

int kx_SetModelBBox(kx_MODEL m, const BBox *box) {
    if (!box) return 0;
    // Valid extents are written with the model: they must be numbers.
    if (box->valid) {
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(box->min[k]) || !std::isfinite(box->max[k])) return KX_ERR_BAD_REAL_NUMBER;
        // A box with a minimum above its maximum the reader refuses.
        for (int k = 0; k < 3; ++k)
            if (box->min[k] > box->max[k]) return KX_ERR_EXTENTS_INVERTED;
    }
    kxi::undoLogModelChange(m, kxi::kUndoExtents);
    m->extents = *box;
    return 0;
}

int kx_NModelComments(kx_MODEL m) { return m->comments.count; }
const char *kx_GetModelComment(kx_MODEL m, int index) { return kx_GetAtSDASPtr(&m->comments, index); }

// Comments and post lines are written one to a line: a text holding a line
// break could not be read back as it was set, so it is refused; so is one
// longer than the reader keeps of such a line (comments kFileTextMax
// characters after their "// ", post lines kPostLineMax).
static bool oneLine(const char *text) { return !text || !std::strpbrk(text, "\r\n"); }
static bool fits(const char *text, int max) { return !text || std::strlen(text) <= size_t(max); }
// The reader drops an empty line after the model: an empty post line would
// not come back.
static bool postLineText(const char *text) { return !text || (text[0] && oneLine(text)); }

int kx_AddModelComment(kx_MODEL m, const char *text) {
    if (!oneLine(text)) return KX_ATTR_BADTEXT;
    if (!fits(text, kxi::kFileTextMax)) return KX_ERR_TEXT_TOO_LONG;
    kxi::undoLogModelChange(m, kxi::kUndoComments);
    if (!text) return kx_RedimSDAS(&m->comments, 0);
    return kx_AppendToSDAS(&m->comments, text) == 0 ? 0 : 2;
}

int kx_NModelPostLines(kx_MODEL m) { return m->postLines.count; }
const char *kx_GetModelPostLine(kx_MODEL m, int index) { return kx_GetAtSDASPtr(&m->postLines, index); }

int kx_AddModelPostLine(kx_MODEL m, const char *text) {
    if (!postLineText(text)) return KX_ATTR_BADTEXT;
    if (!fits(text, kxi::kPostLineMax)) return KX_ERR_TEXT_TOO_LONG;
    kxi::undoLogModelChange(m, kxi::kUndoPostLines);
    if (!text) return kx_RedimSDAS(&m->postLines, 0);
    return kx_AppendToSDAS(&m->postLines, text) == 0 ? 0 : 2;
}

int kx_ClearModelPostLines(kx_MODEL m) {
    const int n = m->postLines.count;
    kxi::undoLogModelChange(m, kxi::kUndoPostLines);
    kx_RedimSDAS(&m->postLines, 0);
    return n;
}

const char *kx_GetPostLine(kx_MODEL m, const char *prefix) {
    if (!prefix) return nullptr;
    const size_t n = std::strlen(prefix);
    for (int i = 0; i < m->postLines.count; ++i) {
        const char *s = m->postLines.data[i];
        if (s && std::strncmp(s, prefix, n) == 0) return s;
    }
    return nullptr;
}

int kx_SetPostLine(kx_MODEL m, const char *prefix, const char *text) {
    if (!text || !prefix || !prefix[0]) return 0;
    const size_t n = std::strlen(prefix);
    if (!text[0]) {
        // An empty line is dropped by the model file's reader: the line of
        // the prefix is taken out, as the file gives it back (1 when there
        // was one); nothing is added.
        for (int i = 0; i < m->postLines.count; ++i) {
            const char *s = m->postLines.data[i];
            if (!s || std::strncmp(s, prefix, n) != 0) continue;
            kxi::undoLogModelChange(m, kxi::kUndoPostLines);
            std::vector<std::string> kept;
            for (int k = 0; k < m->postLines.count; ++k)
                if (k != i) kept.emplace_back(m->postLines.data[k] ? m->postLines.data[k] : "");
            kx_RedimSDAS(&m->postLines, 0);
            for (const std::string &line : kept) kx_AppendToSDAS(&m->postLines, line.c_str());
            return 1;
        }
        return 0;
    }
    if (!postLineText(text)) return KX_ATTR_BADTEXT;
    if (!fits(text, kxi::kPostLineMax)) return KX_ERR_TEXT_TOO_LONG;
    kxi::undoLogModelChange(m, kxi::kUndoPostLines);
    for (int i = 0; i < m->postLines.count; ++i) {
        const char *s = m->postLines.data[i];
        if (s && std::strncmp(s, prefix, n) == 0) {
            kx_SetAtSDAS(&m->postLines, i, text);
            return 1;
        }
    }
    kx_AppendToSDAS(&m->postLines, text);
    return 0;
}

void kx_GetModelFilename(kx_MODEL m, char *buf) {
    if (buf) std::snprintf(buf, 260, "%s", m->fileName);
}

int kx_SetModelFilename(kx_MODEL m, const char *path) {
    if (!path) path = "";
    if (std::strlen(path) >= 259) return KX_ERR_PATH_TOO_LONG;
    std::strcpy(m->fileName, path);
    return 0;
}

int kx_GetModelTitle(kx_MODEL m, char *buf) {
    const char *s = m->fileName;
    const char *slash = std::strrchr(s, '/');
    const char *bslash = std::strrchr(s, '\\');
    const char *base = s;
    if (slash && (!bslash || slash > bslash)) base = slash + 1;
    else if (bslash) base = bslash + 1;
    size_t n = 0;
    // The title goes into one line of the files written from the model
    // (offsets banners, DXF and report headers): a control character that a
    // file name may hold on this system would break that line, and is shown
    // as '_'.
    while (base[n] && base[n] != '.' && n < 259) {
        const auto c = static_cast<unsigned char>(base[n]);
        buf[n] = (c < 0x20 || c == 0x7f) ? '_' : char(std::toupper(c));
        ++n;
    }
    buf[n] = '\0';
    return int(n);
}

int kx_GetModelPath(kx_MODEL m, char *buf) {
    buf[0] = '\0';
    if (!m->fileName[0]) return 0;
    const char *slash = std::strrchr(m->fileName, '/');
    const char *bslash = std::strrchr(m->fileName, '\\');
    const char *last = slash;
    if (bslash && (!last || bslash > last)) last = bslash;
    if (!last) return 1; // a bare file name: its folder is the current one
    const size_t n = size_t(last - m->fileName) + 1;
    std::memcpy(buf, m->fileName, n);
    buf[n] = '\0';
    return 1;
}

int kx_NeedsAccurateEval(kx_OBJ obj) {
    if (!obj || !obj->model) return 0;
    return kx_IsInSDAH(&obj->model->accObjs, obj);
}

void kx_SetModelAccObjs(kx_MODEL m, const SDAH *list) {
    kx_RedimSDAH(&m->accObjs, 0);
    if (list) kx_CopySDAH(&m->accObjs, list);
}

void kx_ClearModelAccObjs(kx_MODEL m) { kx_RedimSDAH(&m->accObjs, 0); }

int kx_AddModelAccObjs(kx_MODEL m, const SDAH *list) {
    for (int i = 0; list && i < list->count; ++i) kx_AppendToSDAH(&m->accObjs, list->data[i]);
    return m->accObjs.count;
}

int kx_RemoveModelAccObjs(kx_MODEL m, const SDAH *list) {
    for (int i = list ? list->count - 1 : -1; i >= 0; --i) kx_RemoveFromSDAH(&m->accObjs, list->data[i], 0);
    return m->accObjs.count;
}

int kx_GetUseEvalTable(kx_MODEL m, int bits) {
    if (bits == 0) return m->useEvalTable;
    return (m->useEvalTable & bits) > 0 ? 1 : 0;
}

void kx_SetUseEvalTable(kx_MODEL m, int mask) {
    m->useEvalTable = mask;
    for (kx_OBJ o = m->first; o; o = o->next) kxi::invalidateObject(o);
}

int kx_GetModelSuspendLastObj(kx_MODEL m) { return m->suspendLastObj; }
int kx_SetModelSuspendLastObj(kx_MODEL m, int value) { return m->suspendLastObj = value; }

int kx_GetLayerState(kx_MODEL m, int layer) {
    if (layer < 0 || layer > 255) return 0;
    return (m->layers[layer / 32] >> (layer % 32)) & 1u;
}

int kx_SetLayerState(kx_MODEL m, int layer, int on) {
    if (uint32_t(layer) >= 256u) return KX_ERR_BAD_LAYER;
    kxi::undoLogModelChange(m, kxi::kUndoLayerWords);
    if (on) m->layers[layer / 32] |= (1u << (layer % 32));
    else m->layers[layer / 32] &= ~(1u << (layer % 32));
    return 0;
}

int kx_SetAllLayers(kx_MODEL m, int on) {
    kxi::undoLogModelChange(m, kxi::kUndoLayerWords);
    for (auto &w : m->layers) w = on ? 0xFFFFFFFFu : 0u;
    return 0;
}

int kx_GetLayerName(kx_MODEL m, int layer, char *buf) {
    buf[0] = '\0';
    char name[32];
    std::snprintf(name, sizeof name, "__layer%d", layer);
    s_AttributeDef *def = nullptr;
    if (kx_FindAttribute(m, name, &def) != 0) return 1;
    const char *value = kx_GetStringAttributePtr(nullptr, def);
    if (!value) return 1; // no value, or an empty one: no name
    const size_t len = std::strlen(value);
    if (len + 1 > size_t(kx_LAYERNAME_SIZE)) kx_Assert("size <= (kx_LAYERNAME_SIZE)", "ACCESS", __LINE__);
    // A longer stored name (a file can carry one) is cut to the buffer.
    std::snprintf(buf, kx_LAYERNAME_SIZE, "%s", value);
    return 1;
}

int kx_SetLayerName(kx_MODEL m, int layer, const char *text) {
    if (layer < 0 || layer > 255) return 0;
    char value[32] = "";
    if (text) std::snprintf(value, sizeof value, "%s", text);
    trimBlanks(value);
    char name[32];
    std::snprintf(name, sizeof name, "__layer%d", layer);
    s_AttributeDef *def = nullptr;
    const bool exists = kx_FindAttribute(m, name, &def) == 0;
    if (!value[0]) {
        if (exists) return kx_UnregisterAttribute(def) == 0 ? 1 : 0;
        return 1;
    }
    // A name that could not be written into a model file is refused before
    // anything is registered.
    if (std::strpbrk(value, "\"\r\n")) return 0;
    // Another layer's name is refused whether or not this layer has a name.
    const int holder = kx_GetLayerNumber(m, value);
    if (holder >= 0 && holder != layer) return 0;
    if (!exists && kx_RegisterAttribute(m, name, KX_ATTR_STRING, KX_ATTR_SYSTEM, &def) != 0) return 0;
    return kx_SetStringAttribute(nullptr, def, value) == 0 ? 1 : 0;
}

int kx_GetLayerNumber(kx_MODEL m, const char *name) {
    if (!name) return -1;
    for (int layer = 0; layer < layerCount(m); ++layer) {
        char buf[kx_LAYERNAME_SIZE];
        kx_GetLayerName(m, layer, buf);
        if (std::strcmp(buf, name) == 0) return layer;
    }
    return -1;
}

int kx_NObjects(kx_MODEL m) { return m ? m->nObjects : 0; }
kx_OBJ kx_GetModelFirstObj(kx_MODEL m) { return m ? m->first : nullptr; }

int kx_NObjectsOfType(kx_MODEL m, int type) {
    const int pos = kxi::typePosition(type);
    return pos < 0 ? 0 : m->countOfType[pos];
}

int kx_NObjectsOfSubClass(kx_MODEL m, char subclass) {
    const int i = kxi::subclassIndex(subclass);
    return i < 0 ? 0 : m->countOfSubClass[i];
}

static bool shownInClass(kx_MODEL m, kx_OBJ o, int cls) {
    if (o->type < 0 || kx_GetTypeClass(o->type) != cls) return false;
    return kx_IsVisibleType(o->type) && o->vis > 0 && kx_GetLayerState(m, o->layer) &&
           (o->flags & KXOF_FORMATTED);
}

int kx_NObjectsOfClass(kx_MODEL m, int cls, int shown) {
    if (cls < 0 || cls >= kx_NCLASSES) return 0;
    if (!shown) return m->countOfClass[cls];
    int n = 0;
    for (kx_OBJ o = m->first; o; o = o->next)
        if (shownInClass(m, o, cls)) ++n;
    return n;
}

int kx_ListObjectsOfClass(kx_MODEL m, int cls, int shown, SDAH *list) {
    int n = 0;
    for (kx_OBJ o = m->first; o; o = o->next) {
        const bool take = shown ? shownInClass(m, o, cls) : (o->type >= 0 && kx_GetTypeClass(o->type) == cls);
        if (take) {
            kx_AppendToSDAH(list, o);
            ++n;
        }
    }
    return n;
}

int kx_ListVisibleEntities(kx_MODEL m, const SDAI *layers, SDAH *list) {
    kx_RedimSDAH(list, 0);
    for (kx_OBJ o = m->first; o; o = o->next) {
        if (!(kx_IsVisibleType(o->type) && o->vis > 0) || o->error != 0 || !(o->flags & KXOF_FORMATTED)) continue;
        const bool layerOk = (layers && layers->count > 0) ? kx_LookUpSDAI(layers, o->layer) >= 0
                                                            : kx_GetLayerState(m, o->layer) != 0;
        if (layerOk) kx_AppendToSDAH(list, o);
    }
    return list->count;
}

kx_OBJ kx_GetModelLastObjOfType(kx_MODEL m, int type) {
    const int pos = kxi::typePosition(type);
    return pos < 0 ? nullptr : m->lastOfType[pos];
}

kx_OBJ kx_GetModelLastObjOfClass(kx_MODEL m, int cls) {
    return (cls < 0 || cls >= kx_NCLASSES) ? nullptr : m->lastOfClass[cls];
}

kx_OBJ kx_GetModelLastObjOfSubClass(kx_MODEL m, char subclass) {
    const int i = kxi::subclassIndex(subclass);
    return i < 0 ? nullptr : m->lastOfSubClass[i];
}

kx_OBJ *kx_GetModelBBoxObjects(kx_MODEL m) { return m->extentsObjs; }

int kx_GetModelBBox(kx_MODEL m, int symmetry, BBox *box) {
    if (!kxi::rtreeOverallBox(m->rtree, box)) *box = m->extents;
    if (symmetry) kx_ApplySymmetryToBBox(m, box);
    return box->valid;
}

int kx_ApplySymmetryToBBox(kx_MODEL m, BBox *box) {
    if (!box->valid) return 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (!m->symmetry[1 + axis]) continue;
        const double v = std::fmax(std::fabs(box->min[axis]), std::fabs(box->max[axis]));
        box->min[axis] = -v;
        box->max[axis] = v;
    }
    const int axis = m->symmetry[4];
    if (axis >= 1 && axis <= 3 && m->symmetry[5] > 1) {
        const int a = axis % 3, b = (axis + 1) % 3;
        const double c = std::fmax(std::fmax(std::fabs(box->min[a]), std::fabs(box->max[a])),
                                   std::fmax(std::fabs(box->min[b]), std::fabs(box->max[b])));
        box->min[a] = box->min[b] = -c;
        box->max[a] = box->max[b] = c;
    }
    return 1;
}

double kx_GetModelSize(kx_MODEL m) {
    BBox b;
    kx_GetModelBBox(m, 1, &b);
    return boxSize(b);
}

int kx_GetModelSignificantFigures(kx_MODEL m, double *largest) {
    BBox b;
    kx_GetModelBBox(m, 0, &b);
    if (!b.valid) return 10; // digits of a model without extent
    double v = 0;
    for (int i = 0; i < 3; ++i) {
        v = std::fmax(v, std::fabs(b.max[i] - b.min[i]));
        v = std::fmax(v, std::fmax(std::fabs(b.max[i]), std::fabs(b.min[i])));
    }
    if (v < 1) v = 1;
    // Extents near the largest double span more than it: their figures are
    // those of the largest double.
    if (!(v <= DBL_MAX)) v = DBL_MAX;
    if (largest) *largest = v;
    return int(std::ceil(std::log10(v))) + m->places;
}

double kx_GetObjectTolerance(kx_OBJ obj) {
    kx_MODEL m = obj ? obj->model : nullptr;
    if (!m) return 0.0;
    s_AttributeDef *def = nullptr;
    double v = 0;
    if (kx_FindAttribute(m, "DistTol", &def) == 0 && kx_GetDoubleAttribute(obj, def, &v) == 0) return v;
    return m->tolerance;
}

int kx_SetObjectTolerance(kx_OBJ obj, double value) {
    kx_MODEL m = obj ? obj->model : nullptr;
    if (!m) return KX_ERR_OUT_OF_RANGE;
    // The value is written in the object's record and must read back.
    if (!std::isfinite(value)) return KX_ERR_BAD_REAL_NUMBER;
    kxi::HiddenTransaction tx(m);
    s_AttributeDef *def = nullptr;
    if (kx_FindAttribute(m, "DistTol", &def) != 0) {
        const int rc = kx_RegisterAttribute(m, "DistTol", KX_ATTR_DOUBLE, KX_ATTR_SYSTEM, &def);
        if (rc) return rc;
    }
    return kx_SetDoubleAttribute(obj, def, value);
}

} // extern "C"
