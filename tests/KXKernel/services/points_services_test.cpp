// Closest points on triangles and segments, and the hypercube minimiser.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"

namespace {

const double tri[9] = {0, 0, 0, 4, 0, 0, 0, 4, 0}; // A, B, C

struct TriangleCase {
    double p[3];
    double closest[3];
    double bary[3];
};

TEST(ClosestPoints, TriangleRegions) {
    const TriangleCase cases[] = {
        {{1, 1, 5}, {1, 1, 0}, {0.5, 0.25, 0.25}}, // above the interior: the foot
        {{-1, -2, 1}, {0, 0, 0}, {1, 0, 0}},       // beyond corner A
        {{6, -1, 0}, {4, 0, 0}, {0, 1, 0}},        // beyond corner B
        {{-1, 7, 0}, {0, 4, 0}, {0, 0, 1}},        // beyond corner C
        {{2, -3, 0}, {2, 0, 0}, {0.5, 0.5, 0}},    // beyond edge A-B
        {{-2, 1, 0}, {0, 1, 0}, {0.75, 0, 0.25}},  // beyond edge C-A
        {{3, 3, 0}, {2, 2, 0}, {0, 0.5, 0.5}},     // beyond edge B-C
        {{-0.5, -3, 0}, {0, 0, 0}, {1, 0, 0}},     // two negative: the corner, not the edge
    };
    for (const auto &c : cases) {
        double b[3], q[3], d = -1;
        ASSERT_EQ(kx_ClosestPtOnTriangle(c.p, tri, b, q, &d), 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(q[k], c.closest[k], 1e-14) << c.p[0] << " " << c.p[1];
            EXPECT_NEAR(b[k], c.bary[k], 1e-14) << c.p[0] << " " << c.p[1];
        }
        EXPECT_NEAR(
            d,
            std::sqrt(std::pow(c.p[0] - q[0], 2) + std::pow(c.p[1] - q[1], 2) + std::pow(c.p[2] - q[2], 2)),
            1e-14);
    }
    const double line[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    double b[3] = {7, 7, 7}, q[3], d;
    const double p[3] = {1, 0, 0};
    EXPECT_EQ(kx_ClosestPtOnTriangle(p, line, b, q, &d), 0);
    EXPECT_EQ(kx_GetProjectedPtBarycentricCoordinates(p, line, b), 0);
    EXPECT_EQ(b[0], 7.0);
}

// A triangle whose angle at A is obtuse, tilted in space, in millimetres:
// beyond A (both other coordinates negative) the nearest point lies inside
// the edge A-B, not at the corner. The feet were found with numpy as the
// nearest of the interior foot and the three edges' nearest points.
TEST(ClosestPoints, BeyondAnObtuseCornerTheNearestPointIsOnAnEdge) {
    const double obtuse[9] = {100, 200, 50, 500, 200, 350, -200, 300, -100};
    struct Case {
        double p[3], closest[3], bary[3], distance;
    } cases[] = {
        {{300, -100, 200}, {300, 200, 200}, {0.5, 0.5, 0}, 300.0},
        {{150, 150, 0}, {108, 200, 56}, {0.98, 0.02, 0}, 86.02325267042627},
        {{-300, 400, 0}, {-200, 300, -100}, {0, 0, 1}, 173.20508075688772},
    };
    for (const Case &c : cases) {
        double b[3], q[3], d = -1;
        ASSERT_EQ(kx_ClosestPtOnTriangle(c.p, obtuse, b, q, &d), 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(q[k], c.closest[k], 1e-9) << c.p[0] << " " << c.p[1] << " " << c.p[2];
            EXPECT_NEAR(b[k], c.bary[k], 1e-12) << c.p[0] << " " << c.p[1] << " " << c.p[2];
        }
        EXPECT_NEAR(d, c.distance, 1e-9);
    }
    // Every corner of triangles of all shapes: no point of the triangle is
    // nearer than the one returned (sampled on a fine barycentric grid).
    for (int t = 0; t < 40; ++t) {
        double tri[9];
        for (int k = 0; k < 9; ++k)
            tri[k] = std::sin(1.7 * (t + 1) * (k + 1)) * 3;
        for (int g = 0; g < 30; ++g) {
            const double p[3] = {std::cos(0.9 * g + t) * 6, std::sin(1.3 * g - t) * 6, std::cos(2.1 * g) * 2};
            double b[3], q[3], d = -1;
            if (!kx_ClosestPtOnTriangle(p, tri, b, q, &d)) continue;
            double best = 1e300;
            const int N = 200;
            for (int i = 0; i <= N; ++i)
                for (int j = 0; i + j <= N; ++j) {
                    const double b1 = double(i) / N, b2 = double(j) / N, b3 = 1 - b1 - b2;
                    double e = 0;
                    for (int k = 0; k < 3; ++k) {
                        const double x = b1 * tri[k] + b2 * tri[3 + k] + b3 * tri[6 + k] - p[k];
                        e += x * x;
                    }
                    best = std::fmin(best, std::sqrt(e));
                }
            EXPECT_LE(d, best + 1e-12) << t << " " << g;
        }
    }
}

// A thin triangle (height a thousandth of its base) is a triangle whatever
// the units of its corners: a 1 mm sliver written in metres gives the foot
// of the point above it as the same sliver in millimetres does, scaled. One
// ten million times thinner than its base it is degenerate in both.
TEST(ClosestPoints, ThinTriangleIsJudgedAlikeInMetresAndMillimetres) {
    for (double unit : {1e-3, 1.0, 1e3}) {
        for (double h : {1e-3, 1e-5}) {
            const double sliver[9] = {0, 0, 0, unit, 0, 0, 0.5 * unit, h * unit, 0};
            const double p[3] = {0.5 * unit, 0.5 * h * unit, 0.1 * unit};
            double b[3] = {0, 0, 0}, q[3], d = -1;
            ASSERT_EQ(kx_ClosestPtOnTriangle(p, sliver, b, q, &d), 1) << unit << " " << h;
            EXPECT_NEAR(d, 0.1 * unit, 1e-9 * unit) << unit << " " << h;
            EXPECT_NEAR(q[0], 0.5 * unit, 1e-9 * unit) << unit << " " << h;
            EXPECT_NEAR(b[0], 0.25, 1e-6) << unit << " " << h;
            EXPECT_NEAR(b[2], 0.5, 1e-6) << unit << " " << h;
            EXPECT_EQ(kx_GetProjectedPtBarycentricCoordinates(p, sliver, b), 1) << unit << " " << h;
        }
        const double hair[9] = {0, 0, 0, unit, 0, 0, 0.5 * unit, 1e-7 * unit, 0};
        const double p[3] = {0.5 * unit, 0, 0.1 * unit};
        double b[3], q[3], d;
        EXPECT_EQ(kx_ClosestPtOnTriangle(p, hair, b, q, &d), 0) << unit;
    }
}

TEST(ClosestPoints, SegmentClampsToItsEnds) {
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    const double pts[][3] = {{1, 1, 0}, {-1, 1, 0}, {5, 0, 1}};
    const double want[] = {0.5, 0.0, 1.0};
    for (int i = 0; i < 3; ++i) {
        double s, q[3], d;
        kx_ClosestPtOnSegment(pts[i], a, b, &s, q, &d);
        EXPECT_EQ(s, want[i]);
        EXPECT_NEAR(q[0], 2 * want[i], 1e-15);
        EXPECT_NEAR(d,
                    std::sqrt(std::pow(pts[i][0] - q[0], 2) + pts[i][1] * pts[i][1] + pts[i][2] * pts[i][2]),
                    1e-15);
    }
    double s = -1, q[3], d;
    const double p[3] = {3, 4, 0};
    kx_ClosestPtOnSegment(p, a, a, &s, q, &d);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(d, 5.0);
}

// Objectives of the minimiser, with an evaluation count.
int calls = 0;
int bowl(s_Array *x, double *v) {
    ++calls;
    const double u = kx::A1(x, 1), w = kx::A1(x, 2);
    *v = (u - 0.3) * (u - 0.3) + (w - 0.7) * (w - 0.7);
    return 1;
}
int outside(s_Array *x, double *v) {
    ++calls;
    const double u = kx::A1(x, 1);
    *v = (u + 1) * (u + 1);
    return 1;
}
int failing(s_Array *, double *) {
    ++calls;
    return 0;
}
int flat(s_Array *, double *v) {
    *v = 1.0;
    return 1;
}

TEST(Hypercube, MinimisesInsideAndAtTheBounds) {
    s_Array x;
    kx_InitializeArray(&x, 1);
    kx_Redim(&x, 1, 1, 2);
    kx::A1(&x, 1) = 0.5;
    kx::A1(&x, 2) = 0.5;
    int evals = 0;
    double value = -1;
    calls = 0;
    EXPECT_EQ(kx_HypercubicProgramming(bowl, 1e-4, 1e-9, &x, &evals, &value), 0);
    EXPECT_NEAR(kx::A1(&x, 1), 0.3, 1e-8);
    EXPECT_NEAR(kx::A1(&x, 2), 0.7, 1e-8);
    EXPECT_NEAR(value, 0.0, 1e-15);
    // Six evaluations an iteration for two variables (centre, two a variable,
    // one a pair), plus the final one.
    EXPECT_EQ(evals % 6, 0);
    EXPECT_EQ(calls, evals + 1);
    // A minimum outside the cube: the variable stops at its bound.
    kx_Redim(&x, 1, 1, 1);
    kx::A1(&x, 1) = 0.5;
    EXPECT_EQ(kx_HypercubicProgramming(outside, 1e-4, 1e-9, &x, &evals, &value), 0);
    EXPECT_EQ(kx::A1(&x, 1), 0.0);
    EXPECT_NEAR(value, 1.0, 1e-12);
    kx_Redim(&x, 0);
}

// Records the stencil centres: the first evaluation of every iteration.
std::vector<double> centres;
int far(s_Array *x, double *v) {
    if (calls++ % 3 == 0) centres.push_back(kx::A1(x, 1));
    const double u = kx::A1(x, 1);
    *v = (u - 0.9) * (u - 0.9);
    return 1;
}

TEST(Hypercube, LongStepsAreShortenedAndTheStencilStaysInside) {
    s_Array x;
    kx_InitializeArray(&x, 1);
    kx_Redim(&x, 1, 1, 1);
    // From 0 the stencil is centred at h, not at the bound; steps of 0.8
    // are cut to 0.2.
    kx::A1(&x, 1) = 0.0;
    calls = 0;
    centres.clear();
    int evals = 0;
    EXPECT_EQ(kx_HypercubicProgramming(far, 0.01, 1e-9, &x, &evals, nullptr), 0);
    EXPECT_NEAR(kx::A1(&x, 1), 0.9, 1e-9);
    ASSERT_GE(centres.size(), 5u);
    EXPECT_EQ(centres[0], 0.01);
    EXPECT_NEAR(centres[1], 0.2, 1e-15);
    EXPECT_NEAR(centres[2], 0.4, 1e-15);
    EXPECT_NEAR(centres[3], 0.6, 1e-15);
    EXPECT_NEAR(centres[4], 0.8, 1e-15);
    kx_Redim(&x, 0);
}

// An objective whose minimum wanders on every iteration (three evaluations
// each for one variable), never repeating within the tolerance.
int wandering(s_Array *x, double *v) {
    const int iteration = calls++ / 3;
    const double m = 0.5 + 0.05 * std::sin(1.3 * iteration), u = kx::A1(x, 1);
    *v = (u - m) * (u - m);
    return 1;
}

TEST(Hypercube, FailuresAreReported) {
    s_Array x;
    kx_InitializeArray(&x, 1);
    kx_Redim(&x, 1, 1, 2);
    kx::A1(&x, 1) = 0.25;
    kx::A1(&x, 2) = 0.75;
    int evals = -1;
    calls = 0;
    EXPECT_EQ(kx_HypercubicProgramming(failing, 1e-4, 1e-9, &x, &evals, nullptr), 1);
    EXPECT_EQ(evals, 0);
    EXPECT_EQ(calls, 1);
    // A flat objective has a singular Hessian: an error, the start kept.
    EXPECT_EQ(kx_HypercubicProgramming(flat, 1e-4, 1e-9, &x, &evals, nullptr), 2);
    EXPECT_EQ(kx::A1(&x, 1), 0.25);
    EXPECT_EQ(kx::A1(&x, 2), 0.75);
    // No convergence in 30 iterations: 3, the start kept.
    kx_Redim(&x, 1, 1, 1);
    kx::A1(&x, 1) = 0.25;
    calls = 0;
    EXPECT_EQ(kx_HypercubicProgramming(wandering, 1e-4, 1e-9, &x, &evals, nullptr), 3);
    EXPECT_EQ(kx::A1(&x, 1), 0.25);
    EXPECT_EQ(evals, 90);
    kx_Redim(&x, 0);
}

} // namespace
