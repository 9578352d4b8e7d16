// Surfaces of revolution: a segment turned about an axis is a cylinder or
// cone with the right radius at every v, closes on itself at a full turn
// and is the turned curve at equal angles. Swept surfaces: a straight path
// translates the shape, the bead's parameter reproduces it, a graph scales
// one frame axis, a kinked path is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "derived/surface_derived_fixture.h"
#include "kxkernel/kxkernel.h"

namespace {

using dtest::V3;
using kxtest::build;
using sdtest::Grid;
using sdtest::gridWith;

class RevSweepTest : public sdtest::SurfaceDerivedTest {
protected:
    kx_OBJ rev(kx_OBJ curve, kx_OBJ axis, double a1, double a2) {
        return surface("RevSurf", {kx_DEFAULTOBJECT, curve, axis, a1, a2});
    }
    kx_OBJ sweep(kx_OBJ bead, kx_OBJ shape, kx_OBJ guide = kx_DEFAULTOBJECT, kx_OBJ g2 = kx_DEFAULTOBJECT) {
        return surface("SweepSurf", {bead, shape, guide, kx_DEFAULTOBJECT, g2, kx_DEFAULTOBJECT});
    }
};

TEST_F(RevSweepTest, SegmentsTurnIntoCylindersAndCones) {
    kx_OBJ zAxis = line({0, 0, 0}, {0, 0, 1});
    const auto us = dtest::uniform(5, -0.2, 1.2), vs = dtest::uniform(12);
    // Radius r(u) = r0 + (r1 - r0) u along the segment, height z0 + dz u.
    struct Case {
        const char *what;
        V3 a, b;
    } cases[] = {
        {"cylinder", {2, 0, 0}, {2, 0, 3}}, {"cone", {1, 0, 0}, {3, 0, 2}}, {"disc", {0.5, 0, 1}, {2, 0, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_OBJ s = rev(line(c.a, c.b), zAxis, 0, 360);
        const Grid g = gridWith(kx_EvalRevSurf, s, us, vs);
        ASSERT_TRUE(g.ok);
        for (size_t i = 0; i < us.size(); ++i) {
            const V3 on = (1 - us[i]) * c.a + us[i] * c.b;
            for (size_t j = 0; j < vs.size(); ++j) {
                const V3 p = g.at(i, j);
                EXPECT_NEAR(std::hypot(p.x, p.y), on.x, 1e-12);
                EXPECT_NEAR(p.z, on.z, 1e-12);
                EXPECT_NEAR(std::atan2(p.y, p.x), std::remainder(2 * M_PI * vs[j], 2 * M_PI), 1e-9);
            }
            dtest::expectNear(g.at(i, 0), g.at(i, vs.size() - 1), 1e-12);
        }
    }
}

TEST_F(RevSweepTest, EqualAnglesGiveTheTurnedCurveAtEveryV) {
    kx_OBJ curve = bcurve({{1, 0, 0}, {2, 0, 1}, {1, 0.5, 2}}, 2);
    const auto us = dtest::uniform(4), vs = dtest::uniform(3);
    const dtest::Rows c = dtest::curveAt(curve, us, 0);
    // Rotation about the axis through (1, 1, 0) along +z.
    const Grid same = gridWith(kx_EvalRevSurf, rev(curve, line({1, 1, 0}, {1, 1, 5}), 0, 0), us, vs);
    const Grid quarter = gridWith(kx_EvalRevSurf, rev(curve, line({1, 1, 0}, {1, 1, 5}), 90, 90), us, vs);
    ASSERT_TRUE(same.ok && quarter.ok);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const V3 p = c.p[i];
            dtest::expectNear(same.at(i, j), p, 1e-12);
            dtest::expectNear(quarter.at(i, j), {1 - (p.y - 1), 1 + (p.x - 1), p.z}, 1e-12);
        }
    EXPECT_EQ(dtest::tableError(rev(curve, line({1, 1, 0}, {1, 1, 0}), 0, 90)), 129);
}

TEST_F(RevSweepTest, StraightPathTranslatesTheShape) {
    kx_OBJ path = line({0, 0, 0}, {0, 0, 4});
    kx_OBJ shape = arc({1, 0, 1}, {0, 1, 1}, {-1, 0, 1});
    kx_OBJ s = sweep(bead(path, 0.25), shape);
    const auto us = dtest::uniform(4, -0.25, 1.25), vs = dtest::uniform(6);
    const Grid g = gridWith(kx_EvalSweepSurf, s, us, vs);
    ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
    const dtest::Rows sh = dtest::curveAt(shape, vs, 0);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            dtest::expectNear(g.at(i, j), sh.p[j] + V3{0, 0, 4 * us[i] - 1}, 1e-9);
}

TEST_F(RevSweepTest, BeadParameterReproducesTheShapeAndGraphsScale) {
    // A planar curved path: a quarter circle in z = 0; the shape is drawn
    // across the path at its bead.
    kx_OBJ path = arc({3, 0, 0}, {3 * std::sqrt(0.5), 3 * std::sqrt(0.5), 0}, {0, 3, 0});
    const double t0 = 0.4;
    double P0[3];
    ASSERT_TRUE(kx_CurvePt(path, t0, P0));
    const V3 c0{P0[0], P0[1], P0[2]};
    const V3 radial = (1.0 / dtest::norm(c0)) * c0;
    kx_OBJ shape = line(c0 + V3{0, 0, -0.5}, c0 + 0.5 * radial);
    kx_OBJ b = bead(path, t0);
    kx_OBJ twice = build(model, "G2", "BGraph", {2.0, 2.0}, {1}, {2});
    ASSERT_NE(twice, nullptr);
    const auto vs = dtest::uniform(4);
    const Grid g = gridWith(kx_EvalSweepSurf, sweep(b, shape), {t0, 0.9}, vs);
    ASSERT_TRUE(g.ok);
    const dtest::Rows sh = dtest::curveAt(shape, vs, 0);
    for (size_t j = 0; j < vs.size(); ++j)
        dtest::expectNear(g.at(0, j), sh.p[j], 1e-9);
    // Carried round the circle, every section keeps its distances from the
    // path point and its height.
    double P1[3];
    ASSERT_TRUE(kx_CurvePt(path, 0.9, P1));
    for (size_t j = 0; j < vs.size(); ++j) {
        EXPECT_NEAR(dtest::norm(g.at(1, j) - V3{P1[0], P1[1], P1[2]}), dtest::norm(sh.p[j] - c0), 1e-9);
        EXPECT_NEAR(g.at(1, j).z, sh.p[j].z, 1e-9);
    }
    // Graph2 doubles the extent along the plane's normal (the guide
    // direction) only: heights double, radial offsets stay.
    const Grid s2 = gridWith(kx_EvalSweepSurf, sweep(b, shape, kx_DEFAULTOBJECT, twice), {t0}, vs);
    ASSERT_TRUE(s2.ok);
    for (size_t j = 0; j < vs.size(); ++j) {
        EXPECT_NEAR(std::fabs(s2.at(0, j).z), 2 * std::fabs(sh.p[j].z), 1e-9);
        EXPECT_NEAR(std::hypot(s2.at(0, j).x, s2.at(0, j).y), std::hypot(sh.p[j].x, sh.p[j].y), 1e-9);
    }
}

TEST_F(RevSweepTest, SectionsAlongASpacePathStayRigidAndNormal) {
    // A helix (no plane holds it) and no guide: the reference points are
    // carried along the path; every section keeps its shape and stays in
    // the plane normal to the path.
    kx_OBJ axis = line({0, 0, 0}, {0, 0, 4});
    kx_OBJ path = build(model, "H", "Helix", {kx_DEFAULTOBJECT, pt(2, 0, 0), axis, 0.5, 300.0}, {32, 1});
    ASSERT_NE(path, nullptr);
    const double t0 = 0.3;
    double P0[3], T0[3];
    ASSERT_TRUE(kx_CurvePtLevel1(path, t0, P0, T0));
    const V3 p0{P0[0], P0[1], P0[2]}, t{T0[0], T0[1], T0[2]};
    const V3 tu = (1.0 / dtest::norm(t)) * t;
    const V3 a = (1.0 / dtest::norm(dtest::cross(tu, {0, 0, 1}))) * dtest::cross(tu, {0, 0, 1});
    const V3 b = dtest::cross(tu, a);
    kx_OBJ shape = line(p0 + 0.3 * a, p0 + 0.2 * b);
    kx_OBJ s = sweep(bead(path, t0), shape);
    const auto us = dtest::uniform(6), vs = dtest::uniform(3);
    const Grid g = gridWith(kx_EvalSweepSurf, s, us, vs);
    ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
    const dtest::Rows sh = dtest::curveAt(shape, vs, 0);
    const dtest::Rows pu = dtest::curveAt(path, us, 1);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const V3 r = g.at(i, j) - pu.p[i];
            EXPECT_NEAR(dtest::norm(r), dtest::norm(sh.p[j] - p0), 1e-9);
            EXPECT_NEAR(dtest::dot(r, pu.d1[i]), 0, 1e-9 * dtest::norm(pu.d1[i]));
        }
}

// A circular path in the tilted plane x = z (normal n = (1, 0, -1)/sqrt 2 up
// to sign) and no guide: the guide direction is the plane's normal at every
// u, so S(u, v) = P(u) + c1 T(u) + c2 n + c3 T(u) x n with T the unit
// tangent and c the shape's components in the frame at the bead.
TEST_F(RevSweepTest, PlanarPathWithoutAGuideKeepsThePlanesNormal) {
    kx_OBJ axis = line({0, 0, 0}, {1, 0, -1});
    kx_OBJ path = build(model, "C", "Helix", {kx_DEFAULTOBJECT, pt(1, 1, 1), axis, 0.0, 200.0}, {32, 1});
    ASSERT_NE(path, nullptr);
    const double t0 = 0.4;
    double P0[3], T0[3];
    ASSERT_TRUE(kx_CurvePtLevel1(path, t0, P0, T0));
    const V3 p0{P0[0], P0[1], P0[2]}, n = std::sqrt(0.5) * V3{1, 0, -1};
    auto unit = [](V3 a) { return (1.0 / dtest::norm(a)) * a; };
    const V3 e1 = unit({T0[0], T0[1], T0[2]}), e3 = dtest::cross(e1, n);
    ASSERT_NEAR(dtest::dot(e1, n), 0, 1e-12);
    kx_OBJ shape = line(p0 + 0.3 * e1 + 0.2 * n, p0 - 0.1 * e1 + 0.4 * e3);
    kx_OBJ s = sweep(bead(path, t0), shape);
    const auto us = dtest::uniform(6), vs = dtest::uniform(3);
    const Grid g = gridWith(kx_EvalSweepSurf, s, us, vs);
    ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
    const dtest::Rows sh = dtest::curveAt(shape, vs, 0), pu = dtest::curveAt(path, us, 1);
    for (size_t i = 0; i < us.size(); ++i) {
        const V3 t = unit(pu.d1[i]), tn = dtest::cross(t, n);
        for (size_t j = 0; j < vs.size(); ++j) {
            const V3 c = sh.p[j] - p0;
            const V3 want = pu.p[i] + dtest::dot(c, e1) * t + dtest::dot(c, n) * n + dtest::dot(c, e3) * tn;
            dtest::expectNear(g.at(i, j), want, 1e-9);
        }
    }
    // Evaluated for its table, the path's own table makes the plane test:
    // the same points at the table's nodes (8 x 8).
    const std::vector<double> nu = {0, 0.25, 0.5, 0.875}, nv = {0, 0.5, 1};
    const Grid direct = gridWith(kx_EvalSweepSurf, s, nu, nv), viaTable = sdtest::dispatched(s, nu, nv);
    ASSERT_TRUE(direct.ok && viaTable.ok) << kx_GetObjectError(s);
    for (size_t i = 0; i < nu.size(); ++i)
        for (size_t j = 0; j < nv.size(); ++j)
            dtest::expectNear(viaTable.at(i, j), direct.at(i, j), 1e-9);
}

// A parameter asked alone answers as in a list, the bead's own parameter
// included (where the range asked is one point of the path, which passes
// any straight-line test): a circular path in the plane through (2, 1, 1)
// normal to (1, 2, 3), no guide, so the guide direction is that normal
// everywhere, as in PlanarPathWithoutAGuideKeepsThePlanesNormal; Graph2
// doubles the shape along it (at the bead, with graphs of 1, any frame
// gives the shape back).
TEST_F(RevSweepTest, AParameterAskedAloneAnswersAsInAList) {
    kx_OBJ axis = line({0, 0, 0}, {1, 2, 3});
    kx_OBJ path = build(model, "C", "Helix", {kx_DEFAULTOBJECT, pt(2, 1, 1), axis, 0.0, 200.0}, {32, 1});
    ASSERT_NE(path, nullptr);
    const double t0 = 0.4;
    double P0[3], T0[3];
    ASSERT_TRUE(kx_CurvePtLevel1(path, t0, P0, T0));
    auto unit = [](V3 a) { return (1.0 / dtest::norm(a)) * a; };
    const V3 p0{P0[0], P0[1], P0[2]}, n = unit({1, 2, 3});
    const V3 e1 = unit({T0[0], T0[1], T0[2]}), e3 = dtest::cross(e1, n);
    ASSERT_NEAR(dtest::dot(e1, n), 0, 1e-12);
    kx_OBJ shape = line(p0 + 0.3 * e1 + 0.2 * n, p0 - 0.1 * e1 + 0.4 * e3);
    kx_OBJ twice = build(model, "G2", "BGraph", {2.0, 2.0}, {1}, {2});
    ASSERT_NE(twice, nullptr);
    kx_OBJ s = sweep(bead(path, t0), shape, kx_DEFAULTOBJECT, twice);
    const auto vs = dtest::uniform(3);
    const dtest::Rows sh = dtest::curveAt(shape, vs, 0);
    for (double u : {t0, 0.0, 0.5, 1.0}) {
        SCOPED_TRACE(u);
        const Grid alone = gridWith(kx_EvalSweepSurf, s, {u}, vs), listed = gridWith(kx_EvalSweepSurf, s, {0.0, u, 0.9}, vs);
        ASSERT_TRUE(alone.ok && listed.ok) << kx_GetObjectError(s);
        double Pu[3], Tu[3];
        ASSERT_TRUE(kx_CurvePtLevel1(path, u, Pu, Tu));
        const V3 t = unit({Tu[0], Tu[1], Tu[2]}), tn = dtest::cross(t, n);
        for (size_t j = 0; j < vs.size(); ++j) {
            const V3 c = sh.p[j] - p0;
            const V3 want = V3{Pu[0], Pu[1], Pu[2]} + dtest::dot(c, e1) * t + 2 * dtest::dot(c, n) * n +
                            dtest::dot(c, e3) * tn;
            dtest::expectNear(alone.at(0, j), want, 1e-9);
            dtest::expectNear(alone.at(0, j), listed.at(1, j), 1e-9);
        }
    }
}

TEST_F(RevSweepTest, KinkedPathIsRefusedAtItsCorner) {
    kx_OBJ path = bcurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1);
    kx_OBJ s = sweep(bead(path, 0.2), line({0, -0.1, 0}, {0, 0.1, 0}));
    EXPECT_EQ(dtest::tableError(s), 164);
    const char *details = kx_GetObjectErrorDetails(s);
    ASSERT_NE(details, nullptr);
    EXPECT_STREQ(details, "6    0.500");
}

TEST_F(RevSweepTest, FrameAndSupportErrors) {
    kx_OBJ path = line({0, 0, 0}, {0, 0, 4});
    kx_OBJ shape = line({0, -0.1, 0}, {0, 0.1, 0});
    kx_OBJ brokenArc =
        build(model, "BA", "Arc", {kx_DEFAULTOBJECT, pt(0, 0, 0), pt(1, 0, 0), pt(2, 0, 0)}, {8, 1, 2});
    kx_OBJ spot = line({1, 1, 1}, {1, 1, 1});
    struct Case {
        const char *what;
        kx_OBJ o;
        int code;
    } cases[] = {
        {"path of zero length", sweep(bead(spot, 0.5), shape), 165},
        {"guide through the path points", sweep(bead(path, 0.5), shape, line({0, 0, 0}, {0, 0, 4})), 166},
        {"guide along the tangent", sweep(bead(path, 0.5), shape, line({0, 0, 1}, {0, 0, 5})), 167},
        {"shape in error", sweep(bead(path, 0.5), brokenArc), 192},
        {"revolved curve in error", rev(brokenArc, path, 0, 90), 192},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.o, nullptr);
        EXPECT_EQ(dtest::tableError(c.o), c.code);
    }
}

// A guide that crosses the path leaves no frame at the crossing: an error
// there, unless the graphs shrink the section to the path point.
TEST_F(RevSweepTest, GuideCrossingThePathNeedsAShrunkSection) {
    kx_OBJ path = line({0, 0, 0}, {0, 0, 4});
    kx_OBJ shape = line({-0.5, 0, 2}, {0.5, 0, 2});
    kx_OBJ guide = line({0, 1, 0}, {0, -1, 4}); // meets the path at u = 0.5
    kx_OBJ b = bead(path, 0.25);
    kx_OBJ s = sweep(b, shape, guide);
    kx_SetObjectFlag(s, KXOF_EVALUATING, 1);
    EXPECT_FALSE(gridWith(kx_EvalSweepSurf, s, {0.25, 0.5}, {0, 1}).ok);
    EXPECT_EQ(kx_GetObjectError(s), 166);
    EXPECT_STREQ(kx_GetObjectErrorDetails(s), "6    0.500");
    kx_SetObjectFlag(s, KXOF_EVALUATING, 0);
    // Graphs 1 - 2u on all three axes: the section is the path point at 0.5.
    kx_OBJ g = build(model, "G", "BGraph", {1.0, -1.0}, {1}, {2});
    ASSERT_NE(g, nullptr);
    kx_OBJ shrunk = surface("SweepSurf", {b, shape, guide, g, g, g});
    const Grid r = gridWith(kx_EvalSweepSurf, shrunk, {0.25, 0.5}, {0, 1});
    ASSERT_TRUE(r.ok) << kx_GetObjectError(shrunk);
    dtest::expectNear(r.at(1, 0), {0, 0, 2}, 1e-12);
    dtest::expectNear(r.at(1, 1), {0, 0, 2}, 1e-12);
    // At the bead the graphs are 0.5: the shape halved about the path point,
    // its height above the bead included.
    dtest::expectNear(r.at(0, 0), {-0.25, 0, 1.5}, 1e-9);
    dtest::expectNear(r.at(0, 1), {0.25, 0, 1.5}, 1e-9);
}

TEST_F(RevSweepTest, RelabelMovesTheRevolvedRows) {
    // v = 0.5 maps to 0.25 through a quadratic relabel: a quarter turn.
    kx_OBJ rel = build(model, "R", "Relabel", {0.0, 0.0, 1.0}, {2}, {3});
    kx_OBJ s = surface("RevSurf", {rel, line({1, 0, 0}, {1, 0, 1}), line({0, 0, 0}, {0, 0, 1}), 0.0, 360.0});
    const Grid g = gridWith(kx_EvalRevSurf, s, {0.5}, {0.5, 1});
    ASSERT_TRUE(g.ok);
    dtest::expectNear(g.at(0, 0), {0, 1, 0.5}, 1e-12);
    dtest::expectNear(g.at(0, 1), {1, 0, 0.5}, 1e-12);
}

// A torus about a tilted axis of length 3 that misses the origin, turned
// from 30 to 200 degrees, once along the axis and once against it: every
// point is the curve's point turned by Rodrigues' formula (right hand about
// the axis from its first to its second point). On the same torus the
// normal, its derivatives and the curvatures from the point grid meet the
// closed forms: with rho the distance from the axis and cos(phi) =
// (rho - R)/a, K = cos(phi) / (a (R + a cos(phi))), 2|H| = 1/a + cos(phi) /
// (R + a cos(phi)), n_u = -+r_u/a along the meridian and n_v = -+r_v
// cos(phi)/(R + a cos(phi)) along the parallel.
TEST_F(RevSweepTest, TorusAboutATiltedAxisMeetsTheClosedForms) {
    const double R = 3, a = 1;
    const V3 O{1, 2, -1}, d{1.0 / 3, 2.0 / 3, 2.0 / 3}, e{2 / std::sqrt(5.0), -1 / std::sqrt(5.0), 0};
    const V3 C = O + R * e;
    // The outer half of the meridian circle, from below to above.
    kx_OBJ meridian = arc(C + (-a) * d, C + a * e, C + a * d, 32);
    const auto us = dtest::uniform(6), vs = dtest::uniform(7);
    const dtest::Rows c = dtest::curveAt(meridian, us, 0);
    auto turned = [&](V3 p, V3 k, double deg) {
        const double t = deg * M_PI / 180;
        const V3 r = p - O;
        return O + std::cos(t) * r + std::sin(t) * dtest::cross(k, r) +
               (1 - std::cos(t)) * dtest::dot(k, r) * k;
    };
    for (int sense : {1, -1}) {
        SCOPED_TRACE(sense);
        kx_OBJ axis = sense > 0 ? line(O, O + 3 * d) : line(O + 3 * d, O);
        const Grid g = gridWith(kx_EvalRevSurf, rev(meridian, axis, 30, 200), us, vs);
        ASSERT_TRUE(g.ok);
        for (size_t i = 0; i < us.size(); ++i)
            for (size_t j = 0; j < vs.size(); ++j)
                dtest::expectNear(g.at(i, j), turned(c.p[i], double(sense) * d, 30 + 170 * vs[j]), 1e-12);
    }

    kx_OBJ torus =
        surface("RevSurf", {kx_DEFAULTOBJECT, meridian, line(O, O + 3 * d), 0.0, 360.0}, {}, {}, 48);
    ASSERT_EQ(kx_ForceValidTable(torus), 1);
    const double at[][2] = {{0.3, 0.2}, {0.71, 0.55}, {0.52, 0.93}};
    for (const auto &uv : at) {
        SCOPED_TRACE(uv[0]);
        double P[3], Su[3], Sv[3], n[3], nu[3], nv[3];
        ASSERT_EQ(kx_SurfacePtLevel1(torus, uv, P, Su, Sv), 1);
        const V3 p{P[0], P[1], P[2]}, ru{Su[0], Su[1], Su[2]}, rv{Sv[0], Sv[1], Sv[2]};
        const V3 along = O + dtest::dot(p - O, d) * d;
        const double rho = dtest::norm(p - along), cphi = (rho - R) / a;
        // The outward normal points away from the meridian circle's centre.
        const V3 centre = O + (R / rho) * (p - along);
        const V3 out = (1.0 / a) * (p - centre);
        ASSERT_EQ(kx_DerivsOfUnitNormal1(torus, uv, n, nu, nv), 0);
        // Points come from the surface's table: on the torus to 1e-5.
        EXPECT_NEAR(dtest::norm(p - centre), a, 1e-5);
        const double s = dtest::dot({n[0], n[1], n[2]}, out) > 0 ? 1.0 : -1.0;
        dtest::expectNear({n[0], n[1], n[2]}, s * out, 1e-4);
        // Differences of table normals over 1e-6: 2e-3 of the derivatives.
        const double kv = cphi / (R + a * cphi);
        dtest::expectNear({nu[0], nu[1], nu[2]}, (s / a) * ru, 2e-3 * dtest::norm(ru));
        dtest::expectNear({nv[0], nv[1], nv[2]}, (s * kv) * rv, 2e-3 * dtest::norm(rv));
        // Second derivatives from the point grid (48 x 48), between its nodes.
        double q[3], gu[3], gv[3], guu[3], guv[3], gvv[3], I[4], II[4], k[2], ang[2], wn[3], wv[3];
        ASSERT_EQ(kx_SurfacePtLevel2(torus, uv, q, gu, gv, guu, guv, gvv), 1);
        double m[3] = {gu[1] * gv[2] - gu[2] * gv[1], gu[2] * gv[0] - gu[0] * gv[2],
                       gu[0] * gv[1] - gu[1] * gv[0]};
        double len = 0;
        kx_Normalize3(m, &len);
        const double t = dtest::dot({m[0], m[1], m[2]}, out) > 0 ? 1.0 : -1.0;
        kx_FundamentalForms(gu, gv, m, guu, guv, gvv, I, II);
        int two = -1;
        ASSERT_EQ(kx_PrincipalCurvatures(I, II, k, ang, &two), 1);
        EXPECT_EQ(two, 1);
        const double K = cphi / (a * (R + a * cphi)), H2 = 1 / a + kv;
        EXPECT_NEAR(k[0] * k[1], K, 5e-3);
        EXPECT_NEAR(-t * (k[0] + k[1]), H2, 5e-3);
        // Against the outward normal both curvatures are negative; ascending.
        EXPECT_NEAR(k[0], std::min(-t / a, -t * kv), 5e-3);
        EXPECT_NEAR(k[1], std::max(-t / a, -t * kv), 5e-3);
        // Each angle, taken from the v direction towards u, is the direction
        // of its own curvature: the meridian's and the parallel's.
        for (int i = 0; i < 2; ++i) {
            const double du = std::sin(ang[i]), dv = std::cos(ang[i]);
            EXPECT_NEAR((II[1] * du * du + 2 * II[2] * du * dv + II[3] * dv * dv) /
                            (I[1] * du * du + 2 * I[2] * du * dv + I[3] * dv * dv),
                        k[i], 5e-3)
                << i;
        }
        // v turns by 2 pi v about d: r_uv = 2 pi d x r_u, r_vv = -(2 pi)^2
        // times the offset from the axis (the sign of the twist stencil
        // shows here only: M = 0 on a surface of revolution).
        const V3 wantUV = 2 * M_PI * dtest::cross(d, {gu[0], gu[1], gu[2]});
        dtest::expectNear({guv[0], guv[1], guv[2]}, wantUV, 5e-3 * dtest::norm(wantUV));
        const V3 wantVV =
            -4 * M_PI * M_PI * (V3{q[0], q[1], q[2]} - (O + dtest::dot(V3{q[0], q[1], q[2]} - O, d) * d));
        dtest::expectNear({gvv[0], gvv[1], gvv[2]}, wantVV, 5e-3 * dtest::norm(wantVV));
        // The Weingarten map from the grid's forms: n_u = -+r_u/a again.
        ASSERT_EQ(kx_DerivsOfUnitNormal(gu, gv, I, II, wn, wv), 1);
        dtest::expectNear({wn[0], wn[1], wn[2]}, (t / a) * V3{gu[0], gu[1], gu[2]},
                          5e-3 * std::hypot(gu[0], gu[1], gu[2]));
        dtest::expectNear({wv[0], wv[1], wv[2]}, (t * kv) * V3{gv[0], gv[1], gv[2]},
                          5e-3 * std::hypot(gv[0], gv[1], gv[2]));
    }
    // From the point grid directly: the forms at a node, and Euler's normal
    // curvature k_u cos^2 + k_v sin^2 between the nodes, positive towards
    // the reference (here inwards, towards the meridian circle's centre).
    int nu = 0, nv = 0;
    const s_Array *grid = kx_GetSurfaceTable(torus, &nu, &nv);
    ASSERT_NE(grid, nullptr);
    {
        const int i = nu / 3, j = nv / 5;
        double nrm[4], I[4], II[4], P[3], Su[3], Sv[3];
        kx_FundForms(nu, nv, grid, 2, 0, i, j, nrm, I, II);
        const double uv[2] = {double(i) / nu, double(j) / nv};
        ASSERT_EQ(kx_SurfacePtLevel1(torus, uv, P, Su, Sv), 1);
        const V3 p{P[0], P[1], P[2]}, off = p - (O + dtest::dot(p - O, d) * d);
        const double rho = dtest::norm(off), cphi = (rho - R) / a;
        EXPECT_NEAR(I[1], dtest::dot({Su[0], Su[1], Su[2]}, {Su[0], Su[1], Su[2]}), 2e-3 * I[1]);
        EXPECT_NEAR(I[2], 0, 1e-9 * I[1]);
        // The central difference over 2 pi / nv of a circle: sin(x)/x.
        const double x = 2 * M_PI / nv;
        EXPECT_NEAR(I[3], std::pow(2 * M_PI * rho * std::sin(x) / x, 2), 1e-6 * I[3]);
        const V3 out = (1.0 / a) * (p - (O + (R / rho) * off));
        const double t = dtest::dot({nrm[1], nrm[2], nrm[3]}, out) > 0 ? -1.0 : 1.0;
        EXPECT_NEAR(t * II[1] / I[1], 1 / a, 2e-3);
        EXPECT_NEAR(II[2], 0, 1e-9 * I[1]);
        EXPECT_NEAR(t * II[3] / I[3], cphi / (R + a * cphi), 2e-3);
    }
    {
        const double uv[3] = {0, 0.37, 0.81};
        double P[3], Su[3], Sv[3];
        ASSERT_EQ(kx_SurfacePtLevel1(torus, uv + 1, P, Su, Sv), 1);
        const V3 p{P[0], P[1], P[2]}, off = p - (O + dtest::dot(p - O, d) * d);
        const double rho = dtest::norm(off), cphi = (rho - R) / a;
        const V3 centre = O + (R / rho) * off,
                 eu = (1.0 / dtest::norm({Su[0], Su[1], Su[2]})) * V3{Su[0], Su[1], Su[2]},
                 ev = (1.0 / dtest::norm({Sv[0], Sv[1], Sv[2]})) * V3{Sv[0], Sv[1], Sv[2]};
        const double ref[4] = {0, centre.x - p.x, centre.y - p.y, centre.z - p.z};
        for (double deg : {0.0, 30.0, 75.0}) {
            const double th = deg * M_PI / 180;
            const V3 dir = std::cos(th) * eu + std::sin(th) * ev;
            const double dd[4] = {0, dir.x, dir.y, dir.z};
            double k = 0;
            ASSERT_EQ(kx_NormalCurvatureInDirection(grid, uv, dd, ref, &k), 1) << deg;
            const double want =
                std::cos(th) * std::cos(th) / a + std::sin(th) * std::sin(th) * cphi / (R + a * cphi);
            EXPECT_NEAR(k, want, 3e-3) << deg;
        }
    }
    // The orientation flag reverses the normal inside the square (table)
    // and outside it (exact derivatives), and the normal's derivatives.
    for (const auto &uv : {std::array<double, 2>{0.3, 0.2}, std::array<double, 2>{0.3, 1.1}}) {
        SCOPED_TRACE(uv[1]);
        double P[3], n0[3], n1[3], a0[3], a1[3], b0[3], b1[3];
        ASSERT_EQ(kx_DerivsOfUnitNormal1(torus, uv.data(), n0, a0, b0), 0);
        kx_SetObjectOrient(torus, 1);
        ASSERT_EQ(kx_DerivsOfUnitNormal1(torus, uv.data(), n1, a1, b1), 0);
        kx_SetObjectOrient(torus, 0);
        ASSERT_EQ(kx_SurfacePt(torus, uv.data(), P), 1);
        const V3 p{P[0], P[1], P[2]}, off = p - (O + dtest::dot(p - O, d) * d);
        const V3 w = p - (O + (R / dtest::norm(off)) * off);
        EXPECT_NEAR(std::fabs(dtest::dot({n0[0], n0[1], n0[2]}, w)) / dtest::norm(w), 1, 1e-8);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(n1[c], -n0[c], 1e-12);
            EXPECT_NEAR(a1[c], -a0[c], 1e-6);
            EXPECT_NEAR(b1[c], -b0[c], 1e-6);
        }
    }
    // Beyond 1.01 in v the derivatives come from the surface evaluated on a
    // 3 x 3 grid 0.01 apart: the same closed forms, to O(0.01^2).
    for (double v : {1.05, -0.2}) {
        SCOPED_TRACE(v);
        const double uv[2] = {0.4, v};
        double q[3], gu[3], gv[3], guu[3], guv[3], gvv[3];
        ASSERT_EQ(kx_SurfacePtLevel2(torus, uv, q, gu, gv, guu, guv, gvv), 1);
        const V3 p{q[0], q[1], q[2]}, off = p - (O + dtest::dot(p - O, d) * d);
        const V3 wantV = 2 * M_PI * dtest::cross(d, off),
                 wantUV = 2 * M_PI * dtest::cross(d, {gu[0], gu[1], gu[2]});
        dtest::expectNear({gv[0], gv[1], gv[2]}, wantV, 1e-3 * dtest::norm(wantV));
        dtest::expectNear({guv[0], guv[1], guv[2]}, wantUV, 1e-3 * dtest::norm(wantUV));
        dtest::expectNear({gvv[0], gvv[1], gvv[2]}, -4 * M_PI * M_PI * off,
                          1e-3 * 4 * M_PI * M_PI * dtest::norm(off));
        // The meridian's curvature 1/a from r_uu along the normal.
        const V3 ru{gu[0], gu[1], gu[2]}, rv{gv[0], gv[1], gv[2]};
        const V3 nn = (1.0 / dtest::norm(dtest::cross(ru, rv))) * dtest::cross(ru, rv);
        EXPECT_NEAR(std::fabs(dtest::dot({guu[0], guu[1], guu[2]}, nn)) / dtest::dot(ru, ru), 1 / a, 1e-3);
    }
}

// A guide curve read at the path's own parameters and leaning along the
// path (a quarter circle of radius 3 guided by an arc of radius 4 turned
// ahead by 20 degrees and lifted by 1): the frame's second axis is the
// guide's offset with its tangential part removed, and the graphs scale the
// tangent axis by 1 + u and the third axis by 2 - u, the guide axis not at
// all. The shape is a curve drawn off the path at the bead.
TEST_F(RevSweepTest, LeaningGuideAndGraphsOnSeparateAxes) {
    auto onCircle = [](double r, double deg, double z) {
        const double t = deg * M_PI / 180;
        return V3{r * std::cos(t), r * std::sin(t), z};
    };
    kx_OBJ path = arc(onCircle(3, 0, 0), onCircle(3, 45, 0), onCircle(3, 90, 0));
    kx_OBJ guide = arc(onCircle(4, 20, 1), onCircle(4, 65, 1), onCircle(4, 110, 1));
    kx_OBJ g1 = build(model, "GA", "BGraph", {1.0, 2.0}, {1}, {2});
    kx_OBJ g3 = build(model, "GC", "BGraph", {2.0, 1.0}, {1}, {2});
    ASSERT_TRUE(g1 && g3);
    const double t0 = 0.3;
    const dtest::Rows at0 = dtest::curveAt(path, {t0}, 0);
    const V3 p0 = at0.p[0];
    kx_OBJ shape = bcurve({p0 + V3{0.2, -0.1, 0.3}, p0 + V3{-0.3, 0.4, 0.1}, p0 + V3{0.1, 0.2, -0.4}}, 2);
    kx_OBJ s = surface("SweepSurf", {bead(path, t0), shape, guide, g1, kx_DEFAULTOBJECT, g3});
    const auto us = dtest::uniform(5), vs = dtest::uniform(4);
    const Grid g = gridWith(kx_EvalSweepSurf, s, us, vs);
    ASSERT_TRUE(g.ok) << kx_GetObjectError(s);
    auto frame = [&](double t, V3 e[3], V3 *P) {
        const dtest::Rows pc = dtest::curveAt(path, {t}, 1), gc = dtest::curveAt(guide, {t}, 0);
        *P = pc.p[0];
        e[0] = (1.0 / dtest::norm(pc.d1[0])) * pc.d1[0];
        const V3 w = gc.p[0] - pc.p[0];
        const V3 q = w - dtest::dot(w, e[0]) * e[0];
        e[1] = (1.0 / dtest::norm(q)) * q;
        e[2] = dtest::cross(e[0], e[1]);
    };
    V3 f0[3], P0;
    frame(t0, f0, &P0);
    const dtest::Rows sh = dtest::curveAt(shape, vs, 0);
    for (size_t i = 0; i < us.size(); ++i) {
        V3 f[3], P;
        frame(us[i], f, &P);
        const double gA = 1 + us[i], gC = 2 - us[i];
        for (size_t j = 0; j < vs.size(); ++j) {
            const V3 c = sh.p[j] - P0;
            const V3 want = P + (gA * dtest::dot(c, f0[0])) * f[0] + dtest::dot(c, f0[1]) * f[1] +
                            (gC * dtest::dot(c, f0[2])) * f[2];
            dtest::expectNear(g.at(i, j), want, 1e-9);
        }
    }
}

} // namespace

namespace {

// Along a space path without a guide the section turns about the tangent
// as little as possible from where the reference starts (at the path's
// start, on the axis of the start tangent's smallest component), however
// few parameters are asked: alone, at the bead's own parameter, in a pair
// or in the table's whole list, a (u, v) gives the same point. A helix of
// pitch 0.5 over 300 degrees, Graph2 = 2 (doubling the shape along the
// guide direction, so that a frame turned about the tangent shows);
// checked against the rotation-minimising frame carried from u = 0 by
// double reflection in fine steps, independently of the evaluator.
TEST_F(RevSweepTest, SpacePathTurnsAsLittleAsPossibleWhateverIsAsked) {
    kx_OBJ axis = line({0, 0, 0}, {0, 0, 4});
    kx_OBJ path = build(model, "H", "Helix", {kx_DEFAULTOBJECT, pt(2, 0, 0), axis, 0.5, 300.0}, {32, 1});
    ASSERT_NE(path, nullptr);
    auto unit = [](V3 a) { return (1.0 / dtest::norm(a)) * a; };
    auto at = [&](double u, V3 &P, V3 &T) {
        double p[3], t[3];
        EXPECT_TRUE(kx_CurvePtLevel1(path, u, p, t));
        P = {p[0], p[1], p[2]};
        T = unit({t[0], t[1], t[2]});
    };
    // The guide direction carried by double reflection from x (the start
    // tangent lies in the plane x = 0).
    const int steps = 6000;
    std::vector<V3> guide(steps + 1);
    V3 P, T;
    at(0, P, T);
    ASSERT_NEAR(T.x, 0, 1e-12);
    guide[0] = {1, 0, 0};
    for (int k = 1; k <= steps; ++k) {
        V3 P1, T1;
        at(double(k) / steps, P1, T1);
        const V3 v1 = P1 - P;
        const double c1 = dtest::dot(v1, v1);
        const V3 r = guide[k - 1] - (2 / c1 * dtest::dot(v1, guide[k - 1])) * v1;
        const V3 tl = T - (2 / c1 * dtest::dot(v1, T)) * v1, v2 = T1 - tl;
        const double c2 = dtest::dot(v2, v2);
        guide[k] = c2 > 0 ? r - (2 / c2 * dtest::dot(v2, r)) * v2 : r;
        P = P1;
        T = T1;
    }
    auto frame = [&](double u, V3 &p, V3 e[3]) {
        at(u, p, e[0]);
        const V3 g = guide[size_t(std::lround(u * steps))];
        e[1] = unit(g - dtest::dot(g, e[0]) * e[0]);
        e[2] = dtest::cross(e[0], e[1]);
    };
    const double t0 = 0.3;
    V3 p0, f0[3];
    frame(t0, p0, f0);
    kx_OBJ shape = line(p0 + 0.3 * f0[1] + 0.1 * f0[2], p0 - 0.2 * f0[1] + 0.25 * f0[2]);
    kx_OBJ twice = build(model, "G2", "BGraph", {2.0, 2.0}, {1}, {2});
    kx_OBJ s = sweep(bead(path, t0), shape, kx_DEFAULTOBJECT, twice);
    const auto vs = dtest::uniform(3);
    const dtest::Rows sh = dtest::curveAt(shape, vs, 0);
    const std::vector<double> all = {0, 0.125, 0.25, t0, 0.375, 0.5, 0.6, 0.75, 1};
    const Grid listed = gridWith(kx_EvalSweepSurf, s, all, vs);
    ASSERT_TRUE(listed.ok) << kx_GetObjectError(s);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i]);
        const Grid alone = gridWith(kx_EvalSweepSurf, s, {all[i]}, vs);
        const Grid pair = gridWith(kx_EvalSweepSurf, s, {0.6, all[i]}, vs);
        ASSERT_TRUE(alone.ok && pair.ok) << kx_GetObjectError(s);
        V3 p, e[3];
        frame(all[i], p, e);
        for (size_t j = 0; j < vs.size(); ++j) {
            const V3 c = sh.p[j] - p0;
            const V3 want = p + dtest::dot(c, f0[0]) * e[0] + 2 * dtest::dot(c, f0[1]) * e[1] +
                            dtest::dot(c, f0[2]) * e[2];
            dtest::expectNear(listed.at(i, j), want, 1e-3);
            dtest::expectNear(alone.at(0, j), listed.at(i, j), 1e-9);
            dtest::expectNear(pair.at(1, j), listed.at(i, j), 1e-9);
        }
    }
    // The same list indexed from 1: the stations follow the list's bounds.
    kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
    kx_Redim(U.get(), 1, 1, int(all.size()));
    for (size_t i = 0; i < all.size(); ++i)
        kx::A1(U.get(), int(i) + 1) = all[i];
    sdtest::fillParams(V.get(), vs);
    kx_Redim(R.get(), 3, 1, int(all.size()), 0, int(vs.size()) - 1, 1, 3);
    ASSERT_TRUE(kx_EvalSweepSurf(s, U.get(), V.get(), R.get())) << kx_GetObjectError(s);
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j) {
            const int a = int(i) + 1, b = int(j);
            dtest::expectNear({kx::A3(R.get(), a, b, 1), kx::A3(R.get(), a, b, 2), kx::A3(R.get(), a, b, 3)},
                              listed.at(i, j), 1e-9);
        }
}

} // namespace
