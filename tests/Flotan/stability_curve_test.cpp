// Stability curve: righting arms of a box barge and a circular cylinder
// against closed forms, the table, the dynamic stability, refused series and
// heels without equilibrium.
#include <cmath>

#include <gtest/gtest.h>

#include "flotan/number_text.h"
#include "flotan/series.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

// Box barge 20 long, B = 10, D = 6, floating at T = 3 with KG = 3.5.
Hull Barge(ScratchDir& dir)
{
    Hull h = LoadBox(dir, 20, 10, 6, 5);
    h.SpecWt = 1.025f;
    h.LengthUnit = "m";
    h.WeightUnit = "MT";
    h.Displ = 20 * 10 * 3 * 1.025f;
    h.CG[0][0] = 10;
    h.CG[2][0] = 3.5f;
    h.Sink = 3;
    h.SinkFree = true;
    h.TrimFree = true;
    h.HeelFree = false;
    return h;
}

} // namespace

TEST(StabilityCurve, BoxBargeFollowsTheWallSidedFormula)
{
    ScratchDir dir;
    Hull h = Barge(dir);
    h.FirstHeel = 0;
    h.LastHeel = 30;
    h.HeelIncrement = 10;
    RecordingHost host;
    StabilityCurveResult res;
    ASSERT_TRUE(Module1::ComputeStabilityCurve(h, host, &res));
    ASSERT_EQ(res.Rows.size(), 4u);
    // GZ = sin p (GM + BMt tan^2 p / 2), GM = 1.5 + 100/36 - 3.5.
    const double expected[4] = {0.0, 0.142558, 0.328945, 0.620370};
    for (int k = 0; k < 4; ++k) {
        const StabilityRow& r = res.Rows[static_cast<size_t>(k)];
        EXPECT_TRUE(r.Balanced);
        EXPECT_FLOAT_EQ(r.Heel, 10.0f * k);
        // Single-precision sums and the equilibrium tolerance: a few 1e-6.
        EXPECT_NEAR(r.Arm, expected[k], 2e-5) << r.Heel;
        EXPECT_NEAR(r.RM, expected[k] * h.Displ, 2e-5 * h.Displ) << r.Heel;
        EXPECT_NEAR(r.Trim, 0.0f, 1e-4f);
        EXPECT_NEAR(r.WLBeam, 10 / std::cos(r.Heel * M_PI / 180), 1e-4);
    }
    // Dynamic stability: the displacement times the rise of G over B, which
    // is the area under the wall-sided arm curve:
    // GM (1 - cos p) + BMt / 2 (1 / cos p + cos p - 2).
    EXPECT_FLOAT_EQ(res.Rows[0].Dynamic, 0.0f);
    const double p = 30 * M_PI / 180, BM = 100.0 / 36, GM = 1.5 + BM - 3.5;
    const double area = GM * (1 - std::cos(p)) + BM / 2 * (1 / std::cos(p) + std::cos(p) - 2);
    EXPECT_NEAR(res.Rows[3].Dynamic, area * h.SpecWt * 600, 1e-4 * h.SpecWt * 600);
    // The series leaves the hull at the last heel.
    EXPECT_FLOAT_EQ(h.Heel, 30.0f);
}

// The trim column has the user's sign. With G half a metre towards the
// high-x end of the barge the high-x end goes down (a positive trim for the
// user), by the wall-sided balance tan t (GML + BML tan^2 t / 2) = 0.5 with
// BML = L^2 / 12T and GML = KB + BML - KG: 3.14 degrees upright.
TEST(StabilityCurve, TrimColumnHasTheUsersSign)
{
    ScratchDir dir;
    Hull h = LoadBox(dir, 20, 10, 6, 81); // stations 0.25 apart: trapezoids of x A within 1e-5
    h.SpecWt = 1.025f;
    h.Displ = 20 * 10 * 3 * 1.025f;
    h.Sink = 3;
    h.CG[0][0] = 10.5f;
    h.CG[2][0] = 3.5f;
    h.SinkFree = h.TrimFree = true;
    h.HeelFree = false;
    h.FirstHeel = 0;
    h.LastHeel = 10;
    h.HeelIncrement = 10;
    RecordingHost host;
    StabilityCurveResult res;
    ASSERT_TRUE(Module1::ComputeStabilityCurve(h, host, &res));
    const double BML = 400.0 / 36, GML = 1.5 + BML - 3.5;
    double u = 0.5 / GML;
    for (int i = 0; i < 50; ++i)
        u -= (u * (GML + BML * u * u / 2) - 0.5) / (GML + 1.5 * BML * u * u);
    EXPECT_NEAR(res.Rows[0].Trim, std::atan(u) * 180 / M_PI, 0.01);
    EXPECT_EQ(res.Table.Cell(1, 2), Module1::FormatPadded(res.Rows[0].Trim, "#####0.000"));
    EXPECT_GT(res.Rows[1].Trim, 0.0f);
}

// The other columns of the heeled barge (L 20, B 10, T 3, wall-sided to 31
// degrees), floating with the waterline through the centre line at height
// T: the centre of buoyancy in hull axes at y = -tan p B^2 / 12T and
// z = T/2 + tan^2 p B^2 / 24T; the waterplane L B / cos p; the wetted
// surface of bottom and sides L (B + 2T) at any heel; a hatch at
// (10, 4, 6) stands 4 sin p + (6 - T) cos p above the water.
TEST(StabilityCurve, HeeledBargeColumnsAgainstClosedForms)
{
    ScratchDir dir;
    Hull h = Barge(dir);
    h.FirstHeel = 0;
    h.LastHeel = 30;
    h.HeelIncrement = 10;
    h.CritPtName[1] = "Hatch";
    h.CritPtPos[1][0] = 10;
    h.CritPtPos[1][1] = 4;
    h.CritPtPos[1][2] = 6;
    RecordingHost host;
    StabilityCurveResult res;
    ASSERT_TRUE(Module1::ComputeStabilityCurve(h, host, &res));
    ASSERT_EQ(res.Rows.size(), 4u);
    for (const StabilityRow& r : res.Rows) {
        SCOPED_TRACE(r.Heel);
        const double p = r.Heel * M_PI / 180, tp = std::tan(p);
        EXPECT_NEAR(r.Sink, 3 * std::cos(p), 1e-5);
        EXPECT_NEAR(r.YCB, -tp * 100 / 36, 1e-5);
        EXPECT_NEAR(r.ZCB, 1.5 + tp * tp * 100 / 72, 1e-5);
        EXPECT_NEAR(r.WPArea, 200 / std::cos(p), 2e-3);
        EXPECT_NEAR(r.WSArea, 20 * 16, 2e-3);
        ASSERT_EQ(r.CritHeights.size(), 1u);
        EXPECT_NEAR(r.CritHeights[0], 4 * std::sin(p) + 3 * std::cos(p), 1e-5);
    }
}

TEST(StabilityCurve, CylinderArmIsProportionalToTheSine)
{
    ScratchDir dir;
    const double R = 1, KG = 0.4;
    const int points = 361; // half a degree apart round the half section
    Hull h = LoadHull(WriteOffsetFile(dir.File("cyl.ofe"), CylinderStations(R, 10, 3, points)));
    h.SpecWt = 1;
    h.Displ = static_cast<float>(10 * M_PI * R * R * 0.35);
    h.CG[0][0] = 5;
    h.CG[2][0] = static_cast<float>(KG);
    h.Sink = 0.6f;
    h.SinkFree = true;
    h.TrimFree = true;
    h.FirstHeel = 0;
    h.LastHeel = 180;
    h.HeelIncrement = 15;
    RecordingHost host;
    StabilityCurveResult res;
    ASSERT_TRUE(Module1::ComputeStabilityCurve(h, host, &res));
    ASSERT_EQ(res.Rows.size(), 13u);
    // The inscribed polygon departs from the circle by at most
    // R (1 - cos(d/2)) = R d^2 / 8 with d = 0.5 degree (1e-5 R).
    for (const StabilityRow& r : res.Rows) {
        EXPECT_TRUE(r.Balanced);
        EXPECT_NEAR(r.Arm, (R - KG) * std::sin(r.Heel * M_PI / 180), 3e-5) << r.Heel;
    }
}

TEST(StabilityCurve, TableHeadersMasksAndCriticalPoints)
{
    ScratchDir dir;
    Hull h = Barge(dir);
    h.FirstHeel = 0;
    h.LastHeel = 180;
    h.HeelIncrement = 7;
    h.CritPtName[0] = "Hatch";
    h.CritPtName[2] = "Vent";
    h.CritPtPos[0][0] = 10;
    h.CritPtPos[0][1] = 4;
    h.CritPtPos[0][2] = 6;
    h.CritPtPos[2][2] = 2.9998f; // just below the waterplane when upright
    RecordingHost host;
    StabilityCurveResult res;
    ASSERT_TRUE(Module1::ComputeStabilityCurve(h, host, &res));
    EXPECT_EQ(res.Rows.size(), 27u);
    EXPECT_FLOAT_EQ(res.Rows.back().Heel, 180.0f);
    const ResultTable& t = res.Table;
    ASSERT_EQ(t.Rows, 28);
    ASSERT_EQ(t.Cols, 13);
    EXPECT_EQ(t.Cell(0, 0), "Heel (deg)");
    EXPECT_EQ(t.Cell(0, 6), "R.M. (MT-m)");
    EXPECT_EQ(t.Cell(0, 7), "Dynamic(MT-m)");
    EXPECT_EQ(t.Cell(0, 9), "WP Area (m^2)");
    EXPECT_EQ(t.Cell(0, 11), "Hatch: Height (m)");
    EXPECT_EQ(t.Cell(0, 12), "Vent: Height (m)");
    EXPECT_EQ(t.Cell(1, 0), "  0.000");
    EXPECT_EQ(t.Cell(27, 0), "180.000");
    EXPECT_EQ(t.Cell(1, 1).size(), 10u);
    EXPECT_EQ(t.Cell(1, 12), "    -0.000"); // 0.0002 below the waterplane
    EXPECT_EQ(t.Height, 20 * (240 + 45) + 270);
    EXPECT_EQ(host.stabilityTables.size(), 1u);
    EXPECT_EQ(host.progressCaptions.back(), "Calculating stability curve");
    EXPECT_EQ(host.progressMax, 27);
    EXPECT_EQ(host.progressHidden, 1);
    ASSERT_EQ(host.graphs.size(), 1u);
    EXPECT_EQ(host.graphs[0].second.LeftTitle, "Righting Moment (MT-m)");
}

TEST(StabilityCurve, RefusedSeries)
{
    ScratchDir dir;
    struct Case {
        float first, last, inc;
        const char* message;
    } cases[] = {
        {0, 180, 0, "Increment is too small. Please enter a value greater than 1E-08."},
        {0, 180, -5, "Increment is too small. Please enter a value greater than 1E-08."},
        // 180 / 32766 = 0.0054934994 is written rounded up: 0.005493499 would
        // name increments that are still refused.
        {0, 180, 0.001f, "Increment is too small. Please enter a value greater than 0.0054935."},
    };
    for (const Case& c : cases) {
        Hull h = Barge(dir);
        h.FirstHeel = c.first;
        h.LastHeel = c.last;
        h.HeelIncrement = c.inc;
        RecordingHost host;
        EXPECT_FALSE(Module1::ComputeStabilityCurve(h, host));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_TRUE(host.progressCaptions.empty());
    }
}

TEST(StabilityCurve, HeelWithoutEquilibriumIsMarked)
{
    ScratchDir dir;
    // A barge loaded beyond its whole volume cannot float at any heel.
    Hull h = Barge(dir);
    h.FirstHeel = 0;
    h.LastHeel = 10;
    h.HeelIncrement = 5;
    h.Displ = 20 * 10 * 3 * 1.025f;
    RecordingHost host;
    StabilityCurveResult res;
    // First a good series, then the same hull loaded beyond its volume.
    ASSERT_TRUE(Module1::ComputeStabilityCurve(h, host, &res));
    for (const StabilityRow& r : res.Rows) EXPECT_TRUE(r.Balanced);
    h.Displ = 20 * 10 * 7 * 1.025f;
    ASSERT_TRUE(Module1::ComputeStabilityCurve(h, host, &res));
    for (const StabilityRow& r : res.Rows) EXPECT_FALSE(r.Balanced);
    EXPECT_EQ(res.Table.Cell(2, 0), "  5.000");
    EXPECT_EQ(res.Table.Cell(2, 5), "    failed");
    // The graph leaves those heels out.
    EXPECT_TRUE(res.Graph.Sets[0].Points.empty());
}

TEST(StabilityCurve, GraphAxisEnds)
{
    ScratchDir dir;
    Hull h = Barge(dir);
    RecordingHost host;
    ResultTable t;
    t.Resize(4, 11);
    const char* arms[3] = {"    -0.350", "     0.800", "     0.100"};
    const char* moments[3] = {" -1200.000", " 34000.000", "   100.000"};
    for (int k = 1; k <= 3; ++k) {
        t.Cell(k, 0) = Module1::FormatPadded(static_cast<float>(k * 5), "##0.000");
        t.Cell(k, 5) = arms[k - 1];
        t.Cell(k, 6) = moments[k - 1];
    }
    GraphData g = Module1::DrawStabilityGraph(h, host, t);
    EXPECT_DOUBLE_EQ(g.YMax, 50000);
    EXPECT_DOUBLE_EQ(g.YMin, -2000);
    host.graphOption = 1;
    g = Module1::DrawStabilityGraph(h, host, t);
    EXPECT_EQ(g.LeftTitle, "Righting Arm (m)");
    EXPECT_DOUBLE_EQ(g.YMax, 1);
    EXPECT_DOUBLE_EQ(g.YMin, -0.5);
    ASSERT_EQ(g.Sets[0].Points.size(), 3u);
    EXPECT_DOUBLE_EQ(g.Sets[0].Points[1].X, 10);
    EXPECT_DOUBLE_EQ(g.Sets[0].Points[1].Y, 0.8);
}
