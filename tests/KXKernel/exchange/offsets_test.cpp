// Offsets: the stations of a box barge become rectangular outlines in the
// offsets wireframe; the offsets table's three layouts written from a small
// wireframe match their golden text; failures are reported, never written
// as a table; a station without outline is left out and the rest follow.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "../../../KXKernel/src/exchange/offsets_internal.h"
#include "derived/derived_support.h"
#include "kxkernel/contours.h"
#include "kxkernel/hydrostatics.h"
#include "kxkernel/offsets.h"
#include "support/child_process.h"
#include "support/comma_locale.h"
#include "support/progress_stopper.h"
#include "support/surface_builders.h"
#include "support/temp_folder.h"

namespace {

using kxtest::build;

std::string readAll(FILE *f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

FILE *fileWith(const std::string &text) {
    FILE *f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
}

struct Sdai {
    SDAI a{0, nullptr};
    Sdai(std::initializer_list<int> v = {}) {
        for (int x : v)
            kx_AppendToSDAI(&a, x);
    }
    ~Sdai() { kx_RedimSDAI(&a, 0); }
    std::vector<int> values() const {
        std::vector<int> r;
        for (int i = 0; i < kx_GetSizeSDAI(&a); ++i)
            r.push_back(kx_GetAtSDAI(&a, i));
        return r;
    }
};

class OffsetsTest : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kx_SetDateTimeStamp("01-Jan-2026  12:00:00");
        kx_SetLayerState(model, 0, 1);
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    void TearDown() override {
        kx_SetDateTimeStamp(nullptr);
        KernelTest::TearDown();
    }
    // The starboard half of a box barge of length Lx, half-breadth b and
    // depth D (keel on the centre plane at z = 0), cut by stations at
    // x = 0, 1, ..., Lx.
    kx_OBJ boxBarge(double Lx, double b, double D) {
        kx_OBJ hull =
            sb->bsurf({{0, 0, 0}, {Lx, 0, 0}, {0, b, 0}, {Lx, b, 0}, {0, b, D}, {Lx, b, D}}, 2, 1, 1);
        return build(model, "ST", "XContours", {0.0, 1.0, hull}, {0, int(Lx)}, {1});
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

TEST_F(OffsetsTest, BoxBargeStationsAreClosedRectangles) {
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    kx_OBJ st = boxBarge(10, 2, 1.5);
    ASSERT_EQ(dtest::tableError(st), 0);
    SDAH q{0, nullptr};
    EXPECT_EQ(kx_ContoursQualifyingForOffsets(model, &q), 1);
    EXPECT_EQ(kx_GetAtSDAH(&q, 0), st);
    kx_RedimSDAH(&q, 0);

    FILE *wf = std::tmpfile();
    Sdai ends, bad, knuckles;
    SDAF badX{0, nullptr};
    int warnings = -1;
    ASSERT_EQ(kx_Make3DAofOffsets(model, 0.01, 1, 0, wf, &ends.a, &warnings, &bad.a, &badX, &knuckles.a), 0);
    EXPECT_EQ(warnings, 0);
    EXPECT_TRUE(bad.values().empty());
    // Eleven stations of one outline each, from the keel out along the
    // starboard side, over the deck and back down the port side: a closed
    // rectangle of area 2 b D.
    const std::vector<int> e = ends.values();
    ASSERT_EQ(e.size(), 11u);
    const int perStation = e[0];
    std::rewind(wf);
    for (int s = 0; s <= 10; ++s) {
        EXPECT_EQ(e[size_t(s)], perStation * (s + 1));
        std::vector<std::array<double, 2>> yz;
        for (int k = 0; k < perStation; ++k) {
            int pen = -1;
            double x, y, z;
            ASSERT_EQ(std::fscanf(wf, "%d %lf %lf %lf", &pen, &x, &y, &z), 4);
            EXPECT_EQ(pen, k == 0 ? 0 : 3);
            EXPECT_NEAR(x, s, 2e-5);
            const bool onSide = std::fabs(std::fabs(y) - 2) < 1e-3 && z > -1e-3 && z < 1.5 + 1e-3;
            const bool onFlat = (std::fabs(z) < 1e-3 || std::fabs(z - 1.5) < 1e-3) && std::fabs(y) < 2 + 1e-3;
            EXPECT_TRUE(onSide || onFlat) << y << " " << z;
            yz.push_back({y, z});
        }
        EXPECT_NEAR(yz.front()[0], 0, 1e-9);
        EXPECT_NEAR(yz.front()[1], 0, 1e-9);
        EXPECT_GT(yz[1][0], 0); // starboard first
        double area = 0;
        for (size_t k = 1; k < yz.size(); ++k)
            area += (yz[k - 1][0] + yz[k][0]) * (yz[k][1] - yz[k - 1][1]) / 2;
        EXPECT_NEAR(area, 6.0, 1e-6);
    }
    // The OFE table: the starboard half from the keel round to the deck's
    // centre, heights and half-breadths in hundredths.
    FILE *out = std::tmpfile();
    int stations = 0, maxPoints = 0, lines = 0;
    ASSERT_EQ(kx_SaveOffsets(model, wf, &ends.a, &knuckles.a, nullptr, out, 3, "BARGE", 1, &stations,
                             &maxPoints, &lines, nullptr, nullptr),
              0);
    EXPECT_EQ(stations, 11);
    const std::string text = readAll(out);
    char head[8];
    std::snprintf(head, sizeof head, "%6i ", lines);
    EXPECT_EQ(
        text.rfind(std::string(head) + "Made by VEZRA from model BARGE  01-Jan-2026  12:00:00\n11 0\n", 0),
        0u);
    std::rewind(out);
    char title[128];
    ASSERT_NE(std::fgets(title, sizeof title, out), nullptr);
    int n = 0, zero = -1;
    ASSERT_EQ(std::fscanf(out, "%d %d", &n, &zero), 2);
    ASSERT_EQ(n, 11);
    int counted = 1;
    for (int s = 0; s < n; ++s) {
        double X = 0;
        int g = 0;
        ASSERT_EQ(std::fscanf(out, "%lf %d", &X, &g), 2);
        EXPECT_NEAR(X, 100.0 * s, 0.06);
        EXPECT_EQ(g, maxPoints);
        counted += 1 + g;
        std::vector<std::array<double, 2>> zy(static_cast<size_t>(g));
        for (auto &p : zy)
            ASSERT_EQ(std::fscanf(out, "%lf %lf", &p[0], &p[1]), 2);
        EXPECT_NEAR(zy.front()[0], 0, 0.06);
        EXPECT_NEAR(zy.front()[1], 0, 0.06);
        EXPECT_NEAR(zy.back()[0], 150, 0.06);
        EXPECT_NEAR(zy.back()[1], 0, 0.06);
        EXPECT_NEAR(zy[zy.size() - 2][1], 200, 0.06);
        for (const auto &p : zy)
            EXPECT_TRUE(p[1] > -0.06 && p[1] < 200.06 && p[0] > -0.06 && p[0] < 150.06);
    }
    EXPECT_EQ(counted, lines);
    std::fclose(out);
    std::fclose(wf);
    kx_RedimSDAF(&badX, 0);
}

// Stations spaced at exactly a tenth of the length (x = 0, 0.1, ..., 1,
// whose differences carry rounding) and ends at exactly 2 %: no warning;
// a spacing a little above a tenth warns.
// Half a cylinder of radius 2 (axis x, 0 <= x <= 10) as a section from
// keel to top whose ends lie on the centre plane: modelled on +y or on -y,
// with those ends exactly 0 (a B-spline net) or rounding noise of either
// sign (a surface of revolution turned +180 or -180 degrees). Whether Add
// Deck closes a station must not depend on which: without the y mirror the
// top of both sides is the same centre-plane node, so the deck line has no
// length and every station stays open (flagged); with the mirror each
// half joins its image into the whole circle and every station closes.
TEST_F(OffsetsTest, HalfSectionOnEitherSideClosesAlike) {
    struct Case {
        const char *name;
        int side;
        bool revolved;
    };
    for (const Case c : {Case{"revolved +y", 1, true}, Case{"revolved -y", -1, true},
                         Case{"net +y", 1, false}, Case{"net -y", -1, false}}) {
        for (int mirror : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (mirror ? " mirrored" : " alone"));
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            kx_SetLayerState(m, 0, 1);
            kx_SetModelSymmetry(m, mirror, 0, mirror, 0, 0, 0);
            kxtest::SurfaceBuilder b(m);
            kx_OBJ hull = nullptr;
            if (c.revolved) {
                kx_OBJ gen = build(
                    m, "G", "Line",
                    {kx_DEFAULTOBJECT, kxtest::point(m, "G0", 0, 0, -2), kxtest::point(m, "G1", 10, 0, -2)},
                    {8, 1});
                kx_OBJ axis = build(
                    m, "A", "Line",
                    {kx_DEFAULTOBJECT, kxtest::point(m, "A0", 0, 0, 0), kxtest::point(m, "A1", 10, 0, 0)},
                    {8, 1});
                hull = build(m, "CYL", "RevSurf", {kx_DEFAULTOBJECT, gen, axis, 0.0, 180.0 * c.side},
                             {8, 2, 16, 2, 0});
            } else {
                const double y = 2.7 * c.side;
                hull = b.bsurf({{0, 0, -2},
                                {10, 0, -2},
                                {0, y, -2},
                                {10, y, -2},
                                {0, y, 2},
                                {10, y, 2},
                                {0, 0, 2},
                                {10, 0, 2}},
                               2, 1, 3, 8);
            }
            ASSERT_NE(hull, nullptr);
            ASSERT_NE(build(m, "ST", "XContours", {0.0, 1.0, hull}, {0, 10}, {1}), nullptr);
            FILE *wf = std::tmpfile();
            Sdai ends, bad;
            SDAF badX{0, nullptr};
            int warnings = 0;
            ASSERT_EQ(kx_Make3DAofOffsets(m, 0.01, 1, 0, wf, &ends.a, &warnings, &bad.a, &badX, nullptr), 0);
            EXPECT_EQ(ends.values().size(), 11u);
            EXPECT_EQ(bad.values().size(), mirror ? 0u : 11u);
            EXPECT_EQ((warnings & 16) != 0, !mirror);
            kx_RedimSDAF(&badX, 0);
            std::fclose(wf);
            kx_DestroyModel(m);
        }
    }
}

TEST_F(OffsetsTest, SpacingWarningsOnlyBeyondTheirShare) {
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    struct Case {
        double x0, spacing;
        int last, warnings;
    } cases[] = {{0.0, 0.1, 10, 0}, {0.02, 0.096, 10, 0}, {0.0, 0.1001, 9, 2 | 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spacing);
        kx_OBJ hull = sb->bsurf(
            {{0, 0, 0}, {1, 0, 0}, {0, 0.2, 0}, {1, 0.2, 0}, {0, 0.2, 0.1}, {1, 0.2, 0.1}}, 2, 1, 1);
        kx_OBJ st = build(model, ("S" + std::to_string(c.last) + std::to_string(c.x0)).c_str(), "XContours",
                          {c.x0, c.spacing, hull}, {0, c.last}, {1});
        ASSERT_EQ(dtest::tableError(st), 0);
        FILE *wf = std::tmpfile();
        Sdai ends, bad;
        SDAF badX{0, nullptr};
        int warnings = -1;
        ASSERT_EQ(kx_Make3DAofOffsets(model, 0.01, 1, 0, wf, &ends.a, &warnings, &bad.a, &badX, nullptr), 0);
        EXPECT_EQ(warnings, c.warnings);
        std::fclose(wf);
        kx_RedimSDAF(&badX, 0);
        kx_ObjectDestroy(st);
        kx_ObjectDestroy(hull);
    }
}

TEST_F(OffsetsTest, MissingOrCuttingNothingGivesTheResultCodes) {
    FILE *wf = std::tmpfile();
    Sdai ends, bad;
    SDAF badX{0, nullptr};
    int warnings = 0;
    EXPECT_EQ(kx_Make3DAofOffsets(model, 0.01, 0, 0, wf, &ends.a, &warnings, &bad.a, &badX, nullptr), 1);
    // Stations beyond the hull cut nothing.
    kx_OBJ hull = sb->plane(0, 0, 1, 1, 0);
    build(model, "FAR", "XContours", {5.0, 1.0, hull}, {0, 2}, {1});
    EXPECT_EQ(kx_Make3DAofOffsets(model, 0.01, 0, 0, wf, &ends.a, &warnings, &bad.a, &badX, nullptr), 2);
    EXPECT_EQ(readAll(wf), "");
    std::fclose(wf);
}

// A barge of 4,001 stations reports the stations' points to the host's
// progress record while its wireframe is made, and the wireframe's lines
// while its table is written. A stop answers 611: the lists come back
// empty, no table is written, and an export leaves the file named as it
// was. Contours whose cutting is stopped stop the offsets too.
TEST_F(OffsetsTest, LongOffsetsReportProgressAndStopWhenAsked) {
    kx_OBJ st = boxBarge(4000, 2, 1.5);
    ASSERT_EQ(dtest::tableError(st), 0);
    kxtest::ProgressStopper stopper;
    SDAF badX{0, nullptr};

    FILE *wf = std::tmpfile();
    Sdai ends, bad, knuckles;
    int warnings = 0;
    ASSERT_EQ(kx_Make3DAofOffsets(model, 0.01, 1, 0, wf, &ends.a, &warnings, &bad.a, &badX, &knuckles.a), 0);
    const int wireframeReports = stopper.reports;
    EXPECT_GE(wireframeReports, 3);
    EXPECT_EQ(ends.values().size(), 4001u);
    {
        FILE *part = std::tmpfile();
        Sdai e2, b2, k2;
        stopper.reset(2);
        EXPECT_EQ(kx_Make3DAofOffsets(model, 0.01, 1, 0, part, &e2.a, &warnings, &b2.a, &badX, &k2.a),
                  KX_ERR_EVALUATION_STOPPED);
        EXPECT_EQ(stopper.reports, 2);
        EXPECT_TRUE(e2.values().empty());
        EXPECT_TRUE(k2.values().empty());
        std::fclose(part);
    }

    // The table from the whole wireframe, then stopped: nothing written.
    FILE *out = std::tmpfile();
    stopper.reset();
    ASSERT_EQ(kx_SaveOffsets(model, wf, &ends.a, &knuckles.a, nullptr, out, 3, "BARGE", 1, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
              0);
    EXPECT_GE(stopper.reports, 2);
    EXPECT_FALSE(readAll(out).empty());
    std::fclose(out);
    out = std::tmpfile();
    stopper.reset(1);
    EXPECT_EQ(kx_SaveOffsets(model, wf, &ends.a, &knuckles.a, nullptr, out, 3, "BARGE", 1, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
              KX_ERR_EVALUATION_STOPPED);
    EXPECT_EQ(readAll(out), "");
    std::fclose(out);
    std::fclose(wf);

    // The export stopped in its wireframe or in its table: the user's file
    // is left alone.
    kxtest::TempFolder tmp;
    for (int stopAt : {1, wireframeReports + 1}) {
        SCOPED_TRACE(stopAt);
        const std::string path = tmp.write("barge.ofe", "the user's own file\n");
        stopper.reset(stopAt);
        EXPECT_EQ(kx_ExportOffsetFile(model, 0.01, 1, 0, path.c_str()), KX_ERR_EVALUATION_STOPPED);
        FILE *f = std::fopen(path.c_str(), "r");
        EXPECT_EQ(readAll(f), "the user's own file\n");
        std::fclose(f);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.dir),
                                std::filesystem::directory_iterator()),
                  1);
    }

    // Contours stopped while they cut: the offsets stop with them.
    kx_InvalidateObject(st);
    stopper.reset(1);
    wf = std::tmpfile();
    EXPECT_EQ(kx_Make3DAofOffsets(model, 0.01, 1, 0, wf, &ends.a, &warnings, &bad.a, &badX, &knuckles.a),
              KX_ERR_EVALUATION_STOPPED);
    EXPECT_EQ(kx_GetObjectError(st), KX_ERR_EVALUATION_STOPPED);
    EXPECT_TRUE(ends.values().empty());
    std::fclose(wf);
    kx_RedimSDAF(&badX, 0);
}

// A small wireframe: station 1 at X = 1 is a closed loop across the centre
// plane, station 2 at X = 2 lies wholly at negative y, station 3 at X = 3
// never reaches the centre plane, station 4 at X = 10 starts on it.
const char *kWire = "  0 1.0 -1.0 0.5\n"
                    "  3 1.0 1.0 0.5\n"
                    "  3 1.0 1.0 2.0\n"
                    "  3 1.0 -1.0 2.0\n"
                    "  3 1.0 -1.0 0.5\n"
                    "  0 2.0 -1.0 0.0\n"
                    "  3 2.0 -2.0 1.0\n"
                    "  0 3.0 1.0 1.0\n"
                    "  3 3.0 2.0 2.0\n"
                    "  0 10.0 0.0 0.0\n"
                    "  3 10.0 1.0 1.0\n"
                    "  3 10.0 0.0 0.0\n";

TEST_F(OffsetsTest, ThreeLayoutsOfASmallWireframe) {
    kx_SetModelUnits(model, 2);
    const Sdai ends{5, 7, 9, 12}, knuckles{3, 8};
    struct Case {
        int layout;
        int places;
        const char *golden;
        int lines, maxPoints;
    } cases[] = {
        {1, 3,
         "    16 Made by VEZRA from model HULL  01-Jan-2026  12:00:00\n"
         "4 0\n"
         "   100.0   4\n"
         "    50.0      0.0\n"
         "    50.0    100.0\n"
         "   200.0    100.0\n"
         "   200.0      0.0\n"
         "   200.0   1\n"
         "     0.0      0.0\n"
         "   300.0   4\n"
         "   100.0      0.0\n"
         "   100.0    100.0\n"
         "   200.0    200.0\n"
         "   100.0      0.0\n"
         "  1000.0   2\n"
         "     0.0      0.0\n"
         "   100.0    100.0\n",
         16, 4},
        {2, 2,
         "OF4\n"
         "       Made by VEZRA from model HULL  01-Jan-2026  12:00:00\n"
         "0\n"
         " 1.000  ?\n"
         "4\n"
         "    1.00 0     1.00   5\n"
         "   0 ~~    0.50    -1.00\n"
         "   2 ~~    0.50     1.00\n"
         "   2 ~~    2.00     1.00\n"
         "   2 ~~    2.00    -1.00\n"
         "   2 ~~    0.50    -1.00\n"
         "    2.00 0     2.00   2\n"
         "   0 ~~    0.00    -1.00\n"
         "   2 ~~    1.00    -2.00\n"
         "    3.00 0     3.00   2\n"
         "   0 ~~    1.00     1.00\n"
         "   2 ~~    2.00     2.00\n"
         "    4.00 0    10.00   3\n"
         "   0 ~~    0.00     0.00\n"
         "   2 ~~    1.00     1.00\n"
         "   2 ~~    0.00     0.00\n",
         16, 5},
        {3, 5,
         "  4\n"
         "   1.000\n"
         "   4\n"
         "   0.000    0.500    0\n"
         "   1.000    0.500    0\n"
         "   1.000    2.000    1\n"
         "   0.000    2.000    0\n"
         "   2.000   1\n"
         "   0.000    0.000    0\n"
         "   3.000\n"
         "   4\n"
         "   0.000    1.000    0\n"
         "   1.000    1.000    1\n"
         "   2.000    2.000    0\n"
         "   0.000    1.000    0\n"
         "  10.000\n"
         "   2\n"
         "   0.000    0.000    0\n"
         "   1.000    1.000    0\n",
         16, 4},
    };
    for (const Case &c : cases) {
        FILE *wf = fileWith(kWire), *out = std::tmpfile();
        int stations = 0, maxPoints = 0, lines = 0, ratio = -1;
        double place[3] = {-1, -1, -1};
        ASSERT_EQ(kx_SaveOffsets(model, wf, &ends.a, &knuckles.a, nullptr, out, c.places, "HULL", c.layout,
                                 &stations, &maxPoints, &lines, &ratio, place),
                  0);
        EXPECT_EQ(readAll(out), c.golden) << c.layout;
        EXPECT_EQ(stations, 4);
        EXPECT_EQ(lines, c.lines) << c.layout;
        EXPECT_EQ(maxPoints, c.maxPoints) << c.layout;
        // Intervals 1, 1, 7: the ratio rule fails around X = 3.
        EXPECT_EQ(ratio, c.layout == 3 ? 1 : 0);
        EXPECT_EQ(place[0], c.layout == 3 ? 3.0 : 0.0);
        std::fclose(wf);
        std::fclose(out);
    }
}

// ASCPIAS lengths are metres whatever the model's units: the wireframe of
// the metre golden above, written in millimetres, centimetres, inches and
// feet, gives the same text.
TEST_F(OffsetsTest, AscpiasWritesMetresFromEveryLengthUnit) {
    const Sdai ends{5, 7, 9, 12}, knuckles{3, 8};
    auto layout3 = [&](const std::string &wire) {
        FILE *wf = fileWith(wire), *out = std::tmpfile();
        int stations = 0, maxPoints = 0, lines = 0, ratio = 0;
        double place[3] = {0, 0, 0};
        EXPECT_EQ(kx_SaveOffsets(model, wf, &ends.a, &knuckles.a, nullptr, out, 3, "HULL", 3, &stations,
                                 &maxPoints, &lines, &ratio, place),
                  0);
        EXPECT_EQ(ratio, 1);
        std::string text = readAll(out);
        std::fclose(wf);
        std::fclose(out);
        return text;
    };
    kx_SetModelUnits(model, 2);
    const std::string metres = layout3(kWire);
    struct Case {
        int code;
        double perMetre;
    } cases[] = {{7, 1000.0}, {8, 100.0}, {6, 1.0 / 0.0254}, {1, 1.0 / 0.3048}};
    for (const Case &c : cases) {
        std::istringstream in(kWire);
        std::string wire;
        int pen;
        double x, y, z;
        char line[160];
        while (in >> pen >> x >> y >> z) {
            std::snprintf(line, sizeof line, "  %d %.12f %.12f %.12f\n", pen, x * c.perMetre, y * c.perMetre,
                          z * c.perMetre);
            wire += line;
        }
        kx_SetModelUnits(model, c.code);
        EXPECT_EQ(layout3(wire), metres) << "units " << c.code;
    }
}

// The places of layout 1 are the model's less two (none below 3), and a
// value of many digits is written whole, never cut off at a line's room.
TEST_F(OffsetsTest, OfePlacesAndValuesOfManyDigits) {
    const Sdai ends{3};
    const char *loop = "  0 1.0 0.0 0.25\n  3 1.0 0.5 1.0\n  3 1.0 0.0 0.25\n";
    struct Case {
        int places;
        const char *lines;
    } cases[] = {
        {2, "     100   2\n      25        0\n     100       50\n"},
        {5, " 100.000   2\n  25.000    0.000\n 100.000   50.000\n"},
    };
    for (const Case &c : cases) {
        FILE *wf = fileWith(loop), *out = std::tmpfile();
        int stations = 0, maxPoints = 0, lines = 0;
        ASSERT_EQ(kx_SaveOffsets(model, wf, &ends.a, nullptr, nullptr, out, c.places, "", 1, &stations,
                                 &maxPoints, &lines, nullptr, nullptr),
                  0);
        const std::string text = readAll(out);
        EXPECT_NE(text.find(std::string("1 0\n") + c.lines), std::string::npos) << text;
        std::fclose(wf);
        std::fclose(out);
    }
    // Layout 2 writes model values with the places: 1e250 has 251 digits.
    FILE *wf = fileWith("  0 1.0 1e250 2.0\n  3 1.0 -1e250 2.0\n"), *out = std::tmpfile();
    int stations = 0, maxPoints = 0, lines = 0;
    const Sdai two{2};
    ASSERT_EQ(kx_SaveOffsets(model, wf, &two.a, nullptr, nullptr, out, 3, "", 2, &stations, &maxPoints,
                             &lines, nullptr, nullptr),
              0);
    const std::string text = readAll(out);
    const size_t at = text.find("   0 ~~");
    ASSERT_NE(at, std::string::npos);
    double z = 0, y = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at + 7, "%lf %lf", &z, &y), 2);
    EXPECT_EQ(z, 2.0);
    EXPECT_NEAR(y / 1e250, 1.0, 1e-12);
    const size_t second = text.find("   2 ~~");
    ASSERT_NE(second, std::string::npos);
    ASSERT_EQ(std::sscanf(text.c_str() + second + 7, "%lf %lf", &z, &y), 2);
    EXPECT_NEAR(y / -1e250, 1.0, 1e-12);
    std::fclose(wf);
    std::fclose(out);
}

// A station of two pieces read in the wrong order: the first runs across
// the centre plane on sloped edges (from y -1, z 4 to y 1, z 6 and back),
// so its centre-plane point lies halfway up, at z 5, and it starts there;
// the second reaches the centre plane lower, at z 0.25, and is written
// first.
TEST_F(OffsetsTest, OfePiecesSortedByTheirLowestCentrePlanePoint) {
    const Sdai ends{6};
    FILE *wf = fileWith("  0 1.0 -1.0 4.0\n  3 1.0 1.0 6.0\n  3 1.0 -1.0 4.0\n"
                        "  0 1.0 0.0 0.25\n  3 1.0 0.5 1.0\n  3 1.0 0.0 0.25\n"),
         *out = std::tmpfile();
    int stations = 0, maxPoints = 0, lines = 0;
    ASSERT_EQ(kx_SaveOffsets(model, wf, &ends.a, nullptr, nullptr, out, 5, "", 1, &stations, &maxPoints,
                             &lines, nullptr, nullptr),
              0);
    const std::string text = readAll(out);
    EXPECT_NE(text.find("1 0\n 100.000   5\n  25.000    0.000\n 100.000   50.000\n 500.000    0.000\n"
                        " 600.000  100.000\n 500.000    0.000\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(maxPoints, 5);
    std::fclose(out);
    // In layout 3 the centre-plane point made by the cleaning is a knuckle
    // (the last point of the station is not flagged).
    out = std::tmpfile();
    ASSERT_EQ(kx_SaveOffsets(model, wf, &ends.a, nullptr, nullptr, out, 5, "", 3, &stations, &maxPoints,
                             &lines, nullptr, nullptr),
              0);
    const std::string pias = readAll(out);
    EXPECT_NE(pias.find("   1.000\n   5\n   0.000    0.250    0\n   0.500    1.000    0\n"
                        "   0.000    5.000    1\n   1.000    6.000    0\n   0.000    5.000    0\n"),
              std::string::npos)
        << pias;
    std::fclose(wf);
    std::fclose(out);
}

TEST_F(OffsetsTest, OmittedAndEmptyStationsAreLeftOutAndFailuresWriteNothing) {
    // Station 2 is omitted; an empty station (no outline) sits between 3 and 4.
    const Sdai ends{5, 7, 9, 9, 12}, knuckles, omit{2};
    FILE *wf = fileWith(kWire), *out = std::tmpfile();
    int stations = 0, maxPoints = 0, lines = 0;
    ASSERT_EQ(kx_SaveOffsets(model, wf, &ends.a, &knuckles.a, &omit.a, out, 3, "HULL", 1, &stations,
                             &maxPoints, &lines, nullptr, nullptr),
              0);
    const std::string text = readAll(out);
    EXPECT_EQ(stations, 5);
    EXPECT_EQ(text.substr(text.find('\n') + 1, 4), "3 0\n");
    EXPECT_EQ(text.find("   200.0   1\n"), std::string::npos);
    EXPECT_NE(text.find("  1000.0   2\n"), std::string::npos);
    std::fclose(wf);
    std::fclose(out);

    struct Case {
        const char *wire;
        std::vector<int> ends;
        int layout;
        int rc;
    } cases[] = {
        {"  0 1.0 1.0 x\n", {1}, 1, KX_ERR_SYNTAX},     // an unreadable line
        {kWire, {5, 20}, 1, KX_ERR_SYNTAX},             // ends beyond the file
        {kWire, {3, 2}, 2, KX_ERR_SYNTAX},              // ends going back
        {kWire, {5, 7, 9, 12}, 4, KX_ERR_OUT_OF_RANGE}, // no such layout
    };
    for (const Case &c : cases) {
        Sdai e;
        for (int v : c.ends)
            kx_AppendToSDAI(&e.a, v);
        FILE *w = fileWith(c.wire), *o = std::tmpfile();
        EXPECT_EQ(kx_SaveOffsets(model, w, &e.a, nullptr, nullptr, o, 3, "HULL", c.layout, &stations,
                                 &maxPoints, &lines, nullptr, nullptr),
                  c.rc);
        EXPECT_EQ(readAll(o), "");
        std::fclose(w);
        std::fclose(o);
    }
    // An output that cannot be written reports the failure.
    FILE *w = fileWith(kWire), *ro = std::fopen("/dev/null", "r");
    ASSERT_NE(ro, nullptr);
    const Sdai e4{5, 7, 9, 12};
    EXPECT_EQ(kx_SaveOffsets(model, w, &e4.a, nullptr, nullptr, ro, 3, "HULL", 1, &stations, &maxPoints,
                             &lines, nullptr, nullptr),
              KX_ERR_DISK_WRITE);
    std::fclose(w);
    std::fclose(ro);
}

} // namespace

namespace {

// Files of these suites live in one private folder, removed at exit.
std::string scratchPath(const char *name) {
    struct Folder {
        std::string dir;
        Folder() {
            char tmpl[] = "/tmp/kxoffXXXXXX";
            if (mkdtemp(tmpl)) dir = tmpl;
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    };
    static Folder folder;
    return folder.dir + "/" + name;
}

void writeText(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

std::string readText(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return "<missing>";
    std::string s = readAll(f);
    std::fclose(f);
    return s;
}

TEST_F(OffsetsTest, StationWireframeConvertsToOfeAndImportsBack) {
    // Half sections of a box barge without symmetry: keel on the centre
    // plane, the deck edge off it.
    kx_OBJ st = boxBarge(10, 2, 1.5);
    ASSERT_EQ(dtest::tableError(st), 0);
    const std::string wfPath = scratchPath("barge.3da"), ofePath = scratchPath("barge.ofe");
    FILE *wf = std::fopen(wfPath.c_str(), "w");
    Sdai ends;
    ASSERT_EQ(kx_WFObjectToFlotanWF(st, wf, &ends.a), 0);
    std::fclose(wf);
    // n points with one end off the centre plane: 2n + 1 lines a station.
    int n = 0, stride = 0;
    ASSERT_NE(kx_GetTableChainNodeLine(st, 0, 0, &n, &stride), nullptr);
    const std::vector<int> e = ends.values();
    ASSERT_EQ(e.size(), 11u);
    for (size_t k = 0; k < e.size(); ++k)
        EXPECT_EQ(e[k], int(k + 1) * (2 * n + 1));
    Sdai qualified;
    EXPECT_EQ(kx_Qualify3DAforOffsets(wfPath.c_str(), &qualified.a), 1);
    EXPECT_EQ(qualified.values(), e);

    ASSERT_EQ(kx_FlotanWFtoOFE(wfPath.c_str(), &ends.a, ofePath.c_str()), 0);
    const std::string ofe = readText(ofePath);
    const int g = (2 * n + 1 + 1) / 2;
    EXPECT_EQ(ofe.substr(0, ofe.find('\n')), std::to_string(11 * (1 + g)) + " test");
    EXPECT_NE(ofe.find("\n1000.0  " + std::to_string(g) + "\n0.0  0.0\n"), std::string::npos);
    EXPECT_NE(ofe.find("\n150.0  0.0\n"), std::string::npos); // the deck's centre ends each half

    const int before = kx_NObjects(model);
    ASSERT_EQ(kx_ImportOFE(model, ofePath.c_str(), nullptr, nullptr, 3), 0);
    EXPECT_EQ(kx_NObjects(model), before + 11 * (g + 1));
    int curves = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) != KX_TYPE_BCURVE) continue;
        ++curves;
        EXPECT_EQ(kx_GetObjectLayer(o), 3);
        const dtest::Rows r = dtest::curveAt(o, {0.0, 1.0}, 0);
        ASSERT_TRUE(r.ok) << kx_GetObjectError(o);
        EXPECT_NEAR(r.p[0].y, 0, 1e-9);
        EXPECT_NEAR(r.p[0].z, 0, 1e-9);
        EXPECT_NEAR(r.p[1].y, 0, 1e-9);
        EXPECT_NEAR(r.p[1].z, 1.5, 1e-9);
        EXPECT_NEAR(r.p[0].x, r.p[1].x, 1e-12);
    }
    EXPECT_EQ(curves, 11);
}

// The same barge modelled on -y: its stations are written as the half
// sections of the +y barge, line for line, so that the half-breadths of the
// OFE are positive and the hydrostatics of the station file float the same
// volume, 2 x 2 x 10 = 40 at a draught of 1 (not -40 from a loop run the
// other way, with its top across the centre plane left out).
TEST_F(OffsetsTest, StationWireframeOfAHalfHullOnEitherSideIsTheSame) {
    std::string text[2];
    double volume[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        kx_OBJ st = boxBarge(10, side ? -2 : 2, 1.5);
        ASSERT_EQ(dtest::tableError(st), 0);
        const std::string path = scratchPath(side ? "port.3da" : "starboard.3da");
        FILE *wf = std::fopen(path.c_str(), "w+");
        ASSERT_NE(wf, nullptr);
        Sdai ends;
        ASSERT_EQ(kx_WFObjectToFlotanWF(st, wf, &ends.a), 0);
        std::rewind(wf);
        const double size = kx_FlotanExtents(wf, &ends.a, nullptr);
        std::rewind(wf);
        s_HydrostaticsInput in{0, 1000, 0, 1.0f, 0, 0};
        int stations = 0, points = 0;
        s_HydrostaticsResult r{};
        ASSERT_EQ(kx_FlotanCalc(size, wf, &ends.a, &in, &stations, &points, nullptr, &r), 0);
        std::fclose(wf);
        EXPECT_EQ(stations, 11);
        volume[side] = r.slot[KX_HYD_VOLUME];
        text[side] = readText(path);
        kx_ObjectDestroy(st);
    }
    EXPECT_NEAR(volume[0], 40, 1e-6);
    EXPECT_NEAR(volume[1], 40, 1e-6);
    EXPECT_TRUE(text[1] == text[0]) << "the station files differ";
}

// Cut points computed at a level seldom carry the level's x to the last
// bit: a raked barge (its keel line shifted from its deck edge) cut at
// stations 0.7 apart keeps every station, each of one section.
TEST_F(OffsetsTest, StationWireframeKeepsSectionsWhoseXAgreesWithinTheTolerance) {
    const double Lx = 10, b = 2, D = 1.5, rake = 0.37;
    kx_OBJ hull = sb->bsurf(
        {{0, 0, 0}, {Lx, 0, 0}, {rake, b, 0}, {Lx + rake, b, 0}, {2 * rake, b, D}, {Lx + 2 * rake, b, D}}, 2,
        1, 1);
    kx_OBJ st = build(model, "RK", "XContours", {0.0, 0.7, hull}, {2, 13}, {1});
    ASSERT_EQ(dtest::tableError(st), 0);
    const std::string wfPath = scratchPath("raked.3da");
    FILE *wf = std::fopen(wfPath.c_str(), "w");
    ASSERT_NE(wf, nullptr);
    Sdai ends;
    ASSERT_EQ(kx_WFObjectToFlotanWF(st, wf, &ends.a), 0);
    std::fclose(wf);
    EXPECT_EQ(ends.values().size(), 12u);
    Sdai qualified;
    EXPECT_EQ(kx_Qualify3DAforOffsets(wfPath.c_str(), &qualified.a), 1);
}

// Each section draws with the pen of its own polyline in the WireFrame's
// point file: a skeg at the hull's station drawn in pen 5 keeps pen 5, the
// hull sections pens 2 and 7; the move that starts each section is pen 0.
TEST_F(OffsetsTest, StationWireframeDrawsEachSectionWithItsOwnPen) {
    const std::string points = scratchPath("pens.3da");
    writeText(points,
              "0 1 0 0\n2 1 1 0\n2 1 1 1\n"   // hull at x = 1, pen 2
              "0 1 0 -0.5\n5 1 0.1 -0.2\n"    // skeg at x = 1, pen 5
              "0 2 0 0\n7 2 1 0\n7 2 1 1\n"); // hull at x = 2, pen 7
    kx_OBJ wf = build(model, "WF", "WireFrame", {kx_DEFAULTOBJECT});
    kx_SetObjectColor(wf, 0); // colour 0 keeps the file's pens
    ASSERT_EQ(kx_SetObjectStr(wf, 0, points.c_str()), 0);
    kx_InvalidateObjectAndDependencies(wf);
    ASSERT_EQ(dtest::tableError(wf), 0);
    const std::string out = scratchPath("pens_wf.3da");
    FILE *f = std::fopen(out.c_str(), "w");
    ASSERT_NE(f, nullptr);
    Sdai ends;
    ASSERT_EQ(kx_WFObjectToFlotanWF(wf, f, &ends.a), 0);
    std::fclose(f);
    // Pens of each section in the order written: its move, then its draws.
    std::vector<std::vector<int>> sections;
    FILE *in = std::fopen(out.c_str(), "r");
    ASSERT_NE(in, nullptr);
    int pen = 0;
    double x, y, z;
    while (std::fscanf(in, "%d %lf %lf %lf", &pen, &x, &y, &z) == 4) {
        if (pen == 0) sections.emplace_back();
        ASSERT_FALSE(sections.empty());
        sections.back().push_back(pen);
    }
    std::fclose(in);
    ASSERT_EQ(sections.size(), 3u);
    const int want[3] = {2, 5, 7};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_GT(sections[k].size(), 2u);
        for (size_t i = 1; i < sections[k].size(); ++i)
            EXPECT_EQ(sections[k][i], want[k]) << i;
    }
    // The hull and the skeg at x = 1 form one station.
    EXPECT_EQ(ends.values().size(), 2u);
    EXPECT_EQ(kx_Qualify3DAforOffsets(out.c_str(), nullptr), 1);
}

// A coordinate too large for a point-file line of 127 characters: the
// station file is refused, not written with lines a reader would cut.
TEST_F(OffsetsTest, StationWireframeRefusesLinesPointReadersWouldCut) {
    // 1e101 prints as 102 digits: its line is 129 characters with its line
    // end, one more than the readers take.
    for (const char *big : {"1e120", "1e101"}) {
        SCOPED_TRACE(big);
        const std::string points = scratchPath("huge.3da");
        writeText(points, std::string("0 1 0 0\n2 1 ") + big + " 0\n2 1 " + big + " 1\n");
        kx_OBJ wf = build(model, (std::string("WH") + big).c_str(), "WireFrame", {kx_DEFAULTOBJECT});
        ASSERT_EQ(kx_SetObjectStr(wf, 0, points.c_str()), 0);
        kx_InvalidateObjectAndDependencies(wf);
        ASSERT_EQ(dtest::tableError(wf), 0);
        FILE *f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        Sdai ends;
        EXPECT_EQ(kx_WFObjectToFlotanWF(wf, f, &ends.a), KX_ERR_OUT_OF_RANGE);
        std::rewind(f);
        char line[512];
        while (std::fgets(line, sizeof line, f))
            EXPECT_LE(std::strlen(line), 128u) << line;
        std::fclose(f);
    }
}

TEST_F(OffsetsTest, PointFilesThatQualifyAsStationWireframes) {
    struct Case {
        const char *text;
        int qualifies;
    } cases[] = {
        {"0 1 0 0\n3 1 1 0\n3 1 1 1\n3 1 0 0\n0 2 0 0\n3 2 1 0\n3 2 0 0\n", 1},
        {"0 1 0 0\n3 1 1 0\n3 1 0 0\n", 1},          // a degenerate loop encloses nothing
        {"0 1 0 0\n3 1 1 0\n3 1 1 1\n", 0},          // not closed
        {"0 1 0 0\n3 1 1 1\n3 1 1 0\n3 1 0 0\n", 0}, // clockwise
        {"0 1 0 0\n3 1 1\n3 1 0 0\n", 0},            // a line of three fields
        {"0 2 0 0\n3 2 0 0\n0 1 0 0\n3 1 0 0\n", 0}, // x decreasing
        {"0 1 0 0\n3 1.5 1 0\n3 1 0 0\n", 0},        // x changes inside a polyline
        {"3 1 0 0\n", 0},                            // no polyline starts
        {"", 0},
    };
    for (const Case &c : cases) {
        const std::string p = scratchPath("q.3da");
        writeText(p, c.text);
        EXPECT_EQ(kx_Qualify3DAforOffsets(p.c_str(), nullptr), c.qualifies) << c.text;
    }
    EXPECT_EQ(kx_Qualify3DAforOffsets(scratchPath("none.3da").c_str(), nullptr), 0);
}

// Under a comma locale the station wireframe, the OFE file and the offsets
// wireframe and table are written with points, and C-locale station and OFE
// files are read as they stand: the same texts as in the C locale.
TEST_F(OffsetsTest, StationAndOffsetsFilesIgnoreTheProcessLocale) {
    struct Texts {
        std::string stations, ofe, wire, table;
        int qualifies = -1, converted = -1, imported = -1, made = -1, saved = -1;
        double x = 0, y = 0, z = 0;
    };
    auto run = [&](const char *tag) {
        Texts t;
        const std::string wfPath = scratchPath((std::string(tag) + ".3da").c_str());
        const std::string ofePath = scratchPath((std::string(tag) + ".ofe").c_str());
        kx_OBJ st = boxBarge(10, 2.25, 1.5);
        FILE *wf = std::fopen(wfPath.c_str(), "w");
        Sdai ends;
        EXPECT_EQ(kx_WFObjectToFlotanWF(st, wf, &ends.a), 0);
        std::fclose(wf);
        t.stations = readText(wfPath);
        t.qualifies = kx_Qualify3DAforOffsets(wfPath.c_str(), nullptr);
        t.converted = kx_FlotanWFtoOFE(wfPath.c_str(), &ends.a, ofePath.c_str());
        t.ofe = readText(ofePath);
        // A C-locale OFE file of one station of one point.
        const std::string one = scratchPath((std::string(tag) + "1.ofe").c_str());
        writeText(one, "2 test\n1 0\n450.5  1\n12.5  25.0\n");
        const int before = kx_NObjects(model);
        t.imported = kx_ImportOFE(model, one.c_str(), nullptr, nullptr, 0);
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == KX_TYPE_FRAMEPOINT && kx_NObjects(model) > before) {
                double p[3];
                if (kx_EvalPoint(o, p)) {
                    t.x = p[0];
                    t.y = p[1];
                    t.z = p[2];
                }
            }
        FILE *w = std::tmpfile();
        Sdai wends, bad, knuckles;
        SDAF badX{0, nullptr};
        int warnings = 0;
        t.made = kx_Make3DAofOffsets(model, 0.01, 1, 0, w, &wends.a, &warnings, &bad.a, &badX, &knuckles.a);
        t.wire = readAll(w);
        FILE *out = std::tmpfile();
        int stations = 0, maxPoints = 0, lines = 0;
        t.saved = kx_SaveOffsets(model, w, &wends.a, &knuckles.a, nullptr, out, 3, "BARGE", 1, &stations,
                                 &maxPoints, &lines, nullptr, nullptr);
        t.table = readAll(out);
        std::fclose(w);
        std::fclose(out);
        kx_RedimSDAF(&badX, 0);
        kx_ObjectDestroy(st);
        return t;
    };
    const Texts c = run("c");
    const std::string was = std::setlocale(LC_ALL, nullptr);
    const char *comma = kxtest::useCommaDecimalLocale();
    if (!comma) GTEST_SKIP() << "no comma-decimal locale installed";
    const Texts de = run("de");
    std::setlocale(LC_ALL, was.c_str());
    EXPECT_NE(c.stations.find("   2.250 "), std::string::npos);
    EXPECT_EQ(de.stations, c.stations);
    EXPECT_EQ(de.qualifies, 1);
    EXPECT_EQ(de.converted, 0);
    EXPECT_EQ(de.ofe, c.ofe);
    EXPECT_NE(c.ofe.find("  225.0\n"), std::string::npos);
    EXPECT_EQ(de.imported, 0);
    EXPECT_DOUBLE_EQ(de.x, 4.505);
    EXPECT_DOUBLE_EQ(de.y, 0.25);
    EXPECT_DOUBLE_EQ(de.z, 0.125);
    EXPECT_EQ(de.made, 0);
    EXPECT_EQ(de.saved, 0);
    EXPECT_EQ(de.wire, c.wire);
    EXPECT_EQ(de.table, c.table);
    EXPECT_EQ(c.wire.find(','), std::string::npos);
}

TEST_F(OffsetsTest, OfeConversionRefusesShortStationFiles) {
    const std::string wf = scratchPath("seven.3da"), ofe = scratchPath("seven.ofe");
    writeText(wf, "0 4 0 0\n3 4 1 0\n3 4 1 1\n3 4 0 1\n3 4 -1 1\n3 4 -1 0\n3 4 0 0");
    Sdai seven{7}, eight{8};
    ASSERT_EQ(kx_FlotanWFtoOFE(wf.c_str(), &seven.a, ofe.c_str()), 0);
    // c = 7 lines give g = 4 points; the last line has no line end.
    EXPECT_EQ(readText(ofe), "5 test\n1 0\n400.0  4\n0.0  0.0\n0.0  100.0\n100.0  100.0\n100.0  0.0\n");
    std::remove(ofe.c_str());
    EXPECT_EQ(kx_FlotanWFtoOFE(wf.c_str(), &eight.a, ofe.c_str()), KX_ERR_SYNTAX);
    EXPECT_EQ(readText(ofe), "<missing>");
    EXPECT_EQ(kx_FlotanWFtoOFE(scratchPath("none.3da").c_str(), &seven.a, ofe.c_str()), 1);
    EXPECT_EQ(kx_FlotanWFtoOFE(wf.c_str(), &seven.a, ""), 2);
    EXPECT_EQ(kx_FlotanWFtoOFE(wf.c_str(), &seven.a, nullptr), 2);
    EXPECT_EQ(kx_ImportOFE(model, scratchPath("none.ofe").c_str(), nullptr, nullptr, 0), 1);
}

// Counts and coordinates that are not finite are refused as a negative
// count is, before anything is made of them.
TEST_F(OffsetsTest, OfeImportRefusesCountsAndValuesThatAreNotFinite) {
    struct Case {
        const char *text;
        bool nothingMade; // refused before the station's first point
    } cases[] = {
        {"t\nnan 0\n100 1\n0 0\n", true}, // station count
        {"t\n-1 0\n", true},              // (a negative one, for comparison)
        {"t\n1 0\n100 nan\n0 0\n", true}, // point count
        {"t\n1 0\n100 inf\n0 0\n", true},
        {"t\n1 0\nnan 2\n0 0\n1 1\n", true},     // station position
        {"t\n1 0\n100 2\n0 0\n-inf 1\n", false}, // a height
    };
    const std::string p = scratchPath("bad.ofe");
    for (const Case &c : cases) {
        writeText(p, c.text);
        const int before = kx_NObjects(model);
        EXPECT_EQ(kx_ImportOFE(model, p.c_str(), nullptr, nullptr, 0), KX_ERR_SYNTAX) << c.text;
        EXPECT_EQ(kx_NObjects(model), before + (c.nothingMade ? 0 : 1)) << c.text;
    }
}

// Names are made in one pass: each import looks up about one name an
// object, however many it makes, and the names are those that
// kx_MakeUniqueName gives (the first free suffix, names in use skipped).
// Each station of an OFE file becomes a visible polyline BCurve through its
// points (x, half-breadth, height in hundredths) that a saved model keeps:
// read back, the curve is there and passes through the same points.
TEST_F(OffsetsTest, OfeImportMakesAVisibleCurveAStationThatTheModelFileKeeps) {
    const std::string p = scratchPath("hull.ofe");
    writeText(p, "x test\n2 0\n150 3\n0 0\n50 80\n120 100\n300 2\n0 0\n100 90\n");
    ASSERT_EQ(kx_ImportOFE(model, p.c_str(), nullptr, nullptr, 4), 0);
    // The points in order; each station's first and last are its ends (3).
    std::vector<int> flags;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) == kx_GetTypeNo("FramePoint")) {
            int32_t v = 0;
            kx_GetObjectInt(o, 0, &v);
            flags.push_back(v);
        }
    EXPECT_EQ(flags, (std::vector<int>{3, 1, 3, 3, 3}));
    const std::string saved = scratchPath("hull.vc2");
    ASSERT_EQ(kx_SaveModelToFile(saved.c_str(), model, 0, 0), 0);
    kx_MODEL back = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(saved.c_str(), nullptr, &back), 0) << readText(saved);
    ASSERT_NE(back, nullptr);
    const double want[2][3][3] = {{{1.5, 0, 0}, {1.5, 0.8, 0.5}, {1.5, 1.0, 1.2}},
                                  {{3.0, 0, 0}, {3.0, 0.9, 1.0}, {0, 0, 0}}};
    const int counts[2] = {3, 2};
    int curves = 0;
    for (kx_MODEL m : {model, back})
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            if (kx_GetObjectType(o) != kx_GetTypeNo("BCurve")) continue;
            SCOPED_TRACE(kx_GetObjectName(o));
            const int k = curves++ % 2;
            EXPECT_GT(kx_GetObjectVis(o), 0);
            EXPECT_EQ(kx_GetObjectLayer(o), 4);
            ASSERT_TRUE(kx_ForceValidTable(o)) << kx_GetObjectError(o);
            const int n = counts[k];
            for (int i = 0; i < n; ++i) {
                double q[3];
                ASSERT_TRUE(kx_CurvePt(o, double(i) / (n - 1), q));
                for (int d = 0; d < 3; ++d)
                    EXPECT_NEAR(q[d], want[k][i][d], 1e-12) << i;
            }
        }
    EXPECT_EQ(curves, 4);
    kx_DestroyModel(back);
}

TEST_F(OffsetsTest, OfeImportMakesNamesInOnePass) {
    kxtest::point(model, "PB", 0, 0, 0);
    kxtest::point(model, "CA", 0, 0, 0);
    auto ofe = [](int stations) {
        std::string t = "x test\n" + std::to_string(stations) + " 0\n";
        for (int s = 0; s < stations; ++s)
            t += std::to_string(100 * s) + " 2\n0 0\n100 50\n";
        return t;
    };
    const std::string p = scratchPath("many.ofe");
    writeText(p, ofe(2));
    ASSERT_EQ(kx_ImportOFE(model, p.c_str(), nullptr, nullptr, 0), 0);
    for (const char *name : {"PA", "PC", "PD", "PE", "CB", "CC"})
        EXPECT_NE(kx_GetObjectFromName(model, name), nullptr) << name;
    EXPECT_EQ(kx_GetObjectFromName(model, "PF"), nullptr);
    // A second import goes on after the names of the first.
    for (int stations : {1000, 4000}) {
        writeText(p, ofe(stations));
        const int before = kx_NObjects(model);
        kxw_ResetWorkCounts();
        ASSERT_EQ(kx_ImportOFE(model, p.c_str(), nullptr, nullptr, 0), 0);
        const int made = kx_NObjects(model) - before;
        EXPECT_EQ(made, 3 * stations);
        // Names in use from the earlier imports are passed once per base.
        EXPECT_LE(kxw_GetWorkCount(KXW_OFE_NAME_LOOKUPS), uint64_t(made) + uint64_t(before) + 2) << stations;
    }
}

// Files that are not regular are refused at once (in a child process, so
// that a call that blocks fails the test).
TEST_F(OffsetsTest, StationAndOffsetsFilesMustBeRegular) {
    const std::string fifo = scratchPath("pipe.ofe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {fifo, std::string("/dev/./zero")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(kxtest::runInChild([&] {
                      Sdai seven{7};
                      return kx_ImportOFE(model, path.c_str(), nullptr, nullptr, 0) == 1 &&
                             kx_Qualify3DAforOffsets(path.c_str(), nullptr) == 0 &&
                             kx_FlotanWFtoOFE(path.c_str(), &seven.a, scratchPath("o.ofe").c_str()) == 1;
                  }),
                  "");
    }
    std::remove(fifo.c_str());
}

} // namespace

namespace {

// The wireframe's stations: per station its outlines, each a list of
// (pen, y, z) lines.
struct WireLine {
    int pen;
    double x, y, z;
};
std::vector<std::vector<WireLine>> stationsOf(FILE *wf, const std::vector<int> &ends) {
    std::rewind(wf);
    std::vector<std::vector<WireLine>> r;
    int prev = 0;
    for (int e : ends) {
        r.emplace_back();
        for (int k = prev; k < e; ++k) {
            WireLine l{};
            if (std::fscanf(wf, "%d %lf %lf %lf", &l.pen, &l.x, &l.y, &l.z) != 4) return r;
            r.back().push_back(l);
        }
        prev = e;
    }
    return r;
}

class OutlinesTest : public OffsetsTest {
protected:
    // A closed rectangular tube along x from x0 to x1 over y0..y1, z0..z1.
    kx_OBJ tube(double y0, double y1, double z0, double z1, double x0 = 0, double x1 = 10) {
        const double c[5][2] = {{y0, z0}, {y1, z0}, {y1, z1}, {y0, z1}, {y0, z0}};
        kxtest::Net pts;
        for (const auto &p : c) {
            pts.push_back({x0, p[0], p[1]});
            pts.push_back({x1, p[0], p[1]});
        }
        return sb->bsurf(pts, 2, 1, 1);
    }
    int make(int deck, std::vector<std::vector<WireLine>> &st, Sdai &bad, int &warnings) {
        FILE *wf = std::tmpfile();
        Sdai ends;
        SDAF badX{0, nullptr};
        const int rc =
            kx_Make3DAofOffsets(model, 0.01, deck, 0, wf, &ends.a, &warnings, &bad.a, &badX, nullptr);
        st = stationsOf(wf, ends.values());
        std::fclose(wf);
        kx_RedimSDAF(&badX, 0);
        return rc;
    }
};

TEST_F(OutlinesTest, TwoHullsGiveTwoOutlinesAndASkegInsideIsDropped) {
    kx_OBJ a = tube(1, 2, 0, 1), b = tube(4, 5, 0, 1), skeg = tube(1.4, 1.6, 0.2, 0.4);
    build(model, "ST", "XContours", {0.0, 1.0, a, b, skeg}, {0, 10}, {3});
    std::vector<std::vector<WireLine>> st;
    Sdai bad;
    int warnings = -1;
    ASSERT_EQ(make(0, st, bad, warnings), 0);
    EXPECT_EQ(warnings, 0);
    EXPECT_TRUE(bad.values().empty());
    ASSERT_EQ(st.size(), 11u);
    for (const auto &lines : st) {
        int outlines = 0;
        for (const WireLine &l : lines) {
            if (l.pen == 0)
                ++outlines;
            else
                EXPECT_EQ(l.pen, 3);
            EXPECT_FALSE(l.y > 1.3 && l.y < 1.7 && l.z > 0.15 && l.z < 0.45) << l.y << " " << l.z;
        }
        EXPECT_EQ(outlines, 2);
    }
}

TEST_F(OutlinesTest, HalfSectionsWithoutMirrorOrDeckAreSuspectAndWarnings) {
    // Stations at x = 4 and 6 of a hull 10 long: fewer than 10, spaced more
    // than a tenth of the length, far from both ends.
    kx_OBJ hull = sb->bsurf({{0, 0, 0}, {10, 0, 0}, {0, 2, 0}, {10, 2, 0}, {0, 2, 1}, {10, 2, 1}}, 2, 1, 1);
    build(model, "ST", "XContours", {0.0, 2.0, hull}, {2, 3}, {1});
    std::vector<std::vector<WireLine>> st;
    Sdai bad;
    int warnings = 0;
    ASSERT_EQ(make(0, st, bad, warnings), 0);
    EXPECT_EQ(warnings, 1 | 2 | 4 | 8 | 16);
    EXPECT_EQ(bad.values(), (std::vector<int>{1, 2}));
    ASSERT_EQ(st.size(), 2u);
    // Walked out along the section and back: a spur without area, pen 12.
    for (const auto &lines : st) {
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0].pen, 0);
        EXPECT_EQ(lines[1].pen, 12);
        EXPECT_NEAR(lines.front().y, lines.back().y, 1e-12);
        EXPECT_NEAR(lines.front().z, lines.back().z, 1e-12);
    }
}

TEST_F(OutlinesTest, MirroredLengthGivesTwinStations) {
    kx_SetModelSymmetry(model, 1, 1, 0, 0, 0, 0);
    kx_OBJ a = tube(0, 1, 0, 1, -10, 10);
    build(model, "ST", "XContours", {0.0, 5.0, a}, {0, 1}, {1});
    std::vector<std::vector<WireLine>> st;
    Sdai bad;
    int warnings = 0;
    ASSERT_EQ(make(0, st, bad, warnings), 0);
    // x = 0 takes both images into one station, whose duplicate outline
    // goes; x = 5 has its twin at -5.
    ASSERT_EQ(st.size(), 3u);
    EXPECT_NEAR(st[0][0].x, -5, 1e-9);
    EXPECT_NEAR(st[1][0].x, 0, 1e-9);
    EXPECT_NEAR(st[2][0].x, 5, 1e-9);
    for (const auto &lines : st) {
        int outlines = 0;
        for (const WireLine &l : lines)
            outlines += l.pen == 0;
        EXPECT_EQ(outlines, 1);
    }
}

// Area and centre of a closed outline in (y, z), by the shoelace sums.
struct Region {
    double area, y, z;
};
std::vector<Region> regionsOf(const std::vector<WireLine> &lines) {
    std::vector<Region> r;
    size_t k = 0;
    while (k < lines.size()) {
        size_t e = k + 1;
        while (e < lines.size() && lines[e].pen != 0)
            ++e;
        double a = 0, cy = 0, cz = 0;
        for (size_t i = k + 1; i < e; ++i) {
            const WireLine &p = lines[i - 1], &q = lines[i];
            const double c = p.y * q.z - q.y * p.z;
            a += c / 2;
            cy += (p.y + q.y) * c / 6;
            cz += (p.z + q.z) * c / 6;
        }
        r.push_back({a, a != 0 ? cy / a : 0, a != 0 ? cz / a : 0});
        k = e;
    }
    return r;
}

// Only visible X contours on a layer that is on take part, in model order;
// two contours objects cutting the same hull at x = 5 give two stations
// there, each of its own outline.
TEST_F(OutlinesTest, QualifyingContoursAndStationsOfEachObject) {
    kx_OBJ a = tube(1, 2, 0, 1);
    kx_OBJ first = build(model, "S1", "XContours", {5.0, 1.0, a}, {0, 0}, {1});
    kx_OBJ hidden = build(model, "S2", "XContours", {2.0, 1.0, a}, {0, 0}, {1});
    kx_OBJ off = build(model, "S3", "XContours", {3.0, 1.0, a}, {0, 0}, {1});
    build(model, "S4", "YContours", {1.5, 1.0, a}, {0, 0}, {1});
    kx_OBJ second = build(model, "S5", "XContours", {5.0, 1.0, a}, {0, 0}, {1});
    kx_SetObjectVis(hidden, 0);
    kx_SetObjectLayer(off, 7);
    kx_SetLayerState(model, 7, 0);
    SDAH q{0, nullptr};
    kx_AppendToSDAH(&q, a);
    ASSERT_EQ(kx_ContoursQualifyingForOffsets(model, &q), 2);
    ASSERT_EQ(kx_GetSizeSDAH(&q), 2);
    EXPECT_EQ(kx_GetAtSDAH(&q, 0), first);
    EXPECT_EQ(kx_GetAtSDAH(&q, 1), second);
    kx_RedimSDAH(&q, 0);
    EXPECT_EQ(kx_ContoursQualifyingForOffsets(model, nullptr), 2);
    std::vector<std::vector<WireLine>> st;
    Sdai bad;
    int warnings = 0;
    ASSERT_EQ(make(0, st, bad, warnings), 0);
    EXPECT_EQ(warnings & 1, 1);
    ASSERT_EQ(st.size(), 2u);
    for (const auto &lines : st) {
        EXPECT_NEAR(lines[0].x, 5, 1e-4);
        const std::vector<Region> r = regionsOf(lines);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NEAR(r[0].area, 1.0, 1e-6);
    }
    kx_SetLayerState(model, 7, 1);
    kx_SetObjectVis(hidden, 1);
    EXPECT_EQ(kx_ContoursQualifyingForOffsets(model, nullptr), 4);
}

// A square tube off the centre plane in each of the model's images: the Y
// and Z mirrors and the rotational copies about X (turned by 2 pi k /
// (copies + 1), y'' = y cos a + z sin a, z'' = z cos a - y sin a), each
// image its own outline of the tube's area.
TEST_F(OutlinesTest, EveryImageOfTheModelIsItsOwnOutline) {
    const double pi = 3.14159265358979323846;
    auto turned = [&](int k, int copies) {
        const double a = 2 * pi * k / (copies + 1);
        return std::array<double, 2>{1.5 * std::cos(a) + 1.25 * std::sin(a),
                                     1.25 * std::cos(a) - 1.5 * std::sin(a)};
    };
    struct Case {
        int my, mz, axis, copies;
        std::vector<std::array<double, 2>> centres;
    } cases[] = {
        {0, 0, 0, 0, {{1.5, 1.25}}},
        {1, 0, 0, 0, {{1.5, 1.25}, {-1.5, 1.25}}},
        {0, 1, 0, 0, {{1.5, 1.25}, {1.5, -1.25}}},
        {1, 1, 0, 0, {{1.5, 1.25}, {1.5, -1.25}, {-1.5, 1.25}, {-1.5, -1.25}}},
        {0, 0, 1, 3, {{1.5, 1.25}, {1.25, -1.5}, {-1.5, -1.25}, {-1.25, 1.5}}},
        {0, 0, 1, 2, {turned(0, 2), turned(1, 2), turned(2, 2)}},
        // Copies about another axis are no images of a station.
        {0, 0, 2, 3, {{1.5, 1.25}}},
    };
    kx_SetModelPlaces(model, 9);
    kx_OBJ a = tube(1, 2, 0.75, 1.75);
    build(model, "ST", "XContours", {0.0, 5.0, a}, {0, 1}, {1});
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.my) + std::to_string(c.mz) + std::to_string(c.axis) +
                     std::to_string(c.copies));
        kx_SetModelSymmetry(model, 1, 0, c.my, c.mz, c.axis, c.copies);
        std::vector<std::vector<WireLine>> st;
        Sdai bad;
        int warnings = 0;
        ASSERT_EQ(make(0, st, bad, warnings), 0);
        EXPECT_TRUE(bad.values().empty());
        ASSERT_EQ(st.size(), 2u);
        for (const auto &lines : st) {
            std::vector<Region> r = regionsOf(lines);
            ASSERT_EQ(r.size(), c.centres.size());
            for (const auto &centre : c.centres) {
                int found = 0;
                for (const Region &g : r)
                    if (std::fabs(g.y - centre[0]) < 1e-6 && std::fabs(g.z - centre[1]) < 1e-6) {
                        ++found;
                        EXPECT_NEAR(g.area, 1.0, 1e-6);
                    }
                EXPECT_EQ(found, 1) << centre[0] << " " << centre[1];
            }
            for (const WireLine &l : lines)
                EXPECT_TRUE(l.pen == 0 || l.pen == 3);
        }
    }
}

// Two upright sides at y = +-2 (the Y mirror) close into one rectangle
// only with both the deck line (their highest points) and the bottom
// line (their lowest); with one of them the outlines are walked-back
// spurs without area, listed as bad. With the bottom line alone the trace
// starts at the starboard chine (nearest below), walks up that side and
// back, and ends there: the bottom line and the port side follow as
// outlines of their own.
TEST_F(OutlinesTest, DeckAndBottomLinesCloseTheSides) {
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    kx_OBJ side = sb->bsurf({{0, 2, 0}, {10, 2, 0}, {0, 2, 1.5}, {10, 2, 1.5}}, 2, 1, 1);
    build(model, "ST", "XContours", {0.0, 5.0, side}, {0, 2}, {1});
    struct Case {
        int deck, bottom;
        size_t outlines;
        double area;
    } cases[] = {{1, 1, 1, 6.0}, {1, 0, 1, 0.0}, {0, 1, 3, 0.0}, {0, 0, 2, 0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.deck) + std::to_string(c.bottom));
        FILE *wf = std::tmpfile();
        Sdai ends, bad;
        SDAF badX{0, nullptr};
        int warnings = 0;
        ASSERT_EQ(kx_Make3DAofOffsets(model, 0.01, c.deck, c.bottom, wf, &ends.a, &warnings, &bad.a, &badX,
                                      nullptr),
                  0);
        const auto st = stationsOf(wf, ends.values());
        std::fclose(wf);
        ASSERT_EQ(st.size(), 3u);
        for (const auto &lines : st) {
            const std::vector<Region> r = regionsOf(lines);
            ASSERT_EQ(r.size(), c.outlines);
            for (const Region &g : r)
                EXPECT_NEAR(std::fabs(g.area), c.area, 1e-6);
            for (size_t k = 1; k < lines.size(); ++k)
                if (lines[k].pen != 0) EXPECT_EQ(lines[k].pen, c.area > 0 ? 3 : 12);
        }
        EXPECT_EQ(bad.values(), c.area > 0 ? std::vector<int>{} : std::vector<int>({1, 2, 3}));
        EXPECT_EQ((warnings & 16) != 0, c.area == 0);
        ASSERT_EQ(kx_GetSizeSDAF(&badX), c.area > 0 ? 0 : 3);
        for (int k = 0; k < kx_GetSizeSDAF(&badX); ++k) {
            double x = -1;
            kx_GetAtSDAF(&badX, k, &x);
            EXPECT_NEAR(x, 5.0 * k, 1e-5);
        }
        kx_RedimSDAF(&badX, 0);
    }
}

// A box barge of half-breadth 1 and depth 1 (Y mirror) with a longitudinal
// plate at y = 0.5 up to the deck: the deck line runs between the tops of
// the sides, so the station's outline is the whole 2 x 1 section; joined
// to the plate's tops it would enclose only the middle.
TEST_F(OutlinesTest, DeckLineJoinsTheSidesNotAnInnerPlateAtDeckHeight) {
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    kx_OBJ hull = sb->bsurf({{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, {0, 1, 1}, {10, 1, 1}}, 2, 1, 1);
    kx_OBJ plate = sb->bsurf({{0, 0.5, 0}, {10, 0.5, 0}, {0, 0.5, 1}, {10, 0.5, 1}}, 2, 1, 1);
    build(model, "ST", "XContours", {0.0, 5.0, hull, plate}, {0, 2}, {2});
    std::vector<std::vector<WireLine>> st;
    Sdai bad;
    int warnings = 0;
    ASSERT_EQ(make(1, st, bad, warnings), 0);
    ASSERT_EQ(st.size(), 3u);
    for (const auto &lines : st) {
        double largest = 0, lowY = 0, highY = 0;
        for (const Region &g : regionsOf(lines))
            largest = std::max(largest, std::fabs(g.area));
        for (const WireLine &l : lines)
            if (l.z == 1.0) {
                lowY = std::min(lowY, l.y);
                highY = std::max(highY, l.y);
            }
        EXPECT_NEAR(largest, 2.0, 1e-9);
        EXPECT_EQ(lowY, -1.0);
        EXPECT_EQ(highY, 1.0);
    }
}

// A thin tube w x 1 beside a square one: an outline is suspect when 0.001 P^2
// exceeds its area, P = 2 (1 + w), so w = 0.003 is (0.00402 > 0.003) and
// w = 0.005 is not. The thin outline comes first, and once it is suspect the
// square outline after it takes pen 12 as well.
TEST_F(OutlinesTest, ThinOutlinesAreSuspectBelowAThousandthOfTheirPerimeterSquared) {
    for (double w : {0.003, 0.005}) {
        SCOPED_TRACE(w);
        kx_MODEL m = kx_CreateModel("Thin", nullptr);
        kx_SetLayerState(m, 0, 1);
        kx_SetModelPlaces(m, 8);
        kxtest::SurfaceBuilder b(m);
        // The closed tube round y0..y1 x 0..1 along x from 0 to 10.
        auto tubeOf = [&](double y0, double y1) {
            const double c[5][2] = {{y0, 0}, {y1, 0}, {y1, 1}, {y0, 1}, {y0, 0}};
            kxtest::Net pts;
            for (const auto &p : c) {
                pts.push_back({0, p[0], p[1]});
                pts.push_back({10, p[0], p[1]});
            }
            return b.bsurf(pts, 2, 1, 1);
        };
        build(m, "ST", "XContours", {0.0, 1.0, tubeOf(1, 1 + w), tubeOf(3, 4)}, {0, 10}, {2});
        FILE *wf = std::tmpfile();
        Sdai ends, bad;
        SDAF badX{0, nullptr};
        int warnings = 0;
        ASSERT_EQ(kx_Make3DAofOffsets(m, 0.0001, 0, 0, wf, &ends.a, &warnings, &bad.a, &badX, nullptr), 0);
        const auto st = stationsOf(wf, ends.values());
        std::fclose(wf);
        kx_RedimSDAF(&badX, 0);
        const bool suspect = w < 0.004;
        ASSERT_EQ(st.size(), 11u);
        for (const auto &lines : st) {
            const std::vector<Region> r = regionsOf(lines);
            ASSERT_EQ(r.size(), 2u);
            EXPECT_NEAR(r[0].area, w, 1e-9);
            EXPECT_NEAR(r[1].area, 1.0, 1e-9);
            for (size_t k = 1; k < lines.size(); ++k)
                if (lines[k].pen != 0) EXPECT_EQ(lines[k].pen, suspect ? 12 : 3);
        }
        EXPECT_EQ((warnings & 16) != 0, suspect);
        EXPECT_EQ(bad.values().size(), suspect ? 11u : 0u);
        kx_DestroyModel(m);
    }
}

// A section that falls to a valley 0.005 off the centre plane and rises
// again is cut at the valley: the valley becomes a piece end and snaps
// onto the centre plane (gap 0.01); left whole, it would keep its y.
TEST_F(OutlinesTest, SectionsAreCutAtTheirValleys) {
    kx_SetModelPlaces(model, 4);
    kx_OBJ s = sb->bsurf(
        {{0, 1, 1}, {10, 1, 1}, {0, 0.005, 0}, {10, 0.005, 0}, {0, 0.5, 0.3}, {10, 0.5, 0.3}}, 2, 1, 1);
    build(model, "ST", "XContours", {0.0, 5.0, s}, {1, 1}, {1});
    std::vector<std::vector<WireLine>> st;
    Sdai bad;
    int warnings = 0;
    ASSERT_EQ(make(0, st, bad, warnings), 0);
    ASSERT_EQ(st.size(), 1u);
    int atKeel = 0;
    for (const WireLine &l : st[0]) {
        EXPECT_FALSE(std::fabs(l.y - 0.005) < 1e-9) << l.z;
        if (l.y == 0 && l.z == 0) ++atKeel;
    }
    EXPECT_GE(atKeel, 1);
}

// The knuckle lines of a barge's wireframe: the ends of each section and
// its chine, where a doubled control point gives the contour coincident
// points whose directions differ; never a point along a side or the
// bottom.
TEST_F(OutlinesTest, KnuckleLinesAreTheSectionEndsAndChines) {
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    kx_OBJ hull = sb->bsurf(
        {{0, 0, 0}, {10, 0, 0}, {0, 2, 0}, {10, 2, 0}, {0, 2, 0}, {10, 2, 0}, {0, 2, 1.5}, {10, 2, 1.5}}, 2,
        1, 1);
    build(model, "ST", "XContours", {0.0, 1.0, hull}, {0, 10}, {1});
    FILE *wf = std::tmpfile();
    Sdai ends, bad, knuckles;
    SDAF badX{0, nullptr};
    int warnings = 0;
    ASSERT_EQ(kx_Make3DAofOffsets(model, 0.01, 1, 0, wf, &ends.a, &warnings, &bad.a, &badX, &knuckles.a), 0);
    const auto st = stationsOf(wf, ends.values());
    std::fclose(wf);
    kx_RedimSDAF(&badX, 0);
    std::vector<int> expected;
    int line = 0;
    for (const auto &lines : st)
        for (const WireLine &l : lines) {
            ++line;
            const bool corner = (std::fabs(l.y) < 1e-9 && std::fabs(l.z) < 1e-9) ||
                                (std::fabs(std::fabs(l.y) - 2) < 1e-9 &&
                                 (std::fabs(l.z) < 1e-9 || std::fabs(l.z - 1.5) < 1e-9));
            if (corner) expected.push_back(line);
        }
    EXPECT_EQ(knuckles.values(), expected);
    EXPECT_GT(line, int(expected.size()));
}
} // namespace

namespace {

// The joining of one station's pieces, driven directly: ends near each
// other or near the centre plane, an end stopping short of a piece, a
// point and its mirror image closer than the gap, and a lone point.
TEST(StationOutlines, PiecesJoinIntoTheirOutlines) {
    using kxi::offsets::Node;
    using kxi::offsets::Piece;
    auto has = [](const std::vector<Node> &nodes, const Piece &o, double y, double z, double tol) {
        int n = 0;
        for (int i : o)
            if (std::fabs(nodes[size_t(i)].y - y) <= tol && std::fabs(nodes[size_t(i)].z - z) <= tol) ++n;
        return n;
    };
    const double g = 0.1;
    {
        // Ends 0.05 from the centre plane snap onto it; the ends at (1, 1)
        // and (1.03, 1.04) join: one square of four corners.
        std::vector<Node> nodes = {{1, 0.05, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1.03, 1.04, 0},
                                   {1, 0.04, 1, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}};
        std::vector<Piece> pieces = {{0, 1, 2}, {3, 4}, {5, 6}};
        ASSERT_EQ(kxi::offsets::traceStationOutlines(g, nodes, pieces), 1);
        EXPECT_EQ(pieces[0].size(), 4u);
        EXPECT_EQ(has(nodes, pieces[0], 0, 0, 0), 1);
        EXPECT_EQ(has(nodes, pieces[0], 0, 1, 0), 1);
        EXPECT_EQ(has(nodes, pieces[0], 1, 1, 0.05), 1);
    }
    {
        // A stub ending 0.05 short of the square's side gains a junction
        // there (merged into the stub's end, the earlier node) and is
        // walked out and back.
        std::vector<Node> nodes = {{1, 0, 0, 0}, {1, 2, 0, 0}, {1, 2, 2, 0},
                                   {1, 0, 2, 0}, {1, 3, 1, 0}, {1, 2.05, 1, 0}};
        // The stub is listed after the square, before it, or before it and
        // turned round: its end reaches the side either way.
        for (const std::vector<Piece> &pieces0 :
             {std::vector<Piece>{{0, 1, 2, 3, 0}, {4, 5}}, std::vector<Piece>{{4, 5}, {0, 1, 2, 3, 0}},
              std::vector<Piece>{{5, 4}, {0, 1, 2, 3, 0}}}) {
            std::vector<Node> ns = nodes;
            std::vector<Piece> pieces = pieces0;
            ASSERT_EQ(kxi::offsets::traceStationOutlines(g, ns, pieces), 1);
            EXPECT_EQ(has(ns, pieces[0], 3, 1, 0), 1);
            EXPECT_EQ(has(ns, pieces[0], 2.05, 1, 0), 2);
        }
        // Ending 0.15 short (beyond 1.2 g), it gains no junction: the
        // square and the stub are two outlines.
        nodes[5].y = 2.15;
        std::vector<Piece> pieces = {{4, 5}, {0, 1, 2, 3, 0}};
        ASSERT_EQ(kxi::offsets::traceStationOutlines(g, nodes, pieces), 2);
        EXPECT_EQ(pieces[0].size(), 4u);
        EXPECT_EQ(has(nodes, pieces[0], 2, 1, 0.2), 0);
        EXPECT_EQ(pieces[1].size(), 2u);
        EXPECT_EQ(has(nodes, pieces[1], 2.15, 1, 0), 1);
    }
    {
        // A lone half section: both its ends snap onto the centre plane.
        std::vector<Node> nodes = {{1, 0.05, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 0.04, 1, 0}};
        std::vector<Piece> pieces = {{0, 1, 2, 3}};
        ASSERT_EQ(kxi::offsets::traceStationOutlines(g, nodes, pieces), 1);
        EXPECT_GE(has(nodes, pieces[0], 0, 0, 0), 1);
        EXPECT_GE(has(nodes, pieces[0], 0, 1, 0), 1);
    }
    {
        // A point and its mirror image 0.06 apart stay two points.
        std::vector<Node> nodes = {{1, 0, 0, 0}, {1, 0.03, 1, 0}, {1, 0, 2, 0}, {1, -0.03, 1, 0}};
        std::vector<Piece> pieces = {{0, 1, 2}, {0, 3, 2}};
        ASSERT_EQ(kxi::offsets::traceStationOutlines(g, nodes, pieces), 1);
        EXPECT_EQ(pieces[0].size(), 4u);
        EXPECT_EQ(has(nodes, pieces[0], 0.03, 1, 0), 1);
        EXPECT_EQ(has(nodes, pieces[0], -0.03, 1, 0), 1);
    }
    {
        // A point and its mirror image 0.0008 apart (below 0.01 g) merge:
        // the two halves become one piece, walked out and back.
        std::vector<Node> nodes = {{1, 0, 0, 0}, {1, 0.0004, 1, 0}, {1, 0, 2, 0}, {1, -0.0004, 1, 0}};
        std::vector<Piece> pieces = {{0, 1, 2}, {0, 3, 2}};
        ASSERT_EQ(kxi::offsets::traceStationOutlines(g, nodes, pieces), 1);
        EXPECT_EQ(has(nodes, pieces[0], -0.0004, 1, 0), 0);
        EXPECT_EQ(has(nodes, pieces[0], 0.0004, 1, 0), 2);
    }
    for (const std::vector<Piece> &pieces0 : {std::vector<Piece>{{0, 1, 2}, {2, 3, 0}, {2, 1, 0}},
                                              std::vector<Piece>{{0, 1, 2}, {0, 1, 2}, {2, 3, 0}}}) {
        // A piece given again, in reverse or in the same order, goes: the
        // square is traced once round, without a loop along the doubled
        // sides.
        std::vector<Node> nodes = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 0, 1, 0}};
        std::vector<Piece> pieces = pieces0;
        ASSERT_EQ(kxi::offsets::traceStationOutlines(g, nodes, pieces), 1);
        EXPECT_EQ(pieces[0].size(), 4u);
        for (const auto &c : {std::array<double, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
            EXPECT_EQ(has(nodes, pieces[0], c[0], c[1], 0), 1);
    }
    {
        // A piece crossing the square's bottom and top gains junctions
        // there (knuckles, made where the segments cross). The trace starts
        // at its lower end, the nearest below, goes round by the largest
        // turns with the upper end a spur walked out and back, and ends on
        // coming back to its start; the stretch inside the square, both of
        // whose nodes lie on that outline, is traced after it.
        std::vector<Node> nodes = {{1, 0, 0, 0}, {1, 2, 0, 0},  {1, 2, 2, 0},
                                   {1, 0, 2, 0}, {1, 1, -1, 0}, {1, 1, 3, 0}};
        std::vector<Piece> pieces = {{0, 1, 2, 3, 0}, {4, 5}};
        ASSERT_EQ(kxi::offsets::traceStationOutlines(g, nodes, pieces), 2);
        EXPECT_EQ(pieces[0].size(), 10u);
        EXPECT_EQ(nodes[size_t(pieces[0][0])].z, -1);
        EXPECT_EQ(has(nodes, pieces[0], 1, 0, 1e-12), 2);
        EXPECT_EQ(has(nodes, pieces[0], 1, 2, 1e-12), 2);
        EXPECT_EQ(has(nodes, pieces[0], 1, 3, 0), 1);
        EXPECT_EQ(has(nodes, pieces[1], 1, 0, 1e-12) + has(nodes, pieces[1], 1, 2, 1e-12), 2);
        for (int i : pieces[0])
            if (std::fabs(nodes[size_t(i)].y - 1) < 1e-12 && std::fabs(nodes[size_t(i)].z) < 1e-12)
                EXPECT_EQ(nodes[size_t(i)].knuckle, 1);
    }
    {
        std::vector<Node> nodes = {{1, 5, 5, 0}};
        std::vector<Piece> pieces = {{0}};
        ASSERT_EQ(kxi::offsets::traceStationOutlines(g, nodes, pieces), 1);
        ASSERT_EQ(pieces[0].size(), 1u);
        EXPECT_EQ(nodes[size_t(pieces[0][0])].y, 5);
    }
}

} // namespace

namespace {

// A section drawn downward (keel last) is written upward: its station is
// line for line the one drawn upward, the 2n + 1 lines of a section with
// one end off the centre plane, closed on the centre plane, and the mirror
// side running back down.
TEST_F(OffsetsTest, SectionDrawnDownwardIsWrittenUpward) {
    auto station = [&](const char *name, const char *text) {
        const std::string points = scratchPath((std::string(name) + ".3da").c_str());
        writeText(points, text);
        kx_OBJ wf = build(model, name, "WireFrame", {kx_DEFAULTOBJECT});
        kx_SetObjectColor(wf, 0);
        EXPECT_EQ(kx_SetObjectStr(wf, 0, points.c_str()), 0);
        kx_InvalidateObjectAndDependencies(wf);
        EXPECT_EQ(dtest::tableError(wf), 0);
        const std::string out = scratchPath((std::string(name) + "_st.3da").c_str());
        FILE *f = std::fopen(out.c_str(), "w");
        EXPECT_NE(f, nullptr);
        Sdai ends;
        EXPECT_EQ(kx_WFObjectToFlotanWF(wf, f, &ends.a), 0);
        std::fclose(f);
        EXPECT_EQ(ends.values(), std::vector<int>{7});
        return readText(out);
    };
    const std::string up = station("UP", "0 1.5 0 0\n2 1.5 1 0.5\n2 1.5 1.2 1\n");
    const std::string down = station("DN", "0 1.5 1.2 1\n2 1.5 1 0.5\n2 1.5 0 0\n");
    EXPECT_EQ(down, up);
    // (pen, x, y, z): up the side from the keel, across the top, and back
    // down the mirror side to the keel.
    const double want[7][4] = {{0, 1.5, 0, 0},    {2, 1.5, 1, 0.5},  {2, 1.5, 1.2, 1}, {2, 1.5, 0, 1},
                               {2, 1.5, -1.2, 1}, {2, 1.5, -1, 0.5}, {2, 1.5, 0, 0}};
    std::istringstream in(up);
    for (const auto &w : want) {
        double v[4] = {-9, -9, -9, -9};
        in >> v[0] >> v[1] >> v[2] >> v[3];
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(v[k], w[k], 1e-9) << up;
    }
}

} // namespace

// The deck line of a station meets the deck's own points as well in a
// model of millimetres as in one of metres: every station of the work
// boat, written with a deck line, begins and ends on the centre plane in
// both units (a tolerance fixed in model units left the deck line a piece
// of its own in millimetres, and five stations ended at the sheer).
TEST_F(OffsetsTest, DeckLineClosesEveryStationInMetresAndMillimetres) {
    kxtest::TempFolder dir;
    for (int units : {int(KXU_M_KG), int(KXU_MM_G)}) {
        SCOPED_TRACE(units == KXU_M_KG ? "metres" : "millimetres");
        kx_MODEL boat = nullptr;
        const std::string sample = std::string(KX_SOURCE_DIR) + "/examples/workboat.vz2";
        ASSERT_EQ(kx_LoadModelFromFile(sample.c_str(), nullptr, &boat), 0);
        if (units != kx_GetModelUnits(boat)) ASSERT_EQ(kx_ConvertModelUnits(boat, units), 0);
        const std::string path = dir.path(units == KXU_M_KG ? "m.ofe" : "mm.ofe");
        ASSERT_EQ(kx_ExportOffsetFile(boat, 0, 1, 0, path.c_str()), 0);
        std::ifstream in(path);
        std::string title;
        std::getline(in, title);
        int stations = 0, zero = 0;
        in >> stations >> zero;
        ASSERT_GT(stations, 5);
        // Half-breadths are written in hundredths of the model's unit.
        const double onPlane = (units == KXU_M_KG ? 0.001 : 1.0) * 100;
        for (int s = 0; s < stations; ++s) {
            double x = 0;
            int n = 0;
            ASSERT_TRUE(in >> x >> n);
            ASSERT_GT(n, 1);
            double z = 0, y = 0, firstY = 0;
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(in >> z >> y);
                if (i == 0) firstY = y;
            }
            EXPECT_LT(std::fabs(firstY), onPlane) << "station " << s + 1 << " at " << x / 100;
            EXPECT_LT(std::fabs(y), onPlane)
                << "station " << s + 1 << " at " << x / 100 << " ends off the centre plane";
        }
        kx_DestroyModel(boat);
    }
}
