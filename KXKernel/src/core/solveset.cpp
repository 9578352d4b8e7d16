// SolveSet solver: free objects whose reals may vary and pairs of slave
// objects that must agree (a real equal to a real, a point on a surface or a
// plane). A damped Newton iteration with a forward-difference Jacobian moves
// the free reals until every pair's residual is below the non-dimensional
// tolerance; a numerical failure puts the free objects back where they were.
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/class_records.h"
#include "core/clearances.h"
#include "core/cycle_guard.h"
#include "core/evaluators.h"
#include "core/kx_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/formula.h"
#include "kxkernel/minimise.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/solvers.h"
#include "kxkernel/undo.h"
#include "math/linear_solvers_util.h"
#include "math/work_progress.h"

using kx::A1;
using kx::A2;

namespace {

constexpr int kMaxIterations = 29;
constexpr int kJacobianEvery = 5;
constexpr const char *kSourceName = "solvnode";

const char *const kMessages[] = {
    "",
    "Insufficient slave objects.",
    "Invalid type for free object.",
    "Odd slave must be real or point.",
    "Even slave object is in wrong class.",
    "Real slave units don't match.",
    "Duplicate free objects.",
    "singular equations",
    "failed to converge",
    "object evaluation failed",
    "clearance calculation failed",
};

// The free-object types: how many reals vary (from the first) and whether
// the finite-difference step scales with the model's size.
enum class Step { Model, Fixed, VariableLength };
struct FreeType {
    int type;
    int dof;
    Step step;
};
const FreeType kFreeTypes[] = {
    {KX_TYPE_VARIABLE, 1, Step::VariableLength},
    {KX_TYPE_ABSPOINT, 3, Step::Model},
    {KX_TYPE_OFFSETPT, 1, Step::Model},
    {KX_TYPE_TANPOINT, 1, Step::Model},
    {KX_TYPE_XPLANE, 1, Step::Model},
    {KX_TYPE_YPLANE, 1, Step::Model},
    {KX_TYPE_ZPLANE, 1, Step::Model},
    {KX_TYPE_ABSBEAD, 1, Step::Fixed},
    {KX_TYPE_ABSRING, 1, Step::Fixed},
    {KX_TYPE_ABSMAGNET, 2, Step::Fixed},
    {KX_TYPE_ABSSEED, 3, Step::Fixed},
};

const FreeType *freeTypeOf(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o)) return nullptr;
    for (const FreeType &t : kFreeTypes)
        if (o->type == t.type) return &t;
    return nullptr;
}

bool isRealSlave(kx_OBJ o) { return o && kx_GetObjectSubClass(o) == 'f'; }

bool isPointSlave(kx_OBJ o) {
    if (!o) return false;
    switch (kx_GetObjectSubClass(o)) {
    case 'p':
    case 'e':
    case 'm':
    case 'r':
    case 'S':
        return true;
    default:
        return false;
    }
}

struct Pair {
    kx_OBJ odd;
    kx_OBJ even;
    bool real;
};

struct Dof {
    kx_OBJ obj;
    int index;    // which real of the object
    double start; // value when the solve began
    double delta; // finite-difference step
    double scale; // largest step of one iteration
    bool read;    // whether its starting value could be read
};

// Checks the list and splits it into free objects and pairs; nothing is
// changed. 0 or a validation code.
int validate(const SDAH *list, std::vector<kx_OBJ> &frees, std::vector<Pair> &pairs, int &k) {
    frees.clear();
    pairs.clear();
    k = 0;
    const int n = list ? list->count : 0;
    int nFree = 0;
    for (int i = 0; i < n; ++i) {
        kx_OBJ e = list->data[i];
        for (int j = 0; j < i; ++j)
            if (list->data[j] == e) return kx_SOLVE_DUPLICATE_FREE;
        const FreeType *t = freeTypeOf(e);
        if (!t) return kx_SOLVE_BAD_FREE_TYPE;
        frees.push_back(e);
        k += t->dof;
        const int after = n - i - 1;
        if (after < 2 * k) return kx_SOLVE_FEW_SLAVES;
        if (after == 2 * k) {
            nFree = i + 1;
            break;
        }
    }
    for (int j = 0; j < k; ++j) {
        kx_OBJ odd = list->data[nFree + 2 * j];
        kx_OBJ even = list->data[nFree + 2 * j + 1];
        if (isRealSlave(odd)) {
            if (!isRealSlave(even)) return kx_SOLVE_BAD_EVEN_CLASS;
            s_UnitDimensions dims{};
            if (kx_GetRealUnitDimensions(odd, &dims) != 0 || !kx_CheckRealUnitDimensions(even, dims))
                return kx_SOLVE_UNITS_DIFFER;
            pairs.push_back({odd, even, true});
        } else if (isPointSlave(odd)) {
            const int c = even ? kx_GetObjectClass(even) : 0;
            if (c != KX_CLASS_SURFACE && c != KX_CLASS_PLANE && c != KX_CLASS_FRAME)
                return kx_SOLVE_BAD_EVEN_CLASS;
            pairs.push_back({odd, even, false});
        } else {
            return kx_SOLVE_BAD_ODD_SLAVE;
        }
    }
    return 0;
}

// Evaluates every pair and writes its residual into f (0-based). Every slave
// is made valid first, then the residuals are formed. 0, or the code of the
// first failure: an object that cannot be evaluated, or a clearance that
// cannot be found. A pair never keeps an older residual. met, when given,
// gets the residual each pair is met within: 1e-6, or the values' rounding
// (1e-12 of the larger) where that is more (a volume in cubic millimetres).
int residuals(const std::vector<Pair> &pairs, std::vector<double> &f, std::vector<double> *met = nullptr) {
    const size_t k = pairs.size();
    std::vector<double> oddValue(k, 0.0), evenValue(k, 0.0);
    std::vector<std::array<double, 3>> points(k, {0.0, 0.0, 0.0});
    for (size_t j = 0; j < k; ++j) {
        const Pair &p = pairs[j];
        if (p.real) {
            if (!kx_GetRealValue(p.odd, &oddValue[j])) return kx_SOLVE_EVAL_FAILED;
        } else if (!kxi::evalPoint(p.odd, points[j].data())) {
            return kx_SOLVE_EVAL_FAILED;
        }
        if (!kx_ForceValidTable(p.even)) return kx_SOLVE_EVAL_FAILED;
    }
    for (size_t j = 0; j < k; ++j) {
        const Pair &p = pairs[j];
        double r = 0.0;
        if (p.real) {
            if (!kx_GetRealValue(p.even, &evenValue[j])) return kx_SOLVE_EVAL_FAILED;
            r = oddValue[j] - evenValue[j];
            if (!std::isfinite(r)) return kx_SOLVE_EVAL_FAILED;
            if (met)
                (*met)[j] = std::fmax(kx_NONDIM_TOL,
                                      1e-12 * std::fmax(std::fabs(oddValue[j]), std::fabs(evenValue[j])));
        } else {
            const bool ok = kx_GetObjectClass(p.even) == KX_CLASS_SURFACE
                                ? kxi::clearancePointSurface(p.odd, points[j].data(), p.even, &r) == 0
                                : kxi::clearancePointPlane(points[j].data(), p.even, &r);
            if (!ok || !std::isfinite(r)) return kx_SOLVE_CLEARANCE_FAILED;
        }
        f[j] = r;
    }
    return 0;
}

double currentValue(const Dof &d) {
    double v = d.start;
    kx_GetObjectReal(d.obj, d.index, &v);
    return v;
}

void writeMessage(char *message, int code) {
    if (message && code > 0 && code <= kx_SOLVE_CLEARANCE_FAILED)
        std::snprintf(message, kx_SOLVE_MESSAGE_SIZE, "%s", kMessages[code]);
    if (message && code == KX_ERR_EVALUATION_STOPPED)
        std::snprintf(message, kx_SOLVE_MESSAGE_SIZE, "%s", "stopped before it finished");
}

// The damped Newton iteration over prepared degrees of freedom and pairs.
// 0, a numerical code (7 to 10), or KX_ERR_EVALUATION_STOPPED when the
// host's progress record asked to stop.
int iterate(std::vector<Dof> &dofs, const std::vector<Pair> &pairs, const SDAH *between) {
    const int k = int(dofs.size());
    if (k == 0) return 0;
    // Each evaluation of the residuals measures every pair: the pairs
    // measured are the work counted for the host's progress record.
    kxi::ProgressMeter meter(size_t(1) << 12);
    kx::ScopedArray lu, perm(kx_ARRAY_INT), rhs;
    if (kx_Redim(&lu, 2, 1, k, 1, k) != 0 || kx_Redim(&perm, 1, 1, k) != 0 || kx_Redim(&rhs, 1, 1, k) != 0)
        return kx_SOLVE_SINGULAR;
    std::vector<double> f(size_t(k), 0.0), fp(size_t(k), 0.0), now(size_t(k), 0.0), met(size_t(k), kx_NONDIM_TOL);
    for (int i = 1;; ++i) {
        if (meter.add(size_t(k))) return KX_ERR_EVALUATION_STOPPED;
        if (const int rc = residuals(pairs, f, &met)) return rc;
        bool converged = true;
        for (int m = 0; m < k; ++m)
            converged = converged && std::fabs(f[size_t(m)]) < met[size_t(m)];
        if (converged) return 0;
        if (i > kMaxIterations) return kx_SOLVE_NO_CONVERGENCE;
        for (int m = 0; m < k; ++m)
            now[size_t(m)] = currentValue(dofs[size_t(m)]);
        if (i % kJacobianEvery == 1) {
            for (int m = 0; m < k; ++m) {
                const Dof &d = dofs[size_t(m)];
                kx_SetObjectReal(d.obj, d.index, now[size_t(m)] + d.delta);
                kx_InvalidateObjects(between);
                const int rc = residuals(pairs, fp);
                kx_SetObjectReal(d.obj, d.index, now[size_t(m)]);
                if (rc) return rc;
                if (meter.add(size_t(k))) return KX_ERR_EVALUATION_STOPPED;
                for (int j = 0; j < k; ++j) {
                    const double g = (fp[size_t(j)] - f[size_t(j)]) / d.delta;
                    if (!std::isfinite(g)) return kx_SOLVE_SINGULAR;
                    A2(&lu, j + 1, m + 1) = g;
                }
            }
            double parity = 0.0;
            if (kx_LUDecomp(k, &lu, &perm, &parity) != 0) return kx_SOLVE_SINGULAR;
        }
        for (int j = 0; j < k; ++j)
            A1(&rhs, j + 1) = f[size_t(j)];
        kx_LUBacksub(k, &lu, &perm, &rhs);
        for (int m = 0; m < k; ++m) {
            const double dx = A1(&rhs, m + 1);
            if (!std::isfinite(dx)) return kx_SOLVE_SINGULAR;
        }
        for (int m = 0; m < k; ++m) {
            const Dof &d = dofs[size_t(m)];
            const double dx = A1(&rhs, m + 1), q = dx / d.scale;
            kx_SetObjectReal(d.obj, d.index, now[size_t(m)] - dx / std::sqrt(1.0 + q * q));
        }
        kx_InvalidateObjects(between);
    }
}

} // namespace

extern "C" {

int kx_Solve(kx_MODEL model, const SDAH *list, char *message) {
    std::vector<kx_OBJ> frees;
    std::vector<Pair> pairs;
    int k = 0;
    int code = validate(list, frees, pairs, k);
    if (code != 0) {
        writeMessage(message, code);
        return code;
    }

    // Degrees of freedom, free object by free object, reals in order. The
    // targets the slaves must reach are made valid first, so that the model's
    // size counts them even when nothing of the model was drawn yet (the
    // first evaluation after a model is read): the step must scale with the
    // geometry, in millimetres as in metres. Their failures are the
    // iterations' to report. A model still without a size steps as a model of
    // size 1, so that the difference quotient never divides by zero.
    for (const Pair &p : pairs)
        if (p.even && !kx_TestObjectFlag(p.even, KXOF_EVALUATING)) kx_ForceValidTable(p.even);
    double size = model ? kx_GetModelSize(model) : 0.0;
    if (!(size > 0.0) || !std::isfinite(size)) size = 1.0;
    std::vector<Dof> dofs;
    for (kx_OBJ o : frees) {
        const FreeType *t = freeTypeOf(o);
        double delta = 0.001;
        if (t->step == Step::Model) delta = 0.001 * size;
        if (t->step == Step::VariableLength) {
            s_UnitDimensions dims{};
            if (kx_GetRealUnitDimensions(o, &dims) == 0 && dims.power[KXUD_L] == 1) delta = 0.001 * size;
        }
        for (int r = 0; r < t->dof; ++r) {
            double v = 0.0;
            const bool read = kx_GetObjectReal(o, r, &v) == 0;
            if (!read) code = kx_SOLVE_EVAL_FAILED; // the object lacks the real to vary
            dofs.push_back({o, r, v, delta, 100.0 * delta, read});
        }
    }

    SDAH freeSet{0, nullptr}, slaveSet{0, nullptr}, between{0, nullptr};
    for (kx_OBJ o : frees)
        kx_AppendToSDAH(&freeSet, o);
    for (const Pair &p : pairs) {
        kx_AppendToSDAH(&slaveSet, p.odd);
        kx_AppendToSDAH(&slaveSet, p.even);
    }
    kx_GetIntermediateObjects(&freeSet, &slaveSet, 1, &between);

    if (code == 0) code = iterate(dofs, pairs, &between);

    if (code >= kx_SOLVE_SINGULAR)
        for (const Dof &d : dofs)
            if (d.read) kx_SetObjectReal(d.obj, d.index, d.start);
    for (kx_OBJ o : frees)
        kx_InvalidateObjectAndDependencies(o);
    for (int i = 0; i < between.count; ++i) {
        kx_OBJ o = between.data[i];
        if (!kx_TestObjectFlag(o, KXOF_EVALUATING)) kx_ForceValidTable(o);
    }
    writeMessage(message, code);
    kx_RedimSDAH(&freeSet, 0);
    kx_RedimSDAH(&slaveSet, 0);
    kx_RedimSDAH(&between, 0);
    return code;
}

int kx_NFreeObjects(kx_OBJ solveSet) {
    if (!solveSet || solveSet->type != KX_TYPE_SOLVESET) return 0;
    int32_t n = 0;
    if (kx_GetObjectInt(solveSet, 1, &n) != 0) return 0;
    return n;
}

kx_OBJ kx_FindFreeObjectSolveSet(kx_OBJ obj) {
    if (!obj) return nullptr;
    for (int i = 0; i < obj->deps.count; ++i) {
        kx_OBJ s = obj->deps.data[i];
        if (!s || s->type != KX_TYPE_SOLVESET) continue;
        const int nFree = kx_NFreeObjects(s);
        const int nSups = kx_NSupports(s);
        for (int p = 0; p < nSups; ++p) {
            kx_OBJ sup = nullptr;
            kx_GetObjectSup(s, p, &sup);
            if (sup != obj) continue;
            if (p < nFree) return s; // its first place is among the free objects
            break;
        }
    }
    return nullptr;
}

int kx_SolveSolveSet(kx_OBJ solveSet) {
    if (!solveSet) return kx_SOLVE_BAD_FREE_TYPE;
    SDAH list{0, nullptr};
    const int nSups = kx_NSupports(solveSet);
    for (int p = 0; p < nSups; ++p) {
        kx_OBJ sup = nullptr;
        kx_GetObjectSup(solveSet, p, &sup);
        kx_AppendToSDAH(&list, sup);
    }
    std::vector<kx_OBJ> frees;
    std::vector<Pair> pairs;
    int k = 0;
    const int err = validate(&list, frees, pairs, k);
    if (err != 0) kx_Assert("err == 0", kSourceName, __LINE__);
    const int declared = kx_NFreeObjects(solveSet);
    if (err == 0 && int(frees.size()) != declared) kx_Assert("nfo == ival", kSourceName, __LINE__);

    // Mark the free objects being varied so that their evaluators start no
    // further solve; only the marks set here are taken off again.
    std::vector<kx_OBJ> marked;
    for (kx_OBJ o : frees)
        if (!kx_TestObjectFlag(o, KXOF_SOLVING)) {
            kx_SetObjectFlag(o, KXOF_SOLVING, 1);
            marked.push_back(o);
        }
    const int rc = kx_Solve(solveSet->model, &list, nullptr);
    // A solve stopped by the host is no fault of the set.
    if (rc != 0 && rc != KX_ERR_EVALUATION_STOPPED) kx_Assert("err == 0", kSourceName, __LINE__);
    for (kx_OBJ o : marked)
        kx_SetObjectFlag(o, KXOF_SOLVING, 0);
    if (rc == 0) kx_SetObjectFlag(solveSet, KXOF_VALID, 1);
    kx_RedimSDAH(&list, 0);
    return rc;
}

int kx_SolveFreeObjectSolveSet(kx_OBJ obj) {
    if (!obj || kx_TestObjectFlag(obj, KXOF_SOLVING)) return 0;
    kx_OBJ s = kx_FindFreeObjectSolveSet(obj);
    if (!s) return 0;
    // The evaluator of obj asks for the solve as it starts: the solve
    // evaluates obj itself at every trial value (marked as being solved, so
    // that no further solve starts), and the evaluation under way resumes
    // with the solved values once it ends.
    kxi::EvaluationPause pause(obj);
    // The solve sets reals while an object is evaluated. Inside the host's
    // transaction (an edit that evaluates) they are journalled there and
    // undone with it; outside any transaction (drawing, a query) they are
    // not journalled at all: they are derived again by the next evaluation,
    // and journalling them outside a transaction would shut the journal
    // down, while a transaction of their own would empty the redo journal
    // after every undo that leaves a set to solve again.
    kx_MODEL m = kx_GetObjectModel(s);
    const bool outside = m && !kx_UndoIsTransacting(m);
    const bool wasSuspended = outside && kxi::undoSuspend(m);
    const int rc = kx_SolveSolveSet(s);
    if (outside) kxi::undoRestore(m, wasSuspended);
    if (rc != 0) kx_SetObjectError(s, rc == KX_ERR_EVALUATION_STOPPED ? rc : KX_ERR_SOLVESET);
    return rc;
}

} // extern "C"
