// Polyline approximation: the table's points once each, a point more for an
// inner break, and the polyline within its chord tolerance of the curve;
// conversions to and from scaled frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "derived/derived_support.h"

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

class PolylineTest : public kxtest::KernelTest {};

std::vector<V3> polyline(kx_OBJ c, int mode = 0, int *ok = nullptr) {
    s_Array out;
    kx_InitializeArray(&out, 1);
    const int r = kx_PolyLineApprox(c, mode, 0, 0, 0, &out);
    if (ok) *ok = r;
    std::vector<V3> v;
    if (r)
        for (int i = out.lower[0]; i <= out.upper[0]; ++i)
            v.push_back({kx::A2(&out, i, 1), kx::A2(&out, i, 2), kx::A2(&out, i, 3)});
    kx_Redim(&out, 0);
    return v;
}

double distToSegment(V3 p, V3 a, V3 b) {
    const V3 ab = b - a;
    double s = dtest::dot(p - a, ab) / dtest::dot(ab, ab);
    s = std::max(0.0, std::min(1.0, s));
    return dtest::norm(p - (a + s * ab));
}

TEST_F(PolylineTest, HelixPolylineStaysWithinItsChordTolerance) {
    const double r = 2, angle = 720;
    const int n = 8;
    kx_OBJ a0 = point(model, "A0", 0, 0, 0), a1 = point(model, "A1", 0, 0, 5), P = point(model, "P", r, 0, 0);
    kx_OBJ L = build(model, "L", "Line", {kx_DEFAULTOBJECT, a0, a1}, {10, 1});
    kx_OBJ H = build(model, "H", "Helix", {kx_DEFAULTOBJECT, P, L, 0.1, angle}, {n, 1});
    const std::vector<V3> pl = polyline(H);
    ASSERT_EQ(pl.size(), size_t(n + 1));
    // Sagitta of a step of the turn; the axial rise is linear in the turn.
    const double sag = r * (1 - std::cos(angle * M_PI / 180 / n / 2));
    for (int k = 0; k <= 800; ++k) {
        const double t = k / 800.0;
        const dtest::Rows c = dtest::evalWith(kx_EvalHelix, H, {t}, 0);
        const int seg = std::min(int(t * n), n - 1);
        EXPECT_LE(distToSegment(c.p[0], pl[size_t(seg)], pl[size_t(seg + 1)]), sag * (1 + 1e-9) + 1e-12) << t;
    }
    // The sagitta is reached at the middle of a step: the bound is tight.
    const dtest::Rows mid = dtest::evalWith(kx_EvalHelix, H, {0.5 / n}, 0);
    EXPECT_NEAR(distToSegment(mid.p[0], pl[0], pl[1]), sag, 0.05 * sag);
    int ok = 1;
    polyline(H, 1, &ok);
    EXPECT_EQ(ok, 0);
}

TEST_F(PolylineTest, InnerBreakAddsOnePoint) {
    kx_OBJ kl = build(model, "KL", "KnotList", {0.0, 0.3, 0.3, 1.0}, {}, {4});
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT, kl};
    const double pts[6][3] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}, {6, 1, 0}, {7, 3, 2}};
    for (int i = 0; i < 6; ++i) {
        args.emplace_back(point(model, ("N" + std::to_string(i)).c_str(), pts[i][0], pts[i][1], pts[i][2]));
        args.emplace_back(1.0);
    }
    kx_OBJ c = build(model, "NC", "NURBCurve", args, {8, 1, 3}, {6});
    const std::vector<V3> pl = polyline(c);
    ASSERT_EQ(pl.size(), 10u);
    // The break at 0.3 sits between the table points at 0.25 and 0.375.
    const dtest::Rows b = dtest::evalWith(kx_EvalNURBCurve, c, {0.25, 0.3, 0.375}, 0);
    for (int i = 0; i < 3; ++i)
        dtest::expectNear(pl[size_t(2 + i)], b.p[size_t(i)], 1e-12);
}

// A rational quarter circle of radius 2000 mm in a tilted plane, whose
// speed varies along it: the polyline holds the curve's points at its table
// parameters k/8 (the closed form of the rational quadratic), not points
// evenly spaced along the arc; picked from an object list it is the same.
TEST_F(PolylineTest, RationalArcGivesItsPointsAtTheTableParameters) {
    const double c0[3] = {100, 200, 300}, e1[3] = {std::sqrt(0.5), std::sqrt(0.5), 0},
                 e2[3] = {-0.5, 0.5, std::sqrt(0.5)}, R = 2000, w = std::sqrt(0.5);
    auto at = [&](double a, double b) {
        return V3{c0[0] + R * (a * e1[0] + b * e2[0]), c0[1] + R * (a * e1[1] + b * e2[1]),
                  c0[2] + R * (a * e1[2] + b * e2[2])};
    };
    auto pt = [&](const char *n, double a, double b) {
        const V3 q = at(a, b);
        return point(model, n, q.x, q.y, q.z);
    };
    kx_OBJ arc = build(model, "NC", "NURBCurve",
                       {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, pt("A", 1, 0), 1.0, pt("B", 1, 1), w, pt("C", 0, 1), 1.0},
                       {8, 1, 2}, {3});
    kx_OBJ list = build(model, "OL", "ObjectList", {arc}, {}, {1});
    kx_OBJ pick = build(model, "PK", "LSObject", {list, 1.0});
    for (kx_OBJ c : {arc, pick}) {
        const std::vector<V3> pl = polyline(c);
        ASSERT_EQ(pl.size(), 9u);
        for (int k = 0; k <= 8; ++k) {
            const double t = k / 8.0, d = (1 - t) * (1 - t) + 2 * t * (1 - t) * w + t * t;
            dtest::expectNear(pl[size_t(k)], at(((1 - t) * (1 - t) + 2 * t * (1 - t) * w) / d, (2 * t * (1 - t) * w + t * t) / d), 1e-7);
        }
    }
}

TEST(ScaledFrames, ToAndFromAFrameWithScaledAxes) {
    const double o[3] = {1, 2, 3};
    const double s2 = std::sqrt(0.5);
    const double axes[9] = {s2, s2, 0, -s2, s2, 0, 0, 0, 1};
    struct Case {
        double scales[3];
        double point[3];
        int ok;
        double coords[3];
    } cases[] = {
        {{2, 1, 1}, {1 + 4 * s2, 2 + 4 * s2, 3}, 1, {2, 0, 0}},
        {{2, 0.5, 4}, {1 - s2, 2 + s2, 11}, 1, {0, 2, 2}},
        {{1, 1, 0}, {1 + s2, 2 + s2, 3}, 1, {1, 0, 0}},
        {{1, 1, 0}, {1 + s2, 2 + s2, 3.5}, 0, {1, 0, 0}},
        // A negative scale turns its axis round; it is not a zero scale.
        {{-2, 1, -0.5}, {1 + 4 * s2, 2 + 4 * s2, 2}, 1, {-2, 0, 2}},
    };
    for (const Case &c : cases) {
        double coords[3] = {-9, -9, -9};
        EXPECT_EQ(kx_PointToScaledFrame(o, axes, c.scales, c.point, coords), c.ok);
        for (int k = 0; k < (c.ok ? 3 : 2); ++k)
            EXPECT_NEAR(coords[k], c.coords[k], 1e-12);
        if (!c.ok) continue;
        double back[3];
        kx_ScaledFrameToPoint(o, axes, c.scales, coords, back);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], c.point[k], 1e-12);
    }
}

// A flat frame (zero x scale) at (60, 5, 3) m, square or turned: a point
// on its plane, and the same point an ulp or a few off it, is on, and one a
// micrometre of the frame's size off is off, alike in metres and in
// millimetres (an absolute 1e-12 refused the ulp in millimetres only).
TEST(ScaledFrames, FlatFramePlaneInMetresAndMillimetres) {
    const double s2 = std::sqrt(0.5);
    const double square[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, turned[9] = {s2, s2, 0, -s2, s2, 0, 0, 0, 1};
    for (double unit : {1.0, 1000.0})
        for (const double *axes : {square, turned})
            for (int ulps : {0, 1, -1, 4, -4})
                for (double offPlane : {0.0, 1e-6}) {
                    SCOPED_TRACE(std::to_string(unit) + (axes == square ? " square" : " turned") + " ulps " +
                                 std::to_string(ulps) + " off " + std::to_string(offPlane));
                    const double o[3] = {60 * unit, 5 * unit, 3 * unit}, scales[3] = {0, 2 * unit, 4 * unit};
                    // Coordinates (on the plane) 0.25 along y and 0.5 along z.
                    double p[3];
                    for (int c = 0; c < 3; ++c)
                        p[c] = o[c] + (offPlane * unit) * axes[c] + 0.25 * scales[1] * axes[3 + c] +
                               0.5 * scales[2] * axes[6 + c];
                    for (int k = 0; k < std::abs(ulps); ++k)
                        p[0] = std::nextafter(p[0], ulps > 0 ? HUGE_VAL : -HUGE_VAL);
                    double coords[3] = {-9, -9, -9};
                    const int ok = kx_PointToScaledFrame(o, axes, scales, p, coords);
                    EXPECT_EQ(ok, offPlane == 0 ? 1 : 0);
                    if (!ok) continue;
                    EXPECT_EQ(coords[0], 0.0);
                    EXPECT_NEAR(coords[1], 0.25, 1e-12);
                    EXPECT_NEAR(coords[2], 0.5, 1e-12);
                }
}

} // namespace
