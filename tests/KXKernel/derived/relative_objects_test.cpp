// Relative curves and surfaces: moved ends and corners, blended linearly,
// by a graph or bilinearly; merged breaks; the point-count error.
#include <gtest/gtest.h>

#include <cmath>

#include "derived/surface_derived_fixture.h"
#include "kxkernel/kxkernel.h"

namespace {

using dtest::V3;
using kxtest::build;
using sdtest::Grid;
using sdtest::gridWith;

class RelativeTest : public sdtest::SurfaceDerivedTest {
protected:
    kx_OBJ relCurve(kx_OBJ base, V3 e0, V3 e1, kx_OBJ graph = kx_DEFAULTOBJECT) {
        return build(model, nm("RC").c_str(), "RelCurve",
                     {kx_DEFAULTOBJECT, base, pt(e0.x, e0.y, e0.z), pt(e1.x, e1.y, e1.z), graph}, {16, 1});
    }
    kx_OBJ relSurf(kx_OBJ base, const std::vector<V3> &corners) {
        std::vector<kxtest::Arg> args = {base};
        for (const V3 &c : corners)
            args.emplace_back(pt(c.x, c.y, c.z));
        return surface("RelSurf", args, {}, {int32_t(corners.size())});
    }
};

TEST_F(RelativeTest, CurveEndsMoveAndTheDisplacementBlends) {
    kx_OBJ base = bcurve({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}, 3);
    const auto ts = dtest::uniform(8, -0.25, 1.25);
    const dtest::Rows b = dtest::curveAt(base, ts, 1);
    // At its own ends: the base exactly.
    const dtest::Rows same = dtest::evalWith(kx_EvalRelCurve, relCurve(base, {0, 0, 0}, {4, 0, 0}), ts, 1);
    ASSERT_TRUE(same.ok);
    const V3 D0{0, 1, 0}, D1{1, 0, -2};
    const dtest::Rows r = dtest::evalWith(kx_EvalRelCurve, relCurve(base, D0, V3{4, 0, 0} + D1), ts, 1);
    ASSERT_TRUE(r.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        dtest::expectNear(same.p[i], b.p[i], 1e-12);
        dtest::expectNear(r.p[i], b.p[i] + (1 - ts[i]) * D0 + ts[i] * D1, 1e-12);
        dtest::expectNear(r.d1[i], b.d1[i] + (D1 - D0), 1e-12);
    }
    // With a graph, the weight is the graph's: a tent peaking at 0.5.
    kx_OBJ tent = build(model, "G", "BGraph", {0.0, 1.0, 0.0}, {1}, {3});
    const dtest::Rows g =
        dtest::evalWith(kx_EvalRelCurve, relCurve(base, D0, V3{4, 0, 0} + D1, tent), {0.25, 0.5}, 1);
    const dtest::Rows bb = dtest::curveAt(base, {0.25, 0.5}, 1);
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.p[0], bb.p[0] + 0.5 * D0 + 0.5 * D1, 1e-12);
    dtest::expectNear(g.p[1], bb.p[1] + D1, 1e-12);
    dtest::expectNear(g.d1[0], bb.d1[0] + 2.0 * (D1 - D0), 1e-12);
}

TEST_F(RelativeTest, GraphBreakBecomesACurveBreak) {
    kx_OBJ base = line({0, 0, 0}, {3, 0, 0});
    // A degree-1 graph with a knot at 0.5 breaks there.
    kx_OBJ tent = build(model, "G", "BGraph", {0.0, 1.0, 0.0}, {1}, {3});
    kx_OBJ r = relCurve(base, {0, 1, 0}, {3, 0, 0}, tent);
    ASSERT_EQ(dtest::tableError(r), 0);
    ASSERT_EQ(kx_NumCurveBreaks(r, -1), 1);
    const s_Break *b = kx_GetCurveBreak(r, -1, 1);
    EXPECT_NEAR(b->t, 0.5, 1e-12);
    EXPECT_NEAR(b->value[0], 1.5, 1e-9);
    EXPECT_NEAR(b->value[1], 0.0, 1e-9);
    // Before: y falls from 1 to 0 at rate 2 (weight rising); after it rises.
    EXPECT_NEAR(b->left[1], -2.0, 1e-6);
    EXPECT_NEAR(b->right[1], 2.0, 1e-6);
}

// The base curve's own breaks (here of level 1, at the knots 1/3 and 2/3 of
// a quadratic) are merged with the graph's (0.5) and carry the moved point
// and the blended derivatives on each side.
TEST_F(RelativeTest, BaseCurveBreaksAreMergedWithTheGraphs) {
    kx_OBJ base = bcurve({{0, 0, 0}, {1, 2, 0}, {2, 2, 1}, {3, 0, 1}, {4, 1, 0}}, 2);
    ASSERT_EQ(dtest::tableError(base), 0);
    ASSERT_EQ(kx_NumCurveBreaks(base, -1), 2);
    ASSERT_GE(kx_GetCurveBreak(base, -1, 1)->order, 1);
    kx_OBJ tent = build(model, "G", "BGraph", {0.0, 1.0, 0.0}, {1}, {3});
    const V3 D0{0, 1, 0}, D1{1, 0, -2}, E1 = V3{4, 1, 0} + D1;
    kx_OBJ r = relCurve(base, D0, E1, tent);
    ASSERT_EQ(dtest::tableError(r), 0);
    const auto breaks = dtest::expectTentBreaks(r, base, D0, D1);
    ASSERT_EQ(breaks.size(), 3u);
    EXPECT_EQ(breaks[0]->order, kx_GetCurveBreak(base, -1, 1)->order);
    EXPECT_EQ(breaks[2]->order, kx_GetCurveBreak(base, -1, 2)->order);
    // Later evaluations read the curve without adding breaks.
    ASSERT_TRUE(dtest::curveAt(r, dtest::uniform(8), 1).ok);
    ASSERT_TRUE(dtest::evalWith(kx_EvalRelCurve, r, {0.25, 0.75}, 1).ok);
    EXPECT_EQ(kx_NumCurveBreaks(r, -1), 3);
}

TEST_F(RelativeTest, SurfaceCornersMoveBilinearly) {
    kx_OBJ base = sb->sphereOctant(1.0);
    const auto us = dtest::uniform(4, -0.25, 1.25), vs = dtest::uniform(4);
    const Grid b = gridWith(
        [](kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *r) { return kx_Surface(o, u, v, 0, r); },
        base, us, vs);
    const Grid c = gridWith(
        [](kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *r) { return kx_Surface(o, u, v, 0, r); },
        base, {0, 1, 1, 0}, {0, 0, 1, 1});
    ASSERT_TRUE(b.ok && c.ok);
    const V3 K[4] = {c.at(0, 0), c.at(1, 1), c.at(2, 3), c.at(3, 2)}; // corners (0,0) (1,0) (1,1) (0,1)
    const V3 D{0.5, -1, 2};
    const Grid one = gridWith(kx_EvalRelSurf, relSurf(base, {K[0] + D}), us, vs);
    const V3 Dk[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    const Grid four = gridWith(
        kx_EvalRelSurf, relSurf(base, {K[0] + Dk[0], K[1] + Dk[1], K[2] + Dk[2], K[3] + Dk[3]}), us, vs);
    ASSERT_TRUE(one.ok && four.ok);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const double u = us[i], v = vs[j];
            dtest::expectNear(one.at(i, j), b.at(i, j) + D, 1e-12);
            const V3 blend = (1 - u) * ((1 - v) * Dk[0] + v * Dk[3]) + u * ((1 - v) * Dk[1] + v * Dk[2]);
            dtest::expectNear(four.at(i, j), b.at(i, j) + blend, 1e-12);
        }
    // The corner points are met.
    const Grid corners =
        gridWith(kx_EvalRelSurf, relSurf(base, {K[0] + Dk[0], K[1] + Dk[1], K[2] + Dk[2], K[3] + Dk[3]}),
                 {0, 1}, {0, 1});
    dtest::expectNear(corners.at(1, 1), K[2] + Dk[2], 1e-12);
    EXPECT_EQ(dtest::tableError(relSurf(base, {K[0], K[1]})), 146);
    EXPECT_EQ(dtest::tableError(relSurf(base, {})), 146);
    kx_OBJ trim = surface("TrimSurf", {}, {0, 0});
    EXPECT_EQ(dtest::tableError(relSurf(trim, {K[0]})), 233);
    // Picked from an object list, the trimmed surface is refused alike.
    kx_OBJ picks = build(model, "TL", "ObjectList", {trim}, {}, {1});
    EXPECT_EQ(dtest::tableError(relSurf(build(model, "TP", "LSObject", {picks, 1.0}), {K[0]})), 233);
    kx_OBJ brokenArc =
        build(model, "BA", "Arc", {kx_DEFAULTOBJECT, pt(0, 0, 0), pt(1, 0, 0), pt(2, 0, 0)}, {8, 1, 2});
    EXPECT_EQ(dtest::tableError(relCurve(brokenArc, {0, 0, 0}, {1, 0, 0})), 192);
}

} // namespace
