// Number texts: masked cells, cleaning and reading of typed or stored
// numbers, and the settings file's number conversion.
#include <clocale>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "flotan/number_text.h"

using namespace flotan;
using namespace flotan::Module1;

TEST(NumberText, FormatPaddedFollowsTheMask) {
    struct Case {
        float value;
        const char *mask;
        const char *expected;
    } cases[] = {
        {1.5f, "#####0.000", "     1.500"},
        {-12.25f, "#####0.000", "   -12.250"},
        {0.0f, "##0.000", "  0.000"},
        {180.0f, "##0.000", "180.000"},
        {12345678.0f, "##0.000", "12345678.000"}, // longer than the mask: whole, with every decimal
        // Only the digits a single-precision value carries, the mask's
        // further decimals as zeros: the neighbours of 443448 print as
        // 443448.000, never 443447.969 nor a text short of decimals.
        {std::nextafter(443448.0f, 0.0f), "#######0.000", "  443448.000"},
        {std::nextafter(443448.0f, 1e6f), "#######0.00", "  443448.00"},
        {15602.4219f, "########0.000", "    15602.420"},
        {1026.5f, "#####0.000000", "  1026.500000"},
        {-9999999.0f, "0.0", "-9999999.0"},
        {0.5f, "0.0##", "  0.5"},                        // optional decimals stay optional
        {0.0001234567f, "0.##########", "0.0001234567"}, // small values keep their digits
        {2000.0f, "########0", "     2000"},
        {0.1f, "########0.######", "             0.1"},
        {6.0f, "#0", " 6"},
        {-0.0002f, "#####0.000", "     0.000"}, // rounds to zero: no sign
        // Past 2^24 the integer digits of the shortest decimal that reads
        // back as the same single, then zeros: a box 20 x 6 m at 2.5 m in
        // millimetres displaces 3E+11 mm^3, the single 299999985664.
        {3e11f, "#######0.00", "300000000000.00"},
        {307950000.0f, "#######0.00", "307950000.00"},                 // the single 307949984
        {3.6e14f, "#######0.00", "360000000000000.00"},                // the single 359999964446720
        {-4.0000008e15f, "########0.00", "-4000000800000000.00"},      // moments of inertia in mm^4
        {16777216.0f, "#####0.000", "16777216.000"},                   // every integer digit still carried
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatPadded(c.value, c.mask), c.expected) << c.value << " " << c.mask;
}

// Typed and stored numbers: a unit after the number is cut, its exponent
// ("ft^3") never taken for a digit; the number is read from the front with
// blanks anywhere skipped.
TEST(NumberText, CleanedTextsOfTypedNumbers) {
    struct Case {
        const char *text, *cleaned;
        double value;
    } cases[] = {
        {"123.45 ft^3", "123.45", 123.45},
        {"12 ft", "12", 12},
        {"5.", "5", 5},
        {"-0.5", "-0.5", -0.5},
        {"ft", "0", 0},
        {"^2", "0", 0},
        {"", "0", 0},
        {"1-2", "1-2", 1},
        {"3p", "3", 3},
        {"p5", "p5", 0},
        {"1 000", "1 000", 1000},
        {"1D3", "1D3", 1000},
        {"&H1F", "&H1", 1},
        {"2 ft^2 4", "2 ft^2 4", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CleanNumberText(c.text), c.cleaned);
        EXPECT_DOUBLE_EQ(TextToNumber(CleanNumberText(c.text)), c.value);
    }
    EXPECT_DOUBLE_EQ(TextToNumber("&H1F"), 31);
    EXPECT_DOUBLE_EQ(TextToNumber("&O17"), 15);
}

TEST(NumberText, CleanAndReadNumbers) {
    EXPECT_EQ(CleanNumberText("12 ft"), "12");
    EXPECT_EQ(CleanNumberText("ft"), "0");
    EXPECT_EQ(CleanNumberText(""), "0");
    EXPECT_DOUBLE_EQ(TextToNumber(CleanNumberText("12 ft")), 12.0);
    EXPECT_DOUBLE_EQ(TextToNumber("  -2.5"), -2.5);
    EXPECT_DOUBLE_EQ(TextToNumber("-2,5"), -2.5); // written where "," separates decimals
    EXPECT_DOUBLE_EQ(TextToNumber("1.5E+07"), 1.5e7);
    EXPECT_DOUBLE_EQ(TextToNumber("1E-08"), 1e-8);
    EXPECT_DOUBLE_EQ(TextToNumber("abc"), 0.0);
    EXPECT_EQ(FindLastChar("a\\b\\c", "\\"), 4);
    EXPECT_EQ(FindLastChar("abc", "x"), 0);
}

TEST(NumberText, SettingsNumbersIgnoreTheProcessLocale) {
    // A locale with "," as decimal separator must not leak into the text.
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    const bool haveComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(SettingsNumberText(-2.5f), "-2.5");
    EXPECT_EQ(SettingsNumberText(0.125f), "0.125");
    EXPECT_EQ(SettingsNumberText(1234567.0f), "1234567");
    EXPECT_EQ(SettingsNumberText(12345678.0f), "1.234568E+07");
    EXPECT_EQ(SettingsNumberText(1e-8f), "1E-08");
    EXPECT_EQ(SettingsNumberText(0.0f), "0");
    EXPECT_EQ(SettingsNumberText(-0.0f), "0");
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!haveComma) GTEST_LOG_(INFO) << "no comma locale installed; checked in the C locale only";
}

TEST(NumberText, MomentUnit) {
    struct Case {
        const char *length, *weight, *unit;
    } cases[] = {{"ft", "lb", "ft-lb"}, {"in", "lb", "in-lb"}, {"m", "kg", "kg-m"}, {"cm", "g", "g-cm"}};
    for (const Case &c : cases) {
        auto h = std::make_unique<Hull>();
        h->LengthUnit = c.length;
        h->WeightUnit = c.weight;
        EXPECT_EQ(MomentUnit(*h), c.unit);
    }
}
