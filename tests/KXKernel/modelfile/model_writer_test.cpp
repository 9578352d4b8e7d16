// Model text writer: the header lines exactly as written, the tolerance
// attribute, which objects are written, locale independence, and saving to
// a file that is replaced only after a complete write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "kxkernel/formula.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "support/child_process.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/sweep_models.h"
#include "support/comma_locale.h"

namespace {

namespace fs = std::filesystem;
using kxtest::Arg;
using kxtest::build;
using kxtest::point;

struct StringSink {
    std::string text;
    int calls = 0;
    int failAt = -1; // the write call (0-based) that fails
    static int write(void *ctx, const void *bytes, size_t count) {
        auto *s = static_cast<StringSink *>(ctx);
        if (s->calls++ == s->failAt) return 0;
        s->text.append(static_cast<const char *>(bytes), count);
        return 1;
    }
};

std::string written(kx_MODEL m, int formatReals = 1, int *ok = nullptr) {
    StringSink sink;
    KXStreamWriter w{&sink, StringSink::write};
    const int rc = kx_WriteModel(&w, m, formatReals, 0);
    if (ok)
        *ok = rc;
    else
        EXPECT_EQ(rc, 1);
    return sink.text;
}

// Writes the model once for each call of the channel, that call failing:
// every write reports the failure, writes nothing after it and leaves
// what it wrote the start of the whole text; after is checked after each.
void EachFailingCall(kx_MODEL m, const std::function<void(int failAt)> &after = {}) {
    StringSink all;
    KXStreamWriter counting{&all, StringSink::write};
    ASSERT_EQ(kx_WriteModel(&counting, m, 1, 0), 1);
    for (int failAt = 0; failAt < all.calls; ++failAt) {
        StringSink sink;
        sink.failAt = failAt;
        KXStreamWriter w{&sink, StringSink::write};
        EXPECT_EQ(kx_WriteModel(&w, m, 1, 0), 0) << failAt;
        EXPECT_EQ(sink.calls, failAt + 1) << "nothing is written after a failure";
        EXPECT_TRUE(all.text.compare(0, sink.text.size(), sink.text) == 0) << "what was written is the start";
        if (after) after(failAt);
    }
}

std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::string kAllLayers =
    "Layers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\n";

class ModelWriter : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kx_SetAllLayers(model, 1);
    }
    // The line of the written text that starts with prefix ("" when none).
    std::string line(const std::string &text, const std::string &prefix) {
        size_t at = text.rfind("\n" + prefix, text.find("BeginModel;"));
        if (at == std::string::npos) return "";
        at += 1;
        return text.substr(at, text.find('\n', at) - at + 1);
    }
};

TEST_F(ModelWriter, EmptyModelWritesTheFixedLines) {
    EXPECT_EQ(written(model), "Vesmar 1.34 \n"
                              "Units: none\n"
                              "Symmetry: \n"
                              "View:  0.00 0.00 0\n"
                              "Places: 3\n" +
                                  kAllLayers +
                                  "DivMult: 1\n"
                                  "BeginModel;\n"
                                  "EndModel;\n"
                                  "\n");
}

TEST_F(ModelWriter, FullHeaderWithCommentsAttributesAndPostLines) {
    kx_AddModelComment(model, "Trawler hull");
    kx_AddModelComment(model, " second line");
    kx_SetModelUnits(model, KXU_M_MT);
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    BBox box{{-1, -2.5, 0}, {12.25, 2.5, 3}, 1};
    kx_SetModelBBox(model, &box);
    kx_SetModelHomeView(model, 30, -45.5, 1);
    kx_SetModelPlaces(model, 2);
    kx_SetModelDivMult(model, 4);
    s_AttributeDef *def = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "owner", KX_ATTR_STRING, 0, &def), 0);
    kx_SetStringAttribute(nullptr, def, "Yard 7");
    ASSERT_EQ(kx_RegisterAttribute(model, "flags", KX_ATTR_INTEGER, KX_ATTR_HEX | KX_ATTR_SYSTEM, &def), 0);
    kx_SetIntegerAttribute(nullptr, def, 1);
    ASSERT_EQ(kx_RegisterAttribute(model, "unset", KX_ATTR_DOUBLE, 0, &def), 0);
    ASSERT_EQ(kx_RegisterAttribute(model, "scratch", KX_ATTR_DOUBLE, KX_ATTR_TEMPORARY, &def), 0);
    kx_AddModelPostLine(model, "PostA 1 2");
    kx_AddModelPostLine(model, "PostB");
    kx_OBJ p = point(model, "p1", 1, 2, 3);
    kx_SetObjectFormatted(p, 1);
    EXPECT_EQ(written(model), "Vesmar 1.34 \n"
                              "// Trawler hull\n"
                              "//  second line\n"
                              "Units: m MT\n"
                              "Symmetry:  y\n"
                              "Extents: -1.00 -2.50 0.00 12.25 2.50 3.00\n"
                              "View:  30.00 -45.50 1\n"
                              "Places: 2\n" +
                                  kAllLayers +
                                  "DivMult: 4\n"
                                  "Attribute: owner STRING  (\"Yard 7\")\n"
                                  "Attribute: flags INTEGER HEX SYSTEM((01 00 00 00))\n"
                                  "Attribute: unset DOUBLE  \n"
                                  "BeginModel;\n"
                                  "AbsPoint p1 1 1 / 1.00 2.00 3.00 ;\n"
                                  "EndModel;\n"
                                  "PostA 1 2\n"
                                  "PostB\n"
                                  "\n");
}

TEST_F(ModelWriter, UnitsWords) {
    const char *want[9] = {"Units: none\n",  "Units: ft lb\n", "Units: m kg\n",
                           "Units: ft ST\n", "Units: ft LT\n", "Units: m MT\n",
                           "Units: in lb\n", "Units: mm g\n",  "Units: cm g\n"};
    for (int code = 0; code <= 8; ++code) {
        kx_SetModelUnits(model, code);
        EXPECT_EQ(line(written(model), "Units:"), want[code]) << code;
    }
}

TEST_F(ModelWriter, SymmetryWords) {
    struct Case {
        int mx, my, mz, axis, copies;
        const char *want;
    } cases[] = {
        {0, 0, 0, 0, 0, "Symmetry: \n"},     {0, 1, 0, 0, 0, "Symmetry:  y\n"},
        {1, 0, 1, 0, 0, "Symmetry:  x z\n"}, {0, 0, 1, 3, 3, "Symmetry: rz4 z\n"},
        {0, 0, 0, 1, 1, "Symmetry: rx2\n"},  {1, 1, 1, 2, 0, "Symmetry: ry1 x y z\n"},
    };
    for (const Case &c : cases) {
        kx_SetModelSymmetry(model, 1, c.mx, c.my, c.mz, c.axis, c.copies);
        EXPECT_EQ(line(written(model), "Symmetry:"), c.want);
    }
}

// The extents are plain numbers with the model's places, large ones too: the
// exponent form kept places + 1 figures, so that at 0 places a box to 20004
// mm was written 2e+04 and read back 4 mm short.
TEST_F(ModelWriter, ExtentsArePlainNumbersWithThePlaces) {
    kx_SetModelPlaces(model, 2);
    BBox box{{-9999.9, -9999.91, -12345.678}, {9999.9, 10000, 20004.4}, 1};
    kx_SetModelBBox(model, &box);
    EXPECT_EQ(line(written(model), "Extents:"),
              "Extents: -9999.90 -9999.91 -12345.68 9999.90 10000.00 20004.40\n");
    kx_SetModelPlaces(model, 0);
    EXPECT_EQ(line(written(model), "Extents:"), "Extents: -10000 -10000 -12346 10000 10000 20004\n");
    kx_MODEL back = kxtest::readText(written(model));
    ASSERT_NE(back, nullptr);
    BBox got{};
    ASSERT_EQ(kx_GetModelBBox(back, 0, &got), 1);
    EXPECT_EQ(got.max[2], 20004.0);
    EXPECT_EQ(got.min[2], -12346.0);
    kx_DestroyModel(back);

    // Symmetry widens the written box: mirrored in y, -3..1 becomes -3..3.
    BBox half{{0, -3, 0}, {1, 1, 1}, 1};
    kx_SetModelBBox(model, &half);
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    kx_SetModelPlaces(model, 1);
    EXPECT_EQ(line(written(model), "Extents:"), "Extents: 0.0 -3.0 0.0 1.0 3.0 1.0\n");

    // No Extents line for an invalid box.
    BBox empty{{DBL_MAX, DBL_MAX, DBL_MAX}, {-DBL_MAX, -DBL_MAX, -DBL_MAX}, 0};
    kx_SetModelBBox(model, &empty);
    EXPECT_EQ(written(model).find("Extents:"), std::string::npos);
}

TEST_F(ModelWriter, LayerWordsAreWrittenWithReversedDigits) {
    kx_SetAllLayers(model, 0);
    kx_SetLayerState(model, 0, 1);
    EXPECT_EQ(line(written(model), "Layers:"),
              "Layers: 10000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000\n");
    // Layer 37 is bit 5 of word 1 (0x00000020), layer 255 the top bit of
    // word 7, layers 4 to 7 the second digit of word 0.
    kx_SetLayerState(model, 37, 1);
    kx_SetLayerState(model, 255, 1);
    for (int l = 4; l < 8; ++l)
        kx_SetLayerState(model, l, 1);
    EXPECT_EQ(line(written(model), "Layers:"),
              "Layers: 1F000000 02000000 00000000 00000000 00000000 00000000 00000000 00000008\n");
}

TEST_F(ModelWriter, ToleranceTravelsAsASystemAttribute) {
    EXPECT_EQ(written(model).find("DistTol"), std::string::npos) << "no line for a tolerance of 0";

    kx_SetModelTolerance(model, 0, 0.001);
    const std::string text = written(model);
    EXPECT_EQ(line(text, "Attribute:"), "Attribute: DistTol DOUBLE  SYSTEM(0.0010000000000000000208)\n");
    s_AttributeDef *def = nullptr;
    EXPECT_EQ(kx_FindAttribute(model, "DistTol", &def), 604) << "the attribute does not outlive the write";

    // A write that fails removes it as well.
    EachFailingCall(model, [&](int failAt) { EXPECT_EQ(kx_FindAttribute(model, "DistTol", &def), 604) << failAt; });
}

TEST_F(ModelWriter, ToleranceLeavesObjectTolerancesAlone) {
    kx_OBJ p = point(model, "p", 0, 0, 0);
    kx_SetObjectFormatted(p, 1);
    ASSERT_EQ(kx_SetObjectTolerance(p, 0.5), 0); // registers "DistTol" for the object
    kx_SetModelTolerance(model, 0, 0.25);
    const std::string text = written(model);
    EXPECT_EQ(line(text, "Attribute:"), "Attribute: DistTol DOUBLE  SYSTEM(0.25)\n");
    EXPECT_NE(text.find("A:DistTol(0.5)"), std::string::npos) << text;
    s_AttributeDef *def = nullptr;
    ASSERT_EQ(kx_FindAttribute(model, "DistTol", &def), 0);
    EXPECT_EQ(kx_HasAttrInstance(nullptr, def), 605) << "the model keeps no value";
    EXPECT_DOUBLE_EQ(kx_GetObjectTolerance(p), 0.5);
}

TEST_F(ModelWriter, WrittenObjectsAreFormattedOrSupportOthers) {
    kx_OBJ a = point(model, "a", 0, 0, 0);       // not formatted, supports b
    kx_OBJ lone = point(model, "lone", 1, 1, 1); // not formatted, no dependents
    kx_OBJ b = build(model, "b", "RelPoint", {Arg(a), 1.0, 0.0, 0.0});
    kx_OBJ c = point(model, "c", 2, 2, 2);
    ASSERT_TRUE(a && lone && b && c);
    kx_SetObjectFormatted(b, 1);
    kx_SetObjectFormatted(c, 1);
    const std::string text = written(model, 0);
    const size_t from = text.find("BeginModel;\n") + 12;
    EXPECT_EQ(text.substr(from), "AbsPoint a 1 1 / 0 0 0 ;\n"
                                 "RelPoint b 1 1 / a 1 0 0 ;\n"
                                 "AbsPoint c 1 1 / 2 2 2 ;\n"
                                 "EndModel;\n\n");
}

// The text goes to the writer in pieces: a model too long for one piece
// takes several writes, and a failure at any of them (the last included)
// is reported, with nothing written after it.
TEST_F(ModelWriter, EveryFailedWriteIsReported) {
    kx_AddModelComment(model, "c");
    kx_AddModelPostLine(model, "post");
    for (int i = 0; i < 5000; ++i) {
        kx_OBJ p = point(model, ("p" + std::to_string(i)).c_str(), i * 0.5, -i * 0.25, 1.0 / (i + 1));
        ASSERT_NE(p, nullptr);
        kx_SetObjectFormatted(p, 1);
    }
    StringSink all;
    KXStreamWriter w{&all, StringSink::write};
    ASSERT_EQ(kx_WriteModel(&w, model, 1, 0), 1);
    ASSERT_GT(all.calls, 2);
    EXPECT_EQ(all.text.substr(all.text.size() - 16), "EndModel;\npost\n\n");
    EachFailingCall(model);
}

// A model's write keeps what it looked up once (the formats of its reals,
// what each type's record needs, the pieces pending) from record to record:
// every record is still the text of its object written alone, in models of
// many types one after another, in places mode and in full precision.
TEST(ModelWriterRecords, EachRecordIsItsObjectsTextAlone) {
    kxtest::SweepModelsScope scope;
    int records = 0;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        SCOPED_TRACE(file);
        kx_MODEL m = kxtest::loadSweepModel(file);
        ASSERT_NE(m, nullptr);
        for (int formatReals : {1, 0}) {
            const std::string text = written(m, formatReals);
            const size_t from = text.find("BeginModel;\n") + 12;
            const size_t to = text.find("EndModel;\n");
            ASSERT_LT(from, to);
            std::string alone;
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
                if (!kx_GetObjectFormatted(o) && kx_NDependents(o) == 0) continue;
                const int precision = formatReals ? kx_GetModelPlaces(m) : -1;
                std::string record(size_t(kx_GetObjectSyntax(o, precision, nullptr)), '\0');
                ASSERT_FALSE(record.empty());
                ASSERT_EQ(kx_GetObjectSyntax(o, precision, record.data()), 0);
                record.pop_back();
                alone += record;
                alone += '\n';
                ++records;
            }
            EXPECT_EQ(text.substr(from, to - from), alone) << "formatReals " << formatReals;
        }
        kx_DestroyModel(m);
    }
    EXPECT_GT(records, 100);
}

// A model large enough to be formatted by several threads at once: its
// records are those of its written objects one by one (formatted, or
// supporting others), in the model's order whichever run each falls in,
// in both real formats; a channel that fails stops the write at that call.
TEST_F(ModelWriter, ALargeModelsRecordsAreItsObjectsOneByOneInOrder) {
    kx_SetModelTolerance(model, 0, 0.001);
    s_AttributeDef *tag = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "Tag", KX_ATTR_INTEGER, 0, &tag), 0);
    for (int i = 0; i < 12000; ++i) {
        const std::string name = "p" + std::to_string(i);
        kx_OBJ p = point(model, name.c_str(), i * 0.1, std::sin(i), 1.0 / (i + 1));
        ASSERT_NE(p, nullptr);
        // Every third point unformatted: written only when another uses it.
        if (i % 3 != 2) kx_SetObjectFormatted(p, 1);
        if (i % 7 == 0) kx_SetIntegerAttribute(p, tag, i);
        if (i % 5 == 0) {
            const std::string rel = "r" + std::to_string(i);
            kx_OBJ r = build(model, rel.c_str(), "RelPoint", {Arg(p), 1.0, -0.5, i * 1e-3});
            ASSERT_NE(r, nullptr);
            kx_SetObjectFormatted(r, 1);
        }
    }
    for (int formatReals : {0, 1}) {
        SCOPED_TRACE(formatReals);
        std::string expected;
        int records = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
            if (!kx_GetObjectFormatted(o) && kx_NDependents(o) == 0) continue;
            const int precision = formatReals ? kx_GetModelPlaces(model) : -1;
            std::string record(size_t(kx_GetObjectSyntax(o, precision, nullptr)), '\0');
            ASSERT_EQ(kx_GetObjectSyntax(o, precision, record.data()), 0);
            record.resize(std::strlen(record.c_str()));
            expected += record + "\n";
            ++records;
        }
        ASSERT_GT(records, 10000);
        const std::string text = written(model, formatReals);
        const size_t from = text.find("BeginModel;\n"), to = text.find("EndModel;\n");
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        EXPECT_TRUE(text.compare(from + 12, to - from - 12, expected) == 0) << "the records differ";
        EXPECT_NE(text.find("Attribute: DistTol DOUBLE  SYSTEM("), std::string::npos);
    }
    s_AttributeDef *def = nullptr;
    EXPECT_EQ(kx_FindAttribute(model, "DistTol", &def), 604) << "the attribute does not outlive the write";
    EachFailingCall(model);
}

TEST_F(ModelWriter, ModelAttributesThroughTheChannel) {
    s_AttributeDef *def = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "size", KX_ATTR_DOUBLE, 0, &def), 0);
    kx_SetDoubleAttribute(nullptr, def, 0.1);
    ASSERT_EQ(kx_RegisterAttribute(model, "blob", KX_ATTR_BYTE, 0, &def), 0);
    const unsigned char b[2] = {0xAB, 0x01};
    kx_SetBytesAttribute(nullptr, def, 2, b);
    StringSink sink;
    KXStreamWriter w{&sink, StringSink::write};
    EXPECT_EQ(kx_WriteModelAttributes(&w, model), 1);
    EXPECT_EQ(sink.text, "Attribute: size DOUBLE  (0.10000000000000000555)\n"
                         "Attribute: blob BYTE  ((AB 01))\n");
    StringSink failing;
    failing.failAt = 1;
    KXStreamWriter fw{&failing, StringSink::write};
    EXPECT_EQ(kx_WriteModelAttributes(&fw, model), 0);
}

TEST_F(ModelWriter, TextsThatWouldBreakTheFileStayOnTheirLine) {
    // A comment holding a line break is refused where it is set, so the
    // file never carries it.
    EXPECT_EQ(kx_AddModelComment(model, "two\nlines"), KX_ATTR_BADTEXT);
    const std::string text = written(model);
    EXPECT_EQ(text.find("two"), std::string::npos) << text;
    // A name of two words would not come back as the file's first word.
    EXPECT_EQ(kx_SetModelApplication(model, "My Yard"), KX_ERR_UNKNOWN_APP_NAME);
    EXPECT_EQ(written(model).substr(0, 12), "Vesmar 1.34 ");
}

// Numbers are written the same whatever the process locale.
TEST_F(ModelWriter, CommaDecimalLocaleWritesTheSameBytes) {
    kx_SetModelPlaces(model, 3);
    BBox box{{-1.5, 0, 0}, {20000.25, 2.5, 3}, 1};
    kx_SetModelBBox(model, &box);
    kx_SetModelHomeView(model, 12.5, 33.25, 0);
    kx_SetModelTolerance(model, 0, 0.001);
    kx_OBJ p = point(model, "p", 1.5, -2.25, 1.0 / 3.0);
    kx_SetObjectFormatted(p, 1);
    kx_SetObjectUnitWt(p, 0.75);
    kx_OBJ q = build(model, "q", "PolarRelPt", {Arg(p), 12.5, 0.25, 1234.5});
    kx_SetObjectFormatted(q, 1);
    const std::string c3 = written(model, 1), cFull = written(model, 0);

    const std::string old = std::setlocale(LC_ALL, nullptr);
    const char *found = kxtest::useCommaDecimalLocale();
    if (!found) {
        std::setlocale(LC_ALL, old.c_str());
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    const std::string d3 = written(model, 1), dFull = written(model, 0);
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(d3, c3);
    EXPECT_EQ(dFull, cFull);
    EXPECT_NE(c3.find("Extents: -1.500 0.000 0.000 20000.250 2.500 3.000\n"), std::string::npos) << c3;
    EXPECT_NE(c3.find("View:  12.50 33.25 0\n"), std::string::npos);
    EXPECT_EQ(c3.find(','), std::string::npos) << c3;
}

struct StringSource {
    std::string text;
    size_t at = 0;
    static int read(void *ctx, char *buf, int capacity) {
        auto *s = static_cast<StringSource *>(ctx);
        const size_t n = std::min(size_t(capacity), s->text.size() - s->at);
        std::memcpy(buf, s->text.data() + s->at, n);
        s->at += n;
        return int(n);
    }
};

kx_MODEL readText(const std::string &text) {
    StringSource src{text};
    KXStreamReader r{&src, StringSource::read};
    kx_MODEL m = nullptr;
    EXPECT_EQ(kx_ReadModel(&r, nullptr, &m), 1);
    return m;
}

// Every symmetry the model settings can hold comes back from its file as it
// was set: mirrors beside a rotation too (a rotation about z with the y
// mirror was read back without the mirror).
TEST_F(ModelWriter, EverySymmetryRecordReadsBackAsWritten) {
    for (int axis = 0; axis <= 3; ++axis)
        for (int mirrors = 0; mirrors < 8; ++mirrors) {
            const int mx = mirrors & 1, my = (mirrors >> 1) & 1, mz = (mirrors >> 2) & 1;
            const int copies = axis ? 2 : 0;
            kx_SetModelSymmetry(model, (axis || mirrors) ? 1 : 0, mx, my, mz, axis, copies);
            const std::string text = written(model);
            kx_MODEL back = readText(text);
            ASSERT_NE(back, nullptr);
            const int32_t *s = kx_GetModelSymmetry(back);
            EXPECT_EQ((std::vector<int>{s[0], s[1], s[2], s[3], s[4], s[5]}),
                      (std::vector<int>{(axis || mirrors) ? 1 : 0, mx, my, mz, axis, copies}))
                << line(text, "Symmetry:");
            kx_DestroyModel(back);
        }
}

// Write, read, write again: the texts agree, for records of every pattern
// letter, lists, Variables with ranges and dimensions, a Formula, tags,
// attributes, comments, post lines and a record in error.
TEST_F(ModelWriter, RoundTripGivesTheSameText) {
    kx_AddModelComment(model, "round trip");
    kx_SetModelUnits(model, KXU_FT_LT);
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    BBox box{{-10, -10, -10}, {10, 10, 10}, 1};
    kx_SetModelBBox(model, &box);
    kx_SetModelHomeView(model, 30, -45.5, 1);
    kx_SetModelPlaces(model, 4);
    kx_SetModelDivMult(model, 2);
    kx_SetLayerState(model, 200, 0);
    kx_SetModelTolerance(model, 0, 0.001);
    s_AttributeDef *note = nullptr, *flags = nullptr, *blob = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "note", KX_ATTR_STRING, 0, &note), 0);
    ASSERT_EQ(kx_RegisterAttribute(model, "flags", KX_ATTR_INTEGER, KX_ATTR_HEX, &flags), 0);
    ASSERT_EQ(kx_RegisterAttribute(model, "blob", KX_ATTR_BYTE, KX_ATTR_SYSTEM, &blob), 0);
    kx_SetStringAttribute(nullptr, note, "yard");
    kx_SetIntegerAttribute(nullptr, flags, 258);
    kx_AddModelPostLine(model, "PostA 1");

    kx_OBJ p1 = point(model, "p1", 1, 2, 3.5), p2 = point(model, "p2", 4, 0.25, -1),
           p3 = point(model, "p3", 0, 1, 0);
    kx_SetObjectLayer(p1, 3);
    kx_SetObjectUnitWt(p1, 0.75);
    kx_SetObjectLocked(p1, 1);
    kx_SetObjectRemark(p1, "stem");
    kx_SetStringAttribute(p1, note, "first");
    const unsigned char bytes[2] = {0x0A, 0xFF};
    kx_SetBytesAttribute(p2, blob, 2, bytes);
    kx_OBJ r = build(model, "r", "RelPoint", {Arg(p1), 1.0, -0.5, 0.125});
    build(model, "q", "PolarRelPt", {Arg(p1), 12.5, -30.0, 2.0});
    kx_OBJ l = build(model, "l", "Line", {Arg(kx_DEFAULTOBJECT), Arg(p1), Arg(p2)}, {10, 1});
    build(model, "bd", "AbsBead", {Arg(l), 0.25});
    build(model, "k", "KnotList", {0.0, 0.5, 1.0}, {}, {3});
    build(model, "c", "BCurve", {Arg(kx_DEFAULTOBJECT), Arg(p1), Arg(p2), Arg(p3), Arg(r)}, {10, 1, 3}, {4});
    kx_OBJ s = build(model, "s", "BSurf", {Arg(p1), Arg(p2), Arg(p3), Arg(r)}, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    kx_OBJ mg = build(model, "mg", "AbsMagnet", {Arg(s), 0.5, 0.25});
    build(model, "g", "GeoSnake", {Arg(kx_DEFAULTOBJECT), 0.25, Arg(kx_DEFAULTOBJECT), 0.5, Arg(mg)}, {10, 1},
          {1});
    kx_OBJ f = build(model, "f", "Frame3", {Arg(p1), Arg(p2), Arg(p3)});
    build(model, "rpy", "RPYFrame", {Arg(p1), Arg(f), 10.0, 20.0, 30.0}, {7});
    SDAI ti{0, nullptr};
    kx_AppendToSDAI(&ti, 2);
    SDARS tr{0, 0, 0, nullptr};
    kx_AppendSuppToSDARS(&tr, f);
    SDAS ts{0, nullptr};
    kx_AppendToSDAS(&ts, "offsets.3DA");
    ASSERT_NE(kx_ObjectConstruct(model, "tp", kx_GetTypeNo("TabPoint"), 1, 1, 0, 0.0, nullptr, 0, &ti, &tr,
                                 &ts, nullptr),
              nullptr);
    SDAS cs{0, nullptr};
    kx_AppendToSDAS(&cs, "a comment among the records");
    ASSERT_NE(kx_ObjectConstruct(model, "@c1", 0, 0, 0, 0, 0.0, nullptr, 0, nullptr, nullptr, &cs, nullptr),
              nullptr);
    kx_OBJ v = build(model, "v", "Variable", {2.5, 0.0, 10.0});
    build(model, "v2", "Variable", {1.5, -DBL_MAX, DBL_MAX});
    s_UnitDimensions len{};
    len.power[KXUD_L] = 1;
    kx_SetRealUnitDimensions(v, len);
    kx_OBJ fm = build(model, "fm", "Formula", {Arg(v), 2.0});
    const uint8_t code[] = {0, 1, KXFC_MUL};
    ASSERT_EQ(kx_SetFormulaCode(fm, code, 3, len), 0);
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        kx_SetObjectFormatted(o, 1);

    // Full precision and places mode; a record the reader cannot build is
    // kept with its text and written back as it was.
    for (int formatReals : {0, 1}) {
        std::string first = written(model, formatReals);
        first.insert(first.find("EndModel;"), "Frobnicate bad 1 2 / x ;\n");
        kx_MODEL second = readText(first);
        ASSERT_NE(second, nullptr);
        const std::string again = written(second, formatReals);
        EXPECT_EQ(again, first);
        kx_MODEL third = readText(again);
        EXPECT_EQ(written(third, formatReals), first);
        EXPECT_DOUBLE_EQ(kx_GetModelTolerance(third, 0), 0.001);
        kx_DestroyModel(second);
        kx_DestroyModel(third);
    }
}

class SaveModel : public ModelWriter {
protected:
    void SetUp() override {
        ModelWriter::SetUp();
        char tmpl[] = "/tmp/kxwriterXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        for (int i = 0; i < 40; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "p%d", i);
            kx_SetObjectFormatted(point(model, name, i, i * 0.5, -i), 1);
        }
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
        ModelWriter::TearDown();
    }
    size_t entries() const {
        return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
};

TEST_F(SaveModel, ReplacesTheFileAndKeepsItsPermissions) {
    const fs::path file = dir / "hull.vz2";
    { std::ofstream(file) << "old contents\n"; }
    ::chmod(file.c_str(), 0640);
    ASSERT_EQ(kx_SaveModelToFile(file.c_str(), model, 1, 0), 0);
    EXPECT_EQ(readFile(file), written(model, 1));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), 1u) << "no temporary file is left";

    // A link is replaced by the model, never followed: the file it named
    // keeps its text.
    const fs::path link = dir / "link.vz2";
    fs::create_symlink(file, link);
    ASSERT_EQ(kx_SaveModelToFile(link.c_str(), model, 0, 0), 0);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readFile(link), written(model, 0));
    EXPECT_EQ(readFile(file), written(model, 1));
    EXPECT_EQ(entries(), 2u);

    const fs::path fresh = dir / "new.vz2";
    ASSERT_EQ(kx_SaveModelToFile(fresh.c_str(), model, 0, 0), 0);
    EXPECT_EQ(readFile(fresh), written(model, 0));
}

// A model whose records several threads format, and whose text the save
// hands to the disk in several steps on the way: the file is its text.
TEST_F(SaveModel, ALargeModelsFileIsItsText) {
    for (int i = 0; i < 12000; ++i) {
        const std::string name = "q" + std::to_string(i);
        kx_SetObjectFormatted(point(model, name.c_str(), i * 0.125, std::cos(i), 1.0 / (i + 3)), 1);
    }
    const fs::path file = dir / "large.vz2";
    ASSERT_EQ(kx_SaveModelToFile(file.c_str(), model, 0, 0), 0);
    const std::string text = written(model, 0);
    ASSERT_GT(text.size(), 3u * 256 * 1024);
    EXPECT_TRUE(readFile(file) == text) << "the file differs from the model's text";
    EXPECT_EQ(entries(), 1u);
}

// Before kx_AccessInit (or after kx_AccessDone) the kernel has no type
// table: saving and reading answer 612 and touch no file, never an empty
// model called a success. Run in a child, which may stop the kernel.
TEST_F(SaveModel, KernelNotStartedIsAnError) {
    const fs::path saved = dir / "saved.vz2", fresh = dir / "fresh.vz2";
    ASSERT_EQ(kx_SaveModelToFile(saved.c_str(), model, 0, 0), 0);
    const std::string text = readFile(saved);
    const std::string failed = kxtest::runInChild([&] {
        kx_AccessDone();
        bool ok = true;
        auto check = [&](bool c, const char *what) {
            if (!c) std::fprintf(stderr, "not started: %s\n", what);
            ok = ok && c;
        };
        check(kx_SaveModelToFile(fresh.c_str(), model, 1, 0) == KX_ERR_KERNEL_NOT_STARTED, "save");
        check(!fs::exists(fresh), "no file saved");
        kx_MODEL read = model;
        check(kx_LoadModelFromFile(saved.c_str(), nullptr, &read) == KX_ERR_KERNEL_NOT_STARTED, "load");
        check(read == nullptr, "no model loaded");
        StringSink sink;
        KXStreamWriter w{&sink, StringSink::write};
        check(kx_WriteModel(&w, model, 0, 0) == 0 && sink.text.empty(), "write");
        FILE *f = std::fopen(saved.c_str(), "r");
        KXStreamReader r{f, kx_FileReadCallback};
        read = model;
        check(kx_ReadModel(&r, nullptr, &read) == 0 && read == nullptr, "read");
        std::fclose(f);
        // Started again, the same file reads and saves.
        kx_AccessInit(nullptr);
        check(kx_LoadModelFromFile(saved.c_str(), nullptr, &read) == 0 && read, "load after start");
        auto records = [](const std::string &t) { return t.substr(t.find("BeginModel;")); };
        check(read && kx_SaveModelToFile(fresh.c_str(), read, 0, 0) == 0 &&
                  records(readFile(fresh)) == records(text),
              "save after start");
        return ok;
    });
    EXPECT_EQ(failed, "");
}

TEST_F(SaveModel, CannotOpenGives8) {
    EXPECT_EQ(kx_SaveModelToFile((dir / "missing" / "x.vz2").c_str(), model, 1, 0), 8);
    if (geteuid() != 0) {
        // Neither a file in a folder that may not be written nor a file that
        // may not be written itself is replaced.
        const fs::path file = dir / "kept.vz2";
        { std::ofstream(file) << "old contents\n"; }
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(kx_SaveModelToFile(file.c_str(), model, 1, 0), 8);
        fs::permissions(dir, fs::perms::owner_all);
        fs::permissions(file, fs::perms::owner_read);
        EXPECT_EQ(kx_SaveModelToFile(file.c_str(), model, 1, 0), 8);
        EXPECT_EQ(readFile(file), "old contents\n");
        EXPECT_EQ(entries(), 1u);
    }
}

// A target that is not a regular file (a FIFO, a device, a folder, a link
// to one of them) is refused with 8 at once: nothing blocks, nothing is
// written into it and it stays what it was. The emergency copy and the undo
// images of the modelling program are saved this way too.
TEST_F(SaveModel, TargetThatIsNotARegularFileIsRefusedWith8) {
    const fs::path fifo = dir / "m.SAV", folder = dir / "m.AS0", toFifo = dir / "m.AS1";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    fs::create_symlink(fifo, toFifo);
    EXPECT_EQ(kxtest::runInChild(
                  [&] {
                      for (const char *p : {fifo.c_str(), folder.c_str(), toFifo.c_str()})
                          if (kx_SaveModelToFile(p, model, 1, 0) != 8) return false;
                      return !fs::exists("/dev/full") || kx_SaveModelToFile("/dev/full", model, 1, 0) == 8;
                  },
                  120),
              "");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_symlink(toFifo));
    EXPECT_EQ(entries(), 3u) << "no temporary file is left";
}

// A write that fails part-way (here the file size limit) reports 84 and
// leaves the old file as it was, with no temporary file beside it.
TEST_F(SaveModel, FailedWriteLeavesTheOriginalFile) {
    const fs::path file = dir / "hull.vz2";
    { std::ofstream(file) << "old contents\n"; }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {
            200, 200
        };
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(kx_SaveModelToFile(file.c_str(), model, 1, 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 84);
    EXPECT_EQ(readFile(file), "old contents\n");
    EXPECT_EQ(entries(), 1u);
}

} // namespace
