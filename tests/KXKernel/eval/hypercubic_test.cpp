// The minimiser over the unit cube breaks an oscillation by averaging.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace {

// |u - 0.5|^1.5: every Newton step jumps to the mirror point across the
// minimum, so the iterates alternate between 0.6 and 0.4.
int mirrored(s_Array *x, double *v) {
    *v = std::pow(std::fabs(kx::A1(x, 1) - 0.5), 1.5);
    return 1;
}

TEST(Hypercube, OscillationIsBrokenByTheMeanOfItsPeriod) {
    s_Array x;
    kx_InitializeArray(&x, 1);
    kx_Redim(&x, 1, 1, 1);
    kx::A1(&x, 1) = 0.6;
    int evals = 0;
    double value = -7;
    EXPECT_EQ(kx_HypercubicProgramming(mirrored, 1e-4, 1e-6, &x, &evals, &value), 0);
    EXPECT_NEAR(kx::A1(&x, 1), 0.5, 1e-5);
    // Averaged, not converged: the final value is not evaluated.
    EXPECT_EQ(value, -7.0);
    // Caught at the sixth iteration, the first that looks back: three
    // evaluations an iteration for one variable.
    EXPECT_EQ(evals, 6 * 3);
    kx_Redim(&x, 0);
}

// Coupled quadratics whose minimum over the cube has some variables on a
// bound: once a variable is held there, the others take the minimum of the
// reduced system, not the free Newton step (scipy's bounded L-BFGS-B gives
// (0, 0.6) and (0.18709677, 0.4516129, 1)). The stencil is centred h inside
// a bound, so the answers agree within a few h.
int coupled2(s_Array *x, double *v) {
    const double u = kx::A1(x, 1), w = kx::A1(x, 2);
    *v = (u + 0.5) * (u + 0.5) + (w - 0.6) * (w - 0.6) + u * w;
    return 1;
}
int coupled3(s_Array *x, double *v) {
    const double a = kx::A1(x, 1), b = kx::A1(x, 2), c = kx::A1(x, 3);
    *v = (a - 0.8) * (a - 0.8) + 2 * (b - 0.3) * (b - 0.3) + (c - 1.4) * (c - 1.4) + 0.5 * a * b - 0.7 * b * c + a * c;
    return 1;
}

TEST(Hypercube, VariablesHeldAtABoundLeaveTheOthersAtTheReducedMinimum) {
    struct Case {
        kx_HypercubeObjectiveFn f;
        std::vector<double> want;
    } cases[] = {{coupled2, {0, 0.6}}, {coupled3, {0.18709677, 0.4516129, 1}}};
    for (const Case &c : cases) {
        const int n = int(c.want.size());
        SCOPED_TRACE(n);
        s_Array x;
        kx_InitializeArray(&x, 1);
        kx_Redim(&x, 1, 1, n);
        for (int k = 1; k <= n; ++k)
            kx::A1(&x, k) = 0.5;
        int evals = 0;
        EXPECT_EQ(kx_HypercubicProgramming(c.f, 1e-4, 1e-9, &x, &evals, nullptr), 0);
        for (int k = 1; k <= n; ++k)
            EXPECT_NEAR(kx::A1(&x, k), c.want[size_t(k - 1)], 3e-4) << k;
        kx_Redim(&x, 0);
    }
}

// A start at a corner of the cube, where the free Newton step leaves the
// cube in every variable: holding them all stops at once at the start,
// reported as converged. The bounded minima, from scipy's L-BFGS-B
// (minimize(f, corner, method='L-BFGS-B', bounds=[(0, 1)] * n)) from every
// corner: (0.7, 0) at f = 1 for corner2, whose free minimum
// (-0.114, -1.086) lies beyond the corner (0, 0), and (0.18709677,
// 0.4516129, 1) at f = 0.49483871 for coupled3.
int corner2(s_Array *x, double *v) {
    const double u = kx::A1(x, 1), w = kx::A1(x, 2);
    *v = (u - 0.7) * (u - 0.7) + (w + 1) * (w + 1) - 1.5 * u * w;
    return 1;
}

TEST(Hypercube, StartsAtEveryCornerReachTheBoundedMinimum) {
    struct Case {
        kx_HypercubeObjectiveFn f;
        std::vector<double> want;
        double value;
    } cases[] = {{corner2, {0.7, 0}, 1.0}, {coupled3, {0.18709677, 0.4516129, 1}, 0.49483871}};
    for (const Case &c : cases) {
        const int n = int(c.want.size());
        for (int corner = 0; corner < 1 << n; ++corner) {
            SCOPED_TRACE(testing::Message() << n << " variables, corner " << corner);
            s_Array x;
            kx_InitializeArray(&x, 1);
            kx_Redim(&x, 1, 1, n);
            for (int k = 1; k <= n; ++k)
                kx::A1(&x, k) = (corner >> (k - 1)) & 1;
            double value = -1;
            EXPECT_EQ(kx_HypercubicProgramming(c.f, 1e-4, 1e-9, &x, nullptr, &value), 0);
            for (int k = 1; k <= n; ++k)
                EXPECT_NEAR(kx::A1(&x, k), c.want[size_t(k - 1)], 3e-4) << k;
            EXPECT_NEAR(value, c.value, 1e-6);
            kx_Redim(&x, 0);
        }
    }
}

// An indefinite Hessian: the free Newton step heads for the saddle point
// (0.2525, 0.4752) of (u - 0.3)^2 - (v - 0.45)^2 + 0.2 u v, or, from a
// corner, out of the cube uphill. The minimiser must go downhill to a
// bounded minimum: scipy's L-BFGS-B (minimize(f, start, method='L-BFGS-B',
// bounds=[(0, 1)] * 2)) gives (0.3, 0) at f = -0.2025 from (0, 0), (1, 0)
// and (0.46, 0.41), and (0.2, 1) at f = -0.2525 from (0, 1), (1, 1) and
// (0.5, 0.5). Neither the saddle (f = 0.0256) nor a corner where the
// Newton step was clamped away (f = -0.1125 at (0, 0)) is a minimum.
int saddle(s_Array *x, double *v) {
    const double u = kx::A1(x, 1), w = kx::A1(x, 2);
    *v = (u - 0.3) * (u - 0.3) - (w - 0.45) * (w - 0.45) + 0.2 * u * w;
    return 1;
}

TEST(Hypercube, AnIndefiniteHessianStillLeadsDownhillToABoundedMinimum) {
    struct Case {
        double start[2], want[2], value;
    } cases[] = {{{0, 0}, {0.3, 0}, -0.2025}, {{1, 0}, {0.3, 0}, -0.2025}, {{0.46, 0.41}, {0.3, 0}, -0.2025},
                 {{0, 1}, {0.2, 1}, -0.2525}, {{1, 1}, {0.2, 1}, -0.2525}, {{0.5, 0.5}, {0.2, 1}, -0.2525}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start[0] << ", " << c.start[1]);
        s_Array x;
        kx_InitializeArray(&x, 1);
        kx_Redim(&x, 1, 1, 2);
        kx::A1(&x, 1) = c.start[0];
        kx::A1(&x, 2) = c.start[1];
        double value = 1;
        EXPECT_EQ(kx_HypercubicProgramming(saddle, 1e-4, 1e-9, &x, nullptr, &value), 0);
        for (int k = 1; k <= 2; ++k)
            EXPECT_NEAR(kx::A1(&x, k), c.want[k - 1], 3e-4) << k;
        EXPECT_NEAR(value, c.value, 1e-6);
        kx_Redim(&x, 0);
    }
}

} // namespace

namespace {
double hcLinearScale = 1.0;
int hcLinearInB(s_Array *x, double *v) {
    const double a = kx::A1(x, 1), b = kx::A1(x, 2);
    *v = hcLinearScale * (-(a - 0.45) * (a - 0.45) + std::fabs(b - 0.3));
    return 1;
}
} // namespace

// An objective linear in one variable has a Hessian row of exactly 0 there
// in one unit and of rounding in another (the same objective times 1e6 or
// 1e-3): its Hessian is singular (2) in every unit.
TEST(Hypercube, AHessianRowOfZeroAndItsRoundingTwinAreSingularInEveryUnit) {
    for (const double s : {1.0, 1e6, 1e-3}) {
        SCOPED_TRACE(s);
        hcLinearScale = s;
        s_Array x;
        kx_InitializeArray(&x, 1);
        kx_Redim(&x, 1, 1, 2);
        kx::A1(&x, 1) = 0.5;
        kx::A1(&x, 2) = 0.25;
        double value = 1;
        EXPECT_EQ(kx_HypercubicProgramming(hcLinearInB, 1e-4, 1e-9, &x, nullptr, &value), 2);
        kx_Redim(&x, 0);
    }
    hcLinearScale = 1.0;
}
