// Surfaces of revolution: a segment turned about an axis is a cylinder or
// cone with the right radius at every v, closes on itself at a full turn
// and is the turned curve at equal angles. Swept surfaces: a straight path
// translates the shape, the bead's parameter reproduces it, a graph scales
// one frame axis, a kinked path is refused.
#include <gtest/gtest.h>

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

} // namespace
