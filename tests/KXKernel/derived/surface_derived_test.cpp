// A model of every surface and curve type built from other objects, written
// as a model file and read back, evaluates to the same tables (or the same
// error); the evaluators are reached through the class tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "../../../KXKernel/src/core/table_budget.h"
#include "../../../KXKernel/src/core/work_counts.h"
#include "derived/chain_models.h"
#include "derived/surface_derived_fixture.h"
#include "kxkernel/kxkernel.h"
#include "support/model_text_support.h"
#include "support/roundtrip.h"
#include "support/sweep_models.h"
#include "support/table_values.h"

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

// Special positions: every curve and surface of the sweep models, asked
// alone at a table node, at its ends and edges, and at its breaks, answers
// within a small step of the same query a hair away (the answer moves
// continuously; a rule that takes its bearings from the parameters asked,
// such as a range that collapses to one point, does not). Prints each case
// that breaks the rule.
TEST(SpecialPositions, ASingleQueryAtANodeEndOrBreakMovesWithTheParameter) {
    kxtest::SweepModelsScope scope;
    const double hair = 1e-7;
    std::vector<std::string> findings;
    size_t cases = 0;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        kx_MODEL m = kxtest::loadSweepModel(file);
        if (!m) continue;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            kx_ForceValidTable(o);
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            if (!kx_GetObjectValid(o) || kx_GetObjectError(o)) continue;
            const int cls = kx_GetObjectClass(o);
            const double size = kx_GetObjectSize(o), tol = 1e-4 * size + 1e-9;
            const std::string what = std::string(kx_GetTypeName(kx_GetObjectType(o))) + " " + kx_GetObjectName(o);
            if (cls == KX_CLASS_SURFACE) {
                int nu = 0, nv = 0;
                if (!kx_GetSurfaceTable(o, &nu, &nv) || nu < 1 || nv < 1) continue;
                for (double u : {0.0, 1.0 / nu, 0.5, 1.0})
                    for (double v : {0.0, 1.0 / nv, 0.5, 1.0}) {
                        const double at[2] = {u, v}, by[2] = {u < 1 ? u + hair : u - hair, v < 1 ? v + hair : v - hair};
                        double p[3], q[3];
                        ++cases;
                        if (kx_EvalSurface(o, at, 1, p) != kx_EvalSurface(o, by, 1, q)) {
                            findings.push_back(what + ": answers at (" + std::to_string(u) + ", " + std::to_string(v) +
                                               ") and a hair away differ in success");
                            continue;
                        }
                        const double d = std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
                        if (d > tol)
                            findings.push_back(what + ": jumps " + std::to_string(d) + " at (" + std::to_string(u) +
                                               ", " + std::to_string(v) + ")");
                    }
            } else if (cls == KX_CLASS_CURVE && kx_GetObjectSubClass(o) == 'c') {
                int n = 0;
                if (!kx_GetCurveTable(o, &n) || n < 1) continue;
                std::vector<double> ts = {0.0, 1.0 / n, 0.5, 1.0};
                for (int k = 1; k <= kx_NumCurveBreaks(o, -1); ++k)
                    ts.push_back(kx_GetCurveBreak(o, -1, k)->t);
                for (double t : ts) {
                    // A break is approached from both sides; its own answer is
                    // one of the two.
                    double p[3], a[3], b[3];
                    ++cases;
                    const bool ok = kx_CurvePt(o, t, p) != 0;
                    const bool okA = kx_CurvePt(o, std::fmax(0.0, t - hair), a) != 0,
                               okB = kx_CurvePt(o, std::fmin(1.0, t + hair), b) != 0;
                    if (ok != okA || ok != okB) {
                        findings.push_back(what + ": answers at " + std::to_string(t) + " and a hair away differ in success");
                        continue;
                    }
                    if (!ok) continue;
                    const double da = std::hypot(p[0] - a[0], p[1] - a[1], p[2] - a[2]),
                                 db = std::hypot(p[0] - b[0], p[1] - b[1], p[2] - b[2]);
                    if (std::fmin(da, db) > tol)
                        findings.push_back(what + ": jumps " + std::to_string(std::fmin(da, db)) + " at " +
                                           std::to_string(t));
                }
            }
        }
        kx_DestroyModel(m);
    }
    std::printf("special positions: %zu cases\n", cases);
    for (const std::string &f : findings)
        std::printf("  %s\n", f.c_str());
    EXPECT_GT(cases, 1000u);
    EXPECT_TRUE(findings.empty()) << findings.size() << " cases break the rule";
}

} // namespace
