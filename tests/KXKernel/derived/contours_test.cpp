// Contours objects and contour curves: waterlines of an exact sphere are
// circles of radius sqrt(R^2 - z^2), stations of a cylinder are straight,
// levels run in the order asked, a level at the top of a surface still cuts
// it; contour curves join lines end to end with breaks at the arc-length
// fractions of the joints, follow the mirror's orientation rule, and reach
// every error code of the type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "derived/derived_support.h"
#include "kxkernel/contours.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"
#include "support/roundtrip.h"
#include "support/surface_builders.h"
#include "topology/trim_fixture.h"

// The kernel's count of the surface samples taken on grid edges.
namespace kxi::dv {
long contourEdgeSamples();
}

namespace {

using dtest::V3;
using kxtest::build;
using kxtest::point;

constexpr double R = 2;

class ContoursTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    // Contours of a type over surfaces: levels q0..q1 at q * spacing + offset.
    kx_OBJ contours(const char *type, std::vector<kxtest::Arg> lead, int q0, int q1, double offset,
                    double spacing, const std::vector<kx_OBJ> &surfaces) {
        std::vector<kxtest::Arg> args = lead;
        args.emplace_back(offset);
        args.emplace_back(spacing);
        for (kx_OBJ s : surfaces)
            args.emplace_back(s);
        return build(model, sb->name("C").c_str(), type, args, {q0, q1}, {int32_t(surfaces.size())});
    }
    kx_OBJ curve(kx_OBJ c, int index, kx_OBJ mirror = kx_DEFAULTOBJECT, int type = 0, double logTol = -3) {
        return build(model, sb->name("CC").c_str(), "ContourCurv", {kx_DEFAULTOBJECT, c, mirror, logTol},
                     {8, 1, type, index});
    }
    // Every stored point of every cut at cut index q.
    std::vector<V3> cutPoints(kx_OBJ c, int q, int *lineCount = nullptr) {
        std::vector<V3> r;
        int lines = 0;
        for (int n = 0; n < kx_GetTableChainNumNodes(c); ++n) {
            const TableChain *node = kx_GetObjectTableChainNode(c, n);
            EXPECT_NE(node, nullptr);
            const int index = node ? node->level : 0, nl = node ? node->lines : 0;
            if (index != q) continue;
            lines += nl;
            for (int l = 0; l < nl; ++l) {
                int count = 0, stride = 0;
                const double *rec = kx_GetTableChainNodeLine(c, n, l, &count, &stride);
                EXPECT_NE(rec, nullptr);
                for (int i = 0; rec && i < count; ++i)
                    r.push_back({rec[stride * i], rec[stride * i + 1], rec[stride * i + 2]});
            }
        }
        if (lineCount) *lineCount = lines;
        return r;
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(ContoursTest, WaterlinesOfASphereAreCirclesOfTheRightRadius) {
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    kx_OBJ z = contours("ZContours", {}, 1, 3, 0.0, 0.5, {sphere});
    ASSERT_EQ(dtest::tableError(z), 0);
    EXPECT_EQ(kx_IsContourXYZ(z), 3);
    ASSERT_EQ(kx_GetTableChainNumNodes(z), 3);
    for (int q = 1; q <= 3; ++q) {
        const double h = 0.5 * q, r = std::sqrt(R * R - h * h);
        int lines = 0;
        const std::vector<V3> pts = cutPoints(z, q, &lines);
        EXPECT_EQ(lines, 1);
        ASSERT_GE(pts.size(), 8u);
        for (const V3 &p : pts) {
            EXPECT_NEAR(p.z, h, 1e-9);
            EXPECT_NEAR(std::hypot(p.x, p.y), r, 1e-9);
        }
        // The quarter circle runs from one meridian plane to the other.
        const V3 a = pts.front(), b = pts.back();
        EXPECT_NEAR(std::min(std::fabs(a.x), std::fabs(a.y)), 0, 1e-9);
        EXPECT_NEAR(std::min(std::fabs(b.x), std::fabs(b.y)), 0, 1e-9);
    }
    // The same cuts through a tilted Contours plane: z' = (z - x)/sqrt 2
    // cuts the sphere in circles of radius sqrt(R^2 - w^2) about w n.
    kx_OBJ tilted =
        build(model, "T", "Plane3",
              {point(model, "T0", 0, 0, 0), point(model, "T1", 0, 1, 0), point(model, "T2", 1, 0, 1)});
    kx_OBJ c = contours("Contours", {tilted}, 0, 1, 0.3, 0.4, {sphere});
    ASSERT_EQ(dtest::tableError(c), 0);
    for (int q = 0; q <= 1; ++q) {
        const double w = 0.3 + 0.4 * q;
        const std::vector<V3> pts = cutPoints(c, q);
        ASSERT_FALSE(pts.empty());
        for (const V3 &p : pts) {
            EXPECT_NEAR(std::fabs(p.z - p.x) / std::sqrt(2.0), w, 1e-9);
            EXPECT_NEAR(dtest::norm(p), R, 1e-9);
        }
    }
}

TEST_F(ContoursTest, StationsOfACylinderAreStraightAndLevelsRunAsAsked) {
    kx_OBJ cyl = sb->cylinderQuarter(R, 3, 8);
    // Integers 5 and 2 give the levels 5, 4, 3, 2 at x = 0.25 q.
    kx_OBJ x = contours("XContours", {}, 5, 2, 0.0, 0.25, {cyl});
    ASSERT_EQ(dtest::tableError(x), 0);
    ASSERT_EQ(kx_GetTableChainNumNodes(x), 4);
    for (int n = 0; n < 4; ++n) {
        const TableChain *node = kx_GetObjectTableChainNode(x, n);
        ASSERT_NE(node, nullptr);
        const int index = node->level;
        EXPECT_EQ(index, 5 - n);
        EXPECT_EQ(node->reference, cyl);
        EXPECT_EQ(node->columns, KX_CONTOUR_STRIDE);
        const double xv = 0.25 * index;
        for (const V3 &p : cutPoints(x, index)) {
            EXPECT_NEAR(p.x, xv, 1e-9);
            EXPECT_NEAR(p.y, std::sqrt(R * R - xv * xv), 1e-9);
        }
    }
    // A curve through the station runs along z from 0 to 3 by arc length.
    kx_OBJ cc = curve(x, 4, kx_PLANEZ0OBJECT);
    ASSERT_EQ(dtest::tableError(cc), 0);
    const dtest::Rows r = dtest::curveAt(cc, dtest::uniform(6), 1);
    ASSERT_TRUE(r.ok);
    for (size_t i = 0; i < r.p.size(); ++i) {
        EXPECT_NEAR(r.p[i].z, 3.0 * double(i) / 6, 1e-6);
        EXPECT_NEAR(r.d1[i].z, 3.0, 1e-4);
    }
    EXPECT_EQ(kx_NumCurveBreaks(cc, -1), 0);
}

TEST_F(ContoursTest, ALevelAtTheTopOfASurfaceStillCutsIt) {
    kx_OBJ bump = sb->bsurf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 1}}, 2, 1, 1);
    kx_OBJ top = contours("ZContours", {}, 2, 2, 0.0, 0.5, {bump});
    ASSERT_EQ(dtest::tableError(top), 0);
    EXPECT_FALSE(cutPoints(top, 2).empty());
}

TEST_F(ContoursTest, ContourCurveOfASphereWaterlineIsOrientedByTheMirror) {
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    kx_OBJ z = contours("ZContours", {}, 0, 3, 0.0, 0.5, {sphere});
    const double h = 1.0, r = std::sqrt(R * R - h * h);
    for (int type : {0, 1}) {
        // Type 0 runs towards larger x (the mirror's value), type 1 towards smaller.
        kx_OBJ cc = curve(z, 2, kx_PLANEX0OBJECT, type);
        ASSERT_EQ(dtest::tableError(cc), 0) << type;
        const dtest::Rows rows = dtest::curveAt(cc, dtest::uniform(16), 1);
        ASSERT_TRUE(rows.ok);
        for (size_t i = 0; i < rows.p.size(); ++i) {
            EXPECT_NEAR(rows.p[i].z, h, 1e-9);
            EXPECT_NEAR(std::hypot(rows.p[i].x, rows.p[i].y), r, 2e-5);
            // Arc length: the speed is the quarter circle's length.
            EXPECT_NEAR(dtest::norm(rows.d1[i]), M_PI * r / 2, 2e-3 * r);
        }
        EXPECT_NEAR(rows.p.front().x, type == 0 ? 0 : r, 1e-9);
        EXPECT_NEAR(rows.p.back().x, type == 0 ? r : 0, 1e-9);
    }
}

// The evaluator's own higher derivatives: the second by central
// differences of the first, pointing at the sphere's axis with the
// quarter circle's (pi r / 2)^2 / r; the third and beyond zero.
TEST_F(ContoursTest, ContourCurveHigherDerivatives) {
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    kx_OBJ z = contours("ZContours", {}, 0, 3, 0.0, 0.5, {sphere});
    const double h = 1.0, r = std::sqrt(R * R - h * h), bend = M_PI * M_PI * r / 4;
    kx_OBJ cc = curve(z, 2, kx_PLANEX0OBJECT);
    ASSERT_EQ(dtest::tableError(cc), 0);
    const std::vector<double> ts = {0.1, 0.3, 0.5, 0.7, 0.9};
    const int n = int(ts.size());
    s_Array t, out;
    kx_InitializeArray(&t, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&t, 1, 0, n - 1);
    for (int i = 0; i < n; ++i)
        kx::A1(&t, i) = ts[size_t(i)];
    for (int nd : {2, 4}) {
        kx_Redim(&out, 3, 0, n - 1, 0, nd, 1, 3);
        for (int i = 0; i < n; ++i)
            for (int d = 2; d <= nd; ++d)
                for (int c = 1; c <= 3; ++c)
                    kx::A3(&out, i, d, c) = 7.0;
        ASSERT_EQ(kx_EvalContourCurv(cc, &t, nd, &out), 1);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(std::to_string(nd) + " " + std::to_string(ts[size_t(i)]));
            const V3 p{kx::A3(&out, i, 0, 1), kx::A3(&out, i, 0, 2), kx::A3(&out, i, 0, 3)};
            const V3 dd{kx::A3(&out, i, 2, 1), kx::A3(&out, i, 2, 2), kx::A3(&out, i, 2, 3)};
            EXPECT_NEAR(dtest::norm(dd), bend, 0.05 * bend);
            EXPECT_NEAR(dd.z, 0.0, 1e-3 * bend);
            EXPECT_NEAR((dd.x * p.x + dd.y * p.y) / (dtest::norm(dd) * std::hypot(p.x, p.y)), -1.0, 1e-2);
            for (int d = 3; d <= nd; ++d)
                for (int c = 1; c <= 3; ++c)
                    EXPECT_EQ(kx::A3(&out, i, d, c), 0.0) << d;
        }
    }
    kx_Redim(&t, 0);
    kx_Redim(&out, 0);
}

// A stored contour line read back as a Hermite spline: its points on the
// waterline circle, its parameters the arc-length fractions from 0 to 1,
// its tangents along the circle; a line that does not exist gives 0.
TEST_F(ContoursTest, ContourLineAsAHermiteSpline) {
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    kx_OBJ z = contours("ZContours", {}, 2, 2, 0.0, 0.5, {sphere});
    const double h = 1.0, r = std::sqrt(R * R - h * h);
    s_Array list, table;
    kx_InitializeArray(&list, 1);
    kx_InitializeArray(&table, 1);
    ASSERT_EQ(kx_TableChainLineToHermite(z, 0, 0, &list, &table), 1);
    const int c = list.upper[0] + 1;
    ASSERT_GT(c, 2);
    EXPECT_EQ(list.lower[0], 0);
    EXPECT_NEAR(kx::A1(&list, 0), 0.0, 1e-12);
    EXPECT_NEAR(kx::A1(&list, c - 1), 1.0, 1e-12);
    for (int i = 0; i < c; ++i) {
        const double x = kx::A3(&table, i, 0, 1), y = kx::A3(&table, i, 0, 2);
        EXPECT_NEAR(kx::A3(&table, i, 0, 3), h, 1e-9) << i;
        EXPECT_NEAR(std::hypot(x, y), r, 1e-5) << i;
        // The tangent lies across the radius.
        EXPECT_NEAR(x * kx::A3(&table, i, 1, 1) + y * kx::A3(&table, i, 1, 2), 0, 1e-3 * r) << i;
        if (i > 0) EXPECT_GT(kx::A1(&list, i), kx::A1(&list, i - 1)) << i;
    }
    EXPECT_EQ(kx_TableChainLineToHermite(z, 0, 1, &list, &table), 0);
    EXPECT_EQ(kx_TableChainLineToHermite(z, 1, 0, &list, &table), 0);
    kx_Redim(&list, 0);
    kx_Redim(&table, 0);
}

TEST_F(ContoursTest, LinesOfThreeSurfacesJoinWithBreaksAtTheirArcLengthFractions) {
    // Lengths 1, 2, 1: joints at 1/4 and 3/4; the middle patch is turned
    // so its line runs backward.
    kx_OBJ a = sb->plane(0, 0, 1, 1, 0);
    kx_OBJ b = sb->bsurf({{0, 3, 0}, {1, 3, 0}, {0, 1, 0}, {1, 1, 0}}, 2, 1, 1);
    kx_OBJ c = sb->plane(0, 3, 1, 1, 0);
    kx_OBJ x = contours("XContours", {}, 1, 1, 0.0, 0.5, {a, b, c});
    kx_OBJ cc = curve(x, 1, kx_PLANEY0OBJECT);
    ASSERT_EQ(dtest::tableError(cc), 0) << kx_GetObjectError(cc);
    ASSERT_EQ(kx_NumCurveBreaks(cc, -1), 2);
    EXPECT_NEAR(kx_GetCurveBreak(cc, -1, 1)->t, 0.25, 1e-9);
    EXPECT_NEAR(kx_GetCurveBreak(cc, -1, 2)->t, 0.75, 1e-9);
    EXPECT_NEAR(kx_GetCurveBreak(cc, -1, 1)->value[1], 1.0, 1e-9);
    const dtest::Rows r = dtest::curveAt(cc, dtest::uniform(8), 1);
    ASSERT_TRUE(r.ok);
    for (size_t i = 0; i < r.p.size(); ++i) {
        EXPECT_NEAR(r.p[i].y, 4.0 * double(i) / 8, 1e-9);
        EXPECT_NEAR(r.p[i].x, 0.5, 1e-12);
    }
}

TEST_F(ContoursTest, ContourCurveErrorCodes) {
    kx_OBJ a = sb->plane(0, 0, 1, 1, 0);
    kx_OBJ gapped = sb->plane(0, 1.01, 1, 1, 0);
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    // A bowl: its level z = 0 is a closed loop.
    kx_OBJ bowl = sb->bsurf({{-1, -1, 1},
                             {0, -1, 1},
                             {1, -1, 1},
                             {-1, 0, 1},
                             {0, 0, -5},
                             {1, 0, 1},
                             {-1, 1, 1},
                             {0, 1, 1},
                             {1, 1, 1}},
                            3, 2, 2);
    kx_OBJ xgap = contours("XContours", {}, 1, 1, 0.0, 0.5, {a, gapped});
    kx_OBJ zs = contours("ZContours", {}, 0, 10, 0.0, 0.5, {sphere});
    kx_OBJ zb = contours("ZContours", {}, 0, 0, 0.0, 0.5, {bowl});
    kx_OBJ a3 = point(model, "A3", 1, 1, 1);
    kx_OBJ failing =
        contours("Contours", {build(model, "BP", "Plane3", {a3, a3, a3})}, 0, 1, 0.0, 0.5, {sphere});
    struct Case {
        kx_OBJ contours;
        int index;
        int error;
    } cases[] = {
        {xgap, 1, KX_ERR_CONTOURCURV_CUTS_NOT_JOINED}, {zs, 11, KX_ERR_CONTOURCURV_INDEX_RANGE},
        {zs, -1, KX_ERR_CONTOURCURV_INDEX_RANGE},      {zs, 9, KX_ERR_CONTOURCURV_NO_INTERSECTIONS},
        {zb, 0, KX_ERR_CONTOURCURV_CLOSED_CONTOUR},    {failing, 0, KX_ERR_SUPPORT_IN_ERROR},
    };
    for (const Case &c : cases) {
        kx_OBJ cc = curve(c.contours, c.index);
        EXPECT_EQ(dtest::tableError(cc), c.error) << c.index;
    }
    kx_OBJ cc = curve(xgap, 1);
    ASSERT_EQ(dtest::tableError(cc), KX_ERR_CONTOURCURV_CUTS_NOT_JOINED);
    const char *details = kx_GetObjectErrorDetails(cc);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(std::string(details).rfind("19 -2.000 -3.000 ", 0), 0u) << details;
    // A looser tolerance joins the same lines.
    EXPECT_EQ(dtest::tableError(curve(xgap, 1, kx_DEFAULTOBJECT, 0, -1)), 0);
}

TEST_F(ContoursTest, CuttingFamiliesAlongCurvesAboutPointsAndByNormalAngle) {
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    kx_OBJ cyl = sb->cylinderQuarter(R, 3, 8);
    // Planes normal to a line at its points: a line along x of length 2
    // with levels at its parameters 0.25 and 0.5 cuts at x = 0.5 and 1.
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 2, 0, 0);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, a, b}, {8, 1});
    kx_OBJ onLine = contours("CvContours", {line}, 1, 2, 0.0, 0.25, {cyl});
    ASSERT_EQ(dtest::tableError(onLine), 0);
    EXPECT_EQ(kx_IsContourXYZ(onLine), 1);
    // The same planes from a B-spline curve that is not a Line object; its
    // table is straight along x, so its cuts are x stations too.
    kx_OBJ curve =
        build(model, "BC", "BCurve", {kx_DEFAULTOBJECT, a, point(model, "M", 1, 0, 0), b}, {8, 1, 2}, {3});
    kx_OBJ onCurve = contours("CvContours", {curve}, 1, 2, 0.0, 0.25, {cyl});
    ASSERT_EQ(dtest::tableError(onCurve), 0);
    EXPECT_EQ(kx_IsContourXYZ(onCurve), 1);
    for (kx_OBJ c : {onLine, onCurve})
        for (int q = 1; q <= 2; ++q) {
            const std::vector<V3> pts = cutPoints(c, q);
            ASSERT_FALSE(pts.empty());
            for (const V3 &p : pts) {
                EXPECT_NEAR(p.x, 0.5 * q, 1e-9);
                EXPECT_NEAR(std::hypot(p.x, p.y), R, 1e-9);
            }
        }
    // Spheres about a point: |p - P| = 2.5 with P = (0, 0, -1) meets the
    // sphere at z = (2.5^2 - 5) / 2.
    kx_OBJ P = point(model, "PC", 0, 0, -1);
    kx_OBJ about = contours("Contours", {P}, 5, 5, 0.0, 0.5, {sphere});
    ASSERT_EQ(dtest::tableError(about), 0);
    for (const V3 &p : cutPoints(about, 5)) {
        EXPECT_NEAR(p.z, 0.625, 1e-9);
        EXPECT_NEAR(dtest::norm(p - V3{0, 0, -1}), 2.5, 1e-9);
    }
    // Normal angle, measured from the plane square to z: the sphere's
    // normal makes 30 degrees with that plane on z = R/2, 60 on
    // z = R sqrt(3)/2.
    kx_OBJ byAngle = contours("NContours", {kx_PLANEZ0OBJECT}, 1, 2, 0.0, 30.0, {sphere});
    ASSERT_EQ(dtest::tableError(byAngle), 0);
    for (int q = 1; q <= 2; ++q) {
        const std::vector<V3> ring = cutPoints(byAngle, q);
        ASSERT_FALSE(ring.empty());
        for (const V3 &p : ring) {
            EXPECT_NEAR(p.z, R * std::sin(q * M_PI / 6), 1e-6) << q;
            EXPECT_NEAR(dtest::norm(p), R, 1e-9);
        }
    }
}

// Normal-angle lines of the paraboloid z = x^2 + y^2 (an exact
// biquadratic over [-1, 1]^2), whose normal is (-2x, -2y, 1) / w with
// w = sqrt(1 + 4 r^2): the angle to the plane square to a direction d is
// asin(n . d), -90 to 90. Against z: 30 degrees on the circle r =
// tan(60 deg) / 2; against x: 0 on the line x = 0, -30 where
// -2x / w = -1/2; and every line the type's default levels (-85 to 85 by
// 5) find lies where the angle is its level.
TEST_F(ContoursTest, NormalAngleLinesOfAParaboloidLieWhereTheAngleIsTheirLevel) {
    kxtest::Net net;
    const double c[3] = {1, -1, 1}; // x^2 on [-1, 1] as a quadratic Bezier
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            net.push_back({i - 1.0, j - 1.0, c[i] + c[j]});
    kx_OBJ bowl = sb->bsurf(net, 3, 2, 2);
    auto angle = [](const V3 &p, const V3 &d) {
        const double w = std::sqrt(1 + 4 * (p.x * p.x + p.y * p.y));
        return std::asin((-2 * p.x * d.x - 2 * p.y * d.y + d.z) / w) * 180 / M_PI;
    };
    struct Case {
        kx_OBJ plane;
        V3 d;
        int q0, q1;
        double spacing;
        size_t levels; // levels that give a line
    } cases[] = {
        {kx_PLANEZ0OBJECT, {0, 0, 1}, 1, 1, 30.0, 1},
        {kx_PLANEX0OBJECT, {1, 0, 0}, -1, 0, 30.0, 2},
        {kx_PLANEX0OBJECT, {1, 0, 0}, -17, 17, 5.0, 25}, // -60 to 60: |angle| < asin(2 / sqrt(5))
        {kx_PLANEZ0OBJECT, {0, 0, 1}, -17, 17, 5.0, 14}, // 20 to 85: above asin(1 / 3) at the corners
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.d.x) + " levels " + std::to_string(k.q0) + ".." + std::to_string(k.q1));
        kx_OBJ byAngle = contours("NContours", {k.plane}, k.q0, k.q1, 0.0, k.spacing, {bowl});
        ASSERT_EQ(dtest::tableError(byAngle), 0);
        size_t levels = 0;
        for (int q = k.q0; q <= k.q1; ++q) {
            const std::vector<V3> pts = cutPoints(byAngle, q);
            levels += !pts.empty();
            for (const V3 &p : pts) {
                EXPECT_NEAR(p.z, p.x * p.x + p.y * p.y, 1e-9);
                EXPECT_NEAR(angle(p, k.d), q * k.spacing, 1e-6) << q;
            }
        }
        EXPECT_EQ(levels, k.levels);
    }
    // The 30-degree ring against z is the circle r = sqrt(3) / 2.
    kx_OBJ ring = contours("NContours", {kx_PLANEZ0OBJECT}, 1, 1, 0.0, 30.0, {bowl});
    const std::vector<V3> pts = cutPoints(ring, 1);
    ASSERT_GE(pts.size(), 8u);
    for (const V3 &p : pts)
        EXPECT_NEAR(std::hypot(p.x, p.y), std::sqrt(3.0) / 2, 1e-6);
}

// Crossings of planes, axis levels and distances from a point or a line
// are solved by steps along the grid edge that use the field's gradient:
// each lands on its analytic circle of the sphere, in three surface samples
// per stored point at most (bracketing steps alone take about five).
TEST_F(ContoursTest, GradientCutsOfASphereLandOnTheirCirclesInFewSamples) {
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    kx_OBJ tilted =
        build(model, "T", "Plane3",
              {point(model, "T0", 0, 0, 0), point(model, "T1", 0, 1, 0), point(model, "T2", 1, 0, 1)});
    kx_OBJ axis = build(model, "L", "Line",
                        {kx_DEFAULTOBJECT, point(model, "A0", 0, 0, 0), point(model, "A1", 0, 0, 1)}, {8, 1});
    kx_OBJ centre = point(model, "PC", 0, 0, -1);
    struct Case {
        const char *name;
        kx_OBJ c;
        std::function<double(const V3 &)> field; // the level it must equal
        double level;
    };
    const Case cases[] = {
        {"plane", contours("Contours", {tilted}, 1, 1, 0.0, 0.7, {sphere}),
         [](const V3 &p) { return (p.z - p.x) / std::sqrt(2.0); }, 0.7},
        {"axis", contours("YContours", {}, 3, 3, 0.0, 0.4, {sphere}), [](const V3 &p) { return p.y; }, 1.2},
        {"point", contours("Contours", {centre}, 5, 5, 0.0, 0.5, {sphere}),
         [](const V3 &p) {
             return dtest::norm(p - V3{0, 0, -1});
         },
         2.5},
        {"line", contours("Contours", {axis}, 3, 3, 0.0, 0.5, {sphere}),
         [](const V3 &p) { return std::hypot(p.x, p.y); }, 1.5},
    };
    for (const Case &k : cases) {
        const long before = kxi::dv::contourEdgeSamples();
        ASSERT_EQ(dtest::tableError(k.c), 0) << k.name;
        const long samples = kxi::dv::contourEdgeSamples() - before;
        const TableChain *node = kx_GetObjectTableChainNode(k.c, 0);
        ASSERT_NE(node, nullptr) << k.name;
        const std::vector<V3> pts = cutPoints(k.c, node->level);
        ASSERT_GE(pts.size(), 8u) << k.name;
        for (const V3 &p : pts) {
            EXPECT_NEAR(std::fabs(k.field(p)), k.level, 1e-9) << k.name;
            EXPECT_NEAR(dtest::norm(p), R, 1e-9) << k.name;
        }
        EXPECT_LE(samples, 3 * long(pts.size())) << k.name;
    }
    // Answered from its Hermite table (the exact form withheld), the steps
    // take the table's own derivatives: every stored point is the table
    // surface's point at its (u, v) and lies on its level.
    kx_OBJ tabulated = sb->sphereOctant(R, 8);
    ASSERT_EQ(kx_ForceValidTable(tabulated), 1);
    kx_GetSurfNURBSRep(tabulated)->valid = 0;
    kx_OBJ z = contours("ZContours", {}, 1, 3, 0.0, 0.5, {tabulated});
    const long before = kxi::dv::contourEdgeSamples();
    ASSERT_EQ(dtest::tableError(z), 0);
    const long samples = kxi::dv::contourEdgeSamples() - before;
    long stored = 0;
    for (int n = 0; n < kx_GetTableChainNumNodes(z); ++n) {
        const TableChain *node = kx_GetObjectTableChainNode(z, n);
        ASSERT_NE(node, nullptr);
        for (int l = 0; l < node->lines; ++l) {
            int count = 0, stride = 0;
            const double *rec = kx_GetTableChainNodeLine(z, n, l, &count, &stride);
            ASSERT_NE(rec, nullptr);
            for (int i = 0; i < count; ++i, ++stored) {
                const double *r = rec + stride * i;
                double p[3], su[3], sv[3];
                ASSERT_EQ(kx_SurfacePtLevel1(tabulated, r + 3, p, su, sv), 1);
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(p[c], r[c]);
                EXPECT_NEAR(r[2], 0.5 * node->level, 1e-12);
            }
        }
    }
    EXPECT_EQ(kx_GetTableChainNumNodes(z), 3);
    EXPECT_LE(samples, 3 * stored);
}

// Which coordinate a family's cuts hold constant: a plane cutter of any
// kind whose normal runs along an axis, a straight curve of any kind (its
// chord read from the table, wherever it starts); nothing for a surface
// that only happens to be flat, a tilted plane, or no contours at all.
TEST_F(ContoursTest, AxisOfTheCutsOfEachFamily) {
    kx_OBJ cyl = sb->cylinderQuarter(R, 3, 8);
    kx_OBJ alongY = build(model, "PY", "Plane3",
                          {point(model, "PY0", 0, 0, 0), point(model, "PY1", 1, 0, 0), point(model, "PY2", 0, 0, 1)});
    kx_OBJ tilted = build(model, "PT", "Plane3",
                          {point(model, "PT0", 0, 0, 0), point(model, "PT1", 0, 1, 0), point(model, "PT2", 1, 0, 1)});
    kx_OBJ flat = sb->plane(0, 0, 1, 1, 0.5);
    kx_OBJ upZ = build(model, "LZ", "Line",
                       {kx_DEFAULTOBJECT, point(model, "LZ0", 1, 2, 3), point(model, "LZ1", 1, 2, 5)}, {8, 1});
    const struct {
        kx_OBJ o;
        int axis;
    } cases[] = {
        {contours("Contours", {alongY}, 0, 1, 0.0, 0.5, {cyl}), 2},
        {contours("Contours", {tilted}, 0, 1, 0.0, 0.5, {cyl}), 0},
        {contours("Contours", {flat}, 0, 1, 0.0, 0.5, {cyl}), 0},
        {contours("CvContours", {upZ}, 0, 1, 0.0, 0.5, {cyl}), 3},
        {kx_PLANEX0OBJECT, 0},
        {nullptr, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kx_IsContourXYZ(c.o), c.axis) << (c.o ? kx_GetObjectName(c.o) : "null");
}

// Planes normal to a B-spline curve at its points: a straight curve along
// y cuts the quarter cylinder at stations of y, not x.
TEST_F(ContoursTest, CurveFamilyCutsNormalToACurveAlongY) {
    kx_OBJ cyl = sb->cylinderQuarter(R, 3, 8);
    kx_OBJ a = point(model, "A", 0, 0, 0), m = point(model, "M", 0, 1, 0), b = point(model, "B", 0, 2, 0);
    kx_OBJ curve = build(model, "BC", "BCurve", {kx_DEFAULTOBJECT, a, m, b}, {8, 1, 2}, {3});
    kx_OBJ c = contours("CvContours", {curve}, 1, 3, 0.0, 0.25, {cyl});
    ASSERT_EQ(dtest::tableError(c), 0);
    for (int q = 1; q <= 3; ++q) {
        const std::vector<V3> pts = cutPoints(c, q);
        ASSERT_FALSE(pts.empty()) << q;
        for (const V3 &p : pts) {
            EXPECT_NEAR(p.y, 0.5 * q, 1e-9) << q;
            EXPECT_NEAR(std::hypot(p.x, p.y), R, 1e-9) << q;
        }
    }
}

// Normal-angle rings take their stored tangents from the chords: on the
// sphere's ring at z = R/2 each lies level and across the radius, to
// within the chord's turn between neighbouring points.
TEST_F(ContoursTest, NormalAngleRingsStoreChordTangents) {
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    kx_OBJ byAngle = contours("NContours", {kx_PLANEZ0OBJECT}, 1, 1, 0.0, 30.0, {sphere});
    ASSERT_EQ(dtest::tableError(byAngle), 0);
    ASSERT_EQ(kx_GetTableChainNumNodes(byAngle), 1);
    int count = 0, stride = 0;
    const double *rec = kx_GetTableChainNodeLine(byAngle, 0, 0, &count, &stride);
    ASSERT_NE(rec, nullptr);
    ASSERT_GE(count, 8);
    // The stored tangents are derivatives along the normalised chord
    // length: the ring's length times the unit tangent.
    const double ring = M_PI / 2 * R * std::sqrt(3.0) / 2;
    for (int i = 0; i < count; ++i) {
        const double *r = rec + stride * i;
        const V3 t{r[6], r[7], r[8]}, radial{r[0], r[1], 0};
        EXPECT_NEAR(dtest::norm(t), ring, 0.02 * ring) << i;
        EXPECT_NEAR(t.z / dtest::norm(t), 0.0, 1e-6) << i;
        EXPECT_NEAR(dtest::dot(t, radial) / (dtest::norm(t) * dtest::norm(radial)), 0.0, 0.1) << i;
    }
}

// A coarse surface is still cut on a grid of eight cells a side: a station
// across a plate of one table division crosses nine grid lines.
TEST_F(ContoursTest, ACoarseSurfaceIsCutOnEightCellsASide) {
    kx_OBJ plate = sb->plane(0, 0, 1, 1, 0, 1);
    kx_OBJ x = contours("XContours", {}, 1, 1, 0.0, 0.3, {plate});
    ASSERT_EQ(dtest::tableError(x), 0);
    int lines = 0;
    const std::vector<V3> pts = cutPoints(x, 1, &lines);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(pts.size(), 9u);
    for (const V3 &p : pts)
        EXPECT_NEAR(p.x, 0.3, 1e-12);
}

TEST_F(ContoursTest, ContoursErrorCodes) {
    kx_OBJ cyl = sb->cylinderQuarter(R, 3, 8);
    kx_OBJ a = point(model, "A", 1, 1, 1);
    kx_OBJ flatLine = build(model, "L0", "Line", {kx_DEFAULTOBJECT, a, a}, {8, 1});
    kx_OBJ stuck = build(model, "BC0", "BCurve", {kx_DEFAULTOBJECT, a, a, a}, {8, 1, 2}, {3});
    kx_OBJ badPlane = build(model, "BP", "Plane3", {a, a, a});
    struct Case {
        kx_OBJ c;
        int error;
    } cases[] = {
        {contours("CvContours", {flatLine}, 0, 1, 0.0, 0.5, {cyl}), KX_ERR_PROJECTION_AXIS_ZERO},
        {contours("CvContours", {stuck}, 0, 1, 0.0, 0.5, {cyl}), KX_ERR_CVCONTOUR_ZERO_TANGENT},
        {contours("Contours", {badPlane}, 0, 1, 0.0, 0.5, {cyl}), KX_ERR_SUPPORT_IN_ERROR},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.c, nullptr);
        EXPECT_EQ(dtest::tableError(c.c), c.error);
    }
}

// Many levels report their work to the installed progress record; a
// stop asked by the record ends the evaluation with its own code and no
// cuts, and the same object evaluates again once the record lets it.
TEST_F(ContoursTest, ManyLevelsReportProgressAndStopWhenAsked) {
    struct Reports {
        int count = 0, stopAt = 0;
        double last = 0;
        bool ordered = true;
    } reports;
    s_SolveControl record{[](double before, double now, void *user, int mayCancel, s_SolveControl *) {
                              auto *r = static_cast<Reports *>(user);
                              r->ordered = r->ordered && mayCancel == 1 && now > before && before == r->last;
                              r->last = now;
                              return ++r->count == r->stopAt ? 1 : 0;
                          },
                          0, &reports};
    s_SolveControl *before = kx_SetEvaluationProgress(&record);
    kx_OBJ sphere = sb->sphereOctant(R, 8);

    // Left to run, 2001 levels report several times and finish; the 1001 at
    // z >= 0 cut the octant.
    kx_OBJ all = contours("ZContours", {}, -1000, 1000, 0.0, 0.001, {sphere});
    ASSERT_EQ(dtest::tableError(all), 0);
    const int reportsOfAll = reports.count;
    EXPECT_GE(reportsOfAll, 3);
    EXPECT_TRUE(reports.ordered);
    EXPECT_EQ(kx_GetTableChainNumNodes(all), 1001);

    // Stopped at the second report: error, no cuts, no further report.
    reports = Reports{};
    reports.stopAt = 2;
    kx_OBJ stopped = contours("ZContours", {}, -1000, 1000, 0.0, 0.001, {sphere});
    EXPECT_EQ(dtest::tableError(stopped), KX_ERR_EVALUATION_STOPPED);
    EXPECT_EQ(reports.count, 2);
    EXPECT_EQ(kx_GetTableChainNumNodes(stopped), 0);
    // Asked again, the object keeps its error without evaluating.
    EXPECT_EQ(dtest::tableError(stopped), KX_ERR_EVALUATION_STOPPED);
    EXPECT_EQ(reports.count, 2);

    // Without the record it evaluates again once cleared.
    EXPECT_EQ(kx_SetEvaluationProgress(before), &record);
    kx_ClearObjectError(stopped);
    kx_InvalidateObject(stopped);
    ASSERT_EQ(dtest::tableError(stopped), 0);
    EXPECT_EQ(kx_GetTableChainNumNodes(stopped), 1001);
}

TEST_F(ContoursTest, ContourTraceWritesEachStep) {
    char dir[] = "/tmp/kxctrXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    SDAI traces{0, nullptr};
    kx_AppendToSDAI(&traces, 1);
    kx_SetDiagnosticPrint(dir, &traces);
    kx_OBJ z = contours("ZContours", {}, 1, 2, 0.0, 0.5, {sb->sphereOctant(R, 8)});
    ASSERT_EQ(dtest::tableError(z), 0);
    kx_SetDiagnosticPrint(nullptr, nullptr);
    kx_RedimSDAI(&traces, 0);
    const std::string path = std::string(dir) + "/%contour.txt";
    FILE *f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f))
        text += buf;
    std::fclose(f);
    std::remove(path.c_str());
    rmdir(dir);
    const std::string first = text.substr(0, text.find('\n'));
    EXPECT_NE(first.find(std::string("  ZContours ") + kx_GetObjectName(z)), std::string::npos) << first;
    size_t calls = 0;
    for (size_t at = 0; (at = text.find("Calling kxContour. NURBSurf ", at)) != std::string::npos; ++at)
        ++calls;
    EXPECT_EQ(calls, 2u);
    EXPECT_NE(text.find("iq = 2\nReturned from kx_Contour   "), std::string::npos);
    EXPECT_NE(text.find("Returned from AddHermiteContourData\n"), std::string::npos);
    // The chain is written by the table-chain dump: its first node is the
    // first cut, on the first surface.
    const size_t dump = text.find("Dump Table Chain:\nnode 0: ");
    ASSERT_NE(dump, std::string::npos);
    EXPECT_NE(text.find(" surf= NURBSurf ", dump), std::string::npos);
    EXPECT_NE(text.find("\nline 0: j1 = 1 j9 = ", dump), std::string::npos);
}

TEST(ChainContourLines, GreedyMatchingOrdersAndSignsTheLines) {
    // Line 1: (2,0)->(3,0); line 2: (1,0)->(0,0) (backward); line 3: (1,0)->(2,0).
    const double e[6][3] = {{2, 0, 0}, {3, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    s_Array ends;
    kx_InitializeArray(&ends, 1);
    kx_Redim(&ends, 2, 0, 5, 1, 3);
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c)
            kx::A2(&ends, i, c + 1) = e[i][c];
    SDAI order{0, nullptr};
    double gap = -1;
    int row = -1;
    EXPECT_EQ(kx_ChainContourLines(&ends, 1e-3, &order, &gap, &row), 0);
    ASSERT_EQ(kx_GetSizeSDAI(&order), 3);
    // Line 1 is met once and its end is free: the chain starts there and
    // runs it backward, then line 3 backward and line 2 forward.
    std::vector<int> got;
    for (int k = 0; k < 3; ++k)
        got.push_back(kx_GetAtSDAI(&order, k));
    EXPECT_EQ(got, (std::vector<int>{-1, -3, 2}));
    EXPECT_EQ(gap, 0.0);
    kx_RedimSDAI(&order, 0);
    kx_Redim(&ends, 0);
}

// Two lines closing on each other leave a third unmatched (352); three
// lines around a triangle have no free end (351); a gap above the
// tolerance (354) still leaves the order made.
TEST(ChainContourLines, LoopsStrayLinesAndGaps) {
    struct Case {
        const char *what;
        std::vector<std::vector<double>> ends;
        int code;
        std::vector<int> order;
    } cases[] = {
        {"a pair closing on itself and a stray line",
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {10, 0, 0}, {11, 0, 0}},
         KX_ERR_CONTOURCURV_CUTS_NOT_ASSEMBLED,
         {}},
        {"a triangle",
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}},
         KX_ERR_CONTOURCURV_CLOSED_CONTOUR,
         {}},
        {"a gap of 0.01",
         {{0, 0, 0}, {1, 0, 0}, {1.01, 0, 0}, {2, 0, 0}},
         KX_ERR_CONTOURCURV_CUTS_NOT_JOINED,
         {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s_Array ends;
        kx_InitializeArray(&ends, 1);
        kx_Redim(&ends, 2, 0, int(c.ends.size()) - 1, 1, 3);
        for (size_t i = 0; i < c.ends.size(); ++i)
            for (int k = 0; k < 3; ++k)
                kx::A2(&ends, int(i), k + 1) = c.ends[i][size_t(k)];
        SDAI order{0, nullptr};
        double gap = -1;
        int row = -1;
        EXPECT_EQ(kx_ChainContourLines(&ends, 1e-3, &order, &gap, &row), c.code);
        std::vector<int> got;
        for (int k = 0; k < kx_GetSizeSDAI(&order); ++k)
            got.push_back(kx_GetAtSDAI(&order, k));
        if (!c.order.empty()) EXPECT_EQ(got, c.order);
        if (c.code == KX_ERR_CONTOURCURV_CUTS_NOT_JOINED) EXPECT_NEAR(gap, 0.01, 1e-12);
        kx_RedimSDAI(&order, 0);
        kx_Redim(&ends, 0);
    }
}

TEST_F(ContoursTest, ContoursAndCurvesReadBackTheSame) {
    kx_OBJ sphere = sb->sphereOctant(R, 8);
    kx_OBJ z = contours("ZContours", {}, 1, 3, 0.0, 0.5, {sphere});
    kx_OBJ cc = curve(z, 2, kx_PLANEX0OBJECT);
    ASSERT_EQ(dtest::tableError(cc), 0);
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        kx_SetObjectFormatted(o, 1);
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "contours.vz2", &back);
    ASSERT_NE(back, nullptr);
    const auto names = kxtest::ObjectsByName(back);
    kx_OBJ z2 = names.at(kx_GetObjectName(z)), cc2 = names.at(kx_GetObjectName(cc));
    ASSERT_EQ(kx_GetTableChainNumNodes(z2), 3);
    const std::vector<V3> a = cutPoints(z, 2), b = cutPoints(z2, 2);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        dtest::expectNear(a[i], b[i], 1e-12);
    const dtest::Rows r1 = dtest::curveAt(cc, dtest::uniform(5), 0),
                      r2 = dtest::curveAt(cc2, dtest::uniform(5), 0);
    ASSERT_TRUE(r1.ok && r2.ok);
    for (size_t i = 0; i < r1.p.size(); ++i)
        dtest::expectNear(r1.p[i], r2.p[i], 1e-12);
}

// Lines on a TrimSurf end at its boundary: a station through a square with
// a round hole is cut in two at the circle, and a station crossing a strip
// narrower than the contour's point spacing is the chord between its two
// boundary crossings.
TEST_F(ContoursTest, LinesOnATrimmedSurfaceStopAtItsBoundary) {
    kx_OBJ base = sb->plane(0, 0, 1, 1, 0);
    kxtest::TrimBuilder tb{*sb, base};
    std::vector<kxtest::Arg> loops = tb.polygon({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}});
    for (const kxtest::Arg &a : tb.circle(0.5, 0.5, 0.2))
        loops.push_back(a);
    kx_OBJ holed = tb.trim(loops);
    kx_OBJ x = contours("XContours", {}, 4, 6, 0.0, 0.1, {holed});
    ASSERT_EQ(dtest::tableError(x), 0);
    for (int q = 4; q <= 6; ++q) {
        const double xv = 0.1 * q, h = std::sqrt(0.04 - (xv - 0.5) * (xv - 0.5));
        int lines = 0;
        const std::vector<V3> pts = cutPoints(x, q, &lines);
        ASSERT_EQ(lines, 2) << q;
        for (const V3 &p : pts) {
            EXPECT_NEAR(p.x, xv, 1e-9);
            // Inside, or on the boundary up to rounding.
            const double uv[2] = {p.x, p.y};
            if (kx_ClassifyPtWrtTrimSurf(holed, uv, 0, nullptr) == 2) {
                EXPECT_LT(kx_Get2DDistFromBoundary(kx_GetTrimSurfBoundary(holed), uv), 1e-12) << p.y;
            }
        }
        // Each line runs from the square to the circle or back, within the
        // chord error of the circle's tabulation.
        std::vector<double> ends;
        for (int n = 0; n < kx_GetTableChainNumNodes(x); ++n) {
            const TableChain *node = kx_GetObjectTableChainNode(x, n);
            const int index = node ? node->level : 0, nl = node ? node->lines : 0;
            for (int l = 0; index == q && l < nl; ++l) {
                int count = 0, stride = 0;
                const double *r = kx_GetTableChainNodeLine(x, n, l, &count, &stride);
                ASSERT_GE(count, 2);
                ends.push_back(std::min(r[1], r[stride * (count - 1) + 1]));
                ends.push_back(std::max(r[1], r[stride * (count - 1) + 1]));
            }
        }
        std::sort(ends.begin(), ends.end());
        const double expected[4] = {0.1, 0.5 - h, 0.5 + h, 0.9};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(ends[size_t(k)], expected[k], 5e-3) << q << " " << k;
    }

    // The strip 0.51 < v < 0.55 lies between two rows of contour points.
    kx_OBJ strip = tb.trim(tb.polygon({{0.1, 0.51}, {0.9, 0.51}, {0.9, 0.55}, {0.1, 0.55}}));
    kx_OBJ s = contours("XContours", {}, 3, 3, 0.0, 0.1, {strip});
    ASSERT_EQ(dtest::tableError(s), 0);
    int lines = 0;
    const std::vector<V3> pts = cutPoints(s, 3, &lines);
    EXPECT_EQ(lines, 1);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[0].x, 0.3, 1e-9);
    EXPECT_NEAR(std::min(pts[0].y, pts[1].y), 0.51, 1e-9);
    EXPECT_NEAR(std::max(pts[0].y, pts[1].y), 0.55, 1e-9);

    // Written and read back, the cut lines are the same.
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        kx_SetObjectFormatted(o, 1);
    kx_MODEL back = nullptr;
    kxtest::SaveAndReadBack(model, "trimmed_contours.vz2", &back);
    ASSERT_NE(back, nullptr);
    kx_OBJ x2 = kxtest::ObjectsByName(back).at(kx_GetObjectName(x));
    for (int q = 4; q <= 6; ++q) {
        const std::vector<V3> a = cutPoints(x, q), b = cutPoints(x2, q);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            dtest::expectNear(a[i], b[i], 1e-12);
    }
}

// The clipping of a contour point list on its own: entering, leaving,
// passing through, repeated points and the line tags.
TEST_F(ContoursTest, ClippingAPointListFollowsTheLinesInAndOut) {
    kx_OBJ base = sb->plane(0, 0, 1, 1, 0);
    kxtest::TrimBuilder tb{*sb, base};
    kx_OBJ strip = tb.trim(tb.polygon({{0.1, 0.5}, {0.9, 0.5}, {0.9, 0.6}, {0.1, 0.6}}));
    struct In {
        int pen;
        double u, v;
    };
    // Line 7 enters at 0.5, repeats a point and leaves at 0.6; line 9
    // passes through; line 11 stays outside.
    const In in[] = {{0, 0.3, 0.0}, {1, 0.3, 0.55}, {1, 0.3, 0.55}, {1, 0.3, 1.0},
                     {0, 0.2, 0.0}, {1, 0.2, 1.0},  {0, 0.05, 0.0}, {1, 0.05, 1.0}};
    ContourPoint *list = nullptr;
    for (const In &p : in) {
        ContourPoint c{};
        c.pen = p.pen;
        c.uv[0] = c.xyz[0] = p.u;
        c.uv[1] = c.xyz[1] = p.v;
        c.tangent[1] = 1;
        list = kx_AppendContourNode(list, &c);
        ASSERT_NE(list, nullptr);
    }
    SDAI tags{0, nullptr};
    for (int t : {7, 9, 11})
        kx_AppendToSDAI(&tags, t);
    int count = -1;
    ASSERT_EQ(kx_ClipContourToTrimBoundary(strip, &list, &count, &tags), 1);
    const In want[] = {{0, 0.3, 0.5}, {1, 0.3, 0.55}, {1, 0.3, 0.6}, {0, 0.2, 0.5}, {1, 0.2, 0.6}};
    ASSERT_EQ(count, 5);
    ContourPoint got{};
    for (const In &w : want) {
        ASSERT_NE(list, nullptr);
        list = kx_GetContourNode(list, &got);
        EXPECT_EQ(got.pen, w.pen);
        EXPECT_NEAR(got.uv[0], w.u, 1e-12);
        EXPECT_NEAR(got.uv[1], w.v, 1e-12);
        EXPECT_NEAR(got.xyz[1], w.v, 1e-12);
        EXPECT_NEAR(got.tangent[1], 1, 1e-12);
    }
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(tags.count, 2);
    EXPECT_EQ(tags.data[0], 7);
    EXPECT_EQ(tags.data[1], 9);
    kx_RedimSDAI(&tags, 0);
    // An untrimmed surface has no boundary: nothing is touched.
    ContourPoint one{};
    list = kx_AppendContourNode(nullptr, &one);
    EXPECT_EQ(kx_ClipContourToTrimBoundary(base, &list, &count, nullptr), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(kx_GetContourNode(list, &got), nullptr);
    // A missing list is reported and gives nothing.
    EXPECT_EQ(kx_GetContourNode(nullptr, &got), nullptr);
}

// Hermite data of a contour node through the C interface: along a straight
// line the parameter is the normalised chord length and every tangent
// becomes the derivative by it (the line's length times the unit tangent);
// a single point gets t = 0 and a zero tangent; a node of another layout
// is refused.
TEST(ContourHermite, ParameterAndDerivativesOfALine) {
    struct Case {
        std::vector<double> xs;
        std::vector<double> t, speed;
    } cases[] = {{{0, 1, 3}, {0, 1.0 / 3, 1}, {3, 3, 3}},
                 {{2}, {0}, {0}},
                 {{0, 0.5, 1, 4}, {0, 0.125, 0.25, 1}, {4, 4, 4, 4}}};
    for (const Case &c : cases) {
        const int n = int(c.xs.size());
        TableChain *head = nullptr;
        // Two copies of the line in one node: each line is parameterised
        // on its own.
        TableChain *node = kx_NewTableChainNode(&head, KX_CONTOUR_STRIDE, 2, 2 * n);
        ASSERT_NE(node, nullptr);
        node->line[0] = {1, 1};
        node->line[1] = {n + 1, 1};
        for (int i = 0; i < 2 * n; ++i) {
            double *r = node->points + KX_CONTOUR_STRIDE * i;
            const double row[9] = {c.xs[size_t(i % n)], 2, 0, 0.1 * i, 0.5, 0, 1, 0, 0};
            std::copy(row, row + 9, r);
        }
        ASSERT_EQ(kx_AddHermiteContourData(node), 1);
        for (int i = 0; i < 2 * n; ++i) {
            const double *r = node->points + KX_CONTOUR_STRIDE * i;
            EXPECT_NEAR(r[5], c.t[size_t(i % n)], 1e-15) << n << " " << i;
            EXPECT_NEAR(r[6], c.speed[size_t(i % n)], 1e-12) << n << " " << i;
            EXPECT_EQ(r[7], 0.0);
            EXPECT_EQ(r[0], c.xs[size_t(i % n)]); // the points are left alone
        }
        node->columns = 3;
        EXPECT_EQ(kx_AddHermiteContourData(node), 0);
        kx_FreeTableChain(head);
    }
    EXPECT_EQ(kx_AddHermiteContourData(nullptr), 0);
}

// A waterline of a curved and a flat patch in millimetres: the quarter
// circle of radius r of a sphere octant and a straight run of length r on
// an upright plane meeting it at a corner. Run from the plane's end (Type 0,
// by x), the curve breaks at the arc-length fraction 1 / (1 + pi/2) (a
// chord rule would give 1 / (1 + sqrt 2)), moves at the total length
// everywhere, and is on the line, then on the circle at the angle its
// length gives.
TEST_F(ContoursTest, CurvedAndStraightLinesJoinAtTheirArcLengthFraction) {
    const double big = 2000, zl = 700, r = std::sqrt(big * big - zl * zl), L = r * (1 + M_PI / 2);
    kx_OBJ ball = sb->sphereOctant(big, 8);
    kx_OBJ wall =
        sb->bsurf({{0, r, 0}, {-0.8 * r, 1.6 * r, 0}, {0, r, big}, {-0.8 * r, 1.6 * r, big}}, 2, 1, 1);
    kx_OBJ z = contours("ZContours", {}, 0, 1, zl, 300.0, {ball, wall});
    kx_OBJ cc = curve(z, 0, kx_PLANEX0OBJECT, 0);
    ASSERT_EQ(dtest::tableError(cc), 0) << kx_GetObjectError(cc);
    const double joint = 1 / (1 + M_PI / 2);
    ASSERT_EQ(kx_NumCurveBreaks(cc, -1), 1);
    EXPECT_NEAR(kx_GetCurveBreak(cc, -1, 1)->t, joint, 1e-6);
    const dtest::Rows rows = dtest::curveAt(cc, dtest::uniform(20), 1);
    ASSERT_TRUE(rows.ok);
    for (size_t i = 0; i < rows.p.size(); ++i) {
        SCOPED_TRACE(i);
        const double t = double(i) / 20, s = t * L;
        const V3 want = t <= joint ? V3{-0.8 * r + 0.8 * s, 1.6 * r - 0.6 * s, zl}
                                   : V3{r * std::sin((s - r) / r), r * std::cos((s - r) / r), zl};
        EXPECT_LT(dtest::norm(rows.p[i] - want), 1e-4 * r);
        EXPECT_NEAR(dtest::norm(rows.d1[i]), L, 1e-3 * L);
    }
}
} // namespace

namespace {

// Levels through the surfaces' grid nodes, where a cut meets each node
// twice (once on each grid edge there): the curve still runs by arc length
// on the exact geometry. A quarter of the cylinder y^2 + z^2 = 1 about the
// x axis, 0 <= x <= 1 on 8 grid rows, cut at the row x = 0.5; and three
// surfaces cut at their row z = 0.5 (a wall x = 1, a quarter of the
// cylinder x^2 + y^2 = 1, a wall y = 1) into one curve of lengths 1.5,
// pi/2 and 1 with its breaks at the joints' arc-length fractions. Checked
// between the table's nodes too.
TEST_F(ContoursTest, LevelsThroughGridNodesRunByArcLength) {
    const double w = std::sqrt(0.5);
    kxtest::Net pts;
    std::vector<double> ws;
    for (double x : {0.0, 1.0}) {
        pts.push_back({x, 1, 0});
        pts.push_back({x, 1, 1});
        pts.push_back({x, 0, 1});
        ws.insert(ws.end(), {1.0, w, 1.0});
    }
    kx_OBJ cyl = sb->nurbsurf(pts, ws, 3, 2, 1, nullptr, nullptr, 8);
    kx_OBJ x = contours("XContours", {}, 2, 2, 0.0, 0.25, {cyl});
    kx_OBJ cc = curve(x, 2, kx_PLANEY0OBJECT);
    ASSERT_EQ(dtest::tableError(cc), 0) << kx_GetObjectError(cc);
    const dtest::Rows r = dtest::curveAt(cc, dtest::uniform(40), 1);
    ASSERT_TRUE(r.ok);
    for (size_t i = 0; i < r.p.size(); ++i) {
        SCOPED_TRACE(i);
        // Towards larger y: from (0.5, 0, 1) to (0.5, 1, 0).
        const double a = M_PI / 2 * double(i) / 40;
        EXPECT_NEAR(r.p[i].x, 0.5, 1e-9);
        EXPECT_LT(dtest::norm(r.p[i] - V3{0.5, std::sin(a), std::cos(a)}), 1e-4);
        EXPECT_NEAR(dtest::norm(r.d1[i]), M_PI / 2, 2e-3);
    }

    kx_OBJ wallA = sb->bsurf({{1, -1, 0}, {1, 0, 0}, {1, -1, 1}, {1, 0, 1}}, 2, 1, 1, 8);
    kx_OBJ round = sb->cylinderQuarter(1, 1, 8);
    kx_OBJ wallC = sb->bsurf({{0, 1, 0}, {-1.5, 1, 0}, {0, 1, 1}, {-1.5, 1, 1}}, 2, 1, 1, 8);
    kx_OBJ z = contours("ZContours", {}, 2, 2, 0.0, 0.25, {wallA, round, wallC});
    kx_OBJ three = curve(z, 2, kx_PLANEX0OBJECT);
    ASSERT_EQ(dtest::tableError(three), 0) << kx_GetObjectError(three);
    const double L = 1.5 + M_PI / 2 + 1;
    ASSERT_EQ(kx_NumCurveBreaks(three, -1), 2);
    EXPECT_NEAR(kx_GetCurveBreak(three, -1, 1)->t, 1.5 / L, 1e-6);
    EXPECT_NEAR(kx_GetCurveBreak(three, -1, 2)->t, (1.5 + M_PI / 2) / L, 1e-6);
    // The evaluator itself (the curve's table of 8 divisions rounds the
    // joints off by a millimetre or so).
    const dtest::Rows q = dtest::evalWith(kx_EvalContourCurv, three, dtest::uniform(50), 1);
    ASSERT_TRUE(q.ok);
    for (size_t i = 0; i < q.p.size(); ++i) {
        SCOPED_TRACE(i);
        // From (-1.5, 1) along y = 1, round the cylinder, down x = 1 to (1, -1).
        const double s = L * double(i) / 50, a = s - 1.5;
        const V3 want = s <= 1.5 ? V3{-1.5 + s, 1, 0.5}
                        : a <= M_PI / 2 ? V3{std::sin(a), std::cos(a), 0.5}
                                        : V3{1, -(a - M_PI / 2), 0.5};
        EXPECT_LT(dtest::norm(q.p[i] - want), 1e-4);
        EXPECT_NEAR(dtest::norm(q.d1[i]), L, 2e-3 * L);
    }
}

} // namespace

namespace {

// The same through nodes on a tilted quarter cylinder cut by a tilted
// Contours plane, in metres and in millimetres: there the nodes' values
// are not exactly the level but a rounding off it either way, so that a
// node row may count on either side of the level. The cylinder
// y'^2 + z'^2 = 1 about the x' axis of a frame turned 0.7 rad about
// (1, 2, 3) and moved to (0.3, -0.2, 0.7), on 8 grid rows over
// 0 <= x' <= 1; the plane through the frame's origin normal to x'; levels
// at the rows x' = 0.5 and 0.375 and between rows at x' = 0.41. Every
// level is a quarter circle of radius 1 run by arc length, through the
// table and by the evaluator.
TEST_F(ContoursTest, TiltedLevelsThroughGridNodesRunByArcLength) {
    const double w = std::sqrt(0.5);
    const V3 ax = (1.0 / std::sqrt(14.0)) * V3{1, 2, 3};
    const double c = std::cos(0.7), s = std::sin(0.7);
    auto turn = [&](V3 v, double sn) { return c * v + sn * dtest::cross(ax, v) + (1 - c) * dtest::dot(ax, v) * ax; };
    for (double scale : {1.0, 1000.0})
        for (double level : {0.5, 0.375, 0.41}) {
            SCOPED_TRACE(std::to_string(scale) + " " + std::to_string(level));
            const V3 o = scale * V3{0.3, -0.2, 0.7};
            kxtest::Net pts;
            std::vector<double> ws;
            for (double x : {0.0, 1.0}) {
                for (V3 q : {V3{x, 1, 0}, V3{x, 1, 1}, V3{x, 0, 1}}) {
                    const V3 g = o + scale * turn(q, s);
                    pts.push_back({g.x, g.y, g.z});
                }
                ws.insert(ws.end(), {1.0, w, 1.0});
            }
            kx_OBJ cyl = sb->nurbsurf(pts, ws, 3, 2, 1, nullptr, nullptr, 8);
            const V3 p2 = o + turn({0, 1, 0}, s), p3 = o + turn({0, 0, 1}, s);
            kx_OBJ pl = build(model, sb->name("PL").c_str(), "Plane3",
                              {point(model, sb->name("A").c_str(), o.x, o.y, o.z),
                               point(model, sb->name("B").c_str(), p2.x, p2.y, p2.z),
                               point(model, sb->name("D").c_str(), p3.x, p3.y, p3.z)});
            kx_OBJ x = contours("Contours", {pl}, 1, 1, 0.0, scale * level, {cyl});
            ASSERT_EQ(dtest::tableError(x), 0) << kx_GetObjectError(x);
            kx_OBJ cc = curve(x, 1);
            ASSERT_EQ(dtest::tableError(cc), 0) << kx_GetObjectError(cc);
            for (int road = 0; road < 2; ++road) {
                SCOPED_TRACE(road ? "evaluator" : "table");
                const dtest::Rows r = road ? dtest::evalWith(kx_EvalContourCurv, cc, dtest::uniform(40), 1)
                                           : dtest::curveAt(cc, dtest::uniform(40), 1);
                ASSERT_TRUE(r.ok);
                double a0 = 0;
                for (size_t i = 0; i < r.p.size(); ++i) {
                    SCOPED_TRACE(i);
                    // In the cylinder's own frame.
                    const V3 l = turn((1.0 / scale) * (r.p[i] - o), -s);
                    EXPECT_NEAR(l.x, level, 2e-5);
                    EXPECT_NEAR(std::hypot(l.y, l.z), 1, 2e-5);
                    EXPECT_NEAR(dtest::norm(r.d1[i]) / scale, M_PI / 2, 2e-5);
                    const double a = std::atan2(l.y, l.z);
                    if (i == 0) a0 = a;
                    EXPECT_NEAR(std::fabs(a - a0), M_PI / 2 * double(i) / 40, 1e-6);
                }
            }
        }
}

} // namespace
