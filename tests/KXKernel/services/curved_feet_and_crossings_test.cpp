// Feet of points and crossings of lines on curved surfaces, against closed
// forms: a torus patch on its inner (saddle) side, a sphere octant and a
// cylinder quarter, from inside and outside, with offsets along the normal
// and with the surface's orientation reversed; the closest approach of a
// skew line to a half circle against a dense search; intersection points
// on offset and reversed surfaces.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "kxkernel/curves.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/degenerate_frames.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using V3 = std::array<double, 3>;

double norm(const V3 &a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Major radius 3, tube radius 1; u turns a quarter about z from +x to +y,
// v runs over the tube from its top (phi = 90 deg) to its inner equator
// (phi = 180 deg): the inner side, where the surface is a saddle.
constexpr double kMajor = 3.0, kTube = 1.0;

V3 torusFoot(const double *P, double tube) {
    const double rho = std::hypot(P[0], P[1]);
    const V3 C = {kMajor * P[0] / rho, kMajor * P[1] / rho, 0.0};
    const V3 d = {P[0] - C[0], P[1] - C[1], P[2] - C[2]};
    const double L = norm(d);
    return {C[0] + tube * d[0] / L, C[1] + tube * d[1] / L, C[2] + tube * d[2] / L};
}

class CurvedFeet : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        sphere = sb->sphereOctant(2.0, 16);
        cylinder = sb->cylinderQuarter(1.5, 2.0, 8);
        const double h = std::sqrt(0.5);
        const double tr[3] = {kMajor, kMajor - kTube, kMajor - kTube}, tz[3] = {kTube, kTube, 0.0},
                     tw[3] = {1, h, 1};
        const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1};
        kxtest::Net pts;
        std::vector<double> w;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                pts.push_back({tr[j] * rc[i], tr[j] * rs[i], tz[j]});
                w.push_back(tw[j] * rw[i]);
            }
        torus = sb->nurbsurf(pts, w, 3, 2, 2, nullptr, nullptr, 12);
        for (kx_OBJ s : {sphere, cylinder, torus})
            ASSERT_EQ(kx_ForceValidTable(s), 1);
    }
    void TearDown() override {
        for (kx_OBJ s : {sphere, cylinder, torus})
            kx_SetObjectOrient(s, 0);
        KernelTest::TearDown();
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    kx_OBJ sphere = nullptr, cylinder = nullptr, torus = nullptr;
};

// The torus fixture itself is the torus of the closed form.
TEST_F(CurvedFeet, TorusFixtureIsATorus) {
    for (double u : {0.0, 0.3, 0.77, 1.0})
        for (double v : {0.0, 0.45, 1.0}) {
            const double uv[2] = {u, v};
            double S[3];
            ASSERT_EQ(kx_SurfacePt(torus, uv, S), 1);
            const double rho = std::hypot(S[0], S[1]);
            EXPECT_NEAR(std::hypot(rho - kMajor, S[2]), kTube, 1e-13);
            EXPECT_LE(rho, kMajor + 1e-13);
            EXPECT_GE(S[2], -1e-13);
        }
}

// P - S is normal to the surface at (u, v): its components along both
// unit tangents.
void expectPerpendicular(kx_OBJ s, const double *P, const double uv[2], double within) {
    double S[3], Su[3], Sv[3];
    ASSERT_EQ(kx_SurfacePtLevel1(s, uv, S, Su, Sv), 1);
    const double d[3] = {P[0] - S[0], P[1] - S[1], P[2] - S[2]};
    for (const double *t : {Su, Sv}) {
        const double L = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        ASSERT_GT(L, 1e-9);
        EXPECT_LT(std::fabs(d[0] * t[0] + d[1] * t[1] + d[2] * t[2]) / L, within);
    }
}

// Points inside and outside the tube, over the saddle side: from the
// middle and from the nearest table node the foot is the closed-form foot;
// from a far corner the iteration may settle on another foot of the
// extended surface, but a foot it is.
TEST_F(CurvedFeet, ProjectionOntoTheSaddleSideOfATorus) {
    const double pts[][3] = {
        {0.5, 0.5, 0.5},  // in the hole, near the axis
        {2.2, 0.9, 0.3},  // inside the tube
        {1.0, 1.6, 0.9},  // in the hole, high
        {2.4, 1.2, 0.45}, // inside the tube, near its wall
        {0.3, 1.2, 2.5},  // above the hole
    };
    for (const auto &P : pts) {
        SCOPED_TRACE(::testing::Message() << P[0] << " " << P[1] << " " << P[2]);
        const V3 F = torusFoot(P, kTube);
        double near[2] = {0.5, 0.5}, table[2];
        ASSERT_EQ(kx_SurfClearStart(torus, P, table), 1);
        for (double *uv : {near, table}) {
            double S[3];
            ASSERT_EQ(kx_PrjPtOnSf(torus, P, 1e-12, uv), 0);
            ASSERT_EQ(kx_SurfacePt(torus, uv, S), 1);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(S[c], F[size_t(c)], 1e-9);
        }
        for (const auto &st : {std::array<double, 2>{0.05, 0.95}, std::array<double, 2>{0.95, 0.05}}) {
            double uv[2] = {st[0], st[1]};
            ASSERT_EQ(kx_PrjPtOnSf(torus, P, 1e-12, uv), 0);
            expectPerpendicular(torus, P, uv, 1e-9);
        }
    }
}

// Points whose nearest sphere point lies beyond the octant's parameter
// square: the foot found is a point of the surface (as the dispatcher
// evaluates it there) at which P - S is normal to the surface.
// From the middle, the first point's iteration runs into the pole, where
// the derivative along the collapsed edge vanishes and the step stalls
// without P - S being normal: that stall is no foot, and the second pass
// from the nearest table node finds the true one.
TEST_F(CurvedFeet, ProjectionBeyondTheParameterSquareIsPerpendicular) {
    const double pts[][3] = {{-0.3, 1.5, 1.0}, {1.2, -0.2, 0.8}, {0.9, 1.1, -0.3}};
    for (const auto &P : pts) {
        SCOPED_TRACE(::testing::Message() << P[0] << " " << P[1] << " " << P[2]);
        double uv[2] = {0.5, 0.5};
        ASSERT_EQ(kx_PrjPtOnSf(sphere, P, 1e-10, uv), 0);
        EXPECT_TRUE(uv[0] < 0 || uv[0] > 1 || uv[1] < 0 || uv[1] > 1);
        expectPerpendicular(sphere, P, uv, 1e-9);
        double S[3];
        ASSERT_EQ(kx_SurfacePt(sphere, uv, S), 1);
        const double r = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(S[c], 2.0 * P[c] / r, 1e-9);
    }
}

// Above the cylinder quarter's top (height 2) the foot and the crossing
// lie on its extension, linear in v.
TEST_F(CurvedFeet, CylinderBeyondItsTop) {
    const double P[3] = {1.0, 1.2, 2.6}, r = std::hypot(1.0, 1.2);
    for (const auto &st : {std::array<double, 2>{0.5, 0.5}, std::array<double, 2>{0.1, 0.9}}) {
        double uv[2] = {st[0], st[1]}, S[3];
        ASSERT_EQ(kx_PrjPtOnSf(cylinder, P, 1e-12, uv), 0);
        EXPECT_NEAR(uv[1], 1.3, 1e-12);
        ASSERT_EQ(kx_SurfacePt(cylinder, uv, S), 1);
        EXPECT_NEAR(S[0], 1.5 * P[0] / r, 1e-12);
        EXPECT_NEAR(S[1], 1.5 * P[1] / r, 1e-12);
        EXPECT_NEAR(S[2], 2.6, 1e-12);
    }
    const double a = 0.6;
    const kx_Line line = {{0, 0, 2.5}, {std::cos(a), std::sin(a), 0}};
    double uv[2] = {0.5, 0.5}, hit[3];
    ASSERT_EQ(kx_LineXSurf(cylinder, line, 1e-12, 0, uv, hit), 0);
    EXPECT_NEAR(uv[1], 1.25, 1e-11);
    EXPECT_NEAR(hit[0], 1.5 * std::cos(a), 1e-11);
    EXPECT_NEAR(hit[1], 1.5 * std::sin(a), 1e-11);
    EXPECT_NEAR(hit[2], 2.5, 1e-11);
}

// Lines through a sphere and a cylinder: the crossing nearest the grid
// start, on the line and on the surface; a tangent line touches at the
// closed-form point; a line that misses ends with 2 and a surface point.
TEST_F(CurvedFeet, LinesCrossSphereAndCylinder) {
    auto unit = [](double x, double y, double z) {
        const double L = std::sqrt(x * x + y * y + z * z);
        return V3{x / L, y / L, z / L};
    };
    struct Case {
        const char *what;
        kx_OBJ s;
        V3 P, D;
        V3 hit;
    };
    const double r2 = 4.0;
    // A vertical line through (0.2, 0.3): the upper crossing.
    const V3 up = {0.2, 0.3, std::sqrt(r2 - 0.13)};
    // A skew line through the sphere's centre region: hit at parameter s of
    // |P + s D| = 2 with the positive root.
    const V3 Ps = {0.1, 0.2, 0.3}, Ds = unit(1, 2, 1.5);
    const double b = Ps[0] * Ds[0] + Ps[1] * Ds[1] + Ps[2] * Ds[2], c = norm(Ps) * norm(Ps) - r2,
                 s = -b + std::sqrt(b * b - c);
    const V3 skewHit = {Ps[0] + s * Ds[0], Ps[1] + s * Ds[1], Ps[2] + s * Ds[2]};
    // A horizontal line through the cylinder's axis at height 1.3, at 35 deg.
    const double a = 35.0 * M_PI / 180;
    // A skew line into the cylinder from outside: (3, 0.4, 0.2) + s (-1, 0.3, 0.25)/|..|;
    // x^2 + y^2 = 2.25, the root nearer the start point.
    const V3 Pc = {3.0, 0.4, 0.2}, Dc = unit(-1, 0.3, 0.25);
    const double A2 = Dc[0] * Dc[0] + Dc[1] * Dc[1], B2 = Pc[0] * Dc[0] + Pc[1] * Dc[1],
                 C2 = Pc[0] * Pc[0] + Pc[1] * Pc[1] - 2.25, sc = (-B2 - std::sqrt(B2 * B2 - A2 * C2)) / A2;
    const V3 cylHit = {Pc[0] + sc * Dc[0], Pc[1] + sc * Dc[1], Pc[2] + sc * Dc[2]};
    const Case cases[] = {
        {"sphere, vertical", sphere, {0.2, 0.3, -5}, {0, 0, 1}, up},
        {"sphere, vertical reversed", sphere, {0.2, 0.3, 7}, {0, 0, -1}, up},
        {"sphere, skew", sphere, Ps, Ds, skewHit},
        {"cylinder, through the axis",
         cylinder,
         {0, 0, 1.3},
         {std::cos(a), std::sin(a), 0},
         {1.5 * std::cos(a), 1.5 * std::sin(a), 1.3}},
        {"cylinder, skew from outside", cylinder, Pc, Dc, cylHit},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const kx_Line line = {{k.P[0], k.P[1], k.P[2]}, {k.D[0], k.D[1], k.D[2]}};
        double uv[2] = {0.5, 0.5}, hit[3] = {9, 9, 9};
        ASSERT_EQ(kx_LineXSurf(k.s, line, 1e-11, 1, uv, hit), 0);
        for (int q = 0; q < 3; ++q)
            EXPECT_NEAR(hit[q], k.hit[size_t(q)], 1e-9);
        double S[3];
        ASSERT_EQ(kx_SurfacePt(k.s, uv, S), 1);
        for (int q = 0; q < 3; ++q)
            EXPECT_NEAR(S[q], k.hit[size_t(q)], 1e-9);
        // The table start lands in the cell of the crossing.
        double tuv[2] = {-1, -1};
        kx_LineXSurfTableStart(k.s, k.P.data(), k.D.data(), tuv);
        EXPECT_NEAR(tuv[0], uv[0], 0.1);
        EXPECT_NEAR(tuv[1], uv[1], 0.1);
    }
    // Tangent to the sphere at T = 2 (1, 1, 1)/sqrt 3 along (1, -1, 0): the
    // crossing is a double root, found to within the tolerance of the line.
    const double t3 = 2 / std::sqrt(3.0);
    const kx_Line tangent = {{t3, t3, t3}, {std::sqrt(0.5), -std::sqrt(0.5), 0}};
    double uv[2] = {0.5, 0.5}, hit[3];
    ASSERT_EQ(kx_LineXSurf(sphere, tangent, 1e-10, 1, uv, hit), 0);
    // Within 1e-10 across the line and on the sphere: near T to about the
    // square root of that.
    EXPECT_NEAR(norm({hit[0], hit[1], hit[2]}), 2.0, 1e-9);
    for (int q = 0; q < 3; ++q)
        EXPECT_NEAR(hit[q], t3, 1e-4);
    // Missing the sphere (passing 0.5 outside it): 2, with a point of the
    // surface written.
    const kx_Line miss = {{2.5 / std::sqrt(2.0), 2.5 / std::sqrt(2.0), 0.4},
                          {std::sqrt(0.5), -std::sqrt(0.5), 0}};
    double muv[2] = {0.5, 0.5}, mp[3] = {9, 9, 9};
    EXPECT_EQ(kx_LineXSurf(sphere, miss, 1e-10, 1, muv, mp), 2);
    EXPECT_NEAR(norm({mp[0], mp[1], mp[2]}), 2.0, 1e-9);
}

// Offsets along the unit normal on curved surfaces, with the orientation
// flag clear and set: the reversed normal moves the offset surface to the
// other side.
TEST_F(CurvedFeet, OffsetCrossingsFollowTheNormal) {
    struct Case {
        const char *what;
        kx_OBJ s;
        int orient;
        double h;
        V3 P, D;
        double expect; // z (or x) of the crossing
    };
    // Vertical line through (rho cos 30, rho sin 30) with rho = 2.5: on the
    // torus offset by h (tube radius 1 + s h, s the side of the normal) the
    // crossing is at z = sqrt((1 + s h)^2 - 0.25).
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    // Sphere and cylinder: which side the unit normal points to.
    double n[3], p[3];
    const double mid[2] = {0.5, 0.5};
    ASSERT_EQ(kx_SurfaceNormal(sphere, mid, p, n), 0);
    const double sSph = (n[0] * p[0] + n[1] * p[1] + n[2] * p[2]) > 0 ? 1 : -1;
    ASSERT_EQ(kx_SurfaceNormal(cylinder, mid, p, n), 0);
    const double sCyl = (n[0] * p[0] + n[1] * p[1]) > 0 ? 1 : -1;
    ASSERT_EQ(kx_SurfaceNormal(torus, mid, p, n), 0);
    const double rho = std::hypot(p[0], p[1]);
    const double sTor =
        (n[0] * (p[0] - kMajor * p[0] / rho) + n[1] * (p[1] - kMajor * p[1] / rho) + n[2] * p[2]) > 0 ? 1
                                                                                                      : -1;
    const Case cases[] = {
        {"sphere", sphere, 0, 0.4, {0.3, 0.2, -5}, {0, 0, 1}, std::sqrt(std::pow(2 + 0.4 * sSph, 2) - 0.13)},
        {"sphere reversed",
         sphere,
         1,
         0.4,
         {0.3, 0.2, -5},
         {0, 0, 1},
         std::sqrt(std::pow(2 - 0.4 * sSph, 2) - 0.13)},
        {"cylinder",
         cylinder,
         0,
         0.3,
         {-4, 0.5, 1.1},
         {1, 0, 0},
         std::sqrt(std::pow(1.5 + 0.3 * sCyl, 2) - 0.25)},
        {"cylinder reversed",
         cylinder,
         1,
         0.3,
         {-4, 0.5, 1.1},
         {1, 0, 0},
         std::sqrt(std::pow(1.5 - 0.3 * sCyl, 2) - 0.25)},
        {"torus",
         torus,
         0,
         0.2,
         {2.5 * c30, 2.5 * s30, -3},
         {0, 0, 1},
         std::sqrt(std::pow(1 + 0.2 * sTor, 2) - 0.25)},
        {"torus reversed",
         torus,
         1,
         0.2,
         {2.5 * c30, 2.5 * s30, -3},
         {0, 0, 1},
         std::sqrt(std::pow(1 - 0.2 * sTor, 2) - 0.25)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        kx_SetObjectOrient(k.s, k.orient);
        double uv[2] = {0.5, 0.5}, hit[3] = {9, 9, 9};
        ASSERT_EQ(kx_LineXSurfNewton(k.s, k.h, k.P.data(), k.D.data(), 1e-11, uv, hit), 0);
        const int axis = k.D[0] != 0 ? 0 : 2;
        EXPECT_NEAR(hit[axis], k.expect, 1e-8);
        kx_SetObjectOrient(k.s, 0);
    }
}

// The closest approach of a skew line to the half circle about (1, 0, 0)
// in z = 0, against a dense search over the circle's angle.
TEST_F(CurvedFeet, SkewLineToAHalfCircle) {
    kx_OBJ A = kxtest::point(model, "A", 0, 0, 0), B = kxtest::point(model, "B", 1, 1, 0),
           C = kxtest::point(model, "C", 2, 0, 0);
    kx_OBJ arc = kxtest::build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, A, B, C}, {8, 1, 1});
    ASSERT_NE(arc, nullptr);
    const double L = std::sqrt(0.09 + 0.16 + 1.0);
    const kx_Line line = {{1.9, 1.1, -1.0}, {0.3 / L, -0.4 / L, 1.0 / L}};
    auto dist = [&](double ang) {
        const double q[3] = {1 + std::cos(ang) - line.point[0], std::sin(ang) - line.point[1],
                             -line.point[2]};
        const double t = q[0] * line.dir[0] + q[1] * line.dir[1] + q[2] * line.dir[2];
        return std::sqrt(std::pow(q[0] - t * line.dir[0], 2) + std::pow(q[1] - t * line.dir[1], 2) +
                         std::pow(q[2] - t * line.dir[2], 2));
    };
    double lo = 0, hi = M_PI;
    for (int i = 0; i < 200; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (dist(m1) < dist(m2))
            hi = m2;
        else
            lo = m1;
    }
    const double best = 0.5 * (lo + hi), dmin = dist(best);
    const V3 foot = {1 + std::cos(best), std::sin(best), 0};
    ASSERT_GT(best, 0.1);
    ASSERT_LT(best, 1.2);
    double t = 0.2, p[3], f[3], d = -1;
    ASSERT_EQ(kx_LineXCurveX(arc, line, 1, &t, p, f, &d), 0);
    EXPECT_NEAR(d, dmin, 1e-9);
    for (int q = 0; q < 3; ++q)
        EXPECT_NEAR(p[q], foot[size_t(q)], 1e-5);
    // The foot on the line is the projection of the curve point.
    const double w[3] = {p[0] - line.point[0], p[1] - line.point[1], p[2] - line.point[2]};
    const double s = w[0] * line.dir[0] + w[1] * line.dir[1] + w[2] * line.dir[2];
    for (int q = 0; q < 3; ++q)
        EXPECT_NEAR(f[q], line.point[q] + s * line.dir[q], 1e-12);
    t = 0.9;
    ASSERT_EQ(kx_LineXCurve(arc, line, 1, &t, p, f, &d), 0);
    EXPECT_NEAR(d, dmin, 1e-6);
    for (int q = 0; q < 3; ++q)
        EXPECT_NEAR(p[q], foot[size_t(q)], 2e-3);
}

// Intersection points with offsets on curved surfaces, and with a surface
// whose orientation is reversed: the offset moves along the normal the
// surface reports, so the reversed sphere's offset sphere shrinks.
TEST_F(CurvedFeet, IntersectionPointsFollowTheNormal) {
    const double tol = 1e-7;
    kx_OBJ xFlat = sb->bsurf({{0.5, -3, -3}, {0.5, 3, -3}, {0.5, -3, 3}, {0.5, 3, 3}}, 2, 1, 1);
    kx_OBJ zFlat = sb->bsurf({{-3, -3, 1}, {3, -3, 1}, {-3, 3, 1}, {3, 3, 1}}, 2, 1, 1);
    for (kx_OBJ s : {xFlat, zFlat})
        ASSERT_EQ(kx_ForceValidTable(s), 1);
    double n[3], p[3];
    const double mid[2] = {0.5, 0.5};
    ASSERT_EQ(kx_SurfaceNormal(sphere, mid, p, n), 0);
    const double side = (n[0] * p[0] + n[1] * p[1] + n[2] * p[2]) > 0 ? 1 : -1;
    const double xPlane[6] = {0.5, 0, 0, 1, 0, 0}, zPlane[6] = {0, 0, 1, 0, 0, 1};
    for (int orient : {0, 1}) {
        SCOPED_TRACE(orient);
        kx_SetObjectOrient(sphere, orient);
        const double R = 2.0 + 0.3 * side * (orient ? -1 : 1);
        const double y = std::sqrt(R * R - 0.25 - 1.0);
        const double off[3] = {0, 0, 0.3};
        double uv[2] = {0.5, 0.5}, q[3] = {0, 0, 0};
        ASSERT_EQ(kx_IntPointPlanePlaneSurf(xPlane, zPlane, sphere, off, uv, tol, q), 0);
        EXPECT_NEAR(q[0], 0.5, 1e-6);
        EXPECT_NEAR(q[1], y, 1e-6);
        EXPECT_NEAR(q[2], 1.0, 1e-6);
        const double off2[3] = {0, 0.3, 0};
        double uv1[2] = {0.5, 0.5}, uv2[2] = {0.5, 0.5};
        ASSERT_EQ(kx_IntPointPlaneSurfSurf(zPlane, sphere, xFlat, off2, tol, uv1, uv2, q), 0);
        EXPECT_NEAR(q[0], 0.5, 1e-6);
        EXPECT_NEAR(q[1], y, 1e-6);
        EXPECT_NEAR(q[2], 1.0, 1e-6);
        const double off3[3] = {0.3, 0, 0};
        double uv3[2] = {0.5, 0.5};
        uv1[0] = uv1[1] = uv2[0] = uv2[1] = 0.5;
        ASSERT_EQ(kx_IntPointSurfSurfSurf(sphere, xFlat, zFlat, off3, tol, uv1, uv2, uv3, q), 0);
        EXPECT_NEAR(q[0], 0.5, 1e-6);
        EXPECT_NEAR(q[1], y, 1e-6);
        EXPECT_NEAR(q[2], 1.0, 1e-6);
    }
    kx_SetObjectOrient(sphere, 0);
    // The torus's saddle side cut by the planes x = 1.5 and z = 0.6: on the
    // tube about the circle of radius 3, (rho - 3)^2 + z^2 = 1 with rho on
    // the inner side.
    const double xP[6] = {1.5, 0, 0, 1, 0, 0}, zP[6] = {0, 0, 0.6, 0, 0, 1};
    const double none[3] = {0, 0, 0};
    double uv[2] = {0.5, 0.5}, q[3];
    ASSERT_EQ(kx_IntPointPlanePlaneSurf(xP, zP, torus, none, uv, tol, q), 0);
    const double rhoT = kMajor - std::sqrt(1 - 0.36);
    EXPECT_NEAR(q[0], 1.5, 1e-6);
    EXPECT_NEAR(q[1], std::sqrt(rhoT * rhoT - 2.25), 1e-6);
    EXPECT_NEAR(q[2], 0.6, 1e-6);
}

// Millimetre scale: a sphere octant of radius 2000 and a cylinder quarter
// of radius 1500; feet, crossings and an intersection point with the
// tolerances a millimetre model gives them.
TEST_F(CurvedFeet, MillimetreScale) {
    kx_OBJ big = sb->sphereOctant(2000.0, 16);
    kx_OBJ flat =
        sb->bsurf({{500, -3000, -3000}, {500, 3000, -3000}, {500, -3000, 3000}, {500, 3000, 3000}}, 2, 1, 1);
    for (kx_OBJ s : {big, flat})
        ASSERT_EQ(kx_ForceValidTable(s), 1);
    const double pts[][3] = {{900, 1600, 1700}, {1200, 350, 400}, {10, 20, 2500}};
    for (const auto &P : pts) {
        double uv[2] = {0.5, 0.5}, S[3];
        ASSERT_EQ(kx_PrjPtOnSf(big, P, 1e-7, uv), 0);
        ASSERT_EQ(kx_SurfacePt(big, uv, S), 1);
        const double r = norm({P[0], P[1], P[2]});
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(S[c], 2000 * P[c] / r, 1e-7);
    }
    const kx_Line line = {{200, 300, -5000}, {0, 0, 1}};
    double uv[2] = {0.5, 0.5}, hit[3];
    ASSERT_EQ(kx_LineXSurf(big, line, 1e-7, 1, uv, hit), 0);
    EXPECT_NEAR(hit[2], std::sqrt(4e6 - 130000), 1e-7);
    uv[0] = uv[1] = 0.5;
    ASSERT_EQ(kx_LineXSurfNewton(big, 250.0, line.point, line.dir, 1e-7, uv, hit), 0);
    EXPECT_NEAR(hit[2], std::sqrt(2250.0 * 2250.0 - 130000), 1e-6);
    const double zPlane[6] = {0, 0, 1000, 0, 0, 1}, off[3] = {0, 0, 0};
    double uv1[2] = {0.5, 0.5}, uv2[2] = {0.5, 0.5}, q[3];
    ASSERT_EQ(kx_IntPointPlaneSurfSurf(zPlane, big, flat, off, 2e-3, uv1, uv2, q), 0);
    EXPECT_NEAR(q[0], 500, 1e-3);
    EXPECT_NEAR(q[1], std::sqrt(4e6 - 250000 - 1e6), 1e-3);
    EXPECT_NEAR(q[2], 1000, 1e-3);
}

} // namespace

namespace {
// A line's crossing with a biquadratic patch whose corner (0, 0) is a point
// of both edges (both tangents vanish there and grow with the distance from
// it), from starts at the corner and 1e-9 to 1e-7 off it: found in every
// placement, exact, ulps off, oblique, in metres and in millimetres. The
// iteration steps off the corner where both tangents are shorter than 1e-6
// (a bound in lengths), which takes another road near the corner in
// millimetres than in metres; the crossing found is the same.
class CollapsedCorner : public kxtest::KernelTest {};

TEST_F(CollapsedCorner, LineCrossingFromTheCornerInEveryPlacement) {
    const double net[9][3] = {{0, 0, 0}, {0, 0, 0}, {2, 0, 0.2}, {0, 0, 0}, {1, 1, 0.5},
                              {2, 1, 0.1}, {0, 2, 0.3}, {1, 2, 0.2}, {2, 2, 0}};
    for (const kxtest::Placement &pl : kxtest::placements()) {
        SCOPED_TRACE(pl.name);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kxtest::SurfaceBuilder sb(m);
        kxtest::Net pts;
        for (const auto &q : net) {
            double p[3];
            kxtest::placePoint(pl, q, p);
            pts.push_back({p[0], p[1], p[2]});
        }
        kx_OBJ s = sb.nurbsurf(pts, std::vector<double>(9, 1.0), 3, 2, 2, nullptr, nullptr, 8);
        ASSERT_EQ(kx_ForceValidTable(s), 1);
        double target[3], tuv[2] = {0.6, 0.5};
        ASSERT_EQ(kx_SurfacePt(s, tuv, target), 1);
        const double D[3] = {0.3, -0.2, 0.93};
        double dd[3];
        kxtest::placeDirection(pl, D, dd);
        const double L = std::sqrt(dd[0] * dd[0] + dd[1] * dd[1] + dd[2] * dd[2]);
        for (double &x : dd)
            x /= L;
        for (double d0 : {0.0, 1e-9, 1e-8, 1e-7}) {
            SCOPED_TRACE(d0);
            double uv[2] = {d0, d0}, hit[3];
            ASSERT_EQ(kx_LineXSurfNewton(s, 0.0, target, dd, 1e-11 * pl.scale, uv, hit), 0);
            EXPECT_NEAR(uv[0], 0.6, 1e-9);
            EXPECT_NEAR(uv[1], 0.5, 1e-9);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(hit[k], target[k], 1e-9 * pl.scale);
        }
        kx_DestroyModel(m);
    }
}
} // namespace
