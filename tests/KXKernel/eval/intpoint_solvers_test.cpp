// The intersection-point solvers of a plane with two surfaces and of three
// surfaces, against closed forms: the sphere of radius 1.5 about the origin
// (an exact octant) with the flat surfaces x = 0.5 and z = 1 meets them at
// (0.5, 1, 1); offsets move each plane or surface along its normal. Three
// surfaces whose normals lie in one plane make a singular system.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include <memory>

#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

class IntPointSolvers : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        sphere = sb->sphereOctant(1.5, 16);
        // x = 0.5 with u along +y and v along +z (normal +x), z = 1 with u
        // along +x and v along +y (normal +z), and the upright plane
        // x + y = 1 (through the line x = y = 0.5).
        xFlat = sb->bsurf({{0.5, -2, -2}, {0.5, 2, -2}, {0.5, -2, 2}, {0.5, 2, 2}}, 2, 1, 1);
        zFlat = sb->bsurf({{-2, -2, 1}, {2, -2, 1}, {-2, 2, 1}, {2, 2, 1}}, 2, 1, 1);
        yFlat = sb->bsurf({{-2, 0.5, -2}, {2, 0.5, -2}, {-2, 0.5, 2}, {2, 0.5, 2}}, 2, 1, 1);
        slant = sb->bsurf({{3, -2, -2}, {-2, 3, -2}, {3, -2, 2}, {-2, 3, 2}}, 2, 1, 1);
        for (kx_OBJ s : {sphere, xFlat, zFlat, yFlat, slant})
            ASSERT_EQ(kx_ForceValidTable(s), 1);
    }
    static void expectPoint(const double *p, double x, double y, double z) {
        EXPECT_NEAR(p[0], x, 1e-5);
        EXPECT_NEAR(p[1], y, 1e-5);
        EXPECT_NEAR(p[2], z, 1e-5);
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    kx_OBJ sphere = nullptr, xFlat = nullptr, zFlat = nullptr, yFlat = nullptr, slant = nullptr;
    const double tol = 3e-6;
};

TEST_F(IntPointSolvers, PlaneWithTwoSurfaces) {
    // Plane z = 1 (point, unit normal); the sphere; the flat x = 0.5.
    const double plane[6] = {0, 0, 1, 0, 0, 1};
    struct Case {
        double offsets[3];
        double x, z; // the plane and the flat moved; y from the sphere
    } cases[] = {
        {{0, 0, 0}, 0.5, 1.0},
        {{0.25, 0, 0}, 0.5, 1.25},
        {{0, 0, 0.2}, 0.7, 1.0},
        {{-0.5, 0, -0.3}, 0.2, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offsets[0] << " " << c.offsets[2]);
        double uv1[2] = {0.5, 0.5}, uv2[2] = {0.5, 0.5}, p[3] = {0, 0, 0};
        ASSERT_EQ(kx_IntPointPlaneSurfSurf(plane, sphere, xFlat, c.offsets, tol, uv1, uv2, p), 0);
        expectPoint(p, c.x, std::sqrt(2.25 - c.x * c.x - c.z * c.z), c.z);
        // The parameters found are those of the point on each surface.
        double q[3];
        ASSERT_EQ(kx_EvalSurface(sphere, uv1, 1, q), 1);
        EXPECT_NEAR(std::hypot(q[0], q[1], q[2]), 1.5, 1e-6);
        ASSERT_EQ(kx_EvalSurface(xFlat, uv2, 1, q), 1);
        EXPECT_NEAR(q[1], p[1], 1e-5);
        EXPECT_NEAR(q[2], p[2], 1e-5);
    }
}

TEST_F(IntPointSolvers, ThreeSurfaces) {
    struct Case {
        double offsets[3];
        double x, z;
    } cases[] = {
        {{0, 0, 0}, 0.5, 1.0},
        {{0, 0.2, 0}, 0.7, 1.0},
        {{0, 0, 0.25}, 0.5, 1.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offsets[1] << " " << c.offsets[2]);
        double uv1[2] = {0.5, 0.5}, uv2[2] = {0.5, 0.5}, uv3[2] = {0.5, 0.5}, p[3] = {0, 0, 0};
        ASSERT_EQ(kx_IntPointSurfSurfSurf(sphere, xFlat, zFlat, c.offsets, tol, uv1, uv2, uv3, p), 0);
        expectPoint(p, c.x, std::sqrt(2.25 - c.x * c.x - c.z * c.z), c.z);
    }
    // Three flat surfaces through one upright line: their normals lie in
    // the horizontal plane and the system is singular.
    const double none[3] = {0, 0, 0};
    double uv1[2] = {0.5, 0.5}, uv2[2] = {0.5, 0.5}, uv3[2] = {0.5, 0.5}, p[3];
    EXPECT_EQ(kx_IntPointSurfSurfSurf(xFlat, yFlat, slant, none, tol, uv1, uv2, uv3, p), 5);
}

TEST_F(IntPointSolvers, TwoPlanesAndASurface) {
    const double xPlane[6] = {0.5, 0, 0, 1, 0, 0}, zPlane[6] = {0, 0, 1, 0, 0, 1};
    const double none[3] = {0, 0, 0};
    double uv[2] = {0.5, 0.5}, p[3];
    ASSERT_EQ(kx_IntPointPlanePlaneSurf(xPlane, zPlane, sphere, none, uv, tol, p), 0);
    expectPoint(p, 0.5, 1.0, 1.0);
    const double parallel[6] = {0, 0, 2, 0, 0, 1};
    EXPECT_EQ(kx_IntPointPlanePlaneSurf(zPlane, parallel, sphere, none, uv, tol, p), 1);
}

// The IntPoint object in millimetres: two tilted planes through the line
// from (500, 600, 0) along (100, 200, 1000) meet the sphere octant of
// radius 3000 where the line does (numpy: the positive root of
// |p0 + s d| = R); an offset of the sphere moves the point along the line to
// the sphere of radius 3500, whichever support place the sphere takes. The
// sphere picked from an object list through an LSObject gives the same point;
// a pick of the wrong class, of index 0.4 or past the list's end gives the
// object the pick's own code (163, 145, 151).
TEST_F(IntPointSolvers, ObjectOfTiltedPlanesAndAnOffsetSphereAlsoThroughAPick) {
    kx_OBJ ball = sb->sphereOctant(3000, 8);
    auto pt = [&](const char *n, double x, double y, double z) { return kxtest::point(model, n, x, y, z); };
    kx_OBJ A = kxtest::build(model, "PA", "Plane3",
                             {pt("a0", 500, 600, 0), pt("a1", 600, 800, 1000), pt("a2", 1500, 600, 0)});
    kx_OBJ B = kxtest::build(model, "PB", "Plane3",
                             {pt("b0", 500, 600, 0), pt("b1", 600, 800, 1000), pt("b2", 500, 1600, 0)});
    kx_OBJ line = kxtest::build(model, "LN", "Line", {kx_DEFAULTOBJECT, pt("l0", 0, 0, 0), pt("l1", 1, 0, 0)}, {8, 1});
    kx_OBJ list = kxtest::build(model, "OL", "ObjectList", {line, ball}, {}, {2});
    auto pick = [&](const char *n, double index) { return kxtest::build(model, n, "LSObject", {list, index}); };
    const double onR[3] = {766.94711125, 1133.89422251, 2669.47111254};
    const double on3500[3] = {817.15510182, 1234.31020363, 3171.55101816};
    struct Case {
        const char *what;
        std::vector<kxtest::Arg> args;
        const double *want;
        int error;
    } cases[] = {
        {"sphere last", {A, B, ball, 0.0, 0.0, 0.0}, onR, 0},
        {"sphere offset", {A, B, ball, 0.0, 0.0, 500.0}, on3500, 0},
        {"sphere first, offset", {ball, A, B, 500.0, 0.0, 0.0}, on3500, 0},
        {"sphere picked at 2.4", {A, B, pick("K24", 2.4), 0.0, 0.0, 0.0}, onR, 0},
        {"sphere picked, offset", {pick("K2", 2.0), B, A, 500.0, 0.0, 0.0}, on3500, 0},
        {"a curve picked", {A, B, pick("K1", 1.0), 0.0, 0.0, 0.0}, nullptr, 163},
        {"index 0.4", {A, B, pick("K04", 0.4), 0.0, 0.0, 0.0}, nullptr, 145},
        {"index 2.5", {A, B, pick("K25", 2.5), 0.0, 0.0, 0.0}, nullptr, 151},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ ip = kxtest::build(model, ("I" + std::to_string(n++)).c_str(), "IntPoint", c.args);
        ASSERT_NE(ip, nullptr);
        double p[3] = {0, 0, 0};
        const int ok = kx_EvalPoint(ip, p);
        if (!c.want) {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(kx_GetObjectError(ip), c.error);
            continue;
        }
        ASSERT_EQ(ok, 1) << kx_GetObjectError(ip);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], c.want[k], 3e-3); // 1e-6 of the model's size
    }
    kx_OBJ bad = pick("K0", 0.4), past = pick("K3", 2.5);
    EXPECT_EQ(kx_ForceValidTable(bad), 0);
    EXPECT_EQ(kx_GetObjectError(bad), 145);
    EXPECT_EQ(kx_ForceValidTable(past), 0);
    EXPECT_EQ(kx_GetObjectError(past), 151);
}

// A magnet stands for its host surface: with that surface beside it the
// supports are the same surface twice.
TEST_F(IntPointSolvers, AMagnetAndItsHostSurfaceAreDuplicateSupports) {
    kx_OBJ m = kxtest::build(model, "M", "AbsMagnet", {xFlat, 0.25, 0.75});
    kx_OBJ ip = kxtest::build(model, "IM", "IntPoint", {xFlat, sphere, m, 0.0, 0.0, 0.0});
    ASSERT_NE(ip, nullptr);
    double p[3];
    EXPECT_EQ(kx_EvalPoint(ip, p), 0);
    EXPECT_EQ(kx_GetObjectError(ip), 136);
}

// A sphere octant whose orientation flag is set has its normal inwards: an
// offset follows that normal, so it moves the point towards the centre in
// every solver. Radius 1.5 reversed with offset 0.2 is the sphere of radius
// 1.3, met by x = 0.5 and z = 1 at y = sqrt(0.44); in millimetres, radius
// 3000 reversed with offset 500 is met by the tilted planes' line on the
// sphere of radius 2500 (numpy: the positive root of |p0 + s d| = 2500).
TEST_F(IntPointSolvers, OffsetFollowsTheNormalOfAReversedSurface) {
    kx_OBJ inward = sb->sphereOctant(1.5, 16);
    ASSERT_EQ(kx_SetObjectOrient(inward, 1), 1);
    ASSERT_EQ(kx_ForceValidTable(inward), 1);
    const double y = std::sqrt(0.44);
    const double plane[6] = {0, 0, 1, 0, 0, 1};
    {
        const double off[3] = {0, 0.2, 0};
        double uv1[2] = {0.5, 0.5}, uv2[2] = {0.5, 0.5}, p[3] = {0, 0, 0};
        ASSERT_EQ(kx_IntPointPlaneSurfSurf(plane, inward, xFlat, off, tol, uv1, uv2, p), 0);
        expectPoint(p, 0.5, y, 1.0);
    }
    {
        const double off[3] = {0.2, 0, 0};
        double uv1[2] = {0.5, 0.5}, uv2[2] = {0.5, 0.5}, uv3[2] = {0.5, 0.5}, p[3] = {0, 0, 0};
        ASSERT_EQ(kx_IntPointSurfSurfSurf(inward, xFlat, zFlat, off, tol, uv1, uv2, uv3, p), 0);
        expectPoint(p, 0.5, y, 1.0);
    }
    {
        const double xPlane[6] = {0.5, 0, 0, 1, 0, 0}, off[3] = {0, 0, 0.2};
        double uv[2] = {0.5, 0.5}, p[3] = {0, 0, 0};
        ASSERT_EQ(kx_IntPointPlanePlaneSurf(xPlane, plane, inward, off, uv, tol, p), 0);
        expectPoint(p, 0.5, y, 1.0);
    }
    kx_OBJ ball = sb->sphereOctant(3000, 8);
    ASSERT_EQ(kx_SetObjectOrient(ball, 1), 1);
    auto pt = [&](const char *n, double x, double yy, double z) { return kxtest::point(model, n, x, yy, z); };
    kx_OBJ A = kxtest::build(model, "RA", "Plane3",
                             {pt("r0", 500, 600, 0), pt("r1", 600, 800, 1000), pt("r2", 1500, 600, 0)});
    kx_OBJ B = kxtest::build(model, "RB", "Plane3",
                             {pt("s0", 500, 600, 0), pt("s1", 600, 800, 1000), pt("s2", 500, 1600, 0)});
    const double on2500[3] = {716.13777700650, 1032.27555401301, 2161.37777006504};
    const std::vector<kxtest::Arg> orders[] = {{A, B, ball, 0.0, 0.0, 500.0}, {ball, A, B, 500.0, 0.0, 0.0}};
    int n = 0;
    for (const auto &args : orders) {
        kx_OBJ ip = kxtest::build(model, ("IR" + std::to_string(n++)).c_str(), "IntPoint", args);
        ASSERT_NE(ip, nullptr);
        double p[3] = {0, 0, 0};
        ASSERT_EQ(kx_EvalPoint(ip, p), 1) << kx_GetObjectError(ip);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], on2500[k], 3e-3) << n << " " << k;
    }
}

// A solution on the edge of a surface's parameter square: the flat x = 0.5
// spans y from -2 and the flat y = -2 meets it there, at u = 0 of the first.
TEST_F(IntPointSolvers, SolutionOnTheEdgeOfASurface) {
    kx_OBJ edgeFlat = sb->bsurf({{-2, -2, -2}, {2, -2, -2}, {-2, -2, 2}, {2, -2, 2}}, 2, 1, 1);
    ASSERT_EQ(kx_ForceValidTable(edgeFlat), 1);
    const double plane[6] = {0, 0, 1, 0, 0, 1}, none[3] = {0, 0, 0}, off[3] = {0, 0.25, 0};
    for (const double *o : {none, off}) {
        double uv1[2] = {0.5, 0.5}, uv2[2] = {0.5, 0.5}, p[3] = {0, 0, 0};
        ASSERT_EQ(kx_IntPointPlaneSurfSurf(plane, xFlat, edgeFlat, o, tol, uv1, uv2, p), 0);
        expectPoint(p, 0.5 + o[1], -2, 1);
        double uv3[2] = {0.5, 0.5};
        const double o3[3] = {o[1], 0, 0};
        uv1[0] = uv1[1] = uv2[0] = uv2[1] = 0.5;
        ASSERT_EQ(kx_IntPointSurfSurfSurf(xFlat, edgeFlat, zFlat, o3, tol, uv1, uv2, uv3, p), 0);
        expectPoint(p, 0.5 + o[1], -2, 1);
    }
}

} // namespace
