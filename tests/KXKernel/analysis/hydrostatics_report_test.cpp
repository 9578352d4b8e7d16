// The hydrostatics report: its text for a box barge against a golden file
// (numbers checked by the closed forms of the station tests), the decimals
// by unit system, and the stability section left out for a heeled or
// unsymmetric hull.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "analysis/station_fixture.h"
#include "support/kernel_fixture.h"
#include "kxkernel/hydrostatics.h"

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
        while ((c = std::getc(out)) != EOF) s.push_back(char(c));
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
    for (double x : {0.0, 5.0, 10.0}) f.polyline(x, stest::box(4, 3));
    int rc = -1;
    const std::string text = report(f, stest::input(1.5, 0, 0, 2.0, kx_SpecificWeight(2, 1.025)), &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text, golden("box_barge_hydrostatics.txt"));
}

TEST_F(HydrostaticsReport, DecimalsFollowTheUnitsAndStabilityNeedsAnUprightSymmetricHull) {
    StationFile f;
    for (double x : {0.0, 5.0, 10.0}) f.polyline(x, stest::box(4, 3));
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
    for (double x : {0.0, 5.0, 10.0}) off.polyline(x, {{0, 0}, {2, 0}, {2, 3}, {0, 3}, {0, 0}});
    EXPECT_EQ(report(off, stest::input(1.5)).find("Initial Stability"), std::string::npos);
}

TEST_F(HydrostaticsReport, UnreadableStationsWriteNoReport) {
    StationFile f;
    f.raw("0 0 0 0\n", 1);
    f.end(4);
    int rc = 0;
    EXPECT_EQ(report(f, stest::input(1), &rc), "");
    EXPECT_EQ(rc, KX_ERR_SYNTAX);
}

} // namespace
