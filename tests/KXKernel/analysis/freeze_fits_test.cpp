// Freezing fitted curves: the records made, and the plain curve they build
// tracing the fitted one.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/shaping.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

// Owns the list of record strings that a freeze call fills, and releases it when the test ends,
// early ASSERT returns included. Pass it by reference, as expectSameCurve does: a member-wise copy
// would hold the same pointer, and both destructors would resize it.
struct Records {
    SDAS s{0, nullptr};
    ~Records() { kx_RedimSDAS(&s, 0); }
    // Copies each record into a std::string, so the result stays usable after s is refilled or
    // released.
    std::vector<std::string> v() const {
        std::vector<std::string> out;
        for (int i = 0; i < s.count; ++i)
            out.emplace_back(kx_GetAtSDASPtr(&s, i));
        return out;
    }
};

class Freeze : public kxtest::KernelTest {
protected:
    // A cubic on four control points, so a single span without inner knots. The end points c1 and
    // c4 matter later: the first test expects a fit's end control points to be matched to them by
    // position.
    kx_OBJ base() {
        return build(model, "Cub", "BCurve",
                     {kx_DEFAULTOBJECT, point(model, "c1", 0, 0, 0), point(model, "c2", 1, 2, 0),
                      point(model, "c3", 3, -1, 1), point(model, "c4", 4, 1, 2)},
                     {16, 1, 3}, {4});
    }
    // The frozen objects are made and the last must trace the fitted curve.
    void expectSameCurve(Records &r, kx_OBJ fitted) {
        // Adding the records puts their names in the model, which the first test relies on when it
        // expects the next freeze under the same root to be refused.
        SDAH made{0, nullptr};
        EXPECT_EQ(kx_AddObjectsToModel(model, &r.s, &made), 0);
        // A failed ASSERT returns only from this helper; the calling test runs on.
        ASSERT_EQ(made.count, r.s.count);
        // The curve's record comes last because it refers to the points before it by name. Its
        // handle is read before the list that holds it is resized to nothing.
        kx_OBJ frozen = made.data[made.count - 1];
        kx_RedimSDAH(&made, 0);
        ASSERT_NE(frozen, nullptr);
        for (double t = 0; t <= 1.0; t += 1.0 / 48) {
            double a[3], b[3];
            ASSERT_TRUE(kx_CurvePt(fitted, t, a));
            ASSERT_TRUE(kx_CurvePt(frozen, t, b));
            // The frozen curve is rebuilt from decimal text, so it can match the fit only to the
            // rounding of its records, not to machine precision.
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(a[j], b[j], 2e-6) << "t " << t;
        }
    }
};

TEST_F(Freeze, UniformFitBecomesABCurveOverNewPoints) {
    kx_OBJ fit = build(model, "F", "BFitCurve", {kx_DEFAULTOBJECT, -6.0, base()}, {16, 1, 3, 6});
    ASSERT_NE(fit, nullptr);
    // Sets the decimals written for point coordinates: with 8, zero appears as 0.00000000 in the
    // first record below.
    kx_SetModelPlaces(model, 8);
    Records r;
    ASSERT_EQ(kx_FreezeBFitCurve(fit, "C", 1, 0, 14, 11, 0, 1e-6, &r.s), 0);
    const auto v = r.v();
    // Six control points and the curve.
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(v[0].rfind("AbsPoint C1 14 1 L:0 / 0.00000000 0.00000000 0.00000000 ;", 0), 0u) << v[0];
    EXPECT_EQ(v[6], "BCurve C 11 5 8x4 L:0 / * 3 { C1 C2 C3 C4 C5 C6 } ;");
    expectSameCurve(r, fit);

    // The names are taken now; a point at the first control point is reused.
    Records again;
    // Refused with 3 because expectSameCurve has just created C and C1 to C6; without that call
    // the names would still be free.
    EXPECT_EQ(kx_FreezeBFitCurve(fit, "C", 1, 0, 14, 11, 0, 1e-6, &again.s), 3);
    // Here the 1 in fourth place turns on the reuse of existing points, and the layer of -1 leaves
    // the L: field out of the record. The ends come back as c1 and c4, not C1 and C6, because the
    // base's points were made first.
    ASSERT_EQ(kx_FreezeBFitCurve(fit, "D", 0, 1, 14, 11, -1, 1e-6, &again.s), 0);
    const auto w = again.v();
    ASSERT_EQ(w.size(), 1u) << "every control point is at an existing point";
    EXPECT_EQ(w[0], "BCurve D 11 5 8x4 / * 3 { c1 C2 C3 C4 C5 c4 } ;")
        << "the first point found at each place";
}

TEST_F(Freeze, NonUniformFitRefersToItsKnotList) {
    // Four knots bound three spans, and a cubic with simple inner knots then has 3 + 3 = 6 control
    // points. The list already has a name, so the freeze adds no KnotList record: 6 points + 1
    // curve = 7.
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 0.2, 0.7, 1.0}, {}, {4});
    kx_OBJ fit = build(model, "N", "NUBFitCurve", {kx_DEFAULTOBJECT, kl, -3.0, base()}, {16, 1, 3, 6});
    ASSERT_NE(fit, nullptr);
    // Forcing the table first makes a fit that cannot be computed stop here with its own error
    // text, instead of showing up later as a wrong record.
    ASSERT_EQ(kx_ForceValidTable(fit), 1) << kx_GetObjectError(fit);
    Records r;
    ASSERT_EQ(kx_FreezeBFitCurve(fit, "C", 0, 0, 14, 11, 0, 1e-6, &r.s), 0);
    const auto v = r.v();
    ASSERT_EQ(v.size(), 7u);
    // Numbering starts at the third argument, 0 here, so the points run from C0.
    EXPECT_EQ(v[0].rfind("AbsPoint C0 14 1 L:0 / ", 0), 0u) << v[0];
    EXPECT_EQ(v[6].rfind("NURBCurve C 11 5 8x4 L:0 / * 3 KL { C0 1.000000 C1 1.000000 ", 0), 0u) << v[6];
    expectSameCurve(r, fit);
}

// A NUBFitCurve left to place its own knots (default knot list) needs a
// knot list of its own: the points, then KnotList C7 with the knots from
// the last start knot to the first end knot (count - order + 2 = 4 values),
// then the NURBCurve referring to C7.
TEST_F(Freeze, NonUniformFitWithoutKnotListGetsOne) {
    std::vector<kxtest::Arg> args{kxtest::Arg(kx_DEFAULTOBJECT)};
    // The gaps in x grow from 0.1 to 1.5, so the data are far from evenly spaced. The knots chosen
    // for them are checked below only for their ends and their order, not for exact values.
    const double xs[6] = {0, 0.1, 0.3, 1.0, 2.5, 4.0};
    for (int i = 0; i < 6; ++i)
        args.emplace_back(point(model, ("q" + std::to_string(i)).c_str(), xs[i], std::exp(xs[i]) / 10, 0.2 * xs[i] * xs[i]));
    kx_OBJ data = build(model, "CC", "CCurve", args, {24, 2, 3}, {6});
    kx_OBJ fit = build(model, "N", "NUBFitCurve", {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, -3.0, data}, {16, 1, 3, 0});
    ASSERT_NE(fit, nullptr);
    ASSERT_EQ(kx_ForceValidTable(fit), 1) << kx_GetObjectError(fit);
    kx_SetModelPlaces(model, 9);
    Records r;
    ASSERT_EQ(kx_FreezeBFitCurve(fit, "C", 1, 0, 14, 11, 0, 1e-6, &r.s), 0);
    const auto v = r.v();
    // Six points, the knot list and the curve. The list takes the number after the last point, and
    // must precede the curve that names it.
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[5].rfind("AbsPoint C6 ", 0), 0u) << v[5];
    ASSERT_EQ(v[6].rfind("KnotList C7 L:0 / {  0.000000 ", 0), 0u) << v[6];
    // Reading starts after the brace and ends by itself at the closing one, where extracting a
    // double fails.
    std::istringstream knots(v[6].substr(v[6].find('{') + 1));
    std::vector<double> k;
    for (double x; knots >> x;) k.push_back(x);
    ASSERT_EQ(k.size(), 4u) << v[6];
    EXPECT_EQ(k[3], 1.0);
    EXPECT_GT(k[1], 0.0);
    EXPECT_LT(k[1], k[2]);
    EXPECT_LT(k[2], 1.0);
    EXPECT_EQ(v[7].rfind("NURBCurve C 11 5 8x4 L:0 / * 3 C7 { C1 1.000000 C2 1.000000 ", 0), 0u) << v[7];
    // Created, it traces the fit up to the six decimals of its knots.
    SDAH made{0, nullptr};
    // This repeats the steps of expectSameCurve rather than calling it, because the rounded knots
    // need a wider tolerance than the helper's 2e-6.
    EXPECT_EQ(kx_AddObjectsToModel(model, &r.s, &made), 0);
    ASSERT_EQ(made.count, 8);
    kx_OBJ frozen = made.data[7];
    kx_RedimSDAH(&made, 0);
    for (double t = 0; t <= 1.0; t += 1.0 / 48) {
        double a[3], b[3];
        ASSERT_TRUE(kx_CurvePt(fit, t, a));
        ASSERT_TRUE(kx_CurvePt(frozen, t, b));
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[j], b[j], 1e-5) << "t " << t;
    }
}

TEST_F(Freeze, CFreezeSamplesAtGrevilleAbscissae) {
    kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 6, 0, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    kx_SetModelPlaces(model, 4);
    Records r;
    // Five samples for a cubic give the knots 0 0 0 0 0.5 1 1 1 1. The averages of three
    // successive inner knots are 0, 1/6, 1/2, 5/6 and 1, which on a line of length 6 fall at x =
    // 0, 1, 3, 5 and 6. Names follow the sample number, so the reused ends leave S1 and S5 out.
    ASSERT_EQ(kx_CFreezeCurve(line, "S", 0, 1e-6, 5, &r.s), 0);
    EXPECT_EQ(r.v(), (std::vector<std::string>{"AbsPoint S2 14 1 L:0 / 1.0000 0.0000 0.0000 ;",
                                               "AbsPoint S3 14 1 L:0 / 3.0000 0.0000 0.0000 ;",
                                               "AbsPoint S4 14 1 L:0 / 5.0000 0.0000 0.0000 ;",
                                               "CCurve S 10 1 8x4 L:0 / * 3 { a S2 S3 S4 b } ;"}))
        << "the line's end points are reused";
    // Two samples are too few and give 4.
    EXPECT_EQ(kx_CFreezeCurve(line, "S", 0, 1e-6, 2, &r.s), 4);
    // Three samples are enough (0, 0.5, 1); a name of the set in use refuses.
    ASSERT_EQ(kx_CFreezeCurve(line, "U", 0, 1e-6, 3, &r.s), 0);
    EXPECT_EQ(r.v().back(), "CCurve U 10 1 8x4 L:0 / * 3 { a U2 b } ;");
    // Three samples need one new point, numbered 2. V itself is free, but this V2 is enough to
    // refuse the whole freeze.
    point(model, "V2", 9, 9, 9);
    EXPECT_EQ(kx_CFreezeCurve(line, "V", 0, 1e-6, 3, &r.s), 3);
    // A point is not a curve, which gives 1. The name S is not the cause: its records were only
    // listed, not added to the model.
    EXPECT_EQ(kx_CFreezeCurve(a, "S", 0, 1e-6, 5, &r.s), 1);

    // A straight snake from the magnet at (0.1, 0.2) to the one at (0.9, 0.6):
    // new magnets (colour 12) at the inner samples, a CSnake (colour 14).
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(0, 0, 6, 6, 0);
    kx_OBJ m1 = build(model, "M1", "AbsMagnet", {plane, 0.1, 0.2}),
           m2 = build(model, "M2", "AbsMagnet", {plane, 0.9, 0.6});
    kx_OBJ sn = build(model, "SN", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    ASSERT_TRUE(m1 && m2 && sn);
    // The same abscissae now act on the magnets' parameters: at 1/6, u = 0.1 + 0.8/6 = 0.233333
    // and v = 0.2 + 0.4/6 = 0.266667. They keep six decimals although the model is set to 4. The
    // exact comparison below also shows that a successful call replaces what r held before.
    ASSERT_EQ(kx_CFreezeCurve(sn, "T", 0, 1e-6, 5, &r.s), 0);
    const std::string host = kx_GetObjectName(plane);
    EXPECT_EQ(r.v(), (std::vector<std::string>{"AbsMagnet T2 12 1 L:0 / " + host + " 0.233333 0.266667 ;",
                                               "AbsMagnet T3 12 1 L:0 / " + host + " 0.500000 0.400000 ;",
                                               "AbsMagnet T4 12 1 L:0 / " + host + " 0.766667 0.533333 ;",
                                               "CSnake T 14 1 8x4 L:0 / * 3 { M1 T2 T3 T4 M2 } ;"}));
}

// NUBFitSurfs with their own knot list in one direction and uniform knots
// in the other: a loft of curves along u needs uniform v knots (else 4),
// one along v uniform u knots (else 5); the single surface names both knot
// lists and carries a weight after every point.
TEST_F(Freeze, NonUniformFittedSurfaceNeedsUniformKnotsAcrossItsLoft) {
    // Order matters, since each record may name only objects made by earlier ones. The two fits
    // differ just in which direction takes kn and which is uniform.
    const char *const lines[] = {"AbsPoint a 12 1 / 0 0 0 ;", "AbsPoint b 12 1 / 3 0 1 ;", "AbsPoint c 12 1 / 5 0 -1 ;",
                                 "AbsPoint d 12 1 / 7 0 2 ;", "AbsPoint e 12 1 / 9 0 0 ;", "AbsPoint f 12 1 / 10 0 1 ;",
                                 "AbsPoint g 12 1 / 12 0 0 ;", "BCurve k 10 1 8x2 / * 3 { a b c d e f g } ;",
                                 "AbsPoint p 12 1 / 0 5 0 ;", "AbsPoint q 12 1 / 12 5 0 ;", "Line m 10 1 8x2 / * p q ;",
                                 "RuledSurf r 6 1 16x2 16x2 0 / * k m ;", "KnotList kn / { 0 0.2 1 } ;",
                                 "NUBFitSurf nu 1 1 8x2 8x2 0 / 3 kn 5 3 *UNIFORM 5 2. r ;",
                                 "NUBFitSurf nv 1 1 8x2 8x2 0 / 3 *UNIFORM 5 3 kn 5 2. r ;"};
    for (const char *line : lines) ASSERT_NE(kx_CreateObjectFromSyntax(model, line, nullptr), nullptr) << line;
    kx_OBJ nu = kx_GetObjectFromName(model, "nu"), nv = kx_GetObjectFromName(model, "nv");
    ASSERT_EQ(kx_ForceValidTable(nu), 1) << kx_GetObjectError(nu);
    ASSERT_EQ(kx_ForceValidTable(nv), 1) << kx_GetObjectError(nv);
    struct Case {
        kx_OBJ fit;
        int mode, rc;
    } cases[] = {{nu, 1, 0}, {nu, 2, 5}, {nv, 1, 4}, {nv, 2, 0}};
    for (const Case &c : cases) {
        // A fresh list for each case, and nothing is added to the model, so the root S stays free
        // for all four.
        Records r;
        EXPECT_EQ(kx_FreezeBFitSurf(c.fit, c.mode, "S", 1, 0, 14, 11, 2, 0, 1e-6, &r.s), c.rc)
            << kx_GetObjectName(c.fit) << " mode " << c.mode;
    }
    kx_SetModelPlaces(model, 9);
    Records r;
    ASSERT_EQ(kx_FreezeBFitSurf(nu, 0, "U", 1, 0, 14, 11, 2, 0, 1e-6, &r.s), 0);
    const auto v = r.v();
    // The three knots of kn bound two spans, so a cubic has 2 + 3 = 5 control points in u; with 5
    // in v that makes 25 points and the surface.
    ASSERT_EQ(v.size(), 26u);
    EXPECT_EQ(v[25].rfind("NURBSurf U 2 19 4x8 4x8 1 L:0 / 3 3 kn *UNIFORM 5\n { U1_1 1.000000 U2_1 1.000000 ", 0), 0u)
        << v[25];
    SDAH made{0, nullptr};
    EXPECT_EQ(kx_AddObjectsToModel(model, &r.s, &made), 0);
    ASSERT_EQ(made.count, 26);
    kx_OBJ frozen = made.data[25];
    kx_RedimSDAH(&made, 0);
    // The u values lie on both sides of the inner knot at 0.2, so a frozen surface with its knots
    // misplaced would show.
    for (double u : {0.0, 0.13, 0.5, 0.77, 1.0})
        for (double w : {0.0, 0.31, 1.0}) {
            const double uv[2] = {u, w};
            double a[3], b[3];
            ASSERT_TRUE(kx_SurfacePt(nu, uv, a));
            ASSERT_TRUE(kx_SurfacePt(frozen, uv, b));
            // Nine decimals put each coordinate within 5e-10, and a surface point is a weighted
            // mean of control points, so 1e-8 leaves room.
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[j], b[j], 1e-8);
        }
}

TEST_F(Freeze, LongNameListsAreWhole) {
    // More names than any fixed line buffer would hold.
    kx_OBJ a = point(model, "a", 0, 0, 0), b = point(model, "b", 6, 1, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    Records r;
    // The ends are a and b, so the new names run from LONGROOTNAME2 to LONGROOTNAME1499. At 14
    // characters or more each, with the space, they take over 20000 characters in the curve's
    // record.
    ASSERT_EQ(kx_CFreezeCurve(line, "LONGROOTNAME", -1, 0.0, 1500, &r.s), 0);
    ASSERT_EQ(r.s.count, 1499) << "1498 new points between the line's ends, and the curve";
    const std::string last = kx_GetAtSDASPtr(&r.s, 1498);
    EXPECT_GT(last.size(), 8192u);
    EXPECT_EQ(last.rfind("CCurve LONGROOTNAME 10 1 8x4 / * 3 { a LONGROOTNAME2 ", 0), 0u);
    // The tail is checked as well as the length, because a record cut short could still exceed
    // 8192 characters.
    EXPECT_NE(last.find(" LONGROOTNAME1499 b } ;"), std::string::npos);
}

TEST_F(Freeze, FittedSurfaceBecomesABSurfOrALoft) {
    kxtest::SurfaceBuilder sb(model);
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
    kx_OBJ fit = build(model, "FB", "BFitSurf", {-4.0, bic}, {8, 1, 8, 1, 0, 3, 0, 3, 0});
    ASSERT_EQ(kx_ForceValidTable(fit), 1) << kx_GetObjectError(fit);

    Records loft;
    ASSERT_EQ(kx_FreezeBFitSurf(fit, 1, "T", 1, 0, 14, 11, 2, 0, 1e-6, &loft.s), 0);
    const auto l = loft.v();
    // Each of the four curves directly follows its own four points, so T1 is record 4 and the loft
    // is record 4 x 5 = 20.
    ASSERT_EQ(l.size(), 16u + 4u + 1u);
    EXPECT_EQ(l[0].rfind("AbsPoint T1_1 14 1 L:0 / ", 0), 0u) << l[0];
    EXPECT_EQ(l[4], "BCurve T1 11 5 8x4 L:0 / * 3 { T1_1 T2_1 T3_1 T4_1  } ;");
    EXPECT_EQ(l[20], "BLoftSurf T 2 3 4x8 4x8 0 L:0 / * 3 { T1 T2 T3 T4  } ;");

    Records r;
    ASSERT_EQ(kx_FreezeBFitSurf(fit, 0, "S", 1, 0, 14, 11, 2, 0, 1e-6, &r.s), 0);
    const auto v = r.v();
    ASSERT_EQ(v.size(), 17u);
    EXPECT_EQ(v[1].rfind("AbsPoint S2_1 14 1 L:0 / ", 0), 0u) << "u index first, rows in v";
    EXPECT_EQ(v[16].rfind("BSurf S 2 19 4x8 4x8 1 L:0 / 3 3 4\n { S1_1 S2_1 S3_1 S4_1 \n  S1_2 ", 0), 0u)
        << v[16];
    SDAH made{0, nullptr};
    // Only the single surface is added to the model; the loft's records are checked as text. This
    // step is also what makes the repeated freeze under S fail with 3 below.
    EXPECT_EQ(kx_AddObjectsToModel(model, &r.s, &made), 0);
    kx_OBJ frozen = made.data[made.count - 1];
    kx_RedimSDAH(&made, 0);
    ASSERT_NE(frozen, nullptr);
    for (double u : {0.0, 0.3, 0.7, 1.0})
        for (double w : {0.0, 0.45, 1.0}) {
            const double uv[2] = {u, w};
            double a[3], b[3];
            ASSERT_TRUE(kx_SurfacePt(fit, uv, a));
            ASSERT_TRUE(kx_SurfacePt(frozen, uv, b));
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(a[j], b[j], 1e-6);
        }
    EXPECT_EQ(kx_FreezeBFitSurf(fit, 0, "S", 1, 0, 14, 11, 2, 0, 1e-6, &r.s), 3) << "the names are taken now";
    // A plain BSurf is not a fitted surface, so it gives 1 even though the root Z is unused.
    EXPECT_EQ(kx_FreezeBFitSurf(bic, 0, "Z", 1, 0, 14, 11, 2, 0, 1e-6, &r.s), 1);
}

} // namespace

namespace {

// A NUBFitCurve given the knots of its base, a cubic BCurve of six points
// (knots at 1/3 and 2/3), is that BCurve: its points answer as the base's
// do everywhere, near the knots too, where a table interpolated across
// them is up to 9e-4 off. Its frozen NURBCurve answers the same.
TEST_F(Freeze, FitWhoseFormIsItsBaseAnswersAsTheBase) {
    kx_OBJ b6 = build(model, "B6", "BCurve",
                      {kx_DEFAULTOBJECT, point(model, "d1", 0, 0, 0), point(model, "d2", 1, 2, 0),
                       point(model, "d3", 3, -1, 1), point(model, "d4", 4, 1, 2), point(model, "d5", 6, 3, 0),
                       point(model, "d6", 7, 0, 1)},
                      {16, 1, 3}, {6});
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 1.0 / 3, 2.0 / 3, 1.0}, {}, {4});
    kx_OBJ fit = build(model, "N", "NUBFitCurve", {kx_DEFAULTOBJECT, kl, -3.0, b6}, {16, 1, 3, 6});
    ASSERT_EQ(kx_ForceValidTable(fit), 1) << kx_GetObjectError(fit);
    double worst = 0, at = 0;
    // With 600 steps, i = 200 and i = 400 fall exactly on the knots 1/3 and 2/3, and their
    // neighbours lie 1/600 to either side.
    for (int i = 0; i <= 600; ++i) {
        const double t = i / 600.0;
        double a[3], b[3];
        ASSERT_TRUE(kx_CurvePt(fit, t, a));
        ASSERT_TRUE(kx_CurvePt(b6, t, b));
        // Keeps the largest deviation and its parameter, so a failure gives one message saying
        // where the curves part most.
        for (int j = 0; j < 3; ++j)
            if (std::fabs(a[j] - b[j]) > worst) {
                worst = std::fabs(a[j] - b[j]);
                at = t;
            }
    }
    EXPECT_LT(worst, 1e-12) << "at t = " << at;
    Records r;
    ASSERT_EQ(kx_FreezeBFitCurve(fit, "C", 0, 0, 14, 11, 0, 1e-6, &r.s), 0);
    // The direct comparison above holds to 1e-12, but the frozen curve passes through decimal
    // records and is held to the helper's looser bound.
    expectSameCurve(r, fit);
}

} // namespace
