// Contours objects: planar cuts and the coordinates of their levels.
#include <gtest/gtest.h>

#include <string>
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

// The axis test allows 1e-6 in each of the normal's other two components: a
// plane leaning 2e-5 away from x is no x station, one leaning 5e-7 is. And a
// straight curve of any type along z carries z levels: a cubic whose control
// points crowd towards its ends, so that z is no linear function of the
// parameter and the levels fall between table nodes.
TEST_F(ContourQueries, AxisToleranceAndStraightCurvesOfAnyType) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s = sb.plane(0, 0, 4, 4, 0, 4);
    kx_OBJ o = point(model, "O", 3, 0, 0);
    struct Lean {
        double s;
        int axis;
    };
    int n = 0;
    for (const Lean &c : {Lean{2e-5, 0}, Lean{5e-7, 1}, Lean{-2e-5, 0}, Lean{0, 1}}) {
        SCOPED_TRACE(c.s);
        const std::string k = std::to_string(n++);
        // Frame x axis along (s, 0, 1), y axis +y: the normal (-1, 0, s).
        kx_OBJ f = build(
            model, ("F" + k).c_str(), "Frame3",
            {o, point(model, ("X" + k).c_str(), 3 + c.s, 0, 1), point(model, ("Y" + k).c_str(), 3, 1, 0)});
        double pt[3], nrm[3];
        ASSERT_EQ(kx_EvalPlane(f, pt, nrm), 1);
        ASSERT_NEAR(nrm[2] / -nrm[0], c.s, 1e-15);
        kx_OBJ cut = contours("Contours", {f}, 0.0, 1.0, s);
        EXPECT_EQ(kx_IsContourXYZ(cut), c.axis);
        double x = -1;
        EXPECT_EQ(kx_GetContourXYZ(cut, 1, &x), c.axis);
        if (c.axis) EXPECT_NEAR(x, 2, 1e-9);
    }

    // A flat surface normal to z is no plane: no planar cut, and no axis.
    kx_OBJ flat = sb.plane(0, 0, 1, 1, 2);
    kx_OBJ byFlat = contours("Contours", {flat}, 0.0, 1.0, s);
    EXPECT_EQ(kx_IsContourPlanarCut(byFlat), 0);
    EXPECT_EQ(kx_IsContourXYZ(byFlat), 0);
    double zf = -1;
    EXPECT_EQ(kx_GetContourXYZ(byFlat, 1, &zf), 0);

    const double zs[4] = {0, 0.5, 2.5, 3};
    kx_OBJ cps[4];
    for (int i = 0; i < 4; ++i)
        cps[i] = point(model, ("C" + std::to_string(i)).c_str(), 1, 2, zs[i]);
    kx_OBJ cubic =
        build(model, "CU", "BCurve", {kx_DEFAULTOBJECT, cps[0], cps[1], cps[2], cps[3]}, {8, 1, 3}, {4});
    ASSERT_NE(cubic, nullptr);
    kx_OBJ cv = contours("CvContours", {cubic}, 0.05, 0.1, s);
    EXPECT_EQ(kx_IsContourPlanarCut(cv), 1);
    EXPECT_EQ(kx_IsContourXYZ(cv), 3);
    for (int k : {0, 3, 7}) {
        const double t = 0.05 + 0.1 * k;
        // The Bezier form of the heights.
        const double z = zs[1] * 3 * t * (1 - t) * (1 - t) + zs[2] * 3 * t * t * (1 - t) + zs[3] * t * t * t;
        double got = -1;
        ASSERT_EQ(kx_GetContourXYZ(cv, k, &got), 3) << k;
        EXPECT_NEAR(got, z, 1e-12) << k;
    }
    // The same control points with the middle ones moved off the line by
    // 1e-3: no longer straight.
    kx_OBJ off = point(model, "OFF", 1.001, 2, 0.5);
    kx_OBJ bent =
        build(model, "CB", "BCurve", {kx_DEFAULTOBJECT, cps[0], off, cps[2], cps[3]}, {8, 1, 3}, {4});
    EXPECT_EQ(kx_IsContourXYZ(contours("CvContours", {bent}, 0.05, 0.1, s)), 0);
    // A closed curve has a chord of zero length: no axis.
    kx_OBJ loop = build(model, "CL", "BCurve", {kx_DEFAULTOBJECT, cps[0], cps[1], cps[0]}, {8, 1, 1}, {3});
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(kx_IsContourXYZ(contours("CvContours", {loop}, 0.05, 0.1, s)), 0);
}

} // namespace
