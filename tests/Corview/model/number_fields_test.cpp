// The strict number parsers and range checks that the dialogs' fields and
// the commands share.
#include "document/number_fields.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(NumberFields, StrictRealsAndIntegers) {
    struct Case {
        const char *text;
        bool real;
        double value;
        bool integer;
    };
    const Case cases[] = {
        {"1.5", true, 1.5, false},  {" +2 ", true, 2.0, true}, {"-3e2", true, -300.0, false},
        {"1.5x", false, 0, false},  {"", false, 0, false},     {"  ", false, 0, false},
        {"nan", false, 0, false},   {"inf", false, 0, false},  {"-infinity", false, 0, false},
        {"1e999", false, 0, false}, {"1,5", false, 0, false},  {"12", true, 12.0, true},
        {"+-1", false, 0, false},   {"0x10", false, 0, false}, {"9999999999", true, 9999999999.0, true},
    };
    for (const Case &c : cases) {
        double d = -7;
        EXPECT_EQ(ParseStrictReal(QString::fromLatin1(c.text), d), c.real) << c.text;
        // A refused text leaves the value alone.
        EXPECT_EQ(d, c.real ? c.value : -7.0) << c.text;
        long long n = 0;
        EXPECT_EQ(ParseStrictInteger(QString::fromLatin1(c.text), n), c.integer) << c.text;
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
