// Beads on lines, arcs and B-spline curves against closed-form parameters
// and points; points that need a curve (tangent, centre, rotation about a
// line, projection onto a line, control points).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kxkernel/kxkernel.h"
#include "kxkernel/points.h"
#include "support/kernel_fixture.h"
#include "support/point_ref.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;

class BeadsTest : public kxtest::PointFixture {
protected:
    void SetUp() override {
        PointFixture::SetUp();
        // A line of length 10 along x, and a quarter circle of radius 2
        // about the origin from (2, 0, 0) to (0, 2, 0).
        line = build(model, "L", "Line", {kx_DEFAULTOBJECT, pt("L0", 0, 0, 0), pt("L1", 10, 0, 0)}, {8, 1});
        arc = build(model, "A", "Arc",
                    {kx_DEFAULTOBJECT, pt("A0", 2, 0, 0), pt("Ac", 0, 0, 0), pt("A1", 0, 5, 0)}, {8, 1, 2});
        ASSERT_NE(line, nullptr);
        ASSERT_NE(arc, nullptr);
    }
    kx_OBJ pt(const char *name, double x, double y, double z) { return kxtest::point(model, name, x, y, z); }
    static double beadT(kx_OBJ b, kx_OBJ *host = nullptr) {
        kx_OBJ h = nullptr;
        double t = NAN;
        EXPECT_EQ(kx_EvalBead(b, &h, &t), 1) << kx_GetObjectError(b);
        if (host) *host = h;
        return t;
    }
    kx_OBJ line = nullptr, arc = nullptr;
};

TEST_F(BeadsTest, AbsoluteAndRelativeBeads) {
    kx_OBJ a = build(model, "B", "AbsBead", {line, 0.3});
    kx_OBJ host = nullptr;
    EXPECT_EQ(beadT(a, &host), 0.3);
    EXPECT_EQ(host, line);
    expectAt(a, 3, 0, 0, 1e-13);
    kx_OBJ half = build(model, "H", "AbsBead", {line, 0.5});
    kx_OBJ r = build(model, "R", "RelBead", {half, 0.25});
    EXPECT_EQ(beadT(r, &host), 0.75);
    EXPECT_EQ(host, line);
    // Offsets beyond the end are not clamped.
    expectAt(build(model, "R2", "RelBead", {half, 0.75}), 12.5, 0, 0, 1e-12);
    // On the arc the parameter is proportional to the angle.
    expectAt(build(model, "Ba", "AbsBead", {arc, 2.0 / 3}), 2 * std::cos(M_PI / 3), 2 * std::sin(M_PI / 3), 0,
             1e-13);
    // The system beads stand for the ends of any curve.
    double t = -1;
    EXPECT_EQ(kx_EvalBead(kx_BEAD1OBJECT, &host, &t), 1);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(host, nullptr);
}

TEST_F(BeadsTest, ArcLengthBeadsOnLinesAndArcs) {
    EXPECT_EQ(beadT(build(model, "S1", "ArcLenBead", {line, 2.5})), 0.25);
    EXPECT_EQ(beadT(build(model, "S0", "ArcLenBead", {line, 0.0})), 0.0);
    kx_OBJ half = build(model, "H", "AbsBead", {line, 0.5});
    EXPECT_NEAR(beadT(build(model, "S2", "ArcLenBead", {half, -7.5})), -0.25, 1e-15);
    // Quarter circle of length pi: pi/2 along it is the 45 degree point.
    kx_OBJ q = build(model, "Q", "ArcLenBead", {arc, M_PI / 2});
    EXPECT_NEAR(beadT(q), 0.5, 1e-14);
    expectAt(q, std::sqrt(2.0), std::sqrt(2.0), 0, 1e-13);
    kx_OBJ a0 = build(model, "A0b", "AbsBead", {arc, 0.25});
    EXPECT_NEAR(beadT(build(model, "Q2", "ArcLenBead", {a0, M_PI / 4})), 0.5, 1e-14);
}

// Helices and their mirrored, turned and scaled copies run at constant
// speed by their construction, so their total length (a closed form)
// places the bead exactly: a fraction of the length is the same fraction
// of the parameter, in place of a search along the table.
TEST_F(BeadsTest, ArcLengthBeadsOnHelicesAndTheirCopies) {
    const double d2r = M_PI / 180, r = 2, rise = 0.15, turn = 270, height = 4;
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ axis = build(model, "AX", "Line", {d, pt("X0", 0, 0, 0), pt("X1", 0, 0, height)}, {8, 1});
    kx_OBJ h = build(model, "H", "Helix", {d, pt("HP", r, 0, 0), axis, rise, turn}, {8, 1});
    const double helix = std::sqrt(rise * rise + 1) * r * turn * d2r;
    const double helix2 = std::hypot(r * turn * d2r, height);
    kx_OBJ spin = build(model, "AY", "Line", {d, pt("Y0", 1, 0, 0), pt("Y1", 1, 1, 0)}, {8, 1});
    const struct {
        const char *name;
        kx_OBJ host;
        double length;
    } cases[] = {
        {"helix", h, helix},
        {"helix turned the other way", build(model, "HN", "Helix", {d, pt("HQ", r, 0, 0), axis, rise, -turn}, {8, 1}),
         helix},
        {"helix2", build(model, "H2", "Helix2", {d, pt("HR", r, 0, 0), axis, d, turn}, {8, 1}), helix2},
        {"mirrored", build(model, "HM", "MirrCurve", {d, h, build(model, "XP", "XPlane", {1.0})}, {8, 1}), helix},
        {"rotated", build(model, "HT", "RotatCurve", {d, h, spin, 40.0}, {8, 1}), helix},
        {"scaled", build(model, "HS", "CopyCurve", {d, h, d, d, 2.5, 2.5, 2.5}, {16, 2}), 2.5 * helix},
        {"reflected through a point", build(model, "HC", "CopyCurve", {d, h, d, d, -1.5, -1.5, -1.5}, {16, 2}),
         1.5 * helix},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.host, nullptr);
        const std::string n = std::to_string(k++);
        kx_OBJ b = build(model, ("B" + n).c_str(), "ArcLenBead", {c.host, 0.3 * c.length});
        EXPECT_NEAR(beadT(b), 0.3, 1e-12);
        // From a bead half-way, backwards.
        kx_OBJ mid = build(model, ("M" + n).c_str(), "AbsBead", {c.host, 0.5});
        EXPECT_NEAR(beadT(build(model, ("R" + n).c_str(), "ArcLenBead", {mid, -0.2 * c.length})), 0.3, 1e-12);
        // The closed form is the length of the curve as it evaluates (from
        // its table, so to a few parts in 10^4): the sum of its chords.
        double sum = 0, prev[3], p[3];
        ASSERT_EQ(kx_CurvePt(c.host, 0.0, prev), 1);
        for (int i = 1; i <= 2000; ++i) {
            ASSERT_EQ(kx_CurvePt(c.host, i / 2000.0, p), 1);
            sum += std::hypot(p[0] - prev[0], p[1] - prev[1], p[2] - prev[2]);
            std::copy(p, p + 3, prev);
        }
        EXPECT_NEAR(sum / c.length, 1.0, 5e-4);
    }
    // A helix drawn in to radius 0 has no length to measure along.
    kx_OBJ start = pt("H0P", r, 0, 1);
    kx_OBJ none = build(model, "H0", "Helix", {d, start, axis, rise, turn}, {8, 1});
    ASSERT_NE(none, nullptr);
    kx_OBJ b = build(model, "Z0", "ArcLenBead", {none, 1.0});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(kx_SetObjectReal(start, 0, 0.0), 0);
    kx_InvalidateAllObjects(model);
    kx_OBJ host = nullptr;
    double t = 0;
    EXPECT_EQ(kx_EvalBead(b, &host, &t), 0);
    EXPECT_EQ(kx_GetObjectError(b), KX_ERR_ARCLEN_ZERO_VELOCITY);
}

TEST_F(BeadsTest, ArcLengthBeadOnAnUnevenlyParametrisedCurve) {
    // A quadratic on three collinear points: x(t) = 2t + 8t^2, so the arc
    // length from the start is x itself.
    kx_OBJ c =
        build(model, "C", "BCurve",
              {kx_DEFAULTOBJECT, pt("c0", 0, 0, 0), pt("c1", 1, 0, 0), pt("c2", 10, 0, 0)}, {8, 1, 2}, {3});
    ASSERT_NE(c, nullptr);
    for (const double L : {5.0, 0.5, 9.0}) {
        std::string name = "S" + std::to_string(int(L * 10));
        kx_OBJ b = build(model, name.c_str(), "ArcLenBead", {c, L});
        const double want = (-2 + std::sqrt(4 + 32 * L)) / 16;
        EXPECT_NEAR(beadT(b), want, 1e-7) << L;
        expectAt(b, L, 0, 0, 1e-6);
    }
    // Measured backwards from a bead at x = 9, where the speed differs from
    // one end of the stretch to the other.
    kx_OBJ from = kx_GetObjectFromName(model, "S90");
    ASSERT_NE(from, nullptr);
    kx_OBJ back = build(model, "B4", "ArcLenBead", {from, -4.0});
    expectAt(back, 5, 0, 0, 1e-6);
}

// A bead far out along a curve whose length no construction gives (the
// quadratic x = 2t + 8t^2 on a line, continued by its polynomial beyond
// t = 1, so the length from 0 is x itself): the stretch from 0 to the bead
// is tabulated at a bounded number of rows whatever its parameter, and the
// ArcLenBead on it is placed, or refused where the curve overflows.
TEST_F(BeadsTest, ArcLengthFarAlongACurveIsBoundedWork) {
    kx_OBJ c =
        build(model, "C", "BCurve",
              {kx_DEFAULTOBJECT, pt("c0", 0, 0, 0), pt("c1", 1, 0, 0), pt("c2", 10, 0, 0)}, {8, 1, 2}, {3});
    ASSERT_NE(c, nullptr);
    for (const double far : {1e5, 1e9, 1e15, 1e300}) {
        kx::ScopedArray params(kx_ARRAY_REAL), table(kx_ARRAY_REAL);
        ASSERT_EQ(kx_GetCurveSnakeHermiteTable(c, 0.0, far, 0, 1, &params, &table), 1) << far;
        EXPECT_LT(params.get()->upper[0], 8 + 2 * 1024 + 8) << far;
    }
    double L = 0;
    ASSERT_EQ(kx_CurveArcDistance(c, 0.0, 1e5, &L), 1);
    EXPECT_NEAR(L / (2e5 + 8e10), 1.0, 1e-12);
    // The bead answers a place or one of its errors; where the curve runs
    // off to no number, an error.
    int i = 0;
    for (const double far : {1e5, 1e9, 1e308}) {
        const std::string n = std::to_string(i++);
        kx_OBJ at = build(model, ("F" + n).c_str(), "AbsBead", {c, far});
        kx_OBJ b = build(model, ("G" + n).c_str(), "ArcLenBead", {at, 1.0});
        ASSERT_NE(b, nullptr);
        kx_OBJ host = nullptr;
        double t = 0;
        if (kx_EvalBead(b, &host, &t)) {
            EXPECT_LT(far, 1e308);
            EXPECT_TRUE(std::isfinite(t));
        } else {
            EXPECT_NE(kx_GetObjectError(b), 0) << far;
        }
    }
}

// A relabelled arc has no exact length per unit of t: the bead is found by
// measuring, and lands at the angle L / R from the start (its table bounds
// the accuracy). The exact shortcut t = L / S would land far off.
TEST_F(BeadsTest, ArcLengthBeadOnARelabelledArc) {
    kx_OBJ r = build(model, "RL", "ExpRelabel", {1.5}, {1});
    kx_OBJ arc = build(model, "ARC", "Arc", {r, pt("a", 0, 0, 0), pt("b", 1, 1, 0), pt("c", 2, 0, 0)}, {8, 1, 1});
    for (double L : {0.4, 1.0, 2.5}) {
        const std::string name = "B" + std::to_string(int(L * 10));
        expectAt(build(model, name.c_str(), "ArcLenBead", {arc, L}), 1 - std::cos(L), std::sin(L), 0, 1e-4);
    }
}

TEST_F(BeadsTest, IntersectionBeads) {
    // A straight line is cut exactly; other curves to a millionth of their
    // size. Where the line meets the plane x = 4 (level through the point).
    kx_OBJ x0 = build(model, "X0", "XPlane", {0.0});
    kx_OBJ diag =
        build(model, "D", "Line", {kx_DEFAULTOBJECT, pt("d0", 0, 0, 0), pt("d1", 10, 10, 0)}, {8, 1});
    kx_OBJ b = build(model, "I1", "IntBead", {diag, x0, pt("P4", 4, -3, 7)});
    EXPECT_NEAR(beadT(b), 0.4, 1e-15);
    expectAt(b, 4, 4, 0, 1e-14);
    // The arc cut by x = 1 lies at 60 degrees.
    kx_OBJ c = build(model, "I2", "IntBead", {arc, x0, pt("P1", 1, 0, 0)});
    EXPECT_NEAR(beadT(c), 2.0 / 3, 1e-7);
    expectAt(c, 1, std::sqrt(3.0), 0, 1e-6);
    // A sphere about a point: from t = 0.5 on the line the slope vanishes
    // (singular); from a bead at 0.8 the crossing at x = 9 is found.
    kx_OBJ centre = pt("Ce", 5, 3, 0), through = pt("Th", 5, 8, 0);
    EXPECT_EQ(evalError(build(model, "I3", "IntBead", {line, centre, through})), 169);
    kx_OBJ start = build(model, "St", "AbsBead", {line, 0.8});
    EXPECT_NEAR(beadT(build(model, "I4", "IntBead", {start, centre, through})), 0.9, 1e-7);
    // XYZBead: x = 3 on the line, and in a frame turned about z.
    EXPECT_NEAR(beadT(build(model, "X3", "XYZBead", {line, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 3.0}, {1})),
                0.3, 1e-7);
    kx_OBJ f = build(model, "F", "EulerFrame", {pt("O", 2, 0, 0), kx_DEFAULTOBJECT, 90.0, 0.0, 0.0});
    // The frame's y axis is -X: y-coordinate 5 from the origin (2, 0, 0) is x = -3.
    EXPECT_NEAR(beadT(build(model, "X4", "XYZBead", {diag, f, kx_DEFAULTOBJECT, 5.0}, {2})), -0.3, 1e-15);
    // Measured from a point other than the frame's origin: x = 1 + 2 on the
    // line; in the turned frame, y = 5 from (4, 7, 0) is x = 4 - 5.
    EXPECT_NEAR(beadT(build(model, "X5", "XYZBead", {line, kx_DEFAULTOBJECT, pt("p1", 1, 9, 9), 2.0}, {1})),
                0.3, 1e-7);
    EXPECT_NEAR(beadT(build(model, "X6", "XYZBead", {diag, f, pt("p47", 4, 7, 0), 5.0}, {2})), -0.1, 1e-15);
    // An axis other than 1, 2 or 3 is refused.
    for (int axis : {0, 4})
        EXPECT_EQ(evalError(build(model, ("Xa" + std::to_string(axis)).c_str(), "XYZBead",
                                  {line, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 3.0}, {axis})),
                  KX_ERR_BAD_TYPE_INDEX);
}

TEST_F(BeadsTest, IntersectionWithACuttingSurfaceStartsFromTheSamples) {
    // The half circle through (0,0,0), (1,1,0), (2,0,0) and a surface bent
    // in z that is y = 0.6 in the circle's plane: from t = 0.5, the top of
    // the circle, the level's slope vanishes, so the crossing is sought
    // from the samples; it lies where sin(phi) = 0.6, at t = asin(0.6)/pi
    // or 1 - asin(0.6)/pi.
    kx_OBJ semi =
        build(model, "Semi", "Arc",
              {kx_DEFAULTOBJECT, pt("s0", 0, 0, 0), pt("s1", 1, 1, 0), pt("s2", 2, 0, 0)}, {8, 1, 1});
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ wall = sb.bsurf(
        {{-1, 0.5, -1}, {3, 0.5, -1}, {-1, 0.7, 0}, {3, 0.7, 0}, {-1, 0.5, 1}, {3, 0.5, 1}}, 2, 1, 2);
    ASSERT_NE(wall, nullptr);
    kx_OBJ b = build(model, "Ic", "IntBead", {semi, wall, pt("On", 0, 0.6, 0)});
    const double t = beadT(b), t1 = std::asin(0.6) / M_PI;
    EXPECT_NEAR(std::min(std::fabs(t - t1), std::fabs(t - (1 - t1))), 0.0, 1e-6) << t;
    EXPECT_NEAR(at(b)[1], 0.6, 1e-6);
}

TEST_F(BeadsTest, CurveCurveIntersections) {
    kx_OBJ cross =
        build(model, "V", "Line", {kx_DEFAULTOBJECT, pt("v0", 3, -5, 0), pt("v1", 3, 5, 0)}, {8, 1});
    kx_OBJ b = build(model, "I", "IntBead2", {line, cross, -6.0});
    kx_OBJ host = nullptr;
    EXPECT_NEAR(beadT(b, &host), 0.3, 1e-12);
    EXPECT_EQ(host, line);
    // A skew line passes at distance 1: not within the tolerance.
    kx_OBJ skew =
        build(model, "W", "Line", {kx_DEFAULTOBJECT, pt("w0", 3, -5, 1), pt("w1", 3, 5, 1)}, {8, 1});
    kx_OBJ bad = build(model, "Bd", "IntBead2", {line, skew, -6.0});
    EXPECT_EQ(evalError(bad), 259);
    EXPECT_STREQ(kx_GetObjectErrorDetails(bad), "16 0.00 -6.00");
    // ... but within 10^0.5.
    EXPECT_NEAR(beadT(build(model, "Ok", "IntBead2", {line, skew, 0.5})), 0.3, 1e-12);
    // A curve with itself from the same start: the trivial solution.
    EXPECT_EQ(evalError(build(model, "Self", "IntBead2", {arc, arc, -6.0})), 221);
    // The arc meets the line y = x at 45 degrees.
    kx_OBJ d = build(model, "D", "Line", {kx_DEFAULTOBJECT, pt("d0", -1, -1, 0), pt("d1", 3, 3, 0)}, {8, 1});
    expectAt(build(model, "I2", "IntBead2", {arc, d, -9.0}), std::sqrt(2.0), std::sqrt(2.0), 0, 1e-12);
}

TEST_F(BeadsTest, CopyProximityListAndBreakBeads) {
    kx_OBJ b = build(model, "B", "AbsBead", {line, 0.3});
    kx_OBJ other =
        build(model, "V", "Line", {kx_DEFAULTOBJECT, pt("v0", 3, -5, 0), pt("v1", 3, 5, 0)}, {8, 1});
    expectAt(build(model, "C", "CopyBead", {b, other, kx_DEFAULTOBJECT}), 3, -2, 0, 1e-13);
    // Through a linear graph g(t) = 0.2 + 0.6 t: 0.3 goes to 0.38.
    kx_OBJ g = build(model, "G", "BGraph", {0.2, 0.8}, {1}, {2});
    EXPECT_NEAR(beadT(build(model, "Cg", "CopyBead", {b, other, g})), 0.38, 1e-15);
    // The highest point of a half circle through (0,0,0), (1,0,1), (2,0,0).
    kx_OBJ semi =
        build(model, "Semi", "Arc",
              {kx_DEFAULTOBJECT, pt("s0", 0, 0, 0), pt("s1", 1, 0, 1), pt("s2", 2, 0, 0)}, {8, 1, 1});
    kx_OBJ z0 = build(model, "Z0", "ZPlane", {0.0});
    kx_OBJ top = build(model, "Top", "ProxBead", {semi, z0}, {1, 1});
    EXPECT_NEAR(beadT(top), 0.5, 2e-3);
    const kxtest::Vec3 p = at(top);
    EXPECT_NEAR(p[2], 1.0, 1e-5);
    // A rising line: clamped, the highest point is its end; unclamped the
    // search runs past it.
    kx_OBJ rising =
        build(model, "Up", "Line", {kx_DEFAULTOBJECT, pt("u0", 0, 0, 0), pt("u1", 1, 0, 1)}, {8, 1});
    EXPECT_EQ(beadT(build(model, "UpC", "ProxBead", {rising, z0}, {1, 1})), 1.0);
    kx_OBJ unclamped = build(model, "UpU", "ProxBead", {rising, z0}, {1, 0});
    kx_OBJ h = nullptr;
    double t = 0;
    if (kx_EvalBead(unclamped, &h, &t))
        EXPECT_GT(t, 1.0);
    else
        EXPECT_EQ(kx_GetObjectError(unclamped), 346);
    // The value found: the target's value at the nearest point, clamped or
    // not; the signed objective at the farthest clamped one. The point
    // (5, 0, 4) is 4 from the line's middle and sqrt(41) from either end.
    {
        ImplicitSurface target{};
        ASSERT_EQ(kx_MakeImplicitSurface(pt("Tp", 5, 0, 4), &target), 0);
        for (int clamp : {0, 1}) {
            double tn = 0, vn = 0;
            ASSERT_EQ(kx_ProxPointOnCurve(line, &target, 0, 0, clamp, &tn, &vn), 0);
            EXPECT_NEAR(tn, 0.5, 2e-3);
            EXPECT_NEAR(vn, 4.0, 1e-4) << clamp;
        }
        double tf = 0.5, vf = 0;
        ASSERT_EQ(kx_ProxPointOnCurve(line, &target, 1, 1, 1, &tf, &vf), 0);
        EXPECT_TRUE(tf == 0.0 || tf == 1.0) << tf;
        EXPECT_NEAR(vf, -std::sqrt(41.0), 1e-12);
    }
    // Nearest to a point on the line.
    EXPECT_NEAR(beadT(build(model, "Near", "ProxBead", {line, pt("T", 6.5, 4, 0)}, {0, 1})), 0.65, 2e-3);
    // List selection of beads.
    kx_OBJ list = build(model, "Ls", "ObjectList", {b, top}, {}, {2});
    EXPECT_NEAR(beadT(build(model, "LB", "LSBead", {list, 2.0})), beadT(top), 0.0);
    EXPECT_EQ(evalError(build(model, "LB0", "LSBead", {list, 0.0})), 145);
    // A line has no breaks.
    EXPECT_EQ(evalError(build(model, "Bk1", "BreakBead", {line}, {-1, 1})), 374);
    EXPECT_EQ(evalError(build(model, "Bk0", "BreakBead", {line}, {-1, 0})), 374);
    EXPECT_EQ(evalError(build(model, "Bk2", "BreakBead", {line}, {-2, 1})), 373);
    // A polygon of three legs has breaks at its two inner corners.
    kx_OBJ poly =
        build(model, "Po", "BCurve",
              {kx_DEFAULTOBJECT, pt("q0", 0, 0, 0), pt("q1", 1, 1, 0), pt("q2", 2, 0, 0), pt("q3", 3, 1, 0)},
              {8, 1, 1}, {4});
    kx_OBJ first = build(model, "Bf", "BreakBead", {poly}, {-1, 1});
    EXPECT_NEAR(beadT(first), 1.0 / 3, 1e-15);
    expectAt(first, 1, 1, 0, 1e-14);
    kx_OBJ last = build(model, "Bl", "BreakBead", {poly}, {-1, -1});
    EXPECT_NEAR(beadT(last), 2.0 / 3, 1e-15);
    expectAt(last, 2, 0, 0, 1e-14);
    EXPECT_EQ(evalError(build(model, "B3", "BreakBead", {poly}, {-1, 3})), 374);
    EXPECT_EQ(evalError(build(model, "Bm3", "BreakBead", {poly}, {-1, -3})), 374);
}

TEST_F(BeadsTest, PointsThatNeedCurves) {
    kx_OBJ b = build(model, "B", "AbsBead", {line, 0.3});
    expectAt(build(model, "Tp", "TanPoint", {b, 2.0}), 5, 0, 0, 1e-13);
    expectAt(build(model, "T0", "TanPoint", {b, 0.0}), 3, 0, 0, 1e-13);
    // The centre of an arc, whatever the bead's parameter.
    for (const double t : {0.1, 0.5, 1.3}) {
        std::string name = "Cb" + std::to_string(int(t * 10));
        kx_OBJ ab = build(model, name.c_str(), "AbsBead", {arc, t});
        expectAt(build(model, ("C" + name).c_str(), "CenterPt", {ab}), 0, 0, 0, 1e-14);
    }
    EXPECT_EQ(pointError(build(model, "CL", "CenterPt", {line})), 255);
    // A straight but unevenly parametrised curve has no centre either.
    kx_OBJ straight =
        build(model, "St", "BCurve",
              {kx_DEFAULTOBJECT, pt("t0", 0, 0, 0), pt("t1", 1, 1, 1), pt("t2", 10, 10, 10)}, {8, 1, 2}, {3});
    EXPECT_EQ(pointError(build(model, "CS", "CenterPt", {straight})), 255);
    // The parabola y = x^2 as a quadratic: the centre of curvature at its
    // vertex (t = 0.5 for a curve support) is (0, 1/2).
    kx_OBJ parabola =
        build(model, "Pa", "BCurve",
              {kx_DEFAULTOBJECT, pt("p0", -1, 1, 0), pt("p1", 0, -1, 0), pt("p2", 1, 1, 0)}, {8, 1, 2}, {3});
    expectAt(build(model, "CP", "CenterPt", {parabola}), 0, 0.5, 0, 1e-6);
    // At x = 1 (t = 1): y' = 2, y'' = 2, centre (1, 1) + (1 + 4)/2 (-2, 1).
    kx_OBJ end = build(model, "Pe", "AbsBead", {parabola, 1.0});
    expectAt(build(model, "CE", "CenterPt", {end}), -4, 3.5, 0, 1e-5);
    // A Helix of no pitch about a tilted axis through (1, 2, 3) along (1, 1, 1):
    // a circle of radius about 612 whose centre is its point dropped onto the
    // axis, (251, 252, 253), on the curve and at any bead of it.
    kx_OBJ tilted =
        build(model, "Ax", "Line", {kx_DEFAULTOBJECT, pt("a0", 1, 2, 3), pt("a1", 2, 3, 4)}, {8, 1});
    kx_OBJ ring = build(model, "Hx", "Helix", {kx_DEFAULTOBJECT, pt("h0", 751, 2, 3), tilted, 0.0, 360.0}, {12, 2});
    expectAt(build(model, "CH", "CenterPt", {ring}), 251, 252, 253, 1e-9);
    expectAt(build(model, "CHb", "CenterPt", {build(model, "Hb", "AbsBead", {ring, 0.3})}), 251, 252, 253, 1e-9);
    // Rotation about a line, projection onto and mirror in it.
    kx_OBJ zAxis =
        build(model, "Zx", "Line", {kx_DEFAULTOBJECT, pt("z0", 0, 0, 1), pt("z1", 0, 0, 4)}, {8, 1});
    kx_OBJ q = pt("Q", 1, 0, 2);
    expectAt(build(model, "Rot", "RotatPoint", {q, zAxis, 90.0}), 0, 1, 2, 1e-15);
    expectAt(build(model, "Rot2", "RotatPoint", {q, zAxis, -30.0}), std::cos(M_PI / 6), -0.5, 2, 1e-15);
    kx_OBJ flat =
        build(model, "Fl", "Line", {kx_DEFAULTOBJECT, pt("f0", 1, 1, 1), pt("f1", 1, 1, 1)}, {8, 1});
    EXPECT_EQ(pointError(build(model, "RotE", "RotatPoint", {q, flat, 90.0})), 129);
    kx_OBJ r = pt("R", 3, 4, 5);
    expectAt(build(model, "PjL", "ProjPoint", {r, line}), 3, 0, 0, 1e-15);
    expectAt(build(model, "MiL", "MirrPoint", {r, line}), 3, -4, -5, 1e-15);
    EXPECT_EQ(pointError(build(model, "PjE", "ProjPoint", {r, flat})), 128);
}

// A turn about a tilted axis that misses the origin: Rodrigues' formula
// about the axis point, right-handed about the line's direction.
TEST_F(BeadsTest, RotationAboutATiltedAxisAwayFromTheOrigin) {
    const double A[3] = {1, 2, 0}, B[3] = {2, 4, 2}, P[3] = {3, 0, 1};
    kx_OBJ axis = build(model, "Ax", "Line", {kx_DEFAULTOBJECT, pt("a", A[0], A[1], A[2]), pt("b", B[0], B[1], B[2])}, {8, 1});
    const double n = 3, k[3] = {(B[0] - A[0]) / n, (B[1] - A[1]) / n, (B[2] - A[2]) / n};
    for (double deg : {70.0, -135.0}) {
        const double th = deg * M_PI / 180, c = std::cos(th), s = std::sin(th);
        const double v[3] = {P[0] - A[0], P[1] - A[1], P[2] - A[2]};
        const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
        const double kxv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
        double w[3];
        for (int i = 0; i < 3; ++i)
            w[i] = A[i] + v[i] * c + kxv[i] * s + k[i] * kv * (1 - c);
        const std::string name = "R" + std::to_string(int(deg));
        expectAt(build(model, name.c_str(), "RotatPoint", {pt(("P" + name).c_str(), P[0], P[1], P[2]), axis, deg}), w[0],
                 w[1], w[2], 1e-13);
    }
}

TEST_F(BeadsTest, ControlPointsOfExactCurves) {
    kx_OBJ c =
        build(model, "C", "BCurve",
              {kx_DEFAULTOBJECT, pt("c0", 0, 0, 0), pt("c1", 1, 2, 0), pt("c2", 10, 0, 3)}, {8, 1, 2}, {3});
    expectAt(build(model, "K1", "CtrlPoint", {c}, {1, 0}), 0, 0, 0);
    expectAt(build(model, "Km", "CtrlPoint", {c}, {-1, 0}), 10, 0, 3);
    expectAt(build(model, "K2", "CtrlPoint", {c}, {2, 0}), 1, 2, 0);
    EXPECT_EQ(pointError(build(model, "K0", "CtrlPoint", {c}, {0, 0})), 371);
    EXPECT_EQ(pointError(build(model, "K4", "CtrlPoint", {c}, {4, 0})), 371);
    EXPECT_EQ(pointError(build(model, "Kj", "CtrlPoint", {c}, {1, 1})), 372);
}

// Forms exact only within a tolerance count for control points: a SubCurve
// of an oblique line is the 2-point line between its beads, an OffsetSurf
// of a tilted flat surface the base net moved along the normal. Indices out
// of range on them give 371 and 372, not 370.
TEST_F(BeadsTest, ControlPointsOfFormsExactWithinTheTolerance) {
    const double a[3] = {1, 2, 3}, b[3] = {7, -1, 5};
    kx_OBJ l = build(model, "LS", "Line", {kx_DEFAULTOBJECT, pt("s0", a[0], a[1], a[2]), pt("s1", b[0], b[1], b[2])},
                     {8, 1});
    kx_OBJ sub = build(model, "SC", "SubCurve",
                       {kx_DEFAULTOBJECT, build(model, "B1", "AbsBead", {l, 0.2}), build(model, "B2", "AbsBead", {l, 0.7})},
                       {16, 1});
    ASSERT_NE(sub, nullptr);
    auto at = [&](double t, int c) { return a[c] + t * (b[c] - a[c]); };
    expectAt(build(model, "S1", "CtrlPoint", {sub}, {1, 0}), at(0.2, 0), at(0.2, 1), at(0.2, 2), 1e-12);
    expectAt(build(model, "Sm", "CtrlPoint", {sub}, {-1, 0}), at(0.7, 0), at(0.7, 1), at(0.7, 2), 1e-12);
    EXPECT_EQ(pointError(build(model, "S3", "CtrlPoint", {sub}, {3, 0})), 371);
    EXPECT_EQ(pointError(build(model, "Sj", "CtrlPoint", {sub}, {1, 1})), 372);

    // A parallelogram in a tilted plane, offset by 0.5 along Su x Sv.
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ flat = sb.bsurf({{0, 0, 0}, {2, 0, 1}, {0, 3, 0.5}, {2, 3, 1.5}}, 2, 1, 1);
    kx_OBJ off = build(model, "OF", "OffsetSurf", {flat, 0.5}, {8, 1, 8, 1, 0}, {1});
    ASSERT_NE(off, nullptr);
    const double n[3] = {-3 / std::sqrt(46.0), -1 / std::sqrt(46.0), 6 / std::sqrt(46.0)};
    expectAt(build(model, "O1", "CtrlPoint", {off}, {1, 1}), 0.5 * n[0], 0.5 * n[1], 0.5 * n[2], 1e-12);
    expectAt(build(model, "Om", "CtrlPoint", {off}, {-1, -1}), 2 + 0.5 * n[0], 3 + 0.5 * n[1], 1.5 + 0.5 * n[2],
             1e-12);
    EXPECT_EQ(pointError(build(model, "O3", "CtrlPoint", {off}, {3, 1})), 371);
    EXPECT_EQ(pointError(build(model, "Oj", "CtrlPoint", {off}, {1, 3})), 372);
    // A curved surface offset has no form: 370.
    kx_OBJ bent = sb.bsurf({{0, 0, 0}, {2, 0, 1}, {0, 3, 0.5}, {2, 3, 0}}, 2, 1, 1);
    kx_OBJ boff = build(model, "OB", "OffsetSurf", {bent, 0.5}, {8, 1, 8, 1, 0}, {1});
    EXPECT_EQ(pointError(build(model, "OC", "CtrlPoint", {boff}, {1, 1})), 370);
}

// An offset of a flat rational surface (weights 1 to 1.6, a skewed net in
// a tilted plane) in metres and millimetres: its control points are the
// base's moved along the plane's normal by the offset, whatever their
// weights (moving the weighted coordinates instead moves each point by
// offset / weight).
TEST_F(BeadsTest, ControlPointsOfAnOffsetFlatRationalSurface) {
    for (double s : {1.0, 1000.0}) {
        SCOPED_TRACE(s);
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        kxtest::SurfaceBuilder sb(model);
        const double o[3] = {3.1 * s, -2.2 * s, 1.7 * s}, e1[3] = {1.3 * s, 0.4 * s, -0.9 * s},
                     e2[3] = {-0.2 * s, 1.1 * s, 0.6 * s};
        kxtest::Net net;
        std::vector<double> w;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const double a = i / 2.0 + (i == 1 ? 0.13 : 0), b = j / 2.0 - (j == 1 ? 0.11 : 0);
                net.push_back({o[0] + a * e1[0] + b * e2[0], o[1] + a * e1[1] + b * e2[1],
                               o[2] + a * e1[2] + b * e2[2]});
                w.push_back(1.0 + 0.3 * ((i + 2 * j) % 3));
            }
        kx_OBJ off =
            build(model, "OF", "OffsetSurf", {sb.nurbsurf(net, w, 3, 2, 2), 0.5 * s}, {8, 1, 8, 1, 0}, {1});
        ASSERT_NE(off, nullptr);
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]};
        const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i : {1, 2, -1})
            for (int j : {1, 2, -1}) {
                const auto &q = net[size_t(3 * (j < 0 ? 2 : j - 1) + (i < 0 ? 2 : i - 1))];
                expectAt(build(model, sb.name("CP").c_str(), "CtrlPoint", {off}, {i, j}),
                         q[0] + 0.5 * s * n[0] / nl, q[1] + 0.5 * s * n[1] / nl, q[2] + 0.5 * s * n[2] / nl,
                         1e-12 * s);
            }
    }
}

// A target line whose ends coincide up to the rounding of their coordinates,
// away from the origin in metres and in millimetres, is as much a line of
// zero length as one whose ends coincide exactly: the bead nearest to it
// fails with 128, never measuring from an axis of rounding.
TEST_F(BeadsTest, TargetLineOfRoundingOnlyHasZeroLength) {
    int n = 0;
    auto name = [&](const char *p) { return std::string(p) + std::to_string(n++); };
    // The second line lies on the x axis: its rounding is that of x alone.
    for (double s : {1.0, 1000.0})
        for (bool exact : {true, false})
            for (bool onX : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "scale " << s << (exact ? " exact" : " rounding")
                                                  << (onX ? " on x" : ""));
                const double a[3] = {37.0 * s, onX ? 0.0 : -19.0 * s, onX ? 0.0 : 2.3 * s}; // a hull 37 m long
                const double b[3] = {exact ? a[0] : std::nextafter(std::nextafter(a[0], 1e9), 1e9),
                                     exact ? a[1] : std::nextafter(a[1], -1e9), a[2]};
                kx_OBJ target = build(model, name("TL").c_str(), "Line",
                                      {kx_DEFAULTOBJECT, pt(name("ta").c_str(), a[0], a[1], a[2]),
                                       pt(name("tb").c_str(), b[0], b[1], b[2])},
                                      {4, 1});
                kx_OBJ host = build(model, name("H").c_str(), "Line",
                                    {kx_DEFAULTOBJECT, pt(name("h0").c_str(), 0, 0, 0),
                                     pt(name("h1").c_str(), 50 * s, 10 * s, -20 * s)},
                                    {8, 1});
                kx_OBJ b1 = build(model, name("PB").c_str(), "ProxBead", {host, target}, {0, 1});
                kx_OBJ h = nullptr;
                double t = NAN;
                EXPECT_EQ(kx_EvalBead(b1, &h, &t), 0);
                EXPECT_EQ(kx_GetObjectError(b1), 128);
            }
    // Ends closer than 1e-12 coincide even near the origin.
    kx_OBJ dot = build(model, "TLo", "Line", {kx_DEFAULTOBJECT, pt("o0", 0, 0, 0), pt("o1", 1e-13, 0, 0)}, {4, 1});
    kx_OBJ b2 = build(model, "PBo", "ProxBead", {line, dot}, {0, 1});
    kx_OBJ h = nullptr;
    double t = NAN;
    EXPECT_EQ(kx_EvalBead(b2, &h, &t), 0);
    EXPECT_EQ(kx_GetObjectError(b2), 128);
}

TEST_F(BeadsTest, BeadIsEvaluatedOnceAndFollowsItsCurve) {
    kx_OBJ end = build(model, "E", "AbsPoint", {10.0, 0.0, 0.0});
    kx_OBJ l = build(model, "L2", "Line", {kx_DEFAULTOBJECT, pt("s", 0, 0, 0), end}, {8, 1});
    kx_OBJ b = build(model, "B", "AbsBead", {l, 0.5});
    kx_OBJ other = build(model, "Bo", "AbsBead", {line, 0.5});
    for (int i = 0; i < 3; ++i) {
        expectAt(b, 5, 0, 0, 1e-13);
        expectAt(other, 5, 0, 0, 1e-13);
    }
    EXPECT_EQ(evaluations()[b], 1);
    kx_SetObjectReal(end, 1, 4.0);
    kx_InvalidateObjectAndDependencies(end);
    expectAt(b, 5, 2, 0, 1e-13);
    expectAt(other, 5, 0, 0, 1e-13);
    EXPECT_EQ(evaluations()[b], 2);
    EXPECT_EQ(evaluations()[l], 2);
    EXPECT_EQ(evaluations()[other], 1);
    EXPECT_EQ(evaluations()[line], 1);
}

// A bead at length 0 from the start of a cubic whose first two control
// points are the same point, one ulp of a 60 m coordinate apart, or 1e-7 of
// the unit apart (the curve stands still or nearly so at its start): the
// bead is the start, turned oblique at (60, 5, 3), in metres and in
// millimetres. The speed there (below a micrometre per unit of parameter in
// metres, above it in millimetres) decides nothing.
TEST_F(BeadsTest, ArcLengthBeadAtTheStopOfACurveAndItsTwins) {
    const double dir[3] = {0.48, -0.6, 0.64}, side[3] = {0.8, 0.6, 0};
    int n = 0;
    for (double unit : {1.0, 1000.0})
        for (int gap = 0; gap < 3; ++gap) {
            const double P0[3] = {60 * unit, 5 * unit, 3 * unit};
            const double ulp = std::nextafter(60 * unit, 1e300) - 60 * unit;
            const double delta = gap == 0 ? 0.0 : gap == 1 ? ulp : 1e-7 * unit;
            std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT};
            const double f[4][2] = {{0, 0}, {0, 0}, {1, 0.5}, {3, 0}};
            for (int k = 0; k < 4; ++k) {
                double p[3];
                for (int c = 0; c < 3; ++c)
                    p[c] = P0[c] + unit * (f[k][0] * dir[c] + f[k][1] * side[c]) + (k == 1 ? delta * dir[c] : 0);
                const std::string nm = "SP" + std::to_string(n++);
                args.emplace_back(pt(nm.c_str(), p[0], p[1], p[2]));
            }
            const std::string cn = "SC" + std::to_string(n), bn = "SB" + std::to_string(n);
            kx_OBJ c = build(model, cn.c_str(), "BCurve", args, {8, 1, 3}, {4});
            ASSERT_NE(c, nullptr);
            kx_OBJ b = build(model, bn.c_str(), "ArcLenBead", {c, 0.0});
            SCOPED_TRACE("unit " + std::to_string(unit) + " gap " + std::to_string(gap));
            EXPECT_NEAR(beadT(b), 0.0, 1e-9);
            expectAt(b, P0[0], P0[1], P0[2], 1e-9 * unit);
        }
}

} // namespace
