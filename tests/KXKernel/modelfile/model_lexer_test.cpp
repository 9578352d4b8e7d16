// Token rules of model text as a reader of records sees them: numbers,
// words and names, point-file names, strings, comments, line ends, and the
// limits on the length of every value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kxkernel/formula.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/model_reader.h"
#include "support/model_text_support.h"
#include "support/kernel_fixture.h"
#include "support/read_report_fixture.h"

using namespace kxtest;

namespace {

class LexerTest : public ReadReportTest {
protected:
    kx_OBJ record(const std::string &text) { return kx_CreateObjectFromSyntax(model, text.c_str(), nullptr); }
    double real(kx_OBJ o, int n) {
        double v = -12345;
        kx_GetObjectReal(o, n, &v);
        return v;
    }
};

const std::string kHead = "Vesmar 1.34 \nBeginModel;\n";

} // namespace

TEST_F(LexerTest, NumberForms) {
    kx_OBJ p = record("AbsPoint p 1 1 / 1e5 -.5 1. ;");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kx_GetObjectError(p), 0) << ReportLog::dump();
    EXPECT_DOUBLE_EQ(real(p, 0), 1e5);
    EXPECT_DOUBLE_EQ(real(p, 1), -0.5);
    EXPECT_DOUBLE_EQ(real(p, 2), 1.0);
    kx_OBJ q = record("AbsPoint q 1 1 / 1.5E+03 -2 1.e-1 ;");
    EXPECT_DOUBLE_EQ(real(q, 0), 1500.0);
    EXPECT_DOUBLE_EQ(real(q, 1), -2.0); // an integer argument keeps its sign
    EXPECT_DOUBLE_EQ(real(q, 2), 0.1);
    // An exponent needs a number before it: e5 is a name, here of a Real
    // defined later.
    kx_OBJ r = record("AbsPoint r 1 1 / e5 0 0 ;");
    ASSERT_NE(r, nullptr);
    s_RealSupItem it{};
    ASSERT_EQ(kx_GetObjectRealSup(r, 0, &it), 0);
    EXPECT_NE(it.kind, KXRS_LITERAL);
}

// Every real is the correctly rounded value of its text (strtod in the C
// locale is the oracle): plain decimals, those just past the exact integer
// range, long ones, and many random ones of up to 17 digits.
TEST_F(LexerTest, RealsAreCorrectlyRounded) {
    std::vector<std::string> texts = {"0.1", "-0.000250", "0.30000000000000004", "9007199254740993",
                                      "9007199254740992.5", "123456789012.3456", "1.7976931348623157",
                                      "0.0000000000000000000001", "0.00000000000000000000001", "-0.0",
                                      "5.", ".5", "-.5", "00012.50", "4503599627370497.5"};
    std::mt19937_64 rng(7);
    for (int i = 0; i < 3000; ++i) {
        const int digits = 1 + int(rng() % 17);
        std::string t = (rng() % 2) ? "-" : "";
        std::string d;
        for (int k = 0; k < digits; ++k)
            d += char('0' + rng() % 10);
        d.insert(rng() % (d.size() + 1), ".");
        if (d == ".") d = "0.";
        texts.push_back(t + d);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string &t = texts[i];
        kx_OBJ p = record("AbsPoint r" + std::to_string(i) + " 1 1 / " + t + " 0 0 ;");
        ASSERT_NE(p, nullptr) << t;
        const double want = std::strtod(t.c_str(), nullptr);
        const double got = real(p, 0);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t;
    }
}

TEST_F(LexerTest, MinusInAFormulaIsAnOperator) {
    kx_OBJ f = record("Formula f / { -2 } ;");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kx_GetObjectError(f), 0) << ReportLog::dump();
    double lit = 0;
    int32_t dims = 0;
    int isLiteral = 0;
    ASSERT_EQ(kx_GetObjectUnitedRealItem(f, 0, &lit, &dims, &isLiteral), 0);
    EXPECT_EQ(isLiteral, 1);
    EXPECT_DOUBLE_EQ(lit, 2.0); // the literal is 2, the minus is code
    kx_OBJ two = record("Formula two / { 2 } ;");
    double v = 0;
    ASSERT_EQ(kx_GetRealValue(two, &v), 1);
    EXPECT_DOUBLE_EQ(v, 2.0);
    ASSERT_EQ(kx_GetRealValue(f, &v), 1);
    EXPECT_DOUBLE_EQ(v, -2.0);
    // a - b - c is (a - b) - c, a ^ b ^ c is a ^ (b ^ c), -a ^ b is -(a ^ b).
    for (auto [expr, want] : {std::pair{"10 - 4 - 3", 3.0}, {"2 ^ 3 ^ 2", 512.0}, {"-2 ^ 2", -4.0},
                              {"2 * ( 3 + 4 ) / 7", 2.0}, {"+3 - -3", 6.0}}) {
        kx_OBJ g = record(std::string("Formula g / { ") + expr + " } ;");
        ASSERT_NE(g, nullptr) << expr;
        EXPECT_EQ(kx_GetRealValue(g, &v), 1) << expr;
        EXPECT_DOUBLE_EQ(v, want) << expr;
        kx_ObjectDestroy(g);
    }
}

TEST_F(LexerTest, WordsNamesAndPointFiles) {
    kx_OBJ t = record("TabPoint t 1 1 / abc.pat 1 * ;");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(kx_GetObjectError(t), 0) << ReportLog::dump();
    EXPECT_STREQ(kx_GetObjectStr(t, 0), "abc.pat");
    // Both endings in either case; the digit of ".3DA" is not a letter.
    for (const char *name : {"hull.3da", "HULL.3DA", "deck.PaT"}) {
        kx_OBJ w = record(std::string("TabPoint w 1 1 / ") + name + " 1 * ;");
        ASSERT_NE(w, nullptr) << name;
        EXPECT_STREQ(kx_GetObjectStr(w, 0), name);
        kx_ObjectDestroy(w);
    }
    kx_OBJ u = record("TabPoint u 1 1 / abc.2DA 1 * ;");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(kx_GetObjectError(u), 70); // a word and a bad token
    ASSERT_FALSE(ReportLog::all().empty());
    EXPECT_EQ(ReportLog::all().back().t3, ".2DA");
    // Two slashes in a record are two tokens, not a comment.
    ReportLog::all().clear();
    kx_OBJ s = record("AbsPoint s 1 1 // 0 0 0 ;");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{28});
    // A quoted string ends at its line.
    ReportLog::all().clear();
    kx_OBJ q = record("AbsPoint q 1 1 \"two\nlines\" / 0 0 0 ;");
    ASSERT_NE(q, nullptr);
    EXPECT_NE(kx_GetObjectError(q), 0);
}

TEST_F(LexerTest, LineEndsOfEveryKind) {
    for (const char *eol : {"\n", "\r\n", "\r"}) {
        const std::string e = eol;
        const std::string text = "Vesmar 1.34 " + e + "// note" + e + "Units: m kg" + e + "Places: 2" + e +
                                 "BeginModel;" + e + "AbsPoint p 1 1 / 0 0" + e + "  1 ;" + e + "EndModel;" + e +
                                 "after" + e + e + "again" + e;
        ReportLog::all().clear();
        int ok = 0;
        kx_MODEL m = readText(text, &ok, 3);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ok, 1);
        EXPECT_TRUE(ReportLog::all().empty()) << ReportLog::dump();
        EXPECT_EQ(kx_GetModelUnits(m), KXU_M_KG);
        EXPECT_EQ(kx_GetModelPlaces(m), 2);
        ASSERT_EQ(kx_NModelComments(m), 1);
        EXPECT_STREQ(kx_GetModelComment(m, 0), "note");
        ASSERT_EQ(kx_NModelPostLines(m), 2);
        EXPECT_STREQ(kx_GetModelPostLine(m, 0), "after");
        EXPECT_STREQ(kx_GetModelPostLine(m, 1), "again");
        kx_OBJ p = kx_GetObjectFromName(m, "p");
        ASSERT_NE(p, nullptr);
        EXPECT_DOUBLE_EQ(real(p, 2), 1.0);
        kx_DestroyModel(m);
    }
}

// Over-long values are refused with an error and never overflow a field.
TEST_F(LexerTest, OverLongValuesAreRefused) {
    const std::string longText(300, 'x');
    struct Case {
        std::string record;
        int code;
    };
    const Case cases[] = {
        {"TabPoint t 1 1 / \"" + longText + "\" 1 * ;", 75},
        {"TabPoint t 1 1 / " + longText + ".pat 1 * ;", 68},
        {"TabPoint t 1 1 / " + longText + " 1 * ;", 44},
        {"AbsPoint t 1 1 \"" + longText + "\" / 0 0 0 ;", 75},
        {"AbsPoint " + longText + " 1 1 / 0 0 0 ;", 44},
    };
    for (const Case &c : cases) {
        ReportLog::all().clear();
        kx_OBJ o = record(c.record);
        ASSERT_NE(o, nullptr);
        ASSERT_FALSE(ReportLog::all().empty());
        EXPECT_EQ(ReportLog::all().front().error, c.code) << ReportLog::dump();
        EXPECT_EQ(kx_GetObjectError(o), c.code);
        EXPECT_STREQ(kx_GetObjectRemark(o), c.record.c_str());
        kx_ObjectDestroy(o);
    }
    // 255 characters are kept.
    ReportLog::all().clear();
    kx_OBJ kept = record("TabPoint t255 1 1 / \"" + std::string(255, 'x') + "\" 1 * ;");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{}) << ReportLog::dump();
    EXPECT_EQ(kx_GetObjectError(kept), 0);
    // A post line longer than 254 characters is refused, the others kept.
    ReportLog::all().clear();
    kx_MODEL m = readText(kHead + "EndModel;\nshort\n" + std::string(255, 'p') + "\n" + std::string(254, 'q') + "\n");
    ASSERT_EQ(kx_NModelPostLines(m), 2);
    EXPECT_STREQ(kx_GetModelPostLine(m, 0), "short");
    EXPECT_EQ(std::string(kx_GetModelPostLine(m, 1)), std::string(254, 'q'));
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{24});
    EXPECT_EQ(ReportLog::all().front().line, 5);
    EXPECT_EQ(ReportLog::all().front().kind, 1);
    // Text after the end statement on its line is the first post line,
    // without the blanks before it.
    m = readText(kHead + "EndModel;next\nmore\n");
    ASSERT_EQ(kx_NModelPostLines(m), 2);
    EXPECT_STREQ(kx_GetModelPostLine(m, 0), "next");
    m = readText(kHead + "EndModel; \t next\n");
    ASSERT_EQ(kx_NModelPostLines(m), 1);
    EXPECT_STREQ(kx_GetModelPostLine(m, 0), "next");
    // A header comment of 256 characters or more is refused.
    ReportLog::all().clear();
    m = readText("Vesmar 1.34 \n// " + std::string(256, 'c') + "\nBeginModel;\nEndModel;\n");
    EXPECT_EQ(kx_NModelComments(m), 0);
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{52});
    // A comment record of that length is reported and kept whole.
    ReportLog::all().clear();
    const std::string longComment = "// " + std::string(300, 'c');
    m = readText(kHead + longComment + "\nEndModel;\n");
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{52});
    EXPECT_NE(writeText(m, 0).find("\n" + longComment + "\n"), std::string::npos);
}

// Nesting beyond the parser's stack ends the parse with a report.
TEST_F(LexerTest, DeepNestingEndsTheParse) {
    std::string deep = kHead + "ObjectList ol / ";
    for (int i = 0; i < 5000; ++i) deep += "{ ";
    deep += "\nEndModel;\n";
    int ok = 0;
    kx_MODEL m = readText(deep, &ok);
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(ReportLog::all().empty());
    EXPECT_EQ(ReportLog::all().front().kind, 1);
    std::string formula = "Formula f / { ";
    for (int i = 0; i < 5000; ++i) formula += "( -";
    ReportLog::all().clear();
    EXPECT_EQ(record(formula + " 1 } ;"), nullptr);
    EXPECT_FALSE(ReportLog::all().empty());
}

// A unit letter that is none of L, M, T, I is one error; it claims no
// power, so a unit after it is not taken for a repeat.
TEST_F(LexerTest, AnUnknownUnitLetterIsOneError) {
    ReportLog::all().clear();
    kx_OBJ v = record("Variable v / 2.5 Q L^2 ;");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ReportLog::codes(), std::vector<int>{KX_ERR_BAD_FUNDAMENTAL_UNIT}) << ReportLog::dump();
    EXPECT_EQ(kx_GetObjectError(v), KX_ERR_BAD_FUNDAMENTAL_UNIT);
}

// A record made on its own from a string reads exactly as the same line of a
// model file: the same object, the same error and the same reports (tokens,
// texts and line text), whether its tokens all stand alone between blanks
// or not. The file's reader is the oracle; only the line number differs.
// (The file reads a type word standing alone, and a Variable of plain
// tokens, on roads of their own; the record given alone reads them the
// general way.)
TEST_F(LexerTest, SingleRecordsReadAsModelFileLines) {
    const std::string setup = "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\nAbsPoint c 1 1 / 1 1 0 ;\n"
                              "KnotList k / { 0. 0.5 1. } ;\nLine ln 1 1 1x1 / * a b ;\nVariable v / 2 ;\n"
                              "Variable v_2 / 1 ;\nVariable x3y_ / 2 L ;\nVariable _z9 / 3 ;\n"
                              "Formula fz / { v } ;\n"; // the record read after a Formula's ";"
    const char *const cases[] = {
        "AbsPoint p 1 1 / 1e5 -.5 1. ;",
        "AbsPoint p 14 1 L:3 / 1.25 -3 0 ;",
        "AbsPoint a 1 1 / 0 0 0 ;",
        "AbsPoint p 1 1 / 0 0 ;",
        "AbsPoint p 1 1 / 0 0 0 0 ;",
        "AbsPoint p 1 1 / v 0 0 ;",
        "AbsPoint p 300 1 / 0 0 0 ;",
        "AbsPoint p 1 0 / 0 0 0 ;",
        "AbsPoint p -1 1 / 0 0 0 ;",
        "Line l 1 1 1x1 / * a b ;",
        "Line l 1 1 0x1 / * a b ;",
        "Line l 1 1 1x1 / * a ln ;",
        "Line l 1 1 1x1 L:300 / * a b ;",
        "Line l 1 1 400x401 / * a b ;",
        "Line l 1 1 1x1 / a a b ;",
        "Line l 1 1 1x1 /* a b ;",
        "Line l 1 1 1x1 / * a b;",
        "Line xyzxyzxyzxyzxyzxyz 1 1 1x1 / * a b ;",
        "BCurve bc 6 1 2x1 / * 1 { a b c } ;",
        "BCurve bc 6 1 2x1 / * 1 { a b { c } } ;",
        "NURBCurve nc 11 1 8x4 / * 2 k { a 1. b 0.5 c 1. } ;",
        "NURBCurve nc 11 1 8x4 / * 2 k { a 1. b 0.5 c } ;",
        "KnotList kk / { 0.  0.333333 1. } ;",
        "absPOINT p 1 1 / 00012 2147483648 -2147483649 ;",
        "AbsPoint p 1 1 / 1e400 0 0 ;",
        "AbsPoint p 1 1 / * 0 0 ;",
        "AbsPoint p 1 1 L:3 l:4 / 0 0 0 ;",
        "FrameAbsPt fp 1 1 / ln 1 2 3 ;",
        "BLoftSurf s 2 3 2x1 2x1 0 / * 1 { ln ln } ;",
        "BLoftSurf s 2 3 2x1 2x1 2 / * 1 { ln ln } ;",
        "AbsPoint p 1 1 / 1 2 3 ;  ",
        "BSubCurve bs 1 1 4x1 / * ln ;", // a type whose name ends with another's
        // Variables: numbers, units and bounds, the bounds' numbers run into
        // their brackets and comma or standing alone.
        "Variable w / 2.5 L ( 0, 1e6 ) ;",
        "Variable w / -3 ;",
        "Variable w / .5 M L T I ( -1 , 2. ) ;",
        "Variable w / 7 L (0,1e6) ;",
        "Variable w / 00012 I (-1e3,1e-3) ;",
        "Variable w / 1 L ( 0 ,1) ;",
        "Variable w L:4 / 1 (2,1) ;",
        "Variable w / 1 ( 1, 1 ) ;",
        "Variable w / 2 T M ;",
        "Variable v / 1 L ;",
        "Variable w / 1 L L ;",
        "Variable w / 1 L^2 ;",
        "Variable w / 1 Q ;",
        "Variable w / 1e400 ;",
        "Variable w / v ( 0, 1 ) ;",
        "Variable w / 1 ( 0, 1 ) L ;",
        "Variable w / 1 ( 0 1 ) ;",
        "Variable w / 1 (0,1),2 ;",
        "Variable w / 1 ( 2.5e1, 3E-1 ) ;",
        "Variable w / 1 ( 0, 1.PAT ) ;",
        // Formulas: every operator, standing alone and run together, unary
        // signs, functions, units, nested brackets, names of letters, digits
        // and underscores, numbers in every form, several lines, errors.
        "Formula f / { v + 2 - v * 3 / v ^ 2 } L ;",
        "Formula f / { v+2-v*3/v^2 } ;",
        "Formula f / {v+2} ;",
        "Formula f / { -v + -(2) * +v - - 3 } ;",
        "Formula f / { -v^-2 } ;",
        "Formula f / { SQRT( v * v ) + MAX(v,2) + ATN2D(1,v)*LOG10(v) } ;",
        "Formula f / { IF( v , 1 , 2 ) + DIST(a,b) + XPOS(a) } L ;",
        "Formula f / { ((v + 1) * (2 - (v))) / ((v)) } ;",
        "Formula f / { v_2 + x3y_ + _z9 } ;", // units mixed
        "Formula f / { v_2*x3y_/_z9 } L ;",
        "Formula f / { 1 + 1. + .5 + 1e5 + 1.5E+03 + 1.e-1 + 00012 + 2.5e-3 } ;",
        "Formula f / { 1+1.+.5+1e5+1.5E+03+1.e-1+00012+7e+2 } ;",
        "Formula f / { 2147483648 } ;",
        "Formula f / { 1e400 } ;",
        "Formula f / { v +\n 2 *\n v\n } L ;",
        "Formula f / {\nv\n+\n2\n}\nL\n;",
        "Formula f / { v * 2 } L^2 ;",
        "Formula f / { v * 2 } Q ;",
        "Formula f / { v * 2 } L M T I ;",
        "Formula f / { v + } ;",
        "Formula f / { ( v + 2 } ;",
        "Formula f / { v ) } ;",
        "Formula f / { v v } ;",
        "Formula f / { v ( 2 ) } ;",
        "Formula f / { SQRT( 2, 3 ) } ;",
        "Formula f / { SQRT 2 } ;",
        "Formula f / { MAX(,) } ;",
        "Formula f / { v:2 } ;",
        "Formula f / { v [ 2 ] } ;",
        "Formula f / { v+2}x ;",
        "Formula f / { (v)}x ;",
        "Formula f / { v }L ;",
        "Formula f / { v+w.PAT } ;",
        "Formula f / { (x.3da) } ;",
        "Formula f / { BeginModel+1 } ;",
        "Formula f / { EndModel } ;",
        "Formula f / { v + \"t\" } ;",
        "Formula f / { v ; } ;",
        "Formula f / { v ;",
        "Formula f / { v*a } ;",
        "Formula f / { SIN(a) } ;",
        "Formula f / { xyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyz"
        "xyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyz+1 } ;",
        // A Formula's head and tail: odd spacing, line breaks and a comment
        // between its tokens, tokens run together, every form of the
        // fundamental units, names refused or in use, tags and remarks,
        // the head's errors.
        "Formula  f\t/\t{ v }\tL\t;",
        "Formula f/{ v } L;",
        "Formula f /{v}L ;",
        "Formula f\n/\n{ v }\nL\n;",
        "Formula\nf /\n{ v } L\n;",
        "Formula f / { v } L\n// note\n;",
        "Formula f / { v } L ^ 2 M ^ -1 ;",
        "Formula f / { v } L^2 M^-1 T ;",
        "Formula f / { v } I T M L ;",
        "Formula f / { v } L ^ ;",
        "Formula f / { v } L ^ x ;",
        "Formula f / { v } L ^ 300 ;",
        "Formula f / { v } L L ;",
        "Formula f / { v } l ;",
        "Formula f / { v } LM ;",
        "Formula f / { v } X ;",
        "Formula f / { v } L ) ;",
        "Formula f / { v } { ;",
        "Formula f / { v } / ;",
        "Formula f / { v } ^ ;",
        "Formula f / { v } } ;",
        "Formula f L:3 / { v } ;",
        "Formula f L:300 / { v } ;",
        "Formula f W:3 / { v } ;",
        "Formula f \"a remark\" / { v } ;",
        "Formula f / v } ;",
        "Formula f { v } ;",
        "Formula f / / { v } ;",
        "Formula f ; { v } ;",
        "Formula f ^ { v } ;",
        "Formula f } { v } ;",
        "Formula { / { v } ;",
        "Formula v / { 1 } ;",
        "Formula ln / { 2 } L ;",
        "Formula 12 / { v } ;",
        "Formula BeginModel / { v } ;",
        "Formula EndModel / { v } ;",
        "Formula EndModels / { v } ;",
        "Formula AbsPoint / { v } ;",
        "Formula xyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyz"
        "xyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyz / { v } ;",
        // Names repeated, as reals and as objects (names unknown are
        // reported at the model's end: see the reader's tests).
        "Formula f / { v * 2 + SQRT( v * v ) } L ;",
        "Formula f / { a + DIST( a, a ) + XPOS( a ) + a } ;",
        "Formula f / { v + x3y_ + v + x3y_ + v } ;",
        "Formula f / { v +\n v * v\n + x3y_\n + x3y_ } ;",
        "Formula f / { ln + ln } ;",
        "Formula f / { v + XPOS( v ) + v } ;",
        "Formula f / { XPOS( a ) + DIST( a, b ) + a } ;",
        "Formula f / { x3y_ + 1 * x3y_ }\tL ;",
    };
    auto syntax = [](kx_OBJ o) {
        const int n = kx_GetObjectSyntax(o, -1, nullptr);
        std::string s(size_t(n > 0 ? n : 1), '\0');
        if (n > 0) kx_GetObjectSyntax(o, -1, s.data());
        s.resize(std::strlen(s.c_str()));
        // A record refused its name gets a made-up one.
        const std::string name = kx_GetObjectName(o);
        if (!name.empty() && name[0] == '@' && s.find(name) != std::string::npos)
            s.replace(s.find(name), name.size(), "@");
        return s;
    };
    auto reports = [](size_t from) {
        std::string s;
        for (size_t i = from; i < ReportLog::all().size(); ++i) {
            const ReportCopy &r = ReportLog::all()[i];
            s += std::to_string(r.error) + " tokens " + std::to_string(r.tokens) + " [" + r.t1 + "|" + r.t2 +
                 "|" + r.t3 + "] '" + r.lineText + "'\n";
        }
        return s;
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        ReportLog::all().clear();
        kx_MODEL file = readText(kHead + setup + text + "\nEndModel;\n");
        ASSERT_NE(file, nullptr);
        const std::string fileReports = reports(0);
        kx_MODEL single = readText(kHead + setup + "EndModel;\n");
        ASSERT_NE(single, nullptr);
        const size_t before = ReportLog::all().size();
        kx_OBJ o = kx_CreateObjectFromSyntax(single, text, nullptr);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(reports(before), fileReports);
        EXPECT_EQ(kx_NObjects(single), kx_NObjects(file));
        kx_OBJ last = kx_GetModelFirstObj(file);
        while (kx_GetObjectNextObj(last))
            last = kx_GetObjectNextObj(last);
        EXPECT_EQ(kx_GetObjectError(o), kx_GetObjectError(last));
        EXPECT_EQ(syntax(o), syntax(last));
        kx_DestroyModel(file);
        kx_DestroyModel(single);
    }
}
