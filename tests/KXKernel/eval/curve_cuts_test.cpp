// Curves cut by cutting surfaces: a flat cutting surface cuts where the
// plane it lies in does, a curved one where its distance vanishes, and a
// start far from the crossing is found again from the curve's table.
#include <gtest/gtest.h>

#include <cmath>

#include "kxkernel/curves.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

using CurveCuts = kxtest::KernelTest;

TEST_F(CurveCuts, CuttingSurfacesFlatAndCurved) {
    kxtest::SurfaceBuilder sb(model);
    // The half circle about (1, 0, 0) in z = 0.
    kx_OBJ arc = build(model, "ARC", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "A", 0, 0, 0), point(model, "B", 1, 1, 0),
                        point(model, "C", 2, 0, 0)},
                       {8, 1, 1});
    // The plane x = 1.5 as a patch, and as a plane record.
    kx_OBJ wall = sb.bsurf({{1.5, -2, -1}, {1.5, 2, -1}, {1.5, -2, 1}, {1.5, 2, 1}}, 2, 1, 1, 4);
    // The cut itself sees the patch is flat (the record made by the caller,
    // not turned into a plane beforehand).
    ImplicitSurface flat{{0, 0, 0}, {0, 0, 0}, -3, wall}, plane{{1, 0, 0}, {1.5, 0, 0}, 0, nullptr};
    double t1 = 0.8, t2 = 0.8, p1[3], p2[3];
    kx_OBJ failed = nullptr;
    ASSERT_EQ(kx_CurveXCut(arc, &flat, 0.0, &t1, p1, &failed), 0);
    ASSERT_EQ(kx_CurveXCut(arc, &plane, 0.0, &t2, p2, &failed), 0);
    EXPECT_NEAR(t1, t2, 1e-9);
    EXPECT_NEAR(p1[0], 1.5, 1e-6);
    EXPECT_NEAR(p1[1], std::sqrt(0.75), 1e-6);
    // A line across the quarter cylinder of radius 2 about the z axis meets
    // it at distance 2 from the axis: t = 2 / (3 sqrt 2).
    kx_OBJ cyl = sb.cylinderQuarter(2, 3, 16);
    ImplicitSurface round{};
    ASSERT_EQ(kx_MakeImplicitSurface(cyl, &round), 0);
    kx_OBJ line = build(model, "L", "Line",
                        {kx_DEFAULTOBJECT, point(model, "L0", 0, 0, 1), point(model, "L1", 3, 3, 1)}, {4, 1});
    double t = 0.6, p[3];
    ASSERT_EQ(kx_CurveXCut(line, &round, 0.0, &t, p, &failed), 0);
    EXPECT_NEAR(t, 2 / (3 * std::sqrt(2.0)), 1e-6);
    EXPECT_NEAR(std::hypot(p[0], p[1]), 2, 1e-6);
    EXPECT_NEAR(p[2], 1, 1e-12);
}

} // namespace
