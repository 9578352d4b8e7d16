// Surfaces as triangles: the grid numbering, boundary loop and corners of a
// plain patch, the three diagonal modes, collapsed edges (a pole, two
// opposite poles, a refused adjacent pair), orientation, parameter lists
// through break lines, the half-symmetric node order, and the copies handed
// out for trimmed surfaces and meshes. Areas are checked against the exact
// patch and sphere areas, topology by the Euler characteristic.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"
#include "topology/trim_fixture.h"

using namespace kxtest;

namespace {

// Owns a triangulation record.
struct Record {
    TrimSurfTriangulation t;
    Record() { kx_InitTrimSurfTriangulation(&t); }
    ~Record() {
        kx_RedimSDAF(&t.vertices, 0);
        kx_RedimSDAI(&t.triangles, 0);
        kx_RedimSDAI(&t.boundary, 0);
        kx_RedimSDAI(&t.corners, 0);
    }
    int points() const { return t.vertices.count / 8; }
    int triangles() const { return t.triangles.count / 3; }
    std::vector<int> list(const SDAI &l) const { return std::vector<int>(l.data, l.data + l.count); }
    std::vector<int> tri(int k) const {
        return {t.triangles.data[3 * k], t.triangles.data[3 * k + 1], t.triangles.data[3 * k + 2]};
    }
    const double *point(int n) const { return t.vertices.data + 8 * (n - 1); }
    // The sum of the triangles' areas in space.
    double area3D() const {
        double sum = 0;
        for (int i = 0; i < triangles(); ++i) {
            const std::vector<int> c = tri(i);
            double e[3], f[3], n[3];
            kx_MakeVector3(point(c[0]) + 2, point(c[1]) + 2, e);
            kx_MakeVector3(point(c[0]) + 2, point(c[2]) + 2, f);
            sum += 0.5 * kx_Length3(kx_CrossProd(3, e, f, n));
        }
        return sum;
    }
    // The shortest triangle side in space.
    double shortestSide() const {
        double s = 1e300;
        for (int i = 0; i < triangles(); ++i)
            for (int k = 0; k < 3; ++k) {
                const double *a = point(t.triangles.data[3 * i + k]) + 2,
                             *b = point(t.triangles.data[3 * i + (k + 1) % 3]) + 2;
                s = std::min(s, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
            }
        return s;
    }
};

struct Params {
    s_Array u, v;
    Params(int n, int m) {
        kx_InitializeArray(&u, 1);
        kx_InitializeArray(&v, 1);
        kx_Redim(&u, 1, 0, n);
        kx_Redim(&v, 1, 0, m);
        for (int i = 0; i <= n; ++i)
            kx::A1(&u, i) = double(i) / n;
        for (int j = 0; j <= m; ++j)
            kx::A1(&v, j) = double(j) / m;
    }
    ~Params() {
        kx_Redim(&u, 0);
        kx_Redim(&v, 0);
    }
};

class SurfaceTriangulation : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<SurfaceBuilder>(model);
    }
    int triangulate(kx_OBJ s, int n, int m, int mode, Record &r) {
        Params p(n, m);
        return kx_TriangulateParametricSurface(s, &p.u, &p.v, mode, &r.t);
    }
    std::unique_ptr<SurfaceBuilder> sb;
};

// The whole (u, v) square covered once, counter-clockwise.
void expectCoversTheSquare(const Record &r) {
    const MeshFacts f = meshFacts(r.t, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    EXPECT_NEAR(f.area, 1.0, 1e-12);
    EXPECT_GT(f.minArea, 0.0);
    EXPECT_EQ(f.doubledSides, 0);
    EXPECT_EQ(f.unusedVertices, 0);
}

TEST_F(SurfaceTriangulation, PlainPatchNumbersSidesThenInteriorAndKeepsItsArea) {
    kx_OBJ s = sb->plane(1, 2, 3, 2, 0.5);
    Record r;
    ASSERT_EQ(triangulate(s, 10, 10, 0, r), 0);
    EXPECT_EQ(r.points(), 121);
    EXPECT_EQ(r.triangles(), 200);
    const std::vector<int> b = r.list(r.t.boundary);
    ASSERT_EQ(b.size(), 40u);
    EXPECT_EQ(std::vector<int>(b.begin(), b.begin() + 3), (std::vector<int>{-1, 2, 3}));
    // After side v = 0 (2..11) comes side u = 1 (32..40, then the corner 31).
    EXPECT_EQ(b[10], 11);
    EXPECT_EQ(b[11], 32);
    EXPECT_EQ(b[19], 40);
    EXPECT_EQ(b[20], 31);
    EXPECT_EQ(b.back(), 12);
    EXPECT_EQ(r.list(r.t.corners), (std::vector<int>{1, 21, 11, 31}));
    // Points carry their (u, v), the plane's point there and its normal.
    struct Probe {
        int n;
        double u, v;
    };
    for (const Probe &p : {Probe{1, 0, 0}, Probe{11, 1, 0}, Probe{21, 0, 1}, Probe{31, 1, 1},
                           Probe{32, 1, 0.1}, Probe{41, 0.1, 0.1}, Probe{121, 0.9, 0.9}}) {
        SCOPED_TRACE(p.n);
        const double *x = r.point(p.n);
        EXPECT_NEAR(x[0], p.u, 1e-15);
        EXPECT_NEAR(x[1], p.v, 1e-15);
        EXPECT_NEAR(x[2], 1 + 3 * p.u, 1e-12);
        EXPECT_NEAR(x[3], 2 + 2 * p.v, 1e-12);
        EXPECT_NEAR(x[4], 0.5, 1e-12);
        EXPECT_NEAR(std::fabs(x[7]), 1.0, 1e-12);
    }
    // The first cell: A = 1, B = 2, C = 12, D = 41.
    EXPECT_EQ(r.tri(0), (std::vector<int>{1, 2, 41}));
    EXPECT_EQ(r.tri(1), (std::vector<int>{41, 12, 1}));
    EXPECT_NEAR(r.area3D(), 6.0, 1e-12);
    const MeshFacts f = meshFacts(r.t, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    EXPECT_EQ(f.euler(), 1);
    EXPECT_EQ(f.unmatchedSides, 40);
    expectCoversTheSquare(r);
}

TEST_F(SurfaceTriangulation, DiagonalModesAndOrientation) {
    kx_OBJ s = sb->plane(0, 0, 1, 1, 0);
    // Cells (0,0) A B C D = 1 2 12 41 and (1,0) = 2 3 41 42 on the 10 x 10 grid.
    struct Case {
        int mode;
        std::vector<int> cell00, cell10;
    };
    for (const Case &c : {Case{0, {1, 2, 41}, {2, 3, 42}}, Case{1, {12, 1, 2}, {41, 2, 3}},
                          Case{2, {1, 2, 41}, {41, 2, 3}}, Case{7, {12, 1, 2}, {41, 2, 3}}}) {
        SCOPED_TRACE(c.mode);
        Record r;
        ASSERT_EQ(triangulate(s, 10, 10, c.mode, r), 0);
        EXPECT_EQ(r.triangles(), 200);
        EXPECT_EQ(r.tri(0), c.cell00);
        EXPECT_EQ(r.tri(2), c.cell10);
        expectCoversTheSquare(r);
    }
    Record plain, flipped;
    ASSERT_EQ(triangulate(s, 4, 3, 2, plain), 0);
    ASSERT_EQ(kx_SetObjectOrient(s, 1), 1);
    ASSERT_EQ(triangulate(s, 4, 3, 2, flipped), 0);
    ASSERT_EQ(flipped.triangles(), plain.triangles());
    for (int k = 0; k < plain.triangles(); ++k) {
        const std::vector<int> a = plain.tri(k), b = flipped.tri(k);
        EXPECT_EQ(b, (std::vector<int>{a[0], a[2], a[1]}));
    }
    EXPECT_EQ(flipped.list(flipped.t.boundary), plain.list(plain.t.boundary));
}

TEST_F(SurfaceTriangulation, PoleSharesOnePointAndTheSphereAreaConverges) {
    const double R = 2.0;
    kx_OBJ s = sb->sphereOctant(R, 16);
    double err[2] = {0, 0};
    for (int level = 0; level < 2; ++level) {
        const int n = 8 << level, m = 6 << level;
        Record r;
        ASSERT_EQ(triangulate(s, n, m, 0, r), 0);
        // The side v = 1 is the pole: one point, and one triangle per cell of the last row.
        EXPECT_EQ(r.points(), (n + 1) * (m + 1) - n);
        EXPECT_EQ(r.triangles(), 2 * n * m - n);
        const MeshFacts f = meshFacts(r.t, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
        EXPECT_EQ(f.euler(), 1);
        EXPECT_GT(r.shortestSide(), 1e-6 * R);
        EXPECT_EQ(r.list(r.t.corners).size(), 3u); // (0,1) and (1,1) are the same point
        // Points lie on the sphere with outward or inward unit normals along the radius.
        for (int k = 1; k <= r.points(); ++k) {
            const double *p = r.point(k);
            EXPECT_NEAR(std::hypot(p[2], p[3], p[4]), R, 1e-6 * R);
            EXPECT_NEAR(std::fabs(p[2] * p[5] + p[3] * p[6] + p[4] * p[7]), R, 1e-3 * R);
        }
        err[level] = M_PI * R * R / 2 - r.area3D();
        EXPECT_GT(err[level], 0.0); // inscribed triangles
    }
    // Second order: halving the steps quarters the error.
    EXPECT_NEAR(err[0] / err[1], 4.0, 0.5);
}

// The rational quadratic quarter circle of radius r in the xy plane, at v.
void quarterCircle(double r, double v, double p[3]) {
    const double w = std::sqrt(0.5);
    const double b0 = (1 - v) * (1 - v), b1 = 2 * v * (1 - v) * w, b2 = v * v, d = b0 + b1 + b2;
    p[0] = r * (b0 + b1) / d;
    p[1] = r * (b1 + b2) / d;
    p[2] = 0;
}

// Every triangle turns the way the normals recorded at its corners point.
void expectTrianglesFollowTheNormals(const Record &r) {
    for (int k = 0; k < r.triangles(); ++k) {
        const std::vector<int> c = r.tri(k);
        double e[3], f[3], g[3], mean[3] = {0, 0, 0};
        kx_MakeVector3(r.point(c[0]) + 2, r.point(c[1]) + 2, e);
        kx_MakeVector3(r.point(c[0]) + 2, r.point(c[2]) + 2, f);
        kx_CrossProd(3, e, f, g);
        for (int q = 0; q < 3; ++q)
            for (int a = 0; a < 3; ++a)
                mean[a] += r.point(c[q])[5 + a];
        ASSERT_GT(g[0] * mean[0] + g[1] * mean[1] + g[2] * mean[2], 0.0) << "triangle " << k;
    }
}

// A quarter cylinder of radius 2 and height 3: each cell is a plane
// rectangle, so the triangles' area is the height times the chords of the
// arc at the grid's u values (not uniform in angle), whatever the diagonal
// and the orientation. Triangles and recorded normals turn alike in both
// orientations.
TEST_F(SurfaceTriangulation, CurvedPatchAreaAndOrientationAgree) {
    kx_OBJ s = sb->cylinderQuarter(2, 3);
    const int n = 7, m = 3;
    double chords = 0, a[3], b[3];
    for (int i = 0; i < n; ++i) {
        quarterCircle(2, double(i) / n, a);
        quarterCircle(2, double(i + 1) / n, b);
        chords += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    for (int orient : {0, 1})
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(orient * 10 + mode);
            ASSERT_EQ(kx_SetObjectOrient(s, orient), 1);
            Record r;
            ASSERT_EQ(triangulate(s, n, m, mode, r), 0);
            EXPECT_EQ(r.triangles(), 2 * n * m);
            EXPECT_NEAR(r.area3D(), 3 * chords, 1e-10);
            for (int k = 1; k <= r.points(); ++k) {
                const double *p = r.point(k);
                double c[3];
                quarterCircle(2, p[0], c);
                EXPECT_NEAR(p[2], c[0], 1e-9);
                EXPECT_NEAR(p[3], c[1], 1e-9);
                EXPECT_NEAR(p[4], 3 * p[1], 1e-9);
                // The unit normal (from the surface's table) lies along the
                // radius, outward unless reversed.
                EXPECT_NEAR(p[5], (orient ? -1 : 1) * c[0] / 2, 1e-3);
                EXPECT_NEAR(p[6], (orient ? -1 : 1) * c[1] / 2, 1e-3);
            }
            expectTrianglesFollowTheNormals(r);
            // Every inner side is met once each way; the boundary once.
            const MeshFacts facts = meshFacts(r.t, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
            EXPECT_EQ(facts.doubledSides, 0);
            EXPECT_EQ(facts.unmatchedSides, 2 * (n + m));
            EXPECT_EQ(facts.euler(), 1);
        }
}

// A quarter cone with its apex on the side u = 0: that side is one point,
// numbered first; the cells next to it keep one triangle each, and the rest
// of every strip between two generators is a plane trapezoid, so the area is
// that of the triangles (apex, C(v_j), C(v_j+1)).
TEST_F(SurfaceTriangulation, ApexOnTheSideUZero) {
    const double w = std::sqrt(0.5), h = 2;
    Net net;
    std::vector<double> ws;
    for (int j = 0; j < 3; ++j) {
        const double c[3][3] = {{1.5, 0, 0}, {1.5, 1.5, 0}, {0, 1.5, 0}};
        net.push_back({0, 0, h});
        net.push_back({c[j][0], c[j][1], c[j][2]});
        const double wj = j == 1 ? w : 1.0;
        ws.insert(ws.end(), {wj, wj});
    }
    kx_OBJ s = sb->nurbsurf(net, ws, 2, 1, 2);
    const int n = 5, m = 6;
    Record r;
    ASSERT_EQ(triangulate(s, n, m, 0, r), 0);
    EXPECT_EQ(r.points(), (n + 1) * (m + 1) - m);
    EXPECT_EQ(r.triangles(), 2 * n * m - m);
    EXPECT_EQ(r.point(1)[4], h);
    // (0, 0) and (0, m) are the apex.
    EXPECT_EQ(r.list(r.t.corners), (std::vector<int>{1, n + 1, 2 * n + 1}));
    const std::vector<int> loop = r.list(r.t.boundary);
    ASSERT_FALSE(loop.empty());
    EXPECT_EQ(loop.front(), -1);
    EXPECT_EQ(loop.size(), size_t(2 * n + m + 1));
    const double apex[3] = {0, 0, h};
    double area = 0;
    for (int j = 0; j < m; ++j) {
        double a[3], b[3], e[3], f[3], g[3];
        quarterCircle(1.5, double(j) / m, a);
        quarterCircle(1.5, double(j + 1) / m, b);
        kx_MakeVector3(apex, a, e);
        kx_MakeVector3(apex, b, f);
        area += 0.5 * kx_Length3(kx_CrossProd(3, e, f, g));
    }
    EXPECT_NEAR(r.area3D(), area, 1e-10);
    // Within 1 % of the true cone quarter, pi r sqrt(r^2 + h^2) / 4.
    EXPECT_NEAR(r.area3D(), M_PI * 1.5 * 2.5 / 4, 0.01 * area);
    EXPECT_GT(r.shortestSide(), 1e-3);
    const MeshFacts facts = meshFacts(r.t, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    EXPECT_EQ(facts.euler(), 1);
    EXPECT_EQ(facts.doubledSides, 0);
    EXPECT_EQ(facts.unmatchedSides, 2 * n + m);
    expectTrianglesFollowTheNormals(r);
}

TEST_F(SurfaceTriangulation, OppositePolesAreAcceptedAdjacentOnesRefused) {
    // Row v = 0 and row v = 1 each one point: a lens.
    Net lens = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-1, 0, 1}, {0, 1, 1},
                {1, 0, 1}, {0, 0, 2}, {0, 0, 2}, {0, 0, 2}};
    kx_OBJ s = sb->bsurf(lens, 3, 2, 2);
    Record r;
    const int n = 6, m = 4;
    ASSERT_EQ(triangulate(s, n, m, 0, r), 0);
    EXPECT_EQ(r.points(), 2 + 2 * (m - 1) + (n - 1) * (m - 1));
    EXPECT_EQ(r.triangles(), 2 * n * m - 2 * n);
    EXPECT_EQ(r.list(r.t.corners), (std::vector<int>{1, 2}));
    EXPECT_EQ(r.list(r.t.boundary).front(), -1);
    // Side v = 0 and side u = 1 collapsed at one corner: refused, record untouched.
    const double A[3] = {0, 0, 0};
    Net corner = {{A[0], A[1], A[2]}, {A[0], A[1], A[2]}, {A[0], A[1], A[2]}, {1, 2, 0},         {2, 2, 1},
                  {A[0], A[1], A[2]}, {1, 4, 0},          {2, 4, 1},          {A[0], A[1], A[2]}};
    kx_OBJ bad = sb->bsurf(corner, 3, 2, 2);
    Record untouched;
    EXPECT_EQ(triangulate(bad, n, m, 0, untouched), 2);
    EXPECT_EQ(untouched.t.vertices.count, 0);
    EXPECT_EQ(untouched.t.triangles.data, nullptr);
    // Not a surface, and a trimmed surface, are refused.
    EXPECT_EQ(triangulate(point(model, "P0"), n, m, 0, untouched), 3);
    EXPECT_EQ(untouched.t.vertices.count, 0);
}

TEST_F(SurfaceTriangulation, ObjectGridRunsThroughBreakLines) {
    // Order 4 in u with a triple knot at 0.35: a tangent break there.
    Net net;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 7; ++i)
            net.push_back({double(i), double(j), 0.2 * std::sin(i + j)});
    kx_OBJ s = sb->nurbsurf(net, std::vector<double>(net.size(), 1.0), 7, 3, 2,
                            sb->knotList({0, 0.35, 0.35, 0.35, 1}));
    ASSERT_EQ(kx_ForceValidTable(s), 1);
    ASSERT_EQ(kx_NumSurfBreaks(s, 1, 1), 1);
    Record r;
    ASSERT_EQ(kx_GetObjectTriangulation(s, 10, 4, 0, &r.t), 0);
    // Points 1..11 are the side v = 0, in u order.
    const std::vector<double> us = {0,
                                    0.35 / 3,
                                    0.7 / 3,
                                    0.35,
                                    0.35 + 0.65 / 6,
                                    0.35 + 1.3 / 6,
                                    0.35 + 0.65 / 2,
                                    0.35 + 2.6 / 6,
                                    0.35 + 3.25 / 6,
                                    1};
    ASSERT_GE(r.points(), 10);
    for (size_t k = 0; k < us.size(); ++k)
        EXPECT_NEAR(r.point(int(k) + 1)[0], us[k], 1e-14) << k;
    EXPECT_EQ(r.points(), 10 * 5);
    EXPECT_EQ(r.triangles(), 2 * 9 * 4);
    // v has no break: 0, 0.25, ..., 1.
    EXPECT_EQ(r.point(r.points())[1], 0.75);
    // The same through the table-size entry point (8 x 1 divisions by the model's multiplier).
    Record t;
    ASSERT_EQ(kx_GetObjectTrimSurfTriangulation(s, &t.t), 0);
    EXPECT_GT(t.triangles(), 0);
    EXPECT_EQ(kx_GetObjectTrimSurfTriangulation(point(model, "P9", 1, 2, 3), &t.t), 3);
}

// A break at 0.8 with 10 steps: the span beyond it is two steps, though
// 10 x (1 - 0.8) rounds to just under 2.
TEST_F(SurfaceTriangulation, SpanOfAWholeShareOfTheCountKeepsItsSteps) {
    Net net;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 7; ++i)
            net.push_back({1000.0 * i, 1000.0 * j, 200 * std::sin(i + j)});
    kx_OBJ s = sb->nurbsurf(net, std::vector<double>(net.size(), 1.0), 7, 3, 2,
                            sb->knotList({0, 0.8, 0.8, 0.8, 1}));
    ASSERT_EQ(kx_ForceValidTable(s), 1);
    ASSERT_EQ(kx_NumSurfBreaks(s, 1, 1), 1);
    Record r;
    ASSERT_EQ(kx_GetObjectTriangulation(s, 10, 4, 0, &r.t), 0);
    ASSERT_EQ(r.points(), 11 * 5);
    for (int k = 0; k <= 10; ++k) EXPECT_NEAR(r.point(k + 1)[0], 0.1 * k, 1e-14) << k;
    EXPECT_EQ(r.triangles(), 2 * 10 * 4);
}

TEST_F(SurfaceTriangulation, NodeOrderOfTheHalfSymmetricGrid) {
    s_Array a;
    kx_InitializeArray(&a, 1);
    ASSERT_EQ(kx_NodeParameters(4, 4, &a), 40);
    const double first[5][2] = {{0, 0}, {0.25, 0}, {0.5, 0}, {0.75, 0}, {1, 0}};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(kx::A2(&a, r, 0), first[r - 1][0]);
        EXPECT_EQ(kx::A2(&a, r, 1), first[r - 1][1]);
    }
    EXPECT_EQ(kx::A2(&a, 26, 0), 0.0);
    EXPECT_EQ(kx::A2(&a, 26, 1), 0.875);
    // Every (u, v) once; the v values are those of the full 8-step grid but v = 1.
    std::set<std::pair<double, double>> seen;
    for (int r = 1; r <= 40; ++r) {
        EXPECT_LT(kx::A2(&a, r, 1), 1.0);
        seen.insert({kx::A2(&a, r, 0), kx::A2(&a, r, 1)});
    }
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(kx_NodeParameters(0, 4, &a), 0);
    kx_Redim(&a, 0);
}

TEST_F(SurfaceTriangulation, TrimmedSurfacesAndMeshesHandOutTheirOwnTriangles) {
    kx_OBJ base = sb->plane(0, 0, 1, 1, 0);
    auto mag = [&](double u, double v) {
        return build(model, sb->name("M").c_str(), "AbsMagnet", {base, u, v});
    };
    auto line = [&](kx_OBJ a, kx_OBJ b) {
        return build(model, sb->name("L").c_str(), "LineSnake", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    };
    kx_OBJ m[4] = {mag(0.1, 0.1), mag(0.9, 0.1), mag(0.9, 0.9), mag(0.1, 0.9)};
    kx_OBJ ts = build(model, "TS", "TrimSurf",
                      {base, line(m[0], m[1]), line(m[1], m[2]), line(m[2], m[3]), line(m[3], m[0])},
                      {8, 1, 8, 1, 0, 1, 200}, {4});
    ASSERT_EQ(kx_ForceValidTable(ts), 1) << kx_GetObjectError(ts);
    Record r;
    ASSERT_EQ(kx_GetObjectTriangulation(ts, 5, 5, 0, &r.t), 0);
    const TrimSurfTriangulation *cached = kx_GetTrimSurfTriangulation(ts);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(r.t.triangles.count, cached->triangles.count);
    EXPECT_NE(r.t.triangles.data, cached->triangles.data); // a copy
    EXPECT_NEAR(r.area3D(), 0.64, 1e-12);
    // A mesh: nodes at u = v = 0 with their positions, facets as stored, the boundary unchanged.
    kx_OBJ p[4] = {point(model, "Q1", 0, 0, 0), point(model, "Q2", 1, 0, 0), point(model, "Q3", 1, 1, 0),
                   point(model, "Q4", 0, 1, 0)};
    kx_OBJ mesh =
        build(model, "T", "TriMesh", {p[0], p[1], p[2], p[3]}, {0, 0, 0, 1, 2, 3, 1, 3, 4, 0}, {4, 2, 1});
    Record mr;
    ASSERT_EQ(kx_GetObjectTriangulation(mesh, 1, 1, 0, &mr.t), 0);
    ASSERT_EQ(mr.points(), 4);
    EXPECT_EQ(mr.point(3)[0], 0.0);
    EXPECT_EQ(mr.point(3)[2], 1.0);
    EXPECT_EQ(mr.point(3)[3], 1.0);
    EXPECT_NEAR(std::fabs(mr.point(3)[7]), 1.0, 1e-12);
    EXPECT_EQ(mr.list(mr.t.triangles), (std::vector<int>{1, 2, 3, 1, 3, 4}));
    EXPECT_EQ(mr.list(mr.t.boundary).size(), 4u);
    EXPECT_EQ(mr.list(mr.t.boundary).front(), -1);
    Record mt;
    EXPECT_EQ(kx_GetObjectTrimSurfTriangulation(mesh, &mt.t), 0);
    EXPECT_EQ(mt.triangles(), 2);
    // The same mesh with orientation 1: each facet's corners run the other
    // way and the node normals point down.
    kx_OBJ flipped =
        build(model, "TF", "TriMesh", {p[0], p[1], p[2], p[3]}, {1, 0, 0, 1, 2, 3, 1, 3, 4, 0}, {4, 2, 1});
    Record fr;
    ASSERT_EQ(kx_GetObjectTriangulation(flipped, 1, 1, 0, &fr.t), 0);
    EXPECT_EQ(fr.list(fr.t.triangles), (std::vector<int>{1, 3, 2, 1, 4, 3}));
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(fr.point(k)[7], -1.0, 1e-12) << k;
}

} // namespace

#include "support/sweep_models.h"

namespace {

// Every parametric surface of the sweep models, read from their model
// files, triangulated on a 12 x 9 grid: each point is the surface at its
// own (u, v) with the surface's unit normal there (where it has one), each
// triangle has three distinct corners, and every triangle turns the same
// way in the (u, v) plane: anticlockwise, or clockwise when the surface's
// orientation integer is set.
TEST(SurfaceTriangulationSweep, EverySurfaceOfTheSweepModels) {
    SweepModelsScope scope;
    int surfaces = 0;
    for (const char *file : {"surfaces", "lofted_surfaces", "derived_surfaces", "developables", "blends"}) {
        kx_MODEL m = loadSweepModel(std::string(KX_TEST_DATA_DIR) + "/models/sweep/" + file + ".vz2");
        ASSERT_NE(m, nullptr) << file;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            if (kx_GetObjectClass(o) != KX_CLASS_SURFACE) continue;
            const int type = kx_GetObjectType(o);
            if (type == KX_TYPE_TRIMSURF || type == KX_TYPE_COMPSURF) continue;
            if (kx_ForceValidTable(o) != 1) continue;
            SCOPED_TRACE(std::string(file) + " " + kx_GetObjectName(o));
            Record r;
            const int rc = kx_GetObjectTriangulation(o, 12, 9, 0, &r.t);
            if (rc == 2) continue; // adjacent collapsed edges
            ASSERT_EQ(rc, 0);
            ++surfaces;
            int32_t orient = 0;
            kx_GetObjectOrient(o, &orient);
            const double size = kx_GetObjectSize(o);
            for (int n = 1; n <= r.points(); ++n) {
                const double *p = r.point(n);
                double s[3];
                ASSERT_EQ(kx_SurfacePt(o, p, s), 1);
                EXPECT_LT(std::hypot(s[0] - p[2], s[1] - p[3], s[2] - p[4]), 1e-9 * (1 + size)) << n;
                // The surface's own unit normal there, where it has one.
                double at[3], nrm[3] = {0, 0, 0};
                const int nrc = kx_SurfaceNormal(o, p, at, nrm);
                EXPECT_NE(nrc, 1) << n;
                if (nrc == 0) EXPECT_NEAR(p[5] * nrm[0] + p[6] * nrm[1] + p[7] * nrm[2], 1.0, 1e-9) << n;
            }
            int wrongTurn = 0;
            for (int k = 0; k < r.triangles(); ++k) {
                const std::vector<int> c = r.tri(k);
                ASSERT_TRUE(c[0] != c[1] && c[1] != c[2] && c[0] != c[2]) << k;
                for (int i : c)
                    ASSERT_TRUE(i >= 1 && i <= r.points()) << k;
                const double *a = r.point(c[0]), *b = r.point(c[1]), *d = r.point(c[2]);
                const double turn = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
                if ((orient ? -turn : turn) <= 0) ++wrongTurn;
            }
            EXPECT_EQ(wrongTurn, 0);
        }
        kx_DestroyModel(m);
    }
    EXPECT_GT(surfaces, 10);
}

} // namespace
