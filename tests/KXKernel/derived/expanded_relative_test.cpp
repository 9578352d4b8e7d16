// Expanded curves laid out along a frame axis at their arc length, and
// B-spline relative curves displaced by their control points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "derived/derived_support.h"

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

class ExpandedRelativeTest : public kxtest::KernelTest {
protected:
    kx_OBJ line(const char *n, V3 a, V3 b) {
        return build(model, n, "Line",
                     {kx_DEFAULTOBJECT, point(model, (std::string(n) + "a").c_str(), a.x, a.y, a.z),
                      point(model, (std::string(n) + "b").c_str(), b.x, b.y, b.z)},
                     {8, 1});
    }
};

TEST_F(ExpandedRelativeTest, ExpandedLineIsCentredOnItsBead) {
    // A line of length 5 in space, a bead at its middle.
    kx_OBJ L = line("L", {1, 1, 1}, {4, 5, 1});
    kx_OBJ bead = build(model, "B", "AbsBead", {L, 0.5});
    const auto ts = dtest::uniform(4);
    struct Case {
        int type;
        double scale;
        V3 dir;
    } cases[] = {{1, 1, {1, 0, 0}}, {-1, 1, {-1, 0, 0}}, {2, 2, {0, 2, 0}}, {-3, 1, {0, 0, -1}}};
    int k = 0;
    for (const Case &c : cases) {
        kx_OBJ e = build(model, ("E" + std::to_string(k++)).c_str(), "ExpdCurve",
                         {kx_DEFAULTOBJECT, bead, kx_DEFAULTOBJECT, c.scale}, {8, 1, c.type});
        ASSERT_EQ(dtest::tableError(e), 0) << c.type;
        const dtest::Rows r = dtest::evalWith(kx_EvalExpdCurve, e, ts, 1);
        ASSERT_TRUE(r.ok);
        for (size_t i = 0; i < ts.size(); ++i) {
            dtest::expectNear(r.p[i], (5 * (ts[i] - 0.5)) * c.dir, 1e-12);
            dtest::expectNear(r.d1[i], 5.0 * c.dir, 1e-12);
        }
    }
    kx_OBJ zero = build(model, "EZ", "ExpdCurve", {kx_DEFAULTOBJECT, bead, kx_DEFAULTOBJECT, 1.0}, {8, 1, 0});
    EXPECT_EQ(dtest::tableError(zero), KX_ERR_OUT_OF_RANGE);
}

// The Scale is a ratio: a dimensionless Variable or Formula may stand for it
// in model text, a length may not.
TEST_F(ExpandedRelativeTest, ExpandedCurveScaleReadAsARatio) {
    kx_OBJ L = line("L", {1, 1, 1}, {4, 5, 1});
    build(model, "B", "AbsBead", {L, 0.5});
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "Variable RATIO / 2.0 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "Formula THIRDS / { RATIO * 1.5 } ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "Variable LEN / 4.0 L ;", nullptr), nullptr);
    const std::pair<const char *, double> ratios[] = {{"RATIO", 2.0}, {"THIRDS", 3.0}};
    for (const auto &[name, scale] : ratios) {
        const std::string text = std::string("ExpdCurve E") + name + " 1 1 8x1 / * 1 B * " + name + " ;";
        kx_OBJ e = kx_CreateObjectFromSyntax(model, text.c_str(), nullptr);
        ASSERT_NE(e, nullptr) << text;
        ASSERT_EQ(dtest::tableError(e), 0) << text;
        const dtest::Rows r = dtest::evalWith(kx_EvalExpdCurve, e, {0.0, 1.0}, 0);
        ASSERT_TRUE(r.ok);
        dtest::expectNear(r.p[0], {-2.5 * scale, 0, 0}, 1e-12);
        dtest::expectNear(r.p[1], {2.5 * scale, 0, 0}, 1e-12);
    }
    kx_OBJ len = kx_CreateObjectFromSyntax(model, "ExpdCurve EL 1 1 8x1 / * 1 B * LEN ;", nullptr);
    ASSERT_NE(len, nullptr);
    EXPECT_EQ(dtest::tableError(len), KX_ERR_FORMULA_SUPPORT_UNITS);
}

// A base of uneven speed (a quadratic Bezier) and a bead between the sample
// nodes: each point lies at the arc length from the bead, against a fine
// Simpson sum of the exact speed.
TEST_F(ExpandedRelativeTest, ExpandedCurveFromABeadBetweenSamplesOnAnUnevenBase) {
    const double P[3][3] = {{0, 0, 0}, {1, 0, 0.5}, {3, 2, 0}};
    kx_OBJ base =
        build(model, "Q", "BCurve",
              {kx_DEFAULTOBJECT, point(model, "Q0", P[0][0], P[0][1], P[0][2]),
               point(model, "Q1", P[1][0], P[1][1], P[1][2]), point(model, "Q2", P[2][0], P[2][1], P[2][2])},
              {64, 1, 2}, {3});
    ASSERT_EQ(dtest::tableError(base), 0);
    const double t0 = 0.3711;
    kx_OBJ bead = build(model, "QB", "AbsBead", {base, t0});
    kx_OBJ e = build(model, "EQ", "ExpdCurve", {kx_DEFAULTOBJECT, bead, kx_DEFAULTOBJECT, 1.5}, {8, 1, -2});
    ASSERT_EQ(dtest::tableError(e), 0);
    auto speed = [&](double t) {
        double v2 = 0;
        for (int c = 0; c < 3; ++c) {
            const double d = 2 * (1 - t) * (P[1][c] - P[0][c]) + 2 * t * (P[2][c] - P[1][c]);
            v2 += d * d;
        }
        return std::sqrt(v2);
    };
    auto arc = [&](double a, double b) { // Simpson, 2000 intervals
        const int n = 2000;
        const double h = (b - a) / n;
        double sum = speed(a) + speed(b);
        for (int i = 1; i < n; ++i)
            sum += (i % 2 ? 4 : 2) * speed(a + i * h);
        return sum * h / 3;
    };
    const std::vector<double> ts = {0.0, 0.2, 0.3711, 0.55, 0.8, 1.0};
    const dtest::Rows r = dtest::evalWith(kx_EvalExpdCurve, e, ts, 1);
    ASSERT_TRUE(r.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        // Type -2: along -y of the world frame, scale 1.5.
        dtest::expectNear(r.p[i], {0, -1.5 * arc(t0, ts[i]), 0}, 2e-4);
        dtest::expectNear(r.d1[i], {0, -1.5 * speed(ts[i]), 0}, 2e-3);
    }
}

// A frame of its own, tilted and away from the origin, in millimetres: the
// points run from the frame's origin along the chosen axis of that frame
// (x = (0.6, 0.8, 0); y = (-88, 66, 880) / 886.8; z = x cross y), at the
// arc length R (angle - angle at the bead) of a circle of radius 2000,
// beyond the base's end too.
TEST_F(ExpandedRelativeTest, ExpandedCurveFollowsATiltedFrame) {
    const double R = 2000, h = std::sqrt(0.5);
    kx_OBJ arc = build(model, "ARC", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "a1", R, 0, 100), point(model, "a2", R * h, R * h, 100),
                        point(model, "a3", 0, R, 100)},
                       {16, 1, 1});
    kx_OBJ bead = build(model, "B", "AbsBead", {arc, 0.3});
    kx_OBJ frame = build(model, "FR", "Frame3",
                         {point(model, "f0", 100, -50, 20), point(model, "f1", 400, 350, 20),
                          point(model, "f2", 0, 0, 900)});
    const double yl = std::sqrt(88.0 * 88 + 66 * 66 + 880 * 880);
    const V3 x{0.6, 0.8, 0}, y{-88 / yl, 66 / yl, 880 / yl};
    const V3 z{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x};
    const V3 O{100, -50, 20};
    const std::vector<double> ts = {0.0, 0.45, 1.0, 1.2};
    struct Case {
        int type;
        V3 axis;
    } cases[] = {{2, y}, {-2, -1.0 * y}, {3, z}, {1, x}};
    for (const Case &c : cases) {
        kx_OBJ e = build(model, ("E" + std::to_string(c.type + 5)).c_str(), "ExpdCurve",
                         {kx_DEFAULTOBJECT, bead, frame, 0.5}, {8, 1, c.type});
        const dtest::Rows r = dtest::evalWith(kx_EvalExpdCurve, e, ts, 1);
        ASSERT_TRUE(r.ok) << c.type;
        for (size_t i = 0; i < ts.size(); ++i) {
            // The arc is uniform in angle: a quarter turn over 0..1.
            const double s = R * M_PI / 2 * (ts[i] - 0.3);
            dtest::expectNear(r.p[i], O + (0.5 * s) * c.axis, 1e-6);
            dtest::expectNear(r.d1[i], (0.5 * R * M_PI / 2) * c.axis, 1e-6);
        }
    }
}

TEST_F(ExpandedRelativeTest, ExpandedCurveKeepsArcLengthAndTheBaseBreak) {
    // A corner: two lines of lengths 3 and 4 joined into a poly curve.
    kx_OBJ a = line("A", {0, 0, 0}, {3, 0, 0}), b = line("B", {3, 0, 0}, {3, 4, 0});
    kx_OBJ pc = build(model, "PC", "PolyCurve2", {kx_DEFAULTOBJECT, a, b}, {16, 1}, {2});
    kx_OBJ e = build(model, "E", "ExpdCurve", {kx_DEFAULTOBJECT, pc, kx_DEFAULTOBJECT, 1.0}, {16, 1, 1});
    ASSERT_EQ(dtest::tableError(e), 0);
    const dtest::Rows r = dtest::evalWith(kx_EvalExpdCurve, e, {0.0, 3.0 / 7, 1.0}, 0);
    dtest::expectNear(r.p[2], {7, 0, 0}, 1e-9);
    dtest::expectNear(r.p[1], {3, 0, 0}, 1e-9);
    ASSERT_EQ(kx_NumCurveBreaks(e, -1), 1);
    const s_Break *br = kx_GetCurveBreak(e, -1, 1);
    EXPECT_NEAR(br->t, 3.0 / 7, 1e-12);
    // The base picked from an object list expands the same.
    kx_OBJ list = build(model, "OL", "ObjectList", {pc}, {}, {1});
    kx_OBJ pick = build(model, "Pick", "LSObject", {list, 1.0});
    kx_OBJ ep = build(model, "EP", "ExpdCurve", {kx_DEFAULTOBJECT, pick, kx_DEFAULTOBJECT, 1.0}, {16, 1, 1});
    ASSERT_EQ(dtest::tableError(ep), 0) << kx_GetObjectError(ep);
    dtest::expectNear(dtest::evalWith(kx_EvalExpdCurve, ep, {1.0}, 0).p[0], {7, 0, 0}, 1e-9);
    EXPECT_NEAR(br->left[1], 0, 1e-12);
    EXPECT_NEAR(br->right[1], 0, 1e-12);
    EXPECT_GT(br->left[0], 0);
}

// Parameters beyond 0..1 widen the sampled range, and the arc lengths go on
// from the start there; a ring starts the expansion at its parameter on its
// snake, measured in space; a half circle straightens to its length pi.
TEST_F(ExpandedRelativeTest, ExpandedCurveBeyondItsEndsFromARingAndAlongAnArc) {
    kx_OBJ L = line("L", {1, 1, 1}, {4, 5, 1});
    kx_OBJ bead = build(model, "B", "AbsBead", {L, 0.5});
    kx_OBJ e = build(model, "E", "ExpdCurve", {kx_DEFAULTOBJECT, bead, kx_DEFAULTOBJECT, 1.0}, {8, 1, 1});
    ASSERT_EQ(dtest::tableError(e), 0);
    const dtest::Rows wide = dtest::evalWith(kx_EvalExpdCurve, e, {-0.5, 0.25, 1.5}, 1);
    ASSERT_TRUE(wide.ok);
    const double want[3] = {-5, -1.25, 5};
    for (size_t i = 0; i < 3; ++i) {
        dtest::expectNear(wide.p[i], {want[i], 0, 0}, 1e-12);
        dtest::expectNear(wide.d1[i], {5, 0, 0}, 1e-12);
    }

    kx_OBJ plane = build(model, "Pl", "BSurf",
                         {point(model, "H0", 0, 0, 0), point(model, "H1", 2, 0, 0),
                          point(model, "H2", 0, 2, 0), point(model, "H3", 2, 2, 0)},
                         {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    kx_OBJ snake = build(model, "S", "LineSnake",
                         {kx_DEFAULTOBJECT, build(model, "M0", "AbsMagnet", {plane, 0.1, 0.2}),
                          build(model, "M1", "AbsMagnet", {plane, 0.9, 0.3})},
                         {8, 1});
    kx_OBJ ring = build(model, "R", "AbsRing", {snake, 0.25});
    kx_OBJ er = build(model, "ER", "ExpdCurve", {kx_DEFAULTOBJECT, ring, kx_DEFAULTOBJECT, 1.0}, {8, 1, 2});
    ASSERT_EQ(dtest::tableError(er), 0) << kx_GetObjectError(er);
    const double len = 2 * std::hypot(0.8, 0.1);
    const dtest::Rows onRing = dtest::evalWith(kx_EvalExpdCurve, er, {0.0, 0.25, 1.0}, 0);
    ASSERT_TRUE(onRing.ok);
    dtest::expectNear(onRing.p[0], {0, -0.25 * len, 0}, 1e-12);
    dtest::expectNear(onRing.p[1], {0, 0, 0}, 1e-12);
    dtest::expectNear(onRing.p[2], {0, 0.75 * len, 0}, 1e-12);

    kx_OBJ arc = build(model, "A", "Arc",
                       {kx_DEFAULTOBJECT, point(model, "A1", 1, 0, 0), point(model, "A2", 0, 1, 0),
                        point(model, "A3", -1, 0, 0)},
                       {16, 1, 1});
    kx_OBJ ea = build(model, "EA", "ExpdCurve", {kx_DEFAULTOBJECT, arc, kx_DEFAULTOBJECT, 1.0}, {16, 1, -1});
    ASSERT_EQ(dtest::tableError(ea), 0);
    const dtest::Rows half = dtest::evalWith(kx_EvalExpdCurve, ea, {0.0, 1.0}, 0);
    ASSERT_TRUE(half.ok);
    dtest::expectNear(half.p[0], {0, 0, 0}, 1e-12);
    // The trapezoid sums over 64 samples of the speed: within 1e-4 of pi.
    EXPECT_NEAR(half.p[1].x, -M_PI, 1e-4);
    EXPECT_NEAR(half.p[1].y, 0, 1e-12);
}

TEST_F(ExpandedRelativeTest, RelativeCurveDisplacements) {
    kx_OBJ base = line("L", {0, 0, 0}, {10, 0, 0});
    kx_OBJ on = point(model, "On", 0, 0, 0), up = point(model, "Up", 1, 2, 0),
           side = point(model, "Side", 3, 0, 5);
    const auto ts = dtest::uniform(5);
    auto rel = [&](const char *n, std::vector<kxtest::Arg> pts, kx_OBJ graph = kx_DEFAULTOBJECT) {
        std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, base, graph};
        args.insert(args.end(), pts.begin(), pts.end());
        return build(model, n, "BRelCurve", args, {8, 1, 2}, {int32_t(pts.size())});
    };
    const dtest::Rows same = dtest::evalWith(kx_EvalBRelCurve, rel("R1", {on}), ts, 1);
    const dtest::Rows moved = dtest::evalWith(kx_EvalBRelCurve, rel("R2", {up}), ts, 1);
    const dtest::Rows linear = dtest::evalWith(kx_EvalBRelCurve, rel("R3", {up, side}), ts, 1);
    const dtest::Rows none =
        dtest::evalWith(kx_EvalBRelCurve, rel("R4", {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT}), ts, 0);
    ASSERT_TRUE(same.ok && moved.ok && linear.ok && none.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        const V3 b{10 * ts[i], 0, 0};
        dtest::expectNear(same.p[i], b, 1e-12);
        dtest::expectNear(none.p[i], b, 1e-12);
        dtest::expectNear(moved.p[i], b + V3{1, 2, 0}, 1e-12);
        // D1 = Up - C(0) = (1, 2, 0); D2 = Side - C(1) = (-7, 0, 5).
        dtest::expectNear(linear.p[i], b + ((1 - ts[i]) * V3{1, 2, 0}) + (ts[i] * V3{-7, 0, 5}), 1e-12);
        dtest::expectNear(linear.d1[i], V3{10, 0, 0} + V3{-8, -2, 5}, 1e-12);
    }
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 0.5, 1.0}, {2}, {3});
    EXPECT_EQ(dtest::tableError(rel("R5", {up, side, on}, g)), KX_ERR_BRELCURVE_GRAPH_NOT_DEFAULT);
    EXPECT_EQ(dtest::tableError(rel("R6", {up, side, on})), 0);
    kx_OBJ bad = build(model, "Bad", "BlendPoint", {on, 1.0, on, -1.0}, {2}, {2});
    EXPECT_EQ(dtest::tableError(rel("R7", {bad})), KX_ERR_SUPPORT_IN_ERROR);
}

// Three control points blend by the quadratic B-spline (Type 2): on the base
// line (10 t, 0, 0) the Greville parameters are 0, 0.5 and 1, and the
// displacements D_i = P_i - C(g_i) blend with the Bernstein weights.
// Breaks of the base curve (a quadratic with knots at 1/3 and 2/3) and of
// a tent graph (at 0.5) are merged and carry the blended point and slopes.
TEST_F(ExpandedRelativeTest, RelativeCurveBasisAndBreaks) {
    kx_OBJ base = line("L", {0, 0, 0}, {10, 0, 0});
    const V3 P[3] = {{1, 2, 0}, {5, 0, 3}, {10, -1, 1}}, C[3] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, base, kx_DEFAULTOBJECT};
    for (int i = 0; i < 3; ++i)
        args.emplace_back(point(model, ("Q" + std::to_string(i)).c_str(), P[i].x, P[i].y, P[i].z));
    kx_OBJ three = build(model, "R3", "BRelCurve", args, {8, 1, 2}, {3});
    const auto ts = dtest::uniform(8);
    const dtest::Rows r = dtest::evalWith(kx_EvalBRelCurve, three, ts, 1);
    ASSERT_TRUE(r.ok) << kx_GetObjectError(three);
    for (size_t i = 0; i < ts.size(); ++i) {
        const double t = ts[i], b[3] = {(1 - t) * (1 - t), 2 * t * (1 - t), t * t},
                     db[3] = {-2 * (1 - t), 2 - 4 * t, 2 * t};
        V3 p{10 * t, 0, 0}, d{10, 0, 0};
        for (int k = 0; k < 3; ++k) {
            p = p + b[k] * (P[k] - C[k]);
            d = d + db[k] * (P[k] - C[k]);
        }
        dtest::expectNear(r.p[i], p, 1e-12);
        dtest::expectNear(r.d1[i], d, 1e-12);
    }

    std::vector<kxtest::Arg> q = {kx_DEFAULTOBJECT};
    const V3 Q[5] = {{0, 0, 0}, {1, 2, 0}, {2, 2, 1}, {3, 0, 1}, {4, 1, 0}};
    for (int i = 0; i < 5; ++i)
        q.emplace_back(point(model, ("B" + std::to_string(i)).c_str(), Q[i].x, Q[i].y, Q[i].z));
    kx_OBJ curved = build(model, "BC", "BCurve", q, {16, 1, 2}, {5});
    ASSERT_TRUE(kx_ForceValidTable(curved));
    ASSERT_EQ(kx_NumCurveBreaks(curved, -1), 2);
    kx_OBJ tent = build(model, "G", "BGraph", {0.0, 1.0, 0.0}, {1}, {3});
    const V3 E0{0, 1, 0}, E1{5, 1, -2}, D0 = E0 - Q[0], D1 = E1 - Q[4];
    kx_OBJ rel = build(model, "RB", "BRelCurve",
                       {kx_DEFAULTOBJECT, curved, tent, point(model, "E0", E0.x, E0.y, E0.z),
                        point(model, "E1", E1.x, E1.y, E1.z)},
                       {16, 1, 2}, {2});
    ASSERT_TRUE(kx_ForceValidTable(rel)) << kx_GetObjectError(rel);
    dtest::expectTentBreaks(rel, curved, D0, D1);
}

// Four control points (Type 2, order 3, knots 0 0 0 0.5 1 1 1) over a curved
// base in millimetres: the displacements are taken from the base at the
// Greville parameters 0, 0.25, 0.75, 1 (not at i/3) and blended by the
// quadratic B-spline basis (Cox-de Boor here).
TEST_F(ExpandedRelativeTest, RelativeCurveTakesDisplacementsAtGrevilleParameters) {
    const double B[3][3] = {{0, 0, 0}, {3000, 4000, 0}, {10000, 0, 2000}};
    auto base = [&](double t, int c) {
        return (1 - t) * (1 - t) * B[0][c] + 2 * t * (1 - t) * B[1][c] + t * t * B[2][c];
    };
    kx_OBJ bc = build(model, "BC", "BCurve",
                      {kx_DEFAULTOBJECT, point(model, "b0", 0, 0, 0), point(model, "b1", 3000, 4000, 0),
                       point(model, "b2", 10000, 0, 2000)},
                      {16, 1, 2}, {3});
    const double P[4][3] = {{100, 200, 0}, {2500, 3500, 500}, {6000, 2500, 900}, {10000, -300, 2100}};
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, bc, kx_DEFAULTOBJECT};
    for (int i = 0; i < 4; ++i)
        args.emplace_back(point(model, ("P" + std::to_string(i)).c_str(), P[i][0], P[i][1], P[i][2]));
    kx_OBJ rel = build(model, "RB", "BRelCurve", args, {8, 1, 2}, {4});
    const std::vector<double> knots = {0, 0, 0, 0.5, 1, 1, 1}, g = {0, 0.25, 0.75, 1};
    std::function<double(int, int, double)> N = [&](int i, int k, double t) -> double {
        if (k == 1)
            return knots[size_t(i)] <= t && (t < knots[size_t(i + 1)] || (t == 1 && knots[size_t(i + 1)] == 1 && knots[size_t(i)] < 1)) ? 1.0 : 0.0;
        double a = 0, b = 0;
        if (knots[size_t(i + k - 1)] > knots[size_t(i)])
            a = (t - knots[size_t(i)]) / (knots[size_t(i + k - 1)] - knots[size_t(i)]) * N(i, k - 1, t);
        if (knots[size_t(i + k)] > knots[size_t(i + 1)])
            b = (knots[size_t(i + k)] - t) / (knots[size_t(i + k)] - knots[size_t(i + 1)]) * N(i + 1, k - 1, t);
        return a + b;
    };
    const auto ts = dtest::uniform(10);
    const dtest::Rows r = dtest::evalWith(kx_EvalBRelCurve, rel, ts, 0);
    ASSERT_TRUE(r.ok) << kx_GetObjectError(rel);
    for (size_t q = 0; q < ts.size(); ++q) {
        double w[3];
        for (int c = 0; c < 3; ++c) {
            w[c] = base(ts[q], c);
            for (int i = 0; i < 4; ++i)
                w[c] += N(i, 3, ts[q]) * (P[i][c] - base(g[size_t(i)], c));
        }
        dtest::expectNear(r.p[q], V3{w[0], w[1], w[2]}, 1e-8);
    }
}

// The point functions on their own: a uniform arc-length table lays the
// parameter out along the direction; two displacements without a graph
// blend linearly along the base line; a base curve that fails is handed back.
TEST_F(ExpandedRelativeTest, PointFunctionsThroughTheInterface) {
    kx::ScopedArray A(kx_ARRAY_REAL), v(kx_ARRAY_REAL), t(kx_ARRAY_REAL), out(kx_ARRAY_REAL),
        D(kx_ARRAY_REAL);
    kx_Redim(&A, 1, 0, 8);
    kx_Redim(&v, 1, 0, 8);
    for (int i = 0; i <= 8; ++i) {
        kx::A1(&A, i) = 3.0 * i / 8 - 1.0; // arc length 3 over [0, 1], 0 at t = 1/3
        kx::A1(&v, i) = 3.0;
    }
    kx_Redim(&t, 1, 0, 3);
    const double ts[4] = {0, 0.25, 0.6, 1};
    for (int i = 0; i <= 3; ++i)
        kx::A1(&t, i) = ts[i];
    kx_Redim(&out, 3, 0, 3, 0, 1, 1, 3);
    const double O[3] = {1, 2, 3}, V[3] = {0, 0, 1};
    ASSERT_EQ(kx_ExpdCurvePoints(0, 1, &A, &v, O, V, &t, 1, &out), 1);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_NEAR(kx::A3(&out, i, 0, 3), 3 + 3 * ts[i] - 1, 1e-12) << i;
        EXPECT_NEAR(kx::A3(&out, i, 1, 3), 3.0, 1e-12) << i;
        EXPECT_EQ(kx::A3(&out, i, 0, 1), 1.0);
    }
    kx_Redim(&v, 1, 0, 4); // tables of different sizes
    EXPECT_EQ(kx_ExpdCurvePoints(0, 1, &A, &v, O, V, &t, 1, &out), 0);

    kx_OBJ a = point(model, "RA", 0, 0, 0), b = point(model, "RB", 1, 0, 0);
    kx_OBJ line = build(model, "RL", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    ASSERT_NE(line, nullptr);
    kx_Redim(&D, 2, 1, 2, 1, 3);
    kx_ZeroArray(&D);
    kx::A2(&D, 1, 2) = 1.0;
    kx::A2(&D, 2, 2) = 2.0;
    kx_OBJ failed = kx_INVALIDOBJECT;
    // Two displacements without a graph blend linearly along the base line.
    ASSERT_EQ(kx_BRelCurvePoints(nullptr, 2, &D, line, kx_DEFAULTOBJECT, &t, 1, &out, &failed), 1);
    EXPECT_EQ(failed, nullptr);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_NEAR(kx::A3(&out, i, 0, 1), ts[i], 1e-12);
        EXPECT_NEAR(kx::A3(&out, i, 0, 2), 1 + ts[i], 1e-12);
        EXPECT_NEAR(kx::A3(&out, i, 1, 2), 1.0, 1e-12);
    }
    EXPECT_EQ(kx_BRelCurvePoints(nullptr, 2, &D, kx_INVALIDOBJECT, kx_DEFAULTOBJECT, &t, 1, &out, &failed),
              0);
    EXPECT_EQ(failed, kx_INVALIDOBJECT);
    EXPECT_EQ(kx_BRelCurvePoints(nullptr, 2, nullptr, line, kx_DEFAULTOBJECT, &t, 1, &out, &failed), 0);
}

// A relative curve over a rational base whose knot list runs off 0..1 (2
// to 4, a double knot at 2.74, so a tangent break at 0.37 inside a table
// cell), read through its table between the nodes (32 divisions, the
// base's 6). Against the closed form (Cox-de Boor here): the base plus the
// quadratic blend of D_i = P_i - C(g_i) at the Greville parameters 0, 1/4,
// 3/4, 1, the default control point adding nothing. The cubic cells miss it
// by at most 1.2e-4 (a curve 12 long), next to the break too, where the
// tangent turns from about 65 to 15 per unit of parameter.
TEST_F(ExpandedRelativeTest, RelativeCurveOverARationalBaseBetweenTableNodes) {
    const double Q[5][3] = {{0, 0, 0}, {2, 3, 1}, {5, 4, -1}, {7, 1, 0.5}, {10, 2, 2}};
    const double wq[5] = {1, 1.4, 0.8, 1, 1.2};
    const double kn = (2.74 - 2) / (4 - 2);
    const std::vector<double> knots = {0, 0, 0, kn, kn, 1, 1, 1};
    kx_OBJ kl = build(model, "KL", "KnotList", {2.0, 2.74, 2.74, 4.0}, {}, {4});
    std::vector<kxtest::Arg> bargs = {kx_DEFAULTOBJECT, kl};
    for (int i = 0; i < 5; ++i) {
        bargs.emplace_back(point(model, ("Q" + std::to_string(i)).c_str(), Q[i][0], Q[i][1], Q[i][2]));
        bargs.emplace_back(wq[i]);
    }
    kx_OBJ base = build(model, "NB", "NURBCurve", bargs, {6, 1, 2}, {5});
    ASSERT_NE(base, nullptr);
    // Order-k basis function i (from 0) on a knot vector, right-continuous
    // but closed at the last knot.
    std::function<double(const std::vector<double> &, int, int, double)> N =
        [&](const std::vector<double> &t, int i, int k, double x) -> double {
        if (k == 1) {
            const bool last = x == t.back() && t[size_t(i + 1)] == t.back() && t[size_t(i)] < t.back();
            return (t[size_t(i)] <= x && x < t[size_t(i + 1)]) || last ? 1.0 : 0.0;
        }
        double a = 0, b = 0;
        if (t[size_t(i + k - 1)] > t[size_t(i)])
            a = (x - t[size_t(i)]) / (t[size_t(i + k - 1)] - t[size_t(i)]) * N(t, i, k - 1, x);
        if (t[size_t(i + k)] > t[size_t(i + 1)])
            b = (t[size_t(i + k)] - x) / (t[size_t(i + k)] - t[size_t(i + 1)]) * N(t, i + 1, k - 1, x);
        return a + b;
    };
    auto C = [&](double x) {
        double num[3] = {0, 0, 0}, den = 0;
        for (int j = 0; j < 5; ++j) {
            const double b = N(knots, j, 3, x) * wq[j];
            den += b;
            for (int c = 0; c < 3; ++c)
                num[c] += b * Q[j][c];
        }
        return V3{num[0] / den, num[1] / den, num[2] / den};
    };
    const V3 P[4] = {{0.5, -1, 0.3}, {0, 0, 0}, {7.5, 2.5, 1}, {10, 1, 3}};
    kx_OBJ rel = build(model, "RR", "BRelCurve",
                       {kx_DEFAULTOBJECT, base, kx_DEFAULTOBJECT, point(model, "P0", P[0].x, P[0].y, P[0].z),
                        kx_DEFAULTOBJECT, point(model, "P2", P[2].x, P[2].y, P[2].z),
                        point(model, "P3", P[3].x, P[3].y, P[3].z)},
                       {32, 1, 2}, {4});
    ASSERT_NE(rel, nullptr);
    const std::vector<double> blend = {0, 0, 0, 0.5, 1, 1, 1}, g = {0, 0.25, 0.75, 1};
    const std::vector<double> ts = {0.03, 0.2, 0.3, 0.36, 0.369, 0.371, 0.38, 0.41, 0.66, 0.9, 0.97};
    const dtest::Rows r = dtest::curveAt(rel, ts, 0);
    ASSERT_TRUE(r.ok) << kx_GetObjectError(rel);
    for (size_t q = 0; q < ts.size(); ++q) {
        V3 want = C(ts[q]);
        for (int i = 0; i < 4; ++i)
            if (i != 1) want = want + N(blend, i, 3, ts[q]) * (P[i] - C(g[size_t(i)]));
        SCOPED_TRACE(ts[q]);
        dtest::expectNear(r.p[q], want, 5e-4);
    }
}

} // namespace
