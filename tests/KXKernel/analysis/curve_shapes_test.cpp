// Curve shape tests: straight tables, uniform lines and circular arcs by
// construction, exact lengths, centres of curvature and frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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
    // An object of a type under a free temporary name, its supports made first.
    kx_OBJ make(const char *type, const std::vector<kxtest::Arg> &supports, const std::vector<int32_t> &ints,
                const std::vector<int32_t> &sizes = {}) {
        return build(model, kx_MakeTempName(model), type, supports, ints, sizes);
    }
};

// The length of a curve as the sum of n chords of its points: within
// (angle / n)^2 / 24 of the arc length of a curve that turns by 'angle'.
double chordSum(kx_OBJ curve, int n) {
    std::vector<double> ts(size_t(n) + 1), p(3 * (size_t(n) + 1));
    for (int i = 0; i <= n; ++i)
        ts[size_t(i)] = double(i) / n;
    if (!kx_EvalCurve(curve, ts.data(), n + 1, 0, 0, p.data())) return -1;
    double s = 0;
    for (size_t i = 3; i < p.size(); i += 3)
        s += std::sqrt((p[i] - p[i - 3]) * (p[i] - p[i - 3]) + (p[i + 1] - p[i - 2]) * (p[i + 1] - p[i - 2]) +
                       (p[i + 2] - p[i - 1]) * (p[i + 2] - p[i - 1]));
    return s;
}

TEST_F(CurveShapes, StraightTables) {
    kx::ScopedArray t(kx_ARRAY_REAL);
    kx_Redim(&t, 3, 0, 3, 0, 0, 1, 3);
    const double rows[4][3] = {{0, 0, 0}, {3, 0, 1e-7}, {-1, 0, 0}, {2, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            kx::A3(&t, i, 0, c + 1) = rows[i][c];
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
    // Two coordinates, rows 3..6: the line from (1, 1) to (21, 11), its
    // inner rows 0.0179 and 0.0716 away from it.
    kx::ScopedArray w(kx_ARRAY_REAL);
    kx_Redim(&w, 2, 3, 6, 1, 2);
    const double flat[4][2] = {{1, 1}, {2, 1.52}, {5, 3.08}, {21, 11}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 2; ++c)
            kx::A2(&w, 3 + i, c + 1) = flat[i][c];
    EXPECT_EQ(kx_IsCurveLine(w.get(), 0.1, a, b), 1);
    EXPECT_EQ(a[0], 1.0);
    EXPECT_EQ(b[1], 11.0);
    EXPECT_EQ(kx_IsCurveLine(w.get(), 0.05, a, b), 0);
}

TEST_F(CurveShapes, UniformLinesAndArcsByConstruction) {
    double a[3], b[3];
    EXPECT_EQ(kx_IsCurveLogicalUniformLine(line(kx_DEFAULTOBJECT, 3, 4), a, b), 1);
    EXPECT_EQ(b[1], 4.0);
    kx_OBJ rel = build(model, "RL", "ExpRelabel", {1.5}, {2});
    EXPECT_EQ(kx_IsCurveLogicalUniformLine(line(rel, 3, 4), a, b), 0);
    kx_OBJ two = build(model, "B2", "BCurve", {kx_DEFAULTOBJECT, P(0, 0), P(1, 1)}, {8, 1, 1}, {2});
    kx_OBJ three =
        build(model, "B3", "BCurve", {kx_DEFAULTOBJECT, P(0, 0), P(1, 1), P(2, 2)}, {8, 1, 2}, {3});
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

// The arc record is checked by drawing the arc it describes, centre +
// R (cos a first axis + sin a second axis) with a running from the start
// angle to the end angle, against the curve's own points: arcs tilted in
// space and longer than a half circle, drawn clockwise, a helix turned
// backwards, rotated, mirrored and scaled copies, and edge and parameter
// snakes along the circles of a surface of revolution, both ways.
TEST_F(CurveShapes, ArcRecordsRetraceTheirCurves) {
    kx_SetUseEvalTable(model, 1); // accurate points: no table rounding in the comparison
    const kx_OBJ d = kx_DEFAULTOBJECT;
    const double C[3] = {1, -2, 0.5}, e1[3] = {0.6, 0.8, 0}, e2[3] = {0, 0, 1}, R = 3;
    auto on = [&](double a) {
        double q[3];
        for (int c = 0; c < 3; ++c)
            q[c] = C[c] + R * (std::cos(a) * e1[c] + std::sin(a) * e2[c]);
        return P(q[0], q[1], q[2]);
    };
    kx_OBJ wide = make("Arc", {d, on(0.3), on(0.3 + 0.75 * M_PI), on(0.3 + 1.5 * M_PI)}, {16, 2, 1});
    kx_OBJ axis = make("Line", {d, P(1, 1, 1), P(2, 3, 4)}, {8, 1});
    kx_OBJ mirror = build(model, "PL", "Plane3", {P(0, 0, 0), P(1, 0, 0), P(0, 0, 1)});
    // A bulging generator turned about z from 30 to 250 degrees.
    kx_OBJ gen = make("Arc", {d, P(2, 0, 0), P(3, 0, 1), P(2, 0, 2)}, {8, 1, 1});
    kx_OBJ zAxis = make("Line", {d, P(0, 0, 0), P(0, 0, 1)}, {8, 1});
    kx_OBJ rev = make("RevSurf", {d, gen, zAxis, 30.0, 250.0}, {8, 1, 8, 1, 0});
    const struct {
        const char *what;
        kx_OBJ curve;
    } cases[] = {
        {"arc of 270 degrees", wide},
        {"clockwise arc", make("Arc", {d, on(2.0), on(1.0), on(0.0)}, {16, 2, 1})},
        {"helix turned back 300 degrees", make("Helix", {d, P(3, 0, 0), axis, 0.0, -300.0}, {16, 2})},
        {"helix of a whole turn", make("Helix", {d, P(3, 0, 0), axis, 0.0, 360.0}, {16, 2})},
        {"rotated arc", make("RotatCurve", {d, wide, axis, 40.0}, {16, 2})},
        {"mirrored arc", make("MirrCurve", {d, wide, mirror}, {16, 2})},
        {"arc scaled by 2", make("CopyCurve", {d, wide, d, d, 2.0, 2.0, 2.0}, {16, 2})},
        {"edge 2", make("EdgeSnake", {d, rev}, {16, 2, 2})},
        {"edge -2", make("EdgeSnake", {d, rev}, {16, 2, -2})},
        {"edge 4", make("EdgeSnake", {d, rev}, {16, 2, 4})},
        {"edge -4", make("EdgeSnake", {d, rev}, {16, 2, -4})},
        {"along v", make("UVSnake", {d, make("AbsMagnet", {rev, 0.3, 0.6}, {})}, {16, 2, 1})},
        {"along v backwards", make("UVSnake", {d, make("AbsMagnet", {rev, 0.3, 0.6}, {})}, {16, 2, -1})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.curve, nullptr);
        ASSERT_EQ(kx_ForceValidTable(c.curve), 1);
        s_CircularArc a{};
        ASSERT_EQ(kx_IsCurveLogicalUniformArc(c.curve, &a), 1);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(a.axes[i][0] * a.axes[j][0] + a.axes[i][1] * a.axes[j][1] +
                                a.axes[i][2] * a.axes[j][2],
                            i == j ? 1.0 : 0.0, 1e-12);
        for (int k = 0; k <= 10; ++k) {
            const double t = k / 10.0, ang = (a.startAngle + t * (a.endAngle - a.startAngle)) * M_PI / 180;
            double p[3];
            ASSERT_EQ(kx_CurvePt(c.curve, t, p), 1);
            for (int q = 0; q < 3; ++q)
                EXPECT_NEAR(p[q],
                            a.centre[q] +
                                a.radius * (std::cos(ang) * a.axes[0][q] + std::sin(ang) * a.axes[1][q]),
                            1e-9)
                    << "t " << t;
        }
    }
    // Snakes qualify only along the circles: not along the generator (edge 1,
    // direction 2, though the generator is an arc too), nor on a surface
    // turned more than once.
    kx_OBJ over = make("RevSurf", {d, gen, zAxis, 0.0, 400.0}, {8, 1, 8, 1, 0});
    EXPECT_EQ(kx_IsCurveLogicalUniformArc(make("EdgeSnake", {d, rev}, {16, 2, 1}), nullptr), 0);
    EXPECT_EQ(kx_IsCurveLogicalUniformArc(
                  make("UVSnake", {d, make("AbsMagnet", {rev, 0.3, 0.6}, {})}, {16, 2, 2}), nullptr),
              0);
    EXPECT_EQ(kx_IsCurveLogicalUniformArc(make("EdgeSnake", {d, over}, {16, 2, 2}), nullptr), 0);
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
    // A curve that cannot be evaluated has no length, whatever its
    // construction: a helix given a length for its rise or turn, a turned
    // copy given a length for its angle, a mirror image in a plane through
    // three points on a line. A number without units serves.
    kx_OBJ axis = build(model, "AX", "Line", {d, P(0, 0, 0), P(0, 0, 3)}, {8, 1});
    kx_OBJ turn = build(model, "TURN", "Variable", {200.0, 0.0, 1000.0});
    kx_OBJ flat = build(model, "FLAT", "Plane3", {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)});
    const struct {
        const char *what;
        kx_OBJ curve;
        int exact;
    } helices[] = {
        {"turn of a length", build(model, "H1", "Helix", {d, P(2, 0, 0), axis, 0.3, len}, {8, 1}), 0},
        {"rise of a length", build(model, "H2", "Helix", {d, P(2, 0, 0), axis, len, 90.0}, {8, 1}), 0},
        {"helix2 turn of a length", build(model, "H3", "Helix2", {d, P(2, 0, 0), axis, d, len}, {8, 1}), 0},
        {"turn of a number", build(model, "H4", "Helix", {d, P(2, 0, 0), axis, 0.3, turn}, {8, 1}), 1},
        {"helix2 turn of a number", build(model, "H5", "Helix2", {d, P(2, 0, 0), axis, d, turn}, {8, 1}), 1},
        {"arc turned by a length", build(model, "R1", "RotatCurve", {d, q, axis, len}, {16, 2}), 0},
        {"arc turned by a number", build(model, "R2", "RotatCurve", {d, q, axis, turn}, {16, 2}), 1},
        {"arc mirrored in no plane", build(model, "M1", "MirrCurve", {d, q, flat}, {16, 2}), 0},
    };
    for (const auto &h : helices) {
        SCOPED_TRACE(h.what);
        ASSERT_NE(h.curve, nullptr);
        EXPECT_EQ(kx_ForceValidTable(h.curve), h.exact);
        EXPECT_EQ(kx_ExactArcLength(h.curve, &L), h.exact);
    }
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
        {"relabelled helix", build(model, "H4", "Helix", {relabel, P(2, 0, 0), axis, 0.3, 200.0}, {8, 1}), 0,
         0},
        {"helix2 with a graph", build(model, "H5", "Helix2", {d, P(2, 0, 0), axis, graph, 200.0}, {8, 1}), 0,
         0},
        {"helix about an arc", build(model, "H6", "Helix", {d, P(2, 0, 0), bent, 0.3, 200.0}, {8, 1}), 0, 0},
        {"copy through a point",
         build(model, "C1", "CopyCurve", {d, line(d, 3, 4), d, d, -2.0, -2.0, -2.0}, {16, 2}), 1, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.curve, nullptr);
        double L = -1;
        ASSERT_EQ(kx_ExactArcLength(c.curve, &L), c.exact);
        if (c.exact) EXPECT_NEAR(L, c.length, 1e-12 * c.length);
    }
}

// Every exact length against the curve's own points (20000 chords, within
// 1e-8 of the length for these turns), on curves that are not lines: the
// rules hold for the evaluators as built, not only for their formulas.
TEST_F(CurveShapes, ExactLengthsAgreeWithTheCurvesPoints) {
    kx_SetUseEvalTable(model, 1);
    const kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ axis = make("Line", {d, P(1, 1, 1), P(2, 3, 4)}, {8, 1});
    kx_OBJ tilted = make("Arc", {d, P(0, 0, 1), P(1, 2, 0), P(3, 0, 0)}, {16, 2, 1});
    kx_OBJ helix = make("Helix", {d, P(3, 0, 0), axis, 0.3, -300.0}, {16, 2});
    kx_OBJ line = make("Line", {d, P(1, 2, 3), P(4, 6, 3)}, {8, 1});
    const struct {
        const char *what;
        kx_OBJ curve;
    } cases[] = {
        {"helix about a tilted axis, turned back", helix},
        {"helix2 about a tilted axis", make("Helix2", {d, P(3, 0, 0), axis, d, 250.0}, {16, 2})},
        {"radius arc", make("RadiusArc", {d, 5.0, P(0, 0), P(3, 1), P(6, 0)}, {16, 2, 1})},
        {"radius arc, other way", make("RadiusArc", {d, 5.0, P(0, 0), P(3, 1), P(6, 0)}, {16, 2, 2})},
        {"rotated arc", make("RotatCurve", {d, tilted, axis, 40.0}, {16, 2})},
        {"helix scaled by 1.5", make("CopyCurve", {d, helix, d, d, 1.5, 1.5, 1.5}, {16, 2})},
        {"part of a line",
         make("SubCurve", {d, make("AbsBead", {line, 0.2}, {}), make("AbsBead", {line, 0.7}, {})}, {8, 1})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.curve, nullptr);
        double L = -1;
        ASSERT_EQ(kx_ExactArcLength(c.curve, &L), 1);
        EXPECT_NEAR(L, chordSum(c.curve, 20000), 1e-7 * L);
    }
    double L = -1;
    EXPECT_EQ(kx_ExactArcLength(
                  make("SubCurve",
                       {d, make("AbsBead", {tilted, 0.2}, {}), make("AbsBead", {tilted, 0.7}, {})}, {8, 1}),
                  &L),
              0);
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
    // The parabola (t, t^2) from the quadratic BCurve (0, 0), (0.5, 0),
    // (1, 1): its speed changes along it, so the acceleration has a part
    // along the tangent that the centre must leave out. Its acceleration is
    // constant, so the difference quotient is exact: the centre of curvature
    // of y = x^2 at x = t is (-4 t^3, 3 t^2 + 1/2).
    kx_OBJ parabola =
        build(model, "PAR", "BCurve", {kx_DEFAULTOBJECT, P(0, 0), P(0.5, 0), P(1, 1)}, {8, 1, 2}, {3});
    for (double t : {0.2, 0.4, 0.7}) {
        ASSERT_EQ(kx_CurvatureCenter(parabola, t, c), 0) << t;
        EXPECT_NEAR(c[0], -4 * t * t * t, 1e-9) << t;
        EXPECT_NEAR(c[1], 3 * t * t + 0.5, 1e-9) << t;
    }
    // The cubic (0, 0), (1, 1), (0, 1), (1, 0) stops at its cusp, t = 0.5.
    kx_OBJ cusp =
        build(model, "CU", "BCurve", {kx_DEFAULTOBJECT, P(0, 0), P(1, 1), P(0, 1), P(1, 0)}, {8, 1, 3}, {4});
    EXPECT_EQ(kx_CurvatureCenter(cusp, 0.5, c), KX_ERR_CENTERPOINT_ZERO_VELOCITY);
    // A curve that cannot be evaluated: a mirror image in a plane through
    // three points on a line.
    kx_OBJ flat = build(model, "FLAT", "Plane3", {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)});
    kx_OBJ lost = build(model, "LOST", "MirrCurve", {kx_DEFAULTOBJECT, q, flat}, {16, 2});
    EXPECT_EQ(kx_CurvatureCenter(lost, 0.4, c), KX_ERR_SUPPORT_IN_ERROR);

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
