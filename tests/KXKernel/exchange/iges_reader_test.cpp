// IGES reader: round trips of every exportable curve type, unit factors,
// section and delimiter faults, and entities with bad references or counts
// that are reported and skipped while the rest of the file imports.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "../../../KXKernel/src/core/work_counts.h"
#include "../../../KXKernel/src/exchange/real_text.h"
#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

namespace {

using Reports = kxtest::IgesReports;

class IgesReader : public kxtest::KernelTest {
protected:
    void make(const char *r) { ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r; }
    int read(const std::string &text, kx_MODEL into = nullptr) {
        const std::string path = dir.write("in.igs", text);
        return readPath(path, into);
    }
    int readPath(const std::string &path, kx_MODEL into = nullptr) {
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        opt.flags = flags;
        rep.callback = &Reports::take;
        rep.user = &reports;
        opt.report = &rep;
        opt.layers[0] = 254;
        opt.layers[1] = 253;
        opt.layers[2] = 252;
        opt.layers[3] = 251;
        return kx_ReadIges(path.c_str(), into ? into : model, &opt);
    }
    std::vector<kx_OBJ> curves(kx_MODEL m) { return kxtest::objectsOfClass(m, KX_CLASS_CURVE); }
    kxtest::ScratchDir dir;
    Reports reports;
    tagKX_IGES_REPORT rep;
    uint32_t flags = 0;
};

// The attribute of a model (null owner) or object as text, "-" without one.
std::string attr(kx_MODEL m, kx_OBJ owner, const char *name) {
    s_AttributeDef *d = nullptr;
    if (kx_FindAttribute(m, name, &d) != 0) return "(none)";
    if (kx_HasAttrInstance(owner, d) != 0) return "-";
    char b[256] = "";
    kx_FormatAttributeValue(owner, d, b, sizeof b);
    return b;
}

// The option flags: Start lines and Global parameters kept as model
// attributes, entity labels and subscripts as object attributes, labels
// checked, and numbers whose delimiter is on the next line refused.
TEST_F(IgesReader, OptionFlagsKeepStartGlobalLabelsAndSubscripts) {
    const std::string global =
        ",,4HSEND,6Hf.iges,3HCAD,3H1.0,32,38,6,308,15,,1.,2,2HMM,1,0.,13H260101.120000,"
        "0.001,1000.,1HA,1HO,10,0,13H260101.120000;";
    std::vector<kxtest::IgesEnt> ents = {{116, "116,1.,2.,3.,0;"}, {116, "116,4.,5.,6.,0;"}};
    ents[0].label = "PT1";
    ents[0].subscript = 7;
    const std::string file = kxtest::igesFile(ents, global);

    // Without flags nothing of the kind is kept.
    ASSERT_EQ(read(file), 0);
    EXPECT_EQ(attr(model, nullptr, "IGES_START00"), "(none)");
    EXPECT_EQ(attr(model, nullptr, "IGES_GLOBAL_pSystemID"), "(none)");
    EXPECT_EQ(attr(model, nullptr, "L"), "(none)");

    flags = IGESF_START_ATTRIBUTES | IGESF_GLOBAL_ATTRIBUTES | IGESF_LABELS | IGESF_SUBSCRIPTS;
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    ASSERT_EQ(read(file, m), 0);
    EXPECT_EQ(attr(m, nullptr, "IGES_START00"), "\"test" + std::string(68, ' ') + "\"");
    const std::pair<const char *, const char *> global26[] = {
        {"IGES_GLOBAL_parameterDelimiter", "\",\""},
        {"IGES_GLOBAL_recordDelimiter", "\";\""},
        {"IGES_GLOBAL_pProdIdSender", "\"SEND\""},
        {"IGES_GLOBAL_pSystemID", "\"CAD\""},
        {"IGES_GLOBAL_nbBitsForInt", "32"},
        {"IGES_GLOBAL_pProdIdReceiver", "-"}, // empty: its default
        {"IGES_GLOBAL_modelSpaceScale", "1"},
        {"IGES_GLOBAL_unitFlag", "2"},
        {"IGES_GLOBAL_pUnitName", "\"MM\""},
        {"IGES_GLOBAL_maxCoordinateValue", "1000"},
        {"IGES_GLOBAL_IGESSpecNumber", "10"},
        {"IGES_GLOBAL_pModelLastModDate", "\"260101.120000\""},
        {"IGES_GLOBAL_p26thField", "-"},
    };
    for (const auto &g : global26)
        EXPECT_EQ(attr(m, nullptr, g.first), g.second) << g.first;
    s_AttributeDef *res = nullptr;
    double resolution = 0;
    ASSERT_EQ(kx_FindAttribute(m, "IGES_GLOBAL_minResolution", &res), 0);
    EXPECT_EQ(kx_GetDoubleAttribute(nullptr, res, &resolution), 0);
    EXPECT_EQ(resolution, 0.001);
    const auto pts = kxtest::objectsOfClass(m, KX_CLASS_POINT);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(attr(m, pts[0], "L"), "\"PT1\"");
    EXPECT_EQ(attr(m, pts[0], "S"), "7");
    EXPECT_EQ(attr(m, pts[1], "L"), "-");
    EXPECT_EQ(attr(m, pts[1], "S"), "0");
    // The Global names exist now: a second import that would register them
    // again fails with the registration's error.
    EXPECT_EQ(read(file, m), KX_ERR_ATTR_DUPLICATE);
    kx_DestroyModel(m);

    // Checked labels hold letters and digits only.
    flags = IGESF_LABELS | IGESF_CHECK_LABELS;
    m = kx_CreateModel("Vesmar", nullptr);
    EXPECT_EQ(read(file, m), 0);
    ents[0].label = "P-1";
    EXPECT_EQ(read(kxtest::igesFile(ents, global), m), KX_ERR_IGES_DIRECTORY_LABEL);
    kx_DestroyModel(m);

    // A number that runs to column 64 has its delimiter on the next line.
    const std::string split = "116,1.,2.,3." + std::string(52, '0') + ",0;";
    ASSERT_EQ(split.find(",0;"), 64u);
    for (uint32_t f : {0u, uint32_t(IGESF_DELIMITER_ON_LINE)}) {
        flags = f;
        reports.items.clear();
        m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(kxtest::igesFile({{116, split}}, global), m), 0);
        EXPECT_EQ(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_NUMBER_SPLIT_ACROSS_LINES), f != 0);
        EXPECT_EQ(kxtest::objectsOfClass(m, KX_CLASS_POINT).size(), f ? 0u : 1u);
        kx_DestroyModel(m);
    }
}

TEST_F(IgesReader, RoundTripOfEveryCurveTypeEvaluatesToTheSamePoints) {
    for (const char *r : kxtest::igesCurveModel())
        make(r);
    std::vector<const char *> names = kxtest::igesCurveNames();
    names.push_back("p");
    const std::string path = dir.file("rt.igs");
    ASSERT_EQ(kxtest::writeIges(model, names, path), 1);
    kx_MODEL back = kx_CreateModel("Vesmar", nullptr);
    ASSERT_EQ(readPath(path, back), 0);
    const auto in = curves(back);
    for (const auto &r : reports.items)
        EXPECT_EQ(r[0], IGESMSG_GLOBAL) << "no entity fails: " << r[1] << " " << r[2] << " " << r[3];
    ASSERT_EQ(in.size(), kxtest::igesCurveNames().size());
    const double size = 10;
    for (size_t i = 0; i < in.size(); ++i) {
        kx_OBJ orig = kx_GetObjectFromName(model, kxtest::igesCurveNames()[i]);
        EXPECT_STREQ(kx_GetObjectName(in[i]), kx_GetObjectName(orig)) << "names travel as name properties";
        // The circle comes back as an arc, every other curve as a NURB curve.
        const bool circle = std::string(kx_GetObjectName(orig)) == "circle";
        ASSERT_EQ(kx_GetObjectType(in[i]), circle ? KX_TYPE_ARC : KX_TYPE_NURBCURVE);
        const auto pts = circle ? kxtest::sampleCurve(in[i], 40) : kxtest::nurbCurvePoints(in[i], 40);
        ASSERT_FALSE(pts.empty());
        if (kx_GetObjectType(orig) == KX_TYPE_NURBCURVE) {
            // Same record, same parametrisation: compared point by point.
            const auto ref = kxtest::nurbCurvePoints(orig, 40);
            ASSERT_EQ(ref.size(), pts.size());
            for (size_t k = 0; k < pts.size(); ++k)
                EXPECT_NEAR(pts[k], ref[k], 1e-9 * size);
        } else {
            for (size_t k = 0; k < pts.size(); k += 3)
                EXPECT_LT(kxtest::distanceToCurve(orig, &pts[k]), 1e-9 * size)
                    << kx_GetObjectName(orig) << " " << k / 3;
        }
        // Both ends agree too, so the imported curve covers the whole original.
        double a[3], b[3];
        ASSERT_TRUE(kx_CurvePt(orig, 0, a) && kx_CurvePt(orig, 1, b));
        EXPECT_NEAR(pts[0], a[0], 1e-9 * size);
        EXPECT_NEAR(pts[pts.size() - 2], b[1], 1e-9 * size);
        EXPECT_NEAR(pts[pts.size() - 1], b[2], 1e-9 * size);
    }
    kx_OBJ p = kx_GetObjectFromName(back, "p");
    ASSERT_NE(p, nullptr);
    double q[3];
    ASSERT_TRUE(kx_EvalPoint(p, q));
    EXPECT_DOUBLE_EQ(q[0], 1);
    EXPECT_DOUBLE_EQ(q[1], 2);
    EXPECT_DOUBLE_EQ(q[2], 3);
}

// Numbers written with many more characters than a line holds: each is
// taken whole and read to the value strtod gives the same text (the point's
// record keeps sixteen digits, and these values need no more). Cut at 64
// characters they would read as 0, 1e60, -0 and 0. A long text that is no
// number is reported with its entity, never half read.
TEST_F(IgesReader, LongNumbersReadToTheirWholeValue) {
    const std::string x = "0." + std::string(90, '0') + "15";             // 1.5e-91
    const std::string y = "1" + std::string(60, '0') + ".0000000000E-50"; // 1e10
    const std::string z = "-" + std::string(70, '0') + "2.5";             // -2.5
    const std::string tol = "0." + std::string(76, '0') + "1E74";         // 1e-3
    for (const std::string *t : {&x, &y, &z, &tol})
        ASSERT_GE(t->size(), 70u);
    const std::string global = ",,,,,,32,38,6,308,15,,1.,2,2HMM,1,0.,," + tol + ",1000.,,,10,0,;";
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    ASSERT_EQ(read(kxtest::igesFile({{116, "116," + x + "," + y + "," + z + ",0;"}}, global), m), 0);
    EXPECT_EQ(kx_GetModelTolerance(m, 0), std::strtod(tol.c_str(), nullptr));
    const auto points = kxtest::objectsOfClass(m, KX_CLASS_POINT);
    ASSERT_EQ(points.size(), 1u);
    double q[3];
    ASSERT_TRUE(kx_EvalPoint(points[0], q));
    EXPECT_EQ(q[0], std::strtod(x.c_str(), nullptr));
    EXPECT_EQ(q[1], std::strtod(y.c_str(), nullptr));
    EXPECT_EQ(q[2], std::strtod(z.c_str(), nullptr));
    EXPECT_EQ(q[1], 1e10);
    kx_DestroyModel(m);

    // The same length with a letter near its end: no point, and a report.
    const std::string bad = "1" + std::string(70, '0') + "x0";
    reports.items.clear();
    m = kx_CreateModel("Vesmar", nullptr);
    EXPECT_EQ(read(kxtest::igesFile({{116, "116,1.," + bad + ",3.,0;"}}, global), m), 0);
    EXPECT_TRUE(kxtest::objectsOfClass(m, KX_CLASS_POINT).empty());
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_BAD_REAL));
    kx_DestroyModel(m);
}

TEST_F(IgesReader, FileInInchesReadsIntoMillimetres) {
    kx_SetModelUnits(model, 7);
    const std::string g = ",,,,,,32,38,6,308,15,,1.,1,2HIN,1,0.,,0.001,10.,,,10,0,;";
    ASSERT_EQ(read(kxtest::igesFile({{116, "116,1.,2.,0.5D0,0;"}}, g)), 0);
    kx_OBJ p = kx_GetModelFirstObj(model);
    ASSERT_NE(p, nullptr);
    double q[3];
    ASSERT_TRUE(kx_EvalPoint(p, q));
    EXPECT_DOUBLE_EQ(q[0], 25.4);
    EXPECT_DOUBLE_EQ(q[1], 50.8);
    EXPECT_DOUBLE_EQ(q[2], 12.7);
}

// Every file unit into every model length unit: a point at x = 1 of the
// file lands at the factor between the two; a flag of 0 or 3 leaves the
// values as they are, and so does a model without units.
TEST_F(IgesReader, EveryFileUnitIntoEveryModelUnit) {
    const char *names[12] = {"",    "2HIN", "2HMM",  "4HUSER", "2HFT", "2HMI",
                             "1HM", "2HKM", "3HMIL", "2HUM",   "2HCM", "3HUIN"};
    // Millimetres in one file unit.
    const double mm[12] = {0, 25.4, 1, 0, 304.8, 1609344, 1000, 1e6, 0.0254, 0.001, 10, 0.0000254};
    // Model units and millimetres in one of them.
    const struct {
        int units;
        double mm;
    } models[] = {{7, 1},     {8, 10},    {2, 1000},  {5, 1000}, {6, 25.4},
                  {1, 304.8}, {3, 304.8}, {4, 304.8}, {0, 0}};
    for (int flag = 0; flag <= 11; ++flag)
        for (const auto &mu : models) {
            SCOPED_TRACE(std::to_string(flag) + " into " + std::to_string(mu.units));
            const std::string g = std::string(",,,,,,32,38,6,308,15,,1.,") + std::to_string(flag) + "," +
                                  names[flag] + ",1,0.,,1E-9,10.,,,10,0,;";
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            kx_SetModelUnits(m, mu.units);
            ASSERT_EQ(read(kxtest::igesFile({{116, "116,1.,0.,0.,0;"}}, g), m), 0);
            kx_OBJ p = kx_GetModelFirstObj(m);
            ASSERT_NE(p, nullptr);
            double q[3];
            ASSERT_TRUE(kx_EvalPoint(p, q));
            const double want = mm[flag] == 0 || mu.mm == 0 ? 1.0 : mm[flag] / mu.mm;
            EXPECT_NEAR(q[0], want, want * 1e-12);
            kx_DestroyModel(m);
        }
    // A flag of 0 is refused with a unit name, or when units are required.
    flags = IGESF_REQUIRE_UNITS;
    EXPECT_EQ(read(kxtest::igesFile({}, ",,,,,,32,38,6,308,15,,1.,0,,1,0.,,1E-9,10.,,,10,0,;")),
              KX_ERR_IGES_BAD_UNIT_FLAG);
    flags = 0;
    EXPECT_EQ(read(kxtest::igesFile({}, ",,,,,,32,38,6,308,15,,1.,0,2HMM,1,0.,,1E-9,10.,,,10,0,;")),
              KX_ERR_IGES_BAD_UNIT_FLAG);
    EXPECT_EQ(read(kxtest::igesFile({}, ",,,,,,32,38,6,308,15,,1.,-1,2HMM,1,0.,,1E-9,10.,,,10,0,;")),
              KX_ERR_IGES_BAD_UNIT_FLAG);
}

// With the flag that refuses empty strings, a file of strings that all
// hold text reads, and an empty one ("0H") is refused; without the flag
// the empty one reads too.
TEST_F(IgesReader, EmptyStringsRefusedOnlyWhenAsked) {
    const std::string full = ",,4HSEND,6Hf.iges,3HCAD,3H1.0,32,38,6,308,15,,1.,2,2HMM,1,0.,13H260101.120000,"
                             "0.001,1000.,1HA,1HO,10,0,13H260101.120000;";
    const std::string empty = ",,0H,6Hf.iges,3HCAD,3H1.0,32,38,6,308,15,,1.,2,2HMM,1,0.,13H260101.120000,"
                              "0.001,1000.,1HA,1HO,10,0,13H260101.120000;";
    const std::vector<kxtest::IgesEnt> point = {{116, "116,1.,2.,3.,0;"}};
    flags = IGESF_NO_EMPTY_STRINGS;
    EXPECT_EQ(read(kxtest::igesFile(point, full)), 0);
    EXPECT_EQ(read(kxtest::igesFile(point, empty)), KX_ERR_IGES_EMPTY_STRING);
    flags = 0;
    EXPECT_EQ(read(kxtest::igesFile(point, empty)), 0);
}

TEST_F(IgesReader, FileFaultsEndTheImportWithTheirCodes) {
    const std::string good = kxtest::igesFile({{116, "116,1.,2.,3.,0;"}});
    struct Case {
        const char *what;
        std::string text;
        int code;
    } cases[] = {
        {"first line not S", good.substr(81), KX_ERR_IGES_START_SECTION_MISSING},
        {"equal delimiters", kxtest::igesFile({}, "1H,,1H,,;"), KX_ERR_IGES_SAME_DELIMITERS},
        {"digit delimiter", kxtest::igesFile({}, "1H5,1H;,;"), KX_ERR_IGES_BAD_FIELD_DELIMITER},
        {"negative resolution",
         kxtest::igesFile({}, ",,,,,,32,38,6,308,15,,1.,2,2HMM,1,0.,,-1.,10.,,,10,0,;"),
         KX_ERR_IGES_NEGATIVE_RESOLUTION},
        {"unit flag 12", kxtest::igesFile({}, ",,,,,,32,38,6,308,15,,1.,12,2HMM,1,0.,,1.,10.,,,10,0,;"),
         KX_ERR_IGES_BAD_UNIT_FLAG},
        {"short line", good.substr(0, 40) + "\n" + good.substr(81), KX_ERR_IGES_INCOMPLETE_LINE},
        {"long line", std::string(good).insert(5, "x"), KX_ERR_IGES_LINE_TOO_LONG},
        {"sequence gap",
         [&] {
             std::string t = good;
             t.replace(t.find("D0000002"), 8, "D0000003");
             return t;
         }(),
         KX_ERR_IGES_SEQUENCE_GAP},
        {"section out of order", good.substr(0, 81) + good.substr(162), KX_ERR_IGES_SECTION_OUT_OF_ORDER},
    };
    for (const Case &c : cases) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(c.text, m), c.code) << c.what;
        EXPECT_EQ(kx_GetModelFirstObj(m), nullptr) << c.what;
    }
}

// A file that ends inside its Global section has neither Parameter Data
// nor a Terminate line: it ends the import with the end-of-file code
// whether its record was closed, left open after a parameter, or cut
// inside a string; a fault in a parameter read before the end is reported
// as that fault. Nothing is made.
TEST_F(IgesReader, FileEndingInsideItsGlobalSectionEndsTheImport) {
    const std::string global =
        ",,4HSEND,6Hf.iges,3HCAD,3H1.0,32,38,6,308,15,,1.,2,2HMM,1,0.,13H260101.120000,"
        "0.001,1000.,1HA,1HO,10,0,13H260101.120000;";
    // The Start line and the Global lines of a file holding one point.
    auto upToG = [](const std::string &g) {
        const std::string f = kxtest::igesFile({{116, "116,1.,2.,3.,0;"}}, g);
        return f.substr(0, f.find("D0000001") - 72);
    };
    struct Case {
        const char *what;
        std::string text;
        int code;
    } cases[] = {
        {"record closed", upToG(global), KX_ERR_IGES_UNEXPECTED_END},
        {"record open after a number", upToG(global.substr(0, global.find(",0.001") + 1) + "  "),
         KX_ERR_IGES_UNEXPECTED_END},
        // The first Global line ends inside the creation date.
        {"cut inside a string", upToG(global).substr(0, 81 + 81), KX_ERR_IGES_UNEXPECTED_END},
        {"bad integer before the end", upToG(",,4HSEND,6Hf.iges,3HCAD,3H1.0,32x,38,"),
         KX_ERR_IGES_BAD_INTEGER},
        {"number for a string before the end", upToG(",,4HSEND,6Hf.iges,3HCAD,10,32,38,"),
         KX_ERR_IGES_STRING_MISSING_H},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(c.text, m), c.code);
        EXPECT_EQ(kx_GetModelFirstObj(m), nullptr);
        kx_DestroyModel(m);
    }
}

// Every parameter of the Global section is read whole by its kind: a field
// holding more than its integer or real (a trailing letter, a second
// number, a string) ends the import with the integer or real fault, a
// string that is not a Hollerith constant with the fault of its count, the
// line reported and nothing made; the same fields well formed (blanks
// around them, a "D" exponent) read, and the resolution in millimetres
// sets the model's tolerance in metres.
TEST_F(IgesReader, MalformedGlobalNumbersEndTheImport) {
    // Parameters 3 to 26 of a millimetre file.
    const std::vector<std::string> fields = {
        "4HSEND", "6Hf.iges", "3HCAD", "3H1.0", "32",    "38",    "6",   "308", "15", "",  "1.", "2",
        "2HMM",   "1",        "0.",    "",      "0.001", "1000.", "1HA", "1HO", "10", "0", "",   ""};
    auto global = [&](size_t at, const std::string &text) {
        std::string g = ",,";
        for (size_t i = 0; i < fields.size(); ++i)
            g += (i ? "," : "") + (i == at ? text : fields[i]);
        return g + ";";
    };
    struct Case {
        size_t at; // index from parameter 3
        const char *text;
        int code; // 0: reads, with the tolerance below
        double tolerance;
    } cases[] = {
        {4, "32x", KX_ERR_IGES_BAD_INTEGER, 0},
        {5, "3 8", KX_ERR_IGES_BAD_INTEGER, 0},
        {8, "2H15", KX_ERR_IGES_BAD_INTEGER, 0},
        {10, "1.5 1", KX_ERR_IGES_BAD_REAL, 0},
        {11, "2x", KX_ERR_IGES_BAD_INTEGER, 0},
        {11, "2.5", KX_ERR_IGES_BAD_INTEGER, 0},
        {13, "1e", KX_ERR_IGES_BAD_INTEGER, 0},
        {14, "0.x", KX_ERR_IGES_BAD_REAL, 0},
        {16, "0.001x", KX_ERR_IGES_BAD_REAL, 0},
        {16, "-0.5x", KX_ERR_IGES_BAD_REAL, 0},
        {16, "5H0.001", KX_ERR_IGES_BAD_REAL, 0},
        {17, "1000.,", KX_ERR_IGES_BAD_INTEGER, 0},
        {20, "10x", KX_ERR_IGES_BAD_INTEGER, 0},
        {21, "99999999999", KX_ERR_IGES_BAD_INTEGER, 0},
        {16, "0.001", 0, 1e-6},
        {16, " 0.002 ", 0, 2e-6},
        {16, "+1.D-3", 0, 1e-6},
        {16, "", 0, 1e-4},
        {4, " +32", 0, 1e-6},
        {10, "1.E0", 0, 1e-6},
        // A string is a Hollerith constant or nothing: a number, a bare
        // word or a count parted from its "H" is a count without its "H".
        {1, "32", KX_ERR_IGES_STRING_MISSING_H, 0},
        {12, "MM", KX_ERR_IGES_STRING_MISSING_H, 0},
        {18, "1 HA", KX_ERR_IGES_STRING_MISSING_H, 0},
        {23, "0.", KX_ERR_IGES_STRING_MISSING_H, 0},
        {15, "2H12x", KX_ERR_IGES_EXPECTED_END_OF_PARAMETER, 0},
        {18, " 1HA ", 0, 1e-6},
        {1, "", 0, 1e-6},
        {3, "1.0", KX_ERR_IGES_STRING_MISSING_H, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.at + 3) + " \"" + c.text + "\"");
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 2); // metres
        reports.items.clear();
        EXPECT_EQ(read(kxtest::igesFile({{116, "116,1.,2.,3.,0;"}}, global(c.at, c.text)), m), c.code);
        if (c.code) {
            EXPECT_EQ(kx_GetModelFirstObj(m), nullptr);
            EXPECT_TRUE(reports.has(IGESMSG_LINE, c.code));
        } else {
            EXPECT_NE(kx_GetModelFirstObj(m), nullptr);
            EXPECT_NEAR(kx_GetModelTolerance(m, 0), c.tolerance, c.tolerance * 1e-12);
        }
        kx_DestroyModel(m);
    }
}

// Directory fields are integers right-justified in their eight columns:
// written left-justified (trailing blanks) each field ends the import with
// its own code and nothing is made; the same file right-justified reads.
TEST_F(IgesReader, LeftJustifiedDirectoryFieldsAreRefused) {
    const std::string good = kxtest::igesFile({{116, "116,1.,2.,3.,0;"}});
    const size_t d1 = good.find("D0000001") - 72, d2 = good.find("D0000002") - 72;
    struct Case {
        size_t line;
        int field;
        int code;
    } cases[] = {
        {d1, 0, KX_ERR_IGES_DIRECTORY_TYPE},
        {d1, 1, KX_ERR_IGES_DIRECTORY_PARAMETER_DATA},
        {d1, 2, KX_ERR_IGES_DIRECTORY_STRUCTURE},
        {d1, 3, KX_ERR_IGES_DIRECTORY_LINE_FONT},
        {d1, 4, KX_ERR_IGES_DIRECTORY_LEVEL},
        {d1, 5, KX_ERR_IGES_DIRECTORY_VIEW},
        {d1, 6, KX_ERR_IGES_DIRECTORY_MATRIX},
        {d1, 7, KX_ERR_IGES_DIRECTORY_LABEL_DISPLAY},
        {d1, 8, KX_ERR_IGES_DIRECTORY_STATUS},
        {d2, 0, KX_ERR_IGES_DIRECTORY_SECOND_TYPE},
        {d2, 1, KX_ERR_IGES_DIRECTORY_LINE_WEIGHT},
        {d2, 2, KX_ERR_IGES_DIRECTORY_COLOR},
        {d2, 3, KX_ERR_IGES_DIRECTORY_PARAMETER_LINES},
        {d2, 4, KX_ERR_IGES_DIRECTORY_FORM},
        {d2, 8, KX_ERR_IGES_DIRECTORY_SUBSCRIPT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code));
        std::string field = good.substr(c.line + size_t(c.field) * 8, 8);
        // The status field is all digits: give it a blank of its own.
        if (field.find(' ') == std::string::npos) field = " " + field.substr(0, 7);
        const size_t first = field.find_first_not_of(' ');
        std::string left = field.substr(first == std::string::npos ? 7 : first);
        if (left.empty()) left = "0";
        left.resize(8, ' ');
        std::string bad = good, right = good;
        bad.replace(c.line + size_t(c.field) * 8, 8, left);
        right.replace(c.line + size_t(c.field) * 8, 8, field);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(bad, m), c.code) << left;
        EXPECT_EQ(kx_GetModelFirstObj(m), nullptr);
        kx_DestroyModel(m);
        m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(right, m), 0) << field;
        kx_DestroyModel(m);
    }
    // A field of blanks reads as 0, unless blank fields are refused.
    for (const auto &[line, field, code] : {std::tuple{d1, 2, KX_ERR_IGES_DIRECTORY_STRUCTURE},
                                            std::tuple{d2, 1, KX_ERR_IGES_DIRECTORY_LINE_WEIGHT}}) {
        SCOPED_TRACE(code);
        std::string blank = good;
        blank.replace(line + size_t(field) * 8, 8, std::string(8, ' '));
        for (const uint32_t f : {0u, uint32_t(IGESF_NO_BLANK_FIELDS)}) {
            flags = f;
            kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
            EXPECT_EQ(read(blank, m), f ? code : 0);
            EXPECT_EQ(kx_GetModelFirstObj(m) != nullptr, f == 0);
            kx_DestroyModel(m);
        }
        flags = 0;
    }
    // Blanks and a "+" may lead the integer; anything else in its columns
    // refuses the field (the text, and the code of the read: 0 reads).
    for (const auto &[text, code] : {std::pair{"      +0", 0}, std::pair{"     +00", 0},
                                     std::pair{"    1 20", int(KX_ERR_IGES_DIRECTORY_STRUCTURE)},
                                     std::pair{"     1.0", int(KX_ERR_IGES_DIRECTORY_STRUCTURE)},
                                     std::pair{"     ++0", int(KX_ERR_IGES_DIRECTORY_STRUCTURE)},
                                     std::pair{"    +  0", int(KX_ERR_IGES_DIRECTORY_STRUCTURE)},
                                     std::pair{"      x0", int(KX_ERR_IGES_DIRECTORY_STRUCTURE)}}) {
        SCOPED_TRACE(text);
        std::string edited = good;
        edited.replace(d1 + 2 * 8, 8, text);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(edited, m), code);
        EXPECT_EQ(kx_GetModelFirstObj(m) != nullptr, code == 0);
        kx_DestroyModel(m);
    }
}

// A physically dependent entity (subordinate switch 01) that nothing uses
// is made in the second pass; one that a composite uses is made once,
// through the composite; a logically dependent one (02) in the first.
TEST_F(IgesReader, SubordinateEntitiesAreMadeOnce) {
    struct Case {
        const char *what;
        std::vector<kxtest::IgesEnt> ents;
        size_t curves;
    } cases[] = {
        {"alone", {{110, "110,0.,0.,0.,1.,0.,0.;", "00010000"}}, 1},
        {"logically", {{110, "110,0.,0.,0.,1.,0.,0.;", "00020000"}}, 1},
        {"in a composite",
         {{102, "102,2,3,5;"},
          {110, "110,0.,0.,0.,1.,0.,0.;", "00010000"},
          {110, "110,1.,0.,0.,1.,1.,0.;", "00010000"}},
         2},
    };
    for (const Case &c : cases) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(kxtest::igesFile(c.ents), m), 0) << c.what;
        EXPECT_EQ(curves(m).size(), c.curves) << c.what;
        kx_DestroyModel(m);
    }
}

// Arrays cost their count plus their list of positions, and the clean-up
// of a subfigure definition its objects: the work grows in proportion.
TEST_F(IgesReader, ArraysAndDefinitionCleanUpGrowLinearly) {
    for (int n : {400, 4000}) {
        // n positions, every second one left out (DO 1).
        std::string arr =
            "412,3,1.,0.,0.,0.," + std::to_string(n) + ",1,1.,1.,0.," + std::to_string(n / 2) + ",1";
        for (int k = 1; k <= n; k += 2)
            arr += "," + std::to_string(k);
        arr += ";";
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kxw_ResetWorkCounts();
        ASSERT_EQ(read(kxtest::igesFile({{412, arr}, {116, "116,0.,0.,0.;", "00010000"}}), m), 0);
        EXPECT_LE(kxw_GetWorkCount(KXW_IGES_INSTANCE_STEPS), uint64_t(2 * n)) << n;
        const auto pts = kxtest::objectsOfClass(m, KX_CLASS_POINT);
        ASSERT_EQ(pts.size(), size_t(n / 2)) << n;
        double p[3];
        ASSERT_TRUE(kx_EvalPoint(pts.back(), p));
        EXPECT_EQ(p[0], n - 1) << "the last copy at position n, x = n - 1";
        kx_DestroyModel(m);

        // A definition of n points placed once: only the copies stay.
        std::vector<kxtest::IgesEnt> ents = {{408, "408,3,10.,0.,0.;"}, {308, ""}};
        std::string def = "308,0,3HDEF," + std::to_string(n);
        for (int k = 0; k < n; ++k) {
            def += "," + std::to_string(5 + 2 * k);
            ents.push_back({116, "116," + std::to_string(k) + ".,0.,0.;", "00010200"});
        }
        ents[1] = {308, def + ";", "00000200"};
        m = kx_CreateModel("Vesmar", nullptr);
        kxw_ResetWorkCounts();
        ASSERT_EQ(read(kxtest::igesFile(ents), m), 0);
        EXPECT_LE(kxw_GetWorkCount(KXW_IGES_INSTANCE_STEPS), uint64_t(4 * n)) << n;
        EXPECT_EQ(kxtest::objectsOfClass(m, KX_CLASS_POINT).size(), size_t(n)) << n;
        kx_DestroyModel(m);
    }
}

// Instances are counted as the copies they make before anything is made:
// an array of arrays that asks for 10^8 copies is refused at once, with a
// line saying why, and leaves the model empty; one of 10^4 is read.
TEST_F(IgesReader, InstancesAskingForTooManyCopiesAreRefusedBeforeAnythingIsMade) {
    for (int side : {10, 100}) {
        const std::string s = std::to_string(side);
        const std::vector<kxtest::IgesEnt> ents = {
            {116, "116,0.,0.,0.;", "00010200"},
            {308, "308,0,2HD1,1,1;", "00000200"},
            {412, "412,3,1.,0.,0.,0.," + s + "," + s + ",1.,1.,0.,0;", "00010200"},
            {308, "308,0,2HD2,1,5;", "00000200"},
            {412, "412,7,1.,0.,0.,0.," + s + "," + s + "," + s + ".," + s + ".,0.,0;"},
        };
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        if (side == 10) {
            ASSERT_EQ(read(kxtest::igesFile(ents), m), 0);
            EXPECT_EQ(kxtest::objectsOfClass(m, KX_CLASS_POINT).size(), 10000u);
        } else {
            EXPECT_EQ(read(kxtest::igesFile(ents), m), KX_ERR_IGES_OUT_OF_MEMORY);
            EXPECT_TRUE(reports.has(IGESMSG_LINE, KX_ERR_IGES_OUT_OF_MEMORY));
            EXPECT_EQ(kx_NObjects(m), 0);
        }
        kx_DestroyModel(m);
    }
}

// Entities that serve others through pointers are checked as the first
// pass meets them: wrong forms are warnings, a null direction is reported,
// and a matrix of a form no reader knows places nothing.
TEST_F(IgesReader, ServingEntitiesAreCheckedForFormAndValue) {
    const struct {
        kxtest::IgesEnt serving;
        int code;
        size_t points; // made by the point that follows (which uses a matrix at 1)
    } cases[] = {
        {{123, "123,0.,0.,0.;"}, KX_ERR_IGES_DIRECTION_123_NULL, 1},
        {{123, "123,0.,0.,1.;", "00000000", 1}, KX_ERR_IGES_DIRECTION_123_FORM, 1},
        {{314, "314,10.,20.,30.;", "00000000", 1}, KX_ERR_IGES_COLOR_314_FORM, 1},
        {{410, "410,1,1.,0,0,0,0,0,0;", "00000000", 1}, KX_ERR_IGES_VIEW_410_FORM, 1},
        {{124, "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;", "00000000", 2}, KX_ERR_IGES_MATRIX_124_FORM, 0},
        {{308, "308,0,1HD,0;", "00000000"}, KX_ERR_IGES_NOT_FLAGGED_DEFINITION, 1},
    };
    for (const auto &c : cases) {
        reports.items.clear();
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kxtest::IgesEnt pt{116, "116,1.,2.,3.;"};
        if (c.serving.type == 124) pt.matrix = 1;
        EXPECT_EQ(read(kxtest::igesFile({c.serving, pt}), m), 0) << c.code;
        EXPECT_TRUE(reports.has(IGESMSG_ENTITY, c.code)) << c.code;
        EXPECT_EQ(kxtest::objectsOfClass(m, KX_CLASS_POINT).size(), c.points) << c.code;
        kx_DestroyModel(m);
    }
}

// A point whose matrix, view or colour pointer names an entity of the wrong
// type ends the import with that pointer's code and makes nothing; the
// right types (a 124 matrix, a 314 colour) read.
TEST_F(IgesReader, MatrixViewAndColourPointersMustNameTheirTypes) {
    const kxtest::IgesEnt other{116, "116,0.,0.,0.;", "00010000"};
    const kxtest::IgesEnt matrix{124, "124,1.,0.,0.,5.,0.,1.,0.,0.,0.,0.,1.,0.;"};
    const kxtest::IgesEnt colour{314, "314,50.,50.,50.;"};
    auto point = [](int matrixAt, int viewAt, int colourAt) {
        kxtest::IgesEnt p{116, "116,1.,2.,3.;"};
        p.matrix = matrixAt;
        p.view = viewAt;
        p.color = colourAt;
        return p;
    };
    const struct {
        const char *what;
        std::vector<kxtest::IgesEnt> ents;
        int code;
    } cases[] = {
        {"matrix names a point", {other, point(1, 0, 0)}, KX_ERR_IGES_BAD_MATRIX},
        {"matrix past the directory", {other, point(9, 0, 0)}, KX_ERR_IGES_BAD_MATRIX},
        {"view names a point", {other, point(0, 1, 0)}, KX_ERR_IGES_BAD_VIEW},
        {"colour names a point", {other, point(0, 0, -1)}, KX_ERR_IGES_BAD_COLOR},
        {"matrix is a 124", {matrix, point(1, 0, 0)}, 0},
        {"colour is a 314", {colour, point(0, 0, -1)}, 0},
    };
    for (const auto &c : cases) {
        reports.items.clear();
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(kxtest::igesFile(c.ents), m), c.code) << c.what;
        if (c.code) {
            EXPECT_TRUE(reports.has(IGESMSG_ENTITY, c.code)) << c.what;
            EXPECT_EQ(kx_GetModelFirstObj(m), nullptr) << c.what;
        } else {
            EXPECT_EQ(kxtest::objectsOfClass(m, KX_CLASS_POINT).size(), 1u) << c.what;
        }
        kx_DestroyModel(m);
    }
}

// A negative minimum resolution travels with its report, as the bits of a
// double in the fifth word.
TEST_F(IgesReader, NegativeResolutionReportCarriesTheValue) {
    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    double got = 0;
    tagKX_IGES_REPORT r{[](const tagKX_IGES_MESSAGE *m) {
                            if (m->kind == IGESMSG_GLOBAL_ERROR &&
                                m->words[0] == KX_ERR_IGES_NEGATIVE_RESOLUTION)
                                std::memcpy(m->user, &m->words[4], sizeof(double));
                        },
                        &got};
    opt.report = &r;
    const std::string path = dir.write(
        "neg.igs", kxtest::igesFile({}, ",,,,,,32,38,6,308,15,,1.,2,2HMM,1,0.,,-0.25,10.,,,10,0,;"));
    EXPECT_EQ(kx_ReadIges(path.c_str(), model, &opt), KX_ERR_IGES_NEGATIVE_RESOLUTION);
    EXPECT_EQ(got, -0.25);
}

TEST_F(IgesReader, CrLfAndMissingTerminateStillRead) {
    std::string crlf;
    for (char ch : kxtest::igesFile({{116, "116,1.,2.,3.,0;"}})) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    EXPECT_EQ(read(crlf), 0);
    std::string noT = kxtest::igesFile({{116, "116,4.,5.,6.,0;"}});
    noT.resize(noT.size() - 81);
    EXPECT_EQ(read(noT), 0);
    EXPECT_TRUE(reports.has(IGESMSG_LINE, KX_ERR_IGES_UNEXPECTED_END));
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_POINT).size(), 2u);
}

// Other writers pad the sequence numbers of columns 74-80 with blanks
// ("S      1"): such a file reads as the zero-padded one; a sequence field
// with a blank after its digits, or of blanks alone, is still refused.
TEST_F(IgesReader, SequenceNumbersPaddedWithBlanksAreRead) {
    const std::string zeros =
        kxtest::igesFile({{110, "110,1.,2.,3.,4.,6.,3.;"}, {116, "116,7.,8.,9.,0;"}},
                         "1H,,1H;,4HSEND,8Hfile.igs,,,32,38,6,308,15,,1.,2,2HMM,1,0.,,1E-6,10.,,,11,0,;");
    std::string blanks;
    for (size_t at = 0; at + 80 <= zeros.size(); at += 81) {
        std::string l = zeros.substr(at, 80);
        const size_t digit = l.find_first_not_of('0', 73);
        for (size_t k = 73; k < digit && k < 79; ++k)
            l[k] = ' ';
        blanks += l + "\n";
    }
    ASSERT_NE(blanks.find("S      1\n"), std::string::npos);
    ASSERT_NE(blanks.find("D      4\n"), std::string::npos);
    ASSERT_EQ(read(blanks), 0);
    const auto c = curves(model);
    ASSERT_EQ(c.size(), 1u);
    double p[3];
    ASSERT_TRUE(kx_CurvePt(c[0], 1, p));
    EXPECT_DOUBLE_EQ(p[0], 4);
    EXPECT_DOUBLE_EQ(p[1], 6);
    EXPECT_DOUBLE_EQ(p[2], 3);
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_POINT).size(), 3u);
    const std::pair<const char *, const char *> bad[] = {{"S      1", "S     1 "}, {"S      1", "S       "}};
    for (const auto &[from, to] : bad) {
        std::string t = blanks;
        t.replace(t.find(from), 8, to);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(t, m), KX_ERR_IGES_BAD_SEQUENCE_CHARACTER) << to;
        kx_DestroyModel(m);
    }
}

// The Global summary hands on every text the import log shows: the file
// name, sending system, preprocessor version, unit name, author,
// organization and the IGES version flag.
TEST_F(IgesReader, GlobalSummaryCarriesAuthorOrganizationAndVersion) {
    struct Summary {
        std::vector<std::string> texts;
        intptr_t version = -1;
    } got;
    const std::string path = dir.write(
        "in.igs",
        kxtest::igesFile({{116, "116,1.,2.,3.,0;"}},
                         "1H,,1H;,4HSEND,8Hfile.igs,9HYard CAD1,4Hv2.0,32,38,6,308,15,,1.,2,2HMM,1,0.,,"
                         "1E-6,10.,8HJ. Smith,11HNorth Yard9,10,0,;"));
    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    opt.typeMask = 0xFFFFFFFFu;
    tagKX_IGES_REPORT r{[](const tagKX_IGES_MESSAGE *m) {
                            if (m->kind != IGESMSG_GLOBAL) return;
                            auto *s = static_cast<Summary *>(m->user);
                            for (int i = 0; i < 6; ++i)
                                s->texts.push_back(m->words[i] ? reinterpret_cast<const char *>(m->words[i])
                                                               : "(null)");
                            s->version = m->words[6];
                        },
                        &got};
    opt.report = &r;
    ASSERT_EQ(kx_ReadIges(path.c_str(), model, &opt), 0);
    const std::vector<std::string> want = {"file.igs", "Yard CAD1", "v2.0", "MM", "J. Smith", "North Yard9"};
    EXPECT_EQ(got.texts, want);
    EXPECT_EQ(got.version, 10);
}

TEST_F(IgesReader, BadEntitiesAreReportedAndSkipped) {
    const std::vector<kxtest::IgesEnt> ents = {
        // A composite that names an entity beyond the file and one that is no curve.
        {102, "102,2,99,1;"},
        {102, "102,1,9;"},
        // A B-spline whose sizes exceed the parameters it holds.
        {126, "126,1000000,3,0,0,1,0,0.,1.;"},
        // A B-spline with a negative degree.
        {126, "126,1,-1,0,0,1,0,0.,0.,1.,1.,1.,1.,0.,0.,0.,1.,1.,1.,0.,1.,0.,0.,0.;"},
        // A Hollerith name longer than the file.
        {406, "406,1,9999999HXY;", "00010300", 15},
        // Good entities after the bad ones.
        {110, "110,0.,0.,0.,1.,2.,3.;"},
        {116, "116,7.,8.,9.,0;"},
    };
    EXPECT_EQ(read(kxtest::igesFile(ents)), 0);
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_BAD_POINTER));
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_COMPOSITE_102_BAD_COMPONENT));
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_UNEXPECTED_END));
    EXPECT_TRUE(reports.has(IGESMSG_ENTITY, KX_ERR_IGES_NURBS_126_NEGATIVE_DEGREE));
    EXPECT_EQ(curves(model).size(), 1u);
    EXPECT_EQ(kxtest::objectsOfClass(model, KX_CLASS_POINT).size(), 3u);
}

// Pointers that name no entity: a negative one answers 453, one beyond the
// last entity 430; the entity is reported and the rest of the file reads.
TEST_F(IgesReader, NegativeAndFarPointersAreReported) {
    struct Case {
        const char *params;
        int code;
    } cases[] = {{"102,1,-3;", KX_ERR_IGES_NEGATIVE_POINTER}, {"102,1,41;", KX_ERR_IGES_BAD_POINTER}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        reports.items.clear();
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(read(kxtest::igesFile({{102, c.params}, {110, "110,0.,0.,0.,1.,2.,3.;"}}), m), 0);
        EXPECT_TRUE(reports.has(IGESMSG_ENTITY, c.code));
        EXPECT_EQ(curves(m).size(), 1u);
        kx_DestroyModel(m);
    }
}

// Entities without a handler, and properties of any form but 15, are
// reported as unsupported; their parameter lines, however many, are passed
// over and the entities after them read.
TEST_F(IgesReader, UnsupportedEntitiesArePassedOverWholeAndReported) {
    const std::string many = "1.,2.,3.,4.,5.,6.,7.,8.,9.,10.,11.,12.,13.,14.,15.,16.,17.,18.,19.,20.,21.,22.";
    const std::vector<kxtest::IgesEnt> ents = {
        {406, "406,22," + many + ";", "00000000", 1},
        {199, "199," + many + "," + many + ";"},
        {116, "116,7.,8.,9.,0;"},
    };
    EXPECT_EQ(read(kxtest::igesFile(ents)), 0);
    std::vector<intptr_t> unsupported;
    for (const auto &r : reports.items)
        if (r[0] == IGESMSG_UNSUPPORTED) unsupported.push_back(r[1]);
    EXPECT_EQ(unsupported.size(), 2u);
    const auto pts = kxtest::objectsOfClass(model, KX_CLASS_POINT);
    ASSERT_EQ(pts.size(), 1u);
    double q[3];
    ASSERT_TRUE(kx_EvalPoint(pts[0], q));
    EXPECT_EQ(q[0], 7);
    EXPECT_EQ(q[2], 9);
}

TEST_F(IgesReader, CompositeMakesOneObjectPerComponent) {
    const std::vector<kxtest::IgesEnt> ents = {
        {110, "110,0.,0.,0.,1.,0.,0.;", "00010000"},
        {110, "110,1.,0.,0.,1.,1.,0.;", "00010000"},
        {102, "102,2,1,3;"},
        // A dependent line nobody uses is translated in the second pass.
        {110, "110,5.,5.,5.,6.,6.,6.;", "00010000"},
    };
    EXPECT_EQ(read(kxtest::igesFile(ents)), 0);
    EXPECT_EQ(curves(model).size(), 3u);
}

// Composites nested one inside the other: a short chain gives its line
// once; a chain of 20,000 ends in a reported entity error at the reader's
// bound, with the stack intact and the rest of the file read.
TEST_F(IgesReader, NestedCompositesAreFollowedToABound) {
    for (int n : {50, 20000}) {
        std::vector<kxtest::IgesEnt> ents;
        ents.push_back({102, "102,1,3;"});
        for (int i = 1; i < n; ++i)
            ents.push_back({102, "102,1," + std::to_string(2 * (i + 1) + 1) + ";", "00010000"});
        ents.push_back({110, "110,0.,0.,0.,1.,0.,0.;", "00010000"});
        ents.push_back({116, "116,4.,5.,6.;"});
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        EXPECT_EQ(read(kxtest::igesFile(ents), m), 0) << n;
        // The point after the chain is read either way.
        bool point = false;
        for (kx_OBJ p : kxtest::objectsOfClass(m, KX_CLASS_POINT)) {
            double q[3];
            point = point || (kx_EvalPoint(p, q) && q[0] == 4 && q[1] == 5 && q[2] == 6);
        }
        EXPECT_TRUE(point) << n;
        EXPECT_EQ(reports.has(IGESMSG_ENTITY, KX_ERR_NESTING_TOO_DEEP), n > 1000) << n;
        if (n == 50) EXPECT_EQ(curves(m).size(), 1u);
        kx_DestroyModel(m);
    }
}

// A curve on a surface of its own: the curve its preference chooses, once;
// the other is not taken alone. The parameter-space curve carries the use
// flag 00, as other systems write it.
TEST_F(IgesReader, CurveOnASurfaceTakesItsPreferredCurveOnce) {
    const std::string bspline = "126,1,1,0,0,1,0,0.,0.,1.,1.,1.,1.,0.,0.,0.,1.,1.,0.,0.,1.,0.,0.,0.;";
    for (int pref : {1, 2}) {
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        const std::vector<kxtest::IgesEnt> ents = {
            {128,
             "128,1,1,1,1,0,0,1,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.,"
             "0.,1.,0.,1.;",
             "00010000"},
            {126, bspline, "00010000"},
            {126, bspline, "00010000"},
            {142, "142,0,1,3,5," + std::to_string(pref) + ";", "00010000"},
            {110, "110,0.,0.,0.,1.,2.,3.;"},
        };
        reports.items.clear();
        EXPECT_EQ(read(kxtest::igesFile(ents), m), 0);
        for (const auto &r : reports.items)
            EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1] << " " << r[2] << " " << r[3];
        int lines = 0, nurbCurves = 0, snakes = 0;
        for (kx_OBJ o : curves(m)) {
            if (kx_GetObjectLayer(o) == 253) continue;
            const int t = kx_GetObjectType(o);
            lines += t == KX_TYPE_LINE;
            nurbCurves += t == KX_TYPE_NURBCURVE;
            snakes += t == KX_TYPE_NURBSNAKE;
        }
        EXPECT_EQ(lines, 1) << pref;
        // Model space preferred: the curve as a curve; else its snake.
        EXPECT_EQ(nurbCurves, pref == 1 ? 1 : 0) << pref;
        EXPECT_EQ(snakes, pref == 1 ? 0 : 1) << pref;
        kx_DestroyModel(m);
    }
}

TEST_F(IgesReader, OnlyRegularFilesAreRead) {
    const std::string fifo = dir.file("pipe.igs");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readPath(fifo), KX_ERR_IGES_OPEN_FILE);
    EXPECT_EQ(readPath(dir.path()), KX_ERR_IGES_OPEN_FILE);
    EXPECT_EQ(readPath(dir.file("none.igs")), KX_ERR_IGES_OPEN_FILE);
}

// Points, arcs and the six objects of each offset curve are made straight
// through the construction call from the values their record texts read
// back as: the saves after evaluation are those of the reader that wrote
// every record as text and read it back (coordinates rounded to sixteen
// figures, whole, negative zero and large; offset distances and vectors cut
// to six decimals, a tiny negative distance, a turned vector; offsets of an
// arc, a line, an offset curve and a composite, one refused; in inches),
// and so are their points to the last bit.
TEST_F(IgesReader, RecordsMadeStraightSaveAsTheirTextsDid) {
    using kxtest::IgesEnt;
    const std::string mm = ",,,,,,32,38,6,308,15,,1.,2,2HMM,1,0.,,1E-6,1000.,,,10,0,;";
    const std::string in = ",,,,,,32,38,6,308,15,,1.,1,2HIN,1,0.,,1E-6,1000.,,,10,0,;";
    const std::string used = "00010000";
    std::vector<IgesEnt> a = {
        {116, "116,0.30000000000000004,-0.,3000000000.5;"},
        {100, "100,0.,1.,2.,4.123456789,2.,1.,5.123456789;", used},
        {130, "130,3,1,0,0,0,0.1234567891,0.,0.,0.,0.,0.,1.,0.,1.5;"},
        {110, "110,0.,0.,0.,10.,3.3333333333333335,0.;", used},
        {130, "130,7,1,0,0,0,-0.0000000004,0.,0.,0.,1E-7,-2E-7,1.,0.,10.;", used},
        {130, "130,9,1,0,0,0,0.25,0.,0.,0.,0.,0.,1.,0.,10.;"},
        {110, "110,0.,10.,0.,5.,10.,0.;", used},
        {110, "110,5.,10.,0.,5.,15.,0.;", used},
        {102, "102,2,13,15;", used},
        {130, "130,17,1,0,0,0,0.5,0.,0.,0.,0.,0.,1.,0.,1.;"},
        {130, "130,3,2,0,0,0,0.5,0.,0.,0.,0.,0.,1.,0.,1.;"},
        {124, "124,0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0.;", used},
        {130, "130,3,1,0,0,0,0.7777777777,0.,0.,0.,0.3,0.4,0.8660254037844386,0.,1.;"},
    };
    a.back().matrix = 23;
    const std::vector<IgesEnt> b = {
        {100, "100,0.5,1.,2.,4.123456789,2.,1.,5.123456789;", used},
        {130, "130,1,1,0,0,0,0.3333333,0.,0.,0.,0.,0.,1.,0.,1.5;"},
        {116, "116,0.1,-2.5,1.;"},
    };
    const struct {
        const char *name;
        std::string text;
        int refused; // offset curves reported as not made
        const char *saved;
    } cases[] = {
        {"millimetres", kxtest::igesFile(a, mm), 1, R"(Vesmar 1.34 
Units: none
Symmetry: 
Extents: -10.079 -3.333 -0.134 20.237 15.578 3000000000.500
View:  0.00 0.00 0
Places: 3
Layers: 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000
DivMult: 1
Attribute: KXKListCount INTEGER  SYSTEM
Attribute: KXKListSize0 INTEGER  SYSTEM
Attribute: DistTol DOUBLE  SYSTEM(9.9999999999999995475e-07)
BeginModel;
AbsPoint Pt_0 1 1 / 0.3 0 3000000000.5 ;
AbsPoint Pt_1 1 1 L:253 / 4.123456789 2 0 ;
AbsPoint Pt_2 1 1 L:253 / 3.208617476245059 4.208617476245059 0 ;
AbsPoint Pt_3 1 1 L:253 / 1 5.123456789 0 ;
Arc Ac_4 1 1 8x4 / * 1 Pt_1 Pt_2 Pt_3 ;
AbsBead Ab_5 1 1 L:253 / Ac_4 0 ;
TanPoint Tp_6 1 1 L:253 / Ab_5 0.123457 ;
RelPoint Rp_7 1 1 L:253 / Ab_5 0 0 1 ;
Line Ax_8 1 1 1x1 L:253 / * Ab_5 Rp_7 ;
RotatPoint Mp_9 1 1 L:253 / Tp_6 Ax_8 90 ;
ProcCurve Oc_a 1 1 8x4
    A:KXKListCount(1)
    A:KXKListSize0(1) / * Mp_9
    { Ab_5 } ;
AbsPoint Pt_b 1 1 L:253 / 0 0 0 ;
AbsPoint Pt_c 1 1 L:253 / 10 3.333333333333333 0 ;
Line Ln_d 1 1 1x1 / * Pt_b Pt_c ;
AbsBead Ab_e 1 1 L:253 / Ln_d 0 ;
TanPoint Tp_f 1 1 L:253 / Ab_e -0 ;
RelPoint Rp_g 1 1 L:253 / Ab_e 0 -0 1 ;
Line Ax_h 1 1 1x1 L:253 / * Ab_e Rp_g ;
RotatPoint Mp_i 1 1 L:253 / Tp_f Ax_h 90 ;
ProcCurve Oc_j 1 1 1x1
    A:KXKListCount(1)
    A:KXKListSize0(1) / * Mp_i
    { Ab_e } ;
AbsBead Ab_k 1 1 L:253 / Oc_j 0 ;
TanPoint Tp_l 1 1 L:253 / Ab_k 0.25 ;
RelPoint Rp_m 1 1 L:253 / Ab_k 0 0 1 ;
Line Ax_n 1 1 1x1 L:253 / * Ab_k Rp_m ;
RotatPoint Mp_o 1 1 L:253 / Tp_l Ax_n 90 ;
ProcCurve Oc_p 1 1 1x1
    A:KXKListCount(1)
    A:KXKListSize0(1) / * Mp_o
    { Ab_k } ;
AbsPoint Pt_q 1 1 L:253 / 0 10 0 ;
AbsPoint Pt_r 1 1 L:253 / 5 10 0 ;
Line Ln_s 1 1 1x1 / * Pt_q Pt_r ;
AbsPoint Pt_t 1 1 L:253 / 5 10 0 ;
AbsPoint Pt_u 1 1 L:253 / 5 15 0 ;
Line Ln_v 1 1 1x1 / * Pt_t Pt_u ;
PolyCurve2 CompCv_w 1 1 32x4 L:253
    A:KXKListCount(1)
    A:KXKListSize0(2) / *
    { Ln_s Ln_v } ;
AbsBead Ab_x 1 1 L:253 / CompCv_w 0 ;
TanPoint Tp_y 1 1 L:253 / Ab_x 0.5 ;
RelPoint Rp_z 1 1 L:253 / Ab_x 0 0 1 ;
Line Ax_10 1 1 1x1 L:253 / * Ab_x Rp_z ;
RotatPoint Mp_11 1 1 L:253 / Tp_y Ax_10 90 ;
ProcCurve Oc_12 1 1 32x4
    A:KXKListCount(1)
    A:KXKListSize0(1) / * Mp_11
    { Ab_x } ;
AbsBead Ab_13 1 1 L:253 / Ac_4 0 ;
TanPoint Tp_14 1 1 L:253 / Ab_13 0.777778 ;
RelPoint Rp_15 1 1 L:253 / Ab_13 -0.4 0.3 0.866025 ;
Line Ax_16 1 1 1x1 L:253 / * Ab_13 Rp_15 ;
RotatPoint Mp_17 1 1 L:253 / Tp_14 Ax_16 90 ;
ProcCurve Oc_18 1 1 8x4
    A:KXKListCount(1)
    A:KXKListSize0(1) / * Mp_17
    { Ab_13 } ;
EndModel;

Pt_0 0.29999999999999999 0 3000000000.5
Pt_1 4.1234567889999996 2 0
Pt_2 3.2086174762450592 4.2086174762450588 0
Pt_3 1 5.1234567889999996 0
Ac_4 3.7830203770194504 3.4180197085529893 0
Ab_5 4.1234567889999996 2 0
Tp_6 4.1234567889999996 2.1234570000000001 0
Rp_7 4.1234567889999996 2 1
Ax_8 4.1234567889999996 2 0.29999999999999999
Mp_9 3.9999997889999994 2 0
Oc_a 3.6730193518964942 3.3619713877008159 0
Pt_b 0 0 0
Pt_c 10 3.333333333333333 0
Ln_d 3 0.99999999999999989 0
Ab_e 0 0 0
Tp_f 0 0 0
Rp_g 0 0 1
Ax_h 0 0 0.29999999999999999
Mp_i 0 0 0
Oc_j 3.0000000000238503 1.0000000000266018 0
Ab_k 0 0 0
Tp_l 0.23717082451262847 0.079056941504209485 0
Rp_m 0 0 1
Ax_n 0 0 0.29999999999999999
Mp_o -0.079056941504209471 0.23717082451262847 0
Oc_p 2.9209430585163565 1.2371708245667929 0
Pt_q 0 10 0
Pt_r 5 10 0
Ln_s 1.5 10 0
Pt_t 5 10 0
Pt_u 5 15 0
Ln_v 5 11.5 0
CompCv_w 3 10 0
Ab_x 0 10 0
Tp_y 0.5 10 0
Rp_z 0 10 1
Ax_10 0 10 0.29999999999999999
Mp_11 3.061616997868383e-17 10.5 0
Oc_12 2.9999999999995248 10.5 0
Ab_13 4.1234567889999996 2 0
Tp_14 4.1234567889999996 2.7777780000000001 0
Rp_15 3.7234567889999997 2.2999999999999998 0.86602500000000004
Ax_16 4.0034567889999995 2.0899999999999999 0.25980750000000002
Mp_17 3.3565479357339867 2.0700000689562983 -0.10903860973216101
Oc_18 3.0432029091121917 3.2169658558097476 0.13109585064672852
)"},
        {"inches", kxtest::igesFile(b, in), 0, R"(Vesmar 1.34 
Units: none
Symmetry: 
Extents: 0.100 -2.500 0.500 4.136 5.141 1.500
View:  0.00 0.00 0
Places: 3
Layers: 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000
DivMult: 1
Attribute: KXKListCount INTEGER  SYSTEM
Attribute: KXKListSize0 INTEGER  SYSTEM
Attribute: DistTol DOUBLE  SYSTEM(9.9999999999999995475e-07)
BeginModel;
AbsPoint Pt_0 1 1 L:253 / 4.123456789 2 0.5 ;
AbsPoint Pt_1 1 1 L:253 / 3.208617476245059 4.208617476245059 0.5 ;
AbsPoint Pt_2 1 1 L:253 / 1 5.123456789 0.5 ;
Arc Ac_3 1 1 8x4 / * 1 Pt_0 Pt_1 Pt_2 ;
AbsBead Ab_4 1 1 L:253 / Ac_3 0 ;
TanPoint Tp_5 1 1 L:253 / Ab_4 0.333333 ;
RelPoint Rp_6 1 1 L:253 / Ab_4 0 0 1 ;
Line Ax_7 1 1 1x1 L:253 / * Ab_4 Rp_6 ;
RotatPoint Mp_8 1 1 L:253 / Tp_5 Ax_7 90 ;
ProcCurve Oc_9 1 1 8x4
    A:KXKListCount(1)
    A:KXKListSize0(1) / * Mp_8
    { Ab_4 } ;
AbsPoint Pt_a 1 1 / 0.1 -2.5 1 ;
EndModel;

Pt_0 4.1234567889999996 2 0.5
Pt_1 3.2086174762450592 4.2086174762450588 0.5
Pt_2 1 5.1234567889999996 0.5
Ac_3 3.7830203770194504 3.4180197085529893 0.5
Ab_4 4.1234567889999996 2 0.5
Tp_5 4.1234567889999996 2.3333330000000001 0.5
Rp_6 4.1234567889999996 2 1.5
Ax_7 4.1234567889999996 2 0.79999999999999993
Mp_8 3.7901237889999995 2 0.5
Oc_9 3.4860184689096894 3.266689678677988 0.5
Pt_a 0.10000000000000001 -2.5 1
)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        reports.items.clear();
        ASSERT_EQ(read(c.text, m), 0);
        int refused = 0;
        for (const auto &r : reports.items)
            refused += r[0] == IGESMSG_ENTITY;
        EXPECT_EQ(refused, c.refused);
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            kx_ForceValidTable(o);
        // The save, then every point and each curve at 0.3 to the last bit
        // (the save's sixteen figures may hide the seventeenth).
        std::string seen = kxtest::writeText(m);
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            double p[4] = {0, 0, 0, 0};
            const int cls = kx_GetObjectClass(o);
            if (cls == KX_CLASS_POINT)
                kx_EvalPoint(o, p);
            else if (cls == KX_CLASS_CURVE)
                kx_CurvePt(o, 0.3, p);
            else
                continue;
            char b[160];
            std::snprintf(b, sizeof b, "%s %.17g %.17g %.17g\n", kx_GetObjectName(o), p[0], p[1], p[2]);
            seen += b;
        }
        EXPECT_EQ(seen, c.saved);
        kx_DestroyModel(m);
    }
}

// The six decimals an offset curve's distance and vector are cut to are
// worked out once for each of the last few numbers: each value read keeps
// the C library's "%f" of its own number, for numbers either side of a
// rounding tie (one bit apart), repeated after others have taken their
// places, and more of them than are kept.
TEST_F(IgesReader, OffsetValuesKeepTheSixDecimalsOfTheirOwnNumbers) {
    using kxtest::IgesEnt;
    const double tie = 0.0000005, tie1 = 1.0000005, tie3 = 0.1234565;
    const std::vector<double> distances = {
        0.5,   tie,   std::nextafter(tie, 1.0),   0.5,  tie1, std::nextafter(tie1, 0.0),
        tie3,  std::nextafter(tie3, 1.0),  -tie,  std::nextafter(-tie, -1.0), 2.75, 3.0000005,
        tie,   std::nextafter(tie, 1.0),   0.5};
    std::vector<IgesEnt> ents = {{100, "100,0.,1.,2.,4.123456789,2.,1.,5.123456789;", "00010000"}};
    for (size_t i = 0; i < distances.size(); ++i) {
        // The vector's x the distance of the curve before (or after).
        const double vx = distances[(i + 1) % distances.size()];
        char b[200];
        std::snprintf(b, sizeof b, "130,1,1,0,0,0,%.17g,0.,0.,0.,%.17g,0.,1.,0.,1.;", distances[i], vx);
        ents.push_back({130, b});
    }
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    ASSERT_EQ(read(kxtest::igesFile(ents, ",,,,,,32,38,6,308,15,,1.,2,2HMM,1,0.,,1E-6,1000.,,,10,0,;"), m), 0);
    auto sixDecimals = [](double x) {
        char b[64];
        std::snprintf(b, sizeof b, "%f", x);
        return std::strtod(b, nullptr);
    };
    size_t tan = 0, rel = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        double v = 0;
        if (kx_GetObjectType(o) == KX_TYPE_TANPOINT) {
            ASSERT_LT(tan, distances.size());
            ASSERT_EQ(kx_GetObjectReal(o, 0, &v), 0);
            EXPECT_EQ(v, sixDecimals(distances[tan])) << "distance " << tan;
            ++tan;
        } else if (kx_GetObjectType(o) == KX_TYPE_RELPOINT) {
            ASSERT_LT(rel, distances.size());
            ASSERT_EQ(kx_GetObjectReal(o, 0, &v), 0);
            EXPECT_EQ(v, sixDecimals(distances[(rel + 1) % distances.size()])) << "vector " << rel;
            ++rel;
        }
    }
    EXPECT_EQ(tan, distances.size());
    EXPECT_EQ(rel, distances.size());
    kx_DestroyModel(m);
}

// A coordinate whose sixteen-figure text is known to read back as itself
// skips the text: wherever that is claimed, the text does read back to the
// last bit. Decimals of 1 to 17 digits at every scale the claim covers and
// beyond, powers of two and their neighbours, the ends of the covered
// range, half-way ties, and doubles of random bits.
TEST(IgesRealText, ValuesKeptWithoutTheirTextReadBackFromIt) {
    std::vector<double> values;
    std::mt19937_64 rng(20261217);
    for (int digits = 1; digits <= 17; ++digits)
        for (int scale = -24; scale <= 16; ++scale)
            for (int k = 0; k < 6; ++k) {
                std::string t = std::to_string(rng() % 9 + 1);
                while (int(t.size()) < digits)
                    t += char('0' + rng() % 10);
                t += "e" + std::to_string(scale - digits);
                values.push_back(std::strtod(t.c_str(), nullptr));
                values.push_back(-values.back());
            }
    for (int e = -40; e <= 60; ++e) {
        const double p = std::ldexp(1.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
    }
    for (double edge : {1e-8, 1e15, 0.0000005, 0.1234565, 1.0000005, 2.5, 9007199254740993.0})
        values.insert(values.end(), {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e300)});
    for (int k = 0; k < 20000; ++k) {
        const uint64_t bits = (uint64_t(rng() % 120 + 960) << 52) | (rng() & ((uint64_t(1) << 52) - 1));
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    size_t claimed = 0;
    for (double v : values) {
        if (!kxi::keepsThroughText(v)) continue;
        ++claimed;
        double back = 0;
        ASSERT_TRUE(kxi::realThroughText(v, &back)) << std::hexfloat << v;
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << std::hexfloat << v << " read back as " << back;
    }
    // The road is taken: the decimals of up to 15 digits from 10^-8 on
    // (some 4,100 of them) are claimed.
    EXPECT_GT(claimed, 3000u);
}

TEST(IgesEntityTypes, TableHoldsTheFortyTypes) {
    ASSERT_EQ(kx_IgesEntityTypeCount(), 40);
    struct Row {
        int i, type;
        uint32_t mask;
        const char *ops;
    } rows[] = {{0, 100, 0x1, "LRCTE"},
                {14, 126, 0x1000, "DLRCTE"},
                {22, 186, 0x100000, "DLRCT"},
                {30, 406, 0, "DLC"},
                {39, 514, 0x100000, "DLRCE"}};
    for (const Row &r : rows) {
        int type = 0;
        uint32_t mask = 0;
        const char *ops = nullptr;
        ASSERT_EQ(kx_IgesEntityTypeRow(r.i, &type, &mask, &ops), 1);
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(mask, r.mask);
        EXPECT_STREQ(ops, r.ops);
    }
    EXPECT_EQ(kx_IgesEntityTypeRow(40, nullptr, nullptr, nullptr), 0);
}

} // namespace
