// Object lists (members directly or through a list selection, flattening of
// nested lists) and the solid dispatcher with its trilinear table path.
#include <cmath>
#include <vector>

#include "eval/point_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

namespace kxi {

namespace {

enum { TBL_SOLIDS = 32 };

void range(const s_Array *a, double *lo, double *hi) {
    *lo = 1e308;
    *hi = -1e308;
    for (int i = a->lower[0]; i <= a->upper[0]; ++i) {
        *lo = std::fmin(*lo, kx::A1(a, i));
        *hi = std::fmax(*hi, kx::A1(a, i));
    }
}

// Cell index and fraction of x in a table of n intervals with one extra
// step beyond each end.
void cellOf(double x, int n, int *i, double *f) {
    int c = int(std::trunc(n * x));
    if (c < -1) c = -1;
    if (c > n) c = n;
    *i = c;
    *f = n * x - c;
}

int interpSolidTable(kx_OBJ solid, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out) {
    if (solid == kx_DEFAULTOBJECT || solid == kx_INVALIDOBJECT) {
        kx_Assert("solid is a model object", "kxpoints", __LINE__);
        return 0;
    }
    int N = 0, M = 0, L = 0;
    s_Array *t = kx_GetSolidTable(solid, &N, &M, &L);
    if (!t) return 0;
    for (int a = u->lower[0]; a <= u->upper[0]; ++a) {
        int i = 0;
        double f = 0;
        cellOf(kx::A1(u, a), N, &i, &f);
        for (int b = v->lower[0]; b <= v->upper[0]; ++b) {
            int j = 0;
            double g = 0;
            cellOf(kx::A1(v, b), M, &j, &g);
            for (int c = w->lower[0]; c <= w->upper[0]; ++c) {
                int k = 0;
                double h = 0;
                cellOf(kx::A1(w, c), L, &k, &h);
                for (int x = 1; x <= 3; ++x) {
                    double s = 0;
                    for (int corner = 0; corner < 8; ++corner) {
                        const int di = corner & 1, dj = (corner >> 1) & 1, dk = (corner >> 2) & 1;
                        const double wt = (di ? f : 1 - f) * (dj ? g : 1 - g) * (dk ? h : 1 - h);
                        if (wt != 0.0) s += wt * at4(t, i + di, j + dj, k + dk, x);
                    }
                    at4(out, a, b, c, x) = s;
                }
            }
        }
    }
    return 1;
}

// The evaluation of the records without computed state (lists, knot lists,
// relabels, solve sets). An LSList has a state to check: its selection. It
// reads the members of the list it selects while it is being evaluated, so
// that an index that selects nothing, a selected item that is not a list or
// a list that cannot be read is its own error.
int (*plainEvaluate)(kx_OBJ) = nullptr;

int evaluateWithoutState(kx_OBJ o) {
    if (o && !kx_IsSystemObject(o) && o->type == KX_TYPE_LSLIST) {
        SDAH members{0, nullptr};
        const int ok = evalObjectListMembers(o, &members, false);
        kx_RedimSDAH(&members, 0);
        if (!ok) {
            // Every failure leaves its code; one that set none is the list's
            // own failure.
            if (o->error == 0) kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
            return 0;
        }
    }
    return plainEvaluate ? plainEvaluate(o) : 1;
}

void installListEvaluation() {
    s_ClassOps *ops = mutableClassOpsRecord(KX_OPS_BASE);
    if (!ops || ops->evaluate == evaluateWithoutState) return;
    plainEvaluate = ops->evaluate;
    ops->evaluate = evaluateWithoutState;
}

const EvaluatorInstaller listEvaluation(kInstallBasic, installListEvaluation);

} // namespace

} // namespace kxi

using namespace kxi;

extern "C" {

int kx_EvalObjectList(kx_OBJ list, SDAH *members) { return kxi::evalObjectListMembers(list, members, false); }

} // extern "C"

namespace kxi {

int evalObjectListMembers(kx_OBJ list, SDAH *members, bool asHeld) {
    if (!list) return 0;
    kx_OBJ o = list;
    int rc = resolveSelection(list, 'q', Report::WhileEvaluating, &o);
    if (rc) return 0;
    {
        if (kx_IsSystemObject(o)) return 0;
        if (o->type == KX_TYPE_OBJECTLIST) {
            const int n = kx_NSupports(o);
            kx_RedimSDAH(members, n);
            for (int i = 0; i < n; ++i) {
                kx_OBJ held = nullptr;
                members->data[i] = !asHeld                                   ? supportOf(o, i)
                                   : kx_GetObjectUnrealSup(o, i, &held) == 0 ? held
                                                                             : nullptr;
            }
            return 1;
        }
        if (o->type == KX_TYPE_LSLIST) {
            kx_OBJ selected = nullptr;
            rc = kx_ResolveLSObjectStep(o, 'q', &selected);
            if (rc == 0) {
                if (selected == o)
                    rc = KX_ERR_PROGRAM_MATH;
                else if (evalObjectListMembers(selected, members, asHeld))
                    return 1;
                else
                    rc = kx_ReportSupportError(o, selected);
            }
        } else {
            rc = KX_ERR_PROGRAM_MATH;
        }
    }
    if (o->flags & KXOF_EVALUATING) kx_SetObjectError(o, rc);
    return 0;
}

} // namespace kxi

extern "C" {

int kx_ExpandObjectLists(SDAH *items, int repeat) {
    std::vector<kx_OBJ> out;
    std::vector<kx_OBJ> ancestors;
    // Each list is replaced by its members in their order, to one level or,
    // with repeat, until no list is left. A list met again inside its own
    // expansion (a list that holds itself, directly or through others)
    // contributes nothing further, so the expansion ends. Lists nested
    // deeper than kMostListDepth (a model file may nest them as deep as it
    // likes) stay lists: the walk's stack and its ancestor checks stay
    // bounded.
    constexpr int kMostListDepth = 256;
    auto expand = [&](auto &self, kx_OBJ it, int depth) -> void {
        const bool isList = it && !kx_IsSystemObject(it) && kx_GetObjectClass(it) == KX_CLASS_LIST;
        if (!isList || (depth > 0 && !repeat) || depth >= kMostListDepth) {
            out.push_back(it);
            return;
        }
        for (kx_OBJ a : ancestors)
            if (a == it) return;
        SDAH m{0, nullptr};
        if (kx_EvalObjectList(it, &m)) {
            ancestors.push_back(it);
            for (int i = 0; i < m.count; ++i)
                self(self, m.data[i], depth + 1);
            ancestors.pop_back();
        }
        kx_RedimSDAH(&m, 0);
    };
    const std::vector<kx_OBJ> in(items->data, items->data + items->count);
    for (kx_OBJ it : in)
        expand(expand, it, 0);
    kx_RedimSDAH(items, int(out.size()));
    for (size_t i = 0; i < out.size(); ++i)
        items->data[i] = out[i];
    return int(out.size());
}

int kx_InterpSolidTable(kx_OBJ solid, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out) {
    if (!solid || !u || !v || !w || !out || kx_GetObjectClass(solid) != KX_CLASS_SOLID) return 0;
    return interpSolidTable(solid, u, v, w, out);
}

int kx_Solid(kx_OBJ solid, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out) {
    kx_OBJ o = solid;
    if (!o || resolveSelection(solid, 'o', Report::Silent, &o) || kx_IsSystemObject(o)) return 0;
    kx_MODEL m = o->model;
    const bool tableAllowed =
        !(o->flags & KXOF_EVALUATING) && m && kx_GetUseEvalTable(m, TBL_SOLIDS) && !kx_NeedsAccurateEval(o);
    if (tableAllowed) {
        int N = 0, M = 0, L = 0;
        if (!kx_GetSolidTable(o, &N, &M, &L)) return 0;
        const s_Array *lists[3] = {u, v, w};
        const int counts[3] = {N, M, L};
        bool inside = true;
        for (int d = 0; d < 3; ++d) {
            double lo = 0, hi = 0;
            range(lists[d], &lo, &hi);
            const double band = 1.0 / counts[d] + 0.001;
            if (lo < -band || hi > 1.0 + band) inside = false;
        }
        if (inside) return interpSolidTable(o, u, v, w, out);
    }
    if (o->error == 0) {
        int d[7];
        if (!kx_SolidDivn(o, 1, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6])) return 0;
        if (!evaluatorsOf(o->type).solid) {
            // A solid type without an evaluator is not served.
            if (o->flags & KXOF_EVALUATING) kx_SetObjectError(o, KX_ERR_PROGRAM_MATH);
            return 0;
        }
        return evalSolid(o, u, v, w, out);
    }
    if (tableAllowed) kx_Assert("table path not allowed for a solid in error", "kxpoints", __LINE__);
    return 0;
}

} // extern "C"
