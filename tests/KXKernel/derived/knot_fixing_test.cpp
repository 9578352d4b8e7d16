// Knot fixing of knot lists, NURB curves and surfaces and the light NURB
// surface: close knots are spread to the smallest gap, moved knots rounded
// to six decimals, the ends never move; objects of other types change
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kxkernel/fit.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;

std::vector<double> realsOf(kx_OBJ o) {
    std::vector<double> v(size_t(kx_NRealsAndRealSups(o)));
    for (size_t i = 0; i < v.size(); ++i)
        kx_GetObjectReal(o, int(i), &v[i]);
    return v;
}

class KnotFixing : public kxtest::KernelTest {
protected:
    kx_OBJ knots(const char *type, const std::vector<double> &k) {
        std::vector<Arg> args(k.begin(), k.end());
        return build(model, name(), type, args, {}, {int32_t(k.size())});
    }
    const char *name() {
        names.push_back("Q" + std::to_string(names.size()));
        return names.back().c_str();
    }
    std::vector<std::string> names;
};

TEST_F(KnotFixing, KnotListsAreSpreadTowardsTheWidestGap) {
    struct Case {
        const char *what;
        const char *type;
        std::vector<double> in;
        int order, places, changed;
        std::vector<double> out;
        double change;
    } cases[] = {
        {"three equal knots, order 2", "KnotList", {0, 0.5, 0.5, 0.5, 1}, 2, 3, 1, {0, 0.499, 0.5, 0.5, 1}, 1e-3},
        {"two equal knots, order 4", "KnotList", {0, 0.5, 0.5, 1}, 4, 3, 0, {0, 0.5, 0.5, 1}, 0},
        {"already clean", "KnotList", {0, 0.25, 0.75, 1}, 2, 3, 0, {0, 0.25, 0.75, 1}, 0},
        {"places above six still round to six", "KnotList", {0, 0.1234567, 1}, 2, 8, 1, {0, 0.123457, 1}, 3e-7},
        {"knots crowding the end move away from it", "KnotList", {0, 0.5, 0.99995, 1}, 2, 3, 1, {0, 0.5, 0.999, 1},
         9.5e-4},
        // Lists on other domains than 0..1: the knots beyond the last are
        // copies of the last, not 1.
        {"a list on 0..10", "KnotList", {0, 6, 8, 10}, 2, 3, 0, {0, 6, 8, 10}, 0},
        {"a list on 2..3", "KnotList", {2, 2.5, 2.6, 3}, 2, 3, 0, {2, 2.5, 2.6, 3}, 0},
        {"a knot crowding the end of 2..3", "KnotList", {2, 2.5, 2.9995, 3}, 2, 3, 1, {2, 2.5, 2.999, 3}, 5e-4},
        {"clean knots of a list on 0..3 stay", "KnotList", {0, 1.234567, 2.5, 3}, 2, 3, 0, {0, 1.234567, 2.5, 3},
         0},
        {"clamped vector, four equal of order 3", "KnotList2", {0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1}, 0, 3, 1,
         {0, 0, 0, 0.499, 0.5, 0.5, 0.5, 1, 1, 1}, 1e-3},
        {"clamped vector, three equal of order 2", "KnotList2", {0, 0, 0.5, 0.5, 0.5, 1, 1}, 0, 3, 1,
         {0, 0, 0.499, 0.5, 0.5, 1, 1}, 1e-3},
        {"clamped vector, three equal of order 3", "KnotList2", {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1}, 0, 3, 0,
         {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1}, 0},
        // Vectors used as they stand: clamped at other ends than 0, and one
        // with an interior knot at 0. The ends are the runs of the first and
        // the last value, whatever they are.
        {"clamped vector on 2..3", "KnotList2", {2, 2, 2, 2.5, 2.5, 2.5, 2.5, 3, 3, 3}, 0, 3, 1,
         {2, 2, 2, 2.499, 2.5, 2.5, 2.5, 3, 3, 3}, 1e-3},
        {"clamped vector on -1..1, a knot at 0", "KnotList2", {-1, -1, -1, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1}, 0, 3,
         1, {-1, -1, -1, 0, 0.499, 0.5, 0.5, 0.5, 1, 1, 1}, 1e-3},
    };
    for (const Case &c : cases) {
        kx_OBJ o = knots(c.type, c.in);
        ASSERT_NE(o, nullptr) << c.what;
        double change = -1;
        const int n = std::string(c.type) == "KnotList" ? kx_KnotListFixKnots(o, c.order, c.places, &change)
                                                        : kx_KnotList2FixKnots(o, c.places, &change);
        EXPECT_EQ(n, c.changed) << c.what;
        EXPECT_NEAR(change, c.change, 1e-9) << c.what;
        const std::vector<double> got = realsOf(o);
        ASSERT_EQ(got.size(), c.out.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.out[i], 1e-12) << c.what << " knot " << i;
        // A second pass finds nothing left to do.
        EXPECT_EQ(std::string(c.type) == "KnotList" ? kx_KnotListFixKnots(o, c.order, c.places, nullptr)
                                                    : kx_KnotList2FixKnots(o, c.places, nullptr),
                  0)
            << c.what;
    }
    // The wrong type of object changes nothing and reports no change; so
    // does a vector whose first value is single (not clamped) or whose
    // leading run takes more than half of it.
    kx_OBJ l2 = knots("KnotList2", {0, 0, 0.5, 0.5, 0.5, 1, 1});
    double change = -1;
    EXPECT_EQ(kx_KnotListFixKnots(l2, 2, 3, &change), 0);
    EXPECT_EQ(change, 0.0);
    change = -1;
    EXPECT_EQ(kx_KnotList2FixKnots(knots("KnotList", {0, 0.5, 0.5, 0.5, 1}), 3, &change), 0);
    EXPECT_EQ(change, 0.0);
    EXPECT_EQ(kx_KnotListFixKnots(nullptr, 2, 3, nullptr), 0);
    for (const std::vector<double> &odd :
         {std::vector<double>{0.1, 0.5, 0.5, 0.5, 0.5, 1}, std::vector<double>{0, 0, 0, 0.5, 0.5}}) {
        kx_OBJ o = knots("KnotList2", odd);
        change = -1;
        EXPECT_EQ(kx_KnotList2FixKnots(o, 3, &change), 0);
        EXPECT_EQ(change, 0.0);
        EXPECT_EQ(realsOf(o), odd);
    }
}

// Orders at their edges: order 1 still spreads equal knots, and a list
// whose domain starts above 0 counts its start, repeated order times in the
// clamped vector, among the equal knots there.
TEST_F(KnotFixing, OrderOneAndAListStartingAboveZero) {
    kx_OBJ one = knots("KnotList", {0, 0.5, 0.5, 1});
    double change = -1;
    EXPECT_EQ(kx_KnotListFixKnots(one, 1, 3, &change), 1);
    EXPECT_NEAR(change, 1e-3, 1e-12);
    const std::vector<double> oneWant = {0, 0.499, 0.5, 1}, oneGot = realsOf(one);
    ASSERT_EQ(oneGot.size(), oneWant.size());
    for (size_t i = 0; i < oneGot.size(); ++i)
        EXPECT_NEAR(oneGot[i], oneWant[i], 1e-12) << i;
    // Clamped at order 2, 0.1 is the start twice; the two interior 0.1 make
    // a run of four, so both move a step on from the start.
    kx_OBJ above = knots("KnotList", {0.1, 0.1, 0.1, 0.6, 1});
    EXPECT_EQ(kx_KnotListFixKnots(above, 2, 3, &change), 2);
    EXPECT_NEAR(change, 1e-3, 1e-12);
    const std::vector<double> aboveWant = {0.1, 0.101, 0.101, 0.6, 1}, aboveGot = realsOf(above);
    ASSERT_EQ(aboveGot.size(), aboveWant.size());
    for (size_t i = 0; i < aboveGot.size(); ++i)
        EXPECT_NEAR(aboveGot[i], aboveWant[i], 1e-12) << i;
}

TEST_F(KnotFixing, CurvesAndSurfacesFixTheirKnotSupports) {
    std::vector<Arg> pts;
    for (int i = 0; i < 5; ++i)
        pts.emplace_back(kxtest::point(model, name(), i, i % 2, 0));
    auto curve = [&](kx_OBJ list, int degree) {
        std::vector<Arg> args = {kx_DEFAULTOBJECT, list};
        for (const Arg &p : pts) {
            args.push_back(p);
            args.emplace_back(1.0);
        }
        return build(model, name(), "NURBCurve", args, {8, 1, degree}, {5});
    };
    // Degree 1: order 2 allows one knot at a place, so one of three moves;
    // degree 6 over five points: the order is the point count, all stay.
    kx_OBJ k1 = knots("KnotList", {0, 0.5, 0.5, 0.5, 1}), k2 = knots("KnotList", {0, 0.5, 0.5, 0.5, 1});
    double change = 0;
    EXPECT_EQ(kx_NURBCurveFixKnots(curve(k1, 1), 3, &change), 1);
    EXPECT_NEAR(change, 1e-3, 1e-12);
    EXPECT_NEAR(realsOf(k1)[1], 0.499, 1e-12);
    EXPECT_EQ(kx_NURBCurveFixKnots(curve(k2, 6), 3, &change), 0);
    EXPECT_EQ(change, 0.0);
    // Degree 4 over five points: order 5 keeps five equal knots.
    const std::vector<double> five = {0, 0.5, 0.5, 0.5, 0.5, 0.5, 1};
    kx_OBJ k4 = knots("KnotList", five);
    EXPECT_EQ(kx_NURBCurveFixKnots(curve(k4, 4), 3, &change), 0);
    EXPECT_EQ(realsOf(k4), five);
    // A curve on a knot list over 0..10 keeps its knots and evaluates.
    const std::vector<double> wide = {0, 2, 6, 8, 10};
    kx_OBJ kw = knots("KnotList", wide);
    kx_OBJ cw = curve(kw, 1);
    EXPECT_EQ(kx_NURBCurveFixKnots(cw, 3, &change), 0);
    EXPECT_EQ(realsOf(kw), wide);
    EXPECT_EQ(kx_ForceValidTable(cw), 1) << kx_GetObjectError(cw);
    EXPECT_EQ(kx_NURBCurveFixKnots(curve(kx_DEFAULTOBJECT, 1), 3, &change), 0);
    change = -1;
    EXPECT_EQ(kx_NURBCurveFixKnots(pts[0].obj, 3, &change), 0);
    EXPECT_EQ(change, 0.0);

    // NURBSurf: u order 3 over 4 points, v order 2 over 3 points; both lists
    // have a knot too close to its neighbour.
    kxtest::SurfaceBuilder sb(model);
    kxtest::Net net;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            net.push_back({double(i), double(j), 0.1 * i * j});
    kx_OBJ uk = sb.knotList({0, 0.0004, 1}), vk = sb.knotList({0, 0.9999, 1});
    kx_OBJ ns = sb.nurbsurf(net, std::vector<double>(12, 1.0), 4, 2, 1, uk, vk);
    ASSERT_NE(ns, nullptr);
    EXPECT_EQ(kx_NURBSurfFixKnots(ns, 3, &change), 2);
    EXPECT_NEAR(change, 1e-3 - 1e-4, 1e-12); // the v list's, fixed last
    EXPECT_NEAR(realsOf(uk)[1], 0.001, 1e-12);
    EXPECT_NEAR(realsOf(vk)[1], 0.999, 1e-12);
    EXPECT_EQ(kx_NURBSurfFixKnots(ns, 3, &change), 0);
    change = -1;
    EXPECT_EQ(kx_NURBSurfFixKnots(k1, 3, &change), 0);
    EXPECT_EQ(change, 0.0);
}

// A NURBCurve of order 3 on a KnotList2 with four equal interior knots is
// in error 142 until fixed; so is the one whose first knot is the rounding
// twin of 0 (-6e-17, or the ulp below 0), whose leading run of exact
// values was one knot long (no clamped end: "0 knots changed"), and the one
// whose end run starts at the twin of 1. Every twin is fixed like the exact
// vector, one knot changed by 0.001, and the curve then runs where the
// exact one runs.
TEST_F(KnotFixing, RoundingTwinsOfTheEndsAreFixedLikeTheEnds) {
    std::vector<Arg> pts;
    for (int i = 0; i < 7; ++i)
        pts.emplace_back(kxtest::point(model, name(), 60.0 + i, 5.0 + (i % 3), 3.0 - 0.1 * i * i));
    auto curve = [&](kx_OBJ list) {
        std::vector<Arg> args = {kx_DEFAULTOBJECT, list};
        for (const Arg &p : pts) {
            args.push_back(p);
            args.emplace_back(1.0);
        }
        return build(model, name(), "NURBCurve", args, {8, 1, 2}, {7});
    };
    const std::vector<double> exact = {0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1};
    const double below = std::nextafter(1.0, 0.0);
    const std::vector<std::vector<double>> vectors = {
        exact,
        {-6e-17, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1},
        {std::nextafter(0.0, -1.0), 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1},
        {0, 0, 0, 0.5, 0.5, 0.5, 0.5, below, 1, 1},
        {-6e-17, 0, 0, 0.5, 0.5, 0.5, 0.5, below, 1, 1},
    };
    const std::vector<double> ts = {0.0, 0.2, 0.499, 0.5, 0.7, 1.0};
    std::vector<double> want;
    for (const std::vector<double> &v : vectors) {
        SCOPED_TRACE(::testing::PrintToString(v));
        kx_OBJ list = knots("KnotList2", v);
        kx_OBJ c = curve(list);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(kx_ForceValidTable(c), 0);
        EXPECT_EQ(kx_GetObjectError(c), KX_ERR_NURB_TOO_MANY_IDENTICAL_KNOTS);
        double change = -1;
        EXPECT_EQ(kx_NURBCurveFixKnots(c, 3, &change), 1);
        EXPECT_NEAR(change, 1e-3, 1e-12);
        EXPECT_NEAR(realsOf(list)[3], 0.499, 1e-12);
        kx_InvalidateObjectAndDependencies(c);
        ASSERT_EQ(kx_ForceValidTable(c), 1) << kx_GetObjectError(c);
        std::vector<double> got(ts.size() * 3);
        ASSERT_EQ(kx_EvalCurve(c, ts.data(), int(ts.size()), 0, 0, got.data()), 1);
        if (want.empty()) want = got;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    }
}

TEST_F(KnotFixing, LightSurfaceFixesOnlyItsNonUniformDirection) {
    // Order 2 by 2 over 3 x 3 points: uniform u knots, a crowded v knot.
    std::vector<Arg> args = {kx_DEFAULTOBJECT, 1.0, 1.0, 1.0, 0, 0, 0.5, 1, 1, 0, 0, 0.0004, 1, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            for (double x : {double(i), double(j), 0.0, 1.0})
                args.emplace_back(x);
    kx_OBJ lt = build(model, "LT", "LtNURBSurf", args, {4, 1, 4, 1, 0, 1, 1, 3}, {5, 5, 9});
    ASSERT_NE(lt, nullptr);
    const std::vector<double> before = realsOf(lt);
    double change = 0;
    EXPECT_EQ(kx_LtNURBSurfFixKnots(lt, 3, &change), 1);
    EXPECT_NEAR(change, 6e-4, 1e-12);
    std::vector<double> after = realsOf(lt), want = before;
    want[3 + 5 + 2] = 0.001; // v knot 3: after the scales and the five u knots
    ASSERT_EQ(after.size(), want.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(after[i], want[i], 1e-12) << "real " << i;
    EXPECT_EQ(kx_LtNURBSurfFixKnots(lt, 3, &change), 0);
    EXPECT_EQ(change, 0.0);
    change = -1;
    EXPECT_EQ(kx_LtNURBSurfFixKnots(nullptr, 3, &change), 0);
    EXPECT_EQ(change, 0.0);
}

} // namespace
