// The minimiser over the unit cube breaks an oscillation by averaging.
#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
