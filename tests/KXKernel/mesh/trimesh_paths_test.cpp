// Shortest paths against a Dijkstra written here over the facet list,
// geodesics (flat mesh: the straight segment; cylinder: the helix as the
// mesh is refined), shooting, and the straight geodesic across a side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "mesh/mesh_support.h"

using kxtest::MeshLists;
using kxtest::TestMesh;

namespace {

constexpr double kPi = 3.14159265358979323846;

double dist(const std::array<double, 3> &a, const std::array<double, 3> &b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Plain O(V^2) Dijkstra over the edges of the facet list.
double referenceDistance(const MeshLists &l, int from, int to) {
    const int n = (int)l.nodes.size();
    std::vector<std::set<int>> adj(n + 1);
    for (const auto &f : l.facets)
        for (int k = 0; k < 3; ++k) {
            adj[f[k]].insert(f[(k + 1) % 3]);
            adj[f[(k + 1) % 3]].insert(f[k]);
        }
    std::vector<double> d(n + 1, 1e300);
    std::vector<bool> done(n + 1, false);
    d[from] = 0;
    for (int it = 0; it < n; ++it) {
        int u = 0;
        for (int v = 1; v <= n; ++v)
            if (!done[v] && (u == 0 || d[v] < d[u])) u = v;
        done[u] = true;
        for (int w : adj[u])
            d[w] = std::min(d[w], d[u] + dist(l.nodes[u - 1], l.nodes[w - 1]));
    }
    return d[to];
}

std::array<double, 3> pointOf(const TriMeshData *m, const TMLocn &l) {
    std::array<double, 3> p{};
    kx_TriMeshDataPoint(m, &l, p.data());
    return p;
}

} // namespace

TEST(MeshShortestPaths, AgreeWithAnIndependentDijkstra) {
    // A bumpy grid so that link lengths differ.
    MeshLists l = kxtest::gridMesh(
        9, 7, 3.0, 2.0, [](double x, double y) { return 0.3 * std::sin(3 * x) * std::cos(2 * y); });
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    const int pairs[][2] = {{1, 80}, {80, 1}, {5, 60}, {33, 33}, {1, 2}, {10, 71}};
    for (const auto &p : pairs) {
        int nodes[2] = {p[0], p[1]};
        SDAI path{0, nullptr};
        double len = -1;
        const int n = kx_TriMeshShortestPath(&t.m, nodes, nullptr, nullptr, &path, &len);
        ASSERT_GE(n, 1);
        EXPECT_NEAR(len, referenceDistance(l, p[0], p[1]), 1e-12) << p[0] << "-" << p[1];
        EXPECT_EQ(path.data[0], p[0]);
        EXPECT_EQ(path.data[n - 1], p[1]);
        // The path's links add up to its length.
        double sum = 0;
        for (int i = 1; i < n; ++i)
            sum += dist(l.nodes[path.data[i - 1] - 1], l.nodes[path.data[i] - 1]);
        EXPECT_NEAR(sum, len, 1e-12);
        SDAI links{0, nullptr};
        if (n >= 2) {
            EXPECT_EQ(kx_PathNodesToLinks(&t.m, &path, &links), 1);
        }
        kx_RedimSDAI(&links, 0);
        kx_RedimSDAI(&path, 0);
    }
    // A start location inside a facet and an end location elsewhere.
    TMLocn a{3, {0.2, 0.3, 0.5}}, b{90, {0.6, 0.2, 0.2}};
    int count = 0;
    TMLocn *chain = nullptr;
    ASSERT_EQ(kx_TMShortestAugPath(&t.m, &a, &b, &count, &chain), 1);
    ASSERT_GE(count, 3);
    EXPECT_EQ(chain[0].facet, 3);
    EXPECT_EQ(chain[count - 1].facet, 90);
    std::free(chain);
    // A path request without a list gives nothing.
    int nodes[2] = {1, 2};
    EXPECT_EQ(kx_TriMeshShortestPath(&t.m, nodes, nullptr, nullptr, nullptr, nullptr), 0);
    double dn = 0;
    const double p[3] = {l.nodes[1][0] + 0.01, l.nodes[1][1] + 0.01, l.nodes[1][2]};
    EXPECT_EQ(kx_TriMeshNearestNode(&t.m, p, &dn), 2);
    // The last node is a candidate too.
    const double last[3] = {l.nodes[79][0] + 0.01, l.nodes[79][1], l.nodes[79][2]};
    EXPECT_EQ(kx_TriMeshNearestNode(&t.m, last, &dn), 80);
    EXPECT_NEAR(dn, 0.01, 1e-12);
}

// Locations that sit exactly on nodes are not listed twice; with only an
// end location the path runs from a node to it; a path from a node to
// itself is that node alone.
TEST(MeshShortestPaths, LocationsOnNodesAndOneEndedPaths) {
    MeshLists l = kxtest::flatGrid(4, 4, 4.0, 4.0);
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    // On corner 0 of facet 1, and inside facet 30.
    TMLocn a{1, {1, 0, 0}}, b{30, {0.2, 0.3, 0.5}};
    int count = 0;
    TMLocn *chain = nullptr;
    ASSERT_EQ(kx_TMShortestAugPath(&t.m, &a, &b, &count, &chain), 1);
    ASSERT_GE(count, 2);
    const auto p0 = pointOf(&t.m, chain[0]), p1 = pointOf(&t.m, chain[1]);
    EXPECT_GT(dist(p0, p1), 0.5) << "the start's own node is listed again";
    double total = 0;
    for (int i = 1; i < count; ++i)
        total += dist(pointOf(&t.m, chain[i - 1]), pointOf(&t.m, chain[i]));
    std::free(chain);

    SDAI path{0, nullptr};
    double len = -1;
    int nodes[2] = {t.tri(1, 0), 0};
    const int n = kx_TriMeshShortestPath(&t.m, nodes, nullptr, &b, &path, &len);
    ASSERT_GE(n, 2);
    EXPECT_EQ(path.data[0], nodes[0]);
    EXPECT_EQ(path.data[n - 1], t.m.nnodes + 1);
    EXPECT_NEAR(len, total, 1e-12);
    nodes[1] = nodes[0];
    EXPECT_EQ(kx_TriMeshShortestPath(&t.m, nodes, nullptr, nullptr, &path, &len), 1);
    EXPECT_EQ(path.count, 1);
    EXPECT_EQ(len, 0);
    kx_RedimSDAI(&path, 0);

    // An end location exactly on a node: the chain ends with it, not with
    // the node and then the same point again. The start lies in facet 1
    // (nodes 1, 2, 7) near node 1; the end is node 13 (2, 2), corner 0 of
    // facet 21 (nodes 13, 14, 19); the path runs start, 7, 13, end.
    TMLocn s{1, {0.9, 0.05, 0.05}}, e{21, {1, 0, 0}};
    ASSERT_EQ(t.tri(21, 0), 13);
    ASSERT_EQ(kx_TMShortestAugPath(&t.m, &s, &e, &count, &chain), 1);
    ASSERT_EQ(count, 3);
    const auto middle = pointOf(&t.m, chain[1]);
    EXPECT_NEAR(middle[0], 1, 1e-15);
    EXPECT_NEAR(middle[1], 1, 1e-15);
    EXPECT_EQ(chain[2].facet, 21);
    std::free(chain);
    // Of two nodes at one distance the lower-numbered one is taken: (0.5, 0,
    // 1) is sqrt(1.25) from nodes 1 and 2 alike.
    const double between[3] = {0.5, 0, 1};
    double dn = 0;
    EXPECT_EQ(kx_TriMeshNearestNode(&t.m, between, &dn), 1);
    EXPECT_DOUBLE_EQ(dn, std::sqrt(1.25));
    // Failures leave nothing behind: no chain, no length.
    TMLocn off{t.m.ntris + 1, {1, 0, 0}};
    count = -1;
    EXPECT_EQ(kx_TMShortestAugPath(&t.m, &off, &e, &count, &chain), 0);
    EXPECT_EQ(count, 0);
    len = -1;
    EXPECT_EQ(kx_TriMeshShortestPath(&t.m, nodes, &off, nullptr, &path, &len), 0);
    EXPECT_EQ(len, 0);
}

TEST(MeshGeodesics, FlatMeshGivesTheStraightSegment) {
    TestMesh t(kxtest::flatGrid(8, 8, 4.0, 4.0));
    ASSERT_EQ(t.fill(), 0);
    TMLocn a{1, {0.6, 0.3, 0.1}}, b{120, {0.2, 0.5, 0.3}};
    const auto pa = pointOf(&t.m, a), pb = pointOf(&t.m, b);
    int count = 0;
    TMLocn *chain = nullptr;
    kx::ScopedArray arclen, pts;
    kx_TriMeshSnapGeodesic2(&t.m, &a, &b, &count, &chain, arclen.get(), pts.get());
    ASSERT_GE(count, 3);
    for (int i = 0; i < count; ++i) {
        const auto p = pointOf(&t.m, chain[i]);
        // Distance from the line through a and b.
        const double dx = pb[0] - pa[0], dy = pb[1] - pa[1];
        const double cross = (p[0] - pa[0]) * dy - (p[1] - pa[1]) * dx;
        EXPECT_NEAR(cross / std::hypot(dx, dy), 0.0, 1e-9) << i;
    }
    EXPECT_NEAR(kx::A1(arclen.get(), count - 1), dist(pa, pb), 1e-9);
    std::free(chain);
    // Resampled evenly by arc length, and the geodesic distance.
    std::vector<TMLocn> s(11);
    ASSERT_EQ(kx_TriMeshSnap2(&t.m, &a, &b, 10, s.data()), 1);
    for (int i = 0; i <= 10; ++i) {
        const auto p = pointOf(&t.m, s[i]);
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(p[k], pa[k] + (pb[k] - pa[k]) * i / 10.0, 1e-9);
    }
    double g = 0;
    kx_TMGeodesicDist(&t.m, &a, &b, 10, &g);
    EXPECT_NEAR(g, dist(pa, pb), 1e-9);
}

TEST(MeshGeodesics, CylinderGeodesicApproachesTheHelix) {
    // From angle 0, z = 0.2 to angle 3 pi / 4, z = 1.6 on a cylinder of
    // radius 1: the helix length is sqrt((r phi)^2 + dz^2).
    const double phi = 3 * kPi / 4, want = std::hypot(phi, 1.4);
    double lastErr = 1e9;
    for (int level : {1, 2, 4}) {
        const int na = 16 * level, nz = 8 * level;
        TestMesh t(kxtest::cylinderMesh(1.0, 2.0, na, nz));
        ASSERT_EQ(t.fill(), 0);
        const double p0[3] = {1, 0, 0.2}, p1[3] = {std::cos(phi), std::sin(phi), 1.6};
        TMLocn a{}, b{};
        kx_TriMeshClosestPoint(&t.m, p0, nullptr, nullptr, &a, nullptr);
        kx_TriMeshClosestPoint(&t.m, p1, nullptr, nullptr, &b, nullptr);
        double g = 0;
        kx_TMGeodesicDist(&t.m, &a, &b, 64, &g);
        const double err = std::fabs(g - want);
        EXPECT_LT(err, lastErr) << level;
        lastErr = err;
    }
    EXPECT_LT(lastErr / want, 0.01);
}

TEST(MeshGeodesics, ShootingWalksStraightAcrossFacets) {
    TestMesh t(kxtest::flatGrid(1, 1, 2.0, 2.0)); // facets (1,2,4) and (1,4,3)
    ASSERT_EQ(t.fill(), 0);
    // From the middle of facet 1 toward +x for 0.2: two locations, 0.2 apart.
    TMLocn s{1, {1.0 / 3, 1.0 / 3, 1.0 / 3}};
    int count = 0;
    TMLocn *chain = nullptr;
    kx_TriMeshShootGeodesic(&t.m, &s, 0.0, 0.2, &count, &chain);
    ASSERT_EQ(count, 2);
    EXPECT_NEAR(dist(pointOf(&t.m, chain[0]), pointOf(&t.m, chain[1])), 0.2, 1e-12);
    std::free(chain);
    // Without a limit toward -x from a point of facet 1: it crosses the
    // diagonal into facet 2 and ends on the square's boundary at x = 0.
    TMLocn s2{1, {0.2, 0.5, 0.3}};
    const auto p = pointOf(&t.m, s2);
    double c[3];
    // Local frame of facet 1: x axis along node 1 -> node 2 (world +x).
    kx_TriMeshShootGeodesic(&t.m, &s2, kPi, 0.0, &count, &chain);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(chain[2].facet, 2);
    kx_TriMeshDataPoint(&t.m, &chain[2], c);
    EXPECT_NEAR(c[0], 0.0, 1e-12);
    EXPECT_NEAR(c[1], p[1], 1e-12);
    std::free(chain);
    // Across the shared diagonal in a plane: the straight distance.
    TMLocn a{1, {0.1, 0.8, 0.1}}, b{2, {0.1, 0.1, 0.8}};
    double d = 0;
    TMLocn cross[2];
    EXPECT_EQ(kx_TriMeshGeodesicClose(&t.m, &a, &b, &d, cross), 0);
    EXPECT_NEAR(d, dist(pointOf(&t.m, a), pointOf(&t.m, b)), 1e-12);
    EXPECT_EQ(kx_AreTMLocnsSame(&t.m, &cross[0], &cross[1]), 1);
}

// Two facets whose union is not convex (their shared side ends in a
// reflex corner): the straight line between points near the far corners
// leaves the pair through another side.
TEST(MeshGeodesics, StraightLineLeavingANonConvexPair) {
    MeshLists l;
    l.nodes = {{0, 0, 0}, {1, 1.9, 0}, {0, 1.5, 0}, {-1, 1.9, 0}};
    l.facets = {{1, 2, 3}, {1, 3, 4}};
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    TMLocn a{1, {0.05, 0.9, 0.05}}, b{2, {0.05, 0.05, 0.9}};
    double d = -1;
    TMLocn cross[2];
    EXPECT_EQ(kx_TriMeshGeodesicClose(&t.m, &a, &b, &d, cross), 2);
    // Points low in both facets see each other across the shared side.
    TMLocn c{1, {0.8, 0.1, 0.1}}, e{2, {0.8, 0.1, 0.1}};
    EXPECT_EQ(kx_TriMeshGeodesicClose(&t.m, &c, &e, &d, cross), 0);
    EXPECT_NEAR(d, dist(pointOf(&t.m, c), pointOf(&t.m, e)), 1e-12);
}

TEST(MeshGeodesics, OlderSnappingFormsReachBothEnds) {
    TestMesh t(kxtest::flatGrid(6, 6, 3.0, 3.0));
    ASSERT_EQ(t.fill(), 0);
    TMLocn a{1, {0.6, 0.3, 0.1}}, b{64, {0.2, 0.5, 0.3}};
    const auto pa = pointOf(&t.m, a), pb = pointOf(&t.m, b);
    int count = 0;
    TMLocn *chain = nullptr;
    // Distance field: on a flat mesh the descent runs nearly straight.
    kx_TriMeshSnapGeodesic(&t.m, &a, &b, &count, &chain);
    ASSERT_GE(count, 3);
    EXPECT_EQ(chain[0].facet, a.facet);
    EXPECT_EQ(chain[count - 1].facet, b.facet);
    double len = 0;
    for (int i = 1; i < count; ++i)
        len += dist(pointOf(&t.m, chain[i - 1]), pointOf(&t.m, chain[i]));
    EXPECT_LT(len, 1.05 * dist(pa, pb));
    std::free(chain);
    // Two fronts: straight toward each other on a flat mesh.
    ASSERT_EQ(kx_TriMeshSnap1(&t.m, &a, &b, &count, &chain), 0);
    ASSERT_GE(count, 2);
    for (int i = 0; i < count; ++i) {
        const auto p = pointOf(&t.m, chain[i]);
        const double dx = pb[0] - pa[0], dy = pb[1] - pa[1];
        EXPECT_NEAR(((p[0] - pa[0]) * dy - (p[1] - pa[1]) * dx) / std::hypot(dx, dy), 0.0, 1e-9) << i;
    }
    std::free(chain);
    EXPECT_EQ(kx_TriMeshSnapGeodesic1(&t.m, &a, &b), 0);
    // Neighbouring facets: the crossing and the two ends.
    TMLocn c{2, {0.2, 0.3, 0.5}};
    kx_TriMeshSnapGeodesic(&t.m, &a, &c, &count, &chain);
    EXPECT_EQ(count, 3);
    std::free(chain);
}

// A length limit met several facets away: the walk ends at exactly that
// distance along its straight line, in the facet it has reached. The grid's
// facet 1 has its local x axis along world +x and y toward +y.
TEST(MeshGeodesics, ShootingEndsAtItsLengthAfterCrossingFacets) {
    TestMesh t(kxtest::flatGrid(4, 4, 4.0, 4.0));
    ASSERT_EQ(t.fill(), 0);
    const TMLocn s{1, {0.6, 0.3, 0.1}}; // (0.4, 0.1)
    const auto p = pointOf(&t.m, s);
    for (double length : {0.05, 1.0, 2.5, 3.3}) {
        int count = 0;
        TMLocn *chain = nullptr;
        kx_TriMeshShootGeodesic(&t.m, &s, 0.6, length, &count, &chain);
        ASSERT_GE(count, 2);
        const auto e = pointOf(&t.m, chain[count - 1]);
        EXPECT_NEAR(e[0], p[0] + length * std::cos(0.6), 1e-12) << length;
        EXPECT_NEAR(e[1], p[1] + length * std::sin(0.6), 1e-12) << length;
        // Every step stays on the line: the travelled lengths add up.
        double sum = 0;
        for (int i = 1; i < count; ++i)
            sum += dist(pointOf(&t.m, chain[i - 1]), pointOf(&t.m, chain[i]));
        EXPECT_NEAR(sum, length, 1e-12) << length;
        std::free(chain);
    }
}

// Two facets folded by a right angle along their shared side, node 1 (0,0,0)
// to node 2 (1,0,0): facet 1 (nodes 3, 1, 2) lies in z = 0 with node 3 at
// (0.5, -1, 0), facet 2 (nodes 2, 1, 4) stands in y = 0 with node 4 at
// (0.5, 0, 1). a = (0.35, -0.3, 0) lies 0.3 from the side, b = (0.7, 0, 0.2)
// 0.2 from it; unfolded, they are (0.35, -0.3) and (0.7, 0.2): distance
// sqrt(0.35^2 + 0.5^2), crossing the side at x = 0.35 + 0.35 * 0.3 / 0.5 =
// 0.56 (not the straight distance through space, 0.5025).
TEST(MeshGeodesics, CloseGeodesicUnfoldsAFoldedPair) {
    MeshLists l;
    l.nodes = {{0, 0, 0}, {1, 0, 0}, {0.5, -1, 0}, {0.5, 0, 1}};
    l.facets = {{3, 1, 2}, {2, 1, 4}};
    TestMesh t(l);
    ASSERT_EQ(t.fill(), 0);
    const TMLocn a{1, {0.3, 0.5, 0.2}}, b{2, {0.6, 0.2, 0.2}};
    ASSERT_NEAR(pointOf(&t.m, a)[1], -0.3, 1e-15);
    ASSERT_NEAR(pointOf(&t.m, b)[2], 0.2, 1e-15);
    double d = -1;
    TMLocn cross[2];
    ASSERT_EQ(kx_TriMeshGeodesicClose(&t.m, &a, &b, &d, cross), 0);
    EXPECT_NEAR(d, std::sqrt(0.35 * 0.35 + 0.5 * 0.5), 1e-14);
    // The crossing: weight 0.44 at node 1 and 0.56 at node 2 in both facets.
    const double want[2][3] = {{0, 0.44, 0.56}, {0.56, 0.44, 0}};
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(cross[f].weights[k], want[f][k], 1e-14) << "facet " << f + 1 << " corner " << k;
    // The other way round: the same length, the same crossing point.
    ASSERT_EQ(kx_TriMeshGeodesicClose(&t.m, &b, &a, &d, cross), 0);
    EXPECT_NEAR(d, std::sqrt(0.35 * 0.35 + 0.5 * 0.5), 1e-14);
    EXPECT_NEAR(pointOf(&t.m, cross[0])[0], 0.56, 1e-14);
    EXPECT_NEAR(pointOf(&t.m, cross[1])[0], 0.56, 1e-14);
}

// A cylinder of 12 flat sides is a prism, which unrolls onto a strip: a
// geodesic shot on it is the straight line of the strip, wrapped round the
// prism, whether the walk crosses facets stored against their neighbours
// or not. Facet 1 (nodes (0,0), (1,0), (1,1) of the grid) has its local x
// axis along the strip and its y axis up the prism, so the shooting angle
// is the angle on the strip.
TEST(MeshGeodesics, ShootingOnAPrismFollowsTheUnrolledStrip) {
    const int na = 12, nz = 4;
    const double r = 1.0, h = 2.0, c = 2 * r * std::sin(kPi / na), dz = h / nz;
    auto onPrism = [&](double s, double z) {
        s = std::fmod(s, na * c);
        if (s < 0) s += na * c;
        const int k = (int)std::floor(s / c);
        const double f = s / c - k, a0 = 2 * kPi * k / na, a1 = 2 * kPi * (k + 1) / na;
        return std::array<double, 3>{r * ((1 - f) * std::cos(a0) + f * std::cos(a1)),
                                     r * ((1 - f) * std::sin(a0) + f * std::sin(a1)), z};
    };
    const double s0 = 0.3, z0 = 0.1;
    const TMLocn start{1, {1 - s0 / c, s0 / c - z0 / dz, z0 / dz}};
    for (int flipEvery : {0, 3, 2}) {
        MeshLists l = kxtest::cylinderMesh(r, h, na, nz);
        for (size_t f = 1; flipEvery && f < l.facets.size(); f += flipEvery)
            std::swap(l.facets[f][1], l.facets[f][2]);
        TestMesh t(l);
        ASSERT_EQ(t.fill(), 0);
        const auto p0 = pointOf(&t.m, start), want0 = onPrism(s0, z0);
        ASSERT_NEAR(dist(p0, want0), 0, 1e-14);
        // Up the strip, backwards round the seam, and once right round.
        const double shots[][2] = {{0.4, 0.9}, {0.4, 2.5}, {2.0, 1.5}, {0.1, 6.5}};
        for (const auto &shot : shots) {
            int count = 0;
            TMLocn *chain = nullptr;
            kx_TriMeshShootGeodesic(&t.m, &start, shot[0], shot[1], &count, &chain);
            ASSERT_GE(count, 3);
            const auto want = onPrism(s0 + shot[1] * std::cos(shot[0]), z0 + shot[1] * std::sin(shot[0]));
            EXPECT_NEAR(dist(pointOf(&t.m, chain[count - 1]), want), 0, 1e-12)
                << "flip every " << flipEvery << " angle " << shot[0] << " length " << shot[1];
            double sum = 0;
            for (int i = 1; i < count; ++i)
                sum += dist(pointOf(&t.m, chain[i - 1]), pointOf(&t.m, chain[i]));
            EXPECT_NEAR(sum, shot[1], 1e-12);
            std::free(chain);
        }
    }
}
