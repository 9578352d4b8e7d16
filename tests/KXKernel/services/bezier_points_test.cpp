// Bezier control points from Hermite data: whole curves with their joints,
// Hermite splines with breaks, surface lines of the Hermite table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class BezierPoints : public kxtest::KernelTest {};

TEST_F(BezierPoints, ACurveOfFourDivisions) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 4, 2, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    const s_Array *z = kx_GetCvSnBezierPoints(line, 0);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->upper[0], 12);
    ASSERT_EQ(z->upper[1], 3);
    for (int r = 0; r <= 12; ++r) {
        const double t = r / 12.0;
        EXPECT_NEAR(kx::A2(z, r, 0), t, 1e-15);
        EXPECT_NEAR(kx::A2(z, r, 1), 4 * t, 1e-12); // evenly along the line
        EXPECT_NEAR(kx::A2(z, r, 2), 2 * t, 1e-12);
    }
    EXPECT_EQ(kx_GetCvSnBezierPoints(line, 0), z); // cached
    // No object, or a system object, has no points.
    EXPECT_EQ(kx_GetCvSnBezierPoints(nullptr, 0), nullptr);
    EXPECT_EQ(kx_GetCvSnBezierPoints(kx_PLANEZ0OBJECT, 0), nullptr);
    EXPECT_EQ(kx_GetCvSnBezierPoints(kx_DEFAULTOBJECT, 1), nullptr);
}

TEST_F(BezierPoints, ABreakInTheListGivesNoSegment) {
    s_Array list, table, out;
    for (s_Array *x : {&list, &table, &out})
        kx_InitializeArray(x, 1);
    kx_Redim(&list, 1, 0, 3);
    kx_Redim(&table, 3, 0, 3, 0, 1, 1, 3);
    const double ts[4] = {0, 0.5, 0.5, 1};
    for (int i = 0; i < 4; ++i) {
        kx::A1(&list, i) = ts[i];
        kx::A3(&table, i, 0, 1) = ts[i];
        kx::A3(&table, i, 1, 1) = i < 2 ? 1.0 : 3.0; // the tangent jumps at 0.5
    }
    kx_CurvePtsToBezierPts(&list, &table, &out);
    ASSERT_EQ(out.upper[0], 6);
    EXPECT_NEAR(kx::A2(&out, 2, 1), 0.5 - 0.5 / 3 * 1.0, 1e-15); // tangent before
    EXPECT_NEAR(kx::A2(&out, 4, 1), 0.5 + 0.5 / 3 * 3.0, 1e-15); // tangent after
    for (s_Array *x : {&list, &table, &out})
        kx_Redim(x, 0);
}

// A cubic in every column, sampled unevenly: the Bezier segments of its exact
// Hermite data reproduce the cubic, for any number of coordinates.
TEST_F(BezierPoints, EveryCoordinateOfAWideTableFollowsTheCubic) {
    auto p = [](int c, double t) { return c + (c - 5) * t + 0.5 * c * t * t - 0.3 * (c + 1) * t * t * t; };
    auto dp = [](int c, double t) { return (c - 5) + c * t - 0.9 * (c + 1) * t * t; };
    const double ts[] = {0.0, 0.15, 0.15, 0.6, 1.0};
    for (int d : {2, 4, 10}) {
        s_Array list, table, out;
        for (s_Array *x : {&list, &table, &out})
            kx_InitializeArray(x, 1);
        kx_Redim(&list, 1, 0, 4);
        kx_Redim(&table, 3, 0, 4, 0, 1, 1, d);
        for (int i = 0; i <= 4; ++i) {
            kx::A1(&list, i) = ts[i];
            for (int c = 1; c <= d; ++c) {
                kx::A3(&table, i, 0, c) = p(c, ts[i]);
                kx::A3(&table, i, 1, c) = dp(c, ts[i]);
            }
        }
        kx_CurvePtsToBezierPts(&list, &table, &out);
        ASSERT_EQ(out.nDim, 2) << d;
        ASSERT_EQ(out.upper[0], 9) << d; // three segments of non-zero width
        ASSERT_EQ(out.upper[1], d);
        for (int k = 0; k < 3; ++k) {
            const double a = kx::A2(&out, 3 * k, 0), b = kx::A2(&out, 3 * k + 3, 0);
            // The inner control points sit at the thirds of the interval.
            EXPECT_NEAR(kx::A2(&out, 3 * k + 1, 0), (2 * a + b) / 3, 1e-15);
            EXPECT_NEAR(kx::A2(&out, 3 * k + 2, 0), (a + 2 * b) / 3, 1e-15);
            for (int c = 1; c <= d; ++c) {
                // The Bernstein form at a third of the way matches the cubic.
                const double s = 1.0 / 3, w[4] = {8.0 / 27, 12.0 / 27, 6.0 / 27, 1.0 / 27};
                double v = 0;
                for (int q = 0; q < 4; ++q)
                    v += w[q] * kx::A2(&out, 3 * k + q, c);
                EXPECT_NEAR(v, p(c, a + s * (b - a)), 1e-12) << d << " " << k << " " << c;
                EXPECT_NEAR(kx::A2(&out, 3 * k + 3, c), p(c, b), 1e-12);
            }
        }
        // Intervals that all have zero width: a single row (t0, point 0).
        kx_Redim(&list, 1, 0, 1);
        kx_Redim(&table, 3, 0, 1, 0, 1, 1, d);
        kx::A1(&list, 0) = kx::A1(&list, 1) = 0.25;
        for (int c = 1; c <= d; ++c)
            kx::A3(&table, 0, 0, c) = kx::A3(&table, 1, 0, c) = 10.0 * c;
        kx_CurvePtsToBezierPts(&list, &table, &out);
        ASSERT_EQ(out.upper[0], 0) << d;
        ASSERT_EQ(out.upper[1], d);
        EXPECT_EQ(kx::A2(&out, 0, 0), 0.25);
        for (int c = 1; c <= d; ++c)
            EXPECT_EQ(kx::A2(&out, 0, c), 10.0 * c);
        for (s_Array *x : {&list, &table, &out})
            kx_Redim(x, 0);
    }
}

TEST_F(BezierPoints, SurfaceLinesOfTheHermiteTable) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s = sb.plane(0, 0, 2, 3, 1.0, 4);
    ASSERT_EQ(kx_ForceValidTable(s), 1);
    s_Array out;
    kx_InitializeArray(&out, 1);
    EXPECT_EQ(kx_GetBezierPtsForUConst(s, 0.25, &out), 0);
    ASSERT_EQ(out.upper[0], 12);
    for (int r = 0; r <= 12; ++r) {
        EXPECT_NEAR(kx::A2(&out, r, 1), 0.5, 1e-12);
        EXPECT_NEAR(kx::A2(&out, r, 2), 3.0 * r / 12, 1e-12);
    }
    // A u that is not a table parameter leaves the output alone.
    kx::A2(&out, 0, 1) = 42.0;
    EXPECT_EQ(kx_GetBezierPtsForUConst(s, 0.3, &out), 0);
    EXPECT_EQ(kx::A2(&out, 0, 1), 42.0);
    kx_Redim(&out, 0);
}

// The cached points follow the curve when a support moves, and a corner
// adds its joint with the tangents before and after it.
TEST_F(BezierPoints, CacheFollowsAMovedSupportAndCornersAddJoints) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 4, 2, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    ASSERT_NE(kx_GetCvSnBezierPoints(line, 0), nullptr);
    kx_SetObjectReal(b, 1, 6.0);
    kx_InvalidateObjectAndDependencies(b);
    const s_Array *z = kx_GetCvSnBezierPoints(line, 0);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->upper[0], 12);
    EXPECT_NEAR(kx::A2(z, 12, 2), 6.0, 1e-12);
    EXPECT_NEAR(kx::A2(z, 6, 2), 3.0, 1e-12);

    // A polyline with its corner at 0.3 of 4 divisions: joints 0, 0.25,
    // 0.3, 0.5, 0.75, 1.
    kx_OBJ c0 = point(model, "C0", 0, 0, 0), c1 = point(model, "C1", 3, 0, 0),
           c2 = point(model, "C2", 3, 7, 0);
    kx_OBJ bent = build(model, "PC", "PolyCurve2",
                        {kx_DEFAULTOBJECT, build(model, "P1", "Line", {kx_DEFAULTOBJECT, c0, c1}, {4, 1}),
                         build(model, "P2", "Line", {kx_DEFAULTOBJECT, c1, c2}, {4, 1})},
                        {4, 1}, {2});
    const s_Array *w = kx_GetCvSnBezierPoints(bent, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->upper[0], 15);
    const double joints[6] = {0, 0.25, 0.3, 0.5, 0.75, 1};
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(kx::A2(w, 3 * j, 0), joints[j], 1e-12) << j;
    // Beside the corner (3, 0): along x before it, along y after it.
    EXPECT_NEAR(kx::A2(w, 5, 2), 0, 1e-9);
    EXPECT_LT(kx::A2(w, 5, 1), 3);
    EXPECT_NEAR(kx::A2(w, 7, 1), 3, 1e-9);
    EXPECT_GT(kx::A2(w, 7, 2), 0);
}

// A corner on a grid node, in several units: the polyline (0,0) (1,1) (3,-1)
// of six divisions has its corner at a third of its length, on node 2, and
// (0,0) (1,1) (4,-2) of four divisions at a quarter, on node 1. The corner's
// parameter, a ratio of lengths, lands on the node or an ulp beside it as
// the units fall; either way the corner takes the node's place and adds no
// segment of no width.
TEST_F(BezierPoints, ACornerAnUlpBesideANodeTakesItsPlace) {
    struct Case {
        double x1, y1, x2, y2;
        int n, node;
    } cases[] = {{1, 1, 3, -1, 6, 2}, {1, 1, 4, -2, 4, 1}};
    int id = 0;
    for (const Case &c : cases)
        for (double unit : {1.0, 0.1, 1e-3, 1e3}) {
            const std::string k = std::to_string(id++);
            SCOPED_TRACE(k);
            kx_OBJ a = point(model, ("UA" + k).c_str(), 0, 0, 0),
                   b = point(model, ("UB" + k).c_str(), c.x1 * unit, c.y1 * unit, 0),
                   d = point(model, ("UD" + k).c_str(), c.x2 * unit, c.y2 * unit, 0);
            kx_OBJ pc = build(model, ("UPC" + k).c_str(), "PolyCurve2",
                              {kx_DEFAULTOBJECT,
                               build(model, ("UP1" + k).c_str(), "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1}),
                               build(model, ("UP2" + k).c_str(), "Line", {kx_DEFAULTOBJECT, b, d}, {4, 1})},
                              {c.n, 1}, {2});
            const s_Array *w = kx_GetCvSnBezierPoints(pc, 0);
            ASSERT_NE(w, nullptr);
            ASSERT_EQ(w->upper[0], 3 * c.n);
            EXPECT_NEAR(kx::A2(w, 3 * c.node, 0), double(c.node) / c.n, 1e-15);
            EXPECT_NEAR(kx::A2(w, 3 * c.node, 1), c.x1 * unit, 1e-12 * unit);
            // Beside the corner: back along the first line, on along the second.
            const double before =
                (kx::A2(w, 3 * c.node - 1, 2) - c.y1 * unit) / (kx::A2(w, 3 * c.node - 1, 1) - c.x1 * unit);
            const double after =
                (kx::A2(w, 3 * c.node + 1, 2) - c.y1 * unit) / (kx::A2(w, 3 * c.node + 1, 1) - c.x1 * unit);
            EXPECT_NEAR(before, c.y1 / c.x1, 1e-9);
            EXPECT_NEAR(after, (c.y2 - c.y1) / (c.x2 - c.x1), 1e-9);
        }
}

// A cubic BCurve is one Bezier segment: with one division its Bezier points
// are its control points, with three they are the blossoms f(a, a, b) and
// f(a, b, b) of each third (de Casteljau's subdivision), whatever the speed.
// A parabola (three control points) gives its degree-elevated points.
TEST_F(BezierPoints, ACubicGivesItsControlPointsAndAParabolaItsElevation) {
    const double cp[4][3] = {{0, 0, 0}, {1000, 3000, 100}, {4000, -1000, 500}, {5000, 2000, 0}};
    kx_OBJ q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = point(model, ("Q" + std::to_string(i)).c_str(), cp[i][0], cp[i][1], cp[i][2]);
    // The cubic's blossom f(x, y, z) in coordinate c.
    auto blossom = [&](double x, double y, double z, int c) {
        double r[3], s[2];
        for (int i = 0; i < 3; ++i)
            r[i] = (1 - x) * cp[i][c] + x * cp[i + 1][c];
        for (int i = 0; i < 2; ++i)
            s[i] = (1 - y) * r[i] + y * r[i + 1];
        return (1 - z) * s[0] + z * s[1];
    };
    for (int div : {1, 3}) {
        SCOPED_TRACE(div);
        kx_OBJ cu = build(model, ("CU" + std::to_string(div)).c_str(), "BCurve",
                          {kx_DEFAULTOBJECT, q[0], q[1], q[2], q[3]}, {div, 1, 3}, {4});
        const s_Array *z = kx_GetCvSnBezierPoints(cu, 0);
        ASSERT_NE(z, nullptr) << kx_GetObjectError(cu);
        ASSERT_EQ(z->upper[0], 3 * div);
        for (int k = 0; k < div; ++k) {
            const double a = double(k) / div, b = double(k + 1) / div;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(kx::A2(z, 3 * k, c + 1), blossom(a, a, a, c), 1e-8) << k;
                EXPECT_NEAR(kx::A2(z, 3 * k + 1, c + 1), blossom(a, a, b, c), 1e-8) << k;
                EXPECT_NEAR(kx::A2(z, 3 * k + 2, c + 1), blossom(a, b, b, c), 1e-8) << k;
                EXPECT_NEAR(kx::A2(z, 3 * k + 3, c + 1), blossom(b, b, b, c), 1e-8) << k;
            }
        }
    }
    kx_OBJ parabola = build(model, "PQ", "BCurve", {kx_DEFAULTOBJECT, q[0], q[1], q[2]}, {1, 1, 2}, {3});
    const s_Array *z = kx_GetCvSnBezierPoints(parabola, 0);
    ASSERT_NE(z, nullptr) << kx_GetObjectError(parabola);
    ASSERT_EQ(z->upper[0], 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(kx::A2(z, 1, c + 1), (cp[0][c] + 2 * cp[1][c]) / 3, 1e-8);
        EXPECT_NEAR(kx::A2(z, 2, c + 1), (2 * cp[1][c] + cp[2][c]) / 3, 1e-8);
    }
}

// Surface lines of a curved table (an exact sphere octant of radius 3000
// mm, rational, so its speed varies): the Bezier segments of a u-constant
// and of a v-constant line stay on the sphere between their joints, which
// they do only with the tangents of the running direction, the start's
// tangent beside the start and the end's beside the end.
TEST_F(BezierPoints, SurfaceLinesOfASphereStayOnIt) {
    kxtest::SurfaceBuilder sb(model);
    const double R = 3000;
    kx_OBJ s = sb.sphereOctant(R, 6);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const s_Array *U = kx_GetSurfaceUList(s), *V = kx_GetSurfaceVList(s);
    for (int dir : {1, 2}) {
        SCOPED_TRACE(dir);
        s_Array out;
        kx_InitializeArray(&out, 1);
        if (dir == 1)
            kx_GetBezierPtsForUConst(s, kx::A1(U, 2), &out);
        else
            kx_GetBezierPtsForVConst(s, kx::A1(V, 4), &out);
        const int m = (dir == 1 ? V : U)->upper[0];
        ASSERT_EQ(out.upper[0], 3 * m);
        for (int k = 0; k < m; ++k)
            for (double t : {0.25, 0.5, 0.75}) {
                double p[3], r = 0;
                for (int c = 0; c < 3; ++c) {
                    const double b0 = kx::A2(&out, 3 * k, c + 1), b1 = kx::A2(&out, 3 * k + 1, c + 1),
                                 b2 = kx::A2(&out, 3 * k + 2, c + 1), b3 = kx::A2(&out, 3 * k + 3, c + 1);
                    p[c] = (1 - t) * (1 - t) * (1 - t) * b0 + 3 * t * (1 - t) * (1 - t) * b1 +
                           3 * t * t * (1 - t) * b2 + t * t * t * b3;
                    r += p[c] * p[c];
                }
                EXPECT_NEAR(std::sqrt(r), R, 0.5) << k << " " << t;
            }
        kx_Redim(&out, 0);
    }
}

// One line of a contours object (the waterline z = 700 of a sphere octant of
// radius 2000 mm, a quarter circle of radius sqrt(2000^2 - 700^2)): its
// Bezier segments stay on that circle; a line that does not exist gives 0.
TEST_F(BezierPoints, AContourLineStaysOnItsCircle) {
    kxtest::SurfaceBuilder sb(model);
    const double R = 2000, z = 700, r = std::sqrt(R * R - z * z);
    kx_OBJ ball = sb.sphereOctant(R, 8);
    kx_OBJ cut = build(model, "ZC", "ZContours", {z, 300.0, ball}, {0, 0}, {1});
    ASSERT_EQ(kx_ForceValidTable(cut), 1) << kx_GetObjectError(cut);
    s_Array out;
    kx_InitializeArray(&out, 1);
    ASSERT_EQ(kx_GetBezierPtsForContour(cut, 0, 0, &out), 1);
    const int m = out.upper[0] / 3;
    ASSERT_GT(m, 2);
    EXPECT_EQ(kx::A2(&out, 0, 0), 0.0);
    EXPECT_NEAR(kx::A2(&out, 3 * m, 0), 1.0, 1e-12);
    for (int k = 0; k < m; ++k)
        for (double t : {0.25, 0.5, 0.75}) {
            double p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = (1 - t) * (1 - t) * (1 - t) * kx::A2(&out, 3 * k, c + 1) +
                       3 * t * (1 - t) * (1 - t) * kx::A2(&out, 3 * k + 1, c + 1) +
                       3 * t * t * (1 - t) * kx::A2(&out, 3 * k + 2, c + 1) +
                       t * t * t * kx::A2(&out, 3 * k + 3, c + 1);
            EXPECT_NEAR(std::hypot(p[0], p[1]), r, 0.01) << k << " " << t;
            EXPECT_NEAR(p[2], z, 1e-6);
        }
    EXPECT_EQ(kx_GetBezierPtsForContour(cut, 0, 1, &out), 0);
    kx_Redim(&out, 0);
}

} // namespace
