// Linear solvers and polynomial roots, checked against numpy/scipy on the
// same inputs and against the documented edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kxkernel/solvers.h"
#include "support/kxarrays.h"
#include "support/refnum.h"

using kxt::Arr;
using kxt::Mat;

namespace {

const char *kNumpy = "numpy";

TEST(Gauss, SolvesSeveralRightHandSidesLikeNumpy) {
    KX_REQUIRE_PYTHON(kNumpy);
    for (int n : {1, 3, 7}) {
        Mat a = kxt::randomMat(n, n, 10 + n), b = kxt::randomMat(n, 2, 20 + n);
        Mat aug = a;
        for (int i = 0; i < n; ++i) aug[i].insert(aug[i].end(), b[i].begin(), b[i].end());
        Arr A;
        kxt::fill(A, aug);
        ASSERT_EQ(kx_GAUSS1(n, 2, A.p()), 0);
        auto ref = refnum::runNumbers("import numpy as np\nx=np.linalg.solve(np.array(" + kxt::pyMat(a) +
                                      "),np.array(" + kxt::pyMat(b) + "))\nprint(' '.join(repr(v) for v in x.flatten()))\n");
        ASSERT_EQ(ref.size(), size_t(2 * n));
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c) EXPECT_NEAR(A(i + 1, n + 1 + c), ref[2 * i + c], 1e-10) << n;
    }
}

TEST(Gauss, SingularAndOneByOne) {
    Arr A;
    kxt::fill(A, {{0, 1, 5}, {0, 2, 6}});
    EXPECT_EQ(kx_GAUSS1(2, 1, A.p()), 1);
    kxt::fill(A, {{4, 8, 2}});
    ASSERT_EQ(kx_GAUSS1(1, 2, A.p()), 0);
    EXPECT_DOUBLE_EQ(A(1, 2), 2.0);
    EXPECT_DOUBLE_EQ(A(1, 3), 0.5);
    // Arrays with other lower bounds are addressed by absolute indices.
    Arr B;
    kx_Redim(B.p(), 2, 0, 2, 0, 3);
    B(1, 1) = 2; B(1, 2) = 1; B(1, 3) = 5;
    B(2, 1) = 1; B(2, 2) = 3; B(2, 3) = 10;
    ASSERT_EQ(kx_GAUSS1(2, 1, B.p()), 0);
    EXPECT_NEAR(B(1, 3), 1.0, 1e-14);
    EXPECT_NEAR(B(2, 3), 3.0, 1e-14);
    // The only nonzero pivot candidate is in the last row.
    kxt::fill(A, {{0, 1, 3}, {2, 0, 4}});
    ASSERT_EQ(kx_GAUSS1(2, 1, A.p()), 0);
    EXPECT_DOUBLE_EQ(A(1, 3), 2.0);
    EXPECT_DOUBLE_EQ(A(2, 3), 3.0);
}

TEST(Gauss2, SolvesAndRejectsNegligibleSystems) {
    const double M[4] = {2, 1, 1, 3}, b[2] = {5, 10};
    double x[2];
    ASSERT_EQ(kx_Gauss2(M, b, x), 1);
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_NEAR(x[1], 3.0, 1e-14);
    const double Z[4] = {0, 0, 0, 0}, N[4] = {1, 1, 1, 1 + 1e-13};
    EXPECT_EQ(kx_Gauss2(Z, b, x), 0);
    EXPECT_EQ(kx_Gauss2(N, b, x), 0);
    // y from the row with the larger second coefficient.
    const double P[4] = {1, 0, 0, 2}, c[2] = {3, 4};
    ASSERT_EQ(kx_Gauss2(P, c, x), 1);
    EXPECT_DOUBLE_EQ(x[0], 3.0);
    EXPECT_DOUBLE_EQ(x[1], 2.0);
}

TEST(Tridiagonal, MatchesScipyBandedSolve) {
    KX_REQUIRE_PYTHON("numpy scipy");
    const int n = 8;
    Mat rows;
    std::vector<double> sub, dia, sup, rhs;
    for (int i = 1; i <= n; ++i) {
        sub.push_back(i == 1 ? 0.0 : -1.0 + 0.1 * i);
        dia.push_back(4.0 + 0.5 * i);
        sup.push_back(i == n ? 0.0 : 1.0 - 0.05 * i);
        rhs.push_back(std::sin(double(i)));
        rows.push_back({sub.back(), dia.back(), sup.back(), rhs.back(), 2.0 * rhs.back() + 1});
    }
    Arr A;
    kxt::fill(A, rows);
    ASSERT_EQ(kx_Tridiagonal(n, 2, A.p()), 0);
    const std::string script =
        "import numpy as np\nfrom scipy.linalg import solve_banded\n"
        "sub=np.array(" + refnum::pyList(sub) + ");dia=np.array(" + refnum::pyList(dia) +
        ");sup=np.array(" + refnum::pyList(sup) + ");r=np.array(" + refnum::pyList(rhs) + ")\n"
        "ab=np.zeros((3,len(dia)));ab[0,1:]=sup[:-1];ab[1,:]=dia;ab[2,:-1]=sub[1:]\n"
        "x=solve_banded((1,1),ab,np.stack([r,2*r+1],axis=1))\nprint(' '.join(repr(v) for v in x.flatten()))\n";
    auto ref = refnum::runNumbers(script);
    ASSERT_EQ(ref.size(), size_t(2 * n));
    for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(A(i, 4), ref[2 * (i - 1)], 1e-12);
        EXPECT_NEAR(A(i, 5), ref[2 * (i - 1) + 1], 1e-12);
    }
}

TEST(Tridiagonal, ZeroPivotAndSingleRow) {
    Arr A;
    kxt::fill(A, {{0, 4, 0, 2}});
    ASSERT_EQ(kx_Tridiagonal(1, 1, A.p()), 0);
    EXPECT_DOUBLE_EQ(A(1, 4), 0.5);
    kxt::fill(A, {{0, 0, 0, 2}});
    EXPECT_EQ(kx_Tridiagonal(1, 1, A.p()), 1);
    kxt::fill(A, {{0, 0, 1, 2}, {1, 1, 0, 3}});
    EXPECT_EQ(kx_Tridiagonal(2, 1, A.p()), 1);
    // Unit pivots are ordinary pivots: x = (1, 2, 3), every step exact.
    kxt::fill(A, {{0, 1, 1, 3}, {1, 3, 1, 10}, {1, 2, 0, 8}});
    ASSERT_EQ(kx_Tridiagonal(3, 1, A.p()), 0);
    EXPECT_EQ(A(1, 4), 1.0);
    EXPECT_EQ(A(2, 4), 2.0);
    EXPECT_EQ(A(3, 4), 3.0);
}

TEST(BandLU, BandwidthsAndSolveMatchScipy) {
    KX_REQUIRE_PYTHON("numpy scipy");
    const int n = 9, p = 2, q = 1;
    Mat a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
        for (int j = std::max(0, i - p); j <= std::min(n - 1, i + q); ++j)
            a[i][j] = i == j ? 5.0 + i : 0.3 * (i + 1) - 0.2 * (j + 1) + 0.05;
    Arr A;
    kxt::fill(A, a);
    int lo = -1, up = -1;
    kx_MatrixBandwidths(A.p(), 1e-12, &lo, &up);
    EXPECT_EQ(lo, p);
    EXPECT_EQ(up, q);
    Mat b = kxt::randomMat(n, 3, 77);
    Arr B;
    kxt::fill(B, b);
    ASSERT_EQ(kx_BandLUDecomp(p, q, A.p()), 1);
    kx_BandLUSolve(p, q, A.p(), B.p());
    auto ref = refnum::runNumbers("import numpy as np\nfrom scipy.linalg import solve\nx=solve(np.array(" +
                                  kxt::pyMat(a) + "),np.array(" + kxt::pyMat(b) +
                                  "))\nprint(' '.join(repr(v) for v in x.flatten()))\n");
    ASSERT_EQ(ref.size(), size_t(3 * n));
    for (int i = 1; i <= n; ++i)
        for (int c = 1; c <= 3; ++c) EXPECT_NEAR(B(i, c), ref[3 * (i - 1) + c - 1], 1e-12);
    // A tiny pivot stops the decomposition.
    kxt::fill(A, {{0, 1}, {1, 0}});
    EXPECT_EQ(kx_BandLUDecomp(1, 1, A.p()), 0);
    // The last pivot is not tested by the decomposition.
    kxt::fill(A, {{1, 1}, {1, 1}});
    EXPECT_EQ(kx_BandLUDecomp(1, 1, A.p()), 1);
    EXPECT_EQ(A(2, 2), 0.0);
}

// Right-hand sides of rounding size (a coordinate of 1e-12 m is 1e-9 mm):
// the exact value, its one-ulp twins and the same in millimetres all give
// Cramer's solution of the oblique 2 x 2 band system to rounding.
TEST(BandLU, SmallRightHandSidesAndTheirTwinsSolveLikeCramer) {
    const double a11 = 2.0, a12 = 1.0, a21 = 0.5, a22 = 4.0, det = a11 * a22 - a12 * a21;
    const double e = 1e-12, up = std::nextafter(e, 1.0), down = std::nextafter(e, 0.0);
    std::vector<std::pair<double, double>> rows = {{0, e}, {0, up}, {0, down}, {e, e}, {up, e}, {down, -e}};
    for (size_t r = 0, n = rows.size(); r < n; ++r)
        rows.push_back({1e3 * rows[r].first, 1e3 * rows[r].second}); // millimetres
    const int k = int(rows.size());
    Mat b(2, std::vector<double>(size_t(k)));
    for (int c = 0; c < k; ++c) {
        b[0][size_t(c)] = rows[size_t(c)].first;
        b[1][size_t(c)] = rows[size_t(c)].second;
    }
    Arr A, B;
    kxt::fill(A, {{a11, a12}, {a21, a22}});
    kxt::fill(B, b);
    ASSERT_EQ(kx_BandLUDecomp(1, 1, A.p()), 1);
    kx_BandLUSolve(1, 1, A.p(), B.p());
    for (int c = 1; c <= k; ++c) {
        const auto [b1, b2] = rows[size_t(c - 1)];
        const double x1 = (a22 * b1 - a12 * b2) / det, x2 = (a11 * b2 - a21 * b1) / det;
        const double tol = 1e-14 * std::max(std::fabs(x1), std::fabs(x2));
        EXPECT_NEAR(B(1, c), x1, tol) << "row " << c;
        EXPECT_NEAR(B(2, c), x2, tol) << "row " << c;
    }
}

TEST(LU, SolveDeterminantAndLogDeterminantMatchNumpy) {
    KX_REQUIRE_PYTHON(kNumpy);
    for (int n : {2, 5, 8}) {
        Mat a = kxt::randomMat(n, n, 300 + n);
        std::vector<double> b(n);
        for (int i = 0; i < n; ++i) b[i] = (i % 2 ? 0.0 : 1.0 + i); // leading zeros skipped
        b[0] = 0.0;
        Arr A, P(kx_ARRAY_INT), X, Orig;
        kxt::fill(A, a);
        kxt::fill(Orig, a);
        kxt::fill1(X, b);
        double d = 0;
        ASSERT_EQ(kx_LUDecomp(n, A.p(), P.p(), &d), 0);
        kx_LUBacksub(n, A.p(), P.p(), X.p());
        double sign = 0;
        const double det = kx_Determinant(Orig.p()), l10 = kx_Log10Determinant(Orig.p(), &sign);
        auto ref = refnum::runNumbers("import numpy as np\na=np.array(" + kxt::pyMat(a) + ")\nx=np.linalg.solve(a,np.array(" +
                                      refnum::pyList(b) + "))\ns,l=np.linalg.slogdet(a)\n"
                                      "print(' '.join(repr(v) for v in x), repr(np.linalg.det(a)), repr(s), repr(l/np.log(10)))\n");
        ASSERT_EQ(ref.size(), size_t(n + 3));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(X(i + 1), ref[i], 1e-10);
        EXPECT_NEAR(det, ref[n], 1e-12 * std::max(1.0, std::fabs(ref[n])));
        EXPECT_EQ(sign, ref[n + 1]);
        EXPECT_NEAR(l10, ref[n + 2], 1e-12);
    }
}

TEST(LU, ZeroRowAndZeroPivot) {
    Arr A, P(kx_ARRAY_INT);
    kxt::fill(A, {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}});
    double d = 0;
    EXPECT_EQ(kx_LUDecomp(3, A.p(), P.p(), &d), 1);
    EXPECT_EQ(kxt::read2(A), (Mat{{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}));
    EXPECT_EQ(kx_Determinant(A.p()), 0.0);
    double sign = 5;
    EXPECT_EQ(kx_Log10Determinant(A.p(), &sign), 0.0);
    EXPECT_EQ(sign, 0.0);
    // Rank 1 without a zero row: a zero pivot is replaced and reported.
    kxt::fill(A, {{1, 2}, {2, 4}});
    EXPECT_EQ(kx_LUDecomp(2, A.p(), P.p(), &d), 1);
    EXPECT_EQ(A(2, 2), 1e-8);
    EXPECT_EQ(P.iat(1), 2);
    // A zero pivot before the last column: replaced and reported too (the
    // tie between the two zero candidates goes to the later row).
    kxt::fill(A, {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}});
    EXPECT_EQ(kx_LUDecomp(3, A.p(), P.p(), &d), 1);
    EXPECT_EQ(A(2, 2), 1e-8);
    EXPECT_EQ(P.iat(2), 3);
}

// Checks U diag(w) V^T = A, orthonormal V (and U's columns when m >= n),
// non-negative values, and the sorted values against numpy.
void checkSvd(const Mat &a) {
    const int m = int(a.size()), n = int(a[0].size());
    Arr U, w, V;
    kxt::fill(U, a);
    kx_SVDecomp(U.p(), w.p(), V.p());
    ASSERT_EQ(kx_UBound(w.p(), 1), n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) {
            double s = 0;
            for (int k = 1; k <= n; ++k) s += U(i, k) * w(k) * V(j, k);
            EXPECT_NEAR(s, a[i - 1][j - 1], 1e-12) << m << "x" << n;
        }
    for (int j = 1; j <= n; ++j)
        for (int k = 1; k <= n; ++k) {
            double s = 0;
            for (int i = 1; i <= n; ++i) s += V(i, j) * V(i, k);
            EXPECT_NEAR(s, j == k ? 1.0 : 0.0, 1e-12);
        }
    std::vector<double> mine;
    for (int j = 1; j <= n; ++j) {
        EXPECT_GE(w(j), 0.0);
        mine.push_back(w(j));
    }
    std::sort(mine.begin(), mine.end());
    auto ref = refnum::runNumbers("import numpy as np\ns=np.linalg.svd(np.array(" + kxt::pyMat(a) +
                                  "),compute_uv=False)\nprint(' '.join(repr(v) for v in sorted(s)))\n");
    // numpy gives min(m, n) values; the rest of ours are zeros.
    ASSERT_EQ(ref.size(), size_t(std::min(m, n)));
    for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(mine[mine.size() - ref.size() + k], ref[k], 1e-12);
    for (size_t k = 0; k + ref.size() < mine.size(); ++k) EXPECT_NEAR(mine[k], 0.0, 1e-12);
}

TEST(SVD, DecomposesTallSquareAndWideMatricesLikeNumpy) {
    KX_REQUIRE_PYTHON(kNumpy);
    checkSvd(kxt::randomMat(7, 4, 1));
    checkSvd(kxt::randomMat(5, 5, 2));
    checkSvd(kxt::randomMat(3, 6, 3));
    checkSvd({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}); // rank 2
}

TEST(SVD, ValuesAreNotSorted) {
    Arr U, w, V;
    kxt::fill(U, {{1, 0, 0}, {0, 3, 0}, {0, 0, 2}});
    kx_SVDecomp(U.p(), w.p(), V.p());
    EXPECT_DOUBLE_EQ(w(1), 1.0);
    EXPECT_DOUBLE_EQ(w(2), 3.0);
    EXPECT_DOUBLE_EQ(w(3), 2.0);
}

TEST(SVD, SolveGivesMinimumNormLeastSquaresLikeNumpy) {
    KX_REQUIRE_PYTHON(kNumpy);
    // Over-determined full rank and rank-deficient systems, two right-hand sides.
    const Mat cases[] = {
        kxt::randomMat(8, 5, 9),
        {{1, 2, 3, 1, 0}, {2, 4, 6, 0, 1}, {1, 1, 1, 2, 2}, {3, 6, 9, 1, 1}},
    };
    for (const Mat &aug : cases) {
        const int m = int(aug.size()), n = 3, k = 2;
        Mat a, b;
        for (auto &row : aug) {
            a.emplace_back(row.begin(), row.begin() + n);
            b.emplace_back(row.begin() + n, row.begin() + n + k);
        }
        Arr A, X;
        kxt::fill(A, aug);
        ASSERT_EQ(kx_SVDSolve(m, n, k, A.p(), 1e-10, X.p()), 0);
        EXPECT_EQ(kxt::read2(A), aug); // the input is not changed
        auto ref = refnum::runNumbers("import numpy as np\nx=np.linalg.lstsq(np.array(" + kxt::pyMat(a) + "),np.array(" +
                                      kxt::pyMat(b) + "),rcond=1e-10)[0]\nprint(' '.join(repr(v) for v in x.flatten()))\n");
        ASSERT_EQ(ref.size(), size_t(n * k));
        for (int j = 1; j <= n; ++j)
            for (int c = 1; c <= k; ++c) EXPECT_NEAR(X(j, c), ref[(j - 1) * k + c - 1], 1e-10);
    }
}

TEST(SVD, SquareAndTwoByTwo) {
    Arr A;
    kxt::fill(A, {{2, 1, 5}, {1, 3, 10}});
    ASSERT_EQ(kx_SVDSolveSquare(2, 1, 1e-12, A.p()), 0);
    EXPECT_NEAR(A(1, 3), 1.0, 1e-13);
    EXPECT_NEAR(A(2, 3), 3.0, 1e-13);
    const double M[4] = {1, 1, 1, 1}, b[2] = {2, 2};
    double x[2];
    ASSERT_EQ(kx_Solve2x2SVD(M, b, x), 0);
    EXPECT_NEAR(x[0], 1.0, 1e-13); // minimum norm on a singular matrix
    EXPECT_NEAR(x[1], 1.0, 1e-13);
}

TEST(PolynomialRoots, QuadraticCases) {
    double r[2];
    const double dbl[3] = {1, -2, 1}, none[3] = {2, 0, 0}, two[3] = {-6, 1, 1}, lin[3] = {4, 2, 0},
                 zero[3] = {0, 0, 1}, neg[3] = {1, 0, 1};
    ASSERT_EQ(kx_SolveQuadratic(dbl, r), 1);
    EXPECT_DOUBLE_EQ(r[0], 1.0);
    EXPECT_EQ(kx_SolveQuadratic(none, r), 0);
    ASSERT_EQ(kx_SolveQuadratic(two, r), 2);
    EXPECT_DOUBLE_EQ(r[0], -3.0);
    EXPECT_DOUBLE_EQ(r[1], 2.0);
    ASSERT_EQ(kx_SolveQuadratic(lin, r), 1);
    EXPECT_DOUBLE_EQ(r[0], -2.0);
    ASSERT_EQ(kx_SolveQuadratic(zero, r), 1); // x^2: a double root at 0, not 0/0
    EXPECT_EQ(r[0], 0.0);
    EXPECT_EQ(kx_SolveQuadratic(neg, r), 0);
}

TEST(PolynomialRoots, CubicCases) {
    double r[3];
    const double three[4] = {-6, 11, -6, 1}, one[4] = {-1, 0, 0, 1}, quad[4] = {-1, 0, 1, 1e-9};
    ASSERT_EQ(kx_SolveCubic(three, r), 3);
    EXPECT_NEAR(r[0], 1.0, 1e-12);
    EXPECT_NEAR(r[1], 2.0, 1e-12);
    EXPECT_NEAR(r[2], 3.0, 1e-12);
    ASSERT_EQ(kx_SolveCubic(one, r), 1);
    EXPECT_NEAR(r[0], 1.0, 1e-12);
    ASSERT_EQ(kx_SolveCubic(quad, r), 2);
    EXPECT_NEAR(r[0], -1.0, 1e-8);
    EXPECT_NEAR(r[1], 1.0, 1e-8);
    // A triple root is one root; a cubic with small coefficients is still a
    // cubic (the test against the quadratic is relative to the largest).
    const double triple[4] = {-8, 12, -6, 1}, small[4] = {-6e-7, 11e-7, -6e-7, 1e-7};
    ASSERT_EQ(kx_SolveCubic(triple, r), 1);
    EXPECT_EQ(r[0], 2.0);
    ASSERT_EQ(kx_SolveCubic(small, r), 3);
    EXPECT_NEAR(r[0], 1.0, 1e-12);
    EXPECT_NEAR(r[1], 2.0, 1e-12);
    EXPECT_NEAR(r[2], 3.0, 1e-12);
    // All coefficients 0: no root listed (the count is a number, not the
    // outcome of dividing by 0).
    const double none[4] = {0, 0, 0, 0};
    EXPECT_EQ(kx_SolveCubic(none, r), 0);
    double v[4] = {9, 9, 9, 9};
    kx_EvalCubic(three, 2.0, 0, v);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 9.0); // order 0 fills only the value
    kx_EvalCubic(three, 2.0, 3, v);
    EXPECT_EQ(v[1], -1.0);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v[3], 6.0);
    EXPECT_DOUBLE_EQ(kx_SignedCubeRoot(-27.0), -3.0);
}

TEST(PolynomialRoots, DoubleRootsWhoseDiscriminantRoundsBelowZero) {
    // A tangent: the discriminant is 0 only up to rounding, and for these
    // coefficients it comes out a few ulps below 0. The double root is
    // still a root (beside its exact twins 1 - 2x + x^2 and x^2).
    struct Quad {
        double c[3], root;
    };
    const Quad quads[] = {{{0.49, -1.4, 1.0}, 0.7}, {{0.07, -1.4, 7.0}, 0.1}, {{3.63, -6.6, 3.0}, 1.1},
                          {{0.363, -0.6599999999999999, 0.3}, 1.1}, {{1.0, -2.0, 1.0}, 1.0}};
    for (const Quad &q : quads) {
        double r[2] = {0, 0};
        EXPECT_EQ(kx_SolveQuadratic(q.c, r), 1) << q.root;
        EXPECT_NEAR(r[0], q.root, 1e-12) << q.root;
    }
    // Complex roots a little off the real axis stay complex.
    const double apart[3] = {0.49 + 1e-6, -1.4, 1.0};
    double r2[2];
    EXPECT_EQ(kx_SolveQuadratic(apart, r2), 0);

    // (x - a)^2 (x - b) with Q^3 - R^2 a few ulps below 0: the double root
    // and the single one (numpy.roots: a twice and b).
    struct Cub {
        double c[4], a, b;
    };
    const Cub cubs[] = {{{-0.03, 0.61, -3.2, 1.0}, 0.1, 3.0},
                        {{-0.12, 1.24, -3.4, 1.0}, 0.2, 3.0},
                        {{-0.98, 3.29, -3.4, 1.0}, 0.7, 2.0},
                        {{1.21, -0.99, -1.2, 1.0}, 1.1, -1.0},
                        {{-0.98e9, 3.29e6, -3.4e3, 1.0}, 700.0, 2000.0}};
    for (const Cub &q : cubs) {
        double r[3] = {0, 0, 0};
        const int n = kx_SolveCubic(q.c, r);
        EXPECT_GE(n, 2) << q.a;
        bool hasA = false, hasB = false;
        for (int i = 0; i < n; ++i) {
            hasA = hasA || std::fabs(r[i] - q.a) < 1e-6 * std::max(1.0, std::fabs(q.a));
            hasB = hasB || std::fabs(r[i] - q.b) < 1e-9 * std::max(1.0, std::fabs(q.b));
        }
        EXPECT_TRUE(hasA && hasB) << q.a << " " << q.b;
    }
    // A complex pair 1e-3 off the double root stays complex: one real root.
    const double pair[4] = {-2.0 * (1.0 + 1e-6), 1.0 + 1e-6 + 4.0, -4.0, 1.0};
    double r3[3];
    ASSERT_EQ(kx_SolveCubic(pair, r3), 1);
    EXPECT_NEAR(r3[0], 2.0, 1e-12);
}

TEST(PolynomialRoots, CubicWithRootsInMillimetresKeepsItsCubicTerm) {
    // Roots in the thousands make c0 about 1e9 times c3: the cubic term is
    // still the leading one there and must not be dropped.
    struct Case {
        std::vector<double> roots; // real roots, ascending
        std::vector<double> c;     // c0..c3
    };
    auto fromRoots = [](double a, double r1, double r2, double r3) {
        return std::vector<double>{-a * r1 * r2 * r3, a * (r1 * r2 + r1 * r3 + r2 * r3), -a * (r1 + r2 + r3), a};
    };
    std::vector<Case> cases = {
        {{1250.5, 2756.25, 3972.0}, fromRoots(2.0, 1250.5, 2756.25, 3972.0)},
        {{-4947.0, -1998.5, 3735.5}, fromRoots(0.5, -4947.0, -1998.5, 3735.5)},
        {{2000.0}, fromRoots(1.0, 2000.0, 2000.0, 2000.0)},
        {{1000.0}, {-1e9, 0.0, 0.0, 1.0}},
        // (x + 98.5)(x^2 - 20x + 10100): one real root, a complex pair.
        {{-98.5}, {98.5 * 10100.0, 10100.0 - 98.5 * 20.0, 98.5 - 20.0, 1.0}},
    };
    for (const auto &cs : cases) {
        double r[3];
        const int n = kx_SolveCubic(cs.c.data(), r);
        ASSERT_EQ(n, int(cs.roots.size())) << cs.c[0];
        for (int i = 0; i < n; ++i) EXPECT_NEAR(r[i], cs.roots[size_t(i)], 1e-7 * 5000) << cs.c[0];
    }
    // A vanishing cubic term is still dropped at the scale of the other roots.
    const double quad[4] = {-1e6, 0, 1, 1e-12}; // x^2 = 1e6 plus a tiny cubic term
    double r[3];
    ASSERT_EQ(kx_SolveCubic(quad, r), 2);
    EXPECT_NEAR(r[0], -1000.0, 1e-3);
    EXPECT_NEAR(r[1], 1000.0, 1e-3);
}

TEST(PolynomialRoots, CubicRealRootsMatchNumpy) {
    KX_REQUIRE_PYTHON(kNumpy);
    std::vector<std::vector<double>> polys;
    for (unsigned s = 0; s < 12; ++s) {
        auto c = kxt::randomMat(1, 4, 500 + s)[0];
        c[3] += c[3] >= 0 ? 0.2 : -0.2;
        polys.push_back(c);
    }
    polys.push_back({0.5, -3.5, 7, -4}); // roots 0.5, 0.25 and 1 after scaling
    std::string script = "import numpy as np\n";
    for (auto &c : polys)
        script += "r=np.roots(" + refnum::pyList({c[3], c[2], c[1], c[0]}) + ")\nrr=sorted(v.real for v in r if abs(v.imag)<1e-7)\nprint(len(rr),' '.join(repr(v) for v in rr))\n";
    auto out = refnum::run(script);
    ASSERT_TRUE(out.has_value());
    auto ref = refnum::numbers(*out);
    size_t at = 0;
    for (auto &c : polys) {
        ASSERT_LT(at, ref.size());
        const int nref = int(ref[at++]);
        double r[3];
        const int n = kx_SolveCubic(c.data(), r);
        ASSERT_EQ(n, nref);
        ASSERT_LE(n, 3);
        std::vector<double> roots(r, r + n);
        std::sort(roots.begin(), roots.end());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(roots[size_t(i)], ref[at + size_t(i)], 1e-9);
        at += size_t(nref);
    }
}

} // namespace
