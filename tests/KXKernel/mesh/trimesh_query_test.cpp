// Mesh queries: closest points (exhaustive against walked from a hint),
// link locations, boundary positions, line hits, and locations whose facet
// number is out of range.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "mesh/mesh_support.h"

using kxtest::boxMesh;
using kxtest::MeshLists;
using kxtest::TestMesh;

namespace {

// A flat 2 x 2 grid of unit squares at z = 0, facets facing +z.
MeshLists flatGrid() {
    MeshLists l;
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i)
            l.nodes.push_back({double(i), double(j), 0});
    auto n = [](int i, int j) { return j * 3 + i + 1; };
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            l.facets.push_back({n(i, j), n(i + 1, j), n(i + 1, j + 1)});
            l.facets.push_back({n(i, j), n(i + 1, j + 1), n(i, j + 1)});
        }
    return l;
}

} // namespace

TEST(TriMeshQueries, ClosestPointKindsAndSignedDistance) {
    TestMesh t(flatGrid());
    ASSERT_EQ(t.fill(), 0);
    TMLocn l;
    int kind = -1;
    double d = 0, p[3];
    const double aboveNode[3] = {1, 1, 2};
    ASSERT_EQ(kx_TriMeshClosestPoint(&t.m, aboveNode, nullptr, &kind, &l, &d), 1);
    EXPECT_EQ(kind, 0);
    int node = 0;
    EXPECT_EQ(kx_IsTMLocnANode(&t.m, &l, &node), 1);
    EXPECT_EQ(node, 5);
    EXPECT_DOUBLE_EQ(d, 2.0);
    const double aboveLink[3] = {0.5, 0, 1};
    ASSERT_EQ(kx_TriMeshClosestPoint(&t.m, aboveLink, nullptr, &kind, &l, &d), 1);
    EXPECT_EQ(kind, 1);
    ASSERT_EQ(kx_TriMeshDataPoint(&t.m, &l, p), 1);
    EXPECT_NEAR(p[0], 0.5, 1e-15);
    int loop = 0;
    double pos = -1;
    EXPECT_EQ(kx_IsTMLocnOnBoundary(&t.m, &l, &loop, &pos), 1);
    EXPECT_EQ(loop, 1);
    EXPECT_NEAR(pos, 0.5, 1e-15); // between loop positions 0 (node 1) and 1 (node 2)
    const double below[3] = {1.7, 0.4, -3};
    ASSERT_EQ(kx_TriMeshClosestPoint(&t.m, below, nullptr, &kind, &l, &d), 1);
    EXPECT_EQ(kind, 2);
    EXPECT_DOUBLE_EQ(d, -3.0);
    const TMLocn hint{1, {1, 0, 0}};
    ASSERT_EQ(kx_TriMeshClosestPoint(&t.m, below, &hint, &kind, &l, &d), 1);
    EXPECT_DOUBLE_EQ(d, 3.0);
    ASSERT_EQ(kx_TriMeshDataPoint(&t.m, &l, p), 1);
    EXPECT_NEAR(p[0], 1.7, 1e-12);
    EXPECT_NEAR(p[1], 0.4, 1e-12);
}

TEST(TriMeshQueries, HintedSearchAgreesWithTheExhaustiveOneOnABox) {
    TestMesh t(boxMesh(2, 3, 4, 5));
    ASSERT_EQ(t.fill(), 0);
    unsigned seed = 99;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    TMLocn hint{1, {1, 0, 0}};
    for (int i = 0; i < 200; ++i) {
        // A path round the box a little outside it, each point walked
        // from the previous answer.
        const double th = 2 * M_PI * i / 200, r = 2.0 + 0.2 * rnd();
        const double p[3] = {1 + r * std::cos(th), 1.5 + r * std::sin(th), 2 + 1.5 * std::sin(3 * th)};
        TMLocn a, b;
        double da = 0, db = 0, pa[3], pb[3];
        ASSERT_EQ(kx_TriMeshClosestPoint(&t.m, p, nullptr, nullptr, &a, &da), 1);
        ASSERT_EQ(kx_TriMeshClosestPoint(&t.m, p, &hint, nullptr, &b, &db), 1);
        kx_TriMeshDataPoint(&t.m, &a, pa);
        kx_TriMeshDataPoint(&t.m, &b, pb);
        EXPECT_NEAR(da, db, 1e-12) << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pa[k], pb[k], 1e-9) << i;
        hint = b;
    }
}

// Closest points on a tilted, unevenly bent grid with skewed facets: the
// distance and the foot agree with the nearest of all facets, each found by
// the closed form of the nearest point of a triangle (interior by the
// facet's plane, else the nearest point of its three sides).
TEST(TriMeshQueries, ClosestPointsOnATiltedBentMesh) {
    MeshLists l = kxtest::gridMesh(5, 4, 3.0, 2.0, [](double x, double y) {
        return 0.6 * x - 0.3 * y + 0.25 * std::sin(2.1 * x) * std::cos(1.7 * y);
    });
    for (auto &n : l.nodes)
        n[0] += 0.3 * n[1]; // skewed: no side along an axis
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    using V = std::array<double, 3>;
    auto sub = [](V a, V b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    auto dot = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto onSegment = [&](V p, V a, V b) {
        const V ab = sub(b, a);
        const double s = std::clamp(dot(sub(p, a), ab) / dot(ab, ab), 0.0, 1.0);
        return V{a[0] + s * ab[0], a[1] + s * ab[1], a[2] + s * ab[2]};
    };
    auto nearestOnTriangle = [&](V p, V a, V b, V c) {
        const V e1 = sub(b, a), e2 = sub(c, a), w = sub(p, a);
        const double d11 = dot(e1, e1), d12 = dot(e1, e2), d22 = dot(e2, e2), det = d11 * d22 - d12 * d12;
        const double s = (dot(w, e1) * d22 - dot(w, e2) * d12) / det,
                     r = (dot(w, e2) * d11 - dot(w, e1) * d12) / det;
        if (s >= 0 && r >= 0 && s + r <= 1)
            return V{a[0] + s * e1[0] + r * e2[0], a[1] + s * e1[1] + r * e2[1],
                     a[2] + s * e1[2] + r * e2[2]};
        V best = onSegment(p, a, b);
        for (const V q : {onSegment(p, b, c), onSegment(p, c, a)})
            if (dot(sub(p, q), sub(p, q)) < dot(sub(p, best), sub(p, best))) best = q;
        return best;
    };
    unsigned seed = 7;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    for (int i = 0; i < 300; ++i) {
        const V p{-0.5 + 4.6 * rnd(), -0.5 + 3.0 * rnd(), -1.5 + 4.0 * rnd()};
        double want = 1e300;
        for (const auto &f : l.facets) {
            const V q = nearestOnTriangle(p, l.nodes[size_t(f[0] - 1)], l.nodes[size_t(f[1] - 1)],
                                          l.nodes[size_t(f[2] - 1)]);
            want = std::min(want, std::sqrt(dot(sub(p, q), sub(p, q))));
        }
        TMLocn a{};
        double d = 0, foot[3];
        ASSERT_EQ(kx_TriMeshClosestPoint(&t.m, p.data(), nullptr, nullptr, &a, &d), 1);
        ASSERT_EQ(kx_TriMeshDataPoint(&t.m, &a, foot), 1);
        EXPECT_NEAR(std::fabs(d), want, 1e-9) << i;
        EXPECT_NEAR(
            std::sqrt(dot(sub(p, V{foot[0], foot[1], foot[2]}), sub(p, V{foot[0], foot[1], foot[2]}))), want,
            1e-9)
            << i;
    }
}

TEST(TriMeshQueries, LinksLinesAndLocationsOutOfRange) {
    TestMesh t(flatGrid());
    ASSERT_EQ(t.fill(), 0);
    EXPECT_EQ(kx_EvalTriMeshLink(&t.m, 0, 0.5, nullptr, nullptr), 0);
    EXPECT_EQ(kx_EvalTriMeshLink(&t.m, t.m.nlinks + 1, 0.5, nullptr, nullptr), 0);
    // The two facet-side locations of one point of an interior link.
    int interior = 0;
    for (int l = 1; l <= t.m.nlinks && !interior; ++l) {
        SDAI tris{0, nullptr};
        if (kx_TriMeshDataLinkTris(&t.m, l, &tris) == 2) interior = l;
        kx_RedimSDAI(&tris, 0);
    }
    ASSERT_GT(interior, 0);
    TMLocn a;
    double p[3];
    ASSERT_EQ(kx_EvalTriMeshLink(&t.m, interior, 0.3, &a, p), 1);
    s_Array nb;
    ASSERT_EQ(kx_TriMeshDataLinkNhbrs(&t.m, &nb), t.m.ntris);
    TMLocn both[2];
    ASSERT_EQ(kx_LinkLocnToTriLocns(&t.m, &nb, interior, 0.3, both), 2);
    double q[3];
    kx_TriMeshDataPoint(&t.m, &both[1], q);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(q[k], p[k], 1e-15);
    kx_Redim(&nb, 0);
    EXPECT_EQ(kx_AreTMLocnsSame(&t.m, &both[0], &both[1]), 1);
    EXPECT_EQ(kx_IsTMLocnOnBoundary(&t.m, &both[0], nullptr, nullptr), 0);
    // Locations naming facets that do not exist answer 0.
    for (int bad : {0, -3, t.m.ntris + 1}) {
        const TMLocn l{bad, {1, 0, 0}};
        double out[3];
        EXPECT_EQ(kx_TriMeshDataPoint(&t.m, &l, out), 0);
        EXPECT_EQ(kx_IsTMLocnANode(&t.m, &l, nullptr), 0);
        EXPECT_EQ(kx_TriMeshDataUnitNormal(&t.m, &l, out), 0);
        EXPECT_EQ(kx_AreTMLocnsSame(&t.m, &l, &l), 0);
        EXPECT_EQ(kx_TriMeshClosestPoint(&t.m, out, &l, nullptr, &a, nullptr),
                  1); // falls back to the full search
    }
    // A line through a closed box: two hits, the nearer first; from a
    // start facet the walk finds the hit nearest to it.
    TestMesh box(boxMesh(2, 2, 2, 2));
    ASSERT_EQ(box.fill(), 0);
    const double line[6] = {0.7, 0.6, 5, 0, 0, -1};
    SDAofTMLocn hits{0, nullptr};
    kx_LineXTriMesh(line, &box.m, 0, &hits);
    ASSERT_EQ(hits.count, 2);
    double h0[3], h1[3];
    kx_TriMeshDataPoint(&box.m, hits.data[0], h0);
    kx_TriMeshDataPoint(&box.m, hits.data[1], h1);
    EXPECT_NEAR(h0[2], 2, 1e-12);
    EXPECT_NEAR(h1[2], 0, 1e-12);
    kx_LineXTriMesh(line, &box.m, hits.data[1]->facet, &hits);
    ASSERT_GE(hits.count, 1);
    kx_TriMeshDataPoint(&box.m, hits.data[0], h0);
    EXPECT_NEAR(h0[2], 0, 1e-12);
    kx_FreeSDAofTMLocn(&hits);
}

// The small facet queries on the flat grid: nodes as locations, neighbours
// and shared nodes, locations on sides, oriented normals, line hits of a
// facet's plane, and a location displaced across facets.
TEST(TriMeshQueries, FacetNeighboursSidesNormalsAndHits) {
    TestMesh t(flatGrid());
    ASSERT_EQ(t.fill(), 0);
    const TriMeshData *m = &t.m;

    TMLocn l{};
    double p[3] = {9, 9, 9};
    EXPECT_EQ(kx_TriMeshDataNodeToLocn(m, 0, &l, p), 0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(kx_TriMeshDataNodeToLocn(m, m->nnodes + 1, &l, p), 0);
    ASSERT_EQ(kx_TriMeshDataNodeToLocn(m, 5, &l, p), 1); // the middle node (1, 1)
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 1);
    double q[3];
    ASSERT_EQ(kx_TriMeshDataPoint(m, &l, q), 1);
    EXPECT_EQ(q[0], 1);
    EXPECT_EQ(q[1], 1);

    // Facets 1 (1,2,5) and 2 (1,5,4) share the diagonal 1-5; facets 1 and
    // 8 (5,9,8) share only node 5; facets 1 and 3 (2,3,6) only node 2.
    EXPECT_EQ(kx_IsNeighborTriangle(m, 1, 2), 1);
    EXPECT_EQ(kx_IsNeighborTriangle(m, 1, 8), 0);
    int corners[2] = {-1, -1};
    EXPECT_EQ(kx_DoTrianglesShareNode(m, 1, 8, corners), 5);
    EXPECT_EQ(t.tri(1, corners[0]), 5);
    EXPECT_EQ(t.tri(8, corners[1]), 5);
    EXPECT_EQ(kx_DoTrianglesShareNode(m, 1, 3, nullptr), 2);

    int side = -1;
    double frac = -1;
    TMLocn onSide{1, {0.25, 0.75, 0.0}};
    ASSERT_EQ(kx_IsTMLocnOnTriSide(m, &onSide, &side, &frac), 1);
    EXPECT_EQ(side, 2);
    EXPECT_EQ(frac, 0.75);
    TMLocn inside{1, {0.2, 0.3, 0.5}};
    EXPECT_EQ(kx_IsTMLocnOnTriSide(m, &inside, &side, &frac), 0);

    double n[3];
    ASSERT_EQ(kx_TMOrientedFacetNormal(m, 1, 0, n), 0);
    EXPECT_EQ(n[2], 1);
    ASSERT_EQ(kx_TMOrientedFacetNormal(m, 1, 1, n), 0);
    EXPECT_EQ(n[2], -1);

    // A vertical line through (1.5, 0.25) meets the plane of facet 1 outside
    // the facet; a horizontal line is parallel; collinear corners make no
    // plane.
    const double down[6] = {1.5, 0.25, 2, 0, 0, -1};
    const double f1[9] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    double tt = 0, w[3], x[3];
    ASSERT_EQ(kx_LineXTriangle(down, f1, &tt, w, x), 1);
    EXPECT_NEAR(x[0], 1.5, 1e-15);
    EXPECT_NEAR(x[2], 0, 1e-15);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1, 1e-15);
    EXPECT_LT(std::min({w[0], w[1], w[2]}), 0);
    const double level[6] = {0, 0, 1, 1, 0, 0};
    EXPECT_EQ(kx_LineXTriangle(level, f1, &tt, w, x), 0);
    const double flat[9] = {0, 0, 0, 1, 1, 0, 2, 2, 0};
    EXPECT_EQ(kx_LineXTriangle(down, flat, &tt, w, x), 0);

    // Displaced from the middle of facet 1 by (0.9, 0.6, 0.5): back on the
    // mesh in another facet, the height dropped.
    TMLocn moved{1, {1.0 / 3, 1.0 / 3, 1.0 / 3}};
    double from[3];
    kx_TriMeshDataPoint(m, &moved, from);
    const double d[3] = {0.9, 0.6, 0.5};
    ASSERT_EQ(kx_DisplaceTMLocn(m, &moved, d), 1);
    double to[3];
    ASSERT_EQ(kx_TriMeshDataPoint(m, &moved, to), 1);
    EXPECT_NEAR(to[0], from[0] + 0.9, 1e-12);
    EXPECT_NEAR(to[1], from[1] + 0.6, 1e-12);
    EXPECT_NEAR(to[2], 0, 1e-12);
    EXPECT_NE(moved.facet, 1);
}

// Node neighbours, break lines and boundary loop ends on the flat grid
// with a break line across its middle row and a break point at a corner;
// then a grid with a hole has two loops.
TEST(TriMeshQueries, NeighbourNodesBreakLinesAndLoopEnds) {
    MeshLists l = flatGrid();
    l.breaks = {{4, 5, 6}, {9}};
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    SDAI nb{0, nullptr};
    EXPECT_EQ(kx_TriMeshDataNhbrNodes(&t.m, 5, &nb), 6);
    EXPECT_EQ(kx_TriMeshDataNhbrNodes(&t.m, 1, &nb), 3); // 2, 5, 4
    kx_RedimSDAI(&nb, 0);
    EXPECT_EQ(kx_AreTriMeshNodesOnBreakline(&t.m, 5, 4), 1);
    EXPECT_EQ(kx_AreTriMeshNodesOnBreakline(&t.m, 5, 6), 1);
    EXPECT_EQ(kx_AreTriMeshNodesOnBreakline(&t.m, 4, 6), 0); // not consecutive
    EXPECT_EQ(kx_AreTriMeshNodesOnBreakline(&t.m, 5, 8), 0);
    EXPECT_EQ(kx_IsTMNodeABoundaryBreakPoint(&t.m, 4), 1); // boundary, first of a line
    EXPECT_EQ(kx_IsTMNodeABoundaryBreakPoint(&t.m, 6), 0); // last of the line
    EXPECT_EQ(kx_IsTMNodeABoundaryBreakPoint(&t.m, 9), 1); // a break point on the boundary
    EXPECT_EQ(kx_IsTMNodeABoundaryBreakPoint(&t.m, 5), 0);
    SDAI ends{0, nullptr};
    ASSERT_EQ(kx_TriMeshBoundaryLoopEnds(&t.m.boundary, &ends), 1);
    ASSERT_EQ(ends.count, 2);
    EXPECT_EQ(ends.data[0], 1);
    EXPECT_EQ(ends.data[1], 8);

    // A 3 x 3 grid without its middle square: an outer loop of 12 nodes
    // and a hole of 4.
    MeshLists h = kxtest::flatGrid(3, 3, 3.0, 3.0);
    std::vector<std::array<int, 3>> kept;
    for (const auto &f : h.facets) {
        double cx = 0, cy = 0;
        for (int k = 0; k < 3; ++k) {
            cx += h.nodes[size_t(f[k] - 1)][0] / 3;
            cy += h.nodes[size_t(f[k] - 1)][1] / 3;
        }
        if (!(cx > 1 && cx < 2 && cy > 1 && cy < 2)) kept.push_back(f);
    }
    h.facets = kept;
    TestMesh holed(h);
    ASSERT_EQ(holed.fill(), 0);
    ASSERT_EQ(kx_TriMeshBoundaryLoopEnds(&holed.m.boundary, &ends), 2);
    ASSERT_EQ(ends.count, 4);
    const int first = ends.data[1] - ends.data[0] + 1, second = ends.data[3] - ends.data[2] + 1;
    EXPECT_EQ(std::min(first, second), 4);
    EXPECT_EQ(std::max(first, second), 12);
    EXPECT_EQ(ends.data[3], holed.m.nbdry);
    kx_RedimSDAI(&ends, 0);
}

// A flat grid away from the origin in metres and millimetres, its z exactly
// 0 and a rounding off it (one ulp of its x): flat, with the same outline;
// lifted by a micrometre: refused.
TEST(TriMeshQueries, FlatBoundaryOfRoundingTwins) {
    for (double unit : {1.0, 1000.0}) {
        const double x0 = 60.1 * unit, ulp = std::nextafter(x0, 1e300) - x0;
        struct Row {
            double z;
            int code;
        } rows[] = {{0.0, 0}, {ulp, 0}, {-ulp, 0}, {1e-6 * unit, 2}};
        for (const Row &row : rows) {
            SCOPED_TRACE(::testing::Message() << unit << " " << row.z);
            MeshLists l = flatGrid();
            for (auto &n : l.nodes) {
                n[0] = x0 + 0.7 * unit * n[0];
                n[1] = 5.2 * unit + 0.3 * unit * n[1];
            }
            l.nodes[4][2] = row.z;
            TestMesh t(l);
            ASSERT_EQ(t.fill(), 0);
            SDAP pieces{0, nullptr};
            ASSERT_EQ(kx_ExtractTriMeshBoundaryShape(&t.m, &pieces), row.code);
            if (row.code == 0) {
                ASSERT_EQ(pieces.count, 1);
                const s_Array *a = static_cast<const s_Array *>(pieces.data[0]);
                EXPECT_EQ(a->upper[0], 8);
                EXPECT_EQ(kx::A2(a, 0, 0), x0);
                EXPECT_EQ(kx::A2(a, 0, 1), 5.2 * unit);
            }
            kx_Free2DShape(&pieces);
        }
    }
}

// The flat boundary shape of a disc: refused for a closed mesh and for a
// lifted one; on the flat grid one piece from the smallest-numbered
// boundary node round to it again, split at a boundary break point.
TEST(TriMeshQueries, FlatBoundaryShapes) {
    SDAP pieces{0, nullptr};
    auto freePieces = [&] { kx_Free2DShape(&pieces); };
    TestMesh box(boxMesh(1, 2, 3, 2));
    ASSERT_EQ(box.fill(), 0);
    EXPECT_EQ(kx_ExtractTriMeshBoundaryShape(&box.m, &pieces), 1);
    MeshLists lifted = flatGrid();
    for (auto &n : lifted.nodes)
        n[2] = 1;
    TestMesh up(lifted);
    ASSERT_EQ(up.fill(), 0);
    EXPECT_EQ(kx_ExtractTriMeshBoundaryShape(&up.m, &pieces), 2);

    TestMesh flat(flatGrid());
    ASSERT_EQ(flat.fill(), 0);
    ASSERT_EQ(kx_ExtractTriMeshBoundaryShape(&flat.m, &pieces), 0);
    ASSERT_EQ(pieces.count, 1);
    const s_Array *a = static_cast<const s_Array *>(pieces.data[0]);
    const int last = a->upper[0];
    EXPECT_EQ(last, 8); // eight boundary nodes and the first again
    EXPECT_EQ(kx::A2(a, 0, 0), 0);
    EXPECT_EQ(kx::A2(a, 0, 1), 0);
    EXPECT_EQ(kx::A2(a, last, 0), 0);
    EXPECT_EQ(kx::A2(a, last, 1), 0);
    freePieces();

    MeshLists broken = flatGrid();
    broken.breaks = {{3}};
    TestMesh split(broken);
    ASSERT_EQ(split.fill(), 0);
    ASSERT_EQ(kx_ExtractTriMeshBoundaryShape(&split.m, &pieces), 0);
    ASSERT_EQ(pieces.count, 2);
    const s_Array *p0 = static_cast<const s_Array *>(pieces.data[0]);
    const s_Array *p1 = static_cast<const s_Array *>(pieces.data[1]);
    EXPECT_EQ(p0->upper[0] + p1->upper[0], 8);
    // The split lies at node 3, the corner (2, 0).
    EXPECT_EQ(kx::A2(p0, p0->upper[0], 0), 2);
    EXPECT_EQ(kx::A2(p0, p0->upper[0], 1), 0);
    EXPECT_EQ(kx::A2(p1, 0, 0), 2);
    freePieces();

    // Facet 1's flag set: the outline runs the other way round from node 1,
    // up the side x = 0 first.
    TestMesh turned(flatGrid());
    ASSERT_EQ(turned.fill(1), 0);
    ASSERT_EQ(kx_ExtractTriMeshBoundaryShape(&turned.m, &pieces), 0);
    ASSERT_EQ(pieces.count, 1);
    const s_Array *r = static_cast<const s_Array *>(pieces.data[0]);
    ASSERT_EQ(r->upper[0], 8);
    const double cw[9][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}};
    for (int i = 0; i <= 8; ++i) {
        EXPECT_EQ(kx::A2(r, i, 0), cw[i][0]) << i;
        EXPECT_EQ(kx::A2(r, i, 1), cw[i][1]) << i;
    }
    freePieces();
}

// Two locations are one point when they share a facet and weights, name one
// node, or lie at one place of a shared link: along it the fractions of the
// two facets run against each other when the facets' flags agree, and with
// each other when one facet is stored reversed (its flag differs).
TEST(TriMeshQueries, SameLocationsAcrossSharedLinksAndFlags) {
    // Square 1(0,0) 2(1,0) 3(1,1) 4(0,1) cut along 1-3.
    const std::vector<std::array<double, 3>> sq{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (bool reversed : {false, true}) {
        TestMesh t({sq, {{1, 2, 3}, reversed ? std::array<int, 3>{1, 4, 3} : std::array<int, 3>{1, 3, 4}}, {}});
        ASSERT_EQ(t.fill(), 0);
        ASSERT_EQ(t.orient(1) == t.orient(2), !reversed);
        // The point 0.7 N1 + 0.3 N3 in each facet (node 1 is corner 0 of both;
        // node 3 is corner 2 of facet 1 and corner 1, or 2 when reversed, of facet 2).
        auto onDiagonal = [&](int facet, double toN3) {
            TMLocn l{facet, {1 - toN3, 0, 0}};
            l.weights[facet == 1 || reversed ? 2 : 1] = toN3;
            return l;
        };
        const TMLocn a = onDiagonal(1, 0.3);
        struct Case {
            TMLocn a, b;
            int same;
            const char *what;
        } cases[] = {
            {a, onDiagonal(2, 0.3), 1, "one point of the shared link"},
            {a, onDiagonal(2, 0.7), 0, "the mirrored point of the link"},
            {a, onDiagonal(2, 0.4), 0, "another point of the link"},
            {{1, {0.2, 0.3, 0.5}}, {1, {0.2, 0.3, 0.5}}, 1, "same facet, same weights"},
            {{1, {0.2, 0.3, 0.5}}, {1, {0.2, 0.4, 0.4}}, 0, "same facet, other weights"},
            {{1, {1, 0, 0}}, onDiagonal(2, 0.0), 1, "node 1 in both facets"},
            {{1, {1, 0, 0}}, onDiagonal(2, 1.0), 0, "nodes 1 and 3"},
            {{1, {0.5, 0.5, 0}}, {2, {0, 0.5, 0.5}}, 0, "sides on two different links"},
        };
        for (const Case &c : cases)
            EXPECT_EQ(kx_AreTMLocnsSame(&t.m, &c.a, &c.b), c.same) << c.what << (reversed ? " (reversed)" : "");
    }
}

// The hinted walk reports what it reached: a node (one positive weight), a
// point on a side (two) or inside a facet (three), and works on a mesh of one
// facet as well.
TEST(TriMeshQueries, HintedSearchReportsTheKindItReached) {
    TestMesh t(flatGrid());
    ASSERT_EQ(t.fill(), 0);
    const TMLocn hint{1, {1, 0, 0}};
    struct Case {
        double p[3];
        int kind;
    } cases[] = {{{1, 1, 2}, 0}, {{1.5, 1.5, 1}, 1}, {{1.7, 0.4, -3}, 2}, {{3, 0.5, 0}, 1}, {{3, 3, 0}, 0}};
    for (const Case &c : cases) {
        TMLocn l;
        int kind = -1;
        double d = -1, x[3];
        ASSERT_EQ(kx_TriMeshClosestPoint(&t.m, c.p, &hint, &kind, &l, &d), 1);
        EXPECT_EQ(kind, c.kind) << c.p[0] << " " << c.p[1];
        ASSERT_EQ(kx_TriMeshDataPoint(&t.m, &l, x), 1);
        EXPECT_NEAR(x[0], std::min(c.p[0], 2.0), 1e-12);
        EXPECT_NEAR(x[1], std::min(c.p[1], 2.0), 1e-12);
    }
    TestMesh one({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}, {}});
    ASSERT_EQ(one.fill(), 0);
    const double above[3] = {0.25, 0.25, 1};
    TMLocn l;
    int kind = -1;
    double d = 0;
    for (const TMLocn *h : {static_cast<const TMLocn *>(nullptr), &hint}) {
        ASSERT_EQ(kx_TriMeshClosestPoint(&one.m, above, h, &kind, &l, &d), 1);
        EXPECT_EQ(kind, 2);
        EXPECT_NEAR(std::fabs(d), 1.0, 1e-15);
        EXPECT_NEAR(l.weights[1], 0.25, 1e-15);
    }
}

namespace {

// A line through a shared side or a node of a tilted mesh meets every facet
// it touches, however the rounding of the barycentric weights falls (on a
// mesh in the plane z = 0 the weight of the far corner comes out exactly 0;
// on the plane z = 0.3 x + 0.2 y it comes out a rounding either side of 0,
// and with both facets' weights a hair below 0 a test of 0..1 missed
// both). Vertical lines through the middles of sides along both grid
// directions and of diagonals, and through nodes, of the 4 x 4 grid tilted
// that way, in metres and in millimetres: each meets the mesh at the point
// of the plane below it, from the whole mesh and from a start facet.
TEST(TriMeshQueries, LinesThroughSharedSidesAndNodesOfATiltedMeshMeetIt) {
    for (double scale : {1.0, 1000.0}) {
        auto z = [](double x, double y) { return 0.3 * x + 0.2 * y; };
        TestMesh t(kxtest::gridMesh(4, 4, 4.0 * scale, 4.0 * scale, z));
        ASSERT_EQ(t.fill(), 0);
        for (auto xy : std::vector<std::array<double, 2>>{
                 {2, 1.5}, {1.5, 2}, {1, 0.5}, {0.5, 3}, {2.5, 2.5}, {1.5, 0.5}, {2, 2}, {1, 3}, {3, 1}}) {
            const double x = xy[0] * scale, y = xy[1] * scale;
            SCOPED_TRACE(std::to_string(scale) + " at " + std::to_string(xy[0]) + ", " + std::to_string(xy[1]));
            const double line[6] = {x, y, z(x, y) + 5 * scale, 0, 0, -1};
            for (int start : {0, 1, 17}) {
                SDAofTMLocn hits{0, nullptr};
                kx_LineXTriMesh(line, &t.m, start, &hits);
                ASSERT_GE(hits.count, 1) << "from facet " << start;
                for (int h = 0; h < hits.count; ++h) {
                    double p[3];
                    ASSERT_EQ(kx_TriMeshDataPoint(&t.m, hits.data[h], p), 1);
                    EXPECT_NEAR(p[0], x, 1e-9 * scale);
                    EXPECT_NEAR(p[1], y, 1e-9 * scale);
                    EXPECT_NEAR(p[2], z(x, y), 1e-9 * scale);
                    for (double w : hits.data[h]->weights) {
                        EXPECT_GE(w, 0);
                        EXPECT_LE(w, 1);
                    }
                }
                kx_FreeSDAofTMLocn(&hits);
            }
        }
    }
}

} // namespace

namespace {

// A line through a facet of about a micrometre (twice its area near 1e-12
// m^2), oblique, off the origin: hit at its centroid in metres and in
// millimetres, and with a corner moved by one rounding step.
TEST(TriMeshQueries, LineHitsAMicrometreFacetInAnyUnit) {
    const double O[3] = {12.3, 4.5, 6.7}, u[3] = {1, 0.3, 0.2}, v[3] = {0.2, 1, 0.4};
    double dir[3] = {0.3, -0.2, 0.9};
    const double dl = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    for (double &x : dir)
        x /= dl;
    for (double h : {1e-6, 5e-7})
        for (double scale : {1.0, 1000.0})
            for (int twin : {0, 1}) {
                double c[9], mid[3], line[6];
                for (int k = 0; k < 3; ++k) {
                    c[k] = scale * O[k];
                    c[3 + k] = scale * (O[k] + h * u[k]);
                    c[6 + k] = scale * (O[k] + h * v[k]);
                }
                if (twin) c[3] = std::nextafter(c[3], 1e300);
                for (int k = 0; k < 3; ++k) {
                    mid[k] = (c[k] + c[3 + k] + c[6 + k]) / 3;
                    line[k] = mid[k] - 2 * scale * h * dir[k];
                    line[3 + k] = dir[k];
                }
                double t = 0, w[3], x[3];
                ASSERT_EQ(kx_LineXTriangle(line, c, &t, w, x), 1) << h << " " << scale << " " << twin;
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(x[k], mid[k], 1e-6 * scale * h) << h << " " << scale << " " << twin;
                    EXPECT_NEAR(w[k], 1.0 / 3, 1e-6) << h << " " << scale << " " << twin;
                }
                EXPECT_NEAR(t, 2 * scale * h, 1e-6 * scale * h);
            }
}

} // namespace

namespace {

// Points on a bent, skewed mesh 60 m off the origin (whose distance from
// their own facet rounds to about 1e-14 in metres and 1e-11 in millimetres,
// either side of the walk's stopping distance 1e-12), and their one-step
// twins, walked to from a facet across the mesh: the walk ends on the
// point's own facet at the point in both units.
TEST(TriMeshQueries, HintedWalkEndsOnThePointInAnyUnit) {
    for (double scale : {1.0, 1000.0}) {
        MeshLists l = kxtest::gridMesh(5, 4, 3.0, 2.0, [](double x, double y) {
            return 0.6 * x - 0.3 * y + 0.25 * std::sin(2.1 * x) * std::cos(1.7 * y);
        });
        for (auto &n : l.nodes) {
            n[0] += 0.3 * n[1];
            n[0] = scale * (n[0] + 60), n[1] = scale * (n[1] + 7), n[2] = scale * (n[2] + 3);
        }
        TestMesh t(l);
        ASSERT_EQ(t.fill(), 0);
        for (int f : {7, 18, 33})
            for (int twin : {0, 1}) {
                SCOPED_TRACE(std::to_string(scale) + " facet " + std::to_string(f) + (twin ? " twin" : ""));
                const TMLocn on{f, {0.2, 0.3, 0.5}};
                double p[3];
                ASSERT_EQ(kx_TriMeshDataPoint(&t.m, &on, p), 1);
                if (twin) p[0] = std::nextafter(p[0], 1e300);
                const TMLocn hint{f > 20 ? 1 : t.m.ntris, {1, 0, 0}};
                TMLocn a{};
                double d = 1, foot[3];
                ASSERT_EQ(kx_TriMeshClosestPoint(&t.m, p, &hint, nullptr, &a, &d), 1);
                EXPECT_EQ(a.facet, f);
                ASSERT_EQ(kx_TriMeshDataPoint(&t.m, &a, foot), 1);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(foot[k], p[k], 1e-9 * scale);
                    EXPECT_NEAR(a.weights[k], on.weights[k], 1e-9);
                }
                EXPECT_LT(std::fabs(d), 1e-9 * scale);
            }
    }
}

} // namespace
