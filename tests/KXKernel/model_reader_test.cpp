// Reading model text: header statements, records of every shape, forward
// references and placeholders, cycles, post lines, the read report of every
// error, and the failures of the read itself.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/formula.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "support/kernel_fixture.h"
#include "model_text_support.h"

using namespace kxtest;

namespace {

// Fixture that catches read reports: SetUp installs the log once the kernel is ready, and readText
// then leaves its reports in ReportLog::all() for the tests to compare.
class ReaderTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        ReportLog::install();
    }
    void TearDown() override {
        // The callback is taken out before the base class tears the kernel down, the reverse of
        // the order in SetUp, so nothing is reported to the log during teardown.
        kx_SetCallback(KXCB_READ_REPORT, nullptr);
        KernelTest::TearDown();
    }
};

const char *kHeader = "Vesmar 1.34 \nUnits: m kg\nSymmetry: \nView:  30.00 45.00 0\nPlaces: 3\n"
                      "Layers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\n"
                      "DivMult: 1\nBeginModel;\n";

// Records must bring their own newlines, since nothing is put between the three parts. A test can
// pass another tail to end the text differently.
std::string modelText(const std::string &records, const std::string &tail = "EndModel;\n\n") {
    return kHeader + records + tail;
}

} // namespace

TEST_F(ReaderTest, ReadsHeaderAndPoints) {
    int ok = 0;
    // The second record carries the optional parts between the numbers and the slash, a layer and
    // a remark, which the first leaves out. Both forms must read without a report.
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
    // Values are counted from 0 after the slash, so index 2 of "1 2.5 -3" is the -3.
    kx_GetObjectReal(p2, 2, &z);
    EXPECT_DOUBLE_EQ(z, -3.0);
    EXPECT_EQ(kx_GetObjectFormatted(p2), 1);
}

// Each bad record sits between good ones on line 12; it reports its
// code (and only that one), is still created in error with its text as
// remark, and the good records around it are intact.
TEST_F(ReaderTest, BadRecordsReportCodeLineAndTexts) {
    // One row of the table: the record's text, the code and kind its report must carry, and up to
    // three texts. In the rows t1 is the object's name as reported (a-b comes back as "a-b?"), t2
    // the class word, and t3 the offending token or the sort of argument concerned, such as "real"
    // or "name".
    struct Case {
        const char *record;
        int code;
        int kind;
        const char *t1, *t2, *t3; // null: not checked
    };
    // The rows lean on the records the loop puts around them. p1 exists already, which makes a
    // second p1 a duplicate; lv and mv are variables in L and M, so lv + mv mixes units; p2 and l1
    // come later in the text, so the rows that name them also refer forward.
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
        {"AbsPoint q 1 1 A:Nothing(1) / 0 0 0 ;", 604, 0, "q", "AbsPoint", "Nothing"},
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
        // The log outlives a single read. Without this the front entry would still be the report
        // of the first row.
        ReportLog::all().clear();
        const std::string text =
            modelText(std::string("AbsPoint p1 1 1 / 0 0 0 ;\nVariable lv / 1 L ;\nVariable mv / 1 M ;\n") +
                      c.record + "\nAbsPoint p2 1 1 / 1 1 1 ;\nLine l1 1 1 10x1 / * p1 p2 ;\n");
        int ok = 0;
        kx_MODEL m = readText(text, &ok);
        ASSERT_NE(m, nullptr);
        // A bad record does not make the read fail: ok stays 1 and a model comes back, and the
        // error is found in the log and on the object.
        EXPECT_EQ(ok, 1);
        ASSERT_FALSE(ReportLog::all().empty());
        const ReportCopy &r = ReportLog::all().front();
        EXPECT_EQ(r.error, c.code) << ReportLog::dump();
        EXPECT_EQ(r.kind, c.kind) << ReportLog::dump();
        EXPECT_EQ(r.line, 12) << ReportLog::dump();
        // A null text in the row skips its comparison, for instance the name in "AbsPoint / 0 0 0
        // ;", which has none.
        if (c.t1) EXPECT_EQ(r.t1, c.t1);
        if (c.t2) EXPECT_EQ(r.t2, c.t2);
        if (c.t3) EXPECT_EQ(r.t3, c.t3);
        // The report also quotes the source line. Eight characters are compared, such as
        // "AbsPoint" or "Line q 1", which keeps the check free of how the rest of the line is
        // quoted.
        EXPECT_NE(r.lineText.find(std::string(c.record).substr(0, 8)), std::string::npos);
        // The good records are intact, the bad one is kept in error with its text.
        for (const char *good : {"p1", "p2", "l1"}) {
            kx_OBJ g = kx_GetObjectFromName(m, good);
            ASSERT_NE(g, nullptr) << good;
            EXPECT_EQ(kx_GetObjectError(g), 0) << good;
        }
        kx_OBJ bad = nullptr;
        // The bad object is looked up by its remark, not its name, because the name can be
        // missing, "*", too long or already taken: for the second p1 a search by name could give
        // the good point instead.
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectRemark(o) && std::string(kx_GetObjectRemark(o)) == c.record) bad = o;
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(kx_GetObjectError(bad), c.code);
        // Codes up to 106 must show as syntax errors on the object. The row above that limit is
        // 604, the unknown attribute "Nothing", for which the flag is left open.
        EXPECT_TRUE(kx_HasSyntaxError(bad) || c.code > 106);
        kx_DestroyModel(m);
    }
}

// Every seed model, errors included, reads back from its own written text
// into the same text.
TEST_F(ReaderTest, SeedModelsRewriteStably) {
    // The seeds mix a sound model with damaged ones: wrong headers, lexer edge cases, CRLF line
    // ends, a cycle and a file that breaks off.
    for (const char *f : {"full_model", "records", "header_errors", "lexer_edges", "crlf_errors", "cycle",
                          "truncated", "bad_version", "empty_header"}) {
        SCOPED_TRACE(f);
        kx_MODEL m = nullptr;
        const int rc = kx_LoadModelFromFile((std::string(KX_TEST_DATA_DIR) + "/models/seeds/" + f + ".vz2").c_str(),
                                            nullptr, &m);
        ASSERT_NE(m, nullptr);
        // The truncated file gives code 21 and still yields a model, so it goes through the same
        // rewriting as the others. Errors inside the other seeds leave the return value at 0.
        EXPECT_EQ(rc, std::string(f) == "truncated" ? 21 : 0);
        // The first writing settles the extents (widened by the symmetry),
        // which choose the formats of places mode; from then on the text is
        // a fixed point.
        kx_MODEL m2 = readText(writeText(m, 1));
        // m2 is read from the settled text, so w2 is the first text held to be stable; m3, read
        // from w2, has to write w2 again character for character.
        const std::string w2 = writeText(m2, 1);
        kx_MODEL m3 = readText(w2);
        EXPECT_EQ(writeText(m3, 1), w2);
        // With 0 as the second argument no settling round is needed: m4, read from m's own text,
        // must write at once what m writes.
        kx_MODEL m4 = readText(writeText(m, 0));
        EXPECT_EQ(writeText(m4, 0), writeText(m, 0));
        for (kx_MODEL x : {m, m2, m3, m4}) kx_DestroyModel(x);
    }
}
