// Values that have no physical answer at a position: shown as a dash, with
// the reason; the ones that do have an answer keep their closed forms. And
// a heel-free solution that comes to rest upside down says so.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "flotan/derived_values.h"
#include "flotan/equilibrium.h"
#include "flotan/number_text.h"
#include "flotan/position.h"
#include "flotan/series.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

// A trim of exactly 90 degrees stands the hull on its end: the waterplane
// runs along the stations, which cannot measure it. The values of the
// waterplane are no numbers (not -1.2E+07); the volume, which the
// stations still measure, is the box's.
TEST(NoAnswerValues, TrimOfNinetyDegreesHasNoWaterplaneValues) {
    ScratchDir dir;
    Hull h = LoadBox(dir, 20, 6, 3, 21);
    h.CG[2][0] = 1.5f;
    for (const float trim : {90.0f, -90.0f}) {
        PlaceAt(h, 10, trim, 0);
        EXPECT_GT(h.Volume, 0.0f) << trim;
        for (float v : {h.WPArea, h.GML, h.GMT, h.InertiaMomL, h.InertiaMomT, h.CF[0], h.LCF,
                        h.WaterplaneCoeff, h.RMPDL})
            EXPECT_TRUE(std::isnan(v)) << trim << " " << v;
        EXPECT_NE(h.NoValueReason.find("trim of 90 degrees"), std::string::npos) << h.NoValueReason;
        EXPECT_EQ(Module1::FormatPadded(h.GML, "#####0.000"), "         -");
    }
    // The wetted surface is still measured along the stations: the box's
    // sections are wholly in the water (girth 18: bottom, sides and deck)
    // or wholly out of it, so trimmed to 90 at sink 10.5 the stations at
    // x = 0 to 10 are wet and the trapezoids give 10 x 18 + 18 / 2; trimmed
    // to -90 every station is wet, 20 x 18.
    PlaceAt(h, 10.5f, 90, 0);
    EXPECT_NEAR(h.WSArea, 189, 189 * 1e-5);
    PlaceAt(h, 10.5f, -90, 0);
    EXPECT_NEAR(h.WSArea, 360, 360 * 1e-5);
    // A trim that the stations can still measure has every value again.
    PlaceAt(h, 1, 1, 0);
    EXPECT_TRUE(h.NoValueReason.empty()) << h.NoValueReason;
    EXPECT_NEAR(h.WPArea, 120 / std::cos(1 * M_PI / 180), 1e-2);
    EXPECT_FALSE(std::isnan(h.GML));
}

// The curves of form from the keel: the row at draft 0 displaces nothing,
// so its centre of buoyancy, centre of flotation, metacentric heights and
// coefficients are dashes, not 0.000; its displacement is 0.
TEST(NoAnswerValues, ZeroDraftRowOfTheCurvesOfFormShowsDashes) {
    ScratchDir dir;
    Hull h = LoadBox(dir, 10, 2, 3, 3, 0.5);
    h.SinkFree = false;
    h.TrimFree = true;
    h.SpecWt = 1;
    h.CG[2][0] = 1;
    h.FirstSink = 0;
    h.LastSink = 2;
    h.SinkIncrement = 0.5f;
    RecordingHost host;
    FormCurvesResult res;
    ASSERT_TRUE(Module1::ComputeFormCurves(h, host, &res));
    const ResultTable &t = res.FormTable;
    ASSERT_EQ(t.Rows, 6);
    // Row 1: the waterline at z = 0, below the keel at 0.5.
    EXPECT_EQ(t.Cell(1, FcDispl), "        0.000");
    for (int c : {FcXCB, FcZCB, FcXCF, FcGMT, FcGML, FcCWP, FcCP, FcCB, FcCM})
        EXPECT_EQ(t.Cell(1, c).substr(t.Cell(1, c).find_first_not_of(' ')), "-") << t.Cell(0, c);
    // Row 3, at draft 0.5: the box's values.
    EXPECT_NEAR(std::stod(t.Cell(3, FcZCB)), 0.75, 1e-3);
    EXPECT_NEAR(std::stod(t.Cell(3, FcCB)), 1.0, 1e-3);
}

// A box 20 x 6 x 3 floating 1 deep with its centre of gravity on the deck
// (stable upright, GM 0.5): a weight moved 2.5 off the centre line heels
// it past the immersion of its deck edge and over, to a balance upside
// down. The solution stands, and the user is told, once, when it goes
// over.
TEST(NoAnswerValues, CapsizedBalanceIsReported) {
    ScratchDir dir;
    Hull h = LoadBox(dir, 20, 6, 3, 5);
    h.SinkFree = true;
    h.TrimFree = false;
    h.HeelFree = true;
    h.SpecWt = 1;
    h.Displ = 20 * 6 * 1.0f;
    h.CG[0][0] = 10;
    h.CG[2][0] = 3;
    h.Sink = 0.1f;
    RecordingHost host;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    ASSERT_TRUE(Module1::SolveEquilibrium(h, host));
    ASSERT_TRUE(host.messages.empty());
    EXPECT_NEAR(h.Heel, 0, 1e-3);
    h.CG[1][0] = 2.5f;
    ASSERT_TRUE(Module1::SolveEquilibrium(h, host));
    EXPECT_TRUE(Module1::Capsized(h.Heel)) << "heel " << h.Heel;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("The hull has capsized"), std::string::npos);
    EXPECT_EQ(host.messages[0].kind, MessageKind::Exclamation);
    EXPECT_NEAR(h.CG[1][1] - h.CB[1][1], 0, 1e-3); // a balance all the same
    // Solved again where it lies: no second message.
    host.messages.clear();
    ASSERT_TRUE(Module1::SolveEquilibrium(h, host));
    EXPECT_TRUE(host.messages.empty());
}

TEST(NoAnswerValues, CapsizedHeels) {
    for (auto [heel, over] : {std::pair{0.0f, false}, {90.0f, false}, {-90.0f, false}, {91.0f, true},
                              {-133.9f, true}, {180.0f, true}, {370.0f, false}, {-300.0f, false}})
        EXPECT_EQ(Module1::Capsized(heel), over) << heel;
}

} // namespace
