// SuperBlend: the Coons patch of its boundaries when nothing displaces it,
// the free-form part of its control values, its side conditions along
// planar boundaries whatever the control values, the base surface and its
// normals at the Greville points, and its errors.
#include <gtest/gtest.h>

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
    // Host: the parabolic cylinder z = c y^2 over y in [-1, 1] (a quadratic
    // Bezier across), whose normal curvature across its ruling y = 0 is
    // 2c; the snake there is side 1 of the flat unit square.
    const double c = 0.6;
    std::vector<kxtest::Arg> net;
    const double ys[3] = {-1, 0, 1}, zs[3] = {c, -c, c};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i)
            net.emplace_back(
                point(model, ("N" + std::to_string(j) + std::to_string(i)).c_str(), i, ys[j], zs[j]));
    kx_OBJ host = build(model, "Host", "BSurf", net, {4, 1, 8, 1, 0, 1, 2, 2}, {6});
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
    std::vector<kx_OBJ> edges{snake, line("L2", {1, 0, 0}, {1, 1, 0}), line("L3", {1, 1, 0}, {0, 1, 0}),
                              line("L4", {0, 1, 0}, {0, 0, 0})};
    kx_OBJ s = superBlend("S", {2, 0, 0, 0}, 3, 3, {0.0}, edges);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    for (double t : {0.3, 0.5, 0.7}) {
        kxtest::expectNear(pointAt(s, t, 0, 0, 0), {t, 0, 0}, 1e-9);
        EXPECT_NEAR(crossCurvature(s, 1, t), 2 * c, 1e-4) << t;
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
    kx_OBJ broken = bezier("Br", {0, 0, 0}, {0.5, 0, 0}, {1, 0, 0});
    kx_SetObjectInt(broken, 0, 0);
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
    };
    for (const Case &c : cases)
        EXPECT_EQ(kxtest::failure(c.surface), c.code) << c.what;
}

} // namespace
