// The two faces of the curve dispatcher: a valid curve is never evaluated
// again by queries, the whole table is one copy, queries inside the
// tabulated band interpolate the Hermite table and those outside are
// evaluated directly, and invalidating a support re-evaluates exactly its
// dependents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "kxkernel/curves.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

using kxtest::evaluations;

class CurveFaces : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kxtest::CountEvaluations();
        C = point(model, "C", 0, 0, 0);
        P2 = point(model, "P2", 2, 0, 0);
        P3 = point(model, "P3", 0, 1, 0);
        // An ellipse with 8 divisions: it has no cache of its own beyond the
        // table, so queries show the table path.
        ell = build(model, "ELL", "Conic", {kx_DEFAULTOBJECT, C, P2, P3, -180.0, 180.0}, {4, 2, 1});
        ASSERT_NE(ell, nullptr);
    }
    void TearDown() override {
        kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
        KernelTest::TearDown();
    }
    // The exact ellipse point and derivative at t.
    static void exact(double t, double p[3], double d[3]) {
        const double a = -M_PI + 2 * M_PI * t;
        p[0] = 2 * std::cos(a);
        p[1] = std::sin(a);
        p[2] = 0;
        d[0] = -2 * M_PI * 2 * std::sin(a);
        d[1] = 2 * M_PI * std::cos(a);
        d[2] = 0;
    }
    kx_OBJ C = nullptr, P2 = nullptr, P3 = nullptr, ell = nullptr;
};

TEST_F(CurveFaces, AValidCurveIsNeverEvaluatedAgain) {
    ASSERT_EQ(kx_ForceValidTable(ell), 1);
    EXPECT_EQ(evaluations()[ell], 1);
    double p[3], d[3], dd[3];
    for (double t : {0.0, 0.3, 0.77, 1.0, 1.4, -0.6}) {
        ASSERT_EQ(kx_CurvePt(ell, t, p), 1);
        ASSERT_EQ(kx_CurvePtLevel1(ell, t, p, d), 1);
        ASSERT_EQ(kx_CurvePtLevel2(ell, t, p, d, dd), 1);
    }
    double o[3], dir[3];
    kx_EvalLine(ell, o, dir);
    EXPECT_EQ(evaluations()[ell], 1);
    EXPECT_EQ(evaluations()[C], 1);
    // The table reader and a bead-like query read the same cache.
    int n = 0;
    ASSERT_NE(kx_GetCurveTable(ell, &n), nullptr);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(evaluations()[ell], 1);
}

TEST_F(CurveFaces, TheWholeTableIsOneCopy) {
    int n = 0;
    s_Array *table = kx_GetCurveTable(ell, &n);
    ASSERT_NE(table, nullptr);
    // Mark one entry of the cached table: a whole-table request returns it.
    kx::A3(table, 3, 0, 3) = 42.0;
    s_Array params, out;
    kx_InitializeArray(&params, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&params, 1, -1, n + 1);
    for (int i = -1; i <= n + 1; ++i)
        kx::A1(&params, i) = double(i) / n;
    kx_Redim(&out, 3, -1, n + 1, 0, 1, 1, 3);
    ASSERT_EQ(kx_Curve(ell, &params, 0, 1, &out), 1);
    EXPECT_EQ(kx::A3(&out, 3, 0, 3), 42.0);
    for (int i = -1; i <= n + 1; ++i)
        for (int d = 0; d <= 1; ++d)
            for (int c = 1; c <= 3; ++c)
                EXPECT_EQ(kx::A3(&out, i, d, c), kx::A3(table, i, d, c));
    // With two derivatives the same list is evaluated directly.
    kx_Redim(&out, 3, -1, n + 1, 0, 2, 1, 3);
    ASSERT_EQ(kx_Curve(ell, &params, 0, 2, &out), 1);
    EXPECT_EQ(kx::A3(&out, 3, 0, 3), 0.0);
    double p[3], d[3];
    exact(3.0 / n, p, d);
    EXPECT_NEAR(kx::A3(&out, 3, 0, 1), p[0], 1e-14);
    EXPECT_NEAR(kx::A3(&out, 3, 2, 1), -4 * M_PI * M_PI * p[0], 1e-11);
    EXPECT_EQ(evaluations()[ell], 1);
    kx_Redim(&params, 0);
    kx_Redim(&out, 0);
}

TEST_F(CurveFaces, InsideTheBandInterpolateOutsideEvaluate) {
    int n = 0;
    const s_Array *table = kx_GetCurveTable(ell, &n);
    ASSERT_NE(table, nullptr);
    // The caller's order is kept across the two kinds of answer.
    const std::vector<double> ts = {1.5, 0.3, -0.7, 1.0 + 0.5 / n, -0.5 / n, 0.61};
    std::vector<double> out(ts.size() * 6);
    ASSERT_EQ(kx_EvalCurve(ell, ts.data(), int(ts.size()), 0, 1, out.data()), 1);
    for (size_t i = 0; i < ts.size(); ++i) {
        const double t = ts[i];
        double p[3], d[3];
        exact(t, p, d);
        const bool inside = t >= -1.0 / n && t <= 1.0 + 1.0 / n;
        if (!inside) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(out[i * 6 + size_t(c)], p[c], 1e-14) << t;
                EXPECT_NEAR(out[i * 6 + 3 + size_t(c)], d[c], 1e-13) << t;
            }
            continue;
        }
        // The Hermite segment between the two table rows around t.
        const int k = int(std::floor(n * t));
        double P0[3], M0[3], P1[3], M1[3], h[3], hd[3];
        for (int c = 0; c < 3; ++c) {
            P0[c] = kx::A3(table, k, 0, c + 1);
            M0[c] = kx::A3(table, k, 1, c + 1);
            P1[c] = kx::A3(table, k + 1, 0, c + 1);
            M1[c] = kx::A3(table, k + 1, 1, c + 1);
        }
        kx_HermiteSegmentPoint(n * t - k, 1.0 / n, 3, P0, M0, P1, M1, h, hd);
        double err = 0;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(out[i * 6 + size_t(c)], h[c], 1e-14) << t;
            EXPECT_NEAR(out[i * 6 + 3 + size_t(c)], hd[c], 1e-12) << t;
            err = std::max(err, std::fabs(out[i * 6 + size_t(c)] - p[c]));
        }
        // An interpolation, not the exact ellipse (the table is coarse).
        if (std::fabs(n * t - std::round(n * t)) > 1e-9) {
            EXPECT_GT(err, 1e-6) << t;
        }
    }
    EXPECT_EQ(evaluations()[ell], 1);
    // Reversed: the point at 1 - t, odd derivatives negated.
    double r[6], f[6];
    const double t = 0.3, u = 0.7;
    ASSERT_EQ(kx_EvalCurve(ell, &t, 1, 1, 1, r), 1);
    ASSERT_EQ(kx_EvalCurve(ell, &u, 1, 0, 1, f), 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(r[c], f[c], 1e-15);
        EXPECT_NEAR(r[3 + c], -f[3 + c], 1e-15);
    }
    // Accurate evaluation: with tables switched off the exact values.
    kx_SetUseEvalTable(model, 0);
    double e[6], p[3], d[3];
    ASSERT_EQ(kx_EvalCurve(ell, &t, 1, 0, 1, e), 1);
    exact(t, p, d);
    EXPECT_NEAR(e[0], p[0], 1e-15);
}

TEST_F(CurveFaces, InvalidatingASupportReevaluatesExactlyItsDependents) {
    kx_OBJ D = point(model, "D", 5, 5, 0), E = point(model, "E", 6, 4, 1);
    kx_OBJ line = build(model, "LN", "Line", {kx_DEFAULTOBJECT, D, E}, {4, 1});
    kx_OBJ arc = build(model, "AR", "Arc", {kx_DEFAULTOBJECT, C, P3, D}, {4, 1, 1});
    for (kx_OBJ o : {ell, line, arc})
        ASSERT_EQ(kx_ForceValidTable(o), 1);
    evaluations().clear();
    // Move P2: only the ellipse depends on it.
    ASSERT_EQ(kx_SetObjectReal(P2, 0, 3.0), 0);
    kx_InvalidateObjectAndDependencies(P2);
    double p[3];
    for (kx_OBJ o : {ell, line, arc})
        ASSERT_EQ(kx_CurvePt(o, 0.5, p), 1);
    EXPECT_EQ(evaluations()[ell], 1);
    EXPECT_EQ(evaluations()[P2], 1);
    EXPECT_EQ(evaluations().count(line), 0u);
    EXPECT_EQ(evaluations().count(arc), 0u);
    EXPECT_EQ(evaluations().count(C), 0u);
    // The ellipse follows its new axis: t = 0.5 is Point2.
    ASSERT_EQ(kx_CurvePt(ell, 0.5, p), 1);
    EXPECT_NEAR(p[0], 3.0, 1e-12);
    // Move D: the line and the arc, each once.
    evaluations().clear();
    ASSERT_EQ(kx_SetObjectReal(D, 1, 4.0), 0);
    kx_InvalidateObjectAndDependencies(D);
    for (int rep = 0; rep < 3; ++rep)
        for (kx_OBJ o : {ell, line, arc})
            ASSERT_EQ(kx_CurvePt(o, 0.25 * rep, p), 1);
    EXPECT_EQ(evaluations()[line], 1);
    EXPECT_EQ(evaluations()[arc], 1);
    EXPECT_EQ(evaluations().count(ell), 0u);
}

TEST_F(CurveFaces, CachedArcAndSplineFormsAreExactInsideTheBand) {
    kx_OBJ arc = build(model, "AR", "Arc", {kx_DEFAULTOBJECT, P2, P3, C}, {2, 1, 1});
    kx_OBJ q = point(model, "Q", 3, 3, 1);
    kx_OBJ spl = build(model, "SP", "CCurve", {kx_DEFAULTOBJECT, C, P2, P3, q}, {2, 1, 3}, {4});
    for (kx_OBJ o : {arc, spl})
        ASSERT_EQ(kx_ForceValidTable(o), 1);
    // Direct evaluation with the tables switched off gives the reference.
    const std::vector<double> ts = {0.1, 0.37, 0.5, 0.93};
    for (kx_OBJ o : {arc, spl}) {
        std::vector<double> cached(ts.size() * 6), direct(ts.size() * 6);
        ASSERT_EQ(kx_EvalCurve(o, ts.data(), int(ts.size()), 0, 1, cached.data()), 1);
        kx_SetUseEvalTable(model, 0);
        ASSERT_EQ(kx_EvalCurve(o, ts.data(), int(ts.size()), 0, 1, direct.data()), 1);
        kx_SetUseEvalTable(model, 63);
        ASSERT_EQ(kx_ForceValidTable(o), 1);
        for (size_t i = 0; i < cached.size(); ++i)
            EXPECT_NEAR(cached[i], direct[i], 1e-13);
    }
}

// A call that takes back the result block of an earlier, larger call gives
// the bits of one that makes its block new (each reference call runs on a
// thread of its own, which has no block to take back): orders 0 to 2, few
// and many points, inside and outside the tabulated band, on the arc, spline
// and table paths.
TEST_F(CurveFaces, AResultBlockTakenBackGivesTheBitsOfANewOne) {
    kx_OBJ arc = build(model, "AR", "Arc", {kx_DEFAULTOBJECT, P2, P3, C}, {2, 1, 1});
    kx_OBJ q = point(model, "Q", 3, 3, 1);
    kx_OBJ spl = build(model, "SP", "CCurve", {kx_DEFAULTOBJECT, C, P2, P3, q}, {2, 1, 3}, {4});
    struct Case {
        int n, nd, reversed;
    } cases[] = {{40, 2, 0}, {1, 0, 0}, {9, 1, 1}, {3, 2, 0}, {33, 0, 0}, {9, 0, 1}, {2, 1, 0}};
    for (kx_OBJ o : {ell, arc, spl}) {
        ASSERT_EQ(kx_ForceValidTable(o), 1);
        for (const Case &c : cases) {
            std::vector<double> ts(size_t(c.n));
            for (int i = 0; i < c.n; ++i)
                ts[size_t(i)] = -0.3 + 1.6 * i / std::max(1, c.n - 1) + 0.013;
            const size_t size = size_t(c.n) * size_t(c.nd + 1) * 3;
            std::vector<double> again(size, -7.0), fresh(size, -7.0);
            int okAgain = kx_EvalCurve(o, ts.data(), c.n, c.reversed, c.nd, again.data());
            int okFresh = -1;
            std::thread([&] { okFresh = kx_EvalCurve(o, ts.data(), c.n, c.reversed, c.nd, fresh.data()); }).join();
            ASSERT_EQ(okAgain, okFresh) << c.n << " " << c.nd;
            EXPECT_EQ(std::memcmp(again.data(), fresh.data(), size * sizeof(double)), 0)
                << kx_GetObjectName(o) << " " << c.n << " " << c.nd;
        }
    }
}

// A parameter list the dispatcher may read as it is (neither reversed nor
// relabelled) gives the same bits as the same values in a list it copies
// first, on each of its paths: arc data, cached spline form, table band and
// outside it, and through a relabel; reversed lists through both alike.
TEST_F(CurveFaces, AListReadInPlaceGivesTheBitsOfItsCopy) {
    kx_OBJ arc = build(model, "AR", "Arc", {kx_DEFAULTOBJECT, P2, P3, C}, {2, 1, 1});
    kx_OBJ q = point(model, "Q", 3, 3, 1);
    kx_OBJ spl = build(model, "SP", "CCurve", {kx_DEFAULTOBJECT, C, P2, P3, q}, {2, 1, 3}, {4});
    kx_OBJ r = build(model, "R", "Relabel", {0.0, 0.2, 1.0}, {2}, {3});
    kx_OBJ rl = build(model, "RL", "Conic", {r, C, P2, P3, -180.0, 180.0}, {4, 2, 1});
    const std::vector<double> ts = {-0.4, 0.0, 0.1, 0.37, 0.5, 0.93, 1.0, 1.3};
    const int n = int(ts.size());
    for (kx_OBJ o : {arc, spl, ell, rl}) {
        ASSERT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectName(o);
        for (int reversed = 0; reversed <= 1; ++reversed) {
            s_Array in[2], out[2];
            for (int k = 0; k < 2; ++k) {
                // Kind 1 is read in place, kind 2 is copied.
                kx_InitializeArray(&in[k], k == 0 ? kx_ARRAY_REAL : kx_ARRAY_DOUBLE);
                kx_InitializeArray(&out[k], kx_ARRAY_REAL);
                kx_Redim(&in[k], 1, 3, 3 + n - 1);
                for (int i = 0; i < n; ++i)
                    kx::A1(&in[k], 3 + i) = ts[size_t(i)];
                kx_Redim(&out[k], 3, 3, 3 + n - 1, 0, 1, 1, 3);
                ASSERT_EQ(kx_Curve(o, &in[k], reversed, 1, &out[k]), 1) << kx_GetObjectName(o);
            }
            for (int i = 3; i < 3 + n; ++i)
                for (int d = 0; d <= 1; ++d)
                    for (int c = 1; c <= 3; ++c) {
                        const double a = kx::A3(&out[0], i, d, c), b = kx::A3(&out[1], i, d, c);
                        EXPECT_TRUE(std::memcmp(&a, &b, sizeof a) == 0)
                            << kx_GetObjectName(o) << " reversed " << reversed << " t " << ts[size_t(i - 3)]
                            << " order " << d << ": " << a << " vs " << b;
                    }
            for (int k = 0; k < 2; ++k) {
                kx_Redim(&in[k], 0);
                kx_Redim(&out[k], 0);
            }
        }
    }
}

// Through a quadratic relabel t = r(u) a line from C to P2 = (2, 0, 0)
// gives C'(t) r' and C'(t) r'' on every row of the list, the last one
// included; orders above 2 are refused.
TEST_F(CurveFaces, RelabelledDerivativesFollowTheChainRule) {
    kx_OBJ r = build(model, "R", "Relabel", {0.0, 0.2, 1.0}, {2}, {3});
    kx_OBJ line = build(model, "RLN", "Line", {r, C, P2}, {8, 1});
    const std::vector<double> us = {0.1, 0.45, 0.8};
    const int n = int(us.size());
    s_Array t, d1, d2;
    for (s_Array *a : {&t, &d1, &d2}) {
        kx_InitializeArray(a, kx_ARRAY_REAL);
        kx_Redim(a, 1, 0, n - 1);
    }
    for (int i = 0; i < n; ++i)
        kx::A1(&t, i) = us[size_t(i)];
    ASSERT_EQ(kx_EvalRelabel2(r, 2, &t, &d1, &d2), 1);
    std::vector<double> out(size_t(n) * 9);
    ASSERT_EQ(kx_EvalCurve(line, us.data(), n, 0, 2, out.data()), 1);
    for (int i = 0; i < n; ++i) {
        const double *row = &out[size_t(9 * i)];
        EXPECT_NEAR(row[0], 2 * kx::A1(&t, i), 1e-12) << i;
        EXPECT_NEAR(row[3], 2 * kx::A1(&d1, i), 1e-12) << i;
        EXPECT_NEAR(row[6], 2 * kx::A1(&d2, i), 1e-10) << i;
        EXPECT_GT(std::fabs(kx::A1(&d2, i)), 0.1) << i; // the relabel bends
    }
    std::vector<double> third(size_t(n) * 12);
    EXPECT_EQ(kx_EvalCurve(line, us.data(), n, 0, 3, third.data()), 0);
    for (s_Array *a : {&t, &d1, &d2})
        kx_Redim(a, 0);
}

TEST_F(CurveFaces, ListSelectionAndFailures) {
    // A curve that fails answers 0 to every query, evaluated or not.
    kx_OBJ bad = build(model, "BAD", "Conic", {kx_DEFAULTOBJECT, C, C, P3, -180.0, 180.0}, {4, 2, 1});
    double p[3];
    EXPECT_EQ(kx_CurvePt(bad, 0.5, p), 0);
    EXPECT_EQ(kx_GetObjectError(bad), 135);
    // A failing relabel is the curve's failing support.
    kx_OBJ r = build(model, "R", "Relabel", {0.0, 0.5, 0.9}, {1}, {3});
    kx_OBJ rl = build(model, "RL", "Conic", {r, C, P2, P3, -180.0, 180.0}, {4, 2, 1});
    EXPECT_EQ(kx_CurvePt(rl, 0.5, p), 0);
    EXPECT_EQ(kx_GetObjectError(r), 342);
    EXPECT_EQ(kx_GetObjectError(rl), 192);
}

TEST_F(CurveFaces, ConvenienceEntryPoints) {
    // Level 0: a two-dimensional result over the same storage.
    s_Array params, out;
    kx_InitializeArray(&params, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&params, 1, 2, 4);
    for (int i = 2; i <= 4; ++i)
        kx::A1(&params, i) = 0.25 * (i - 2);
    ASSERT_EQ(kx_CurveLevel0(ell, &params, 0, &out), 1);
    EXPECT_EQ(kx_NDims(&out), 2);
    EXPECT_EQ(kx_LBound(&out, 1), 2);
    double p[3], d[3];
    exact(0.25, p, d);
    EXPECT_NEAR(kx::A2(&out, 3, 1), p[0], 1e-12);
    EXPECT_NEAR(kx::A2(&out, 3, 2), p[1], 1e-12);
    // Tabulated second derivatives: differences of first derivatives on a
    // uniform table, and forward differences on any list.
    kx_SetUseEvalTable(model, 0);
    const int m = 64;
    kx_Redim(&params, 1, -1, m + 1);
    kx_Redim(&out, 3, -1, m + 1, 0, 2, 1, 3);
    kx_OBJ host = reinterpret_cast<kx_OBJ>(1);
    ASSERT_EQ(kx_TabulateCurveDerivs(ell, 1, &params, 0, &host, &out), 1);
    EXPECT_EQ(host, nullptr);
    for (int i : {-1, 0, 17, m, m + 1}) {
        exact(double(i) / m, p, d);
        EXPECT_NEAR(kx::A3(&out, i, 0, 1), p[0], 1e-12);
        EXPECT_NEAR(kx::A3(&out, i, 1, 2), d[1], 1e-11);
        // C'' = -(2 pi)^2 C for this ellipse; one-sided differences at the
        // end rows are of first order.
        EXPECT_NEAR(kx::A3(&out, i, 2, 1), -4 * M_PI * M_PI * p[0], i == 17 ? 0.05 : 0.5);
    }
    kx_Redim(&params, 1, 0, 1);
    kx::A1(&params, 0) = 0.3;
    kx::A1(&params, 1) = 0.8;
    kx_Redim(&out, 3, 0, 1, 0, 2, 1, 3);
    ASSERT_EQ(kx_TabulateCurveDerivs(ell, 0, &params, 0, &host, &out), 1);
    exact(0.8, p, d);
    EXPECT_NEAR(kx::A3(&out, 1, 2, 2), -4 * M_PI * M_PI * p[1], 0.05);
    kx_Redim(&params, 0);
    kx_Redim(&out, 0);
    // A list selection stands for the curve it selects.
    kx_OBJ line = build(model, "LN", "Line", {kx_DEFAULTOBJECT, C, P2}, {4, 1});
    kx_OBJ list = build(model, "OL", "ObjectList", {line, ell}, {}, {2});
    kx_OBJ sel = build(model, "LS", "LSObject", {list, 2.0});
    ASSERT_NE(sel, nullptr);
    double q[3];
    ASSERT_EQ(kx_CurvePt(sel, 0.25, q), 1);
    exact(0.25, p, d);
    EXPECT_NEAR(q[0], p[0], 1e-12);
    kx_OBJ past = build(model, "LS3", "LSObject", {list, 3.0});
    EXPECT_EQ(kx_CurvePt(past, 0.25, q), 0);
}

} // namespace
