// Model units: the unit table, conversion factors, converting a model from
// feet to metres against its expected text (one more decimal place), unit weights by dimension, the
// literals of Formulas by their dimension, every model of the examples and test data through
// millimetres and back, and the unit labels of the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/formula.h"
#include "kxkernel/units.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/surface_builders.h"
#include "support/sweep_models.h"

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
AbsPoint p1 1 1 / 3.0479999999999996 -6.095999999999999
     0.15239999999999998 ;
AbsPoint p2 1 1 / 0 0 30.479999999999997 ;
Variable len / 3.6575999999999995 L ( 0.30479999999999996,
     12.191999999999998 ) ;
Variable area / 0.7432243199999998 L^2 ;
Variable ratio / 0.25 ( 0, 1 ) ;
RelPoint rp 1 1 / p1 len 0 1.5239999999999998 ;
Line l1 1 1 10x1 W:2976.3278871391085 / * p1 p2 ;
AbsBead bd 1 1 / l1 0.25 ;
XPlane xp 1 1 / 15.239999999999998 ;
EndModel;

)";
    // The surface built by the test is not formatted: it is not written.
    // Full precision writes the products as they are (10 ft is
    // 3.0479999999999996 m in doubles).
    EXPECT_EQ(text, expected);
    // The weights exactly: 2000 lb/ft and 1 lb/ft^2 in kg/m and kg/m^2.
    EXPECT_NEAR(kx_GetObjectUnitWt(kx_GetObjectFromName(m, "l1")), 2000 * 0.45359237 / 0.3048, 1e-9);
    EXPECT_NEAR(kx_GetObjectUnitWt(kx_GetObjectFromName(m, "rs")), 0.45359237 / (0.3048 * 0.3048), 1e-12);
}

// Every literal of a Formula takes the dimension of its place in the
// expression: added to a length it is a length ({ x + 1 }: 1 m is 1000 mm),
// under a square root of an area an area, a factor or an exponent a pure
// number. Each Formula's value goes by 1000^dimension from metres to
// millimetres, and a point placed by one lands where it should: Q = A + f1
// = 5 m becomes 5000 mm (not 4001, the 1 left as it was). Weights (M) go by
// the weight factor, kilograms to grams by 1000. Back in metres every value
// is what it was.
TEST_F(Units, FormulaLiteralsTakeTheDimensionOfTheirPlace) {
    kx_MODEL m = kxtest::readText(R"(Vesmar 1.34 
Units: m kg
BeginModel;
Variable x / 3 L ;
Variable n / 4 ;
Variable w / 2 M ;
AbsPoint A 1 1 / 1 0 0 ;
Formula f1 / { x + 1 } L ;
Formula f2 / { x * n + 2 } L ;
Formula f3 / { ( x + 1 ) ^ 2 } L^2 ;
Formula f4 / { SQRT( x * x + 16 ) } L ;
Formula f5 / { MAX( x, 10 ) - ( 2 - 1 ) } L ;
Formula f6 / { x / 3 + 2 * 3 } L ;
Formula f7 / { 2 * x - -1 } L ;
Formula f8 / { IF( x - 4, x, 7 ) / ( 1 + n ) + 0.5 } L ;
Formula f9 / { 1 / ( x + 1 ) } L^-1 ;
Formula fw / { w * ( x + 1 ) + 0.25 } M L ;
Formula fr / { ( x + 1 ) / ( 2 * x ) + SIN( 0.5 ) } ;
RelPoint Q 1 1 / A f1 0 0 ;
EndModel;
)");
    ASSERT_NE(m, nullptr);
    kx_OBJ tol = kx_GetObjectFromName(m, "A");
    ASSERT_EQ(kx_SetObjectTolerance(tol, 0.002), 0);
    const struct {
        const char *name;
        double value; // in metres and kilograms
        int length, mass;
    } cases[] = {
        {"f1", 4, 1, 0},         {"f2", 14, 1, 0}, {"f3", 16, 2, 0},
        {"f4", 5, 1, 0},         {"f5", 9, 1, 0},  {"f6", 7, 1, 0},
        {"f7", 7, 1, 0},         {"f8", 1.9, 1, 0}, {"f9", 0.25, -1, 0},
        {"fw", 8.25, 1, 1},     {"fr", 4.0 / 6 + std::sin(0.5), 0, 0},
    };
    auto value = [&](const char *name) {
        double v = 0;
        EXPECT_TRUE(kx_GetRealValue(kx_GetObjectFromName(m, name), &v)) << name;
        return v;
    };
    for (const auto &c : cases) EXPECT_NEAR(value(c.name), c.value, 1e-12) << c.name;
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_MM_G), 0);
    for (const auto &c : cases) {
        const double f = std::pow(1000.0, c.length) * std::pow(1000.0, c.mass);
        EXPECT_NEAR(value(c.name), c.value * f, 1e-9 * c.value * f) << c.name;
    }
    double q[3];
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(m, "Q"), q));
    EXPECT_NEAR(q[0], 5000, 1e-9);
    EXPECT_NEAR(value("w"), 2000, 1e-9);
    EXPECT_NEAR(kx_GetObjectTolerance(tol), 2.0, 1e-12) << "an object's own tolerance is a length";
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_M_KG), 0);
    for (const auto &c : cases) EXPECT_NEAR(value(c.name), c.value, 1e-12 * (1 + c.value)) << c.name;
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(m, "Q"), q));
    EXPECT_NEAR(q[0], 5, 1e-12);
    EXPECT_NEAR(kx_GetObjectTolerance(tol), 0.002, 1e-15);
    kx_DestroyModel(m);
}

// A literal that has no single dimension cannot be carried: a power of
// literals added to a length (its base would be a square root of a
// length), or one literal read at two places that ask for a length and a
// pure number. The conversion says so and leaves the model as it was.
TEST_F(Units, ALiteralWithoutOneDimensionLeavesTheModelAsItWas) {
    const char *text = R"(Vesmar 1.34 
Units: m kg
BeginModel;
Variable x / 3 L ;
Formula g / { ( x + 2 ) * 3 } L ;
EndModel;
)";
    kx_MODEL m = kxtest::readText(text);
    ASSERT_NE(m, nullptr);
    kx_OBJ g = kx_GetObjectFromName(m, "g");
    // The code read back with the 2 (item 1) in place of the 3 (item 2):
    // ( x + 2 ) * 2, the 2 a length and a pure number at once.
    const uint8_t code[] = {0, 1, KXFC_ADD, 1, KXFC_MUL};
    s_UnitDimensions L{};
    kx_MakeUnitDimension(KXUD_L, 1, &L);
    ASSERT_EQ(kx_SetFormulaCode(g, code, 5, L), 0);
    kx_InvalidateObjectAndDependencies(g);
    double v = 0;
    ASSERT_TRUE(kx_GetRealValue(g, &v));
    ASSERT_EQ(v, 10);
    const std::string before = kxtest::writeText(m);
    EXPECT_EQ(kx_ConvertModelUnits(m, KXU_MM_G), KX_ERR_WRONG_UNITS_FOR_USAGE);
    EXPECT_EQ(kx_GetModelUnits(m), KXU_M_KG);
    EXPECT_EQ(kxtest::writeText(m), before);
    kx_DestroyModel(m);

    m = kxtest::readText(std::string(text).replace(std::string(text).find("( x + 2 ) * 3"), 13, "x + 2 ^ 2"));
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(kx_GetRealValue(kx_GetObjectFromName(m, "g"), &v));
    ASSERT_EQ(v, 7);
    EXPECT_EQ(kx_ConvertModelUnits(m, KXU_MM_G), KX_ERR_WRONG_UNITS_FOR_USAGE);
    EXPECT_EQ(kx_GetModelUnits(m), KXU_M_KG);
    ASSERT_TRUE(kx_GetRealValue(kx_GetObjectFromName(m, "x"), &v));
    EXPECT_EQ(v, 3);
    kx_DestroyModel(m);
}

// A graph that drives a traced point's offset gives it lengths: converted
// to millimetres the trace is the same curve x 1000 (the graph's values
// x 1000, a PolyGraph's components with it). The same graph driving a
// magnet's parameter as well cannot be carried: the conversion says so and
// changes nothing.
TEST_F(Units, GraphsDrivingALengthTakeTheLengthFactor) {
    const std::string text = R"(Vesmar 1.34 
Units: m kg
BeginModel;
AbsPoint A 1 1 / 0 0 0 ;
AbsPoint B 1 1 / 4 1 0 ;
Line L 1 1 8x1 / * A B ;
AbsBead Bd 1 1 / L 0.2 ;
RelPoint R 1 1 / Bd 0 0.5 0.5 ;
BGraph G1
    A:KXKListCount(1)
    A:KXKListSize0(3) / 2
    { 0 0.7 0.2 } ;
BGraph G2
    A:KXKListCount(1)
    A:KXKListSize0(2) / 1
    { 0.2 -0.4 } ;
PolyGraph PG
    A:KXKListCount(1)
    A:KXKListSize0(2) /
    { G1 0.6 G2 1 } ;
ProcCurve PC 1 1 8x1
    A:KXKListCount(1)
    A:KXKListSize0(3) / * R
    { Bd * PG } ;
BSurf S 1 1 4x1 4x1 0 0 0
    A:KXKListCount(1)
    A:KXKListSize0(4) / 2 2 0 0
    { A B R Bd } ;
AbsMagnet M 1 1 / S 0.3 0.3 ;
ProcSnake PS 1 1 8x1
    A:KXKListCount(1)
    A:KXKListSize0(2) / * M
    { * USE } ;
EndModel;
)";
    auto trace = [](kx_MODEL m) {
        const double t[4] = {0.1, 0.45, 0.75, 0.95};
        double p[12] = {};
        EXPECT_EQ(kx_EvalCurve(kx_GetObjectFromName(m, "PC"), t, 4, 0, 0, p), 1) << kx_GetObjectError(kx_GetObjectFromName(m, "PC"));
        return std::vector<double>(p, p + 12);
    };
    // The driving graph alone: carried.
    std::string alone = text;
    alone.erase(alone.find("BSurf S"), alone.find("EndModel;") - alone.find("BSurf S"));
    kx_MODEL m = kxtest::readText(alone);
    ASSERT_NE(m, nullptr);
    const std::vector<double> was = trace(m);
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_MM_G), 0);
    const std::vector<double> now = trace(m);
    for (size_t i = 0; i < was.size(); ++i) EXPECT_NEAR(now[i], 1000 * was[i], 1e-6) << i;
    double v = 0;
    ASSERT_EQ(kx_GetObjectReal(kx_GetObjectFromName(m, "G2"), 1, &v), 0);
    EXPECT_DOUBLE_EQ(v, -400);
    ASSERT_EQ(kx_ConvertModelUnits(m, KXU_M_KG), 0);
    const std::vector<double> back = trace(m);
    for (size_t i = 0; i < was.size(); ++i) EXPECT_NEAR(back[i], was[i], 1e-9) << i;
    kx_DestroyModel(m);
    // A component shared with a magnet's parameter: a length and a ratio.
    std::string shared = text;
    shared.replace(shared.find("USE"), 3, "G2");
    m = kxtest::readText(shared);
    ASSERT_NE(m, nullptr);
    const std::string before = kxtest::writeText(m);
    EXPECT_EQ(kx_ConvertModelUnits(m, KXU_MM_G), KX_ERR_WRONG_UNITS_FOR_USAGE);
    EXPECT_EQ(kx_GetModelUnits(m), KXU_M_KG);
    EXPECT_EQ(kxtest::writeText(m), before);
    kx_DestroyModel(m);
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

namespace {

// What a model's objects evaluate to, sampled sparsely: each point, three
// points of each curve and snake, four of each surface, the point and the
// origin of each plane and frame (lengths, by the length factor), and the
// value of each real (by the factors of its dimensions); with each object's
// error.
struct Sample {
    int error = 0;
    bool ok = false;
    std::vector<double> v;
    double factor = 1; // of a real: the length and weight factors to its powers
    bool length = true;
};

std::map<std::string, Sample> SampleModel(kx_MODEL m, double L, double W) {
    std::map<std::string, Sample> out;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) <= 0) continue;
        Sample s;
        double p[12] = {};
        switch (kx_GetObjectClass(o)) {
        case KX_CLASS_POINT:
            s.ok = kx_EvalPoint(o, p) != 0;
            s.v.assign(p, p + 3);
            break;
        case KX_CLASS_CURVE: {
            const double t[3] = {0.0, 0.37, 1.0};
            s.ok = kx_EvalCurve(o, t, 3, 0, 0, p) != 0;
            s.v.assign(p, p + 9);
            break;
        }
        case KX_CLASS_SURFACE: {
            const double uv[8] = {0, 0, 0.3, 0.6, 0.8, 0.2, 1, 1};
            s.ok = kx_EvalSurface(o, uv, 4, p) != 0;
            s.v.assign(p, p + 12);
            break;
        }
        case KX_CLASS_PLANE: {
            double n[3];
            s.ok = kx_EvalPlane(o, p, n) != 0;
            s.v.assign(p, p + 3);
            break;
        }
        case KX_CLASS_FRAME: {
            double axes[9];
            s.ok = kx_EvalFrame(o, p, axes) != 0;
            s.v.assign(p, p + 3);
            break;
        }
        case KX_CLASS_REAL: {
            s_UnitedReal r{};
            s.ok = kx_EvalReal(o, &r) != 0;
            s.v = {r.value};
            s.length = false;
            s.factor = std::pow(L, r.dims.power[KXUD_L]) * std::pow(W, r.dims.power[KXUD_M]);
            break;
        }
        default:
            s.ok = kx_ForceValidTable(o) != 0;
            break;
        }
        s.error = kx_GetObjectError(o);
        out[kx_GetObjectName(o)] = s;
    }
    return out;
}

// What a conversion does not carry yet, each for its reason: the points
// of a tabulated curve or surface come from its data file, written in the
// units it was written in.
bool KnownLeft(const std::string &file, const std::string &name) {
    static const struct {
        const char *file, *name;
    } left[] = {{"tabulated.vz2", "TC"}, {"tabulated.vz2", "TF"}};
    for (const auto &l : left)
        if (name == l.name && file.size() >= std::strlen(l.file) &&
            file.compare(file.size() - std::strlen(l.file), std::string::npos, l.file) == 0)
            return true;
    return false;
}

// Every object evaluates as it did, its numbers by the factor of their
// dimension: lengths within rounding of the model's size.
void ExpectScaled(const std::map<std::string, Sample> &was, const std::map<std::string, Sample> &now, double L,
                  bool converted, double size, const std::string &file) {
    ASSERT_EQ(was.size(), now.size()) << file;
    int off = 0;
    for (const auto &[name, a] : was) {
        if (KnownLeft(file, name)) continue;
        const Sample &b = now.at(name);
        if (a.ok != b.ok || a.error != b.error || a.v.size() != b.v.size()) {
            if (++off <= 50) ADD_FAILURE() << file << " " << name << ": ok " << a.ok << " -> " << b.ok
                                          << ", error " << a.error << " -> " << b.error;
            continue;
        }
        if (!a.ok) continue;
        for (size_t i = 0; i < a.v.size(); ++i) {
            const double f = a.length ? L : converted ? a.factor : 1.0;
            const double want = a.v[i] * f;
            const double tol = a.length ? 1e-7 * size * std::fabs(L) : 1e-9 * std::fabs(want) + 1e-300;
            if (!(std::fabs(b.v[i] - want) <= tol) && ++off <= 50)
                ADD_FAILURE() << file << " " << name << " [" << i << "]: " << a.v[i] << " x " << f
                              << " = " << want << ", got " << b.v[i];
        }
    }
    EXPECT_EQ(off, 0) << file << ": objects off";
}

// Every model of the examples and of the test data, given metres and
// converted to millimetres and back: each object evaluates as before, its
// lengths x 1000 in between and within rounding after, each real by 1000
// to the power of its dimension.
TEST(UnitConversion, EveryModelRoundTripsThroughMillimetres) {
    kxtest::SweepModelsScope scope;
    std::vector<std::string> files = kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR);
    std::vector<std::string> seeds;
    for (const auto &e : std::filesystem::directory_iterator(std::string(KX_TEST_DATA_DIR) + "/models/seeds"))
        if (e.path().extension() == ".vz2") seeds.push_back(e.path().string());
    std::sort(seeds.begin(), seeds.end());
    files.insert(files.end(), seeds.begin(), seeds.end());
    double L = 0, W = 0;
    ASSERT_EQ(kx_UnitConversionFactors(KXU_M_KG, KXU_MM_G, &L, &W), 1);
    int converted = 0;
    for (const std::string &file : files) {
        kx_MODEL m = kxtest::loadSweepModel(file);
        if (!m) continue; // a seed the reader refuses
        kx_SetModelUnits(m, KXU_M_KG);
        const double size = kx_GetModelSize(m);
        const auto before = SampleModel(m, L, W);
        ASSERT_EQ(kx_ConvertModelUnits(m, KXU_MM_G), 0) << file;
        ExpectScaled(before, SampleModel(m, 1, 1), L, true, size, file);
        ASSERT_EQ(kx_ConvertModelUnits(m, KXU_M_KG), 0) << file;
        ExpectScaled(before, SampleModel(m, 1, 1), 1.0, false, size, file);
        kx_DestroyModel(m);
        ++converted;
    }
    EXPECT_GE(converted, 20);
}

} // namespace
