// Attribute store: definitions, typed values on models and objects, value
// text, the "Attribute:" lines, copies and the list-size attributes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/hashtable.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/roundtrip.h"

namespace {

// Starts the kernel once for the suite and gives a test a fresh model. Further models go into
// extraModels and are destroyed at the end, so a test that destroys a model itself must keep it
// out of that list or, as with the main model, assign a new one.
class Attributes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kx_AccessInit(nullptr); }

    void SetUp() override {
        model = kx_CreateModel("App", nullptr);
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override {
        for (kx_MODEL m : extraModels) kx_DestroyModel(m);
        kx_DestroyModel(model);
    }

    // Builds an object with empty input lists, in the fixture's model when none is named.
    // listSizes carries one entry for each list of the type, as in {4, 2, 2} for a TriMesh; left
    // empty, a null pointer is passed.
    kx_OBJ object(const char *name, const char *type = "AbsPoint", kx_MODEL m = nullptr,
                  std::vector<int32_t> listSizes = {}) {
        SDAI ints{0, nullptr};
        SDARS sups{0, 0, 0, nullptr};
        SDAS strs{0, nullptr};
        int32_t *sizes = nullptr;
        if (!listSizes.empty()) {
            // The sizes are copied into a malloc block that is handed to kx_ObjectConstruct and
            // not freed here; passing the vector's own storage would give the kernel memory that
            // the vector releases.
            sizes = static_cast<int32_t *>(std::malloc(listSizes.size() * sizeof(int32_t)));
            std::memcpy(sizes, listSizes.data(), listSizes.size() * sizeof(int32_t));
        }
        kx_OBJ o = kx_ObjectConstruct(m ? m : model, name, kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0,
                                      &ints, &sups, &strs, sizes);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }

    // For definitions that are expected to register. On a failure the test is marked and the
    // result stays null, so tests of error codes call kx_RegisterAttribute directly.
    s_AttributeDef *reg(const char *name, int kind, int props = 0, kx_MODEL m = nullptr) {
        s_AttributeDef *d = nullptr;
        EXPECT_EQ(kx_RegisterAttribute(m ? m : model, name, kind, props, &d), 0) << name;
        return d;
    }

    kx_MODEL newModel() {
        kx_MODEL m = kx_CreateModel("App", nullptr);
        extraModels.push_back(m);
        return m;
    }

    // The formatter returns the full length even when it cuts the text, so comparing it with
    // strlen also proves that the value fitted in 256 bytes.
    static std::string format(kx_OBJ owner, const s_AttributeDef *def) {
        char buf[256];
        const int n = kx_FormatAttributeValue(owner, def, buf, sizeof buf);
        EXPECT_EQ(n, int(std::strlen(buf)));
        return buf;
    }

    // Collects the attribute lines through a temporary file. The rewind is needed both to read
    // from the start and because a stream may not go from writing to reading without
    // repositioning.
    static std::string saved(kx_MODEL m) {
        FILE *f = std::tmpfile();
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(kx_SaveModelAttributes(m, f), 0);
        std::rewind(f);
        std::string s;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        return s;
    }

    kx_MODEL model = nullptr;
    std::vector<kx_MODEL> extraModels;
};

TEST_F(Attributes, RegisterChecksKindPropertiesAndDuplicates) {
    // Kinds 0 to 3 are valid and the properties are three bits, 0 to 7. Anything outside gives 600
    // for the kind and 601 for the properties.
    struct Case {
        int kind, props, expected;
    } cases[] = {
        {4, 0, 600}, {-1, 0, 600}, {0, 8, 601}, {0, -1, 601}, {3, 7, 0}, {1, 0, 0},
    };
    int k = 0;
    for (const Case &c : cases) {
        std::string name = "A";
        // Numbered names keep the cases apart, so that no case fails as a duplicate of an earlier
        // one.
        name += std::to_string(k++);
        s_AttributeDef *d = nullptr;
        EXPECT_EQ(kx_RegisterAttribute(model, name.c_str(), c.kind, c.props, &d), c.expected) << name;
        // A refused registration must leave nothing behind, so looking up its name gives 604.
        EXPECT_EQ(kx_FindAttribute(model, name.c_str(), nullptr), c.expected ? 604 : 0) << name;
    }
    s_AttributeDef *tol = reg("DistTol", KX_ATTR_DOUBLE, KX_ATTR_SYSTEM);
    s_AttributeDef *again = nullptr;
    // The name alone decides: a second DistTol is refused with 602 although its kind and
    // properties differ, and the result pointer stays null.
    EXPECT_EQ(kx_RegisterAttribute(model, "DistTol", KX_ATTR_STRING, 0, &again), 602);
    EXPECT_EQ(again, nullptr);

    // Starts as its own address, which is neither null nor a definition, so the comparison below
    // shows that the lookup wrote it. The failed lookup after that must replace the found
    // definition with null.
    s_AttributeDef *found = reinterpret_cast<s_AttributeDef *>(&found);
    EXPECT_EQ(kx_FindAttribute(model, "DistTol", &found), 0);
    EXPECT_EQ(found, tol);
    EXPECT_EQ(kx_FindAttribute(model, "disttol", &found), 604); // case-sensitive
    EXPECT_EQ(found, nullptr);

    const char *name = nullptr;
    int kind = -1, props = -1;
    kx_MODEL owner = nullptr;
    EXPECT_EQ(kx_GetAttributeData(tol, &name, &kind, &props), 0);
    EXPECT_STREQ(name, "DistTol");
    EXPECT_EQ(kind, KX_ATTR_DOUBLE);
    EXPECT_EQ(props, KX_ATTR_SYSTEM);
    EXPECT_EQ(kx_GetAttributeModel(tol, &owner), 0);
    EXPECT_EQ(owner, model);
    EXPECT_EQ(kx_SetAttributeProperties(tol, 8), 601);
    EXPECT_EQ(kx_SetAttributeProperties(tol, KX_ATTR_HEX), 0);
    // Results that are not wanted may be passed as null.
    EXPECT_EQ(kx_GetAttributeData(tol, nullptr, nullptr, &props), 0);
    EXPECT_EQ(props, KX_ATTR_HEX);
}

TEST_F(Attributes, TypedValuesOnObjectsAndModel) {
    kx_OBJ p = object("P1");
    s_AttributeDef *i = reg("Count", KX_ATTR_INTEGER);
    s_AttributeDef *d = reg("DistTol", KX_ATTR_DOUBLE);

    // Code 605 means that the definition exists but this owner holds no value for it; a missing
    // definition is 604.
    EXPECT_EQ(kx_HasAttrInstance(p, i), 605);
    int32_t iv = 0;
    EXPECT_EQ(kx_GetIntegerAttribute(p, i, &iv), 605);
    EXPECT_EQ(kx_SetIntegerAttribute(p, i, 5), 0);
    EXPECT_EQ(kx_HasAttrInstance(p, i), 0);
    EXPECT_EQ(kx_GetIntegerAttribute(p, i, &iv), 0);
    EXPECT_EQ(iv, 5);
    int size = 0;
    EXPECT_EQ(kx_GetAttributeSize(p, i, &size), 0);
    EXPECT_EQ(size, 4);
    double dv = 0;
    // A kind mismatch has two codes: reading with the wrong getter gives 603, writing with the
    // wrong setter gives 600.
    EXPECT_EQ(kx_GetDoubleAttribute(p, i, &dv), 603);
    EXPECT_EQ(kx_SetDoubleAttribute(p, i, 1.5), 600);
    EXPECT_EQ(kx_SetStringAttribute(p, i, "x"), 600);

    // The model's own value is separate from the object's.
    EXPECT_EQ(kx_SetDoubleAttribute(nullptr, d, 0.25), 0);
    EXPECT_EQ(kx_HasAttrInstance(p, d), 605);
    EXPECT_EQ(kx_GetDoubleAttribute(nullptr, d, &dv), 0);
    EXPECT_EQ(dv, 0.25);
    EXPECT_EQ(kx_GetAttributeSize(nullptr, d, &size), 0);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(kx_SetIntegerAttribute(p, i, -9), 0); // replaces, does not add
    EXPECT_EQ(kx_GetObjectAttrCount(p), 1);
    EXPECT_EQ(kx_GetIntegerAttribute(p, i, &iv), 0);
    EXPECT_EQ(iv, -9);
}

TEST_F(Attributes, EmptyStringValueAndModelCounts) {
    s_AttributeDef *a = reg("A", KX_ATTR_STRING);
    reg("B", KX_ATTR_INTEGER);
    reg("C", KX_ATTR_DOUBLE);
    // The count covers values, not definitions: three are registered and it is still 0, then 1
    // after the first set.
    EXPECT_EQ(kx_GetModelAttrCount(model), 0);
    // Setting null text creates a value that is present but empty, with size 0, instead of
    // removing it or failing.
    EXPECT_EQ(kx_SetStringAttribute(nullptr, a, nullptr), 0);
    EXPECT_EQ(kx_HasAttrInstance(nullptr, a), 0);
    int size = -1;
    EXPECT_EQ(kx_GetAttributeSize(nullptr, a, &size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(kx_GetModelAttrCount(model), 1);
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(kx_GetStringAttribute(nullptr, a, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_STREQ(kx_GetStringAttributePtr(nullptr, a), "");
    EXPECT_EQ(format(nullptr, a), "\"\"");

    // A text then null empties the value again; its size goes back to 0.
    EXPECT_EQ(kx_SetStringAttribute(nullptr, a, "layer"), 0);
    EXPECT_EQ(kx_GetAttributeSize(nullptr, a, &size), 0);
    // The size of a text includes its terminator: "layer" has 5 characters and takes 6 bytes. The
    // empty value made from null has size 0, not 1.
    EXPECT_EQ(size, 6);
    EXPECT_EQ(kx_SetStringAttribute(nullptr, a, nullptr), 0);
    EXPECT_EQ(kx_GetAttributeSize(nullptr, a, &size), 0);
    EXPECT_EQ(size, 0);
}

TEST_F(Attributes, GettersNeverWritePastTheBuffer) {
    kx_OBJ p = object("P1");
    s_AttributeDef *s = reg("Nick", KX_ATTR_STRING);
    s_AttributeDef *b = reg("Blob", KX_ATTR_BYTE);
    ASSERT_EQ(kx_SetStringAttribute(p, s, "hello"), 0);
    const unsigned char bytes[3] = {0x0A, 0x1F, 0x00};
    ASSERT_EQ(kx_SetBytesAttribute(p, b, 3, bytes), 0);

    char text[8];
    // The fill pattern makes a stray write visible: all 8 marks must survive a refused read, and
    // index 6 must survive a read of "hello", which uses indexes 0 to 5.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(kx_GetStringAttribute(p, s, text, 5), 607); // needs 6 with the terminator
    EXPECT_EQ(std::string(text, 8), std::string(8, '#'));
    EXPECT_EQ(kx_GetStringAttribute(p, s, nullptr, 0), 607);
    EXPECT_EQ(kx_GetStringAttribute(p, s, text, 6), 0);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(text[6], '#');
    EXPECT_STREQ(kx_GetStringAttributePtr(p, s), "hello");
    // The pointer getter has no error code to return, so a value that is not a string gives null;
    // the copying getter reports 603 for the same mismatch.
    EXPECT_EQ(kx_GetStringAttributePtr(p, b), nullptr);
    EXPECT_EQ(kx_GetStringAttribute(p, b, text, sizeof text), 603);

    unsigned char out[4];
    std::memset(out, 0xEE, sizeof out);
    // Two bytes are too few for a block of three, and nothing is copied in part: the first byte
    // keeps its fill value.
    EXPECT_EQ(kx_GetBytesAttribute(p, b, out, 2), 607);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(kx_GetBytesAttribute(p, b, out, 3), 0);
    // Compared as memory because the block contains a zero byte, at which a text comparison would
    // stop.
    EXPECT_EQ(std::memcmp(out, bytes, 3), 0);
    EXPECT_EQ(out[3], 0xEE);
    EXPECT_EQ(kx_GetBytesAttribute(p, s, out, sizeof out), 603);
    int size = 0;
    EXPECT_EQ(kx_GetAttributeSize(p, b, &size), 0);
    // A byte block has no terminator, so its size is exactly the number of bytes set.
    EXPECT_EQ(size, 3);
}

TEST_F(Attributes, SettingAValueFromItsOwnStorage) {
    kx_OBJ p = object("P1");
    s_AttributeDef *s = reg("Nick", KX_ATTR_STRING);
    ASSERT_EQ(kx_SetStringAttribute(p, s, "a rather longer text than before"), 0);
    // The source points two characters into the value being replaced. The setter therefore has to
    // take its copy before it releases or overwrites the old storage, or it would read freed or
    // changed memory.
    EXPECT_EQ(kx_SetStringAttribute(p, s, kx_GetStringAttributePtr(p, s) + 2), 0);
    EXPECT_STREQ(kx_GetStringAttributePtr(p, s), "rather longer text than before");
}

TEST_F(Attributes, TextTheModelFileCannotCarryIsRefused) {
    kx_OBJ p = object("P1");
    s_AttributeDef *s = reg("Nick", KX_ATTR_STRING, KX_ATTR_SYSTEM);
    s_AttributeDef *t = reg("Scratch", KX_ATTR_STRING, KX_ATTR_TEMPORARY);
    // A double quote, a newline and a carriage return would each break the quoted text of an
    // attribute line, so they are refused on an object and on the model alike.
    for (const char *bad : {"say \"hi\"", "two\nlines", "cr\rhere", "\""}) {
        EXPECT_EQ(kx_SetStringAttribute(p, s, bad), KX_ATTR_BADTEXT) << bad;
        EXPECT_EQ(kx_SetStringAttribute(nullptr, s, bad), KX_ATTR_BADTEXT) << bad;
        EXPECT_EQ(kx_SetStringAttribute(p, t, bad), 0) << bad; // never written
        EXPECT_STREQ(kx_GetStringAttributePtr(p, t), bad);
    }
    // A refused set creates no value and leaves an existing one alone.
    EXPECT_EQ(kx_HasAttrInstance(p, s), 605);
    EXPECT_EQ(kx_GetModelAttrCount(model), 0);
    // Apostrophes and parentheses are accepted, since the text is written between double quotes.
    ASSERT_EQ(kx_SetStringAttribute(p, s, "plain 'text' (ok)"), 0);
    EXPECT_EQ(kx_SetStringAttribute(p, s, "a\nb"), KX_ATTR_BADTEXT);
    EXPECT_STREQ(kx_GetStringAttributePtr(p, s), "plain 'text' (ok)");

    // A temporary definition holding such a text cannot become a written one.
    EXPECT_EQ(kx_SetAttributeProperties(t, KX_ATTR_SYSTEM), KX_ATTR_BADTEXT);
    // Once the offending text is replaced the change of properties goes through, and from then on
    // the definition refuses such text like any written one.
    EXPECT_EQ(kx_SetStringAttribute(p, t, "clean"), 0);
    EXPECT_EQ(kx_SetAttributeProperties(t, KX_ATTR_SYSTEM), 0);
    EXPECT_EQ(kx_SetStringAttribute(p, t, "\""), KX_ATTR_BADTEXT);

    // A written text holds at most 255 characters.
    const std::string most(255, 'x'), over(256, 'x');
    EXPECT_EQ(kx_SetStringAttribute(p, s, most.c_str()), 0);
    EXPECT_EQ(kx_SetStringAttribute(p, s, over.c_str()), KX_ERR_TEXT_TOO_LONG);
    EXPECT_EQ(kx_GetStringAttributePtr(p, s), most);
}

// A byte block the model file carries is read back whole: 256 bytes save and
// open again, on an object and on the model; a longer block is refused where
// it would be written (it read back as error 78 and lost the definition),
// and a temporary definition holding one cannot become a written one.
TEST_F(Attributes, ByteBlocksTheModelFileCannotCarryAreRefused) {
    kx_OBJ p = kxtest::point(model, "P1", 1, 2, 3);
    kx_SetObjectFormatted(p, 1);
    s_AttributeDef *b = reg("Blob", KX_ATTR_BYTE, KX_ATTR_SYSTEM);
    s_AttributeDef *t = reg("Scratch", KX_ATTR_BYTE, KX_ATTR_TEMPORARY);
    std::vector<unsigned char> most(256), over(257);
    // Since 7 is odd, the first 256 products modulo 256 take every byte value once (k = 37 gives
    // 259, stored as 3), so the saved block covers zero, quotes and line ends as well.
    for (size_t k = 0; k < over.size(); ++k) over[k] = static_cast<unsigned char>(k * 7);
    std::copy(over.begin(), over.begin() + 256, most.begin());
    // One byte over the limit is refused on both kinds of owner, and the check after it shows that
    // no value was created.
    EXPECT_EQ(kx_SetBytesAttribute(p, b, 257, over.data()), KX_ERR_TEXT_TOO_LONG);
    EXPECT_EQ(kx_SetBytesAttribute(nullptr, b, 257, over.data()), KX_ERR_TEXT_TOO_LONG);
    EXPECT_EQ(kx_HasAttrInstance(p, b), 605);
    ASSERT_EQ(kx_SetBytesAttribute(p, b, 256, most.data()), 0);
    ASSERT_EQ(kx_SetBytesAttribute(nullptr, b, 256, most.data()), 0);
    EXPECT_EQ(kx_SetBytesAttribute(p, t, 257, over.data()), 0); // never written
    // The size limit shows up here as KX_ATTR_BADTEXT, while the setter reports the same excess as
    // KX_ERR_TEXT_TOO_LONG.
    EXPECT_EQ(kx_SetAttributeProperties(t, KX_ATTR_SYSTEM), KX_ATTR_BADTEXT);

    const std::string text = kxtest::writeText(model);
    // Installed before the read so that its reports are collected; the callback is taken out again
    // before the assertions, so a failing one cannot leave it set for later tests.
    kxtest::ReportLog::install();
    kx_MODEL back = kxtest::readText(text);
    kx_SetCallback(KXCB_READ_REPORT, nullptr);
    ASSERT_NE(back, nullptr);
    extraModels.push_back(back);
    EXPECT_TRUE(kxtest::ReportLog::all().empty()) << kxtest::ReportLog::dump();
    // Definitions belong to one model, so the one registered above cannot be used on the model
    // read back; it is looked up again by name.
    s_AttributeDef *bb = nullptr;
    ASSERT_EQ(kx_FindAttribute(back, "Blob", &bb), 0);
    kx_OBJ q = kx_GetObjectFromName(back, "P1");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(kx_GetObjectError(q), 0);
    // Checks the object's value and then, through the null owner, the model's. The cast gives the
    // braced list a single element type, without which the loop would not compile.
    for (kx_OBJ owner : {q, static_cast<kx_OBJ>(nullptr)}) {
        unsigned char got[256] = {};
        int32_t size = -1;
        ASSERT_EQ(kx_GetAttributeSize(owner, bb, &size), 0);
        EXPECT_EQ(size, 256);
        ASSERT_EQ(kx_GetBytesAttribute(owner, bb, got, sizeof got), 0);
        EXPECT_EQ(std::memcmp(got, most.data(), 256), 0);
    }
}

TEST_F(Attributes, ValueIndexDeleteAndBulkDelete) {
    kx_OBJ p = object("P1");
    s_AttributeDef *a = reg("A", KX_ATTR_INTEGER);
    s_AttributeDef *b = reg("B", KX_ATTR_BYTE);
    s_AttributeDef *c = reg("C", KX_ATTR_STRING);
    // Values are set in the order C, A, B although the definitions were registered as A, B, C, so
    // the test can tell which of the two orders the index follows.
    kx_SetStringAttribute(p, c, "c");
    kx_SetIntegerAttribute(p, a, 1);
    const unsigned char x[2] = {1, 2};
    kx_SetBytesAttribute(p, b, 2, x);
    ASSERT_EQ(kx_GetObjectAttrCount(p), 3);
    s_AttributeDef *got = nullptr;
    const s_AttributeDef *order[] = {c, a, b}; // the order the values were added
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(kx_GetObjectAttr(p, k, &got), 0);
        EXPECT_EQ(got, order[k]);
    }
    // Valid indexes run from 0 to the count minus 1. Outside that range the code is 606 and the
    // result is set to null, so an old pointer is not left in it.
    EXPECT_EQ(kx_GetObjectAttr(p, 3, &got), 606);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(kx_GetObjectAttr(p, -1, &got), 606);
    EXPECT_EQ(kx_GetModelAttr(model, 0, &got), 606);

    EXPECT_EQ(kx_DeleteAttribute(p, a), 0);
    EXPECT_EQ(kx_DeleteAttribute(p, a), 605);
    EXPECT_EQ(kx_DeleteAttribute(nullptr, b), 605);
    EXPECT_EQ(kx_GetObjectAttrCount(p), 2);
    // Deleting A closes the gap: B moves from index 2 to index 1, so a loop that deletes while
    // counting upward would skip a value.
    EXPECT_EQ(kx_GetObjectAttr(p, 1, &got), 0);
    EXPECT_EQ(got, b);

    // The model holds its own value of A, which has to survive the bulk delete on the object.
    kx_SetIntegerAttribute(nullptr, a, 3);
    EXPECT_EQ(kx_DelAllAttrInstancesFromObject(p), 0);
    EXPECT_EQ(kx_GetObjectAttrCount(p), 0);
    EXPECT_EQ(kx_GetModelAttrCount(model), 1);
    EXPECT_EQ(kx_DelAllAttrInstancesFromModel(model), 0);
    EXPECT_EQ(kx_GetModelAttrCount(model), 0);
    EXPECT_EQ(kx_FindAttribute(model, "A", nullptr), 0); // definitions stay
}

TEST_F(Attributes, UnregisterRemovesEveryValue) {
    kx_OBJ p = object("P1");
    kx_OBJ q = object("P2");
    s_AttributeDef *keep = reg("Keep", KX_ATTR_INTEGER);
    s_AttributeDef *gone = reg("Gone", KX_ATTR_STRING);
    kx_SetStringAttribute(p, gone, "p");
    kx_SetIntegerAttribute(q, keep, 1);
    kx_SetStringAttribute(q, gone, "q");
    kx_SetStringAttribute(nullptr, gone, "m");
    // One call has to reach values on both objects and on the model. The definition pointer is not
    // used after it; the checks go by name and by count.
    EXPECT_EQ(kx_UnregisterAttribute(gone), 0);
    EXPECT_EQ(kx_FindAttribute(model, "Gone", nullptr), 604);
    EXPECT_EQ(kx_GetObjectAttrCount(p), 0);
    EXPECT_EQ(kx_GetObjectAttrCount(q), 1);
    EXPECT_EQ(kx_GetModelAttrCount(model), 0);
    s_AttributeDef *d = nullptr;
    EXPECT_EQ(kx_GetModelAttr(model, 0, &d), 606);
    // The remaining value moves up to index 0, although it was set before the removed one on this
    // object only.
    EXPECT_EQ(kx_GetObjectAttr(q, 0, &d), 0);
    EXPECT_EQ(d, keep);
    // The name is free again.
    EXPECT_EQ(kx_RegisterAttribute(model, "Gone", KX_ATTR_DOUBLE, 0, &d), 0);
}

TEST_F(Attributes, ValueText) {
    kx_OBJ p = object("P1");
    s_AttributeDef *s = reg("S", KX_ATTR_STRING);
    s_AttributeDef *i = reg("I", KX_ATTR_INTEGER);
    s_AttributeDef *ih = reg("IH", KX_ATTR_INTEGER, KX_ATTR_HEX);
    s_AttributeDef *d = reg("D", KX_ATTR_DOUBLE);
    s_AttributeDef *dh = reg("DH", KX_ATTR_DOUBLE, KX_ATTR_HEX | KX_ATTR_SYSTEM);
    s_AttributeDef *b = reg("B", KX_ATTR_BYTE);
    s_AttributeDef *sh = reg("SH", KX_ATTR_STRING, KX_ATTR_HEX);
    kx_SetStringAttribute(p, s, "a b");
    kx_SetIntegerAttribute(p, i, -7);
    kx_SetIntegerAttribute(p, ih, 1);
    kx_SetDoubleAttribute(p, d, 0.001);
    kx_SetDoubleAttribute(p, dh, 1.0);
    const unsigned char bytes[3] = {0x0A, 0x1F, 0x00};
    kx_SetBytesAttribute(p, b, 3, bytes);
    kx_SetStringAttribute(p, sh, "x");
    EXPECT_EQ(format(p, s), "\"a b\"");
    EXPECT_EQ(format(p, i), "-7");
    // HEX writes the bytes as stored, lowest first: 1 becomes 01 00 00 00, and -2, which is
    // FFFFFFFE, becomes FE FF FF FF.
    EXPECT_EQ(format(p, ih), "(01 00 00 00)");
    // Twenty significant digits are more than a double holds, so the text shows the nearest stored
    // value and not 0.001 itself.
    EXPECT_EQ(format(p, d), "0.0010000000000000000208");
    // The bits of 1.0 are 3FF0000000000000, so with the lowest byte first the line ends in F0 3F.
    EXPECT_EQ(format(p, dh), "(00 00 00 00 00 00 F0 3F)");
    EXPECT_EQ(format(p, b), "(0A 1F 00)");
    EXPECT_EQ(format(p, sh), "\"x\""); // strings ignore HEX
    kx_SetIntegerAttribute(p, ih, -2);
    EXPECT_EQ(format(p, ih), "(FE FF FF FF)");

    // Cut to fit, full length returned; no value gives -1.
    char small[4];
    // "(0A 1F 00)" has 10 characters. A buffer of 4 takes the first 3 and a terminator, and the
    // result is still 10, so a caller can measure with a null buffer and size 0.
    EXPECT_EQ(kx_FormatAttributeValue(p, b, small, sizeof small), 10);
    EXPECT_STREQ(small, "(0A");
    EXPECT_EQ(kx_FormatAttributeValue(p, b, nullptr, 0), 10);
    // The value is on the object, not on the model, so there is nothing to format: the result is
    // -1 and the buffer is made an empty text.
    EXPECT_EQ(kx_FormatAttributeValue(nullptr, b, small, sizeof small), -1);
    EXPECT_STREQ(small, "");
}

TEST_F(Attributes, DoublesMatchPrintfTwentySignificantDigits) {
    s_AttributeDef *d = reg("D", KX_ATTR_DOUBLE);
    // The values sit at the edges of the format: both zeros, a subnormal, the largest finite
    // magnitude, and numbers on the side where %g changes to an exponent. With 20 digits it does
    // so below 1e-4 and from 1e20 up.
    for (double v : {0.0, -0.0, 1.0, 1.0 / 3.0, -2.5e-310, 1e300, 123456789012345678901.0, 1e21, 1e-5, 0.1,
                     6.02214076e23, -1.7976931348623157e308}) {
        ASSERT_EQ(kx_SetDoubleAttribute(nullptr, d, v), 0);
        char want[64];
        std::snprintf(want, sizeof want, "%.20g", v); // the test runs in the C locale
        EXPECT_EQ(format(nullptr, d), want) << want;
    }
}

// A double the decimal text cannot carry (an infinity, a NaN) travels as its
// bytes, and a negative zero as "-0": the object and the model values read
// back bit for bit, the objects valid and the header read on past the line.
TEST_F(Attributes, EveryDoubleReadsBackBitForBit) {
    s_AttributeDef *d = reg("D", KX_ATTR_DOUBLE);
    // Both infinities and the NaN need the byte form; 1e-320 is subnormal and would be lost by a
    // reader that flushes tiny numbers to zero.
    const double values[] = {INFINITY, -INFINITY, std::nan(""), 1e-320, -0.0};
    std::vector<kx_OBJ> points;
    for (size_t k = 0; k < std::size(values); ++k) {
        points.push_back(kxtest::point(model, ("P" + std::to_string(k)).c_str(), 1, 2, 3));
        kx_SetObjectFormatted(points.back(), 1);
        ASSERT_EQ(kx_SetDoubleAttribute(points.back(), d, values[k]), 0);
    }
    ASSERT_EQ(kx_SetDoubleAttribute(nullptr, d, -INFINITY), 0);
    s_AttributeDef *e = reg("E", KX_ATTR_INTEGER); // its line follows D's
    ASSERT_EQ(kx_SetIntegerAttribute(nullptr, e, 3), 0);
    // D has no HEX property, so the byte form is chosen from the value. The bits of infinity are
    // 7FF0000000000000, written lowest byte first.
    EXPECT_EQ(format(points[0], d), "(00 00 00 00 00 00 F0 7F)");
    EXPECT_EQ(format(points[4], d), "-0"); // finite values keep their decimal text
    const std::string text = kxtest::writeText(model);
    kxtest::ReportLog::install();
    kx_MODEL back = kxtest::readText(text);
    kx_SetCallback(KXCB_READ_REPORT, nullptr);
    ASSERT_NE(back, nullptr);
    extraModels.push_back(back);
    EXPECT_TRUE(kxtest::ReportLog::all().empty()) << kxtest::ReportLog::dump() << text;
    s_AttributeDef *eb = nullptr;
    ASSERT_EQ(kx_FindAttribute(back, "E", &eb), 0);
    int32_t ev = 0;
    EXPECT_EQ(kx_GetIntegerAttribute(nullptr, eb, &ev), 0);
    EXPECT_EQ(ev, 3);
    s_AttributeDef *db = nullptr;
    ASSERT_EQ(kx_FindAttribute(back, "D", &db), 0);
    // Compares bit patterns, because == would reject a NaN against itself and accept 0.0 in place
    // of -0.0.
    auto bits = [](double x) {
        uint64_t u;
        std::memcpy(&u, &x, 8);
        return u;
    };
    for (size_t k = 0; k < std::size(values); ++k) {
        kx_OBJ q = kx_GetObjectFromName(back, ("P" + std::to_string(k)).c_str());
        ASSERT_NE(q, nullptr) << text;
        EXPECT_EQ(kx_GetObjectError(q), 0) << k;
        double x = 0;
        ASSERT_EQ(kx_GetDoubleAttribute(q, db, &x), 0) << k;
        EXPECT_EQ(bits(x), bits(values[k])) << k;
    }
    double mv = 0;
    ASSERT_EQ(kx_GetDoubleAttribute(nullptr, db, &mv), 0);
    EXPECT_EQ(mv, -INFINITY);
}

TEST_F(Attributes, DoublesIgnoreTheProcessLocale) {
    const char *names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                           "ru_RU.UTF-8", "de_DE",      "fr_FR"};
    // Copied into a string because the text setlocale returns may be overwritten by the later
    // calls.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    const char *found = nullptr;
    for (const char *n : names)
        if (std::setlocale(LC_ALL, n) && std::localeconv()->decimal_point[0] == ',') {
            found = n;
            break;
        }
    if (!found) {
        // A name in the loop may have been accepted without using a decimal comma, so the locale
        // has to be put back before skipping too.
        std::setlocale(LC_ALL, old.c_str());
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    s_AttributeDef *d = reg("DistTol", KX_ATTR_DOUBLE, KX_ATTR_SYSTEM);
    kx_SetDoubleAttribute(nullptr, d, 0.5);
    // Both texts are produced while the comma locale is active, and the old locale returns before
    // the checks, so later tests run in the locale they expect.
    const std::string text = format(nullptr, d);
    const std::string lines = saved(model);
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(text, "0.5") << found;
    EXPECT_EQ(lines, "Attribute: DistTol DOUBLE  SYSTEM(0.5)\n") << found;
}

TEST_F(Attributes, ModelAttributeLines) {
    s_AttributeDef *tol = reg("DistTol", KX_ATTR_DOUBLE, KX_ATTR_SYSTEM);
    // Has no value on the model, so its line ends after the properties and carries no parentheses.
    reg("Nick", KX_ATTR_STRING);
    // KX_ATTR_TEMPORARY wins over KX_ATTR_SYSTEM: no line is written for it, although it has a
    // value.
    s_AttributeDef *tmp = reg("Scratch", KX_ATTR_INTEGER, KX_ATTR_TEMPORARY | KX_ATTR_SYSTEM);
    s_AttributeDef *nurb = reg("nvq_NURBData", KX_ATTR_BYTE, KX_ATTR_SYSTEM);
    s_AttributeDef *hex = reg("Step", KX_ATTR_INTEGER, KX_ATTR_HEX);
    s_AttributeDef *layer = reg("__layer3", KX_ATTR_STRING, KX_ATTR_SYSTEM);
    kx_SetDoubleAttribute(nullptr, tol, 0.001);
    kx_SetIntegerAttribute(nullptr, tmp, 4);
    const unsigned char bytes[3] = {0x0A, 0x1F, 0x00};
    kx_SetBytesAttribute(nullptr, nurb, 3, bytes);
    kx_SetIntegerAttribute(nullptr, hex, 1);
    kx_SetStringAttribute(nullptr, layer, "Deck");
    // Lines follow the order of registration. The parentheses around a value belong to the line,
    // so byte and HEX values, which bring their own, appear in double ones.
    EXPECT_EQ(saved(model), "Attribute: DistTol DOUBLE  SYSTEM(0.0010000000000000000208)\n"
                            "Attribute: Nick STRING  \n"
                            "Attribute: nvq_NURBData BYTE  SYSTEM((0A 1F 00))\n"
                            "Attribute: Step INTEGER HEX ((01 00 00 00))\n"
                            "Attribute: __layer3 STRING  SYSTEM(\"Deck\")\n");
}

TEST_F(Attributes, SaveReportsAFailedWrite) {
    reg("Nick", KX_ATTR_STRING);
    // Linux's /dev/full accepts the open and fails the write for lack of space. One short line
    // fits in the stream's buffer, so the save has to flush and check before it returns; otherwise
    // the error would first appear at fclose.
    FILE *full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "/dev/full is not available";
    EXPECT_EQ(kx_SaveModelAttributes(model, full), 84);
    std::fclose(full);
    EXPECT_EQ(kx_SaveModelAttributes(model, nullptr), 84);
}

// A block of no bytes changes nothing; null data empties the value, which
// stays and is written, and read back, as an empty byte form.
TEST_F(Attributes, EmptyAndUnchangedByteBlocks) {
    kx_OBJ p = kxtest::point(model, "P1", 1, 2, 3);
    kx_SetObjectFormatted(p, 1);
    s_AttributeDef *b = reg("B", KX_ATTR_BYTE);
    const unsigned char bytes[3] = {0x0A, 0x1F, 0x00};
    ASSERT_EQ(kx_SetBytesAttribute(p, b, 3, bytes), 0);
    // A size of 0 with real data is a successful call that leaves the three bytes in place.
    EXPECT_EQ(kx_SetBytesAttribute(p, b, 0, bytes), 0);
    EXPECT_EQ(format(p, b), "(0A 1F 00)");
    // Null data decides the outcome even though the size given is 3: the value remains, with size
    // 0.
    EXPECT_EQ(kx_SetBytesAttribute(p, b, 3, nullptr), 0);
    int32_t size = -1;
    EXPECT_EQ(kx_GetAttributeSize(p, b, &size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(format(p, b), "()");
    const std::string text = kxtest::writeText(model);
    EXPECT_NE(text.find("A:B(())"), std::string::npos) << text;
    kx_MODEL back = kxtest::readText(text);
    ASSERT_NE(back, nullptr);
    s_AttributeDef *d = nullptr;
    ASSERT_EQ(kx_FindAttribute(back, "B", &d), 0);
    kx_OBJ q = kx_GetObjectFromName(back, "P1");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(kx_GetAttributeSize(q, d, &size), 0);
    EXPECT_EQ(size, 0);
    // Saving the model that was read gives the same text again, so the empty value survives more
    // than one round.
    EXPECT_NE(kxtest::writeText(back).find("A:B(())"), std::string::npos);
    // Destroyed here, which is why it was not added to extraModels.
    kx_DestroyModel(back);
}

TEST_F(Attributes, CopyObjectAttributes) {
    kx_OBJ src = object("S");
    kx_OBJ dst = object("D");
    s_AttributeDef *a = reg("A", KX_ATTR_STRING);
    s_AttributeDef *b = reg("B", KX_ATTR_BYTE);
    s_AttributeDef *c = reg("C", KX_ATTR_DOUBLE);
    s_AttributeDef *only = reg("Only", KX_ATTR_INTEGER);
    kx_SetStringAttribute(src, a, "from src");
    const unsigned char bytes[2] = {7, 8};
    kx_SetBytesAttribute(src, b, 2, bytes);
    kx_SetDoubleAttribute(src, c, 2.5);

    // Same object: nothing changes.
    EXPECT_EQ(kx_CopyObjectAttribs(src, src, 1), 0);
    EXPECT_EQ(kx_GetObjectAttrCount(src), 3);

    // Overwrite without keep: the destination becomes a copy of the source.
    kx_SetIntegerAttribute(dst, only, 9);
    kx_SetStringAttribute(dst, a, "old");
    // The last argument asks for overwriting. The destination held Only and an old A; it ends with
    // the source's A, B and C, and Only is gone.
    EXPECT_EQ(kx_CopyObjectAttribs(dst, src, 1), 0);
    EXPECT_EQ(kx_GetObjectAttrCount(dst), 3);
    EXPECT_EQ(kx_HasAttrInstance(dst, only), 605);
    EXPECT_STREQ(kx_GetStringAttributePtr(dst, a), "from src");
    unsigned char out[2] = {};
    EXPECT_EQ(kx_GetBytesAttribute(dst, b, out, sizeof out), 0);
    EXPECT_EQ(out[1], 8);
    double dv = 0;
    EXPECT_EQ(kx_GetDoubleAttribute(dst, c, &dv), 0);
    EXPECT_EQ(dv, 2.5);
    // The copy owns its data.
    kx_SetStringAttribute(src, a, "changed");
    EXPECT_STREQ(kx_GetStringAttributePtr(dst, a), "from src");

    // Overwrite with keep: the destination's other values stay.
    kx_SetIntegerAttribute(dst, only, 9);
    // The fourth argument keeps values the source does not have: three copied ones and Only make
    // 4.
    EXPECT_EQ(kx_CopyObjectAttribs2(dst, src, 1, 1), 0);
    EXPECT_EQ(kx_GetObjectAttrCount(dst), 4);
    EXPECT_STREQ(kx_GetStringAttributePtr(dst, a), "changed");

    // Without overwrite: existing values stay, missing ones are added.
    kx_OBJ third = object("T");
    kx_SetStringAttribute(third, a, "mine");
    // B and C are missing on this object and are added, while its own A is left as it was.
    EXPECT_EQ(kx_CopyObjectAttribs(third, src, 0), 0);
    EXPECT_STREQ(kx_GetStringAttributePtr(third, a), "mine");
    EXPECT_EQ(kx_GetDoubleAttribute(third, c, &dv), 0);
    EXPECT_EQ(dv, 2.5);
}

TEST_F(Attributes, CopyToAnotherModelUsesThatModelsDefinitions) {
    kx_MODEL other = newModel();
    kx_OBJ src = object("S");
    kx_OBJ dst = object("D", "AbsPoint", other);
    s_AttributeDef *a = reg("A", KX_ATTR_STRING, KX_ATTR_SYSTEM);
    s_AttributeDef *clash = reg("Clash", KX_ATTR_INTEGER);
    // Same name but another kind in the target model, so the integer value has no definition there
    // that could hold it.
    reg("Clash", KX_ATTR_DOUBLE, 0, other);
    kx_SetStringAttribute(src, a, "x");
    kx_SetIntegerAttribute(src, clash, 1);
    EXPECT_EQ(kx_CopyObjectAttribs(dst, src, 1), 0);
    s_AttributeDef *mine = nullptr;
    // The copy registered A in the target model with the same properties. Using the source's
    // definition instead would leave the object pointing at memory that goes away with the source
    // model.
    ASSERT_EQ(kx_FindAttribute(other, "A", &mine), 0);
    EXPECT_NE(mine, a);
    int props = 0;
    kx_GetAttributeData(mine, nullptr, nullptr, &props);
    EXPECT_EQ(props, KX_ATTR_SYSTEM);
    EXPECT_EQ(kx_GetObjectAttrCount(dst), 1); // the kind clash is skipped
    EXPECT_STREQ(kx_GetStringAttributePtr(dst, mine), "x");
    // The source model can go; the copy does not depend on it.
    kx_DestroyModel(model);
    // A new model takes the destroyed one's place because TearDown destroys whatever this pointer
    // holds.
    model = kx_CreateModel("App", nullptr);
    EXPECT_EQ(format(dst, mine), "\"x\"");
}

TEST_F(Attributes, CopyModelAttributes) {
    kx_MODEL dst = newModel();
    s_AttributeDef *a = reg("A", KX_ATTR_INTEGER, KX_ATTR_HEX);
    s_AttributeDef *k = reg("Kind", KX_ATTR_STRING);
    s_AttributeDef *unset = reg("Unset", KX_ATTR_DOUBLE);
    (void)unset;
    kx_SetIntegerAttribute(nullptr, a, 42);
    kx_SetStringAttribute(nullptr, k, "s");
    s_AttributeDef *dk = reg("Kind", KX_ATTR_DOUBLE, 0, dst);
    s_AttributeDef *dOld = reg("Old", KX_ATTR_INTEGER, 0, dst);
    kx_SetIntegerAttribute(nullptr, dOld, 1);
    kx_SetDoubleAttribute(nullptr, dk, 3.0);

    // With 0 the values are merged: the destination keeps Old and its own Kind and gains A, which
    // makes 3.
    EXPECT_EQ(kx_CopyModelAttribs(dst, model, 0), 0);
    s_AttributeDef *da = nullptr;
    ASSERT_EQ(kx_FindAttribute(dst, "A", &da), 0);
    int kind = -1, props = -1;
    kx_GetAttributeData(da, nullptr, &kind, &props);
    EXPECT_EQ(kind, KX_ATTR_INTEGER);
    EXPECT_EQ(props, KX_ATTR_HEX);
    int32_t iv = 0;
    EXPECT_EQ(kx_GetIntegerAttribute(nullptr, da, &iv), 0);
    EXPECT_EQ(iv, 42);
    double dv = 0;
    EXPECT_EQ(kx_GetDoubleAttribute(nullptr, dk, &dv), 0); // kind clash: skipped
    EXPECT_EQ(dv, 3.0);
    EXPECT_EQ(kx_FindAttribute(dst, "Unset", nullptr), 604); // only values travel
    EXPECT_EQ(kx_GetModelAttrCount(dst), 3);

    // With 1 the destination's values are cleared first. A is copied again, while Kind is still
    // skipped for its different kind and has now lost its own value too, so 1 remains.
    EXPECT_EQ(kx_CopyModelAttribs(dst, model, 1), 0);
    EXPECT_EQ(kx_GetModelAttrCount(dst), 1);
    EXPECT_EQ(kx_HasAttrInstance(nullptr, dOld), 605);

    // The clearing flag is set here as well, so without a check for the same model both values
    // would be wiped before they could be copied.
    EXPECT_EQ(kx_CopyModelAttribs(model, model, 1), 0); // onto itself: unchanged
    EXPECT_EQ(kx_GetModelAttrCount(model), 2);
}

TEST_F(Attributes, ListSizeTags) {
    char buf[256];
    // The first number is the count of lists and the following ones are their sizes. Formatting
    // also registers the four definitions in the model when they are missing, which the loop below
    // relies on.
    const int n = kx_FormatListSizeAttributes(buf, sizeof buf, model, 3, 2, 5, 1);
    const std::string want = "A:KXKListCount(3) A:KXKListSize0(2) A:KXKListSize1(5) A:KXKListSize2(1) ";
    EXPECT_EQ(buf, want);
    EXPECT_EQ(n, int(want.size()));
    for (const char *name : {"KXKListCount", "KXKListSize0", "KXKListSize1", "KXKListSize2"}) {
        s_AttributeDef *d = nullptr;
        ASSERT_EQ(kx_FindAttribute(model, name, &d), 0) << name;
        int kind = -1, props = -1;
        kx_GetAttributeData(d, nullptr, &kind, &props);
        EXPECT_EQ(kind, KX_ATTR_INTEGER);
        EXPECT_EQ(props, KX_ATTR_SYSTEM);
    }
    char none[2] = {'x', 'y'};
    EXPECT_EQ(kx_FormatListSizeAttributes(none, 0, model, 3, 2, 5, 1), int(want.size()));
    EXPECT_EQ(none[0], 'x'); // a buffer of no size is left alone
    char small[10];
    // Ten bytes hold the first 9 characters and a terminator; the result is again the full length,
    // so a cut can be detected by comparing it with the buffer size.
    EXPECT_EQ(kx_FormatListSizeAttributes(small, sizeof small, model, 3, 2, 5, 1), int(want.size()));
    EXPECT_EQ(std::string(small), want.substr(0, 9));
    // With a count of 0 no size tags follow: 2 characters for "A:", 12 for the name, 3 for "(0)"
    // and the closing space give 18.
    EXPECT_EQ(kx_FormatListSizeAttributes(buf, sizeof buf, model, 0), 18);
    EXPECT_STREQ(buf, "A:KXKListCount(0) ");

    // A name taken by another kind is found, not registered again; a model
    // without the definitions gets them.
    kx_MODEL other = newModel();
    // The tag text does not depend on the kind of the definition, so the string definition does
    // not change the output: two tags of 18 characters give 36.
    reg("KXKListCount", KX_ATTR_STRING, 0, other);
    EXPECT_EQ(kx_FormatListSizeAttributes(buf, sizeof buf, other, 1, 4), 36);
    // Without a model there is nowhere to register the definitions, so the result is 0 and the old
    // text in the buffer is cleared.
    EXPECT_EQ(kx_FormatListSizeAttributes(buf, sizeof buf, nullptr, 1, 4), 0);
    EXPECT_STREQ(buf, "");
}

TEST_F(Attributes, ObjectsRecordTheirListSizes) {
    const int type = kx_GetTypeNo("TriMesh");
    char pattern[64] = {};
    kx_GetTypePattern(type, pattern);
    // The pattern has three groups in parentheses, one for each list, which is why the object
    // below is given three sizes. The assertion stops the test if the type's layout changes.
    ASSERT_STREQ(pattern, "bTb(p)(iii)(i)");
    kx_OBJ mesh = object("M", "TriMesh", nullptr, {4, 2, 2});
    ASSERT_NE(mesh, nullptr);
    s_AttributeDef *count = nullptr;
    // The test registers none of these definitions itself; constructing the mesh has to create
    // them and set their values.
    ASSERT_EQ(kx_FindAttribute(model, "KXKListCount", &count), 0);
    int32_t v = 0;
    EXPECT_EQ(kx_GetIntegerAttribute(mesh, count, &v), 0);
    EXPECT_EQ(v, 3);
    const int32_t sizes[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "KXKListSize" + std::to_string(i);
        s_AttributeDef *d = nullptr;
        ASSERT_EQ(kx_FindAttribute(model, name.c_str(), &d), 0) << name;
        EXPECT_EQ(kx_GetIntegerAttribute(mesh, d, &v), 0);
        EXPECT_EQ(v, sizes[i]);
        EXPECT_EQ(format(mesh, d), std::to_string(sizes[i]));
    }
}

TEST_F(Attributes, ValuesDieWithTheirOwners) {
    // Run under the sanitizers: no value or definition may leak or be used
    // after its model is gone.
    kx_MODEL m = newModel();
    kx_OBJ p = object("P1", "AbsPoint", m);
    s_AttributeDef *s = reg("S", KX_ATTR_STRING, 0, m);
    s_AttributeDef *b = reg("B", KX_ATTR_BYTE, 0, m);
    kx_SetStringAttribute(p, s, "object");
    kx_SetStringAttribute(nullptr, s, "model");
    const unsigned char x[5] = {1, 2, 3, 4, 5};
    kx_SetBytesAttribute(p, b, 5, x);
    // The object goes while it holds a string and a byte value; the model's own value of the same
    // definition must stay.
    kx_ObjectDestroy(p);
    EXPECT_EQ(kx_GetModelAttrCount(m), 1);
    kx_OBJ q = object("P2", "AbsPoint", m);
    // This value is still alive when the definitions are cleared, so the clearing has to unlink it
    // from the object; otherwise the count below would walk freed memory.
    kx_SetBytesAttribute(q, b, 5, x);
    // Clearing the definitions takes the values still held with them.
    EXPECT_EQ(kx_DelAllAttributesFromModel(m), 0);
    EXPECT_EQ(kx_FindAttribute(m, "S", nullptr), 604);
    EXPECT_EQ(kx_GetModelAttrCount(m), 0);
    EXPECT_EQ(kx_GetObjectAttrCount(q), 0);
}

} // namespace

namespace {

// A definition that is written must be read back under its name: names the
// model text cannot carry are refused unless the definition is temporary.
TEST_F(Attributes, NamesTheModelFileCannotCarryAreRefused) {
    // The longest accepted name; one character more is refused below.
    const std::string longest(255, 'x');
    // Besides blanks and punctuation: the reader's keywords (an attribute
    // line naming one lost the definition and every one written after it),
    // the characters a name is split at, and a lone bracket or brace.
    for (const char *bad : {"", "Bad Name", "a\tb", "a\"b", "a.b", "a-b", "a:b", "a(b", "a)b", "a;b", "a/b",
                            "a*b", "a,b", "1.5", "EndModel", "BeginModel", "a?", "a^", "a+", "?", "{", "}", "a{b",
                            "[", "]"}) {
        s_AttributeDef *d = nullptr;
        // Refusal must also leave no definition behind, which the lookup giving 604 confirms.
        EXPECT_EQ(kx_RegisterAttribute(model, bad, KX_ATTR_STRING, 0, &d), KX_ATTR_BADTEXT) << bad;
        EXPECT_EQ(kx_FindAttribute(model, bad, nullptr), 604) << bad;
    }
    const std::string tooLong(256, 'x');
    EXPECT_EQ(kx_RegisterAttribute(model, tooLong.c_str(), KX_ATTR_STRING, 0, nullptr), KX_ATTR_BADTEXT);
    // Never written: any name; it stays temporary while its name could not be read back.
    s_AttributeDef *t = reg("scratch pad", KX_ATTR_STRING, KX_ATTR_TEMPORARY);
    // The properties cannot be used to get round the name check: a name with a blank is fine while
    // nothing is written, so leaving the temporary state is what gets refused.
    EXPECT_EQ(kx_SetAttributeProperties(t, KX_ATTR_SYSTEM), KX_ATTR_BADTEXT);

    // Every name taken reads back in both writer modes, on the model and on
    // an object, and so does every definition after it.
    const std::vector<std::string> good = {"ab",  "a_b", "__layer3",  "1a",        "KXKListSize0", longest,
                                           "[a",  "a]",  "EndModelX", "Rem",       "@123",         "a'b",
                                           "a!b", "15",  "a@b",       "Attribute", "HEX"};
    kx_OBJ p = kxtest::point(model, "p1", 1, 2, 3);
    ASSERT_NE(p, nullptr);
    kx_SetObjectFormatted(p, 1);
    // The model and the object get different texts, so a value read back to the wrong owner would
    // be noticed.
    for (const std::string &n : good) {
        s_AttributeDef *d = reg(n.c_str(), KX_ATTR_STRING);
        ASSERT_EQ(kx_SetStringAttribute(nullptr, d, "v"), 0) << n;
        ASSERT_EQ(kx_SetStringAttribute(p, d, "w"), 0) << n;
    }
    for (int formatReals = 0; formatReals < 2; ++formatReals) {
        SCOPED_TRACE(formatReals);
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/kxattrXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string path = std::string(dir) + "/names.vz2";
        ASSERT_EQ(kx_SaveModelToFile(path.c_str(), model, formatReals, 0), 0);
        kx_MODEL back = nullptr;
        kx_LoadModelFromFile(path.c_str(), nullptr, &back);
        // The file and its folder are removed before the first assertion on the result, so a
        // failed read leaves nothing behind in /tmp.
        std::remove(path.c_str());
        rmdir(dir);
        ASSERT_NE(back, nullptr);
        kx_OBJ q = kx_GetObjectFromName(back, "p1");
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(kx_GetObjectError(q), 0);
        for (const std::string &n : good) {
            s_AttributeDef *d = nullptr;
            ASSERT_EQ(kx_FindAttribute(back, n.c_str(), &d), 0) << n;
            EXPECT_STREQ(kx_GetStringAttributePtr(nullptr, d), "v") << n;
            EXPECT_STREQ(kx_GetStringAttributePtr(q, d), "w") << n;
        }
        kx_DestroyModel(back);
    }
}

} // namespace
