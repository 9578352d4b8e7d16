// Intersection snakes on exact cylinders and spheres: a tilted plane cuts
// an ellipse whose points lie on both; a Point off the plane offsets the
// cut; two equal cylinders at right angles meet in the plane x = z; a plane
// cuts a sphere in a circle; closed cuts close; the piece nearest the
// magnet is kept; creases of a cutting surface become breaks; the error
// codes; the solvers alone; a written and read back model evaluates to the
// same table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "derived/derived_support.h"
#include "kxkernel/analysis.h"
#include "kxkernel/contours.h"
#include "kxkernel/intersection_snakes.h"
#include "kxkernel/model.h"
#include "kxkernel/model_file.h"
#include "support/surface_builders.h"

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

constexpr double R = 2;

class IntSnakeTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        cyl = sb->cylinderQuarter(R, 3, 16);
        // The plane z = 1.5 + x / 2.
        tilted = build(
            model, "T", "Plane3",
            {point(model, "T0", 0, 0, 1.5), point(model, "T1", 1, 0, 2), point(model, "T2", 0, 1, 1.5)});
        mag = build(model, "M", "AbsMagnet", {cyl, 0.2, 0.5});
    }
    V3 surfaceAt(double u, double v) {
        const std::vector<double> g = kxtest::surfaceGrid(cyl, {u}, {v});
        return {g[0], g[1], g[2]};
    }
    // Host points of the snake table at t = i/n, i = 0..n.
    std::vector<V3> points(kx_OBJ s, std::vector<std::array<double, 2>> *uv = nullptr) {
        int n = 0;
        const s_Array *t = kx_GetSnakeTable(s, &n);
        std::vector<V3> r;
        if (t)
            for (int i = 0; i <= n; ++i) {
                r.push_back(surfaceAt(kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2)));
                if (uv) uv->push_back({kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2)});
            }
        return r;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    kx_OBJ cyl = nullptr, tilted = nullptr, mag = nullptr;
};

double planeValue(V3 P) { return (P.z - 1.5 - 0.5 * P.x) / std::sqrt(1.25); }

TEST_F(IntSnakeTest, PlaneCutsTheCylinderInAnEllipseFromEdgeToEdge) {
    for (const char *type : {"IntSnake", "IntSnake2"}) {
        SCOPED_TRACE(type);
        kx_OBJ s = build(
            model, type, type,
            {kx_DEFAULTOBJECT, mag, tilted, point(model, (std::string("On") + type).c_str(), 0, 0, 1.5)},
            {16, 1});
        ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
        std::vector<std::array<double, 2>> uv;
        const std::vector<V3> p = points(s, &uv);
        ASSERT_EQ(p.size(), 17u);
        // From the edge nearer the magnet (u = 0) to the other.
        EXPECT_NEAR(uv.front()[0], 0, 1e-9);
        EXPECT_NEAR(uv.back()[0], 1, 1e-9);
        const double a = R * std::sqrt(1.25), b = R; // semi-axes in the plane
        const V3 C{0, 0, 1.5}, e1{1 / std::sqrt(1.25), 0, 0.5 / std::sqrt(1.25)}, e2{0, 1, 0};
        // The marched snake is solved onto the cut at every table point
        // (within the tolerance of 1e-6 of the host's size); the contoured
        // one lies on chords between exact crossings of the host's 16 x 16
        // grid: over a chord of 1/20 in u the cut's v bends by up to
        // 0.82 x 0.05^2 / 8, 3 x 2.6e-4 in z, 7e-4 across the plane.
        const bool marched = std::string(type) == "IntSnake";
        const double tol = marched ? 1e-6 * 5 : 1e-3;
        double prev = -1;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_LT(std::fabs(planeValue(p[i])), tol) << i;
            EXPECT_LT(std::fabs(std::hypot(p[i].x, p[i].y) - R), 1e-9) << i;
            const double x = dtest::dot(p[i] - C, e1), y = dtest::dot(p[i] - C, e2);
            EXPECT_NEAR(x * x / (a * a) + y * y / (b * b), 1, marched ? 1e-5 : 6e-4) << i;
            // Even spacing in (u, v) arc length.
            if (i > 0) {
                const double step = std::hypot(uv[i][0] - uv[i - 1][0], uv[i][1] - uv[i - 1][1]);
                if (prev > 0) {
                    EXPECT_NEAR(step, prev, 0.02 * prev) << i;
                }
                prev = step;
            }
        }
        // Through the dispatcher between the table points too.
        int n = 0;
        ASSERT_NE(kx_GetSnakeTable(s, &n), nullptr);
        s_Array t, out;
        kx_InitializeArray(&t, 1);
        kx_InitializeArray(&out, 1);
        kx_Redim(&t, 1, 0, 2);
        kx::A1(&t, 0) = 0.03;
        kx::A1(&t, 1) = 0.51;
        kx::A1(&t, 2) = 0.97;
        kx_Redim(&out, 3, 0, 2, 0, 1, 1, 2);
        kx_OBJ host = nullptr;
        ASSERT_TRUE(kx_Snake(s, &t, 0, 1, &host, &out));
        EXPECT_EQ(host, cyl);
        for (int i = 0; i <= 2; ++i)
            EXPECT_LT(std::fabs(planeValue(surfaceAt(kx::A3(&out, i, 0, 1), kx::A3(&out, i, 0, 2)))), 1e-3);
        kx_Redim(&t, 0);
        kx_Redim(&out, 0);
    }
}

TEST_F(IntSnakeTest, PointOffThePlaneCutsAtItsLevel) {
    // One unit off the plane along its normal.
    const V3 P = V3{0, 0, 1.5} + (1.0 / std::sqrt(1.25)) * V3{-0.5, 0, 1};
    kx_OBJ s = build(model, "S", "IntSnake",
                     {kx_DEFAULTOBJECT, mag, tilted, point(model, "Off", P.x, P.y, P.z)}, {12, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    const std::vector<V3> p = points(s);
    ASSERT_EQ(p.size(), 13u);
    for (const V3 &q : p) {
        EXPECT_NEAR(planeValue(q), 1, 5e-6);
        EXPECT_NEAR(std::hypot(q.x, q.y), R, 1e-9);
    }
}

TEST_F(IntSnakeTest, CuttingSurfaceAtAMagnetOnItCutsAtTheSurface) {
    // A flat patch z = 1 wider than the cylinder; the Point a magnet on it.
    kx_OBJ deck = sb->plane(-1, -1, 4, 4, 1);
    kx_OBJ on = build(model, "On", "AbsMagnet", {deck, 0.9, 0.9});
    kx_OBJ s = build(model, "S", "IntSnake", {kx_DEFAULTOBJECT, mag, deck, on}, {10, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    std::vector<std::array<double, 2>> uv;
    const std::vector<V3> p = points(s, &uv);
    ASSERT_EQ(p.size(), 11u);
    for (const V3 &q : p) {
        EXPECT_NEAR(q.z, 1, 5e-6);
        EXPECT_NEAR(std::hypot(q.x, q.y), R, 1e-9);
    }
    // The cut keeps v = 1/3 all along and runs from edge to edge of the host.
    EXPECT_NEAR(std::min(uv.front()[0], uv.back()[0]), 0, 1e-9);
    EXPECT_NEAR(std::max(uv.front()[0], uv.back()[0]), 1, 1e-9);
}

// Host points of a snake table at t = i/n through any surface.
std::vector<V3> tablePoints(kx_OBJ s, kx_OBJ host, std::vector<std::array<double, 2>> *uv = nullptr) {
    int n = 0;
    const s_Array *t = kx_GetSnakeTable(s, &n);
    std::vector<V3> r;
    if (t)
        for (int i = 0; i <= n; ++i) {
            const std::vector<double> g =
                kxtest::surfaceGrid(host, {kx::A3(t, i, 0, 1)}, {kx::A3(t, i, 0, 2)});
            r.push_back({g[0], g[1], g[2]});
            if (uv) uv->push_back({kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2)});
        }
    return r;
}

// A quarter cylinder of radius r about the x axis (y, z >= 0) for x0 <= x <= x1.
kx_OBJ cylinderAboutX(kxtest::SurfaceBuilder &sb, double r, double x0, double x1) {
    const double w = std::sqrt(0.5);
    kxtest::Net pts;
    std::vector<double> ws;
    for (double x : {x0, x1}) {
        pts.push_back({x, r, 0});
        pts.push_back({x, r, r});
        pts.push_back({x, 0, r});
        ws.insert(ws.end(), {1.0, w, 1.0});
    }
    return sb.nurbsurf(pts, ws, 3, 2, 1, nullptr, nullptr, 16);
}

// A quarter cylinder of radius r about the z axis for z0 <= z <= z1.
kx_OBJ cylinderAboutZ(kxtest::SurfaceBuilder &sb, double r, double z0, double z1) {
    const double w = std::sqrt(0.5);
    kxtest::Net pts;
    std::vector<double> ws;
    for (double z : {z0, z1}) {
        pts.push_back({r, 0, z});
        pts.push_back({r, r, z});
        pts.push_back({0, r, z});
        ws.insert(ws.end(), {1.0, w, 1.0});
    }
    return sb.nurbsurf(pts, ws, 3, 2, 1, nullptr, nullptr, 16);
}

// A curved cutting surface and a Point 0.5 off it: the cut is the surface
// offset through the Point, here the cylinder y^2 + z^2 = 2^2 about the x
// axis, which meets the host x^2 + y^2 = 2^2 where z = x.
TEST_F(IntSnakeTest, PointOffACuttingSurfaceCutsAtTheOffsetSurface) {
    kx_OBJ cutter = cylinderAboutX(*sb, 1.5, -1, 3);
    kx_OBJ s = build(model, "S", "IntSnake", {kx_DEFAULTOBJECT, mag, cutter, point(model, "Off", 0.5, 0, 2)},
                     {12, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    const std::vector<V3> p = points(s);
    ASSERT_EQ(p.size(), 13u);
    for (const V3 &q : p) {
        EXPECT_NEAR(std::hypot(q.y, q.z), 2, 5e-6);
        EXPECT_NEAR(q.z, q.x, 1e-5);
    }
}

TEST_F(IntSnakeTest, EqualCylindersAtRightAnglesMeetInThePlaneXEqualsZ) {
    // x^2 + y^2 = R^2 and y^2 + z^2 = R^2 meet where z = +-x; on the host
    // (x, y >= 0, z >= 0.2) the branch z = x runs from u = 0 to z = 0.2.
    kx_OBJ host = cylinderAboutZ(*sb, R, 0.2, 3);
    kx_OBJ cutter = cylinderAboutX(*sb, R, -0.5, 3);
    kx_OBJ m = build(model, "HM", "AbsMagnet", {host, 0.2, 0.5});
    kx_OBJ onCutter = build(model, "CM", "AbsMagnet", {cutter, 0.5, 0.5});
    for (const char *type : {"IntSnake", "IntSnake2"}) {
        SCOPED_TRACE(type);
        kx_OBJ s = build(model, type, type, {kx_DEFAULTOBJECT, m, cutter, onCutter}, {16, 1});
        ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
        const std::vector<V3> p = tablePoints(s, host);
        ASSERT_EQ(p.size(), 17u);
        // The marched snake is solved onto the cut at every table point;
        // the contoured one has its nodes on the edges of the host's
        // 16 x 16 grid and is chordal between them.
        const double tol = std::string(type) == "IntSnake" ? 1e-5 : 4e-3;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(std::hypot(p[i].x, p[i].y), R, 1e-9) << i;
            EXPECT_NEAR(std::hypot(p[i].y, p[i].z), R, tol) << i;
            EXPECT_NEAR(p[i].z, p[i].x, 2 * tol) << i;
        }
        EXPECT_NEAR(p.front().x, R, 1e-6); // u = 0, nearer the magnet
        EXPECT_NEAR(p.back().z, 0.2, 1e-6);
    }
}

TEST_F(IntSnakeTest, SurfaceSurfaceSolveConvergesOntoBothCylinders) {
    kx_OBJ host = cylinderAboutZ(*sb, R, 0.2, 3);
    kx_OBJ cutter = cylinderAboutX(*sb, R, -0.5, 3);
    ASSERT_TRUE(kx_ForceValidTable(host));
    ASSERT_TRUE(kx_ForceValidTable(cutter));
    struct Case {
        const char *what;
        int mode;
        double d;
    } cases[] = {{"line constraint", 0, 0}, {"u fixed", 1, 0}, {"v fixed", 2, 0}, {"offset by 0.1", 0, 0.1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double x[4] = {0.3, 0.4, 0.5, 0.5}, P[3], N[3];
        const double abc[3] = {1, 0, -0.3}; // u = 0.3
        ASSERT_EQ(kx_SurfXSurfNewton(host, cutter, c.d, abc, c.mode, 1e-9, x, P, N), 0);
        EXPECT_NEAR(std::hypot(P[0], P[1]), R, 1e-8);
        // The cutter's outward normal at the foot; the offset moves the cut
        // onto the cylinder of radius R + d.
        EXPECT_NEAR(std::hypot(P[1], P[2]), R + c.d, 1e-7);
        EXPECT_NEAR(dtest::norm({N[0], N[1], N[2]}), 1, 1e-9);
        if (c.mode == 0 || c.mode == 1) {
            EXPECT_NEAR(x[0], 0.3, 1e-9);
        }
        if (c.mode == 2) {
            EXPECT_NEAR(x[1], 0.4, 1e-12);
        }
    }
    // Parallel surfaces never meet: no convergence or a singular system.
    kx_OBJ other = cylinderAboutZ(*sb, R + 1, 0.2, 3);
    double x[4] = {0.3, 0.4, 0.3, 0.4};
    const double abc[3] = {1, 0, -0.3};
    const int rc = kx_SurfXSurfNewton(host, other, 0, abc, 0, 1e-9, x, nullptr, nullptr);
    EXPECT_TRUE(rc == 3 || rc == 4) << rc;
}

TEST_F(IntSnakeTest, PlaneCutsASphereInACircle) {
    const double r = 3, h = 1.2;
    kx_OBJ sphere = sb->sphereOctant(r, 12);
    kx_OBJ m = build(model, "SM", "AbsMagnet", {sphere, 0.3, 0.3});
    kx_OBJ level = build(model, "Z", "ZPlane", {h});
    for (const char *type : {"IntSnake", "IntSnake2"}) {
        SCOPED_TRACE(type);
        kx_OBJ s = build(
            model, type, type,
            {kx_DEFAULTOBJECT, m, level, point(model, (std::string("At") + type).c_str(), 0, 0, h)}, {16, 1});
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
        const std::vector<V3> p = tablePoints(s, sphere);
        ASSERT_EQ(p.size(), 17u);
        const double tol = std::string(type) == "IntSnake" ? 1e-5 : 2e-3;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(dtest::norm(p[i]), r, 1e-9) << i;
            EXPECT_NEAR(p[i].z, h, tol) << i;
            EXPECT_NEAR(std::hypot(p[i].x, p[i].y), std::sqrt(r * r - h * h), tol) << i;
        }
    }
}

// The upright plane x = 2y cuts a sphere octant along a meridian from the
// equator to the pole, where the octant's side v = 1 collapses to a point.
// Both snakes run the meridian from the equator (t = 0) to the pole (t = 1)
// with points spread along it: the contour does not go on along the pole's
// side, which is one point in space.
TEST_F(IntSnakeTest, CutEndingAtAPoleStopsThere) {
    const double r = 3;
    kx_OBJ sphere = sb->sphereOctant(r, 12);
    kx_OBJ m = build(model, "PM", "AbsMagnet", {sphere, 0.3, 0.1});
    kx_OBJ o = point(model, "O", 0, 0, 0);
    kx_OBJ upright =
        build(model, "U", "Plane3", {o, point(model, "U1", 2, 1, 0), point(model, "U2", 0, 0, 1)});
    for (const char *type : {"IntSnake", "IntSnake2"}) {
        SCOPED_TRACE(type);
        kx_OBJ s = build(model, (std::string("Pole") + type).c_str(), type, {kx_DEFAULTOBJECT, m, upright, o},
                         {16, 1});
        ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
        const std::vector<V3> p = tablePoints(s, sphere);
        ASSERT_EQ(p.size(), 17u);
        // The contoured table's chords meet the meridian at the host's
        // grid; near the pole its last chord cuts across by up to 0.005.
        const double tol = std::string(type) == "IntSnake" ? 1e-5 : 5e-3;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(dtest::norm(p[i]), r, 1e-9) << i;
            EXPECT_NEAR((p[i].x - 2 * p[i].y) / std::sqrt(5.0), 0, tol) << i;
            if (i > 0) {
                // A quarter meridian of 3 pi / 2 in 16 steps of about 0.29.
                EXPECT_GT(p[i].z, p[i - 1].z) << i;
                EXPECT_GT(dtest::norm(p[i] - p[i - 1]), 0.15) << i;
            }
        }
        EXPECT_NEAR(p.front().z, 0, 1e-9);
        dtest::expectNear(p.back(), {0, 0, r}, 1e-9);
    }
}

TEST_F(IntSnakeTest, ClosedCutClosesOnItsStartAndKeepsTheNearestPiece) {
    // A flat square cut by spheres about a point over it: one closed circle;
    // cut by a cylinder about a line: two parallel lines.
    kx_OBJ flat = sb->plane(-2, -2, 4, 4, 0, 32);
    kx_OBJ m = build(model, "FM", "AbsMagnet", {flat, 0.6, 0.5});
    kx_OBJ centre = point(model, "C", 0, 0, 0);
    kx_OBJ a = point(model, "LA", 0, -3, 0), b = point(model, "LB", 0, 3, 0);
    kx_OBJ axis = build(model, "Ax", "Line", {kx_DEFAULTOBJECT, a, b}, {4, 1});
    for (const char *type : {"IntSnake", "IntSnake2"}) {
        SCOPED_TRACE(type);
        // Contoured: chords of at most 0.125 x sqrt(2) across a circle of
        // radius 1 sag by up to 0.004.
        const double tol = std::string(type) == "IntSnake" ? 1e-5 : 4e-3;
        kx_OBJ ring = build(
            model, (std::string("R") + type).c_str(), type,
            {kx_DEFAULTOBJECT, m, centre, point(model, (std::string("P") + type).c_str(), 1, 0, 0)}, {16, 1});
        ASSERT_EQ(dtest::tableError(ring), 0) << kx_GetObjectError(ring);
        std::vector<std::array<double, 2>> uv;
        const std::vector<V3> p = tablePoints(ring, flat, &uv);
        for (size_t i = 0; i < p.size(); ++i)
            EXPECT_NEAR(dtest::norm(p[i]), 1, tol) << i;
        EXPECT_NEAR(uv.front()[0], uv.back()[0], 1e-12);
        EXPECT_NEAR(uv.front()[1], uv.back()[1], 1e-12);
        // Starts at the magnet's side of the circle, (1, 0, 0).
        dtest::expectNear(p.front(), {1, 0, 0}, 20 * tol);
        kx_OBJ lines = build(
            model, (std::string("L") + type).c_str(), type,
            {kx_DEFAULTOBJECT, m, axis, point(model, (std::string("Q") + type).c_str(), 1, 1, 0)}, {16, 1});
        ASSERT_EQ(dtest::tableError(lines), 0) << kx_GetObjectError(lines);
        for (const V3 &q : tablePoints(lines, flat))
            EXPECT_NEAR(q.x, 1, tol); // the piece on the magnet's side, x = +1
    }
}

// IntSnake2 follows the cut across the host's 16 x 16 grid: its nodes are
// where the cut crosses the grid lines, and its table resamples that
// polyline by (u, v) chord length from the end nearer the magnet. On the
// quarter cylinder x = 2 (1 - u)^2 + 2w u (1 - u)) / D(u), w = sqrt(1/2),
// z = 3v, the plane z = 1.55 + x / 2 (the level of a Point 0.05 above the
// tilted plane) crosses the line u = i/16 at v = 0.51667 + x(u) / 6 and
// the line v = j/16 (j = 9..13) where x(u) = 6 j / 16 - 3.1; no grid node
// lies on it. The crossings of the v lines come from the host's Hermite
// data along the edge (within about 1e-7 in u); those of the u lines are
// exact, z being linear in v.
TEST_F(IntSnakeTest, ContouredSnakeResamplesTheCutsGridCrossings) {
    const int n = 16;
    kx_OBJ s = build(model, "S2", "IntSnake2",
                     {kx_DEFAULTOBJECT, mag, tilted, point(model, "Up", 0, 0, 1.55)}, {n, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    const double w = std::sqrt(0.5);
    auto x = [&](double u) {
        const double b0 = (1 - u) * (1 - u), b1 = 2 * u * (1 - u), b2 = u * u;
        return R * (b0 + w * b1) / (b0 + w * b1 + b2);
    };
    auto vCut = [&](double u) { return (1.55 + x(u) / 2) / 3; };
    std::vector<std::array<double, 2>> line;
    for (int i = 0; i <= 16; ++i)
        line.push_back({i / 16.0, vCut(i / 16.0)});
    for (int j = 9; j <= 13; ++j) {
        double lo = 0, hi = 1; // x falls from 2 to 0 as u rises
        for (int k = 0; k < 60; ++k) {
            const double mid = 0.5 * (lo + hi);
            (x(mid) > 6 * j / 16.0 - 3.1 ? lo : hi) = mid;
        }
        line.push_back({0.5 * (lo + hi), j / 16.0});
    }
    std::sort(line.begin(), line.end());
    // The magnet at (0.2, 0.5) is nearer the end u = 0 (v = 0.85).
    std::vector<double> len(line.size(), 0.0);
    for (size_t k = 1; k < line.size(); ++k)
        len[k] = len[k - 1] + std::hypot(line[k][0] - line[k - 1][0], line[k][1] - line[k - 1][1]);
    int m = 0;
    const s_Array *t = kx_GetSnakeTable(s, &m);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(m, n);
    for (int i = 0; i <= n; ++i) {
        const double at = len.back() * i / n;
        size_t k = 1;
        while (k + 1 < line.size() && len[k] < at)
            ++k;
        const double lam = (at - len[k - 1]) / (len[k] - len[k - 1]);
        EXPECT_NEAR(kx::A3(t, i, 0, 1), line[k - 1][0] + lam * (line[k][0] - line[k - 1][0]), 1e-5) << i;
        EXPECT_NEAR(kx::A3(t, i, 0, 2), line[k - 1][1] + lam * (line[k][1] - line[k - 1][1]), 1e-5) << i;
    }
}

// A cutting sheet with no normal over half of it: its columns u = 0 and
// u = 0.5 collapse to points, so for u < 0.5 it is the segment from
// (0.5, -1, 0) to (0.5, 0, 0); for u > 0.5 it is the triangle of (0.5, 0, 0)
// and (0.7, 1, -+1), in the plane x = 0.5 + 0.2 y. A point whose foot lies
// on the segment has no signed distance.
kx_OBJ halfSheet(kxtest::SurfaceBuilder &sb) {
    return sb.bsurf({{0.5, -1, 0}, {0.5, 0, 0}, {0.7, 1, -1}, {0.5, -1, 0}, {0.5, 0, 0}, {0.7, 1, 1}}, 3, 1,
                    1);
}

TEST_F(IntSnakeTest, ContouredCutThroughUntrustedDistancesFailsToConverge) {
    kx_OBJ sheet = halfSheet(*sb);
    kx_OBJ on = build(model, "On", "AbsMagnet", {sheet, 0.75, 0.5});
    // A deck over y from 0.5 to 2 sees only the triangle: the cut is the
    // line x = 0.5 + 0.2 y across it, from its edge y = 0.5 to y = 2.
    kx_OBJ upper = sb->plane(-2, 0.5, 4, 1.5, 0, 16);
    kx_OBJ s =
        build(model, "S", "IntSnake2",
              {kx_DEFAULTOBJECT, build(model, "MU", "AbsMagnet", {upper, 0.6, 0.2}), sheet, on}, {16, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    std::vector<std::array<double, 2>> uv;
    const std::vector<V3> p = tablePoints(s, upper, &uv);
    ASSERT_EQ(p.size(), 17u);
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_NEAR(p[i].x, 0.5 + 0.2 * p[i].y, 1e-6) << i;
    EXPECT_NEAR(p.front().y, 0.5, 1e-9);
    EXPECT_NEAR(p.back().y, 2, 1e-9);
    // A deck over y from -2 to 2: the nodes whose foot falls on the segment
    // have no distance, and the piece of the cut through them is not
    // complete.
    // The trace lists those nodes (i along x, j along y from -2 by 0.25):
    // (8, 4) at (0, -1) is one, (8, 12) at (0, 1) is not.
    char folder[] = "/tmp/kxistraceXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    SDAI traces{0, nullptr};
    kx_AppendToSDAI(&traces, 2);
    kx_SetDiagnosticPrint(folder, &traces);
    kx_OBJ whole = sb->plane(-2, -2, 4, 4, 0, 16);
    kx_OBJ s2 =
        build(model, "S2", "IntSnake2",
              {kx_DEFAULTOBJECT, build(model, "MW", "AbsMagnet", {whole, 0.6, 0.75}), sheet, on}, {16, 1});
    EXPECT_EQ(dtest::tableError(s2), KX_ERR_PROJECTION_NO_CONVERGENCE);
    kx_SetDiagnosticPrint(folder, nullptr);
    kx_RedimSDAI(&traces, 0);
    const std::string path = std::string(folder) + "/%intsnake.txt";
    std::string text;
    if (FILE *f = std::fopen(path.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f))
            text += buf;
        std::fclose(f);
    }
    std::remove(path.c_str());
    rmdir(folder);
    const size_t zeroes = text.find("ConvergeArray zeroes:");
    ASSERT_NE(zeroes, std::string::npos) << text;
    const size_t contour = text.find("Contour returns err= 0;", zeroes);
    ASSERT_NE(contour, std::string::npos) << text;
    const std::string listed = text.substr(zeroes, contour - zeroes);
    EXPECT_NE(listed.find("  8   4\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("  8  12\n"), std::string::npos) << listed;
    EXPECT_NE(text.find("Error 174\n"), std::string::npos) << text;
    // Nor has a Point over the segment a level to cut at, for either kind.
    for (const char *type : {"IntSnake", "IntSnake2"}) {
        SCOPED_TRACE(type);
        kx_OBJ s3 = build(model, (std::string("P") + type).c_str(), type,
                          {kx_DEFAULTOBJECT,
                           build(model, (std::string("M") + type).c_str(), "AbsMagnet", {whole, 0.6, 0.75}),
                           sheet, point(model, (std::string("Q") + type).c_str(), 0, -0.5, 0)},
                          {16, 1});
        EXPECT_EQ(dtest::tableError(s3), KX_ERR_PROJECTION_NO_CONVERGENCE);
    }
}

TEST_F(IntSnakeTest, ContouredCutStaysOnATrimmedHost) {
    // The cylinder trimmed to the (u, v) square [0.2, 0.7] x [0.1, 0.9];
    // the plane z = 1.5 (v = 0.5) crosses it from u = 0.2 to u = 0.7.
    const double c[4][2] = {{0.2, 0.1}, {0.7, 0.1}, {0.7, 0.9}, {0.2, 0.9}};
    std::vector<kxtest::Arg> loop = {cyl};
    for (int k = 0; k < 4; ++k) {
        const std::string n = std::to_string(k);
        kx_OBJ a = build(model, ("TA" + n).c_str(), "AbsMagnet", {cyl, c[k][0], c[k][1]});
        kx_OBJ b = build(model, ("TB" + n).c_str(), "AbsMagnet", {cyl, c[(k + 1) % 4][0], c[(k + 1) % 4][1]});
        loop.emplace_back(build(model, ("TL" + n).c_str(), "LineSnake", {kx_DEFAULTOBJECT, a, b}, {8, 1}));
    }
    kx_OBJ trim = build(model, "Trim", "TrimSurf", loop, {8, 1, 8, 1, 0, 1, 100}, {4});
    ASSERT_EQ(dtest::tableError(trim), 0) << kx_GetObjectError(trim);
    kx_OBJ m = build(model, "TM", "AbsMagnet", {trim, 0.3, 0.5});
    kx_OBJ level = build(model, "Z", "ZPlane", {1.5});
    kx_OBJ s =
        build(model, "S", "IntSnake2", {kx_DEFAULTOBJECT, m, level, point(model, "At", 0, 0, 1.5)}, {16, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    std::vector<std::array<double, 2>> uv;
    tablePoints(s, trim, &uv);
    ASSERT_EQ(uv.size(), 17u);
    for (const auto &q : uv) {
        EXPECT_NEAR(q[1], 0.5, 1e-3);
        EXPECT_NE(kx_ClassifyPtWrtTrimSurf(trim, q.data(), 1e-5, nullptr), 2) << q[0];
    }
    // From the boundary nearer the magnet to the other.
    EXPECT_NEAR(uv.front()[0], 0.2, 1e-3);
    EXPECT_NEAR(uv.back()[0], 0.7, 1e-3);
}

// A roof over the cylinder: two planes meeting in a crease along y at
// x = 1, z = 2.5 (a bilinear BSurf whose middle column is the crease).
kx_OBJ roof(kxtest::SurfaceBuilder &sb) {
    return sb.bsurf({{-1, -1, 1.5}, {1, -1, 2.5}, {3, -1, 1.5}, {-1, 3, 1.5}, {1, 3, 2.5}, {3, 3, 1.5}}, 3, 1,
                    1, 16);
}

TEST_F(IntSnakeTest, CreaseOfTheCuttingSurfaceIsABreakOnlyWithoutOffset) {
    kx_OBJ cutter = roof(*sb);
    ASSERT_TRUE(kx_ForceValidTable(cutter));
    if (kx_NumSurfBreaks(cutter, 1, -1) == 0) GTEST_SKIP() << "the roof records no breakline";
    kx_OBJ on = build(model, "On", "AbsMagnet", {cutter, 0.3, 0.5});
    kx_OBJ s = build(model, "S", "IntSnake", {kx_DEFAULTOBJECT, mag, cutter, on}, {16, 1});
    ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
    ASSERT_EQ(kx_NumSnakeBreaks(s, -1), 1);
    const s_Break *br = kx_GetSnakeBreak(s, -1, 1);
    ASSERT_NE(br, nullptr);
    EXPECT_EQ(br->order, kx_GetSurfBreak(cutter, 1, -1, 1)->order);
    // At the crease x = 1 on the cylinder.
    const V3 P = surfaceAt(br->value[0], br->value[1]);
    EXPECT_NEAR(P.x, 1, 1e-5);
    EXPECT_NEAR(P.z, 2.5, 1e-5);
    // An offset cut cannot pass the crease.
    kx_OBJ off = build(model, "Off", "OffsetPt", {on, -0.2});
    kx_OBJ s2 = build(model, "S2", "IntSnake", {kx_DEFAULTOBJECT, mag, cutter, off}, {16, 1});
    EXPECT_EQ(dtest::tableError(s2), KX_ERR_INTSNAKE_CUTTER_NOT_SMOOTH);
}

// An OffsetPt from a magnet on a curved cutting surface cuts at its offset
// itself: the cut is the cutting cylinder y^2 + z^2 = 1.5^2 grown by the
// offset, whatever the implicit value at the OffsetPt's point comes to on
// the cutter's coarse table (4 x 4 cells here, the magnet between nodes).
TEST_F(IntSnakeTest, OffsetPtFromAMagnetOnTheCuttingSurfaceCutsAtItsOffset) {
    const double w = std::sqrt(0.5);
    kxtest::Net pts;
    std::vector<double> ws;
    for (double x : {-1.0, 3.0}) {
        pts.push_back({x, 1.5, 0});
        pts.push_back({x, 1.5, 1.5});
        pts.push_back({x, 0, 1.5});
        ws.insert(ws.end(), {1.0, w, 1.0});
    }
    kx_OBJ cutter = sb->nurbsurf(pts, ws, 3, 2, 1, nullptr, nullptr, 2);
    kx_OBJ on = build(model, "On", "AbsMagnet", {cutter, 0.37, 0.41});
    for (double offset : {0.5, 0.25}) {
        SCOPED_TRACE(offset);
        const std::string k = std::to_string(int(offset * 100));
        kx_OBJ off = build(model, ("Off" + k).c_str(), "OffsetPt", {on, offset});
        double P[3] = {0, 0, 0};
        ASSERT_EQ(kx_EvalPoint(off, P), 1);
        const double rP = std::hypot(P[1], P[2]);
        kx_OBJ s =
            build(model, ("S" + k).c_str(), "IntSnake", {kx_DEFAULTOBJECT, mag, cutter, off}, {12, 1});
        ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
        const std::vector<V3> p = points(s);
        ASSERT_EQ(p.size(), 13u);
        // The offset grows the cylinder (the normal points away from its axis).
        const double want = 1.5 + offset;
        EXPECT_NEAR(rP, want, 0.05);
        for (const V3 &q : p) {
            // Solved against the cutter's normals of its coarse table: within
            // 3e-5 of the offset; the level of the OffsetPt's own point is
            // 2e-3 short of it.
            EXPECT_NEAR(std::hypot(q.y, q.z), want, 1e-4);
            EXPECT_NEAR(std::hypot(q.x, q.y), R, 1e-9);
        }
    }
}

TEST(IntSnakeTables, ReverseAndResample) {
    int level[3] = {0, 2, 1};
    double v[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    kx_ReverseTrace(3, level, v);
    EXPECT_EQ(level[0], 1);
    EXPECT_EQ(level[2], 0);
    EXPECT_EQ(v[0], 8);
    EXPECT_EQ(v[11], 3);
    // A table of one repeated point fills every row with it.
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, -1, 5);
    for (int i = -1; i <= 5; ++i)
        kx::A1(&t, i) = i / 4.0;
    kx_Redim(&out, 3, -1, 5, 0, 0, 1, 2);
    const double same[9] = {0.5, 0.2, 0.3, 0.5, 0.2, 0.3, 0.5, 0.2, 0.3};
    EXPECT_EQ(kx_ResampleTable(3, 2, 1, same, &t, &out), 1);
    for (int i = -1; i <= 5; ++i) {
        EXPECT_EQ(kx::A3(&out, i, 0, 1), 0.2);
        EXPECT_EQ(kx::A3(&out, i, 0, 2), 0.3);
    }
    // A straight table resamples linearly, also beyond its ends.
    const double line[6] = {0, 0, 0, 2, 1, 2};
    EXPECT_EQ(kx_ResampleTable(2, 2, 1, line, &t, &out), 0);
    for (int i = -1; i <= 5; ++i) {
        EXPECT_NEAR(kx::A3(&out, i, 0, 1), i / 4.0, 1e-12);
        EXPECT_NEAR(kx::A3(&out, i, 0, 2), i / 2.0, 1e-12);
    }
    // A bent table (rows (0, 0), (1, 1), (2, 4)): linear inside, and the end
    // rows extrapolated quadratically from the three next to them, or
    // linearly from two when only two inner rows are asked for (values
    // worked out by hand).
    const double bent[6] = {0, 0, 1, 1, 2, 4};
    ASSERT_EQ(kx_ResampleTable(3, 1, 1, bent, &t, &out), 0);
    const double quad[7] = {-0.5, 0, 0.5, 1, 2.5, 4, 5.5};
    for (int i = -1; i <= 5; ++i)
        EXPECT_NEAR(kx::A3(&out, i, 0, 1), quad[i + 1], 1e-12) << i;
    kx_Redim(&t, 1, 0, 3);
    const double ts[4] = {-0.25, 0.2, 0.7, 1.25}, lin[4] = {-1.4, 0.4, 2.2, 4.0};
    for (int i = 0; i <= 3; ++i)
        kx::A1(&t, i) = ts[i];
    kx_Redim(&out, 3, 0, 3, 0, 0, 1, 1);
    ASSERT_EQ(kx_ResampleTable(3, 1, 1, bent, &t, &out), 0);
    for (int i = 0; i <= 3; ++i)
        EXPECT_NEAR(kx::A3(&out, i, 0, 1), lin[i], 1e-12) << i;
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
}

TEST_F(IntSnakeTest, ErrorCodes) {
    kx_OBJ flat = sb->plane(0, 0, 2, 2, 1);
    kx_OBJ sliver = sb->bsurf({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 2, 1, 1);
    kx_OBJ onFlat = build(model, "MF", "AbsMagnet", {flat, 0.4, 0.6});
    kx_OBJ onSliver = build(model, "MS", "AbsMagnet", {sliver, 0.4, 0.6});
    kx_OBJ a = point(model, "A", 0.5, 0.5, 0.5);
    kx_OBJ zeroLine = build(model, "Z", "Line", {kx_DEFAULTOBJECT, a, a}, {4, 1});
    auto level = [&](const char *name, double h) {
        const std::string n(name);
        return build(model, name, "Plane3",
                     {point(model, (n + "0").c_str(), 0, 0, h), point(model, (n + "1").c_str(), 1, 0, h),
                      point(model, (n + "2").c_str(), 0, 1, h)});
    };
    struct Case {
        const char *what;
        kx_OBJ magnet, cutter, level;
        std::vector<int> codes, contoured; // IntSnake's codes, IntSnake2's when they differ
    } cases[] = {
        {"plane above the host",
         mag,
         level("High", 10),
         point(model, "AtHigh", 0, 0, 10),
         {KX_ERR_INTSNAKE_NO_INTERSECTION},
         {}},
        // Contouring finds no crossing where the plane touches everywhere.
        {"plane tangent to the host",
         onFlat,
         level("Deck", 1),
         point(model, "AtDeck", 0, 0, 1),
         {KX_ERR_INTSNAKE_SINGULAR},
         {KX_ERR_INTSNAKE_NO_INTERSECTION}},
        // Contouring needs no host normal.
        {"host without a normal",
         onSliver,
         build(model, "X", "XPlane", {0.5}),
         a,
         {KX_ERR_INTSNAKE_SINGULARITY},
         {0}},
        {"cutting line of zero length",
         mag,
         zeroLine,
         a,
         {KX_ERR_SUPPORT_IN_ERROR, KX_ERR_SUPPORT_EVALUATION},
         {}},
        {"level point in error",
         mag,
         tilted,
         build(model, "BadPt", "BlendPoint", {a, 1.0, a, -1.0}, {2}, {2}),
         {KX_ERR_SUPPORT_IN_ERROR, KX_ERR_SUPPORT_EVALUATION},
         {}},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *type : {"IntSnake", "IntSnake2"}) {
            kx_OBJ s = build(model, ("E" + std::to_string(++k)).c_str(), type,
                             {kx_DEFAULTOBJECT, c.magnet, c.cutter, c.level}, {8, 1});
            ASSERT_NE(s, nullptr);
            const int e = dtest::tableError(s);
            const std::vector<int> &codes =
                std::string(type) == "IntSnake2" && !c.contoured.empty() ? c.contoured : c.codes;
            EXPECT_NE(std::find(codes.begin(), codes.end(), e), codes.end())
                << type << " gave " << e << " "
                << (kx_GetObjectErrorDetails(s) ? kx_GetObjectErrorDetails(s) : "");
            // The march's own failures say where on the host it stood.
            if (e == KX_ERR_INTSNAKE_SINGULAR || e == KX_ERR_INTSNAKE_SINGULARITY) {
                const char *details = kx_GetObjectErrorDetails(s);
                ASSERT_NE(details, nullptr);
                int tag = 0;
                double u = -1, v = -1;
                EXPECT_EQ(std::sscanf(details, "%d %lf %lf", &tag, &u, &v), 3) << details;
                EXPECT_EQ(tag, 12);
                EXPECT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1) << details;
                EXPECT_EQ(std::string(details).size(), 20u) << details; // "%d %8.3f %8.3f"
            }
        }
    }
}

TEST_F(IntSnakeTest, DiagnosticTraceDescribesTheEvaluation) {
    char folder[] = "/tmp/kxistraceXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/%intsnake.txt";
    auto read = [&] {
        std::string text;
        if (FILE *f = std::fopen(path.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            std::fclose(f);
        }
        return text;
    };
    SDAI traces{0, nullptr};
    kx_AppendToSDAI(&traces, 2);
    kx_SetDiagnosticPrint(folder, &traces);
    struct Case {
        const char *type;
        kx_OBJ level;
        std::vector<const char *> lines;
    } cases[] = {
        {"IntSnake",
         point(model, "On", 0, 0, 1.5),
         {"Kernel version: 2.81\n", "Evaluating ", "tol: ", "Breaklines U:", "starting direction -1\n",
          "Got ", "after Regularize:\n", "Refinement of regularized points\n"}},
        {"IntSnake2",
         point(model, "On2", 0, 0, 1.5),
         {"Kernel version: 2.81\n", "distance = ", "Contour returns err= 0;", "1 contours\n", "im = 0\n",
          "after reversal and regularize:\n"}},
        {"IntSnake", point(model, "High", 0, 0, 10), {"Error 168\n"}},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        kx_OBJ s = build(model, ("Diag" + std::to_string(k++)).c_str(), c.type,
                         {kx_DEFAULTOBJECT, mag, tilted, c.level}, {8, 1});
        ASSERT_NE(s, nullptr);
        dtest::tableError(s);
        const std::string text = read();
        for (const char *line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // A cutting surface that is not a plane lists the grid nodes where its
    // distance could not be trusted; a plane has none to list.
    {
        kx_OBJ host = cylinderAboutZ(*sb, R, 0.2, 3);
        kx_OBJ cutter = cylinderAboutX(*sb, R, -0.5, 3);
        kx_OBJ m = build(model, "DHM", "AbsMagnet", {host, 0.2, 0.5});
        kx_OBJ onCutter = build(model, "DCM", "AbsMagnet", {cutter, 0.5, 0.5});
        kx_OBJ s = build(model, "DiagSurf", "IntSnake2", {kx_DEFAULTOBJECT, m, cutter, onCutter}, {8, 1});
        ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
        const std::string text = read();
        EXPECT_LT(text.find("distance = "), text.find("ConvergeArray zeroes:")) << text;
        EXPECT_NE(text.find("ConvergeArray zeroes:"), std::string::npos) << text;
        kx_OBJ p = build(model, "DiagPlane", "IntSnake2",
                         {kx_DEFAULTOBJECT, mag, tilted, point(model, "On3", 0, 0, 1.5)}, {8, 1});
        ASSERT_EQ(dtest::tableError(p), 0);
        EXPECT_EQ(read().find("ConvergeArray"), std::string::npos);
    }
    kx_SetDiagnosticPrint(folder, nullptr);
    kx_RedimSDAI(&traces, 0);
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(IntSnakeTest, WrittenAndReadBackEvaluatesTheSame) {
    build(model, "S", "IntSnake", {kx_DEFAULTOBJECT, mag, tilted, point(model, "Off", 0.2, 0, 2.5)}, {12, 1});
    build(model, "S2", "IntSnake2", {kx_DEFAULTOBJECT, mag, tilted, point(model, "On", 0, 0, 1.5)}, {12, 1});
    auto table = [](kx_MODEL m, const char *name) {
        std::vector<double> v;
        for (kx_OBJ x = kx_GetModelFirstObj(m); x; x = kx_GetObjectNextObj(x))
            if (std::string(name) == kx_GetObjectName(x)) {
                int n = 0;
                const s_Array *t = kx_GetSnakeTable(x, &n);
                if (t)
                    for (int i = -1; i <= n + 1; ++i)
                        for (int d = 0; d <= 1; ++d)
                            for (int c = 1; c <= 2; ++c)
                                v.push_back(kx::A3(t, i, d, c));
            }
        return v;
    };
    const std::vector<double> s = table(model, "S"), s2 = table(model, "S2");
    ASSERT_EQ(s.size(), 15u * 4);
    ASSERT_EQ(s2.size(), 15u * 4);
    for (kx_OBJ x = kx_GetModelFirstObj(model); x; x = kx_GetObjectNextObj(x))
        kx_SetObjectFormatted(x, 1);
    char dir[] = "/tmp/kxisXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/intsnake.vz2";
    ASSERT_EQ(kx_SaveModelToFile(path.c_str(), model, 0, 0), 0);
    kx_MODEL back = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(path.c_str(), nullptr, &back), 0);
    std::remove(path.c_str());
    rmdir(dir);
    ASSERT_NE(back, nullptr);
    for (const char *name : {"S", "S2"}) {
        SCOPED_TRACE(name);
        const std::vector<double> before = std::string(name) == "S" ? s : s2, got = table(back, name);
        ASSERT_EQ(got.size(), before.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], before[i], 1e-12 * (1 + std::fabs(got[i])));
    }
    kx_DestroyModel(back);
}

} // namespace

namespace {

// The cut level of an OffsetPt from a magnet on the cutting surface is its
// offset along the cutter's own normal: with the cutter's circle drawn the
// other way round its normal points to the axis, and the same offset cuts
// inside. The cutting cylinder y^2 + z^2 = 1.5^2 both ways round, offsets
// of +0.25 and -0.25: the snake lies where the OffsetPt's point lies, at
// 1.75 or 1.25 from the cutter's axis (a rule that grows the cylinder by
// the offset whatever its normal cuts at the wrong one of the two).
TEST_F(IntSnakeTest, OffsetPtCutsOnTheSideOfTheCuttersNormal) {
    const double w = std::sqrt(0.5);
    for (int reversed = 0; reversed < 2; ++reversed) {
        kxtest::Net pts;
        std::vector<double> ws;
        for (double x : {-1.0, 3.0}) {
            std::vector<V3> row = {{x, 1.5, 0}, {x, 1.5, 1.5}, {x, 0, 1.5}};
            if (reversed) std::reverse(row.begin(), row.end());
            for (const V3 &q : row)
                pts.push_back({q.x, q.y, q.z});
            ws.insert(ws.end(), {1.0, w, 1.0});
        }
        kx_OBJ cutter = sb->nurbsurf(pts, ws, 3, 2, 1, nullptr, nullptr, 2);
        kx_OBJ on = build(model, sb->name("On").c_str(), "AbsMagnet", {cutter, 0.37, 0.41});
        for (double offset : {0.25, -0.25}) {
            SCOPED_TRACE(std::to_string(reversed) + " " + std::to_string(offset));
            const double want = 1.5 + (reversed ? -offset : offset);
            kx_OBJ off = build(model, sb->name("Off").c_str(), "OffsetPt", {on, offset});
            double P[3] = {0, 0, 0};
            ASSERT_EQ(kx_EvalPoint(off, P), 1);
            EXPECT_NEAR(std::hypot(P[1], P[2]), want, 0.005);
            kx_OBJ s = build(model, sb->name("S").c_str(), "IntSnake", {kx_DEFAULTOBJECT, mag, cutter, off}, {12, 1});
            ASSERT_EQ(dtest::tableError(s), 0) << kx_GetObjectError(s);
            const std::vector<V3> p = points(s);
            ASSERT_EQ(p.size(), 13u);
            for (const V3 &q : p)
                EXPECT_NEAR(std::hypot(q.y, q.z), want, 1e-4);
        }
    }
}

} // namespace
