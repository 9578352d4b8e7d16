// Subdivision fit of derived objects against their bases, and the gaps of
// poly curves and blend-surface edges measured on straight pieces whose
// end points are known.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class DivnFaults : public kxtest::KernelTest {
protected:
    kx_OBJ line(const char *n, double x0, double y0, double x1, double y1, int divs = 8) {
        const std::string s(n);
        return build(model, n, "Line",
                     {kx_DEFAULTOBJECT, point(model, (s + "a").c_str(), x0, y0), point(model, (s + "b").c_str(), x1, y1)},
                     {divs, 1});
    }
    kx_OBJ arc(const char *n, int divs) {
        const std::string s(n);
        return build(model, n, "Arc",
                     {kx_DEFAULTOBJECT, point(model, (s + "0").c_str(), 2, 0), point(model, (s + "1").c_str(), 0, 2),
                      point(model, (s + "2").c_str(), -2, 0)},
                     {divs, 1, 1});
    }
    kx_OBJ rel(const char *n, kx_OBJ base, int divs) {
        const std::string s(n);
        return build(model, n, "RelCurve",
                     {kx_DEFAULTOBJECT, base, point(model, (s + "r").c_str(), 0, 0, 1),
                      point(model, (s + "t").c_str(), 0, 0, 2), kx_DEFAULTOBJECT},
                     {divs, 1});
    }
};

TEST_F(DivnFaults, DerivedCurvesAgainstTheirBases) {
    kx_OBJ fits = rel("R12", arc("A12", 12), 4);
    kx_OBJ misfit = rel("R10", arc("A10", 10), 4);
    kx_OBJ straight = line("L10", 0, 0, 3, 1, 10);
    kx_OBJ onLine = rel("RL", straight, 4);
    EXPECT_EQ(kx_ObjectDivnFaults(fits), 0);
    EXPECT_EQ(kx_ObjectDivnFaults(misfit), 1);
    EXPECT_EQ(kx_ObjectDivnFaults(onLine), 0) << "any count lands on a uniform straight base";
    EXPECT_EQ(kx_ObjectDivnFaults(straight), -1) << "a Line is not checked";
    EXPECT_EQ(kx_ObjectDivnFaults(point(model, "Q")), -1) << "nor a point";

    // Surfaces: a translation surface of curves of 8 and 6 divisions with
    // counts 4 by 4 misfits in v only; the whole model lists it and the
    // misfitting curve, dependents first.
    kx_OBJ tran = build(model, "TS", "TranSurf", {line("U8", 0, 0, 1, 0, 8), arc("V6", 6)}, {4, 1, 4, 1, 0});
    ASSERT_NE(tran, nullptr);
    EXPECT_EQ(kx_ObjectDivnFaults(tran), 2);
    SDAH objs{0, nullptr};
    SDAI codes{0, nullptr};
    ASSERT_EQ(kx_DivnFaults(model, &objs, &codes), 2);
    EXPECT_EQ(objs.data[0], tran);
    EXPECT_EQ(codes.data[0], 2);
    EXPECT_EQ(objs.data[1], misfit);
    EXPECT_EQ(codes.data[1], 1);
    kx_RedimSDAH(&objs, 0);
    kx_RedimSDAI(&codes, 0);
}

// The gaps of a poly curve of three pieces whose first joint meets and
// whose second is open by `gap`: the largest is the second.
void expectThreePieceGaps(kx_OBJ poly, double gap);

// The corner gaps of a blend on a unit square's edges whose fourth edge
// ends 0.25 short: only the fourth corner is open.
void expectLastCornerOpen(kx_OBJ blend) {
    double gaps[4], largest = -1;
    int corner = 0;
    ASSERT_EQ(kx_BlendSurfGaps(blend, gaps, &largest, &corner), 1);
    EXPECT_NEAR(gaps[0], 0, 1e-12);
    EXPECT_NEAR(gaps[1], 0, 1e-12);
    EXPECT_NEAR(gaps[2], 0, 1e-12);
    EXPECT_NEAR(gaps[3], 0.25, 1e-12);
    EXPECT_NEAR(largest, 0.25, 1e-12);
    EXPECT_EQ(corner, 4);
}

void expectThreePieceGaps(kx_OBJ poly, double gap) {
    kx::ScopedArray gaps(kx_ARRAY_REAL);
    double largest = -1;
    int index = 0;
    ASSERT_EQ(kx_PolyCurveGaps(poly, gaps.get(), &largest, &index), 1);
    EXPECT_NEAR(kx::A1(gaps.get(), 1), 0, 1e-12);
    EXPECT_NEAR(kx::A1(gaps.get(), 2), gap, 1e-12);
    EXPECT_NEAR(largest, gap, 1e-12);
    EXPECT_EQ(index, 2);
}

TEST_F(DivnFaults, PolyCurveGapsAfterOrientation) {
    // Three pieces: the second drawn backwards (it still meets), the third
    // starting 0.5 away from the end of the second.
    kx_OBJ a = line("P1", 0, 0, 1, 0), b = line("P2", 1, 1, 1, 0), c = line("P3", 1.5, 1, 2, 2);
    kx_OBJ poly = build(model, "PC", "PolyCurve", {kx_DEFAULTOBJECT, a, 0.3, b, 0.6, c, 1.0}, {24, 1}, {3});
    ASSERT_NE(poly, nullptr);
    expectThreePieceGaps(poly, 0.5);
    double largest = -1;
    int index = 0;

    kx_OBJ closed = build(model, "PD", "PolyCurve", {kx_DEFAULTOBJECT, line("Q1", 0, 0, 1, 0), 0.5, line("Q2", 1, 0, 1, 1), 1.0},
                          {16, 1}, {2});
    ASSERT_EQ(kx_PolyCurveGaps(closed, nullptr, &largest, &index), 1);
    EXPECT_EQ(largest, 0.0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(kx_PolyCurveGaps(a, nullptr, &largest, &index), 0) << "not a poly curve";
}

TEST_F(DivnFaults, BlendSurfaceCornerGaps) {
    // A unit square's edges, the third drawn backwards and the fourth ending
    // 0.25 short of the first's start (corner 4).
    kx_OBJ e1 = line("E1", 0, 0, 1, 0), e2 = line("E2", 1, 0, 1, 1), e3 = line("E3", 0, 1, 1, 1),
           e4 = line("E4", 0, 1, 0, 0.25);
    kx_OBJ blend = build(model, "BL", "BlendSurf", {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, e1, e2, e3, e4},
                         {4, 2, 4, 2, 0}, {4});
    ASSERT_NE(blend, nullptr);
    expectLastCornerOpen(blend);
    // Edges of 8 divisions fit a blend counting 4 x 2 along u; 3 x 1 does not.
    EXPECT_EQ(kx_ObjectDivnFaults(blend), 0);
    kx_OBJ odd = build(model, "BO", "BlendSurf", {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, e1, e2, e3, e4},
                       {3, 1, 4, 2, 0}, {4});
    EXPECT_EQ(kx_ObjectDivnFaults(odd), 1);
    double gaps[4], largest = -1;
    int corner = 0;
    EXPECT_EQ(kx_BlendSurfGaps(e1, gaps, &largest, &corner), 0) << "not a blend";
}

// A straight base is excused only when equal steps of its parameter give
// equal lengths: a parabola x = t^2 along the x axis (10 steps) does not
// fit a derived curve of 4. And a poly curve whose first piece is drawn
// backwards still meets at its joins.
TEST_F(DivnFaults, StraightButUnevenBasesAndAReversedFirstPiece) {
    kx_OBJ uneven = build(model, "UB", "BCurve",
                          {kx_DEFAULTOBJECT, point(model, "u0"), point(model, "u1"), point(model, "u2", 1)}, {10, 1, 2},
                          {3});
    ASSERT_NE(uneven, nullptr);
    EXPECT_EQ(kx_ObjectDivnFaults(rel("RU", uneven, 4)), 1);
    EXPECT_EQ(kx_ObjectDivnFaults(rel("RV", uneven, 5)), 0);

    kx_OBJ poly = build(model, "PR", "PolyCurve",
                        {kx_DEFAULTOBJECT, line("B1", 1, 0, 0, 0), 0.4, line("B2", 1, 0, 1, 1), 0.7,
                         line("B3", 1, 1.25, 3, 1.25), 1.0},
                        {24, 1}, {3});
    ASSERT_NE(poly, nullptr);
    expectThreePieceGaps(poly, 0.25);
}

// Curves and surfaces derived from a surface of 8 by 6 divisions: an edge
// snake against the edge's own direction (odd edges run along u), a
// derived surface against its base in each direction.
TEST_F(DivnFaults, EdgeSnakesAndDerivedSurfacesAgainstTheirSurfaces) {
    kx_OBJ base = build(model, "BS", "BSurf",
                        {point(model, "s0"), point(model, "s1", 1), point(model, "s2", 0, 1), point(model, "s3", 1, 1)},
                        {8, 1, 6, 1, 0, 1, 1, 2}, {4});
    ASSERT_NE(base, nullptr);
    struct Edge {
        int edge, divs, code;
    } edges[] = {{1, 4, 0}, {1, 3, 1}, {2, 3, 0}, {2, 4, 1}};
    for (const Edge &e : edges) {
        kx_OBJ es = build(model, ("ES" + std::to_string(e.edge) + std::to_string(e.divs)).c_str(), "EdgeSnake",
                          {kx_DEFAULTOBJECT, base}, {e.divs, 1, e.edge});
        ASSERT_NE(es, nullptr);
        EXPECT_EQ(kx_ObjectDivnFaults(es), e.code) << e.edge << " " << e.divs;
    }
    kx_OBJ fits = build(model, "OF", "OffsetSurf", {base, 0.3}, {4, 1, 3, 1, 0}, {1});
    kx_OBJ misfits = build(model, "OM", "OffsetSurf", {base, 0.3}, {4, 1, 4, 1, 0}, {1});
    ASSERT_TRUE(fits && misfits);
    EXPECT_EQ(kx_ObjectDivnFaults(fits), 0);
    EXPECT_EQ(kx_ObjectDivnFaults(misfits), 2);
}

// A surface of revolution is checked along its generator only (u), a ruled
// solid over its surfaces in u and v but not along w.
TEST_F(DivnFaults, RevolvedSurfacesAndRuledSolidsByDirection) {
    kx_OBJ gen = line("G", 2, 0, 2, 1, 4), axis = line("AX", 0, 0, 0, 1, 4);
    struct Rev {
        const char *name;
        std::vector<int32_t> div;
        int code;
    } revs[] = {{"RV1", {2, 1, 7, 1, 0}, 0}, {"RV2", {3, 1, 4, 1, 0}, 1}, {"RV3", {2, 2, 5, 3, 0}, 0}};
    for (const Rev &r : revs) {
        kx_OBJ rev = build(model, r.name, "RevSurf", {kx_DEFAULTOBJECT, gen, axis, 0.0, 90.0}, r.div);
        ASSERT_NE(rev, nullptr);
        EXPECT_EQ(kx_ObjectDivnFaults(rev), r.code) << r.name;
    }
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ s0 = sb.plane(0, 0, 1, 2, 0), s1 = sb.plane(0, 0, 1, 2, 1); // 8 x 8
    struct Solid {
        const char *name;
        std::vector<int32_t> div;
        int code;
    } solids[] = {{"V1", {4, 1, 3, 1, 4, 1, 0}, 2}, {"V2", {4, 1, 4, 1, 5, 1, 0}, 0}, {"V3", {3, 1, 2, 2, 5, 1, 0}, 1},
                  {"V4", {5, 1, 6, 1, 1, 1, 0}, 3}};
    for (const Solid &v : solids) {
        kx_OBJ solid = build(model, v.name, "RuledSolid", {kx_DEFAULTOBJECT, s0, s1}, v.div);
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(kx_ObjectDivnFaults(solid), v.code) << v.name;
    }
}

// The other blend types find their edges after their own leading supports:
// a BlendSurf2 after its bulge real, a BlendCtr after its centre point. The
// square's second edge is a quarter circle bowing out, drawn backwards, and
// the fourth edge ends 0.25 short.
TEST_F(DivnFaults, BlendTypesFindTheirEdgesAfterTheirLeadingSupports) {
    kx_OBJ e1 = line("E1", 0, 0, 1, 0), e3 = line("E3", 0, 1, 1, 1), e4 = line("E4", 0, 1, 0, 0.25);
    const double c = 0.5 * std::sqrt(2.0);
    kx_OBJ e2 = build(model, "E2", "Arc",
                      {kx_DEFAULTOBJECT, point(model, "E2a", 1, 1), point(model, "E2b", 0.5 + c, 0.5), point(model, "E2c", 1, 0)},
                      {8, 1, 1});
    ASSERT_NE(e2, nullptr);
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ two = build(model, "B2", "BlendSurf2", {0.0, d, d, e1, e2, e3, e4}, {4, 2, 4, 2, 0, 0}, {4});
    kx_OBJ ctr = build(model, "BC", "BlendCtr", {point(model, "Ctr", 0.5, 0.5, 1), d, d, e1, e2, e3, e4},
                       {4, 2, 4, 2, 0, 1}, {4});
    for (kx_OBJ blend : {two, ctr}) {
        ASSERT_NE(blend, nullptr);
        SCOPED_TRACE(kx_GetObjectName(blend));
        expectLastCornerOpen(blend);
    }
}

// Each type checks its own supports: curves of 12 divisions fit a count of
// 4 and 6, one of 10 does not; the surface BS is 8 by 6. The supports a
// type does not check (an XLoftSurf's before index 5, a BlendCtr's before
// index 3) hold the misfitting curve, which must not count.
TEST_F(DivnFaults, EachTypeChecksItsOwnSupportsAndDirections) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ a12 = arc("A12", 12), b12 = arc("B12", 12), a10 = arc("A10", 10);
    kx_OBJ base = build(model, "BS", "BSurf",
                        {point(model, "s0"), point(model, "s1", 1), point(model, "s2", 0, 1), point(model, "s3", 1, 1)},
                        {8, 1, 6, 1, 0, 1, 1, 2}, {4});
    kx_OBJ magnet = build(model, "MG", "AbsMagnet", {base, 0.3, 0.4});
    kx_OBJ edge = build(model, "ED", "EdgeSnake", {d, base}, {8, 1, 1});
    kx_OBJ bead = build(model, "SB", "AbsBead", {a12, 0.0});
    kx_OBJ thin = build(model, "TB", "BSurf",
                        {point(model, "t0"), point(model, "t1", 1), point(model, "t2", 0, 1), point(model, "t3", 1, 1)},
                        {8, 1, 4, 1, 0, 1, 1, 2}, {4});
    kx_OBJ solid = build(model, "RS", "RuledSolid", {d, base, thin}, {8, 1, 4, 1, 12, 1, 0});
    struct Case {
        const char *type;
        std::vector<kxtest::Arg> args;
        std::vector<int32_t> ints, sizes;
        int code;
    } cases[] = {
        {"UVSnake", {d, magnet}, {4, 1, 1}, {}, 0},      // along u: 8
        {"UVSnake", {d, magnet}, {3, 1, 1}, {}, 1},
        {"UVSnake", {d, magnet}, {4, 1, 2}, {}, 1},      // along v: 6
        {"MirrCurve", {d, a10, d}, {4, 1}, {}, 1},
        {"ALoftSurf", {d, a12, b12, a10}, {4, 1, 5, 1, 0, 2}, {}, 1},
        {"XLoftSurf", {d, a10, d, d, d, a12, b12}, {4, 1, 3, 1, 0, 2, 0}, {2}, 0},
        {"XLoftSurf", {d, d, d, d, d, a12, a10}, {4, 1, 3, 1, 0, 2, 0}, {2}, 1},
        {"BlendCtr", {point(model, "c1"), d, a10, a12, a12, b12, b12}, {4, 1, 4, 1, 0, 1}, {4}, 0},
        {"BlendCtr", {point(model, "c2"), d, d, a12, a12, b12, a10}, {4, 1, 4, 1, 0, 1}, {4}, 1},
        {"SweepSurf", {bead, a12, a10, d, d, d}, {4, 1, 5, 1, 0}, {}, 0},
        {"SweepSurf", {bead, a12, a10, d, d, d}, {4, 1, 4, 1, 0}, {}, 2},
        {"SweepSurf", {bead, a12, a10, d, d, d}, {5, 1, 4, 1, 0}, {}, 3},
        {"SweepSurf", {bead, d, a10, d, d, d}, {7, 1, 5, 1, 0}, {}, 0}, // no curve along u
        {"RelSurf", {base, point(model, "rf")}, {3, 1, 3, 1, 0}, {1}, 1},
        {"MirrSurf", {base, d}, {5, 1, 5, 1, 0}, {}, 3},
        {"TrimSurf", {magnet, edge}, {4, 1, 4, 1, 0, 1, 0}, {1}, 2}, // the magnet's surface is the base
        {"DegenSurf", {d, a10}, {4, 1, 5, 1, 0, 1}, {}, 1},          // integer 5 = 1: against u
        {"DegenSurf", {d, a10}, {4, 1, 5, 1, 0, 2}, {}, 0},          // otherwise against v
        {"DegenSurf", {d, a10}, {3, 1, 3, 1, 0, 0}, {}, 0},          // not checked
        {"BLoftSolid", {d, base, thin}, {4, 1, 3, 1, 2, 1, 0, 1}, {2}, 2},
        {"BLoftSolid", {d, base, thin}, {3, 1, 2, 1, 2, 1, 0, 1}, {2}, 1},
        {"CopySolid", {solid, d, d, 0.0, 0.0, 0.0}, {3, 1, 4, 1, 5, 1, 0}, {}, 5},
        {"CopySolid", {solid, d, d, 0.0, 0.0, 0.0}, {4, 1, 3, 1, 6, 1, 0}, {}, 2},
    };
    int k = 0;
    for (const Case &c : cases) {
        const std::string name = "C" + std::to_string(++k);
        kx_OBJ o = build(model, name.c_str(), c.type, c.args, c.ints, c.sizes);
        ASSERT_NE(o, nullptr) << c.type;
        EXPECT_EQ(kx_ObjectDivnFaults(o), c.code) << name << " " << c.type;
    }
}

// The whole model is listed in reverse topological order, not reverse
// model order: once R (made early) is put on W (made later), R's fault
// comes before W's.
TEST_F(DivnFaults, AllFaultsAreListedDependentsFirstAfterASupportIsReplaced) {
    kx_OBJ b = arc("B", 12);
    kx_OBJ r = rel("R", b, 3);
    kx_OBJ w = rel("W", arc("C", 10), 4);
    int canDelete = 0;
    ASSERT_EQ(kx_ReplaceObject2(b, w, &canDelete), 1);
    SDAH objs{0, nullptr};
    SDAI codes{0, nullptr};
    ASSERT_EQ(kx_DivnFaults(model, &objs, &codes), 2);
    EXPECT_EQ(std::vector<kx_OBJ>(objs.data, objs.data + 2), (std::vector<kx_OBJ>{r, w}));
    kx_RedimSDAH(&objs, 0);
    kx_RedimSDAI(&codes, 0);
}

// Two equal gaps: the first keeps the index. A SubSurf's snakes are its
// edges (the four edges of a plane meet at every corner); with two snakes
// there is no loop to measure.
TEST_F(DivnFaults, EqualGapsKeepTheFirstAndSubSurfEdges) {
    kx_OBJ poly = build(model, "PC", "PolyCurve",
                        {kx_DEFAULTOBJECT, line("P1", 0, 0, 1, 0), 0.3, line("P2", 1.5, 0, 2, 0), 0.6,
                         line("P3", 2.5, 0, 3, 0), 1.0},
                        {24, 1}, {3});
    double largest = -1;
    int index = 0;
    ASSERT_EQ(kx_PolyCurveGaps(poly, nullptr, &largest, &index), 1);
    EXPECT_NEAR(largest, 0.5, 1e-12);
    EXPECT_EQ(index, 1);

    kx_OBJ base = build(model, "BS", "BSurf",
                        {point(model, "s0"), point(model, "s1", 1), point(model, "s2", 0, 1), point(model, "s3", 1, 1)},
                        {8, 1, 8, 1, 0, 1, 1, 2}, {4});
    kx_OBJ edges[4];
    for (int k = 0; k < 4; ++k)
        edges[k] = build(model, ("ED" + std::to_string(k + 1)).c_str(), "EdgeSnake", {kx_DEFAULTOBJECT, base},
                         {8, 1, k + 1});
    kx_OBJ four = build(model, "S4", "SubSurf", {edges[0], edges[1], edges[2], edges[3]}, {8, 1, 8, 1, 0}, {4});
    kx_OBJ two = build(model, "S2", "SubSurf", {edges[0], edges[2]}, {8, 1, 8, 1, 0}, {2});
    ASSERT_TRUE(four && two);
    double gaps[4] = {-1, -1, -1, -1};
    int corner = 0;
    ASSERT_EQ(kx_BlendSurfGaps(four, gaps, &largest, &corner), 1);
    for (double g : gaps) EXPECT_NEAR(g, 0, 1e-12);
    EXPECT_EQ(corner, 1);
    EXPECT_EQ(kx_BlendSurfGaps(two, gaps, &largest, &corner), 0);
}

} // namespace
