// Exact NURB forms of surfaces: a table over the surface types (exact
// types reproduce their own evaluator on a grid, the others answer not
// exact), the cache copy and the non-rational flag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;

struct Form {
    NURBSurface s;
    Form() { kx_InitializeNURBSurface(&s); }
    ~Form() { kx_DeallocateNURBSurface(&s); }
};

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
    kx_OBJ l2 = build(model, "L2", "Line", {kx_DEFAULTOBJECT, c, d}, {8, 1});
    kx_OBJ l3 = build(model, "L3", "Line", {kx_DEFAULTOBJECT, a, c}, {8, 1});
    kx_OBJ kl = sb->knotList({0.0, 0.4, 1.0});
    // The curve's 20 divisions put its table nodes on the test grid: the
    // TranSurf evaluator reads its curves through their tables.
    kx_OBJ nc = build(model, "NC", "NURBCurve", {kx_DEFAULTOBJECT, kl, a, 1.0, b, 2.0, c, 0.5, d, 1.0},
                      {20, 1, 2}, {4});
    kx_OBJ arc = build(model, "AR", "Arc", {kx_DEFAULTOBJECT, a, c, d}, {8, 1, 1});
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    kx_OBJ lr = build(model, "LR", "Line", {rl, a, b}, {8, 1});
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
        {"TranSurf of a relabelled line", build(model, "TL", "TranSurf", {lr, l3}, {8, 1, 8, 1, 0}), 0},
        // Types whose evaluators are not built here have no exact form yet.
        {"RuledSurf", build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, l1, l2}, {8, 1, 8, 1, 0}), 0},
    };
    for (const Case &cs : cases) {
        ASSERT_NE(cs.o, nullptr) << cs.what;
        Form f;
        ASSERT_EQ(kx_IsSurfNURBExact(cs.o, 0, -1.0, &f.s), cs.exact) << cs.what;
        if (!cs.exact) continue;
        ASSERT_EQ(kx_ForceValidTable(cs.o), 1) << cs.what;
        expectMatches(cs.o, f.s, cs.what);
        // After evaluation the cache answers, and gives the same form.
        Form g;
        ASSERT_EQ(kx_IsSurfNURBExact(cs.o, 0, 1e-3, &g.s), 1) << cs.what;
        expectMatches(cs.o, g.s, cs.what);
    }
    // Not surfaces: not exact.
    Form f;
    EXPECT_EQ(kx_IsSurfNURBExact(l1, 0, -1.0, &f.s), 0);
    EXPECT_EQ(kx_IsSurfNURBExact(a, 0, 1.0, &f.s), 0);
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
        ASSERT_EQ(kx_IsSurfNURBExact(s, 0, -1.0, &f.s), 1);
        EXPECT_EQ(f.s.unif_wts, c.nonRational) << c.w;
        expectMatches(s, f.s, "weights");
    }
}

} // namespace
