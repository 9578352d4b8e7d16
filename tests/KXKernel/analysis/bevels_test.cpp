// The bevels tabulation of a quarter cone about the x axis: its sections
// are circle arcs of radius 1 + x/2 and its normal leans from every
// transverse plane by the cone's half angle atan(1/2), so every bevel is
// that angle; sections of two contours objects interleave by X; the point
// spacing follows ds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/bevels.h"
#include "kxkernel/surfaces.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

struct Line {
    int i;
    double y, z, d0, d1, bevel;
};

class Bevels : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kx_SetDateTimeStamp("13-Dec-2026  09:30:00");
        kx_SetModelUnits(model, 2);
        kx_SetModelPlaces(model, 4);
        kx_OBJ gen =
            build(model, "G", "Line",
                  {kx_DEFAULTOBJECT, point(model, "G0", 0, 1, 0), point(model, "G1", 4, 3, 0)}, {8, 1});
        kx_OBJ axis =
            build(model, "X", "Line",
                  {kx_DEFAULTOBJECT, point(model, "X0", 0, 0, 0), point(model, "X1", 1, 0, 0)}, {8, 1});
        cone = build(model, "CONE", "RevSurf", {kx_DEFAULTOBJECT, gen, axis, 0.0, 90.0}, {16, 2, 16, 2, 0});
        ASSERT_NE(cone, nullptr);
        ASSERT_EQ(kx_ForceValidTable(cone), 1) << kx_GetObjectError(cone);
    }
    void TearDown() override {
        kx_SetDateTimeStamp(nullptr);
        KernelTest::TearDown();
    }
    kx_OBJ xcontours(const char *name, int q0, int q1, double offset, double spacing) {
        return build(model, name, "XContours", {offset, spacing, cone}, {q0, q1}, {1});
    }
    std::string run(std::vector<kx_OBJ> objects, double ds, int *count, kx_OBJ surface = nullptr) {
        SDAH list{int32_t(objects.size()), objects.data()};
        FILE *f = std::tmpfile();
        *count = kx_PrintBevels(surface ? surface : cone, &list, ds, f);
        std::rewind(f);
        std::string s;
        for (int c; (c = std::getc(f)) != EOF;)
            s.push_back(char(c));
        std::fclose(f);
        return s;
    }
    // A triangle mesh over an nx by ny grid of points at(i, j), each cell
    // split along its diagonal.
    template <class At> kx_OBJ gridMesh(const char *name, int nx, int ny, At at) {
        std::vector<kxtest::Arg> pts;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const auto p = at(i, j);
                pts.emplace_back(point(model, (name + std::to_string(j * nx + i)).c_str(), p[0], p[1], p[2]));
            }
        std::vector<int32_t> ints = {0, 0, 0};
        int tris = 0;
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) {
                const int a = j * nx + i + 1, b = a + 1, c = a + nx, d = c + 1;
                ints.insert(ints.end(), {a, b, d, a, d, c});
                tris += 2;
            }
        ints.push_back(0);
        kx_OBJ mesh = build(model, name, "TriMesh", pts, ints, {nx * ny, tris, 1});
        EXPECT_NE(mesh, nullptr);
        EXPECT_EQ(kx_ForceValidTable(mesh), 1);
        return mesh;
    }
    // The data lines of each section, in order.
    static std::vector<std::vector<Line>> sections(const std::string &text) {
        std::vector<std::vector<Line>> out;
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l)) {
            if (l.find("Contour name:") != std::string::npos) out.emplace_back();
            Line r;
            if (!out.empty() && l.rfind("           ", 0) == 0 &&
                std::sscanf(l.c_str(), "%d %lf %lf %lf %lf %lf", &r.i, &r.y, &r.z, &r.d0, &r.d1, &r.bevel) ==
                    6)
                out.back().push_back(r);
        }
        return out;
    }
    kx_OBJ cone = nullptr;
};

TEST_F(Bevels, QuarterConeSectionsHaveTheHalfAngleAsBevel) {
    kx_OBJ a = xcontours("XA", 3, 1, 0.0, 1.0), b = xcontours("XB", 1, 2, 0.5, 1.0);
    ASSERT_TRUE(a && b);
    kx_OBJ notContours = point(model, "P", 0, 0, 0);
    int count = 0;
    const std::string text = run({a, notContours, b}, 0, &count);
    EXPECT_EQ(count, 5);
    // Ascending X, each named after its own object.
    const char *names[] = {"XA (#1 of 3)    X =  1.0000", "XB (#1 of 2)    X =  1.5000",
                           "XA (#2 of 3)    X =  2.0000", "XB (#2 of 2)    X =  2.5000",
                           "XA (#3 of 3)    X =  3.0000"};
    size_t at = 0;
    for (const char *n : names) {
        const size_t p = text.find(n, at);
        ASSERT_NE(p, std::string::npos) << n << "\n" << text;
        at = p;
    }
    EXPECT_NE(text.find("       Vesmar bevels tabulation      13-Dec-2026  09:30:00\n"), std::string::npos);
    EXPECT_NE(text.find("         pt.#   Y ( m)   Z ( m)  d0 ( m)  d1 ( m)  Bevel(deg)\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.back(), '\f');
    const double half = std::atan(0.5) * 57.29577951308232;
    const std::vector<std::vector<Line>> secs = sections(text);
    ASSERT_EQ(secs.size(), 5u);
    const double xs[] = {1, 1.5, 2, 2.5, 3};
    for (size_t s = 0; s < secs.size(); ++s) {
        const double r = 1 + xs[s] / 2, L = M_PI * r / 2;
        ASSERT_EQ(secs[s].size(), 21u);
        // From the outer end (Y = r) up to the top (Z = r).
        EXPECT_NEAR(secs[s].front().y, r, 2e-3);
        EXPECT_NEAR(secs[s].back().z, r, 2e-3);
        for (const Line &l : secs[s]) {
            EXPECT_NEAR(std::hypot(l.y, l.z), r, 2e-3) << s << " " << l.i;
            EXPECT_NEAR(std::fabs(l.bevel), half, 0.15) << s << " " << l.i;
            EXPECT_NEAR(l.d0 + l.d1, L, 2e-3 * L);
            // Each point lies d0 along the arc from the outer end.
            EXPECT_NEAR(std::atan2(l.z, l.y) * r, l.d0, 3e-3 * L) << s << " " << l.i;
        }
    }
}

// A report that cannot be written (a full disk) is a failure, never a
// count of sections written.
TEST_F(Bevels, AFullDiskIsReported) {
    kx_OBJ a = xcontours("XA", 1, 3, 0.0, 1.0);
    FILE *full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full";
    std::vector<kx_OBJ> objects{a};
    SDAH list{int32_t(objects.size()), objects.data()};
    EXPECT_EQ(kx_PrintBevels(cone, &list, 0.0, full), -1);
    std::fclose(full);
    int count = 0;
    run({a}, 0.0, &count);
    EXPECT_EQ(count, 3);
}

TEST_F(Bevels, PointSpacing) {
    kx_OBJ a = xcontours("XA", 2, 2, 0.0, 1.0); // radius 2, length pi
    int count = 0;
    std::vector<std::vector<Line>> secs = sections(run({a}, 1.0, &count));
    ASSERT_EQ(secs.size(), 1u);
    // Length about 3.14 with ds 1: points at 0, 1, 2, 3 and the end.
    ASSERT_EQ(secs[0].size(), 5u);
    EXPECT_NEAR(secs[0][3].d0, 3, 1e-4);
    EXPECT_NEAR(secs[0][4].d0, M_PI, 3e-3);
    secs = sections(run({a}, 5.0, &count));
    ASSERT_EQ(secs[0].size(), 3u); // shorter than ds: two halves
    // Both printed to 3 decimals: the half may round apart by 0.0005.
    EXPECT_NEAR(secs[0][1].d0, secs[0][2].d0 / 2, 6e-4);
    // No qualifying contours: nothing written.
    EXPECT_EQ(run({point(model, "Q", 0, 0, 0)}, 0, &count), "");
    EXPECT_EQ(count, 0);
}

} // namespace

namespace {

// A triangle mesh of the plane z = x / 2: every section is a straight line
// across at height X / 2, and the normal leans from the transverse plane by
// atan(1/2) everywhere.
TEST_F(Bevels, TriangleMeshSections) {
    kx_OBJ mesh = gridMesh("N", 5, 3, [](int i, int j) {
        return std::array<double, 3>{double(i), double(j), i / 2.0};
    });
    ASSERT_NE(mesh, nullptr);
    kx_OBJ levels = xcontours("XM", 1, 3, 0.25, 1.0); // X = 1.25, 2.25, 3.25
    int count = 0;
    const std::string text = run({levels}, 0, &count, mesh);
    EXPECT_EQ(count, 3);
    const std::vector<std::vector<Line>> secs = sections(text);
    ASSERT_EQ(secs.size(), 3u) << text;
    const double half = std::atan(0.5) * 57.29577951308232;
    for (size_t s = 0; s < secs.size(); ++s) {
        ASSERT_EQ(secs[s].size(), 21u);
        EXPECT_NEAR(secs[s].front().y, 2, 1e-4); // from the outer end
        for (const Line &l : secs[s]) {
            EXPECT_NEAR(l.z, (1.25 + s) / 2, 1e-4);
            EXPECT_NEAR(std::fabs(l.bevel), half, 0.05) << text;
            EXPECT_NEAR(l.d0 + l.d1, 2, 1e-4);
        }
    }
}

// A Contours object cut by the plane X = 1 (an offset of the system plane
// X = 0) puts its levels 0..2 at X = 1, 2, 3, not at its offset and spacing
// alone; the mesh is cut there too (z = X / 2), and so is the cone.
TEST_F(Bevels, LevelsOfAnOffsetPlaneCutTheMeshWhereTheContoursLie) {
    kx_OBJ mesh = gridMesh("N", 5, 3, [](int i, int j) {
        return std::array<double, 3>{double(i), double(j), i / 2.0};
    });
    kx_OBJ plane = build(model, "P1", "OffsetPlane", {kx_PLANEX0OBJECT, 1.0});
    kx_OBJ levels = build(model, "CX", "Contours", {plane, 0.0, 1.0, cone}, {0, 2}, {1});
    ASSERT_TRUE(mesh && plane && levels);
    for (kx_OBJ target : {mesh, cone}) {
        SCOPED_TRACE(target == mesh ? "mesh" : "cone");
        int count = 0;
        const std::string text = run({levels}, 0, &count, target);
        EXPECT_EQ(count, 3);
        size_t at = 0;
        for (const char *n :
             {"CX (#1 of 3)    X =  1.0000", "CX (#2 of 3)    X =  2.0000", "CX (#3 of 3)    X =  3.0000"}) {
            const size_t p = text.find(n, at);
            ASSERT_NE(p, std::string::npos) << n << "\n" << text;
            at = p;
        }
        if (target != mesh) continue;
        const std::vector<std::vector<Line>> secs = sections(text);
        ASSERT_EQ(secs.size(), 3u);
        for (size_t s = 0; s < secs.size(); ++s)
            for (const Line &l : secs[s])
                EXPECT_NEAR(l.z, (1.0 + double(s)) / 2, 1e-4);
    }
}

// Contours defined on a copy of the cone still give the cone's sections:
// each level is cut through the surface the report is for.
TEST_F(Bevels, ContoursOfAnotherSurfaceCutTheSurfaceGiven) {
    kx_OBJ gen = kx_GetObjectFromName(model, "G"), axis = kx_GetObjectFromName(model, "X");
    kx_OBJ copy =
        build(model, "COPY", "RevSurf", {kx_DEFAULTOBJECT, gen, axis, 0.0, 90.0}, {16, 2, 16, 2, 0});
    ASSERT_NE(copy, nullptr);
    kx_OBJ levels = build(model, "XC", "XContours", {0.5, 1.0, copy}, {0, 3}, {1});
    ASSERT_NE(levels, nullptr);
    int count = 0;
    const std::string text = run({levels}, 0, &count);
    EXPECT_EQ(count, 4) << text;
    const std::vector<std::vector<Line>> secs = sections(text);
    ASSERT_EQ(secs.size(), 4u);
    for (size_t s = 0; s < secs.size(); ++s) {
        const double r = 1 + (0.5 + double(s)) / 2;
        EXPECT_NEAR(std::hypot(secs[s].front().y, secs[s].front().z), r, 2e-3);
    }
    EXPECT_NE(text.find("       Surface name: CONE\n"), std::string::npos);
}

// A steep wall y = 0.1 - z / 15 from z = 0 up to z = 3 leans across the
// centre plane: each section starts at its upper end (y = -0.1 at z = 3,
// the larger y + 0.1 z) and is listed from where it crosses y = 0 (z = 1.5)
// down to (0.1, 0), a length of sqrt(0.1^2 + 1.5^2); the wall's normal has
// no x part, so the bevel is 0.
TEST_F(Bevels, SectionsAcrossTheCentrePlaneStartThere) {
    kx_OBJ wall = gridMesh("W", 5, 4, [](int i, int j) {
        return std::array<double, 3>{double(i), 0.1 - j / 15.0, double(j)};
    });
    ASSERT_NE(wall, nullptr);
    kx_OBJ levels = xcontours("XW", 1, 2, 0.25, 1.0); // X = 1.25, 2.25
    int count = 0;
    const std::string text = run({levels}, 0, &count, wall);
    EXPECT_EQ(count, 2);
    const std::vector<std::vector<Line>> secs = sections(text);
    ASSERT_EQ(secs.size(), 2u) << text;
    const double L = std::hypot(0.1, 1.5);
    for (const std::vector<Line> &sec : secs) {
        ASSERT_EQ(sec.size(), 21u) << text;
        EXPECT_NEAR(sec.front().y, 0, 1e-3) << text;
        EXPECT_NEAR(sec.front().z, 1.5, 1e-3) << text;
        EXPECT_NEAR(sec.back().y, 0.1, 1e-3) << text;
        EXPECT_NEAR(sec.back().z, 0, 1e-3) << text;
        for (const Line &l : sec) {
            EXPECT_NEAR(l.d0 + l.d1, L, 1e-3) << text;
            EXPECT_NEAR(l.d0, L * l.i / 20, 1e-3) << text;
            EXPECT_NEAR(std::hypot(l.y, l.z - 1.5), l.d0, 1e-3) << text;
            EXPECT_NEAR(l.bevel, 0, 0.05) << text;
        }
    }
}

} // namespace

namespace {

// A quarter of a cylinder of radius 1 whose axis rises at 30 degrees in the
// (x, z) plane: at the point turned by theta from the side y = R its outward
// normal is (-sin(theta) sin(30), cos(theta), sin(theta) cos(30)), so the
// bevel grows along each section from 0 at the outer end (y = 1) to 30
// degrees at the top (y = 0): |bevel| = asin(sqrt(1 - y^2) / 2). A normal
// read at the wrong (u, v) of the section's node gives the cone's constant
// angle no trouble but misses here.
TEST_F(Bevels, TiltedCylinderBevelGrowsAlongTheSection) {
    const double a = 30 * M_PI / 180, R = 1;
    kx_OBJ gen = build(model, "TG", "Line",
                       {kx_DEFAULTOBJECT, point(model, "TG0", 0, R, 0),
                        point(model, "TG1", 6 * std::cos(a), R, 6 * std::sin(a))},
                       {8, 1});
    kx_OBJ axis = build(model, "TX", "Line",
                        {kx_DEFAULTOBJECT, point(model, "TX0", 0, 0, 0),
                         point(model, "TX1", std::cos(a), 0, std::sin(a))},
                        {8, 1});
    kx_OBJ cyl = build(model, "CYL", "RevSurf", {kx_DEFAULTOBJECT, gen, axis, 0.0, 90.0}, {16, 2, 16, 2, 0});
    ASSERT_NE(cyl, nullptr);
    ASSERT_EQ(kx_ForceValidTable(cyl), 1) << kx_GetObjectError(cyl);
    kx_OBJ levels = build(model, "XT", "XContours", {0.0, 1.0, cyl}, {1, 3}, {1});
    ASSERT_NE(levels, nullptr);
    int count = 0;
    const std::string text = run({levels}, 0, &count, cyl);
    ASSERT_EQ(count, 3) << text;
    // Whether the surface's own (oriented) normal points out from the axis
    // or in: the bevel is the sine of that normal's x part.
    const double mid[2] = {0.5, 0.5};
    double at[3], nm[3];
    ASSERT_EQ(kx_SurfaceNormal(cyl, mid, at, nm), 0);
    const double atAlong = at[0] * std::cos(a) + at[2] * std::sin(a);
    const double sign = (at[0] - atAlong * std::cos(a)) * nm[0] + at[1] * nm[1] +
                                (at[2] - atAlong * std::sin(a)) * nm[2] >
                            0
                        ? 1.0
                        : -1.0;
    const std::vector<std::vector<Line>> secs = sections(text);
    ASSERT_EQ(secs.size(), 3u);
    for (size_t s = 0; s < secs.size(); ++s) {
        const double X = 1.0 + s;
        ASSERT_EQ(secs[s].size(), 21u);
        EXPECT_NEAR(secs[s].front().y, R, 2e-3) << text;
        EXPECT_NEAR(secs[s].back().y, 0, 2e-3) << text;
        for (const Line &l : secs[s]) {
            // The point (X, y, z) lies at R from the axis; its outward normal
            // is its offset from the axis over R, whose x part is the bevel's
            // sine.
            const double P[3] = {X, l.y, l.z}, along = P[0] * std::cos(a) + P[2] * std::sin(a);
            const double off[3] = {P[0] - along * std::cos(a), P[1], P[2] - along * std::sin(a)};
            EXPECT_NEAR(std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]), R, 2e-3) << s << " " << l.i;
            EXPECT_NEAR(l.bevel, sign * std::asin(off[0] / R) * 57.29577951308232, 0.2)
                << s << " " << l.i << "\n" << text;
        }
    }
}

} // namespace

namespace {

// The fixture's quarter cone and its mirror image modelled on -y, whose
// centre-plane end comes out of the turn as -r cos(90 deg), a rounding error
// below 0: both give the same sections, each a quarter circle of radius
// r = 1 + X/2 from the outer end (|Y| = r, Z = 0) to the keel, with the
// cone's half angle atan(1/2) as bevel; on -y only the sign of Y differs.
TEST_F(Bevels, AHalfHullOnEitherSideGivesTheSameSections) {
    kx_OBJ gen = build(model, "GM", "Line",
                       {kx_DEFAULTOBJECT, point(model, "GM0", 0, -1, 0), point(model, "GM1", 4, -3, 0)}, {8, 1});
    kx_OBJ mirrored =
        build(model, "MIRR", "RevSurf", {kx_DEFAULTOBJECT, gen, kx_GetObjectFromName(model, "X"), -90.0, 0.0},
              {16, 2, 16, 2, 0});
    ASSERT_EQ(kx_ForceValidTable(mirrored), 1);
    int count = 0;
    const auto plus = sections(run({xcontours("XP", 1, 3, 0, 1)}, 0, &count));
    EXPECT_EQ(count, 3);
    kx_OBJ levels = build(model, "XM", "XContours", {0.0, 1.0, mirrored}, {1, 3}, {1});
    const auto minus = sections(run({levels}, 0, &count, mirrored));
    EXPECT_EQ(count, 3);
    ASSERT_EQ(plus.size(), 3u);
    ASSERT_EQ(minus.size(), 3u);
    const double bevel = std::atan(0.5) * 180 / M_PI;
    for (int s = 0; s < 3; ++s) {
        const double r = 1 + 0.5 * (s + 1), L = M_PI * r / 2;
        ASSERT_EQ(minus[s].size(), 21u);
        ASSERT_EQ(plus[s].size(), 21u);
        for (size_t k = 0; k < 21; ++k) {
            const Line &p = plus[s][k], &m = minus[s][k];
            const double theta = (M_PI / 2) * p.i / 20; // turned from the outer end
            EXPECT_NEAR(p.y, r * std::cos(theta), 2e-3) << s << " " << k;
            EXPECT_NEAR(m.y, -p.y, 1e-4) << s << " " << k;
            EXPECT_NEAR(m.z, p.z, 1e-4) << s << " " << k;
            EXPECT_NEAR(m.d0, p.d0, 1e-4) << s << " " << k;
            EXPECT_NEAR(m.d0 + m.d1, L, 2e-3 * L) << s << " " << k;
            EXPECT_NEAR(std::fabs(m.bevel), bevel, 0.1) << s << " " << k;
        }
    }
}

} // namespace
