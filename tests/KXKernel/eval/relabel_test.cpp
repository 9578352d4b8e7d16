// Relabels: spline and exponential maps with their derivatives, errors,
// the identity test, inversion, the piecewise-polynomial form, and curves
// evaluated through a relabel (chain rule and breaks).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/curves.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

struct Arr {
    s_Array a;
    Arr() { kx_InitializeArray(&a, 1); }
    ~Arr() { kx_Redim(&a, 0); }
    s_Array *operator&() { return &a; }
};

class Relabels : public kxtest::KernelTest {
protected:
    kx_OBJ relabel(const std::vector<double> &values, int degree) {
        std::vector<Arg> args(values.begin(), values.end());
        const std::string n = std::string("R").append(std::to_string(counter++));
        return build(model, n.c_str(), "Relabel", args, {degree}, {int32_t(values.size())});
    }
    kx_OBJ expRelabel(int kind, double a) {
        const std::string n = std::string("E").append(std::to_string(counter++));
        return build(model, n.c_str(), "ExpRelabel", {a}, {kind});
    }
    // Mapped values, first and second derivatives at us.
    struct Map {
        std::vector<double> t, d1, d2;
        int ok;
    };
    Map map(kx_OBJ r, const std::vector<double> &us) {
        Arr p, d1, d2;
        const int n = int(us.size());
        kx_Redim(&p, 1, 0, n - 1);
        kx_Redim(&d1, 1, 0, n - 1);
        kx_Redim(&d2, 1, 0, n - 1);
        for (int i = 0; i < n; ++i)
            kx::A1(&p, i) = us[size_t(i)];
        Map m;
        m.ok = kx_EvalRelabel2(r, 2, &p, &d1, &d2);
        for (int i = 0; i < n; ++i) {
            m.t.push_back(kx::A1(&p, i));
            m.d1.push_back(kx::A1(&d1, i));
            m.d2.push_back(kx::A1(&d2, i));
        }
        return m;
    }
    int counter = 0;
};

TEST_F(Relabels, SplineRelabelsMapAndCheckTheirValues) {
    const Map id = map(relabel({0, 1}, 1), {0.0, 0.3, 1.0});
    EXPECT_EQ(id.ok, 1);
    EXPECT_DOUBLE_EQ(id.t[1], 0.3);
    EXPECT_DOUBLE_EQ(id.d1[1], 1.0);
    // t = 0.4 u (1 - u) + u^2.
    const Map q = map(relabel({0, 0.2, 1}, 2), {0.5, 0.8});
    EXPECT_NEAR(q.t[0], 0.35, 1e-15);
    EXPECT_NEAR(q.d1[0], 1.0, 1e-14);
    EXPECT_NEAR(q.t[1], 0.4 * 0.8 * 0.2 + 0.64, 1e-15);
    EXPECT_NEAR(q.d2[1], 1.2, 1e-13);
    struct Case {
        std::vector<double> values;
        int error;
    } bad[] = {{{0, 0.5, 0.9}, 342}, {{0.1, 1}, 342}, {{0, 1.2, 1}, 342}, {{0}, 178}};
    for (const Case &c : bad) {
        kx_OBJ r = relabel(c.values, 1);
        EXPECT_EQ(map(r, {0.5}).ok, 0);
        EXPECT_EQ(kx_GetObjectError(r), c.error);
    }
    // A relabel picked from an object list maps as the relabel it picks.
    kx_OBJ picked = relabel({0, 0.2, 1}, 2);
    kx_OBJ list = build(model, "OL", "ObjectList", {picked}, {}, {1});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 1.0});
    ASSERT_NE(pick, nullptr);
    const Map viaPick = map(pick, {0.5, 0.8}), direct = map(picked, {0.5, 0.8});
    EXPECT_EQ(viaPick.ok, 1);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(viaPick.t[i], direct.t[i]) << i;
        EXPECT_EQ(viaPick.d1[i], direct.d1[i]) << i;
    }
    // Default object: the identity.
    const Map d = map(kx_DEFAULTOBJECT, {0.7});
    EXPECT_EQ(d.ok, 1);
    EXPECT_EQ(d.t[0], 0.7);
    EXPECT_EQ(d.d1[0], 1.0);
}

TEST_F(Relabels, ExponentialRelabels) {
    const Map z = map(expRelabel(1, 0.0), {0.25});
    EXPECT_DOUBLE_EQ(z.t[0], 0.25);
    EXPECT_DOUBLE_EQ(z.d1[0], 1.0);
    const double e = std::exp(1.0);
    EXPECT_NEAR(map(expRelabel(1, 2.0), {0.5}).t[0], (e - 1) / (e * e - 1), 1e-15);
    for (double a : {-1.5, 0.7, 3.0, 5e-5}) {
        SCOPED_TRACE(a);
        kx_OBJ r = expRelabel(2, a);
        const Map m = map(r, {0.1, 0.9, 0.5, 0.0, 1.0});
        EXPECT_NEAR(m.t[0] + m.t[1], 1.0, 1e-14);
        EXPECT_NEAR(m.t[2], 0.5, 1e-15);
        EXPECT_NEAR(m.t[3], 0.0, 1e-15);
        EXPECT_NEAR(m.t[4], 1.0, 1e-15);
    }
    // Derivatives against differences, both kinds, both sides of the
    // small-a threshold.
    for (int kind : {1, 2})
        for (double a : {1.3, -0.6, 0.99e-4, 1.01e-4}) {
            SCOPED_TRACE(::testing::Message() << kind << " " << a);
            kx_OBJ r = expRelabel(kind, a);
            const double u = 0.37, h = 1e-4;
            const Map m = map(r, {u - h, u, u + h});
            EXPECT_NEAR(m.d1[1], (m.t[2] - m.t[0]) / (2 * h), 1e-7);
            EXPECT_NEAR(m.d2[1], (m.t[2] - 2 * m.t[1] + m.t[0]) / (h * h), 1e-5);
        }
    // Both sides of the threshold agree with the closed form.
    for (double a : {0.99999e-4, 1.00001e-4, -0.5e-4}) {
        const Map m = map(expRelabel(1, a), {0.3});
        EXPECT_NEAR(m.t[0], std::expm1(0.3 * a) / std::expm1(a), 1e-15);
        EXPECT_NEAR(m.d1[0], a * std::exp(0.3 * a) / std::expm1(a), 1e-15);
        EXPECT_NEAR(m.d2[0], a * a * std::exp(0.3 * a) / std::expm1(a), 1e-15);
    }
    // The hyperbolic tangent too, value and slope: its series keeps the a^2
    // terms (without them both are off by a^2 / 3 near the threshold).
    for (double a : {0.99e-4, 1.01e-4, -0.7e-4}) {
        SCOPED_TRACE(a);
        const double u = 0.1, w = 2 * u - 1;
        const Map m = map(expRelabel(2, a), {u});
        EXPECT_NEAR(m.t[0], 0.5 + std::tanh(a * w) / (2 * std::tanh(a)), 1e-15);
        EXPECT_NEAR(m.d1[0], a / (std::cosh(a * w) * std::cosh(a * w) * std::tanh(a)), 1e-15);
        double t = 0, d = 0;
        ASSERT_EQ(kx_InverseRelabel(expRelabel(2, a), nullptr, 0.93, &t, &d), 1);
        EXPECT_NEAR(t, 0.5 + std::atanh(0.86 * std::tanh(a)) / (2 * a), 1e-15);
    }
}

TEST_F(Relabels, IdentityTestAndPiecewisePolynomialForm) {
    EXPECT_EQ(kx_IsRelabelIdentity(kx_DEFAULTOBJECT, 1e-6), 1);
    // Greville abscissae of order 3 with 4 values: 0, 1/4, 3/4, 1.
    EXPECT_EQ(kx_IsRelabelIdentity(relabel({0, 0.25, 0.75, 1}, 2), 1e-6), 1);
    EXPECT_EQ(kx_IsRelabelIdentity(relabel({0, 0.3, 0.75, 1}, 2), 1e-6), 0);
    EXPECT_EQ(kx_IsRelabelIdentity(expRelabel(1, 0.0), 1e-6), 1);
    EXPECT_EQ(kx_IsRelabelIdentity(expRelabel(1, 0.1), 1e-6), 0);
    PPSpline pp;
    kx_InitializePPSpline(&pp);
    // Two values: the identity line whatever they are.
    ASSERT_EQ(kx_RelabelToPPSpline(relabel({0.2, 0.7}, 1), &pp), 1);
    Arr w;
    kx_Redim(&w, 2, 0, 1, 1, 1);
    kx_PPSplineEvalAt(&pp, 0.6, 1, &w);
    EXPECT_NEAR(kx::A2(&w, 0, 1), 0.6, 1e-15);
    kx_DeallocatePPSpline(&pp);
    kx_InitializePPSpline(&pp);
    // A spline of one piece records no breaks.
    kx_OBJ a = point(model, "A"), b = point(model, "B", 1, 0, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    ASSERT_EQ(kx_RelabelToPPSpline(relabel({0, 0.2, 1}, 2), &pp), 1);
    EXPECT_EQ(pp.nPieces, 1);
    EXPECT_EQ(kx_RecordCurveBreaks(line, &pp), 0);
    kx_DeallocatePPSpline(&pp);
    // An ExpRelabel has no spline form.
    kx_InitializePPSpline(&pp);
    EXPECT_EQ(kx_RelabelToPPSpline(expRelabel(1, 1.0), &pp), 0);
    kx_DeallocatePPSpline(&pp);
    Arr v;
    kx_Redim(&v, 1, 3, 7);
    const double vals[5] = {2, -1, 5, -1, 5};
    for (int i = 0; i < 5; ++i)
        kx::A1(&v, 3 + i) = vals[i];
    double mn, mx;
    kx_MinMax1FArray(&v, &mn, &mx);
    EXPECT_EQ(mn, -1);
    EXPECT_EQ(mx, 5);
}

// Values computed by a Formula end a rounding off 0 and 1, and an exponent
// of no size comes as 1e-17: each twin maps, and carries an oblique arc in
// metres and in millimetres, as the exact value does.
TEST_F(Relabels, RoundingTwinsOfTheEndsAndOfNoExponent) {
    kx_SetUseEvalTable(model, 0);
    const double ulp0 = 6e-17, ulp1 = 2.220446049250313e-16;
    struct Row {
        std::vector<double> values;
        double exponent; // an ExpRelabel of kind 1 where values is empty
    } rows[] = {
        {{0, 0.6, 0.7, 1}, 0},
        {{-ulp0, 0.6, 0.7, 1}, 0},
        {{ulp0, 0.6, 0.7, 1 - ulp1 / 2}, 0},
        {{0, 0.6, 0.7, 1 + ulp1}, 0},
        {{-ulp0, 0.6, 1 + ulp1, 1}, 0},
        {{}, 0.0},
        {{}, 1e-17},
        {{}, -1e-17},
    };
    for (double unit : {1.0, 1000.0}) {
        kx_OBJ a =
            point(model, ("A" + std::to_string(counter++)).c_str(), 60.1 * unit, 5.2 * unit, 3.3 * unit);
        kx_OBJ b =
            point(model, ("B" + std::to_string(counter++)).c_str(), 61.3 * unit, 6.1 * unit, 4.0 * unit);
        kx_OBJ c =
            point(model, ("C" + std::to_string(counter++)).c_str(), 62.0 * unit, 5.0 * unit, 5.1 * unit);
        auto arc = [&](kx_OBJ r) {
            return build(model, ("ARC" + std::to_string(counter++)).c_str(), "Arc", {r, a, b, c}, {8, 1, 1});
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(::testing::Message() << unit << " " << row.values.size() << " " << row.exponent);
            const bool exp = row.values.empty();
            kx_OBJ r = exp ? expRelabel(1, row.exponent) : relabel(row.values, 2);
            kx_OBJ exact = exp ? expRelabel(1, 0.0) : relabel({0, 0.6, std::fmin(row.values[2], 1.0), 1}, 2);
            const Map m = map(r, {0.0, 0.3, 1.0}), e = map(exact, {0.0, 0.3, 1.0});
            ASSERT_EQ(m.ok, 1);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(m.t[i], e.t[i], 1e-15) << i;
                EXPECT_NEAR(m.d1[i], e.d1[i], 1e-14) << i;
            }
            EXPECT_EQ(m.t[0], 0.0);
            EXPECT_EQ(m.t[2], 1.0);
            if (exp) {
                // No exponent is the identity within any tolerance, with the
                // identity's spline form.
                EXPECT_EQ(kx_IsRelabelIdentity(r, 1e-12), 1);
                PPSpline pp;
                kx_InitializePPSpline(&pp);
                EXPECT_EQ(kx_RelabelToPPSpline(r, &pp), 1);
                kx_DeallocatePPSpline(&pp);
            }
            kx_OBJ twin = arc(r), base = arc(exact);
            const double us[3] = {0.1, 0.45, 0.8};
            double got[9], want[9];
            ASSERT_EQ(kx_EvalCurve(twin, us, 3, 0, 0, got), 1);
            ASSERT_EQ(kx_EvalCurve(base, us, 3, 0, 0, want), 1);
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR(got[k], want[k], 1e-9 * 62 * unit) << k;
        }
    }
    // An exponent that moves the parameter is no identity.
    EXPECT_EQ(kx_IsRelabelIdentity(expRelabel(1, 1e-9), 1e-12), 0);
    EXPECT_EQ(kx_IsRelabelIdentity(expRelabel(2, -1e-9), 1e-12), 0);
}

TEST_F(Relabels, InversionOfEveryKind) {
    double t = 0, d = 0;
    ASSERT_EQ(kx_InverseRelabel(expRelabel(1, 1.0), nullptr, 0.5, &t, &d), 1);
    EXPECT_NEAR(t, std::log((std::exp(1.0) + 1) / 2), 1e-15);
    EXPECT_NEAR(map(expRelabel(1, 1.0), {t}).t[0], 0.5, 1e-15);
    EXPECT_NEAR(d, map(expRelabel(1, 1.0), {t}).d1[0], 1e-14);
    for (double a : {0.3, 2.0, -4.0, 3e-5}) {
        ASSERT_EQ(kx_InverseRelabel(expRelabel(2, a), nullptr, 0.5, &t, &d), 1);
        EXPECT_NEAR(t, 0.5, 1e-14);
    }
    // Small a: the inverse of the forward series.
    kx_OBJ small = expRelabel(1, 5e-5);
    ASSERT_EQ(kx_InverseRelabel(small, nullptr, 0.3, &t, &d), 1);
    EXPECT_NEAR(map(small, {t}).t[0], 0.3, 1e-15);
    // A spline relabel through its piecewise-polynomial form.
    kx_OBJ r = relabel({0, 0.1, 0.3, 0.9, 1}, 3);
    PPSpline pp;
    kx_InitializePPSpline(&pp);
    ASSERT_EQ(kx_RelabelToPPSpline(r, &pp), 1);
    for (double s : {0.0, 0.05, 0.5, 0.93, 1.0}) {
        ASSERT_EQ(kx_InverseRelabel(r, &pp, s, &t, &d), 1);
        const Map m = map(r, {t});
        EXPECT_NEAR(m.t[0], s, 1e-10);
        EXPECT_NEAR(d, m.d1[0], 1e-8);
    }
    // Beyond the end the search starts at 1 and may leave 0..1.
    ASSERT_EQ(kx_InverseRelabel(r, &pp, 1.01, &t, &d), 1);
    EXPECT_GT(t, 1.0);
    kx_DeallocatePPSpline(&pp);
    ASSERT_EQ(kx_InverseRelabel(kx_DEFAULTOBJECT, nullptr, 0.42, &t, &d), 1);
    EXPECT_EQ(t, 0.42);
    EXPECT_EQ(d, 1.0);
}

// An exponential relabel reaches only part of the line: a value it never
// takes has no inverse, and the inversion says so instead of answering NaN.
// A value beyond 0..1 that it does take is inverted.
TEST_F(Relabels, ExponentialInversionOutsideTheRangeFails) {
    struct Case {
        int kind;
        double a, s;
    } none[] = {{1, 1.0, -1.0}, {1, -2.0, 1.5}, {2, 1.0, 2.0}, {2, 1.0, -0.5}};
    for (const Case &c : none) {
        double t = 7, d = 7;
        EXPECT_EQ(kx_InverseRelabel(expRelabel(c.kind, c.a), nullptr, c.s, &t, &d), 0)
            << c.kind << " " << c.a << " " << c.s;
        EXPECT_EQ(t, 7);
        EXPECT_EQ(d, 7);
    }
    double t = 0, d = 0;
    kx_OBJ r = expRelabel(1, 1.0);
    ASSERT_EQ(kx_InverseRelabel(r, nullptr, -0.5, &t, &d), 1);
    EXPECT_NEAR(t, std::log(1 - 0.5 * (std::exp(1.0) - 1)), 1e-15);
    EXPECT_NEAR(map(r, {t}).t[0], -0.5, 1e-14);
}

TEST_F(Relabels, CurvesFollowTheirRelabelWithTheChainRule) {
    kx_SetUseEvalTable(model, 0);
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 1, 0), c = point(model, "C", 2, 0, 0);
    kx_OBJ plain = build(model, "ARC0", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {8, 1, 1});
    for (kx_OBJ r : {expRelabel(1, 1.7), relabel({0, 0.6, 0.7, 1}, 2)}) {
        SCOPED_TRACE(kx_GetObjectType(r));
        kx_OBJ arc = build(model, (std::string("ARC").append(std::to_string(counter++))).c_str(), "Arc",
                           {r, a, b, c}, {8, 1, 1});
        for (double u : {0.1, 0.45, 0.8}) {
            const Map m = map(r, {u});
            double got[9], base[9];
            ASSERT_EQ(kx_EvalCurve(arc, &u, 1, 0, 2, got), 1);
            ASSERT_EQ(kx_EvalCurve(plain, &m.t[0], 1, 0, 2, base), 1);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[k], base[k], 1e-14);
                EXPECT_NEAR(got[3 + k], base[3 + k] * m.d1[0], 1e-12);
                EXPECT_NEAR(got[6 + k], base[6 + k] * m.d1[0] * m.d1[0] + base[3 + k] * m.d2[0], 1e-11);
            }
            // The second derivative is that of the points: differences.
            const double h = 1e-4, us[3] = {u - h, u, u + h};
            double p[9];
            ASSERT_EQ(kx_EvalCurve(arc, us, 3, 0, 0, p), 1);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[6 + k], (p[6 + k] - 2 * p[3 + k] + p[k]) / (h * h), 1e-5);
        }
        // Orders above 2 through a relabel are refused.
        double u = 0.5, r3[12];
        EXPECT_EQ(kx_EvalCurve(arc, &u, 1, 0, 3, r3), 0);
    }
}

// Reversed, a relabelled curve is C(r(1 - u)) with first derivative
// -r'(1 - u) C', directly and from the table (C(1 - r(u)) differs for an
// uneven relabel).
TEST_F(Relabels, ReversalComesBeforeTheRelabel) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 1, 0), c = point(model, "C", 2, 0, 0);
    kx_OBJ plain = build(model, "ARC0", "Arc", {kx_DEFAULTOBJECT, a, b, c}, {8, 1, 1});
    kx_OBJ r = expRelabel(1, 1.5);
    kx_OBJ arc = build(model, "ARC1", "Arc", {r, a, b, c}, {8, 1, 1});
    for (int mask : {0, 4}) {
        kx_SetUseEvalTable(model, mask);
        for (double u : {0.13, 0.61}) {
            const Map m = map(r, {1 - u});
            double got[6], base[6];
            ASSERT_EQ(kx_EvalCurve(arc, &u, 1, 1, 1, got), 1);
            kx_SetUseEvalTable(model, 0);
            ASSERT_EQ(kx_EvalCurve(plain, &m.t[0], 1, 0, 1, base), 1);
            kx_SetUseEvalTable(model, mask);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[k], base[k], mask ? 1e-5 : 1e-13) << u;
                EXPECT_NEAR(got[3 + k], -m.d1[0] * base[3 + k], mask ? 1e-3 : 1e-12) << u;
            }
        }
    }
}

TEST_F(Relabels, BreaksMoveThroughTheRelabel) {
    // A BCurve with breaks at 1/4, 1/2, 3/4 and a spline relabel of two
    // pieces: breaks at r^-1(k/4), with derivatives times r', and one at
    // 1/2 from the relabel itself.
    std::vector<Arg> args;
    kx_OBJ r = relabel({0, 0.1, 0.6, 1}, 2);
    args.push_back(r);
    const double pts[7][3] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}, {6, 1, 0}, {7, 3, 0}, {9, 2, 2}};
    for (int i = 0; i < 7; ++i)
        args.emplace_back(point(model, (std::string("Q").append(std::to_string(i))).c_str(), pts[i][0],
                                pts[i][1], pts[i][2]));
    kx_OBJ bc = build(model, "BC", "BCurve", args, {10, 1, 3}, {7});
    ASSERT_EQ(kx_ForceValidTable(bc), 1);
    PPSpline pp;
    kx_InitializePPSpline(&pp);
    ASSERT_EQ(kx_RelabelToPPSpline(r, &pp), 1);
    std::vector<double> expected;
    for (int k = 1; k <= 3; ++k) {
        double t = 0, d = 0;
        ASSERT_EQ(kx_InverseRelabel(r, &pp, k / 4.0, &t, &d), 1);
        expected.push_back(t);
    }
    kx_DeallocatePPSpline(&pp);
    expected.push_back(0.5);
    const int nb = kx_NumCurveBreaks(bc, -1);
    ASSERT_EQ(nb, 4);
    int matched = 0;
    for (int k = 1; k <= nb; ++k) {
        const s_Break *b = kx_GetCurveBreak(bc, -1, k);
        for (double e : expected)
            if (std::fabs(b->t - e) < 1e-9) ++matched;
        // Each break's point and derivatives are those of the relabelled curve.
        double p[3], d[3];
        ASSERT_EQ(kx_CurvePtLevel1(bc, b->t, p, d), 1);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(b->value[c], p[c], 1e-9);
            EXPECT_NEAR(b->left[c], d[c], 1e-6 * (1 + std::fabs(d[c])));
        }
    }
    EXPECT_EQ(matched, 4);
}

TEST_F(Relabels, TheTablePathCarriesTheRelabel) {
    // The relabelled table answers inside the band (Hermite interpolation);
    // outside it the curve is evaluated directly with the chain rule.
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 1, 0), c = point(model, "C", 2, 0, 0);
    kx_OBJ r = expRelabel(1, 1.2);
    kx_OBJ con = build(model, "CON", "Conic", {r, b, c, a, -90.0, 90.0}, {32, 2, 1});
    ASSERT_EQ(kx_ForceValidTable(con), 1);
    const double us[4] = {0.3, 0.81, 1.4, -0.3};
    double tab[24], direct[24];
    ASSERT_EQ(kx_EvalCurve(con, us, 4, 0, 1, tab), 1);
    kx_SetUseEvalTable(model, 0);
    ASSERT_EQ(kx_EvalCurve(con, us, 4, 0, 1, direct), 1);
    for (int i = 0; i < 4; ++i) {
        const bool inside = us[i] >= 0 && us[i] <= 1;
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(tab[i * 6 + k], direct[i * 6 + k], inside ? 1e-4 : 1e-14) << i;
    }
}

} // namespace
