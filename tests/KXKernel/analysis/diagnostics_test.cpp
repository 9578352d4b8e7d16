// Developer tools: inserting into a string list from a script and the
// table dump of a curve.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

// Runs a scripted list insertion and prints tables of a curve, a surface and a whole model,
// comparing the text with values worked out by hand. Output goes to a temporary file and is read
// back line by line. The date stamp is fixed before the tables are printed, so that their headings
// are predictable, and is released with a null pointer afterwards because it belongs to no model
// and would outlast the test.
class Diagnostics : public kxtest::KernelTest {};

TEST_F(Diagnostics, InsertScriptAndCurveTable) {
    FILE *in = std::tmpfile();
    // The script is the list, an empty line, an index and the new text. X goes in at index 1,
    // counted from 0, which gives a, X, b; the carriage return after a is dropped.
    std::fputs("a\r\nb\n\n1\nX\n", in);
    std::rewind(in);
    SDAS list{0, nullptr};
    ASSERT_EQ(kx_TestInsertAtSDAS(in, &list), 1);
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.data[0], "a");
    EXPECT_STREQ(list.data[1], "X");
    EXPECT_STREQ(list.data[2], "b");
    std::rewind(in);
    // These 7 bytes overwrite the start of the old 10, so three old bytes stay behind the four new
    // lines. Index 7 lies beyond the list whether or not the earlier strings are kept.
    std::fputs("a\n\n7\nY\n", in);
    std::rewind(in);
    EXPECT_EQ(kx_TestInsertAtSDAS(in, &list), 0) << "an index beyond the list";
    std::fclose(in);
    kx_RedimSDAS(&list, 0);

    kx_SetDateTimeStamp("13-Dec-2026  06:00:00");
    kx_OBJ l = build(model, "L", "Line", {kx_DEFAULTOBJECT, point(model, "a"), point(model, "b", 4, 0, 0)}, {4, 1});
    FILE *f = std::tmpfile();
    ASSERT_EQ(kx_PrintCurveTable(l, f), 1);
    std::rewind(f);
    std::vector<std::string> L;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) L.emplace_back(buf);
    std::fclose(f);
    // Three heading lines, then rows -1 to 5 for 4 divisions. Row i has t = i / 4 and x = 4t, so
    // row -1 gives -0.25 and -1, and row 5 gives 1.25 and 5; the derivative stays 4.
    ASSERT_EQ(L.size(), 3u + 7u);
    EXPECT_EQ(L[0], "Table dump for Line L  13-Dec-2026  06:00:00\n");
    // Rows from i = -1 (one step before the start) to n + 1.
    EXPECT_EQ(L[3], " -1 -0.250  -1.000    0.000    0.000    4.000    0.000    0.000 \n");
    EXPECT_EQ(L[9], "  5  1.250   5.000    0.000    0.000    4.000    0.000    0.000 \n");
    kx_SetDateTimeStamp(nullptr);
    // A point has no curve table. The stream is stored in f inside the call so that it can still
    // be closed below.
    EXPECT_EQ(kx_PrintCurveTable(point(model, "p"), f = std::tmpfile()), 0);
    std::fclose(f);
}

TEST_F(Diagnostics, SurfaceTablesAndBreaklines) {
    kx_SetDateTimeStamp("13-Dec-2026  06:00:00");
    // The four corners make a flat patch with x = 2u and y = v, so the u derivative is (2, 0, 0)
    // everywhere.
    kx_OBJ s = build(model, "S", "BSurf",
                     {point(model, "a"), point(model, "b", 2), point(model, "c", 0, 1), point(model, "d", 2, 1)},
                     {1, 1, 1, 1, 0, 1, 1, 2}, {4});
    FILE *f = std::tmpfile();
    ASSERT_EQ(kx_PrintSurfHermiteTable(s, f), 1);
    std::rewind(f);
    std::string all;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) all += buf;
    std::fclose(f);
    EXPECT_EQ(all.rfind("Table dump for BSurf S  13-Dec-2026  06:00:00\n", 0), 0u);
    // The corner (1, 1): point (2, 1, 0), u derivative (2, 0, 0).
    EXPECT_NE(all.find("  X:    2.00000    1.00000    0.00000\n Xu:    2.00000    0.00000    0.00000\n"),
              std::string::npos)
        << all;
    kx_SetDateTimeStamp(nullptr);
    kx_OBJ line = build(model, "L", "Line", {kx_DEFAULTOBJECT, point(model, "e"), point(model, "g", 1)}, {4, 1});
    // The path is unusable in both calls. The line is turned away by its class before that
    // matters, while the surface gets as far as the file and gives -1.
    EXPECT_EQ(kx_PrintBreaklines(line, "/nonexistent/x"), KX_CLASS_CURVE);
    EXPECT_EQ(kx_PrintBreaklines(s, "/nonexistent/x"), -1);
}

TEST_F(Diagnostics, ObjectDumpOfAModel) {
    char tmpl[] = "/tmp/kxdumpXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/dump.txt";
    // A file that cannot be opened gives an empty list, which the size check after the first dump
    // would catch.
    auto read = [&] {
        std::vector<std::string> out;
        FILE *f = std::fopen(path.c_str(), "r");
        char buf[512];
        while (f && std::fgets(buf, sizeof buf, f)) out.emplace_back(buf);
        if (f) std::fclose(f);
        return out;
    };
    kx_SetDateTimeStamp("13-Dec-2026  06:00:00");
    ASSERT_EQ(kx_DumpObjects(model, path.c_str()), 1);
    std::vector<std::string> L = read();
    ASSERT_EQ(L.size(), 2u) << "only the header for a model of system objects";
    EXPECT_EQ(L[0], "13-Dec-2026  06:00:00\n");
    EXPECT_EQ(kx_DumpObjects(model, nullptr), 0) << "no path, no dump";

    // One coordinate for each way a real is printed: 1.5 with fixed decimals, -DBL_MAX by name and
    // 2.5e7 with an exponent.
    kx_OBJ a = point(model, "A", 1.5, -DBL_MAX, 2.5e7);
    build(model, "L", "Line", {kx_DEFAULTOBJECT, a, point(model, "B", 1)}, {4, 1});
    ASSERT_EQ(kx_DumpObjects(model, path.c_str()), 1);
    L = read();
    std::string all;
    for (const std::string &l : L) all += l;
    EXPECT_NE(all.find("AbsPoint A    ID: "), std::string::npos) << all;
    EXPECT_NE(all.find("  0      1.500000\n  1      -DBL_MAX\n  2  2.500000e+07\n"), std::string::npos) << all;
    EXPECT_NE(all.find("Line L    ID: "), std::string::npos);
    EXPECT_NE(all.find("fltsup:\n  0  "), std::string::npos);
    EXPECT_NE(all.find("dep:\n      0  "), std::string::npos);
    kx_SetDateTimeStamp(nullptr);
    EXPECT_EQ(kx_DumpObjects(model, (std::string(tmpl) + "/no/such/dump.txt").c_str()), 0);
    // rmdir removes only an empty directory, so the dump file has to go first.
    std::remove(path.c_str());
    rmdir(tmpl);
}

} // namespace
