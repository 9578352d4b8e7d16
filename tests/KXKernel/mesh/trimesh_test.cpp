// The mesh record and its fill: counts and Euler characteristic, the
// orientation that makes neighbours agree, boundary loops and their
// direction, fan order, the errors of bad facet lists, and locations
// between subdivision levels.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "mesh/mesh_support.h"

using kxtest::boxMesh;
using kxtest::MeshLists;
using kxtest::TestMesh;

namespace {

// Every link with two facets is run in opposite directions by them once the
// orient flags are applied.
void expectConsistent(const TestMesh &t) {
    std::map<std::pair<int, int>, int> directed;
    for (int f = 1; f <= t.m.ntris; ++f)
        for (int k = 0; k < 3; ++k) {
            int a = t.tri(f, k), b = t.tri(f, (k + 1) % 3);
            if (t.orient(f)) std::swap(a, b);
            EXPECT_EQ(++directed[std::make_pair(a, b)], 1) << "facet " << f << " repeats a directed side";
        }
}

std::vector<std::vector<int>> loops(const TestMesh &t) {
    SDAP l{0, nullptr};
    const int n = kx_TriMeshBoundaryLoops(&t.m, &l);
    std::vector<std::vector<int>> out;
    for (int i = 0; i < n; ++i) {
        SDAI *s = static_cast<SDAI *>(l.data[i]);
        out.emplace_back(s->data, s->data + s->count);
        kx_RedimSDAI(s, 0);
        free(s);
    }
    kx_RedimSDAP(&l, 0);
    return out;
}

} // namespace

TEST(TriMeshFill, SingleFacetIsADiscWithOneLoopRunningWithTheFacet) {
    TestMesh t({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}, {}});
    ASSERT_EQ(t.fill(), 0);
    EXPECT_EQ(t.m.nnodes, 3);
    EXPECT_EQ(t.m.nlinks, 3);
    EXPECT_EQ(t.m.nbdry, 3);
    EXPECT_EQ(t.m.nloops, 1);
    EXPECT_EQ(kx_TriMeshDataGenusX2(&t.m), -1);
    EXPECT_EQ((std::vector<int>{t.bdry(1), t.bdry(2), t.bdry(3)}), (std::vector<int>{-1, 2, 3}));
    SDAI links{0, nullptr};
    ASSERT_EQ(kx_GetTMBoundaryLinks(&t.m, 1, &links), 3);
    const int order[4] = {1, 2, 3, 1};
    for (int i = 0; i < 3; ++i) {
        const int e = links.data[i], l = std::abs(e);
        EXPECT_EQ(e > 0 ? t.link(l, 0) : t.link(l, 1), order[i]);
        EXPECT_EQ(e > 0 ? t.link(l, 1) : t.link(l, 0), order[i + 1]);
    }
    kx_RedimSDAI(&links, 0);
    EXPECT_EQ(kx_GetSizeTMBoundaryLoop(&t.m, 0, nullptr), 0);
    EXPECT_EQ(kx_GetSizeTMBoundaryLoop(&t.m, 2, nullptr), 0);
}

TEST(TriMeshFill, BoxIsClosedWithEulerTwoAndOutwardNormalsFromAnyStoredOrder) {
    for (int m : {1, 3}) {
        MeshLists l = boxMesh(2, 3, 5, m);
        // Reverse every third facet: the fill must flip them back.
        for (size_t f = 2; f < l.facets.size(); f += 3)
            std::swap(l.facets[f][1], l.facets[f][2]);
        TestMesh t(l);
        ASSERT_EQ(t.fill(), 0);
        EXPECT_EQ(t.m.nnodes - t.m.nlinks + t.m.ntris, 2);
        EXPECT_EQ(kx_TriMeshDataGenusX2(&t.m), 0);
        EXPECT_EQ(t.m.nbdry, 0);
        EXPECT_EQ(t.m.nloops, 0);
        EXPECT_TRUE(loops(t).empty());
        expectConsistent(t);
        for (int f = 1; f <= t.m.ntris; ++f) {
            double c[3], n[3], area;
            ASSERT_EQ(kx_TMDTriAreaCentroidNormal(&t.m, f, &area, c, n), 1);
            const double out[3] = {c[0] - 1, c[1] - 1.5, c[2] - 2.5};
            EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0) << "facet " << f;
        }
        // Every node of a closed mesh has a closed fan: as many links as facets.
        for (int n = 1; n <= t.m.nnodes; ++n)
            EXPECT_EQ(kx_TriMeshNodeValence(&t.m, n),
                      static_cast<SDAI *>(t.m.node_tris.data[n - 1])->count / 2);
    }
}

TEST(TriMeshFill, OrientationArgumentFlipsEveryFacetButNotTheLoops) {
    MeshLists sq{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 3, 4}}, {}};
    for (int o : {0, 1}) {
        TestMesh t(sq);
        ASSERT_EQ(t.fill(o), 0);
        EXPECT_EQ(t.orient(1), o);
        EXPECT_EQ(t.orient(2), o);
        EXPECT_EQ(t.m.nbdry, 4);
        EXPECT_EQ(t.m.nloops, 1);
        // The mesh lies on the left of the loop seen from +z.
        EXPECT_EQ((std::vector<int>{t.bdry(1), t.bdry(2), t.bdry(3), t.bdry(4)}),
                  (std::vector<int>{-1, 2, 3, 4}));
    }
}

TEST(TriMeshFill, GridWithTwoHolesHasThreeLoops) {
    // A 5 x 3 grid of squares without squares (1,1) and (3,1).
    MeshLists l;
    for (int j = 0; j <= 3; ++j)
        for (int i = 0; i <= 5; ++i)
            l.nodes.push_back({double(i), double(j), 0});
    auto n = [](int i, int j) { return j * 6 + i + 1; };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 5; ++i) {
            if (j == 1 && (i == 1 || i == 3)) continue;
            l.facets.push_back({n(i, j), n(i + 1, j), n(i + 1, j + 1)});
            l.facets.push_back({n(i, j), n(i + 1, j + 1), n(i, j + 1)});
        }
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    const auto ls = loops(t);
    ASSERT_EQ(ls.size(), 3u);
    EXPECT_EQ(ls[0].size(), 16u); // the outer loop holds node 1
    EXPECT_EQ(ls[1].size(), 4u);
    EXPECT_EQ(ls[2].size(), 4u);
    EXPECT_EQ(t.m.nbdry, 24);
    expectConsistent(t);
    int loop = 0, pos = -1;
    EXPECT_EQ(kx_IsTriMeshBoundaryNode(&t.m, n(4, 2), &loop, &pos), 1);
    EXPECT_EQ(loop, 3);
    EXPECT_EQ(kx_IsTriMeshBoundaryNode(&t.m, n(2, 1) + 100, nullptr, nullptr), 0);

    // Every loop, the holes' as well as the outer one, runs with the mesh on
    // its left seen from +z (facet 1 turns counter-clockwise there), whatever
    // the orientation argument and however the other facets are stored: each
    // step of a loop is a side of a facet in its counter-clockwise order.
    std::set<std::pair<int, int>> ccwSides;
    for (const auto &f : l.facets)
        for (int k = 0; k < 3; ++k)
            ccwSides.insert({f[k], f[(k + 1) % 3]});
    for (int o : {0, 1})
        for (int flipEvery : {0, 2, 3}) {
            MeshLists stored = l;
            for (size_t f = 1; flipEvery && f < stored.facets.size(); f += flipEvery)
                std::swap(stored.facets[f][1], stored.facets[f][2]);
            TestMesh s(stored);
            ASSERT_EQ(s.fill(o), 0);
            const auto sl = loops(s);
            ASSERT_EQ(sl.size(), 3u);
            for (size_t k = 0; k < sl.size(); ++k)
                for (size_t i = 0; i < sl[k].size(); ++i)
                    EXPECT_TRUE(ccwSides.count({sl[k][i], sl[k][(i + 1) % sl[k].size()]}))
                        << "orientation " << o << " flip every " << flipEvery << " loop " << k << " step " << i;
        }
}

// An annulus whose hole holds the smallest node numbers: the first loop is
// the hole's (it holds the boundary link with the least smaller node), run
// clockwise seen from +z so that the mesh lies on its left; storing every
// facet reversed reverses both loops, whatever the orientation argument.
TEST(TriMeshFill, HoleHoldingTheLeastNodeIsTheFirstLoop) {
    MeshLists l;
    l.nodes = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
    for (int i = 0; i < 4; ++i) {
        const int a = 5 + i, b = 5 + (i + 1) % 4, c = 1 + (i + 1) % 4, d = 1 + i;
        l.facets.push_back({a, b, c});
        l.facets.push_back({a, c, d});
    }
    MeshLists r = l;
    for (auto &f : r.facets)
        std::swap(f[1], f[2]);
    for (int o : {0, 1}) {
        TestMesh t(l), u(r);
        ASSERT_EQ(t.fill(o), 0);
        ASSERT_EQ(u.fill(o), 0);
        EXPECT_EQ(loops(t), (std::vector<std::vector<int>>{{1, 4, 3, 2}, {5, 6, 7, 8}})) << o;
        EXPECT_EQ(loops(u), (std::vector<std::vector<int>>{{1, 2, 3, 4}, {5, 8, 7, 6}})) << o;
        int loop = 0, pos = 0;
        EXPECT_EQ(kx_IsTriMeshBoundaryNode(&t.m, 7, &loop, &pos), 1);
        EXPECT_EQ(loop, 2);
        EXPECT_EQ(pos, 2);
    }
}

TEST(TriMeshFill, CornerNormalsOfARoofSplitAlongItsRidge) {
    // Two planes meeting along the ridge x = 1, the ridge a break line:
    // z = 0.5x + 0.25y on the left, z = 1 - 0.5x + 0.25y on the right. Every
    // corner takes the normal of its own plane, at the ridge's inner node
    // (a closed fan cut into two sectors) and at the corners held by one
    // facet alike.
    MeshLists l = kxtest::gridMesh(2, 2, 2, 2, [](double x, double y) {
        return (x <= 1 ? 0.5 * x : 1 - 0.5 * x) + 0.25 * y;
    });
    l.breaks = {{2, 5, 8}};
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    const double r = std::sqrt(0.25 + 0.0625 + 1);
    const double left[3] = {-0.5 / r, -0.25 / r, 1 / r}, right[3] = {0.5 / r, -0.25 / r, 1 / r};
    for (int f = 1; f <= t.m.ntris; ++f) {
        double c[3];
        ASSERT_EQ(kx_TMDTriAreaCentroidNormal(&t.m, f, nullptr, c, nullptr), 1);
        const double *want = c[0] < 1 ? left : right;
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < 3; ++x)
                EXPECT_NEAR(kx::A3(&t.m.normals, f, k, x), want[x], 1e-14) << "facet " << f << " corner " << k;
    }
}

TEST(TriMeshFill, BadFacetListsEndWithTheirCodes) {
    const std::vector<std::array<double, 3>> four{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    struct Case {
        const char *what;
        MeshLists lists;
        int code;
    };
    const Case cases[] = {
        {"duplicate in reverse",
         {four, {{1, 2, 3}, {3, 2, 1}, {2, 4, 3}}, {}},
         KX_ERR_TRIMESH_DUPLICATE_TRIANGLES},
        {"three facets on a link",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {{1, 2, 3}, {2, 1, 4}, {1, 2, 5}}, {}},
         KX_ERR_TRIMESH_NON_MANIFOLD},
        {"pieces touching at a node",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {{1, 2, 3}, {1, 4, 5}}, {}},
         KX_ERR_TRIMESH_DISCONNECTED},
        {"collinear corners",
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {{1, 2, 4}, {2, 3, 4}, {1, 2, 3}}, {}},
         KX_ERR_TRIMESH_DEGENERATE_TRIANGLE},
        {"unused node", {four, {{1, 2, 3}}, {}}, KX_ERR_TRIMESH_UNUSED_NODE},
        {"node out of range",
         {four, {{1, 2, 3}, {2, 5, 3}}, {}},
         KX_ERR_TRIMESH_TRIANGLE_NODE_RANGE},
        {"break line across no link",
         {four, {{1, 2, 3}, {2, 4, 3}}, {{1, 4}}},
         KX_ERR_TRIMESH_BAD_BREAKS},
        {"break node out of range",
         {four, {{1, 2, 3}, {2, 4, 3}}, {{1, 9}}},
         KX_ERR_TRIMESH_BREAKS_NODE_RANGE},
    };
    for (const Case &c : cases) {
        TestMesh t(c.lists);
        EXPECT_EQ(t.fill(), c.code) << c.what;
    }
}

TEST(TriMeshFill, CornerNormalsSplitAtBreakLines) {
    // Two facets folded along link 2-3 by 90 degrees.
    MeshLists l{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, {{1, 2, 3}, {3, 2, 4}}, {}};
    TestMesh smooth(l);
    ASSERT_EQ(smooth.fill(), 0);
    l.breaks = {{2, 3}};
    TestMesh creased(l);
    ASSERT_EQ(creased.fill(), 0);
    auto normal = [](const TestMesh &t, int f, int c) { return kx::A3(&t.m.normals, f, c, 2); };
    // Node 2 is corner 1 of facet 1: its own normal (0,0,1) across a break,
    // a mean of both facets without one.
    EXPECT_DOUBLE_EQ(normal(creased, 1, 1), 1.0);
    EXPECT_LT(normal(smooth, 1, 1), 0.99);
    EXPECT_NEAR(normal(smooth, 1, 1), normal(smooth, 2, 1), 1e-15);
}

TEST(TriMeshRecord, CopyKeepsEverythingButSizeAndOutlivesItsSource) {
    TriMeshData copy;
    {
        TestMesh t(boxMesh(1, 1, 1, 2));
        ASSERT_EQ(t.fill(), 0);
        EXPECT_GT(t.m.size, 0);
        ASSERT_EQ(kx_CopyTriMeshData(&copy, &t.m), 1);
        EXPECT_EQ(copy.size, 0.0);
        EXPECT_EQ(copy.nlinks, t.m.nlinks);
        EXPECT_EQ(copy.node_links.count, t.m.node_links.count);
    }
    double c[3];
    EXPECT_EQ(kx_TMDTriAreaCentroidNormal(&copy, 1, nullptr, c, nullptr), 1);
    EXPECT_EQ(kx_TMDTriAreaCentroidNormal(&copy, 0, nullptr, c, nullptr), 0);
    EXPECT_EQ(kx_TMDTriAreaCentroidNormal(&copy, copy.ntris + 1, nullptr, c, nullptr), 0);
    EXPECT_EQ(kx_TriMeshDataGenusX2(&copy), 0);
    kx_FreeTriMeshData(&copy);
}

TEST(TriMeshLocations, SubdivisionMapsToChildrenAndBack) {
    TMLocn l{2, {0.2, 0.3, 0.5}};
    kx_SubdivideLocn(1, &l);
    EXPECT_EQ(l.facet, 8);
    EXPECT_NEAR(l.weights[0], 0.6, 1e-15);
    EXPECT_NEAR(l.weights[1], 0.4, 1e-15);
    EXPECT_NEAR(l.weights[2], 0.0, 1e-15);
    kx_UnSubdivideLocn(1, &l);
    EXPECT_EQ(l.facet, 2);
    EXPECT_NEAR(l.weights[2], 0.5, 1e-15);
    // Several levels and back again, also at a weight of exactly one half.
    TMLocn m{3, {0.5, 0.25, 0.25}};
    kx_SubdivideLocn(3, &m);
    TMLocn back = m;
    kx_UnSubdivideLocn(3, &back);
    EXPECT_EQ(back.facet, 3);
    EXPECT_NEAR(back.weights[0], 0.5, 1e-15);
    EXPECT_NEAR(back.weights[1], 0.25, 1e-15);
}

TEST(TriMeshLocations, EachChildAndItsWeightsOneLevelDown) {
    // Facet f's children are 4f-3, 4f-2, 4f-1 at its corners and 4f in the
    // middle; the weights are those of the coarse point in the child facet
    // (corner child k: weight k doubled less one, the others doubled; middle
    // child: one less twice each weight). A weight of exactly one half goes
    // to the later child.
    struct Case {
        TMLocn coarse, fine;
    } cases[] = {
        {{1, {0.7, 0.2, 0.1}}, {1, {0.4, 0.4, 0.2}}},
        {{1, {0.1, 0.8, 0.1}}, {2, {0.2, 0.6, 0.2}}},
        {{1, {0.15, 0.2, 0.65}}, {3, {0.3, 0.4, 0.3}}},
        {{1, {0.3, 0.3, 0.4}}, {4, {0.4, 0.4, 0.2}}},
        {{3, {0.2, 0.7, 0.1}}, {10, {0.4, 0.4, 0.2}}},
        {{2, {0.5, 0.5, 0.0}}, {8, {0.0, 0.0, 1.0}}},
        {{2, {0.25, 0.5, 0.25}}, {8, {0.5, 0.0, 0.5}}},
    };
    for (const Case &c : cases) {
        TMLocn l = c.coarse;
        kx_SubdivideLocn(1, &l);
        EXPECT_EQ(l.facet, c.fine.facet) << c.coarse.facet << " " << c.coarse.weights[0];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(l.weights[k], c.fine.weights[k], 1e-15) << c.coarse.weights[0] << " weight " << k;
        kx_UnSubdivideLocn(1, &l);
        EXPECT_EQ(l.facet, c.coarse.facet);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(l.weights[k], c.coarse.weights[k], 1e-15) << c.coarse.weights[0] << " back " << k;
    }
}

TEST(TriMeshRecord, FacetSidesAnglesAndPointsOfAScaleneFacet) {
    // A 3-4-5 right triangle off the origin: side k is opposite corner k, so
    // the sides are 5, 3, 4 and the angles pi/2, atan(3/4), atan(4/3).
    MeshLists l{{{1, 2, 3}, {5, 2, 3}, {1, 5, 3}}, {{1, 2, 3}}, {}};
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    double s[3], a[3];
    ASSERT_EQ(kx_TriMeshFacetSidesAngles(&t.m, 1, s, a), 1);
    const double sides[3] = {5, 3, 4};
    const double angles[3] = {M_PI / 2, std::atan(0.75), std::atan(4.0 / 3.0)};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s[k], sides[k], 1e-14) << k;
        EXPECT_NEAR(a[k], angles[k], 1e-14) << k;
    }
    // A point by weights; locations off the facet list give nothing.
    TMLocn in{1, {0.5, 0.25, 0.25}};
    double p[3];
    ASSERT_EQ(kx_TriMeshDataPoint(&t.m, &in, p), 1);
    EXPECT_NEAR(p[0], 0.5 * 1 + 0.25 * 5 + 0.25 * 1, 1e-15);
    EXPECT_NEAR(p[1], 0.5 * 2 + 0.25 * 2 + 0.25 * 5, 1e-15);
    EXPECT_NEAR(p[2], 3, 1e-15);
    for (int facet : {0, 2}) {
        TMLocn off{facet, {1, 0, 0}};
        EXPECT_EQ(kx_TriMeshDataPoint(&t.m, &off, p), 0) << facet;
    }
}

// A square with a sliver on its side 1-2 whose third node lies eps off the
// side's middle, turned into an oblique frame and scaled: a sliver collinear
// to the rounding of its coordinates (eps 0, or a few ulps of the size) is
// degenerate in metres as in millimetres; one whose height is 1e-9 of its
// side is a facet. A facet on a repeated node, or on a node repeating another
// node's place, is degenerate too.
TEST(TriMeshFill, SliverAndItsRoundingTwinInAnObliqueFrameAndEveryUnit) {
    const double c = std::cos(0.7), s = std::sin(0.7), ct = std::cos(0.4), st = std::sin(0.4);
    auto turn = [&](double x, double y, double z, double scale) {
        const double x1 = c * x - s * y, y1 = s * x + c * y;
        return std::array<double, 3>{scale * x1, scale * (ct * y1 - st * z) + 0.3 * scale,
                                     scale * (st * y1 + ct * z)};
    };
    struct Case {
        double eps; // offset of the sliver's node, relative to the side
        int code;
    } cases[] = {{0.0, KX_ERR_TRIMESH_DEGENERATE_TRIANGLE},
                 {2.2e-16, KX_ERR_TRIMESH_DEGENERATE_TRIANGLE},
                 {-4.4e-16, KX_ERR_TRIMESH_DEGENERATE_TRIANGLE},
                 {1e-9, 0},
                 {-1e-9, 0}};
    for (double scale : {1.0, 1000.0})
        for (bool oblique : {false, true})
            for (const Case &k : cases) {
                SCOPED_TRACE(testing::Message()
                             << "scale " << scale << " oblique " << oblique << " eps " << k.eps);
                auto at = [&](double x, double y) {
                    return oblique ? turn(x, y, 0, scale) : std::array<double, 3>{scale * x, scale * y, 0};
                };
                MeshLists l{{at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(0.5, -k.eps)},
                            {{1, 2, 3}, {1, 3, 4}, {2, 1, 5}},
                            {}};
                TestMesh t(l);
                EXPECT_EQ(t.fill(), k.code);
                if (k.code == 0) {
                    EXPECT_EQ(t.m.nbdry, 5);
                    EXPECT_EQ(kx_TriMeshDataGenusX2(&t.m), -1);
                }
            }
    for (double scale : {1.0, 1000.0}) {
        const std::array<double, 3> p[] = {{0, 0, 0}, {scale, 0, 0}, {scale, scale, 0}, {0, scale, 0}};
        TestMesh onRepeatedNode(MeshLists{{p[0], p[1], p[2], p[3]}, {{1, 2, 3}, {1, 3, 4}, {2, 1, 1}}, {}});
        EXPECT_EQ(onRepeatedNode.fill(), KX_ERR_TRIMESH_DEGENERATE_TRIANGLE) << scale;
        TestMesh onRepeatedPlace(
            MeshLists{{p[0], p[1], p[2], p[3], p[1]}, {{1, 2, 3}, {1, 3, 4}, {2, 1, 5}}, {}});
        EXPECT_EQ(onRepeatedPlace.fill(), KX_ERR_TRIMESH_DEGENERATE_TRIANGLE) << scale;
    }
}

// A 4 x 4 grid without the two squares that meet the middle node from the
// lower right and the upper left: the middle node is pinched (its two fans
// meet there only), the rest holds the mesh together. Every boundary link
// is walked once, each loop closes, runs with the mesh on its left, and the
// pinched node stands twice in the boundary; its node lists keep all four
// of its facets and a link to each of its six neighbours' sides.
TEST(TriMeshFill, PinchedNodeIsWalkedTwiceByTheBoundary) {
    MeshLists full = kxtest::gridMesh(4, 4, 4.0, 4.0, [](double x, double y) { return 0.05 * x * y; });
    MeshLists l{full.nodes, {}, {}};
    // Squares (i, j) are facets 8j + 2i + 1 and + 2; drop (2, 1) and (1, 2).
    for (int f = 0; f < (int)full.facets.size(); ++f) {
        const int sq = f / 2, i = sq % 4, j = sq / 4;
        if ((i == 2 && j == 1) || (i == 1 && j == 2)) continue;
        l.facets.push_back(full.facets[size_t(f)]);
    }
    const int pinched = 2 * 5 + 2 + 1;
    for (int orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        TestMesh t(l);
        ASSERT_EQ(t.fill(orientation), 0);
        expectConsistent(t);
        // Directed sides of the facets as the mesh's oriented side runs them
        // (facet 1's stored order counter-clockwise).
        std::set<std::pair<int, int>> sides;
        const bool flip1 = t.orient(1) != 0;
        for (int f = 1; f <= t.m.ntris; ++f)
            for (int k = 0; k < 3; ++k) {
                int a = t.tri(f, k), b = t.tri(f, (k + 1) % 3);
                if ((t.orient(f) != 0) != flip1) std::swap(a, b);
                sides.insert({a, b});
            }
        std::set<std::pair<int, int>> walked;
        int seenPinched = 0;
        for (const auto &loop : loops(t)) {
            for (size_t i = 0; i < loop.size(); ++i) {
                const int a = loop[i], b = loop[(i + 1) % loop.size()];
                seenPinched += a == pinched;
                EXPECT_TRUE(sides.count({a, b}))
                    << a << " -> " << b << ": the mesh is not on the loop's left";
                EXPECT_FALSE(sides.count({b, a})) << a << " - " << b << " is not a boundary link";
                EXPECT_TRUE(walked.insert({std::min(a, b), std::max(a, b)}).second) << a << " - " << b;
            }
        }
        EXPECT_EQ((int)walked.size(), t.m.nbdry);
        EXPECT_EQ(t.m.nbdry, 16 + 8);
        EXPECT_EQ(seenPinched, 2);
        // 25 nodes, 56 - 2 links (the two squares' diagonals go), 28 facets.
        EXPECT_EQ(t.m.nlinks, 54);
        EXPECT_EQ(kx_TriMeshDataGenusX2(&t.m), 25 - 54 + 28 - 2);
        const SDAI *fan = static_cast<const SDAI *>(t.m.node_tris.data[pinched - 1]);
        EXPECT_EQ(fan->count, 2 * 4);
    }
    // A break line from the pinched node along any of its six links is
    // sound, and splits the corner normals there.
    for (int other : {pinched - 6, pinched - 5, pinched - 1, pinched + 1, pinched + 5, pinched + 6}) {
        MeshLists b = l;
        b.breaks = {{pinched, other}};
        TestMesh t(b);
        EXPECT_EQ(t.fill(), 0) << "break " << pinched << " - " << other;
        EXPECT_EQ(kx_AreTriMeshNodesOnBreakline(&t.m, other, pinched), 1);
    }
}
