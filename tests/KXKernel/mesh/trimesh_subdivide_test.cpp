// Four-way subdivision: crease, dart and corner rules on small meshes with
// node lists worked out by hand, and subdivided mesh objects of the other
// node forms (copied and joined meshes).
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/mesh_support.h"
#include "support/kernel_fixture.h"

using kxtest::build;
using kxtest::MeshLists;
using kxtest::point;
using kxtest::TestMesh;
using MeshObjects2 = kxtest::KernelTest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A hexagon fan around a raised centre node 1; rim nodes 2..7.
MeshLists hexFan(double lift) {
    MeshLists l;
    l.nodes.push_back({0, 0, lift});
    for (int i = 0; i < 6; ++i)
        l.nodes.push_back({std::cos(kPi * i / 3), std::sin(kPi * i / 3), 0});
    for (int i = 0; i < 6; ++i)
        l.facets.push_back({1, 2 + i, 2 + (i + 1) % 6});
    return l;
}

struct Fine {
    TestMesh coarse;
    TriMeshData fine;
    explicit Fine(const MeshLists &l) : coarse(l) {
        kx_InitializeTriMeshData(&fine);
        EXPECT_EQ(coarse.fill(), 0);
        EXPECT_EQ(kx_SubdivideTriMeshData(&coarse.m, &fine), 0);
        EXPECT_EQ(kx_FillTriMeshData(0, &fine), 0);
    }
    ~Fine() { kx_FreeTriMeshData(&fine); }
    const double *node(int n) const { return static_cast<double *>(fine.xyz.data) + 3 * (n - 1); }
    // The new node on the coarse link joining a and b.
    int linkNode(int a, int b) const {
        for (int l = 1; l <= coarse.m.nlinks; ++l)
            if ((coarse.link(l, 0) == a && coarse.link(l, 1) == b) ||
                (coarse.link(l, 0) == b && coarse.link(l, 1) == a))
                return coarse.m.nnodes + l;
        return 0;
    }
};

void expectNode(const double *got, double x, double y, double z, const char *what) {
    EXPECT_NEAR(got[0], x, 1e-12) << what;
    EXPECT_NEAR(got[1], y, 1e-12) << what;
    EXPECT_NEAR(got[2], z, 1e-12) << what;
}

} // namespace

TEST(MeshSubdivision, SingleFacetCreaseRulesAndNumbering) {
    MeshLists l;
    l.nodes = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    l.facets = {{1, 2, 3}};
    Fine f(l);
    ASSERT_EQ(f.fine.nnodes, 6);
    ASSERT_EQ(f.fine.ntris, 4);
    // Each corner has its two boundary links as creases: 3/4 P + 1/8 (A + B).
    expectNode(f.node(1), 0.75 * 0 + 0.125 * (4 + 0), 0.125 * (0 + 4), 0, "node 1");
    expectNode(f.node(2), 0.75 * 4 + 0.125 * (0 + 0), 0.125 * (0 + 4), 0, "node 2");
    expectNode(f.node(3), 0.125 * (0 + 4), 0.75 * 4 + 0.125 * (0 + 0), 0, "node 3");
    expectNode(f.node(f.linkNode(1, 2)), 2, 0, 0, "midpoint 1-2");
    expectNode(f.node(f.linkNode(2, 3)), 2, 2, 0, "midpoint 2-3");
    // Fine facets 4f-3..4f: corner facets at corners 0, 1, 2 and the middle.
    const int m01 = f.linkNode(1, 2), m12 = f.linkNode(2, 3), m20 = f.linkNode(3, 1);
    const int want[4][3] = {{1, m01, m20}, {m01, 2, m12}, {m20, m12, 3}, {m12, m20, m01}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(static_cast<int32_t *>(f.fine.tri.data)[3 * r + k], want[r][k]) << r << k;
}

TEST(MeshSubdivision, SmoothNodeAndCreaseEndWeightsOnAFan) {
    const double h = 0.6;
    Fine f(hexFan(h));
    // Smooth valence-6 centre: beta = (5/8 - (3/8 + cos(pi/3)/4)^2) / 6.
    const double beta = (5.0 / 8 - std::pow(3.0 / 8 + std::cos(kPi / 3) / 4, 2)) / 6;
    EXPECT_NEAR(beta, 1.0 / 16, 1e-15);
    expectNode(f.node(1), 0, 0, (1 - 6 * beta) * h, "centre");
    // Rim nodes are creases along the boundary.
    const double c1 = std::cos(kPi / 3), s1 = std::sin(kPi / 3);
    expectNode(f.node(2), 0.75 + 0.125 * (c1 + c1), 0.125 * (s1 - s1), 0, "rim node 2");
    // Spoke 1-2: the rim end is the one non-smooth end, a crease with two
    // facets in its sector: theta = pi/2, gamma = 1/2; the rim end takes
    // 3/4 - gamma, the centre gamma, the two opposite corners 1/8 each.
    const double g = 0.5 - std::cos(kPi / 2) / 4;
    const double o0[3] = {c1, s1, 0}, o1[3] = {c1, -s1, 0};
    expectNode(f.node(f.linkNode(1, 2)), (0.75 - g) * 1 + (o0[0] + o1[0]) / 8, 0, g * h, "spoke 1-2");
    // A rim link is a crease: its midpoint.
    expectNode(f.node(f.linkNode(2, 3)), (1 + c1) / 2, s1 / 2, 0, "rim 2-3");
}

TEST(MeshSubdivision, DartAndCornerRules) {
    const double h = 0.6;
    // A break line from the centre to rim node 2 makes the centre a dart
    // (one crease link) and rim node 2 a corner (three crease links).
    MeshLists dart = hexFan(h);
    dart.breaks = {{1, 2}};
    Fine d(dart);
    const double beta = 1.0 / 16;
    expectNode(d.node(1), 0, 0, (1 - 6 * beta) * h, "dart centre moves like a smooth node");
    expectNode(d.node(2), 1, 0, 0, "corner stays");
    expectNode(d.node(d.linkNode(1, 2)), 0.5, 0, h / 2, "crease spoke: midpoint");
    // Spoke 1-3 joins the dart and a crease: both ends special, 3/8 each.
    const double c1 = std::cos(kPi / 3), s1 = std::sin(kPi / 3), c2 = std::cos(2 * kPi / 3),
                 s2 = std::sin(2 * kPi / 3);
    expectNode(d.node(d.linkNode(1, 3)), 3.0 / 8 * c1 + (1 + c2) / 8, 3.0 / 8 * s1 + (0 + s2) / 8,
               3.0 / 8 * h, "spoke 1-3");

    // A break point at the centre makes it a corner that stays; its spokes
    // join two special ends (centre corner, rim crease): 3/8 each.
    MeshLists corner = hexFan(h);
    corner.breaks = {{1}};
    Fine c(corner);
    expectNode(c.node(1), 0, 0, h, "corner centre stays");
    expectNode(c.node(c.linkNode(1, 2)), 3.0 / 8 + (c1 + c1) / 8, 0, 3.0 / 8 * h, "spoke 1-2 at a corner");
    EXPECT_EQ(kx_IsTMNodeABreakPoint(&c.fine, 1), 1);
}

TEST(MeshSubdivision, CornerSectorAngleRule) {
    // A flat fan of three facets over a right angle at the boundary node 1,
    // whose boundary links meet at 90 degrees, plus a break line from node
    // 1 to node 3 makes node 1 a corner with sectors of alpha = pi/4 each.
    MeshLists l;
    l.nodes = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 0.5, 0.3}, {0.5, 1, 0.2}};
    l.facets = {{1, 2, 5}, {1, 5, 3}, {1, 3, 6}, {1, 6, 4}, {2, 3, 5}, {3, 4, 6}};
    l.breaks = {{1, 3}};
    Fine f(l);
    // Link 1-5: node 1 corner, node 5 smooth (interior, no creases).
    // Sector of node 1 holding link 1-5: facets (1,2,5) and (1,5,3), k = 2.
    TestMesh probe(l);
    ASSERT_EQ(probe.fill(), 0);
    double a1[3], a2[3];
    kx_TriMeshFacetSidesAngles(&probe.m, 1, nullptr, a1);
    kx_TriMeshFacetSidesAngles(&probe.m, 2, nullptr, a2);
    const double alpha = a1[0] + a2[0];
    const double theta = alpha < kPi ? alpha / 2 : (2 * kPi - alpha) / 2;
    const double g = 0.5 - std::cos(theta) / 4;
    // Opposite corners of link 1-5: nodes 2 and 3.
    const double want[3] = {(2 + 2) / 8.0 + (0.75 - g) * 0 + g * 1, (0 + 2) / 8.0 + g * 0.5, g * 0.3};
    expectNode(f.node(f.linkNode(1, 5)), want[0], want[1], want[2], "corner-sector link");
}

TEST_F(MeshObjects2, DegreeRoundsAndOtherNodeForms) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 0, 0), c = point(model, "C", 0, 1, 0),
           d = point(model, "D", 1, 1, 0), e = point(model, "E", 2, 0, 0), f = point(model, "F", 2, 1, 0);
    kx_OBJ tri = build(model, "T", "TriMesh", {a, b, c}, {0, 0, 2, 1, 2, 3, 0}, {3, 1, 1});
    ASSERT_NE(tri, nullptr);
    ASSERT_EQ(kx_ForceValidTable(tri), 1) << kx_GetObjectError(tri);
    EXPECT_EQ(kx_GetTriMeshData(tri)->nnodes, 15);
    EXPECT_EQ(kx_GetTriMeshData(tri)->ntris, 16);
    // Two unit squares sharing the edge B-D, joined with tolerance 1e-6.
    kx_OBJ s1 = build(model, "S1", "TriMesh", {a, b, d, c}, {0, 0, 0, 1, 2, 3, 1, 3, 4, 0}, {4, 2, 1});
    kx_OBJ s2 = build(model, "S2", "TriMesh", {b, e, f, d}, {0, 0, 0, 1, 2, 3, 1, 3, 4, 0}, {4, 2, 1});
    kx_OBJ poly = build(model, "P", "PolyTriMesh", {-6.0, s1, s2}, {0, 0, 0}, {2});
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(kx_ForceValidTable(poly), 1) << kx_GetObjectError(poly);
    TriMeshData *pm = kx_GetTriMeshData(poly);
    EXPECT_EQ(pm->nnodes, 6);
    EXPECT_EQ(pm->ntris, 4);
    EXPECT_EQ(pm->nloops, 1);
    // A copy from the world frame into the world frame, stretched by 3 in x.
    kx_OBJ copy =
        build(model, "K", "CopyTriMesh", {s2, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 3.0, 1.0, 1.0}, {0, 0, 0});
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(kx_ForceValidTable(copy), 1) << kx_GetObjectError(copy);
    TriMeshData *cm = kx_GetTriMeshData(copy);
    EXPECT_EQ(kx::A2(&cm->xyz, 2, 0), 6.0);
    EXPECT_EQ(kx::A2(&cm->xyz, 3, 1), 1.0);
    // A non-zero subdivision switch has no meaning: the mesh is refused.
    kx_OBJ sw = build(model, "W", "TriMesh", {a, b, c}, {0, 1, 1, 1, 2, 3, 0}, {3, 1, 1});
    kx_ForceValidTable(sw);
    EXPECT_EQ(kx_GetObjectError(sw), KX_ERR_TRIMESH_BAD_DATA);
}

// A copy from one turned, moved frame into another keeps each node's scaled
// coordinates along the frames' axes, the facets and the break line.
TEST_F(MeshObjects2, CopyBetweenTurnedFramesKeepsFacetsAndBreaks) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 0, 0), c = point(model, "C", 1, 1, 0),
           d = point(model, "D", 0, 1, 0.5);
    kx_OBJ src = build(model, "S", "TriMesh", {a, b, c, d}, {0, 0, 0, 1, 2, 3, 1, 3, 4, 1, 3, 0}, {4, 2, 1});
    kx_OBJ f1 =
        build(model, "F1", "Frame3",
              {point(model, "P0", 1, 2, 3), point(model, "P1", 1, 3, 3), point(model, "P2", 0, 2, 3)});
    kx_OBJ f2 =
        build(model, "F2", "Frame3",
              {point(model, "Q0", -4, 0, 1), point(model, "Q1", -4, 0, 2), point(model, "Q2", -3, 1, 1)});
    kx_OBJ copy = build(model, "K", "CopyTriMesh", {src, f1, f2, 2.0, 0.5, 3.0}, {0, 0, 0});
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(kx_ForceValidTable(copy), 1) << kx_GetObjectError(copy);
    double o1[3], x1[9], o2[3], x2[9];
    ASSERT_EQ(kx_EvalFrame(f1, o1, x1), 1);
    ASSERT_EQ(kx_EvalFrame(f2, o2, x2), 1);
    const TriMeshData *m = kx_GetTriMeshData(copy), *s0 = kx_GetTriMeshData(src);
    ASSERT_EQ(m->nnodes, 4);
    ASSERT_EQ(m->ntris, 2);
    const double scale[3] = {2.0, 0.5, 3.0};
    for (int i = 1; i <= 4; ++i) {
        double local[3] = {0, 0, 0}, want[3] = {o2[0], o2[1], o2[2]};
        for (int k = 0; k < 3; ++k)
            for (int c2 = 0; c2 < 3; ++c2)
                local[k] += (kx::A2(&s0->xyz, i, c2) - o1[c2]) * x1[3 * k + c2];
        for (int k = 0; k < 3; ++k)
            for (int c2 = 0; c2 < 3; ++c2)
                want[c2] += scale[k] * local[k] * x2[3 * k + c2];
        for (int c2 = 0; c2 < 3; ++c2)
            EXPECT_NEAR(kx::A2(&m->xyz, i, c2), want[c2], 1e-12) << i << " " << c2;
    }
    for (int f = 0; f < 3 * 2; ++f)
        EXPECT_EQ(static_cast<const int32_t *>(m->tri.data)[f],
                  static_cast<const int32_t *>(s0->tri.data)[f]);
    ASSERT_EQ(s0->nbreaks, 1);
    EXPECT_EQ(m->nbreaks, 1);
}

TEST(MeshAssemblyOrder, BreadthFirstFromAnyFacetWithRelationCodes) {
    TestMesh t(kxtest::flatGrid(2, 1, 2.0, 1.0)); // facets (1,2,5) (1,5,4) (2,3,6) (2,6,5)
    ASSERT_EQ(t.fill(), 0);
    kx::ScopedArray assy(kx_ARRAY_INT);
    int comps = 0;
    ASSERT_EQ(kx_TriMeshAssemblyOrder(&t.m.nabors, &t.m, 4, assy.get(), &comps), 1);
    EXPECT_EQ(comps, 1);
    auto at = [&](int i, int j) { return static_cast<int32_t *>(assy.get()->data)[3 * (i - 1) + j]; };
    EXPECT_EQ(at(1, 0), 4);
    EXPECT_EQ(at(1, 1), 0);
    EXPECT_EQ(at(1, 2), 0);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_NE(at(i, 1), 0);
        EXPECT_GT(at(i, 2), 0) << i; // consistently oriented: positive codes
    }
    // Without neighbours every facet is a component of its own.
    kx::ScopedArray none(kx_ARRAY_INT);
    kx_Redim(none.get(), 2, 1, 4, 0, 2);
    kx_ZeroArray(none.get());
    ASSERT_EQ(kx_TriMeshAssemblyOrder(none.get(), &t.m, 1, assy.get(), &comps), 1);
    EXPECT_EQ(comps, 4);
}
