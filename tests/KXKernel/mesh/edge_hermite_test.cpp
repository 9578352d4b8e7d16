// Hermite splines of edges: inserted points lie on the cubic segments,
// near values are skipped, straight uniform splines are recognised, and
// bilinear patches are inverted.
#include <gtest/gtest.h>

#include <cmath>

#include "kxkernel/kxkernel.h"

namespace {

// The spline of x(t) = t^3 on 0, 0.5, 1 (exact for a cubic Hermite).
void cubicSpline(s_Array *p, s_Array *t) {
    kx_Redim(p, 1, 0, 2);
    kx_Redim(t, 3, 0, 2, 0, 1, 1, 3);
    kx_ZeroArray(t);
    for (int i = 0; i <= 2; ++i) {
        const double u = 0.5 * i;
        kx::A1(p, i) = u;
        kx::A3(t, i, 0, 1) = u * u * u;
        kx::A3(t, i, 1, 1) = 3 * u * u;
        kx::A3(t, i, 0, 2) = 2 * u; // y = 2t, a line
        kx::A3(t, i, 1, 2) = 2;
    }
}

} // namespace

TEST(EdgeHermite, InsertedPointsFollowTheSegments) {
    kx::ScopedArray p, t, po, to;
    cubicSpline(p.get(), t.get());
    SDAF v{0, nullptr};
    for (double x : {0.8, 0.3, 0.5 + 1e-9, 0.3 + 1e-8})
        kx_AppendToSDAF(&v, x);
    ASSERT_EQ(kx_InsertPtsInHermiteSpline(p.get(), t.get(), &v, 1e-6, po.get(), to.get()), 5);
    const double want[5] = {0, 0.3, 0.5, 0.8, 1};
    for (int i = 0; i <= 4; ++i) {
        const double u = want[i];
        EXPECT_DOUBLE_EQ(kx::A1(po.get(), i), u);
        EXPECT_NEAR(kx::A3(to.get(), i, 0, 1), u * u * u, 1e-14);
        EXPECT_NEAR(kx::A3(to.get(), i, 1, 1), 3 * u * u, 1e-14);
        EXPECT_NEAR(kx::A3(to.get(), i, 0, 2), 2 * u, 1e-14);
    }
    kx_RedimSDAF(&v, 0);
}

TEST(EdgeHermite, UniformLinesAndBilinearPatches) {
    kx::ScopedArray t;
    kx_Redim(t.get(), 3, 0, 2, 0, 1, 1, 3);
    kx_ZeroArray(t.get());
    for (int i = 0; i <= 2; ++i) {
        kx::A3(t.get(), i, 0, 1) = 4.0 * i / 2;
        kx::A3(t.get(), i, 1, 1) = 4.0;
    }
    double a[3], b[3];
    EXPECT_EQ(kx_IsHermiteSplineUniformLine(nullptr, t.get(), 1e-9, a, b), 1);
    EXPECT_EQ(b[0], 4.0);
    kx::A3(t.get(), 1, 0, 1) = 0.6 * 4; // the middle point at 0.6 of the chord
    EXPECT_EQ(kx_IsHermiteSplineUniformLine(nullptr, t.get(), 1e-9, a, b), 0);

    const double C[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const double P[3] = {0.25, 0.75, 0};
    double st[2] = {0, 0};
    EXPECT_EQ(kx_SolveBilinear(P, C, st), 0);
    EXPECT_NEAR(st[0], 0.25, 1e-12);
    EXPECT_NEAR(st[1], 0.75, 1e-12);
    // A skewed patch: the answer reproduces the point.
    const double D[12] = {0, 0, 0, 2, 0, 0.5, 0, 1, 0, 2.5, 1.5, 1};
    double q[2] = {0.5, 0.5};
    const double s = 0.3, u = 0.6;
    double X[3];
    for (int k = 0; k < 3; ++k)
        X[k] = (1 - s) * (1 - u) * D[k] + s * (1 - u) * D[3 + k] + (1 - s) * u * D[6 + k] + s * u * D[9 + k];
    EXPECT_EQ(kx_SolveBilinear(X, D, q), 0);
    EXPECT_NEAR(q[0], s, 1e-5);
    EXPECT_NEAR(q[1], u, 1e-5);
}
