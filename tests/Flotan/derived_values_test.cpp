// Derived hydrostatic values: a box and a Wigley hull against their closed
// forms, the displacement-length ratio in the hull's own units and water.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "flotan/hull.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

constexpr float kRel = 2e-6f; // single-precision sums

} // namespace

TEST(DerivedValues, BoxBarge) {
    ScratchDir dir;
    Hull h = LoadBox(dir, 10, 2, 3, 2);
    h.LengthUnit = "ft";
    h.WeightUnit = "lb";
    h.SpecWt = 64; // sea water: 35 cubic feet a long ton
    h.CG[0][0] = 5;
    h.CG[2][0] = 0.8f;
    PlaceAt(h, 1, 0, 0);
    EXPECT_FLOAT_EQ(h.WLFwdX, 0);
    EXPECT_FLOAT_EQ(h.WLAftX, 10);
    EXPECT_FLOAT_EQ(h.WLLength, 10);
    EXPECT_FLOAT_EQ(h.WLBeam, 2);
    EXPECT_FLOAT_EQ(h.Draft, 1);
    EXPECT_NEAR(h.WPArea, 20, 20 * kRel);
    EXPECT_NEAR(h.CF[0], 5, 5 * kRel);
    EXPECT_NEAR(h.LCB, 50, 50 * kRel);
    EXPECT_NEAR(h.LCF, 50, 50 * kRel);
    for (float c : {h.WaterplaneCoeff, h.PrismaticCoeff, h.BlockCoeff, h.MidsectionCoeff})
        EXPECT_NEAR(c, 1, kRel);
    EXPECT_NEAR(h.InertiaMomT, 20.0 / 3, 20 * kRel);
    EXPECT_NEAR(h.InertiaMomL, 500.0 / 3, 2000 * kRel);      // a difference of two larger terms
    EXPECT_NEAR(h.Volume, 10 * 2 * 1, 20 * kRel);            // L B T
    EXPECT_NEAR(h.CB[2][0], 0.5, kRel);                      // T / 2
    EXPECT_NEAR(h.InertiaMomT / h.Volume, 4.0 / 12, kRel);   // B^2 / 12T
    EXPECT_NEAR(h.InertiaMomL / h.Volume, 100.0 / 12, 1e-4); // L^2 / 12T
    // KB 0.5, BMt = B^2 / 12T = 1/3, KG 0.8.
    EXPECT_NEAR(h.GMT, 0.5 + 1.0 / 3 - 0.8, 4 * kRel);
    EXPECT_NEAR(h.GML, 0.5 + 100.0 / 12 - 0.8, 40 * kRel);
    EXPECT_NEAR(h.RMPDT, h.Displ * h.GMT * 0.017453294f, 1e-3f);
    EXPECT_NEAR(h.DisplLength, 571.4286f, 571 * kRel);
    // Centre of gravity on the centre line, no heel: no arm, to the rounding
    // of the two sides' sums.
    EXPECT_NEAR(h.RAT, 0.0f, 2 * kRel);
    EXPECT_NEAR(h.RMT, 0.0f, h.Displ * 2 * kRel);

    h.BowAtLowerX = false;
    PlaceAt(h, 1, 0, 0);
    EXPECT_FLOAT_EQ(h.WLFwdX, 10);
    EXPECT_FLOAT_EQ(h.WLAftX, 0);
    EXPECT_NEAR(h.LCB, 50, 50 * kRel);
    EXPECT_NEAR(h.WaterplaneCoeff, 1, kRel);
}

TEST(DerivedValues, DisplacementLengthRatioUsesTheHullsUnitsAndWater) {
    ScratchDir dir;
    // Displacement in long tons over (waterline length in feet / 100)^3.
    struct Case {
        const char *length;
        const char *weight;
        float specWt;
        double toFeet, toLongTons;
    } cases[] = {
        {"ft", "lb", 62.4f, 1.0, 1.0 / 2240},                 // fresh water in feet
        {"m", "MT", 1.0f, 1 / 0.3048, 1000 / 1016.0469088},   // fresh water in metres
        {"m", "MT", 1.025f, 1 / 0.3048, 1000 / 1016.0469088}, // sea water in metres
        {"mm", "kg", 1.025e-6f, 1 / 304.8, 1 / 1016.0469088},
        {"in", "ST", 0.0185f, 1 / 12.0, 2000 / 2240.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.length) + " " + c.weight);
        Hull h = LoadBox(dir, 10, 2, 3, 2);
        h.LengthUnit = c.length;
        h.WeightUnit = c.weight;
        h.SpecWt = c.specWt;
        PlaceAt(h, 1, 0, 0);
        const double lengthFt = 10 * c.toFeet / 100;
        const double expected = 20.0 * c.specWt * c.toLongTons / (lengthFt * lengthFt * lengthFt);
        EXPECT_NEAR(h.DisplLength, expected, expected * 4 * kRel);
    }
    // A unit typed by the user: the plain ratio Volume x 28571 / L^3 of the
    // hull's own numbers, 20 x 28571 / 1000 for the box, whatever the water.
    const std::pair<const char *, const char *> typed[] = {{"furlong", "kg"}, {"m", "stone"}, {"yd", "oz"}};
    for (const auto &[length, weight] : typed) {
        SCOPED_TRACE(std::string(length) + " " + weight);
        Hull h = LoadBox(dir, 10, 2, 3, 2);
        h.LengthUnit = length;
        h.WeightUnit = weight;
        h.SpecWt = 3.5f;
        PlaceAt(h, 1, 0, 0);
        EXPECT_NEAR(h.DisplLength, 20 * 28571.0 / 1000, 571.42 * 4 * kRel);
    }
}

TEST(DerivedValues, HullOutOfTheWater) {
    ScratchDir dir;
    Hull h = LoadBox(dir, 10, 2, 3, 2);
    h.CG[2][0] = 1;
    PlaceAt(h, -1, 0, 0);
    for (float v : {h.Volume, h.Draft, h.WLLength, h.WPArea, h.WSArea})
        EXPECT_FLOAT_EQ(v, 0.0f);
    // No volume and no waterline: these have no answer, and the hull says
    // why.
    for (float v : {h.GMT, h.GML, h.RAL, h.LCB, h.LCF, h.CF[0], h.WaterplaneCoeff, h.PrismaticCoeff,
                    h.BlockCoeff, h.MidsectionCoeff, h.DisplLength, h.RMPDT, h.RAT})
        EXPECT_TRUE(std::isnan(v)) << v;
    EXPECT_NE(h.NoValueReason.find("displaces no water"), std::string::npos) << h.NoValueReason;
}

TEST(DerivedValues, WigleyHull) {
    ScratchDir dir;
    const double L = 100, B = 10, T = 6.25;
    const int stations = 101, points = 52; // 100 intervals along, 50 up the side
    Hull h = LoadHull(WriteOffsetFile(dir.File("w.ofe"), WigleyStations(L, B, T, stations, points)));
    h.CG[2][0] = 0;
    PlaceAt(h, static_cast<float>(T), 0, 0);
    // Trapezoid sums over the stations and up the sections: the relative
    // error of each is about h^2 / 4 with h the spacing in the unit
    // coordinates (0.02 both ways), so 1e-4 each; two such factors.
    const double tol = 2.5e-4;
    const double V = 4 * L * B * T / 9;
    EXPECT_NEAR(h.Volume, V, V * tol);
    EXPECT_NEAR(h.CB[2][0], 5 * T / 8, 5 * T / 8 * tol);
    const double BMt = 3 * B * B / (35 * T);
    EXPECT_NEAR(h.InertiaMomT / h.Volume, BMt, BMt * tol);
    EXPECT_NEAR(h.MidsectionCoeff, 2.0 / 3, 2.0 / 3 * tol);
    EXPECT_NEAR(h.WaterplaneCoeff, 2.0 / 3, 2.0 / 3 * tol);
    EXPECT_NEAR(h.BlockCoeff, 4.0 / 9, 4.0 / 9 * 2 * tol);
    EXPECT_FLOAT_EQ(h.WLLength, static_cast<float>(L));
    EXPECT_FLOAT_EQ(h.WLBeam, static_cast<float>(B));
    EXPECT_FLOAT_EQ(h.Draft, static_cast<float>(T));
    EXPECT_NEAR(h.CB[0][0], 0, 1e-4);
}

// A wedge barge (V sections 4 wide at the deck, 2 deep, 10 long) at drafts
// T below the deck: waterline beam b = 2T, volume L b T / 2, KB = 2T/3,
// BMt = b^2 / 6T; block and midsection coefficients 1/2 and waterplane 1,
// whatever the draft. The coefficients take the waterline's beam, not the
// hull's widest breadth.
TEST(DerivedValues, WedgeBarge) {
    ScratchDir dir;
    std::vector<TestStation> st(3);
    for (int i = 0; i < 3; ++i) {
        st[i].x = 5.0 * i;
        st[i].points = {{0, 0}, {2, 2}, {0, 2}};
    }
    Hull h = LoadHull(WriteOffsetFile(dir.File("v.ofe"), st));
    for (double T : {0.5, 1.25, 1.9}) {
        SCOPED_TRACE(T);
        PlaceAt(h, float(T), 0, 0);
        const double b = 2 * T, V = 10 * b * T / 2;
        EXPECT_NEAR(h.Volume, V, V * 4 * kRel);
        EXPECT_NEAR(h.CB[2][0], 2 * T / 3, 4 * kRel);
        EXPECT_NEAR(h.InertiaMomT / h.Volume, b * b / (6 * T), 8 * kRel);
        EXPECT_NEAR(h.WPArea, 10 * b, 10 * b * 4 * kRel);
        EXPECT_NEAR(h.BlockCoeff, 0.5, 4 * kRel);
        EXPECT_NEAR(h.MidsectionCoeff, 0.5, 4 * kRel);
        EXPECT_NEAR(h.PrismaticCoeff, 1, 4 * kRel);
        EXPECT_NEAR(h.WaterplaneCoeff, 1, 4 * kRel);
    }
}

// The box barge of the examples (20 x 6 x 4) trimmed, both ends in the
// water: the waterplane lies in the horizontal plane and the draft is
// vertical, so every form coefficient of a box stays 1 at any trim, and a
// displacement whose volume is exact carries no rounding of the sums.
TEST(DerivedValues, TrimmedBoxCoefficientsStayOne) {
    ScratchDir dir;
    Hull h = LoadBox(dir, 20, 6, 4, 11);
    h.CG[0][0] = 10;
    h.SpecWt = 1026.5f;
    for (float trim : {0.0f, -2.862f, 2.862f, 4.0f}) {
        PlaceAt(h, 2.5f, trim, 0);
        EXPECT_NEAR(h.WaterplaneCoeff, 1, 4 * kRel) << trim;
        EXPECT_NEAR(h.MidsectionCoeff, 1, 4 * kRel) << trim;
        EXPECT_LE(h.PrismaticCoeff, 1 + kRel) << trim;
        EXPECT_LE(h.BlockCoeff, 1 + kRel) << trim;
        EXPECT_NEAR(h.WPArea, 120 / std::cos(trim * M_PI / 180), 1e-3) << trim;
    }
    PlaceAt(h, 3.6f, 0, 0);
    // Within a unit in the last place of the exact values.
    EXPECT_NEAR(h.Volume, 432.0f, 432 * 1.2e-7);
    EXPECT_NEAR(h.Displ, 443448.0f, 443448 * 1.2e-7);
}

// A barge whose sections widen linearly from 1 at x = 2 to 3 at x = 12,
// floating 1 deep. The x moments of the volume and of the waterplane are
// both exact for the linear area and width, 156.667, so CB x and CF x are
// both 7.8333 (the trapezoid of x·A over the one interval would give
// 190 / 20 = 9.5).
// LCB and LCF are measured from the forward end of the waterline, which is
// not at x = 0 here, whichever end is the bow.
TEST(DerivedValues, LcbAndLcfFromTheForwardEndOfTheWaterline) {
    ScratchDir dir;
    std::vector<TestStation> st(2);
    st[0].x = 2;
    st[0].points = {{0, 0}, {0.5, 0}, {0.5, 3}, {0, 3}};
    st[1].x = 12;
    st[1].points = {{0, 0}, {1.5, 0}, {1.5, 3}, {0, 3}};
    Hull h = LoadHull(WriteOffsetFile(dir.File("t.ofe"), st));
    h.BowAtLowerX = true;
    PlaceAt(h, 1, 0, 0);
    EXPECT_NEAR(h.CB[0][0], 7.833333, 8 * kRel);
    EXPECT_NEAR(h.CF[0], 7.833333, 8 * kRel);
    // The second moment is exact for the linear width too: the integral of
    // x^2 (0.6 + 0.2 x) from 2 to 12 is 1380, about the centre of flotation
    // 1380 - 156.667^2 / 20.
    EXPECT_NEAR(h.Integrals[13], 1380, 1380 * kRel);
    EXPECT_NEAR(h.InertiaMomL, 1380 - 156.666667 * 156.666667 / 20, 1380 * 2 * kRel);
    EXPECT_FLOAT_EQ(h.WLFwdX, 2);
    EXPECT_NEAR(h.LCB, 58.33333, 60 * kRel);
    EXPECT_NEAR(h.LCF, 58.33333, 60 * kRel);
    h.BowAtLowerX = false;
    PlaceAt(h, 1, 0, 0);
    EXPECT_FLOAT_EQ(h.WLFwdX, 12);
    EXPECT_NEAR(h.LCB, 41.66667, 60 * kRel);
    EXPECT_NEAR(h.LCF, 41.66667, 60 * kRel);
}

// A box 2 wide and 2 deep heeled 45 degrees at sink 0.5: the bottom comes
// out of the water on the raised side, so the waterline runs from the low
// side (y -1, z 1.7071) to the bottom (y 0.7071, z 0), and the centres of
// flotation and of the wetted surface leave the centre line. Expected
// values from the section clipped at z' = 0 with numpy (Sutherland-Hodgman
// clip; the wetted surface is the clipped outline less the waterline).
TEST(DerivedValues, HeeledBoxWithItsBottomOutOfTheWater) {
    ScratchDir dir;
    Hull h = LoadBox(dir, 10, 2, 2, 3);
    PlaceAt(h, 0.5f, 0, 45);
    EXPECT_NEAR(h.SectionArea[2], 1.4571068, 4 * kRel);
    EXPECT_NEAR(h.WLBeam, 2.4142136, 4 * kRel);
    EXPECT_NEAR(h.CF[0], 5, 5 * kRel);
    EXPECT_NEAR(h.CF[1], -0.1464466, 4 * kRel);
    EXPECT_NEAR(h.CF[2], 0.8535534, 4 * kRel);
    EXPECT_NEAR(h.SectionGirth[2], 3.4142136, 4 * kRel);
    EXPECT_NEAR(h.CWS[0], 5, 5 * kRel);
    EXPECT_NEAR(h.CWS[1], -0.5732233, 4 * kRel);
    EXPECT_NEAR(h.CWS[2], 0.4267767, 4 * kRel);
}

// A circular cylinder (axis along x, radius R) has its metacentre on the
// axis at every heel: the righting arm is (R - KG) sin phi, so the
// transverse metacentric height at heel phi is (R - KG) cos phi, whatever
// the draft. Heeled about the keel, the axis lies R cos phi - sink above the
// water; a fraction f of the diameter immersed puts it at R (1 - 2 f).
TEST(DerivedValues, HeeledCylinderMetacentreOnTheAxis) {
    ScratchDir dir;
    const double R = 1, KG = 0.4;
    Hull h = LoadHull(WriteOffsetFile(dir.File("cyl.ofe"), CylinderStations(R, 10, 3, 181)));
    h.SpecWt = 1;
    h.CG[0][0] = 5;
    h.CG[2][0] = float(KG);
    for (double heel : {0.0, 25.0, 60.0})
        for (double f : {0.5, 1.0 / 3}) {
            SCOPED_TRACE(::testing::Message() << "heel " << heel << " immersed " << f);
            const double p = heel * M_PI / 180;
            PlaceAt(h, float(R * std::cos(p) - R * (1 - 2 * f)), 0, float(heel));
            EXPECT_NEAR(h.GMT, (R - KG) * std::cos(p), 2e-3);
        }
}
