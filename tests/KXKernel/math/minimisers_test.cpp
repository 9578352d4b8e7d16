// Direction-set and downhill-simplex minimisers on objectives with known
// minima, with their evaluation limits and cancellation.
#include <gtest/gtest.h>

#include <cmath>

#include "kxkernel/minimise.h"
#include "support/kxarrays.h"

using kxt::Arr;

namespace {

int g_calls = 0;

int bowl(s_Array *x, double *v) {
    ++g_calls;
    const double a = kx::A1(x, 1) - 1, b = kx::A1(x, 2) + 2;
    *v = a * a + b * b;
    return 1;
}

int rosenbrock(s_Array *x, double *v) {
    ++g_calls;
    const double a = kx::A1(x, 1), b = kx::A1(x, 2);
    *v = 100 * (b - a * a) * (b - a * a) + (1 - a) * (1 - a);
    return 1;
}

// A bowl at (0.5, 0.5, 0.5) that cannot be evaluated beyond x1 = 3.
int fenced(s_Array *x, double *v) {
    ++g_calls;
    if (kx::A1(x, 1) > 3) return 0;
    double s = 0;
    for (int i = 1; i <= 3; ++i)
        s += (kx::A1(x, i) - 0.5) * (kx::A1(x, i) - 0.5) * i;
    *v = s;
    return 1;
}

// A bowl at 0.3 whose least value is 10, that cannot be evaluated below
// x1 = -1.
int raised(s_Array *x, double *v) {
    ++g_calls;
    const double t = kx::A1(x, 1);
    if (t < -1) return 0;
    *v = 10 + (t - 0.3) * (t - 0.3);
    return 1;
}

int never(s_Array *, double *) {
    ++g_calls;
    return 0;
}

void identity(Arr &m, int n) {
    kx_Redim(m.p(), 2, 1, n, 1, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            m(i, j) = i == j;
}

int g_progressCalls = 0;
int cancelAlways(double, double, void *user, int mayCancel, s_SolveControl *rec) {
    ++g_progressCalls;
    EXPECT_EQ(user, &g_progressCalls);
    EXPECT_EQ(rec->stop, 77); // the caller's field is left alone
    return mayCancel;
}
int neverCancel(double previous, double current, void *, int, s_SolveControl *) {
    ++g_progressCalls;
    EXPECT_LE(current, previous + 1e300);
    return 0;
}

TEST(DirectionSet, ConvergesOnABowlAndCountsEvaluations) {
    Arr x, xi;
    kxt::fill1(x, {0, 0});
    identity(xi, 2);
    int evals = 0;
    double value = -1;
    g_calls = 0;
    s_SolveControl ctl{neverCancel, 0, nullptr};
    g_progressCalls = 0;
    EXPECT_EQ(kx_DirectionSet(bowl, x.p(), xi.p(), 1e-10, &evals, &value, nullptr, &ctl), 0);
    EXPECT_NEAR(x(1), 1.0, 1e-6);
    EXPECT_NEAR(x(2), -2.0, 1e-6);
    EXPECT_NEAR(value, 0.0, 1e-10);
    EXPECT_EQ(evals, g_calls);
    EXPECT_GT(g_progressCalls, 0);
}

// Directions need not be the axes: skew columns reach the same minimum on
// a bowl whose axes are tilted, and the matrix comes back changed.
TEST(DirectionSet, StartsFromTheGivenDirections) {
    Arr x, xi;
    kxt::fill1(x, {3, 3});
    kx_Redim(xi.p(), 2, 1, 2, 1, 2);
    xi(1, 1) = 1;
    xi(2, 1) = 0.5;
    xi(1, 2) = -0.25;
    xi(2, 2) = 1;
    int evals = 0;
    double value = -1;
    g_calls = 0;
    // (x1 - 1)^2 + (x2 + 2)^2 + (x1 - 1)(x2 + 2): tilted, minimum 0 at (1, -2).
    auto tilted = [](s_Array *v, double *out) {
        ++g_calls;
        const double a = kx::A1(v, 1) - 1, b = kx::A1(v, 2) + 2;
        *out = a * a + b * b + a * b;
        return 1;
    };
    EXPECT_EQ(kx_DirectionSet(tilted, x.p(), xi.p(), 1e-12, &evals, &value, nullptr, nullptr), 0);
    EXPECT_NEAR(x(1), 1.0, 1e-5);
    EXPECT_NEAR(x(2), -2.0, 1e-5);
    EXPECT_NEAR(value, 0.0, 1e-10);
    EXPECT_EQ(evals, g_calls);
    EXPECT_FALSE(xi(1, 1) == 1 && xi(2, 1) == 0.5 && xi(1, 2) == -0.25 && xi(2, 2) == 1);
}

TEST(DirectionSet, ReachesTheRosenbrockMinimum) {
    Arr x, xi;
    kxt::fill1(x, {-1.2, 1.0});
    identity(xi, 2);
    int evals = 0;
    double value = -1;
    EXPECT_EQ(kx_DirectionSet(rosenbrock, x.p(), xi.p(), 1e-14, &evals, &value, nullptr, nullptr), 0);
    EXPECT_NEAR(x(1), 1.0, 1e-3);
    EXPECT_NEAR(x(2), 1.0, 2e-3);
    EXPECT_LT(value, 1e-8);
}

TEST(DirectionSet, FailingRegionsDoNotAbort) {
    // Along x1 the first trial step (to 3.4) lands where the objective
    // cannot be evaluated: the search draws it back and still finds the
    // minimum on the near side, from a start close to the fence or not.
    for (double start : {2.9, 2.0}) {
        Arr x, xi;
        kxt::fill1(x, {start, 2, -1});
        identity(xi, 3);
        int evals;
        double value;
        EXPECT_EQ(kx_DirectionSet(fenced, x.p(), xi.p(), 1e-12, &evals, &value, nullptr, nullptr), 0)
            << start;
        for (int i = 1; i <= 3; ++i)
            EXPECT_NEAR(x(i), 0.5, 1e-5) << start;
    }
}

// Bowls whose minimum lies beyond a fence (the objective fails there): both
// minimisers must reach the bounded minimum, on the fence, and not stop
// where their first trial met it. The minima are closed forms, and agree
// with scipy's L-BFGS-B under the same bounds.
// (x1 - 2)^2 + (x2 + 1)^2 for x1 <= 1: minimum 1 at (1, -1).
int pastTheFence(s_Array *x, double *v) {
    const double a = kx::A1(x, 1), b = kx::A1(x, 2);
    if (a > 1) return 0;
    *v = (a - 2) * (a - 2) + (b + 1) * (b + 1);
    return 1;
}
// (u - 0.7)^2 + (w + 0.3)^2 + 0.1 u w on the unit square: the gradient at
// (0.7, 0) is (0, 0.67), pointing into the square, so that is the minimum,
// 0.09.
int unitSquare(s_Array *x, double *v) {
    const double u = kx::A1(x, 1), w = kx::A1(x, 2);
    if (u < 0 || u > 1 || w < 0 || w > 1) return 0;
    *v = (u - 0.7) * (u - 0.7) + (w + 0.3) * (w + 0.3) + 0.1 * u * w;
    return 1;
}

struct FencedCase {
    const char *name;
    kx_ObjectiveFn f;
    double start[2];
    double scale; // simplex steps (outward from a corner of the square)
    double want[2];
    double value;
};
const FencedCase kFenced[] = {
    {"half plane", pastTheFence, {0, 0}, 0.1, {1, -1}, 1.0},
    {"square, middle", unitSquare, {0.5, 0.5}, 0.1, {0.7, 0}, 0.09},
    {"square, corner", unitSquare, {1, 1}, 0.1, {0.7, 0}, 0.09},
    {"square, corner, long steps", unitSquare, {1, 1}, 1.0, {0.7, 0}, 0.09},
};

TEST(DirectionSet, ReachesTheBoundedMinimumAtAFence) {
    for (const FencedCase &c : kFenced) {
        Arr x, xi;
        kxt::fill1(x, {c.start[0], c.start[1]});
        identity(xi, 2);
        int evals = 0;
        double value = -1;
        EXPECT_EQ(kx_DirectionSet(c.f, x.p(), xi.p(), 1e-10, &evals, &value, nullptr, nullptr), 0) << c.name;
        EXPECT_NEAR(x(1), c.want[0], 1e-6) << c.name;
        EXPECT_NEAR(x(2), c.want[1], 1e-6) << c.name;
        EXPECT_NEAR(value, c.value, 1e-8) << c.name;
    }
}

TEST(Simplex, ReachesTheBoundedMinimumAtAFence) {
    for (const FencedCase &c : kFenced) {
        Arr x, scales;
        kxt::fill1(x, {c.start[0], c.start[1]});
        kxt::fill1(scales, {c.scale, c.scale});
        int evals = 0;
        double value = -1;
        EXPECT_EQ(kx_Simplex(c.f, scales.p(), 1e-10, 1e3, x.p(), &evals, &value, nullptr), 0) << c.name;
        EXPECT_NEAR(x(1), c.want[0], 1e-4) << c.name;
        EXPECT_NEAR(x(2), c.want[1], 1e-4) << c.name;
        EXPECT_NEAR(value, c.value, 1e-8) << c.name;
    }
}

TEST(Simplex, NoPointCanBeEvaluated) {
    Arr x;
    kxt::fill1(x, {0.25, -3});
    int evals = 0;
    double value = 0;
    g_calls = 0;
    EXPECT_EQ(kx_Simplex(never, nullptr, 1e-6, 123.0, x.p(), &evals, &value, nullptr), 1);
    EXPECT_EQ(x(1), 0.25);
    EXPECT_EQ(x(2), -3.0);
    EXPECT_EQ(value, 123.0);
    EXPECT_EQ(evals, 3);
    EXPECT_EQ(g_calls, 3);
}

TEST(Simplex, ConvergesOnlyAfterTheSimplexHasShrunk) {
    Arr x, scales;
    kxt::fill1(x, {0, 0});
    kxt::fill1(scales, {0.1, 0.1});
    int evals = 0;
    double value = 0;
    g_calls = 0;
    ASSERT_EQ(kx_Simplex(bowl, scales.p(), 1e-8, 1e9, x.p(), &evals, &value, nullptr), 0);
    EXPECT_EQ(evals, g_calls);
    EXPECT_LT(value, 1e-8);
    // A volume 10^n below the start means edges of about 0.1 / 10 each at
    // most; the best point is much closer than the start.
    EXPECT_NEAR(x(1), 1.0, 1e-3);
    EXPECT_NEAR(x(2), -2.0, 1e-3);
    double v;
    bowl(x.p(), &v);
    EXPECT_EQ(v, value);
}

TEST(Simplex, FindsTheRosenbrockMinimumOrStopsAtTheLimit) {
    Arr x;
    kxt::fill1(x, {-1.2, 1.0});
    int evals = 0;
    double value = 0;
    ASSERT_EQ(kx_Simplex(rosenbrock, nullptr, 1e-12, 1e9, x.p(), &evals, &value, nullptr), 0);
    EXPECT_LE(evals, 300);
    EXPECT_NEAR(x(1), 1.0, 1e-4);
    EXPECT_NEAR(x(2), 1.0, 1e-4);
    // A tolerance that can never be met stops after 300 evaluations (the
    // limit for two variables) with the best point ever evaluated.
    kxt::fill1(x, {-1.2, 1.0});
    EXPECT_EQ(kx_Simplex(rosenbrock, nullptr, 0.0, 1e9, x.p(), &evals, &value, nullptr), 2);
    EXPECT_GT(evals, 300);
    EXPECT_LE(evals, 303);
    double v;
    rosenbrock(x.p(), &v);
    EXPECT_EQ(v, value);
    EXPECT_LT(value, 1e-6);
}

TEST(Simplex, FailureValuesAndCancellation) {
    Arr x;
    kxt::fill1(x, {2.5, 0, 0});
    int evals;
    double value;
    EXPECT_EQ(kx_Simplex(fenced, nullptr, 1e-10, 1e6, x.p(), &evals, &value, nullptr), 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(x(i), 0.5, 1e-3);

    // A failure value below every value the objective gives: the best
    // point is still the best one evaluated, whether or not points were met
    // that cannot be evaluated.
    for (double start : {0.1, -0.9}) {
        kxt::fill1(x, {start});
        Arr scales;
        kxt::fill1(scales, {0.1});
        EXPECT_EQ(kx_Simplex(raised, scales.p(), 1e-12, 1.0, x.p(), &evals, &value, nullptr), 0);
        EXPECT_NEAR(x(1), 0.3, 1e-4) << start;
        EXPECT_NEAR(value, 10, 1e-8) << start;
    }

    kxt::fill1(x, {0, 0});
    s_SolveControl ctl{cancelAlways, 77, &g_progressCalls};
    g_progressCalls = 0;
    g_calls = 0;
    EXPECT_EQ(kx_Simplex(bowl, nullptr, 1e-10, 1e6, x.p(), &evals, &value, &ctl), 3);
    EXPECT_EQ(evals, g_calls);
    double v;
    bowl(x.p(), &v);
    EXPECT_EQ(v, value);
}

// A progress function that asks to stop on every call that may not cancel:
// the calls told so are not cancelled, and the simplex runs to the minimum.
struct Calls {
    int mayNot = 0, may = 0;
    bool firstMayNot = false;
};
int stopWhereNotAllowed(double, double, void *user, int mayCancel, s_SolveControl *) {
    auto *c = static_cast<Calls *>(user);
    if (c->mayNot + c->may == 0) c->firstMayNot = mayCancel == 0;
    (mayCancel ? c->may : c->mayNot)++;
    return mayCancel ? 0 : 1;
}

TEST(Simplex, OnlyCallsThatMayCancelCanStopIt) {
    Arr x;
    kxt::fill1(x, {0, 0});
    int evals = 0;
    double value = 0;
    Calls calls;
    s_SolveControl ctl{stopWhereNotAllowed, 0, &calls};
    ASSERT_EQ(kx_Simplex(bowl, nullptr, 1e-10, 1e9, x.p(), &evals, &value, &ctl), 0);
    EXPECT_NEAR(x(1), 1.0, 1e-3);
    EXPECT_NEAR(x(2), -2.0, 1e-3);
    EXPECT_TRUE(calls.firstMayNot); // the initial simplex is reported first
    EXPECT_GT(calls.mayNot, 0);
    EXPECT_GT(calls.may, 0);
}

} // namespace
