// Contours objects: planar cuts and the coordinates of their levels.
#include <gtest/gtest.h>

#include <vector>

#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class ContourQueries : public kxtest::KernelTest {
protected:
    kx_OBJ contours(const char *type, std::vector<kxtest::Arg> lead, double a, double d, kx_OBJ surface) {
        std::vector<kxtest::Arg> args = lead;
        args.emplace_back(a);
        args.emplace_back(d);
        args.emplace_back(surface);
        return build(model, kx_MakeTempName(model), type, args, {0, 4}, {1});
    }
};

TEST_F(ContourQueries, PlanarCutsAndLevelCoordinates) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s = sb.plane(0, 0, 4, 4, 0, 4);
    double x = 0;
    kx_OBJ xc = contours("XContours", {}, 2.0, 0.5, s);
    EXPECT_EQ(kx_IsContourPlanarCut(xc), 1);
    ASSERT_EQ(kx_GetContourXYZ(xc, 4, &x), 1);
    EXPECT_EQ(x, 4.0);
    kx_OBJ zc = contours("ZContours", {}, 0.0, 1.0, s);
    ASSERT_EQ(kx_GetContourXYZ(zc, 2, &x), 3);
    EXPECT_EQ(x, 2.0);

    // A plane normal to -x at x = 3: level 1 lies at x = 2.
    // Frame x axis +z, xy plane through +y: its z axis (the normal) is -x.
    kx_OBJ o = point(model, "O", 3, 0, 0);
    kx_OBJ f = build(model, "PF", "Frame3", {o, point(model, "Z2", 3, 0, 1), point(model, "Y2", 3, 1, 0)});
    kx_OBJ c = contours("Contours", {f}, 0.0, 1.0, s);
    double pt[3], nrm[3];
    ASSERT_EQ(kx_EvalPlane(f, pt, nrm), 1);
    ASSERT_NEAR(nrm[0], -1, 1e-15);
    EXPECT_EQ(kx_IsContourPlanarCut(c), 1);
    ASSERT_EQ(kx_GetContourXYZ(c, 1, &x), 1);
    EXPECT_NEAR(x, 2, 1e-12);

    // The axis of the cuts: each by its own rule, a tilted plane none.
    EXPECT_EQ(kx_IsContourXYZ(xc), 1);
    EXPECT_EQ(kx_IsContourXYZ(zc), 3);
    EXPECT_EQ(kx_IsContourXYZ(c), 1);
    kx_OBJ tf = build(model, "TF", "Frame3", {o, point(model, "Z3", 3, 1, 1), point(model, "Y3", 4, 0, 0)});
    EXPECT_EQ(kx_IsContourXYZ(contours("Contours", {tf}, 0.0, 1.0, s)), 0);
    // Along a straight curve parallel to z the levels are the heights of
    // its points; along a bent one there is no axis.
    kx_OBJ up = build(model, "UP", "Line",
                      {kx_DEFAULTOBJECT, point(model, "U0", 1, 1, 0), point(model, "U1", 1, 1, 4)}, {4, 1});
    kx_OBJ cv = contours("CvContours", {up}, 0.0, 0.25, s);
    EXPECT_EQ(kx_IsContourXYZ(cv), 3);
    ASSERT_EQ(kx_GetContourXYZ(cv, 3, &x), 3);
    EXPECT_NEAR(x, 3, 1e-12);
    kx_OBJ bent = build(model, "BENT", "Arc",
                        {kx_DEFAULTOBJECT, point(model, "A0", 0, 0, 0), point(model, "A1", 1, 0, 1),
                         point(model, "A2", 0, 0, 2)},
                        {8, 1, 1});
    EXPECT_EQ(kx_IsContourXYZ(contours("CvContours", {bent}, 0.0, 0.25, s)), 0);

    // Spheres about a point are no planar cut and have no axis.
    kx_OBJ ball = contours("Contours", {point(model, "C")}, 1.0, 1.0, s);
    EXPECT_EQ(kx_IsContourPlanarCut(ball), 0);
    EXPECT_EQ(kx_GetContourXYZ(ball, 1, &x), 0);
    EXPECT_EQ(kx_GetContourXYZ(s, 1, &x), 0);
}

} // namespace
