// The band LU developer test: bandwidths, decomposition, L times U and the
// solutions of diagonal, tridiagonal and pivot-less systems.
#include <gtest/gtest.h>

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

} // namespace
