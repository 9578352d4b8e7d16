// Curve cuts by implicit surfaces and the closest approach of a line and a
// curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/curves.h"
#include "support/degenerate_frames.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

class CurveServices : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        A = point(model, "A", 0, 0, 0);
        B = point(model, "B", 1, 1, 0);
        C = point(model, "C", 2, 0, 0);
        line = build(model, "L", "Line", {kx_DEFAULTOBJECT, A, B}, {4, 1});
        arc = build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, A, B, C}, {8, 1, 1}); // half circle about (1,0,0)
    }
    static ImplicitSurface plane(double nx, double ny, double nz, double ox, double oy, double oz) {
        ImplicitSurface s{{nx, ny, nz}, {ox, oy, oz}, 0, nullptr};
        return s;
    }
    kx_OBJ A = nullptr, B = nullptr, C = nullptr, line = nullptr, arc = nullptr;
};

TEST_F(CurveServices, StraightLinesAreCutInClosedForm) {
    double t = 0.5, p[3];
    kx_OBJ failed = reinterpret_cast<kx_OBJ>(1);
    // The plane x = 3 lies beyond the end: t = 3.
    ImplicitSurface s = plane(1, 0, 0, 0, 0, 0);
    EXPECT_EQ(kx_CurveXCut(line, &s, 3.0, &t, p, &failed), 0);
    EXPECT_EQ(failed, nullptr);
    EXPECT_NEAR(t, 3.0, 1e-14);
    EXPECT_NEAR(p[1], 3.0, 1e-14);
    // An axis plane record (kind 2: y) with its axis as normal.
    ImplicitSurface y{{0, 1, 0}, {0, 0.25, 0}, 2, nullptr};
    EXPECT_EQ(kx_CurveXCut(line, &y, 0.5, &t, p, &failed), 0);
    EXPECT_NEAR(t, 0.75, 1e-14);
    // Parallel to the plane: 2, t unchanged.
    ImplicitSurface z = plane(0, 0, 1, 0, 0, 1);
    t = 0.4;
    EXPECT_EQ(kx_CurveXCut(line, &z, 0.0, &t, p, &failed), 2);
    EXPECT_EQ(t, 0.4);
    // A line of no length: on the level it is found at t = 0, off it not.
    kx_OBJ dot = build(model, "DOT", "Line", {kx_DEFAULTOBJECT, B, B}, {4, 1});
    EXPECT_EQ(kx_CurveXCut(dot, &s, 1.0, &t, p, &failed), 0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(kx_CurveXCut(dot, &s, 1.5, &t, p, &failed), 2);
}

TEST_F(CurveServices, CurvedCurvesAreCutByIteration) {
    struct Case {
        ImplicitSurface s;
        double level, start;
    } cases[] = {
        {plane(1, 0, 0, 0, 0, 0), 0.5, 0.5},             // x = 0.5
        {plane(0, 1, 0, 0, 0, 0), 0.9, 0.2},             // y = 0.9, the crossing before the top
        {{{0, 0, 0}, {2, 0, 0}, -1, nullptr}, 1.0, 0.7}, // sphere of radius 1 about (2, 0, 0)
        {{{0, 0, 1}, {0, 0, 0}, -2, nullptr}, 1.5, 0.9}, // cylinder about the z axis
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.s.kind << " level " << c.level);
        double t = c.start, p[3], f = 0;
        kx_OBJ failed = nullptr;
        ASSERT_EQ(kx_CurveXCut(arc, &c.s, c.level, &t, p, &failed), 0);
        ASSERT_EQ(kx_EvalImplicitSurface(&c.s, p, &f), 0);
        EXPECT_NEAR(f, c.level, 1e-6);
        // On the circle, and the curve's own point at t.
        EXPECT_NEAR((p[0] - 1) * (p[0] - 1) + p[1] * p[1], 1.0, 1e-9);
        double q[3];
        ASSERT_EQ(kx_CurvePt(arc, t, q), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], q[k], 1e-9);
    }
    // Axis planes (kinds 1..3) read one coordinate less the origin's: the
    // circle (x - 1)^2 + y^2 = 1 crosses x = 0.5 at y = sqrt(0.75) and
    // y = 0.9 at x = 1 - sqrt(0.19) before its top.
    struct Axis {
        ImplicitSurface s;
        double level, start, x, y;
    } axes[] = {
        {{{1, 0, 0}, {0.25, 7, 7}, 1, nullptr}, 0.25, 0.5, 0.5, std::sqrt(0.75)},
        {{{0, 1, 0}, {7, 0.5, 7}, 2, nullptr}, 0.4, 0.2, 1 - std::sqrt(0.19), 0.9},
    };
    for (const Axis &a : axes) {
        SCOPED_TRACE(::testing::Message() << "axis kind " << a.s.kind);
        double t = a.start, p[3], f = 0;
        kx_OBJ failed = nullptr;
        ASSERT_EQ(kx_CurveXCut(arc, &a.s, a.level, &t, p, &failed), 0);
        EXPECT_NEAR(p[0], a.x, 1e-6);
        EXPECT_NEAR(p[1], a.y, 1e-6);
        const double q[3] = {3, -2, 5};
        ASSERT_EQ(kx_EvalImplicitSurface(&a.s, q, &f), 0);
        EXPECT_EQ(f, q[a.s.kind - 1] - a.s.origin[a.s.kind - 1]);
    }
    const ImplicitSurface zAxis{{0, 0, 1}, {7, 7, -1}, 3, nullptr};
    const double q[3] = {3, -2, 5};
    double fz = 0;
    ASSERT_EQ(kx_EvalImplicitSurface(&zAxis, q, &fz), 0);
    EXPECT_EQ(fz, 6.0);
    // A record of no known kind reads 0 everywhere.
    const ImplicitSurface odd{{0, 0, 1}, {0, 0, 0}, 9, nullptr};
    fz = -1;
    ASSERT_EQ(kx_EvalImplicitSurface(&odd, q, &fz), 0);
    EXPECT_EQ(fz, 0.0);
    // The distance from the centre is the same along the whole arc: flat.
    ImplicitSurface centre{{0, 0, 0}, {1, 0, 0}, -1, nullptr};
    double t = 0.3, p[3];
    kx_OBJ failed = nullptr;
    EXPECT_EQ(kx_CurveXCut(arc, &centre, 0.5, &t, p, &failed), 1);
    // A cutting surface that cannot be evaluated names itself.
    ImplicitSurface surf{{0, 0, 0}, {0, 0, 0}, -3, A};
    EXPECT_EQ(kx_CurveXCut(arc, &surf, 0.0, &t, p, &failed), 3);
    EXPECT_EQ(failed, A);
}

// A cut whose level does not change along the curve (the curve lies on a
// sphere about its centre, or in the cutting plane) has no slope to follow:
// 1, whether the curve is placed exactly, a few ulps off, in an oblique
// frame, in metres or in millimetres. A slope of rounding once sent the
// search on full steps (and to 2) in millimetres off the origin.
TEST_F(CurveServices, FlatCutsAreFlatInEveryPlacement) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0}, c[3] = {2, 0, 0}, centre[3] = {1, 0, 0};
    const double zero[3] = {0, 0, 0}, up[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    int n = 0;
    for (const kxtest::Placement &pl : kxtest::placements()) {
        SCOPED_TRACE(pl.name);
        double pa[3], pb[3], pc[3], pm[3], o[3], nz[3], nx[3];
        kxtest::placePoint(pl, a, pa);
        kxtest::placePoint(pl, b, pb);
        kxtest::placePoint(pl, c, pc);
        kxtest::placePoint(pl, centre, pm);
        kxtest::placePoint(pl, zero, o);
        kxtest::placeDirection(pl, up, nz);
        kxtest::placeDirection(pl, x, nx);
        const std::string tag = std::to_string(n++);
        kx_OBJ A1 = point(model, ("FA" + tag).c_str(), pa[0], pa[1], pa[2]);
        kx_OBJ B1 = point(model, ("FB" + tag).c_str(), pb[0], pb[1], pb[2]);
        kx_OBJ C1 = point(model, ("FC" + tag).c_str(), pc[0], pc[1], pc[2]);
        kx_OBJ arc1 = build(model, ("FARC" + tag).c_str(), "Arc", {kx_DEFAULTOBJECT, A1, B1, C1}, {8, 1, 1});
        ASSERT_NE(arc1, nullptr);
        struct Flat {
            const char *what;
            ImplicitSurface s;
            double level;
        } flats[] = {
            {"sphere about the centre", {{0, 0, 0}, {pm[0], pm[1], pm[2]}, -1, nullptr}, 0.5 * pl.scale},
            {"the arc's own plane", {{nz[0], nz[1], nz[2]}, {o[0], o[1], o[2]}, 0, nullptr}, 0.0},
            {"cylinder about the arc's axis", {{nz[0], nz[1], nz[2]}, {pm[0], pm[1], pm[2]}, -2, nullptr},
             2.0 * pl.scale},
        };
        for (const Flat &f : flats) {
            SCOPED_TRACE(f.what);
            for (double start : {0.3, 0.5, 0.8}) {
                double t = start, p[3];
                kx_OBJ failed = nullptr;
                EXPECT_EQ(kx_CurveXCut(arc1, &f.s, f.level, &t, p, &failed), 1) << "from " << start;
            }
        }
        // A plane across the arc is still cut where it crosses: x = 0.5
        // (in the arc's frame) at (0.5, sqrt(0.75)).
        const ImplicitSurface across{{nx[0], nx[1], nx[2]}, {o[0], o[1], o[2]}, 0, nullptr};
        double t = 0.5, p[3];
        kx_OBJ failed = nullptr;
        ASSERT_EQ(kx_CurveXCut(arc1, &across, 0.5 * pl.scale, &t, p, &failed), 0);
        const double foot[3] = {0.5, std::sqrt(0.75), 0};
        double q[3];
        kxtest::placePoint(pl, foot, q);
        EXPECT_LT(std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                            (p[2] - q[2]) * (p[2] - q[2])),
                  1e-6 * pl.scale);
    }
}

// The closest approach of a line that touches the arc at its top (along
// the tangent there) and of a line parallel to a straight curve: started on
// the touching point there is no curvature of the distance to work with (2),
// started beside it the touching point is found (0, distance 0 to 1e-10 of
// the size), and the parallel line is 2, in every placement. The second
// derivative of the squared distance is judged against the squared speed
// (an absolute 1e-12 on a squared length took the rounding of the touching
// point's distance for curvature in millimetres, but not in metres or off
// the origin).
TEST_F(CurveServices, TouchingAndParallelLinesInEveryPlacement) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0}, c[3] = {2, 0, 0}, x[3] = {1, 0, 0},
                 diag[3] = {std::sqrt(0.5), std::sqrt(0.5), 0}, q0[3] = {0, 1, 0};
    int n = 0;
    for (const kxtest::Placement &pl : kxtest::placements()) {
        SCOPED_TRACE(pl.name);
        double pa[3], pb[3], pc[3], dx[3], pq[3], dq[3];
        kxtest::placePoint(pl, a, pa);
        kxtest::placePoint(pl, b, pb);
        kxtest::placePoint(pl, c, pc);
        kxtest::placePoint(pl, q0, pq);
        kxtest::placeDirection(pl, x, dx);
        kxtest::placeDirection(pl, diag, dq);
        const std::string tag = std::to_string(n++);
        kx_OBJ A1 = point(model, ("GA" + tag).c_str(), pa[0], pa[1], pa[2]);
        kx_OBJ B1 = point(model, ("GB" + tag).c_str(), pb[0], pb[1], pb[2]);
        kx_OBJ C1 = point(model, ("GC" + tag).c_str(), pc[0], pc[1], pc[2]);
        kx_OBJ arc1 = build(model, ("GARC" + tag).c_str(), "Arc", {kx_DEFAULTOBJECT, A1, B1, C1}, {8, 1, 1});
        kx_OBJ line1 = build(model, ("GL" + tag).c_str(), "Line", {kx_DEFAULTOBJECT, A1, B1}, {4, 1});
        ASSERT_TRUE(arc1 && line1);
        const kx_Line touching{{pb[0], pb[1], pb[2]}, {dx[0], dx[1], dx[2]}};
        const kx_Line parallel{{pq[0], pq[1], pq[2]}, {dq[0], dq[1], dq[2]}};
        double t = 0.5, p[3], foot[3], dist = -1;
        EXPECT_EQ(kx_LineXCurveNewton(arc1, touching, &t, p, foot, &dist), 2);
        t = 0.45;
        ASSERT_EQ(kx_LineXCurveNewton(arc1, touching, &t, p, foot, &dist), 0);
        EXPECT_NEAR(t, 0.5, 1e-5);
        EXPECT_LT(dist, 1e-10 * pl.scale);
        for (double st : {0.5, 0.45}) {
            t = st;
            EXPECT_EQ(kx_LineXCurveNewton(line1, parallel, &t, p, foot, &dist), 2) << st;
        }
    }
}

TEST_F(CurveServices, TableStartTakesTheSmallestSignedValue) {
    ImplicitSurface s = plane(0, 1, 0, 0, 0, 0);
    double t = -1;
    // Over the half circle y runs 0 .. 1 .. 0: the first node with the
    // smallest y - level is t = 0 (ties keep the earlier node).
    ASSERT_EQ(kx_CurveXCutTableStart(arc, &s, 0.3, &t), 1);
    EXPECT_EQ(t, 0.0);
    ImplicitSurface m = plane(-1, 0, 0, 0, 0, 0); // -x: smallest at the far end
    ASSERT_EQ(kx_CurveXCutTableStart(arc, &m, 0.0, &t), 1);
    EXPECT_EQ(t, 1.0);
    // A point has no curve table: no start, t at the middle.
    t = -1;
    EXPECT_EQ(kx_CurveXCutTableStart(A, &s, 0.0, &t), 0);
    EXPECT_EQ(t, 0.5);
}

TEST_F(CurveServices, ClosestApproachOfALineAndACurve) {
    // A line along z through (1, 1.5, 0) passes 0.5 above the arc's top.
    kx_Line l{{1, 1.5, -3}, {0, 0, 1}};
    double t = 0.3, p[3], foot[3], dist = 0;
    ASSERT_EQ(kx_LineXCurveX(arc, l, 1, &t, p, foot, &dist), 0);
    EXPECT_NEAR(t, 0.5, 1e-6);
    EXPECT_NEAR(dist, 0.5, 1e-9);
    EXPECT_NEAR(foot[1], 1.5, 1e-12);
    EXPECT_NEAR(foot[2], 0.0, 1e-12);
    t = 0.45;
    ASSERT_EQ(kx_LineXCurveNewton(arc, l, &t, p, foot, &dist), 0);
    EXPECT_NEAR(p[1], 1.0, 1e-9);
    t = 0.2;
    ASSERT_EQ(kx_LineXCurve(arc, l, 1, &t, p, foot, &dist), 0);
    EXPECT_NEAR(t, 0.5, 1e-3);
    EXPECT_NEAR(dist, 0.5, 1e-5);
    double g = 0, gd = 0;
    ASSERT_NE(kx_LineXCurveGridStart(arc, 32, l, &g, &gd), 0);
    EXPECT_EQ(g, 0.5);
    EXPECT_NEAR(gd, 0.5, 1e-12);
    // A line along z through (1, 0.2, 0), inside the circle, nearest its top
    // (1, 1, 0): d2/dθ2 of the squared distance is 2 X R = 0.4 > 0 (X = 0.2
    // from the centre, R = 1), while a curvature term 1.5 times too large
    // would make it negative.
    kx_Line inner{{1, 0.2, -3}, {0, 0, 1}};
    t = 0.45;
    ASSERT_EQ(kx_LineXCurveNewton(arc, inner, &t, p, foot, &dist), 0);
    EXPECT_NEAR(t, 0.5, 1e-6);
    EXPECT_NEAR(dist, 0.8, 1e-9);
    // A line through the curve's point at t = 0.5, a node of the start grid:
    // the distance is exactly zero there and the search stays.
    kx_Line through{{0.5, 0.5, -3}, {0, 0, 1}};
    t = 0.1;
    ASSERT_EQ(kx_LineXCurve(line, through, 1, &t, p, foot, &dist), 0);
    EXPECT_EQ(t, 0.5);
    EXPECT_EQ(dist, 0.0);
    // A line parallel to a straight curve has no curvature to work with.
    kx_Line par{{0, 1, 0}, {std::sqrt(0.5), std::sqrt(0.5), 0}};
    t = 0.5;
    EXPECT_EQ(kx_LineXCurveNewton(line, par, &t, p, foot, &dist), 2);
}

// A tilted cubic (a Bezier of four points) and a tilted line 0.106 from it:
// the Newton iteration on the squared distance converges to the closest
// approach that a fine search of the exact cubic finds, from starts along
// the whole curve (a doubled curvature term with a step factor of 1.5 swings
// about the minimum and never converges).
TEST_F(CurveServices, ClosestApproachOfATiltedCubic) {
    const double P[4][3] = {{0, 0, 0}, {1, 2, 0.5}, {2, -1, 1}, {3, 1, 0.2}};
    std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT};
    for (int i = 0; i < 4; ++i)
        args.emplace_back(kxtest::point(model, ("Q" + std::to_string(i)).c_str(), P[i][0], P[i][1], P[i][2]));
    kx_OBJ cubic = build(model, "CUBIC", "BCurve", args, {64, 1, 3}, {4});
    ASSERT_NE(cubic, nullptr);
    auto at = [&](double t, double out[3]) {
        const double b[4] = {(1 - t) * (1 - t) * (1 - t), 3 * t * (1 - t) * (1 - t), 3 * t * t * (1 - t),
                             t * t * t};
        for (int q = 0; q < 3; ++q)
            out[q] = b[0] * P[0][q] + b[1] * P[1][q] + b[2] * P[2][q] + b[3] * P[3][q];
    };
    const double n = std::sqrt(0.3 * 0.3 + 0.2 * 0.2 + 1);
    kx_Line l{{0.5, 0.5, 0}, {0.3 / n, 0.2 / n, 1 / n}};
    auto distance = [&](double t) {
        double c[3], w[3];
        at(t, c);
        for (int q = 0; q < 3; ++q)
            w[q] = c[q] - l.point[q];
        const double along = w[0] * l.dir[0] + w[1] * l.dir[1] + w[2] * l.dir[2];
        return std::sqrt(std::max(0.0, w[0] * w[0] + w[1] * w[1] + w[2] * w[2] - along * along));
    };
    // The exact closest approach: the best of a fine sample, refined by
    // golden sections.
    double best = 0;
    for (int i = 1; i <= 20000; ++i)
        if (distance(i / 20000.0) < distance(best)) best = i / 20000.0;
    double lo = best - 1e-4, hi = best + 1e-4;
    for (int i = 0; i < 100; ++i) {
        const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
        (distance(m1) < distance(m2) ? hi : lo) = distance(m1) < distance(m2) ? m2 : m1;
    }
    const double tStar = 0.5 * (lo + hi);
    for (double start : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        double t = start, p[3], foot[3], dist = 0;
        ASSERT_EQ(kx_LineXCurveNewton(cubic, l, &t, p, foot, &dist), 0) << start << " ended at " << t;
        EXPECT_NEAR(t, tStar, 1e-4) << start;
        EXPECT_NEAR(dist, distance(tStar), 1e-6) << start;
    }
}

} // namespace
