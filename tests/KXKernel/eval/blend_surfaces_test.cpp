// Coons blends: BlendSurf reproduces surfaces of the form f(u) + g(v) from
// their boundaries drawn in any direction, BlendCtr passes through its
// centre, BlendSurf2 lifts by its bulge and meets its tangency conditions,
// and every error these types define is reached.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/blends.h"
#include "kxkernel/kxkernel.h"
#include "support/blend_fixture.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::node;
using kxtest::point;
using kxtest::V3;

class BlendSurfaces : public kxtest::TranslationalBoundaries {
protected:
    kx_OBJ line(const char *name, V3 a, V3 b) {
        const std::string n(name);
        return build(model, name, "Line",
                     {kx_DEFAULTOBJECT, point(model, (n + "a").c_str(), a[0], a[1], a[2]),
                      point(model, (n + "b").c_str(), b[0], b[1], b[2])},
                     {4, 1});
    }
    kx_OBJ blendSurf(const char *name, std::vector<kx_OBJ> curves) {
        std::vector<kxtest::Arg> args{kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
        for (kx_OBJ c : curves)
            args.emplace_back(c);
        return build(model, name, "BlendSurf", args, {4, 2, 4, 2, 0}, {int32_t(curves.size())});
    }
    kx_OBJ blendSurf2(const char *name, int mask, kxtest::Arg bulge, std::vector<kx_OBJ> curves) {
        std::vector<kxtest::Arg> args{bulge, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
        for (kx_OBJ c : curves)
            args.emplace_back(c);
        return build(model, name, "BlendSurf2", args, {4, 2, 4, 2, 0, mask}, {int32_t(curves.size())});
    }
};

TEST_F(BlendSurfaces, PlainBlendReproducesTheSurfaceOfItsBoundaries) {
    kx_OBJ s = blendSurf("S", {e1, e2, e3, e4});
    ASSERT_NE(s, nullptr);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            kxtest::expectNear(node(s, i, j), kxtest::translational(i / 8.0, j / 8.0), 1e-12);
    // The guard rows continue the same formula.
    kxtest::expectNear(node(s, -1, 9), kxtest::translational(-1 / 8.0, 9 / 8.0), 1e-12);
    const SDAI *rev = kx_GetSurfMCReversals(s);
    ASSERT_NE(rev, nullptr);
    ASSERT_EQ(rev->count, 4);
    EXPECT_EQ(rev->data[0], 0);
    EXPECT_EQ(rev->data[1], 1);
    EXPECT_EQ(rev->data[2], 0);
    EXPECT_EQ(rev->data[3], 1);
}

// With master reversal on, a boundary picked from an object list is taken
// as the curve it picks: the blend is the one of the curves themselves.
TEST_F(BlendSurfaces, BoundaryPickedFromAListWithReversalOn) {
    kx_OBJ list = build(model, "OL", "ObjectList", {e2, e3}, {}, {2});
    kx_OBJ p2 = build(model, "P2", "LSObject", {list, 1.0}), p3 = build(model, "P3", "LSObject", {list, 2.0});
    const int was = kx_GetMCReversal();
    kx_SetMCReversal(1);
    kx_OBJ picked = blendSurf("SP", {e1, p2, p3, e4});
    const int valid = picked ? kx_ForceValidTable(picked) : 0;
    kx_SetMCReversal(was);
    ASSERT_EQ(valid, 1) << (picked ? kx_GetObjectError(picked) : -1);
    for (int i = 0; i <= 8; i += 2)
        for (int j = 0; j <= 8; j += 2)
            kxtest::expectNear(node(picked, i, j), kxtest::translational(i / 8.0, j / 8.0), 1e-12);
}

TEST_F(BlendSurfaces, GraphsKeepTheBoundariesAndTheSumSurface) {
    // The Coons patch reproduces f(u) + g(v) whatever blending functions
    // run from 0 to 1; a skewed graph shows only through its table values.
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 0.2, 1.0}, {2}, {3});
    kx_OBJ s = build(model, "S", "BlendSurf", {g, g, e1, e2, e3, e4}, {4, 2, 4, 2, 0}, {4});
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            kxtest::expectNear(node(s, i, j), kxtest::translational(i / 8.0, j / 8.0), 1e-12);
    // A skew quadrilateral of lines is not such a sum: there the graph moves
    // the interior along the bilinear patch, (a, b) = (g(u), g(v)).
    kx_OBJ l1 = line("L1", {0, 0, 0}, {1, 0, 0}), l2 = line("L2", {1, 0, 0}, {1, 1, 1}),
           l3 = line("L3", {1, 1, 1}, {0, 1, 0}), l4 = line("L4", {0, 1, 0}, {0, 0, 0});
    kx_OBJ q = build(model, "Q", "BlendSurf", {g, g, l1, l2, l3, l4}, {4, 2, 4, 2, 0}, {4});
    const double a = 0.4 * 0.25 + 0.25, b = a; // 0.4 t (1 - t) + t^2 at t = 1/2
    const V3 p = node(q, 4, 4);
    EXPECT_NEAR(p[0], 0.5, 1e-12);
    EXPECT_NEAR(p[1], 0.5, 1e-12);
    EXPECT_NEAR(p[2], b * 0.5 + a * 0.5 - a * b, 1e-12); // z = b u + a v - a b
}

TEST_F(BlendSurfaces, FourLinesOfASquareGiveThePlane) {
    kx_OBJ s = blendSurf("Sq", {line("L1", {0, 0, 0}, {2, 0, 0}), line("L2", {2, 0, 0}, {2, 2, 0}),
                                line("L3", {0, 2, 0}, {2, 2, 0}), line("L4", {0, 2, 0}, {0, 0, 0})});
    kxtest::expectNear(node(s, 4, 4), {1, 1, 0}, 1e-12);
    kxtest::expectNear(node(s, 2, 6), {0.5, 1.5, 0}, 1e-12);
}

TEST_F(BlendSurfaces, CornersAreTheMeansOfEndsThatMiss) {
    // Edge 2 starts 0.2 above the end of edge 1: corner K2 is at the mean,
    // and the patch corner there is the mean too.
    kx_OBJ s = blendSurf("Gap", {line("L1", {0, 0, 0}, {1, 0, 0}), line("L2", {1, 0, 0.2}, {1, 1, 0}),
                                 line("L3", {1, 1, 0}, {0, 1, 0}), line("L4", {0, 1, 0}, {0, 0, 0})});
    kxtest::expectNear(node(s, 8, 0), {1, 0, 0.1}, 1e-12);
    kxtest::expectNear(node(s, 0, 0), {0, 0, 0}, 1e-12);
}

TEST_F(BlendSurfaces, CentreBlendsPassThroughTheirCentre) {
    kx_OBJ plain = blendSurf("S", {e1, e2, e3, e4});
    kx_OBJ centre = point(model, "Ctr", 0.4, 0.55, 1.0);
    for (int type = 1; type <= 2; ++type) {
        const std::string name = "C" + std::to_string(type);
        kx_OBJ s =
            build(model, name.c_str(), "BlendCtr",
                  {centre, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, e1, e2, e3, e4}, {4, 2, 4, 2, 0, type}, {4});
        kxtest::expectNear(node(s, 4, 4), {0.4, 0.55, 1.0}, 1e-12, name.c_str());
        for (int k = 0; k <= 8; ++k) {
            kxtest::expectNear(node(s, k, 0), node(plain, k, 0), 1e-12);
            kxtest::expectNear(node(s, 8, k), node(plain, 8, k), 1e-12);
            kxtest::expectNear(node(s, k, 8), node(plain, k, 8), 1e-12);
            kxtest::expectNear(node(s, 0, k), node(plain, 0, k), 1e-12);
        }
        // Off the centre the bump has the weight of its type.
        const double p = 0.25 * 0.75, q = 0.5 * 0.5;
        const double w = type == 1 ? 16 * p * q : 16 * p * q * 0.5 / (p + q);
        const V3 base = node(plain, 2, 4), at = node(s, 2, 4);
        const V3 sc = node(plain, 4, 4);
        EXPECT_NEAR(at[2], base[2] + w * (1.0 - sc[2]), 1e-12);
    }
}

// With graphs that do not pass 0.5 at 0.5, on a patch that is not a sum of
// its edges, the centre value uses the graphs' values at 0.5: the bump still
// brings the patch through the centre point.
TEST_F(BlendSurfaces, CentreBlendsWithGraphsPassThroughTheirCentre) {
    kx_OBJ l1 = line("L1", {0, 0, 0}, {1, 0, 0}), l2 = line("L2", {1, 0, 0}, {1, 1, 1}),
           l3 = line("L3", {1, 1, 1}, {0, 1, 0}), l4 = line("L4", {0, 1, 0}, {0, 0, 0});
    kx_OBJ g = build(model, "G", "BGraph", {0.0, 0.2, 1.0}, {2}, {3});
    kx_OBJ h = build(model, "H", "BGraph", {0.0, 0.7, 1.0}, {2}, {3});
    kx_OBJ c = point(model, "Ctr", 0.3, 0.6, 1.2);
    for (int type = 1; type <= 2; ++type) {
        const std::string name = "C" + std::to_string(type);
        kx_OBJ s = build(model, name.c_str(), "BlendCtr", {c, g, h, l1, l2, l3, l4}, {4, 2, 4, 2, 0, type}, {4});
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        kxtest::expectNear(node(s, 4, 4), {0.3, 0.6, 1.2}, 1e-12, name.c_str());
    }
}

TEST_F(BlendSurfaces, BlendSurf2WithoutConditionsIsTheCoonsPatchLiftedByItsBulge) {
    kx_OBJ plain = blendSurf("S", {e1, e2, e3, e4});
    kx_OBJ flat = blendSurf2("F", 0, 0.0, {e1, e2, e3, e4});
    kx_OBJ lifted = blendSurf2("B", 0, 0.25, {e1, e2, e3, e4});
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            kxtest::expectNear(node(flat, i, j), node(plain, i, j), 1e-12);
    // At the centre the lift is the bulge along the patch normal there:
    // for the translational surface the normal is (-f', -g', 1) unit, with
    // f' = g' = 0 at the centre.
    kxtest::expectNear(node(lifted, 4, 4), kxtest::sub3(kxtest::translational(0.5, 0.5), {0, 0, -0.25}),
                       1e-12);
    for (int k = 0; k <= 8; ++k)
        kxtest::expectNear(node(lifted, k, 0), node(plain, k, 0), 1e-12);
}

// Cross-boundary derivative of the final surface at a node of edge k (1 v =
// 0, 2 u = 1, 3 v = 1, 4 u = 0), by central differences.
V3 crossDerivative(kx_OBJ s, int k, double t) {
    const double h = 1e-5;
    const bool uEdge = k == 1 || k == 3;
    const double e = (k == 2 || k == 3) ? 1.0 : 0.0;
    const V3 a = uEdge ? kxtest::evalAt(kx_EvalBlendSurf2, s, t, e + h)
                       : kxtest::evalAt(kx_EvalBlendSurf2, s, e + h, t);
    const V3 b = uEdge ? kxtest::evalAt(kx_EvalBlendSurf2, s, t, e - h)
                       : kxtest::evalAt(kx_EvalBlendSurf2, s, e - h, t);
    return {(a[0] - b[0]) / (2 * h), (a[1] - b[1]) / (2 * h), (a[2] - b[2]) / (2 * h)};
}

TEST_F(BlendSurfaces, TangencyMakesTheSurfacePerpendicularToEachEdgePlane) {
    // Each boundary lies in a coordinate plane; flagged, the surface must
    // leave it at right angles: the cross-boundary derivative lies in the
    // plane spanned by the edge tangent and the plane normal, so it is
    // perpendicular to N = tangent x plane normal.
    for (int mask : {1, 4, 15}) {
        for (double bulge : {0.0, 0.1}) {
            const std::string name = "T" + std::to_string(mask) + (bulge > 0 ? "b" : "");
            kx_OBJ s = blendSurf2(name.c_str(), mask, bulge, {e1, e2, e3, e4});
            ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
            const V3 planeNormal[4] = {{0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
            for (int k = 1; k <= 4; ++k) {
                for (double t : {0.2, 0.5, 0.7}) {
                    // The edge still interpolates its curve.
                    const bool uEdge = k == 1 || k == 3;
                    const double e = (k == 2 || k == 3) ? 1.0 : 0.0;
                    const V3 p = uEdge ? kxtest::evalAt(kx_EvalBlendSurf2, s, t, e)
                                       : kxtest::evalAt(kx_EvalBlendSurf2, s, e, t);
                    kxtest::expectNear(p, uEdge ? kxtest::translational(t, e) : kxtest::translational(e, t),
                                       1e-12);
                    const double h = 1e-6;
                    const V3 a = uEdge ? kxtest::translational(t + h, e) : kxtest::translational(e, t + h);
                    const V3 b = uEdge ? kxtest::translational(t - h, e) : kxtest::translational(e, t - h);
                    V3 N = kxtest::cross3(kxtest::sub3(a, b), planeNormal[k - 1]);
                    const V3 X = crossDerivative(s, k, t);
                    const double c = kxtest::dot3(X, N) / (kxtest::norm3(X) * kxtest::norm3(N));
                    if (mask & (1 << (k - 1))) {
                        EXPECT_NEAR(c, 0.0, 1e-6) << name << " edge " << k << " t " << t;
                    } else if (mask == 1 && k == 3) {
                        EXPECT_GT(std::fabs(c), 0.01) << "an unflagged edge keeps the Coons slope";
                    }
                }
            }
        }
    }
}

// A point of a tangent blend does not depend on the list it is evaluated
// in: alone, or inside a grid whose lists end away from the edges.
TEST_F(BlendSurfaces, PointsDoNotDependOnTheListsAroundThem) {
    kx_OBJ s = blendSurf2("L", 15, 0.1, {e1, e2, e3, e4});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const std::vector<double> us = {0.2, 0.5, 0.7}, vs = {0.3, 0.9};
    for (int lo : {0, 3}) {
        const kxtest::Grid g = kxtest::evalGrid(kx_EvalBlendSurf2, s, us, vs, lo);
        ASSERT_TRUE(g.ok);
        for (int i = 0; i < int(us.size()); ++i)
            for (int j = 0; j < int(vs.size()); ++j)
                kxtest::expectNear(g.at(i, j),
                                   kxtest::evalAt(kx_EvalBlendSurf2, s, us[size_t(i)], vs[size_t(j)]), 1e-12);
    }
}

TEST_F(BlendSurfaces, TangencyAlongASnakeFollowsItsSurface) {
    // Host plane (s, 2t - 1, t): normal along (0, -1, 2). The snake at
    // t = 1/2 is the line (u, 0, 0.5), edge 1 of a flat square patch whose
    // own cross-boundary slope (0, 1, 0) is not in the host's plane.
    std::vector<kxtest::Arg> corners;
    const V3 c[4] = {{0, -1, 0}, {1, -1, 0}, {0, 1, 1}, {1, 1, 1}};
    for (int k = 0; k < 4; ++k)
        corners.emplace_back(point(model, ("H" + std::to_string(k)).c_str(), c[k][0], c[k][1], c[k][2]));
    kx_OBJ host = build(model, "Host", "BSurf", corners, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    kx_OBJ snake = build(model, "Sn", "LineSnake",
                         {kx_DEFAULTOBJECT, build(model, "M0", "AbsMagnet", {host, 0.0, 0.5}),
                          build(model, "M1", "AbsMagnet", {host, 1.0, 0.5})},
                         {8, 1});
    std::vector<kx_OBJ> edges{snake, line("L2", {1, 0, 0.5}, {1, 1, 0.5}),
                              line("L3", {1, 1, 0.5}, {0, 1, 0.5}), line("L4", {0, 1, 0.5}, {0, 0, 0.5})};
    const V3 N{0, -1 / std::sqrt(5.0), 2 / std::sqrt(5.0)};
    for (int flag : {0, 1}) {
        kx_OBJ s = blendSurf2(flag ? "T1" : "T0", flag, 0.0, edges);
        ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
        for (double t : {0.25, 0.5, 0.75}) {
            kxtest::expectNear(kxtest::evalAt(kx_EvalBlendSurf2, s, t, 0), {t, 0, 0.5}, 1e-9);
            const V3 X = crossDerivative(s, 1, t);
            const double c = kxtest::dot3(X, N) / kxtest::norm3(X);
            if (flag)
                EXPECT_NEAR(c, 0.0, 1e-6) << t;
            else
                EXPECT_NEAR(c, -1 / std::sqrt(5.0), 1e-9) << t;
        }
    }
}

// Tangency along a snake on a curved host: the quarter cylinder
// x^2 + y^2 = 4 (u around, v up to z = 3), the snake its arc at z = 1.5,
// whose normal at a point p is (p.x, p.y, 0) / 2 wherever the snake's own
// parameter puts it. The patch rises from the arc to a straight far side;
// flagged, its cross-boundary slope along the arc is square to that normal,
// with the snake listed either way and in the slot of v = 0 or of v = 1.
TEST_F(BlendSurfaces, TangencyAlongASnakeOnACylinderIsSquareToItsNormal) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ host = sb.cylinderQuarter(2, 3, 8);
    auto snake = [&](const char *name, double u0, double u1) {
        const std::string n(name);
        return build(model, name, "LineSnake",
                     {kx_DEFAULTOBJECT, build(model, (n + "0").c_str(), "AbsMagnet", {host, u0, 0.5}),
                      build(model, (n + "1").c_str(), "AbsMagnet", {host, u1, 0.5})},
                     {8, 1});
    };
    const V3 A{2, 0, 1.5}, B{0, 2, 1.5}, B2{0, 1, 2.5}, A2{1, 0, 2.5};
    kx_OBJ fwd = snake("SF", 0, 1), rev = snake("SR", 1, 0);
    kx_OBJ l2 = line("C2", B, B2), l3 = line("C3", B2, A2), l4 = line("C4", A2, A);
    struct Case {
        const char *name;
        std::vector<kx_OBJ> edges;
        int mask;
        double v; // the arc's edge
    } cases[] = {
        {"F1", {fwd, l2, l3, l4}, 1, 0.0},
        {"R1", {rev, l2, l3, l4}, 1, 0.0},
        {"F3", {l3, l4, fwd, l2}, 4, 1.0},
        {"R3", {l3, l4, rev, l2}, 4, 1.0},
    };
    for (const Case &c : cases) {
        for (int flagged : {0, 1}) {
            const std::string name = std::string(c.name) + (flagged ? "t" : "");
            kx_OBJ s = blendSurf2(name.c_str(), flagged ? c.mask : 0, 0.05, c.edges);
            ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
            double worst = 0;
            for (double t : {0.2, 0.5, 0.8}) {
                const V3 p = kxtest::evalAt(kx_EvalBlendSurf2, s, t, c.v);
                // On the arc, within the snake's own table between its nodes.
                EXPECT_NEAR(std::hypot(p[0], p[1]), 2, 1e-4) << name << " t " << t;
                EXPECT_NEAR(p[2], 1.5, 1e-9) << name << " t " << t;
                const V3 N{p[0] / 2, p[1] / 2, 0};
                const V3 X = crossDerivative(s, c.v == 0 ? 1 : 3, t);
                const double cosine = kxtest::dot3(X, N) / kxtest::norm3(X);
                worst = std::max(worst, std::fabs(cosine));
                if (flagged) EXPECT_NEAR(cosine, 0.0, 1e-5) << name << " t " << t;
            }
            if (!flagged) EXPECT_GT(worst, 0.1) << name << ": the Coons slope is not square to the host";
        }
    }
}

// A collapsed edge flagged for tangency: the apex at the origin, its fan
// the plane z = 0 of the two lines leaving it, and an arched far side
// whose rise pulls the Coons patch out of that plane. Flagged, the surface
// leaves the apex inside the fan (its points a hair away from the apex
// have no z to first order), with or without a bulge, whichever slot the
// apex takes; unflagged it leaves it rising.
TEST_F(BlendSurfaces, CollapsedEdgeFlaggedForTangencyLeavesItsApexInTheFan) {
    kx_OBJ apex = point(model, "O", 0, 0, 0);
    const std::vector<kx_OBJ> loop{apex, line("OA", {0, 0, 0}, {1, 1, 0}),
                                   bezier("Arch", {1, 1, 0}, {0.5, 1, 0.8}, {0, 1, 0}),
                                   line("CO", {0, 1, 0}, {0, 0, 0})};
    for (int slot = 1; slot <= 4; ++slot)
        for (int flag : {0, 1})
            for (double bulge : {0.0, 0.1}) {
                // The apex in slot `slot`: the loop turned round by slot - 1.
                std::vector<kx_OBJ> edges(4);
                for (int k = 0; k < 4; ++k)
                    edges[size_t((k + slot - 1) % 4)] = loop[size_t(k)];
                const std::string name =
                    "C" + std::to_string(slot) + std::to_string(flag) + (bulge > 0 ? "b" : "");
                kx_OBJ s = blendSurf2(name.c_str(), flag << (slot - 1), bulge, edges);
                ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
                const bool uEdge = slot == 1 || slot == 3;
                const double e = (slot == 2 || slot == 3) ? 1.0 : 0.0, h = 1e-6;
                const double in = e == 0 ? h : 1 - h;
                for (double t : {0.25, 0.5, 0.75}) {
                    const V3 on = uEdge ? kxtest::evalAt(kx_EvalBlendSurf2, s, t, e)
                                        : kxtest::evalAt(kx_EvalBlendSurf2, s, e, t);
                    kxtest::expectNear(on, {0, 0, 0}, 1e-12);
                    const V3 a = uEdge ? kxtest::evalAt(kx_EvalBlendSurf2, s, t, in)
                                       : kxtest::evalAt(kx_EvalBlendSurf2, s, in, t);
                    const double slope = a[2] / std::hypot(a[0], a[1]);
                    if (flag)
                        EXPECT_NEAR(slope, 0.0, 1e-4) << name << " t " << t;
                    else
                        EXPECT_GT(std::fabs(slope), 0.05) << name << " t " << t;
                }
            }
}

TEST_F(BlendSurfaces, ReversedListingsGiveTheSameSurface) {
    kx_OBJ f1 = bezier("F1", {1, 0, 0}, {0.5, 0, kxtest::kProfileF}, {0, 0, 0});
    kx_OBJ f3 = bezier("F3", {0, 1, 0}, {0.5, 1, kxtest::kProfileF}, {1, 1, 0});
    kx_OBJ a = blendSurf2("A", 5, 0.05, {e1, e2, e3, e4});
    kx_OBJ b = blendSurf2("B", 5, 0.05, {f1, e2, f3, e4});
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            kxtest::expectNear(node(a, i, j), node(b, i, j), 1e-12);
    const SDAI *rev = kx_GetSurfMCReversals(b);
    ASSERT_EQ(rev->count, 4);
    // The loop 1-2-3-4 runs F1 backwards, and so every other curve.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(rev->data[k], 1);
}

TEST_F(BlendSurfaces, EveryErrorIsReachedByASmallModel) {
    s_UnitDimensions L2{};
    kx_MakeUnitDimension(KXUD_L, 2, &L2);
    kx_OBJ area = build(model, "area", "Variable", {0.5, -10.0, 10.0});
    ASSERT_EQ(kx_SetRealUnitDimensions(area, L2), 0);
    kx_OBJ straight = line("St", {0, 0, 0}, {1, 0, 0});
    kx_OBJ twisted = build(model, "Tw", "BCurve",
                           {kx_DEFAULTOBJECT, point(model, "t1", 0, 0, 0), point(model, "t2", 0.3, 0.2, 0.1),
                            point(model, "t3", 0.6, -0.2, 0.3), point(model, "t4", 1, 0, 0)},
                           {8, 1, 3}, {4});
    kx_OBJ solid = build(model, "Blk", "BlockSolid",
                         {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT,
                          point(model, "s1", 0, 0, 0), point(model, "s2", 1, 1, 1)},
                         {2, 1, 2, 1, 2, 1, 0});
    kx_OBJ seed = build(model, "Sd", "AbsSeed", {solid, 0.5, 0.5, 0.5}, {1});
    ASSERT_NE(seed, nullptr);
    // A collapsed edge whose neighbours leave it in one direction has no fan.
    kx_OBJ o = point(model, "O", 0, 0, 0);
    kx_OBJ oa = line("OA", {0, 0, 0}, {1, 0, 0}), ab = line("AB", {1, 0, 0}, {2, 0, 0}),
           ob = line("OB", {0, 0, 0}, {2, 0, 0});
    // Built with no divisions (a record the reader would refuse, which the
    // setters no longer make).
    kx_OBJ broken = build(model, "Br", "BCurve",
                          {kx_DEFAULTOBJECT, point(model, "Bra", 0, 0, 0), point(model, "Brb", 0.5, 0, 0),
                           point(model, "Brc", 1, 0, 0)},
                          {0, 1, 2}, {3});
    struct Case {
        const char *what;
        kx_OBJ surface;
        int code;
    } cases[] = {
        {"three curves", blendSurf("N3", {e1, e2, e3}), 153},
        {"five curves of a centre blend",
         build(model, "N5", "BlendCtr", {o, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, e1, e2, e3, e4, e1},
               {4, 2, 4, 2, 0, 1}, {5}),
         153},
        {"three curves of BlendSurf2", blendSurf2("M3", 0, 0.0, {e1, e2, e3}), 153},
        {"tangency along a line", blendSurf2("Ln", 1, 0.0, {straight, e2, e3, e4}), 250},
        {"tangency along a twisted curve", blendSurf2("Tw2", 1, 0.0, {twisted, e2, e3, e4}), 250},
        {"tangency along a seed", blendSurf2("Sd2", 2, 0.0, {e1, seed, e3, e4}), 109},
        {"fan of a collapsed edge", blendSurf2("Fan", 1, 0.0, {o, oa, ab, ob}), 251},
        {"bulge of the wrong units", blendSurf2("U", 0, area, {e1, e2, e3, e4}), 324},
        {"a curve that fails", blendSurf("Bad", {broken, e2, e3, e4}), 192},
        {"the centre fails",
         build(model, "Cb", "BlendCtr",
               {build(model, "Bd", "AbsBead", {broken, 0.5}), kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, e1, e2, e3,
                e4},
               {4, 2, 4, 2, 0, 1}, {4}),
         192},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kxtest::failure(c.surface), c.code) << c.what;
    // Collapsed without the degenerate fan evaluates: a triangle.
    kx_OBJ tri = blendSurf2("Tri", 1, 0.0,
                            {o, oa, line("AC", {1, 0, 0}, {0, 1, 0}), line("OC", {0, 0, 0}, {0, 1, 0})});
    EXPECT_EQ(kx_ForceValidTable(tri), 1) << kx_GetObjectError(tri);
}

} // namespace
