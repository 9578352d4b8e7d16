// The hydrostatics report: its text for a box barge against a golden file
// (numbers checked by the closed forms of the station tests), the decimals
// by unit system, and the stability section left out for a heeled or
// unsymmetric hull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/station_fixture.h"
#include "kxkernel/hydrostatics.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace {

using stest::StationFile;

class HydrostaticsReport : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kx_SetDateTimeStamp("13-Dec-2026  09:30:00");
    }
    void TearDown() override {
        kx_SetDateTimeStamp(nullptr);
        KernelTest::TearDown();
    }
    std::string report(StationFile &f, const s_HydrostaticsInput &in, int *rc = nullptr) {
        FILE *out = std::tmpfile();
        const int r = kx_Hydrostatics("barge.vz2", out, f.file(), f.ends(), &in, model);
        if (rc) *rc = r;
        std::rewind(out);
        std::string s;
        int c;
        while ((c = std::getc(out)) != EOF)
            s.push_back(char(c));
        std::fclose(out);
        return s;
    }
};

std::string golden(const char *name) {
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/tests/KXKernel/analysis/golden/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(HydrostaticsReport, BoxBargeReportMatchesItsGoldenText) {
    kx_SetModelUnits(model, 2);
    StationFile f;
    for (double x : {0.0, 5.0, 10.0})
        f.polyline(x, stest::box(4, 3));
    int rc = -1;
    const std::string text = report(f, stest::input(1.5, 0, 0, 2.0, kx_SpecificWeight(2, 1.025)), &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text, golden("box_barge_hydrostatics.txt"));
}

// The example hull: its half hull cut at 21 stations, each cut closed into
// a station loop over the centre plane, floating at 1 m in sea water.
TEST_F(HydrostaticsReport, ExampleHullReportMatchesItsGoldenText) {
    kx_MODEL hull = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(KX_SOURCE_DIR "/examples/workboat.vz2", nullptr, &hull), 0);
    kx_OBJ cuts = kx_CreateObjectFromSyntax(
        hull, "XContours hs 2 1 A:KXKListCount(1) A:KXKListSize0(1) / 0 20 0.000 1.000 { hull } ;", nullptr);
    ASSERT_NE(cuts, nullptr);
    ASSERT_EQ(kx_GetTableChainNumNodes(cuts), 21);
    StationFile f;
    for (int c = 0; c < 21; ++c) {
        int count = 0, stride = 0;
        const double *r = kx_GetTableChainNodeLine(cuts, c, 0, &count, &stride);
        ASSERT_NE(r, nullptr);
        std::vector<stest::YZ> half;
        for (int i = 0; i < count; ++i)
            half.push_back({r[stride * i + 1], r[stride * i + 2]});
        if (half.back().z < half.front().z) std::reverse(half.begin(), half.end());
        half.insert(half.begin(), {0, half.front().z});
        half.push_back({0, half.back().z});
        f.polyline(std::round(r[0] * 1000) / 1000, stest::mirrored(half));
    }
    const s_HydrostaticsInput in = stest::input(1.0, 0, 0, 1.5, kx_SpecificWeight(2, 1.025));
    FILE *out = std::tmpfile();
    EXPECT_EQ(kx_Hydrostatics("workboat.vz2", out, f.file(), f.ends(), &in, hull), 0);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::getc(out)) != EOF;)
        text.push_back(char(c));
    std::fclose(out);
    EXPECT_EQ(text, golden("workboat_hydrostatics.txt"));
}

TEST_F(HydrostaticsReport, DecimalsFollowTheUnitsAndStabilityNeedsAnUprightSymmetricHull) {
    StationFile f;
    for (double x : {0.0, 5.0, 10.0})
        f.polyline(x, stest::box(4, 3));
    kx_SetModelUnits(model, 1);
    std::string t = report(f, stest::input(1.5));
    EXPECT_NE(t.find("W.L. Length     10.00 ft"), std::string::npos) << t;
    EXPECT_NE(t.find("      Initial Stability\n"), std::string::npos);
    EXPECT_NE(t.find("LCB (% w.l.)     50.0"), std::string::npos);
    // A negative heel whose sine is tiny keeps the section; a real heel drops it.
    EXPECT_NE(report(f, stest::input(1.5, 0, -0.0001)).find("Initial Stability"), std::string::npos);
    EXPECT_EQ(report(f, stest::input(1.5, 0, 3)).find("Initial Stability"), std::string::npos);
    // Stations whose area centre lies off the centre plane.
    StationFile off;
    for (double x : {0.0, 5.0, 10.0})
        off.polyline(x, {{0, 0}, {2, 0}, {2, 3}, {0, 3}, {0, 0}});
    EXPECT_EQ(report(off, stest::input(1.5)).find("Initial Stability"), std::string::npos);
    // About four significant digits: a volume of 10 x 0.4 x 0.5 = 2 shows
    // four decimals (log10 2 = 0.30 rounds to 0).
    StationFile slim;
    for (double x : {0.0, 5.0, 10.0})
        slim.polyline(x, stest::box(0.4, 1));
    t = report(slim, stest::input(0.5));
    EXPECT_NE(t.find("Volume         2.0000 "), std::string::npos) << t;
    // No report without somewhere to write it.
    s_HydrostaticsInput in = stest::input(1.5);
    EXPECT_EQ(kx_Hydrostatics("barge.vz2", nullptr, f.file(), f.ends(), &in, model), KX_ERR_OUT_OF_RANGE);
}

TEST_F(HydrostaticsReport, UnreadableStationsWriteNoReport) {
    StationFile f;
    f.raw("0 0 0 0\n", 1);
    f.end(4);
    int rc = 0;
    EXPECT_EQ(report(f, stest::input(1), &rc), "");
    EXPECT_EQ(rc, KX_ERR_SYNTAX);
}

// Both righting moments print with the decimals of the larger one; the
// symmetry test measures station centres against 0.001 of the box size
// (here 17/3 m: a shift of 0.003 still counts as centred, 0.008 does not);
// every unit code but 2 prints lengths with two decimals; a volume of 0
// prints with four.
TEST_F(HydrostaticsReport, SharedMomentDecimalsSizeRelativeSymmetryAndZeroVolume) {
    StationFile f;
    for (double x : {0.0, 5.0, 10.0})
        f.polyline(x, stest::box(4, 3));
    kx_SetModelUnits(model, 1);
    // Box 10 x 4 floating 1.5 deep, G at the keel: GM = B^2/(12T) - T/2 + T
    // across and L^2/(12T) - T/2 + T along; moment per degree = V GM / 57.3.
    const double V = 60, across = V * (16.0 / 18 + 0.75) / 57.3, along = V * (100.0 / 18 + 0.75) / 57.3;
    ASSERT_LT(std::floor(std::log10(across) + 0.5), std::floor(std::log10(along) + 0.5));
    char want[2][80];
    std::snprintf(want[0], sizeof want[0], "      Trans.RMPD     %8.3f ft-lb   \n", across);
    std::snprintf(want[1], sizeof want[1], "      Longl.RMPD     %8.3f ft-lb   \n", along);
    const std::string t = report(f, stest::input(1.5));
    EXPECT_NE(t.find(want[0]), std::string::npos) << want[0] << t;
    EXPECT_NE(t.find(want[1]), std::string::npos) << want[1] << t;

    for (const auto &[shift, centred] : {std::pair{0.003, true}, std::pair{0.008, false}}) {
        StationFile g;
        for (double x : {0.0, 5.0, 10.0}) {
            std::vector<stest::YZ> s = stest::box(4, 3);
            for (stest::YZ &p : s) p.y += shift;
            g.polyline(x, s);
        }
        EXPECT_EQ(report(g, stest::input(1.5)).find("Initial Stability") != std::string::npos, centred) << shift;
    }

    kx_SetModelUnits(model, 5);
    EXPECT_NE(report(f, stest::input(1.5)).find("W.L. Length     10.00 m "), std::string::npos);
    const std::string dry = report(f, stest::input(-1.0));
    EXPECT_NE(dry.find("Volume         0.0000 m^3"), std::string::npos) << dry;
}

} // namespace

namespace {

// The box barge of the golden report in millimetres (unit code 7): every
// length, area and volume carries the factor of its dimension, lengths print
// with two decimals, and the stability section stays (the station centres
// are measured against a tolerance of the hull's size, not a fixed length).
TEST_F(HydrostaticsReport, MillimetreBargeCarriesTheFactorOfEachDimension) {
    kx_SetModelUnits(model, 7);
    StationFile f;
    for (double x : {0.0, 5000.0, 10000.0}) {
        std::vector<stest::YZ> s = stest::box(4000, 3000);
        for (stest::YZ &p : s) p.y += 3; // 3 mm off the centre plane
        f.polyline(x, s);
    }
    const std::string t = report(f, stest::input(1500, 0, 0, 2000, kx_SpecificWeight(7, 1.025)));
    for (const char *line : {"    2  5000.00 6000000.00      3.00   -750.00  7000.00  4000.00\n",
                             "Sink          1500.00 mm ", "W.L. Length  10000.00 mm ",
                             "Draft           1500.00 mm", "Volume       60000000000.0 mm^3",
                             "W.P. Area    40000000.00 mm^2", "Ctr. W.S. Z  -1178.57 mm",
                             "Trans. GM     -361.11 mm", "Longl. GM     4305.56 mm", "Disp/length    1714.3\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
}

} // namespace
