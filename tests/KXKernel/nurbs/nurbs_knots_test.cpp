// Knot vectors, basis functions and their derivatives, band searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "kxkernel/nurbs.h"
#include "support/nurbs_ref.h"

using nurbs_test::Arr;
using nurbs_test::fill1;

namespace {

// The NURBS Book's example 2.3: U = {0,0,0,1,2,3,4,4,5,5,5}, degree 2.
const std::vector<double> kBookKnots = {0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5};

TEST(NurbsBasis, TextbookValuesAndDerivatives) {
    Arr t, B, D;
    fill1(&t, kBookKnots);
    const int k = 3, n = 8;
    kx_Redim(&B, 2, 1, n, 1, k);
    int band[2];
    kx_COXD1(k, n, t.get(), 2.5, &B, band);
    // Span 4 counted from 0 is span 5 counted from 1: functions 3..5.
    EXPECT_EQ(band[0], 3);
    EXPECT_EQ(band[1], 5);
    EXPECT_DOUBLE_EQ(kx::A2(&B, 3, 3), 1.0 / 8);
    EXPECT_DOUBLE_EQ(kx::A2(&B, 4, 3), 3.0 / 4);
    EXPECT_DOUBLE_EQ(kx::A2(&B, 5, 3), 1.0 / 8);
    for (int j : {1, 2, 6, 7, 8}) EXPECT_EQ(kx::A2(&B, j, 3), 0.0);

    kx_Redim(&D, 2, 1, n, 0, 2);
    kx_BasisDerivs(k, n, t.get(), 2, 2.5, &D, band);
    EXPECT_DOUBLE_EQ(kx::A2(&D, 3, 1), -0.5);
    EXPECT_NEAR(kx::A2(&D, 4, 1), 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(kx::A2(&D, 5, 1), 0.5);
    EXPECT_DOUBLE_EQ(kx::A2(&D, 3, 2), 1.0);
    EXPECT_DOUBLE_EQ(kx::A2(&D, 4, 2), -2.0);
    EXPECT_DOUBLE_EQ(kx::A2(&D, 5, 2), 1.0);
}

TEST(NurbsBasis, DerivativesAgreeWithRecursionAndPartitionOfUnity) {
    Arr t, B, D;
    const std::vector<double> knots = {0, 0, 0, 0, 0.1, 0.4, 0.4, 0.7, 1, 1, 1, 1};
    fill1(&t, knots);
    const int k = 4, n = 8;
    kx_Redim(&B, 2, 1, n, 1, k);
    kx_Redim(&D, 2, 1, n, 0, 3);
    for (int i = -5; i <= 105; ++i) {
        const double x = i / 100.0;
        kx_COXD(k, n, t.get(), x, &B);
        kx_BasisDerivs(k, n, t.get(), 3, x, &D, nullptr);
        double sum = 0, dsum = 0;
        for (int j = 1; j <= n; ++j) {
            EXPECT_NEAR(kx::A2(&B, j, k), kx::A2(&D, j, 0), 1e-14) << x;
            sum += kx::A2(&D, j, 0);
            dsum += kx::A2(&D, j, 1);
        }
        EXPECT_NEAR(sum, 1.0, 1e-14);
        EXPECT_NEAR(dsum, 0.0, 1e-11);
    }
    // Derivatives against central differences of the values.
    const double h = 1e-6;
    Arr Bp, Bm;
    kx_Redim(&Bp, 2, 1, n, 1, k);
    kx_Redim(&Bm, 2, 1, n, 1, k);
    for (double x : {0.05, 0.25, 0.55, 0.9}) {
        kx_BasisDerivs(k, n, t.get(), 1, x, &D, nullptr);
        kx_COXD(k, n, t.get(), x + h, &Bp);
        kx_COXD(k, n, t.get(), x - h, &Bm);
        for (int j = 1; j <= n; ++j)
            EXPECT_NEAR(kx::A2(&D, j, 1), (kx::A2(&Bp, j, k) - kx::A2(&Bm, j, k)) / (2 * h), 1e-5);
    }
    // Second and third derivatives against central differences of the
    // orders below, on both sides of the double knot too.
    Arr Dp, Dm;
    kx_Redim(&D, 2, 1, n, 0, 3);
    kx_Redim(&Dp, 2, 1, n, 0, 3);
    kx_Redim(&Dm, 2, 1, n, 0, 3);
    const double g = 1e-5;
    for (double x : {0.05, 0.25, 0.38, 0.42, 0.55, 0.9}) {
        kx_BasisDerivs(k, n, t.get(), 3, x, &D, nullptr);
        kx_BasisDerivs(k, n, t.get(), 3, x + g, &Dp, nullptr);
        kx_BasisDerivs(k, n, t.get(), 3, x - g, &Dm, nullptr);
        for (int j = 1; j <= n; ++j)
            for (int r = 2; r <= 3; ++r) {
                const double fd = (kx::A2(&Dp, j, r - 1) - kx::A2(&Dm, j, r - 1)) / (2 * g);
                EXPECT_NEAR(kx::A2(&D, j, r), fd, 1e-4 * std::max(1.0, std::fabs(fd)))
                    << x << " " << j << " " << r;
            }
    }
}

TEST(NurbsBasis, SpanRules) {
    Arr t, B;
    const int k = 3, n = 5;
    fill1(&t, {0, 0, 0, 0.5, 0.5, 1, 1, 1});
    kx_Redim(&B, 2, 1, n, 1, k);
    int band[2];
    // At the end of a clamped vector: span n, last function 1.
    kx_COXD1(k, n, t.get(), 1.0, &B, band);
    EXPECT_EQ(band[1], n);
    EXPECT_DOUBLE_EQ(kx::A2(&B, n, k), 1.0);
    // On a double interior knot: the span that starts there.
    kx_COXD1(k, n, t.get(), 0.5, &B, band);
    EXPECT_EQ(band[1], 5);
    EXPECT_DOUBLE_EQ(kx::A2(&B, 3, k), 1.0);
    // Bisection band: below the first knot the first span, at the end span n.
    EXPECT_EQ(kx_BSplineBand(k, n, t.get(), -1.0, band), 1);
    EXPECT_EQ(band[1], k);
    kx_BSplineBand(k, n, t.get(), 1.0, band);
    EXPECT_EQ(band[1], n);
    kx_BSplineBand(k, n, t.get(), 0.7, band);
    EXPECT_EQ(band[1], 5);

    Arr par;
    fill1(&par, {0.1, 0.2, 0.6, 0.6, 0.3, 1.0, -2.0}, 0);
    s_Array bands;
    kx_InitializeArray(&bands, kx_ARRAY_INT);
    kx_BSplineBandList(k, n, t.get(), par.get(), &bands);
    for (int i = 0; i <= 6; ++i) {
        kx_BSplineBand(k, n, t.get(), kx::A1(par.get(), i), band);
        const int32_t *b = static_cast<const int32_t *>(bands.data);
        EXPECT_EQ(b[2 * i], band[0]) << i;
        EXPECT_EQ(b[2 * i + 1], band[1]) << i;
    }
    kx_Redim(&bands, 0);
}

TEST(NurbsBasis, TablesAtManyParameters) {
    Arr t, par, all, one;
    fill1(&t, kBookKnots);
    const int k = 3, n = 8;
    fill1(&par, {0.0, 0.5, 2.5, 3.99, 4.0, 4.5, 5.0}, -2);
    kx_Redim(&all, 3, -2, 4, 1, n, 0, 2);
    kx_BasisDerivsAtParams(k, n, t.get(), par.get(), 2, &all);
    kx_Redim(&one, 2, 1, n, 0, 2);
    for (int i = -2; i <= 4; ++i) {
        kx_BasisDerivs(k, n, t.get(), 2, kx::A1(par.get(), i), &one, nullptr);
        for (int j = 1; j <= n; ++j)
            for (int r = 0; r <= 2; ++r) EXPECT_EQ(kx::A3(&all, i, j, r), kx::A2(one.get(), j, r));
    }
    // An unclamped vector: the band list never reports a span outside k..n.
    Arr u;
    fill1(&u, {0, 1, 2, 3, 4, 5, 6, 7});
    fill1(&par, {1.5, 2.5, 4.5, 6.5});
    s_Array bands;
    kx_InitializeArray(&bands, kx_ARRAY_INT);
    kx_BSplineBandList(3, 5, u.get(), par.get(), &bands);
    const int32_t *b = static_cast<const int32_t *>(bands.data);
    const int want[] = {3, 3, 5, 5};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b[2 * i + 1], want[i]) << i;
    kx_Redim(&bands, 0);
}

TEST(NurbsKnots, UniformVectorsGrevilleAndTests) {
    Arr t, g;
    kx_Redim(&t, 1, 1, 10);
    kx_KNOTS(4, 6, &t);
    const double want[] = {0, 0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1};
    for (int i = 1; i <= 10; ++i) EXPECT_DOUBLE_EQ(kx::A1(t.get(), i), want[i - 1]);
    EXPECT_EQ(kx_AreKnotsUniform(4, 6, 1, 1e-12, t.get()), 1);
    EXPECT_EQ(kx_AreKnotsUniform(4, 6, 0, 1e-12, t.get()), 0);
    kx::A1(&t, 5) += 1e-9;
    EXPECT_EQ(kx_AreKnotsUniform(4, 6, 1, 1e-12, t.get()), 0);
    EXPECT_EQ(kx_AreKnotsUniform(4, 6, 1, 1e-6, t.get()), 1);
    Arr t0;
    fill1(&t0, std::vector<double>(want, want + 10), 0);
    EXPECT_EQ(kx_AreKnotsUniform(4, 6, 1, 1e-12, t0.get()), 0);

    kx_ClampedKnotsOnRange(3, 5, 2.0, 5.0, &t);
    EXPECT_EQ(kx_UBound(t.get(), 1), 8);
    EXPECT_DOUBLE_EQ(kx::A1(t.get(), 4), 3.0);
    EXPECT_DOUBLE_EQ(kx::A1(t.get(), 8), 5.0);
    // Uniform on a range away from 0; every knot up to the last is checked;
    // the tolerance bound is inclusive.
    EXPECT_EQ(kx_AreKnotsUniform(3, 5, 1, 1e-12, t.get()), 1);
    kx::A1(&t, 8) = 5.5;
    EXPECT_EQ(kx_AreKnotsUniform(3, 5, 1, 1e-12, t.get()), 0);
    Arr e;
    fill1(&e, {0, 0, 0.5, 1, 1});
    EXPECT_EQ(kx_AreKnotsUniform(2, 3, 1, 0.0, e.get()), 1);

    kx_Redim(&t, 1, 1, 8);
    kx_KNOTS(4, 4, &t);
    kx_Redim(&g, 1, 1, 4);
    kx_Greville(4, 4, t.get(), &g);
    EXPECT_DOUBLE_EQ(kx::A1(g.get(), 1), 0.0);
    EXPECT_DOUBLE_EQ(kx::A1(g.get(), 2), 1.0 / 3);
    EXPECT_DOUBLE_EQ(kx::A1(g.get(), 3), 2.0 / 3);
    EXPECT_DOUBLE_EQ(kx::A1(g.get(), 4), 1.0);
    // Order 1 has no inner knots: the middle of each function's span.
    Arr t1;
    fill1(&t1, {0, 0.25, 0.5, 1});
    kx_Greville(1, 3, t1.get(), &g);
    EXPECT_DOUBLE_EQ(kx::A1(g.get(), 1), 0.125);
    EXPECT_DOUBLE_EQ(kx::A1(g.get(), 2), 0.375);
    EXPECT_DOUBLE_EQ(kx::A1(g.get(), 3), 0.75);

    // Supports of at least 1/N: 3 spans of a cubic, each function spans one.
    EXPECT_EQ(kx_DeBoorTestUniform(4, 4, t.get(), 1), 1);
    kx_Redim(&t, 1, 1, 10);
    kx_KNOTS(4, 6, &t);
    EXPECT_EQ(kx_DeBoorTestUniform(4, 6, t.get(), 3), 1);
    EXPECT_EQ(kx_DeBoorTestUniform(4, 6, t.get(), 2), 0);
}

TEST(NurbsKnots, Monotonicity) {
    struct Case {
        int k;
        std::vector<double> c;
        int want;
    } cases[] = {
        {3, {0, 1, 1, 2}, 1},
        {3, {0, 1, 1, 1, 2}, 0},
        {2, {3, 2, 1}, -1},
        {2, {0, 1, 0}, 0},
        // Values a rounding apart answer as equal ones: the one-ulp twin
        // of 0.5 neither turns the spline back nor keeps a run of order
        // equal values from stalling it.
        {4, {0.1, 0.5, 0.5, 0.9}, 1},
        {4, {0.1, 0.5, 0.49999999999999994, 0.9}, 1},
        {4, {0.9, 0.49999999999999994, 0.5, 0.1}, -1},
        {2, {0.1, 0.5, 0.5, 0.9}, 0},
        {2, {0.1, 0.5, 0.49999999999999994, 0.9}, 0},
        {2, {0.1, 0.49999999999999994, 0.5, 0.9}, 0},
        {3, {0, 1, 1, 1.0000000000000002, 2}, 0},
        {2, {0, 1e-13, 1}, 0},
    };
    for (const auto &cs : cases) {
        Arr c;
        kx_Redim(&c, 2, 1, int(cs.c.size()), 1, 1);
        for (size_t i = 0; i < cs.c.size(); ++i) kx::A2(&c, int(i) + 1, 1) = cs.c[i];
        EXPECT_EQ(kx_IsBSplineMonotone(cs.k, c.get()), cs.want) << cs.k << " " << cs.c[2];
    }
}

TEST(NurbsKnots, ScalarDerivativesAt) {
    // A cubic with control values equal to the Greville abscissae is t.
    Arr t, g, co, out;
    kx_Redim(&t, 1, 1, 10);
    kx_KNOTS(4, 6, &t);
    kx_Redim(&g, 1, 1, 6);
    kx_Greville(4, 6, t.get(), &g);
    kx_Redim(&co, 2, 1, 6, 0, 2);
    for (int i = 1; i <= 6; ++i) kx::A2(&co, i, 0) = kx::A1(g.get(), i);
    kx_BSplineDerivCoefs(4, 6, t.get(), 2, &co);
    kx_Redim(&out, 1, 0, 2);
    for (double x : {0.0, 0.2, 0.5, 0.99, 1.0}) {
        kx_BSplineDerivsAt(4, 6, t.get(), x, co.get(), 2, &out);
        EXPECT_NEAR(kx::A1(out.get(), 0), x, 1e-14);
        EXPECT_NEAR(kx::A1(out.get(), 1), 1.0, 1e-13);
        EXPECT_NEAR(kx::A1(out.get(), 2), 0.0, 1e-12);
    }
}

TEST(NurbsKnots, TestTableFile) {
    const std::string path = testing::TempDir() + "testbs.txt";
    ASSERT_EQ(kx_TestBSDerivs(path.c_str(), 3, 4, 1, -1.0), 0);
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    EXPECT_EQ(line, "t =   0.000");
    std::getline(f, line);
    EXPECT_EQ(line, "  1    1.000   -4.000");
    int lines = 2;
    while (std::getline(f, line)) ++lines;
    EXPECT_EQ(lines, 51 * 5);
    EXPECT_NE(kx_TestBSDerivs("/nonexistent-dir/testbs.txt", 3, 4, 1, -1.0), 0);
}

// A positive moved knot replaces the first interior knot (0.5 becomes 0.2):
// the block at t = 0.1 holds the values and slopes of the quadratics on
// knots 0 0 0 0.2 1 1 1 (by hand and from scipy).
TEST(NurbsKnots, TestTableWithAMovedKnot) {
    const std::string path = testing::TempDir() + "testbs_moved.txt";
    ASSERT_EQ(kx_TestBSDerivs(path.c_str(), 3, 4, 1, 0.2), 0);
    std::ifstream f(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 51u * 5);
    const std::vector<std::string> want = {"t =   0.100", "  1    0.250   -5.000", "  2    0.700    4.000",
                                           "  3    0.050    1.000", "  4    0.000    0.000"};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[25 + i], want[i]);
}

} // namespace

namespace {

// Knot vectors with double and triple interior knots, one on a range other
// than [0, 1], and parameters between the knots as well as on them.
struct BasisCase {
    int k;
    std::vector<double> knots;
};

const BasisCase kMultCases[] = {
    {4, {0, 0, 0, 0, 0.1, 0.35, 0.35, 0.6, 0.6, 0.6, 0.83, 1, 1, 1, 1}},
    {3, {-1, -1, -1, -0.2, 0.5, 0.5, 1.7, 2, 2, 2}},
    {5, {0, 0, 0, 0, 0, 0.05, 0.3, 0.3, 0.9, 1, 1, 1, 1, 1}},
    // Knots crowded at one end: the span search cannot guess from even spacing.
    {4, {0, 0, 0, 0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 1, 1, 1, 1}},
};

std::vector<double> probeParams(const std::vector<double> &t, int k, int n) {
    std::vector<double> x;
    const double a = t[size_t(k - 1)], b = t[size_t(n)];
    for (int i = 0; i <= 40; ++i) x.push_back(a + (b - a) * (i + 0.37 * (i % 3)) / 41.0);
    for (int i = k; i <= n; ++i) x.push_back(t[size_t(i)]); // every knot of the range
    // Outside the range the end polynomials continue.
    x.push_back(a - 0.07 * (b - a));
    x.push_back(b + 0.05 * (b - a));
    return x;
}

} // namespace

// Basis values and all their derivatives against scipy's B-splines: each
// basis function is the spline whose coefficients are one unit vector.
TEST(NurbsBasis, AgreesWithScipyOnKnotsWithMultiplicities) {
    ASSERT_TRUE(nurbs_test::haveScipy()) << "/usr/bin/python3 with scipy is required";
    for (const BasisCase &cs : kMultCases) {
        const int k = cs.k, n = int(cs.knots.size()) - k;
        Arr t, B, D, par, all;
        fill1(&t, cs.knots);
        const std::vector<double> xs = probeParams(cs.knots, k, n);
        std::vector<std::vector<double>> eye(size_t(n), std::vector<double>(size_t(n), 0.0));
        for (int j = 0; j < n; ++j) eye[size_t(j)][size_t(j)] = 1.0;
        kx_Redim(&B, 2, 1, n, 1, k);
        kx_Redim(&D, 2, 1, n, 0, k - 1);
        fill1(&par, xs, 3);
        const int hi = 3 + int(xs.size()) - 1;
        kx_Redim(&all, 3, 3, hi, 1, n, 0, k - 1);
        kx_BasisDerivsAtParams(k, n, t.get(), par.get(), k - 1, &all);
        for (int nu = 0; nu < k; ++nu) {
            const auto ref = nurbs_test::scipyBSpline(cs.knots, eye, k - 1, xs, nu);
            ASSERT_TRUE(ref.has_value());
            for (size_t i = 0; i < xs.size(); ++i) {
                const double x = xs[i];
                int band[2];
                kx_COXD1(k, n, t.get(), x, &B, band);
                kx_BasisDerivs(k, n, t.get(), k - 1, x, &D, nullptr);
                // The span: the last l in k..n with t[l] <= x.
                int l = k;
                while (l < n && cs.knots[size_t(l)] <= x) ++l;
                EXPECT_EQ(band[1], l) << k << " " << x;
                EXPECT_EQ(kx_BSplineBand(k, n, t.get(), x, nullptr), l - k + 1) << k << " " << x;
                // Scale of derivative nu: (k - 1)! / (shortest span)^nu.
                const double scale = nu == 0 ? 1.0 : std::pow(40.0, nu) * 24.0;
                for (int j = 1; j <= n; ++j) {
                    const double want = (*ref)[i][size_t(j - 1)];
                    const double mag = std::max(1.0, std::fabs(want)); // large outside the range
                    if (nu == 0) EXPECT_NEAR(kx::A2(&B, j, k), want, 1e-14 * mag) << k << " " << x << " " << j;
                    EXPECT_NEAR(kx::A2(&D, j, nu), want, 1e-12 * scale * mag) << k << " " << x << " " << j << " " << nu;
                    EXPECT_NEAR(kx::A3(&all, 3 + int(i), j, nu), want, 1e-12 * scale * mag) << k << " " << x;
                }
            }
        }
    }
}

// Derivatives of a scalar spline from its derivative coefficients, on a
// spline far from a straight line, against scipy.
TEST(NurbsKnots, ScalarDerivativesAtAgreeWithScipy) {
    ASSERT_TRUE(nurbs_test::haveScipy()) << "/usr/bin/python3 with scipy is required";
    for (const BasisCase &cs : kMultCases) {
        const int k = cs.k, n = int(cs.knots.size()) - k, d = k - 1;
        Arr t, co, out;
        fill1(&t, cs.knots);
        kx_Redim(&co, 2, 1, n, 0, d);
        std::vector<std::vector<double>> c;
        for (int j = 1; j <= n; ++j) {
            const double v = std::sin(3.0 * j) + j * j / 7.0;
            kx::A2(&co, j, 0) = v;
            c.push_back({v});
        }
        kx_BSplineDerivCoefs(k, n, t.get(), d, &co);
        kx_Redim(&out, 1, 0, d);
        const std::vector<double> xs = probeParams(cs.knots, k, n);
        for (int nu = 0; nu <= d; ++nu) {
            const auto ref = nurbs_test::scipyBSpline(cs.knots, c, k - 1, xs, nu);
            ASSERT_TRUE(ref.has_value());
            for (size_t i = 0; i < xs.size(); ++i) {
                kx_BSplineDerivsAt(k, n, t.get(), xs[i], co.get(), d, &out);
                const double want = (*ref)[i][0];
                EXPECT_NEAR(kx::A1(out.get(), nu), want, 1e-10 * std::max(1.0, std::fabs(want)))
                    << k << " " << xs[i] << " " << nu;
            }
        }
    }
}

// Greville abscissae on uneven knots with multiplicities: as coefficients
// they reproduce the parameter (linear precision), and a vector of uneven
// spacing is not uniform.
TEST(NurbsKnots, GrevilleReproducesTheParameterOnUnevenKnots) {
    for (const BasisCase &cs : kMultCases) {
        const int k = cs.k, n = int(cs.knots.size()) - k;
        Arr t, g, B;
        fill1(&t, cs.knots);
        kx_Redim(&g, 1, 1, n);
        kx_Greville(k, n, t.get(), &g);
        kx_Redim(&B, 2, 1, n, 1, k);
        for (double x : probeParams(cs.knots, k, n)) {
            kx_COXD(k, n, t.get(), x, &B);
            double s = 0;
            for (int j = 1; j <= n; ++j) s += kx::A1(g.get(), j) * kx::A2(&B, j, k);
            EXPECT_NEAR(s, x, 1e-14 * std::max(1.0, std::fabs(x))) << k << " " << x;
        }
        EXPECT_EQ(kx_AreKnotsUniform(k, n, 1, 1e-6, t.get()), 0);
    }
}
