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

TEST_F(PolyCurveTest, ZeroLengthComponentTakesNoRange) {
    kx_OBJ a = line({0, 0, 0}, {10, 0, 0}), z = line({10, 0, 0}, {10, 0, 0}),
           b = line({10, 0, 0}, {10, 30, 0});
    kx_OBJ pc = poly({a, z, b}, 3, true);
    ASSERT_EQ(dtest::tableError(pc), 0) << kx_GetObjectError(pc);
    ASSERT_EQ(kx_NumCurveBreaks(pc, -1), 1);
    EXPECT_NEAR(kx_GetCurveBreak(pc, -1, 1)->t, 0.25, 1e-12);
    dtest::expectNear(dtest::evalWith(kx_EvalPolyCurve, pc, {0.625}, 0).p[0], {10, 15, 0}, 1e-9);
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
    };
    for (const Case &c : cases)
        EXPECT_EQ(dtest::tableError(c.o), c.error) << c.what;
    const char *details = kx_GetObjectErrorDetails(cases[2].o);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(std::string(details).rfind("7 1 ", 0), 0u) << details;
}

} // namespace
