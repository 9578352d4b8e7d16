// Mesh objects: TriMesh and LtTriMesh evaluate into their record; facet and
// break node numbers out of range, bad break runs and bad facet lists set
// the object's error instead of being used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "kxkernel/exchange.h"
#include "mesh/mesh_support.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/refnum.h"
#include "support/temp_folder.h"

using kxtest::build;
using kxtest::point;
using MeshObjects = kxtest::KernelTest;

namespace {

int errorOf(kx_OBJ o) {
    kx_ForceValidTable(o);
    return kx_GetObjectError(o);
}

// The mesh of an object built into the caller's record: a closed sphere
// mesh keeps Euler's V - E + F = 2, its subdivision has four times the
// facets and a node on every link added.
TEST_F(MeshObjects, EvalTriMeshBuildsIntoTheCallersRecord) {
    const kxtest::MeshLists l = kxtest::sphereMesh(1.0, 4, 6);
    ASSERT_EQ(l.nodes.size(), 20u);
    ASSERT_EQ(l.facets.size(), 36u);
    struct Case {
        int degree, nodes, links, facets;
    } cases[] = {{0, 20, 54, 36}, {1, 74, 216, 144}};
    for (const Case &c : cases) {
        kx_OBJ m = kxtest::ltMesh(model, ("S" + std::to_string(c.degree)).c_str(), l, c.degree);
        TriMeshData rec;
        kx_InitializeTriMeshData(&rec);
        ASSERT_EQ(kx_EvalTriMesh(m, &rec), 1) << kx_GetObjectError(m);
        EXPECT_EQ(rec.nnodes, c.nodes);
        EXPECT_EQ(rec.nlinks, c.links);
        EXPECT_EQ(rec.ntris, c.facets);
        EXPECT_EQ(rec.nnodes - rec.nlinks + rec.ntris, 2);
        kx_FreeTriMeshData(&rec);
    }
    // Not a mesh, or no record: 0.
    TriMeshData rec;
    kx_InitializeTriMeshData(&rec);
    EXPECT_EQ(kx_EvalTriMesh(kxtest::point(model, "P", 0, 0, 0), &rec), 0);
    EXPECT_EQ(kx_EvalTriMesh(kxtest::ltMesh(model, "S9", l), nullptr), 0);
    // A facet naming a node that does not exist: the object's error.
    kxtest::MeshLists bad = l;
    bad.facets[0][1] = 99;
    kx_OBJ b = kxtest::ltMesh(model, "SB", bad);
    EXPECT_EQ(kx_EvalTriMesh(b, &rec), 0);
    EXPECT_NE(kx_GetObjectError(b), 0);
    EXPECT_EQ(rec.ntris, 0);
    kx_FreeTriMeshData(&rec);
}

} // namespace

// A high degree makes four facets of each, round after round: the host's
// progress record is asked before each large round and may stop the
// evaluation, which leaves the mesh in error with an empty record; a lower
// degree evaluates again.
TEST_F(MeshObjects, SubdivisionRoundsReportProgressAndStopWhenAsked) {
    const kxtest::MeshLists l = kxtest::sphereMesh(1.0, 4, 6);
    int reports = 0;
    s_SolveControl record{[](double, double now, void *user, int, s_SolveControl *) {
                              ++*static_cast<int *>(user);
                              // The facets of rounds 0 to 6: 36 (4 + ... + 4^7).
                              return now >= 36.0 * (4 + 16 + 64 + 256 + 1024 + 4096 + 16384) ? 1 : 0;
                          },
                          0, &reports};
    s_SolveControl *before = kx_SetEvaluationProgress(&record);
    kx_OBJ m = kxtest::ltMesh(model, "S7", l, 7);
    EXPECT_EQ(errorOf(m), KX_ERR_EVALUATION_STOPPED);
    EXPECT_EQ(reports, 1);
    kx_SetEvaluationProgress(before);

    kx_ClearObjectError(m);
    ASSERT_EQ(kx_SetTriMeshDegree(m, 2), 1);
    ASSERT_EQ(errorOf(m), 0);
    EXPECT_EQ(kx_GetTriMeshData(m)->ntris, 36 * 16);
}

TEST_F(MeshObjects, TriMeshIntegersAreCheckedBeforeUse) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 0, 0), c = point(model, "C", 0, 1, 0);
    struct Case {
        const char *name;
        std::vector<int32_t> ints;
        int32_t breakInts;
        int code;
    };
    const Case cases[] = {
        {"M1", {0, 0, 0, 1, 2, 3, 0}, 1, 0},
        {"M2", {0, 0, 0, 1, 2, 3, 5}, 1, KX_ERR_TRIMESH_BAD_BREAKS},
        {"M3", {0, 0, 0, 1, 2, 4}, 0, KX_ERR_TRIMESH_TRIANGLE_NODE_RANGE},
        {"M4", {0, 0, 0, 1, 2, -7}, 0, KX_ERR_TRIMESH_TRIANGLE_NODE_RANGE},
        {"M5", {0, 0, 0, 1, 2, 3, 1, 9, 0}, 3, KX_ERR_TRIMESH_BREAKS_NODE_RANGE},
        {"M6", {0, 0, 0, 1, 2, 3, 0, 0}, 2, KX_ERR_TRIMESH_BAD_BREAKS},
        {"M7", {0, 0, 0, 1, 2, 3, 1, 2, 0}, 3, 0},
        // Integers after the last 0 are ignored, in range or not.
        {"M8", {0, 0, 0, 1, 2, 3, 1, 2, 0, 3}, 4, 0},
        {"M9", {0, 0, 0, 1, 2, 3, 1, 2, 0, 9}, 4, 0},
        {"M10", {0, 0, 0, 1, 2, 3, 1, 2, 0, 9, 1}, 5, 0},
    };
    for (const Case &k : cases) {
        kx_OBJ m = build(model, k.name, "TriMesh", {a, b, c}, k.ints, {3, 1, k.breakInts});
        ASSERT_NE(m, nullptr) << k.name;
        EXPECT_EQ(errorOf(m), k.code) << k.name;
        if (k.code == 0) {
            TriMeshData *d = kx_GetTriMeshData(m);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->ntris, 1);
            EXPECT_EQ(d->nbreaks, k.breakInts > 1 ? 1 : 0) << k.name;
            EXPECT_EQ(d->nloops, 1);
            int g = 0;
            EXPECT_EQ(kx_TriMeshGenusX2(m, &g), 1);
            EXPECT_EQ(g, -1);
        } else {
            int g = 0;
            EXPECT_EQ(kx_TriMeshGenusX2(m, &g), 0);
        }
    }
}

TEST_F(MeshObjects, LtTriMeshScalesNodesInItsFrameAndFollowsItsOrientation) {
    // A tetrahedron, scale factors 2, 1, 1 in the world frame.
    std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT, 2.0, 1.0, 1.0};
    const double nodes[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto &n : nodes)
        for (double x : n)
            args.emplace_back(x);
    kx_OBJ m =
        build(model, "T", "LtTriMesh", args, {1, 0, 0, 1, 3, 2, 1, 2, 4, 2, 3, 4, 1, 4, 3, 0}, {4, 4, 1});
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(errorOf(m), 0);
    TriMeshData *d = kx_GetTriMeshData(m);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(kx::A2(&d->xyz, 2, 0), 2.0);
    EXPECT_EQ(d->nbdry, 0);
    int g = -5;
    ASSERT_EQ(kx_TriMeshGenusX2(m, &g), 1);
    EXPECT_EQ(g, 0);
    // Orientation 1 turns every normal inwards.
    kx::ScopedArray centroids, normals;
    ASSERT_EQ(kx_TriMeshFacetCentroids(m, centroids.get()), 1);
    ASSERT_EQ(kx_TriMeshFacetNormals(m, 1, normals.get()), 1);
    const double inside[3] = {0.5, 0.25, 0.25};
    for (int f = 1; f <= 4; ++f) {
        double s = 0;
        for (int k = 0; k < 3; ++k)
            s += kx::A2(normals.get(), f, k) * (kx::A2(centroids.get(), f, k) - inside[k]);
        EXPECT_LT(s, 0) << "facet " << f;
    }
    // One subdivision round: every link gains a node, every facet four.
    ASSERT_EQ(kx_SetTriMeshDegree(m, 1), 1);
    EXPECT_EQ(kx_GetTriMeshDegree(m), 1);
    // The degree invalidates the table made for the old one.
    ASSERT_EQ(kx_ForceValidTable(m), 1);
    ASSERT_EQ(errorOf(m), 0);
    EXPECT_EQ(kx_GetTriMeshData(m)->nnodes, 10);
    EXPECT_EQ(kx_GetTriMeshData(m)->ntris, 16);
    ASSERT_EQ(kx_TriMeshGenusX2(m, &g), 1);
    EXPECT_EQ(g, 0);
}

TEST_F(MeshObjects, DisplayChainHoldsLinksAndBoundaryLoops) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 0, 0), c = point(model, "C", 1, 1, 0),
           d = point(model, "D", 0, 1, 2);
    kx_OBJ m = build(model, "Q", "TriMesh", {a, b, c, d}, {0, 0, 0, 1, 2, 3, 1, 3, 4, 0}, {4, 2, 1});
    ASSERT_EQ(kx_ForceValidTable(m), 1);
    const TableChain *ch = kx_GetObjectTableChain(m);
    ASSERT_NE(ch, nullptr);
    const int colour = kx_GetObjectColor(m) + 1;
    EXPECT_EQ(ch->lines, 5); // five links, two points each
    EXPECT_EQ(ch->rows, 10);
    EXPECT_EQ(ch->columns, 3);
    for (int l = 0; l < 5; ++l)
        EXPECT_EQ((std::pair{ch->line[l].first, ch->line[l].color}), (std::pair{2 * l + 1, colour}));
    ASSERT_NE(ch->next, nullptr);
    EXPECT_EQ(ch->next->lines, 1); // the boundary loop, closed: 4 nodes and the first again
    EXPECT_EQ(ch->next->rows, 5);
    EXPECT_EQ(ch->next->line[0].color, colour);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(ch->next->points[k], ch->next->points[12 + k]);
    // The zero-degree links of the definition as two-point lines in the
    // control colour.
    kx::ScopedArray nodes(kx_ARRAY_REAL), links(kx_ARRAY_INT);
    ASSERT_EQ(kx_TriMeshZeroDegreeLinks(m, &nodes, &links), 1);
    const TableChain *zero = ch->next->next;
    ASSERT_NE(zero, nullptr);
    ASSERT_EQ(zero->lines, links.a.upper[0]);
    EXPECT_EQ(zero->rows, 2 * zero->lines);
    for (int l = 0; l < zero->lines; ++l) {
        EXPECT_EQ((std::pair{zero->line[l].first, zero->line[l].color}), (std::pair{2 * l + 1, 8}));
        const int a = static_cast<const int32_t *>(links.a.data)[2 * l];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(zero->points[6 * l + k], kx::A2(&nodes.a, a, k)) << l;
    }
    EXPECT_EQ(zero->next, nullptr);
    BBox box{};
    ASSERT_EQ(kx_GetObjectBBox(m, &box), 1);
    EXPECT_EQ(box.max[2], 2.0);
}

// Evaluating a mesh reads its definition nodes in one pass: the record's
// letters are expanded a bounded number of times whatever the node count
// (one expansion a real would make an import of 10^5 facets take minutes).
TEST_F(MeshObjects, EvaluationWorkGrowsInProportionToTheNodes) {
    auto lettersFor = [&](kx_OBJ m) {
        kx_InvalidateObject(m);
        kxw_ResetWorkCounts();
        EXPECT_EQ(errorOf(m), 0);
        return kxw_GetWorkCount(KXW_PATTERN_LETTERS);
    };
    // A TriMesh of point supports over the same nodes.
    auto pointMesh = [&](const char *name, const kxtest::MeshLists &l) {
        std::vector<kxtest::Arg> args;
        for (size_t i = 0; i < l.nodes.size(); ++i)
            args.emplace_back(point(model, (std::string(name) + "p" + std::to_string(i + 1)).c_str(),
                                    l.nodes[i][0], l.nodes[i][1], l.nodes[i][2]));
        std::vector<int32_t> ints{0, 0, 0};
        for (const auto &f : l.facets)
            for (int v : f)
                ints.push_back(v);
        ints.push_back(0);
        return build(model, name, "TriMesh", args, ints,
                     {(int32_t)l.nodes.size(), (int32_t)l.facets.size(), 1});
    };
    const kxtest::MeshLists small = kxtest::sphereMesh(1.0, 10, 12), large = kxtest::sphereMesh(1.0, 40, 48);
    const double nodes = double(large.nodes.size()) / double(small.nodes.size());
    ASSERT_GT(nodes, 12.0);
    struct Kind {
        const char *name;
        uint64_t small, large;
    } kinds[] = {
        {"LtTriMesh", lettersFor(kxtest::ltMesh(model, "LS", small)),
         lettersFor(kxtest::ltMesh(model, "LL", large))},
        {"TriMesh", lettersFor(pointMesh("TS", small)), lettersFor(pointMesh("TL", large))},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_GT(k.small, 0u);
        // Sixteen times the nodes: about sixteen times the letters (reading
        // each node on its own gives some 250 times).
        EXPECT_LT(double(k.large) / double(k.small), 2 * nodes);
        EXPECT_LE(k.large, uint64_t(40 * large.nodes.size()));
    }
    // The nodes are where the definition puts them.
    kx_OBJ m = kxtest::ltMesh(model, "LX", small);
    TriMeshData *d = kx_GetTriMeshData(m);
    ASSERT_NE(d, nullptr);
    for (int i : {1, int(small.nodes.size())})
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(kx::A2(&d->xyz, i, k), small.nodes[size_t(i - 1)][size_t(k)]);
}

namespace {

// The world positions of an LtTriMesh in a turned, offset frame with
// unequal scales, read out and written back unchanged, leave its stored
// coordinates as they were; a moved node lands where it was put. Corner
// normals at the tetrahedron's right-angled corner weigh its three faces
// equally; facet queries outside 1..ntris say no.
TEST_F(MeshObjects, WorldNodesRoundTripAndNodeNormals) {
    kx_OBJ frame =
        build(model, "FR", "Frame3",
              {point(model, "O", 1, 2, 3), point(model, "X", 1, 3, 3), point(model, "Y", 0, 2, 3)});
    ASSERT_NE(frame, nullptr);
    std::vector<kxtest::Arg> args{frame, 2.0, 0.5, 3.0};
    const double nodes[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto &n : nodes)
        for (double x : n)
            args.emplace_back(x);
    kx_OBJ m =
        build(model, "T", "LtTriMesh", args, {0, 0, 0, 1, 3, 2, 1, 2, 4, 2, 3, 4, 1, 4, 3, 0}, {4, 4, 1});
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(errorOf(m), 0);
    kx::ScopedArray world;
    kx_Redim(world.get(), 2, 1, 4, 0, 2);
    ASSERT_EQ(kx_TriMeshNodesToWorld(m, world.get()), 1);
    // Node 2 is local (2, 0, 0): the frame's x axis is world +y.
    EXPECT_NEAR(kx::A2(world.get(), 2, 0), 1, 1e-12);
    EXPECT_NEAR(kx::A2(world.get(), 2, 1), 4, 1e-12);
    EXPECT_NEAR(kx::A2(world.get(), 2, 2), 3, 1e-12);
    kx::A2(world.get(), 4, 2) += 3; // node 4 three up in the world
    ASSERT_EQ(kx_WorldToLtTriMeshNodes(world.get(), m), 1);
    for (int r = 0; r < 12; ++r) {
        double v = 0;
        ASSERT_EQ(kx_GetObjectReal(m, 3 + r, &v), 0);
        const double want = r == 11 ? 2.0 : nodes[r / 3][r % 3];
        EXPECT_NEAR(v, want, 1e-12) << "real " << 3 + r;
    }
    // A table of the wrong size is refused.
    kx::ScopedArray small;
    kx_Redim(small.get(), 2, 1, 3, 0, 2);
    EXPECT_EQ(kx_TriMeshNodesToWorld(m, small.get()), 0);
    EXPECT_EQ(kx_WorldToLtTriMeshNodes(small.get(), m), 0);

    kx::ScopedArray normals;
    ASSERT_EQ(kx_TriMeshNodeNormals(m, normals.get()), 1);
    // Local corner at the origin: faces -x, -y, -z map to world through the
    // frame; all three meet at right angles, so the mean is their sum / sqrt 3.
    double fn[3] = {0, 0, 0};
    kx::ScopedArray facets;
    ASSERT_EQ(kx_TriMeshFacetNormals(m, 1, facets.get()), 1);
    for (int f : {1, 2, 4}) // the facets at node 1
        for (int k = 0; k < 3; ++k)
            fn[k] += kx::A2(facets.get(), f, k);
    const double len = std::sqrt(fn[0] * fn[0] + fn[1] * fn[1] + fn[2] * fn[2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(kx::A2(normals.get(), 1, k), fn[k] / len, 1e-9);
    double area = -1, c[3] = {-1, -1, -1}, n[3] = {-1, -1, -1};
    EXPECT_EQ(kx_TriMeshTriAreaCentroidNormal(m, 0, &area, c, n), 0);
    EXPECT_EQ(kx_TriMeshTriAreaCentroidNormal(m, 5, &area, c, n), 0);
    EXPECT_EQ(area, -1);
    ASSERT_EQ(kx_TriMeshTriAreaCentroidNormal(m, 1, &area, c, n), 1);
    EXPECT_GT(area, 0);
    kx::ScopedArray lengths;
    const TriMeshData *d = kx_GetTriMeshData(m);
    ASSERT_EQ(kx_TabulateLinkLengths(d, lengths.get()), 1);
    for (int l = 1; l <= d->nlinks; ++l) {
        const int a = static_cast<int32_t *>(d->links.data)[2 * (l - 1)],
                  b = static_cast<int32_t *>(d->links.data)[2 * (l - 1) + 1];
        EXPECT_NEAR(kx::A1(lengths.get(), l),
                    std::hypot(kx::A2(&d->xyz, a, 0) - kx::A2(&d->xyz, b, 0),
                               kx::A2(&d->xyz, a, 1) - kx::A2(&d->xyz, b, 1),
                               kx::A2(&d->xyz, a, 2) - kx::A2(&d->xyz, b, 2)),
                    1e-12);
    }
}

} // namespace

// A fan of three facets round node 1, the third stored against the other
// two, in a mesh of orientation 1. Per facet, the normals follow each facet's
// own flag; for the whole object, the object's orientation negates every
// stored-order normal. Node normals weigh each facet by its corner angle
// there. Expected values by numpy: unit (P1 - P0) x (P2 - P0), corner
// angles by arccos of the edge dot products, sums of angle x normal.
TEST_F(MeshObjects, FacetNormalsFollowFlagsOrOrientationAndNodeNormalsWeighAngles) {
    std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT, 1.0, 1.0, 1.0};
    const double nodes[4][3] = {{0.5, -0.7, 1.2}, {2.5, -0.7, 0.2}, {0.5, 0.3, 0.7}, {-0.5, -1.7, 0.2}};
    for (const auto &n : nodes)
        for (double x : n)
            args.emplace_back(x);
    kx_OBJ m = build(model, "F", "LtTriMesh", args, {1, 0, 0, 1, 2, 3, 1, 3, 4, 1, 2, 4, 0}, {4, 3, 1});
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(errorOf(m), 0);
    const double raw[3][3] = {{0.4082482904638631, 0.4082482904638631, 0.8164965809277261},
                              {-0.8017837257372732, 0.2672612419124244, 0.5345224838248488},
                              {-0.2672612419124244, 0.8017837257372732, -0.5345224838248488}};
    const double sign[2][3] = {{-1, -1, 1}, {-1, -1, -1}}; // per facet, whole object
    for (int perFacet : {1, 0}) {
        kx::ScopedArray normals;
        ASSERT_EQ(kx_TriMeshFacetNormals(m, perFacet, normals.get()), 1);
        for (int f = 1; f <= 3; ++f)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(kx::A2(normals.get(), f, k), sign[1 - perFacet][f - 1] * raw[f - 1][k], 1e-14)
                    << "per facet " << perFacet << " facet " << f << " component " << k;
    }
    const double node[4][3] = {{0.1340859556835286, 0.13408595568352863, -0.9818563606642621},
                               {-0.4272812032656143, 0.29521833730214625, -0.8545624065312286},
                               {0.08234065604123747, -0.44569496662239716, -0.8913899332447943},
                               {0.23001652426088842, 0.5634600856391515, -0.79347660990004}};
    kx::ScopedArray normals;
    ASSERT_EQ(kx_TriMeshNodeNormals(m, normals.get()), 1);
    for (int n = 1; n <= 4; ++n)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(kx::A2(normals.get(), n, k), node[n - 1][k], 1e-12) << "node " << n << " component " << k;
}

// What the setters take for meshes reads back from the model's text: the
// orientation, the degree, an LtTriMesh's scale factors (a negative one
// mirrors the mesh) and its nodes moved through the world, a TriMesh's
// orientation and degree. Each mesh read back evaluates to the record it
// had: the same counts, orientation flags and nodes.
TEST_F(MeshObjects, MeshSettingsReadBackFromTheModelText) {
    kx_OBJ fo = point(model, "FO", 1, 2, 3);
    kx_OBJ frame = build(model, "FR", "Frame3",
                         {fo, point(model, "FX", 1.6, 2.0, 3.8), point(model, "FY", 0.2, 2.9, 3.6)});
    ASSERT_NE(frame, nullptr);
    const kxtest::MeshLists l =
        kxtest::gridMesh(3, 2, 1.5, 1.0, [](double x, double y) { return 0.2 * x * x - 0.1 * y; });
    std::vector<kxtest::Arg> args{frame, 1.0, 1.0, 1.0};
    for (const auto &n : l.nodes)
        for (double x : n)
            args.emplace_back(x);
    std::vector<int32_t> ints{0, 0, 0};
    for (const auto &f : l.facets)
        for (int v : f)
            ints.push_back(v);
    for (int v : {1, 2, 3, 4, 0}) // a break line along the first row of links
        ints.push_back(v);
    kx_OBJ lt =
        build(model, "L", "LtTriMesh", args, ints, {(int32_t)l.nodes.size(), (int32_t)l.facets.size(), 5});
    ASSERT_NE(lt, nullptr);
    ASSERT_EQ(errorOf(lt), 0);
    std::vector<kx_OBJ> pts;
    for (size_t i = 0; i < l.nodes.size(); ++i)
        pts.push_back(
            point(model, ("N" + std::to_string(i + 1)).c_str(), l.nodes[i][0], l.nodes[i][1], l.nodes[i][2]));
    std::vector<kxtest::Arg> pargs(pts.begin(), pts.end());
    std::vector<int32_t> pints{0, 0, 0};
    for (const auto &f : l.facets)
        for (int v : f)
            pints.push_back(v);
    pints.push_back(0);
    kx_OBJ tm =
        build(model, "P", "TriMesh", pargs, pints, {(int32_t)pts.size(), (int32_t)l.facets.size(), 1});
    ASSERT_NE(tm, nullptr);
    // The setters.
    EXPECT_EQ(kx_SetObjectOrient(lt, 1), 1);
    EXPECT_EQ(kx_SetTriMeshDegree(lt, 2), 1);
    EXPECT_EQ(kx_SetObjectReal(lt, 0, 2.0), 0);
    EXPECT_EQ(kx_SetObjectReal(lt, 1, -0.5), 0);
    EXPECT_EQ(kx_SetObjectReal(lt, 2, 1.5), 0);
    EXPECT_EQ(kx_SetObjectOrient(tm, 1), 1);
    EXPECT_EQ(kx_SetTriMeshDegree(tm, 1), 1);
    EXPECT_EQ(kx_SetTriMeshDegree(tm, -1), 0);
    kx_InvalidateObjectAndDependencies(lt);
    ASSERT_EQ(kx_ForceValidTable(lt), 1) << kx_GetObjectError(lt);
    // A node moved through the world lands in the reals.
    {
        kx::ScopedArray w(kx_ARRAY_REAL);
        ASSERT_EQ(kx_Redim(w.get(), 2, 1, (int)l.nodes.size(), 0, 2), 0);
        kx_SetTriMeshDegree(lt, 0);
        ASSERT_EQ(kx_TriMeshNodesToWorld(lt, w.get()), 1);
        kx::A2(w.get(), 5, 2) += 0.125;
        ASSERT_EQ(kx_WorldToLtTriMeshNodes(w.get(), lt), 1);
        kx_SetTriMeshDegree(lt, 2);
    }
    struct Kept {
        int error, nnodes, ntris, nbreaks, nloops, degree;
        int32_t orient;
        std::vector<int> flags;
        std::vector<double> xyz;
    };
    auto keep = [](kx_OBJ o) {
        Kept k{};
        k.error = errorOf(o);
        const TriMeshData *d = kx_GetTriMeshData(o);
        if (!d || k.error) return k;
        k.nnodes = d->nnodes, k.ntris = d->ntris, k.nbreaks = d->nbreaks, k.nloops = d->nloops;
        k.degree = kx_GetTriMeshDegree(o);
        kx_GetObjectOrient(o, &k.orient);
        for (int f = 1; f <= d->ntris; ++f)
            k.flags.push_back(static_cast<const int32_t *>(d->orient.data)[f - 1]);
        k.xyz.assign(static_cast<const double *>(d->xyz.data),
                     static_cast<const double *>(d->xyz.data) + 3 * d->nnodes);
        return k;
    };
    const Kept before[2] = {keep(lt), keep(tm)};
    ASSERT_EQ(before[0].error, 0);
    ASSERT_EQ(before[1].error, 0);
    EXPECT_EQ(before[0].ntris, 16 * 12);
    EXPECT_EQ(before[1].ntris, 4 * 12);
    EXPECT_EQ(before[0].nbreaks, 1);
    kx_SetObjectFormatted(lt, 1);
    kx_SetObjectFormatted(tm, 1);
    const std::string text = kxtest::writeText(model);
    int rc = -1;
    kx_MODEL back = kxtest::readText(text, &rc);
    ASSERT_EQ(rc, 1) << text;
    ASSERT_NE(back, nullptr);
    const char *names[2] = {"L", "P"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        kx_OBJ o = kx_GetObjectFromName(back, names[i]);
        ASSERT_NE(o, nullptr);
        const Kept after = keep(o);
        EXPECT_EQ(after.error, 0);
        EXPECT_EQ(after.nnodes, before[i].nnodes);
        EXPECT_EQ(after.ntris, before[i].ntris);
        EXPECT_EQ(after.nbreaks, before[i].nbreaks);
        EXPECT_EQ(after.nloops, before[i].nloops);
        EXPECT_EQ(after.degree, before[i].degree);
        EXPECT_EQ(after.orient, 1);
        EXPECT_EQ(after.flags, before[i].flags);
        ASSERT_EQ(after.xyz.size(), before[i].xyz.size());
        for (size_t k = 0; k < after.xyz.size(); ++k)
            EXPECT_NEAR(after.xyz[k], before[i].xyz[k], 1e-12) << k;
    }
}

// Meshes read from STL beside the same meshes made in memory, in metres and
// millimetres, each file also read by admesh: a closed sphere-like mesh has
// no boundary, Euler characteristic 2 and genus value 0 (admesh: no facet
// with a free edge) and the box of its nodes; an open bent grid is a disc
// (genus value -1, one loop); a fin on one of the sphere's links makes it
// non-manifold (362; admesh cannot pair the fin's edges); a facet on a
// repeated vertex is degenerate (360; admesh counts one degenerate facet).
TEST_F(MeshObjects, MeshesReadFromSTLMatchTheirMakingInMemoryAndAdmesh) {
    kxtest::TempFolder dir;
    auto stlText = [](const kxtest::MeshLists &l) {
        std::string s = "solid k7\n";
        char buf[160];
        for (const auto &f : l.facets) {
            s += " facet normal 0 0 0\n  outer loop\n";
            for (int c = 0; c < 3; ++c) {
                const auto &p = l.nodes[size_t(f[c] - 1)];
                std::snprintf(buf, sizeof buf, "   vertex %.17g %.17g %.17g\n", p[0], p[1], p[2]);
                s += buf;
            }
            s += "  endloop\n endfacet\n";
        }
        return s + "endsolid k7\n";
    };
    auto scaled = [](kxtest::MeshLists l, double k) {
        for (auto &p : l.nodes)
            for (double &x : p)
                x = double(float(k * x)); // the file's single precision
        return l;
    };
    const kxtest::MeshLists ball = kxtest::sphereMesh(1.25, 5, 8);
    const kxtest::MeshLists grid =
        kxtest::gridMesh(4, 3, 2.0, 1.5, [](double x, double y) { return 0.3 * std::sin(x) * std::cos(y); });
    kxtest::MeshLists fin = ball, repeated = ball;
    fin.nodes.push_back({0.9, 0.9, 1.6});
    fin.facets.push_back({fin.facets[0][0], fin.facets[0][1], (int)fin.nodes.size()});
    repeated.facets.push_back({repeated.facets[3][0], repeated.facets[3][1], repeated.facets[3][1]});
    struct Case {
        const char *name;
        const kxtest::MeshLists *lists;
        int code, genus, loops;
        const char *admeshField;
        int admeshCount;
    } cases[] = {
        {"ball", &ball, 0, 0, 0, "Total disconnected facets", 0},
        {"grid", &grid, 0, -1, 1, "Number of parts", 1},
        {"fin", &fin, KX_ERR_TRIMESH_NON_MANIFOLD, 0, 0, "Total disconnected facets", 1},
        {"repeated", &repeated, KX_ERR_TRIMESH_DEGENERATE_TRIANGLE, 0, 0, "Degenerate facets", 1},
    };
    int n = 0;
    for (double k : {1.0, 1000.0})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " x" << k);
            const kxtest::MeshLists l = scaled(*c.lists, k);
            const std::string path = dir.write("m" + std::to_string(n) + ".stl", stlText(l));
            if (k == 1.0) { // admesh's counts do not depend on the size
                const std::string out = refnum::commandOutput("admesh '" + path + "' 2>&1");
                const std::regex re(std::string(c.admeshField) + R"(\s*:\s*([0-9]+))");
                std::smatch mt;
                ASSERT_TRUE(std::regex_search(out, mt, re)) << out;
                EXPECT_EQ(std::stoi(mt[1].str()), c.admeshCount) << out;
            }
            std::vector<kx_OBJ> before;
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                before.push_back(o);
            ASSERT_EQ(kx_ImportSTL(model, path.c_str(), nullptr, 0, 0), 0);
            kx_OBJ read = nullptr;
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                if (std::find(before.begin(), before.end(), o) == before.end()) read = o;
            ASSERT_NE(read, nullptr);
            kx_OBJ made = kxtest::ltMesh(model, ("Mem" + std::to_string(n++)).c_str(), l);
            EXPECT_EQ(errorOf(read), c.code);
            EXPECT_EQ(errorOf(made), c.code);
            if (c.code) continue;
            const TriMeshData *a = kx_GetTriMeshData(read), *b = kx_GetTriMeshData(made);
            EXPECT_EQ(a->nnodes, b->nnodes);
            EXPECT_EQ(a->nlinks, b->nlinks);
            EXPECT_EQ(a->ntris, b->ntris);
            EXPECT_EQ(a->nloops, c.loops);
            EXPECT_EQ(b->nloops, c.loops);
            int ga = 9, gb = 9;
            EXPECT_EQ(kx_TriMeshGenusX2(read, &ga), 1);
            EXPECT_EQ(kx_TriMeshGenusX2(made, &gb), 1);
            EXPECT_EQ(ga, c.genus);
            EXPECT_EQ(gb, c.genus);
            // The box is that of the nodes.
            double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
            for (const auto &p : l.nodes)
                for (int x = 0; x < 3; ++x)
                    lo[x] = std::min(lo[x], p[x]), hi[x] = std::max(hi[x], p[x]);
            for (kx_OBJ o : {read, made}) {
                BBox box{};
                ASSERT_EQ(kx_GetObjectBBox(o, &box), 1);
                for (int x = 0; x < 3; ++x) {
                    EXPECT_NEAR(box.min[x], lo[x], 1e-12 * k) << x;
                    EXPECT_NEAR(box.max[x], hi[x], 1e-12 * k) << x;
                }
            }
        }
}

// Two bent patches side by side, the second's first column of nodes a gap
// away from the first's last column, joined with the tolerance 10^-6: a gap
// below it merges the column (one piece, one loop, the nodes of both less
// one column), a gap above it leaves two pieces (361). The same in the model
// converted to millimetres, where the gap and the tolerance grow together.
TEST_F(MeshObjects, JoinedMeshesMergeBoundaryNodesWithinTheirToleranceInEveryUnit) {
    auto z = [](double x, double y) { return 0.2 * std::sin(2 * x) + 0.1 * x * y; };
    for (int units : {KXU_M_KG, KXU_MM_G})
        for (double gap : {4e-7, 4e-6}) {
            SCOPED_TRACE(testing::Message() << "units " << units << " gap " << gap);
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            ASSERT_EQ(kx_SetModelUnits(m, KXU_M_KG), 0);
            kxtest::MeshLists left = kxtest::gridMesh(2, 3, 1.0, 1.5, z), right = left;
            for (auto &p : right.nodes) { // the right patch starts where the left ends, a gap along y
                p[0] += 1.0;
                p[2] = z(p[0], p[1]);
                if (std::fabs(p[0] - 1.0) < 1e-12) p[1] += gap;
            }
            kx_OBJ a = kxtest::ltMesh(m, "A", left), b = kxtest::ltMesh(m, "B", right);
            kx_OBJ poly = build(m, "P", "PolyTriMesh", {-6.0, a, b}, {0, 0, 0}, {2});
            ASSERT_NE(poly, nullptr);
            ASSERT_EQ(kx_ConvertModelUnits(m, units), 0);
            const bool merged = gap < 1e-6;
            kx_ForceValidTable(poly);
            EXPECT_EQ(kx_GetObjectError(poly), merged ? 0 : KX_ERR_TRIMESH_DISCONNECTED);
            if (!merged) continue;
            const TriMeshData *d = kx_GetTriMeshData(poly);
            EXPECT_EQ(d->nnodes, 2 * 12 - 4);
            EXPECT_EQ(d->ntris, 24);
            EXPECT_EQ(d->nloops, 1);
            int g = 9;
            EXPECT_EQ(kx_TriMeshGenusX2(poly, &g), 1);
            EXPECT_EQ(g, -1);
        }
}

// A mesh whose frame, node point, source or member cannot be evaluated is
// in error 192 (its support in error), whichever of the node forms holds
// it; with the support mended it evaluates again.
TEST_F(MeshObjects, MeshesOnSupportsInErrorReportTheSupport) {
    kx_OBJ o = point(model, "O", 1, 1, 1), x = point(model, "X", 2, 1, 1), y = point(model, "Y", 3, 1, 1);
    kx_OBJ bent = build(model, "F", "Frame3", {o, x, y}); // three points on a line: no frame
    ASSERT_NE(bent, nullptr);
    EXPECT_EQ(kx_ForceValidTable(bent), 0);
    const kxtest::MeshLists l = kxtest::flatGrid(1, 1, 1.0, 1.0);
    std::vector<kxtest::Arg> args{bent, 1.0, 1.0, 1.0};
    for (const auto &n : l.nodes)
        for (double v : n)
            args.emplace_back(v);
    kx_OBJ lt = build(model, "L", "LtTriMesh", args, {0, 0, 0, 1, 2, 4, 1, 4, 3, 0}, {4, 2, 1});
    kx_OBJ fp = build(model, "FP", "FramePoint", {bent, kx_DEFAULTOBJECT, 0.5, 0.5, 0.0}, {0});
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 0, 0);
    kx_OBJ tm = build(model, "T", "TriMesh", {a, b, fp}, {0, 0, 0, 1, 2, 3, 0}, {3, 1, 1});
    kx_OBJ good = kxtest::ltMesh(model, "G", l);
    kx_OBJ copyOfBad =
        build(model, "C1", "CopyTriMesh", {lt, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 1.0, 1.0, 1.0}, {0, 0, 0});
    kx_OBJ copyInBad =
        build(model, "C2", "CopyTriMesh", {good, bent, kx_DEFAULTOBJECT, 1.0, 1.0, 1.0}, {0, 0, 0});
    kx_OBJ poly = build(model, "P", "PolyTriMesh", {-6.0, lt}, {0, 0, 0}, {1});
    for (kx_OBJ m : {lt, tm, copyOfBad, copyInBad, poly}) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(kx_ForceValidTable(m), 0) << kx_GetObjectName(m);
        EXPECT_EQ(kx_GetObjectError(m), KX_ERR_SUPPORT_IN_ERROR) << kx_GetObjectName(m);
        int g = 0;
        EXPECT_EQ(kx_TriMeshGenusX2(m, &g), 0) << kx_GetObjectName(m);
    }
    // The frame's third point off the line: every mesh evaluates.
    ASSERT_EQ(kx_SetObjectReal(y, 1, 2.0), 0);
    kx_InvalidateObjectAndDependencies(y);
    for (kx_OBJ m : {lt, tm, copyOfBad, copyInBad, poly})
        EXPECT_EQ(kx_ForceValidTable(m), 1) << kx_GetObjectName(m) << " " << kx_GetObjectError(m);
}

// Three facets round a box's corner, each a mesh of its own, their copies of
// the corner 0.8 of the joining tolerance apart one after another: the
// second copy joins the first, the third lies beyond the tolerance from the
// first but within it from the second, and joins the node the second was
// joined to. The joined mesh is one open fan of three facets round one
// corner node, in metres and in millimetres.
TEST_F(MeshObjects, JoinedMeshesChainTheirBoundaryNodesInOrder) {
    for (int units : {KXU_M_KG, KXU_MM_G}) {
        SCOPED_TRACE(units);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        ASSERT_EQ(kx_SetModelUnits(m, KXU_M_KG), 0);
        const double t = 1e-3, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 1};
        const double O1[3] = {0, 0, 0}, O2[3] = {0, 0, 0.8 * t}, O3[3] = {0, 0, 1.6 * t};
        auto facet = [&](const char *name, const double *a, const double *b, const double *c) {
            std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT, 1.0, 1.0, 1.0};
            for (const double *p : {a, b, c})
                for (int k = 0; k < 3; ++k)
                    args.emplace_back(p[k]);
            return build(m, name, "LtTriMesh", args, {0, 0, 0, 1, 2, 3, 0}, {3, 1, 1});
        };
        kx_OBJ f1 = facet("F1", O1, X, Y), f2 = facet("F2", O2, Y, Z), f3 = facet("F3", O3, Z, X);
        kx_OBJ poly = build(m, "P", "PolyTriMesh", {std::log10(t), f1, f2, f3}, {0, 0, 0}, {3});
        ASSERT_NE(poly, nullptr);
        ASSERT_EQ(kx_ConvertModelUnits(m, units), 0);
        ASSERT_EQ(kx_ForceValidTable(poly), 1) << kx_GetObjectError(poly);
        const TriMeshData *d = kx_GetTriMeshData(poly);
        EXPECT_EQ(d->nnodes, 4);
        EXPECT_EQ(d->ntris, 3);
        EXPECT_EQ(d->nlinks, 6);
        EXPECT_EQ(d->nloops, 1);
        EXPECT_EQ(d->nbdry, 3);
        EXPECT_EQ(static_cast<const double *>(d->xyz.data)[2], 0.0); // the corner where the first mesh has it
    }
}
