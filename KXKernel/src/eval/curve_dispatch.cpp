// The curve dispatcher: evaluation of any curve at a list of parameters.
// Inside the curve's own evaluation it runs the type's evaluator; for every
// other caller it answers from the caches (table copy, arc data,
// piecewise-polynomial form, exact NURB form, Hermite interpolation in the
// table) and evaluates directly only outside them. Also the convenience
// entry points, the shared helpers of the curve sources and the install
// function of the curve and graph types.
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/array_blocks.h"
#include "base/slab_pool.h"
#include "core/cycle_guard.h"
#include "core/evaluators.h"
#include "core/work_counts.h"
#include "eval/curve_evaluators.h"
#include "formula/formula_engine.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/formula.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

using namespace kxi;

namespace {

bool isFitType(int t) { return t == KX_TYPE_BFITCURVE || t == KX_TYPE_NUBFITCURVE; }

bool isSplineType(int t) {
    return t == KX_TYPE_BCURVE || t == KX_TYPE_CCURVE || t == KX_TYPE_MCURVE || t == KX_TYPE_XCURVE;
}

// The curve evaluator entry of the registry: the dispatcher itself, so that
// the class operation's table includes the relabel.
int curveEntry(kx_OBJ o, const s_Array *params, int d, s_Array *table) {
    return kx_Curve(o, params, 0, d, table);
}

// Chain rule of a relabel t = r(u) on rows computed at t: the first
// derivative C'r', the second C''r'^2 + C'r''.
void applyChainRule(s_Array *out, int lo, int hi, int nd, const s_Array *d1, const s_Array *d2,
                    int rowOf(int)) {
    for (int i = lo; i <= hi; ++i) {
        const int j = rowOf(i);
        const double r1 = kx::A1(d1, j), r2 = nd >= 2 ? kx::A1(d2, j) : 0.0;
        for (int c = out->lower[2]; c <= out->upper[2]; ++c) {
            const double c1 = kx::A3(out, i, 1, c);
            if (nd >= 2) kx::A3(out, i, 2, c) = kx::A3(out, i, 2, c) * r1 * r1 + c1 * r2;
            kx::A3(out, i, 1, c) = c1 * r1;
        }
    }
}

int sameRow(int i) { return i; }

void negateOdd(s_Array *out, int nd) {
    for (int i = out->lower[0]; i <= out->upper[0]; ++i)
        for (int d = 1; d <= nd; d += 2)
            for (int c = out->lower[2]; c <= out->upper[2]; ++c)
                kx::A3(out, i, d, c) = -kx::A3(out, i, d, c);
}

// Rows of a curve from the form its evaluation kept: the piecewise form of
// the spline types, else the exact NURB form (a fit's form is the curve
// itself, exact whatever its distance from the base: a table would smooth
// across its knots). 1 done, 0 failed, -1 when no kept form serves.
int keptFormRows(kx_OBJ o, const CurveExt *cx, const s_Array *params, int nd, s_Array *out) {
    if (isSplineType(o->type) && cx->pp && cx->ppValid) return kx_PPSplineEval(&cx->pp->pp, params, nd, out);
    if (cx->repPart && cx->repPart->rep.valid && (cx->repPart->rep.exact || isFitType(o->type)) && nd <= 1)
        return kx_NURBCurveEval(&cx->repPart->rep.nurb, params, nd, out, nullptr) == 0;
    return -1;
}

// Snakes asked for 3-D rows outside their own evaluation: the 3-D table.
int snakeAsCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    if (!kx_ForceValidTable(o)) return 0;
    CurveExt *c = curveExt(o);
    if (c->table.nDim != 3) return 0;
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        double p[3], m[3];
        if (!kx_CurveTablePoint(&c->table, &c->breaks, kx::A1(params, i), 1, p, m)) return 0;
        for (int k = 0; k < 3; ++k) {
            kx::A3(out, i, 0, k + 1) = p[k];
            if (nd >= 1) kx::A3(out, i, 1, k + 1) = m[k];
            for (int d = 2; d <= nd; ++d)
                kx::A3(out, i, d, k + 1) = 0.0;
        }
    }
    return 1;
}

} // namespace

namespace kxi::cv {

// Curve evaluators of later families, installed by type through
// registerCurveEvaluator.
namespace {
CurveFn registered[256] = {};
CurveFn registeredCurveEvaluator(int type) { return type >= 0 && type < 256 ? registered[type] : nullptr; }
} // namespace

// Curve evaluators of later families (derived curves).
void registerCurveEvaluator(int type, CurveFn f) {
    if (type < 0 || type >= 256) return;
    registered[type] = f;
    evaluatorsOf(type).curve = curveEntry;
}

int keptFormPoints(kx_OBJ o, const s_Array *params, s_Array *out) {
    // What kx_Curve(o, params, 0, 0, out) checks on its way to the kept
    // forms, in its order: no selection to resolve, a curve that is neither
    // in its evaluation nor failing its table, no snake, no relabel, no
    // arc data ahead of the forms.
    if (!o || o == kx_INVALIDOBJECT || o == kx_DEFAULTOBJECT || kx_IsSystemObject(o) ||
        o->type == KX_TYPE_LSOBJECT || params->nDim < 1 || params->kind != kx_ARRAY_REAL)
        return -1;
    if (kx_GetObjectClass(o) != 2 || evaluating(o) || o->error != 0 || !(o->flags & KXOF_VALID)) return -1;
    const char sub = kx_GetObjectSubClass(o);
    if (sub == 'N' || sub == 'n') return -1;
    kx_OBJ relabel = nullptr;
    kxi::curveRelabel(o, &relabel);
    if (relabel && relabel != kx_DEFAULTOBJECT && !kx_IsSystemObject(relabel)) return -1;
    const CurveExt *cx = curveExt(o);
    if (!cx || ((o->type == KX_TYPE_ARC || o->type == KX_TYPE_RADIUSARC) && cx->arcFlag && cx->arcData)) return -1;
    return keptFormRows(o, cx, params, 0, out);
}

CurveFn rawCurveEvaluator(int type) {
    // A registered evaluator takes the place of the basic one.
    if (CurveFn f = registeredCurveEvaluator(type)) return f;
    switch (type) {
    case KX_TYPE_LINE:
        return kx_EvalLineCurve;
    case KX_TYPE_ARC:
    case KX_TYPE_RADIUSARC:
        return kx_EvalArcCurve;
    case KX_TYPE_CONIC:
        return kx_EvalConic;
    case KX_TYPE_BCURVE:
    case KX_TYPE_CCURVE:
    case KX_TYPE_MCURVE:
    case KX_TYPE_XCURVE:
        return kx_EvalSplineCurve;
    case KX_TYPE_COPYCURVE:
        return kx_EvalCopyCurve;
    default:
        return nullptr;
    }
}

} // namespace kxi::cv

namespace kxi {

void installCurveEvaluators() {
    for (int t : {KX_TYPE_LINE, KX_TYPE_ARC, KX_TYPE_RADIUSARC, KX_TYPE_CONIC, KX_TYPE_BCURVE, KX_TYPE_CCURVE,
                  KX_TYPE_MCURVE, KX_TYPE_XCURVE, KX_TYPE_COPYCURVE})
        evaluatorsOf(t).curve = curveEntry;
    evaluatorsOf(KX_TYPE_ARC).prepare = cv::prepareArc;
    evaluatorsOf(KX_TYPE_RADIUSARC).prepare = cv::prepareArc;
    evaluatorsOf(KX_TYPE_ARC).stream = cv::streamArc;
    evaluatorsOf(KX_TYPE_RADIUSARC).stream = cv::streamArc;
    for (int t : {KX_TYPE_BCURVE, KX_TYPE_CCURVE, KX_TYPE_MCURVE, KX_TYPE_XCURVE})
        evaluatorsOf(t).prepare = cv::prepareSpline;
    for (int t : {9, 10}) {
        evaluatorsOf(t).graph = cv::graphEntry;
        evaluatorsOf(t).graphBreaks = cv::graphBreaksEntry;
    }
}

} // namespace kxi

extern "C" {

int kx_EvalCurveByType(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    if (!o) return 0;
    kxi::DirectEvaluationGuard guard(o);
    if (guard.cycle()) {
        errorIfEvaluating(o, KX_ERR_CYCLIC_DEPENDENCY);
        return 0;
    }
    countWork(KXW_EVALUATED_POINTS, uint64_t(params->upper[0] - params->lower[0] + 1));
    if (cv::CurveFn f = cv::rawCurveEvaluator(o->type)) return f(o, params, nd, out);
    // Types served by other components' evaluators.
    TypeEvaluators &ev = evaluatorsOf(o->type);
    if (ev.curve && ev.curve != curveEntry) return ev.curve(o, params, nd, out);
    errorIfEvaluating(o, KX_ERR_PROGRAM_MATH);
    return 0;
}

int kx_Curve(kx_OBJ o, const s_Array *params, int reversed, int nd, s_Array *out) {
    if (!o || o == kx_INVALIDOBJECT) return 0;
    if (params->nDim < 1) return 1; // nothing to evaluate
    if (resolveSelection(o, 'c', Report::WhileEvaluating, &o)) return 0;
    const int lo = params->lower[0], hi = params->upper[0];
    // A point-like object stands for a degenerate curve.
    if (o == kx_DEFAULTOBJECT || kx_GetObjectClass(o) != 2) {
        double p[3];
        if (!kx_EvalPoint(o, p)) return 0;
        for (int i = lo; i <= hi; ++i)
            for (int c = 1; c <= 3; ++c) {
                kx::A3(out, i, 0, c) = p[c - 1];
                for (int d = 1; d <= nd; ++d)
                    kx::A3(out, i, d, c) = 0.0;
            }
        return 1;
    }
    const char sub = kx_GetObjectSubClass(o);
    const bool ev = evaluating(o);
    if (!ev && !kx_ForceValidTable(o)) return 0;
    CurveExt *cx = curveExt(o);
    // The whole table: one copy.
    if (!ev && lo == -1 && !reversed && nd == 1 && cx && cx->table.nDim == 3) {
        int n = 0;
        if (kx_CurvDivn(o, 1, &n) && hi == n + 1 && kx_IsParamListUniform(params, 1) == n &&
            cx->table.upper[0] == n + 1 && kx::IsReal(out) && kx::SameBounds(out, &cx->table)) {
            kx::CopyRealContents(out, &cx->table);
            return 1;
        }
    }
    if (sub == 'N') { // mesh snakes: located on their mesh by the mesh family
        const auto meshSnake = evalServices().meshSnakeCurve;
        return meshSnake ? meshSnake(o, params, reversed, nd, out) : 0;
    }
    if (sub == 'n' && !ev) {
        if (nd > 1 || !kx_GetUseEvalTable(kx_GetObjectModel(o), 2) || kx_NeedsAccurateEval(o)) {
            // Tables switched off or accurate evaluation asked for: the
            // snake's (u, v) evaluated directly, carried to its surface.
            const int d = nd > 1 ? 1 : nd;
            KArray uv;
            kx_Redim(&uv, 3, lo, hi, 0, d, 1, 2);
            kx_OBJ host = nullptr;
            if (!kx_Snake(o, params, reversed, d, &host, &uv) || !host) return 0;
            if (!kx_XYZFromUVList(o, host, &uv, d, out)) return 0;
            for (int i = lo; i <= hi; ++i)
                for (int k = d + 1; k <= nd; ++k)
                    for (int c = 1; c <= 3; ++c)
                        kx::A3(out, i, k, c) = 0.0;
            return 1;
        }
        KArray p;
        kx::CopyReals(&p, params);
        if (reversed)
            for (int i = lo; i <= hi; ++i)
                kx::A1(&p, i) = 1.0 - kx::A1(&p, i);
        const int ok = snakeAsCurve(o, &p, nd, out);
        if (ok && reversed) negateOdd(out, nd);
        return ok;
    }
    kx_OBJ relabel = nullptr;
    kxi::curveRelabel(o, &relabel);
    const bool relabelled = relabel && relabel != kx_DEFAULTOBJECT && !kx_IsSystemObject(relabel);
    // The caller's parameters, reversed when asked, and the parameters
    // mapped through the relabel. Neither reversed nor relabelled, both are
    // the caller's list as it is: no copies.
    struct Lists {
        KArray caller, mapped, d1, d2; // d1, d2: the relabel's derivatives
    };
    const bool plain = !reversed && !relabelled && params->kind == kx_ARRAY_REAL;
    std::optional<Lists> lists;
    if (!plain) {
        lists.emplace();
        kx::CopyReals(&lists->caller, params);
        if (reversed)
            for (int i = lo; i <= hi; ++i)
                kx::A1(&lists->caller, i) = 1.0 - kx::A1(&lists->caller, i);
        kx::CopyReals(&lists->mapped, &lists->caller);
    }
    const s_Array *caller = plain ? params : &lists->caller.a;
    s_Array *mappedOwn = plain ? nullptr : &lists->mapped.a;
    const s_Array *mapped = plain ? params : mappedOwn;
    s_Array *d1 = plain ? nullptr : &lists->d1.a, *d2 = plain ? nullptr : &lists->d2.a;
    if (relabelled) {
        if (nd > 2) {
            // Orders above 2 through a relabel are not produced.
            errorIfEvaluating(o, KX_ERR_PROGRAM_MATH);
            return 0;
        }
        kx_Redim(d1, 1, lo, hi);
        kx_Redim(d2, 1, lo, hi);
        if (!kx_EvalRelabel2(relabel, nd, mappedOwn, d1, d2)) {
            errorIfEvaluating(o, kx_ReportSupportError(o, relabel));
            return 0;
        }
    }
    int ok = 1;
    bool done = false;
    if (!ev) {
        if ((o->type == KX_TYPE_ARC || o->type == KX_TYPE_RADIUSARC) && cx->arcFlag && cx->arcData) {
            kx_ArcDataPoints(static_cast<const kx_ArcData *>(cx->arcData), mapped, nd, out);
            done = true;
        } else if (const int kept = keptFormRows(o, cx, mapped, nd, out); kept >= 0) {
            ok = kept;
            done = true;
        } else if (nd <= 1 && kx_GetUseEvalTable(kx_GetObjectModel(o), 2) && !kx_NeedsAccurateEval(o)) {
            // Table path: inside the tabulated band Hermite interpolation,
            // outside it direct evaluation. Second derivatives are not in
            // the table, so such requests are evaluated directly below.
            int n = 0;
            if (!kx_CurvDivn(o, 1, &n) || n <= 0) return 0;
            const double low = -1.0 / n, high = 1.0 + 1.0 / n;
            std::vector<int> in, outside;
            for (int i = lo; i <= hi; ++i) {
                const double t = kx::A1(caller, i);
                (t < low || t > high ? outside : in).push_back(i);
            }
            if (!in.empty()) {
                KArray ip, ir;
                kx_Redim(&ip, 1, 1, int(in.size()));
                for (size_t j = 0; j < in.size(); ++j)
                    kx::A1(&ip, int(j) + 1) = kx::A1(caller, in[j]);
                kx_Redim(&ir, 3, 1, int(in.size()), 0, 1, 1, 3);
                ok = kx_CurveFromHermiteTable(o, &ip, nd, &ir);
                if (ok)
                    for (size_t j = 0; j < in.size(); ++j)
                        for (int d = 0; d <= nd; ++d)
                            for (int c = 1; c <= 3; ++c)
                                kx::A3(out, in[j], d, c) = kx::A3(&ir, int(j) + 1, d, c);
            }
            if (ok && !outside.empty()) {
                const int k = int(outside.size());
                KArray op, orr, od1, od2;
                kx_Redim(&op, 1, 1, k);
                kx_Redim(&od1, 1, 1, k);
                kx_Redim(&od2, 1, 1, k);
                for (int j = 0; j < k; ++j) {
                    kx::A1(&op, j + 1) = kx::A1(mapped, outside[size_t(j)]);
                    if (relabelled) {
                        kx::A1(&od1, j + 1) = kx::A1(d1, outside[size_t(j)]);
                        kx::A1(&od2, j + 1) = kx::A1(d2, outside[size_t(j)]);
                    }
                }
                kx_Redim(&orr, 3, 1, k, 0, nd, 1, 3);
                ok = kx_EvalCurveByType(o, &op, nd, &orr);
                if (ok) {
                    if (relabelled && nd > 0) applyChainRule(&orr, 1, k, nd, &od1, &od2, sameRow);
                    for (int j = 0; j < k; ++j)
                        for (int d = 0; d <= nd; ++d)
                            for (int c = 1; c <= 3; ++c)
                                kx::A3(out, outside[size_t(j)], d, c) = kx::A3(&orr, j + 1, d, c);
                }
            }
            if (!ok) kx_Assert("success", "curve", __LINE__);
            if (ok && reversed) negateOdd(out, nd);
            return ok;
        }
    }
    if (!done) {
        ok = kx_EvalCurveByType(o, mapped, nd, out);
        if (!ok) return 0;
    }
    if (ok && relabelled && nd > 0) applyChainRule(out, lo, hi, nd, d1, d2, sameRow);
    if (ok && reversed) negateOdd(out, nd);
    return ok;
}

int kx_EvalCurve(kx_OBJ o, const double *params, int n, int reversed, int nd, double *out) {
    if (n <= 0) return 1;
    // A copy of the parameters (the caller's may lie in a block that the
    // evaluation replaces), on the stack when short; kx_Curve only reads it.
    constexpr int kShort = 32;
    double shortCopy[kShort];
    int32_t bounds[2] = {0, n - 1};
    KArray p;
    if (n <= kShort) {
        std::memcpy(shortCopy, params, sizeof(double) * size_t(n));
        p.a.nDim = 1;
        p.a.lower = bounds;
        p.a.upper = bounds + 1;
        p.a.data = shortCopy;
    } else {
        kx_Redim(&p, 1, 0, n - 1);
        std::memcpy(p.a.data, params, sizeof(double) * size_t(n));
    }
    // The result block of this thread's last call comes back when it is
    // large enough (it is zeroed as a new one is); nested calls make their own.
    thread_local KArray spare;
    KArray r;
    std::swap(r.a, spare.a);
    const int32_t rlo[3] = {0, 0, 1}, rhi[3] = {n - 1, nd, 3};
    kxb::reshapeArrayBlock(&r.a, 3, rlo, rhi);
    const int ok = kx_Curve(o, &p, reversed, nd, &r);
    if (ok) std::memcpy(out, r.a.data, sizeof(double) * size_t(n) * size_t(nd + 1) * 3);
    if (n <= kShort) kx_InitializeArray(&p.a, kx_ARRAY_REAL); // not a heap block: nothing to free
    if (!spare.a.lower && kxb::slabOwns(r.a.lower)) std::swap(r.a, spare.a); // small blocks only
    return ok;
}

int kx_CurveLevel0(kx_OBJ o, const s_Array *params, int reversed, s_Array *out) {
    const int lo = params->lower[0], hi = params->upper[0];
    if (kx_Redim(out, 3, lo, hi, 0, 0, 1, 3) != 0) return 0;
    const int ok = kx_Curve(o, params, reversed, 0, out);
    // The same storage seen as [lo..hi][1..3].
    KArray tmp;
    kx::CopyReals(&tmp, out);
    if (kx_Redim(out, 2, lo, hi, 1, 3) != 0) return 0;
    std::memcpy(out->data, tmp.a.data, sizeof(double) * size_t(hi - lo + 1) * 3);
    return ok;
}

int kx_CurvePt(kx_OBJ o, double t, double point[3]) { return kx_EvalCurve(o, &t, 1, 0, 0, point); }

int kx_CurvePtLevel1(kx_OBJ o, double t, double point[3], double d1[3]) {
    double r[6];
    if (!kx_EvalCurve(o, &t, 1, 0, 1, r)) return 0;
    std::memcpy(point, r, sizeof(double) * 3);
    std::memcpy(d1, r + 3, sizeof(double) * 3);
    return 1;
}

int kx_CurvePtLevel2(kx_OBJ o, double t, double point[3], double d1[3], double d2[3]) {
    const double ts[3] = {t - 1e-6, t, t + 1e-6};
    double r[18];
    const int ok = kx_EvalCurve(o, ts, 3, 0, 1, r);
    if (ok)
        for (int c = 0; c < 3; ++c) {
            point[c] = r[6 + c];
            d1[c] = r[9 + c];
            d2[c] = (r[15 + c] - r[3 + c]) / 2e-6;
        }
    return ok;
}

int kx_EvalLine(kx_OBJ o, double origin[3], double direction[3]) {
    const double ts[2] = {0.0, 1.0};
    double r[6];
    if (!kx_EvalCurve(o, ts, 2, 0, 0, r)) return 1;
    for (int c = 0; c < 3; ++c) {
        origin[c] = r[c];
        direction[c] = r[3 + c] - r[c];
    }
    double len = 0;
    kx_Normalize3(direction, &len);
    // Ends apart by the rounding of their coordinates (1e-12 of the largest)
    // coincide: the direction between them is rounding only.
    double size = 0;
    for (int c = 0; c < 6; ++c)
        size = std::fmax(size, std::fabs(r[c]));
    return len < 1e-12 || !(len > 1e-12 * size) ? 2 : 0;
}

int kx_TabulateCurveDerivs(kx_OBJ o, int uniform, const s_Array *params, int reversed, kx_OBJ *host,
                           s_Array *out) {
    const int dim = out->upper[2];
    const bool snake = dim == 2;
    if (host) *host = nullptr;
    // Points and first derivatives at a list.
    auto eval = [&](const s_Array *p, s_Array *r) -> int {
        const int plo = p->lower[0], phi = p->upper[0];
        if (!snake) {
            kx_Redim(r, 3, plo, phi, 0, 1, 1, 3);
            return kx_Curve(o, p, reversed, 1, r);
        }
        KArray q;
        kx::CopyReals(&q, p);
        if (reversed)
            for (int i = plo; i <= phi; ++i)
                kx::A1(&q, i) = 1.0 - kx::A1(&q, i);
        kx_Redim(r, 3, plo, phi, 0, 1, 1, 2);
        if (!kx_ForceValidTable(o) || !kx_CurveFromHermiteTable(o, &q, 1, r)) return 0;
        if (host) *host = snakeOf(curveExt(o))->surface;
        if (reversed) negateOdd(r, 1);
        return 1;
    };
    const int lo = params->lower[0], hi = params->upper[0];
    if (!uniform) {
        const int k = hi - lo + 1;
        KArray p, r;
        kx_Redim(&p, 1, 1, 2 * k);
        for (int i = 0; i < k; ++i) {
            kx::A1(&p, 2 * i + 1) = kx::A1(params, lo + i);
            kx::A1(&p, 2 * i + 2) = kx::A1(params, lo + i) + 0.0001;
        }
        if (!eval(&p, &r)) return 0;
        for (int i = 0; i < k; ++i)
            for (int c = 1; c <= dim; ++c) {
                kx::A3(out, lo + i, 0, c) = kx::A3(&r, 2 * i + 1, 0, c);
                kx::A3(out, lo + i, 1, c) = kx::A3(&r, 2 * i + 1, 1, c);
                kx::A3(out, lo + i, 2, c) =
                    (kx::A3(&r, 2 * i + 2, 1, c) - kx::A3(&r, 2 * i + 1, 1, c)) / 0.0001;
            }
        return 1;
    }
    const int m = lo == -1 ? hi - 1 : hi;
    if (m <= 0) return 0;
    KArray p, r;
    kx_Redim(&p, 1, -1, m + 1);
    fillParamList(1, 0.0, 1.0, &p);
    if (!eval(&p, &r)) return 0;
    const int first = lo == -1 ? -1 : 0, last = lo == -1 ? m + 1 : m;
    for (int i = first; i <= last; ++i)
        for (int c = 1; c <= dim; ++c) {
            kx::A3(out, i, 0, c) = kx::A3(&r, i, 0, c);
            kx::A3(out, i, 1, c) = kx::A3(&r, i, 1, c);
            double s;
            if (i == -1)
                s = (4 * kx::A3(&r, 0, 1, c) - 3 * kx::A3(&r, -1, 1, c) - kx::A3(&r, 1, 1, c)) * m / 2;
            else if (i == m + 1)
                s = (3 * kx::A3(&r, m + 1, 1, c) + kx::A3(&r, m - 1, 1, c) - 4 * kx::A3(&r, m, 1, c)) * m / 2;
            else
                s = (kx::A3(&r, i + 1, 1, c) - kx::A3(&r, i - 1, 1, c)) * m / 2;
            kx::A3(out, i, 2, c) = s;
        }
    return 1;
}

} // extern "C"
