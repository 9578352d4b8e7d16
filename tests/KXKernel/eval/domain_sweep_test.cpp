// Every curve, snake, surface and solid of the sweep models evaluated at and
// beyond the ends of its parameter square: at -0.05, 0, 1e-12, 0.5,
// 1 - 1e-12, 1 and 1.05 in each parameter. The rule, stated once:
// - inside the square every query answers, with finite values that agree
//   with the object's exact NURB form where it has one;
// - outside it a query either answers with finite values (the extension the
//   type describes) or refuses;
// - either way the object is still valid afterwards: its error 0, its
//   tables still made.
// The cases come from the models (every object of an evaluated class); a
// type of those classes in the entity type table that no model holds fails
// the sweep, unless it is listed with its reason. Under the sanitizers a
// read outside a table's rows fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/sweep_models.h"

namespace {

constexpr double kParams[] = {-0.05, 0.0, 1e-12, 0.5, 1.0 - 1e-12, 1.0, 1.05};

bool inside(double t) { return t >= 0.0 && t <= 1.0; }
bool finite(const double *p, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

// An array owned for one scope.
struct Arr {
    s_Array a;
    Arr() { kx_InitializeArray(&a, 1); }
    ~Arr() { kx_Redim(&a, 0); }
    Arr(const Arr &) = delete;
    Arr &operator=(const Arr &) = delete;
};

// The breaches found, one line each, printed together at the end.
struct Findings {
    std::vector<std::string> lines;
    void add(kx_OBJ o, const std::string &what) {
        char head[160];
        std::snprintf(head, sizeof head, "%s %s: ", kx_GetTypeName(kx_GetObjectType(o)), kx_GetObjectName(o));
        lines.push_back(head + what);
    }
};

std::string at(double u, double v = NAN, double w = NAN) {
    char text[96];
    if (std::isnan(v))
        std::snprintf(text, sizeof text, "t=%.17g", u);
    else if (std::isnan(w))
        std::snprintf(text, sizeof text, "(u,v)=(%.17g, %.17g)", u, v);
    else
        std::snprintf(text, sizeof text, "(u,v,w)=(%.17g, %.17g, %.17g)", u, v, w);
    return text;
}

// The exact NURB form's point at t (curves in x, y, z; snakes in u, v).
bool formPoint(const NURBCurve &c, double t, double *out) {
    Arr P, R;
    kx_Redim(&P.a, 1, 0, 0);
    kx::A1(&P.a, 0) = t;
    kx_Redim(&R.a, 3, 0, 0, 0, 0, 1, c.dim);
    double fail = 0;
    if (kx_NURBCurveEval(&c, &P.a, 0, &R.a, &fail) != 0) return false;
    for (int k = 0; k < c.dim; ++k)
        out[k] = kx::A3(&R.a, 0, 0, k + 1);
    return true;
}

bool formPoint(const NURBSurface &s, double u, double v, double *out) {
    Arr U, V, R;
    kx_Redim(&U.a, 1, 0, 0);
    kx_Redim(&V.a, 1, 0, 0);
    kx::A1(&U.a, 0) = u;
    kx::A1(&V.a, 0) = v;
    kx_Redim(&R.a, 3, 0, 0, 0, 0, 1, 3);
    double fu = 0, fv = 0;
    if (kx_NURBSurfEval(&s, &U.a, &V.a, 0, &R.a, &fu, &fv) != 0) return false;
    for (int k = 0; k < 3; ++k)
        out[k] = kx::A3(&R.a, 0, 0, k + 1);
    return true;
}

double gap(const double *a, const double *b, int n) {
    double d = 0;
    for (int k = 0; k < n; ++k)
        d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
}

// After the queries: still valid, no error, its table still there.
void checkStillValid(kx_OBJ o, Findings &f) {
    if (kx_GetObjectError(o) != 0)
        f.add(o, "left in error " + std::to_string(kx_GetObjectError(o)) + " by the queries");
    if (!kx_GetObjectValid(o)) f.add(o, "left invalid by the queries");
    int n = 0, m = 0;
    const int cls = kx_GetObjectClass(o);
    if (cls == KX_CLASS_SURFACE && !kx_GetSurfaceTable(o, &n, &m)) f.add(o, "its table is gone");
    if (cls == KX_CLASS_CURVE && !kx_GetCurveTable(o, &n)) f.add(o, "its table is gone");
}

// Curves, lines, snakes and trimesh snakes: point, first and second
// derivatives, and for snakes the (u, v) on the host.
void sweepCurve(kx_OBJ o, Findings &f) {
    const char sub = kx_GetObjectSubClass(o);
    const double size = std::max(kx_GetObjectSize(o), 1e-300);
    NURBCurve form, uvForm;
    kx_InitializeNURBCurve(&form);
    kx_InitializeNURBCurve(&uvForm);
    const bool exact = sub != 'N' && kx_IsCurveNURBExact(o, -1.0, &form) && form.dim == 3;
    const bool uvExact = sub == 'n' && kx_IsSnakeNURBExact(o, -1.0, &uvForm) && uvForm.dim == 2;
    for (double t : kParams) {
        double p[3], d1[3], d2[3], q[3], e[3], uv[2], ref[3];
        const int ok0 = kx_CurvePt(o, t, p);
        const int ok1 = kx_CurvePtLevel1(o, t, q, d1);
        const int ok2 = sub == 'N' ? ok1 : kx_CurvePtLevel2(o, t, e, d1, d2);
        kx_OBJ host = nullptr;
        const int okS = sub == 'n' ? kx_SnakePt(o, t, &host, uv) : 1;
        if (inside(t)) {
            if (!ok0 || !ok1 || !ok2 || !okS) {
                f.add(o, "refuses " + at(t) + " inside its range");
                continue;
            }
            if (!finite(p, 3) || !finite(q, 3) || !finite(d1, 3)) f.add(o, "not finite at " + at(t));
            if (gap(p, q, 3) > 1e-9 * size) f.add(o, "point and level-1 point differ at " + at(t));
            if (exact && formPoint(form, t, ref) && gap(p, ref, 3) > 1e-6 * size) {
                char text[64];
                std::snprintf(text, sizeof text, " by %.3g", gap(p, ref, 3));
                f.add(o, "point off its exact form at " + at(t) + text);
            }
            if (uvExact && formPoint(uvForm, t, ref) && gap(uv, ref, 2) > 1e-6)
                f.add(o, "(u, v) off its exact form at " + at(t));
        } else {
            if (ok0 && !finite(p, 3)) f.add(o, "answers with a value that is not finite at " + at(t));
            if (ok1 && (!finite(q, 3) || !finite(d1, 3)))
                f.add(o, "answers with a derivative that is not finite at " + at(t));
        }
    }
    kx_DeallocateNURBCurve(&form);
    kx_DeallocateNURBCurve(&uvForm);
    checkStillValid(o, f);
}

void sweepSurface(kx_OBJ o, Findings &f) {
    const double size = std::max(kx_GetObjectSize(o), 1e-300);
    NURBSurface form;
    kx_InitializeNURBSurface(&form);
    const bool exact = kx_IsSurfNURBExact(o, -1.0, &form) != 0;
    for (double u : kParams)
        for (double v : kParams) {
            const double uv[2] = {u, v};
            double p[3], q[3], du[3], dv[3], e[3], n[3], ref[3];
            const int ok0 = kx_SurfacePt(o, uv, p);
            const int ok1 = kx_SurfacePtLevel1(o, uv, q, du, dv);
            const int okN = kx_SurfaceNormal(o, uv, e, n) == 0;
            if (inside(u) && inside(v)) {
                if (!ok0 || !ok1) {
                    f.add(o, "refuses " + at(u, v) + " inside its square");
                    continue;
                }
                if (!finite(p, 3) || !finite(du, 3) || !finite(dv, 3))
                    f.add(o, "not finite at " + at(u, v));
                if (gap(p, q, 3) > 1e-9 * size) f.add(o, "point and level-1 point differ at " + at(u, v));
                if (okN && !finite(n, 3)) f.add(o, "normal not finite at " + at(u, v));
                if (exact && formPoint(form, u, v, ref) && gap(p, ref, 3) > 1e-6 * size) {
                    char text[64];
                    std::snprintf(text, sizeof text, " by %.3g", gap(p, ref, 3));
                    f.add(o, "point off its exact form at " + at(u, v) + text);
                }
            } else {
                if (ok0 && !finite(p, 3)) f.add(o, "answers with a value that is not finite at " + at(u, v));
                if (ok1 && (!finite(du, 3) || !finite(dv, 3)))
                    f.add(o, "answers with a derivative that is not finite at " + at(u, v));
                if (okN && !finite(n, 3)) f.add(o, "answers with a normal that is not finite at " + at(u, v));
            }
        }
    kx_DeallocateNURBSurface(&form);
    checkStillValid(o, f);
}

void sweepSolid(kx_OBJ o, Findings &f) {
    for (double u : kParams)
        for (double v : kParams)
            for (double w : kParams) {
                double p[3];
                const int ok = kx_SolidPt(o, u, v, w, p);
                if (inside(u) && inside(v) && inside(w) && !ok) f.add(o, "refuses " + at(u, v, w));
                if (ok && !finite(p, 3)) f.add(o, "not finite at " + at(u, v, w));
            }
    checkStillValid(o, f);
}

bool swept(int cls) { return cls == KX_CLASS_CURVE || cls == KX_CLASS_SURFACE || cls == KX_CLASS_SOLID; }

// Evaluated types that no sweep model holds, each with its reason.
const std::map<std::string, const char *> kUnheld = {};

} // namespace

// The sweep models: the examples and the fixtures written for the sweep
// (objects of most evaluated types, built as the round-trip suites build
// them).
TEST(DomainSweep, EveryEvaluatorAtAndBeyondTheEndsOfItsDomain) {
    kxtest::SweepModelsScope scope;
    const std::vector<std::string> files = kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR);
    Findings f;
    std::map<int, int> cases; // type -> objects swept
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        kx_MODEL m = kxtest::loadSweepModel(file);
        ASSERT_NE(m, nullptr);
        std::vector<kx_OBJ> objects;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            if (swept(kx_GetObjectClass(o)) && !kx_IsSystemObject(o)) objects.push_back(o);
        for (kx_OBJ o : objects) {
            // An object that does not evaluate in its model is no case of
            // the rule (its own suite covers its error).
            if (!kx_ForceValidTable(o) || kx_GetObjectError(o) != 0) continue;
            ++cases[kx_GetObjectType(o)];
            const int cls = kx_GetObjectClass(o);
            if (cls == KX_CLASS_CURVE)
                sweepCurve(o, f);
            else if (cls == KX_CLASS_SURFACE)
                sweepSurface(o, f);
            else
                sweepSolid(o, f);
        }
        kx_DestroyModel(m);
    }
    // What the type table holds that no model brought: a failure, unless
    // the type stands in the list of types no model can hold, with its reason.
    std::string missing, excused;
    int total = 0;
    for (int t = 0; t < kx_NTypes(); ++t) {
        if (!kx_GetTypeName(t) || !swept(kx_GetTypeClass(t))) continue;
        ++total;
        if (cases.count(t)) continue;
        const auto why = kUnheld.find(kx_GetTypeName(t));
        if (why == kUnheld.end()) {
            missing += std::string(" ") + kx_GetTypeName(t);
            ADD_FAILURE() << kx_GetTypeName(t) << ": no object of this type in the sweep models";
        } else {
            excused += std::string("\n  ") + why->first + ": " + why->second;
        }
    }
    int objects = 0;
    for (auto &[t, n] : cases)
        objects += n;
    std::printf("domain sweep: %d objects of %zu of the %d evaluated types; not in the models:%s%s\n", objects,
                cases.size(), total, missing.empty() ? " none" : missing.c_str(), excused.c_str());
    for (const std::string &line : f.lines)
        ADD_FAILURE() << line;
}
