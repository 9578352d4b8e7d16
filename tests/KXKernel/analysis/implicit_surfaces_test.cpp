// Implicit surfaces: the record made from each kind of cutting object,
// projection onto level sets, unit normals and the signed distance to a
// cutting surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kxkernel/analysis.h"
#include "kxkernel/contours.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::point;

class ImplicitSurfaces : public kxtest::KernelTest {};

TEST_F(ImplicitSurfaces, ProjectionsAndNormalsByKind) {
    ImplicitSurface line{};
    line.kind = -2;
    line.normal[2] = 1; // the z axis through (1, 0, 0)
    line.origin[0] = 1;
    double p[3] = {2, 0, 5}, n[3] = {0, 0, 0};
    kx_ProjectPtToImplicitSurface(&line, 2.0, p);
    EXPECT_NEAR(p[0], 3, 1e-15);
    EXPECT_NEAR(p[2], 5, 1e-15);
    ASSERT_EQ(kx_UnitNormalToImplicitSurface(&line, p, n), 1);
    EXPECT_NEAR(n[0], 1, 1e-15);
    double on[3] = {1, 0, 7};
    kx_ProjectPtToImplicitSurface(&line, 2.0, on);
    EXPECT_EQ(on[0], 1.0) << "a point on the line stays";
    n[0] = 9;
    EXPECT_EQ(kx_UnitNormalToImplicitSurface(&line, on, n), 0);
    EXPECT_EQ(n[0], 9.0) << "no normal: output untouched";

    ImplicitSurface ball{};
    ball.kind = -1;
    double q[3] = {0, 3, 4};
    kx_ProjectPtToImplicitSurface(&ball, 10.0, q);
    EXPECT_NEAR(q[1], 6, 1e-14);
    EXPECT_NEAR(q[2], 8, 1e-14);

    ImplicitSurface ax{};
    ax.kind = 2;
    ax.origin[1] = 1;
    double r[3] = {5, 5, 5}, m[3] = {0, 0, 0};
    kx_ProjectPtToImplicitSurface(&ax, 0.5, r);
    EXPECT_EQ(r[0], 5.0);
    EXPECT_EQ(r[1], 1.5);
    ASSERT_EQ(kx_UnitNormalToImplicitSurface(&ax, r, m), 1);
    EXPECT_EQ(m[1], 1.0);
    // The axis kinds answer the whole unit axis, whatever the vector held.
    for (int k = 1; k <= 3; ++k) {
        ImplicitSurface axis{};
        axis.kind = k;
        double got[3] = {7, -7, 7};
        ASSERT_EQ(kx_UnitNormalToImplicitSurface(&axis, r, got), 1);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], c == k - 1 ? 1.0 : 0.0) << k << " " << c;
    }

    ImplicitSurface plane{};
    plane.kind = 0;
    plane.normal[0] = plane.normal[1] = std::sqrt(0.5);
    double s[3] = {0, 0, 3};
    kx_ProjectPtToImplicitSurface(&plane, 1.0, s);
    EXPECT_NEAR(s[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(s[1], std::sqrt(0.5), 1e-15);
    EXPECT_EQ(s[2], 3.0);

    // Records placed away from the origin, each projecting (4, 6, 3).
    struct Case {
        const char *what;
        int kind;
        double normal[3], origin[3], level, expected[3];
    } cases[] = {
        {"plane z = 3 + 0.5", 0, {0, 0, 1}, {1, 2, 3}, 0.5, {4, 6, 3.5}},
        {"axis plane z = 1 + 4", 3, {0, 0, 1}, {0, 0, 1}, 4.0, {4, 6, 5}},
        {"sphere of radius 10 about (1, 2, 3)", -1, {0, 0, 0}, {1, 2, 3}, 10.0, {7, 10, 3}},
        {"the sphere's centre stays", -1, {0, 0, 0}, {4, 6, 3}, 10.0, {4, 6, 3}},
        {"cylinder of radius 10 about the line x = 1, y = 2", -2, {0, 0, 1}, {1, 2, 3}, 10.0, {7, 10, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImplicitSurface rec{};
        rec.kind = c.kind;
        for (int k = 0; k < 3; ++k) {
            rec.normal[k] = c.normal[k];
            rec.origin[k] = c.origin[k];
        }
        double pt[3] = {4, 6, 3};
        kx_ProjectPtToImplicitSurface(&rec, c.level, pt);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pt[k], c.expected[k], 1e-12) << k;
    }
}

// The system planes are planes of kind 0 through the origin; their unit
// normal fills all three components (a caller's vector is not read).
TEST_F(ImplicitSurfaces, SystemPlanesArePlanesThroughTheOrigin) {
    kx_OBJ planes[3] = {kx_PLANEX0OBJECT, kx_PLANEY0OBJECT, kx_PLANEZ0OBJECT};
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        ImplicitSurface s{};
        s.kind = 9;
        ASSERT_EQ(kx_MakeImplicitSurface(planes[a], &s), 0);
        EXPECT_EQ(s.kind, 0);
        EXPECT_EQ(s.surface, nullptr);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(s.origin[c], 0.0);
            EXPECT_EQ(s.normal[c], c == a ? 1.0 : 0.0);
        }
        const double p[3] = {2, -3, 5};
        double f = 0, n[3] = {7, 7, 7};
        ASSERT_EQ(kx_EvalImplicitSurface(&s, p, &f), 0);
        EXPECT_EQ(f, p[a]);
        ASSERT_EQ(kx_UnitNormalToImplicitSurface(&s, p, n), 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(n[c], c == a ? 1.0 : 0.0) << c;
        double q[3] = {2, -3, 5};
        kx_ProjectPtToImplicitSurface(&s, 0.5, q);
        EXPECT_EQ(q[a], 0.5);
    }
    // The station cut of the hydrostatics: the X=0 plane contoured at x = 1
    // on a sphere of radius 2 (the Hermite table good to about 1e-5 of it).
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ sphere = sb.sphereOctant(2.0, 8);
    ImplicitSurface x0{};
    ASSERT_EQ(kx_MakeImplicitSurface(kx_PLANEX0OBJECT, &x0), 0);
    kx::ScopedArray P, Du, Dv, F;
    ASSERT_EQ(kx_TabulateImplicitValues(sphere, &x0, 0, &P, &Du, &Dv, &F, nullptr), 0);
    ContourPoint *list = nullptr;
    int count = 0;
    ASSERT_EQ(kx_Contour(sphere, 1.0, &x0, 0, &P, &Du, &Dv, &F, 1, nullptr, &list, &count, nullptr), 0);
    ASSERT_GT(count, 2);
    ContourPoint c{};
    while (list) {
        list = kx_GetContourNode(list, &c);
        EXPECT_NEAR(c.xyz[0], 1, 1e-4);
        EXPECT_NEAR(std::hypot(c.xyz[1], c.xyz[2]), std::sqrt(3.0), 2e-4);
        EXPECT_NEAR(c.tangent[0], 0, 1e-3);
    }
    // The default object is the origin as a point cut.
    ImplicitSurface o{};
    ASSERT_EQ(kx_MakeImplicitSurface(kx_DEFAULTOBJECT, &o), 0);
    EXPECT_EQ(o.kind, -1);
    const double p[3] = {3, 4, 0};
    double f = 0;
    ASSERT_EQ(kx_EvalImplicitSurface(&o, p, &f), 0);
    EXPECT_EQ(f, 5.0);
}

// A flat patch used as cutting object is its plane (kind 0): a point is
// projected onto it, and the normal follows the patch's orientation. A
// patch bent by far less than its tolerance of flatness stays a surface.
TEST_F(ImplicitSurfaces, FlatSurfaceIsItsPlane) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ flat = sb.plane(-2, -2, 4, 4, 0);
    for (int orient : {0, 1}) {
        SCOPED_TRACE(orient);
        ASSERT_EQ(kx_SetObjectOrient(flat, orient), 1);
        kx_InvalidateObjectAndDependencies(flat);
        ImplicitSurface s{};
        ASSERT_EQ(kx_MakeImplicitSurface(flat, &s), 0);
        ASSERT_EQ(s.kind, 0);
        EXPECT_NEAR(s.origin[2], 0, 1e-15);
        EXPECT_NEAR(std::fabs(s.normal[2]), 1, 1e-15);
        double p[3] = {1, 0.5, -3};
        kx_ProjectPtToImplicitSurface(&s, 0.0, p);
        EXPECT_NEAR(p[0], 1, 1e-15);
        EXPECT_NEAR(p[1], 0.5, 1e-15);
        EXPECT_NEAR(p[2], 0, 1e-15);
        // u runs along x and v along y: S_u x S_v is +z, reversed by the
        // orientation.
        const double above[3] = {0.3, 0.2, 2};
        double f = 0;
        ASSERT_EQ(kx_EvalImplicitSurface(&s, above, &f), 0);
        EXPECT_NEAR(f, orient ? -2 : 2, 1e-12);
    }
    kx_OBJ bent = sb.bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1e-6}}, 2, 1, 1);
    ImplicitSurface b{};
    ASSERT_EQ(kx_MakeImplicitSurface(bent, &b), 0);
    EXPECT_EQ(b.kind, -3);
    EXPECT_EQ(b.surface, bent);
}

TEST_F(ImplicitSurfaces, SignedDistanceToACuttingSphere) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ sphere = sb.sphereOctant(2.0, 32);
    struct Case {
        double x, y, z;
    };
    for (const Case &c : {Case{1.5, 2.0, 1.0}, Case{0.5, 0.6, 0.7}}) {
        const double p[3] = {c.x, c.y, c.z};
        double foot[2] = {-1, -1}, d = 0;
        ASSERT_EQ(kx_CuttingSurfaceDistance(sphere, p, 0, foot, &d), 0);
        EXPECT_NEAR(std::fabs(d), std::fabs(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) - 2), 1e-4);
        EXPECT_GE(foot[0], 0);
    }
    // Inside and outside lie on opposite sides.
    const double in[3] = {0.5, 0.6, 0.7}, out[3] = {1.5, 2.0, 1.0};
    double di = 0, dout = 0;
    kx_CuttingSurfaceDistance(sphere, in, 0, nullptr, &di);
    kx_CuttingSurfaceDistance(sphere, out, 0, nullptr, &dout);
    EXPECT_LT(di * dout, 0);
    // The normal at a point outside the octant's sphere points along the radius.
    ImplicitSurface cut{};
    ASSERT_EQ(kx_MakeImplicitSurface(sphere, &cut), 0);
    ASSERT_EQ(cut.kind, -3);
    double n[3];
    ASSERT_EQ(kx_UnitNormalToImplicitSurface(&cut, out, n), 1);
    const double r = std::sqrt(1.5 * 1.5 + 4 + 1);
    EXPECT_NEAR(std::fabs(n[0] * 1.5 + n[1] * 2 + n[2] * 1) / r, 1, 1e-4);
    // The normal is the gradient of the value, inside and outside, with the
    // sphere either way round: a step h along it adds h to the value.
    for (int orient : {0, 1}) {
        kx_SetObjectOrient(sphere, orient);
        kx_InvalidateObjectAndDependencies(sphere);
        ASSERT_EQ(kx_ForceValidTable(sphere), 1);
        for (const double *q : {in, out}) {
            double g[3] = {0, 0, 0}, v0 = 0, v1 = 0;
            ASSERT_EQ(kx_UnitNormalToImplicitSurface(&cut, q, g), 1);
            const double h = 1e-3, q1[3] = {q[0] + h * g[0], q[1] + h * g[1], q[2] + h * g[2]};
            ASSERT_EQ(kx_EvalImplicitSurface(&cut, q, &v0), 0);
            ASSERT_EQ(kx_EvalImplicitSurface(&cut, q1, &v1), 0);
            EXPECT_NEAR((v1 - v0) / h, 1.0, 1e-3) << orient << " " << q[0];
        }
    }
    kx_SetObjectOrient(sphere, 0);
    kx_InvalidateObjectAndDependencies(sphere);
    EXPECT_EQ(kx_CuttingSurfaceDistance(point(model, "P"), in, 0, nullptr, &di), 1);
}

// Points where the damped projection steps do not settle within their
// count, so that the foot has to be bracketed.
// A smooth cutter with a tight bend: a cubic profile in (x, z) through a
// corner of control points near (3, -1), swept along w = (4 k, 4, 0); with
// k = 0.9 the sweep is skew, so that u and v pull on each other. From below
// the bend the steps jump to and fro across the foot; the bracketed foot
// gives the distance that a search along the profile alone finds (for each
// u the nearest point of the sweep's line through the profile is known),
// with the normal pointing into the bend.
// A creased cutter (the V of degree 1 across its crease) seen from below
// the crease: no foot has a normal through the point, so no distance is
// given (result 2), where a step that is only made shorter would stop
// anywhere near the crease and give a distance that is not the point's.
TEST_F(ImplicitSurfaces, UnsettledProjectionIsBracketed) {
    kxtest::SurfaceBuilder sb(model);
    struct Case {
        double k, x, y, z;
    } cases[] = {{0, 2.58, 1.7, -1.05},  {0, 2.7, 1.7, -0.97},    {0, 2.74, 2.4, -0.92},
                 {0, 3.3, 2.4, -0.95},   {0.9, 2.8, 1.0, -1.31},  {0.9, 4.74, 1.0, -1.05},
                 {0.9, 5.28, 1.7, -1.16}, {0.9, 4.28, 1.35, -0.88}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "k " << c.k << " at " << c.x << " " << c.y << " " << c.z);
        const double sx = 4 * c.k;
        kx_OBJ bend = sb.bsurf({{1, 0, 1},
                                {2.9, 0, -0.9},
                                {3, 0, -1},
                                {3.1, 0, -0.9},
                                {5, 0, 1},
                                {1 + sx, 4, 1},
                                {2.9 + sx, 4, -0.9},
                                {3 + sx, 4, -1},
                                {3.1 + sx, 4, -0.9},
                                {5 + sx, 4, 1}},
                               5, 3, 1);
        ASSERT_NE(bend, nullptr);
        const double p[3] = {c.x, c.y, c.z}, w[3] = {sx, 4, 0};
        // The distance from p to the sweep's line through the profile
        // point at u; the nearest of 4000 samples, then golden sections.
        auto dist = [&](double u) {
            const double uv[2] = {u, 0};
            double q[3];
            if (!kx_SurfacePt(bend, uv, q)) return HUGE_VAL;
            const double e[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
            const double t = (e[0] * w[0] + e[1] * w[1]) / (w[0] * w[0] + w[1] * w[1]);
            return std::sqrt((e[0] - t * w[0]) * (e[0] - t * w[0]) + (e[1] - t * w[1]) * (e[1] - t * w[1]) +
                             e[2] * e[2]);
        };
        int best = 0;
        for (int i = 1; i <= 4000; ++i)
            if (dist(i / 4000.0) < dist(best / 4000.0)) best = i;
        double a = std::max(0.0, (best - 1) / 4000.0), b = std::min(1.0, (best + 1) / 4000.0);
        const double g = (std::sqrt(5.0) - 1) / 2;
        for (int k = 0; k < 80; ++k) {
            const double l = b - g * (b - a), r = a + g * (b - a);
            if (dist(l) < dist(r))
                b = r;
            else
                a = l;
        }
        double foot[2] = {-1, -1}, d = 0;
        ASSERT_EQ(kx_CuttingSurfaceDistance(bend, p, 0, foot, &d), 0);
        EXPECT_NEAR(foot[0], 0.5 * (a + b), 1e-3);
        EXPECT_NEAR(std::fabs(d), dist(0.5 * (a + b)), 1e-6);
        // Below the whole surface: on the side away from its normal.
        double lowest = HUGE_VAL;
        for (int i = 0; i <= 4000; ++i) {
            const double uv[2] = {i / 4000.0, 0};
            double q[3];
            ASSERT_TRUE(kx_SurfacePt(bend, uv, q));
            lowest = std::min(lowest, q[2]);
        }
        if (c.z < lowest) EXPECT_LT(d, 0);
    }

    kx_OBJ vee = sb.bsurf({{1, 0, 1}, {3, 0, -1}, {5, 0, 1}, {1, 4, 1}, {3, 4, -1}, {5, 4, 1}}, 3, 1, 1);
    ASSERT_NE(vee, nullptr);
    const double below[3] = {3.05, 2, -1.8};
    double d = 99;
    EXPECT_EQ(kx_CuttingSurfaceDistance(vee, below, 0, nullptr, &d), 2);
}

// A creased cutter: the V z = |x - 3| - 1 over 1 <= x <= 5, 0 <= y <= 4 (a
// BSurf of degree 1 across the crease), its normal pointing into the V. The
// value of its record is the signed distance the cutting-surface search
// gives, and it agrees with the distance to the nearer wing; the plane z = 0
// is cut where the V crosses it, at x = 2 and x = 4.
TEST_F(ImplicitSurfaces, CreasedCuttingSurfaceIsItsSignedDistance) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ vee = sb.bsurf({{1, 0, 1}, {3, 0, -1}, {5, 0, 1}, {1, 4, 1}, {3, 4, -1}, {5, 4, 1}}, 3, 1, 1);
    ASSERT_NE(vee, nullptr);
    ImplicitSurface cut{};
    ASSERT_EQ(kx_MakeImplicitSurface(vee, &cut), 0);
    ASSERT_EQ(cut.kind, -3);
    // The signed distance to the wing segment from a to b in (x, z), its
    // normal (-dz, dx) / length (into the V).
    auto wing = [](double x, double z, double ax, double az, double bx, double bz) {
        const double ex = bx - ax, ez = bz - az, L = std::hypot(ex, ez);
        return ((x - ax) * -ez + (z - az) * ex) / L;
    };
    struct Case {
        double x, y, z, want;
    } cases[] = {
        {3, 2, 0, wing(3, 0, 3, -1, 5, 1)},
        {3.3, 1, 0.2, wing(3.3, 0.2, 3, -1, 5, 1)},
        {2.4, 3, 0, wing(2.4, 0, 1, 1, 3, -1)},
        {1.5, 2, -0.5, wing(1.5, -0.5, 1, 1, 3, -1)},
        {4.2, 1.5, -0.5, wing(4.2, -0.5, 3, -1, 5, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        const double p[3] = {c.x, c.y, c.z};
        double direct = 0, f = 99;
        ASSERT_EQ(kx_CuttingSurfaceDistance(vee, p, 0, nullptr, &direct), 0);
        ASSERT_EQ(kx_EvalImplicitSurface(&cut, p, &f), 0);
        EXPECT_EQ(f, direct);
        EXPECT_NEAR(f, c.want, 1e-6);
    }
    // A cutter that cannot be tabulated: result 1 and the value 0.
    ImplicitSurface broken = cut;
    broken.surface = point(model, "P", 1, 2, 3);
    const double p[3] = {3, 2, 0};
    double f = 99;
    EXPECT_EQ(kx_EvalImplicitSurface(&broken, p, &f), 1);
    EXPECT_EQ(f, 0.0);

    kx_OBJ host = sb.plane(1.5, 0.5, 3, 3, 0);
    kx::ScopedArray P, Du, Dv, F;
    ASSERT_EQ(kx_TabulateImplicitValues(host, &cut, 0, &P, &Du, &Dv, &F, nullptr), 0);
    ContourPoint *list = nullptr;
    int count = 0;
    ASSERT_EQ(kx_Contour(host, 0.0, &cut, 0, &P, &Du, &Dv, &F, 1, nullptr, &list, &count, nullptr), 0);
    ASSERT_GE(count, 4);
    ContourPoint c{};
    int left = 0, right = 0;
    while (list) {
        list = kx_GetContourNode(list, &c);
        const double x = c.xyz[0];
        EXPECT_NEAR(std::fabs(x - 3), 1, 1e-6) << x;
        (x < 3 ? left : right)++;
    }
    EXPECT_GT(left, 1);
    EXPECT_GT(right, 1);
}

} // namespace

namespace {

// Records made from model objects placed away from the origin and tilted:
// a point gives |p - c| (a sphere about it at each level), a line the
// distance from the infinite line, a Frame3 plane the signed distance
// along its normal; each value at points on both sides, and the level set
// through a projected point has that value.
TEST_F(ImplicitSurfaces, ValuesOfPointLineAndPlaneCutsAwayFromTheOrigin) {
    const double c[3] = {1.5, -2, 0.75}, d[3] = {2, 1, -2}; // line through c along d (length 3)
    kx_OBJ ctr = point(model, "C", c[0], c[1], c[2]);
    kx_OBJ ln = kxtest::build(model, "L", "Line",
                              {kx_DEFAULTOBJECT, ctr, point(model, "D", c[0] + d[0], c[1] + d[1], c[2] + d[2])},
                              {4, 1});
    // Frame3 at c: x axis towards (c + d), xy plane through c + (0, 1, 0),
    // so its normal is d x (0, 1, 0) / |..| = (2, 0, 2) / sqrt(8).
    kx_OBJ fr = kxtest::build(model, "F", "Frame3",
                              {ctr, kx_GetObjectFromName(model, "D"), point(model, "Y", c[0], c[1] + 1, c[2])});
    ASSERT_TRUE(ln && fr);
    ImplicitSurface pt{}, line{}, plane{};
    ASSERT_EQ(kx_MakeImplicitSurface(ctr, &pt), 0);
    ASSERT_EQ(kx_MakeImplicitSurface(ln, &line), 0);
    ASSERT_EQ(kx_MakeImplicitSurface(fr, &plane), 0);
    EXPECT_EQ(pt.kind, -1);
    EXPECT_EQ(line.kind, -2);
    EXPECT_EQ(plane.kind, 0);
    const double nz[3] = {std::sqrt(0.5), 0, std::sqrt(0.5)};
    const double pts[][3] = {{4, 1, -3}, {-2, 0.5, 2}, {1.5, -2, 0.75}, {0, 0, 0}, {3.5, -1, -1.25}};
    for (const auto &p : pts) {
        const double w[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double r = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        const double along = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / 3;
        const double toLine = std::sqrt(std::max(0.0, r * r - along * along));
        const double signedDist = w[0] * nz[0] + w[1] * nz[1] + w[2] * nz[2];
        double f = -1;
        ASSERT_EQ(kx_EvalImplicitSurface(&pt, p, &f), 0);
        EXPECT_NEAR(f, r, 1e-12);
        ASSERT_EQ(kx_EvalImplicitSurface(&line, p, &f), 0);
        EXPECT_NEAR(f, toLine, 1e-12);
        ASSERT_EQ(kx_EvalImplicitSurface(&plane, p, &f), 0);
        EXPECT_NEAR(std::fabs(f), std::fabs(signedDist), 1e-12);
        // The sign follows the frame's own normal.
        double pn[3] = {0, 0, 0};
        ASSERT_EQ(kx_UnitNormalToImplicitSurface(&plane, p, pn), 1);
        EXPECT_NEAR(f, signedDist * (pn[0] * nz[0] + pn[2] * nz[2]), 1e-12);
        // Projected to the level 1.25 each lies on that level.
        for (const ImplicitSurface *s : {&pt, &line, &plane}) {
            double q[3] = {p[0], p[1], p[2]};
            kx_ProjectPtToImplicitSurface(s, 1.25, q);
            ASSERT_EQ(kx_EvalImplicitSurface(s, q, &f), 0);
            if (r > 0 && (s != &line || toLine > 0)) EXPECT_NEAR(f, 1.25, 1e-12) << s->kind;
        }
    }
}

} // namespace
