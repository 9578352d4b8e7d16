// Ruled and lofted surfaces: a ruled surface between two lines is the
// bilinear patch; lofts through semicircles of one radius lie on the
// cylinder; BLoftSurf of order 2 is the ruled polygon; master reversal;
// the relabel; XLoftSurf's natural end conditions; the error codes.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "derived/surface_derived_fixture.h"
#include "kxkernel/kxkernel.h"

namespace {

using dtest::V3;
using kxtest::build;
using sdtest::Grid;
using sdtest::gridWith;

class LoftTest : public sdtest::SurfaceDerivedTest {
protected:
    // A semicircle of radius R at height z, from +x through +y to -x.
    kx_OBJ semicircle(double R, double z) { return arc({R, 0, z}, {0, R, z}, {-R, 0, z}); }
    kx_OBJ loft(const char *type, const std::vector<kx_OBJ> &masters, int T,
                kx_OBJ relabel = kx_DEFAULTOBJECT) {
        std::vector<kxtest::Arg> args = {relabel};
        for (kx_OBJ m : masters)
            args.emplace_back(m);
        return surface(type, args, {T}, {int32_t(masters.size())});
    }
    void TearDown() override {
        kx_SetMCReversal(0);
        SurfaceDerivedTest::TearDown();
    }
};

TEST_F(LoftTest, RuledSurfaceBetweenTwoLinesIsTheBilinearPatch) {
    const V3 a{0, 0, 0}, b{4, 0, 1}, c{0, 3, 2}, d{5, 4, -1};
    kx_OBJ s = surface("RuledSurf", {kx_DEFAULTOBJECT, line(a, b), line(c, d)});
    ASSERT_NE(s, nullptr);
    const auto us = dtest::uniform(6, -0.2, 1.2), vs = dtest::uniform(5, -0.1, 1.1);
    const Grid g = gridWith(kx_EvalLoftSurf, s, us, vs);
    ASSERT_TRUE(g.ok);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const double u = us[i], v = vs[j];
            const V3 want = (1 - v) * ((1 - u) * a + u * b) + v * ((1 - u) * c + u * d);
            dtest::expectNear(g.at(i, j), want, 1e-12);
        }
    // The table seen through the dispatcher agrees at the nodes.
    ASSERT_EQ(dtest::tableError(s), 0);
    const Grid t = sdtest::dispatched(s, {0, 0.25, 1}, {0, 0.5, 1});
    ASSERT_TRUE(t.ok);
    dtest::expectNear(t.at(1, 1), 0.5 * (0.75 * a + 0.25 * b) + 0.5 * (0.75 * c + 0.25 * d), 1e-9);
}

TEST_F(LoftTest, LoftsThroughSemicirclesOfOneRadiusLieOnTheCylinder) {
    const double R = 2;
    std::vector<kx_OBJ> masters = {semicircle(R, 0), semicircle(R, 1), semicircle(R, 3)};
    const auto us = dtest::uniform(8), vs = dtest::uniform(6);
    struct Case {
        const char *type;
        int T;
        bool throughMiddle;
    } cases[] = {{"BLoftSurf", 1, true},
                 {"BLoftSurf", 2, false},
                 {"CLoftSurf", 3, true},
                 {"CLoftSurf", 2, true},
                 {"XLoftSurf", 3, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.T));
        kx_OBJ s;
        if (std::string(c.type) == "XLoftSurf") {
            std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                                             kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
            for (kx_OBJ m : masters)
                args.emplace_back(m);
            s = surface("XLoftSurf", args, {c.T, 0}, {3});
        } else {
            s = loft(c.type, masters, c.T);
        }
        ASSERT_NE(s, nullptr);
        const Grid g = gridWith(kx_EvalLoftSurf, s, us, vs);
        ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
        for (size_t i = 0; i < us.size(); ++i)
            for (size_t j = 0; j < vs.size(); ++j)
                EXPECT_NEAR(std::hypot(g.at(i, j).x, g.at(i, j).y), R, 1e-9);
        // The first and last masters at v = 0 and 1; the middle one where the
        // spline interpolates (at the chord-length parameter 1/3 along z).
        for (size_t i = 0; i < us.size(); ++i) {
            EXPECT_NEAR(g.at(i, 0).z, 0, 1e-12);
            EXPECT_NEAR(g.at(i, vs.size() - 1).z, 3, 1e-12);
        }
        if (c.throughMiddle && std::string(c.type) != "BLoftSurf") {
            const Grid m = gridWith(kx_EvalLoftSurf, s, {0.5}, {1.0 / 3});
            ASSERT_TRUE(m.ok);
            dtest::expectNear(m.at(0, 0), {0, R, 1}, 1e-9);
        }
    }
}

// A ruled surface between two half circles, the upper one (radius 2, at
// z = 1) drawn the other way, on a u list that is not symmetric about 1/2:
// as drawn it is ((1 - 3v) cos pi u, (1 + v) sin pi u, v); with the reversal
// switch on the upper arc is read at 1 - u and the surface is the cone
// ((1 + v) cos pi u, (1 + v) sin pi u, v).
TEST_F(LoftTest, RuledSurfaceBetweenTwoArcs) {
    const std::vector<double> us = {0.1, 0.35, 0.9}, vs = {0, 0.3, 1, 1.2};
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        kx_SetMCReversal(on);
        kx_OBJ s = surface("RuledSurf", {kx_DEFAULTOBJECT, arc({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}),
                                         arc({-2, 0, 1}, {0, 2, 1}, {2, 0, 1})});
        const Grid g = gridWith(kx_EvalLoftSurf, s, us, vs);
        ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
        for (size_t i = 0; i < us.size(); ++i)
            for (size_t j = 0; j < vs.size(); ++j) {
                const double c = std::cos(M_PI * us[i]), sn = std::sin(M_PI * us[i]), v = vs[j];
                dtest::expectNear(g.at(i, j), {(on ? 1 + v : 1 - 3 * v) * c, (1 + v) * sn, v}, 1e-12);
            }
    }
}

// Three vertical masters on the circle of radius 2 about (1, 1), at 0, 30
// and 120 degrees: the arc through them runs at constant angular speed from
// the first to the last, so v sits at 120 v degrees (not at 30 for v = 1/2).
TEST_F(LoftTest, ArcLoftRunsAtConstantAngleFromFirstToLast) {
    auto at = [&](double deg) {
        const double a = deg * M_PI / 180;
        const V3 p{1 + 2 * std::cos(a), 1 + 2 * std::sin(a), 0};
        return line(p, p + V3{0, 0, 2});
    };
    kx_OBJ s = surface("ALoftSurf", {kx_DEFAULTOBJECT, at(0), at(30), at(120)}, {1});
    const std::vector<double> us = {0, 0.3, 1}, vs = {-0.1, 0, 0.25, 0.5, 0.9, 1, 1.1};
    const Grid g = gridWith(kx_EvalLoftSurf, s, us, vs);
    ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const double a = 2 * M_PI / 3 * vs[j];
            dtest::expectNear(g.at(i, j), {1 + 2 * std::cos(a), 1 + 2 * std::sin(a), 2 * us[i]}, 1e-12);
        }
}

// CLoftSurf through five masters (lines along x through points of the
// (y, z) plane that are unevenly spaced): the cross curve against an
// independent interpolation (scipy) with the chord-length parameters and
// the knot rule of each order (order 2: the polygon through the points at
// their parameters; order 3: means of neighbouring parameters; order 4: the
// parameter of point i - 2).
TEST_F(LoftTest, CLoftThroughFiveMastersMatchesItsKnotRule) {
    const double yz[5][2] = {{0, 0}, {1, 0.5}, {1.5, 2}, {3, 2.2}, {3.5, 4}};
    std::vector<kx_OBJ> masters;
    for (const auto &p : yz)
        masters.push_back(line({0, p[0], p[1]}, {1, p[0], p[1]}));
    const std::vector<double> vs = {0.3, 0.55, 0.8};
    struct Case {
        int T;
        double yz[3][2];
    } cases[] = {{1,
                  {{1.2233031258056764, 1.169909377417029},
                   {2.13949866136624, 2.0852664881821656},
                   {3.1745128596308843, 2.8282462946711835}}},
                 {2,
                  {{1.2215938525031902, 1.197124109469527},
                   {2.086377324695107, 2.1479870367040683},
                   {3.4047676879833717, 2.563106556191378}}},
                 {3,
                  {{1.1831914994064172, 1.238126746841463},
                   {2.054351435452142, 2.183976495212161},
                   {3.5738668085436567, 2.3684257615812294}}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.T);
        kx_OBJ s = loft("CLoftSurf", masters, c.T);
        const Grid g = gridWith(kx_EvalLoftSurf, s, {0.4}, vs);
        ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
        for (size_t j = 0; j < vs.size(); ++j)
            dtest::expectNear(g.at(0, j), {0.4, c.yz[j][0], c.yz[j][1]}, 1e-9);
    }
}

// XLoftSurf through four masters on the parabolas f(s) = (s + 1)^2 and
// g(s) = -(s - 1)^2 / 2 of the axis coordinate s, f in the coordinate after
// the axis and g in the one after that (cyclically), at unevenly spaced
// stations, with a slope asked at one end and a second derivative at the
// other (both taken with respect to s): the cubic spline reproduces the
// parabolas, parameterised by s from the first station to the last. Along z
// the graphs give x and y; along x, with the stations falling, y and z;
// along y, z and x.
TEST_F(LoftTest, XLoftReproducesParabolasAlongItsAxis) {
    auto graph = [&](double c) {
        return c == 0 ? kx_DEFAULTOBJECT : build(model, nm("G").c_str(), "BGraph", {c, c}, {1}, {2});
    };
    auto f = [](double x) { return (x + 1) * (x + 1); };
    auto g = [](double x) { return -0.5 * (x - 1) * (x - 1); };
    struct Case {
        int axis, code;
        double stations[4];
        double graphs[4];
    } cases[] = {
        // Slopes f' = 2, g' = 1 at s = 0; second derivatives 2, -1 at s = 3.
        {3, 1, {0, 0.5, 2, 3}, {2, 1, 2, -1}},
        // Second derivatives at s = 2; slopes f' = 0, g' = 2 at s = -1.
        {1, 2, {2, 1.5, 0, -1}, {2, -1, 0, 2}},
        // Along y the graphs give z, then x. Slopes at both ends: f' = 1,
        // g' = 1.5 at s = -0.5; f' = 7, g' = -1.5 at s = 2.5.
        {2, 3, {-0.5, 0.2, 1, 2.5}, {1, 1.5, 7, -1.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.axis);
        const int a = c.axis - 1, fa = c.axis % 3, ga = (c.axis + 1) % 3;
        auto at = [&](double x, double shift) {
            double p[3];
            p[a] = x;
            p[fa] = f(x) + shift;
            p[ga] = g(x);
            return V3{p[0], p[1], p[2]};
        };
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT};
        for (double v : c.graphs)
            args.emplace_back(graph(v));
        for (double x : c.stations)
            args.emplace_back(line(at(x, 0), at(x, 1)));
        kx_OBJ s = surface("XLoftSurf", args, {c.axis, c.code}, {4});
        const std::vector<double> us = {0, 0.7}, vs = {0, 0.1, 0.25, 0.6, 0.85, 1};
        const Grid gr = gridWith(kx_EvalLoftSurf, s, us, vs);
        ASSERT_TRUE(gr.ok) << kx_GetObjectError(s);
        for (size_t i = 0; i < us.size(); ++i)
            for (size_t j = 0; j < vs.size(); ++j) {
                const double x = c.stations[0] + (c.stations[3] - c.stations[0]) * vs[j];
                dtest::expectNear(gr.at(i, j), at(x, us[i]), 1e-9);
            }
    }
}

TEST_F(LoftTest, BLoftOfOrderTwoIsThePolygonOfRuledStrips) {
    kx_OBJ m0 = line({0, 0, 0}, {1, 0, 0}), m1 = line({0, 1, 2}, {1, 1, 2}), m2 = line({0, 3, 0}, {1, 3, 0});
    kx_OBJ s = loft("BLoftSurf", {m0, m1, m2}, 1);
    const Grid g = gridWith(kx_EvalLoftSurf, s, {0.3}, {0.25, 0.5, 0.75});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {0.3, 0.5, 1}, 1e-12);
    dtest::expectNear(g.at(0, 1), {0.3, 1, 2}, 1e-12);
    dtest::expectNear(g.at(0, 2), {0.3, 2, 1}, 1e-12);
    // A Type above J - 1 is the single Bezier segment across the masters.
    kx_OBJ bz = loft("BLoftSurf", {m0, m1, m2}, 9);
    const Grid q = gridWith(kx_EvalLoftSurf, bz, {0.3}, {0.5});
    ASSERT_TRUE(q.ok);
    dtest::expectNear(q.at(0, 0), {0.3, 0.25 * 0 + 0.5 * 1 + 0.25 * 3, 1}, 1e-12);
    // CLoftSurf through two masters is the ruled surface between them.
    kx_OBJ cl = loft("CLoftSurf", {m0, m2}, 3);
    const Grid r = gridWith(kx_EvalLoftSurf, cl, {0.3}, {0.4});
    ASSERT_TRUE(r.ok);
    dtest::expectNear(r.at(0, 0), {0.3, 1.2, 0}, 1e-12);
}

// Five masters (lines along x through unevenly placed (y, z) points) with
// orders 3 and 4: the clamped uniform knots have interior values (1/3,
// 2/3) and (1/2). Against the B-spline of those knots (scipy's BSpline).
TEST_F(LoftTest, BLoftWithInteriorKnotsMatchesItsBSpline) {
    const double Y[5] = {0, 1, 3, 4, 6}, Z[5] = {0, 2, 1, 4, 0};
    std::vector<kx_OBJ> masters;
    for (int i = 0; i < 5; ++i)
        masters.push_back(line({0, Y[i], Z[i]}, {1, Y[i], Z[i]}));
    const std::vector<double> vs = {0.1, 0.25, 0.5, 0.8};
    const double want[2][4][2] = {{{0.6, 0.975}, {1.5, 1.59375}, {2.875, 1.5}, {4.14, 2.82}},
                                  {{0.598, 0.928}, {1.46875, 1.5625}, {2.75, 2.0}, {4.208, 2.576}}};
    for (int T : {2, 3}) {
        SCOPED_TRACE(T);
        const Grid g = gridWith(kx_EvalLoftSurf, loft("BLoftSurf", masters, T), {0.3}, vs);
        ASSERT_TRUE(g.ok);
        for (size_t j = 0; j < vs.size(); ++j)
            dtest::expectNear(g.at(0, j), {0.3, want[T - 2][j][0], want[T - 2][j][1]}, 1e-12);
    }
}

TEST_F(LoftTest, ALoftThroughThreeLinesIsACylinder) {
    const double R = 1.5;
    kx_OBJ s = surface("ALoftSurf",
                       {kx_DEFAULTOBJECT, line({R, 0, 0}, {R, 0, 2}), line({0, R, 0}, {0, R, 2}),
                        line({-R, 0, 0}, {-R, 0, 2})},
                       {1});
    const auto us = dtest::uniform(4), vs = dtest::uniform(8);
    const Grid g = gridWith(kx_EvalLoftSurf, s, us, vs);
    ASSERT_TRUE(g.ok);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            EXPECT_NEAR(std::hypot(g.at(i, j).x, g.at(i, j).y), R, 1e-9);
            EXPECT_NEAR(g.at(i, j).z, 2 * us[i], 1e-12);
        }
}

TEST_F(LoftTest, ReversalSwitchFlipsAMasterDrawnTheOtherWay) {
    kx_OBJ a = line({0, 0, 0}, {1, 0, 0}), b = line({1, 1, 0}, {0, 1, 0});
    kx_SetMCReversal(0);
    kx_OBJ s = surface("RuledSurf", {kx_DEFAULTOBJECT, a, b});
    Grid g = gridWith(kx_EvalLoftSurf, s, {0}, {1});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {1, 1, 0}, 1e-12); // twisted, as drawn
    kx_SetMCReversal(1);
    kx_OBJ t = surface("RuledSurf", {kx_DEFAULTOBJECT, a, b});
    g = gridWith(kx_EvalLoftSurf, t, {0}, {1});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {0, 1, 0}, 1e-12);
    const SDAI *flags = kx_GetSurfMCReversals(t);
    ASSERT_NE(flags, nullptr);
    ASSERT_EQ(flags->count, 2);
    EXPECT_EQ(flags->data[0], 0);
    EXPECT_EQ(flags->data[1], 1);
}

TEST_F(LoftTest, RelabelMovesTheRowsNotTheShape) {
    kx_OBJ a = line({0, 0, 0}, {1, 0, 0}), b = line({0, 2, 0}, {1, 2, 0});
    // A quadratic relabel: v = 0.5 maps to 0.25 (control values 0, 0, 1).
    kx_OBJ rel = build(model, "R", "Relabel", {0.0, 0.0, 1.0}, {2}, {3});
    ASSERT_NE(rel, nullptr);
    kx_OBJ s = surface("RuledSurf", {rel, a, b});
    const Grid g = gridWith(kx_EvalLoftSurf, s, {0.5}, {0, 0.5, 1});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {0.5, 0, 0}, 1e-12);
    dtest::expectNear(g.at(0, 1), {0.5, 0.5, 0}, 1e-12);
    dtest::expectNear(g.at(0, 2), {0.5, 2, 0}, 1e-12);
}

TEST_F(LoftTest, NaturalXLoftHasZeroCurvatureAtItsEnds) {
    // Masters at x = 0, 1, 3: the cross spline is parameterised by x.
    kx_OBJ m0 = line({0, 0, 0}, {0, 0, 1}), m1 = line({1, 1, 0}, {1, 1, 1}), m2 = line({3, 0, 0}, {3, 0, 1});
    kx_OBJ s = surface("XLoftSurf",
                       {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                        kx_DEFAULTOBJECT, m0, m1, m2},
                       {1, 0}, {3});
    const double h = 1e-3;
    const Grid g = gridWith(kx_EvalLoftSurf, s, {0.5}, {0, h, 2 * h, 1 - 2 * h, 1 - h, 1, 1.0 / 3});
    ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
    const double start = (g.at(0, 0).y - 2 * g.at(0, 1).y + g.at(0, 2).y) / (h * h);
    const double end = (g.at(0, 3).y - 2 * g.at(0, 4).y + g.at(0, 5).y) / (h * h);
    EXPECT_NEAR(start, 0, 0.05);
    EXPECT_NEAR(end, 0, 0.05);
    dtest::expectNear(g.at(0, 6), {1, 1, 0.5}, 1e-9);
}

TEST_F(LoftTest, XLoftSlopeConditionsFromGraphs) {
    // Masters on the line y = 2x with slopes dy/dx = 2 asked at both ends
    // (Graph1 and Graph3 give y, Graph2 and Graph4 z): the cross spline is
    // that straight line, run at constant speed in x.
    kx_OBJ two = build(model, "G2", "BGraph", {2.0, 2.0}, {1}, {2});
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ s = surface("XLoftSurf",
                       {d, two, d, two, d, line({0, 0, 0}, {0, 0, 1}), line({0.5, 1, 0}, {0.5, 1, 1}),
                        line({2, 4, 0}, {2, 4, 1})},
                       {1, 3}, {3});
    const auto vs = dtest::uniform(8, -0.25, 1.25);
    const Grid g = gridWith(kx_EvalLoftSurf, s, {0.5}, vs);
    ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
    for (size_t j = 0; j < vs.size(); ++j)
        dtest::expectNear(g.at(0, j), {2 * vs[j], 4 * vs[j], 0.5}, 1e-12);
}

TEST_F(LoftTest, ErrorCodes) {
    auto at = [&](double y) { return line({0, y, 0}, {1, y, 0}); };
    auto xline = [&](double x) { return line({x, 0, 0}, {x, 1, 0}); };
    kx_OBJ d = kx_DEFAULTOBJECT;
    // An arc through three points on a line is itself in error.
    kx_OBJ brokenArc = build(model, "BA", "Arc", {d, pt(0, 0, 0), pt(1, 0, 0), pt(2, 0, 0)}, {8, 1, 2});
    struct Case {
        const char *what;
        kx_OBJ s;
        int code;
    } cases[] = {
        {"first and last points coincide", surface("ALoftSurf", {d, at(0), at(1), at(0)}, {1}), 110},
        {"collinear, not in sequence", surface("ALoftSurf", {d, at(0), at(2), at(1)}, {1}), 111},
        {"arc kind 2 on a line", surface("ALoftSurf", {d, at(0), at(1), at(2)}, {2}), 112},
        {"arc kind 4 in 3-1-2 sequence", surface("ALoftSurf", {d, at(0), at(1), at(-1)}, {4}), 181},
        {"foil with two masters", loft("FLoftSurf", {at(0), at(1)}, 1), 120},
        {"coincident CLoft masters", loft("CLoftSurf", {at(0), at(0), at(1)}, 2), 122},
        {"XLoft masters out of order",
         surface("XLoftSurf", {d, d, d, d, d, xline(0), xline(-1), xline(1)}, {1, 0}, {3}), 156},
        {"master in error", loft("BLoftSurf", {at(0), brokenArc}, 1), 192},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.s, nullptr);
        EXPECT_EQ(dtest::tableError(c.s), c.code);
    }
    // The table's first row lies at u = -1/n; evaluated from inside 0..1
    // the same lofts fail with the inner codes.
    for (auto [x, code] : {std::pair{cases[5].s, 121}, std::pair{cases[6].s, 155}}) {
        kx_SetObjectFlag(x, KXOF_EVALUATING, 1);
        EXPECT_FALSE(gridWith(kx_EvalLoftSurf, x, {0.5}, {0.5}).ok);
        EXPECT_EQ(kx_GetObjectError(x), code);
        EXPECT_STREQ(kx_GetObjectErrorDetails(x), "5    0.500");
        kx_SetObjectFlag(x, KXOF_EVALUATING, 0);
    }
    // Any other type handed to the loft evaluator is refused.
    kx_OBJ other = surface("RelSurf", {sb->plane(0, 0, 1, 1, 0), pt(0, 0, 0)}, {}, {1});
    kx_SetObjectFlag(other, KXOF_EVALUATING, 1);
    EXPECT_FALSE(gridWith(kx_EvalLoftSurf, other, {0.5}, {0.5}).ok);
    EXPECT_EQ(kx_GetObjectError(other), 109);
    kx_SetObjectFlag(other, KXOF_EVALUATING, 0);
}

// A master replaced by one drawn the other way must be oriented afresh: the
// flags stored for the old master would twist the loft.
TEST_F(LoftTest, ReplacedMasterIsOrientedAfresh) {
    kx_SetMCReversal(1);
    kx_OBJ a = line({0, 0, 0}, {1, 0, 0}), b = line({1, 1, 0}, {0, 1, 0}), c = line({0, 2, 0}, {1, 2, 0});
    kx_OBJ s = surface("RuledSurf", {kx_DEFAULTOBJECT, a, b});
    ASSERT_EQ(dtest::tableError(s), 0);
    Grid g = sdtest::dispatched(s, {0}, {1});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {0, 1, 0}, 1e-9);
    int canDelete = 0;
    ASSERT_EQ(kx_ReplaceObject2(b, c, &canDelete), 1);
    ASSERT_EQ(dtest::tableError(s), 0);
    g = sdtest::dispatched(s, {0, 1}, {1});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {0, 2, 0}, 1e-9);
    dtest::expectNear(g.at(1, 0), {1, 2, 0}, 1e-9);
    const SDAI *flags = kx_GetSurfMCReversals(s);
    ASSERT_NE(flags, nullptr);
    ASSERT_EQ(flags->count, 2);
    EXPECT_EQ(flags->data[1], 0);
}

// The arc constructions across three masters at their degenerate points:
// constructions 3 and 6 refuse a centre on the first point; 4 and 5 with the
// first and last masters meeting shrink the cross curve to that point.
TEST_F(LoftTest, ArcLoftDegenerateConstructions) {
    auto at = [&](double y) { return line({0, y, 0}, {1, y, 0}); };
    kx_OBJ d = kx_DEFAULTOBJECT;
    for (int kind : {3, 6}) {
        SCOPED_TRACE(kind);
        kx_OBJ s = surface("ALoftSurf", {d, at(0), at(1), at(1)}, {kind});
        EXPECT_EQ(dtest::tableError(s), 112);
        EXPECT_STREQ(kx_GetObjectErrorDetails(s), "5   -0.125");
    }
    for (int kind : {4, 5}) {
        SCOPED_TRACE(kind);
        kx_OBJ s = surface("ALoftSurf", {d, at(0), at(1), at(0)}, {kind});
        ASSERT_EQ(dtest::tableError(s), 0);
        const Grid g = gridWith(kx_EvalLoftSurf, s, {0.25}, {0, 0.5, 1});
        ASSERT_TRUE(g.ok);
        for (int j = 0; j < 3; ++j)
            dtest::expectNear(g.at(0, j), {0.25, 0, 0}, 1e-12);
    }
    // Construction 4 with the middle master on the chord is the straight
    // strip from the first to the last master.
    kx_OBJ st = surface("ALoftSurf", {d, at(0), at(1), at(2)}, {4});
    const Grid g = gridWith(kx_EvalLoftSurf, st, {0.5}, {0.25});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {0.5, 0.5, 0}, 1e-12);
}

// A master that falls into error puts the loft in error; mended, the loft
// follows it back.
TEST_F(LoftTest, LoftFollowsItsMasterIntoErrorAndBack) {
    kx_OBJ mid = pt(1, 1, 0);
    kx_OBJ bent = build(model, "Bent", "Arc", {kx_DEFAULTOBJECT, pt(0, 0, 0), mid, pt(2, 0, 0)}, {8, 1, 1});
    kx_OBJ s = surface("RuledSurf", {kx_DEFAULTOBJECT, line({0, 0, 1}, {2, 0, 1}), bent});
    ASSERT_EQ(dtest::tableError(s), 0);
    // The middle point beyond the end: the arc of kind 1 is out of sequence.
    kx_SetObjectReal(mid, 0, 3.0);
    kx_SetObjectReal(mid, 1, 0.0);
    kx_InvalidateObjectAndDependencies(mid);
    EXPECT_EQ(dtest::tableError(bent), 111);
    EXPECT_EQ(dtest::tableError(s), KX_ERR_SUPPORT_IN_ERROR);
    kx_SetObjectReal(mid, 0, 1.0);
    kx_SetObjectReal(mid, 1, -1.0);
    kx_InvalidateObjectAndDependencies(mid);
    ASSERT_EQ(dtest::tableError(s), 0);
    const Grid g = sdtest::dispatched(s, {0.5}, {1});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {1, -1, 0}, 1e-9);
}

// A master picked from an object list, with the reversal switch on: it is
// oriented as the curve it picks, and the loft follows the pick when the
// index changes.
TEST_F(LoftTest, MasterChosenFromAList) {
    kx_SetMCReversal(1);
    kx_OBJ low = line({0, 1, 0}, {1, 1, 0}), high = line({0, 3, 0}, {1, 3, 0});
    kx_OBJ list = build(model, "OL", "ObjectList", {low, high}, {}, {2});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 2.0});
    ASSERT_NE(pick, nullptr);
    kx_OBJ s = surface("RuledSurf", {kx_DEFAULTOBJECT, line({0, 0, 0}, {1, 0, 0}), pick});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    Grid g = sdtest::dispatched(s, {0.5}, {1});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {0.5, 3, 0}, 1e-9);
    kx_SetObjectReal(pick, 0, 1.0);
    kx_InvalidateObjectAndDependencies(pick);
    ASSERT_EQ(dtest::tableError(s), 0);
    g = sdtest::dispatched(s, {0.5}, {1});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {0.5, 1, 0}, 1e-9);
    // An index past the list's end puts the loft in error.
    kx_SetObjectReal(pick, 0, 3.0);
    kx_InvalidateObjectAndDependencies(pick);
    EXPECT_NE(dtest::tableError(s), 0);
}

// Orientation across a master of zero length (a bow that starts at a
// point): the point keeps flag 0, the first real master is the reference
// and a later one drawn the other way is flipped.
TEST_F(LoftTest, OrientationSkipsAMasterOfZeroLength) {
    kx_SetMCReversal(1);
    kx_OBJ tip = line({0.5, 0, 0}, {0.5, 0, 0});
    kx_OBJ mid = line({1, 1, 0}, {0, 1, 0}), far = line({0, 2, 0}, {1, 2, 0});
    kx_OBJ s = loft("BLoftSurf", {tip, mid, far}, 1);
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    const SDAI *flags = kx_GetSurfMCReversals(s);
    ASSERT_NE(flags, nullptr);
    ASSERT_EQ(flags->count, 3);
    EXPECT_EQ(flags->data[0], 0);
    EXPECT_EQ(flags->data[1], 0);
    EXPECT_EQ(flags->data[2], 1);
    // At u = 0 the far master is read from its end: (1, 2, 0).
    const Grid g = gridWith(kx_EvalLoftSurf, s, {0}, {0, 1});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {0.5, 0, 0}, 1e-12);
    dtest::expectNear(g.at(0, 1), {1, 2, 0}, 1e-12);
}

} // namespace
