// A model of every surface and curve type built from other objects, written
// as a model file and read back, evaluates to the same tables (or the same
// error); the evaluators are reached through the class tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../../../KXKernel/src/core/table_budget.h"
#include "../../../KXKernel/src/core/work_counts.h"
#include "derived/chain_models.h"
#include "derived/surface_derived_fixture.h"
#include "kxkernel/exchange.h"
#include "kxkernel/kxkernel.h"
#include "mesh/mesh_support.h"
#include "support/model_text_support.h"
#include "support/roundtrip.h"
#include "support/sweep_models.h"
#include "support/table_values.h"
#include "support/temp_folder.h"

namespace {

using dtest::V3;
using kxtest::build;

kxtest::Evaluated tableOf(kx_OBJ o) {
    kxtest::Evaluated e = kxtest::TableStatus(o, true);
    if (!e.ok) return e;
    if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) {
        kxtest::AppendSurfaceTable(e.v, o, 1);
    } else if (kx_GetObjectSubClass(o) == 'c') {
        kxtest::AppendCurveTable(e.v, o);
        for (int k = 1; k <= kx_NumCurveBreaks(o, -1); ++k)
            e.v.push_back(kx_GetCurveBreak(o, -1, k)->t);
    }
    return e;
}

class SurfaceDerivedRoundTrip : public sdtest::SurfaceDerivedTest {};

TEST_F(SurfaceDerivedRoundTrip, WrittenAndReadBackEvaluatesTheSame) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ c0 = arc({2, 0, 0}, {0, 2, 0}, {-2, 0, 0}), c1 = arc({2, 0, 1}, {0, 2.5, 1}, {-2, 0, 1}),
           c2 = arc({2, 0, 3}, {0, 2, 3}, {-2, 0, 3});
    kx_OBJ l0 = line({0, 0, 0}, {4, 0, 0}), l1 = line({0, 1, 1}, {4, 1.5, 1}),
           l2 = line({0, 3, 0}, {4, 3, 0});
    kx_OBJ zAxis = line({0, 0, 0}, {0, 0, 1});
    kx_OBJ graph = build(model, "G", "BGraph", {0.0, 1.0, 0.0}, {1}, {3});
    kx_OBJ curve = bcurve({{1, 0, 0}, {2, 1, 0.5}, {1, 2, 1}, {0, 3, 0}}, 3);
    surface("RuledSurf", {d, l0, l2});
    surface("ALoftSurf", {d, l0, l1, l2}, {2});
    surface("BLoftSurf", {d, c0, c1, c2}, {2}, {3});
    surface("CLoftSurf", {d, c0, c1, c2}, {3}, {3});
    surface(
        "XLoftSurf",
        {d, d, d, d, d, line({0, 0, 0}, {0, 1, 0}), line({1, 1, 0}, {1, 2, 0}), line({3, 0, 0}, {3, 1, 0})},
        {1, 0}, {3});
    kx_OBJ rev = surface("RevSurf", {d, curve, zAxis, 0.0, 180.0});
    surface("OffsetSurf", {rev, 0.25}, {}, {1});
    surface("MirrSurf", {rev, zAxis});
    surface("RotatSurf", {rev, zAxis, 30.0});
    surface("RelSurf", {rev, pt(1, 0, 0.5)}, {}, {1});
    kx_OBJ host = sb->plane(0, 0, 2, 1, 0);
    surface("SubSurf", {lineSnake(host, 0, 0.2, 1, 0.3), lineSnake(host, 0, 0.7, 1, 0.6)}, {}, {2});
    surface("SweepSurf",
            {bead(line({0, 0, 0}, {0, 0, 5}), 0.5), arc({1, 0, 2.5}, {0, 1, 2.5}, {-1, 0, 2.5}), d, d, d, d});
    build(model, "MC", "MirrCurve", {d, curve, pt(0, 0, 0)}, {16, 1});
    build(model, "RC", "RelCurve", {d, curve, pt(1, 0.5, 0), pt(0, 3, 0.5), graph}, {16, 1});
    build(model, "SC", "SubCurve", {d, bead(curve, 0.9), bead(curve, 0.1)}, {16, 1});
    build(model, "BSC", "BSubCurve", {d, bead(curve, 0.1), bead(curve, 0.3), bead(curve, 0.9)}, {16, 1, 2},
          {3});
    surface("ALoftSurf", {d, l0, l0, l0}, {1}); // in error: 110
    std::map<std::string, kxtest::Evaluated> before;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        const int cls = kx_GetObjectClass(o);
        if (cls == KX_CLASS_SURFACE || (cls == KX_CLASS_CURVE && kx_GetObjectSubClass(o) == 'c')) {
            before[kx_GetObjectName(o)] = tableOf(o);
            EXPECT_TRUE(before[kx_GetObjectName(o)].ok || kx_GetObjectError(o) == 110) << kx_GetObjectName(o);
        }
        kx_SetObjectFormatted(o, 1);
    }
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "surfaces.vz2", &back);
    ASSERT_NE(back, nullptr);
    const auto after = kxtest::ObjectsByName(back);
    for (auto &[name, want] : before) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(after.count(name));
        const kxtest::Evaluated got = tableOf(after.at(name));
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.error, want.error);
        ASSERT_EQ(got.v.size(), want.v.size());
        for (size_t i = 0; i < got.v.size(); ++i)
            EXPECT_NEAR(got.v[i], want.v[i], 1e-9 * (1 + std::fabs(want.v[i])));
    }
}

} // namespace

namespace {

// The work of opening a chain's model file and evaluating every object (as
// a redraw does), the last level's tables all asked for: the points handed
// to the types' evaluators and the bytes the kept tables hold.
struct ChainCost {
    uint64_t points = 0;
    size_t bytes = 0;
    bool ok = false;
    double top[3] = {0, 0, 0}; // the last level at (u, v) = (0.3, 0.6)
};

ChainCost chainCost(chains::Kind kind, int depth) {
    ChainCost c;
    const size_t before = kxt_GetTableBytes();
    kx_MODEL m = kxtest::readText(chains::chainModel(kind, depth));
    if (!m) return c;
    kxw_ResetWorkCounts();
    bool ok = true;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        ok = kx_ForceValidTable(o) == 1 && ok;
    kx_OBJ top = kx_GetObjectFromName(m, chains::levelName(depth).c_str());
    int nu = 0, nv = 0;
    const double uv[2] = {0.3, 0.6};
    ok = ok && top && kx_GetObjectError(top) == 0 && kx_GetSurfaceTable(top, &nu, &nv) != nullptr &&
         kx_GetSurfaceUVDerivs(top) != nullptr && kx_SurfacePt(top, uv, c.top) == 1;
    c.points = kxw_GetWorkCount(KXW_EVALUATED_POINTS);
    c.bytes = kxt_GetTableBytes() - before;
    c.ok = ok;
    kx_DestroyModel(m);
    return c;
}

// Every chain of one derived type, each level built on the one before and
// read from a model file, costs the same for each level it adds, to 50
// levels: the points evaluated and the bytes of kept tables grow by the
// same step from 25 to 50 levels as from 5 to 25 (a chain whose levels each
// evaluated the level below several times over would grow by a factor a
// level). The last level lands where the chain puts it: 50 offsets of 0.01
// half a unit off the patch, 50 copies each stretched by 1.01 along x the
// patch stretched by 1.01^50, 50 mirror images about a line the patch
// itself.
using DerivedChains = kxtest::KernelTest;

TEST_F(DerivedChains, EachLevelOfAChainCostsTheSame) {
    const int depths[3] = {5, 25, 50};
    const double uv[2] = {0.3, 0.6};
    for (chains::Kind kind : chains::allKinds()) {
        SCOPED_TRACE(chains::kindName(kind));
        ChainCost c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = chainCost(kind, depths[k]);
            ASSERT_TRUE(c[k].ok) << depths[k] << " levels";
        }
        const double firstPoints = double(c[1].points - c[0].points) / 20,
                     laterPoints = double(c[2].points - c[1].points) / 25;
        const double firstBytes = double(c[1].bytes - c[0].bytes) / 20,
                     laterBytes = double(c[2].bytes - c[1].bytes) / 25;
        std::printf("%-8s points a level %.0f then %.0f, table bytes a level %.0f then %.0f\n",
                    chains::kindName(kind), firstPoints, laterPoints, firstBytes, laterBytes);
        EXPECT_LE(laterPoints, 1.1 * firstPoints + 16);
        EXPECT_LE(laterBytes, 1.1 * firstBytes + 64);
        // Where the last level lies.
        kx_MODEL m = kxtest::readText(chains::chainModel(kind, 0));
        ASSERT_NE(m, nullptr);
        double P[3] = {0, 0, 0}, N[3] = {0, 0, 0};
        ASSERT_EQ(kx_SurfaceNormal(kx_GetObjectFromName(m, "B0"), uv, P, N), 0);
        kx_DestroyModel(m);
        const double *T = c[2].top;
        if (kind == chains::Offset) {
            const double d = std::sqrt((T[0] - P[0]) * (T[0] - P[0]) + (T[1] - P[1]) * (T[1] - P[1]) +
                                       (T[2] - P[2]) * (T[2] - P[2]));
            EXPECT_NEAR(d, 0.5, 5e-3);
            EXPECT_NEAR((T[0] - P[0]) * N[0] + (T[1] - P[1]) * N[1] + (T[2] - P[2]) * N[2], 0.5, 5e-3);
        } else if (kind == chains::Copy) {
            EXPECT_NEAR(T[0], P[0] * std::pow(1.01, 50), 1e-6);
            EXPECT_NEAR(T[1], P[1], 1e-6);
            EXPECT_NEAR(T[2], P[2], 1e-6);
        } else if (kind == chains::Mirror) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(T[k], P[k], 1e-6) << k;
        }
    }
}

} // namespace


namespace {

// Special positions. Every curve, snake, surface and mesh is asked where its
// evaluator takes a decision: at a table row of a curve or a grid node of a
// surface, at its ends (a closed path's seam), at its breaks, at the
// parameters of the beads, rings and magnets that sit on it, and at every
// mesh node. Each answer is asked three ways: alone, a hair away (the answer
// moves continuously, within a bound proportional to the hair and the
// object's speed), and in one list with the other positions (the same as
// alone); and, where the object has a closed form, it lies on the exact
// shape. Every case that breaks a rule is printed.
namespace special {

const double kHair = 1e-7;

// Types whose evaluators solve to a tolerance of their own, relative to the
// size of their supports: a point asked alone and in a list (started from
// its neighbours) agree to it.
const std::map<int, double> kSolveTolerance = {{KX_TYPE_RBFILLET, 1e-4}};

// Cases that fail outside the derived evaluators and meshes, reported with
// their fixture and printed, not failed here: the type and the start of the
// finding.
const std::vector<std::pair<int, std::string>> kReported = {};

double gap(const double *a, const double *b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

std::string num(double x) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", x);
    return b;
}

// The distance of a point from an object's exact shape.
using Exact = std::function<double(const double *)>;

struct Sweep {
    std::string road;
    std::vector<std::string> findings;
    size_t positions = 0, queries = 0;
    std::map<int, size_t> positionsOfType;
    std::map<std::string, Exact> exact;             // by object name
    std::map<std::string, double> area;             // a mesh's exact area by object name
    std::map<std::string, double> areas;            // the area of each mesh asked
    // Pieces that make up a host mesh: the three names.
    std::vector<std::tuple<std::string, std::string, std::string>> pieces;
    std::map<std::string, std::vector<double>> atU; // more parameters (u or t) by object name
    std::map<std::string, std::vector<double>> atV;
    std::vector<std::string> reported;
    void fail(const std::string &what, const std::string &why) {
        const std::string f = what + ": " + why;
        for (const auto &r : kReported)
            if (f.rfind(r.second, 0) == 0) {
                reported.push_back(road + ": " + f);
                return;
            }
        findings.push_back(road + ": " + f);
    }
    // The kinds of position each type was asked at.
    std::map<int, std::set<std::string>> kinds;
    void kind(kx_OBJ o, const char *k) { kinds[kx_GetObjectType(o)].insert(k); }
    void asked(kx_OBJ o, size_t q) {
        ++positions;
        queries += q;
        ++positionsOfType[kx_GetObjectType(o)];
    }
};

std::string label(kx_OBJ o) { return std::string(kx_GetTypeName(kx_GetObjectType(o))) + " " + kx_GetObjectName(o); }

// The parameters of the beads and rings on each curve or snake, and the
// (u, v) of the magnets and rings on each surface.
struct Anchors {
    std::map<kx_OBJ, std::vector<double>> t;
    std::map<kx_OBJ, std::vector<std::array<double, 2>>> uv;
};

Anchors anchorsOf(kx_MODEL m) {
    Anchors a;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectClass(o) != KX_CLASS_POINT || kx_GetObjectError(o)) continue;
        const char sub = kx_GetObjectSubClass(o);
        kx_OBJ host = nullptr, surface = nullptr;
        double t = 0, uv[2] = {0, 0};
        if (sub == 'e' && kx_EvalBead(o, &host, &t) == 1 && host) a.t[host].push_back(t);
        if (sub == 'r' && kx_EvalRing(o, &host, &t, &surface, uv) == 1) {
            if (host) a.t[host].push_back(t);
            if (surface) a.uv[surface].push_back({uv[0], uv[1]});
        }
        if (sub == 'm' && kx_EvalMagnet(o, &host, uv) == 1 && host) a.uv[host].push_back({uv[0], uv[1]});
    }
    return a;
}

// The parameters of the beads an object is built on (a sub-curve's ends, a
// swept surface's start on its path).
std::vector<double> beadSupports(kx_OBJ o) {
    std::vector<double> ts;
    kx_OBJ sup = nullptr;
    for (int n = 0; kx_GetObjectSup(o, n, &sup) == 0; ++n) {
        kx_OBJ host = nullptr;
        double t = 0;
        if (sup && kx_GetObjectClass(sup) == KX_CLASS_POINT && kx_GetObjectSubClass(sup) == 'e' &&
            kx_EvalBead(sup, &host, &t) == 1)
            ts.push_back(t);
    }
    return ts;
}

// Parameters in [0, 1], sorted, each once.
std::vector<double> tidy(std::vector<double> ts) {
    std::vector<double> r;
    for (double t : ts)
        if (t >= 0 && t <= 1) r.push_back(t);
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

// The largest speed of a curve over 64 even steps: a hair's move is bounded
// in proportion to it.
double curveSpeed(kx_OBJ o) {
    std::vector<double> ts(65), p(65 * 3);
    for (int i = 0; i <= 64; ++i)
        ts[size_t(i)] = i / 64.0;
    if (!kx_EvalCurve(o, ts.data(), 65, 0, 0, p.data())) return 0;
    double s = 0;
    for (int i = 1; i <= 64; ++i)
        s = std::fmax(s, gap(&p[3 * size_t(i)], &p[3 * size_t(i - 1)]) * 64);
    return s;
}

double surfaceSpeed(kx_OBJ o) {
    const int n = 16;
    std::vector<double> uv, p((n + 1) * (n + 1) * 3);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            uv.push_back(double(i) / n);
            uv.push_back(double(j) / n);
        }
    if (!kx_EvalSurface(o, uv.data(), (n + 1) * (n + 1), p.data())) return 0;
    double s = 0;
    auto at = [&](int i, int j) { return &p[3 * size_t(i * (n + 1) + j)]; };
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            if (i > 0) s = std::fmax(s, gap(at(i, j), at(i - 1, j)) * n);
            if (j > 0) s = std::fmax(s, gap(at(i, j), at(i, j - 1)) * n);
        }
    return s;
}

// The type's own evaluator, without tables or caches (as the object's table
// is made, or a caller asks it outside the tabulated range): a point asked
// alone is the same point asked in a list and moves a hair with a hair.
// Curves give points, snakes (u, v), surfaces a grid of points.
struct Rows {
    bool ok = false;
    int width = 3;
    std::vector<double> v;
    const double *at(size_t i) const { return &v[size_t(width) * i]; }
};

Rows byType(kx_OBJ o, const std::vector<double> &ts, const std::vector<double> &vs = {}) {
    Rows r;
    kx::ScopedArray P(kx_ARRAY_REAL), Q(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
    sdtest::fillParams(P.get(), ts);
    if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) {
        sdtest::fillParams(Q.get(), vs);
        kx_Redim(R.get(), 3, 0, int(ts.size()) - 1, 0, int(vs.size()) - 1, 1, 3);
        r.ok = kx_EvalSurfaceByType(o, P.get(), Q.get(), 0, R.get()) != 0;
        for (size_t i = 0; r.ok && i < ts.size(); ++i)
            for (size_t j = 0; j < vs.size(); ++j)
                for (int c = 1; c <= 3; ++c)
                    r.v.push_back(kx::A3(R.get(), int(i), int(j), c));
        return r;
    }
    const bool snake = kx_GetObjectSubClass(o) == 'n';
    r.width = snake ? 2 : 3;
    kx_Redim(R.get(), 3, 0, int(ts.size()) - 1, 0, 0, 1, r.width);
    kx_OBJ host = nullptr;
    r.ok = (snake ? kx_EvalSnakeByType(o, P.get(), 0, &host, R.get()) : kx_EvalCurveByType(o, P.get(), 0, R.get())) != 0;
    for (size_t i = 0; r.ok && i < ts.size(); ++i)
        for (int c = 1; c <= r.width; ++c)
            r.v.push_back(kx::A3(R.get(), int(i), 0, c));
    return r;
}

double rowGap(const Rows &a, size_t i, const Rows &b, size_t j) {
    double s = 0;
    for (int c = 0; c < a.width; ++c)
        s += (a.at(i)[c] - b.at(j)[c]) * (a.at(i)[c] - b.at(j)[c]);
    return std::sqrt(s);
}

void evaluatorAt(Sweep &s, kx_OBJ o, const std::vector<double> &ts, const std::vector<double> &vs = {}) {
    const std::string what = label(o) + " by its evaluator";
    const bool surf = kx_GetObjectClass(o) == KX_CLASS_SURFACE;
    const int error = kx_GetObjectError(o);
    // The speed over 32 even steps, in the answer's own space.
    std::vector<double> even;
    for (int i = 0; i <= 32; ++i)
        even.push_back(i / 32.0);
    const Rows e = byType(o, even, surf ? even : std::vector<double>{});
    double speed = 0;
    for (size_t i = 0; e.ok && i <= 32; ++i)
        for (size_t j = 0; j <= (surf ? 32u : 0u); ++j) {
            const size_t k = surf ? i * 33 + j : i;
            if (i > 0) speed = std::fmax(speed, rowGap(e, k, e, surf ? k - 33 : k - 1) * 32);
            if (surf && j > 0) speed = std::fmax(speed, rowGap(e, k, e, k - 1) * 32);
        }
    // The evaluators' own precision allows a little more than the tables:
    // an iterative solve (a rolling-ball fillet) converges to a millionth
    // from the start its neighbours give, and an offset takes its normal at
    // a pole a small step inside, from differenced derivatives.
    const double size = kx_GetObjectSize(o), bound = 50 * speed * kHair + 5e-5 * (1 + size),
                 same = (kSolveTolerance.count(kx_GetObjectType(o)) ? kSolveTolerance.at(kx_GetObjectType(o)) : 1e-6) *
                        (1 + size);
    const Rows list = byType(o, ts, vs);
    const size_t nv = surf ? vs.size() : 1;
    for (size_t i = 0; i < ts.size(); ++i)
        for (size_t j = 0; j < nv; ++j) {
            const std::string at = surf ? "(" + num(ts[i]) + ", " + num(vs[j]) + ")" : num(ts[i]);
            s.queries += 2;
            const Rows alone = surf ? byType(o, {ts[i]}, {vs[j]}) : byType(o, {ts[i]});
            if (alone.ok != list.ok) {
                s.fail(what, "alone and in a list differ in success at " + at);
                continue;
            }
            if (!alone.ok) continue;
            if (rowGap(alone, 0, list, i * nv + j) > same)
                s.fail(what, "alone " + num(rowGap(alone, 0, list, i * nv + j)) + " off the same point in a list at " + at);
            double best = HUGE_VAL;
            for (double su : {-1.0, 1.0})
                for (double sv : surf ? std::vector<double>{-1.0, 1.0} : std::vector<double>{0.0}) {
                    const double u = ts[i] + su * kHair, v = surf ? vs[j] + sv * kHair : 0;
                    if (u < 0 || u > 1 || v < 0 || v > 1) continue;
                    const Rows near = surf ? byType(o, {u}, {v}) : byType(o, {u});
                    if (near.ok) best = std::fmin(best, rowGap(alone, 0, near, 0));
                }
            if (best > bound) s.fail(what, "jumps " + num(best) + " a hair from " + at);
        }
    // An evaluator's failure is the object's error only while it is being
    // evaluated; asked from outside, the object keeps its state.
    if (kx_GetObjectError(o) != error) kx_SetObjectError(o, error);
}

// A curve, snake or mesh snake at its table rows, ends, breaks and anchors.
void curveAt(Sweep &s, kx_OBJ o, const Anchors &an) {
    const std::string what = label(o), name = kx_GetObjectName(o);
    const char sub = kx_GetObjectSubClass(o);
    int n = 0;
    if (!kx_GetCurveTable(o, &n) || n < 1) return;
    std::vector<double> ts = {0.0, 0.5 / n, 1.0 / n, 0.5, 1.0 - 1.0 / n, 1.0 - 0.5 / n, 1.0};
    const int nb = sub == 'n' ? kx_NumSnakeBreaks(o, -1) : kx_NumCurveBreaks(o, -1);
    for (int k = 1; k <= nb; ++k)
        ts.push_back((sub == 'n' ? kx_GetSnakeBreak(o, -1, k) : kx_GetCurveBreak(o, -1, k))->t);
    if (an.t.count(o)) ts.insert(ts.end(), an.t.at(o).begin(), an.t.at(o).end());
    for (double t : beadSupports(o))
        ts.push_back(t);
    if (s.atU.count(name)) ts.insert(ts.end(), s.atU[name].begin(), s.atU[name].end());
    s.kind(o, "row");
    s.kind(o, "between rows");
    s.kind(o, "end");
    if (nb > 0) s.kind(o, "break");
    if (ts.size() > size_t(7 + nb)) s.kind(o, "bead or ring");
    ts = tidy(ts);
    {
        double a[3], b[3];
        if (kx_CurvePt(o, 0, a) && kx_CurvePt(o, 1, b) && gap(a, b) < 1e-9 * (1 + kx_GetObjectSize(o)))
            s.kind(o, "seam");
    }
    const double size = kx_GetObjectSize(o), speed = curveSpeed(o);
    const double bound = 50 * speed * kHair + 1e-9 * (1 + size), same = 1e-9 * (1 + size),
                 onShape = 1e-4 * (1 + size);
    std::vector<double> list(3 * ts.size());
    const bool listOk = kx_EvalCurve(o, ts.data(), int(ts.size()), 0, 0, list.data()) != 0;
    const Exact *exact = s.exact.count(name) ? &s.exact[name] : nullptr;
    for (size_t i = 0; i < ts.size(); ++i) {
        const double t = ts[i];
        s.asked(o, exact ? 4 : 3);
        // A break is approached from both sides; its own answer is one of
        // the two.
        double p[3], a[3], b[3];
        const bool ok = kx_CurvePt(o, t, p) != 0;
        const bool okA = t - kHair >= 0 ? kx_CurvePt(o, t - kHair, a) != 0 : ok,
                   okB = t + kHair <= 1 ? kx_CurvePt(o, t + kHair, b) != 0 : ok;
        if (ok != okA || ok != okB || ok != listOk) {
            s.fail(what, "alone, a hair away and in a list differ in success at " + num(t));
            continue;
        }
        if (!ok) continue;
        const double da = t - kHair >= 0 ? gap(p, a) : HUGE_VAL, db = t + kHair <= 1 ? gap(p, b) : HUGE_VAL;
        if (std::fmin(da, db) > bound) s.fail(what, "jumps " + num(std::fmin(da, db)) + " a hair from " + num(t));
        if (gap(p, &list[3 * i]) > same)
            s.fail(what, "alone " + num(gap(p, &list[3 * i])) + " off the same point in a list at " + num(t));
        if (exact && (*exact)(p) > onShape) s.fail(what, num((*exact)(p)) + " off its exact shape at " + num(t));
    }
    if (sub != 'N') evaluatorAt(s, o, ts);
}

// A surface at its grid nodes, edges, break lines and anchors.
void surfaceAt(Sweep &s, kx_OBJ o, const Anchors &an) {
    const std::string what = label(o), name = kx_GetObjectName(o);
    int nu = 0, nv = 0;
    if (!kx_GetSurfaceTable(o, &nu, &nv) || nu < 1 || nv < 1) return;
    std::vector<double> us = {0.0, 0.5 / nu, 1.0 / nu, 0.5, 1.0 - 1.0 / nu, 1.0},
                        vs = {0.0, 1.0 / nv, 0.5, 1.0 - 1.0 / nv, 1.0 - 0.5 / nv, 1.0};
    for (int dir = 1; dir <= 2; ++dir)
        for (int k = 1; k <= kx_NumSurfBreaks(o, dir, -1); ++k)
            if (const s_BreakLine *b = kx_GetSurfBreak(o, dir, -1, k)) (dir == 1 ? us : vs).push_back(b->t);
    std::vector<std::array<double, 2>> uvs;
    if (s.atU.count(name)) us.insert(us.end(), s.atU[name].begin(), s.atU[name].end());
    for (double t : beadSupports(o))
        us.push_back(t);
    if (s.atV.count(name)) vs.insert(vs.end(), s.atV[name].begin(), s.atV[name].end());
    s.kind(o, "node");
    s.kind(o, "between nodes");
    s.kind(o, "edge");
    if (kx_NumSurfBreaks(o, 1, -1) + kx_NumSurfBreaks(o, 2, -1) > 0) s.kind(o, "break");
    if (!beadSupports(o).empty()) s.kind(o, "bead");
    if (an.uv.count(o)) s.kind(o, "magnet or ring");
    us = tidy(us);
    vs = tidy(vs);
    for (int dir = 0; dir < 2; ++dir) {
        double a[3], b[3];
        const double p0[2] = {dir ? 0.5 : 0.0, dir ? 0.0 : 0.5}, p1[2] = {dir ? 0.5 : 1.0, dir ? 1.0 : 0.5};
        if (kx_EvalSurface(o, p0, 1, a) && kx_EvalSurface(o, p1, 1, b) && gap(a, b) < 1e-9 * (1 + kx_GetObjectSize(o)))
            s.kind(o, "seam");
    }
    for (double u : us)
        for (double v : vs)
            uvs.push_back({u, v});
    if (an.uv.count(o))
        for (const auto &uv : an.uv.at(o))
            if (uv[0] >= 0 && uv[0] <= 1 && uv[1] >= 0 && uv[1] <= 1) uvs.push_back(uv);
    const double size = kx_GetObjectSize(o), speed = surfaceSpeed(o);
    const double bound = 50 * speed * kHair + 1e-9 * (1 + size), same = 1e-9 * (1 + size),
                 onShape = 1e-4 * (1 + size);
    std::vector<double> flat, list(3 * uvs.size());
    for (const auto &uv : uvs)
        flat.insert(flat.end(), {uv[0], uv[1]});
    const bool listOk = kx_EvalSurface(o, flat.data(), int(uvs.size()), list.data()) != 0;
    const Exact *exact = s.exact.count(name) ? &s.exact[name] : nullptr;
    for (size_t i = 0; i < uvs.size(); ++i) {
        const double u = uvs[i][0], v = uvs[i][1];
        const std::string at = "(" + num(u) + ", " + num(v) + ")";
        s.asked(o, exact ? 4 : 3);
        double p[3];
        const bool ok = kx_EvalSurface(o, uvs[i].data(), 1, p) != 0;
        // A hair away along each diagonal that stays in the square: a break
        // line is approached from both sides.
        double best = HUGE_VAL;
        bool sameSuccess = ok == listOk;
        for (double su : {-1.0, 1.0})
            for (double sv : {-1.0, 1.0}) {
                const double by[2] = {u + su * kHair, v + sv * kHair};
                if (by[0] < 0 || by[0] > 1 || by[1] < 0 || by[1] > 1) continue;
                double q[3];
                const bool okq = kx_EvalSurface(o, by, 1, q) != 0;
                sameSuccess = sameSuccess && okq == ok;
                if (ok && okq) best = std::fmin(best, gap(p, q));
            }
        if (!sameSuccess) {
            s.fail(what, "alone, a hair away and in a list differ in success at " + at);
            continue;
        }
        if (!ok) continue;
        if (best > bound) s.fail(what, "jumps " + num(best) + " a hair from " + at);
        if (gap(p, &list[3 * i]) > same)
            s.fail(what, "alone " + num(gap(p, &list[3 * i])) + " off the same point in a list at " + at);
        if (exact && (*exact)(p) > onShape) s.fail(what, num((*exact)(p)) + " off its exact shape at " + at);
    }
    evaluatorAt(s, o, us, vs);
}

// A mesh at its nodes: the point of a node's location is the node, a hair
// into each facet round it moves a hair, the closest mesh point to the node
// is the node and to a point a hair off within two hairs of it.
void meshAt(Sweep &s, kx_OBJ o) {
    const std::string what = label(o), name = kx_GetObjectName(o);
    const TriMeshData *d = kx_GetTriMeshData(o);
    if (!d || d->nnodes < 1) return;
    const Exact *exact = s.exact.count(name) ? &s.exact[name] : nullptr;
    const double size = kx_GetObjectSize(o), same = 1e-12 * (1 + size),
                 onShape = 1e-4 * (1 + size);
    double sum = 0, a = 0, c[3], nrm[3];
    for (int f = 1; f <= d->ntris; ++f)
        if (kx_TMDTriAreaCentroidNormal(d, f, &a, c, nrm)) sum += a;
    s.areas[name] = sum;
    // A trimmed piece's cut points lie where the minimiser puts the snake's
    // crossing of a link, to about a ten-thousandth of the link.
    if (s.area.count(name)) {
        ++s.queries;
        if (std::fabs(sum - s.area[name]) > 1e-5 * s.area[name])
            s.fail(what, "area " + num(sum) + " where it is " + num(s.area[name]));
    }
    s.kind(o, "node");
    if (d->nbdry > 0) s.kind(o, "boundary node");
    const int step = std::max(1, d->nnodes / 60);
    for (int k = 1; k <= d->nnodes; k += step) {
        const std::string at = "node " + std::to_string(k);
        s.asked(o, exact ? 4 : 3);
        TMLocn l{};
        double node[3], p[3];
        if (!kx_TriMeshDataNodeToLocn(d, k, &l, node)) {
            s.fail(what, "no location of " + at);
            continue;
        }
        if (!kx_TriMeshPoint(o, 0, &l, p) || gap(p, node) > same) {
            s.fail(what, "the point of the location of " + at + " is not the node");
            continue;
        }
        int corner = 0;
        for (int c = 1; c < 3; ++c)
            if (l.weights[c] > l.weights[corner]) corner = c;
        TMLocn in = l;
        for (int c = 0; c < 3; ++c)
            in.weights[c] = c == corner ? 1 - kHair : kHair / 2;
        double q[3];
        if (!kx_TriMeshPoint(o, 0, &in, q) || gap(p, q) > kHair * size + same)
            s.fail(what, "a hair into a facet from " + at + " moves " + num(gap(p, q)));
        int kind = 0;
        TMLocn c{};
        double dist = -1, off[3] = {node[0] + kHair / std::sqrt(3.0), node[1] + kHair / std::sqrt(3.0),
                                    node[2] + kHair / std::sqrt(3.0)};
        if (kx_TriMeshClosestPoint(d, node, nullptr, &kind, &c, &dist) != 1 || !kx_TriMeshDataPoint(d, &c, q) ||
            gap(q, node) > 1e-9 * (1 + size))
            s.fail(what, "the closest point to " + at + " is " + num(gap(q, node)) + " from it");
        if (kx_TriMeshClosestPoint(d, off, nullptr, &kind, &c, &dist) != 1 || !kx_TriMeshDataPoint(d, &c, q) ||
            gap(q, node) > 2 * kHair + 1e-9 * (1 + size))
            s.fail(what, "the closest point to a hair off " + at + " is " + num(gap(q, node)) + " from it");
        if (exact && (*exact)(node) > onShape) s.fail(what, num((*exact)(node)) + " off its exact shape at " + at);
    }
}

// Every curve, snake, surface and mesh of a model, its tables made first as
// a redraw makes them.
void sweepModel(Sweep &s, kx_MODEL m) {
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        kx_ForceValidTable(o);
    const Anchors an = anchorsOf(m);
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        if (!kx_GetObjectValid(o) || kx_GetObjectError(o)) continue;
        const int cls = kx_GetObjectClass(o);
        const char sub = kx_GetObjectSubClass(o);
        if (cls == KX_CLASS_SURFACE) surfaceAt(s, o, an);
        else if (cls == KX_CLASS_CURVE && (sub == 'c' || sub == 'n' || sub == 'N')) curveAt(s, o, an);
        else if (cls == KX_CLASS_TRIMESH) meshAt(s, o);
    }
    // Pieces cut along the same snakes share their cut points.
    for (const auto &[a, b, mesh] : s.pieces) {
        if (!s.areas.count(a) || !s.areas.count(b) || !s.areas.count(mesh)) continue;
        const double host = s.areas[mesh];
        ++s.queries;
        if (std::fabs(s.areas[a] + s.areas[b] - host) > 1e-9 * host)
            s.fail(a + " and " + b, "make up " + num(s.areas[a] + s.areas[b]) + " of a host of " + num(host));
    }
    s.areas.clear();
}

void report(const Sweep &s, const char *title) {
    std::printf("%s: %zu positions, %zu queries, %zu types\n", title, s.positions, s.queries,
                s.positionsOfType.size());
    for (const std::string &f : s.findings)
        std::printf("  %s\n", f.c_str());
    for (const std::string &f : s.reported)
        std::printf("  reported, left: %s\n", f.c_str());
    for (const auto &[type, ks] : s.kinds) {
        std::string line;
        for (const std::string &k : ks)
            line += (line.empty() ? "" : ", ") + k;
        std::printf("  %-12s %4zu positions: %s\n", kx_GetTypeName(type), s.positionsOfType.at(type), line.c_str());
    }
}


// The sweep models, each loaded as a host loads it.
void sweepTheSweepModels(Sweep &s) {
    struct Unregister {
        ~Unregister() { kx_SetCallback(KXCB_TEMP_FILE_NAME, nullptr); }
    } unregister;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        kx_MODEL m = kxtest::loadSweepModel(file);
        if (!m) continue;
        s.road = std::filesystem::path(file).filename().string();
        sweepModel(s, m);
        kx_DestroyModel(m);
    }
}

} // namespace special

// A model of closed forms where the special positions fall on grid nodes:
// a cylinder and a sphere of revolution (a seam where the turn closes, the
// sphere's poles), their offsets, mirror and rotated copies, a sub-surface
// and a plane; cuts of the cylinder and the sphere at levels through their
// grid nodes (closed intersection snakes, contour curves of a half
// cylinder); arcs and their sub-curve between beads, mirror, rotated,
// projected and poly copies (a closed circle), a helix, a projected snake
// starting on the cylinder's seam; a sphere mesh, its copy, the cylinder
// mesh as points and joined from two halves, a triangulated surface, and on
// the cylinder mesh a cut at a ring of nodes, a snake between nodes and the
// piece the cut trims off. Each object with a closed form has its exact
// shape in the sweep's table.
class SpecialPositionsFixture : public sdtest::SurfaceDerivedTest {
protected:
    static double radial(const double *p) { return std::hypot(p[0], p[1]); }
    static double radius(const double *p) { return std::hypot(p[0], p[1], p[2]); }
    kx_OBJ named(const char *name, kx_OBJ o) {
        kx_SetObjectName(o, name);
        return o;
    }
    // A mesh magnet at the node of a mesh nearest a point (a file's reader
    // numbers the nodes its own way).
    kx_OBJ nodeMagnet(kx_OBJ mesh, double x, double y, double z) {
        const TriMeshData *m = kx_GetTriMeshData(mesh);
        const double at[3] = {x, y, z};
        double dist = 0, p[3];
        TMLocn l{};
        kx_TriMeshDataNodeToLocn(m, kx_TriMeshNearestNode(m, at, &dist), &l, p);
        return build(model, nm("G").c_str(), "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]}, {l.facet});
    }
    // A mesh magnet at the mesh point nearest a point.
    kx_OBJ meshMagnet(kx_OBJ mesh, double x, double y, double z) {
        const double at[3] = {x, y, z};
        TMLocn l{};
        kx_TriMeshClosestPoint(kx_GetTriMeshData(mesh), at, nullptr, nullptr, &l, nullptr);
        return build(model, nm("G").c_str(), "TMAbsMagnet", {mesh, l.weights[0], l.weights[1]}, {l.facet});
    }
    // On a cylinder mesh of radius 1, height 2 (rings of 16 nodes at z =
    // 0.25 j): the cuts at the ring z = 0.5 (a closed snake through nodes,
    // starting on one) and between rings with the seam inside a facet, the
    // pieces above and below each cut, and a snake from a boundary node to
    // a node inside. A piece keeps no node on the far side of its cut (a cut
    // point lies on the cut snake, which runs on chords between its table
    // points), and its area is the 16-gon's perimeter times its height.
    void onCylinderMesh(special::Sweep &s, kx_OBJ mesh, const std::string &k) {
        const double perimeter = 32 * std::sin(M_PI / 16);
        const struct {
            double level, seam;
            const char *tag;
        } cuts[] = {{0.5, 0.0, ""}, {0.55, 1.3, "x"}, {0.7, 0.2, "y"}};
        for (const auto &c : cuts) {
            const double level = c.level;
            const std::string l = k + c.tag;
            kx_OBJ at = kxtest::point(model, ("At" + l).c_str(), 0, 0, level);
            kx_OBJ start = c.seam == 0 ? nodeMagnet(mesh, 1, 0, level)
                                       : meshMagnet(mesh, std::cos(c.seam), std::sin(c.seam), level);
            kx_OBJ cut = build(model, ("TMInt" + l).c_str(), "TMIntSnake",
                               {kx_DEFAULTOBJECT, start, kx_PLANEZ0OBJECT, at}, {64, 1, 0});
            s.exact["TMInt" + l] = [level](const double *p) { return std::fabs(p[2] - level); };
            build(model, ("Top" + l).c_str(), "TMTrim1", {cut, nodeMagnet(mesh, 0, 1, 1.75)}, {0, 0, 0}, {1, 1});
            build(model, ("Foot" + l).c_str(), "TMTrim1", {cut, nodeMagnet(mesh, 0, -1, 0.25)}, {0, 0, 0}, {1, 1});
            s.exact["Top" + l] = [level](const double *p) { return std::fmax(0.0, level - 2e-3 - p[2]); };
            s.exact["Foot" + l] = [level](const double *p) { return std::fmax(0.0, p[2] - level - 2e-3); };
            s.area["Top" + l] = perimeter * (2 - level);
            s.area["Foot" + l] = perimeter * level;
            s.pieces.emplace_back("Top" + l, "Foot" + l, kx_GetObjectName(mesh));
        }
        build(model, ("TMB" + k).c_str(), "TMBSnake", {kx_DEFAULTOBJECT, nodeMagnet(mesh, 1, 0, 0), nodeMagnet(mesh, 0, 1, 1)},
              {16, 1, 1, 0}, {2});
    }
    // The bump z = 1.5 - 0.12 ((x - 5)^2 + (y - 5)^2) on a 10 x 10 grid of
    // unit squares: its nodes lie on the paraboloid.
    static kxtest::MeshLists bumpMesh() {
        return kxtest::gridMesh(10, 10, 10.0, 10.0, [](double x, double y) {
            return 1.5 - 0.12 * ((x - 5) * (x - 5) + (y - 5) * (y - 5));
        });
    }
    static special::Exact bumpExact() {
        return [](const double *p) {
            return std::fabs(p[2] - (1.5 - 0.12 * ((p[0] - 5) * (p[0] - 5) + (p[1] - 5) * (p[1] - 5))));
        };
    }
    // On the bump: closed cuts at z = 0.9 (through the eight nodes at
    // distance sqrt 5 from the top) and z = 0.93 between nodes, each with its
    // seam at two places, the cap and the rest of each; and an open cut
    // between two boundary nodes with both its pieces. No piece keeps a
    // node on the far side of its cut (the cut snake runs on chords between
    // its 64 table points: a hundredth), and two pieces make up the host.
    void onBumpMesh(special::Sweep &s, kx_OBJ mesh, const std::string &k) {
        kx_OBJ top = meshMagnet(mesh, 5.1, 4.9, 1.5), foot = meshMagnet(mesh, 0.3, 0.4, -4);
        int n = 0;
        for (double level : {0.9, 0.93})
            for (double seam : {0.0, 2.1}) {
                const std::string l = k + std::to_string(n++);
                const double r = std::sqrt((1.5 - level) / 0.12);
                kx_OBJ cut = build(model, ("BumpCut" + l).c_str(), "TMIntSnake",
                                   {kx_DEFAULTOBJECT,
                                    seam == 0 ? nodeMagnet(mesh, 6, 7, level)
                                              : meshMagnet(mesh, 5 + r * std::cos(seam), 5 + r * std::sin(seam), level),
                                    kx_PLANEZ0OBJECT, kxtest::point(model, ("BumpAt" + l).c_str(), 0, 0, level)},
                                   {64, 1, 0});
                s.exact["BumpCut" + l] = [level](const double *p) { return std::fabs(p[2] - level); };
                build(model, ("Cap" + l).c_str(), "TMTrim1", {cut, top}, {0, 0, 0}, {1, 1});
                build(model, ("Rest" + l).c_str(), "TMTrim1", {cut, foot}, {0, 0, 0}, {1, 1});
                s.exact["Cap" + l] = [level](const double *p) { return std::fmax(0.0, level - 0.01 - p[2]); };
                s.exact["Rest" + l] = [level](const double *p) { return std::fmax(0.0, p[2] - level - 0.01); };
                s.pieces.emplace_back("Cap" + l, "Rest" + l, kx_GetObjectName(mesh));
            }
        auto z = [](double x, double y) { return 1.5 - 0.12 * ((x - 5) * (x - 5) + (y - 5) * (y - 5)); };
        kx_OBJ open = build(model, ("BumpOpen" + k).c_str(), "TMBSnake",
                            {kx_DEFAULTOBJECT, nodeMagnet(mesh, 0, 3, z(0, 3)), nodeMagnet(mesh, 10, 8, z(10, 8))},
                            {24, 1, 1, 0}, {2});
        build(model, ("Below" + k).c_str(), "TMTrim1", {open, meshMagnet(mesh, 9.5, 0.5, z(9.5, 0.5))}, {0, 0, 0},
              {1, 1});
        build(model, ("Above" + k).c_str(), "TMTrim1", {open, meshMagnet(mesh, 0.5, 9.5, z(0.5, 9.5))}, {0, 0, 0},
              {1, 1});
        s.pieces.emplace_back("Below" + k, "Above" + k, kx_GetObjectName(mesh));
    }
    void make(special::Sweep &s) {
        const kx_OBJ d = kx_DEFAULTOBJECT;
        auto cylinder = [](const double *p) { return std::fabs(radial(p) - 1); };
        auto sphere = [](double r) { return [r](const double *p) { return std::fabs(radius(p) - r); }; };
        auto circleAt = [](double r, double z) {
            return [r, z](const double *p) { return std::fabs(radial(p) - r) + std::fabs(p[2] - z); };
        };
        kx_OBJ axis = named("Ax", line({0, 0, 0}, {0, 0, 2}));
        kx_OBJ gen = line({1, 0, 0}, {1, 0, 2});
        kx_OBJ mer = arc({0, 0, -1}, {1, 0, 0}, {0, 0, 1});
        // 32 divisions a way: a single point is interpolated in the tables,
        // which then hold a circle within a few millionths.
        kx_OBJ cyl = named("Cyl", surface("RevSurf", {d, gen, axis, 0.0, 360.0}, {}, {}, 32));
        kx_OBJ sph = named("Sph", surface("RevSurf", {d, mer, axis, 0.0, 360.0}, {}, {}, 32));
        kx_OBJ half = named("HalfCyl", surface("RevSurf", {d, gen, axis, 0.0, 180.0}, {}, {}, 32));
        kx_OBJ halfSph = named("HalfSph", surface("RevSurf", {d, mer, axis, 0.0, 180.0}, {}, {}, 32));
        s.exact["Cyl"] = s.exact["HalfCyl"] = cylinder;
        s.exact["Sph"] = s.exact["HalfSph"] = s.exact["MirSph"] = sphere(1);
        named("OffCyl", surface("OffsetSurf", {cyl, 0.25}, {}, {1}, 32));
        s.exact["OffCyl"] = [](const double *p) { return std::fmin(std::fabs(radial(p) - 1.25), std::fabs(radial(p) - 0.75)); };
        named("OffSph", surface("OffsetSurf", {sph, 0.5}, {}, {1}, 32));
        s.exact["OffSph"] = [](const double *p) { return std::fmin(std::fabs(radius(p) - 1.5), std::fabs(radius(p) - 0.5)); };
        named("MirSph", surface("MirrSurf", {sph, axis}, {}, {}, 32));
        named("RotCyl", surface("RotatSurf", {cyl, axis, 30.0}, {}, {}, 32));
        s.exact["RotCyl"] = s.exact["SubCyl"] = cylinder;
        named("SubCyl", surface("SubSurf", {lineSnake(cyl, 0, 0.25, 1, 0.25), lineSnake(cyl, 0, 0.75, 1, 0.75)}, {}, {2}));
        // A half circle of radius 1 swept along a tilted straight path from
        // the path's bead (the surface starts at the bead's own parameter),
        // square to the path: half a cylinder about the path's line.
        {
            const V3 dir{1.0 / 3, 2.0 / 3, 2.0 / 3}, c{1.25, 2.5, 2.5};
            const double r5 = std::sqrt(5.0);
            const V3 e1{2 / r5, -1 / r5, 0}, e2{2 / (3 * r5), 4 / (3 * r5), -5 / (3 * r5)};
            named("Swept", surface("SweepSurf", {bead(line({0, 0, 0}, {2.5, 5, 5}), 0.5),
                                                 arc({c.x + e1.x, c.y + e1.y, c.z + e1.z}, {c.x + e2.x, c.y + e2.y, c.z + e2.z},
                                                     {c.x - e1.x, c.y - e1.y, c.z - e1.z}),
                                                 d, d, d, d}));
            s.exact["Swept"] = [dir](const double *p) {
                const double a = p[0] * dir.x + p[1] * dir.y + p[2] * dir.z;
                return std::fabs(std::hypot(p[0] - a * dir.x, p[1] - a * dir.y, p[2] - a * dir.z) - 1);
            };
        }
        // A half circle of radius 0.3 swept without a guide along a half
        // circle of radius 2 in a tilted plane, from the path's bead, square
        // to the path, and stretched twice along the guide direction, which
        // is the plane's normal everywhere: half an elliptic torus round the
        // path (at the bead the stretch is the guide direction's alone).
        {
            const double r5 = std::sqrt(5.0), r14 = std::sqrt(14.0), R = 2, rho = 0.3;
            const V3 c{0.5, 0.2, 0.3}, n{1 / r14, 2 / r14, 3 / r14}, a{2 / r5, -1 / r5, 0};
            const V3 b{n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x};
            kx_OBJ path = arc({c.x + R * a.x, c.y + R * a.y, c.z + R * a.z}, {c.x + R * b.x, c.y + R * b.y, c.z + R * b.z},
                              {c.x - R * a.x, c.y - R * a.y, c.z - R * a.z}, 32);
            double P0[3];
            kx_CurvePt(path, 0.4, P0);
            const V3 p0{P0[0], P0[1], P0[2]}, out{(P0[0] - c.x) / R, (P0[1] - c.y) / R, (P0[2] - c.z) / R};
            kx_OBJ twice = build(model, "Twice", "BGraph", {2.0, 2.0}, {1}, {2});
            named("Torus", surface("SweepSurf", {bead(path, 0.4),
                                                 arc(p0 + rho * out, p0 + rho * n, p0 + (-rho) * out, 32), d, d, twice, d},
                                   {}, {}, 32));
            s.exact["Torus"] = [c, n, R, rho](const double *p) {
                const V3 q{p[0] - c.x, p[1] - c.y, p[2] - c.z};
                const double h = q.x * n.x + q.y * n.y + q.z * n.z;
                const double r = std::hypot(q.x - h * n.x, q.y - h * n.y, q.z - h * n.z);
                return rho * std::fabs(std::hypot((r - R) / rho, h / (2 * rho)) - 1);
            };
        }
        kx_OBJ pln = named("Pln", sb->plane(-2, -2, 4, 4, 0.5));
        s.exact["Pln"] = [](const double *p) { return std::fabs(p[2] - 0.5); };
        named("OffPln", surface("OffsetSurf", {pln, 0.3}, {}, {1}));
        s.exact["OffPln"] = [](const double *p) { return std::fmin(std::fabs(p[2] - 0.8), std::fabs(p[2] - 0.2)); };
        // Cuts at levels through grid nodes, started on a node.
        for (const char *type : {"IntSnake", "IntSnake2"}) {
            const std::string k = type;
            build(model, ("Cut" + k).c_str(), type, {d, magnet(cyl, 0.25, 0.25), kx_PLANEZ0OBJECT, pt(0, 0, 0.5)}, {16, 1});
            s.exact["Cut" + k] = circleAt(1, 0.5);
            build(model, ("Equator" + k).c_str(), type, {d, magnet(sph, 0.5, 0.5), kx_PLANEZ0OBJECT, pt(0, 0, 0)}, {16, 1});
            s.exact["Equator" + k] = circleAt(1, 0);
        }
        const struct {
            const char *name;
            kx_OBJ surface;
            double level;
        } cuts[] = {{"CylContour", half, 0.5}, {"SphContour", halfSph, 0.0}};
        for (const auto &c : cuts) {
            kx_OBJ z = build(model, (std::string(c.name) + "s").c_str(), "ZContours", {0.0, 0.25, c.surface}, {-4, 4}, {1});
            build(model, c.name, "ContourCurv", {d, z, d, -3.0}, {16, 1, 0, int(std::lround(c.level / 0.25))});
            s.exact[c.name] = circleAt(1, c.level);
        }
        // Curves of an arc: between beads, mirrored in a point of its axis,
        // turned about its axis, projected, and a closed circle of two arcs.
        kx_OBJ circ = named("Circ", arc({1, 0, 0.5}, {0, 1, 0.5}, {-1, 0, 0.5}));
        kx_OBJ back = arc({-1, 0, 0.5}, {0, -1, 0.5}, {1, 0, 0.5});
        build(model, "SubC", "SubCurve", {d, bead(circ, 0.25), bead(circ, 0.75)}, {16, 1});
        build(model, "BSubC", "BSubCurve", {d, bead(circ, 0.125), bead(circ, 0.5), bead(circ, 0.875)}, {16, 1, 2}, {3});
        build(model, "MirC", "MirrCurve", {d, circ, pt(0, 0, 0.5)}, {16, 1});
        build(model, "RotC", "RotatCurve", {d, circ, axis, 45.0}, {16, 1});
        build(model, "Ring", "PolyCurve2", {d, circ, back}, {16, 1}, {2});
        build(model, "ProjC", "ProjCurve", {d, circ, kx_PLANEZ0OBJECT}, {16, 1});
        for (const char *n : {"Circ", "SubC", "BSubC", "MirC", "RotC", "Ring"})
            s.exact[n] = circleAt(1, 0.5);
        s.exact["ProjC"] = circleAt(1, 0);
        build(model, "Hx", "Helix", {d, pt(1, 0, 0), axis, 0.1, 720.0}, {64, 1});
        s.exact["Hx"] = cylinder;
        // A circle of radius 2 at z = 1 projected onto the cylinder from its
        // seam (angle 0) round to angle 180.
        kx_OBJ wide = arc({2, 0, 1}, {0, 2, 1}, {-2, 0, 1});
        build(model, "ProjS", "ProjSnake", {d, wide, cyl, cyl}, {16, 1});
        s.exact["ProjS"] = circleAt(1, 1);
        build(model, "LineS", "LineSnake", {d, magnet(cyl, 0.25, 0.25), magnet(cyl, 0.75, 0.75)}, {16, 1});
        s.exact["LineS"] = cylinder;
        // Along the plane's edge, from corner to corner.
        build(model, "EdgeS", "LineSnake", {d, magnet(pln, 0, 0), magnet(pln, 1, 0)}, {16, 1});
        s.exact["EdgeS"] = [](const double *p) { return std::fabs(p[2] - 0.5) + std::fabs(p[1] + 2); };
        // Meshes.
        kx_OBJ sphM = kxtest::ltMesh(model, "SphM", kxtest::sphereMesh(1, 8, 16));
        s.exact["SphM"] = sphere(1);
        build(model, "CopyM", "CopyTriMesh", {sphM, d, d, 2.0, 2.0, 2.0}, {0, 0, 0});
        s.exact["CopyM"] = sphere(2);
        kx_OBJ cylM = kxtest::ltMesh(model, "CylM", kxtest::cylinderMesh(1, 2, 16, 8));
        EXPECT_EQ(kx_ForceValidTable(cylM), 1);
        kx_OBJ pts = nullptr;
        kx_MakeTriMeshFromLtTriMesh(cylM, "CylN", 1, 1, 1, 0, 0, 0, &pts);
        if (pts) kx_SetObjectName(pts, "CylP");
        kx_OBJ lower = kxtest::ltMesh(model, "Lower", kxtest::cylinderMesh(1, 1, 16, 4));
        kxtest::MeshLists top = kxtest::cylinderMesh(1, 1, 16, 4);
        for (auto &n : top.nodes)
            n[2] += 1;
        kx_OBJ upper = kxtest::ltMesh(model, "Upper", top);
        build(model, "JoinM", "PolyTriMesh", {-6.0, lower, upper}, {0, 0, 0}, {2});
        build(model, "SurfM", "SurfTriMesh", {cyl}, {0, 0, 0, 8, 8, 0});
        for (const char *n : {"CylM", "CylP", "Lower", "Upper", "JoinM", "SurfM"})
            s.exact[n] = cylinder;
        onCylinderMesh(s, cylM, "M");
        kx_OBJ bump = kxtest::ltMesh(model, "BumpM", bumpMesh());
        EXPECT_EQ(kx_ForceValidTable(bump), 1);
        s.exact["BumpM"] = bumpExact();
        onBumpMesh(s, bump, "M");
    }
};

// The closed forms built in memory and read back from a model file, the
// cylinder mesh also read from STL and OBJ, and every model of the sweeps.
TEST_F(SpecialPositionsFixture, EveryCurveSnakeSurfaceAndMeshTypeAtItsSpecialPositions) {
    special::Sweep s;
    make(s);
    // The cylinder mesh and the bump as a user brings them in: from binary
    // STL (nodes rounded to floats and merged) and from OBJ text.
    kxtest::TempFolder dir;
    const struct {
        const char *name;
        kxtest::MeshLists lists;
        special::Exact exact;
        std::function<void(special::Sweep &, kx_OBJ, const std::string &)> cuts;
    } meshes[] = {{"CylM", kxtest::cylinderMesh(1, 2, 16, 8),
                   [](const double *p) { return std::fabs(std::hypot(p[0], p[1]) - 1); },
                   [this](special::Sweep &w, kx_OBJ m, const std::string &k) { onCylinderMesh(w, m, k); }},
                  {"BumpM", bumpMesh(), bumpExact(),
                   [this](special::Sweep &w, kx_OBJ m, const std::string &k) { onBumpMesh(w, m, k); }}};
    for (const auto &mesh : meshes) {
        const std::string stl = dir.path(std::string(mesh.name) + ".stl"), obj = dir.path(std::string(mesh.name) + ".obj");
        {
            kxtest::TestMesh t(mesh.lists);
            ASSERT_EQ(t.fill(), 0);
            FILE *f = std::fopen(stl.c_str(), "wb");
            ASSERT_TRUE(f);
            int count = 0;
            EXPECT_EQ(kx_WriteTriMeshSTL(&t.m, f, 0, 1e-12, &count), 0);
            std::fclose(f);
            std::string text;
            for (const auto &n : mesh.lists.nodes)
                text += "v " + special::num(n[0]) + " " + special::num(n[1]) + " " + special::num(n[2]) + "\n";
            for (const auto &fc : mesh.lists.facets)
                text += "f " + std::to_string(fc[0]) + " " + std::to_string(fc[1]) + " " + std::to_string(fc[2]) + "\n";
            FILE *g = std::fopen(obj.c_str(), "w");
            ASSERT_TRUE(g);
            std::fputs(text.c_str(), g);
            std::fclose(g);
        }
        const struct {
            const char *road;
            std::function<int()> read;
        } roads[] = {{"STL", [&] { return kx_ImportSTL(model, stl.c_str(), nullptr, 0, 0); }},
                     {"OBJ", [&] { return kx_ImportOBJ(model, obj.c_str(), nullptr, 0, 0); }}};
        for (const auto &r : roads) {
            std::vector<kx_OBJ> before;
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                before.push_back(o);
            ASSERT_EQ(r.read(), 0) << r.road;
            kx_OBJ read = nullptr;
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                if (kx_GetObjectClass(o) == KX_CLASS_TRIMESH && std::find(before.begin(), before.end(), o) == before.end())
                    read = o;
            ASSERT_NE(read, nullptr) << r.road;
            const std::string name = std::string(mesh.name) + r.road;
            kx_SetObjectName(read, name.c_str());
            ASSERT_EQ(kx_ForceValidTable(read), 1) << name;
            ASSERT_EQ(kx_GetTriMeshData(read)->nnodes, int(mesh.lists.nodes.size())) << name;
            s.exact[name] = mesh.exact;
            mesh.cuts(s, read, r.road);
        }
    }
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        kx_SetObjectFormatted(o, 1);
    s.road = "built";
    special::sweepModel(s, model);
    // Every object of the fixture is valid: a row that fails to build asks
    // nothing.
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        const int cls = kx_GetObjectClass(o);
        if (cls == KX_CLASS_SURFACE || cls == KX_CLASS_CURVE || cls == KX_CLASS_TRIMESH)
            EXPECT_EQ(kx_GetObjectError(o), 0) << special::label(o);
    }
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "closed_forms.vz2", &back);
    ASSERT_NE(back, nullptr);
    s.road = "model file";
    special::sweepModel(s, back);
    special::sweepTheSweepModels(s);
    special::report(s, "special positions");
    EXPECT_GT(s.positions, 1000u);
    EXPECT_TRUE(s.findings.empty()) << s.findings.size() << " cases break the rule";
    // Every curve, snake, surface and mesh type of the type table was asked
    // somewhere.
    std::string unasked;
    for (int t = 0; kx_GetTypeName(t) && *kx_GetTypeName(t); ++t) {
        const int cls = kx_GetTypeClass(t);
        const char sub = kx_GetTypeSubClass(t);
        const bool swept = cls == KX_CLASS_SURFACE || cls == KX_CLASS_TRIMESH ||
                           (cls == KX_CLASS_CURVE && (sub == 'c' || sub == 'n' || sub == 'N'));
        if (swept && !s.positionsOfType.count(t)) unasked += std::string(" ") + kx_GetTypeName(t);
    }
    EXPECT_EQ(unasked, "") << "types asked at no position";
}

} // namespace
