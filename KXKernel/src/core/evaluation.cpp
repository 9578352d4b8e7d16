// Lazy evaluation: objects are evaluated on demand after their supports and
// invalidated with everything downstream; division counts, table readers,
// the model's extents and R-tree upkeep, NURB-form caches and table chains.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/slab_pool.h"
#include "core/class_records.h"
#include "core/evaluators.h"
#include "core/work_counts.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/rtree.h"

namespace kxi {

namespace {

TypeEvaluators evaluatorTable[kx_MAXTYPES + 1];

// The single-precision box entered in the R-tree holds the object's own box:
// each side is rounded outward, so that a point on a face of the box (or a
// segment lying in it) is still found by a query in double precision.
float floatBelow(double v) {
    float f = float(v);
    if (double(f) > v) f = std::nextafter(f, -HUGE_VALF);
    return f;
}

float floatAbove(double v) {
    float f = float(v);
    if (double(f) < v) f = std::nextafter(f, HUGE_VALF);
    return f;
}

bool boxOf(kx_OBJ o, float box[6]) {
    if (!kx_IsVisibleType(o->type) || !o->box.valid) return false;
    for (int i = 0; i < 3; ++i) {
        box[i] = floatBelow(o->box.min[i]);
        box[3 + i] = floatAbove(o->box.max[i]);
    }
    return true;
}

// Grows the model's extents by an evaluated object's box.
void growExtents(kx_MODEL m, kx_OBJ o) {
    if (!o->box.valid) return;
    const TypeRec *r = typeRec(o->type);
    if (!r || !(r->flags & TF_VISIBLE) || r->cls == KX_CLASS_PLANE || r->cls == KX_CLASS_FRAME) return;
    BBox &e = m->extents;
    if (!e.valid) {
        e = o->box;
        e.valid = 1;
        for (auto &slot : m->extentsObjs)
            slot = o;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (o->box.min[i] < e.min[i]) {
            e.min[i] = o->box.min[i];
            m->extentsObjs[i] = o;
        }
        if (o->box.max[i] > e.max[i]) {
            e.max[i] = o->box.max[i];
            m->extentsObjs[3 + i] = o;
        }
    }
}

bool rtreeEnterModel(kx_OBJ o, kx_MODEL m) {
    RTreeEntry e{};
    if (!boxOf(o, e.box)) return true;
    if (o->flags & KXOF_IN_RTREE) rtreeRemoveObject(o);
    e.item = o;
    if (kx_InsertInRTree(m->rtree, &e) != 0) return false;
    o->flags |= KXOF_IN_RTREE;
    return true;
}

// A model without an index (the usual case while a model is read and
// evaluated) is answered here, without the call.
[[gnu::always_inline]] inline bool rtreeEnter(kx_OBJ o) {
    kx_MODEL m = o->model;
    if (!m || !m->rtree) return true;
    return rtreeEnterModel(o, m);
}

} // namespace

bool enterEvaluated(kx_OBJ o) {
    if (!o || !o->model || !(o->flags & KXOF_VALID)) return true;
    growExtents(o->model, o);
    return rtreeEnter(o);
}

namespace {
// Inlined into kx_ForceValidTable, which every evaluation of a trace step
// goes through.
[[gnu::always_inline]] inline int conclude(kx_OBJ o, int result) {
    if (result) {
        o->flags |= KXOF_VALID;
        if (o->model) {
            growExtents(o->model, o);
            if (!rtreeEnter(o)) result = 0;
        }
    }
    if (!(o->flags & KXOF_TRANSIENT) && o->model) {
        if (kx_CallbackFn fn = kx_GetCallback(KXCB_OBJECT_EVALUATED)) {
            KXEvaluatedNote note{o, (o->flags & KXOF_CHANGED) ? 1 : 0};
            fn(&note);
        }
    }
    o->flags &= ~uint32_t(KXOF_CHANGED);
    return result;
}
} // namespace

int concludeEvaluation(kx_OBJ o, int result) { return conclude(o, result); }

namespace {

// A frame of the walk below: the object, its next dependent to visit, the
// objects a SolveSet clears with it.
struct InvalidateFrame {
    kx_OBJ obj;
    int next;
    bool freeDone;
    std::vector<kx_OBJ> frees;
};
// The frames' block, kept from one walk to the next (most walks are a
// handful of objects, and would otherwise make and free a block each).
struct InvalidateStack {
    std::vector<InvalidateFrame> frames;
    bool busy = false;
};
thread_local InvalidateStack invalidateStack;

int visitInvalidate(const kx_OBJ *roots, size_t nRoots) {
    // Depth first over dependents, from each root in turn. Each walk has its
    // own number (one for all its roots), stored in the objects it reaches,
    // so its cost grows with the objects downstream and not with the model,
    // and an object reached from several roots is cleared once. An object
    // is marked when its visit begins, so cycles among supports cannot
    // loop, and outside cycles dependents are cleared before the objects
    // they depend on.
    static uint32_t epoch = 0;
    if (++epoch == 0) ++epoch;
    const uint32_t walk = epoch;
    // The thread's stack of frames when no walk of this thread holds it (a
    // walk started from inside another has its own).
    InvalidateStack &spare = invalidateStack;
    std::vector<InvalidateFrame> own;
    const bool borrowed = !spare.busy;
    std::vector<InvalidateFrame> &st = borrowed ? spare.frames : own;
    struct Release {
        InvalidateStack *held;
        ~Release() {
            if (!held) return;
            held->frames.clear();
            held->busy = false;
        }
    } release{borrowed ? &spare : nullptr};
    spare.busy = true;
    auto seen = [walk](kx_OBJ o) { return o->walkEpoch == walk; };
    auto push = [&](kx_OBJ o) {
        if (seen(o)) return;
        o->walkEpoch = walk;
        st.push_back({o, 0, false, {}});
    };
    int n = 0;
    for (size_t r = 0; r < nRoots; ++r) {
        if (!roots[r] || kx_IsSystemObject(roots[r])) continue;
        push(roots[r]);
        while (!st.empty()) {
            InvalidateFrame &f = st.back();
            kx_OBJ o = f.obj;
            if (f.next < o->deps.count) {
                kx_OBJ d = o->deps.data[f.next++];
                push(d);
                continue;
            }
            if (!f.freeDone) {
                f.freeDone = true;
                if (o->type == KX_TYPE_SOLVESET) {
                    // A SolveSet clears the objects it varies with it.
                    const int nf = nFreeObjects(o);
                    for (int k = 0; k < nf && k < o->sups.supports; ++k) {
                        kx_OBJ s = nullptr;
                        kx_GetObjectSup(o, k, &s);
                        if (s && !kx_IsSystemObject(s) && !seen(s)) f.frees.push_back(s);
                    }
                }
            }
            if (!f.frees.empty()) {
                kx_OBJ s = f.frees.back();
                f.frees.pop_back();
                push(s);
                continue;
            }
            kx_InvalidateObject(o);
            ++n;
            st.pop_back();
        }
    }
    countWork(KXW_INVALIDATE_VISITS, uint64_t(n));
    return n;
}

// Evaluation recurses from an object into its supports through the
// evaluators. Past this depth the supports that are not valid yet are
// evaluated bottom-up from an explicit stack first, each after its own
// supports, so the evaluator's recursion finds them valid: the machine stack
// no longer grows with the length of a chain of supports.
constexpr int kNestedEvaluations = 48;
// Objects that failed to evaluate during the current bottom-up pass. Asked
// for again by each of their dependents, they fail at once instead of being
// tried again all the way down the chain.
// The thread's nesting of evaluations and its bottom-up pass, together: one
// look-up of the thread's storage serves an evaluation.
struct EvaluationThread {
    int depth = 0;
    std::unordered_set<kx_OBJ> *failedInPass = nullptr;
};
constinit thread_local EvaluationThread evaluationThread;

bool awaitsEvaluation(kx_OBJ s) {
    return s && s != kx_INVALIDOBJECT && !kx_IsSystemObject(s) && s->error == 0 &&
           !(s->flags & (KXOF_VALID | KXOF_EVALUATING)) &&
           !(evaluationThread.failedInPass && evaluationThread.failedInPass->count(s));
}

// Evaluates the supports of o (not o itself) that await evaluation, deepest
// first. A support met again on the way (a cycle) is left to the evaluator,
// which meets the being-evaluated flag.
void evaluateSupportsBottomUp(kx_OBJ o) {
    struct Frame {
        kx_OBJ obj;
        std::vector<kx_OBJ> sups;
        size_t next;
    };
    std::unordered_set<kx_OBJ> seen{o};
    std::vector<Frame> st;
    st.push_back({o, supportsOf(o), 0});
    while (!st.empty()) {
        Frame &f = st.back();
        if (f.next < f.sups.size()) {
            kx_OBJ s = f.sups[f.next++];
            if (awaitsEvaluation(s) && seen.insert(s).second) st.push_back({s, supportsOf(s), 0});
            continue;
        }
        kx_OBJ x = f.obj;
        st.pop_back();
        if (x != o && awaitsEvaluation(x)) kx_ForceValidTable(x);
    }
}

// The depth of nested evaluations and the failures of a bottom-up pass, kept
// right whichever way an evaluation ends.
class NestedEvaluation {
public:
    explicit NestedEvaluation(EvaluationThread &thread)
        : thread_(thread), deep_(thread.depth >= kNestedEvaluations) {
        if (deep_ && !thread_.failedInPass) {
            thread_.failedInPass = &failures_.emplace();
            ownsPass_ = true;
        }
        ++thread_.depth;
    }
    [[gnu::always_inline]] ~NestedEvaluation() {
        --thread_.depth;
        if (ownsPass_) thread_.failedInPass = nullptr;
    }
    NestedEvaluation(const NestedEvaluation &) = delete;
    NestedEvaluation &operator=(const NestedEvaluation &) = delete;
    bool deep() const { return deep_; }
    void failed(kx_OBJ o) {
        if (thread_.failedInPass) thread_.failedInPass->insert(o);
    }

private:
    EvaluationThread &thread_;
    bool deep_;
    bool ownsPass_ = false;
    // Made only by the evaluation that starts a bottom-up pass.
    std::optional<std::unordered_set<kx_OBJ>> failures_;
};

// A slot holding the invalid object: a support that was destroyed, or one
// never given. Object lists and solve sets may hold it among their members;
// in every other type it is a support that cannot be evaluated.
bool standsOnInvalidObject(kx_OBJ o) {
    if (o->type == KX_TYPE_OBJECTLIST || o->type == KX_TYPE_SOLVESET) return false;
    const int n = o->sups.reals + o->sups.supports;
    for (int k = 0; k < n; ++k)
        if ((o->sups.items[k].kind & 1) && o->sups.items[k].value.obj == kx_INVALIDOBJECT) return true;
    return false;
}

// What one pass over the items finds: an item holding the invalid object
// (standsOnInvalidObject decides whether that is a failure), an object
// support that is an LSObject (listSelectionError resolves it). Most
// objects have neither, and are then spared both checks. The system
// objects are objects of no type, so a support's type is read without
// asking whether it is one.
struct SupportScan {
    bool invalid = false, picks = false;
};
SupportScan scanSupports(kx_OBJ o) {
    SupportScan scan;
    const kx_OBJ invalid = kx_INVALIDOBJECT;
    const int n = o->sups.reals + o->sups.supports;
    const s_RealSupItem *items = o->sups.items;
    for (int k = 0; k < n; ++k) {
        if (!(items[k].kind & 1)) continue;
        const kx_OBJ s = items[k].value.obj;
        if (s == invalid)
            scan.invalid = true;
        else if (s && s->type == KX_TYPE_LSOBJECT)
            scan.picks = true;
    }
    return scan;
}

} // namespace

int resolvePick(kx_OBJ *o, char letter) {
    if (!o || !*o || kx_IsSystemObject(*o) || (*o)->type != KX_TYPE_LSOBJECT) return 0;
    // A chain longer than the model can only be a cycle of picks.
    const int limit = (*o)->model ? (*o)->model->nObjects + 1 : 4096;
    for (int steps = 0; *o && !kx_IsSystemObject(*o) && (*o)->type == KX_TYPE_LSOBJECT; ++steps) {
        if (steps > limit || !evalServices().resolveListStep) return KX_ERR_SUPPORT_IN_ERROR;
        kx_OBJ next = nullptr;
        if (const int rc = evalServices().resolveListStep(*o, letter, &next)) return rc;
        if (!next) return KX_ERR_SUPPORT_IN_ERROR;
        *o = next;
    }
    return 0;
}

int listSelectionError(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o) || o->type == KX_TYPE_LSOBJECT || !evalServices().resolveListStep)
        return 0;
    const int n = o->sups.reals + o->sups.supports;
    bool any = false;
    for (int k = 0; k < n && !any; ++k) {
        const s_RealSupItem &it = o->sups.items[k];
        any = (it.kind & 1) && it.value.obj && !kx_IsSystemObject(it.value.obj) &&
              it.value.obj->type == KX_TYPE_LSOBJECT;
    }
    if (!any) return 0;
    const int supports = kx_NUnrealSupports(o);
    for (int i = 0; i < supports; ++i) {
        kx_OBJ at = nullptr;
        char letter = 0;
        int index = 0;
        if (kx_GetObjectUnrealSup(o, i, &at) != 0 || !at || kx_IsSystemObject(at) ||
            at->type != KX_TYPE_LSOBJECT || !kx_PatternArgToItemIndex(o, 1, i, &index, &letter))
            continue;
        // Followed to its end with the slot's letter: the class check
        // applies to the object finally selected.
        if (const int rc = resolvePick(&at, letter)) return rc;
    }
    return 0;
}

kx_OBJ pickedObject(kx_OBJ s) {
    // Only an LSObject picks (the system objects have no type).
    if (!s || s->type != KX_TYPE_LSOBJECT) return s;
    kx_OBJ at = s;
    // A chain longer than the model can only be a cycle of picks.
    const int limit = s && s->model ? s->model->nObjects + 1 : 4096;
    for (int steps = 0; at && !kx_IsSystemObject(at) && at->type == KX_TYPE_LSOBJECT; ++steps) {
        kx_OBJ next = nullptr;
        if (steps > limit || !evalServices().resolveListStep ||
            evalServices().resolveListStep(at, 0, &next) != 0 || !next)
            return s;
        at = next;
    }
    return at;
}

void invalidateObjectsAndDependencies(const kx_OBJ *objects, size_t count) {
    if (objects && count) visitInvalidate(objects, count);
}

TypeEvaluators &evaluatorsOf(int type) {
    static TypeEvaluators none;
    if (type < 0 || type >= kx_MAXTYPES) {
        none = TypeEvaluators{};
        return none;
    }
    return evaluatorTable[type];
}

void fillParamList(int margin, double first, double last, s_Array *list) {
    const int lo = list->lower[0], hi = list->upper[0];
    double *d = static_cast<double *>(list->data);
    if (!margin) {
        const int n = hi - lo;
        for (int i = 0; i <= n; ++i)
            d[i] = n ? first + (last - first) * i / n : first;
        if (n) d[n] = last;
        return;
    }
    const int n = hi - lo - 2;
    const double step = n > 0 ? (last - first) / n : 0.0;
    for (int i = 0; i <= hi - lo; ++i)
        d[i] = first + step * (i - 1);
    if (n > 0) {
        d[1] = first;
        d[hi - lo - 1] = last;
    }
}

EvalServices &evalServices() {
    static EvalServices table;
    return table;
}

TrimServices &trimServices() {
    static TrimServices table;
    return table;
}

namespace {

struct Installer {
    InstallerRank rank;
    void (*install)();
};

std::vector<Installer> &installers() {
    static std::vector<Installer> list;
    return list;
}

} // namespace

EvaluatorInstaller::EvaluatorInstaller(InstallerRank rank, void (*install)()) {
    installers().push_back({rank, install});
}

void runEvaluatorInstallers() {
    std::vector<Installer> list = installers();
    std::stable_sort(list.begin(), list.end(),
                     [](const Installer &a, const Installer &b) { return a.rank < b.rank; });
    for (const Installer &i : list)
        i.install();
}

// Points are evaluated by the point evaluators' exported entry, which also
// resolves list selections.
int evalPoint(kx_OBJ o, double pos[3]) { return evalServices().evalPoint(o, pos); }

int evalCurve(kx_OBJ o, const s_Array *params, int d, s_Array *table) {
    TypeEvaluators &ev = evaluatorsOf(o ? o->type : -1);
    if (!o || !ev.curve) {
        if (o) kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    return ev.curve(o, params, d, table);
}

int evalSnake(kx_OBJ o, const s_Array *params, int d, kx_OBJ *surface, s_Array *uvTable) {
    TypeEvaluators &ev = evaluatorsOf(o ? o->type : -1);
    if (!o || !ev.snake) {
        if (o) kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    return ev.snake(o, params, d, surface, uvTable);
}

int evalSurface(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *table) {
    TypeEvaluators &ev = evaluatorsOf(o ? o->type : -1);
    if (!o || !ev.surface) {
        if (o) kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    return ev.surface(o, u, v, table);
}

int evalSolid(kx_OBJ o, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *table) {
    TypeEvaluators &ev = evaluatorsOf(o ? o->type : -1);
    if (!o || !ev.solid) {
        if (o) kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    return ev.solid(o, u, v, w, table);
}

int evalFrame(kx_OBJ o, double origin[3], double axes[3][3]) {
    TypeEvaluators &ev = evaluatorsOf(o ? o->type : -1);
    if (!o || !ev.frame) {
        if (o && !kx_IsSystemObject(o)) kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    return ev.frame(o, origin, axes);
}

int evalGraph(kx_OBJ o, const s_Array *params, int d, s_Array *table) {
    TypeEvaluators &ev = evaluatorsOf(o ? o->type : -1);
    if (!o || !ev.graph) {
        if (o) kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    return ev.graph(o, params, d, table);
}

RTree *rtreeCreate() { return kx_ConstructRTree(); }
void rtreeDestroy(RTree *t) {
    if (t) kx_DestroyRTree(t);
}
bool rtreeOverallBox(RTree *t, BBox *box) {
    float b[6];
    if (!t || kx_GetRTreeOccupancy(t) == 0 || !kx_SizeOfRTree(t, b)) return false;
    for (int i = 0; i < 3; ++i) {
        box->min[i] = b[i];
        box->max[i] = b[3 + i];
    }
    box->valid = 1;
    return true;
}

void rtreeRemoveObject(kx_OBJ o) {
    if (!o || !(o->flags & KXOF_IN_RTREE)) return;
    kx_MODEL m = o->model;
    if (!m || !m->rtree) {
        o->flags &= ~uint32_t(KXOF_IN_RTREE);
        return;
    }
    RTreeEntry e{};
    e.item = o;
    if (!kx_FindBoxInRTree(m->rtree, o, e.box)) {
        o->flags &= ~uint32_t(KXOF_IN_RTREE);
        return;
    }
    if (kx_RemoveFromRTree(m->rtree, &e)) o->flags &= ~uint32_t(KXOF_IN_RTREE);
}

} // namespace kxi

using namespace kxi;

extern "C" {

int kx_ForceValidTable(kx_OBJ obj) {
    if (!obj) return 0;
    kx_OBJ o = obj;
    if (o->type == KX_TYPE_LSOBJECT && !kx_IsSystemObject(o)) {
        // An LSObject stands for the item of its list that it selects (one
        // level: a selected LSObject resolves further in its own
        // evaluation, and a cycle of them meets the being-evaluated flag).
        // A selection that fails (an index out of range, a list in error) is
        // the LSObject's own error, which its own evaluation sets.
        kx_OBJ item = nullptr;
        if (kxi::evalServices().resolveListStep(o, 0, &item) == 0 && item) o = item;
    }
    if (o == kx_INVALIDOBJECT || o->error != 0) return 0;
    if (o->flags & KXOF_VALID) return 1;
    if (o->flags & KXOF_EVALUATING) return 0; // reached again: the supports form a cycle
    EvaluationThread &thread = evaluationThread;
    if (thread.failedInPass && thread.failedInPass->count(o)) return 0;
    int result = 0;
    {
        NestedEvaluation nested(thread);
        if (nested.deep()) evaluateSupportsBottomUp(o);
        o->flags |= KXOF_EVALUATING;
        const s_ClassOps *ops = o->ops;
        // The type's evaluator never sees the invalid object: a destroyed
        // support fails like any other support, and no evaluator takes it
        // for an optional support left out.
        int selection = 0;
        const kxi::SupportScan scan = kxi::scanSupports(o);
        if (scan.invalid && kxi::standsOnInvalidObject(o))
            kx_SetObjectError(o, kx_ReportSupportError(o, kx_INVALIDOBJECT));
        else if (scan.picks && (selection = kxi::listSelectionError(o)) != 0)
            kx_SetObjectError(o, selection);
        else if (ops && ops->evaluate)
            result = ops->evaluate(o) ? 1 : 0;
        o->flags &= ~uint32_t(KXOF_EVALUATING);
        if (!result) nested.failed(o);
    }
    return kxi::conclude(o, result);
}

void kx_InvalidateObject(kx_OBJ obj) {
    if (obj && !kx_IsSystemObject(obj)) kxi::invalidateObject(obj);
}

void kx_InvalidateObjects(const SDAH *list) {
    for (int i = 0; list && i < list->count; ++i)
        kx_InvalidateObject(list->data[i]);
}

void kx_InvalidateObjectAndDependencies(kx_OBJ obj) {
    if (!obj || kx_IsSystemObject(obj)) return;
    visitInvalidate(&obj, 1);
}

void kx_InvalidateAllObjects(kx_MODEL m) {
    for (kx_OBJ o = m->first; o; o = o->next)
        kx_InvalidateObject(o);
}

int kx_UpdateExtents(kx_MODEL m) {
    for (int i = 0; i < 3; ++i) {
        m->extents.min[i] = 1.7976931348623157e308;
        m->extents.max[i] = -1.7976931348623157e308;
    }
    m->extents.valid = 0;
    std::vector<kx_OBJ> planes;
    for (kx_OBJ o = m->first; o; o = o->next) {
        const int cls = kx_GetTypeClass(o->type);
        if (cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME) planes.push_back(o);
        kx_ForceValidTable(o);
        growExtents(m, o);
    }
    int result = 0;
    for (kx_OBJ o : planes) {
        kx_InvalidateObject(o);
        result = kx_ForceValidTable(o);
    }
    return result;
}

int kx_CurvDivn(kx_OBJ o, int multiply, int *count) {
    if (count) *count = 0;
    const int cls = kx_GetObjectClass(o);
    if (cls == KX_CLASS_POINT) return 1;
    if (cls != KX_CLASS_CURVE) return 0;
    const int d = kx_GetAtSDAI(&o->ints, 0), s = kx_GetAtSDAI(&o->ints, 1);
    long n = long(d) * s;
    const bool tab = o->type == KX_TYPE_TABCURVE || o->type == KX_TYPE_TABSNAKE;
    if (multiply && !tab && o->model) n *= o->model->divMult;
    if (n <= 0) {
        kx_SetObjectError(o, KX_ERR_ZERO_CURVE_DIVISIONS);
        return 0;
    }
    if (count) *count = int(n);
    return 1;
}

int kx_SurfDivn(kx_OBJ o, int multiply, int *ud, int *us, int *vd, int *vs, int *fifth) {
    int *outs[5] = {ud, us, vd, vs, fifth};
    for (int *p : outs)
        if (p) *p = 0;
    // A list selection answers for the surface it selects; a failure to
    // resolve it is the selection's own error.
    if (o && !kx_IsSystemObject(o) && o->type == KX_TYPE_LSOBJECT) {
        kx_OBJ item = o;
        if (const int rc = resolvePick(&item, 's')) {
            kx_SetObjectError(o, rc);
            return 0;
        }
        o = item;
    }
    if (kx_GetObjectClass(o) != KX_CLASS_SURFACE) return 0;
    int v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = kx_GetAtSDAI(&o->ints, i);
    if (v[2] == 0 || v[3] == 0) {
        kx_SetObjectError(o, KX_ERR_ZERO_V_DIVISIONS);
        return 0;
    }
    if (v[0] == 0 || v[1] == 0) {
        kx_SetObjectError(o, KX_ERR_ZERO_U_DIVISIONS);
        return 0;
    }
    if (multiply && o->model && o->type != KX_TYPE_TABSURF) {
        v[1] *= o->model->divMult;
        v[3] *= o->model->divMult;
    }
    for (int i = 0; i < 5; ++i)
        if (outs[i]) *outs[i] = v[i];
    return 1;
}

int kx_SolidDivn(kx_OBJ o, int multiply, int *d0, int *d1, int *d2, int *d3, int *d4, int *d5, int *d6) {
    int *outs[7] = {d0, d1, d2, d3, d4, d5, d6};
    for (int *p : outs)
        if (p) *p = 0;
    if (kx_GetObjectClass(o) != KX_CLASS_SOLID) return 0;
    int v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = kx_GetAtSDAI(&o->ints, i);
    int err = 0;
    if (v[0] == 0 || v[1] == 0)
        err = KX_ERR_ZERO_SOLID_U_DIVISIONS;
    else if (v[2] == 0 || v[3] == 0)
        err = KX_ERR_ZERO_SOLID_V_DIVISIONS;
    else if (v[4] == 0 || v[5] == 0)
        err = KX_ERR_ZERO_SOLID_W_DIVISIONS;
    if (err) {
        kx_SetObjectError(o, err);
        return 0;
    }
    if (multiply && o->model)
        for (int i : {1, 3, 5})
            v[i] *= o->model->divMult;
    for (int i = 0; i < 7; ++i)
        if (outs[i]) *outs[i] = v[i];
    return 1;
}

int kx_GetFromTable(kx_OBJ o, int *nu, int *nv, int margin, int components, s_Array *out) {
    if (o == kx_DEFAULTOBJECT) kx_Assert("hObj != kx_DEFAULTOBJECT", "ACCESS", __LINE__);
    if (o == kx_INVALIDOBJECT) kx_Assert("hObj != kx_INVALIDOBJECT", "ACCESS", __LINE__);
    if (nu) *nu = 0;
    if (nv) *nv = 0;
    if (!kx_ForceValidTable(o)) return 0;
    o = pickedObject(o); // a pick answers with the tables of what it selects
    if (!o || kx_IsSystemObject(o)) return 0;
    const int rec = opsIndexOf(o);
    int result = o->ints.count >= 2 ? 1 : 0;
    const int cls = kx_GetObjectClass(o);
    if (cls == KX_CLASS_POINT) return result;
    // The tables come through the getters, which make what the object owes
    // (a surface read from a file keeps only its exact form until a table
    // is asked for) and answer null for a table that does not stand.
    auto stands = [](const s_Array *t, bool grid) {
        return t && t->nDim == 3 && t->data && t->lower[0] == -1 && t->upper[0] >= 1 &&
               (!grid || (t->lower[1] == -1 && t->upper[1] >= 1));
    };
    if (isCurveRecord(rec)) {
        int n = 0;
        const s_Array *t = kx_GetCurveTable(o, &n);
        const s_Array *uv = components >= 5 && isSnakeRecord(rec) ? kx_GetSnakeTable(o, nullptr) : nullptr;
        if (!stands(t, false) || n != t->upper[0] - 1 ||
            (components >= 5 && isSnakeRecord(rec) && (!stands(uv, false) || uv->upper[0] != t->upper[0])))
            return 0;
        if (nu) *nu = n;
        const int lo = margin ? -1 : 0, hi = margin ? n + 1 : n;
        if (kx_Redim(out, 3, lo, hi, 0, 0, 1, components) != 0) return 0;
        for (int i = lo; i <= hi; ++i) {
            for (int k = 1; k <= 3 && k <= components; ++k)
                kx::A3(out, i, 0, k) = kx::A3(t, i, 0, k);
            if (uv) {
                kx::A3(out, i, 0, 4) = kx::A3(uv, i, 0, 1);
                kx::A3(out, i, 0, 5) = kx::A3(uv, i, 0, 2);
            }
        }
        return 1;
    }
    if (rec == KX_OPS_MESH_SNAKE) {
        // A mesh snake's table holds its points at t = i/n, [0..n], with no
        // rows outside: the margin rows carry the end intervals on.
        int n = 0;
        const s_Array *t = kx_GetCurveTable(o, &n);
        if (!t || t->nDim != 3 || !t->data || t->lower[0] != 0 || n < 1 || t->upper[0] != n) return 0;
        if (nu) *nu = n;
        const int lo = margin ? -1 : 0, hi = margin ? n + 1 : n;
        if (kx_Redim(out, 3, lo, hi, 0, 0, 1, components) != 0) return 0;
        for (int i = lo; i <= hi; ++i)
            for (int k = 1; k <= components; ++k) {
                double x = 0.0; // a mesh snake has no (u, v) columns
                if (k <= 3)
                    x = i < 0   ? 2 * kx::A3(t, 0, 0, k) - kx::A3(t, 1, 0, k)
                        : i > n ? 2 * kx::A3(t, n, 0, k) - kx::A3(t, n - 1, 0, k)
                                : kx::A3(t, i, 0, k);
                kx::A3(out, i, 0, k) = x;
            }
        return 1;
    }
    if (isSurfaceRecord(rec)) {
        int a = 0, b = 0;
        const s_Array *t = kx_GetSurfaceTable(o, &a, &b);
        if (!stands(t, true)) return 0;
        if (nu) *nu = a;
        if (nv) *nv = b;
        const int lo = margin ? -1 : 0;
        if (kx_Redim(out, 3, lo, margin ? a + 1 : a, lo, margin ? b + 1 : b, 1, components) != 0) return 0;
        for (int i = lo; i <= (margin ? a + 1 : a); ++i)
            for (int j = lo; j <= (margin ? b + 1 : b); ++j)
                for (int k = 1; k <= 3 && k <= components; ++k)
                    kx::A3(out, i, j, k) = kx::A3(t, i, j, k);
        return 1;
    }
    kx_Assert("FALSE", "ACCESS", __LINE__);
    return result;
}

int kx_InterpolateCvSnTable(kx_OBJ o, const s_Array *params, int derivs, kx_OBJ *host, int anyRange,
                            s_Array *out) {
    if (o == kx_INVALIDOBJECT) {
        kx_Assert("hCvSn != kx_INVALIDOBJECT", "ACCESS", __LINE__);
        return 0;
    }
    if (!o || o == kx_DEFAULTOBJECT) return 0;
    if (!kx_GetObjectValid(o)) kx_Assert("kx_GetObjectValid( hCvSn)", "ACCESS", __LINE__);
    const char sub = kx_GetObjectSubClass(o);
    if (host && !(sub == 'm' || sub == 'n' || sub == 'r')) return 0;
    const int comps = host ? 2 : 3;
    const int lo = params->lower[0], hi = params->upper[0];
    const int rec = opsIndexOf(o);
    if (kx_GetObjectClass(o) == KX_CLASS_POINT && isPointRecord(rec)) {
        PointExt *p = pointExt(o);
        if (kx_Redim(out, 3, lo, hi, 0, 1, 1, comps) != 0) return 0;
        for (int i = lo; i <= hi; ++i)
            for (int k = 1; k <= comps; ++k) {
                kx::A3(out, i, 0, k) = host ? p->uv[k - 1] : p->pos[k - 1];
                kx::A3(out, i, 1, k) = 0.0;
            }
        if (host) *host = p->host2;
        return 1;
    }
    if (!isCurveRecord(rec)) return 0;
    CurveExt *c = curveExt(o);
    const s_Array *T = host ? &snakeOf(c)->uvTable : &c->table;
    if (host) *host = snakeOf(c)->surface;
    // An object that was never evaluated has no table to read: refused
    // after the assertion above rather than read out of an empty array.
    if (T->nDim != 3 || !T->data) return 0;
    const int n = T->upper[0] - 1;
    if (n <= 0) return 0;
    if (!anyRange)
        for (int i = lo; i <= hi; ++i) {
            const double t = kx::A1(params, i);
            if (t < -(1.0 / n + 0.001) || t > 1.0 + 1.0 / n + 0.001) return 0;
        }
    if (kx_Redim(out, 3, lo, hi, 0, 1, 1, comps) != 0) return 0;
    for (int i = lo; i <= hi; ++i) {
        const double t = kx::A1(params, i);
        int k = int(std::floor(n * t));
        if (k < -1) k = -1;
        if (k > n) k = n;
        const double f = n * t - k;
        for (int q = 1; q <= comps; ++q) {
            const double a = kx::A3(T, k, 0, q), b = kx::A3(T, k + 1 <= n + 1 ? k + 1 : n + 1, 0, q);
            kx::A3(out, i, 0, q) = (1 - f) * a + f * b;
            double d = 0.0;
            if (derivs) {
                int first;
                double x;
                if ((f > 0.5 || k < 0) && k < n) {
                    first = k;
                    x = f - 1;
                } else {
                    first = k - 1;
                    x = f;
                }
                if (first < -1) first = -1;
                if (first + 2 > n + 1) first = n - 1;
                d = n * ((x - 0.5) * kx::A3(T, first, 0, q) - 2 * x * kx::A3(T, first + 1, 0, q) +
                         (x + 0.5) * kx::A3(T, first + 2, 0, q));
            }
            kx::A3(out, i, 1, q) = d;
        }
    }
    return 1;
}

void kx_InitializeNURBSRepCurve(NURBSRepCurve *rep) {
    std::memset(rep, 0, sizeof *rep);
    kx_InitializeNURBCurve(&rep->nurb);
}

void kx_InitializeNURBSRepSurface(NURBSRepSurface *rep) {
    std::memset(rep, 0, sizeof *rep);
    kx_InitializeNURBSurface(&rep->nurb);
}

void kx_FreeNURBSRepCurve(NURBSRepCurve *rep) {
    kx_DeallocateNURBCurve(&rep->nurb);
    NURBCurve keep = rep->nurb;
    std::memset(rep, 0, sizeof *rep);
    rep->nurb = keep;
}

void kx_FreeNURBSRepSurface(NURBSRepSurface *rep) { kx_DeallocateNURBSurface(&rep->nurb); }

NURBSRepCurve *kx_GetCurveNURBSRep(kx_OBJ o) {
    return (o && !kx_IsSystemObject(o) && isCurveRecord(opsIndexOf(o)) && curveExt(o)) ? repOf(curveExt(o))
                                                                                       : nullptr;
}

NURBSRepCurve *kx_GetSnakeNURBSRep(kx_OBJ o) {
    return (o && !kx_IsSystemObject(o) && kx_GetObjectSubClass(o) == 'n' && isSnakeRecord(opsIndexOf(o)))
               ? &snakeOf(curveExt(o))->uvRep
               : nullptr;
}

NURBSRepSurface *kx_GetSurfNURBSRep(kx_OBJ o) {
    return (o && !kx_IsSystemObject(o) && isSurfaceRecord(opsIndexOf(o))) ? &surfExt(o)->rep : nullptr;
}

static int setCurveRep(NURBSRepCurve *dst, const NURBSRepCurve *src) {
    if (!dst || (dst->valid && dst->exact)) return 0;
    NURBCurve copy;
    kx_InitializeNURBCurve(&copy);
    const int ok = kx_CopyNURBCurve(&copy, &src->nurb);
    kx_DeallocateNURBCurve(&dst->nurb);
    *dst = *src;
    dst->nurb = copy;
    return ok;
}

int kx_SetCurveNURBSRep(kx_OBJ o, const NURBSRepCurve *rep) {
    return setCurveRep(kx_GetCurveNURBSRep(o), rep);
}
int kx_SetSnakeNURBSRep(kx_OBJ o, const NURBSRepCurve *rep) {
    return setCurveRep(kx_GetSnakeNURBSRep(o), rep);
}

int kx_SetSurfNURBSRep(kx_OBJ o, const NURBSRepSurface *rep) {
    NURBSRepSurface *dst = kx_GetSurfNURBSRep(o);
    if (!dst || (dst->valid && dst->exact)) return 0;
    // Tables still owed to the form being replaced are made from it first.
    kxi::makeOwedSurfaceTables(o);
    NURBSurface copy;
    kx_InitializeNURBSurface(&copy);
    const int ok = kx_CopyNURBSurface(&copy, &rep->nurb);
    kx_DeallocateNURBSurface(&dst->nurb);
    *dst = *rep;
    dst->nurb = copy;
    return ok;
}

SDAI *kx_GetSurfMCReversals(kx_OBJ o) {
    return (o && !kx_IsSystemObject(o) && isSurfaceRecord(opsIndexOf(o))) ? &surfExt(o)->mcReversals
                                                                          : nullptr;
}
SDAP *kx_GetSurfUBreakList(kx_OBJ o) {
    return (o && !kx_IsSystemObject(o) && isSurfaceRecord(opsIndexOf(o))) ? &surfExt(o)->uBreaks : nullptr;
}
SDAP *kx_GetSurfVBreakList(kx_OBJ o) {
    return (o && !kx_IsSystemObject(o) && isSurfaceRecord(opsIndexOf(o))) ? &surfExt(o)->vBreaks : nullptr;
}

TableChain *kx_NewTableChainNode(TableChain **head, int columns, int lines, int points) {
    if (!head || columns < 0 || lines < 0 || points < 0) return nullptr;
    // One block: the node, then its points, then its line table; a slab
    // block while small (slab_pool.h).
    const size_t doubles = size_t(points) * size_t(columns);
    if (doubles > (SIZE_MAX / 2 - sizeof(TableChain)) / sizeof(double) - size_t(lines)) return nullptr;
    const size_t bytes = sizeof(TableChain) + doubles * sizeof(double) + size_t(lines) * sizeof(TableChainLine);
    static_assert(sizeof(TableChain) % alignof(double) == 0, "points follow the node");
    // A display node of 9 points (a curve's own) fills its 16-byte slab slot.
    static_assert(sizeof(TableChain) == 48, "the node has no padding");
    auto *n = static_cast<TableChain *>(kxb::blockAlloc(bytes));
    if (!n) return nullptr;
    n->columns = columns;
    n->rows = points;
    n->lines = lines;
    char *blocks = reinterpret_cast<char *>(n + 1);
    n->points = doubles > 0 ? reinterpret_cast<double *>(blocks) : nullptr;
    n->line = lines > 0 ? reinterpret_cast<TableChainLine *>(blocks + doubles * sizeof(double)) : nullptr;
    TableChain **p = head;
    while (*p)
        p = &(*p)->next;
    *p = n;
    return n;
}

int kx_TableChainLineRows(const TableChain *node, int k, int *count) {
    if (count) *count = 0;
    if (!node || !node->line || k < 0 || k >= node->lines) return -1;
    const int first = node->line[k].first - 1;
    const int last = k + 1 < node->lines ? node->line[k + 1].first - 1 : node->rows;
    if (first < 0 || last > node->rows || last < first) return -1;
    if (count) *count = last - first;
    return first;
}

void kx_FreeTableChain(TableChain *chain) {
    while (chain) {
        TableChain *next = chain->next;
        // The points and line table lie in the node's own block; one a
        // caller put in their place is a heap block of its own.
        const char *own = reinterpret_cast<const char *>(chain);
        const char *end = own + kxb::blockCapacity(chain);
        auto inside = [&](const void *q) {
            const char *c = static_cast<const char *>(q);
            return std::less_equal<const char *>()(own, c) && std::less<const char *>()(c, end);
        };
        if (chain->points && !inside(chain->points)) std::free(chain->points);
        if (chain->line && !inside(chain->line)) std::free(chain->line);
        kxb::blockFree(chain);
        chain = next;
    }
}

} // extern "C"
