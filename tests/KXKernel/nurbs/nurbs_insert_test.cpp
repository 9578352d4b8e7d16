// Knot insertion, splitting and reversal keep the shape; knot removal
// within its tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kxkernel/nurbs.h"
#include "support/nurbs_ref.h"

using nurbs_test::Arr;
using nurbs_test::fill1;

namespace {

// A bicubic net with non-uniform u knots, rational or not.
void makeSurface(NURBSurface *s, bool rational, std::vector<double> uknots = {}) {
    const int nu = uknots.empty() ? 6 : int(uknots.size()) - 4;
    nurbs_test::makeSurface(
        s, 4, 3, nu, 5,
        [](int i, int j) {
            return std::vector<double>{i + 0.1 * j, j - 0.2 * i, std::sin(0.7 * i + 0.4 * j)};
        },
        [rational](int i, int j) { return rational ? 0.5 + 0.25 * ((3 * i + j) % 4) : 1.0; });
    if (!uknots.empty()) fill1(&s->uKnots, uknots);
}

double surfDistance(const NURBSurface *a, double ua, double va, const NURBSurface *b, double ub, double vb) {
    double p[3], q[3];
    EXPECT_TRUE(nurbs_test::evalSurf(a, ua, va, p));
    EXPECT_TRUE(nurbs_test::evalSurf(b, ub, vb, q));
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

TEST(NurbsInsert, KnotInsertionKeepsTheShape) {
    for (bool rational : {false, true})
        for (int dir : {0, 1}) {
            NURBSurface s, orig;
            makeSurface(&s, rational, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1});
            kx_InitializeNURBSurface(&orig);
            kx_CopyNURBSurface(&orig, &s);
            if (dir == 0) kx_NURBSurfInsertUKnot(&s, 0.45, 2);
            else kx_NURBSurfInsertVKnot(&s, 0.45, 2);
            EXPECT_EQ(dir == 0 ? s.nvu : s.nvv, dir == 0 ? orig.nvu + 2 : orig.nvv + 2);
            // The weights are kept beside the points.
            EXPECT_EQ(kx_LBound(&s.ctrlNet, 3), 0);
            for (int a = 0; a <= 20; ++a)
                for (int b = 0; b <= 20; ++b)
                    EXPECT_LT(surfDistance(&s, a / 20.0, b / 20.0, &orig, a / 20.0, b / 20.0), 1e-13)
                        << rational << dir << " " << a << " " << b;
            // Inserting a knot that already occurs often enough changes nothing;
            // a value within 1e-12 of it counts towards the multiplicity.
            const int before = s.nvu;
            kx_NURBSurfInsertUKnot(&s, 0.3 + 1e-13, 1);
            EXPECT_EQ(s.nvu, before);
            kx_NURBSurfInsertUKnot(&s, 0.3 + 1e-13, 2);
            EXPECT_EQ(s.nvu, before + 1);
            EXPECT_EQ(kx::A1(&s.uKnots, 6), 0.3 + 1e-13);
            kx_DeallocateNURBSurface(&s);
            kx_DeallocateNURBSurface(&orig);
        }
    // Raising a knot that is already there (once) to full multiplicity keeps
    // the shape too.
    for (bool rational : {false, true}) {
        NURBSurface s, orig;
        makeSurface(&s, rational, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1});
        kx_InitializeNURBSurface(&orig);
        kx_CopyNURBSurface(&orig, &s);
        kx_NURBSurfInsertUKnot(&s, 0.3, 3);
        EXPECT_EQ(s.nvu, orig.nvu + 2);
        for (int a = 0; a <= 20; ++a)
            for (int b = 0; b <= 4; ++b)
                EXPECT_LT(surfDistance(&s, a / 20.0, b / 4.0, &orig, a / 20.0, b / 4.0), 1e-13)
                    << rational << a;
        kx_DeallocateNURBSurface(&s);
        kx_DeallocateNURBSurface(&orig);
    }
}

TEST(NurbsInsert, SplitHalvesReproduceTheSurface) {
    struct Case {
        std::vector<double> knots;
        double u;
        int rowsA, rowsB;
    } cases[] = {
        {{0, 0, 0, 0, 1, 1, 1, 1}, 0.5, 4, 4},
        {{0, 0, 0, 0, 0.25, 0.75, 1, 1, 1, 1}, 0.5, 5, 5},
        {{0, 0, 0, 0, 0.25, 0.75, 1, 1, 1, 1}, 0.6, 5, 5},
    };
    for (bool rational : {false, true})
        for (const auto &cs : cases) {
            NURBSurface s, orig, A, B;
            makeSurface(&s, rational, cs.knots);
            kx_InitializeNURBSurface(&orig);
            kx_InitializeNURBSurface(&A);
            kx_InitializeNURBSurface(&B);
            kx_CopyNURBSurface(&orig, &s);
            ASSERT_EQ(kx_NURBSurfUSplit(&s, cs.u, &A, &B), 0);
            EXPECT_EQ(A.nvu, cs.rowsA);
            EXPECT_EQ(B.nvu, cs.rowsB);
            EXPECT_EQ(kx::A1(&A.uKnots, 1), 0.0);
            EXPECT_EQ(kx::A1(&B.uKnots, B.nvu + 4), 1.0);
            if (cs.knots.size() == 10 && cs.u == 0.5) {
                EXPECT_DOUBLE_EQ(kx::A1(&A.uKnots, 5), 0.5);
                EXPECT_DOUBLE_EQ(kx::A1(&B.uKnots, 5), 0.5);
            }
            // A's last row is B's first row.
            for (int j = 1; j <= s.nvv; ++j)
                for (int c = 0; c <= 3; ++c)
                    EXPECT_EQ(kx::A3(&A.ctrlNet, A.nvu, j, c), kx::A3(&B.ctrlNet, 1, j, c));
            for (int a = 0; a <= 10; ++a)
                for (int b = 0; b <= 10; ++b) {
                    const double t = a / 10.0, v = b / 10.0;
                    EXPECT_LT(surfDistance(&A, t, v, &orig, t * cs.u, v), 1e-12) << rational;
                    EXPECT_LT(surfDistance(&B, t, v, &orig, cs.u + t * (1 - cs.u), v), 1e-12) << rational;
                }
            // In v as well.
            NURBSurface C, D;
            kx_InitializeNURBSurface(&C);
            kx_InitializeNURBSurface(&D);
            ASSERT_EQ(kx_NURBSurfVSplit(&orig, 0.3, &C, &D), 0);
            for (int a = 0; a <= 10; ++a)
                EXPECT_LT(surfDistance(&D, a / 10.0, 0.5, &s, a / 10.0, 0.3 + 0.5 * 0.7), 1e-12);
            for (NURBSurface *x : {&s, &orig, &A, &B, &C, &D}) kx_DeallocateNURBSurface(x);
        }
}

// A knot of full multiplicity already at the split: the upper half starts
// on the row after the lower half's last one, not on it.
TEST(NurbsInsert, SplitAtAKnotOfFullMultiplicity) {
    for (bool rational : {false, true}) {
        NURBSurface s, A, B;
        makeSurface(&s, rational, {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1});
        // Rows 4 and 5 differ: the two halves meet in no common row.
        kx_InitializeNURBSurface(&A);
        kx_InitializeNURBSurface(&B);
        NURBSurface orig;
        kx_InitializeNURBSurface(&orig);
        kx_CopyNURBSurface(&orig, &s);
        ASSERT_EQ(kx_NURBSurfUSplit(&s, 0.5, &A, &B), 0);
        ASSERT_EQ(A.nvu, 4);
        ASSERT_EQ(B.nvu, 4);
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= s.nvv; ++j)
                for (int c = 0; c <= 3; ++c) {
                    EXPECT_EQ(kx::A3(&A.ctrlNet, i, j, c), kx::A3(&orig.ctrlNet, i, j, c)) << i << " " << j;
                    EXPECT_EQ(kx::A3(&B.ctrlNet, i, j, c), kx::A3(&orig.ctrlNet, i + 4, j, c))
                        << i << " " << j;
                }
        for (int a = 1; a <= 10; ++a)
            for (int b = 0; b <= 10; ++b) {
                const double t = a / 10.0, v = b / 10.0;
                EXPECT_LT(surfDistance(&B, t, v, &orig, 0.5 + 0.5 * t, v), 1e-12) << rational;
                EXPECT_LT(surfDistance(&A, 1 - t, v, &orig, 0.5 - 0.5 * t, v), 1e-12) << rational;
            }
        for (NURBSurface *x : {&s, &orig, &A, &B})
            kx_DeallocateNURBSurface(x);
    }
}

TEST(NurbsInsert, SplitRefusesAParameterOutsideTheRange) {
    NURBSurface s, A, B;
    makeSurface(&s, false);
    kx_InitializeNURBSurface(&A);
    kx_InitializeNURBSurface(&B);
    EXPECT_NE(kx_NURBSurfUSplit(&s, 0.0, &A, &B), 0);
    EXPECT_NE(kx_NURBSurfUSplit(&s, 1.5, &A, &B), 0);
    EXPECT_EQ(s.nvu, 6);
    EXPECT_EQ(A.nvu, 0);
    kx_DeallocateNURBSurface(&s);
}

TEST(NurbsReverse, KnotsAndPointsAreMirrored) {
    NURBCurve c, orig;
    nurbs_test::makeCurve(&c, 3, {0, 0, 0, 0.2, 1, 1, 1}, {{0, 0}, {1, 2}, {3, 1}, {4, 4}}, {1, 2, 0.5, 1});
    kx_InitializeNURBCurve(&orig);
    kx_CopyNURBCurve(&orig, &c);
    kx_ReverseNURBCurve(&c);
    const double want[] = {0, 0, 0, 0.8, 1, 1, 1};
    for (int i = 1; i <= 7; ++i) EXPECT_DOUBLE_EQ(kx::A1(&c.knots, i), want[i - 1]);
    for (int i = 0; i <= 40; ++i) {
        double p[2], q[2];
        nurbs_test::evalCurve(&c, i / 40.0, p);
        nurbs_test::evalCurve(&orig, 1 - i / 40.0, q);
        EXPECT_NEAR(p[0], q[0], 1e-14);
        EXPECT_NEAR(p[1], q[1], 1e-14);
    }
    kx_DeallocateNURBCurve(&c);
    kx_DeallocateNURBCurve(&orig);
}

TEST(NurbsKnotRemoval, RemovableKnotGoesWithoutChangingTheShape) {
    // Insert a knot into a rational cubic by evaluating nothing: build a C2
    // cubic, raise a knot's multiplicity through surface insertion along a
    // single control line, then remove it again.
    NURBSurface s;
    nurbs_test::makeSurface(
        &s, 4, 2, 7, 2, [](int i, int j) { return std::vector<double>{double(i), std::cos(i) + j, 0.0}; },
        [](int i, int) { return 1.0 + 0.2 * (i % 3); });
    NURBSurface orig;
    kx_InitializeNURBSurface(&orig);
    kx_CopyNURBSurface(&orig, &s);
    const double kn = kx::A1(&s.uKnots, 6); // an interior knot, 0.5
    kx_NURBSurfInsertUKnot(&s, kn, 3);     // now a triple knot
    ASSERT_EQ(s.nvu, 9);
    double d = -1;
    ASSERT_EQ(kx_RemoveSurfKnot(&s, 0, kn + 0.01, -1.0, &d), 1);
    EXPECT_NEAR(d, 0.01, 1e-15);
    EXPECT_EQ(s.nvu, 8);
    // The net has exactly the new count of rows (writers walk its bounds).
    EXPECT_EQ(kx_UBound(&s.ctrlNet, 1), 8);
    EXPECT_EQ(kx_UBound(&s.uKnots, 1), s.uOrder + 8);
    for (int a = 0; a <= 20; ++a)
        for (int b = 0; b <= 4; ++b)
            EXPECT_LT(surfDistance(&s, a / 20.0, b / 4.0, &orig, a / 20.0, b / 4.0), 1e-12);

    // The curve form, with a tolerance: C1 join after removal, shape kept.
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    ASSERT_EQ(kx_NURBSurfVConst(&s, 0.0, &c), 0);
    NURBCurve c0;
    kx_InitializeNURBCurve(&c0);
    kx_CopyNURBCurve(&c0, &c);
    double dev = -1;
    ASSERT_EQ(kx_RemoveCurveKnot(&c, kn, 1e-9, nullptr, &dev), 1);
    EXPECT_EQ(c.nv, 7);
    EXPECT_LT(dev, 1e-12);
    // The last copy of the knot cannot go: the cubic is not one polynomial.
    EXPECT_EQ(kx_RemoveCurveKnot(&c, kn, 1e-6, nullptr, &dev), 0);
    EXPECT_EQ(c.nv, 7);
    // Tolerance 0 or less always removes, and the deviation is reported.
    ASSERT_EQ(kx_RemoveCurveKnot(&c, kn, 0.0, nullptr, &dev), 1);
    EXPECT_GT(dev, 1e-6);
    kx_DeallocateNURBCurve(&c);
    kx_DeallocateNURBCurve(&c0);
    kx_DeallocateNURBSurface(&s);
    kx_DeallocateNURBSurface(&orig);
}

// The tolerance of a removal is a length in model space: the smallest
// tolerance that removes a knot of a rational quadratic (weights 0.9 to
// 1.4) is the same for the curve moved 42 m from the origin and for the
// curve in millimetres (divided by 1000), and for equal weights it is what
// it always was. Measured on the weighted points it grew with the distance
// from the origin (from 2.2 m to 34 m) and with the weights as lengths.
TEST(NurbsKnotRemoval, ToleranceIsALengthWhereverTheCurveLies) {
    const double P[5][3] = {{0, 0, 0}, {1, 0.8, 0.1}, {2, 1.1, 0.3}, {3, 0.9, 0.2}, {4, 0, 0}};
    const double K[8] = {0, 0, 0, 0.4, 0.7, 1, 1, 1};
    auto threshold = [&](const double *w, double scale, const double shift[3]) {
        double lo = 0, hi = 100 * scale;
        for (int it = 0; it < 60; ++it) {
            const double mid = 0.5 * (lo + hi);
            NURBCurve c;
            kx_InitializeNURBCurve(&c);
            c.order = 3;
            c.nv = 5;
            c.dim = 3;
            kx_Redim(&c.knots, 1, 1, 8);
            kx_Redim(&c.ctrlPts, 2, 1, 5, 1, 3);
            kx_Redim(&c.weights, 1, 1, 5);
            for (int i = 0; i < 8; ++i)
                kx::A1(&c.knots, i + 1) = K[i];
            for (int i = 0; i < 5; ++i) {
                for (int k = 0; k < 3; ++k)
                    kx::A2(&c.ctrlPts, i + 1, k + 1) = scale * (P[i][k] + shift[k]);
                kx::A1(&c.weights, i + 1) = w[i];
            }
            const int removed = kx_RemoveCurveKnot(&c, 0.4, mid, nullptr, nullptr);
            kx_DeallocateNURBCurve(&c);
            (removed ? hi : lo) = mid;
        }
        return hi / scale;
    };
    const double origin[3] = {0, 0, 0}, away[3] = {37.0, -19.0, 2.3};
    const double flat[5] = {1, 1, 1, 1, 1}, rational[5] = {1, 1.2, 0.9, 1.4, 1};
    EXPECT_NEAR(threshold(flat, 1.0, origin), 0.487980532, 1e-8);
    const double t0 = threshold(rational, 1.0, origin);
    EXPECT_NEAR(threshold(rational, 1.0, away), t0, 1e-9 * t0);
    EXPECT_NEAR(threshold(rational, 1000.0, origin), t0, 1e-9 * t0);
    EXPECT_NEAR(threshold(rational, 1000.0, away), t0, 1e-9 * t0);
}

TEST(NurbsKnotRemoval, NearestKnotAndNoInteriorKnots) {
    NURBCurve c;
    nurbs_test::makeCurve(&c, 2, {0, 0, 0.25, 0.75, 1, 1}, {{0}, {0.25}, {0.75}, {1}});
    // f(t) = t: every interior knot is removable; halfway takes the later.
    double d = -1;
    ASSERT_EQ(kx_RemoveCurveKnot(&c, 0.5, 1e-9, &d, nullptr), 1);
    EXPECT_DOUBLE_EQ(d, 0.25);
    EXPECT_DOUBLE_EQ(kx::A1(&c.knots, 3), 0.25);
    ASSERT_EQ(kx_RemoveCurveKnot(&c, 0.9, 1e-9, nullptr, nullptr), 1);
    EXPECT_EQ(c.nv, 2);
    EXPECT_EQ(kx_RemoveCurveKnot(&c, 0.5, -1, nullptr, nullptr), 0);
    double p[1];
    nurbs_test::evalCurve(&c, 0.3, p);
    EXPECT_NEAR(p[0], 0.3, 1e-14);
    kx_DeallocateNURBCurve(&c);
}

// Records whose arrays do not hold their counts (an empty record, a knot
// vector cut short, a net never sized) have no knot to remove: 0, the
// record untouched, nothing read beyond the arrays.
TEST(NurbsKnotRemoval, RecordsWithoutTheirArraysRemoveNothing) {
    NURBSurface s;
    kx_InitializeNURBSurface(&s);
    double d = -1;
    EXPECT_EQ(kx_RemoveSurfKnot(&s, 0, 0.5, -1.0, &d), 0);
    EXPECT_EQ(kx_RemoveSurfKnot(&s, 1, 0.5, -1.0, &d), 0);
    s.uOrder = s.vOrder = 2;
    s.nvu = 4;
    s.nvv = 3; // counts without arrays
    EXPECT_EQ(kx_RemoveSurfKnot(&s, 0, 0.5, -1.0, &d), 0);
    EXPECT_EQ(s.nvu, 4);
    makeSurface(&s, true);
    fill1(&s.uKnots, {0, 0, 0, 0, 0.5, 1}); // shorter than order + count
    EXPECT_EQ(kx_RemoveSurfKnot(&s, 0, 0.5, -1.0, &d), 0);
    EXPECT_EQ(s.nvu, 6);
    kx_DeallocateNURBSurface(&s);

    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    c.order = 2;
    c.nv = 4;
    EXPECT_EQ(kx_RemoveCurveKnot(&c, 0.5, -1.0, &d, nullptr), 0);
    nurbs_test::makeCurve(&c, 2, {0, 0, 0.25, 0.75, 1, 1}, {{0}, {0.25}, {0.75}, {1}});
    c.unif_wts = 0;
    kx_Redim(&c.weights, 1, 1, 2); // two weights for four points
    EXPECT_EQ(kx_RemoveCurveKnot(&c, 0.5, -1.0, &d, nullptr), 0);
    EXPECT_EQ(c.nv, 4);
    kx_DeallocateNURBCurve(&c);
}

// A torus as a rational bi-quadratic surface: u runs round the axis on three
// 120-degree arcs, v round the tube on four 90-degree arcs, both with
// uneven knot spacing. Every operation that keeps the shape keeps every
// point on the torus, a closed form that does not depend on the evaluator.
constexpr double kMajor = 3.0, kMinor = 1.2;

void makeTorus(NURBSurface *s) {
    const double c60 = 0.5, c45 = std::sqrt(0.5);
    nurbs_test::makeSurface(
        s, 3, 3, 7, 9,
        [&](int i, int j) {
            const double a = (i - 1) * M_PI / 3, b = (j - 1) * M_PI / 4;
            const double ru = i % 2 == 0 ? 1.0 / c60 : 1.0, rv = j % 2 == 0 ? 1.0 / c45 : 1.0;
            const double x = kMajor + kMinor * rv * std::cos(b), z = kMinor * rv * std::sin(b);
            return std::vector<double>{x * ru * std::cos(a), x * ru * std::sin(a), z};
        },
        [&](int i, int j) { return (i % 2 == 0 ? c60 : 1.0) * (j % 2 == 0 ? c45 : 1.0); });
    fill1(&s->uKnots, {0, 0, 0, 0.3, 0.3, 0.65, 0.65, 1, 1, 1});
    fill1(&s->vKnots, {0, 0, 0, 0.2, 0.2, 0.45, 0.45, 0.8, 0.8, 1, 1, 1});
    s->unif_knots = 0;
}

// Largest distance from the torus over a grid of the surface's range.
double offTorus(const NURBSurface *s) {
    const double u0 = kx::A1(&s->uKnots, s->uOrder), u1 = kx::A1(&s->uKnots, s->nvu + 1);
    const double v0 = kx::A1(&s->vKnots, s->vOrder), v1 = kx::A1(&s->vKnots, s->nvv + 1);
    double worst = 0.0;
    for (int a = 0; a <= 23; ++a)
        for (int b = 0; b <= 23; ++b) {
            double p[3];
            EXPECT_TRUE(nurbs_test::evalSurf(s, u0 + (u1 - u0) * a / 23.0, v0 + (v1 - v0) * b / 23.0, p));
            const double rho = std::hypot(p[0], p[1]) - kMajor;
            worst = std::max(worst, std::fabs(std::hypot(rho, p[2]) - kMinor));
        }
    return worst;
}

// Control line `line` of the surface along u as a 3-D rational curve, its
// knots mapped onto [a, b].
void uLineCurve(const NURBSurface *s, int line, double a, double b, NURBCurve *c) {
    std::vector<double> knots;
    for (int i = 1; i <= s->uOrder + s->nvu; ++i) knots.push_back(a + (b - a) * kx::A1(&s->uKnots, i));
    std::vector<std::vector<double>> pts;
    std::vector<double> w;
    for (int i = 1; i <= s->nvu; ++i) {
        pts.push_back({kx::A3(&s->ctrlNet, i, line, 1), kx::A3(&s->ctrlNet, i, line, 2),
                       kx::A3(&s->ctrlNet, i, line, 3)});
        w.push_back(kx::A3(&s->ctrlNet, i, line, 0));
    }
    nurbs_test::makeCurve(c, s->uOrder, knots, pts, w);
}

TEST(NurbsInsert, TorusStaysATorusThroughInsertionAndSplits) {
    NURBSurface s, orig;
    makeTorus(&s);
    kx_InitializeNURBSurface(&orig);
    kx_CopyNURBSurface(&orig, &s);
    ASSERT_LT(offTorus(&s), 1e-13);
    kx_NURBSurfInsertUKnot(&s, 0.5, 2);
    kx_NURBSurfInsertVKnot(&s, 0.6, 1);
    kx_NURBSurfInsertVKnot(&s, 0.2, 2);         // already double: nothing
    kx_NURBSurfInsertUKnot(&s, 0.3 + 5e-13, 1); // counts as the double knot 0.3
    EXPECT_EQ(s.nvu, 9);
    EXPECT_EQ(s.nvv, 10);
    EXPECT_LT(offTorus(&s), 1e-12);
    for (int a = 0; a <= 16; ++a)
        for (int b = 0; b <= 16; ++b)
            EXPECT_LT(surfDistance(&s, a / 16.0, b / 16.0, &orig, a / 16.0, b / 16.0), 1e-12);

    // Split in u between knots, then the upper half in v at a knot.
    NURBSurface work, A, B, C, D;
    for (NURBSurface *x : {&work, &A, &B, &C, &D}) kx_InitializeNURBSurface(x);
    kx_CopyNURBSurface(&work, &orig);
    ASSERT_EQ(kx_NURBSurfUSplit(&work, 0.4, &A, &B), 0);
    ASSERT_EQ(kx_NURBSurfVSplit(&B, 0.45, &C, &D), 0);
    for (const NURBSurface *x : {&work, &A, &B, &C, &D}) EXPECT_LT(offTorus(x), 1e-12);
    for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b) {
            const double t = a / 10.0, v = b / 10.0;
            EXPECT_LT(surfDistance(&A, t, v, &orig, 0.4 * t, v), 1e-12);
            EXPECT_LT(surfDistance(&C, t, v, &orig, 0.4 + 0.6 * t, 0.45 * v), 1e-12);
            EXPECT_LT(surfDistance(&D, t, v, &orig, 0.4 + 0.6 * t, 0.45 + 0.55 * v), 1e-12);
        }
    for (NURBSurface *x : {&s, &orig, &work, &A, &B, &C, &D}) kx_DeallocateNURBSurface(x);
}

// Reversal of a rational circle on a range other than [0, 1]: the same
// points in the opposite order, c'(t[k] + t[n + 1] - t) = c(t).
TEST(NurbsReverse, RationalCircleOnAShiftedRange) {
    NURBSurface s;
    makeTorus(&s);
    NURBCurve c, orig;
    uLineCurve(&s, 3, 2.0, 5.0, &c); // the top circle of the tube, radius kMajor
    kx_InitializeNURBCurve(&orig);
    kx_CopyNURBCurve(&orig, &c);
    kx_ReverseNURBCurve(&c);
    const double want[] = {2, 2, 2, 2.0 + 3 * 0.35, 2.0 + 3 * 0.35, 2.0 + 3 * 0.7, 2.0 + 3 * 0.7, 5, 5, 5};
    for (int i = 1; i <= 10; ++i) EXPECT_NEAR(kx::A1(&c.knots, i), want[i - 1], 1e-14) << i;
    EXPECT_DOUBLE_EQ(kx::A1(&c.weights, 2), 0.5);
    EXPECT_DOUBLE_EQ(kx::A1(&c.weights, 3), 1.0);
    for (int i = 0; i <= 60; ++i) {
        const double t = 2.0 + 3.0 * i / 60.0;
        double p[3], q[3];
        ASSERT_TRUE(nurbs_test::evalCurve(&c, 7.0 - t, p));
        ASSERT_TRUE(nurbs_test::evalCurve(&orig, t, q));
        for (int e = 0; e < 3; ++e) EXPECT_NEAR(p[e], q[e], 1e-13) << t;
        EXPECT_NEAR(std::hypot(p[0], p[1]), kMajor, 1e-13);
        EXPECT_NEAR(p[2], kMinor, 1e-13);
    }
    kx_DeallocateNURBCurve(&c);
    kx_DeallocateNURBCurve(&orig);
    kx_DeallocateNURBSurface(&s);
}

// Knots inserted into a rational surface come out again along either
// direction, leaving the torus; the circle's own arc joins cannot go.
TEST(NurbsKnotRemoval, RationalTorusAndCircle) {
    NURBSurface s, orig;
    makeTorus(&s);
    kx_InitializeNURBSurface(&orig);
    kx_CopyNURBSurface(&orig, &s);
    kx_NURBSurfInsertVKnot(&s, 0.6, 2);
    kx_NURBSurfInsertUKnot(&s, 0.5, 1);
    double d = -1;
    ASSERT_EQ(kx_RemoveSurfKnot(&s, 1, 0.59, -1.0, &d), 1);
    EXPECT_NEAR(d, 0.01, 1e-15);
    ASSERT_EQ(kx_RemoveSurfKnot(&s, 1, 0.62, -1.0, &d), 1);
    ASSERT_EQ(kx_RemoveSurfKnot(&s, 0, 0.5, -1.0, &d), 1);
    EXPECT_EQ(s.nvu, 7);
    EXPECT_EQ(s.nvv, 9);
    EXPECT_EQ(kx_UBound(&s.vKnots, 1), 12);
    EXPECT_EQ(kx_UBound(&s.ctrlNet, 2), 9);
    EXPECT_EQ(s.unif_wts, 0);
    for (int i = 1; i <= 12; ++i) EXPECT_NEAR(kx::A1(&s.vKnots, i), kx::A1(&orig.vKnots, i), 1e-15);
    for (int i = 1; i <= 7; ++i)
        for (int j = 1; j <= 9; ++j)
            for (int e = 0; e <= 3; ++e)
                EXPECT_NEAR(kx::A3(&s.ctrlNet, i, j, e), kx::A3(&orig.ctrlNet, i, j, e), 1e-12) << i << j << e;
    EXPECT_LT(offTorus(&s), 1e-12);

    // The curve form with a tolerance: the inserted pair goes, the circle
    // stays a circle and no deviation is reported.
    NURBSurface t;
    kx_InitializeNURBSurface(&t);
    kx_CopyNURBSurface(&t, &orig);
    kx_NURBSurfInsertUKnot(&t, 0.5, 2);
    NURBCurve c;
    uLineCurve(&t, 1, 0.0, 1.0, &c); // the outer equator, radius kMajor + kMinor
    double dev = -1;
    ASSERT_EQ(kx_RemoveCurveKnot(&c, 0.5, 1e-9, nullptr, &dev), 1);
    EXPECT_LT(dev, 1e-12);
    ASSERT_EQ(kx_RemoveCurveKnot(&c, 0.5, 1e-9, nullptr, &dev), 1);
    EXPECT_LT(dev, 1e-12);
    EXPECT_EQ(c.nv, 7);
    EXPECT_EQ(c.unif_wts, 0);
    for (int i = 0; i <= 30; ++i) {
        double p[3];
        ASSERT_TRUE(nurbs_test::evalCurve(&c, i / 30.0, p));
        EXPECT_NEAR(std::hypot(p[0], p[1]), kMajor + kMinor, 1e-12);
        EXPECT_NEAR(p[2], 0.0, 1e-14);
    }
    // One copy of an arc join: the homogeneous curve turns there, so the
    // removal is refused and the curve left alone.
    EXPECT_EQ(kx_RemoveCurveKnot(&c, 0.3, 1e-6, nullptr, nullptr), 0);
    EXPECT_EQ(c.nv, 7);
    EXPECT_EQ(kx::A1(&c.knots, 4), 0.3);
    EXPECT_EQ(kx::A1(&c.knots, 5), 0.3);
    kx_DeallocateNURBCurve(&c);
    for (NURBSurface *x : {&s, &orig, &t}) kx_DeallocateNURBSurface(x);
}

// A quadratic's single knot: the two fronts of the elimination meet with no
// old point left between them, and the gap between their last points
// decides. Worked by hand for knots 0 0 0 0.4 1 1 1 and values 0 1 0 2: the
// fronts give 2.5 and -4/3, a gap of 23/6.
TEST(NurbsKnotRemoval, QuadraticSingleKnotGap) {
    for (double tol : {3.8, 3.9}) {
        NURBCurve c;
        nurbs_test::makeCurve(&c, 3, {0, 0, 0, 0.4, 1, 1, 1}, {{0}, {1}, {0}, {2}});
        const int removed = kx_RemoveCurveKnot(&c, 0.4, tol, nullptr, nullptr);
        EXPECT_EQ(removed, tol > 23.0 / 6);
        if (removed) {
            ASSERT_EQ(c.nv, 3);
            EXPECT_DOUBLE_EQ(kx::A2(&c.ctrlPts, 2, 1), -4.0 / 3);
            EXPECT_EQ(kx::A2(&c.ctrlPts, 3, 1), 2.0);
            EXPECT_EQ(kx::A1(&c.knots, 4), 1.0);
        } else {
            EXPECT_EQ(c.nv, 4);
            EXPECT_EQ(kx::A2(&c.ctrlPts, 2, 1), 1.0);
            EXPECT_EQ(kx::A1(&c.knots, 4), 0.4);
        }
        kx_DeallocateNURBCurve(&c);
    }
}

// Two copies of a knot a rounding apart (as insertion leaves them when the
// value given is within 1e-12 of the knot there) are one knot of
// multiplicity two, whichever copy is nearer to the value asked for.
TEST(NurbsKnotRemoval, CopiesARoundingApartAreOneKnot) {
    for (double value : {0.6, 0.7}) {
        NURBSurface s, orig;
        nurbs_test::makeSurface(
            &s, 4, 2, 6, 2, [](int i, int j) { return std::vector<double>{double(i), std::cos(i) + j, 0.0}; },
            [](int i, int) { return 1.0 + 0.2 * (i % 3); });
        kx_InitializeNURBSurface(&orig);
        kx_CopyNURBSurface(&orig, &s);
        const double kn = kx::A1(&s.uKnots, 6); // 2/3
        kx_NURBSurfInsertUKnot(&s, kn - 4e-13, 2); // one more copy, 4e-13 below
        ASSERT_EQ(s.nvu, 7);
        ASSERT_EQ(kx::A1(&s.uKnots, 6), kn);
        ASSERT_EQ(kx::A1(&s.uKnots, 7), kn - 4e-13);
        NURBCurve c;
        kx_InitializeNURBCurve(&c);
        ASSERT_EQ(kx_NURBSurfVConst(&s, 0.0, &c), 0);
        double dev = -1;
        ASSERT_EQ(kx_RemoveCurveKnot(&c, value, 1e-9, nullptr, &dev), 1) << value;
        EXPECT_EQ(c.nv, 6);
        // The copies differ by 4e-13: the shape moves by that times its
        // derivative, far below the tolerance.
        EXPECT_LT(dev, 1e-10) << value;
        ASSERT_EQ(kx_RemoveSurfKnot(&s, 0, value, -1.0, nullptr), 1);
        for (int a = 0; a <= 20; ++a)
            for (int b = 0; b <= 2; ++b)
                EXPECT_LT(surfDistance(&s, a / 20.0, b / 2.0, &orig, a / 20.0, b / 2.0), 1e-10) << value << " " << a;
        kx_DeallocateNURBCurve(&c);
        kx_DeallocateNURBSurface(&s);
        kx_DeallocateNURBSurface(&orig);
    }
}

// A polynomial net without the weight slot keeps its layout through
// insertion, splitting and removal, and the shape with it.
TEST(NurbsInsert, NetWithoutWeightSlot) {
    NURBSurface full;
    makeSurface(&full, false, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1});
    NURBSurface s, orig, A, B;
    for (NURBSurface *x : {&s, &orig, &A, &B}) kx_InitializeNURBSurface(x);
    kx_CopyNURBSurface(&s, &full);
    kx_Redim(&s.ctrlNet, 3, 1, s.nvu, 1, s.nvv, 1, 3);
    for (int i = 1; i <= s.nvu; ++i)
        for (int j = 1; j <= s.nvv; ++j)
            for (int c = 1; c <= 3; ++c) kx::A3(&s.ctrlNet, i, j, c) = kx::A3(&full.ctrlNet, i, j, c);
    kx_CopyNURBSurface(&orig, &s);
    kx_NURBSurfInsertVKnot(&s, 0.55, 2);
    kx_NURBSurfInsertUKnot(&s, 0.45, 1);
    EXPECT_EQ(kx_LBound(&s.ctrlNet, 3), 1);
    EXPECT_EQ(s.nvu, 7);
    EXPECT_EQ(s.nvv, 7);
    ASSERT_EQ(kx_RemoveSurfKnot(&s, 1, 0.55, -1.0, nullptr), 1);
    EXPECT_EQ(kx_LBound(&s.ctrlNet, 3), 1);
    EXPECT_EQ(s.nvv, 6);
    ASSERT_EQ(kx_NURBSurfUSplit(&s, 0.45, &A, &B), 0);
    EXPECT_EQ(kx_LBound(&A.ctrlNet, 3), 1);
    EXPECT_EQ(kx_LBound(&B.ctrlNet, 3), 1);
    for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b) {
            const double t = a / 10.0, v = b / 10.0;
            EXPECT_LT(surfDistance(&s, t, v, &full, t, v), 1e-12);
            EXPECT_LT(surfDistance(&A, t, v, &full, 0.45 * t, v), 1e-12);
            EXPECT_LT(surfDistance(&B, t, v, &full, 0.45 + 0.55 * t, v), 1e-12);
        }
    for (NURBSurface *x : {&full, &s, &orig, &A, &B}) kx_DeallocateNURBSurface(x);
}

} // namespace
