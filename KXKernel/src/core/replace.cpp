// Whole-object operations: copies under a new name, replacement of an object
// by another in every dependent, retyping within one class-operations record,
// the checked replacement of the modelling tools, the topological sort of a
// handle list and the non-point ancestors of an object.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/class_records.h"
#include "core/cycle_guard.h"
#include "core/kx_internal.h"
#include "core/pattern_util.h"
#include "core/retype.h"
#include "core/work_counts.h"
#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/replace.h"

namespace {

int itemCount(const SDARS &s) { return s.reals + s.supports; }

// Swaps the places of two objects of one model in its object order.
void swapPlaces(kx_MODEL m, kx_OBJ a, kx_OBJ b) {
    if (a == b) return;
    std::swap(a->id, b->id);
    // Collect the order around the two and re-link; adjacent objects are
    // handled by working on the neighbours as they are after the swap.
    kx_OBJ ap = a->prev, an = a->next, bp = b->prev, bn = b->next;
    if (an == b) { // a directly before b
        a->prev = b;
        a->next = bn;
        b->prev = ap;
        b->next = a;
    } else if (bn == a) { // b directly before a
        b->prev = a;
        b->next = an;
        a->prev = bp;
        a->next = b;
    } else {
        a->prev = bp;
        a->next = bn;
        b->prev = ap;
        b->next = an;
    }
    for (kx_OBJ o : {a, b}) {
        if (o->prev)
            o->prev->next = o;
        else
            m->first = o;
        if (o->next)
            o->next->prev = o;
        else
            m->last = o;
    }
}

// Moves a to stand directly before b in the model's object order.
void moveBefore(kx_MODEL m, kx_OBJ a, kx_OBJ b) {
    if (a == b || a->next == b) return;
    if (a->prev)
        a->prev->next = a->next;
    else
        m->first = a->next;
    if (a->next)
        a->next->prev = a->prev;
    else
        m->last = a->prev;
    a->prev = b->prev;
    a->next = b;
    if (b->prev)
        b->prev->next = a;
    else
        m->first = a;
    b->prev = a;
}

// The protected set of a checked replacement: the replacer and its ancestors.
std::unordered_set<kx_OBJ> protectedSet(kx_OBJ replacer) {
    SDAH anc{0, nullptr};
    kx_GetAllSupports(replacer, &anc);
    std::unordered_set<kx_OBJ> set(anc.data, anc.data + anc.count);
    set.insert(replacer);
    kx_RedimSDAH(&anc, 0);
    return set;
}

bool slotAccepts(char patternLetter, char subclass) {
    char accepted[128] = {0};
    kx_PatternCharService(patternLetter, 0, accepted, nullptr);
    return subclass && std::strchr(accepted, subclass) != nullptr;
}

// Keeps every object after its supports once dependents have moved to a
// replacer: when one of them stands before the replacer in the model's
// order, the replacer and those of its ancestors that stand after the first
// such dependent move, in their own order, to just before it. Nothing else
// moves, and an order that was already right is left as it was.
void keepSupportsFirst(kx_OBJ replacer, const std::vector<kx_OBJ> &moved) {
    kx_MODEL m = replacer->model;
    if (!m || !(replacer->flags & KXOF_IN_MODEL) || moved.empty()) return;
    const std::unordered_set<kx_OBJ> dependents(moved.begin(), moved.end());
    kx_OBJ first = nullptr; // the first new dependent in the model's order
    for (kx_OBJ o = m->first; o && o != replacer; o = o->next)
        if (dependents.count(o)) {
            first = o;
            break;
        }
    if (!first) return;
    const std::unordered_set<kx_OBJ> lift = protectedSet(replacer);
    std::vector<kx_OBJ> after;
    for (kx_OBJ o = first->next; o; o = o->next)
        if (lift.count(o)) after.push_back(o);
    for (kx_OBJ o : after)
        moveBefore(m, o, first);
}

// Whether the object's present arguments are what the type's pattern asks
// for: the same variable-length lists, items, integers and strings in the
// numbers its list sizes expand to, each SDARS item of a kind and class its
// letter takes. The model reader reads such an object back as it stands.
bool argumentsFit(kx_OBJ o, int type) {
    const kxi::Pattern &p = kxi::parsePattern(type);
    const int lists = int(p.groups.size());
    if (lists != (o->type >= 0 ? kx_NVLLists(o->type) : 0) || (lists > 0 && !kxi::objListSizes(o)))
        return false;
    int64_t want[3] = {0, 0, 0};
    auto add = [&](const std::string &text, int64_t times) {
        for (char c : text)
            if (const int st = kxi::storeOf(c); st >= 0) want[st] += times;
    };
    add(p.fixed, 1);
    for (int j = 0; j < lists; ++j)
        add(p.groups[size_t(j)], kxi::listSize(o, j));
    if (want[0] != o->ints.count || want[1] != kxi::objStrs(o).count || want[2] != itemCount(o->sups))
        return false;
    std::string letters;
    for (char c : p.fixed)
        if (kxi::storeOf(c) == 2) letters += c;
    for (int j = 0; j < lists; ++j)
        for (int k = 0; k < kxi::listSize(o, j); ++k)
            for (char c : p.groups[size_t(j)])
                if (kxi::storeOf(c) == 2) letters += c;
    for (int i = 0; i < itemCount(o->sups); ++i)
        if (kxi::supportItemRefusal(o, letters[size_t(i)], o->sups.items[i]) != 0) return false;
    return true;
}

} // namespace

namespace kxi {

int replaceObject(kx_OBJ oldObj, kx_OBJ newObj, int flags, std::vector<kx_OBJ> *changed) {
    if (!oldObj || !newObj || oldObj == newObj) return 0;
    // Each dependent entry stands for one slot; the list is copied because
    // the moves below change it. The entries of the slots moved leave the
    // old object's list in one pass at the end, so that many dependents
    // leave a shared support at the cost of one pass over its list.
    std::vector<kx_OBJ> deps(oldObj->deps.data, oldObj->deps.data + oldObj->deps.count);
    std::unordered_set<kx_OBJ> done;
    std::vector<kx_OBJ> movedFrom;
    std::vector<int> movedSlots;
    std::vector<kx_OBJ> touched;
    for (kx_OBJ d : deps) {
        if (!done.insert(d).second) continue;
        int moved = 0;
        const int n = itemCount(d->sups);
        for (int k = 0; k < n; ++k) {
            s_RealSupItem &it = d->sups.items[k];
            if (!(it.kind & 1) || it.value.obj != oldObj) continue;
            if (!moved) kxi::undoLogObjectChange(d, kxi::kUndoSupports);
            it.value.obj = newObj;
            kx_AddDependent(newObj, d);
            ++moved;
        }
        if (!moved) continue;
        movedFrom.push_back(d);
        movedSlots.push_back(moved);
        touched.push_back(d);
    }
    kxi::removeDependentsInOnePass(oldObj, movedFrom.data(), movedSlots.data(), movedFrom.size());
    if (changed)
        changed->insert(changed->end(), touched.begin(), touched.end());
    else
        kxi::invalidateObjectsAndDependencies(touched.data(), touched.size());
    kx_CopyObjectAttribs(newObj, oldObj, 1);
    const bool swap = (flags & KX_REPLACE_SWAP_PLACE) && oldObj->model && oldObj->model == newObj->model &&
                      (oldObj->flags & KXOF_IN_MODEL) && (newObj->flags & KXOF_IN_MODEL);
    if (swap) swapPlaces(oldObj->model, oldObj, newObj);
    newObj->flags &= ~uint32_t(KXOF_CHANGED);
    if (!(flags & KX_REPLACE_NO_CALLBACK)) {
        KXReplacedNote note{oldObj, newObj};
        kxi::invokeCallback(KXCB_OBJECT_REPLACED, &note);
    }
    const int wasEnabled = kx_SetCallbacksEnabled(0);
    const std::string oldName = oldObj->name;
    if (swap) {
        // The old object leaves from directly before the new one and with the
        // id it had, so that undoing the replacement brings it back to its
        // own place and id rather than to the place the new one came from.
        moveBefore(oldObj->model, oldObj, newObj);
        oldObj->id = newObj->id;
    }
    kx_ObjectDestroy(oldObj);
    int result = 1;
    if (flags & KX_REPLACE_TAKE_NAME) result = kxi::renameObject(newObj, oldName.c_str(), false) == 0 ? 1 : 0;
    kx_SetCallbacksEnabled(wasEnabled);
    return result;
}

int retypeObject(kx_OBJ obj, int type) {
    if (!obj || kx_IsSystemObject(obj) || !kx_GetTypeName(type) || kxi::classOpsOf(type) != obj->ops)
        return KX_ERR_UNKNOWN_ENTITY;
    kxi::undoLogObjectChange(obj, kxi::kUndoContent);
    const bool inModel = obj->model && (obj->flags & KXOF_IN_MODEL);
    if (inModel) kxi::leaveCaches(obj);
    obj->type = type;
    if (inModel) kxi::joinCaches(obj);
    return 0;
}

} // namespace kxi

extern "C" {

kx_OBJ kx_CopyObject(kx_OBJ obj, const char *name) {
    if (!obj || !obj->model || kx_IsSystemObject(obj)) return nullptr;
    // The copy's name is given anew: held to the rule of a rename, so that
    // it is written and read back as it stands.
    if (kxi::newObjectNameRule(name) != 0) return nullptr;
    // An object whose record could not be read is written back as the
    // record's text, which names the original: a copy under another final
    // name would be saved as a second record of the original's name (and
    // open as a name in use). Only a temporary name (kx_MakeTempName), which
    // the copy gives up before it is saved, is taken, as a rename would be.
    if (kx_HasSyntaxError(obj) && kxi::objRemark(obj) && kxi::objRemark(obj)[0] && !kxi::isTemporaryName(name))
        return nullptr;
    SDAI ints{0, nullptr};
    kx_CopySDAI(&ints, &obj->ints);
    SDARS sups{0, 0, 0, nullptr};
    kx_CopySDARS(&sups, &obj->sups);
    SDAS strs{0, nullptr};
    kx_CopySDAS(&strs, &kxi::objStrs(obj));
    int32_t *sizes = nullptr;
    const int nLists = obj->type >= 0 ? kx_NVLLists(obj->type) : 0;
    if (nLists > 0 && kxi::objListSizes(obj)) {
        sizes = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * size_t(nLists)));
        if (sizes) std::memcpy(sizes, kxi::objListSizes(obj), sizeof(int32_t) * size_t(nLists));
    }
    char *remark = kxi::dupString(kxi::objRemark(obj));
    kx_OBJ copy =
        kx_ObjectConstruct(obj->model, name, obj->type, obj->colour, obj->vis, obj->layer, obj->unitWt,
                           remark, (obj->flags & KXOF_LOCKED) ? 1 : 0, &ints, &sups, &strs, sizes);
    // Whatever construction did not take over is released here.
    kx_RedimSDAI(&ints, 0);
    kx_FreeSDARS(&sups);
    for (int i = 0; i < strs.count; ++i)
        std::free(strs.data[i]);
    kx_RedimSDAS(&strs, 0);
    if (!copy) return nullptr;
    if (obj->error) {
        kx_SetObjectError(copy, obj->error);
        kx_SetObjectErrorDetails(copy, kxi::objErrDetails(obj));
    }
    // What a Variable's units and a Formula's expression hold lives in the
    // class record, not in the items: it goes with the copy.
    if (copy->ops == obj->ops && (obj->type == KX_TYPE_VARIABLE || obj->type == KX_TYPE_FORMULA)) {
        kxi::RealExt *from = kxi::realExt(obj), *to = kxi::realExt(copy);
        if (from && to) {
            if (obj->type == KX_TYPE_VARIABLE) to->dims = from->dims;
            to->statedDims = from->statedDims;
            if (from->code && from->codeLen) {
                auto *code = static_cast<uint8_t *>(std::malloc(from->codeLen));
                if (code) {
                    std::memcpy(code, from->code, from->codeLen);
                    std::free(to->code);
                    to->code = code;
                    to->codeLen = from->codeLen;
                }
            }
        }
    }
    kx_CopyObjectAttribs(copy, obj, 1);
    copy->flags |= KXOF_FORMATTED;
    return copy;
}

int kx_ReplaceObject(kx_OBJ oldObj, kx_OBJ newObj, int flags) {
    // A new object that stands on the old one would become a support of
    // itself through the old one's dependents: refused, nothing changes.
    if (oldObj && newObj && oldObj != newObj && kxi::supportCycleRefusal(oldObj, newObj) != 0) return 0;
    return kxi::replaceObject(oldObj, newObj, flags, nullptr);
}

int kx_SetObjectType(kx_OBJ obj, int type) {
    if (!obj || kx_IsSystemObject(obj) || !kx_GetTypeName(type)) return KX_ERR_UNKNOWN_ENTITY;
    if (obj->type == type) return 0;
    // The object keeps its record: the new type must share it, be of the same
    // class and read its present arguments as they stand, or the object
    // could not be evaluated, written or read back as the new type.
    // Its dependents hold it by its subclass: they must go on taking it.
    if (kxi::classOpsOf(type) != obj->ops || kx_GetTypeClass(type) != kx_GetTypeClass(obj->type) ||
        (obj->deps.count > 0 && kx_GetTypeSubClass(type) != kx_GetTypeSubClass(obj->type)) ||
        !argumentsFit(obj, type))
        return KX_ERR_UNKNOWN_ENTITY;
    const int rc = kxi::retypeObject(obj, type);
    // What it computed as the old type is not what it is now.
    if (rc == 0) kx_InvalidateObjectAndDependencies(obj);
    return rc;
}

int kx_CanReplace(kx_OBJ replacee, kx_OBJ replacer, int *canDelete) {
    int dummy = 0;
    if (!canDelete) canDelete = &dummy;
    // A refusal never says the replacee may go: callers take "refused and
    // may delete" for "had no dependents" and delete it, which would leave
    // its dependents on an empty support.
    *canDelete = 0;
    if (!replacee || !replacer) return 0;
    if (kx_IsSystemObject(replacee) || kx_IsSystemObject(replacer) || kx_GetObjectClass(replacee) == 9 ||
        kx_GetObjectClass(replacer) == 9)
        return 0;
    if (replacee->model != replacer->model) {
        kx_Assert("FALSE", "kxreplace", __LINE__);
        return 0;
    }
    *canDelete = 1;
    int result = 1;
    const std::unordered_set<kx_OBJ> prot = protectedSet(replacer);
    const char sub = kx_GetObjectSubClass(replacer);
    bool inList = false;
    std::unordered_set<kx_OBJ> seen;
    for (int e = 0; e < replacee->deps.count; ++e) {
        kx_OBJ d = replacee->deps.data[e];
        if (prot.count(d)) {
            *canDelete = 0;
            continue;
        }
        // A dependent listed once per slot is checked once: its walk covers
        // every slot.
        if (!seen.insert(d).second) continue;
        char pat[32] = {0};
        kx_GetTypePattern(d->type, pat);
        const int nSups = kx_NSupports(d);
        int k = 0;
        char listLetter = 0;
        auto check = [&](int slot, char letter) {
            kx_OBJ s = nullptr;
            if (kx_GetObjectSup(d, slot, &s) == 0 && s == replacee && !slotAccepts(letter, sub)) {
                result = 0;
                *canDelete = 0;
            }
        };
        for (const char *p = pat; *p; ++p) {
            if (*p == '(') {
                inList = true;
                continue;
            }
            if (*p == ')') {
                inList = false;
                continue;
            }
            if (!kxi::isObjectLetter(*p)) continue;
            if (!inList) {
                if (k >= nSups) {
                    kx_Assert("sup_index <= num_sups", "kxreplace", __LINE__);
                    break;
                }
                check(k++, *p);
            } else {
                if (!listLetter) listLetter = *p;
                for (; k < nSups; ++k)
                    check(k, listLetter);
            }
        }
    }
    return result;
}

int kx_ReplaceObject2(kx_OBJ replacee, kx_OBJ replacer, int *canDelete) {
    int dummy = 0;
    if (!canDelete) canDelete = &dummy;
    if (!kx_CanReplace(replacee, replacer, canDelete)) {
        kx_Assert("kx_CanReplace( replacee, replacer, can_delete)", "kxreplace", __LINE__);
        return 0;
    }
    std::unordered_set<kx_OBJ> prot;
    if (!*canDelete) prot = protectedSet(replacer);
    // Each entry stands for one slot: every entry not protected moves one
    // slot to the replacer. The entries that stay are kept in order and the
    // list is rewritten once, not shifted for every entry that leaves.
    int result = 0;
    std::vector<kx_OBJ> kept, moved;
    const int n = replacee->deps.count;
    for (int e = 0; e < n; ++e) {
        kx_OBJ d = replacee->deps.data[e];
        if (!*canDelete && prot.count(d)) {
            kept.push_back(d);
            continue;
        }
        kxi::undoLogObjectChange(d, kxi::kUndoSupports);
        const int ns = itemCount(d->sups);
        for (int k = 0; k < ns; ++k) {
            s_RealSupItem &it = d->sups.items[k];
            if ((it.kind & 1) && it.value.obj == replacee) {
                it.value.obj = replacer;
                break;
            }
        }
        kx_AddDependent(replacer, d);
        moved.push_back(d);
        result = 1;
    }
    if (!moved.empty()) {
        kxi::undoLogObjectChange(replacee, kxi::kUndoDependents);
        std::copy(kept.begin(), kept.end(), replacee->deps.data);
        replacee->deps.count = int(kept.size());
        if (kept.empty()) kx_RedimSDAH(&replacee->deps, 0);
        kxi::countWork(KXW_DEPENDENT_ENTRIES, uint64_t(n));
        kxi::invalidateObjectsAndDependencies(moved.data(), moved.size());
        keepSupportsFirst(replacer, moved);
    }
    if (*canDelete && replacee->deps.count != 0)
        kx_Assert("0 == kx_NDependents( replacee) || !*can_delete", "kxreplace", __LINE__);
    return result;
}

int kx_TopologicalSort(SDAH *list) {
    if (!list || list->count <= 1) return 1;
    const int n = list->count;
    std::unordered_map<kx_OBJ, int> index;
    index.reserve(size_t(n) * 2);
    for (int i = 0; i < n; ++i)
        index.emplace(list->data[i], i); // the first entry of a handle counts
    // Marks: 0 not visited, -1 on the current path, else the finishing order.
    std::vector<int> mark(size_t(n), 0);
    int counter = 0;
    struct Frame {
        int entry;
        int slot;
    };
    std::vector<Frame> stack;
    for (int i = 0; i < n; ++i) {
        if (mark[size_t(i)] != 0) continue;
        stack.push_back({i, 0});
        mark[size_t(i)] = -1;
        while (!stack.empty()) {
            Frame &f = stack.back();
            kx_OBJ o = list->data[f.entry];
            kx_OBJ s = nullptr;
            if (kx_GetObjectSup(o, f.slot, &s) == 0) {
                f.slot++;
                auto it = s ? index.find(s) : index.end();
                if (it == index.end()) continue;
                const int j = it->second;
                if (mark[size_t(j)] == -1) return 0; // a cycle: leave the list as it was
                if (mark[size_t(j)] == 0) {
                    mark[size_t(j)] = -1;
                    stack.push_back({j, 0});
                }
                continue;
            }
            mark[size_t(f.entry)] = ++counter;
            stack.pop_back();
        }
    }
    std::vector<kx_OBJ> sorted(size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        if (mark[size_t(i)] > 0) sorted[size_t(mark[size_t(i)] - 1)] = list->data[i];
    }
    int w = 0;
    for (int i = 0; i < n; ++i)
        if (sorted[size_t(i)]) list->data[w++] = sorted[size_t(i)];
    return 1;
}

int kx_GetNonPtAncestors(kx_OBJ obj, SDAH *ancestors) {
    if (!ancestors) return 0;
    SDAH all{0, nullptr};
    if (obj) kx_GetAllSupports(obj, &all);
    kx_RedimSDAH(ancestors, 0);
    for (int i = 0; i < all.count; ++i) {
        kx_OBJ a = all.data[i];
        if (a != obj && kx_GetObjectClass(a) != 1) kx_AppendToSDAH(ancestors, a);
    }
    kx_RedimSDAH(&all, 0);
    return ancestors->count;
}

} // extern "C"
