// Piecewise-polynomial splines against the B-spline form, knot placement,
// and polynomial splines converted to B-spline form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kxkernel/kxkernel.h"
#include "kxkernel/ppspline.h"
#include "support/kernel_fixture.h"
#include "support/nurbs_ref.h"

using nurbs_test::Arr;
using nurbs_test::fill1;

namespace {

TEST(PPSpline, AgreesWithTheBSplineForm) {
    struct Case {
        int k;
        std::vector<double> knots;
    } cases[] = {
        {4, {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1}},              // two pieces, zero span skipped
        {3, {0, 0, 0, 0.2, 0.3, 0.7, 1, 1, 1}},
        {1, {0, 0.25, 0.5, 0.75, 1}},                          // order 1: the control values
        {4, {0, 0, 0, 0, 0.1, 0.3, 0.3, 0.3, 0.8, 1, 1, 1, 1}},
        {2, {0, 0, 0.3, 0.3, 0.6, 1, 1}},                     // straight pieces, one of them empty
        {3, {0, 0, 0, 1, 1, 1}},                               // one piece
        {5, {0, 0, 0, 0, 0, 0.4, 0.7, 1, 1, 1, 1, 1}},         // an order past the fixed ones
        {4, {-2, -2, -2, -2, -1.3, 0.4, 0.4, 3.5, 7, 7, 7, 7}}, // off 0..1, uneven, a double knot
        {3, {12.5, 12.5, 12.5, 13, 13, 14.75, 20, 20, 20}},
    };
    for (const auto &cs : cases) {
        const int n = int(cs.knots.size()) - cs.k;
        std::vector<std::vector<double>> pts;
        for (int i = 0; i < n; ++i) pts.push_back({std::sin(1.3 * i), i * 0.5, std::cos(i * 0.77)});
        NURBCurve c;
        nurbs_test::makeCurve(&c, cs.k, cs.knots, pts);
        PPSpline s;
        kx_InitializePPSpline(&s);
        ASSERT_EQ(kx_NURBCurveToPPSpline(&c, &s), 0);
        if (cs.k == 4 && cs.knots.size() == 10) {
            EXPECT_EQ(s.nPieces, 2);
            EXPECT_EQ(kx::A1(&s.breaks, 1), 0.5);
        }
        Arr par, res, ref;
        const int M = 37;
        kx_Redim(&par, 1, 0, M);
        const double a = cs.knots[size_t(cs.k - 1)], b = cs.knots[size_t(n)], w = b - a;
        for (int i = 0; i <= M; ++i) kx::A1(&par, i) = a - 0.1 * w + 1.2 * w * i / M; // extrapolates too
        kx_Redim(&res, 3, 0, M, 0, 1, 1, 3);
        kx_Redim(&ref, 3, 0, M, 0, 1, 1, 3);
        ASSERT_EQ(kx_PPSplineEval(&s, par.get(), 1, &res), 1);
        ASSERT_EQ(kx_NURBCurveEval(&c, par.get(), 1, &ref, nullptr), 0);
        for (int i = 0; i <= M; ++i)
            for (int r = 0; r <= (cs.k > 1 ? 1 : 0); ++r)
                for (int e = 1; e <= 3; ++e)
                    EXPECT_NEAR(kx::A3(&res, i, r, e), kx::A3(&ref, i, r, e),
                                1e-12 * (1 + std::fabs(kx::A3(&ref, i, r, e))))
                        << "k " << cs.k << " t " << kx::A1(par.get(), i) << " order " << r;
        // A derivative order at or above the order is 0.
        Arr out;
        kx_Redim(&out, 2, 0, cs.k, 1, 3);
        kx_PPSplineEvalAt(&s, 0.4, cs.k, &out);
        EXPECT_EQ(kx::A2(out.get(), cs.k, 2), 0.0);
        kx_DeallocatePPSpline(&s);
        kx_DeallocateNURBCurve(&c);
    }
}

// A list of parameters gives, row for row and bit for bit, what the
// evaluation at one parameter gives: every order, piece count, dimension,
// derivative count and table offset, parameters out of order and outside.
TEST(PPSpline, ListRowsAreTheSingleParameterRowsBitForBit) {
    struct Case {
        int k, dim, d;
        std::vector<double> knots;
    } cases[] = {
        {1, 3, 0, {0, 0.25, 0.5, 0.75, 1}},
        {2, 3, 1, {0, 0, 0.3, 0.6, 1, 1}},
        {2, 2, 2, {0, 0, 1, 1}},
        {3, 3, 0, {0, 0, 0, 1, 1, 1}},
        {3, 3, 1, {0, 0, 0, 0.2, 0.3, 0.7, 1, 1, 1}},
        {3, 2, 3, {0, 0, 0, 0.4, 1, 1, 1}},
        {4, 3, 1, {0, 0, 0, 0, 0.1, 0.3, 0.3, 0.3, 0.8, 1, 1, 1, 1}},
        {4, 3, 2, {0, 0, 0, 0, 1, 1, 1, 1}},
        {5, 3, 4, {0, 0, 0, 0, 0, 0.5, 1, 1, 1, 1, 1}},
        {6, 1, 2, {0, 0, 0, 0, 0, 0, 0.3, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto &cs : cases) {
        const int n = int(cs.knots.size()) - cs.k;
        std::vector<std::vector<double>> pts;
        for (int i = 0; i < n; ++i) {
            std::vector<double> p = {std::sin(1.3 * i) + 0.1, i * 0.37 - 0.2, std::cos(i * 0.77) / 3};
            p.resize(size_t(cs.dim));
            pts.push_back(p);
        }
        NURBCurve c;
        nurbs_test::makeCurve(&c, cs.k, cs.knots, pts);
        PPSpline s;
        kx_InitializePPSpline(&s);
        ASSERT_EQ(kx_NURBCurveToPPSpline(&c, &s), 0);
        const std::vector<double> ts = {0.1, 0.9, 0.3, -0.25, 1.2, 0.0, 1.0, 0.5, 0.2999, 0.7, 0.05, 0.3};
        const int lo = -1, hi = lo + int(ts.size()) - 1;
        Arr par, res, one;
        kx_Redim(&par, 1, lo, hi);
        for (int i = lo; i <= hi; ++i) kx::A1(&par, i) = ts[size_t(i - lo)];
        kx_Redim(&res, 3, lo, hi, 0, cs.d, 1, cs.dim);
        kx_Redim(&one, 2, 0, cs.d, 1, cs.dim);
        for (int i = lo; i <= hi; ++i)
            for (int r = 0; r <= cs.d; ++r)
                for (int e = 1; e <= cs.dim; ++e) kx::A3(&res, i, r, e) = -7.0;
        ASSERT_EQ(kx_PPSplineEval(&s, par.get(), cs.d, &res), 1);
        for (int i = lo; i <= hi; ++i) {
            kx_PPSplineEvalAt(&s, kx::A1(par.get(), i), cs.d, &one);
            for (int r = 0; r <= cs.d; ++r)
                for (int e = 1; e <= cs.dim; ++e) {
                    const double a = kx::A3(&res, i, r, e), b = kx::A2(one.get(), r, e);
                    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                        << "k " << cs.k << " t " << kx::A1(par.get(), i) << " order " << r << ": " << a << " " << b;
                }
        }
        kx_DeallocatePPSpline(&s);
        kx_DeallocateNURBCurve(&c);
    }
}

TEST(PPSpline, RationalCurveThroughItsWeights) {
    const double r = std::sqrt(0.5);
    NURBCurve c;
    nurbs_test::makeCurve(&c, 3, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1},
                          {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}},
                          {1, r, 1, r, 1, r, 1, r, 1});
    PPSpline s;
    kx_InitializePPSpline(&s);
    ASSERT_EQ(kx_NURBCurveToPPSpline(&c, &s), 0);
    EXPECT_EQ(s.rational, 1);
    Arr par, res;
    fill1(&par, {0.1, 0.33, 0.6, 0.9});
    kx_Redim(&res, 3, 1, 4, 0, 2, 0, 2);
    ASSERT_EQ(kx_PPSplineEval(&s, par.get(), 2, &res), 1);
    for (int i = 1; i <= 4; ++i) {
        const double x = kx::A3(&res, i, 0, 1), y = kx::A3(&res, i, 0, 2);
        EXPECT_NEAR(std::hypot(x, y), 1.0, 1e-14);
        // Curvature of the unit circle: |x' y'' - y' x''| / |v|^3 = 1.
        const double dx = kx::A3(&res, i, 1, 1), dy = kx::A3(&res, i, 1, 2);
        const double ddx = kx::A3(&res, i, 2, 1), ddy = kx::A3(&res, i, 2, 2);
        EXPECT_NEAR(std::fabs(dx * ddy - dy * ddx) / std::pow(std::hypot(dx, dy), 3), 1.0, 1e-12);
    }
    kx_DeallocatePPSpline(&s);
    kx_DeallocateNURBCurve(&c);
}

TEST(PPSplineKnots, DensityAndPlacement) {
    // One piece: density 1, total the parameter length; new knots uniform.
    NURBCurve c;
    nurbs_test::makeCurve(&c, 4, {0, 0, 0, 0, 2, 2, 2, 2}, {{0}, {1}, {3}, {2}});
    PPSpline s, g;
    kx_InitializePPSpline(&s);
    kx_InitializePPSpline(&g);
    ASSERT_EQ(kx_NURBCurveToPPSpline(&c, &s), 0);
    EXPECT_DOUBLE_EQ(kx_KnotDensity(&s, &g), 2.0);
    // A single piece evaluates: the Bezier 0, 1, 3, 2 on [0, 2] at its
    // middle is 14/8.
    {
        Arr one;
        kx_Redim(one.get(), 2, 0, 1, 1, 1);
        kx_PPSplineEvalAt(&s, 1.0, 1, one.get());
        EXPECT_DOUBLE_EQ(kx::A2(one.get(), 0, 1), 1.75);
        // d/ds = 3 (0.25 * 1 + 0.5 * 2 + 0.25 * -1) = 3, and ds/dt = 1/2.
        EXPECT_DOUBLE_EQ(kx::A2(one.get(), 1, 1), 1.5);
    }
    Arr kn;
    kx_NewKnots(&c, 4, 0, &kn);
    ASSERT_EQ(kx_UBound(kn.get(), 1), 4 + 7);
    for (int i = 5; i <= 7; ++i) EXPECT_DOUBLE_EQ(kx::A1(kn.get(), i), (i - 4) * 0.5);
    kx_DeallocatePPSpline(&s);
    kx_DeallocateNURBCurve(&c);

    // A quadratic whose second derivative jumps only at 0.5: new knots crowd
    // towards it; with a cap they keep 1/a apart inside a piece.
    std::vector<double> knots = {0, 0, 0};
    for (int i = 1; i < 10; ++i) knots.push_back(i / 10.0);
    knots.insert(knots.end(), {1, 1, 1});
    std::vector<std::vector<double>> pts;
    for (int i = 0; i < 11; ++i) pts.push_back({i < 6 ? 0.0 : (i - 5) * (i - 5) * 0.01});
    nurbs_test::makeCurve(&c, 3, knots, pts);
    kx_InitializePPSpline(&s);
    ASSERT_EQ(kx_NURBCurveToPPSpline(&c, &s), 0);
    kx_NewKnots(&c, 8, 0, &kn);
    int near = 0;
    for (int i = 4; i <= 10; ++i) near += std::fabs(kx::A1(kn.get(), i) - 0.5) < 0.15;
    EXPECT_GE(near, 5);
    // Smallest gap between new interior knots that share a piece (pieces are
    // the tenths of [0, 1]).
    auto minGapInPiece = [&](int N) {
        double gap = HUGE_VAL;
        for (int i = 4; i < 3 + N; ++i) {
            const double x0 = kx::A1(kn.get(), i), x1 = kx::A1(kn.get(), i + 1);
            EXPECT_LE(x0, x1);
            if (std::floor(x0 * 10 + 1e-9) == std::floor(x1 * 10 - 1e-9)) gap = std::min(gap, x1 - x0);
        }
        return gap;
    };
    kx_NewKnots(&c, 16, 0, &kn);
    EXPECT_LT(minGapInPiece(16), 1.0 / 20); // uncapped: crowded
    for (int cap : {20, 32}) { // a cap below N over the length would zero every density
        kx_NewKnots(&c, 16, cap, &kn);
        EXPECT_GE(minGapInPiece(16), 1.0 / cap - 1e-9) << cap;
    }
    kx_DeallocatePPSpline(&s);
    kx_DeallocatePPSpline(&g);
    kx_DeallocateNURBCurve(&c);
}

// A single cubic written on three pieces has no jump of its third
// derivative: the new knots stay uniform (1/3, 2/3 on [0, 1]) whether the
// pieces' control points are exact (dyadic knots) or carry rounding
// (knots 0.3, 0.7), in metres and in millimetres.
// The knots a curve's shape asks for do not depend on where its parameter
// range lies: the same curve on 3..8 (t -> 3 + 5 t) gets the knots of 0..1
// mapped alike. (The crowding cap is a gap in the parameter itself, 1/a,
// so it is left out here.)
TEST(PPSplineKnots, NewKnotsFollowAnAffineParameterRange) {
    std::vector<double> knots = {0, 0, 0, 0};
    for (double x : {0.1, 0.25, 0.3, 0.55, 0.6, 0.8}) knots.push_back(x);
    knots.insert(knots.end(), {1, 1, 1, 1});
    std::vector<std::vector<double>> pts;
    for (int i = 0; i < 10; ++i) pts.push_back({std::sin(1.7 * i) * (i % 3), 0.3 * i * i, std::cos(0.9 * i)});
    std::vector<double> moved;
    for (double x : knots) moved.push_back(3.0 + 5.0 * x);
    NURBCurve c, d;
    nurbs_test::makeCurve(&c, 4, knots, pts);
    nurbs_test::makeCurve(&d, 4, moved, pts);
    for (int N : {5, 9}) {
        Arr k0, k1;
        kx_NewKnots(&c, N, 0, &k0);
        kx_NewKnots(&d, N, 0, &k1);
        ASSERT_EQ(kx_UBound(k0.get(), 1), kx_UBound(k1.get(), 1));
        for (int i = 1; i <= kx_UBound(k0.get(), 1); ++i)
            EXPECT_NEAR(kx::A1(k1.get(), i), 3.0 + 5.0 * kx::A1(k0.get(), i), 1e-9) << N << " " << i;
    }
    kx_DeallocateNURBCurve(&c);
    kx_DeallocateNURBCurve(&d);
}

TEST(PPSplineKnots, ASingleCubicOnSeveralPiecesKeepsUniformKnots) {
    // Coordinates a0 + a1 t + a2 t^2 + a3 t^3, control points from the
    // blossom at the knots.
    const double a[3][4] = {{0.37, 1.91, -2.13, 1.7}, {-0.61, 0.29, 3.07, -1.37}, {0.11, -0.73, 0.41, 2.93}};
    for (const std::vector<double> &inner : {std::vector<double>{0.25, 0.5}, std::vector<double>{0.3, 0.7}})
        for (double scale : {1.0, 1000.0}) {
            SCOPED_TRACE(std::to_string(inner[0]) + " scale " + std::to_string(scale));
            std::vector<double> T = {0, 0, 0, 0};
            T.insert(T.end(), inner.begin(), inner.end());
            T.insert(T.end(), {1, 1, 1, 1});
            std::vector<std::vector<double>> pts;
            for (size_t i = 0; i + 4 < T.size(); ++i) {
                const double x = T[i + 1], y = T[i + 2], z = T[i + 3];
                std::vector<double> p;
                for (const auto &c : a)
                    p.push_back(scale * (c[0] + c[1] * (x + y + z) / 3 + c[2] * (x * y + y * z + x * z) / 3 +
                                         c[3] * x * y * z));
                pts.push_back(p);
            }
            NURBCurve c;
            nurbs_test::makeCurve(&c, 4, T, pts);
            Arr kn;
            kx_NewKnots(&c, 3, 0, &kn);
            ASSERT_EQ(kx_UBound(kn.get(), 1), 3 + 7);
            EXPECT_NEAR(kx::A1(kn.get(), 5), 1.0 / 3, 1e-12);
            EXPECT_NEAR(kx::A1(kn.get(), 6), 2.0 / 3, 1e-12);
            kx_DeallocateNURBCurve(&c);
        }
}

// The same on a fit: a cubic BFitCurve of six control points through a
// single cubic Bezier is that cubic up to the fit's rounding; its new
// knots for three spans are the uniform ones, in metres and in the
// millimetre twin.
class PPSplineFit : public kxtest::KernelTest {};

TEST_F(PPSplineFit, AFitThatIsASingleCubicKeepsUniformKnots) {
    for (double scale : {1.0, 1000.0}) {
        SCOPED_TRACE(scale);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, scale > 1 ? 7 : 2);
        const double pts[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 2}};
        std::vector<kxtest::Arg> cps{kx_DEFAULTOBJECT};
        for (int i = 0; i < 4; ++i)
            cps.emplace_back(kxtest::point(m, ("p" + std::to_string(i)).c_str(), scale * pts[i][0],
                                           scale * pts[i][1], scale * pts[i][2]));
        kx_OBJ cu = kxtest::build(m, "cu", "BCurve", cps, {8, 4, 3}, {4});
        kx_OBJ fit = kxtest::build(m, "F", "BFitCurve", {kx_DEFAULTOBJECT, -6.0, cu}, {16, 1, 3, 6});
        ASSERT_NE(kx_ForceValidTable(fit), 0);
        NURBSRepCurve *rep = kx_GetCurveNURBSRep(fit);
        ASSERT_TRUE(rep && rep->valid);
        ASSERT_EQ(rep->nurb.order, 4);
        Arr kn;
        kx_NewKnots(&rep->nurb, 3, 0, &kn);
        EXPECT_NEAR(kx::A1(kn.get(), 5), 1.0 / 3, 1e-9);
        EXPECT_NEAR(kx::A1(kn.get(), 6), 2.0 / 3, 1e-9);
        kx_DestroyModel(m);
    }
}

TEST(PPSplineKnots, PlacementEquidistributesAPiecewiseDensity) {
    // Density 1 on [0, 0.5] and 3 on [0.5, 1]: total 2, and for order 2
    // with 5 control points the 4 intervals hold 0.5 each, so the interior
    // knots are 0.5, 0.5 + 0.5 / 3 and 0.5 + 1 / 3 (by hand).
    PPSpline d;
    kx_InitializePPSpline(&d);
    ASSERT_EQ(kx_InitPPSpline(&d, 2, 2, 0), 0);
    kx::A1(&d.breaks, 0) = 0.0;
    kx::A1(&d.breaks, 1) = 0.5;
    kx::A1(&d.breaks, 2) = 1.0;
    kx::A2(&d.coefs, 1, 1) = 0.0;
    kx::A2(&d.coefs, 2, 1) = 1.0;
    kx::A2(&d.coefs, 1, 2) = 0.5;
    kx::A2(&d.coefs, 2, 2) = 3.0;
    Arr kn;
    kx_PlaceKnotsByDensity(&d, 0, 2, 5, kn.get());
    const double want[] = {0, 0, 0.5, 0.5 + 0.5 / 3, 0.5 + 1.0 / 3, 1, 1};
    ASSERT_EQ(kx_UBound(kn.get(), 1), 7);
    for (int i = 1; i <= 7; ++i)
        EXPECT_NEAR(kx::A1(kn.get(), i), want[i - 1], 1e-15) << i;
    // With the cap a = 4 (N / a = 1) the crowding program scales the
    // densities by x = (1, 1/3), the largest sum with 1.5 x2 >= 0.5 x1 and
    // 0.5 x1 >= 1.5 x2: both become 1 and the knots uniform.
    kx_PlaceKnotsByDensity(&d, 4, 2, 5, kn.get());
    const double capped[] = {0, 0, 0.25, 0.5, 0.75, 1, 1};
    for (int i = 1; i <= 7; ++i)
        EXPECT_NEAR(kx::A1(kn.get(), i), capped[i - 1], 1e-12) << i;
    kx_DeallocatePPSpline(&d);
}

TEST(CubicToBSpline, CurveCases) {
    // A single cubic on [0, 2]: the Bezier points, knots 0 x4, 1 x4.
    {
        const double br[] = {0, 2}, A[] = {1}, B[] = {3}, C[] = {0}, D[] = {-1};
        int deg = 0, K = 0;
        double *kn = nullptr, *cp = nullptr;
        ASSERT_EQ(kx_CubicSplineCvToBSpline(3, 1, 1, br, A, B, C, D, 1e-9, &deg, &K, &kn, &cp), 0);
        ASSERT_EQ(K, 8);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(kn[i], 0.0);
        for (int i = 4; i < 8; ++i) EXPECT_EQ(kn[i], 1.0);
        // f(s) = 1 + 3s - s^3 on [0, 2]: Bezier points f0, f0 + f'0 h/3, ...
        EXPECT_NEAR(cp[0], 1.0, 1e-14);
        EXPECT_NEAR(cp[1], 1.0 + 3 * 2 / 3.0, 1e-14);
        EXPECT_NEAR(cp[3], 1 + 6 - 8, 1e-14);
        // Second Bezier point: f(2) - f'(2) h / 3 = -1 - (3 - 12) * 2/3 = 5.
        EXPECT_NEAR(cp[2], 5.0, 1e-13);
        std::free(kn);
        std::free(cp);
    }
    // Two segments: the same cubic (no knot), C2 joined (simple knot), C0
    // only (triple knot); breaks starting at 1.
    const double br[] = {1, 2, 3};
    auto run = [&](const double *A, const double *B, const double *C, const double *D, int wantK) {
        int deg = 0, K = 0;
        double *kn = nullptr, *cp = nullptr;
        EXPECT_EQ(kx_CubicSplineCvToBSpline(3, 1, 2, br, A, B, C, D, 1e-9, &deg, &K, &kn, &cp), 0);
        EXPECT_EQ(K, wantK);
        EXPECT_DOUBLE_EQ(kn[0], 0.5);
        EXPECT_DOUBLE_EQ(kn[K - 1], 1.5);
        // The B-spline reproduces the segments at a few parameters.
        NURBCurve c;
        std::vector<double> knots(kn, kn + K);
        std::vector<std::vector<double>> pts;
        for (int i = 0; i < K - 4; ++i) pts.push_back({cp[i]});
        nurbs_test::makeCurve(&c, 4, knots, pts);
        for (double t : {1.1, 1.5, 1.99, 2.0, 2.4, 2.9}) {
            const int s = t < 2 ? 0 : 1;
            const double h = t - br[s];
            double p[1];
            nurbs_test::evalCurve(&c, t / 2.0, p);
            EXPECT_NEAR(p[0], A[s] + B[s] * h + C[s] * h * h + D[s] * h * h * h, 1e-12) << t;
        }
        kx_DeallocateNURBCurve(&c);
        std::free(kn);
        std::free(cp);
    };
    // f(s) = s^3 on [1, 3] around 1: segment 2 is the same cubic re-centred.
    const double A1[] = {0, 1}, B1[] = {0, 3}, C1[] = {0, 3}, D1[] = {1, 1};
    run(A1, B1, C1, D1, 8);
    const double A2[] = {0, 1}, B2[] = {0, 3}, C2[] = {0, 3}, D2[] = {1, -2};
    run(A2, B2, C2, D2, 9);
    const double A3[] = {0, 1}, B3[] = {0, -1}, C3[] = {0, 0}, D3[] = {1, 0};
    run(A3, B3, C3, D3, 11);
    // Uneven breaks 1, 2.5, 3 joined C1 only (a double knot): s^3 on the first
    // segment, then value 3.375 and slope 6.75 kept, the curvature changed.
    {
        const double bu[] = {1, 2.5, 3}, A[] = {0, 3.375}, B[] = {0, 6.75}, C[] = {0, 1}, D[] = {1, -2};
        int deg = 0, K = 0;
        double *kn = nullptr, *cp = nullptr;
        ASSERT_EQ(kx_CubicSplineCvToBSpline(3, 1, 2, bu, A, B, C, D, 1e-9, &deg, &K, &kn, &cp), 0);
        ASSERT_EQ(K, 10);
        EXPECT_DOUBLE_EQ(kn[4], 1.25); // 2.5 / (3 - 1), twice
        EXPECT_DOUBLE_EQ(kn[5], 1.25);
        NURBCurve c;
        std::vector<std::vector<double>> pts;
        for (int i = 0; i < K - 4; ++i) pts.push_back({cp[i]});
        nurbs_test::makeCurve(&c, 4, std::vector<double>(kn, kn + K), pts);
        for (double t : {1.0, 1.3, 2.2, 2.5, 2.7, 3.0}) {
            const int sg = t < 2.5 ? 0 : 1;
            const double h = t - bu[sg];
            double p[1];
            nurbs_test::evalCurve(&c, t / 2.0, p);
            EXPECT_NEAR(p[0], A[sg] + B[sg] * h + C[sg] * h * h + D[sg] * h * h * h, 1e-12) << t;
        }
        kx_DeallocateNURBCurve(&c);
        std::free(kn);
        std::free(cp);
    }
}

TEST(CubicToBSpline, PlanarStrideAndErrors) {
    // dim -2: 3 values a segment, 2 used.
    const double br[] = {0, 1}, A[] = {1, 2, 99}, B[] = {1, 0, 99}, C[] = {0, 0, 99}, D[] = {0, 0, 99};
    int deg = 0, K = 0;
    double *kn = nullptr, *cp = nullptr;
    ASSERT_EQ(kx_CubicSplineCvToBSpline(3, -2, 1, br, A, B, C, D, 1e-9, &deg, &K, &kn, &cp), 0);
    EXPECT_NEAR(cp[0], 1.0, 1e-14);
    EXPECT_NEAR(cp[1], 2.0, 1e-14);
    EXPECT_NEAR(cp[6], 2.0, 1e-14); // last point (2, 2)
    EXPECT_NEAR(cp[7], 2.0, 1e-14);
    std::free(kn);
    std::free(cp);
    // Decreasing breaks put a dual-functional point outside them.
    const double bad[] = {1, 0};
    const double Z[] = {0};
    kn = cp = nullptr;
    EXPECT_EQ(kx_CubicSplineCvToBSpline(3, 1, 1, bad, Z, Z, Z, Z, 1e-9, &deg, &K, &kn, &cp), 144);
    EXPECT_EQ(kn, nullptr);
    EXPECT_EQ(cp, nullptr);
}

TEST(CubicToBSpline, BicubicPatch) {
    // One patch: z = u v^2 + u^3 over [0, 1] x [0, 2], x = u, y = v.
    double c[16][3] = {};
    c[1 * 4 + 0][0] = 1;           // x = u
    c[0 * 4 + 1][1] = 1;           // y = v
    c[1 * 4 + 2][2] = 1;           // u v^2
    c[3 * 4 + 0][2] = 1;           // u^3
    const double ub[] = {0, 1}, vb[] = {0, 2};
    KXPolySplineSurface in{3, 3, 1, 1, ub, vb, {}};
    for (int i = 0; i < 16; ++i) in.coefs[i] = c[i];
    KXBSplineSurfaceData out;
    ASSERT_EQ(kx_CubicSplineSfToBSpline(&in, 0.0, &out), 0);
    EXPECT_EQ(out.KU, 8);
    EXPECT_EQ(out.KV, 8);
    EXPECT_EQ(out.vKnots[7], 2.0); // not scaled
    NURBSurface s;
    kx_InitializeNURBSurface(&s);
    s.uOrder = s.vOrder = 4;
    s.nvu = s.nvv = 4;
    fill1(&s.uKnots, std::vector<double>(out.uKnots, out.uKnots + 8));
    fill1(&s.vKnots, std::vector<double>(out.vKnots, out.vKnots + 8));
    kx_Redim(&s.ctrlNet, 3, 1, 4, 1, 4, 0, 3);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            kx::A3(&s.ctrlNet, i + 1, j + 1, 0) = 1.0;
            for (int e = 0; e < 3; ++e) kx::A3(&s.ctrlNet, i + 1, j + 1, e + 1) = out.ctrlPts[(j * 4 + i) * 3 + e];
        }
    for (double u : {0.0, 0.3, 1.0})
        for (double v : {0.0, 0.7, 2.0}) {
            double p[3];
            nurbs_test::evalSurf(&s, u, v, p);
            EXPECT_NEAR(p[0], u, 1e-13);
            EXPECT_NEAR(p[1], v, 1e-13);
            EXPECT_NEAR(p[2], u * v * v + u * u * u, 1e-13);
        }
    kx_DeallocateNURBSurface(&s);
    std::free(out.uKnots);
    std::free(out.vKnots);
    std::free(out.ctrlPts);
}

} // namespace

// De Boor's density on uneven pieces, in closed form: the cubic
// x = (t - 0.3)+^3, y = (t - 0.5)+^3 on the knots 0 x4, 0.3, 0.5, 1 x4
// (breaks 0, 0.3, 0.5, 1) has third-derivative jumps of 6 in x at 0.3 and
// of 6 in y at 0.5. So delta_2 = 6 / (0.5 - 0), delta_3 = 6 / (1 - 0.3),
// delta_1 = delta_2, the piece densities are (2 delta_2)^(1/4),
// (delta_2 + delta_3)^(1/4), (2 delta_3)^(1/4), and the new knots share
// their integral evenly; the same in millimetres. A divisor of one piece's
// length, another root or a first delta of 0 each move the knots.
TEST(PPSplineKnots, DensityOfTwoJumpsOnUnevenPiecesInClosedForm) {
    const std::vector<double> T = {0, 0, 0, 0, 0.3, 0.5, 1, 1, 1, 1};
    const double b[4] = {0, 0.3, 0.5, 1};
    const double d2 = 6 / 0.5, d3 = 6 / 0.7;
    const double dens[3] = {std::pow(2 * d2, 0.25), std::pow(d2 + d3, 0.25), std::pow(2 * d3, 0.25)};
    double I[4] = {0, 0, 0, 0}; // the integral up to each break
    for (int p = 0; p < 3; ++p)
        I[p + 1] = I[p] + dens[p] * (b[p + 1] - b[p]);
    for (double scale : {1.0, 1000.0}) {
        std::vector<std::vector<double>> pts;
        for (size_t i = 0; i + 4 < T.size(); ++i) {
            // Blossoms of (t - a)^3 at the three inner knots: the control
            // points from the third on lie where both cubics are pieces.
            auto blossom = [&](double a) {
                return i >= 3 ? (T[i + 1] - a) * (T[i + 2] - a) * (T[i + 3] - a) : 0.0;
            };
            pts.push_back({scale * blossom(0.3), scale * blossom(0.5)});
        }
        NURBCurve c;
        nurbs_test::makeCurve(&c, 4, T, pts);
        for (int N : {3, 4, 7}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + " N " + std::to_string(N));
            Arr kn;
            kx_NewKnots(&c, N, 0, &kn);
            ASSERT_EQ(kx_UBound(kn.get(), 1), N + 7);
            for (int i = 2; i <= N; ++i) {
                const double target = (i - 1) * I[3] / N;
                int p = 0;
                while (p < 2 && target > I[p + 1])
                    ++p;
                EXPECT_NEAR(kx::A1(kn.get(), 4 + i - 1), b[p] + (target - I[p]) / dens[p], 1e-12) << i;
            }
        }
        kx_DeallocateNURBCurve(&c);
    }
}
