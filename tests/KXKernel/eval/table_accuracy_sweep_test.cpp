// Every curve, snake, surface and solid of the sweep models asked the
// everyday questions in its model's default mode, where the answer comes
// from the object's evaluated tables, and asked the same questions again
// with the object on its model's accurate-evaluation list, where the type's
// own evaluation answers (derivatives there by central differences). The
// parameters lie between table nodes (0.013, 0.037, 0.29, 0.51, 0.77, 0.963,
// 0.991, and their pairs on surfaces) and at the middle of every table
// cell; beads and rings are asked for their place. The rule, stated once:
// every answer lies within 0.00125 x the object's size of the accurate one;
// a first derivative within the same fraction of the larger of the size
// and the accurate derivative's length, divided by the table's cell width
// in its parameter (an interpolant's derivative is one order coarser than
// its point); unit normals within one degree where the accurate normal
// exists; unless the type is listed below with the reason its table answers
// more coarsely. Each type's largest gap (as a fraction of its tolerance) is
// printed, the listed types with it; any other breach fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/sweep_models.h"

namespace {

constexpr double kBetween[] = {0.013, 0.037, 0.29, 0.51, 0.77, 0.963, 0.991};
constexpr double kChord = 0.00125; // fraction of the object's size
// The accurate derivatives: central differences of accurate points this far
// apart, well above the convergence noise of the iterative evaluators.
constexpr double kStep = 1e-4;
constexpr double kNormalAngle = 3.14159265358979 / 180; // radians

// Types whose answers compare coarser by design, with the reason.
const std::map<std::string, const char *> kCoarse = {
    {"BlockSolid", "its default answer is the trilinear interpolation of its point table"},
    {"BLoftSolid", "its default answer is the trilinear interpolation of its point table"},
    {"GeoSnake", "a table-only type: its geodesic is solved at the table's parameters alone, and its "
                 "accurate answer is the linear interpolation of that (u, v) table, so the two answers "
                 "compared are both interpolants of one table"},
};

// Evaluated types that no sweep model holds, each with its reason.
const std::map<std::string, const char *> kUnheld = {};

// The object on its model's accurate-evaluation list for one scope.
struct Accurate {
    kx_OBJ o;
    explicit Accurate(kx_OBJ obj) : o(obj) {
        SDAH l{1, &o};
        kx_AddModelAccObjs(kx_GetObjectModel(o), &l);
    }
    ~Accurate() {
        SDAH l{1, &o};
        kx_RemoveModelAccObjs(kx_GetObjectModel(o), &l);
    }
};

double dist(const double *a, const double *b, int n) {
    double s = 0;
    for (int k = 0; k < n; ++k)
        s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}
double norm(const double *a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
void cross(const double a[3], const double b[3], double c[3]) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

std::string at(double u, double v = NAN, double w = NAN) {
    char text[96];
    if (std::isnan(v))
        std::snprintf(text, sizeof text, "t=%.4g", u);
    else if (std::isnan(w))
        std::snprintf(text, sizeof text, "(%.4g, %.4g)", u, v);
    else
        std::snprintf(text, sizeof text, "(%.4g, %.4g, %.4g)", u, v, w);
    return text;
}

// The largest gap per type and query, as a fraction of its tolerance, with
// where it was found; the breaches, one line each.
struct Findings {
    struct Worst {
        double ratio = 0;
        std::string where;
    };
    std::map<std::string, std::map<std::string, Worst>> worst; // type -> query -> worst
    std::map<std::string, int> objects, probes;
    std::vector<std::string> lines;
    void note(kx_OBJ o, const char *query, double ratio, const std::string &where) {
        const std::string type = kx_GetTypeName(kx_GetObjectType(o));
        Worst &w = worst[type][query];
        if (!(ratio <= w.ratio)) {
            w.ratio = ratio;
            w.where = std::string(kx_GetObjectName(o)) + " " + where;
        }
        if (!(ratio <= 1.0) && !kCoarse.count(type)) {
            char text[200];
            std::snprintf(text, sizeof text, "%s %s: %s off by %.3g x its tolerance at %s", type.c_str(),
                          kx_GetObjectName(o), query, ratio, where.c_str());
            lines.push_back(text);
        }
    }
    void fails(kx_OBJ o, const std::string &what) {
        lines.push_back(std::string(kx_GetTypeName(kx_GetObjectType(o))) + " " + kx_GetObjectName(o) + ": " +
                        what);
    }
};

std::vector<double> probesOf(int n) {
    std::vector<double> t(std::begin(kBetween), std::end(kBetween));
    for (int i = 0; i < n; ++i)
        t.push_back((i + 0.5) / n);
    return t;
}

void sweepCurve(kx_OBJ o, Findings &f) {
    const char sub = kx_GetObjectSubClass(o);
    const double size = std::max(kx_GetObjectSize(o), 1e-12);
    int n = 0;
    if (!kx_GetCurveTable(o, &n) || n <= 0) return f.fails(o, "no table");
    for (double t : probesOf(n)) {
        double p[3], d[3], pa[3], da[3], uv[2] = {0, 0}, uva[2] = {0, 0};
        kx_OBJ host = nullptr;
        const bool ok = kx_CurvePtLevel1(o, t, p, d) && (sub != 'n' || kx_SnakePt(o, t, &host, uv));
        bool oka;
        {
            Accurate acc(o);
            double pm[3], pp[3], dm[3];
            oka = kx_CurvePtLevel1(o, t, pa, dm) && (sub != 'n' || kx_SnakePt(o, t, &host, uva)) &&
                  kx_CurvePtLevel1(o, t - kStep, pm, dm) && kx_CurvePtLevel1(o, t + kStep, pp, dm);
            for (int k = 0; k < 3; ++k)
                da[k] = (pp[k] - pm[k]) / (2 * kStep);
        }
        if (!ok || !oka) {
            f.fails(o, std::string(ok ? "accurate" : "default") + " evaluation refuses " + at(t));
            continue;
        }
        ++f.probes[kx_GetTypeName(kx_GetObjectType(o))];
        f.note(o, "point", dist(p, pa, 3) / (kChord * size), at(t));
        f.note(o, "derivative", dist(d, da, 3) / (kChord * n * std::max(size, norm(da))), at(t));
        if (sub == 'n') f.note(o, "(u, v)", dist(uv, uva, 2) / kChord, at(t));
    }
}

void sweepSurface(kx_OBJ o, Findings &f) {
    const double size = std::max(kx_GetObjectSize(o), 1e-12);
    int nu = 0, nv = 0;
    if (!kx_GetSurfaceTable(o, &nu, &nv) || nu <= 0 || nv <= 0) return f.fails(o, "no table");
    std::vector<std::pair<double, double>> probes;
    for (double u : kBetween)
        for (double v : kBetween)
            probes.emplace_back(u, v);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            probes.emplace_back((i + 0.5) / nu, (j + 0.5) / nv);
    int32_t orient = 0;
    kx_GetObjectOrient(o, &orient);
    for (const auto &[u, v] : probes) {
        const double uv[2] = {u, v};
        double p[3], q[3], du[3], dv[3], e[3], nf[3], pa[3], dua[3], dva[3];
        const bool ok = kx_SurfacePt(o, uv, p) && kx_SurfacePtLevel1(o, uv, q, du, dv);
        const int normal = kx_SurfaceNormal(o, uv, e, nf);
        bool oka;
        {
            Accurate acc(o);
            const double um[2] = {u - kStep, v}, up[2] = {u + kStep, v}, vm[2] = {u, v - kStep},
                         vp[2] = {u, v + kStep};
            double a[3], b[3], c[3], d[3];
            oka = kx_SurfacePt(o, uv, pa) && kx_SurfacePt(o, um, a) && kx_SurfacePt(o, up, b) &&
                  kx_SurfacePt(o, vm, c) && kx_SurfacePt(o, vp, d);
            for (int k = 0; k < 3; ++k) {
                dua[k] = (b[k] - a[k]) / (2 * kStep);
                dva[k] = (d[k] - c[k]) / (2 * kStep);
            }
        }
        if (!ok || !oka) {
            f.fails(o, std::string(ok ? "accurate" : "default") + " evaluation refuses " + at(u, v));
            continue;
        }
        ++f.probes[kx_GetTypeName(kx_GetObjectType(o))];
        f.note(o, "point", std::max(dist(p, pa, 3), dist(q, pa, 3)) / (kChord * size), at(u, v));
        f.note(o, "u derivative", dist(du, dua, 3) / (kChord * nu * std::max(size, norm(dua))), at(u, v));
        f.note(o, "v derivative", dist(dv, dva, 3) / (kChord * nv * std::max(size, norm(dva))), at(u, v));
        double na[3];
        cross(dua, dva, na);
        const double len = norm(na);
        if (!(len > 1e-6 * norm(dua) * norm(dva)) || len == 0.0) continue; // no normal to compare with
        for (double &x : na)
            x /= orient ? -len : len;
        if (normal != 0) {
            f.fails(o, "no normal at " + at(u, v) + " where the surface has one");
            continue;
        }
        const double c = std::clamp(nf[0] * na[0] + nf[1] * na[1] + nf[2] * na[2], -1.0, 1.0);
        f.note(o, "normal", std::acos(c) / kNormalAngle, at(u, v));
    }
}

void sweepSolid(kx_OBJ o, Findings &f) {
    const double size = std::max(kx_GetObjectSize(o), 1e-12);
    int a = 0, b = 0, c = 0;
    if (!kx_GetSolidTable(o, &a, &b, &c) || a <= 0 || b <= 0 || c <= 0) return f.fails(o, "no table");
    std::vector<std::array<double, 3>> probes;
    for (double u : kBetween)
        for (double v : kBetween)
            probes.push_back({u, v, 1.0 - u});
    for (int i = 0; i < a; ++i)
        for (int j = 0; j < b; ++j)
            for (int k = 0; k < c; ++k)
                probes.push_back({(i + 0.5) / a, (j + 0.5) / b, (k + 0.5) / c});
    for (const auto &w : probes) {
        double p[3], pa[3];
        const bool ok = kx_SolidPt(o, w[0], w[1], w[2], p);
        bool oka;
        {
            Accurate acc(o);
            oka = kx_SolidPt(o, w[0], w[1], w[2], pa);
        }
        if (!ok || !oka) {
            f.fails(o,
                    std::string(ok ? "accurate" : "default") + " evaluation refuses " + at(w[0], w[1], w[2]));
            continue;
        }
        ++f.probes[kx_GetTypeName(kx_GetObjectType(o))];
        f.note(o, "point", dist(p, pa, 3) / (kChord * size), at(w[0], w[1], w[2]));
    }
}

// Beads and rings: the position, which an arc length (or an intersection)
// reached through its host's table may carry, against the same object
// evaluated afresh with it and its hosts on the accurate-evaluation list.
void sweepBeadOrRing(kx_OBJ o, Findings &f) {
    double p[3], pa[3], t = 0, uv[2] = {0, 0};
    kx_OBJ hosts[3] = {o, nullptr, nullptr};
    const bool bead = kx_GetObjectSubClass(o) == 'e';
    const bool ok = kx_EvalPoint(o, p) &&
                    (bead ? kx_EvalBead(o, &hosts[1], &t) : kx_EvalRing(o, &hosts[1], &t, &hosts[2], uv));
    if (!ok || !hosts[1]) return;
    const int n = hosts[2] ? 3 : 2;
    const double size = std::max(kx_GetObjectSize(hosts[1]), 1e-12);
    bool oka;
    {
        SDAH l{n, hosts};
        kx_AddModelAccObjs(kx_GetObjectModel(o), &l);
        kx_InvalidateObjectAndDependencies(o);
        oka = kx_EvalPoint(o, pa);
        kx_RemoveModelAccObjs(kx_GetObjectModel(o), &l);
        kx_InvalidateObjectAndDependencies(o);
    }
    if (!oka) return f.fails(o, "accurate evaluation refuses");
    ++f.probes[kx_GetTypeName(kx_GetObjectType(o))];
    f.note(o, "position", dist(p, pa, 3) / (kChord * size), "its place");
}

bool swept(int cls) { return cls == KX_CLASS_CURVE || cls == KX_CLASS_SURFACE || cls == KX_CLASS_SOLID; }

} // namespace

TEST(TableAccuracySweep, DefaultAnswersLieWithinTheChordToleranceOfTheAccurateOnes) {
    kxtest::SweepModelsScope scope;
    Findings f;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        SCOPED_TRACE(file);
        kx_MODEL m = kxtest::loadSweepModel(file);
        ASSERT_NE(m, nullptr);
        std::vector<kx_OBJ> objects;
        std::vector<kx_OBJ> beadsAndRings;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            if (kx_IsSystemObject(o)) continue;
            if (swept(kx_GetObjectClass(o))) objects.push_back(o);
            const char sub = kx_GetObjectSubClass(o);
            if (kx_GetObjectClass(o) == KX_CLASS_POINT && (sub == 'e' || sub == 'r'))
                beadsAndRings.push_back(o);
        }
        for (kx_OBJ o : objects) {
            // An object that does not evaluate in its model is no case (its
            // own suite covers its error).
            if (!kx_ForceValidTable(o) || kx_GetObjectError(o) != 0) continue;
            ++f.objects[kx_GetTypeName(kx_GetObjectType(o))];
            const int cls = kx_GetObjectClass(o);
            if (cls == KX_CLASS_CURVE)
                sweepCurve(o, f);
            else if (cls == KX_CLASS_SURFACE)
                sweepSurface(o, f);
            else
                sweepSolid(o, f);
        }
        for (kx_OBJ o : beadsAndRings) {
            if (!kx_ForceValidTable(o) || kx_GetObjectError(o) != 0) continue;
            ++f.objects[kx_GetTypeName(kx_GetObjectType(o))];
            sweepBeadOrRing(o, f);
        }
        kx_DestroyModel(m);
    }
    // Every evaluated type of the type table is a case, or listed with the
    // reason no model holds it.
    int total = 0, objects = 0, probes = 0;
    std::string excused;
    for (int t = 0; t < kx_NTypes(); ++t) {
        if (!kx_GetTypeName(t) || !swept(kx_GetTypeClass(t))) continue;
        ++total;
        if (f.objects.count(kx_GetTypeName(t))) continue;
        const auto why = kUnheld.find(kx_GetTypeName(t));
        if (why == kUnheld.end())
            ADD_FAILURE() << kx_GetTypeName(t) << ": no object of this type in the sweep models";
        else
            excused += std::string("\n  ") + why->first + ": " + why->second;
    }
    int types = 0, beadTypes = 0, beadObjects = 0;
    for (auto &[t, n] : f.objects) {
        const bool evaluated = swept(kx_GetTypeClass(kx_GetTypeNo(t.c_str())));
        (evaluated ? types : beadTypes) += 1;
        (evaluated ? objects : beadObjects) += n;
        probes += evaluated ? f.probes[t] : 0;
    }
    std::printf("table accuracy sweep: %d of %d evaluated types, %d objects, %d parameters; not in the "
                "models:%s; and %d beads and rings of %d types\n",
                types, total, objects, probes, excused.empty() ? " none" : excused.c_str(), beadObjects,
                beadTypes);
    std::printf("largest gap per type, as a fraction of its tolerance:\n");
    for (const auto &[type, queries] : f.worst) {
        std::printf("  %-12s %3d objects %6d parameters", type.c_str(), f.objects[type], f.probes[type]);
        for (const auto &[query, w] : queries)
            std::printf("  %s %.3g", query.c_str(), w.ratio);
        const auto coarse = kCoarse.find(type);
        if (coarse != kCoarse.end()) std::printf("  [coarser: %s]", coarse->second);
        std::printf("\n");
        for (const auto &[query, w] : queries)
            if (w.ratio > 1.0) std::printf("      %s worst at %s\n", query.c_str(), w.where.c_str());
    }
    for (const std::string &line : f.lines)
        ADD_FAILURE() << line;
}
