// Developer test drivers: a straight line's derivative against central
// differences, and a small linear program solved from a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

class TestDrivers : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        ASSERT_NE(mkdtemp(dir), nullptr);
    }
    void TearDown() override {
        for (const char *f : {"/in.txt", "/out.txt"}) std::remove((std::string(dir) + f).c_str());
        rmdir(dir);
        KernelTest::TearDown();
    }
    std::string path(const char *name) const { return std::string(dir) + "/" + name; }
    static std::string readAll(const std::string &p) {
        std::string all;
        FILE *f = std::fopen(p.c_str(), "r");
        char buf[512];
        while (f && std::fgets(buf, sizeof buf, f)) all += buf;
        if (f) std::fclose(f);
        return all;
    }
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
    EXPECT_EQ(all.rfind("Testing 1st derivative of Line L (forward)\n  i   t     X       Y       Z        X'    (num)", 0),
              0u)
        << all;
    // Rows -1 .. 5 over the whole curve; inside, P' = (2, 0, 0) both ways.
    EXPECT_NE(all.find("\n 2  0.500   1.000   0.000   0.000   2.00    2.00     0.00    0.00     0.00    0.00  \n"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("\n-1 -0.250 "), std::string::npos) << all;
    EXPECT_NE(all.find("\n 5  1.250 "), std::string::npos) << all;
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 9);

    EXPECT_EQ(kx_TestCurveDerivs(point(model, "p"), 4, 1, 0, 0.0, 1.0, nullptr), KX_CLASS_POINT);
}

TEST_F(TestDrivers, LinearProgramFromAFile) {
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
    EXPECT_NE(all.find("x: \n 1   1.6000\n 2   1.2000\nzopt =   2.8000\n"), std::string::npos) << all;

    EXPECT_EQ(kx_TestLinProgSimplex(path("none.txt").c_str(), path("out.txt").c_str()), -2);
    in = std::fopen(path("in.txt").c_str(), "w");
    std::fputs("no sizes\n\n", in);
    std::fclose(in);
    EXPECT_EQ(kx_TestLinProgSimplex(path("in.txt").c_str(), path("out.txt").c_str()), -3);
}

} // namespace
