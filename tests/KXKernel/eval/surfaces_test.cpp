// Surface dispatch and the B-spline-type surfaces: BSurf and NURBSurf
// against tensor de Boor and rational evaluation (scipy), the exact sphere,
// LtNURBSurf placement and knots, the two faces of the dispatcher (table
// copy, exact form, Hermite band and the blocks outside it, a valid surface
// never evaluated again) and the evaluation errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/refnum.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::Net;
using kxtest::surfaceGrid;

using kxtest::evaluations;

class Surfaces : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kxtest::CountEvaluations();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    void TearDown() override {
        kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
        KernelTest::TearDown();
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

// A 5 x 4 net over a wavy sheet.
Net wavyNet(int ncu, int ncv) {
    Net pts;
    for (int j = 0; j < ncv; ++j)
        for (int i = 0; i < ncu; ++i)
            pts.push_back({double(i), double(j) + 0.3 * i, std::sin(i + 2.0 * j)});
    return pts;
}

std::string pyNet(const Net &pts, int ncu, int ncv) {
    std::string s = "P = np.array([";
    for (const auto &p : pts)
        s += refnum::pyList(p) + ",";
    return s + "]).reshape(" + std::to_string(ncv) + ", " + std::to_string(ncu) + ", 3)\n";
}

// Tensor de Boor with clamped uniform knots (and weights W when given) in
// scipy: design matrices of both directions applied to the net.
std::vector<double> scipyGrid(const Net &pts, const std::vector<double> &w, int ncu, int ncv, int ku, int kv,
                              const std::vector<double> &us, const std::vector<double> &vs) {
    std::string s = "import numpy as np\nfrom scipy.interpolate import BSpline\n" + pyNet(pts, ncu, ncv);
    s += "W = np.array(" + refnum::pyList(w) + ").reshape(" + std::to_string(ncv) + ", " +
         std::to_string(ncu) + ")\n";
    s += "def knots(k, n): return np.concatenate([[0.0]*k, np.linspace(0, 1, n - k + 2)[1:-1], [1.0]*k])\n";
    s += "Bu = BSpline.design_matrix(np.array(" + refnum::pyList(us) + "), knots(" + std::to_string(ku) +
         ", " + std::to_string(ncu) + "), " + std::to_string(ku - 1) + ").toarray()\n";
    s += "Bv = BSpline.design_matrix(np.array(" + refnum::pyList(vs) + "), knots(" + std::to_string(kv) +
         ", " + std::to_string(ncv) + "), " + std::to_string(kv - 1) + ").toarray()\n";
    s += "S = np.einsum('ai,bj,ji,jic->abc', Bu, Bv, W, P) / np.einsum('ai,bj,ji->ab', Bu, Bv, W)[:, :, "
         "None]\n";
    s += "for x in S.reshape(-1): print(repr(float(x)))\n";
    return refnum::runNumbers(s);
}

const std::vector<double> kUs = {0.0, 0.1, 0.37, 0.5, 0.81, 1.0};
const std::vector<double> kVs = {0.0, 0.22, 0.5, 0.93, 1.0};

void expectNear(const std::vector<double> &a, const std::vector<double> &b, double tol) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "entry " << i;
}

TEST_F(Surfaces, BSurfAndNURBSurfMatchTensorDeBoor) {
    ASSERT_TRUE(refnum::havePython("numpy scipy")) << "/usr/bin/python3 with numpy and scipy is required";
    const int ncu = 5, ncv = 4;
    const Net pts = wavyNet(ncu, ncv);
    std::vector<double> ones(pts.size(), 1.0), w;
    for (size_t i = 0; i < pts.size(); ++i)
        w.push_back(0.5 + 0.25 * double(i % 5) + 0.1 * double(i / 5));
    struct Case {
        int du, dv, ku, kv; // degrees asked, orders used
    };
    // A degree above the point count gives the order of the count.
    for (const Case c : {Case{3, 2, 4, 3}, Case{1, 1, 2, 2}, Case{6, 5, 5, 4}}) {
        SCOPED_TRACE(c.du * 10 + c.dv);
        const std::vector<double> ref = scipyGrid(pts, ones, ncu, ncv, c.ku, c.kv, kUs, kVs);
        const std::vector<double> refW = scipyGrid(pts, w, ncu, ncv, c.ku, c.kv, kUs, kVs);
        kx_OBJ b = sb->bsurf(pts, ncu, c.du, c.dv);
        kx_OBJ n = sb->nurbsurf(pts, w, ncu, c.du, c.dv);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(n, nullptr);
        for (int mask : {0, 63}) {
            kx_SetUseEvalTable(model, mask);
            kx_InvalidateAllObjects(model);
            expectNear(surfaceGrid(b, kUs, kVs), ref, 1e-12);
            expectNear(surfaceGrid(n, kUs, kVs), refW, 1e-12);
        }
    }
}

TEST_F(Surfaces, TheSphereOctantIsExactEverywhere) {
    const double R = 2.5;
    kx_OBJ s = sb->sphereOctant(R);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    int nu = 0, nv = 0;
    const s_Array *T = kx_GetSurfaceTable(s, &nu, &nv);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(nu, 8);
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const double x = kx::A3(T, i, j, 1), y = kx::A3(T, i, j, 2), z = kx::A3(T, i, j, 3);
            EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), R, 1e-12);
        }
    // Queries between the nodes and their derivatives: on the sphere and
    // tangent to it.
    for (double u : {0.05, 0.5, 0.77})
        for (double v : {0.13, 0.5, 0.99}) {
            const double uv[2] = {u, v};
            double p[3], su[3], sv[3];
            ASSERT_EQ(kx_SurfacePtLevel1(s, uv, p, su, sv), 1);
            EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), R, 1e-12);
            EXPECT_NEAR(p[0] * su[0] + p[1] * su[1] + p[2] * su[2], 0.0, 1e-10);
            EXPECT_NEAR(p[0] * sv[0] + p[1] * sv[1] + p[2] * sv[2], 0.0, 1e-10);
        }
}

TEST_F(Surfaces, LtNURBSurfIsPlacedByItsFrameAndScales) {
    // A bilinear patch (1 x 1 degrees, 2 x 2 points) with x-scale 2.
    const std::vector<double> ctrl = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    auto lt = [&](std::vector<double> uk, std::vector<double> vk, std::vector<double> c, double sx) {
        std::vector<Arg> args = {kx_DEFAULTOBJECT, sx, 1.0, 1.0};
        for (double k : uk)
            args.emplace_back(k);
        for (double k : vk)
            args.emplace_back(k);
        for (double x : c)
            args.emplace_back(x);
        return build(model, sb->name("LT").c_str(), "LtNURBSurf", args, {4, 1, 4, 1, 0, 1, 1, 2},
                     {int32_t(uk.size()), int32_t(vk.size()), int32_t(c.size() / 4)});
    };
    kx_OBJ s = lt({0, 0, 1, 1}, {0, 0, 1, 1}, ctrl, 2.0);
    ASSERT_NE(s, nullptr);
    const std::vector<double> g = surfaceGrid(s, {0.25, 1.0}, {0.5});
    ASSERT_EQ(g.size(), 6u);
    EXPECT_NEAR(g[0], 0.5, 1e-14); // x doubled
    EXPECT_NEAR(g[1], 0.5, 1e-14);
    EXPECT_NEAR(g[2], 0.5 * 0.25, 1e-14);
    EXPECT_NEAR(g[3], 2.0, 1e-14);
    // Knots within 1e-5 of the uniform vector are reported uniform and used
    // as stored.
    kx_OBJ near = lt({0, 0, 1 - 1e-6, 1 - 1e-6}, {0, 0, 1, 1}, ctrl, 1.0);
    s_Array k;
    kx_InitializeArray(&k, 1);
    int uniform = 0;
    EXPECT_EQ(kx_GetLtNURBSurfKnots(near, 0, &k, &uniform), 0);
    EXPECT_EQ(uniform, 1);
    EXPECT_EQ(kx::A1(&k, 3), 1 - 1e-6);
    kx_OBJ far = lt({0, 0, 2, 2}, {0, 0, 1, 1}, ctrl, 1.0);
    EXPECT_EQ(kx_GetLtNURBSurfKnots(far, 0, &k, &uniform), 0);
    EXPECT_EQ(uniform, 0);
    kx_Redim(&k, 0);
}

// A turned frame, three unequal scales, uneven u knots and unequal weights:
// the same surface as the NURBSurf on the world net, so the scales act in
// frame coordinates and the weight is the fourth value of each point.
TEST_F(Surfaces, LtNURBSurfInATurnedFrameIsTheNURBSurfOfItsWorldNet) {
    kx_OBJ f = build(model, "EF", "EulerFrame", {kxtest::point(model, "O", 1, -2, 0.5), kx_DEFAULTOBJECT, 25.0, 40.0, -70.0});
    double org[3], ax[9];
    ASSERT_EQ(kx_EvalFrame(f, org, ax), 1);
    const int ncu = 4;
    const std::vector<double> local = {0, 0,   0,   1.0, 1, 0.2, 0,   0.6, 2, -0.1, 0.3, 1.5, 3, 0,   0,   1.0,
                                       0, 1,   0.2, 0.8, 1, 1.1, 0.5, 1.2, 2, 0.9,  0.1, 0.7, 3, 1,   0.4, 1.0};
    const double sc[3] = {2.0, 0.5, 3.0};
    std::vector<Arg> args = {f, sc[0], sc[1], sc[2]};
    for (double k : {0.0, 0.0, 0.0, 0.3, 1.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0}) // u knots, then v knots
        args.emplace_back(k);
    for (double x : local)
        args.emplace_back(x);
    kx_OBJ lt = build(model, "LT", "LtNURBSurf", args, {4, 1, 4, 1, 0, 2, 1, ncu}, {7, 4, 8});
    ASSERT_NE(lt, nullptr);
    Net world;
    std::vector<double> w;
    for (int p = 0; p < 8; ++p) {
        const double c[3] = {local[4 * p] * sc[0], local[4 * p + 1] * sc[1], local[4 * p + 2] * sc[2]};
        std::vector<double> q(3);
        for (int i = 0; i < 3; ++i)
            q[size_t(i)] = org[i] + c[0] * ax[i] + c[1] * ax[3 + i] + c[2] * ax[6 + i];
        world.push_back(q);
        w.push_back(local[4 * p + 3]);
    }
    kx_OBJ ns = sb->nurbsurf(world, w, ncu, 2, 1, sb->knotList({0, 0.3, 1}));
    const std::vector<double> us = {0.0, 0.17, 0.3, 0.55, 0.91, 1.0}, vs = {0.0, 0.4, 0.77, 1.0};
    for (int mask : {0, 63}) {
        kx_SetUseEvalTable(model, mask);
        const auto a = surfaceGrid(lt, us, vs), b = surfaceGrid(ns, us, vs);
        ASSERT_FALSE(a.empty()) << kx_GetObjectError(lt);
        expectNear(a, b, 1e-12);
    }
}

// Between the nodes the normal is the bilinear mix of the four around it,
// u weights along the first index (the corner alone would not show a swap).
TEST_F(Surfaces, NormalTableInterpolatesBetweenNodes) {
    kx_OBJ s = sb->sphereOctant(1.0);
    int nu = 0, nv = 0;
    s_Array P, N;
    kx_InitializeArray(&P, 1);
    kx_InitializeArray(&N, 1);
    ASSERT_EQ(kx_TabulateNormals(s, 0, &nu, &nv, &P, &N), 1);
    const double uv[2] = {0.37, 0.12};
    double n[3], e[3], len = 0;
    ASSERT_EQ(kx_InterpNormalTable(nu, nv, &N, uv, n), 0);
    const int i = int(nu * uv[0]), j = int(nv * uv[1]);
    const double fu = nu * uv[0] - i, fv = nv * uv[1] - j;
    for (int c = 0; c < 3; ++c) {
        e[c] = (1 - fu) * (1 - fv) * kx::A3(&N, i, j, c + 1) + (1 - fu) * fv * kx::A3(&N, i, j + 1, c + 1) +
               fu * (1 - fv) * kx::A3(&N, i + 1, j, c + 1) + fu * fv * kx::A3(&N, i + 1, j + 1, c + 1);
        len += e[c] * e[c];
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(n[c], e[c] / std::sqrt(len), 1e-14);
    kx_Redim(&P, 0);
    kx_Redim(&N, 0);
}

// On a break line (a kink at u = 1/2) the derivative across it is the one
// of the side asked, also within 1e-6 of the line: for a surface without an
// exact form answered from its tables (the default road) and evaluated
// directly (tables off, or not valid yet), and for a B-spline surface asked
// before its exact form is made again after an edit.
TEST_F(Surfaces, DerivativesOnABreakLineComeFromTheSideAsked) {
    // Boundaries kinked at their middles: (0,0,0)-(1,0,0)-(1,0,1) and the
    // same one unit along y; S_u there is (2, 0, 0) before, (0, 0, 2) after.
    auto pt = [&](double x, double y, double z) { return kxtest::point(model, sb->name("P").c_str(), x, y, z); };
    kx_OBJ c1 = build(model, "C1", "BCurve", {kx_DEFAULTOBJECT, pt(0, 0, 0), pt(1, 0, 0), pt(1, 0, 1)}, {8, 1, 1}, {3});
    kx_OBJ c3 = build(model, "C3", "BCurve", {kx_DEFAULTOBJECT, pt(0, 1, 0), pt(1, 1, 0), pt(1, 1, 1)}, {8, 1, 1}, {3});
    kx_OBJ c2 = build(model, "C2", "Line", {kx_DEFAULTOBJECT, pt(1, 0, 1), pt(1, 1, 1)}, {4, 1});
    kx_OBJ c4 = build(model, "C4", "Line", {kx_DEFAULTOBJECT, pt(0, 0, 0), pt(0, 1, 0)}, {4, 1});
    kx_OBJ blend = build(model, "BL", "BlendSurf", {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, c1, c2, c3, c4}, {8, 1, 4, 1, 0}, {4});
    kx_OBJ bs = sb->bsurf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}}, 3, 1, 1);
    for (const bool tables : {true, false})
        for (kx_OBJ s : {blend, bs}) {
            if (!tables) kx_SetUseEvalTable(model, 0);
            ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
            for (double off : {0.0, 5e-7, -5e-7, 4e-7})
                for (int after : {0, 1}) {
                    SCOPED_TRACE(::testing::Message() << kx_GetObjectName(s) << " offset " << off << " side "
                                                      << after << " tables " << tables);
                    kx_InvalidateObjectAndDependencies(s);
                    if (tables) ASSERT_EQ(kx_ForceValidTable(s), 1);
                    const double uv[2] = {0.5 + off, 0.3};
                    const int side[2] = {after, 0};
                    double p[3], a[3], b[3];
                    int brk[2] = {-1, -1};
                    ASSERT_EQ(kx_SurfPointLevel1(s, uv, side, p, a, b, brk), 1);
                    EXPECT_EQ(brk[0], 1);
                    EXPECT_EQ(brk[1], 0);
                    EXPECT_NEAR(a[0], after ? 0.0 : 2.0, 1e-5);
                    EXPECT_NEAR(a[2], after ? 2.0 : 0.0, 1e-5);
                    EXPECT_NEAR(b[1], 1.0, 1e-5);
                }
        }
}

// Bilinear in the point table: between nodes, and beyond the edges the
// cell index is truncated towards zero and clamped to -1..N, so the formula
// extrapolates from the edge cells and the guard rows.
TEST_F(Surfaces, TableInterpolationIsBilinearAndExtrapolatesFromTheEdgeCells) {
    kx_OBJ s = sb->bsurf(wavyNet(5, 4), 5, 3, 3);
    ASSERT_EQ(kx_ForceValidTable(s), 1);
    int N = 0, M = 0;
    const s_Array *T = kx_GetSurfaceTable(s, &N, &M);
    ASSERT_NE(T, nullptr);
    const std::vector<double> us = {-0.3, -0.05, 0.0, 0.37, 0.97, 1.0, 1.1, 1.4}, vs = {-0.02, 0.61, 1.05};
    s_Array U, V, out;
    for (s_Array *a : {&U, &V, &out})
        kx_InitializeArray(a, 1);
    kx_Redim(&U, 1, 0, int(us.size()) - 1);
    kx_Redim(&V, 1, 0, int(vs.size()) - 1);
    for (size_t i = 0; i < us.size(); ++i)
        kx::A1(&U, int(i)) = us[i];
    for (size_t j = 0; j < vs.size(); ++j)
        kx::A1(&V, int(j)) = vs[j];
    kx_Redim(&out, 3, 0, int(us.size()) - 1, 0, int(vs.size()) - 1, 1, 3);
    ASSERT_EQ(kx_InterpSurfaceTable(s, &U, &V, &out), 1);
    auto cell = [](double x, int n, int *k, double *f) {
        *k = std::max(-1, std::min(n, int(std::trunc(n * x))));
        *f = n * x - *k;
    };
    for (size_t a = 0; a < us.size(); ++a)
        for (size_t b = 0; b < vs.size(); ++b) {
            int i = 0, j = 0;
            double f = 0, g = 0;
            cell(us[a], N, &i, &f);
            cell(vs[b], M, &j, &g);
            for (int c = 1; c <= 3; ++c) {
                const double want = (1 - f) * (1 - g) * kx::A3(T, i, j, c) + f * (1 - g) * kx::A3(T, i + 1, j, c) +
                                    (1 - f) * g * kx::A3(T, i, j + 1, c) + f * g * kx::A3(T, i + 1, j + 1, c);
                EXPECT_NEAR(kx::A3(&out, int(a), int(b), c), want, 1e-14) << us[a] << " " << vs[b];
            }
        }
    for (s_Array *a : {&U, &V, &out})
        kx_Redim(a, 0);
}

// Every evaluation error of the B-spline surfaces and the dispatcher.
TEST_F(Surfaces, EvaluationErrorsTable) {
    const Net six = wavyNet(2, 3), seven = wavyNet(7, 1);
    auto lt = [&](std::vector<double> uk, std::vector<double> w) {
        std::vector<Arg> args = {kx_DEFAULTOBJECT, 1.0, 1.0, 1.0};
        for (double k : uk)
            args.emplace_back(k);
        for (double k : {0.0, 0.0, 1.0, 1.0})
            args.emplace_back(k);
        for (int p = 0; p < 4; ++p) {
            args.emplace_back(double(p % 2));
            args.emplace_back(double(p / 2));
            args.emplace_back(0.0);
            args.emplace_back(w[size_t(p)]);
        }
        return build(model, sb->name("LT").c_str(), "LtNURBSurf", args, {4, 1, 4, 1, 0, 1, 1, 2},
                     {int32_t(uk.size()), 4, 4});
    };
    struct Case {
        const char *what;
        kx_OBJ surface;
        int error;
    };
    const std::vector<double> w6(6, 1.0);
    // A magnet on a surface in error is a control point in error.
    kx_OBJ broken = sb->bsurf(six, 0, 1, 1);
    kx_OBJ badMagnet = build(model, "BM", "AbsMagnet", {broken, 0.5, 0.5});
    kx_OBJ q = kxtest::point(model, "Q", 1, 1, 1);
    kx_OBJ withBadPoint = build(model, "BP", "BSurf", {badMagnet, q, q, q}, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    const Case cases[] = {
        {"2 x 3 net is fine", sb->bsurf(six, 2, 3, 3), 0},
        {"ncu 0", sb->bsurf(six, 0, 3, 3), 133},
        {"7 points, ncu 2", sb->bsurf(seven, 2, 3, 3), 134},
        {"u knot list too short", sb->nurbsurf(six, w6, 2, 1, 2, sb->knotList({0}), nullptr), 226},
        {"u knot list too long", sb->nurbsurf(six, w6, 2, 1, 2, sb->knotList({0, 0.5, 1}), nullptr), 227},
        {"v knot list too short", sb->nurbsurf(six, w6, 2, 1, 1, nullptr, sb->knotList({0, 1})), 228},
        {"v knot list too long", sb->nurbsurf(six, w6, 2, 1, 1, nullptr, sb->knotList({0, 0.2, 0.5, 1})),
         229},
        {"all weights zero", lt({0, 0, 1, 1}, {0, 0, 0, 0}), 132},
        {"decreasing knots", lt({0, 0.5, 0.2, 1}, {1, 1, 1, 1}), 144},
        {"knots without span", lt({0, 0, 0, 1}, {1, 1, 1, 1}), 142},
        {"u knot list without span", sb->nurbsurf(six, w6, 2, 1, 2, sb->knotList({0, 0}), nullptr), 142},
        {"a control point in error", withBadPoint, 192},
        {"no divisions in u", build(model, "Z1", "BSurf", {}, {0, 1, 4, 1, 0, 3, 3, 2}), 115},
        {"no divisions in v", build(model, "Z2", "BSurf", {}, {4, 1, 0, 1, 0, 3, 3, 2}), 116},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.surface, nullptr);
        EXPECT_EQ(kx_ForceValidTable(c.surface), c.error == 0 ? 1 : 0);
        EXPECT_EQ(kx_GetObjectError(c.surface), c.error);
    }
    // The zero-weight error names the grid point where the sum vanished.
    const std::string details = kx_GetObjectErrorDetails(cases[7].surface);
    EXPECT_EQ(details.substr(0, 3), "17 ");
    // No net for no surface.
    int ncu = -1, ncv = -1, rational = -1;
    EXPECT_EQ(kx_GetSurfaceControlNet(nullptr, &ncu, &ncv, &rational, nullptr), KX_ERR_PROGRAM_MATH);
    EXPECT_EQ(kx_GetSurfaceControlNet(kx_DEFAULTOBJECT, &ncu, &ncv, &rational, nullptr), KX_ERR_PROGRAM_MATH);
}

// Weights that differ in the last u column only still make the surface
// rational: a quadratic in u with weights 1, 1, 2 over (0,0), (1,1), (2,0)
// is at (1.2, 0.4) for u = 0.5 (the polynomial would give (1, 0.5)).
TEST_F(Surfaces, WeightsOfTheLastColumnCount) {
    const Net pts = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {0, 0, 1}, {1, 1, 1}, {2, 0, 1}};
    kx_OBJ s = sb->nurbsurf(pts, {1, 1, 2, 1, 1, 2}, 3, 2, 1);
    ASSERT_NE(s, nullptr);
    const double uv[2] = {0.5, 0.5};
    double p[3];
    ASSERT_EQ(kx_SurfacePt(s, uv, p), 1) << kx_GetObjectError(s);
    EXPECT_NEAR(p[0], 1.2, 1e-12);
    EXPECT_NEAR(p[1], 0.4, 1e-12);
    EXPECT_NEAR(p[2], 0.5, 1e-12);
    // Its exact form, which the writers read, is marked rational.
    NURBSurface form;
    kx_InitializeNURBSurface(&form);
    ASSERT_EQ(kx_IsSurfNURBExact(s, 0.0, &form), 1);
    EXPECT_EQ(form.unif_wts, 0);
    kx_DeallocateNURBSurface(&form);
}

TEST_F(Surfaces, ASurfaceThatCannotBeEvaluatedFailsWith109) {
    // A poly surface without pieces: never a made-up result.
    kx_OBJ s = build(model, "RS", "PolySurf", {}, {4, 1, 4, 1, 0});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(kx_ForceValidTable(s), 0);
    EXPECT_EQ(kx_GetObjectError(s), 109);
}

TEST_F(Surfaces, AValidSurfaceIsNeverEvaluatedAgain) {
    kx_OBJ s = sb->bsurf(wavyNet(5, 4), 5, 3, 3);
    ASSERT_EQ(kx_ForceValidTable(s), 1);
    EXPECT_EQ(evaluations()[s], 1);
    double p[3], a[3], b[3];
    const int side[2] = {1, 0};
    int brk[2];
    for (double u : {-0.3, 0.0, 0.41, 1.0, 1.2})
        for (double v : {0.5, 1.3}) {
            const double uv[2] = {u, v};
            ASSERT_EQ(kx_SurfacePt(s, uv, p), 1);
            ASSERT_EQ(kx_SurfPoint(s, uv, p), 1);
            ASSERT_EQ(kx_SurfacePtLevel1(s, uv, p, a, b), 1);
            ASSERT_EQ(kx_SurfPointLevel1(s, uv, side, p, a, b, brk), 1);
        }
    ASSERT_FALSE(surfaceGrid(s, kUs, kVs, 1).empty());
    EXPECT_EQ(evaluations()[s], 1);
}

TEST_F(Surfaces, TheWholeTableIsOneCopy) {
    kx_OBJ s = sb->bsurf(wavyNet(5, 4), 5, 3, 3);
    int nu = 0, nv = 0;
    s_Array *T = kx_GetSurfaceTable(s, &nu, &nv);
    ASSERT_NE(T, nullptr);
    kx::A3(T, 2, 3, 3) = 42.0; // a mark only a copy carries over
    // The table's own lists, from -1 to n + 1.
    s_Array U, V, R;
    for (s_Array *a : {&U, &V, &R})
        kx_InitializeArray(a, 1);
    kx_Redim(&U, 1, -1, nu + 1);
    kx_Redim(&V, 1, -1, nv + 1);
    for (int i = -1; i <= nu + 1; ++i)
        kx::A1(&U, i) = double(i) / nu;
    for (int j = -1; j <= nv + 1; ++j)
        kx::A1(&V, j) = double(j) / nv;
    kx_Redim(&R, 3, -1, nu + 1, -1, nv + 1, 1, 3);
    ASSERT_EQ(kx_Surface(s, &U, &V, 0, &R), 1);
    EXPECT_EQ(kx::A3(&R, 2, 3, 3), 42.0);
    // Any other list is computed.
    kx::A1(&U, 0) = 0.0001;
    ASSERT_EQ(kx_Surface(s, &U, &V, 0, &R), 1);
    EXPECT_NE(kx::A3(&R, 2, 3, 3), 42.0);
    for (s_Array *a : {&U, &V, &R})
        kx_Redim(a, 0);
}

// With the exact form withheld, queries are answered by Hermite
// interpolation inside the square and by the evaluator outside, merged in
// the caller's order.
TEST_F(Surfaces, HermiteBandAndDirectBlocks) {
    const Net pts = wavyNet(5, 4);
    kx_OBJ s = sb->bsurf(pts, 5, 3, 3, 16);
    kx_OBJ ref = sb->bsurf(pts, 5, 3, 3, 16);
    ASSERT_EQ(kx_ForceValidTable(s), 1);
    kx_GetSurfNURBSRep(s)->valid = 0;
    const int before = evaluations()[s];
    const std::vector<double> us = {1.5, 0.5, -0.5, 0.31}, vs = {0.5, 1.25};
    const std::vector<double> got = surfaceGrid(s, us, vs, 1), want = surfaceGrid(ref, us, vs, 1);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const bool inside = us[i] >= 0 && us[i] <= 1 && vs[j] >= 0 && vs[j] <= 1;
            for (int k = 0; k < 9; ++k) {
                const size_t e = (i * vs.size() + j) * 9 + size_t(k);
                // Points: Hermite error of a 16 x 16 table; derivatives by
                // interpolation inside, by forward differences outside.
                const double tol = k < 3 ? (inside ? 1e-4 : 1e-12) : (inside ? 2e-2 : 1e-4);
                EXPECT_NEAR(got[e], want[e], tol) << us[i] << " " << vs[j] << " " << k;
            }
        }
    EXPECT_EQ(evaluations()[s], before);
}

// Single points with derivatives give the very numbers of the grid
// evaluation: from the Hermite table inside the square (on its knots, at
// its corners, just inside the band around it) and from the evaluator
// outside the band.
TEST_F(Surfaces, SinglePointsMatchTheGridToTheBit) {
    kx_OBJ s = sb->bsurf(wavyNet(5, 4), 5, 3, 3, 16);
    ASSERT_EQ(kx_ForceValidTable(s), 1);
    kx_GetSurfNURBSRep(s)->valid = 0;
    const std::vector<double> us = {0.0, 1.0 / 16, 0.3, 0.5, 15.0 / 16, 1.0, -5e-7, 1.000001, -1e-5, 1.2},
                              vs = {0.0, 0.25, 0.61, 1.0, 1.000001, 1.3};
    const std::vector<double> grid = surfaceGrid(s, us, vs, 1);
    ASSERT_EQ(grid.size(), us.size() * vs.size() * 9);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const double uv[2] = {us[i], vs[j]};
            double got[9];
            ASSERT_EQ(kx_SurfacePtLevel1(s, uv, got, got + 3, got + 6), 1);
            for (int k = 0; k < 9; ++k)
                EXPECT_EQ(got[k], grid[(i * vs.size() + j) * 9 + size_t(k)])
                    << us[i] << " " << vs[j] << " " << k;
        }
    const double outside[2] = {0.5, 1.3};
    double p[3], a[3], b[3];
    EXPECT_EQ(kx_SurfacePtLevel1(kx_INVALIDOBJECT, outside, p, a, b), 0);
}

// Points asked for by the list (kx_EvalSurface of several points, a
// snake's model-space rows) go through the exact form's list kernel: the
// same bits as each point asked for on its own, with and without weights,
// along iso-lines and across knots.
TEST_F(Surfaces, PointListsMatchSinglePointsToTheBit) {
    const Net pts = wavyNet(5, 4);
    std::vector<double> w(pts.size(), 1.0);
    w[7] = 1.6;
    w[12] = 0.7;
    for (kx_OBJ s : {sb->bsurf(pts, 5, 3, 3, 16), sb->nurbsurf(pts, w, 5, 3, 2)}) {
        ASSERT_EQ(kx_ForceValidTable(s), 1);
        std::vector<double> uv;
        for (double a : {0.0, 0.31, 0.5, 1.0})
            for (int m = 0; m <= 8; ++m) {
                uv.insert(uv.end(), {a, m / 8.0});
                uv.insert(uv.end(), {m / 8.0, a});
            }
        const int n = int(uv.size() / 2);
        std::vector<double> list(size_t(3 * n));
        ASSERT_EQ(kx_EvalSurface(s, uv.data(), n, list.data()), 1);
        // A snake's rows with derivatives: (u, v) and (u', v') per row.
        kx::ScopedArray rows(kx_ARRAY_REAL), xyz(kx_ARRAY_REAL);
        kx_Redim(rows.get(), 3, 0, n - 1, 0, 1, 1, 2);
        kx_Redim(xyz.get(), 3, 0, n - 1, 0, 1, 1, 3);
        for (int i = 0; i < n; ++i) {
            kx::A3(rows.get(), i, 0, 1) = uv[size_t(2 * i)];
            kx::A3(rows.get(), i, 0, 2) = uv[size_t(2 * i + 1)];
            kx::A3(rows.get(), i, 1, 1) = 0.3 + 0.01 * i;
            kx::A3(rows.get(), i, 1, 2) = -0.7;
        }
        ASSERT_EQ(kx_XYZFromUVList(nullptr, s, rows.get(), 1, xyz.get()), 1);
        for (int i = 0; i < n; ++i) {
            double p[3], du[3], dv[3], q[3];
            ASSERT_EQ(kx_SurfacePt(s, &uv[size_t(2 * i)], p), 1);
            ASSERT_EQ(kx_SurfacePtLevel1(s, &uv[size_t(2 * i)], q, du, dv), 1);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(list[size_t(3 * i + c)], p[c]) << i;
                EXPECT_EQ(kx::A3(xyz.get(), i, 0, c + 1), q[c]) << i;
                EXPECT_EQ(kx::A3(xyz.get(), i, 1, c + 1), du[c] * (0.3 + 0.01 * i) + dv[c] * -0.7) << i;
            }
        }
    }
}

TEST_F(Surfaces, PlaneDerivativesOnTheDirectPath) {
    // z = 0 parameterised as (u, v, 0): a bilinear BSurf.
    kx_OBJ s = sb->bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 2, 1, 1);
    kx_SetUseEvalTable(model, 0);
    s_Array U, V, R;
    kx_InitializeArray(&U, 1);
    kx_InitializeArray(&V, 1);
    kx_InitializeArray(&R, 1);
    kx_Redim(&U, 1, 0, 0);
    kx_Redim(&V, 1, 0, 0);
    kx::A1(&U, 0) = 0.3;
    kx::A1(&V, 0) = 0.6;
    kx_Redim(&R, 4, 0, 0, 0, 0, 0, 2, 1, 3);
    ASSERT_EQ(kx_EvalSurfaceByType(s, &U, &V, 1, &R), 1);
    const double *d = static_cast<const double *>(R.data);
    EXPECT_NEAR(d[3], 1.0, 1e-9);
    EXPECT_NEAR(d[4], 0.0, 1e-9);
    EXPECT_NEAR(d[7], 1.0, 1e-9);
    for (s_Array *a : {&U, &V, &R})
        kx_Redim(a, 0);
}

TEST_F(Surfaces, NormalTablesOfTheSphereAreRadialAndFlip) {
    kx_OBJ s = sb->sphereOctant(1.0);
    int nu = 0, nv = 0;
    s_Array P, N, F;
    for (s_Array *a : {&P, &N, &F})
        kx_InitializeArray(a, 1);
    ASSERT_EQ(kx_TabulateNormals(s, 0, &nu, &nv, &P, &N), 1);
    ASSERT_EQ(kx_TabulateNormals(s, 1, &nu, &nv, &P, &F), 1);
    // The pole row (v = 1) is degenerate: its normals are extrapolated.
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            double dot = 0;
            for (int c = 1; c <= 3; ++c) {
                dot += kx::A3(&N, i, j, c) * kx::A3(&P, i, j, c);
                EXPECT_EQ(kx::A3(&F, i, j, c), -kx::A3(&N, i, j, c));
            }
            EXPECT_NEAR(std::fabs(dot), 1.0, j == nv ? 0.05 : 1e-2) << i << " " << j;
        }
    // At the pole the true normal is (0, 0, 1). Extrapolating from the two
    // rows below lands far nearer to it than the row below does (copying
    // that row's normal would be 11 degrees off here).
    for (int i = 0; i <= nu; ++i) {
        const double pole = 1.0 - std::fabs(kx::A3(&N, i, nv, 3)), below = 1.0 - std::fabs(kx::A3(&N, i, nv - 1, 3));
        EXPECT_LT(pole, 0.1 * below) << i;
    }
    double n[3];
    const double corner[2] = {1.0, 1.0};
    EXPECT_EQ(kx_InterpNormalTable(nu, nv, &N, corner, n), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(n[c], kx::A3(&N, nu, nv, c + 1), 1e-12);
    for (s_Array *a : {&P, &N, &F})
        kx_Redim(a, 0);
}

// A twisted bilinear patch whose v = 0 edge is only 3e-8 of the unit long:
// its edge normals (0, -u, 1) / |(0, -u, 1)| are well defined, and found
// alike whether the patch is drawn in metres or a thousand times larger.
TEST_F(Surfaces, NormalsAtANarrowEdgeDoNotDependOnTheUnits) {
    const double w = 3e-8;
    for (double scale : {1.0, 1000.0}) {
        SCOPED_TRACE(scale);
        kx_OBJ s = sb->bsurf({{0, 0, 0}, {w * scale, 0, 0}, {0, scale, 0}, {scale, scale, scale}}, 2, 1, 1, 4);
        int nu = 0, nv = 0;
        s_Array P, N;
        for (s_Array *a : {&P, &N})
            kx_InitializeArray(a, 1);
        ASSERT_EQ(kx_TabulateNormals(s, 0, &nu, &nv, &P, &N), 1);
        for (int i = 0; i <= nu; ++i) {
            const double u = double(i) / nu, len = std::sqrt(1 + u * u);
            const double dot = (-u * kx::A3(&N, i, 0, 2) + kx::A3(&N, i, 0, 3)) / len;
            EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << i;
        }
        for (s_Array *a : {&P, &N})
            kx_Redim(a, 0);
    }
}

TEST_F(Surfaces, HermiteTabulationOfAnExactSurfaceIsAnalytic) {
    kx_OBJ s = sb->bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, 2, 1, 1); // z = uv
    int nu = 0, nv = 0;
    const s_Array *P = kx_GetSurfaceTable(s, &nu, &nv);
    ASSERT_NE(P, nullptr);
    s_Array su, sv, suv;
    for (s_Array *a : {&su, &sv, &suv})
        kx_InitializeArray(a, 1);
    ASSERT_EQ(kx_TabulateSurfHermite(s, nu, nv, P, &su, &sv, &suv), 1);
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            EXPECT_NEAR(kx::A3(&su, i, j, 3), double(j) / nv, 1e-12);
            EXPECT_NEAR(kx::A3(&sv, i, j, 3), double(i) / nu, 1e-12);
            EXPECT_NEAR(kx::A3(&suv, i, j, 3), 1.0, 1e-12);
        }
    // z = u^3 v^3 as a bicubic Bezier patch (x = u, y = v): central table
    // differences would be off by h^2 v^3; the exact derivatives are
    // 3 u^2 v^3, 3 u^3 v^2 and 9 u^2 v^2.
    kxtest::Net cubic;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            cubic.push_back({i / 3.0, j / 3.0, (i == 3 && j == 3) ? 1.0 : 0.0});
    kx_OBJ c = sb->bsurf(cubic, 4, 3, 3, 4);
    const s_Array *Pc = kx_GetSurfaceTable(c, &nu, &nv);
    ASSERT_NE(Pc, nullptr);
    ASSERT_EQ(kx_TabulateSurfHermite(c, nu, nv, Pc, &su, &sv, &suv), 1);
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const double u = double(i) / nu, v = double(j) / nv;
            EXPECT_NEAR(kx::A3(&su, i, j, 3), 3 * u * u * v * v * v, 1e-12) << i << " " << j;
            EXPECT_NEAR(kx::A3(&sv, i, j, 3), 3 * u * u * u * v * v, 1e-12) << i << " " << j;
            EXPECT_NEAR(kx::A3(&suv, i, j, 3), 9 * u * u * v * v, 1e-12) << i << " " << j;
            EXPECT_NEAR(kx::A3(&su, i, j, 1), 1.0, 1e-12);
        }
    for (s_Array *a : {&su, &sv, &suv})
        kx_Redim(a, 0);
}

// A blend surface has no exact form: its twists are table differences,
// except at the corners of the edges flagged for tangency, where they are 0.
TEST_F(Surfaces, HermiteTwistsOfABlendAtItsFlaggedCorners) {
    for (const char *r :
         {"AbsPoint k1 1 1 / 0 0 0 ;", "AbsPoint k2 1 1 / 2 0 0 ;", "AbsPoint k3 1 1 / 2 2 0 ;",
          "AbsPoint k4 1 1 / 0 2 0 ;", "AbsPoint h1 1 1 / 1 0 0.6 ;", "AbsPoint h2 1 1 / 2 1 -0.4 ;",
          "AbsPoint h3 1 1 / 1 2 0.3 ;", "AbsPoint h4 1 1 / 0 1 0.5 ;",
          "BCurve e1 1 1 8x1 / * 2 { k1 h1 k2 } ;", "BCurve e2 1 1 8x1 / * 2 { k3 h2 k2 } ;",
          "BCurve e3 1 1 8x1 / * 2 { k3 h3 k4 } ;", "BCurve e4 1 1 8x1 / * 2 { k1 h4 k4 } ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    // Edges 1 (v = 0), 2 (u = 1) and 4 (u = 0) and the corners they touch.
    const struct {
        int mask;
        bool zero[4]; // (0, 0), (1, 0), (1, 1), (0, 1)
    } cases[] = {{0, {false, false, false, false}},
                 {1, {true, true, false, false}},
                 {2, {false, true, true, false}},
                 {8, {true, false, false, true}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        const std::string rec = "BlendSurf2 b" + std::to_string(c.mask) + " 1 1 4x1 4x1 0 / " +
                                std::to_string(c.mask) + " 0.2 * * { e1 e2 e3 e4 } ;";
        kx_OBJ s = kx_CreateObjectFromSyntax(model, rec.c_str(), nullptr);
        ASSERT_NE(s, nullptr);
        int nu = 0, nv = 0;
        const s_Array *P = kx_GetSurfaceTable(s, &nu, &nv);
        ASSERT_NE(P, nullptr);
        s_Array su, sv, suv;
        for (s_Array *a : {&su, &sv, &suv})
            kx_InitializeArray(a, 1);
        ASSERT_EQ(kx_TabulateSurfHermite(s, nu, nv, P, &su, &sv, &suv), 1);
        const int corner[4][2] = {{0, 0}, {nu, 0}, {nu, nv}, {0, nv}};
        for (int k = 0; k < 4; ++k) {
            const int i = corner[k][0], j = corner[k][1];
            for (int x = 1; x <= 3; ++x) {
                const double diff = (kx::A3(P, i + 1, j + 1, x) - kx::A3(P, i + 1, j - 1, x) -
                                     kx::A3(P, i - 1, j + 1, x) + kx::A3(P, i - 1, j - 1, x)) *
                                    nu * nv / 4;
                EXPECT_NEAR(kx::A3(&suv, i, j, x), c.zero[k] ? 0.0 : diff, 1e-12) << k << " " << x;
            }
        }
        for (s_Array *a : {&su, &sv, &suv})
            kx_Redim(a, 0);
    }
}

} // namespace

namespace {

TEST_F(Surfaces, KnotMultiplicityGivesBreakLevels) {
    struct Case {
        std::vector<double> knots;
        int ncu, breaks, level;
    };
    // Order 4 in u: a triple knot is a tangent break, a double one a
    // curvature break, a simple one is smooth enough not to be kept.
    for (const Case &c : {Case{{0, 0.5, 0.5, 0.5, 1}, 7, 1, 1}, Case{{0, 0.5, 0.5, 1}, 6, 1, 2},
                          Case{{0, 0.5, 1}, 5, 0, 0}}) {
        SCOPED_TRACE(c.ncu);
        const Net pts = wavyNet(c.ncu, 3);
        kx_OBJ s =
            sb->nurbsurf(pts, std::vector<double>(pts.size(), 1.0), c.ncu, 3, 2, sb->knotList(c.knots));
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        ASSERT_EQ(kx_NumSurfBreaks(s, 1, 2), c.breaks);
        EXPECT_EQ(kx_NumSurfBreaks(s, 2, 2), 0);
        if (c.breaks) {
            const s_BreakLine *b = kx_GetSurfBreak(s, 1, 2, 1); // counted from 1
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->t, 0.5);
            EXPECT_EQ(b->order, c.level);
        }
    }
}

} // namespace

namespace {

// An intersection snake's 3-D points are moved onto its cut at the snake's
// level: on the cylinder x^2 + y^2 = 2^2 cut by the tilted plane
// z = 1.5 + x/2 (at the plane and one unit off it), with 6 divisions, the
// points and tangents between table nodes lie in the plane to rounding,
// where the host's own points there miss it by up to 3.5e-4. The same rows
// without the snake are left on the host.
TEST_F(Surfaces, IntersectionSnakePointsLieOnTheirCut) {
    const double r = 2, root = std::sqrt(1.25);
    kx_OBJ cyl = sb->cylinderQuarter(r, 3, 16);
    kx_OBJ plane = build(model, "T", "Plane3",
                         {kxtest::point(model, "T0", 0, 0, 1.5), kxtest::point(model, "T1", 1, 0, 2),
                          kxtest::point(model, "T2", 0, 1, 1.5)});
    kx_OBJ mag = build(model, "M", "AbsMagnet", {cyl, 0.2, 0.5});
    const double n[3] = {-0.5 / root, 0, 1 / root};
    auto planeValue = [&](const double *p) { return (p[2] - 1.5 - 0.5 * p[0]) / root; };
    for (double level : {0.0, 1.0}) {
        SCOPED_TRACE(level);
        const std::string name = "S" + std::to_string(int(level));
        kx_OBJ at = kxtest::point(model, ("P" + name).c_str(), level * n[0], 0, 1.5 + level * n[2]);
        kx_OBJ s = build(model, name.c_str(), "IntSnake", {kx_DEFAULTOBJECT, mag, plane, at}, {6, 1});
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        const int m = 11;
        kx::ScopedArray t(kx_ARRAY_REAL), uv(kx_ARRAY_REAL), xyz(kx_ARRAY_REAL), bare(kx_ARRAY_REAL);
        kx_Redim(t.get(), 1, 0, m - 1);
        for (int i = 0; i < m; ++i)
            kx::A1(t.get(), i) = (i + 0.5) / m; // none on a node of 6
        kx_Redim(uv.get(), 3, 0, m - 1, 0, 1, 1, 2);
        kx_OBJ host = nullptr;
        ASSERT_TRUE(kx_Snake(s, t.get(), 0, 1, &host, uv.get()));
        ASSERT_EQ(host, cyl);
        kx_Redim(xyz.get(), 3, 0, m - 1, 0, 1, 1, 3);
        kx_Redim(bare.get(), 3, 0, m - 1, 0, 1, 1, 3);
        ASSERT_EQ(kx_XYZFromUVList(s, cyl, uv.get(), 1, xyz.get()), 1);
        ASSERT_EQ(kx_XYZFromUVList(nullptr, cyl, uv.get(), 1, bare.get()), 1);
        double worst = 0;
        for (int i = 0; i < m; ++i) {
            double p[3], d[3], q[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = kx::A3(xyz.get(), i, 0, c + 1);
                d[c] = kx::A3(xyz.get(), i, 1, c + 1);
                q[c] = kx::A3(bare.get(), i, 0, c + 1);
            }
            EXPECT_NEAR(planeValue(p), level, 1e-12) << i;
            EXPECT_NEAR(d[0] * n[0] + d[1] * n[1] + d[2] * n[2], 0, 1e-12 * std::hypot(d[0], d[1], d[2]))
                << i;
            // Moved along the plane's normal only, by the host's miss.
            const double miss = planeValue(q) - level;
            worst = std::max(worst, std::fabs(miss));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], q[c] - miss * n[c], 1e-12) << i;
            EXPECT_NEAR(std::hypot(q[0], q[1]), r, 1e-9) << i; // the bare rows on the cylinder
        }
        EXPECT_GT(worst, 1e-6); // the projection had work to do
        // The 3-D query of the snake itself.
        double p[3];
        ASSERT_EQ(kx_CurvePt(s, 0.5 / 6, p), 1);
        EXPECT_NEAR(planeValue(p), level, 1e-12);
    }
}

} // namespace

namespace {

// The other cutters of an intersection snake on a sphere of radius 3 (the
// octant, so its points between table nodes leave every cut by the
// interpolation error): a point cutter cuts at the sphere about it through
// the snake's point, a line cutter at the cylinder about it, a flat
// cutting surface (a tilted bilinear patch) at its plane; the points lie
// on that cut and the tangents in it.
TEST_F(Surfaces, IntersectionSnakePointsOnPointLineAndFlatSurfaceCuts) {
    kx_OBJ sph = sb->sphereOctant(3, 16);
    kx_OBJ mag = build(model, "M", "AbsMagnet", {sph, 0.3, 0.4});
    double P[3];
    ASSERT_EQ(kx_EvalPoint(mag, P), 1);
    const double C[3] = {0.4, -0.3, 0.2}, ax[3] = {0.6, 0.0, 0.8}; // a point, and a unit axis through it
    kx_OBJ c0 = kxtest::point(model, "C0", C[0], C[1], C[2]);
    kx_OBJ axis =
        build(model, "AX", "Line",
              {kx_DEFAULTOBJECT, c0, kxtest::point(model, "C1", C[0] + ax[0], C[1], C[2] + ax[2])}, {8, 1});
    // The plane through C with normal (0.48, 0.6, 0.64), as a bilinear patch.
    const double n[3] = {0.48, 0.6, 0.64}, e1[3] = {0.8, 0, -0.6}, e2[3] = {-0.36, 0.8, -0.48};
    kxtest::Net net;
    for (double b : {-4.0, 4.0})
        for (double a : {-4.0, 5.0})
            net.push_back(
                {C[0] + a * e1[0] + b * e2[0], C[1] + a * e1[1] + b * e2[1], C[2] + a * e1[2] + b * e2[2]});
    kx_OBJ flat = sb->bsurf(net, 2, 1, 1);
    auto sq = [](double x) { return x * x; };
    struct Case {
        const char *what;
        kx_OBJ cutter;
        // The implicit value of a point and its gradient's direction there.
        std::function<double(const double *)> f;
        std::function<void(const double *, double *)> grad;
    } cases[] = {
        {"point", c0,
         [&](const double *p) { return std::sqrt(sq(p[0] - C[0]) + sq(p[1] - C[1]) + sq(p[2] - C[2])); },
         [&](const double *p, double *g) {
             for (int k = 0; k < 3; ++k)
                 g[k] = p[k] - C[k];
         }},
        {"line", axis,
         [&](const double *p) {
             const double d[3] = {p[0] - C[0], p[1] - C[1], p[2] - C[2]};
             const double a = d[0] * ax[0] + d[1] * ax[1] + d[2] * ax[2];
             return std::sqrt(sq(d[0] - a * ax[0]) + sq(d[1] - a * ax[1]) + sq(d[2] - a * ax[2]));
         },
         [&](const double *p, double *g) {
             const double d[3] = {p[0] - C[0], p[1] - C[1], p[2] - C[2]};
             const double a = d[0] * ax[0] + d[1] * ax[1] + d[2] * ax[2];
             for (int k = 0; k < 3; ++k)
                 g[k] = d[k] - a * ax[k];
         }},
        {"flat cutting surface", flat,
         [&](const double *p) { return (p[0] - C[0]) * n[0] + (p[1] - C[1]) * n[1] + (p[2] - C[2]) * n[2]; },
         [&](const double *, double *g) {
             for (int k = 0; k < 3; ++k)
                 g[k] = n[k];
         }},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "S" + std::to_string(k++);
        kx_OBJ s = build(model, name.c_str(), "IntSnake", {kx_DEFAULTOBJECT, mag, c.cutter, mag}, {6, 1});
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        const double level = c.f(P);
        const int m = 11;
        kx::ScopedArray t(kx_ARRAY_REAL), uv(kx_ARRAY_REAL), xyz(kx_ARRAY_REAL), bare(kx_ARRAY_REAL);
        kx_Redim(t.get(), 1, 0, m - 1);
        for (int i = 0; i < m; ++i)
            kx::A1(t.get(), i) = (i + 0.5) / m;
        kx_Redim(uv.get(), 3, 0, m - 1, 0, 1, 1, 2);
        kx_OBJ host = nullptr;
        ASSERT_TRUE(kx_Snake(s, t.get(), 0, 1, &host, uv.get()));
        ASSERT_EQ(host, sph);
        kx_Redim(xyz.get(), 3, 0, m - 1, 0, 1, 1, 3);
        kx_Redim(bare.get(), 3, 0, m - 1, 0, 1, 1, 3);
        ASSERT_EQ(kx_XYZFromUVList(s, sph, uv.get(), 1, xyz.get()), 1);
        ASSERT_EQ(kx_XYZFromUVList(nullptr, sph, uv.get(), 1, bare.get()), 1);
        double worst = 0;
        for (int i = 0; i < m; ++i) {
            double p[3], d[3], q[3], g[3];
            for (int j = 0; j < 3; ++j) {
                p[j] = kx::A3(xyz.get(), i, 0, j + 1);
                d[j] = kx::A3(xyz.get(), i, 1, j + 1);
                q[j] = kx::A3(bare.get(), i, 0, j + 1);
            }
            worst = std::max(worst, std::fabs(c.f(q) - level));
            EXPECT_NEAR(c.f(p), level, 1e-12) << i;
            c.grad(p, g);
            EXPECT_NEAR(d[0] * g[0] + d[1] * g[1] + d[2] * g[2], 0,
                        1e-12 * std::hypot(d[0], d[1], d[2]) * std::hypot(g[0], g[1], g[2]))
                << i;
            // Moved only across the cut, by the host's miss.
            EXPECT_NEAR(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), std::fabs(c.f(q) - level), 1e-12)
                << i;
        }
        EXPECT_GT(worst, 1e-7); // the host's own points miss the cut
    }
}

} // namespace
