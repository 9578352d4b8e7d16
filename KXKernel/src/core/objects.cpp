// Object records: allocation through the class-operations records, the flag
// word, construction into a model and destruction.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/evaluators.h"
#include "formula/formula_engine.h"
#include "core/cycle_guard.h"
#include "core/kx_internal.h"
#include "core/object_build.h"
#include "base/slab_pool.h"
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

// A list that holds no block is emptied without the call that would free
// it (most records have no dependents, many no integers or list sizes).
void baseFree(kx_OBJ o) {
    if (o->ints.data) kx_RedimSDAI(&o->ints, 0);
    else o->ints.count = 0;
    if (o->sups.items) kx_FreeSDARS(&o->sups);
    else o->sups = SDARS{0, 0, 0, nullptr};
    if (o->deps.data) kx_RedimSDAH(&o->deps, 0);
    else o->deps.count = 0;
    if (KXObjSide *s = o->side) {
        std::free(s->listSizes);
        kx_RedimSDAS(&s->strs, 0);
        std::free(s->remark);
        std::free(s->errDetails);
        freeObjectAttrValues(o);
        releaseSide(o);
    }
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

// Object records come from the slabs of their size (slab_pool.h): no heap
// header and no heap search per record, and the records of one model lie
// together.
void *takeRecord() { return kxb::slabAlloc(sizeof(tagKX_OBJ)); }
void giveRecord(void *p) { kxb::slabFree(p, sizeof(tagKX_OBJ)); }

} // namespace

namespace {

kx_OBJ allocWith(int typeNo, const s_ClassOps *ops) {
    if (!ops) return nullptr;
    auto *o = static_cast<kx_OBJ>(takeRecord());
    if (!o) return nullptr;
    o->type = typeNo;
    o->ops = ops;
    ops->init(o);
    return o;
}

} // namespace

kx_OBJ allocObject(int typeNo) { return allocWith(typeNo, classOpsOf(typeNo)); }

kx_OBJ allocObjectOf(int typeNo, const TypeRec *tr) {
    if (typeNo == KX_TYPE_NONE || !tr) return allocObject(typeNo);
    return allocWith(typeNo, classOpsRecord(tr->ops));
}

void freeObject(kx_OBJ o) {
    if (!o) return;
    ++objectsCleared;
    ++objectsFreed;
    if (o->ops && o->ops->free) o->ops->free(o);
    else baseFree(o);
    giveRecord(o);
}

bool isTransient(kx_OBJ o) { return o && (o->flags & KXOF_TRANSIENT); }

} // namespace kxi

namespace {

kx_OBJ construct(kx_MODEL model, const char *name, int type, int colour, int vis, int layer,
                 double unitWt, char *remark, int locked, SDAI *ints, SDARS *sups, SDAS *strs,
                 SDAP *attrs, int32_t *listSizes, bool transient, const uint32_t *nameHash = nullptr) {
    // The type's record, read once for what kx_IsSupportedType,
    // kx_IsVisibleType and kx_IsWeightType tell of it.
    const kxi::TypeRec *tr = kxi::typeRec(type);
    const uint8_t typeFlags = tr ? tr->flags : 0;
    if (type != -1 && tr && !(typeFlags & kxi::TF_SUPPORTED)) return nullptr;
    kx_OBJ o = kxi::allocObjectOf(type, tr);
    if (!o) return nullptr;
    const bool wasSuspended = kxi::undoSuspend(model);

    // The record takes over the caller's arrays from here on.
    bool ok = true;
    if (name) {
        const size_t len = std::strlen(name);
        if (len <= kx_OBJNAME_LEN) std::memcpy(o->name, name, len + 1);
        else ok = false;
    } else {
        ok = false;
    }
    o->model = nullptr;
    o->layer = uint8_t(layer);
    if (ints) {
        o->ints = *ints;
        *ints = SDAI{0, nullptr};
    }
    if (sups) {
        o->sups = *sups;
        *sups = SDARS{0, 0, 0, nullptr};
    }
    // The remark, strings, attribute values and list sizes go to the side
    // block, made only when one of them is given or the type has lists (so
    // that a record is refused, not left without its list sizes, when
    // memory is short).
    const int nLists = kx_NVLLists(type);
    const bool haveStrs = strs && (strs->count || strs->data), haveAttrs = attrs && (attrs->count || attrs->data);
    if (remark || haveStrs || haveAttrs || nLists > 0) {
        if (KXObjSide *side = kxi::sideFor(o)) {
            side->remark = remark;
            if (haveStrs) side->strs = *strs;
            if (haveAttrs) side->attrs = *attrs;
        } else {
            // Taken over as a record would take them, then freed with it;
            // the remark stays the caller's.
            if (haveStrs) kx_RedimSDAS(strs, 0);
            if (haveAttrs) kxi::freeAttrValueList(attrs);
            ok = false;
        }
    }
    if (strs) *strs = SDAS{0, nullptr};
    if (attrs) *attrs = SDAP{0, nullptr};
    o->prev = o->next = nullptr;
    o->flags = locked ? 266u : 264u;
    kx_SetObjectError(o, 0);

    if (ok && !model) ok = false;
    // A literal real that is not finite has no form in model text.
    const int nItems = o->sups.reals + o->sups.supports;
    const s_RealSupItem *items = o->sups.items;
    if (ok)
        for (int i = 0; i < nItems; ++i)
            if (items[i].kind == KXRS_LITERAL && !std::isfinite(items[i].value.real)) {
                ok = false;
                break;
            }
    // Neither has a layer beyond the record's byte (it would be stored cut
    // to 8 bits), nor a unit weight that is not finite (the reader refuses
    // "W:nan" with 74): both are refused rather than kept otherwise.
    if (ok && (uint32_t(layer) > 255u || ((typeFlags & kxi::TF_WEIGHT) && !std::isfinite(unitWt)))) ok = false;
    if (ok && (nameHash ? kxi::insertNameHashed(model->names, o, *nameHash) : kx_InsertInHashTable(model->names, o)) != 0)
        ok = false;
    if (!ok) {
        // The list sizes array is the object's own once the record exists;
        // the remark stays the caller's, as when no record could be made.
        std::free(listSizes);
        if (o->side) o->side->remark = nullptr;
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

    if (nLists > 0 && listSizes) {
        // The caller's array (one size a list) becomes the object's.
        if (kxi::setObjListSizes(o, listSizes)) kxi::storeNewListSizeAttrs(o, listSizes, nLists);
        listSizes = nullptr;
    } else if (nLists > 0) {
        kxi::setObjListSizes(o, static_cast<int32_t *>(std::calloc(size_t(nLists), sizeof(int32_t))));
    }
    std::free(listSizes);

    // The journal is suspended and the new record holds no kept text, so
    // the colour is set as kx_SetObjectColor would, without its checks.
    if (typeFlags & kxi::TF_VISIBLE) {
        o->colour = colour;
        o->vis = vis;
    }
    if (typeFlags & kxi::TF_WEIGHT) o->unitWt = unitWt == 0.0 ? 0.0 : unitWt; // -0 as the file gives it back
    if (!transient) kxi::invokeCallback(KXCB_OBJECT_CREATED, o);
    kxi::undoRestore(model, wasSuspended);
    if (transient) o->flags |= KXOF_TRANSIENT;
    else kxi::undoLogCreation(o);

    // Entering a dependent changes the support's list, never this one's: the
    // list is read once.
    const int nLinks = o->sups.reals + o->sups.supports;
    const s_RealSupItem *links = o->sups.items;
    for (int i = 0; i < nLinks; ++i) {
        const s_RealSupItem &it = links[i];
        if ((it.kind & 1) && it.value.obj) kx_AddDependent(it.value.obj, o);
    }
    return o;
}

} // namespace

kx_OBJ kxi::constructNamed(kx_MODEL model, const char *name, uint32_t nameHash, int type, int colour, int vis,
                           int layer, double unitWt, char *remark, int locked, SDAI *ints, SDARS *sups, SDAS *strs,
                           int32_t *listSizes) {
    return construct(model, name, type, colour, vis, layer, unitWt, remark, locked, ints, sups, strs, nullptr,
                     listSizes, false, &nameHash);
}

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
    // Dependents still standing on the object lose it rather than keep a
    // handle to freed memory: each slot that held it holds the invalid object
    // (journalled, so that an undo gives it back), and they are evaluated
    // again with what stands on them. Entries of the object on itself stay
    // for the support pass below.
    if (o->deps.count > 0) {
        std::vector<kx_OBJ> touched;
        std::unordered_map<kx_OBJ, bool> seen;
        for (int e = 0; e < o->deps.count; ++e) {
            kx_OBJ d = o->deps.data[e];
            if (d == o || !seen.emplace(d, true).second) continue;
            bool logged = false;
            for (int k = 0; k < d->sups.reals + d->sups.supports; ++k) {
                s_RealSupItem &it = d->sups.items[k];
                if (!(it.kind & 1) || it.value.obj != o) continue;
                if (!logged) kxi::undoLogObjectChange(d, kxi::kUndoSupports);
                logged = true;
                it.value.obj = kx_INVALIDOBJECT;
            }
            if (logged) touched.push_back(d);
        }
        if (!touched.empty()) {
            kxi::undoLogObjectChange(o, kxi::kUndoDependents);
            int kept = 0;
            for (int e = 0; e < o->deps.count; ++e)
                if (o->deps.data[e] == o) o->deps.data[kept++] = o;
            if (kept == 0)
                kx_RedimSDAH(&o->deps, 0);
            else
                o->deps.count = kept;
            kxi::invalidateObjectsAndDependencies(touched.data(), touched.size());
        }
    }
    // The object leaves each support's dependents with all its entries at
    // once: one entry is found from either end of the list (dependents made
    // or destroyed in order sit near one end), several in one pass.
    // Supports in the order of their first slot, with their slot counts.
    std::vector<std::pair<kx_OBJ, int>> sups;
    std::unordered_map<kx_OBJ, size_t> at;
    for (int i = 0; i < o->sups.reals + o->sups.supports; ++i) {
        const s_RealSupItem &it = o->sups.items[i];
        if (!(it.kind & 1) || !it.value.obj) continue;
        auto [pos, fresh] = at.try_emplace(it.value.obj, sups.size());
        if (fresh)
            sups.emplace_back(it.value.obj, 1);
        else
            sups[pos->second].second += 1;
    }
    for (const auto &[s, slots] : sups)
        kxi::removeDependentEntries(s, o, slots);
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
