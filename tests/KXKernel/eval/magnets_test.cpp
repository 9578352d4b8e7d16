// Magnets on exact planes, cylinders and spheres: every type lies on its
// host surface where its definition puts it, the proximity search reports a
// search that does not converge, and the magnet errors by small models.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::Arg;
using kxtest::build;
using kxtest::point;

class Magnets : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
        plane = sb->plane(-2, -2, 4, 4, 1.0);
        cyl = sb->cylinderQuarter(2.0, 3.0);
        sphere = sb->sphereOctant(1.5);
    }
    std::string name() { return sb->name("M"); }
    kx_OBJ magnet(const char *type, std::vector<Arg> args, std::vector<int32_t> ints = {}) {
        return build(model, name().c_str(), type, args, ints);
    }
    // Distance of a point from each host's own surface equation.
    static double offPlane(const double p[3]) { return p[2] - 1.0; }
    static double offCylinder(const double p[3]) { return std::hypot(p[0], p[1]) - 2.0; }
    static double offSphere(const double p[3]) {
        return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - 1.5;
    }
    // The magnet's point, host and (u, v), checked against its surface.
    void expectOn(kx_OBJ m, kx_OBJ host, double (*off)(const double *), double tol = 1e-9) {
        ASSERT_NE(m, nullptr);
        double p[3];
        ASSERT_EQ(kx_EvalPoint(m, p), 1) << "error " << kx_GetObjectError(m);
        EXPECT_NEAR(off(p), 0.0, tol);
        kx_OBJ h = nullptr;
        double uv[2], q[3];
        ASSERT_EQ(kx_EvalMagnet(m, &h, uv), 1);
        EXPECT_EQ(h, host);
        ASSERT_EQ(kx_SurfacePt(host, uv, q), 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(q[c], p[c], 1e-9);
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
    kx_OBJ plane = nullptr, cyl = nullptr, sphere = nullptr;
};

TEST_F(Magnets, AbsAndRelMagnetsGiveTheirParameters) {
    struct Host {
        kx_OBJ s;
        double (*off)(const double *);
    };
    for (const Host h : {Host{plane, offPlane}, Host{cyl, offCylinder}, Host{sphere, offSphere}}) {
        kx_OBJ a = magnet("AbsMagnet", {h.s, 0.25, 0.75});
        expectOn(a, h.s, h.off);
        kx_OBJ host = nullptr;
        double u = 0, v = 0;
        ASSERT_EQ(kx_Magnet(a, &host, &u, &v), 1);
        EXPECT_EQ(u, 0.25);
        EXPECT_EQ(v, 0.75);
        kx_OBJ r = magnet("RelMagnet", {a, 0.0, 0.0});
        expectOn(r, h.s, h.off);
        double pa[3], pr[3];
        kx_EvalPoint(a, pa);
        kx_EvalPoint(r, pr);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pa[c], pr[c]);
        kx_OBJ r2 = magnet("RelMagnet", {a, 0.1, -0.2});
        expectOn(r2, h.s, h.off);
        ASSERT_EQ(kx_Magnet(r2, &host, &u, &v), 1);
        EXPECT_NEAR(u, 0.35, 1e-15);
        EXPECT_NEAR(v, 0.55, 1e-15);
    }
}

TEST_F(Magnets, ProjectionsLandOnTheRadius) {
    // Normal projection (the target is the host itself) of points around
    // the sphere: the foot is the radial point at radius 1.5.
    for (const std::vector<double> &P :
         std::vector<std::vector<double>>{{2, 1, 1}, {0.3, 0.2, 0.1}, {1, 3, 0.5}}) {
        kx_OBJ p = point(model, name().c_str(), P[0], P[1], P[2]);
        kx_OBJ m = magnet("ProjMagnet", {p, sphere, sphere});
        expectOn(m, sphere, offSphere, 1e-8);
        double q[3];
        kx_EvalPoint(m, q);
        const double r = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(q[c], P[c] * 1.5 / r, 1e-5); // the search stops within 1e-6 x size
    }
    // Along a plane's normal onto the flat plane: exact.
    kx_OBJ p = point(model, name().c_str(), 0.3, -0.7, 5.0);
    kx_OBJ m = magnet("ProjMagnet", {p, plane, kx_PLANEZ0OBJECT});
    double q0[3];
    ASSERT_EQ(kx_EvalPoint(m, q0), 1) << kx_GetObjectError(m);
    EXPECT_NEAR(q0[0], 0.3, 1e-12);
    EXPECT_NEAR(q0[1], -0.7, 1e-12);
    EXPECT_NEAR(q0[2], 1.0, 1e-12);
    // Towards a point target: along the line from the target through P.
    kx_OBJ o = point(model, name().c_str(), 0, 0, 0);
    kx_OBJ c = point(model, name().c_str(), 4, 4, 1.5);
    kx_OBJ mc = magnet("ProjMagnet", {c, cyl, o});
    expectOn(mc, cyl, offCylinder, 1e-8);
    double q[3];
    kx_EvalPoint(mc, q);
    EXPECT_NEAR(q[0], q[1], 1e-8); // on the line through the origin
    // Away from a line target: along the part of P - O square to the line,
    // here the line through (0.2, -0.3, 2) along (1, 1, 2) and P = (0.5,
    // 0.5, 1.5) (the foot on z = 1 found with numpy).
    kx_OBJ axis = build(model, name().c_str(), "Line",
                        {kx_DEFAULTOBJECT, point(model, name().c_str(), 0.2, -0.3, 2),
                         point(model, name().c_str(), 1.2, 0.7, 4)},
                        {1, 1});
    kx_OBJ ml = magnet("ProjMagnet", {point(model, name().c_str(), 0.5, 0.5, 1.5), plane, axis});
    ASSERT_EQ(kx_EvalPoint(ml, q), 1) << kx_GetObjectError(ml);
    EXPECT_NEAR(q[0], 0.765625, 1e-12);
    EXPECT_NEAR(q[1], 1.234375, 1e-12);
    EXPECT_NEAR(q[2], 1.0, 1e-12);
}

TEST_F(Magnets, ProximityFindsTheFoot) {
    kx_OBJ t = point(model, name().c_str(), 1.0, 2.0, 2.5);
    kx_OBJ m = magnet("ProxMagnet", {sphere, t}, {0, 0});
    expectOn(m, sphere, offSphere, 1e-8);
    double q[3];
    kx_EvalPoint(m, q);
    const double r = std::sqrt(1.0 + 4.0 + 6.25);
    // The simplex stops on a change of the distance below 1e-6, so the foot
    // is found to about its square root.
    EXPECT_NEAR(q[0], 1.0 * 1.5 / r, 2e-3);
    EXPECT_NEAR(q[1], 2.0 * 1.5 / r, 2e-3);
    EXPECT_NEAR(q[2], 2.5 * 1.5 / r, 2e-3);
    // The hypercube search too.
    expectOn(magnet("ProxMagnet", {plane, t}, {0, 1}), plane, offPlane);
}

// The hypercube method with the target on a curved host or a hair off it,
// in metres and in millimetres: the foot is the target's central projection
// onto the sphere (and its radial projection onto the cylinder), not a point
// on the patch's edge.
TEST_F(Magnets, HypercubeProximityWithTheTargetOnOrNearTheHost) {
    for (double scale : {1.0, 1000.0}) {
        const double R = 1.5 * scale, Rc = 2.0 * scale;
        kx_OBJ ball = scale == 1.0 ? sphere : sb->sphereOctant(R);
        kx_OBJ drum = scale == 1.0 ? cyl : sb->cylinderQuarter(Rc, 3.0 * scale);
        const double where[3][2] = {{0.37, 0.52}, {1.1, 0.2}, {0.8, 1.2}};
        for (const auto &ab : where)
            for (double off : {0.0, 0.01, -0.004, 1e-9}) {
                SCOPED_TRACE(::testing::Message() << "scale " << scale << " at " << ab[0] << ", " << ab[1]
                                                  << " off " << off);
                const double dir[3] = {std::cos(ab[0]) * std::cos(ab[1]), std::sin(ab[0]) * std::cos(ab[1]),
                                       std::sin(ab[1])};
                const double r = R + off * scale;
                kx_OBJ t = point(model, name().c_str(), r * dir[0], r * dir[1], r * dir[2]);
                kx_OBJ m = magnet("ProxMagnet", {ball, t}, {0, 1});
                double q[3];
                ASSERT_EQ(kx_EvalPoint(m, q), 1) << kx_GetObjectError(m);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(q[c], R * dir[c], 1e-5 * scale) << c;
                // The cylinder: the foot keeps the target's height.
                const double z = 3.0 * scale * (0.2 + 0.25 * ab[1]), rc = Rc + off * scale;
                kx_OBJ tc = point(model, name().c_str(), rc * std::cos(ab[0]), rc * std::sin(ab[0]), z);
                kx_OBJ mc = magnet("ProxMagnet", {drum, tc}, {0, 1});
                ASSERT_EQ(kx_EvalPoint(mc, q), 1) << kx_GetObjectError(mc);
                EXPECT_NEAR(q[0], Rc * std::cos(ab[0]), 1e-5 * scale);
                EXPECT_NEAR(q[1], Rc * std::sin(ab[0]), 1e-5 * scale);
                EXPECT_NEAR(q[2], z, 1e-5 * scale);
            }
    }
}

TEST_F(Magnets, ProximityThatDoesNotConvergeIsAnError) {
    // The farthest point of a plane from a point runs away without end: the
    // search stops without converging and the magnet says so.
    kx_OBJ t = point(model, name().c_str(), 0.1, 0.2, 3.0);
    kx_OBJ m = magnet("ProxMagnet", {plane, t}, {1, 0});
    double p[3];
    EXPECT_EQ(kx_EvalPoint(m, p), 0);
    EXPECT_EQ(kx_GetObjectError(m), 174);
}

TEST_F(Magnets, LinesThroughTheHosts) {
    // XYZMagnet: the frame's z line at x = 0.5, y = 0.25 through the plane
    // z = 1, and the x line at y = 0.5, z = 1 through the cylinder.
    kx_OBJ xyz = magnet("XYZMagnet", {plane, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 0.5, 0.25}, {3});
    expectOn(xyz, plane, offPlane);
    double q[3];
    kx_EvalPoint(xyz, q);
    EXPECT_NEAR(q[0], 0.5, 1e-12);
    EXPECT_NEAR(q[1], 0.25, 1e-12);
    kx_OBJ xc = magnet("XYZMagnet", {cyl, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 0.5, 1.0}, {1});
    expectOn(xc, cyl, offCylinder, 1e-8);
    kx_EvalPoint(xc, q);
    EXPECT_NEAR(q[1], 0.5, 1e-6); // within the intersection tolerance
    EXPECT_NEAR(q[2], 1.0, 1e-6);
    // IntMagnet with a line through the sphere's octant.
    kx_OBJ a = point(model, name().c_str(), 0, 0, 0), b = point(model, name().c_str(), 1, 1, 1);
    kx_OBJ line = build(model, name().c_str(), "Line", {kx_DEFAULTOBJECT, a, b}, {1, 1});
    ASSERT_NE(line, nullptr);
    kx_OBJ im = magnet("IntMagnet", {sphere, line});
    expectOn(im, sphere, offSphere, 1e-8);
    kx_EvalPoint(im, q);
    EXPECT_NEAR(q[0], 1.5 / std::sqrt(3.0), 1e-6);
    // The same diagonal as a polyline, entered by a bead on it.
    kx_OBJ poly =
        build(model, name().c_str(), "BCurve",
              {kx_DEFAULTOBJECT, a, point(model, name().c_str(), 0.5, 0.5, 0.5), b}, {8, 1, 1}, {3});
    ASSERT_NE(poly, nullptr);
    kx_OBJ ib = magnet("IntMagnet", {sphere, build(model, name().c_str(), "AbsBead", {poly, 0.7})});
    expectOn(ib, sphere, offSphere, 1e-8);
    kx_EvalPoint(ib, q);
    EXPECT_NEAR(q[0], 1.5 / std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(q[2], 1.5 / std::sqrt(3.0), 1e-6);
    // XYZMagnet in a frame away from the origin, measured from its origin;
    // an axis option other than 1, 2 or 3 is refused.
    kx_OBJ fr = build(model, name().c_str(), "EulerFrame",
                      {point(model, name().c_str(), 0.1, 0.2, 0), kx_DEFAULTOBJECT, 0.0, 0.0, 0.0});
    kx_OBJ xf = magnet("XYZMagnet", {plane, fr, kx_DEFAULTOBJECT, 0.5, 0.25}, {3});
    ASSERT_EQ(kx_EvalPoint(xf, q), 1) << kx_GetObjectError(xf);
    EXPECT_NEAR(q[0], 0.6, 1e-12);
    EXPECT_NEAR(q[1], 0.45, 1e-12);
    for (int opt : {0, 4}) {
        kx_OBJ bad = magnet("XYZMagnet", {plane, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 0.5, 0.25}, {opt});
        EXPECT_EQ(kx_EvalPoint(bad, q), 0);
        EXPECT_EQ(kx_GetObjectError(bad), KX_ERR_BAD_TYPE_INDEX);
    }
}

// Along the frame's y axis the two lengths are the z and the x coordinates
// (taken cyclically after y), here in a frame turned a quarter about z.
TEST_F(Magnets, AlongYTheLengthsAreZThenX) {
    kx_OBJ fr = build(model, name().c_str(), "EulerFrame",
                      {point(model, name().c_str(), 0, 0, 0), kx_DEFAULTOBJECT, 90.0, 0.0, 0.0}); // x = Y, y = -X
    kx_OBJ m = magnet("XYZMagnet", {sphere, fr, kx_DEFAULTOBJECT, 0.3, 1.1}, {2});
    expectOn(m, sphere, offSphere, 1e-8);
    double q[3];
    ASSERT_EQ(kx_EvalPoint(m, q), 1);
    // Within the intersection tolerance, 1e-6 of the host's size.
    EXPECT_NEAR(q[0], std::sqrt(2.25 - 1.21 - 0.09), 1e-5);
    EXPECT_NEAR(q[1], 1.1, 1e-5);
    EXPECT_NEAR(q[2], 0.3, 1e-5);
}

TEST_F(Magnets, TangentMagnetMovesAlongTheSnakeInUV) {
    // A straight snake from (0.2, 0.3) to (0.5, 0.7): unit (u, v) tangent
    // (0.6, 0.8); 0.1 along it from the ring at t = 0.5, (0.35, 0.5).
    kx_OBJ snake = build(
        model, name().c_str(), "LineSnake",
        {kx_DEFAULTOBJECT, magnet("AbsMagnet", {plane, 0.2, 0.3}), magnet("AbsMagnet", {plane, 0.5, 0.7})},
        {4, 1});
    kx_OBJ ring = build(model, name().c_str(), "AbsRing", {snake, 0.5});
    kx_OBJ tm = magnet("TanMagnet", {ring, 0.1});
    kx_OBJ h = nullptr;
    double u = 0, v = 0;
    ASSERT_EQ(kx_Magnet(tm, &h, &u, &v), 1) << kx_GetObjectError(tm);
    EXPECT_EQ(h, plane);
    EXPECT_NEAR(u, 0.41, 1e-12);
    EXPECT_NEAR(v, 0.58, 1e-12);
}

TEST_F(Magnets, CopyAndListMagnets) {
    kx_OBJ a = magnet("AbsMagnet", {plane, 0.3, 0.6});
    kx_OBJ c = magnet("CopyMagnet", {a, sphere, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT});
    expectOn(c, sphere, offSphere);
    kx_OBJ h = nullptr;
    double u = 0, v = 0;
    kx_Magnet(c, &h, &u, &v);
    EXPECT_EQ(u, 0.3);
    EXPECT_EQ(v, 0.6);
    kx_OBJ b = magnet("AbsMagnet", {cyl, 0.5, 0.5});
    kx_OBJ list = build(model, name().c_str(), "ObjectList", {a, b}, {}, {2});
    ASSERT_NE(list, nullptr);
    expectOn(magnet("LSMagnet", {list, 2.0}), cyl, offCylinder);
}

// Each coordinate through its own graph: u by the first, v by the second.
TEST_F(Magnets, CopyMagnetMapsEachCoordinateThroughItsGraph) {
    kx_OBJ a = magnet("AbsMagnet", {plane, 0.3, 0.6});
    kx_OBJ gu = build(model, name().c_str(), "BGraph", {0.0, 0.2, 1.0}, {2}, {3}); // 0.4 t (1 - t) + t^2
    kx_OBJ gv = build(model, name().c_str(), "BGraph", {0.0, 0.7, 1.0}, {2}, {3}); // 1.4 t (1 - t) + t^2
    kx_OBJ c = magnet("CopyMagnet", {a, sphere, gu, gv});
    expectOn(c, sphere, offSphere);
    kx_OBJ h = nullptr;
    double u = 0, v = 0;
    ASSERT_EQ(kx_Magnet(c, &h, &u, &v), 1) << kx_GetObjectError(c);
    EXPECT_EQ(h, sphere);
    EXPECT_NEAR(u, 0.4 * 0.3 * 0.7 + 0.09, 1e-14);
    EXPECT_NEAR(v, 1.4 * 0.6 * 0.4 + 0.36, 1e-14);
}

TEST_F(Magnets, PointsOffAndBetweenSurfaces) {
    // OffsetPt: along the sphere's unit normal, on the sphere of radius
    // 1.5 + d (or 1.5 - d for an inward normal).
    kx_OBJ a = magnet("AbsMagnet", {sphere, 0.3, 0.4});
    kx_OBJ off = build(model, name().c_str(), "OffsetPt", {a, 0.25});
    double p[3];
    ASSERT_EQ(kx_EvalPoint(off, p), 1) << kx_GetObjectError(off);
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // The normal comes from the Hermite table of 8 x 8 divisions.
    EXPECT_NEAR(std::fabs(r - 1.5), 0.25, 1e-4);
    // IntPoint of the planes z = 1 and y = 0.5 (offset system planes) with
    // the cylinder x^2 + y^2 = 4.
    kx_OBJ ip =
        build(model, name().c_str(), "IntPoint", {kx_PLANEZ0OBJECT, kx_PLANEY0OBJECT, cyl, 1.0, 0.5, 0.0});
    ASSERT_NE(ip, nullptr);
    ASSERT_EQ(kx_EvalPoint(ip, p), 1) << kx_GetObjectError(ip);
    EXPECT_NEAR(p[2], 1.0, 1e-9);
    EXPECT_NEAR(p[1], 0.5, 1e-9);
    EXPECT_NEAR(p[0], std::sqrt(4.0 - 0.25), 1e-6);
}

TEST_F(Magnets, ErrorsTable) {
    kx_OBJ p = point(model, name().c_str(), 1, 1, 1);
    kx_OBJ a = point(model, name().c_str(), 0, 0, 0);
    kx_OBJ zeroLine = build(model, name().c_str(), "Line", {kx_DEFAULTOBJECT, a, a}, {1, 1});
    kx_OBJ broken = sb->bsurf(kxtest::Net{{0, 0, 0}}, 0, 1, 1); // ncu 0: in error
    kx_OBJ list =
        build(model, name().c_str(), "ObjectList", {magnet("AbsMagnet", {plane, 0.1, 0.1})}, {}, {1});
    // Far from the origin in millimetres: a target point three ulps above P,
    // and a line through P up to rounding, give no direction, as the exact
    // ones do. The rounding is no direction to project along (straight down
    // onto a flat host below, here).
    kx_OBJ low = sb->plane(1000, -3000, 1000, 1000, 3400);
    const double F[3] = {1500.123, -2500.456, 3456.789};
    const double G[3] = {F[0], F[1],
                         std::nextafter(std::nextafter(std::nextafter(F[2], 1e300), 1e300), 1e300)};
    kx_OBJ pf = point(model, name().c_str(), F[0], F[1], F[2]),
           pg = point(model, name().c_str(), G[0], G[1], G[2]);
    const double A[3] = {1000.1, -2000.3, 1500.7}, E[3] = {1700, 2300, -900};
    double L[3];
    for (int k = 0; k < 3; ++k)
        L[k] = A[k] + 0.37 * E[k];
    kx_OBJ through = build(model, name().c_str(), "Line",
                           {kx_DEFAULTOBJECT, point(model, name().c_str(), A[0], A[1], A[2]),
                            point(model, name().c_str(), A[0] + E[0], A[1] + E[1], A[2] + E[2])},
                           {1, 1});
    kx_OBJ pl = point(model, name().c_str(), L[0], L[1], L[2]);
    kx_UpdateExtents(model);
    struct Case {
        const char *what;
        kx_OBJ m;
        int error;
    };
    const Case cases[] = {
        {"projection onto another surface", magnet("ProjMagnet", {p, sphere, cyl}), 175},
        {"zero-length intersecting line", magnet("IntMagnet", {plane, zeroLine}), 128},
        {"host in error", magnet("AbsMagnet", {broken, 0.5, 0.5}), 192},
        {"list index beyond the list", magnet("LSMagnet", {list, 3.0}), 151},
        {"list index zero", magnet("LSMagnet", {list, 0.0}), 145},
        {"projection towards the point itself", magnet("ProjMagnet", {p, sphere, p}), 171},
        {"projection towards the point itself up to rounding", magnet("ProjMagnet", {pf, low, pg}), 171},
        {"projection away from a line through the point up to rounding",
         magnet("ProjMagnet", {pl, sphere, through}), 171},
        {"tangent of a standing snake",
         magnet("TanMagnet", {build(model, name().c_str(), "AbsRing",
                                    {build(model, name().c_str(), "LineSnake",
                                           {kx_DEFAULTOBJECT, magnet("AbsMagnet", {plane, 0.5, 0.5}),
                                            magnet("AbsMagnet", {plane, 0.5, 0.5})},
                                           {4, 1}),
                                     0.5}),
                              0.1}),
         381},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.m, nullptr);
        double q[3];
        EXPECT_EQ(kx_EvalPoint(c.m, q), 0);
        EXPECT_EQ(kx_GetObjectError(c.m), c.error);
    }
}

} // namespace
