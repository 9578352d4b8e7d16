// Jacobians of solids, divergence-theorem volumes of a closed box and a
// sphere of surfaces, and blocks with their point classifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class SolidChecks : public kxtest::KernelTest {
protected:
    using V = std::vector<double>;
    // A bilinear face through four corners, normal (b - a) x (c - a).
    kx_OBJ face(const V &a, const V &b, const V &c, const V &d) { return sb.bsurf({a, b, c, d}, 2, 1, 1, 2); }
    double volumes(const std::vector<kx_OBJ> &surfs, const int mirror[3], double z0, double out[3]) {
        SDAH list{0, nullptr};
        for (kx_OBJ s : surfs)
            kx_AppendToSDAH(&list, s);
        const int rc = kx_GaussTheoremVolumes(&list, mirror, z0, out);
        kx_RedimSDAH(&list, 0);
        return rc;
    }
    kxtest::SurfaceBuilder sb{nullptr};
    void SetUp() override {
        KernelTest::SetUp();
        sb.model = model;
    }
};

TEST_F(SolidChecks, JacobianOfABoxAndOfAFoldedSolid) {
    const kx_OBJ d = kx_DEFAULTOBJECT;
    const std::vector<int32_t> div = {3, 1, 3, 1, 3, 1, 0};
    kx_OBJ box =
        build(model, "BOX", "BlockSolid", {d, d, d, d, point(model, "b0"), point(model, "b1", 1, 2, 3)}, div);
    double range[2], lo[3], hi[3];
    ASSERT_EQ(kx_MinMaxJacobian(box, range, lo, hi), 1);
    EXPECT_NEAR(range[0], 6, 1e-9);
    EXPECT_NEAR(range[1], 6, 1e-9);
    // Every node ties: the first node found stands for both.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(lo[c], 0.0) << c;
        EXPECT_EQ(hi[c], 0.0) << c;
    }
    kx_SetObjectOrient(box, 1);
    ASSERT_EQ(kx_MinMaxJacobian(box, range, nullptr, nullptr), 1);
    EXPECT_NEAR(range[0], -6, 1e-9);
    EXPECT_NEAR(range[1], -6, 1e-9);
    // Ruled between z = 0 and a plane below it: the solid folds.
    kx_OBJ z0 = sb.plane(0, 0, 1, 1, 0), below = sb.plane(0, 0, 1, 1, -1);
    kx_OBJ folded = build(model, "F", "RuledSolid", {d, z0, below}, div);
    ASSERT_EQ(kx_MinMaxJacobian(folded, range, lo, hi), 1);
    EXPECT_LT(range[1], 0);
    EXPECT_EQ(kx_MinMaxJacobian(z0, range, lo, hi), 0);
    // Ruled from the unit square at z = 0 to the square of side 2 at z = 1:
    // (u (1 + w), v (1 + w), w), Jacobian (1 + w)^2, from 1 at the base to 4
    // at the top.
    kx_OBJ wide = sb.plane(0, 0, 2, 2, 1);
    kx_OBJ frustum = build(model, "FR", "RuledSolid", {d, z0, wide}, div);
    ASSERT_EQ(kx_MinMaxJacobian(frustum, range, lo, hi), 1);
    const bool positive = range[1] > 0;
    EXPECT_NEAR(range[0], positive ? 1 : -4, 1e-9);
    EXPECT_NEAR(range[1], positive ? 4 : -1, 1e-9);
    EXPECT_EQ(lo[2], positive ? 0.0 : 1.0);
    EXPECT_EQ(hi[2], positive ? 1.0 : 0.0);
    // Ruled from the unit square to the quadrilateral (0, 0), (1, 0), (0, 1),
    // (1, 2) at z = 1: (x, y (1 + w x), w), Jacobian 1 + w x, from 1 to 2,
    // varying across the first parameters as well as along the ruling.
    kx_OBJ base = face({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    kx_OBJ flare = face({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 2, 1});
    kx_OBJ flared = build(model, "FL", "RuledSolid", {d, base, flare}, div);
    ASSERT_EQ(kx_MinMaxJacobian(flared, range, nullptr, nullptr), 1);
    const bool up = range[1] > 0;
    EXPECT_NEAR(range[0], up ? 1 : -2, 1e-9);
    EXPECT_NEAR(range[1], up ? 2 : -1, 1e-9);

    // Ruled from the unit square to a square of side 1e-7 at z = 1 turned
    // over in u: (u (1 - w) + 1e-7 w (1 - u), v (1 - w + 1e-7 w), w). The
    // Jacobian is 1 at the base and -1e-14 at the top, below the tolerance
    // size^3 1e-12: the minimum is taken as 0. Reversed, the tiny value is
    // the maximum and becomes 0 while the minimum stays -1.
    const double e = 1e-7;
    kx_OBJ speck = face({e, 0, 1}, {0, 0, 1}, {e, e, 1}, {0, e, 1});
    kx_OBJ pinched = build(model, "PI", "RuledSolid", {d, z0, speck}, div);
    ASSERT_EQ(kx_MinMaxJacobian(pinched, range, lo, hi), 1);
    EXPECT_EQ(range[0], 0.0);
    EXPECT_NEAR(range[1], 1, 1e-9);
    EXPECT_EQ(lo[2], 1.0);
    kx_SetObjectOrient(pinched, 1);
    ASSERT_EQ(kx_MinMaxJacobian(pinched, range, lo, hi), 1);
    EXPECT_NEAR(range[0], -1, 1e-9);
    EXPECT_EQ(range[1], 0.0);

    double block[18];
    ASSERT_EQ(kx_GetBlockSolidBlock(box, block), 1);
    struct Where {
        double x, y, z;
        int cls;
    };
    for (const Where &w : {Where{0.5, 1, 1.5, 1}, Where{1, 1, 1.5, 2}, Where{0, 0, 0, 2}, Where{1, 2, 3, 2},
                           Where{1.01, 1, 1, 4}, Where{0.5, 1, -0.1, 4}}) {
        const double p[3] = {w.x, w.y, w.z};
        EXPECT_EQ(kx_ClassifyLocationWRTBlock(p, block), w.cls) << w.x << " " << w.y << " " << w.z;
    }
}

TEST_F(SolidChecks, DivergenceVolumesOfABoxAndASphere) {
    // The box [0,2] x [0,3] x [0,1] with outward normals.
    std::vector<kx_OBJ> box = {
        face({0, 0, 0}, {0, 3, 0}, {2, 0, 0}, {2, 3, 0}), face({0, 0, 1}, {2, 0, 1}, {0, 3, 1}, {2, 3, 1}),
        face({0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {2, 0, 1}), face({0, 3, 0}, {0, 3, 1}, {2, 3, 0}, {2, 3, 1}),
        face({0, 0, 0}, {0, 0, 1}, {0, 3, 0}, {0, 3, 1}), face({2, 0, 0}, {2, 3, 0}, {2, 0, 1}, {2, 3, 1})};
    const int none[3] = {0, 0, 0};
    double v[3];
    ASSERT_EQ(volumes(box, none, 0, v), 0);
    for (double x : v)
        EXPECT_NEAR(x, 6, 1e-9);
    // The half box y <= 1.5 mirrored in y = 0 ... here the lower half in z
    // with the z mirror: the open face z = 0 contributes nothing.
    const int mirrorZ[3] = {0, 0, 1};
    std::vector<kx_OBJ> open = {box[1], box[2], box[3], box[4], box[5]};
    ASSERT_EQ(volumes(open, mirrorZ, 0, v), 0);
    for (double x : v)
        EXPECT_NEAR(x, 12, 1e-9);

    // The sphere of radius 1 from eight exact octants, each oriented outward.
    std::vector<kx_OBJ> sphere;
    const double h = std::sqrt(0.5);
    for (int s = 0; s < 8; ++s) {
        const double sx = s & 1 ? -1 : 1, sy = s & 2 ? -1 : 1, sz = s & 4 ? -1 : 1;
        const bool flip = sx * sy * sz < 0;
        const double mr[3] = {1, 1, 0}, mz[3] = {0, 1, 1}, mw[3] = {1, h, 1};
        const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1};
        kxtest::Net pts;
        std::vector<double> w;
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) {
                const int i = flip ? 2 - k : k;
                pts.push_back({sx * mr[j] * rc[i], sy * mr[j] * rs[i], sz * mz[j]});
                w.push_back(mw[j] * rw[i]);
            }
        sphere.push_back(sb.nurbsurf(pts, w, 3, 2, 2, nullptr, nullptr, 32));
    }
    ASSERT_EQ(volumes(sphere, none, 0, v), 0);
    const double ball = 4 * M_PI / 3;
    for (double x : v)
        EXPECT_NEAR(std::fabs(x), ball, 1e-6);
    EXPECT_GT(v[0] * v[1], 0);
    EXPECT_GT(v[1] * v[2], 0);
    // The upper hemisphere open at z = 0: half the ball; z0 = 0.5 changes
    // only the z part, by the disc's area times the shift.
    std::vector<kx_OBJ> upper = {sphere[0], sphere[1], sphere[2], sphere[3]};
    double u0[3], u1[3];
    ASSERT_EQ(volumes(upper, none, 0, u0), 0);
    for (double x : u0)
        EXPECT_NEAR(std::fabs(x), ball / 2, 1e-6);
    ASSERT_EQ(volumes(upper, none, 0.5, u1), 0);
    EXPECT_NEAR(u1[0], u0[0], 1e-12);
    EXPECT_NEAR(std::fabs(u1[2] - u0[2]), 0.5 * M_PI, 1e-6);
    // The plane z = z0 closes the hemisphere: the volume above it is the
    // half ball less the disc times z0, so the change has the sign opposite
    // to the volume's (outward normals give a positive volume).
    EXPECT_NEAR(u1[2] - u0[2], u0[2] > 0 ? -0.5 * M_PI : 0.5 * M_PI, 1e-6);

    // An entry that is no surface; volumes hold the sums so far.
    std::vector<kx_OBJ> bad = {box[0], point(model, "p")};
    EXPECT_EQ(volumes(bad, none, 0, v), 1);
    // A surface that cannot be evaluated (turned about an axis of no length).
    kx_OBJ gen = build(model, "GEN", "Line",
                       {kx_DEFAULTOBJECT, point(model, "g0", 1, 0, 0), point(model, "g1", 1, 0, 1)}, {8, 1});
    kx_OBJ none0 = point(model, "n0", 0, 0, 0), none1 = point(model, "n1", 0, 0, 0);
    kx_OBJ noAxis = build(model, "NA", "Line", {kx_DEFAULTOBJECT, none0, none1}, {8, 1});
    kx_OBJ broken =
        build(model, "BR", "RevSurf", {kx_DEFAULTOBJECT, gen, noAxis, 0.0, 90.0}, {8, 1, 8, 1, 0});
    ASSERT_NE(broken, nullptr);
    ASSERT_EQ(kx_ForceValidTable(broken), 0);
    std::vector<kx_OBJ> withBroken = {box[1], broken, box[0]};
    ASSERT_EQ(volumes(withBroken, none, 0, v), 2);
    EXPECT_NEAR(v[2], 6, 1e-9);
    // ... without the mirror factor: the top face alone gives (0, 0, 6).
    const int all[3] = {1, 1, 1};
    std::vector<kx_OBJ> top = {box[1], point(model, "q")};
    ASSERT_EQ(volumes(top, all, 0, v), 1);
    EXPECT_NEAR(v[0], 0, 1e-12);
    EXPECT_NEAR(v[1], 0, 1e-12);
    EXPECT_NEAR(v[2], 6, 1e-9);

    // Each surface's own orientation: the top face reversed turns its 6
    // in the z volume to -6, and adds nothing to x and y.
    kx_SetObjectOrient(box[1], 1);
    ASSERT_EQ(volumes(box, none, 0, v), 0);
    EXPECT_NEAR(v[0], 6, 1e-9);
    EXPECT_NEAR(v[1], 6, 1e-9);
    EXPECT_NEAR(v[2], -6, 1e-9);
    kx_SetObjectOrient(box[1], 0);

    // One octant of the sphere of radius 1.5 with mirror flags: every flag
    // doubles, whichever axis it names (all three: the ball; x and z: half);
    // the 16 divisions of its Hermite table hold it to a few parts in 10^6.
    const std::vector<kx_OBJ> octant = {sb.sphereOctant(1.5, 16)};
    const double big = 4 * M_PI / 3 * 1.5 * 1.5 * 1.5;
    const int xz[3] = {1, 0, 1}, y[3] = {0, 1, 0};
    ASSERT_EQ(volumes(octant, all, 0, v), 0);
    for (double x : v)
        EXPECT_NEAR(x, big, 1e-5 * big);
    ASSERT_EQ(volumes(octant, xz, 0, v), 0);
    for (double x : v)
        EXPECT_NEAR(x, big / 2, 1e-5 * big);
    ASSERT_EQ(volumes(octant, y, 0, v), 0);
    for (double x : v)
        EXPECT_NEAR(x, big / 4, 1e-5 * big);
}

// The Jacobian by differences along each parameter, in a frame tilted off
// every axis, with a different number of divisions along u, v and w: each
// derivative takes its own division count and its own neighbours. A block
// of 3 x 2.5 x 1.5 run backwards along the frame's y has -11.25 everywhere.
// A solid ruled between the octants of spheres of radius 1.5 and 3 is not
// linear along u or v: its range is that of the same differences taken on
// the two surfaces' own points, which a Jacobian from swapped counts, from
// one-sided steps or from a neighbour's node misses.
TEST_F(SolidChecks, JacobianInATiltedFrameWithUnequalDivisions) {
    const kx_OBJ d = kx_DEFAULTOBJECT;
    const double O[3] = {1, -2, 0.5}, X[3] = {1 / 3.0, 2 / 3.0, 2 / 3.0}, Y[3] = {2 / 3.0, 1 / 3.0, -2 / 3.0};
    const double Z[3] = {-2 / 3.0, 2 / 3.0, -1 / 3.0};
    auto at = [&](const char *name, double a, double b, double c) {
        double w[3];
        for (int k = 0; k < 3; ++k)
            w[k] = O[k] + a * X[k] + b * Y[k] + c * Z[k];
        return point(model, name, w[0], w[1], w[2]);
    };
    // The frame's points 2.5 and 0.7 along its axes: it is the unit frame.
    kx_OBJ frame =
        build(model, "TF", "Frame3", {at("to", 0, 0, 0), at("tx", 2.5, 0, 0), at("ty", 0, 0.7, 0)});
    kx_OBJ block =
        build(model, "TB", "BlockSolid", {d, d, d, frame, at("ta", 0.5, 1.5, 0.25), at("tb", 3.5, -1, 1.75)},
              {2, 1, 3, 1, 5, 1, 0});
    ASSERT_NE(block, nullptr);
    int nu = 0, nv = 0, nw = 0;
    ASSERT_EQ(kx_ForceValidTable(block), 1) << kx_GetObjectError(block);
    ASSERT_NE(kx_GetSolidTable(block, &nu, &nv, &nw), nullptr);
    EXPECT_TRUE(nu != nv && nv != nw && nu != nw) << nu << " " << nv << " " << nw;
    double range[2];
    ASSERT_EQ(kx_MinMaxJacobian(block, range, nullptr, nullptr), 1);
    EXPECT_NEAR(range[0], -11.25, 1e-9);
    EXPECT_NEAR(range[1], -11.25, 1e-9);

    kx_OBJ inner = sb.sphereOctant(1.5, 16), outer = sb.sphereOctant(3, 16);
    kx_OBJ shell = build(model, "SH", "RuledSolid", {d, inner, outer}, {2, 1, 3, 1, 4, 1, 0});
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(kx_ForceValidTable(shell), 1) << kx_GetObjectError(shell);
    ASSERT_NE(kx_GetSolidTable(shell, &nu, &nv, &nw), nullptr);
    ASSERT_TRUE(nu != nv && nv != nw && nu != nw) << nu << " " << nv << " " << nw;
    auto node = [&](int i, int j, int k, double *p) {
        const double uv[2] = {double(i) / nu, double(j) / nv}, w = double(k) / nw;
        double a[3], b[3];
        ASSERT_TRUE(kx_SurfacePt(inner, uv, a));
        ASSERT_TRUE(kx_SurfacePt(outer, uv, b));
        for (int c = 0; c < 3; ++c)
            p[c] = a[c] + w * (b[c] - a[c]);
    };
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            for (int k = 0; k <= nw; ++k) {
                const int n[3] = {nu, nv, nw}, at3[3] = {i, j, k};
                double D[3][3];
                for (int r = 0; r < 3; ++r) {
                    int m[3] = {i, j, k}, p[3] = {i, j, k};
                    m[r] = std::max(at3[r] - 1, 0);
                    p[r] = std::min(at3[r] + 1, n[r]);
                    double a[3], b[3];
                    node(m[0], m[1], m[2], a);
                    node(p[0], p[1], p[2], b);
                    for (int c = 0; c < 3; ++c)
                        D[r][c] = (b[c] - a[c]) * n[r] / (p[r] - m[r]);
                }
                const double J = (D[0][1] * D[1][2] - D[0][2] * D[1][1]) * D[2][0] +
                                 (D[0][2] * D[1][0] - D[0][0] * D[1][2]) * D[2][1] +
                                 (D[0][0] * D[1][1] - D[0][1] * D[1][0]) * D[2][2];
                lo = std::min(lo, J);
                hi = std::max(hi, J);
            }
    ASSERT_EQ(kx_MinMaxJacobian(shell, range, nullptr, nullptr), 1);
    // The table's points are the surfaces' up to their tables' accuracy.
    EXPECT_NEAR(range[0], lo, 1e-6 * std::fabs(lo)) << lo << " " << hi;
    EXPECT_NEAR(range[1], hi, 1e-6 * std::fabs(hi)) << lo << " " << hi;
    EXPECT_GT(std::fabs(hi - lo), 0.1 * std::fabs(hi)); // not linear along its parameters
}

// A block in a turned and shifted frame, its corners given in the wrong
// order on one axis: frame coordinates (2, -1, 0.5) and (-1, 1, 2) become
// the minimum (-1, -1, 0.5) and the maximum (2, 1, 2). Points are classified
// in the frame: (0.5, 1.2, 1) lies inside the world box of the block's
// corners but outside the block.
TEST_F(SolidChecks, BlocksInATurnedFrame) {
    const kx_OBJ d = kx_DEFAULTOBJECT;
    const double O[3] = {1, 2, 3}, h = std::sqrt(0.5);
    const double X[3] = {h, h, 0}, Y[3] = {-h, h, 0}, Z[3] = {0, 0, 1};
    auto world = [&](double a, double b, double c, double *w) {
        for (int k = 0; k < 3; ++k)
            w[k] = O[k] + a * X[k] + b * Y[k] + c * Z[k];
    };
    double w[3];
    world(1, 0, 0, w);
    kx_OBJ px = point(model, "px", w[0], w[1], w[2]);
    world(0, 1, 0, w);
    kx_OBJ py = point(model, "py", w[0], w[1], w[2]);
    kx_OBJ frame = build(model, "FR", "Frame3", {point(model, "po", O[0], O[1], O[2]), px, py});
    double ca[3], cb[3];
    world(2, -1, 0.5, ca);
    world(-1, 1, 2, cb);
    kx_OBJ block = build(
        model, "BLK", "BlockSolid",
        {d, d, d, frame, point(model, "ca", ca[0], ca[1], ca[2]), point(model, "cb", cb[0], cb[1], cb[2])},
        {3, 1, 3, 1, 3, 1, 0});
    ASSERT_NE(block, nullptr);
    double b[18];
    ASSERT_EQ(kx_GetBlockSolidBlock(block, b), 1);
    const double expected[18] = {1, 2, 3, h, h, 0, -h, h, 0, 0, 0, 1, -1, -1, 0.5, 2, 1, 2};
    for (int k = 0; k < 18; ++k)
        EXPECT_NEAR(b[k], expected[k], 1e-12) << k;
    struct Where {
        double a, b, c;
        int cls;
    };
    for (const Where &p : {Where{0.5, 0, 1.25, 1}, Where{0.5, -0.99, 1.99, 1}, Where{2.01, 0, 1, 4},
                           Where{0.5, 1.2, 1, 4}, Where{0.5, 0, 0.4, 4}}) {
        world(p.a, p.b, p.c, w);
        EXPECT_EQ(kx_ClassifyLocationWRTBlock(w, b), p.cls) << p.a << " " << p.b << " " << p.c;
    }
    // The corner points the block was made from lie on it. (A point put on a
    // face through the turned frame lands on it only within rounding, so the
    // boundary is tried at the corners, whose frame coordinates are the
    // block's own.)
    EXPECT_EQ(kx_ClassifyLocationWRTBlock(ca, b), 2);
    EXPECT_EQ(kx_ClassifyLocationWRTBlock(cb, b), 2);
    // The solid runs from the first corner to the second: backwards along the
    // frame's x, so its Jacobian is -3 * 2 * 1.5 everywhere.
    double range[2];
    ASSERT_EQ(kx_MinMaxJacobian(block, range, nullptr, nullptr), 1);
    EXPECT_NEAR(range[0], -9, 1e-9);
    EXPECT_NEAR(range[1], -9, 1e-9);
}

// Points put on the faces, edges and corners of a block whose frame is
// turned about a tilted axis land on them only within rounding: all 26 are
// on the block (2), in metres and in millimetres alike; the centre is
// inside, and a millionth of the block's size off a face is inside or
// outside.
TEST_F(SolidChecks, PointsOnABlockInATurnedFrameAreOnIt) {
    const kx_OBJ d = kx_DEFAULTOBJECT;
    for (const double unit : {1.0, 1000.0}) {
        const std::string tag = unit == 1 ? "m" : "mm";
        auto nm = [&](const char *n) { return std::string(n) + tag; };
        const double O[3] = {1.3 * unit, -2.7 * unit, 0.9 * unit};
        // Axes of the frame: turned by 0.7 about z, then 0.4 about the new x.
        const double c1 = std::cos(0.7), s1 = std::sin(0.7), c2 = std::cos(0.4), s2 = std::sin(0.4);
        const double X[3] = {c1, s1, 0}, Y[3] = {-s1 * c2, c1 * c2, s2}, Z[3] = {s1 * s2, -c1 * s2, c2};
        auto world = [&](double a, double b, double c, double *w) {
            for (int k = 0; k < 3; ++k)
                w[k] = O[k] + unit * (a * X[k] + b * Y[k] + c * Z[k]);
        };
        double w[3];
        world(1, 0, 0, w);
        kx_OBJ px = point(model, nm("px").c_str(), w[0], w[1], w[2]);
        world(0, 1, 0, w);
        kx_OBJ py = point(model, nm("py").c_str(), w[0], w[1], w[2]);
        kx_OBJ frame = build(model, nm("FR").c_str(), "Frame3",
                             {point(model, nm("po").c_str(), O[0], O[1], O[2]), px, py});
        const double lo[3] = {-0.3, 0.1, -1.1}, hi[3] = {1.7, 0.6, 0.35};
        double ca[3], cb[3];
        world(lo[0], lo[1], lo[2], ca);
        world(hi[0], hi[1], hi[2], cb);
        kx_OBJ block = build(model, nm("BLK").c_str(), "BlockSolid",
                             {d, d, d, frame, point(model, nm("ca").c_str(), ca[0], ca[1], ca[2]),
                              point(model, nm("cb").c_str(), cb[0], cb[1], cb[2])},
                             {3, 1, 3, 1, 3, 1, 0});
        ASSERT_NE(block, nullptr);
        double b[18];
        ASSERT_EQ(kx_GetBlockSolidBlock(block, b), 1);
        int on = 0, n = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) {
                    if (i == 1 && j == 1 && k == 1) continue;
                    const int ix[3] = {i, j, k};
                    double f[3];
                    for (int c = 0; c < 3; ++c)
                        f[c] = ix[c] == 0 ? lo[c] : ix[c] == 2 ? hi[c] : 0.5 * (lo[c] + hi[c]);
                    world(f[0], f[1], f[2], w);
                    // Through a point object, as the selection by block reads it.
                    double p[3];
                    ASSERT_TRUE(kx_EvalPoint(
                        point(model, (nm("q") + std::to_string(n++)).c_str(), w[0], w[1], w[2]), p));
                    const int cls = kx_ClassifyLocationWRTBlock(p, b);
                    EXPECT_EQ(cls, 2) << tag << " " << i << j << k;
                    on += cls == 2;
                }
        EXPECT_EQ(on, 26) << tag;
        const double e = 1e-6 * 2.0; // a millionth of the block's largest side
        struct Near {
            double a, b, c;
            int cls;
        } near[] = {{0.7, 0.35, -0.375, 1},
                    {hi[0] - e, 0.35, -0.375, 1},
                    {hi[0] + e, 0.35, -0.375, 4},
                    {0.7, lo[1] + e, lo[2] + e, 1},
                    {0.7, lo[1] - e, -0.375, 4}};
        for (const Near &q : near) {
            world(q.a, q.b, q.c, w);
            EXPECT_EQ(kx_ClassifyLocationWRTBlock(w, b), q.cls)
                << tag << " " << q.a << " " << q.b << " " << q.c;
        }
    }
}

} // namespace
