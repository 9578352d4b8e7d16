// Integral properties against closed forms: a point, an arc measured with
// at least 32 chords, a flat square and a sphere octant integrated over
// their tables, a box solid by the cell-centre rule; the integrator stopped
// by its callback; bilinear table lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kxkernel/mass_properties.h"
#include "support/surface_builders.h"
#include "topology/trim_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

class IntegralProps : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    s_IntegralProps props(kx_OBJ o, int expected = 1) {
        s_IntegralProps p;
        EXPECT_EQ(kx_ObjectIntegralProps(o, &p), expected);
        return p;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(IntegralProps, PointsAndCurves) {
    // At (1, 2, 3): measure, first moments, y^2 + z^2, z^2 + x^2, x^2 + y^2,
    // yz, zx, xy, centroid; no two moments alike.
    const s_IntegralProps p = props(point(model, "P", 1, 2, 3));
    const double atPoint[13] = {1, 1, 2, 3, 13, 10, 5, 6, 3, 2, 1, 2, 3};
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(p.v[k], atPoint[k]) << k;
    // A half circle of radius 1 with 8 divisions is still measured with 32 chords.
    kx_OBJ arc = build(model, "ARC", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "A", 1, 0, 0), point(model, "B", 2, 1, 0),
                        point(model, "C", 3, 0, 0)},
                       {8, 1, 1});
    const s_IntegralProps a = props(arc);
    EXPECT_NEAR(a.v[0], 64 * std::sin(M_PI / 64), 1e-9);
    EXPECT_NEAR(a.v[10], 2, 1e-9);
    EXPECT_NEAR(a.v[11], 2 / M_PI, 2e-3);
    // With 40 divisions, 40 chords.
    kx_OBJ fine = build(model, "ARC40", "Arc",
                        {kx_DEFAULTOBJECT, point(model, "A4", 1, 0, 0), point(model, "B4", 2, 1, 0),
                         point(model, "C4", 3, 0, 0)},
                        {40, 1, 1});
    EXPECT_NEAR(props(fine).v[0], 80 * std::sin(M_PI / 80), 1e-12);
}

TEST_F(IntegralProps, SurfacesOverTheirTables) {
    // Unit square: 8 divisions give 16 x 16 cells before scaling, then 32 x 32.
    const s_IntegralProps sq = props(sb->plane(0, 0, 1, 1, 0));
    EXPECT_NEAR(sq.v[0], 1, 1e-12);
    EXPECT_NEAR(sq.v[10], 0.5, 1e-12);
    EXPECT_NEAR(sq.v[11], 0.5, 1e-12);
    EXPECT_NEAR(sq.v[6], 2.0 / 3 - 2.0 / (12 * 32 * 32), 1e-12); // IZZ by the cell-centre rule
    EXPECT_NEAR(sq.v[9], 0.25, 1e-12);
    // Sphere octant of radius R: area pi R^2 / 2, centroid R/2 on each axis,
    // IXX = (2/3) area R^2.
    const double R = 2;
    kx_OBJ oct = sb->sphereOctant(R, 32);
    const s_IntegralProps s = props(oct);
    const double A = M_PI * R * R / 2;
    EXPECT_NEAR(s.v[0] / A, 1, 2e-3);
    for (int k = 10; k <= 12; ++k)
        EXPECT_NEAR(s.v[k], R / 2, 2e-3 * R);
    for (int k = 4; k <= 6; ++k)
        EXPECT_NEAR(s.v[k] / (2.0 / 3 * A * R * R), 1, 3e-3);
    double area = 0;
    EXPECT_EQ(kx_SurfaceArea(oct, &area), 1);
    EXPECT_EQ(area, s.v[0]);
    EXPECT_EQ(kx_SurfaceArea(point(model, "Q", 0, 0, 0), &area), 0);
    EXPECT_EQ(area, 0);
}

// A TrimSurf's triangulation numbers its vertices from 1: every triangle,
// the ones on the last vertex included, is integrated. Analytic oracles: the
// whole 2 x 2 square (area 4, centroid (1, 1)) and a right triangle with
// legs of 1 (area 0.5).
TEST_F(IntegralProps, TrimmedSurfacesIntegrateTheirTriangles) {
    kx_OBJ base = sb->plane(0, 0, 2, 2, 0);
    kxtest::TrimBuilder tb{*sb, base};
    kx_OBJ whole = tb.trim(tb.polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    const TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(whole);
    ASSERT_NE(t, nullptr);
    bool usesLast = false;
    for (int i = 0; i < t->triangles.count; ++i)
        usesLast = usesLast || t->triangles.data[i] == t->vertices.count / 8;
    EXPECT_TRUE(usesLast);
    double area = 0;
    EXPECT_EQ(kx_SurfaceArea(whole, &area), 1);
    EXPECT_NEAR(area, 4.0, 1e-9);
    const s_IntegralProps p = props(whole);
    EXPECT_NEAR(p.v[0], 4.0, 1e-9);
    EXPECT_NEAR(p.v[10], 1.0, 1e-9);
    EXPECT_NEAR(p.v[11], 1.0, 1e-9);
    int calls = 0;
    auto count = [](double w, const double *, const double *n, void *u) -> int {
        EXPECT_GT(w, 0);
        EXPECT_NEAR(std::fabs(n[2]), 1, 1e-12);
        return ++*static_cast<int *>(u) > 0;
    };
    EXPECT_EQ(kx_IntegrateOverSurface(whole, count, &calls), 1);
    EXPECT_EQ(calls, t->triangles.count / 3);
    // A triangle (0,0) (0.5,0) (0,0.5) in (u,v) is the triangle (0,0) (1,0) (0,1): area 0.5.
    kx_OBJ tri = tb.trim(tb.polygon({{0, 0}, {0.5, 0}, {0, 0.5}}));
    EXPECT_EQ(kx_SurfaceArea(tri, &area), 1);
    EXPECT_NEAR(area, 0.5, 1e-9);
}

TEST_F(IntegralProps, IntegrationStopsWhenTheCallbackSaysSo) {
    kx_OBJ sq = sb->plane(0, 0, 1, 1, 0);
    int calls = 0;
    auto stopAtTen = [](double, const double *, const double *n, void *u) -> int {
        EXPECT_NEAR(std::fabs(n[2]), 1, 1e-12);
        return ++*static_cast<int *>(u) < 10;
    };
    EXPECT_EQ(kx_IntegrateOverSurface(sq, stopAtTen, &calls), 0);
    EXPECT_EQ(calls, 10);
    auto all = [](double, const double *, const double *, void *u) -> int {
        return ++*static_cast<int *>(u) > 0;
    };
    calls = 0;
    EXPECT_EQ(kx_IntegrateOverSurface(sq, all, &calls), 1);
    EXPECT_EQ(calls, 32 * 32);
}

// The grid keeps the surface's proportions at about 1024 cells: 10 x 4
// divisions are raised to 16 x 16, then scaled to 32 x 32; 40 x 4 give 40 x
// 16, scaled by sqrt(640 / 1024) to 50 x 20. Cells come with u outer, v
// inner. On the sphere octant, whose u x v points outward, every cell's
// normal is the outward radial direction within the turn across a cell.
TEST_F(IntegralProps, GridProportionsAndNormals) {
    struct Calls {
        int n = 0;
        double first[3] = {0, 0, 0}, second[3] = {0, 0, 0};
    };
    auto count = [](double, const double *p, const double *, void *u) -> int {
        auto *c = static_cast<Calls *>(u);
        double *to = c->n == 0 ? c->first : c->n == 1 ? c->second : nullptr;
        if (to)
            for (int k = 0; k < 3; ++k)
                to[k] = p[k];
        ++c->n;
        return 1;
    };
    const struct {
        int du, dv, cells;
    } grids[] = {{10, 4, 1024}, {40, 4, 1000}, {4, 40, 1000}, {100, 100, 1024}};
    for (const auto &g : grids) {
        SCOPED_TRACE(std::to_string(g.du) + " x " + std::to_string(g.dv));
        // u along x over 3, v along y over 1.
        kx_OBJ s = sb->bsurf({{0, 0, 0}, {3, 0, 0}, {0, 1, 0}, {3, 1, 0}}, 2, 1, 1);
        ASSERT_EQ(kx_SetObjectInt(s, 0, g.du), 0);
        ASSERT_EQ(kx_SetObjectInt(s, 2, g.dv), 0);
        kx_InvalidateObjectAndDependencies(s);
        Calls c;
        ASSERT_EQ(kx_IntegrateOverSurface(s, count, &c), 1);
        EXPECT_EQ(c.n, g.cells);
        EXPECT_EQ(c.first[0], c.second[0]);
        EXPECT_GT(c.second[1], c.first[1]);
    }
    const double R = 2;
    kx_OBJ oct = sb->sphereOctant(R, 32);
    const std::vector<double> at = kxtest::surfaceGrid(oct, {0.5}, {0.5}, 1);
    ASSERT_EQ(at.size(), 9u);
    const double *P = at.data(), *Su = P + 3, *Sv = P + 6;
    const double n[3] = {Su[1] * Sv[2] - Su[2] * Sv[1], Su[2] * Sv[0] - Su[0] * Sv[2],
                         Su[0] * Sv[1] - Su[1] * Sv[0]};
    ASSERT_GT(n[0] * P[0] + n[1] * P[1] + n[2] * P[2], 0);
    double least = 2;
    auto radial = [](double, const double *p, const double *nu, void *u) -> int {
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        double &m = *static_cast<double *>(u);
        m = std::min(m, (p[0] * nu[0] + p[1] * nu[1] + p[2] * nu[2]) / r);
        return 1;
    };
    ASSERT_EQ(kx_IntegrateOverSurface(oct, radial, &least), 1);
    EXPECT_GT(least, 0.999);
}

TEST_F(IntegralProps, BoxSolidByTheCellCentreRule) {
    const double a = 1, b = 2, c = 3;
    kx_OBJ s =
        build(model, "R", "RuledSolid",
              {kx_DEFAULTOBJECT, sb->plane(0, 0, a, b, 0), sb->plane(0, 0, a, b, c)}, {4, 1, 4, 1, 4, 1, 0});
    ASSERT_NE(s, nullptr);
    const s_IntegralProps p = props(s);
    const double V = a * b * c, n2 = 8 * 8; // 4 divisions are raised to 8 cells
    EXPECT_NEAR(std::fabs(p.v[0]), V, 1e-9);
    const double sgn = p.v[0] > 0 ? 1 : -1;
    EXPECT_NEAR(p.v[10], a / 2, 1e-12);
    EXPECT_NEAR(p.v[12], c / 2, 1e-12);
    auto second = [&](double d) { return d * d / 3 - d * d / (12 * n2); };
    EXPECT_NEAR(sgn * p.v[4], V * (second(b) + second(c)), 1e-9);
    EXPECT_NEAR(sgn * p.v[9], V * a * b / 4, 1e-9);
    // The orientation flag turns the sign of every moment, not the centroid.
    int32_t was = 0;
    kx_GetObjectOrient(s, &was);
    kx_SetObjectOrient(s, !was);
    const s_IntegralProps r = props(s);
    EXPECT_EQ(r.v[0], -p.v[0]);
    EXPECT_EQ(r.v[4], -p.v[4]);
    EXPECT_NEAR(r.v[12], c / 2, 1e-12);
}

// Ruled from the unit square at z = 0 to the square of side 2 at z = 1:
// (u (1 + w), v (1 + w), w), volume 7/3. The solid is not affine, so the
// rule matters: each cell's volume is (1 + w)^2 at its middle w, and n
// cells along w give sum (1 + w_k)^2 / n, 7/3 - 1/(12 n^2); its centroid is
// sum w_k (1 + w_k)^2 / n and sum (1 + w_k)^3 / (2 n) over that volume.
// Divisions 3 x 1 are raised to 8 cells, 3 x 4 give 12.
TEST_F(IntegralProps, CurvedSolidByTheCellCentreRule) {
    for (const int sub : {1, 4}) {
        const int n = std::max(3 * sub, 8);
        SCOPED_TRACE(n);
        kx_OBJ s = build(model, ("FR" + std::to_string(sub)).c_str(), "RuledSolid",
                         {kx_DEFAULTOBJECT, sb->plane(0, 0, 1, 1, 0), sb->plane(0, 0, 2, 2, 1)},
                         {3, 1, 3, 1, 3, sub, 0});
        ASSERT_NE(s, nullptr);
        double V = 0, Mx = 0, Mz = 0;
        for (int k = 0; k < n; ++k) {
            const double w = (k + 0.5) / n, a = (1 + w) * (1 + w);
            V += a / n;
            Mx += a * (1 + w) / (2 * n);
            Mz += a * w / n;
        }
        ASSERT_NEAR(V, 7.0 / 3 - 1.0 / (12.0 * n * n), 1e-12);
        const s_IntegralProps p = props(s);
        EXPECT_NEAR(p.v[0], V, 1e-12);
        EXPECT_NEAR(p.v[10], Mx / V, 1e-12);
        EXPECT_NEAR(p.v[11], Mx / V, 1e-12);
        EXPECT_NEAR(p.v[12], Mz / V, 1e-12);
    }
}

// A parallelepiped between two parallelograms with edges (2, 1, 1) (along
// u) and (0, 2, 1) (along v), the second 3 above the first (along w):
// volume (2, 1, 1) . ((0, 2, 1) x (0, 0, 3)) = +12, centroid the mean of its
// corners (1, 1.5, 2.5). No edge lies in a coordinate plane, so every
// component of the three edge vectors counts.
TEST_F(IntegralProps, SkewSolidByTheCellCentreRule) {
    kx_SetAllLayers(model, 1);
    for (const char *s :
         {"AbsPoint a 1 1 / 0 0 0 ;", "AbsPoint b 1 1 / 2 1 1 ;", "AbsPoint c 1 1 / 0 2 1 ;",
          "AbsPoint d 1 1 / 2 3 2 ;", "AbsPoint e 1 1 / 0 0 3 ;", "AbsPoint f 1 1 / 2 1 4 ;",
          "AbsPoint g 1 1 / 0 2 4 ;", "AbsPoint h 1 1 / 2 3 5 ;",
          "BSurf lo 1 1 4x1 4x1 0 / 1 1 2 { a b c d } ;", "BSurf hi 1 1 4x1 4x1 0 / 1 1 2 { e f g h } ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, s, nullptr), nullptr) << s;
    kx_OBJ s = build(model, "R", "RuledSolid",
                     {kx_DEFAULTOBJECT, kx_GetObjectFromName(model, "lo"), kx_GetObjectFromName(model, "hi")},
                     {4, 1, 4, 1, 4, 1, 0});
    ASSERT_NE(s, nullptr);
    const s_IntegralProps p = props(s);
    EXPECT_NEAR(p.v[0], 12, 1e-9);
    EXPECT_NEAR(p.v[10], 1, 1e-12);
    EXPECT_NEAR(p.v[11], 1.5, 1e-12);
    EXPECT_NEAR(p.v[12], 2.5, 1e-12);
}

// Stations x = 1, 2, 3 across the plane 0 <= y <= 2: three straight runs
// of length 2, measured by their chords at their midpoints.
TEST_F(IntegralProps, ContoursByTheirRuns) {
    kx_SetAllLayers(model, 1);
    for (const char *s : {"AbsPoint a 1 1 / 0 0 0 ;", "AbsPoint b 1 1 / 4 0 0 ;", "AbsPoint c 1 1 / 0 2 0 ;",
                          "AbsPoint d 1 1 / 4 2 0 ;", "BSurf pl 1 1 8x1 8x1 0 / 1 1 2 { a b c d } ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, s, nullptr), nullptr) << s;
    kx_OBJ st = kx_CreateObjectFromSyntax(model, "XContours st 1 1 / 1 3 0.0 1.0 { pl } ;", nullptr);
    ASSERT_NE(st, nullptr);
    const s_IntegralProps p = props(st);
    EXPECT_NEAR(p.v[0], 6, 1e-12);
    EXPECT_NEAR(p.v[10], 2, 1e-12);
    EXPECT_NEAR(p.v[11], 1, 1e-12);
    EXPECT_NEAR(p.v[12], 0, 1e-12);
    EXPECT_NEAR(p.v[9], 12, 1e-12); // sum of x y: 2 * (1 + 2 + 3) * 1
}

// The saddle z = y^2 - x^2 over [-1, 1]^2 (a biquadratic BSurf) cut at
// z = 0.5: one level of two lines, the branches y = +-sqrt(0.5 + x^2),
// |x| <= sqrt(0.5). Each is measured by its own chords; the gap between them
// is no part of the length. The oracle is the midpoint quadrature of the
// arc length and of (x^2 + z^2) ds; the chords of the cut fall short of the
// arc by a few parts in 10^4.
TEST_F(IntegralProps, CurvedContoursOfTwoLinesInALevel) {
    kx_SetAllLayers(model, 1);
    const double b[3] = {1, -1, 1}, c[3] = {-1, 0, 1}; // x^2 on [-1, 1] as a quadratic; its control x
    kxtest::Net net;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            net.push_back({c[i], c[j], b[j] - b[i]});
    kx_OBJ saddle = sb->bsurf(net, 3, 2, 2, 16);
    kx_OBJ cut = build(model, "ZC", "ZContours", {0.0, 0.5, saddle}, {1, 1}, {1});
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(kx_GetTableChainNumNodes(cut), 1);
    ASSERT_EQ(kx_GetObjectTableChainNode(cut, 0)->lines, 2);
    const int n = 20000;
    const double a = std::sqrt(0.5);
    double L = 0, Iyy = 0;
    for (int i = 0; i < n; ++i) {
        const double x = -a + 2 * a * (i + 0.5) / n;
        const double ds = std::sqrt(1 + x * x / (0.5 + x * x)) * 2 * a / n;
        L += 2 * ds;
        Iyy += 2 * ds * (0.25 + x * x);
    }
    const s_IntegralProps p = props(cut);
    EXPECT_NEAR(p.v[0] / L, 1, 5e-4);
    EXPECT_LT(p.v[0], L);
    EXPECT_NEAR(p.v[5] / Iyy, 1, 2e-3);
    EXPECT_NEAR(p.v[10], 0, 1e-12);
    EXPECT_NEAR(p.v[11], 0, 1e-12);
    EXPECT_NEAR(p.v[12], 0.5, 1e-12);
}

TEST(InterpTable, BilinearInsideAndLinearOutside) {
    kx::ScopedArray t;
    // An affine table over a 4 x 2 grid extended by a row and a column at
    // each end: node (i, j) at parameter ((i - 1) / 4, (j - 1) / 2).
    kx_Redim(t.get(), 3, 0, 6, 0, 4, 1, 3);
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double u = (i - 1) / 4.0, v = (j - 1) / 2.0;
            kx::A3(t.get(), i, j, 1) = 2 * u + 1;
            kx::A3(t.get(), i, j, 2) = 3 * v;
            kx::A3(t.get(), i, j, 3) = u * v;
        }
    for (double u : {0.0, 0.3, 0.55, 1.0, 1.2, -0.1})
        for (double v : {0.0, 0.25, 0.9, 1.0}) {
            double out[3];
            kx_InterpTableXYZ(1, 4, 2, t.get(), u, v, out);
            EXPECT_NEAR(out[0], 2 * u + 1, 1e-12);
            EXPECT_NEAR(out[1], 3 * v, 1e-12);
        }
    // A coordinate u^2 + v^2 tells the cells apart: outside the table the
    // edge cell's straight line goes on. Node values at u = -0.25, 0, ...,
    // 1.25 and v = -0.5, 0, ..., 1.5, interpolated by hand:
    //   u = 1.5 from the cell [1, 1.25]: 1 + 2 (1.5625 - 1) = 2.125;
    //   u = 0.3 in [0.25, 0.5]: 0.0625 + 0.2 (0.25 - 0.0625) = 0.1;
    //   u = -0.6 from [-0.25, 0]: 0.0625 + 1.4 (0.0625 - 0) = 0.15;
    //   v = 0.9 in [0.5, 1]: 0.25 + 0.8 (1 - 0.25) = 0.85;
    //   v = -0.75 from [-0.5, 0]: 0.25 + 0.5 (0.25 - 0) = 0.375;
    //   v = 1.8 from [1, 1.5]: 1 + 1.6 (2.25 - 1) = 3.
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 4; ++j) {
            const double u = (i - 1) / 4.0, v = (j - 1) / 2.0;
            kx::A3(t.get(), i, j, 3) = u * u + v * v;
        }
    const struct {
        double u, v, expected;
    } outside[] = {{1.5, 0.9, 2.125 + 0.85}, {0.3, -0.75, 0.1 + 0.375}, {-0.6, 1.8, 0.15 + 3.0}};
    for (const auto &c : outside) {
        double out[3];
        kx_InterpTableXYZ(1, 4, 2, t.get(), c.u, c.v, out);
        EXPECT_NEAR(out[2], c.expected, 1e-12) << c.u << " " << c.v;
    }
    // A plain table: node (i, j) at parameter (i / 4, j / 2), cells clamped
    // to 0..3 and 0..1. u^2 + v^2 at (0.3, 0.9): 0.1 + 0.85; at (1.2, 0.1)
    // from the cells [0.75, 1] and [0, 0.5]: 0.5625 + 1.8 (0.4375) + 0.2 (0.25)
    // = 1.4; at (-0.1, 1.3) from [0, 0.25] and [0.5, 1]: -0.4 (0.0625) +
    // 0.25 + 1.6 (0.75) = 1.425.
    kx::ScopedArray plain;
    kx_Redim(plain.get(), 3, 0, 4, 0, 2, 1, 3);
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 2; ++j) {
            const double u = i / 4.0, v = j / 2.0;
            kx::A3(plain.get(), i, j, 1) = u * u + v * v;
            kx::A3(plain.get(), i, j, 2) = u;
            kx::A3(plain.get(), i, j, 3) = v;
        }
    const struct {
        double u, v, expected;
    } inPlain[] = {{0.3, 0.9, 0.95}, {1.2, 0.1, 1.4}, {-0.1, 1.3, 1.425}, {1, 1, 2}};
    for (const auto &c : inPlain) {
        double out[3];
        kx_InterpTableXYZ(0, 4, 2, plain.get(), c.u, c.v, out);
        EXPECT_NEAR(out[0], c.expected, 1e-12) << c.u << " " << c.v;
        EXPECT_NEAR(out[1], c.u, 1e-12);
        EXPECT_NEAR(out[2], c.v, 1e-12);
    }
}

} // namespace

namespace {

// Closed-form moments of a flat rectangle P0 + s e1 + t e2, s in [0, a],
// t in [0, b], e1 and e2 orthonormal: props as the integrator lays them out.
std::vector<double> rectangleProps(const double P0[3], const double e1[3], const double e2[3], double a,
                                   double b) {
    const double A = a * b;
    double c[3], M[3][3];
    for (int i = 0; i < 3; ++i)
        c[i] = P0[i] + (a * e1[i] + b * e2[i]) / 2;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = A * (c[i] * c[j] + a * a / 12 * e1[i] * e1[j] + b * b / 12 * e2[i] * e2[j]);
    return {A,
            A * c[0],
            A * c[1],
            A * c[2],
            M[1][1] + M[2][2],
            M[2][2] + M[0][0],
            M[0][0] + M[1][1],
            M[1][2],
            M[2][0],
            M[0][1],
            c[0],
            c[1],
            c[2]};
}

} // namespace

// A tilted rectangle whose u direction is parameterised unevenly (a
// quadratic with its middle control row near the start) and whose
// divisions differ both ways: area, centroid and all six moments against
// the closed form. A rule that mixes up the u and v steps, or reads the
// products in another order, answers differently here.
TEST_F(IntegralProps, TiltedUnevenRectangle) {
    const double a = 3, b = 1.5, P0[3] = {1, -2, 0.5};
    const double e1[3] = {0.6, 0, 0.8};
    double e2[3] = {-0.48, 0.6, 0.36};
    const double n2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
    for (double &x : e2)
        x /= n2;
    std::vector<kxtest::Arg> args;
    int k = 0;
    for (double t : {0.0, b})
        for (double s : {0.0, 0.15 * a, a}) {
            const std::string nm = "R" + std::to_string(k++);
            args.emplace_back(point(model, nm.c_str(), P0[0] + s * e1[0] + t * e2[0], P0[1] + s * e1[1] + t * e2[1],
                                    P0[2] + s * e1[2] + t * e2[2]));
        }
    kx_OBJ r = build(model, "TILT", "BSurf", args, {40, 1, 6, 1, 0, 2, 1, 3}, {6});
    ASSERT_NE(r, nullptr);
    const s_IntegralProps p = props(r);
    const std::vector<double> want = rectangleProps(P0, e1, e2, a, b);
    double scale = 0;
    for (int i = 4; i < 10; ++i)
        scale = std::max(scale, std::fabs(want[i]));
    EXPECT_NEAR(p.v[0], want[0], 1e-9);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(p.v[i], want[i], 2e-3 * want[0]) << i;
    for (int i = 4; i < 10; ++i)
        EXPECT_NEAR(p.v[i], want[i], 2e-3 * scale) << i;
    for (int i = 10; i < 13; ++i)
        EXPECT_NEAR(p.v[i], want[i], 2e-3) << i;
}

// A quarter cylinder (rational, its parameter uneven in angle) tabulated
// with 10 divisions each way. Closed forms: area pi r h / 2, centroid
// (2r/pi, 2r/pi, h/2), IZZ = A r^2, IXX = IYY = pi r^3 h/4 + pi r h^3/6,
// products xy = r^3 h / 2, yz = zx = r^2 h^2 / 2. The integrator works on
// the 10-chord table, so it lies about 0.2 % under them; the tight
// reference is an independent evaluation of the same rule in numpy (table
// at i/10, 32 x 32 cells, central differences, corner-mean density).
TEST_F(IntegralProps, RationalCylinderQuarter) {
    const double r = 2, h = 5;
    kx_OBJ c = sb->cylinderQuarter(r, h, 10);
    const s_IntegralProps p = props(c);
    const double A = M_PI * r * h / 2;
    const double closed[10] = {A,
                               A * 2 * r / M_PI,
                               A * 2 * r / M_PI,
                               A * h / 2,
                               M_PI * r * r * r * h / 4 + M_PI * r * h * h * h / 6,
                               M_PI * r * r * r * h / 4 + M_PI * r * h * h * h / 6,
                               A * r * r,
                               r * r * h * h / 2,
                               r * r * h * h / 2,
                               r * r * r * h / 2};
    const double rule[10] = {15.672821856804164, 19.907990824031028, 19.907990824031327, 39.182054642010414,
                             161.77262960945862, 161.7726296094589,  62.39533448090932,  49.76997706007815,
                             49.76997706007824,  19.857044756340994};
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(p.v[i] / rule[i], 1, 1e-9) << i;
        EXPECT_NEAR(p.v[i] / closed[i], 1, 1e-2) << i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p.v[10 + i], rule[1 + i] / rule[0], 1e-9) << i;
}
