// Text utilities: splitting, trimming, the tokenizer, integer-list texts and
// ordinals. Character classes and number conversions are written out here so
// that the results never depend on the process locale.
#include "base/mixed_hash.h"
#include "kxkernel/strutil.h"
#include "base/text_rules.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The white space of the C locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Only the 26 ASCII letters change; every other byte, including those above 127, passes through as
// it is. The same holds for toUpper.
char toLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char toUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// atoi as the C locale reads it: leading white space, an optional sign, then
// digits; text after the digits is ignored and values beyond the 32-bit
// range saturate instead of overflowing.
int32_t cAtoi(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int64_t v = 0;
    // The cap is applied after each digit, so v never exceeds 2147483648 and the next step, at
    // most 21474836489, cannot overflow 64 bits. The cap is one above INT32_MAX so that the
    // negative end stays reachable: "-9999999999" is held at 2147483648 and negated to INT32_MIN,
    // while the same digits without a sign are lowered to INT32_MAX below.
    for (; i < s.size() && isDigit(s[i]); ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (neg) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    return int32_t(v);
}

// The longest 64-bit value takes 20 characters with its sign, so 24 bytes suffice. std::to_chars
// writes no terminator, hence the string is built from the range up to r.ptr.
std::string toText(int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Copies text into a caller buffer of size bytes, cut to fit and terminated.
void copyOut(const std::string &text, char *buf, size_t size) {
    // With size 0 the subtraction below would wrap round to a huge length, so that case must leave
    // first.
    if (!buf || size == 0) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

// Maximal runs of characters other than the delimiter, with their offsets.
struct Word {
    std::string_view text;
    size_t pos;
};
// The words are views into s, so the text behind s must outlive the result and stay unchanged
// while it is used. Empty fields vanish: "a,,b" split at ',' gives "a" at 0 and "b" at 3.
std::vector<Word> splitAt(std::string_view s, char delimiter) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == delimiter) ++i;
        const size_t b = i;
        while (i < s.size() && s[i] != delimiter) ++i;
        // Trailing delimiters bring the scan to the end with i equal to b, which must not add an
        // empty word.
        if (i > b) words.push_back({s.substr(b, i - b), b});
    }
    return words;
}

// Replaces the contents of an SDAS by the given fields.
void fillSDAS(SDAS *fields, const std::vector<std::string> &v) {
    // Callers may pass no array when they only want the count, which they take from the vector and
    // not from the array.
    if (!fields) return;
    kx_RedimSDAS(fields, 0);
    if (v.empty() || kx_RedimSDAS(fields, int(v.size())) != 0) return;
    for (size_t i = 0; i < v.size(); ++i) kx_SetAtSDAS(fields, int(i), v[i].c_str());
}

// The tokenizer's position: a private copy of the text and an index into it.
std::string g_tokText;
// There is one position for the whole process, so only one text can be scanned at a time: starting
// another abandons the first.
size_t g_tokPos = 0;

// Narrower than isSpace: a carriage return does not separate and becomes part of a token.
bool isTokenSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isSelfToken(char c) { return c == '/' || c == ';' || c == '{' || c == '}'; }

} // namespace

// ---- Splitting and trimming ----
int kx_AParse(const char *text, char delimiter, int *count, SDAS *fields) {
    std::vector<std::string> v;
    if (text)
        for (const Word &w : splitAt(text, delimiter)) v.emplace_back(w.text);
    fillSDAS(fields, v);
    if (count) *count = int(v.size());
    return 0;
}

// A quote toggles the quoted state and also ends the field before it, and the quotes themselves
// are dropped. With a space as delimiter, a "b c" d gives the fields a, b c and d, and x"y" gives
// x and y. An empty pair of quotes adds no field, and an unclosed quote runs to the end of the
// text.
int kx_DQParse(const char *text, char delimiter, int *count, SDAS *fields) {
    std::vector<std::string> v;
    std::string cur;
    bool quoted = false;
    auto endField = [&] {
        if (!cur.empty()) v.push_back(cur);
        cur.clear();
    };
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '"') {
            endField();
            quoted = !quoted;
        } else if (*p == delimiter && !quoted) {
            endField();
        } else {
            cur += *p;
        }
    }
    // The last field has no delimiter after it, so it is closed here.
    endField();
    fillSDAS(fields, v);
    if (count) *count = int(v.size());
    return 1;
}

// Strips spaces only, not tabs or line ends, and returns the length that is left, unlike kx_Rtrim,
// which strips all white space and returns how many characters it removed.
int kx_Ltrim(char *text) {
    if (!text) return 0;
    size_t b = 0;
    while (text[b] == ' ') ++b;
    const size_t n = std::strlen(text + b);
    // The two ranges overlap, which memcpy does not allow; n + 1 moves the terminator too.
    if (b) std::memmove(text, text + b, n + 1);
    return int(n);
}

int kx_Rtrim(char *text) {
    if (!text) return 0;
    size_t n = std::strlen(text), e = n;
    while (e > 0 && isSpace(text[e - 1])) --e;
    text[e] = '\0';
    return int(n - e);
}

int kx_ChrSubs(char *text, char from, char to) {
    if (!text) return 0;
    int k = 0;
    for (char *p = text; *p; ++p)
        if (*p == from) {
            *p = to;
            ++k;
        }
    return k;
}

// A non-null text starts a new scan and resets the count; null continues the current one. The
// return value is the token's length before it is cut to tokenSize, so a result of tokenSize or
// more tells the caller that the copy was shortened. Zero means that no token is left.
int kx_GetToken(const char *text, char *token, size_t tokenSize, int *count) {
    if (text) {
        try {
            g_tokText = text;
        } catch (const std::bad_alloc &) {
            // A failed assignment may leave the former text in place; clearing it makes the scan
            // end at once instead of returning tokens of that text.
            g_tokText.clear();
        }
        g_tokPos = 0;
        if (count) *count = 0;
    }
    const std::string &s = g_tokText;
    size_t i = g_tokPos < s.size() ? g_tokPos : s.size();
    while (i < s.size() && isTokenSeparator(s[i])) ++i;
    size_t b = i, len = 0;
    if (i < s.size()) {
        if (isSelfToken(s[i])) {
            len = 1;
            ++i;
        } else if (s[i] == '"') {
            // The quotes belong to the token. A quote opens one only at a token's start: ab"c d"
            // gives ab"c and then d". Without a closing quote the token takes the rest of the
            // text.
            const size_t close = s.find('"', i + 1);
            const size_t end = close == std::string::npos ? s.size() : close + 1;
            len = end - b;
            if (len > KX_QUOTED_TOKEN_MAX) len = KX_QUOTED_TOKEN_MAX;
            // The position moves past the closing quote even when len was cut, so the excess is
            // dropped and not returned as further tokens.
            i = end;
        } else {
            while (i < s.size() && !isTokenSeparator(s[i]) && !isSelfToken(s[i])) ++i;
            len = i - b;
        }
    }
    g_tokPos = i;
    if (token && tokenSize > 0) {
        const size_t n = len < tokenSize - 1 ? len : tokenSize - 1;
        std::memcpy(token, s.data() + b, n);
        token[n] = '\0';
    }
    if (len > 0 && count) ++*count;
    return len > size_t(INT_MAX) ? INT_MAX : int(len);
}

// The line is rebuilt from its words, so runs of spaces shrink to one and spaces at either end
// disappear, even if no word matched. Returns the number of replacements, or -1 with the line
// untouched for a null argument, a result that does not fit or a lack of memory.
int kx_ReplaceWordInLine(char *line, size_t lineSize, const char *oldWord, const char *newWord) {
    if (!line || !oldWord || !newWord) return -1;
    if (std::strcmp(oldWord, newWord) == 0) return 0;
    try {
        std::string out;
        int replaced = 0;
        bool first = true;
        for (const Word &w : splitAt(line, ' ')) {
            std::string_view core = w.text;
            // A line's final newline sticks to its last word. It is set aside for the comparison
            // and put back after a replacement: "a  b\n" with b replaced by c becomes "a c\n".
            const bool newline = !core.empty() && core.back() == '\n';
            if (newline) core.remove_suffix(1);
            if (!first) out += ' ';
            first = false;
            if (core == oldWord) {
                out += newWord;
                if (newline) out += '\n';
                ++replaced;
            } else {
                out += w.text;
            }
        }
        if (out.size() + 1 > lineSize) return -1;
        std::memcpy(line, out.c_str(), out.size() + 1);
        return replaced;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// ---- Integer lists ----
char *kx_EncodeSDAItoString(const SDAI *list) {
    // The result comes from malloc and the caller releases it with free. A null or empty list
    // gives an empty string; null is returned only when memory is short.
    std::string s;
    try {
        if (list && list->data)
            for (int i = 0; i < list->count; ++i) {
                if (i) s += ' ';
                s += toText(list->data[i]);
            }
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    auto *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

int kx_DecodeSDAIfromString(const char *text, SDAI *list) {
    if (!list) return 0;
    const std::vector<Word> words = splitAt(text ? text : "", ' ');
    if (kx_RedimSDAI(list, int(words.size())) != 0) return 0;
    // A word that is no number is stored as 0 and not skipped, so positions are kept: "1 x 3"
    // gives 1, 0, 3.
    for (size_t i = 0; i < words.size(); ++i) list->data[i] = cAtoi(words[i].text);
    return int(words.size());
}

// Returns 0 for an integer within the limits, 1 for text that is not one, 2 for a value outside
// the limits and 3 for null or empty text. With code 2 the value read is still stored; with 1 and
// 3 it is 0. Text of spaces alone gives 1, not 3.
int kx_QualifyStringForInteger(const char *text, int minimum, int maximum, int *value) {
    auto result = [value](int code, int v) {
        if (value) *value = v;
        return code;
    };
    if (!text || !*text) return result(3, 0);
    std::string_view s(text);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    if (s.empty() || !(s[0] == '+' || s[0] == '-' || isDigit(s[0]))) return result(1, 0);
    for (size_t i = 1; i < s.size(); ++i)
        if (!isDigit(s[i])) return result(1, 0);
    const int v = cAtoi(s);
    return result((v < minimum || v > maximum) ? 2 : 0, v);
}

// Returns 0 when the list qualifies, 1 for a character that cannot occur in one, 2 for a number
// that fails the 0..maximum check and 3 for a malformed range, such as "5-3" or "3-4-5". "-4"
// gives 2, because the part before its dash is empty. Here a maximum of 0 admits only 0, whereas
// kx_ParseIntList takes 0 as no limit.
int kx_QualifyStringForIntList(const char *text, int maximum, int *errPos, int *errLen) {
    auto result = [errPos, errLen](int code, size_t pos, size_t len) {
        if (errPos) *errPos = int(pos);
        if (errLen) *errLen = int(len);
        return code;
    };
    if (!text || !*text) return result(0, 0, 0);
    // Separators are replaced one for one, so an offset in the copy is also the offset in the
    // caller's text.
    std::string copy(text);
    for (char &c : copy)
        if (c == ',' || c == '\t') c = ' ';
    // The whole text is checked before any word, so a bad character near the end is reported ahead
    // of a range error near the start.
    for (size_t i = 0; i < copy.size(); ++i)
        if (!(copy[i] == ' ' || copy[i] == '-' || isDigit(copy[i]))) return result(1, i, 1);
    auto qualifies = [maximum](std::string_view part) {
        // A view into the copy has no terminator of its own, which the check below needs.
        const std::string t(part);
        return kx_QualifyStringForInteger(t.c_str(), 0, maximum, nullptr) == 0;
    };
    for (const Word &w : splitAt(copy, ' ')) {
        int code = 0;
        const size_t dash = w.text.find('-');
        if (dash == std::string_view::npos) {
            if (!qualifies(w.text)) code = 2;
        } else if (w.text.find('-', dash + 1) != std::string_view::npos) {
            code = 3;
        } else {
            const std::string_view lo = w.text.substr(0, dash), hi = w.text.substr(dash + 1);
            if (!qualifies(lo) || !qualifies(hi))
                code = 2;
            else if (cAtoi(hi) < cAtoi(lo))
                code = 3;
        }
        if (code) return result(code, copy.find(w.text), w.text.size());
    }
    return result(0, 0, 0);
}

int kx_ParseIntList(const char *text, int maximum, int sort, SDAI *list) {
    if (!list) return -1;
    kx_RedimSDAI(list, 0);
    if (!text) return 0;
    std::string copy(text);
    for (char &c : copy)
        if (c == ',') c = ' ';

    // First pass: the values each word names, clipped to 0..maximum, and
    // their total, which must stay within the limit before anything is built.
    struct Span {
        int64_t lo, hi;
    };
    const int64_t top = maximum != 0 ? int64_t(maximum) : int64_t(INT32_MAX);
    std::vector<Span> spans;
    int64_t total = 0;
    for (const Word &w : splitAt(copy, ' ')) {
        // The search starts at the second character so that a leading minus is read as a sign:
        // "-2-3" is the range -2 to 3, clipped below to 0..3.
        const size_t dash = w.text.size() > 1 ? w.text.find('-', 1) : std::string_view::npos;
        int64_t lo, hi;
        if (dash != std::string_view::npos) {
            lo = cAtoi(w.text.substr(0, dash));
            hi = cAtoi(w.text.substr(dash + 1));
            if (hi < lo) std::swap(lo, hi);
        } else {
            lo = hi = cAtoi(w.text);
        }
        if (lo < 0) lo = 0;
        if (hi > top) hi = top;
        // Nothing is left after clipping: with a maximum of 10, "12" becomes 12..10 and "-3"
        // becomes 0..-3.
        if (hi < lo) continue;
        // Repeated values count each time here: "1-5 3-7" adds 10 although it names 7 distinct
        // values. The limit is checked after each word, before the span is expanded.
        total += hi - lo + 1;
        if (total > KX_INTLIST_MAX_ITEMS) return -1;
        spans.push_back({lo, hi});
    }

    // Second pass: distinct values in order of first appearance.
    std::vector<int32_t> values;
    try {
        std::unordered_set<int32_t, kxb::MixedHash> seen;
        values.reserve(size_t(total));
        seen.reserve(size_t(total));
        // The counter is 64 bits wide so that a span ending at INT32_MAX can step past its end and
        // stop.
        for (const Span &s : spans)
            for (int64_t v = s.lo; v <= s.hi; ++v)
                if (seen.insert(int32_t(v)).second) values.push_back(int32_t(v));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    if (values.empty()) return 0;
    if (kx_RedimSDAI(list, int(values.size())) != 0) return -1;
    std::memcpy(list->data, values.data(), values.size() * sizeof(int32_t));
    if (sort != 0) kx_SortSDAI(list, sort < 0 ? 1 : 0);
    return list->count;
}

int kx_Ordinal(char *buffer, size_t bufSize, int number) {
    // Widened before negation, since the negative of INT_MIN does not fit an int.
    const int64_t n = number < 0 ? -int64_t(number) : int64_t(number);
    const char *suffix = "th";
    // Numbers ending in 11, 12 or 13 keep "th": 112 leaves 12 and stays "112th", while 22 gets
    // "nd".
    if (n % 100 < 11 || n % 100 > 13) {
        switch (n % 10) {
        case 1: suffix = "st"; break;
        case 2: suffix = "nd"; break;
        case 3: suffix = "rd"; break;
        default: break;
        }
    }
    const std::string s = toText(number) + suffix;
    copyOut(s, buffer, bufSize);
    // The full length, even when the copy was cut or there was no buffer.
    return int(s.size());
}

// ---- Other text helpers ----
int kx_CompareNoCase(const char *a, const char *b) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a ? a : "");
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b ? b : "");
    for (;; ++p, ++q) {
        // Bytes are compared as unsigned values, so those above 127 sort after ASCII whether or
        // not char is signed. Null was taken as an empty string.
        const int x = static_cast<unsigned char>(toLower(char(*p)));
        const int y = static_cast<unsigned char>(toLower(char(*q)));
        if (x != y || x == 0) return x - y;
    }
}

int kx_ReverseString(char *text) {
    if (!text) return 0;
    const size_t n = std::strlen(text);
    // j is one past the right-hand byte, so an empty string ends the loop at once without an index
    // below zero. For 5 characters it swaps 0 with 4 and 1 with 3, leaving the middle.
    for (size_t i = 0, j = n; i + 1 < j; ++i, --j) std::swap(text[i], text[j - 1]);
    return int(n);
}

char *kx_UpperCaseString(char *text) {
    if (!text) return nullptr;
    for (char *p = text; *p; ++p) *p = toUpper(*p);
    return text;
}

// The order of the set decides: each of its characters found in the text overwrites the result
// with its first position there. For "a.b/c" the set "./" gives 3 and "/." gives 1; -1 means none
// was found.
int kx_FindLastOfSet(const char *text, const char *set) {
    if (!text || !set) return -1;
    int found = -1;
    for (const char *c = set; *c; ++c)
        if (const char *p = std::strchr(text, *c)) found = int(p - text);
    return found;
}

namespace {

// While not empty, this text replaces the clock in kx_DateTime; setting null or an empty stamp
// brings the clock back. At most 31 characters are kept.
char g_stamp[32] = {0};

} // namespace

void kx_SetDateTimeStamp(const char *stamp) {
    if (!stamp)
        g_stamp[0] = 0;
    else
        std::snprintf(g_stamp, sizeof g_stamp, "%s", stamp);
}

int kx_DateTime(int size, char *buf) {
    if (!buf || size <= 0) return 0;
    // Any early return below then leaves an empty string behind.
    buf[0] = 0;
    if (g_stamp[0]) {
        std::snprintf(buf, size_t(size), "%s", g_stamp);
        return int(std::strlen(buf));
    }
    static const char *months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The clock's text is 21 characters (11 for the date, 2 spaces, 8 for the time) plus the
    // terminator. A smaller buffer gets nothing, whereas a set stamp is cut to fit.
    if (size < 22) return 0;
    std::snprintf(buf, size_t(size), "%02d-%s-%04d  %02d:%02d:%02d", tm.tm_mday, months[tm.tm_mon % 12],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return int(std::strlen(buf));
}

namespace kxi {

int textWritable(const char *s) {
    if (!s) return 1;
    for (; *s; ++s)
        if (*s == '"' || *s == '\r' || *s == '\n') return 0;
    return 1;
}

// The length is in bytes without the terminator, and a text of exactly kFileTextMax still fits.
int textFitsFile(const char *s) { return !s || std::strlen(s) <= size_t(kFileTextMax); }

} // namespace kxi
