// Blend solids: six faces of a box in scrambled order and directions
// reproduce the box's trilinear interior at any parameters asked for; a
// curved face is interpolated on its side; a wrong support count is
// refused.
#include <gtest/gtest.h>

#include "derived/developables_support.h"
#include "support/surface_builders.h"

namespace {

using devtest::P3;
using kxtest::build;

class BlendSolids : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    // A bilinear face through S(0,0), S(1,0), S(0,1), S(1,1).
    kx_OBJ face(const P3 &a, const P3 &b, const P3 &c, const P3 &d) {
        return sb->bsurf({{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}, {d[0], d[1], d[2]}}, 2,
                         1, 1);
    }
    // The faces of the box [0, 1] x [0, 2] x [0, 3]: the bottom first with
    // (s, t) along (x, y), the others in scrambled order, some reversed or
    // transposed.
    std::vector<kxtest::Arg> boxFaces() {
        return {
            face({0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 0}), // z = 0
            face({1, 2, 3}, {0, 2, 3}, {1, 2, 0}, {0, 2, 0}), // y = 2, both reversed
            face({1, 2, 0}, {1, 0, 0}, {1, 2, 3}, {1, 0, 3}), // x = 1, s reversed
            face({0, 2, 3}, {0, 0, 3}, {1, 2, 3}, {1, 0, 3}), // z = 3, transposed and reversed
            face({0, 0, 0}, {0, 0, 3}, {1, 0, 0}, {1, 0, 3}), // y = 0, transposed
            face({0, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 2, 3}), // x = 0
        };
    }
    // The box's top z = 3 with a bulge to z = 4 over its middle
    // (a biquadratic net, its middle control point at z = 4).
    kx_OBJ bulgingTop() {
        return sb->bsurf({{0, 2, 3},
                          {0, 1, 3},
                          {0, 0, 3},
                          {0.5, 2, 3},
                          {0.5, 1, 4},
                          {0.5, 0, 3},
                          {1, 2, 3},
                          {1, 1, 3},
                          {1, 0, 3}},
                         3, 2, 2);
    }
    kx_OBJ blend(const char *name, std::vector<kxtest::Arg> faces) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
        args.insert(args.end(), faces.begin(), faces.end());
        return build(model, name, "BlendSolid", args, {4, 1, 4, 1, 4, 1, 0}, {int32_t(faces.size())});
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(BlendSolids, ScrambledBoxFacesGiveTheTrilinearBox) {
    kx_OBJ s = blend("BL", boxFaces());
    ASSERT_NE(s, nullptr);
    // Lists that are not the uniform i/n of table building: the faces are
    // evaluated at these values.
    const std::vector<double> us = {0.1, 0.37, 0.9}, vs = {0, 0.55, 0.8, 1}, ws = {0.05, 0.5};
    const auto got = devtest::solidWith(kx_EvalBlendSolid, s, us, vs, ws);
    ASSERT_FALSE(got.empty()) << kx_GetObjectError(s);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            for (size_t k = 0; k < ws.size(); ++k)
                EXPECT_LT(devtest::dist(got[i][j][k], P3{us[i], 2 * vs[j], 3 * ws[k]}), 1e-12)
                    << us[i] << " " << vs[j] << " " << ws[k];
    ASSERT_EQ(devtest::tableError(s), 0);
    double p[3];
    ASSERT_EQ(kx_SolidPt(s, 0.5, 0.5, 0.5, p), 1);
    EXPECT_NEAR(p[0], 0.5, 1e-12);
    EXPECT_NEAR(p[1], 1.0, 1e-12);
    EXPECT_NEAR(p[2], 1.5, 1e-12);
}

// The same box with every face drawn the plain way (the top along x and y
// like the bottom, so its orientation code is 0).
TEST_F(BlendSolids, PlainBoxFacesGiveTheTrilinearBox) {
    kx_OBJ s = blend("BP", {
                               face({0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 0}), // z = 0
                               face({0, 0, 3}, {1, 0, 3}, {0, 2, 3}, {1, 2, 3}), // z = 3
                               face({0, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 2, 3}), // x = 0
                               face({1, 0, 0}, {1, 2, 0}, {1, 0, 3}, {1, 2, 3}), // x = 1
                               face({0, 0, 0}, {0, 0, 3}, {1, 0, 0}, {1, 0, 3}), // y = 0
                               face({0, 2, 0}, {0, 2, 3}, {1, 2, 0}, {1, 2, 3}), // y = 2
                           });
    ASSERT_NE(s, nullptr);
    const std::vector<double> t = {0, 0.25, 0.5, 0.75, 1};
    const auto got = devtest::solidWith(kx_EvalBlendSolid, s, t, t, t);
    ASSERT_FALSE(got.empty()) << kx_GetObjectError(s);
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            for (size_t k = 0; k < t.size(); ++k)
                EXPECT_LT(devtest::dist(got[i][j][k], P3{t[i], 2 * t[j], 3 * t[k]}), 1e-12)
                    << t[i] << " " << t[j] << " " << t[k];
}

TEST_F(BlendSolids, CurvedFaceIsInterpolated) {
    // The top of the box bulges: the solid's w = 1 face is that surface
    // and its w = 0 face the flat bottom, whatever lies between.
    std::vector<kxtest::Arg> faces = boxFaces();
    faces[3] = bulgingTop();
    kx_OBJ s = blend("BC", faces);
    ASSERT_NE(s, nullptr);
    const std::vector<double> t = {0, 0.25, 0.5, 1};
    const auto got = devtest::solidWith(kx_EvalBlendSolid, s, t, t, {0.0, 1.0});
    ASSERT_FALSE(got.empty());
    // The top surface at (x, y): s = 1 - y/2, t = x.
    const auto top = devtest::surfaceWith(devtest::dispatchSurface, faces[3].obj, {1.0, 0.75, 0.5, 0.0}, t);
    ASSERT_FALSE(top.empty());
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j) {
            EXPECT_LT(devtest::dist(got[i][j][0], P3{t[i], 2 * t[j], 0}), 1e-12);
            EXPECT_LT(devtest::dist(got[i][j][1], top[j][i]), 1e-9);
        }
}

// A quarter of a thick-walled cylinder in millimetres (radii 1000 and 2000,
// height 2000), its six faces curved and flat, some drawn reversed: the
// solid is linear across the wall, so the Boolean sum reproduces the ruled
// solid between the two cylinder faces at every node.
TEST_F(BlendSolids, CurvedWallOfACylinderIsTheRuledSolid) {
    const double w = std::sqrt(0.5);
    kx_OBJ in = sb->cylinderQuarter(1000, 2000, 8), out = sb->cylinderQuarter(2000, 2000, 8);
    kx_OBJ start = face({1000, 0, 0}, {2000, 0, 0}, {1000, 0, 2000}, {2000, 0, 2000});
    kx_OBJ end = face({0, 2000, 2000}, {0, 1000, 2000}, {0, 2000, 0}, {0, 1000, 0});
    // The flat ends: rational quarter annuli, the upper one from outside in.
    auto annulus = [&](double z, double r0, double r1) {
        kxtest::Net p;
        std::vector<double> ws;
        for (double r : {r0, r1}) {
            p.push_back({r, 0, z});
            p.push_back({r, r, z});
            p.push_back({0, r, z});
            ws.insert(ws.end(), {1.0, w, 1.0});
        }
        return sb->nurbsurf(p, ws, 3, 2, 1);
    };
    kx_OBJ s = blend("BW", {in, annulus(2000, 2000, 1000), start, out, end, annulus(0, 1000, 2000)});
    kx_OBJ ruled = build(model, "RW", "RuledSolid", {kx_DEFAULTOBJECT, in, out}, {4, 1, 4, 1, 4, 1, 0});
    ASSERT_TRUE(s && ruled);
    const std::vector<double> t = {0, 0.25, 0.5, 0.75, 1};
    const auto got = devtest::solidWith(kx_EvalBlendSolid, s, t, t, t);
    const auto want = devtest::solidWith(kx_EvalRuledSolid, ruled, t, t, t);
    ASSERT_FALSE(got.empty()) << kx_GetObjectError(s);
    ASSERT_FALSE(want.empty());
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            for (size_t k = 0; k < t.size(); ++k)
                EXPECT_LT(devtest::dist(got[i][j][k], want[i][j][k]), 1e-9) << i << " " << j << " " << k;
}

TEST_F(BlendSolids, SixSurfacesRequired) {
    std::vector<kxtest::Arg> five = boxFaces();
    five.pop_back();
    kx_OBJ s = blend("B5", five);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(devtest::tableError(s), KX_ERR_BLENDSOLID_SURFACE_COUNT);
}

// The bulging top of the box with a graph on w: the side faces are linear
// in w, so the Boolean sum is z = 3 w + g(w) (top(x, y) - 3), the bulge
// carried in by the graph's value (the quadratic g(w) = 0.6 w + 0.4 w^2 of
// the values 0, 0.3, 1) and not by w itself.
TEST_F(BlendSolids, GraphOnWShapesTheBlendOfACurvedTop) {
    std::vector<kxtest::Arg> faces = boxFaces();
    faces[3] = bulgingTop();
    kx_OBJ g = build(model, "GW", "BGraph", {0.0, 0.3, 1.0}, {2}, {3});
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, g};
    args.insert(args.end(), faces.begin(), faces.end());
    kx_OBJ s = build(model, "BG", "BlendSolid", args, {4, 1, 4, 1, 4, 1, 0}, {6});
    ASSERT_NE(s, nullptr);
    const std::vector<double> t = {0, 0.25, 0.5, 1}, ws = {0.25, 0.5, 0.75};
    const auto got = devtest::solidWith(kx_EvalBlendSolid, s, t, t, ws);
    ASSERT_FALSE(got.empty()) << kx_GetObjectError(s);
    const auto top = devtest::surfaceWith(devtest::dispatchSurface, faces[3].obj, {1.0, 0.75, 0.5, 0.0}, t);
    ASSERT_FALSE(top.empty());
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = 0; j < t.size(); ++j)
            for (size_t k = 0; k < ws.size(); ++k) {
                const double w = ws[k], gw = 0.6 * w + 0.4 * w * w;
                const P3 want{t[i], 2 * t[j], 3 * w + gw * (top[j][i][2] - 3)};
                EXPECT_LT(devtest::dist(got[i][j][k], want), 1e-9) << i << " " << j << " " << k;
            }
}

} // namespace
