// Exact NURB forms of surfaces: a table over the surface types (exact
// types reproduce their own evaluator on a grid, the others answer not
// exact), the cache copy and the non-rational flag.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/nurb_forms.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;

using Form = kxtest::SurfaceForm;
using kxtest::formGrid;

class NurbFormsSurfaces : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    // Form and the type's own evaluator agree on a 21 x 21 grid.
    void expectMatches(kx_OBJ o, const NURBSurface &f, const char *what) {
        kx::ScopedArray u(kx_ARRAY_REAL), v(kx_ARRAY_REAL), a(kx_ARRAY_REAL), b(kx_ARRAY_REAL);
        kx_Redim(&u, 1, 0, 20);
        kx_Redim(&v, 1, 0, 20);
        for (int i = 0; i <= 20; ++i)
            kx::A1(&u, i) = kx::A1(&v, i) = i / 20.0;
        kx_Redim(&a, 3, 0, 20, 0, 20, 1, 3);
        kx_Redim(&b, 3, 0, 20, 0, 20, 1, 3);
        ASSERT_EQ(kx_EvalSurfaceByType(o, &u, &v, 0, &a), 1) << what;
        ASSERT_EQ(kx_NURBSurfEval(&f, &u, &v, 0, &b, nullptr, nullptr), 0) << what;
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j)
                for (int c = 1; c <= 3; ++c)
                    ASSERT_NEAR(kx::A3(&b, i, j, c), kx::A3(&a, i, j, c), 1e-12)
                        << what << " at " << i << ", " << j;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(NurbFormsSurfaces, EverySurfaceTypeIsExactOrSaysSo) {
    const kxtest::Net net = {{0, 0, 0},   {1, 0, 0.5}, {2, 0, 0},   {3, 0, 1},   {0, 1, 1}, {1, 1, 2},
                             {2, 1, 0.5}, {3, 1, 1},   {0, 2, 0.2}, {1, 2, 1.5}, {2, 2, 2}, {3, 2, 0}};
    std::vector<Arg> lt = {kx_DEFAULTOBJECT, 2.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0};
    for (double x : {0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0})
        lt.emplace_back(x);
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 4, 0, 0),
           c = kxtest::point(model, "C", 0, 3, 1), d = kxtest::point(model, "D", 4, 3, 1);
    kx_OBJ l1 = build(model, "L1", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});

    kx_OBJ l3 = build(model, "L3", "Line", {kx_DEFAULTOBJECT, a, c}, {8, 1});
    kx_OBJ kl = sb->knotList({0.0, 0.4, 1.0});
    // The curve's 20 divisions put its table nodes on the test grid: the
    // TranSurf evaluator reads its curves through their tables.
    kx_OBJ nc = build(model, "NC", "NURBCurve", {kx_DEFAULTOBJECT, kl, a, 1.0, b, 2.0, c, 0.5, d, 1.0},
                      {20, 1, 2}, {4});
    kx_OBJ arc = build(model, "AR", "Arc", {kx_DEFAULTOBJECT, a, c, d}, {8, 1, 1});
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    kx_OBJ lr = build(model, "LR", "Line", {rl, a, b}, {8, 1});
    kx_OBJ bs = sb->bsurf(net, 4, 3, 2);
    kx_OBJ zplane = build(model, "ZP", "ZPlane", {0.5});
    kx_OBJ frame = build(model, "FR", "Frame3", {b, d, c});
    kx_OBJ e = kxtest::point(model, "E", 1, 1, 2), g = kxtest::point(model, "G", 2, 3, 0),
           h = kxtest::point(model, "H", 1, 2, 3);
    kx_OBJ c1 = build(model, "C1", "BCurve", {kx_DEFAULTOBJECT, a, e, b, d}, {20, 1, 3}, {4});
    kx_OBJ c2 = build(model, "C2", "BCurve", {kx_DEFAULTOBJECT, c, g, h, d}, {20, 1, 3}, {4});
    kx_OBJ c3 = build(model, "C3", "BCurve", {kx_DEFAULTOBJECT, b, h, e, a}, {20, 1, 3}, {4});
    struct Case {
        const char *what;
        kx_OBJ o;
        int exact;
    };
    const std::vector<Case> cases = {
        {"BSurf bicubic by quadratic", sb->bsurf(net, 4, 3, 2), 1},
        {"BSurf bilinear", sb->plane(-2, -2, 4, 4, 1.0), 1},
        {"NURBSurf sphere octant", sb->sphereOctant(1.5), 1},
        {"NURBSurf cylinder quarter", sb->cylinderQuarter(2.0, 3.0), 1},
        {"NURBSurf knot list",
         sb->nurbsurf(net, {1, 2, 1, 0.5, 1, 1, 3, 1, 1, 0.7, 1, 1}, 4, 2, 1, sb->knotList({0.0, 0.3, 1.0}),
                      sb->knotList({0.0, 0.6, 1.0})),
         1},
        {"LtNURBSurf", build(model, "LT", "LtNURBSurf", lt, {4, 1, 4, 1, 0, 1, 1, 2}, {4, 4, 4}), 1},
        {"TranSurf of two lines", build(model, "TS", "TranSurf", {l1, l3}, {8, 1, 8, 1, 0}), 1},
        {"TranSurf of a rational curve and a line", build(model, "TR", "TranSurf", {nc, l3}, {8, 1, 8, 1, 0}),
         1},
        {"TranSurf of an arc", build(model, "TA", "TranSurf", {arc, l3}, {8, 1, 8, 1, 0}), 0},
        {"RuledSurf of two lines",
         build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, l1, l3}, {8, 1, 8, 1, 0}), 1},
        {"RuledSurf of a rational curve and a line",
         build(model, "RR", "RuledSurf", {kx_DEFAULTOBJECT, nc, l3}, {20, 1, 8, 1, 0}), 0},
        {"BLoftSurf of three cubics",
         build(model, "BL", "BLoftSurf", {kx_DEFAULTOBJECT, c1, c2, c3}, {20, 1, 8, 1, 0, 2}, {3}), 1},
        {"RelSurf of four points", build(model, "RE", "RelSurf", {bs, a, b, c, d}, {8, 1, 8, 1, 0}, {4}), 1},
        {"OffsetSurf at 0", build(model, "OF", "OffsetSurf", {bs, 0.0}, {8, 1, 8, 1, 0}, {1}), 1},
        {"OffsetSurf of a curved surface", build(model, "OC", "OffsetSurf", {bs, 0.3}, {8, 1, 8, 1, 0}, {1}),
         0},
        {"ProjSurf onto a plane", build(model, "PS", "ProjSurf", {bs, zplane}, {8, 1, 8, 1, 0}), 1},
        {"MirrSurf in a plane",
         build(model, "MS", "MirrSurf", {sb->sphereOctant(1.5), zplane}, {8, 1, 8, 1, 0}), 1},
        {"RotatSurf about a line", build(model, "RT", "RotatSurf", {bs, l3, 75.0}, {8, 1, 8, 1, 0}), 1},
        {"CopySurf",
         build(model, "CS", "CopySurf", {bs, kx_DEFAULTOBJECT, frame, 2.0, 1.0, 0.5}, {8, 1, 8, 1, 0}), 1},
        {"TranSurf of a relabelled line", build(model, "TL", "TranSurf", {lr, l3}, {8, 1, 8, 1, 0}), 0},
    };
    for (const Case &cs : cases) {
        ASSERT_NE(cs.o, nullptr) << cs.what;
        Form f;
        ASSERT_EQ(kx_IsSurfNURBExact(cs.o, -1.0, &f.s), cs.exact) << cs.what;
        if (!cs.exact) continue;
        ASSERT_EQ(kx_ForceValidTable(cs.o), 1) << cs.what;
        expectMatches(cs.o, f.s, cs.what);
        // After evaluation the cache answers, and gives the same form.
        Form g;
        ASSERT_EQ(kx_IsSurfNURBExact(cs.o, 1e-3, &g.s), 1) << cs.what;
        expectMatches(cs.o, g.s, cs.what);
    }
    // Not surfaces: not exact.
    Form f;
    EXPECT_EQ(kx_IsSurfNURBExact(l1, -1.0, &f.s), 0);
    EXPECT_EQ(kx_IsSurfNURBExact(a, 1.0, &f.s), 0);
}

// A NURBSurf whose knot lists are both the default (uniform) says so in its
// exact form, as a NURBCurve's does: a uniform fit of it reuses that form.
TEST_F(NurbFormsSurfaces, DefaultKnotListsMakeAUniformForm) {
    const kxtest::Net net = {{0, 0, 0}, {1, 0, 0.2}, {2, 0, 0}, {3, 0, 0.1}, {0, 1, 0},   {1, 1, 1},
                             {2, 1, 0.3}, {3, 1, 0}, {0, 2, 0.2}, {1, 2, 0}, {2, 2, 0.4}, {3, 2, 0}};
    const std::vector<double> w = {1, 2, 1, 0.5, 1, 1, 3, 1, 1, 0.7, 1, 1};
    struct Case {
        const char *what;
        kx_OBJ uk, vk;
        int uniform;
    } cases[] = {
        {"both default", nullptr, nullptr, 1},
        {"u uneven", sb->knotList({0.0, 0.3, 1.0}), nullptr, 0},
        {"v uneven", nullptr, sb->knotList({0.0, 0.6, 1.0}), 0},
    };
    for (const Case &c : cases) {
        kx_OBJ s = sb->nurbsurf(net, w, 4, 2, 1, c.uk, c.vk);
        Form f;
        ASSERT_EQ(kx_IsSurfNURBExact(s, -1.0, &f.s), 1) << c.what;
        EXPECT_EQ(f.s.unif_knots, c.uniform) << c.what;
        expectMatches(s, f.s, c.what);
    }
}

TEST_F(NurbFormsSurfaces, EqualWeightsAreNonRational) {
    const kxtest::Net net = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    struct Case {
        double w;
        int nonRational;
    };
    for (const Case c : {Case{2.0, 1}, Case{2.0 + 2e-12, 0}}) {
        kx_OBJ s = sb->nurbsurf(net, {2.0, 2.0, c.w, 2.0}, 2, 1, 1);
        Form f;
        ASSERT_EQ(kx_IsSurfNURBExact(s, -1.0, &f.s), 1);
        EXPECT_EQ(f.s.unif_wts, c.nonRational) << c.w;
        expectMatches(s, f.s, "weights");
    }
}

// A curve's exact form at t.
std::array<double, 3> curveAt(kx_OBJ c, double t) {
    NURBCurve f;
    kx_InitializeNURBCurve(&f);
    EXPECT_EQ(kx_IsCurveNURBExact(c, -1.0, &f), 1);
    kx::ScopedArray p(kx_ARRAY_REAL), r(kx_ARRAY_REAL);
    kx_Redim(&p, 1, 0, 0);
    kx::A1(&p, 0) = t;
    kx_Redim(&r, 3, 0, 0, 0, 1, 1, 3);
    EXPECT_EQ(kx_NURBCurveEval(&f, &p, 0, &r, nullptr), 0);
    kx_DeallocateNURBCurve(&f);
    return {kx::A3(&r, 0, 0, 1), kx::A3(&r, 0, 0, 2), kx::A3(&r, 0, 0, 3)};
}

TEST_F(NurbFormsSurfaces, SurfacesBuiltOnCurvesAndSurfaces) {
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 1, 2, 0),
           c = kxtest::point(model, "C", 3, 1, 1), d = kxtest::point(model, "D", 4, 3, 0),
           e = kxtest::point(model, "E", 0, 0, 5), f = kxtest::point(model, "F", 4, 0, 5);
    kx_OBJ cubic = build(model, "CU", "BCurve", {kx_DEFAULTOBJECT, a, b, c, d}, {8, 1, 3}, {4});
    kx_OBJ line = build(model, "LN", "Line", {kx_DEFAULTOBJECT, e, f}, {8, 1});
    // A ruled surface between a cubic and a line: the line is re-expressed
    // on the cubic's knots, v order 2, and the form is the straight blend.
    kx_OBJ ruled = build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, cubic, line}, {8, 1, 8, 1, 0});
    Form r;
    ASSERT_EQ(kx_IsSurfNURBExact(ruled, -1.0, &r.s), 1);
    EXPECT_EQ(r.s.vOrder, 2);
    EXPECT_EQ(r.s.nvu, 4);
    const std::vector<double> g = formGrid(r.s, 8);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const double u = i / 8.0, v = j / 8.0;
            const auto p = curveAt(cubic, u), q = curveAt(line, u);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(g[size_t(3 * (9 * i + j) + k)], (1 - v) * p[size_t(k)] + v * q[size_t(k)], 1e-12);
        }
    // With a rational curve and a two-point line there is no common form.
    kx_OBJ kl = sb->knotList({0.0, 1.0});
    kx_OBJ rational = build(model, "NC", "NURBCurve", {kx_DEFAULTOBJECT, kl, a, 1.0, b, 2.0, c, 0.5, d, 1.0},
                            {8, 1, 3}, {4});
    kx_OBJ rr = build(model, "RR", "RuledSurf", {kx_DEFAULTOBJECT, rational, line}, {8, 1, 8, 1, 0});
    Form x;
    EXPECT_EQ(kx_IsSurfNURBExact(rr, -1.0, &x.s), 0);

    // A loft of three cubics with v-type 3: v order 3, through the first
    // and last curve; with reversal off the flags are reset to 0.
    kx_OBJ p2 = kxtest::point(model, "MP", 0, 0, 2), q2 = kxtest::point(model, "MQ", 4, 4, 2);
    kx_OBJ mid = build(model, "MI", "BCurve", {kx_DEFAULTOBJECT, p2, b, c, q2}, {8, 1, 3}, {4});
    kx_OBJ top = build(model, "TO", "BCurve", {kx_DEFAULTOBJECT, e, b, c, f}, {8, 1, 3}, {4});
    kx_OBJ loft =
        build(model, "BL", "BLoftSurf", {kx_DEFAULTOBJECT, cubic, mid, top}, {8, 1, 8, 1, 0, 3}, {3});
    ASSERT_NE(loft, nullptr);
    const int was = kx_GetMCReversal();
    kx_SetMCReversal(0);
    SDAI *flags = kx_GetSurfMCReversals(loft);
    ASSERT_NE(flags, nullptr);
    kx_AppendToSDAI(flags, 1);
    Form l;
    ASSERT_EQ(kx_IsSurfNURBExact(loft, -1.0, &l.s), 1);
    kx_SetMCReversal(was);
    EXPECT_EQ(l.s.vOrder, 3);
    EXPECT_EQ(l.s.nvv, 3);
    ASSERT_EQ(flags->count, 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(flags->data[k], 0);
    const std::vector<double> lg = formGrid(l.s, 4);
    for (int i = 0; i <= 4; ++i) {
        const auto p0 = curveAt(cubic, i / 4.0), p1 = curveAt(top, i / 4.0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lg[size_t(3 * (5 * i) + k)], p0[size_t(k)], 1e-12);
            EXPECT_NEAR(lg[size_t(3 * (5 * i + 4) + k)], p1[size_t(k)], 1e-12);
        }
    }

    // A relative surface of one point: the base moved as a whole.
    kx_OBJ plane = sb->plane(0, 0, 2, 3, 1.0);
    kx_OBJ moved = kxtest::point(model, "MV", 1, 2, 4);
    kx_OBJ rel = build(model, "RE", "RelSurf", {plane, moved}, {8, 1, 8, 1, 0}, {1});
    Form base, rf;
    ASSERT_EQ(kx_IsSurfNURBExact(plane, -1.0, &base.s), 1);
    ASSERT_EQ(kx_IsSurfNURBExact(rel, -1.0, &rf.s), 1);
    const std::vector<double> bg = formGrid(base.s, 4), rg = formGrid(rf.s, 4);
    const double shift[3] = {1, 2, 3}; // the point less the corner (0, 0, 1)
    for (size_t k = 0; k < bg.size(); ++k)
        EXPECT_NEAR(rg[k], bg[k] + shift[k % 3], 1e-12);

    // Offset surfaces: 0 is the base; a plane moves along its normal when a
    // tolerance allows the planarity test, and never at tolerance -1.
    struct Offset {
        double d;
        double tol;
        int exact;
    } offsets[] = {{0.0, -1.0, 1}, {0.5, 1e-9, 1}, {0.5, -1.0, 0}};
    int named = 0;
    for (const Offset &o : offsets) {
        const std::string name = "OF" + std::to_string(named++);
        kx_OBJ off = build(model, name.c_str(), "OffsetSurf", {plane, o.d}, {8, 1, 8, 1, 0}, {1});
        ASSERT_NE(off, nullptr);
        Form of;
        ASSERT_EQ(kx_IsSurfNURBExact(off, o.tol, &of.s), o.exact) << o.d;
        if (!o.exact) continue;
        const std::vector<double> og = formGrid(of.s, 4);
        for (size_t k = 0; k < og.size(); ++k)
            EXPECT_NEAR(std::fabs(og[k] - bg[k]), k % 3 == 2 ? o.d : 0.0, 1e-12);
    }
    // Different offsets at the corners: not exact.
    kx_OBJ uneven = build(model, "UO", "OffsetSurf", {plane, 0.5, 0.5, 0.5, 0.25}, {8, 1, 8, 1, 0}, {4});
    Form uf;
    EXPECT_EQ(kx_IsSurfNURBExact(uneven, 1e-9, &uf.s), 0);

    // A copy from the world frame to a frame moved by (5, 0, 0).
    kx_OBJ o1 = kxtest::point(model, "O1", 5, 0, 0), o2 = kxtest::point(model, "O2", 6, 0, 0),
           o3 = kxtest::point(model, "O3", 5, 1, 0);
    kx_OBJ frame = build(model, "FR", "Frame3", {o1, o2, o3});
    kx_OBJ copy =
        build(model, "CS", "CopySurf", {plane, kx_DEFAULTOBJECT, frame, 1.0, 1.0, 1.0}, {8, 1, 8, 1, 0});
    ASSERT_NE(copy, nullptr);
    Form cf;
    ASSERT_EQ(kx_IsSurfNURBExact(copy, -1.0, &cf.s), 1);
    const std::vector<double> cg = formGrid(cf.s, 4);
    for (size_t k = 0; k < cg.size(); ++k)
        EXPECT_NEAR(cg[k], bg[k] + (k % 3 == 0 ? 5.0 : 0.0), 1e-12);
}

TEST_F(NurbFormsSurfaces, FlatnessOfTables) {
    kx_OBJ plane = sb->plane(0, 0, 2, 3, 1.0);
    kx_OBJ flipped = sb->plane(0, 0, 2, 3, 1.0);
    kx_SetObjectOrient(flipped, 1);
    int32_t orient = 0;
    ASSERT_EQ(kx_GetObjectOrient(flipped, &orient), 1);
    ASSERT_EQ(orient, 1);
    kx_OBJ sphere = sb->sphereOctant(1.0);
    // A flat but skew quadrilateral: planar, no parallelogram.
    kx_OBJ kite = sb->bsurf({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {3, 4, 0}}, 2, 1, 1, 8);
    for (kx_OBJ s : {plane, flipped, sphere, kite})
        ASSERT_EQ(kx_ForceValidTable(s), 1);
    struct Case {
        const char *what;
        kx_OBJ s;
        double tol;
        int planar, parallelogram;
        double nz; // the normal's z when planar
    } cases[] = {{"plane", plane, 1e-9, 1, 1, 1.0},
                 {"reversed plane", flipped, 1e-9, 1, 1, -1.0},
                 {"negative tol", plane, -1.0, 0, 1, 0},
                 {"sphere", sphere, 1e-3, 0, 0, 0},
                 {"skew quad", kite, 1e-9, 1, 0, 1.0},
                 {"skew quad at tol 0", kite, 0.0, 1, 0, 1.0}};
    for (const Case &c : cases) {
        double p[3] = {9, 9, 9}, n[3] = {9, 9, 9}, fr[4][3];
        ASSERT_EQ(kx_IsSurfPlanar(c.s, c.tol, p, n), c.planar) << c.what;
        if (c.planar) {
            EXPECT_NEAR(n[2], c.nz, 1e-12) << c.what;
            for (int k = 0; k < 3; ++k) // the table node (0, 0)
                EXPECT_NEAR(p[k], k == 2 ? (c.s == kite ? 0.0 : 1.0) : 0.0, 1e-12) << c.what;
        }
        ASSERT_EQ(kx_IsSurfParallelogram(c.s, c.tol, fr), c.parallelogram) << c.what;
        if (c.parallelogram) {
            const double want[4][3] = {{0, 0, 1}, {2, 0, 0}, {0, 3, 0}, {0, 0, c.s == flipped ? -1.0 : 1.0}};
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(fr[r][k], want[r][k], 1e-12) << c.what << " row " << r;
        }
    }
    // A TranSurf of two plain lines is a parallelogram by construction,
    // even at tol 0 where rounding in its table would decide against it;
    // with a relabelled line its nodes are no longer spaced evenly.
    kx_OBJ o = kxtest::point(model, "O", 1, 2, 0.5), ox = kxtest::point(model, "OX", 4, 1, 2),
           oy = kxtest::point(model, "OY", 0, 5, 3);
    kx_OBJ lu = build(model, "LU", "Line", {kx_DEFAULTOBJECT, o, ox}, {7, 1});
    kx_OBJ lv = build(model, "LV", "Line", {kx_DEFAULTOBJECT, o, oy}, {9, 1});
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    kx_OBJ lr = build(model, "LR", "Line", {rl, o, oy}, {9, 1});
    kx_OBJ ts = build(model, "TS", "TranSurf", {lu, lv}, {7, 1, 9, 1, 0});
    kx_OBJ tr = build(model, "TR", "TranSurf", {lu, lr}, {7, 1, 9, 1, 0});
    double fr[4][3];
    EXPECT_EQ(kx_IsSurfParallelogram(ts, 0.0, fr), 1);
    EXPECT_EQ(fr[1][0], 3.0);
    EXPECT_EQ(kx_IsSurfParallelogram(tr, 1e-9, fr), 0);
    // The exact form of an offset of a planar surface follows the surface's
    // normal as its evaluator does, reversed surface or not.
    int named = 0;
    for (kx_OBJ base : {plane, flipped}) {
        const std::string name = "FO" + std::to_string(named++);
        kx_OBJ off = build(model, name.c_str(), "OffsetSurf", {base, 0.5}, {8, 1, 8, 1, 0}, {1});
        ASSERT_NE(off, nullptr);
        Form of;
        ASSERT_EQ(kx_IsSurfNURBExact(off, 1e-9, &of.s), 1) << name;
        expectMatches(off, of.s, name.c_str());
    }
}

} // namespace

// A master picked from an object list stands for the curve it picks, with
// the reversal switch on (the picked curve runs against the other master
// and is turned) or off, for a ruled surface and a loft.
TEST_F(NurbFormsSurfaces, MastersPickedFromAListAreTheCurvesTheyPick) {
    const int was = kx_GetMCReversal();
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 1, 2, 0),
           c = kxtest::point(model, "C", 3, 1, 1), d = kxtest::point(model, "D", 4, 3, 0),
           e = kxtest::point(model, "E", 0, 0, 5), f = kxtest::point(model, "F", 4, 0, 5),
           g = kxtest::point(model, "G", 0, 1, 9), h = kxtest::point(model, "H", 4, 1, 9);
    kx_OBJ cubic = build(model, "CU", "BCurve", {kx_DEFAULTOBJECT, a, b, c, d}, {8, 1, 3}, {4});
    kx_OBJ other = build(model, "OT", "Line", {kx_DEFAULTOBJECT, g, h}, {8, 1});
    kx_OBJ back = build(model, "BK", "Line", {kx_DEFAULTOBJECT, f, e}, {8, 1}); // runs from x = 4 to 0
    kx_OBJ list = build(model, "OL", "ObjectList", {other, back}, {}, {2});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 2.0});
    ASSERT_NE(pick, nullptr);
    kx_OBJ p2 = kxtest::point(model, "MP", 0, 0, 2), q2 = kxtest::point(model, "MQ", 4, 4, 2);
    kx_OBJ mid = build(model, "MI", "BCurve", {kx_DEFAULTOBJECT, p2, b, c, q2}, {8, 1, 3}, {4});
    int named = 0;
    kx_OBJ firstRuled = nullptr;
    for (const int reversal : {1, 0}) {
        kx_SetMCReversal(reversal);
        const std::string n = std::to_string(named++);
        kx_OBJ ruled =
            build(model, ("RS" + n).c_str(), "RuledSurf", {kx_DEFAULTOBJECT, cubic, pick}, {8, 1, 8, 1, 0});
        kx_OBJ loft = build(model, ("BL" + n).c_str(), "BLoftSurf", {kx_DEFAULTOBJECT, cubic, mid, pick},
                            {8, 1, 8, 1, 0, 2}, {3});
        if (!firstRuled) firstRuled = ruled;
        for (kx_OBJ s : {ruled, loft}) {
            ASSERT_NE(s, nullptr);
            Form before;
            ASSERT_EQ(kx_IsSurfNURBExact(s, -1.0, &before.s), 1) << reversal;
            ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
            expectMatches(s, before.s, reversal ? "reversal on" : "reversal off");
            // The far edge is the picked line, turned only with reversal on.
            const std::vector<double> grid = formGrid(before.s, 4);
            const double x0 = grid[size_t(3 * 4)];
            EXPECT_NEAR(x0, reversal ? 0.0 : 4.0, 1e-12) << reversal;
        }
    }
    // A translation surface along a picked line.
    kx_OBJ tran = build(model, "TS", "TranSurf", {cubic, pick}, {8, 1, 8, 1, 0});
    Form t;
    ASSERT_EQ(kx_IsSurfNURBExact(tran, -1.0, &t.s), 1);
    ASSERT_EQ(kx_ForceValidTable(tran), 1) << kx_GetObjectError(tran);
    expectMatches(tran, t.s, "TranSurf");
    // The pick turned to the other line: the cached form follows it.
    kx_OBJ ruled = firstRuled;
    ASSERT_NE(ruled, nullptr);
    ASSERT_EQ(kx_ForceValidTable(ruled), 1);
    ASSERT_EQ(kx_SetObjectReal(pick, 0, 1.0), 0);
    kx_InvalidateObjectAndDependencies(pick);
    ASSERT_EQ(kx_ForceValidTable(ruled), 1) << kx_GetObjectError(ruled);
    Form turned;
    ASSERT_EQ(kx_IsSurfNURBExact(ruled, -1.0, &turned.s), 1);
    expectMatches(ruled, turned.s, "after the pick changed");
    EXPECT_NEAR(formGrid(turned.s, 4)[size_t(3 * 4 + 2)], 9.0, 1e-12); // the line at z = 9
    kx_SetMCReversal(was);
}

// Lofted rational curves are compatible when their knots agree within 1e-6
// and their weights are proportional to the reference's; the loft then
// carries the reference's weights and still reproduces every curve.
TEST_F(NurbFormsSurfaces, LoftedRationalCurvesMustShareKnotsAndWeightShape) {
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 1, 2, 0),
           c = kxtest::point(model, "C", 3, 1, 1), d = kxtest::point(model, "D", 4, 3, 0);
    kx_OBJ e = kxtest::point(model, "E", 0, 0, 4), f = kxtest::point(model, "F", 1, 3, 4),
           g = kxtest::point(model, "G", 3, 2, 5), h = kxtest::point(model, "H", 4, 4, 4);
    kx_OBJ base = build(model, "NB", "NURBCurve",
                        {kx_DEFAULTOBJECT, sb->knotList({0.0, 0.4, 1.0}), a, 1.0, b, 2.0, c, 0.5, d, 1.0},
                        {20, 1, 2}, {4});
    struct Case {
        const char *what;
        double knot;
        double w[4];
        int exact;
        double near; // the top edge within this of the curve
    } cases[] = {
        {"same knots, weights times 3", 0.4, {3.0, 6.0, 1.5, 3.0}, 1, 1e-12},
        // Taken on the reference's knots: off by about the knot's move.
        {"knot moved by 1e-7", 0.4 + 1e-7, {1.0, 2.0, 0.5, 1.0}, 1, 1e-6},
        {"knot moved by 1e-3", 0.401, {1.0, 2.0, 0.5, 1.0}, 0, 0},
        {"weights not proportional", 0.4, {1.0, 2.0, 1.0, 1.0}, 0, 0},
    };
    int named = 0;
    for (const Case &cs : cases) {
        const std::string n = std::to_string(named++);
        kx_OBJ top = build(model, ("N" + n).c_str(), "NURBCurve",
                           {kx_DEFAULTOBJECT, sb->knotList({0.0, cs.knot, 1.0}), e, cs.w[0], f, cs.w[1], g,
                            cs.w[2], h, cs.w[3]},
                           {20, 1, 2}, {4});
        kx_OBJ loft = build(model, ("BL" + n).c_str(), "BLoftSurf", {kx_DEFAULTOBJECT, base, top},
                            {20, 1, 20, 1, 0, 1}, {2});
        ASSERT_NE(loft, nullptr) << cs.what;
        Form form;
        ASSERT_EQ(kx_IsSurfNURBExact(loft, -1.0, &form.s), cs.exact) << cs.what;
        if (!cs.exact) continue;
        EXPECT_EQ(form.s.unif_wts, 0) << cs.what;
        for (int j = 1; j <= 2; ++j)
            EXPECT_DOUBLE_EQ(kx::A3(&form.s.ctrlNet, 2, j, 0), 2.0) << cs.what;
        // Its two edges are the curves themselves.
        const std::vector<double> grid = formGrid(form.s, 4);
        for (int i = 0; i <= 4; ++i) {
            const auto p = curveAt(base, i / 4.0), q = curveAt(top, i / 4.0);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(grid[size_t(3 * (5 * i) + k)], p[size_t(k)], 1e-12) << cs.what;
                EXPECT_NEAR(grid[size_t(3 * (5 * i + 4) + k)], q[size_t(k)], cs.near) << cs.what;
            }
        }
    }
}

// A RelSurf on a rational base (the sphere octant): with four corners
// moved differently the Greville blend of the control points is not its
// definition, so it has no exact form and evaluates as the base plus the
// bilinear blend of the corner displacements; moved as a whole by one point
// it stays exact. Both against the base evaluated here and the blend
// computed here, between the table nodes too.
TEST_F(NurbFormsSurfaces, RelSurfOnARationalBaseIsItsDefinition) {
    // Direct evaluation, so that points between the table nodes are the
    // surface's own, not the table's interpolation.
    kx_SetUseEvalTable(model, 0);
    kx_OBJ base = sb->sphereOctant(1.5);
    const std::vector<double> corners = {0.0, 1.0};
    const std::vector<double> cg = kxtest::surfaceGrid(base, corners, corners);
    ASSERT_EQ(cg.size(), 12u);
    auto corner = [&](int i, int j, int c) { return cg[size_t(3 * (2 * i + j) + c)]; };
    // Displacements at (0, 0), (1, 0), (1, 1), (0, 1).
    const double D[4][3] = {{0.3, -0.2, 0.1}, {-0.1, 0.4, 0.25}, {0.2, 0.1, -0.3}, {0.0, 0.0, 0.0}};
    const int ci[4] = {0, 1, 1, 0}, cj[4] = {0, 0, 1, 1};
    std::vector<Arg> args = {base};
    for (int k = 0; k < 4; ++k)
        args.emplace_back(kxtest::point(model, ("RC" + std::to_string(k)).c_str(),
                                        corner(ci[k], cj[k], 0) + D[k][0], corner(ci[k], cj[k], 1) + D[k][1],
                                        corner(ci[k], cj[k], 2) + D[k][2]));
    kx_OBJ rel = build(model, "RR", "RelSurf", args, {8, 1, 8, 1, 0}, {4});
    ASSERT_NE(rel, nullptr);
    Form f;
    EXPECT_EQ(kx_IsSurfNURBExact(rel, -1.0, &f.s), 0);
    std::vector<double> us;
    for (int i = 0; i <= 12; ++i)
        us.push_back(i / 12.0 + (i % 4 == 1 ? 0.013 : 0.0));
    const std::vector<double> bg = kxtest::surfaceGrid(base, us, us), rg = kxtest::surfaceGrid(rel, us, us);
    ASSERT_EQ(rg.size(), bg.size());
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < us.size(); ++j) {
            const double u = us[i], v = us[j];
            for (int c = 0; c < 3; ++c) {
                const double blend =
                    (1 - u) * ((1 - v) * D[0][c] + v * D[3][c]) + u * ((1 - v) * D[1][c] + v * D[2][c]);
                const size_t at = 3 * (i * us.size() + j) + size_t(c);
                EXPECT_NEAR(rg[at], bg[at] + blend, 1e-12) << u << ", " << v << " coordinate " << c;
            }
        }
    // One point: a translation, exact on the rational base too.
    kx_OBJ one = build(model, "R1", "RelSurf",
                       {base, kxtest::point(model, "RP", corner(0, 0, 0) + 0.5, corner(0, 0, 1) - 0.25,
                                            corner(0, 0, 2) + 2.0)},
                       {8, 1, 8, 1, 0}, {1});
    Form g;
    ASSERT_EQ(kx_IsSurfNURBExact(one, -1.0, &g.s), 1);
    const std::vector<double> og = kxtest::surfaceGrid(one, us, us);
    const double shift[3] = {0.5, -0.25, 2.0};
    ASSERT_EQ(og.size(), bg.size());
    for (size_t k = 0; k < og.size(); ++k)
        EXPECT_NEAR(og[k], bg[k] + shift[k % 3], 1e-12);
}

// A RelSurf whose base carries weights all equal (2.5, not 1) and a knot
// list on 2..5 (normalised, its interior knot far from the middle), its
// net tilted, in metres and in millimetres: the base's form with the blend
// carried by the control points at their Greville abscissae is exact, and
// equals the base plus the bilinear blend between the table nodes. Blending
// at evenly spaced abscissae, or counting equal weights as rational, fails.
TEST_F(NurbFormsSurfaces, RelSurfOnEqualWeightsAndUnevenKnotsIsExact) {
    for (double scale : {1.0, 1000.0}) {
        SCOPED_TRACE(scale);
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        kx_SetUseEvalTable(model, 0);
        kxtest::SurfaceBuilder b(model);
        kxtest::Net net;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 5; ++i)
                net.push_back({scale * (1.1 + i * 0.7 + 0.2 * j), scale * (-0.4 + j * 0.9 + 0.1 * i * i),
                               scale * (0.3 * std::sin(i + j) + 0.2 * i - 0.1 * j)});
        kx_OBJ base = b.nurbsurf(net, std::vector<double>(15, 2.5), 5, 3, 2, b.knotList({2, 2.3, 5}));
        ASSERT_NE(base, nullptr);
        const std::vector<double> ends = {0.0, 1.0};
        const std::vector<double> cg = kxtest::surfaceGrid(base, ends, ends);
        ASSERT_EQ(cg.size(), 12u);
        const double D[4][3] = {{0.3, -0.2, 0.1}, {-0.1, 0.4, 0.25}, {0.2, 0.1, -0.3}, {0.05, 0.0, 0.02}};
        const int ci[4] = {0, 1, 1, 0}, cj[4] = {0, 0, 1, 1};
        std::vector<Arg> args = {base};
        for (int k = 0; k < 4; ++k) {
            auto at = [&](int c) { return cg[size_t(3 * (2 * ci[k] + cj[k]) + c)] + scale * D[k][c]; };
            args.emplace_back(kxtest::point(model, b.name("RC").c_str(), at(0), at(1), at(2)));
        }
        kx_OBJ rel = build(model, "RU", "RelSurf", args, {8, 1, 8, 1, 0}, {4});
        ASSERT_NE(rel, nullptr);
        Form f;
        ASSERT_EQ(kx_IsSurfNURBExact(rel, -1.0, &f.s), 1);
        std::vector<double> us;
        for (int i = 0; i <= 12; ++i)
            us.push_back(i / 12.0 + (i % 4 == 1 ? 0.013 : 0.0));
        const std::vector<double> bg = kxtest::surfaceGrid(base, us, us),
                                  rg = kxtest::surfaceGrid(rel, us, us);
        ASSERT_EQ(rg.size(), bg.size());
        for (size_t i = 0; i < us.size(); ++i)
            for (size_t j = 0; j < us.size(); ++j)
                for (int c = 0; c < 3; ++c) {
                    const double u = us[i], v = us[j];
                    const double blend =
                        (1 - u) * ((1 - v) * D[0][c] + v * D[3][c]) + u * ((1 - v) * D[1][c] + v * D[2][c]);
                    const size_t at = 3 * (i * us.size() + j) + size_t(c);
                    EXPECT_NEAR(rg[at], bg[at] + scale * blend, 1e-12 * scale) << u << ", " << v << " " << c;
                }
    }
}

// Exact forms that cannot be built leave the surface's own error alone:
// a RelSurf of two points, and one whose point cannot be evaluated.
TEST_F(NurbFormsSurfaces, FailuresAreNotExactAndLeaveTheSurfaceAlone) {
    kx_OBJ plane = sb->plane(0, 0, 2, 3, 1.0);
    kx_OBJ p = kxtest::point(model, "P", 1, 2, 4), q = kxtest::point(model, "Q", 2, 2, 4);
    kx_OBJ two = build(model, "R2", "RelSurf", {plane, p, q}, {8, 1, 8, 1, 0}, {2});
    ASSERT_NE(two, nullptr);
    Form f;
    EXPECT_EQ(kx_IsSurfNURBExact(two, -1.0, &f.s), 0);
    EXPECT_EQ(kx_GetObjectError(two), 0);
    kx_OBJ list = build(model, "OL", "ObjectList", {p}, {}, {1});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 3.0}); // past the list's end
    kx_OBJ bad = build(model, "RB", "RelSurf", {plane, pick}, {8, 1, 8, 1, 0}, {1});
    ASSERT_NE(bad, nullptr);
    const int before = kx_GetObjectError(bad);
    EXPECT_EQ(kx_IsSurfNURBExact(bad, -1.0, &f.s), 0);
    EXPECT_EQ(kx_GetObjectError(bad), before);
    // The type dispatch asked for no form, or of no surface, answers 0.
    kx_OBJ l1 = build(model, "L1", "Line", {kx_DEFAULTOBJECT, p, q}, {8, 1});
    kx_OBJ l2 = build(model, "L2", "Line", {kx_DEFAULTOBJECT, q, kxtest::point(model, "S", 2, 3, 5)}, {8, 1});
    kx_OBJ one = build(model, "TS", "TranSurf", {l1, l2}, {8, 1, 8, 1, 0});
    ASSERT_EQ(kx_SurfTypeNURBExact(one, -1.0, &f.s), 1);
    EXPECT_EQ(kx_SurfTypeNURBExact(one, -1.0, nullptr), 0);
    EXPECT_EQ(kx_SurfTypeNURBExact(nullptr, -1.0, &f.s), 0);
}

// A fitted surface's form is the fit its evaluation left in its cache,
// asked for before or after that evaluation, with the orders its types ask.
TEST_F(NurbFormsSurfaces, AFittedSurfaceGivesItsFit) {
    kx_OBJ sph = sb->sphereOctant(2.0, 16);
    kx_OBJ fit = build(model, "FS", "BFitSurf", {-4.0, sph}, {8, 1, 8, 1, 0, 3, 0, 2, 0});
    ASSERT_NE(fit, nullptr);
    Form f;
    ASSERT_EQ(kx_IsSurfNURBExact(fit, -1.0, &f.s), 1) << kx_GetObjectError(fit);
    EXPECT_EQ(f.s.uOrder, 4);
    EXPECT_EQ(f.s.vOrder, 3);
    EXPECT_EQ(f.s.unif_wts, 1);
    expectMatches(fit, f.s, "BFitSurf");
    Form again;
    ASSERT_EQ(kx_IsSurfNURBExact(fit, 1e-3, &again.s), 1);
    EXPECT_EQ(again.s.nvu, f.s.nvu);
    EXPECT_EQ(again.s.nvv, f.s.nvv);
}

// Surfaces built on a surface picked from an object list have the exact
// forms of ones built on the picked surface; the pick alone has it too.
TEST_F(NurbFormsSurfaces, SurfacesOnAPickedSurfaceAreExact) {
    const kxtest::Net net = {{0, 0, 0},   {1, 0, 0.5}, {2, 0, 0},   {3, 0, 1},   {0, 1, 1}, {1, 1, 2},
                             {2, 1, 0.5}, {3, 1, 1},   {0, 2, 0.2}, {1, 2, 1.5}, {2, 2, 2}, {3, 2, 0}};
    kx_OBJ bs = sb->bsurf(net, 4, 3, 2);
    kx_OBJ flat = sb->plane(0, 0, 2, 3, 1.0);
    kx_OBJ list = build(model, "OL", "ObjectList", {flat, bs}, {}, {2});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 2.0});
    kx_OBJ zplane = build(model, "ZP", "ZPlane", {0.5});
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0);
    ASSERT_TRUE(bs && list && pick && zplane);
    struct Case {
        const char *what;
        kx_OBJ o;
    } cases[] = {
        {"MirrSurf", build(model, "MS", "MirrSurf", {pick, zplane}, {8, 1, 8, 1, 0})},
        {"RelSurf", build(model, "RE", "RelSurf", {pick, a}, {8, 1, 8, 1, 0}, {1})},
        {"OffsetSurf at 0", build(model, "OF", "OffsetSurf", {pick, 0.0}, {8, 1, 8, 1, 0}, {1})},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.o, nullptr) << c.what;
        ASSERT_EQ(kx_ForceValidTable(c.o), 1) << c.what << " " << kx_GetObjectError(c.o);
        Form f;
        ASSERT_EQ(kx_IsSurfNURBExact(c.o, -1.0, &f.s), 1) << c.what;
        expectMatches(c.o, f.s, c.what);
    }
    // A picked plane moved along its normal.
    kx_OBJ pickFlat = build(model, "PickFlat", "LSObject", {list, 1.0});
    kx_OBJ moved = build(model, "OM", "OffsetSurf", {pickFlat, 0.5}, {8, 1, 8, 1, 0}, {1});
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(kx_ForceValidTable(moved), 1) << kx_GetObjectError(moved);
    Form m;
    ASSERT_EQ(kx_IsSurfNURBExact(moved, 1e-9, &m.s), 1);
    expectMatches(moved, m.s, "OffsetSurf of a picked plane");
    Form direct, picked;
    ASSERT_EQ(kx_IsSurfNURBExact(bs, -1.0, &direct.s), 1);
    ASSERT_EQ(kx_IsSurfNURBExact(pick, -1.0, &picked.s), 1);
    const std::vector<double> dg = formGrid(direct.s, 4), pg = formGrid(picked.s, 4);
    for (size_t k = 0; k < dg.size(); ++k)
        EXPECT_EQ(pg[k], dg[k]);
}

// Offsets given by length variables count as offsets given by numbers: a
// plane moved by one is exact, and so is a surface offset by one of 0.
TEST_F(NurbFormsSurfaces, OffsetsGivenByVariables) {
    s_UnitDimensions len{};
    kx_MakeUnitDimension(KXUD_L, 1, &len);
    kx_OBJ plane = sb->plane(0, 0, 2, 3, 1.0);
    const kxtest::Net net = {{0, 0, 0}, {1, 0, 0.5}, {2, 0, 0}, {0, 1, 1}, {1, 1, 2}, {2, 1, 0.5}};
    kx_OBJ curved = sb->bsurf(net, 3, 2, 2);
    struct Case {
        const char *what;
        kx_OBJ base;
        double d;
        double tol;
    } cases[] = {{"plane moved by 0.5", plane, 0.5, 1e-9}, {"curved surface at 0", curved, 0.0, -1.0}};
    int named = 0;
    for (const Case &c : cases) {
        const std::string n = std::to_string(named++);
        kx_OBJ var = build(model, ("D" + n).c_str(), "Variable", {c.d, -10.0, 10.0});
        ASSERT_EQ(kx_SetRealUnitDimensions(var, len), 0);
        kx_OBJ off = build(model, ("OV" + n).c_str(), "OffsetSurf", {c.base, var}, {8, 1, 8, 1, 0}, {1});
        ASSERT_NE(off, nullptr) << c.what;
        ASSERT_EQ(kx_ForceValidTable(off), 1) << c.what << " " << kx_GetObjectError(off);
        Form f;
        ASSERT_EQ(kx_IsSurfNURBExact(off, c.tol, &f.s), 1) << c.what;
        expectMatches(off, f.s, c.what);
    }
    // A variable that is no length is no offset.
    kx_OBJ number = build(model, "N", "Variable", {0.5, -10.0, 10.0});
    kx_OBJ wrong = build(model, "OW", "OffsetSurf", {plane, number}, {8, 1, 8, 1, 0}, {1});
    ASSERT_NE(wrong, nullptr);
    Form f;
    EXPECT_EQ(kx_IsSurfNURBExact(wrong, 1e-9, &f.s), 0);
}

TEST_F(NurbFormsSurfaces, RotatedSphereIsTheRightHandRotationOfItsBase) {
    // Checked against the rotation itself, not the type's evaluator (which
    // would share a wrong sense or centre): every point of the RotatSurf's
    // form is the base form's point turned by the right-hand rule about the
    // axis from its first point to its second, and stays on the sphere.
    const double R = 1500.0, deg = 37.0, c0[3] = {5000, 2000, 300}, dir[3] = {300, 500, 1000};
    kx_OBJ sphere = sb->sphereOctant(R);
    kx_OBJ p = kxtest::point(model, "AP", c0[0], c0[1], c0[2]);
    kx_OBJ q = kxtest::point(model, "AQ", c0[0] + dir[0], c0[1] + dir[1], c0[2] + dir[2]);
    kx_OBJ axis = build(model, "AX", "Line", {kx_DEFAULTOBJECT, p, q}, {8, 1});
    kx_OBJ turned = build(model, "RT", "RotatSurf", {sphere, axis, deg}, {8, 1, 8, 1, 0});
    Form base, form;
    ASSERT_EQ(kx_IsSurfNURBExact(sphere, -1.0, &base.s), 1);
    ASSERT_EQ(kx_IsSurfNURBExact(turned, -1.0, &form.s), 1);
    const std::vector<double> g = formGrid(base.s, 12), h = formGrid(form.s, 12);
    ASSERT_EQ(g.size(), h.size());
    const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    const double k[3] = {dir[0] / len, dir[1] / len, dir[2] / len};
    const double a = deg * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
    auto turn = [&](const double *x, double *out) { // Rodrigues' formula about the axis
        const double v[3] = {x[0] - c0[0], x[1] - c0[1], x[2] - c0[2]};
        const double kv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
        const double kd = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
        for (int i = 0; i < 3; ++i) out[i] = c0[i] + v[i] * ca + kv[i] * sa + k[i] * kd * (1 - ca);
    };
    const double origin[3] = {0, 0, 0};
    double centre[3];
    turn(origin, centre);
    for (size_t i = 0; i < g.size(); i += 3) {
        double want[3];
        turn(&g[i], want);
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(h[i + size_t(c)], want[c], 1e-9) << i / 3;
        EXPECT_NEAR(std::hypot(h[i] - centre[0], h[i + 1] - centre[1], h[i + 2] - centre[2]), R, 1e-9);
    }
}
