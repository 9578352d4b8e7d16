// The intersection-point solvers of a plane with two surfaces and of three
// surfaces, against closed forms: the sphere of radius 1.5 about the origin
// (an exact octant) with the flat surfaces x = 0.5 and z = 1 meets them at
// (0.5, 1, 1); offsets move each plane or surface along its normal. Three
// surfaces whose normals lie in one plane make a singular system.
#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
