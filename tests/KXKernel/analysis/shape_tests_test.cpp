// Shape tests of surfaces, curves and graphs, the rotation identity test and
// the local frames at beads and magnets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/degenerate_frames.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

class ShapeTests : public kxtest::KernelTest {};

// A bilinear net whose last two columns coincide has its u lines end in a
// run of repeated points: ruled both ways (3), and so is its twin whose
// last column lies an ulp off the one before, whose u lines' chords to the
// end had a direction of rounding and read as bends (2, at any
// tolerance). Square and oblique, in metres and in millimetres.
TEST_F(ShapeTests, RepeatedColumnAndItsTwinAreRuledBothWays) {
    kxtest::SurfaceBuilder sb(model);
    const double net[6][3] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 1, 0.5}, {2, 1, 0.5}, {2, 1, 0.5}};
    for (const kxtest::Placement &pl : kxtest::placements())
        for (int ulps : {0, 1, -1}) {
            SCOPED_TRACE(std::string(pl.name) + " ulps " + std::to_string(ulps));
            kxtest::Net pts;
            for (const auto &p : net) {
                double w[3];
                kxtest::placePoint(pl, p, w);
                pts.push_back({w[0], w[1], w[2]});
            }
            for (int c = 0; c < 3 && ulps; ++c)
                pts[2][size_t(c)] = std::nextafter(pts[2][size_t(c)], ulps > 0 ? HUGE_VAL : -HUGE_VAL);
            kx_OBJ s = sb.bsurf(pts, 3, 1, 1);
            ASSERT_EQ(kx_ForceValidTable(s), 1);
            for (double tol : {1e-9, 1e-3})
                EXPECT_EQ(kx_IsRuledSurface(s, tol), 3) << tol;
        }
}

TEST_F(ShapeTests, RuledPlanarAndBilinearSurfaces) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ flat = sb.plane(0, 0, 2, 1, 3);
    EXPECT_EQ(kx_IsRuledSurface(flat, 1e-9), 3);
    // A cylinder quarter: straight along its axis (v) only.
    EXPECT_EQ(kx_IsRuledSurface(sb.cylinderQuarter(1, 2), 1e-9), 2);
    EXPECT_EQ(kx_IsRuledSurface(sb.sphereOctant(1), 1e-9), 0);
    kx_OBJ l1 = build(model, "L1", "Line", {kx_DEFAULTOBJECT, point(model, "a"), point(model, "b", 1)}, {4, 1});
    kx_OBJ ruled = build(model, "RS", "RuledSurf", {kx_DEFAULTOBJECT, l1, l1}, {1, 1, 1, 1, 1});
    EXPECT_EQ(kx_IsRuledSurface(ruled, 1e-9), 2);
    EXPECT_EQ(kx_IsRuledSurface(l1, 1e-9), -1);

    // A flat skew quadrilateral is bilinear; a twisted one is not.
    double c00[3], cu[3], cv[3], cuv[3];
    kx_OBJ quad = sb.bsurf({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {3, 2, 0}}, 2, 1, 1);
    EXPECT_EQ(kx_IsSurfPlaneBilinear(quad, 1e-9, c00, cu, cv, cuv), 1);
    EXPECT_EQ(cuv[0], 3.0);
    kx_OBJ twisted = sb.bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5}}, 2, 1, 1);
    EXPECT_EQ(kx_IsSurfPlaneBilinear(twisted, 1e-9, c00, cu, cv, cuv), 0);
    EXPECT_EQ(cuv[2], 0.5) << "corners are copied out in any case";

    // Magnet normal and the nearest table node.
    kx_OBJ m = build(model, "M", "AbsMagnet", {flat, 0.25, 0.5});
    double p[3], n[3];
    ASSERT_EQ(kx_GetUnitNormalAtMagnet(m, p, n), 1);
    EXPECT_NEAR(p[0], 0.5, 1e-12);
    EXPECT_NEAR(std::fabs(n[2]), 1, 1e-12);
    const double q[3] = {1.26, 0.49, 7};
    double xyz[3];
    ASSERT_EQ(kx_ClosestPtInSurfTable(q, flat, nullptr, xyz), 1);
    EXPECT_NEAR(xyz[0], 1.25, 1e-12);
    EXPECT_NEAR(xyz[1], 0.5, 1e-12);
    // No point or no surface: nothing found.
    EXPECT_EQ(kx_ClosestPtInSurfTable(nullptr, flat, nullptr, xyz), 0);
    EXPECT_EQ(kx_ClosestPtInSurfTable(q, nullptr, nullptr, xyz), 0);
}

TEST_F(ShapeTests, CurvesGraphsBeadsAndRotations) {
    kx_OBJ d = kx_DEFAULTOBJECT;
    kx_OBJ planar = build(model, "PC", "Arc", {d, point(model, "a", 0, 0, 1), point(model, "b", 1, 1, 1),
                                               point(model, "c", 2, 0, 1)}, {16, 2, 1});
    double p[3], n[3];
    ASSERT_EQ(kx_IsCurveObjectPlanar(planar, 1e-9, p, n), 1);
    EXPECT_NEAR(std::fabs(n[2]), 1, 1e-12);
    kx_OBJ axis = build(model, "AX", "Line", {d, point(model, "o"), point(model, "z", 0, 0, 1)}, {8, 1});
    kx_OBJ helix = build(model, "H", "Helix", {d, point(model, "hp", 1), axis, 0.3, 300.0}, {16, 2});
    EXPECT_EQ(kx_IsCurveObjectPlanar(helix, 1e-6, p, n), 0);

    double range[2];
    EXPECT_EQ(kx_IsGraphLinear(d, 0, range), 1);
    EXPECT_EQ(range[1], 1.0);
    kx_OBJ straight = build(model, "G1", "BGraph", {0.2, 0.5, 0.8}, {2}, {3});
    kx_OBJ kinked = build(model, "G2", "BGraph", {0.0, 1.0, 0.0}, {1}, {3});
    ASSERT_EQ(kx_IsGraphLinear(straight, 1e-9, range), 1);
    EXPECT_NEAR(range[0], 0.2, 1e-12);
    EXPECT_NEAR(range[1], 0.8, 1e-12);
    EXPECT_EQ(kx_IsGraphLinear(kinked, 1e-9, range), 0);

    kx_OBJ bead = build(model, "B", "AbsBead", {axis, 0.25});
    double t[3];
    ASSERT_EQ(kx_GetTangentAtBead(bead, p, t), 1);
    EXPECT_NEAR(p[2], 0.25, 1e-12);
    EXPECT_NEAR(t[2], 1, 1e-12);

    double m[3][3] = {{1, 1e-9, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(kx_IsRotMxIdentity(m, 1e-6), 1);
    m[2][1] = 2e-6;
    EXPECT_EQ(kx_IsRotMxIdentity(m, 1e-6), 0);
    // Only the three rows are read: a fourth row after them in memory
    // does not count.
    double rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}};
    EXPECT_EQ(kx_IsRotMxIdentity(rows, 1e-6), 1);
}

} // namespace

namespace {

using kxtest::build;
using kxtest::point;

using kxtest::Net;

class ShapeTestsCurved : public kxtest::KernelTest {};

// Surfaces where the tests part ways: a twisted bilinear patch is straight
// along both parameters though not flat; a cylinder whose rulings run along
// u is straight along u only; a flat surface whose parameter runs unevenly
// along u is planar and ruled both ways, yet neither bilinear nor a
// parallelogram; a tilted parallelogram given by six points is one, with
// its frame.
TEST_F(ShapeTestsCurved, RuledPlanarBilinearAndParallelogramPartWays) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ twisted = sb.bsurf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5}}, 2, 1, 1);
    kx_OBJ alongU = [&] {
        const double w = std::sqrt(0.5);
        return sb.nurbsurf({{1, 0, 0}, {1, 0, 3}, {1, 1, 0}, {1, 1, 3}, {0, 1, 0}, {0, 1, 3}}, {1, 1, w, w, 1, 1},
                           2, 1, 2);
    }();
    kx_OBJ uneven = sb.bsurf({{0, 0, 0}, {1.5, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1.5, 1, 0}, {2, 1, 0}}, 3, 2, 1);
    const double P[3] = {1, 2, 3}, U[3] = {2, 1, 0}, V[3] = {0, 1, 2};
    Net tilted;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            std::vector<double> p(3);
            for (int k = 0; k < 3; ++k) p[k] = P[k] + 0.5 * i * U[k] + j * V[k];
            tilted.push_back(p);
        }
    kx_OBJ para = sb.bsurf(tilted, 3, 2, 1);
    // Straight along all four edges, bulged inside: ruled neither way.
    kx_OBJ pillow = sb.bsurf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0},
                              {2, 2, 0}},
                             3, 2, 2);
    for (kx_OBJ s : {twisted, alongU, uneven, para, pillow}) ASSERT_EQ(kx_ForceValidTable(s), 1);
    EXPECT_EQ(kx_IsRuledSurface(pillow, 1e-9), 0);

    EXPECT_EQ(kx_IsRuledSurface(twisted, 1e-9), 3);
    EXPECT_EQ(kx_IsRuledSurface(alongU, 1e-9), 1);
    EXPECT_EQ(kx_IsRuledSurface(uneven, 1e-9), 3);

    double p[3], n[3], c00[3], cu[3], cv[3], cuv[3], fr[4][3];
    EXPECT_EQ(kx_IsSurfPlanar(twisted, 1e-3, p, n), 0);
    ASSERT_EQ(kx_IsSurfPlanar(uneven, 1e-9, p, n), 1);
    EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-12);
    EXPECT_EQ(kx_IsSurfPlaneBilinear(uneven, 1e-9, c00, cu, cv, cuv), 0);
    EXPECT_EQ(cu[0], 2.0);
    EXPECT_EQ(kx_IsSurfParallelogram(uneven, 1e-9, fr), 0);

    ASSERT_EQ(kx_IsSurfParallelogram(para, 1e-9, fr), 1);
    const double len = std::sqrt(24.0), N[3] = {2 / len, -4 / len, 2 / len};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fr[0][k], P[k], 1e-12);
        EXPECT_NEAR(fr[1][k], U[k], 1e-12);
        EXPECT_NEAR(fr[2][k], V[k], 1e-12);
        EXPECT_NEAR(fr[3][k], N[k], 1e-12);
    }
    EXPECT_EQ(kx_IsSurfPlaneBilinear(para, 1e-9, c00, cu, cv, cuv), 1);
    ASSERT_EQ(kx_IsSurfPlanar(para, 1e-9, p, n), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], P[k], 1e-12);
        EXPECT_NEAR(n[k], N[k], 1e-12);
    }
}

// Frames on curved objects: the tangent at a bead is the curve's derivative,
// not normalised (the quarter circle of radius 2 is pi long, so its speed is
// pi); the normal at a magnet on a sphere lies along the radius, and turns
// over with the surface's orientation.
TEST_F(ShapeTestsCurved, FramesOnACircleAndASphere) {
    const double h = std::sqrt(2.0);
    kx_OBJ q = build(model, "Q", "Arc",
                     {kx_DEFAULTOBJECT, point(model, "a", 2, 0, 0), point(model, "b", h, h, 0),
                      point(model, "c", 0, 2, 0)},
                     {16, 2, 1});
    kx_OBJ bead = build(model, "B", "AbsBead", {q, 0.25});
    double p[3], t[3];
    ASSERT_EQ(kx_GetTangentAtBead(bead, p, t), 1);
    const double a = M_PI / 8;
    const double wantP[3] = {2 * std::cos(a), 2 * std::sin(a), 0}, wantT[3] = {-M_PI * std::sin(a), M_PI * std::cos(a), 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], wantP[k], 1e-9);
        EXPECT_NEAR(t[k], wantT[k], 1e-6);
    }

    kxtest::SurfaceBuilder sb(model);
    kx_OBJ sphere = sb.sphereOctant(2.0, 16);
    kx_OBJ m = build(model, "M", "AbsMagnet", {sphere, 0.3, 0.6});
    double n[3];
    ASSERT_EQ(kx_GetUnitNormalAtMagnet(m, p, n), 1);
    // The surface is evaluated from its table of 16 divisions: the point and
    // the normal are the sphere's to a few parts in a million.
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.0, 1e-5);
    const double along = (n[0] * p[0] + n[1] * p[1] + n[2] * p[2]) / 2;
    EXPECT_NEAR(std::fabs(along), 1.0, 1e-5);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-12);
    kx_SetObjectOrient(sphere, 1);
    kx_InvalidateObject(sphere);
    double p2[3], n2[3];
    ASSERT_EQ(kx_GetUnitNormalAtMagnet(m, p2, n2), 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(n2[k], -n[k], 1e-12);
}

// A circle through (1, 0, 0), (0, 1, 0) and (0, 0, 1) lies in the plane
// x + y + z = 1. Graphs: values running from 0.2 to 0.8 but not evenly in
// the parameter are not linear; nor is one whose values stay within the
// tolerance of the line while its slope does not.
TEST_F(ShapeTestsCurved, TiltedPlanarCurveAndNearlyLinearGraphs) {
    kx_OBJ c = build(model, "C", "Arc",
                     {kx_DEFAULTOBJECT, point(model, "a", 1, 0, 0), point(model, "b", 0, 1, 0),
                      point(model, "c", 0, 0, 1)},
                     {16, 2, 1});
    double p[3], n[3];
    ASSERT_EQ(kx_IsCurveObjectPlanar(c, 1e-9, p, n), 1);
    EXPECT_NEAR(p[0] + p[1] + p[2], 1.0, 1e-9);
    const double s = 1 / std::sqrt(3.0);
    EXPECT_NEAR(std::fabs(n[0] * s + n[1] * s + n[2] * s), 1.0, 1e-9);

    double range[2];
    kx_OBJ uneven = build(model, "G1", "BGraph", {0.2, 0.3, 0.8}, {2}, {3});
    EXPECT_EQ(kx_IsGraphLinear(uneven, 1e-3, range), 0);
    EXPECT_NEAR(range[0], 0.2, 1e-12);
    EXPECT_NEAR(range[1], 0.8, 1e-12);
    // 0.2 + 0.6 t + 2e-3 t (1 - t): 5e-4 off the line at most, 2e-3 off
    // its slope at the ends.
    kx_OBJ bump = build(model, "G2", "BGraph", {0.2, 0.501, 0.8}, {2}, {3});
    EXPECT_EQ(kx_IsGraphLinear(bump, 1e-3, range), 0);
    EXPECT_EQ(kx_IsGraphLinear(bump, 3e-3, range), 1);
}

// A tilted parallelogram of six control points, placed square and oblique,
// in metres and millimetres, and as its twin a few ulps off: planar, a
// parallelogram and bilinear at a tolerance of a nanometre, with the frame
// and normal of the placed edges. The same patch with its middle control
// point of the first row lifted by ten tolerances off the plane is none of
// them.
TEST_F(ShapeTests, TiltedParallelogramPlacedAndLiftedOffItsPlane) {
    kxtest::SurfaceBuilder sb(model);
    const double P[3] = {1, 2, 3}, U[3] = {2, 1, 0}, V[3] = {0, 1, 2};
    for (const kxtest::Placement &pl : kxtest::placements())
        for (double lift : {0.0, 10.0}) {
            SCOPED_TRACE(std::string(pl.name) + (lift > 0 ? " lifted" : ""));
            const double tol = 1e-9 * pl.scale;
            double u[3], v[3], n[3];
            kxtest::placeDirection(pl, U, u);
            kxtest::placeDirection(pl, V, v);
            const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double cl = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            for (int k = 0; k < 3; ++k) n[k] = c[k] / cl;
            kxtest::Net net;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i) {
                    double q[3], w[3];
                    for (int k = 0; k < 3; ++k) q[k] = P[k] + 0.5 * i * U[k] + j * V[k];
                    kxtest::placePoint(pl, q, w);
                    if (i == 1 && j == 0)
                        for (int k = 0; k < 3; ++k) w[k] += lift * tol * n[k];
                    net.push_back({w[0], w[1], w[2]});
                }
            kx_OBJ s = sb.bsurf(net, 3, 2, 1);
            ASSERT_EQ(kx_ForceValidTable(s), 1);
            double p[3], nn[3], fr[4][3], c00[3], cu[3], cv[3], cuv[3];
            const int planar = kx_IsSurfPlanar(s, tol, p, nn);
            const int para = kx_IsSurfParallelogram(s, tol, fr);
            const int bilinear = kx_IsSurfPlaneBilinear(s, tol, c00, cu, cv, cuv);
            if (lift > 0) {
                EXPECT_EQ(planar, 0);
                EXPECT_EQ(para, 0);
                EXPECT_EQ(bilinear, 0);
                continue;
            }
            ASSERT_EQ(planar, 1);
            EXPECT_EQ(para, 1);
            EXPECT_EQ(bilinear, 1);
            const double big = 1e-12 * 100 * pl.scale;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(nn[k], n[k], 1e-9) << k;
                EXPECT_NEAR(fr[3][k], n[k], 1e-9) << k;
                EXPECT_NEAR(p[k], net[0][size_t(k)], big) << k;
                EXPECT_NEAR(fr[1][k], u[k] * pl.scale, big) << k;
                EXPECT_NEAR(fr[2][k], v[k] * pl.scale, big) << k;
            }
        }
}

} // namespace
