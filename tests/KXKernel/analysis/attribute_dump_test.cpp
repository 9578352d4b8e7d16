// The attribute dump: definitions first, then each object with attributes
// and its tags; objects without attributes are left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/kernel_fixture.h"

namespace {

using kxtest::point;

// Dumps a model holding one tagged and one untagged point to a file in a fresh temporary folder,
// then checks the text read back. Paths that cannot be written must return 0 where a good dump
// returns 1.
class AttributeDump : public kxtest::KernelTest {};

TEST_F(AttributeDump, DefinitionsThenTaggedObjects) {
    kx_OBJ p = point(model, "p", 0, 0, 0);
    point(model, "plain", 1, 0, 0);
    s_AttributeDef *note = nullptr;
    ASSERT_EQ(kx_RegisterAttribute(model, "note", KX_ATTR_STRING, 0, &note), 0);
    kx_SetStringAttribute(p, note, "frame 12");
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/kxattrXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/attr.txt";
    // A fixed stamp makes the header line predictable, so it can be compared exactly.
    kx_SetDateTimeStamp("13-Dec-2026  06:00:00");
    ASSERT_EQ(kx_DumpAttributes(model, path.c_str()), 1);
    kx_SetDateTimeStamp(nullptr);
    std::string all;
    FILE *f = std::fopen(path.c_str(), "r");
    char buf[512];
    while (f && std::fgets(buf, sizeof buf, f)) all += buf;
    if (f) std::fclose(f);
    // Searching back from position 0 can match only there, making this a prefix test.
    EXPECT_EQ(all.rfind("Dump Attributes -- 13-Dec-2026  06:00:00\nModel: ", 0), 0u) << all;
    const size_t defs = all.find("\n\nAttribute definitions:\n");
    ASSERT_NE(defs, std::string::npos) << all;
    EXPECT_NE(all.find("note", defs), std::string::npos) << all;
    EXPECT_NE(all.find("\nAbsPoint p\n    A:note(\"frame 12\")\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("plain"), std::string::npos) << "no attributes, not listed";
    // rmdir removes only an empty folder, so the file goes first.
    std::remove(path.c_str());
    rmdir(tmpl);
    EXPECT_EQ(kx_DumpAttributes(model, "/nonexistent/attr.txt"), 0);
    EXPECT_EQ(kx_DumpAttributes(model, nullptr), 0);
}

} // namespace
