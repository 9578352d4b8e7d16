// Text utilities: splitting, trimming, the tokenizer, integer lists, ordinals.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kxkernel/strutil.h"

namespace {

// A null entry is turned into the text "<null>", because building a std::string from a null
// pointer is undefined. A list that wrongly holds a null then fails the comparison with readable
// output instead of crashing.
std::vector<std::string> strings(const SDAS &a) {
    std::vector<std::string> v;
    for (int i = 0; i < a.count; ++i) v.emplace_back(a.data[i] ? a.data[i] : "<null>");
    return v;
}

// The pointer is tested before any arithmetic on it, so a list with null data compares equal to an
// empty vector.
std::vector<int> ints(const SDAI &a) { return a.data ? std::vector<int>(a.data, a.data + a.count) : std::vector<int>{}; }

using Strings = std::vector<std::string>;

struct ParseCase {
    const char *text;
    char delimiter;
    Strings fields;
};

// Runs of the delimiter, and delimiters at either end, produce no empty fields: "x,,y," gives just
// x and y.
TEST(StringSplit, AParse) {
    const ParseCase cases[] = {
        {"  a  bb ", ' ', {"a", "bb"}},
        {"", ' ', {}},
        {"   ", ' ', {}},
        {"x,,y,", ',', {"x", "y"}},
        {"one", ',', {"one"}},
        {"a \"b c\"", ' ', {"a", "\"b", "c\""}}, // quotes are plain text here
    };
    for (const ParseCase &c : cases) {
        // The list starts with one old entry. A parser that appended instead of replacing would
        // return "stale" as an extra first field.
        SDAS s{0, nullptr};
        kx_AppendToSDAS(&s, "stale");
        // Starting at -1 proves the count is written even for text without fields, where 0 is
        // expected.
        int n = -1;
        EXPECT_EQ(kx_AParse(c.text, c.delimiter, &n, &s), 0);
        EXPECT_EQ(n, int(c.fields.size())) << c.text;
        EXPECT_EQ(strings(s), c.fields) << c.text;
        // An empty result must have null data too, not just a count of 0.
        if (c.fields.empty()) {
            EXPECT_EQ(s.data, nullptr);
        }
        kx_RedimSDAS(&s, 0);
    }
}

// Unlike kx_AParse, success is 1 and double quotes group text, so a delimiter inside them is kept.
// An opening quote also ends the field before it (ab"cd" gives ab and cd), empty quotes add no
// field, and an unclosed quote runs to the end of the text.
TEST(StringSplit, DQParse) {
    const ParseCase cases[] = {
        {"x \"y z\" w", ' ', {"x", "y z", "w"}},
        {"ab\"cd\"", ' ', {"ab", "cd"}},
        {"a \"\" b", ' ', {"a", "b"}},
        {"\"open to the end", ' ', {"open to the end"}},
        {"p;\"q;r\";;s", ';', {"p", "q;r", "s"}},
        {"", ' ', {}},
    };
    for (const ParseCase &c : cases) {
        SDAS s{0, nullptr};
        kx_AppendToSDAS(&s, "stale");
        int n = -1;
        EXPECT_EQ(kx_DQParse(c.text, c.delimiter, &n, &s), 1);
        EXPECT_EQ(n, int(c.fields.size())) << c.text;
        EXPECT_EQ(strings(s), c.fields) << c.text;
        kx_RedimSDAS(&s, 0);
    }
}

// The two trims answer differently: kx_Ltrim returns the length that remains, kx_Rtrim the number
// of characters removed. For "  ab  " that is 4 for "ab  " and 2 for "  ab".
TEST(StringTrim, LtrimRtrimChrSubs) {
    struct Case {
        const char *in;
        int ltrimResult;
        const char *afterL;
        int rtrimResult;
        const char *afterR;
    };
    const Case cases[] = {
        {"\tx", 2, "\tx", 0, "\tx"},            // only blanks are trimmed at the front
        {"x \t\n", 4, "x \t\n", 3, "x"},        // Rtrim counts what it removed
        {"  ab  ", 4, "ab  ", 2, "  ab"},
        {"", 0, "", 0, ""},
        {"   ", 0, "", 3, ""},
        {"a\r\v\f", 4, "a\r\v\f", 3, "a"},
    };
    for (const Case &c : cases) {
        // Both functions edit their argument in place, so each gets its own copy of the input.
        char a[32], b[32];
        std::strcpy(a, c.in);
        std::strcpy(b, c.in);
        EXPECT_EQ(kx_Ltrim(a), c.ltrimResult) << c.in;
        EXPECT_STREQ(a, c.afterL);
        EXPECT_EQ(kx_Rtrim(b), c.rtrimResult) << c.in;
        EXPECT_STREQ(b, c.afterR);
    }
    char t[] = "a.b.c";
    // The answer is the number of characters replaced, 0 when the character does not occur.
    EXPECT_EQ(kx_ChrSubs(t, '.', '/'), 2);
    EXPECT_STREQ(t, "a/b/c");
    EXPECT_EQ(kx_ChrSubs(t, 'z', 'y'), 0);
}

// Collects a whole walk: the first call passes the text, later calls pass null to go on from the
// stored position. The token is stored before the return value is tested, so a complete walk ends
// with the empty token that came with the 0.
std::vector<std::string> allTokens(const char *text, int *count, size_t size = 64) {
    std::vector<std::string> v;
    std::vector<char> buf(size ? size : 1, '#');
    int n = kx_GetToken(text, buf.data(), size, count);
    // The bound stops a tokenizer that fails to reach its end; the token list then mismatches
    // instead of the test hanging.
    for (int guard = 0; guard < 100; ++guard) {
        v.emplace_back(buf.data());
        if (n == 0) break;
        n = kx_GetToken(nullptr, buf.data(), size, count);
    }
    return v;
}

TEST(StringTokenizer, TokensSelfTokensAndQuotes) {
    // A call with new text has to restart the count. If it merely added to the old value, the six
    // tokens would leave 83 here.
    int count = 77;
    EXPECT_EQ(allTokens("A{B} \"hi there\" ;", &count),
              (Strings{"A", "{", "B", "}", "\"hi there\"", ";", ""}));
    EXPECT_EQ(count, 6);
    // The empty token at the end leaves the count alone, and so do later calls.
    char buf[8];
    EXPECT_EQ(kx_GetToken(nullptr, buf, sizeof buf, &count), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(count, 6);

    EXPECT_EQ(allTokens(" \t\nab/cd\n", &count), (Strings{"ab", "/", "cd", ""}));
    EXPECT_EQ(allTokens("x\"y z", &count), (Strings{"x\"y", "z", ""})); // quote inside a token
    EXPECT_EQ(allTokens("\"unclosed text", &count), (Strings{"\"unclosed text", ""}));
    EXPECT_EQ(allTokens("", &count), (Strings{""}));
    // The previous walk left the count at 1, so this 0 shows that empty text resets it as well.
    EXPECT_EQ(count, 0);
}

TEST(StringTokenizer, QuotedTokenIsCutTo42Characters) {
    const std::string inner(60, 'q');
    const std::string text = "\"" + inner + "\" next";
    int count = 0;
    const Strings t = allTokens(text.c_str(), &count);
    ASSERT_EQ(t.size(), 3u);
    // The 42 characters include the opening quote, which leaves room for 41 of the 60 letters and
    // no closing quote. The 64-byte buffer is larger than that, so the cut does not come from its
    // size.
    EXPECT_EQ(t[0], "\"" + std::string(41, 'q'));
    EXPECT_EQ(t[1], "next"); // scanning goes on after the closing quote
}

TEST(StringTokenizer, LongTokensNeverOverrunTheBuffer) {
    const std::string word(5000, 'w');
    const std::string text = word + " b";
    int count = 0;
    // The four bytes past the 16 announced to the tokenizer are guards; an overrun would change
    // their '#' marks.
    char buf[16 + 4];
    std::memset(buf, '#', sizeof buf);
    // The return value is the token's full length, not the 15 characters stored, so a caller can
    // detect truncation.
    EXPECT_EQ(kx_GetToken(text.c_str(), buf, 16, &count), 5000);
    EXPECT_EQ(std::string(buf), std::string(15, 'w'));
    for (size_t i = 16; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#');
    EXPECT_EQ(count, 1);
    EXPECT_EQ(kx_GetToken(nullptr, buf, 16, &count), 1);
    EXPECT_STREQ(buf, "b");
    // A size of 0 writes nothing at all, but the walk goes on.
    char one = '#';
    EXPECT_EQ(kx_GetToken("abc d", &one, 0, &count), 3);
    EXPECT_EQ(one, '#');
    // One byte holds just the terminator, so the buffer is empty although a token was found. The
    // return value, not an empty buffer, marks the end of the text.
    EXPECT_EQ(kx_GetToken(nullptr, &one, 1, &count), 1);
    EXPECT_EQ(one, '\0');
    EXPECT_EQ(count, 2);
}

TEST(StringTokenizer, KeepsItsOwnCopyOfTheText) {
    std::string text = "alpha beta";
    int count = 0;
    char buf[16];
    kx_GetToken(text.c_str(), buf, sizeof buf, &count);
    // The longer text overwrites or replaces the storage first passed in. A tokenizer still
    // reading through the caller's pointer would not find "beta".
    text.assign("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
    EXPECT_EQ(kx_GetToken(nullptr, buf, sizeof buf, &count), 4);
    EXPECT_STREQ(buf, "beta");
}

// Only whole words match, so "ab" leaves "abc" alone. A replacement rebuilds the line with single
// blanks and drops those at the ends, while a line without a replacement keeps its spacing. The
// result is the number of words replaced.
TEST(StringReplaceWord, Cases) {
    struct Case {
        const char *line, *oldWord, *newWord;
        int result;
        const char *after;
    };
    const Case cases[] = {
        {"Curve c1  p1 p2 p1\n", "p1", "q", 2, "Curve c1 q p2 q\n"},
        {"  a b  c  ", "b", "BB", 1, "a BB c"},
        {"a b c", "B", "x", 0, "a b c"},                 // case-sensitive
        {"a  b", "a", "a", 0, "a  b"},                   // equal words: untouched
        {"ab abc", "ab", " ", 1, "  abc"},               // a blank replacement
        {"x y\n", "y", "zz", 1, "x zz\n"},               // the newline is kept
    };
    for (const Case &c : cases) {
        char line[64];
        std::strcpy(line, c.line);
        EXPECT_EQ(kx_ReplaceWordInLine(line, sizeof line, c.oldWord, c.newWord), c.result) << c.line;
        EXPECT_STREQ(line, c.after) << c.line;
    }
}

TEST(StringReplaceWord, RefusesWhatWouldNotFitAndTakesLongWords) {
    // Words of any length, far beyond 80 characters.
    const std::string longOld(200, 'o'), longNew(300, 'n');
    std::string text = "a " + longOld + " b";
    std::vector<char> big(1024);
    std::strcpy(big.data(), text.c_str());
    EXPECT_EQ(kx_ReplaceWordInLine(big.data(), big.size(), longOld.c_str(), longNew.c_str()), 1);
    EXPECT_EQ(std::string(big.data()), "a " + longNew + " b");

    // A result longer than the buffer is refused and the line left as it was.
    char small[12 + 4];
    std::memset(small, '#', sizeof small);
    std::strcpy(small, "a bb c");
    // "a longerword c" needs 14 characters and a terminator, more than the 12 bytes offered.
    EXPECT_EQ(kx_ReplaceWordInLine(small, 12, "bb", "longerword"), -1);
    EXPECT_STREQ(small, "a bb c");
    for (size_t i = 12; i < sizeof small; ++i) EXPECT_EQ(small[i], '#');
    // Exactly filling the buffer is fine.
    EXPECT_EQ(kx_ReplaceWordInLine(small, 12, "bb", "12345"), 1);
    EXPECT_STREQ(small, "a 12345 c");
    // "a 123456 c" has ten characters, which with the terminator take up all 11 bytes offered.
    EXPECT_EQ(kx_ReplaceWordInLine(small, 11, "12345", "123456"), 1);
    EXPECT_STREQ(small, "a 123456 c");
    EXPECT_EQ(kx_ReplaceWordInLine(nullptr, 10, "a", "b"), -1);
}

TEST(StringIntList, EncodeDecode) {
    SDAI a{0, nullptr};
    for (int v : {1, -2, 30}) kx_AppendToSDAI(&a, v);
    char *s = kx_EncodeSDAItoString(&a);
    EXPECT_STREQ(s, "1 -2 30");
    // The encoded string belongs to the caller and is released with std::free, also when the list
    // was empty.
    std::free(s);
    SDAI empty{0, nullptr};
    s = kx_EncodeSDAItoString(&empty);
    EXPECT_STREQ(s, "");
    std::free(s);

    // Decoding replaces the earlier contents. A word is read as far as its digits go, so "12x"
    // gives 12 and "abc" gives 0 rather than being skipped.
    EXPECT_EQ(kx_DecodeSDAIfromString("  4 -5 12x  +7 abc", &a), 5);
    EXPECT_EQ(ints(a), (std::vector<int>{4, -5, 12, 7, 0}));
    // Numbers beyond the int range are clamped to its nearest end instead of wrapping.
    EXPECT_EQ(kx_DecodeSDAIfromString("99999999999 -99999999999", &a), 2);
    EXPECT_EQ(ints(a), (std::vector<int>{2147483647, -2147483647 - 1}));
    EXPECT_EQ(kx_DecodeSDAIfromString("   ", &a), 0);
    EXPECT_EQ(a.data, nullptr);
}

// Results are 0 for accepted, 1 for text that is no single integer, 2 for out of range and 3 for
// empty. An out-of-range value is still delivered (200), while results 1 and 3 deliver 0. The huge
// number is clamped to 2147483647 first and so passes that upper limit.
TEST(StringIntList, QualifyInteger) {
    struct Case {
        const char *text;
        int lo, hi, result, value;
    };
    const Case cases[] = {
        {"12x", 0, 100, 1, 0}, {"1 2", 0, 100, 1, 0},  {"-5", -10, 10, 0, -5}, {"200", 0, 100, 2, 200},
        {"", 0, 100, 3, 0},    {"  +7 \t\n", 0, 10, 0, 7}, {"\t7", 0, 10, 1, 0}, {"x", 0, 10, 1, 0},
        {"-", -5, 5, 0, 0},    {"10", 0, 10, 0, 10},   {"99999999999", 0, 2147483647, 0, 2147483647},
    };
    for (const Case &c : cases) {
        // The odd start value shows that the output is written on failure too.
        int v = 1234;
        EXPECT_EQ(kx_QualifyStringForInteger(c.text, c.lo, c.hi, &v), c.result) << "'" << c.text << "'";
        EXPECT_EQ(v, c.value) << "'" << c.text << "'";
    }
    EXPECT_EQ(kx_QualifyStringForInteger("5", 0, 10, nullptr), 0);
}

// On failure, pos and len mark the whole offending word: in "1 3-11" with maximum 10 that is
// "3-11", at 2 with length 4. Result 1 means bad characters, 2 a value out of bounds and 3 a range
// running backwards; an accepted list sets both outputs to 0.
TEST(StringIntList, QualifyList) {
    struct Case {
        const char *text;
        int maximum, result, pos, len;
    };
    const Case cases[] = {
        {"1,3-5 x", 10, 1, 6, 1}, {"5-3", 10, 3, 0, 3},   {"1--3", 10, 3, 0, 4}, {"11", 10, 2, 0, 2},
        {"1 3-11", 10, 2, 2, 4},  {"", 10, 0, 0, 0},      {"1,\t2 3-4", 10, 0, 0, 0},
        {"3-", 10, 2, 0, 2},      {"-3", 10, 2, 0, 2},    {"1 2 +3", 10, 1, 4, 1},
        {"4 1 11", 10, 2, 4, 2},  // the first occurrence of the word "11"
    };
    for (const Case &c : cases) {
        int pos = -1, len = -1;
        EXPECT_EQ(kx_QualifyStringForIntList(c.text, c.maximum, &pos, &len), c.result) << c.text;
        EXPECT_EQ(pos, c.pos) << c.text;
        EXPECT_EQ(len, c.len) << c.text;
    }
}

// A range expands upwards even when written backwards, repeats and negatives are dropped, and a
// maximum of 0 means no upper bound. So "5, 3-1, 3, -2" gives 5, then 1 2 3, and the second 3 adds
// nothing. A sort of 0 keeps that order, a negative one sorts downwards and a positive one
// upwards.
TEST(StringIntList, ParseIntList) {
    struct Case {
        const char *text;
        int maximum, sort;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"5, 3-1, 3, -2", 0, 0, {5, 1, 2, 3}},
        {"5, 3-1, 3, -2", 0, -1, {5, 3, 2, 1}},
        {"5, 3-1, 3, -2", 2, 1, {1, 2}},
        {"", 0, 0, {}},
        {"abc 7", 0, 0, {0, 7}},          // a word that is no number reads as 0
        {"-3-2 9", 0, 0, {0, 1, 2, 9}},   // range from -3: negatives dropped
        {"250-300", 255, 0, {250, 251, 252, 253, 254, 255}},
        {"0-2000000000", 3, 0, {0, 1, 2, 3}}, // a huge range clipped by the maximum
        {"2147483646-2147483647", 0, 0, {2147483646, 2147483647}}, // no counter overflow
    };
    for (const Case &c : cases) {
        SDAI a{0, nullptr};
        kx_AppendToSDAI(&a, 77);
        EXPECT_EQ(kx_ParseIntList(c.text, c.maximum, c.sort, &a), int(c.values.size())) << c.text;
        EXPECT_EQ(ints(a), c.values) << c.text;
        kx_RedimSDAI(&a, 0);
    }
}

TEST(StringIntList, ParseIntListRefusesListsBeyondTheLimit) {
    SDAI a{0, nullptr};
    kx_AppendToSDAI(&a, 77);
    // The same range passes in the test above because a maximum clips it first; without one its
    // size counts in full.
    EXPECT_EQ(kx_ParseIntList("0-2000000000", 0, 0, &a), -1);
    EXPECT_EQ(a.count, 0);
    // The valid first word must not survive as a partial list when a later word is refused.
    EXPECT_EQ(kx_ParseIntList("1 0-2147483647", 0, 1, &a), -1);
    EXPECT_EQ(a.count, 0);
    // The limit counts every value named, repeats included.
    const std::string half = "0-" + std::to_string(KX_INTLIST_MAX_ITEMS / 2);
    // Each half starts at 0 and so names one value more than half the limit. Together they exceed
    // it, although the distinct values alone would fit.
    EXPECT_EQ(kx_ParseIntList((half + " " + half).c_str(), 0, 0, &a), -1);
    // Exactly at the limit is accepted.
    const std::string full = "1-" + std::to_string(KX_INTLIST_MAX_ITEMS);
    EXPECT_EQ(kx_ParseIntList(full.c_str(), 0, -1, &a), KX_INTLIST_MAX_ITEMS);
    EXPECT_EQ(a.data[0], KX_INTLIST_MAX_ITEMS);
    EXPECT_EQ(a.data[a.count - 1], 1);
    kx_RedimSDAI(&a, 0);
}

// The teens 11 to 13 take "th", also as the last two digits of 112. Negative numbers get the
// suffix of their magnitude; the lowest int is included because negating it as an int would
// overflow.
TEST(StringOrdinal, SuffixesAndBufferSize) {
    const std::pair<int, const char *> cases[] = {
        {1, "1st"},     {2, "2nd"},     {3, "3rd"},    {4, "4th"},     {11, "11th"},  {12, "12th"},
        {13, "13th"},   {21, "21st"},   {112, "112th"}, {0, "0th"},    {101, "101st"}, {-1, "-1st"},
        {-2147483647 - 1, "-2147483648th"},
    };
    for (const auto &[n, text] : cases) {
        char buf[KX_ORDINAL_BUFSIZE];
        EXPECT_EQ(kx_Ordinal(buf, sizeof buf, n), int(std::strlen(text)));
        EXPECT_STREQ(buf, text);
    }
    char small[4 + 2] = "#####";
    // The answer is the length of the full "1234th", while the buffer receives three characters
    // and a terminator.
    EXPECT_EQ(kx_Ordinal(small, 4, 1234), 6);
    EXPECT_STREQ(small, "123");
    EXPECT_EQ(small[4], '#');
}

TEST(StringHelpers, CompareReverseUpperFindLast) {
    EXPECT_EQ(kx_CompareNoCase("Point", "pOINT"), 0);
    EXPECT_LT(kx_CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(kx_CompareNoCase("abcd", "ABC"), 0);
    EXPECT_EQ(kx_CompareNoCase("", ""), 0);

    char r[] = "abcde";
    EXPECT_EQ(kx_ReverseString(r), 5);
    EXPECT_STREQ(r, "edcba");
    char e[] = "";
    EXPECT_EQ(kx_ReverseString(e), 0);

    char u[] = "mixed Case 1\xe9";
    EXPECT_EQ(kx_UpperCaseString(u), u);
    EXPECT_STREQ(u, "MIXED CASE 1\xe9"); // bytes outside ASCII are left alone

    // The set is what gets scanned: its last character that occurs in the text decides, and the
    // first position of that character is returned. For "ca" that is a, at 0; for "ac" it is c, at
    // 2; in "xcz" the z is absent, so c decides again.
    EXPECT_EQ(kx_FindLastOfSet("abcabc", "ca"), 0); // the last set character found wins
    EXPECT_EQ(kx_FindLastOfSet("abcabc", "ac"), 2);
    EXPECT_EQ(kx_FindLastOfSet("abcabc", "xcz"), 2);
    EXPECT_EQ(kx_FindLastOfSet("abc", "xyz"), -1);
}

// A Turkish single-byte locale, where the C library maps 'i' to a dotted
// capital outside ASCII, built into a private folder when the system has
// the locale sources; empty when it cannot be had.
std::string makeTurkishLocale(std::string &folder) {
    // mkdtemp writes the final name over the X characters, so the template must be a writable
    // array.
    char tmpl[] = "/tmp/kxlocaleXXXXXX";
    if (!mkdtemp(tmpl)) return {};
    // The folder is reported before the build is tried, so the caller can remove it even if
    // localedef fails.
    folder = tmpl;
    const std::string cmd =
        "localedef -i tr_TR -f ISO-8859-9 '" + folder + "/tr_TR.ISO-8859-9' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return "tr_TR.ISO-8859-9";
}

TEST(StringLocale, CaseAndNumbersIgnoreTheProcessLocale) {
    std::string folder;
    const std::string name = makeTurkishLocale(folder);
    // The name is copied because a later setlocale call may overwrite the string returned here.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // LOCPATH must be set before setlocale, which searches it for the newly built locale.
    setenv("LOCPATH", folder.c_str(), 1);
    const bool switched = !name.empty() && std::setlocale(LC_ALL, name.c_str()) != nullptr;
    // In this locale the C library's own case mapping leaves ASCII.
    const bool effective = switched && std::toupper('i') != 'I';

    char up[] = "title i";
    EXPECT_STREQ(kx_UpperCaseString(up), "TITLE I");
    EXPECT_EQ(kx_CompareNoCase("ITEM", "item"), 0);
    // In this locale 'I' lowers to the byte 0xfd, so locale-based folding would call the two
    // equal. The expected 105 - 253 = -148 requires ASCII folding and bytes compared as unsigned.
    EXPECT_EQ(kx_CompareNoCase("I", "\xfd"), 'i' - 0xfd);
    SDAI a{0, nullptr};
    // The comma separates words and does not group digits: "1,000" gives 1 and 0, which with 2 and
    // 3 makes four values.
    EXPECT_EQ(kx_ParseIntList("1,000 2-3", 0, 1, &a), 4);
    EXPECT_EQ(ints(a), (std::vector<int>{0, 1, 2, 3}));
    char *s = kx_EncodeSDAItoString(&a);
    EXPECT_STREQ(s, "0 1 2 3");
    std::free(s);
    kx_RedimSDAI(&a, 0);
    char buf[KX_ORDINAL_BUFSIZE];
    kx_Ordinal(buf, sizeof buf, 1000000);
    EXPECT_STREQ(buf, "1000000th");

    // The locale and the environment belong to the whole process, so both are put back before
    // other tests run.
    std::setlocale(LC_ALL, saved.c_str());
    unsetenv("LOCPATH");
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
    // The skip comes last so that the checks above run under whatever locale is active and the
    // folder is already removed.
    if (!effective) GTEST_SKIP() << "no locale with other case rules could be built";
}

// The stamp's characters are counted in the answer: 21 for the clock's
// "dd-Mmm-yyyy  hh:mm:ss", the fixed stamp's length, 0 for a buffer too small.
TEST(DateTime, ReturnsTheNumberOfCharactersWritten) {
    char buf[64];
    EXPECT_EQ(kx_DateTime(sizeof buf, buf), 21);
    EXPECT_EQ(std::strlen(buf), 21u);
    // Twenty-one characters need a 22nd byte for the terminator, so this size is refused and the
    // buffer left as an empty string.
    EXPECT_EQ(kx_DateTime(21, buf), 0);
    EXPECT_STREQ(buf, "");
    // The setter takes no object, so the fixed stamp is state shared with later kx_DateTime calls;
    // the clock is therefore checked first.
    kx_SetDateTimeStamp("13-Dec-2026  05:00:00");
    EXPECT_EQ(kx_DateTime(sizeof buf, buf), 21);
    EXPECT_STREQ(buf, "13-Dec-2026  05:00:00");
    kx_SetDateTimeStamp(nullptr);
}

} // namespace
