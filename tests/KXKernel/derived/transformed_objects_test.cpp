// Projected, mirrored and rotated curves and surfaces equal the mapped
// originals point by point; derivatives map by the matrix alone; breaks
// reappear mapped; the error codes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "derived/surface_derived_fixture.h"
#include "kxkernel/kxkernel.h"

namespace {

using dtest::V3;
using kxtest::build;

// Builds each image object from a base and a target, evaluates it at the same parameters as the
// base, and compares it with the base's own values put through a map written out by hand. Points
// go through the full map, while derivatives go through its linear part, so shifts drop out. The
// tests share the helpers here and mostly run tables of cases whose objects are created in the
// initialiser and checked for null in the loop. The last tests compare the error code of an
// image's table instead of its geometry.
class TransformedTest : public sdtest::SurfaceDerivedTest {
protected:
    // The order of the tests matters: "RotatSurf" also contains "Surf", so it has to be caught
    // before the general surface branch, which passes no angle on. Projections and mirrors ignore
    // the angle argument; only the two rotation types hand it to the object.
    kx_OBJ image(const char *type, kx_OBJ base, kx_OBJ target, double angle = 0) {
        const std::string t(type);
        if (t == "RotatCurve")
            return build(model, nm(type).c_str(), type, {kx_DEFAULTOBJECT, base, target, angle}, {16, 1});
        if (t == "RotatSurf") return surface(type, {base, target, angle});
        if (t.find("Surf") != std::string::npos) return surface(type, {base, target});
        return build(model, nm(type).c_str(), type, {kx_DEFAULTOBJECT, base, target}, {16, 1});
    }
    // The order of the three points only decides the sign of the normal, which neither a
    // projection nor a mirror depends on, since the normal enters both maps twice. The points must
    // not lie on one line.
    kx_OBJ plane(V3 a, V3 b, V3 c) {
        return build(model, nm("PL").c_str(), "Plane3",
                     {pt(a.x, a.y, a.z), pt(b.x, b.y, b.z), pt(c.x, c.y, c.z)});
    }
    // The four control points do not lie in one plane and the degree is 3, so a coordinate that is
    // swapped, dropped or given the wrong sign changes the result, and second derivatives are not
    // zero.
    kx_OBJ curvyBase() { return bcurve({{1, 0, 0}, {2, 1, 0.5}, {1, 2, 1}, {0, 3, 0}}, 3); }
};

using Map = std::function<V3(V3)>;
using VecMap = std::function<V3(V3)>;

TEST_F(TransformedTest, CurvesEqualTheMappedBase) {
    kx_OBJ base = curvyBase();
    // The parameters run past both ends of 0..1, so the image must also agree with the base where
    // the curve is extrapolated.
    const auto ts = dtest::uniform(10, -0.1, 1.1);
    const dtest::Rows b = dtest::curveAt(base, ts, 1);
    ASSERT_TRUE(b.ok);
    // Both the cosine and the sine of 45 degrees, captured by the eighth-turn maps below.
    const double s = std::sqrt(0.5);
    struct Case {
        const char *what;
        kx_OBJ o;
        Map point;
        VecMap vec;
    } cases[] = {
        {"projection on a point", image("ProjCurve", base, pt(1, 2, 3)),
         [](V3) {
             // Every point lands on the target, so the image stands still and its derivative is
             // zero.
             return V3{1, 2, 3};
         },
         [](V3) { return V3{}; }},
        {"mirror in a point", image("MirrCurve", base, pt(1, 2, 3)),
         [](V3 p) {
             // The centre c is the midpoint of p and its image, hence 2c - p: (1, 0, 0) goes to
             // (1, 4, 6). The constant 2c drops out of the derivative, leaving only the sign
             // change.
             return 2.0 * V3{1, 2, 3} - p;
         },
         [](V3 d) { return -1.0 * d; }},
        {"projection on the plane z = 1", image("ProjCurve", base, plane({0, 0, 1}, {1, 0, 1}, {0, 1, 1})),
         [](V3 p) {
             return V3{p.x, p.y, 1};
         },
         [](V3 d) {
             return V3{d.x, d.y, 0};
         }},
        {"mirror in the plane x = y", image("MirrCurve", base, plane({0, 0, 0}, {0, 0, 1}, {1, 1, 0})),
         [](V3 p) {
             // The plane holds the z axis and (1, 1, 0), so reflecting in it exchanges x and y and
             // leaves z alone.
             return V3{p.y, p.x, p.z};
         },
         [](V3 d) {
             return V3{d.y, d.x, d.z};
         }},
        {"projection on the line x = y, z = 0", image("ProjCurve", base, line({0, 0, 0}, {2, 2, 0})),
         [](V3 p) {
             // This is the dot product with (1, 1, 0), divided by that vector's squared length 2,
             // times the vector: (2, 1, 0.5) goes to (1.5, 1.5, 0). The line passes through the
             // origin, so points and derivatives share the formula.
             return 0.5 * (p.x + p.y) * V3{1, 1, 0};
         },
         [](V3 d) {
             return 0.5 * (d.x + d.y) * V3{1, 1, 0};
         }},
        {"quarter turn about z", image("RotatCurve", base, line({0, 0, 0}, {0, 0, 1}), 90.0),
         [](V3 p) {
             // The sign fixes the sense of rotation: right-handed about the direction from the
             // line's first point to its second, so (1, 2, 1) goes to (-2, 1, 1).
             return V3{-p.y, p.x, p.z};
         },
         [](V3 d) {
             return V3{-d.y, d.x, d.z};
         }},
        {"eighth turn about a shifted axis", image("RotatCurve", base, line({1, 0, 0}, {1, 0, 2}), 45.0),
         [s](V3 p) {
             // The axis stands at x = 1, y = 0, so x is shifted by 1 before the turn and back
             // after it: (2, 1, 0.5) has offsets (1, 1), which turn to (0, 1.414), giving (1,
             // 1.414, 0.5). The derivative map has no shift.
             return V3{1 + s * (p.x - 1) - s * p.y, s * (p.x - 1) + s * p.y, p.z};
         },
         [s](V3 d) {
             return V3{s * d.x - s * d.y, s * d.x + s * d.y, d.z};
         }},
        {"one degree about z", image("RotatCurve", base, line({0, 0, 0}, {0, 0, 1}), 1.0),
         [](V3 p) {
             // The object takes degrees, the library functions radians. A small but real angle has
             // to turn the curve, unlike the angles of rounding size further down, which count as
             // no turn.
             const double c = std::cos(M_PI / 180), s1 = std::sin(M_PI / 180);
             return V3{c * p.x - s1 * p.y, s1 * p.x + c * p.y, p.z};
         },
         [](V3 d) {
             const double c = std::cos(M_PI / 180), s1 = std::sin(M_PI / 180);
             return V3{c * d.x - s1 * d.y, s1 * d.x + c * d.y, d.z};
         }},
        {"no turn about a zero axis", image("RotatCurve", base, line({1, 1, 1}, {1, 1, 1}), 0.0),
         [](V3 p) { return p; }, [](V3 d) { return d; }},
        // Its twins: a turn of rounding (a Formula's 1e-15 for 0) is none
        // and needs no axis either; it was refused for the axis.
        {"a turn of rounding about a zero axis", image("RotatCurve", base, line({1, 1, 1}, {1, 1, 1}), 1e-15),
         [](V3 p) { return p; }, [](V3 d) { return d; }},
        {"a turn of rounding about a zero axis off the origin",
         image("RotatCurve", base, line({42.3, -17.6, 8.15}, {42.3, -17.6, 8.15}), -2e-14),
         [](V3 p) { return p; }, [](V3 d) { return d; }},
        {"mirror in a line is the half turn about it", image("MirrCurve", base, line({0, 0, 0}, {0, 0, 1})),
         [](V3 p) {
             return V3{-p.x, -p.y, p.z};
         },
         [](V3 d) {
             return V3{-d.x, -d.y, d.z};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.o, nullptr);
        // One evaluator serves the projected, mirrored and rotated curves alike, and is called
        // directly here.
        const dtest::Rows r = dtest::evalWith(kx_EvalProjCurve, c.o, ts, 1);
        ASSERT_TRUE(r.ok) << kx_GetObjectError(c.o);
        for (size_t i = 0; i < ts.size(); ++i) {
            dtest::expectNear(r.p[i], c.point(b.p[i]), 1e-12);
            dtest::expectNear(r.d1[i], c.vec(b.d1[i]), 1e-12);
        }
    }
    // The half turn and the mirror in the same line agree.
    kx_OBJ axis = line({0, 1, 0}, {1, 2, 3});
    // A turn by 180 degrees and a mirror in a line are both 2ww' - 1 about a point of the line, w
    // being its unit direction. The two objects are compared with each other, on an axis that
    // misses the origin.
    const dtest::Rows m = dtest::evalWith(kx_EvalProjCurve, image("MirrCurve", base, axis), ts, 0);
    const dtest::Rows h = dtest::evalWith(kx_EvalProjCurve, image("RotatCurve", base, axis, 180.0), ts, 0);
    ASSERT_TRUE(m.ok && h.ok);
    for (size_t i = 0; i < ts.size(); ++i)
        dtest::expectNear(m.p[i], h.p[i], 1e-12);
}

// Targets off the coordinate axes and away from the origin, a base that
// bends, and second derivatives: a turn about a tilted axis of length 3
// (right-handed about the direction from its t = 0 end), a mirror in an
// oblique plane, projections on it and on a tilted line, each against the
// map written out here.
TEST_F(TransformedTest, TiltedAxisAndObliquePlaneAgainstClosedForms) {
    kx_OBJ base = curvyBase();
    const auto ts = dtest::uniform(9, -0.15, 1.1);
    // Order 2 is requested so that b.d2 is there for the second-derivative comparison below.
    const dtest::Rows b = dtest::curveAt(base, ts, 2);
    ASSERT_TRUE(b.ok);
    // Axis from A along (1, 2, 2) (length 3), 70 degrees.
    const V3 A{1, -2, 0.5}, u{1.0 / 3, 2.0 / 3, 2.0 / 3};
    const double a = 70 * M_PI / 180;
    // The rotation formula for a vector about the unit direction u; it holds only because u has
    // length 1. It is the linear part alone: derivatives use it as it is, points as A + turn(p -
    // A).
    const Map turn = [=](V3 d) {
        return std::cos(a) * d + std::sin(a) * dtest::cross(u, d) + (1 - std::cos(a)) * dtest::dot(u, d) * u;
    };
    // The plane through Q with normal n = (2, -1, 2) / 3.
    const V3 Q{0.5, 1, -1}, n{2.0 / 3, -1.0 / 3, 2.0 / 3};
    // The dot product of (1, 2, 0) with n is 2/3 - 2/3 = 0, and the cross product with n is
    // perpendicular to n by construction. Q, Q + e1 and Q + e2 therefore span the plane with
    // normal n.
    const V3 e1{1, 2, 0}, e2 = dtest::cross(n, e1); // both in the plane
    kx_OBJ oblique = plane(Q, Q + e1, Q + e2);
    // The line through L along w = (2, 3, 6) / 7, drawn with length 14.
    const V3 L{-1, 0.5, 2}, w{2.0 / 7, 3.0 / 7, 6.0 / 7};
    // A frame counts as the plane of its first two axes: origin F, x along
    // (1, 1, 0), y along z, so its z axis (the plane's normal) is m.
    const V3 F{1, 2, 3}, m{std::sqrt(0.5), -std::sqrt(0.5), 0};
    // The points are F, F + (1, 1, 0) and F + (0, 0, 1). The cross product of the two axes is (1,
    // -1, 0), which scaled to length 1 is m.
    kx_OBJ frame = build(model, nm("FR").c_str(), "Frame3", {pt(1, 2, 3), pt(2, 3, 3), pt(1, 2, 4)});
    // The lines are drawn with lengths 3 and 14 rather than 1, so an image that used the undivided
    // direction would miss: a projection would come out 196 times too long along w. The mirror
    // line is drawn from its far end, as reversing w changes nothing.
    struct Case {
        const char *what;
        kx_OBJ o;
        Map point, vec;
    } cases[] = {
        {"turn about a tilted axis", image("RotatCurve", base, line(A, A + 3.0 * u), 70.0),
         [=](V3 p) { return A + turn(p - A); }, turn},
        {"mirror in an oblique plane", image("MirrCurve", base, oblique),
         [=](V3 p) { return p - 2 * dtest::dot(p - Q, n) * n; },
         [=](V3 d) { return d - 2 * dtest::dot(d, n) * n; }},
        {"projection on an oblique plane", image("ProjCurve", base, oblique),
         [=](V3 p) { return p - dtest::dot(p - Q, n) * n; }, [=](V3 d) { return d - dtest::dot(d, n) * n; }},
        {"projection on a tilted line", image("ProjCurve", base, line(L, L + 14.0 * w)),
         [=](V3 p) { return L + dtest::dot(p - L, w) * w; }, [=](V3 d) { return dtest::dot(d, w) * w; }},
        {"mirror in a tilted line", image("MirrCurve", base, line(L + 14.0 * w, L)),
         [=](V3 p) { return L + 2 * dtest::dot(p - L, w) * w - (p - L); },
         [=](V3 d) { return 2 * dtest::dot(d, w) * w - d; }},
        {"mirror in a frame", image("MirrCurve", base, frame),
         [=](V3 p) { return p - 2 * dtest::dot(p - F, m) * m; },
         [=](V3 d) { return d - 2 * dtest::dot(d, m) * m; }},
        {"projection on a frame", image("ProjCurve", base, frame),
         [=](V3 p) { return p - dtest::dot(p - F, m) * m; }, [=](V3 d) { return d - dtest::dot(d, m) * m; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.o, nullptr);
        const dtest::Rows r = dtest::evalWith(kx_EvalProjCurve, c.o, ts, 2);
        ASSERT_TRUE(r.ok) << kx_GetObjectError(c.o);
        for (size_t i = 0; i < ts.size(); ++i) {
            dtest::expectNear(r.p[i], c.point(b.p[i]), 1e-12);
            dtest::expectNear(r.d1[i], c.vec(b.d1[i]), 1e-12);
            // The linear map applies unchanged to every order of derivative; only the tolerance is
            // ten times wider here.
            dtest::expectNear(r.d2[i], c.vec(b.d2[i]), 1e-11);
        }
    }
    // The surface turned about the same axis, through the dispatcher.
    kx_OBJ host = sb->sphereOctant(2.0);
    const auto us = dtest::uniform(4, 0.1, 0.9), vs = dtest::uniform(3, 0.05, 0.95);
    const sdtest::Grid g = sdtest::dispatched(host, us, vs);
    kx_OBJ rs = image("RotatSurf", host, line(A, A + 3.0 * u), 70.0);
    // The host's grid comes from the dispatcher and the image's from its own evaluator. Both use
    // the same us and vs, so equal indices mean equal parameters.
    const sdtest::Grid h = sdtest::gridWith(kx_EvalProjMirrRotatSurf, rs, us, vs);
    ASSERT_TRUE(g.ok && h.ok);
    for (size_t i = 0; i < g.p.size(); ++i)
        dtest::expectNear(h.p[i], A + turn(g.p[i] - A), 1e-12);
}

TEST_F(TransformedTest, BreaksReappearMapped) {
    // A polygon of degree 1 breaks at its inner control points.
    kx_OBJ base = bcurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 1}}, 1);
    kx_OBJ m = image("RotatCurve", base, line({0, 0, 0}, {0, 0, 1}), 90.0);
    ASSERT_EQ(dtest::tableError(m), 0);
    // The four control points leave two inner corners, at (1, 0, 0) and (1, 1, 0), so at least two
    // breaks are expected.
    const int n = kx_NumCurveBreaks(base, -1);
    ASSERT_GE(n, 2);
    // Equality must stop the test on failure, because the loop reads break k of both curves up to
    // n. Breaks are numbered from 1.
    ASSERT_EQ(kx_NumCurveBreaks(m, -1), n);
    for (int k = 1; k <= n; ++k) {
        const s_Break *a = kx_GetCurveBreak(base, -1, k), *b = kx_GetCurveBreak(m, -1, k);
        // A rotation moves points but does not touch the parameter, so each break keeps its t and
        // its order.
        EXPECT_DOUBLE_EQ(a->t, b->t);
        EXPECT_EQ(a->order, b->order);
        EXPECT_EQ(b->dim, 3);
        // The quarter turn sends (x, y) to (-y, x). The axis passes through the origin, so one
        // formula fits the value and both sides: the corner at (1, 0, 0) reappears at (0, 1, 0).
        EXPECT_NEAR(b->value[0], -a->value[1], 1e-12);
        EXPECT_NEAR(b->value[1], a->value[0], 1e-12);
        EXPECT_NEAR(b->left[0], -a->left[1], 1e-12);
        EXPECT_NEAR(b->right[1], a->right[0], 1e-12);
    }
}

TEST_F(TransformedTest, SurfacesEqualTheMappedBase) {
    kx_OBJ base = sb->sphereOctant(2.0);
    const auto us = dtest::uniform(5), vs = dtest::uniform(4);
    const sdtest::Grid b = sdtest::dispatched(base, us, vs);
    ASSERT_TRUE(b.ok);
    struct Case {
        const char *what;
        kx_OBJ o;
        Map point;
    } cases[] = {
        {"mirror in z = 0", image("MirrSurf", base, plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0})),
         [](V3 p) {
             // Only points are compared for surfaces; this mirror, the projection and the half
             // turn below differ just in what they do to y and z.
             return V3{p.x, p.y, -p.z};
         }},
        {"projection on z = 0", image("ProjSurf", base, plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0})),
         [](V3 p) {
             return V3{p.x, p.y, 0};
         }},
        {"half turn about the x axis", image("RotatSurf", base, line({0, 0, 0}, {1, 0, 0}), 180.0),
         [](V3 p) {
             return V3{p.x, -p.y, -p.z};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const sdtest::Grid g = sdtest::gridWith(kx_EvalProjMirrRotatSurf, c.o, us, vs);
        ASSERT_TRUE(g.ok);
        for (size_t i = 0; i < g.p.size(); ++i)
            dtest::expectNear(g.p[i], c.point(b.p[i]), 1e-12);
    }
}

// A mirror replaced by another follows it: the image is rebuilt in the new
// target (a plane, then a point), not kept from the old one.
TEST_F(TransformedTest, ImageFollowsItsReplacedTarget) {
    kx_OBJ base = curvyBase();
    kx_OBJ low = build(model, "Z0", "ZPlane", {0.0});
    kx_OBJ m = image("MirrCurve", base, low);
    const auto ts = dtest::uniform(6);
    // The image is first brought up to date against the plane z = 0, so that there is an old
    // result which the replacements must displace.
    ASSERT_EQ(dtest::tableError(m), 0);
    const dtest::Rows b = dtest::curveAt(base, ts, 0);
    ASSERT_TRUE(b.ok);
    struct Step {
        kx_OBJ target;
        Map map;
    } steps[] = {
        {build(model, "Z1", "ZPlane", {1.0}),
         [](V3 p) {
             // The mirror plane is now z = 1, so z goes to 2 - z; a result still held from z = 0
             // would give -z.
             return V3{p.x, p.y, 2 - p.z};
         }},
        {pt(1, 1, 1),
         [](V3 p) {
             return V3{2 - p.x, 2 - p.y, 2 - p.z};
         }},
    };
    // Each step replaces the target put in by the step before, so the second one swaps the plane
    // Z1, not Z0, for a point. The mirror must then change from a reflection in a plane to one in
    // a point.
    kx_OBJ current = low;
    for (const Step &st : steps) {
        ASSERT_EQ(kx_ReplaceObject(current, st.target, 0), 1);
        current = st.target;
        ASSERT_EQ(dtest::tableError(m), 0) << kx_GetObjectError(m);
        const dtest::Rows r = dtest::curveAt(m, ts, 0);
        ASSERT_TRUE(r.ok);
        for (size_t i = 0; i < ts.size(); ++i)
            dtest::expectNear(r.p[i], st.map(b.p[i]), 1e-9);
    }
}

TEST_F(TransformedTest, ErrorCodes) {
    kx_OBJ base = curvyBase(), surf = sb->plane(0, 0, 1, 1, 0);
    // Both ends coincide, so the line has no direction. Projections and mirrors report this as 128
    // and turns as 129.
    kx_OBJ zero = line({1, 1, 1}, {1, 1, 1});
    // The three points lie on the x axis, so no circle passes through them. The arc serves as a
    // parent in error, once as base and once as axis, and both images report 192.
    kx_OBJ brokenArc =
        build(model, "BA", "Arc", {kx_DEFAULTOBJECT, pt(0, 0, 0), pt(1, 0, 0), pt(2, 0, 0)}, {8, 1, 2});
    s_UnitDimensions len{};
    // A length to the first power, given to the variable that is used as an angle below. That case
    // also has a zero axis yet expects 324, so the units are judged before the axis.
    kx_MakeUnitDimension(KXUD_L, 1, &len);
    kx_OBJ metres = build(model, "m", "Variable", {2.0, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(metres, len), 0);
    // Needed only as a base that a mirror refuses, with code 233; creating it must itself succeed.
    kx_OBJ trim = surface("TrimSurf", {}, {0, 0});
    ASSERT_NE(trim, nullptr);
    struct Case {
        const char *what;
        kx_OBJ o;
        int code;
    } cases[] = {
        {"target is a surface", image("MirrCurve", base, surf), 109},
        {"projection on a zero line", image("ProjCurve", base, zero), 128},
        {"mirror in a zero line", image("MirrSurf", surf, zero), 128},
        {"turn about a zero axis", image("RotatCurve", base, zero, 30.0), 129},
        {"surface turned about a zero axis", image("RotatSurf", surf, zero, 30.0), 129},
        {"base in error", image("MirrCurve", brokenArc, pt(0, 0, 0)), 192},
        {"axis in error", image("RotatCurve", base, brokenArc, 10.0), 192},
        {"angle of length units",
         build(model, "RM", "RotatCurve", {kx_DEFAULTOBJECT, base, zero, metres}, {8, 1}), 324},
        {"image of a trimmed surface", image("MirrSurf", trim, pt(0, 0, 0)), 233},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.o, nullptr);
        // The zero axis fails here because 30 degrees needs a direction; the same kind of axis is
        // accepted in the curve test when the angle is zero or mere rounding.
        EXPECT_EQ(dtest::tableError(c.o), c.code);
    }
}

// An axis or target line whose ends are apart by the rounding of their
// coordinates only (two units in the last place), away from the origin in
// metres and in millimetres, has no direction, as one whose ends coincide:
// no turn, projection or mirror about an axis of rounding.
TEST_F(TransformedTest, LinesOfRoundingOnlyAreZeroLength) {
    kx_OBJ base = curvyBase(), surf = sb->plane(0, 0, 1, 1, 0);
    // The gap in x is about 1.4e-14 near 37 but about 1.5e-11 near 37000, so the limit for a zero
    // length has to grow with the coordinates; a fixed 1e-12 would pass the first scale and fail
    // the second.
    for (double s : {1.0, 1000.0}) {
        SCOPED_TRACE(s);
        const V3 a = {37.0 * s, -19.0 * s, 2.3 * s};
        // Each nextafter call moves to the neighbouring double, so x is nested to move two steps
        // up while y moves one step down and z stays equal.
        const V3 b = {std::nextafter(std::nextafter(a.x, 1e9), 1e9), std::nextafter(a.y, -1e9), a.z};
        kx_OBJ axis = line(a, b);
        EXPECT_EQ(dtest::tableError(image("RotatCurve", base, axis, 30.0)), 129);
        EXPECT_EQ(dtest::tableError(image("RotatSurf", surf, axis, 30.0)), 129);
        EXPECT_EQ(dtest::tableError(image("ProjCurve", base, axis)), 128);
        EXPECT_EQ(dtest::tableError(image("MirrSurf", surf, axis)), 128);
    }
}

} // namespace
