// Hydrostatic tools: sink and trim from drafts and freeboards, the centre
// of gravity from a righting moment per degree, added weights and the sink
// for a displacement.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "flotan/derived_values.h"
#include "flotan/equilibrium.h"
#include "flotan/integration.h"
#include "flotan/position.h"
#include "flotan/tools.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

// Stations at x = 0..10 with the keel rising by `rise` over the length and
// the deck edge 3 above the keel, 2 wide.
Hull Hull10(ScratchDir& dir, double rise = 0)
{
    Hull h = LoadBox(dir, 10, 2, 3, 6, 0, rise);
    h.SpecWt = 1;
    return h;
}

// Height of the waterplane at x for a sink and the internal trim.
double WaterlineAt(double x, double sink, double trim)
{
    const double t = trim * M_PI / 180;
    return (sink - x * std::sin(t)) / std::cos(t);
}

} // namespace

TEST(HydrostaticTools, DraftsOverAFlatKeel)
{
    ScratchDir dir;
    Hull h = Hull10(dir);
    double x1 = 0, x2 = 10, t1 = 1.0, t2 = 1.5, sink = -99, trim = -99;
    ASSERT_EQ(Module1::SinkTrimFromDrafts(h, x1, x2, t1, t2, sink, trim), 0);
    EXPECT_NEAR(trim, 2.862405, 1e-5); // arctan 0.05, the user's sign
    // Applied (Trim = -trim), the waterplane lies at the given drafts, to
    // the single-precision degree constants (about 1e-7).
    EXPECT_NEAR(WaterlineAt(0, sink, -trim), 1.0, 1e-6);
    EXPECT_NEAR(WaterlineAt(10, sink, -trim), 1.5, 1e-6);
}

TEST(HydrostaticTools, DraftsAndFreeboardsRoundTrip)
{
    ScratchDir dir;
    Hull h = Hull10(dir, 0.2);
    const float sink = 1.3f, trim = -1.7f; // internal trim
    PlaceAt(h, sink, trim, 0);
    // Drafts and freeboards read off the placed hull at two marks.
    double x1 = 3, x2 = 9;
    auto keel = [](double x) { return 0.2 * x / 10; };
    double d1 = WaterlineAt(x1, sink, trim) - keel(x1), d2 = WaterlineAt(x2, sink, trim) - keel(x2);
    double f1 = keel(x1) + 3 - WaterlineAt(x1, sink, trim), f2 = keel(x2) + 3 - WaterlineAt(x2, sink, trim);
    double s = 0, t = 0;
    ASSERT_EQ(Module1::SinkTrimFromDrafts(h, x1, x2, d1, d2, s, t), 0);
    EXPECT_NEAR(s, sink, 1e-6);
    EXPECT_NEAR(-t, trim, 1e-5);
    ASSERT_EQ(Module1::SinkTrimFromFreeboards(h, x1, x2, f1, f2, s, t), 0);
    EXPECT_NEAR(s, sink, 1e-6);
    EXPECT_NEAR(-t, trim, 1e-5);
    // Applying the result puts the keel at the marks at the given drafts.
    PlaceAt(h, static_cast<float>(s), static_cast<float>(-t), 0);
    float p[3] = {static_cast<float>(x1), 0, static_cast<float>(keel(x1))};
    Module1::TransformPoints(p, h.Sink, h.Trim, h.Heel);
    EXPECT_NEAR(-p[2] / std::cos(t * M_PI / 180), d1, 1e-5);
}

TEST(HydrostaticTools, EqualDraftsFollowTheKeel)
{
    ScratchDir dir;
    Hull h = Hull10(dir, 0.2);
    double x1 = 2, x2 = 8, d = 1, s = 0, t = 0;
    ASSERT_EQ(Module1::SinkTrimFromDrafts(h, x1, x2, d, d, s, t), 0);
    EXPECT_NEAR(t, std::atan(0.02) * 180 / M_PI, 1e-5);
}

// Offsets measured from amidships: stations at x = -5 and 5 with the keel
// rising from 0 to 0.2, marks at x = -4 and 4. The waterplane found lies
// at the given drafts above the keel at both marks.
TEST(HydrostaticTools, DraftMarksEitherSideOfTheOrigin)
{
    ScratchDir dir;
    std::vector<TestStation> st = BoxStations(10, 2, 3, 2, 0, 0.2);
    for (TestStation& s : st) s.x -= 5;
    Hull h = LoadHull(WriteOffsetFile(dir.File("m.ofe"), st));
    auto keel = [](double x) { return 0.2 * (x + 5) / 10; };
    double x1 = -4, x2 = 4, t1 = 1.0, t2 = 1.5, sink = -99, trim = -99;
    ASSERT_EQ(Module1::SinkTrimFromDrafts(h, x1, x2, t1, t2, sink, trim), 0);
    EXPECT_NEAR(WaterlineAt(x1, sink, -trim), keel(x1) + t1, 1e-6);
    EXPECT_NEAR(WaterlineAt(x2, sink, -trim), keel(x2) + t2, 1e-6);
    // A mark at the origin, between the two stations.
    double x0 = 0, other = 4, d = 1;
    ASSERT_EQ(Module1::SinkTrimFromDrafts(h, x0, other, d, d, sink, trim), 0);
    EXPECT_NEAR(WaterlineAt(0, sink, -trim), keel(0) + 1, 1e-6);
}

TEST(HydrostaticTools, PositionsOutsideTheStations)
{
    ScratchDir dir;
    Hull h = Hull10(dir);
    double s = 42, t = 43, a = 1, b = 1;
    double in = 5, out = 10.5, before = -1;
    EXPECT_EQ(Module1::SinkTrimFromDrafts(h, out, in, a, b, s, t), 1);
    EXPECT_EQ(Module1::SinkTrimFromDrafts(h, in, out, a, b, s, t), 2);
    EXPECT_EQ(Module1::SinkTrimFromFreeboards(h, before, in, a, b, s, t), 1);
    EXPECT_EQ(s, 42);
    EXPECT_EQ(t, 43);
    // A mark exactly at a station uses that station's deck edge.
    double atStation = 4, other = 10, f = 0.5;
    EXPECT_EQ(Module1::SinkTrimFromFreeboards(h, atStation, other, f, f, s, t), 0);
    EXPECT_NEAR(s, 2.5, 1e-6);
    EXPECT_NEAR(t, 0, 1e-9);
}

TEST(HydrostaticTools, ZcgFromRightingMomentPerDegree)
{
    ScratchDir dir;
    Hull h = Hull10(dir);
    h.CG[0][0] = 5;
    h.CG[2][0] = 1.25f;
    PlaceAt(h, 1.5f, -2, 0);
    float r = h.RMPDT;
    EXPECT_NEAR(Module1::ZcgFromRmpd(h, r), 1.25f, 1e-5f);
    PlaceAt(h, -5, 0, 0); // out of the water
    EXPECT_EQ(Module1::ZcgFromRmpd(h, r), 0.0f);
}

// The proposal gives the moment asked for: with the proposed ZCG the
// hydrostatics at the same position show that RMPD, upright, heeled,
// trimmed and both, in fixed position (G's moved x follows the buoyancy)
// and floating free with trim and heel free (G keeps its hull x).
TEST(HydrostaticTools, ZcgFromRmpdGivesTheMomentTyped)
{
    ScratchDir dir;
    struct Case {
        float sink, trim, heel;
        bool fixed;
    };
    const Case cases[] = {{1.5f, 0, 0, true},   {1.5f, 0, 10, true}, {1.5f, -2, 0, true},
                          {1.5f, -2, 10, true}, {1.5f, 1.5f, -8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "trim " << c.trim << " heel " << c.heel << " fixed " << c.fixed);
        Hull h = Hull10(dir);
        h.CG[0][0] = 5.3f;
        h.CG[1][0] = 0.1f;
        h.CG[2][0] = 1.0f;
        PlaceAt(h, c.sink, c.trim, c.heel);
        if (!c.fixed) h.SinkFree = h.TrimFree = h.HeelFree = true;
        const float x0 = h.CG[0][0];
        for (float wanted : {0.5f * h.RMPDT, 1.5f * h.RMPDT}) {
            float r = wanted;
            const float z = Module1::ZcgFromRmpd(h, r);
            Hull after = h;
            after.CG[2][0] = z;
            Module1::ComputeHydrostatics(after);
            Module1::ComputeCentroids(after);
            EXPECT_NEAR(after.RMPDT, wanted, std::fabs(wanted) * 2e-5);
            EXPECT_EQ(after.CG[1][0], h.CG[1][0]);
            if (!c.fixed) EXPECT_EQ(after.CG[0][0], x0);
        }
    }
}

// A wall-sided box heeled by phi about its keel at sink s holds the volume
// of the upright box of draft T = s / cos phi, and its righting arm at that
// volume is sin phi (GM + BM tan^2 phi / 2) (BM = B^2 / 12 T, KB = T / 2).
// Its slope there is the transverse metacentric height at the position, and
// the ZCG asked for an RMPD R follows from it.
TEST(HydrostaticTools, HeeledBoxMetacentricHeightIsTheSlopeOfItsRightingArm)
{
    ScratchDir dir;
    Hull h = Hull10(dir);
    h.CG[0][0] = 5, h.CG[2][0] = 1.0f;
    const double phi = 10 * M_PI / 180, s = 1.5, B = 2, L = 10;
    PlaceAt(h, float(s), 0, 10);
    const double T = s / std::cos(phi), BM = B * B / (12 * T), KB = T / 2;
    const double c = std::cos(phi), sn = std::sin(phi);
    auto slope = [&](double kg) {
        return c * (KB + BM - kg) + BM * sn * sn / (2 * c) + BM * sn * sn / (c * c * c);
    };
    ASSERT_NEAR(h.Volume, L * B * T, 1e-4);
    EXPECT_NEAR(h.GMT, slope(1.0), 1e-5);
    EXPECT_NEAR(h.InertiaMomT, L * std::pow(B / c, 3) / 12, 1e-4);
    const double delta = h.Volume * h.SpecWt;
    float r = float(delta * 0.6 / 57.295773); // GM 0.6 at the position
    const double kg = KB + BM + (BM * sn * sn / (2 * c) + BM * sn * sn / (c * c * c) - 0.6) / c;
    EXPECT_NEAR(Module1::ZcgFromRmpd(h, r), kg, 1e-5);
}

TEST(HydrostaticTools, AddedWeightAndItsRemovalRestoreTheState)
{
    ScratchDir dir;
    Hull h = Hull10(dir);
    h.SinkFree = true;
    h.TrimFree = true;
    h.HeelFree = false;
    h.Displ = 30;
    h.CG[0][0] = 5;
    h.CG[2][0] = 0.5f; // GM about 0.47: stable upright
    h.Sink = 1;
    RecordingHost host;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    ASSERT_TRUE(Module1::SolveEquilibrium(h, host));
    const Hull before = h;

    float w = 4, x = 8, y = 0.5f, z = 1;
    Module1::AddWeight(h, host, w, x, y, z);
    ASSERT_TRUE(host.messages.empty());
    EXPECT_NEAR(h.Displ, 34, 34 * 1e-6);
    EXPECT_NEAR(h.CG[0][0], (30 * 5 + 4 * 8) / 34.0, 1e-5);
    EXPECT_NE(h.Heel, 0.0f); // the heel follows the weight off the centre line
    EXPECT_FALSE(h.HeelFree);
    EXPECT_EQ(host.displays, (std::vector<std::string>{"Hydrostatics", "Position", "SectionList"}));
    EXPECT_EQ(host.repaints, 1);

    float minus = -4;
    Module1::AddWeight(h, host, minus, x, y, z);
    ASSERT_TRUE(host.messages.empty());
    EXPECT_NEAR(h.Displ, before.Displ, 1e-4);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(h.CG[i][0], before.CG[i][0], 1e-5);
    EXPECT_NEAR(h.Sink, before.Sink, 1e-5);
    EXPECT_NEAR(h.Trim, before.Trim, 1e-4);
    EXPECT_NEAR(h.Heel, 0.0f, 1e-3f);
}

TEST(HydrostaticTools, WeightAtTheCentreOfGravityOnlySinks)
{
    ScratchDir dir;
    Hull h = Hull10(dir);
    h.SinkFree = true;
    h.Displ = 30;
    h.CG[0][0] = 5;
    h.CG[2][0] = 1;
    h.Sink = 1;
    RecordingHost host;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    ASSERT_TRUE(Module1::SolveEquilibrium(h, host));
    float w = 10, x = 5, y = 0, z = 1;
    Module1::AddWeight(h, host, w, x, y, z);
    EXPECT_FLOAT_EQ(h.CG[0][0], 5);
    EXPECT_FLOAT_EQ(h.CG[2][0], 1);
    EXPECT_NEAR(h.Sink, 2, 1e-5); // 40 over a waterplane of 20
    EXPECT_NEAR(h.Heel, 0, 1e-3);
}

TEST(HydrostaticTools, RemovingTheWholeWeightIsRefused)
{
    ScratchDir dir;
    Hull h = Hull10(dir);
    h.Displ = 30;
    h.CG[2][0] = 1;
    RecordingHost host;
    float w = -30, x = 1, y = 2, z = 3;
    Module1::AddWeight(h, host, w, x, y, z);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Resulting weight is less than or equal to zero. Cannot perform weight addition.");
    EXPECT_FLOAT_EQ(h.Displ, 30);
    EXPECT_FLOAT_EQ(h.CG[2][0], 1);
    EXPECT_TRUE(host.displays.empty());
}

TEST(HydrostaticTools, SinkFromDisplacement)
{
    ScratchDir dir;
    Hull h = Hull10(dir);
    h.SinkFree = false;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel); // opened at zero position: z from 0 to 3
    float D = 26; // 20 a unit of sink
    Module1::SinkFromDisplacement(h, D);
    EXPECT_NEAR(h.Sink, 1.3f, 1e-5f);
    EXPECT_FLOAT_EQ(h.Displ, 26);
    Hull g = Hull10(dir);
    g.SinkFree = false;
    Module1::TransformOffsets(g, g.Sink, g.Trim, g.Heel);
    float big = 500;
    Module1::SinkFromDisplacement(g, big);
    EXPECT_FLOAT_EQ(g.Sink, 3);
    EXPECT_FLOAT_EQ(g.Displ, 500);
}

// A hull with sheer and a cambered deck: the deck's middle stands 0.4 above
// its edge, so the edge (the point farthest up and out) is neither the
// highest nor the last point of a section. Freeboards are read down from
// the edge: at x = 2 it lies at 2.8 and at x = 7 at 3.0 (linear between
// the stations), so freeboards 1.0 and 1.3 put the waterline at 1.8 and
// 1.7.
TEST(HydrostaticTools, FreeboardsFromTheDeckEdgeOfACamberedDeck)
{
    ScratchDir dir;
    std::vector<TestStation> st(3);
    const double xs[3] = {0, 4, 10}, edge[3] = {3.0, 2.6, 3.4};
    for (int i = 0; i < 3; ++i) {
        st[i].x = xs[i];
        st[i].points = {{0, 0}, {0.8, 0.1}, {1, 0.6}, {1, edge[i]}, {0.5, edge[i] + 0.3}, {0, edge[i] + 0.4}};
    }
    Hull h = LoadHull(WriteOffsetFile(dir.File("c.ofe"), st));
    double x1 = 2, x2 = 7, f1 = 1.0, f2 = 1.3, sink = 0, trim = 0;
    ASSERT_EQ(Module1::SinkTrimFromFreeboards(h, x1, x2, f1, f2, sink, trim), 0);
    const double slope = (1.7 - 1.8) / 5;
    EXPECT_NEAR(trim, std::atan(slope) * 180 / M_PI, 1e-5);
    EXPECT_NEAR(WaterlineAt(x1, sink, -trim), 1.8, 1e-6);
    EXPECT_NEAR(WaterlineAt(x2, sink, -trim), 1.7, 1e-6);
}

// Drafts are read from the lowest point of a section, wherever it lies in
// the section: under a tunnel hull the centre line stands 0.3 above the
// hulls' bottoms, which fall from 0 at x = 0 to -0.2 at x = 10.
TEST(HydrostaticTools, DraftsFromTheLowestPointOfATunnelHull)
{
    ScratchDir dir;
    std::vector<TestStation> st(2);
    for (int i = 0; i < 2; ++i) {
        const double k = -0.2 * i;
        st[i].x = 10.0 * i;
        st[i].points = {{0, k + 0.3}, {0.5, k + 0.3}, {0.8, k}, {1, k}, {1, 2}, {0, 2}};
    }
    Hull h = LoadHull(WriteOffsetFile(dir.File("t.ofe"), st));
    double x1 = 2, x2 = 8, d1 = 1.0, d2 = 1.2, sink = 0, trim = 0;
    ASSERT_EQ(Module1::SinkTrimFromDrafts(h, x1, x2, d1, d2, sink, trim), 0);
    EXPECT_NEAR(WaterlineAt(x1, sink, -trim), -0.04 + 1.0, 1e-6);
    EXPECT_NEAR(WaterlineAt(x2, sink, -trim), -0.16 + 1.2, 1e-6);
}

// A V-shaped barge (10 long, 2 wide and 2 deep) displaces 5 d^2 at draft d,
// so the steps of a twentieth of its depth bracket a displacement 0.3125
// (d = 0.25) between d = 0.2 (0.2) and d = 0.3 (0.45); the sink is
// interpolated linearly between these two steps: 0.2 + 0.1 (0.1125 / 0.25).
TEST(HydrostaticTools, SinkFromDisplacementInterpolatesBetweenTheSteps)
{
    ScratchDir dir;
    std::vector<TestStation> st(2);
    for (int i = 0; i < 2; ++i) {
        st[i].x = 10.0 * i;
        st[i].points = {{0, 0}, {1, 2}, {0, 2}};
    }
    Hull h = LoadHull(WriteOffsetFile(dir.File("v.ofe"), st));
    h.SpecWt = 1;
    h.SinkFree = false;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    float D = 0.3125f;
    Module1::SinkFromDisplacement(h, D);
    EXPECT_NEAR(h.Sink, 0.245f, 1e-6f);
    EXPECT_FLOAT_EQ(h.Displ, 0.3125f);
    EXPECT_NEAR(h.Volume, 5 * 0.245 * 0.245, 1e-6);
}
