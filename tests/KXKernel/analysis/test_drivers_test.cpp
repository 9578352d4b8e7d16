// Developer test drivers: a straight line's derivative against central
// differences, a small linear program solved from a file, cubics with known
// roots and the dump of a NURB surface record.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/kernel_fixture.h"
#include "support/comma_locale.h"

namespace {

using kxtest::build;
using kxtest::point;

// Gives each test a temporary directory of its own. The tests write and read back in.txt and
// out.txt there through path(), and TearDown removes both and then the directory.
class TestDrivers : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // mkdtemp replaces the X's of dir in place, so path() names a usable file only after this
        // call.
        ASSERT_NE(mkdtemp(dir), nullptr);
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so a test that writes a file under another name
        // must add that name to this list. Removing a file the test never made just fails, and the
        // result is ignored.
        for (const char *f : {"/in.txt", "/out.txt"}) std::remove((std::string(dir) + f).c_str());
        rmdir(dir);
        KernelTest::TearDown();
    }
    std::string path(const char *name) const { return std::string(dir) + "/" + name; }
    // Joins the pieces fgets returns, so a line longer than the buffer comes back whole. A file
    // that cannot be opened gives an empty string, which then fails the caller's text checks.
    static std::string readAll(const std::string &p) {
        std::string all;
        FILE *f = std::fopen(p.c_str(), "r");
        char buf[512];
        while (f && std::fgets(buf, sizeof buf, f)) all += buf;
        if (f) std::fclose(f);
        return all;
    }
    // Must stay a writable array ending in six X's, as mkdtemp requires.
    char dir[32] = "/tmp/kxdrvXXXXXX";
};

TEST_F(TestDrivers, StraightLineDerivativeMatchesItsDifferences) {
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, point(model, "e"), point(model, "g", 2)}, {4, 1});
    ASSERT_EQ(kx_ForceValidTable(line), 1);
    FILE *f = std::fopen(path("out.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(kx_TestCurveDerivs(line, 4, 1, 0, 0.0, 1.0, f), 0);
    std::fclose(f);
    const std::string all = readAll(path("out.txt"));
    // rfind with position 0 can match only at the start of the text, so this is a prefix test.
    EXPECT_EQ(all.rfind("Testing 1st derivative of Line L (forward)\n  i   t     X       Y       Z        X'    (num)", 0),
              0u)
        << all;
    // Rows -1 .. 5 over the whole curve; inside, P' = (2, 0, 0) both ways.
    EXPECT_NE(all.find("\n 2  0.500   1.000   0.000   0.000   2.00    2.00     0.00    0.00     0.00    0.00  \n"),
              std::string::npos)
        << all;
    // Four intervals over 0 to 1 give a step of 0.25, and the rows run one step past either end:
    // -1 * 0.25 = -0.250 and 5 * 0.25 = 1.250.
    EXPECT_NE(all.find("\n-1 -0.250 "), std::string::npos) << all;
    EXPECT_NE(all.find("\n 5  1.250 "), std::string::npos) << all;
    // Two heading lines and the seven rows -1 to 5 make nine line ends.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 9);

    // For an object that is not a curve the expected return is its class, not the 0 of a completed
    // run.
    EXPECT_EQ(kx_TestCurveDerivs(point(model, "p"), 4, 1, 0, 0.0, 1.0, nullptr), KX_CLASS_POINT);
}

TEST_F(TestDrivers, LinearProgramFromAFile) {
    // In the file the objective row is a constant followed by the coefficients. A constraint row
    // is its bound followed by the negated coefficients, so x1 + 2 x2 <= 4 becomes 4 -1 -2.
    FILE *in = std::fopen(path("in.txt").c_str(), "w");
    ASSERT_NE(in, nullptr);
    // Maximise x1 + x2 with x1 + 2 x2 <= 4 and 3 x1 + x2 <= 6.
    std::fputs("two constraints\n\n2 2 2 0 0\n0 1 1\n4 -1 -2\n6 -3 -1\n", in);
    std::fclose(in);
    EXPECT_EQ(kx_TestLinProgSimplex(path("in.txt").c_str(), path("out.txt").c_str()), kx_LP_OPTIMUM);
    const std::string all = readAll(path("out.txt"));
    EXPECT_EQ(all.rfind("two constraints\n\n2 2 2 0 0\n", 0), 0u) << all;
    EXPECT_NE(all.find("\n" + std::string(41, '=') + "\n"), std::string::npos);
    EXPECT_NE(all.find("icase = 0\n"), std::string::npos) << all;
    // Both constraints are tight at the optimum: 1.6 + 2 * 1.2 = 4 and 3 * 1.6 + 1.2 = 6, so the
    // objective is 1.6 + 1.2 = 2.8.
    EXPECT_NE(all.find("x: \n 1   1.6000\n 2   1.2000\nzopt =   2.8000\n"), std::string::npos) << all;

    // none.txt is never created, and a missing input file has a code of its own, distinct from the
    // -3 below for a file that ends before its sizes.
    EXPECT_EQ(kx_TestLinProgSimplex(path("none.txt").c_str(), path("out.txt").c_str()), -2);
    in = std::fopen(path("in.txt").c_str(), "w");
    std::fputs("no sizes\n\n", in);
    std::fclose(in);
    EXPECT_EQ(kx_TestLinProgSimplex(path("in.txt").c_str(), path("out.txt").c_str()), -3);
}

// The problem file is read in the C locale under a comma-decimal locale:
// x1 + 2 x2 <= 4.5 and 3 x1 + x2 <= 6.5 meet at (1.7, 1.4).
TEST_F(TestDrivers, LinearProgramReadsPointDecimalsUnderAnyLocale) {
    FILE *in = std::fopen(path("in.txt").c_str(), "w");
    ASSERT_NE(in, nullptr);
    std::fputs("fractions\n\n2 2 2 0 0\n0 1 1\n4.5 -1 -2\n6.5 -3 -1\n", in);
    std::fclose(in);
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    const char *found = kxtest::useCommaDecimalLocale();
    if (!found) {
        // GTEST_SKIP leaves the test at once, so the locale has to be put back first.
        std::setlocale(LC_ALL, old.c_str());
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    const int rc = kx_TestLinProgSimplex(path("in.txt").c_str(), path("out.txt").c_str());
    // Restored before the checks, so that a failing one cannot leave the comma locale to later
    // tests.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(rc, kx_LP_OPTIMUM);
    const std::string all = readAll(path("out.txt"));
    // The results are expected with decimal points too, although they were written while the comma
    // locale was in force.
    EXPECT_NE(all.find("x: \n 1   1.7000\n 2   1.4000\nzopt =   3.1000\n"), std::string::npos) << all;
}

} // namespace

// Cubics built from their roots (ascending powers of x): the driver finds
// every real root.
TEST(TestDriverCubic, FindsTheRootsOfCubicsBuiltFromThem) {
    struct Case {
        std::vector<double> roots; // the real roots
        double c[4];
    } cases[] = {
        {{1, 2, 3}, {-6, 11, -6, 1}},              // (x-1)(x-2)(x-3)
        {{-4, 0.5, 10}, {20, -37, -6.5, 1}},       // (x+4)(x-0.5)(x-10)
        {{2}, {-2, 1, -2, 1}},                     // (x-2)(x^2+1)
        {{-1.5}, {-3, -2, -3, -2}},                // -(2x+3)(x^2+1)
    };
    for (const Case &c : cases) {
        double r[3] = {0, 0, 0};
        const int n = kx_TestCubicSolution(c.c, r);
        // Has to be fatal: the loop below indexes roots by n.
        ASSERT_EQ(n, int(c.roots.size())) << c.c[0];
        std::vector<double> got(r, r + n);
        // The expected roots are listed in ascending order, so the driver may return its own in
        // any order.
        std::sort(got.begin(), got.end());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(got[size_t(i)], c.roots[size_t(i)], 1e-9) << c.c[0];
    }
}

// A bilinear patch over the unit square with one corner raised: the dump
// writes the orders and counts, both knot vectors, each control point with
// its weight first, and the two flags.
TEST_F(TestDrivers, NURBSurfaceRecordDump) {
    NURBSurface s;
    // s is an uninitialised local, so this has to come before kx_Redim works on its arrays.
    kx_InitializeNURBSurface(&s);
    s.uOrder = s.vOrder = 2;
    s.nvu = s.nvv = 2;
    // A knot vector holds count plus order entries, here 2 + 2 = 4, indexed from 1.
    ASSERT_EQ(kx_Redim(&s.uKnots, 1, 1, 4), 0);
    ASSERT_EQ(kx_Redim(&s.vKnots, 1, 1, 4), 0);
    ASSERT_EQ(kx_Redim(&s.ctrlNet, 3, 1, 2, 1, 2, 0, 3), 0);
    const double knots[4] = {0, 0, 1, 1};
    for (int i = 1; i <= 4; ++i) {
        kx::A1(&s.uKnots, i) = knots[i - 1];
        kx::A1(&s.vKnots, i) = knots[i - 1];
    }
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) {
            // The last index is 0 for the weight and 1 to 3 for x, y and z. The raised corner
            // alone has weight 0.5, and its z is expected in the dump as the stored 1.25, not
            // multiplied by the weight.
            kx::A3(&s.ctrlNet, i, j, 0) = i == 2 && j == 2 ? 0.5 : 1.0;
            kx::A3(&s.ctrlNet, i, j, 1) = i - 1;
            kx::A3(&s.ctrlNet, i, j, 2) = j - 1;
            kx::A3(&s.ctrlNet, i, j, 3) = i == 2 && j == 2 ? 1.25 : 0.0;
        }
    s.unif_wts = 0;
    s.unif_knots = 1;
    FILE *f = std::fopen(path("out.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kx_DumpNURBSurface(f, &s), 1);
    // Closing flushes the buffered text, which must reach the file before readAll opens it.
    std::fclose(f);
    EXPECT_EQ(readAll(path("out.txt")), "uOrder 2 vOrder 2  nvu 2 nvv 2\n"
                                        "uKnots:\n   1   0.000000\n   2   0.000000\n   3   1.000000\n   4   1.000000\n"
                                        "vKnots:\n   1   0.000000\n   2   0.000000\n   3   1.000000\n   4   1.000000\n"
                                        "control points:\n  i   j    weight     X        Y        Z\n"
                                        "  1   1   1.000000    0.000    0.000    0.000\n"
                                        "  1   2   1.000000    0.000    1.000    0.000\n"
                                        "  2   1   1.000000    1.000    0.000    0.000\n"
                                        "  2   2   0.500000    1.000    1.000    1.250\n"
                                        "unif_wts FALSE   unif_knots TRUE\n");
    // A stream that cannot be written: 0.
    FILE *ro = std::fopen(path("out.txt").c_str(), "r");
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(kx_DumpNURBSurface(ro, &s), 0);
    std::fclose(ro);
    EXPECT_EQ(kx_DumpNURBSurface(nullptr, &s), 0);
    kx_DeallocateNURBSurface(&s);
}
