// The planar region triangulator against analytic regions on a flat
// surface: exact areas, orientation, Euler characteristic, watertight
// interiors, no triangle outside the region; the triangulation record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kxkernel/kxkernel.h"
#include "kxkernel/trimmed.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"
#include "topology/trim_fixture.h"

using namespace kxtest;

namespace {

class RegionTriangulatorTest : public KernelTest {
protected:
    kx_OBJ plane() { return SurfaceBuilder(model).plane(0, 0, 1, 1, 0); }

    // Triangulates the loops on the unit plane; the record is freed by the test.
    TrimSurfTriangulation *run(const std::vector<Loop> &loops, int n, int orient = 0, double L = 0) {
        BoundaryArrays b(loops);
        double area = 0;
        for (const Loop &l : loops)
            area += loopArea(l);
        if (L <= 0) L = std::sqrt(area / 0.433 / n);
        TrimSurfTriangulation *t = kx_NewTrimSurfTriangulation();
        ok = kx_TriangulatePlanarRegion(surface ? surface : (surface = plane()), &b.uv, &b.starts, n, L,
                                        orient, t);
        return t;
    }
    kx_OBJ surface = nullptr;
    int ok = 0;
};

TEST_F(RegionTriangulatorTest, SquareWithSquareHoleIsExactAndWatertight) {
    const double a = 0.2;
    const std::vector<Loop> loops = {polygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 10),
                                     polygonLoop({{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}}, 2)};
    for (int n : {30, 200, 2000}) {
        SCOPED_TRACE(n);
        TrimSurfTriangulation *t = run(loops, n);
        ASSERT_EQ(ok, 1);
        const MeshFacts f = meshFacts(*t, loops);
        EXPECT_NEAR(f.area, 1 - a * a, 1e-12);
        EXPECT_GT(f.minArea, 0.0); // counter-clockwise with orientation flag 0
        EXPECT_EQ(f.euler(), 0);   // one hole: V - E + F = 1 - 1
        EXPECT_EQ(f.doubledSides, 0);
        EXPECT_EQ(f.outside, 0);
        EXPECT_EQ(f.unusedVertices, 0);
        // Only the boundary sides are unmatched: 40 outer plus 8 inner.
        EXPECT_EQ(f.unmatchedSides, 48);
        // Boundary points come first, each loop's first negated.
        ASSERT_EQ(t->boundary.count, 48);
        EXPECT_EQ(t->boundary.data[0], -1);
        EXPECT_EQ(t->boundary.data[40], -41);
        EXPECT_GT(f.nt, n / 3);
        EXPECT_LT(f.nt, 3 * n + 100);
        // The flat surface gives x = u, y = v and the normal +z.
        for (int k = 0; k < f.nv; ++k) {
            const double *r = t->vertices.data + 8 * k;
            EXPECT_NEAR(r[2], r[0], 1e-9);
            EXPECT_NEAR(r[3], r[1], 1e-9);
            EXPECT_NEAR(std::fabs(r[7]), 1.0, 1e-9);
        }
        kx_FreeTrimSurfTriangulation(&t);
        EXPECT_EQ(t, nullptr);
    }
}

TEST_F(RegionTriangulatorTest, OrientationFlagTurnsTrianglesAndNormals) {
    const std::vector<Loop> loops = {polygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 6)};
    TrimSurfTriangulation *t0 = run(loops, 100, 0);
    ASSERT_EQ(ok, 1);
    TrimSurfTriangulation *t1 = run(loops, 100, 1);
    ASSERT_EQ(ok, 1);
    const MeshFacts f0 = meshFacts(*t0, loops), f1 = meshFacts(*t1, loops);
    EXPECT_NEAR(f0.area, 1.0, 1e-12);
    EXPECT_NEAR(f1.area, -1.0, 1e-12);
    EXPECT_GT(f0.minArea, 0.0);
    EXPECT_LT(f1.maxArea, 0.0);
    EXPECT_EQ(f0.euler(), 1);
    EXPECT_NEAR(t0->vertices.data[7], -t1->vertices.data[7], 1e-12);
    kx_FreeTrimSurfTriangulation(&t0);
    kx_FreeTrimSurfTriangulation(&t1);
    // The surface's normal (u x v = +z, reversed by the surface's own
    // orientation) turns again when exactly one of the flag and that
    // orientation is set: the normals follow the flag alone.
    for (int surfOrient : {0, 1})
        for (int flag : {0, 1}) {
            kx_SetObjectOrient(surface, surfOrient);
            TrimSurfTriangulation *t = run(loops, 100, flag);
            ASSERT_EQ(ok, 1);
            const double sign = (flag != 0) != (surfOrient != 0) ? -1.0 : 1.0;
            const double want = sign * (surfOrient ? -1.0 : 1.0);
            for (int k = 0; k < t->vertices.count / 8; ++k)
                ASSERT_NEAR(t->vertices.data[8 * k + 7], want, 1e-12)
                    << "surface orientation " << surfOrient << " flag " << flag << " vertex " << k;
            kx_FreeTrimSurfTriangulation(&t);
        }
}

TEST_F(RegionTriangulatorTest, RegionsWithoutLatticeAndThinRegions) {
    struct Case {
        const char *what;
        std::vector<Loop> loops;
        int n;
    } cases[] = {
        {"triangle from its boundary alone", {polygonLoop({{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.25}}, 1)}, 1},
        {"pentagon with no room for lattice",
         {polygonLoop({{0.5, 0}, {1, 0.4}, {0.8, 1}, {0.2, 1}, {0, 0.4}}, 1)},
         2},
        {"long thin strip", {polygonLoop({{0, 0.5}, {1, 0.5}, {1, 0.51}, {0, 0.51}}, 20)}, 400},
        {"L shape", {polygonLoop({{0, 0}, {1, 0}, {1, 0.5}, {0.5, 0.5}, {0.5, 1}, {0, 1}}, 8)}, 300},
        {"circle with circular hole",
         {circleLoop(0.5, 0.5, 0.45, 80, false), circleLoop(0.5, 0.5, 0.2, 40, true)},
         500},
        {"two holes",
         {polygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 8), circleLoop(0.3, 0.3, 0.1, 16, true),
          circleLoop(0.7, 0.6, 0.15, 20, true)},
         400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TrimSurfTriangulation *t = run(c.loops, c.n);
        ASSERT_EQ(ok, 1);
        const MeshFacts f = meshFacts(*t, c.loops);
        double area = 0;
        for (const Loop &l : c.loops)
            area += loopArea(l);
        EXPECT_NEAR(f.area, area, 1e-12);
        EXPECT_GT(f.minArea, 0.0);
        EXPECT_EQ(f.euler(), 2 - int(c.loops.size()));
        EXPECT_EQ(f.doubledSides, 0);
        EXPECT_EQ(f.outside, 0);
        kx_FreeTrimSurfTriangulation(&t);
    }
}

// The interior vertices are the lattice points farther than 0.65 L from the
// boundary in scaled coordinates, counted by an independent walk of the
// lattice rule (nx, ny from the scaled box, odd columns raised half a row):
// a square, a strip 0.8 by 0.2 (aspect 0.25, so the lattice is laid in
// scaled coordinates) and an L shape. Every vertex is used: T = 2V - nb - 2.
TEST_F(RegionTriangulatorTest, InteriorVerticesAreTheScaledLatticePoints) {
    struct Case {
        std::vector<Loop> loops;
        int n, nb, lattice;
    } cases[] = {
        {{polygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 4)}, 100, 16, 39},
        {{polygonLoop({{0.1, 0.3}, {0.9, 0.3}, {0.9, 0.5}, {0.1, 0.5}}, 6)}, 200, 24, 76},
        {{polygonLoop({{0, 0}, {1, 0}, {1, 0.5}, {0.5, 0.5}, {0.5, 1}, {0, 1}}, 8)}, 300, 48, 110},
    };
    for (const Case &c : cases) {
        TrimSurfTriangulation *t = run(c.loops, c.n);
        ASSERT_EQ(ok, 1);
        const int v = t->vertices.count / 8;
        EXPECT_EQ(v, c.nb + c.lattice) << c.n;
        EXPECT_EQ(t->triangles.count / 3, 2 * v - c.nb - 2) << c.n;
        kx_FreeTrimSurfTriangulation(&t);
    }
}

TEST_F(RegionTriangulatorTest, MoreThanSixtyFiveThousandVertices) {
    // Vertex numbers above 65535 must keep their pairs apart.
    const std::vector<Loop> loops = {polygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 50)};
    TrimSurfTriangulation *t = run(loops, 150000);
    ASSERT_EQ(ok, 1);
    const MeshFacts f = meshFacts(*t, loops);
    EXPECT_GT(f.nv, 65536);
    EXPECT_NEAR(f.area, 1.0, 1e-9);
    EXPECT_EQ(f.euler(), 1);
    EXPECT_EQ(f.doubledSides, 0);
    kx_FreeTrimSurfTriangulation(&t);
}

TEST_F(RegionTriangulatorTest, FailuresAreReported) {
    const std::vector<Loop> loops = {polygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 4)};
    BoundaryArrays b(loops);
    TrimSurfTriangulation *t = kx_NewTrimSurfTriangulation();
    EXPECT_EQ(kx_TriangulatePlanarRegion(nullptr, &b.uv, &b.starts, 10, 0.3, 0, t), 0);
    EXPECT_EQ(kx_TriangulatePlanarRegion(plane(), &b.uv, &b.starts, 10, 0.0, 0, t), 0);
    kx_FreeTrimSurfTriangulation(&t);
}

TEST_F(RegionTriangulatorTest, AspectRatioOfBoundaries) {
    kx_OBJ s = plane();
    struct Case {
        Loop loop;
        double a;
    } cases[] = {
        {polygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1), 1.0},
        {polygonLoop({{0, 0}, {1, 0}, {1, 0.25}, {0, 0.25}}, 1), 0.25},
        {polygonLoop({{0, 0}, {1e-5, 0}, {1e-5, 1}, {0, 1}}, 1), 100.0},
        {polygonLoop({{0, 0}, {1, 0}, {1, 1e-5}, {0, 1e-5}}, 1), 0.01},
        // Sloping sides weigh in by their length: not the box's ratio 0.5.
        {polygonLoop({{0, 0}, {1, 0}, {0.5, 0.5}}, 2), std::sqrt(std::sqrt(0.5) / (1 + std::sqrt(0.5)))},
    };
    for (const Case &c : cases) {
        BoundaryArrays b({c.loop});
        EXPECT_NEAR(kx_BoundaryAspectRatio(s, &b.uv, &b.starts), c.a, 1e-12);
    }
    BoundaryArrays b({cases[1].loop});
    EXPECT_EQ(kx_BoundaryAspectRatio(point(model, "P"), &b.uv, &b.starts), 1.0);
}

TEST(TriangulationRecord, LinksListEachSharedSideOnce) {
    SDAI tris{0, nullptr}, links{0, nullptr};
    for (int v : {1, 2, 3, 3, 2, 4})
        kx_AppendToSDAI(&tris, v);
    kx_TrianglesToLinks(&tris, &links);
    ASSERT_EQ(links.count, 10); // five sides, (2,3) once
    EXPECT_EQ(links.data[2], 2);
    EXPECT_EQ(links.data[3], 3);
    // Run again over all four: a side listed the same way again is not
    // looked for, so (1,2) is listed three times.
    kx_RedimSDAI(&links, 0);
    for (int v : {1, 2, 5, 1, 2, 6})
        kx_AppendToSDAI(&tris, v);
    kx_TrianglesToLinks(&tris, &links);
    ASSERT_EQ(links.count, 22);
    EXPECT_EQ(links.data[10], 1);
    EXPECT_EQ(links.data[11], 2);
    EXPECT_EQ(links.data[16], 1);
    EXPECT_EQ(links.data[17], 2);
    kx_RedimSDAI(&tris, 0);
    kx_RedimSDAI(&links, 0);
}

TEST(TriangulationRecord, CopiesAreFreshAndFreeClearsThePointer) {
    TrimSurfTriangulation *a = kx_NewTrimSurfTriangulation();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->vertices.count + a->triangles.count + a->boundary.count + a->corners.count, 0);
    TrimSurfTriangulation empty;
    kx_InitTrimSurfTriangulation(&empty);
    EXPECT_EQ(kx_CopyTrimSurfTriangulation(&empty, a), 1);
    EXPECT_EQ(empty.vertices.data, nullptr);
    for (int i = 0; i < 8; ++i)
        kx_AppendToSDAF(&a->vertices, i);
    for (int v : {1, 1, 1})
        kx_AppendToSDAI(&a->triangles, v);
    kx_AppendToSDAI(&a->boundary, -1);
    kx_AppendToSDAI(&a->corners, 1);
    TrimSurfTriangulation *b = kx_NewTrimSurfTriangulation();
    ASSERT_EQ(kx_CopyTrimSurfTriangulation(b, a), 1);
    EXPECT_NE(b->vertices.data, a->vertices.data);
    kx_FreeTrimSurfTriangulation(&a);
    EXPECT_EQ(a, nullptr);
    ASSERT_EQ(b->vertices.count, 8);
    EXPECT_EQ(b->vertices.data[7], 7.0);
    EXPECT_EQ(b->boundary.data[0], -1);
    EXPECT_EQ(b->corners.data[0], 1);
    // A copy from or into nothing is refused.
    EXPECT_EQ(kx_CopyTrimSurfTriangulation(nullptr, b), 0);
    EXPECT_EQ(kx_CopyTrimSurfTriangulation(b, nullptr), 0);
    EXPECT_EQ(b->vertices.count, 8);
    kx_FreeTrimSurfTriangulation(&b);
}

// A copy into a record that holds lists replaces them (it never appends),
// every one of the four lists in a block of its own.
TEST(TriangulationRecord, CopyReplacesTheDestinationsListsWithFreshBlocks) {
    TrimSurfTriangulation *a = kx_NewTrimSurfTriangulation(), *b = kx_NewTrimSurfTriangulation();
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 24; ++i)
        kx_AppendToSDAF(&a->vertices, 0.5 * i);
    for (int v : {1, 2, 3})
        kx_AppendToSDAI(&a->triangles, v);
    for (int v : {-1, 2, 3})
        kx_AppendToSDAI(&a->boundary, v);
    for (int v : {1, 3})
        kx_AppendToSDAI(&a->corners, v);
    kx_AppendToSDAF(&b->vertices, 9);
    for (SDAI *l : {&b->triangles, &b->boundary, &b->corners})
        kx_AppendToSDAI(l, 9);
    ASSERT_EQ(kx_CopyTrimSurfTriangulation(b, a), 1);
    EXPECT_EQ(b->vertices.count, 24);
    EXPECT_EQ(b->triangles.count, 3);
    EXPECT_EQ(b->boundary.count, 3);
    EXPECT_EQ(b->corners.count, 2);
    EXPECT_NE(b->triangles.data, a->triangles.data);
    EXPECT_NE(b->boundary.data, a->boundary.data);
    EXPECT_NE(b->corners.data, a->corners.data);
    kx_FreeTrimSurfTriangulation(&a);
    EXPECT_EQ(b->vertices.data[0], 0.0);
    EXPECT_EQ(b->vertices.data[23], 11.5);
    EXPECT_EQ(b->triangles.data[2], 3);
    EXPECT_EQ(b->boundary.data[0], -1);
    EXPECT_EQ(b->corners.data[1], 3);
    kx_FreeTrimSurfTriangulation(&b);
    EXPECT_EQ(b, nullptr);
}

} // namespace

namespace {

// Sides tabulated point by point are straight up to the rounding of their
// points: an oblique side's inner points lie a rounding off its line, an
// axis-parallel side's exactly on it. Either way no triangle closes on
// three points of one side (a triangle of area 1e-19, or turned over, came
// of an oblique side at 600 triangles wanted).
TEST_F(RegionTriangulatorTest, PointsOfAStraightSideCloseNoTriangle) {
    struct Case {
        const char *what;
        std::vector<UV> corners;
        double area;
    } cases[] = {{"oblique sides", {{0.1, 0.1}, {0.9, 0.23}, {0.37, 0.8}}, 0.26245},
                 {"axis-parallel sides", {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.8}, {0.1, 0.8}}, 0.56}};
    for (const Case &c : cases)
        for (int per : {5, 17})
            for (int n : {100, 600}) {
                SCOPED_TRACE(std::string(c.what) + " " + std::to_string(per) + " " + std::to_string(n));
                const std::vector<Loop> loops = {polygonLoop(c.corners, per)};
                TrimSurfTriangulation *t = run(loops, n);
                ASSERT_EQ(ok, 1);
                const MeshFacts f = meshFacts(*t, loops);
                EXPECT_NEAR(f.area, c.area, 1e-12);
                EXPECT_GT(f.minArea, 1e-6 * c.area);
                EXPECT_EQ(f.outside, 0);
                EXPECT_EQ(f.doubledSides, 0);
                kx_FreeTrimSurfTriangulation(&t);
            }
}

// A loop that goes out along a line and comes back along it (a slit) has
// at its tip a corner of zero width that sees the whole region around it.
// Its twins, the points of the way back a rounding to either side of the
// way out (an oblique slit tabulated twice), leave the same region: the
// same triangles, the square's area and none flat, on a plane of 1 and of
// 1000. The way back a rounding across the way out made a tip of rounding
// width that saw nothing, and the front did not close.
TEST_F(RegionTriangulatorTest, SlitAndItsRoundingTwinsTriangulateAlike) {
    const UV foot{0.625, 1};
    auto square = [&](UV tip, int per, double nudge) {
        Loop l = {{0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < per; ++i) // down the slit
            l.emplace_back(foot.first + (tip.first - foot.first) * i / per,
                           foot.second + (tip.second - foot.second) * i / per);
        for (int i = per; i > 0; --i) { // and back, a rounding aside
            UV p{foot.first + (tip.first - foot.first) * i / per, foot.second + (tip.second - foot.second) * i / per};
            if (i < per) p.first = std::nextafter(p.first, p.first + nudge);
            l.push_back(p);
        }
        l.emplace_back(foot);
        l.emplace_back(0, 1);
        return l;
    };
    struct Case {
        UV tip;
        int per, n;
    } cases[] = {{{0.25, 0.375}, 4, 94}, {{0.25, 0.375}, 2, 131}, {{0.125, 0.77}, 7, 57}, {{0.5, 0.2}, 4, 205}};
    SurfaceBuilder sb(model);
    const kx_OBJ planes[2] = {sb.plane(0, 0, 1, 1, 0), sb.plane(0, 0, 1000, 1000, 0)};
    for (kx_OBJ plane : planes)
        for (const Case &c : cases) {
            int count = -1;
            for (double nudge : {0.0, -1.0, 1.0}) {
                SCOPED_TRACE(std::to_string(c.tip.first) + " " + std::to_string(c.per) + " " + std::to_string(c.n) +
                             " " + std::to_string(nudge));
                ASSERT_NE(plane, nullptr);
                surface = plane;
                const std::vector<Loop> loops = {square(c.tip, c.per, nudge)};
                TrimSurfTriangulation *t = run(loops, c.n, 0, std::sqrt(1 / 0.433 / c.n));
                EXPECT_EQ(ok, 1);
                const MeshFacts f = meshFacts(*t, loops);
                EXPECT_NEAR(f.area, 1.0, 1e-12);
                EXPECT_GT(f.minArea, 1e-6 / c.n);
                EXPECT_EQ(f.doubledSides, 0);
                if (count < 0) count = f.nt;
                EXPECT_EQ(f.nt, count);
                kx_FreeTrimSurfTriangulation(&t);
            }
        }
}

} // namespace
