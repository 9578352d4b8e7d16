// Shape tests of surfaces, curves and graphs, the rotation identity test and
// the local frames at beads and magnets.
#include <gtest/gtest.h>

#include <cmath>

#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class ShapeTests : public kxtest::KernelTest {};

TEST_F(ShapeTests, RuledPlanarAndBilinearSurfaces) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ flat = sb.plane(0, 0, 2, 1, 3);
    EXPECT_EQ(kx_IsRuledSurface(flat, 1e-9), 3);
    // A cylinder quarter: straight along its axis (v) only.
    EXPECT_EQ(kx_IsRuledSurface(sb.cylinderQuarter(1, 2), 1e-9), 2);
    EXPECT_EQ(kx_IsRuledSurface(sb.sphereOctant(1), 1e-9), 0);
    kx_OBJ l1 = build(model, "L1", "Line", {kx_DEFAULTOBJECT, point(model, "a"), point(model, "b", 1)}, {4, 1});
    kx_OBJ ruled = build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, l1, l1}, {1, 1, 1, 1, 1});
    EXPECT_EQ(kx_IsRuledSurface(ruled, 1e-9), 2);
    EXPECT_EQ(kx_IsRuledSurface(l1, 1e-9), -1);

    // A flat skew quadrilateral is bilinear; a twisted one is not.
    double c00[3], cu[3], cv[3], cuv[3];
    kx_OBJ quad = sb.bsurf({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {3, 2, 0}}, 2, 1, 1);
    EXPECT_EQ(kx_IsSurfPlaneBilinear(quad, 1e-9, c00, cu, cv, cuv), 1);
    EXPECT_EQ(cuv[0], 3.0);
    kx_OBJ twisted = sb.bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5}}, 2, 1, 1);
    EXPECT_EQ(kx_IsSurfPlaneBilinear(twisted, 1e-9, c00, cu, cv, cuv), 0);
    EXPECT_EQ(cuv[2], 0.5) << "corners are copied out in any case";

    // Magnet normal and the nearest table node.
    kx_OBJ m = build(model, "M", "AbsMagnet", {flat, 0.25, 0.5});
    double p[3], n[3];
    ASSERT_EQ(kx_GetUnitNormalAtMagnet(m, p, n), 1);
    EXPECT_NEAR(p[0], 0.5, 1e-12);
    EXPECT_NEAR(std::fabs(n[2]), 1, 1e-12);
    const double q[3] = {1.26, 0.49, 7};
    double xyz[3];
    ASSERT_EQ(kx_ClosestPtInSurfTable(q, flat, nullptr, xyz), 1);
    EXPECT_NEAR(xyz[0], 1.25, 1e-12);
    EXPECT_NEAR(xyz[1], 0.5, 1e-12);
}

TEST_F(ShapeTests, CurvesGraphsBeadsAndRotations) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ planar = build(model, "PC", "Arc", {d, point(model, "a", 0, 0, 1), point(model, "b", 1, 1, 1),
                                               point(model, "c", 2, 0, 1)}, {16, 2, 1});
    double p[3], n[3];
    ASSERT_EQ(kx_IsCurveObjectPlanar(planar, 1e-9, p, n), 1);
    EXPECT_NEAR(std::fabs(n[2]), 1, 1e-12);
    kx_OBJ axis = build(model, "AX", "Line", {d, point(model, "o"), point(model, "z", 0, 0, 1)}, {8, 1});
    kx_OBJ helix = build(model, "H", "Helix", {d, point(model, "hp", 1), axis, 0.3, 300.0}, {16, 2});
    EXPECT_EQ(kx_IsCurveObjectPlanar(helix, 1e-6, p, n), 0);

    double range[2];
    EXPECT_EQ(kx_IsGraphLinear(d, 0, range), 1);
    EXPECT_EQ(range[1], 1.0);
    kx_OBJ straight = build(model, "G1", "BGraph", {0.2, 0.5, 0.8}, {2}, {3});
    kx_OBJ kinked = build(model, "G2", "BGraph", {0.0, 1.0, 0.0}, {1}, {3});
    ASSERT_EQ(kx_IsGraphLinear(straight, 1e-9, range), 1);
    EXPECT_NEAR(range[0], 0.2, 1e-12);
    EXPECT_NEAR(range[1], 0.8, 1e-12);
    EXPECT_EQ(kx_IsGraphLinear(kinked, 1e-9, range), 0);

    kx_OBJ bead = build(model, "B", "AbsBead", {axis, 0.25});
    double t[3];
    ASSERT_EQ(kx_GetTangentAtBead(bead, p, t), 1);
    EXPECT_NEAR(p[2], 0.25, 1e-12);
    EXPECT_NEAR(t[2], 1, 1e-12);

    double m[3][3] = {{1, 1e-9, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(kx_IsRotMxIdentity(m, 1e-6), 1);
    m[2][1] = 2e-6;
    EXPECT_EQ(kx_IsRotMxIdentity(m, 1e-6), 0);
}

} // namespace
