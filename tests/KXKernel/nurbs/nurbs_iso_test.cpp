// Iso-parametric curves, Bezier chains and the edge fix-up of surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kxkernel/nurbs.h"
#include "support/nurbs_ref.h"

using nurbs_test::Arr;
using nurbs_test::fill1;

namespace {

void makeSurface(NURBSurface *s, bool rational) {
    nurbs_test::makeSurface(
        s, 3, 4, 5, 6,
        [](int i, int j) { return std::vector<double>{double(i), double(j), std::sin(i * 0.8 + j * 0.3)}; },
        [rational](int i, int j) { return rational ? 0.6 + 0.2 * ((i * j) % 4) : 1.0; });
}

TEST(NurbsIso, IsoCurvesLieOnTheSurface) {
    for (bool rational : {false, true})
        for (int dir : {0, 1}) {
            NURBSurface s;
            makeSurface(&s, rational);
            NURBCurve c;
            kx_InitializeNURBCurve(&c);
            const double x = 0.37;
            ASSERT_EQ(dir == 0 ? kx_NURBSurfUConst(&s, x, &c) : kx_NURBSurfVConst(&s, x, &c), 0);
            EXPECT_EQ(c.nv, dir == 0 ? 6 : 5);
            EXPECT_EQ(c.order, dir == 0 ? 4 : 3);
            EXPECT_EQ(c.unif_wts, rational ? 0 : 1);
            EXPECT_EQ(c.unif_knots, 1);
            for (int i = 0; i <= 20; ++i) {
                const double t = i / 20.0;
                double p[3], q[3];
                ASSERT_TRUE(nurbs_test::evalCurve(&c, t, p));
                ASSERT_TRUE(nurbs_test::evalSurf(&s, dir == 0 ? x : t, dir == 0 ? t : x, q));
                for (int e = 0; e < 3; ++e) EXPECT_NEAR(p[e], q[e], 1e-13);
            }
            kx_DeallocateNURBCurve(&c);
            kx_DeallocateNURBSurface(&s);
        }
    // At u = 0 of a clamped surface: the first row of the net.
    NURBSurface s;
    makeSurface(&s, false);
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    ASSERT_EQ(kx_NURBSurfUConst(&s, 0.0, &c), 0);
    for (int j = 1; j <= 6; ++j) {
        EXPECT_EQ(kx::A1(&c.weights, j), 1.0);
        for (int e = 1; e <= 3; ++e) EXPECT_EQ(kx::A2(&c.ctrlPts, j, e), kx::A3(&s.ctrlNet, 1, j, e));
    }
    kx_DeallocateNURBCurve(&c);
    kx_DeallocateNURBSurface(&s);
}

// Knots off 0..1 and uneven in both directions, rational: the iso-curve at
// an interior knot, at the last knot and between knots runs on the surface
// over the other direction's whole range.
TEST(NurbsIso, IsoCurvesOnKnotsOffTheUnitRange) {
    NURBSurface s;
    makeSurface(&s, true);
    const double tu[] = {-3, -3, -3, -2.2, -0.5, 4, 4, 4};         // order 3, 5 rows
    const double tv[] = {10, 10, 10, 10, 10.25, 11.5, 12, 12, 12, 12}; // order 4, 6 columns
    for (int i = 1; i <= 8; ++i) kx::A1(&s.uKnots, i) = tu[i - 1];
    for (int i = 1; i <= 10; ++i) kx::A1(&s.vKnots, i) = tv[i - 1];
    s.unif_knots = 0;
    for (int dir : {0, 1})
        for (double x : dir == 0 ? std::vector<double>{-2.2, 1.7, 4.0} : std::vector<double>{10.25, 11.0, 12.0}) {
            NURBCurve c;
            kx_InitializeNURBCurve(&c);
            ASSERT_EQ(dir == 0 ? kx_NURBSurfUConst(&s, x, &c) : kx_NURBSurfVConst(&s, x, &c), 0);
            EXPECT_EQ(c.unif_knots, 0);
            const double a = dir == 0 ? 10.0 : -3.0, b = dir == 0 ? 12.0 : 4.0;
            for (int i = 0; i <= 16; ++i) {
                const double t = a + (b - a) * i / 16.0;
                double p[3], q[3];
                ASSERT_TRUE(nurbs_test::evalCurve(&c, t, p));
                ASSERT_TRUE(nurbs_test::evalSurf(&s, dir == 0 ? x : t, dir == 0 ? t : x, q));
                for (int e = 0; e < 3; ++e) EXPECT_NEAR(p[e], q[e], 1e-12) << dir << " " << x << " " << t;
            }
            kx_DeallocateNURBCurve(&c);
        }
    kx_DeallocateNURBSurface(&s);
}

TEST(NurbsIso, ZeroWeightSumIsAnError) {
    NURBSurface s;
    nurbs_test::makeSurface(
        &s, 2, 2, 2, 3, [](int i, int j) { return std::vector<double>{double(i), double(j), 0.0}; },
        [](int i, int j) { return (i == 2 || j != 2) ? 1.0 : 0.0; });
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    // At u = 0 the weight of column 2 is 0 alone.
    EXPECT_EQ(kx_NURBSurfUConst(&s, 0.0, &c), KX_ERR_NURBSURF_ZERO_WEIGHTS);
    EXPECT_EQ(c.nv, 0); // the curve is left as it was
    EXPECT_EQ(kx_NURBSurfUConst(&s, 0.5, &c), 0);
    kx_DeallocateNURBCurve(&c);
    kx_DeallocateNURBSurface(&s);
}

// Chain points [0..3s][0..2]: column 0 the parameter, then x, y.
void chain(s_Array *a, const std::vector<std::vector<double>> &rows) {
    kx_Redim(a, 2, 0, int(rows.size()) - 1, 0, 2);
    for (size_t i = 0; i < rows.size(); ++i)
        for (int e = 0; e <= 2; ++e) kx::A2(a, int(i), e) = rows[i][size_t(e)];
}

TEST(NurbsBezier, ChainsBecomeCubicCurves) {
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    Arr pts;
    // Single segment: a Bezier curve.
    chain(&pts, {{0, 0, 0}, {0, 1, 1}, {0, 2, 1}, {1, 3, 0}});
    ASSERT_EQ(kx_BezierPtsToNURBCurve(pts.get(), &c), 0);
    EXPECT_EQ(c.nv, 4);
    EXPECT_EQ(kx_UBound(&c.knots, 1), 8);
    double p[2];
    nurbs_test::evalCurve(&c, 0.5, p);
    EXPECT_DOUBLE_EQ(p[0], 1.5);
    EXPECT_DOUBLE_EQ(p[1], 0.75);

    // Two segments meeting smoothly at t = 0.4: the joint divides its
    // neighbours in the ratio of the parameter steps (0.1 and 0.15).
    const double a = 0.1, b = 0.15;
    const double xm = (a * 5 + b * 3) / (a + b);
    chain(&pts, {{0, 0, 0}, {0, 1, 1}, {0.3, 3, 2}, {0.4, xm, 2}, {0.55, 5, 2}, {0, 6, 1}, {1, 7, 0}});
    ASSERT_EQ(kx_BezierPtsToNURBCurve(pts.get(), &c), 0);
    EXPECT_EQ(c.nv, 6);
    const double want[] = {0, 0, 0, 0, 0.4, 0.4, 1, 1, 1, 1};
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(kx::A1(&c.knots, i), want[i - 1]);
    nurbs_test::evalCurve(&c, 0.4, p);
    EXPECT_NEAR(p[0], xm, 1e-14);
    EXPECT_NEAR(p[1], 2.0, 1e-14);

    // The joint moved off that line: a corner with a triple knot.
    kx::A2(&pts, 3, 2) = 2.5;
    ASSERT_EQ(kx_BezierPtsToNURBCurve(pts.get(), &c), 0);
    EXPECT_EQ(c.nv, 7);
    EXPECT_EQ(kx::A1(&c.knots, 7), 0.4);
    nurbs_test::evalCurve(&c, 0.4, p);
    EXPECT_NEAR(p[1], 2.5, 1e-14);

    // Fewer than four points cannot make a segment.
    chain(&pts, {{0, 0, 0}, {1, 1, 1}});
    EXPECT_NE(kx_BezierPtsToNURBCurve(pts.get(), &c), 0);
    kx_DeallocateNURBCurve(&c);
}

TEST(NurbsFixup, PoleEdge) {
    // Edge 4 (u index 1) collapses to a point near (0, 0, 5); the inner row
    // lies within a degree of the plane z = 5.
    NURBSurface s;
    nurbs_test::makeSurface(
        &s, 3, 3, 4, 4,
        [](int i, int j) {
            if (i == 1) return std::vector<double>{1e-9 * j, 0.0, 5.0 + 1e-9};
            const double r = i - 1.0, ang = 0.3 * (j - 1);
            return std::vector<double>{r * std::cos(ang), r * std::sin(ang), 5.0 + 0.001 * (i - 1) * j};
        },
        [](int, int) { return 1.0; });
    NURBSurface before;
    kx_InitializeNURBSurface(&before);
    kx_CopyNURBSurface(&before, &s);
    kx_NURBSurfFixupEdges(&s, 10.0, 0);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            for (int e = 0; e <= 3; ++e) EXPECT_EQ(kx::A3(&s.ctrlNet, i, j, e), kx::A3(&before.ctrlNet, i, j, e));

    kx_NURBSurfFixupEdges(&s, 10.0, 1);
    // One exact pole point (coordinates below the tolerance become 0), the
    // normal snapped to z, the inner row in the pole's tangent plane.
    for (int j = 1; j <= 4; ++j) {
        EXPECT_EQ(kx::A3(&s.ctrlNet, 1, j, 1), 0.0);
        EXPECT_EQ(kx::A3(&s.ctrlNet, 1, j, 2), 0.0);
        EXPECT_EQ(kx::A3(&s.ctrlNet, 1, j, 3), 5.0 + 1e-9);
        EXPECT_EQ(kx::A3(&s.ctrlNet, 2, j, 3), 5.0 + 1e-9);
        EXPECT_EQ(kx::A3(&s.ctrlNet, 2, j, 1), kx::A3(&before.ctrlNet, 2, j, 1));
        EXPECT_EQ(kx::A3(&s.ctrlNet, 1, j, 0), 1.0); // weights untouched
    }
    kx_DeallocateNURBSurface(&s);
    kx_DeallocateNURBSurface(&before);
}

TEST(NurbsFixup, PoleEdgeOfANetTwoColumnsWide) {
    // The smallest net across the pole: the pole column and one ring.
    NURBSurface s;
    nurbs_test::makeSurface(
        &s, 2, 3, 2, 4,
        [](int i, int j) {
            if (i == 1) return std::vector<double>{1e-9 * j, 0.0, 5.0 + 1e-9};
            const double ang = 0.3 * (j - 1);
            return std::vector<double>{std::cos(ang), std::sin(ang), 5.0 + 0.001 * j};
        },
        [](int, int) { return 1.0; });
    kx_NURBSurfFixupEdges(&s, 10.0, 1);
    for (int j = 1; j <= 4; ++j) {
        EXPECT_EQ(kx::A3(&s.ctrlNet, 1, j, 1), 0.0) << j;
        EXPECT_EQ(kx::A3(&s.ctrlNet, 1, j, 2), 0.0) << j;
        EXPECT_EQ(kx::A3(&s.ctrlNet, 1, j, 3), 5.0 + 1e-9) << j;
    }
    kx_DeallocateNURBSurface(&s);
}

// An inner control point on the pole (exactly, or 5e-7 of a size of 10
// off it in the tangent plane), and a plane edge's cross chord of 5e-7
// along the plane: in metres and in millimetres (the net and its size
// times 1000) the fix takes the same decision, a point within the fix's
// own tolerance (1e-6 of the size) of the pole or of its edge point being
// no direction.
TEST(NurbsFixup, PointsWithinTheToleranceInMetresAndMillimetres) {
    for (const double off : {0.0, 5e-7}) {
        bool changed[2] = {false, false};
        for (int sc = 0; sc < 2; ++sc) {
            const double scale = sc == 0 ? 1.0 : 1000.0;
            NURBSurface s, before;
            nurbs_test::makeSurface(
                &s, 3, 3, 4, 4,
                [&](int i, int j) {
                    if (i == 1) return std::vector<double>{0.0, 0.0, 5.0 * scale};
                    if (i == 2 && j == 2) return std::vector<double>{off * scale, 0.0, 5.0 * scale};
                    const double r = i - 1.0, ang = 0.3 * (j - 1);
                    return std::vector<double>{scale * r * std::cos(ang), scale * r * std::sin(ang),
                                               scale * (5.0 + 0.001 * (i - 1) * j)};
                },
                [](int, int) { return 1.0; });
            kx_InitializeNURBSurface(&before);
            kx_CopyNURBSurface(&before, &s);
            kx_NURBSurfFixupEdges(&s, 10.0 * scale, 1);
            for (int i = 1; i <= 4; ++i)
                for (int j = 1; j <= 4; ++j)
                    for (int e = 1; e <= 3; ++e)
                        changed[sc] = changed[sc] || kx::A3(&s.ctrlNet, i, j, e) != kx::A3(&before.ctrlNet, i, j, e);
            kx_DeallocateNURBSurface(&s);
            kx_DeallocateNURBSurface(&before);
        }
        EXPECT_EQ(changed[0], changed[1]) << "pole, inner point off by " << off;
    }
    const double g[] = {0, 0, 0.5, 2};
    for (const double scale : {1.0, 1000.0}) {
        NURBSurface s;
        nurbs_test::makeSurface(
            &s, 3, 3, 4, 4,
            [&](int i, int j) {
                double x = i + g[j - 1], y = j - 1.0;
                if (j == 1) y = 1e-8 * i;
                if (j == 2) x += 0.001;
                if (j == 2 && i == 2) {
                    x = i + 5e-7; // a cross chord of 5e-7 along the plane
                    y = 1e-8 * i;
                }
                return std::vector<double>{scale * x, scale * y, scale * double(i * i)};
            },
            [](int, int) { return 1.0; });
        kx_NURBSurfFixupEdges(&s, 10.0 * scale, 2);
        for (int i = 1; i <= 4; ++i) {
            const double dx = kx::A3(&s.ctrlNet, i, 2, 1) - kx::A3(&s.ctrlNet, i, 1, 1);
            EXPECT_NEAR(dx, 0.0, 1e-7 * scale) << "plane, scale " << scale << " row " << i;
        }
        kx_DeallocateNURBSurface(&s);
    }
}

TEST(NurbsFixup, PlaneEdge) {
    // Edge 1 (v index 1) lies near the plane y = 0 and its cross directions
    // are within a degree of y; the other edges do not qualify.
    const double g[] = {0, 0, 0.5, 2};
    NURBSurface s;
    nurbs_test::makeSurface(
        &s, 3, 3, 4, 4,
        [&](int i, int j) {
            double x = i + g[j - 1], y = j - 1.0;
            if (j == 1) y = 1e-8 * i;
            if (j == 2) x += 0.001;
            return std::vector<double>{x, y, double(i * i)};
        },
        [](int, int) { return 1.0; });
    NURBSurface before;
    kx_InitializeNURBSurface(&before);
    kx_CopyNURBSurface(&before, &s);
    kx_NURBSurfFixupEdges(&s, 10.0, 1); // pole fixes only: nothing to do
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            for (int e = 1; e <= 3; ++e) EXPECT_EQ(kx::A3(&s.ctrlNet, i, j, e), kx::A3(&before.ctrlNet, i, j, e));
    kx_NURBSurfFixupEdges(&s, 10.0, 2);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_NEAR(kx::A3(&s.ctrlNet, i, 1, 2), 0.0, 1e-7);
        const double dx = kx::A3(&s.ctrlNet, i, 2, 1) - kx::A3(&s.ctrlNet, i, 1, 1);
        const double dz = kx::A3(&s.ctrlNet, i, 2, 3) - kx::A3(&s.ctrlNet, i, 1, 3);
        EXPECT_NEAR(dx, 0.0, 1e-7);
        EXPECT_NEAR(dz, 0.0, 1e-7);
        // Columns 3 and 4 are untouched.
        for (int j = 3; j <= 4; ++j)
            for (int e = 1; e <= 3; ++e) EXPECT_EQ(kx::A3(&s.ctrlNet, i, j, e), kx::A3(&before.ctrlNet, i, j, e));
    }
    kx_DeallocateNURBSurface(&s);
    kx_DeallocateNURBSurface(&before);
}

// Edges other than the ones above (a pole on edge 2, a plane on edge 4)
// with a normal off every axis, so nothing snaps: after the fix the pole is
// one point with its inner row in a plane through it, and the plane edge's
// cross directions are all parallel and square to the edge.
TEST(NurbsFixup, TiltedPoleAndPlaneOnTheFarEdges) {
    const double nrm = std::sqrt(6.0);
    const double n[3] = {1 / nrm, 1 / nrm, 2 / nrm};               // pole normal
    const double e1[3] = {1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0}; // in its plane
    const double e2[3] = {n[1] * e1[2] - n[2] * e1[1], n[2] * e1[0] - n[0] * e1[2], n[0] * e1[1] - n[1] * e1[0]};
    const double pole[3] = {1, 2, 3};
    const int nu = 5, nv = 6;
    NURBSurface s;
    nurbs_test::makeSurface(
        &s, 3, 3, nu, nv,
        [&](int i, int j) {
            const double a = 0.5 * (j - 1), rho = 1.0 + 0.1 * j;
            std::vector<double> p(3);
            for (int c = 0; c < 3; ++c) {
                if (i == nu) p[c] = pole[c] + 1e-9 * j * (c + 1); // edge 2: a pole
                else if (i == nu - 1) // its inner row: 0.3 degrees off the tangent plane
                    p[c] = pole[c] + rho * (std::cos(a) * e1[c] + std::sin(a) * e2[c]) + 0.005 * rho * n[c];
                else p[c] = pole[c] + (nu - i) * (std::cos(a) * e1[c] + std::sin(a) * e2[c]) - 0.4 * (nu - i) * n[c];
            }
            // Edge 4 (u index 1) in the plane x - 2y = 0, its inner row a
            // unit step along that plane's normal, tilted under a degree.
            if (i <= 2) {
                const double m[3] = {1 / std::sqrt(5.0), -2 / std::sqrt(5.0), 0};
                const double q[3] = {2.0 * j, 1.0 * j, 0.3 * j * j};
                for (int c = 0; c < 3; ++c) p[c] = q[c] + (i == 2 ? m[c] + 0.002 * (c == 2) * j : 0.0);
            }
            return p;
        },
        [](int i, int j) { return 0.5 + 0.1 * ((i + j) % 3); });
    NURBSurface before;
    kx_InitializeNURBSurface(&before);
    kx_CopyNURBSurface(&before, &s);
    kx_NURBSurfFixupEdges(&s, 10.0, 3);
    auto P = [&](const NURBSurface &x, int i, int j, double *out) {
        for (int c = 0; c < 3; ++c) out[c] = kx::A3(&x.ctrlNet, i, j, c + 1);
    };
    // Edge 2: one point; every inner point moved along one direction, and
    // lies in the plane through the pole square to that direction.
    double p1[3], mv[3] = {0, 0, 0};
    P(s, nu, 1, p1);
    for (int j = 1; j <= nv; ++j) {
        double p[3], a[3], b[3];
        P(s, nu, j, p);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], p1[c]) << j;
        P(s, nu - 1, j, a);
        P(before, nu - 1, j, b);
        double d[3];
        for (int c = 0; c < 3; ++c) d[c] = a[c] - b[c];
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        ASSERT_GT(len, 1e-4) << j;
        for (int c = 0; c < 3; ++c) d[c] /= len;
        if (j == 1) std::copy(d, d + 3, mv);
        // The direction of the move is the normal used, within a degree of n.
        EXPECT_NEAR(std::fabs(d[0] * mv[0] + d[1] * mv[1] + d[2] * mv[2]), 1.0, 1e-9) << j;
        EXPECT_GT(std::fabs(d[0] * n[0] + d[1] * n[1] + d[2] * n[2]), std::cos(0.0175)) << j;
        EXPECT_NEAR((a[0] - p1[0]) * mv[0] + (a[1] - p1[1]) * mv[1] + (a[2] - p1[2]) * mv[2], 0.0, 1e-12) << j;
    }
    // Edge 4: cross directions parallel to each other and square to the edge.
    double d1[3];
    for (int i = 1; i <= nv; ++i) {
        double e[3], f[3], d[3], e0[3];
        P(s, 1, i, e);
        P(s, 2, i, f);
        P(s, 1, 1, e0);
        for (int c = 0; c < 3; ++c) d[c] = f[c] - e[c];
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int c = 0; c < 3; ++c) d[c] /= len;
        if (i == 1) std::copy(d, d + 3, d1);
        EXPECT_NEAR(d[0] * d1[0] + d[1] * d1[1] + d[2] * d1[2], 1.0, 1e-12) << i;
        EXPECT_NEAR((e[0] - e0[0]) * d[0] + (e[1] - e0[1]) * d[1] + (e[2] - e0[2]) * d[2], 0.0, 1e-12) << i;
    }
    // Weights never change.
    for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) EXPECT_EQ(kx::A3(&s.ctrlNet, i, j, 0), kx::A3(&before.ctrlNet, i, j, 0));
    kx_DeallocateNURBSurface(&s);
    kx_DeallocateNURBSurface(&before);
}

} // namespace
