// Differential geometry and projection on exact surfaces: sphere normals
// are radial, K = 1/R^2 and |H| = 1/R, a plane has no curvature, points
// project onto the sphere's radius and onto a sphere, a cylinder and a
// plane to their closed-form feet to rounding (also on a surface without an
// exact form), lines pierce it where they should, and the small helpers
// keep their stated rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "kxkernel/kxkernel.h"
#include "support/degenerate_frames.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"
#include "support/sweep_models.h"

namespace {

class SurfaceGeometry : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        sphere = sb->sphereOctant(R, 32);
        plane = sb->plane(0, 0, 2, 3, 0.5);
    }
    const double R = 2.0;
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    kx_OBJ sphere = nullptr, plane = nullptr;
};

const double kUV[][2] = {{0.2, 0.3}, {0.5, 0.5}, {0.9, 0.1}, {0.05, 0.7}, {0.0, 0.4}, {1.0, 0.0}};

TEST_F(SurfaceGeometry, SphereNormalsAreRadial) {
    for (const auto &uv : kUV) {
        double p[3], n[3];
        ASSERT_EQ(kx_SurfaceNormal(sphere, uv, p, n), 0);
        // The Hermite table's normal: radial to the accuracy of the table.
        double dot = 0;
        for (int c = 0; c < 3; ++c)
            dot += n[c] * p[c] / R;
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-6) << uv[0] << " " << uv[1];
    }
}

TEST_F(SurfaceGeometry, SphereCurvatures) {
    // From the exact form's derivatives: K = 1/R^2, |H| = 1/R to rounding.
    NURBSurface form;
    kx_InitializeNURBSurface(&form);
    ASSERT_EQ(kx_IsSurfNURBExact(sphere, -1.0, &form), 1);
    s_Array U, V, D;
    for (s_Array *a : {&U, &V, &D})
        kx_InitializeArray(a, 1);
    kx_Redim(&U, 1, 0, 0);
    kx_Redim(&V, 1, 0, 0);
    kx_Redim(&D, 4, 0, 0, 0, 0, 0, 5, 1, 3);
    for (const auto &uv : kUV) {
        kx::A1(&U, 0) = uv[0];
        kx::A1(&V, 0) = uv[1];
        if (uv[1] == 1.0) continue; // the pole has no tangent plane
        ASSERT_EQ(kx_NURBSurfEval(&form, &U, &V, 2, &D, nullptr, nullptr), 0);
        const double *d = static_cast<const double *>(D.data);
        const double *ru = d + 3, *rv = d + 6, *ruu = d + 9, *ruv = d + 12, *rvv = d + 15;
        double n[3], nrm = 0;
        n[0] = ru[1] * rv[2] - ru[2] * rv[1];
        n[1] = ru[2] * rv[0] - ru[0] * rv[2];
        n[2] = ru[0] * rv[1] - ru[1] * rv[0];
        kx_Normalize3(n, &nrm);
        double I[4], II[4], k[2], ang[2];
        int two = -1;
        kx_FundamentalForms(ru, rv, n, ruu, ruv, rvv, I, II);
        ASSERT_EQ(kx_PrincipalCurvatures(I, II, k, ang, &two), 1);
        EXPECT_NEAR(std::fabs(k[0]), 1 / R, 1e-9);
        EXPECT_NEAR(std::fabs(k[1]), 1 / R, 1e-9);
        EXPECT_NEAR(k[0] * k[1], 1 / (R * R), 1e-9);
        EXPECT_EQ(two, 0); // an umbilic everywhere
        // The Weingarten map of a sphere is -n/R (or +n/R): n_u = +-r_u/R.
        double nu[3], nv[3];
        ASSERT_EQ(kx_DerivsOfUnitNormal(ru, rv, I, II, nu, nv), 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(std::fabs(nu[c]), std::fabs(ru[c]) / R, 1e-9);
    }
    // From the point grid (32 x 32): the same within the grid's accuracy.
    for (const auto &uv : kUV) {
        if (uv[0] == 0.0 || uv[0] == 1.0 || uv[1] < 0.05) continue;
        double p[3], ru[3], rv[3], ruu[3], ruv[3], rvv[3], n[3], nrm = 0;
        ASSERT_EQ(kx_SurfacePtLevel2(sphere, uv, p, ru, rv, ruu, ruv, rvv), 1);
        n[0] = ru[1] * rv[2] - ru[2] * rv[1];
        n[1] = ru[2] * rv[0] - ru[0] * rv[2];
        n[2] = ru[0] * rv[1] - ru[1] * rv[0];
        kx_Normalize3(n, &nrm);
        double I[4], II[4], k[2], ang[2];
        int two = 0;
        kx_FundamentalForms(ru, rv, n, ruu, ruv, rvv, I, II);
        ASSERT_EQ(kx_PrincipalCurvatures(I, II, k, ang, &two), 1);
        const double H = (k[0] + k[1]) / 2, K = k[0] * k[1];
        EXPECT_NEAR(std::fabs(H), 1 / R, 5e-3);
        EXPECT_NEAR(K, 1 / (R * R), 5e-3);
    }
    for (s_Array *a : {&U, &V, &D})
        kx_Redim(a, 0);
    kx_DeallocateNURBSurface(&form);
}

// The sphere is umbilic with F = M = 0 everywhere, so it cannot tell a twist
// of the wrong sign or a mean curvature without its F M term. The saddle z =
// x y, drawn as the ruled surface between two skew lines, has F = u v and M
// = 1 / sqrt(q), q = 1 + u^2 + v^2: K = -1 / q^2 and H = -u v / q^(3/2) for
// the normal r_u x r_v, exactly from the point grid (the surface is
// bilinear), at its edges too; in millimetres K and H scale by 1e-6 and
// 1e-3. The normal's derivatives are those of (-v, -u, 1) / sqrt(q).
TEST_F(SurfaceGeometry, SaddleCurvaturesInMetresAndMillimetres) {
    for (double unit : {1.0, 1000.0}) {
        const std::string id = std::to_string(int(unit));
        auto at = [&](const char *n, double x, double y, double z) {
            return kxtest::point(model, (n + id).c_str(), x * unit, y * unit, z * unit);
        };
        kx_OBJ l1 = kxtest::build(model, ("SL1" + id).c_str(), "Line",
                                  {kx_DEFAULTOBJECT, at("SA", 0, 0, 0), at("SB", 1, 0, 0)}, {8, 1});
        kx_OBJ l2 = kxtest::build(model, ("SL2" + id).c_str(), "Line",
                                  {kx_DEFAULTOBJECT, at("SC", 0, 1, 0), at("SD", 1, 1, 1)}, {8, 1});
        kx_OBJ s = kxtest::build(model, ("SS" + id).c_str(), "RuledSurf", {kx_DEFAULTOBJECT, l1, l2},
                                 {8, 1, 8, 1, 0});
        ASSERT_TRUE(kx_ForceValidTable(s));
        for (double u : {0.3, 0.77, 1.0})
            for (double v : {0.0, 0.2, 0.61}) {
                SCOPED_TRACE(std::to_string(u) + " " + std::to_string(v) + " " + id);
                const double uv[2] = {u, v}, q = 1 + u * u + v * v;
                double p[3], ru[3], rv[3], ruu[3], ruv[3], rvv[3], n[3], len = 0;
                ASSERT_EQ(kx_SurfacePtLevel2(s, uv, p, ru, rv, ruu, ruv, rvv), 1);
                n[0] = ru[1] * rv[2] - ru[2] * rv[1];
                n[1] = ru[2] * rv[0] - ru[0] * rv[2];
                n[2] = ru[0] * rv[1] - ru[1] * rv[0];
                kx_Normalize3(n, &len);
                double I[4], II[4], k[2], ang[2];
                int two = 0;
                kx_FundamentalForms(ru, rv, n, ruu, ruv, rvv, I, II);
                ASSERT_EQ(kx_PrincipalCurvatures(I, II, k, ang, &two), 1);
                EXPECT_EQ(two, 1);
                EXPECT_NEAR(k[0] * k[1] * unit * unit, -1 / (q * q), 1e-9);
                EXPECT_NEAR((k[0] + k[1]) / 2 * unit, -u * v / std::pow(q, 1.5), 1e-9);
                double nc[3], nu[3], nv[3];
                EXPECT_EQ(kx_DerivsOfUnitNormal1(s, uv, nc, nu, nv), 0);
                const double r = std::sqrt(q), r3 = q * r;
                const double want[3][3] = {{-v / r, -u / r, 1 / r},
                                           {u * v / r3, -1 / r + u * u / r3, -u / r3},
                                           {-1 / r + v * v / r3, u * v / r3, -v / r3}};
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(nc[c], want[0][c], 1e-9);
                    EXPECT_NEAR(nu[c], want[1][c], 1e-4);
                    EXPECT_NEAR(nv[c], want[2][c], 1e-4);
                }
            }
    }
}

TEST_F(SurfaceGeometry, APlaneHasNoCurvature) {
    const double uv[2] = {0.3, 0.6};
    double p[3], ru[3], rv[3], ruu[3], ruv[3], rvv[3], n[3] = {0, 0, 1};
    ASSERT_EQ(kx_SurfacePtLevel2(plane, uv, p, ru, rv, ruu, ruv, rvv), 1);
    double I[4], II[4], k[2], ang[2];
    int two = -1;
    kx_FundamentalForms(ru, rv, n, ruu, ruv, rvv, I, II);
    ASSERT_EQ(kx_PrincipalCurvatures(I, II, k, ang, &two), 1);
    EXPECT_NEAR(k[0], 0.0, 1e-12);
    EXPECT_NEAR(k[1], 0.0, 1e-12);
    EXPECT_EQ(two, 0);
    // Outside -0.01..1.01 the derivatives come from an accurate evaluation.
    const double far[2] = {1.2, -0.3};
    ASSERT_EQ(kx_SurfacePtLevel2(plane, far, p, ru, rv, ruu, ruv, rvv), 1);
    EXPECT_NEAR(p[0], 2.4, 1e-12);
    EXPECT_NEAR(ru[0], 2.0, 1e-9);
    EXPECT_NEAR(rv[1], 3.0, 1e-9);
}

TEST_F(SurfaceGeometry, ProjectionLandsOnTheRadius) {
    const double pts[][3] = {{3, 1, 1}, {0.5, 0.5, 0.2}, {0.01, 0.02, 5}, {4, 0.1, 0.1}};
    const double tol = 1e-9;
    for (const auto &P : pts) {
        double uv[2] = {0.5, 0.5};
        ASSERT_EQ(kx_PrjPtOnSf(sphere, P, tol, uv), 0);
        double S[3];
        ASSERT_EQ(kx_SurfacePt(sphere, uv, S), 1);
        const double r = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
        EXPECT_NEAR(std::sqrt(S[0] * S[0] + S[1] * S[1] + S[2] * S[2]), R, 1e-12);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(S[c], P[c] * R / r, 1e-8);
    }
    // A point on the surface at the start: no step is taken.
    double uv[2] = {0.3, 0.4}, S[3];
    kx_SurfacePt(sphere, uv, S);
    ASSERT_EQ(kx_PrjPtOnSf(sphere, S, 1e-9, uv), 0);
    EXPECT_EQ(uv[0], 0.3);
    EXPECT_EQ(uv[1], 0.4);
}

// Points above the octant project onto its radius from every start, the
// corners and the far edges included: an iteration that leaves the patch for
// a foot on the far side of the sphere is no answer.
TEST_F(SurfaceGeometry, ProjectionFromEveryStartFindsTheFootOnThePatch) {
    const double pts[][3] = {{3, 1, 1},       {0.5, 0.5, 0.2}, {0.01, 0.02, 5}, {4, 0.1, 0.1},
                             {1.2, 1.9, 1.4}, {0.3, 2.4, 1.1}, {1.5, 0.2, 2.5}};
    const double starts[][2] = {{0.5, 0.5}, {0.05, 0.95}, {1, 0},       {0, 1},
                                {1, 1},     {0, 0},       {0.95, 0.05}, {0.2, 0.9}};
    for (const auto &P : pts)
        for (const auto &st : starts) {
            double uv[2] = {st[0], st[1]};
            const int rc = kx_PrjPtOnSf(sphere, P, 1e-9, uv);
            EXPECT_EQ(rc, 0) << P[0] << " " << P[1] << " " << P[2] << " from " << st[0] << "," << st[1];
            if (rc) continue;
            double S[3];
            ASSERT_EQ(kx_SurfacePt(sphere, uv, S), 1);
            const double r = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(S[c], P[c] * R / r, 1e-8)
                    << P[0] << " " << P[1] << " " << P[2] << " from " << st[0] << "," << st[1] << " at "
                    << uv[0] << "," << uv[1];
        }
}

// Feet of points on surfaces with exact forms, from starts near and far,
// against the closed-form foot: the Newton step is taken to the rounding
// floor, not stopped once its steps are small; a tolerance of 0 ends there
// too and is not a failure.
TEST_F(SurfaceGeometry, ProjectionFeetReachTheRoundingFloor) {
    using Foot = std::array<double, 3> (*)(const double *);
    kx_OBJ cylinder = sb->cylinderQuarter(1.5, 2.0, 8);
    // A parallelogram in the plane through the origin with normal (-3, -1, 6).
    kx_OBJ tilted = sb->bsurf({{0, 0, 0}, {2, 0, 1}, {0, 3, 0.5}, {2, 3, 1.5}}, 2, 1, 1, 8);
    const Foot onSphere = [](const double *P) {
        const double r = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
        return std::array<double, 3>{2.0 * P[0] / r, 2.0 * P[1] / r, 2.0 * P[2] / r};
    };
    const Foot onCylinder = [](const double *P) {
        const double r = std::hypot(P[0], P[1]);
        return std::array<double, 3>{1.5 * P[0] / r, 1.5 * P[1] / r, P[2]};
    };
    const Foot onPlane = [](const double *P) {
        const double n[3] = {-3, -1, 6}, t = (P[0] * n[0] + P[1] * n[1] + P[2] * n[2]) / 46.0;
        return std::array<double, 3>{P[0] - t * n[0], P[1] - t * n[1], P[2] - t * n[2]};
    };
    struct Case {
        const char *what;
        kx_OBJ s;
        double P[3], start[2], tol;
        Foot foot;
    } cases[] = {
        {"sphere, outside", sphere, {0.9, 1.6, 1.7}, {0.5, 0.5}, 1e-13, onSphere},
        {"sphere, inside", sphere, {1.2, 0.35, 0.4}, {0.1, 0.9}, 1e-13, onSphere},
        {"sphere, near its start", sphere, {1.0, 1.0, 1.2}, {0.52, 0.48}, 0.0, onSphere},
        {"cylinder, outside", cylinder, {1.6, 1.2, 0.7}, {0.5, 0.5}, 1e-13, onCylinder},
        {"cylinder, inside", cylinder, {0.3, 1.0, 1.9}, {0.9, 0.1}, 0.0, onCylinder},
        {"tilted plane, above", tilted, {0.7, 1.1, 2.0}, {0.9, 0.9}, 1e-13, onPlane},
        {"tilted plane, below", tilted, {1.5, 0.4, -1.0}, {0.1, 0.2}, 0.0, onPlane},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double uv[2] = {c.start[0], c.start[1]}, S[3];
        ASSERT_EQ(kx_PrjPtOnSf(c.s, c.P, c.tol, uv), 0);
        ASSERT_EQ(kx_SurfacePt(c.s, uv, S), 1);
        const std::array<double, 3> F = c.foot(c.P);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(S[k], F[size_t(k)], 1e-12);
    }
}

// A surface without an exact form (a surface of revolution, evaluated
// through its tables): the foot is where P - S is perpendicular to both
// derivatives the step uses, to rounding.
// Below the crease of a V the nearest point is the crease itself, where no
// normal is perpendicular to P - S: the iteration jumps between the two
// flanks and gives up with 174, (u, v) holding its last iterate.
TEST_F(SurfaceGeometry, ProjectionBelowACreaseDoesNotConverge) {
    kx_OBJ vee = sb->bsurf({{-1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {-1, 1, 1}, {0, 1, 0}, {1, 1, 1}}, 3, 1, 1, 8);
    for (double z : {-0.2, -1.0, -3.0})
        for (double u0 : {0.1, 0.5, 0.9}) {
            const double P[3] = {0.0, 0.5, z};
            double uv[2] = {u0, 0.5};
            EXPECT_EQ(kx_PrjPtOnSf(vee, P, 1e-9, uv), 174) << z << " " << u0;
            EXPECT_GT(uv[0], 0.0);
            EXPECT_LT(uv[0], 1.0);
            EXPECT_NEAR(uv[1], 0.5, 1e-12);
        }
    // Above the crease each flank has its foot.
    const double P[3] = {0.5, 0.5, 0.5};
    double uv[2] = {0.9, 0.5};
    ASSERT_EQ(kx_PrjPtOnSf(vee, P, 1e-12, uv), 0);
    EXPECT_NEAR(uv[0], 0.75, 1e-9);
}

TEST_F(SurfaceGeometry, ProjectionWithoutAnExactFormIsPerpendicular) {
    auto pt = [&](double x, double y, double z) {
        return kxtest::point(model, sb->name("Q").c_str(), x, y, z);
    };
    auto line = [&](kx_OBJ a, kx_OBJ b) {
        return kxtest::build(model, sb->name("L").c_str(), "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    };
    kx_OBJ rev = kxtest::build(
        model, "Rev", "RevSurf",
        {kx_DEFAULTOBJECT, line(pt(1, 0, 0), pt(1, 0, 2)), line(pt(0, 0, 0), pt(0, 0, 1)), 0.0, 90.0},
        {8, 1, 8, 1, 0});
    ASSERT_NE(rev, nullptr);
    NURBSurface form;
    kx_InitializeNURBSurface(&form);
    ASSERT_EQ(kx_IsSurfNURBExact(rev, -1.0, &form), 0);
    kx_DeallocateNURBSurface(&form);
    const double pts[][3] = {{1.3, 0.8, 0.6}, {0.5, 0.6, 1.5}, {0.2, 1.4, 0.1}};
    for (const auto &P : pts) {
        double uv[2] = {0.5, 0.5}, S[3], Su[3], Sv[3];
        ASSERT_EQ(kx_PrjPtOnSf(rev, P, 1e-14, uv), 0);
        ASSERT_EQ(kx_SurfacePtLevel1(rev, uv, S, Su, Sv), 1);
        const double d[3] = {P[0] - S[0], P[1] - S[1], P[2] - S[2]};
        auto along = [&](const double *t) {
            return (d[0] * t[0] + d[1] * t[1] + d[2] * t[2]) /
                   std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        };
        EXPECT_LT(std::fabs(along(Su)), 1e-12);
        EXPECT_LT(std::fabs(along(Sv)), 1e-12);
        // And near the true cylinder's foot, within its tabulation (8 cells
        // round the quarter).
        const double r = std::hypot(P[0], P[1]);
        EXPECT_NEAR(S[0], P[0] / r, 1e-4);
        EXPECT_NEAR(S[1], P[1] / r, 1e-4);
        EXPECT_NEAR(S[2], P[2], 1e-4);
    }
}

TEST_F(SurfaceGeometry, StartSearchAndCycles) {
    int nu = 0, nv = 0;
    ASSERT_NE(kx_GetSurfaceTable(plane, &nu, &nv), nullptr);
    const double P[3] = {2.0 * 5 / nu, 3.0 * 2 / nv, 7.0};
    double uv[2];
    ASSERT_EQ(kx_SurfClearStart(plane, P, uv), 1);
    EXPECT_DOUBLE_EQ(uv[0], 5.0 / nu);
    EXPECT_DOUBLE_EQ(uv[1], 2.0 / nv);
    // A period-2 oscillation: the mean of the last two entries.
    double h[12][2];
    for (int k = 0; k < 12; ++k) {
        h[k][0] = k % 2 ? 0.4 : 0.6;
        h[k][1] = 0.5;
    }
    double m[2];
    EXPECT_EQ(kx_DetectUVCycle(11, h, 1e-6, m), 2);
    EXPECT_NEAR(m[0], 0.5, 1e-15);
    h[11][0] = 0.45;
    EXPECT_EQ(kx_DetectUVCycle(11, h, 1e-6, m), 0);
}

// The start search on equal distances keeps the node of smaller i, then
// of smaller j: above the middle of a cell all four corners tie. A surface
// picked through an LSObject, in millimetres, projects onto its radius from
// starts near either corner, with its orientation flag set.
TEST_F(SurfaceGeometry, StartSearchTiesAndAPickedSurfaceInMillimetres) {
    kx_OBJ grid4 = sb->plane(0, 0, 2, 2, 0, 4); // nodes 0.5 apart
    const double ties[][3] = {{0.25, 0.25, 3}, {0.75, 0.25, 3}, {1.25, 1.75, -2}};
    const double want[][2] = {{0, 0}, {0.25, 0}, {0.5, 0.75}};
    for (int k = 0; k < 3; ++k) {
        double uv[2] = {-1, -1};
        ASSERT_EQ(kx_SurfClearStart(grid4, ties[k], uv), 1);
        EXPECT_EQ(uv[0], want[k][0]) << k;
        EXPECT_EQ(uv[1], want[k][1]) << k;
    }
    const double Rmm = 2000;
    kx_OBJ big = sb->sphereOctant(Rmm, 16);
    kx_SetObjectOrient(big, 1);
    kx_OBJ list = kxtest::build(model, "OL", "ObjectList", {big}, {}, {1});
    kx_OBJ pick = kxtest::build(model, "Pick", "LSObject", {list, 1.0});
    ASSERT_NE(pick, nullptr);
    const double pts[][3] = {{3000, 1000, 1000}, {500, 500, 200}, {1, 2, 5000}, {1200, 1900, 1400}};
    for (const auto &P : pts)
        for (double st : {0.05, 0.5, 0.95}) {
            double uv[2] = {st, 1 - st}, S[3];
            ASSERT_EQ(kx_PrjPtOnSf(pick, P, 1e-6, uv), 0);
            ASSERT_EQ(kx_SurfacePt(big, uv, S), 1);
            const double r = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(S[c], P[c] * Rmm / r, 1e-6);
        }
}

// The step's signed normal distance follows the surface's orientation,
// the foot does not; a surface in error has no table and no foot; a state
// history whose rows are counted from 3 (step k in row 3 + k) oscillates
// with period 3.
TEST_F(SurfaceGeometry, StepSignsTablesAndStateCycles) {
    int nu = 0, nv = 0;
    const s_Array *grid = kx_GetSurfaceTable(sphere, &nu, &nv);
    ASSERT_NE(grid, nullptr);
    const double P[3] = {2, 2, 2}; // outside, on the octant's diagonal
    double dn[2] = {0, 0};
    for (int orient : {0, 1}) {
        kx_SetObjectOrient(sphere, orient);
        grid = kx_GetSurfaceTable(sphere, &nu, &nv);
        double uv[2] = {0.5, 0.5}, S[3] = {0, 0, 0}, rt = -1, step = -1;
        int rc = 0;
        for (int k = 0; k < 60 && rc == 0; ++k)
            rc = kx_ProjectPtOnSurfStep(sphere, grid, P, 1e-12, uv, S, &dn[orient], &rt, &step);
        ASSERT_EQ(rc, -1);
        EXPECT_EQ(step, 0);
        EXPECT_LE(rt, 1e-12);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(S[c], 2 / std::sqrt(3.0), 1e-12);
    }
    kx_SetObjectOrient(sphere, 0);
    EXPECT_NEAR(std::fabs(dn[0]), 2 * std::sqrt(3.0) - 2, 1e-12);
    EXPECT_NEAR(dn[0], -dn[1], 1e-15);

    // An Arc whose middle point lies beyond its end is in error, and so is
    // the surface of revolution made from it.
    auto pt = [&](double x, double y, double z) {
        return kxtest::point(model, sb->name("Q").c_str(), x, y, z);
    };
    kx_OBJ bad = kxtest::build(model, "BA", "Arc", {kx_DEFAULTOBJECT, pt(0, 0, 0), pt(3, 0, 0), pt(2, 0, 0)},
                               {8, 1, 1});
    kx_OBJ axis = kxtest::build(model, "AX", "Line", {kx_DEFAULTOBJECT, pt(0, 1, 0), pt(1, 1, 0)}, {8, 1});
    kx_OBJ rev =
        kxtest::build(model, "RB", "RevSurf", {kx_DEFAULTOBJECT, bad, axis, 0.0, 90.0}, {8, 1, 8, 1, 0});
    ASSERT_NE(rev, nullptr);
    double uv[2] = {0.25, 0.75}, start[2];
    EXPECT_EQ(kx_PrjPtOnSf(rev, P, 1e-9, uv), 192);
    EXPECT_EQ(uv[0], 0.25);
    EXPECT_EQ(uv[1], 0.75);
    EXPECT_EQ(kx_SurfClearStart(rev, P, start), 0);

    kx::ScopedArray h;
    kx_Redim(h.get(), 2, 3, 14, 0, 1);
    for (int r = 3; r <= 14; ++r) {
        kx::A2(h.get(), r, 0) = (r % 3) * 0.1;
        kx::A2(h.get(), r, 1) = 1.0;
    }
    double state[2] = {-1, -1};
    EXPECT_EQ(kx_DetectStateCycle(11, h.get(), 1e-9, state), 3);
    EXPECT_NEAR(state[0], 0.1, 1e-15);
    EXPECT_NEAR(state[1], 1.0, 1e-15);
    kx::A2(h.get(), 14, 1) = 1.5;
    EXPECT_EQ(kx_DetectStateCycle(11, h.get(), 1e-9, state), 0);
    // A step count beyond the rows held reads nothing past them.
    kx::A2(h.get(), 14, 1) = 1.0;
    EXPECT_EQ(kx_DetectStateCycle(12, h.get(), 1e-9, state), 0);
    EXPECT_EQ(kx_DetectStateCycle(1000, h.get(), 1e-9, state), 0);
}

TEST_F(SurfaceGeometry, LinesPierceTheSphere) {
    kx_Line line = {{0, 0, 0}, {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)}};
    double uv[2] = {0.5, 0.5}, hit[3];
    ASSERT_EQ(kx_LineXSurf(sphere, line, 1e-10, 1, uv, hit), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(hit[c], R / std::sqrt(3.0), 1e-9);
    // Offset by 0.5 along the normal: the sphere of radius 2.5.
    double off[3];
    uv[0] = uv[1] = 0.5;
    ASSERT_EQ(kx_LineXSurfNewton(sphere, 0.5, line.point, line.dir, 1e-8, uv, off), 0);
    EXPECT_NEAR(std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]), R + 0.5, 1e-5);
    // A line that misses: no convergence, the last point written.
    kx_Line miss = {{10, 10, 10}, {1, 0, 0}};
    uv[0] = uv[1] = 0.5;
    EXPECT_EQ(kx_LineXSurfNewton(sphere, 0.0, miss.point, miss.dir, 1e-8, uv, off), 2);
    // Its table start meets no cell and keeps the middle of the square.
    uv[0] = uv[1] = -1;
    kx_LineXSurfTableStart(sphere, miss.point, miss.dir, uv);
    EXPECT_EQ(uv[0], 0.5);
    EXPECT_EQ(uv[1], 0.5);
    // A grid start on something that is no surface fails.
    kx_OBJ notSurface = kxtest::point(model, "NS", 1, 1, 1);
    uv[0] = uv[1] = 0.5;
    EXPECT_EQ(kx_LineXSurf(notSurface, line, 1e-10, 1, uv, hit), 1);
}

// The octant's edge v = 1 collapses to the pole: a line along the axis
// and a point above the pole both find it, from a start inside or on the
// collapsed edge itself.
// The step is Newton's on the squared distance, damped by 1/sqrt(1 + 16
// L^2) for a step of length L: on a parallelogram S = O + u A + v B (A and
// B not square to each other) it heads straight for the foot, whose (u, v)
// solve the normal equations; on a strip folded onto a line, S = (u + v) e,
// the system is singular and the step is its least-squares one, half of the
// parameter gap to the foot each way.
TEST_F(SurfaceGeometry, NewtonStepOnSkewAndFoldedPlanes) {
    auto oneStep = [&](kx_OBJ s, const double P[3], double uv[2], double *dn, double *rt, double *step) {
        int nu = 0, nv = 0;
        const s_Array *grid = kx_GetSurfaceTable(s, &nu, &nv);
        EXPECT_NE(grid, nullptr);
        double S[3];
        return kx_ProjectPtOnSurfStep(s, grid, P, 1e-12, uv, S, dn, rt, step);
    };
    kx_OBJ skew = sb->bsurf({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}}, 2, 1, 1);
    double O[3], SA[3], SB[3];
    const double at0[2] = {0, 0}, atA[2] = {1, 0}, atB[2] = {0, 1};
    ASSERT_TRUE(kx_SurfacePt(skew, at0, O) && kx_SurfacePt(skew, atA, SA) && kx_SurfacePt(skew, atB, SB));
    double A[3], B[3], D[3];
    const double P[3] = {1.7, 0.4, 0.3};
    for (int c = 0; c < 3; ++c) {
        A[c] = SA[c] - O[c];
        B[c] = SB[c] - O[c];
        D[c] = P[c] - O[c];
    }
    auto dot = [](const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double aa = dot(A, A), ab = dot(A, B), bb = dot(B, B), det = aa * bb - ab * ab;
    ASSERT_GT(std::fabs(ab), 1.0);
    const double foot[2] = {(bb * dot(A, D) - ab * dot(B, D)) / det, (aa * dot(B, D) - ab * dot(A, D)) / det};
    double uv[2] = {0.5, 0.5}, dn = 0, rt = 0, step = 0;
    ASSERT_EQ(oneStep(skew, P, uv, &dn, &rt, &step), 0);
    const double gap = std::hypot(foot[0] - 0.5, foot[1] - 0.5), f = 1 / std::sqrt(1 + 16 * gap * gap);
    EXPECT_NEAR(uv[0], 0.5 + f * (foot[0] - 0.5), 1e-12);
    EXPECT_NEAR(uv[1], 0.5 + f * (foot[1] - 0.5), 1e-12);
    EXPECT_NEAR(step, f * gap, 1e-12);
    EXPECT_NEAR(std::fabs(dn), 0.3, 1e-12);
    double end[2] = {0.5, 0.5};
    ASSERT_EQ(kx_PrjPtOnSf(skew, P, 1e-12, end), 0);
    EXPECT_NEAR(end[0], foot[0], 1e-12);
    EXPECT_NEAR(end[1], foot[1], 1e-12);

    kx_OBJ fold = sb->bsurf({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2, 1, 1);
    const double Q[3] = {1.2, 0.5, 0};
    double fuv[2] = {0.25, 0.25};
    const int rc = oneStep(fold, Q, fuv, &dn, &rt, &step);
    ASSERT_EQ(rc, 0);
    // The gap along the line is 1.2 - 0.5 = 0.7: 0.35 in u and in v.
    const double ff = 1 / std::sqrt(1 + 16 * 2 * 0.35 * 0.35);
    EXPECT_NEAR(fuv[0], 0.25 + ff * 0.35, 1e-12);
    EXPECT_NEAR(fuv[1], 0.25 + ff * 0.35, 1e-12);
}

// The rules at their edges: a surface of one division each way still has
// a start node; a history whose last two entries differ by the tolerance
// exactly is a cycle of period 1; a state history may be counted from a
// row below zero.
TEST_F(SurfaceGeometry, StartAndCycleRulesAtTheirEdges) {
    kx_OBJ coarse = sb->plane(0, 0, 2, 3, 0.5, 1);
    int nu = 0, nv = 0;
    ASSERT_NE(kx_GetSurfaceTable(coarse, &nu, &nv), nullptr);
    ASSERT_EQ(nu, 1);
    ASSERT_EQ(nv, 1);
    const double P[3] = {1.9, 2.2, 4.0};
    double uv[2] = {-1, -1};
    ASSERT_EQ(kx_SurfClearStart(coarse, P, uv), 1);
    EXPECT_EQ(uv[0], 1.0);
    EXPECT_EQ(uv[1], 1.0);

    double h[12][2], m[2];
    for (auto &e : h) {
        e[0] = 0.5;
        e[1] = 0.5;
    }
    h[11][0] = 0.75;
    EXPECT_EQ(kx_DetectUVCycle(11, h, 0.25, m), 1);
    EXPECT_EQ(m[0], 0.75);
    EXPECT_EQ(kx_DetectUVCycle(11, h, 0.2499, m), 0);
    h[11][0] = 0.5;
    h[11][1] = 0.75;
    EXPECT_EQ(kx_DetectUVCycle(11, h, 0.25, m), 1);
    EXPECT_EQ(kx_DetectUVCycle(11, h, 0.2499, m), 0);

    kx::ScopedArray H;
    kx_Redim(H.get(), 2, -5, 6, 0, 1);
    for (int r = -5; r <= 6; ++r) {
        kx::A2(H.get(), r, 0) = ((r + 6) % 3) * 0.1;
        kx::A2(H.get(), r, 1) = 1.0;
    }
    double state[2] = {-1, -1};
    EXPECT_EQ(kx_DetectStateCycle(11, H.get(), 1e-9, state), 3);
    EXPECT_NEAR(state[0], 0.1, 1e-15);
    EXPECT_EQ(kx_DetectStateCycle(12, H.get(), 1e-9, state), 0);
}

TEST_F(SurfaceGeometry, PoleIsFoundByLinesAndProjections) {
    const kx_Line axis = {{0, 0, 0}, {0, 0, 1}};
    const double above[3] = {0, 0, 5};
    for (double v0 : {0.7, 1.0}) {
        SCOPED_TRACE(v0);
        double uv[2] = {0.3, v0}, hit[3] = {9, 9, 9};
        ASSERT_EQ(kx_LineXSurfNewton(sphere, 0.0, axis.point, axis.dir, 1e-9, uv, hit), 0);
        EXPECT_NEAR(hit[0], 0, 1e-9);
        EXPECT_NEAR(hit[1], 0, 1e-9);
        EXPECT_NEAR(hit[2], R, 1e-9);
        double fuv[2] = {0.3, v0}, S[3];
        ASSERT_EQ(kx_PrjPtOnSf(sphere, above, 1e-9, fuv), 0);
        ASSERT_EQ(kx_SurfacePt(sphere, fuv, S), 1);
        EXPECT_NEAR(S[0], 0, 1e-6);
        EXPECT_NEAR(S[1], 0, 1e-6);
        EXPECT_NEAR(S[2], R, 1e-9);
    }
}

// On the sphere the unit normal is P / R, so its derivatives are the
// tangents over R (to the accuracy of the normals of the Hermite table,
// differenced over 1e-6); at the pole, where r_u vanishes, the normal is still the
// axis, from the pole's edge and its corners.
TEST_F(SurfaceGeometry, NormalDerivativesAndThePoleNormal) {
    for (const auto &uv : kUV) {
        if (uv[0] == 0.0 || uv[0] == 1.0 || uv[1] == 0.0) continue;
        SCOPED_TRACE(uv[0]);
        double n[3], nu[3], nv[3], P[3], Su[3], Sv[3];
        ASSERT_EQ(kx_DerivsOfUnitNormal1(sphere, uv, n, nu, nv), 0);
        ASSERT_EQ(kx_SurfacePtLevel1(sphere, uv, P, Su, Sv), 1);
        const double sign = n[0] * P[0] + n[1] * P[1] + n[2] * P[2] >= 0 ? 1 : -1;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(n[c], sign * P[c] / R, 1e-5);
            EXPECT_NEAR(nu[c], sign * Su[c] / R, 1e-3);
            EXPECT_NEAR(nv[c], sign * Sv[c] / R, 1e-3);
        }
    }
    for (double u : {0.0, 0.4, 1.0}) {
        SCOPED_TRACE(u);
        const double pole[2] = {u, 1.0}, near[2] = {u, 0.97};
        double P[3], n[3], Q[3], m[3];
        ASSERT_EQ(kx_SurfaceNormal(sphere, pole, P, n), 0);
        ASSERT_EQ(kx_SurfaceNormal(sphere, near, Q, m), 0);
        // The axis, on the side of the normals just below the pole.
        EXPECT_NEAR(n[2], m[2] > 0 ? 1 : -1, 1e-5);
        EXPECT_NEAR(P[2], R, 1e-12);
    }
}

// Two flat strips meeting in a crease along u = 1/2 (a surface of degree 1
// in u): on the crease the normal is the one of the strip before it, and
// the u derivative is differenced backwards, within that strip, so it is
// zero; a forward step would difference across the crease.
TEST_F(SurfaceGeometry, NormalDerivativeStepsBackFromABreakline) {
    kx_OBJ s = sb->bsurf({{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {0, 1, 0}, {1, 1, 1}, {2, 1, 1}}, 3, 1, 1, 4);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const double h = std::sqrt(0.5);
    for (double u : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(u);
        const double uv[2] = {u, 0.3};
        double n[3], nu[3], nv[3];
        ASSERT_EQ(kx_DerivsOfUnitNormal1(s, uv, n, nu, nv), 0);
        const double slope = u <= 0.5 ? h : 0.0;
        EXPECT_NEAR(std::fabs(n[0]), slope, 1e-9);
        EXPECT_NEAR(std::fabs(n[2]), u <= 0.5 ? h : 1.0, 1e-9);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(nu[c], 0, 1e-6);
            EXPECT_NEAR(nv[c], 0, 1e-6);
        }
    }
}

// The start of a curve-surface intersection is the lower corner of the
// grid cell the curve crosses, and the curve sample nearest it; a side not
// sampled keeps its given value.
TEST_F(SurfaceGeometry, CurveSurfaceStartIsTheCrossedCell) {
    // The plane is z = 0.5 over [0, 2] x [0, 3]: (0.7, 1.86) is (u, v) = (0.35, 0.62).
    kx_OBJ a = kxtest::point(model, "CA", 0.7, 1.86, -0.5), b = kxtest::point(model, "CB", 0.7, 1.86, 1.5);
    kx_OBJ line = kxtest::build(model, "CL", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    double t = -1, uv[2] = {-1, -1};
    ASSERT_EQ(kx_CurveXSurfStart(line, 1, 16, plane, 1, 10, 10, &t, uv), 1);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(uv[0], 0.3);
    EXPECT_DOUBLE_EQ(uv[1], 0.6);
    t = 0.9;
    ASSERT_EQ(kx_CurveXSurfStart(line, 0, 16, plane, 1, 10, 10, &t, uv), 1);
    EXPECT_EQ(t, 0.9);
    EXPECT_DOUBLE_EQ(uv[0], 0.3);
    EXPECT_DOUBLE_EQ(uv[1], 0.6);
    // On the octant, cells at the pole have a collapsed edge; a line down
    // the axis still starts in a cell that touches the pole.
    kx_OBJ down = kxtest::build(
        model, "CD", "Line",
        {kx_DEFAULTOBJECT, kxtest::point(model, "D0", 0, 0, 3), kxtest::point(model, "D1", 0, 0, 1)}, {8, 1});
    t = -1;
    ASSERT_EQ(kx_CurveXSurfStart(down, 1, 16, sphere, 1, 10, 10, &t, uv), 1);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(uv[1], 0.9);
    // One curve interval samples both ends: the upper end is 0.1 from the plane.
    kx_OBJ shortLine = kxtest::build(
        model, "CS", "Line", {kx_DEFAULTOBJECT, a, kxtest::point(model, "CC", 0.7, 1.86, 0.6)}, {8, 1});
    t = -1;
    ASSERT_EQ(kx_CurveXSurfStart(shortLine, 1, 1, plane, 1, 10, 10, &t, uv), 1);
    EXPECT_EQ(t, 1.0);
    // The surface not sampled: its one point at the given (u, v) = (0.35,
    // 0.62) is (0.7, 1.86, 0.5), met by the line y = 3t at t = 0.62.
    kx_OBJ across = kxtest::build(
        model, "CY", "Line",
        {kx_DEFAULTOBJECT, kxtest::point(model, "Y0", 0.7, 0, 0.5), kxtest::point(model, "Y1", 0.7, 3, 0.5)},
        {8, 1});
    t = -1;
    uv[0] = 0.35;
    uv[1] = 0.62;
    ASSERT_EQ(kx_CurveXSurfStart(across, 1, 50, plane, 0, 10, 10, &t, uv), 1);
    EXPECT_DOUBLE_EQ(t, 0.62);
    EXPECT_EQ(uv[0], 0.35);
    EXPECT_EQ(uv[1], 0.62);
    // Sampled along u only, v kept at 0.62: the cells are segments of the
    // line v = 0.62; the nearest to the vertical line is the cell from u = 0.3.
    t = -1;
    uv[0] = -1;
    ASSERT_EQ(kx_CurveXSurfStart(line, 1, 16, plane, 1, 10, 0, &t, uv), 1);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(uv[0], 0.3);
    EXPECT_EQ(uv[1], 0.62);
}

TEST_F(SurfaceGeometry, UnitNormalRules) {
    const double uv[2] = {1.0, 0.5}, ru[3] = {1, 0, 0}, rv0[3] = {0, 0, 0}, twist[3] = {0, 1, 0};
    double n[3];
    // A vanishing r_v with a twist: r_u x r_uv, reversed at u = 1.
    EXPECT_EQ(kx_UnitNormal(uv, ru, rv0, twist, 0, n), 0);
    EXPECT_NEAR(n[2], -1.0, 1e-15);
    // No twist: the zero vector and 1.
    EXPECT_EQ(kx_UnitNormal(uv, ru, rv0, nullptr, 0, n), 1);
    EXPECT_EQ(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 0.0);
    // Tangents parallel within the tolerance (|r_u x r_v| = 1e-8 against
    // 1e-6 of |r_u| |r_v|), no twist: no normal.
    const double rvNear[3] = {1, 1e-8, 0};
    EXPECT_EQ(kx_UnitNormal(uv, ru, rvNear, nullptr, 0, n), 1);
    EXPECT_EQ(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 0.0);
    // Parallel tangents whose cross products with the twist are equally
    // long: r_u x r_uv gives the normal.
    const double mid[2] = {0.5, 0.5};
    EXPECT_EQ(kx_UnitNormal(mid, ru, ru, twist, 0, n), 0);
    EXPECT_EQ(n[2], 1.0);
    // No surface: no normal.
    double pt[3];
    EXPECT_EQ(kx_SurfaceNormal(nullptr, mid, pt, n), 1);
    // A singular first form has no principal curvatures.
    const double I0[4] = {0, 1, 1, 1}, II0[4] = {0, 1, 0, 1};
    double k[2] = {7, 7}, ang[2];
    int two = -1;
    EXPECT_EQ(kx_PrincipalCurvatures(I0, II0, k, ang, &two), 0);
    EXPECT_EQ(k[0], 0.0);
    EXPECT_EQ(two, 0);
    // A nearly singular first form gives no normal derivatives.
    const double I[4] = {0, 1, 0, 1e-13}, II[4] = {0, 1, 0, 1};
    double a[3] = {7, 7, 7}, b[3] = {7, 7, 7};
    EXPECT_EQ(kx_DerivsOfUnitNormal(ru, rv0, I, II, a, b), 0);
    EXPECT_EQ(a[0], 7.0);
}

// Near the pole of a sphere the first form is singular up to its own size:
// its determinant against the square of its trace, a ratio without units.
// Exactly at the pole, 1e-8 below it (where the tangent along the
// parallel is 1e-8 of the other) and 1e-3 below it, the sphere in every
// placement (exact, ulps, oblique, metres, millimetres) has no curvatures
// at the first two and 1/R at the third. An absolute bound on the
// determinant (a length to the fourth) refused 1e-8 in metres only.
TEST(PrincipalCurvatures, SingularFirstFormAlikeInEveryPlacement) {
    kx_SetCallbacksEnabled(1);
    kx_AccessInit(nullptr);
    const double R = 2.0, h = std::sqrt(0.5);
    const double mr[3] = {R, R, 0}, mz[3] = {0, R, R}, mw[3] = {1, h, 1};
    const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1};
    for (const kxtest::Placement &pl : kxtest::placements()) {
        SCOPED_TRACE(pl.name);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kxtest::SurfaceBuilder sb(m);
        kxtest::Net pts;
        std::vector<double> w;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const double q[3] = {mr[j] * rc[i], mr[j] * rs[i], mz[j]};
                double p[3];
                kxtest::placePoint(pl, q, p);
                pts.push_back({p[0], p[1], p[2]});
                w.push_back(mw[j] * rw[i]);
            }
        kx_OBJ sphere = sb.nurbsurf(pts, w, 3, 2, 2, nullptr, nullptr, 16);
        NURBSurface form;
        kx_InitializeNURBSurface(&form);
        ASSERT_EQ(kx_IsSurfNURBExact(sphere, -1.0, &form), 1);
        s_Array U, V, D;
        for (s_Array *a : {&U, &V, &D})
            kx_InitializeArray(a, 1);
        kx_Redim(&U, 1, 0, 0);
        kx_Redim(&V, 1, 0, 0);
        kx_Redim(&D, 4, 0, 0, 0, 0, 0, 5, 1, 3);
        for (double below : {0.0, 1e-8, 1e-3}) {
            SCOPED_TRACE(below);
            kx::A1(&U, 0) = 0.4;
            kx::A1(&V, 0) = 1.0 - below;
            ASSERT_EQ(kx_NURBSurfEval(&form, &U, &V, 2, &D, nullptr, nullptr), 0);
            const double *d = static_cast<const double *>(D.data);
            const double *ru = d + 3, *rv = d + 6, *ruu = d + 9, *ruv = d + 12, *rvv = d + 15;
            double n[3] = {ru[1] * rv[2] - ru[2] * rv[1], ru[2] * rv[0] - ru[0] * rv[2],
                           ru[0] * rv[1] - ru[1] * rv[0]};
            double nrm = 0;
            if (kx_Normalize3(n, &nrm) != 0) n[0] = n[1] = n[2] = 0;
            double I[4], II[4], k[2] = {7, 7}, ang[2];
            int two = -1;
            kx_FundamentalForms(ru, rv, n, ruu, ruv, rvv, I, II);
            double nu[3], nv[3];
            if (below < 1e-6) {
                EXPECT_EQ(kx_PrincipalCurvatures(I, II, k, ang, &two), 0);
                EXPECT_EQ(kx_DerivsOfUnitNormal(ru, rv, I, II, nu, nv), 0);
            } else {
                ASSERT_EQ(kx_PrincipalCurvatures(I, II, k, ang, &two), 1);
                EXPECT_NEAR(std::fabs(k[0]) * R * pl.scale, 1.0, 1e-6);
                EXPECT_NEAR(std::fabs(k[1]) * R * pl.scale, 1.0, 1e-6);
                EXPECT_EQ(kx_DerivsOfUnitNormal(ru, rv, I, II, nu, nv), 1);
            }
        }
        for (s_Array *a : {&U, &V, &D})
            kx_Redim(a, 0);
        kx_DeallocateNURBSurface(&form);
        kx_DestroyModel(m);
    }
    kx_AccessDone();
}

// The normal curvature from the point table at the pole of the sphere and
// 1e-8 below it has no normal to work with (0), and 0.1 below it is 1/R to
// the table's accuracy, in every placement. The table's tangent along the
// parallel there is rounding, and the normal made from it gave curvatures of
// 1e12 / R and more (rounding of the normal) at the pole, 4e4 / R below it.
TEST(PrincipalCurvatures, NormalCurvatureFromTheTableAtAPole) {
    kx_SetCallbacksEnabled(1);
    kx_AccessInit(nullptr);
    const double R = 2.0, h = std::sqrt(0.5);
    const double mr[3] = {R, R, 0}, mz[3] = {0, R, R}, mw[3] = {1, h, 1};
    const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1};
    for (const kxtest::Placement &pl : kxtest::placements()) {
        SCOPED_TRACE(pl.name);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kxtest::SurfaceBuilder sb(m);
        kxtest::Net pts;
        std::vector<double> w;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const double q[3] = {mr[j] * rc[i], mr[j] * rs[i], mz[j]};
                double p[3];
                kxtest::placePoint(pl, q, p);
                pts.push_back({p[0], p[1], p[2]});
                w.push_back(mw[j] * rw[i]);
            }
        kx_OBJ sphere = sb.nurbsurf(pts, w, 3, 2, 2, nullptr, nullptr, 16);
        int nu = 0, nv = 0;
        const s_Array *g = kx_GetSurfaceTable(sphere, &nu, &nv);
        ASSERT_NE(g, nullptr);
        const double x[3] = {1, 0, 0}, down[3] = {0, 0, -1};
        double dx[3], dd[3];
        kxtest::placeDirection(pl, x, dx);
        kxtest::placeDirection(pl, down, dd);
        const double d[4] = {0, dx[0], dx[1], dx[2]}, ref[4] = {0, dd[0], dd[1], dd[2]};
        for (double v : {1.0, 1.0 - 1e-8, 0.9}) {
            SCOPED_TRACE(v);
            const double at[3] = {0, 0.4, v};
            double k = -7;
            if (v > 0.99) {
                EXPECT_EQ(kx_NormalCurvatureInDirection(g, at, d, ref, &k), 0);
            } else {
                ASSERT_EQ(kx_NormalCurvatureInDirection(g, at, d, ref, &k), 1);
                EXPECT_NEAR(k * R * pl.scale, 1.0, 0.02);
            }
        }
        kx_DestroyModel(m);
    }
    kx_AccessDone();
}

// Principal curvatures and the Weingarten map from exact derivatives, on
// fixtures where the forms are not diagonal or one principal direction is a
// parameter direction: the saddle z = c x y (K = -c^2/W^4, H = -c^3 x y/W^3,
// W^2 = 1 + c^2 (x^2 + y^2)), a cylinder of radius R about z and a torus.
// Each angle (from the v direction towards u) must carry its curvature.
TEST(PrincipalCurvatures, SaddleCylinderAndTorusAgainstClosedForms) {
    struct Case {
        const char *what;
        double ru[3], rv[3], ruu[3], ruv[3], rvv[3];
        double k0, k1;
    };
    const double c = 1.5, x = 0.3, y = -0.5, W = std::sqrt(1 + c * c * (x * x + y * y));
    const double Ks = -c * c / std::pow(W, 4), Hs = -c * c * c * x * y / std::pow(W, 3);
    const double Rc = 2.0, th = 0.7;      // cylinder (R cos u, R sin u, v) at u = th
    const double Rt = 3, a = 1, ph = 0.6; // torus ((Rt + a cos v) cos u, ..., a sin v) at u = 0.4, v = ph
    const double cu = std::cos(0.4), su = std::sin(0.4), cv = std::cos(ph), sv = std::sin(ph),
                 rho = Rt + a * cv;
    const Case cases[] = {
        {"saddle",
         {1, 0, c * y},
         {0, 1, c * x},
         {0, 0, 0},
         {0, 0, c},
         {0, 0, 0},
         Hs - std::sqrt(Hs * Hs - Ks),
         Hs + std::sqrt(Hs * Hs - Ks)},
        // The normal r_u x r_v points outwards: the round direction is -1/R.
        {"cylinder",
         {-Rc * std::sin(th), Rc * std::cos(th), 0},
         {0, 0, 1},
         {-Rc * std::cos(th), -Rc * std::sin(th), 0},
         {0, 0, 0},
         {0, 0, 0},
         -1 / Rc,
         0},
        // r_u x r_v points outwards on the torus too.
        {"torus",
         {-rho * su, rho * cu, 0},
         {-a * sv * cu, -a * sv * su, a * cv},
         {-rho * cu, -rho * su, 0},
         {a * sv * su, -a * sv * cu, 0},
         {-a * cv * cu, -a * cv * su, -a * sv},
         -1 / a,
         -cv / rho},
        // The paraboloid z = (x^2 + 0.6 x y + 2 y^2)/2 at its vertex, on the
        // skew parameters x = u + 0.5 v, y = v (F and N both non-zero): the
        // curvatures are the eigenvalues (3 -+ sqrt 1.36)/2 of its Hessian.
        {"skew paraboloid",
         {1, 0, 0},
         {0.5, 1, 0},
         {0, 0, 1},
         {0, 0, 0.8},
         {0, 0, 2.55},
         (3 - std::sqrt(1.36)) / 2,
         (3 + std::sqrt(1.36)) / 2},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        double n[3] = {t.ru[1] * t.rv[2] - t.ru[2] * t.rv[1], t.ru[2] * t.rv[0] - t.ru[0] * t.rv[2],
                       t.ru[0] * t.rv[1] - t.ru[1] * t.rv[0]},
               len = 0;
        kx_Normalize3(n, &len);
        double I[4], II[4], k[2], ang[2];
        int two = -1;
        kx_FundamentalForms(t.ru, t.rv, n, t.ruu, t.ruv, t.rvv, I, II);
        ASSERT_EQ(kx_PrincipalCurvatures(I, II, k, ang, &two), 1);
        EXPECT_EQ(two, 1);
        EXPECT_NEAR(k[0], t.k0, 1e-12);
        EXPECT_NEAR(k[1], t.k1, 1e-12);
        for (int i = 0; i < 2; ++i) {
            const double du = std::sin(ang[i]), dv = std::cos(ang[i]);
            EXPECT_NEAR((II[1] * du * du + 2 * II[2] * du * dv + II[3] * dv * dv) /
                            (I[1] * du * du + 2 * I[2] * du * dv + I[3] * dv * dv),
                        k[i], 1e-12)
                << i;
        }
        // Weingarten: n_u and n_v against the differences of the exact unit
        // normal of the second-order Taylor patch (exact to O(h^2)).
        double nu[3], nv[3];
        ASSERT_EQ(kx_DerivsOfUnitNormal(t.ru, t.rv, I, II, nu, nv), 1);
        auto normalAt = [&](double du, double dv, double out[3]) {
            double a3[3], b3[3];
            for (int q = 0; q < 3; ++q) {
                a3[q] = t.ru[q] + du * t.ruu[q] + dv * t.ruv[q];
                b3[q] = t.rv[q] + du * t.ruv[q] + dv * t.rvv[q];
            }
            out[0] = a3[1] * b3[2] - a3[2] * b3[1];
            out[1] = a3[2] * b3[0] - a3[0] * b3[2];
            out[2] = a3[0] * b3[1] - a3[1] * b3[0];
            double l = 0;
            kx_Normalize3(out, &l);
        };
        const double h = 1e-5;
        double up[3], um[3], vp[3], vm[3];
        normalAt(h, 0, up);
        normalAt(-h, 0, um);
        normalAt(0, h, vp);
        normalAt(0, -h, vm);
        for (int q = 0; q < 3; ++q) {
            EXPECT_NEAR(nu[q], (up[q] - um[q]) / (2 * h), 1e-8) << q;
            EXPECT_NEAR(nv[q], (vp[q] - vm[q]) / (2 * h), 1e-8) << q;
        }
    }
}

// The angle of each principal direction, from the v direction towards u, is
// taken from the first row of (S - k) with its own sign: tilted forms where
// the second row is the longer one, and a surface of revolution where the
// first row vanishes for the u direction.
TEST(PrincipalCurvatures, DirectionAnglesKeepTheFirstRowsSign) {
    struct Case {
        double E, F, G, L, M, N;
        double angle[2]; // closed form; NAN: from the first row
    } cases[] = {
        {2, 0.3, 1, -0.2, 0.7, 0.9, {NAN, NAN}},
        {1, 0.2, 2, 0.5, 0.3, -0.4, {NAN, NAN}},
        {1.0, 0.1, 1.5, 0.3, -0.8, 0.2, {NAN, NAN}},
        {1, 0, 4, 2, 0, 1, {0.0, -kx_PI / 2}}, // k = N/G along v, k = L/E along u
    };
    for (const Case &c : cases) {
        const double I[4] = {0, c.E, c.F, c.G}, II[4] = {0, c.L, c.M, c.N};
        double k[2], ang[2];
        int two = 0;
        ASSERT_EQ(kx_PrincipalCurvatures(I, II, k, ang, &two), 1);
        ASSERT_EQ(two, 1);
        const double det = c.E * c.G - c.F * c.F;
        for (int i = 0; i < 2; ++i) {
            const double want = std::isnan(c.angle[i]) ? std::atan2(-(c.M * c.G - c.F * c.N),
                                                                    (c.L * c.G - c.F * c.M) - k[i] * det)
                                                       : c.angle[i];
            EXPECT_NEAR(ang[i], want, 1e-12) << c.E << " " << i;
            // The direction is principal: its normal curvature is k.
            const double du = std::sin(ang[i]), dv = std::cos(ang[i]);
            EXPECT_NEAR((c.L * du * du + 2 * c.M * du * dv + c.N * dv * dv) /
                            (c.E * du * du + 2 * c.F * du * dv + c.G * dv * dv),
                        k[i], 1e-12);
        }
    }
}

} // namespace

namespace {

// The point-grid helpers through the C interface: second derivatives and
// forms of the sphere (every normal curvature 1/R), Euler's normal
// curvature of a cylinder, extrapolated derivatives of a plane outside its
// square, table normals and the edge nudge.
TEST_F(SurfaceGeometry, PointGridHelpers) {
    int nu = 0, nv = 0;
    const s_Array *g = kx_GetSurfaceTable(sphere, &nu, &nv);
    ASSERT_NE(g, nullptr);
    const double node[3] = {0, 8.0 / nu, 16.0 / nv};
    double p[4], ru[4], rv[4], ruu[4], ruv[4], rvv[4], n[4] = {0, 0, 0, 0}, I[4], II[4];
    kx_GridPtLevel2(g, node, p, ru, rv, ruu, ruv, rvv);
    EXPECT_NEAR(std::hypot(p[1], p[2], p[3]), R, 1e-12); // a node of the table lies on the sphere
    n[1] = ru[2] * rv[3] - ru[3] * rv[2];
    n[2] = ru[3] * rv[1] - ru[1] * rv[3];
    n[3] = ru[1] * rv[2] - ru[2] * rv[1];
    const double len = std::hypot(n[1], n[2], n[3]);
    for (int c = 1; c <= 3; ++c)
        n[c] /= len;
    kx_FundamentalFormsFromDerivs(ru, rv, n, ruu, ruv, rvv, I, II);
    EXPECT_NEAR(I[1], ru[1] * ru[1] + ru[2] * ru[2] + ru[3] * ru[3], 1e-12);
    // II = -I / R for the outward normal, to the differences' accuracy.
    const double sign = (n[1] * p[1] + n[2] * p[2] + n[3] * p[3]) > 0 ? -1.0 : 1.0;
    EXPECT_NEAR(sign * II[1] * R / I[1], 1.0, 2e-3);
    EXPECT_NEAR(sign * II[3] * R / I[3], 1.0, 2e-3);
    EXPECT_NEAR(II[2] * R, sign * I[2], 2e-3 * std::sqrt(I[1] * I[3]));

    // Cylinder of radius R about z: kappa = sin^2(theta) / R for a direction
    // at theta to the axis, positive towards the axis.
    kx_OBJ cyl = sb->cylinderQuarter(R, 3, 16);
    const s_Array *cg = kx_GetSurfaceTable(cyl, &nu, &nv);
    ASSERT_NE(cg, nullptr);
    const double at[3] = {0, 0.5, 0.5}; // the point (R, R, 3/2)/sqrt 2 in x, y
    const double radial[3] = {std::sqrt(0.5), std::sqrt(0.5), 0}, around[3] = {-radial[1], radial[0], 0};
    const double inward[4] = {0, -radial[0], -radial[1], 0};
    for (double deg : {0.0, 30.0, 60.0, 90.0}) {
        const double th = deg * M_PI / 180;
        const double d[4] = {0, std::sin(th) * around[0], std::sin(th) * around[1], std::cos(th)};
        double k = -1;
        ASSERT_EQ(kx_NormalCurvatureInDirection(cg, at, d, inward, &k), 1) << deg;
        // Central differences on a grid of 16 intervals: 0.3% of the curvature.
        EXPECT_NEAR(k, std::sin(th) * std::sin(th) / R, 3e-3 / R) << deg;
    }
    const double nowhere[4] = {0, 0, 0, 0};
    double k = 0;
    EXPECT_EQ(kx_NormalCurvatureInDirection(cg, at, nowhere, inward, &k), 0); // no direction in the plane
    // A direction along the normal, exactly and up to rounding, and one
    // nearly along it, each given as a vector of 1 and of 1000 (a chord in
    // metres and in millimetres): the verdict does not follow the vector's
    // length, and where there is one the curvature is the closed form's.
    for (const double e : {0.0, 1e-16, 1e-7, 1e-2}) {
        int verdict[2] = {-1, -1};
        for (int s = 0; s < 2; ++s) {
            const double len = s == 0 ? 1.0 : 1000.0, c = 1 / std::sqrt(1 + e * e);
            const double d[4] = {0, len * c * (radial[0] + e * around[0]), len * c * (radial[1] + e * around[1]), 0};
            double ke = -1;
            verdict[s] = kx_NormalCurvatureInDirection(cg, at, d, inward, &ke);
            if (verdict[s] == 1) EXPECT_NEAR(ke, 1 / R, 3e-3 / R) << e; // along the circle, whatever the rest
        }
        EXPECT_EQ(verdict[0], verdict[1]) << e;
        EXPECT_EQ(verdict[0], e < 1e-6 ? 0 : 1) << e;
    }

    // Outside its square the plane (0, 0, 0.5) + (2u, 3v, 0) is evaluated
    // exactly: straight on, no second derivatives.
    const s_Array *pg = kx_GetSurfaceTable(plane, &nu, &nv);
    const double out[3] = {0, 1.2, -0.3};
    ASSERT_EQ(kx_SurfacePtLevel2FromTable(plane, pg, out, p, ru, rv, ruu, ruv, rvv), 1);
    const double want[5][3] = {{2.4, -0.9, 0.5}, {2, 0, 0}, {0, 3, 0}, {0, 0, 0}, {0, 0, 0}};
    const double *got[5] = {p, ru, rv, ruu, rvv};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[r][c + 1], want[r][c], 1e-6) << r << " " << c;

    // Table normals of the sphere are radial; the point comes with them.
    for (const auto &uv : kUV) {
        double q[3], m[3];
        ASSERT_EQ(kx_SurfaceNormalFromHermiteTable(sphere, uv, q, m), 0) << uv[0] << " " << uv[1];
        EXPECT_NEAR(std::hypot(q[0], q[1], q[2]), R, 1e-5);
        EXPECT_NEAR(std::fabs(m[0] * q[0] + m[1] * q[1] + m[2] * q[2]) / R, 1.0, 1e-5);
    }

    // The nudge: a short tangent moves its own parameter off 0 or 1;
    // parallel tangents move both; a parameter inside stays.
    struct Nudge {
        double ru[3], rv[3], uv[2], want[2];
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 0.5}, {0.001, 0.5}},
        {{1, 0, 0}, {0, 0, 1e-9}, {0.3, 1}, {0.3, 0.999}},
        {{1, 0, 0}, {2, 0, 0}, {1, 0}, {0.999, 0.001}},
        {{0, 0, 0}, {0, 0, 0}, {0.5, 0}, {0.5, 0.001}},
        {{1, 0, 0}, {1e-9, 0, 0}, {0.4, 0.6}, {0.4, 0.6}},
        // A tangent exactly as long as the threshold is not short.
        {{1e-6, 0, 0}, {0, 0, 1e-9}, {0, 0}, {0, 0.001}},
        {{0, 1e-9, 0}, {0, 0, 1e-6}, {0, 0}, {0.001, 0}},
    };
    for (Nudge &c : cases) {
        kx_NudgeOffDegenerateEdge(1e-6, c.ru, c.rv, c.uv);
        EXPECT_DOUBLE_EQ(c.uv[0], c.want[0]);
        EXPECT_DOUBLE_EQ(c.uv[1], c.want[1]);
    }
}

} // namespace

// A DegenSurf running its curve along v has no u tangent anywhere, and one
// on a point no tangent at all: the normal query answers with the
// degenerate code everywhere on the square, where the rounding noise of
// the table's twist gave a "normal" found before.
TEST(DegenerateNormals, ASurfaceCollapsedOntoACurveHasNoNormal) {
    kxtest::SweepModelsScope scope;
    kx_MODEL m = kxtest::loadSweepModel(std::string(KX_TEST_DATA_DIR) + "/models/sweep/blends.vz2");
    ASSERT_NE(m, nullptr);
    for (const char *name : {"DS", "DP"}) {
        kx_OBJ o = nullptr;
        for (kx_OBJ x = kx_GetModelFirstObj(m); x; x = kx_GetObjectNextObj(x))
            if (std::string(kx_GetObjectName(x)) == name) o = x;
        ASSERT_NE(o, nullptr);
        for (double u : {0.0, 0.3, 0.51, 1.0})
            for (double v : {0.0, 0.4, 0.77, 1.0}) {
                const double uv[2] = {u, v};
                double p[3], n[3] = {9, 9, 9};
                EXPECT_EQ(kx_SurfaceNormal(o, uv, p, n), 2) << name << " at (" << u << ", " << v << ")";
            }
    }
    kx_DestroyModel(m);
}

// A closed surface of revolution, evaluated through its tables: a point on
// its seam, or a hair to either side, projects from a start on either side
// of the seam into the square on that side; from outside or on the
// cylinder to the same foot, the exact one to the tolerance. The tables
// meet at the seam with a slight crease, so from outside the foot on
// either side lies a hair beyond the seam: the iteration used to cycle
// there and fail (174) from the start v = 0. A full cylinder of radius 1,
// and one of radius 1500 mm about a tilted axis.
TEST_F(SurfaceGeometry, PointsOnAndBesideTheSeamOfAClosedSurfaceProjectFromEitherSide) {
    auto pt = [&](const std::array<double, 3> &p) {
        return kxtest::point(model, sb->name("Q").c_str(), p[0], p[1], p[2]);
    };
    auto line = [&](kx_OBJ a, kx_OBJ b) {
        return kxtest::build(model, sb->name("L").c_str(), "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    };
    using V = std::array<double, 3>;
    const double r5 = std::sqrt(5.0);
    const struct {
        const char *what;
        V base, axis, e1; // the axis from base along axis (its length), the seam at base + R e1
        double R;
    } cylinders[] = {{"unit cylinder", {0, 0, 0}, {0, 0, 2}, {1, 0, 0}, 1.0},
                     {"tilted, in mm", {100, -200, 50}, {2000, 4000, 4000}, {2 / r5, -1 / r5, 0}, 1500.0}};
    for (const auto &c : cylinders) {
        SCOPED_TRACE(c.what);
        const double L = std::hypot(c.axis[0], c.axis[1], c.axis[2]);
        const V a{c.axis[0] / L, c.axis[1] / L, c.axis[2] / L};
        const V e2{a[1] * c.e1[2] - a[2] * c.e1[1], a[2] * c.e1[0] - a[0] * c.e1[2],
                   a[0] * c.e1[1] - a[1] * c.e1[0]};
        auto at = [&](double s, double f, double off) {
            V p;
            for (int k = 0; k < 3; ++k)
                p[size_t(k)] = c.base[size_t(k)] + s * c.axis[size_t(k)] + f * c.R * c.e1[size_t(k)] +
                               off * e2[size_t(k)];
            return p;
        };
        kx_OBJ gen = line(pt(at(0, 1, 0)), pt(at(1, 1, 0)));
        kx_OBJ ax = line(pt(at(0, 0, 0)), pt(at(1, 0, 0)));
        kx_OBJ cyl = kxtest::build(model, sb->name("Cyl").c_str(), "RevSurf",
                                   {kx_DEFAULTOBJECT, gen, ax, 0.0, 360.0}, {32, 1, 32, 1, 0});
        ASSERT_NE(cyl, nullptr);
        const double hair = 1e-9 * c.R, tol = 1e-9 * c.R;
        for (double s : {0.5, 0.37})         // on a table row and between rows
            for (double f : {2.0, 1.0, 0.5}) // outside, on and inside the cylinder
                for (double off : {0.0, hair, -hair}) {
                    const V P = at(s, f, off);
                    // The exact foot: on the cylinder, radially from the axis.
                    const V F = at(s, 1, off / f);
                    V feet[2];
                    for (int side = 0; side < 2; ++side) {
                        SCOPED_TRACE(testing::Message() << "s " << s << ", radius " << f << " R, " << off
                                                        << " beside, from v = " << side);
                        double uv[2] = {0.5, double(side)}, S[3];
                        ASSERT_EQ(kx_PrjPtOnSf(cyl, P.data(), tol, uv), 0);
                        // In the square, on the side it started from.
                        EXPECT_GE(uv[1], side == 0 ? 0.0 : 0.999);
                        EXPECT_LE(uv[1], side == 0 ? 0.001 : 1.0);
                        ASSERT_EQ(kx_SurfacePt(cyl, uv, S), 1);
                        feet[side] = {S[0], S[1], S[2]};
                        // Outside or on the cylinder, the foot to the
                        // tolerance; inside, the tables' crease puts a foot
                        // on either side of the seam, off the exact one by
                        // the tables' derivatives (as at any table row).
                        EXPECT_LT(std::hypot(S[0] - F[0], S[1] - F[1], S[2] - F[2]),
                                  f < 1 ? 1e-4 * c.R : 2 * tol);
                    }
                    if (f >= 1)
                        EXPECT_LT(std::hypot(feet[0][0] - feet[1][0], feet[0][1] - feet[1][1],
                                             feet[0][2] - feet[1][2]),
                                  2 * tol)
                            << "s " << s << ", radius " << f << " R, " << off << " beside";
                }
    }
}

namespace {

// A start across a closed cylinder from the point (the middle of the
// parameter square, where the seam is): there the point lies along the
// normal too, at its greatest distance. The projection is the nearest foot,
// on the seam, not the far side; from outside, on and inside, upright in
// metres and tilted in millimetres.
TEST_F(SurfaceGeometry, AStartAcrossAClosedSurfaceFindsTheNearFoot) {
    using V = std::array<double, 3>;
    const double r5 = std::sqrt(5.0);
    const struct {
        const char *what;
        V base, axis, e1;
        double R;
    } cylinders[] = {{"unit cylinder", {0, 0, 0}, {0, 0, 2}, {1, 0, 0}, 1.0},
                     {"tilted, in mm", {100, -200, 50}, {2000, 4000, 4000}, {2 / r5, -1 / r5, 0}, 1500.0}};
    for (const auto &c : cylinders) {
        SCOPED_TRACE(c.what);
        auto at = [&](double s, double f) {
            V p;
            for (int k = 0; k < 3; ++k)
                p[size_t(k)] = c.base[size_t(k)] + s * c.axis[size_t(k)] + f * c.R * c.e1[size_t(k)];
            return p;
        };
        auto pt = [&](const V &p) { return kxtest::point(model, sb->name("Q").c_str(), p[0], p[1], p[2]); };
        auto line = [&](const V &a, const V &b) {
            return kxtest::build(model, sb->name("L").c_str(), "Line", {kx_DEFAULTOBJECT, pt(a), pt(b)},
                                 {8, 1});
        };
        kx_OBJ cyl =
            kxtest::build(model, sb->name("Cyl").c_str(), "RevSurf",
                          {kx_DEFAULTOBJECT, line(at(0, 1), at(1, 1)), line(at(0, 0), at(1, 0)), 0.0, 360.0},
                          {32, 1, 32, 1, 0});
        ASSERT_NE(cyl, nullptr);
        for (double f : {2.0, 1.0, 0.5}) {
            SCOPED_TRACE(f);
            const V P = at(0.4, f), F = at(0.4, 1);
            double uv[2] = {0.5, 0.5}, S[3];
            ASSERT_EQ(kx_PrjPtOnSf(cyl, P.data(), 1e-9 * c.R, uv), 0);
            ASSERT_EQ(kx_SurfacePt(cyl, uv, S), 1);
            EXPECT_LT(std::hypot(S[0] - F[0], S[1] - F[1], S[2] - F[2]), 1e-4 * c.R) << uv[0] << " " << uv[1];
        }
    }
}

} // namespace
