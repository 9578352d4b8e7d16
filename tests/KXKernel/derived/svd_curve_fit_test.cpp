// The SVD fit of a curve object's table: a cubic is fitted closely with
// its ends on the table's ends, reversal flips the points, and a curve
// without a table or a count the table cannot carry fail without output;
// the fit operator of one Bezier span, and one with too few rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The fit operator of a single Bezier span reproduces a cubic's interior
// control points from its samples; with fewer sample rows than interior
// control points its normal equations are singular.
TEST(FitOperator, BezierSpanAndTooFewRows) {
    const int k = 4, m = 4, n = 6, e = 1;
    kx::ScopedArray knots, B, F;
    kx_Redim(knots.get(), 1, 1, m + k);
    kx_KNOTS(k, m, knots.get());
    kx_Redim(B.get(), 2, -e, n + e, 1, m);
    kx_Redim(F.get(), 2, 1, m - 2, 1 - e, n + e - 1);
    ASSERT_EQ(kx_BSplineFitMatrix(n, e, m, k, knots.get(), B.get(), F.get()), 0);
    const double P[4] = {0.0, 2.0, -1.0, 3.0}; // control values of a cubic
    auto value = [&](int j) {
        const double t = double(j) / n, s = 1 - t;
        return s * s * s * P[0] + 3 * s * s * t * P[1] + 3 * s * t * t * P[2] + t * t * t * P[3];
    };
    for (int i = 1; i <= m - 2; ++i) {
        double x = 0;
        for (int r = 1 - e; r <= n + e - 1; ++r) {
            const int j = r == 0 ? -1 : r == n ? n + 1 : r;
            x += kx::A2(F.get(), i, r) *
                 (value(j) - kx::A2(B.get(), j, 1) * P[0] - kx::A2(B.get(), j, m) * P[3]);
        }
        EXPECT_NEAR(x, P[i], 1e-12) << i;
    }
    // Two intervals give three rows for six interior control points.
    const int m2 = 8, n2 = 2;
    kx_Redim(knots.get(), 1, 1, m2 + k);
    kx_KNOTS(k, m2, knots.get());
    kx_Redim(B.get(), 2, -e, n2 + e, 1, m2);
    kx_Redim(F.get(), 2, 1, m2 - 2, 1 - e, n2 + e - 1);
    EXPECT_EQ(kx_BSplineFitMatrix(n2, e, m2, k, knots.get(), B.get(), F.get()), 1);
}

// A cubic in millimetres (32 table rows) fitted with 4 and 6 control
// points: the tuned parameterisation may only improve on the least-squares
// fit at chord-length parameters, which numpy's lstsq on the same densified
// points and clamped uniform cubic basis puts at RMS 58.081 and 19.899.
// The fit is not exact (the chord-length start and three tuning rounds
// cannot find the cubic's own parameters), but it is a fit of the table.
TEST_F(SVDFit, TuningImprovesOnTheChordLengthLeastSquaresFit) {
    const double cp[4][3] = {{0, 0, 0}, {1000, 3000, 100}, {4000, -1000, 500}, {5000, 2000, 0}};
    std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT};
    for (int i = 0; i < 4; ++i)
        args.emplace_back(point(model, ("Q" + std::to_string(i)).c_str(), cp[i][0], cp[i][1], cp[i][2]));
    kx_OBJ cubic = build(model, "CU", "BCurve", args, {16, 2, 3}, {4});
    const struct {
        int count;
        double chordLengthRms;
    } cases[] = {{4, 58.0807403}, {6, 19.8986102}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        kx::ScopedArray pts(kx_ARRAY_REAL);
        double rms = -1;
        ASSERT_EQ(kx_SVDFitCurve(cubic, 3, c.count, 0, 1e-3, &rms, &pts), 0);
        EXPECT_GT(rms, 0.0);
        EXPECT_LT(rms, c.chordLengthRms);
        ASSERT_EQ(pts.a.upper[0], c.count);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(kx::A2(&pts, 1, k), cp[0][k - 1]);
            EXPECT_EQ(kx::A2(&pts, c.count, k), cp[3][k - 1]);
        }
    }
}

} // namespace
