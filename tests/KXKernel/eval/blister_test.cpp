// Blister: the strip between two snakes on a plane, lifted towards its apex
// by each profile, and its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/blends.h"
#include "kxkernel/kxkernel.h"
#include "support/blend_fixture.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::node;
using kxtest::point;
using kxtest::V3;

class BlisterTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // The plane z = 0 over [0, 4] x [0, 2]: S(u, v) = (4u, 2v, 0).
        host = plane("H", 0.0);
        base = snake("B", host, 0.2);
        trace = snake("T", host, 0.6);
        apex =
            build(model, "A", "Line",
                  {kx_DEFAULTOBJECT, point(model, "A0", 0, 1.2, 1), point(model, "A1", 4, 1.2, 1)}, {8, 1});
    }
    kx_OBJ plane(const char *name, double z) {
        const std::string n(name);
        std::vector<kxtest::Arg> args;
        const double c[4][2] = {{0, 0}, {4, 0}, {0, 2}, {4, 2}};
        for (int k = 0; k < 4; ++k)
            args.emplace_back(point(model, (n + std::to_string(k)).c_str(), c[k][0], c[k][1], z));
        return build(model, name, "BSurf", args, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    }
    kx_OBJ snake(const char *name, kx_OBJ surface, double v) {
        const std::string n(name);
        return build(model, name, "LineSnake",
                     {kx_DEFAULTOBJECT, build(model, (n + "0").c_str(), "AbsMagnet", {surface, 0.0, v}),
                      build(model, (n + "1").c_str(), "AbsMagnet", {surface, 1.0, v})},
                     {8, 1});
    }
    kx_OBJ blister(const char *name, int type, kx_OBJ second = nullptr) {
        return build(model, name, "Blister", {kx_DEFAULTOBJECT, base, second ? second : trace, apex},
                     {4, 1, 4, 1, 0, type});
    }
    kx_OBJ host = nullptr, base = nullptr, trace = nullptr, apex = nullptr;
};

TEST_F(BlisterTest, ProfilesLiftTheStripTowardsTheApex) {
    struct Case {
        int type;
        double (*lift)(double);
        double (*across)(double); // share of the way from Snake1 to Snake2
    } cases[] = {
        {0, [](double) { return 1.0; }, [](double v) { return v; }},
        {1, [](double v) { return std::sqrt(1 - (1 - v * v) * (1 - v * v)); },
         [](double v) { return v * v; }},
        {2, [](double v) { return 1 - (1 - v) * (1 - v); }, [](double v) { return v; }},
        {3, [](double v) { return std::pow(1 - (1 - v) * (1 - v), 1.5); }, [](double v) { return v; }},
        {10, [](double v) { return v; }, [](double v) { return v; }},
        {9, [](double v) { return v; }, [](double v) { return v * v; }},
    };
    for (const Case &c : cases) {
        const std::string name = "X" + std::to_string(c.type);
        kx_OBJ s = blister(name.c_str(), c.type);
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                const double u = i / 4.0, v = j / 4.0;
                kxtest::expectNear(node(s, i, j), {4 * u, 0.4 + 0.8 * c.across(v), c.lift(v)}, 1e-9,
                                   name.c_str());
            }
    }
    // Type 2 at v = 0.5 lifts by 0.75 of the apex offset.
    EXPECT_NEAR(node(blister("Y", 2), 2, 2)[2], 0.75, 1e-12);
}

// A twisted host S(u, v) = (4u, 2v, uv) and an apex rising along u from
// height 1 to 3: the lift is the apex's offset from the host under it at
// the trace (A(u) - S(u, 0.6)), added to the host point between the snakes.
TEST_F(BlisterTest, TwistedHostAndRisingApex) {
    std::vector<kxtest::Arg> args;
    const double c[4][3] = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {4, 2, 1}};
    for (int k = 0; k < 4; ++k)
        args.emplace_back(point(model, ("W" + std::to_string(k)).c_str(), c[k][0], c[k][1], c[k][2]));
    kx_OBJ twisted = build(model, "W", "BSurf", args, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    kx_OBJ b = snake("WB", twisted, 0.2), t = snake("WT", twisted, 0.6);
    kx_OBJ rising =
        build(model, "R", "Line", {kx_DEFAULTOBJECT, point(model, "R0", 0, 1.2, 1), point(model, "R1", 4, 1.2, 3)},
              {8, 1});
    for (int type : {2, 1}) {
        const std::string name = "TW" + std::to_string(type);
        kx_OBJ s = build(model, name.c_str(), "Blister", {kx_DEFAULTOBJECT, b, t, rising}, {4, 1, 4, 1, 0, type});
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                const double u = i / 4.0, v = j / 4.0;
                const double w = type == 1 ? 1 - v * v : 1 - v, V = (1 - w) * 0.6 + w * 0.2;
                const double f = type == 1 ? std::sqrt(1 - (1 - v * v) * (1 - v * v)) : 1 - (1 - v) * (1 - v);
                kxtest::expectNear(node(s, i, j), {4 * u, 2 * V, u * V + f * (1 + 2 * u - 0.6 * u)}, 1e-9,
                                   name.c_str());
            }
    }
}

// A relabel re-parameterises the strip across (v), never along it: the
// quadratic relabel with values 0, 0.8, 1 gives r(v) = 1.6 v - 0.6 v^2,
// and the strip at v is the unrelabelled strip at r(v).
TEST_F(BlisterTest, RelabelActsAcrossTheStrip) {
    kx_OBJ r = build(model, "RL", "Relabel", {0.0, 0.8, 1.0}, {2}, {3});
    for (int type : {2, 1}) {
        const std::string name = "RB" + std::to_string(type);
        kx_OBJ s = build(model, name.c_str(), "Blister", {r, base, trace, apex}, {4, 1, 4, 1, 0, type});
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                const double u = i / 4.0, v = j / 4.0, t = 1.6 * v - 0.6 * v * v;
                const double across = type == 1 ? t * t : t;
                const double lift = type == 1 ? std::sqrt(1 - (1 - t * t) * (1 - t * t)) : 1 - (1 - t) * (1 - t);
                kxtest::expectNear(node(s, i, j), {4 * u, 0.4 + 0.8 * across, lift}, 1e-9, name.c_str());
            }
    }
}

// A slanted first snake, (u, 0.1 + 0.2 u), and a relabel of v: the strip
// runs between the snakes at the relabelled share t(v), lifted by the
// type 2 profile at t(v).
TEST_F(BlisterTest, SlantedSnakeAndARelabelledProfile) {
    kx_OBJ slant = build(model, "SL", "LineSnake",
                         {kx_DEFAULTOBJECT, build(model, "SL0", "AbsMagnet", {host, 0.0, 0.1}),
                          build(model, "SL1", "AbsMagnet", {host, 1.0, 0.3})},
                         {8, 1});
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    kx::ScopedArray t(kx_ARRAY_REAL);
    kx_Redim(&t, 1, 0, 4);
    for (int j = 0; j <= 4; ++j)
        kx::A1(&t, j) = j / 4.0;
    ASSERT_EQ(kx_EvalRelabel(rl, 0, &t, nullptr), 1);
    for (kx_OBJ r : {kx_DEFAULTOBJECT, rl}) {
        kx_OBJ s = build(model, r == rl ? "BR" : "BP", "Blister", {r, slant, trace, apex}, {4, 1, 4, 1, 0, 2});
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                const double u = i / 4.0, v = r == rl ? kx::A1(&t, j) : j / 4.0;
                const double across = v * 0.6 + (1 - v) * (0.1 + 0.2 * u);
                kxtest::expectNear(node(s, i, j), {4 * u, 2 * across, 1 - (1 - v) * (1 - v)}, 1e-9,
                                   r == rl ? "relabelled" : "plain");
            }
    }
}

TEST_F(BlisterTest, SnakesOnDifferentSurfacesAreAnError) {
    kx_OBJ other = plane("O", 1.0);
    kx_OBJ s = blister("D", 2, snake("S2", other, 0.6));
    EXPECT_EQ(kxtest::failure(s), KX_ERR_BLISTER_SNAKES_DIFFERENT_SURFACES);
}

// One point of a surface by its type's evaluator, at any (u, v).
V3 blisterAt(kx_OBJ s, double u, double v) {
    kx::ScopedArray U(kx_ARRAY_REAL), Vs(kx_ARRAY_REAL), out(kx_ARRAY_REAL);
    kx_Redim(&U, 1, 0, 0);
    kx_Redim(&Vs, 1, 0, 0);
    kx::A1(&U, 0) = u;
    kx::A1(&Vs, 0) = v;
    kx_Redim(&out, 3, 0, 0, 0, 0, 1, 3);
    EXPECT_EQ(kx_EvalSurfaceByType(s, &U, &Vs, 0, &out), 1) << kx_GetObjectError(s);
    return {kx::A3(&out, 0, 0, 1), kx::A3(&out, 0, 0, 2), kx::A3(&out, 0, 0, 3)};
}

// A biquadratic host with a bulge, slanted snakes and a tilted apex, in
// metres and in millimetres, probed between the table's nodes: every
// profile (the odd exponent 5 and the variants among them) gives the host
// point between the snakes at the across-weight, lifted by f(v) times the
// apex's offset from the host under the trace, each taken from the host's
// and the apex's own evaluation. An apex that cannot be evaluated leaves
// the Blister in error with the support code.
TEST_F(BlisterTest, CurvedHostBetweenNodesInBothUnits) {
    for (double k : {1.0, 1000.0}) {
        restart(nullptr);
        std::vector<kxtest::Arg> net;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                net.emplace_back(point(model, ("H" + std::to_string(i) + std::to_string(j)).c_str(), k * 2 * i,
                                       k * 1.5 * j, k * (0.4 * (i == 1) + 0.3 * (j == 1) + 0.2 * i * j)));
        kx_OBJ bulge = build(model, "H", "BSurf", net, {6, 1, 6, 1, 0, 2, 2, 3}, {9});
        auto across = [&](const char *name, double v0, double v1) {
            const std::string n(name);
            return build(model, name, "LineSnake",
                         {kx_DEFAULTOBJECT, build(model, (n + "0").c_str(), "AbsMagnet", {bulge, 0.0, v0}),
                          build(model, (n + "1").c_str(), "AbsMagnet", {bulge, 1.0, v1})},
                         {8, 1});
        };
        kx_OBJ s1 = across("S", 0.2, 0.3), s2 = across("T", 0.7, 0.6);
        kx_OBJ top = build(model, "A", "Line",
                           {kx_DEFAULTOBJECT, point(model, "A0", 0, k, 2 * k), point(model, "A1", 4 * k, 1.2 * k, 3 * k)},
                           {8, 1});
        for (int type : {2, 1, 5, 9, 13}) {
            const int e = type & 7;
            const bool variant = (type & 8) != 0;
            kx_OBJ b = build(model, ("B" + std::to_string(type)).c_str(), "Blister", {kx_DEFAULTOBJECT, s1, s2, top},
                             {4, 1, 4, 1, 0, type});
            for (double u : {0.13, 0.62})
                for (double v : {0.07, 0.41, 0.93}) {
                    const double p1[2] = {u, 0.2 + 0.1 * u}, p2[2] = {u, 0.7 - 0.1 * u};
                    const double w = e == 1 ? 1 - v * v : 1 - v;
                    const V3 Q = blisterAt(bulge, (1 - w) * p2[0] + w * p1[0], (1 - w) * p2[1] + w * p1[1]);
                    const V3 B = blisterAt(bulge, p2[0], p2[1]);
                    double A[3];
                    ASSERT_EQ(kx_CurvePt(top, u, A), 1);
                    const double s = variant ? v : 1 - (1 - v) * (1 - v);
                    const double f = e == 1 ? (variant ? v : std::sqrt(1 - (1 - v * v) * (1 - v * v)))
                                            : std::pow(s, e / 2.0);
                    kxtest::expectNear(blisterAt(b, u, v),
                                       {Q[0] + f * (A[0] - B[0]), Q[1] + f * (A[1] - B[1]), Q[2] + f * (A[2] - B[2])},
                                       1e-12 * k, ("type " + std::to_string(type)).c_str());
                }
        }
        kx_OBJ q = point(model, "Q", 5 * k, 0, 0), r = point(model, "R", 0, 5 * k, 0);
        kx_OBJ behind = point(model, "X", 10 * k, -5 * k, 0); // on the line r-q: no arc through the three
        kx_OBJ bad = build(model, "BAD", "Arc", {kx_DEFAULTOBJECT, q, r, behind}, {8, 1, 4});
        const int code = kxtest::failure(build(model, "BX", "Blister", {kx_DEFAULTOBJECT, s1, s2, bad}, {4, 1, 4, 1, 0, 2}));
        EXPECT_TRUE(code == KX_ERR_SUPPORT_IN_ERROR || code == 347) << code;
    }
}

} // namespace
