// Sweep path reference points: carried without twist along a straight path,
// kept in the plane of a circular path; zero velocity and a half turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "derived/derived_support.h"

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

class SweepReferenceTest : public kxtest::KernelTest {
protected:
    // Reference points at ts; the result code in *rc.
    std::vector<V3> refs(kx_OBJ path, const std::vector<double> &ts, int n, int *rc, V3 *at0 = nullptr) {
        s_Array t, out;
        kx_InitializeArray(&t, 1);
        kx_InitializeArray(&out, 1);
        kx_Redim(&t, 1, 0, int(ts.size()) - 1);
        for (size_t i = 0; i < ts.size(); ++i)
            kx::A1(&t, int(i)) = ts[i];
        kx_Redim(&out, 3, 0, int(ts.size()) - 1, 0, 0, 1, 3);
        double r0[3] = {0, 0, 0}, progress = 0;
        *rc = kx_SweepPathReference(path, path, &t, n, 0.0, r0, &out, &progress);
        std::vector<V3> v;
        if (*rc == 0) {
            EXPECT_EQ(progress, 1.0);
            for (size_t i = 0; i < ts.size(); ++i)
                v.push_back(
                    {kx::A3(&out, int(i), 0, 1), kx::A3(&out, int(i), 0, 2), kx::A3(&out, int(i), 0, 3)});
        }
        if (at0) *at0 = {r0[0], r0[1], r0[2]};
        kx_Redim(&t, 0);
        kx_Redim(&out, 0);
        return v;
    }
};

TEST_F(SweepReferenceTest, StraightPathCarriesTheOffsetUnchanged) {
    kx_OBJ a = point(model, "A", 1, 2, 3), b = point(model, "B", 5, 2, 6);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    ASSERT_TRUE(kx_ForceValidTable(L));
    int rc = -1;
    V3 r0;
    const auto ts = dtest::uniform(8);
    const std::vector<V3> w = refs(L, ts, 64, &rc, &r0);
    ASSERT_EQ(rc, 0);
    const V3 off = w[0] - V3{1, 2, 3};
    dtest::expectNear(r0, w[0], 1e-12);
    EXPECT_NEAR(dtest::norm(off), kx_GetObjectSize(L), 1e-12);
    EXPECT_NEAR(dtest::dot(off, {4, 0, 3}), 0, 1e-12);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(w[i], V3{1 + 4 * ts[i], 2, 3 + 3 * ts[i]} + off, 1e-12);
}

TEST_F(SweepReferenceTest, CircularPathKeepsItsPlane) {
    kx_OBJ a0 = point(model, "A0", 0, 0, 1), a1 = point(model, "A1", 0, 0, 2), P = point(model, "P", 3, 0, 1);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {8, 1});
    kx_OBJ circle = build(model, "C", "Helix", {kx_DEFAULTOBJECT, P, L, 0.0, 300.0}, {32, 1});
    ASSERT_TRUE(kx_ForceValidTable(circle));
    int rc = -1;
    const std::vector<V3> w = refs(circle, dtest::uniform(30), 64, &rc);
    ASSERT_EQ(rc, 0);
    for (const V3 &p : w)
        EXPECT_NEAR(p.z, 1, 1e-12);
}

// A list reaching beyond 0..1 on both sides (as a table's list does): every
// reference point stays r from its own path point, across the tangent.
TEST_F(SweepReferenceTest, ReferencePointsFollowAListBeyondTheEnds) {
    kx_OBJ a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0, 0, 1), P = point(model, "P", 2, 0, 0);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {8, 1});
    kx_OBJ helix = build(model, "H", "Helix", {kx_DEFAULTOBJECT, P, L, 0.2, 270.0}, {32, 1});
    ASSERT_TRUE(kx_ForceValidTable(helix));
    const double r = kx_GetObjectSize(helix);
    const auto ts = dtest::uniform(12, -0.25, 1.25);
    int rc = -1;
    const std::vector<V3> w = refs(helix, ts, 64, &rc);
    ASSERT_EQ(rc, 0);
    const dtest::Rows c = dtest::curveAt(helix, ts, 1);
    ASSERT_TRUE(c.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        const V3 off = w[i] - c.p[i];
        EXPECT_NEAR(dtest::norm(off), r, 1e-3 * r) << ts[i];
        EXPECT_NEAR(dtest::dot(off, c.d1[i]) / dtest::norm(c.d1[i]), 0, 1e-3 * r) << ts[i];
    }
}

// Along a helix of steep pitch the reference turns against the Frenet frame
// as the rotation-minimising frame does: its direction from the path follows
// that frame, carried from the first reference point by a fine double
// reflection of the curve's own points and tangents.
TEST_F(SweepReferenceTest, HelixReferenceFollowsTheRotationMinimisingFrame) {
    kx_OBJ a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0.3, 0.2, 1),
           P = point(model, "P", 2, 0, 0);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {8, 1});
    kx_OBJ helix = build(model, "H", "Helix", {kx_DEFAULTOBJECT, P, L, 1.5, 400.0}, {64, 1});
    ASSERT_TRUE(kx_ForceValidTable(helix));
    const double r = kx_GetObjectSize(helix);
    const auto ts = dtest::uniform(16);
    int rc = -1;
    const std::vector<V3> w = refs(helix, ts, 64, &rc);
    ASSERT_EQ(rc, 0);
    const int fine = 4000;
    const dtest::Rows c = dtest::curveAt(helix, dtest::uniform(fine), 1);
    ASSERT_TRUE(c.ok);
    auto unit = [](V3 v) { return (1 / dtest::norm(v)) * v; };
    V3 U = unit(w[0] - c.p[0]);
    std::vector<V3> frame{U};
    for (int i = 0; i < fine; ++i) {
        const V3 x0 = c.p[size_t(i)], x1 = c.p[size_t(i) + 1];
        const V3 t0 = unit(c.d1[size_t(i)]), t1 = unit(c.d1[size_t(i) + 1]);
        const V3 v1 = x1 - x0;
        const double c1 = dtest::dot(v1, v1);
        const V3 uL = U - (2 / c1 * dtest::dot(v1, U)) * v1, tL = t0 - (2 / c1 * dtest::dot(v1, t0)) * v1;
        const V3 v2 = t1 - tL;
        const double c2 = dtest::dot(v2, v2);
        U = c2 > 0 ? uL - (2 / c2 * dtest::dot(v2, uL)) * v2 : uL;
        frame.push_back(U);
    }
    double worst = 0;
    for (size_t i = 0; i < ts.size(); ++i) {
        const V3 want = frame[size_t(std::lround(ts[i] * fine))];
        const V3 got = unit(w[i] - c.p[size_t(std::lround(ts[i] * fine))]);
        worst = std::max(worst, dtest::norm(got - want));
        EXPECT_NEAR(dtest::norm(w[i] - c.p[size_t(std::lround(ts[i] * fine))]), r, 1e-3 * r) << ts[i];
    }
    EXPECT_LT(worst, 5e-3) << "the reference turns away from the rotation-minimising frame";
}

TEST_F(SweepReferenceTest, ZeroVelocityAndHalfTurn) {
    kx_OBJ A = point(model, "A", 0, 0, 0), B = point(model, "B", 1, 1, 0), C = point(model, "C", 2, 0, 1);
    // A cubic whose first two control points coincide stops at t = 0.
    kx_OBJ cusp = build(model, "N", "NURBCurve",
                        {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, A, 1.0, A, 1.0, B, 1.0, C, 1.0}, {8, 1, 3}, {4});
    int rc = 0;
    refs(cusp, {0.0, 1.0}, 16, &rc);
    EXPECT_EQ(rc, KX_ERR_SWEEPSURF_ZERO_VELOCITY);
    // Out along x and straight back: the tangent turns by half a turn
    // between the stations at 0.25 and 0.5.
    kx_OBJ D = point(model, "D", 2, 0, 0), E = point(model, "E", 1, 0, 0);
    kx_OBJ out = build(model, "Out", "Line", {kx_DEFAULTOBJECT, A, D}, {8, 1});
    kx_OBJ back = build(model, "Back", "Line", {kx_DEFAULTOBJECT, D, E}, {8, 1});
    kx_OBJ pc = build(model, "PC", "PolyCurve", {kx_DEFAULTOBJECT, out, 0.5, back, 1.0}, {8, 1}, {2});
    ASSERT_TRUE(kx_ForceValidTable(pc));
    refs(pc, {0.0, 1.0}, 4, &rc);
    EXPECT_EQ(rc, KX_ERR_SWEEPSURF_PATH_TOO_CURVED);
    // The same out and back along oblique lines, in metres and millimetres:
    // the two unit tangents cancel only to their rounding, and the bisector
    // of that rounding is no direction to carry the reference along.
    const double dirs[][3] = {{0.3, -0.7, 1.1}, {1.7, 0.2, -0.9}, {-2.3, 1.9, 0.7}, {0.1, 0.35, 0.2}};
    int k = 0;
    for (double unit : {1.0, 1000.0})
        for (const auto &d : dirs) {
            const std::string id = std::to_string(k++);
            const double a[3] = {0.13 * unit, 0.29 * unit, -0.41 * unit};
            kx_OBJ A2 = point(model, ("OA" + id).c_str(), a[0], a[1], a[2]);
            kx_OBJ D2 =
                point(model, ("OD" + id).c_str(), a[0] + d[0] * unit, a[1] + d[1] * unit, a[2] + d[2] * unit);
            kx_OBJ E2 = point(model, ("OE" + id).c_str(), a[0] + 0.5 * d[0] * unit, a[1] + 0.5 * d[1] * unit,
                              a[2] + 0.5 * d[2] * unit);
            kx_OBJ o2 = build(model, ("OO" + id).c_str(), "Line", {kx_DEFAULTOBJECT, A2, D2}, {8, 1});
            kx_OBJ b2 = build(model, ("OB" + id).c_str(), "Line", {kx_DEFAULTOBJECT, D2, E2}, {8, 1});
            kx_OBJ p2 = build(model, ("OP" + id).c_str(), "PolyCurve", {kx_DEFAULTOBJECT, o2, 0.5, b2, 1.0},
                              {8, 1}, {2});
            ASSERT_TRUE(kx_ForceValidTable(p2)) << id;
            rc = 0;
            refs(p2, {0.0, 1.0}, 4, &rc);
            EXPECT_EQ(rc, KX_ERR_SWEEPSURF_PATH_TOO_CURVED) << "direction " << id;
        }
}

} // namespace
