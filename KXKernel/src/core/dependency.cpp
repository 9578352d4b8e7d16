// Name uniqueness checks and queries over the dependency graph: supports,
// dependents, ancestors, intermediate objects, hosts' guests, the support
// cycle walk, the graph check and the dependency order of a model.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/kx_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"

namespace kxi {

// A SolveSet's declared number of free objects (its second integer) and the
// SolveSet that varies an object.
int nFreeObjects(kx_OBJ o) {
    // A null object or one of another type counts no free objects, so callers can loop up to this
    // number without testing the type themselves.
    if (!o || o->type != KX_TYPE_SOLVESET) return 0;
    return kx_GetAtSDAI(&o->ints, 1);
}

// Searches from o's side, through its dependents, and returns the first SolveSet that lists o
// among its free objects, or null. Only the leading object supports of a SolveSet are free, so one
// that uses o at a later place does not count.
kx_OBJ freeObjectSolveSet(kx_OBJ o) {
    for (int i = 0; i < o->deps.count; ++i) {
        kx_OBJ d = o->deps.data[i];
        if (!d || d->type != KX_TYPE_SOLVESET) continue;
        const int n = nFreeObjects(d);
        // The declared count and the support list are stored apart, so the loop is bounded by
        // both: a count of 5 with 3 object supports compares k = 0, 1 and 2.
        for (int k = 0; k < n && k < d->sups.supports; ++k) {
            kx_OBJ s = nullptr;
            kx_GetObjectSup(d, k, &s);
            if (s == o) return d;
        }
    }
    return nullptr;
}

// Walks the real and the object slots as one array. Bit 0 of kind marks a slot that holds an
// object, so a real given by an object is a support and a literal is not. An object used in two
// slots is returned twice, and kx_CheckDigraph counts it as two links.
std::vector<kx_OBJ> supportsOf(kx_OBJ o) {
    std::vector<kx_OBJ> out;
    for (int i = 0; i < o->sups.reals + o->sups.supports; ++i) {
        const s_RealSupItem &it = o->sups.items[i];
        if ((it.kind & 1) && it.value.obj && !kx_IsSystemObject(it.value.obj)) out.push_back(it.value.obj);
    }
    return out;
}

} // namespace kxi

namespace {

// A null list holds nothing, which lets the name checks be called without exceptions.
bool inList(const SDAH *l, kx_OBJ o) { return l && kx_IsInSDAH(l, o); }

int appendUnique(SDAH *l, kx_OBJ o) {
    if (!kx_IsInSDAH(l, o)) kx_AppendToSDAH(l, o);
    return l->count;
}

// A set of objects for the graph walks: the walks between nearby objects
// meet a handful, searched in place; a longer walk moves to a hash set.
class SeenObjects {
public:
    // True when o was not in the set yet.
    bool insert(kx_OBJ o) {
        // n_ at kFew is the sign that the set has moved to hashed_; few_ is not read again after
        // that.
        if (n_ == kFew) return hashed_.insert(o).second;
        if (std::find(few_, few_ + n_, o) != few_ + n_) return false;
        // The 32nd distinct object makes the move: with n_ at 31, the 31 objects of few_ and o
        // itself go into hashed_, and n_ becomes 32 so that later calls look there.
        if (n_ + 1 == kFew) {
            hashed_.insert(few_, few_ + n_);
            hashed_.insert(o);
            n_ = kFew;
            return true;
        }
        few_[n_++] = o;
        return true;
    }
    bool contains(kx_OBJ o) const {
        if (n_ == kFew) return hashed_.count(o) != 0;
        return std::find(few_, few_ + n_, o) != few_ + n_;
    }

private:
    static constexpr size_t kFew = 32;
    kx_OBJ few_[kFew];
    size_t n_ = 0;
    std::unordered_set<kx_OBJ> hashed_;
};

std::vector<kx_OBJ> freeObjects(kx_OBJ ss) {
    std::vector<kx_OBJ> out;
    const int n = kxi::nFreeObjects(ss);
    for (int k = 0; k < n && k < ss->sups.supports; ++k) {
        kx_OBJ s = nullptr;
        kx_GetObjectSup(ss, k, &s);
        if (s && !kx_IsSystemObject(s)) out.push_back(s);
    }
    return out;
}

// The base followed by the decimal numbers (the second after "_" when
// given), into a buffer of 80; false when the name would not fit a name.
bool numberedName(char *out, const char *base, int i, const int *j) {
    // Measured only to one past the limit, which is enough to tell that a base is too long without
    // reading all of it.
    const size_t n = strnlen(base, kx_OBJNAME_LEN + 1);
    if (n > kx_OBJNAME_LEN) return false;
    std::memcpy(out, base, n);
    // to_chars writes no terminator, so the last of the 80 bytes is kept for it. Base "P" with i =
    // 3 and j = 12 gives "P3_12".
    char *end = out + 79;
    auto r = std::to_chars(out + n, end, i);
    if (j && r.ec == std::errc() && r.ptr < end) {
        *r.ptr = '_';
        r = std::to_chars(r.ptr + 1, end, *j);
    }
    if (r.ec != std::errc()) return false;
    *r.ptr = '\0';
    // The limit holds for the whole name: a base that fits alone can still fail once its digits
    // are added.
    return size_t(r.ptr - out) <= kx_OBJNAME_LEN;
}

// Depth-first search for `end` along dependents, from an explicit stack so
// that a long chain does not deepen the machine stack; each object is
// entered once. On success the path holds end, then the chain back to from.
bool trace(kx_OBJ from, kx_OBJ end, SDAH *path) {
    if (from == end) {
        kx_AppendToSDAH(path, from);
        return true;
    }
    // The start is marked as seen, so a cycle that leads back to it does not enter it a second
    // time.
    std::unordered_set<kx_OBJ> seen{from};
    std::vector<std::pair<kx_OBJ, int>> st{{from, 0}};
    while (!st.empty()) {
        kx_OBJ x = st.back().first;
        // The position is advanced in the frame before anything is pushed, so the frame goes on
        // with its next dependent when it is on top again.
        const int i = st.back().second++;
        if (i >= x->deps.count) {
            st.pop_back();
            continue;
        }
        kx_OBJ d = x->deps.data[i];
        if (d == end) {
            // The stack is the chain from the start to x. For A with dependent B and B with
            // dependent C, a search from A to C has A and B on the stack and writes C, B, A.
            kx_AppendToSDAH(path, end);
            for (size_t k = st.size(); k-- > 0;)
                kx_AppendToSDAH(path, st[k].first);
            return true;
        }
        if (seen.insert(d).second) st.push_back({d, 0});
    }
    return false;
}

} // namespace

extern "C" {

int kx_IsNameUnique(kx_MODEL m, const char *name, const SDAH *exceptions) {
    kx_OBJ o = kx_GetObjectFromName(m, name);
    return (!o || inList(exceptions, o)) ? 1 : 0;
}

// The names are compared with the model, not with each other: two equal names in the list both
// pass when the model has neither. A null list passes, and null entries are skipped.
int kx_AreNamesUnique(kx_MODEL m, const SDAS *names, const SDAH *exceptions) {
    for (int i = 0; names && i < names->count; ++i)
        if (names->data[i] && !kx_IsNameUnique(m, names->data[i], exceptions)) return 0;
    return 1;
}

// Bit 1 of flags checks the base itself and bit 2 the numbered names. Base "P" from 1 to 3 with
// flags 3 checks P, P1, P2 and P3. An empty range passes, and a name too long to build counts as
// not unique.
int kx_IsNameSetUnique(kx_MODEL m, const char *base, int first, int last, const SDAH *exceptions, int flags) {
    if ((flags & 1) && !kx_IsNameUnique(m, base, exceptions)) return 0;
    if (flags & 2) {
        // Counted in 64 bits: a set may end at the largest int.
        for (long long i = first; i <= last; ++i) {
            char name[80];
            if (!numberedName(name, base, int(i), nullptr) || !kx_IsNameUnique(m, name, exceptions)) return 0;
        }
    }
    return 1;
}

int kx_Is2DNameSetUnique(kx_MODEL m, const char *base, int first, int last, int last2, const SDAH *exceptions,
                         int flags) {
    if (!kx_IsNameSetUnique(m, base, first, last, exceptions, flags & 3)) return 0;
    if (flags & 4) {
        // The second number also starts at first, not at 1: first = 2, last = 3 and last2 = 4
        // checks the endings 2_2, 2_3, 2_4, 3_2, 3_3 and 3_4.
        for (long long i = first; i <= last; ++i)
            for (long long jj = first; jj <= last2; ++jj) {
                char name[80];
                int j = int(jj);
                if (!numberedName(name, base, int(i), &j) || !kx_IsNameUnique(m, name, exceptions)) return 0;
            }
    }
    return 1;
}

// Looks at direct supports only. Unlike supportsOf it does not leave out system objects, so c may
// be one.
int kx_IsSupport(kx_OBJ o, kx_OBJ c) {
    for (int i = 0; i < o->sups.reals + o->sups.supports; ++i)
        if ((o->sups.items[i].kind & 1) && o->sups.items[i].value.obj == c) return 1;
    return 0;
}

// Reads the other side of the link that kx_IsSupport reads. The two agree only while both lists
// are kept in step, which kx_CheckDigraph tests.
int kx_IsDependent(kx_OBJ o, kx_OBJ c) { return kx_IsInSDAH(&o->deps, c); }

int kx_IsAncestor(kx_OBJ o, kx_OBJ c) {
    if (!o || !c || kx_IsSystemObject(o) || kx_IsSystemObject(c)) return 0;
    // o is not put into the set, so asking whether o is its own ancestor gives 1 exactly when o
    // stands on itself through its supports. DirectEvaluationGuard depends on that answer.
    std::unordered_set<kx_OBJ> seen;
    std::vector<kx_OBJ> stack{o};
    while (!stack.empty()) {
        kx_OBJ x = stack.back();
        stack.pop_back();
        for (kx_OBJ s : kxi::supportsOf(x)) {
            if (s == c) return 1;
            if (seen.insert(s).second) stack.push_back(s);
        }
    }
    return 0;
}

// The walk goes up from c rather than down from o, so the answer rests on support slots and not on
// the dependents lists.
int kx_IsDescendant(kx_OBJ o, kx_OBJ c) { return kx_IsAncestor(c, o); }

int kx_TraceDependency(kx_OBJ start, kx_OBJ end, SDAH *path) {
    // The path is emptied before the search and again on failure. The result is the number of
    // objects on the path: 1 when start and end are the same object, 0 when there is no path.
    kx_RedimSDAH(path, 0);
    if (!start || !end) return 0;
    if (!trace(start, end, path)) {
        kx_RedimSDAH(path, 0);
        return 0;
    }
    return path->count;
}

// An object already in the list is not appended again, but the walk still
// goes on through it: what lies beyond it may be missing from the list.
int kx_GetAllDependents(kx_OBJ o, SDAH *list) {
    std::unordered_set<kx_OBJ> listed(list->data, list->data + list->count);
    // Since o is not marked here, an object on a cycle is met again by the walk and listed among
    // its own dependents.
    std::unordered_set<kx_OBJ> seen;
    std::vector<kx_OBJ> stack{o};
    while (!stack.empty()) {
        kx_OBJ x = stack.back();
        stack.pop_back();
        for (int i = 0; i < x->deps.count; ++i) {
            kx_OBJ d = x->deps.data[i];
            if (seen.insert(d).second) {
                if (listed.insert(d).second) kx_AppendToSDAH(list, d);
                stack.push_back(d);
            }
        }
    }
    // The count covers the whole list, including what the caller had in it before the call.
    return list->count;
}

// The upward counterpart of kx_GetAllDependents. It adds to the list instead of clearing it, which
// is how kx_GetAncestors gathers the supports of several objects without duplicates. System
// objects stay out because supportsOf skips them.
int kx_GetAllSupports(kx_OBJ o, SDAH *list) {
    std::unordered_set<kx_OBJ> listed(list->data, list->data + list->count);
    std::unordered_set<kx_OBJ> seen;
    std::vector<kx_OBJ> stack{o};
    while (!stack.empty()) {
        kx_OBJ x = stack.back();
        stack.pop_back();
        for (kx_OBJ s : kxi::supportsOf(x))
            if (seen.insert(s).second) {
                if (listed.insert(s).second) kx_AppendToSDAH(list, s);
                stack.push_back(s);
            }
    }
    return list->count;
}

int kx_GetAncestors(const SDAH *a, const SDAH *b, SDAH *list) {
    kx_RedimSDAH(list, 0);
    for (int i = 0; a && i < a->count; ++i) kx_GetAllSupports(a->data[i], list);
    // Takes out only the members of b themselves; their own supports stay in the list when a
    // stands on them.
    for (int i = 0; b && i < b->count; ++i) kx_RemoveFromSDAH(list, b->data[i], 0);
    return list->count;
}

int kx_GetIntermediateObjects(const SDAH *a, const SDAH *b, int include, SDAH *list) {
    // D: everything downstream of A; U: everything upstream of B.
    SeenObjects inDown, inUp;
    std::vector<kx_OBJ> down, up;
    down.reserve(16);
    up.reserve(16);
    // The members of A and B themselves join only when reached from another
    // member; the include flag decides about them at the end.
    const int nA = a ? a->count : 0, nB = b ? b->count : 0;
    // The vector down serves as both result and queue: k runs over A first and then over down
    // while it grows. With two members in A, k = 3 reads down[1].
    for (size_t k = 0; k < size_t(nA) + down.size(); ++k) {
        kx_OBJ x = k < size_t(nA) ? a->data[k] : down[k - size_t(nA)];
        // A SolveSet acts on the objects it varies, so the downward walk goes on to its free
        // objects, although by their links they are its supports. Its own dependents list is not
        // followed.
        if (x->type == KX_TYPE_SOLVESET) {
            for (kx_OBJ n : freeObjects(x))
                if (inDown.insert(n)) down.push_back(n);
        } else {
            for (int i = 0; i < x->deps.count; ++i)
                if (inDown.insert(x->deps.data[i])) down.push_back(x->deps.data[i]);
        }
    }
    for (size_t k = 0; k < size_t(nB) + up.size(); ++k) {
        kx_OBJ x = k < size_t(nB) ? b->data[k] : up[k - size_t(nB)];
        for (int i = 0; i < x->sups.reals + x->sups.supports; ++i) {
            const s_RealSupItem &it = x->sups.items[i];
            if ((it.kind & 1) && it.value.obj && !kx_IsSystemObject(it.value.obj) && inUp.insert(it.value.obj))
                up.push_back(it.value.obj);
        }
        // The reverse of the SolveSet step above: a free object gets its value from the set that
        // varies it, so that set lies upstream of it and its supports are walked in turn.
        if (kx_OBJ ss = kxi::freeObjectSolveSet(x))
            if (inUp.insert(ss)) up.push_back(ss);
    }
    for (kx_OBJ x : down)
        if (inUp.contains(x)) kx_AppendToSDAH(list, x);
    // With include set, every member of A and B ends up in the list, even one that lies on no path
    // between them; without it they are all taken out, also those that were reached from another
    // member.
    for (const SDAH *set : {a, b})
        for (int i = 0; set && i < set->count; ++i) {
            if (include) appendUnique(list, set->data[i]);
            else kx_RemoveFromSDAH(list, set->data[i], 0);
        }
    return list->count;
}

int kx_ListExternalDependents(const SDAH *set, SDAH *list) {
    for (int i = 0; set && i < set->count; ++i) {
        kx_OBJ o = set->data[i];
        for (int k = 0; k < o->deps.count; ++k) {
            kx_OBJ d = o->deps.data[k];
            // Only direct dependents are looked at, and one that hangs on several members of the
            // set is listed once.
            if (!kx_IsInSDAH(set, d) && !kx_IsInSDAH(list, d)) kx_AppendToSDAH(list, d);
        }
    }
    return list->count;
}

int kx_GetSurfaceContourDeps(kx_OBJ surface, SDAH *list) {
    kx_RedimSDAH(list, 0);
    for (int i = 0; i < surface->deps.count; ++i) {
        kx_OBJ d = surface->deps.data[i];
        if (kx_GetObjectClass(d) != KX_CLASS_CONTOURS) continue;
        const bool axis =
            d->type == KX_TYPE_XCONTOURS || d->type == KX_TYPE_YCONTOURS || d->type == KX_TYPE_ZCONTOURS;
        // Counts the slots that hold objects, not slot positions, so literal reals in between do
        // not shift it. For contours not of an axis type, the first such slot is passed over: a
        // surface that only does the cutting has no contours from d.
        int seen = 0;
        for (int k = 0; k < d->sups.reals + d->sups.supports; ++k) {
            const s_RealSupItem &it = d->sups.items[k];
            if (!(it.kind & 1)) continue;
            if (seen++ == 0 && !axis) continue; // the cutting object
            if (it.value.obj == surface) {
                appendUnique(list, d);
                break;
            }
        }
    }
    return list->count;
}

int kx_CanServeAsHost(kx_OBJ o, int *dimension) {
    // The dimension is 0 for an object that cannot be a host, and it is written in that case too.
    // guests passes this number on as the level at which it asks for each dependent's host.
    int d = 0;
    switch (kx_GetObjectClass(o)) {
    case KX_CLASS_POINT:
    case KX_CLASS_CURVE:
        d = 1;
        break;
    case KX_CLASS_SURFACE:
    case KX_CLASS_TRIMESH:
        d = 2;
        break;
    case KX_CLASS_SOLID:
        d = 3;
        break;
    default: d = 0;
    }
    if (dimension) *dimension = d;
    return d ? 1 : 0;
}

static int guests(kx_OBJ host, SDAH *list, kx_OBJ (*hostOf)(kx_OBJ, int)) {
    kx_RedimSDAH(list, 0);
    int dim = 0;
    if (!kx_CanServeAsHost(host, &dim)) return 0;
    SDAH all{0, nullptr};
    // A guest may hang on its host through other objects, so all dependents are gathered first,
    // and then those whose host at this level is the given one are kept.
    kx_GetAllDependents(host, &all);
    for (int i = 0; i < all.count; ++i)
        if (hostOf(all.data[i], dim) == host) kx_AppendToSDAH(list, all.data[i]);
    kx_RedimSDAH(&all, 0);
    return list->count;
}

int kx_GetAllGuests(kx_OBJ host, SDAH *list) { return guests(host, list, kx_GetObjectHost); }
int kx_GetAllGuests1(kx_OBJ host, SDAH *list) { return guests(host, list, kx_GetObjectHost1); }

int kx_AvailSupportsForTransmute(kx_OBJ o, SDAH *list) {
    const char sub = kx_GetObjectSubClass(o);
    if (sub == 'p') {
        // An object that already stands on o would close a cycle as its support, so it is not
        // offered, and neither is one in error.
        for (kx_OBJ x = o->model ? o->model->first : nullptr; x; x = x->next)
            if (x != o && kx_GetObjectClass(x) == KX_CLASS_POINT && x->error == 0 && !kx_IsAncestor(x, o))
                kx_AppendToSDAH(list, x);
        kx_AppendToSDAH(list, kx_DEFAULTOBJECT);
        return list->count;
    }
    int level = 0;
    // The levels are the host dimensions of kx_CanServeAsHost, so the host found below is one
    // whose guests can be listed.
    if (sub == 'S') level = 3;
    else if (sub == 'e' || sub == 'r') level = 1;
    else if (sub == 'm') level = 2;
    else {
        kx_Assert("0", "ACCESS", __LINE__);
        return list->count;
    }
    kx_OBJ host = kx_GetObjectHost(o, level);
    if (!host) return list->count;
    SDAH g{0, nullptr};
    kx_GetAllGuests(host, &g);
    char accepted[64];
    kx_PatternCharService(sub, 0, accepted, nullptr);
    for (int i = 0; i < g.count; ++i) {
        kx_OBJ x = g.data[i];
        const char xs = kx_GetObjectSubClass(x);
        // A zero subclass is ruled out first, because strchr would find it at the terminator of
        // accepted.
        if (x != o && x->error == 0 && xs && std::strchr(accepted, xs) && !kx_IsAncestor(x, o))
            kx_AppendToSDAH(list, x);
    }
    kx_RedimSDAH(&g, 0);
    return list->count;
}

// Puts each object back into the unwalked state. kx_TouchSupports enters only objects with
// KXOF_WALK1, so this has to come before a fresh round of checks.
void kx_CleanSupports(const SDAH *list) {
    for (int i = 0; list && i < list->count; ++i) kx_ResetObjectWalkFlags(list->data[i], KXOF_WALK1);
}

int kx_TouchSupports(kx_OBJ o, int *cycle) {
    // The three flags are the states of a depth-first walk: KXOF_WALK1 not entered yet, KXOF_WALK2
    // on the current path, KXOF_WALK3 finished. Meeting an object on the current path means a
    // cycle.
    int flag = 0;
    // The usual case when a model's objects are checked in order: every
    // support of an unwalked object is walked already (and none is the
    // object itself), so the walk would only mark the object as walked.
    if (o && (o->flags & KXOF_WALK1) && !kx_IsSystemObject(o)) {
        const int n = o->sups.reals + o->sups.supports;
        bool settled = true;
        for (int i = 0; i < n && settled; ++i) {
            const s_RealSupItem &it = o->sups.items[i];
            const kx_OBJ s = (it.kind & 1) ? it.value.obj : nullptr;
            if (s && (s == o || (s->flags & (KXOF_WALK1 | KXOF_WALK2))) && !kx_IsSystemObject(s)) settled = false;
        }
        if (settled) {
            // What kx_ResetObjectWalkFlags(o, KXOF_WALK3) does.
            o->flags = (o->flags & ~uint32_t(KXOF_WALK1 | KXOF_WALK2 | KXOF_WALK3)) | KXOF_WALK3;
            if (cycle) *cycle = 0;
            return 0;
        }
    }
    // Iterative depth-first walk so that long chains cannot exhaust the stack.
    // Each frame steps through its object's support slots in place; the
    // stack keeps its storage from one walk to the next (a model's cycle
    // check walks from every object).
    struct Frame {
        kx_OBJ obj;
        int next;
    };
    thread_local std::vector<Frame> st;
    // A walk that stopped at a cycle leaves its frames behind, so the kept stack is emptied first.
    st.clear();
    auto enter = [&](kx_OBJ x) {
        if (!(x->flags & KXOF_WALK1)) {
            if (x->flags & KXOF_WALK2) flag = 1;
            return;
        }
        kx_ResetObjectWalkFlags(x, KXOF_WALK2);
        st.push_back({x, 0});
    };
    if (o && !kx_IsSystemObject(o)) enter(o);
    while (!st.empty() && !flag) {
        // f refers into st, and enter may push and so move the storage. That is why f.next is
        // advanced before enter is called and f is not used after it.
        Frame &f = st.back();
        const kx_OBJ x = f.obj;
        const int n = x->sups.reals + x->sups.supports;
        kx_OBJ s = nullptr;
        while (f.next < n && !s) {
            const s_RealSupItem &it = x->sups.items[f.next++];
            if ((it.kind & 1) && it.value.obj && !kx_IsSystemObject(it.value.obj)) s = it.value.obj;
        }
        if (s) {
            enter(s);
        } else {
            kx_ResetObjectWalkFlags(x, KXOF_WALK3);
            st.pop_back();
        }
    }
    // A deep walk's stack is not kept beyond it.
    if (st.capacity() > 4096) std::vector<Frame>().swap(st);
    // After a cycle the objects on the path keep KXOF_WALK2, so a later walk that starts from or
    // reaches one of them reports the cycle as well, until the flags are reset.
    if (cycle) *cycle = flag;
    return flag;
}

int kx_CheckDigraph(kx_MODEL m, kx_OBJ *failed) {
    if (failed) *failed = nullptr;
    long supports = 0, dependents = 0;
    int visited = 0;
    for (kx_OBJ o = m->first; o; o = o->next) {
        ++visited;
        // Set before the tests, so that an early return leaves the object being checked in failed.
        // A mismatch found only by the totals at the end returns 0 with failed null.
        if (failed) *failed = o;
        if (o->model != m) return 0;
        for (int i = 0; i < o->deps.count; ++i)
            if (!kx_IsSupport(o->deps.data[i], o)) return 0;
        for (kx_OBJ s : kxi::supportsOf(o)) {
            ++supports;
            if (!kx_IsDependent(s, o)) return 0;
        }
        dependents += o->deps.count;
    }
    if (failed) *failed = nullptr;
    // The tests by membership miss a difference in number: an object that uses a support in two
    // slots but is listed once as its dependent passes them, yet gives 2 supports against 1
    // dependent.
    return (supports == dependents && visited == m->nObjects) ? 1 : 0;
}

void kx_TopoSortModel(kx_MODEL m) {
    std::vector<kx_OBJ> order;
    std::unordered_set<kx_OBJ> inModel;
    // Supports from outside the model are recognised by this set and left out, or the relinking
    // below would draw them into the model's list.
    for (kx_OBJ o = m->first; o; o = o->next) inModel.insert(o);
    std::unordered_set<kx_OBJ> done, active;
    // Depth-first numbering over supports, in model order; cycles are cut.
    for (kx_OBJ root = m->first; root; root = root->next) {
        if (done.count(root)) continue;
        std::vector<std::pair<kx_OBJ, size_t>> st{{root, 0}};
        active.insert(root);
        while (!st.empty()) {
            auto &[x, k] = st.back();
            const std::vector<kx_OBJ> sups = kxi::supportsOf(x);
            if (k < sups.size()) {
                kx_OBJ s = sups[k++];
                // A support still active is on the current path, so following it would go round a
                // cycle; it is passed over and that link has no say in the order.
                if (inModel.count(s) && !done.count(s) && !active.count(s)) {
                    active.insert(s);
                    st.emplace_back(s, 0);
                }
            } else {
                done.insert(x);
                active.erase(x);
                // An object is numbered after its supports: a model listed as C, A, where C stands
                // on A, comes out as A, C.
                order.push_back(x);
                st.pop_back();
            }
        }
    }
    // The links are rewritten only now, since the walk above still steps through the old next
    // pointers.
    kx_OBJ prev = nullptr;
    for (kx_OBJ o : order) {
        o->prev = prev;
        if (prev) prev->next = o;
        else m->first = o;
        prev = o;
    }
    if (prev) prev->next = nullptr;
    m->last = prev;
}

// Code 0 counts every object in error, any other code only the objects with exactly that error.
int kx_CountObjectErrors(kx_MODEL m, int code) {
    int n = 0;
    for (kx_OBJ o = m->first; o; o = o->next)
        if (code == 0 ? o->error != 0 : o->error == code) ++n;
    return n;
}

int kx_HasTrimSurfAncestor(kx_OBJ o, kx_OBJ *surface) {
    if (surface) *surface = nullptr;
    if (!o) return 0;
    if (o->type == KX_TYPE_TRIMSURF) {
        if (surface) *surface = o;
        return 1;
    }
    // Looks through one mirroring only: the mirror of a trimmed surface gives the trimmed surface,
    // while a mirror of a mirror gives 0.
    if (o->type == KX_TYPE_MIRRSURF) {
        kx_OBJ s = nullptr;
        kx_GetObjectUnrealSup(o, 0, &s);
        if (s && !kx_IsSystemObject(s) && s->type == KX_TYPE_TRIMSURF) {
            if (surface) *surface = s;
            return 1;
        }
    }
    return 0;
}

int kx_GetComponentSupports(const SDAH *set, SDAH *outside, char *letters, size_t bufSize) {
    // The position of a letter is its rank, and the lower rank wins when an object is used at
    // several places: one used as 'p' (12) and as 'f' (2) is reported as 'f'.
    static const char order[] = "dtfKqhremGWSpFnNlLXyajCcZsAJRzEMBukvwXxoIDOQ";
    std::vector<kx_OBJ> outs;
    std::vector<int> best;
    auto rank = [](char c) {
        const char *p = std::strchr(order, c);
        return p ? int(p - order) : 1000;
    };
    auto note = [&](kx_OBJ s, char letter) {
        if (!s || kx_IsSystemObject(s) || kx_IsInSDAH(set, s)) return;
        auto it = std::find(outs.begin(), outs.end(), s);
        if (it == outs.end()) {
            outs.push_back(s);
            best.push_back(rank(letter));
        } else {
            int &b = best[size_t(it - outs.begin())];
            b = std::min(b, rank(letter));
        }
    };
    for (int i = 0; set && i < set->count; ++i) {
        kx_OBJ o = set->data[i];
        if (o->type == KX_TYPE_VARIABLE || o->type == KX_TYPE_FORMULA) {
            // The supports of these two types all get one fixed letter, without a look at the
            // pattern.
            const char l = o->type == KX_TYPE_VARIABLE ? 'f' : 'Q';
            for (kx_OBJ s : kxi::supportsOf(o)) note(s, l);
            continue;
        }
        const int n = o->sups.reals + o->sups.supports;
        for (int k = 0; k < n; ++k) {
            const s_RealSupItem &it = o->sups.items[k];
            if (!(it.kind & 1) || !it.value.obj) continue;
            int idx = -1;
            char letter = 0;
            for (int c = 0; c < 2 && idx < 0; ++c) {
                for (int q = 0;; ++q) {
                    int at = -1;
                    char l = 0;
                    // Searches for the pattern argument that lands on slot k, for each of the two
                    // values of the flag in turn. The positions are taken to rise with q, so a
                    // pass ends at the first one beyond k.
                    if (!kx_PatternArgToItemIndex(o, c == 0, q, &at, &l) || at > k) break;
                    if (at == k) {
                        idx = at;
                        letter = l;
                        break;
                    }
                }
            }
            if (idx < 0) {
                kx_Assert("index > -1", "ACCESS", __LINE__);
                continue;
            }
            note(it.value.obj, letter);
        }
    }
    // The text starts with a blank, so the letter of outs[i] is at index i + 1, in the same order
    // as the objects appended to outside. A letter without a rank shows as '?'.
    std::string text = " ";
    for (size_t i = 0; i < outs.size(); ++i) {
        kx_AppendToSDAH(outside, outs[i]);
        text += best[i] < 1000 ? order[best[i]] : '?';
    }
    if (letters && bufSize) std::snprintf(letters, bufSize, "%s", text.c_str());
    return int(outs.size());
}

} // extern "C"
