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

// A straight spline off the origin, rows numbered from 1, sampled at uneven
// parameters: recognised with its parameters, not without them (i/n), and
// a point or tangent off by more than the tolerance (|D| x 1e-6) fails.
TEST(EdgeHermite, UniformLineOffTheOriginWithParameters) {
    const double P0[3] = {1, 2, 3}, D[3] = {4, -2, 1};
    const double ts[5] = {0, 0.2, 0.5, 0.7, 1};
    kx::ScopedArray p, t;
    kx_Redim(p.get(), 1, 0, 4);
    kx_Redim(t.get(), 3, 1, 5, 0, 1, 1, 3);
    auto fill = [&] {
        for (int i = 0; i <= 4; ++i) {
            kx::A1(p.get(), i) = ts[i];
            for (int c = 0; c < 3; ++c) {
                kx::A3(t.get(), i + 1, 0, c + 1) = P0[c] + ts[i] * D[c];
                kx::A3(t.get(), i + 1, 1, c + 1) = D[c];
            }
        }
    };
    fill();
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    EXPECT_EQ(kx_IsHermiteSplineUniformLine(p.get(), t.get(), 1e-6, a, b), 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(a[c], P0[c]);
        EXPECT_EQ(b[c], P0[c] + D[c]);
    }
    EXPECT_EQ(kx_IsHermiteSplineUniformLine(nullptr, t.get(), 1e-6, a, b), 0);
    const double tol = std::sqrt(21.0) * 1e-6;
    struct Case {
        int row, which, column;
        double by;
        int want;
    } cases[] = {{3, 0, 2, 0.5 * tol, 1}, {3, 0, 2, 2 * tol, 0}, {4, 1, 3, 0.5 * tol, 1}, {4, 1, 3, 2 * tol, 0}};
    for (const Case &c : cases) {
        fill();
        kx::A3(t.get(), c.row, c.which, c.column) += c.by;
        EXPECT_EQ(kx_IsHermiteSplineUniformLine(p.get(), t.get(), 1e-6, nullptr, nullptr), c.want)
            << c.row << " " << c.which << " " << c.by / tol;
    }
}

// A point off a warped patch whose corners are all off the origin: the
// solve makes the remainder P - X(s, t) perpendicular to the mean
// derivatives A and B. Expected (s, t) by scipy's fsolve of R.A = R.B = 0.
TEST(EdgeHermite, BilinearSolveOffThePatch) {
    const double C[12] = {1, 2, 0.5, 4, 2.5, 0.5, 0.5, 5, 1, 4.5, 6, 2.5};
    const double P[3] = {1.98, 3.94, 1.77};
    double st[2] = {0.5, 0.5};
    ASSERT_EQ(kx_SolveBilinear(P, C, st), 0);
    EXPECT_NEAR(st[0], 0.37849097, 1e-6);
    EXPECT_NEAR(st[1], 0.62201943, 1e-6);
    // Inserted values come back with the parameters re-based to 0: four
    // points, 0, 0.25, 0.5 and 1.
    kx::ScopedArray p, t, po, to;
    kx_Redim(p.get(), 1, 1, 3);
    kx_Redim(t.get(), 3, 1, 3, 0, 1, 1, 3);
    kx_ZeroArray(t.get());
    for (int i = 1; i <= 3; ++i) {
        kx::A1(p.get(), i) = 0.5 * (i - 1);
        kx::A3(t.get(), i, 0, 1) = 2 + 0.5 * (i - 1);
        kx::A3(t.get(), i, 1, 1) = 1;
    }
    SDAF v{0, nullptr};
    kx_AppendToSDAF(&v, 0.25);
    ASSERT_EQ(kx_InsertPtsInHermiteSpline(p.get(), t.get(), &v, 1e-6, po.get(), to.get()), 4);
    EXPECT_EQ(po.get()->lower[0], 0);
    EXPECT_EQ(kx::A1(po.get(), 1), 0.25);
    EXPECT_NEAR(kx::A3(to.get(), 1, 0, 1), 2.25, 1e-14);
    EXPECT_NEAR(kx::A3(to.get(), 3, 0, 1), 3, 1e-14);
    kx_RedimSDAF(&v, 0);
}

namespace {

// A warped patch a millimetre wide, oblique and off the origin, in metres
// and in millimetres, the point at (0.3, 0.6) and with a coordinate moved by
// one rounding step: solved to that point from the patch's middle in every
// case (a test on the remainder's absolute size stopped at once in metres).
TEST(EdgeHermite, BilinearSolveOfAMillimetrePatchInAnyUnit) {
    const double O[3] = {21.5, -3.25, 4.75};
    const double corners[12] = {0, 0, 0, 1, 0.2, 0.1, 0.1, 0.9, 0.3, 1.2, 1.1, 0.2};
    const double s = 0.3, u = 0.6;
    for (double scale : {1e-3, 1.0}) // the model in metres, then millimetres
        for (int twin : {0, 1}) {
            double C[12], P[3];
            for (int i = 0; i < 4; ++i)
                for (int k = 0; k < 3; ++k)
                    C[3 * i + k] = 1000 * scale * O[k] + scale * corners[3 * i + k];
            for (int k = 0; k < 3; ++k)
                P[k] = (1 - s) * (1 - u) * C[k] + s * (1 - u) * C[3 + k] + (1 - s) * u * C[6 + k] + s * u * C[9 + k];
            if (twin) P[1] = std::nextafter(P[1], 1e300);
            double st[2] = {0.5, 0.5};
            ASSERT_EQ(kx_SolveBilinear(P, C, st), 0) << scale << " " << twin;
            // Within a millionth of the patch (far inside its chord height).
            EXPECT_NEAR(st[0], s, 1e-6) << scale << " " << twin;
            EXPECT_NEAR(st[1], u, 1e-6) << scale << " " << twin;
        }
}

} // namespace
