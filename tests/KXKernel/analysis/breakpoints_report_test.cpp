// The breakpoints report of a curve: the corner of a polyline with its
// position, and the refusals for other classes and unwritable paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/kernel_fixture.h"

namespace {

using kxtest::build;
using kxtest::point;

class BreakpointsReport : public kxtest::KernelTest {};

// A file that cannot be opened yields an empty string, so a missing report fails the comparisons
// below. Lines longer than the buffer arrive in pieces and are joined again.
std::string readAll(const std::string &path) {
    std::string all;
    FILE *f = std::fopen(path.c_str(), "r");
    char buf[512];
    while (f && std::fgets(buf, sizeof buf, f)) all += buf;
    if (f) std::fclose(f);
    return all;
}

TEST_F(BreakpointsReport, PolylineCornerIsListedWithItsPoint) {
    kx_OBJ a = point(model, "A", 0, 0, 0), b = point(model, "B", 1, 2, 0), c = point(model, "C", 3, 1, 1);
    kx_OBJ poly = build(model, "PL", "BCurve", {kx_DEFAULTOBJECT, a, b, c}, {8, 1, 1}, {3});
    ASSERT_EQ(kx_ForceValidTable(poly), 1);
    ASSERT_EQ(kx_NumCurveBreaks(poly, -1), 1);
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/kxbrkXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/brk.txt";
    // A fixed stamp lets the header be compared literally.
    kx_SetDateTimeStamp("13-Dec-2026  06:00:00");
    ASSERT_EQ(kx_PrintBreakpoints(poly, path.c_str()), 0);
    kx_SetDateTimeStamp(nullptr);
    const std::string all = readAll(path);
    // Searching backwards from position 0 can match only there, making this a prefix test.
    EXPECT_EQ(all.rfind("Breakpoints of BCurve PL   13-Dec-2026  06:00:00\n\nindex   t   degree   X       Y", 0), 0u)
        << all;
    const s_Break *brk = kx_GetCurveBreak(poly, -1, 1);
    ASSERT_NE(brk, nullptr);
    char row[64];
    // Parameter and degree come from the break itself; the coordinates are those of B, the only
    // interior vertex.
    std::snprintf(row, sizeof row, "\n   1  %7.4f %d      1.000   2.000   0.000 ", brk->t, brk->order);
    EXPECT_NE(all.find(row), std::string::npos) << all;
    std::remove(path.c_str());
    rmdir(tmpl);

    // The folder is already gone, yet the class code is expected, not the -1 of an unwritable
    // path.
    EXPECT_EQ(kx_PrintBreakpoints(a, path.c_str()), KX_CLASS_POINT);
    EXPECT_EQ(kx_PrintBreakpoints(poly, "/nonexistent/x"), -1);
}

} // namespace
