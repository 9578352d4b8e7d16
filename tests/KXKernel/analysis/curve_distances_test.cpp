// Polyline and curve distances, the overlap of two arcs of one circle and
// the closest points on a sphere, a cylinder and a list of surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

// A polyline [0..n][1..3] from rows of points.
struct Poly {
    explicit Poly(const std::vector<std::array<double, 3>> &rows) {
        kx_InitializeArray(&a, kx_ARRAY_REAL);
        kx_Redim(&a, 2, 0, int(rows.size()) - 1, 1, 3);
        for (size_t i = 0; i < rows.size(); ++i)
            for (int c = 0; c < 3; ++c) kx::A2(&a, int(i), c + 1) = rows[i][c];
    }
    ~Poly() { kx_Redim(&a, 0); }
    s_Array a;
};

class CurveDistances : public kxtest::KernelTest {
protected:
    // An arc of the circle of radius 2 about the origin from angle a0 to a1.
    kx_OBJ circleArc(const char *n, double a0, double a1) {
        const std::string s(n);
        auto at = [&](const char *suffix, double a) {
            return point(model, (s + suffix).c_str(), 2 * std::cos(a), 2 * std::sin(a), 0);
        };
        return build(model, n, "Arc", {kx_DEFAULTOBJECT, at("a", a0), at("b", 0.5 * (a0 + a1)), at("c", a1)},
                     {16, 2, 1});
    }
};

TEST_F(CurveDistances, PolylinesPairedByPositionAndByNearestPlace) {
    Poly A({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), Arev({{2, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    double mx = -1;
    EXPECT_EQ(kx_DistanceBetweenPolyLines(1, 0, 3, 0, &A.a, &A.a, &mx), 0.0);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(kx_DistanceBetweenPolyLines(1, 1, 3, 0, &A.a, &Arev.a, &mx), 0.0);
    // A of 3 points against B of 5: rows 0, 1, 2 meet B at 0, 0.5, 1;
    // B lifted by 1, 2, 3 there: rms = sqrt((0.5 + 4 + 0.5 * 9) / 2).
    Poly B({{0, 1, 0}, {0.5, 9, 0}, {1, 2, 0}, {1.5, 9, 0}, {2, 3, 0}});
    ASSERT_NEAR(kx_DistanceBetweenPolyLines(1, 0, 3, 0, &A.a, &B.a, &mx), std::sqrt(4.5), 1e-12);
    EXPECT_NEAR(mx, 3, 1e-12);
    // Nearest places: independent of reverse.
    Poly C({{-1, 1, 0}, {3, 1, 0}});
    EXPECT_NEAR(kx_DistanceBetweenPolyLines(0, 0, 3, 0, &A.a, &C.a, nullptr), 1.0, 1e-12);
    EXPECT_NEAR(kx_DistanceBetweenPolyLines(0, 1, 3, 0, &A.a, &C.a, nullptr), 1.0, 1e-12);
    // A bent polyline in space, (0,0,0) (2,0,0) (2,2,2): (3,-1,0) lies in the
    // outer wedge of the corner (distance sqrt 2 to it, though the second
    // segment's backward extension passes at sqrt 1.5); (1,1,1) is nearest
    // to the middle (2,1,1) of the second segment, at 1.
    Poly bent({{0, 0, 0}, {2, 0, 0}, {2, 2, 2}}), probes({{3, -1, 0}, {1, 1, 1}});
    EXPECT_NEAR(kx_DistanceBetweenPolyLines(0, 0, 3, 0, &probes.a, &bent.a, &mx),
                std::sqrt(0.5 * 2 + 0.5 * 1), 1e-12);
    EXPECT_NEAR(mx, std::sqrt(2.0), 1e-12);
    // A single point has no length to average over.
    Poly P({{0, 0, 0}});
    EXPECT_LT(kx_DistanceBetweenPolyLines(1, 0, 3, 0, &P.a, &A.a, &mx), 0.0);
    EXPECT_EQ(mx, 0.0);
}

TEST_F(CurveDistances, CurvesAndSurfaceEdges) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ lower = sb.plane(0, 0, 1, 1, 0, 4), upper = sb.plane(0, 0, 1, 1, 0.5, 4);
    const kx_OBJ surfs[2] = {lower, upper};
    double rms = -1, mx = -1;
    // Edge u = 1 against the same edge lifted by 0.5, sampled and from the
    // tables, and reversed against itself.
    const int e2[2] = {2, 2}, e2r[2] = {2, -2};
    ASSERT_EQ(kx_DistanceBetweenCurves(1, 0, 10, surfs, e2, &rms, &mx), 1);
    EXPECT_NEAR(rms, 0.5, 1e-12);
    EXPECT_NEAR(mx, 0.5, 1e-12);
    const kx_OBJ same[2] = {lower, lower};
    ASSERT_EQ(kx_DistanceBetweenCurves(1, 1, 0, same, e2r, &rms, &mx), 1);
    EXPECT_NEAR(rms, 0.0, 1e-12);
    ASSERT_EQ(kx_DistanceBetweenCurves(1, 0, 0, same, e2r, &rms, &mx), 1);
    EXPECT_GT(rms, 0.3) << "unreversed pairing of an edge with its reversal";
    // A curve against a circle arc: every point of the chord lies within the
    // sagitta of the arc.
    kx_OBJ arc = circleArc("Q", 0, M_PI / 2);
    kx_OBJ chord = build(model, "CH", "Line", {kx_DEFAULTOBJECT, point(model, "c0", 2, 0, 0), point(model, "c1", 0, 2, 0)},
                         {8, 1});
    const kx_OBJ pair[2] = {chord, arc};
    const int none[2] = {0, 0};
    ASSERT_EQ(kx_DistanceBetweenCurves(0, 0, 20, pair, none, &rms, &mx), 1);
    EXPECT_NEAR(mx, 2 - std::sqrt(2.0), 1e-3);
}

TEST_F(CurveDistances, OverlapOfTwoArcsOfOneCircle) {
    kx_OBJ whole = circleArc("W", 0, M_PI), part = circleArc("P", M_PI / 4, 3 * M_PI / 4);
    const kx_OBJ curves[2] = {whole, part};
    double ov[4] = {-1, -1, -1, -1};
    ASSERT_EQ(kx_FindCurveOverlap(curves, 40, 1e-6, ov), 1);
    EXPECT_NEAR(ov[0], 0.25, 1e-6);
    EXPECT_NEAR(ov[1], 0.75, 1e-6);
    EXPECT_NEAR(ov[2], 0.0, 1e-6);
    EXPECT_NEAR(ov[3], 1.0, 1e-6);
    // The second arc covers only the last tenth of the first: the nearest
    // samples are the two curves' last ones.
    kx_OBJ tail = circleArc("T", 0.9 * M_PI, M_PI);
    const kx_OBJ atEnd[2] = {whole, tail};
    ASSERT_EQ(kx_FindCurveOverlap(atEnd, 4, 1e-6, ov), 1);
    EXPECT_NEAR(ov[0], 0.9, 1e-6);
    EXPECT_NEAR(ov[1], 1.0, 1e-6);
    EXPECT_NEAR(ov[2], 0.0, 1e-6);
    EXPECT_NEAR(ov[3], 1.0, 1e-6);
    // Two curves that only cross.
    kx_OBJ across = build(model, "X", "Line",
                          {kx_DEFAULTOBJECT, point(model, "x0", 0, 0, 0), point(model, "x1", 0, 4, 0)}, {8, 1});
    const kx_OBJ crossing[2] = {whole, across};
    EXPECT_EQ(kx_FindCurveOverlap(crossing, 40, 1e-6, ov), 0);
}

TEST_F(CurveDistances, ClosestPointsOnASphereACylinderAndAList) {
    kxtest::SurfaceBuilder sb(model);
    // Surfaces of 32 divisions; the feet are checked to 1e-3.
    kx_OBJ sphere = sb.sphereOctant(2.0, 32), cyl = sb.cylinderQuarter(1.0, 3.0, 32);
    // Off the sphere along a radius: the foot on the radius, at distance 1.
    const double q[3] = {1.5, 2.0, 1.0};
    const double r = std::sqrt(1.5 * 1.5 + 4 + 1);
    double uv[2], foot[3], d2 = -1;
    ASSERT_EQ(kx_ClosestPtOnSurf(sphere, nullptr, q, 1e-6, uv, foot, &d2), 0);
    EXPECT_NEAR(std::sqrt(d2), r - 2, 1e-3);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(foot[c], q[c] * 2 / r, 1e-3);
    // The cylinder: the foot at radius 1 at q's height; beyond the top edge
    // the parameter clamps at that edge.
    const double qc[3] = {2.0, 1.0, 1.2};
    ASSERT_EQ(kx_ClosestPtOnSurf(cyl, nullptr, qc, 1e-6, uv, foot, &d2), 0);
    EXPECT_NEAR(std::sqrt(d2), std::sqrt(5.0) - 1, 1e-3);
    EXPECT_NEAR(foot[2], 1.2, 1e-6);
    const double above[3] = {0.6, 0.8, 5.0};
    ASSERT_EQ(kx_ClosestPtOnSurf(cyl, nullptr, above, 1e-6, uv, foot, &d2), 0);
    EXPECT_NEAR(uv[1], 1.0, 1e-12);
    EXPECT_NEAR(std::sqrt(d2), 2.0, 1e-3);
    // A point on the surface: distance 0.
    const double on[3] = {0.6, 0.8, 2.0};
    ASSERT_EQ(kx_ClosestPtOnSurf(cyl, nullptr, on, 1e-6, nullptr, nullptr, &d2), 0);
    EXPECT_NEAR(d2, 0.0, 1e-6);

    // A list whose nearer box holds the farther surface: the plane x + y = 8
    // whose box contains q2, and the sphere octant whose box is 0.2 away.
    kx_OBJ tilted = sb.bsurf({{-1, 9, -5}, {9, -1, -5}, {-1, 9, 5}, {9, -1, 5}}, 2, 1, 1);
    const double q2[3] = {1.2, 1.2, 2.2};
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, tilted);
    kx_AppendToSDAH(&list, sphere);
    kx_OBJ found = nullptr;
    double dist = -1;
    ASSERT_EQ(kx_ClosestPoint(&list, q2, &found, uv, foot, &dist), 0);
    EXPECT_EQ(found, sphere);
    EXPECT_NEAR(dist, std::sqrt(1.44 + 1.44 + 4.84) - 2, 1e-3);
    kx_RedimSDAH(&list, 0);

    // On a grid of 4 divisions the interpolation between the nodes lies
    // far off the sphere; the foot is still the sphere's own point.
    kx_OBJ coarse = sb.sphereOctant(2.0, 4);
    ASSERT_EQ(kx_ClosestPtOnSurf(coarse, nullptr, q, 1e-9, uv, foot, &d2), 0);
    EXPECT_NEAR(std::sqrt(d2), r - 2, 1e-6);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(foot[c], q[c] * 2 / r, 1e-6);
}

// Points near and far from the exact quarter cylinder of radius 1 about the
// z axis, 0 <= z <= 3: the foot is (x, y)/|(x, y)| at q's height, with the
// angle clamped to the quarter and the height to [0, 3]. From far away the
// plain Gauss-Newton step overshoots many times over, yet the search must
// still leave the grid node it started from and end at q's height. Along the
// straight lines of the cylinder the grid interpolation is exact, so the
// height is checked to 1e-6 of the size; round the quarter the foot is
// checked to 1e-3 near the surface, and from far away to half a division of
// angle.
TEST_F(CurveDistances, ClosestPointOnACylinderFromNearAndFar) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ cyl = sb.cylinderQuarter(1.0, 3.0, 32);
    const double size = 3.0, halfDivision = 0.5 * (M_PI / 2) / 32;
    // None of these heights lies on a node row of the grid (a multiple of 3/32).
    const struct {
        double q[3];
        bool near;
    } cases[] = {
        {{2.0, 1.0, 1.2}, true},    {{0.3, 0.4, 0.5}, true},    {{1.1, 0.05, 2.95}, true},
        {{0.6, 0.8, 2.0}, true},    {{0.9, 0.5, 40}, true},     {{40, 30, 1.2}, false},
        {{-3, 50, 2.9}, false},     {{25, 25, 0.1}, false},     {{100, 1, 1.45}, false},
        {{30, -2, 5}, false},       {{-1e3, 1e3, -7}, false},   {{7, 300, 0.7}, false},
    };
    for (const auto &c : cases) {
        const double *q = c.q;
        SCOPED_TRACE(testing::Message() << "q = (" << q[0] << ", " << q[1] << ", " << q[2] << ")");
        const double a = std::clamp(std::atan2(q[1], q[0]), 0.0, M_PI / 2);
        const double f[3] = {std::cos(a), std::sin(a), std::clamp(q[2], 0.0, 3.0)};
        double uv[2] = {-1, -1}, foot[3], d2 = -1;
        ASSERT_EQ(kx_ClosestPtOnSurf(cyl, nullptr, q, 1e-9, uv, foot, &d2), 0);
        EXPECT_NEAR(foot[2], f[2], 1e-6 * size);
        EXPECT_NEAR(uv[1], f[2] / 3.0, 1e-6);
        EXPECT_NEAR(std::hypot(foot[0], foot[1]), 1.0, 1e-3);
        if (c.near) {
            for (int k = 0; k < 2; ++k) EXPECT_NEAR(foot[k], f[k], 1e-3);
        } else {
            EXPECT_NEAR(std::atan2(foot[1], foot[0]), a, halfDivision);
        }
        EXPECT_NEAR(d2, (q[0] - foot[0]) * (q[0] - foot[0]) + (q[1] - foot[1]) * (q[1] - foot[1]) +
                            (q[2] - foot[2]) * (q[2] - foot[2]), 1e-9 * (1 + d2));
    }
}

} // namespace

namespace {

using kxtest::build;
using kxtest::point;

class CurveDistancesCurved : public kxtest::KernelTest {
protected:
    // An arc of the circle of radius r about the origin in z = 0 from angle
    // a0 to a1, parameter uniform in angle.
    kx_OBJ arc(const char *n, double r, double a0, double a1) {
        const std::string s(n);
        auto at = [&](const char *suffix, double a) {
            return point(model, (s + suffix).c_str(), r * std::cos(a), r * std::sin(a), 0);
        };
        return build(model, n, "Arc", {kx_DEFAULTOBJECT, at("a", a0), at("b", 0.5 * (a0 + a1)), at("c", a1)},
                     {16, 2, 1});
    }
};

// Pairing by position with reverse set and polylines of different sizes:
// A's row c meets B at (nA - c)/nA. By nearest place, a point before B's
// start is measured to the backward extension of B's first segment, a point
// past its end to its last row.
TEST_F(CurveDistancesCurved, ReversedPairingAndTheEndsOfTheNearestPlace) {
    Poly A({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // B at parameters 1, 0.5, 0 lies 1, 2, 3 above A's rows 0, 1, 2.
    Poly B({{2, 3, 0}, {1.5, 9, 0}, {1, 2, 0}, {0.5, 9, 0}, {0, 1, 0}});
    double mx = -1;
    EXPECT_NEAR(kx_DistanceBetweenPolyLines(1, 1, 3, 0, &A.a, &B.a, &mx), std::sqrt(4.5), 1e-12);
    EXPECT_NEAR(mx, 3, 1e-12);
    Poly C({{0, 0, 0}, {2, 0, 0}}), probes({{-1, 1, 0}, {3, 1, 0}});
    EXPECT_NEAR(kx_DistanceBetweenPolyLines(0, 0, 3, 0, &probes.a, &C.a, &mx), std::sqrt(0.5 * 1 + 0.5 * 2), 1e-12);
    EXPECT_NEAR(mx, std::sqrt(2.0), 1e-12);
}

// The four edges of the quarter cylinder of radius 1 and height 3 are told
// apart: edge 1 (v = 0) is the arc at z = 0 and edge 3 (v = 1) the arc at
// z = 3; edge 4 (u = 0) the straight line at (1, 0) and edge 2 (u = 1) the one
// at (0, 1). Sampled and from the table alike.
TEST_F(CurveDistancesCurved, EdgesOfACylinderByCode) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ cyl = sb.cylinderQuarter(1.0, 3.0, 8);
    const kx_OBJ both[2] = {cyl, cyl};
    struct Case {
        int e0, e1, reverse;
        double rms;
    } cases[] = {{1, 3, 0, 3.0}, {3, 1, 0, 3.0}, {2, 4, 0, std::sqrt(2.0)}, {4, 2, 0, std::sqrt(2.0)}};
    for (int subdivs : {0, 10})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "edges " << c.e0 << ", " << c.e1 << " subdivs " << subdivs);
            const int edges[2] = {c.e0, c.e1};
            double rms = -1, mx = -1;
            ASSERT_EQ(kx_DistanceBetweenCurves(1, c.reverse, subdivs, both, edges, &rms, &mx), 1);
            EXPECT_NEAR(rms, c.rms, 1e-12);
            EXPECT_NEAR(mx, c.rms, 1e-12);
        }
    // Each edge against the curve it lies on, by nearest place: edge 1 the
    // arc at z = 0, edge 3 the arc at z = 3 (within the sagitta of the arc's
    // polyline), edges 4 and 2 the lines at (1, 0) and (0, 1) (exactly).
    auto segment = [&](const char *n, double x0, double y0, double z0, double x1, double y1, double z1) {
        const std::string s(n);
        return build(model, n, "Line",
                     {kx_DEFAULTOBJECT, point(model, (s + "a").c_str(), x0, y0, z0),
                      point(model, (s + "b").c_str(), x1, y1, z1)},
                     {8, 1});
    };
    const double sag = 1 - std::cos(M_PI / 128);
    kx_OBJ arc0 = arc("A0", 1.0, 0, M_PI / 2);
    kx_OBJ arc3 = build(model, "A3", "Arc",
                        {kx_DEFAULTOBJECT, point(model, "A3a", 1, 0, 3),
                         point(model, "A3b", std::sqrt(0.5), std::sqrt(0.5), 3), point(model, "A3c", 0, 1, 3)},
                        {16, 2, 1});
    const struct {
        int edge;
        kx_OBJ on;
    } lying[] = {{1, arc0}, {3, arc3}, {4, segment("E4", 1, 0, 0, 1, 0, 3)}, {2, segment("E2", 0, 1, 0, 0, 1, 3)}};
    for (int subdivs : {0, 64})
        for (const auto &c : lying)
            for (int sign : {1, -1}) {
                SCOPED_TRACE(testing::Message() << "edge " << sign * c.edge << " subdivs " << subdivs);
                if (subdivs > 0 && sign < 0) continue;
                const kx_OBJ pair[2] = {cyl, c.on};
                const int edges[2] = {sign * c.edge, 0};
                double rms = -1, mx = -1;
                ASSERT_EQ(kx_DistanceBetweenCurves(0, 0, subdivs, pair, edges, &rms, &mx), 1);
                EXPECT_LE(mx, sag + 1e-12);
            }

    // The table's arc at z = 0 against itself reversed: paired end to end it
    // is the same polyline; unreversed its ends meet the opposite ends.
    const int rev[2] = {1, -1};
    double rms = -1, mx = -1;
    ASSERT_EQ(kx_DistanceBetweenCurves(1, 1, 0, both, rev, &rms, &mx), 1);
    EXPECT_NEAR(rms, 0.0, 1e-12);
    ASSERT_EQ(kx_DistanceBetweenCurves(1, 0, 0, both, rev, &rms, &mx), 1);
    EXPECT_NEAR(mx, std::sqrt(2.0), 1e-12);

    // Edge 1 lies on the circle arc of radius 1 in z = 0: each of its points
    // is within the sagitta 1 - cos(pi/128) of the arc's polyline of 64
    // chords; edge 4 is not.
    kx_OBJ circle = arc("C", 1.0, 0, M_PI / 2);
    const kx_OBJ pair[2] = {cyl, circle};
    const int e1[2] = {1, 0}, e4[2] = {4, 0};
    ASSERT_EQ(kx_DistanceBetweenCurves(0, 0, 64, pair, e1, &rms, &mx), 1);
    EXPECT_LE(mx, 1 - std::cos(M_PI / 128) + 1e-12);
    ASSERT_EQ(kx_DistanceBetweenCurves(0, 0, 64, pair, e4, &rms, &mx), 1);
    EXPECT_GT(mx, 2.9);
}

// A curve against a single point: each of the curve's points is paired with
// that point, by position as by nearest place. The quarter circle of radius 2
// about the origin is 2 from its centre everywhere; from the point
// (-2, 0, 0) it is 4 at its start, and the trapezoidal mean of
// |p - (-2, 0, 0)|^2 = 8 + 8 cos(a) over its points tends to 8 + 16/pi.
TEST_F(CurveDistancesCurved, CurveAgainstASinglePoint) {
    kx_OBJ q = arc("Q", 2.0, 0, M_PI / 2);
    kx_OBJ centre = point(model, "O"), side = point(model, "S", -2, 0, 0);
    const int none[2] = {0, 0};
    for (int mode : {1, 0})
        for (int subdivs : {0, 16}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " subdivs " << subdivs);
            double rms = -1, mx = -1;
            const kx_OBJ toCentre[2] = {q, centre};
            ASSERT_EQ(kx_DistanceBetweenCurves(mode, 0, subdivs, toCentre, none, &rms, &mx), 1);
            EXPECT_NEAR(rms, 2.0, 1e-9);
            EXPECT_NEAR(mx, 2.0, 1e-9);
            const kx_OBJ toSide[2] = {q, side};
            ASSERT_EQ(kx_DistanceBetweenCurves(mode, 1, subdivs, toSide, none, &rms, &mx), 1);
            EXPECT_NEAR(rms, std::sqrt(8 + 16 / M_PI), 2e-3);
            EXPECT_NEAR(mx, 4.0, 1e-9);
        }
}

// The first curve lying wholly on the second: both walks reach the first
// curve's ends, and the second curve's parameters there are where the first
// curve's ends stand on it. Two concentric arcs 1e-3 apart overlap within
// 1e-2 and not within 1e-6.
TEST_F(CurveDistancesCurved, OverlapOfAPartOnTheWholeAndOfNearbyArcs) {
    kx_OBJ whole = arc("W", 2, 0, M_PI), part = arc("P", 2, M_PI / 4, 3 * M_PI / 4);
    const kx_OBJ curves[2] = {part, whole};
    double ov[4] = {-1, -1, -1, -1};
    ASSERT_EQ(kx_FindCurveOverlap(curves, 40, 1e-6, ov), 1);
    EXPECT_NEAR(ov[0], 0.0, 1e-12);
    EXPECT_NEAR(ov[1], 1.0, 1e-12);
    EXPECT_NEAR(ov[2], 0.25, 1e-6);
    EXPECT_NEAR(ov[3], 0.75, 1e-6);

    kx_OBJ outer = arc("O", 2.001, M_PI / 4, 3 * M_PI / 4);
    const kx_OBJ near[2] = {whole, outer};
    EXPECT_EQ(kx_FindCurveOverlap(near, 40, 1e-6, ov), 0);
    ASSERT_EQ(kx_FindCurveOverlap(near, 40, 1e-2, ov), 1);
    EXPECT_NEAR(ov[0], 0.25, 1e-6);
    EXPECT_NEAR(ov[1], 0.75, 1e-6);
}

// A start table of the caller's: a table [-1 .. 6][-1 .. 6] spans nu = nv = 5
// (upper plus lower bound), and only its nodes 0 .. 5 are searched. Its
// nodes are the sphere's points at (i/5, j/5); its outer rows hold a decoy
// point that must not be taken.
TEST_F(CurveDistancesCurved, ClosestPointFromTheCallersTable) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ sphere = sb.sphereOctant(2.0, 32);
    const double decoy[3] = {1.5, 2.0, 1.0};
    kx::ScopedArray T(kx_ARRAY_REAL);
    ASSERT_EQ(kx_Redim(&T, 3, -1, 6, -1, 6, 1, 3), 0);
    for (int i = -1; i <= 6; ++i)
        for (int j = -1; j <= 6; ++j) {
            double p[3] = {decoy[0], decoy[1], decoy[2]};
            if (i >= 0 && i <= 5 && j >= 0 && j <= 5) {
                const double w[2] = {i / 5.0, j / 5.0};
                ASSERT_EQ(kx_SurfacePt(sphere, w, p), 1);
            }
            for (int c = 0; c < 3; ++c) kx::A3(&T, i, j, c + 1) = p[c];
        }
    // From the decoy: the foot on its radius at distance |q| - 2.
    const double r = std::sqrt(1.5 * 1.5 + 4 + 1);
    double uv[2] = {-1, -1}, foot[3], d2 = -1;
    ASSERT_EQ(kx_ClosestPtOnSurf(sphere, T.get(), decoy, 1e-9, uv, foot, &d2), 0);
    EXPECT_NEAR(std::sqrt(d2), r - 2, 1e-3);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(foot[c], decoy[c] * 2 / r, 1e-3);
    // A point at the node (2, 3): found at (0.4, 0.6).
    const double w23[2] = {0.4, 0.6};
    double q[3];
    ASSERT_EQ(kx_SurfacePt(sphere, w23, q), 1);
    ASSERT_EQ(kx_ClosestPtOnSurf(sphere, T.get(), q, 1e-9, uv, foot, &d2), 0);
    EXPECT_NEAR(uv[0], 0.4, 1e-9);
    EXPECT_NEAR(uv[1], 0.6, 1e-9);
    EXPECT_NEAR(d2, 0.0, 1e-18);
}

// From the hollow side of the quarter cylinder of radius 1 about the z
// axis, behind its axis, the squared distance to the point at angle a is
// 42 + 10 cos a + 8 sin a for q = (-5, -4, 1): largest inside the quarter
// (a stationary point the search must not settle on), smallest at the end
// a = pi/2. Swapping x and y moves the foot to the other end.
TEST_F(CurveDistancesCurved, ClosestPointFromTheHollowSide) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ cyl = sb.cylinderQuarter(1.0, 3.0, 32);
    const struct {
        double q[3], foot[3];
    } cases[] = {{{-5, -4, 1}, {0, 1, 1}}, {{-4, -5, 1.7}, {1, 0, 1.7}}, {{-0.5, -0.4, 2.2}, {0, 1, 2.2}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "q = (" << c.q[0] << ", " << c.q[1] << ", " << c.q[2] << ")");
        double uv[2], foot[3], d2 = -1;
        ASSERT_EQ(kx_ClosestPtOnSurf(cyl, nullptr, c.q, 1e-9, uv, foot, &d2), 0);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(foot[k], c.foot[k], 1e-6);
        double want = 0;
        for (int k = 0; k < 3; ++k) want += (c.q[k] - c.foot[k]) * (c.q[k] - c.foot[k]);
        EXPECT_NEAR(d2, want, 1e-9);
    }
}

} // namespace

namespace {

// A stretch of the rational quarter ellipse (its parameter uneven along the
// arc) between beads at 0.3 and 0.8, overlapped with the whole: the
// record is (0.3, 0.8, 0, 1) in the ellipse's own parameter, which a rule
// working by arc-length fractions gets wrong. Given the other way round,
// the stretch runs over the whole ellipse's (0.3, 0.8).
TEST_F(CurveDistances, OverlapOfAStretchOfARationalEllipse) {
    kx_OBJ e = build(model, "EL", "NURBCurve",
                     {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, point(model, "E0", 3, 0, 0), 1.0, point(model, "E1", 3, 1.2, 0),
                      std::sqrt(0.5), point(model, "E2", 0, 1.2, 0), 1.0},
                     {16, 1, 2}, {3});
    ASSERT_NE(e, nullptr);
    kx_OBJ part = build(model, "SC", "SubCurve",
                        {kx_DEFAULTOBJECT, build(model, "B1", "AbsBead", {e, 0.3}),
                         build(model, "B2", "AbsBead", {e, 0.8})},
                        {16, 1});
    ASSERT_NE(part, nullptr);
    double ov[4] = {-1, -1, -1, -1};
    const kx_OBJ curves[2] = {e, part};
    ASSERT_EQ(kx_FindCurveOverlap(curves, 40, 1e-5, ov), 1);
    const double want[4] = {0.3, 0.8, 0, 1};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(ov[k], want[k], 1e-5) << k;
    const kx_OBJ back[2] = {part, e};
    ASSERT_EQ(kx_FindCurveOverlap(back, 40, 1e-5, ov), 1);
    const double wantBack[4] = {0, 1, 0.3, 0.8};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(ov[k], wantBack[k], 1e-5) << k;
}

} // namespace
