// The report writer places fields exactly as the C library's printf does in
// the C locale, and keeps doing so when the process runs in a locale with a
// decimal comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "analysis/report_writer.h"

namespace {

// Builds the expected text with the C library itself; width and places go in through the two stars
// of the format. The longest case, 1e300 as %f with 6 places, takes 301 digits, a point and 6
// decimals, 308 characters, so 512 leaves room.
std::string printed(const char *format, int width, int places, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, width, places, v);
    return buf;
}

// Both zeros are listed because printf keeps the sign of -0.0. 1.005 and -2.675 have no exact
// binary form, so they round by their stored value, while 0.125 at two places is an exact tie.
const double kValues[] = {0.0,
                          -0.0,
                          0.5,
                          1.005,
                          2.5,
                          -2.675,
                          123.456,
                          523.0,
                          0.0123,
                          1e-9,
                          -1e-9,
                          1e22,
                          6.02e23,
                          1e300,
                          -1e-300,
                          5e-324,
                          1.0 / 3,
                          0.125,
                          99.995,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::nan("")};

struct Layout {
    int width, places;
};
// A negative width left-justifies, as in {-9, 1}; {3, 0} is narrower than many of the values,
// which must then overrun the field uncut.
const Layout kLayouts[] = {{0, 0}, {0, 2}, {7, 3}, {-9, 1}, {10, 2}, {11, 6}, {3, 0}};

TEST(ReportWriter, NumbersMatchTheCLibraryInTheCLocale) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    for (const double v : kValues)
        for (const Layout &l : kLayouts) {
            // New writers for each case, because str() returns everything gathered so far.
            kxi::ReportWriter f, e;
            // The writer takes places before width, the reverse of printf's order.
            f.fixed(v, l.places, l.width);
            e.scientific(v, l.places, l.width);
            EXPECT_EQ(f.str(), printed("%*.*f", l.width, l.places, v))
                << v << " " << l.width << "." << l.places;
            EXPECT_EQ(e.str(), printed("%*.*E", l.width, l.places, v))
                << v << " " << l.width << "." << l.places;
        }
}

TEST(ReportWriter, TextIntegersAndMoments) {
    kxi::ReportWriter w;
    // The 5 applies to -42 alone; 7 follows with no width and no separator, which gives "  -427".
    w.text("  ").text("Point", -11).text(" ").text("P1", -17).text("|").integer(-42, 5).integer(7).endLine();
    w.text("LongerThanItsField", -4).text("x", 3).endLine();
    // The moment field: ten characters, two exponent digits (three only
    // when the exponent needs them).
    w.moment(123.4).moment(-0.000123).moment(0).moment(1.5e200).endLine();
    EXPECT_EQ(w.str(), "  Point       P1               |  -427\n"
                       "LongerThanItsField  x\n"
                       "  1.23E+02 -1.23E-04  0.00E+00 1.50E+200\n");
}

TEST(ReportWriter, DecimalPointWhateverTheProcessLocale) {
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    char probe[32];
    // Formatted while the comma locale is set, so it must stay ahead of the switch back to "C".
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    kxi::ReportWriter w;
    w.fixed(1234.5678, 2, 9).scientific(0.00125, 3, 11);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(probe, "1,5"); // the locale really was in force
    EXPECT_EQ(w.str(), "  1234.57  1.250E-03");
}

TEST(ReportWriter, WritesLinesToTheFileAndReportsAFailedWrite) {
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    kxi::ReportWriter w(f);
    w.text("Totals", -8).fixed(2.5, 2, 7).endLine().text("unfinished");
    EXPECT_TRUE(w.flush());
    EXPECT_EQ(w.str(), "unfinished"); // only finished lines reach the file
    // A stream that was written to must be repositioned before it is read.
    std::rewind(f);
    char line[64] = {0};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "Totals     2.50\n");
    std::fclose(f);

    // This device opens normally but refuses the data, and stdio may hold a short line in its
    // buffer, so the failure is checked after flush().
    std::FILE *full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full";
    kxi::ReportWriter bad(full);
    bad.text("a line that cannot be written").endLine();
    EXPECT_FALSE(bad.flush());
    EXPECT_FALSE(bad.ok());
    std::fclose(full);
}

} // namespace
