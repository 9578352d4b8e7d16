// Class operations of records 3 to 28: initialise, free and clear the class
// extension, and the class's common evaluation work (tables, breaks, boxes,
// Hermite data, table chains) around the per-type evaluators.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/class_records.h"
#include "core/evaluators.h"
#include "core/table_budget.h"
#include "core/work_counts.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/ppspline.h"
#include "kxkernel/solvers.h"

namespace kxi {

namespace {

constexpr double kBig = 1.7976931348623157e308;

void initArrays(std::initializer_list<s_Array *> arrays) {
    for (s_Array *a : arrays)
        kx_InitializeArray(a, 1);
}
void freeArrays(std::initializer_list<s_Array *> arrays) {
    for (s_Array *a : arrays)
        releaseKeptTable(a);
}

void freeBreakList(SDAP *l) {
    for (int i = 0; i < l->count; ++i)
        std::free(l->data[i]);
    kx_RedimSDAP(l, 0);
}

void resetBox(kx_OBJ o) {
    for (int i = 0; i < 3; ++i) {
        o->box.min[i] = kBig;
        o->box.max[i] = -kBig;
    }
    o->box.valid = 0;
}

void growBox(kx_OBJ o, const double *p) {
    for (int i = 0; i < 3; ++i) {
        if (p[i] < o->box.min[i]) o->box.min[i] = p[i];
        if (p[i] > o->box.max[i]) o->box.max[i] = p[i];
    }
    o->box.valid = 1;
}

// ---- Visible base ----

void visibleInit(kx_OBJ o) {
    baseInit(o);
    resetBox(o);
    o->chain = nullptr;
}

void visibleFree(kx_OBJ o) {
    baseFree(o);
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
}

void visibleClear(kx_OBJ o) {
    baseClear(o);
    if (o->flags & KXOF_IN_RTREE) rtreeRemoveObject(o);
    resetBox(o);
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
}

// The evaluate operation of an object whose type has no evaluator.
int unserved(kx_OBJ o) {
    kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
    return 0;
}

// ---- Table chains ----

// The display chain of a curve or snake (its on-request line and control
// polygon), built by the evaluators' family.
void curveChain(kx_OBJ o) {
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
    if (auto build = evalServices().curveChain) build(o);
}

// The box of runs of points, two points per step in separate lanes (lane k
// holds coordinate k mod 3): the comparisons of one lane do not wait on
// each other.
struct BoxLanes {
    double lo[6], hi[6];
    explicit BoxLanes(kx_OBJ o) {
        for (int k = 0; k < 6; ++k) {
            lo[k] = o->box.min[k % 3];
            hi[k] = o->box.max[k % 3];
        }
    }
    void add(const double *p, int points) {
        int j = 0;
        for (; j + 1 < points; j += 2, p += 6)
            for (int k = 0; k < 6; ++k) {
                lo[k] = p[k] < lo[k] ? p[k] : lo[k];
                hi[k] = p[k] > hi[k] ? p[k] : hi[k];
            }
        for (; j < points; ++j, p += 3)
            for (int c = 0; c < 3; ++c) {
                lo[c] = p[c] < lo[c] ? p[c] : lo[c];
                hi[c] = p[c] > hi[c] ? p[c] : hi[c];
            }
    }
    void store(kx_OBJ o) const {
        for (int c = 0; c < 3; ++c) {
            o->box.min[c] = lo[c + 3] < lo[c] ? lo[c + 3] : lo[c];
            o->box.max[c] = hi[c + 3] > hi[c] ? hi[c + 3] : hi[c];
        }
        o->box.valid = 1;
    }
};

// The box of the surface table's rows 0..nu and columns 0..nv.
void surfaceBox(const s_Array *table, int nu, int nv, BoxLanes &box) {
    // The table [-1..nu+1][-1..nv+1][1..3] is dense: rows 0..nu, columns
    // 0..nv are runs of 3 (nv + 1) doubles.
    const double *t = static_cast<const double *>(table->data);
    const size_t row = size_t(nv + 3) * 3;
    for (int i = 0; i <= nu; ++i)
        box.add(t + size_t(i + 1) * row + 3, nv + 1);
}

// ---- Graph (record 3) ----

void graphInit(kx_OBJ o) {
    baseInit(o);
    o->ext = new (std::nothrow) GraphExt;
}
void graphFree(kx_OBJ o) {
    if (GraphExt *g = graphExt(o)) {
        freeBreakList(&g->breaks);
        delete g;
        o->ext = nullptr;
    }
    baseFree(o);
}
void graphClear(kx_OBJ o) {
    baseClear(o);
    if (GraphExt *g = graphExt(o)) freeBreakList(&g->breaks);
}

int graphEvaluate(kx_OBJ o) {
    TypeEvaluators &ev = evaluatorsOf(o->type);
    if (!ev.graph || !ev.graphBreaks) return unserved(o);
    GraphExt *g = graphExt(o);
    SDAF params{0, nullptr};
    SDAI orders{0, nullptr};
    int ok = ev.graphBreaks(o, &params, &orders) ? 1 : 0;
    kx::ScopedArray p(kx_ARRAY_REAL), t(kx_ARRAY_REAL);
    if (!ok && o->error == 0) {
        // The breaks cannot be found where the graph itself fails: its
        // evaluator names the failure (a PolyGraph's transition values, a
        // failing component), so the object never fails without a code.
        kx_Redim(&p, 1, 0, 0);
        kx::A1(&p, 0) = 0.5;
        kx_Redim(&t, 2, 0, 0, 0, 0);
        if (ev.graph(o, &p, 0, &t) || o->error == 0) kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
    }
    for (int b = 0; ok && b < params.count; ++b) {
        const double tb = params.data[b];
        kx_Redim(&p, 1, 0, 2);
        kx::A1(&p, 0) = tb - 1e-12;
        kx::A1(&p, 1) = tb;
        kx::A1(&p, 2) = tb + 1e-12;
        kx_Redim(&t, 2, 0, 2, 0, 1);
        if (!ev.graph(o, &p, 1, &t)) {
            ok = 0;
            break;
        }
        s_Break br{};
        br.t = tb;
        br.order = kx_GetAtSDAI(&orders, b);
        br.dim = 1;
        br.value[0] = kx::A2(&t, 1, 0);
        br.left[0] = kx::A2(&t, 0, 1);
        br.right[0] = kx::A2(&t, 2, 1);
        kx_AppendGraphBreak(o, &br);
    }
    if (ok && g->breaks.count > 0) {
        double lo = kBig, hi = -kBig;
        for (int i = 0; i < g->breaks.count; ++i) {
            const s_Break *b = static_cast<s_Break *>(g->breaks.data[i]);
            lo = std::fmin(lo, b->value[0]);
            hi = std::fmax(hi, b->value[0]);
        }
        const double r = hi - lo;
        for (int i = 0; i < g->breaks.count; ++i) {
            s_Break *b = static_cast<s_Break *>(g->breaks.data[i]);
            if (b->order == 1 && std::fabs(b->left[0] - b->right[0]) <= 0.001 * r) b->order = 2;
        }
    }
    kx_RedimSDAF(&params, 0);
    kx_RedimSDAI(&orders, 0);
    kx_SetObjectFlag(o, KXOF_VALID, ok);
    return ok;
}

// ---- Table-chain objects (record 4) ----

int chainEvaluate(kx_OBJ o) {
    TypeEvaluators &ev = evaluatorsOf(o->type);
    if (!ev.chain) return unserved(o);
    const int ok = ev.chain(o);
    if (ok && o->error == 0) {
        o->flags |= KXOF_VALID;
        return 1;
    }
    return 0;
}

// Visible records whose extension is a plain struct: initialise makes it,
// free releases it.
template <class Ext> void extInit(kx_OBJ o) {
    visibleInit(o);
    o->ext = new (std::nothrow) Ext;
}
template <class Ext> void extFree(kx_OBJ o) {
    delete static_cast<Ext *>(o->ext);
    o->ext = nullptr;
    visibleFree(o);
}

// ---- Frames (record 5) ----
// The frame's drawing: six lines of two points, the x axis solid, the y
// axis in two dashes and the z axis in three, each a fifth of the model's
// size long; the box holds them all.
TableChain *frameChain(kx_OBJ o, const FrameExt *f) {
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
    double L = o->model ? kx_GetModelSize(o->model) / 5.0 : 0.0;
    if (!(L > 0.0)) L = 0.5;
    TableChain *node = kx_NewTableChainNode(&o->chain, 3, 6, 12);
    const struct {
        int axis;
        double from, to;
    } lines[6] = {{0, 0, 1}, {1, 0, 0.4}, {1, 0.6, 1}, {2, 0, 0.25}, {2, 0.375, 0.625}, {2, 0.75, 1}};
    resetBox(o);
    growBox(o, f->origin);
    const int colour = kx_GetObjectColor(o) + 1;
    for (int c = 0; c < 6; ++c) {
        if (node) node->line[c] = {2 * c + 1, colour};
        for (int r = 0; r < 2; ++r) {
            const double s = L * (r ? lines[c].to : lines[c].from);
            double p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = f->origin[k] + s * f->axes[lines[c].axis][k];
            if (node) std::memcpy(node->points + 3 * (2 * c + r), p, sizeof p);
            growBox(o, p);
        }
    }
    return o->chain;
}

int frameEvaluate(kx_OBJ o) {
    FrameExt *f = frameExt(o);
    if (!evalFrame(o, f->origin, f->axes)) return 0;
    frameChain(o, f);
    o->flags |= KXOF_VALID;
    return 1;
}

// ---- Point-like records (6 to 10, 26, 28) ----

void pointClear(kx_OBJ o) {
    visibleClear(o);
    if (PointExt *p = pointExt(o)) {
        p->host1 = nullptr;
        p->host2 = nullptr;
    }
}
int pointEvaluate(kx_OBJ o) {
    TypeEvaluators &ev = evaluatorsOf(o->type);
    if (!ev.point) return unserved(o);
    PointExt *p = pointExt(o);
    if (!ev.point(o, p)) return 0;
    resetBox(o);
    growBox(o, p->pos);
    o->flags |= KXOF_VALID;
    return 1;
}

// ---- Curves and snakes (records 11, 12, 18 to 23) ----

void curveInit(kx_OBJ o) {
    visibleInit(o);
    auto *c = new (std::nothrow) CurveExt;
    if (c) {
        initArrays({&c->table, &c->bezier});
        if (isSnakeRecord(opsIndexOf(o))) {
            c->snake = new (std::nothrow) SnakePart;
            if (!c->snake) {
                delete c;
                c = nullptr;
            } else {
                initArrays({&c->snake->uvTable, &c->snake->uvBezier});
                kx_InitializeNURBSRepCurve(&c->snake->uvRep);
            }
        }
    }
    o->ext = c;
}

void curveFree(kx_OBJ o) {
    if (CurveExt *c = curveExt(o)) {
        freeArrays({&c->table, &c->bezier});
        freeBreakList(&c->breaks);
        if (c->repPart) {
            kx_FreeNURBSRepCurve(&c->repPart->rep);
            delete c->repPart;
        }
        if (SnakePart *s = c->snake) {
            freeArrays({&s->uvTable, &s->uvBezier});
            freeBreakList(&s->snakeBreaks);
            kx_FreeNURBSRepCurve(&s->uvRep);
            delete s;
        }
        if (c->pp) {
            kx_DeallocatePPSpline(&c->pp->pp);
            delete c->pp;
        }
        std::free(c->arcData);
        if (c->chain && c->freeChain) c->freeChain(c->chain);
        delete c;
        o->ext = nullptr;
    }
    visibleFree(o);
}

void curveClear(kx_OBJ o) {
    visibleClear(o);
    if (CurveExt *c = curveExt(o)) {
        freeBreakList(&c->breaks);
        if (c->repPart) c->repPart->rep.valid = c->repPart->rep.exact = 0;
        releaseKeptTable(&c->bezier);
        if (SnakePart *s = c->snake) {
            freeBreakList(&s->snakeBreaks);
            s->uvRep.valid = s->uvRep.exact = 0;
            releaseKeptTable(&s->uvBezier);
        }
        c->arcFlag = 0;
        if (c->pp) c->ppValid = 0;
        if (c->chain && c->freeChain) c->freeChain(c->chain);
        c->chain = nullptr;
    }
}

bool sameBounds(const s_Array *a, int n, int lo0, int hi0) {
    return a->nDim == n && a->lower[0] == lo0 && a->upper[0] == hi0;
}

// Breaks of order 1 whose two derivatives agree (within 0.001 x size in
// every coordinate) become order 2.
void promoteBreaks(SDAP *breaks, int dim, double size) {
    for (int i = 0; i < breaks->count; ++i) {
        s_Break *b = static_cast<s_Break *>(breaks->data[i]);
        if (b->order != 1) continue;
        bool same = true;
        for (int c = 0; c < dim; ++c)
            if (std::fabs(b->left[c] - b->right[c]) > 0.001 * size) same = false;
        if (same) b->order = 2;
    }
}

// The box of rows 0..n of a curve table.
void boxFromCurveTable(kx_OBJ o, const s_Array *table, int n) {
    resetBox(o);
    if (n < 0) return;
    // The rows one stride apart, taken in their order with growBox's
    // comparisons (the first of equal values stays, as -0 and 0).
    const long e2 = long(table->upper[2] - table->lower[2] + 1);
    const long stride = long(table->upper[1] - table->lower[1] + 1) * e2;
    const double *p = static_cast<const double *>(table->data) + long(0 - table->lower[0]) * stride +
                      long(0 - table->lower[1]) * e2 + long(1 - table->lower[2]);
    double lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        lo[c] = o->box.min[c];
        hi[c] = o->box.max[c];
    }
    for (int i = 0; i <= n; ++i, p += stride)
        for (int c = 0; c < 3; ++c) {
            if (p[c] < lo[c]) lo[c] = p[c];
            if (p[c] > hi[c]) hi[c] = p[c];
        }
    for (int c = 0; c < 3; ++c) {
        o->box.min[c] = lo[c];
        o->box.max[c] = hi[c];
    }
    o->box.valid = 1;
}

// The relabel step: the breaks of a curve (or the (u, v) breaks of a snake)
// are found in the parameter of its type's evaluator; through a relabel
// t = r(u) they move to u = r^-1(t), their derivatives times r'(u). A spline
// relabel adds breaks of its own where its pieces meet.
void relabelStep(kx_OBJ o) {
    kx_OBJ r = nullptr;
    curveRelabel(o, &r);
    if (!r || evalServices().isRelabelIdentity(r, 1e-6)) return;
    const bool snake = isSnakeRecord(opsIndexOf(o));
    CurveExt *c = curveExt(o);
    SDAP *list = snake ? &snakeOf(c)->snakeBreaks : &c->breaks;
    PPSpline pp;
    kx_InitializePPSpline(&pp);
    bool spline = false;
    if (kx_GetObjectType(r) == 7) {
        spline = evalServices().relabelToPPSpline(r, &pp) != 0;
        if (!spline) kx_Assert("success", "kxobject", __LINE__);
    }
    for (int i = 0; i < list->count; ++i) {
        s_Break *b = static_cast<s_Break *>(list->data[i]);
        double u = b->t, d = 1.0;
        if (!evalServices().inverseRelabel(r, spline ? &pp : nullptr, b->t, &u, &d)) continue;
        b->t = u;
        for (int k = 0; k < 3; ++k) {
            b->left[k] *= d;
            b->right[k] *= d;
        }
    }
    const int p = spline ? pp.nPieces : 0;
    if (p > 1) {
        kx::ScopedArray params(kx_ARRAY_REAL), rows(kx_ARRAY_REAL);
        kx_Redim(&params, 1, 1, p - 1);
        for (int i = 1; i < p; ++i)
            kx::A1(&params, i) = double(i) / p;
        const int dim = snake ? 2 : 3;
        kx_Redim(&rows, 3, 1, p - 1, 0, 1, 1, dim);
        const int ok = snake ? evalServices().curveFromHermiteTable(o, &params, 1, &rows)
                             : evalServices().curve(o, &params, 0, 1, &rows);
        // Evaluated at the break the curve takes the piece that starts
        // there: that is the right-hand derivative. The left-hand one is
        // the same host derivative times the relabel's slope on the piece
        // that ends there.
        kx::ScopedArray slope(kx_ARRAY_REAL);
        const int c0 = pp.coefs.nDim == 3 ? pp.coefs.lower[2] : 1;
        kx_Redim(&slope, 2, 0, 1, c0, c0);
        for (int i = 1; ok && i < p; ++i) {
            s_Break b{};
            b.t = double(i) / p;
            b.order = pp.order - 1;
            b.dim = dim;
            kx_PPSplineEvalAt(&pp, b.t - 1e-12, 1, &slope);
            const double left = kx::A2(&slope, 1, c0);
            kx_PPSplineEvalAt(&pp, b.t, 1, &slope);
            const double right = kx::A2(&slope, 1, c0);
            const double ratio = right != 0.0 ? left / right : 1.0;
            for (int k = 1; k <= dim; ++k) {
                b.value[k - 1] = kx::A3(&rows, i, 0, k);
                b.right[k - 1] = kx::A3(&rows, i, 1, k);
                b.left[k - 1] = ratio * b.right[k - 1];
            }
            kx_AddCvSnBreak(o, &b, snake ? 1 : 0);
        }
    }
    kx_DeallocatePPSpline(&pp);
}

// The form offered by a preparation, for the object it was built for (one
// at a time: an evaluation nested between the offer and the keep step takes
// the slot, and the outer one then builds its form the general way).
struct OfferedForm {
    kx_OBJ owner = nullptr;
    NURBCurve form{};
};
thread_local OfferedForm offeredForm;

// The relabel of the curve whose table is being built, read once (see
// curveRelabel); an evaluation nested in it (another curve) has its own
// and gives the outer one's back when it ends.
struct RelabelMemo {
    kx_OBJ owner = nullptr;
    kx_OBJ relabel = nullptr;
    int answer = 0;
    bool known = false;
};
thread_local RelabelMemo relabelMemo;

class RelabelScope {
public:
    explicit RelabelScope(kx_OBJ o) : saved_(relabelMemo) { relabelMemo = RelabelMemo{o, nullptr, 0, false}; }
    ~RelabelScope() { relabelMemo = saved_; }
    RelabelScope(const RelabelScope &) = delete;
    RelabelScope &operator=(const RelabelScope &) = delete;

private:
    RelabelMemo saved_;
};

void dropOfferedForm() {
    if (offeredForm.owner) kx_DeallocateNURBCurve(&offeredForm.form);
    offeredForm.owner = nullptr;
}

// Moves the form offered for o into *out (initialised, holding nothing);
// false, and any form offered for another object dropped, otherwise.
bool takeOfferedForm(kx_OBJ o, NURBCurve *out) {
    if (!offeredForm.owner) return false;
    if (offeredForm.owner != o) {
        dropOfferedForm();
        return false;
    }
    *out = offeredForm.form;
    offeredForm.owner = nullptr;
    return true;
}

// Whether the curve has a relabel that is an object of the model (none,
// the default and the system objects are no relabel).
bool hasRealRelabel(kx_OBJ o) {
    kx_OBJ r = nullptr;
    curveRelabel(o, &r);
    return r && r != kx_DEFAULTOBJECT && r != kx_INVALIDOBJECT && !kx_IsSystemObject(r);
}

// The curve's exact NURB form in space, kept once its table is built, so
// that later queries evaluate it instead of interpolating the table (the
// types whose form derives from the table can only give it then). A cache
// the type's evaluator filled itself (the fitted types) stays.
//
// A B-spline curve without a relabel has its control points, uniform
// clamped knots and unit weights for its form: its preparation built that
// form on the way to the piecewise one and offered it (offerExactCurveForm);
// a line's evaluator offers its segment the same way. The offered form is
// kept as the general route would have built it.
void keepExactCurveForm(kx_OBJ o, CurveExt *c) {
    NURBCurve form;
    kx_InitializeNURBCurve(&form);
    const bool offeredHere = takeOfferedForm(o, &form);
    if (c->repPart && c->repPart->rep.valid) {
        kx_DeallocateNURBCurve(&form);
        return;
    }
    bool exact = false;
    if (offeredHere && (o->type == KX_TYPE_BCURVE || o->type == KX_TYPE_LINE) && o->error == 0 &&
        !hasRealRelabel(o)) {
        form.dim = 3;
        exact = true;
    } else {
        kx_DeallocateNURBCurve(&form);
        kx_InitializeNURBCurve(&form);
        exact = evalServices().isCurveNURBExact(o, -1.0, &form) != 0;
    }
    NURBSRepCurve *rep = nullptr;
    if (exact && (rep = repOf(c))) {
        kx_DeallocateNURBCurve(&rep->nurb);
        rep->nurb = form;
        rep->valid = rep->exact = 1;
    } else {
        kx_DeallocateNURBCurve(&form);
    }
}

int curveEvaluate(kx_OBJ o) {
    CurveExt *c = curveExt(o);
    TypeEvaluators &ev = evaluatorsOf(o->type);
    if (!ev.curve) return unserved(o);
    const RelabelScope relabelRead(o);
    countWork(KXW_CURVE_TABLES, 1);
    if (c->repPart) c->repPart->rep.valid = c->repPart->rep.exact = 0;
    int n = 0;
    if (!kx_CurvDivn(o, 1, &n)) return 0;
    if (ev.prepare && !ev.prepare(o)) return 0;
    if (!sameBounds(&c->table, 3, -1, n + 1) && redimKeptTable(&c->table, {-1, n + 1, 0, 1, 1, 3}) != 0) {
        dropOfferedForm();
        kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
        return 0;
    }
    // The parameters of the table's rows, on the stack for the usual
    // divisions (the evaluators only read them).
    constexpr int kShortList = 64;
    double shortList[kShortList];
    int32_t bounds[2] = {-1, n + 1};
    kx::ScopedArray params(kx_ARRAY_REAL);
    if (n >= 0 && n + 3 <= kShortList) {
        params.a.nDim = 1;
        params.a.lower = bounds;
        params.a.upper = bounds + 1;
        params.a.data = shortList;
    } else if (kx_Redim(&params, 1, -1, n + 1) != 0) {
        dropOfferedForm();
        kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
        return 0;
    }
    fillParamList(1, 0.0, 1.0, &params);
    const int ok = evalCurve(o, &params, 1, &c->table);
    if (params.a.lower == bounds) kx_InitializeArray(&params.a, kx_ARRAY_REAL); // not a heap block
    if (!ok) {
        dropOfferedForm();
        return 0;
    }
    o->flags |= KXOF_VALID;
    o->flags &= ~uint32_t(KXOF_EVALUATING);
    keepExactCurveForm(o, c);
    curveChain(o);
    boxFromCurveTable(o, &c->table, n);
    // The size matters only to a break to promote.
    if (c->breaks.count > 0) promoteBreaks(&c->breaks, 3, kx_GetObjectSize(o));
    relabelStep(o);
    return ok;
}

// The 3-D derivative of a snake at (u, v) with d(u, v)/dt = d, the surface
// taken on the side the snake comes from (left) or goes to (right) in each
// parameter direction.
bool spaceDerivative(kx_OBJ surface, const double uv[2], const double d[2], bool right, double point[3],
                     double out[3]) {
    int side[2];
    for (int k = 0; k < 2; ++k)
        side[k] = (d[k] > 0.0) == right ? 1 : 0;
    double su[3], sv[3];
    if (!evalServices().surfPointLevel1(surface, uv, side, point, su, sv, nullptr)) return false;
    for (int c = 0; c < 3; ++c)
        out[c] = su[c] * d[0] + sv[c] * d[1];
    return true;
}

// A snake break in (u, v) carried onto the host surface.
bool spaceBreak(kx_OBJ surface, const s_Break &b, s_Break *out) {
    *out = s_Break{};
    out->t = b.t;
    out->order = b.order;
    out->dim = 3;
    const double uv[2] = {b.value[0], b.value[1]};
    const double left[2] = {b.left[0], b.left[1]}, right[2] = {b.right[0], b.right[1]};
    double p[3];
    return spaceDerivative(surface, uv, left, false, out->value, out->left) &&
           spaceDerivative(surface, uv, right, true, p, out->right);
}

// A break where the snake crosses the host's breakline at parameter t;
// dir 1 a u breakline, 2 a v breakline.
void addCrossingBreak(kx_OBJ o, kx_OBJ surface, double t, int order) {
    double row[4];
    kx_OBJ host = nullptr;
    if (!evalServices().evalSnake(o, &t, 1, 0, 1, &host, row)) return;
    const double uv[2] = {row[0], row[1]}, d[2] = {row[2], row[3]};
    s_Break b{};
    b.t = t;
    b.order = order;
    b.dim = 3;
    double p[3];
    if (!spaceDerivative(surface, uv, d, false, b.value, b.left) ||
        !spaceDerivative(surface, uv, d, true, p, b.right))
        return;
    kx_AddCvSnBreak(o, &b, 0);
}

// Breaks where the snake's (u, v) Bezier chain crosses the breaklines of
// its host: at a joint of two segments that lies on the breakline with its
// neighbouring control points on either side, and at the roots of each
// segment's cubic. A root close to a segment's end marks that joint, so
// that the next segment does not find the same crossing again.
void crossingBreaks(kx_OBJ o, kx_OBJ surface) {
    const s_Array *B = evalServices().cvSnBezierPoints(o, 1);
    if (!B || B->nDim != 2 || B->lower[0] != 0 || B->upper[0] < 3 || B->upper[1] < 2) return;
    const int m = B->upper[0] / 3;
    std::vector<char> marked(size_t(m) + 1, 0); // marked[k]: the joint after segment k
    for (int dir = 1; dir <= 2; ++dir) {
        const int nb = kx_NumSurfBreaks(surface, dir, -1);
        for (int i = 1; i <= nb; ++i) {
            const s_BreakLine *line = kx_GetSurfBreak(surface, dir, -1, i);
            if (!line) continue;
            const double c = line->t;
            auto at = [&](int row) { return kx::A2(B, row, dir) - c; };
            std::fill(marked.begin(), marked.end(), 0);
            for (int k = 1; k < m; ++k) {
                const int r = 3 * k;
                if (std::fabs(at(r)) <= 1e-6 && at(r - 1) * at(r + 1) < 0.0) {
                    addCrossingBreak(o, surface, kx::A2(B, r, 0), line->order);
                    marked[size_t(k)] = 1;
                }
            }
            for (int k = 1; k <= m; ++k) {
                const int r0 = 3 * k - 3;
                const double b[4] = {at(r0), at(r0 + 1), at(r0 + 2), at(r0 + 3)};
                if (*std::min_element(b, b + 4) > 0.0 || *std::max_element(b, b + 4) < 0.0) continue;
                double pc[4], roots[3];
                evalServices().bezierToPowerCoeffs(b, pc);
                const int nr = kx_SolveCubic(pc, roots);
                const double lo = (k == 1 || marked[size_t(k - 1)]) ? 0.01 : 0.0;
                const double t0 = kx::A2(B, r0, 0), span = kx::A2(B, r0 + 3, 0) - t0;
                for (int j = 0; j < nr; ++j) {
                    const double hi = (k == m || marked[size_t(k)]) ? 0.99 : 1.0;
                    const double r = roots[j];
                    const double f = ((pc[3] * r + pc[2]) * r + pc[1]) * r + pc[0];
                    if (!(r > lo && r < hi) || std::fabs(f) >= 1e-6) continue;
                    addCrossingBreak(o, surface, t0 + r * span, line->order);
                    if (1.0 - r < 0.01) marked[size_t(k)] = 1;
                }
            }
        }
    }
}

int snakeEvaluate(kx_OBJ o) {
    CurveExt *c = curveExt(o);
    TypeEvaluators &ev = evaluatorsOf(o->type);
    if (!ev.snake) return unserved(o);
    int n = 0;
    if (!kx_CurvDivn(o, 1, &n)) return 0;
    if (ev.prepare && !ev.prepare(o)) return 0;
    // Both tables are made again unless both stand (one may be left empty
    // by a failed evaluation).
    if (!sameBounds(&snakeOf(c)->uvTable, 3, -1, n + 1) || !sameBounds(&c->table, 3, -1, n + 1)) {
        if (redimKeptTable(&snakeOf(c)->uvTable, {-1, n + 1, 0, 1, 1, 2}) != 0 ||
            redimKeptTable(&c->table, {-1, n + 1, 0, 1, 1, 3}) != 0) {
            kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
            return 0;
        }
    }
    kx::ScopedArray params(kx_ARRAY_REAL);
    if (kx_Redim(&params, 1, -1, n + 1) != 0) {
        kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
        return 0;
    }
    fillParamList(1, 0.0, 1.0, &params);
    int ok = evalSnake(o, &params, 1, &snakeOf(c)->surface, &snakeOf(c)->uvTable);
    if (!ok) return 0;
    // The 3-D image: surface points, and d/dt by the chain rule with the
    // surface's partial derivatives.
    ok = evalServices().xyzFromUVList(o, snakeOf(c)->surface, &snakeOf(c)->uvTable, 1, &c->table);
    if (!ok) {
        kx_SetObjectError(o, (snakeOf(c)->surface && kx_GetObjectValid(snakeOf(c)->surface))
                                 ? KX_ERR_HOST_SURFACE_EVALUATION
                                 : KX_ERR_SUPPORT_IN_ERROR);
        return 0;
    }
    o->flags |= KXOF_VALID;
    o->flags &= ~uint32_t(KXOF_EVALUATING);
    curveChain(o);
    relabelStep(o);
    // The breaks in space: the snake's own breaks in (u, v) carried onto the
    // host, and its crossings of the host's breaklines.
    kx_OBJ host = snakeOf(c)->surface;
    if (host) {
        for (int i = 0; i < snakeOf(c)->snakeBreaks.count; ++i) {
            s_Break b;
            if (spaceBreak(host, *static_cast<s_Break *>(snakeOf(c)->snakeBreaks.data[i]), &b))
                kx_AppendCurveBreak(o, &b);
        }
        crossingBreaks(o, host);
    }
    boxFromCurveTable(o, &c->table, n);
    for (int i = 0; i < snakeOf(c)->snakeBreaks.count; ++i) {
        s_Break *b = static_cast<s_Break *>(snakeOf(c)->snakeBreaks.data[i]);
        if (b->order == 1 && std::fabs(b->left[0] - b->right[0]) <= 0.001 &&
            std::fabs(b->left[1] - b->right[1]) <= 0.001)
            b->order = 2;
    }
    // With both tables and the breaks in place, the exact (u, v) form and
    // the exact form in space answer later queries.
    if (o->type != KX_TYPE_BFITSNAKE && o->type != KX_TYPE_NUBFITSNAKE) {
        NURBCurve form;
        kx_InitializeNURBCurve(&form);
        if (evalServices().isSnakeNURBExact(o, -1.0, &form)) {
            kx_DeallocateNURBCurve(&snakeOf(c)->uvRep.nurb);
            snakeOf(c)->uvRep.nurb = form;
            snakeOf(c)->uvRep.valid = snakeOf(c)->uvRep.exact = 1;
        } else {
            kx_DeallocateNURBCurve(&form);
        }
    }
    keepExactCurveForm(o, c);
    return 1;
}

// ---- Surfaces (records 13, 14, 24) ----

void surfaceInit(kx_OBJ o) {
    visibleInit(o);
    auto *s = new (std::nothrow) SurfaceExt;
    if (s) {
        initArrays({&s->table, &s->uDer, &s->vDer, &s->uvDer, &s->uList, &s->vList, &s->hermite, &s->offsets,
                    &s->breakOffsets});
        kx_InitializeNURBSRepSurface(&s->rep);
    }
    o->ext = s;
}

void surfaceFree(kx_OBJ o) {
    if (SurfaceExt *s = surfExt(o)) {
        freeArrays({&s->table, &s->uDer, &s->vDer, &s->uvDer, &s->uList, &s->vList, &s->hermite, &s->offsets,
                    &s->breakOffsets});
        freeBreakList(&s->uBreaks);
        freeBreakList(&s->vBreaks);
        kx_FreeNURBSRepSurface(&s->rep);
        kx_RedimSDAI(&s->edgeFlags, 0);
        kx_RedimSDAI(&s->mcReversals, 0);
        if (auto release = evaluatorsOf(o->type).releaseSurface) release(o);
        std::free(s->boundary);
        std::free(s->triangulation);
        delete s;
        o->ext = nullptr;
    }
    visibleFree(o);
}

void surfaceClear(kx_OBJ o) {
    visibleClear(o);
    if (SurfaceExt *s = surfExt(o)) {
        freeBreakList(&s->uBreaks);
        freeBreakList(&s->vBreaks);
        kx_RedimSDAI(&s->edgeFlags, 0);
        // The master curves may have been replaced or redrawn: orient them afresh.
        kx_RedimSDAI(&s->mcReversals, 0);
        s->rep.valid = 0;
        s->owed = 0; // nothing owed can be made without the form
        if (auto release = evaluatorsOf(o->type).releaseSurface) release(o);
        std::free(s->boundary);
        s->boundary = nullptr;
        std::free(s->triangulation);
        s->triangulation = nullptr;
    }
}

// The Hermite parameter list of one direction: the grid j/c merged with the
// breaklines of order up to 2, a break entered twice.
void hermiteList(int c, const SDAP *breaks, s_Array *list) {
    std::vector<double> b;
    for (int i = 0; i < breaks->count; ++i) {
        const s_BreakLine *bl = static_cast<const s_BreakLine *>(breaks->data[i]);
        if (bl->order <= 2) b.push_back(bl->t);
    }
    std::vector<double> out;
    size_t k = 0;
    for (int j = 0; j <= c;) {
        const double g = double(j) / c;
        if (k < b.size() && b[k] < g - 1e-6) {
            out.push_back(b[k]);
            out.push_back(b[k]);
            ++k;
        } else if (k < b.size() && std::fabs(g - b[k]) <= 1e-6) {
            out.push_back(g);
            if (g > 0.0 && g < 1.0) out.push_back(g);
            ++k;
            ++j;
        } else {
            out.push_back(g);
            ++j;
        }
    }
    kx_Redim(list, 1, 0, int(out.size()) - 1);
    for (size_t i = 0; i < out.size(); ++i)
        kx::A1(list, int(i)) = out[i];
}

// Sample parameters of the finite-difference Hermite table: for each list
// entry the pair (a, b) whose difference gives the derivative, and whether
// the entry's point is at a or at b.
struct Samples {
    std::vector<double> a, b;
    std::vector<char> atB;
};

Samples hermiteSamples(const s_Array *list, double h) {
    Samples s;
    const int lo = list->lower[0], hi = list->upper[0];
    for (int i = lo; i <= hi; ++i) {
        const double x = kx::A1(list, i);
        if (i == lo) {
            s.a.push_back(x);
            s.b.push_back(x + h);
            s.atB.push_back(0);
        } else if (x != kx::A1(list, i - 1)) {
            s.a.push_back(x - h);
            s.b.push_back(x);
            s.atB.push_back(1);
        } else {
            s.a.push_back(x);
            s.b.push_back(x + h);
            s.atB.push_back(0);
        }
    }
    return s;
}

bool hermiteByDifferences(kx_OBJ o, SurfaceExt *s) {
    const double h = 1e-5;
    const Samples su = hermiteSamples(&s->uList, h), sv = hermiteSamples(&s->vList, h);
    const int mu = int(su.a.size()), mv = int(sv.a.size());
    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), T(kx_ARRAY_REAL);
    kx_Redim(&U, 1, 0, 2 * mu - 1);
    kx_Redim(&V, 1, 0, 2 * mv - 1);
    for (int i = 0; i < mu; ++i) {
        kx::A1(&U, 2 * i) = su.a[size_t(i)];
        kx::A1(&U, 2 * i + 1) = su.b[size_t(i)];
    }
    for (int j = 0; j < mv; ++j) {
        kx::A1(&V, 2 * j) = sv.a[size_t(j)];
        kx::A1(&V, 2 * j + 1) = sv.b[size_t(j)];
    }
    int ok = kx_Redim(&T, 3, 0, 2 * mu - 1, 0, 2 * mv - 1, 1, 3) == 0 && evalSurface(o, &U, &V, &T);
    if (ok) {
        const double inv = 99999.99999999999, inv2 = 9999999999.999998;
        // T [0..2mu-1][0..2mv-1][1..3] and the Hermite table
        // [0..mu-1][0..mv-1][0..3][1..3] are dense: node (i, j) of T starts
        // at (i * 2mv + j) * 3, that of the table at (i * mv + j) * 12.
        const double *t = static_cast<const double *>(T.a.data);
        double *h = static_cast<double *>(s->hermite.data);
        const size_t tRow = size_t(2 * mv) * 3;
        auto node = [&](int a, int b) { return t + size_t(a) * tRow + size_t(b) * 3; };
        for (int i = 0; i < mu; ++i)
            for (int j = 0; j < mv; ++j, h += 12) {
                const int ia = 2 * i, ib = 2 * i + 1, ja = 2 * j, jb = 2 * j + 1;
                const int ip = su.atB[size_t(i)] ? ib : ia, jp = sv.atB[size_t(j)] ? jb : ja;
                const double *pp = node(ip, jp), *bp = node(ib, jp), *ap = node(ia, jp), *pb = node(ip, jb),
                             *pa = node(ip, ja), *bb = node(ib, jb), *ba = node(ib, ja), *ab = node(ia, jb),
                             *aa = node(ia, ja);
                for (int c = 0; c < 3; ++c) {
                    h[c] = pp[c];
                    h[3 + c] = (bp[c] - ap[c]) * inv;
                    h[6 + c] = (pb[c] - pa[c]) * inv;
                    h[9 + c] = (bb[c] - ba[c] - ab[c] + aa[c]) * inv2;
                }
            }
    }
    return ok;
}

// ---- The developable surface's own Hermite table ----

// Node (i, j) of the Hermite table [0..mu][0..mv][0..3][1..3], kind k.
double *hermiteNode(s_Array *H, int i, int j, int k) {
    return static_cast<double *>(H->data) +
           ((size_t(i) * size_t(H->upper[1] + 1) + size_t(j)) * 4 + size_t(k)) * 3;
}

// A DevSurf is the ruled surface S(u, v) = (1 - v) E1(u + w(u)) + v E2(u - w(u))
// between its edge curves, w the ruling offset its evaluator keeps (at
// u = k/n, and at the inner cone ends). Its table comes from the edge
// curves and the offset's slopes, not from differences across rulings.
// False (nothing usable) when the rulings are not this table's or a curve
// fails.
bool hermiteOfDevSurf(kx_OBJ o, SurfaceExt *s, int n) {
    const s_Array *W = &s->offsets, *B = &s->breakOffsets, *U = &s->uList, *V = &s->vList;
    if (W->nDim != 1 || W->lower[0] != 0 || W->upper[0] != n || n < 1 || !evalServices().curve) return false;
    const int mu = U->upper[0], mv = V->upper[0];
    auto w = [&](int k) { return kx::A1(W, k); };
    auto u = [&](int i) { return kx::A1(U, i); };
    auto first = [&](int i) { return i < mu && u(i + 1) == u(i); }; // the first copy of a doubled value
    auto second = [&](int i) { return i > 0 && u(i - 1) == u(i); }; // the second copy
    // The offset at each entry: a cone end's own at a doubled value, else the
    // offset table's line; 0 at u = 1.
    std::vector<double> wi(size_t(mu) + 1), slope(size_t(mu) + 1);
    for (int i = 0; i <= mu; ++i) {
        const int k = std::clamp(int(std::floor(n * u(i) + 1e-12)), 0, n - 1);
        bool atEnd = false;
        if ((first(i) || second(i)) && B->nDim == 2)
            for (int r = B->lower[0] + 1; r <= B->upper[0] - 1 && !atEnd; ++r)
                if (kx::A2(B, r, 1) == u(i)) {
                    wi[size_t(i)] = kx::A2(B, r, 2);
                    atEnd = true;
                }
        if (atEnd) continue;
        wi[size_t(i)] = i == mu ? 0.0 : w(k) + (n * u(i) - k) * (w(k + 1) - w(k));
    }
    // The slopes from the offsets: one-sided at the ends and on each side of
    // a break, else the two neighbouring slopes weighted by the far span.
    for (int i = 0; i <= mu; ++i) {
        const double hb = i > 0 ? u(i) - u(i - 1) : 0.0, hf = i < mu ? u(i + 1) - u(i) : 0.0;
        const double sb = hb > 0 ? (wi[size_t(i)] - wi[size_t(i - 1)]) / hb : 0.0,
                     sf = hf > 0 ? (wi[size_t(i + 1)] - wi[size_t(i)]) / hf : 0.0;
        if (i == 0 || second(i))
            slope[size_t(i)] = sf;
        else if (i == mu || first(i))
            slope[size_t(i)] = sb;
        else
            slope[size_t(i)] = hb + hf > 0 ? (sf * hb + sb * hf) / (hb + hf) : 0.0;
    }
    // The edge curves (a point-like support stands for the curve it lies on),
    // sampled at u + w and u - w, each side of a break on its own side.
    kx::ScopedArray T(kx_ARRAY_REAL), C[2] = {kx::ScopedArray(kx_ARRAY_REAL), kx::ScopedArray(kx_ARRAY_REAL)};
    kx_Redim(&T, 1, 0, mu);
    for (int e = 0; e < 2; ++e) {
        kx_OBJ c = nullptr;
        if (kx_GetObjectUnrealSup(o, e, &c) != 0 || !c || kx_IsSystemObject(c)) return false;
        if (kx_GetObjectClass(c) == KX_CLASS_POINT) c = kx_GetObjectHost(c, 1);
        if (!c || kx_IsSystemObject(c) || kx_GetObjectClass(c) != KX_CLASS_CURVE) return false;
        for (int i = 0; i <= mu; ++i) {
            const double side = first(i) ? -1e-12 : (second(i) ? 1e-12 : 0.0);
            kx::A1(&T, i) = u(i) + (e == 0 ? wi[size_t(i)] : -wi[size_t(i)]) + side;
        }
        if (kx_Redim(&C[e], 3, 0, mu, 0, 1, 1, 3) != 0 || !evalServices().curve(c, &T, 0, 1, &C[e]))
            return false;
    }
    for (int i = 0; i <= mu; ++i) {
        const double d = slope[size_t(i)];
        for (int j = 0; j <= mv; ++j) {
            const double v = kx::A1(V, j);
            double *h = hermiteNode(&s->hermite, i, j, 0);
            for (int x = 1; x <= 3; ++x) {
                const double c1 = kx::A3(&C[0], i, 0, x), c2 = kx::A3(&C[1], i, 0, x),
                             d1 = kx::A3(&C[0], i, 1, x), d2 = kx::A3(&C[1], i, 1, x);
                h[x - 1] = (1 - v) * c1 + v * c2;
                h[3 + x - 1] = (1 - v) * (1 + d) * d1 + v * (1 - d) * d2;
                h[6 + x - 1] = c2 - c1;
                h[9 + x - 1] = (1 - d) * d2 - (1 + d) * d1;
            }
        }
    }
    return true;
}

// ---- Derivatives the finite differences cannot be trusted with ----

// For each entry of a Hermite list, the grid node 0..n it stands on, or -1
// for a breakline entry (either copy of a doubled value, or a value off the
// grid).
std::vector<int> gridNodeOfEntry(const s_Array *list, int n) {
    const int lo = list->lower[0], hi = list->upper[0];
    std::vector<int> g(size_t(hi - lo + 1), -1);
    for (int i = lo; i <= hi; ++i) {
        const double x = kx::A1(list, i);
        if ((i > lo && kx::A1(list, i - 1) == x) || (i < hi && kx::A1(list, i + 1) == x)) continue;
        const int k = int(std::lround(x * n));
        if (std::fabs(x * n - k) <= 1e-9) g[size_t(i - lo)] = k;
    }
    return g;
}

// An evaluator that solves each point iteratively from guesses carried
// between samples (the rolling ball's centre along the spine, u) answers
// 1e-5 apart with its convergence noise, which its finite differences
// magnify 1e5 times (1e10 in the twist). At the grid nodes its u derivative
// and twist come from central differences of the point table instead; the
// v derivative (across the arc, in closed form once the centre stands) and
// the breakline entries keep their differences.
void uDerivativesFromPointTable(SurfaceExt *s) {
    const s_Array *P = &s->table;
    const int nu = P->upper[0] - 1, nv = P->upper[1] - 1;
    const std::vector<int> gu = gridNodeOfEntry(&s->uList, nu), gv = gridNodeOfEntry(&s->vList, nv);
    for (size_t i = 0; i < gu.size(); ++i)
        for (size_t j = 0; j < gv.size(); ++j) {
            const int a = gu[i], b = gv[j];
            if (a < 0 || b < 0) continue;
            double *su = hermiteNode(&s->hermite, int(i), int(j), 1),
                   *tw = hermiteNode(&s->hermite, int(i), int(j), 3);
            for (int c = 1; c <= 3; ++c) {
                su[c - 1] = (kx::A3(P, a + 1, b, c) - kx::A3(P, a - 1, b, c)) * nu / 2.0;
                tw[c - 1] = (kx::A3(P, a + 1, b + 1, c) - kx::A3(P, a + 1, b - 1, c) -
                             kx::A3(P, a - 1, b + 1, c) + kx::A3(P, a - 1, b - 1, c)) *
                            nu * nv / 4.0;
            }
        }
}

// The corners of the Hermite table whose twist is zeroed for flagged edges
// (BlendSurf2: bits 1, 2, 4, 8 of integer 5 for edges 1 to 4; SuperBlend:
// integers 5 to 8 positive). Edges: 1 v = 0, 2 u = 1, 3 v = 1, 4 u = 0;
// corners: bit 0 (0, 0), 1 (last u, 0), 2 (last u, last v), 3 (0, last v).
int zeroTwistCorners(kx_OBJ o) {
    int edges = 0;
    auto intAt = [&](int n) {
        int32_t v = 0;
        return kx_GetObjectInt(o, n, &v) == 0 ? v : 0;
    };
    if (o->type == KX_TYPE_BLENDSURF2) edges = intAt(5) & 0xF;
    if (o->type == KX_TYPE_SUPERBLEND)
        for (int e = 0; e < 4; ++e)
            if (intAt(5 + e) > 0) edges |= 1 << e;
    int corners = 0;
    if (edges & (1 | 8)) corners |= 1;
    if (edges & (1 | 2)) corners |= 2;
    if (edges & (2 | 4)) corners |= 4;
    if (edges & (4 | 8)) corners |= 8;
    return corners;
}

double tableExtent(const s_Array *P, int nu, int nv) {
    double lo[3], hi[3];
    for (int c = 0; c < 3; ++c)
        lo[c] = hi[c] = kx::A3(P, 0, 0, c + 1);
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], kx::A3(P, i, j, c + 1));
                hi[c] = std::max(hi[c], kx::A3(P, i, j, c + 1));
            }
    return ((hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2])) / 3.0;
}

// The twist at the corners of the table. Where the patch meets a flagged
// edge it is zero. Elsewhere a blend whose cross derivative grows like the
// inverse of the distance from its corner (BlendCtr's bump, the edge terms
// of BlendSurf2 and SuperBlend) leaves a difference twist of about 1/h =
// 1e5 times its size, which the bicubic cell spreads over the corner cell:
// such a twist, far from the corner cell's own differences of the first
// derivatives and large enough to move the cell's points, gives way to
// those differences. The result: the corners (bits as zeroTwistCorners)
// whose difference twist showed that growth.
int settleCornerTwists(kx_OBJ o, SurfaceExt *s) {
    s_Array *H = &s->hermite;
    const s_Array *U = &s->uList, *V = &s->vList;
    const int mu = U->upper[0], mv = V->upper[0];
    if (mu < 1 || mv < 1) return 0;
    const int zeroed = zeroTwistCorners(o);
    int singular = 0;
    const double size = tableExtent(&s->table, s->table.upper[0] - 1, s->table.upper[1] - 1);
    const struct {
        int i, j, ni, nj;
    } corners[4] = {{0, 0, 1, 1}, {mu, 0, mu - 1, 1}, {mu, mv, mu - 1, mv - 1}, {0, mv, 1, mv - 1}};
    for (int k = 0; k < 4; ++k) {
        const auto &c = corners[k];
        double *tw = hermiteNode(H, c.i, c.j, 3);
        const double hu = kx::A1(U, c.ni) - kx::A1(U, c.i), hv = kx::A1(V, c.nj) - kx::A1(V, c.j);
        if (hu == 0.0 || hv == 0.0) continue;
        const double *su0 = hermiteNode(H, c.i, c.j, 1), *su1 = hermiteNode(H, c.i, c.nj, 1),
                     *sv0 = hermiteNode(H, c.i, c.j, 2), *sv1 = hermiteNode(H, c.ni, c.j, 2);
        double own[3], gap = 0, ownLen = 0;
        for (int x = 0; x < 3; ++x) {
            own[x] = 0.5 * ((su1[x] - su0[x]) / hv + (sv1[x] - sv0[x]) / hu);
            gap += (tw[x] - own[x]) * (tw[x] - own[x]);
            ownLen += own[x] * own[x];
        }
        gap = std::sqrt(gap);
        // The largest weight of a twist in a bicubic cell is (4/27)^2 hu hv.
        const double moves = gap * (16.0 / 729.0) * std::fabs(hu * hv);
        const bool grows = moves > 1e-4 * size && gap > 10.0 * (std::sqrt(ownLen) + size);
        if (grows) singular |= 1 << k;
        for (int x = 0; x < 3; ++x)
            tw[x] = (zeroed & (1 << k)) ? 0.0 : (grows ? own[x] : tw[x]);
    }
    return singular;
}

// The bicubic point at (a, b) in [0, 1]^2 of the Hermite cell whose low
// corner is entry (i, j).
void cellPointAt(s_Array *H, const s_Array *U, const s_Array *V, int i, int j, double a, double b,
                 double p[3]) {
    const double hu = kx::A1(U, i + 1) - kx::A1(U, i), hv = kx::A1(V, j + 1) - kx::A1(V, j);
    auto basis = [](double t, double h, double w[4]) {
        const double t2 = t * t, t3 = t2 * t;
        w[0] = 2 * t3 - 3 * t2 + 1;
        w[1] = (t3 - 2 * t2 + t) * h;
        w[2] = -2 * t3 + 3 * t2;
        w[3] = (t3 - t2) * h;
    };
    double wu[4], wv[4];
    basis(a, hu, wu);
    basis(b, hv, wv);
    p[0] = p[1] = p[2] = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int q = 0; q < 4; ++q) {
            // Rows: (u node, u kind), columns: (v node, v kind).
            const double *g = hermiteNode(H, i + r / 2, j + q / 2, (r % 2) + 2 * (q % 2));
            for (int x = 0; x < 3; ++x)
                p[x] += wu[r] * wv[q] * g[x];
        }
}

// A blend whose twist grows like 1/h at a corner has no tangent plane there
// (its tangent depends on the direction of approach), and a profile that
// rises like v^1.5 from an edge (Blister's) has no second derivative there:
// no bicubic cell follows either, and the cell at such a corner or edge
// misses the surface by a fixed fraction of its width. The remedy is
// narrower cells: the halvings of the end cell of a list that bring its
// gap, measured against the surface at two points of the cell, within a
// quarter of the chord-height tolerance (0.00125 of the size). The cells
// measured: the corner cells whose twist shows that growth, and the cells
// at the middle of each edge, in one evaluation. The result: per end of
// the lists (u = 0, u = 1, v = 0, v = 1) the number of halvings, all zero
// when the ends follow the surface.
std::array<int, 4> endHalvings(kx_OBJ o, SurfaceExt *s, int singular) {
    std::array<int, 4> halvings{0, 0, 0, 0};
    const s_Array *U = &s->uList, *V = &s->vList;
    const int mu = U->upper[0], mv = V->upper[0];
    const double tol = 0.25 * 0.00125 * tableExtent(&s->table, s->table.upper[0] - 1, s->table.upper[1] - 1);
    if (mu < 1 || mv < 1 || tol <= 0.0) return halvings;
    // Per direction the cells measured (first, middle, last) and the
    // parameters: in the first cell at 0.25 and 0.5 of it, in the middle
    // cell at 0.5, in the last cell at 0.5 and 0.75.
    const int cu[3] = {0, mu / 2 < mu ? mu / 2 : 0, mu - 1}, cv[3] = {0, mv / 2 < mv ? mv / 2 : 0, mv - 1};
    const double f[5] = {0.25, 0.5, 0.5, 0.5, 0.75};
    auto cellOf = [](const int cell[3], int q) { return cell[q < 2 ? 0 : (q == 2 ? 1 : 2)]; };
    auto fill = [&](const s_Array *L, const int cell[3], s_Array *out) {
        kx_Redim(out, 1, 0, 4);
        for (int q = 0; q < 5; ++q) {
            const int c = cellOf(cell, q);
            kx::A1(out, q) = kx::A1(L, c) + f[q] * (kx::A1(L, c + 1) - kx::A1(L, c));
        }
    };
    kx::ScopedArray Ua(kx_ARRAY_REAL), Va(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
    fill(U, cu, &Ua);
    fill(V, cv, &Va);
    if (kx_Redim(&R, 3, 0, 4, 0, 4, 1, 3) != 0 || !evalSurface(o, &Ua, &Va, &R)) return halvings;
    // The gap at measured point (a, b) (indices into the five parameters).
    auto gap = [&](int a, int b) {
        double p[3], d = 0;
        cellPointAt(&s->hermite, U, V, cellOf(cu, a), cellOf(cv, b), f[a], f[b], p);
        for (int x = 0; x < 3; ++x)
            d += (p[x] - kx::A3(&R, a, b, x + 1)) * (p[x] - kx::A3(&R, a, b, x + 1));
        return std::sqrt(d);
    };
    // The gap shrinks with the cell's width.
    auto count = [&](double worst) {
        return worst > tol ? std::min(10, int(std::ceil(std::log2(worst / tol)))) : 0;
    };
    auto raise = [&](int end, int n) { halvings[size_t(end)] = std::max(halvings[size_t(end)], n); };
    // The singular corners (the points nearer the corner first), both ways.
    const struct {
        int a[2], b[2], endU, endV;
    } corners[4] = {
        {{0, 1}, {0, 1}, 0, 2}, {{4, 3}, {0, 1}, 1, 2}, {{4, 3}, {4, 3}, 1, 3}, {{0, 1}, {4, 3}, 0, 3}};
    for (int k = 0; k < 4; ++k) {
        if (!((singular >> k) & 1)) continue;
        const auto &c = corners[k];
        const int n = count(std::max(gap(c.a[0], c.b[0]), gap(c.a[1], c.b[1])));
        raise(c.endU, n);
        raise(c.endV, n);
    }
    // The middles of the edges, across them, where they miss more than twice
    // as far as the middle cell of the table (a table that is coarse
    // throughout gains nothing from narrower end cells), down to the middle
    // cell's gap.
    const double inner = gap(2, 2);
    auto edge = [&](double worst) {
        return worst > 2 * inner ? count(worst * tol / std::max(tol, inner)) : 0;
    };
    raise(0, edge(std::max(gap(0, 2), gap(1, 2))));
    raise(1, edge(std::max(gap(4, 2), gap(3, 2))));
    raise(2, edge(std::max(gap(2, 0), gap(2, 1))));
    raise(3, edge(std::max(gap(2, 4), gap(2, 3))));
    return halvings;
}

// A Hermite list with entries added at the halvings of its first cell
// (from its low end) and of its last cell (from its high end).
void addHalvings(s_Array *list, int low, int high) {
    const int lo = list->lower[0], hi = list->upper[0];
    if (hi - lo < 1 || (low == 0 && high == 0)) return;
    std::vector<double> x;
    for (int i = lo; i <= hi; ++i)
        x.push_back(kx::A1(list, i));
    const double first = x[0], w0 = x[1] - x[0], last = x.back(), w1 = x.back() - x[x.size() - 2];
    // Steps of a square root of 2: each cell about 0.3 of its distance from
    // the corner wide, narrow enough for the cells off the corner (where the
    // surface is smooth at the scale of that distance) to follow it too.
    for (int k = 1; k <= 2 * low; ++k)
        x.push_back(first + w0 * std::pow(0.5, 0.5 * k));
    for (int k = 1; k <= 2 * high; ++k)
        x.push_back(last - w1 * std::pow(0.5, 0.5 * k));
    std::stable_sort(x.begin(), x.end());
    kx_Redim(list, 1, 0, int(x.size()) - 1);
    for (size_t i = 0; i < x.size(); ++i)
        kx::A1(list, int(i)) = x[i];
}

// The middle of every cell of a table built by differences, measured
// against the surface in one evaluation: a profile the bicubic cannot follow
// between its nodes (a relabel that turns fast, a bump whose slope turns
// within a cell, a profile without a second derivative at an edge) misses
// there. Each list interval (u or v) that holds a cell missing by more than
// half the chord-height tolerance (0.00125 of the size) gets an entry at its
// middle; a cell already narrowed answers for its slopes as well, so its
// share of the tolerance shrinks with its width against a grid cell. A list
// stops growing at its cap (its last index). The result: whether an entry
// was added; false as well when the evaluation fails (the table then stands
// as built).
bool splitMissingCells(kx_OBJ o, SurfaceExt *s, int capU, int capV, int singular) {
    const s_Array *U = &s->uList, *V = &s->vList;
    const int mu = U->upper[0], mv = V->upper[0];
    const int nu = s->table.upper[0] - 1, nv = s->table.upper[1] - 1;
    const double tol = 0.5 * 0.00125 * tableExtent(&s->table, nu, nv);
    if (mu < 1 || mv < 1 || tol <= 0.0) return false;
    // The cells of non-zero width in each direction (a doubled entry marks a
    // break, with no cell between its copies).
    auto cells = [](const s_Array *L, int m) {
        std::vector<int> c;
        for (int i = 0; i < m; ++i)
            if (kx::A1(L, i + 1) > kx::A1(L, i)) c.push_back(i);
        return c;
    };
    const std::vector<int> cu = cells(U, mu), cv = cells(V, mv);
    if (cu.empty() || cv.empty()) return false;
    kx::ScopedArray Um(kx_ARRAY_REAL), Vm(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
    kx_Redim(&Um, 1, 0, int(cu.size()) - 1);
    kx_Redim(&Vm, 1, 0, int(cv.size()) - 1);
    for (size_t a = 0; a < cu.size(); ++a)
        kx::A1(&Um, int(a)) = 0.5 * (kx::A1(U, cu[a]) + kx::A1(U, cu[a] + 1));
    for (size_t b = 0; b < cv.size(); ++b)
        kx::A1(&Vm, int(b)) = 0.5 * (kx::A1(V, cv[b]) + kx::A1(V, cv[b] + 1));
    if (kx_Redim(&R, 3, 0, int(cu.size()) - 1, 0, int(cv.size()) - 1, 1, 3) != 0 ||
        !evalSurface(o, &Um, &Vm, &R))
        return false;
    std::vector<char> splitU(cu.size(), 0), splitV(cv.size(), 0);
    for (size_t a = 0; a < cu.size(); ++a)
        for (size_t b = 0; b < cv.size(); ++b) {
            double p[3], d = 0;
            cellPointAt(&s->hermite, U, V, cu[a], cv[b], 0.5, 0.5, p);
            for (int x = 0; x < 3; ++x)
                d += (p[x] - kx::A3(&R, int(a), int(b), x + 1)) * (p[x] - kx::A3(&R, int(a), int(b), x + 1));
            // A narrowed cell answers for its slopes too: a gap that is
            // fine for its points is one over its width in its derivatives,
            // so it is held to its share of a grid cell.
            const double wu = (kx::A1(U, cu[a] + 1) - kx::A1(U, cu[a])) * nu,
                         wv = (kx::A1(V, cv[b] + 1) - kx::A1(V, cv[b])) * nv;
            // Not so within two grid cells of a corner without a tangent
            // plane (bits as zeroTwistCorners), whose gap only halves with
            // the cell: those cells answer for their points alone.
            const double ua = kx::A1(U, cu[a]), ub = kx::A1(U, cu[a] + 1), va = kx::A1(V, cv[b]),
                         vb = kx::A1(V, cv[b] + 1);
            const bool lowU = ub <= 2.0 / nu, highU = ua >= 1.0 - 2.0 / nu, lowV = vb <= 2.0 / nv,
                       highV = va >= 1.0 - 2.0 / nv;
            const bool corner = (lowU && lowV && (singular & 1)) || (highU && lowV && (singular & 2)) ||
                                (highU && highV && (singular & 4)) || (lowU && highV && (singular & 8));
            if (std::sqrt(d) > tol * (corner ? 1.0 : std::min(1.0, std::min(wu, wv))))
                splitU[a] = splitV[b] = 1;
        }
    auto split = [](s_Array *L, const std::vector<int> &c, const std::vector<char> &flag, int cap) {
        if (L->upper[0] - L->lower[0] >= cap) return false;
        std::vector<double> x;
        for (int i = L->lower[0]; i <= L->upper[0]; ++i)
            x.push_back(kx::A1(L, i));
        const size_t before = x.size();
        for (size_t k = 0; k < c.size(); ++k)
            if (flag[k]) x.push_back(0.5 * (kx::A1(L, c[k]) + kx::A1(L, c[k] + 1)));
        if (x.size() == before) return false;
        std::stable_sort(x.begin(), x.end());
        kx_Redim(L, 1, 0, int(x.size()) - 1);
        for (size_t i = 0; i < x.size(); ++i)
            kx::A1(L, int(i)) = x[i];
        return true;
    };
    const bool su = split(&s->uList, cu, splitU, capU);
    const bool sv = split(&s->vList, cv, splitV, capV);
    return su || sv;
}

constexpr int kSplitRounds = 6;

// For each grid node 0..n of one direction, its entry in the Hermite list
// (at a doubled entry the left side is taken); a node the list misses keeps
// entry 0.
std::vector<int> gridEntries(const s_Array *list, int n, bool *complete) {
    std::vector<int> idx(size_t(n) + 1, 0);
    int j = 0;
    for (int i = list->lower[0]; i <= list->upper[0] && j <= n; ++i)
        if (std::fabs(kx::A1(list, i) - double(j) / n) <= 1e-9) idx[size_t(j++)] = i;
    if (complete) *complete = j == n + 1;
    return idx;
}

// Derivative tables at the grid nodes, from the Hermite table.
void derivativeTables(SurfaceExt *s, int nu, int nv) {
    const std::vector<int> iu = gridEntries(&s->uList, nu, nullptr), iv = gridEntries(&s->vList, nv, nullptr);
    // The Hermite table [0..mu][0..mv][0..3][1..3] and the derivative tables
    // [0..nu][0..nv][1..3] are dense.
    const double *H = static_cast<const double *>(s->hermite.data);
    const size_t hRow = size_t(s->hermite.upper[1] + 1) * 12;
    double *du = static_cast<double *>(s->uDer.data), *dv = static_cast<double *>(s->vDer.data),
           *duv = static_cast<double *>(s->uvDer.data);
    for (int i = 0; i <= nu; ++i) {
        const double *row = H + size_t(iu[size_t(i)]) * hRow;
        for (int j = 0; j <= nv; ++j, du += 3, dv += 3, duv += 3) {
            const double *h = row + size_t(iv[size_t(j)]) * 12;
            for (int c = 0; c < 3; ++c) {
                du[c] = h[3 + c];
                dv[c] = h[6 + c];
                duv[c] = h[9 + c];
            }
        }
    }
}

// The second-order grid evaluation runs over blocks of Hermite rows whose
// work array [0..rows-1][0..mv][0..5][1..3] stays in the core's cache: the
// copies out of it then cost no pass over main memory, and the only repeated
// work is the v basis once per block. The array is kept per thread from one
// tabulation to the next (no allocation, no zero fill, no page faults).
constexpr size_t kBlockBytes = size_t(1) << 20;
constexpr size_t kKeptScratchBytes = size_t(16) << 20;

s_Array *hermiteScratch(int rows, int mv) {
    thread_local kx::ScopedArray scratch(kx_ARRAY_REAL);
    s_Array *R = scratch.get();
    if (R->nDim == 4 && R->lower[0] == 0 && R->upper[0] == rows - 1 && R->lower[1] == 0 &&
        R->upper[1] == mv && R->lower[2] == 0 && R->upper[2] == 5 && R->lower[3] == 1 && R->upper[3] == 3)
        return R;
    return kx_Redim(R, 4, 0, rows - 1, 0, mv, 0, 5, 1, 3) == 0 ? R : nullptr;
}

// One node of the Hermite table (S, Su, Sv, Suv) from one node of the
// second-order evaluation (S, Su, Sv, Suu, Suv, Svv). The Hermite table is
// written once and read much later: on aligned storage the node goes out
// with streaming stores, which spare reading the old contents into cache
// (for tables well beyond the core's cache; small ones stay cached).
constexpr size_t kStreamedBytes = size_t(4) << 20;

bool canStream(const double *h, size_t bytes) {
#ifdef __SSE2__
    return bytes >= kStreamedBytes && (reinterpret_cast<std::uintptr_t>(h) & 15) == 0;
#else
    (void)h;
    (void)bytes;
    return false;
#endif
}

inline void copyHermiteNode(const double *r, double *h, bool streamed) {
#ifdef __SSE2__
    if (streamed) {
        _mm_stream_pd(h, _mm_loadu_pd(r));
        _mm_stream_pd(h + 2, _mm_loadu_pd(r + 2));
        _mm_stream_pd(h + 4, _mm_loadu_pd(r + 4));
        _mm_stream_pd(h + 6, _mm_loadu_pd(r + 6));
        _mm_stream_pd(h + 8, _mm_set_pd(r[12], r[8]));
        _mm_stream_pd(h + 10, _mm_loadu_pd(r + 13));
        return;
    }
#endif
    (void)streamed;
    std::memcpy(h, r, 9 * sizeof(double));
    h[9] = r[12];
    h[10] = r[13];
    h[11] = r[14];
}

void streamFence() {
#ifdef __SSE2__
    _mm_sfence();
#endif
}

// The Hermite table and the derivative tables from the exact form: a
// second-order grid evaluation over the Hermite lists, whose nodes are
// copied (S, Su, Sv, Suv of S, Su, Sv, Suu, Suv, Svv) into the Hermite table
// and, at the grid nodes, into the derivative tables in the same pass.
bool hermiteFromNurb(SurfaceExt *s, int nu, int nv) {
    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), Ub(kx_ARRAY_REAL);
    kx::CopyReals(&U, &s->uList);
    kx::CopyReals(&V, &s->vList);
    // Each side of a break is evaluated on its own side.
    for (s_Array *L : {&U, &V})
        for (int i = L->lower[0] + 1; i <= L->upper[0]; ++i)
            if (kx::A1(L, i) == kx::A1(L, i - 1)) {
                kx::A1(L, i - 1) -= 1e-12;
                kx::A1(L, i) += 1e-12;
            }
    const int mu = U.a.upper[0], mv = V.a.upper[0];
    const size_t rowBytes = size_t(mv + 1) * 18 * sizeof(double);
    const int rows = int(std::max<size_t>(1, std::min<size_t>(size_t(mu) + 1, kBlockBytes / rowBytes)));
    s_Array *R = hermiteScratch(rows, mv);
    if (!R) return false;
    bool completeU = false, completeV = false;
    const std::vector<int> iu = gridEntries(&s->uList, nu, &completeU),
                           iv = gridEntries(&s->vList, nv, &completeV);
    // The grid node of each list entry, -1 for the entries no node takes.
    std::vector<int> rowOf(size_t(mu) + 1, -1), colOf(size_t(mv) + 1, -1);
    for (int i = 0; i <= nu; ++i)
        rowOf[size_t(iu[size_t(i)])] = i;
    for (int j = 0; j <= nv; ++j)
        colOf[size_t(iv[size_t(j)])] = j;
    const bool fused = completeU && completeV;
    // Per node R holds the kinds S, Su, Sv, Suu, Suv, Svv and the table
    // S, Su, Sv, Suv, three coordinates each; all tables are dense.
    double *h = static_cast<double *>(s->hermite.data);
    double *du = static_cast<double *>(s->uDer.data), *dv = static_cast<double *>(s->vDer.data),
           *duv = static_cast<double *>(s->uvDer.data);
    const size_t derRow = size_t(nv + 1) * 3;
    const bool streamed = canStream(h, size_t(mu + 1) * size_t(mv + 1) * 12 * sizeof(double));
    bool ok = true;
    for (int a0 = 0; a0 <= mu && ok; a0 += rows) {
        const int count = std::min(rows, mu + 1 - a0);
        ok = kx_Redim(&Ub, 1, 0, count - 1) == 0;
        if (!ok) break;
        std::memcpy(Ub.a.data, static_cast<const double *>(U.a.data) + a0, size_t(count) * sizeof(double));
        ok = kx_NURBSurfEval(&s->rep.nurb, &Ub, &V, 2, R, nullptr, nullptr) == 0;
        if (!ok) break;
        const double *r = static_cast<const double *>(R->data);
        for (int a = a0; a < a0 + count; ++a) {
            const int gi = fused ? rowOf[size_t(a)] : -1;
            for (int b = 0; b <= mv; ++b, r += 18, h += 12) {
                copyHermiteNode(r, h, streamed);
                const int gj = gi >= 0 ? colOf[size_t(b)] : -1;
                if (gj < 0) continue;
                const size_t at = size_t(gi) * derRow + size_t(gj) * 3;
                for (int c = 0; c < 3; ++c) {
                    du[at + size_t(c)] = r[3 + c];
                    dv[at + size_t(c)] = r[6 + c];
                    duv[at + size_t(c)] = r[12 + c];
                }
            }
        }
    }
    if (streamed) streamFence();
    if (size_t(rows) * rowBytes > kKeptScratchBytes) kx_Redim(R, 0);
    if (ok && !fused) derivativeTables(s, nu, nv);
    return ok;
}

int closureOf(const s_Array *t, int nu, int nv, double tol) {
    int mask = 3;
    for (int j = 0; j <= nv && (mask & 1); ++j)
        for (int c = 1; c <= 3; ++c)
            if (std::fabs(kx::A3(t, 0, j, c) - kx::A3(t, nu, j, c)) > tol) mask &= ~1;
    for (int i = 0; i <= nu && (mask & 2); ++i)
        for (int c = 1; c <= 3; ++c)
            if (std::fabs(kx::A3(t, i, 0, c) - kx::A3(t, i, nv, c)) > tol) mask &= ~2;
    return mask;
}

// What a surface's evaluation does once its tables stand: the box of the
// table, the display chain of the net, the closure and the type's finish.
int surfaceAfterTables(kx_OBJ o, SurfaceExt *s, int nu, int nv, const TypeEvaluators &ev) {
    o->flags |= KXOF_VALID;
    o->flags &= ~uint32_t(KXOF_EVALUATING);
    resetBox(o);
    {
        BoxLanes lanes(o);
        surfaceBox(&s->table, nu, nv, lanes);
        lanes.store(o);
    }
    if (auto build = evalServices().surfaceNetChain) build(o);
    s->closure = uint8_t(closureOf(&s->table, nu, nv, 1e-8 * kx_GetObjectSize(o)));
    if (ev.finishSurface && !ev.finishSurface(o)) {
        o->flags &= ~uint32_t(KXOF_VALID);
        return 0;
    }
    return 1;
}

// Whether a table has the block of the bounds [lo..nu][lo..nv][1..3] (lo
// -1 for the point table, 0 for a derivative table).
bool tableStands(const s_Array *a, int lo, int nu, int nv) {
    return a->nDim == 3 && a->data && a->lower[0] == lo && a->upper[0] == nu && a->lower[1] == lo &&
           a->upper[1] == nv && a->lower[2] == 1 && a->upper[2] == 3;
}

int surfaceEvaluate(kx_OBJ o) {
    SurfaceExt *s = surfExt(o);
    TypeEvaluators &ev = evaluatorsOf(o->type);
    if (!ev.surface) return unserved(o);
    // The type's own records (a trimmed surface's boundary) are made afresh
    // by its finish. One still held here (an evaluation after a failed one,
    // with no clearing between) goes now: the finish carries over what they
    // hold only for refinishSurface, which keeps the tables they belong to.
    if (ev.releaseSurface) ev.releaseSurface(o);
    if (s->rep.valid) kx_Assert("this->NURBRep.valid == FALSE", "kxobject", __LINE__);
    int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
    if (!kx_SurfDivn(o, 1, &ud, &us, &vd, &vs, &fifth)) return 0;
    const int nu = ud * us, nv = vd * vs;
    // The point table and the three derivative tables are counted against
    // the budget now, in this order, whatever is made later: a table whose
    // bounds stand keeps its block; a derivative table without one is
    // counted owed, its block made below or, from an exact form, when it
    // is first asked for.
    s->owed = 0;
    s->nu = nu;
    s->nv = nv;
    // A failed evaluation keeps no tables: what they held is neither this
    // shape nor defined (an earlier shape's values, or memory never
    // written), and the object's stream would carry it.
    auto failed = [s]() {
        for (s_Array *a : {&s->table, &s->uDer, &s->vDer, &s->uvDer})
            releaseKeptTable(a);
        for (s_Array *a : {&s->hermite, &s->uList, &s->vList})
            kx_Redim(a, 0);
        return 0;
    };
    if (!tableStands(&s->table, -1, nu + 1, nv + 1) &&
        redimKeptTable(&s->table, {-1, nu + 1, -1, nv + 1, 1, 3})) {
        kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
        return failed();
    }
    for (s_Array *d : {&s->uDer, &s->vDer, &s->uvDer})
        if (!tableStands(d, 0, nu, nv) && reserveKeptTable(d, {0, nu, 0, nv, 1, 3})) {
            kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
            return failed();
        }
    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL);
    if (kx_Redim(&U, 1, -1, nu + 1) != 0 || kx_Redim(&V, 1, -1, nv + 1) != 0) {
        kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
        return failed();
    }
    fillParamList(1, 0.0, 1.0, &U);
    fillParamList(1, 0.0, 1.0, &V);
    int ok = evalSurface(o, &U, &V, &s->table);
    if (ok && ev.collectBreaks) ok = ev.collectBreaks(o);
    if (ok) {
        if (s->rep.valid && s->rep.exact) {
            // The exact form answers the queries; it makes the derivative
            // tables and the Hermite data when they are first asked for.
            for (s_Array *d : {&s->uDer, &s->vDer, &s->uvDer})
                dropKeptBlock(d);
            for (s_Array *a : {&s->hermite, &s->uList, &s->vList})
                kx_Redim(a, 0);
            s->owed = kOwedDerivatives | kOwedLists;
            return surfaceAfterTables(o, s, nu, nv, ev);
        }
        hermiteList(nu, &s->uBreaks, &s->uList);
        hermiteList(nv, &s->vBreaks, &s->vList);
        const int mu = s->uList.upper[0], mv = s->vList.upper[0];
        for (s_Array *d : {&s->uDer, &s->vDer, &s->uvDer})
            if (!tableStands(d, 0, nu, nv) && redimKeptTable(d, {0, nu, 0, nv, 1, 3})) {
                kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
                return failed();
            }
        // Both Hermite paths write every node: a table of the same shape is
        // reused as it stands.
        const s_Array *H = &s->hermite;
        ok =
            (H->nDim == 4 && H->lower[0] == 0 && H->upper[0] == mu && H->lower[1] == 0 && H->upper[1] == mv &&
             H->lower[2] == 0 && H->upper[2] == 3 && H->lower[3] == 1 && H->upper[3] == 3) ||
            kx_Redim(&s->hermite, 4, 0, mu, 0, mv, 0, 3, 1, 3) == 0;
        if (!ok) {
        } else if (s->rep.valid) {
            // A form that only approximates the surface may be replaced by
            // a closer one later: its tables are made now.
            ok = hermiteFromNurb(s, nu, nv);
        } else if (o->type == KX_TYPE_DEVSURF && hermiteOfDevSurf(o, s, nu)) {
            derivativeTables(s, nu, nv);
        } else {
            // The singular corners, or -1 when the evaluation fails.
            auto differences = [&]() {
                if (!hermiteByDifferences(o, s)) return -1;
                if (o->type == KX_TYPE_RBFILLET) uDerivativesFromPointTable(s);
                return settleCornerTwists(o, s);
            };
            const int singular = differences();
            ok = singular >= 0;
            const std::array<int, 4> n = ok ? endHalvings(o, s, singular) : std::array<int, 4>{0, 0, 0, 0};
            if (n[0] || n[1] || n[2] || n[3]) {
                addHalvings(&s->uList, n[0], n[1]);
                addHalvings(&s->vList, n[2], n[3]);
                ok = kx_Redim(&s->hermite, 4, 0, s->uList.upper[0], 0, s->vList.upper[0], 0, 3, 1, 3) == 0 &&
                     differences() >= 0;
            }
            // Then the cells that still miss the surface at their middles
            // are split, a few rounds at most, each list gaining three
            // entries a grid cell at most.
            const int capU = s->uList.upper[0] + 3 * nu + 8, capV = s->vList.upper[0] + 3 * nv + 8;
            for (int round = 0; ok && round < kSplitRounds && splitMissingCells(o, s, capU, capV, singular);
                 ++round)
                ok = kx_Redim(&s->hermite, 4, 0, s->uList.upper[0], 0, s->vList.upper[0], 0, 3, 1, 3) == 0 &&
                     differences() >= 0;
            if (ok) derivativeTables(s, nu, nv);
        }
    }
    if (!ok) return failed();
    return surfaceAfterTables(o, s, nu, nv, ev);
}

// ---- Solids (record 15) ----

void solidInit(kx_OBJ o) {
    visibleInit(o);
    auto *s = new (std::nothrow) SolidExt;
    if (s) kx_InitializeArray(&s->table, 1);
    o->ext = s;
}
void solidFree(kx_OBJ o) {
    if (SolidExt *s = solidExt(o)) {
        kx_Redim(&s->table, 0);
        delete s;
        o->ext = nullptr;
    }
    visibleFree(o);
}
int solidEvaluate(kx_OBJ o) {
    SolidExt *s = solidExt(o);
    TypeEvaluators &ev = evaluatorsOf(o->type);
    if (!ev.solid) return unserved(o);
    int d[7];
    if (!kx_SolidDivn(o, 1, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6])) return 0;
    const int a = d[0] * d[1], b = d[2] * d[3], c = d[4] * d[5];
    if (!(s->table.nDim == 4 && s->table.upper[0] == a + 1 && s->table.upper[1] == b + 1 &&
          s->table.upper[2] == c + 1) &&
        kx_Redim(&s->table, 4, -1, a + 1, -1, b + 1, -1, c + 1, 1, 3) != 0) {
        kx_SetObjectError(o, KX_ERR_TOO_MANY_SUBDIVISIONS);
        return 0;
    }
    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), W(kx_ARRAY_REAL);
    kx_Redim(&U, 1, -1, a + 1);
    kx_Redim(&V, 1, -1, b + 1);
    kx_Redim(&W, 1, -1, c + 1);
    fillParamList(1, 0.0, 1.0, &U);
    fillParamList(1, 0.0, 1.0, &V);
    fillParamList(1, 0.0, 1.0, &W);
    const int ok = evalSolid(o, &U, &V, &W, &s->table);
    if (!ok) return 0;
    resetBox(o);
    for (int i = 0; i <= a; ++i)
        for (int j = 0; j <= b; ++j)
            for (int k = 0; k <= c; ++k) {
                const double p[3] = {kx::A4(&s->table, i, j, k, 1), kx::A4(&s->table, i, j, k, 2),
                                     kx::A4(&s->table, i, j, k, 3)};
                growBox(o, p);
            }
    o->flags |= KXOF_VALID;
    return 1;
}

// ---- Mesh and topology records (16, 17, 25, 27) ----

void meshInit(kx_OBJ o) {
    visibleInit(o);
    auto *m = new (std::nothrow) MeshExt;
    if (m) kx_InitializeArray(&m->table, 1);
    o->ext = m;
}
void meshFree(kx_OBJ o) {
    if (MeshExt *m = meshExt(o)) {
        if (m->data && m->freeData) m->freeData(m->data);
        kx_Redim(&m->table, 0);
        delete m;
        o->ext = nullptr;
    }
    visibleFree(o);
}

} // namespace

bool makeOwedSurfaceTables(kx_OBJ o, uint8_t which) {
    SurfaceExt *s = surfExt(o);
    if (which & kOwedDerivatives) which |= kOwedLists; // the Hermite table is over the lists
    if (!s || !(s->owed & which)) return true;
    // The form stands as the evaluation left it while tables are owed (its
    // valid flag may have been taken away from it since, to withhold it
    // from the queries), the breaklines too: what is owed goes when they
    // are cleared or replaced.
    if (!kx_GetObjectValid(o) || s->rep.nurb.ctrlNet.nDim == 0) return false;
    const int nu = s->nu, nv = s->nv;
    if (s->owed & which & kOwedLists) {
        hermiteList(nu, &s->uBreaks, &s->uList);
        hermiteList(nv, &s->vBreaks, &s->vList);
        s->owed &= uint8_t(~kOwedLists);
    }
    if (s->owed & which & kOwedPoints) {
        // The grid of the evaluation, through the form's grid evaluation
        // that made the table then.
        kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL);
        if (kx_Redim(&U, 1, -1, nu + 1) != 0 || kx_Redim(&V, 1, -1, nv + 1) != 0 ||
            redimKeptTable(&s->table, {-1, nu + 1, -1, nv + 1, 1, 3}) != 0)
            return false;
        fillParamList(1, 0.0, 1.0, &U);
        fillParamList(1, 0.0, 1.0, &V);
        if (kx_NURBSurfEval(&s->rep.nurb, &U, &V, 0, &s->table, nullptr, nullptr) != 0) {
            dropKeptBlock(&s->table);
            return false;
        }
        s->owed &= uint8_t(~kOwedPoints);
    }
    if (s->owed & which & kOwedDerivatives) {
        if (s->uList.nDim != 1 || s->vList.nDim != 1) return false;
        const int mu = s->uList.upper[0], mv = s->vList.upper[0];
        for (s_Array *d : {&s->uDer, &s->vDer, &s->uvDer})
            if (redimKeptTable(d, {0, nu, 0, nv, 1, 3}) != 0) return false;
        if (kx_Redim(&s->hermite, 4, 0, mu, 0, mv, 0, 3, 1, 3) != 0 || !hermiteFromNurb(s, nu, nv)) {
            for (s_Array *d : {&s->uDer, &s->vDer, &s->uvDer})
                dropKeptBlock(d);
            kx_Redim(&s->hermite, 0);
            return false;
        }
        s->owed &= uint8_t(~kOwedDerivatives);
    }
    return true;
}

void dropFormTables(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o) || opsIndexOf(o) != KX_OPS_SURFACE ||
        (o->type != KX_TYPE_BSURF && o->type != KX_TYPE_NURBSURF && o->type != KX_TYPE_LTNURBSURF) ||
        !(o->flags & KXOF_VALID) ||
        (o->flags & KXOF_EVALUATING))
        return;
    SurfaceExt *s = surfExt(o);
    if (!s || !(s->owed & kOwedDerivatives) || !s->rep.valid || !s->rep.exact || s->table.nDim != 3) return;
    dropKeptBlock(&s->table);
    s->owed |= kOwedPoints;
}

} // namespace kxi

extern "C" void kxt_DropFormTables(kx_OBJ o) { kxi::dropFormTables(o); }

namespace kxi {

SnakePart *snakeOf(CurveExt *c) {
    static SnakePart none;
    return c->snake ? c->snake : &none;
}

NURBSRepCurve *repOf(CurveExt *c) {
    if (!c->repPart) {
        c->repPart = new (std::nothrow) RepPart;
        if (!c->repPart) return nullptr;
        kx_InitializeNURBSRepCurve(&c->repPart->rep);
    }
    return &c->repPart->rep;
}

int curveRelabel(kx_OBJ o, kx_OBJ *support) {
    RelabelMemo &m = relabelMemo;
    if (!o || o != m.owner) return kx_GetObjectRelabel(o, support);
    if (!m.known) {
        m.answer = kx_GetObjectRelabel(o, &m.relabel);
        m.known = true;
    }
    if (support) *support = m.relabel;
    return m.answer;
}

void offerExactCurveForm(kx_OBJ o, NURBCurve *form) {
    dropOfferedForm();
    offeredForm.owner = o;
    offeredForm.form = *form;
    kx_InitializeNURBCurve(form);
}

PPPart *ppPartOf(CurveExt *c) {
    if (!c->pp) {
        c->pp = new (std::nothrow) PPPart;
        c->ppValid = 0;
        if (c->pp) kx_InitializePPSpline(&c->pp->pp);
    }
    return c->pp;
}

int opsIndexOf(kx_OBJ o) {
    if (!o) return -1;
    if (o->type == KX_TYPE_NONE) return KX_OPS_BASE;
    const TypeRec *r = typeRec(o->type);
    return r ? r->ops : -1;
}
bool isCurveRecord(int rec) {
    return rec == KX_OPS_CURVE || rec == KX_OPS_SNAKE || (rec >= KX_OPS_ARC && rec <= KX_OPS_PROC_SNAKE);
}
bool isSnakeRecord(int rec) {
    return rec == KX_OPS_SNAKE || rec == KX_OPS_POLY_SNAKE || rec == KX_OPS_PROC_SNAKE;
}
bool isSurfaceRecord(int rec) {
    return rec == KX_OPS_SURFACE || rec == KX_OPS_TRIMSURF || rec == KX_OPS_DEVSURF;
}
bool isPointRecord(int rec) {
    return (rec >= KX_OPS_POINT && rec <= KX_OPS_SEED) || rec == KX_OPS_MESH_MAGNET ||
           rec == KX_OPS_MESH_RING;
}

void installClassOps() {
    constexpr int32_t size = int32_t(sizeof(tagKX_OBJ));
    auto set = [](int rec, void (*init)(kx_OBJ), void (*fr)(kx_OBJ), void (*cl)(kx_OBJ), int (*ev)(kx_OBJ)) {
        s_ClassOps *ops = mutableClassOpsRecord(rec);
        *ops = s_ClassOps{size, init, fr, cl, ev, nullptr};
    };
    set(KX_OPS_GRAPH, graphInit, graphFree, graphClear, graphEvaluate);
    set(KX_OPS_TABLE_CHAIN, visibleInit, visibleFree, visibleClear, chainEvaluate);
    set(KX_OPS_FRAME, extInit<FrameExt>, extFree<FrameExt>, visibleClear, frameEvaluate);
    for (int rec : {KX_OPS_POINT, KX_OPS_BEAD, KX_OPS_MAGNET, KX_OPS_RING, KX_OPS_SEED, KX_OPS_MESH_MAGNET,
                    KX_OPS_MESH_RING})
        set(rec, extInit<PointExt>, extFree<PointExt>, pointClear, pointEvaluate);
    for (int rec : {KX_OPS_CURVE, KX_OPS_ARC, KX_OPS_BSPLINE_CURVE, KX_OPS_POLY_CURVE, KX_OPS_PROC_CURVE})
        set(rec, curveInit, curveFree, curveClear, curveEvaluate);
    for (int rec : {KX_OPS_SNAKE, KX_OPS_POLY_SNAKE, KX_OPS_PROC_SNAKE})
        set(rec, curveInit, curveFree, curveClear, snakeEvaluate);
    for (int rec : {KX_OPS_SURFACE, KX_OPS_TRIMSURF, KX_OPS_DEVSURF})
        set(rec, surfaceInit, surfaceFree, surfaceClear, surfaceEvaluate);
    set(KX_OPS_SOLID, solidInit, solidFree, visibleClear, solidEvaluate);
    for (int rec : {KX_OPS_COMPSURF, KX_OPS_BREPSOLID, KX_OPS_TRIMESH, KX_OPS_MESH_SNAKE})
        set(rec, meshInit, meshFree, visibleClear, chainEvaluate);
    runEvaluatorInstallers();
}

int refinishSurface(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o) || !isSurfaceRecord(opsIndexOf(o)) || o->error != 0 || o->deps.count > 0 ||
        !(o->flags & KXOF_VALID) || (o->flags & KXOF_EVALUATING))
        return -1;
    SurfaceExt *s = surfExt(o);
    const TypeEvaluators &ev = evaluatorsOf(o->type);
    // A surface with an exact form would take it afresh in its evaluation.
    if (!s || !ev.surface || s->rep.valid || (ev.releaseSurface && !ev.finishSurface)) return -1;
    int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
    if (!kx_SurfDivn(o, 1, &ud, &us, &vd, &vs, &fifth)) return -1;
    const int nu = ud * us, nv = vd * vs;
    if (!(s->table.nDim == 3 && s->table.upper[0] == nu + 1 && s->table.upper[1] == nv + 1)) return -1;
    // The clearing, all but the tables, break lines and Hermite lists the
    // evaluation would make again the same.
    baseClear(o);
    if (o->flags & KXOF_IN_RTREE) rtreeRemoveObject(o);
    resetBox(o);
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
    kx_RedimSDAI(&s->edgeFlags, 0);
    kx_RedimSDAI(&s->mcReversals, 0);
    // The records of the type's own (a trimmed surface's boundary and
    // triangulation) are left to its finish, which releases them first and
    // may keep what depends on the base alone.
    // The evaluation from its tables on, then what a forced evaluation does
    // with its outcome.
    return concludeEvaluation(o, surfaceAfterTables(o, s, nu, nv, ev));
}

} // namespace kxi

extern "C" TableChain *kx_MakeFrameTableChain(kx_OBJ o) {
    using namespace kxi;
    if (!o || kx_IsSystemObject(o) || opsIndexOf(o) != KX_OPS_FRAME || !o->ext) return nullptr;
    FrameExt *f = frameExt(o);
    if (!evalFrame(o, f->origin, f->axes)) return nullptr;
    return frameChain(o, f);
}
