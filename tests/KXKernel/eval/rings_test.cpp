// Rings: on snakes that cannot be evaluated every ring type fails honestly,
// naming the support that failed, and the ring queries give nothing made
// up; on snakes of a cylinder each ring type lands where the closed form
// says.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/kernel_fixture.h"
#include "support/point_ref.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;

class RingsTest : public kxtest::PointFixture {
protected:
    void SetUp() override {
        PointFixture::SetUp();
        snake = build(model, "Sn", "LineSnake",
                      {kx_DEFAULTOBJECT, build(model, "M1", "AbsMagnet"), build(model, "M2", "AbsMagnet")},
                      {8, 1});
        ASSERT_NE(snake, nullptr);
    }
    kx_OBJ snake = nullptr;
};

TEST_F(RingsTest, EveryRingTypeReportsItsFailingSupport) {
    kx_OBJ abs = build(model, "R0", "AbsRing", {snake, 0.5});
    kx_OBJ target = build(model, "Z", "ZPlane", {1.0});
    kx_OBJ p = kxtest::point(model, "P", 0, 0, 1);
    kx_OBJ list = build(model, "L", "ObjectList", {abs}, {}, {1});
    struct Case {
        const char *type;
        std::vector<kxtest::Arg> args;
        std::vector<int32_t> ints;
        kx_OBJ named; // the support the error names
    } cases[] = {
        {"AbsRing", {snake, 0.25}, {}, snake},
        {"RelRing", {abs, 0.25}, {}, abs},
        {"IntRing", {snake, target, p}, {}, snake},
        {"IntRing2", {abs, abs}, {}, abs},
        {"ArcLenRing", {abs, 1.0}, {}, abs},
        {"CopyRing", {abs, snake, kx_DEFAULTOBJECT}, {}, abs},
        {"XYZRing", {snake, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 1.0}, {1}, snake},
        {"ProxRing", {snake, target}, {0, 1}, snake},
        {"LSRing", {list, 1.0}, {}, abs},
        {"BreakRing", {snake}, {-1, 1}, snake},
    };
    char expectedName[80];
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "T" + std::to_string(n++);
        kx_OBJ r = build(model, name.c_str(), c.type, c.args, c.ints);
        ASSERT_NE(r, nullptr) << c.type;
        EXPECT_EQ(evalError(r), 192) << c.type;
        const char *details = kx_GetObjectErrorDetails(r);
        ASSERT_NE(details, nullptr) << c.type;
        kx_GetObjectFullName(c.named, expectedName);
        EXPECT_EQ(std::string(details).rfind("13 " + std::string(expectedName) + " ", 0), 0u)
            << c.type << ": " << details;
        // Nothing is made up by the queries.
        kx_OBJ s = p, surface = p;
        double t = -7, uv[2] = {-7, -7};
        EXPECT_EQ(kx_EvalRing(r, &s, &t, &surface, uv), 0) << c.type;
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(surface, nullptr);
        EXPECT_EQ(t, -7.0);
        double u = -7, v = -7;
        EXPECT_EQ(kx_Ring(r, &s, &t, &surface, &u, &v), 0);
        EXPECT_EQ(u, -7.0);
        double pt[3];
        EXPECT_EQ(kx_EvalPoint(r, pt), 0);
    }
}

TEST_F(RingsTest, SelectionAndSupportKindErrors) {
    kx_OBJ p = kxtest::point(model, "P", 0, 0, 1);
    kx_OBJ list = build(model, "L", "ObjectList", {p}, {}, {1});
    EXPECT_EQ(evalError(build(model, "S1", "LSRing", {list, 1.0})), 163);
    EXPECT_EQ(evalError(build(model, "S0", "LSRing", {list, 0.0})), 145);
    EXPECT_EQ(evalError(build(model, "S2", "LSRing", {list, 2.0})), 151);
    // IntRing2 takes snakes and rings only.
    kx_OBJ line =
        build(model, "Ln", "Line", {kx_DEFAULTOBJECT, p, kxtest::point(model, "Q", 1, 0, 0)}, {4, 1});
    EXPECT_EQ(evalError(build(model, "I2", "IntRing2", {line, snake})), 109);
    EXPECT_EQ(evalError(build(model, "Bk", "BreakRing", {snake}, {-2, 1})), 192);
}

TEST_F(RingsTest, SnakeServicesFailWithoutTables) {
    double t1 = 0.25, t2 = 0.75;
    EXPECT_EQ(kx_ClosestSnakeTablePoints(snake, snake, &t1, &t2, nullptr), 0);
    EXPECT_EQ(t1, 0.25);
    kx_OBJ failing = nullptr;
    EXPECT_EQ(kx_SnakeSnakeIntersect(snake, snake, 30, 0.0, &t1, &t2, &failing), 192);
    EXPECT_EQ(failing, snake);
}

// The quarter cylinder of radius 2 and height 3 (u round it as a rational
// quadratic Bezier, z = 3v): the quarter circle at z = 1.5 and the ruling
// at u = 0.3 from z = 0.3 to 2.7 carry the rings.
TEST_F(RingsTest, EveryRingTypeLandsOnItsClosedFormPoint) {
    kxtest::SurfaceBuilder sb(model);
    const double r = 2.0;
    kx_OBJ cyl = sb.cylinderQuarter(r, 3.0, 16);
    auto mag = [&](double u, double v) { return build(model, sb.name("M").c_str(), "AbsMagnet", {cyl, u, v}); };
    auto lineSnake = [&](double u0, double v0, double u1, double v1) {
        return build(model, sb.name("S").c_str(), "LineSnake", {kx_DEFAULTOBJECT, mag(u0, v0), mag(u1, v1)},
                     {16, 1});
    };
    kx_OBJ arc = lineSnake(0.0, 0.5, 1.0, 0.5), ruling = lineSnake(0.3, 0.1, 0.3, 0.9);
    // A polygon of three legs in (u, v): breaks at its inner corners.
    kx_OBJ poly = build(model, "Poly", "BSnake",
                        {kx_DEFAULTOBJECT, mag(0.1, 0.1), mag(0.4, 0.5), mag(0.6, 0.2), mag(0.9, 0.8)}, {16, 1, 1},
                        {4});
    // The cylinder's point at u, height z.
    auto onCylinder = [&](double u, double z) {
        const double w = std::sqrt(0.5), b0 = (1 - u) * (1 - u), b1 = 2 * u * (1 - u) * w, b2 = u * u;
        const double W = b0 + b1 + b2;
        return kxtest::Vec3{r * (b0 + b1) / W, r * (b1 + b2) / W, z};
    };
    const kxtest::Vec3 at45{r * std::sqrt(0.5), r * std::sqrt(0.5), 1.5};
    const kxtest::Vec3 atX1{1.0, std::sqrt(3.0), 1.5};
    kx_OBJ arcStart = build(model, "A0", "AbsRing", {arc, 0.0});
    kx_OBJ arcQuarter = build(model, "A1", "AbsRing", {arc, 0.25});
    kx_OBJ arcHalf = build(model, "A2", "AbsRing", {arc, 0.5});
    struct Case {
        const char *type;
        std::vector<kxtest::Arg> args;
        std::vector<int32_t> ints;
        kxtest::Vec3 want;
        double tol;
    } cases[] = {
        {"AbsRing", {arc, 0.5}, {}, at45, 1e-9},
        {"RelRing", {arcQuarter, 0.25}, {}, at45, 1e-9},
        {"IntRing", {arc, kx_PLANEX0OBJECT, kxtest::point(model, "X1", 1, 0, 0)}, {}, atX1, 1e-6},
        {"IntRing2", {arc, ruling}, {}, onCylinder(0.3, 1.5), 1e-5},
        {"ArcLenRing", {arcStart, M_PI / 2 * r / 2}, {}, at45, 1e-5},
        {"CopyRing", {arcHalf, ruling, kx_DEFAULTOBJECT}, {}, onCylinder(0.3, 1.5), 1e-9},
        {"XYZRing", {arc, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 1.0}, {1}, atX1, 1e-6},
        {"ProxRing", {arc, kxtest::point(model, "T", 3, 3, 1.5)}, {0, 1}, at45, 1e-4},
        {"LSRing", {build(model, "L", "ObjectList", {arcHalf}, {}, {1}), 1.0}, {}, at45, 1e-9},
        {"BreakRing", {poly}, {-1, 1}, onCylinder(0.4, 1.5), 1e-9},
        {"BreakRing", {poly}, {-1, -1}, onCylinder(0.6, 0.6), 1e-9},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "C" + std::to_string(n++);
        kx_OBJ ring = build(model, name.c_str(), c.type, c.args, c.ints);
        ASSERT_NE(ring, nullptr) << c.type;
        SCOPED_TRACE(c.type);
        expectAt(ring, c.want[0], c.want[1], c.want[2], c.tol);
        // The ring answers with its snake's surface and a (u, v) there.
        kx_OBJ s = nullptr, surface = nullptr;
        double t = -1, uv[2] = {-1, -1};
        ASSERT_EQ(kx_EvalRing(ring, &s, &t, &surface, uv), 1);
        EXPECT_EQ(surface, cyl);
        EXPECT_NE(s, nullptr);
    }

    // IntRing2 lies on its first snake at that snake's parameter: the arc
    // meets the ruling at the arc's t = 0.3, the ruling's t = 0.5, (u, v)
    // = (0.3, 0.5) either way round.
    struct Order {
        kx_OBJ first, second;
        double t;
    } orders[] = {{arc, ruling, 0.3}, {ruling, arc, 0.5}};
    for (const Order &o : orders) {
        kx_OBJ ring = build(model, sb.name("X").c_str(), "IntRing2", {o.first, o.second});
        kx_OBJ s = nullptr, surface = nullptr;
        double t = -1, uv[2] = {-1, -1};
        ASSERT_EQ(kx_EvalRing(ring, &s, &t, &surface, uv), 1) << kx_GetObjectError(ring);
        EXPECT_EQ(s, o.first);
        // Converged when the (u, v) gap is below 1e-6.
        EXPECT_NEAR(t, o.t, 2e-6);
        EXPECT_NEAR(uv[0], 0.3, 2e-6);
        EXPECT_NEAR(uv[1], 0.5, 2e-6);
    }
    // Its own codes: parallel snakes (singular equations), a snake with
    // itself from one start (no self-intersection), snakes on two surfaces.
    kx_OBJ parallel = lineSnake(0.0, 0.7, 1.0, 0.7);
    kx_OBJ other = sb.cylinderQuarter(1.0, 3.0, 16);
    kx_OBJ elsewhere = build(model, "SE", "LineSnake",
                             {kx_DEFAULTOBJECT, build(model, "ME0", "AbsMagnet", {other, 0.3, 0.0}),
                              build(model, "ME1", "AbsMagnet", {other, 0.3, 1.0})},
                             {16, 1});
    EXPECT_EQ(evalError(build(model, "E169", "IntRing2", {arc, parallel})), 169);
    EXPECT_EQ(evalError(build(model, "E221", "IntRing2", {poly, poly})), 221);
    EXPECT_EQ(evalError(build(model, "E200", "IntRing2", {arc, elsewhere})), 200);
    // A snake with itself from two rings 60 apart in t: the damped steps
    // (each below 1) cannot close the gap in 30 iterations: 170.
    kx_OBJ flat = sb.plane(0, 0, 4, 4, 0);
    kx_OBJ bow = build(model, "BOW", "BSnake",
                       {kx_DEFAULTOBJECT, build(model, "BW0", "AbsMagnet", {flat, 0.1, 0.1}),
                        build(model, "BW1", "AbsMagnet", {flat, 0.5, 0.6}),
                        build(model, "BW2", "AbsMagnet", {flat, 0.9, 0.1})},
                       {16, 1, 2}, {3});
    kx_OBJ r0 = build(model, "RW0", "AbsRing", {bow, -30.0}), r1 = build(model, "RW1", "AbsRing", {bow, 30.0});
    EXPECT_EQ(evalError(build(model, "E170", "IntRing2", {r0, r1})), 170);
}

// On the rational quarter circle the parameter is not proportional to arc
// length: an arc length of a third of the quarter lands at 30 degrees (at
// half the quarter, symmetry would hide a length taken as t). A RelRing on
// a snake curved in (u, v) takes the snake's (u, v) at the new t.
TEST_F(RingsTest, ArcLengthOnARationalArcAndRelativeRingsOnACurvedSnake) {
    kxtest::SurfaceBuilder sb(model);
    const double r = 2.0;
    kx_OBJ cyl = sb.cylinderQuarter(r, 3.0, 16);
    auto mag = [&](double u, double v) { return build(model, sb.name("M").c_str(), "AbsMagnet", {cyl, u, v}); };
    kx_OBJ arc = build(model, "SA", "LineSnake", {kx_DEFAULTOBJECT, mag(0, 0.5), mag(1, 0.5)}, {16, 1});
    kx_OBJ start = build(model, "A0", "AbsRing", {arc, 0.0});
    expectAt(build(model, "AL", "ArcLenRing", {start, r * M_PI / 6}), r * std::cos(M_PI / 6), r * std::sin(M_PI / 6),
             1.5, 1e-5);
    kx_OBJ bow =
        build(model, "BOW", "BSnake", {kx_DEFAULTOBJECT, mag(0.1, 0.1), mag(0.9, 0.3), mag(0.2, 0.9)}, {16, 1, 2}, {3});
    kx_OBJ rel = build(model, "R1", "RelRing", {build(model, "R0", "AbsRing", {bow, 0.2}), 0.45});
    kx_OBJ s = nullptr, host = nullptr;
    double t = 0, uv[2];
    ASSERT_EQ(kx_EvalRing(rel, &s, &t, &host, uv), 1) << kx_GetObjectError(rel);
    EXPECT_EQ(s, bow);
    EXPECT_NEAR(t, 0.65, 1e-15);
    // The quadratic B-spline of three points is their Bezier curve.
    const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t), b2 = t * t;
    EXPECT_NEAR(uv[0], 0.1 * b0 + 0.9 * b1 + 0.2 * b2, 1e-12);
    EXPECT_NEAR(uv[1], 0.1 * b0 + 0.3 * b1 + 0.9 * b2, 1e-12);
}

// A ring far out along a snake on a cylinder (1e308: the snake's points
// there are no numbers): the ArcLenRing on it is refused in bounded work,
// never a table from 0 to its parameter.
TEST_F(RingsTest, ArcLengthFromAFarRingIsRefused) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ cyl = sb.cylinderQuarter(2.0, 3.0, 16);
    auto mag = [&](double u, double v) {
        return build(model, sb.name("M").c_str(), "AbsMagnet", {cyl, u, v});
    };
    kx_OBJ arc = build(model, "SA", "LineSnake", {kx_DEFAULTOBJECT, mag(0, 0.5), mag(1, 0.5)}, {16, 1});
    kx_OBJ far = build(model, "AF", "AbsRing", {arc, 1e308});
    kx_OBJ ring = build(model, "AL", "ArcLenRing", {far, 1.0});
    ASSERT_NE(ring, nullptr);
    kx_OBJ s = nullptr, host = nullptr;
    double t = 0, uv[2];
    EXPECT_EQ(kx_EvalRing(ring, &s, &t, &host, uv), 0);
    EXPECT_NE(kx_GetObjectError(ring), 0);
}

} // namespace
