// Conforming to measured point sets and to measurements. The first moves
// model reals so that curves, surfaces or triangle meshes pass as close as
// possible to WireFrames or lists of points; the second moves them until
// measured quantities of the model (distances, coordinate differences, arc
// lengths, girths) reach their targets.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/conform_run.h"
#include "kxkernel/analysis.h"
#include "kxkernel/attributes.h"
#include "kxkernel/clearance.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/formula.h"
#include "kxkernel/mesh.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

namespace {

using kxc::Variable;

// ---- Conforming to point sets ----

// One variable line: up to three reals of an object driven by one unknown.
struct DrivenLine {
    // The unknown t sets real first + k to base[k] + scale[k] * t. The base values are read when
    // the control file is parsed, so t = 0 stands for the model as it was found.
    kx_OBJ obj = nullptr;
    int first = 0;   // first real driven (0-based)
    int count = 1;   // reals driven
    double scale[3] = {0, 0, 0};
    double base[3] = {0, 0, 0};
};

struct PointSetPair {
    kx_OBJ target = nullptr, points = nullptr;
    double weight = 1.0;
};

// What the solver's callback needs: unknown number i + 1 belongs to lines[i], and the pairs are
// the terms of the objective.
struct PointSetRun {
    std::vector<DrivenLine> lines;
    std::vector<PointSetPair> pairs;
};
// The solver calls back with just the array and the value, so the objective reaches its run
// through this pointer. While it is set, kx_ConformSurfacesToWF refuses a second, nested run.
PointSetRun *g_wf = nullptr;

// Moves the model to t and returns 1 with the weighted rms of the clearances, or 0 when the point
// cannot be evaluated, leaving *value alone. Clearances 2 and 4 with weights 1 and 3 give sqrt((4
// + 48) / 4), about 3.61.
int pointSetObjective(s_Array *t, double *value) {
    for (size_t i = 0; i < g_wf->lines.size(); ++i) {
        const DrivenLine &l = g_wf->lines[i];
        bool changed = false;
        for (int k = 0; k < l.count; ++k)
            changed |= kxc::setReal(l.obj, l.first + k, l.base[k] + l.scale[k] * kx::A1(t, int(i) + 1), 0.000001);
        // Dependants are invalidated once per line and only when a real moved by more than the
        // tolerance, so objects that did not change keep their evaluated tables.
        if (changed) kx_InvalidateObjectAndDependencies(l.obj);
    }
    double W = 0.0, S = 0.0;
    for (const PointSetPair &p : g_wf->pairs) {
        // Both tables must be valid before measuring. A shape that fails to evaluate makes this t
        // unusable for the solver rather than giving a false distance.
        if (!kx_ForceValidTable(p.target) || !kx_ForceValidTable(p.points)) return 0;
        kx_MODEL model = kx_GetObjectModel(p.target);
        const double c = kx_GetObjectType(p.points) == KX_TYPE_OBJECTLIST
                             ? kx_PointListClearance(model, p.points, p.target, nullptr)
                             : kx_WireFrameClearance(model, p.points, p.target, nullptr);
        if (c < 0) return 0; // the listing was stopped: this point cannot be measured
        W += p.weight;
        S += p.weight * c * c;
    }
    // Weights that sum to about zero would make the division meaningless, so the number of pairs
    // takes their place. With no pairs at all the value is 0.
    const double D = std::fabs(W) > 1e-12 ? W : double(g_wf->pairs.size());
    const double q = D != 0.0 ? S / D : 0.0;
    *value = q > 0.0 ? std::sqrt(q) : 0.0;
    return 1;
}

} // namespace

KX_EXTERN_C KXAPI int kx_ConformSurfacesToWF(kx_MODEL model, FILE *control, int *iterations, double *objective,
                                             s_SolveControl *progress, int method) {
    // Returns 1 for missing arguments, a run already active, an unreadable file or an unknown
    // object name; 2 is for a pair of unsuitable kinds.
    if (!model || !control || g_wf) return 1;
    kxc::ControlFile file;
    if (!file.read(control, 128)) return 1;
    PointSetRun run;
    // The reader counts sections separated by empty lines. The first section is passed over here,
    // and the single skip after it steps over the separating empty line, as is done again before
    // the pairs.
    for (int i = 0; i < file.count(0); ++i) file.skip();
    file.skip();
    for (int i = 0; i < file.count(1); ++i) {
        const kxc::Words w = file.next();
        if (w.size() < 3) kxc::assertShortLine("nt >= 3");
        DrivenLine l;
        l.obj = kx_GetObjectFromName(model, w.empty() ? "" : w[0].c_str());
        if (!l.obj) return 1;
        const int k = w.size() > 1 ? kxc::intOf(w[1]) : 0;
        // A line drives one real, or the first one to three; more than
        // three reals cannot be driven by one line.
        if (k < -3) return kx_CONFORM_BAD_VARIABLE;
        // Numbers in the file start at 1, and 0 is taken as 1: a 5 drives the real with index 4. A
        // negative number drives several: -3 drives reals 0, 1 and 2 with the scales in the next
        // three words.
        if (k >= 0) {
            l.first = std::max(k, 1) - 1;
            l.count = 1;
        } else {
            l.first = 0;
            l.count = -k;
        }
        // A scale missing from the line becomes 0, which leaves that real at its base value
        // whatever t is.
        for (int s = 0; s < l.count; ++s) l.scale[s] = size_t(s) + 2 < w.size() ? kxc::realOf(w[size_t(s) + 2]) : 0.0;
        for (int s = 0; s < l.count; ++s)
            if (kx_GetObjectReal(l.obj, l.first + s, &l.base[s]) != 0) return kx_CONFORM_BAD_VARIABLE;
        run.lines.push_back(l);
    }
    file.skip();
    for (int i = 0; i < file.count(2); ++i) {
        const kxc::Words w = file.next();
        if (w.size() < 2) kxc::assertShortLine("nt >=2");
        PointSetPair p;
        p.target = kx_GetObjectFromName(model, w.size() > 0 ? w[0].c_str() : "");
        p.points = kx_GetObjectFromName(model, w.size() > 1 ? w[1].c_str() : "");
        if (!p.target || !p.points) return 1;
        // The target must be a curve, surface or triangle mesh, and the points a wireframe or an
        // object list, because pointSetObjective chooses its measuring call from these types.
        const int c = kx_GetObjectClass(p.target), t = kx_GetObjectType(p.points);
        if ((c != KX_CLASS_CURVE && c != KX_CLASS_SURFACE && c != KX_CLASS_TRIMESH) ||
            (t != KX_TYPE_WIREFRAME && t != KX_TYPE_OBJECTLIST))
            return 2;
        if (w.size() > 2) p.weight = kxc::realOf(w[2]);
        run.pairs.push_back(p);
    }
    // The run lives on this stack frame, so the pointer must be cleared before returning. No
    // return may be added between here and the line that resets it.
    g_wf = &run;
    const double size = kxc::modelSize(model);
    const int n = int(run.lines.size());
    int evaluations = 0, code = 0;
    double value = 0.0;
    kx::ScopedArray t(kx_ARRAY_DOUBLE), steps(kx_ARRAY_DOUBLE), xi(kx_ARRAY_DOUBLE);
    // kx_Redim returns 0 on success, hence the negations.
    if (n > 0 && !kx_Redim(t.get(), 1, 1, n) && !kx_Redim(steps.get(), 1, 1, n) &&
        !kx_Redim(xi.get(), 2, 1, n, 1, n)) {
        // The search starts at t = 0, the model as found, with unit steps and the coordinate axes
        // as first directions.
        for (int j = 1; j <= n; ++j) {
            kx::A1(t.get(), j) = 0.0;
            kx::A1(steps.get(), j) = 1.0;
            for (int i = 1; i <= n; ++i) kx::A2(xi.get(), i, j) = i == j ? 1.0 : 0.0;
        }
        kxc::runSteps().assign(size_t(n), 1.0);
        // Method 1 selects the simplex search and any other value the direction-set search. The
        // tolerances are fractions of the model size, so they suit small and large models alike.
        if (method == 1)
            code = kxc::simplexCode(kx_Simplex(pointSetObjective, steps.get(), 0.0001 * size, 2.0 * size, t.get(),
                                                &evaluations, &value, progress));
        else
            code = kx_DirectionSet(pointSetObjective, t.get(), xi.get(), 0.0001 * size, &evaluations, &value,
                                   nullptr, progress);
        // The solver's last evaluation may have been a rejected trial. Evaluating once more at t
        // leaves the model at the answer and makes value belong to it.
        pointSetObjective(t.get(), &value);
        kxc::runSteps().clear();
    } else {
        // With no variable lines there is nothing to move, so the call just measures the present
        // clearance.
        pointSetObjective(t.get(), &value);
    }
    g_wf = nullptr;
    if (iterations) *iterations = evaluations;
    if (objective) *objective = value;
    return code;
}

// ---- Measurements ----

namespace {

bool canServe(kx_OBJ o, char letter) { return kx_CanServeAs(o, letter, 0) != 0; }

} // namespace

// Evaluates one measurement, held as an object list whose MeasurementType attribute says what to
// measure. Returns 0 on success; the other codes tell at which stage it failed, and value is
// written on success alone.
KX_EXTERN_C KXAPI int kx_EvalMeasurement1(kx_OBJ list, double *value) {
    if (!list || kx_GetObjectType(list) != KX_TYPE_OBJECTLIST) return 1;
    SDAH members{0, nullptr};
    // Releases the member array on each of the many returns below.
    struct Free {
        SDAH *h;
        ~Free() { kx_RedimSDAH(h, 0); }
    } freeMembers{&members};
    if (!kx_EvalObjectList(list, &members)) return 2;
    s_AttributeDef *def = nullptr;
    if (kx_FindAttribute(kx_GetObjectModel(list), "MeasurementType", &def) != 0 || !def) return 3;
    int32_t type = 0;
    if (kx_GetIntegerAttribute(list, def, &type) != 0) return 4;
    // The members are measured from their tables, so all of them must evaluate first.
    for (int i = 0; i < members.count; ++i)
        if (!kx_ForceValidTable(members.data[i])) return 5;
    if (members.count < 1) return 6;
    // Types 6 and 7 scale an arc length: a length of 10 is reported as 5 for type 6 and as 20 for
    // type 7.
    const double factor = type == 6 ? 0.5 : type == 7 ? 2.0 : 1.0;
    kx_OBJ first = members.data[0];
    // The class of the first member decides the form: two points or point-like objects, or a set
    // of curves.
    const int cls = kx_GetObjectClass(first);
    if (cls == KX_CLASS_MISC || cls == KX_CLASS_POINT) {
        if (members.count < 2 || !canServe(members.data[1], 'p')) return 6;
        kx_OBJ second = members.data[1];
        if (type >= 1 && type <= 4) {
            double v[3] = {0, 0, 0}, d = 0.0;
            if (!kx_Diff2Points(first, second, v, &d)) return 7;
            // Type 1 is the distance; types 2, 3 and 4 pick the components v[0], v[1] and v[2], so
            // type 3 reads v[1].
            if (value) *value = type == 1 ? d : v[type - 2];
        } else if (type >= 5 && type <= 7) {
            // An arc length needs both ends to serve as 'e', which is checked beyond the 'p' test
            // on the second member.
            if (!canServe(first, 'e') || !canServe(second, 'e')) return 6;
            double d = 0.0;
            if (!kx_ArcDist(first, second, &d)) return 8;
            if (value) *value = d * factor;
        }
        return 0;
    }
    if (cls == KX_CLASS_CURVE) {
        double sum = 0.0;
        // Curve lengths are added over the whole list, and one member that is not a curve fails
        // the measurement. Lengths 3 and 4 under type 7 give 14.
        for (int i = 0; i < members.count; ++i) {
            kx_OBJ o = members.data[i];
            if (kx_GetObjectClass(o) != KX_CLASS_CURVE) return 6;
            double len = 0.0;
            // Curves of subclass 'N' have their own arc-length call. Both branches measure the
            // full parameter range from 0 to 1.
            const bool ok = kx_GetObjectSubClass(o) == 'N' ? kx_TMSnakeArcDistance(o, 0.0, 1.0, &len) != 0
                                                           : kx_ArcDistance1(o, 0.0, 1.0, 0, &len) != 0;
            if (!ok) return 9;
            sum += len;
        }
        if (value) *value = sum * factor;
        return 0;
    }
    return 10;
}

namespace {

struct Measurement {
    kx_OBJ list = nullptr;
    double target = 0.0, weight = 1.0;
};

struct MeasureRun {
    std::vector<Variable> vars;
    std::vector<Measurement> items;
};
// Plays the same part for measurements as g_wf does for point sets: it reaches the run from the
// callbacks and blocks a nested one.
MeasureRun *g_ms = nullptr;

// Writes the unknowns into the model. With clampVariables a variable object is held inside its
// range, but x itself is not altered, so the solver may carry a value beyond the limit.
void applyMeasureX(const s_Array *x, bool clampVariables) {
    for (size_t i = 0; i < g_ms->vars.size(); ++i) {
        const Variable &v = g_ms->vars[i];
        double value = kx::A1(x, int(i) + 1);
        if (clampVariables && kx_GetObjectType(v.obj) == KX_TYPE_VARIABLE) {
            double range[2];
            if (kx_GetVariableRange(v.obj, range)) value = std::clamp(value, range[0], range[1]);
        }
        // setReal returns true only when the value changed, so dependants are not evaluated again
        // for an unknown that stayed put.
        if (kxc::setReal(v.obj, v.real, value)) kx_InvalidateObjectAndDependencies(v.obj);
    }
}

// Weighted rms of the deviations, with variable ranges not applied. Deviations 2 and 0 with
// weights 1 and 3 give sqrt(4 / 4) = 1. Weights summing to zero give 0.
int measureObjective(s_Array *x, double *value) {
    applyMeasureX(x, false);
    double S = 0.0, W = 0.0;
    for (const Measurement &m : g_ms->items) {
        double v = 0.0;
        if (kx_EvalMeasurement1(m.list, &v) != 0) return 0;
        S += m.weight * (v - m.target) * (v - m.target);
        W += m.weight;
    }
    const double q = W != 0.0 ? S / W : 0.0;
    *value = q > 0.0 ? std::sqrt(q) : 0.0;
    return 1;
}

// Signed deviations for the Newton solver, without the weights. Values are clamped here, so once
// an unknown is well outside its range a small change leaves the residuals as they are and its
// derivative is zero.
int measureResiduals(s_Array *x, s_Array *r) {
    applyMeasureX(x, true);
    for (size_t i = 0; i < g_ms->items.size(); ++i) {
        double v = 0.0;
        if (kx_EvalMeasurement1(g_ms->items[i].list, &v) != 0) return 0;
        kx::A1(r, int(i) + 1) = v - g_ms->items[i].target;
    }
    return 1;
}

// The caller's buffer must hold 128 characters. Longer text is cut and still ends with a null.
void putMessage(char *message, const char *text) {
    if (!message) return;
    std::snprintf(message, 128, "%s", text);
}

} // namespace

KX_EXTERN_C KXAPI int kx_ConformToMeasurements(kx_MODEL model, FILE *control, double *objective, int *iterations,
                                               s_SolveControl *progress, int method, char *message) {
    if (!model || !control || g_ms) return 1;
    kxc::ControlFile file;
    if (!file.read(control, 128)) return 1;
    MeasureRun run;
    for (int i = 0; i < file.count(0); ++i) file.skip();
    file.skip();
    for (int i = 0; i < file.count(1); ++i) {
        const kxc::Words w = file.next();
        if (w.size() < 2) kxc::assertShortLine("nt >=2");
        Variable v;
        const std::string name = w.empty() ? std::string() : w[0];
        v.obj = kx_GetObjectFromName(model, name.c_str());
        double probe = 0.0;
        // The file counts reals from 1 and a missing word means the first. A word that is no
        // number reads as 0, becomes -1 here and is refused below, with the object's name as the
        // message.
        v.real = (w.size() > 1 ? kxc::intOf(w[1]) : 1) - 1;
        if (!v.obj || v.real < 0 || kx_GetObjectReal(v.obj, v.real, &probe) != 0) {
            putMessage(message, name.c_str());
            return 1;
        }
        v.step = w.size() > 2 ? kxc::realOf(w[2]) : 1.0;
        run.vars.push_back(v);
    }
    file.skip();
    for (int i = 0; i < file.count(2); ++i) {
        const kxc::Words w = file.next();
        if (w.size() < 2) kxc::assertShortLine("nt >=2");
        Measurement m;
        const std::string name = w.empty() ? std::string() : w[0];
        m.list = kx_GetObjectFromName(model, name.c_str());
        if (!m.list) {
            putMessage(message, name.c_str());
            return 1;
        }
        if (kx_GetObjectClass(m.list) != KX_CLASS_LIST) {
            char text[128];
            std::snprintf(text, sizeof text, "%s is not an ObjectList.", name.c_str());
            putMessage(message, text);
            return 2;
        }
        const std::string target = w.size() > 1 ? w[1] : std::string();
        // A target starting with a letter names a real object, anything else is read as a number.
        // The cast is needed because isalpha is undefined for negative char values.
        if (!target.empty() && std::isalpha(static_cast<unsigned char>(target[0]))) {
            kx_OBJ real = kx_GetObjectFromName(model, target.c_str());
            if (!real) {
                putMessage(message, target.c_str());
                return 1;
            }
            // The target value is read once, before solving. If it depended on a driven variable
            // it would shift as the model moves and the stored number would be out of date, so
            // such a target is refused with code 3.
            for (const Variable &v : run.vars)
                if (kx_IsDescendant(v.obj, real)) {
                    char text[128];
                    std::snprintf(text, sizeof text, "%s is a descendant of %s", target.c_str(),
                                  kx_GetObjectName(v.obj));
                    putMessage(message, text);
                    return 3;
                }
            s_UnitDimensions length{{1, 0, 0, 0}};
            if (!kx_CheckRealUnitDimensions(real, length)) {
                putMessage(message, target.c_str());
                return 4;
            }
            if (!kx_GetRealValue(real, &m.target)) {
                putMessage(message, target.c_str());
                return 5;
            }
        } else {
            m.target = kxc::realOf(target);
        }
        if (w.size() > 2) m.weight = kxc::realOf(w[2]);
        run.items.push_back(m);
    }
    g_ms = &run;
    // Clears the shared state on every return below, including those where an array cannot be
    // allocated. Otherwise g_ms would point at a dead stack frame and block later runs.
    struct Reset {
        ~Reset() {
            g_ms = nullptr;
            kxc::runSteps().clear();
        }
    } reset;
    const double size = kxc::modelSize(model);
    const int n = int(run.vars.size());
    int evaluations = 0, code = 0;
    double value = 0.0;
    // With no unknowns or a method other than 1, 2 and 4, the call returns 0 with zero results and
    // leaves the model as it was.
    if (n < 1 || !(method == 1 || method == 2 || method == 4)) {
        if (iterations) *iterations = 0;
        if (objective) *objective = 0.0;
        return 0;
    }
    kx::ScopedArray x(kx_ARRAY_DOUBLE), steps(kx_ARRAY_DOUBLE);
    if (kx_Redim(x.get(), 1, 1, n) || kx_Redim(steps.get(), 1, 1, n)) return 1;
    for (int j = 1; j <= n; ++j) {
        const Variable &v = run.vars[size_t(j - 1)];
        // The unknowns here are the reals themselves, starting from their current values, unlike
        // the point-set run, where they are offsets scaled from a base.
        kx_GetObjectReal(v.obj, v.real, &kx::A1(x.get(), j));
        kx::A1(steps.get(), j) = v.step;
        kxc::runSteps().push_back(v.step);
    }
    if (method == 1) {
        code = kxc::simplexCode(kx_Simplex(measureObjective, steps.get(), 0.0001 * size, 2.0 * size, x.get(),
                                            &evaluations, &value, progress));
    } else if (method == 2) {
        // Identity matrix: the direction-set search begins along the axes, one unknown at a time.
        kx::ScopedArray xi(kx_ARRAY_DOUBLE);
        if (kx_Redim(xi.get(), 2, 1, n, 1, n)) return 1;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) kx::A2(xi.get(), i, j) = i == j ? 1.0 : 0.0;
        code = kx_DirectionSet(measureObjective, x.get(), xi.get(), 0.0001 * size, &evaluations, &value, nullptr,
                               progress);
    } else {
        // Method 4 is the Newton solver. It works on the separate residuals, so its objective is a
        // plain rms in which the weights play no part.
        code = kxc::newtonRefine(measureResiduals, int(run.items.size()), x.get(), kxc::runSteps(), &evaluations,
                                 &value, 0.0001, 0.00001, progress);
    }
    // Leaves the model at the final x, clamped for method 4 just as its residuals were measured.
    // The other two methods then measure the value again, while the Newton value is kept as
    // returned.
    applyMeasureX(x.get(), method == 4);
    if (method != 4) measureObjective(x.get(), &value);
    if (iterations) *iterations = evaluations;
    if (objective) *objective = value;
    return code;
}
