// Snakes on exact surfaces: the own evaluators against their definitions,
// the 3-D image with the surface's own derivatives, rings on snakes, the
// two faces of the dispatcher and the snake errors.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;

using kxtest::evaluations;

class Snakes : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kxtest::CountEvaluations();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        plane = sb->plane(-2, -2, 4, 4, 1.0); // (u, v) -> (4u - 2, 4v - 2, 1)
        sphere = sb->sphereOctant(1.5);
    }
    void TearDown() override {
        kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
        KernelTest::TearDown();
    }
    kx_OBJ mag(kx_OBJ s, double u, double v) {
        return build(model, sb->name("M").c_str(), "AbsMagnet", {s, u, v});
    }
    kx_OBJ snake(const char *type, std::vector<Arg> args, std::vector<int32_t> ints,
                 std::vector<int32_t> sizes = {}) {
        args.insert(args.begin(), Arg(kx_DEFAULTOBJECT));
        return build(model, sb->name("S").c_str(), type, args, ints, sizes);
    }
    // (u, v) and derivative rows at the parameters.
    std::vector<double> uv(kx_OBJ s, const std::vector<double> &ts, int reversed = 0,
                           kx_OBJ *hostOut = nullptr) {
        std::vector<double> out(ts.size() * 4);
        kx_OBJ host = nullptr;
        EXPECT_EQ(kx_EvalSnake(s, ts.data(), int(ts.size()), reversed, 1, &host, out.data()), 1);
        if (hostOut) *hostOut = host;
        return out;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    kx_OBJ plane = nullptr, sphere = nullptr;
};

const std::vector<double> kTs = {0.0, 0.125, 0.4, 0.77, 1.0};

TEST_F(Snakes, LineSnakeAndItsExactImage) {
    kx_OBJ s = snake("LineSnake", {mag(plane, 0.1, 0.2), mag(plane, 0.6, 0.9)}, {8, 1});
    kx_OBJ host = nullptr;
    const std::vector<double> r = uv(s, kTs, 0, &host);
    EXPECT_EQ(host, plane);
    for (size_t i = 0; i < kTs.size(); ++i) {
        EXPECT_NEAR(r[4 * i + 0], 0.1 + 0.5 * kTs[i], 1e-15);
        EXPECT_NEAR(r[4 * i + 1], 0.2 + 0.7 * kTs[i], 1e-15);
        EXPECT_NEAR(r[4 * i + 2], 0.5, 1e-15);
        EXPECT_NEAR(r[4 * i + 3], 0.7, 1e-15);
    }
    // The 3-D table: points on the plane and derivatives (2, 2.8, 0) from
    // the surface's own partial derivatives.
    int n = 0;
    const s_Array *T = kx_GetCurveTable(s, &n);
    ASSERT_NE(T, nullptr) << kx_GetObjectError(s);
    for (int i = -1; i <= n + 1; ++i) {
        EXPECT_NEAR(kx::A3(T, i, 0, 3), 1.0, 1e-14);
        EXPECT_NEAR(kx::A3(T, i, 1, 1), 2.0, 1e-12);
        EXPECT_NEAR(kx::A3(T, i, 1, 2), 2.8, 1e-12);
        EXPECT_NEAR(kx::A3(T, i, 1, 3), 0.0, 1e-12);
    }
    // Reversed: t -> 1 - t and the derivative negated.
    const std::vector<double> b = uv(s, kTs, 1);
    for (size_t i = 0; i < kTs.size(); ++i) {
        EXPECT_NEAR(b[4 * i + 0], 0.1 + 0.5 * (1 - kTs[i]), 1e-15);
        EXPECT_NEAR(b[4 * i + 2], -0.5, 1e-15);
    }
    // Relabelled: the line at the relabel's t(s), the derivative times dt/ds.
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    kx_OBJ sr = build(model, "SR", "LineSnake", {rl, mag(plane, 0.1, 0.2), mag(plane, 0.6, 0.9)}, {8, 1});
    ASSERT_NE(sr, nullptr);
    kx::ScopedArray t(kx_ARRAY_REAL), dt(kx_ARRAY_REAL);
    kx_Redim(&t, 1, 0, int(kTs.size()) - 1);
    kx_Redim(&dt, 1, 0, int(kTs.size()) - 1);
    for (size_t i = 0; i < kTs.size(); ++i)
        kx::A1(&t, int(i)) = kTs[i];
    ASSERT_EQ(kx_EvalRelabel(rl, 1, &t, &dt), 1);
    const std::vector<double> m = uv(sr, kTs);
    for (size_t i = 0; i < kTs.size(); ++i) {
        const double ti = kx::A1(&t, int(i)), di = kx::A1(&dt, int(i));
        EXPECT_NEAR(m[4 * i + 0], 0.1 + 0.5 * ti, 1e-14) << i;
        EXPECT_NEAR(m[4 * i + 1], 0.2 + 0.7 * ti, 1e-14) << i;
        EXPECT_NEAR(m[4 * i + 2], 0.5 * di, 1e-13) << i;
        EXPECT_NEAR(m[4 * i + 3], 0.7 * di, 1e-13) << i;
    }
    EXPECT_GT(std::fabs(kx::A1(&t, 1) - kTs[1]), 0.01); // the relabel is no identity
}

TEST_F(Snakes, SnakesOnTheSphereStayOnIt) {
    kx_OBJ bs = snake("BSnake",
                      {mag(sphere, 0.1, 0.1), mag(sphere, 0.4, 0.3), mag(sphere, 0.5, 0.7),
                       mag(sphere, 0.9, 0.5), mag(sphere, 0.8, 0.1)},
                      {16, 1, 3}, {5});
    int n = 0;
    const s_Array *T = kx_GetCurveTable(bs, &n);
    ASSERT_NE(T, nullptr) << kx_GetObjectError(bs);
    for (int i = 0; i <= n; ++i) {
        const double p[3] = {kx::A3(T, i, 0, 1), kx::A3(T, i, 0, 2), kx::A3(T, i, 0, 3)};
        const double d[3] = {kx::A3(T, i, 1, 1), kx::A3(T, i, 1, 2), kx::A3(T, i, 1, 3)};
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.5, 1e-12);
        EXPECT_NEAR(p[0] * d[0] + p[1] * d[1] + p[2] * d[2], 0.0, 1e-10); // tangent to the sphere
    }
    // Five magnets, order 4: one interior knot, one break; order 5: none.
    EXPECT_EQ(kx_NumSnakeBreaks(bs, -1), 1);
    kx_OBJ b5 = snake("BSnake",
                      {mag(sphere, 0.1, 0.1), mag(sphere, 0.4, 0.3), mag(sphere, 0.5, 0.7),
                       mag(sphere, 0.9, 0.5), mag(sphere, 0.8, 0.1)},
                      {16, 1, 4}, {5});
    ASSERT_EQ(kx_ForceValidTable(b5), 1);
    EXPECT_EQ(kx_NumSnakeBreaks(b5, -1), 0);
    // A ring on the snake lies on the sphere at the snake's (u, v).
    kx_OBJ ring = build(model, "R", "AbsRing", {bs, 0.3});
    double p[3];
    ASSERT_EQ(kx_EvalPoint(ring, p), 1) << kx_GetObjectError(ring);
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.5, 1e-12);
    kx_OBJ s = nullptr, f = nullptr;
    double t = 0, ruv[2], suv[2];
    ASSERT_EQ(kx_EvalRing(ring, &s, &t, &f, ruv), 1);
    EXPECT_EQ(f, sphere);
    kx_OBJ h = nullptr;
    ASSERT_EQ(kx_SnakePt(bs, 0.3, &h, suv), 1);
    EXPECT_NEAR(ruv[0], suv[0], 1e-12);
    EXPECT_NEAR(ruv[1], suv[1], 1e-12);
}

// A snake's 3-D points with the model's tables switched off are its (u, v)
// carried exactly to the surface; with tables on they are interpolated in
// the snake's coarse table and leave the sphere between its nodes.
TEST_F(Snakes, PointsWithTablesOffLieOnTheSurface) {
    kx_OBJ bs = snake("BSnake", {mag(sphere, 0.1, 0.1), mag(sphere, 0.4, 0.3), mag(sphere, 0.9, 0.5)}, {2, 1, 2},
                      {3});
    ASSERT_EQ(kx_ForceValidTable(bs), 1);
    const double t = 0.37;
    double p[3], d[3];
    ASSERT_EQ(kx_CurvePtLevel1(bs, t, p, d), 1);
    EXPECT_GT(std::fabs(std::hypot(p[0], p[1], p[2]) - 1.5), 1e-6); // the table's answer
    kx_SetUseEvalTable(model, 0);
    for (int reversed : {0, 1}) {
        double r[6];
        ASSERT_EQ(kx_EvalCurve(bs, &t, 1, reversed, 1, r), 1);
        // The independent answer: the snake's (u, v) and the surface's
        // partial derivatives by the chain rule.
        const std::vector<double> w = uv(bs, {t}, reversed);
        double x[3], su[3], sv[3];
        ASSERT_EQ(kx_SurfacePtLevel1(sphere, w.data(), x, su, sv), 1);
        EXPECT_NEAR(std::hypot(r[0], r[1], r[2]), 1.5, 1e-12) << reversed;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(r[c], x[c], 1e-12) << reversed;
            EXPECT_NEAR(r[3 + c], su[c] * w[2] + sv[c] * w[3], 1e-10) << reversed;
        }
    }
}

TEST_F(Snakes, EdgesMagnetsAndSubSnakes) {
    // EdgeSnake kinds 0 to 3 and their negatives trace the four edges.
    const double edges[4][4] = {{0, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}}; // start, end
    for (int k = -3; k <= 3; ++k) {
        SCOPED_TRACE(k);
        kx_OBJ e = snake("EdgeSnake", {plane}, {4, 1, k});
        const std::vector<double> r = uv(e, {0.0, 1.0});
        const double *E = edges[std::abs(k)];
        const bool back = k < 0;
        EXPECT_EQ(r[0], back ? E[2] : E[0]);
        EXPECT_EQ(r[1], back ? E[3] : E[1]);
        EXPECT_EQ(r[4], back ? E[0] : E[2]);
        EXPECT_EQ(r[5], back ? E[1] : E[3]);
    }
    // A magnet where a snake is expected: constant, zero derivative.
    kx_OBJ m = mag(sphere, 0.3, 0.6);
    kx_OBJ host = nullptr;
    const std::vector<double> c = uv(m, kTs, 0, &host);
    EXPECT_EQ(host, sphere);
    for (size_t i = 0; i < kTs.size(); ++i) {
        EXPECT_EQ(c[4 * i], 0.3);
        EXPECT_EQ(c[4 * i + 3], 0.0);
    }
    // A sub-snake from the start to a ring at 0.5 follows its host with
    // half its derivative; rings in decreasing order run it backwards.
    kx_OBJ base = snake("LineSnake", {mag(plane, 0.1, 0.2), mag(plane, 0.9, 0.6)}, {8, 1});
    kx_OBJ ring = build(model, "RH", "AbsRing", {base, 0.5});
    kx_OBJ sub = snake("SubSnake", {kx_BEAD0OBJECT, ring}, {8, 1});
    const std::vector<double> r = uv(sub, {0.0, 0.5, 1.0});
    EXPECT_NEAR(r[0], 0.1, 1e-15);
    EXPECT_NEAR(r[8], 0.5, 1e-15);
    EXPECT_NEAR(r[2], 0.4, 1e-15);
    kx_OBJ back = snake("SubSnake", {ring, kx_BEAD0OBJECT}, {8, 1});
    const std::vector<double> q = uv(back, {0.0, 1.0});
    EXPECT_NEAR(q[0], 0.5, 1e-15);
    EXPECT_NEAR(q[4], 0.1, 1e-15);
    EXPECT_NEAR(q[2], -0.4, 1e-15);
}

TEST_F(Snakes, RelativeAndCopiedSnakes) {
    kx_OBJ base = snake("LineSnake", {mag(plane, 0.1, 0.2), mag(plane, 0.9, 0.6)}, {8, 1});
    // Default graph: the start moves by dA, the end by dB, linear between.
    kx_OBJ rel =
        snake("RelSnake", {base, mag(plane, 0.2, 0.2), mag(plane, 0.9, 0.8), kx_DEFAULTOBJECT}, {8, 1});
    const std::vector<double> r = uv(rel, {0.0, 0.5, 1.0});
    EXPECT_NEAR(r[0], 0.2, 1e-15);
    EXPECT_NEAR(r[4], 0.5 + 0.5 * 0.1, 1e-15); // rows of (u, v, u', v')
    EXPECT_NEAR(r[5], 0.4 + 0.5 * 0.2, 1e-15);
    EXPECT_NEAR(r[9], 0.8, 1e-15);
    // Scale 1 and angle 0 onto another surface: the same (u, v) there.
    kx_OBJ copy = snake("CopySnake", {base, sphere, 1.0, 0.0}, {8, 1});
    kx_OBJ host = nullptr;
    const std::vector<double> c = uv(copy, kTs, 0, &host), b = uv(base, kTs);
    EXPECT_EQ(host, sphere);
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_NEAR(c[i], b[i], 1e-15);
    // A quarter turn about (0.5, 0.5).
    kx_OBJ turn = snake("CopySnake", {base, plane, 1.0, 90.0}, {8, 1});
    const std::vector<double> t = uv(turn, {0.0});
    EXPECT_NEAR(t[0], 0.5 + (0.2 - 0.5), 1e-12);
    EXPECT_NEAR(t[1], 0.5 - (0.1 - 0.5), 1e-12);
}

// A base curved in (u, v), a graph that is not the identity, a scale and a
// turn about a magnet's anchor: the derivatives too.
TEST_F(Snakes, RelativeAndCopiedSnakesOfACurvedBase) {
    kx_SetUseEvalTable(model, 0);
    kx_OBJ base = snake("BSnake", {mag(plane, 0.1, 0.1), mag(plane, 0.9, 0.3), mag(plane, 0.2, 0.9)}, {16, 1, 2}, {3});
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 0.2, 1.0}, {2}, {3}); // 0.4 t (1 - t) + t^2
    kx_OBJ rel = snake("RelSnake", {base, mag(plane, 0.15, 0.05), mag(plane, 0.3, 1.0), g}, {16, 1});
    const double s = 0.5, a = 30 * M_PI / 180;
    kx_OBJ cp = snake("CopySnake", {base, mag(plane, 0.4, 0.6), s, 30.0}, {16, 1});
    const double dA[2] = {0.05, -0.05}, dB[2] = {0.1, 0.1};
    const std::vector<double> ts = {0.0, 0.27, 0.5, 0.83, 1.0};
    const std::vector<double> r = uv(rel, ts), c = uv(cp, ts);
    for (size_t i = 0; i < ts.size(); ++i) {
        const double t = ts[i], b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t), b2 = t * t;
        const double d0 = -2 * (1 - t), d1 = 2 - 4 * t, d2 = 2 * t;
        const double p[2] = {0.1 * b0 + 0.9 * b1 + 0.2 * b2, 0.1 * b0 + 0.3 * b1 + 0.9 * b2};
        const double d[2] = {0.1 * d0 + 0.9 * d1 + 0.2 * d2, 0.1 * d0 + 0.3 * d1 + 0.9 * d2};
        const double gv = 0.4 * t * (1 - t) + t * t, gd = 0.4 + 1.2 * t;
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(r[4 * i + k], p[k] + (1 - gv) * dA[k] + gv * dB[k], 1e-14) << t;
            EXPECT_NEAR(r[4 * i + 2 + k], d[k] + gd * (dB[k] - dA[k]), 1e-13) << t;
        }
        const double du = p[0] - 0.5, dv = p[1] - 0.5;
        EXPECT_NEAR(c[4 * i], 0.4 + s * (du * std::cos(a) + dv * std::sin(a)), 1e-14);
        EXPECT_NEAR(c[4 * i + 1], 0.6 + s * (dv * std::cos(a) - du * std::sin(a)), 1e-14);
        EXPECT_NEAR(c[4 * i + 2], s * (d[0] * std::cos(a) + d[1] * std::sin(a)), 1e-13);
        EXPECT_NEAR(c[4 * i + 3], s * (d[1] * std::cos(a) - d[0] * std::sin(a)), 1e-13);
    }
}

// A polygon snake with corners at 1/3 and 2/3: a sub-snake run backwards
// carries each break to (b - t1)/(t2 - t1) with its derivatives times
// t2 - t1 and left and right exchanged; a copy turns and scales them.
TEST_F(Snakes, SubAndCopiedSnakesCarryTheBreaksOfTheirBase) {
    const double P[4][2] = {{0.1, 0.1}, {0.4, 0.5}, {0.6, 0.2}, {0.9, 0.8}};
    kx_OBJ poly = snake("BSnake", {mag(plane, P[0][0], P[0][1]), mag(plane, P[1][0], P[1][1]), mag(plane, P[2][0], P[2][1]),
                                   mag(plane, P[3][0], P[3][1])},
                        {16, 1, 1}, {4});
    kx_OBJ sub = snake("SubSnake", {build(model, "R1", "AbsRing", {poly, 0.9}), build(model, "R2", "AbsRing", {poly, 0.1})},
                       {8, 1});
    ASSERT_EQ(kx_ForceValidTable(sub), 1) << kx_GetObjectError(sub);
    ASSERT_EQ(kx_NumSnakeBreaks(sub, -1), 2);
    for (int k = 1; k <= 2; ++k) {
        const s_Break *b = kx_GetSnakeBreak(sub, -1, k);
        const int h = 3 - k; // the host's corners in reverse order
        EXPECT_NEAR(b->t, (h / 3.0 - 0.9) / -0.8, 1e-12);
        for (int c = 0; c < 2; ++c) {
            const double left = 3 * (P[h][c] - P[h - 1][c]), right = 3 * (P[h + 1][c] - P[h][c]);
            EXPECT_NEAR(b->value[c], P[h][c], 1e-9);
            EXPECT_NEAR(b->left[c], -0.8 * right, 1e-5) << k;
            EXPECT_NEAR(b->right[c], -0.8 * left, 1e-5) << k;
        }
    }
    const double s = 0.5, a = 30 * M_PI / 180;
    kx_OBJ cp = snake("CopySnake", {poly, mag(plane, 0.4, 0.6), s, 30.0}, {16, 1});
    ASSERT_EQ(kx_ForceValidTable(cp), 1) << kx_GetObjectError(cp);
    ASSERT_EQ(kx_NumSnakeBreaks(cp, -1), 2);
    for (int k = 1; k <= 2; ++k) {
        const s_Break *b = kx_GetSnakeBreak(cp, -1, k);
        EXPECT_NEAR(b->t, k / 3.0, 1e-9);
        const double x = P[k][0] - 0.5, y = P[k][1] - 0.5;
        const double du = 3 * (P[k + 1][0] - P[k][0]), dv = 3 * (P[k + 1][1] - P[k][1]);
        EXPECT_NEAR(b->value[0], 0.4 + s * (x * std::cos(a) + y * std::sin(a)), 1e-9);
        EXPECT_NEAR(b->value[1], 0.6 + s * (y * std::cos(a) - x * std::sin(a)), 1e-9);
        EXPECT_NEAR(b->right[0], s * (du * std::cos(a) + dv * std::sin(a)), 1e-5);
        EXPECT_NEAR(b->right[1], s * (dv * std::cos(a) - du * std::sin(a)), 1e-5);
    }
}

TEST_F(Snakes, TheTwoFaces) {
    kx_OBJ s =
        snake("BSnake",
              {mag(sphere, 0.1, 0.1), mag(sphere, 0.4, 0.3), mag(sphere, 0.5, 0.7), mag(sphere, 0.9, 0.5)},
              {8, 1, 3}, {4});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    EXPECT_EQ(evaluations()[s], 1);
    int n = 0;
    s_Array *T = kx_GetSnakeTable(s, &n);
    ASSERT_NE(T, nullptr);
    kx::A3(T, 3, 0, 2) = 42.0; // a mark only a copy carries over
    std::vector<double> ts;
    for (int i = -1; i <= n + 1; ++i)
        ts.push_back(double(i) / n);
    s_Array P, R;
    kx_InitializeArray(&P, 1);
    kx_InitializeArray(&R, 1);
    kx_Redim(&P, 1, -1, n + 1);
    for (int i = -1; i <= n + 1; ++i)
        kx::A1(&P, i) = double(i) / n;
    kx_Redim(&R, 3, -1, n + 1, 0, 1, 1, 2);
    kx_OBJ host = nullptr;
    ASSERT_EQ(kx_Snake(s, &P, 0, 1, &host, &R), 1);
    EXPECT_EQ(kx::A3(&R, 3, 0, 2), 42.0);
    EXPECT_EQ(host, sphere);
    kx::A3(T, 3, 0, 2) = kx::A3(T, 2, 0, 2); // leave the table sound again
    kx_Redim(&P, 0);
    kx_Redim(&R, 0);
    // Queries inside and outside the band, reversed, 3-D: never evaluated again.
    for (double t : {-0.4, 0.0, 0.33, 1.0, 1.6}) {
        double uvp[4], p[3], d[3];
        ASSERT_EQ(kx_EvalSnake(s, &t, 1, 0, 1, &host, uvp), 1);
        ASSERT_EQ(kx_EvalSnake(s, &t, 1, 1, 1, &host, uvp), 1);
        ASSERT_EQ(kx_EvalSnake(s, &t, 1, 0, 1, nullptr, uvp), 1); // the host is optional
        ASSERT_EQ(kx_CurvePtLevel1(s, t, p, d), 1);
    }
    EXPECT_EQ(evaluations()[s], 1);
    // The exact (u, v) form kept after the tables answers between the nodes.
    const NURBSRepCurve *rep = kx_GetSnakeNURBSRep(s);
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->valid, 1);
    NURBCurve form;
    kx_InitializeNURBCurve(&form);
    ASSERT_EQ(kx_IsSnakeNURBExact(s, -1.0, &form), 1);
    const double t = 0.337;
    double got[4];
    ASSERT_EQ(kx_EvalSnake(s, &t, 1, 0, 1, &host, got), 1);
    s_Array tp, tr;
    kx_InitializeArray(&tp, 1);
    kx_InitializeArray(&tr, 1);
    kx_Redim(&tp, 1, 0, 0);
    kx::A1(&tp, 0) = t;
    kx_Redim(&tr, 3, 0, 0, 0, 1, 1, 2);
    ASSERT_EQ(kx_NURBCurveEval(&form, &tp, 1, &tr, nullptr), 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], static_cast<const double *>(tr.data)[k], 1e-14);
    kx_Redim(&tp, 0);
    kx_Redim(&tr, 0);
    kx_DeallocateNURBCurve(&form);
}

TEST_F(Snakes, TangentPointOfARingOnASnake) {
    // The line snake runs along (2, 2.8, 0) on the plane z = 1.
    kx_OBJ s = snake("LineSnake", {mag(plane, 0.1, 0.2), mag(plane, 0.6, 0.9)}, {8, 1});
    kx_OBJ ring = build(model, "RT", "AbsRing", {s, 0.5});
    kx_OBJ tp = build(model, "TP", "TanPoint", {ring, 1.0});
    double r[3], p[3];
    ASSERT_EQ(kx_EvalPoint(ring, r), 1);
    ASSERT_EQ(kx_EvalPoint(tp, p), 1) << kx_GetObjectError(tp);
    const double len = std::hypot(2.0, 2.8);
    EXPECT_NEAR(p[0] - r[0], 2.0 / len, 1e-9);
    EXPECT_NEAR(p[1] - r[1], 2.8 / len, 1e-9);
    EXPECT_NEAR(p[2] - r[2], 0.0, 1e-9);
}

TEST_F(Snakes, ErrorsTable) {
    kx_OBJ other = sb->plane(0, 0, 1, 1, 0.0);
    kx_OBJ base = snake("LineSnake", {mag(plane, 0.1, 0.2), mag(plane, 0.9, 0.6)}, {8, 1});
    kx_OBJ onOther = snake("LineSnake", {mag(other, 0.1, 0.2), mag(other, 0.9, 0.6)}, {8, 1});
    struct Case {
        const char *what;
        kx_OBJ s;
        int error;
    };
    kx_OBJ a = kxtest::point(model, "PA", 0, 0, 0), b = kxtest::point(model, "PB", 1, 0, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    const Case cases[] = {
        {"beads on a curve, not a snake",
         snake("SubSnake",
               {build(model, "BA", "AbsBead", {line, 0.2}), build(model, "BB", "AbsBead", {line, 0.7})},
               {8, 1}),
         234},
        {"magnets on two surfaces", snake("LineSnake", {mag(plane, 0.1, 0.2), mag(other, 0.9, 0.6)}, {8, 1}),
         158},
        {"first magnet off the base",
         snake("RelSnake", {base, mag(other, 0.2, 0.2), mag(plane, 0.9, 0.8), kx_DEFAULTOBJECT}, {8, 1}),
         159},
        {"second magnet off the base",
         snake("RelSnake", {base, mag(plane, 0.2, 0.2), mag(other, 0.9, 0.8), kx_DEFAULTOBJECT}, {8, 1}),
         160},
        {"two system beads", snake("SubSnake", {kx_BEAD0OBJECT, kx_BEAD1OBJECT}, {8, 1}), 205},
        {"rings on two snakes",
         snake("SubSnake",
               {build(model, "RA", "AbsRing", {base, 0.2}), build(model, "RB", "AbsRing", {onOther, 0.2})},
               {8, 1}),
         149},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.s, nullptr);
        EXPECT_EQ(kx_ForceValidTable(c.s), 0);
        EXPECT_EQ(kx_GetObjectError(c.s), c.error);
    }
}

} // namespace
