// Mesh queries: closest points (exhaustive against walked from a hint),
// link locations, boundary positions, line hits, and locations whose facet
// number is out of range.
#include <gtest/gtest.h>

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
