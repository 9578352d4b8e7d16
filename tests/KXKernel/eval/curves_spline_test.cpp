// B-spline-type curves: CCurve, MCurve and XCurve against scipy.interpolate
// with the same knots and end conditions, BCurve, their errors, breaks and
// the piecewise-polynomial cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "kxkernel/curves.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "support/kernel_fixture.h"
#include "support/refnum.h"

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

// Fixture for the tests that follow. Its helpers put point supports and curves into the model that
// the base fixture provides, and read curve values back as one flat array, so a test can set
// kernel output against a reference list entry by entry.
class SplineCurves : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // Set before a test builds its first curve, so that all the curves of a test are built and
        // evaluated under the same setting.
        kx_SetUseEvalTable(model, 0);
    }
    // Point supports at the given coordinates.
    std::vector<Arg> points(const std::vector<std::vector<double>> &pts) {
        std::vector<Arg> args;
        for (size_t i = 0; i < pts.size(); ++i) {
            // The counter is shared with curve() and is not reset within a test, so names stay
            // distinct when a loop builds many curves. A first call with seven points makes P0 to
            // P6, and the curve built on them becomes CV7.
            const std::string n = std::string("P").append(std::to_string(counter++));
            args.emplace_back(point(model, n.c_str(), pts[i][0], pts[i][1], pts[i][2]));
        }
        return args;
    }
    // Builds a curve from its supports in the order the tests here rely on: the default object,
    // the type's own leading values in head, then the points. The last list passed to build holds
    // the number of points, which is 7 for kPts, and not the number of arguments.
    kx_OBJ curve(const char *type, std::vector<Arg> head, const std::vector<std::vector<double>> &pts,
                 std::vector<int32_t> ints) {
        // This first place is where a relabel goes. A test that needs another one, such as
        // KeptExactFormIsTheGeneralForm, has to assemble its arguments itself.
        std::vector<Arg> args = {kx_DEFAULTOBJECT};
        args.insert(args.end(), head.begin(), head.end());
        for (const Arg &a : points(pts))
            args.push_back(a);
        const std::string n = std::string("CV").append(std::to_string(counter++));
        return build(model, n.c_str(), type, args, ints, {int32_t(pts.size())});
    }
    // Rows [t][d][xyz] flattened.
    std::vector<double> eval(kx_OBJ c, const std::vector<double> &ts, int nd) {
        // Each parameter takes 3 * (nd + 1) numbers, so coordinate k of derivative d at parameter
        // number i is at i * 3 * (nd + 1) + 3 * d + k. With nd = 1, the x derivative at the second
        // parameter is entry 9.
        std::vector<double> out(ts.size() * size_t(nd + 1) * 3, 0.0);
        // EXPECT is used because an ASSERT cannot return from a function that yields a value. When
        // the evaluation fails, the caller still gets an array of the full size, so its indexing
        // stays in range.
        EXPECT_EQ(kx_EvalCurve(c, ts.data(), int(ts.size()), 0, nd, out.data()), 1);
        return out;
    }
    int counter = 0;
};

// The x coordinates 0, 1, 3, 4, 6, 7, 9 rise strictly, which the XCurve tests along x need. No two
// neighbours coincide either, so each chord has a length above zero. Keep both properties when
// changing a point.
const std::vector<std::vector<double>> kPts = {{0, 0, 0},   {1, 2, 0.5}, {3, 2.5, 1}, {4, 1, 1.5},
                                               {6, 0.5, 1}, {7, 2, 0},   {9, 3, -1}};

// Writes the points as a Python statement that defines P. The comma left after the last row is
// legal in a Python list, and the closing newline lets the caller append further statements
// directly.
std::string pyPoints(const std::vector<std::vector<double>> &pts) {
    std::string s = "P = np.array([";
    for (const auto &p : pts)
        s += refnum::pyList(p) + ",";
    return s + "])\n";
}

// Chord-length parameters over 0..1, in Python.
const char *kChord =
    "u = np.concatenate([[0], np.cumsum(np.linalg.norm(np.diff(P, axis=0), axis=1))])\nu = u / u[-1]\n";

// Gives 42 parameters: 0 to 1 in steps of 1/40, both ends included, and one more. The step puts
// samples exactly on simple fractions such as 1/4 and 1/2, where uniform knots can lie.
std::vector<double> sampleTs() {
    std::vector<double> ts;
    for (int i = 0; i <= 40; ++i)
        ts.push_back(i / 40.0);
    // This value is no multiple of 1/40, so the samples are not all on the regular grid.
    ts.push_back(0.123456);
    return ts;
}

// The size is asserted first, because a script that printed too few numbers would otherwise be
// read past its end. The ASSERT leaves only this helper: the calling test is marked as failed but
// goes on.
void expectRowsNear(const std::vector<double> &got, const std::vector<double> &ref, double tol) {
    ASSERT_EQ(got.size(), ref.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], ref[i], tol) << "entry " << i;
}

// For each degree, the script builds the interpolating spline on an explicitly stated knot vector.
// The comparison therefore covers the kernel's choice of knots as well as its solution for the
// control points.
TEST_F(SplineCurves, CCurveMatchesScipyInterpolationWithTheSameKnots) {
    KX_REQUIRE_PYTHON("numpy scipy");
    const std::vector<double> ts = sampleTs();
    for (int degree : {3, 2, 1, 4, 5}) {
        SCOPED_TRACE(degree);
        kx_OBJ c = curve("CCurve", {}, kPts, {8, 1, degree});
        ASSERT_NE(c, nullptr);
        // One derivative is asked for, giving six numbers per parameter: the point, then the first
        // derivative. The script prints its lines in the same order.
        const std::vector<double> got = eval(c, ts, 1);
        std::string knots;
        // A spline through n points needs n + degree + 1 knots. Here u[2:-2] leaves out the second
        // and the next-to-last parameter, so seven points give 4 + 3 + 4 = 11 knots. This is the
        // not-a-knot end condition of a cubic.
        if (degree == 3) knots = "t = np.concatenate([[0]*4, u[2:-2], [1]*4])\n";
        // The interior knots of the quadratic are midpoints between neighbouring parameters, with
        // the first and last intervals left out. Seven points give 3 + 4 + 3 = 10 knots.
        if (degree == 2) knots = "t = np.concatenate([[0]*3, (u[1:-2] + u[2:-1]) / 2, [1]*3])\n";
        // For degree 1 each interior point has its own knot, 2 + 5 + 2 = 9 in all, which makes the
        // curve the polyline through the points.
        if (degree == 1) knots = "t = np.concatenate([[0]*2, u[1:-1], [1]*2])\n";
        // Higher orders keep the clamped uniform interior knots.
        if (degree >= 4)
            knots = "k = " + std::to_string(degree + 1) +
                    "\nn = len(P)\nt = np.concatenate([[0]*k, np.arange(1, n - k + 1) / (n - k + 1), [1]*k])\n";
        // The degree 4 vector has k = 5 and interior knots 1/3 and 2/3, so 5 + 2 + 5 = 12 knots
        // for seven points. Degree 5 has k = 6 and the single interior knot 1/2, which makes 13.
        const std::string script =
            "import numpy as np\nfrom scipy.interpolate import make_interp_spline\n" + pyPoints(kPts) +
            kChord + knots + "s = make_interp_spline(u, P, k=" + std::to_string(degree) +
            ", t=t)\nts = np.array(" + refnum::pyList(ts) + ")\nfor x in ts:\n  print(*s(x), *s(x, 1))\n";
        const std::vector<double> ref = refnum::runNumbers(script);
        expectRowsNear(got, ref, 1e-9);
    }
}

// The CCurve's NURB form (its exact form, which its own evaluation, the
// exporters and the services use) passes through every data point at its
// chord-length parameter.
TEST_F(SplineCurves, CCurveNURBFormInterpolatesItsPoints) {
    kx_OBJ c = curve("CCurve", {}, kPts, {8, 1, 3});
    ASSERT_NE(c, nullptr);
    NURBCurve N;
    // The record is initialised before the build, which is handed it to fill, and it is
    // deallocated at the end of the test.
    kx_InitializeNURBCurve(&N);
    ASSERT_EQ(kx_BuildCurveNURB(c, &N), 1);
    const int n = int(kPts.size());
    std::vector<double> u(size_t(n), 0.0);
    // Accumulates plain chord lengths. They are divided by the total only when the parameters are
    // copied into par, so u[n - 1] has to stay the full length until then.
    for (int i = 1; i < n; ++i)
        u[size_t(i)] = u[size_t(i) - 1] + std::sqrt(std::pow(kPts[size_t(i)][0] - kPts[size_t(i) - 1][0], 2) +
                                                    std::pow(kPts[size_t(i)][1] - kPts[size_t(i) - 1][1], 2) +
                                                    std::pow(kPts[size_t(i)][2] - kPts[size_t(i) - 1][2], 2));
    s_Array par, res;
    kx_InitializeArray(&par, 1);
    kx_InitializeArray(&res, 1);
    kx_Redim(&par, 1, 1, n);
    for (int i = 1; i <= n; ++i)
        kx::A1(&par, i) = u[size_t(i) - 1] / u[size_t(n) - 1];
    // The result is indexed by point 1..n, derivative 0..0 and coordinate 1..3. The middle range
    // holds only the value itself, matching the derivative count of 0 passed to the evaluation.
    kx_Redim(&res, 3, 1, n, 0, 0, 1, 3);
    // Success is 0 here, while kx_BuildCurveNURB above reports success with 1. The two conventions
    // occur side by side in these tests, so check which one a call follows before copying an
    // assertion.
    ASSERT_EQ(kx_NURBCurveEval(&N, &par, 0, &res, nullptr), 0);
    for (int i = 1; i <= n; ++i)
        for (int c3 = 1; c3 <= 3; ++c3)
            EXPECT_NEAR(kx::A3(&res, i, 0, c3), kPts[size_t(i) - 1][size_t(c3) - 1], 1e-12) << i;
    kx_Redim(&par, 0);
    kx_Redim(&res, 0);
    kx_DeallocateNURBCurve(&N);
}

// Evenly spaced points on a line: the interpolant is the line at constant
// speed, so every derivative coefficient is the chord (4, 8, -4) per unit
// of the parameter.
TEST_F(SplineCurves, InterpolatedDerivativeCoefficientsOfALine) {
    // Five points and order 4. The points are (i - 1) * (1, 2, -1), so the line runs from the
    // origin to (4, 8, -4) while the parameter goes from 0 to 1.
    const int n = 5, k = 4;
    s_Array knots, table;
    kx_InitializeArray(&knots, 1);
    kx_InitializeArray(&table, 1);
    // The middle index runs from 0 to 1. Column 0 takes the data points on input, and column 1 is
    // where the first derivative's coefficients are read after the call.
    kx_Redim(&table, 3, 1, n, 0, 1, 1, 3);
    for (int i = 1; i <= n; ++i) {
        kx::A3(&table, i, 0, 1) = i - 1;
        kx::A3(&table, i, 0, 2) = 2.0 * (i - 1);
        kx::A3(&table, i, 0, 3) = 1.0 - i;
    }
    ASSERT_EQ(kx_InterpolateBSpline(k, n, 1, 3, 1, 1e-12, &knots, &table), 0);
    const double want[3] = {4, 8, -4};
    // The derivative of a spline with five coefficients has only four, and they are read from rows
    // 2 to 5. Row 1 of the derivative column is therefore not checked.
    for (int i = 2; i <= n; ++i)
        for (int c = 1; c <= 3; ++c)
            EXPECT_NEAR(kx::A3(&table, i, 1, c), want[c - 1], 1e-12) << i << " " << c;
    kx_Redim(&knots, 0);
    kx_Redim(&table, 0);
}

// The two leading values are the ratios between the second derivative at an end and the one at the
// neighbouring point. With both at zero the second derivative vanishes at the ends, which is the
// natural end condition of a cubic spline.
TEST_F(SplineCurves, MCurveWithZeroRatiosIsTheNaturalSpline) {
    KX_REQUIRE_PYTHON("numpy scipy");
    const std::vector<double> ts = sampleTs();
    kx_OBJ c = curve("MCurve", {0.0, 0.0}, kPts, {8, 1});
    ASSERT_NE(c, nullptr);
    // Two derivatives are asked for, so each parameter has nine numbers, in the order in which the
    // script prints point, first and second derivative.
    const std::vector<double> got = eval(c, ts, 2);
    const std::string script = "import numpy as np\nfrom scipy.interpolate import CubicSpline\n" +
                               pyPoints(kPts) + kChord +
                               "s = CubicSpline(u, P, bc_type='natural')\nts = np.array(" +
                               refnum::pyList(ts) + ")\nfor x in ts:\n  print(*s(x), *s(x, 1), *s(x, 2))\n";
    expectRowsNear(got, refnum::runNumbers(script), 1e-8);
}

// Checks the ratios directly, without a reference program: the second derivative at the start must
// be 0.5 times that at the second point, and the one at the end 2 times that at the next-to-last
// point.
TEST_F(SplineCurves, MCurveRatiosTieTheEndCurvatures) {
    kx_OBJ c = curve("MCurve", {0.5, 2.0}, kPts, {8, 1});
    // Chord parameters of the second and the next-to-last point.
    std::vector<double> u = {0};
    // Adds the length of each chord to the running total. The values are still lengths here and
    // become parameters on division by u.back().
    for (size_t i = 1; i < kPts.size(); ++i) {
        double s = 0;
        for (int k = 0; k < 3; ++k)
            s += (kPts[i][k] - kPts[i - 1][k]) * (kPts[i][k] - kPts[i - 1][k]);
        u.push_back(u.back() + std::sqrt(s));
    }
    const double t2 = u[1] / u.back(), tn = u[u.size() - 2] / u.back();
    // The rows are the start, the second point, the next-to-last point and the end. Each has nine
    // numbers, and the second derivative begins at offset 6, so r[3 * 9 + 6 + k] belongs to the
    // end.
    const std::vector<double> r = eval(c, {0.0, t2, tn, 1.0}, 2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r[0 * 9 + 6 + k], 0.5 * r[1 * 9 + 6 + k], 1e-9);
        EXPECT_NEAR(r[3 * 9 + 6 + k], 2.0 * r[2 * 9 + 6 + k], 1e-9);
    }
    // It interpolates its points at their chord parameters.
    const std::vector<double> p = eval(c, {u[3] / u.back()}, 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[size_t(k)], kPts[3][size_t(k)], 1e-10);
}

TEST_F(SplineCurves, XCurveMatchesScipyWithTheEndConditions) {
    KX_REQUIRE_PYTHON("numpy scipy");
    const std::vector<double> ts = sampleTs();
    // The first pair gives the y and z conditions at the start and the second pair those at the
    // end. Whether they are first or second derivatives is up to the selector.
    const double v[4] = {0.5, -0.2, 1.0, 0.3};
    // Selector bit 1: start values are first derivatives; bit 2: the end's.
    for (int selector : {3, 0, 1, 2}) {
        SCOPED_TRACE(selector);
        // Along X (axis 1): the other coordinates are y and z.
        kx_OBJ c = curve("XCurve", {v[0], v[1], v[2], v[3]}, kPts, {8, 1, 1, selector});
        ASSERT_NE(c, nullptr);
        const std::vector<double> got = eval(c, ts, 0);
        // In scipy each end is a pair of derivative order and value. Selector 1 gives order 1 at
        // the start and order 2 at the end, and selector 2 the reverse.
        const std::string bc = std::string("((") + ((selector & 1) ? "1" : "2") + ", [0.5, -0.2]), (" +
                               ((selector & 2) ? "1" : "2") + ", [1.0, 0.3]))";
        // The reference is y and z as cubic functions of x, so each curve parameter is first
        // mapped linearly onto the x range. For kPts, t = 0.5 means X = 4.5. X is printed too,
        // which checks that the curve moves evenly along its axis.
        const std::string script =
            "import numpy as np\nfrom scipy.interpolate import CubicSpline\n" + pyPoints(kPts) +
            "x = P[:, 0]\ns = CubicSpline(x, P[:, 1:], bc_type=" + bc + ")\nts = np.array(" +
            refnum::pyList(ts) + ")\nfor t in ts:\n  X = x[0] + t * (x[-1] - x[0])\n  print(X, *s(X))\n";
        expectRowsNear(got, refnum::runNumbers(script), 1e-9);
    }
    // Along Z with decreasing coordinates: the cyclic order after z is x, y.
    const std::vector<std::vector<double>> zp = {{0, 0, 5}, {1, 1, 4}, {2, 0, 2}, {1, -1, 1}};
    // Axis 3 with selector 3: all four end values are first derivatives of x and y with respect to
    // z, and all are zero.
    kx_OBJ cz = curve("XCurve", {0.0, 0.0, 0.0, 0.0}, zp, {8, 1, 3, 3});
    // With one derivative there are six numbers per parameter, so entries 3 to 5 are the
    // derivative at the start. The z coordinate runs from 5 to 1, hence a z rate of 1 - 5 = -4
    // over the whole parameter range.
    const std::vector<double> end = eval(cz, {0.0, 1.0}, 1);
    // First derivatives with z-component 1 per unit of z, scaled by the span.
    EXPECT_NEAR(end[3 + 2], -4.0, 1e-12);
    // The given slope of x against z is 0, and it stays 0 after scaling by the span of -4.
    EXPECT_NEAR(end[3 + 0], 0.0, 1e-12);
}

TEST_F(SplineCurves, ErrorsAndDegenerateCases) {
    // Each case names the error its curve must end with. The 117 cases have x values that turn
    // back, 0, 2, 1, 3 and 0, 1, 0. The 118 cases repeat a point between different neighbours,
    // which gives a chord of length zero.
    struct Case {
        const char *type;
        std::vector<Arg> head;
        std::vector<std::vector<double>> pts;
        std::vector<int32_t> ints;
        int error;
    } cases[] = {
        {"XCurve", {0.0, 0.0, 0.0, 0.0}, {{0, 0, 0}, {2, 1, 0}, {1, 2, 0}, {3, 0, 0}}, {4, 1, 1, 3}, 117},
        {"XCurve", {0.0, 0.0, 0.0, 0.0}, {{0, 0, 0}, {1, 1, 0}, {0, 2, 0}}, {4, 1, 1, 3}, 117},
        {"CCurve", {}, {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {3, 0, 0}}, {4, 1, 3}, 118},
        {"MCurve", {0.0, 0.0}, {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {3, 0, 0}}, {4, 1}, 118},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type);
        kx_OBJ c = curve(k.type, k.head, k.pts, k.ints);
        ASSERT_NE(c, nullptr);
        // The object can be built from such points. The failure appears only when its table is
        // asked for, and the error is read after that.
        EXPECT_EQ(kx_ForceValidTable(c), 0);
        EXPECT_EQ(kx_GetObjectError(c), k.error);
    }
    // All points the same: that point, without error.
    kx_OBJ same = curve("CCurve", {}, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {4, 1, 3});
    // All the chords have zero length here, unlike the 118 cases above, where only one does. The
    // total length is zero as well, and the curve is accepted as a constant.
    ASSERT_EQ(kx_ForceValidTable(same), 1);
    const std::vector<double> p = eval(same, {0.4}, 0);
    EXPECT_NEAR(p[0], 1, 1e-15);
    EXPECT_NEAR(p[2], 3, 1e-15);
    // An MCurve of one point stays at it along its whole length.
    kx_OBJ one = curve("MCurve", {0.0, 0.0}, {{1, 2, 3}}, {4, 1});
    ASSERT_EQ(kx_ForceValidTable(one), 1) << kx_GetObjectError(one);
    const std::vector<double> o = eval(one, {0.0, 0.5, 1.0}, 1);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) {
            // With one derivative, parameter i starts at entry 6 * i. The expected coordinates 1,
            // 2, 3 are c + 1, and the three entries after them are the derivative, which is zero
            // for a curve that does not move.
            EXPECT_NEAR(o[size_t(i * 6 + c)], c + 1.0, 1e-15) << i;
            EXPECT_NEAR(o[size_t(i * 6 + 3 + c)], 0.0, 1e-15) << i;
        }
    // Degree 3 with two points: the straight segment.
    kx_OBJ seg = curve("BCurve", {}, {{0, 0, 0}, {2, 4, 6}}, {4, 1, 3});
    // Two points allow only order 2, whatever degree is asked for. At 0.25, y is 0.25 * 4 = 1, and
    // entry 5 is the z derivative, 6.
    const std::vector<double> s = eval(seg, {0.25}, 1);
    EXPECT_NEAR(s[1], 1.0, 1e-15);
    EXPECT_NEAR(s[5], 6.0, 1e-15);
    // Three equally spaced collinear points: parameter proportional to length.
    kx_OBJ col = curve("CCurve", {}, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}, {4, 1, 3});
    // Entry 0 is x at 0.3, which is 0.3 * 2 = 0.6. Entry 6 is x at 0.8, or 1.6, and entry 9 is the
    // x derivative there, the full length of 2 in x.
    const std::vector<double> q = eval(col, {0.3, 0.8}, 1);
    EXPECT_NEAR(q[0], 0.6, 1e-12);
    EXPECT_NEAR(q[6], 1.6, 1e-12);
    EXPECT_NEAR(q[9], 2.0, 1e-12);
}

// An XCurve whose second point stands on its first along the axis is 117;
// so is the one whose second point is one ulp (or a few) past the first,
// which would make a curve shooting off by 1e14 over that step, in metres
// and in millimetres, at the origin and off it. A step of a millimetre is
// a curve through its points.
TEST_F(SplineCurves, XCurveStepOfRoundingIsNoStep) {
    for (double unit : {1.0, 1000.0})
        for (double x0 : {0.0, 60.0, -3.1})
            for (int ulps : {0, 1, 4, -1}) {
                SCOPED_TRACE(std::to_string(unit) + " x0 " + std::to_string(x0) + " ulps " +
                             std::to_string(ulps));
                const double a = x0 * unit;
                double b = a;
                // Moves b by single representable steps, up for positive counts and down for
                // negative ones. The size of a step depends on the start: from 0 it is the
                // smallest subnormal number, while from 60 it is about 7e-15.
                for (int k = 0; k < std::abs(ulps); ++k)
                    b = std::nextafter(b, ulps > 0 ? HUGE_VAL : -HUGE_VAL);
                // Only the second point's x is in question. The later ones lie 2 and 3 units past
                // the first, so the step from a to b is the only one that can raise the error.
                // With -1 that step goes backwards.
                const std::vector<std::vector<double>> pts = {{a, 5 * unit, 3 * unit},
                                                              {b, 6 * unit, 3 * unit},
                                                              {a + 2 * unit, 5.5 * unit, 3 * unit},
                                                              {a + 3 * unit, 5 * unit, 3.5 * unit}};
                kx_OBJ c = curve("XCurve", {0.0, 0.0, 0.0, 0.0}, pts, {8, 1, 1, 3});
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(kx_ForceValidTable(c), 0);
                EXPECT_EQ(kx_GetObjectError(c), 117);
            }
    for (double unit : {1.0, 1000.0}) {
        const double a = 60 * unit;
        // Here the second point is 1e-3 units past the first, in a span of 2 units. Its parameter
        // is 1e-3 / 2 = 5e-4, the value evaluated below, and the same holds in both units.
        const std::vector<std::vector<double>> pts = {{a, 5 * unit, 3 * unit},
                                                      {a + 1e-3 * unit, 6 * unit, 3 * unit},
                                                      {a + 2 * unit, 5.5 * unit, 3 * unit}};
        kx_OBJ c = curve("XCurve", {0.0, 0.0, 0.0, 0.0}, pts, {8, 1, 1, 3});
        ASSERT_EQ(kx_ForceValidTable(c), 1) << kx_GetObjectError(c);
        // Through its second point at that point's share of the span.
        const std::vector<double> p = eval(c, {5e-4}, 0);
        // The tolerance grows with the unit, because the coordinates and their rounding errors do
        // so too.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[size_t(k)], pts[1][size_t(k)], 1e-9 * unit) << k;
    }
}

// A fitted curve's control points are those of its cached fit, given with
// success.
TEST_F(SplineCurves, ControlPointsOfAFittedCurveAreItsFitsPoints) {
    // The arc passes through (2, 0, 0), (0, 2, 0) and (-2, 0, 0), a half circle of radius 2 about
    // the origin.
    kx_OBJ arc = build(model, "ARC", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "A0", 2, 0, 0), point(model, "A1", 0, 2, 0),
                        point(model, "A2", -2, 0, 0)},
                       {16, 1, 1});
    kx_OBJ fit = build(model, "FIT", "BFitCurve", {kx_DEFAULTOBJECT, -4.0, arc}, {16, 1, 3, 0});
    ASSERT_EQ(kx_ForceValidTable(fit), 1) << kx_GetObjectError(fit);
    // The record is looked up after the table was made valid, since that evaluation is what fills
    // it. It belongs to the curve, so the test only reads it and frees nothing of it.
    const NURBSRepCurve *rep = kx_GetCurveNURBSRep(fit);
    ASSERT_TRUE(rep && rep->valid);
    int n = -1;
    s_Array P, W;
    kx_InitializeArray(&P, 1);
    kx_InitializeArray(&W, 1);
    ASSERT_EQ(kx_GetControlPoints(fit, &n, &P, &W), 0);
    // The count has to agree before the loop below uses it to index both sets of points.
    ASSERT_EQ(n, rep->nurb.nv);
    for (int i = 1; i <= n; ++i) {
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(kx::A2(&P, i, c), kx::A2(&rep->nurb.ctrlPts, i, c)) << i;
        // The points are compared exactly because they should be copies and not recomputed values.
        // The weights are 1 as the fit is not rational.
        EXPECT_EQ(kx::A1(&W, i), 1.0);
    }
    kx_Redim(&P, 0);
    kx_Redim(&W, 0);
}

TEST_F(SplineCurves, BCurveIsTheUniformSplineWithBreaksAtItsKnots) {
    kx_OBJ c = curve("BCurve", {}, kPts, {12, 1, 3}); // 7 points, order 4: knots 1/4, 2/4, 3/4
    ASSERT_EQ(kx_ForceValidTable(c), 1);
    // Seven points of order 4 have 7 - 4 = 3 interior knots, and each of them is a break. Breaks
    // are counted from 1.
    ASSERT_EQ(kx_NumCurveBreaks(c, -1), 3);
    for (int k = 1; k <= 3; ++k) {
        const s_Break *b = kx_GetCurveBreak(c, -1, k);
        EXPECT_NEAR(b->t, k / 4.0, 1e-15);
        // At a simple knot a cubic keeps its first two derivatives continuous, so the third is the
        // first one that can jump.
        EXPECT_EQ(b->order, 3);
        // Point and both derivatives agree with the curve there.
        double p[3], d[3];
        ASSERT_EQ(kx_CurvePtLevel1(c, b->t, p, d), 1);
        // The first derivatives from the two sides must agree with each other, because a cubic is
        // smooth across a simple knot.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b->value[i], p[i], 1e-12);
            EXPECT_NEAR(b->left[i], b->right[i], 1e-9);
        }
    }
    // Ends at the first and last control points.
    const std::vector<double> e = eval(c, {0.0, 1.0}, 0);
    // Entries 3 to 5 are the point at parameter 1, which must be the last control point (9, 3,
    // -1), since the knots are clamped.
    EXPECT_NEAR(e[3], 9.0, 1e-15);
    EXPECT_NEAR(e[5], -1.0, 1e-15);
}

// The exact form a BCurve or a Line keeps after its evaluation is, bit for
// bit, the form the general route builds when asked again with the cache
// set aside: its control points (the line's ends), clamped uniform knots of
// order min(degree + 1, points) (2 for the line) and unit weights. A
// relabelled curve keeps no exact form.
TEST_F(SplineCurves, KeptExactFormIsTheGeneralForm) {
    struct Case {
        const char *type;
        int degree;
        size_t points;
        bool relabelled;
    };
    // The rows cover the clipping of the order at both ends: degree 9 on seven points gives order
    // 7, degree 3 on two points gives order 2, and degree 0 gives order 1. Lines ignore the degree
    // column.
    const Case cases[] = {{"BCurve", 1, 2, false}, {"BCurve", 3, 2, false}, {"BCurve", 3, 3, false},
                          {"BCurve", 2, 5, false}, {"BCurve", 3, 7, false}, {"BCurve", 9, 7, false},
                          {"BCurve", 0, 4, false}, {"BCurve", 3, 4, true},  {"Line", 1, 2, false},
                          {"Line", 1, 2, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.type << " of degree " << k.degree << ", " << k.points << " points"
                                        << (k.relabelled ? ", relabelled" : ""));
        const bool line = std::string(k.type) == "Line";
        // A Line takes no degree, so its integer list is one entry shorter than that of a BCurve.
        const std::vector<int32_t> ints =
            line ? std::vector<int32_t>{8, 1} : std::vector<int32_t>{8, 1, k.degree};
        const std::vector<std::vector<double>> pts(kPts.begin(), kPts.begin() + long(k.points));
        kx_OBJ c = nullptr;
        // The relabel takes the place of the default object as first support. The curve() helper
        // always puts the default there, so the arguments are assembled by hand.
        if (k.relabelled) {
            const std::string rn = std::string("RL").append(std::to_string(counter++));
            std::vector<Arg> args = {build(model, rn.c_str(), "ExpRelabel", {1.5}, {1})};
            for (const Arg &a : points(pts))
                args.push_back(a);
            const std::string n = std::string("CV").append(std::to_string(counter++));
            c = build(model, n.c_str(), k.type, args, ints, {int32_t(pts.size())});
        } else {
            c = curve(k.type, {}, pts, ints);
        }
        ASSERT_EQ(kx_ForceValidTable(c), 1) << kx_GetObjectError(c);
        NURBSRepCurve *rep = kx_GetCurveNURBSRep(c);
        ASSERT_TRUE(rep);
        if (k.relabelled) {
            // The record exists but is marked as not valid, so there is no form to compare and the
            // case ends here.
            EXPECT_EQ(rep->valid, 0);
            continue;
        }
        ASSERT_EQ(rep->valid, 1);
        ASSERT_EQ(rep->exact, 1);
        const int n = int(k.points);
        const int order = line ? 2 : std::max(1, std::min(k.degree + 1, n));
        // A copy of the struct in the curve's own record, taken before the general form is built.
        // Only the general form is deallocated at the end of the pass, since the kept one stays
        // with the curve.
        NURBCurve kept = rep->nurb;
        EXPECT_EQ(kept.order, order);
        EXPECT_EQ(kept.nv, n);
        EXPECT_EQ(kept.dim, 3);
        EXPECT_EQ(kept.unif_wts, 1);
        EXPECT_EQ(kept.unif_knots, 1);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(kx::A1(&kept.weights, i), 1.0) << i;
            for (int e = 1; e <= 3; ++e)
                EXPECT_EQ(kx::A2(&kept.ctrlPts, i, e), pts[size_t(i - 1)][size_t(e - 1)]) << i;
        }
        // The general route, the cache set aside.
        rep->valid = 0;
        NURBCurve general;
        kx_InitializeNURBCurve(&general);
        ASSERT_EQ(kx_IsCurveNURBExact(c, -1.0, &general), 1);
        // Puts the flag back after the general form has been built. With the flag still cleared,
        // the curve would look as if it had kept no form.
        rep->valid = 1;
        EXPECT_EQ(general.order, kept.order);
        EXPECT_EQ(general.nv, kept.nv);
        EXPECT_EQ(general.dim, kept.dim);
        EXPECT_EQ(general.unif_wts, kept.unif_wts);
        EXPECT_EQ(general.unif_knots, kept.unif_knots);
        // The bounds of each array are compared before its entries, so that the flat loop below
        // reads the same number of values from both blocks.
        for (const auto &[a, b] : {std::pair{&general.knots, &kept.knots}, std::pair{&general.ctrlPts, &kept.ctrlPts},
                                   std::pair{&general.weights, &kept.weights}}) {
            ASSERT_EQ(a->nDim, b->nDim);
            // The number of entries is the product of the index ranges. Seven control points with
            // three coordinates each give 21.
            size_t count = 1;
            for (int d = 0; d < a->nDim; ++d) {
                ASSERT_EQ(a->lower[d], b->lower[d]);
                ASSERT_EQ(a->upper[d], b->upper[d]);
                count *= size_t(a->upper[d] - a->lower[d] + 1);
            }
            for (size_t j = 0; j < count; ++j)
                EXPECT_EQ(static_cast<const double *>(a->data)[j], static_cast<const double *>(b->data)[j]) << j;
        }
        kx_DeallocateNURBCurve(&general);
    }
}

// A BCurve's NURB form takes its control points' block over rather than
// copying it: the form is, bit for bit, kx_InitNURBCurve's with the control
// points copied in, whatever the degree (clipped to the points), the number
// of points and what the record held before.
TEST_F(SplineCurves, BCurveNURBFormIsTheInitialisedFormWithItsPoints) {
    // The last field says whether the record already holds another form when the curve is built
    // into it.
    struct Case {
        int degree;
        size_t points;
        bool filledBefore;
    };
    const Case cases[] = {{3, 7, false}, {3, 7, true}, {1, 2, false}, {2, 5, true}, {5, 6, false},
                          {9, 7, false}, {0, 4, false}, {3, 3, true},  {3, 1, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "degree " << k.degree << ", " << k.points << " points"
                                        << (k.filledBefore ? ", record filled before" : ""));
        const std::vector<std::vector<double>> pts(kPts.begin(), kPts.begin() + long(k.points));
        kx_OBJ c = curve("BCurve", {}, pts, {8, 1, k.degree});
        ASSERT_NE(c, nullptr);
        NURBCurve N;
        kx_InitializeNURBCurve(&N);
        // The earlier content has order 2, nine points and dimension 4. All three differ from what
        // the filled cases must produce, so a size or block left over from it would show up in the
        // comparison.
        if (k.filledBefore) kx_InitNURBCurve(&N, 2, 9, 4);
        ASSERT_EQ(kx_BuildCurveNURB(c, &N), 1);
        const int n = int(k.points);
        const int order = std::max(1, std::min(k.degree + 1, n));
        NURBCurve general;
        kx_InitializeNURBCurve(&general);
        // This call sets the knots and weights of the expected form, and the loop after it writes
        // only the control points.
        kx_InitNURBCurve(&general, order, n, 3);
        for (int i = 1; i <= n; ++i)
            for (int e = 1; e <= 3; ++e)
                kx::A2(&general.ctrlPts, i, e) = pts[size_t(i - 1)][size_t(e - 1)];
        EXPECT_EQ(N.order, general.order);
        EXPECT_EQ(N.nv, general.nv);
        EXPECT_EQ(N.dim, general.dim);
        EXPECT_EQ(N.unif_wts, general.unif_wts);
        EXPECT_EQ(N.unif_knots, general.unif_knots);
        for (const auto &[a, b] : {std::pair{&general.knots, &N.knots}, std::pair{&general.ctrlPts, &N.ctrlPts},
                                   std::pair{&general.weights, &N.weights}}) {
            EXPECT_EQ(a->kind, b->kind);
            ASSERT_EQ(a->nDim, b->nDim);
            size_t count = 1;
            for (int d = 0; d < a->nDim; ++d) {
                ASSERT_EQ(a->lower[d], b->lower[d]);
                ASSERT_EQ(a->upper[d], b->upper[d]);
                count *= size_t(a->upper[d] - a->lower[d] + 1);
            }
            // Comparing bytes is stricter than comparing numbers: it tells 0.0 from -0.0, which ==
            // treats as equal.
            EXPECT_EQ(std::memcmp(a->data, b->data, count * sizeof(double)), 0);
        }
        kx_DeallocateNURBCurve(&general);
        kx_DeallocateNURBCurve(&N);
    }
}

TEST_F(SplineCurves, NURBCurvesOnTheirKnotLists) {
    // A rational quadratic quarter circle on the default (uniform) knots.
    const double w = std::sqrt(0.5);
    // The first default is in the relabel's place and the second in the knot list's, which gives
    // the uniform knots.
    std::vector<Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
    const double pts[3][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const double ws[3] = {1, w, 1};
    for (int i = 0; i < 3; ++i) {
        args.emplace_back(point(model, (std::string("W").append(std::to_string(i))).c_str(), pts[i][0],
                                pts[i][1], pts[i][2]));
        // Each weight follows directly after its point. The count passed to build is still 3, the
        // number of points, although six arguments are added here.
        args.emplace_back(ws[i]);
    }
    kx_OBJ q = build(model, "QC", "NURBCurve", args, {8, 1, 2}, {3});
    ASSERT_NE(q, nullptr);
    std::vector<double> ts;
    for (int i = 0; i <= 10; ++i)
        ts.push_back(i / 10.0);
    const std::vector<double> r = eval(q, ts, 1);
    for (size_t i = 0; i < ts.size(); ++i) {
        // Six numbers per parameter, x and y first and their derivatives at offsets 3 and 4. At
        // 0.5 both coordinates are (0.25 + 0.5 * w) / (0.5 + 0.5 * w), about 0.7071, which is on
        // the unit circle.
        const double x = r[i * 6], y = r[i * 6 + 1];
        EXPECT_NEAR(x * x + y * y, 1.0, 1e-14);
        EXPECT_NEAR(x * r[i * 6 + 3] + y * r[i * 6 + 4], 0.0, 1e-13); // tangent to the circle
    }
}

TEST_F(SplineCurves, NURBCurveWithAKnotListMatchesScipy) {
    KX_REQUIRE_PYTHON("numpy scipy");
    // The list gives each knot once. For order 3 the reference repeats the end values three times,
    // so 0, 0.3, 0.45, 1 become the eight knots that five points need.
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 0.3, 0.45, 1.0}, {}, {4});
    ASSERT_NE(kl, nullptr);
    std::vector<Arg> args = {kx_DEFAULTOBJECT, kl};
    for (size_t i = 0; i < 5; ++i) {
        args.emplace_back(point(model, (std::string("N").append(std::to_string(i))).c_str(), kPts[i][0],
                                kPts[i][1], kPts[i][2]));
        args.emplace_back(1.0);
    }
    kx_OBJ c = build(model, "NC", "NURBCurve", args, {8, 1, 2}, {5}); // order 3, 5 points: 4 knot values
    ASSERT_NE(c, nullptr);
    const std::vector<double> ts = sampleTs();
    const std::vector<double> got = eval(c, ts, 1);
    const std::string script =
        "import numpy as np\nfrom scipy.interpolate import BSpline\n" +
        pyPoints({kPts.begin(), kPts.begin() + 5}) +
        "t = np.array([0, 0, 0, 0.3, 0.45, 1, 1, 1])\ns = BSpline(t, P, 2)\nts = np.array(" +
        refnum::pyList(ts) + ")\nfor x in ts:\n  print(*s(x), *s(x, 1))\n";
    expectRowsNear(got, refnum::runNumbers(script), 1e-12);
    // Breaks at the interior knots, with level 1 for a quadratic.
    ASSERT_EQ(kx_ForceValidTable(c), 1);
    // The interior knots 0.3 and 0.45 are the two breaks, and number 1 is the lower one.
    ASSERT_EQ(kx_NumCurveBreaks(c, -1), 2);
    EXPECT_NEAR(kx_GetCurveBreak(c, -1, 1)->t, 0.3, 1e-15);
}

} // namespace
