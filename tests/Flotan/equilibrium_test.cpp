// Equilibrium: Newton steps on sink and trim, the heel search, and the
// return to the last good position on failure.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "flotan/equilibrium.h"
#include "flotan/position.h"
#include "flotan/offsets.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

Hull FloatingBox(ScratchDir &dir, double L, double B, double D, int stations = 5) {
    Hull h = LoadBox(dir, L, B, D, stations);
    h.SinkFree = true;
    h.TrimFree = true;
    h.HeelFree = false;
    h.SpecWt = 1;
    h.CG[0][0] = static_cast<float>(L / 2);
    // Start a little immersed: resting on the waterplane the hull has no
    // waterplane area and no Newton step can be made.
    h.Sink = 0.1f;
    return h;
}

void Solve(Hull &h, RecordingHost &host) {
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::SolveEquilibrium(h, host);
}

} // namespace

TEST(Equilibrium, BoxSinksToItsDisplacement) {
    ScratchDir dir;
    Hull h = FloatingBox(dir, 10, 2, 2);
    h.TrimFree = false;
    h.Displ = 20;
    RecordingHost host;
    Solve(h, host);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_NEAR(h.Sink, 1.0f, 1e-5f);
    EXPECT_NEAR(h.Volume, 20.0f, 20 * 1e-5f);
    EXPECT_FLOAT_EQ(h.LastGoodSink, h.Sink);
    ASSERT_EQ(host.busy.size(), 2u);
    EXPECT_TRUE(host.busy[0]);
    EXPECT_FALSE(host.busy[1]);
}

TEST(Equilibrium, TrimBalancesAnOffCentreWeight) {
    ScratchDir dir;
    const double L = 20, B = 4, V = 160; // mean draft 2
    Hull h = FloatingBox(dir, L, B, 6, 81);
    h.Displ = static_cast<float>(V);
    h.CG[0][0] = 11.5f;
    h.CG[2][0] = 2.5f;
    RecordingHost host;
    Solve(h, host);
    ASSERT_TRUE(host.messages.empty());
    // Closed form of the trimmed box: waterline z = c0 + c1 x (hull axes).
    const double t = h.Trim * M_PI / 180, S = h.Sink;
    const double c0 = S / std::cos(t), c1 = -std::tan(t);
    const double vol = B * (c0 * L + c1 * L * L / 2);
    const double xb = B * (c0 * L * L / 2 + c1 * L * L * L / 3) / vol;
    const double zb = B * (c0 * c0 * L + c0 * c1 * L * L + c1 * c1 * L * L * L / 3) / 2 / vol;
    EXPECT_NEAR(vol, V, V * 1e-5);
    // G and B on one vertical: their separation along the waterplane is 0
    // (the moment x A(x) is exact for the area linear between stations).
    const double along = std::cos(t) * (11.5 - xb) - std::sin(t) * (2.5 - zb);
    EXPECT_NEAR(along, 0.0, 1e-5);
    EXPECT_GT(-h.Trim, 0.0f); // the weight aft of the middle puts the high-x end down
}

TEST(Equilibrium, HeelFreeFindsTheWallSidedHeel) {
    ScratchDir dir;
    const double B = 10, T = 3, KG = 3.5, yg = 0.1;
    Hull h = FloatingBox(dir, 20, B, 6);
    h.Displ = static_cast<float>(20 * B * T);
    h.CG[1][0] = static_cast<float>(yg);
    h.CG[2][0] = static_cast<float>(KG);
    h.HeelFree = true;
    RecordingHost host;
    Solve(h, host);
    ASSERT_TRUE(host.messages.empty());
    // Wall-sided balance: tan p (GM + BM tan^2 p / 2) = yg.
    const double BM = B * B / (12 * T), GM = T / 2 + BM - KG;
    double u = yg / GM;
    for (int i = 0; i < 50; ++i)
        u -= (u * (GM + BM * u * u / 2) - yg) / (GM + 1.5 * BM * u * u);
    const double heel = std::atan(u) * 180 / M_PI;
    // A positive heel raises the positive-y side; the weight at +y heels the
    // hull the other way.
    EXPECT_NEAR(-h.Heel, heel, 0.002);
    EXPECT_FLOAT_EQ(h.EquilibriumHeel, h.Heel);
    EXPECT_FLOAT_EQ(h.LastGoodHeel, h.Heel);
}

// The heel search starts from whatever heel the hull has: started beyond
// the balance on either side it walks back to the same heel, not away from
// it.
TEST(Equilibrium, HeelSearchFromEitherSideOfTheBalance) {
    ScratchDir dir;
    const double B = 10, T = 3, KG = 3.5, yg = 0.1;
    float found[2] = {};
    const float starts[2] = {-15.0f, 10.0f};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(starts[i]);
        Hull h = FloatingBox(dir, 20, B, 6);
        h.Displ = static_cast<float>(20 * B * T);
        h.CG[1][0] = static_cast<float>(yg);
        h.CG[2][0] = static_cast<float>(KG);
        h.HeelFree = true;
        h.Heel = starts[i];
        RecordingHost host;
        Solve(h, host);
        ASSERT_TRUE(host.messages.empty());
        found[i] = h.Heel;
    }
    // Wall-sided balance: tan p (GM + BM tan^2 p / 2) = yg, p about 7.13.
    const double BM = B * B / (12 * T), GM = T / 2 + BM - KG;
    double u = yg / GM;
    for (int i = 0; i < 50; ++i)
        u -= (u * (GM + BM * u * u / 2) - yg) / (GM + 1.5 * BM * u * u);
    const double heel = std::atan(u) * 180 / M_PI;
    EXPECT_NEAR(-found[0], heel, 0.002);
    EXPECT_NEAR(-found[1], heel, 0.002);
}

// A tender barge (B 10, T 3, KG 4.6: GM = 1.5 + 100/36 - 4.6 < 0) with its
// weight a millimetre off the centre line lolls to the side of the weight,
// where the wall-sided arm balances it with the arm rising through 0:
// tan p (GM + BM tan^2 p / 2) = yg near tan^2 p = -2 GM / BM, about 25.8
// degrees. Close to upright there is another balance (0.18 degrees the
// other way), but the hull falls away from it.
TEST(Equilibrium, TenderHullLollsToTheSideOfTheWeight) {
    ScratchDir dir;
    const double B = 10, T = 3, KG = 4.6;
    const double BM = B * B / (12 * T), GM = T / 2 + BM - KG;
    for (double yg : {0.001, -0.001}) {
        SCOPED_TRACE(yg);
        Hull h = FloatingBox(dir, 20, B, 6);
        h.Displ = static_cast<float>(20 * B * T);
        h.CG[1][0] = static_cast<float>(yg);
        h.CG[2][0] = static_cast<float>(KG);
        h.HeelFree = true;
        RecordingHost host;
        Solve(h, host);
        ASSERT_TRUE(host.messages.empty());
        double u = (yg > 0 ? 1 : -1) * std::sqrt(-2 * GM / BM);
        for (int i = 0; i < 50; ++i)
            u -= (u * (GM + BM * u * u / 2) - yg) / (GM + 1.5 * BM * u * u);
        EXPECT_NEAR(-h.Heel, std::atan(u) * 180 / M_PI, 0.002);
    }
}

// Offsets measured from amidships: with the centre of gravity at x = 0 the
// trim moment of the box is 0 at any sink, so only the volume tells that
// the start is not the solution.
TEST(Equilibrium, OriginAmidshipsStillSolvesTheSink) {
    ScratchDir dir;
    std::vector<TestStation> st = BoxStations(10, 2, 2, 5);
    for (TestStation &s : st) s.x -= 5;
    Hull h = LoadHull(WriteOffsetFile(dir.File("m.ofe"), st));
    h.SinkFree = true;
    h.TrimFree = true;
    h.HeelFree = false;
    h.SpecWt = 1;
    h.CG[0][0] = 0;
    h.CG[2][0] = 0.5f;
    h.Sink = 0.3f;
    h.Displ = 20;
    RecordingHost host;
    Solve(h, host);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_NEAR(h.Sink, 1.0f, 1e-4f);
    EXPECT_NEAR(h.Trim, 0.0f, 1e-3f);
    EXPECT_NEAR(h.Volume, 20.0f, 20 * 1e-4f);
}

TEST(Equilibrium, NeutralCylinderStaysBalanced) {
    ScratchDir dir;
    Hull h = LoadHull(WriteOffsetFile(dir.File("c.ofe"), CylinderStations(1, 10, 3, 61)));
    h.SpecWt = 1;
    h.SinkFree = true;
    h.TrimFree = false;
    h.HeelFree = true;
    h.Displ = static_cast<float>(M_PI / 2 * 10);
    // Centre of gravity at the axis: every heel balances.
    h.CG[0][0] = 5;
    h.CG[2][0] = 1;
    h.Heel = 20;
    h.Sink = 0.5f;
    RecordingHost host;
    Solve(h, host);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_NEAR(h.CG[1][1] - h.CB[1][1], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(h.EquilibriumHeel, h.Heel);
}

TEST(Equilibrium, HeelSearchWithoutBalanceIsReported) {
    ScratchDir dir;
    Hull h = FloatingBox(dir, 10, 2, 2);
    h.TrimFree = false;
    h.Displ = 20;
    h.CG[2][0] = 0.5f;
    RecordingHost host;
    Solve(h, host); // a balanced state to return to
    ASSERT_TRUE(host.messages.empty());
    const float sink = h.Sink;
    // A transverse arm that never changes sign (here undefined) over the
    // whole search: no heel may be returned as balanced.
    h.HeelFree = true;
    h.CG[1][0] = std::nanf("");
    h.Heel = 3;
    Solve(h, host);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, texts::Equilibrium);
    EXPECT_FLOAT_EQ(h.Heel, 0.0f);
    EXPECT_FLOAT_EQ(h.Sink, sink);
    EXPECT_FLOAT_EQ(h.CG[1][0], 0.0f);
    EXPECT_FALSE(host.busy.back());
}

// A weight more than the whole hull can float: no sink gives it, and the
// hull goes back to its last good position with the message.
TEST(Equilibrium, WeightBeyondTheHullFailsAndReturns) {
    ScratchDir dir;
    Hull h = FloatingBox(dir, 10, 2, 2);
    h.TrimFree = false;
    h.Displ = 20;
    RecordingHost host;
    Solve(h, host);
    ASSERT_TRUE(host.messages.empty());
    const float goodSink = h.Sink;
    h.Tolerance = 0.5; // a relaxed tolerance must not carry over
    h.Sink = -5;       // lifted clear: no waterplane
    h.CG[2][0] = 0.7f;
    h.Displ = 100; // the box holds 40 at most
    Solve(h, host);
    ASSERT_EQ(host.messages.size(), 1u);
    // Both weights named: what was asked and what the hull can carry.
    EXPECT_EQ(
        host.messages[0].text.rfind("The displacement 100 MT is more than the hull displaces wholly under "
                                    "water (40",
                                    0),
        0u)
        << host.messages[0].text;
    EXPECT_EQ(host.messages[0].kind, MessageKind::Exclamation);
    EXPECT_FLOAT_EQ(h.Sink, goodSink);
    EXPECT_FLOAT_EQ(h.CG[2][0], 0.0f);
    EXPECT_NEAR(h.Volume, 20.0f, 2e-4f); // integrated at the restored position
    EXPECT_FALSE(host.busy.back());
    EXPECT_LE(h.Tolerance, 1e-4);
}

// Water that weighs nothing and weights that no hull floats at are refused
// before any step, with the value in the message; the hull stays where it
// last floated and no solution is reported.
TEST(Equilibrium, InputsWithoutAFloatingPositionAreRefused) {
    struct Case {
        float specWt, displ;
        const char *message;
    } cases[] = {
        {0.0f, 20.0f, "The specific weight 0 MT/m^3 cannot float a hull"},
        {-1.0f, 20.0f, "The specific weight -1 MT/m^3 cannot float a hull"},
        {static_cast<float>(1e39), 20.0f, "The specific weight is larger than Flotan can hold"},
        {1.0f, 0.0f, "The displacement 0 MT cannot float a hull"},
        {1.0f, -5.0f, "The displacement -5 MT cannot float a hull"},
        {1.0f, static_cast<float>(1e39), "The displacement is larger than Flotan can hold"},
        {1e-6f, 3e38f, "The displacement 3E+38 MT in water of 1E-06 MT/m^3 needs a volume larger"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        ScratchDir dir;
        Hull h = FloatingBox(dir, 10, 2, 2);
        h.TrimFree = false;
        h.Displ = 20;
        RecordingHost host;
        Solve(h, host);
        ASSERT_TRUE(host.messages.empty());
        const float goodSink = h.Sink;
        h.SpecWt = c.specWt;
        h.Displ = c.displ;
        h.Sink = 0.5f;
        Solve(h, host);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text.rfind(c.message, 0), 0u) << host.messages[0].text;
        EXPECT_EQ(host.messages[0].kind, MessageKind::Exclamation);
        EXPECT_FLOAT_EQ(h.Sink, goodSink);
        EXPECT_NEAR(h.Volume, 20.0f, 2e-4f);
        EXPECT_FALSE(host.busy.back());
    }
}

TEST(Equilibrium, TrimReducedByWholeTurns) {
    ScratchDir dir;
    for (float trim : {370.0f, -370.0f}) {
        Hull h = FloatingBox(dir, 10, 2, 2);
        h.TrimFree = false;
        h.Trim = trim;
        h.Sink = 1;
        h.Displ = 0; // anything; one step is enough to see the trim
        Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        h.Tolerance = 1e-7;
        EquilibriumStep(h);
        EXPECT_FLOAT_EQ(h.Trim, trim > 0 ? 10.0f : -10.0f);
    }
}

// A step is held to 3 % of the hull's length in sink: a deep box 10 long
// that needs a sink of 10 (one unlimited Newton step on its vertical sides)
// moves by exactly 0.3 a step. With the tolerance already at its loosest,
// EquilibriumStep makes one batch of ten steps and gives up.
TEST(Equilibrium, NewtonStepsAreLimited) {
    ScratchDir dir;
    Hull h = FloatingBox(dir, 10, 2, 20);
    h.TrimFree = false;
    h.Sink = 0.01f;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    h.Displ = 200; // 10 x 2 x 10
    h.Tolerance = 1e-4;
    EXPECT_EQ(EquilibriumStep(h), 1);
    EXPECT_NEAR(h.Sink, 0.01 + 10 * 0.3, 1e-4);
    // With room for more batches the steps go on to the solution, sink 10.
    // (The integration leaves the displacement of the position reached.)
    h.Displ = 200;
    h.Tolerance = 1e-7;
    EXPECT_EQ(EquilibriumStep(h), 0);
    EXPECT_NEAR(h.Sink, 10, 1e-3);
}

// A symmetric box with its centre of gravity on the centre line floats
// upright: the heel search leaves the heel at exactly 0 instead of a
// bisection step beside it (-0.0003051758, written to settings files).
TEST(Equilibrium, HeelFreeUprightStaysExactlyUpright) {
    ScratchDir dir;
    Hull h = FloatingBox(dir, 20, 6, 4);
    h.Displ = static_cast<float>(20 * 6 * 1.5);
    h.CG[0][0] = 10;
    h.CG[1][0] = 0;
    h.CG[2][0] = 1;
    h.TrimFree = true;
    h.HeelFree = true;
    RecordingHost host;
    Solve(h, host);
    ASSERT_TRUE(host.messages.empty());
    EXPECT_EQ(h.Heel, 0.0f);
    EXPECT_EQ(h.EquilibriumHeel, 0.0f);
}

// A displacement typed while the hull sits out of the water (or wholly
// under it) has no waterplane to start Newton steps from: the sink is found
// from any start, with the trim free or held.
TEST(Equilibrium, FindsTheWaterFromAnyStart) {
    ScratchDir dir;
    const struct {
        float sink;
        bool trimFree;
    } cases[] = {{0.0f, false}, {0.0f, true}, {-40.0f, false}, {-40.0f, true}, {60.0f, false}, {60.0f, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "sink " << c.sink << " trim free " << c.trimFree);
        Hull h = FloatingBox(dir, 10, 2, 2);
        h.TrimFree = c.trimFree;
        h.Sink = c.sink;
        h.Displ = 20; // a draft of 1
        RecordingHost host;
        Solve(h, host);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_NEAR(h.Sink, 1.0f, 1e-4f);
        EXPECT_NEAR(h.Trim, 0.0f, 1e-3f);
        EXPECT_NEAR(h.Volume, 20.0f, 20 * 1e-4f);
    }
}

// The flared, pointed hull floating freely in sink, trim and heel with its
// centre of gravity off the centre line, aft of the middle and high: at
// the position found, an independent integration of the offsets displaces
// the weight, and its centre of buoyancy lies on the vertical through the
// centre of gravity (same x and y at the position); the hull lies over to
// the side of the weight. Fails without python3.
TEST(Equilibrium, OffCentreWeightOnAFlaredHullAgainstAnIndependentIntegration) {
    ScratchDir dir;
    const double L = 24, B = 6;
    const std::string path = WriteOffsetFile(dir.File("flared.ofe"), FlaredHullStations(L, B, 3));
    for (const float yg : {0.2f, -0.35f}) {
        SCOPED_TRACE(yg);
        Hull h = LoadHull(path);
        h.SpecWt = 1.025f;
        h.Displ = 1.025f * 90.0f;
        h.CG[0][0] = 11.0f;
        h.CG[1][0] = yg;
        h.CG[2][0] = 1.5f;
        h.SinkFree = h.TrimFree = h.HeelFree = true;
        h.Sink = 1.0f;
        RecordingHost host;
        Solve(h, host);
        ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
        const auto r = ReferenceIntegration(path, h.Sink, h.Trim, h.Heel);
        ASSERT_FALSE(r.empty());
        EXPECT_NEAR(r.at("I0"), 90.0, 90 * 1e-4);
        const MovedPoint g = MoveToPosition(h.CG[0][0], h.CG[1][0], h.CG[2][0], h.Sink, h.Trim, h.Heel);
        EXPECT_NEAR(g.x, r.at("CBpx"), 1e-4 * L);
        EXPECT_NEAR(g.y, r.at("CBpy"), 5e-5 * B);
        // The weight's side goes down: a heel of the other sign than y.
        EXPECT_LT(h.Heel * yg, 0.0f);
        EXPECT_GT(std::fabs(h.Heel), 2.0f);
        // The engine's own centre of buoyancy at the position agrees.
        EXPECT_NEAR(h.CB[1][1], r.at("CBpy"), 1e-5 * B);
        EXPECT_NEAR(h.CB[0][1], r.at("CBpx"), 1e-5 * L);
    }
}

// A symmetric hull whose stations begin and end off the centre plane, each
// (y, z) = (0.3, 0), (1, 0), (1, 2) closed by the straight edge from its
// last point to its first (and the other side by its mirror): with its
// centre of gravity on the centre plane and the heel free it floats
// upright at the sink that displaces its weight, 1.5 for 13.125 (each side
// a triangle cut to the width 0.7 - 0.35 z, 0.65625 at 1.5, over 10), in
// metres and in millimetres. Measured with the mirrored side closed across
// the centre plane, its centre of buoyancy lay 0.09 off it, and it heeled.
TEST(Equilibrium, HullClosedOffTheCentrePlaneFloatsUpright) {
    ScratchDir dir;
    for (double s : {1.0, 1000.0}) {
        SCOPED_TRACE(::testing::Message() << "scale " << s);
        std::vector<TestStation> st(5);
        for (int i = 0; i < 5; ++i) st[size_t(i)] = {2.5 * s * i, {{0.3 * s, 0}, {s, 0}, {s, 2 * s}}};
        RecordingHost reader;
        Hull h;
        ASSERT_TRUE(ReadOffsetFile(h, reader, WriteOffsetFile(dir.File("twin.ofe"), st)));
        h.SinkFree = h.TrimFree = h.HeelFree = true;
        h.SpecWt = 1;
        h.Displ = static_cast<float>(13.125 * s * s * s);
        h.CG[0][0] = static_cast<float>(5 * s);
        h.CG[1][0] = 0;
        h.CG[2][0] = static_cast<float>(0.5 * s);
        h.Sink = static_cast<float>(s);
        RecordingHost host;
        Solve(h, host);
        EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
        EXPECT_NEAR(h.Heel, 0.0f, 1e-3f);
        EXPECT_NEAR(h.Trim, 0.0f, 1e-3f);
        EXPECT_NEAR(h.Sink, 1.5 * s, 1e-4 * s);
        EXPECT_NEAR(h.CB[1][0], 0.0, 1e-5 * s);
    }
}

// A box 10 x 2 of two, three or five stations with the weight off the
// middle floats trimmed, G over B, its volume and the x of its centre of
// buoyancy those of the trimmed box's closed form, in metres and
// millimetres. The x moment of the volume is taken
// exactly for sections varying linearly between stations, like the
// waterplane's second moment that the Newton steps steer by: summed by a
// trapezoid of x A, the two-station box showed three times the
// longitudinal stiffness the steps expected, and they went back and forth
// between two positions until the equilibrium message.
TEST(Equilibrium, TrimmedBoxOfFewStationsBalancesByItsClosedForm) {
    ScratchDir dir;
    const double L = 10, B = 2;
    for (int stations : {2, 3, 5})
        for (double s : {1.0, 1000.0})
            for (double xg : {4.0, 6.5}) {
                SCOPED_TRACE(::testing::Message() << stations << " stations, scale " << s << ", CG x " << xg);
                Hull h = LoadHull(WriteOffsetFile(dir.File("few.ofe"), BoxStations(L * s, B * s, 3 * s, stations)));
                h.SinkFree = h.TrimFree = true;
                h.HeelFree = false;
                h.SpecWt = 1;
                h.Displ = static_cast<float>(20 * s * s * s);
                h.CG[0][0] = static_cast<float>(xg * s);
                h.CG[2][0] = static_cast<float>(1.5 * s);
                h.Sink = static_cast<float>(0.5 * s);
                RecordingHost host;
                Solve(h, host);
                ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
                const double t = h.Trim * M_PI / 180, S = h.Sink / s;
                const double c0 = S / std::cos(t), c1 = -std::tan(t);
                const double vol = B * (c0 * L + c1 * L * L / 2);
                const double xb = B * (c0 * L * L / 2 + c1 * L * L * L / 3) / vol;
                EXPECT_NEAR(vol, 20, 20 * 1e-5);
                EXPECT_NEAR(h.CB[0][0] / s, xb, 1e-5 * L);
                // G over B at the position (the heights of the centre of
                // buoyancy are summed by trapezoids of the stations' own
                // moments, so its z is not the closed form's).
                EXPECT_NEAR(h.CG[0][1] / s, h.CB[0][1] / s, 1e-5 * L);
                EXPECT_GT((xg - 5) * -h.Trim, 0.0f);
            }
}

// The trim step divides by the waterplane's determinant I4 I13 - I12^2, an
// area times a fourth moment: the same trimmed box at a hundredth of its size
// (a model and its ship) solves as well, to the same draft and trim.
TEST(Equilibrium, TrimSolvesAtModelScaleAsAtShipScale) {
    std::vector<double> trims;
    for (const double scale : {1.0, 0.01}) {
        SCOPED_TRACE(scale);
        ScratchDir dir;
        const double L = 20 * scale, B = 4 * scale;
        Hull h = FloatingBox(dir, L, B, 6 * scale, 41);
        h.Sink = static_cast<float>(0.1 * scale);
        h.Displ = static_cast<float>(L * B * 2 * scale); // mean draft 2 (scaled)
        h.CG[0][0] = static_cast<float>(11.5 * scale);
        h.CG[2][0] = static_cast<float>(2.5 * scale);
        RecordingHost host;
        Solve(h, host);
        ASSERT_TRUE(host.messages.empty()) << host.messages.front().text;
        EXPECT_NEAR(h.Volume, h.Displ, h.Displ * 1e-4);
        // The waterline's height amidships (hull axes) is the mean draft.
        const double t = h.Trim * M_PI / 180, c0 = h.Sink / std::cos(t), c1 = -std::tan(t);
        EXPECT_NEAR((c0 + c1 * L / 2) / scale, 2.0, 1e-3);
        trims.push_back(h.Trim);
    }
    EXPECT_LT(trims[0], -0.1);
    EXPECT_NEAR(trims[1], trims[0], 1e-3);
}
