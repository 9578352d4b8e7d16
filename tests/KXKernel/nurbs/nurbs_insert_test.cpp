// Knot insertion, splitting and reversal keep the shape; knot removal
// within its tolerance.
#include <gtest/gtest.h>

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

} // namespace
