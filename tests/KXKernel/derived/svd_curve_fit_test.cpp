// The SVD fit of a curve object's table: a cubic is fitted closely with
// its ends on the table's ends, reversal flips the points, and a curve
// without a table or a count the table cannot carry fail without output.
#include <gtest/gtest.h>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

class SVDFit : public kxtest::KernelTest {};

TEST_F(SVDFit, FitsTheTableOfACurve) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 2, 0), c = point(model, "C", 3, 2, 1),
           d = point(model, "D", 4, 0, 1);
    kx_OBJ cubic = build(model, "CU", "BCurve", {kx_DEFAULTOBJECT, a, b, c, d}, {16, 2, 3}, {4});
    kx::ScopedArray pts(kx_ARRAY_REAL), back(kx_ARRAY_REAL);
    double rms = -1;
    ASSERT_EQ(kx_SVDFitCurve(cubic, 3, 6, 0, 1e-3, &rms, &pts), 0);
    EXPECT_GE(rms, 0.0);
    EXPECT_LT(rms, 5e-3); // a thousandth of the curve's size
    ASSERT_EQ(pts.a.upper[0], 6);
    for (int k = 1; k <= 3; ++k) {
        const double start[3] = {0, 0, 0}, end[3] = {4, 0, 1};
        EXPECT_NEAR(kx::A2(&pts, 1, k), start[k - 1], 1e-12);
        EXPECT_NEAR(kx::A2(&pts, 6, k), end[k - 1], 1e-12);
    }
    double again = -1;
    ASSERT_EQ(kx_SVDFitCurve(cubic, 3, 6, 1, 1e-3, &again, &back), 0);
    EXPECT_EQ(again, rms);
    for (int i = 1; i <= 6; ++i)
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(kx::A2(&back, i, k), kx::A2(&pts, 7 - i, k));
}

TEST_F(SVDFit, FailuresLeaveTheOutputsAlone) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 0, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {2, 1});
    kx_OBJ broken = build(model, "LB", "Line", {kx_DEFAULTOBJECT, a, a}, {2, 1});
    kx_SetObjectError(broken, 192);
    kx::ScopedArray pts(kx_ARRAY_REAL);
    double rms = 7;
    struct Case {
        kx_OBJ curve;
        int count;
        int code;
    } cases[] = {{broken, 4, 192}, {line, 9, 215}, {nullptr, 4, 192}};
    for (const Case &c : cases) {
        EXPECT_EQ(kx_SVDFitCurve(c.curve, 3, c.count, 0, 1e-3, &rms, &pts), c.code);
        EXPECT_EQ(rms, 7.0);
        EXPECT_EQ(pts.a.nDim, 0);
    }
}

} // namespace
