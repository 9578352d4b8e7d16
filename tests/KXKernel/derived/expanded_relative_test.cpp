// Expanded curves laid out along a frame axis at their arc length, and
// B-spline relative curves displaced by their control points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "derived/derived_support.h"

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

class ExpandedRelativeTest : public kxtest::KernelTest {
protected:
    kx_OBJ line(const char *n, V3 a, V3 b) {
        return build(model, n, "Line",
                     {kx_DEFAULTOBJECT, point(model, (std::string(n) + "a").c_str(), a.x, a.y, a.z),
                      point(model, (std::string(n) + "b").c_str(), b.x, b.y, b.z)},
                     {8, 1});
    }
};

TEST_F(ExpandedRelativeTest, ExpandedLineIsCentredOnItsBead) {
    // A line of length 5 in space, a bead at its middle.
    kx_OBJ L = line("L", {1, 1, 1}, {4, 5, 1});
    kx_OBJ bead = build(model, "B", "AbsBead", {L, 0.5});
    const auto ts = dtest::uniform(4);
    struct Case {
        int type;
        double scale;
        V3 dir;
    } cases[] = {{1, 1, {1, 0, 0}}, {-1, 1, {-1, 0, 0}}, {2, 2, {0, 2, 0}}, {-3, 1, {0, 0, -1}}};
    int k = 0;
    for (const Case &c : cases) {
        kx_OBJ e = build(model, ("E" + std::to_string(k++)).c_str(), "ExpdCurve",
                         {kx_DEFAULTOBJECT, bead, kx_DEFAULTOBJECT, c.scale}, {8, 1, c.type});
        ASSERT_EQ(dtest::tableError(e), 0) << c.type;
        const dtest::Rows r = dtest::evalWith(kx_EvalExpdCurve, e, ts, 1);
        ASSERT_TRUE(r.ok);
        for (size_t i = 0; i < ts.size(); ++i) {
            dtest::expectNear(r.p[i], (5 * (ts[i] - 0.5)) * c.dir, 1e-12);
            dtest::expectNear(r.d1[i], 5.0 * c.dir, 1e-12);
        }
    }
    kx_OBJ zero = build(model, "EZ", "ExpdCurve", {kx_DEFAULTOBJECT, bead, kx_DEFAULTOBJECT, 1.0}, {8, 1, 0});
    EXPECT_EQ(dtest::tableError(zero), KX_ERR_OUT_OF_RANGE);
}

TEST_F(ExpandedRelativeTest, ExpandedCurveKeepsArcLengthAndTheBaseBreak) {
    // A corner: two lines of lengths 3 and 4 joined into a poly curve.
    kx_OBJ a = line("A", {0, 0, 0}, {3, 0, 0}), b = line("B", {3, 0, 0}, {3, 4, 0});
    kx_OBJ pc = build(model, "PC", "PolyCurve2", {kx_DEFAULTOBJECT, a, b}, {16, 1}, {2});
    kx_OBJ e = build(model, "E", "ExpdCurve", {kx_DEFAULTOBJECT, pc, kx_DEFAULTOBJECT, 1.0}, {16, 1, 1});
    ASSERT_EQ(dtest::tableError(e), 0);
    const dtest::Rows r = dtest::evalWith(kx_EvalExpdCurve, e, {0.0, 3.0 / 7, 1.0}, 0);
    dtest::expectNear(r.p[2], {7, 0, 0}, 1e-9);
    dtest::expectNear(r.p[1], {3, 0, 0}, 1e-9);
    ASSERT_EQ(kx_NumCurveBreaks(e, -1), 1);
    const s_Break *br = kx_GetCurveBreak(e, -1, 1);
    EXPECT_NEAR(br->t, 3.0 / 7, 1e-12);
    EXPECT_NEAR(br->left[1], 0, 1e-12);
    EXPECT_NEAR(br->right[1], 0, 1e-12);
    EXPECT_GT(br->left[0], 0);
}

TEST_F(ExpandedRelativeTest, RelativeCurveDisplacements) {
    kx_OBJ base = line("L", {0, 0, 0}, {10, 0, 0});
    kx_OBJ on = point(model, "On", 0, 0, 0), up = point(model, "Up", 1, 2, 0),
           side = point(model, "Side", 3, 0, 5);
    const auto ts = dtest::uniform(5);
    auto rel = [&](const char *n, std::vector<kxtest::Arg> pts, kx_OBJ graph = kx_DEFAULTOBJECT) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, base, graph};
        args.insert(args.end(), pts.begin(), pts.end());
        return build(model, n, "BRelCurve", args, {8, 1, 2}, {int32_t(pts.size())});
    };
    const dtest::Rows same = dtest::evalWith(kx_EvalBRelCurve, rel("R1", {on}), ts, 1);
    const dtest::Rows moved = dtest::evalWith(kx_EvalBRelCurve, rel("R2", {up}), ts, 1);
    const dtest::Rows linear = dtest::evalWith(kx_EvalBRelCurve, rel("R3", {up, side}), ts, 1);
    const dtest::Rows none =
        dtest::evalWith(kx_EvalBRelCurve, rel("R4", {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT}), ts, 0);
    ASSERT_TRUE(same.ok && moved.ok && linear.ok && none.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        const V3 b{10 * ts[i], 0, 0};
        dtest::expectNear(same.p[i], b, 1e-12);
        dtest::expectNear(none.p[i], b, 1e-12);
        dtest::expectNear(moved.p[i], b + V3{1, 2, 0}, 1e-12);
        // D1 = Up - C(0) = (1, 2, 0); D2 = Side - C(1) = (-7, 0, 5).
        dtest::expectNear(linear.p[i], b + ((1 - ts[i]) * V3{1, 2, 0}) + (ts[i] * V3{-7, 0, 5}), 1e-12);
        dtest::expectNear(linear.d1[i], V3{10, 0, 0} + V3{-8, -2, 5}, 1e-12);
    }
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 0.5, 1.0}, {2}, {3});
    EXPECT_EQ(dtest::tableError(rel("R5", {up, side, on}, g)), KX_ERR_BRELCURVE_3_OR_MORE_CONTROL_POINTS);
    EXPECT_EQ(dtest::tableError(rel("R6", {up, side, on})), 0);
    kx_OBJ bad = build(model, "Bad", "BlendPoint", {on, 1.0, on, -1.0}, {2}, {2});
    EXPECT_EQ(dtest::tableError(rel("R7", {bad})), KX_ERR_SUPPORT_IN_ERROR);
}

} // namespace
