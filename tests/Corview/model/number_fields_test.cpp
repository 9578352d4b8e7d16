// The strict number parsers and range checks that the dialogs' fields and
// the commands share.
#include "document/number_fields.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

// What the strict parsers take and refuse. A text that names no number
// (no digit before or after the exponent mark, or nothing at all) is
// refused rather than read as 0: a typed "-" or "e5" must not become a
// value the user never gave.
TEST(NumberFields, StrictRealParseTable) {
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        // taken
        {"-.5", true, -0.5}, {"+3.", true, 3.0}, {"1.5e-3", true, 1.5e-3}, {"2e+10", true, 2e10},
        {"-1.5e-3", true, -0.0015}, {"12", true, 12.0}, {".5", true, 0.5}, {"1e-5", true, 1e-5},
        {"-0", true, -0.0}, {"9999999999", true, 9999999999.0},
        // refused: characters outside digits, point, signs and "e"
        {"1E5", false, 0}, {" 1", false, 0}, {"1 ", false, 0}, {"1,5", false, 0}, {"1.5x", false, 0},
        {"nan", false, 0}, {"inf", false, 0}, {"0x10", false, 0}, {"1\t", false, 0},
        // refused: a sign or point out of place
        {"1-2", false, 0}, {"1.2.3", false, 0}, {".-5", false, 0}, {"1e2.5", false, 0}, {"1e2e3", false, 0},
        {"1e-5e", false, 0}, {"1.5e3.2", false, 0}, {"-1-", false, 0}, {"+-1", false, 0},
        // refused: no digits, or an exponent without digits
        {"", false, 0}, {"-", false, 0}, {"+", false, 0}, {".", false, 0}, {"e5", false, 0},
        {"-e5", false, 0}, {"5e", false, 0}, {"5e-", false, 0},
        // refused: beyond the doubles
        {"1e999", false, 0}, {"-1e999", false, 0},
    };
    for (const Case &c : cases) {
        double d = -7;
        EXPECT_EQ(ParseStrictReal(QString::fromLatin1(c.text), d), c.ok) << '"' << c.text << '"';
        // A refused text leaves the value alone.
        EXPECT_EQ(d, c.ok ? c.value : -7.0) << '"' << c.text << '"';
        // 0.0 == -0.0: the sign of a typed "-0" is checked on its own.
        if (c.ok) EXPECT_EQ(std::signbit(d), std::signbit(c.value)) << '"' << c.text << '"';
    }
}

TEST(NumberFields, StrictIntegerParseTable) {
    struct Case {
        const char *text;
        bool ok;
        long long value;
    };
    const Case cases[] = {
        {"12", true, 12}, {"+7", true, 7}, {"-42", true, -42}, {"007", true, 7},
        {"9999999999", true, 9999999999LL},
        {"12a", false, 0}, {"1.0", false, 0}, {"1e3", false, 0}, {" 1", false, 0}, {"1 ", false, 0},
        // signs: one, in front
        {"7-", false, 0}, {"5-", false, 0}, {"+-5", false, 0}, {"--5", false, 0}, {"-", false, 0}, {"+", false, 0},
        {"", false, 0}, {"99999999999999999999", false, 0},
    };
    for (const Case &c : cases) {
        long long n = -7;
        EXPECT_EQ(ParseStrictInteger(QString::fromLatin1(c.text), n), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(n, c.ok ? c.value : -7) << '"' << c.text << '"';
    }
    EXPECT_EQ(LeadingReal(QStringLiteral("  -0.25abc")), -0.25);
    EXPECT_EQ(LeadingReal(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(LeadingReal(QStringLiteral("nan")), 0.0);
}

// The user's locale does not change what a number is.
TEST(NumberFields, IndependentOfTheLocale) {
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    double d = 0;
    EXPECT_TRUE(ParseStrictReal(QStringLiteral("2.5"), d));
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(ParseStrictReal(QStringLiteral("2,5"), d));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberFields, RangeChecksAndTheirMessages) {
    double d = 0;
    EXPECT_EQ(ReadReal(QStringLiteral("x"), 0, 1, d).message, QStringLiteral("Please enter a number."));
    EXPECT_EQ(ReadReal(QStringLiteral("2"), 0, 1, d).message,
              QStringLiteral("Please enter a number between 0 and 1."));
    EXPECT_EQ(ReadReal(QStringLiteral("-1"), 0, 1, d,
                       QStringLiteral("Tolerance must be greater than or equal to zero."))
                  .message,
              QStringLiteral("Tolerance must be greater than or equal to zero."));
    EXPECT_TRUE(ReadReal(QStringLiteral("1"), 0, 1, d).ok); // bounds are inside
    EXPECT_EQ(d, 1.0);
    long long n = 0;
    EXPECT_EQ(ReadInteger(QStringLiteral("2.5"), 0, 15, n).message,
              QStringLiteral("Please enter an integer."));
    EXPECT_EQ(ReadInteger(QStringLiteral("16"), 0, 15, n).message,
              QStringLiteral("Please enter an integer between 0 and 15."));
    EXPECT_TRUE(ReadInteger(QStringLiteral("3.0"), 0, 15, n).ok);
    EXPECT_EQ(n, 3);
}

} // namespace
