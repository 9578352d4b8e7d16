// Helix and Helix2 against the closed form of a circular helix: points,
// tangent, curvature r/(r^2 + c^2); the Helix2 axis and graph; the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "derived/derived_support.h"

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

class HelixTest : public kxtest::KernelTest {};

TEST_F(HelixTest, PointsTangentAndCurvatureOfTheClosedForm) {
    // Axis along z from (1, 2, 0); P at radius 3 in the x direction,
    // height 0.5 above the axis start. Rise per radian c = pitch * r.
    const double r = 3, pitch = 0.25, angle = 540, c = pitch * r, Theta = angle * M_PI / 180;
    kx_OBJ P = point(model, "P", 4, 2, 0.5), a0 = point(model, "A0", 1, 2, 0),
           a1 = point(model, "A1", 1, 2, 10);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
    kx_OBJ H = build(model, "H", "Helix", {kx_DEFAULTOBJECT, P, L, pitch, angle}, {12, 2});
    ASSERT_EQ(dtest::tableError(H), 0);
    const auto ts = dtest::uniform(24, -0.1, 1.1);
    const dtest::Rows rows = dtest::evalWith(kx_EvalHelix, H, ts, 2);
    ASSERT_TRUE(rows.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        const double phi = ts[i] * Theta;
        // e1 = z, e2 = x (towards P), e3 = e1 x e2 = y.
        const V3 want{1 + r * std::cos(phi), 2 + r * std::sin(phi), 0.5 + c * phi};
        dtest::expectNear(rows.p[i], want, 1e-12);
        const V3 tangent{-r * Theta * std::sin(phi), r * Theta * std::cos(phi), c * Theta};
        dtest::expectNear(rows.d1[i], tangent, 1e-11);
        const double kappa =
            dtest::norm(dtest::cross(rows.d1[i], rows.d2[i])) / std::pow(dtest::norm(rows.d1[i]), 3);
        EXPECT_NEAR(kappa, r / (r * r + c * c), 1e-12);
    }
    // The table holds the same points at t = i/n.
    int n = 0;
    const s_Array *tab = kx_GetCurveTable(H, &n);
    ASSERT_NE(tab, nullptr);
    for (int i = 0; i <= n; ++i) {
        const double phi = double(i) / n * Theta;
        EXPECT_NEAR(kx::A3(tab, i, 0, 3), 0.5 + c * phi, 1e-12);
        EXPECT_NEAR(kx::A3(tab, i, 0, 1), 1 + r * std::cos(phi), 1e-12);
    }
}

TEST_F(HelixTest, ZeroPitchCircleZeroAngleAndNegativeTurn) {
    kx_OBJ P = point(model, "P", 2, 0, 1), a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0, 0, 5);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
    kx_OBJ circle = build(model, "C", "Helix", {kx_DEFAULTOBJECT, P, L, 0.0, 360.0}, {8, 1});
    kx_OBJ still = build(model, "S", "Helix", {kx_DEFAULTOBJECT, P, L, 0.5, 0.0}, {8, 1});
    kx_OBJ back = build(model, "B", "Helix", {kx_DEFAULTOBJECT, P, L, 0.0, -90.0}, {8, 1});
    const auto ts = dtest::uniform(8);
    const dtest::Rows rc = dtest::evalWith(kx_EvalHelix, circle, ts, 1);
    ASSERT_TRUE(rc.ok);
    for (const V3 &p : rc.p) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 2, 1e-12);
        EXPECT_NEAR(p.z, 1, 1e-12);
    }
    dtest::expectNear(rc.p.front(), {2, 0, 1}, 1e-12);
    dtest::expectNear(rc.p.back(), {2, 0, 1}, 1e-12);
    const dtest::Rows rs = dtest::evalWith(kx_EvalHelix, still, ts, 1);
    for (size_t i = 0; i < ts.size(); ++i) {
        dtest::expectNear(rs.p[i], {2, 0, 1}, 1e-12);
        dtest::expectNear(rs.d1[i], {0, 0, 0}, 1e-12);
    }
    // -90 degrees about +z from +x ends on -y.
    dtest::expectNear(dtest::evalWith(kx_EvalHelix, back, {1.0}, 0).p[0], {0, -2, 1}, 1e-12);
}

TEST_F(HelixTest, PointOnTheAxisGivesTheAxisAlone) {
    kx_OBJ a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0, 0, 5), P = point(model, "P", 0, 0, 2);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
    kx_OBJ H = build(model, "H", "Helix", {kx_DEFAULTOBJECT, P, L, 1.0, 360.0}, {8, 1});
    ASSERT_EQ(dtest::tableError(H), 0);
    for (const V3 &p : dtest::evalWith(kx_EvalHelix, H, dtest::uniform(4), 0).p)
        dtest::expectNear(p, {0, 0, 2}, 1e-12);
}

// P on an oblique axis up to the rounding of its coordinates, in metres and
// in millimetres: the radius is 0 as for a point exactly on the axis, and
// every point of the helix lies on the axis at P's height; no radius is made
// from the rounding.
TEST_F(HelixTest, PointOnAnObliqueAxisUpToRoundingGivesTheAxisAlone) {
    for (double scale : {1.0, 1000.0}) {
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " case " << k);
            const double th = 0.41 + 0.83 * k, ph = 0.7 + 0.29 * k;
            const V3 d{std::cos(th) * std::sin(ph), std::sin(th) * std::sin(ph), std::cos(ph)};
            const V3 A0{scale * (1.3 + 0.2 * k), scale * (-0.7 + 0.1 * k), scale * (2.1 - 0.3 * k)};
            const V3 A1 = A0 + (scale * (2.7 + 0.1 * k)) * d, P = A0 + (scale * (0.9 + 0.13 * k)) * d;
            kx_OBJ a0 = point(model, "A0", A0.x, A0.y, A0.z), a1 = point(model, "A1", A1.x, A1.y, A1.z),
                   p = point(model, "P", P.x, P.y, P.z);
            kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
            kx_OBJ H = build(model, "H", "Helix", {kx_DEFAULTOBJECT, p, L, 0.0, 360.0}, {8, 1});
            ASSERT_EQ(dtest::tableError(H), 0);
            for (const V3 &q : dtest::evalWith(kx_EvalHelix, H, dtest::uniform(8), 0).p)
                dtest::expectNear(q, P, 1e-12 * scale);
            for (kx_OBJ o : {H, L, p, a1, a0})
                kx_ObjectDestroy(o);
        }
    }
}

TEST_F(HelixTest, Helix2FollowsItsAxisAndScalesByItsGraph) {
    kx_OBJ a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0, 0, 4), P = point(model, "P", 1, 0, 3);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
    kx_OBJ H = build(model, "H", "Helix2", {kx_DEFAULTOBJECT, P, L, kx_DEFAULTOBJECT, 360.0}, {8, 1});
    const dtest::Rows rows = dtest::evalWith(kx_EvalHelix, H, dtest::uniform(4), 1);
    ASSERT_TRUE(rows.ok);
    // Starts at A0 + r e2 (not at P: its foot is not A0), advancing linearly.
    dtest::expectNear(rows.p[0], {1, 0, 0}, 1e-12);
    dtest::expectNear(rows.p[1], {0, 1, 1}, 1e-12);
    dtest::expectNear(rows.d1[1], {-2 * M_PI, 0, 4}, 1e-12);
    // A graph with a kink at 0.5 scales the radius and gives one break.
    kx_OBJ g = build(model, "G", "BGraph", {1.0, 2.0, 1.0}, {1}, {3});
    ASSERT_NE(g, nullptr);
    kx_OBJ H2 = build(model, "H2", "Helix2", {kx_DEFAULTOBJECT, P, L, g, 360.0}, {8, 1});
    ASSERT_EQ(dtest::tableError(H2), 0);
    const dtest::Rows r2 = dtest::evalWith(kx_EvalHelix, H2, {0.5}, 0);
    double gv[3];
    const double t = 0.5;
    ASSERT_TRUE(kx_EvalGraph(g, &t, 1, 0, gv));
    EXPECT_NEAR(std::hypot(r2.p[0].x, r2.p[0].y), gv[0], 1e-12);
    ASSERT_EQ(kx_NumCurveBreaks(H2, -1), 1);
    const s_Break *b = kx_GetCurveBreak(H2, -1, 1);
    EXPECT_NEAR(b->t, 0.5, 1e-12);
    EXPECT_EQ(b->order, 1);
    dtest::expectNear({b->value[0], b->value[1], b->value[2]}, r2.p[0], 1e-9);
}

// The axis line's relabel shapes a Helix2's advance: each interior knot of
// a quadratic relabel is a break of the helix at its even parameter, with
// the relabel's type as its level; a graph break at the same parameter and
// of a lower level takes its place.
TEST_F(HelixTest, Helix2BreaksAtTheKnotsOfItsAxisRelabel) {
    kx_OBJ a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0, 0, 4), P = point(model, "P", 1, 0, 0);
    kx_OBJ rl = build(model, "RL", "Relabel", {0.0, 0.125, 0.5, 1.0}, {2}, {4});
    kx_OBJ L = build(model, "L", "Line", {rl, a0, a1}, {10, 1});
    kx_OBJ H = build(model, "H", "Helix2", {kx_DEFAULTOBJECT, P, L, kx_DEFAULTOBJECT, 360.0}, {8, 1});
    ASSERT_EQ(dtest::tableError(H), 0);
    ASSERT_EQ(kx_NumCurveBreaks(H, -1), 1);
    const s_Break *b = kx_GetCurveBreak(H, -1, 1);
    EXPECT_NEAR(b->t, 0.5, 1e-12);
    EXPECT_EQ(b->order, 2);
    EXPECT_EQ(b->dim, 3);
    // The point and the one-sided tangents are the helix's own, the
    // advance along the axis being the relabelled line's.
    const dtest::Rows at = dtest::evalWith(kx_EvalHelix, H, {0.5 - 1e-6, 0.5, 0.5 + 1e-6}, 1);
    ASSERT_TRUE(at.ok);
    dtest::expectNear({b->value[0], b->value[1], b->value[2]}, at.p[1], 1e-12);
    dtest::expectNear({b->left[0], b->left[1], b->left[2]}, at.d1[0], 1e-9);
    dtest::expectNear({b->right[0], b->right[1], b->right[2]}, at.d1[2], 1e-9);
    double z[3] = {0, 0, 0};
    const double half = 0.5;
    ASSERT_TRUE(kx_EvalCurve(L, &half, 1, 0, 0, z));
    EXPECT_NEAR(at.p[1].z, z[2], 1e-12);
    EXPECT_NEAR(std::hypot(at.p[1].x, at.p[1].y), 1, 1e-12);
    kx_OBJ g = build(model, "G", "BGraph", {1.0, 2.0, 1.0}, {1}, {3});
    kx_OBJ H2 = build(model, "H2", "Helix2", {kx_DEFAULTOBJECT, P, L, g, 360.0}, {8, 1});
    ASSERT_EQ(dtest::tableError(H2), 0);
    ASSERT_EQ(kx_NumCurveBreaks(H2, -1), 1);
    EXPECT_EQ(kx_GetCurveBreak(H2, -1, 1)->order, 1);
}

// An axis in no coordinate direction, P's foot inside the axis, a negative
// turn of a fraction of a revolution: the frame (e1 along the axis, e2 to P,
// e3 = e1 x e2) and the rise per radian pitch * r, against the closed form.
// A Helix2 on the same axis with a curved graph adds the radius's own
// derivative r G' to the tangent.
TEST_F(HelixTest, ObliqueAxisAndCurvedGraphAgainstTheClosedForm) {
    const V3 A0{1, -2, 0.5}, a{1.0 / 3, 2.0 / 3, 2.0 / 3}, b{2.0 / 3, 1.0 / 3, -2.0 / 3};
    const V3 c = dtest::cross(a, b);
    const double r = 2, h = 1.5, len = 6, pitch = 0.3, angle = -200, Theta = angle * M_PI / 180;
    const V3 A1 = A0 + len * a, Pp = A0 + h * a + r * b;
    kx_OBJ a0 = point(model, "A0", A0.x, A0.y, A0.z), a1 = point(model, "A1", A1.x, A1.y, A1.z),
           P = point(model, "P", Pp.x, Pp.y, Pp.z);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
    kx_OBJ H = build(model, "H", "Helix", {kx_DEFAULTOBJECT, P, L, pitch, angle}, {12, 2});
    ASSERT_EQ(dtest::tableError(H), 0);
    const auto ts = dtest::uniform(13, -0.1, 1.1);
    const dtest::Rows rows = dtest::evalWith(kx_EvalHelix, H, ts, 1);
    ASSERT_TRUE(rows.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        const double phi = ts[i] * Theta, cs = std::cos(phi), sn = std::sin(phi);
        dtest::expectNear(rows.p[i], A0 + (h + pitch * r * phi) * a + r * cs * b + r * sn * c, 1e-12);
        dtest::expectNear(rows.d1[i], (pitch * r * Theta) * a + (-r * sn * Theta) * b + (r * cs * Theta) * c,
                          1e-11);
    }
    // Helix2: the foot follows the line, the radius r G(t) with a graph
    // whose slope changes (a quadratic), between its own knots.
    kx_OBJ g = build(model, "G", "BGraph", {1.0, 3.0, 0.5}, {2}, {3});
    ASSERT_NE(g, nullptr);
    kx_OBJ H2 = build(model, "H2", "Helix2", {kx_DEFAULTOBJECT, P, L, g, angle}, {12, 2});
    ASSERT_EQ(dtest::tableError(H2), 0);
    const dtest::Rows r2 = dtest::evalWith(kx_EvalHelix, H2, ts, 1);
    ASSERT_TRUE(r2.ok);
    for (size_t i = 0; i < ts.size(); ++i) {
        double gv[2];
        ASSERT_TRUE(kx_EvalGraph(g, &ts[i], 1, 1, gv));
        const double phi = ts[i] * Theta, cs = std::cos(phi), sn = std::sin(phi);
        const double rho = r * gv[0], drho = r * gv[1];
        dtest::expectNear(r2.p[i], A0 + (len * ts[i]) * a + rho * cs * b + rho * sn * c, 1e-12);
        dtest::expectNear(r2.d1[i],
                          len * a + (drho * cs - rho * sn * Theta) * b + (drho * sn + rho * cs * Theta) * c,
                          1e-11);
    }
}

// Only the default object leaves a Helix2's radius unscaled: a graph that
// was destroyed (its slot now holds the invalid object) is a support in
// error, not the absence of a graph.
TEST_F(HelixTest, Helix2WithADestroyedGraphIsInError) {
    kx_OBJ a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0, 0, 4), P = point(model, "P", 1, 0, 0);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
    kx_OBJ g = build(model, "G", "BGraph", {1.0, 2.0, 1.0}, {1}, {3});
    kx_OBJ H = build(model, "H", "Helix2", {kx_DEFAULTOBJECT, P, L, g, 360.0}, {8, 1});
    ASSERT_EQ(dtest::tableError(H), 0);
    kx_ObjectDestroy(g);
    EXPECT_EQ(dtest::tableError(H), KX_ERR_SUPPORT_IN_ERROR);
    EXPECT_FALSE(dtest::evalWith(kx_EvalHelix, H, {0.5}, 0).ok);
}

TEST_F(HelixTest, ErrorsOfTheHelices) {
    kx_OBJ a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0, 0, 4), P = point(model, "P", 1, 0, 3);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
    kx_OBJ zero = build(model, "Z", "Line", {kx_DEFAULTOBJECT, a0, a0}, {10, 1});
    kx_OBJ bad = build(model, "Bad", "BlendPoint", {a0, 1.0, a0, -1.0}, {2}, {2});
    s_UnitDimensions len{};
    kx_MakeUnitDimension(KXUD_L, 1, &len);
    kx_OBJ metres = build(model, "m", "Variable", {2.0, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(metres, len), 0);
    struct Case {
        const char *name, *type;
        std::vector<kxtest::Arg> args;
        int error;
    } cases[] = {
        {"H1", "Helix", {kx_DEFAULTOBJECT, P, zero, 0.0, 360.0}, KX_ERR_HELIX_AXIS_ZERO},
        {"H2", "Helix", {kx_DEFAULTOBJECT, P, L, metres, 360.0}, KX_ERR_SUPPORT_UNITS_WRONG},
        {"H3", "Helix", {kx_DEFAULTOBJECT, P, L, 0.0, metres}, KX_ERR_SUPPORT_UNITS_WRONG},
        {"H4", "Helix2", {kx_DEFAULTOBJECT, P, L, kx_DEFAULTOBJECT, metres}, KX_ERR_SUPPORT_UNITS_WRONG},
        {"H5", "Helix", {kx_DEFAULTOBJECT, bad, L, 0.0, 360.0}, KX_ERR_SUPPORT_IN_ERROR},
        {"H6", "Helix2", {kx_DEFAULTOBJECT, bad, L, kx_DEFAULTOBJECT, 360.0}, KX_ERR_SUPPORT_IN_ERROR},
        {"H7", "Helix2", {kx_DEFAULTOBJECT, P, zero, kx_DEFAULTOBJECT, 360.0}, KX_ERR_HELIX_AXIS_ZERO},
    };
    kx_OBJ h5 = nullptr;
    for (const Case &c : cases) {
        kx_OBJ h = build(model, c.name, c.type, c.args, {8, 1});
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(dtest::tableError(h), c.error) << c.name;
        if (std::string(c.name) == "H5") h5 = h;
    }
    // A support error names the failing support.
    const char *details = kx_GetObjectErrorDetails(h5);
    ASSERT_NE(details, nullptr);
    EXPECT_NE(std::string(details).find("Bad"), std::string::npos) << details;
}

} // namespace
