// Evaluation of NURB curves and surfaces: analytic shapes, finite
// differences and scipy.interpolate as references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "kxkernel/nurbs.h"
#include "support/nurbs_ref.h"

using nurbs_test::Arr;
using nurbs_test::fill1;

namespace {

// The 9-point rational quadratic circle of radius 1.
void makeCircle(NURBCurve *c) {
    const double r = std::sqrt(0.5);
    nurbs_test::makeCurve(c, 3, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1},
                          {{1, 0, 0},
                           {1, 1, 0},
                           {0, 1, 0},
                           {-1, 1, 0},
                           {-1, 0, 0},
                           {-1, -1, 0},
                           {0, -1, 0},
                           {1, -1, 0},
                           {1, 0, 0}},
                          {1, r, 1, r, 1, r, 1, r, 1});
}

TEST(NurbsCurveEval, RationalCircleHasRadiusOne) {
    NURBCurve c;
    makeCircle(&c);
    const int N = 1000;
    Arr par, res;
    kx_Redim(&par, 1, 0, N);
    for (int i = 0; i <= N; ++i)
        kx::A1(&par, i) = double(i) / N;
    kx_Redim(&res, 3, 0, N, 0, 1, 1, 3);
    ASSERT_EQ(kx_NURBCurveEval(&c, par.get(), 1, &res, nullptr), 0);
    for (int i = 0; i <= N; ++i) {
        const double x = kx::A3(&res, i, 0, 1), y = kx::A3(&res, i, 0, 2);
        EXPECT_NEAR(std::hypot(x, y), 1.0, 1e-15) << i;
        EXPECT_EQ(kx::A3(&res, i, 0, 3), 0.0);
        // The tangent is perpendicular to the radius.
        const double dx = kx::A3(&res, i, 1, 1), dy = kx::A3(&res, i, 1, 2);
        EXPECT_NEAR((x * dx + y * dy) / std::hypot(dx, dy), 0.0, 1e-13) << i;
    }
    // Quarter points.
    EXPECT_NEAR(kx::A3(&res, 250, 0, 2), 1.0, 1e-15);
    EXPECT_NEAR(kx::A3(&res, 500, 0, 1), -1.0, 1e-15);
    kx_DeallocateNURBCurve(&c);
}

TEST(NurbsCurveEval, DerivativeMatchesFiniteDifferences) {
    NURBCurve c;
    nurbs_test::makeCurve(&c, 4, {0, 0, 0, 0, 0.3, 0.5, 0.5, 1, 1, 1, 1},
                          {{0, 0, 1}, {1, 2, 0}, {2, -1, 3}, {4, 0, 1}, {5, 3, 2}, {7, 1, 0}, {8, 0, 2}},
                          {1, 0.5, 2, 1.5, 0.7, 1.2, 1});
    const double h = 1e-6;
    for (double t : {0.01, 0.2, 0.31, 0.45, 0.55, 0.8, 0.99}) {
        double p[3], d[3], pp[3], pm[3];
        ASSERT_TRUE(nurbs_test::evalCurve(&c, t, p, d));
        ASSERT_TRUE(nurbs_test::evalCurve(&c, t + h, pp));
        ASSERT_TRUE(nurbs_test::evalCurve(&c, t - h, pm));
        for (int e = 0; e < 3; ++e)
            EXPECT_NEAR(d[e], (pp[e] - pm[e]) / (2 * h), 2e-6 * (1 + std::fabs(d[e])));
    }
    kx_DeallocateNURBCurve(&c);
}

TEST(NurbsCurveEval, PolynomialDerivativesMatchScipy) {
    ASSERT_TRUE(nurbs_test::haveScipy()) << "/usr/bin/python3 with scipy is required";
    const std::vector<double> knots = {0, 0, 0, 0, 0.2, 0.35, 0.35, 0.8, 1, 1, 1, 1};
    const std::vector<std::vector<double>> pts = {{0, 1}, {1, 3}, {2, -1}, {3, 0},
                                                  {5, 4}, {6, 2}, {7, 7},  {9, 1}};
    const int k = 4, n = 8, dim = 2;
    std::vector<double> x;
    for (int i = -2; i <= 22; ++i)
        x.push_back(i / 20.0 + 0.0123);
    Arr t, par, co, res;
    fill1(&t, knots);
    fill1(&par, x, 1);
    const int d = 3;
    kx_Redim(&co, 3, 1, n, 0, d, 1, dim);
    for (int i = 1; i <= n; ++i)
        for (int e = 1; e <= dim; ++e)
            kx::A3(&co, i, 0, e) = pts[size_t(i - 1)][size_t(e - 1)];
    kx_BSplineCurveDerivCoefs(k, n, 1, dim, d, t.get(), &co);
    kx_Redim(&res, 3, 1, int(x.size()), 0, d, 1, dim);
    kx_BSplineCurveEval(k, n, 1, dim, t.get(), co.get(), par.get(), d, &res);
    for (int r = 0; r <= d; ++r) {
        const auto ref = nurbs_test::scipyBSpline(knots, pts, k - 1, x, r);
        ASSERT_TRUE(ref.has_value());
        for (size_t i = 0; i < x.size(); ++i)
            for (int e = 1; e <= dim; ++e)
                EXPECT_NEAR(kx::A3(&res, int(i) + 1, r, e), (*ref)[i][size_t(e - 1)],
                            1e-11 * (1 + std::fabs((*ref)[i][size_t(e - 1)])))
                    << "order " << r << " at " << x[i];
    }
    // The NURB evaluator agrees for a polynomial curve, uniform weights or not.
    NURBCurve c;
    nurbs_test::makeCurve(&c, k, knots, pts, {3, 1, 4, 1, 5, 9, 2, 6});
    c.unif_wts = 1; // the weights are then not read
    Arr r2;
    kx_Redim(&r2, 3, 1, int(x.size()), 0, 1, 1, dim);
    ASSERT_EQ(kx_NURBCurveEval(&c, par.get(), 1, &r2, nullptr), 0);
    for (size_t i = 0; i < x.size(); ++i)
        for (int r = 0; r <= 1; ++r)
            for (int e = 1; e <= dim; ++e)
                EXPECT_NEAR(kx::A3(&r2, int(i) + 1, r, e), kx::A3(&res, int(i) + 1, r, e), 1e-11);
    kx_DeallocateNURBCurve(&c);
}

TEST(NurbsCurveEval, ZeroWeightSum) {
    // W(t) = 1 - 2t vanishes at t = 0.5.
    NURBCurve c;
    Arr par, res;
    fill1(&par, {0.25, 0.5});
    kx_Redim(&res, 3, 1, 2, 0, 2, 1, 2);
    kx_ZeroArray(&res);
    kx::A3(&res, 1, 2, 1) = 42.0; // order 2 is never written
    nurbs_test::makeCurve(&c, 2, {0, 0, 1, 1}, {{0, 0}, {0, 0}}, {1, -1});
    double fail = -1;
    EXPECT_EQ(kx_NURBCurveEval(&c, par.get(), 2, &res, &fail), 0);
    EXPECT_EQ(kx::A3(&res, 2, 0, 1), 0.0);
    EXPECT_EQ(kx::A3(&res, 1, 2, 1), 42.0);
    kx_DeallocateNURBCurve(&c);

    nurbs_test::makeCurve(&c, 2, {0, 0, 1, 1}, {{1, 0}, {0, 0}}, {1, -1});
    EXPECT_EQ(kx_NURBCurveEval(&c, par.get(), 1, &res, &fail), 1);
    EXPECT_EQ(fail, 0.5);
    kx_DeallocateNURBCurve(&c);
}

TEST(NurbsCurveEval, SingleControlPointAndUniformHelper) {
    NURBCurve c;
    nurbs_test::makeCurve(&c, 3, {0, 0, 0, 1}, {{2, 3, 4}});
    double p[3], d[3];
    ASSERT_TRUE(nurbs_test::evalCurve(&c, 0.4, p, d));
    EXPECT_EQ(p[0], 2.0);
    EXPECT_EQ(p[2], 4.0);
    EXPECT_EQ(d[1], 0.0);
    kx_DeallocateNURBCurve(&c);

    // A clamped uniform quadratic through its control polygon's ends, with
    // its second derivative filled.
    Arr ctrl, par, res;
    kx_Redim(&ctrl, 2, 1, 3, 1, 1);
    kx::A2(&ctrl, 1, 1) = 0;
    kx::A2(&ctrl, 2, 1) = 1;
    kx::A2(&ctrl, 3, 1) = 0;
    fill1(&par, {0, 0.5, 1});
    kx_UniformBSplineEval(3, ctrl.get(), par.get(), 2, &res);
    EXPECT_DOUBLE_EQ(kx::A3(&res, 2, 0, 1), 0.5);
    EXPECT_DOUBLE_EQ(kx::A3(&res, 1, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(kx::A3(&res, 3, 2, 1), -4.0);
    // A cubic on 1, 2, 4, 3, 5 (knots 0 x4, 0.5, 1 x4): its ends are the end
    // points, its end slopes 3 (P2 - P1) / 0.5 and 3 (P5 - P4) / 0.5.
    fill1(&par, {0, 1});
    kx_Redim(&ctrl, 2, 1, 5, 1, 1);
    const double cubic[5] = {1, 2, 4, 3, 5};
    for (int i = 1; i <= 5; ++i)
        kx::A2(&ctrl, i, 1) = cubic[i - 1];
    kx_UniformBSplineEval(4, ctrl.get(), par.get(), 1, &res);
    EXPECT_DOUBLE_EQ(kx::A3(&res, 1, 0, 1), 1.0);
    EXPECT_DOUBLE_EQ(kx::A3(&res, 1, 1, 1), 6.0);
    EXPECT_DOUBLE_EQ(kx::A3(&res, 2, 0, 1), 5.0);
    EXPECT_DOUBLE_EQ(kx::A3(&res, 2, 1, 1), 12.0);
    // One control point of two coordinates: the constant, slope 0.
    kx_Redim(&ctrl, 2, 1, 1, 1, 2);
    kx::A2(&ctrl, 1, 1) = 7;
    kx::A2(&ctrl, 1, 2) = -2;
    kx_UniformBSplineEval(3, ctrl.get(), par.get(), 1, &res);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(kx::A3(&res, i, 0, 1), 7.0);
        EXPECT_EQ(kx::A3(&res, i, 0, 2), -2.0);
        EXPECT_EQ(kx::A3(&res, i, 1, 1), 0.0);
        EXPECT_EQ(kx::A3(&res, i, 1, 2), 0.0);
    }
}

// Far outside the knots the end polynomials go on: a straight segment gives
// its line, a quadratic Bezier with only its last point off the axis gives
// t squared (no basis value is lost to cancellation in the knot spans).
TEST(NurbsCurveEval, FarParametersExtendTheEndPolynomials) {
    NURBCurve line, quad;
    nurbs_test::makeCurve(&line, 2, {0, 0, 1, 1}, {{1, 2, 3}, {3, 2, -1}});
    nurbs_test::makeCurve(&quad, 3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}});
    for (double t : {1e16, -1e16, 3e17, 1e20}) {
        SCOPED_TRACE(t);
        double p[3], d[3];
        ASSERT_TRUE(nurbs_test::evalCurve(&line, t, p, d));
        EXPECT_NEAR(p[0], 1 + 2 * t, 1e-15 * std::fabs(t));
        EXPECT_NEAR(p[2], 3 - 4 * t, 1e-15 * std::fabs(t));
        EXPECT_DOUBLE_EQ(d[0], 2.0);
        ASSERT_TRUE(nurbs_test::evalCurve(&quad, t, p, d));
        EXPECT_NEAR(p[1], t * t, 1e-14 * t * t);
        EXPECT_NEAR(d[1], 2 * t, 1e-14 * std::fabs(t));
    }
    kx_DeallocateNURBCurve(&line);
    kx_DeallocateNURBCurve(&quad);
}

// A rational bicubic-by-quadratic surface with varied weights.
void makeWavySurface(NURBSurface *s, bool rational) {
    nurbs_test::makeSurface(
        s, 4, 3, 7, 5,
        [](int i, int j) {
            return std::vector<double>{double(i), double(j), std::sin(i * 0.9) * std::cos(j * 1.3)};
        },
        [rational](int i, int j) { return rational ? 1.0 + 0.3 * ((i + 2 * j) % 3) : 1.0; });
}

// Direct tensor sum with the basis table computed term by term, for comparison.
void bruteForce(const NURBSurface *s, double u, double v, double *pt) {
    Arr Bu, Bv;
    kx_Redim(&Bu, 2, 1, s->nvu, 1, s->uOrder);
    kx_Redim(&Bv, 2, 1, s->nvv, 1, s->vOrder);
    kx_COXD(s->uOrder, s->nvu, &s->uKnots, u, &Bu);
    kx_COXD(s->vOrder, s->nvv, &s->vKnots, v, &Bv);
    double W = 0, A[3] = {0, 0, 0};
    for (int i = 1; i <= s->nvu; ++i)
        for (int j = 1; j <= s->nvv; ++j) {
            const double f = kx::A2(Bu.get(), i, s->uOrder) * kx::A2(Bv.get(), j, s->vOrder) *
                             kx::A3(&s->ctrlNet, i, j, 0);
            W += f;
            for (int c = 0; c < 3; ++c)
                A[c] += f * kx::A3(&s->ctrlNet, i, j, c + 1);
        }
    for (int c = 0; c < 3; ++c)
        pt[c] = A[c] / W;
}

TEST(NurbsSurfEval, GridAgreesWithDirectSum) {
    NURBSurface s;
    makeWavySurface(&s, true);
    Arr us, vs, res;
    fill1(&us, {0.0, 0.13, 0.5, 0.77, 1.0}, 0);
    fill1(&vs, {1.0, 0.4, 0.05, 0.66}, 3);
    kx_Redim(&res, 3, 0, 4, 3, 6, 1, 3);
    ASSERT_EQ(kx_NURBSurfEval(&s, us.get(), vs.get(), 0, &res, nullptr, nullptr), 0);
    for (int a = 0; a <= 4; ++a)
        for (int b = 3; b <= 6; ++b) {
            double p[3];
            bruteForce(&s, kx::A1(us.get(), a), kx::A1(vs.get(), b), p);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(kx::A3(&res, a, b, c + 1), p[c], 1e-13);
        }
    kx_DeallocateNURBSurface(&s);
}

double at4(const s_Array *a, int i, int j, int k, int l) {
    long off = 0;
    const int idx[4] = {i, j, k, l};
    for (int d = 0; d < 4; ++d)
        off = off * (a->upper[d] - a->lower[d] + 1) + (idx[d] - a->lower[d]);
    return static_cast<const double *>(a->data)[off];
}

TEST(NurbsSurfEval, DerivativesMatchFiniteDifferences) {
    for (bool rational : {false, true}) {
        NURBSurface s;
        makeWavySurface(&s, rational);
        const double h = 1e-4, u = 0.31, v = 0.62;
        Arr us, vs, res;
        fill1(&us, {u, u - h, u + h});
        fill1(&vs, {v, v - h, v + h});
        kx_Redim(&res, 4, 1, 3, 1, 3, 0, 5, 1, 3);
        ASSERT_EQ(kx_NURBSurfEval(&s, us.get(), vs.get(), 2, &res, nullptr, nullptr), 0);
        for (int c = 1; c <= 3; ++c) {
            auto P = [&](int a, int b) { return at4(res.get(), a, b, 0, c); };
            const double Su = (P(3, 1) - P(2, 1)) / (2 * h), Sv = (P(1, 3) - P(1, 2)) / (2 * h);
            const double Suu = (P(3, 1) - 2 * P(1, 1) + P(2, 1)) / (h * h);
            const double Svv = (P(1, 3) - 2 * P(1, 1) + P(1, 2)) / (h * h);
            const double Suv = (P(3, 3) - P(3, 2) - P(2, 3) + P(2, 2)) / (4 * h * h);
            EXPECT_NEAR(at4(res.get(), 1, 1, 1, c), Su, 1e-6) << rational;
            EXPECT_NEAR(at4(res.get(), 1, 1, 2, c), Sv, 1e-6) << rational;
            EXPECT_NEAR(at4(res.get(), 1, 1, 3, c), Suu, 1e-4) << rational;
            EXPECT_NEAR(at4(res.get(), 1, 1, 4, c), Suv, 1e-4) << rational;
            EXPECT_NEAR(at4(res.get(), 1, 1, 5, c), Svv, 1e-4) << rational;
            // The point of the 4-D layout equals the 3-D one.
            double p[3];
            nurbs_test::evalSurf(&s, u, v, p);
            EXPECT_NEAR(P(1, 1), p[c - 1], 1e-14);
        }
        kx_DeallocateNURBSurface(&s);
    }
}

TEST(NurbsSurfEval, ZeroWeightSumStopsAtThatGridPoint) {
    // Weights vanish on the last net row: the u = 1 edge has W = 0.
    NURBSurface s;
    nurbs_test::makeSurface(
        &s, 2, 2, 2, 2,
        [](int i, int j) {
            return std::vector<double>{double(i), double(j), 0.0};
        },
        [](int i, int) { return i == 2 ? 0.0 : 1.0; });
    Arr us, vs, res;
    fill1(&us, {0.0, 1.0});
    fill1(&vs, {0.0, 0.5});
    kx_Redim(&res, 3, 1, 2, 1, 2, 1, 3);
    for (int a = 1; a <= 2; ++a)
        for (int b = 1; b <= 2; ++b)
            kx::A3(&res, a, b, 1) = -7.0;
    double fu = -1, fv = -1;
    EXPECT_EQ(kx_NURBSurfEval(&s, us.get(), vs.get(), 0, &res, &fu, &fv), 1);
    EXPECT_EQ(fu, 1.0);
    EXPECT_EQ(fv, 0.0);
    EXPECT_EQ(kx::A3(&res, 1, 1, 1), 1.0);
    EXPECT_EQ(kx::A3(&res, 1, 2, 1), 1.0);
    EXPECT_EQ(kx::A3(&res, 2, 1, 1), -7.0); // the failing point and later ones untouched
    EXPECT_EQ(kx::A3(&res, 2, 2, 1), -7.0);
    kx_DeallocateNURBSurface(&s);
}

// ---- The per-point and list paths against the table and grid paths --------

// Relative agreement at the scale of the values compared.
void expectClose(double a, double b, double scale, const char *what) {
    EXPECT_LE(std::fabs(a - b), 1e-14 * std::max(scale, 1.0)) << what << ": " << a << " vs " << b;
}

// Non-uniform knots with a double interior knot, for any order and count.
std::vector<double> oddKnots(int k, int n) {
    std::vector<double> t(size_t(k), 0.0);
    const int inner = n - k;
    for (int i = 1; i <= inner; ++i) {
        double x = std::pow(double(i) / (inner + 1), 1.3);
        if (i == 2 && inner >= 3) x = std::pow(3.0 / (inner + 1), 1.3); // doubled with the next
        t.push_back(x);
    }
    for (int i = 0; i < k; ++i)
        t.push_back(1.0);
    return t;
}

TEST(NurbsCurveEval, PointPathMatchesTablePath) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> uni(-0.05, 1.05); // past both ends too
    struct Case {
        int k, n, dim;
        bool rational;
    };
    const Case cases[] = {{4, 9, 3, false}, {4, 9, 3, true},  {3, 7, 2, false}, {3, 7, 2, true},
                          {4, 6, 1, true},  {3, 5, 4, false}, {2, 5, 3, true},  {5, 10, 3, true},
                          {6, 8, 2, false}, {4, 4, 3, true},  {7, 5, 3, false}};
    for (const Case &cs : cases) {
        const int k = cs.k, n = cs.n, dim = cs.dim;
        std::vector<std::vector<double>> pts;
        std::vector<double> w;
        for (int i = 0; i < n; ++i) {
            std::vector<double> p;
            for (int e = 0; e < dim; ++e)
                p.push_back(std::sin(1.7 * i + e) * (3 + e));
            pts.push_back(p);
            w.push_back(cs.rational ? 0.6 + 0.5 * std::fabs(std::cos(0.9 * i)) : 1.0);
        }
        NURBCurve c;
        nurbs_test::makeCurve(&c, k, oddKnots(k, n), pts, w);
        c.unif_wts = cs.rational ? 0 : 1;
        std::vector<double> x = {0.0, 1.0};
        for (int i = 0; i < 200; ++i)
            x.push_back(uni(rng));
        for (int i = k; i <= n; ++i)
            x.push_back(kx::A1(&c.knots, i)); // on the knots
        Arr par, res, ref, H;
        fill1(&par, x, 0);
        const int N = int(x.size()) - 1;
        kx_Redim(&res, 3, 0, N, 0, 1, 1, dim);
        kx_Redim(&ref, 3, 0, N, 0, 1, 1, dim);
        ASSERT_EQ(kx_NURBCurveEval(&c, par.get(), 1, &res, nullptr), 0);
        // The table path: homogeneous derivative coefficients and the quotient.
        const int kk = std::min(k, n);
        kx_Redim(&H, 3, 1, n, 0, 1, 0, dim);
        for (int i = 1; i <= n; ++i) {
            kx::A3(&H, i, 0, 0) = w[size_t(i - 1)];
            for (int e = 1; e <= dim; ++e)
                kx::A3(&H, i, 0, e) = w[size_t(i - 1)] * pts[size_t(i - 1)][size_t(e - 1)];
        }
        kx_BSplineCurveDerivCoefs(kk, n, 0, dim, 1, &c.knots, &H);
        ASSERT_EQ(kx_RationalCurveEval(kk, n, 1, dim, &c.knots, H.get(), par.get(), 1, &ref, nullptr), 0);
        for (int i = 0; i <= N; ++i)
            for (int r = 0; r <= 1; ++r)
                for (int e = 1; e <= dim; ++e)
                    expectClose(kx::A3(&res, i, r, e), kx::A3(&ref, i, r, e), r == 0 ? 10.0 : 1000.0,
                                ("k " + std::to_string(k) + " dim " + std::to_string(dim) + " rational " +
                                 std::to_string(cs.rational) + " order " + std::to_string(r))
                                    .c_str());
        kx_DeallocateNURBCurve(&c);
    }
}

// A straight segment in space (a polynomial curve of two control points)
// has a road of its own; it gives the bits of the general kernel, which a
// fourth coordinate sends the same segment through: on and off the span,
// far outside it, on an empty span, with -0 coordinates, the ends either
// way round, orders 2 and 3, points alone and with first derivatives.
TEST(NurbsCurveEval, SegmentRoadGivesTheGeneralKernelsBits) {
    struct Case {
        int order;
        std::vector<double> knots;
        std::vector<double> a, b;
    };
    const double nz = -0.0;
    const Case cases[] = {
        {2, {0, 0, 1, 1}, {1.5, -2.25, 3.125}, {-4.75, 0.5, 7.0}},
        {2, {0, 0, 1, 1}, {-4.75, 0.5, 7.0}, {1.5, -2.25, 3.125}}, // the ends flipped
        {2, {0.25, 0.25, 3.5, 3.5}, {1e6, -1e-6, 0.1}, {-3e5, 2e-7, 0.3}},
        {2, {0.3, 0.3, 1.1, 1.1}, {0.7, -1.3, 2.9}, {5.1, 0.01, -3.3}}, // spans summed off by rounding
        {2, {-2, -2, -0.5, -0.5}, {nz, nz, 0.0}, {0.0, nz, nz}},
        {2, {0.5, 0.5, 0.5, 0.5}, {1, 2, 3}, {4, 5, 6}}, // an empty span
        {3, {0, 0, 0, 1, 1}, {0.1, 0.2, 0.3}, {-0.7, 1.9, nz}}, // order above the points
        {2, {0, 0, 1, 1}, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}},
    };
    const std::vector<double> x = {0.0,  1.0,   0.1,  0.3, 0.7,   0.9,   -0.05, 1.05, 1.0 / 3.0, 0.25,
                                   3.5,  -2.0,  -0.5, 0.5, -1e17, 1e17,  2e16,  nz,   1e-300,    -1e-300,
                                   0.45, 2.718281828};
    for (const Case &cs : cases) {
        for (int d = 0; d <= 1; ++d) {
            NURBCurve seg, wide;
            nurbs_test::makeCurve(&seg, cs.order, cs.knots, {cs.a, cs.b});
            nurbs_test::makeCurve(&wide, cs.order, cs.knots,
                                  {{cs.a[0], cs.a[1], cs.a[2], 1.0}, {cs.b[0], cs.b[1], cs.b[2], -1.0}});
            Arr par, res, ref;
            fill1(&par, x, 3);
            const int hi = 3 + int(x.size()) - 1;
            kx_Redim(&res, 3, 3, hi, 0, d, 1, 3);
            kx_Redim(&ref, 3, 3, hi, 0, d, 1, 4);
            ASSERT_EQ(kx_NURBCurveEval(&seg, par.get(), d, &res, nullptr), 0);
            ASSERT_EQ(kx_NURBCurveEval(&wide, par.get(), d, &ref, nullptr), 0);
            for (int i = 3; i <= hi; ++i)
                for (int r = 0; r <= d; ++r)
                    for (int e = 1; e <= 3; ++e) {
                        const double got = kx::A3(&res, i, r, e), want = kx::A3(&ref, i, r, e);
                        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                            << "order " << cs.order << " knots from " << cs.knots[0] << " x "
                            << x[size_t(i - 3)] << " derivative " << r << " coordinate " << e << ": " << got
                            << " against " << want;
                    }
            kx_DeallocateNURBCurve(&seg);
            kx_DeallocateNURBCurve(&wide);
        }
    }
}

// The rational evaluator's homogeneous sums are those of the polynomial
// evaluator on the same coefficient table, so its points and first
// derivatives are the quotient rule on kx_BSplineCurveEval's values bit for
// bit, whatever the order and the number of coordinates; and a table made
// with first-derivative rows answers points alone with the bits of a table
// made without them (the curve's evaluation makes one table for both).
TEST(NurbsCurveEval, RationalSumsAreThePolynomialSumsBitForBit) {
    struct Case {
        int k, n, dim;
    };
    const Case cases[] = {{4, 9, 3}, {3, 7, 3}, {5, 10, 3}, {4, 6, 2},
                          {2, 5, 3}, {4, 4, 3}, {6, 8, 7},  {4, 9, 8}};
    for (const Case &cs : cases) {
        const int k = cs.k, n = cs.n, dim = cs.dim;
        Arr knots, par, H0, H1, hom, res, pts0, pts1;
        fill1(&knots, oddKnots(k, n), 1);
        std::vector<double> x = {0.0, 1.0, -0.03, 1.04};
        for (int i = 0; i < 60; ++i)
            x.push_back(std::fmod(0.137 * i * i, 1.0));
        for (int i = k; i <= n; ++i)
            x.push_back(kx::A1(&knots, i));
        fill1(&par, x, 0);
        const int N = int(x.size()) - 1;
        kx_Redim(&H0, 3, 1, n, 0, 0, 0, dim);
        kx_Redim(&H1, 3, 1, n, 0, 1, 0, dim);
        for (int i = 1; i <= n; ++i) {
            const double w = 0.55 + 0.4 * std::fabs(std::sin(1.3 * i));
            kx::A3(&H0, i, 0, 0) = kx::A3(&H1, i, 0, 0) = w;
            for (int e = 1; e <= dim; ++e)
                kx::A3(&H0, i, 0, e) = kx::A3(&H1, i, 0, e) = w * std::cos(0.7 * i + e) * (2 + e);
        }
        kx_BSplineCurveDerivCoefs(k, n, 0, dim, 1, &knots, &H1);
        kx_Redim(&hom, 3, 0, N, 0, 1, 0, dim);
        kx_BSplineCurveEval(k, n, 0, dim, &knots, H1.get(), par.get(), 1, &hom);
        kx_Redim(&res, 3, 0, N, 0, 1, 1, dim);
        ASSERT_EQ(kx_RationalCurveEval(k, n, 1, dim, &knots, H1.get(), par.get(), 1, &res, nullptr), 0);
        const std::string what = "k " + std::to_string(k) + " dim " + std::to_string(dim);
        for (int i = 0; i <= N; ++i) {
            const double W = kx::A3(&hom, i, 0, 0), Wd = kx::A3(&hom, i, 1, 0);
            for (int e = 1; e <= dim; ++e) {
                const double A = kx::A3(&hom, i, 0, e);
                const double num = kx::A3(&hom, i, 1, e) * W - Wd * A;
                EXPECT_EQ(kx::A3(&res, i, 0, e), A / W) << what << " point " << i;
                EXPECT_EQ(kx::A3(&res, i, 1, e), num / (W * W)) << what << " derivative " << i;
            }
        }
        kx_Redim(&pts0, 3, 0, N, 0, 0, 1, dim);
        kx_Redim(&pts1, 3, 0, N, 0, 0, 1, dim);
        ASSERT_EQ(kx_RationalCurveEval(k, n, 1, dim, &knots, H0.get(), par.get(), 0, &pts0, nullptr), 0);
        ASSERT_EQ(kx_RationalCurveEval(k, n, 1, dim, &knots, H1.get(), par.get(), 0, &pts1, nullptr), 0);
        for (int i = 0; i <= N; ++i)
            for (int e = 1; e <= dim; ++e)
                EXPECT_EQ(kx::A3(&pts0, i, 0, e), kx::A3(&pts1, i, 0, e)) << what << " table rows " << i;
    }
}

// A surface of orders (ku, kv) with non-uniform knots, rational or not.
void makeOddSurface(NURBSurface *s, int ku, int kv, int nu, int nv, bool rational) {
    nurbs_test::makeSurface(
        s, ku, kv, nu, nv,
        [](int i, int j) {
            return std::vector<double>{i + 0.2 * std::sin(j), j + 0.1 * i,
                                       std::sin(i * 0.9) * std::cos(j * 1.3)};
        },
        [rational](int i, int j) { return rational ? 0.7 + 0.25 * ((i * 3 + 2 * j) % 4) : 1.0; });
    const std::vector<double> tu = oddKnots(ku, nu), tv = oddKnots(kv, nv);
    for (int i = 1; i <= ku + nu; ++i)
        kx::A1(&s->uKnots, i) = tu[size_t(i - 1)];
    for (int i = 1; i <= kv + nv; ++i)
        kx::A1(&s->vKnots, i) = tv[size_t(i - 1)];
    s->unif_knots = 0;
}

// Values of a point with d orders of derivatives: 1, 3 or 6.
int kindsOf(int d) { return d == 0 ? 1 : (d == 1 ? 3 : 6); }

// The points at the pairs (us[i], vs[i]) by the list kernel, with d orders
// of derivatives: 0 or the kernel's error.
int evalPairs(NURBSurface *s, const std::vector<double> &us, const std::vector<double> &vs, int d,
              s_Array *list) {
    Arr lu, lv;
    fill1(&lu, us);
    fill1(&lv, vs);
    const int N = int(us.size());
    if (d == 0)
        kx_Redim(list, 2, 1, N, 1, 3);
    else
        kx_Redim(list, 3, 1, N, 0, kindsOf(d) - 1, 1, 3);
    return kx_NURBSurfEvalPoints(s, lu.get(), lv.get(), d, list, nullptr, nullptr);
}

// The point at (u, v) by the grid kernel on a grid of one node.
int evalOneNode(NURBSurface *s, double u, double v, int d, s_Array *one) {
    Arr u1, v1;
    fill1(&u1, {u});
    fill1(&v1, {v});
    if (d == 0)
        kx_Redim(one, 3, 1, 1, 1, 1, 1, 3);
    else
        kx_Redim(one, 4, 1, 1, 1, 1, 0, kindsOf(d) - 1, 1, 3);
    return kx_NURBSurfEval(s, u1.get(), v1.get(), d, one, nullptr, nullptr);
}

TEST(NurbsSurfEval, PointAndListPathsMatchGridPath) {
    struct Case {
        int ku, kv, nu, nv;
        bool rational;
    };
    const Case cases[] = {{4, 4, 8, 9, false}, {4, 4, 8, 9, true}, {3, 3, 6, 7, true}, {4, 3, 7, 5, false},
                          {3, 4, 5, 7, true},  {2, 5, 4, 8, true}, {6, 6, 9, 9, false}};
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> uni(-0.02, 1.02);
    for (const Case &cs : cases) {
        NURBSurface s;
        makeOddSurface(&s, cs.ku, cs.kv, cs.nu, cs.nv, cs.rational);
        std::vector<double> us = {0.0, 1.0, kx::A1(&s.uKnots, cs.ku + 1)},
                            vs = {1.0, 0.0, kx::A1(&s.vKnots, cs.kv + 2)};
        for (int i = 0; i < 40; ++i) {
            us.push_back(uni(rng));
            vs.push_back(uni(rng));
        }
        const int N = int(us.size());
        for (int d = 0; d <= 2; ++d) {
            const int kinds = kindsOf(d);
            // Reference: the grid path on a 2 x 2 grid holding the pair.
            Arr list;
            ASSERT_EQ(evalPairs(&s, us, vs, d, &list), 0);
            for (int i = 0; i < N; ++i) {
                Arr gu, gv, grid, one;
                fill1(&gu, {us[size_t(i)], 0.5});
                fill1(&gv, {vs[size_t(i)], 0.25});
                if (d == 0)
                    kx_Redim(&grid, 3, 1, 2, 1, 2, 1, 3);
                else
                    kx_Redim(&grid, 4, 1, 2, 1, 2, 0, kinds - 1, 1, 3);
                ASSERT_EQ(kx_NURBSurfEval(&s, gu.get(), gv.get(), d, &grid, nullptr, nullptr), 0);
                ASSERT_EQ(evalOneNode(&s, us[size_t(i)], vs[size_t(i)], d, &one), 0);
                const double *g = static_cast<const double *>(grid.get()->data); // (1, 1) first
                const double *o = static_cast<const double *>(one.get()->data);
                const double *l = static_cast<const double *>(list.get()->data) + size_t(i) * kinds * 3;
                for (int q = 0; q < kinds * 3; ++q) {
                    const double scale = q < 3 ? 10.0 : (q < 9 ? 100.0 : 1000.0);
                    expectClose(o[q], g[q], scale, "single point");
                    expectClose(l[q], g[q], scale, "list");
                    // One kernel answers a list and a single point: the same
                    // bits (a trimmed surface takes its lines as lists).
                    EXPECT_EQ(l[q], o[q]) << "list and single point, d " << d;
                }
            }
        }
        kx_DeallocateNURBSurface(&s);
    }
}

// A list along iso-lines (runs of one u, then of one v) keeps each
// parameter's span and basis from the point before, and a block's weight
// check while the block stays: every point the same bits as on its own,
// across knots and from blocks of unit weights into weighted ones.
TEST(NurbsSurfEval, ListsAlongIsoLinesMatchSinglePoints) {
    for (const int k : {4, 3, 5}) {
        NURBSurface s;
        makeOddSurface(&s, k, k, 8, 9, true);
        // Unit weights but near one corner: some blocks take the polynomial
        // form, the others the rational one.
        for (int i = 1; i <= 8; ++i)
            for (int j = 1; j <= 9; ++j)
                if (i < 6 || j < 7) kx::A3(&s.ctrlNet, i, j, 0) = 1.0;
        std::vector<double> pu, pv;
        for (double a : {0.0, 0.37, kx::A1(&s.uKnots, k + 2), 0.83, 1.0})
            for (int m = 0; m <= 24; ++m) {
                pu.push_back(a); // constant u, v running
                pv.push_back(m / 24.0);
                pu.push_back(m / 24.0); // then constant v, u running
                pv.push_back(a);
            }
        // Runs of the same pair and of -0.0 after 0.0.
        for (double a : {0.5, 0.5, 0.5, -0.0, 0.0, 0.0}) {
            pu.push_back(a);
            pv.push_back(0.61);
        }
        const int N = int(pu.size());
        for (int d = 0; d <= 2; ++d) {
            const int kinds = kindsOf(d);
            Arr list;
            ASSERT_EQ(evalPairs(&s, pu, pv, d, &list), 0);
            for (int i = 0; i < N; ++i) {
                Arr one;
                ASSERT_EQ(evalOneNode(&s, pu[size_t(i)], pv[size_t(i)], d, &one), 0);
                const double *o = static_cast<const double *>(one.get()->data);
                const double *l = static_cast<const double *>(list.get()->data) + size_t(i) * kinds * 3;
                ASSERT_EQ(std::memcmp(o, l, sizeof(double) * size_t(kinds) * 3), 0)
                    << "order " << k << " d " << d << " point " << i;
            }
        }
        kx_DeallocateNURBSurface(&s);
    }
}

// Whole grids with derivatives (the fixed-order grid kernels for orders 4 x 4
// and 3 x 3, the general one otherwise) against the per-point kernel at
// every node, the lists holding knots, doubled values and points just
// outside the parameter square.
TEST(NurbsSurfEval, GridDerivativesMatchPointKernelOnWholeGrids) {
    struct Case {
        int ku, kv, nu, nv;
        bool rational;
    };
    const Case cases[] = {
        {4, 4, 9, 8, false}, {4, 4, 9, 8, true}, {3, 3, 7, 6, true}, {4, 3, 7, 5, true}, {2, 5, 4, 8, false}};
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> uni(-0.01, 1.01);
    for (const Case &cs : cases) {
        NURBSurface s;
        makeOddSurface(&s, cs.ku, cs.kv, cs.nu, cs.nv, cs.rational);
        std::vector<double> us = {0.0, 1.0, kx::A1(&s.uKnots, cs.ku + 1), kx::A1(&s.uKnots, cs.ku + 1)},
                            vs = {1.0, kx::A1(&s.vKnots, cs.kv + 2), 0.0};
        for (int i = 0; i < 9; ++i) {
            us.push_back(uni(rng));
            vs.push_back(uni(rng));
        }
        const int NU = int(us.size()), NV = int(vs.size());
        for (int d = 1; d <= 2; ++d) {
            const int kinds = d == 1 ? 3 : 6;
            Arr gu, gv, grid;
            fill1(&gu, us);
            fill1(&gv, vs);
            kx_Redim(&grid, 4, 1, NU, 1, NV, 0, kinds - 1, 1, 3);
            ASSERT_EQ(kx_NURBSurfEval(&s, gu.get(), gv.get(), d, &grid, nullptr, nullptr), 0);
            // The same nodes as a list of pairs.
            std::vector<double> pu, pv;
            for (double u : us)
                for (double v : vs) {
                    pu.push_back(u);
                    pv.push_back(v);
                }
            Arr lu, lv, list;
            fill1(&lu, pu);
            fill1(&lv, pv);
            kx_Redim(&list, 3, 1, NU * NV, 0, kinds - 1, 1, 3);
            ASSERT_EQ(kx_NURBSurfEvalPoints(&s, lu.get(), lv.get(), d, &list, nullptr, nullptr), 0);
            const double *g = static_cast<const double *>(grid.get()->data);
            const double *l = static_cast<const double *>(list.get()->data);
            for (int q = 0; q < NU * NV * kinds * 3; ++q) {
                const int kind = (q / 3) % kinds;
                const double scale = kind == 0 ? 10.0 : (kind < 3 ? 100.0 : 1000.0);
                expectClose(g[q], l[q], scale,
                            ("orders " + std::to_string(cs.ku) + "x" + std::to_string(cs.kv) + " d " +
                             std::to_string(d) + " value " + std::to_string(q))
                                .c_str());
            }
        }
        kx_DeallocateNURBSurface(&s);
    }
}

// A vanishing weight sum met by the grid with derivatives: the failing
// parameters are reported, earlier nodes are written and the failing one is
// left as it was, for the general kernel (order 2) and a fixed-order one
// (order 3).
TEST(NurbsSurfEval, GridDerivativesStopAtVanishingWeight) {
    for (int k : {2, 3}) {
        NURBSurface s;
        nurbs_test::makeSurface(
            &s, k, k, k, k,
            [](int i, int j) {
                return std::vector<double>{double(i), double(j), 0.0};
            },
            [k](int i, int) { return i == k ? 0.0 : 1.0; });
        Arr us, vs, res;
        fill1(&us, {0.0, 1.0});
        fill1(&vs, {0.0, 0.5, 0.75});
        kx_Redim(&res, 4, 1, 2, 1, 3, 0, 5, 1, 3);
        for (int a = 1; a <= 2; ++a)
            for (int b = 1; b <= 3; ++b)
                kx::A4(&res, a, b, 0, 1) = -7.0;
        double fu = -1, fv = -1;
        EXPECT_EQ(kx_NURBSurfEval(&s, us.get(), vs.get(), 2, &res, &fu, &fv), 1) << "order " << k;
        EXPECT_EQ(fu, 1.0) << "order " << k;
        EXPECT_EQ(fv, 0.0) << "order " << k;
        EXPECT_EQ(kx::A4(&res, 1, 3, 0, 1), 1.0) << "order " << k;
        EXPECT_EQ(kx::A4(&res, 2, 1, 0, 1), -7.0) << "order " << k;
        kx_DeallocateNURBSurface(&s);
    }
}

TEST(NurbsSurfEval, ListPathStopsAtVanishingWeight) {
    NURBSurface s;
    nurbs_test::makeSurface(
        &s, 2, 2, 2, 2,
        [](int i, int j) {
            return std::vector<double>{double(i), double(j), 0.0};
        },
        [](int i, int) { return i == 2 ? 0.0 : 1.0; });
    Arr us, vs, res;
    fill1(&us, {0.0, 1.0, 0.5});
    fill1(&vs, {0.5, 0.25, 0.5});
    kx_Redim(&res, 2, 1, 3, 1, 3);
    kx::A2(&res, 3, 1) = -7.0;
    double fu = -1, fv = -1;
    EXPECT_EQ(kx_NURBSurfEvalPoints(&s, us.get(), vs.get(), 0, &res, &fu, &fv), 1);
    EXPECT_EQ(fu, 1.0);
    EXPECT_EQ(fv, 0.25);
    EXPECT_EQ(kx::A2(&res, 1, 1), 1.0);
    EXPECT_EQ(kx::A2(&res, 3, 1), -7.0);
    kx_DeallocateNURBSurface(&s);
}

} // namespace

namespace {

// A rational surface and curve on knot ranges off 0..1 (uneven, with a double
// knot). The reference values were computed by scipy.interpolate (the basis
// and its derivatives from BSpline(t, eye(n), k - 1), the homogeneous sums
// and the quotient rule in numpy) for these very nets, and are kept here so
// that the test does not start Python.
TEST(NurbsEvalOffUnitKnots, RationalSurfaceAndCurveMatchScipy) {
    const std::vector<double> tu = {2, 2, 2, 2, 2.7, 3.1, 3.1, 5, 5, 5, 5}; // cubic, 7 rows
    const std::vector<double> tv = {-1, -1, -1, -0.4, 0.25, 0.9, 0.9, 0.9}; // quadratic, 5 columns
    NURBSurface s;
    makeOddSurface(&s, 4, 3, 7, 5, true);
    for (int i = 1; i <= 11; ++i)
        kx::A1(&s.uKnots, i) = tu[size_t(i - 1)];
    for (int i = 1; i <= 8; ++i)
        kx::A1(&s.vKnots, i) = tv[size_t(i - 1)];
    const std::vector<double> us = {2.35, 3.1, 5.0}, vs = {-1.0, 0.25, 0.6};
    // Per (u, v), u outer: S, Su, Sv, Suu, Suv, Svv.
    const double ref[9][18] = {
        {2.6102528292958982, 1.2441958632334318, 0.16661446857734147, 3.4721331052334374, 0.34721331052334325, -0.32368827708663711, -1.0677773589789727, 3.7419410871023362, -3.1618631759157463, -8.232332551746719, -0.82323325517467072, -0.48452939645424542, -0.16879086178085853, -5.9390432383416041, 8.7675721496545052, 3.3721288706198704, -7.7929979549899384, 9.4414288392213201},
        {2.2180474261724905, 3.7648296789350035, -0.018014705424392655, 3.3999797048547507, -0.049539845369771338, -0.10438705632780035, -0.71960521319936732, 1.4859123057611281, 1.2390547598726436, -4.1521077329430369, -0.78142610082959285, 0.2284424824347944, -0.79967368672454275, 0.093671558942077182, -1.7826284068139684, 2.6760000449809644, 1.2612651921309186, -1.614842983074761},
        {2.1120338840232629, 4.393292870822024, 0.3451270699330527, 3.2822975532011465, 0.49205377175230997, -0.47992145403259734, 0.088852529190218868, 2.212190654558341, 0.90342481373325945, -3.5369711314271548, -0.14851673768549917, -1.7842979614758478, 0.35931609038265344, 1.9630961840174639, -1.1418089593609682, 2.2369939332191899, 3.129975526521704, -0.43463410357065335},
        {4.3111513398187222, 1.4142857142857141, -0.13881862325192937, 1.1117078410311494, 0.11117078410311498, -0.15910146867750002, 0.41735909523014264, 2.4319727891156466, 1.5730518414795183, 0.15470937505445964, 0.015470937505445327, 0.17693076965055124, 2.5434049467878665, 3.7440035373072864, 4.7839248918894048, -0.61849671166635889, 3.9058445433311184, 0.45144710283205947},
        {4.1632335429059566, 3.8389496717724292, 0.10081019183882316, 1.4427616108410328, 0.50581520620160958, -0.18427210216130832, -0.028109234348434022, 1.5210989758150633, -0.98828842298580777, -1.2007112516909326, -0.77290851566162799, 0.31373946110823558, 1.2029494761677724, 0.48542443267064656, -1.6035435313045108, -1.111033780232769, 5.5369437830271746, -1.3055139883532048},
        {4.084404017740952, 4.6437325755951111, -0.27675228998114787, 1.585487922695457, -0.0093128462776739789, -0.4039460364167356, -0.39599821703853871, 2.7652586610781338, -1.0129848396035288, -1.7918156175215925, 0.17505439178706531, 1.0718047772638488, -0.59365532506042151, -1.8806654438110688, -0.22462740917304497, -0.67578172209399612, 0.42080903738378705, 1.2444007902500291},
        {7.168294196961579, 1.7000000000000002, 0.0044976986841739298, 0.76225045372050915, 0.076225045372051214, 0.16099590461232957, 0.029625342490527919, 2.1839080459770113, -0.041287526124147128, -1.8181758294603796, -0.18181758294603889, -0.21367074566914659, 2.6545273545683159, -2.4219287815257542, -3.2477199615525185, -0.37849213013183747, 4.966838419870526, -0.03761382793371542},
        {6.9571384700953569, 4.0958333333333332, -0.0042560956473149184, 1.3029203229780908, -0.16968201754385906, 0.022167617909117331, -0.26429236076690832, 1.4716880341880336, 0.029556420300326486, -1.5004769912136906, -0.2317419783010152, 0.046122112044962589, 1.8812743681905386, -0.19645467836257133, 1.7212322579201471, -0.37745876584471233, 6.5342154284462017, 0.065217064395083582},
        {6.8579927860862737, 4.9316413295542381, 0.0083041851309278315, 1.3833165777140142, 0.28028758534994547, 0.52513460489237018, -0.24946279006787545, 2.8934227963703218, 0.035705707591239956, -1.2755550017234147, -0.052679338702135911, 0.022135353282714494, -1.3837623073314842, 1.376128795373625, 0.84864674293051856, 0.47188267406543755, -0.11302471090849382, -0.039720331359474247},
    };
    Arr gu, gv, grid;
    fill1(&gu, us);
    fill1(&gv, vs);
    kx_Redim(&grid, 4, 1, 3, 1, 3, 0, 5, 1, 3);
    ASSERT_EQ(kx_NURBSurfEval(&s, gu.get(), gv.get(), 2, &grid, nullptr, nullptr), 0);
    std::vector<double> lu, lv;
    for (double u : us)
        for (double v : vs) {
            lu.push_back(u);
            lv.push_back(v);
        }
    Arr list;
    ASSERT_EQ(evalPairs(&s, lu, lv, 2, &list), 0);
    const double *l = static_cast<const double *>(list.get()->data);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int kind = 0; kind < 6; ++kind)
                for (int c = 1; c <= 3; ++c) {
                    const double want = ref[a * 3 + b][kind * 3 + c - 1];
                    const double tol = 1e-12 * (1 + std::fabs(want)) * (kind == 0 ? 1 : 100);
                    EXPECT_NEAR(at4(grid.get(), a + 1, b + 1, kind, c), want, tol)
                        << "grid u " << us[size_t(a)] << " v " << vs[size_t(b)] << " kind " << kind;
                    EXPECT_NEAR(l[size_t(a * 3 + b) * 18 + size_t(kind * 3 + c - 1)], want, tol)
                        << "list u " << us[size_t(a)] << " v " << vs[size_t(b)] << " kind " << kind;
                }
    kx_DeallocateNURBSurface(&s);

    // The curve: a rational cubic on 10..13.5 with a double knot; point and
    // first derivative.
    NURBCurve c;
    nurbs_test::makeCurve(&c, 4, {10, 10, 10, 10, 11.2, 12, 12, 13.5, 13.5, 13.5, 13.5},
                          {{0, 0, 1}, {1, 2, 0}, {2, -1, 3}, {4, 0, 1}, {5, 3, 2}, {7, 1, 0}, {8, 0, 2}},
                          {1, 0.5, 2, 1.5, 0.7, 1.2, 1});
    const std::vector<double> ts = {10.0, 10.4, 12.0, 13.5};
    const double refc[4][6] = {
        {0, 0, 1, 1.2500000000000007, 2.5000000000000013, -1.2500000000000007},
        {1.0742285237698097, 0.26688907422852337, 1.3769808173477909, 3.1425791996527548, -1.1494148932840227, 2.4298292780820283},
        {4.1992882562277583, 0.59786476868327443, 1.1992882562277583, 0.91754157115538049, 2.7526247134661412, 0.91754157115538049},
        {8, 0, 2, 2.3999999999999986, -2.3999999999999999, 4.7999999999999998},
    };
    Arr par, res;
    fill1(&par, ts, 0);
    kx_Redim(&res, 3, 0, 3, 0, 1, 1, 3);
    ASSERT_EQ(kx_NURBCurveEval(&c, par.get(), 1, &res, nullptr), 0);
    for (int i = 0; i < 4; ++i)
        for (int r = 0; r <= 1; ++r)
            for (int e = 1; e <= 3; ++e) {
                const double want = refc[i][r * 3 + e - 1];
                EXPECT_NEAR(kx::A3(&res, i, r, e), want, 1e-12 * (1 + std::fabs(want))) << ts[size_t(i)] << " " << r;
            }
    kx_DeallocateNURBCurve(&c);
}

} // namespace
