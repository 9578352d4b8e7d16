// Translation surfaces against the analytic sum of their curves, degenerate
// surfaces on points and curves, corner fillets and rolling-ball fillets
// between two perpendicular planes, with the errors of each type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/blends.h"
#include "kxkernel/kxkernel.h"
#include "support/blend_fixture.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::node;
using kxtest::point;
using kxtest::V3;

class FilletSurfaces : public kxtest::KernelTest {
protected:
    kx_OBJ line(const char *name, V3 a, V3 b, int div = 4) {
        const std::string n(name);
        return build(model, name, "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {div, 1});
    }
    // Half circle of radius r about c in the plane of the unit axes x, y.
    kx_OBJ halfCircle(const char *name, V3 c, V3 x, V3 y, double r) {
        const std::string n(name);
        auto at = [&](double a) {
            V3 p;
            for (int k = 0; k < 3; ++k)
                p[size_t(k)] = c[size_t(k)] + r * (std::cos(a) * x[size_t(k)] + std::sin(a) * y[size_t(k)]);
            return p;
        };
        const V3 p1 = at(0), p2 = at(M_PI / 2), p3 = at(M_PI);
        return build(model, name, "Arc",
                     {kx_DEFAULTOBJECT, point(model, (n + "1").c_str(), p1[0], p1[1], p1[2]),
                      point(model, (n + "2").c_str(), p2[0], p2[1], p2[2]),
                      point(model, (n + "3").c_str(), p3[0], p3[1], p3[2])},
                     {16, 1, 1});
    }
    // A bilinear plane patch through four corners (u fastest).
    kx_OBJ plane(const char *name, V3 a, V3 b, V3 c, V3 d) {
        const std::string n(name);
        std::vector<kxtest::Arg> args;
        const V3 *pts[4] = {&a, &b, &c, &d};
        for (int k = 0; k < 4; ++k)
            args.emplace_back(
                point(model, (n + std::to_string(k)).c_str(), (*pts[k])[0], (*pts[k])[1], (*pts[k])[2]));
        return build(model, name, "BSurf", args, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    }
    // A LineSnake between two AbsMagnets on surface s.
    kx_OBJ snake(const char *name, kx_OBJ s, double u0, double v0, double u1, double v1) {
        const std::string n(name);
        kx_OBJ a = build(model, (n + "a").c_str(), "AbsMagnet", {s, u0, v0});
        kx_OBJ b = build(model, (n + "b").c_str(), "AbsMagnet", {s, u1, v1});
        return build(model, name, "LineSnake", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    }
    // The corner between the floor z = 0 and the wall y = 0 (both 2 x 2,
    // (u, v) = coordinates / 2) with the fillet's edges r from the corner
    // line; snake 1 may be drawn backwards.
    struct Corner {
        kx_OBJ floor, wall, s[4];
    };
    Corner corner(double r, bool firstBackwards = false) {
        Corner c;
        c.floor = plane("F", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0});
        c.wall = plane("W", {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {2, 0, 2});
        const double w = r / 2;
        c.s[0] = firstBackwards ? snake("S1", c.floor, 1, w, 0, w) : snake("S1", c.floor, 0, w, 1, w);
        c.s[1] = snake("S2", c.floor, 0, 0, 1, 0);
        c.s[2] = snake("S3", c.wall, 0, 0, 1, 0);
        c.s[3] = snake("S4", c.wall, 0, w, 1, w);
        return c;
    }
    // Side flags of a rolling ball between the wall x = 0 and the floor
    // z = 0 offset towards +x and +z: a bit for each surface whose normal
    // points the other way.
    int insideFlags(kx_OBJ wall, kx_OBJ floor) {
        int flags = 0;
        const kx_OBJ surf[2] = {wall, floor};
        const V3 want[2] = {{1, 0, 0}, {0, 0, 1}};
        for (int k = 0; k < 2; ++k) {
            const V3 n = kxtest::cross3(kxtest::sub3(node(surf[k], 4, 0), node(surf[k], 0, 0)),
                                        kxtest::sub3(node(surf[k], 0, 4), node(surf[k], 0, 0)));
            if (kxtest::dot3(n, want[k]) < 0) flags |= 1 << k;
        }
        return flags;
    }
    kx_OBJ fillet(const char *name, const Corner &c, int type, kx_OBJ relabel = kx_DEFAULTOBJECT) {
        return build(model, name, "Fillet", {relabel, c.s[0], c.s[1], c.s[2], c.s[3]}, {8, 1, 8, 1, 0, type});
    }
};

TEST_F(FilletSurfaces, CornerFilletOfPerpendicularPlanesIsAQuarterCylinder) {
    const double r = 0.5;
    const Corner c = corner(r);
    kx_OBJ f = fillet("Fi", c, 1);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const double x = 2.0 * i / 8, a = M_PI / 2 * j / 8;
            const V3 p = node(f, i, j);
            kxtest::expectNear(p, {x, r * (1 - std::sin(a)), r * (1 - std::cos(a))}, 1e-12);
            // Radius r about the axis r from both planes.
            EXPECT_NEAR(std::hypot(p[1] - r, p[2] - r), r, 1e-12);
        }
    // The polynomial profile leaves from the same edges, inside the corner.
    kx_OBJ g = fillet("Fp", c, 2);
    for (int i = 0; i <= 8; i += 4) {
        kxtest::expectNear(node(g, i, 0), {2.0 * i / 8, r, 0}, 1e-14);
        kxtest::expectNear(node(g, i, 8), {2.0 * i / 8, 0, r}, 1e-14);
        for (int j = 1; j < 8; ++j) {
            const V3 p = node(g, i, j);
            EXPECT_GT(p[1], -1e-12);
            EXPECT_GT(p[2], -1e-12);
            EXPECT_LT(p[1] + p[2], r * 1.5);
        }
    }
}

// The corner line on the wall lies h above the floor's, so the two corner
// points differ and the blend of them counts: with the floor (2u, 2v, 0),
// the wall (2u, 0, 2v), Snake1 at y = r, Snake2 at y = 0, Snake3 at z = h
// and Snake4 at z = h + r, the point at t is (x, r (1 - a), r (1 - b) + w h).
// The values were worked out from the profiles' formulas with Python.
TEST_F(FilletSurfaces, CornerFilletProfilesBlendSeparateCornerPoints) {
    const double r = 0.5, h = 0.4;
    Corner c = corner(r);
    c.s[2] = snake("S3h", c.wall, 0, h / 2, 1, h / 2);
    c.s[3] = snake("S4h", c.wall, 0, (h + r) / 2, 1, (h + r) / 2);
    struct Case {
        int type;
        double t, y, z;
    } cases[] = {
        {1, 0.25, 0.308658283817455, 0.0966388775070471},
        {1, 0.5, 0.146446609406726, 0.346446609406726},
        {1, 0.75, 0.0380602337443566, 0.650079640054765},
        {2, 0.25, 0.263671875, 0.055078125},
        {2, 0.5, 0.09375, 0.29375},
        {2, 0.75, 0.013671875, 0.622265625},
        {1, 0.0, r, 0.0},
        {2, 1.0, 0.0, h + r},
    };
    kx_OBJ f[3] = {nullptr, fillet("Fc", c, 1), fillet("Fq", c, 2)};
    for (const Case &k : cases)
        for (double u : {0.0, 0.375}) {
            const V3 p = kxtest::evalAt(kx_EvalFillet, f[k.type], u, k.t);
            kxtest::expectNear(p, {2 * u, k.y, k.z}, 1e-12, k.type == 1 ? "circular" : "polynomial");
        }
}

// A relabel maps v before the profile: the fillet at v is the unrelabelled
// fillet at R(v), also where R runs backwards.
TEST_F(FilletSurfaces, CornerFilletRelabelsTheAcrossDirection) {
    const double r = 0.5;
    const Corner c = corner(r);
    kx_OBJ R = build(model, "R", "Relabel", {0.0, 0.9, 0.3, 1.0}, {1}, {4});
    kx_OBJ plain = fillet("Fa", c, 1), mapped = fillet("Fb", c, 1, R);
    for (double v : {0.2, 0.45, 0.6, 0.8}) {
        s_Array t;
        kx_InitializeArray(&t, 1);
        kx_Redim(&t, 1, 0, 0);
        kx::A1(&t, 0) = v;
        ASSERT_TRUE(kx_EvalRelabel(R, 0, &t, nullptr));
        const double tv = kx::A1(&t, 0);
        kx_Redim(&t, 0);
        ASSERT_GT(std::fabs(tv - v), 0.05) << v;
        const double a = M_PI / 2 * tv;
        const V3 p = kxtest::evalAt(kx_EvalFillet, mapped, 0.5, v);
        kxtest::expectNear(p, {1, r * (1 - std::sin(a)), r * (1 - std::cos(a))}, 1e-12);
        kxtest::expectNear(p, kxtest::evalAt(kx_EvalFillet, plain, 0.5, tv), 1e-12);
    }
}

TEST_F(FilletSurfaces, CornerFilletFollowsTheReversalSwitch) {
    const int saved = kx_GetMCReversal();
    const double r = 0.5;
    const Corner c = corner(r, true);
    kx_SetMCReversal(1);
    // The snakes are turned to agree with the first: every section stays
    // a quarter circle, running from x = 2 to x = 0.
    kx_OBJ on = fillet("On", c, 1);
    for (int i = 0; i <= 8; i += 2)
        for (int j = 0; j <= 8; j += 4) {
            const double x = 2 - 2.0 * i / 8, a = M_PI / 2 * j / 8;
            kxtest::expectNear(node(on, i, j), {x, r * (1 - std::sin(a)), r * (1 - std::cos(a))}, 1e-12);
        }
    ASSERT_NE(kx_GetSurfMCReversals(on), nullptr);
    EXPECT_EQ(kx_GetSurfMCReversals(on)->count, 4);
    kx_SetMCReversal(0);
    // Used as drawn: the first edge runs from x = 2 while the others run
    // from x = 0.
    kx_OBJ off = fillet("Off", c, 1);
    kxtest::expectNear(node(off, 0, 0), {2, r, 0}, 1e-12);
    kxtest::expectNear(node(off, 0, 8), {0, 0, r}, 1e-12);
    kx_SetMCReversal(saved);
}

// On a curved host the profile blends the snakes' (u, v) pairs and
// evaluates the host there: across a quarter cylinder of radius 1 the
// point at a = 1/2 lies on the arc between the two snakes, not on its
// chord (which lies 1 - cos(pi/4 * 0.7) = 0.14 inside). Host A is the
// cylinder x^2 + y^2 = 1 (u round, v = z / 2), host B the plane x = 3 with
// (u, v) -> (3, 2u, 2v); the snakes are straight in (u, v).
TEST_F(FilletSurfaces, CornerFilletBlendsParametersOnACurvedHost) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ cyl = sb.cylinderQuarter(1.0, 2.0, 8);
    kx_OBJ wall = plane("X3", {3, 0, 0}, {3, 2, 0}, {3, 0, 2}, {3, 2, 2});
    const double m[4][4] = {{0.1, 0.1, 0.1, 0.9}, {0.8, 0.2, 0.8, 0.7}, {0.2, 0.3, 0.6, 0.4}, {0.9, 0.1, 0.5, 0.9}};
    Corner c;
    c.s[0] = snake("C1", cyl, m[0][0], m[0][1], m[0][2], m[0][3]);
    c.s[1] = snake("C2", cyl, m[1][0], m[1][1], m[1][2], m[1][3]);
    c.s[2] = snake("C3", wall, m[2][0], m[2][1], m[2][2], m[2][3]);
    c.s[3] = snake("C4", wall, m[3][0], m[3][1], m[3][2], m[3][3]);
    const int saved = kx_GetMCReversal();
    kx_SetMCReversal(0);
    for (int type : {1, 2}) {
        kx_OBJ f = fillet(type == 1 ? "Cc" : "Cq", c, type);
        for (double u : {0.0, 0.3, 0.85})
            for (double t : {0.0, 0.25, 0.5, 0.8, 1.0}) {
                double uv[4][2];
                for (int k = 0; k < 4; ++k)
                    for (int q = 0; q < 2; ++q)
                        uv[k][q] = m[k][q] + u * (m[k][q + 2] - m[k][q]);
                double a, b, w;
                if (type == 1) {
                    a = std::sin(t * M_PI / 2), b = std::cos(t * M_PI / 2), w = a * a;
                } else {
                    a = 1 - (1 + t) * std::pow(1 - t, 3), b = 1 - (2 - t) * t * t * t;
                    w = ((6 * t - 15) * t + 10) * t * t * t;
                }
                auto at = [&](kx_OBJ s, double x, double y) {
                    const double q[2] = {x, y};
                    double p[3];
                    EXPECT_EQ(kx_SurfacePt(s, q, p), 1);
                    return V3{p[0], p[1], p[2]};
                };
                const V3 C2 = at(cyl, uv[1][0], uv[1][1]), C3 = at(wall, uv[2][0], uv[2][1]);
                const V3 Q1 = at(cyl, a * uv[1][0] + (1 - a) * uv[0][0], a * uv[1][1] + (1 - a) * uv[0][1]);
                const V3 Q3 = at(wall, b * uv[2][0] + (1 - b) * uv[3][0], b * uv[2][1] + (1 - b) * uv[3][1]);
                V3 want;
                for (int k = 0; k < 3; ++k)
                    want[size_t(k)] = Q1[size_t(k)] + Q3[size_t(k)] - ((1 - w) * C3[size_t(k)] + w * C2[size_t(k)]);
                kxtest::expectNear(kxtest::evalAt(kx_EvalFillet, f, u, t), want, 1e-12,
                                   type == 1 ? "circular" : "polynomial");
            }
    }
    kx_SetMCReversal(saved);
}

TEST_F(FilletSurfaces, CornerFilletErrors) {
    const Corner c = corner(0.5);
    kx_OBJ other = plane("O", {0, 0, 1}, {2, 0, 1}, {0, 2, 1}, {2, 2, 1});
    kx_OBJ away = snake("Aw", other, 0, 0, 1, 0);
    // Its magnets lie on two surfaces.
    kx_OBJ broken = build(model, "Br", "LineSnake",
                          {kx_DEFAULTOBJECT, build(model, "Bm", "AbsMagnet", {other, 0.0, 0.0}),
                           build(model, "Bn", "AbsMagnet", {c.wall, 1.0, 0.0})},
                          {8, 1});
    auto with = [&](const char *name, int k, kx_OBJ s, int type = 1) {
        Corner d = c;
        d.s[k] = s;
        return fillet(name, d, type);
    };
    struct Case {
        const char *what;
        kx_OBJ surface;
        int code;
    } cases[] = {
        {"snake 2 on another surface", with("E138", 1, away), 138},
        {"snake 4 on another surface", with("E139", 3, away), 139},
        {"a profile type of none", fillet("E18", c, 3), 18},
        {"a profile type of 0", fillet("E18b", c, 0), 18},
        {"a snake that fails", with("E192", 2, broken), 192},
    };
    for (const Case &k : cases)
        EXPECT_EQ(kxtest::failure(k.surface), k.code) << k.what;
}

TEST_F(FilletSurfaces, TranslationSurfaceIsTheSumOfItsCurves) {
    // A parallelogram of two lines, S(0, 0) = C1(0).
    kx_OBJ par = build(model, "P", "TranSurf",
                       {line("A", {1, 2, 3}, {4, 2, 3}), line("B", {0, 0, 0}, {1, 1, 0})}, {4, 1, 4, 1, 0});
    kxtest::expectNear(node(par, 0, 0), {1, 2, 3}, 1e-12);
    kxtest::expectNear(node(par, 4, 4), {5, 3, 3}, 1e-12);
    kxtest::expectNear(node(par, 2, 1), {2.5 + 0.25, 2.25, 3}, 1e-12);
    // A half circle swept along a half circle in a perpendicular plane.
    kx_OBJ c1 = halfCircle("C1", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2.0);
    kx_OBJ c2 = halfCircle("C2", {5, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.5);
    kx_OBJ s = build(model, "S", "TranSurf", {c1, c2}, {4, 2, 4, 2, 0});
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const double a = M_PI * i / 8, b = M_PI * j / 8;
            const V3 expect{2 * std::cos(a), 2 * std::sin(a) + 0.5 * std::cos(b) - 0.5, 0.5 * std::sin(b)};
            kxtest::expectNear(node(s, i, j), expect, 1e-9);
        }
}

TEST_F(FilletSurfaces, DegenerateSurfaceOnAPointAndOnACurve) {
    kx_OBJ p = point(model, "P", 1, -2, 3);
    kx_OBJ onPoint = build(model, "D0", "DegenSurf", {kx_DEFAULTOBJECT, p}, {4, 1, 4, 1, 0, 1});
    for (int i = -1; i <= 5; ++i)
        kxtest::expectNear(node(onPoint, i, 5 - i), {1, -2, 3}, 0.0);
    kx_OBJ c = line("L", {0, 0, 0}, {4, 0, 0});
    struct Case {
        int direction;
        bool alongU;
        bool reversed;
    } cases[] = {{1, true, false}, {-1, true, true}, {2, false, false}, {-2, false, true}};
    for (const Case &cs : cases) {
        const std::string name = "D" + std::to_string(cs.direction + 5);
        kx_OBJ s =
            build(model, name.c_str(), "DegenSurf", {kx_DEFAULTOBJECT, c}, {4, 1, 8, 1, 0, cs.direction});
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 8; ++j) {
                double t = cs.alongU ? i / 4.0 : j / 8.0;
                if (cs.reversed) t = 1 - t;
                kxtest::expectNear(node(s, i, j), {4 * t, 0, 0}, 1e-12, name.c_str());
            }
    }
    // A relabel maps the parameter before the curve: t -> t^2 by an
    // exponential relabel of kind 2.
    kx_OBJ rl = build(model, "RL", "ExpRelabel", {2.0}, {1});
    kx_OBJ r = build(model, "DR", "DegenSurf", {rl, c}, {4, 1, 4, 1, 0, 1});
    s_Array t;
    kx_InitializeArray(&t, 1);
    kx_Redim(&t, 1, 0, 4);
    for (int i = 0; i <= 4; ++i)
        kx::A1(&t, i) = i / 4.0;
    ASSERT_EQ(kx_EvalRelabel(rl, 0, &t, nullptr), 1);
    for (int i = 0; i <= 4; ++i)
        kxtest::expectNear(node(r, i, 2), {4 * kx::A1(&t, i), 0, 0}, 1e-12);
    kx_Redim(&t, 0);
}

TEST_F(FilletSurfaces, RollingBallBetweenPerpendicularPlanesGivesQuarterCircles) {
    // Wall x = 0 and floor z = 0 meet along the y axis, the spine.
    kx_OBJ wall = plane("W", {0, -0.5, -0.5}, {0, 2.5, -0.5}, {0, -0.5, 2}, {0, 2.5, 2});
    kx_OBJ floor = plane("F", {-0.5, -0.5, 0}, {2, -0.5, 0}, {-0.5, 2.5, 0}, {2, 2.5, 0});
    kx_OBJ spine = line("Sp", {0, 0, 0}, {0, 2, 0}, 8);
    const int flags = insideFlags(wall, floor);
    const double r = 0.4;
    kx_OBJ f = build(model, "RB", "RBFillet", {kx_DEFAULTOBJECT, spine, wall, floor, r, kx_DEFAULTOBJECT},
                     {8, 1, 4, 1, 0, flags});
    ASSERT_EQ(kx_ForceValidTable(f), 1)
        << kx_GetObjectError(f) << " " << (kx_GetObjectErrorDetails(f) ? kx_GetObjectErrorDetails(f) : "");
    for (int i = 0; i <= 8; ++i) {
        const double y = 2.0 * i / 8;
        // The centre is solved to the fillet's tolerance, 1e-4 of the sizes.
        kxtest::expectNear(node(f, i, 0), {0, y, r}, 1e-5);
        kxtest::expectNear(node(f, i, 4), {r, y, 0}, 1e-5);
        for (int j = 0; j <= 4; ++j) {
            const V3 p = node(f, i, j);
            EXPECT_NEAR(p[1], y, 1e-5);
            EXPECT_NEAR(std::hypot(p[0] - r, p[2] - r), r, 1e-5);
            // Evenly spaced along the quarter circle.
            const double a = M_PI / 2 * j / 4;
            kxtest::expectNear(p, {r - r * std::cos(a), y, r - r * std::sin(a)}, 1e-5);
        }
    }
}

// The ball's radius follows the graph along the spine, and a magnet in a
// surface's place starts the search from its own (u, v) on that surface.
TEST_F(FilletSurfaces, RollingBallRadiusFollowsItsGraphAndMagnetsStandForTheirSurfaces) {
    kx_OBJ wall = plane("W", {0, -0.5, -0.5}, {0, 2.5, -0.5}, {0, -0.5, 2}, {0, 2.5, 2});
    kx_OBJ floor = plane("F", {-0.5, -0.5, 0}, {2, -0.5, 0}, {-0.5, 2.5, 0}, {2, 2.5, 0});
    kx_OBJ spine = line("Sp", {0, 0, 0}, {0, 2, 0}, 8);
    const int flags = insideFlags(wall, floor);
    const double r = 0.4;
    // g(u) = 0.5 + 0.5 u.
    kx_OBJ g = build(model, "G", "BGraph", {0.5, 1.0}, {1}, {2});
    kx_OBJ onWall = build(model, "MW", "AbsMagnet", {wall, 0.9, 0.9});
    kx_OBJ f = build(model, "RB", "RBFillet", {kx_DEFAULTOBJECT, spine, onWall, floor, r, g},
                     {8, 1, 4, 1, 0, flags});
    ASSERT_EQ(kx_ForceValidTable(f), 1)
        << kx_GetObjectError(f) << " " << (kx_GetObjectErrorDetails(f) ? kx_GetObjectErrorDetails(f) : "");
    for (int i = 0; i <= 8; ++i) {
        const double u = i / 8.0, y = 2.0 * u, rho = r * (0.5 + 0.5 * u);
        kxtest::expectNear(node(f, i, 0), {0, y, rho}, 1e-5);
        kxtest::expectNear(node(f, i, 4), {rho, y, 0}, 1e-5);
        EXPECT_NEAR(std::hypot(node(f, i, 2)[0] - rho, node(f, i, 2)[2] - rho), rho, 1e-5);
    }
}

// Planes meeting at 60 degrees: the ball touches each at r sqrt(3) from
// their line and its arc sweeps 120 degrees (at a right angle the contact
// distance r and the sweep would not show a wrong half angle or sweep).
TEST_F(FilletSurfaces, RollingBallBetweenPlanesAtSixtyDegrees) {
    const double c6 = 0.5, s6 = std::sqrt(3.0) / 2, r = 0.3, d = r * std::sqrt(3.0);
    kx_OBJ wall = plane("W", {-0.3 * c6, -0.5, -0.3 * s6}, {-0.3 * c6, 2.5, -0.3 * s6}, {2 * c6, -0.5, 2 * s6},
                        {2 * c6, 2.5, 2 * s6});
    kx_OBJ floor = plane("F", {-0.5, -0.5, 0}, {2, -0.5, 0}, {-0.5, 2.5, 0}, {2, 2.5, 0});
    kx_OBJ spine = line("Sp", {0, 0, 0}, {0, 2, 0}, 8);
    // Offsets towards the inside of the wedge.
    int flags = 0;
    const kx_OBJ surf[2] = {wall, floor};
    const V3 inside[2] = {{s6, 0, -c6}, {0, 0, 1}};
    for (int k = 0; k < 2; ++k) {
        const V3 n = kxtest::cross3(kxtest::sub3(node(surf[k], 4, 0), node(surf[k], 0, 0)),
                                    kxtest::sub3(node(surf[k], 0, 4), node(surf[k], 0, 0)));
        if (kxtest::dot3(n, inside[k]) < 0) flags |= 1 << k;
    }
    kx_OBJ f = build(model, "RB", "RBFillet", {kx_DEFAULTOBJECT, spine, wall, floor, r, kx_DEFAULTOBJECT},
                     {8, 1, 4, 1, 0, flags});
    ASSERT_EQ(kx_ForceValidTable(f), 1) << kx_GetObjectError(f);
    const double a0 = std::atan2(d * s6 - r, d * c6 - d); // the wall's contact seen from the centre
    for (int i = 0; i <= 8; ++i) {
        const double y = 2.0 * i / 8;
        kxtest::expectNear(node(f, i, 0), {d * c6, y, d * s6}, 1e-5, "on the wall");
        kxtest::expectNear(node(f, i, 4), {d, y, 0}, 1e-5, "on the floor");
        for (int j = 0; j <= 4; ++j) {
            const double a = a0 + (2 * M_PI / 3) * j / 4.0;
            kxtest::expectNear(node(f, i, j), {d + r * std::cos(a), y, r + r * std::sin(a)}, 1e-5, "arc");
        }
    }
}

// An uneven relabel: the degenerate surface reverses before it relabels,
// and the rolling ball spaces its arc by the relabel.
TEST_F(FilletSurfaces, DegenerateAndRollingBallSurfacesThroughAnUnevenRelabel) {
    const double a = 1.5;
    auto r = [&](double u) { return std::expm1(a * u) / std::expm1(a); };
    kx_OBJ rl = build(model, "RL", "ExpRelabel", {a}, {1});
    kx_OBJ c = line("L", {0, 0, 0}, {4, 0, 0});
    for (int dir : {1, -1, 2, -2}) {
        const std::string name = "D" + std::to_string(dir + 5);
        kx_OBJ s = build(model, name.c_str(), "DegenSurf", {rl, c}, {4, 1, 4, 1, 0, dir});
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                double t = std::abs(dir) == 1 ? i / 4.0 : j / 4.0;
                if (dir < 0) t = 1 - t;
                kxtest::expectNear(node(s, i, j), {4 * r(t), 0, 0}, 1e-12, name.c_str());
            }
    }
    kx_OBJ wall = plane("W", {0, -0.5, -0.5}, {0, 2.5, -0.5}, {0, -0.5, 2}, {0, 2.5, 2});
    kx_OBJ floor = plane("F", {-0.5, -0.5, 0}, {2, -0.5, 0}, {-0.5, 2.5, 0}, {2, 2.5, 0});
    kx_OBJ spine = line("Sp", {0, 0, 0}, {0, 2, 0}, 8);
    const double R = 0.4;
    kx_OBJ f = build(model, "RB", "RBFillet", {rl, spine, wall, floor, R, kx_DEFAULTOBJECT},
                     {8, 1, 4, 1, 0, insideFlags(wall, floor)});
    ASSERT_EQ(kx_ForceValidTable(f), 1) << kx_GetObjectError(f);
    for (int i = 0; i <= 8; i += 4)
        for (int j = 0; j <= 4; ++j) {
            const double ang = M_PI / 2 * r(j / 4.0);
            kxtest::expectNear(node(f, i, j), {R - R * std::cos(ang), 2.0 * i / 8, R - R * std::sin(ang)}, 1e-5);
        }
}

TEST_F(FilletSurfaces, EveryErrorIsReachedByASmallModel) {
    kx_OBJ wall = plane("W", {0, -0.5, -0.5}, {0, 2.5, -0.5}, {0, -0.5, 2}, {0, 2.5, 2});
    kx_OBJ floor = plane("F", {-0.5, -0.5, 0}, {2, -0.5, 0}, {-0.5, 2.5, 0}, {2, 2.5, 0});
    kx_OBJ shelf = plane("H", {-0.5, -0.5, 1}, {2, -0.5, 1}, {-0.5, 2.5, 1}, {2, 2.5, 1});
    kx_OBJ straight = line("Sp", {0, 0, 0}, {0, 2, 0}, 8);
    // A spine with a corner at its middle: a polyline B-spline.
    kx_OBJ corner = build(model, "Cor", "BCurve",
                          {kx_DEFAULTOBJECT, point(model, "k1", 0, 0, 0), point(model, "k2", 0, 1, 0),
                           point(model, "k3", 0.5, 2, 0)},
                          {8, 1, 1}, {3});
    // A spine that stops at its start: a repeated first control point.
    kx_OBJ stall = build(model, "Stl", "BCurve",
                         {kx_DEFAULTOBJECT, point(model, "s1", 0, 0, 0), point(model, "s2", 0, 0, 0),
                          point(model, "s3", 0, 2, 0)},
                         {8, 1, 2}, {3});
    s_UnitDimensions L2{};
    kx_MakeUnitDimension(KXUD_L, 2, &L2);
    kx_OBJ area = build(model, "area", "Variable", {0.5, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(area, L2), 0);
    kx_OBJ broken = line("Br", {0, 0, 0}, {0, 2, 0}, 0);
    auto fillet = [&](const char *name, kx_OBJ spine, kx_OBJ s1, kx_OBJ s2, kxtest::Arg radius) {
        return build(model, name, "RBFillet", {kx_DEFAULTOBJECT, spine, s1, s2, radius, kx_DEFAULTOBJECT},
                     {8, 1, 4, 1, 0, 0});
    };
    struct Case {
        const char *what;
        kx_OBJ surface;
        int code;
        const char *details;
    } cases[] = {
        {"a spine with a corner", fillet("R380", corner, wall, floor, 0.3), 380, "15    0.500"},
        {"a spine that stops", fillet("R378", stall, wall, floor, 0.3), 378, "15    0.000"},
        {"parallel surfaces", fillet("R379", straight, floor, shelf, 0.2), 379, nullptr},
        {"a radius of the wrong units", fillet("R324", straight, wall, floor, area), 324, nullptr},
        {"a spine that fails", fillet("R192", broken, wall, floor, 0.3), 192, nullptr},
        {"a degenerate surface of no direction",
         build(model, "D0", "DegenSurf", {kx_DEFAULTOBJECT, straight}, {4, 1, 4, 1, 0, 0}), 109, nullptr},
        {"a degenerate surface on a failing curve",
         build(model, "DB", "DegenSurf", {kx_DEFAULTOBJECT, broken}, {4, 1, 4, 1, 0, 1}), 192, nullptr},
        {"a translation of a failing curve",
         build(model, "TB", "TranSurf", {straight, broken}, {4, 1, 4, 1, 0}), 192, nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kxtest::failure(c.surface), c.code) << c.what;
        if (c.details) {
            const char *d = kx_GetObjectErrorDetails(c.surface);
            EXPECT_STREQ(d ? d : "", c.details) << c.what;
        }
    }
}

} // namespace

namespace {

class FilletScales : public kxtest::KernelTest {};

// A rolling ball between a wall and a curved floor (a trough bent in both
// directions) in metres, millimetres and at scale 0.05: made at each scale,
// every row's ends on the two surfaces, r from the ball's centre.
TEST_F(FilletScales, RollingBallIsMadeAtEveryScale) {
    int n = 0;
    kxtest::SurfaceBuilder sb{model};
    for (double S : {1.0, 1000.0, 0.05}) {
        SCOPED_TRACE(testing::Message() << "scale " << S);
        const std::string k = std::to_string(n++);
        kxtest::Net wallPts, floorPts;
        for (double z : {-0.5, 2.0})
            for (double y : {-0.5, 2.5})
                wallPts.push_back({0.0, S * y, S * z});
        for (double y : {-0.5, 1.0, 2.5})
            for (double x : {-0.5, 0.75, 2.0})
                floorPts.push_back({S * x, S * y, S * (0.2 * (x - 0.75) * (x - 0.75) + 0.1 * (y - 1) * (y - 1) - 0.2)});
        kx_OBJ wall = sb.bsurf(wallPts, 2, 1, 1, 8);
        kx_OBJ floor = sb.bsurf(floorPts, 3, 2, 2, 8);
        kx_OBJ a = point(model, ("A" + k).c_str(), 0, 0, 0), b = point(model, ("B" + k).c_str(), 0, 2 * S, 0);
        kx_OBJ spine = build(model, ("Sp" + k).c_str(), "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
        // Offsets towards +x from the wall and +z from the floor.
        int flags = 0;
        const kx_OBJ surf[2] = {wall, floor};
        const V3 inside[2] = {{1, 0, 0}, {0, 0, 1}};
        for (int s = 0; s < 2; ++s) {
            ASSERT_EQ(kx_ForceValidTable(surf[s]), 1);
            const V3 nn = kxtest::cross3(kxtest::sub3(node(surf[s], 4, 0), node(surf[s], 0, 0)),
                                         kxtest::sub3(node(surf[s], 0, 4), node(surf[s], 0, 0)));
            if (kxtest::dot3(nn, inside[s]) < 0) flags |= 1 << s;
        }
        const double r = 0.3 * S;
        kx_OBJ f = build(model, ("RB" + k).c_str(), "RBFillet",
                         {kx_DEFAULTOBJECT, spine, wall, floor, r, kx_DEFAULTOBJECT}, {8, 1, 4, 1, 0, flags});
        ASSERT_EQ(kx_ForceValidTable(f), 1)
            << kx_GetObjectError(f) << " " << (kx_GetObjectErrorDetails(f) ? kx_GetObjectErrorDetails(f) : "");
        for (int i = 0; i <= 8; ++i) {
            // The wall's contact is the centre moved r back along x.
            const V3 w = node(f, i, 0), fl = node(f, i, 4), mid = node(f, i, 2);
            EXPECT_NEAR(w[0], 0, 1e-6 * S);
            const V3 c = {w[0] + r, w[1], w[2]};
            EXPECT_NEAR(std::sqrt(kxtest::dot3(kxtest::sub3(fl, c), kxtest::sub3(fl, c))), r, 1e-4 * S);
            EXPECT_NEAR(std::sqrt(kxtest::dot3(kxtest::sub3(mid, c), kxtest::sub3(mid, c))), r, 1e-4 * S);
        }
    }
}

} // namespace
