// Solid points, the inverse mapping from world points, face tables and the
// shortest table edge, on box solids whose geometry is known exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/blend_fixture.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class SolidPoints : public kxtest::KernelTest {
protected:
    kx_OBJ box(const char *name, double x, double y, double z, int n = 4) {
        const std::string s(name);
        return build(model, name, "BlockSolid",
                     {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                      point(model, (s + "0").c_str(), 0, 0, 0), point(model, (s + "1").c_str(), x, y, z)},
                     {n, 1, n, 1, n, 1, 0});
    }
};

TEST_F(SolidPoints, PointsOfABox) {
    kx_OBJ b = box("B", 1, 2, 3);
    double p[3] = {0, 0, 0};
    ASSERT_EQ(kx_SolidPt(b, 0.25, 0.5, 0.75, p), 1) << kx_GetObjectError(b);
    EXPECT_NEAR(p[0], 0.25, 1e-15);
    EXPECT_NEAR(p[1], 1.0, 1e-15);
    EXPECT_NEAR(p[2], 2.25, 1e-15);
    // Outside the unit cube the box extends linearly.
    ASSERT_EQ(kx_SolidPt(b, -0.5, 1.5, 0, p), 1);
    EXPECT_NEAR(p[0], -0.5, 1e-15);
    EXPECT_NEAR(p[1], 3.0, 1e-15);
}

// The block's own evaluator and the interpolation in its table agree with
// the box (x, y, z) = (u, 2v, 3w): the table of a linear map is exact.
TEST_F(SolidPoints, BlockEvaluatorAndTableInterpolation) {
    kx_OBJ b = box("B", 1, 2, 3);
    ASSERT_EQ(kx_ForceValidTable(b), 1);
    kx::ScopedArray u(kx_ARRAY_REAL), v(kx_ARRAY_REAL), w(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
    kx_Redim(&u, 1, 0, 1);
    kx_Redim(&v, 1, 0, 1);
    kx_Redim(&w, 1, 0, 0);
    kx::A1(&u, 0) = 0.1;
    kx::A1(&u, 1) = 0.93;
    kx::A1(&v, 0) = 0.5;
    kx::A1(&v, 1) = 0.27;
    kx::A1(&w, 0) = 0.6;
    kx_Redim(&out, 4, 0, 1, 0, 1, 0, 0, 1, 3);
    for (int way = 0; way < 2; ++way) {
        ASSERT_EQ(way ? kx_InterpSolidTable(b, &u, &v, &w, &out) : kx_EvalBlockSolid(b, &u, &v, &w, &out), 1);
        for (int i = 0; i <= 1; ++i)
            for (int j = 0; j <= 1; ++j) {
                const double want[3] = {kx::A1(&u, i), 2 * kx::A1(&v, j), 3 * 0.6};
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(kx::A4(&out, i, j, 0, c + 1), want[c], 1e-12) << way << " " << i << " " << j;
            }
    }
    kx_OBJ p = point(model, "P", 0, 0, 0);
    EXPECT_EQ(kx_EvalBlockSolid(p, &u, &v, &w, &out), 0);
    EXPECT_EQ(kx_InterpSolidTable(p, &u, &v, &w, &out), 0);
    EXPECT_EQ(kx_InterpSolidTable(kx_DEFAULTOBJECT, &u, &v, &w, &out), 0);
}

TEST_F(SolidPoints, WorldPointsMapBackToTheirParameters) {
    kx_OBJ b = box("B", 1, 2, 3);
    struct Case {
        double uvw[3];
    } cases[] = {{{0.5, 0.25, 0.75}}, {{0.3, 0.6, 0.9}}, {{0.0, 1.0, 0.5}}, {{0.01, 0.99, 0.37}}};
    for (const Case &c : cases) {
        const double P[3] = {c.uvw[0], 2 * c.uvw[1], 3 * c.uvw[2]};
        double uvw[3] = {-1, -1, -1};
        ASSERT_EQ(kx_XYZ2UVW(b, P, uvw), 1) << c.uvw[0] << " " << c.uvw[1] << " " << c.uvw[2];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(uvw[k], c.uvw[k], 1e-6);
    }
    // Far outside, the damped steps cannot reach it in 30 steps: failure,
    // with the last estimate written.
    const double far[3] = {100, 0, 0};
    double uvw[3] = {-7, -7, -7};
    EXPECT_EQ(kx_XYZ2UVW(b, far, uvw), 0);
    EXPECT_GT(uvw[0], 1.0);
    EXPECT_LT(uvw[0], 100.0);
}

// Between a flat floor and a domed roof the map is not linear: the damped
// Newton search still finds the parameters of points inside.
// Table interpolation in a curved solid (ruled between a plane and a
// biquadratic roof, 2 x 2 x 2 cells): the eight corners of the cell that
// trunc(N t) names, weighted by the fractions, the margin rows beyond an end
// included and a negative parameter kept in the first cell; the corners are
// the solid's exact points. On a box every cell rule agrees; here the
// wrong cell or fraction lands elsewhere.
TEST_F(SolidPoints, TableInterpolationOfACurvedSolid) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ floor = sb.plane(0, 0, 2, 2, 0);
    kx_OBJ roof = sb.bsurf({{0, 0, 1}, {1, 0, 1.4}, {2, 0, 1}, {0, 1, 1.5}, {1, 1, 2.5}, {2, 1, 1.3}, {0, 2, 1},
                            {1, 2, 1.6}, {2, 2, 1.1}},
                           3, 2, 2, 2);
    kx_OBJ solid = build(model, "RS", "RuledSolid", {kx_DEFAULTOBJECT, floor, roof}, {2, 1, 2, 1, 2, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(solid), 1) << kx_GetObjectError(solid);
    const int mask = kx_GetUseEvalTable(model, 0);
    const double cases[][3] = {{0.37, 0.62, 0.45}, {1.05, 0.3, 0.8}, {-0.1, 0.9, 0.2}};
    for (const auto &c : cases) {
        kx::ScopedArray u(kx_ARRAY_REAL), v(kx_ARRAY_REAL), w(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
        for (auto [a, x] : {std::pair{&u, c[0]}, std::pair{&v, c[1]}, std::pair{&w, c[2]}}) {
            kx_Redim(a, 1, 0, 0);
            kx::A1(a, 0) = x;
        }
        kx_Redim(&out, 4, 0, 0, 0, 0, 0, 0, 1, 3);
        ASSERT_EQ(kx_InterpSolidTable(solid, &u, &v, &w, &out), 1);
        int cell[3];
        double frac[3];
        for (int d = 0; d < 3; ++d) {
            cell[d] = std::max(-1, std::min(2, int(std::trunc(2 * c[d]))));
            frac[d] = 2 * c[d] - cell[d];
        }
        kx_SetUseEvalTable(model, 0); // the corners exactly
        double want[3] = {0, 0, 0};
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                for (int e = 0; e < 2; ++e) {
                    double p[3];
                    ASSERT_EQ(kx_SolidPt(solid, (cell[0] + a) / 2.0, (cell[1] + b) / 2.0, (cell[2] + e) / 2.0, p), 1);
                    const double wt = (a ? frac[0] : 1 - frac[0]) * (b ? frac[1] : 1 - frac[1]) *
                                      (e ? frac[2] : 1 - frac[2]);
                    for (int k = 0; k < 3; ++k)
                        want[k] += wt * p[k];
                }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(kx::A4(&out, 0, 0, 0, k + 1), want[k], 1e-12) << c[0] << " " << k;
        kx_SetUseEvalTable(model, mask);
        ASSERT_EQ(kx_ForceValidTable(solid), 1);
    }
}

// The dispatcher answers a grid from the table only while every parameter
// lies within one table step and a thousandth beyond the solid's faces;
// one value past that sends the whole grid to the exact evaluator.
TEST_F(SolidPoints, TableAnswersOnlyWithinItsBand) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ floor = sb.plane(0, 0, 2, 2, 0);
    kx_OBJ roof = sb.bsurf({{0, 0, 1}, {1, 0, 1.4}, {2, 0, 1}, {0, 1, 1.5}, {1, 1, 2.5}, {2, 1, 1.3}, {0, 2, 1},
                            {1, 2, 1.6}, {2, 2, 1.1}},
                           3, 2, 2, 2);
    kx_OBJ solid = build(model, "RS", "RuledSolid", {kx_DEFAULTOBJECT, floor, roof}, {2, 1, 2, 1, 2, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(solid), 1) << kx_GetObjectError(solid);
    kx_SetUseEvalTable(model, 32);
    // Table of 2 steps a direction: the band ends at 1 + 0.5 + 0.001.
    struct Case {
        double last;
        bool table;
    } cases[] = {{0.4, true}, {1.5009, true}, {1.5011, false}, {-0.5011, false}};
    for (const Case &c : cases) {
        kx::ScopedArray u(kx_ARRAY_REAL), v(kx_ARRAY_REAL), w(kx_ARRAY_REAL), got(kx_ARRAY_REAL),
            interp(kx_ARRAY_REAL), exact(kx_ARRAY_REAL);
        kx_Redim(&u, 1, 0, 1);
        kx::A1(&u, 0) = 0.37;
        kx::A1(&u, 1) = 0.81;
        kx_Redim(&v, 1, 0, 0);
        kx::A1(&v, 0) = 0.62;
        kx_Redim(&w, 1, 0, 1);
        kx::A1(&w, 0) = 0.45;
        kx::A1(&w, 1) = c.last;
        for (s_Array *o : {got.get(), interp.get(), exact.get()})
            kx_Redim(o, 4, 0, 1, 0, 0, 0, 1, 1, 3);
        ASSERT_EQ(kx_Solid(solid, &u, &v, &w, &got), 1) << c.last;
        ASSERT_EQ(kx_InterpSolidTable(solid, &u, &v, &w, &interp), 1);
        ASSERT_EQ(kx_EvalRuledSolid(solid, &u, &v, &w, &exact), 1);
        // (0.37, 0.62, 0.45) lies inside a cell of the curved roof, where
        // the trilinear value and the exact point differ.
        ASSERT_GT(std::fabs(kx::A4(&interp, 0, 0, 0, 3) - kx::A4(&exact, 0, 0, 0, 3)), 1e-4);
        const s_Array &want = c.table ? *interp.get() : *exact.get();
        for (int i = 0; i <= 1; ++i)
            for (int k = 0; k <= 1; ++k)
                for (int x = 1; x <= 3; ++x)
                    EXPECT_EQ(kx::A4(&got, i, 0, k, x), kx::A4(&want, i, 0, k, x)) << c.last << " " << i << k << x;
    }
}

TEST_F(SolidPoints, WorldPointsOfACurvedSolidMapBack) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ floor = sb.plane(0, 0, 2, 2, 0);
    kx_OBJ roof = sb.bsurf({{0, 0, 1},
                            {1, 0, 1.4},
                            {2, 0, 1},
                            {0, 1, 1.5},
                            {1, 1, 2.5},
                            {2, 1, 1.3},
                            {0, 2, 1},
                            {1, 2, 1.6},
                            {2, 2, 1.1}},
                           3, 2, 2, 8);
    kx_OBJ solid = build(model, "RS", "RuledSolid", {kx_DEFAULTOBJECT, floor, roof}, {8, 1, 8, 1, 8, 1, 0});
    ASSERT_NE(solid, nullptr);
    const double cases[][3] = {{0.37, 0.62, 0.45}, {0.9, 0.1, 0.8}, {0.05, 0.95, 0.2}};
    for (const auto &c : cases) {
        double P[3], uvw[3] = {-1, -1, -1};
        ASSERT_EQ(kx_SolidPt(solid, c[0], c[1], c[2], P), 1) << kx_GetObjectError(solid);
        ASSERT_EQ(kx_XYZ2UVW(solid, P, uvw), 1) << c[0] << " " << c[1] << " " << c[2];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(uvw[k], c[k], 1e-5) << k;
    }
}

TEST_F(SolidPoints, ASingularJacobianIsAFailureWithAWrittenEstimate) {
    // A flat box: no step can move the point off its plane.
    kx_OBJ flat = box("F", 1, 2, 0);
    const double P[3] = {0.5, 1.0, 1.0};
    double uvw[3] = {NAN, NAN, NAN};
    EXPECT_EQ(kx_XYZ2UVW(flat, P, uvw), 0);
    for (double x : uvw) {
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, 1.0);
    }
    // Without a table nothing is written.
    kx_OBJ none = box("N", 1, 1, 1, 0);
    double keep[3] = {5, 6, 7};
    EXPECT_EQ(kx_XYZ2UVW(none, P, keep), 0);
    EXPECT_EQ(keep[0], 5.0);
}

// Relabel values by the relabel's own evaluator.
double relabelled(kx_OBJ r, double t) {
    kx::ScopedArray a(kx_ARRAY_REAL);
    kx_Redim(&a, 1, 0, 0);
    kx::A1(&a, 0) = t;
    EXPECT_TRUE(kx_EvalRelabel(r, 0, &a, nullptr));
    return kx::A1(&a, 0);
}

// A box in a turned frame whose first corner is off the origin, with a
// relabel of its own in each direction: P = P1 + R_u(u) d1 A1 + R_v(v) d2 A2
// + R_w(w) d3 A3, with A the frame's axes and d = (2, 1, 3).
TEST_F(SolidPoints, BlockInATurnedFrameFollowsItsRelabels) {
    const double A[3][3] = {{0.6, 0.8, 0}, {0, 0, 1}, {0.8, -0.6, 0}}, P1[3] = {1, -1, 2}, d[3] = {2, 1, 3};
    kx_OBJ F =
        build(model, "F", "Frame3",
              {point(model, "F0", 1, 1, 1), point(model, "F1", 1.6, 1.8, 1), point(model, "F2", 1, 1, 2)});
    double P2[3];
    for (int c = 0; c < 3; ++c)
        P2[c] = P1[c] + d[0] * A[0][c] + d[1] * A[1][c] + d[2] * A[2][c];
    kx_OBJ R[3] = {build(model, "Ru", "Relabel", {0.0, 0.7, 1.0}, {1}, {3}),
                   build(model, "Rv", "Relabel", {0.0, 0.2, 1.0}, {1}, {3}),
                   build(model, "Rw", "Relabel", {0.0, 0.1, 0.5, 1.0}, {2}, {4})};
    kx_OBJ b = build(model, "B", "BlockSolid",
                     {R[0], R[1], R[2], F, point(model, "B0", P1[0], P1[1], P1[2]),
                      point(model, "B1", P2[0], P2[1], P2[2])},
                     {4, 1, 4, 1, 4, 1, 0});
    for (double u : {0.0, 0.3, 1.0})
        for (double v : {0.25, 0.6})
            for (double w : {0.4, 0.9}) {
                const double s[3] = {relabelled(R[0], u), relabelled(R[1], v), relabelled(R[2], w)};
                kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), W(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
                for (auto [a, x] : {std::pair{&U, u}, std::pair{&V, v}, std::pair{&W, w}}) {
                    kx_Redim(a, 1, 0, 0);
                    kx::A1(a, 0) = x;
                }
                kx_Redim(&out, 4, 0, 0, 0, 0, 0, 0, 1, 3);
                ASSERT_EQ(kx_EvalBlockSolid(b, &U, &V, &W, &out), 1) << kx_GetObjectError(b);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(kx::A4(&out, 0, 0, 0, c + 1),
                                P1[c] + s[0] * d[0] * A[0][c] + s[1] * d[1] * A[1][c] + s[2] * d[2] * A[2][c],
                                1e-12)
                        << u << " " << v << " " << w;
            }
    // A corner point in error fails the evaluation.
    kx_OBJ arc = build(model, "BA", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "A0", 0, 0, 0), point(model, "A1", 1, 0, 0),
                        point(model, "A2", 2, 0, 0)},
                       {8, 1, 2});
    kx_OBJ broken = build(model, "BB", "BlockSolid",
                          {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                           point(model, "C0", 0, 0, 0), build(model, "Bd", "AbsBead", {arc, 0.5})},
                          {4, 1, 4, 1, 4, 1, 0});
    kx::ScopedArray u(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
    kx_Redim(&u, 1, 0, 0);
    kx::A1(&u, 0) = 0.5;
    kx_Redim(&out, 4, 0, 0, 0, 0, 0, 0, 1, 3);
    EXPECT_EQ(kx_EvalBlockSolid(broken, &u, &u, &u, &out), 0);
    EXPECT_EQ(kxtest::failure(broken), 192);
    // So does a frame in error (its three points on a line).
    kx_OBJ flat =
        build(model, "FL", "Frame3",
              {point(model, "L0", 0, 0, 0), point(model, "L1", 1, 0, 0), point(model, "L2", 2, 0, 0)});
    kx_OBJ unframed = build(model, "BF", "BlockSolid",
                            {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, flat,
                             point(model, "D0", 0, 0, 0), point(model, "D1", 1, 1, 1)},
                            {4, 1, 4, 1, 4, 1, 0});
    EXPECT_EQ(kx_EvalBlockSolid(unframed, &u, &u, &u, &out), 0);
    EXPECT_EQ(kxtest::failure(unframed), 192);
}

// The far corner node maps back exactly, from the nearest node itself.
TEST_F(SolidPoints, FarCornerNodeMapsBackExactly) {
    kx_OBJ b = box("B", 1, 2, 3);
    const double far[3] = {1, 2, 3};
    double uvw[3] = {-1, -1, -1};
    ASSERT_EQ(kx_XYZ2UVW(b, far, uvw), 1);
    EXPECT_EQ(uvw[0], 1.0);
    EXPECT_EQ(uvw[1], 1.0);
    EXPECT_EQ(uvw[2], 1.0);
}

TEST_F(SolidPoints, FacesPointOutOfTheBox) {
    kx_OBJ b = box("B", 1, 2, 3);
    int nu = 0, nv = 0, nw = 0;
    const s_Array *t = kx_GetSolidTable(b, &nu, &nv, &nw);
    ASSERT_NE(t, nullptr);
    const double normal[6][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    s_Array f;
    kx_InitializeArray(&f, 1);
    for (int face = 0; face < 6; ++face) {
        int a = -1, c = -1;
        kx_TabulateSolidFace(t, face, &a, &c, &f);
        EXPECT_EQ(a, 4);
        EXPECT_EQ(c, 4);
        for (int i = 0; i <= a; ++i)
            for (int j = 0; j <= c; ++j)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(kx::A3(&f, i, j, k + 4), normal[face][k], 1e-12) << face;
    }
    // Each face's points lie on its own end of the box.
    const double level[6] = {0, 2, 0, 1, 0, 3};
    for (int face = 0; face < 6; ++face) {
        kx_TabulateSolidFace(t, face, nullptr, nullptr, &f);
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j)
                EXPECT_NEAR(kx::A3(&f, i, j, 1 + face % 3), level[face], 1e-12) << face;
    }
    // Face 1 (v = 1) runs w first, then u: node (k, i) is the point (i, nv, k).
    kx_TabulateSolidFace(t, 1, nullptr, nullptr, &f);
    EXPECT_NEAR(kx::A3(&f, 1, 3, 1), 0.75, 1e-15);
    EXPECT_NEAR(kx::A3(&f, 1, 3, 2), 2.0, 1e-15);
    EXPECT_NEAR(kx::A3(&f, 1, 3, 3), 0.75, 1e-15);
    kx_Redim(&f, 0);
}

TEST_F(SolidPoints, ShortestTableEdge) {
    int i = -1, j = -1, k = -1, d = -1;
    EXPECT_EQ(kx_GetSolidMinCellSize(box("U", 1, 1, 1, 4), &i, &j, &k, &d), 0.25);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(j, 0);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(kx_GetSolidMinCellSize(box("L", 3, 2, 1, 4), nullptr, nullptr, nullptr, &d), 0.25);
    EXPECT_EQ(d, 3);
    // A u relabel that makes the last u layer the thinnest: its edges are
    // 0.075 long and the first of them starts at node (3, 0, 0).
    kx_OBJ R = build(model, "R", "Relabel", {0.0, 0.5, 0.9, 1.0}, {1}, {4});
    kx_OBJ thin = build(model, "T", "BlockSolid",
                        {R, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, point(model, "T0", 0, 0, 0),
                         point(model, "T1", 1, 1, 1)},
                        {4, 1, 4, 1, 4, 1, 0});
    EXPECT_NEAR(kx_GetSolidMinCellSize(thin, &i, &j, &k, &d), 0.075, 1e-12);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(j, 0);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(d, 1);
    // All cells of zero size: none qualifies.
    EXPECT_EQ(kx_GetSolidMinCellSize(box("Z", 0, 0, 0), &i, &j, &k, &d), -1.0);
    EXPECT_EQ(kx_GetSolidMinCellSize(box("N", 1, 1, 1, 0), nullptr, nullptr, nullptr, nullptr), -1.0);
}

// A wedge: a BSolid of eight corners in millimetres, turned and far from
// the origin, whose face u = 0 collapses to a line along its edge v = 1
// (the corners there coincide, so T_w is nothing). Its table points along
// that edge are sums of the two equal corners, equal only to rounding: the
// cross product there has no length, and the node keeps no normal, in
// millimetres as in metres. The face's other nodes point out of the wedge.
// A small solid far from the origin is not taken for a collapse.
TEST_F(SolidPoints, CollapsedFaceEdgeHasNoNormal) {
    for (double L : {1.0, 1000.0}) {
        SCOPED_TRACE(L);
        const std::string k = L == 1.0 ? "m" : "mm";
        // Corners c[a + 2b + 4c] of the unit cube, the two with (u, v) = (0, 1)
        // both at w = 0; then turned about z by 30 degrees and moved.
        const double cube[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                   {0, 0, 1}, {1, 0, 1}, {0, 1, 0}, {1, 1, 1}};
        const double ca = std::cos(0.5236), sa = std::sin(0.5236);
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
        for (int n = 0; n < 8; ++n) {
            const double x = 2 * cube[n][0], y = 3 * cube[n][1], z = 1.5 * cube[n][2];
            args.emplace_back(point(model, ("W" + k + std::to_string(n)).c_str(), L * (30.3 + ca * x - sa * y),
                                    L * (12.7 + sa * x + ca * y), L * (4.1 + z)));
        }
        kx_OBJ wedge = build(model, ("Wedge" + k).c_str(), "BSolid", args,
                             {6, 1, 6, 1, 6, 1, 0, 1, 1, 1, 2, 2}, {8});
        ASSERT_NE(wedge, nullptr);
        int nu = 0, nv = 0, nw = 0;
        const s_Array *t = kx_GetSolidTable(wedge, &nu, &nv, &nw);
        ASSERT_NE(t, nullptr) << kx_GetObjectError(wedge);
        s_Array f;
        kx_InitializeArray(&f, 1);
        int a = -1, b = -1;
        kx_TabulateSolidFace(t, 0, &a, &b, &f);
        ASSERT_EQ(a, nv);
        ASSERT_EQ(b, nw);
        const double outward[3] = {-ca, -sa, 0}; // -x of the turned frame
        for (int j = 0; j <= a; ++j)
            for (int c = 0; c <= b; ++c) {
                const double n[3] = {kx::A3(&f, j, c, 4), kx::A3(&f, j, c, 5), kx::A3(&f, j, c, 6)};
                if (j == a)
                    for (int x = 0; x < 3; ++x)
                        EXPECT_EQ(n[x], 0.0) << "edge node " << c;
                else
                    for (int x = 0; x < 3; ++x)
                        EXPECT_NEAR(n[x], outward[x], 1e-9) << j << " " << c;
            }
        kx_Redim(&f, 0);
    }
    // A cube of half a millimetre 30 m from the origin (32 divisions) is
    // no collapse: every node of its faces keeps its unit normal.
    const double at[3] = {30300, 12700, 4100};
    kx_OBJ tiny = build(model, "Tiny", "BlockSolid",
                        {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                         point(model, "Ti0", at[0], at[1], at[2]),
                         point(model, "Ti1", at[0] + 0.5, at[1] + 0.5, at[2] + 0.5)},
                        {32, 1, 32, 1, 32, 1, 0});
    int nu = 0, nv = 0, nw = 0;
    const s_Array *t = kx_GetSolidTable(tiny, &nu, &nv, &nw);
    ASSERT_NE(t, nullptr) << kx_GetObjectError(tiny);
    s_Array f;
    kx_InitializeArray(&f, 1);
    const double normal[6][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    for (int face = 0; face < 6; ++face) {
        int a = -1, b = -1;
        kx_TabulateSolidFace(t, face, &a, &b, &f);
        for (int i = 0; i <= a; ++i)
            for (int j = 0; j <= b; ++j)
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(kx::A3(&f, i, j, k + 4), normal[face][k], 1e-6) << face << " " << i << " " << j;
    }
    kx_Redim(&f, 0);
}

// A degenerate solid: a BSolid whose 27 control points are one point 30 m
// from the origin. Its table points are that point up to rounding, so its
// cells have no size, in metres as in millimetres: -1, the outputs left
// alone. A cube of half a millimetre beside it keeps its shortest edge.
TEST_F(SolidPoints, DegenerateSolidFarFromTheOriginHasNoCell) {
    for (double L : {1.0, 1000.0}) {
        SCOPED_TRACE(L);
        const std::string k = L == 1.0 ? "m" : "mm";
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
        for (int n = 0; n < 27; ++n)
            args.emplace_back(
                point(model, ("Z" + k + std::to_string(n)).c_str(), 30.3 * L, 12.7 * L, 4.1 * L));
        kx_OBJ dg = build(model, ("Dg" + k).c_str(), "BSolid", args, {5, 1, 7, 1, 3, 1, 0, 2, 2, 2, 3, 3}, {27});
        ASSERT_NE(kx_GetSolidTable(dg, nullptr, nullptr, nullptr), nullptr) << kx_GetObjectError(dg);
        int i = -7, j = -7, c = -7, d = -7;
        EXPECT_EQ(kx_GetSolidMinCellSize(dg, &i, &j, &c, &d), -1.0);
        EXPECT_EQ(i, -7);
        EXPECT_EQ(d, -7);
        const double at[3] = {30.3 * L, 12.7 * L, 4.1 * L}, e = 0.0005 * L;
        kx_OBJ cube = build(model, ("Cu" + k).c_str(), "BlockSolid",
                            {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                             point(model, ("Cu0" + k).c_str(), at[0], at[1], at[2]),
                             point(model, ("Cu1" + k).c_str(), at[0] + e, at[1] + 2 * e, at[2] + 3 * e)},
                            {4, 1, 4, 1, 4, 1, 0});
        EXPECT_NEAR(kx_GetSolidMinCellSize(cube, &i, &j, &c, &d), e / 4, 1e-9 * e);
        EXPECT_EQ(d, 1);
    }
}

} // namespace
