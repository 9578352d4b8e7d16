// Offset curves: a snake round a cylinder offset along the normal is a
// concentric circle; zero and linearly growing offsets; the derivative;
// merged breaks; the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "derived/derived_support.h"
#include "support/surface_builders.h"

namespace {

using dtest::V3;
using kxtest::build;

class OffsetCurveTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    kx_OBJ magnet(kx_OBJ s, double u, double v) {
        return build(model, sb->name("M").c_str(), "AbsMagnet", {s, u, v});
    }
    kx_OBJ lineSnake(kx_OBJ s, double u0, double v0, double u1, double v1) {
        return build(model, sb->name("S").c_str(), "LineSnake",
                     {kx_DEFAULTOBJECT, magnet(s, u0, v0), magnet(s, u1, v1)}, {16, 1});
    }
    kx_OBJ offset(kx_OBJ snake, kxtest::Arg o1, kxtest::Arg o2, kx_OBJ graph = kx_DEFAULTOBJECT) {
        return build(model, sb->name("O").c_str(), "OffsetCurv", {kx_DEFAULTOBJECT, snake, o1, o2, graph},
                     {16, 1});
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(OffsetCurveTest, OffsetOfACircleIsAConcentricCircle) {
    const double R = 2, w = 0.3;
    kx_OBJ cyl = sb->cylinderQuarter(R, 4, 32);
    kx_OBJ s = lineSnake(cyl, 0, 0.5, 1, 0.5);
    kx_OBJ o = offset(s, w, w);
    ASSERT_EQ(dtest::tableError(o), 0) << kx_GetObjectError(o);
    // The side of the normal decides which circle: R + w outwards.
    double P[3], N[3];
    const double uv[2] = {0.5, 0.5};
    ASSERT_EQ(kx_SurfaceNormal(cyl, uv, P, N), 0);
    const double side = N[0] * P[0] + N[1] * P[1] > 0 ? 1 : -1;
    const auto ts = dtest::uniform(40);
    const dtest::Rows r = dtest::evalWith(kx_EvalOffsetCurv, o, ts, 1);
    ASSERT_TRUE(r.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        EXPECT_NEAR(std::hypot(r.p[i].x, r.p[i].y), R + side * w, 1e-6) << ts[i];
        EXPECT_NEAR(r.p[i].z, 2, 1e-9);
        // Tangent to the circle, within the accuracy of the snake's cached
        // derivative.
        EXPECT_NEAR(r.p[i].x * r.d1[i].x + r.p[i].y * r.d1[i].y, 0, 1e-3 * dtest::norm(r.d1[i]));
    }
    // The quarter turn runs from the x axis to the y axis.
    dtest::expectNear(r.p.front(), {R + side * w, 0, 2}, 1e-6);
    dtest::expectNear(r.p.back(), {0, R + side * w, 2}, 1e-6);
    // A host whose orientation is reversed turns its normal, and the
    // offset goes to the other side.
    int32_t orient = 0;
    kx_GetObjectOrient(cyl, &orient);
    kx_SetObjectOrient(cyl, orient ? 0 : 1);
    kx_InvalidateObjectAndDependencies(cyl);
    ASSERT_EQ(dtest::tableError(o), 0) << kx_GetObjectError(o);
    const dtest::Rows f = dtest::evalWith(kx_EvalOffsetCurv, o, ts, 0);
    ASSERT_TRUE(f.ok);
    for (size_t i = 0; i < ts.size(); ++i)
        EXPECT_NEAR(std::hypot(f.p[i].x, f.p[i].y), R - side * w, 1e-6) << ts[i];
}

TEST_F(OffsetCurveTest, ZeroAndLinearOffsetsAndTheDerivative) {
    kx_OBJ cyl = sb->cylinderQuarter(1.5, 3, 32);
    kx_OBJ s = lineSnake(cyl, 0.1, 0.2, 0.9, 0.8);
    const auto ts = dtest::uniform(10);
    const dtest::Rows base = dtest::curveAt(s, ts, 0);
    const dtest::Rows same = dtest::evalWith(kx_EvalOffsetCurv, offset(s, 0.0, 0.0), ts, 0);
    ASSERT_TRUE(same.ok);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(same.p[i], base.p[i], 1e-9);
    // 0 at the start to 1 at the end: the distance from the surface
    // (the cylinder's axis is z) grows linearly.
    kx_OBJ grow = offset(s, 0.0, 1.0);
    const dtest::Rows g = dtest::evalWith(kx_EvalOffsetCurv, grow, ts, 1);
    ASSERT_TRUE(g.ok);
    for (size_t i = 0; i < ts.size(); ++i)
        EXPECT_NEAR(std::fabs(std::hypot(g.p[i].x, g.p[i].y) - 1.5), ts[i], 1e-6);
    const double h = 1e-5;
    for (double t : {0.2, 0.5, 0.7}) {
        const dtest::Rows r = dtest::evalWith(kx_EvalOffsetCurv, grow, {t - h, t, t + h}, 1);
        dtest::expectNear(r.d1[1], (1 / (2 * h)) * (r.p[2] - r.p[0]), 1e-4);
    }
}

TEST_F(OffsetCurveTest, GraphShapesTheOffsetAndItsBreakIsKept) {
    kx_OBJ cyl = sb->cylinderQuarter(1.5, 3, 32);
    kx_OBJ s = lineSnake(cyl, 0.1, 0.5, 0.9, 0.5);
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 1.0, 0.0}, {1}, {3}); // a tent peaking at 0.5
    kx_OBJ o = offset(s, 0.0, 0.5, g);
    ASSERT_EQ(dtest::tableError(o), 0);
    const dtest::Rows r = dtest::evalWith(kx_EvalOffsetCurv, o, {0.0, 0.25, 0.5, 1.0}, 0);
    const double expect[4] = {0, 0.25, 0.5, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(std::fabs(std::hypot(r.p[size_t(i)].x, r.p[size_t(i)].y) - 1.5), expect[i], 1e-6);
    bool found = false;
    for (int k = 1; k <= kx_NumCurveBreaks(o, -1); ++k)
        if (std::fabs(kx_GetCurveBreak(o, -1, k)->t - 0.5) < 1e-9)
            found = kx_GetCurveBreak(o, -1, k)->order == 1;
    EXPECT_TRUE(found);
}

// On a sphere the normal turns with both parameters, so a snake across
// both carries the u' N_u and v' N_v terms; with a curved graph the
// distance's slope is G' (Offset2 - Offset1). The offset of the sphere of
// radius R by w is the point scaled radially: C = S (1 + s w / R), and
// C' = S' (1 + s w / R) + s w' S / R (s the side of the normal).
TEST_F(OffsetCurveTest, SnakeAcrossASphereAgainstTheRadialClosedForm) {
    const double R = 2, w1 = 0.2, w2 = -0.4;
    kx_OBJ sph = sb->sphereOctant(R, 24);
    kx_OBJ s = lineSnake(sph, 0.15, 0.1, 0.85, 0.7);
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 0.9, 1.0}, {2}, {3});
    ASSERT_NE(g, nullptr);
    const auto ts = dtest::uniform(11, 0.02, 0.98);
    const dtest::Rows base = dtest::curveAt(s, ts, 1);
    ASSERT_TRUE(base.ok);
    // As built, then with the host's orientation reversed (the normal and
    // its derivatives turn together).
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            int32_t orient = 0;
            kx_GetObjectOrient(sph, &orient);
            kx_SetObjectOrient(sph, orient ? 0 : 1);
            kx_InvalidateObjectAndDependencies(sph);
        }
        double P[3], N[3];
        const double mid[2] = {0.5, 0.5};
        ASSERT_EQ(kx_SurfaceNormal(sph, mid, P, N), 0);
        const double side = N[0] * P[0] + N[1] * P[1] + N[2] * P[2] > 0 ? 1 : -1;
        for (kx_OBJ graph : {kx_DEFAULTOBJECT, g}) {
            SCOPED_TRACE(std::string(graph == g ? "graph" : "linear") + (pass ? ", reversed" : ""));
            kx_OBJ o = offset(s, w1, w2, graph);
            ASSERT_EQ(dtest::tableError(o), 0) << kx_GetObjectError(o);
            const dtest::Rows r = dtest::evalWith(kx_EvalOffsetCurv, o, ts, 1);
            ASSERT_TRUE(r.ok);
            for (size_t i = 0; i < ts.size(); ++i) {
                double gv[2] = {ts[i], 1.0};
                if (graph == g) ASSERT_TRUE(kx_EvalGraph(g, &ts[i], 1, 1, gv));
                const double w = gv[0] * w2 + (1 - gv[0]) * w1, dw = gv[1] * (w2 - w1);
                const double k = 1 + side * w / R;
                EXPECT_NEAR(dtest::norm(r.p[i]), R + side * w, 1e-6) << ts[i];
                // The snake's own point and derivative come from its table,
                // the host's point and normal from the host's: they agree to
                // the tables' accuracy.
                dtest::expectNear(r.p[i], k * base.p[i], 1e-5);
                dtest::expectNear(r.d1[i], k * base.d1[i] + (side * dw / R) * base.p[i], 1e-3);
            }
        }
    }
}

// The snake's own breaks become the offset curve's; a graph break at the
// same parameter merges with it into one break of the lower level.
TEST_F(OffsetCurveTest, SnakeAndGraphBreaksMergeAtTheLowerLevel) {
    kx_OBJ sph = sb->sphereOctant(2, 16);
    kx_OBJ a = lineSnake(sph, 0.1, 0.3, 0.5, 0.3), b = lineSnake(sph, 0.5, 0.3, 0.9, 0.3);
    // Equal lengths: the smooth joint (level 2) at 0.5.
    kx_OBJ s = build(model, "PS", "PolySnake2", {kx_DEFAULTOBJECT, a, b}, {16, 1}, {2});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    ASSERT_EQ(kx_NumCurveBreaks(s, -1), 1);
    ASSERT_NEAR(kx_GetCurveBreak(s, -1, 1)->t, 0.5, 1e-12);
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 1.0, 0.0}, {1}, {3}); // a corner (level 1) at 0.5
    struct Case {
        const char *what;
        kx_OBJ graph;
        int level;
    } cases[] = {{"snake alone", kx_DEFAULTOBJECT, 2}, {"snake and graph", g, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ o = offset(s, 0.1, 0.3, c.graph);
        ASSERT_EQ(dtest::tableError(o), 0) << kx_GetObjectError(o);
        ASSERT_EQ(kx_NumCurveBreaks(o, -1), 1);
        const s_Break *br = kx_GetCurveBreak(o, -1, 1);
        EXPECT_NEAR(br->t, 0.5, 1e-12);
        EXPECT_EQ(br->order, c.level);
        const dtest::Rows at = dtest::evalWith(kx_EvalOffsetCurv, o, {0.5 - 1e-6, 0.5, 0.5 + 1e-6}, 1);
        ASSERT_TRUE(at.ok);
        dtest::expectNear({br->value[0], br->value[1], br->value[2]}, at.p[1], 1e-12);
        dtest::expectNear({br->left[0], br->left[1], br->left[2]}, at.d1[0], 1e-9);
        dtest::expectNear({br->right[0], br->right[1], br->right[2]}, at.d1[2], 1e-9);
    }
}

TEST_F(OffsetCurveTest, Errors) {
    kx_OBJ cyl = sb->cylinderQuarter(1.5, 3, 16);
    kx_OBJ s = lineSnake(cyl, 0.1, 0.5, 0.9, 0.5);
    // A surface collapsed onto a line has no normal anywhere.
    kx_OBJ flat = sb->bsurf({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 2, 1, 1);
    kx_OBJ onFlat = lineSnake(flat, 0.2, 0.2, 0.8, 0.8);
    kx_OBJ other = sb->plane(0, 0, 1, 1, 0);
    kx_OBJ broken = build(model, "Broken", "LineSnake",
                          {kx_DEFAULTOBJECT, magnet(cyl, 0.1, 0.1), magnet(other, 0.5, 0.5)}, {8, 1});
    s_UnitDimensions area{};
    kx_MakeUnitDimension(KXUD_L, 2, &area);
    kx_OBJ a = build(model, "area", "Variable", {2.0, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(a, area), 0);
    struct Case {
        const char *what;
        kx_OBJ o;
        int error;
    } cases[] = {
        {"no normal", offset(onFlat, 0.1, 0.1), KX_ERR_OFFSET_AT_SINGULARITY},
        {"no normal, no offset", offset(onFlat, 0.0, 0.0), 0},
        {"offset of area units", offset(s, a, 0.0), KX_ERR_SUPPORT_UNITS_WRONG},
        {"snake in error", offset(broken, 0.1, 0.1), KX_ERR_SUPPORT_IN_ERROR},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dtest::tableError(c.o), c.error) << c.what;
}

// A snake on a host without a normal (a patch collapsed onto a line)
// offset by a rounding of the model's coordinates: one ulp of 60 is 7e-15
// in metres and 7e-12 in millimetres. Either is no offset and the snake's
// own point stands, turned oblique and placed at (60, 5, 3), in metres and
// in millimetres, so that a length read off a 60 m model in millimetres is
// not refused where the same model in metres is kept. A real offset is
// still refused.
TEST_F(OffsetCurveTest, RoundingOffsetsAtAPoleAndTheirTwinsKeepTheSnake) {
    const V3 ex{0.6, 0.8, 0}, ey{-0.48, 0.36, 0.8}, at0{60, 5, 3};
    for (double unit : {1.0, 1000.0}) {
        auto place = [&](double x, double y) {
            const V3 p = unit * (at0 + x * ex + y * ey);
            return std::vector<double>{p.x, p.y, p.z};
        };
        kx_OBJ flat = sb->bsurf({place(0, 0), place(2, 0), place(0, 0), place(2, 0)}, 2, 1, 1);
        for (double vEnd : {1.0, std::nextafter(1.0, 0.0)}) {
            kx_OBJ s = lineSnake(flat, 0.3, 0.2, 0.5, vEnd);
            const auto ts = dtest::uniform(8);
            const dtest::Rows base = dtest::curveAt(s, ts, 0);
            ASSERT_TRUE(base.ok);
            const double ulp = std::nextafter(60 * unit, 1e300) - 60 * unit;
            for (double w : {0.0, ulp, -ulp, std::nextafter(ulp, 0.0)}) {
                SCOPED_TRACE("unit " + std::to_string(unit) + " w " + std::to_string(w) + " v " +
                             std::to_string(vEnd));
                kx_OBJ o = offset(s, w, w);
                ASSERT_EQ(dtest::tableError(o), 0) << kx_GetObjectError(o);
                const dtest::Rows r = dtest::evalWith(kx_EvalOffsetCurv, o, ts, 0);
                ASSERT_TRUE(r.ok);
                for (size_t i = 0; i < ts.size(); ++i)
                    dtest::expectNear(r.p[i], base.p[i], 1e-9 * unit);
            }
            EXPECT_EQ(dtest::tableError(offset(s, 0.01 * unit, 0.01 * unit)), KX_ERR_OFFSET_AT_SINGULARITY);
        }
    }
}

} // namespace
