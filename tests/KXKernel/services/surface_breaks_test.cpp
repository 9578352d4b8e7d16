// Break lists of surfaces: the gatherers through the C interface (knot
// levels, merging within 0.0001, reversal and level offsets of curve
// breaks, sorting, a surface support's own breaks) and the rules of the
// types that gather from their curve, graph and surface supports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "derived/derived_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

struct BreakLists {
    SDAF t{0, nullptr};
    SDAI level{0, nullptr};
    ~BreakLists() {
        kx_RedimSDAF(&t, 0);
        kx_RedimSDAI(&level, 0);
    }
    std::vector<std::pair<double, int>> pairs() const {
        std::vector<std::pair<double, int>> out;
        for (int i = 0; i < t.count; ++i)
            out.emplace_back(t.data[i], level.data[i]);
        return out;
    }
};

void expectBreaks(const std::vector<std::pair<double, int>> &got, const std::vector<std::pair<double, int>> &want,
                  const char *what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-12) << what << " " << i;
        EXPECT_EQ(got[i].second, want[i].second) << what << " " << i;
    }
}

std::vector<std::pair<double, int>> surfBreaks(kx_OBJ s, int dir) {
    std::vector<std::pair<double, int>> out;
    const int n = kx_NumSurfBreaks(s, dir, -1);
    for (int i = 1; i <= n; ++i)
        if (const s_BreakLine *b = kx_GetSurfBreak(s, dir, -1, i)) out.emplace_back(b->t, b->order);
    return out;
}

class SurfaceBreaks : public kxtest::KernelTest {
protected:
    kx_OBJ line(double x0, double y0, double x1, double y1) {
        const std::string n = "L" + std::to_string(counter++);
        return build(model, n.c_str(), "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), x0, y0, 0),
                      point(model, (n + "b").c_str(), x1, y1, 0)},
                     {8, 1});
    }
    // A polyline with a corner at (x1, y1), reached at chain parameter tj.
    kx_OBJ corner(double x0, double y0, double x1, double y1, double x2, double y2, double tj) {
        const std::string n = "PC" + std::to_string(counter++);
        return build(model, n.c_str(), "PolyCurve",
                     {kx_DEFAULTOBJECT, line(x0, y0, x1, y1), tj, line(x1, y1, x2, y2), 1.0}, {16, 1}, {2});
    }
    int counter = 0;
};

TEST_F(SurfaceBreaks, GatherersThroughTheInterface) {
    // Knots of order 4: a simple knot (level 3) is left out at L = 2, a
    // double knot is level 2, a triple one level 1.
    s_Array k;
    kx_InitializeArray(&k, 1);
    const std::vector<double> knots = {0, 0, 0, 0, 0.25, 0.5, 0.5, 0.75, 0.75, 0.75, 1, 1, 1, 1};
    kx_Redim(&k, 1, 1, int(knots.size()));
    for (size_t i = 0; i < knots.size(); ++i)
        kx::A1(&k, int(i) + 1) = knots[i];
    BreakLists kb;
    EXPECT_EQ(kx_AddKnotBreaks(&k, 4, 2, &kb.t, &kb.level), 2);
    expectBreaks(kb.pairs(), {{0.5, 2}, {0.75, 1}}, "knots");
    kx_Redim(&k, 0);

    // Order 1 (piecewise constant): an interior knot is a jump, level 0.
    s_Array k1;
    kx_InitializeArray(&k1, 1);
    kx_Redim(&k1, 1, 1, 3);
    kx::A1(&k1, 1) = 0;
    kx::A1(&k1, 2) = 0.5;
    kx::A1(&k1, 3) = 1;
    BreakLists jb;
    EXPECT_EQ(kx_AddKnotBreaks(&k1, 1, 2, &jb.t, &jb.level), 1);
    expectBreaks(jb.pairs(), {{0.5, 0}}, "order 1 knots");
    // No knots, knots of another shape or no order: nothing gathered.
    EXPECT_EQ(kx_AddKnotBreaks(nullptr, 4, 2, &jb.t, &jb.level), 0);
    EXPECT_EQ(kx_AddKnotBreaks(&k1, 0, 2, &jb.t, &jb.level), 0);
    kx_Redim(&k1, 0);

    // Merging: within 0.0001 only the lower level is kept; reversal maps p
    // to 1 - p; then sorting.
    BreakLists m;
    struct Merge {
        double p;
        int level, reversed;
    } merges[] = {{0.3, 2, 0}, {0.70005, 1, 1}, {0.6, 2, 0}, {0.6002, 2, 0}, {0.1, 1, 1}};
    for (const Merge &x : merges)
        kx_MergeBreak(&m.t, &m.level, x.p, x.level, x.reversed);
    expectBreaks(m.pairs(), {{0.3, 1}, {0.6, 2}, {0.6002, 2}, {0.9, 1}}, "merged");
    kx_MergeBreak(&m.t, &m.level, 0.05, 2, 0);
    kx_SortBreaks(&m.t, &m.level);
    expectBreaks(m.pairs(), {{0.05, 2}, {0.3, 1}, {0.6, 2}, {0.6002, 2}, {0.9, 1}}, "sorted");

    // Exactly 0.0001 apart is not within: both are kept.
    BreakLists edge;
    kx_MergeBreak(&edge.t, &edge.level, 0.0, 2, 0);
    kx_MergeBreak(&edge.t, &edge.level, 1e-4, 1, 0);
    expectBreaks(edge.pairs(), {{0.0, 2}, {1e-4, 1}}, "0.0001 apart");
    // Sorting keeps equal parameters in their gathered order.
    BreakLists ties;
    kx_RedimSDAF(&ties.t, 3);
    kx_RedimSDAI(&ties.level, 3);
    const double tt[3] = {0.5, 0.2, 0.5};
    const int tl[3] = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        ties.t.data[i] = tt[i];
        ties.level.data[i] = tl[i];
    }
    kx_SortBreaks(&ties.t, &ties.level);
    expectBreaks(ties.pairs(), {{0.2, 1}, {0.5, 2}, {0.5, 1}}, "ties");

    // A corner of a curve at 0.4: reversed it lies at 0.6; a level offset of
    // -1 never goes below 1; the default object and a point give nothing.
    kx_OBJ c = corner(0, 0, 1, 0, 1, 1, 0.4);
    ASSERT_EQ(dtest::tableError(c), 0);
    BreakLists cb;
    EXPECT_EQ(kx_AddCurveBreaks(c, 1, 2, -1, &cb.t, &cb.level), 1);
    EXPECT_EQ(kx_AddCurveBreaks(kx_DEFAULTOBJECT, 0, 2, 0, &cb.t, &cb.level), 0);
    EXPECT_EQ(kx_AddCurveBreaks(point(model, "Pt"), 0, 2, 0, &cb.t, &cb.level), 0);
    EXPECT_EQ(kx_AddCurveBreaks(c, 0, 0, 0, &cb.t, &cb.level), 0); // its level 1 is above L = 0
    expectBreaks(cb.pairs(), {{0.6, 1}}, "curve");
    EXPECT_EQ(kx_AddGraphBreaks(kx_DEFAULTOBJECT, 2, &cb.t, &cb.level), 0);
    EXPECT_EQ(kx_AddSnakeBreaks(c, 0, 2, &cb.t, &cb.level), 0); // not a snake

    // A RuledSurf whose first curve has its corner at 0.3 and whose second,
    // drawn the other way, at 0.7: one u break at 0.3, level 1; nothing in v.
    const int was = kx_GetMCReversal();
    kx_SetMCReversal(1);
    kx_OBJ c1 = corner(0, 0, 3, 0, 3, 7, 0.3), c2 = corner(10, 7, 10, 3, 13, 3, 0.7);
    kx_OBJ rs = build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, c1, c2}, {8, 1, 8, 1, 0});
    ASSERT_EQ(dtest::tableError(rs), 0) << kx_GetObjectError(rs);
    expectBreaks(surfBreaks(rs, 1), {{0.3, 1}}, "ruled u");
    EXPECT_TRUE(surfBreaks(rs, 2).empty());
    // The same through the range gatherer, and a surface support's own list.
    BreakLists rb;
    EXPECT_EQ(kx_AddCurveRangeBreaks(rs, 1, 2, 2, &rb.t, &rb.level), 2);
    expectBreaks(rb.pairs(), {{0.3, 1}}, "range");
    BreakLists sb;
    EXPECT_EQ(kx_AddSupportSurfBreaks(rs, 1, 2, &sb.t, &sb.level), 1);
    expectBreaks(sb.pairs(), {{0.3, 1}}, "support");
    kx_SetMCReversal(was);

    // A surface reparameterised by a degree-1 Relabel through 0, 0.6, 1: a
    // collected break at 0.3 maps back to t = 0.25, and the relabel's own
    // joint at t = 0.5 is added at its degree's level.
    kx_OBJ rl = build(model, "RLB", "Relabel", {0.0, 0.6, 1.0}, {1}, {3});
    kx_OBJ rr = build(model, "RR", "RuledSurf", {rl, line(0, 0, 10, 0), line(0, 10, 10, 10)}, {8, 1, 8, 1, 0});
    ASSERT_EQ(dtest::tableError(rr), 0) << kx_GetObjectError(rr);
    BreakLists lb;
    kx_MergeBreak(&lb.t, &lb.level, 0.3, 1, 0);
    kx_AddRelabelBreaks(rr, 2, &lb.t, &lb.level);
    kx_SortBreaks(&lb.t, &lb.level);
    expectBreaks(lb.pairs(), {{0.25, 1}, {0.5, 1}}, "relabel");
}

// Surfaces over supports with known corners: each stores its breaks where
// its type's rule puts them. The blend's boundary loop runs curve 3 against
// u and curve 2 against v, so their corners land at 1 - p; the offset of a
// curved base loses one level, a zero offset keeps the base's.
TEST_F(SurfaceBreaks, TypesGatherFromTheirSupports) {
    using Breaks = std::vector<std::pair<double, int>>;
    kxtest::SurfaceBuilder sb(model);
    kxtest::Net net;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 6; ++i)
            net.push_back({double(i), double(j) + 0.3 * i, std::sin(i + 2.0 * j)});
    // Order 4 in u with a double knot at 0.5: a curvature break (level 2).
    kx_OBJ base = sb.nurbsurf(net, std::vector<double>(net.size(), 1.0), 6, 3, 2, sb.knotList({0, 0.5, 0.5, 1}));
    ASSERT_EQ(dtest::tableError(base), 0) << kx_GetObjectError(base);
    kx_OBJ dc = corner(0, 0, 3, 1, 10, 0, 0.3);
    // Snakes over a surface bent at (um, vm), reached at tj.
    kx_OBJ host = build(model, "HS", "RuledSurf",
                        {kx_DEFAULTOBJECT, line(0, 0, 10, 0), line(0, 10, 10, 10)}, {8, 1, 8, 1, 0});
    int snakes = 0;
    auto straight = [&](double u0, double v0, double u1, double v1) {
        const std::string n = "SN" + std::to_string(snakes++);
        return build(model, n.c_str(), "LineSnake",
                     {kx_DEFAULTOBJECT, build(model, (n + "a").c_str(), "AbsMagnet", {host, u0, v0}),
                      build(model, (n + "b").c_str(), "AbsMagnet", {host, u1, v1})},
                     {16, 1});
    };
    auto snake = [&](double u0, double v0, double um, double vm, double u1, double v1, double tj) {
        const std::string n = "PS" + std::to_string(snakes++);
        return build(model, n.c_str(), "PolySnake",
                     {kx_DEFAULTOBJECT, straight(u0, v0, um, vm), tj, straight(um, vm, u1, v1), 1.0}, {16, 1}, {2});
    };
    // A boundary loop drawn 1 forwards, 2 backwards (corner at 0.7), 3
    // forwards (corner at 0.4, against u), 4 backwards (corner at 0.6).
    kx_OBJ b1 = corner(0, 0, 3, -1, 10, 0, 0.3), b2 = corner(10, 10, 11, 3, 10, 0, 0.7),
           b3 = corner(10, 10, 4, 11, 0, 10, 0.4), b4 = corner(0, 0, -1, 6, 0, 10, 0.6);
    // A sweep along a straight path of a shape with its corner at 0.3.
    kx_OBJ path = build(model, "PA", "Line",
                        {kx_DEFAULTOBJECT, point(model, "PA0", 5, 0.5, -5), point(model, "PA1", 5, 0.5, 5)}, {8, 1});
    kx_OBJ onPath = build(model, "BP", "AbsBead", {path, 0.5});
    // A bent line from a fixed point to a bead sliding over a curve with its
    // corner at 0.3: the bend is a v break, the host's corner a u break.
    kx_OBJ slider = build(model, "BS", "AbsBead", {dc, 0.0}), bend = point(model, "M", 0, 0, 2);
    kx_OBJ moving = build(model, "MV", "PolyCurve",
                          {kx_DEFAULTOBJECT,
                           build(model, "MA", "Line", {kx_DEFAULTOBJECT, point(model, "Top", 0, 0, 5), bend}, {8, 1}),
                           0.4, build(model, "MB", "Line", {kx_DEFAULTOBJECT, bend, slider}, {8, 1}), 1.0},
                          {16, 1}, {2});
    // A rolling-ball fillet between a wall and a floor meeting along a
    // straight spine whose speed jumps at 0.3 (a level 2 break), with a
    // graph whose linear pieces meet at 0.5.
    auto seg = [&](const char *n, double x0, double y0, double z0, double x1, double y1, double z1) {
        const std::string s(n);
        return build(model, n, "Line",
                     {kx_DEFAULTOBJECT, point(model, (s + "a").c_str(), x0, y0, z0),
                      point(model, (s + "b").c_str(), x1, y1, z1)},
                     {8, 1});
    };
    kx_OBJ wall = build(model, "WA", "RuledSurf",
                        {kx_DEFAULTOBJECT, seg("W1", 0, -0.5, -0.5, 0, 2.5, -0.5), seg("W2", 0, -0.5, 2, 0, 2.5, 2)},
                        {8, 1, 8, 1, 0});
    kx_OBJ floor = build(model, "FL", "RuledSurf",
                         {kx_DEFAULTOBJECT, seg("F1", -0.5, -0.5, 0, 2, -0.5, 0), seg("F2", -0.5, 2.5, 0, 2, 2.5, 0)},
                         {8, 1, 8, 1, 0});
    kx_OBJ spine = build(model, "SP", "PolyCurve",
                         {kx_DEFAULTOBJECT, seg("S1", 0, 0, 0, 0, 0.6, 0), 0.3, seg("S2", 0, 0.6, 0, 0, 2, 0), 1.0},
                         {16, 1}, {2});
    kx_OBJ radius = build(model, "GR", "BGraph", {0.0, 0.2, 1.0}, {1}, {3});
    struct Case {
        const char *what;
        kx_OBJ surface;
        Breaks u, v;
    } cases[] = {
        {"blend", build(model, "BL", "BlendSurf", {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, b1, b2, b3, b4}, {4, 2, 4, 2, 0}, {4}),
         {{0.3, 1}, {0.6, 1}},
         {{0.3, 1}, {0.6, 1}}},
        {"blend with a bulge",
         build(model, "B2", "BlendSurf2", {0.0, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, b1, b2, b3, b4}, {4, 2, 4, 2, 0, 0},
               {4}),
         {{0.3, 1}, {0.6, 1}},
         {{0.3, 1}, {0.6, 1}}},
        {"blend through a centre",
         build(model, "BC", "BlendCtr",
               {point(model, "Ctr", 5, 5, 1), kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, b1, b2, b3, b4},
               {4, 2, 4, 2, 0, 1}, {4}),
         {{0.3, 1}, {0.6, 1}},
         {{0.3, 1}, {0.6, 1}}},
        // Degree 1 over four values in u: knots at 1/3 and 2/3 (level 1);
        // degree 2 over four values in v: a knot at 1/2 (level 2).
        {"super blend",
         build(model, "SB", "SuperBlend",
               {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, corner(0, 0, 3, -1, 10, 0, 0.3), line(10, 10, 10, 0),
                line(10, 10, 0, 10), line(0, 10, 0, 0), 0.0, 0.0, 0.0, 0.0},
               {4, 2, 4, 2, 0, 0, 0, 0, 0, 1, 4, 2, 4}, {4}),
         {{0.3, 1}, {1 / 3.0, 1}, {2 / 3.0, 1}},
         {{0.5, 2}}},
        {"degenerate in u", build(model, "D1", "DegenSurf", {kx_DEFAULTOBJECT, dc}, {4, 1, 4, 1, 0, 1}), {{0.3, 1}}, {}},
        {"degenerate reversed", build(model, "D2", "DegenSurf", {kx_DEFAULTOBJECT, dc}, {4, 1, 4, 1, 0, -1}),
         {{0.7, 1}},
         {}},
        {"degenerate in v", build(model, "D3", "DegenSurf", {kx_DEFAULTOBJECT, dc}, {4, 1, 4, 1, 0, 2}), {}, {{0.3, 1}}},
        {"sweep",
         build(model, "SW", "SweepSurf",
               {onPath, corner(4, 0, 5, 1, 6, 0, 0.3), kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                kx_DEFAULTOBJECT},
               {8, 1, 8, 1, 0}),
         {},
         {{0.3, 1}}},
        // The joints of the first and last scaling graphs are u breaks.
        {"sweep scaled",
         build(model, "SX", "SweepSurf",
               {onPath, corner(4, 0, 5, 1, 6, 0, 0.3), kx_DEFAULTOBJECT,
                build(model, "GS", "BGraph", {1.0, 0.8, 1.2}, {1}, {3}), kx_DEFAULTOBJECT,
                build(model, "GT", "BGraph", {1.0, 1.1, 0.9, 1.0}, {1}, {4})},
               {8, 1, 8, 1, 0}),
         {{1 / 3.0, 1}, {0.5, 1}, {2 / 3.0, 1}},
         {{0.3, 1}}},
        {"procedural curve", build(model, "PV", "ProcCvSurf", {moving, slider}, {4, 1, 4, 1, 0}, {1}), {{0.3, 1}},
         {{0.4, 1}}},
        {"sub-surface of two snakes",
         build(model, "SS", "SubSurf",
               {snake(0, 0.2, 0.5, 0.1, 1, 0.2, 0.3), snake(0, 0.8, 0.5, 0.9, 1, 0.8, 0.3)}, {8, 1, 8, 1, 0}, {2}),
         {{0.3, 1}},
         {}},
        // A loop drawn all forwards: curves 3 and 4 run against u and v.
        {"sub-surface of four snakes",
         build(model, "S4", "SubSurf",
               {snake(0, 0.2, 0.5, 0.1, 1, 0.2, 0.3), snake(1, 0.2, 0.9, 0.5, 1, 0.8, 0.7),
                snake(1, 0.8, 0.5, 0.9, 0, 0.8, 0.4), snake(0, 0.8, 0.1, 0.4, 0, 0.2, 0.25)},
               {8, 1, 8, 1, 0}, {4}),
         {{0.3, 1}, {0.6, 1}},
         {{0.7, 1}, {0.75, 1}}},
        {"rolling-ball fillet",
         build(model, "RB", "RBFillet", {kx_DEFAULTOBJECT, spine, wall, floor, 0.4, radius}, {8, 1, 4, 1, 0, 0}),
         {{0.3, 2}, {0.5, 1}},
         {}},
        {"offset", build(model, "OF", "OffsetSurf", {base, 0.3}, {8, 1, 8, 1, 0}, {1}), {{0.5, 1}}, {}},
        {"zero offset", build(model, "OZ", "OffsetSurf", {base, 0.0}, {8, 1, 8, 1, 0}, {1}), {{0.5, 2}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.surface, nullptr);
        ASSERT_EQ(dtest::tableError(c.surface), 0) << kx_GetObjectError(c.surface);
        expectBreaks(surfBreaks(c.surface, 1), c.u, "u");
        expectBreaks(surfBreaks(c.surface, 2), c.v, "v");
    }
    // A snake's corner (level 1) is left out at L = 0, kept at 1; reversed it lies
    // at 1 - 0.3.
    kx_OBJ bentSnake = snake(0, 0.2, 0.5, 0.1, 1, 0.2, 0.3);
    ASSERT_EQ(dtest::tableError(bentSnake), 0) << kx_GetObjectError(bentSnake);
    BreakLists sn;
    EXPECT_EQ(kx_AddSnakeBreaks(bentSnake, 1, 0, &sn.t, &sn.level), 0);
    EXPECT_EQ(kx_AddSnakeBreaks(bentSnake, 1, 1, &sn.t, &sn.level), 1);
    expectBreaks(sn.pairs(), {{0.7, 1}}, "snake");
}

// The rules that take no break from a support: a BLoftSurf's v breaks are
// the interior knots of its order over its master count (c = 5: Type 1
// gives quarters at level 1, Type 2 thirds at level 2, Type 3 the half at
// level 3, beyond the level 2 gathered), while a corner of one master curve
// is its u break; a DegenSurf's curve gives its breaks to u or v by |Type|,
// reversed when Type is negative.
TEST_F(SurfaceBreaks, LoftKnotsAndDegenerateCurveRules) {
    using Breaks = std::vector<std::pair<double, int>>;
    auto loft = [&](const char *name, int type) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT};
        for (int k = 0; k < 5; ++k)
            args.emplace_back(k == 2 ? corner(0, 2 * k, 3, 2 * k + 1, 10, 2 * k, 0.3)
                                     : line(0, 2 * k + 0.1 * k * k, 10, 2 * k));
        return build(model, name, "BLoftSurf", args, {8, 1, 8, 1, 0, type}, {5});
    };
    kx_OBJ dc = corner(0, 0, 3, 1, 10, 0, 0.3);
    auto degen = [&](const char *name, int type) {
        return build(model, name, "DegenSurf", {kx_DEFAULTOBJECT, dc}, {8, 1, 8, 1, 0, type});
    };
    struct Case {
        const char *what;
        kx_OBJ s;
        Breaks u, v;
    } cases[] = {
        {"BLoftSurf Type 1", loft("B1", 1), {{0.3, 1}}, {{0.25, 1}, {0.5, 1}, {0.75, 1}}},
        {"BLoftSurf Type 2", loft("B2", 2), {{0.3, 1}}, {{1.0 / 3, 2}, {2.0 / 3, 2}}},
        {"BLoftSurf Type 3", loft("B3", 3), {{0.3, 1}}, {}},
        {"DegenSurf Type 1", degen("D1", 1), {{0.3, 1}}, {}},
        {"DegenSurf Type -1", degen("Dm1", -1), {{0.7, 1}}, {}},
        {"DegenSurf Type 2", degen("D2", 2), {}, {{0.3, 1}}},
        {"DegenSurf Type -2", degen("Dm2", -2), {}, {{0.7, 1}}},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.s, nullptr) << c.what;
        ASSERT_EQ(dtest::tableError(c.s), 0) << c.what;
        expectBreaks(surfBreaks(c.s, 1), c.u, c.what);
        expectBreaks(surfBreaks(c.s, 2), c.v, c.what);
    }
}

} // namespace
