// Geodesics against closed forms: a straight segment on a plane, a helix
// on a cylinder, a great circle on a sphere, a circular arc of radius 1/K
// on a plane; the engine's own cases and the errors of GeoSnake.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;

// Kernel arrays of reals, as the kernel indexes them.
struct Arr : kx::ScopedArray {
    Arr() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

struct P3 {
    double x, y, z;
};

class Geodesics : public kxtest::KernelTest {
protected:
    kxtest::SurfaceBuilder sb{nullptr};
    void SetUp() override {
        KernelTest::SetUp();
        sb.model = model;
    }
    kx_OBJ magnet(kx_OBJ s, double u, double v) {
        return build(model, sb.name("M").c_str(), "AbsMagnet", {s, u, v});
    }
    // GeoSnake through the magnets with curvature K and log-tolerance lt.
    kx_OBJ geo(const std::vector<kx_OBJ> &mags, kxtest::Arg K = 0.0, double lt = -6, int div = 16,
               kx_OBJ graph = kx_DEFAULTOBJECT) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, K, graph, lt};
        for (kx_OBJ m : mags)
            args.emplace_back(m);
        return build(model, sb.name("G").c_str(), "GeoSnake", args, {div, 1}, {int32_t(mags.size())});
    }
    // Points of the snake at t = i/n through the snake and its host.
    std::vector<P3> points(kx_OBJ g, int n) {
        Arr t, r;
        kx_Redim(&t, 1, 0, n);
        for (int i = 0; i <= n; ++i)
            kx::A1(&t, i) = double(i) / n;
        kx_Redim(&r, 3, 0, n, 0, 0, 1, 2);
        kx_OBJ host = nullptr;
        std::vector<P3> p;
        if (!kx_Snake(g, &t, 0, 0, &host, &r)) return p;
        for (int i = 0; i <= n; ++i) {
            const double uv[2] = {kx::A3(&r, i, 0, 1), kx::A3(&r, i, 0, 2)};
            double X[3];
            EXPECT_EQ(kx_SurfacePt(host, uv, X), 1);
            p.push_back({X[0], X[1], X[2]});
        }
        return p;
    }
    static double dist(P3 a, P3 b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
};

TEST_F(Geodesics, OnAPlaneTheMiddleMagnetOnlyShapesTheStart) {
    kx_OBJ plane = sb.plane(0, 0, 4, 2, 1.0, 8);
    kx_OBJ g = geo({magnet(plane, 0.1, 0.1), magnet(plane, 0.5, 0.9), magnet(plane, 0.9, 0.3)});
    const auto p = points(g, 16);
    ASSERT_EQ(p.size(), 17u) << kx_GetObjectError(g);
    const P3 a{0.4, 0.2, 1.0}, b{3.6, 0.6, 1.0};
    for (int i = 0; i <= 16; ++i) {
        const double s = i / 16.0;
        EXPECT_NEAR(p[size_t(i)].x, a.x + s * (b.x - a.x), 1e-6);
        EXPECT_NEAR(p[size_t(i)].y, a.y + s * (b.y - a.y), 1e-6);
        EXPECT_NEAR(p[size_t(i)].z, 1.0, 1e-12);
    }
}

TEST_F(Geodesics, OnACylinderTheStationsFollowTheHelix) {
    const double r = 2, h = 3;
    kx_OBJ cyl = sb.cylinderQuarter(r, h, 32);
    kx_OBJ g = geo({magnet(cyl, 0.05, 0.1), magnet(cyl, 0.3, 0.9), magnet(cyl, 0.95, 0.8)}, 0.0, -7, 16);
    const auto p = points(g, 16);
    ASSERT_EQ(p.size(), 17u) << kx_GetObjectError(g);
    const double a0 = std::atan2(p[0].y, p[0].x), a1 = std::atan2(p[16].y, p[16].x);
    for (int i = 0; i <= 16; ++i) {
        const double s = i / 16.0;
        EXPECT_NEAR(std::hypot(p[size_t(i)].x, p[size_t(i)].y), r, 1e-9);
        // Angle and height both linear in arc length.
        EXPECT_NEAR(std::atan2(p[size_t(i)].y, p[size_t(i)].x), a0 + s * (a1 - a0), 2e-3) << i;
        EXPECT_NEAR(p[size_t(i)].z, p[0].z + s * (p[16].z - p[0].z), 2e-3) << i;
    }
}

TEST_F(Geodesics, OnASphereTheStationsLieOnTheGreatCircle) {
    const double R = 3;
    kx_OBJ sph = sb.sphereOctant(R, 32);
    // Away from the pole of the octant, where the parametrisation degenerates.
    kx_OBJ g = geo({magnet(sph, 0.1, 0.15), magnet(sph, 0.9, 0.5)}, 0.0, -7, 16);
    const auto p = points(g, 16);
    ASSERT_EQ(p.size(), 17u) << kx_GetObjectError(g);
    // The plane through the centre and both ends.
    const P3 a = p[0], b = p[16];
    P3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const double nn = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    for (const P3 &q : p) {
        EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), R, 1e-9);
        EXPECT_NEAR((q.x * n.x + q.y * n.y + q.z * n.z) / nn, 0.0, 2e-3);
    }
    // Evenly spaced along the arc.
    for (int i = 1; i <= 16; ++i)
        EXPECT_NEAR(dist(p[size_t(i)], p[size_t(i - 1)]), dist(p[1], p[0]), 2e-3);
}

TEST_F(Geodesics, ACurvatureOnAPlaneGivesACircularArc) {
    kx_OBJ plane = sb.plane(0, 0, 4, 4, 0.0, 8);
    const double K = 0.5; // radius 2
    kx_OBJ g = geo({magnet(plane, 0.25, 0.5), magnet(plane, 0.75, 0.5)}, K, -8, 16);
    const auto p = points(g, 16);
    ASSERT_EQ(p.size(), 17u) << kx_GetObjectError(g);
    // The chord from (1, 2) to (3, 2) is a chord of a circle of radius 2:
    // its centre lies sqrt(3) off the chord's middle.
    const double off = std::sqrt(3.0);
    const double side = p[8].y > 2 ? -1 : 1;
    const P3 c{2, 2 + side * off, 0};
    // The discrete curvature of the station polygon is second order in
    // the spacing: 16 intervals over a sixth of the circle keep the radius
    // within 1e-3.
    for (const P3 &q : p)
        EXPECT_NEAR(dist(q, c), 2.0, 1e-3);
    // A graph scales the curvature along the curve: twice 0.25 is 0.5.
    kx_OBJ two = build(model, "Two", "BGraph", {2.0, 2.0}, {1}, {2});
    kx_OBJ gg = geo({magnet(plane, 0.25, 0.5), magnet(plane, 0.75, 0.5)}, 0.25, -8, 16, two);
    const auto q = points(gg, 16);
    ASSERT_EQ(q.size(), 17u) << kx_GetObjectError(gg);
    for (size_t i = 0; i < q.size(); ++i)
        EXPECT_NEAR(dist(q[i], p[i]), 0.0, 1e-9);
}

TEST_F(Geodesics, EngineCases) {
    kx_OBJ plane = sb.plane(0, 0, 4, 2, 0.0, 8);
    ASSERT_EQ(kx_ForceValidTable(plane), 1);
    Arr pts, nrm, ctrl, st;
    int nu = 0, nv = 0;
    ASSERT_EQ(kx_TabulateNormals(plane, 0, &nu, &nv, &pts, &nrm), 1);
    kx_Redim(&ctrl, 2, 1, 2, 1, 2);
    auto setCtrl = [&](double u0, double v0, double u1, double v1) {
        kx::A2(&ctrl, 1, 1) = u0;
        kx::A2(&ctrl, 1, 2) = v0;
        kx::A2(&ctrl, 2, 1) = u1;
        kx::A2(&ctrl, 2, 2) = v1;
    };
    // Coincident ends: every station is the one point, length 0.
    setCtrl(0.3, 0.4, 0.3, 0.4);
    double len = -1;
    ASSERT_EQ(kx_SnapGeodesic(plane, nu, nv, &nrm, 0.0, &ctrl, 1e-6, 0.0, kx_DEFAULTOBJECT, 1, 8, &st, &len),
              0);
    EXPECT_EQ(len, 0.0);
    for (int i = -1; i <= 9; ++i) {
        EXPECT_NEAR(kx::A3(&st, i, 0, 1), 1.2, 1e-12);
        EXPECT_NEAR(kx::A3(&st, i, 0, 2), 0.8, 1e-12);
    }
    // A straight run: its length, odd and even interval counts, with an
    // offset lifting every station.
    setCtrl(0.0, 0.0, 1.0, 1.0);
    for (int n : {7, 8}) {
        ASSERT_EQ(
            kx_SnapGeodesic(plane, nu, nv, &nrm, 0.5, &ctrl, 1e-8, 0.0, kx_DEFAULTOBJECT, 0, n, &st, &len),
            0);
        EXPECT_NEAR(len, std::sqrt(20.0), 1e-9) << n;
        EXPECT_NEAR(kx::A3(&st, n, 0, 3), 0.5, 1e-12);
    }
    // One interval: the first guess only, the length not written.
    len = -1;
    ASSERT_EQ(kx_SnapGeodesic(plane, nu, nv, &nrm, 0.0, &ctrl, 1e-8, 0.0, kx_DEFAULTOBJECT, 0, 1, &st, &len),
              0);
    EXPECT_EQ(len, -1);
    EXPECT_NEAR(kx::A3(&st, 1, 0, 1), 4.0, 1e-12);
    // A residual across coincident neighbours has no value.
    Arr tab, n3;
    kx_Redim(&tab, 3, 0, 2, 0, 0, 1, 6);
    kx_Redim(&n3, 2, 0, 2, 1, 3);
    for (int i = 0; i <= 2; ++i)
        for (int c = 1; c <= 6; ++c) {
            kx::A3(&tab, i, 0, c) = c == 1 ? 1.0 : 0.0;
            if (c <= 3) kx::A2(&n3, i, c) = c == 3 ? 1.0 : 0.0;
        }
    EXPECT_EQ(kx_GeodesicResidual(1, &tab, &n3), HUGE_VAL);
}

TEST_F(Geodesics, ErrorsOfGeoSnake) {
    kx_OBJ a = sb.plane(0, 0, 1, 1, 0.0, 4), b = sb.plane(0, 0, 1, 1, 1.0, 4);
    s_UnitDimensions L{};
    kx_MakeUnitDimension(KXUD_L, 1, &L);
    kx_OBJ metres = build(model, "m", "Variable", {2.0, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(metres, L), 0);
    struct Case {
        const char *what;
        kx_OBJ snake;
        int code;
    } cases[] = {
        {"magnets on two surfaces", geo({magnet(a, 0.1, 0.1), magnet(b, 0.9, 0.9)}), 158},
        {"a curvature that is a length", geo({magnet(a, 0.1, 0.1), magnet(a, 0.9, 0.9)}, metres), 324},
        {"a tolerance no relaxation reaches",
         geo({magnet(a, 0.1, 0.1), magnet(a, 0.5, 0.9), magnet(a, 0.9, 0.2)}, 1.0, -30), 203},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.snake, nullptr) << c.what;
        EXPECT_EQ(kx_ForceValidTable(c.snake), 0) << c.what;
        EXPECT_EQ(kx_GetObjectError(c.snake), c.code) << c.what;
    }
}

// On a sphere of radius R, offset by h along its normal: the relaxed
// stations lie on the great circle of radius R + h (or R - h) through the
// ends, evenly spaced, and the length is that arc's: the chord polygon's
// 2 (R + h) n sin(alpha / 2n) for an odd number of intervals, and (R + h)
// alpha when Richardson's rule applies (even n), where the polygon alone
// is short by alpha^2 / 24n^2 (1e-3) of the length.
TEST_F(Geodesics, SphereLengthsWithAnOffsetMeetTheGreatCircle) {
    const double R = 3, h = 0.2;
    kx_OBJ sph = sb.sphereOctant(R, 32);
    ASSERT_EQ(kx_ForceValidTable(sph), 1);
    Arr pts, nrm, ctrl, st;
    int nu = 0, nv = 0;
    ASSERT_EQ(kx_TabulateNormals(sph, 0, &nu, &nv, &pts, &nrm), 1);
    kx_Redim(&ctrl, 2, 1, 2, 1, 2);
    kx::A2(&ctrl, 1, 1) = 0.1;
    kx::A2(&ctrl, 1, 2) = 0.15;
    kx::A2(&ctrl, 2, 1) = 0.9;
    kx::A2(&ctrl, 2, 2) = 0.6;
    double A[3], B[3];
    const double ua[2] = {0.1, 0.15}, ub[2] = {0.9, 0.6};
    ASSERT_EQ(kx_SurfacePt(sph, ua, A), 1);
    ASSERT_EQ(kx_SurfacePt(sph, ub, B), 1);
    const double alpha = std::acos((A[0] * B[0] + A[1] * B[1] + A[2] * B[2]) / (R * R));
    for (int n : {7, 8}) {
        SCOPED_TRACE(n);
        double len = -1;
        ASSERT_EQ(kx_SnapGeodesic(sph, nu, nv, &nrm, h, &ctrl, 1e-9, 0.0, kx_DEFAULTOBJECT, 0, n, &st, &len),
                  0);
        const double rad = std::hypot(kx::A3(&st, 0, 0, 1), kx::A3(&st, 0, 0, 2), kx::A3(&st, 0, 0, 3));
        // Normals of the surface's table: radial to 1e-7.
        ASSERT_TRUE(std::fabs(rad - (R + h)) < 1e-6 || std::fabs(rad - (R - h)) < 1e-6) << rad;
        for (int i = 0; i <= n; ++i) {
            const P3 q{kx::A3(&st, i, 0, 1), kx::A3(&st, i, 0, 2), kx::A3(&st, i, 0, 3)};
            EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), rad, 1e-6) << i;
            // The angle from the first end grows evenly, to the piecewise
            // linear respacing in (u, v).
            const double c = (q.x * A[0] + q.y * A[1] + q.z * A[2]) / (rad * R);
            EXPECT_NEAR(std::acos(std::min(1.0, c)), alpha * i / n, 2e-3) << i;
        }
        const double want = n % 2 ? 2 * rad * n * std::sin(alpha / (2 * n)) : rad * alpha;
        // The respaced stations stray from the circle by O(n^-2) in
        // (u, v), which lengthens the polygon by 3e-5 of the length here.
        EXPECT_NEAR(len, want, 1e-4 * want);
    }
}

// The side of a constant-curvature arc: K > 0 turns to the left seen from
// the surface's normal (r_u x r_v, +z for this plane), and reversing the
// surface's orientation turns it to the other side.
TEST_F(Geodesics, TheSignOfTheCurvatureAndTheOrientationChooseTheSide) {
    for (int orient : {0, 1}) {
        SCOPED_TRACE(orient);
        kx_OBJ plane = sb.plane(0, 0, 4, 4, 0.0, 8);
        kx_SetObjectOrient(plane, orient);
        kx_OBJ g = geo({magnet(plane, 0.25, 0.5), magnet(plane, 0.75, 0.5)}, 0.5, -8, 16);
        const auto p = points(g, 16);
        ASSERT_EQ(p.size(), 17u) << kx_GetObjectError(g);
        // Travelling +x: left is +y, so the centre is at y = 2 + sqrt 3 and
        // the arc dips below the chord; the reversed surface mirrors it.
        const double side = orient ? -1 : 1;
        const P3 c{2, 2 + side * std::sqrt(3.0), 0};
        for (const P3 &q : p)
            EXPECT_NEAR(dist(q, c), 2.0, 1e-3);
        EXPECT_NEAR(p[8].y, 2 - side * (2 - std::sqrt(3.0)), 1e-3);
    }
}

// Between its stations the evaluator gives the straight blend of the two
// stations' (u, v), whatever the length of the parameter list read.
TEST_F(Geodesics, BetweenStationsTheSnakeBlendsTheirParameters) {
    kx_OBJ cyl = sb.cylinderQuarter(2, 3, 32);
    kx_OBJ g = geo({magnet(cyl, 0.05, 0.1), magnet(cyl, 0.3, 0.9), magnet(cyl, 0.95, 0.8)}, 0.0, -7, 8);
    auto read = [&](const std::vector<double> &ts) {
        Arr t, r;
        kx_Redim(&t, 1, 0, int(ts.size()) - 1);
        for (size_t i = 0; i < ts.size(); ++i)
            kx::A1(&t, int(i)) = ts[i];
        kx_Redim(&r, 3, 0, int(ts.size()) - 1, 0, 0, 1, 2);
        kx_OBJ host = nullptr;
        std::vector<std::array<double, 2>> uv;
        if (!kx_EvalGeoSnake(g, &t, &host, &r)) return uv;
        for (size_t i = 0; i < ts.size(); ++i)
            uv.push_back({kx::A3(&r, int(i), 0, 1), kx::A3(&r, int(i), 0, 2)});
        return uv;
    };
    std::vector<double> nodes, mids;
    for (int i = 0; i <= 8; ++i)
        nodes.push_back(i / 8.0);
    for (int i = 0; i < 8; ++i)
        mids.push_back((i + 0.25) / 8.0);
    const auto a = read(nodes), b = read(mids);
    ASSERT_EQ(a.size(), 9u) << kx_GetObjectError(g);
    ASSERT_EQ(b.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(b[i][size_t(c)], 0.75 * a[i][size_t(c)] + 0.25 * a[i + 1][size_t(c)], 1e-12) << i;
}

} // namespace

namespace {

// On the tilted plane z = x/2 + 0.3 y parameterised unevenly (quadratic in
// both directions, the middle control rows and columns near one edge), a
// snake through three magnets with 8 divisions: the sideways moves of the
// relaxation bring two stations onto one point, where the residual sees no
// turn, and the relaxation converged with a corner there (stations up to
// 0.24 off the segment, the polygon up to 21 % long). The snake must end as
// the straight segment between its ends: in order along it, evenly spaced
// (to the respacing's blend in (u, v)), as long as the chord.
TEST_F(Geodesics, OnAnUnevenPlaneTheStationsDoNotFold) {
    struct Case {
        double a, b;   // the middle control column's x and row's y
        double mu, mv; // the middle magnet
    } cases[] = {{0.1, 1.0, 0.1, 0.9}, {3.9, 1.9, 0.9, 0.9}, {0.1, 0.1, 0.1, 0.9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        kxtest::Net pts;
        for (double y : {0.0, c.b, 2.0})
            for (double x : {0.0, c.a, 4.0})
                pts.push_back({x, y, 0.5 * x + 0.3 * y});
        kx_OBJ s = sb.bsurf(pts, 3, 2, 2, 8);
        kx_OBJ g = geo({magnet(s, 0.1, 0.1), magnet(s, c.mu, c.mv), magnet(s, 0.9, 0.3)}, 0.0, -6, 8);
        const auto p = points(g, 8);
        ASSERT_EQ(p.size(), 9u) << kx_GetObjectError(g);
        EXPECT_EQ(kx_GetObjectError(g), 0);
        const P3 A = p.front(), B = p.back();
        const double d[3] = {B.x - A.x, B.y - A.y, B.z - A.z}, L = dist(A, B);
        double len = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            const double q[3] = {p[i].x - A.x, p[i].y - A.y, p[i].z - A.z};
            const double t = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / (L * L);
            const double off = std::hypot(q[0] - t * d[0], q[1] - t * d[1], q[2] - t * d[2]);
            EXPECT_LT(off, 0.02 * L) << i;
            EXPECT_NEAR(t, i / 8.0, 0.02) << i;
            if (i) len += dist(p[i], p[i - 1]);
        }
        EXPECT_NEAR(len, L, 1e-3 * L);
    }
}

// The same planes with the tolerance at 1e-8: the stations returned are
// judged by the relaxation's own residual (h times the polygon's geodesic
// curvature at each inner station, here |a x b| / h^2 with the plane's
// normal), and on a plane that makes them the straight segment. The
// respacing after the relaxation blended (u, v) between stations and left
// them 5 mm off the segment with residuals of 3e-2, called converged.
TEST_F(Geodesics, OnAnUnevenPlaneTheReturnedStationsMeetTheTolerance) {
    for (double S : {1.0, 1000.0})
        for (double a : {0.1, 3.9}) {
            SCOPED_TRACE(testing::Message() << S << " " << a);
            kxtest::Net pts;
            for (double y : {0.0, 1.0, 2.0})
                for (double x : {0.0, a, 4.0})
                    pts.push_back({S * x, S * y, S * (0.5 * x + 0.3 * y)});
            kx_OBJ s = sb.bsurf(pts, 3, 2, 2, 8);
            kx_OBJ g = geo({magnet(s, 0.1, 0.1), magnet(s, 0.1, 0.9), magnet(s, 0.9, 0.3)}, 0.0, -8, 8);
            const auto p = points(g, 8);
            ASSERT_EQ(p.size(), 9u) << kx_GetObjectError(g);
            EXPECT_EQ(kx_GetObjectError(g), 0);
            const P3 A = p.front(), B = p.back();
            const double d[3] = {B.x - A.x, B.y - A.y, B.z - A.z}, L = dist(A, B);
            for (size_t i = 0; i < p.size(); ++i) {
                const double q[3] = {p[i].x - A.x, p[i].y - A.y, p[i].z - A.z};
                const double t = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / (L * L);
                EXPECT_LT(std::hypot(q[0] - t * d[0], q[1] - t * d[1], q[2] - t * d[2]), 1e-7 * L) << i;
                if (i == 0 || i == 8) continue;
                const P3 u = p[i - 1], v = p[i], w = p[i + 1];
                const double e1[3] = {v.x - u.x, v.y - u.y, v.z - u.z}, e2[3] = {w.x - v.x, w.y - v.y, w.z - v.z};
                const double h = 0.5 * dist(u, w);
                const double turn = std::hypot(e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                               e1[0] * e2[1] - e1[1] * e2[0]);
                EXPECT_LT(turn / (h * h), 1e-8) << i;
            }
        }
}

// A geodesic that turns by a right angle or more between two stations is
// no fold: half way round the cylinder x^2 + y^2 = r^2 (a half turn as two
// rational quarters, so the arc is unevenly parameterised), on the circle
// v = 0.5 and on a helix, with 2 and 3 intervals, in metres and
// millimetres. The stations lie on the circle or helix through the ends,
// in order round it. The fold test that looked at the
// turn in space refused the circle with 2 intervals ("failed to
// converge"), whose middle station turns by 90 degrees towards the axis:
// a geodesic turns along the surface's normal, a fold within its tangent
// plane. (With 3 intervals the respacing blends (u, v) between stations,
// so their angles are even only to that blend.)
TEST_F(Geodesics, ATightTurnAroundACylinderIsNoFold) {
    for (double S : {1.0, 1000.0}) {
        const double r = 1 * S, hgt = 2 * S, w = std::sqrt(0.5);
        kxtest::Net pts;
        std::vector<double> ws;
        for (double z : {0.0, hgt}) {
            for (auto xy : std::vector<std::array<double, 2>>{{r, 0}, {r, r}, {0, r}, {-r, r}, {-r, 0}})
                pts.push_back({xy[0], xy[1], z});
            ws.insert(ws.end(), {1.0, w, 1.0, w, 1.0});
        }
        kx_OBJ half = sb.nurbsurf(pts, ws, 5, 2, 1, sb.knotList({0, 0.5, 0.5, 1}), nullptr, 8);
        for (double v1 : {0.5, 0.8})
            for (int div : {2, 3}) {
                SCOPED_TRACE(testing::Message() << S << " to v " << v1 << ", " << div << " intervals");
                kx_OBJ g = geo({magnet(half, 0.0, 0.5), magnet(half, 1.0, v1)}, 0.0, -7, div);
                const auto p = points(g, div);
                ASSERT_EQ(p.size(), size_t(div + 1)) << kx_GetObjectError(g);
                EXPECT_EQ(kx_GetObjectError(g), 0);
                double last = -1;
                for (int i = 0; i <= div; ++i) {
                    const P3 q = p[size_t(i)];
                    EXPECT_NEAR(std::hypot(q.x, q.y), r, 1e-9 * S) << i;
                    // The angle round from the start, and the height the helix
                    // through the ends has there.
                    const double a = std::acos(std::clamp(q.x / r, -1.0, 1.0));
                    EXPECT_GT(a, last) << i;
                    last = a;
                    EXPECT_NEAR(q.z, hgt * (0.5 + a / M_PI * (v1 - 0.5)), 2e-3 * S) << i;
                }
                // Two intervals: the middle station is a quarter turn round.
                if (div == 2) {
                    EXPECT_NEAR(p[1].x, 0, 1e-6 * S);
                    EXPECT_NEAR(p[1].z, hgt * (0.5 + 0.5 * (v1 - 0.5)), 1e-6 * S);
                }
            }
    }
}

} // namespace
