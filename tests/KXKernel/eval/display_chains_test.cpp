// Display chains of curves, snakes and surfaces (the on-request line, the
// control polygon, the control net), the chain node record and the chain
// accessors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include <cmath>
#include <memory>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/model.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/point_ref.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;

// Fixture for the display chain tests that need a model. It adds a surface builder to the point
// fixture, so a test can place planes, surfaces and magnets in the same model as its points and
// curves.
class DisplayChains : public kxtest::PointFixture {
protected:
    void SetUp() override {
        PointFixture::SetUp();
        // The builder is made on the model, so the base SetUp has to run first.
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    // Places a magnet on surface s at the parameters (u, v). The name comes from the surface
    // builder, so that repeated calls in one test do not have to invent one.
    kx_OBJ mag(kx_OBJ s, double u, double v) {
        return build(model, sb->name("M").c_str(), "AbsMagnet", {s, u, v});
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

// The arguments after the head are columns, lines and points, in that order. A call with 3, 2, 7
// therefore makes a node of 7 rows with 3 columns and 2 lines.
TEST(TableChainNode, NodesAreAppendedWithTheirBlocksSized) {
    TableChain *head = nullptr;
    TableChain *a = kx_NewTableChainNode(&head, 3, 2, 7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(head, a);
    EXPECT_EQ((std::vector<int>{a->rows, a->columns, a->lines, a->level}), (std::vector<int>{7, 3, 2, 0}));
    EXPECT_NE(a->points, nullptr);
    EXPECT_NE(a->line, nullptr);
    EXPECT_EQ(a->reference, nullptr);
    EXPECT_EQ(a->next, nullptr);
    // An empty node has no blocks; it goes to the end of the chain.
    TableChain *b = kx_NewTableChainNode(&head, 3, 0, 0);
    // A size of zero is allowed and still gives a node, with null block pointers. Code that walks
    // a chain has to expect such nodes between filled ones.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->points, nullptr);
    EXPECT_EQ(b->line, nullptr);
    TableChain *c = kx_NewTableChainNode(&head, 9, 1, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(head, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    // Sizes that cannot be: nothing is appended.
    EXPECT_EQ(kx_NewTableChainNode(&head, 3, -1, 4), nullptr);
    // The refused request with -1 lines must leave the chain as it was, so c is still the last
    // node.
    EXPECT_EQ(c->next, nullptr);
    // One call on the head frees the whole chain, so the pointers a, b and c must not be used
    // after it.
    kx_FreeTableChain(head);
    kx_FreeTableChain(nullptr);
}

TEST(TableChainNode, EveryValueWrittenToANodeStaysAndBlocksACallerPutInPlaceAreFreed) {
    // The shapes include one without lines and one without points, each in the middle or at the
    // end of a chain of ordinary nodes.
    struct Shape {
        int columns, lines, points;
    } shapes[] = {{3, 1, 9}, {5, 1, 72}, {9, 3, 1}, {3, 7, 2}, {3, 0, 4}, {5, 2, 0}};
    TableChain *head = nullptr;
    std::vector<TableChain *> nodes;
    for (const Shape &s : shapes) {
        TableChain *n = kx_NewTableChainNode(&head, s.columns, s.lines, s.points);
        ASSERT_NE(n, nullptr);
        nodes.push_back(n);
        // The values are the node's number times 1000 plus the index. The largest node has 72 * 5
        // = 360 values, so no two nodes share a value, and data written into a neighbour's block
        // is recognised.
        for (int i = 0; i < s.points * s.columns; ++i)
            n->points[i] = 1000.0 * double(nodes.size()) + i;
        for (int k = 0; k < s.lines; ++k)
            n->line[k] = {k + 1, -k - int(nodes.size())};
        n->level = int(nodes.size());
    }
    // Reading starts only after all the nodes have been written. A check directly after each write
    // would miss a later node overwriting an earlier one.
    for (size_t j = 0; j < nodes.size(); ++j) {
        const TableChain *n = nodes[j];
        const Shape &s = shapes[j];
        EXPECT_EQ((std::vector<int>{n->rows, n->columns, n->lines, n->level}),
                  (std::vector<int>{s.points, s.columns, s.lines, int(j + 1)}));
        EXPECT_EQ(n->next, j + 1 < nodes.size() ? nodes[j + 1] : nullptr);
        for (int i = 0; i < s.points * s.columns; ++i)
            ASSERT_EQ(n->points[i], 1000.0 * double(j + 1) + i) << j << " " << i;
        for (int k = 0; k < s.lines; ++k) {
            EXPECT_EQ(n->line[k].first, k + 1);
            EXPECT_EQ(n->line[k].color, -k - int(j + 1));
        }
    }
    // A caller that grows a node puts heap blocks of its own in place of
    // the node's: freeing the chain frees those.
    nodes[0]->points = static_cast<double *>(std::malloc(40 * 3 * sizeof(double)));
    // The row count is changed together with the block, which has room for 40 rows of 3 columns.
    nodes[0]->rows = 40;
    // Here only the line table is replaced and the points stay as they were, so the two blocks of
    // a node have to be freed independently of each other.
    nodes[2]->line = static_cast<TableChainLine *>(std::malloc(5 * sizeof(TableChainLine)));
    nodes[2]->lines = 5;
    // No expectation follows this call. A wrong release would show as a crash or in a memory
    // checker.
    kx_FreeTableChain(head);
}

TEST(TableChainNode, LinesRunToTheNextLinesFirstPoint) {
    TableChain *head = nullptr;
    TableChain *n = kx_NewTableChainNode(&head, 3, 3, 10);
    ASSERT_NE(n, nullptr);
    // The first field of a line counts points from 1, while the function under test returns a row
    // counted from 0.
    n->line[0] = {1, 1};
    n->line[1] = {4, 1};
    n->line[2] = {9, 1};
    struct Case {
        int k, first, count;
    } cases[] = {{0, 0, 3}, {1, 3, 5}, {2, 8, 2}, {3, -1, 0}, {-1, -1, 0}};
    for (const Case &c : cases) {
        // Starts at a value that no case expects, so the count of 0 has to be written by the call
        // even when there is no such line.
        int count = -5;
        EXPECT_EQ(kx_TableChainLineRows(n, c.k, &count), c.first) << c.k;
        EXPECT_EQ(count, c.count) << c.k;
    }
    // A line table that runs past the points gives no line.
    n->line[2].first = 12;
    // The line now claims to start at point 12 of a node that has 10.
    int count = -5;
    EXPECT_EQ(kx_TableChainLineRows(n, 2, &count), -1);
    EXPECT_EQ(count, 0);
    kx_FreeTableChain(head);
}

TEST_F(DisplayChains, CurveHasItsOnRequestLineAndControlPolygon) {
    const std::vector<std::vector<double>> P = {{0, 0, 0}, {4, 1, 0}, {6, 3, 1}, {8, 2, 0}};
    std::vector<Arg> args = {kx_DEFAULTOBJECT};
    for (size_t i = 0; i < P.size(); ++i)
        args.push_back(kxtest::point(model, ("p" + std::to_string(i)).c_str(), P[i][0], P[i][1], P[i][2]));
    kx_OBJ bc = build(model, "bc", "BCurve", args, {8, 2, 1}, {4});
    ASSERT_EQ(kx_ForceValidTable(bc), 1) << kx_GetObjectError(bc);
    // Node 0 is the line drawn on request and node 1 the control polygon. The checks below rely on
    // this order.
    ASSERT_EQ(kx_GetTableChainNumNodes(bc), 2);
    const TableChain *line = kx_GetObjectTableChainNode(bc, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->columns, 3);
    // The nine rows are the curve at 0.1 to 0.9, so the two end points are not among them.
    EXPECT_EQ(line->rows, 9);
    ASSERT_EQ(line->lines, 1);
    EXPECT_EQ(line->line[0].first, 1);
    // The complement of a colour c is -c - 1, which is negative for zero and above: colour 3 would
    // be stored as -4. The colour can be recovered by complementing again, so the sign marks the
    // line without losing its colour.
    EXPECT_EQ(line->line[0].color, ~kx_GetObjectColor(bc));
    EXPECT_LT(line->line[0].color, 0) << "drawn only on request";
    for (int i = 0; i < 9; ++i) {
        double p[3];
        ASSERT_EQ(kx_CurvePt(bc, 0.1 * (i + 1), p), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(line->points[3 * i + k], p[k], 1e-12) << i;
    }
    const TableChain *poly = kx_GetObjectTableChainNode(bc, 1);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->rows, 4);
    ASSERT_EQ(poly->lines, 1);
    EXPECT_EQ(poly->line[0].color, 8);
    // The polygon must hold the support points exactly, whereas the samples above are compared
    // within a tolerance.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(poly->points[3 * i + k], P[size_t(i)][size_t(k)]);
    // The accessors: node 2 is past the end, and so is line 1 of a node.
    EXPECT_EQ(kx_GetObjectTableChainNode(bc, 2), nullptr);
    EXPECT_EQ(kx_GetObjectTableChainNode(bc, -1), nullptr);
    int count = 0, columns = 0;
    // The pointer returned for the first line is the start of the node's own block and not a copy,
    // so it is good only as long as the chain is.
    EXPECT_EQ(kx_GetTableChainNodeLine(bc, 1, 0, &count, &columns), poly->points);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(kx_GetTableChainNodeLine(bc, 1, 1, &count, &columns), nullptr);
    EXPECT_EQ(kx_GetTableChainNodeLine(bc, 2, 0, &count, &columns), nullptr);

    // A type that does not show control points has the line only.
    kx_OBJ ln = build(
        model, "ln", "Line",
        {kx_DEFAULTOBJECT, kxtest::point(model, "a", 0, 0, 0), kxtest::point(model, "b", 10, 0, 0)}, {10, 1});
    ASSERT_EQ(kx_GetTableChainNumNodes(ln), 1);
    // Row 4 is the fifth sample, at parameter 0.5, so x is half of the line's length of 10.
    EXPECT_NEAR(kx_GetObjectTableChainNode(ln, 0)->points[3 * 4], 5.0, 1e-12);
}

// The chain of a valid curve is made from the forms its evaluation kept
// (the piecewise form, the exact form and its control points) where they
// serve: its on-request line holds, bit for bit, what kx_EvalCurve gives at
// 0.1 ... 0.9, and its control polygon what kx_GetControlPoints gives, for
// every degree, knot vector, weight, relabel and direction.
TEST_F(DisplayChains, CurveChainsHoldTheEvaluatorsAndControlPointsBits) {
    const double xyz[][3] = {{0.1, 0.2, 0.3}, {4.7, 1.3, -0.1}, {6.1, 3.3, 1.7}, {8.9, 2.1, 0.3},
                             {11.3, -1.7, 2.9}, {13.1, 0.7, -3.3}, {17.9, 2.3, 1.1}};
    std::vector<kx_OBJ> p;
    for (size_t i = 0; i < std::size(xyz); ++i)
        p.push_back(kxtest::point(model, ("cp" + std::to_string(i)).c_str(), xyz[i][0], xyz[i][1], xyz[i][2]));
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    kx_OBJ ex = build(model, "RX", "ExpRelabel", {2.0}, {1});
    // Used by the quadratic NURBCurve below, whose four points of order 3 need three knot values.
    kx_OBJ kl = sb->knotList({0.0, 0.3, 1.0});
    // Builds a BCurve on the first count points with the given relabel. The count is also passed
    // as the list length, so it must not exceed the seven points in p.
    auto bcurve = [&](const char *name, kx_OBJ relabel, int count, int degree, int divisions) {
        std::vector<Arg> args = {relabel};
        for (int i = 0; i < count; ++i)
            args.push_back(p[size_t(i)]);
        return build(model, name, "BCurve", args, {divisions, 1, degree}, {count});
    };
    struct Case {
        const char *what;
        kx_OBJ curve;
    } cases[] = {
        {"BCurve degree 1", bcurve("B1", kx_DEFAULTOBJECT, 4, 1, 8)},
        {"BCurve degree 2", bcurve("B2", kx_DEFAULTOBJECT, 3, 2, 8)},
        {"BCurve degree 3, one piece", bcurve("B3", kx_DEFAULTOBJECT, 4, 3, 10)},
        {"BCurve degree 3, four pieces", bcurve("B3p", kx_DEFAULTOBJECT, 7, 3, 7)},
        {"BCurve degree 4", bcurve("B4", kx_DEFAULTOBJECT, 6, 4, 12)},
        {"BCurve degree above its points", bcurve("B9", kx_DEFAULTOBJECT, 3, 9, 8)},
        {"BCurve of two points", bcurve("Bt", kx_DEFAULTOBJECT, 2, 3, 8)},
        {"BCurve relabelled", bcurve("Br", rl, 5, 3, 8)},
        {"BCurve by an exponential relabel", bcurve("Bx", ex, 5, 2, 8)},
        {"BCurve with its points reversed",
         build(model, "Bv", "BCurve", {kx_DEFAULTOBJECT, p[4], p[3], p[2], p[1], p[0]}, {8, 1, 3}, {5})},
        {"Line", build(model, "L", "Line", {kx_DEFAULTOBJECT, p[0], p[3]}, {10, 1})},
        {"Line with its ends swapped", build(model, "Ls", "Line", {kx_DEFAULTOBJECT, p[3], p[0]}, {10, 1})},
        {"Line relabelled", build(model, "Lr", "Line", {rl, p[1], p[2]}, {8, 1})},
        {"Line by an exponential relabel", build(model, "Lx", "Line", {ex, p[1], p[2]}, {8, 1})},
        {"CCurve", build(model, "CC", "CCurve", {kx_DEFAULTOBJECT, p[0], p[1], p[2], p[3], p[4]}, {6, 2, 3}, {5})},
        {"MCurve", build(model, "MC", "MCurve", {kx_DEFAULTOBJECT, 0.5, 0.25, p[0], p[1], p[2], p[3], p[4]}, {6, 2},
                         {5})},
        {"NURBCurve, rational",
         build(model, "NC", "NURBCurve", {kx_DEFAULTOBJECT, kl, p[0], 1.0, p[1], 2.0, p[2], 0.5, p[3], 1.0},
               {20, 1, 2}, {4})},
        {"Arc", build(model, "AR", "Arc", {kx_DEFAULTOBJECT, p[0], p[2], p[3]}, {8, 1, 1})},
    };
    // The comparison is by bytes, so a result that differs only in the last place or in the sign
    // of a zero fails.
    auto bits = [](const double *a, const double *b, int n) { return std::memcmp(a, b, sizeof(double) * size_t(n)) == 0; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.curve, nullptr);
        ASSERT_EQ(kx_ForceValidTable(c.curve), 1) << kx_GetObjectError(c.curve);
        ASSERT_GE(kx_GetTableChainNumNodes(c.curve), 1);
        const TableChain *line = kx_GetObjectTableChainNode(c.curve, 0);
        ASSERT_EQ(line->rows, 9);
        // The parameters are formed as 0.1 * (i + 1) and not written as decimals. In doubles 0.1 *
        // 3 is 0.30000000000000004 and not 0.3, and such a difference could change the last bits
        // of a point.
        double t[9], expected[27];
        for (int i = 0; i < 9; ++i)
            t[i] = 0.1 * (i + 1);
        ASSERT_EQ(kx_EvalCurve(c.curve, t, 9, 0, 0, expected), 1);
        EXPECT_TRUE(bits(line->points, expected, 27)) << line->points[12] << " " << expected[12];
        // Types that do not show control points have a single node, and for them the comparison
        // ends here.
        if (kx_GetTableChainNumNodes(c.curve) < 2) continue;
        const TableChain *poly = kx_GetObjectTableChainNode(c.curve, 1);
        int n = 0;
        // The scoped array releases its block at the end of each pass, including when an assertion
        // leaves the test early.
        kx::ScopedArray P(kx_ARRAY_REAL);
        ASSERT_EQ(kx_GetControlPoints(c.curve, &n, &P, nullptr), 0);
        ASSERT_EQ(poly->rows, n);
        EXPECT_TRUE(bits(poly->points, static_cast<const double *>(P.a.data), 3 * n));
    }
    // The forms serve a curve evaluated again after a support moved.
    kx_OBJ b = cases[3].curve; // degree 3, four pieces
    // Valid before the change, so that the curve has kept forms from its earlier evaluation when
    // the support moves.
    ASSERT_EQ(kx_ForceValidTable(b), 1);
    ASSERT_EQ(kx_SetObjectReal(p[2], 0, 5.5), 0);
    ASSERT_EQ(kx_SetObjectReal(p[2], 2, 7.5), 0);
    // Setting the coordinates is followed by invalidating the point together with its dependents.
    // The curve is then evaluated again by the next call, and its chain must come from the new
    // forms.
    kx_InvalidateObjectAndDependencies(p[2]);
    ASSERT_EQ(kx_ForceValidTable(b), 1);
    // The node is fetched anew after the evaluation, because the chain may have been rebuilt.
    const TableChain *poly = kx_GetObjectTableChainNode(b, 1);
    ASSERT_NE(poly, nullptr);
    // Entries 6 to 8 are the third control point. Its x was 6.1 and its z 1.7 before the move, so
    // old data would be noticed.
    EXPECT_EQ(poly->points[6], 5.5);
    EXPECT_EQ(poly->points[8], 7.5);
}

TEST_F(DisplayChains, SnakeControlLegsAreCutIntoEightStepsOnTheHost) {
    // (u, v) -> (4u - 2, 4v - 2, 1)
    kx_OBJ plane = sb->plane(-2, -2, 4, 4, 1.0);
    // The control points in the plane's parameters. The middle one is on no line between the other
    // two, so the two legs have different directions.
    const double uv[3][2] = {{0.1, 0.2}, {0.5, 0.9}, {0.8, 0.3}};
    kx_OBJ bs = build(model, "bs", "BSnake",
                      {kx_DEFAULTOBJECT, mag(plane, uv[0][0], uv[0][1]), mag(plane, uv[1][0], uv[1][1]),
                       mag(plane, uv[2][0], uv[2][1])},
                      {16, 1, 3}, {3});
    ASSERT_EQ(kx_ForceValidTable(bs), 1) << kx_GetObjectError(bs);
    ASSERT_EQ(kx_GetTableChainNumNodes(bs), 2);
    const TableChain *line = kx_GetObjectTableChainNode(bs, 0);
    // Nodes on a surface have five columns: x, y, z and then the parameters u, v. The loop below
    // checks that the two parts of each row describe the same place on the plane.
    EXPECT_EQ(line->columns, 5);
    EXPECT_EQ(line->rows, 9);
    for (int i = 0; i < 9; ++i) {
        const double *p = line->points + 5 * i;
        EXPECT_NEAR(p[0], 4 * p[3] - 2, 1e-12);
        EXPECT_NEAR(p[1], 4 * p[4] - 2, 1e-12);
        EXPECT_NEAR(p[2], 1.0, 1e-12);
    }
    const TableChain *legs = kx_GetObjectTableChainNode(bs, 1);
    ASSERT_NE(legs, nullptr);
    EXPECT_EQ(legs->columns, 5);
    ASSERT_EQ(legs->rows, 18); // 9 (n - 1) for 3 control points
    ASSERT_EQ(legs->lines, 1);
    EXPECT_EQ(legs->line[0].color, 8);
    // Each leg has nine rows of its own, so the point shared by both legs is stored twice, in row
    // 8 as the end of the first and in row 9 as the start of the second.
    for (int leg = 0; leg < 2; ++leg)
        for (int s = 0; s <= 8; ++s) {
            const double *p = legs->points + 5 * (9 * leg + s);
            // Halfway along the first leg, s = 4 gives u = 0.1 + 0.5 * 0.4 = 0.3 and v = 0.2 + 0.5
            // * 0.7 = 0.55. On the plane that is (-0.8, 0.2, 1).
            const double u = uv[leg][0] + s / 8.0 * (uv[leg + 1][0] - uv[leg][0]);
            const double v = uv[leg][1] + s / 8.0 * (uv[leg + 1][1] - uv[leg][1]);
            EXPECT_NEAR(p[3], u, 1e-14) << leg << " " << s;
            EXPECT_NEAR(p[4], v, 1e-14) << leg << " " << s;
            EXPECT_NEAR(p[0], 4 * u - 2, 1e-12);
            EXPECT_NEAR(p[1], 4 * v - 2, 1e-12);
            EXPECT_NEAR(p[2], 1.0, 1e-12);
        }
    // Two control points: one leg.
    kx_OBJ b2 = build(model, "b2", "BSnake",
                      {kx_DEFAULTOBJECT, mag(plane, uv[0][0], uv[0][1]), mag(plane, uv[1][0], uv[1][1])}, {16, 1, 1},
                      {2});
    ASSERT_EQ(kx_ForceValidTable(b2), 1) << kx_GetObjectError(b2);
    const TableChain *leg = kx_GetObjectTableChainNode(b2, 1);
    ASSERT_NE(leg, nullptr);
    ASSERT_EQ(leg->rows, 9);
    // Row 8 is the last row of the single leg and has to be the second control point, with u in
    // column 3 and v in column 4.
    EXPECT_NEAR(leg->points[5 * 8 + 3], uv[1][0], 1e-14);
    EXPECT_NEAR(leg->points[5 * 8 + 4], uv[1][1], 1e-14);
    // No object, or a system object: no chain.
    for (kx_OBJ none : {static_cast<kx_OBJ>(nullptr), kx_DEFAULTOBJECT}) {
        EXPECT_EQ(kx_MakeCurveTableChain(none), nullptr);
        EXPECT_EQ(kx_MakeSurfaceNetTableChain(none), nullptr);
    }
}

TEST_F(DisplayChains, SurfaceNetHasItsRowsThenItsColumns) {
    // A 3 x 2 net of points (i, j, i * j), ncu points a row.
    const int ncu = 3, ncv = 2;
    // The points are listed with i running fastest, the order in which the surface builder takes
    // them. The net's first lines run the other way, along j.
    kxtest::Net pts;
    for (int j = 1; j <= ncv; ++j)
        for (int i = 1; i <= ncu; ++i)
            pts.push_back({double(i), double(j), double(i * j)});
    kx_OBJ s = sb->bsurf(pts, ncu, 2, 1, 4);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    ASSERT_EQ(kx_GetTableChainNumNodes(s), 1);
    const TableChain *net = kx_GetObjectTableChainNode(s, 0);
    EXPECT_EQ(net->columns, 3);
    ASSERT_EQ(net->lines, ncu + ncv);
    // Each of the six control points is on one line of either direction, so it is stored twice,
    // which makes 12 rows.
    ASSERT_EQ(net->rows, 2 * ncu * ncv);
    // The expected rows in drawing order: ncu lines at fixed i with ncv points each, then ncv
    // lines at fixed j with ncu points each.
    std::vector<std::vector<double>> want;
    for (int i = 1; i <= ncu; ++i)
        for (int j = 1; j <= ncv; ++j)
            want.push_back({double(i), double(j), double(i * j)});
    for (int j = 1; j <= ncv; ++j)
        for (int i = 1; i <= ncu; ++i)
            want.push_back({double(i), double(j), double(i * j)});
    for (int r = 0; r < net->rows; ++r)
        EXPECT_EQ(std::vector<double>(net->points + 3 * r, net->points + 3 * r + 3), want[size_t(r)]) << r;
    for (int k = 0; k < net->lines; ++k) {
        EXPECT_EQ(net->line[k].color, 8);
        // With ncu = 3 and ncv = 2 the lines start at points 1, 3, 5 and then 7, 10. The first
        // group steps by ncv and the second by ncu, after the 6 points of the first group.
        EXPECT_EQ(net->line[k].first, k < ncu ? 1 + ncv * k : 1 + ncu * ncv + ncu * (k - ncu)) << k;
    }
    // The surface's box still comes from its table, not from the net.
    BBox box{};
    ASSERT_TRUE(kx_GetObjectBBox(s, &box));
    // The largest z is at the corner i = 3, j = 2, where i * j is 6.
    EXPECT_NEAR(box.max[2], 6.0, 1e-12);
}

} // namespace

// The named builders of planes and WireFrames replace the object's chain and
// return it; other objects get none.
TEST_F(DisplayChains, PlaneAndWireFrameBuildersReturnTheObjectsChain) {
    kx_OBJ xp = build(model, "xp", "XPlane", {1.5});
    ASSERT_NE(xp, nullptr);
    ASSERT_EQ(kx_ForceValidTable(xp), 1);
    // The builder makes a new chain for an object that already has one. A node pointer fetched
    // before this call must not be used after it.
    const TableChain *c = kx_MakePlaneTableChain(xp);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, kx_GetObjectTableChainNode(xp, 0));
    // Four corners and the first one repeated, so that a single line closes the rectangle.
    EXPECT_EQ(c->rows, 5);
    EXPECT_EQ(c->lines, 1);
    for (int k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ(c->points[3 * k], 1.5) << k;
    // An XPlane is no WireFrame, so this builder returns null for it, and the plane builder does
    // the same for a point and for null below.
    EXPECT_EQ(kx_MakeWireFrameTableChain(xp), nullptr);
    kx_OBJ p = kxtest::point(model, "p", 0, 0, 0);
    EXPECT_EQ(kx_MakePlaneTableChain(p), nullptr);
    EXPECT_EQ(kx_MakePlaneTableChain(nullptr), nullptr);
}

// A frame's axes are a fifth of the model's size long: x solid, y in two
// dashes, z in three, along the frame's own directions from its origin.
TEST_F(DisplayChains, FrameAxesAreDashedByAxis) {
    // These two points give the model its extent, from which the length of the axes is taken.
    kxtest::point(model, "lo", 0, 0, 0);
    kxtest::point(model, "hi", 10, 10, 10);
    kx_OBJ f = build(model, "FR", "Frame3",
                     {kxtest::point(model, "F0", 1, 2, 3), kxtest::point(model, "F1", 2, 3, 3),
                      kxtest::point(model, "F2", 0, 2, 5)});
    ASSERT_EQ(kx_ForceValidTable(f), 1) << kx_GetObjectError(f);
    ASSERT_EQ(kx_GetTableChainNumNodes(f), 1);
    double O[3], axes[9];
    ASSERT_EQ(kx_EvalFrame(f, O, axes), 1);
    // The expected length comes from the model's own size function, so this test checks the
    // proportion. The millimetre test below checks the length as a number.
    const double L = kx_GetModelSize(model) / 5;
    ASSERT_GT(L, 0);
    // Each entry names an axis and the part of its length that a dash covers. The two y dashes
    // cover 0.4 each with a gap of 0.2, and the three z dashes cover a quarter each with gaps of
    // an eighth.
    const struct {
        int axis;
        double from, to;
    } want[6] = {{0, 0, 1}, {1, 0, 0.4}, {1, 0.6, 1}, {2, 0, 0.25}, {2, 0.375, 0.625}, {2, 0.75, 1}};
    for (int k = 0; k < 6; ++k) {
        int count = 0, columns = 0;
        // Each dash is a line of its own within one node, so a gap is simply the space between two
        // lines.
        const double *p = kx_GetTableChainNodeLine(f, 0, k, &count, &columns);
        ASSERT_NE(p, nullptr) << k;
        ASSERT_EQ(count, 2);
        ASSERT_EQ(columns, 3);
        for (int c = 0; c < 3; ++c) {
            // Axis a takes entries 3 * a to 3 * a + 2 of axes, so each axis is a row of three
            // components.
            EXPECT_NEAR(p[c], O[c] + L * want[k].from * axes[3 * want[k].axis + c], 1e-12) << k;
            EXPECT_NEAR(p[3 + c], O[c] + L * want[k].to * axes[3 * want[k].axis + c], 1e-12) << k;
        }
    }
    EXPECT_EQ(kx_GetTableChainNodeLine(f, 0, 6, nullptr, nullptr), nullptr);
}

// A slanted plane is drawn as the rectangle, in the plane, that just holds
// the projection of the model's box (with its symmetry images) grown by 5 %
// of its largest side.
TEST_F(DisplayChains, SlantedPlaneRectangleHoldsTheModelBox) {
    // The points are evaluated before the plane is built, so that the model's box already contains
    // them.
    for (kx_OBJ p : {kxtest::point(model, "lo", 0, 0, 0), kxtest::point(model, "hi", 4, 2, 2)})
        ASSERT_EQ(kx_ForceValidTable(p), 1);
    kx_OBJ pl = build(model, "PL", "Plane3",
                      {kxtest::point(model, "A", 0, 0, 1), kxtest::point(model, "B", 1, 0, 1),
                       kxtest::point(model, "C", 0, 1, 2)});
    ASSERT_EQ(kx_ForceValidTable(pl), 1) << kx_GetObjectError(pl);
    int count = 0, columns = 0;
    const double *p = kx_GetTableChainNodeLine(pl, 0, 0, &count, &columns);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(count, 5);
    BBox box;
    ASSERT_EQ(kx_GetModelBBox(model, 1, &box), 1);
    // The largest side of the box sets the margin for all three directions. For a box of 4 x 2 x 2
    // that is 5 % of 4, or 0.2, on every side.
    double side = 0;
    for (int c = 0; c < 3; ++c)
        side = std::max(side, box.max[c] - box.min[c]);
    // The plane z = y + 1: every corner on it, the outline closed.
    for (int r = 0; r < 5; ++r)
        EXPECT_NEAR(p[3 * r + 2], p[3 * r + 1] + 1, 1e-12) << r;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[12 + c], p[c], 1e-12);
    double e[2][3], len[2];
    for (int k = 0; k < 2; ++k) {
        // Corners 1 and 3 are the neighbours of corner 0, so e[0] and e[1] are two adjacent sides
        // of the outline, and len their lengths.
        const double *q = p + 3 * (k == 0 ? 1 : 3);
        len[k] = 0;
        for (int c = 0; c < 3; ++c) {
            e[k][c] = q[c] - p[c];
            len[k] += e[k][c] * e[k][c];
        }
        len[k] = std::sqrt(len[k]);
        ASSERT_GT(len[k], 0);
    }
    // The two sides must be perpendicular, so the outline is a rectangle and not just a
    // parallelogram.
    EXPECT_NEAR(e[0][0] * e[1][0] + e[0][1] * e[1][1] + e[0][2] * e[1][2], 0, 1e-9);
    // The grown box's corners project onto both sides from 0 to their length.
    for (int k = 0; k < 2; ++k) {
        double lo = 1e300, hi = -1e300;
        for (int corner = 0; corner < 8; ++corner) {
            double s = 0;
            for (int c = 0; c < 3; ++c) {
                // Bit c of the corner number chooses the upper or the lower bound in direction c.
                // Corner 5, binary 101, has the largest x and z and the smallest y.
                const double x = (corner >> c & 1) ? box.max[c] + 0.05 * side : box.min[c] - 0.05 * side;
                s += (x - p[c]) * e[k][c] / len[k];
            }
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        // Both bounds are checked for equality. That the smallest projection is 0 and the largest
        // the full side means that the box fits inside and that the rectangle is no larger than
        // needed.
        EXPECT_NEAR(lo, 0, 1e-9) << k;
        EXPECT_NEAR(hi, len[k], 1e-9) << k;
    }
}

// A model read in millimetres, its points spanning 6000 x 3000 x 1500: the
// x plane at 2500 is drawn over the box grown by 300 (5 % of 6000) on
// every side, and the frame's axes are 700 long (a fifth of the mean side,
// 3500). Neither drawing feeds back into the box the other is sized from,
// nor into its own when it is built again.
TEST_F(DisplayChains, PlaneAndFrameOfAMillimetreModel) {
    kx_MODEL m = kxtest::readText("Vesmar 1.34 \nUnits: mm\nBeginModel;\n"
                                  "AbsPoint lo 1 1 / 0 0 0 ;\nAbsPoint hi 1 1 / 6000 3000 1500 ;\n"
                                  "AbsPoint F0 1 1 / 1000 2000 500 ;\nAbsPoint F1 1 1 / 1000 2000 1500 ;\n"
                                  "AbsPoint F2 1 1 / 1000 1000 500 ;\n"
                                  "XPlane xp 1 1 / 2500 ;\nFrame3 fr 1 1 / F0 F1 F2 ;\nEndModel;\n");
    ASSERT_NE(m, nullptr);
    kx_OBJ xp = kx_GetObjectFromName(m, "xp"), fr = kx_GetObjectFromName(m, "fr");
    ASSERT_TRUE(xp && fr);
    // The bounds in y and z are those of the points moved out by 300: -300 to 3300 and -300 to
    // 1800. The x column is the plane's own position and is not widened.
    const double rect[5][3] = {{2500, -300, -300}, {2500, -300, 1800}, {2500, 3300, 1800}, {2500, 3300, -300},
                               {2500, -300, -300}};
    // The frame: x along F0 -> F1 (+z), y towards F2 (-y), z = x cross y (+x).
    const double O[3] = {1000, 2000, 500}, ax[3][3] = {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}};
    const struct {
        int axis;
        double from, to;
    } dash[6] = {{0, 0, 1}, {1, 0, 0.4}, {1, 0.6, 1}, {2, 0, 0.25}, {2, 0.375, 0.625}, {2, 0.75, 1}};
    // Round 0 uses the objects as they were read. Round 1 invalidates the plane first and round 2
    // the frame first, so that each drawing is rebuilt with the other one already present in the
    // model.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            kx_InvalidateObject(round == 1 ? xp : fr);
            kx_InvalidateObject(round == 1 ? fr : xp);
        }
        ASSERT_EQ(kx_ForceValidTable(xp), 1) << kx_GetObjectError(xp);
        ASSERT_EQ(kx_ForceValidTable(fr), 1) << kx_GetObjectError(fr);
        int count = 0, columns = 0;
        const double *p = kx_GetTableChainNodeLine(xp, 0, 0, &count, &columns);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(count, 5);
        ASSERT_EQ(columns, 3);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[3 * r + c], rect[r][c], 1e-9) << r << " " << c;
        ASSERT_EQ(kx_GetTableChainNumNodes(fr), 1);
        for (int k = 0; k < 6; ++k) {
            const double *q = kx_GetTableChainNodeLine(fr, 0, k, &count, &columns);
            ASSERT_NE(q, nullptr);
            ASSERT_EQ(count, 2);
            for (int c = 0; c < 3; ++c) {
                // The mean side is (6000 + 3000 + 1500) / 3 = 3500, and a fifth of it is 700. The
                // first y dash thus runs from y = 2000 to 2000 - 0.4 * 700 = 1720.
                EXPECT_NEAR(q[c], O[c] + 700 * dash[k].from * ax[dash[k].axis][c], 1e-9) << k;
                EXPECT_NEAR(q[3 + c], O[c] + 700 * dash[k].to * ax[dash[k].axis][c], 1e-9) << k;
            }
        }
    }
    // This model was read by the test itself and is not the fixture's, so the test has to destroy
    // it.
    kx_DestroyModel(m);
}

// The box a plane is drawn over: -5..5 in a model with nothing else in it,
// and the points' box with its mirror image in y = 0 in a model symmetric
// in y (y from -3000 to 3000, so 6000 is still the largest side).
TEST_F(DisplayChains, PlaneOfAnEmptyModelAndOfAMirroredOne) {
    // Each case gives the expected range in y and z. The empty model's box has sides of 10, so the
    // margin is 0.5 and the range -5.5 to 5.5. The mirrored one has a margin of 300 in both
    // directions.
    const struct {
        const char *text;
        double y[2], z[2];
    } cases[] = {
        {"Vesmar 1.34 \nUnits: mm\nBeginModel;\nXPlane xp 1 1 / 4 ;\nEndModel;\n", {-5.5, 5.5}, {-5.5, 5.5}},
        {"Vesmar 1.34 \nUnits: mm\nSymmetry:  y\nBeginModel;\nAbsPoint lo 1 1 / 0 0 0 ;\n"
         "AbsPoint hi 1 1 / 6000 3000 1500 ;\nXPlane xp 1 1 / 4 ;\nEndModel;\n",
         {-3300, 3300},
         {-300, 1800}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        kx_MODEL m = kxtest::readText(c.text);
        ASSERT_NE(m, nullptr);
        kx_OBJ xp = kx_GetObjectFromName(m, "xp");
        // The second round builds the drawing again with the first one already made. If the
        // rectangle were counted in the model's box, it would grow from one round to the next.
        for (int round = 0; round < 2; ++round) {
            kx_InvalidateObject(xp);
            ASSERT_EQ(kx_ForceValidTable(xp), 1);
            int count = 0, columns = 0;
            const double *p = kx_GetTableChainNodeLine(xp, 0, 0, &count, &columns);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(count, 5);
            // The outline goes round by changing one coordinate at a time, z first, and comes back
            // to its start in the fifth row.
            const double yz[5][2] = {{c.y[0], c.z[0]}, {c.y[0], c.z[1]}, {c.y[1], c.z[1]}, {c.y[1], c.z[0]},
                                     {c.y[0], c.z[0]}};
            for (int r = 0; r < 5; ++r) {
                // The position along x is compared exactly, since it is the plane's own value. The
                // other two come from the box and its margin and have a tolerance.
                EXPECT_EQ(p[3 * r], 4.0) << r;
                EXPECT_NEAR(p[3 * r + 1], yz[r][0], 1e-9) << r;
                EXPECT_NEAR(p[3 * r + 2], yz[r][1], 1e-9) << r;
            }
        }
        kx_DestroyModel(m);
    }
}
