// SuperBlend: the Coons patch of its boundaries when nothing displaces it,
// the free-form part of its control values, its side conditions along
// planar boundaries whatever the control values, the base surface and its
// normals at the Greville points, and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/blends.h"
#include "kxkernel/kxkernel.h"
#include "support/blend_fixture.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::node;
using kxtest::point;
using kxtest::V3;

class SuperBlendTest : public kxtest::TranslationalBoundaries {
protected:
    kx_OBJ superBlend(const char *name, std::vector<int> sides, int ncu, int ncv,
                      std::vector<kxtest::Arg> values, std::vector<kx_OBJ> curves = {}, int degree = 3) {
        if (curves.empty()) curves = {e1, e2, e3, e4};
        std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
        for (kx_OBJ c : curves)
            args.emplace_back(c);
        for (const kxtest::Arg &a : values)
            args.push_back(a);
        return build(model, name, "SuperBlend", args,
                     {4, 2, 4, 2, 0, sides[0], sides[1], sides[2], sides[3], degree, ncu, degree, ncv},
                     {int32_t(values.size())});
    }
};

TEST_F(SuperBlendTest, WithoutDisplacementItIsTheCoonsPatch) {
    kx_OBJ s = superBlend("S", {0, 0, 0, 0}, 4, 4, {0.0, 0.0, 0.0, 0.0});
    for (int i = -1; i <= 9; ++i)
        for (int j = -1; j <= 9; ++j)
            kxtest::expectNear(node(s, i, j), kxtest::translational(i / 8.0, j / 8.0), 1e-12);
}

TEST_F(SuperBlendTest, TwoValuesADirectionLeaveNoneToStore) {
    // With two values in a direction both are border values: nothing is
    // stored and the surface is the Coons patch, also for degree 1.
    for (int degree : {1, 3}) {
        kx_OBJ s = superBlend(("S" + std::to_string(degree)).c_str(), {0, 0, 0, 0}, 2, 5, {}, {}, degree);
        for (int i = 0; i <= 8; i += 2)
            for (int j = 0; j <= 8; j += 4)
                kxtest::expectNear(node(s, i, j), kxtest::translational(i / 8.0, j / 8.0), 1e-12);
    }
    EXPECT_EQ(kxtest::failure(superBlend("One", {0, 0, 0, 0}, 1, 3, {0.5})), 266);
    EXPECT_EQ(kxtest::failure(superBlend("Extra", {0, 0, 0, 0}, 2, 3, {0.5})), 266);
}

TEST_F(SuperBlendTest, OneControlValueLiftsTheCentreByAQuarter) {
    // Orders 3 and three values a side: a quadratic Bezier function whose
    // middle coefficient c gives c/4 at the centre (along the normal, which
    // is +z there).
    kx_OBJ s = superBlend("S", {0, 0, 0, 0}, 3, 3, {0.8});
    kxtest::expectNear(node(s, 4, 4), kxtest::sub3(kxtest::translational(0.5, 0.5), {0, 0, -0.2}), 1e-12);
    kxtest::expectNear(node(s, 0, 3), kxtest::translational(0, 3 / 8.0), 1e-12);
    // Quarter way: the basis value 2 u (1 - u) at u = v = 1/4 is 3/8.
    const V3 p = node(s, 2, 2), base = kxtest::translational(0.25, 0.25);
    const double n[3] = {-2 * kxtest::kProfileF * 0.5, -2 * kxtest::kProfileG * 0.5, 1};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[size_t(k)], base[size_t(k)] + 0.8 * 0.375 * 0.375 * n[k] / len, 1e-12);
}

// One point of the evaluator on lists whose boundary rows sit at entries 0
// and 2, with the node of interest at entry 1.
V3 pointAt(kx_OBJ s, double u, double v, double du, double dv) {
    const std::vector<double> U{-0.125, 0.0, u + du, 1.0, 1.125}, V{-0.125, 0.0, v + dv, 1.0, 1.125};
    const kxtest::Grid g = kxtest::evalGrid(kx_EvalSuperBlend, s, U, V, -1);
    EXPECT_TRUE(g.ok) << kx_GetObjectError(s);
    return g.ok ? g.at(2, 2) : V3{NAN, NAN, NAN};
}

TEST_F(SuperBlendTest, SidesMeetTheirPlanesAtRightAnglesWhateverTheControlValues) {
    std::vector<kxtest::Arg> values;
    const double w[9] = {0.05, -0.1, 0.2, 0.15, 0.3, -0.05, 0.1, 0.0, -0.2};
    for (double x : w)
        values.emplace_back(x);
    const V3 planeNormal[4] = {{0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    for (std::vector<int> sides : {std::vector<int>{1, 1, 1, 1}, {2, 1, 2, 1}, {2, 2, 2, 2}, {1, 0, 2, 0}}) {
        const std::string name = "S" + std::to_string(sides[0]) + std::to_string(sides[1]) +
                                 std::to_string(sides[2]) + std::to_string(sides[3]);
        kx_OBJ s = superBlend(name.c_str(), sides, 5, 5, values);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << name << " " << kx_GetObjectError(s);
        // The surface's Hermite data agree with the evaluator at the table
        // nodes: that data is evaluated on lists of other shapes than the
        // table's, and the sides must be found there too.
        for (double u : {0.375, 0.75})
            for (double v : {0.125, 0.5}) {
                const double uv[2] = {u, v}, h = 1e-6;
                double p[3], du[3], dv[3];
                ASSERT_EQ(kx_SurfacePtLevel1(s, uv, p, du, dv), 1);
                const V3 a = pointAt(s, u, v, h, 0), b = pointAt(s, u, v, -h, 0);
                const V3 c = pointAt(s, u, v, 0, h), d = pointAt(s, u, v, 0, -h);
                for (int x = 0; x < 3; ++x) {
                    EXPECT_NEAR(du[x], (a[size_t(x)] - b[size_t(x)]) / (2 * h), 1e-4)
                        << name << " u " << u << " v " << v;
                    EXPECT_NEAR(dv[x], (c[size_t(x)] - d[size_t(x)]) / (2 * h), 1e-4)
                        << name << " u " << u << " v " << v;
                }
            }
        for (int k = 1; k <= 4; ++k) {
            const bool uEdge = k == 1 || k == 3;
            const double e = (k == 2 || k == 3) ? 1.0 : 0.0;
            for (double t : {0.25, 0.5, 0.8}) {
                // Edges interpolate their curves.
                const double u = uEdge ? t : e, v = uEdge ? e : t;
                kxtest::expectNear(pointAt(s, u, v, 0, 0), kxtest::translational(u, v), 1e-12, name.c_str());
                if (!sides[size_t(k - 1)]) continue;
                const double h = 1e-5;
                const V3 a = uEdge ? pointAt(s, u, v, 0, h) : pointAt(s, u, v, h, 0);
                const V3 b = uEdge ? pointAt(s, u, v, 0, -h) : pointAt(s, u, v, -h, 0);
                const V3 X = kxtest::sub3(a, b);
                const V3 ta = uEdge ? kxtest::translational(t + h, e) : kxtest::translational(e, t + h);
                const V3 tb = uEdge ? kxtest::translational(t - h, e) : kxtest::translational(e, t - h);
                const V3 N = kxtest::cross3(kxtest::sub3(ta, tb), planeNormal[k - 1]);
                EXPECT_NEAR(kxtest::dot3(X, N) / (kxtest::norm3(X) * kxtest::norm3(N)), 0.0, 1e-6)
                    << name << " side " << k << " t " << t;
            }
        }
    }
}

TEST_F(SuperBlendTest, ASideOnASnakeLiesInItsSurfacesTangentPlane) {
    // Host: the tilted plane (s, 2t - 1, t), normal along (0, -1, 2); the
    // snake t = 1/2, the line (u, 0, 0.5), is side 1 of a flat square.
    std::vector<kxtest::Arg> corners;
    const V3 c[4] = {{0, -1, 0}, {1, -1, 0}, {0, 1, 1}, {1, 1, 1}};
    for (int k = 0; k < 4; ++k)
        corners.emplace_back(point(model, ("H" + std::to_string(k)).c_str(), c[k][0], c[k][1], c[k][2]));
    kx_OBJ host = build(model, "Host", "BSurf", corners, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    kx_OBJ snake = build(model, "Sn", "LineSnake",
                         {kx_DEFAULTOBJECT, build(model, "M0", "AbsMagnet", {host, 0.0, 0.5}),
                          build(model, "M1", "AbsMagnet", {host, 1.0, 0.5})},
                         {8, 1});
    auto line = [&](const char *name, V3 a, V3 b) {
        const std::string n(name);
        return build(model, name, "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {4, 1});
    };
    std::vector<kx_OBJ> edges{snake, line("L2", {1, 0, 0.5}, {1, 1, 0.5}),
                              line("L3", {1, 1, 0.5}, {0, 1, 0.5}), line("L4", {0, 1, 0.5}, {0, 0, 0.5})};
    const V3 N{0, -1 / std::sqrt(5.0), 2 / std::sqrt(5.0)};
    for (int type : {1, 2}) {
        const std::string name = "T" + std::to_string(type);
        kx_OBJ s = superBlend(name.c_str(), {type, 0, 0, 0}, 4, 4, {0.1, -0.1, 0.05, 0.2}, edges);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << name << " " << kx_GetObjectError(s);
        for (double t : {0.25, 0.5, 0.75}) {
            kxtest::expectNear(pointAt(s, t, 0, 0, 0), {t, 0, 0.5}, 1e-9, name.c_str());
            const double h = 1e-5;
            const V3 X = kxtest::sub3(pointAt(s, t, 0, 0, h), pointAt(s, t, 0, 0, -h));
            EXPECT_NEAR(kxtest::dot3(X, N) / kxtest::norm3(X), 0.0, 1e-6) << name << " t " << t;
        }
    }
}

// Normal curvature of the surface across side k (1 v = 0, 2 u = 1, 3 v = 1,
// 4 u = 0) at t along it, by differences of the evaluator, signed by the
// normal Su x Sv.
double crossCurvature(kx_OBJ s, int k, double t) {
    const bool uEdge = k == 1 || k == 3;
    const double e = (k == 2 || k == 3) ? 1.0 : 0.0, h = 1e-4;
    const double u = uEdge ? t : e, v = uEdge ? e : t;
    const V3 p = pointAt(s, u, v, 0, 0);
    const V3 up = pointAt(s, u, v, h, 0), um = pointAt(s, u, v, -h, 0);
    const V3 vp = pointAt(s, u, v, 0, h), vm = pointAt(s, u, v, 0, -h);
    V3 su, sv, xx;
    for (size_t c = 0; c < 3; ++c) {
        su[c] = (up[c] - um[c]) / (2 * h);
        sv[c] = (vp[c] - vm[c]) / (2 * h);
        xx[c] = uEdge ? (vp[c] - 2 * p[c] + vm[c]) / (h * h) : (up[c] - 2 * p[c] + um[c]) / (h * h);
    }
    V3 n = kxtest::cross3(su, sv);
    const double l = kxtest::norm3(n);
    for (double &c : n)
        c /= l;
    const V3 &x = uEdge ? sv : su;
    return kxtest::dot3(xx, n) / kxtest::dot3(x, x);
}

TEST_F(SuperBlendTest, CurvatureSidesLeaveTheirPlanesWithoutBending) {
    // Perpendicular to a boundary's plane, the support is the cylinder of
    // the boundary curve along the plane normal, straight across: a side
    // of type 2 has zero normal curvature across the edge, whatever the
    // control values; a side of type 1 only meets it at right angles.
    std::vector<kxtest::Arg> values;
    const double w[9] = {0.05, -0.1, 0.2, 0.15, 0.3, -0.05, 0.1, 0.0, -0.2};
    for (double x : w)
        values.emplace_back(x);
    kx_OBJ curved = superBlend("C", {2, 2, 2, 2}, 5, 5, values);
    kx_OBJ tangent = superBlend("T", {1, 1, 1, 1}, 5, 5, values);
    for (int k = 1; k <= 4; ++k)
        for (double t : {0.3, 0.5, 0.7}) {
            EXPECT_NEAR(crossCurvature(curved, k, t), 0.0, 1e-5) << "side " << k << " t " << t;
            EXPECT_GT(std::fabs(crossCurvature(tangent, k, t)), 0.05) << "side " << k << " t " << t;
        }
}

TEST_F(SuperBlendTest, ACurvatureSideOnASnakeTakesTheCurvatureOfItsSurface) {
    // Host: the parabolic cylinder z = c y^2 + s y over y in [-1, 1] (a
    // quadratic Bezier across), whose normal curvature across its ruling
    // y = 0 is 2c / (1 + s^2)^(3/2); the snake there is side 1 of the flat
    // unit square, which the host meets at a slope s. The host is built
    // twice, its normal once on the patch's side and once reversed: the
    // sense of the host's normal is no part of the geometry.
    const double c = 0.6, slope = 0.5, kappa = 2 * c / std::pow(1 + slope * slope, 1.5);
    auto line = [&](const char *name, V3 a, V3 b) {
        const std::string n(name);
        return build(model, name, "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {4, 1});
    };
    kx_OBJ l2 = line("L2", {1, 0, 0}, {1, 1, 0}), l3 = line("L3", {1, 1, 0}, {0, 1, 0}),
           l4 = line("L4", {0, 1, 0}, {0, 0, 0});
    std::vector<V3> first;
    for (int orient : {0, 1}) {
        const std::string o = std::to_string(orient);
        std::vector<kxtest::Arg> net;
        const double ys[3] = {-1, 0, 1}, zs[3] = {c - slope, -c, c + slope};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 2; ++i)
                net.emplace_back(point(model, ("N" + o + std::to_string(j) + std::to_string(i)).c_str(), i,
                                       ys[j], zs[j]));
        kx_OBJ host = build(model, ("Host" + o).c_str(), "BSurf", net, {4, 1, 8, 1, orient, 1, 2, 2}, {6});
        const double mid[2] = {0.5, 0.5};
        double hp[3], hn[3];
        ASSERT_EQ(kx_SurfaceNormal(host, mid, hp, hn), 0);
        EXPECT_NEAR(hn[2], (orient ? -1.0 : 1.0) / std::hypot(1.0, slope), 1e-9) << "the host's normal";
        kx_OBJ snake = build(model, ("Sn" + o).c_str(), "LineSnake",
                             {kx_DEFAULTOBJECT, build(model, ("M0" + o).c_str(), "AbsMagnet", {host, 0.0, 0.5}),
                              build(model, ("M1" + o).c_str(), "AbsMagnet", {host, 1.0, 0.5})},
                             {8, 1});
        kx_OBJ s = superBlend(("S" + o).c_str(), {2, 0, 0, 0}, 3, 3, {0.0}, {snake, l2, l3, l4});
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        for (double t : {0.3, 0.5, 0.7}) {
            kxtest::expectNear(pointAt(s, t, 0, 0, 0), {t, 0, 0}, 1e-9);
            EXPECT_NEAR(crossCurvature(s, 1, t), kappa, 1e-4) << "orientation " << orient << " t " << t;
        }
        std::vector<V3> pts;
        for (double u : {0.25, 0.5, 0.75})
            for (double v : {0.1, 0.3, 0.6})
                pts.push_back(pointAt(s, u, v, 0, 0));
        if (orient == 0)
            first = pts;
        else
            for (size_t k = 0; k < pts.size(); ++k)
                kxtest::expectNear(pts[k], first[k], 1e-12, "the same patch on either host");
    }
}

// The same host under a patch that bends across the side (its sides 2 and
// 4 arch upwards), so that the patch's own second derivatives enter the
// curvature condition: across the edge the surface takes the host's normal
// curvature in the direction it leaves the edge, kappa_y (d . t)^2 / |d|^2
// with t the host's curved direction (0, 1, s) / |(0, 1, s)|.
TEST_F(SuperBlendTest, ACurvatureSideUnderABentPatch) {
    const double c = 0.6, slope = 0.5, ky = 2 * c / std::pow(1 + slope * slope, 1.5);
    std::vector<kxtest::Arg> net;
    const double ys[3] = {-1, 0, 1}, zs[3] = {c - slope, -c, c + slope};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i)
            net.emplace_back(point(model, ("N" + std::to_string(j) + std::to_string(i)).c_str(), i, ys[j], zs[j]));
    kx_OBJ host = build(model, "Host", "BSurf", net, {4, 1, 8, 1, 0, 1, 2, 2}, {6});
    kx_OBJ snake = build(model, "Sn", "LineSnake",
                         {kx_DEFAULTOBJECT, build(model, "M0", "AbsMagnet", {host, 0.0, 0.5}),
                          build(model, "M1", "AbsMagnet", {host, 1.0, 0.5})},
                         {8, 1});
    auto arch = [&](const char *name, V3 a, V3 m, V3 b) {
        const std::string n(name);
        return build(model, name, "BCurve",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "m").c_str(), m[0], m[1], m[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {8, 1, 2}, {3});
    };
    kx_OBJ l2 = arch("A2", {1, 0, 0}, {1, 0.5, 0.4}, {1, 1, 0});
    kx_OBJ l3 = build(model, "L3", "Line",
                      {kx_DEFAULTOBJECT, point(model, "L3a", 1, 1, 0), point(model, "L3b", 0, 1, 0)}, {4, 1});
    kx_OBJ l4 = arch("A4", {0, 1, 0}, {0, 0.5, 0.4}, {0, 0, 0});
    kx_OBJ s = superBlend("S", {2, 0, 0, 0}, 3, 3, {0.0}, {snake, l2, l3, l4});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const V3 t{0, 1 / std::hypot(1.0, slope), slope / std::hypot(1.0, slope)};
    for (double u : {0.3, 0.5, 0.7}) {
        const double h = 1e-4;
        const V3 d = kxtest::sub3(pointAt(s, u, 0, 0, h), pointAt(s, u, 0, 0, -h));
        const double along = kxtest::dot3(d, t);
        EXPECT_NEAR(crossCurvature(s, 1, u), ky * along * along / kxtest::dot3(d, d), 1e-4) << u;
    }
}

// A curvature side on a snake across the saddle z = k x y (the snake is
// its line y = 0), under a slanted patch whose cross-boundary derivative
// (0.3, 1, 0) leans along the edge: the surface leaves the edge in the
// host's tangent plane along d = (0.3, 1, k x), and takes there the host's
// normal curvature in d, 2 M a b / (a^2 + G b^2) with d = a r_x + b r_y,
// G = 1 + k^2 x^2 and M = k / sqrt(G). The host's curvature in the patch's
// own direction, projected, is another (by a fifth at x = 0.5).
TEST_F(SuperBlendTest, ACurvatureSideOnASaddleTakesItsCurvatureInTheFinalDirection) {
    const double k = 1.0;
    std::vector<kxtest::Arg> corners;
    const V3 c[4] = {{0, -1, 0}, {1, -1, -k}, {0, 1, 0}, {1, 1, k}};
    for (int q = 0; q < 4; ++q)
        corners.emplace_back(point(model, ("H" + std::to_string(q)).c_str(), c[q][0], c[q][1], c[q][2]));
    kx_OBJ host = build(model, "Host", "BSurf", corners, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    kx_OBJ snake = build(model, "Sn", "LineSnake",
                         {kx_DEFAULTOBJECT, build(model, "M0", "AbsMagnet", {host, 0.0, 0.5}),
                          build(model, "M1", "AbsMagnet", {host, 1.0, 0.5})},
                         {8, 1});
    auto line = [&](const char *name, V3 a, V3 b) {
        const std::string n(name);
        return build(model, name, "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {4, 1});
    };
    kx_OBJ s = superBlend("S", {2, 0, 0, 0}, 3, 3, {0.0},
                          {snake, line("L2", {1, 0, 0}, {1.3, 1, 0}), line("L3", {1.3, 1, 0}, {0.3, 1, 0}),
                           line("L4", {0.3, 1, 0}, {0, 0, 0})});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    for (double x : {0.3, 0.5, 0.7}) {
        kxtest::expectNear(pointAt(s, x, 0, 0, 0), {x, 0, 0}, 1e-9);
        const double h = 1e-4;
        const V3 d = kxtest::sub3(pointAt(s, x, 0, 0, h), pointAt(s, x, 0, 0, -h));
        // In the host's tangent plane: d = a r_x + b r_y, r_x = (1, 0, 0), r_y = (0, 1, k x).
        const double a = d[0], b = d[1];
        EXPECT_NEAR(d[2], k * x * b, 1e-6 * kxtest::norm3(d)) << x;
        const double G = 1 + k * k * x * x, M = k / std::sqrt(G);
        EXPECT_NEAR(crossCurvature(s, 1, x), 2 * M * a * b / (a * a + G * b * b), 1e-4) << x;
    }
}

// The saddle's snake listed either way, as side 1 (v = 0) or side 3
// (v = 1) of the same patch: the surface leaves the edge in the host's
// tangent plane and takes its normal curvature 2 M a b / (a^2 + G b^2) in
// the direction d = a r_x + b r_y it leaves in (signed by the host's
// normal (0, -k x, 1) / sqrt(G)). Along the snake M and G change with x, so
// a condition taken at the unreversed parameter lands on the wrong point.
TEST_F(SuperBlendTest, ACurvatureSideOnASaddleInEitherSlotAndDirection) {
    const double k = 1.0;
    std::vector<kxtest::Arg> corners;
    const V3 c[4] = {{0, -1, 0}, {1, -1, -k}, {0, 1, 0}, {1, 1, k}};
    for (int q = 0; q < 4; ++q)
        corners.emplace_back(point(model, ("H" + std::to_string(q)).c_str(), c[q][0], c[q][1], c[q][2]));
    kx_OBJ host = build(model, "Host", "BSurf", corners, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    auto snake = [&](const char *name, double u0, double u1) {
        const std::string n(name);
        return build(model, name, "LineSnake",
                     {kx_DEFAULTOBJECT, build(model, (n + "0").c_str(), "AbsMagnet", {host, u0, 0.5}),
                      build(model, (n + "1").c_str(), "AbsMagnet", {host, u1, 0.5})},
                     {8, 1});
    };
    auto line = [&](const char *name, V3 a, V3 b) {
        const std::string n(name);
        return build(model, name, "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {4, 1});
    };
    kx_OBJ fwd = snake("SF", 0, 1), rev = snake("SR", 1, 0);
    kx_OBJ l2 = line("L2", {1, 0, 0}, {1.3, 1, 0}), l3 = line("L3", {1.3, 1, 0}, {0.3, 1, 0}),
           l4 = line("L4", {0.3, 1, 0}, {0, 0, 0});
    struct Case {
        const char *name;
        int side;
        std::vector<kx_OBJ> curves;
    } cases[] = {
        {"F1", 1, {fwd, l2, l3, l4}},
        {"R1", 1, {rev, l2, l3, l4}},
        {"F3", 3, {l3, l4, fwd, l2}},
        {"R3", 3, {l3, l4, rev, l2}},
    };
    for (const Case &cs : cases) {
        std::vector<int> sides{0, 0, 0, 0};
        sides[size_t(cs.side - 1)] = 2;
        kx_OBJ s = superBlend(cs.name, sides, 3, 3, {0.0}, cs.curves);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        const double v = cs.side == 1 ? 0.0 : 1.0, h = 1e-4;
        for (double t : {0.2, 0.5, 0.7}) {
            const V3 p = pointAt(s, t, v, 0, 0);
            const double x = p[0];
            EXPECT_NEAR(p[1], 0, 1e-9) << cs.name;
            EXPECT_NEAR(p[2], 0, 1e-9) << cs.name;
            const V3 d = kxtest::sub3(pointAt(s, t, v, 0, h), pointAt(s, t, v, 0, -h));
            const double a = d[0], b = d[1];
            EXPECT_NEAR(d[2], k * x * b, 1e-6 * kxtest::norm3(d)) << cs.name << " x " << x;
            // The patch's normal Su x Sv against the host's (0, -k x, 1).
            const V3 su = kxtest::sub3(pointAt(s, t, v, h, 0), pointAt(s, t, v, -h, 0));
            const double sense = kxtest::cross3(su, d)[2] > 0 ? 1.0 : -1.0;
            const double G = 1 + k * k * x * x, M = k / std::sqrt(G);
            EXPECT_NEAR(crossCurvature(s, cs.side, t), sense * 2 * M * a * b / (a * a + G * b * b), 1e-4)
                << cs.name << " x " << x;
        }
    }
}

// A collapsed side under an arched far side (BlendSurf2's fixture): the
// apex at the origin, the fan the plane z = 0 of the two lines leaving it,
// the Coons patch rising out of it. A side of type 1 leaves the apex in
// the fan (no z to first order), one of type 2 also without bending out of
// it (no z to second order), whatever the control values; with no
// condition the surface rises. The fan sits in the slot of each side.
TEST_F(SuperBlendTest, ACollapsedSideLeavesItsApexInTheFan) {
    auto line = [&](const char *name, V3 a, V3 b) {
        const std::string n(name);
        return build(model, name, "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {4, 1});
    };
    kx_OBJ apex = point(model, "O", 0, 0, 0);
    const std::vector<kx_OBJ> loop{apex, line("OA", {0, 0, 0}, {1, 1, 0}),
                                   bezier("Arch", {1, 1, 0}, {0.5, 1, 0.8}, {0, 1, 0}),
                                   line("CO", {0, 1, 0}, {0, 0, 0})};
    std::vector<kxtest::Arg> values;
    for (double w : {0.3, -0.2, 0.1, 0.25, 0.4, -0.3, 0.05, 0.15, -0.1})
        values.emplace_back(w);
    for (int slot = 1; slot <= 4; ++slot)
        for (int type : {0, 1, 2}) {
            std::vector<kx_OBJ> edges(4);
            for (int k = 0; k < 4; ++k)
                edges[size_t((k + slot - 1) % 4)] = loop[size_t(k)];
            std::vector<int> sides(4, 0);
            sides[size_t(slot - 1)] = type;
            const std::string name = "S" + std::to_string(slot) + std::to_string(type);
            kx_OBJ s = superBlend(name.c_str(), sides, 5, 5, values, edges);
            ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
            const bool uEdge = slot == 1 || slot == 3;
            const double e = (slot == 2 || slot == 3) ? 1.0 : 0.0;
            auto at = [&](double t, double h) {
                const double in = e == 0 ? h : 1 - h;
                return uEdge ? pointAt(s, t, in, 0, 0) : pointAt(s, in, t, 0, 0);
            };
            for (double t : {0.25, 0.5, 0.75}) {
                kxtest::expectNear(at(t, 0), {0, 0, 0}, 1e-12);
                const V3 a = at(t, 1e-6), b = at(t, 1e-3);
                const double slope = a[2] / std::hypot(a[0], a[1]);
                const double bend = b[2] / (b[0] * b[0] + b[1] * b[1]);
                if (type == 0) {
                    EXPECT_GT(std::fabs(slope), 0.05) << name << " t " << t;
                } else {
                    EXPECT_NEAR(slope, 0.0, 1e-4) << name << " t " << t;
                    if (type == 2)
                        EXPECT_NEAR(bend, 0.0, 0.02) << name << " t " << t;
                    else
                        EXPECT_GT(std::fabs(bend), 0.1) << name << " t " << t;
                }
            }
        }
}

TEST_F(SuperBlendTest, BaseNormalsAtTheGrevillePoints) {
    kx_OBJ var = build(model, "W", "Variable", {0.7, -10.0, 10.0});
    s_UnitDimensions L{};
    kx_MakeUnitDimension(KXUD_L, 1, &L);
    ASSERT_EQ(kx_SetRealUnitDimensions(var, L), 0);
    kx_OBJ s = superBlend("S", {0, 0, 0, 0}, 3, 4, {0.5, var});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const V3 before = node(s, 4, 4);
    s_Array P, N, W;
    kx_InitializeArray(&P, 1);
    kx_InitializeArray(&N, 1);
    kx_InitializeArray(&W, 1);
    EXPECT_EQ(kx_SuperBlendBaseNormals(s, &P, &N, &W), 0);
    // Orders 3 by 4 on 3 by 4 values: Greville points (0, 1/2, 1) and
    // (0, 1/3, 2/3, 1).
    const double gu[3] = {0, 0.5, 1}, gv[4] = {0, 1.0 / 3, 2.0 / 3, 1};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) {
            const double u = gu[r - 1], v = gv[c - 1];
            const V3 expect = kxtest::translational(u, v);
            // Off the table nodes the base surface is interpolated in its tables.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(kx::A3(&P, r, c, k + 1), expect[size_t(k)], 1e-6);
            V3 n{-2 * kxtest::kProfileF * (1 - 2 * u), -2 * kxtest::kProfileG * (1 - 2 * v), 1};
            const double len = kxtest::norm3(n);
            // Differences over 0.002 of interpolated points.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(kx::A3(&N, r, c, k + 1), n[size_t(k)] / len, 1e-4);
        }
    EXPECT_EQ(kx::A2(&W, 2, 2), 0.5);
    EXPECT_EQ(kx::A2(&W, 2, 3), 0.7);
    EXPECT_EQ(kx::A2(&W, 1, 2), 0.0);
    // The object keeps its values, its real object among them.
    double v = 0;
    kx_OBJ sup = nullptr;
    ASSERT_EQ(kx_GetObjectRealOrRealSupport(s, 1, &sup, &v), 0);
    EXPECT_EQ(sup, var);
    kxtest::expectNear(node(s, 4, 4), before, 1e-15);
    kx_Redim(&P, 0);
    kx_Redim(&N, 0);
    kx_Redim(&W, 0);
}

// The base surface is found with the journal suspended: the call leaves no
// undo record, and the object keeps its values, also when it cannot be
// evaluated.
TEST_F(SuperBlendTest, BaseNormalsLeaveNoUndoRecordAndKeepTheValues) {
    ASSERT_EQ(kx_UndoEnable(1), 0);
    int id = 0, has = -1;
    ASSERT_EQ(kx_UndoStartTransaction(model, "b", 1, 0, &id), 1);
    kx_OBJ good = superBlend("S", {1, 0, 0, 0}, 3, 4, {0.5, -0.25});
    kx_OBJ bad = superBlend("V4", {0, 0, 0, 0}, 5, 5, {0.1, 0.2, 0.3, 0.4});
    ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
    for (kx_OBJ o : {good, bad}) {
        s_Array P, N, W;
        kx_InitializeArray(&P, 1);
        kx_InitializeArray(&N, 1);
        kx_InitializeArray(&W, 1);
        ASSERT_EQ(kx_UndoStartTransaction(model, "t", 1, 0, &id), 1);
        EXPECT_EQ(kx_SuperBlendBaseNormals(o, &P, &N, &W), 0);
        kx_UndoGetStatus(model, nullptr, &has);
        EXPECT_EQ(has, 0) << kx_GetObjectName(o);
        ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
        const int n = kx_NRealsAndRealSups(o);
        for (int k = 0; k < n; ++k) {
            double v = 0;
            kx_OBJ sup = nullptr;
            ASSERT_EQ(kx_GetObjectRealOrRealSupport(o, k, &sup, &v), 0);
            const double goodValues[2] = {0.5, -0.25}, badValues[4] = {0.1, 0.2, 0.3, 0.4};
            EXPECT_EQ(v, o == good ? goodValues[k] : badValues[k]) << kx_GetObjectName(o) << " " << k;
        }
        kx_Redim(&P, 0);
        kx_Redim(&N, 0);
        kx_Redim(&W, 0);
    }
    EXPECT_EQ(kxtest::failure(bad), 266);
    kx_UndoEnable(0);
}

TEST_F(SuperBlendTest, EveryErrorIsReachedByASmallModel) {
    s_UnitDimensions L2{};
    kx_MakeUnitDimension(KXUD_L, 2, &L2);
    kx_OBJ area = build(model, "area", "Variable", {0.5, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(area, L2), 0);
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 0, 0);
    kx_OBJ straight = build(model, "St", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    kx_OBJ solid = build(model, "Blk", "BlockSolid",
                         {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, a, b},
                         {2, 1, 2, 1, 2, 1, 0});
    kx_OBJ seed = build(model, "Sd", "AbsSeed", {solid, 0.5, 0.5, 0.5}, {1});
    kx_OBJ o = point(model, "O", 0, 0, 0);
    kx_OBJ oa = build(model, "OA", "Line", {kx_DEFAULTOBJECT, o, b}, {4, 1});
    kx_OBJ ab = build(model, "AB", "Line", {kx_DEFAULTOBJECT, b, point(model, "C", 2, 0, 0)}, {4, 1});
    kx_OBJ ob = build(model, "OB", "Line", {kx_DEFAULTOBJECT, o, point(model, "D", 2, 0, 0)}, {4, 1});
    // Built with no divisions (a record the reader would refuse, which the
    // setters no longer make).
    kx_OBJ broken = build(model, "Br", "BCurve",
                          {kx_DEFAULTOBJECT, point(model, "Bra", 0, 0, 0), point(model, "Brb", 0.5, 0, 0),
                           point(model, "Brc", 1, 0, 0)},
                          {0, 1, 2}, {3});
    // A graph whose ordinate is an area.
    kx_OBJ graph = build(model, "G", "BGraph", {0.0, area, 1.0}, {2}, {3});
    ASSERT_NE(graph, nullptr);
    kx_OBJ badGraph = superBlend("BadG", {0, 0, 0, 0}, 3, 3, {0.0});
    ASSERT_EQ(kx_SetObjectUnreal(badGraph, 0, graph), 0);
    ASSERT_EQ(kx_ForceValidTable(graph), 0);
    struct Case {
        const char *what;
        kx_OBJ surface;
        int code;
    } cases[] = {
        {"4 values for 9", superBlend("V4", {0, 0, 0, 0}, 5, 5, {0.1, 0.2, 0.3, 0.4}), 266},
        {"a side on a line", superBlend("Ln", {1, 0, 0, 0}, 3, 3, {0.0}, {straight, e2, e3, e4}), 250},
        {"a side on a seed", superBlend("OnSeed", {0, 2, 0, 0}, 3, 3, {0.0}, {e1, seed, e3, e4}), 109},
        {"a collapsed side without a fan", superBlend("Fan", {1, 0, 0, 0}, 3, 3, {0.0}, {o, oa, ab, ob}),
         251},
        {"a value of the wrong units", superBlend("U", {0, 0, 0, 0}, 3, 3, {area}), 324},
        {"a curve that fails", superBlend("Bad", {0, 0, 0, 0}, 3, 3, {0.0}, {broken, e2, e3, e4}), 192},
        {"a graph that fails", badGraph, 192},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kxtest::failure(c.surface), c.code) << c.what;
    // A failing support is named in the details, with its own error.
    ASSERT_NE(kx_GetObjectErrorDetails(badGraph), nullptr);
    EXPECT_EQ(std::string(kx_GetObjectErrorDetails(badGraph)).rfind("13 BGraph G ", 0), 0u)
        << kx_GetObjectErrorDetails(badGraph);
}

TEST_F(SuperBlendTest, TheEvaluatorAssertsOnTheDefaultObjectAndOtherTypes) {
    static std::vector<std::string> seen;
    seen.clear();
    kx_SetCallback(KXCB_ASSERTION,
                   [](void *arg) { seen.emplace_back(static_cast<KXAssertNote *>(arg)->expression); });
    const std::vector<double> list{-0.5, 0.0, 0.5, 1.0, 1.5};
    EXPECT_FALSE(kxtest::evalGrid(kx_EvalSuperBlend, kx_DEFAULTOBJECT, list, list).ok);
    EXPECT_FALSE(kxtest::evalGrid(kx_EvalSuperBlend, kx_INVALIDOBJECT, list, list).ok);
    EXPECT_FALSE(kxtest::evalGrid(kx_EvalSuperBlend, e1, list, list).ok);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "o != kx_DEFAULTOBJECT");
    EXPECT_EQ(seen[1], "SUPERBLEND == kx_GetObjectType(o)");
    kx_SetCallback(KXCB_ASSERTION, nullptr);
}

TEST_F(SuperBlendTest, ControlValuesBesideAConditionedSideTakeNoPart) {
    // Nine values on 5 x 5 (u-major, r and s from 2 to 4). The side terms
    // do not depend on the values, so the lift of one value alone is its
    // basis product along the normal when its row takes part, else nothing:
    // one row beside a side of type 1, two beside a side of type 2.
    auto lift = [&](const std::string &name, std::vector<int> sides, int one) {
        std::vector<kxtest::Arg> zero(9, 0.0), hot(9, 0.0);
        hot[size_t(one)] = 0.5;
        const V3 a = pointAt(superBlend((name + "h").c_str(), sides, 5, 5, hot), 0.4, 0.45, 0, 0);
        const V3 b = pointAt(superBlend((name + "z").c_str(), sides, 5, 5, zero), 0.4, 0.45, 0, 0);
        return kxtest::norm3(kxtest::sub3(a, b));
    };
    std::vector<double> free(9);
    for (int k = 0; k < 9; ++k) {
        free[size_t(k)] = lift("F" + std::to_string(k), {0, 0, 0, 0}, k);
        EXPECT_GT(free[size_t(k)], 1e-3) << k;
    }
    struct Case {
        std::vector<int> sides;
        std::vector<int> rows; // r of the values that take part, 0 for none
        std::vector<int> cols;
    } cases[] = {
        {{1, 0, 0, 0}, {2, 3, 4}, {3, 4}}, {{0, 1, 0, 0}, {2, 3}, {2, 3, 4}}, {{0, 0, 2, 0}, {2, 3, 4}, {2}},
        {{0, 0, 0, 2}, {4}, {2, 3, 4}},    {{1, 1, 1, 1}, {3}, {3}},          {{2, 2, 2, 2}, {}, {}},
    };
    int n = 0;
    for (const Case &c : cases)
        for (int r = 2; r <= 4; ++r)
            for (int s = 2; s <= 4; ++s) {
                const int k = (r - 2) * 3 + (s - 2);
                const bool part = std::count(c.rows.begin(), c.rows.end(), r) &&
                                  std::count(c.cols.begin(), c.cols.end(), s);
                const std::string name = "C" + std::to_string(n++);
                EXPECT_NEAR(lift(name, c.sides, k), part ? free[size_t(k)] : 0.0, 1e-12)
                    << c.sides[0] << c.sides[1] << c.sides[2] << c.sides[3] << " r " << r << " s " << s;
            }
}

TEST_F(SuperBlendTest, GraphsShapeTheCoonsPartButNotTheControlValues) {
    // A skew quadrilateral of lines with the graph g(t) = 0.4 t (1 - t) + t^2
    // both ways: S = (u, v, b u + a v - a b) with a = g(u), b = g(v); at
    // the centre a = b = 0.35, g' = 1, Su = (1, 0, 1/2), Sv = (0, 1, 1/2).
    // The control-value basis runs on the raw parameters: c/4 at the centre.
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 0.2, 1.0}, {2}, {3});
    auto line = [&](const char *name, V3 a, V3 b) {
        const std::string n(name);
        return build(model, name, "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {4, 1});
    };
    const std::vector<kx_OBJ> quad{line("L1", {0, 0, 0}, {1, 0, 0}), line("L2", {1, 0, 0}, {1, 1, 1}),
                                   line("L3", {1, 1, 1}, {0, 1, 0}), line("L4", {0, 1, 0}, {0, 0, 0})};
    auto blend = [&](const char *name, double c) {
        std::vector<kxtest::Arg> args{g, g};
        for (kx_OBJ q : quad)
            args.emplace_back(q);
        args.emplace_back(c);
        return build(model, name, "SuperBlend", args, {4, 2, 4, 2, 0, 0, 0, 0, 0, 2, 3, 2, 3}, {1});
    };
    const double a = 0.35, c = 0.8, len = std::sqrt(1.5);
    const V3 centre{0.5, 0.5, a * 0.5 + a * 0.5 - a * a};
    kxtest::expectNear(pointAt(blend("B0", 0.0), 0.5, 0.5, 0, 0), centre, 1e-12);
    const V3 n{-0.5 / len, -0.5 / len, 1 / len};
    kxtest::expectNear(pointAt(blend("B1", c), 0.5, 0.5, 0, 0),
                       {centre[0] + c / 4 * n[0], centre[1] + c / 4 * n[1], centre[2] + c / 4 * n[2]}, 1e-12);
}

TEST_F(SuperBlendTest, PointDerivativesOfTheCoonsPartAgainstAClosedForm) {
    // Boundaries cut from S = (u, v, u^2 + v^3 + u v), which linear
    // blending reproduces: Su = (1, 0, 2u + v), Sv = (0, 1, 3v^2 + u),
    // Suu = (0, 0, 2), Suv = (0, 0, 1), Svv = (0, 0, 6v).
    auto S = [](double u, double v) { return V3{u, v, u * u + v * v * v + u * v}; };
    const int n = 4;
    kx::ScopedArray gu, gv, c1, c2, c3, c4;
    kx_Redim(&gu, 2, 0, n, 0, 2);
    kx_Redim(&gv, 2, 0, n, 0, 2);
    for (s_Array *c : {&c1.a, &c2.a, &c3.a, &c4.a})
        kx_Redim(c, 3, 0, n, 0, 2, 1, 3);
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        for (s_Array *gr : {&gu.a, &gv.a}) {
            kx::A2(gr, i, 0) = t;
            kx::A2(gr, i, 1) = 1;
            kx::A2(gr, i, 2) = 0;
        }
        const V3 p1 = S(t, 0), p3 = S(t, 1), p2 = S(1, t), p4 = S(0, t);
        const V3 d1{1, 0, 2 * t}, d3{1, 0, 2 * t + 1}, d2{0, 1, 3 * t * t + 1}, d4{0, 1, 3 * t * t};
        const V3 s1{0, 0, 2}, s3{0, 0, 2}, s2{0, 0, 6 * t}, s4{0, 0, 6 * t};
        for (int x = 0; x < 3; ++x) {
            kx::A3(&c1, i, 0, x + 1) = p1[size_t(x)];
            kx::A3(&c1, i, 1, x + 1) = d1[size_t(x)];
            kx::A3(&c1, i, 2, x + 1) = s1[size_t(x)];
            kx::A3(&c3, i, 0, x + 1) = p3[size_t(x)];
            kx::A3(&c3, i, 1, x + 1) = d3[size_t(x)];
            kx::A3(&c3, i, 2, x + 1) = s3[size_t(x)];
            kx::A3(&c2, i, 0, x + 1) = p2[size_t(x)];
            kx::A3(&c2, i, 1, x + 1) = d2[size_t(x)];
            kx::A3(&c2, i, 2, x + 1) = s2[size_t(x)];
            kx::A3(&c4, i, 0, x + 1) = p4[size_t(x)];
            kx::A3(&c4, i, 1, x + 1) = d4[size_t(x)];
            kx::A3(&c4, i, 2, x + 1) = s4[size_t(x)];
        }
    }
    double K[4][3];
    const V3 k[4] = {S(0, 0), S(1, 0), S(1, 1), S(0, 1)};
    for (int c = 0; c < 4; ++c)
        for (int x = 0; x < 3; ++x)
            K[c][x] = k[c][size_t(x)];
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const double u = double(i) / n, v = double(j) / n;
            double P[3], Su[3], Sv[3], N[3], Suu[3], Suv[3], Svv[3];
            ASSERT_EQ(kx_SuperBlendPointDerivs(2, i, j, &gu, &gv, K, &c1, &c2, &c3, &c4, P, Su, Sv, N, Suu,
                                               Suv, Svv),
                      1);
            const V3 su{1, 0, 2 * u + v}, sv{0, 1, 3 * v * v + u};
            V3 nn = kxtest::cross3(su, sv);
            const double l = kxtest::norm3(nn);
            const V3 want[7] = {S(u, v),   su,        sv,           {nn[0] / l, nn[1] / l, nn[2] / l},
                                {0, 0, 2}, {0, 0, 1}, {0, 0, 6 * v}};
            const double *got[7] = {P, Su, Sv, N, Suu, Suv, Svv};
            for (int w = 0; w < 7; ++w)
                kxtest::expectNear({got[w][0], got[w][1], got[w][2]}, want[w], 1e-12,
                                   ("output " + std::to_string(w)).c_str());
        }
}

TEST_F(SuperBlendTest, SideConditionsOnTwistedCurvesAndCollapsedEdges) {
    kx_OBJ twisted = build(model, "Tw", "BCurve",
                           {kx_DEFAULTOBJECT, point(model, "t1", 0, 0, 0), point(model, "t2", 0.3, 0.2, 0.1),
                            point(model, "t3", 0.6, -0.2, 0.3), point(model, "t4", 1, 0, 0)},
                           {8, 1, 3}, {4});
    EXPECT_EQ(kxtest::failure(superBlend("Tw2", {2, 0, 0, 0}, 3, 3, {0.0}, {twisted, e2, e3, e4})), 250);
    // The same curve without a condition is a plain boundary.
    EXPECT_EQ(kx_ForceValidTable(superBlend("Tw0", {0, 1, 0, 0}, 3, 3, {0.0}, {twisted, e2, e3, e4})), 1);
    // A collapsed side whose neighbours open a fan: at the point O the
    // surface leaves along the plane of the two curves' tangents there,
    // (1, 0, 0.6) and (0, 1, 0), whatever the control values.
    auto line = [&](const char *name, V3 a, V3 b) {
        const std::string n(name);
        return build(model, name, "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {4, 1});
    };
    kx_OBJ o = point(model, "O", 0, 0, 0);
    const std::vector<kx_OBJ> tri{o, bezier("OA", {0, 0, 0}, {0.5, 0, 0.3}, {1, 0, 0}),
                                  line("AC", {1, 0, 0}, {0, 1, 0}), line("OC", {0, 0, 0}, {0, 1, 0})};
    const V3 fan = kxtest::cross3({1, 0, 0.6}, {0, 1, 0});
    std::vector<kxtest::Arg> values;
    for (double w : {0.3, -0.2, 0.1, 0.25, 0.4, -0.3, 0.05, 0.15, -0.1})
        values.emplace_back(w);
    for (int type : {1, 2}) {
        kx_OBJ s = superBlend(("Tri" + std::to_string(type)).c_str(), {type, 0, 0, 0}, 5, 5, values, tri);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        for (double u : {0.25, 0.5, 0.75}) {
            kxtest::expectNear(pointAt(s, u, 0.0, 0, 0), {0, 0, 0}, 1e-12);
            // One-sided differences: the control-value basis ends at v = 0.
            const double h = 1e-5;
            const V3 p1 = pointAt(s, u, 0.0, 0, h), p2 = pointAt(s, u, 0.0, 0, 2 * h);
            const V3 X{4 * p1[0] - p2[0], 4 * p1[1] - p2[1], 4 * p1[2] - p2[2]};
            EXPECT_NEAR(kxtest::dot3(X, fan) / (kxtest::norm3(X) * kxtest::norm3(fan)), 0.0, 1e-6)
                << type << " u " << u;
        }
    }
}

} // namespace

namespace {

// A patch of half a millimetre with curvature sides is the same patch in
// metres and in millimetres (scaled): the curvature term across each side
// is taken by the angle between the patch's derivatives, not by an
// absolute 1e-12 on E G - F^2 (a length^4, about 6e-14 for half a
// millimetre in metres). The patch of a metre in metres agrees too.
TEST_F(SuperBlendTest, ACurvatureSidedPatchOfHalfAMillimetreInMetresAndMillimetres) {
    struct Case {
        const char *what;
        int units;
        double size; // of the patch, in the model's unit
    } cases[] = {{"0.5 mm in metres", 2, 5e-4}, {"0.5 mm in millimetres", 7, 0.5}, {"1 m in metres", 2, 1.0}};
    const double w[9] = {0.05, -0.1, 0.2, 0.15, 0.3, -0.05, 0.1, 0.0, -0.2};
    std::vector<std::vector<V3>> shapes;
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_SetModelUnits(model, c.units);
        const double L = c.size;
        const std::string n = std::to_string(k++);
        auto scaled = [&](const char *name, V3 a, V3 b, V3 d) {
            for (V3 *p : {&a, &b, &d})
                for (double &x : *p)
                    x *= L;
            return bezier((name + n).c_str(), a, b, d);
        };
        std::vector<kx_OBJ> curves{scaled("E1", {0, 0, 0}, {0.5, 0, kxtest::kProfileF}, {1, 0, 0}),
                                   scaled("E2", {1, 1, 0}, {1, 0.5, kxtest::kProfileG}, {1, 0, 0}),
                                   scaled("E3", {1, 1, 0}, {0.5, 1, kxtest::kProfileF}, {0, 1, 0}),
                                   scaled("E4", {0, 0, 0}, {0, 0.5, kxtest::kProfileG}, {0, 1, 0})};
        std::vector<kxtest::Arg> values;
        for (double x : w)
            values.emplace_back(x * L);
        kx_OBJ s = superBlend(("Mm" + n).c_str(), {2, 2, 2, 2}, 5, 5, values, curves);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        std::vector<V3> shape;
        for (int i = 0; i <= 8; ++i)
            for (int j = 0; j <= 8; ++j) {
                V3 p = node(s, i, j);
                for (double &x : p)
                    x /= L;
                shape.push_back(p);
            }
        shapes.push_back(shape);
    }
    for (size_t c = 1; c < shapes.size(); ++c)
        for (size_t q = 0; q < shapes[0].size(); ++q)
            kxtest::expectNear(shapes[c][q], shapes[0][q], 1e-9, cases[c].what);
}

} // namespace

namespace {

// A curvature side on a snake that starts at the apex of its host: the host
// is the cone u Q(v) over the parabola Q at x = 1 (its side u = 0 collapsed
// to a point, where Sv vanishes and the host's curvature across is not
// defined, so the side takes none there). Placed obliquely away from the
// origin, in metres and in millimetres, with the apex exact, with one of
// its control points one ulp off and 1e-13 of the size off (where Sv is a
// rounding and the host's EG - F^2 falls below a fixed floor in metres but
// not in millimetres): the same patch at every size and every apex, since
// the apex is a corner of the patch, where the side's term has no weight.
TEST_F(SuperBlendTest, ACurvatureSideFromTheApexOfItsHostInMetresAndMillimetres) {
    const double c = 0.6, slope = 0.5, ang = 0.7;
    const double ax[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)},
                 o[3] = {0.3, -1.7, 2.9};
    double R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double k = (i == j ? std::cos(ang) : 0) + (1 - std::cos(ang)) * ax[i] * ax[j];
            const double cr = i == j ? 0 : ((j - i + 3) % 3 == 1 ? -1 : 1) * ax[3 - i - j] * std::sin(ang);
            R[i][j] = k + cr;
        }
    std::vector<std::vector<V3>> shapes;
    std::vector<std::string> whats;
    for (const int units : {2, 7})
        for (const int off : {0, 1, 2}) {
            const double L = units == 7 ? 1000 : 1;
            const std::string n = std::to_string(units) + std::to_string(off);
            const char *offs[] = {", exact apex", ", apex one ulp off", ", apex 1e-13 of its size off"};
            whats.push_back((units == 7 ? "mm" : "m") + std::string(offs[off]));
            SCOPED_TRACE(whats.back());
            kx_SetModelUnits(model, units);
            auto place = [&](double x, double y, double z) {
                V3 g;
                for (int i = 0; i < 3; ++i)
                    g[size_t(i)] = L * (o[i] + R[i][0] * x + R[i][1] * y + R[i][2] * z);
                return g;
            };
            auto pt = [&](const std::string &name, V3 g) {
                return point(model, (name + n).c_str(), g[0], g[1], g[2]);
            };
            auto line = [&](const char *name, V3 a, V3 b) {
                return build(
                    model, (name + n).c_str(), "Line",
                    {kx_DEFAULTOBJECT, pt(name + std::string("a"), a), pt(name + std::string("b"), b)},
                    {4, 1});
            };
            kx_OBJ l2 = line("L2", place(1, 0, 0), place(1, 1, 0)),
                   l3 = line("L3", place(1, 1, 0), place(0, 1, 0)),
                   l4 = line("L4", place(0, 1, 0), place(0, 0, 0));
            std::vector<kxtest::Arg> net;
            const double ys[3] = {-1, 0, 1}, zs[3] = {c - slope, -c, c + slope};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 2; ++i) {
                    V3 g = place(i, i * ys[j], i * zs[j]);
                    if (i == 0 && j == 0 && off == 1) g[0] = std::nextafter(g[0], HUGE_VAL);
                    if (i == 0 && j == 0 && off == 2) g[0] += 1e-13 * L;
                    net.emplace_back(pt("N" + std::to_string(j) + std::to_string(i), g));
                }
            kx_OBJ host = build(model, ("Host" + n).c_str(), "BSurf", net, {4, 1, 8, 1, 0, 1, 2, 2}, {6});
            kx_OBJ snake =
                build(model, ("Sn" + n).c_str(), "LineSnake",
                      {kx_DEFAULTOBJECT, build(model, ("M0" + n).c_str(), "AbsMagnet", {host, 0.0, 0.5}),
                       build(model, ("M1" + n).c_str(), "AbsMagnet", {host, 1.0, 0.5})},
                      {8, 1});
            kx_OBJ s = superBlend(("S" + n).c_str(), {2, 0, 0, 0}, 3, 3, {0.0}, {snake, l2, l3, l4});
            ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
            std::vector<V3> shape;
            for (double u : {0.0, 0.05, 0.25, 0.5, 0.75})
                for (double v : {0.05, 0.3, 0.6}) {
                    const V3 p = pointAt(s, u, v, 0, 0);
                    V3 l;
                    for (int i = 0; i < 3; ++i)
                        l[size_t(i)] = R[0][i] * (p[0] / L - o[0]) + R[1][i] * (p[1] / L - o[1]) +
                                       R[2][i] * (p[2] / L - o[2]);
                    shape.push_back(l);
                }
            shapes.push_back(shape);
        }
    for (size_t k = 1; k < shapes.size(); ++k)
        for (size_t q = 0; q < shapes[0].size(); ++q)
            kxtest::expectNear(shapes[k][q], shapes[0][q], 1e-9, (whats[k] + " against " + whats[0]).c_str());
}

} // namespace
