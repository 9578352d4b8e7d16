// Model units: the unit table, conversion factors, converting a model from
// feet to metres against its expected text (one more decimal place), unit weights by dimension, and
// the unit labels of the reports.
#include <gtest/gtest.h>

#include <string>

#include "kxkernel/units.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/surface_builders.h"

extern "C" int kx_FormatUnitLabel(kx_MODEL model, int lengthFirst, int wpow, int lpow, char *label);

namespace {

using Units = kxtest::KernelTest;

const char *kFeet = R"(Vesmar 1.34 
Units: ft lb
BeginModel;
AbsPoint p1 1 1 / 10 -20 0.5 ;
AbsPoint p2 1 1 / 0 0 100 ;
Variable len / 12 L ( 1, 40 ) ;
Variable area / 8 L^2 ;
Variable ratio / 0.25 ( 0, 1 ) ;
RelPoint rp 1 1 / p1 len 0 5 ;
Line l1 1 1 10x1 W:2000 / * p1 p2 ;
AbsBead bd 1 1 / l1 0.25 ;
XPlane xp 1 1 / 50 ;
EndModel;
)";

TEST_F(Units, TableAndFactors) {
    char l[3], w[3];
    EXPECT_EQ(kx_GetUnitNames(model, l, w), 0);
    EXPECT_STREQ(l, "");
    EXPECT_STREQ(w, "");
    double f = -1, p = -1;
    EXPECT_EQ(kx_UnitEquivalents(0, &f, &p), 0);
    EXPECT_EQ(f, -1);
    ASSERT_EQ(kx_UnitEquivalents(2, &f, &p), 1);
    EXPECT_DOUBLE_EQ(f, 1 / 0.3048);
    EXPECT_DOUBLE_EQ(p, 1 / 0.45359237);
    double L = -1, W = 7;
    ASSERT_EQ(kx_UnitConversionFactors(0, 2, &L, &W), 1);
    EXPECT_EQ(L, 1.0);
    EXPECT_EQ(W, 7.0); // untouched
    EXPECT_EQ(kx_UnitConversionFactors(1, 9, &L, &W), 0);
    ASSERT_EQ(kx_UnitConversionFactors(1, 2, &L, &W), 1);
    EXPECT_NEAR(L, 0.3048, 1e-15);
    EXPECT_NEAR(W, 0.45359237, 1e-15);
    ASSERT_EQ(kx_UnitConversionFactors(7, 5, &L, &W), 1); // mm, g to m, MT
    EXPECT_NEAR(L, 0.001, 1e-18);
    EXPECT_NEAR(W, 1e-6, 1e-21);
    EXPECT_EQ(kx_ConvertModelUnits(model, 9), KX_ERR_BAD_MODEL_UNITS);
    EXPECT_EQ(kx_GetModelUnits(model), 0);
}

TEST_F(Units, FeetToMetresScalesLengthsOnly) {
    kx_MODEL m = kxtest::readText(kFeet);
    ASSERT_NE(m, nullptr);
    kx_OBJ l1 = kx_GetObjectFromName(m, "l1");
    kx_OBJ rs = kxtest::build(m, "rs", "RuledSurf", {kx_DEFAULTOBJECT, l1, l1}, {1, 1, 1, 1, 1});
    ASSERT_NE(rs, nullptr);
    kx_SetObjectUnitWt(rs, 1.0); // 1 lb/ft^2
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_M_KG), 0);
    const std::string text = kxtest::writeText(m);
    const char *expected = R"(Vesmar 1.34 
Units: m kg
Symmetry: 
Extents: 0.0000 -6.0960 0.1524 3.0480 0.0000 30.4800
View:  0.00 0.00 0
Places: 4
Layers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF
DivMult: 1
BeginModel;
AbsPoint p1 1 1 / 3.048 -6.095999999999999 0.1524 ;
AbsPoint p2 1 1 / 0 0 30.48 ;
Variable len / 3.6576 L ( 0.3048, 12.192 ) ;
Variable area / 0.7432243199999998 L^2 ;
Variable ratio / 0.25 ( 0, 1 ) ;
RelPoint rp 1 1 / p1 len 0 1.524 ;
Line l1 1 1 10x1 W:2976.32788713911 / * p1 p2 ;
AbsBead bd 1 1 / l1 0.25 ;
XPlane xp 1 1 / 15.24 ;
EndModel;

)";
    // The surface built by the test is not formatted: it is not written.
    EXPECT_EQ(text, expected);
    // The weights exactly: 2000 lb/ft and 1 lb/ft^2 in kg/m and kg/m^2.
    EXPECT_NEAR(kx_GetObjectUnitWt(kx_GetObjectFromName(m, "l1")), 2000 * 0.45359237 / 0.3048, 1e-9);
    EXPECT_NEAR(kx_GetObjectUnitWt(kx_GetObjectFromName(m, "rs")), 0.45359237 / (0.3048 * 0.3048), 1e-12);
}

// A conversion keeps the precision the model had: its decimal places follow
// the length factor, so a model in millimetres at 3 places saved in metres
// keeps its points to the micrometre (not rounded to the millimetre), and a
// round trip gives back the places it started from.
TEST_F(Units, PlacesFollowTheLengthFactor) {
    kx_MODEL m = kxtest::readText("Vesmar 1.34 \nUnits: mm g\nPlaces: 3\nBeginModel;\n"
                                  "AbsPoint p 1 1 / 1234.567 -0.371 20 ;\nEndModel;\n");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(kx_GetModelPlaces(m), 3);
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_M_KG), 0);
    EXPECT_EQ(kx_GetModelPlaces(m), 6);
    const std::string text = kxtest::writeText(m, 1);
    EXPECT_NE(text.find("AbsPoint p 1 1 / 1.234567 -0.000371 0.020000 ;"), std::string::npos) << text;
    kx_MODEL back = kxtest::readText(text.c_str());
    ASSERT_NE(back, nullptr);
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(back, "p"), p));
    EXPECT_NEAR(p[0], 1.234567, 1e-12);
    EXPECT_NEAR(p[1], -0.000371, 1e-12);
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_MM_G), 0);
    EXPECT_EQ(kx_GetModelPlaces(m), 3);
    // Millimetres to feet: three more (a thousandth of a millimetre is
    // 3.3e-6 ft); feet to metres one more; metres to feet none.
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_FT_LB), 0);
    EXPECT_EQ(kx_GetModelPlaces(m), 6);
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_M_KG), 0);
    EXPECT_EQ(kx_GetModelPlaces(m), 7);
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_FT_LB), 0);
    EXPECT_EQ(kx_GetModelPlaces(m), 7);
    // Same length unit, or to no units: the places stay.
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_FT_ST), 0);
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_NONE), 0);
    EXPECT_EQ(kx_GetModelPlaces(m), 7);
    kx_DestroyModel(back);
    kx_DestroyModel(m);
}

TEST_F(Units, WeightsAndCodeZero) {
    kx_MODEL m = kxtest::readText(kFeet);
    ASSERT_NE(m, nullptr);
    const std::string before = kxtest::writeText(m);
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_FT_ST), 0); // same length unit: geometry unchanged
    EXPECT_DOUBLE_EQ(kx_GetObjectUnitWt(kx_GetObjectFromName(m, "l1")), 1.0);
    const double weight = kx_GetObjectUnitWt(kx_GetObjectFromName(m, "l1"));
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_NONE), 0); // to no units: nothing scaled
    EXPECT_EQ(kx_GetObjectUnitWt(kx_GetObjectFromName(m, "l1")), weight);
    kx_SetModelUnits(m, KXU_FT_LB);
    kx_SetObjectUnitWt(kx_GetObjectFromName(m, "l1"), 2000);
    EXPECT_EQ(kxtest::writeText(m), before);
    EXPECT_EQ(kx_ConvertUnitWts(m, 1.0, 2.0), 1); // objects without weight are not counted
    EXPECT_EQ(kx_ConvertUnitWts(model, 1.0, 2.0), 0);
}

TEST_F(Units, Labels) {
    kx_SetModelUnits(model, KXU_FT_LB);
    const struct {
        int first, w, l;
        const char *label;
    } cases[] = {{0, 0, 1, "ft"},    {0, 0, 2, "ft^2"},    {0, 0, 3, "ft^3"},     {0, 0, -1, "1/ft"},
                 {0, 1, 0, "lb"},    {0, 1, -1, "lb/ft"},  {0, 1, -3, "lb/ft^3"}, {0, 1, 2, "lb-ft^2"},
                 {1, 1, 1, "ft-lb"}, {1, 1, 2, "ft^2-lb"}, {0, 0, 0, ""}};
    static int asserts;
    asserts = 0;
    kx_SetCallback(KXCB_ASSERTION, [](void *) { ++asserts; });
    char label[32];
    for (const auto &c : cases) {
        EXPECT_EQ(kx_FormatUnitLabel(model, c.first, c.w, c.l, label), int(std::string(c.label).size()));
        EXPECT_STREQ(label, c.label);
    }
    EXPECT_EQ(asserts, 0);
    // An exponent of two digits is reported and only its last digit written.
    kx_FormatUnitLabel(model, 0, 0, 12, label);
    EXPECT_STREQ(label, "ft^2");
    EXPECT_EQ(asserts, 1);
    kx_SetCallback(KXCB_ASSERTION, nullptr);
    kx_SetModelUnits(model, KXU_FT_LT);
    kx_FormatUnitLabel(model, 0, 1, -3, label);
    EXPECT_STREQ(label, "LT/ft^3");
    kx_SetModelUnits(model, KXU_NONE);
    EXPECT_EQ(kx_FormatUnitLabel(model, 0, 1, -3, label), 0);
    EXPECT_STREQ(label, "");
}

// Each weight is spread over what its class measures: a point's is a weight,
// a curve's per length, a surface's per area, a solid's per volume. With
// lengths doubled and weights tripled they become 3, 3/2, 3/4 and 3/8 of
// what they were.
TEST_F(Units, UnitWeightsFollowTheDimensionOfTheirClass) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ p = kxtest::point(model, "P", 1, 2, 3);
    kx_OBJ l = kxtest::build(model, "L", "Line", {kx_DEFAULTOBJECT, p, kxtest::point(model, "Q", 4, 2, 3)}, {4, 1});
    kx_OBJ s0 = sb.plane(0, 0, 1, 2, 0), s1 = sb.plane(0, 0, 1, 2, 1);
    kx_OBJ v = kxtest::build(model, "V", "RuledSolid", {kx_DEFAULTOBJECT, s0, s1}, {4, 1, 4, 1, 4, 1, 0});
    ASSERT_NE(v, nullptr);
    struct Item {
        kx_OBJ obj;
        double factor;
    } items[] = {{p, 3.0}, {l, 1.5}, {s0, 0.75}, {v, 0.375}};
    int weighted = 0;
    for (const Item &it : items) {
        if (!kx_IsWeightType(kx_GetObjectType(it.obj))) continue;
        kx_SetObjectUnitWt(it.obj, 10.0);
        ++weighted;
    }
    ASSERT_GE(weighted, 3);
    EXPECT_EQ(kx_ConvertUnitWts(model, 2.0, 3.0), weighted);
    for (const Item &it : items)
        if (kx_IsWeightType(kx_GetObjectType(it.obj)))
            EXPECT_DOUBLE_EQ(kx_GetObjectUnitWt(it.obj), 10.0 * it.factor) << kx_GetObjectName(it.obj);
    EXPECT_EQ(kx_GetObjectUnitWt(s1), 0.0) << "a surface without weight keeps none";
}

} // namespace

namespace {

// Every pair of codes against the units' definitions in SI: 1 ft = 0.3048 m,
// 1 in = 0.0254 m, 1 lb = 0.45359237 kg, ST = 2000 lb, LT = 2240 lb,
// MT = 1000 kg, g = 0.001 kg; so in to mm is exactly 25.4 and lb to g
// 453.59237.
TEST(UnitFactors, EveryPairAgainstTheSIDefinitions) {
    const double lb = 0.45359237;
    const double metres[9] = {0, 0.3048, 1, 0.3048, 0.3048, 1, 0.0254, 0.001, 0.01};
    const double kilograms[9] = {0, lb, 1, 2000 * lb, 2240 * lb, 1000, lb, 0.001, 0.001};
    for (int from = 1; from <= 8; ++from)
        for (int to = 1; to <= 8; ++to) {
            double L = 0, W = 0;
            ASSERT_EQ(kx_UnitConversionFactors(from, to, &L, &W), 1);
            EXPECT_NEAR(L / (metres[from] / metres[to]), 1, 1e-14) << from << " " << to;
            EXPECT_NEAR(W / (kilograms[from] / kilograms[to]), 1, 1e-14) << from << " " << to;
        }
    double L = 0, W = 0;
    ASSERT_EQ(kx_UnitConversionFactors(KXU_IN_LB, KXU_MM_G, &L, &W), 1);
    EXPECT_NEAR(L, 25.4, 1e-13);
    EXPECT_NEAR(W, 453.59237, 1e-10);
}

} // namespace
