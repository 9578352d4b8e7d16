// The band LU developer test: bandwidths, decomposition, L times U and the
// solutions of diagonal, tridiagonal and pivot-less systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "kxkernel/kxkernel.h"

namespace {

// Runs the test on the input text; the output text and the result.
std::pair<int, std::string> run(const char *input) {
    FILE *in = std::tmpfile(), *out = std::tmpfile();
    std::fputs(input, in);
    std::rewind(in);
    const int rc = kx_TestBandLU(in, out);
    std::string text;
    std::rewind(out);
    char buf[256];
    while (std::fgets(buf, sizeof buf, out)) text += buf;
    std::fclose(in);
    std::fclose(out);
    return {rc, text};
}

TEST(BandLUTest, StagesOfDiagonalTridiagonalAndZeroPivotSystems) {
    auto diag = run("2 1\n2 0 4\n0 4 2\n");
    EXPECT_EQ(diag.first, 1);
    EXPECT_EQ(diag.second, "n = 2  m = 1\n"
                           "  2.000  0.000    4.000\n"
                           "  0.000  4.000    2.000\n"
                           "bandwidths  p=0  q=0\n"
                           "decomp:\n  2.000  0.000\n  0.000  4.000\n"
                           "LU:\n  2.000  0.000\n  0.000  4.000\n"
                           "solution: \n  2.000\n  0.500\n");

    auto tri = run("3 1\n2 -1 0 1\n-1 2 -1 0\n0 -1 2 1\n");
    EXPECT_EQ(tri.first, 1);
    EXPECT_NE(tri.second.find("bandwidths  p=1  q=1\n"), std::string::npos);
    EXPECT_NE(tri.second.find("LU:\n  2.000 -1.000  0.000\n -1.000  2.000 -1.000\n  0.000 -1.000  2.000\n"),
              std::string::npos)
        << tri.second;
    EXPECT_NE(tri.second.find("solution: \n  1.000\n  1.000\n  1.000\n"), std::string::npos) << tri.second;

    auto pivot = run("2 1\n0 1 1\n1 0 1\n");
    EXPECT_EQ(pivot.first, 0);
    EXPECT_NE(pivot.second.find("solution: \n"), std::string::npos) << "later stages are still written";
}

// An unsymmetric band (two diagonals below, one above): the bandwidths come
// out in their order, and the decomposition is Doolittle's without row
// exchanges, worked out here afresh, with the solution by substitution.
TEST(BandLUTest, UnsymmetricBandDecomposesAndSolves) {
    const int n = 5;
    const double A[n][n] = {{4, 1, 0, 0, 0}, {2, 5, -1, 0, 0}, {1, -1, 6, 2, 0}, {0, 3, 1, 7, 1}, {0, 0, -2, 1, 5}};
    const double b[n] = {1, 2, 3, 4, 5};
    std::string input = "5 1\n";
    char buf[64];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            std::snprintf(buf, sizeof buf, "%g ", A[i][j]);
            input += buf;
        }
        std::snprintf(buf, sizeof buf, "%g\n", b[i]);
        input += buf;
    }
    double LU[n][n];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) LU[i][j] = A[i][j];
    for (int k = 0; k < n; ++k)
        for (int i = k + 1; i < n; ++i) {
            LU[i][k] /= LU[k][k];
            for (int j = k + 1; j < n; ++j) LU[i][j] -= LU[i][k] * LU[k][j];
        }
    double x[n];
    for (int i = 0; i < n; ++i) {
        x[i] = b[i];
        for (int j = 0; j < i; ++j) x[i] -= LU[i][j] * x[j];
    }
    for (int i = n - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j) x[i] -= LU[i][j] * x[j];
        x[i] /= LU[i][i];
    }
    auto rows = [&](const double (*m)[n]) {
        std::string t;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                std::snprintf(buf, sizeof buf, "%7.3f", m[i][j]);
                t += buf;
            }
            t += "\n";
        }
        return t;
    };
    std::string solution = "solution: \n";
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%7.3f\n", x[i]);
        solution += buf;
    }
    const auto r = run(input.c_str());
    EXPECT_EQ(r.first, 1);
    const std::string want = "bandwidths  p=2  q=1\ndecomp:\n" + rows(LU) + "LU:\n" + rows(A) + solution;
    EXPECT_NE(r.second.find(want), std::string::npos) << want << "\n" << r.second;
}


// The pivot test is on magnitude against 1e-12: a first pivot of exactly
// 1e-12 (either sign) is kept, one ulp less fails; the last pivot is never
// tested, so a zero there still decomposes.
TEST(BandLUTest, PivotThresholdIsInclusiveOnMagnitude) {
    const double tiny = 1e-12, below = std::nextafter(tiny, 0.0);
    struct Case {
        double pivot, last;
        int rc;
    } cases[] = {{tiny, 1, 1}, {-tiny, 1, 1}, {below, 1, 0}, {-below, 1, 0}, {0.0, 1, 0}, {1.0, 0.0, 1}};
    for (const Case &k : cases) {
        char input[160];
        std::snprintf(input, sizeof input, "2 1\n%.17g 1 1\n1 %.17g 2\n", k.pivot, k.last);
        SCOPED_TRACE(input);
        const auto r = run(input);
        EXPECT_EQ(r.first, k.rc);
        EXPECT_NE(r.second.find("bandwidths  p=1  q=1\n"), std::string::npos) << r.second;
        EXPECT_NE(r.second.find("solution: \n"), std::string::npos);
    }
}

} // namespace
