// Poly curves: orientation of the components, joints with their
// continuity levels, balanced joint parameters, zero-length components and
// the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "derived/derived_support.h"

namespace {

using dtest::V3;
using kxtest::Arg;
using kxtest::build;
using kxtest::point;

class PolyCurveTest : public kxtest::KernelTest {
protected:
    kx_OBJ line(V3 a, V3 b) {
        const std::string n = "L" + std::to_string(counter++);
        return build(model, n.c_str(), "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a.x, a.y, a.z),
                      point(model, (n + "b").c_str(), b.x, b.y, b.z)},
                     {8, 1});
    }
    kx_OBJ poly(std::vector<Arg> parts, int count, bool balanced = false) {
        std::vector<Arg> args{kx_DEFAULTOBJECT};
        args.insert(args.end(), parts.begin(), parts.end());
        const std::string n = "PC" + std::to_string(counter++);
        return build(model, n.c_str(), balanced ? "PolyCurve2" : "PolyCurve", args, {16, 1}, {count});
    }
    int counter = 0;
};

TEST_F(PolyCurveTest, ComponentsDrawnHeadToHeadAreReversedAndJoined) {
    // The second line is drawn from far away towards the joint.
    kx_OBJ a = line({0, 0, 0}, {2, 0, 0}), b = line({2, 3, 0}, {2, 0, 0});
    kx_OBJ pc = poly({a, 0.4, b, 0.9}, 2);
    ASSERT_EQ(dtest::tableError(pc), 0) << kx_GetObjectError(pc);
    const dtest::Rows r = dtest::evalWith(kx_EvalPolyCurve, pc, {0.0, 0.2, 0.4, 0.7, 1.0, 1.1}, 1);
    ASSERT_TRUE(r.ok);
    dtest::expectNear(r.p[0], {0, 0, 0}, 1e-12);
    dtest::expectNear(r.p[1], {1, 0, 0}, 1e-12);
    // At the joint the later component answers: its derivative runs up y.
    dtest::expectNear(r.p[2], {2, 0, 0}, 1e-12);
    dtest::expectNear(r.d1[2], {0, 3 / 0.6, 0}, 1e-12);
    dtest::expectNear(r.p[3], {2, 1.5, 0}, 1e-12);
    dtest::expectNear(r.p[4], {2, 3, 0}, 1e-12);
    dtest::expectNear(r.p[5], {2, 3.5, 0}, 1e-12); // extrapolated beyond 1
    dtest::expectNear(r.d1[1], {2 / 0.4, 0, 0}, 1e-12);
    // A corner: a break of level 1 at the joint.
    ASSERT_EQ(kx_NumCurveBreaks(pc, -1), 1);
    EXPECT_NEAR(kx_GetCurveBreak(pc, -1, 1)->t, 0.4, 1e-15);
    EXPECT_EQ(kx_GetCurveBreak(pc, -1, 1)->order, 1);
}

TEST_F(PolyCurveTest, BalancedJointsMatchTheSpeedsOnBothSides) {
    // Lengths 10 and 30 at uniform speed: the joint falls at 0.25 and the
    // chain's speed is 40 on both sides, a level-2 joint.
    kx_OBJ a = line({0, 0, 0}, {10, 0, 0}), b = line({10, 0, 0}, {40, 0, 0});
    kx_OBJ pc = poly({a, b}, 2, true);
    ASSERT_EQ(dtest::tableError(pc), 0) << kx_GetObjectError(pc);
    const dtest::Rows r = dtest::evalWith(kx_EvalPolyCurve, pc, {0.25 - 1e-9, 0.25, 0.5}, 1);
    dtest::expectNear(r.p[1], {10, 0, 0}, 1e-12);
    dtest::expectNear(r.d1[0], {40, 0, 0}, 1e-9);
    dtest::expectNear(r.d1[1], {40, 0, 0}, 1e-9);
    dtest::expectNear(r.p[2], {20, 0, 0}, 1e-9);
    ASSERT_EQ(kx_NumCurveBreaks(pc, -1), 1);
    EXPECT_EQ(kx_GetCurveBreak(pc, -1, 1)->order, 2);
    // Position is continuous at every joint of the table.
    int n = 0;
    const s_Array *t = kx_GetCurveTable(pc, &n);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(kx::A3(t, i + 1, 0, 1) - kx::A3(t, i, 0, 1), 40.0 / n, 1e-9);
}

// Quadratics whose speed differs at their two ends, the middle one drawn
// away from the joint: the joints balance the end speeds (taken from the
// far end of the reversed component), not the lengths. With chain speeds
// (S, E) of (2, 6), (8, 2) and (2, 6) the joints solve 6 (t2 - t1) = 8 t1
// and 2 (1 - t2) = 2 (t2 - t1): t1 = 3/11, t2 = 7/11 (lengths would put
// them at 4/13 and 9/13). Moving the middle one's control point to (4, 1)
// makes its speeds (2, 8) and the joints 12/17 and 16/17.
TEST_F(PolyCurveTest, BalancedJointsOfUnevenSpeedsAndAReversedComponent) {
    auto quad = [&](const char *n, V3 a, V3 b, V3 c) {
        const std::string s(n);
        return build(model, n, "BCurve",
                     {kx_DEFAULTOBJECT, point(model, (s + "0").c_str(), a.x, a.y, a.z),
                      point(model, (s + "1").c_str(), b.x, b.y, b.z),
                      point(model, (s + "2").c_str(), c.x, c.y, c.z)},
                     {16, 1, 2}, {3});
    };
    kx_OBJ a = quad("QA", {0, 0, 0}, {1, 0, 0}, {4, 0, 0}), b = quad("QB", {4, 5, 0}, {4, 4, 0}, {4, 0, 0}),
           c = quad("QC", {4, 5, 0}, {4, 6, 0}, {4, 9, 0});
    kx_OBJ pc = poly({a, b, c}, 3, true);
    ASSERT_EQ(dtest::tableError(pc), 0) << kx_GetObjectError(pc);
    const double t1 = 3.0 / 11, t2 = 7.0 / 11;
    ASSERT_EQ(kx_NumCurveBreaks(pc, -1), 2);
    EXPECT_NEAR(kx_GetCurveBreak(pc, -1, 1)->t, t1, 1e-12);
    EXPECT_NEAR(kx_GetCurveBreak(pc, -1, 2)->t, t2, 1e-12);
    // At each joint (its own parameter) the later component answers.
    const double j1 = kx_GetCurveBreak(pc, -1, 1)->t, j2 = kx_GetCurveBreak(pc, -1, 2)->t;
    const dtest::Rows r = dtest::evalWith(kx_EvalPolyCurve, pc, {j1 - 1e-9, j1, j2 - 1e-9, j2, 0.5}, 1);
    ASSERT_TRUE(r.ok);
    dtest::expectNear(r.d1[0], {2 / t1 * 3, 0, 0}, 1e-6);
    dtest::expectNear(r.d1[1], {0, 8 / (t2 - t1), 0}, 1e-6);
    dtest::expectNear(r.d1[2], {0, 2 / (t2 - t1), 0}, 1e-6);
    dtest::expectNear(r.d1[3], {0, 2 / (1 - t2), 0}, 1e-6);
    // t = 1/2 on the middle quadratic, read backwards.
    const double q = 1 - (0.5 - t1) / (t2 - t1);
    dtest::expectNear(r.p[4], {4, (1 - q) * (1 - q) * 5 + 2 * q * (1 - q) * 4, 0}, 1e-12);
    // The chain is rebuilt after a support moves.
    kx_OBJ mid = kx_GetObjectFromName(model, "QB1");
    ASSERT_EQ(kx_SetObjectReal(mid, 1, 1.0), 0);
    kx_InvalidateObjectAndDependencies(mid);
    ASSERT_EQ(dtest::tableError(pc), 0) << kx_GetObjectError(pc);
    ASSERT_EQ(kx_NumCurveBreaks(pc, -1), 2);
    EXPECT_NEAR(kx_GetCurveBreak(pc, -1, 1)->t, 12.0 / 17, 1e-12);
    EXPECT_NEAR(kx_GetCurveBreak(pc, -1, 2)->t, 16.0 / 17, 1e-12);
}

// The joint tolerance is 0.001 of the mean edge of the components' box: in
// a model drawn in millimetres, lines of 1000 across a box of mean edge
// about 667 join across a gap of 0.5 and not across one of 0.8.
TEST_F(PolyCurveTest, JointToleranceFollowsTheSizeOfTheComponents) {
    for (double g : {0.5, 0.8}) {
        kx_OBJ a = line({0, 0, 0}, {1000, 0, 0}), b = line({1000 + g, 0, 0}, {1000 + g, 1000, 0});
        kx_OBJ pc = poly({a, 0.5, b, 1.0}, 2);
        ASSERT_NE(pc, nullptr);
        EXPECT_EQ(dtest::tableError(pc), g < 0.6 ? 0 : KX_ERR_POLY_COMPONENTS_NOT_JOINED) << g;
        if (g > 0.6) EXPECT_STREQ(kx_GetObjectErrorDetails(pc), "7 1    0.8000    0.6669");
    }
}

// A joint turning out of the plane balances the same way: lengths 10
// along x and 30 up z meet at 0.25.
TEST_F(PolyCurveTest, BalancedJointOutOfThePlane) {
    kx_OBJ a = line({0, 0, 0}, {10, 0, 0}), b = line({10, 0, 0}, {10, 0, 30});
    kx_OBJ pc = poly({a, b}, 2, true);
    ASSERT_EQ(dtest::tableError(pc), 0) << kx_GetObjectError(pc);
    ASSERT_EQ(kx_NumCurveBreaks(pc, -1), 1);
    EXPECT_NEAR(kx_GetCurveBreak(pc, -1, 1)->t, 0.25, 1e-12);
    const dtest::Rows r = dtest::evalWith(kx_EvalPolyCurve, pc, {0.5}, 1);
    ASSERT_TRUE(r.ok);
    dtest::expectNear(r.p[0], {10, 0, 10}, 1e-9);
    dtest::expectNear(r.d1[0], {0, 0, 40}, 1e-9);
}

// One component is the whole chain, run as drawn.
TEST_F(PolyCurveTest, ASingleComponentRunsAsDrawn) {
    kx_OBJ a = line({1, 2, 3}, {4, 6, 3});
    kx_OBJ pc = poly({a, 1.0}, 1);
    ASSERT_EQ(dtest::tableError(pc), 0) << kx_GetObjectError(pc);
    const dtest::Rows r = dtest::evalWith(kx_EvalPolyCurve, pc, {0.0, 0.5, 1.0}, 1);
    ASSERT_TRUE(r.ok);
    dtest::expectNear(r.p[0], {1, 2, 3}, 1e-12);
    dtest::expectNear(r.p[1], {2.5, 4, 3}, 1e-12);
    dtest::expectNear(r.d1[1], {3, 4, 0}, 1e-12);
}

// The joints are checked to a thousandth of the mean extent of the
// components' box (20 / 3 here): a gap of 0.005 joins, one of 0.008 does
// not. A reversed component's own break lands mirrored in its range.
TEST_F(PolyCurveTest, JointToleranceAndTheBreaksOfAReversedComponent) {
    kx_OBJ a = line({0, 0, 0}, {10, 0, 0});
    EXPECT_EQ(dtest::tableError(poly({a, 0.5, line({10, 0.005, 0}, {10, 10, 0}), 1.0}, 2)), 0);
    EXPECT_EQ(dtest::tableError(poly({a, 0.5, line({10, 0.008, 0}, {10, 10, 0}), 1.0}, 2)),
              KX_ERR_POLY_COMPONENTS_NOT_JOINED);
    kx_OBJ bent = build(model, "Bent", "BCurve",
                        {kx_DEFAULTOBJECT, point(model, "B0", 10, 10, 0), point(model, "B1", 12, 3, 0),
                         point(model, "B2", 10, 0, 0)},
                        {16, 1, 1}, {3});
    kx_OBJ pc = poly({a, 0.4, bent, 1.0}, 2);
    ASSERT_EQ(dtest::tableError(pc), 0) << kx_GetObjectError(pc);
    ASSERT_EQ(kx_NumCurveBreaks(bent, -1), 1);
    const double own = kx_GetCurveBreak(bent, -1, 1)->t;
    ASSERT_EQ(kx_NumCurveBreaks(pc, -1), 2);
    EXPECT_NEAR(kx_GetCurveBreak(pc, -1, 1)->t, 0.4, 1e-12);
    EXPECT_NEAR(kx_GetCurveBreak(pc, -1, 2)->t, 0.4 + 0.6 * (1 - own), 1e-12);
}

TEST_F(PolyCurveTest, ZeroLengthComponentTakesNoRange) {
    kx_OBJ a = line({0, 0, 0}, {10, 0, 0}), z = line({10, 0, 0}, {10, 0, 0}),
           b = line({10, 0, 0}, {10, 30, 0});
    kx_OBJ pc = poly({a, z, b}, 3, true);
    ASSERT_EQ(dtest::tableError(pc), 0) << kx_GetObjectError(pc);
    ASSERT_EQ(kx_NumCurveBreaks(pc, -1), 1);
    EXPECT_NEAR(kx_GetCurveBreak(pc, -1, 1)->t, 0.25, 1e-12);
    dtest::expectNear(dtest::evalWith(kx_EvalPolyCurve, pc, {0.625}, 0).p[0], {10, 15, 0}, 1e-9);
}

// A component picked from an object list joins as the curve it picks,
// reversed like it when drawn head to head.
TEST_F(PolyCurveTest, ComponentPickedFromAList) {
    kx_OBJ a = line({0, 0, 0}, {2, 0, 0}), b = line({2, 3, 0}, {2, 0, 0});
    kx_OBJ list = build(model, "OL", "ObjectList", {b}, {}, {1});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 1.0});
    kx_OBJ pc = poly({a, 0.4, pick, 0.9}, 2);
    ASSERT_EQ(dtest::tableError(pc), 0) << kx_GetObjectError(pc);
    const dtest::Rows r = dtest::evalWith(kx_EvalPolyCurve, pc, {0.2, 0.7, 1.0}, 0);
    ASSERT_TRUE(r.ok);
    dtest::expectNear(r.p[0], {1, 0, 0}, 1e-12);
    dtest::expectNear(r.p[1], {2, 1.5, 0}, 1e-12);
    dtest::expectNear(r.p[2], {2, 3, 0}, 1e-12);
}

TEST_F(PolyCurveTest, Errors) {
    kx_OBJ a = line({0, 0, 0}, {2, 0, 0}), b = line({2, 0, 0}, {2, 3, 0}), far = line({5, 5, 0}, {6, 6, 0}),
           c = line({2, 3, 0}, {0, 3, 0});
    kx_OBJ p0 = point(model, "Q0", 0, 0, 0);
    kx_OBJ bad = build(model, "BadPt", "BlendPoint", {p0, 1.0, p0, -1.0}, {2}, {2});
    kx_OBJ broken = build(model, "Broken", "Line", {kx_DEFAULTOBJECT, bad, p0}, {8, 1});
    s_UnitDimensions len{};
    kx_MakeUnitDimension(KXUD_L, 1, &len);
    kx_OBJ metres = build(model, "m", "Variable", {0.5, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(metres, len), 0);
    struct Case {
        const char *what;
        kx_OBJ o;
        int error;
    } cases[] = {
        {"falling end t-values", poly({a, 0.6, b, 0.5, c, 1.0}, 3), KX_ERR_POLYCURVE_LABELS},
        {"end t-value at 1", poly({a, 1.0, b, 1.0}, 2), KX_ERR_POLYCURVE_LABELS},
        {"gap", poly({a, 0.5, far, 1.0}, 2), KX_ERR_POLY_COMPONENTS_NOT_JOINED},
        {"component in error", poly({a, 0.5, broken, 1.0}, 2), KX_ERR_SUPPORT_IN_ERROR},
        {"end t-value of length units", poly({a, metres, b, 1.0}, 2), KX_ERR_SUPPORT_UNITS_WRONG},
        {"last end t-value unused", poly({a, 0.5, b, 0.2}, 2), 0},
        {"balanced with a gap", poly({a, far}, 2, true), KX_ERR_POLY_COMPONENTS_NOT_JOINED},
        // A quadratic that leaves the joint with zero speed would take no range.
        {"balanced against a standing start",
         poly({a, build(model, "Stand", "BCurve",
                        {kx_DEFAULTOBJECT, point(model, "S0", 2, 0, 0), point(model, "S1", 2, 0, 0),
                         point(model, "S2", 2, 3, 0)},
                        {16, 1, 2}, {3})},
              2, true),
         254},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dtest::tableError(c.o), c.error) << c.what;
    const char *details = kx_GetObjectErrorDetails(cases[2].o);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(std::string(details).rfind("7 1 ", 0), 0u) << details;
}

// The chain functions through the C interface: the chain of a PolyCurve
// built into the public record and evaluated from it, the orientation and
// balancing steps on their own (lines of lengths 10 and 30 joint at 0.25),
// the end-gap measure, and the failures each reports.
TEST_F(PolyCurveTest, ChainFunctionsThroughTheInterface) {
    kx_OBJ a = line({0, 0, 0}, {10, 0, 0}), b = line({10, 30, 0}, {10, 0, 0});
    kx_OBJ pc = poly({a, 0.4, b, 0.9}, 2);
    KXPolyChain ch{};
    ASSERT_EQ(kx_BuildPolyCurveChain(pc, &ch), 1);
    EXPECT_EQ(ch.valid, 1);
    EXPECT_EQ(ch.error, 0);
    ASSERT_EQ(ch.components.count, 2);
    EXPECT_EQ(ch.components.data[1], b);
    EXPECT_EQ(ch.reversed.data[0], 0);
    EXPECT_EQ(ch.reversed.data[1], 1);
    ASSERT_EQ(ch.breaks.count, 3);
    EXPECT_DOUBLE_EQ(ch.breaks.data[1], 0.4);
    EXPECT_NEAR(ch.totalLength, 40, 1e-9);
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, 2);
    kx::A1(&t, 0) = 0.2;
    kx::A1(&t, 1) = 0.4; // a joint belongs to the later component
    kx::A1(&t, 2) = 0.7;
    kx_Redim(&out, 3, 0, 2, 0, 1, 1, 3);
    int failing = -1;
    ASSERT_EQ(kx_EvalPolyChain(&ch, &t, 1, &out, &failing), 1);
    EXPECT_EQ(failing, 0);
    const double want[3][2][3] = {
        {{5, 0, 0}, {25, 0, 0}}, {{10, 0, 0}, {0, 50, 0}}, {{10, 15, 0}, {0, 50, 0}}};
    for (int i = 0; i <= 2; ++i)
        for (int d = 0; d <= 1; ++d)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(kx::A3(&out, i, d, c + 1), want[i][d][c], 1e-9) << i << " " << d << " " << c;

    // Orientation alone: the first forward, the second reversed.
    SDAI rev{0, nullptr};
    failing = -1;
    EXPECT_EQ(kx_OrientPolyCurveComponents(0, &ch.components, &rev, &failing), 1);
    ASSERT_EQ(rev.count, 2);
    EXPECT_EQ(rev.data[0], 0);
    EXPECT_EQ(rev.data[1], 1);
    EXPECT_EQ(failing, 0);
    // Balancing: speeds 10 and 30 give the joint at 0.25.
    SDAI live{0, nullptr};
    kx_RedimSDAI(&live, 2);
    live.data[0] = live.data[1] = 1;
    SDAF br{0, nullptr};
    EXPECT_EQ(kx_BalancePolyCurveBreaks(0, &ch.components, &rev, &live, &br, &failing), 0);
    ASSERT_EQ(br.count, 3);
    EXPECT_NEAR(br.data[1], 0.25, 1e-12);
    EXPECT_EQ(br.data[2], 1.0);

    // End gaps from an end-point table [1..2][0..1][1..3].
    s_Array ends;
    kx_InitializeArray(&ends, 1);
    kx_Redim(&ends, 3, 1, 2, 0, 1, 1, 3);
    const double pts[2][2][3] = {{{0, 0, 0}, {10, 0, 0}}, {{10, 30, 0}, {10, 0.5, 0}}};
    for (int i = 0; i < 2; ++i)
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < 3; ++c)
                kx::A3(&ends, i + 1, e, c + 1) = pts[i][e][c];
    double toStart = -1, toEnd = -1;
    int revNext = -1;
    EXPECT_DOUBLE_EQ(kx_PolyChainEndGap(&ends, 1, 1, &toStart, &toEnd, &revNext), 0.5);
    EXPECT_DOUBLE_EQ(toStart, 30);
    EXPECT_DOUBLE_EQ(toEnd, 0.5);
    EXPECT_EQ(revNext, 1);
    EXPECT_EQ(kx_PolyChainEndGap(&ends, 2, 1, &toStart, &toEnd, &revNext),
              0.0); // no component after the last
    EXPECT_EQ(kx_PolyChainEndGap(&ends, 1, 2, &toStart, &toEnd, &revNext), 0.0); // no end 2

    // Failures: a component in error stops the orientation and the chain
    // evaluation with its number; a zero-length live range is result 4.
    kx_OBJ O = point(model, "O", 0, 0, 1.5);
    kx_OBJ bad = build(model, "Bad", "BlendPoint", {O, 1.0, O, -1.0}, {2}, {2});
    kx_OBJ broken = build(model, "Broken", "Line", {kx_DEFAULTOBJECT, bad, O}, {8, 1});
    ch.components.data[1] = broken;
    EXPECT_EQ(kx_EvalPolyChain(&ch, &t, 0, &out, &failing), 0);
    EXPECT_EQ(failing, 2);
    EXPECT_EQ(kx_OrientPolyCurveComponents(0, &ch.components, &rev, &failing), 1);
    EXPECT_EQ(failing, 2);
    ASSERT_EQ(rev.count, 2); // nothing turned before the failure
    EXPECT_EQ(rev.data[0], 0);
    EXPECT_EQ(rev.data[1], 0);
    EXPECT_EQ(kx_BalancePolyCurveBreaks(0, &ch.components, &rev, &live, &br, &failing), 2);
    EXPECT_EQ(failing, 2);
    kx_OBJ dot = line({10, 0, 0}, {10, 0, 0});
    ch.components.data[1] = dot;
    EXPECT_EQ(kx_BalancePolyCurveBreaks(0, &ch.components, &rev, &live, &br, &failing), 4);
    // A chain whose joints do not meet: 326 in the record.
    KXPolyChain gap{};
    EXPECT_EQ(kx_BuildPolyCurveChain(poly({a, 0.4, line({20, 0, 0}, {30, 0, 0}), 0.9}, 2), &gap), 0);
    EXPECT_EQ(gap.error, KX_ERR_POLY_COMPONENTS_NOT_JOINED);
    EXPECT_EQ(gap.valid, 0);
    for (KXPolyChain *c : {&ch, &gap}) {
        kx_RedimSDAH(&c->components, 0);
        kx_RedimSDAI(&c->reversed, 0);
        kx_RedimSDAI(&c->live, 0);
        kx_RedimSDAF(&c->breaks, 0);
    }
    kx_RedimSDAI(&rev, 0);
    kx_RedimSDAI(&live, 0);
    kx_RedimSDAF(&br, 0);
    for (s_Array *x : {&t, &out, &ends})
        kx_Redim(x, 0);
}

} // namespace
