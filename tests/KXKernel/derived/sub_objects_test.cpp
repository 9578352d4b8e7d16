// Sub-curves and sub-surfaces: a backwards sub-curve and its breaks, the
// B-spline re-timed sub-curve, bands and four-sided patches of a host
// surface, and the error codes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "derived/surface_derived_fixture.h"
#include "kxkernel/kxkernel.h"
#include "support/roundtrip.h"

namespace {

using dtest::V3;
using kxtest::build;
using sdtest::Grid;
using sdtest::gridWith;

class SubObjectTest : public sdtest::SurfaceDerivedTest {
protected:
    kx_OBJ subCurve(kx_OBJ b1, kx_OBJ b2) {
        return build(model, nm("SC").c_str(), "SubCurve", {kx_DEFAULTOBJECT, b1, b2}, {16, 1});
    }
    kx_OBJ bsubCurve(const std::vector<kx_OBJ> &beads, int T) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT};
        for (kx_OBJ b : beads)
            args.emplace_back(b);
        return build(model, nm("BC").c_str(), "BSubCurve", args, {16, 1, T}, {int32_t(beads.size())});
    }
    kx_OBJ bsubSnake(const std::vector<kx_OBJ> &beads, int T = 1) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT};
        for (kx_OBJ b : beads)
            args.emplace_back(b);
        return build(model, nm("BN").c_str(), "BSubSnake", args, {16, 1, T}, {int32_t(beads.size())});
    }
    kx_OBJ subSurf(const std::vector<kx_OBJ> &snakes) {
        std::vector<kxtest::Arg> args(snakes.begin(), snakes.end());
        return surface("SubSurf", args, {}, {int32_t(snakes.size())});
    }
    kx_OBJ polygon() { return bcurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 1}, {2, 2, 2}}, 1); }
    void TearDown() override {
        kx_SetMCReversal(0);
        SurfaceDerivedTest::TearDown();
    }
};

TEST_F(SubObjectTest, BackwardsSubCurveAndItsBreaks) {
    kx_OBJ base = polygon(); // breaks at 0.25, 0.5, 0.75
    kx_OBJ s = subCurve(bead(base, 0.8), bead(base, 0.2));
    const auto ts = dtest::uniform(7, -0.1, 1.1); // no parameter on a break
    std::vector<double> mapped;
    for (double t : ts)
        mapped.push_back(0.8 - 0.6 * t);
    const dtest::Rows r = dtest::evalWith(kx_EvalSubCurve, s, ts, 1);
    const dtest::Rows b = dtest::curveAt(base, mapped, 1);
    ASSERT_TRUE(r.ok && b.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        dtest::expectNear(r.p[i], b.p[i], 1e-12);
        dtest::expectNear(r.d1[i], -0.6 * b.d1[i], 1e-12);
    }
    ASSERT_EQ(dtest::tableError(s), 0);
    ASSERT_EQ(kx_NumCurveBreaks(s, -1), 3);
    const double want[3] = {(0.8 - 0.75) / 0.6, 0.5, (0.8 - 0.25) / 0.6};
    for (int k = 1; k <= 3; ++k) {
        const s_Break *sb = kx_GetCurveBreak(s, -1, k);
        const s_Break *bb = kx_GetCurveBreak(base, -1, 4 - k);
        EXPECT_NEAR(sb->t, want[k - 1], 1e-12);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(sb->value[c], bb->value[c], 1e-12);
            EXPECT_NEAR(sb->left[c], -0.6 * bb->right[c], 1e-9);
            EXPECT_NEAR(sb->right[c], -0.6 * bb->left[c], 1e-9);
        }
    }
}

TEST_F(SubObjectTest, BSubCurveRetimesTheBase) {
    kx_OBJ base = bcurve({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}, 3);
    kx_OBJ e1 = bead(base, 0.1), e2 = bead(base, 0.7);
    const auto ts = dtest::uniform(5);
    // Two beads: the same as the SubCurve between them, whatever the Type.
    const dtest::Rows a = dtest::evalWith(kx_EvalSubCurve, subCurve(e1, e2), ts, 1);
    for (int T : {1, 3}) {
        const dtest::Rows b =
            dtest::evalWith([](kx_OBJ o, const s_Array *t, int d,
                               s_Array *out) { return kx_EvalBSubCurve(o, t, d, nullptr, out); },
                            bsubCurve({e1, e2}, T), ts, 1);
        ASSERT_TRUE(a.ok && b.ok);
        for (size_t i = 0; i < ts.size(); ++i) {
            dtest::expectNear(b.p[i], a.p[i], 1e-12);
            dtest::expectNear(b.d1[i], a.d1[i], 1e-12);
        }
    }
    // Three beads at 0, 0.25, 1 with order 3: tau(t) = 0.5 t (1 - t) + t^2.
    kx_OBJ q = bsubCurve({bead(base, 0), bead(base, 0.25), bead(base, 1)}, 2);
    const dtest::Rows r =
        dtest::evalWith([](kx_OBJ o, const s_Array *t, int d,
                           s_Array *out) { return kx_EvalBSubCurve(o, t, d, nullptr, out); },
                        q, {0.5}, 1);
    const double tau = 0.5 * 0.25 + 0.25, dtau = 0.5 * (1 - 2 * 0.5) + 2 * 0.5;
    const dtest::Rows c = dtest::curveAt(base, {tau}, 1);
    ASSERT_TRUE(r.ok);
    dtest::expectNear(r.p[0], c.p[0], 1e-12);
    dtest::expectNear(r.d1[0], dtau * c.d1[0], 1e-12);
}

TEST_F(SubObjectTest, SystemBeadAndBSubSnake) {
    kx_OBJ base = bcurve({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}, 3);
    // From the system bead at t = 0 to a bead at 0.5: the first half.
    kx_OBJ half = subCurve(kx_SystemObject("*0"), bead(base, 0.5));
    const auto ts = dtest::uniform(4);
    std::vector<double> halves;
    for (double t : ts)
        halves.push_back(0.5 * t);
    const dtest::Rows h = dtest::evalWith(kx_EvalSubCurve, half, ts, 0);
    const dtest::Rows c = dtest::curveAt(base, halves, 0);
    ASSERT_TRUE(h.ok);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(h.p[i], c.p[i], 1e-12);
    // A BSubSnake from rings at 0.8 and 0.2 runs back along its snake in
    // (u, v) and names the snake's host.
    kx_OBJ host = sb->plane(0, 0, 1, 1, 0);
    kx_OBJ sn = lineSnake(host, 0.1, 0.2, 0.9, 0.6);
    kx_OBJ bs = bsubSnake({bead(sn, 0.8), bead(sn, 0.2)}, 3);
    kx::ScopedArray T(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
    kx_Redim(T.get(), 1, 0, 2);
    for (int i = 0; i <= 2; ++i)
        kx::A1(T.get(), i) = 0.5 * i;
    kx_Redim(R.get(), 3, 0, 2, 0, 1, 1, 2);
    kx_OBJ got = nullptr;
    ASSERT_TRUE(kx_EvalBSubCurve(bs, T.get(), 1, &got, R.get()));
    EXPECT_EQ(got, host);
    for (int i = 0; i <= 2; ++i) {
        const double tau = 0.8 - 0.6 * 0.5 * i;
        EXPECT_NEAR(kx::A3(R.get(), i, 0, 1), 0.1 + 0.8 * tau, 1e-12);
        EXPECT_NEAR(kx::A3(R.get(), i, 0, 2), 0.2 + 0.4 * tau, 1e-12);
        EXPECT_NEAR(kx::A3(R.get(), i, 1, 1), -0.6 * 0.8, 1e-12);
    }
    // Without a host wanted the snake still answers in (u, v).
    ASSERT_TRUE(kx_EvalBSubCurve(bs, T.get(), 0, nullptr, R.get()));
    EXPECT_NEAR(kx::A3(R.get(), 2, 0, 2), 0.2 + 0.4 * 0.2, 1e-12);
    EXPECT_EQ(dtest::tableError(bs), 0);
}

// On a half circle of radius 2, C(t) = 2 (cos pi t, sin pi t, 0), with its
// first and second derivatives written out: a backwards SubCurve with
// second derivatives, the same with a quadratic relabel (t^2) seen through
// the dispatcher, and a BSubCurve whose bead parameters fall (0.9, 0.6,
// 0.1, order 3), all against the chain rule.
TEST_F(SubObjectTest, SubCurvesOfAnArcAgainstTheChainRule) {
    kx_OBJ base = arc({2, 0, 0}, {0, 2, 0}, {-2, 0, 0});
    auto C = [](double tau, double dt, double ddt, V3 *p, V3 *d1, V3 *d2) {
        const double th = M_PI * tau, c = std::cos(th), s = std::sin(th);
        *p = {2 * c, 2 * s, 0};
        const V3 t1{-2 * M_PI * s, 2 * M_PI * c, 0}, t2{-2 * M_PI * M_PI * c, -2 * M_PI * M_PI * s, 0};
        *d1 = dt * t1;
        *d2 = (dt * dt) * t2 + ddt * t1;
    };
    const auto ts = dtest::uniform(6, -0.1, 1.05);
    struct Case {
        const char *what;
        std::function<dtest::Rows()> eval;
        std::function<void(double, double *, double *, double *)> tau;
    } cases[] = {
        {"SubCurve from 0.9 back to 0.15",
         [&] { return dtest::evalWith(kx_EvalSubCurve, subCurve(bead(base, 0.9), bead(base, 0.15)), ts, 2); },
         [](double t, double *a, double *b, double *c) {
             *a = 0.9 - 0.75 * t;
             *b = -0.75;
             *c = 0;
         }},
        {"the same relabelled by t^2",
         [&] {
             kx_OBJ rel = build(model, nm("R").c_str(), "Relabel", {0.0, 0.0, 1.0}, {2}, {3});
             kx_OBJ sc = build(model, nm("SC").c_str(), "SubCurve", {rel, bead(base, 0.9), bead(base, 0.15)},
                               {16, 1});
             return dtest::curveAt(sc, ts, 2);
         },
         [](double t, double *a, double *b, double *c) {
             *a = 0.9 - 0.75 * t * t;
             *b = -1.5 * t;
             *c = -1.5;
         }},
        {"BSubCurve on falling beads",
         [&] {
             return dtest::evalWith([](kx_OBJ o, const s_Array *t, int d,
                                       s_Array *out) { return kx_EvalBSubCurve(o, t, d, nullptr, out); },
                                    bsubCurve({bead(base, 0.9), bead(base, 0.6), bead(base, 0.1)}, 2), ts, 2);
         },
         [](double t, double *a, double *b, double *c) {
             *a = 0.9 * (1 - t) * (1 - t) + 1.2 * t * (1 - t) + 0.1 * t * t;
             *b = -1.8 * (1 - t) + 1.2 * (1 - 2 * t) + 0.2 * t;
             *c = -0.4;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const dtest::Rows r = c.eval();
        ASSERT_TRUE(r.ok);
        for (size_t i = 0; i < ts.size(); ++i) {
            double tau, dt, ddt;
            c.tau(ts[i], &tau, &dt, &ddt);
            V3 p, d1, d2;
            C(tau, dt, ddt, &p, &d1, &d2);
            dtest::expectNear(r.p[i], p, 1e-9);
            dtest::expectNear(r.d1[i], d1, 1e-8);
            dtest::expectNear(r.d2[i], d2, 1e-7);
        }
    }
}

// The breaks of the base polygon (at 0.25, 0.5, 0.75) seen through the
// quadratic map of three beads, rising (0.1, 0.2, 0.9: tau = 0.1 + 0.2 t +
// 0.6 t^2) and falling (0.9, 0.8, 0.1: tau = 0.9 - 0.2 t - 0.6 t^2): each
// sits where the map reaches it, with the base's tangents times tau'.
TEST_F(SubObjectTest, BSubCurveBreaksThroughACurvedMap) {
    kx_OBJ base = polygon();
    const double r1 = (-0.2 + std::sqrt(0.04 + 2.4 * 0.15)) / 1.2,
                 r2 = (-0.2 + std::sqrt(0.04 + 2.4 * 0.4)) / 1.2,
                 r3 = (-0.2 + std::sqrt(0.04 + 2.4 * 0.65)) / 1.2;
    struct Case {
        const char *what;
        std::vector<double> beads;
        double at[3]; // break parameters in order
        int baseK[3]; // the base break each one is
        double sign;  // of tau'
    } cases[] = {{"rising", {0.1, 0.2, 0.9}, {r1, r2, r3}, {1, 2, 3}, 1},
                 {"falling", {0.9, 0.8, 0.1}, {r1, r2, r3}, {3, 2, 1}, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<kx_OBJ> beads;
        for (double t : c.beads)
            beads.push_back(bead(base, t));
        kx_OBJ s = bsubCurve(beads, 2);
        ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
        ASSERT_EQ(kx_NumCurveBreaks(s, -1), 3);
        for (int k = 1; k <= 3; ++k) {
            const s_Break *sb = kx_GetCurveBreak(s, -1, k), *bb = kx_GetCurveBreak(base, -1, c.baseK[k - 1]);
            const double t = c.at[k - 1], dtau = c.sign * (0.2 + 1.2 * t);
            EXPECT_NEAR(sb->t, t, 1e-8);
            // Falling, the base's side before the break comes after it.
            const double *left = c.sign > 0 ? bb->left : bb->right,
                         *right = c.sign > 0 ? bb->right : bb->left;
            for (int x = 0; x < 3; ++x) {
                EXPECT_NEAR(sb->value[x], bb->value[x], 1e-8);
                EXPECT_NEAR(sb->left[x], dtau * left[x], 1e-5);
                EXPECT_NEAR(sb->right[x], dtau * right[x], 1e-5);
            }
        }
    }
}

TEST_F(SubObjectTest, TwoSnakesBoundABandOfTheHost) {
    kx_OBJ host = sb->plane(0, 0, 2, 1, 0);
    kx_SetMCReversal(1);
    kx_OBJ s = subSurf({lineSnake(host, 0, 0.2, 1, 0.2), lineSnake(host, 1, 0.6, 0, 0.6)});
    const auto us = dtest::uniform(4), vs = dtest::uniform(4);
    const Grid g = gridWith(kx_EvalSubSurf, s, us, vs);
    ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            dtest::expectNear(g.at(i, j), {2 * us[i], 0.2 + 0.4 * vs[j], 0}, 1e-9);
    // Snakes running the same way keep their directions, on the first
    // evaluation and on those that read the stored flags after it.
    kx_OBJ same = subSurf({lineSnake(host, 0, 0.2, 1, 0.2), lineSnake(host, 0, 0.6, 1, 0.6)});
    for (int pass = 0; pass < 2; ++pass) {
        const Grid h = gridWith(kx_EvalSubSurf, same, us, vs);
        ASSERT_TRUE(h.ok) << kx_GetObjectError(same);
        for (size_t i = 0; i < us.size(); ++i)
            for (size_t j = 0; j < vs.size(); ++j)
                dtest::expectNear(h.at(i, j), {2 * us[i], 0.2 + 0.4 * vs[j], 0}, 1e-9);
    }
    // The second snake picked from an object list is oriented as itself.
    kx_OBJ list = build(model, "OL", "ObjectList", {lineSnake(host, 1, 0.6, 0, 0.6)}, {}, {1});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 1.0});
    kx_OBJ p = subSurf({lineSnake(host, 0, 0.2, 1, 0.2), pick});
    const Grid q = gridWith(kx_EvalSubSurf, p, us, vs);
    ASSERT_TRUE(q.ok) << kx_GetObjectError(p);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            dtest::expectNear(q.at(i, j), {2 * us[i], 0.2 + 0.4 * vs[j], 0}, 1e-9);
}

TEST_F(SubObjectTest, FourSnakesReproduceTheirEdges) {
    kx_OBJ host = sb->sphereOctant(1.0, 16);
    // A loop of (u, v) corners drawn in mixed directions.
    kx_OBJ s1 = lineSnake(host, 0.1, 0.1, 0.8, 0.2), s2 = lineSnake(host, 0.9, 0.7, 0.8, 0.2),
           s3 = lineSnake(host, 0.9, 0.7, 0.2, 0.9), s4 = lineSnake(host, 0.1, 0.1, 0.2, 0.9);
    kx_OBJ s = subSurf({s1, s2, s3, s4});
    const auto ts = dtest::uniform(6);
    const Grid bottom = gridWith(kx_EvalSubSurf, s, ts, {0});
    const Grid right = gridWith(kx_EvalSubSurf, s, {1}, ts);
    const Grid top = gridWith(kx_EvalSubSurf, s, ts, {1});
    ASSERT_TRUE(bottom.ok && right.ok && top.ok);
    const dtest::Rows c1 = dtest::curveAt(s1, ts, 0);
    std::vector<double> back;
    for (double t : ts)
        back.push_back(1 - t);
    const dtest::Rows c2 = dtest::curveAt(s2, back, 0);
    const dtest::Rows c3 = dtest::curveAt(s3, back, 0);
    for (size_t i = 0; i < ts.size(); ++i) {
        dtest::expectNear(bottom.p[i], c1.p[i], 1e-6);
        dtest::expectNear(right.p[i], c2.p[i], 1e-6);
        dtest::expectNear(top.p[i], c3.p[i], 1e-6);
    }
    const SDAI *flags = kx_GetSurfMCReversals(s);
    ASSERT_NE(flags, nullptr);
    ASSERT_EQ(flags->count, 4);
    EXPECT_EQ(flags->data[1], 1);
}

// Four beads (0.1, 0.3, 0.6, 0.9) with order 3 on a half circle, which has
// no breaks of its own: the map's one interior knot, t = 0.5, is a break of
// level 2, where tau = 0.45 and tau' = 0.6.
TEST_F(SubObjectTest, BSubCurveBreaksAtTheMapsInteriorKnot) {
    kx_OBJ base = arc({2, 0, 0}, {0, 2, 0}, {-2, 0, 0});
    kx_OBJ s = bsubCurve({bead(base, 0.1), bead(base, 0.3), bead(base, 0.6), bead(base, 0.9)}, 2);
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    ASSERT_EQ(kx_NumCurveBreaks(s, -1), 1);
    const s_Break *b = kx_GetCurveBreak(s, -1, 1);
    EXPECT_NEAR(b->t, 0.5, 1e-12);
    EXPECT_EQ(b->order, 2);
    const double th = M_PI * 0.45, speed = 0.6 * 2 * M_PI;
    const double p[3] = {2 * std::cos(th), 2 * std::sin(th), 0},
                 d[3] = {-speed * std::sin(th), speed * std::cos(th), 0};
    for (int x = 0; x < 3; ++x) {
        EXPECT_NEAR(b->value[x], p[x], 1e-9);
        EXPECT_NEAR(b->left[x], d[x], 1e-5);
        EXPECT_NEAR(b->right[x], d[x], 1e-5);
    }
}

// Inside a four-sided SubSurf whose bottom and top snakes bend in (u, v)
// (quadratic BSnakes) and whose right side is drawn downwards and misses
// the bottom's end by 0.02 in u: the (u, v) grid is the bilinearly blended
// patch of the edge snakes read in loop order, with each corner the mean of
// the two snake ends that meet there.
TEST_F(SubObjectTest, FourSnakePatchInteriorIsTheBlendedPatch) {
    kx_OBJ host = sb->plane(0, 0, 1, 1, 0);
    auto bsnake = [&](double u0, double v0, double u1, double v1, double u2, double v2) {
        return build(model, nm("BS").c_str(), "BSnake",
                     {kx_DEFAULTOBJECT, magnet(host, u0, v0), magnet(host, u1, v1), magnet(host, u2, v2)},
                     {16, 1, 2}, {3});
    };
    kx_OBJ s1 = bsnake(0.1, 0.1, 0.5, -0.1, 0.9, 0.2); // bottom, in loop direction
    kx_OBJ s2 = lineSnake(host, 0.8, 0.9, 0.92, 0.2);  // right, drawn downwards
    kx_OBJ s3 = bsnake(0.8, 0.9, 0.5, 1.1, 0.2, 0.8);  // top, in loop direction (right to left)
    kx_OBJ s4 = lineSnake(host, 0.1, 0.1, 0.2, 0.8);   // left, drawn upwards
    kx_OBJ s = subSurf({s1, s2, s3, s4});
    const std::vector<double> us = {0, 0.2, 0.45, 0.7, 1}, vs = {0, 0.3, 0.65, 1};
    auto snakeAt = [](kx_OBJ sn, const std::vector<double> &ts) {
        kx::ScopedArray T(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
        kx_Redim(T.get(), 1, 0, int(ts.size()) - 1);
        for (size_t i = 0; i < ts.size(); ++i)
            kx::A1(T.get(), int(i)) = ts[i];
        kx_Redim(R.get(), 3, 0, int(ts.size()) - 1, 0, 0, 1, 2);
        kx_OBJ h = nullptr;
        EXPECT_EQ(kx_Snake(sn, T.get(), 0, 0, &h, R.get()), 1);
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < ts.size(); ++i)
            out.emplace_back(kx::A3(R.get(), int(i), 0, 1), kx::A3(R.get(), int(i), 0, 2));
        return out;
    };
    std::vector<double> ub, vb;
    for (double u : us)
        ub.push_back(1 - u);
    for (double v : vs)
        vb.push_back(1 - v);
    const auto B = snakeAt(s1, us), R = snakeAt(s2, vb), T = snakeAt(s3, ub), L = snakeAt(s4, vs);
    const double C[4][2] = {{0.1, 0.1}, {0.91, 0.2}, {0.8, 0.9}, {0.2, 0.8}};
    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), G(kx_ARRAY_REAL);
    sdtest::fillParams(U.get(), us);
    sdtest::fillParams(V.get(), vs);
    kx_OBJ got = nullptr;
    ASSERT_EQ(kx_SubSurfUVGrid(s, U.get(), V.get(), &got, G.get()), 1) << kx_GetObjectError(s);
    EXPECT_EQ(got, host);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const double u = us[i], v = vs[j];
            for (int c = 0; c < 2; ++c) {
                auto pick = [c](const std::pair<double, double> &p) { return c ? p.second : p.first; };
                const double want = (1 - u) * pick(L[j]) + u * pick(R[j]) + (1 - v) * pick(B[i]) +
                                    v * pick(T[i]) - (1 - v) * ((1 - u) * C[0][c] + u * C[1][c]) -
                                    v * ((1 - u) * C[3][c] + u * C[2][c]);
                EXPECT_NEAR(kx::A3(G.get(), int(i), int(j), c + 1), want, 1e-12) << u << " " << v << " " << c;
            }
        }
}

// Two bent snakes (quadratic BSnakes), the second drawn the other way, on a
// u list that is not symmetric about 1/2: with the reversal switch on the
// band is ruled in (u, v) between the first at u and the second at 1 - u.
TEST_F(SubObjectTest, TwoBentSnakesRuledWithTheSecondReversed) {
    kx_SetMCReversal(1);
    kx_OBJ host = sb->plane(0, 0, 1, 1, 0);
    auto bsnake = [&](double u0, double v0, double u1, double v1, double u2, double v2) {
        return build(model, nm("BS").c_str(), "BSnake",
                     {kx_DEFAULTOBJECT, magnet(host, u0, v0), magnet(host, u1, v1), magnet(host, u2, v2)},
                     {16, 1, 2}, {3});
    };
    // Bezier (u, v) of each snake at t.
    auto bez = [](const double q[3][2], double t, int c) {
        return (1 - t) * (1 - t) * q[0][c] + 2 * t * (1 - t) * q[1][c] + t * t * q[2][c];
    };
    const double a[3][2] = {{0.1, 0.2}, {0.4, 0.0}, {0.9, 0.3}},
                 b[3][2] = {{0.95, 0.7}, {0.6, 0.95}, {0.05, 0.8}};
    kx_OBJ s = subSurf({bsnake(a[0][0], a[0][1], a[1][0], a[1][1], a[2][0], a[2][1]),
                        bsnake(b[0][0], b[0][1], b[1][0], b[1][1], b[2][0], b[2][1])});
    const std::vector<double> us = {0.1, 0.3, 0.85}, vs = {0, 0.4, 1};
    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), G(kx_ARRAY_REAL);
    kx_Redim(U.get(), 1, 0, 2);
    kx_Redim(V.get(), 1, 0, 2);
    for (int i = 0; i < 3; ++i) {
        kx::A1(U.get(), i) = us[size_t(i)];
        kx::A1(V.get(), i) = vs[size_t(i)];
    }
    kx_OBJ got = nullptr;
    ASSERT_EQ(kx_SubSurfUVGrid(s, U.get(), V.get(), &got, G.get()), 1) << kx_GetObjectError(s);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int c = 0; c < 2; ++c) {
                const double u = us[size_t(i)], v = vs[size_t(j)];
                EXPECT_NEAR(kx::A3(G.get(), i, j, c + 1), (1 - v) * bez(a, u, c) + v * bez(b, 1 - u, c),
                            1e-12);
            }
}

TEST_F(SubObjectTest, ErrorCodes) {
    kx_OBJ a = line({0, 0, 0}, {1, 0, 0}), b = line({0, 1, 0}, {1, 1, 0});
    kx_OBJ host = sb->plane(0, 0, 1, 1, 0), other = sb->plane(0, 0, 1, 1, 1);
    kx_OBJ sn = lineSnake(host, 0, 0, 1, 0), sn2 = lineSnake(host, 0, 1, 1, 1);
    kx_OBJ start = kx_SystemObject("*0"), end = kx_SystemObject("*1");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    struct Case {
        const char *what;
        kx_OBJ o;
        int code;
    } cases[] = {
        {"beads on two curves", subCurve(bead(a, 0.1), bead(b, 0.5)), 148},
        {"BSubCurve beads on two curves", bsubCurve({bead(a, 0.1), bead(b, 0.5)}, 1), 148},
        {"one bead", bsubCurve({bead(a, 0.1)}, 1), 206},
        {"only system beads", subCurve(start, end), 204},
        {"BSubCurve on system beads", bsubCurve({start, end}, 1), 204},
        {"one ring", bsubSnake({bead(sn, 0.2)}), 252},
        {"rings on two snakes", bsubSnake({bead(sn, 0.2), bead(sn2, 0.5)}), 149},
        {"beads on a plain curve", bsubSnake({bead(a, 0.2), bead(a, 0.5)}), 234},
        {"back and forth", bsubCurve({bead(a, 0), bead(a, 0.5), bead(a, 0.4), bead(a, 1)}, 1), 330},
        {"three snakes", subSurf({sn, lineSnake(host, 0, 1, 1, 1), lineSnake(host, 0, 0, 0, 1)}), 152},
        {"snakes on two hosts", subSurf({sn, lineSnake(other, 0, 1, 1, 1)}), 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.o, nullptr);
        EXPECT_EQ(dtest::tableError(c.o), c.code);
    }
}

// Beads that coincide: a SubCurve between them stands at one point with a
// zero derivative; a BSubCurve map may dwell on a value for fewer than k
// control values, never for k.
TEST_F(SubObjectTest, CoincidentBeads) {
    kx_OBJ a = line({0, 0, 0}, {2, 0, 0});
    kx_OBJ s = subCurve(bead(a, 0.25), bead(a, 0.25));
    ASSERT_EQ(dtest::tableError(s), 0);
    const dtest::Rows r = dtest::curveAt(s, {0, 0.5, 1}, 1);
    for (size_t i = 0; i < 3; ++i) {
        dtest::expectNear(r.p[i], {0.5, 0, 0}, 1e-15);
        dtest::expectNear(r.d1[i], {0, 0, 0}, 1e-15);
    }
    const std::vector<kx_OBJ> dwell = {bead(a, 0), bead(a, 0.5), bead(a, 0.5), bead(a, 1)};
    EXPECT_EQ(dtest::tableError(bsubCurve(dwell, 1)), 330); // order 2: a run of two
    EXPECT_EQ(dtest::tableError(bsubCurve(dwell, 2)), 0);   // order 3
}

// A circle of radius 2500 about (1000, -2000, 500) in a tilted plane, drawn
// in millimetres, the arc running over 120 degrees: C(t) = centre + R (cos
// a E1 + sin a E2) with a = 2 pi t / 3. Beads and bounding snakes picked
// through object lists, in the model as built and in the model read back
// from its file: the SubCurve runs backwards from 0.85 to 0.15, the
// BSubCurve's first bead (of 0.1, 0.3, 0.9, order 3) is picked, and the
// SubSurf's loop of (u, v) lines on a sphere octant, drawn in mixed
// directions, gives the rectangle of host parameters it bounds.
TEST_F(SubObjectTest, PickedSupportsOnATiltedCircleInMillimetresAndReadBack) {
    ASSERT_EQ(kx_SetModelUnits(model, KXU_MM_G), 0);
    const V3 C{1000, -2000, 500}, E1{1.0 / 3, 2.0 / 3, 2.0 / 3}, E2{2.0 / 3, 1.0 / 3, -2.0 / 3};
    const double R = 2500, span = 2 * M_PI / 3;
    auto at = [&](double a) { return C + (R * std::cos(a)) * E1 + (R * std::sin(a)) * E2; };
    auto along = [&](double a) { return (-R * std::sin(a)) * E1 + (R * std::cos(a)) * E2; };
    auto picked = [&](kx_OBJ o) {
        kx_OBJ list = build(model, nm("OL").c_str(), "ObjectList", {o}, {}, {1});
        return build(model, nm("PK").c_str(), "LSObject", {list, 1.0});
    };
    kx_OBJ circle = arc(at(0), at(span / 2), at(span));
    kx_OBJ sc = build(model, "SCX", "SubCurve", {kx_DEFAULTOBJECT, picked(bead(circle, 0.85)), bead(circle, 0.15)},
                      {16, 1});
    kx_OBJ bc = build(model, "BCX", "BSubCurve",
                      {kx_DEFAULTOBJECT, picked(bead(circle, 0.1)), bead(circle, 0.3), bead(circle, 0.9)},
                      {16, 1, 2}, {3});
    kx_OBJ host = sb->sphereOctant(3000);
    kx_SetObjectName(host, "HX");
    const double u0 = 0.2, u1 = 0.7, v0 = 0.1, v1 = 0.6;
    kx_OBJ ss = subSurf({lineSnake(host, u1, v0, u0, v0), picked(lineSnake(host, u1, v0, u1, v1)),
                         lineSnake(host, u0, v1, u1, v1), picked(lineSnake(host, u0, v0, u0, v1))});
    kx_SetObjectName(ss, "SSX");
    for (kx_OBJ o : {sc, bc, ss})
        ASSERT_EQ(dtest::tableError(o), 0) << kx_GetObjectName(o) << " " << kx_GetObjectError(o);
    const auto ts = dtest::uniform(6, -0.1, 1.1);
    auto check = [&](kx_MODEL m) {
        const auto names = kxtest::ObjectsByName(m);
        const dtest::Rows r = dtest::evalWith(kx_EvalSubCurve, names.at("SCX"), ts, 2);
        const dtest::Rows b =
            dtest::evalWith([](kx_OBJ o, const s_Array *t, int d,
                               s_Array *out) { return kx_EvalBSubCurve(o, t, d, nullptr, out); },
                            names.at("BCX"), ts, 1);
        ASSERT_TRUE(r.ok && b.ok);
        for (size_t i = 0; i < ts.size(); ++i) {
            const double t = ts[i], a = span * (0.85 - 0.7 * t), da = -0.7 * span;
            dtest::expectNear(r.p[i], at(a), 1e-7);
            dtest::expectNear(r.d1[i], da * along(a), 1e-6);
            dtest::expectNear(r.d2[i], (-da * da) * (at(a) - C), 1e-5);
            const double tau = 0.1 * (1 - t) * (1 - t) + 0.6 * t * (1 - t) + 0.9 * t * t,
                         dtau = -0.2 * (1 - t) + 0.6 * (1 - 2 * t) + 1.8 * t;
            dtest::expectNear(b.p[i], at(span * tau), 1e-7);
            dtest::expectNear(b.d1[i], (span * dtau) * along(span * tau), 1e-6);
        }
        const auto us = dtest::uniform(4), vs = dtest::uniform(3);
        kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), G(kx_ARRAY_REAL);
        sdtest::fillParams(U.get(), us);
        sdtest::fillParams(V.get(), vs);
        kx_OBJ got = nullptr;
        ASSERT_TRUE(kx_SubSurfUVGrid(names.at("SSX"), U.get(), V.get(), &got, G.get()));
        EXPECT_EQ(got, names.at("HX"));
        const Grid g = gridWith(kx_EvalSubSurf, names.at("SSX"), us, vs);
        ASSERT_TRUE(g.ok);
        for (size_t i = 0; i < us.size(); ++i)
            for (size_t j = 0; j < vs.size(); ++j) {
                EXPECT_NEAR(kx::A3(G.get(), int(i), int(j), 1), u0 + (u1 - u0) * us[i], 1e-12);
                EXPECT_NEAR(kx::A3(G.get(), int(i), int(j), 2), v0 + (v1 - v0) * vs[j], 1e-12);
                EXPECT_NEAR(dtest::norm(g.at(i, j)), 3000, 1e-7);
            }
    };
    check(model);
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        kx_SetObjectFormatted(o, 1);
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "picked.vz2", &back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(kx_GetModelUnits(back), KXU_MM_G);
    check(back);
    kx_DestroyModel(back);
}

} // namespace
