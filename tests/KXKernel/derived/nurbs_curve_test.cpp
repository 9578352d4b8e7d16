// NURBS curves: the curve object equals the NURBS library on the same
// record; break levels from knot multiplicities; the errors, among them
// fewer control points than the order.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "derived/derived_support.h"
#include "support/comma_locale.h"
#include "support/nurbs_ref.h"

namespace {

using kxtest::build;
using kxtest::point;

const std::vector<std::vector<double>> kPts = {{0, 0, 0}, {1, 2, 0.5}, {3, 2.5, -1},
                                               {4, 0, 1}, {6, 1, 0},   {7, 3, 2}};

class NurbsCurveTest : public kxtest::KernelTest {
protected:
    kx_OBJ curve(const char *name, kx_OBJ knots, const std::vector<double> &w, int degree, size_t count = 6) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, knots};
        for (size_t i = 0; i < count; ++i) {
            args.emplace_back(point(model, (std::string(name) + std::to_string(i)).c_str(), kPts[i][0],
                                    kPts[i][1], kPts[i][2]));
            args.emplace_back(w[i]);
        }
        return build(model, name, "NURBCurve", args, {10, 1, degree}, {int32_t(count)});
    }
};

TEST_F(NurbsCurveTest, EqualsTheNurbsLibraryAndBreaksByMultiplicity) {
    // Cubic, six points: four knot values, the middle one doubled.
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 0.4, 0.4, 2.0}, {}, {4});
    const std::vector<double> w = {1, 0.5, 2, 1.5, 0.8, 1};
    kx_OBJ c = curve("C", kl, w, 3);
    ASSERT_EQ(dtest::tableError(c), 0) << kx_GetObjectError(c);
    NURBCurve N;
    nurbs_test::makeCurve(&N, 4, {0, 0, 0, 0, 0.2, 0.2, 1, 1, 1, 1}, kPts, w);
    const auto ts = dtest::uniform(50, -0.05, 1.05);
    const dtest::Rows got = dtest::evalWith(kx_EvalNURBCurve, c, ts, 1);
    ASSERT_TRUE(got.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        double p[3], d[3];
        ASSERT_TRUE(nurbs_test::evalCurve(&N, ts[i], p, d));
        dtest::expectNear(got.p[i], {p[0], p[1], p[2]}, 1e-13);
        dtest::expectNear(got.d1[i], {d[0], d[1], d[2]}, 1e-11);
    }
    kx_DeallocateNURBCurve(&N);
    // One distinct interior knot of multiplicity 2: level 4 - 2.
    ASSERT_EQ(kx_NumCurveBreaks(c, -1), 1);
    EXPECT_NEAR(kx_GetCurveBreak(c, -1, 1)->t, 0.2, 1e-15);
    EXPECT_EQ(kx_GetCurveBreak(c, -1, 1)->order, 2);
    // Equal weights of any value give the curve of weights 1.
    const dtest::Rows a = dtest::evalWith(kx_EvalNURBCurve, curve("A", kl, {3, 3, 3, 3, 3, 3}, 3), ts, 1);
    const dtest::Rows b = dtest::evalWith(kx_EvalNURBCurve, curve("B", kl, {1, 1, 1, 1, 1, 1}, 3), ts, 1);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(a.p[i], b.p[i], 1e-13);
}

TEST_F(NurbsCurveTest, Errors) {
    const std::vector<double> ones(6, 1.0);
    kx_OBJ few = build(model, "Few", "KnotList", {0.0, 0.5, 1.0}, {}, {3});
    kx_OBJ many = build(model, "Many", "KnotList", {0.0, 0.2, 0.5, 0.7, 1.0}, {}, {5});
    kx_OBJ same = build(model, "Same", "KnotList", {0.5, 0.5, 0.5, 0.5}, {}, {4});
    s_UnitDimensions len{};
    kx_MakeUnitDimension(KXUD_L, 1, &len);
    kx_OBJ metres = build(model, "m", "Variable", {0.5, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(metres, len), 0);
    kx_OBJ unitKnots = build(model, "UK", "KnotList", {0.0, metres, 0.7, 1.0}, {}, {4});
    struct Case {
        const char *name;
        kx_OBJ knots;
        std::vector<double> w;
        int degree;
        size_t count;
        std::vector<int> errors;
    } cases[] = {
        {"Good", kx_DEFAULTOBJECT, ones, 3, 6, {0}},
        {"FewPoints", kx_DEFAULTOBJECT, ones, 3, 3, {KX_ERR_NURB_TOO_FEW_KNOTS}},
        {"FewKnots", few, ones, 3, 6, {KX_ERR_NURB_TOO_FEW_KNOTS}},
        {"ManyKnots", many, ones, 3, 6, {KX_ERR_NURB_TOO_MANY_KNOTS}},
        {"SameKnots", same, ones, 3, 6, {KX_ERR_NURB_TOO_MANY_IDENTICAL_KNOTS}},
        // (1 - t)^2 - 2t(1 - t) + t^2 = (1 - 2t)^2 vanishes at t = 0.5.
        {"ZeroWeight", kx_DEFAULTOBJECT, {1, -1, 1}, 2, 3, {KX_ERR_NURB_ZERO_WEIGHTS}},
        // The weight function of a quadratic with weights 1 0 0 0 1 is 0 on
        // the whole middle span (0 / 0 there is no point, not the origin),
        // and with all weights 0 everywhere (no B-spline either).
        {"ZeroSpan", kx_DEFAULTOBJECT, {1, 0, 0, 0, 1}, 2, 5, {KX_ERR_NURB_ZERO_WEIGHTS}},
        {"AllZero", kx_DEFAULTOBJECT, {0, 0, 0, 0, 0, 0}, 3, 6, {KX_ERR_NURB_ZERO_WEIGHTS}},
        {"KnotUnits", unitKnots, ones, 3, 6, {KX_ERR_SUPPORT_IN_ERROR, KX_ERR_SUPPORT_EVALUATION}},
    };
    for (const Case &c : cases) {
        kx_OBJ o = curve(c.name, c.knots, c.w, c.degree, c.count);
        ASSERT_NE(o, nullptr) << c.name;
        const int e = dtest::tableError(o);
        bool known = false;
        for (int x : c.errors)
            known = known || e == x;
        EXPECT_TRUE(known) << c.name << " gave " << e;
        if (std::string(c.name) == "ZeroWeight") {
            const char *details = kx_GetObjectErrorDetails(o);
            ASSERT_NE(details, nullptr);
            EXPECT_EQ(std::string(details), "18  5.000e-01");
        }
    }
    // The details are the same text under a comma locale.
    const std::string was = std::setlocale(LC_ALL, nullptr);
    if (!kxtest::useCommaDecimalLocale()) GTEST_SKIP() << "no comma-decimal locale installed";
    kx_OBJ o = curve("ZeroWeightDe", kx_DEFAULTOBJECT, {1, -1, 1}, 2, 3);
    const int e = dtest::tableError(o);
    const char *details = kx_GetObjectErrorDetails(o);
    const std::string text = details ? details : "";
    std::setlocale(LC_ALL, was.c_str());
    EXPECT_EQ(e, KX_ERR_NURB_ZERO_WEIGHTS);
    EXPECT_EQ(text, "18  5.000e-01");
}

} // namespace
