// Fitted curves, snakes and surfaces: a cubic's own spline space
// reproduces it, an exact base form is taken unless the fit beats it, a
// tighter tolerance asks for more control points, the cache is refitted
// after an invalidation, and the errors of the types.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "derived_support.h"
#include "kxkernel/kxkernel.h"
#include "mesh/mesh_support.h"
#include "support/kernel_fixture.h"
#include "support/progress_stopper.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class Fitted : public kxtest::KernelTest {
protected:
    kxtest::SurfaceBuilder sb{nullptr};
    void SetUp() override {
        KernelTest::SetUp();
        sb.model = model;
    }
    // A single cubic: a BCurve of degree 3 on four points.
    kx_OBJ cubic() {
        return build(model, "Cub", "BCurve",
                     {kx_DEFAULTOBJECT, point(model, "c1", 0, 0, 0), point(model, "c2", 1, 2, 0),
                      point(model, "c3", 3, -1, 1), point(model, "c4", 4, 1, 2)},
                     {16, 1, 3}, {4});
    }
    kx_OBJ arc() {
        return build(model, "Arc", "Arc",
                     {kx_DEFAULTOBJECT, point(model, "a1", 2, 0, 0), point(model, "a2", 0, 2, 0),
                      point(model, "a3", -2, 0, 0)},
                     {32, 1, 1});
    }
    kx_OBJ bfit(kx_OBJ base, int degree, int nc, double lt) {
        return build(model, sb.name("F").c_str(), "BFitCurve", {kx_DEFAULTOBJECT, lt, base},
                     {16, 1, degree, nc});
    }
};

TEST_F(Fitted, ACubicIsReproducedAndItsExactFormTaken) {
    kx_OBJ c = cubic();
    // Six control points of degree 3 span the cubic: the fit reproduces it.
    kx_OBJ six = bfit(c, 3, 6, -6);
    const auto ts = dtest::uniform(20);
    const dtest::Rows ref = dtest::curveAt(c, ts, 1), got = dtest::curveAt(six, ts, 1);
    ASSERT_TRUE(got.ok) << kx_GetObjectError(six);
    for (size_t i = 0; i < ts.size(); ++i) {
        dtest::expectNear(got.p[i], ref.p[i], 1e-9);
        dtest::expectNear(got.d1[i], ref.d1[i], 1e-7);
    }
    const NURBSRepCurve *rep = kx_GetCurveNURBSRep(six);
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->valid, 1);
    EXPECT_EQ(rep->exact, 0);
    EXPECT_EQ(rep->nurb.nv, 6);
    // An automatic count takes the base's exact form: four points.
    kx_OBJ autoFit = bfit(c, 3, 0, -6);
    ASSERT_EQ(kx_ForceValidTable(autoFit), 1) << kx_GetObjectError(autoFit);
    rep = kx_GetCurveNURBSRep(autoFit);
    EXPECT_EQ(rep->exact, 1);
    EXPECT_EQ(rep->nurb.nv, 4);
    EXPECT_EQ(rep->rms, 0.0);
}

// NUB fits of the cubic with a count of six: with the knots left to the fit
// the count is the most it may take; with uniform knots it is the count.
TEST_F(Fitted, NubFitsWithAutomaticAndUniformKnots) {
    kx_OBJ c = cubic();
    const auto ts = dtest::uniform(10);
    const dtest::Rows ref = dtest::curveAt(c, ts, 0);
    for (kx_OBJ list : {kx_DEFAULTOBJECT, kx_UNIFORM_OBJECT}) {
        kx_OBJ f = build(model, sb.name("NF").c_str(), "NUBFitCurve", {kx_DEFAULTOBJECT, list, -6.0, c},
                         {16, 1, 3, 6});
        ASSERT_EQ(kx_ForceValidTable(f), 1) << kx_GetObjectError(f);
        const NURBSRepCurve *rep = kx_GetCurveNURBSRep(f);
        ASSERT_NE(rep, nullptr);
        EXPECT_EQ(rep->nurb.nv, list == kx_DEFAULTOBJECT ? 4 : 6);
        EXPECT_LT(rep->rms, 1e-12);
        const dtest::Rows got = dtest::curveAt(f, ts, 0);
        ASSERT_TRUE(got.ok);
        for (size_t i = 0; i < ts.size(); ++i)
            dtest::expectNear(got.p[i], ref.p[i], 1e-9);
    }
}

TEST_F(Fitted, ATighterToleranceTakesMoreControlPoints) {
    kx_OBJ a = arc();
    kx_OBJ loose = bfit(a, 3, 0, -2), tight = bfit(a, 3, 0, -5);
    ASSERT_EQ(kx_ForceValidTable(loose), 1) << kx_GetObjectError(loose);
    ASSERT_EQ(kx_ForceValidTable(tight), 1) << kx_GetObjectError(tight);
    const int nl = kx_GetCurveNURBSRep(loose)->nurb.nv, nt = kx_GetCurveNURBSRep(tight)->nurb.nv;
    EXPECT_GT(nt, nl);
    // The tight fit stays on the circle of radius 2.
    const dtest::Rows r = dtest::curveAt(tight, dtest::uniform(64), 0);
    ASSERT_TRUE(r.ok);
    for (const dtest::V3 &p : r.p)
        EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-3);
    // Moving the base refits: the cache follows the base.
    kx_OBJ a2 = kx_GetObjectFromName(model, "a2");
    ASSERT_EQ(kx_SetObjectReal(a2, 1, 3.0), 0);
    kx_InvalidateObjectAndDependencies(a2);
    const dtest::Rows moved = dtest::curveAt(tight, {0.5}, 0);
    ASSERT_TRUE(moved.ok);
    EXPECT_GT(moved.p[0].y, 2.5);
}

TEST_F(Fitted, SnakesFitInTheirHostsParameters) {
    kx_OBJ plane = sb.plane(0, 0, 2, 2, 0.0, 4);
    kx_OBJ m1 = build(model, "M1", "AbsMagnet", {plane, 0.1, 0.2});
    kx_OBJ m2 = build(model, "M2", "AbsMagnet", {plane, 0.5, 0.9});
    kx_OBJ m3 = build(model, "M3", "AbsMagnet", {plane, 0.9, 0.3});
    kx_OBJ bs = build(model, "BS", "BSnake", {kx_DEFAULTOBJECT, m1, m2, m3}, {16, 1, 2}, {3});
    kx_OBJ fit = build(model, "FS", "BFitSnake", {kx_DEFAULTOBJECT, -6.0, bs}, {16, 1, 2, 5});
    ASSERT_NE(fit, nullptr);
    s_Array t, r, q;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&r, 1);
    kx_InitializeArray(&q, 1);
    kx_Redim(&t, 1, 0, 10);
    for (int i = 0; i <= 10; ++i)
        kx::A1(&t, i) = i / 10.0;
    kx_Redim(&r, 3, 0, 10, 0, 0, 1, 2);
    kx_Redim(&q, 3, 0, 10, 0, 0, 1, 2);
    kx_OBJ host = nullptr, h2 = nullptr;
    ASSERT_EQ(kx_Snake(fit, &t, 0, 0, &host, &r), 1) << kx_GetObjectError(fit);
    ASSERT_EQ(kx_Snake(bs, &t, 0, 0, &h2, &q), 1);
    EXPECT_EQ(host, plane);
    for (int i = 0; i <= 10; ++i)
        for (int c = 1; c <= 2; ++c)
            EXPECT_NEAR(kx::A3(&r, i, 0, c), kx::A3(&q, i, 0, c), 1e-9);
    // A NUB fit of the snake, evaluated again from its form once made,
    // still names the plane as its host.
    kx_OBJ nub = build(model, "NS", "NUBFitSnake", {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, -6.0, bs}, {16, 1, 2, 5});
    ASSERT_NE(nub, nullptr);
    ASSERT_EQ(kx_ForceValidTable(nub), 1) << kx_GetObjectError(nub);
    host = nullptr;
    ASSERT_EQ(kx_EvalSnakeByType(nub, &t, 0, &host, &r), 1) << kx_GetObjectError(nub);
    EXPECT_EQ(host, plane);
    for (int i = 0; i <= 10; ++i)
        for (int c = 1; c <= 2; ++c)
            EXPECT_NEAR(kx::A3(&r, i, 0, c), kx::A3(&q, i, 0, c), 1e-9);
    kx_Redim(&t, 0);
    kx_Redim(&r, 0);
    kx_Redim(&q, 0);
}

// A trimesh snake's table holds its own rows only: the fit reads no sample
// beyond either end and reproduces a straight snake on a flat mesh.
TEST_F(Fitted, ATrimeshSnakeIsFittedFromItsOwnRows) {
    kx_OBJ mesh = kxtest::ltMesh(model, "TM", kxtest::flatGrid(6, 6, 3.0, 3.0));
    kx_OBJ g0 = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {1});
    kx_OBJ g1 = build(model, "G1", "TMAbsMagnet", {mesh, 0.5, 0.2}, {70});
    kx_OBJ snake = build(model, "TS", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1}, {10, 1, 1, 0}, {2});
    ASSERT_EQ(kx_ForceValidTable(snake), 1) << kx_GetObjectError(snake);
    kx_OBJ fit = bfit(snake, 3, 0, -3);
    ASSERT_EQ(kx_ForceValidTable(fit), 1) << kx_GetObjectError(fit);
    EXPECT_EQ(kx_GetObjectError(fit), 0);
    const auto ts = dtest::uniform(20);
    const dtest::Rows ref = dtest::curveAt(snake, ts, 0), got = dtest::curveAt(fit, ts, 0);
    ASSERT_TRUE(ref.ok && got.ok);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(got.p[i], ref.p[i], 1e-3);
}

TEST_F(Fitted, SurfacesReproduceTheirSplineSpaceAndFitSpheres) {
    // A bicubic patch: its four by four net is found again (a fit of the
    // exact form's size is kept); a sphere octant is fitted.
    kx_OBJ bic = sb.bsurf({{0, 0, 0},
                           {1, 0, 0.2},
                           {2, 0, 0},
                           {3, 0, 0.1},
                           {0, 1, 0.3},
                           {1, 1, 0.8},
                           {2, 1, 0.4},
                           {3, 1, 0},
                           {0, 2, 0},
                           {1, 2, 0.5},
                           {2, 2, 0.9},
                           {3, 2, 0.2},
                           {0, 3, 0.1},
                           {1, 3, 0},
                           {2, 3, 0.3},
                           {3, 3, 0}},
                          4, 3, 3, 8);
    kx_OBJ fb = build(model, "FB", "BFitSurf", {-4.0, bic}, {8, 1, 8, 1, 0, 3, 0, 3, 0});
    ASSERT_EQ(kx_ForceValidTable(fb), 1) << kx_GetObjectError(fb);
    EXPECT_EQ(kx_GetSurfNURBSRep(fb)->nurb.nvu, 4);
    EXPECT_EQ(kx_GetSurfNURBSRep(fb)->nurb.nvv, 4);
    const std::vector<double> g = {0, 0.3, 0.6, 1};
    const auto a = kxtest::surfaceGrid(fb, g, g), b = kxtest::surfaceGrid(bic, g, g);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9);
    kx_OBJ sph = sb.sphereOctant(2.0, 16);
    kx_OBJ fs = build(model, "FSph", "BFitSurf", {-4.0, sph}, {8, 1, 8, 1, 0, 3, 0, 3, 0});
    const auto s = kxtest::surfaceGrid(fs, {0.1, 0.5, 0.9}, {0.1, 0.5, 0.7});
    ASSERT_EQ(s.size(), 27u) << kx_GetObjectError(fs);
    for (size_t i = 0; i < s.size(); i += 3)
        EXPECT_NEAR(std::sqrt(s[i] * s[i] + s[i + 1] * s[i + 1] + s[i + 2] * s[i + 2]), 2.0, 1e-3);
}

// A tight fit of many samples seeks through many control counts and
// reports its trials to the host's progress record. A stop ends the
// evaluation with 611 and no fit in the cache; once the record lets it,
// the same object fits again.
TEST_F(Fitted, LongFitsReportProgressAndStopWhenAsked) {
    kx_OBJ longArc = build(model, "LArc", "Arc",
                           {kx_DEFAULTOBJECT, point(model, "l1", 2, 0, 0), point(model, "l2", 0, 2, 0),
                            point(model, "l3", -2, 0, 0)},
                           {4000, 1, 1});
    kx_OBJ sph = sb.sphereOctant(2.0, 120);
    ASSERT_EQ(kx_ForceValidTable(longArc), 1);
    ASSERT_EQ(kx_ForceValidTable(sph), 1);
    kx_OBJ curve = bfit(longArc, 3, 0, -9);
    kx_OBJ surf = build(model, "FLong", "BFitSurf", {-7.0, sph}, {8, 1, 8, 1, 0, 3, 0, 3, 0});
    // A finished fit is handed to its base, whose cache a later fit would
    // take over: each evaluation below starts from a base evaluated anew.
    struct Case {
        const char *what;
        kx_OBJ fit, base;
        std::function<bool()> cached;
    } cases[] = {
        {"curve", curve, longArc,
         [&] {
             const NURBSRepCurve *r = kx_GetCurveNURBSRep(curve);
             return r && r->valid;
         }},
        {"surface", surf, sph,
         [&] {
             const NURBSRepSurface *r = kx_GetSurfNURBSRep(surf);
             return r && r->valid;
         }},
    };
    kxtest::ProgressStopper stopper;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        stopper.reset();
        ASSERT_EQ(kx_ForceValidTable(c.fit), 1) << kx_GetObjectError(c.fit);
        EXPECT_TRUE(c.cached());
        const int reports = stopper.reports;
        EXPECT_GE(reports, 3);

        kx_InvalidateObjectAndDependencies(c.base);
        stopper.reset(2);
        EXPECT_EQ(kx_ForceValidTable(c.fit), 0);
        EXPECT_EQ(kx_GetObjectError(c.fit), KX_ERR_EVALUATION_STOPPED);
        EXPECT_EQ(stopper.reports, 2);
        EXPECT_FALSE(c.cached());

        stopper.reset();
        kx_ClearObjectError(c.fit);
        kx_InvalidateObjectAndDependencies(c.base);
        EXPECT_EQ(kx_ForceValidTable(c.fit), 1) << kx_GetObjectError(c.fit);
        EXPECT_EQ(stopper.reports, reports);
        EXPECT_TRUE(c.cached());
    }
}

TEST_F(Fitted, ErrorsOfTheTypes) {
    kx_OBJ a = arc();
    kx_OBJ kl = build(model, "KL", "KnotList", {0.5}, {}, {1});
    kx_OBJ sph = sb.sphereOctant(2.0, 16);
    // Degree 3 with six points takes two interior knots.
    kx_OBJ one = build(model, "K1", "KnotList", {0.5}, {}, {1});
    kx_OBJ five = build(model, "K5", "KnotList", {0.2, 0.3, 0.4, 0.5, 0.6}, {}, {5});
    auto nub = [&](const char *name, kx_OBJ list) {
        return build(model, name, "NUBFitCurve", {kx_DEFAULTOBJECT, list, -3.0, a}, {16, 1, 3, 6});
    };
    kx_OBJ plane = sb.plane(0, 0, 1, 1, 0.0, 4);
    kx_OBJ rim = build(model, "Rim", "LineSnake",
                       {kx_DEFAULTOBJECT, build(model, "R1", "AbsMagnet", {plane, 0.1, 0.1}),
                        build(model, "R2", "AbsMagnet", {plane, 0.9, 0.9})},
                       {8, 1});
    kx_OBJ trim = build(model, "Trim", "TrimSurf", {plane, rim}, {4, 1, 4, 1, 0, 0, 0}, {1});
    ASSERT_NE(trim, nullptr);
    struct Case {
        const char *what;
        kx_OBJ object;
        int code;
    } cases[] = {
        {"fewer control points than the order", bfit(a, 3, 3, -3), 214},
        {"a degree of none", bfit(a, 0, 0, -3), 18},
        {"a tolerance the count cannot meet", bfit(a, 3, 4, -9), 216},
        {"a knot list with an automatic count",
         build(model, "NK", "NUBFitCurve", {kx_DEFAULTOBJECT, kl, -3.0, a}, {16, 1, 3, 0}), 179},
        {"a knot list of too few knots", nub("N130", one), 130},
        {"a knot list of too many knots", nub("N131", five), 131},
        {"a trimmed base surface",
         build(model, "S233", "BFitSurf", {-3.0, trim}, {8, 1, 8, 1, 0, 3, 0, 3, 0}), 233},
        {"too few u points", build(model, "S208", "BFitSurf", {-3.0, sph}, {8, 1, 8, 1, 0, 3, 2, 3, 0}), 208},
        {"too few v points", build(model, "S209", "BFitSurf", {-3.0, sph}, {8, 1, 8, 1, 0, 3, 0, 3, 3}), 209},
        {"a point as the base", bfit(point(model, "PB", 1, 2, 3), 3, 0, -3), 249},
        {"a surface tolerance not met",
         build(model, "S210", "BFitSurf", {-9.0, sph}, {8, 1, 8, 1, 0, 1, 2, 1, 2}), 210},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.object, nullptr) << c.what;
        EXPECT_EQ(kx_ForceValidTable(c.object), 0) << c.what;
        EXPECT_EQ(kx_GetObjectError(c.object), c.code) << c.what;
    }
    // The evaluators refuse objects of other types and mark nothing on them.
    s_Array t, uv, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&uv, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 1, 2);
    kx::A1(&t, 1) = 0.25;
    kx::A1(&t, 2) = 0.75;
    kx_Redim(&uv, 1, 1, 2);
    kx::A1(&uv, 1) = 0.5;
    kx::A1(&uv, 2) = 0.5;
    kx_Redim(&out, 3, 1, 2, 0, 0, 1, 3);
    kx_OBJ host = nullptr;
    EXPECT_EQ(kx_EvalBFitCurve(a, &t, 0, &host, &out), 0);
    EXPECT_EQ(kx_GetObjectError(a), 0);
    kx_Redim(&out, 3, 1, 2, 1, 2, 1, 3);
    EXPECT_EQ(kx_EvalBFitSurf(plane, &t, &uv, &out), 0);
    EXPECT_EQ(kx_GetObjectError(plane), 0);
    kx_Redim(&t, 0);
    kx_Redim(&uv, 0);
    kx_Redim(&out, 0);
}

} // namespace

namespace {

// A fit may take over the form its base holds when that form is already
// good enough, but only a form it could have made itself: with a knot list
// of its own in a direction, the form's knots there must be the list's.
// Here the base is itself a uniform five by five fit, whose distance from
// its own base would pass the second fit's tolerance test; the second fit,
// with a list in u, must still fit on the list's knots, and freezing it into
// curves along v (which needs uniform knots along u) is refused.
TEST_F(Fitted, AFitWithItsOwnKnotListTakesNoFormOnOtherKnots) {
    const char *const lines[] = {"AbsPoint a 12 1 / 0 0 0 ;",
                                 "AbsPoint b 12 1 / 3 0 1 ;",
                                 "AbsPoint c 12 1 / 5 0 -1 ;",
                                 "AbsPoint d 12 1 / 7 0 2 ;",
                                 "AbsPoint e 12 1 / 9 0 0 ;",
                                 "AbsPoint f 12 1 / 10 0 1 ;",
                                 "AbsPoint g 12 1 / 12 0 0 ;",
                                 "BCurve k 10 1 8x2 / * 3 { a b c d e f g } ;",
                                 "AbsPoint p 12 1 / 0 5 0 ;",
                                 "AbsPoint q 12 1 / 12 5 0 ;",
                                 "Line m 10 1 8x2 / * p q ;",
                                 "RuledSurf r 6 1 16x2 16x2 0 / * k m ;",
                                 "KnotList kn / { 0 0.2 1 } ;",
                                 "BFitSurf fb 1 1 16x2 16x2 0 / 3 5 3 5 0. r ;",
                                 "NUBFitSurf nv 1 1 8x2 8x2 0 / 3 kn 5 3 *UNIFORM 5 -3. fb ;"};
    for (const char *line : lines) {
        SDAH unresolved{0, nullptr};
        ASSERT_NE(kx_CreateObjectFromSyntax(model, line, &unresolved), nullptr) << line;
        kx_RedimSDAH(&unresolved, 0);
    }
    kx_OBJ fb = kx_GetObjectFromName(model, "fb"), nv = kx_GetObjectFromName(model, "nv");
    ASSERT_EQ(kx_ForceValidTable(fb), 1) << kx_GetObjectError(fb);
    const NURBSRepSurface *uniformRep = kx_GetSurfNURBSRep(fb);
    ASSERT_EQ(uniformRep->exact, 0);
    ASSERT_EQ(uniformRep->nurb.nvu, 5);
    ASSERT_EQ(uniformRep->nurb.nvv, 5);
    const double dev = std::hypot(uniformRep->rmsNormal, uniformRep->rmsTangential);
    ASSERT_GT(dev, 0.0);
    ASSERT_EQ(kx_SetObjectReal(nv, 0, std::log10(1.5 * dev)), 0);
    ASSERT_EQ(kx_ForceValidTable(nv), 1) << kx_GetObjectError(nv);
    // The list's vector: order 4, five control points, one interior knot
    // at 0.2.
    const std::vector<double> chosen = {0, 0, 0, 0, 0.2, 1, 1, 1, 1};
    const NURBSurface &s = kx_GetSurfNURBSRep(nv)->nurb;
    ASSERT_EQ(s.nvu, 5);
    ASSERT_EQ(kx_UBound(&s.uKnots, 1) - kx_LBound(&s.uKnots, 1) + 1, int(chosen.size()));
    for (size_t i = 0; i < chosen.size(); ++i)
        EXPECT_NEAR(kx::A1(&s.uKnots, kx_LBound(&s.uKnots, 1) + int(i)), chosen[i], 1e-9) << "knot " << i;
    EXPECT_TRUE(kx_AreKnotsUniform(s.vOrder, s.nvv, 1, 1e-6, &s.vKnots));
    SDAS records{0, nullptr};
    EXPECT_EQ(kx_FreezeBFitSurf(nv, 2, "V", 1, 1, 14, 11, 10, 0, 1e-4, &records), 5);
    EXPECT_EQ(kx_FreezeBFitSurf(nv, 1, "W", 1, 1, 14, 11, 10, 0, 1e-4, &records), 0);
    EXPECT_GT(records.count, 0);
    kx_RedimSDAS(&records, 0);
}

} // namespace

namespace {

// A Log-tolerance left at 0 gives a tolerance relative to the base curve's
// size: the same shape at ten and a thousand times the size fits as it does
// at its own (not within 1 model unit, which a large shape cannot meet
// with the count the table allows), and its cache names the tolerance.
TEST_F(Fitted, ALogToleranceOfZeroScalesWithTheCurve) {
    for (double k : {1.0, 10.0, 1000.0}) {
        restart(nullptr);
        sb.model = model;
        kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 3 * k, 0.4 * k, 0.2 * k),
               c = point(model, "c", 3.6 * k, 2.5 * k, 0.9 * k);
        kx_OBJ la = build(model, "la", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
        kx_OBJ lb = build(model, "lb", "Line", {kx_DEFAULTOBJECT, b, c}, {8, 1});
        kx_OBJ pc = build(model, "pc", "PolyCurve", {kx_DEFAULTOBJECT, la, 0.5, lb, 1.0}, {16, 1}, {2});
        kx_OBJ f = bfit(pc, 3, 0, 0.0);
        ASSERT_EQ(kx_ForceValidTable(f), 1) << k << ": " << kx_GetObjectError(f);
        const NURBSRepCurve *rep = kx_GetCurveNURBSRep(f);
        ASSERT_NE(rep, nullptr);
        EXPECT_NEAR(rep->tolerance, 1e-2 * kx_GetObjectSize(pc), 1e-12 * k) << k;
        EXPECT_LE(rep->rms, rep->tolerance) << k;
    }
}

} // namespace
