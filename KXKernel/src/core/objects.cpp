// Object records: allocation through the class-operations records, the flag
// word, construction into a model and destruction.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/evaluators.h"
#include "formula/formula_engine.h"
#include "core/kx_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/hashtable.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"

namespace kxi {

void baseInit(kx_OBJ o) {
    const int32_t type = o->type;
    const s_ClassOps *ops = o->ops;
    void *ext = o->ext;
    std::memset(o, 0, sizeof *o);
    o->type = type;
    o->ops = ops;
    o->ext = ext;
    o->id = -1;
    o->flags = KXOF_CHANGED | KXOF_WALK1;
    if (kx_IsVisibleType(type)) o->vis = 1;
    o->error = 0;
}

void baseFree(kx_OBJ o) {
    kx_RedimSDAI(&o->ints, 0);
    kx_FreeSDARS(&o->sups);
    kx_RedimSDAS(&o->strs, 0);
    kx_RedimSDAH(&o->deps, 0);
    std::free(o->listSizes);
    o->listSizes = nullptr;
    std::free(o->remark);
    o->remark = nullptr;
    std::free(o->errDetails);
    o->errDetails = nullptr;
    freeObjectAttrValues(o);
}

// Clearing computed state is not journalled: the journal keeps the defining
// state of objects, and computed state is rebuilt on demand.
void baseClear(kx_OBJ o) {
    o->flags &= ~uint32_t(KXOF_VALID);
    if (!(o->error >= KX_ERR_SYNTAX_FIRST && o->error <= KX_ERR_SYNTAX_LAST)) kx_SetObjectError(o, 0);
}

namespace {

void visibleInit(kx_OBJ o) {
    baseInit(o);
    for (int i = 0; i < 3; ++i) {
        o->box.min[i] = 1.7976931348623157e308;
        o->box.max[i] = -1.7976931348623157e308;
    }
    o->box.valid = 0;
    o->chain = nullptr;
}

void visibleFree(kx_OBJ o) { baseFree(o); }

void visibleClear(kx_OBJ o) {
    baseClear(o);
    o->box.valid = 0;
}

int noEvaluation(kx_OBJ) { return 1; }

// Records whose class evaluators are not built report failure when asked to
// evaluate (the object then carries the evaluation error the evaluator sets).
int unbuiltEvaluation(kx_OBJ) { return 0; }

const s_ClassOps baseOps = {int32_t(sizeof(tagKX_OBJ)), baseInit, baseFree, baseClear, noEvaluation, nullptr};
const s_ClassOps visibleOps = {int32_t(sizeof(tagKX_OBJ)), visibleInit, visibleFree, visibleClear,
                               unbuiltEvaluation, nullptr};
const s_ClassOps plainUnbuiltOps = {int32_t(sizeof(tagKX_OBJ)), baseInit, baseFree, baseClear,
                                    unbuiltEvaluation, nullptr};

// The 29 class-operations records; records 1 to 3 carry no visible
// extension, the others do.
s_ClassOps classOpsTable[KX_NCLASSOPS];
bool classOpsReady = false;

void prepareClassOps() {
    if (classOpsReady) return;
    classOpsTable[0] = baseOps;
    for (int i = KX_OPS_REAL; i <= KX_OPS_GRAPH; ++i)
        classOpsTable[i] = plainUnbuiltOps;
    for (int i = KX_OPS_TABLE_CHAIN; i < KX_NCLASSOPS; ++i) classOpsTable[i] = visibleOps;
    classOpsReady = true;
    installClassOps();
    kxi::installRealClassOps();
}

} // namespace

const s_ClassOps *classOpsRecord(int index) {
    prepareClassOps();
    return (index >= 0 && index < KX_NCLASSOPS) ? &classOpsTable[index] : nullptr;
}

s_ClassOps *mutableClassOpsRecord(int index) {
    prepareClassOps();
    return (index >= 0 && index < KX_NCLASSOPS) ? &classOpsTable[index] : nullptr;
}

const s_ClassOps *classOpsOf(int typeNo) {
    if (typeNo == KX_TYPE_NONE) return classOpsRecord(KX_OPS_BASE);
    const TypeRec *r = typeRec(typeNo);
    return r ? classOpsRecord(r->ops) : nullptr;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define KX_RECORD_SLABS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_RECORD_SLABS 0
#endif
#endif
#ifndef KX_RECORD_SLABS
#define KX_RECORD_SLABS 1
#endif

#if KX_RECORD_SLABS
// Object records come from slabs of 2 MiB aligned on their size: no heap
// header and no heap search per record, and the records of one model lie
// together. A freed record goes back to its own slab, which is found from
// the record's address. Slabs whose records are all free are kept for the
// next records up to 128 MiB (a model read again after it was closed then
// takes no page faults for them, as a heap keeps its freed blocks); beyond
// that such a slab is returned to the system unless it is the only one with
// room. (Huge pages were tried:
// the compaction they cause costs more than the page faults they save.)
// The address sanitizer build keeps one heap block per record, so that it
// still sees every misuse.
constexpr size_t kSlabBytes = size_t(2) << 20;

struct FreeRecord {
    FreeRecord *next;
};

struct Slab {
    Slab *prev, *next; // the slabs with a free record
    FreeRecord *free;  // records freed back
    size_t bump;       // offset of the first record never handed out
    size_t live;       // records in use
    bool listed;
};

constexpr size_t kRecordBytes = (sizeof(tagKX_OBJ) + 15) & ~size_t(15);
constexpr size_t kFirstRecord = (sizeof(Slab) + 63) & ~size_t(63);

std::mutex slabLock;
Slab *roomy = nullptr; // slabs with a free record, the newest first
size_t roomyCount = 0;
size_t emptyCount = 0; // slabs with no record in use
constexpr size_t kEmptyKept = 64;

bool hasRoom(const Slab *s) { return s->free || s->bump + kRecordBytes <= kSlabBytes; }

void listSlab(Slab *s) {
    s->prev = nullptr;
    s->next = roomy;
    if (roomy) roomy->prev = s;
    roomy = s;
    s->listed = true;
    ++roomyCount;
}

void unlistSlab(Slab *s) {
    if (s->prev) s->prev->next = s->next;
    else roomy = s->next;
    if (s->next) s->next->prev = s->prev;
    s->listed = false;
    --roomyCount;
}

Slab *newSlab() {
    // Twice the size, then the aligned middle is kept.
    void *raw = ::mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kSlabBytes - 1) & ~uintptr_t(kSlabBytes - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t tail = aligned + kSlabBytes, end = start + 2 * kSlabBytes;
    if (end > tail) ::munmap(reinterpret_cast<void *>(tail), end - tail);
#ifdef MADV_POPULATE_WRITE
    // The slab's pages in one call rather than one fault each as records
    // are handed out (a kernel without the call leaves them to the faults).
    ::madvise(reinterpret_cast<void *>(aligned), kSlabBytes, MADV_POPULATE_WRITE);
#endif
    auto *s = reinterpret_cast<Slab *>(aligned);
    s->free = nullptr;
    s->bump = kFirstRecord;
    s->live = 0;
    ++emptyCount;
    listSlab(s);
    return s;
}

void *takeRecord() {
    std::lock_guard<std::mutex> lock(slabLock);
    Slab *s = roomy ? roomy : newSlab();
    if (!s) return nullptr;
    void *p;
    if (s->free) {
        p = s->free;
        s->free = s->free->next;
        std::memset(p, 0, kRecordBytes);
    } else {
        p = reinterpret_cast<char *>(s) + s->bump; // fresh pages are zero
        s->bump += kRecordBytes;
    }
    if (s->live++ == 0) --emptyCount;
    if (!hasRoom(s)) unlistSlab(s);
    return p;
}

void giveRecord(void *p) {
    std::lock_guard<std::mutex> lock(slabLock);
    auto *s = reinterpret_cast<Slab *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kSlabBytes - 1));
    auto *f = static_cast<FreeRecord *>(p);
    f->next = s->free;
    s->free = f;
    s->live -= 1;
    if (!s->listed) listSlab(s);
    if (s->live == 0) {
        if (emptyCount >= kEmptyKept && roomyCount > 1) {
            unlistSlab(s);
            ::munmap(s, kSlabBytes);
        } else {
            ++emptyCount;
        }
    }
}
#else
void *takeRecord() { return std::calloc(1, sizeof(tagKX_OBJ)); }
void giveRecord(void *p) { std::free(p); }
#endif

} // namespace

kx_OBJ allocObject(int typeNo) {
    const s_ClassOps *ops = classOpsOf(typeNo);
    if (!ops) return nullptr;
    auto *o = static_cast<kx_OBJ>(takeRecord());
    if (!o) return nullptr;
    o->type = typeNo;
    o->ops = ops;
    ops->init(o);
    return o;
}

void freeObject(kx_OBJ o) {
    if (!o) return;
    if (o->ops && o->ops->free) o->ops->free(o);
    else baseFree(o);
    giveRecord(o);
}

bool isTransient(kx_OBJ o) { return o && (o->flags & KXOF_TRANSIENT); }

} // namespace kxi

namespace {

kx_OBJ construct(kx_MODEL model, const char *name, int type, int colour, int vis, int layer,
                 double unitWt, char *remark, int locked, SDAI *ints, SDARS *sups, SDAS *strs,
                 SDAP *attrs, int32_t *listSizes, bool transient) {
    if (type != -1 && !kx_IsSupportedType(type)) return nullptr;
    kx_OBJ o = kxi::allocObject(type);
    if (!o) return nullptr;
    const bool wasSuspended = kxi::undoSuspend(model);

    // The record takes over the caller's arrays from here on.
    bool ok = true;
    if (name && std::strlen(name) <= kx_OBJNAME_LEN) std::strcpy(o->name, name);
    else ok = false;
    o->model = nullptr;
    o->layer = uint8_t(layer);
    o->remark = remark;
    if (ints) {
        o->ints = *ints;
        *ints = SDAI{0, nullptr};
    }
    if (sups) {
        o->sups = *sups;
        *sups = SDARS{0, 0, 0, nullptr};
    }
    if (strs) {
        o->strs = *strs;
        *strs = SDAS{0, nullptr};
    }
    if (attrs) {
        o->attrs = *attrs;
        *attrs = SDAP{0, nullptr};
    }
    o->prev = o->next = nullptr;
    o->flags = locked ? 266u : 264u;
    kx_SetObjectError(o, 0);

    if (ok && !model) ok = false;
    if (ok && kx_InsertInHashTable(model->names, o) != 0) ok = false;
    if (!ok) {
        // The list sizes array is the object's own once the record exists.
        std::free(listSizes);
        kxi::freeObject(o);
        kxi::undoRestore(model, wasSuspended);
        return nullptr;
    }
    o->model = model;
    o->prev = model->last;
    if (model->last) model->last->next = o;
    else model->first = o;
    model->last = o;
    o->flags |= KXOF_IN_MODEL;
    model->nObjects += 1;
    kxi::joinCaches(o);
    if (o->id == -1) o->id = model->nextId++;

    const int nLists = kx_NVLLists(type);
    if (nLists > 0) {
        o->listSizes = static_cast<int32_t *>(std::calloc(size_t(nLists), sizeof(int32_t)));
        if (listSizes && o->listSizes)
            for (int j = 0; j < nLists; ++j) kx_SetObjectVLListSize(o, j, listSizes[j]);
    }
    std::free(listSizes);

    if (kx_IsVisibleType(type)) {
        kx_SetObjectColor(o, colour);
        o->vis = vis;
    }
    if (kx_IsWeightType(type)) o->unitWt = unitWt;
    if (!transient) kxi::invokeCallback(KXCB_OBJECT_CREATED, o);
    kxi::undoRestore(model, wasSuspended);
    if (transient) o->flags |= KXOF_TRANSIENT;
    else kxi::undoLogCreation(o);

    for (int i = 0; i < o->sups.reals + o->sups.supports; ++i) {
        const s_RealSupItem &it = o->sups.items[i];
        if ((it.kind & 1) && it.value.obj) kx_AddDependent(it.value.obj, o);
    }
    return o;
}

} // namespace

extern "C" {

kx_OBJ kx_ObjectConstructEx(kx_MODEL model, const char *name, int type, int colour, int vis,
                            int layer, double unitWt, char *remark, int locked, SDAI *ints,
                            SDARS *sups, SDAS *strs, SDAP *attrs, int32_t *listSizes) {
    return construct(model, name, type, colour, vis, layer, unitWt, remark, locked, ints, sups, strs,
                     attrs, listSizes, false);
}

kx_OBJ kx_ObjectConstruct(kx_MODEL model, const char *name, int type, int colour, int vis, int layer,
                          double unitWt, char *remark, int locked, SDAI *ints, SDARS *sups,
                          SDAS *strs, int32_t *listSizes) {
    return construct(model, name, type, colour, vis, layer, unitWt, remark, locked, ints, sups, strs,
                     nullptr, listSizes, false);
}

kx_OBJ kx_ObjectConstructTransient(kx_MODEL model, const char *name, int type, SDAI *ints,
                                   SDARS *sups, SDAS *strs, int32_t *listSizes) {
    return construct(model, name, type, 0, 0, 0, 0.0, nullptr, 0, ints, sups, strs, nullptr,
                     listSizes, true);
}

void kx_ObjectDestroy(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o)) return;
    kx_MODEL m = o->model;
    if (!kxi::isTransient(o)) kxi::invokeCallback(KXCB_OBJECT_DESTROYED, o);
    if (m) {
        for (auto &slot : m->extentsObjs)
            if (slot == o) slot = nullptr;
        if (o->flags & KXOF_IN_MODEL) kxi::leaveCaches(o);
    }
    for (int i = 0; i < o->sups.reals + o->sups.supports; ++i) {
        const s_RealSupItem &it = o->sups.items[i];
        if ((it.kind & 1) && it.value.obj) kx_RemoveDependent(it.value.obj, o);
    }
    if (!kxi::isTransient(o)) kxi::undoLogDestruction(o);
    if (m && (o->flags & KXOF_IN_MODEL)) {
        if (o->prev) o->prev->next = o->next;
        else m->first = o->next;
        if (o->next) o->next->prev = o->prev;
        else m->last = o->prev;
        o->prev = o->next = nullptr;
        o->flags &= ~uint32_t(KXOF_IN_MODEL);
        kx_RemoveFromHashTable(m->names, o);
        o->name[0] = '\0';
        kxi::rtreeRemoveObject(o);
        m->nObjects -= 1;
    }
    o->model = nullptr;
    kxi::freeObject(o);
}

int IsObjectInModel(kx_OBJ obj, kx_MODEL model) {
    if (!obj || !model) return 0;
    for (kx_OBJ o = model->first; o; o = o->next)
        if (o == obj) return 1;
    return 0;
}

int kx_TestObjectFlag(kx_OBJ obj, uint32_t bits) { return obj && (obj->flags & bits) ? 1 : 0; }

void kx_SetObjectFlag(kx_OBJ obj, uint32_t bits, int on) {
    if (!obj) return;
    if (on) obj->flags |= bits;
    else obj->flags &= ~bits;
}

void kx_ResetObjectWalkFlags(kx_OBJ obj, uint32_t bit) {
    if (!obj) return;
    obj->flags &= ~uint32_t(KXOF_WALK1 | KXOF_WALK2 | KXOF_WALK3);
    obj->flags |= bit;
}

int kx_GetObjectType(kx_OBJ obj) { return obj ? obj->type : -1; }

void kx_SetObjectModelPtr(kx_OBJ obj, kx_MODEL model) {
    if (obj) obj->model = model;
}

} // extern "C"
