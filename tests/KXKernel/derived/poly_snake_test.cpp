// Poly snakes: snakes on one surface joined end to end in (u, v), with the
// joints of their end t-values or of balanced speeds, components turned
// to meet, joint breaks, and the errors of the types.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;

// Kernel arrays of reals, as the kernel indexes them.
struct Arr : kx::ScopedArray {
    Arr() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

class PolySnakes : public kxtest::KernelTest {
protected:
    kxtest::SurfaceBuilder sb{nullptr};
    kx_OBJ plane = nullptr;
    void SetUp() override {
        KernelTest::SetUp();
        sb.model = model;
        plane = sb.plane(0, 0, 1, 1, 0.0, 4);
    }
    kx_OBJ seg(kx_OBJ s, double u0, double v0, double u1, double v1) {
        kx_OBJ a = build(model, sb.name("M").c_str(), "AbsMagnet", {s, u0, v0});
        kx_OBJ b = build(model, sb.name("M").c_str(), "AbsMagnet", {s, u1, v1});
        return build(model, sb.name("S").c_str(), "LineSnake", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    }
    kx_OBJ poly(const char *type, const std::vector<kxtest::Arg> &items, int n) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT};
        args.insert(args.end(), items.begin(), items.end());
        return build(model, sb.name("P").c_str(), type, args, {8, 1}, {n});
    }
    // (u, v) and d(u, v)/dt at the parameters; empty when it fails.
    std::vector<double> at(kx_OBJ s, const std::vector<double> &ts, kx_OBJ *host = nullptr) {
        Arr t, r;
        kx_Redim(&t, 1, 0, int(ts.size()) - 1);
        for (size_t i = 0; i < ts.size(); ++i)
            kx::A1(&t, int(i)) = ts[i];
        kx_Redim(&r, 3, 0, int(ts.size()) - 1, 0, 1, 1, 2);
        kx_OBJ h = nullptr;
        if (!kx_Snake(s, &t, 0, 1, &h, &r)) return {};
        if (host) *host = h;
        std::vector<double> v;
        for (size_t i = 0; i < ts.size(); ++i)
            for (int d = 0; d <= 1; ++d)
                for (int c = 1; c <= 2; ++c)
                    v.push_back(kx::A3(&r, int(i), d, c));
        return v;
    }
};

TEST_F(PolySnakes, JoinsHeadToHeadSnakesAtTheirEndValues) {
    // The second is drawn from its far end back to the joint.
    kx_OBJ a = seg(plane, 0.1, 0.1, 0.5, 0.1), b = seg(plane, 0.5, 0.9, 0.5, 0.1);
    kx_OBJ p = poly("PolySnake", {a, 0.25, b, 0.5}, 2);
    ASSERT_NE(p, nullptr);
    kx_OBJ host = nullptr;
    const auto v = at(p, {0.0, 0.125, 0.25, 0.625, 1.0}, &host);
    ASSERT_EQ(v.size(), 20u) << kx_GetObjectError(p);
    EXPECT_EQ(host, plane);
    const double want[5][2] = {{0.1, 0.1}, {0.3, 0.1}, {0.5, 0.1}, {0.5, 0.5}, {0.5, 0.9}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(v[size_t(i) * 4], want[i][0], 1e-12) << i;
        EXPECT_NEAR(v[size_t(i) * 4 + 1], want[i][1], 1e-12) << i;
    }
    // Speeds: 0.4 over 0.25 before the joint, 0.8 over 0.75 after it.
    EXPECT_NEAR(v[2 * 4 + 3], 0.8 / 0.75, 1e-9);
    EXPECT_NEAR(v[1 * 4 + 2], 0.4 / 0.25, 1e-9);
    // The corner is a break of level 1 at the joint.
    ASSERT_EQ(kx_ForceValidTable(p), 1);
    ASSERT_GE(kx_NumSnakeBreaks(p, -1), 1);
    const s_Break *br = kx_GetSnakeBreak(p, -1, 1);
    ASSERT_NE(br, nullptr);
    EXPECT_NEAR(br->t, 0.25, 1e-12);
    EXPECT_EQ(br->order, 1);
}

TEST_F(PolySnakes, BalancedJointsGiveEqualSpeeds) {
    // Lengths 0.2 and 0.6 in (u, v) at uniform speed: the joint at 0.25,
    // and a joint of equal tangents is continuous (level 2).
    kx_OBJ a = seg(plane, 0.1, 0.2, 0.3, 0.2), b = seg(plane, 0.3, 0.2, 0.9, 0.2);
    kx_OBJ p = poly("PolySnake2", {a, b}, 2);
    const auto v = at(p, {0.25, 0.5});
    ASSERT_EQ(v.size(), 8u) << kx_GetObjectError(p);
    EXPECT_NEAR(v[0], 0.3, 1e-12);
    EXPECT_NEAR(v[4], 0.5, 1e-12);
    EXPECT_NEAR(v[6], 0.8, 1e-9);
    ASSERT_EQ(kx_ForceValidTable(p), 1);
    ASSERT_GE(kx_NumSnakeBreaks(p, -1), 1);
    EXPECT_EQ(kx_GetSnakeBreak(p, -1, 1)->order, 2);
}

TEST_F(PolySnakes, ErrorsOfTheTypes) {
    kx_OBJ other = sb.plane(0, 0, 1, 1, 1.0, 4);
    kx_OBJ a = seg(plane, 0.1, 0.1, 0.5, 0.1), b = seg(plane, 0.5, 0.1, 0.5, 0.9);
    kx_OBJ far = seg(plane, 0.7, 0.7, 0.9, 0.9), up = seg(other, 0.5, 0.1, 0.5, 0.9);
    struct Case {
        const char *what;
        kx_OBJ snake;
        int code;
    } cases[] = {
        {"end values that do not rise", poly("PolySnake", {a, 0.6, b, 0.5, far, 0.4}, 3), 123},
        {"a component on another surface", poly("PolySnake2", {a, up}, 2), 161},
        {"components that do not meet", poly("PolySnake2", {a, far}, 2), 326},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.snake, nullptr) << c.what;
        EXPECT_EQ(kx_ForceValidTable(c.snake), 0) << c.what;
        EXPECT_EQ(kx_GetObjectError(c.snake), c.code)
            << c.what << " " << (kx_GetObjectErrorDetails(c.snake) ? kx_GetObjectErrorDetails(c.snake) : "");
    }
}

} // namespace
