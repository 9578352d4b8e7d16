// Curve shape tests: straight tables, uniform lines and circular arcs by
// construction, exact lengths, centres of curvature and frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

class CurveShapes : public kxtest::KernelTest {
protected:
    kx_OBJ P(double x, double y, double z = 0) { return point(model, kx_MakeTempName(model), x, y, z); }
    // The supports are made before the new object's name is asked for: a
    // temporary name is free until an object takes it.
    kx_OBJ line(kx_OBJ relabel, double x1, double y1) {
        const std::vector<kxtest::Arg> supports{relabel, P(0, 0), P(x1, y1)};
        return build(model, kx_MakeTempName(model), "Line", supports, {8, 1});
    }
    // Arc of the circle of radius 2 about (1, 1, 0) from angle 0 to 'to'.
    kx_OBJ arc(double to) {
        auto at = [&](double a) { return P(1 + 2 * std::cos(a), 1 + 2 * std::sin(a)); };
        const std::vector<kxtest::Arg> supports{kx_DEFAULTOBJECT, at(0), at(to / 2), at(to)};
        return build(model, kx_MakeTempName(model), "Arc", supports, {16, 2, 1});
    }
};

TEST_F(CurveShapes, StraightTables) {
    kx::ScopedArray t(kx_ARRAY_REAL);
    kx_Redim(&t, 3, 0, 3, 0, 0, 1, 3);
    const double rows[4][3] = {{0, 0, 0}, {3, 0, 1e-7}, {-1, 0, 0}, {2, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) kx::A3(&t, i, 0, c + 1) = rows[i][c];
    double a[3], b[3];
    // Rows beyond the end points pass: only the distance from the line counts.
    EXPECT_EQ(kx_IsCurveLine(t.get(), 1e-6, a, b), 1);
    EXPECT_EQ(b[0], 2.0);
    EXPECT_EQ(kx_IsCurveLine(t.get(), 1e-8, a, b), 0);
    // A chord shorter than 100 tolerances is not judged.
    EXPECT_EQ(kx_IsCurveLine(t.get(), 0.03, a, b), 0);
    // A line away from the origin, (1, 2, 3) to (4, 6, 3), in a table of two
    // indices; its middle row moved off the line by 0.1 fails.
    kx::ScopedArray u(kx_ARRAY_REAL);
    kx_Redim(&u, 2, 0, 2, 1, 3);
    const double off[3][3] = {{1, 2, 3}, {2.5, 4, 3}, {4, 6, 3}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            kx::A2(&u, i, c + 1) = off[i][c];
    EXPECT_EQ(kx_IsCurveLine(u.get(), 1e-6, a, b), 1);
    EXPECT_EQ(a[1], 2.0);
    EXPECT_EQ(b[2], 3.0);
    kx::A2(&u, 1, 3) = 3.1;
    EXPECT_EQ(kx_IsCurveLine(u.get(), 0.01, a, b), 0);
}

TEST_F(CurveShapes, UniformLinesAndArcsByConstruction) {
    double a[3], b[3];
    EXPECT_EQ(kx_IsCurveLogicalUniformLine(line(kx_DEFAULTOBJECT, 3, 4), a, b), 1);
    EXPECT_EQ(b[1], 4.0);
    kx_OBJ rel = build(model, "RL", "ExpRelabel", {1.5}, {2});
    EXPECT_EQ(kx_IsCurveLogicalUniformLine(line(rel, 3, 4), a, b), 0);
    kx_OBJ two = build(model, "B2", "BCurve", {kx_DEFAULTOBJECT, P(0, 0), P(1, 1)}, {8, 1, 1}, {2});
    kx_OBJ three = build(model, "B3", "BCurve", {kx_DEFAULTOBJECT, P(0, 0), P(1, 1), P(2, 2)}, {8, 1, 2}, {3});
    ASSERT_EQ(kx_ForceValidTable(two), 1);
    EXPECT_EQ(kx_IsCurveLogicalUniformLine(two, a, b), 1);
    EXPECT_EQ(kx_IsCurveLogicalUniformLine(three, a, b), 0);

    // A quarter arc: start -2m and end 2m with m half the angle between its
    // points at 0.25 and 0.75 (a quarter of the arc's angle), centre (1, 1).
    s_CircularArc rec{};
    kx_OBJ q = arc(M_PI / 2);
    ASSERT_EQ(kx_IsCurveLogicalUniformArc(q, &rec), 1);
    EXPECT_NEAR(rec.radius, 2, 1e-12);
    EXPECT_NEAR(rec.centre[0], 1, 1e-12);
    EXPECT_NEAR(rec.centre[1], 1, 1e-12);
    EXPECT_NEAR(rec.startAngle, -45, 1e-10);
    EXPECT_NEAR(rec.endAngle, 45, 1e-10);
    s_CircularArc copy{};
    kx_CopyCircularArc(&copy, &rec);
    EXPECT_EQ(copy.endAngle, rec.endAngle);
    EXPECT_EQ(kx_IsCurveLogicalUniformArc(line(kx_DEFAULTOBJECT, 1, 0), nullptr), 0);

    // Helix: an arc only with rise 0 and a turn of at most 360 degrees.
    kx_OBJ axis = build(model, "AX", "Line", {kx_DEFAULTOBJECT, P(0, 0, 0), P(0, 0, 1)}, {8, 1});
    kx_OBJ flat = build(model, "H1", "Helix", {kx_DEFAULTOBJECT, P(2, 0), axis, 0.0, 90.0}, {8, 1});
    kx_OBJ over = build(model, "H2", "Helix", {kx_DEFAULTOBJECT, P(2, 0), axis, 0.0, 400.0}, {8, 1});
    kx_OBJ rising = build(model, "H3", "Helix", {kx_DEFAULTOBJECT, P(2, 0), axis, 0.1, 90.0}, {8, 1});
    EXPECT_EQ(kx_IsCurveLogicalUniformArc(flat, &rec), 1);
    EXPECT_NEAR(rec.radius, 2, 1e-12);
    EXPECT_EQ(kx_IsCurveLogicalUniformArc(over, nullptr), 0);
    EXPECT_EQ(kx_IsCurveLogicalUniformArc(rising, nullptr), 0);
}

// Flat surfaces by construction are parallelograms whatever rounding their
// tables carry, and a line snake on one is a uniform line at every scale of
// the model: a TranSurf of two Lines, a BSurf of four points.
TEST_F(CurveShapes, LineSnakesOnFlatSurfacesAtEveryScale) {
    const double corner[3] = {0.1234567, -0.7654321, 0.3141593}, e1[3] = {2.7182818, 0.5772157, 0.0001234},
                 e2[3] = {-0.4142136, 1.7320508, 0.0002345};
    for (double scale : {1e-3, 1.0, 1e3, 1e6}) {
        SCOPED_TRACE(scale);
        auto at = [&](double s, double t) {
            return P(scale * (corner[0] + s * e1[0] + t * e2[0]), scale * (corner[1] + s * e1[1] + t * e2[1]),
                     scale * (corner[2] + s * e1[2] + t * e2[2]));
        };
        // Supports first, then the name (see line()).
        auto make = [&](const char *type, const std::vector<kxtest::Arg> &supports, std::vector<int32_t> ints,
                        std::vector<int32_t> sizes = {}) {
            return build(model, kx_MakeTempName(model), type, supports, ints, sizes);
        };
        const std::vector<kxtest::Arg> ends1{kx_DEFAULTOBJECT, at(0, 0), at(1, 0)};
        kx_OBJ l1 = make("Line", ends1, {8, 1});
        const std::vector<kxtest::Arg> ends2{kx_DEFAULTOBJECT, at(0, 0), at(0, 1)};
        kx_OBJ l2 = make("Line", ends2, {8, 1});
        kx_OBJ tran = make("TranSurf", {l1, l2}, {8, 1, 8, 1, 0});
        const std::vector<kxtest::Arg> corners{at(0, 0), at(1, 0), at(0, 1), at(1, 1)};
        kx_OBJ quad = make("BSurf", corners, {8, 1, 8, 1, 0, 1, 1, 2}, {4});
        for (kx_OBJ surf : {tran, quad}) {
            ASSERT_NE(surf, nullptr);
            ASSERT_EQ(kx_ForceValidTable(surf), 1);
            double frame[4][3];
            EXPECT_EQ(kx_IsSurfParallelogram(surf, 1e-12 * kx_GetObjectSize(surf), frame), 1);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(frame[1][k], scale * e1[k], 1e-12 * scale);
                EXPECT_NEAR(frame[2][k], scale * e2[k], 1e-12 * scale);
            }
            kx_OBJ m1 = make("AbsMagnet", {surf, 0.13, 0.21}, {});
            kx_OBJ m2 = make("AbsMagnet", {surf, 0.87, 0.64}, {});
            kx_OBJ snake = make("LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
            double a[3], b[3];
            ASSERT_EQ(kx_IsCurveLogicalUniformLine(snake, a, b), 1);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(b[k] - a[k], scale * (0.74 * e1[k] + 0.43 * e2[k]), 1e-12 * scale);
        }
    }
}

TEST_F(CurveShapes, ExactLengthsOfCopiesAndTheirRefusals) {
    kx_OBJ q = arc(1.5); // radius 2, angle 1.5: length 3
    double L = 0;
    ASSERT_EQ(kx_ExactArcLength(q, &L), 1);
    EXPECT_NEAR(L, 3, 1e-12);
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ big = build(model, "C2", "CopyCurve", {d, q, d, d, 2.0, 2.0, 2.0}, {16, 2});
    kx_OBJ skew = build(model, "C3", "CopyCurve", {d, q, d, d, 2.0, 2.0, 1.0}, {16, 2});
    ASSERT_EQ(kx_ExactArcLength(big, &L), 1);
    EXPECT_NEAR(L, 6, 1e-12);
    EXPECT_EQ(kx_ExactArcLength(skew, &L), 0);
    // A scale from a Real of the wrong units is no factor at all.
    kx_OBJ len = build(model, "LEN", "Variable", {2.0, 0.0, 10.0});
    s_UnitDimensions m;
    kx_MakeUnitDimension(KXUD_L, 1, &m);
    kx_SetRealUnitDimensions(len, m);
    kx_OBJ united = build(model, "C4", "CopyCurve", {d, q, d, d, len, len, len}, {16, 2});
    EXPECT_EQ(kx_ExactArcLength(united, &L), 0);
}

// Lines and helices by their construction: a helix of radius r, rise a
// and turn theta is sqrt(a^2 + 1) r |theta| long; a Helix2 climbing h along
// its axis is sqrt((r theta)^2 + h^2) long. A relabelled helix, a Helix2
// with a graph and a helix about a curved axis have no exact length.
TEST_F(CurveShapes, ExactLengthsOfLinesAndHelices) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ axis = build(model, "AX", "Line", {d, P(0, 0, 0), P(0, 0, 3)}, {8, 1});
    kx_OBJ bent = arc(1.0);
    kx_OBJ relabel = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    kx_OBJ graph = build(model, "GR", "BGraph", {0.1, 0.8, 0.3}, {1}, {3});
    const double th = 200 * M_PI / 180;
    const struct {
        const char *what;
        kx_OBJ curve;
        int exact;
        double length;
    } cases[] = {
        {"line", line(d, 3, 4), 1, 5},
        {"helix", build(model, "H1", "Helix", {d, P(2, 0, 0), axis, 0.3, 200.0}, {8, 1}), 1,
         std::sqrt(1.09) * 2 * th},
        {"helix turned back", build(model, "H2", "Helix", {d, P(2, 0, 0), axis, 0.3, -200.0}, {8, 1}), 1,
         std::sqrt(1.09) * 2 * th},
        {"helix2", build(model, "H3", "Helix2", {d, P(2, 0, 0), axis, d, 200.0}, {8, 1}), 1,
         std::hypot(2 * th, 3)},
        {"relabelled helix", build(model, "H4", "Helix", {relabel, P(2, 0, 0), axis, 0.3, 200.0}, {8, 1}), 0, 0},
        {"helix2 with a graph", build(model, "H5", "Helix2", {d, P(2, 0, 0), axis, graph, 200.0}, {8, 1}), 0, 0},
        {"helix about an arc", build(model, "H6", "Helix", {d, P(2, 0, 0), bent, 0.3, 200.0}, {8, 1}), 0, 0},
        {"copy through a point", build(model, "C1", "CopyCurve", {d, line(d, 3, 4), d, d, -2.0, -2.0, -2.0}, {16, 2}),
         1, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.curve, nullptr);
        double L = -1;
        ASSERT_EQ(kx_ExactArcLength(c.curve, &L), c.exact);
        if (c.exact) EXPECT_NEAR(L, c.length, 1e-12 * c.length);
    }
}

TEST_F(CurveShapes, CentresOfCurvatureAndFrames) {
    double c[3] = {9, 9, 9};
    EXPECT_EQ(kx_CurvatureCenter(line(kx_DEFAULTOBJECT, 1, 2), 0.5, c), KX_ERR_CENTERPOINT_STRAIGHT);
    kx_OBJ q = arc(M_PI);
    ASSERT_EQ(kx_CurvatureCenter(q, 0.4, c), 0);
    // The acceleration is a central difference over 0.02 of the parameter.
    EXPECT_NEAR(c[0], 1, 1e-3);
    EXPECT_NEAR(c[1], 1, 1e-3);
    EXPECT_NEAR(c[2], 0, 1e-9);

    EXPECT_EQ(kx_IsFrameParallelToGlobal(kx_DEFAULTOBJECT), 1);
    EXPECT_EQ(kx_IsFrameParallelToGlobal(P(1, 2, 3)), 1);
    kx_OBJ o = P(5, 5, 5);
    kx_OBJ global = build(model, "FG", "Frame3", {o, P(6, 5, 5), P(5, 6, 5)});
    kx_OBJ turned = build(model, "FT", "Frame3", {o, P(6, 6, 5), P(4, 6, 5)});
    EXPECT_EQ(kx_IsFrameParallelToGlobal(global), 1);
    EXPECT_EQ(kx_IsFrameParallelToGlobal(turned), 0);
    EXPECT_EQ(kx_IsFrameParallelToGlobal(q), 0);
}

} // namespace
