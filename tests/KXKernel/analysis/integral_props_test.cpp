// Integral properties against closed forms: a point, an arc measured with
// at least 32 chords, a flat square and a sphere octant integrated over
// their tables, a box solid by the cell-centre rule; the integrator stopped
// by its callback; bilinear table lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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
    const s_IntegralProps p = props(point(model, "P", 1, 2, 3));
    EXPECT_EQ(p.v[0], 1);
    EXPECT_EQ(p.v[10], 1);
    EXPECT_EQ(p.v[11], 2);
    EXPECT_EQ(p.v[12], 3);
    EXPECT_EQ(p.v[4], 13); // y^2 + z^2
    EXPECT_EQ(p.v[9], 2);  // x y
    // A half circle of radius 1 with 8 divisions is still measured with 32 chords.
    kx_OBJ arc = build(model, "ARC", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "A", 1, 0, 0), point(model, "B", 2, 1, 0),
                        point(model, "C", 3, 0, 0)},
                       {8, 1, 1});
    const s_IntegralProps a = props(arc);
    EXPECT_NEAR(a.v[0], 64 * std::sin(M_PI / 64), 1e-9);
    EXPECT_NEAR(a.v[10], 2, 1e-9);
    EXPECT_NEAR(a.v[11], 2 / M_PI, 2e-3);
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
}

} // namespace
