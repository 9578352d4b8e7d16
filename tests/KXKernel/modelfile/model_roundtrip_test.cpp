// Writing a model, reading the text back and writing it again gives the same
// text: records of every pattern letter, lists, Variables with ranges and
// dimensions, Formulas, attributes, comments, post lines, forward
// references and an object in error.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "kxkernel/attributes.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "support/comma_locale.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/read_report_fixture.h"
#include "support/roundtrip.h"
#include "support/sweep_models.h"

using namespace kxtest;

namespace {

const char *const kRecords[] = {
    "AbsPoint a 1 1 / 0 0 0 ;",
    "AbsPoint b 2 -1 L:3 W:1.25 R:1 \"stem head\" / 1.5 0.25 -3 ;",
    "AbsPoint c 1 1 / 0 1 0 ;",
    "Variable len / 2.5 L ( 0.5, 10 ) ;",
    "Variable mass / 3 M (, 9 ) ;",
    "Variable acc / 9.81 L T^-2 ;",
    "Variable ang / 30 ;",
    "Formula f / { len * 2 + 1 } L ;",
    "Formula g / { -( len^2 ) / ( 3 - len ) + SQRT( len * len ) } L ;",
    "Formula h / { ATN2D( 1, ang ) + IF( ang - 1, 2, 3 ) } ;",
    "Formula k / { DIST( a, b ) + XPOS( c ) } L ;",
    "Formula two / { 2 } ;",
    "RelPoint rp 1 1 / a len f 0 ;",
    "PolarRelPt pr 4 1 / a 12.5 -0.5 2 ;",
    "Line l 1 1 10x1 / * a b ;",
    "BCurve bc 3 1 8x2 / * 3 { a b c } ;",
    "BGraph bg / 1 { 0 0.5 1 } ;",
    "PolyGraph pg / { * 0 * 1 } ;",
    "RevSurf s 5 1 4x1 8x2 1 / * bc l 0 360 ;",
    "AbsMagnet m1 1 1 / s 0.2 0.3 ;",
    "AbsMagnet m2 1 1 / s 0.6 0.7 ;",
    "GeoSnake gs 1 1 10x1 / * 0.5 bg 0.25 { m1 m2 } ;",
    "TabPoint tp 1 1 / \"offsets.3DA\" 3 * ;",
    "RPYFrame fr 1 1 / 7 a * 1 2 3 ;",
    "ObjectList ol / { a b c l } ;",
    "KnotList kl / { 0 0.25 0.5 1 } ;",
    "// a comment object",
    "Frobnicate zz 1 1 \"odd\" / a b ;",
    "AbsPoint tagged 1 1 A:Owner(\"yard 12\") A:Count(7) / 4 5 6 ;",
    "Line fwd 1 1 12x1 / * a later ;",
    "AbsPoint later 1 1 / 7 8 9 ;",
};

class RoundTripTest : public ReadReportTest {
protected:
    // A model made through the kernel's interface, as a host makes one.
    void buildModel() {
        kx_SetModelUnits(model, KXU_M_MT);
        kx_SetModelPlaces(model, 4);
        kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
        kx_SetModelDivMult(model, 2);
        kx_SetModelHomeView(model, 25.0, -40.0, 1);
        kx_SetLayerState(model, 5, 0);
        kx_SetModelTolerance(model, 0, 0.001);
        kx_AddModelComment(model, "hull 12");
        kx_AddModelComment(model, "second line");
        kx_AddModelPostLine(model, "Printer: A4");
        kx_AddModelPostLine(model, "View 1 2 3");
        s_AttributeDef *def = nullptr;
        ASSERT_EQ(kx_RegisterAttribute(model, "Owner", KX_ATTR_STRING, 0, &def), 0);
        ASSERT_EQ(kx_SetStringAttribute(nullptr, def, "the yard"), 0);
        ASSERT_EQ(kx_RegisterAttribute(model, "Count", KX_ATTR_INTEGER, 0, &def), 0);
        ASSERT_EQ(kx_RegisterAttribute(model, "Raw", KX_ATTR_BYTE, KX_ATTR_SYSTEM, &def), 0);
        const unsigned char raw[3] = {0x0A, 0xFF, 0x00};
        ASSERT_EQ(kx_SetBytesAttribute(nullptr, def, 3, raw), 0);
        ASSERT_EQ(kx_RegisterAttribute(model, "Scale", KX_ATTR_DOUBLE, KX_ATTR_HEX, &def), 0);
        ASSERT_EQ(kx_SetDoubleAttribute(nullptr, def, 0.1), 0);
        for (const char *r : kRecords)
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    }
};

} // namespace

TEST_F(RoundTripTest, WriteReadWriteGivesTheSameText) {
    buildModel();
    // The only report is the record of the unknown type.
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{9}) << ReportLog::dump();
    for (int formatReals : {1, 0}) {
        SCOPED_TRACE(formatReals);
        const std::string first = writeText(model, formatReals);
        ReportLog::all().clear();
        int ok = 0;
        kx_MODEL back = readText(first, &ok, 100);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(ReportLog::codes(), std::vector<int>{9}) << ReportLog::dump();
        EXPECT_EQ(writeText(back, formatReals), first);
        EXPECT_DOUBLE_EQ(kx_GetModelTolerance(back, 0), 0.001);
        s_AttributeDef *def = nullptr;
        EXPECT_NE(kx_FindAttribute(back, "DistTol", &def), 0);
        kx_DestroyModel(back);
    }
    const std::string text = writeText(model, 0);
    for (const char *piece :
         {"\nFrobnicate zz 1 1 \"odd\" / a b ;\n", "\n// a comment object\n",
          "\nLine fwd 1 1 12x1 / * a later ;\n", "\nEndModel;\nPrinter: A4\nView 1 2 3\n\n"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

// A weight too small for the six decimals of the places format is written
// with the digits it needs: the curve read back still starts at its first
// control point. Weights the format carries keep it; one it would cut is
// written whole. Unit weights likewise.
TEST_F(RoundTripTest, TinyWeightsReadBackAsWritten) {
    struct Case {
        double weight;
        const char *text; // the weight as written with places, "" for any exact text
    };
    for (const Case &c : {Case{1e-300, ""}, Case{1e-308, ""}, Case{3e-7, ""}, Case{0.25, " 0.250000 "},
                          Case{0.7071067811865476, " 0.7071067811865476 "}}) {
        for (int formatReals : {1, 0}) {
            SCOPED_TRACE(std::to_string(c.weight) + (formatReals ? " places" : " full"));
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            for (const char *r :
                 {"AbsPoint a 1 1 / 1 2 3 ;", "AbsPoint b 1 1 / 4 0 0 ;", "AbsPoint c 1 1 / 5 5 5 ;",
                  "KnotList kl / { 0 1 } ;", "NURBCurve nc 1 1 8x4 / * 2 kl { a 1 b 1 c 1 } ;"})
                ASSERT_NE(kx_CreateObjectFromSyntax(m, r, nullptr), nullptr) << r;
            kx_OBJ nc = kx_GetObjectFromName(m, "nc");
            ASSERT_EQ(kx_SetObjectReal(nc, 0, c.weight), 0);
            ASSERT_EQ(kx_SetObjectUnitWt(nc, c.weight), 0); // the unit weight follows the same rule
            kx_InvalidateObjectAndDependencies(nc);
            const std::string text = writeText(m, formatReals);
            kx_DestroyModel(m);
            if (formatReals && *c.text) EXPECT_NE(text.find(c.text), std::string::npos) << text;
            kx_MODEL back = readText(text);
            ASSERT_NE(back, nullptr);
            kx_OBJ rc = kx_GetObjectFromName(back, "nc");
            double w = NAN, p[3] = {NAN, NAN, NAN};
            ASSERT_EQ(kx_GetObjectReal(rc, 0, &w), 0);
            if (!*c.text) EXPECT_EQ(w, c.weight) << text;
            if (!*c.text) EXPECT_EQ(kx_GetObjectUnitWt(rc), c.weight) << text;
            EXPECT_NEAR(kx_GetObjectUnitWt(rc), c.weight, 1e-3 * c.weight) << text;
            ASSERT_EQ(kx_CurvePt(rc, 0.0, p), 1) << kx_GetObjectError(rc);
            EXPECT_NEAR(p[0], 1.0, 1e-9);
            EXPECT_NEAR(p[1], 2.0, 1e-9);
            EXPECT_NEAR(p[2], 3.0, 1e-9);
            kx_DestroyModel(back);
        }
    }
}

// A unit weight of -0 is the zero the file gives back (the record writes no
// weight of zero): set, built or read, it is kept as 0, and a model keeps it
// through a save in either mode.
TEST_F(RoundTripTest, NegativeZeroWeightsAreKeptAsTheFileGivesThemBack) {
    for (const char *r : {"AbsPoint a 1 1 / 1 2 3 ;", "AbsPoint b 1 1 / 4 0 0 ;",
                          "Line read 1 1 1x2 W:-0 / * a b ;", "Line made 1 1 1x2 W:2 / * a b ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    kx_OBJ made = kx_GetObjectFromName(model, "made");
    ASSERT_EQ(kx_SetObjectUnitWt(made, -0.0), 0);
    for (const char *name : {"read", "made"}) {
        const double w = kx_GetObjectUnitWt(kx_GetObjectFromName(model, name));
        EXPECT_EQ(w, 0.0) << name;
        EXPECT_FALSE(std::signbit(w)) << name;
        for (int formatReals : {1, 0}) {
            kx_MODEL back = readText(writeText(model, formatReals));
            ASSERT_NE(back, nullptr);
            EXPECT_FALSE(std::signbit(kx_GetObjectUnitWt(kx_GetObjectFromName(back, name)))) << name;
            kx_DestroyModel(back);
        }
    }
}

// A Formula literal whose value is whole and beyond 32 bits is printed
// without a point ("4294967296"): it reads back as the number it is, as the
// same digits do in a record's arguments and in a Variable.
TEST_F(RoundTripTest, WholeFormulaLiteralsBeyond32BitsReadBack) {
    const char *text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                       "Variable x / 3 L ;\n"
                       "Formula f1 / { 4294967296.0 * x } L ;\n"
                       "Formula f2 / { 2147483648.0 + 1e15 } ;\n"
                       "Formula f3 / { 99999999999 * x - 2147483647 * x } L ;\n"
                       "EndModel;\n";
    const double want[] = {4294967296.0 * 3, 2147483648.0 + 1e15, 99999999999.0 * 3 - 2147483647.0 * 3};
    ReportLog::install();
    kx_MODEL m = readText(text);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(ReportLog::all().empty()) << ReportLog::dump();
    const std::string written = writeText(m, 0);
    EXPECT_NE(written.find("{ 4294967296 * x }"), std::string::npos) << written;
    kx_MODEL back = readText(written);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(ReportLog::all().empty()) << ReportLog::dump() << written;
    for (kx_MODEL mm : {m, back})
        for (int k = 0; k < 3; ++k) {
            const std::string name = "f" + std::to_string(k + 1);
            s_UnitedReal r{};
            ASSERT_EQ(kx_EvalReal(kx_GetObjectFromName(mm, name.c_str()), &r), 1) << name;
            EXPECT_EQ(r.value, want[k]) << name;
        }
    EXPECT_EQ(writeText(back, 0), written);
    kx_SetCallback(KXCB_READ_REPORT, nullptr);
    kx_DestroyModel(back);
    kx_DestroyModel(m);
}

// The text of a model does not depend on the process locale.
TEST_F(RoundTripTest, CommaDecimalLocaleReadsTheSameModel) {
    buildModel();
    const std::string text = writeText(model, 0);
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    kx_MODEL back = readText(text);
    const std::string again = writeText(back, 0);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(again, text);
    double y = 0;
    kx_GetObjectReal(kx_GetObjectFromName(back, "b"), 1, &y);
    EXPECT_DOUBLE_EQ(y, 0.25);
}

// Objects keep their own tolerances through a save and a read.
TEST(ObjectTolerances, SurviveAWriteAndARead) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kx_SetModelTolerance(m, 0, 0.25);
    kx_OBJ p = kxtest::point(m, "p", 1, 2, 3);
    kx_SetObjectFormatted(p, 1);
    ASSERT_EQ(kx_SetObjectTolerance(p, 0.5), 0);
    char path[] = "/tmp/kxtolXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(kx_SaveModelToFile(path, m, 0, 0), 0);
    kx_MODEL r = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(path, nullptr, &r), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(kx_GetModelTolerance(r, 0), 0.25);
    EXPECT_DOUBLE_EQ(kx_GetObjectTolerance(kx_GetObjectFromName(r, "p")), 0.5);
    std::remove(path);
    kx_DestroyModel(r);
    kx_DestroyModel(m);
    kx_AccessDone();
}

// Long texts: every text a setter takes is written and read back whole, and
// a text longer than the reader keeps is refused where it is set (610), the
// old value left in place. Each kind at its longest and at 300 characters.
TEST_F(ReadReportTest, LongTextsAreReadBackWholeOrRefusedWhenSet) {
    kx_OBJ p = kx_CreateObjectFromSyntax(model, "AbsPoint p 1 1 / 1 2 3 ;", nullptr);
    kx_OBJ note = kx_CreateObjectFromSyntax(model, "// note", nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(note, nullptr);
    s_AttributeDef *owner = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "Owner", KX_ATTR_STRING, 0, &owner), 0);
    const std::string tooLong(300, 'x');
    auto text = [](size_t n, char c) { return std::string(n, c); };
    struct Kind {
        const char *what;
        size_t longest;
        std::function<int(const char *)> set;
    } kinds[] = {
        {"comment", 255, [&](const char *s) { return kx_AddModelComment(model, s); }},
        {"post line", 254, [&](const char *s) { return kx_AddModelPostLine(model, s); }},
        {"remark", 255, [&](const char *s) { return kx_SetObjectRemark(p, s); }},
        {"string", 255, [&](const char *s) { return kx_SetObjectStr(note, 0, s); }},
        {"string attribute", 255, [&](const char *s) { return kx_SetStringAttribute(p, owner, s); }},
    };
    char letter = 'a';
    std::vector<std::string> kept;
    for (const Kind &k : kinds) {
        EXPECT_EQ(k.set(tooLong.c_str()), KX_ERR_TEXT_TOO_LONG) << k.what;
        EXPECT_EQ(k.set(text(k.longest + 1, 'y').c_str()), KX_ERR_TEXT_TOO_LONG) << k.what;
        kept.push_back(text(k.longest, letter++));
        EXPECT_EQ(k.set(kept.back().c_str()), 0) << k.what;
    }
    // Nothing refused was stored.
    EXPECT_EQ(kx_NModelComments(model), 1);
    EXPECT_EQ(kx_NModelPostLines(model), 1);

    const std::string saved = writeText(model, 0);
    ReportLog::all().clear();
    int ok = 0;
    kx_MODEL back = readText(saved, &ok, 100);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(ReportLog::codes().empty()) << ReportLog::dump();
    ASSERT_EQ(kx_NModelComments(back), 1);
    EXPECT_EQ(kx_GetModelComment(back, 0), kept[0]);
    ASSERT_EQ(kx_NModelPostLines(back), 1);
    EXPECT_EQ(kx_GetModelPostLine(back, 0), kept[1]);
    kx_OBJ p2 = kx_GetObjectFromName(back, "p");
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(kx_GetObjectError(p2), 0);
    ASSERT_NE(kx_GetObjectRemark(p2), nullptr);
    EXPECT_EQ(kx_GetObjectRemark(p2), kept[2]);
    s_AttributeDef *owner2 = nullptr;
    ASSERT_EQ(kx_FindAttribute(back, "Owner", &owner2), 0);
    ASSERT_NE(kx_GetStringAttributePtr(p2, owner2), nullptr);
    EXPECT_EQ(kx_GetStringAttributePtr(p2, owner2), kept[4]);
    bool noteFound = false;
    for (kx_OBJ o = kx_GetModelFirstObj(back); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) == kx_GetObjectType(note)) {
            noteFound = true;
            EXPECT_EQ(kx_GetObjectError(o), 0);
            ASSERT_NE(kx_GetObjectStr(o, 0), nullptr);
            EXPECT_EQ(kx_GetObjectStr(o, 0), kept[3]);
        }
    EXPECT_TRUE(noteFound);
    EXPECT_EQ(writeText(back, 0), saved);
    kx_DestroyModel(back);
}

namespace {

// What each object of a model evaluates to, sampled sparsely: a point, three
// points of a curve, four of a surface, a real's value; with its error.
std::map<std::string, Evaluated> SampleObjects(kx_MODEL m) {
    std::map<std::string, Evaluated> out;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) <= 0) continue;
        Evaluated e;
        double p[12] = {};
        switch (kx_GetObjectClass(o)) {
        case KX_CLASS_POINT:
            e.ok = kx_EvalPoint(o, p);
            e.v.assign(p, p + 3);
            break;
        case KX_CLASS_CURVE: {
            const double t[3] = {0.0, 0.37, 1.0};
            e.ok = kx_EvalCurve(o, t, 3, 0, 0, p);
            e.v.assign(p, p + 9);
            break;
        }
        case KX_CLASS_SURFACE: {
            const double uv[8] = {0, 0, 0.3, 0.6, 0.8, 0.2, 1, 1};
            e.ok = kx_EvalSurface(o, uv, 4, p);
            e.v.assign(p, p + 12);
            break;
        }
        case KX_CLASS_REAL:
            e.ok = kx_GetRealValue(o, p);
            e.v.assign(p, p + 1);
            break;
        default:
            e.ok = kx_ForceValidTable(o);
            break;
        }
        if (!e.ok) e.v.clear();
        e.error = kx_GetObjectError(o);
        out[kx_GetObjectName(o)] = e;
    }
    return out;
}

} // namespace

// A number that is not a length keeps its value through a save with the
// model's places and a read: a point placed by two angles 10 m from its
// centre (in millimetres, at three places) stays where it was, where angles
// cut to four decimals moved it some 0.006 mm; a bead's parameter and a
// curve's weight likewise.
TEST(PlacesRoundTrip, AnglesParametersAndWeightsMoveNothing) {
    kx_AccessInit(nullptr);
    kx_MODEL m = readText("Vesmar 1.34 \nUnits: mm g\nPlaces: 3\nBeginModel;\n"
                          "AbsPoint c 1 1 / 100 200 300 ;\n"
                          "PolarRelPt q 1 1 / c 33.123456789 12.987654321 10000 ;\n"
                          "AbsPoint e 1 1 / 5000 0 0 ;\n"
                          "KnotList kl / { 0 1 } ;\n"
                          "NURBCurve nc 1 1 8x4 / * 2 kl { c 1 e 0.7071067811865476 q 1 } ;\n"
                          "AbsBead bd 1 1 / nc 0.123456789 ;\nEndModel;\n");
    ASSERT_NE(m, nullptr);
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) kx_SetObjectFormatted(o, 1);
    kx_MODEL back = readText(writeText(m, 1));
    ASSERT_NE(back, nullptr);
    for (const char *name : {"q", "bd"}) {
        double a[3], b[3];
        ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(m, name), a));
        ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(back, name), b));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], a[i], 1e-9) << name << " " << i;
    }
    kx_DestroyModel(back);
    kx_DestroyModel(m);
    kx_AccessDone();
}

// Every model of the examples and of the test data, written with its places
// and read back: every object evaluates as before, within half a unit of
// the last place the model keeps for its lengths (a length is rounded to
// the places only within a thousandth of the model's tolerance, and not at
// all without one), and nothing else moves it further.
TEST(PlacesRoundTrip, EveryModelReadsBackWithinItsPlaces) {
    kxtest::SweepModelsScope scope;
    int models = 0;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        SCOPED_TRACE(file);
        kx_MODEL m = kxtest::loadSweepModel(file);
        ASSERT_NE(m, nullptr);
        const double half = 0.5 * std::pow(10.0, -kx_GetModelPlaces(m));
        const auto before = SampleObjects(m);
        kx_MODEL back = readText(writeText(m, 1));
        ASSERT_NE(back, nullptr);
        kx_SetModelFilename(back, file.c_str());
        const auto after = SampleObjects(back);
        ASSERT_EQ(after.size(), before.size());
        int off = 0;
        for (const auto &[name, want] : before) {
            const Evaluated &got = after.at(name);
            bool same = got.ok == want.ok && got.error == want.error && got.v.size() == want.v.size();
            for (size_t i = 0; same && i < got.v.size(); ++i)
                same = std::fabs(got.v[i] - want.v[i]) <= half * (1 + 1e-9) + 1e-12 * std::fabs(want.v[i]);
            if (!same && ++off <= 10) ADD_FAILURE() << name << " moved";
        }
        // The numbers that are not lengths (angles, parameters, weights of
        // control points, ratios) read back exactly.
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            kx_OBJ r = kx_GetObjectFromName(back, kx_GetObjectName(o));
            if (kx_GetObjectType(o) <= 0 || !r) continue;
            for (int i = 0; i < kx_NRealsAndRealSups(o); ++i) {
                int index = 0;
                char letter = 0;
                double a = 0, b = 0;
                int32_t dims = 0;
                int literal = 0;
                if (!kx_PatternArgToItemIndex(o, 0, i, &index, &letter) || letter == 'f' ||
                    kx_GetObjectUnitedReal(o, i, &a, &dims, &literal) != 0 || !literal)
                    continue;
                ASSERT_EQ(kx_GetObjectUnitedReal(r, i, &b, &dims, &literal), 0);
                if (a != b && ++off <= 10)
                    ADD_FAILURE() << kx_GetObjectName(o) << " real " << i << " '" << letter << "': " << a << " read back as " << b;
            }
        }
        kx_DestroyModel(back);
        kx_DestroyModel(m);
        ++models;
    }
    EXPECT_GE(models, 10);
}

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<double> pointValues(kx_MODEL m, const char *name) {
    kx_OBJ o = kx_GetObjectFromName(m, name);
    std::vector<double> v;
    for (int i = 0; o && i < kx_NRealsAndRealSups(o); ++i) {
        double x = 0;
        int32_t dims = 0;
        int literal = 0;
        if (kx_GetObjectUnitedReal(o, i, &x, &dims, &literal) == 0) v.push_back(x);
    }
    return v;
}

} // namespace

// Full precision gives back every finite double bit for bit: the largest
// double (which 16 figures round past the largest, so that it overflowed
// on reading), a negative zero (whose sign the angle of a point on the
// centre plane depends on), subnormals, and numbers that need 17 figures.
// The program's undo images are written so.
TEST_F(ReadReportTest, FullPrecisionGivesBackEveryDoubleBitForBit) {
    const double big = DBL_MAX;
    const std::vector<std::vector<double>> coordinates = {
        {big, -big, -0.0}, {1e-320, 5e-324, 0.1 + 0.2}, {1.0 / 3.0, -2.2250738585072014e-308, 123456789.12345679},
        {4.9406564584124654e-322, 1e22, -1e-300}};
    std::vector<kx_OBJ> points;
    for (size_t i = 0; i < coordinates.size(); ++i) {
        const std::string name = "p" + std::to_string(i);
        const auto &c = coordinates[i];
        kx_OBJ p = build(model, name.c_str(), "AbsPoint", {c[0], c[1], c[2]});
        ASSERT_NE(p, nullptr);
        kx_SetObjectFormatted(p, 1);
        points.push_back(p);
    }
    ASSERT_EQ(kx_SetObjectUnitWt(points[0], big), 0);
    ASSERT_EQ(kx_SetObjectUnitWt(points[1], 1e-320), 0);
    kx_OBJ z = build(model, "z", "AbsPoint", {1.0, -0.0, 0.0});
    ASSERT_NE(z, nullptr);
    kx_SetObjectFormatted(z, 1);
    kx_OBJ ang = kx_CreateObjectFromSyntax(model, "Formula ang / { ATN2D( YPOS( z ), -1 ) } ;", nullptr);
    ASSERT_NE(ang, nullptr);
    double before = 0;
    ASSERT_EQ(kx_GetRealValue(ang, &before), 1);
    EXPECT_EQ(before, -180.0);

    ReportLog::all().clear();
    const std::string text = writeText(model, 0);
    int ok = 0;
    kx_MODEL back = readText(text, &ok);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{}) << ReportLog::dump() << text;
    for (size_t i = 0; i < coordinates.size(); ++i) {
        const std::string name = "p" + std::to_string(i);
        SCOPED_TRACE(name);
        kx_OBJ p = kx_GetObjectFromName(back, name.c_str());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(kx_GetObjectError(p), 0);
        const std::vector<double> got = pointValues(back, name.c_str());
        ASSERT_EQ(got.size(), 3u);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameBits(got[k], coordinates[i][k])) << k << " " << got[k];
    }
    EXPECT_TRUE(sameBits(kx_GetObjectUnitWt(kx_GetObjectFromName(back, "p0")), big));
    EXPECT_TRUE(sameBits(kx_GetObjectUnitWt(kx_GetObjectFromName(back, "p1")), 1e-320));
    double after = 0;
    ASSERT_EQ(kx_GetRealValue(kx_GetObjectFromName(back, "ang"), &after), 1);
    EXPECT_EQ(after, -180.0);
    // Written again, the records are the same.
    const std::string again = writeText(back, 0);
    EXPECT_EQ(again.substr(again.find("BeginModel;")), text.substr(text.find("BeginModel;")));
    kx_DestroyModel(back);
}

// The reader takes the texts of the shortest forms exactly, whatever the
// process locale: a negative zero, a subnormal, the largest double.
TEST_F(ReadReportTest, ShortestNumberTextsReadExactly) {
    const char *text = "Vesmar 1.34 \nBeginModel;\nAbsPoint p 1 1 / -0 1e-320 1.7976931348623157e+308 ;\n"
                       "AbsPoint q 1 1 / -0.0 5e-324 -1.7976931348623157e308 ;\nEndModel;\n";
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma);
        const std::string old = std::setlocale(LC_ALL, nullptr);
        if (comma && !kxtest::useCommaDecimalLocale()) continue;
        ReportLog::all().clear();
        kx_MODEL m = readText(text);
        std::setlocale(LC_ALL, old.c_str());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ReportLog::codes(), std::vector<int>{}) << ReportLog::dump();
        const std::vector<double> p = pointValues(m, "p"), q = pointValues(m, "q");
        ASSERT_EQ(p.size(), 3u);
        ASSERT_EQ(q.size(), 3u);
        EXPECT_TRUE(sameBits(p[0], -0.0));
        EXPECT_TRUE(sameBits(p[1], 1e-320));
        EXPECT_TRUE(sameBits(p[2], DBL_MAX));
        EXPECT_TRUE(sameBits(q[0], -0.0));
        EXPECT_TRUE(sameBits(q[1], 5e-324));
        EXPECT_TRUE(sameBits(q[2], -DBL_MAX));
        kx_DestroyModel(m);
    }
}

namespace {

// The root section of a 10 m yacht's fin in metres: the upper side of a NACA
// 0012 of 1.2 m chord at cosine-spaced stations (the nose ordinates are a
// few millimetres), as control points of a curve, and a round point.
kx_MODEL finModel(double tolerance) {
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kx_SetModelUnits(m, KXU_M_KG);
    kx_SetModelPlaces(m, 3);
    kx_SetModelTolerance(m, 0, tolerance);
    const double chord = 1.2, t = 0.12;
    std::string list;
    for (int i = 0; i <= 12; ++i) {
        const double x = chord * 0.5 * (1 - std::cos(M_PI * i / 12.0)), u = x / chord;
        const double y = 5 * t * chord *
                         (0.2969 * std::sqrt(u) - u * (0.1260 + u * (0.3516 - u * (0.2843 - u * 0.1015))));
        const std::string name = "u" + std::to_string(i);
        kx_SetObjectFormatted(build(m, name.c_str(), "AbsPoint", {x, y, 0.35}), 1);
        list += " " + name;
    }
    kx_OBJ round = build(m, "round", "AbsPoint", {0.5, 0.025, 0.35});
    kx_SetObjectFormatted(round, 1);
    kx_OBJ foil = kx_CreateObjectFromSyntax(m, ("BCurve foil 3 1 40x4 / * 3 {" + list + " } ;").c_str(), nullptr);
    kx_SetObjectFormatted(foil, 1);
    return m;
}

// Points and curvature of the fin curve near its nose and along it.
std::vector<double> foilSamples(kx_MODEL m) {
    std::vector<double> out;
    kx_OBJ foil = kx_GetObjectFromName(m, "foil");
    const double params[] = {0.0, 0.01, 0.03, 0.1, 0.5, 0.9};
    double d[6 * 3 * 3];
    if (!foil || !kx_EvalCurve(foil, params, 6, 0, 2, d)) return out;
    for (int i = 0; i < 6; ++i) {
        const double *p = d + i * 9, *a = p + 3, *b = p + 6;
        const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double speed = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        out.insert(out.end(), p, p + 3);
        out.push_back(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / (speed * speed * speed));
    }
    return out;
}

} // namespace

// Saving at the model's places keeps the geometry the model evaluates: with
// no distance tolerance a length reads back as the very number it was (the
// fin's ordinates rounded to the millimetre changed the curvature at its
// nose by 4 per cent, enough to fail a fillet along its root); with a
// tolerance, within a thousandth of it. The places stay the format of what
// they carry (0.5 is "0.500").
TEST(PlacesRoundTrip, LengthsComeBackWithinAThousandthOfTheTolerance) {
    kx_AccessInit(nullptr);
    for (double tolerance : {0.0, 0.001}) {
        SCOPED_TRACE(tolerance);
        kx_MODEL m = finModel(tolerance);
        ASSERT_NE(kx_GetObjectFromName(m, "foil"), nullptr);
        const std::vector<double> before = foilSamples(m);
        ASSERT_EQ(before.size(), 24u);
        const std::string text = writeText(m, 1);
        EXPECT_NE(text.find("AbsPoint round 1 1 / 0.500 0.025 0.350 ;"), std::string::npos) << text;
        EXPECT_NE(text.find("\nPlaces: 3\n"), std::string::npos);
        int ok = 0;
        kx_MODEL back = readText(text, &ok);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ok, 1);
        const double budget = tolerance * 1e-3;
        for (int i = 0; i <= 12; ++i) {
            const std::string name = "u" + std::to_string(i);
            const std::vector<double> a = pointValues(m, name.c_str()), b = pointValues(back, name.c_str());
            ASSERT_EQ(b.size(), a.size()) << name;
            for (size_t k = 0; k < a.size(); ++k) {
                if (tolerance == 0)
                    EXPECT_TRUE(sameBits(a[k], b[k])) << name << " " << k << ": " << a[k] << " read back as " << b[k];
                else
                    EXPECT_LE(std::fabs(a[k] - b[k]), budget) << name << " " << k;
            }
        }
        const std::vector<double> after = foilSamples(back);
        ASSERT_EQ(after.size(), before.size());
        for (size_t k = 0; k < before.size(); ++k) {
            if (tolerance == 0)
                EXPECT_EQ(after[k], before[k]) << k;
            else
                EXPECT_NEAR(after[k], before[k], 1e-3 * std::fabs(before[k]) + 10 * budget) << k;
        }
        kx_DestroyModel(back);
        kx_DestroyModel(m);
    }
    kx_AccessDone();
}

// A comment keeps its leading blanks through a save in either writer mode
// and a read, whether it heads the model or stands among the records, and
// a text read from a file is written back as it was read. A post line the
// file cannot give back (an empty one, which the reader drops) is refused,
// or taken out where it replaces one.
TEST_F(ReadReportTest, CommentsKeepTheirBlanksAndEmptyPostLinesAreRefused) {
    const std::vector<std::string> comments = {"", " lead", "  two", "\tTab", "trail  ", "plain"};
    for (const std::string &c : comments)
        ASSERT_EQ(kx_AddModelComment(model, c.c_str()), 0) << c;
    kx_OBJ note = kx_CreateObjectFromSyntax(model, "// note", nullptr);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(kx_SetObjectStr(note, 0, "   indented note"), 0);
    EXPECT_EQ(kx_AddModelPostLine(model, ""), KX_ATTR_BADTEXT);
    // Set empty, a line is taken out, as the file would give it back; the
    // empty text is never added.
    ASSERT_EQ(kx_AddModelPostLine(model, "Animate p 2"), 0);
    ASSERT_EQ(kx_AddModelPostLine(model, "  Animate 1"), 0);
    EXPECT_EQ(kx_SetPostLine(model, "Animate", ""), 1);
    EXPECT_EQ(kx_SetPostLine(model, "Printer", ""), 0);
    ASSERT_EQ(kx_NModelPostLines(model), 1);
    EXPECT_STREQ(kx_GetModelPostLine(model, 0), "  Animate 1");
    auto noteText = [](kx_MODEL m) {
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == 0) return std::string(kx_GetObjectStr(o, 0) ? kx_GetObjectStr(o, 0) : "");
        return std::string("<none>");
    };
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        const std::string saved = writeText(model, mode);
        ReportLog::all().clear();
        int ok = 0;
        kx_MODEL back = readText(saved, &ok);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ok, 1);
        EXPECT_TRUE(ReportLog::codes().empty()) << ReportLog::dump();
        std::vector<std::string> read;
        for (int i = 0; i < kx_NModelComments(back); ++i) read.push_back(kx_GetModelComment(back, i));
        EXPECT_EQ(read, comments);
        EXPECT_EQ(noteText(back), "   indented note");
        ASSERT_EQ(kx_NModelPostLines(back), 1);
        EXPECT_STREQ(kx_GetModelPostLine(back, 0), "  Animate 1");
        EXPECT_EQ(writeText(back, mode), saved);
        kx_DestroyModel(back);
    }
}
