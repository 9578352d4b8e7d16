// Node order and outlines: a TriMesh renumbered boundary first keeps its
// shape, links read from the definition, closed polylines thinned to their
// corners, and magnets made from locations.
#include <gtest/gtest.h>

#include "mesh/mesh_support.h"
#include "support/kernel_fixture.h"

using kxtest::build;
using kxtest::point;
using NodeOrder = kxtest::KernelTest;

TEST_F(NodeOrder, BoundaryFirstRenumbering) {
    // A 2 x 2 grid: node 5 is the only interior node.
    kxtest::MeshLists l = kxtest::flatGrid(2, 2, 2.0, 2.0);
    std::vector<kxtest::Arg> pts;
    for (size_t i = 0; i < l.nodes.size(); ++i)
        pts.emplace_back(
            point(model, ("P" + std::to_string(i + 1)).c_str(), l.nodes[i][0], l.nodes[i][1], 0));
    std::vector<int32_t> ints{0, 0, 0};
    for (const auto &f : l.facets)
        for (int v : f)
            ints.push_back(v);
    ints.push_back(0);
    kx_OBJ m = build(model, "M", "TriMesh", pts, ints, {9, 8, 1});
    ASSERT_EQ(kx_ForceValidTable(m), 1);
    EXPECT_EQ(kx_ReorderTMNodesBoundaryFirst(m, 5), 4);
    EXPECT_EQ(kx_ReorderTMNodesBoundaryFirst(kx_GetObjectFromName(model, "P1"), 1), 1);
    // Starting at node 6 (2, 1): node 1 becomes it and 1..8 is the loop.
    ASSERT_EQ(kx_ReorderTMNodesBoundaryFirst(m, 6), 0);
    ASSERT_EQ(kx_ForceValidTable(m), 1) << kx_GetObjectError(m);
    TriMeshData *d = kx_GetTriMeshData(m);
    EXPECT_EQ(kx::A2(&d->xyz, 1, 0), 2.0);
    EXPECT_EQ(kx::A2(&d->xyz, 1, 1), 1.0);
    EXPECT_EQ(kx::A2(&d->xyz, 9, 0), 1.0); // the interior node last
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(kx_IsTriMeshBoundaryNode(d, n, nullptr, nullptr), 1) << n;
    int g = 0;
    ASSERT_EQ(kx_TriMeshGenusX2(m, &g), 1);
    EXPECT_EQ(g, -1);
    // The links straight from the definition: 16 for 8 facets of a 2 x 2 grid.
    kx::ScopedArray nodes, links(kx_ARRAY_INT);
    ASSERT_EQ(kx_TriMeshZeroDegreeLinks(m, nodes.get(), links.get()), 1);
    EXPECT_EQ(links.get()->upper[0], 16);
    EXPECT_EQ(nodes.get()->upper[0], 9);
    // Magnets from locations: each lies at its location.
    const TMLocn locs[2] = {{1, {0.2, 0.3, 0.5}}, {5, {0.1, 0.1, 0.8}}};
    kx_MakeTMMagnetsFromLocns(model, m, nullptr, nullptr, 2, locs, 0);
    int made = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) == KX_TYPE_TMABSMAGNET) {
            ++made;
            double p[3];
            EXPECT_EQ(kx_EvalPoint(o, p), 1) << kx_GetObjectError(o);
        }
    EXPECT_EQ(made, 2);
}

// The renumbering works on the coarse mesh whatever the subdivision degree,
// and gives the degree back; a closed mesh has no boundary to start from.
TEST_F(NodeOrder, BoundaryFirstOnASubdividedAndOnAClosedMesh) {
    kxtest::MeshLists l = kxtest::flatGrid(2, 2, 2.0, 2.0);
    std::vector<kxtest::Arg> pts;
    for (size_t i = 0; i < l.nodes.size(); ++i)
        pts.emplace_back(
            point(model, ("P" + std::to_string(i + 1)).c_str(), l.nodes[i][0], l.nodes[i][1], 0));
    std::vector<int32_t> ints{0, 0, 1};
    for (const auto &f : l.facets)
        for (int v : f)
            ints.push_back(v);
    ints.push_back(0);
    kx_OBJ m = build(model, "M", "TriMesh", pts, ints, {9, 8, 1});
    ASSERT_EQ(kx_ForceValidTable(m), 1) << kx_GetObjectError(m);
    ASSERT_EQ(kx_GetTriMeshData(m)->nnodes, 25);
    ASSERT_EQ(kx_ReorderTMNodesBoundaryFirst(m, 6), 0);
    EXPECT_EQ(kx_GetTriMeshDegree(m), 1);
    ASSERT_EQ(kx_ForceValidTable(m), 1) << kx_GetObjectError(m);
    TriMeshData *d = kx_GetTriMeshData(m);
    EXPECT_EQ(d->nnodes, 25);
    // The old node 6 (2, 1) is node 1 now; a boundary node keeps its place
    // under the crease rule, so the fine mesh has it there too.
    EXPECT_EQ(kx::A2(&d->xyz, 1, 0), 2.0);
    EXPECT_EQ(kx::A2(&d->xyz, 1, 1), 1.0);

    kxtest::MeshLists box = kxtest::boxMesh(1, 1, 1, 1);
    std::vector<kxtest::Arg> bp;
    for (size_t i = 0; i < box.nodes.size(); ++i)
        bp.emplace_back(point(model, ("B" + std::to_string(i + 1)).c_str(), box.nodes[i][0], box.nodes[i][1],
                              box.nodes[i][2]));
    std::vector<int32_t> bi{0, 0, 0};
    for (const auto &f : box.facets)
        for (int v : f)
            bi.push_back(v);
    bi.push_back(0);
    kx_OBJ closed = build(model, "B", "TriMesh", bp, bi, {(int32_t)box.nodes.size(), (int32_t)box.facets.size(), 1});
    ASSERT_EQ(kx_ForceValidTable(closed), 1) << kx_GetObjectError(closed);
    EXPECT_EQ(kx_ReorderTMNodesBoundaryFirst(closed, 1), 3);
}

// An annulus whose hole holds nodes 1..4, with a break line 5-1 and a break
// point 3: starting at outer node 7, the outer loop comes first in loop order
// from 7 (7, 8, 5, 6), then the hole's loop from its start (1, 4, 3, 2); the
// break runs take the new numbers and keep their terminating zeros.
TEST_F(NodeOrder, BoundaryFirstOnAnAnnulusRenumbersLoopsAndBreaks) {
    const double nodes[8][3] = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0},
                                {0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
    std::vector<kxtest::Arg> pts;
    for (int i = 0; i < 8; ++i)
        pts.emplace_back(point(model, ("P" + std::to_string(i + 1)).c_str(), nodes[i][0], nodes[i][1], 0));
    std::vector<int32_t> ints{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const int a = 5 + i, b = 5 + (i + 1) % 4, c = 1 + (i + 1) % 4, d = 1 + i;
        for (int v : {a, b, c, a, c, d})
            ints.push_back(v);
    }
    for (int v : {5, 1, 0, 3, 0})
        ints.push_back(v);
    kx_OBJ m = build(model, "M", "TriMesh", pts, ints, {8, 8, 5});
    ASSERT_EQ(kx_ForceValidTable(m), 1) << kx_GetObjectError(m);
    ASSERT_EQ(kx_ReorderTMNodesBoundaryFirst(m, 7), 0);
    ASSERT_EQ(kx_ForceValidTable(m), 1) << kx_GetObjectError(m);
    const TriMeshData *d = kx_GetTriMeshData(m);
    const int order[8] = {7, 8, 5, 6, 1, 4, 3, 2};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(kx::A2(&d->xyz, i + 1, k), nodes[order[i] - 1][k]) << "new node " << i + 1;
    std::vector<int> breakInts;
    for (int i = 3 + 24; i < kx_NIntegers(m); ++i) {
        int32_t v = 0;
        kx_GetObjectInt(m, i, &v);
        breakInts.push_back(v);
    }
    EXPECT_EQ(breakInts, (std::vector<int>{3, 5, 0, 7, 0}));
    EXPECT_EQ(kx_IsTMNodeABreakPoint(d, 7), 1);
    EXPECT_EQ(kx_AreTriMeshNodesOnBreakline(d, 3, 5), 1);
}

TEST(ThinPolyline, SquareWithMidpointsKeepsItsCorners) {
    const double pts[8][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0},
                              {2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {0, 1, 0}};
    for (bool keepMid : {false, true}) {
        kx::ScopedArray a;
        kx_Redim(a.get(), 2, 1, 8, 0, 2);
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k)
                kx::A2(a.get(), i + 1, k) = pts[i][k];
        SDAI keep{0, nullptr};
        if (keepMid) kx_AppendToSDAI(&keep, 6);
        const int left = kx_ThinClosedPolylinePoints(1e-6, a.get(), &keep);
        EXPECT_EQ(left, keepMid ? 5 : 4);
        EXPECT_EQ(kx::A2(a.get(), 2, 0), 2.0);
        if (keepMid) {
            EXPECT_EQ(keep.data[0], 4);
            EXPECT_EQ(kx::A2(a.get(), 4, 0), 1.0);
        }
        kx_RedimSDAI(&keep, 0);
    }
}

TEST_F(NodeOrder, ConversionsBetweenNodeForms) {
    // A tetrahedron in a frame-free LtTriMesh, scaled by 2 in x.
    std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT, 2.0, 1.0, 1.0};
    const double nodes[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto &n : nodes)
        for (double x : n)
            args.emplace_back(x);
    kx_OBJ lt =
        build(model, "T", "LtTriMesh", args, {0, 0, 0, 1, 3, 2, 1, 2, 4, 2, 3, 4, 1, 4, 3, 1, 0}, {4, 4, 2});
    ASSERT_EQ(kx_ForceValidTable(lt), 1) << kx_GetObjectError(lt);
    kx_OBJ tm = nullptr;
    ASSERT_EQ(kx_MakeTriMeshFromLtTriMesh(lt, "N", 3, 5, 1, 0, 0, 0, &tm), 1);
    ASSERT_NE(tm, nullptr);
    ASSERT_EQ(kx_ForceValidTable(tm), 1) << kx_GetObjectError(tm);
    TriMeshData *d = kx_GetTriMeshData(tm);
    EXPECT_EQ(d->nnodes, 4);
    EXPECT_EQ(kx::A2(&d->xyz, 2, 0), 2.0);
    EXPECT_EQ(d->nbreaks, 1);
    EXPECT_EQ(kx_IsTMNodeABreakPoint(d, 1), 1);
    kx_OBJ back = nullptr;
    ASSERT_EQ(kx_MakeLtTriMeshFromTriMesh(tm, "T", 5, 1, 0, 0, 0, &back), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_STRNE(kx_GetObjectName(back), "T"); // the name is taken: a free one
    ASSERT_EQ(kx_ForceValidTable(back), 1) << kx_GetObjectError(back);
    TriMeshData *e = kx_GetTriMeshData(back);
    for (int n = 1; n <= 4; ++n)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(kx::A2(&e->xyz, n, k), kx::A2(&d->xyz, n, k));
    EXPECT_EQ(kx_TriMeshDataLimitPoint(), 0);
}

// A mesh of orientation 1 in millimetres: each conversion copies the facets
// in their stored order, so it must keep the orientation integer for the
// copy to show the same side; the points are written with the decimals the
// mesh's size allows (6 - round(log10 3000) = 3).
TEST_F(NodeOrder, ConversionsKeepTheSideShownAndRoundMillimetres) {
    std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT, 1.0, 1.0, 1.0};
    const double nodes[4][3] = {{0, 0, 0}, {3000.123456, 0, 0}, {0, 3000, 0}, {0, 0, 3000.98765}};
    for (const auto &n : nodes)
        for (double x : n)
            args.emplace_back(x);
    kx_OBJ lt =
        build(model, "T", "LtTriMesh", args, {1, 0, 0, 1, 3, 2, 1, 2, 4, 2, 3, 4, 1, 4, 3, 0}, {4, 4, 1});
    ASSERT_EQ(kx_ForceValidTable(lt), 1) << kx_GetObjectError(lt);
    kx_OBJ tm = nullptr, back = nullptr;
    ASSERT_EQ(kx_MakeTriMeshFromLtTriMesh(lt, "N", 3, 5, 1, 0, 0, 0, &tm), 1);
    ASSERT_EQ(kx_ForceValidTable(tm), 1) << kx_GetObjectError(tm);
    ASSERT_EQ(kx_MakeLtTriMeshFromTriMesh(tm, "U", 5, 1, 0, 0, 0, &back), 1);
    ASSERT_EQ(kx_ForceValidTable(back), 1) << kx_GetObjectError(back);
    const TriMeshData *d = kx_GetTriMeshData(tm);
    EXPECT_DOUBLE_EQ(kx::A2(&d->xyz, 2, 0), 3000.123);
    EXPECT_DOUBLE_EQ(kx::A2(&d->xyz, 4, 2), 3000.988);
    kx::ScopedArray want;
    ASSERT_EQ(kx_TriMeshFacetNormals(lt, 1, want.get()), 1);
    for (kx_OBJ o : {tm, back}) {
        kx::ScopedArray got;
        ASSERT_EQ(kx_TriMeshFacetNormals(o, 1, got.get()), 1);
        for (int f = 1; f <= 4; ++f)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(kx::A2(got.get(), f, k), kx::A2(want.get(), f, k), 1e-6)
                    << kx_GetObjectName(o) << " facet " << f;
    }
}

// A single facet converts both ways; the node points are written to six
// figures of the mesh's mean extent (3.5 here: five decimals).
TEST_F(NodeOrder, ASingleFacetConvertsToSixFiguresOfItsSize) {
    std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT, 1.0, 1.0, 1.0};
    const double nodes[3][3] = {{0.1234567, 0, 0}, {3.5, 0, 0}, {0, 3.5, 3.5}};
    for (const auto &n : nodes)
        for (double x : n)
            args.emplace_back(x);
    kx_OBJ lt = build(model, "One", "LtTriMesh", args, {0, 0, 0, 1, 2, 3}, {3, 1, 0});
    ASSERT_EQ(kx_ForceValidTable(lt), 1) << kx_GetObjectError(lt);
    kx_OBJ tm = nullptr;
    ASSERT_EQ(kx_MakeTriMeshFromLtTriMesh(lt, "P", 3, 5, 1, 0, 0, 0, &tm), 1);
    ASSERT_NE(tm, nullptr);
    ASSERT_EQ(kx_ForceValidTable(tm), 1) << kx_GetObjectError(tm);
    const TriMeshData *d = kx_GetTriMeshData(tm);
    ASSERT_EQ(d->ntris, 1);
    EXPECT_EQ(kx::A2(&d->xyz, 1, 0), 0.12346);
    EXPECT_EQ(kx::A2(&d->xyz, 2, 0), 3.5);
    kx_OBJ back = nullptr;
    ASSERT_EQ(kx_MakeLtTriMeshFromTriMesh(tm, "Back", 5, 1, 0, 0, 0, &back), 1);
    ASSERT_EQ(kx_ForceValidTable(back), 1) << kx_GetObjectError(back);
    EXPECT_EQ(kx_GetTriMeshData(back)->ntris, 1);
    EXPECT_EQ(kx::A2(&kx_GetTriMeshData(back)->xyz, 1, 0), 0.12346);
}
