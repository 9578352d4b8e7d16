// Reading model text: header statements, records of every shape, forward
// references and placeholders, cycles, post lines, the read report of every
// error, and the failures of the read itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/attributes.h"
#include "kxkernel/formula.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"
#include "support/kernel_fixture.h"
#include "support/read_report_fixture.h"
#include "support/model_text_support.h"

using namespace kxtest;

namespace {

using ReaderTest = ReadReportTest;

const char *kHeader = "Vesmar 1.34 \nUnits: m kg\nSymmetry: \nView:  30.00 45.00 0\nPlaces: 3\n"
                      "Layers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\n"
                      "DivMult: 1\nBeginModel;\n";

std::string modelText(const std::string &records, const std::string &tail = "EndModel;\n\n") {
    return kHeader + records + tail;
}

} // namespace

TEST_F(ReaderTest, ReadsHeaderAndPoints) {
    int ok = 0;
    kx_MODEL m = readText(modelText("AbsPoint p1 1 1 / 0 0 0 ;\nAbsPoint p2 3 1 L:4 \"a remark\" / 1 2.5 -3 ;\n"), &ok);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(ReportLog::all().empty()) << ReportLog::dump();
    EXPECT_STREQ(kx_GetModelApplication(m), "Vesmar");
    EXPECT_EQ(kx_GetModelUnits(m), KXU_M_KG);
    EXPECT_EQ(kx_GetModelPlaces(m), 3);
    EXPECT_DOUBLE_EQ(kx_GetModelLat(m), 30.0);
    kx_OBJ p2 = kx_GetObjectFromName(m, "p2");
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(kx_GetObjectColor(p2), 3);
    EXPECT_EQ(kx_GetObjectLayer(p2), 4);
    EXPECT_STREQ(kx_GetObjectRemark(p2), "a remark");
    double z = 0;
    kx_GetObjectReal(p2, 2, &z);
    EXPECT_DOUBLE_EQ(z, -3.0);
    EXPECT_EQ(kx_GetObjectFormatted(p2), 1);
}

// Each bad record sits between good ones on line 12; it reports its
// code (and only that one), is still created in error with its text as
// remark, and the good records around it are intact.
TEST_F(ReaderTest, BadRecordsReportCodeLineAndTexts) {
    struct Case {
        const char *record;
        int code;
        int kind;
        const char *t1, *t2, *t3; // null: not checked
    };
    const Case cases[] = {
        {"AbsPoint q 1 1 / 0 0 ;", 11, 0, "q", "AbsPoint", nullptr},
        {"AbsPoint q 1 1 / 0 0 0 0 ;", 12, 0, "q", "AbsPoint", nullptr},
        {"AbsPoint / 0 0 0 ;", 30, 1, nullptr, "AbsPoint", "/"},
        {"AbsPoint q / 0 0 0 ;", 36, 1, "q", "AbsPoint", "/"},
        {"AbsPoint q 1 / 0 0 0 ;", 37, 1, "q", "AbsPoint", "/"},
        {"AbsPoint q 1 x / 0 0 0 ;", 37, 0, "q", "AbsPoint", "x"},
        {"AbsPoint q 300 1 / 0 0 0 ;", 45, 0, "q", "AbsPoint", nullptr},
        {"AbsPoint q 1 0 / 0 0 0 ;", 22, 0, "q", "AbsPoint", nullptr},
        {"Line q 1 1 / * p1 p2 ;", 38, 1, "q", "Line", "/"},
        {"Line q 1 1 3 x 4 / * p1 p2 ;", 47, 0, "q", "Line", "3"},
        {"Line q 1 1 0x4 / * p1 p2 ;", 43, 0, "q", "Line", nullptr},
        {"Line q 1 1 500x500 / * p1 p2 ;", 54, 0, "q", "Line", nullptr},
        {"RevSurf q 1 1 4x1 4x1 / * l1 l1 0 1 ;", 39, 1, "q", "RevSurf", "/"},
        {"RevSurf q 1 1 4x1 4x1 2 / * l1 l1 0 1 ;", 46, 0, "q", "RevSurf", nullptr},
        {"AbsPoint p1 1 1 / 0 0 0 ;", 10, 0, "p1", "AbsPoint", "name"},
        {"AbsPoint a-b 1 1 / 0 0 0 ;", 29, 0, "a-b?", "AbsPoint", "name"},
        {"AbsPoint abcdefghijklmnopq 1 1 / 0 0 0 ;", 44, 0, nullptr, "AbsPoint", "name"},
        {"AbsPoint * 1 1 / 0 0 0 ;", 20, 0, "*", "AbsPoint", "name"},
        {"Line q 1 1 10x1 / p1 p1 p2 ;", 17, 0, "q", "Line", "p1"},
        {"AbsMagnet q 1 1 / * 0.5 0.5 ;", 15, 0, "q", "AbsMagnet", "*"},
        {"AbsMagnet q 1 1 / *X=0 0.5 0.5 ;", 56, 0, "q", "AbsMagnet", "*X=0"},
        {"Line q 1 1 10x1 / *UNIFORM p1 p2 ;", 106, 0, "q", "Line", "*UNIFORM"},
        {"AbsBead q 1 1 / *0 0.5 ;", 53, 0, "q", "AbsBead", "*0"},
        {"Frobnicate q 1 1 / a ;", 9, 0, nullptr, "Frobnicate", nullptr},
        {"AbsPoint q 1 1 / 0 0 p1 ;", 17, 0, "q", "AbsPoint", "p1"},
        {"AbsPoint q 1 1 / 0 0 \"text\" ;", 74, 0, "q", "AbsPoint", "real"},
        {"ObjectList q / p1 ;", 14, 0, "q", "ObjectList", nullptr},
        {"ObjectList q / { } ;", 13, 0, "q", "ObjectList", nullptr},
        {"PolyGraph q / { * 0 * } ;", 32, 0, "q", "PolyGraph", nullptr},
        {"BGraph q / 0 { 0 1 } ;", 18, 0, "q", "BGraph", "kind"},
        {"RPYFrame q 1 1 / 300 p1 * 1 2 3 ;", 25, 0, "q", "RPYFrame", "byte"},
        {"TabPoint q 1 1 / \"t.3DA\" 1.5 * ;", 73, 0, "q", "TabPoint", "integer"},
        {"TabPoint q 1 1 / 1.5 1 * ;", 68, 0, "q", "TabPoint", "name"},
        {"AbsPoint q 1 1 L:x / 0 0 0 ;", 86, 0, "q", "AbsPoint", "x"},
        {"AbsPoint q 1 1 L:300 / 0 0 0 ;", 86, 0, "q", "AbsPoint", nullptr},
        {"AbsPoint q 1 1 Q:5 / 0 0 0 ;", 41, 0, "q", "AbsPoint", "Q:"},
        {"AbsPoint q 1 1 \"r\" L:2 / 0 0 0 ;", 28, 1, "q", "AbsPoint", "L:"},
        {"AbsPoint q 1 1 / 0 0 [ ;", 70, 0, "q", "AbsPoint", "["},
        {"AbsPoint q 1 1 / 0 0 ( 0 ) ;", 35, 1, "q", "AbsPoint", "("},
        {"AbsPoint q 1 1 / 0 0 } ;", 32, 1, "q", "AbsPoint", "}"},
        {"ObjectList q / { p1 / } ;", 28, 1, "q", "ObjectList", "/"},
        {"ObjectList q / { p1 BeginModel } ;", 105, 1, "q", "ObjectList", "BeginModel"},
        {"AbsPoint q 1 1 A:Nothing(1) \"kept\" / 0 0 0 ;", 604, 0, "q", "AbsPoint", "Nothing"},
        {"Variable q / 2 ( 3, 1 ) ;", 98, 0, "q", "Variable", nullptr},
        {"Variable q / 2 ( 3 1 ) ;", 99, 0, "q", "Variable", nullptr},
        {"Variable q / 2 Q ;", 97, 0, "q", "Variable", "Q"},
        {"Variable q / 2 L L ;", 95, 0, "q", "Variable", nullptr},
        {"Variable q W:2 / 2 ;", 28, 1, "q", "Variable", "W:"},
        {"Formula q / { 1 2 } ;", 103, 1, "q", "Formula", "2"},
        {"Formula q / 1 ;", 104, 1, "q", "Formula", "1"},
        {"Formula q / { 1 + } ;", 32, 1, "q", "Formula", "}"},
        {"Formula q / { 1 + 2 } 3 ;", 76, 1, "q", "Formula", "3"},
        {"Formula q / { ( 1 + 2 } ;", 32, 1, "q", "Formula", "}"},
        {"Formula q / { SIN( 1, 2 ) } ;", 89, 0, "q", "Formula", "SIN"},
        {"Formula q / { ATN2( 1 ) } ;", 88, 0, "q", "Formula", "ATN2"},
        {"Formula q / { XPOS( 1 ) } ;", 90, 0, "q", "Formula", "XPOS"},
        {"Formula q / { MIN( lv, mv ) } ;", 102, 0, "q", "Formula", "MIN"},
        {"Formula q / { lv + mv } ;", 94, 0, "q", "Formula", "+"},
        {"Formula q / { lv - mv } ;", 96, 0, "q", "Formula", "-"},
        {"Formula q / { lv * 2 } ;", 100, 0, "q", "Formula", nullptr},
        {"Formula q / { XPOS( lv ) } ;", 17, 0, "q", "Formula", "lv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        ReportLog::all().clear();
        const std::string text =
            modelText(std::string("AbsPoint p1 1 1 / 0 0 0 ;\nVariable lv / 1 L ;\nVariable mv / 1 M ;\n") +
                      c.record + "\nAbsPoint p2 1 1 / 1 1 1 ;\nLine l1 1 1 10x1 / * p1 p2 ;\n");
        int ok = 0;
        kx_MODEL m = readText(text, &ok);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ok, 1);
        ASSERT_FALSE(ReportLog::all().empty());
        const ReportCopy &r = ReportLog::all().front();
        EXPECT_EQ(r.error, c.code) << ReportLog::dump();
        EXPECT_EQ(r.kind, c.kind) << ReportLog::dump();
        EXPECT_EQ(r.line, 12) << ReportLog::dump();
        if (c.t1) {
            EXPECT_EQ(r.t1, c.t1);
        }
        if (c.t2) {
            EXPECT_EQ(r.t2, c.t2);
        }
        if (c.t3) {
            EXPECT_EQ(r.t3, c.t3);
        }
        EXPECT_NE(r.lineText.find(std::string(c.record).substr(0, 8)), std::string::npos);
        // The good records are intact, the bad one is kept in error with its text.
        for (const char *good : {"p1", "p2", "l1"}) {
            kx_OBJ g = kx_GetObjectFromName(m, good);
            ASSERT_NE(g, nullptr) << good;
            EXPECT_EQ(kx_GetObjectError(g), 0) << good;
        }
        kx_OBJ bad = nullptr;
        if (c.code <= 106) {
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
                if (kx_GetObjectRemark(o) && std::string(kx_GetObjectRemark(o)) == c.record) bad = o;
            ASSERT_NE(bad, nullptr);
            EXPECT_TRUE(kx_HasSyntaxError(bad));
            // Written back exactly as read.
            EXPECT_NE(writeText(m, 1).find(std::string("\n") + c.record + "\n"), std::string::npos);
        } else {
            // Any other error keeps the object as read, its remark included.
            bad = kx_GetObjectFromName(m, "q");
            ASSERT_NE(bad, nullptr);
            EXPECT_STREQ(kx_GetObjectRemark(bad), "kept");
        }
        EXPECT_EQ(kx_GetObjectError(bad), c.code);
        kx_DestroyModel(m);
    }
}

// Bytes of 0x80 and above in names and numbers are characters of the word
// they stand in, like letters: never outside the lexer's tables, never a
// word of their own.
TEST_F(ReaderTest, HighBytesAreReadAsOrdinaryText) {
    // A file the fuzzer made: the version word "2\x9500" is one word that is
    // no number, and no "BeginModel;" follows.
    kx_MODEL m = nullptr;
    const int rc = kx_LoadModelFromFile(
        (std::string(KX_TEST_DATA_DIR) + "/models/seeds/high_bytes_in_names.vz2").c_str(), nullptr, &m);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rc, 21);
    EXPECT_STREQ(kx_GetModelApplication(m), "VesmarbVesmar");
    EXPECT_EQ(kx_GetModelFirstObj(m), nullptr);
    EXPECT_EQ(ReportLog::codes(), (std::vector<int>{74, 23})) << ReportLog::dump();
    for (const ReportCopy &r : ReportLog::all()) {
        EXPECT_EQ(r.line, 1);
        EXPECT_EQ(r.t3, std::string("2\x95") + "00");
    }
    kx_DestroyModel(m);

    // In records: a name with such a byte is a name; a word of them where a
    // number stands names a support, which is missing.
    ReportLog::all().clear();
    int ok = 0;
    const std::string high = "\x9d";
    m = readText(modelText("AbsPoint p\xf6q 1 1 / 0 0 0 ;\nAbsPoint r 1 1 / 1 " + high +
                           "2 0 ;\nAbsPoint s 1 1 / 1 2 3 ;\n"),
                 &ok);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ok, 1);
    kx_OBJ p = kx_GetObjectFromName(m, "p\xf6q");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kx_GetObjectError(p), 0);
    EXPECT_EQ(kx_GetObjectError(kx_GetObjectFromName(m, "r")), KX_ERR_UNDEFINED_SUPPORT);
    ASSERT_EQ(ReportLog::codes(), std::vector<int>{KX_ERR_UNDEFINED_SUPPORT}) << ReportLog::dump();
    EXPECT_EQ(ReportLog::all()[0].t1, "r");
    EXPECT_EQ(ReportLog::all()[0].t3, high + "2");
    double z = 0;
    kx_OBJ s = kx_GetObjectFromName(m, "s");
    ASSERT_NE(s, nullptr);
    kx_GetObjectReal(s, 2, &z);
    EXPECT_DOUBLE_EQ(z, 3.0);
    kx_DestroyModel(m);
}

// Every seed model, errors included, reads back from its own written text
// into the same text.
TEST_F(ReaderTest, SeedModelsRewriteStably) {
    for (const char *f : {"full_model", "records", "header_errors", "lexer_edges", "crlf_errors", "cycle",
                          "truncated", "bad_version", "empty_header"}) {
        SCOPED_TRACE(f);
        kx_MODEL m = nullptr;
        const int rc = kx_LoadModelFromFile((std::string(KX_TEST_DATA_DIR) + "/models/seeds/" + f + ".vz2").c_str(),
                                            nullptr, &m);
        ASSERT_NE(m, nullptr);
        // A file cut short, or one of a later version (whose records are not
        // read), is not read whole.
        EXPECT_EQ(rc, std::string(f) == "truncated" || std::string(f) == "bad_version" ? 21 : 0);
        // The first writing settles the extents (widened by the symmetry),
        // which choose the formats of places mode; from then on the text is
        // a fixed point.
        kx_MODEL m2 = readText(writeText(m, 1));
        const std::string w2 = writeText(m2, 1);
        kx_MODEL m3 = readText(w2);
        EXPECT_EQ(writeText(m3, 1), w2);
        kx_MODEL m4 = readText(writeText(m, 0));
        EXPECT_EQ(writeText(m4, 0), writeText(m, 0));
        for (kx_MODEL x : {m, m2, m3, m4}) kx_DestroyModel(x);
    }
}

TEST_F(ReaderTest, HeaderStatementsAndTheirErrors) {
    struct Case {
        const char *header; // lines between the first line and "BeginModel;"
        std::vector<int> codes;
        int line = 2;
    };
    const Case cases[] = {
        {"Units: ft\n", {57}},
        {"Units: none\nSymmetry: rz4 z y\n", {}},
        {"Symmetry: q\n", {58}},
        {"Symmetry: rz0\n", {58}},
        // A count is read whole: one of seven digits is not cut to six.
        {"Symmetry: rx9999999\n", {58}},
        {"Symmetry: ry1001 y\n", {58}},
        {"Symmetry: rz1000\n", {}},
        {"Extents: 1 2 3 4 5\nPlaces: 5\n", {66, 23}},
        {"Extents: 4 0 0 1 1 1\n", {67}},
        {"View:  95 10\n", {59}},
        {"View:  10 400 1\n", {60}},
        {"Places: -1\n", {61}},
        {"Places: 16\n", {62}},
        {"Layers: FFFFFFFF\n", {63, 23}},
        {"Layers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF 1234567G\n", {63, 23}},
        {"DivMult: 0\n", {64}},
        {"DivMult: x\n", {64}},
        {"Units: m kg\n// late comment\nPlaces: 5\n", {69, 23}, 3},
        {"Attribute: A FOO\n", {81}},
        {"Attribute: A HEX\n", {82}},
        {"Attribute: A STRING DOUBLE\n", {83}},
        {"Attribute: A STRING\nAttribute: A STRING\n", {602}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        ReportLog::all().clear();
        kx_MODEL m = readText(std::string("Vesmar 1.34 \n") + c.header + "BeginModel;\nAbsPoint p 1 1 / 0 0 0 ;\nEndModel;\n");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ReportLog::codes(), c.codes) << ReportLog::dump();
        for (const ReportCopy &r : ReportLog::all()) EXPECT_EQ(r.kind, 1);
        if (!c.codes.empty()) {
            EXPECT_EQ(ReportLog::all()[0].line, c.line);
        }
        EXPECT_NE(kx_GetObjectFromName(m, "p"), nullptr);
        if (c.codes == std::vector<int>{66, 23}) {
            EXPECT_EQ(kx_GetModelPlaces(m), 3); // skipped
        }
        // A refused rotation is no rotation at all; the mirror beside it
        // stays.
        const int32_t *sym = kx_GetModelSymmetry(m);
        if (std::string(c.header).rfind("Symmetry: r", 0) == 0 && !c.codes.empty()) {
            EXPECT_EQ(sym[4], 0);
            EXPECT_EQ(sym[5], 0);
        }
        if (std::string(c.header) == "Symmetry: rz1000\n") EXPECT_EQ(sym[5], 999);
        if (std::string(c.header) == "Symmetry: ry1001 y\n") EXPECT_EQ(sym[2], 1);
        kx_DestroyModel(m);
    }
    // Statements before an error keep their effect; a rotation keeps the
    // mirrors written beside it.
    kx_MODEL m = readText("Vesmar 1.34 \nSymmetry: rz4 z y\nUnits: ft lb\nExtents: 1 2 3\nPlaces: 7\nBeginModel;\nEndModel;\n");
    const int32_t *s = kx_GetModelSymmetry(m);
    EXPECT_EQ((std::vector<int>{s[0], s[1], s[2], s[3], s[4], s[5]}), (std::vector<int>{1, 0, 1, 1, 3, 3}));
    EXPECT_EQ(kx_GetModelUnits(m), KXU_FT_LB);
    EXPECT_EQ(kx_GetModelPlaces(m), 3);
}

TEST_F(ReaderTest, BadVersionEndsTheParse) {
    int ok = 0;
    kx_MODEL m = readText("Vesmar 2.00 \nUnits: m kg\nBeginModel;\nAbsPoint p 1 1 / 0 0 0 ;\nEndModel;\n", &ok);
    ASSERT_NE(m, nullptr);
    // The objects were not read: the read does not answer success.
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(ReportLog::codes(), std::vector<int>{27});
    EXPECT_EQ(ReportLog::all()[0].t1, "2.000000");
    EXPECT_EQ(kx_NObjects(m), 0);
    ASSERT_EQ(kx_NModelPostLines(m), 4);
    EXPECT_STREQ(kx_GetModelPostLine(m, 0), "Units: m kg");
    EXPECT_STREQ(kx_GetModelPostLine(m, 3), "EndModel;");
}

// A read that fails or stops short is not reported as a success.
TEST_F(ReaderTest, FailedAndTruncatedReads) {
    const std::string whole = modelText("AbsPoint p 1 1 / 0 0 0 ;\nAbsPoint q 1 1 / 1 1 1 ;\n");
    TextSource src{whole, 0, 16, long(whole.size() / 2)};
    KXStreamReader rd{&src, TextSource::read};
    kx_MODEL m = nullptr;
    EXPECT_EQ(kx_ReadModel(&rd, nullptr, &m), 0);
    ASSERT_NE(m, nullptr);
    kx_DestroyModel(m);

    int ok = 1;
    m = readText(whole.substr(0, whole.size() - 12), &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(ReportLog::codes().back(), 21);

    ReportLog::all().clear();
    m = readText("", &ok);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{21});
    EXPECT_EQ(kx_GetModelPlaces(m), 3);

    // From a file: 0 for a whole model, 21 for a cut one, 8 for none.
    char path[] = "/tmp/kxreadXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE *f = fdopen(fd, "wb");
    std::fwrite(whole.data(), 1, whole.size(), f);
    std::fclose(f);
    kx_MODEL fm = nullptr;
    EXPECT_EQ(kx_LoadModelFromFile(path, nullptr, &fm), 0);
    ASSERT_NE(fm, nullptr);
    EXPECT_EQ(kx_NObjects(fm), 2);
    f = std::fopen(path, "wb");
    std::fwrite(whole.data(), 1, whole.size() - 20, f);
    std::fclose(f);
    EXPECT_EQ(kx_LoadModelFromFile(path, nullptr, &fm), 21);
    std::remove(path);
    EXPECT_EQ(kx_LoadModelFromFile(path, nullptr, &fm), 8);
    EXPECT_EQ(fm, nullptr);
}

// A long read reports the records it has read to the host's progress
// record; a stop ends it as a failed read with the stop reported at the
// line reached, the records before it kept and nothing after it taken for
// the lines after the model.
TEST_F(ReaderTest, LongReadReportsProgressAndStopsWhenAsked) {
    std::string records;
    for (int i = 0; i < 5000; ++i)
        records += "AbsPoint p" + std::to_string(i) + " 1 1 / " + std::to_string(i) + " 0 0 ;\n";
    const std::string whole = modelText(records, "EndModel;\nafter the model\n");
    struct Asked {
        int reports = 0, stopAt = 0;
        double lastWork = 0;
    } asked;
    s_SolveControl record{[](double, double now, void *user, int, s_SolveControl *) {
                              auto *a = static_cast<Asked *>(user);
                              a->lastWork = now;
                              return ++a->reports == a->stopAt ? 1 : 0;
                          },
                          0, &asked};
    s_SolveControl *before = kx_SetEvaluationProgress(&record);

    // Left alone: several reports, the whole model and its post line.
    int ok = 0;
    kx_MODEL all = readText(whole, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_GE(asked.reports, 4);
    EXPECT_EQ(kx_NObjects(all), 5000);
    EXPECT_EQ(kx_NModelPostLines(all), 1);

    // Stopped at the second report.
    asked = Asked{};
    asked.stopAt = 2;
    ReportLog::all().clear();
    kx_MODEL part = readText(whole, &ok);
    kx_SetEvaluationProgress(before);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(asked.reports, 2);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(double(kx_NObjects(part)) + 1, asked.lastWork);
    EXPECT_EQ(kx_NModelPostLines(part), 0);
    ASSERT_FALSE(ReportLog::all().empty());
    EXPECT_EQ(ReportLog::codes().back(), KX_ERR_EVALUATION_STOPPED);
    EXPECT_GT(ReportLog::all().back().line, 1) << ReportLog::dump();
}

TEST_F(ReaderTest, ForwardReferencesAndPlaceholders) {
    kx_MODEL m = readText(modelText("Line l 1 1 10x1 / * a b ;\n"
                                    "RelPoint r 1 1 / a 1 0 0 ;\n"
                                    "AbsPoint a 1 1 / 0 0 0 ;\n"
                                    "Line n 1 1 10x1 / * a nowhere ;\n"
                                    "AbsPoint b 1 1 / 1 0 0 ;\n"));
    // Only the name never defined is reported, once per user.
    ASSERT_EQ(ReportLog::codes(), std::vector<int>{16}) << ReportLog::dump();
    const ReportCopy &r = ReportLog::all()[0];
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.line, 12);
    EXPECT_EQ(r.tokens, 9);
    EXPECT_EQ(r.t1, "n");
    EXPECT_EQ(r.t2, "Line");
    EXPECT_EQ(r.t3, "nowhere");
    kx_OBJ a = kx_GetObjectFromName(m, "a");
    kx_OBJ l = kx_GetObjectFromName(m, "l");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(l, nullptr);
    kx_OBJ sup = nullptr;
    kx_GetObjectUnrealSup(l, 1, &sup);
    EXPECT_EQ(sup, a);
    EXPECT_EQ(kx_GetObjectError(l), 0);
    EXPECT_EQ(kx_NDependents(a), 3);
    kx_OBJ n = kx_GetObjectFromName(m, "n");
    EXPECT_EQ(kx_GetObjectError(n), 16);
    kx_GetObjectUnrealSup(n, 2, &sup);
    EXPECT_EQ(sup, kx_INVALIDOBJECT);
    EXPECT_EQ(kx_GetObjectFromName(m, "nowhere"), nullptr);
    // The user is written back with the name its record used.
    EXPECT_NE(writeText(m, 1).find("\nLine n 1 1 10x1 / * a nowhere ;\n"), std::string::npos);
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        EXPECT_FALSE(kx_TestObjectFlag(o, KXOF_PLACEHOLDER));
}

// Records whose arguments run over several lines (any line end), and a
// record after another on one line: the faults found while the record is
// made, and those of its arguments found at the end of the read, are
// reported at the line, token and line text where the reading stands, as
// the input is handed over seven bytes at a time. The records before the
// case are on lines 9 to 12.
TEST_F(ReaderTest, RecordsOverSeveralLinesReportWhereTheReadingStands) {
    struct Case {
        const char *records;
        int code, line, tokens;
        const char *lineText; // at the report
        const char *name, *t3;
    };
    const Case cases[] = {
        // An undefined support on the second line: its own line and token.
        {"BCurve c 1 1 8x1 / * 3\n    { p1 p2 nosuch } ;\n", 16, 14, 4, "", "c", "nosuch"},
        {"BCurve c 1 1 8x1 / * 3\r\n    { p1 p2 nosuch } ;\r\n", 16, 14, 4, "", "c", "nosuch"},
        {"BCurve c 1 1 8x1 / * 3\r    { p1 p2 nosuch } ;\r", 16, 14, 4, "", "c", "nosuch"},
        // A support of the wrong class: reported when the record is made,
        // on the line of its ";" (after a blank line and a list over two).
        {"BCurve c 1 1 8x1 / * 3\n\n  { p1\n p2 l1 }\n ;\n", 17, 17, 1, " ;", "c", "l1"},
        {"BCurve c 1 1 8x1 / * 3\r\n\r\n  { p1\r\n p2 l1 }\r\n ;\r\n", 17, 17, 1, " ;", "c", "l1"},
        {"Line q 1 1 10x1 / *\n p1 l1 ;\n", 17, 14, 3, " p1 l1 ;", "q", "l1"},
        // The second record of a line counts the first one's tokens.
        {"AbsPoint a 1 1 / 0 0 0 ; AbsPoint b 1 1 / 1 nosuch 0 ;\n", 16, 13, 16, "", "b", "nosuch"},
    };
    const std::string before = "AbsPoint p1 1 1 / 0 0 0 ;\nAbsPoint p2 1 1 / 1 0 0 ;\nAbsPoint p3 1 1 / 1 1 0 ;\n"
                               "Line l1 1 1 10x1 / * p1 p2 ;\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records);
        ReportLog::all().clear();
        int ok = 0;
        kx_MODEL m = readText(modelText(before + c.records), &ok, 7);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ok, 1);
        ASSERT_EQ(ReportLog::codes(), std::vector<int>{c.code}) << ReportLog::dump();
        const ReportCopy &r = ReportLog::all()[0];
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.tokens, c.tokens);
        EXPECT_EQ(r.lineText, c.lineText);
        EXPECT_EQ(r.t1, c.name);
        EXPECT_EQ(r.t3, c.t3);
        EXPECT_EQ(kx_GetObjectError(kx_GetObjectFromName(m, c.name)), c.code);
        kx_DestroyModel(m);
    }
    // A list over lines read whole: the curve takes its relabel slot and its
    // three points.
    ReportLog::all().clear();
    kx_MODEL m = readText(modelText(before + "BCurve c 1 1 8x1 / * 3\r\n  { p1\r\n\r\n p2 p3 }\r\n ;\n"), nullptr, 7);
    EXPECT_TRUE(ReportLog::all().empty()) << ReportLog::dump();
    kx_OBJ c = kx_GetObjectFromName(m, "c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(kx_GetObjectError(c), 0);
    EXPECT_EQ(kx_NSupports(c), 4);
    kx_OBJ third = nullptr;
    kx_GetObjectUnrealSup(c, 3, &third);
    EXPECT_EQ(third, kx_GetObjectFromName(m, "p3"));
    kx_DestroyModel(m);
    // And with every line after a line end starting on a token.
    m = readText(modelText(before + "BCurve c 1 1 8x1 / * 3\r\n{ p1\r\np2 p3 }\r\n;\nAbsPoint p4 1 1 / 0\r\n15 0 ;\n"),
                 nullptr, 7);
    double p4[3] = {0, 0, 0};
    EXPECT_EQ(kx_EvalPoint(kx_GetObjectFromName(m, "p4"), p4), 1);
    EXPECT_EQ(p4[1], 15.0);
    EXPECT_TRUE(ReportLog::all().empty()) << ReportLog::dump();
    c = kx_GetObjectFromName(m, "c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(kx_GetObjectError(c), 0);
    EXPECT_EQ(kx_NSupports(c), 4);
    kx_GetObjectUnrealSup(c, 3, &third);
    EXPECT_EQ(third, kx_GetObjectFromName(m, "p3"));
    kx_DestroyModel(m);
}

// A record alone on its line (read on the plain road where it can be) reads
// as the same record followed on its line by another, which the general
// reading reads: the same reports (line, tokens, texts and line text), the
// same objects with the same values and errors, the same saved model.
TEST_F(ReaderTest, PlainRecordsReadAsTheGeneralReadingReadsThem) {
    const char *const cases[] = {
        "Variable w / 2.5 L ;", // claims the placeholder of the formula's operand
        "Variable w / 2.5 M ( 0, 1e6 ) ;",
        "Variable v / .5 M L T I (-1,2.) ;",
        "Variable v L:4 / -1 ( 2 ,1) ;", // bounds inverted
        "Variable lv / 3 ;",             // name in use
        "Variable v / 1 ( 1e, 2 ) ;",
        "Variable v / 1 L ( 0, 1 ) x ;",
        "AbsPoint q 1 1 / 1.5 -2 3e2 ;",
        "Line l 1 1 10x1 / * p1 nosuch ;",
        "BCurve c 1 1 8x1 / * 3 { p1 p1 w } ;",
        "BCurve c 1 1 8x1 / *\t 3  \n   { p1\t p1 \r\n \t w }   ;", // blanks around line ends
        // Integers as colours, visibilities, layers and arguments (their
        // digits also make names), short and long, signed, with leading
        // zeros, past 32 bits; names as long as a name may be, longer, and
        // longer than a text value.
        "AbsPoint q 007 1 L:012 / 1 2 3 ;",
        "AbsPoint q 1 0001 / 1 2 3 ;",
        "AbsPoint q 000000255 1 / 1 2 3 ;",
        "AbsPoint q 0000000255 1 / 1 2 3 ;",
        "AbsPoint q 256 1 / 1 2 3 ;",
        "AbsPoint q 1 -1 / 1 2 3 ;",
        "AbsPoint q 1 1 L:256 / 1 2 3 ;",
        "AbsPoint q 1 1 / 12 -34 056 ;",
        "Line l 1 1 10x1 / * 12 p1 ;",
        "Line l 1 1 10x1 / * 0012 -12 ;",
        "BCurve c 1 1 8x1 / * 123456789 { p1 p1 w } ;",
        "BCurve c 1 1 8x1 / * 0000000003 { p1 p1 w } ;",
        "BCurve c 1 1 8x1 / * 2147483648 { p1 p1 w } ;",
        "BCurve c 1 1 8x1 / * -3 { p1 p1 w } ;",
        "BCurve c 1 1 8x1 / * 3 { p1 123456789 999999999 } ;",
        "AbsPoint abcdefghijklmnop 1 1 / 1 2 3 ;",
        "AbsPoint abcdefghijklmnopq 1 1 / 1 2 3 ;",
        "AbsPoint _9 1 1 / 1 2 3 ;",
        "Line l 1 1 10x1 / * p1 abcdefghijklmnop ;",
        "Line l 1 1 10x1 / * p1 abcdefghijklmnopq ;",
        "Line l 1 1 10x1 / * 12345678901234567 p1 ;",
        "RelPoint r 1 1 / p1 abcdefghijklmnopq w 0.5 ;",
        // Divisions pairs: leading zeros, nine digits, the largest product.
        "Line l 1 1 0400x0400 / * p1 p1 ;",
        "Line l 1 1 000000010x000000001 / * p1 p1 ;",
        "Line l 1 1 37x0 / * p1 p1 ;",
        "Line l 1 1 1234567890x1 / * p1 p1 ;",
        "Line l 1 1 10x1 / * p1 n0123456789012345678901234567890123456789012345678901234567890123456789012345678"
        "9012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678"
        "901234567890123456789012345678901234567890123456789012345678901234567890123456789 ;",
        // Formulas, their tokens standing alone and run together, with
        // names defined later or never, and numbers run into letters.
        "Formula g / { w * 2 + SQRT( w * w ) } L ;",
        "Formula g / { w*2+SQRT(w*w)-(-w^2) } L ;",
        "Formula g / { nosuch + w_2 * x3 } ;",
        "Formula g / { 1e+w + 2x + 1.5.3 } ;",
        "Formula g / { MAX(w,\n 1.5E+03 ) *\n lv } L ;",
        "Formula g / { w + ( 2 } ;",
        "Formula g / { w } Q ;",
        "Formula  g\t/\t{ w }\tL\t;",
        "Formula g\n/\n{ w }\nL ^ 2\n;",
        "Formula g / { w } L ^ 2 M^-1 ;",
        "Formula g / { w } L L ;",
        "Formula g L:3 / { w } T ;",
        "Formula g / { nosuch + nosuch * SQRT( nosuch ) } ;",
        "Formula g / { w + w * SQRT( w ) + lv + f + lv } ;",
        "Formula g / { p1 + DIST( p1, p1 ) + XPOS( nosuch ) + nosuch } ;",
        "Formula g / { w } L ;\nFormula h / { w + ( 2 } ;", // a record's text starts after the ";"
        "Formula g / { later * later + SQRT( later ) } L ;\nVariable later / 2 L ;",
        "Formula g / { lv + XPOS( lv ) + lv } ;",
    };
    const std::string before = "AbsPoint p1 1 1 / 0 0 0 ;\nFormula f / { w * 2 } L ;\nVariable lv / 1 L ;\n";
    auto objects = [](kx_MODEL m) {
        std::string s;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            if (std::string(kx_GetObjectName(o)) == "zz") continue;
            const int n = kx_GetObjectSyntax(o, -1, nullptr);
            std::string text(size_t(n > 0 ? n : 1), '\0');
            if (n > 0) kx_GetObjectSyntax(o, -1, text.data());
            s += text.c_str() + std::string(" error ") + std::to_string(kx_GetObjectError(o)) + "\n";
        }
        return s;
    };
    for (const char *record : cases) {
        SCOPED_TRACE(record);
        ReportLog::all().clear();
        kx_MODEL plain = readText(modelText(before + record + "\n"), nullptr, 7);
        ASSERT_NE(plain, nullptr);
        const std::string plainReports = ReportLog::dump();
        ReportLog::all().clear();
        kx_MODEL general = readText(modelText(before + record + " AbsPoint zz 1 1 / 0 0 0 ;\n"), nullptr, 7);
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(ReportLog::dump(), plainReports);
        EXPECT_EQ(objects(general), objects(plain));
        std::string saved = writeText(general, 1);
        const size_t zz = saved.find("AbsPoint zz ");
        ASSERT_NE(zz, std::string::npos);
        saved.erase(zz, saved.find('\n', zz) + 1 - zz);
        EXPECT_EQ(saved, writeText(plain, 1));
        kx_DestroyModel(plain);
        kx_DestroyModel(general);
    }
}

// Formulas read one after another in a model (their built-in functions
// looked up and called in a row) read as each read alone in its own model:
// functions whose names begin alike, follow each other or are no function,
// with too few or too many arguments (reported with the function's name).
TEST_F(ReaderTest, FormulaFunctionsInARowReadAsEachAlone) {
    const char *const cases[] = {
        "Formula f0 / { SQRT( 4 ) } ;",
        "Formula f1 / { SQRT( 4, 2 ) } ;",
        "Formula f2 / { SQR + SQRT( 9 ) } ;",
        "Formula f3 / { SQRTX + SQRT( 4 ) + SQR } ;",
        "Formula f4 / { SQR( 4 ) } ;",
        "Formula f5 / { ATN2( 1 ) } ;",
        "Formula f6 / { ATN2D( 1 ) } ;",
        "Formula f7 / { ATN2( 1, 2 ) + ATN2D( 1, 2 ) + ATN2( 1 ) } ;",
        "Formula f8 / { MIN( 1 ) + MAX( 1 ) + MIN( 1, 2, 3 ) } ;",
        "Formula f9 / { XPOS( 1 ) + SQRT( 1 ) } ;",
        "Formula f10 / { LOG( 2 ) + LOG10( 2 ) + LOG( 2, 3 ) + LOG10( 2, 3 ) } ;",
        "Formula f11 / { sqrt + SQRT( sqrt ) } ;",
        "Formula f12 / { ANGLE( 1, 2 ) + ANGLE( 1, 2, 3, 4 ) + SQRT( 16 ) } ;",
    };
    const std::string names = "Variable SQR / 2 ;\nVariable SQRTX / 3 ;\nVariable sqrt / 4 ;\n";
    // A formula's saved text, error and value.
    auto formula = [](kx_MODEL m, size_t k) {
        kx_OBJ o = kx_GetObjectFromName(m, ("f" + std::to_string(k)).c_str());
        if (!o) return std::string("none\n");
        const int n = kx_GetObjectSyntax(o, -1, nullptr);
        std::string text(size_t(n > 0 ? n : 1), '\0');
        if (n > 0) kx_GetObjectSyntax(o, -1, text.data());
        double v = 0;
        const int rc = kx_GetRealValue(o, &v);
        return text.c_str() + std::string(" error ") + std::to_string(kx_GetObjectError(o)) + " value " +
               std::to_string(rc) + " " + std::to_string(v) + "\n";
    };
    std::string all = names, aloneReports, aloneFormulas;
    for (size_t k = 0; k < std::size(cases); ++k) {
        // Alone on the line it has in the model of all of them.
        ReportLog::all().clear();
        kx_MODEL m = readText(modelText(names + std::string(k, '\n') + cases[k] + "\n"));
        ASSERT_NE(m, nullptr);
        aloneReports += ReportLog::dump();
        aloneFormulas += formula(m, k);
        kx_DestroyModel(m);
        all += std::string(cases[k]) + "\n";
    }
    ReportLog::all().clear();
    kx_MODEL m = readText(modelText(all));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ReportLog::dump(), aloneReports);
    std::string formulas;
    for (size_t k = 0; k < std::size(cases); ++k)
        formulas += formula(m, k);
    EXPECT_EQ(formulas, aloneFormulas);
    kx_DestroyModel(m);
}

// A name repeated in a Formula keeps each of its uses: a definition that
// cannot serve them is reported at every use, its own line and token.
TEST_F(ReaderTest, EachUseOfANameRepeatedInAFormulaIsKept) {
    kx_MODEL m = readText(modelText("Formula g / { later + later * SQRT( later ) } ;\n"
                                    "Formula h / { w +\n XPOS( w ) + w + 2 * w } ;\n"
                                    "AbsPoint later 1 1 / 0 0 0 ;\nAbsPoint w 1 1 / 0 0 0 ;\n"));
    ASSERT_NE(m, nullptr);
    // h's units differ from those it gives (none written), reported at its
    // ";"; the point w is refused where a real stands, not as XPOS's
    // argument.
    EXPECT_EQ(ReportLog::dump(),
              "kind 0 code 100 line 11 [h|Formula|] tokens 12 line text ' XPOS( w ) + w + 2 * w } ;'\n"
              "kind 0 code 17 line 9 [g|Formula|later] tokens 5 line text 'AbsPoint later'\n"
              "kind 0 code 17 line 9 [g|Formula|later] tokens 7 line text 'AbsPoint later'\n"
              "kind 0 code 17 line 9 [g|Formula|later] tokens 11 line text 'AbsPoint later'\n"
              "kind 0 code 17 line 10 [h|Formula|w] tokens 5 line text 'AbsPoint w'\n"
              "kind 0 code 17 line 11 [h|Formula|w] tokens 6 line text 'AbsPoint w'\n"
              "kind 0 code 17 line 11 [h|Formula|w] tokens 10 line text 'AbsPoint w'\n");
    kx_DestroyModel(m);
}

// A name already in use is reported at the name: its line, the tokens up
// to it (those of a record before it on the line too) and the record's type,
// in a model read as for a record given alone.
TEST_F(ReaderTest, ANameInUseIsReportedAtTheName) {
    struct Case {
        const char *records;
        int line, tokens;
    } cases[] = {
        {"AbsPoint p1 1 1 / 5 5 5 ;\n", 13, 2},
        {"AbsPoint q 1 1 / 0 0 0 ; AbsPoint p2 1 1 / 1 0 0 ;\n", 13, 11},
        {"Line l1 1 1 10x1 / *\n p1 p2 ;\n", 13, 2},
    };
    const std::string before = "AbsPoint p1 1 1 / 0 0 0 ;\nAbsPoint p2 1 1 / 1 0 0 ;\nAbsPoint p3 1 1 / 1 1 0 ;\n"
                               "Line l1 1 1 10x1 / * p1 p2 ;\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records);
        ReportLog::all().clear();
        kx_MODEL m = readText(modelText(before + c.records), nullptr, 7);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(ReportLog::codes(), std::vector<int>{KX_ERR_NAME_IN_USE}) << ReportLog::dump();
        EXPECT_EQ(ReportLog::all()[0].line, c.line);
        EXPECT_EQ(ReportLog::all()[0].tokens, c.tokens);
        EXPECT_EQ(ReportLog::all()[0].t2, std::string(c.records).substr(0, 4) == "Line" ? "Line" : "AbsPoint");
        // Given alone, the record's name is its second token.
        ReportLog::all().clear();
        kx_CreateObjectFromSyntax(m, "  AbsPoint p1 1 1 / 0 0 0 ;", nullptr);
        ASSERT_EQ(ReportLog::codes(), std::vector<int>{KX_ERR_NAME_IN_USE}) << ReportLog::dump();
        EXPECT_EQ(ReportLog::all()[0].tokens, 2);
        EXPECT_EQ(ReportLog::all()[0].t1, "p1");
        EXPECT_EQ(ReportLog::all()[0].t2, "AbsPoint");
        kx_DestroyModel(m);
    }
}

// A record defined after its users claims the placeholder they made; the
// attribute values of its own record stay with it, and the model writes
// back as it was read.
TEST_F(ReaderTest, ForwardReferencedRecordsKeepTheirAttributes) {
    const std::string text = "Vesmar 1.34 \nUnits: m kg\nSymmetry: \n"
                             "Extents: 0.000 0.000 0.000 1.000 2.000 3.000\nView:  30.00 45.00 0\nPlaces: 3\n"
                             "Layers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\n"
                             "DivMult: 1\nAttribute: KXKListCount INTEGER  SYSTEM\n"
                             "Attribute: KXKListSize0 INTEGER  SYSTEM\nAttribute: Owner STRING  \n"
                             "BeginModel;\n"
                             "AbsPoint p 1 1 / 0 0 0 ;\n"
                             "Line l 1 1 10x1 / * p q ;\n"
                             "LSObject pk 1 1 / ol 2 ;\n"
                             "AbsPoint q 1 1\n    A:Owner(\"me\") / 1 2 3 ;\n"
                             "ObjectList ol\n    A:KXKListCount(1)\n    A:KXKListSize0(2) /\n    { p q } ;\n"
                             "EndModel;\n\n";
    int ok = 0;
    kx_MODEL m = readText(text, &ok);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(ReportLog::all().empty()) << ReportLog::dump();
    s_AttributeDef *owner = nullptr;
    ASSERT_EQ(kx_FindAttribute(m, "Owner", &owner), 0);
    const char *value = kx_GetStringAttributePtr(kx_GetObjectFromName(m, "q"), owner);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "me");
    EXPECT_EQ(writeText(m), text);
}

TEST_F(ReaderTest, PlaceholderOfTheWrongKind) {
    kx_MODEL m = readText(modelText("Line l 1 1 10x1 / * a b ;\nAbsPoint b 1 1 / 0 0 0 ;\nVariable a / 1 ;\n"));
    ASSERT_EQ(ReportLog::codes(), std::vector<int>{17}) << ReportLog::dump();
    EXPECT_EQ(ReportLog::all()[0].t1, "l");
    EXPECT_EQ(ReportLog::all()[0].t3, "a");
    EXPECT_EQ(ReportLog::all()[0].line, 9);
    EXPECT_EQ(kx_GetObjectError(kx_GetObjectFromName(m, "l")), 17);
}

TEST_F(ReaderTest, CyclesAreRefused) {
    kx_MODEL m = readText(modelText("RelPoint a 1 1 / b 1 0 0 ;\nRelPoint b 1 1 / a 1 0 0 ;\nAbsPoint c 1 1 / 0 0 0 ;\n"));
    ASSERT_EQ(ReportLog::codes(), (std::vector<int>{42, 42})) << ReportLog::dump();
    EXPECT_EQ(ReportLog::all()[0].t1, "a");
    EXPECT_EQ(ReportLog::all()[1].t1, "b");
    EXPECT_EQ(ReportLog::all()[0].line, -1);
    EXPECT_EQ(kx_GetObjectError(kx_GetObjectFromName(m, "a")), 42);
    EXPECT_EQ(kx_GetObjectError(kx_GetObjectFromName(m, "c")), 0);
    EXPECT_STREQ(kx_GetObjectRemark(kx_GetObjectFromName(m, "a")), "RelPoint a 1 1 / b 1 0 0 ;");
    kx_OBJ first = nullptr;
    EXPECT_EQ(kx_CycleExists(m, &first), 1);
    EXPECT_EQ(first, kx_GetObjectFromName(m, "a"));
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        EXPECT_FALSE(kx_TestObjectFlag(o, KXOF_WALK1 | KXOF_WALK2 | KXOF_WALK3));
    EXPECT_EQ(kx_CycleExists(nullptr, &first), 0);
    kx_MODEL ok = readText(modelText("AbsPoint c 1 1 / 0 0 0 ;\n"));
    EXPECT_EQ(kx_CycleExists(ok, &first), 0);
    EXPECT_EQ(first, nullptr);
}

// Records that fail once the whole model is read (a cycle, a name never
// defined) are written back unchanged: with every digit they were read with,
// in either writing mode, and read again to the same text.
TEST_F(ReaderTest, RecordsFailedAfterTheReadKeepEveryDigit) {
    kx_MODEL m = readText(modelText("RelPoint a 1 1 / b 1.23456789012 0 0 ;\n"
                                    "RelPoint b 1 1 / a 1 0 -2.5e-7 ;\n"
                                    "RelPoint q 1 1 / nowhere 0.1234567 7 0 ;\n"));
    ASSERT_EQ(ReportLog::codes(), (std::vector<int>{16, 42, 42})) << ReportLog::dump();
    for (int formatReals : {0, 1}) {
        SCOPED_TRACE(formatReals);
        const std::string text = writeText(m, formatReals);
        for (const char *record :
             {"\nRelPoint a 1 1 / b 1.23456789012 0 0 ;\n", "\nRelPoint b 1 1 / a 1 0 -2.5e-07 ;\n",
              "\nRelPoint q 1 1 / nowhere 0.1234567 7 0 ;\n"})
            EXPECT_NE(text.find(record), std::string::npos) << record << text;
        ReportLog::all().clear();
        kx_MODEL back = readText(text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(writeText(back, formatReals), text);
        kx_DestroyModel(back);
    }
}

// A name given to a built-in function is resolved with the pattern letter
// of that argument's kind: a forward reference keeps the letter it must
// serve, so that the object defined later is checked against it.
TEST_F(ReaderTest, FunctionArgumentsAreResolvedWithTheirKindsLetter) {
    const struct {
        const char *record, *name, *letter;
    } cases[] = {
        {"Formula f1 / { XPOS( n1 ) } L ;", "n1", "p"},
        {"Formula f2 / { TPOS( n2 ) } ;", "n2", "e"},
        {"Formula f3 / { UPOS( n3 ) } ;", "n3", "m"},
        {"Formula f4 / { ARCLEN( n4, 0, 1 ) } L ;", "n4", "Z"},
        {"Formula f5 / { GRAPH( n5, 0.5 ) } ;", "n5", "h"},
        {"Formula f6 / { AREA( n6, 0 ) } L^2 ;", "n6", "s"},
        {"Formula f7 / { VOLUME( n7, 0 ) } L^3 ;", "n7", "o"},
        {"Formula f8 / { FRAMEPOS( n1, n8, 1 ) } L ;", "n8", "F"},
        {"Formula f9 / { CENTROID( n9, 0, 1 ) } L ;", "n9", "Q"},
    };
    for (const auto &c : cases) {
        ReportLog::all().clear();
        kx_OBJ f = kx_CreateObjectFromSyntax(model, c.record, nullptr);
        ASSERT_NE(f, nullptr) << c.record;
        EXPECT_EQ(ReportLog::codes(), std::vector<int>{}) << c.record;
        kx_OBJ ph = kx_GetObjectFromName(model, c.name);
        ASSERT_NE(ph, nullptr) << c.record;
        EXPECT_TRUE(kx_TestObjectFlag(ph, KXOF_PLACEHOLDER)) << c.record;
        EXPECT_STREQ(kx_GetObjectRemark(ph), c.letter) << c.record;
    }
}

TEST_F(ReaderTest, CreateObjectFromSyntax) {
    SDAH ph{0, nullptr};
    kx_OBJ l = kx_CreateObjectFromSyntax(model, "Line l 1 1 10x1 / * a b ;", &ph);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(kx_GetObjectError(l), 0);
    ASSERT_EQ(ph.count, 2);
    EXPECT_STREQ(kx_GetObjectName(ph.data[0]), "a");
    EXPECT_TRUE(kx_TestObjectFlag(ph.data[0], KXOF_PLACEHOLDER));
    EXPECT_EQ(kx_GetObjectType(ph.data[0]), -1);
    EXPECT_STREQ(kx_GetObjectRemark(ph.data[0]), "p"); // the letter it serves
    int32_t where = 0;
    kx_GetObjectInt(ph.data[0], 1, &where);
    EXPECT_EQ(where, 8); // its token position on the line
    kx_OBJ sup = nullptr;
    kx_GetObjectUnrealSup(l, 1, &sup);
    EXPECT_EQ(sup, ph.data[0]);
    kx_RedimSDAH(&ph, 0);
    // A later record defines the placeholder and takes its place.
    kx_OBJ a = kx_CreateObjectFromSyntax(model, "AbsPoint a 1 1 / 0 0 0 ;", nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(kx_GetObjectName(a), "a");
    kx_GetObjectUnrealSup(l, 1, &sup);
    EXPECT_EQ(sup, a);
    EXPECT_TRUE(kx_TestObjectFlag(a, KXOF_CHANGED));
    // Defining one with a type its users cannot take fails them.
    ReportLog::all().clear();
    kx_OBJ v = kx_CreateObjectFromSyntax(model, "Variable b / 1 ;", nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{17});
    EXPECT_EQ(ReportLog::all()[0].t1, "l");
    EXPECT_EQ(ReportLog::all()[0].tokens, 9);
    EXPECT_EQ(kx_GetObjectError(l), 17);
    // A second record after the first is a syntax error; no record at all
    // builds nothing.
    ReportLog::all().clear();
    kx_OBJ p = kx_CreateObjectFromSyntax(model, "AbsPoint p 1 1 / 0 0 0 ; AbsPoint q 1 1 / 0 0 0 ;", nullptr);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{76});
    EXPECT_EQ(kx_GetObjectFromName(model, "q"), nullptr);
    EXPECT_EQ(kx_CreateObjectFromSyntax(model, "", nullptr), nullptr);
    kx_OBJ c = kx_CreateObjectFromSyntax(model, "// a note", nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(kx_GetObjectType(c), 0);
    EXPECT_STREQ(kx_GetObjectStr(c, 0), "a note");
}

// The list-size tags a record carries ("A:KXKListCount(1)") name the
// kernel's own attributes, registered when first needed: the first record
// read into a new model takes them as every later one does. An attribute the
// model does not declare is refused alike for each record.
TEST_F(ReaderTest, ListSizeTagsReadAlikeInANewModel) {
    struct Case {
        const char *record;
        int code; // reported for each of the two records
    } cases[] = {
        {"ObjectList %s A:KXKListCount(1) A:KXKListSize0(2) / { a b } ;", 0},
        {"ObjectList %s A:KXKListCount(1) / { a b } ;", 0},
        {"ObjectList %s A:KXKListCounts(1) / { a b } ;", 604},
        {"AbsPoint %s 1 1 A:Nothing(1) / 0 0 0 ;", 604},
    };
    for (const Case &c : cases) {
        kx_MODEL fresh = kx_CreateModel("Vesmar", nullptr);
        ASSERT_NE(fresh, nullptr);
        for (const char *name : {"first", "second"}) {
            char text[200];
            std::snprintf(text, sizeof text, c.record, name);
            ReportLog::all().clear();
            kx_OBJ o = kx_CreateObjectFromSyntax(fresh, text, nullptr);
            ASSERT_NE(o, nullptr) << text;
            EXPECT_EQ(ReportLog::codes(), c.code ? std::vector<int>{c.code} : std::vector<int>{})
                << text << "\n" << ReportLog::dump();
            EXPECT_EQ(kx_GetObjectError(o), c.code) << text;
        }
        kx_DestroyModel(fresh);
    }
}

// A single record that claims a placeholder, or names itself, can close a
// support cycle: every object of the cycle is then in error 42 with its
// record as remark, as when a whole model is read, and the model is written
// and read back the same in either writing mode.
TEST_F(ReaderTest, SingleRecordsThatCloseACycleFailAsTheReaderFailsThem) {
    struct Case {
        const char *name;
        std::vector<const char *> records;
        std::vector<const char *> cycle; // the objects in error 42
    };
    const Case cases[] = {
        {"two", {"RelPoint r1 1 1 / p2 1 2 3 ;", "RelPoint p2 1 1 / r1 1 1 1 ;"}, {"r1", "p2"}},
        {"three",
         {"AbsPoint base 1 1 / 0 0 0 ;", "RelPoint a 1 1 / c 1 0 0 ;", "RelPoint b 1 1 / a 0 1 0 ;",
          "Line l 1 1 4x1 / * base b ;", "RelPoint c 1 1 / b 0 0 1 ;"},
         {"a", "b", "c"}},
        {"itself", {"RelPoint x 1 1 / x 1 0 0 ;"}, {"x"}},
    };
    for (const Case &c : cases) {
        kx_MODEL m = kx_CreateModel("App", nullptr);
        ReportLog::all().clear();
        for (const char *rec : c.records)
            EXPECT_NE(kx_CreateObjectFromSyntax(m, rec, nullptr), nullptr) << c.name << ": " << rec;
        kx_OBJ first = nullptr;
        EXPECT_EQ(kx_CycleExists(m, &first), 1) << c.name;
        for (const char *n : c.cycle) {
            kx_OBJ o = kx_GetObjectFromName(m, n);
            ASSERT_NE(o, nullptr) << c.name << " " << n;
            EXPECT_EQ(kx_GetObjectError(o), KX_ERR_CYCLIC_DEPENDENCY) << c.name << " " << n;
            EXPECT_FALSE(kx_ForceValidTable(o)) << c.name << " " << n;
        }
        int in42 = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            in42 += kx_GetObjectError(o) == KX_ERR_CYCLIC_DEPENDENCY;
        EXPECT_EQ(in42, int(c.cycle.size())) << c.name; // nothing off the cycle
        const std::vector<int> codes = ReportLog::codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), int(KX_ERR_CYCLIC_DEPENDENCY)), int(c.cycle.size()))
            << c.name << ReportLog::dump();
        for (int places : {0, 1}) {
            const std::string text = writeText(m, places);
            kx_MODEL back = readText(text);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(writeText(back, places), text) << c.name << " places " << places;
            for (const char *n : c.cycle)
                EXPECT_EQ(kx_GetObjectError(kx_GetObjectFromName(back, n)), KX_ERR_CYCLIC_DEPENDENCY)
                    << c.name;
            kx_DestroyModel(back);
        }
        kx_DestroyModel(m);
    }
}
