// Older model text: the first-line check, the header options, records with
// their compatibility rules, errors, and the lines after "EndModel".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "kxkernel/kxkernel.h"
#include "kxkernel/model_reader.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

using namespace kxtest;

namespace {

class LegacyTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        ReportLog::install();
        char tmpl[] = "/tmp/kxlegacyXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        for (const std::string &f : files)
            std::remove(f.c_str());
        rmdir(dir.c_str());
        kx_SetCallback(KXCB_READ_REPORT, nullptr);
        KernelTest::TearDown();
    }
    std::string file(const std::string &text) {
        const std::string path = dir + "/m" + std::to_string(files.size()) + ".VZF";
        FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        EXPECT_EQ(std::fclose(f), 0);
        files.push_back(path);
        return path;
    }
    kx_MODEL read(const std::string &text, int *rc) {
        kx_MODEL m = nullptr;
        int lines = 0;
        *rc = kx_ReadRep(&m, file(text).c_str(), &lines, nullptr);
        return m;
    }
    std::string dir;
    std::vector<std::string> files;
};

} // namespace

TEST_F(LegacyTest, FirstLineTellsTheGenerationsApart) {
    double v = 0;
    const std::string old = file("Version 0.50 /Y\nEndModel\n");
    const std::string cur = file("Vesmar 1.20 \nBeginModel;\nEndModel;\n");
    const std::string junk = file("Hello 0.50\n");
    EXPECT_EQ(kx_IsFileKXK(old.c_str(), 0, &v), 1);
    EXPECT_NEAR(v, 0.5, 1e-6);
    EXPECT_EQ(kx_IsFileKXK(old.c_str(), 1, &v), 0);
    EXPECT_EQ(kx_IsFileKXK(cur.c_str(), 1, &v), 1);
    EXPECT_NEAR(v, 1.2, 1e-6);
    EXPECT_EQ(kx_IsFileKXK(junk.c_str(), 0, &v), 0);
    EXPECT_EQ(kx_IsFileKXK((dir + "/none").c_str(), 0, &v), 0);

    kx_MODEL m = nullptr;
    int lines = 0;
    EXPECT_EQ(kx_ReadRep(&m, cur.c_str(), &lines, nullptr), 27);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(kx_ReadRep(&m, junk.c_str(), &lines, nullptr), 23);
    EXPECT_EQ(kx_ReadRep(&m, (dir + "/none").c_str(), &lines, nullptr), 8);
    EXPECT_EQ(kx_ReadRep(&m, file("").c_str(), &lines, nullptr), 21);
}

TEST_F(LegacyTest, HeaderOptionsSetSymmetryAndView) {
    int rc = 0;
    kx_MODEL m = read("Vesmar 0.50 /Y /RZ3 /V 20,35\nEndModel\n", &rc);
    ASSERT_EQ(rc, 0);
    const int32_t *s = kx_GetModelSymmetry(m);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[2], 0); // mirror y dropped: the rotation is about z
    EXPECT_EQ(s[4], 3);
    EXPECT_EQ(s[5], 2);
    EXPECT_DOUBLE_EQ(kx_GetModelLat(m), 20.0);
    EXPECT_DOUBLE_EQ(kx_GetModelLon(m), 35.0);
    m = read("Vesmar 0.50 /Z /RZ3\nEndModel\n", &rc);
    EXPECT_EQ(kx_GetModelSymmetry(m)[3], 1);
    // A mirror alone: only its axis; a rotation of no copies is no rotation.
    m = read("Vesmar 0.50 /Y /RZ0\nEndModel\n", &rc);
    s = kx_GetModelSymmetry(m);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 1);
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[4], 0);
    EXPECT_EQ(s[5], 0);
}

TEST_F(LegacyTest, RecordsCommentsAndTrailingLines) {
    int rc = 0;
    kx_MODEL m = read("Version 0.90\n"
                      "AbsPoint p1 1 1 0 0 0 ;\n"
                      "AbsPoint p2 1 0 1\t2 3;\n"
                      "Rem a remark line\n"
                      "\n"
                      "Line l 2 1 10 * p1\n"
                      "  p2 ; dropped\n"
                      "ObjectList ol {p1 p2 l} ;\n"
                      "endmodel\n"
                      "after one\n"
                      "\n",
                      &rc);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rc, 0) << ReportLog::dump();
    EXPECT_TRUE(ReportLog::all().empty()) << ReportLog::dump();
    kx_OBJ p2 = kx_GetObjectFromName(m, "p2");
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(kx_GetObjectVis(p2), -1);
    double z = 0;
    kx_GetObjectReal(p2, 2, &z);
    EXPECT_DOUBLE_EQ(z, 3.0);
    kx_OBJ l = kx_GetObjectFromName(m, "l");
    ASSERT_NE(l, nullptr);
    int32_t d[2] = {0, 0};
    kx_GetObjectInt(l, 0, &d[0]);
    kx_GetObjectInt(l, 1, &d[1]);
    EXPECT_EQ(d[0], 10);
    EXPECT_EQ(d[1], 1);
    int32_t size = 0;
    kx_GetObjectVLListSize(kx_GetObjectFromName(m, "ol"), 0, &size);
    EXPECT_EQ(size, 3);
    ASSERT_EQ(kx_NModelComments(m), 2);
    EXPECT_STREQ(kx_GetModelComment(m, 0), "after one");
    EXPECT_STREQ(kx_GetModelComment(m, 1), "");
    int comments = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) == 0) {
            ++comments;
            EXPECT_STREQ(kx_GetObjectStr(o, 0), "a remark line");
        }
    EXPECT_EQ(comments, 1);
    // The box of the points becomes the extents; the model saves in the
    // current format.
    BBox box;
    ASSERT_EQ(kx_GetModelBBox(m, 0, &box), 1);
    EXPECT_DOUBLE_EQ(box.max[2], 3.0);
    const std::string text = writeText(m, 0);
    EXPECT_NE(text.find("Line l 2 1 10x1 / * p1 p2 ;"), std::string::npos) << text;

    // A name of the longest length is kept as it stands.
    m = read("Version 0.90\nAbsPoint sixteencharsxxxx 1 1 0 0 0 ;\nendmodel\n", &rc);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(kx_GetObjectFromName(m, "sixteencharsxxxx"), nullptr);
}

TEST_F(LegacyTest, ErrorsKeepTheRecordText) {
    int rc = 0;
    kx_MODEL m = read("Version 0.90\n"
                      "AbsPoint p1 1 1 0 0 0 ;\n"
                      "Line l 1 1 10 * p1 later ;\n"
                      "AbsPoint later 1 1 1 1 1 ;\n"
                      "AbsMagnet g 1 1 * 0.5 0.5 ;\n"
                      "ObjectList ol p1 ;\n"
                      "AbsPoint q 1 1 0 0 ;\n"
                      "AbsPoint r 1 1 0 0 0 0 ;\n"
                      "RevSurf s 1 1 0 1 4 1 0 l l 0 360 ;\n"
                      "AbsPoint bad.name 1 1 0 0 0 ;\n"
                      "EndModel;\n",
                      &rc);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rc, 29);
    EXPECT_EQ(ReportLog::codes(), (std::vector<int>{16, 15, 14, 11, 12, 43})) << ReportLog::dump();
    EXPECT_EQ(ReportLog::all()[0].line, 3);
    EXPECT_EQ(ReportLog::all()[0].t1, "l");
    EXPECT_EQ(ReportLog::all()[0].t2, "Line");
    EXPECT_EQ(ReportLog::all()[0].t3, "later");
    EXPECT_EQ(ReportLog::all()[0].tokens, 7);
    EXPECT_EQ(ReportLog::all()[5].t3, "divisions");
    int inError = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectError(o)) {
            ++inError;
            EXPECT_TRUE(kx_HasSyntaxError(o));
        }
    EXPECT_EQ(inError, 6);
    EXPECT_NE(kx_GetObjectFromName(m, "bad.name"), nullptr);
    // Records in error are written back as they were read.
    EXPECT_NE(writeText(m, 0).find("\nLine l 1 1 10 * p1 later ;\n"), std::string::npos);
}

// Reals are plain decimal numbers: "nan", "inf" and numbers beyond a double
// are refused as reals, so no object and no extent holds a value that model
// text cannot carry.
TEST_F(LegacyTest, RealsThatAreNotFiniteNumbersAreRefused) {
    int rc = 0;
    kx_MODEL m = read("Version 0.90\n"
                      "AbsPoint a 1 1 nan 2 3 ;\n"
                      "AbsPoint b 1 1 1 inf 3 ;\n"
                      "AbsPoint c 1 1 1 2 -Infinity ;\n"
                      "AbsPoint d 1 1 1e999 2 3 ;\n"
                      "AbsPoint r 1 1 4 5 6 ;\n"
                      "EndModel;\n",
                      &rc);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReportLog::codes(), (std::vector<int>{74, 74, 74, 74})) << ReportLog::dump();
    // The records in error keep their text; no object holds a value that is
    // not finite.
    int inError = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectError(o)) {
            ++inError;
            EXPECT_EQ(kx_GetObjectError(o), 74);
            ASSERT_NE(kx_GetObjectRemark(o), nullptr);
            EXPECT_EQ(std::string(kx_GetObjectRemark(o)).rfind("AbsPoint ", 0), 0u);
        }
        for (int i = 0; i < kx_NReals(o); ++i) {
            double x = 0;
            kx_GetObjectReal(o, i, &x);
            EXPECT_TRUE(std::isfinite(x)) << kx_GetObjectName(o) << " " << i;
        }
    }
    EXPECT_EQ(inError, 4);
    BBox box{};
    kx_GetModelBBox(m, 0, &box);
    EXPECT_EQ(box.min[0], 4.0);
    EXPECT_EQ(box.max[2], 6.0);
}

TEST_F(LegacyTest, CompatibilityRules) {
    int rc = 0;
    kx_MODEL m = read("Version 0.90\n"
                      "AbsPoint a 1 1 0 0 0 ;\nAbsPoint b 1 1 1 0 0 ;\nAbsPoint c 1 1 0 1 0 ;\n"
                      "Line l 1 1 10 * a b ;\n"
                      "RevSurf s1 1 1 4 1 8 1 0 l l 0 360 ;\n"
                      "RevSurf s2 1 0 4 1 8 1 0 l l 0 360 ;\n"
                      "RevSurf s3 1 1 4 1 8 1 0 l l 0 180 ;\n"
                      "XContours xc 1 1 3 0 0.5 1 ;\n"
                      "EndModel\n",
                      &rc);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rc, 0) << ReportLog::dump();
    kx_OBJ s1 = kx_GetObjectFromName(m, "s1");
    ASSERT_NE(s1, nullptr);
    kx_OBJ relabel = nullptr;
    kx_GetObjectRelabel(s1, &relabel);
    EXPECT_EQ(relabel, kx_DEFAULTOBJECT);
    kx_OBJ xc = kx_GetObjectFromName(m, "xc");
    ASSERT_NE(xc, nullptr);
    int32_t n = 0;
    kx_GetObjectVLListSize(xc, 0, &n);
    EXPECT_EQ(n, 2); // the hidden s2 is left out
    EXPECT_EQ(kx_NDependents(kx_GetObjectFromName(m, "s2")), 0);
    EXPECT_EQ(kx_NDependents(kx_GetObjectFromName(m, "s3")), 1);
}

// One bad record each: the code reported, an object kept in error with the
// record as its remark (and written back as it was), and the read going on.
TEST_F(LegacyTest, RecordErrorCodes) {
    const std::string head = "Version 0.90\nAbsPoint p1 1 1 0 0 0 ;\nAbsPoint p2 1 1 1 0 0 ;\n"
                             "Line l 1 1 10 * p1 p2 ;\n";
    struct Case {
        const char *record;
        int code;
    } cases[] = {
        {"ObjectList e { } ;", 13},
        {"ObjectList e p1 ;", 14},
        {"Line e 1 1 10 * p1 l ;", 17},
        // Division counts the current model text refuses on reading.
        {"BCurve e 1 1 10 * 0 { p1 p2 } ;", 18},
        {"Line e 1 1 0 * p1 p2 ;", 43},
        {"Line e 1 1 -3 * p1 p2 ;", 48},
        {"Line e 1 1 160001 * p1 p2 ;", 54},
        {"RevSurf e 1 1 4 -1 8 1 0 l l 0 360 ;", 48},
        {"RevSurf e 1 1 100 100 20 1 0 l l 0 360 ;", 54},
        // Colour indices the current model text refuses on reading.
        {"AbsPoint e 256 1 0 0 0 ;", 45},
        {"AbsPoint e -1 1 0 0 0 ;", 45},
        {"Line e 999 1 10 * p1 p2 ;", 45},
    };
    for (const Case &c : cases) {
        ReportLog::all().clear();
        int rc = -1;
        kx_MODEL m = read(head + c.record + "\nAbsPoint after 1 1 2 2 2 ;\nEndModel\n", &rc);
        ASSERT_NE(m, nullptr) << c.record;
        EXPECT_EQ(rc, 0) << c.record;
        EXPECT_EQ(ReportLog::codes(), std::vector<int>{c.code}) << c.record << "\n" << ReportLog::dump();
        int inError = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectError(o)) {
                ++inError;
                EXPECT_EQ(kx_GetObjectError(o), c.code) << c.record;
                ASSERT_NE(kx_GetObjectRemark(o), nullptr) << c.record;
                EXPECT_EQ(std::string(kx_GetObjectRemark(o)), c.record);
            }
        EXPECT_EQ(inError, 1) << c.record;
        EXPECT_NE(writeText(m, 0).find(std::string("\n") + c.record + "\n"), std::string::npos) << c.record;
        EXPECT_NE(kx_GetObjectFromName(m, "after"), nullptr) << c.record;
        // The object in error keeps its name.
        kx_OBJ e = kx_GetObjectFromName(m, "e");
        ASSERT_NE(e, nullptr) << c.record;
        EXPECT_EQ(kx_GetObjectError(e), c.code) << c.record;
        kx_DestroyModel(m);
    }
    // A later record may name an object in error: it is built on it and
    // takes its error as a support error when evaluated.
    {
        ReportLog::all().clear();
        int rc = -1;
        kx_MODEL m = read(head + "Line e 1 1 0 * p1 p2 ;\nAbsBead b 1 1 e 0.5 ;\nEndModel\n", &rc);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ReportLog::codes(), std::vector<int>{43}) << ReportLog::dump();
        kx_OBJ b = kx_GetObjectFromName(m, "b");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(kx_HasSyntaxError(b), 0);
        EXPECT_EQ(kx_ForceValidTable(b), 0);
        EXPECT_EQ(kx_GetObjectError(b), KX_ERR_SUPPORT_IN_ERROR);
        EXPECT_NE(writeText(m, 0).find("\nLine e 1 1 0 * p1 p2 ;\n"), std::string::npos);
        kx_DestroyModel(m);
    }
    // The largest counts that are kept save and open again without errors.
    for (const char *record :
         {"Line e 1 1 300 * p1 p2 ;", "Line e 1 1 160000 * p1 p2 ;", "AbsPoint e 255 1 0 0 0 ;"}) {
        ReportLog::all().clear();
        int rc = -1;
        kx_MODEL m = read(head + record + "\nEndModel\n", &rc);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(ReportLog::all().empty()) << record << "\n" << ReportLog::dump();
        kx_MODEL back = kxtest::readText(writeText(m, 0), &rc);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(ReportLog::all().empty()) << record << "\n" << ReportLog::dump();
        EXPECT_EQ(kx_GetObjectError(kx_GetObjectFromName(back, "e")), 0);
        kx_DestroyModel(back);
        kx_DestroyModel(m);
    }
    // A line past the limit ends the read with what came before it.
    ReportLog::all().clear();
    int rc = -1;
    kx_MODEL m =
        read(head + "Rem " + std::string(9000, 'x') + "\nAbsPoint after 1 1 2 2 2 ;\nEndModel\n", &rc);
    EXPECT_EQ(rc, 24);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(kx_GetObjectFromName(m, "l"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(m, "after"), nullptr);
    // So does a record of short lines past 8188 characters up to its ';'.
    std::string list = "ObjectList big {";
    for (int k = 0; k < 1000; ++k)
        list += " p1 p2 l\n";
    ReportLog::all().clear();
    m = read(head + list + "} ;\nAbsPoint after 1 1 2 2 2 ;\nEndModel\n", &rc);
    EXPECT_EQ(rc, 24);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(kx_GetObjectFromName(m, "l"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(m, "after"), nullptr);
}

kx_OBJ unreal(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    EXPECT_EQ(kx_GetObjectUnrealSup(o, n, &s), 0);
    return s;
}

// Blends without their graphs, relative curves that end early and contours
// with no surface before them.
TEST_F(LegacyTest, OlderRecordsOfBlendsRelativeCurvesAndContours) {
    int rc = -1;
    kx_MODEL m = read("Version 0.90\n"
                      "XContours xc 1 1 3 0 0.5 1 ;\n"
                      "AbsPoint a 1 1 0 0 0 ;\nAbsPoint b 1 1 1 0 0 ;\n"
                      "AbsPoint c 1 1 1 1 0 ;\nAbsPoint d 1 1 0 1 0 ;\n"
                      "Line ab 1 1 4 * a b ;\nLine bc 1 1 4 * b c ;\n"
                      "Line cd 1 1 4 * c d ;\nLine da 1 1 4 * d a ;\n"
                      "BlendSurf bs 1 1 4 1 4 1 0 { ab bc cd da } ;\n"
                      "RelCurve rc 1 1 10 * ab a b ;\n"
                      "AbsPoint v 3 77 0 0 0 ;\n"
                      "BGraph g 2 { 0 0.5 1 } ;\n"
                      "EndModel\n",
                      &rc);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ReportLog::all().empty()) << ReportLog::dump();
    kx_OBJ xc = kx_GetObjectFromName(m, "xc");
    ASSERT_NE(xc, nullptr);
    int32_t n = 0;
    kx_GetObjectVLListSize(xc, 0, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(unreal(xc, 0), kx_INVALIDOBJECT);
    kx_OBJ bs = kx_GetObjectFromName(m, "bs");
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(kx_GetObjectError(bs), 0);
    EXPECT_EQ(unreal(bs, 0), kx_DEFAULTOBJECT);
    EXPECT_EQ(unreal(bs, 1), kx_DEFAULTOBJECT);
    EXPECT_EQ(unreal(bs, 2), kx_GetObjectFromName(m, "ab"));
    EXPECT_EQ(kx_ForceValidTable(bs), 1) << kx_GetObjectError(bs);
    kx_OBJ relc = kx_GetObjectFromName(m, "rc");
    ASSERT_NE(relc, nullptr);
    EXPECT_EQ(kx_GetObjectError(relc), 0);
    EXPECT_EQ(unreal(relc, 4), kx_DEFAULTOBJECT);
    // A visibility the type does not allow is read as shown; a graph has
    // neither colour nor visibility.
    EXPECT_EQ(kx_GetObjectVis(kx_GetObjectFromName(m, "v")), 1);
    EXPECT_EQ(kx_GetObjectColor(kx_GetObjectFromName(m, "v")), 3);
    kx_OBJ g = kx_GetObjectFromName(m, "g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(kx_NRealsAndRealSups(g), 3);
    kx_DestroyModel(m);
}

// The legacy seed models of the fuzz corpus read as the rules say.
TEST_F(LegacyTest, SeedModels) {
    const std::string seeds = std::string(KX_TEST_DATA_DIR) + "/models/seeds/";
    kx_MODEL m = nullptr;
    int lines = 0;
    EXPECT_EQ(kx_ReadRep(&m, (seeds + "legacy_records.VZF").c_str(), &lines, nullptr), 29);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(lines, 19);
    EXPECT_EQ(ReportLog::codes(), (std::vector<int>{16, 15, 43})) << ReportLog::dump();
    EXPECT_EQ(kx_GetModelSymmetry(m)[4], 3);
    EXPECT_EQ(kx_NModelComments(m), 2);
    kx_OBJ xc = kx_GetObjectFromName(m, "xc");
    ASSERT_NE(xc, nullptr);
    int32_t n = 0;
    kx_GetObjectVLListSize(xc, 0, &n);
    EXPECT_EQ(n, 1);
    m = nullptr;
    EXPECT_EQ(kx_ReadRep(&m, (seeds + "legacy_truncated.VZF").c_str(), &lines, nullptr), 21);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(kx_GetObjectFromName(m, "p"), nullptr);
    // A record the kernel refuses to make (its type name runs over two
    // lines of digits) is left out once: its remark is freed by the reader
    // alone (the fuzz pass found it freed twice).
    m = nullptr;
    kx_ReadRep(&m, (seeds + "older_text_record_not_made.vz2").c_str(), &lines, nullptr);
    EXPECT_NE(m, nullptr);
}

// A NUL byte in a Rem line, a record or a comment line after the model is
// reported with the bad-token error; the Rem line and the record are kept
// byte for byte for writing, nothing after them is lost.
TEST_F(LegacyTest, NulBytesReportedAndKept) {
    using namespace std::string_literals;
    int rc = -1;
    kx_MODEL m = read("Vesmar 0.50 \nRem note\0hidden\nAbsPoint q 1 1 0 0\0 0 ;\nAbsPoint p 1 1 1 2 3 ;\n"
                      "EndModel\nafter\0model\nlast\n"s,
                      &rc);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rc, 0);
    std::vector<std::pair<int, int>> got;
    for (const ReportCopy &r : ReportLog::all())
        got.emplace_back(r.error, r.line);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{70, 2}, {70, 3}, {70, 6}})) << ReportLog::dump();
    EXPECT_NE(kx_GetObjectFromName(m, "p"), nullptr);
    const std::string written = writeText(m);
    EXPECT_NE(written.find("// note\0hidden\n"s), std::string::npos) << written;
    EXPECT_NE(written.find("AbsPoint q 1 1 0 0\0 0 ;"s), std::string::npos) << written;
    kx_DestroyModel(m);
}

// A first line's option the model cannot hold is reported and left out,
// never taken into a model that would not reopen after a save: a home view
// out of range (95 degrees of latitude, 400 of longitude), a rotation of
// more copies than a model holds or of none.
TEST_F(LegacyTest, OptionsTheModelCannotHoldAreReported) {
    struct Case {
        const char *options;
        std::vector<int> codes;
        double lat, lon;
        int axis, copiesLessOne;
    } cases[] = {
        {"/V 95,400", {59}, 0, 0, 0, 0},
        {"/V 45,400", {60}, 0, 0, 0, 0},
        {"/V -90,-360", {}, -90, -360, 0, 0},
        {"/V x", {70}, 0, 0, 0, 0},
        {"/RZ9999999", {58}, 0, 0, 0, 0},
        {"/RX0", {58}, 0, 0, 0, 0},
        {"/RY1000 /V 12.5,-33", {}, 12.5, -33, 2, 999},
        {"/RY1001 /V 12.5,-33", {58}, 12.5, -33, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        ReportLog::all().clear();
        int rc = 0;
        kx_MODEL m = read(std::string("Vesmar 0.50 ") + c.options + "\nAbsPoint p 1 1 1 2 3 ;\nEndModel\n", &rc);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(ReportLog::codes(), c.codes) << ReportLog::dump();
        for (const ReportCopy &r : ReportLog::all()) EXPECT_EQ(r.line, 1);
        EXPECT_EQ(kx_GetModelLat(m), c.lat);
        EXPECT_EQ(kx_GetModelLon(m), c.lon);
        EXPECT_EQ(kx_GetModelSymmetry(m)[4], c.axis);
        EXPECT_EQ(kx_GetModelSymmetry(m)[5], c.copiesLessOne);
        // Saved, the model opens again whole and quietly.
        ReportLog::all().clear();
        int ok = 0;
        kx_MODEL back = readText(writeText(m, 1), &ok);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(ReportLog::codes(), std::vector<int>{}) << ReportLog::dump();
        EXPECT_EQ(kx_GetModelLat(back), c.lat);
        EXPECT_EQ(kx_GetModelSymmetry(back)[5], c.copiesLessOne);
        EXPECT_NE(kx_GetObjectFromName(back, "p"), nullptr);
        kx_DestroyModel(back);
        kx_DestroyModel(m);
    }
}

// A comment record keeps what follows "Rem" and its blank, however far the
// line is indented.
TEST_F(LegacyTest, IndentedRemarksKeepTheirText) {
    int rc = 0;
    kx_MODEL m = read("Version 0.90\n  Rem   indented note\n\tRem tabbed\nRem plain\nRem\nEndModel\n", &rc);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rc, 0) << ReportLog::dump();
    std::vector<std::string> texts;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) == 0) texts.push_back(kx_GetObjectStr(o, 0) ? kx_GetObjectStr(o, 0) : "");
    EXPECT_EQ(texts, (std::vector<std::string>{"  indented note", "tabbed", "plain", ""}));
    // Saved in the current format, the comments come back as they were read.
    for (int mode : {1, 0}) {
        kx_MODEL back = readText(writeText(m, mode));
        ASSERT_NE(back, nullptr);
        std::vector<std::string> again;
        for (kx_OBJ o = kx_GetModelFirstObj(back); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == 0) again.push_back(kx_GetObjectStr(o, 0) ? kx_GetObjectStr(o, 0) : "");
        EXPECT_EQ(again, texts) << mode;
        kx_DestroyModel(back);
    }
}

// Every line after "EndModel" becomes a comment; one longer than a comment
// line holds is reported with the reader's code for it, never dropped
// without a word, and the lines around it are kept.
TEST_F(LegacyTest, LinesAfterTheModelTooLongForACommentAreReported) {
    int rc = 0;
    const std::string longest(255, 'k'), tooLong(256, 'x');
    kx_MODEL m = read("Version 0.90\nAbsPoint p 1 1 1 2 3 ;\nEndModel\nfirst\n" + tooLong + "\n" + longest + "\n", &rc);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(kx_NModelComments(m), 2);
    EXPECT_STREQ(kx_GetModelComment(m, 0), "first");
    EXPECT_EQ(kx_GetModelComment(m, 1), longest);
    ASSERT_EQ(ReportLog::codes(), std::vector<int>{KX_ERR_USER_DATA_TOO_LONG}) << ReportLog::dump();
    EXPECT_EQ(ReportLog::all()[0].line, 5);
}
