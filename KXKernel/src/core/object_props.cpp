// Accessors of one object: name, display properties, layer, weight, marks,
// remark, error state, integers, strings, dependents, divisions, orientation,
// relabel support and the variable-length lists of its pattern.
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/slab_pool.h"
#include "core/cycle_guard.h"
#include "core/kx_internal.h"
#include "core/evaluators.h"
#include "core/work_counts.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/formula.h"
#include "kxkernel/hashtable.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/value_rules.h"
#include "kxkernel/attributes.h"
#include "base/text_rules.h"
#include "core/pattern_util.h"

namespace {

using kxi::Pattern;

int nItems(kx_OBJ o) { return o->sups.reals + o->sups.supports; }

// Per-store counts of a text of pattern letters: [integers, strings, SDARS].
struct StoreCounts {
    int n[3] = {0, 0, 0};
};

StoreCounts storeCounts(const std::string &s) {
    StoreCounts c;
    for (char ch : s) {
        const int st = kxi::storeOf(ch);
        if (st >= 0) c.n[st]++;
    }
    return c;
}

// Index in each store of the first member of item `item` of list `list`.
StoreCounts firstMemberIndex(kx_OBJ o, const Pattern &p, int list, int item) {
    StoreCounts at = storeCounts(p.fixed);
    for (int j = 0; j < list; ++j) {
        const StoreCounts g = storeCounts(p.groups[size_t(j)]);
        const int sz = kxi::listSize(o, j);
        for (int s = 0; s < 3; ++s) at.n[s] += sz * g.n[s];
    }
    const StoreCounts g = storeCounts(p.groups[size_t(list)]);
    for (int s = 0; s < 3; ++s) at.n[s] += item * g.n[s];
    return at;
}

int storeSize(kx_OBJ o, int store) {
    return store == 0 ? o->ints.count : store == 1 ? kxi::objStrs(o).count : nItems(o);
}

// Setting an integer or string past the end: the last list whose items hold
// a letter of the store must have one-member items; it grows accordingly.
int growForStore(kx_OBJ o, int store, int index) {
    const int count = storeSize(o, store);
    if (index < count) return 0;
    const Pattern &p = kxi::parsePattern(o->type);
    for (int j = int(p.groups.size()) - 1; j >= 0; --j) {
        if (!kxi::hasStore(p.groups[size_t(j)], store)) continue;
        if (p.groups[size_t(j)].size() > 1) return KX_ERR_LIST_SHAPE;
        // A refused size attribute leaves the list at its old size: the
        // store is not grown either.
        const int before = kxi::listSize(o, j);
        const int rc = kxi::setListSize(o, j, before + index - count + 1);
        if (rc) kxi::setListSize(o, j, before);
        return rc;
    }
    return 0;
}

void countItem(SDARS &sups, uint8_t kind, int d) {
    if (kind == KXRS_LITERAL) sups.reals += d;
    else if (kind & 1) {
        sups.supports += d;
        if (kind == KXRS_REAL_SUPPORT) sups.realSupports += d;
    }
}

// Room for `count` more elements in a block of `have` elements of `size`
// bytes: the block grows by half again at least, so that items added one
// at a time move the old ones a bounded number of times over.
void *growBlock(void *p, int have, int count, size_t size) {
    const size_t need = (size_t(have) + size_t(count)) * size;
    if (p && kxb::blockCapacity(p) >= need) return p;
    const size_t want = std::max(need, size_t(have) * size * 3 / 2);
    void *q = kxb::blockRealloc(p, want);
    return q ? q : kxb::blockRealloc(p, need);
}

// Opens `count` integers of 0 at index `at` of the integers.
bool openIntegers(kx_OBJ o, int at, int count) {
    if (count <= 0) return true;
    const int n = o->ints.count;
    if (kx_RedimSDAI(&o->ints, n + count) != 0) return false;
    std::memmove(o->ints.data + at + count, o->ints.data + at, sizeof(int32_t) * size_t(n - at));
    std::memset(o->ints.data + at, 0, sizeof(int32_t) * size_t(count));
    kxi::countWork(KXW_LIST_MEMBERS, uint64_t(n - at + count));
    return true;
}

// Opens `count` empty strings at index `at` of the strings.
bool openStrings(kx_OBJ o, int at, int count) {
    if (count <= 0) return true;
    SDAS &strs = o->side->strs;
    const int n = strs.count;
    std::vector<char *> blanks(size_t(count), nullptr);
    for (char *&b : blanks)
        if (!(b = kxi::dupString(""))) {
            for (char *f : blanks) std::free(f);
            return false;
        }
    if (kx_RedimSDAS(&strs, n + count) != 0) {
        for (char *f : blanks) std::free(f);
        return false;
    }
    std::memmove(strs.data + at + count, strs.data + at, sizeof(char *) * size_t(n - at));
    std::memcpy(strs.data + at, blanks.data(), sizeof(char *) * size_t(count));
    kxi::countWork(KXW_LIST_MEMBERS, uint64_t(n - at + count));
    return true;
}

// Opens `items` list items' SDARS members at index `at`: a literal 0.0 for
// a value letter, an empty support for an object letter.
bool openItems(kx_OBJ o, const std::string &g, int at, int items) {
    const StoreCounts per = storeCounts(g);
    const int count = items * per.n[2];
    if (count <= 0) return true;
    const int n = nItems(o);
    auto *q = static_cast<s_RealSupItem *>(growBlock(o->sups.items, n, count, sizeof(s_RealSupItem)));
    if (!q) return false;
    o->sups.items = q;
    std::memmove(q + at + count, q + at, sizeof(s_RealSupItem) * size_t(n - at));
    int k = at;
    for (int i = 0; i < items; ++i)
        for (char c : g) {
            if (kxi::storeOf(c) != 2) continue;
            q[k] = s_RealSupItem{};
            q[k].kind = kxi::isValueLetter(c) ? KXRS_LITERAL : KXRS_SUPPORT;
            countItem(o->sups, q[k].kind, +1);
            ++k;
        }
    kxi::countWork(KXW_LIST_MEMBERS, uint64_t(n - at + count));
    return true;
}

// Takes back members just opened (none of them set).
void closeMembers(kx_OBJ o, const StoreCounts &at, const int64_t grow[3]) {
    if (grow[0]) {
        const int n = o->ints.count, a = at.n[0], c = int(grow[0]);
        std::memmove(o->ints.data + a, o->ints.data + a + c, sizeof(int32_t) * size_t(n - a - c));
        kx_RedimSDAI(&o->ints, n - c);
    }
    if (grow[1]) {
        SDAS &strs = o->side->strs;
        const int n = strs.count, a = at.n[1], c = int(grow[1]);
        for (int i = a; i < a + c; ++i) std::free(strs.data[i]);
        std::memmove(strs.data + a, strs.data + a + c, sizeof(char *) * size_t(n - a - c));
        for (int i = n - c; i < n; ++i) strs.data[i] = nullptr;
        kx_RedimSDAS(&strs, n - c);
    }
    if (grow[2]) {
        const int n = nItems(o), a = at.n[2], c = int(grow[2]);
        for (int i = a; i < a + c; ++i) countItem(o->sups, o->sups.items[i].kind, -1);
        std::memmove(o->sups.items + a, o->sups.items + a + c, sizeof(s_RealSupItem) * size_t(n - a - c));
    }
}

// Whether the stores hold at least the members the lists' sizes say, with
// list `list` at `size` items: a size past them would be written past them.
bool listSizeHeld(kx_OBJ o, int list, int size) {
    const Pattern &p = kxi::parsePattern(o->type);
    int64_t want[3] = {0, 0, 0};
    const StoreCounts f = storeCounts(p.fixed);
    for (int s = 0; s < 3; ++s) want[s] = f.n[s];
    for (int j = 0; j < int(p.groups.size()); ++j) {
        const StoreCounts g = storeCounts(p.groups[size_t(j)]);
        const int64_t sz = j == list ? size : kxi::listSize(o, j);
        for (int s = 0; s < 3; ++s) want[s] += sz * g.n[s];
    }
    for (int s = 0; s < 3; ++s)
        if (want[s] > storeSize(o, s)) return false;
    return true;
}

// An object whose record could not be read keeps the record's text and is
// written back as that text; a change of what the record's head states
// (name, colour, visibility, layer, weight, lock) would not reach the file,
// so it is refused with the object's own error code, which tells why. Setting
// the value the object already has changes nothing and passes.
int keptTextRefusal(kx_OBJ o, bool same) {
    const char *remark = kxi::objRemark(o);
    if (same || !kx_HasSyntaxError(o) || !remark || !remark[0]) return 0;
    return o->error;
}

} // namespace

namespace kxi {

// A temporary name (kx_MakeTempName): one the reader gives a record whose
// own name was bad or that claims a forward reference, or one an object
// takes while it steps aside for its edited replacement. The text never
// holds it, so renaming from or to one loses nothing.
bool isTemporaryName(const char *name) {
    if (!name || name[0] != '@' || !name[1]) return false;
    for (const char *p = name + 1; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

int setListSize(kx_OBJ o, int list, int size) {
    const int n = kx_NVLLists(o->type);
    if (list < 0 || list >= n) return KX_ERR_OUT_OF_RANGE;
    int32_t *sizes = kxi::objListSizes(o);
    if (!sizes) {
        sizes = static_cast<int32_t *>(std::calloc(size_t(n), sizeof(int32_t)));
        if (!sizes || !kxi::setObjListSizes(o, sizes)) return KX_ERR_OUT_OF_MEMORY;
    }
    sizes[list] = size;
    if (!o->model) return 0;
    return kxi::storeListSizeAttrs(o, list, size);
}

} // namespace kxi

namespace kxi {

std::atomic<uint64_t> objectsCleared{0};
std::atomic<uint64_t> objectsFreed{0};

void invalidateObject(kx_OBJ o) {
    ++objectsCleared;
    if (o && o->ops && o->ops->clear) o->ops->clear(o);
}

int removeDependentEntries(kx_OBJ o, kx_OBJ dep, int count) {
    if (!o || count <= 0 || kx_IsSystemObject(o)) return 0;
    SDAH &d = o->deps;
    if (count > 1) {
        // Several entries: one pass over the list.
        const int before = d.count;
        removeDependentsInOnePass(o, &dep, &count, 1);
        return before - d.count;
    }
    int removed = 0;
    bool logged = false;
    while (removed < count && d.count > 0) {
        // Nearest entry from either end.
        int at = -1;
        for (int lo = 0, hi = d.count - 1; lo <= hi && at < 0; ++lo, --hi) {
            if (d.data[lo] == dep)
                at = lo;
            else if (d.data[hi] == dep)
                at = hi;
            countWork(KXW_DEPENDENT_ENTRIES, 2);
        }
        if (at < 0) break;
        if (!logged) {
            undoLogObjectChange(o, kxi::kUndoDependents);
            logged = true;
        }
        countWork(KXW_DEPENDENT_ENTRIES, uint64_t(d.count - at - 1));
        std::memmove(d.data + at, d.data + at + 1, sizeof(kx_OBJ) * size_t(d.count - at - 1));
        d.count -= 1;
        ++removed;
    }
    if (d.count == 0) kx_RedimSDAH(&d, 0);
    return removed;
}

void removeDependentsInOnePass(kx_OBJ o, const kx_OBJ *deps, const int *take, size_t n) {
    if (!o || n == 0 || kx_IsSystemObject(o)) return;
    std::unordered_map<kx_OBJ, int> left;
    left.reserve(n * 2);
    for (size_t i = 0; i < n; ++i)
        if (take[i] > 0) left[deps[i]] += take[i];
    if (left.empty()) return;
    undoLogObjectChange(o, kxi::kUndoDependents);
    SDAH &d = o->deps;
    int w = 0;
    for (int r = 0; r < d.count; ++r) {
        auto it = left.find(d.data[r]);
        if (it != left.end() && it->second > 0) {
            --it->second;
            continue;
        }
        d.data[w++] = d.data[r];
    }
    countWork(KXW_DEPENDENT_ENTRIES, uint64_t(d.count));
    d.count = w;
    if (w == 0) kx_RedimSDAH(&d, 0);
}

} // namespace kxi

extern "C" {

const char *kx_GetObjectName(kx_OBJ o) { return o ? o->name : nullptr; }
int kx_GetObjectColor(kx_OBJ o) { return kx_IsVisibleType(o->type) ? o->colour : 0; }
int kx_GetObjectVis(kx_OBJ o) { return kx_IsVisibleType(o->type) ? o->vis : 0; }
int kx_GetObjectLayer(kx_OBJ o) { return o->layer; }
double kx_GetObjectUnitWt(kx_OBJ o) { return kx_IsWeightType(o->type) ? o->unitWt : 0.0; }
int kx_GetObjectLocked(kx_OBJ o) { return (o->flags & KXOF_LOCKED) ? 1 : 0; }
int kx_GetObjectUIOwned(kx_OBJ o) { return (o->flags & KXOF_UI_OWNED) ? 1 : 0; }
int kx_GetObjectValid(kx_OBJ o) { return (o->flags & KXOF_VALID) ? 1 : 0; }
int kx_GetObjectFormatted(kx_OBJ o) { return (o->flags & KXOF_FORMATTED) ? 1 : 0; }
int kx_GetObjectId(kx_OBJ o) { return o->id; }
const char *kx_GetObjectRemark(kx_OBJ o) { return kxi::objRemark(o); }
kx_MODEL kx_GetObjectModel(kx_OBJ o) { return o ? o->model : nullptr; }
kx_OBJ kx_GetObjectNextObj(kx_OBJ o) { return o ? o->next : nullptr; }
int kx_GetObjectError(kx_OBJ o) { return o ? o->error : 0; }
const char *kx_GetObjectErrorDetails(kx_OBJ o) { return o ? kxi::objErrDetails(o) : nullptr; }
int kx_GetObjectClass(kx_OBJ o) { return o ? kx_GetTypeClass(o->type) : 0; }
char kx_GetObjectSubClass(kx_OBJ o) { return o ? kx_GetTypeSubClass(o->type) : '0'; }
int kx_HasSyntaxError(kx_OBJ o) { return (o->error >= 8 && o->error <= 106) ? 1 : 0; }
int kx_IsOnEnabledLayer(kx_OBJ o) { return o->model ? kx_GetLayerState(o->model, o->layer) : 0; }
int kx_NIntegers(kx_OBJ o) { return o->ints.count; }
int kx_NStrings(kx_OBJ o) { return kxi::objStrs(o).count; }
int kx_NDependents(kx_OBJ o) { return o->deps.count; }

int kx_GetObjectInt(kx_OBJ o, int index, int32_t *value) {
    if (index < 0 || index >= o->ints.count) return KX_ERR_OUT_OF_RANGE;
    if (value) *value = o->ints.data[index];
    return 0;
}

const char *kx_GetObjectStr(kx_OBJ o, int index) { return kx_GetAtSDASPtr(&kxi::objStrs(o), index); }

int kx_GetObjectDep(kx_OBJ o, int index, kx_OBJ *out) {
    if (index < 0 || index >= o->deps.count) return KX_ERR_OUT_OF_RANGE;
    if (out) *out = o->deps.data[index];
    return 0;
}

int kx_NVLLists(int type) { return kxi::parsePattern(type).opens; }

int kx_GetTypeVLListItemStr(int type, int list, char *buf) {
    const Pattern &p = kxi::parsePattern(type);
    const std::string *s = nullptr;
    if (list == -1) s = &p.fixed;
    else if (list >= 0 && list < int(p.groups.size())) s = &p.groups[size_t(list)];
    if (!s) return KX_ERR_OUT_OF_RANGE;
    if (buf) std::snprintf(buf, 27, "%s", s->c_str());
    return 0;
}

int kx_GetObjectVLListItemStr(kx_OBJ o, int list, char *buf) { return kx_GetTypeVLListItemStr(o->type, list, buf); }

int kx_GetObjectVLListItemSize(kx_OBJ o, int list) {
    const Pattern &p = kxi::parsePattern(o->type);
    if (list < 0 || list >= int(p.groups.size())) return 0;
    return int(p.groups[size_t(list)].size());
}

int kx_GetObjectVLListSize(kx_OBJ o, int list, int32_t *size) {
    if (list == -1) {
        if (size) *size = 1;
        return 0;
    }
    if (list < 0 || list >= kx_NVLLists(o->type)) return KX_ERR_OUT_OF_RANGE;
    if (size) *size = kxi::listSize(o, list);
    return 0;
}

int kx_SetObjectName(kx_OBJ o, const char *name) { return kxi::renameObject(o, name, true); }

} // extern "C"

// A name given anew must read back from model text; a name the object held
// before (undo, a replacement taking the old object's name) only has to be
// one the kernel accepts.
int kxi::renameObject(kx_OBJ o, const char *name, bool given) {
    kx_MODEL m = o->model;
    int rc = given ? newObjectNameRule(name) : kx_ValidForObjectName(name);
    if (!rc && m && kx_FindInHashTable(m->names, name)) rc = KX_ERR_NAME_IN_USE;
    if (rc) return rc;
    const bool raw = std::strcmp(o->name, kx_RAWOBJECT_NAME) == 0;
    if (const int kept = keptTextRefusal(o, kxi::isTemporaryName(o->name) || kxi::isTemporaryName(name) ||
                                                std::strcmp(o->name, name) == 0))
        return kept;
    if (!raw) {
        kxi::undoLogObjectChange(o, kxi::kUndoName, name);
        if (m && (o->flags & KXOF_IN_MODEL)) kx_RemoveFromHashTable(m->names, o);
    }
    std::strcpy(o->name, name); // length checked by the validation above
    if (m && (o->flags & KXOF_IN_MODEL)) {
        const int ins = kx_InsertInHashTable(m->names, o);
        return ins == 0 ? 0 : (ins == KX_ERR_DUPLICATE_KEY ? KX_ERR_NAME_IN_USE : KX_ERR_OUT_OF_MEMORY);
    }
    return 0;
}

extern "C" {

int kx_SetObjectColor(kx_OBJ o, int colour) {
    // Model text holds a colour index of 0 to 255; any other would not read
    // back (the reader refuses it with the same code).
    if (colour < 0 || colour > 255) return KX_ERR_BAD_COLOR_INDEX;
    if (const int kept = keptTextRefusal(o, !kx_IsVisibleType(o->type) || o->colour == colour)) return kept;
    kxi::undoLogObjectChange(o, kxi::kUndoColour);
    if (kx_IsVisibleType(o->type)) o->colour = colour;
    return 0;
}

int kx_SetObjectVis(kx_OBJ o, int vis) {
    if (!kx_IsValidVisibility(o->type, vis)) return KX_ERR_BAD_VISIBILITY;
    if (const int kept = keptTextRefusal(o, !kx_IsVisibleType(o->type) || o->vis == vis)) return kept;
    kxi::undoLogObjectChange(o, kxi::kUndoVisibility);
    if (kx_IsVisibleType(o->type)) o->vis = vis;
    return 0;
}

int kx_SetObjectLayer(kx_OBJ o, int layer) {
    if (uint32_t(layer) >= 256u) return KX_ERR_BAD_LAYER;
    if (const int kept = keptTextRefusal(o, o->layer == layer)) return kept;
    kxi::undoLogObjectChange(o, kxi::kUndoLayer);
    o->layer = uint8_t(layer);
    return 0;
}

int kx_SetObjectUnitWt(kx_OBJ o, double weight) {
    if (!std::isfinite(weight)) return KX_ERR_BAD_REAL_NUMBER;
    if (const int kept = keptTextRefusal(o, !kx_IsWeightType(o->type) || o->unitWt == weight)) return kept;
    kxi::undoLogObjectChange(o, kxi::kUndoUnitWt);
    // A negative zero is the zero the model file gives back (no weight is
    // written for one).
    if (kx_IsWeightType(o->type)) o->unitWt = weight == 0.0 ? 0.0 : weight;
    return 0;
}

int kx_SetObjectLocked(kx_OBJ o, int on) {
    if (const int kept = keptTextRefusal(o, ((o->flags & KXOF_LOCKED) != 0) == (on != 0))) return kept;
    kxi::undoLogObjectChange(o, kxi::kUndoLocked);
    kx_SetObjectFlag(o, KXOF_LOCKED, on);
    return 0;
}

int kx_SetObjectUIOwned(kx_OBJ o, int on) {
    kxi::undoLogObjectChange(o, kxi::kUndoUIFlag);
    kx_SetObjectFlag(o, KXOF_UI_OWNED, on);
    return 0;
}

int kx_SetObjectFormatted(kx_OBJ o, int on) {
    kx_SetObjectFlag(o, KXOF_FORMATTED, on);
    return 0;
}

int kx_SetObjectRemark(kx_OBJ o, const char *text) {
    // A remark is written between double quotes: one that could not be
    // read back is refused.
    if (!kxi::textWritable(text)) return KX_ATTR_BADTEXT;
    if (!kxi::textFitsFile(text)) return KX_ERR_TEXT_TOO_LONG;
    kxi::undoLogObjectChange(o, kxi::kUndoRemark);
    // Copied before the old remark goes: the text may be that remark.
    char *copy = kxi::dupString(text);
    if (o->side) {
        std::free(o->side->remark);
        o->side->remark = nullptr;
    }
    if (!text) return 0;
    KXObjSide *side = copy ? kxi::sideFor(o) : nullptr;
    if (!side) {
        std::free(copy);
        return KX_ERR_OUT_OF_MEMORY;
    }
    side->remark = copy;
    return 0;
}

void kx_SetObjectError(kx_OBJ o, int code) {
    // No object, no error to hold: a null handle is left alone.
    if (!o) return;
    const int old = o->error;
    o->error = code;
    if (code != 0) {
        o->flags &= ~uint32_t(KXOF_VALID);
        if (!kxi::isTransient(o)) kxi::invokeCallback(KXCB_OBJECT_ERROR, o);
    } else {
        if (o->side && o->side->errDetails) {
            std::free(o->side->errDetails);
            o->side->errDetails = nullptr;
        }
        if (old != 0 && !kxi::isTransient(o)) kxi::invokeCallback(KXCB_OBJECT_ERROR, o);
    }
}

void kx_SetObjectErrorDetails(kx_OBJ o, const char *text) {
    // Copied before the old details go: the text may be those details.
    char *copy = kxi::dupString(text);
    if (o->side) {
        std::free(o->side->errDetails);
        o->side->errDetails = nullptr;
    }
    if (!copy) return;
    if (KXObjSide *side = kxi::sideFor(o)) side->errDetails = copy;
    else std::free(copy);
}

void kx_ClearObjectError(kx_OBJ o) {
    if (!o) return;
    kx_SetObjectError(o, 0);
    if (o->side) {
        std::free(o->side->errDetails);
        o->side->errDetails = nullptr;
    }
}

int kx_GetErrorNumber(int code) {
    if (code <= 7) return code;
    if (code <= 108) return code + 93;
    return code + 92;
}

int kx_ReportSupportError(kx_OBJ o, kx_OBJ support) {
    if (!support) return KX_ERR_SUPPORT_IN_ERROR;
    char name[80];
    kx_GetObjectFullName(support, name);
    char text[160];
    const int cls = kx_GetObjectClass(support);
    const bool valid = kx_GetObjectValid(support) != 0;
    if (!valid || cls == KX_CLASS_MISC || cls == KX_CLASS_POINT || cls == KX_CLASS_PLANE ||
        cls == KX_CLASS_FRAME || cls == KX_CLASS_REAL) {
        std::snprintf(text, sizeof text, "%d %s %d", 13, name, kx_GetErrorNumber(support->error));
        kx_SetObjectErrorDetails(o, text);
        return KX_ERR_SUPPORT_IN_ERROR;
    }
    std::snprintf(text, sizeof text, "%d %s", 14, name);
    kx_SetObjectErrorDetails(o, text);
    return KX_ERR_SUPPORT_EVALUATION;
}

namespace {
// The integer at a position of an object's type must pass the rule the model
// reader applies to it, or the object would be written to a record that does
// not read back: a kind ('T') must be one the type allows, a byte ('b') after
// the head's integers must lie in 0 to 255. The integers come in the order of
// their letters (b, T, i), ahead of any list.
// The display divisions at the head of a visible curve, surface or solid
// are written as pairs "AxB": the reader takes each number from 1 up, a
// negative division 48, a negative subdivision 49, a 0 43, and a product of
// all of them above 160000 54.
constexpr double kMostDivisionProduct = 160000.0;
// Levels a contours object may cut (the reader's bound, record_actions.cpp).
constexpr long long kMostContourLevels = 10000;

bool isContoursType(int type) {
    return type == KX_TYPE_CONTOURS || type == KX_TYPE_XCONTOURS || type == KX_TYPE_YCONTOURS ||
           type == KX_TYPE_ZCONTOURS || type == KX_TYPE_CVCONTOURS || type == KX_TYPE_NCONTOURS;
}

int orientIndex(kx_OBJ o);

int divisionCount(const kx_OBJ o) {
    if (!kx_IsVisibleType(o->type)) return 0;
    int count = 0;
    kx_GetObjectDivisions(o, nullptr, &count);
    return count;
}

int divisionValueRule(int index, int32_t value) {
    if (value < 0) return index % 2 == 0 ? KX_ERR_DIVISIONS_OUT_OF_RANGE : KX_ERR_SUBDIVISIONS_OUT_OF_RANGE;
    if (value == 0) return KX_ERR_ZERO_DIVISIONS;
    return 0;
}

// The product rule over the divisions as they would stand: the object's
// own, with the first n replaced by values.
int divisionProductRule(const kx_OBJ o, int count, const int32_t *values, int n) {
    double product = 1.0;
    for (int i = 0; i < count; ++i)
        product *= double(i < n ? values[i] : kx_GetAtSDAI(&o->ints, i));
    return product > kMostDivisionProduct ? KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT : 0;
}

int integerRule(const kx_OBJ o, int index, int32_t value) {
    // A division is held to its own range and to the product the reader
    // allows, with the object's other divisions as they stand: a table of
    // more points would be written as divisions that do not read back (a
    // caller that changes several at once lowers one first, or sets them
    // together with kx_SetObjectDivisions).
    if (const int count = divisionCount(o); index < count) {
        if (const int rule = divisionValueRule(index, value)) return rule;
        if (o->ints.count < count) return 0;
        int32_t values[6];
        for (int i = 0; i < count; ++i) values[i] = i == index ? value : o->ints.data[i];
        return divisionProductRule(o, count, values, count);
    }
    // The first and last level of a contours object size its loop of cuts
    // over every surface: the model reader takes at most kMostContourLevels
    // levels, the other index as it stands.
    if (isContoursType(o->type) && (index == 0 || index == 1) && o->ints.count >= 2) {
        const long long other = o->ints.data[1 - index];
        if (std::llabs(static_cast<long long>(value) - other) + 1 > kMostContourLevels) return KX_ERR_BAD_INTEGER;
    }
    // The orientation of a surface, solid, composite surface or trimesh is
    // read as 0 or 1 only.
    if (index == orientIndex(o) && value != 0 && value != 1) return KX_ERR_BAD_ORIENTATION;
    char pattern[32] = {0};
    kx_GetTypePattern(o->type, pattern);
    int at = 0;
    for (const char *c = pattern; *c && *c != '('; ++c) {
        if (*c != 'T' && *c != 'b' && *c != 'i') continue;
        if (at++ != index) continue;
        if (*c == 'T' && !kx_IsValidKind(o->type, value)) return KX_ERR_BAD_TYPE_INDEX;
        if (*c == 'b' && index >= kxi::headIntegerCount(o->type) && (value < 0 || value > 255))
            return KX_ERR_VALUE_NOT_0_TO_255;
        return 0;
    }
    return 0;
}
} // namespace

namespace {
int setObjectInt(kx_OBJ o, int index, int32_t value, bool checked) {
    if (index < 0) return KX_ERR_OUT_OF_RANGE;
    if (checked && o && !kx_IsSystemObject(o))
        if (const int rule = integerRule(o, index, value)) return rule;
    kxi::undoLogObjectChange(o, kxi::kUndoContent);
    const int rc = growForStore(o, 0, index);
    if (rc) return rc;
    const int before = o->ints.count;
    if (kx_SetAtSDAI(&o->ints, index, value) != 0) return KX_ERR_OUT_OF_MEMORY;
    // The items opened between the old end and the index hold 0, as a list
    // item added by its own setter does.
    for (int i = before; i < index; ++i)
        o->ints.data[i] = 0;
    return 0;
}
} // namespace

int kx_SetObjectInt(kx_OBJ o, int index, int32_t value) { return setObjectInt(o, index, value, true); }

int kx_SetObjectStr(kx_OBJ o, int index, const char *text) {
    if (index < 0) return KX_ERR_OUT_OF_RANGE;
    if (!kxi::textWritable(text)) return KX_ATTR_BADTEXT;
    if (!kxi::textFitsFile(text)) return KX_ERR_TEXT_TOO_LONG;
    kxi::undoLogObjectChange(o, kxi::kUndoContent);
    const int rc = growForStore(o, 1, index);
    if (rc) return rc;
    KXObjSide *side = kxi::sideFor(o);
    if (!side) return KX_ERR_OUT_OF_MEMORY;
    return kx_SetAtSDAS(&side->strs, index, text ? text : "") == 0 ? 0 : KX_ERR_OUT_OF_MEMORY;
}

namespace {
constexpr size_t kFirstDependents = 4;
} // namespace

int kx_AddDependent(kx_OBJ o, kx_OBJ dep) {
    if (const int sys = kx_IsSystemObject(o)) return sys;
    kxi::undoLogObjectChange(o, kxi::kUndoDependents);
    // Room left in the list's block is used in place, as kx_AppendToSDAH
    // would use it; otherwise the list grows through it. A list's first
    // block is a slab block with room for four (the heap block of one
    // entry takes as many bytes, header included, and holds three); the
    // SDAH functions take either kind.
    SDAH &d = o->deps;
    if (!d.data) {
        if (d.count != 0) return kx_AppendToSDAH(&d, dep);
        auto *p = static_cast<kx_OBJ *>(kxb::blockAlloc(kFirstDependents * sizeof(kx_OBJ)));
        if (!p) return 1;
        p[0] = dep;
        d.data = p;
        d.count = 1;
        return 0;
    }
    if (d.count >= 0 && kxb::blockCapacity(d.data) >= sizeof(kx_OBJ) * (size_t(d.count) + 1)) {
        d.data[d.count++] = dep;
        return 0;
    }
    return kx_AppendToSDAH(&d, dep);
}

int kx_RemoveDependent(kx_OBJ o, kx_OBJ dep) {
    // The first entry of dep, as before; one scan finds and removes it.
    SDAH &d = o->deps;
    int at = -1;
    for (int i = 0; i < d.count && at < 0; ++i)
        if (d.data[i] == dep) at = i;
    kxi::countWork(KXW_DEPENDENT_ENTRIES, uint64_t(d.count)); // scanned to it, shifted after it
    if (at < 0) return 0;
    kxi::undoLogObjectChange(o, kxi::kUndoDependents);
    return kx_RemoveAtSDAH(&d, at);
}

int kx_GetObjectFullName(kx_OBJ o, char *buf) {
    if (kx_IsSystemObject(o)) return std::snprintf(buf, 64, "%s", o->name);
    const char *tn = kx_GetTypeName(o->type);
    return std::snprintf(buf, 64, "%s %s", tn ? tn : "", o->name);
}

int kx_GetObjectDivisions(kx_OBJ o, int32_t *values, int *count) {
    const int cls = kx_GetObjectClass(o);
    const int n = cls == KX_CLASS_CURVE ? 2 : cls == KX_CLASS_SURFACE ? 4 : cls == KX_CLASS_SOLID ? 6 : 0;
    if (count) *count = n;
    if (values) {
        for (int i = 0; i < n; ++i) values[i] = 0;
        if (o->ints.count >= n)
            for (int i = 0; i < n; ++i) values[i] = o->ints.data[i];
    }
    return n ? 1 : 0;
}

int kx_SetObjectDivisions(kx_OBJ o, const int32_t *values, int n) {
    int count = 0;
    kx_GetObjectDivisions(o, nullptr, &count);
    const int k = count < n ? count : n;
    if (k <= 0) return 0;
    // The new set as a whole must read back from model text; then each
    // value is set (one at a time it may pass through a larger product).
    if (!kx_IsSystemObject(o) && divisionCount(o) > 0) {
        for (int i = 0; i < k; ++i)
            if (divisionValueRule(i, values[i])) return 0;
        if (divisionProductRule(o, count, values, k)) return 0;
    }
    int set = 0;
    for (int i = 0; i < k; ++i)
        if (setObjectInt(o, i, values[i], false) == 0) ++set;
    return set;
}

namespace {
int orientIndex(kx_OBJ o) {
    switch (kx_GetObjectClass(o)) {
    case KX_CLASS_SURFACE:
        return 4;
    case KX_CLASS_SOLID:
        return 6;
    case KX_CLASS_COMPOSITE:
    case KX_CLASS_TRIMESH:
        return 0;
    default: return -1;
    }
}
} // namespace

int kx_GetObjectOrient(kx_OBJ o, int32_t *value) {
    const int i = orientIndex(o);
    if (i < 0) return 0;
    if (value) *value = kx_GetAtSDAI(&o->ints, i);
    return 1;
}

int kx_SetObjectOrient(kx_OBJ o, int value) {
    const int i = orientIndex(o);
    if (i < 0 || (value != 0 && value != 1)) return 0;
    return kx_SetObjectInt(o, i, value) == 0 ? 1 : 0;
}

int kx_GetObjectRelabel(kx_OBJ o, kx_OBJ *support) {
    // Whether the type takes a relabel is kept with its parsed pattern.
    bool takes = false;
    const kxi::Pattern *p = nullptr;
    if (o->type >= 0 && o->type <= KX_NTYPES) {
        p = &kxi::parsePattern(o->type);
        takes = p->relabel;
    } else {
        char buf[32];
        kx_GetTypePattern(o->type, buf);
        takes = std::strchr(buf, 'v') != nullptr;
    }
    if (!takes) {
        if (support) *support = nullptr;
        return 0;
    }
    kx_OBJ s = nullptr;
    if (p && !p->fixedObjectAt.empty()) {
        // The relabel is the first object argument of the fixed part: its
        // item is known from the pattern, as kx_GetObjectUnrealSup(o, 0)
        // finds it (its letters counted alike).
        const int index = p->fixedObjectAt[0];
        kxi::countWork(KXW_PATTERN_LETTERS, 1 + p->fixed.size());
        if (index < o->sups.reals + o->sups.supports && (o->sups.items[index].kind & 1))
            s = o->sups.items[index].value.obj;
    } else {
        kx_GetObjectUnrealSup(o, 0, &s);
    }
    // A relabel picked from an object list is the relabel it picks.
    s = kxi::pickedObject(s);
    if (support) *support = s;
    return (s == kx_DEFAULTOBJECT || (s && !kx_IsSystemObject(s) && kx_GetObjectSubClass(s) == 'v')) ? 1 : 0;
}

int kx_SetObjectRelabel(kx_OBJ o, kx_OBJ relabel) {
    char buf[32];
    kx_GetTypePattern(o->type, buf);
    const int cls = kx_GetObjectClass(o);
    if (!std::strchr(buf, 'v') ||
        !(cls == KX_CLASS_CURVE || cls == KX_CLASS_SURFACE || cls == KX_CLASS_SOLID))
        return 0;
    // Only what the relabel letter takes (a relabel, the default object) is
    // written there so that the model reads back.
    if (!kx_CanServeAs(relabel, 'v', 0)) return 0;
    kx_OBJ old = nullptr;
    if (kx_GetObjectUnrealSup(o, 0, &old) != 0) return 0;
    if (old && !kx_IsSystemObject(old)) kx_RemoveDependent(old, o);
    if (kx_SetObjectUnrealSup(o, 0, relabel) != 0) return 0;
    if (relabel) kx_AddDependent(relabel, o);
    return 1;
}

int kx_SetObjectVLListSize(kx_OBJ o, int list, int size) {
    const int n = kx_NVLLists(o->type);
    if (list < 0 || list >= n) return KX_ERR_OUT_OF_RANGE;
    // The size says how many items of the list the stores hold; the model
    // text writes that many between braces. A size past what the stores
    // hold would be written past them, and an empty list ("{ }") is refused
    // by the reader: neither is taken. (The kernel's own edits pass through
    // such sizes on their way and use kxi::setListSize.)
    if (size < 0 || !listSizeHeld(o, list, size)) return KX_ERR_OUT_OF_RANGE;
    if (size == 0) return KX_ERR_AT_LEAST_ONE_ENTRY_IN_BRACES;
    return kxi::setListSize(o, list, size);
}

int kx_GetObjectVLListItem(kx_OBJ o, int list, int item, SDAVLListItemMembers *members) {
    const Pattern &p = kxi::parsePattern(o->type);
    if (list < 0 || list >= int(p.groups.size()) || item < 0 || item >= kxi::listSize(o, list))
        return KX_ERR_OUT_OF_RANGE;
    const std::string &g = p.groups[size_t(list)];
    if (!members || members->count != int(g.size())) return KX_ERR_LIST_SHAPE;
    StoreCounts at = firstMemberIndex(o, p, list, item);
    for (int k = 0; k < int(g.size()); ++k) {
        VLListItemMember *mem = members->data[k];
        const int st = kxi::storeOf(g[size_t(k)]);
        if (!mem || st < 0) continue;
        const int idx = at.n[st]++;
        mem->kind = st == 0 ? 0 : st == 1 ? 1 : 2;
        if (st == 0) mem->value.i = kx_GetAtSDAI(&o->ints, idx);
        else if (st == 1) mem->value.s = const_cast<char *>(kx_GetAtSDASPtr(&kxi::objStrs(o), idx));
        else kx_GetRealSuppAtSDARS(&o->sups, idx, &mem->value.item);
    }
    return 0;
}

int kx_SetObjectVLListItem(kx_OBJ o, int list, int item, const SDAVLListItemMembers *members) {
    kxi::undoLogObjectChange(o, kxi::kUndoSupports);
    const Pattern &p = kxi::parsePattern(o->type);
    if (list < 0 || list >= int(p.groups.size()) || item < 0) return KX_ERR_OUT_OF_RANGE;
    const std::string &g = p.groups[size_t(list)];
    if (!members || members->count == 0 || members->count != int(g.size())) return KX_ERR_LIST_SHAPE;
    for (int k = 0; k < int(g.size()); ++k) {
        const VLListItemMember *mem = members->data[k];
        const char c = g[size_t(k)];
        if (!mem) return KX_ERR_LIST_SHAPE;
        if (kxi::isIntegerLetter(c) && mem->kind != 0) return KX_ERR_LIST_SHAPE;
        if (kxi::isStringLetter(c) && mem->kind != 1) return KX_ERR_LIST_SHAPE;
        if (kxi::isValueLetter(c)) {
            // A finite literal or a Real object: what model text can hold
            // at a number's place.
            const s_RealSupItem &it = mem->value.item;
            if (mem->kind != 2) return KX_ERR_LIST_SHAPE;
            if (it.kind == KXRS_LITERAL) {
                if (!std::isfinite(it.value.real)) return KX_ERR_BAD_REAL_NUMBER;
            } else if (it.kind != KXRS_REAL_SUPPORT || !it.value.obj || kx_IsSystemObject(it.value.obj) ||
                       kx_GetObjectClass(it.value.obj) != KX_CLASS_REAL) {
                return KX_ERR_LIST_SHAPE;
            }
        }
        if (kxi::isObjectLetter(c) &&
            !(mem->kind == 2 && (mem->value.item.kind & 1) && !(mem->value.item.kind & 2) &&
              kx_CanServeAs(mem->value.item.value.obj, c, 0)))
            return KX_ERR_LIST_SHAPE;
        if (mem->kind == 2 && (mem->value.item.kind & 1))
            if (const int rc = kxi::supportCycleRefusal(o, mem->value.item.value.obj)) return rc;
    }
    const int size = kxi::listSize(o, list);
    if (item >= size) {
        // Open the new items with default members at the end of the list's
        // members in each store (where they go does not depend on this
        // list's own size), all in one step per store. The size first: when
        // its attribute is refused, the list keeps its old size and nothing
        // is opened.
        const int add = item - size + 1;
        const StoreCounts per = storeCounts(g);
        const StoreCounts at = firstMemberIndex(o, p, list, size);
        const int64_t grow[3] = {int64_t(add) * per.n[0], int64_t(add) * per.n[1], int64_t(add) * per.n[2]};
        for (int st = 0; st < 3; ++st)
            if (int64_t(storeSize(o, st)) + grow[st] > INT32_MAX) return KX_ERR_OUT_OF_RANGE;
        if (grow[1] && !kxi::sideFor(o)) return KX_ERR_OUT_OF_MEMORY;
        int64_t opened[3] = {0, 0, 0};
        bool ok = openIntegers(o, at.n[0], int(grow[0]));
        if (ok) opened[0] = grow[0];
        ok = ok && openStrings(o, at.n[1], int(grow[1]));
        if (ok) opened[1] = grow[1];
        ok = ok && openItems(o, g, at.n[2], add);
        if (!ok) {
            closeMembers(o, at, opened);
            return KX_ERR_OUT_OF_MEMORY;
        }
        if (const int rc = kxi::setListSize(o, list, item + 1)) {
            // Nothing was set yet: the opened members go again.
            closeMembers(o, at, grow);
            kxi::setListSize(o, list, size);
            return rc;
        }
    }
    StoreCounts at = firstMemberIndex(o, p, list, item);
    for (int k = 0; k < int(g.size()); ++k) {
        const VLListItemMember *mem = members->data[k];
        const int st = kxi::storeOf(g[size_t(k)]);
        if (st < 0) continue;
        const int idx = at.n[st]++;
        if (st == 0) kx_SetAtSDAI(&o->ints, idx, mem->value.i);
        else if (st == 1) {
            if (KXObjSide *side = kxi::sideFor(o)) kx_SetAtSDAS(&side->strs, idx, mem->value.s ? mem->value.s : "");
        }
        else {
            s_RealSupItem &old = o->sups.items[idx];
            if ((old.kind & 1) && old.value.obj) kx_RemoveDependent(old.value.obj, o);
            // The counts follow the kinds of the replaced and the new item.
            countItem(o->sups, old.kind, -1);
            old = mem->value.item;
            countItem(o->sups, old.kind, +1);
            if ((old.kind & 1) && old.value.obj) kx_AddDependent(old.value.obj, o);
        }
    }
    return 0;
}

int kx_RemoveObjectVLListItem(kx_OBJ o, int list, int item) {
    kxi::undoLogObjectChange(o, kxi::kUndoSupports);
    const Pattern &p = kxi::parsePattern(o->type);
    if (list < 0 || list >= int(p.groups.size()) || item < 0 || item >= kxi::listSize(o, list))
        return KX_ERR_OUT_OF_RANGE;
    // The model text holds no empty list ("{ }" reads as an error): the last
    // item stays.
    if (kxi::listSize(o, list) == 1) return KX_ERR_AT_LEAST_ONE_ENTRY_IN_BRACES;
    const StoreCounts per = storeCounts(p.groups[size_t(list)]);
    const StoreCounts at = firstMemberIndex(o, p, list, item);
    // SDARS.
    const int n = nItems(o);
    const int a = at.n[2], k = per.n[2];
    if (k > 0 && a + k <= n) {
        for (int i = a; i < a + k; ++i)
            if ((o->sups.items[i].kind & 1) && o->sups.items[i].value.obj)
                kx_RemoveDependent(o->sups.items[i].value.obj, o);
        std::memmove(o->sups.items + a, o->sups.items + a + k, sizeof(s_RealSupItem) * size_t(n - a - k));
        if (n - k == 0) {
            kxb::blockFree(o->sups.items);
            o->sups.items = nullptr;
        }
        kxi::recountSdars(&o->sups, n - k);
    }
    // Integers.
    for (int i = 0; i < per.n[0]; ++i) {
        const int idx = at.n[0];
        if (idx >= o->ints.count) break;
        std::memmove(o->ints.data + idx, o->ints.data + idx + 1, sizeof(int32_t) * size_t(o->ints.count - idx - 1));
        kx_RedimSDAI(&o->ints, o->ints.count - 1);
    }
    // Strings.
    for (int i = 0; i < per.n[1]; ++i) {
        const int idx = at.n[1];
        if (!o->side || idx >= o->side->strs.count) break;
        SDAS &strs = o->side->strs;
        std::free(strs.data[idx]);
        std::memmove(strs.data + idx, strs.data + idx + 1, sizeof(char *) * size_t(strs.count - idx - 1));
        strs.data[strs.count - 1] = nullptr;
        kx_RedimSDAS(&strs, strs.count - 1);
    }
    return kxi::setListSize(o, list, kxi::listSize(o, list) - 1);
}

int kx_ObjectVLListPositionToArrayIndex(kx_OBJ o, int list, int item, int member, int *store, int *index) {
    const Pattern &p = kxi::parsePattern(o->type);
    if (list < 0 || list >= int(p.groups.size()) || item < 0 || item >= kxi::listSize(o, list)) return 0;
    const std::string &g = p.groups[size_t(list)];
    if (member < 0 || member >= int(g.size())) return 0;
    StoreCounts at = firstMemberIndex(o, p, list, item);
    for (int k = 0; k < member; ++k) {
        const int st = kxi::storeOf(g[size_t(k)]);
        if (st >= 0) at.n[st]++;
    }
    const int st = kxi::storeOf(g[size_t(member)]);
    if (st < 0 || at.n[st] >= storeSize(o, st)) return 0;
    if (store) *store = st;
    if (index) *index = at.n[st];
    return 1;
}

int kx_ObjectArrayIndexToVLListPosition(kx_OBJ o, int index, int store, int *list, int *item, int *member) {
    if (store < 0 || store > 2) return 0;
    auto none = [&] {
        if (list) *list = -1;
        if (item) *item = -1;
        if (member) *member = -1;
        return 0;
    };
    const Pattern &p = kxi::parsePattern(o->type);
    int pos = storeCounts(p.fixed).n[store];
    if (index < pos || index >= storeSize(o, store)) return none();
    for (int j = 0; j < int(p.groups.size()); ++j) {
        const std::string &g = p.groups[size_t(j)];
        const int per = storeCounts(g).n[store];
        const int sz = kxi::listSize(o, j);
        if (per > 0 && index < pos + per * sz) {
            const int it = (index - pos) / per;
            int within = (index - pos) % per;
            int mem = 0;
            for (; mem < int(g.size()); ++mem)
                if (kxi::storeOf(g[size_t(mem)]) == store && within-- == 0) break;
            if (list) *list = j;
            if (item) *item = it;
            if (member) *member = mem;
            return 1;
        }
        pos += per * sz;
    }
    return none();
}

int kx_VLListSanityCheck(kx_OBJ o) {
    if (kx_IsSystemObject(o) || kx_HasSyntaxError(o) || !kxi::objListSizes(o)) return 1;
    const Pattern &p = kxi::parsePattern(o->type);
    StoreCounts want = storeCounts(p.fixed);
    for (int j = 0; j < int(p.groups.size()); ++j) {
        const StoreCounts g = storeCounts(p.groups[size_t(j)]);
        for (int s = 0; s < 3; ++s) want.n[s] += kxi::listSize(o, j) * g.n[s];
    }
    return (want.n[2] == nItems(o) && want.n[0] == o->ints.count) ? 1 : 0;
}

// ---- Names ----

} // extern "C"

namespace kxi {

// 29 for a name that model text would read back as something else: a
// number in a real's place or a formula ("5", "1e2"), or a built-in
// function in a formula ("ABS"); else 0. Names read from a file are not
// held to this (older files may use them where they do read back).
int nameReadsAsOther(const char *name) {
    if (!name || !name[0]) return 0;
    const char *p = name;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p != name && (*p == 'e' || *p == 'E') && p[1] >= '0' && p[1] <= '9') {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    if (p != name && !*p) return KX_ERR_NAME_BAD_CHARACTER;
    if (kx_FindFormulaFunc(name)) return KX_ERR_NAME_BAD_CHARACTER;
    return 0;
}

int nameWordRule(const char *name) {
    static const auto bad = [] {
        std::array<bool, 256> t{};
        for (const char *c = ".,;:/*?(){}+-^\" "; *c; ++c)
            t[static_cast<unsigned char>(*c)] = true;
        return t;
    }();
    for (const char *p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // A tab or any other control character separates words in model
        // text as a blank does.
        if (bad[c] || c < 0x20 || c == 0x7f) return KX_ERR_NAME_BAD_CHARACTER;
    }
    // A bracket alone is a token the reader refuses; within a word it is
    // a character of the word.
    if (std::strcmp(name, "[") == 0 || std::strcmp(name, "]") == 0) return KX_ERR_NAME_BAD_CHARACTER;
    // The words that open and close a model's records read as those
    // keywords wherever a name stands, so a record naming the object (or
    // an attribute line naming the definition), and everything after it,
    // would be lost on reading.
    if (std::strcmp(name, "BeginModel") == 0 || std::strcmp(name, "EndModel") == 0)
        return KX_ERR_NAME_BAD_CHARACTER;
    return 0;
}

int newObjectNameRule(const char *name) {
    int rc = kx_ValidForObjectName(name);
    if (!rc) rc = nameReadsAsOther(name);
    return rc;
}

} // namespace kxi

extern "C" {

int kx_ValidForObjectName(const char *name) {
    if (!name || !name[0]) return KX_ERR_NAME_MISSING;
    if (std::strlen(name) > kx_OBJNAME_LEN) return KX_ERR_NAME_TOO_LONG;
    return kxi::nameWordRule(name);
}

int kx_ValidObjectName(kx_MODEL m, const char *name) {
    if (const int rc = kxi::newObjectNameRule(name)) return rc;
    if (m && kx_FindInHashTable(m->names, name)) return KX_ERR_NAME_IN_USE;
    return 0;
}

kx_OBJ kx_GetObjectFromName(kx_MODEL m, const char *name) {
    if (!name || !name[0]) return nullptr;
    if (name[0] == '*') return kx_SystemObject(name);
    return m ? static_cast<kx_OBJ>(kx_FindInHashTable(m->names, name)) : nullptr;
}

} // extern "C"
