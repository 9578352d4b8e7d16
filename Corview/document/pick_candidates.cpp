// Ranking of the objects under the cursor and the drag set of a selection.
#include "document/pick_candidates.h"

#include <kxkernel/access.h>
#include <kxkernel/bbox.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

namespace {
// A linear search, used to keep the lists free of duplicates while preserving their order.
bool Contains(const HandleList &l, kx_OBJ o) { return std::find(l.begin(), l.end(), o) != l.end(); }

// The buffer starts zeroed, so a call that writes nothing yields an empty name.
std::string FullName(kx_OBJ o) {
    char buf[512] = {0};
    kx_GetObjectFullName(o, buf);
    return buf;
}

// Merges into the list without touching any drag set, unlike AddDraggable, which also drops
// dependents from it.
void AllDependents(kx_OBJ o, HandleList &into) {
    SDAH deps{0, nullptr};
    kx_GetAllDependents(o, &deps);
    for (int i = 0; i < deps.count; ++i)
        if (!Contains(into, deps.data[i])) into.push_back(deps.data[i]);
    kx_RedimSDAH(&deps, 0);
}
} // namespace

// The lowest rank from 0 up wins the pick. Rank -1 stands outside that order: RankPickCandidates
// passes over it when looking for the best.
int PickRank(kx_OBJ object) {
    const char sc = kx_GetTypeSubClass(kx_GetObjectType(object));
    switch (sc) {
    case 'p':
    case 'e':
    case 'm':
    case 'r':
    case 'S':
    case 'G':
    case 'W':
        return 0;
    case 'l':
    case 'c':
    case 'n':
    case 'N': {
        BBox box;
        // One of these shrunk to a point competes with the rank 0 objects; if its box cannot be
        // had it keeps rank 1.
        if (kx_GetObjectBBox(object, &box) && kx_GetBBoxSize(&box) <= kx_TINY) return 0;
        return 1;
    }
    case 'F':
    case 'a':
    case 'w':
    case 'x':
        return 1;
    case 's':
    case 'L':
        return 2;
    case 'o':
    case 'y':
        return 3;
    case 'q':
        return -1;
    default:
        return 4;
    }
}

void AddContainingLists(kx_MODEL model, HandleList &candidates) {
    if (!model) return;
    // Fixed before the loop, so lists appended below are not themselves searched for in other
    // lists.
    const size_t hits = candidates.size();
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) != KX_TYPE_OBJECTLIST || Contains(candidates, o)) continue;
        for (size_t i = 0; i < hits; ++i)
            if (kx_IsSupport(o, candidates[i])) {
                candidates.push_back(o);
                break;
            }
    }
}

// Cuts the candidates to one when a single object holds the best rank; otherwise keeps them all,
// sorted. Ranks 1, 0, 2 leave just the middle object and return 1; ranks 0, 1, 0 return 3 with the
// order 0, 0, 1.
int RankPickCandidates(HandleList &candidates) {
    const int n = int(candidates.size());
    if (n == 0) return 0;
    std::vector<int> rank(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rank[size_t(i)] = PickRank(candidates[size_t(i)]);
    int best = 0;
    for (int i = 1; i < n; ++i) {
        if (rank[size_t(i)] < 0) continue;
        // The first candidate may itself be rank -1, so any ranked one replaces it. If all are -1,
        // the first stays best and all of them count as holders.
        if (rank[size_t(best)] < 0 || rank[size_t(i)] < rank[size_t(best)]) best = i;
    }
    int holders = 0;
    for (int i = 0; i < n; ++i)
        holders += rank[size_t(i)] == rank[size_t(best)];
    if (holders == 1) {
        // Copied out first, because assign must not be given a reference into the vector it
        // refills.
        const kx_OBJ only = candidates[size_t(best)];
        candidates.assign(1, only);
        return 1;
    }
    // Object lists (rank -1) sort ahead of every ranked candidate.
    std::vector<std::string> names(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        names[size_t(i)] = FullName(candidates[size_t(i)]);
    // An exchange sort: n - 1 passes are enough for any order. Ranks, names and candidates must be
    // swapped together, as they are matched by index. Full ties keep their order, since the
    // comparison is strict.
    for (int pass = 0; pass < n - 1; ++pass)
        for (int i = 0; i + 1 < n; ++i) {
            const size_t a = size_t(i), b = size_t(i + 1);
            const bool smaller =
                rank[b] < rank[a] || (rank[b] == rank[a] && std::strcmp(names[b].c_str(), names[a].c_str()) < 0);
            if (smaller) {
                std::swap(rank[a], rank[b]);
                std::swap(names[a], names[b]);
                std::swap(candidates[a], candidates[b]);
            }
        }
    return n;
}

// Keeps an object from being moved both directly and through its support. If curve C depends on
// point P, adding C and then P removes C again, and adding P first refuses C, so both orders leave
// P alone.
void AddDraggable(kx_OBJ object, HandleList &dragSet, HandleList &dependents) {
    if (!kx_IsDraggableType(kx_GetObjectType(object)) || kx_GetObjectLocked(object)) return;
    if (Contains(dependents, object) || Contains(dragSet, object)) return;
    dragSet.push_back(object);
    HandleList added;
    SDAH deps{0, nullptr};
    kx_GetAllDependents(object, &deps);
    for (int i = 0; i < deps.count; ++i)
        if (!Contains(dependents, deps.data[i])) {
            dependents.push_back(deps.data[i]);
            added.push_back(deps.data[i]);
        }
    kx_RedimSDAH(&deps, 0);
    // An object that depends on another dragged object moves with it.
    const std::unordered_set<kx_OBJ> gone(added.begin(), added.end());
    dragSet.erase(std::remove_if(dragSet.begin(), dragSet.end(), [&](kx_OBJ o) { return gone.count(o) != 0; }),
                  dragSet.end());
}

namespace {
// Orders the classes from simple to composite. The -1 of other classes is below every value
// compared with it, so their supports are never queued for expansion.
int ExpandLevel(int cls) {
    switch (cls) {
    case KX_CLASS_POINT:
        return 0;
    case KX_CLASS_CURVE:
    case KX_CLASS_PLANE:
    case KX_CLASS_FRAME:
        return 1;
    case KX_CLASS_SURFACE:
        return 2;
    case KX_CLASS_SOLID:
        return 3;
    default:
        return -1;
    }
}
} // namespace

// Goes one step down from an object to its direct supports: those that can be dragged join the
// drag set, and simpler ones that cannot are queued in work so that their own supports are looked
// at later.
void ExpandDragSupports(kx_OBJ object, HandleList &work, HandleList &dragSet, HandleList &dependents) {
    const int cls = kx_GetTypeClass(kx_GetObjectType(object));
    if (cls == KX_CLASS_POINT) return;
    const int level = ExpandLevel(cls);
    const int n = kx_NUnrealSupports(object);
    for (int i = 0; i < n; ++i) {
        kx_OBJ s = nullptr;
        if (kx_GetObjectUnrealSup(object, i, &s) != 0 || !s || kx_IsSystemObject(s)) continue;
        const int sc = kx_GetTypeClass(kx_GetObjectType(s));
        if (sc == KX_CLASS_MISC || Contains(work, s)) continue;
        // A point ends the descent whether or not it can be dragged; AddDraggable makes that
        // decision.
        if (sc == KX_CLASS_POINT || kx_IsDraggableType(kx_GetObjectType(s))) {
            AddDraggable(s, dragSet, dependents);
            continue;
        }
        // Only curves and surfaces can be queued, as 10 exceeds every level. A surface (2) queues
        // a curve that cannot be dragged (1), but not another surface.
        const int own = sc == KX_CLASS_CURVE ? 1 : sc == KX_CLASS_SURFACE ? 2 : 10;
        if (own < level) work.push_back(s);
    }
}

// Adds to both output lists without clearing them. Picks are handled before any support, so a
// support that depends on a pick is already known as a dependent and is refused.
void CollectDragSet(const HandleList &picked, HandleList &dragSet, HandleList &dependents) {
    HandleList work;
    for (kx_OBJ o : picked) {
        const int type = kx_GetObjectType(o);
        if (type == KX_TYPE_PROCCURVE || type == KX_TYPE_PROCSNAKE || type == KX_TYPE_PROCPTSURF ||
            type == KX_TYPE_PROCCVSURF)
            continue;
        work.push_back(o);
    }
    for (kx_OBJ o : HandleList(work)) {
        AddDraggable(o, dragSet, dependents);
        // Needed for picks that AddDraggable refuses, since it returns before recording their
        // dependents.
        AllDependents(o, dependents);
    }
    size_t before;
    do {
        before = work.size();
        // The call may append to work, so the loop goes by index and rereads the size. It ends
        // because an object already in work is never queued again.
        for (size_t i = 0; i < work.size(); ++i)
            ExpandDragSupports(work[i], work, dragSet, dependents);
    } while (work.size() != before);
}
