// The tables a surface evaluation leaves behind for exact B-spline forms:
// the derivative tables at the grid nodes against the exact form on the
// left side of a break, the Hermite entries on both sides of a tangent
// break, and tables that stay the same when surfaces of other shapes are
// tabulated in between (the work memory is shared between tabulations).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

class SurfaceTables : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    kxtest::Net net(int n) {
        kxtest::Net pts;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                pts.push_back({double(i), double(j), std::sin(0.9 * i) * std::cos(0.7 * j) + 0.1 * i * j});
        return pts;
    }
    // A 7 x 7 cubic NURBSurf with a triple knot (a tangent break) at 0.5 in
    // u (a grid node of 8 divisions) and at 0.3 in v (between grid nodes).
    kx_OBJ brokenSurface() {
        std::vector<double> w(49);
        for (int k = 0; k < 49; ++k)
            w[size_t(k)] = 1.0 + 0.2 * std::sin(0.5 * k);
        return sb->nurbsurf(net(7), w, 7, 3, 3, sb->knotList({0.0, 0.5, 0.5, 0.5, 1.0}),
                            sb->knotList({0.0, 0.3, 0.3, 0.3, 1.0}));
    }
    std::vector<double> tables(kx_OBJ s) {
        int nu = 0, nv = 0;
        std::vector<double> all;
        for (const s_Array *a : {static_cast<const s_Array *>(kx_GetSurfaceTable(s, &nu, &nv)),
                                 static_cast<const s_Array *>(kx_GetSurfaceUDerivs(s)),
                                 static_cast<const s_Array *>(kx_GetSurfaceVDerivs(s)),
                                 static_cast<const s_Array *>(kx_GetSurfaceUVDerivs(s)),
                                 static_cast<const s_Array *>(kx_GetSurfaceHermiteTable(s))}) {
            EXPECT_NE(a, nullptr);
            if (!a) continue;
            size_t n = 1;
            for (int d = 0; d < a->nDim; ++d)
                n *= size_t(a->upper[d] - a->lower[d] + 1);
            const double *p = static_cast<const double *>(a->data);
            all.insert(all.end(), p, p + n);
        }
        return all;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(SurfaceTables, DerivativeTablesTakeTheLeftSideOfABreakAndTheGridNodesOfTheList) {
    kx_OBJ s = brokenSurface();
    int nu = 0, nv = 0;
    ASSERT_NE(kx_GetSurfaceTable(s, &nu, &nv), nullptr);
    ASSERT_EQ(nu, 8);
    ASSERT_EQ(nv, 8);
    const s_Array *ul = kx_GetSurfaceUList(s), *vl = kx_GetSurfaceVList(s);
    ASSERT_TRUE(ul && vl);
    // The tangent breaks give doubled list entries: 0.5 among the grid, 0.3 added.
    EXPECT_EQ(ul->upper[0], nu + 1);
    EXPECT_EQ(vl->upper[0], nv + 2);
    NURBSurface form;
    kx_InitializeNURBSurface(&form);
    ASSERT_TRUE(kx_IsSurfNURBExact(s, -1.0, &form));
    const s_Array *du = kx_GetSurfaceUDerivs(s), *dv = kx_GetSurfaceVDerivs(s),
                  *duv = kx_GetSurfaceUVDerivs(s);
    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
    kx_Redim(&U, 1, 0, nu);
    kx_Redim(&V, 1, 0, nv);
    // Just left of every node: the left side of the break at u = 0.5.
    for (int i = 0; i <= nu; ++i)
        kx::A1(&U, i) = i == 0 ? 0.0 : double(i) / nu - 1e-9;
    for (int j = 0; j <= nv; ++j)
        kx::A1(&V, j) = j == 0 ? 0.0 : double(j) / nv - 1e-9;
    kx_Redim(&R, 4, 0, nu, 0, nv, 0, 5, 1, 3);
    ASSERT_EQ(kx_NURBSurfEval(&form, &U, &V, 2, &R, nullptr, nullptr), 0);
    double worst = 0;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            for (int c = 1; c <= 3; ++c) {
                const double pairs[3][2] = {{kx::A3(du, i, j, c), kx::A4(&R, i, j, 1, c)},
                                            {kx::A3(dv, i, j, c), kx::A4(&R, i, j, 2, c)},
                                            {kx::A3(duv, i, j, c), kx::A4(&R, i, j, 4, c)}};
                for (const auto &p : pairs)
                    worst = std::max(worst, std::fabs(p[0] - p[1]) / (1.0 + std::fabs(p[1])));
            }
    EXPECT_LT(worst, 1e-6);
    kx_DeallocateNURBSurface(&form);

    // Both sides of u = 0.5 are in the Hermite table, and they differ.
    const s_Array *H = kx_GetSurfaceHermiteTable(s);
    ASSERT_NE(H, nullptr);
    int left = -1;
    for (int k = 0; k < ul->upper[0]; ++k)
        if (kx::A1(ul, k) == 0.5 && kx::A1(ul, k + 1) == 0.5) left = k;
    ASSERT_GE(left, 0);
    double jump = 0;
    for (int c = 1; c <= 3; ++c)
        jump = std::max(jump, std::fabs(kx::A4(H, left, 2, 1, c) - kx::A4(H, left + 1, 2, 1, c)));
    EXPECT_GT(jump, 1e-3);
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(kx::A3(du, 4, 2, c), kx::A4(H, left, 2, 1, c));
}

TEST_F(SurfaceTables, TablesDoNotDependOnWhatWasTabulatedBefore) {
    kx_OBJ a = brokenSurface();
    kx_OBJ b = sb->bsurf(net(20), 20, 3, 3, 32);
    kx_OBJ c = sb->bsurf(net(5), 5, 2, 3, 3);
    const std::vector<double> first = tables(a);
    for (kx_OBJ o : {b, c, a, b}) {
        kx_InvalidateObject(o);
        ASSERT_FALSE(tables(o).empty());
    }
    EXPECT_EQ(tables(a), first);
    kx_InvalidateObject(a);
    EXPECT_EQ(tables(a), first);
}

} // namespace
