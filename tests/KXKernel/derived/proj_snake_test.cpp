// Projected snakes on an exact cylinder: along the host's normal the snake
// lies on the surface at the closest point of its source; central
// projection from a point; derivatives; a flat host projected in closed
// form; errors, and a snake whose table cannot be made reports failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "derived/derived_support.h"
#include "kxkernel/derived.h"
#include "support/degenerate_frames.h"
#include "support/surface_builders.h"

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

class ProjSnakeTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        cyl = sb->cylinderQuarter(R, 3, 16);
        kx_OBJ a = point(model, "A", 3, 0.5, 0.5), b = point(model, "B", 0.5, 3, 2.5);
        line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    }
    V3 surfaceAt(double u, double v) {
        const std::vector<double> g = kxtest::surfaceGrid(cyl, {u}, {v});
        return {g[0], g[1], g[2]};
    }
    // Snake table rows (u, v, u', v') at t = i/n.
    std::vector<std::array<double, 4>> rows(kx_OBJ s) {
        int n = 0;
        const s_Array *t = kx_GetSnakeTable(s, &n);
        std::vector<std::array<double, 4>> r;
        if (t)
            for (int i = 0; i <= n; ++i)
                r.push_back({kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2), kx::A3(t, i, 1, 1), kx::A3(t, i, 1, 2)});
        return r;
    }
    // The evaluator's rows (u, v, u', v') at ts, outside table building.
    struct Eval {
        int ok = 0;
        std::vector<std::array<double, 4>> r;
    };
    Eval evalAt(kx_OBJ s, const std::vector<double> &ts) {
        kx::ScopedArray t(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
        const int n = int(ts.size());
        kx_Redim(&t, 1, 0, n - 1);
        for (int i = 0; i < n; ++i)
            kx::A1(&t, i) = ts[size_t(i)];
        kx_Redim(&out, 3, 0, n - 1, 0, 1, 1, 2);
        kx_OBJ host = nullptr;
        Eval e;
        e.ok = kx_EvalProjSnake(s, &t, 1, &host, &out);
        for (int i = 0; i < n && e.ok; ++i)
            e.r.push_back(
                {kx::A3(&out, i, 0, 1), kx::A3(&out, i, 0, 2), kx::A3(&out, i, 1, 1), kx::A3(&out, i, 1, 2)});
        return e;
    }
    const double R = 2;
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    kx_OBJ cyl = nullptr, line = nullptr;
};

TEST_F(ProjSnakeTest, AlongTheNormalTheSnakeIsTheClosestPoint) {
    kx_OBJ s = build(model, "S", "ProjSnake", {kx_DEFAULTOBJECT, line, cyl, cyl}, {8, 1});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(dtest::tableError(s), 0);
    const auto r = rows(s);
    ASSERT_EQ(r.size(), 9u);
    for (size_t i = 0; i < r.size(); ++i) {
        const double t = double(i) / 8;
        const V3 P{3 - 2.5 * t, 0.5 + 2.5 * t, 0.5 + 2 * t};
        const V3 S = surfaceAt(r[i][0], r[i][1]);
        EXPECT_NEAR(std::hypot(S.x, S.y), R, 1e-9); // on the surface
        const double h = std::hypot(P.x, P.y);
        // Within the projection's tolerance, 1e-6 of the curve's and host's extent.
        dtest::expectNear(S, {R * P.x / h, R * P.y / h, P.z}, 5e-6);
    }
    // The derivative row against differences of the table.
    for (size_t i = 2; i + 2 < r.size(); ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(r[i][2 + c], (r[i + 1][c] - r[i - 1][c]) * 4, 0.02 * (1 + std::fabs(r[i][2 + c])));
}

// The derivative rows on a coarse host (4 divisions a quarter turn, where the
// point table's chords lie 2% of the radius inside the arc): the tangent
// S_u u' + S_v v' of the surface at each row is the derivative of the
// radial foot R (x, y) / |(x, y)|, z of the source line. The table's own
// point and tangents put it 5% off; its second derivatives, which only
// weigh with the source's distance from the host, leave under 1%.
TEST_F(ProjSnakeTest, DerivativesFollowTheSurfaceNotItsTable) {
    kx_OBJ coarse = sb->cylinderQuarter(R, 3, 4);
    const V3 A{2.2, 0.3, 0.5}, B{0.3, 2.2, 2.5};
    kx_OBJ source = build(
        model, "Near", "Line",
        {kx_DEFAULTOBJECT, point(model, "NA", A.x, A.y, A.z), point(model, "NB", B.x, B.y, B.z)}, {8, 1});
    kx_OBJ s = build(model, "SC", "ProjSnake", {kx_DEFAULTOBJECT, source, coarse, coarse}, {8, 1});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(dtest::tableError(s), 0);
    const auto r = rows(s);
    ASSERT_EQ(r.size(), 9u);
    const V3 D = B - A;
    for (size_t i = 0; i < r.size(); ++i) {
        const double t = double(i) / 8;
        const V3 P{A.x + t * D.x, A.y + t * D.y, A.z + t * D.z};
        const double h = std::hypot(P.x, P.y), pd = P.x * D.x + P.y * D.y;
        const V3 want{R * (D.x / h - P.x * pd / (h * h * h)), R * (D.y / h - P.y * pd / (h * h * h)), D.z};
        const double uv[2] = {r[i][0], r[i][1]};
        double S[3], Su[3], Sv[3];
        ASSERT_EQ(kx_SurfacePtLevel1(coarse, uv, S, Su, Sv), 1);
        const V3 got{Su[0] * r[i][2] + Sv[0] * r[i][3], Su[1] * r[i][2] + Sv[1] * r[i][3],
                     Su[2] * r[i][2] + Sv[2] * r[i][3]};
        SCOPED_TRACE(i);
        dtest::expectNear(got, want, 2e-2 * std::hypot(want.x, want.y, want.z));
    }
}

TEST_F(ProjSnakeTest, CentralProjectionFromAPoint) {
    kx_OBJ O = point(model, "O", 0, 0, 1.5);
    kx_OBJ s = build(model, "S", "ProjSnake", {kx_DEFAULTOBJECT, line, cyl, O}, {8, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    const auto r = rows(s);
    for (size_t i = 0; i < r.size(); ++i) {
        const double t = double(i) / 8;
        const V3 P{3 - 2.5 * t, 0.5 + 2.5 * t, 0.5 + 2 * t};
        const V3 S = surfaceAt(r[i][0], r[i][1]);
        // On the ray from O through P, at radius R.
        const double f = R / std::hypot(P.x, P.y);
        // Within the intersection's tolerance (1e-6 of the model's extent).
        dtest::expectNear(S, V3{0, 0, 1.5} + (f * (P - V3{0, 0, 1.5})), 1e-5);
    }
}

TEST_F(ProjSnakeTest, FlatHostProjectsExactly) {
    // The square [-1, 3] x [-1, 3] at z = 0: (u, v) = ((x + 1) / 4, (y + 1) / 4)
    // of the projected point.
    kx_OBJ flat = sb->plane(-1, -1, 4, 4, 0);
    kx_OBJ a = point(model, "FA", 0, 0, 1), b = point(model, "FB", 2, 1, 2);
    kx_OBJ src = build(model, "Src", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    kx_OBJ O = point(model, "FO", 0.5, 0.5, 3);
    struct Case {
        const char *what;
        kx_OBJ target;
    } cases[] = {{"along a plane's normal", build(model, "Z", "ZPlane", {5.0})},
                 {"along the host's normal", flat},
                 {"from a point", O}};
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ s = build(model, ("F" + std::to_string(k++)).c_str(), "ProjSnake",
                         {kx_DEFAULTOBJECT, src, flat, c.target}, {8, 1});
        ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
        const auto r = rows(s);
        ASSERT_EQ(r.size(), 9u);
        for (size_t i = 0; i < r.size(); ++i) {
            const double t = double(i) / 8;
            V3 P{2 * t, t, 1 + t}, dP{2, 1, 1};
            if (c.target == O) {
                // Along O -> P down to z = 0.
                const V3 Ov{0.5, 0.5, 3};
                const double f = 3 / (3 - P.z);
                dP = (f * dP) + ((3 / ((3 - P.z) * (3 - P.z))) * (P - Ov));
                P = Ov + (f * (P - Ov));
            }
            EXPECT_NEAR(r[i][0], (P.x + 1) / 4, 1e-12) << i;
            EXPECT_NEAR(r[i][1], (P.y + 1) / 4, 1e-12) << i;
            EXPECT_NEAR(r[i][2], dP.x / 4, 1e-9) << i;
            EXPECT_NEAR(r[i][3], dP.y / 4, 1e-9) << i;
        }
    }
    // A projection along the host's plane never meets it.
    kx_OBJ s = build(model, "Parallel", "ProjSnake",
                     {kx_DEFAULTOBJECT, src, flat, build(model, "X", "XPlane", {0.0})}, {8, 1});
    EXPECT_EQ(dtest::tableError(s), KX_ERR_PROJECTION_SINGULAR);
    ASSERT_NE(kx_GetObjectErrorDetails(s), nullptr);
    EXPECT_EQ(std::string(kx_GetObjectErrorDetails(s)).substr(0, 2), "1 ");
}

TEST_F(ProjSnakeTest, SnakeWithoutATableReportsFailure) {
    kx_OBJ O = point(model, "O", 0, 0, 1.5);
    kx_OBJ bad = build(model, "Bad", "BlendPoint", {O, 1.0, O, -1.0}, {2}, {2});
    kx_OBJ broken = build(model, "Broken", "Line", {kx_DEFAULTOBJECT, bad, O}, {8, 1});
    kx_OBJ s = build(model, "S", "ProjSnake", {kx_DEFAULTOBJECT, broken, cyl, cyl}, {8, 1});
    ASSERT_NE(s, nullptr);
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, 1);
    kx::A1(&t, 0) = 0.25;
    kx::A1(&t, 1) = 0.75;
    kx_Redim(&out, 3, 0, 1, 0, 1, 1, 2);
    kx_OBJ host = nullptr;
    EXPECT_EQ(dtest::tableError(s), KX_ERR_SUPPORT_IN_ERROR);
    EXPECT_EQ(kx_EvalProjSnake(s, &t, 1, &host, &out), 0);
    EXPECT_EQ(kx_GetObjectError(s), KX_ERR_SUPPORT_IN_ERROR);
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
}

TEST_F(ProjSnakeTest, Errors) {
    kx_OBJ other = sb->plane(0, 0, 1, 1, 0);
    kx_OBJ O = point(model, "O", 0, 0, 1.5);
    kx_OBJ bad = build(model, "Bad", "BlendPoint", {O, 1.0, O, -1.0}, {2}, {2});
    kx_OBJ broken = build(model, "Broken", "Line", {kx_DEFAULTOBJECT, bad, O}, {8, 1});
    struct Case {
        const char *what, *type;
        std::vector<kxtest::Arg> args;
        int error;
    } cases[] = {
        {"mirror surface not the host",
         "ProjSnake",
         {kx_DEFAULTOBJECT, line, cyl, other},
         KX_ERR_PROJECTION_MIRROR_SURFACE},
        {"draft with a point target",
         "ProjSnake2",
         {kx_DEFAULTOBJECT, line, cyl, O, 5.0},
         KX_ERR_PROJSNAKE2_DRAFT_NEEDS_PLANE_MIRROR},
        {"no draft with a point target", "ProjSnake2", {kx_DEFAULTOBJECT, line, cyl, O, 0.0}, 0},
        {"curve in error", "ProjSnake", {kx_DEFAULTOBJECT, broken, cyl, cyl}, KX_ERR_SUPPORT_IN_ERROR},
        {"host of the wrong kind", "ProjSnake", {kx_DEFAULTOBJECT, line, line, cyl}, KX_ERR_PROGRAM_MATH},
        {"target line in error", "ProjSnake", {kx_DEFAULTOBJECT, line, cyl, broken}, KX_ERR_SUPPORT_IN_ERROR},
        {"source through the point target",
         "ProjSnake",
         {kx_DEFAULTOBJECT, line, cyl, point(model, "OnLine", 3, 0.5, 0.5)},
         KX_ERR_PROJECTION_FAILED},
    };
    int k = 0;
    for (const Case &c : cases) {
        kx_OBJ s = build(model, ("S" + std::to_string(k++)).c_str(), c.type, c.args, {8, 1});
        if (!s) {
            ADD_FAILURE() << c.what << " refused at construction";
            continue;
        }
        EXPECT_EQ(dtest::tableError(s), c.error) << c.what;
    }
}

// The point-by-point projection and the seeding from a table through the C
// interface: a plane target and a point target onto a flat host by Newton
// steps (no parallelogram given), the derivative rows, a surface target
// that is not the host, and linear seeding with the row index held within
// -1..n.
TEST_F(ProjSnakeTest, PointsAndSeedsThroughTheInterface) {
    kx_OBJ flat = sb->plane(-1, -1, 4, 4, 0);
    kx_OBJ a = point(model, "FA", 0, 0, 1), b = point(model, "FB", 2, 1, 2);
    kx_OBJ src = build(model, "Src", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    kx_OBJ zp = build(model, "Z", "ZPlane", {5.0}), O = point(model, "FO", 0.5, 0.5, 3);
    kx_OBJ s = build(model, "S", "ProjSnake", {kx_DEFAULTOBJECT, src, flat, zp}, {8, 1});
    ASSERT_EQ(dtest::tableError(s), 0);
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, 4);
    for (int i = 0; i <= 4; ++i)
        kx::A1(&t, i) = 0.1 + 0.2 * i;
    const double up[3] = {0, 0, 1}, Opt[3] = {0.5, 0.5, 3};
    struct Case {
        kx_OBJ target;
    } cases[] = {{zp}, {O}};
    for (const Case &c : cases) {
        kx_Redim(&out, 3, 0, 4, 0, 1, 1, 2);
        for (int i = 0; i <= 4; ++i)
            kx::A3(&out, i, 0, 1) = kx::A3(&out, i, 0, 2) = 0.5;
        double failT = -1;
        ASSERT_EQ(kx_ProjSnakePoints(s, src, c.target, flat, 1e-6, 0.0, Opt, nullptr, up, nullptr, 0, &t, 1,
                                     &out, &failT),
                  0);
        EXPECT_EQ(failT, 0.0);
        for (int i = 0; i <= 4; ++i) {
            const double tt = kx::A1(&t, i);
            double P[3] = {2 * tt, tt, 1 + tt}, dP[3] = {2, 1, 1};
            if (c.target == O) {
                const double f = 3 / (3 - P[2]), g = 3 / ((3 - P[2]) * (3 - P[2]));
                for (int k = 0; k < 3; ++k) {
                    dP[k] = f * dP[k] + g * (P[k] - Opt[k]);
                    P[k] = Opt[k] + f * (P[k] - Opt[k]);
                }
            }
            // Newton steps to the projection's tolerance (1e-6 of the extent).
            EXPECT_NEAR(kx::A3(&out, i, 0, 1), (P[0] + 1) / 4, 1e-7) << i;
            EXPECT_NEAR(kx::A3(&out, i, 0, 2), (P[1] + 1) / 4, 1e-7) << i;
            EXPECT_NEAR(kx::A3(&out, i, 1, 1), dP[0] / 4, 1e-5) << i;
            EXPECT_NEAR(kx::A3(&out, i, 1, 2), dP[1] / 4, 1e-5) << i;
        }
    }
    double failT = 0;
    EXPECT_EQ(kx_ProjSnakePoints(s, src, sb->plane(0, 0, 1, 1, 0), flat, 1e-6, 0.0, Opt, nullptr, up, nullptr,
                                 0, &t, 0, &out, &failT),
              KX_ERR_PROJECTION_MIRROR_SURFACE);

    int n = 0;
    const s_Array *table = kx_GetSnakeTable(s, &n);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(n, 8);
    const double ts[] = {0.3, 0.0, 1.2, -0.2};
    kx_Redim(&t, 1, 0, 3);
    for (int i = 0; i <= 3; ++i)
        kx::A1(&t, i) = ts[i];
    kx_Redim(&out, 3, 0, 3, 0, 0, 1, 2);
    kx_SeedFromSnakeTable(table, &t, &out);
    for (int i = 0; i <= 3; ++i) {
        const int j = std::clamp(int(std::floor(n * ts[i])), -1, n);
        const double f = n * ts[i] - j;
        for (int c = 1; c <= 2; ++c)
            EXPECT_NEAR(kx::A3(&out, i, 0, c),
                        (1 - f) * kx::A3(table, j, 0, c) + f * kx::A3(table, j + 1, 0, c), 1e-15)
                << ts[i];
    }
    // The table of a straight projection is linear: seeds at any t lie on it.
    EXPECT_NEAR(kx::A3(&out, 2, 0, 1), (2 * 1.2 + 1) / 4, 1e-7);
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
}

// A drafted plane projection onto a flat host tilts the direction about the
// curve's tangent: a line at height h along x lands h tan(a) aside. A
// draft needs a smooth curve and an angle without units.
TEST_F(ProjSnakeTest, DraftAngleTiltsAPlaneProjection) {
    kx_OBJ flat = sb->plane(-1, -1, 4, 4, 0);
    kx_OBJ src = build(model, "Src", "Line",
                       {kx_DEFAULTOBJECT, point(model, "DA", 0, 1, 1), point(model, "DB", 2, 1, 1)}, {8, 1});
    kx_OBJ zp = build(model, "Z", "ZPlane", {5.0});
    const double a = 30.0, off = std::tan(a * M_PI / 180);
    kx_OBJ s = build(model, "D", "ProjSnake2", {kx_DEFAULTOBJECT, src, flat, zp, a}, {8, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    const auto r = rows(s);
    ASSERT_EQ(r.size(), 9u);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_NEAR(r[i][0], (2.0 * i / 8 + 1) / 4, 1e-9) << i;
        // Tilted towards N x T (here +y): the feet lie tan(a) towards -y.
        EXPECT_NEAR(r[i][1], 0.5 - off / 4, 1e-9) << i;
        EXPECT_NEAR(r[i][2], 0.5, 1e-6) << i;
        EXPECT_NEAR(r[i][3], 0.0, 1e-6) << i;
    }
    kx_OBJ corner = build(model, "C", "BCurve",
                          {kx_DEFAULTOBJECT, point(model, "C0", 0, 0, 1), point(model, "C1", 1, 0, 1),
                           point(model, "C2", 1, 1, 1)},
                          {16, 1, 1}, {3});
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(
        dtest::tableError(build(model, "D2", "ProjSnake2", {kx_DEFAULTOBJECT, corner, flat, zp, a}, {8, 1})),
        343);
    EXPECT_EQ(dtest::tableError(
                  build(model, "D3", "ProjSnake2", {kx_DEFAULTOBJECT, corner, flat, zp, 0.0}, {8, 1})),
              0);
    kx_OBJ metres = build(model, "m", "Variable", {2.0, -10.0, 10.0});
    s_UnitDimensions len{};
    kx_MakeUnitDimension(KXUD_L, 1, &len);
    ASSERT_EQ(kx_SetRealUnitDimensions(metres, len), 0);
    EXPECT_EQ(dtest::tableError(
                  build(model, "D4", "ProjSnake2", {kx_DEFAULTOBJECT, src, flat, zp, metres}, {8, 1})),
              324);
}

// The derivative rows where the direction depends on the point or the
// tangent, or has a part along z: a tilted plane, a line, a drafted plane,
// each projecting an arc; checked against central differences of the points.
TEST_F(ProjSnakeTest, DerivativesFollowEveryKindOfDirection) {
    kx_OBJ flat = sb->plane(-4, -4, 8, 8, 0);
    kx_OBJ arc = build(model, "Arc", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "R0", 0, 0, 1), point(model, "R1", 1, 0.8, 1.2),
                        point(model, "R2", 2, 0, 1)},
                       {16, 1, 1});
    kx_OBJ tilted =
        build(model, "TP", "Plane3",
              {point(model, "T0", 0, 0, 5), point(model, "T1", 2, 0, 4), point(model, "T2", 0, 1, 5)});
    kx_OBJ axis =
        build(model, "AX", "Line",
              {kx_DEFAULTOBJECT, point(model, "X0", 0, -0.5, 3), point(model, "X1", 1, -0.5, 3)}, {8, 1});
    kx_OBJ zp = build(model, "Z", "ZPlane", {5.0});
    struct Case {
        const char *what;
        kx_OBJ snake;
    } cases[] = {
        {"tilted plane", build(model, "S1", "ProjSnake", {kx_DEFAULTOBJECT, arc, flat, tilted}, {16, 1})},
        {"line", build(model, "S2", "ProjSnake", {kx_DEFAULTOBJECT, arc, flat, axis}, {16, 1})},
        {"drafted plane", build(model, "S3", "ProjSnake2", {kx_DEFAULTOBJECT, arc, flat, zp, 30.0}, {16, 1})},
    };
    const double h = 1e-5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(dtest::tableError(c.snake), 0) << kx_GetObjectError(c.snake);
        for (double t : {0.3, 0.55, 0.8}) {
            const Eval e = evalAt(c.snake, {t - h, t, t + h});
            ASSERT_TRUE(e.ok);
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(e.r[1][2 + size_t(k)], (e.r[2][size_t(k)] - e.r[0][size_t(k)]) / (2 * h),
                            1e-5 * (1 + std::fabs(e.r[1][2 + size_t(k)])))
                    << t;
        }
    }
}

// A drafted projection of a source whose tangent is a hair off the plane's
// normal (8e-13 of 0.1 aside), which the projection direction's frame still
// takes (the hair is above the rounding of the coordinates): the
// derivative rows follow the points in metres as in millimetres. An
// absolute bound of 1e-12 on the hair gave rows of 0 in metres only.
TEST_F(ProjSnakeTest, DraftedDerivativesNearTheNormalAlikeInBothUnits) {
    int n = 0;
    for (const kxtest::Placement &pl : kxtest::placements()) {
        if (pl.oblique) continue; // off the origin the hair is below the coordinates' rounding
        SCOPED_TRACE(pl.name);
        const std::string tag = std::to_string(n++);
        auto pt = [&](const char *name, double x, double y, double z) {
            const double q[3] = {x, y, z};
            double p[3];
            kxtest::placePoint(pl, q, p);
            return point(model, (name + tag).c_str(), p[0], p[1], p[2]);
        };
        auto corner = [&](double x, double y) {
            const double q[3] = {x, y, 0};
            double p[3];
            kxtest::placePoint(pl, q, p);
            return std::vector<double>{p[0], p[1], p[2]};
        };
        kx_OBJ flat = sb->bsurf({corner(-1, -1), corner(1, -1), corner(-1, 1), corner(1, 1)}, 2, 1, 1);
        kx_OBJ target = build(model, ("TP" + tag).c_str(), "Plane3",
                              {pt("T0", 0, 0, 0.5), pt("T1", 1, 0, 0.5), pt("T2", 0, 1, 0.5)});
        kx_OBJ src = build(model, ("Src" + tag).c_str(), "Line",
                           {kx_DEFAULTOBJECT, pt("SA", 0.1, 0.1, -0.45), pt("SB", 0.1 + 8e-13, 0.1, -0.35)},
                           {8, 1});
        kx_OBJ s = build(model, ("D" + tag).c_str(), "ProjSnake2", {kx_DEFAULTOBJECT, src, flat, target, 30.0},
                         {8, 1});
        ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
        const double h = 1e-5;
        for (double t : {0.3, 0.7}) {
            const Eval e = evalAt(s, {t - h, t, t + h});
            ASSERT_TRUE(e.ok);
            for (int k = 0; k < 2; ++k) {
                const double diff = (e.r[2][size_t(k)] - e.r[0][size_t(k)]) / (2 * h);
                EXPECT_NEAR(e.r[1][2 + size_t(k)], diff, 1e-6 * (1 + std::fabs(diff))) << t << " " << k;
            }
            // The foot moves tan(30 deg) x 0.1 aside per unit t: 0.0289 of
            // the host's width of 2.
            EXPECT_NEAR(std::hypot(e.r[1][2], e.r[1][3]), 0.1 * std::tan(M_PI / 6) / 2, 1e-6);
        }
    }
}

// A point whose projection direction vanishes (the source crosses the line
// target) is filled from its neighbours: between two good points, and at
// the end of a list. The source (1 - 2t, 1 - 2t, t) or (1 - t, 1 - t, t)
// projects from the z axis onto the plane x = 2 at (2, 2, t).
// The same in every placement: exactly, a few ulps off, in an oblique
// frame, in metres and in millimetres, the point on the axis up to rounding
// has no direction (a direction of rounding once sent it anywhere).
TEST_F(ProjSnakeTest, IsolatedFailuresAreFilledFromTheirNeighbours) {
    int n = 0;
    for (const kxtest::Placement &pl : kxtest::placements()) {
        SCOPED_TRACE(pl.name);
        const std::string tag = std::to_string(n++);
        auto pt = [&](const std::string &name, V3 a) {
            const double q[3] = {a.x, a.y, a.z};
            double p[3];
            kxtest::placePoint(pl, q, p);
            return point(model, (name + tag).c_str(), p[0], p[1], p[2]);
        };
        auto at = [&](V3 a) {
            const double q[3] = {a.x, a.y, a.z};
            double p[3];
            kxtest::placePoint(pl, q, p);
            return std::vector<double>{p[0], p[1], p[2]};
        };
        kx_OBJ wall = sb->bsurf({at({2, -3, -1}), at({2, 3, -1}), at({2, -3, 2}), at({2, 3, 2})}, 2, 1, 1);
        kx_OBJ zAxis = build(model, ("ZA" + tag).c_str(), "Line",
                             {kx_DEFAULTOBJECT, pt("Z0", {0, 0, 0}), pt("Z1", {0, 0, 1})}, {8, 1});
        auto source = [&](const char *nm, V3 a, V3 b) {
            const std::string s(nm);
            return build(model, (s + tag).c_str(), "Line", {kx_DEFAULTOBJECT, pt(s + "a", a), pt(s + "b", b)},
                         {8, 1});
        };
        struct Case {
            const char *what;
            kx_OBJ curve;
            std::vector<double> ts;
        } cases[] = {
            {"inner point", source("Across", {1, 1, 0}, {-1, -1, 1}), {0.2, 0.3, 0.4, 0.5, 0.6, 0.7}},
            {"last point", source("Onto", {1, 1, 0}, {0, 0, 1}), {0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            kx_OBJ s = build(model, (std::string("P") + c.what + tag).c_str(), "ProjSnake",
                             {kx_DEFAULTOBJECT, c.curve, wall, zAxis}, {16, 1});
            ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
            const Eval e = evalAt(s, c.ts);
            ASSERT_TRUE(e.ok) << kx_GetObjectError(s);
            for (size_t i = 0; i < c.ts.size(); ++i) {
                EXPECT_NEAR(e.r[i][0], 5.0 / 6, 1e-9) << c.ts[i];
                EXPECT_NEAR(e.r[i][1], (c.ts[i] + 1) / 3, 1e-9) << c.ts[i];
            }
        }
    }
}

// A closed source projected with the table: the snake closes exactly.
TEST_F(ProjSnakeTest, ClosedSourceGivesAClosedSnake) {
    kx_OBJ circle = build(model, "Ring", "Arc",
                          {kx_DEFAULTOBJECT, point(model, "R1", 2, 1, 1), point(model, "R0", 1, 1, 1),
                           point(model, "R2", 1, 2, 1)},
                          {16, 1, 3});
    ASSERT_NE(circle, nullptr);
    kx_OBJ s = build(model, "S", "ProjSnake", {kx_DEFAULTOBJECT, circle, cyl, cyl}, {8, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    const auto r = rows(s);
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r.front()[0], r.back()[0]);
    EXPECT_EQ(r.front()[1], r.back()[1]);
}

// A host picked from an object list: the snake lies on the surface it picks.
TEST_F(ProjSnakeTest, HostPickedFromAList) {
    kx_OBJ list = build(model, "OL", "ObjectList", {cyl}, {}, {1});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 1.0});
    kx_OBJ s = build(model, "S", "ProjSnake", {kx_DEFAULTOBJECT, line, pick, cyl}, {8, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    kx_OBJ ref = build(model, "Ref", "ProjSnake", {kx_DEFAULTOBJECT, line, cyl, cyl}, {8, 1});
    ASSERT_EQ(dtest::tableError(ref), 0);
    const auto a = rows(s), b = rows(ref);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i][0], b[i][0], 1e-12);
        EXPECT_NEAR(a[i][1], b[i][1], 1e-12);
    }
}

} // namespace
