// DXF import: the group reader (ASCII with any line end, binary), entity
// defaults, point merging and naming, arcs, circles and polylines in their
// object coordinate systems, units, colours, refused entities and the files
// the import refuses to read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "support/kernel_fixture.h"

namespace {

using kxtest::entitiesFile;
using kxtest::Groups;

class DxfImport : public kxtest::KernelTest {
protected:
    struct double3 {
        double v[3];
    };
    int import(const std::string &bytes, int kinds = 31, double tol = 1e-6, int keepColours = 0,
               double scale = 1.0) {
        const std::string p = dir.write("in.dxf", bytes);
        return kx_ImportDXF(model, p.c_str(), nullptr, kinds, 0, tol, 0, keepColours, scale, kDefaults);
    }
    double3 at(const char *name) {
        double3 p{};
        kx_OBJ o = kx_GetObjectFromName(model, name);
        EXPECT_NE(o, nullptr) << name;
        if (o) {
            EXPECT_EQ(kx_EvalPoint(o, p.v), 1) << name;
        }
        return p;
    }
    kx_OBJ onlyCurve() {
        auto cs = kxtest::objectsOfClass(model, KX_CLASS_CURVE);
        EXPECT_EQ(cs.size(), 1u);
        return cs.empty() ? nullptr : cs[0];
    }
    static constexpr int kDefaults[4] = {14, 6, 11, 2};
    kxtest::ScratchDir dir;
};

Groups line(double x1, double y1, double z1, double x2, double y2, double z2) {
    return {{0, "LINE"},
            {8, "0"},
            {10, std::to_string(x1)},
            {20, std::to_string(y1)},
            {30, std::to_string(z1)},
            {11, std::to_string(x2)},
            {21, std::to_string(y2)},
            {31, std::to_string(z2)}};
}

Groups operator+(Groups a, const Groups &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(DxfImport, LinesShareTheirCommonPointAndAShortLineIsOnlyAPoint) {
    ASSERT_EQ(import(entitiesFile(line(0, 0, 0, 1, 0, 0) + line(1, 0, 0, 1, 2, 0) +
                                  line(5, 5, 5, 5, 5, 5.0000001))),
              0);
    // Lines A (A1, A2) and B (A2 shared, B2); the third line is one point.
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_CURVE).size(), 2u);
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_POINT).size(), 4u);
    kx_OBJ b = kx_GetObjectFromName(model, "B");
    ASSERT_NE(b, nullptr);
    auto pts = kxtest::sampleCurve(b, 2);
    ASSERT_EQ(pts.size(), 9u);
    EXPECT_NEAR(pts[0], 1, 1e-12);
    EXPECT_NEAR(pts[7], 2, 1e-12);
    EXPECT_EQ(kx_GetObjectFromName(model, "B1"), nullptr); // merged into A2
}

TEST_F(DxfImport, ArcsPassThroughTheirStartMiddleAndEnd) {
    struct Case {
        double a0, a1;
        bool centrePoint; // mode 2 carries the centre as its second point
    } cases[] = {{0, 90, true},   {10, 55, false}, {350, 10, false}, {30, 300, false},
                 {0, 60, false},  {0, 170, false}, {20, 81, true}};
    for (const auto &c : cases) {
        restart(nullptr);
        const Groups arc = {{0, "ARC"},
                            {10, "1"},
                            {20, "2"},
                            {30, "0.5"},
                            {40, "3"},
                            {50, std::to_string(c.a0)},
                            {51, std::to_string(c.a1)}};
        ASSERT_EQ(import(entitiesFile(arc)), 0);
        kx_OBJ a = onlyCurve();
        ASSERT_NE(a, nullptr);
        const double r0 = c.a0 * M_PI / 180, r1 = c.a1 * M_PI / 180;
        double sweep = r1 - r0;
        if (sweep < 0) sweep += 2 * M_PI;
        auto pts = kxtest::sampleCurve(a, 4);
        ASSERT_EQ(pts.size(), 15u);
        for (int i = 0; i <= 4; ++i) {
            const double t = r0 + sweep * i / 4;
            EXPECT_NEAR(pts[size_t(i) * 3], 1 + 3 * std::cos(t), 1e-5) << c.a0 << " " << c.a1;
            EXPECT_NEAR(pts[size_t(i) * 3 + 1], 2 + 3 * std::sin(t), 1e-5) << c.a0 << " " << c.a1;
            EXPECT_NEAR(pts[size_t(i) * 3 + 2], 0.5, 1e-9);
        }
        auto p2 = at("A2");
        EXPECT_EQ(std::fabs(p2.v[0] - 1) < 1e-9 && std::fabs(p2.v[1] - 2) < 1e-9, c.centrePoint);
    }
}

TEST_F(DxfImport, CircleInItsObjectCoordinateSystem) {
    // Extrusion (0, 0, -1): object x is world -x, object z world -z.
    const Groups circle = {{0, "CIRCLE"}, {10, "1"},  {20, "2"},  {30, "3"},
                           {40, "2"},     {210, "0"}, {220, "0"}, {230, "-1"}};
    ASSERT_EQ(import(entitiesFile(circle)), 0);
    kx_OBJ c = onlyCurve();
    ASSERT_NE(c, nullptr);
    auto pts = kxtest::sampleCurve(c, 16);
    ASSERT_FALSE(pts.empty());
    for (size_t i = 0; i < pts.size(); i += 3) {
        EXPECT_NEAR(std::hypot(pts[i] + 1, pts[i + 1] - 2), 2, 1e-9);
        EXPECT_NEAR(pts[i + 2], -3, 1e-9);
    }
    // The first point lies on the object x axis: world (-1 - 2, 2, -3).
    EXPECT_NEAR(pts[0], -3, 1e-9);
    EXPECT_NEAR(pts[1], 2, 1e-9);
}

TEST_F(DxfImport, ArcInItsObjectCoordinateSystem) {
    // Extrusion (0, 0, -1): object (x, y, z) is world (-x, y, -z). The
    // quarter from object angle 0 to 90 about (1, 2, 3), radius 2, runs
    // from world (-3, 2, -3) to (-1, 4, -3).
    const Groups arc = {{0, "ARC"}, {10, "1"},  {20, "2"},  {30, "3"},   {40, "2"},
                        {50, "0"},  {51, "90"}, {210, "0"}, {220, "0"}, {230, "-1"}};
    ASSERT_EQ(import(entitiesFile(arc)), 0);
    kx_OBJ a = onlyCurve();
    ASSERT_NE(a, nullptr);
    auto pts = kxtest::sampleCurve(a, 4);
    ASSERT_EQ(pts.size(), 15u);
    for (size_t i = 0; i < pts.size(); i += 3) {
        EXPECT_NEAR(std::hypot(pts[i] + 1, pts[i + 1] - 2), 2, 1e-9);
        EXPECT_NEAR(pts[i + 2], -3, 1e-9);
    }
    EXPECT_NEAR(pts[0], -3, 1e-9);
    EXPECT_NEAR(pts[1], 2, 1e-9);
    EXPECT_NEAR(pts[12], -1, 1e-9);
    EXPECT_NEAR(pts[13], 4, 1e-9);
}

TEST_F(DxfImport, LwPolylineDivisionsAndClosingVertex) {
    // Open, three vertices: two divisions. Closed, with a last vertex that
    // shares only its y with the first: it is a vertex of its own, four
    // divisions, and the curve comes back to the first.
    struct Case {
        Groups groups;
        int divisions;
        double last[2];
    } cases[] = {
        {{{0, "LWPOLYLINE"}, {90, "3"}, {10, "0"}, {20, "0"}, {10, "2"}, {20, "0"}, {10, "2"}, {20, "1"}},
         2,
         {2, 1}},
        {{{0, "LWPOLYLINE"}, {90, "4"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "0"}, {20, "1"}, {10, "1"},
          {20, "1"}, {10, "1"}, {20, "0"}},
         4,
         {0, 0}},
    };
    for (const Case &c : cases) {
        restart(nullptr);
        ASSERT_EQ(import(entitiesFile(c.groups)), 0);
        kx_OBJ curve = onlyCurve();
        ASSERT_NE(curve, nullptr);
        int32_t div[4] = {0, 0, 0, 0};
        int n = 0;
        kx_GetObjectDivisions(curve, div, &n);
        EXPECT_EQ(div[0], c.divisions);
        auto pts = kxtest::sampleCurve(curve, 4);
        ASSERT_EQ(pts.size(), 15u);
        EXPECT_NEAR(pts[12], c.last[0], 1e-12);
        EXPECT_NEAR(pts[13], c.last[1], 1e-12);
        EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_POINT).size(), size_t(c.divisions == 2 ? 3 : 4));
    }
}

TEST_F(DxfImport, UnitsOfTheHeader) {
    struct Case {
        int modelUnits;
        Groups header;
        int result, unitsAfter;
        double factor;
    } cases[] = {
        {0, {{9, "$INSUNITS"}, {70, "4"}}, 0, 7, 1.0},
        {2, {{9, "$INSUNITS"}, {70, "4"}}, 0, 2, 0.001},
        {1, {{9, "$MEASUREMENT"}, {70, "1"}}, 0, 1, 1 / 304.8},
        {2, {{9, "$INSUNITS"}, {70, "11"}}, 4, 2, 1.0},
        {0, {{9, "$INSUNITS"}, {70, "1"}}, 0, 6, 1.0},
        {0, {{9, "$INSUNITS"}, {70, "2"}}, 0, 1, 1.0},
        {0, {{9, "$INSUNITS"}, {70, "5"}}, 0, 8, 1.0},
        {0, {{9, "$INSUNITS"}, {70, "6"}}, 0, 2, 1.0},
        {0, {{9, "$INSUNITS"}, {70, "10"}}, 0, 0, 1.0},
        {6, {{9, "$INSUNITS"}, {70, "4"}}, 0, 6, 1 / 25.4},
        {7, {{9, "$INSUNITS"}, {70, "1"}}, 0, 7, 25.4},
        {8, {{9, "$INSUNITS"}, {70, "6"}}, 0, 8, 100},
        {5, {{9, "$INSUNITS"}, {70, "5"}}, 0, 5, 0.01},
    };
    for (const auto &c : cases) {
        restart(nullptr);
        kx_SetModelUnits(model, c.modelUnits);
        const Groups pt = {{0, "POINT"}, {10, "1000"}, {20, "0"}, {30, "0"}};
        EXPECT_EQ(import(entitiesFile(pt, c.header)), c.result);
        EXPECT_EQ(kx_GetModelUnits(model), c.unitsAfter);
        EXPECT_NEAR(at("A").v[0], 1000 * c.factor, 1e-6); // records carry six decimals
    }
}

// A point record carries each coordinate rounded to six decimals as exact
// decimal rounding would give it: values next to a half of the last place,
// on either side, negative values that round to zero, large and small ones.
TEST_F(DxfImport, PointCoordinatesAreRoundedToSixDecimalsExactly) {
    const double values[] = {0.0000005,   -0.0000005,      0.0000015,    2.5e-6,          -2.5e-6,
                             1.0000005,   123456.7890125,  -0.00000049,  -1e-9,           0.1 + 0.2,
                             1e12 + 0.75, 4503599.6274969, 99999.9999995, 0.12345649999999, 7.0,
                             -3.0000000001, 1e-300,        987654321.0000005};
    Groups g;
    for (size_t i = 0; i < std::size(values); ++i) {
        char x[40];
        std::snprintf(x, sizeof x, "%.17g", values[i]);
        g.push_back({0, "POINT"});
        g.push_back({10, x});
        g.push_back({20, std::to_string(10 * i)}); // far apart: nothing merges
        g.push_back({30, "0"});
    }
    ASSERT_EQ(import(entitiesFile(g)), 0);
    auto pts = kxtest::objectsOfClass(model, KX_CLASS_POINT);
    ASSERT_EQ(pts.size(), std::size(values));
    for (kx_OBJ o : pts) {
        double p[3];
        ASSERT_EQ(kx_EvalPoint(o, p), 1);
        const size_t i = size_t(std::lround(p[1] / 10));
        ASSERT_LT(i, std::size(values));
        // The exact decimal rounding, read back.
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf - 1, values[i], std::chars_format::fixed, 6);
        *r.ptr = 0;
        double expected = 0;
        std::from_chars(buf, r.ptr, expected);
        EXPECT_EQ(p[0], expected) << buf;
    }
}

TEST_F(DxfImport, PreservedColoursFollowTheLastColourGroup) {
    const Groups g = {{0, "POINT"}, {62, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
                      {0, "POINT"}, {10, "1"}, {20, "0"}, {30, "0"}};
    ASSERT_EQ(import(entitiesFile(g), 31, 1e-6, 1), 0);
    EXPECT_EQ(kx_GetObjectColor(kx_GetObjectFromName(model, "A")), 4);
    EXPECT_EQ(kx_GetObjectColor(kx_GetObjectFromName(model, "B")), 4);
    restart(nullptr);
    ASSERT_EQ(import(entitiesFile(g), 31, 1e-6, 0), 0);
    EXPECT_EQ(kx_GetObjectColor(kx_GetObjectFromName(model, "A")), 14);
}

TEST_F(DxfImport, ClosedLwPolylineAndTiltedPolylines) {
    // A closed square of four vertices, lifted to elevation 2 in the object
    // coordinate system of extrusion (0, -1, 0).
    const Groups lw = {{0, "LWPOLYLINE"}, {90, "4"}, {70, "1"},  {38, "2"},   {10, "0"},
                       {20, "0"},         {10, "1"}, {20, "0"},  {10, "1"},   {20, "1"},
                       {10, "0"},         {20, "1"}, {210, "0"}, {220, "-1"}, {230, "0"}};
    ASSERT_EQ(import(entitiesFile(lw)), 0);
    kx_OBJ c = onlyCurve();
    ASSERT_NE(c, nullptr);
    auto pts = kxtest::sampleCurve(c, 4);
    ASSERT_EQ(pts.size(), 15u);
    double ocs[5][3] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}, {0, 0, 2}};
    const double n[3] = {0, -1, 0};
    for (int i = 0; i <= 4; ++i) {
        double w[9];
        ASSERT_EQ(kx_DXFarbaxis(n, w), 1);
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(pts[size_t(i) * 3 + size_t(d)],
                        ocs[i][0] * w[d] + ocs[i][1] * w[3 + d] + ocs[i][2] * w[6 + d], 1e-9)
                << i;
    }
    // A 2-D POLYLINE with the same extrusion and elevation gives the same
    // outline.
    restart(nullptr);
    Groups pl = {{0, "POLYLINE"}, {66, "1"},  {70, "1"},   {10, "0"}, {20, "0"},
                 {30, "2"},       {210, "0"}, {220, "-1"}, {230, "0"}};
    for (auto &v : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}})
        pl = pl +
             Groups{{0, "VERTEX"}, {10, std::to_string(v.first)}, {20, std::to_string(v.second)}, {70, "0"}};
    pl.push_back({0, "SEQEND"});
    ASSERT_EQ(import(entitiesFile(pl)), 0);
    auto pts2 = kxtest::sampleCurve(onlyCurve(), 4);
    ASSERT_EQ(pts2.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_NEAR(pts2[i], pts[i], 1e-9);
}

TEST_F(DxfImport, PolyfaceMeshesAndUnknownEntitiesMakeNothing) {
    Groups g = {{0, "POLYLINE"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"}};
    for (int i = 0; i < 3; ++i)
        g = g + Groups{{0, "VERTEX"}, {10, std::to_string(i)}, {20, "0"}, {30, "0"}, {70, "192"}};
    g = g +
        Groups{{0, "VERTEX"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "3"}};
    g = g + Groups{{0, "SEQEND"}, {0, "3DFACE"}, {10, "0"}, {20, "0"}, {30, "0"}, {0, "TEXT"}, {1, "x"}};
    EXPECT_EQ(import(entitiesFile(g)), 1);
    // The polyface mesh's vertices become points; no curve or surface.
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_CURVE).size(), 0u);
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_SURFACE).size(), 0u);
}

Groups spline(const std::vector<double> &knots, int nCtrl, int declared, int degree = 3) {
    Groups g = {{0, "SPLINE"},
                {70, "8"},
                {71, std::to_string(degree)},
                {72, std::to_string(knots.size())},
                {73, std::to_string(declared)}};
    for (double k : knots)
        g.push_back({40, std::to_string(k)});
    for (int i = 0; i < nCtrl; ++i)
        g = g + Groups{{10, std::to_string(i)}, {20, std::to_string(i % 2)}, {30, "0"}};
    return g;
}

TEST_F(DxfImport, SplineBecomesAKnotListAndANurbCurve) {
    ASSERT_EQ(import(entitiesFile(spline({0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 6, 6))), 0);
    kx_OBJ kl = kx_GetObjectFromName(model, "kl_A");
    ASSERT_NE(kl, nullptr);
    EXPECT_EQ(kx_GetTypeName(kx_GetObjectType(kl)), std::string("KnotList"));
    kx_OBJ c = onlyCurve();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(kx_GetTypeName(kx_GetObjectType(c)), std::string("NURBCurve"));
    auto pts = kxtest::sampleCurve(c, 2);
    ASSERT_EQ(pts.size(), 9u);
    // Clamped: the curve starts and ends at its end control points.
    EXPECT_NEAR(pts[0], 0, 1e-9);
    EXPECT_NEAR(pts[6], 5, 1e-9);
    EXPECT_NEAR(pts[7], 1, 1e-9);
}

TEST_F(DxfImport, SplinesWithCountsThatDisagreeAreRefusedAndTheImportGoesOn) {
    const std::vector<double> k10 = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    const Groups bad[] = {
        spline(k10, 6, 9),                            // more control points declared than read
        spline({0, 0, 0, 0, 1, 1, 1, 1}, 6, 6),       // too few knots
        spline(k10, 6, 6, 0),                         // degree 0
        spline({0, 0, 0, 0, 3, 2, 3, 3, 3, 3}, 6, 6), // decreasing knots
        spline(k10, 6, 2),                            // fewer control points than the degree needs
    };
    for (const auto &b : bad) {
        restart(nullptr);
        EXPECT_EQ(import(entitiesFile(b + line(0, 0, 0, 1, 1, 1))), 0);
        auto cs = kxtest::objectsOfClass(model, KX_CLASS_CURVE);
        ASSERT_EQ(cs.size(), 1u);
        EXPECT_EQ(kx_GetTypeName(kx_GetObjectType(cs[0])), std::string("Line"));
    }
}

// A SPLINE given by fit points only (no control points) is read from its
// control points, so it makes nothing; the import's notes say which entity
// was left and why, and a clean import leaves them empty.
TEST_F(DxfImport, SplineOfFitPointsOnlyIsLeftWithANote) {
    Groups fit = {{0, "SPLINE"}, {70, "8"}, {71, "3"}, {72, "0"}, {73, "0"}, {74, "3"}};
    for (int i = 0; i < 3; ++i)
        fit = fit + Groups{{11, std::to_string(i)}, {21, std::to_string(i * i)}, {31, "0"}};
    char notes[512] = "x";
    EXPECT_EQ(import(entitiesFile(fit)), 1);
    EXPECT_GT(kx_GetDXFImportNotes(notes, sizeof notes), 0);
    EXPECT_NE(std::string(notes).find("SPLINE"), std::string::npos) << notes;
    EXPECT_NE(std::string(notes).find("fit points only"), std::string::npos) << notes;
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_CURVE).size(), 0u);
    // With a line beside it the line comes in and the note stays.
    EXPECT_EQ(import(entitiesFile(fit + line(0, 0, 0, 1, 1, 1))), 0);
    EXPECT_NE(std::string(notes, size_t(kx_GetDXFImportNotes(notes, sizeof notes))).find("fit points"),
              std::string::npos);
    EXPECT_EQ(import(entitiesFile(line(0, 0, 0, 2, 2, 2))), 0);
    EXPECT_EQ(kx_GetDXFImportNotes(notes, sizeof notes), 0);
    EXPECT_STREQ(notes, "");
}

TEST_F(DxfImport, EveryLineEndAndALastLineWithoutOne) {
    const std::string lf = entitiesFile({{0, "POINT"}, {10, "1"}, {20, "2"}, {30, "3.25"}});
    auto replace = [](std::string s, const std::string &with) {
        std::string out;
        for (char ch : s)
            out += ch == '\n' ? with : std::string(1, ch);
        return out;
    };
    const std::string cut = "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n2\n30\n3.25";
    for (const std::string &text : {lf, replace(lf, "\r\n"), replace(lf, "\r"), cut}) {
        restart(nullptr);
        EXPECT_EQ(import(text), 0);
        EXPECT_NEAR(at("A").v[2], 3.25, 1e-12);
    }
}

// Lines of every length up to a few words, ended by LF, CR LF and CR in
// turn: each group is read whole wherever its line end falls.
TEST_F(DxfImport, LineEndsAtEveryOffsetAndOfEveryKind) {
    const char *const ends[3] = {"\n", "\r\n", "\r"};
    int line = 0;
    std::string text;
    auto add = [&](const std::string &l) { text += l + ends[line++ % 3]; };
    for (const char *l : {"0", "SECTION", "2", "ENTITIES"})
        add(l);
    std::vector<std::array<double, 3>> want;
    for (int k = 0; k < 24; ++k) {
        const std::array<double, 3> p = {k + 0.5, -0.25 * k, 1000.125 + k};
        want.push_back(p);
        add(std::string(size_t(k % 5), ' ') + "0");
        add("POINT");
        for (int c = 0; c < 3; ++c) {
            add(std::string(size_t((k + c) % 3), ' ') + std::to_string(10 * (c + 1)));
            add(std::string(size_t((3 * k + 7 * c) % 17), ' ') + std::to_string(p[size_t(c)]));
        }
    }
    for (const char *l : {"0", "ENDSEC", "0", "EOF"})
        add(l);
    ASSERT_EQ(import(text), 0);
    std::vector<std::array<double, 3>> got;
    for (kx_OBJ o : kxtest::objectsOfClass(model, KX_CLASS_POINT)) {
        std::array<double, 3> p{};
        ASSERT_EQ(kx_EvalPoint(o, p.data()), 1);
        got.push_back(p);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

// Binary DXF: the sentinel, then one code byte and a value per group.
struct Binary {
    std::string s = std::string("AutoCAD Binary DXF\r\n\x1a", 21) + std::string(1, '\0');
    Binary &text(int code, const std::string &t) {
        s += char(code);
        s += t;
        s += '\0';
        return *this;
    }
    Binary &real(int code, double v) {
        s += char(code);
        char b[8];
        std::memcpy(b, &v, 8);
        s.append(b, 8);
        return *this;
    }
    Binary &int16(int code, int v) {
        s += char(code);
        s += char(v & 0xff);
        s += char((v >> 8) & 0xff);
        return *this;
    }
};

TEST_F(DxfImport, BinaryCircleWithoutElevationIsNotLiftedByTheEntityBefore) {
    Binary b;
    b.text(0, "SECTION").text(2, "ENTITIES");
    b.text(0, "POINT").real(10, 7).real(20, 7).real(30, 5);
    b.text(0, "CIRCLE").int16(62, 0xFFF9).real(10, 1).real(20, 1).real(40, 2);
    b.text(0, "ENDSEC").text(0, "EOF");
    ASSERT_EQ(import(b.s, 31, 1e-6, 1), 0);
    kx_OBJ c = onlyCurve();
    ASSERT_NE(c, nullptr);
    auto pts = kxtest::sampleCurve(c, 8);
    ASSERT_FALSE(pts.empty());
    for (size_t i = 2; i < pts.size(); i += 3)
        EXPECT_NEAR(pts[i], 0.0, 1e-12);
    // Colour -7 (0xFFF9 read signed) is no colour of the palette: black.
    EXPECT_EQ(kx_GetObjectColor(c), 0);
}

// The defaults of one entity type are no defaults of the next: an INSERT
// sets its flags 70 and 71 and its scales 41 to 43 to 1, a VERTEX its flag
// 70 to 32; an LWPOLYLINE after either, with no group 70 or 38, is open and
// at elevation 0, and a LINE after a SPLINE has no degree left in slot 71.
TEST_F(DxfImport, TypeDefaultsDoNotOutliveTheirEntity) {
    const Groups lw = {{0, "LWPOLYLINE"}, {90, "3"}, {10, "0"}, {20, "0"},
                       {10, "1"},         {20, "0"}, {10, "1"}, {20, "1"}};
    for (const char *before : {"INSERT", "VERTEX", "TEXT"}) {
        SCOPED_TRACE(before);
        restart(nullptr);
        ASSERT_EQ(import(entitiesFile(Groups{{0, before}, {8, "0"}} + lw)), 0);
        kx_OBJ c = onlyCurve();
        ASSERT_NE(c, nullptr);
        // Not closed: the curve ends at the last vertex, all at z 0.
        auto pts = kxtest::sampleCurve(c, 4);
        ASSERT_EQ(pts.size(), 15u);
        EXPECT_NEAR(pts[12], 1.0, 1e-12);
        EXPECT_NEAR(pts[13], 1.0, 1e-12);
        for (size_t i = 2; i < pts.size(); i += 3)
            EXPECT_EQ(pts[i], 0.0);
    }
}

TEST_F(DxfImport, FilesThatAreNotReadable) {
    EXPECT_EQ(import("this is not a DXF file\n"), 2);
    EXPECT_EQ(import(""), 2);
    EXPECT_EQ(kx_ImportDXF(model, dir.file("missing.dxf").c_str(), nullptr, 31, 0, 0, 0, 0, 1, nullptr), 3);
    EXPECT_EQ(kx_ImportDXF(model, dir.path().c_str(), nullptr, 31, 0, 0, 0, 0, 1, nullptr), 3);
    // A FIFO without a writer would block a plain open: it is refused.
    const std::string fifo = dir.file("fifo.dxf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(kx_ImportDXF(model, fifo.c_str(), nullptr, 31, 0, 0, 0, 0, 1, nullptr), 3);
    // Groups cut in the middle: what came before stays in the model.
    const std::string text = entitiesFile(line(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(import(text.substr(0, text.size() - 30) + "10\nnot-a-number\n"), 3);
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_CURVE).size(), 1u);
}

// A coordinate that is no finite number fails the import, whether it comes
// first or after entities that were made (which stay).
TEST_F(DxfImport, ValuesThatAreNoFiniteNumberFailTheImport) {
    for (const char *v : {"nan", "inf", "-inf", "1e999", "NaN"})
        for (bool after : {false, true}) {
            restart(nullptr);
            Groups bad = line(0, 0, 0, 1, 1, 1);
            bad[2].second = v;
            const Groups g = after ? line(5, 5, 5, 6, 6, 6) + bad : bad + line(5, 5, 5, 6, 6, 6);
            EXPECT_EQ(import(entitiesFile(g)), 3) << v << after;
            EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_CURVE).size(), after ? 1u : 0u) << v;
        }
}

TEST_F(DxfImport, MergingTakesTheNewestPointWithinTheTolerance) {
    // Three points 0.4 apart along x; tolerance 0.5: the third point lies
    // within the tolerance of the second only, the fourth (at 0.45) of both
    // the first and the second: the newest (the second) wins.
    const Groups g = {{0, "POINT"}, {10, "0"}, {20, "0"}, {30, "0"},   {0, "POINT"},
                      {10, "0.6"},  {20, "0"}, {30, "0"}, {0, "LINE"}, {10, "0.45"},
                      {20, "0"},    {30, "0"}, {11, "3"}, {21, "0"},   {31, "0"}};
    ASSERT_EQ(import(entitiesFile(g), 31, 0.5), 0);
    kx_OBJ l = onlyCurve();
    ASSERT_NE(l, nullptr);
    auto pts = kxtest::sampleCurve(l, 1);
    ASSERT_EQ(pts.size(), 6u);
    EXPECT_NEAR(pts[0], 0.6, 1e-12);
}

TEST_F(DxfImport, MergingAgreesWithASearchOfEveryEarlierPoint) {
    // Random lines in a small box, so that ends often fall within the
    // tolerance of several earlier points, and often on cell borders of the
    // index (coordinates on a grid of the tolerance's halves).
    const double tol = 0.25;
    std::srand(12345);
    auto coord = [] { return std::to_string((std::rand() % 25) * 0.125); };
    Groups g;
    std::vector<std::array<double, 6>> lines;
    for (int i = 0; i < 400; ++i) {
        std::string c[6];
        std::array<double, 6> v{};
        for (int k = 0; k < 6; ++k) {
            c[k] = coord();
            v[size_t(k)] = std::stod(c[k]);
        }
        lines.push_back(v);
        g = g + Groups{{0, "LINE"}, {10, c[0]}, {20, c[1]}, {30, c[2]}, {11, c[3]}, {21, c[4]}, {31, c[5]}};
    }
    ASSERT_EQ(import(entitiesFile(g), 31, tol), 0);
    // The same rule by brute force: the newest earlier point within the
    // tolerance, else a new point.
    std::vector<std::array<double, 3>> pts;
    auto take = [&](const double *p) {
        for (size_t k = pts.size(); k-- > 0;) {
            const double *q = pts[k].data();
            const double d =
                (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
            if (d <= tol * tol) return k;
        }
        pts.push_back({p[0], p[1], p[2]});
        return pts.size() - 1;
    };
    std::vector<std::pair<size_t, size_t>> made;
    for (const auto &l : lines) {
        const size_t a = take(l.data()), b = take(l.data() + 3);
        if (a != b) made.emplace_back(a, b);
    }
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_POINT).size(), pts.size());
    auto curves = kxtest::objectsOfClass(model, KX_CLASS_CURVE);
    ASSERT_EQ(curves.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        auto ends = kxtest::sampleCurve(curves[i], 1);
        ASSERT_EQ(ends.size(), 6u);
        for (int d = 0; d < 3; ++d) {
            EXPECT_NEAR(ends[size_t(d)], pts[made[i].first][size_t(d)], 1e-12) << i;
            EXPECT_NEAR(ends[size_t(3 + d)], pts[made[i].second][size_t(d)], 1e-12) << i;
        }
    }
}

TEST_F(DxfImport, FrameScaleAndFrameAbsPoints) {
    // A point object as the frame: its location with the world axes.
    kx_OBJ origin = kx_CreateObjectFromSyntax(model, "AbsPoint o 1 1 / 10 20 30 ;", nullptr);
    ASSERT_NE(origin, nullptr);
    const std::string p = dir.write("f.dxf", entitiesFile({{0, "POINT"}, {10, "1"}, {20, "2"}, {30, "3"}}));
    ASSERT_EQ(kx_ImportDXF(model, p.c_str(), origin, 31, 7, 1e-6, 0, 0, 2.0, kDefaults), 0);
    auto a = at("A");
    EXPECT_NEAR(a.v[0], 12, 1e-12);
    EXPECT_NEAR(a.v[1], 24, 1e-12);
    EXPECT_NEAR(a.v[2], 36, 1e-12);
    EXPECT_EQ(kx_GetObjectLayer(kx_GetObjectFromName(model, "A")), 7);
    // Frame points keep the scaled coordinates and name the frame.
    ASSERT_EQ(kx_ImportDXF(model, p.c_str(), origin, 31, 0, 1e-6, 1, 0, 2.0, kDefaults), 0);
    kx_OBJ b = kx_GetObjectFromName(model, "B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kx_GetTypeName(kx_GetObjectType(b)), std::string("FrameAbsPt"));
    kx_OBJ host = nullptr;
    kx_GetObjectUnrealSup(b, 0, &host);
    EXPECT_EQ(host, origin);
    auto bp = at("B");
    EXPECT_NEAR(bp.v[0], 12, 1e-12);
    EXPECT_NEAR(bp.v[2], 36, 1e-12);
}

TEST_F(DxfImport, PolygonMeshBecomesRowCurvesAndALoftedSurface) {
    Groups g = {{0, "POLYLINE"}, {66, "1"}, {70, "16"}, {71, "3"}, {72, "4"}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            g = g + Groups{{0, "VERTEX"},
                           {10, std::to_string(i)},
                           {20, std::to_string(j)},
                           {30, std::to_string(0.1 * i * j)},
                           {70, "64"}};
    g.push_back({0, "SEQEND"});
    ASSERT_EQ(import(entitiesFile(g)), 0);
    auto rows = kxtest::objectsOfClass(model, KX_CLASS_CURVE);
    ASSERT_EQ(rows.size(), 3u);
    auto surfaces = kxtest::objectsOfClass(model, KX_CLASS_SURFACE);
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(kx_GetTypeName(kx_GetObjectType(surfaces[0])), std::string("BLoftSurf"));
    // Row 2 runs through its four vertices (2, j, 0.2 j).
    auto pts = kxtest::sampleCurve(kx_GetObjectFromName(model, "A2"), 3);
    ASSERT_EQ(pts.size(), 12u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(pts[size_t(j) * 3], 2, 1e-9);
        EXPECT_NEAR(pts[size_t(j) * 3 + 1], j, 1e-9);
        EXPECT_NEAR(pts[size_t(j) * 3 + 2], 0.2 * j, 1e-6);
    }
    // A mesh whose vertices are fewer than M x N makes its points only.
    restart(nullptr);
    g.erase(g.end() - 6, g.end() - 1);
    EXPECT_EQ(import(entitiesFile(g)), 0);
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_POINT).size(), 11u);
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_CURVE).size(), 0u);
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_SURFACE).size(), 0u);
}

} // namespace
