// Frames: orthonormal axes, Euler and roll-pitch-yaw angles against frames
// turned axis by axis with Rodrigues' formula, the 4 x 4 form, the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/kernel_fixture.h"
#include "support/point_ref.h"

namespace {

using kxtest::build;
using kxtest::Vec3;

class FramesTest : public kxtest::PointFixture {
protected:
    struct Frame {
        double origin[3];
        double axes[9];
    };
    static Frame frameOf(kx_OBJ f) {
        Frame r{};
        EXPECT_EQ(kx_EvalFrame(f, r.origin, r.axes), 1) << kx_GetObjectError(f);
        return r;
    }
    static void expectOrthonormal(const Frame &f, double handed = 1.0) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double d = 0;
                for (int k = 0; k < 3; ++k)
                    d += f.axes[3 * i + k] * f.axes[3 * j + k];
                EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-14);
            }
        const double *x = f.axes, *y = f.axes + 3, *z = f.axes + 6;
        const double det = x[0] * (y[1] * z[2] - y[2] * z[1]) - x[1] * (y[0] * z[2] - y[2] * z[0]) +
                           x[2] * (y[0] * z[1] - y[1] * z[0]);
        EXPECT_NEAR(det, handed, 1e-14);
    }
    static void expectAxes(const Frame &f, const Vec3 axes[3], double tol = 1e-13) {
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(f.axes[3 * i + k], axes[i][size_t(k)], tol) << "axis " << i;
    }
    // Turns the axes about their own axis `which` (0 x, 1 y, 2 z).
    static void turn(Vec3 axes[3], int which, double degrees) {
        const Vec3 a = axes[which];
        for (int i = 0; i < 3; ++i)
            axes[i] = kxtest::rotateAbout(axes[i], a, degrees);
    }
};

TEST_F(FramesTest, DefaultObjectAndPointsAreWorldAlignedFrames) {
    Frame w = frameOf(kx_DEFAULTOBJECT);
    const Vec3 id[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    expectAxes(w, id, 0.0);
    EXPECT_EQ(w.origin[0], 0.0);
    Frame p = frameOf(kxtest::point(model, "P", 1, 2, 3));
    expectAxes(p, id, 0.0);
    EXPECT_EQ(p.origin[2], 3.0);
}

TEST_F(FramesTest, ThreePointFrame) {
    kx_OBJ o = kxtest::point(model, "O", 1, 1, 1);
    kx_OBJ f = build(model, "F", "Frame3",
                     {o, kxtest::point(model, "X", 3, 3, 1), kxtest::point(model, "Y", 0, 5, 4)});
    Frame r = frameOf(f);
    expectOrthonormal(r);
    const double s = std::sqrt(0.5);
    // y is the part of (-1, 4, 3) normal to x = (s, s, 0): (-2.5, 2.5, 3) normalised.
    const double n = std::sqrt(2.5 * 2.5 * 2 + 9);
    const Vec3 want[3] = {{s, s, 0}, {-2.5 / n, 2.5 / n, 3 / n}, {3 * s / n, -3 * s / n, 5 * s / n}};
    expectAxes(r, want);
    EXPECT_EQ(r.origin[0], 1.0);
    // Coincident and collinear points.
    EXPECT_EQ(evalError(build(model, "E1", "Frame3", {o, o, kxtest::point(model, "a", 0, 5, 4)})), 189);
    EXPECT_EQ(evalError(build(model, "E2", "Frame3", {o, kxtest::point(model, "b", 2, 1, 1), o})), 190);
    EXPECT_EQ(evalError(build(model, "E3", "Frame3",
                              {o, kxtest::point(model, "c", 2, 1, 1), kxtest::point(model, "d", 5, 1, 1)})),
              191);
}

// A third point on the line of the first two up to the rounding of its
// coordinates (an oblique line away from the origin, in metres and in
// millimetres) is on that line: 191, never axes made from the rounding.
TEST_F(FramesTest, ThreePointFrameOnALineUpToRounding) {
    for (double scale : {1.0, 1000.0}) {
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " case " << k);
            const double th = 0.41 + 0.83 * k, ph = 0.7 + 0.29 * k;
            const double d[3] = {std::cos(th) * std::sin(ph), std::sin(th) * std::sin(ph), std::cos(ph)};
            const double o[3] = {scale * (1.3 + 0.2 * k), scale * (-0.7 + 0.1 * k), scale * (2.1 - 0.3 * k)};
            double p[3][3];
            const double s[3] = {0.0, scale * (1.1 + 0.1 * k), scale * (2.9 - 0.2 * k)};
            for (int i = 0; i < 3; ++i)
                for (int c = 0; c < 3; ++c)
                    p[i][c] = o[c] + s[i] * d[c];
            const std::string tag = std::to_string(k) + (scale == 1.0 ? "m" : "mm");
            kx_OBJ f = build(model, ("FL" + tag).c_str(), "Frame3",
                             {kxtest::point(model, ("o" + tag).c_str(), p[0][0], p[0][1], p[0][2]),
                              kxtest::point(model, ("x" + tag).c_str(), p[1][0], p[1][1], p[1][2]),
                              kxtest::point(model, ("y" + tag).c_str(), p[2][0], p[2][1], p[2][2])});
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(evalError(f), 191);
            double axes[9];
            EXPECT_EQ(kx_FrameBy3Pts(p[0], p[1], p[2], axes), 3);
            // A hair off the line, well above the rounding, still makes a frame
            // whose y axis is perpendicular to x.
            const double off[3] = {p[2][0] + 1e-9 * scale * d[1], p[2][1] - 1e-9 * scale * d[0], p[2][2]};
            ASSERT_EQ(kx_FrameBy3Pts(p[0], p[1], off, axes), 0);
            EXPECT_NEAR(axes[0] * axes[3] + axes[1] * axes[4] + axes[2] * axes[5], 0.0, 1e-14);
        }
    }
}

TEST_F(FramesTest, EulerAnglesTurnAboutZThenXThenZ) {
    kx_OBJ o = kxtest::point(model, "O", 1, -2, 0.5);
    // The documented case: (90, 0, 0) on the world frame.
    Frame r0 = frameOf(build(model, "E0", "EulerFrame", {o, kx_DEFAULTOBJECT, 90.0, 0.0, 0.0}));
    const Vec3 want0[3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    expectAxes(r0, want0);
    EXPECT_EQ(r0.origin[1], -2.0);
    // General angles on a tilted base frame.
    kx_OBJ base = build(model, "B", "EulerFrame", {o, kx_DEFAULTOBJECT, 10.0, 20.0, 30.0});
    const double cases[][3] = {{35, -50, 120}, {0, 90, 0}, {-170, 15, 44}, {200, 330, -75}};
    int n = 0;
    for (const auto &a : cases) {
        Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const double t : {10.0, 20.0, 30.0})
            turn(axes, t == 20.0 ? 0 : 2, t);
        turn(axes, 2, a[0]);
        turn(axes, 0, a[1]);
        turn(axes, 2, a[2]);
        char name[16];
        std::snprintf(name, sizeof name, "E%d", ++n);
        Frame r = frameOf(build(model, name, "EulerFrame", {o, base, a[0], a[1], a[2]}));
        expectOrthonormal(r);
        expectAxes(r, axes);
    }
}

TEST_F(FramesTest, RollPitchYawTurnAboutXThenYThenZ) {
    kx_OBJ o = kxtest::point(model, "O", 0, 0, 0);
    const double cases[][3] = {{30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {12, -34, 56}, {-90, 180, 270}};
    int n = 0;
    for (const auto &a : cases) {
        Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        turn(axes, 0, a[0]);
        turn(axes, 1, a[1]);
        turn(axes, 2, a[2]);
        char name[16];
        std::snprintf(name, sizeof name, "R%d", ++n);
        Frame r = frameOf(build(model, name, "RPYFrame", {o, kx_DEFAULTOBJECT, a[0], a[1], a[2]}, {0}));
        expectOrthonormal(r);
        expectAxes(r, axes);
    }
    // The mirror option negates z: a left-handed frame.
    Frame m = frameOf(build(model, "M", "RPYFrame", {o, kx_DEFAULTOBJECT, 0.0, 0.0, 0.0}, {1}));
    const Vec3 want[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    expectAxes(m, want, 0.0);
    expectOrthonormal(m, -1.0);
    // On a turned base frame and away from the origin, mirrored: every
    // component of the turned z axis changes sign.
    kx_OBJ o2 = kxtest::point(model, "O2", 1, -2, 3);
    kx_OBJ base = build(model, "B", "EulerFrame", {o2, kx_DEFAULTOBJECT, 10.0, 20.0, 30.0});
    for (int mirror : {0, 1}) {
        Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const double t : {10.0, 20.0, 30.0})
            turn(axes, t == 20.0 ? 0 : 2, t);
        turn(axes, 0, 12);
        turn(axes, 1, -34);
        turn(axes, 2, 56);
        if (mirror)
            for (double &c : axes[2])
                c = -c;
        Frame r = frameOf(
            build(model, mirror ? "RB1" : "RB0", "RPYFrame",
                  {kxtest::point(model, mirror ? "Q1" : "Q0", 4, 5, -6), base, 12.0, -34.0, 56.0}, {mirror}));
        expectOrthonormal(r, mirror ? -1.0 : 1.0);
        expectAxes(r, axes);
        EXPECT_EQ(r.origin[0], 4.0);
        EXPECT_EQ(r.origin[2], -6.0);
    }
}

TEST_F(FramesTest, FourByFourFormLeavesColumnZero) {
    kx_OBJ f = build(model, "E", "EulerFrame",
                     {kxtest::point(model, "O", 4, 5, 6), kx_DEFAULTOBJECT, 90.0, 0.0, 0.0});
    double out[16];
    for (double &v : out)
        v = -7.0;
    kx_Frame(f, out);
    const double want[16] = {-7, 4, 5, 6, -7, 0, 1, 0, -7, -1, 0, 0, -7, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(out[i], want[i], 1e-15) << i;
    // A failing frame leaves the array alone.
    kx_OBJ o = kxtest::point(model, "a", 0, 0, 0);
    kx_OBJ bad = build(model, "Bad", "Frame3", {o, o, o});
    for (double &v : out)
        v = -7.0;
    kx_Frame(bad, out);
    for (double v : out)
        EXPECT_EQ(v, -7.0);
}

TEST_F(FramesTest, FrameIsDrawnAsItsAxes) {
    kxtest::point(model, "a", 0, 0, 0);
    kxtest::point(model, "b", 10, 0, 0);
    kx_OBJ o = kxtest::point(model, "O", 1, 2, 3);
    kx_UpdateExtents(model);
    kx_OBJ f = build(model, "F", "EulerFrame", {o, kx_DEFAULTOBJECT, 90.0, 0.0, 0.0});
    // The axes are a fifth of the model's size long (the size when the frame
    // is evaluated; the frame's own box may widen it afterwards).
    const double L = kx_GetModelSize(model) / 5;
    ASSERT_GT(L, 0.0);
    ASSERT_EQ(kx_ForceValidTable(f), 1);
    const TableChain *c = kx_GetObjectTableChain(f);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->columns, 3);
    ASSERT_EQ(c->rows, 12);
    ASSERT_EQ(c->lines, 6);
    EXPECT_EQ(c->next, nullptr);
    for (int l = 0; l < 6; ++l) {
        EXPECT_EQ(c->line[l].first, 2 * l + 1);
        EXPECT_EQ(c->line[l].color, kx_GetObjectColor(f) + 1);
    }
    // Six lines of two points: x (0, 1, 0) solid, y (-1, 0, 0) in two
    // dashes, z in three.
    auto at = [&](int row, int line, int k) { return c->points[3 * (2 * line + row) + k]; };
    EXPECT_NEAR(at(0, 0, 1), 2.0, 1e-15);
    EXPECT_NEAR(at(1, 0, 1), 2.0 + L, 1e-14);
    EXPECT_NEAR(at(1, 1, 0), 1 - 0.4 * L, 1e-14);
    EXPECT_NEAR(at(0, 2, 0), 1 - 0.6 * L, 1e-14);
    EXPECT_NEAR(at(0, 4, 2), 3 + 0.375 * L, 1e-14);
    EXPECT_NEAR(at(1, 5, 2), 3 + L, 1e-14);
    BBox box;
    ASSERT_TRUE(kx_GetObjectBBox(f, &box));
    EXPECT_NEAR(box.min[0], 1 - L, 1e-14);
    EXPECT_NEAR(box.max[1], 2 + L, 1e-14);
    EXPECT_NEAR(box.max[2], 3 + L, 1e-14);
}

TEST_F(FramesTest, FrameIsComputedOnceAndFollowsItsOrigin) {
    kx_OBJ o = build(model, "O", "AbsPoint", {1.0, 1.0, 1.0});
    kx_OBJ f = build(model, "F", "EulerFrame", {o, kx_DEFAULTOBJECT, 0.0, 90.0, 0.0});
    for (int i = 0; i < 3; ++i)
        frameOf(f);
    EXPECT_EQ(evaluations()[f], 1);
    kx_SetObjectReal(o, 2, 5.0);
    kx_InvalidateObjectAndDependencies(o);
    EXPECT_EQ(frameOf(f).origin[2], 5.0);
    EXPECT_EQ(evaluations()[f], 2);
}

} // namespace
