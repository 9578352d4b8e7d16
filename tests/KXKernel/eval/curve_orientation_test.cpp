// Orientation of curve lists by chord agreement and the choice of edge
// directions around a loop of four curves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/curves.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/surfaces.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

struct Corners {
    double c[4][2][3] = {};
    void edge(int k, std::vector<double> a, std::vector<double> b) {
        for (int i = 0; i < 3; ++i) {
            c[k][0][i] = a[size_t(i)];
            c[k][1][i] = b[size_t(i)];
        }
    }
};

TEST(MatchEdgeCorners, ChoosesDirectionsThatChainTheLoop) {
    // Square loop (0,0) (1,0) (1,1) (0,1).
    const std::vector<double> A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0}, D{0, 1, 0};
    struct Case {
        bool rev[4];
        int expect[4];
    } cases[] = {
        {{false, false, false, false}, {1, 2, 3, 4}},
        {{false, true, false, false}, {1, -2, 3, 4}},
        {{false, true, true, false}, {1, -2, -3, 4}},
        {{false, false, false, true}, {1, 2, 3, -4}},
    };
    for (const Case &cs : cases) {
        Corners k;
        const std::vector<double> *pts[5] = {&A, &B, &C, &D, &A};
        for (int e = 0; e < 4; ++e)
            if (cs.rev[e])
                k.edge(e, *pts[e + 1], *pts[e]);
            else
                k.edge(e, *pts[e], *pts[e + 1]);
        int choice[4] = {0, 0, 0, 0};
        EXPECT_NEAR(kx_MatchEdgeCorners(k.c, 0, choice), 0.0, 1e-15);
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ(choice[e], cs.expect[e]);
    }
    // A loop drawn entirely backwards chains as drawn too: edge 1 is kept
    // forwards, the first of the equally good choices.
    Corners back;
    back.edge(0, B, A);
    back.edge(1, A, D);
    back.edge(2, D, C);
    back.edge(3, C, B);
    int choice[4];
    EXPECT_NEAR(kx_MatchEdgeCorners(back.c, 0, choice), 0.0, 1e-15);
    EXPECT_EQ(choice[0], 1);
    EXPECT_EQ(choice[1], 2);
}

TEST(MatchEdgeCorners, GapsAreSummedAndUvIgnoresTheThirdCoordinate) {
    Corners k;
    k.edge(0, {0, 0, 5}, {1, 0, 0});
    k.edge(1, {1, 0.1, 0}, {1, 1, 0});
    k.edge(2, {1, 1, 0}, {0, 1, 0});
    k.edge(3, {0, 1, 0}, {0, 0, 0});
    int choice[4];
    EXPECT_NEAR(kx_MatchEdgeCorners(k.c, 0, choice), 0.01 + 25.0, 1e-12);
    EXPECT_NEAR(kx_MatchEdgeCorners(k.c, 1, choice), 0.01, 1e-12);
    EXPECT_EQ(choice[1], 2);
}

// A loop under a micron across, far from the origin, in metres and in
// millimetres, its corners exact and one ulp apart: the same directions.
TEST(MatchEdgeCorners, SmallLoopsChainInEveryUnit) {
    const double side = 1e-7;
    for (double unit : {1.0, 1000.0})
        for (double nudge : {0.0, 1.0}) {
            SCOPED_TRACE(::testing::Message() << unit << " " << nudge);
            const double x0 = 60.1 * unit, y0 = 5.2 * unit, z0 = 3.3 * unit, s = side * unit;
            const double ulp = std::nextafter(x0, 1e300) - x0;
            const std::vector<double> A{x0, y0, z0}, B{x0 + s, y0 + 0.5 * s, z0 + 0.3 * s},
                C{x0 + s, y0 + 1.5 * s, z0 + 0.8 * s}, D{x0, y0 + s, z0 + 0.5 * s};
            std::vector<double> A2 = A;
            A2[0] += nudge * ulp;
            Corners k;
            k.edge(0, A, B);
            k.edge(1, C, B); // drawn backwards
            k.edge(2, C, D);
            k.edge(3, A2, D); // drawn backwards
            int choice[4] = {0, 0, 0, 0};
            EXPECT_LT(kx_MatchEdgeCorners(k.c, 0, choice), 1e-20 * unit * unit);
            const int want[4] = {1, -2, 3, -4};
            for (int e = 0; e < 4; ++e)
                EXPECT_EQ(choice[e], want[e]) << e;
        }
}

class CurveOrientation : public kxtest::KernelTest {
protected:
    kx_OBJ line(const char *name, kx_OBJ a, kx_OBJ b, int div = 8) {
        return build(model, name, "Line", {kx_DEFAULTOBJECT, a, b}, {div, 1});
    }
    std::vector<int> orient(std::vector<kx_OBJ> items, kx_OBJ *failing = nullptr, int *result = nullptr) {
        SDAH list{0, nullptr};
        for (kx_OBJ o : items)
            kx_AppendToSDAH(&list, o);
        SDAI flags{0, nullptr};
        kx_OBJ f = nullptr;
        const int rc = kx_OrientCurveList(&list, 0, &flags, &f);
        if (failing) *failing = f;
        if (result) *result = rc;
        std::vector<int> out(flags.data, flags.data + flags.count);
        kx_RedimSDAI(&flags, 0);
        kx_RedimSDAH(&list, 0);
        return out;
    }
};

// A pair crossing at its middles, oblique, in metres and millimetres,
// exactly and with the second curve one ulp along x: no direction between
// the middles, the same agreement and the same orientation.
TEST_F(CurveOrientation, PairCrossingAtTheMiddleAndItsTwin) {
    int id = 0;
    for (double unit : {1.0, 1000.0}) {
        double want[2] = {0, 0};
        for (double nudge : {0.0, 1.0}) {
            SCOPED_TRACE(::testing::Message() << unit << " " << nudge);
            auto pt = [&](double x, double y, double z) {
                return point(model, ("P" + std::to_string(id++)).c_str(), x, y, z);
            };
            auto ulp = [](double x) { return std::nextafter(x, 1e300) - x; };
            const double b0 = 60.5 * unit, b1 = 61.5 * unit;
            kx_OBJ a = line(("La" + std::to_string(id++)).c_str(), pt(60 * unit, 5 * unit, 3 * unit),
                            pt(62 * unit, 5.125 * unit, 3 * unit));
            kx_OBJ b = line(("Lb" + std::to_string(id++)).c_str(),
                            pt(b0 + nudge * ulp(b0), 5.1875 * unit, 2.75 * unit),
                            pt(b1 + nudge * ulp(b1), 4.9375 * unit, 3.25 * unit));
            double same = 0, rev = 0;
            ASSERT_EQ(kx_ChordAgreementAcross(a, b, 0, 4, &same, &rev), 1);
            EXPECT_GT(same, 0.4);
            if (nudge == 0) {
                want[0] = same;
                want[1] = rev;
            } else {
                EXPECT_NEAR(same, want[0], 1e-9);
                EXPECT_NEAR(rev, want[1], 1e-9);
            }
            EXPECT_EQ(orient({a, b}), (std::vector<int>{0, 0}));
        }
    }
}

TEST_F(CurveOrientation, PolylineLengths) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 3, 4, 0);
    double len = -1;
    ASSERT_EQ(kx_CurvePolylineLength(line("L", a, b), 0, &len), 1);
    EXPECT_NEAR(len, 5.0, 1e-12);
    ASSERT_EQ(kx_CurvePolylineLength(a, 0, &len), 1);
    EXPECT_EQ(len, 0.0);
    ASSERT_EQ(kx_CurvePolylineLength(kx_DEFAULTOBJECT, 0, &len), 1);
    EXPECT_EQ(len, 0.0);
    // A quarter circle's polyline is a little shorter than the arc.
    kx_OBJ arc = build(model, "Q", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "P1", 1, 0, 0),
                        point(model, "P2", M_SQRT1_2, M_SQRT1_2, 0), point(model, "P3", 0, 1, 0)},
                       {16, 1, 1});
    ASSERT_EQ(kx_CurvePolylineLength(arc, 0, &len), 1);
    EXPECT_NEAR(len, 16 * 2 * std::sin(M_PI / 64), 1e-12);
    // Classes that are neither curves nor points have no length.
    EXPECT_EQ(kx_CurvePolylineLength(build(model, "Z", "ZPlane", {1.0}), 0, &len), 0);
}

TEST_F(CurveOrientation, FlagsCurvesRunningAgainstTheirPredecessor) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 4, 0, 0), c = point(model, "C", 0, 1, 0),
           d = point(model, "D", 4, 1.2, 0.5), e = point(model, "E", 0, 2, 0), f = point(model, "F", 4, 2, 0);
    kx_OBJ ab = line("AB", a, b), ba = line("BA", b, a), cd = line("CD", c, d), dc = line("DC", d, c),
           ef = line("EF", e, f), fe = line("FE", f, e);
    EXPECT_EQ(orient({ab, ab}), (std::vector<int>{0, 0}));
    EXPECT_EQ(orient({ab, ba}), (std::vector<int>{0, 1}));
    EXPECT_EQ(orient({ab, dc, ef}), (std::vector<int>{0, 1, 0}));
    // Flags are relative to the first curve: FE runs like BA.
    EXPECT_EQ(orient({ba, cd, fe}), (std::vector<int>{0, 1, 0}));
    // Points are skipped: the entry after one is compared with the entry
    // before it.
    EXPECT_EQ(orient({ab, point(model, "M", 2, 0.5, 0), fe}), (std::vector<int>{0, 0, 1}));
    // A leading point leaves the first curve as the reference.
    EXPECT_EQ(orient({a, ba, cd}), (std::vector<int>{0, 0, 1}));
    // Side by side in a pair, the chords are compared along the curves only:
    // two parallel chords lying far apart still agree.
    kx_OBJ g = point(model, "G", 1, 30, 0), h = point(model, "H", 5, 31, 0);
    EXPECT_EQ(orient({ab, line("GH", g, h)}), (std::vector<int>{0, 0}));
    EXPECT_EQ(orient({ab, line("HG", h, g)}), (std::vector<int>{0, 1}));
}

// A section collapsed to a point up to the rounding of its coordinates (a
// line between two points a few units in the last place apart, as where a
// stem closes a loft), leading the list, in oblique directions away from
// the origin, in metres and in millimetres: skipped like an exact point,
// so the sections after it are oriented against each other, not against
// the direction of its rounding.
TEST_F(CurveOrientation, ASectionCollapsedUpToRoundingIsSkipped) {
    int n = 0;
    auto pt = [&](double x, double y, double z) {
        return point(model, ("p" + std::to_string(n++)).c_str(), x, y, z);
    };
    auto ln = [&](kx_OBJ a, kx_OBJ b) { return line(("l" + std::to_string(n++)).c_str(), a, b); };
    for (double scale : {1.0, 1000.0})
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " direction " << k);
            const double th = 0.37 + 0.71 * k, ph = 0.73 + 0.41 * k;
            const double d[3] = {std::cos(th) * std::sin(ph), std::sin(th) * std::sin(ph), std::cos(ph)};
            const double o[3] = {scale * (3.7 + 0.3 * k), scale * (-1.9 + 0.17 * k),
                                 scale * (2.3 - 0.11 * k)};
            kx_OBJ a = pt(o[0], o[1], o[2]);
            kx_OBJ a2 = pt(std::nextafter(std::nextafter(o[0], 1e9), 1e9), std::nextafter(o[1], -1e9), o[2]);
            auto at = [&](double s, double lift) {
                return pt(o[0] + scale * (s * d[0] + lift * d[1]), o[1] + scale * (s * d[1] - lift * d[0]),
                          o[2] + scale * s * d[2]);
            };
            kx_OBJ b = at(0.2, 1.0), c = at(2.2, 1.0), e = at(0.3, 2.0), f = at(2.1, 2.0);
            kx_OBJ stem = ln(a, a2), bc = ln(b, c), ef = ln(e, f), fe = ln(f, e);
            EXPECT_EQ(orient({stem, bc, ef}), (std::vector<int>{0, 0, 0}));
            EXPECT_EQ(orient({stem, bc, fe}), (std::vector<int>{0, 0, 1}));
            EXPECT_EQ(orient({stem, fe, bc}), (std::vector<int>{0, 0, 1}));
        }
}

TEST_F(CurveOrientation, ChordAgreementOfACurveAndItsReverse) {
    kx_OBJ p1 = point(model, "P1", 1, 0, 0), p2 = point(model, "P2", 0, 1, 0),
           p3 = point(model, "P3", -1, 0, 0);
    kx_OBJ fwd = build(model, "F", "Arc", {kx_DEFAULTOBJECT, p1, p2, p3}, {16, 1, 1});
    kx_OBJ back = build(model, "B", "Arc", {kx_DEFAULTOBJECT, p3, p2, p1}, {16, 1, 1});
    double same = 0, rev = 0;
    ASSERT_EQ(kx_ChordAgreement(fwd, back, 0, 8, &same, &rev), 1);
    EXPECT_NEAR(rev, 1.0, 1e-12);
    // Chord i of the half circle and chord i of its reverse differ in
    // direction by (2i - 1) pi / 8; those cosines cancel over i = 1..8.
    EXPECT_NEAR(same, 0.0, 1e-12);
    ASSERT_EQ(kx_ChordAgreement(fwd, fwd, 0, 8, &same, &rev), 1);
    EXPECT_NEAR(same, 1.0, 1e-12);
}

TEST_F(CurveOrientation, SnakesAreComparedInTheirParameterPlane) {
    // On a plane folded back on itself in space, (u, v) shows the direction
    // that the 3-D image hides: two snakes whose images coincide but run
    // opposite ways in (u, v).
    std::vector<kxtest::Arg> corners;
    const double c[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
    for (int k = 0; k < 4; ++k)
        corners.emplace_back(point(model, ("H" + std::to_string(k)).c_str(), c[k][0], c[k][1], c[k][2]));
    kx_OBJ host = build(model, "Host", "BSurf", corners, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    auto mag = [&](const char *n, double u, double v) { return build(model, n, "AbsMagnet", {host, u, v}); };
    kx_OBJ a =
        build(model, "SA", "LineSnake", {kx_DEFAULTOBJECT, mag("a0", 0.1, 0.2), mag("a1", 0.9, 0.3)}, {8, 1});
    kx_OBJ b =
        build(model, "SB", "LineSnake", {kx_DEFAULTOBJECT, mag("b0", 0.8, 0.6), mag("b1", 0.2, 0.5)}, {8, 1});
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, a);
    kx_AppendToSDAH(&list, b);
    SDAI flags{0, nullptr};
    kx_OBJ failing = nullptr;
    // No list: nothing to orient, no flags and no failing curve.
    SDAI none{0, nullptr};
    failing = reinterpret_cast<kx_OBJ>(1);
    EXPECT_EQ(kx_OrientCurveList(nullptr, 1, &none, &failing), 1);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(failing, nullptr);
    kx_RedimSDAI(&none, 0);
    ASSERT_EQ(kx_OrientCurveList(&list, 1, &flags, &failing), 1);
    ASSERT_EQ(flags.count, 2);
    EXPECT_EQ(flags.data[0], 0);
    EXPECT_EQ(flags.data[1], 1);
    double len = 0;
    ASSERT_EQ(kx_CurvePolylineLength(a, 1, &len), 1);
    EXPECT_NEAR(len, std::hypot(0.8, 0.1), 1e-12);
    ASSERT_EQ(kx_CurvePolylineLength(a, 0, &len), 1);
    EXPECT_NEAR(len, 2 * std::hypot(0.8, 0.1), 1e-12);
    kx_RedimSDAI(&flags, 0);
    kx_RedimSDAH(&list, 0);
}

TEST_F(CurveOrientation, AnEntryThatCannotBeMeasuredIsNamed) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 0, 0);
    kx_OBJ bad = line("Bad", a, b, 0); // no divisions: no table
    kx_OBJ failing = nullptr;
    int rc = -1;
    orient({line("Good", a, b), bad}, &failing, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(failing, bad);
}

TEST_F(CurveOrientation, ListPicksStandForTheCurvesTheyPick) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 3, 4, 0), c = point(model, "C", 0, 1, 0),
           d = point(model, "D", 3, 5, 0);
    kx_OBJ ab = line("AB", a, b), dc = line("DC", d, c);
    kx_OBJ list = build(model, "OL", "ObjectList", {ab, dc}, {}, {2});
    kx_OBJ first = build(model, "P1", "LSObject", {list, 1.0});
    kx_OBJ second = build(model, "P2", "LSObject", {list, 2.0});
    ASSERT_NE(second, nullptr);
    double len = -1;
    ASSERT_EQ(kx_CurvePolylineLength(second, 0, &len), 1);
    EXPECT_NEAR(len, 5.0, 1e-12);
    EXPECT_EQ(orient({ab, second}), (std::vector<int>{0, 1}));
    EXPECT_EQ(orient({first, second, line("CD", c, d)}), (std::vector<int>{0, 1, 0}));
    double same = 0, rev = 0;
    ASSERT_EQ(kx_ChordAgreement(first, second, 0, 4, &same, &rev), 1);
    EXPECT_NEAR(rev, 1.0, 1e-12);
    // A pick past the end of its list cannot be measured and is named.
    kx_OBJ none = build(model, "P3", "LSObject", {list, 3.0});
    kx_OBJ failing = nullptr;
    int rc = -1;
    orient({ab, none}, &failing, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(failing, none);
}

TEST_F(CurveOrientation, FilletWithReversalOnTakesSnakesPickedFromAList) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ floor = sb.bsurf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}, 2, 1, 1, 4);
    kx_OBJ wall = sb.bsurf({{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {2, 0, 2}}, 2, 1, 1, 4);
    auto mag = [&](const char *name, kx_OBJ s, double u, double v) {
        return build(model, name, "AbsMagnet", {s, u, v});
    };
    auto snake = [&](const char *name, kx_OBJ p, kx_OBJ q) {
        return build(model, name, "LineSnake", {kx_DEFAULTOBJECT, p, q}, {8, 1});
    };
    kx_OBJ s1 = snake("S1", mag("a1", floor, 0, 0.25), mag("b1", floor, 1, 0.25));
    kx_OBJ s2 = snake("S2", mag("a2", floor, 0, 0), mag("b2", floor, 1, 0));
    kx_OBJ s3 = snake("S3", mag("a3", wall, 0, 0), mag("b3", wall, 1, 0));
    kx_OBJ s4 = snake("S4", mag("a4", wall, 0, 0.25), mag("b4", wall, 1, 0.25));
    kx_OBJ list = build(model, "SL", "ObjectList", {s1, s2}, {}, {2});
    kx_OBJ pick1 = build(model, "Pk1", "LSObject", {list, 1.0});
    kx_OBJ pick2 = build(model, "Pk2", "LSObject", {list, 2.0});
    kx_SetMCReversal(1);
    kx_OBJ picked =
        build(model, "FilP", "Fillet", {kx_DEFAULTOBJECT, pick1, pick2, s3, s4}, {6, 1, 6, 1, 0, 2});
    kx_OBJ direct = build(model, "FilD", "Fillet", {kx_DEFAULTOBJECT, s1, s2, s3, s4}, {6, 1, 6, 1, 0, 2});
    const double uv[2] = {0.4, 0.5};
    double p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
    const int okP = kx_SurfacePt(picked, uv, p), okD = kx_SurfacePt(direct, uv, q);
    kx_SetMCReversal(0);
    ASSERT_NE(okD, 0) << kx_GetObjectError(direct);
    ASSERT_NE(okP, 0) << kx_GetObjectError(picked);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], q[c], 1e-12);
}

} // namespace
