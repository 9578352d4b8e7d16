// Arc lengths, arc distances, point distances and angles against closed
// forms: a quarter circle, a helix, beads on one curve, directions of
// vectors along the axes.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/mesh_support.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class Measures : public kxtest::KernelTest {
protected:
    kx_OBJ line(const char *n, double x0, double y0, double z0, double x1, double y1, double z1) {
        const std::string s(n);
        return build(model, n, "Line",
                     {kx_DEFAULTOBJECT, point(model, (s + "a").c_str(), x0, y0, z0),
                      point(model, (s + "b").c_str(), x1, y1, z1)},
                     {8, 1});
    }
    // The quarter of the circle of radius 2 about the origin in z = 0.
    kx_OBJ quarter() {
        const double h = std::sqrt(2.0);
        return build(model, "Q", "Arc",
                     {kx_DEFAULTOBJECT, point(model, "Qa", 2, 0, 0), point(model, "Qb", h, h, 0),
                      point(model, "Qc", 0, 2, 0)},
                     {16, 2, 1});
    }
};

TEST_F(Measures, ArcLengthsOfACircleAndAHelix) {
    kx_OBJ q = quarter();
    double L = 0;
    ASSERT_EQ(kx_ArcDistance1(q, 0.0, 1.0, 0, &L), 1);
    EXPECT_NEAR(L, M_PI, 1e-12);
    ASSERT_EQ(kx_ArcDistance1(q, 0.75, 0.25, 0, &L), 1);
    EXPECT_NEAR(L, -M_PI / 2, 1e-12);
    EXPECT_EQ(kx_ArcDistance1(q, 0.3, 0.3, 0, &L), 1);
    EXPECT_EQ(L, 0.0);
    // The chord polyline approaches the arc from below and changes sign.
    ASSERT_NE(kx_ArcDistance(q, 64, 0.0, 1.0, 0, &L), 0);
    EXPECT_NEAR(L, 2 * 64 * 2 * std::sin(M_PI / 4 / 64), 1e-12);
    ASSERT_NE(kx_ArcDistance(q, 64, 1.0, 0.0, 0, &L), 0);
    EXPECT_LT(L, 0);
    ASSERT_NE(kx_ArcDistance(q, 0, 0.0, 1.0, 0, &L), 0);
    EXPECT_EQ(L, 0.0);

    // Helix of radius 3 and rise 0.25 per radian over 540 degrees:
    // length r sqrt(1 + a^2) theta.
    kx_OBJ axis = line("A", 1, 2, 0, 1, 2, 10);
    kx_OBJ H = build(model, "H", "Helix", {kx_DEFAULTOBJECT, point(model, "HP", 4, 2, 0.5), axis, 0.25, 540.0},
                     {24, 2});
    const double want = 3 * std::sqrt(1 + 0.25 * 0.25) * 3 * M_PI;
    ASSERT_EQ(kx_ExactArcLength(H, &L), 1);
    EXPECT_NEAR(L, want, 1e-12);
    ASSERT_EQ(kx_ArcDistance1(H, 0.0, 1.0, 0, &L), 1);
    EXPECT_NEAR(L, want, 1e-12);
    // The Hermite spline of a curve without an exact length: a relabelled
    // helix (its length does not change with the relabel).
    ASSERT_EQ(kx_CurveArcDistance(H, 0.0, 1.0, &L), 1);
    EXPECT_NEAR(L, want, 1e-5 * want);

    // A uniform line: exactly (t2 - t1) L.
    kx_OBJ l = line("L", 0, 0, 0, 3, 4, 0);
    ASSERT_EQ(kx_ArcDistance1(l, 0.2, 0.7, 0, &L), 1);
    EXPECT_DOUBLE_EQ(L, 2.5);
}

// A cubic Bezier curve (0,0) (1,2) (4,3) (6,0): no exact length, so the
// arc length comes from its Hermite table; the stretch 0.1 .. 0.4 is
// neither at the start nor symmetric about the middle. The length 2.01402200
// is scipy's quad of |P'(t)|; the polyline of 8 chords (2.01357343) sums the
// chords between the curve's points from its Bernstein form.
TEST_F(Measures, ArcLengthsOfAStretchOfACubic) {
    kx_OBJ cu = build(model, "CU", "BCurve",
                      {kx_DEFAULTOBJECT, point(model, "C0", 0, 0, 0), point(model, "C1", 1, 2, 0),
                       point(model, "C2", 4, 3, 0), point(model, "C3", 6, 0, 0)},
                      {8, 1, 3}, {4});
    ASSERT_NE(cu, nullptr);
    double L = 0;
    ASSERT_EQ(kx_ArcDistance1(cu, 0.1, 0.4, 0, &L), 1);
    EXPECT_NEAR(L, 2.0140219951722806, 1e-5);
    ASSERT_EQ(kx_ArcDistance1(cu, 0.4, 0.1, 0, &L), 1);
    EXPECT_NEAR(L, -2.0140219951722806, 1e-5);
    ASSERT_NE(kx_ArcDistance(cu, 8, 0.1, 0.4, 0, &L), 0);
    EXPECT_NEAR(L, 2.013573432164586, 1e-12);
}

// A straight snake on a 6 x 6 plane from (u, v) = (0.1, 0.2) to (0.9, 0.6):
// measured in its parameter plane it is |(0.8, 0.4)| long, in space six
// times that.
TEST_F(Measures, SnakeLengthsInTheParameterPlaneAndInSpace) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(0, 0, 6, 6, 0);
    kx_OBJ m1 = build(model, "M1", "AbsMagnet", {plane, 0.1, 0.2});
    kx_OBJ m2 = build(model, "M2", "AbsMagnet", {plane, 0.9, 0.6});
    kx_OBJ sn = build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    ASSERT_NE(sn, nullptr);
    const double uv = std::hypot(0.8, 0.4);
    double L = 0;
    ASSERT_EQ(kx_ArcDistance1(sn, 0.0, 1.0, 1, &L), 1);
    EXPECT_NEAR(L, uv, 1e-9);
    ASSERT_EQ(kx_ArcDistance1(sn, 0.0, 1.0, 0, &L), 1);
    EXPECT_NEAR(L, 6 * uv, 1e-9);
    ASSERT_NE(kx_ArcDistance(sn, 8, 0.25, 0.75, 1, &L), 0);
    EXPECT_NEAR(L, uv / 2, 1e-12);
}

TEST_F(Measures, ArcDistanceBetweenObjectsOnOneCurve) {
    kx_OBJ q = quarter();
    kx_OBJ b1 = build(model, "B1", "AbsBead", {q, 0.2}), b2 = build(model, "B2", "AbsBead", {q, 0.7});
    double d = 99;
    ASSERT_EQ(kx_ArcDist(b1, b2, &d), 1);
    EXPECT_NEAR(d, 0.5 * M_PI, 1e-12);
    ASSERT_EQ(kx_ArcDist(b2, b1, &d), 1);
    EXPECT_NEAR(d, -0.5 * M_PI, 1e-12);
    // A plain point at the curve's end t = 1, and one elsewhere.
    kx_OBJ end = point(model, "E", 0, 2, 0), off = point(model, "F", 5, 5, 5);
    double t = -1;
    ASSERT_EQ(kx_PointAtCurveEnd(end, q, &t), 1);
    EXPECT_EQ(t, 1.0);
    ASSERT_EQ(kx_ArcDist(b1, end, &d), 1);
    EXPECT_NEAR(d, 0.8 * M_PI, 1e-12);
    ASSERT_EQ(kx_ArcDist(end, b1, &d), 1);
    EXPECT_NEAR(d, -0.8 * M_PI, 1e-12);
    d = 42;
    EXPECT_EQ(kx_ArcDist(b1, off, &d), 0);
    EXPECT_EQ(d, 42);
    EXPECT_EQ(kx_ArcDist(end, off, &d), 0);
}

TEST_F(Measures, PointDistancesDirectionsAndAngles) {
    kx_OBJ O = point(model, "O");
    struct Dir {
        double x, y, z, lat, lon, len;
    };
    for (const Dir &c : {Dir{-1, 0, 0, 0, 0, 1}, Dir{0, 1, 0, 0, 90, 1}, Dir{0, 0, 2, 90, 0, 2}}) {
        kx_OBJ B = point(model, kx_MakeTempName(model), c.x, c.y, c.z);
        double lat = -1, lon = -1, len = -1;
        ASSERT_EQ(kx_2PtAngle(O, B, &lat, &lon, &len), 0);
        EXPECT_NEAR(lat, c.lat, 1e-12);
        EXPECT_NEAR(lon, c.lon, 1e-12);
        EXPECT_NEAR(len, c.len, 1e-12);
    }
    double lat, lon, len;
    EXPECT_EQ(kx_2PtAngle(O, O, &lat, &lon, &len), 2);
    EXPECT_EQ(len, 0.0);
    kx_OBJ l = build(model, "L", "Line", {kx_DEFAULTOBJECT, O, point(model, "Y", 0, 3, 0)}, {8, 1});
    ASSERT_EQ(kx_LineAngle(l, &lat, &lon, &len), 0);
    EXPECT_NEAR(lon, 90, 1e-12);
    EXPECT_NEAR(len, 3, 1e-12);

    kx_OBJ A = point(model, "A", 3, 4, 0);
    double v[3] = {0, 0, 0}, d = 0;
    ASSERT_EQ(kx_Diff2Points(O, A, v, &d), 1);
    EXPECT_EQ(v[1], 4.0);
    EXPECT_EQ(d, 5.0);
    ASSERT_EQ(kx_EucDistance(A, O, &d), 1);
    EXPECT_EQ(d, 5.0);

    kx_OBJ failed = O, X = point(model, "X", 1, 0, 0), Z = point(model, "Z", 0, 0, 1),
           W = point(model, "W", -2, 0, 0), X2 = point(model, "X2", 2, 0, 0);
    double deg = -1;
    ASSERT_EQ(kx_3PtAngle(X, O, Z, &deg, &failed), 0);
    EXPECT_NEAR(deg, 90, 1e-12);
    EXPECT_EQ(failed, nullptr);
    ASSERT_EQ(kx_3PtAngle(X, O, W, &deg, &failed), 0);
    EXPECT_NEAR(deg, 180, 1e-12);
    ASSERT_EQ(kx_3PtAngle(X, O, X2, &deg, &failed), 0);
    EXPECT_NEAR(deg, 0, 1e-12);
    EXPECT_EQ(kx_3PtAngle(O, O, X, &deg, &failed), 2);
    // A vertex away from the origin: 60 degrees at (1, 1, 0).
    kx_OBJ A6 = point(model, "A6", 3, 1, 0), B6 = point(model, "B6", 1, 1, 0),
           C6 = point(model, "C6", 2, 1 + std::sqrt(3.0), 0);
    ASSERT_EQ(kx_3PtAngle(A6, B6, C6, &deg, &failed), 0);
    EXPECT_NEAR(deg, 60, 1e-12);
}

// A short leg at an oblique vertex far from the origin: the same points
// give the same verdict in metres and in millimetres. A leg under a
// micrometre has no direction; one of two micrometres gives its angle.
TEST_F(Measures, ShortLegsAreJudgedInTheModelsUnit) {
    struct Case {
        int units;
        double scale; // model units per metre
    } cases[] = {{2, 1.0}, {7, 1000.0}, {0, 1.0}};
    int k = 0;
    for (const Case &c : cases) {
        kx_SetModelUnits(model, c.units);
        const double f = c.scale;
        const std::string n = std::to_string(k++);
        kx_OBJ B = point(model, ("B" + n).c_str(), 12.5 * f, -3.25 * f, 4.0 * f),
               C = point(model, ("C" + n).c_str(), 14.5 * f, -2.25 * f, 6.0 * f),
               near = point(model, ("N" + n).c_str(), (12.5 + 0.4e-6) * f, (-3.25 + 0.4e-6) * f, (4.0 - 0.4e-6) * f),
               off = point(model, ("F" + n).c_str(), (12.5 + 2e-6) * f, -3.25 * f, 4.0 * f);
        double deg = -1;
        kx_OBJ failed = B;
        EXPECT_EQ(kx_3PtAngle(near, B, C, &deg, &failed), 2) << c.units;
        EXPECT_EQ(kx_3PtAngle(C, B, near, &deg, &failed), 2) << c.units;
        ASSERT_EQ(kx_3PtAngle(off, B, C, &deg, &failed), 0) << c.units;
        // (1, 0, 0) against (2, 1, 2)/3: acos(2/3).
        EXPECT_NEAR(deg, std::acos(2.0 / 3.0) * 180 / M_PI, 1e-6) << c.units;
    }
}

// Points that coincide up to rounding have no direction between them, as
// exactly coincident ones have none; two micrometres apart they have one.
TEST_F(Measures, DirectionOfPointsCoincidentUpToRounding) {
    for (double f : {1.0, 1000.0}) {
        kx_SetModelUnits(model, f == 1.0 ? 2 : 7);
        const std::string n = f == 1.0 ? "m" : "mm";
        kx_OBJ A = point(model, (n + "A").c_str(), 1.25 * f, -3.5 * f, 2 * f);
        kx_OBJ same = point(model, (n + "S").c_str(), 1.25 * f, -3.5 * f, 2 * f);
        kx_OBJ twin = point(model, (n + "T").c_str(), 1.25 * f, std::nextafter(-3.5 * f, 0.0), 2 * f);
        kx_OBJ off = point(model, (n + "O").c_str(), 1.25 * f, -3.5 * f, (2 + 2e-6) * f);
        double lat = 1, lon = 1, len = 1;
        for (kx_OBJ B : {same, twin}) {
            EXPECT_EQ(kx_2PtAngle(A, B, &lat, &lon, &len), 2) << n;
            EXPECT_EQ(lat, 0.0);
            EXPECT_EQ(lon, 0.0);
            EXPECT_EQ(len, 0.0);
        }
        ASSERT_EQ(kx_2PtAngle(A, off, &lat, &lon, &len), 0) << n;
        EXPECT_NEAR(lat, 90, 1e-6);
        EXPECT_NEAR(len, 2e-6 * f, 1e-9 * f);
    }
}

// Two lines whose middles coincide, exactly and up to the rounding of one
// end's y: the twist is that of coincident points (0, the tangents making
// an acute angle) either way, in metres and in millimetres, not the 90
// degrees seen along the rounding between them.
TEST_F(Measures, TwistAtPointsCoincidentUpToRounding) {
    for (double f : {1.0, 1000.0}) {
        kx_SetModelUnits(model, f == 1.0 ? 2 : 7);
        const std::string n = f == 1.0 ? "m" : "mm";
        kx_OBJ a = line((n + "A").c_str(), 0, 0, 0, 2 * f, 2 * f, 2 * f);
        for (double y : {2 * f, std::nextafter(2 * f, 3 * f)}) {
            const std::string k = n + (y == 2 * f ? "x" : "u");
            kx_OBJ b = line((k + "B").c_str(), 2 * f, 0, 0, 0, y, 2 * f);
            double deg = 7;
            ASSERT_EQ(kx_TwistAngle(a, 0.5, b, 0.5, &deg), 1);
            EXPECT_NEAR(deg, 0, 1e-9) << k;
        }
    }
}

TEST_F(Measures, TwistOfTangents) {
    kx_OBJ a = line("A", 0, 0, 0, 1, 0, 0), b = line("B", 0, 1, 0, 1, 1, 0);
    double deg = 7;
    ASSERT_EQ(kx_TwistAngle(a, 0.5, b, 0.5, &deg), 1);
    EXPECT_NEAR(deg, 0, 1e-12);
    // Along d = +y, x turned to z is clockwise: -90 degrees; the order of
    // the curves does not change the sign (d and the tangents both swap).
    kx_OBJ c = line("C", 0, 1, 0, 0, 1, 1);
    ASSERT_EQ(kx_TwistAngle(a, 0.0, c, 0.0, &deg), 1);
    EXPECT_NEAR(deg, -90, 1e-12);
    ASSERT_EQ(kx_TwistAngle(c, 0.0, a, 0.0, &deg), 1);
    EXPECT_NEAR(deg, -90, 1e-12);
    // Coinciding points: 0 for tangents the same way, 180 for opposite ones.
    kx_OBJ back = line("R", 1, 0, 0, 0, 0, 0);
    ASSERT_EQ(kx_TwistAngle(a, 0.0, a, 0.0, &deg), 1);
    EXPECT_NEAR(deg, 0, 1e-12);
    ASSERT_EQ(kx_TwistAngle(a, 0.5, back, 0.5, &deg), 1);
    EXPECT_NEAR(deg, 180, 1e-12);
}

} // namespace

namespace {

using kxtest::build;
using kxtest::point;

class MeasuresCurved : public kxtest::KernelTest {
protected:
    // The quarter of the circle of radius r about the origin in z = 0,
    // parameter uniform in angle.
    kx_OBJ quarter(const char *n, double r) {
        const std::string s(n);
        const double h = r * std::sqrt(0.5);
        return build(model, n, "Arc",
                     {kx_DEFAULTOBJECT, point(model, (s + "a").c_str(), r, 0, 0),
                      point(model, (s + "b").c_str(), h, h, 0), point(model, (s + "c").c_str(), 0, r, 0)},
                     {16, 2, 1});
    }
    kx_OBJ line(const char *n, const double a[3], const double b[3]) {
        const std::string s(n);
        return build(model, n, "Line",
                     {kx_DEFAULTOBJECT, point(model, (s + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (s + "b").c_str(), b[0], b[1], b[2])},
                     {8, 1});
    }
};

// The arc length of a curve from t0 to t1 (and back, negative) and over
// the whole curve, in space.
void expectArcLengths(kx_OBJ c, double t0, double t1, double stretch, double whole, double tol) {
    double L = 0;
    ASSERT_EQ(kx_ArcDistance1(c, t0, t1, 0, &L), 1);
    EXPECT_NEAR(L, stretch, tol);
    ASSERT_EQ(kx_ArcDistance1(c, t1, t0, 0, &L), 1);
    EXPECT_NEAR(L, -stretch, tol);
    ASSERT_EQ(kx_ArcDistance1(c, 0.0, 1.0, 0, &L), 1);
    EXPECT_NEAR(L, whole, tol);
}

// Directions off the axes and from a point away from the origin: the
// longitude is measured from the negative x axis, so (1, 1, 1) lies at 135
// degrees and (2, -1, 0) at atan2(-1, -2).
TEST_F(MeasuresCurved, DirectionsOffTheAxes) {
    kx_OBJ A = point(model, "A", 1, 2, 3), B = point(model, "B", 2, 3, 4), C = point(model, "C", 3, 1, 3);
    double lat = 0, lon = 0, len = 0;
    ASSERT_EQ(kx_2PtAngle(A, B, &lat, &lon, &len), 0);
    EXPECT_NEAR(lat, std::atan2(1.0, std::sqrt(2.0)) * 180 / M_PI, 1e-12);
    EXPECT_NEAR(lon, 135, 1e-12);
    EXPECT_NEAR(len, std::sqrt(3.0), 1e-12);
    // A leg shorter than 1e-6 makes the angle degenerate, however long the other.
    kx_OBJ nearA = point(model, "NA", 1 + 5e-7, 2 + 5e-7, 3);
    double deg = -1;
    kx_OBJ failed = A;
    EXPECT_EQ(kx_3PtAngle(nearA, A, C, &deg, &failed), 2);
    EXPECT_EQ(kx_3PtAngle(C, A, nearA, &deg, &failed), 2);
    EXPECT_EQ(failed, nullptr);
    ASSERT_EQ(kx_2PtAngle(A, C, &lat, &lon, &len), 0);
    EXPECT_NEAR(lat, 0, 1e-12);
    EXPECT_NEAR(lon, std::atan2(-1.0, -2.0) * 180 / M_PI, 1e-12);
    // The line's direction is from its first end to its second.
    kx_OBJ l = build(model, "L", "Line", {kx_DEFAULTOBJECT, C, A}, {8, 1});
    ASSERT_EQ(kx_LineAngle(l, &lat, &lon, &len), 0);
    EXPECT_NEAR(lon, std::atan2(1.0, 2.0) * 180 / M_PI, 1e-12);
    EXPECT_NEAR(len, std::sqrt(5.0), 1e-12);
}

// Tangents that both lean along the line joining the two curve points:
// only their parts across that line count. On the quarter circle at its
// middle the tangent is pi (-1, 1, 0)/sqrt 2; a line from that point moved by
// (-1, 1, 1) runs along (0, 1, 1). Projected, the twist is -120 degrees (the
// unprojected tangents would give -30); numpy's evaluation of the same
// construction agrees.
TEST_F(MeasuresCurved, TwistOfTangentsLeaningAlongTheJoin) {
    kx_OBJ q = quarter("Q", 2);
    const double h = std::sqrt(2.0);
    const double a[3] = {h - 1, h + 1, 1}, b[3] = {h - 1, h + 2, 2};
    kx_OBJ l = line("L", a, b);
    double deg = 0;
    ASSERT_EQ(kx_TwistAngle(q, 0.5, l, 0.0, &deg), 1);
    EXPECT_NEAR(deg, -120, 1e-9);
    // Seen from the other curve the join is reversed and the tangents swap:
    // the same angle.
    ASSERT_EQ(kx_TwistAngle(l, 0.0, q, 0.5, &deg), 1);
    EXPECT_NEAR(deg, -120, 1e-9);
}

// A straight snake in the (u, v) plane of the exact quarter cylinder of
// radius 1 and height 3, from (0.1, 0.2) to (0.9, 0.7): in space it winds
// round the cylinder at a speed that varies with the rational parameter.
// Its length between the parameters 0.13 and 0.71 (between the nodes of its
// table) is scipy's quad of the speed, 1.15360625847874; over the whole
// snake 1.97209185800982.
TEST_F(MeasuresCurved, SnakeLengthInSpaceOnACylinder) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ cyl = sb.cylinderQuarter(1.0, 3.0, 16);
    kx_OBJ m1 = build(model, "M1", "AbsMagnet", {cyl, 0.1, 0.2});
    kx_OBJ m2 = build(model, "M2", "AbsMagnet", {cyl, 0.9, 0.7});
    kx_OBJ sn = build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    ASSERT_NE(sn, nullptr);
    expectArcLengths(sn, 0.13, 0.71, 1.1536062584787399, 1.9720918580098166, 1e-4);
    double L = 0;
    // In the parameter plane the stretch is straight: 0.58 |(0.8, 0.5)|.
    ASSERT_EQ(kx_ArcDistance1(sn, 0.13, 0.71, 1, &L), 1);
    EXPECT_NEAR(L, 0.58 * std::hypot(0.8, 0.5), 1e-9);
    // The chord sum through the snake's points approaches the length from below.
    ASSERT_NE(kx_ArcDistance(sn, 400, 0.13, 0.71, 0, &L), 0);
    EXPECT_NEAR(L, 1.1536062584787399, 1e-5);
    EXPECT_LT(L, 1.1536062584787399 + 1e-9);
}

// The ends of a curve, its start included, at a scale where a fixed
// tolerance would be wrong: the end is found within 1e-6 of the curve's size
// and missed beyond it.
TEST_F(MeasuresCurved, ObjectsAtTheEndsOfALargeCurve) {
    const double r = 2000;
    kx_OBJ q = quarter("Q", r);
    ASSERT_EQ(kx_ForceValidTable(q), 1);
    const double s = kx_GetObjectSize(q);
    ASSERT_GT(s, 1000.0);
    kx_OBJ nearStart = point(model, "S", r + 0.5e-6 * s, 0, 0), offStart = point(model, "S2", r + 2e-6 * s, 0, 0);
    double t = -1;
    ASSERT_EQ(kx_PointAtCurveEnd(nearStart, q, &t), 1);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(kx_PointAtCurveEnd(offStart, q, &t), 0);

    // A bead at 0.2 and the start: the arc distance back to the start.
    kx_OBJ b = build(model, "B", "AbsBead", {q, 0.2});
    double d = 0;
    ASSERT_EQ(kx_ArcDist(b, nearStart, &d), 1);
    EXPECT_NEAR(d, -0.2 * M_PI / 2 * r, 1e-9 * r);
    // A bead of another curve standing at this curve's end t = 1 is found
    // by its position.
    const double e0[3] = {0, r, 0}, e1[3] = {-r, r, 0};
    kx_OBJ other = line("O", e0, e1);
    kx_OBJ onOther = build(model, "BO", "AbsBead", {other, 0.0});
    ASSERT_EQ(kx_ArcDist(b, onOther, &d), 1);
    EXPECT_NEAR(d, 0.8 * M_PI / 2 * r, 1e-9 * r);
    ASSERT_EQ(kx_ArcDist(onOther, b, &d), 1);
    EXPECT_NEAR(d, -0.8 * M_PI / 2 * r, 1e-9 * r);
}

// A polyline of two legs as a curve of degree 1, (0,0,0) (1,0,0) (1,1,0),
// with 7 divisions: its corner at t = 0.5 falls between the nodes of its
// table, so the length must be taken on both sides of the break. It moves at
// speed 2 on each leg: from 0.2 to 0.9 it is 1.4 long (a smooth spline
// across the corner would cut it short).
TEST_F(MeasuresCurved, ArcLengthAcrossACornerBetweenTableNodes) {
    kx_OBJ c = build(model, "C", "BCurve",
                     {kx_DEFAULTOBJECT, point(model, "C0", 0, 0, 0), point(model, "C1", 1, 0, 0),
                      point(model, "C2", 1, 1, 0)},
                     {7, 1, 1}, {3});
    ASSERT_NE(c, nullptr);
    expectArcLengths(c, 0.2, 0.9, 1.4, 2.0, 1e-9);
}

// A snake on a triangle mesh through three magnets, and two rings on it:
// the length between parameters is signed, and the arc distance between the
// rings is measured from the first to the second.
TEST_F(MeasuresCurved, MeshSnakeLengthsAndRings) {
    kxtest::MeshLists l = kxtest::flatGrid(6, 6, 3.0, 3.0);
    kx_OBJ mesh = kxtest::ltMesh(model, "M", l);
    kx_OBJ g0 = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {1});
    kx_OBJ g1 = build(model, "G1", "TMAbsMagnet", {mesh, 0.3, 0.3}, {40});
    kx_OBJ g2 = build(model, "G2", "TMAbsMagnet", {mesh, 0.5, 0.2}, {70});
    // Two spans of 5 intervals each, straight on the flat mesh.
    kx_OBJ s = build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1, g2}, {10, 1, 1, 0}, {3});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(kx_ForceValidTable(s), 1);
    const auto p0 = kxtest::evaluatedPoint(g0), p1 = kxtest::evaluatedPoint(g1), p2 = kxtest::evaluatedPoint(g2);
    const double span1 = std::hypot(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]);
    const double span2 = std::hypot(p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]);
    const double want = 0.3 * span1 + 0.1 * span2;
    double L = 0;
    ASSERT_EQ(kx_ArcDistance1(s, 0.35, 0.55, 0, &L), 1);
    EXPECT_NEAR(L, want, 1e-9);
    ASSERT_EQ(kx_ArcDistance1(s, 0.55, 0.35, 0, &L), 1);
    EXPECT_NEAR(L, -want, 1e-9);
    kx_OBJ r1 = build(model, "R1", "TMAbsRing", {s, 0.35}), r2 = build(model, "R2", "TMAbsRing", {s, 0.55});
    ASSERT_NE(r2, nullptr);
    double d = 0;
    ASSERT_EQ(kx_ArcDist(r1, r2, &d), 1);
    EXPECT_NEAR(d, want, 1e-9);
    ASSERT_EQ(kx_ArcDist(r2, r1, &d), 1);
    EXPECT_NEAR(d, -want, 1e-9);

    // A ring beyond the end of its open snake cannot be evaluated: each
    // routine reports it, and the vertex angle names it.
    kx_OBJ bad = build(model, "RX", "TMAbsRing", {s, 1.5});
    ASSERT_NE(bad, nullptr);
    double v[3];
    ASSERT_EQ(kx_EvalPoint(bad, v), 0);
    d = 5;
    EXPECT_EQ(kx_ArcDist(r1, bad, &d), 0);
    EXPECT_EQ(d, 5.0);
    EXPECT_EQ(kx_EucDistance(r1, bad, &d), 0);
    EXPECT_EQ(d, 0.0);
    double lat = 1, lon = 1, len = 1;
    EXPECT_EQ(kx_2PtAngle(bad, r1, &lat, &lon, &len), 1);
    EXPECT_EQ(len, 0.0);
    kx_OBJ failed = nullptr;
    double deg = 0;
    EXPECT_EQ(kx_3PtAngle(r1, r2, bad, &deg, &failed), 1);
    EXPECT_EQ(failed, bad);
    EXPECT_EQ(kx_3PtAngle(r1, bad, g2, &deg, &failed), 1);
    EXPECT_EQ(failed, bad);
}

// A list selection stands for the curve it selects; a point selected has
// no length, and a selection past the end of its list is refused.
TEST_F(MeasuresCurved, ArcLengthThroughAListSelection) {
    kx_OBJ q = quarter("Q", 2);
    kx_OBJ p = point(model, "P", 1, 1, 1);
    kx_OBJ list = build(model, "OL", "ObjectList", {p, q}, {}, {2});
    kx_OBJ toCurve = build(model, "LS2", "LSObject", {list, 2.0}), toPoint = build(model, "LS1", "LSObject", {list, 1.0}),
           past = build(model, "LS3", "LSObject", {list, 3.0});
    ASSERT_NE(toCurve, nullptr);
    ASSERT_NE(toPoint, nullptr);
    ASSERT_NE(past, nullptr);
    double L = 0;
    ASSERT_EQ(kx_ArcDistance1(toCurve, 0.75, 0.25, 0, &L), 1);
    EXPECT_NEAR(L, -M_PI / 2, 1e-12);
    L = 7;
    kx_ArcDistance1(toPoint, 0.25, 0.75, 0, &L);
    EXPECT_EQ(L, 0.0);
    L = 7;
    EXPECT_EQ(kx_ArcDistance1(past, 0.25, 0.75, 0, &L), 0);
    EXPECT_EQ(L, 0.0);
}

} // namespace

namespace {

// The rational quarter of the ellipse x^2/9 + y^2/1.44 = 1 (weights 1,
// sqrt(1/2), 1): its parameter runs unevenly along the arc and it has no
// exact length, so the arc length comes from its Hermite table. The
// references are scipy's quad of |C'(t)| over 0.13 .. 0.77 (between table
// nodes) and the complete elliptic integral a E(1 - b^2/a^2) for the whole.
TEST_F(MeasuresCurved, ArcLengthsOfARationalEllipseQuarter) {
    kx_OBJ e = build(model, "EL", "NURBCurve",
                     {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, point(model, "E0", 3, 0, 0), 1.0, point(model, "E1", 3, 1.2, 0),
                      std::sqrt(0.5), point(model, "E2", 0, 1.2, 0), 1.0},
                     {8, 1, 2}, {3});
    ASSERT_NE(e, nullptr);
    double L = 0;
    EXPECT_EQ(kx_ExactArcLength(e, &L), 0);
    expectArcLengths(e, 0.13, 0.77, 2.1975530988477, 3.451966889349727, 5e-5);
}

} // namespace

namespace {

// The arc length service behind ARCLEN, the bead evaluators and the export
// writers measures an arc by its construction, as kx_ArcDistance1 does:
// R theta over 200 degrees of radius 3 with only two table intervals, where
// the Hermite table of two cubics falls 1.15 % short.
TEST_F(Measures, ArcLengthServiceMeasuresAnArcByItsConstruction) {
    const double R = 3, a = 200 * M_PI / 180;
    auto on = [&](const char *n, double f) {
        return point(model, n, R * std::cos(f * a), R * std::sin(f * a), 0);
    };
    kx_OBJ arc =
        build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, on("p0", 0), on("p1", 0.5), on("p2", 1)}, {2, 1, 1});
    ASSERT_NE(arc, nullptr);
    struct Case {
        double t0, t1;
    } cases[] = {{0, 1}, {0.25, 0.75}, {1, 0}, {-0.5, 0.1}};
    for (const Case &c : cases) {
        double s = 0, d = 0;
        ASSERT_EQ(kx_CurveArcDistance(arc, c.t0, c.t1, &s), 1);
        ASSERT_EQ(kx_ArcDistance1(arc, c.t0, c.t1, 0, &d), 1);
        EXPECT_NEAR(s, (c.t1 - c.t0) * R * a, 1e-12) << c.t0 << " " << c.t1;
        EXPECT_EQ(s, d);
    }
}

// A half circle of radius 3 under a relabel with a corner at u = 0.5
// (t 0 -> 0, 0.5 -> 0.8, 1 -> 1): the curve's break there has the left
// derivative of the piece that ends there, four times the right one, and
// the length from 0 to 0.5 is that of 0.8 of the half circle (2.4 pi).
TEST_F(Measures, ArcLengthUpToTheCornerOfARelabel) {
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.8, 1.0}, {1}, {3});
    kx_OBJ arc =
        build(model, "ARC", "Arc",
              {rl, point(model, "p0", 3, 0, 0), point(model, "p1", 0, 3, 0), point(model, "p2", -3, 0, 0)},
              {16, 1, 1});
    ASSERT_NE(arc, nullptr);
    ASSERT_TRUE(kx_ForceValidTable(arc));
    const s_Break *corner = nullptr;
    for (int k = 1; k <= kx_NumCurveBreaks(arc, -1); ++k)
        if (const s_Break *b = kx_GetCurveBreak(arc, -1, k); std::fabs(b->t - 0.5) < 1e-12) corner = b;
    ASSERT_NE(corner, nullptr);
    const double speed = 3 * M_PI;
    EXPECT_NEAR(std::hypot(corner->left[0], corner->left[1], corner->left[2]), 1.6 * speed, 1e-6);
    EXPECT_NEAR(std::hypot(corner->right[0], corner->right[1], corner->right[2]), 0.4 * speed, 1e-6);
    // The Hermite segments are measured by 16 chords each: 1.6e-5 of the
    // length short on this table; the right-hand tangent at the corner
    // made it 2.6e-4.
    double s = 0;
    ASSERT_EQ(kx_CurveArcDistance(arc, 0.0, 0.5, &s), 1);
    EXPECT_NEAR(s / (2.4 * M_PI), 1.0, 2e-5);
    ASSERT_EQ(kx_ArcDistance1(arc, 0.0, 0.5, 0, &s), 1);
    EXPECT_NEAR(s / (2.4 * M_PI), 1.0, 2e-5);
    ASSERT_EQ(kx_ArcDistance1(arc, 0.5, 1.0, 0, &s), 1);
    EXPECT_NEAR(s / (0.6 * M_PI), 1.0, 2e-5);
}

} // namespace
