// The tables a surface evaluation leaves behind for exact B-spline forms:
// the derivative tables at the grid nodes against the exact form on the
// left side of a break, the Hermite entries on both sides of a tangent
// break, and tables that stay the same when surfaces of other shapes are
// tabulated in between (the work memory is shared between tabulations).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../../../KXKernel/src/core/table_budget.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"
#include "support/sweep_models.h"
#include "support/temp_folder.h"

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

    // The row at a list value: points and v derivatives over every v entry,
    // components numbered 1 to 3 as in the table.
    int at = -1;
    for (int k = 0; k <= ul->upper[0]; ++k)
        if (kx::A1(ul, k) == 0.25) at = k;
    ASSERT_GE(at, 0);
    kx::ScopedArray row(kx_ARRAY_REAL);
    ASSERT_EQ(kx_GetHermiteTableUConst(s, 0.25, &row), 1);
    ASSERT_EQ(row.get()->nDim, 3);
    EXPECT_EQ(row.get()->upper[0], vl->upper[0]);
    EXPECT_EQ(row.get()->lower[2], 1);
    EXPECT_EQ(row.get()->upper[2], 3);
    for (int j = 0; j <= vl->upper[0]; ++j)
        for (int c = 1; c <= 3; ++c) {
            EXPECT_EQ(kx::A3(row.get(), j, 0, c), kx::A4(H, at, j, 0, c));
            EXPECT_EQ(kx::A3(row.get(), j, 1, c), kx::A4(H, at, j, 2, c));
        }
    EXPECT_EQ(kx_GetHermiteTableUConst(s, 0.26, &row), 0); // not a list value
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

// Bits of a list of numbers, to compare answers exactly (NaN included).
std::string bitsOf(const std::vector<double> &v) {
    return std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(double));
}

// The stream of an object (kx_StreamObject written into a string).
std::string streamOf(kx_MODEL m, kx_OBJ o) {
    struct Sink {
        std::string bytes;
        static int put(void *user, void *p, int n) {
            static_cast<Sink *>(user)->bytes.append(static_cast<const char *>(p), size_t(n));
            return 1;
        }
    } sink;
    KXStreamContext out{0, &sink, Sink::put};
    kx_OBJ src = o;
    EXPECT_EQ(kx_StreamObject(&out, m, &src), 1);
    return sink.bytes;
}

// A surface with an exact form makes its derivative and Hermite tables
// only when they are first asked for. Whether they were made before a
// query or not, every query answers with the same bits: each one below runs
// on the surface evaluated afresh (its tables owed) and on its twin whose
// tables were made first; the rational patch has breaks in both directions
// and the points lie between table nodes, beside and on the breaks, on the
// edges and outside the square.
TEST_F(SurfaceTables, QueriesAnswerTheSameBitsWhetherOrNotTheOwedTablesWereMade) {
    kx_OBJ made = brokenSurface(), owed = brokenSurface();
    ASSERT_EQ(kx_ForceValidTable(made), 1);
    ASSERT_NE(kx_GetSurfaceHermiteTable(made), nullptr);
    // The bytes whose blocks stand while the twin owes its tables.
    ASSERT_EQ(kx_ForceValidTable(owed), 1);
    const size_t owing = kxt_GetTableBytesMade();
    ASSERT_NE(kx_GetSurfaceUVDerivs(owed), nullptr);
    ASSERT_EQ(kxt_GetTableBytesMade(), owing + 3 * size_t(9 * 9 * 3) * sizeof(double));

    using Answer = std::vector<double>;
    using Query = std::function<Answer(kx_OBJ, const double *)>;
    auto with = [](int rc, std::initializer_list<const double *> outs) {
        Answer a{double(rc)};
        for (const double *p : outs)
            a.insert(a.end(), p, p + 3);
        return a;
    };
    // Each query with the code it answers on success.
    const std::vector<std::tuple<std::string, int, Query>> queries = {
        {"kx_SurfacePt", 1,
         [&](kx_OBJ s, const double *uv) {
             double p[3] = {0, 0, 0};
             return with(kx_SurfacePt(s, uv, p), {p});
         }},
        {"kx_SurfacePtLevel1", 1,
         [&](kx_OBJ s, const double *uv) {
             double p[3] = {0, 0, 0}, du[3] = {0, 0, 0}, dv[3] = {0, 0, 0};
             return with(kx_SurfacePtLevel1(s, uv, p, du, dv), {p, du, dv});
         }},
        {"kx_SurfPoint", 1,
         [&](kx_OBJ s, const double *uv) {
             double p[3] = {0, 0, 0};
             return with(kx_SurfPoint(s, uv, p), {p});
         }},
        {"kx_SurfPointLevel1", 1,
         [&](kx_OBJ s, const double *uv) {
             const int side[2] = {1, 0};
             double p[3] = {0, 0, 0}, du[3] = {0, 0, 0}, dv[3] = {0, 0, 0};
             int brk[2] = {0, 0};
             Answer a = with(kx_SurfPointLevel1(s, uv, side, p, du, dv, brk), {p, du, dv});
             a.insert(a.end(), {double(brk[0]), double(brk[1])});
             return a;
         }},
        {"kx_SurfaceNormal", 0,
         [&](kx_OBJ s, const double *uv) {
             double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
             return with(kx_SurfaceNormal(s, uv, p, n), {p, n});
         }},
        {"kx_SfDeriv", 0,
         [&](kx_OBJ s, const double *uv) {
             double p[3] = {0, 0, 0}, ru[3] = {0, 0, 0}, rv[3] = {0, 0, 0}, n[3] = {0, 0, 0};
             return with(kx_SfDeriv(s, 0, uv, p, ru, rv, n), {p, ru, rv, n});
         }},
        {"kx_SurfacePtLevel2", 1,
         [&](kx_OBJ s, const double *uv) {
             double p[3] = {0, 0, 0}, ru[3] = {0, 0, 0}, rv[3] = {0, 0, 0}, ruu[3] = {0, 0, 0},
                    ruv[3] = {0, 0, 0}, rvv[3] = {0, 0, 0};
             return with(kx_SurfacePtLevel2(s, uv, p, ru, rv, ruu, ruv, rvv), {p, ru, rv, ruu, ruv, rvv});
         }},
        {"kx_DerivsOfUnitNormal1", 0,
         [&](kx_OBJ s, const double *uv) {
             double n[3] = {0, 0, 0}, nu[3] = {0, 0, 0}, nv[3] = {0, 0, 0};
             return with(kx_DerivsOfUnitNormal1(s, uv, n, nu, nv), {n, nu, nv});
         }},
        {"kx_SurfaceHermitePoint", 1,
         [&](kx_OBJ s, const double *uv) {
             const int side[2] = {0, 1};
             double p[3] = {0, 0, 0}, ru[3] = {0, 0, 0}, rv[3] = {0, 0, 0}, ruv[3] = {0, 0, 0};
             int brk[2] = {0, 0};
             return with(kx_SurfaceHermitePoint(s, uv, side, 1, 1, p, ru, rv, ruv, brk), {p, ru, rv, ruv});
         }},
        {"kx_Surface with derivatives", 1,
         [&](kx_OBJ s, const double *uv) {
             kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
             kx_Redim(&U, 1, 0, 1);
             kx_Redim(&V, 1, 0, 1);
             kx::A1(&U, 0) = uv[0];
             kx::A1(&U, 1) = 0.5 * uv[0] + 0.25;
             kx::A1(&V, 0) = uv[1];
             kx::A1(&V, 1) = 0.3;
             const int rc = kx_Surface(s, &U, &V, 1, &R);
             const double *d = static_cast<const double *>(R.a.data);
             Answer a{double(rc)};
             if (rc) a.insert(a.end(), d, d + 2 * 2 * 3 * 3);
             return a;
         }},
        {"kx_GetSurfaceHermiteTableDims and the lists", 1,
         [&](kx_OBJ s, const double *uv) {
             int mu = 0, mv = 0;
             Answer a{double(kx_GetSurfaceHermiteTableDims(s, &mu, &mv)), double(mu), double(mv)};
             for (const s_Array *l : {kx_GetSurfaceUList(s), kx_GetSurfaceVList(s)})
                 if (l && l->nDim == 1) {
                     const double *d = static_cast<const double *>(l->data);
                     a.insert(a.end(), d, d + l->upper[0] + 1);
                 }
             a.push_back(uv[1]);
             return a;
         }},
        {"kx_GetHermiteTableUConst and VConst", 1,
         [&](kx_OBJ s, const double *uv) {
             kx::ScopedArray A(kx_ARRAY_REAL), B(kx_ARRAY_REAL);
             Answer a{double(kx_GetHermiteTableUConst(s, 0.5, &A)), double(kx_GetHermiteTableVConst(s, 0.3, &B))};
             for (const s_Array *t : {A.get(), B.get()})
                 if (t->nDim == 3) {
                     const double *d = static_cast<const double *>(t->data);
                     a.insert(a.end(), d, d + size_t(t->upper[0] + 1) * 6);
                 }
             a.push_back(uv[0]);
             return a;
         }},
    };
    const double at[][2] = {{0.3131, 0.7171}, {0.5 - 1e-7, 0.3 + 1e-7}, {0.5, 0.3},    {0.0625, 0.29},
                            {0.77, 0.05},     {1.0, 1.0},               {0.0, 0.55},   {1.01, 0.4},
                            {-0.02, 0.6}};
    for (const auto &[name, success, query] : queries)
        for (const auto &uv : at) {
            SCOPED_TRACE(name + " at " + std::to_string(uv[0]) + " " + std::to_string(uv[1]));
            kx_InvalidateObject(owed);
            ASSERT_EQ(kx_ForceValidTable(owed), 1);
            ASSERT_EQ(kxt_GetTableBytesMade(), owing);
            const Answer first = query(owed, uv), asMade = query(made, uv);
            EXPECT_EQ(first.at(0), double(success));
            EXPECT_EQ(bitsOf(first), bitsOf(asMade));
        }
    // The tables made at the first ask are those of the twin, and the
    // stream of a surface that owes them is that of one that made them.
    kx_InvalidateObject(owed);
    ASSERT_EQ(kx_ForceValidTable(owed), 1);
    ASSERT_EQ(kxt_GetTableBytesMade(), owing);
    const std::string owedStream = streamOf(model, owed);
    EXPECT_EQ(bitsOf(tables(owed)), bitsOf(tables(made)));
    EXPECT_EQ(streamOf(model, owed), owedStream);
}

} // namespace

namespace {

// A snake's 3-D breaks: its own corners in (u, v) carried onto the host,
// and the places where it crosses a crease of the host. Both must be in the
// curve's break list, or the tabulated 3-D points cut the corner.
class SnakeBreaks : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    kx_OBJ mag(kx_OBJ s, double u, double v) {
        return kxtest::build(model, sb->name("M").c_str(), "AbsMagnet", {s, u, v});
    }
    // The roof x = 2u, y = v, z = 1 - |2u - 1|: a crease along u = 0.5.
    kx_OBJ roof() {
        return sb->bsurf({{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 1, 0}}, 3, 1, 1);
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

// A curve's box is the box of the points of its table, rows 0 to n: an arc
// with a side of its box set by a row inside, and a line that runs back,
// its tangent rows outside its points.
using CurveBox = kxtest::KernelTest;

TEST_F(CurveBox, IsTheBoxOfTheTablePoints) {
    kx_MODEL m = model;
    const double endAngle = 165.0 * M_PI / 180.0;
    char end[160];
    std::snprintf(end, sizeof end, "AbsPoint E 1 1 / %.17g %.17g 0 ;", 3 * std::cos(endAngle), 3 * std::sin(endAngle));
    for (const char *rec : {"AbsPoint C 1 1 / 0 0 0 ;", "AbsPoint S 1 1 / 3 0 0 ;", (const char *)end,
                            "AbsPoint L0 1 1 / 5 1 2 ;", "AbsPoint L1 1 1 / -1 4 -3 ;",
                            "Arc A 1 1 8x4 / * 1 C S E ;", "Line L 1 1 8x4 / * L0 L1 ;"})
        ASSERT_TRUE(kx_CreateObjectFromSyntax(m, rec, nullptr)) << rec;
    for (const char *name : {"A", "L"}) {
        kx_OBJ c = kx_GetObjectFromName(m, name);
        ASSERT_TRUE(c && kx_ForceValidTable(c)) << name;
        int n = 0;
        const s_Array *t = kx_GetCurveTable(c, &n);
        ASSERT_TRUE(t && n == 32) << name;
        double lo[3], hi[3];
        for (int k = 0; k < 3; ++k)
            lo[k] = hi[k] = kx::A3(t, 0, 0, k + 1);
        for (int i = 1; i <= n; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], kx::A3(t, i, 0, k + 1));
                hi[k] = std::max(hi[k], kx::A3(t, i, 0, k + 1));
            }
        BBox box{};
        ASSERT_TRUE(kx_GetObjectBBox(c, &box)) << name;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(box.min[k], lo[k]) << name << " " << k;
            EXPECT_EQ(box.max[k], hi[k]) << name << " " << k;
        }
        // The fixture tells a walk that stops early or strides wrong: a side
        // of the arc's box is set by a row inside, one of the line's by its
        // last row.
        bool last = false, inside = false;
        for (int k = 0; k < 3; ++k)
            for (int i = 1; i <= n; ++i) {
                const double v = kx::A3(t, i, 0, k + 1);
                if ((v == lo[k] && v != kx::A3(t, 0, 0, k + 1)) || (v == hi[k] && v != kx::A3(t, 0, 0, k + 1)))
                    (i == n ? last : inside) = true;
            }
        EXPECT_TRUE(std::string(name) == "A" ? inside : last) << name;
    }
}

TEST_F(SnakeBreaks, CornersInUVBecomeBreaksInSpace) {
    kx_OBJ plane = sb->plane(0, 0, 4, 2, 0); // (u, v) -> (4u, 2v, 0)
    kx_OBJ s = kxtest::build(
        model, "S", "BSnake",
        {kx_DEFAULTOBJECT, mag(plane, 0.1, 0.1), mag(plane, 0.5, 0.9), mag(plane, 0.9, 0.1)}, {7, 1, 1}, {3});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    // The polyline (0.1, 0.1) - (0.5, 0.9) - (0.9, 0.1) on the plane.
    for (double t : {0.25, 0.4, 0.5, 0.6, 0.75}) {
        const double u = 0.1 + 0.8 * t, v = t <= 0.5 ? 0.1 + 1.6 * t : 0.9 - 1.6 * (t - 0.5);
        double p[3];
        ASSERT_EQ(kx_CurvePt(s, t, p), 1);
        EXPECT_NEAR(p[0], 4 * u, 1e-9) << t;
        EXPECT_NEAR(p[1], 2 * v, 1e-9) << t;
        EXPECT_NEAR(p[2], 0.0, 1e-12) << t;
    }
    ASSERT_EQ(kx_NumCurveBreaks(s, -1), 1);
    const s_Break *b = kx_GetCurveBreak(s, -1, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->t, 0.5, 1e-12);
    EXPECT_EQ(b->order, 1);
    EXPECT_EQ(b->dim, 3);
    const double want[3][3] = {{2, 1.8, 0}, {3.2, 3.2, 0}, {3.2, -3.2, 0}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(b->value[c], want[0][c], 1e-12);
        EXPECT_NEAR(b->left[c], want[1][c], 1e-9);
        EXPECT_NEAR(b->right[c], want[2][c], 1e-9);
    }
}

TEST_F(SnakeBreaks, CrossingAHostCreaseIsABreak) {
    kx_OBJ host = roof();
    // (0.1, 0.2) to (0.8, 0.7): u = 0.5 at t = 4/7, between the table's nodes.
    kx_OBJ s = kxtest::build(model, "S", "LineSnake",
                             {kx_DEFAULTOBJECT, mag(host, 0.1, 0.2), mag(host, 0.8, 0.7)}, {8, 1});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const double tc = 4.0 / 7.0;
    for (double t : {0.5, 0.55, tc, 0.6, 0.65}) {
        const double u = 0.1 + 0.7 * t, v = 0.2 + 0.5 * t;
        double p[3];
        ASSERT_EQ(kx_CurvePt(s, t, p), 1);
        EXPECT_NEAR(p[0], 2 * u, 1e-9) << t;
        EXPECT_NEAR(p[1], v, 1e-9) << t;
        EXPECT_NEAR(p[2], 1 - std::fabs(2 * u - 1), 1e-9) << t;
    }
    ASSERT_EQ(kx_NumCurveBreaks(s, -1), 1);
    const s_Break *b = kx_GetCurveBreak(s, -1, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->t, tc, 1e-9);
    EXPECT_EQ(b->order, 1);
    // d/dt = (1.4, 0.5, +-1.4): rising before the crease, falling after.
    const double left[3] = {1.4, 0.5, 1.4}, right[3] = {1.4, 0.5, -1.4};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(b->left[c], left[c], 1e-9);
        EXPECT_NEAR(b->right[c], right[c], 1e-9);
    }
    // The cubic approximation in space keeps a knot of full multiplicity there.
    NURBCurve f;
    kx_InitializeNURBCurve(&f);
    ASSERT_EQ(kx_MakeCvSnNUBSApprox(s, 3, &f), 1);
    int at = 0;
    for (int i = f.knots.lower[0]; i <= f.knots.upper[0]; ++i)
        if (std::fabs(kx::A1(&f.knots, i) - tc) < 1e-9) ++at;
    EXPECT_GE(at, 3);
    kx_DeallocateNURBCurve(&f);
}

} // namespace

namespace {

class CurveRecords : public kxtest::KernelTest {};

// A re-evaluation keeps the table's storage while the divisions stay; a new
// division multiplier sizes it anew.
TEST_F(CurveRecords, TableStorageIsKeptUntilTheDivisionsChange) {
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 3, 4, 0);
    kx_OBJ l = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    int n = 0;
    const s_Array *T = kx_GetCurveTable(l, &n);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(n, 8);
    const void *storage = T->data;
    kx_InvalidateObjectAndDependencies(l);
    T = kx_GetCurveTable(l, &n);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->data, storage);
    kx_SetModelDivMult(model, 2);
    kx_InvalidateObjectAndDependencies(l);
    T = kx_GetCurveTable(l, &n);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(n, 16);
    EXPECT_EQ(T->upper[0], 17);
    EXPECT_NEAR(kx::A3(T, 16, 0, 1), 3.0, 1e-15);
}

// An order-1 break whose two derivatives differ by less than a thousandth
// of the curve's size (the mean of its box's sides) in every coordinate is
// a tangent-continuous joint: order 2.
TEST_F(CurveRecords, NearlySmoothCornersBecomeOrder2) {
    struct Case {
        double bend;
        int order;
    };
    int k = 0;
    for (const Case &c : {Case{0.0001, 2}, Case{0.001, 1}}) {
        const std::string s = std::to_string(k++);
        kx_OBJ p0 = kxtest::point(model, ("P0" + s).c_str(), 0, 0, 0);
        kx_OBJ p1 = kxtest::point(model, ("P1" + s).c_str(), 1, 0, 0);
        kx_OBJ p2 = kxtest::point(model, ("P2" + s).c_str(), 2, c.bend, 0);
        kx_OBJ bc =
            kxtest::build(model, ("C" + s).c_str(), "BCurve", {kx_DEFAULTOBJECT, p0, p1, p2}, {8, 1, 1}, {3});
        ASSERT_EQ(kx_ForceValidTable(bc), 1) << kx_GetObjectError(bc);
        ASSERT_EQ(kx_NumCurveBreaks(bc, -1), 1);
        const s_Break *br = kx_GetCurveBreak(bc, -1, 1);
        EXPECT_NEAR(br->t, 0.5, 1e-12);
        EXPECT_NEAR(br->right[1] - br->left[1], 2 * c.bend, 1e-12);
        EXPECT_EQ(br->order, c.order) << c.bend;
    }
}

// Clearing a curve throws away its valid flag and an evaluation error, but
// keeps a syntax error: the codes 8 to 106 and no others.
TEST_F(CurveRecords, ClearingKeepsOnlySyntaxErrors) {
    kx_OBJ a = kxtest::point(model, "A", 0, 0, 0), b = kxtest::point(model, "B", 3, 4, 5);
    kx_OBJ l = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    for (int code : {7, 8, 50, 106, 107, 235}) {
        ASSERT_EQ(kx_ForceValidTable(l), 1) << code;
        kx_SetObjectError(l, code);
        kx_InvalidateObjectAndDependencies(l);
        EXPECT_FALSE(kx_TestObjectFlag(l, KXOF_VALID)) << code;
        EXPECT_EQ(kx_GetObjectError(l), code >= 8 && code <= 106 ? code : 0) << code;
        kx_SetObjectError(l, 0);
    }
}

// A surface whose evaluation fails keeps nothing of an earlier shape: a
// PolySurf whose second piece leaves a gap (error 386) streams the same
// bytes before and after a spell without the gap, when its tables were
// filled with the joined shape.
TEST_F(CurveRecords, AFailedSurfaceKeepsNoTablesOfAnEarlierShape) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ a = sb.bsurf({{0, 0, 0}, {1, 0, 0.2}, {0, 1, 0}, {1, 1, 0.2}}, 2, 1, 1);
    kx_OBJ b = sb.bsurf({{1.5, 0, 0.2}, {2, 0, 0.7}, {1.5, 1, 0.2}, {2, 1, 0.7}}, 2, 1, 1); // P5 to P8
    kx_OBJ poly = kxtest::build(model, "PS", "PolySurf", {a, 0.4, b, 1.0}, {8, 1, 8, 1, 0}, {2});
    ASSERT_NE(poly, nullptr);
    auto moveEdge = [&](double x) {
        for (const char *p : {"P5", "P7"}) {
            kx_OBJ o = kx_GetObjectFromName(model, p);
            ASSERT_EQ(kx_SetObjectReal(o, 0, x), 0);
            kx_InvalidateObjectAndDependencies(o);
        }
    };
    EXPECT_EQ(kx_ForceValidTable(poly), 0);
    ASSERT_EQ(kx_GetObjectError(poly), KX_ERR_POLYSURF_DISCONTINUOUS);
    const std::string failed = streamOf(model, poly);
    moveEdge(1.0);
    ASSERT_EQ(kx_ForceValidTable(poly), 1) << kx_GetObjectError(poly);
    moveEdge(1.5);
    EXPECT_EQ(kx_ForceValidTable(poly), 0);
    ASSERT_EQ(kx_GetObjectError(poly), KX_ERR_POLYSURF_DISCONTINUOUS);
    const std::string again = streamOf(model, poly);
    EXPECT_EQ(again.size(), failed.size());
    EXPECT_TRUE(again == failed);
}

// A graph's breaks: a PolyGraph has one where its pieces meet, kept only
// strictly inside (1e-8, 0.99999999); a BGraph of degree 1 through
// (v0, 1, 2, 4) has corners at 1/3 and 2/3 with values 1 and 2. The spread
// of those values (1, where the spread of the parameters is 1/3 and the
// largest value 2) sets the threshold below which a corner whose slopes
// differ by 3 v0 counts as smooth (order 2).
TEST(GraphBreaks, KeptInsideTheOpenIntervalAndSmoothWithinTheValueSpread) {
    kx_SetCallbacksEnabled(1);
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    int k = 0;
    auto bgraph = [&](std::vector<double> v) {
        std::vector<kxtest::Arg> args(v.begin(), v.end());
        return kxtest::build(m, ("G" + std::to_string(k++)).c_str(), "BGraph", args, {1}, {int32_t(v.size())});
    };
    kx_OBJ g1 = bgraph({0, 0.5}), g2 = bgraph({0.5, 2});
    for (double s : {5e-9, 2e-8, 0.5, 0.99999998, 0.999999995}) {
        kx_OBJ pg = kxtest::build(m, ("PG" + std::to_string(k++)).c_str(), "PolyGraph", {g1, s, g2, 1.0}, {}, {2});
        ASSERT_EQ(kx_ForceValidTable(pg), 1) << s;
        const bool inside = s > 1e-8 && s < 0.99999999;
        ASSERT_EQ(kx_NumGraphBreaks(pg, -1), inside ? 1 : 0) << s;
        if (inside) EXPECT_EQ(kx_GetGraphBreak(pg, -1, 1)->t, s);
    }
    for (double jump : {0.0009, 0.0011}) {
        kx_OBJ g = bgraph({jump / 3, 1, 2, 4});
        ASSERT_EQ(kx_ForceValidTable(g), 1);
        ASSERT_EQ(kx_NumGraphBreaks(g, -1), 2);
        const s_Break *first = kx_GetGraphBreak(g, -1, 1), *second = kx_GetGraphBreak(g, -1, 2);
        EXPECT_NEAR(first->right[0] - first->left[0], jump, 1e-12);
        EXPECT_EQ(first->order, jump < 0.001 ? 2 : 1) << jump;
        EXPECT_EQ(second->order, 1); // slopes 3 and 6
    }
    kx_DestroyModel(m);
    kx_AccessDone();
}

} // namespace

namespace {

kx_OBJ named(kx_MODEL m, const std::string &name) {
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (name == kx_GetObjectName(o)) return o;
    return nullptr;
}

// The accurate point: the object on its model's accurate-evaluation list.
bool accuratePoint(kx_OBJ o, const double uv[2], double p[3]) {
    SDAH l{1, &o};
    kx_AddModelAccObjs(kx_GetObjectModel(o), &l);
    const int ok = kx_SurfacePt(o, uv, p);
    kx_RemoveModelAccObjs(kx_GetObjectModel(o), &l);
    return ok != 0;
}

} // namespace

// Blends whose cross derivative grows like 1/h at their corners: BlendCtr
// (the bump through its centre), BlendSurf2 with edges 1 and 3 flagged and
// SuperBlend with edges 1, 2 and 4 flagged. The corner twists next to a
// flagged edge are zero; at every corner the table's answer near the corner
// lies within the chord tolerance (0.00125 of the size) of the surface,
// where the difference twist of 1e5 times the size put it tens of thousands
// of tolerances away (and a zero twist alone, tens: such a corner has no
// tangent plane, and only narrower corner cells follow it).
TEST(BlendCornerTables, CornerCellsFollowTheSurface) {
    kxtest::SweepModelsScope scope;
    kx_MODEL m = kxtest::loadSweepModel(std::string(KX_TEST_DATA_DIR) + "/models/sweep/blends.vz2");
    ASSERT_NE(m, nullptr);
    const struct {
        const char *name;
        bool zeroTwists;
    } cases[] = {{"BC", false}, {"B2", true}, {"SB", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kx_OBJ o = named(m, c.name);
        ASSERT_TRUE(o && kx_ForceValidTable(o));
        const double size = kx_GetObjectSize(o);
        int mu = 0, mv = 0;
        ASSERT_TRUE(kx_GetSurfaceHermiteTableDims(o, &mu, &mv));
        const s_Array *H = kx_GetSurfaceHermiteTable(o);
        for (const auto &[i, j] : {std::pair{0, 0}, {mu, 0}, {mu, mv}, {0, mv}}) {
            double twist = 0;
            for (int x = 1; x <= 3; ++x)
                twist = std::max(twist, std::fabs(kx::A4(H, i, j, 3, x)));
            if (c.zeroTwists) EXPECT_EQ(twist, 0.0) << "corner (" << i << ", " << j << ")";
        }
        for (double u : {0.013, 0.037, 0.963, 0.991})
            for (double v : {0.013, 0.037, 0.963, 0.991}) {
                const double uv[2] = {u, v};
                double p[3], q[3];
                ASSERT_TRUE(kx_SurfacePt(o, uv, p));
                ASSERT_TRUE(accuratePoint(o, uv, q));
                EXPECT_LT(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), 0.00125 * size)
                    << "at (" << u << ", " << v << ")";
            }
    }
    kx_DestroyModel(m);
}

// Only the corners next to a flagged edge lose their twist: BlendSurf2
// with edge 1 (v = 0) alone flagged keeps the twists at v = 1.
TEST(BlendCornerTables, OnlyCornersNextToAFlaggedEdgeLoseTheirTwist) {
    kxtest::SweepModelsScope scope;
    std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/models/sweep/blends.vz2");
    std::stringstream text;
    text << in.rdbuf();
    std::string model = text.str();
    const std::string flags = "A:KXKListSize0(4) / 5 0.1 * *";
    const size_t at = model.find(flags);
    ASSERT_NE(at, std::string::npos);
    model.replace(at, flags.size(), "A:KXKListSize0(4) / 1 0.1 * *");
    kxtest::TempFolder folder;
    kx_MODEL m = kxtest::loadSweepModel(folder.write("edge1.vz2", model));
    ASSERT_NE(m, nullptr);
    kx_OBJ o = named(m, "B2");
    ASSERT_TRUE(o && kx_ForceValidTable(o));
    int mu = 0, mv = 0;
    ASSERT_TRUE(kx_GetSurfaceHermiteTableDims(o, &mu, &mv));
    const s_Array *H = kx_GetSurfaceHermiteTable(o);
    auto twist = [&](int i, int j) {
        return std::fabs(kx::A4(H, i, j, 3, 1)) + std::fabs(kx::A4(H, i, j, 3, 2)) +
               std::fabs(kx::A4(H, i, j, 3, 3));
    };
    EXPECT_EQ(twist(0, 0), 0.0);
    EXPECT_EQ(twist(mu, 0), 0.0);
    EXPECT_GT(twist(0, mv), 0.1);
    EXPECT_GT(twist(mu, mv), 0.1);
    kx_DestroyModel(m);
}

// Surfaces whose difference table misses between its nodes: DegenSurf DS
// runs a curve through a relabel that turns within one of its 4 divisions
// (the points were 3.6 tolerances off), Blister BL rises like v^1.5 from
// its host (a profile without a second derivative at v = 0: its v
// derivatives 5 tolerances off, and 1.4 with cells narrowed for their points
// alone), BlendCtr BC has a bump whose slope turns within a cell of its
// 8 x 6 table (1.4). Between the nodes each answer now lies within the
// chord tolerance (0.00125 of the size) of the surface, derivatives within
// that fraction of the larger of the size and the derivative, times the
// grid's divisions. A surface its table follows, BlendSurf BS, keeps its
// table as it was: one entry a grid node.
TEST(SurfaceTableCells, CellsThatMissTheSurfaceBetweenNodesAreSplit) {
    kxtest::SweepModelsScope scope;
    kx_MODEL m = kxtest::loadSweepModel(std::string(KX_TEST_DATA_DIR) + "/models/sweep/blends.vz2");
    ASSERT_NE(m, nullptr);
    const double at[] = {0.013, 0.037, 0.29, 0.51, 0.77, 0.963, 0.991};
    const double step = 1e-4;
    for (const char *name : {"DS", "BL", "BC"}) {
        SCOPED_TRACE(name);
        kx_OBJ o = named(m, name);
        ASSERT_TRUE(o && kx_ForceValidTable(o));
        const double size = kx_GetObjectSize(o), tol = 0.00125 * size;
        int nu = 0, nv = 0;
        ASSERT_NE(kx_GetSurfaceTable(o, &nu, &nv), nullptr);
        for (double u : at)
            for (double v : at) {
                const double uv[2] = {u, v}, um[2] = {u - step, v}, up[2] = {u + step, v},
                             vm[2] = {u, v - step}, vp[2] = {u, v + step};
                double p[3], du[3], dv[3], q[3], a[3], b[3], c[3], d[3];
                ASSERT_TRUE(kx_SurfacePtLevel1(o, uv, p, du, dv));
                ASSERT_TRUE(accuratePoint(o, uv, q) && accuratePoint(o, um, a) && accuratePoint(o, up, b) &&
                            accuratePoint(o, vm, c) && accuratePoint(o, vp, d));
                double eu = 0, ev = 0, lu = 0, lv = 0;
                for (int x = 0; x < 3; ++x) {
                    const double su = (b[x] - a[x]) / (2 * step), sv = (d[x] - c[x]) / (2 * step);
                    eu += (du[x] - su) * (du[x] - su);
                    ev += (dv[x] - sv) * (dv[x] - sv);
                    lu += su * su;
                    lv += sv * sv;
                }
                EXPECT_LT(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), tol)
                    << "at (" << u << ", " << v << ")";
                EXPECT_LT(std::sqrt(eu), 0.00125 * nu * std::max(size, std::sqrt(lu)))
                    << "u at (" << u << ", " << v << ")";
                EXPECT_LT(std::sqrt(ev), 0.00125 * nv * std::max(size, std::sqrt(lv)))
                    << "v at (" << u << ", " << v << ")";
            }
    }
    kx_OBJ bs = named(m, "BS");
    ASSERT_TRUE(bs && kx_ForceValidTable(bs));
    int nu = 0, nv = 0, mu = 0, mv = 0;
    ASSERT_NE(kx_GetSurfaceTable(bs, &nu, &nv), nullptr);
    ASSERT_TRUE(kx_GetSurfaceHermiteTableDims(bs, &mu, &mv));
    EXPECT_EQ(mu, nu);
    EXPECT_EQ(mv, nv);
    kx_DestroyModel(m);
}
