// Clearance against closed forms and brute force: a sphere |p - c| - R,
// planes, a triangle mesh against the closest point over all its
// triangles, a straight line and its extension, an arc, points lying on
// their targets; the dispatcher by class; clearance lists of a wireframe;
// the polyline helpers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "kxkernel/clearance.h"
#include "kxkernel/curves.h"
#include "kxkernel/error_codes.h"
#include "support/progress_stopper.h"
#include "support/surface_builders.h"
#include "support/temp_folder.h"

namespace {

using kxtest::build;
using kxtest::point;

struct V {
    double x, y, z;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator*(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The closest point of triangle abc to p (by regions of the triangle).
V closestOnTriangle(V p, V a, V b, V c) {
    const V ab = b - a, ac = c - a, ap = p - a;
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const V bp = p - b;
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + (d1 / (d1 - d3)) * ab;
    const V cp = p - c;
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + (d2 / (d2 - d6)) * ac;
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
    const double den = 1 / (va + vb + vc);
    return a + (vb * den) * ab + (vc * den) * ac;
}

class Clearance : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(Clearance, SphereIsTheDistanceToTheCentreLessTheRadius) {
    const double R = 2;
    kx_OBJ oct = sb->sphereOctant(R, 16);
    int32_t orient = 0;
    kx_GetObjectOrient(oct, &orient);
    for (double r : {1.0, 1.7, 2.5, 4.0}) {
        const double dir[3] = {0.3, 0.5, 0.6}, n = std::sqrt(0.7);
        const double q[3] = {r * dir[0] / n, r * dir[1] / n, r * dir[2] / n};
        double d = 99, uv[2], foot[3];
        ASSERT_EQ(kx_ClearancePointSurface(nullptr, q, oct, &d, uv, foot), 0) << r;
        EXPECT_NEAR(std::fabs(d), std::fabs(r - R), 1e-5) << r;
        EXPECT_NEAR(std::sqrt(foot[0] * foot[0] + foot[1] * foot[1] + foot[2] * foot[2]), R, 1e-5);
        // The sign follows the normal, and the orientation flag reverses it.
        kx_SetObjectOrient(oct, !orient);
        kx_InvalidateObjectAndDependencies(oct);
        double e = 0;
        ASSERT_EQ(kx_ClearancePointSurface(nullptr, q, oct, &e, uv, nullptr), 0);
        EXPECT_NEAR(e, -d, 1e-9);
        kx_SetObjectOrient(oct, orient);
        kx_InvalidateObjectAndDependencies(oct);
    }
    // A magnet on the surface: 0 at its own (u, v) without a search.
    kx_OBJ mag = build(model, "M", "AbsMagnet", {oct, 0.3, 0.6});
    ASSERT_NE(mag, nullptr);
    const double far[3] = {10, 10, 10};
    double d = 99, uv[2];
    EXPECT_EQ(kx_ClearancePointSurface(mag, far, oct, &d, uv, nullptr), 0);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(uv[0], 0.3);
    EXPECT_EQ(uv[1], 0.6);
}


// A V cutter z = |x| (0 <= y <= 2) as one surface creased along x = 0. Below
// the crease, within the wedge z <= -|x|, no normal of either side passes
// through the point: the crease is the nearest point, at |(x, z)|, on the
// side away from the normal. Above a side the foot is the perpendicular one.
TEST_F(Clearance, BelowACreaseTheCreaseIsTheNearestPoint) {
    kx_OBJ v = sb->bsurf({{-1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {-1, 2, 1}, {0, 2, 0}, {1, 2, 1}}, 3, 1, 1);
    struct Case {
        V q;
        double distance;
        V foot;
    } cases[] = {
        {{0, 1, -1}, 1.0, {0, 1, 0}},
        {{0.1, 0.7, -1}, std::hypot(0.1, 1.0), {0, 0.7, 0}},
        {{-0.3, 1.2, -2}, std::hypot(0.3, 2.0), {0, 1.2, 0}},
        {{0.1, 1, 1}, 0.9 / std::sqrt(2.0), {0.55, 1, 0.55}},
    };
    double above = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.q.z);
        const double q[3] = {c.q.x, c.q.y, c.q.z};
        double d = 0, uv[2], foot[3];
        ASSERT_EQ(kx_ClearancePointSurface(nullptr, q, v, &d, uv, foot), 0);
        EXPECT_NEAR(std::fabs(d), c.distance, 1e-6);
        EXPECT_NEAR(foot[0], c.foot.x, 1e-6);
        EXPECT_NEAR(foot[1], c.foot.y, 1e-6);
        EXPECT_NEAR(foot[2], c.foot.z, 1e-6);
        if (c.q.z > 0) above = d;
        else EXPECT_LT(d, 0);
        double on[3];
        ASSERT_EQ(kx_SurfacePt(v, uv, on), 1);
        EXPECT_NEAR(std::hypot(on[0] - foot[0], on[1] - foot[1], on[2] - foot[2]), 0, 1e-9);
    }
    // Above a side the normal points up (towards +z).
    EXPECT_GT(above, 0);
    // A surface collapsed to the segment (0..2, 0, 0) has no normal and no
    // side: its clearance is the distance to the segment.
    kx_OBJ seg = sb->bsurf({{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {2, 0, 0}}, 2, 1, 1);
    const double q[3] = {0.7, 0.3, 0.4};
    double d = 0, uv[2], foot[3];
    ASSERT_EQ(kx_ClearancePointSurface(nullptr, q, seg, &d, uv, foot), 0);
    EXPECT_NEAR(d, 0.5, 1e-6);
    EXPECT_NEAR(foot[0], 0.7, 1e-6);
}
// A quarter of the cylinder of radius 2 about z, 0 <= z <= 3: the nearest
// point of the patch has the point's angle and height clamped to the
// patch's. Beyond a side or an end the foot of a normal would lie on the
// cylinder's extension; the clearance is to the patch's side, signed by the
// side of its normal there.
TEST_F(Clearance, BeyondASideTheSideIsTheNearestPoint) {
    const double R = 2, H = 3;
    kx_OBJ cyl = sb->cylinderQuarter(R, H);
    auto nearest = [&](V q) {
        const double th = std::clamp(std::atan2(q.y, q.x), 0.0, M_PI / 2);
        return V{R * std::cos(th), R * std::sin(th), std::clamp(q.z, 0.0, H)};
    };
    // The side to which the normal points: that of a point well outside.
    const double out[3] = {3, 3, 1};
    double sideOut = 0, uv[2], foot[3];
    ASSERT_EQ(kx_ClearancePointSurface(nullptr, out, cyl, &sideOut, uv, foot), 0);
    ASSERT_NEAR(std::fabs(sideOut), 3 * std::sqrt(2.0) - 2, 1e-6);
    const V points[] = {{1, 1, 1.5}, {3, 3, 5},  {1, 1, -2},   {5, -1, 1},
                        {-0.5, 3, 3.5}, {3, -1, 4}, {0.3, 1.9, 2.9}, {2.5, 0.5, -0.7}};
    for (const V &q : points) {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z);
        const V f = nearest(q);
        const double want = std::sqrt(dot(q - f, q - f));
        const double radial = (q.x - f.x) * f.x + (q.y - f.y) * f.y; // outward component at the foot
        const double qq[3] = {q.x, q.y, q.z};
        double d = 0;
        ASSERT_EQ(kx_ClearancePointSurface(nullptr, qq, cyl, &d, uv, foot), 0);
        EXPECT_NEAR(std::fabs(d), want, 1e-6);
        EXPECT_EQ(d > 0, (radial > 0) == (sideOut > 0));
        EXPECT_NEAR(foot[0], f.x, 1e-5);
        EXPECT_NEAR(foot[1], f.y, 1e-5);
        EXPECT_NEAR(foot[2], f.z, 1e-5);
        EXPECT_GE(uv[0], 0.0);
        EXPECT_LE(uv[0], 1.0);
        EXPECT_GE(uv[1], 0.0);
        EXPECT_LE(uv[1], 1.0);
    }
}

TEST_F(Clearance, PlanesAreSigned) {
    kx_OBJ pl = build(model, "PL", "Plane3",
                      {point(model, "A", 0, 0, 1), point(model, "B", 1, 0, 1), point(model, "C", 0, 1, 1)});
    ASSERT_NE(pl, nullptr);
    const double above[3] = {5, -3, 4}, below[3] = {2, 2, -1};
    double a = 0, b = 0;
    ASSERT_EQ(kx_ClearancePointPlane(above, pl, &a), 1);
    ASSERT_EQ(kx_ClearancePointPlane(below, pl, &b), 1);
    EXPECT_NEAR(std::fabs(a), 3, 1e-12);
    EXPECT_NEAR(a, -1.5 * b, 1e-12);
    double x = 0;
    EXPECT_EQ(kx_ClearancePointObject(nullptr, above, kx_PLANEX0OBJECT, &x), 1);
    EXPECT_NEAR(std::fabs(x), 5, 1e-12);
    // A plane through (1, 2, 3) whose normal is (0, -1, 1) / sqrt 2: the
    // clearance of (5, 5, 5) is (4, 3, 2) . n = -1 / sqrt 2 in size.
    kx_OBJ tilted =
        build(model, "PT", "Plane3",
              {point(model, "TA", 1, 2, 3), point(model, "TB", 2, 2, 3), point(model, "TC", 1, 3, 4)});
    ASSERT_NE(tilted, nullptr);
    const double q5[3] = {5, 5, 5};
    double t5 = 0;
    ASSERT_EQ(kx_ClearancePointPlane(q5, tilted, &t5), 1);
    EXPECT_NEAR(std::fabs(t5), 1 / std::sqrt(2.0), 1e-12);
    double none = 7;
    EXPECT_EQ(kx_ClearancePointPlane(above, point(model, "P", 0, 0, 0), &none), 0);
    EXPECT_EQ(none, 0);
}

TEST_F(Clearance, MeshAgainstBruteForceOverAllTriangles) {
    // A 5 x 5 grid of nodes on a wavy sheet, two triangles a cell.
    const int n = 5;
    std::vector<kxtest::Arg> pts;
    std::vector<V> nodes;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const V p{double(i), double(j), 0.4 * std::sin(1.3 * i) * std::cos(0.9 * j)};
            nodes.push_back(p);
            pts.emplace_back(point(model, ("N" + std::to_string(j * n + i)).c_str(), p.x, p.y, p.z));
        }
    std::vector<int32_t> ints = {0, 0, 0};
    std::vector<std::array<int, 3>> tris;
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i + 1, b = a + 1, c = a + n, d = c + 1;
            tris.push_back({a, b, d});
            tris.push_back({a, d, c});
        }
    for (const auto &t : tris)
        ints.insert(ints.end(), t.begin(), t.end());
    ints.push_back(0);
    kx_OBJ mesh = build(model, "MESH", "TriMesh", pts, ints, {n * n, int32_t(tris.size()), 1});
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(kx_ForceValidTable(mesh), 1) << kx_GetObjectError(mesh);
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> ux(-1, 5), uz(-2, 2);
    for (int k = 0; k < 40; ++k) {
        const V q{ux(rng), ux(rng), uz(rng)};
        double best = 1e300;
        for (const auto &t : tris) {
            const V c = closestOnTriangle(q, nodes[t[0] - 1], nodes[t[1] - 1], nodes[t[2] - 1]);
            best = std::min(best, std::sqrt(dot(q - c, q - c)));
        }
        const double qa[3] = {q.x, q.y, q.z};
        double d = -1, foot[3];
        TMLocn loc{};
        ASSERT_EQ(kx_ClearancePointTriMesh(nullptr, qa, mesh, &d, &loc, foot), 0);
        EXPECT_NEAR(d, best, 1e-9) << k;
        const V f{foot[0], foot[1], foot[2]};
        EXPECT_NEAR(std::sqrt(dot(q - f, q - f)), best, 1e-9);
    }
}

TEST_F(Clearance, CurvesLinesAndPointsOnThem) {
    kx_OBJ A = point(model, "A", 0, 0, 0), B = point(model, "B", 1, 1, 0), C = point(model, "C", 2, 0, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, A, C}, {4, 1});
    kx_OBJ arc = build(model, "ARC", "Arc", {kx_DEFAULTOBJECT, A, B, C}, {8, 1, 1});
    kx_OBJ diagonal =
        build(model, "LD", "Line",
              {kx_DEFAULTOBJECT, point(model, "D0", 1, 1, 0), point(model, "D1", 3, 3, 0)}, {4, 1});
    // A straight curve traversed at uneven speed, x = 0.4 t (1 - t) + 2 t^2:
    // no uniform line, so the parameter is the curve's own and a point
    // beyond its end measures to the end.
    kx_OBJ slow = build(model, "SL", "BCurve",
                        {kx_DEFAULTOBJECT, A, point(model, "S1", 0.2, 0, 0), C}, {8, 1, 2}, {3});
    ASSERT_TRUE(line && arc && diagonal && slow);
    struct Case {
        const char *what;
        kx_OBJ curve;
        double q[3], d, t;
    } cases[] = {
        {"beyond the end of a line", line, {3, 1, 0}, 1, 1.5},
        {"beside a line", line, {0.5, 0, 2}, 2, 0.25},
        {"beside a line away from the origin", diagonal, {3, 1, 0}, std::sqrt(2.0), 0.5},
        {"above the arc", arc, {1, 3, 0}, 2, 0.5},
        {"inside the arc", arc, {1 + 0.5 * std::cos(1.0), 0.5 * std::sin(1.0), 0}, 0.5, 1 - 1.0 / M_PI},
        {"at an end of the arc", arc, {0, 0, 0}, 0, 0},
        {"beside an unevenly traversed line", slow, {1, 1, 0}, 1, (std::sqrt(6.56) - 0.4) / 3.2},
        {"beyond the end of an unevenly traversed line", slow, {3, 1, 0}, std::sqrt(2.0), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double d = -1, t = -1;
        ASSERT_EQ(kx_ClearancePointCurve(nullptr, c.q, c.curve, &d, &t), 1);
        EXPECT_NEAR(d, c.d, 1e-6);
        EXPECT_NEAR(t, c.t, 1e-5);
    }
    // A bead on the arc: 0 at its own parameter.
    kx_OBJ bead = build(model, "E", "AbsBead", {arc, 0.3});
    ASSERT_NE(bead, nullptr);
    const double far[3] = {9, 9, 9};
    double d = -1, t = -1;
    EXPECT_EQ(kx_ClearancePointCurve(bead, far, arc, &d, &t), 1);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(t, 0.3);
}

// A curve that is no straight line: the search never leaves the curve, so
// a point whose nearest place is an end measures to that end. The curve is
// the quadratic from (0, 0, 0) to (2, 0, 0) pulled towards (1, 1, 0),
// (2t, 2t(1 - t), 0); the reference is the nearest of a million points of
// that closed form.
TEST_F(Clearance, CurveSearchStaysOnTheCurve) {
    kx_OBJ A = point(model, "A", 0, 0, 0), B = point(model, "B", 1, 1, 0), C = point(model, "C", 2, 0, 0);
    kx_OBJ bc = build(model, "BC", "BCurve", {kx_DEFAULTOBJECT, A, B, C}, {8, 1, 2}, {3});
    ASSERT_NE(bc, nullptr);
    auto at = [](double t) { return V{2 * t, 2 * t * (1 - t), 0}; };
    for (double t : {0.0, 0.3, 0.5, 0.8, 1.0}) {
        double p[3];
        ASSERT_EQ(kx_CurvePt(bc, t, p), 1);
        EXPECT_NEAR(p[0], at(t).x, 1e-12);
        EXPECT_NEAR(p[1], at(t).y, 1e-12);
    }
    auto nearest = [&](V q, double *tBest) {
        double best = 1e300;
        for (int i = 0; i <= 1000000; ++i) {
            const double t = i / 1e6;
            const V d = q - at(t);
            if (dot(d, d) < best) {
                best = dot(d, d);
                *tBest = t;
            }
        }
        return std::sqrt(best);
    };
    const V points[] = {{-3, -4, 0}, {5, -4, 0}, {-1, -0.5, 0.5}, {1, 2, 0}, {0.4, 0.1, 0}, {1.7, 0.9, -1}};
    for (const V &q : points) {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z);
        double tWant = -1;
        const double want = nearest(q, &tWant);
        const double qq[3] = {q.x, q.y, q.z};
        double d = -1, t = -1;
        ASSERT_EQ(kx_ClearancePointCurve(nullptr, qq, bc, &d, &t), 1);
        EXPECT_NEAR(d, want, 1e-6);
        EXPECT_NEAR(t, tWant, 1e-5);
        EXPECT_GE(t, 0.0);
        EXPECT_LE(t, 1.0);
    }
    // The formula function measures the same way: 5 from (-3, -4, 0).
    point(model, "Q", -3, -4, 0);
    kx_OBJ f = kx_CreateObjectFromSyntax(model, "Formula fq / { CLEAR( Q, BC ) } L ;", nullptr);
    ASSERT_NE(f, nullptr);
    double v = -1;
    ASSERT_EQ(kx_GetRealValue(f, &v), 1) << kx_GetObjectError(f);
    EXPECT_NEAR(v, 5.0, 1e-9);
}

// A cubic whose nearest place to a point lies where the polyline's
// nearest place is off its start (the start of the search lies before
// t = 0): the answer is the least distance all the same. The reference is
// the nearest of a million points of the Bezier form, for that point and
// for random points around the curve.
TEST_F(Clearance, CurveSearchFindsTheLeastDistanceFromAnyStart) {
    const V ctl[4] = {{0, 0, 0}, {1, 3, 0}, {3, -2, 1}, {4, 1, 0}};
    kx_OBJ bc = build(model, "BC", "BCurve",
                      {kx_DEFAULTOBJECT, point(model, "A", 0, 0, 0), point(model, "B", 1, 3, 0),
                       point(model, "C", 3, -2, 1), point(model, "D", 4, 1, 0)},
                      {8, 1, 3}, {4});
    ASSERT_NE(bc, nullptr);
    auto at = [&](double t) {
        const double s = 1 - t;
        return (s * s * s) * ctl[0] + (3 * s * s * t) * ctl[1] + (3 * s * t * t) * ctl[2] +
               (t * t * t) * ctl[3];
    };
    auto nearest = [&](V q, double *tBest) {
        double best = 1e300;
        for (int i = 0; i <= 1000000; ++i) {
            const double t = i / 1e6;
            const V d = q - at(t);
            if (dot(d, d) < best) {
                best = dot(d, d);
                *tBest = t;
            }
        }
        return std::sqrt(best);
    };
    std::vector<V> points = {{2, -5, 0}};
    std::mt19937 rng(79);
    std::uniform_real_distribution<double> x(-3, 7), y(-6, 6), z(-2, 3);
    for (int k = 0; k < 40; ++k)
        points.push_back({x(rng), y(rng), z(rng)});
    for (const V &q : points) {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z);
        double tWant = -1;
        const double want = nearest(q, &tWant);
        const double qq[3] = {q.x, q.y, q.z};
        double d = -1, t = -1;
        ASSERT_EQ(kx_ClearancePointCurve(nullptr, qq, bc, &d, &t), 1);
        EXPECT_NEAR(d, want, 1e-7);
        EXPECT_GE(t, 0.0);
        EXPECT_LE(t, 1.0);
        const V f = at(t);
        EXPECT_NEAR(std::sqrt(dot(q - f, q - f)), d, 1e-9) << "the parameter is the foot's";
    }
    const double q0[3] = {2, -5, 0};
    double d = -1, t = -1;
    ASSERT_EQ(kx_ClearancePointCurve(nullptr, q0, bc, &d, &t), 1);
    EXPECT_NEAR(d, 5.121461, 1e-6);
    EXPECT_NEAR(t, 0.7154, 1e-4);
    // The formula function gives the same least distance.
    point(model, "Q", 2, -5, 0);
    kx_OBJ f = kx_CreateObjectFromSyntax(model, "Formula fq / { CLEAR( Q, BC ) } L ;", nullptr);
    ASSERT_NE(f, nullptr);
    double v = -1;
    ASSERT_EQ(kx_GetRealValue(f, &v), 1) << kx_GetObjectError(f);
    EXPECT_NEAR(v, 5.121461, 1e-6);
}

TEST_F(Clearance, DispatchByTargetClass) {
    const double q[3] = {3, 4, 0};
    double d = -1;
    EXPECT_EQ(kx_ClearancePointObject(nullptr, q, kx_DEFAULTOBJECT, &d), 1);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(kx_ClearancePointObject(nullptr, q, point(model, "P", 3, 4, 2), &d), 1);
    EXPECT_EQ(d, 2);
    // A solid does not qualify: success, the clearance untouched.
    kx_OBJ solid =
        build(model, "S", "RuledSolid",
              {kx_DEFAULTOBJECT, sb->plane(0, 0, 1, 1, 0), sb->plane(0, 0, 1, 1, 1)}, {4, 1, 4, 1, 4, 1, 0});
    d = 77;
    EXPECT_EQ(kx_ClearancePointObject(nullptr, q, solid, &d), 1);
    EXPECT_EQ(d, 77);
    EXPECT_EQ(kx_QualifiesForClearance(solid), 0);
    for (kx_OBJ o : {kx_DEFAULTOBJECT, kx_PLANEX0OBJECT, kx_PLANEZ0OBJECT, sb->plane(0, 0, 1, 1, 0)})
        EXPECT_EQ(kx_QualifiesForClearance(o), 1);
}

TEST_F(Clearance, WireFrameListAgainstAPlane) {
    char dir[] = "/tmp/kxclrXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/wf.3da";
    const char *path = file.c_str();
    FILE *pf = std::fopen(path, "w");
    std::fputs(" 0 0 0 1\n 3 1 0 2\n 3 2 0 3\n 0 5 5 -1\n 3 6 5 -1\n", pf);
    std::fclose(pf);
    kx_OBJ wf = build(model, "WF", "WireFrame", {kx_DEFAULTOBJECT});
    ASSERT_NE(wf, nullptr);
    kx_SetObjectColor(wf, 0); // colour 0 keeps the file's pens
    kx_SetObjectStr(wf, 0, path);
    kx_InvalidateObjectAndDependencies(wf);
    ASSERT_EQ(kx_ForceValidTable(wf), 1) << kx_GetObjectError(wf);
    kx_SetModelPlaces(model, 3);
    FILE *out = std::tmpfile();
    const double rms = kx_WireFrameClearance(model, wf, kx_PLANEZ0OBJECT, out);
    std::rewind(out);
    std::string s;
    for (int c; (c = std::getc(out)) != EOF;)
        s.push_back(char(c));
    std::fclose(out);
    std::remove(path);
    rmdir(dir);
    // z = 1, 2, 3, -1, -1 from the plane Z = 0.
    EXPECT_NEAR(rms, std::sqrt((1 + 4 + 9 + 1 + 1) / 5.0), 1e-12);
    // The later points of a line carry its pen: the line's stored colour
    // (the file's pen 3, plus one) less one.
    char pen[8];
    std::snprintf(pen, sizeof pen, "%3d\t", 3);
    const std::string expected = std::string("5\n pen      X        Y        Z        d\n") +
                                 "  0\t   0.000    0.000    1.000    1.000\n" + pen +
                                 "   1.000    0.000    2.000    2.000\n" + pen +
                                 "   2.000    0.000    3.000    3.000\n"
                                 "  0\t   5.000    5.000   -1.000   -1.000\n" +
                                 pen + "   6.000    5.000   -1.000   -1.000\n";
    EXPECT_EQ(s.substr(0, expected.size()), expected) << s;
    EXPECT_NE(s.find("\ncount: 5  mean: 8.00e-01  rms: 1.79e+00  log rms: 0.25\n"), std::string::npos) << s;
    // Without a file nothing is written and the rms is the same.
    EXPECT_EQ(kx_WireFrameClearance(model, wf, kx_PLANEZ0OBJECT, nullptr), rms);
    // Without a target (or a wireframe) there is no listing at all.
    FILE *none = std::tmpfile();
    EXPECT_EQ(kx_WireFrameClearance(model, wf, nullptr, none), 0);
    EXPECT_EQ(kx_WireFrameClearance(model, nullptr, kx_PLANEZ0OBJECT, none), 0);
    EXPECT_EQ(std::ftell(none), 0);
    std::fclose(none);
}

// A wireframe of 5,000 nodes reports the nodes measured to the host's
// progress record; a stop answers -611 and its report ends saying so, with
// no summary.
TEST_F(Clearance, LongWireFrameListReportsProgressAndStopsWhenAsked) {
    kxtest::TempFolder tmp;
    std::string points;
    for (int i = 0; i < 5000; ++i)
        points += (i % 100 == 0 ? " 0 " : " 3 ") + std::to_string(i) + " 0 " + std::to_string(i % 7) + "\n";
    const std::string path = tmp.write("wf.3da", points);
    kx_OBJ wf = build(model, "WF", "WireFrame", {kx_DEFAULTOBJECT});
    ASSERT_NE(wf, nullptr);
    kx_SetObjectStr(wf, 0, path.c_str());
    kx_InvalidateObjectAndDependencies(wf);
    ASSERT_EQ(kx_ForceValidTable(wf), 1) << kx_GetObjectError(wf);
    kxtest::ProgressStopper stopper;
    const double rms = kx_WireFrameClearance(model, wf, kx_PLANEZ0OBJECT, nullptr);
    EXPECT_GT(rms, 0);
    EXPECT_GE(stopper.reports, 4);

    stopper.reset(2);
    FILE *out = std::tmpfile();
    EXPECT_EQ(kx_WireFrameClearance(model, wf, kx_PLANEZ0OBJECT, out), -double(KX_ERR_EVALUATION_STOPPED));
    EXPECT_EQ(stopper.reports, 2);
    std::rewind(out);
    std::string s;
    for (int c; (c = std::getc(out)) != EOF;)
        s.push_back(char(c));
    std::fclose(out);
    EXPECT_EQ(s.find("count:"), std::string::npos);
    EXPECT_NE(s.rfind("\nstopped before it finished\n"), std::string::npos) << s.substr(s.size() - 200);
    // Left to run again, the same figure.
    stopper.reset();
    EXPECT_EQ(kx_WireFrameClearance(model, wf, kx_PLANEZ0OBJECT, nullptr), rms);
}

TEST(PolyLine, EvaluationAndNearestPlace) {
    kx::ScopedArray pts(kx_ARRAY_REAL);
    // Rows -1 .. 11 of a straight line x = row, y = 0 with a kink after row 10.
    kx_Redim(pts.get(), 2, -1, 11, 1, 2);
    for (int i = -1; i <= 11; ++i) {
        kx::A2(pts.get(), i, 1) = i <= 10 ? i : 10;
        kx::A2(pts.get(), i, 2) = i <= 10 ? 0 : 1;
    }
    double out[2];
    kx_PolyLineEval(10, 1, 2, pts.get(), 0.25, out);
    EXPECT_NEAR(out[0], 2.5, 1e-12);
    kx_PolyLineEval(10, 1, 2, pts.get(), 1.2, out);
    EXPECT_NEAR(out[0], 10, 1e-12);
    EXPECT_NEAR(out[1], 2, 1e-12);
    double t = -1;
    const double near4[2] = {4, 3};
    EXPECT_NEAR(kx_PolyLineProxPoint(10, 0, 2, pts.get(), near4, &t), 3, 1e-12);
    EXPECT_NEAR(t, 0.4, 1e-12);
    // Before the start: the backward extension of the first segment.
    const double before[2] = {-3, 1};
    EXPECT_NEAR(kx_PolyLineProxPoint(10, 0, 2, pts.get(), before, &t), 1, 1e-12);
    EXPECT_NEAR(t, -0.3, 1e-12);
    // Past the end: no extension forward, the last row is the nearest place.
    const double after[2] = {13, 0};
    EXPECT_NEAR(kx_PolyLineProxPoint(10, 0, 2, pts.get(), after, &t), 3, 1e-12);
    EXPECT_NEAR(t, 1.0, 1e-12);
    // Between two rows the foot of the perpendicular, not the nearer row.
    const double mid[2] = {4.5, 2};
    EXPECT_NEAR(kx_PolyLineProxPoint(10, 0, 2, pts.get(), mid, &t), 2, 1e-12);
    EXPECT_NEAR(t, 0.45, 1e-12);
    // No intervals: nothing measured, t untouched.
    t = -1;
    EXPECT_EQ(kx_PolyLineProxPoint(0, 0, 2, pts.get(), mid, &t), 0);
    EXPECT_EQ(t, -1);
}

} // namespace

namespace {

// The sign of a surface clearance follows the surface's own normal
// Su x Sv: a tilted rectangle whose u edge runs along e1 and v edge along
// e2 has normal e1 x e2, so q = P + s e1 + t e2 + h (e1 x e2) is h away, on
// the positive side for h > 0, whichever way the normal points in space.
// The sphere octant's normal is taken from its own derivatives at the foot.
TEST_F(Clearance, SurfaceSignFollowsSuCrossSv) {
    const double P0[3] = {1, -2, 0.5}, e1[3] = {0.6, 0, 0.8};
    double e2[3] = {-0.48, 0.6, 0.36};
    const double n2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
    for (double &x : e2)
        x /= n2;
    const double nn[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    auto at = [&](double s, double t, double h, double out[3]) {
        for (int c = 0; c < 3; ++c)
            out[c] = P0[c] + s * e1[c] + t * e2[c] + h * nn[c];
    };
    double c0[3], c1[3], c2[3], c3[3];
    at(0, 0, 0, c0);
    at(3, 0, 0, c1);
    at(0, 2, 0, c2);
    at(3, 2, 0, c3);
    for (bool swapUV : {false, true}) {
        SCOPED_TRACE(swapUV ? "u along e2" : "u along e1");
        kx_OBJ r = swapUV ? sb->bsurf({{c0[0], c0[1], c0[2]}, {c2[0], c2[1], c2[2]}, {c1[0], c1[1], c1[2]},
                                       {c3[0], c3[1], c3[2]}},
                                      2, 1, 1)
                          : sb->bsurf({{c0[0], c0[1], c0[2]}, {c1[0], c1[1], c1[2]}, {c2[0], c2[1], c2[2]},
                                       {c3[0], c3[1], c3[2]}},
                                      2, 1, 1);
        ASSERT_NE(r, nullptr);
        for (double h : {0.7, -1.3}) {
            double q[3], foot[3], uv[2], d = 0;
            at(1.1, 0.4, h, q);
            ASSERT_EQ(kx_ClearancePointSurface(nullptr, q, r, &d, uv, foot), 0);
            EXPECT_NEAR(d, swapUV ? -h : h, 1e-6) << h;
            double f[3];
            at(1.1, 0.4, 0, f);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(foot[c], f[c], 1e-6);
            EXPECT_NEAR(uv[0], swapUV ? 0.2 : 1.1 / 3, 1e-6);
            double e = 0;
            EXPECT_EQ(kx_ClearancePointObject(nullptr, q, r, &e), 1);
            EXPECT_EQ(e, d);
        }
    }
    const double R = 2;
    kx_OBJ oct = sb->sphereOctant(R, 16);
    int32_t orient = 0;
    kx_GetObjectOrient(oct, &orient);
    for (double rq : {1.2, 3.1}) {
        const double q[3] = {rq * 0.48, rq * 0.6, rq * 0.64};
        double d = 0, uv[2], foot[3];
        ASSERT_EQ(kx_ClearancePointSurface(nullptr, q, oct, &d, uv, foot), 0);
        const double h = 1e-5;
        const std::vector<double> g =
            kxtest::surfaceGrid(oct, {uv[0] - h, uv[0] + h, uv[0]}, {uv[1] - h, uv[1] + h, uv[1]});
        ASSERT_EQ(g.size(), 27u);
        auto P = [&](int i, int j, int c) { return g[(i * 3 + j) * 3 + c]; };
        double Su[3], Sv[3];
        for (int c = 0; c < 3; ++c) {
            Su[c] = P(1, 2, c) - P(0, 2, c);
            Sv[c] = P(2, 1, c) - P(2, 0, c);
        }
        const double n[3] = {Su[1] * Sv[2] - Su[2] * Sv[1], Su[2] * Sv[0] - Su[0] * Sv[2], Su[0] * Sv[1] - Su[1] * Sv[0]};
        const double side = (q[0] - foot[0]) * n[0] + (q[1] - foot[1]) * n[1] + (q[2] - foot[2]) * n[2];
        EXPECT_NEAR(std::fabs(d), std::fabs(rq - R), 1e-6) << rq;
        EXPECT_GT(d * side * (orient ? -1 : 1), 0) << rq;
    }
}

} // namespace

namespace {

// The nearest point of a rational quarter ellipse (weights 1, sqrt(1/2), 1;
// its parameter uneven along the arc) from points outside, inside and off
// its plane, between the table's samples: the references are scipy's
// bounded minimisation of |C(t) - q| near the best of 2001 samples.
TEST_F(Clearance, RationalEllipseBetweenSamples) {
    kx_OBJ e = build(model, "EL", "NURBCurve",
                     {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, point(model, "E0", 3, 0, 0), 1.0, point(model, "E1", 3, 1.2, 0),
                      std::sqrt(0.5), point(model, "E2", 0, 1.2, 0), 1.0},
                     {8, 1, 2}, {3});
    ASSERT_NE(e, nullptr);
    const struct {
        double q[3], t, d;
    } cases[] = {
        {{3.5, 1.0, 0.3}, 0.22758021589904154, 0.9492092736234404},
        {{1.0, 0.5, 0.0}, 0.7516567564626953, 0.6244745819191465},
        {{2.0, 2.0, -0.5}, 0.6066501495840111, 1.167173215065707},
    };
    for (const auto &c : cases) {
        double d = -1, t = -1;
        ASSERT_EQ(kx_ClearancePointCurve(nullptr, c.q, e, &d, &t), 1);
        EXPECT_NEAR(d, c.d, 1e-6) << c.q[0];
        EXPECT_NEAR(t, c.t, 1e-5) << c.q[0];
    }
}

// A list of points (and a line among them, which is not measured) against a
// curve and against the default object (the origin): the class line, the
// header of that class, one line per point with pen 0, the curve's
// parameter after the distance, no summary; the rms over the points alone.
TEST_F(Clearance, PointListAgainstACurveAndTheOrigin) {
    kx_OBJ l = build(model, "L", "Line", {kx_DEFAULTOBJECT, point(model, "a", 0, 0, 0), point(model, "b", 2, 0, 0)},
                     {1, 1});
    kx_OBJ p1 = point(model, "P1", 1.5, 4, 0), p2 = point(model, "P2", 0.5, 0, 2);
    kx_OBJ list = build(model, "PTS", "ObjectList", {p1, l, p2}, {}, {3});
    ASSERT_TRUE(l && p1 && p2 && list);
    kx_SetModelPlaces(model, 3);
    auto listing = [&](kx_OBJ target, double *rms) {
        FILE *out = std::tmpfile();
        *rms = kx_PointListClearance(model, list, target, out);
        std::rewind(out);
        std::string s;
        for (int c; (c = std::getc(out)) != EOF;)
            s.push_back(char(c));
        std::fclose(out);
        return s;
    };
    double rms = -1;
    EXPECT_EQ(listing(l, &rms), "2\n pen      X        Y        Z        d        t\n"
                                "  0\t   1.500    4.000    0.000    4.000    0.750\n"
                                "  0\t   0.500    0.000    2.000    2.000    0.250\n");
    EXPECT_NEAR(rms, std::sqrt((16.0 + 4.0) / 2), 1e-9);
    EXPECT_EQ(listing(kx_DEFAULTOBJECT, &rms), "1\n pen      X        Y        Z        d\n"
                                               "  0\t   1.500    4.000    0.000    4.272\n"
                                               "  0\t   0.500    0.000    2.000    2.062\n");
    EXPECT_NEAR(rms, std::sqrt((18.25 + 4.25) / 2), 1e-12);
    EXPECT_NEAR(kx_PointListClearance(model, list, l, nullptr), std::sqrt(10.0), 1e-9);
}

} // namespace

namespace {

// Points at a centre of curvature, where the search's Newton denominator
// |C'|^2 - d.C'' vanishes, and at their one-ulp twins: the centre of a
// semicircle (every point of it is nearest), the centre of curvature of an
// ellipse's vertex and of a point between its vertices (on its evolute).
// The curves lie in an oblique plane away from the origin, in metres and in
// millimetres; the references are the nearest of dense samples of the
// exact circle and ellipse, refined by golden sections.
TEST_F(Clearance, PointsAtACentreOfCurvatureInMetresAndMillimetres) {
    const double ax[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)}, ang = 0.7;
    double R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double k = (i == j ? std::cos(ang) : 0) + (1 - std::cos(ang)) * ax[i] * ax[j];
            const int l = 3 - i - j;
            const double cr = i == j ? 0 : ((j - i + 3) % 3 == 1 ? -1 : 1) * ax[l] * std::sin(ang);
            R[i][j] = k + cr;
        }
    const double o[3] = {0.3, -1.7, 2.9};
    const double a = 3, b = 1.2, th = 0.6;
    struct Case {
        const char *what;
        bool ellipse;
        double local[3];
    } cases[] = {
        {"centre of a semicircle", false, {1, 0, 0}},
        {"centre of curvature of an ellipse's vertex", true, {(a * a - b * b) / a, 0, 0}},
        {"on the evolute of an ellipse",
         true,
         {(a * a - b * b) / a * std::pow(std::cos(th), 3), -(a * a - b * b) / b * std::pow(std::sin(th), 3),
          0}},
    };
    // The nearest distance (in local units) from a local point to the
    // semicircle about (1, 0, 0) or to the quarter ellipse.
    auto reference = [&](bool ellipse, const double q[3]) {
        auto at = [&](double s) {
            const double x = ellipse ? a * std::cos(s) : 1 - std::cos(s),
                         y = ellipse ? b * std::sin(s) : std::sin(s);
            return std::hypot(x - q[0], y - q[1], q[2]);
        };
        const double hi = ellipse ? M_PI / 2 : M_PI;
        const int m = 20000;
        int best = 0;
        for (int i = 1; i <= m; ++i)
            if (at(hi * i / m) < at(hi * best / m)) best = i;
        double lo = hi * std::max(best - 1, 0) / m, up = hi * std::min(best + 1, m) / m;
        for (int it = 0; it < 100; ++it) {
            const double m1 = lo + (up - lo) * 0.382, m2 = up - (up - lo) * 0.382;
            (at(m1) < at(m2) ? up : lo) = (at(m1) < at(m2) ? m2 : m1);
        }
        return at(0.5 * (lo + up));
    };
    for (const double scale : {1.0, 1000.0}) {
        const std::string tag = scale > 1 ? "mm" : "m";
        auto place = [&](const double l[3], double out[3]) {
            for (int i = 0; i < 3; ++i)
                out[i] = scale * (o[i] + R[i][0] * l[0] + R[i][1] * l[1] + R[i][2] * l[2]);
        };
        auto pt = [&](const char *name, double x, double y) {
            const double l[3] = {x, y, 0};
            double g[3];
            place(l, g);
            return point(model, (name + tag).c_str(), g[0], g[1], g[2]);
        };
        kx_OBJ arc = build(model, ("ARC" + tag).c_str(), "Arc",
                           {kx_DEFAULTOBJECT, pt("A", 0, 0), pt("B", 1, 1), pt("C", 2, 0)}, {8, 1, 1});
        kx_OBJ el = build(model, ("EL" + tag).c_str(), "NURBCurve",
                          {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, pt("E0", a, 0), 1.0, pt("E1", a, b),
                           std::sqrt(0.5), pt("E2", 0, b), 1.0},
                          {8, 1, 2}, {3});
        ASSERT_TRUE(arc && el);
        for (const Case &c : cases)
            for (const bool twin : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (twin ? ", one ulp off" : "") +
                             (scale > 1 ? ", mm" : ", m"));
                double q[3];
                place(c.local, q);
                if (twin) q[0] = std::nextafter(q[0], HUGE_VAL);
                const double ref = scale * reference(c.ellipse, c.local);
                kx_OBJ curve = c.ellipse ? el : arc;
                double d = -1, t = -1, x[3];
                ASSERT_EQ(kx_ClearancePointCurve(nullptr, q, curve, &d, &t), 1);
                EXPECT_NEAR(d, ref, 1e-6 * scale);
                ASSERT_TRUE(kx_EvalCurve(curve, &t, 1, 0, 0, x));
                EXPECT_NEAR(std::hypot(x[0] - q[0], x[1] - q[1], x[2] - q[2]), d, 1e-6 * scale);
            }
    }
}

} // namespace
