// Intersection snakes on an exact cylinder: a tilted plane cuts an ellipse
// whose points lie on both; a Point off the plane offsets the cut; a
// cutting surface at a magnet on it; the error codes; a written and read
// back model evaluates to the same table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "derived/derived_support.h"
#include "kxkernel/model_file.h"
#include "support/surface_builders.h"

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

constexpr double R = 2;

class IntSnakeTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        cyl = sb->cylinderQuarter(R, 3, 16);
        // The plane z = 1.5 + x / 2.
        tilted = build(model, "T", "Plane3",
                       {point(model, "T0", 0, 0, 1.5), point(model, "T1", 1, 0, 2), point(model, "T2", 0, 1, 1.5)});
        mag = build(model, "M", "AbsMagnet", {cyl, 0.2, 0.5});
    }
    V3 surfaceAt(double u, double v) {
        const std::vector<double> g = kxtest::surfaceGrid(cyl, {u}, {v});
        return {g[0], g[1], g[2]};
    }
    // Host points of the snake table at t = i/n, i = 0..n.
    std::vector<V3> points(kx_OBJ s, std::vector<std::array<double, 2>> *uv = nullptr) {
        int n = 0;
        const s_Array *t = kx_GetSnakeTable(s, &n);
        std::vector<V3> r;
        if (t)
            for (int i = 0; i <= n; ++i) {
                r.push_back(surfaceAt(kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2)));
                if (uv) uv->push_back({kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2)});
            }
        return r;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    kx_OBJ cyl = nullptr, tilted = nullptr, mag = nullptr;
};

double planeValue(V3 P) { return (P.z - 1.5 - 0.5 * P.x) / std::sqrt(1.25); }

TEST_F(IntSnakeTest, PlaneCutsTheCylinderInAnEllipseFromEdgeToEdge) {
    for (const char *type : {"IntSnake", "IntSnake2"}) {
        SCOPED_TRACE(type);
        kx_OBJ s = build(model, type, type,
                         {kx_DEFAULTOBJECT, mag, tilted, point(model, (std::string("On") + type).c_str(), 0, 0, 1.5)},
                         {16, 1});
        ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
        std::vector<std::array<double, 2>> uv;
        const std::vector<V3> p = points(s, &uv);
        ASSERT_EQ(p.size(), 17u);
        // From the edge nearer the magnet (u = 0) to the other.
        EXPECT_NEAR(uv.front()[0], 0, 1e-9);
        EXPECT_NEAR(uv.back()[0], 1, 1e-9);
        const double a = R * std::sqrt(1.25), b = R; // semi-axes in the plane
        const V3 C{0, 0, 1.5}, e1{1 / std::sqrt(1.25), 0, 0.5 / std::sqrt(1.25)}, e2{0, 1, 0};
        const double tol = 1e-6 * 5; // the intersection's tolerance of the host's size
        double prev = -1;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_LT(std::fabs(planeValue(p[i])), tol) << i;
            EXPECT_LT(std::fabs(std::hypot(p[i].x, p[i].y) - R), 1e-9) << i;
            const double x = dtest::dot(p[i] - C, e1), y = dtest::dot(p[i] - C, e2);
            EXPECT_NEAR(x * x / (a * a) + y * y / (b * b), 1, 1e-5) << i;
            // Even spacing in (u, v) arc length.
            if (i > 0) {
                const double step = std::hypot(uv[i][0] - uv[i - 1][0], uv[i][1] - uv[i - 1][1]);
                if (prev > 0) {
                    EXPECT_NEAR(step, prev, 0.02 * prev) << i;
                }
                prev = step;
            }
        }
        // Through the dispatcher between the table points too.
        int n = 0;
        ASSERT_NE(kx_GetSnakeTable(s, &n), nullptr);
        s_Array t, out;
        kx_InitializeArray(&t, 1);
        kx_InitializeArray(&out, 1);
        kx_Redim(&t, 1, 0, 2);
        kx::A1(&t, 0) = 0.03;
        kx::A1(&t, 1) = 0.51;
        kx::A1(&t, 2) = 0.97;
        kx_Redim(&out, 3, 0, 2, 0, 1, 1, 2);
        kx_OBJ host = nullptr;
        ASSERT_TRUE(kx_Snake(s, &t, 0, 1, &host, &out));
        EXPECT_EQ(host, cyl);
        for (int i = 0; i <= 2; ++i)
            EXPECT_LT(std::fabs(planeValue(surfaceAt(kx::A3(&out, i, 0, 1), kx::A3(&out, i, 0, 2)))), 1e-3);
        kx_Redim(&t, 0);
        kx_Redim(&out, 0);
    }
}

TEST_F(IntSnakeTest, PointOffThePlaneCutsAtItsLevel) {
    // One unit off the plane along its normal.
    const V3 P = V3{0, 0, 1.5} + (1.0 / std::sqrt(1.25)) * V3{-0.5, 0, 1};
    kx_OBJ s = build(model, "S", "IntSnake", {kx_DEFAULTOBJECT, mag, tilted, point(model, "Off", P.x, P.y, P.z)},
                     {12, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    const std::vector<V3> p = points(s);
    ASSERT_EQ(p.size(), 13u);
    for (const V3 &q : p) {
        EXPECT_NEAR(planeValue(q), 1, 5e-6);
        EXPECT_NEAR(std::hypot(q.x, q.y), R, 1e-9);
    }
}

TEST_F(IntSnakeTest, CuttingSurfaceAtAMagnetOnItCutsAtTheSurface) {
    // A flat patch z = 1 wider than the cylinder; the Point a magnet on it.
    kx_OBJ deck = sb->plane(-1, -1, 4, 4, 1);
    kx_OBJ on = build(model, "On", "AbsMagnet", {deck, 0.9, 0.9});
    kx_OBJ s = build(model, "S", "IntSnake", {kx_DEFAULTOBJECT, mag, deck, on}, {10, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    const std::vector<V3> p = points(s);
    ASSERT_EQ(p.size(), 11u);
    for (const V3 &q : p) {
        EXPECT_NEAR(q.z, 1, 5e-6);
        EXPECT_NEAR(std::hypot(q.x, q.y), R, 1e-9);
    }
}

TEST_F(IntSnakeTest, ErrorCodes) {
    kx_OBJ flat = sb->plane(0, 0, 2, 2, 1);
    kx_OBJ sliver = sb->bsurf({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 2, 1, 1);
    kx_OBJ onFlat = build(model, "MF", "AbsMagnet", {flat, 0.4, 0.6});
    kx_OBJ onSliver = build(model, "MS", "AbsMagnet", {sliver, 0.4, 0.6});
    kx_OBJ a = point(model, "A", 0.5, 0.5, 0.5);
    kx_OBJ zeroLine = build(model, "Z", "Line", {kx_DEFAULTOBJECT, a, a}, {4, 1});
    auto level = [&](const char *name, double h) {
        const std::string n(name);
        return build(model, name, "Plane3",
                     {point(model, (n + "0").c_str(), 0, 0, h), point(model, (n + "1").c_str(), 1, 0, h),
                      point(model, (n + "2").c_str(), 0, 1, h)});
    };
    struct Case {
        const char *what;
        kx_OBJ magnet, cutter, level;
        std::vector<int> codes;
    } cases[] = {
        {"plane above the host", mag, level("High", 10), point(model, "AtHigh", 0, 0, 10),
         {KX_ERR_INTSNAKE_NO_INTERSECTION_FOUND}},
        {"plane tangent to the host", onFlat, level("Deck", 1), point(model, "AtDeck", 0, 0, 1),
         {KX_ERR_INTSNAKE_SINGULAR_EQUATIONS}},
        {"host without a normal", onSliver, build(model, "X", "XPlane", {0.5}), a,
         {KX_ERR_INTSNAKE_FAILED_PASS_THROUGH}},
        {"cutting line of zero length", mag, zeroLine, a, {KX_ERR_SUPPORT_IN_ERROR, KX_ERR_SUPPORT_EVALUATION}},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *type : {"IntSnake", "IntSnake2"}) {
            kx_OBJ s = build(model, ("E" + std::to_string(++k)).c_str(), type,
                             {kx_DEFAULTOBJECT, c.magnet, c.cutter, c.level}, {8, 1});
            ASSERT_NE(s, nullptr);
            const int e = dtest::tableError(s);
            EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), e), c.codes.end()) << type << " gave " << e << " " << (kx_GetObjectErrorDetails(s) ? kx_GetObjectErrorDetails(s) : "");
        }
    }
}

TEST_F(IntSnakeTest, WrittenAndReadBackEvaluatesTheSame) {
    build(model, "S", "IntSnake", {kx_DEFAULTOBJECT, mag, tilted, point(model, "Off", 0.2, 0, 2.5)}, {12, 1});
    build(model, "S2", "IntSnake2", {kx_DEFAULTOBJECT, mag, tilted, point(model, "On", 0, 0, 1.5)}, {12, 1});
    auto table = [](kx_MODEL m, const char *name) {
        std::vector<double> v;
        for (kx_OBJ x = kx_GetModelFirstObj(m); x; x = kx_GetObjectNextObj(x))
            if (std::string(name) == kx_GetObjectName(x)) {
                int n = 0;
                const s_Array *t = kx_GetSnakeTable(x, &n);
                if (t)
                    for (int i = -1; i <= n + 1; ++i)
                        for (int d = 0; d <= 1; ++d)
                            for (int c = 1; c <= 2; ++c)
                                v.push_back(kx::A3(t, i, d, c));
            }
        return v;
    };
    const std::vector<double> s = table(model, "S"), s2 = table(model, "S2");
    ASSERT_EQ(s.size(), 15u * 4);
    ASSERT_EQ(s2.size(), 15u * 4);
    for (kx_OBJ x = kx_GetModelFirstObj(model); x; x = kx_GetObjectNextObj(x))
        kx_SetObjectFormatted(x, 1);
    char dir[] = "/tmp/kxisXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/intsnake.vz2";
    ASSERT_EQ(kx_SaveModelToFile(path.c_str(), model, 0, 0), 0);
    kx_MODEL back = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &back), 0);
    std::remove(path.c_str());
    rmdir(dir);
    ASSERT_NE(back, nullptr);
    for (const char *name : {"S", "S2"}) {
        SCOPED_TRACE(name);
        const std::vector<double> before = std::string(name) == "S" ? s : s2, got = table(back, name);
        ASSERT_EQ(got.size(), before.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], before[i], 1e-12 * (1 + std::fabs(got[i])));
    }
    kx_DestroyModel(back);
}

} // namespace
