// Model text lexer: pattern rules that cut the text into raw tokens, and the
// converter that turns a raw token into the class the parser expects, with
// its value and error code. Numbers are read with std::from_chars, so the
// process locale plays no part.
#include <charconv>
#include <cstring>

#include "base/text_rules.h"
#include "core/work_counts.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/object.h"
#include "modelfile/decimal_text.h"
#include "modelfile/model_reader_internal.h"

// The setters refuse texts longer than the reader keeps.
static_assert(kxi::kFileTextMax == KX_TEXTVALUE_MAX && kxi::kPostLineMax == KX_POSTLINE_MAX,
              "the setters' text limits differ from the reader's");

namespace kxr {

namespace {

constexpr size_t kBlock = 8192;
constexpr size_t kCompactAt = 1 << 16;

const char *const kKeywords[] = {"Units:",  "Symmetry:", "Extents:",   "View:",      "Places:",
                                 "Layers:", "DivMult:",  "Attribute:", "BeginModel", "EndModel"};
const int kKeywordTok[] = {T_UNITS,  T_SYMMETRY, T_EXTENTS,   T_VIEW,  T_PLACES,
                           T_LAYERS, T_DIVMULT,  T_ATTRIBUTE, T_BEGIN, T_END};
const char *const kSysNames[] = {"*EMPTY*", "*X=0", "*Y=0", "*Z=0", "*0", "*1", "*UNIFORM"};

// Character classes, one table lookup per character. Index 0 of the table
// is the end of the input (-1), the bytes follow at 1..256.
enum : uint8_t {
    C_LETTER = 1,   // A-Z a-z _
    C_DIGIT = 2,    // 0-9
    C_BLANK = 4,    // space, tab
    C_LINEEND = 8,  // CR, LF
    C_WORD = 16,    // a character of a plain word
    C_HEX = 32,     // 0-9 a-f A-F
    C_NAMEBAD = 64, // a character no name may hold
    C_NAMESTOP = 128 // ends a name where a name is expected: ();/{},
};

struct CharTable {
    uint8_t bits[257] = {};
    constexpr CharTable() {
        for (int c = 0; c < 256; ++c) {
            uint8_t b = 0;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') b |= C_LETTER;
            if (c >= '0' && c <= '9') b |= C_DIGIT | C_HEX;
            if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) b |= C_HEX;
            if (c == ' ' || c == '\t') b |= C_BLANK;
            if (c == '\r' || c == '\n') b |= C_LINEEND;
            if (c != 0 && !inSet(" \t\r\n\"()*+,-./:;?^", c)) b |= C_WORD;
            if (inSet(".,;:/*?(){}+-^\" ", c)) b |= C_NAMEBAD;
            if (inSet("();/{},", c)) b |= C_NAMESTOP;
            bits[c + 1] = b;
        }
    }
    static constexpr bool inSet(const char *set, int c) {
        for (; *set; ++set)
            if (static_cast<unsigned char>(*set) == c) return true;
        return false;
    }
};
constexpr CharTable kChars;

// A character read from a string as plain (signed) char is below -1 when
// its byte is 0x80 or above: it belongs to no class, as before the table.
inline bool hasClass(int c, uint8_t cls) { return c >= -1 && c <= 255 && (kChars.bits[c + 1] & cls) != 0; }
inline bool isLetter(int c) { return hasClass(c, C_LETTER); }
inline bool isDigit(int c) { return hasClass(c, C_DIGIT); }
inline bool isBlank(int c) { return hasClass(c, C_BLANK); }
inline bool isLineEnd(int c) { return hasClass(c, C_LINEEND); }
inline bool isWordChar(int c) { return hasClass(c, C_WORD); }
inline bool isHex(int c) { return hasClass(c, C_HEX); }
int hexVal(int c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// A name an argument value may also stand for.
bool validNameText(const std::string &s) {
    if (s.empty() || s.size() > KX_TEXTVALUE_MAX) return false;
    for (char c : s)
        if (hasClass(static_cast<unsigned char>(c), C_NAMEBAD)) return false;
    return true;
}

bool parseInt(const std::string &s, int32_t &out) {
    const char *b = s.data(), *e = s.data() + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// Reads a double; false with the number of characters used when text is left.
bool parseReal(const char *b, const char *e, double &out) {
    if (const char *end = kxi::readPlainDecimal(b, e, out)) return end == e;
    auto r = std::from_chars(b, e, out, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) return false;
    return r.ec == std::errc() && r.ptr == e;
}
bool parseReal(const std::string &s, double &out) { return parseReal(s.data(), s.data() + s.size(), out); }

} // namespace

void Lexer::startStream(const KXStreamReader *reader) {
    release();
    reader_ = reader;
    eof_ = !reader || !reader->read;
}

void Lexer::startString(const char *text) {
    release();
    // A string is scanned where it lies: the caller keeps it until the
    // lexer is released.
    data_ = text ? text : "";
    size_ = std::strlen(data_);
    eof_ = true;
}

void Lexer::reserveRecord() {
    // The record is a part of the text: one allocation.
    recordText_.reserve(size_ + 1);
}

void Lexer::release() {
    reader_ = nullptr;
    std::string().swap(buf_);
    data_ = buf_.data();
    size_ = 0;
    pos_ = 0;
    eof_ = false;
    readFailed = false;
    atLineStart_ = true;
    pendingLine_ = false;
    base_ = runEnd_ = runPfile_ = 0;
    headerLine = false;
    expected = T_NONE;
    mode = 0;
    lineText.clear();
    lineSaved_.clear();
    lineSeg_ = lineMark_ = 0;
    lastToken_ = nullptr;
    ownText_.clear();
    recFrom_ = recTo_ = kNoStretch;
    recordText_.clear();
    prevRecordText.clear();
    line = 1;
    tokensOnLine = 0;
    column = 0;
}

void Lexer::saveLineSegment() {
    lineSaved_.append(data_ + lineSeg_, lineMark_ - lineSeg_);
    lineSeg_ = lineMark_;
}

const std::string &Lexer::currentLine() {
    // The line only grows until it ends, and lineSaved_ followed by the
    // marked stretch is always the line so far: only what was marked since
    // the last call is appended, so a long line reporting at every token
    // costs its length once, not once a report.
    const size_t saved = lineSaved_.size();
    const size_t total = saved + (lineMark_ - lineSeg_);
    size_t have = lineText.size();
    if (have > total) {
        lineText.clear();
        have = 0;
    }
    if (have < saved) {
        lineText.append(lineSaved_, have, saved - have);
        kxi::countWork(KXW_LINE_BYTES_COPIED, saved - have);
        have = saved;
    }
    lineText.append(data_ + lineSeg_ + (have - saved), total - have);
    kxi::countWork(KXW_LINE_BYTES_COPIED, total - have);
    return lineText;
}

bool Lexer::fill(size_t need) {
    while (size_ - pos_ < need && !eof_) {
        if (pos_ >= kCompactAt) {
            // The part of the line read so far is kept before its text goes.
            saveLineSegment();
            lineSeg_ = lineMark_ = 0;
            flushRecord();
            buf_.erase(0, pos_);
            data_ = buf_.data();
            size_ = buf_.size();
            base_ += pos_;
            pos_ = 0;
        }
        char block[kBlock];
        const int n = reader_->read(reader_->context, block, int(kBlock));
        if (n <= 0 || n > int(kBlock)) {
            if (n != 0) readFailed = true;
            eof_ = true;
            break;
        }
        buf_.append(block, size_t(n));
        data_ = buf_.data();
        size_ = buf_.size();
    }
    return size_ - pos_ >= need;
}

int Lexer::peekSlow(size_t ahead) {
    if (!fill(ahead + 1)) return -1;
    return static_cast<unsigned char>(data_[pos_ + ahead]);
}

void Lexer::advanceSlow(size_t n, bool record) {
    if (size_ - pos_ < n) fill(n);
    n = std::min(n, size_ - pos_);
    if (pos_ != lineMark_) {
        // The input moved on without this line's text (a post line read):
        // what was marked so far stays, and a new stretch starts here.
        saveLineSegment();
        lineSeg_ = pos_;
    }
    lineMark_ = pos_ + n;
    if (record) {
        if (recTo_ != pos_) {
            flushRecord();
            recFrom_ = pos_;
        }
        recTo_ = pos_ + n;
    }
    pos_ += n;
}

void Lexer::lineEnd() {
    // A line end: CR, LF or CR LF.
    const int c = peek();
    if (c == '\r') {
        pos_ += 1;
        if (peek() == '\n') pos_ += 1;
    } else if (c == '\n') {
        pos_ += 1;
    }
    finishLine();
}

void Lexer::finishLine() {
    pendingLine_ = false;
    flushRecord();
    bool onlyBlank = true;
    for (char ch : recordText_)
        if (!isBlank(ch) && ch != '\n') {
            onlyBlank = false;
            break;
        }
    if (onlyBlank)
        recordText_.clear();
    else
        recordText_.push_back('\n');
    line += 1;
    tokensOnLine = 0;
    lineSaved_.clear();
    lineText.clear();
    lineSeg_ = lineMark_ = pos_;
    lastToken_ = nullptr;
    ownText_.clear();
    atLineStart_ = true;
}

size_t Lexer::runLength(unsigned stops, size_t from) {
    size_t n = from;
    for (;;) {
        // Scan what is in the buffer without a call per character; a NUL
        // byte is no stop.
        const size_t end = size_;
        const unsigned char *b = reinterpret_cast<const unsigned char *>(data_);
        size_t i = pos_ + n;
        while (i < end && !(kChars.bits[b[i] + 1] & stops))
            ++i;
        n = i - pos_;
        if (i < end) return n;
        if (peek(n) < 0) return n;
    }
}

namespace {

// End of the number rule's match from `at` (at itself when none): an
// optional minus sign, digits, a point with digits on either side, an
// exponent. at(i) is the character i, or -1 past the end.
template <class CharAt> size_t numberEnd(CharAt charAt, size_t at, bool minus, bool &isReal) {
    size_t n = at;
    isReal = false;
    if (minus && charAt(n) == '-') ++n;
    const size_t digitsStart = n;
    while (isDigit(charAt(n)))
        ++n;
    const size_t intDigits = n - digitsStart;
    size_t end = intDigits ? n : at;
    if (charAt(n) == '.') {
        size_t m = n + 1;
        while (isDigit(charAt(m)))
            ++m;
        const size_t fracDigits = m - n - 1;
        if (intDigits || fracDigits) {
            n = m;
            end = n;
            isReal = true;
        }
    }
    if (end > at && (charAt(end) == 'e' || charAt(end) == 'E')) {
        size_t m = end + 1;
        if (charAt(m) == '+' || charAt(m) == '-') ++m;
        const size_t expStart = m;
        while (isDigit(charAt(m)))
            ++m;
        if (m > expStart) {
            end = m;
            isReal = true;
        }
    }
    return end;
}

} // namespace

// Length of a number at the current position (0 when none).
size_t Lexer::matchNumber(size_t at, bool &isReal) {
    return numberEnd([this](size_t i) { return peek(i); }, at, mode != 2, isReal) - at;
}

// Makes the token as new while keeping the storage of its strings and lists,
// so that reading a token allocates nothing in the common case.
namespace {
void resetToken(Token &t) {
    t.cls = T_EOF;
    t.error = 0;
    t.raw = R_EOF;
    t.rawTok = 0;
    // t.text is set by the scan (or cleared when there is no token): until
    // then it is the text of the last token read.
    Value &v = t.v;
    v.kind = 0;
    v.text.clear();
    v.real = 0.0;
    v.integer = 0;
    v.list.clear();
    v.d1 = v.d2 = 0;
    v.builtin = -1;
    v.line = v.tokenPos = 0;
}
} // namespace

// Skips blanks and line ends before a token. True when the input ended or
// a header line ended, with t set to that token.
bool Lexer::skipToToken(Token &t) {
    for (;;) {
        const int c = peek();
        if (c < 0) {
            t.raw = R_EOF;
            return true;
        }
        if (isBlank(c)) {
            // The whole run of blanks in one step.
            size_t n = 1;
            while (isBlank(peek(n)))
                ++n;
            advance(n);
            continue;
        }
        if (isLineEnd(c)) {
            if (headerLine) {
                // The line's number and text stay until the next token, so
                // that the statement's errors report its own line.
                headerLine = false;
                pos_ += 1;
                if (c == '\r' && peek() == '\n') pos_ += 1;
                pendingLine_ = true;
                t.raw = R_EOL;
                return true;
            }
            lineEnd();
            continue;
        }
        return false;
    }
}

// Comment: two slashes at the start of a line, read to the line's end.
bool Lexer::scanComment(Token &t, int c) {
    if (!atLineStart_ || c != '/' || peek(1) != '/') return false;
    const size_t n = runLength(C_LINEEND);
    t.raw = R_COMMENT;
    setText(t.text, data_ + pos_, n);
    advance(n);
    return true;
}

// The commonest tokens at once: a number, an identifier or a one-character
// token standing alone before a blank, a line end or the end of the input.
// Then no other rule can match as long (no tag, point-file name or longer
// word; a keyword only as the whole identifier, which the rules then read
// as the keyword), and nothing is marked.
bool Lexer::scanStandalone(Token &t, int c) {
    size_t len = 0;
    Raw fast = R_BAD;
    int fastTok = 0;
    if (isDigit(c) || c == '.' || (c == '-' && mode != 2)) {
        bool isReal = false;
        len = matchNumber(0, isReal);
        fast = isReal ? R_REAL : R_INT;
        if (len == 0 && c == '-') {
            // A minus sign that starts no number is the character.
            len = 1;
            fast = R_CHAR;
            fastTok = c;
        }
    } else if (isLetter(c)) {
        len = 1;
        while (hasClass(peek(len), C_LETTER | C_DIGIT))
            ++len;
        fast = R_IDENT;
        if ((c == 'B' && len == 10 && std::memcmp(data_ + pos_, "BeginModel", 10) == 0) ||
            (c == 'E' && len == 8 && std::memcmp(data_ + pos_, "EndModel", 8) == 0))
            return false;
    } else if (c == ';' || c == '/' || c == '{' || c == '}' || c == '(' || c == ')' || c == ',' || c == '^' ||
               c == '+' || c == '-') {
        len = 1;
        fast = R_CHAR;
        fastTok = c;
    } else if (c == '*') {
        // In a formula the operator; elsewhere the name "*".
        len = 1;
        fast = mode == 2 ? R_CHAR : R_SYSNAME;
        fastTok = mode == 2 ? c : 0;
    }
    if (len == 0) return false;
    const int d = peek(len);
    if (d >= 0 && !hasClass(d, C_BLANK | C_LINEEND)) return false;
    t.raw = fast;
    t.rawTok = fastTok;
    setText(t.text, data_ + pos_, len);
    advance(len);
    return true;
}

// End of the last point-file ending (".3DA" or ".PAT") of the non-blank run
// at the current position, as a length from here; 0 when none. The run and
// its ending are found once per run, so that a long run of short tokens is
// not scanned again for each of them.
size_t Lexer::pointFileEnd() {
    const uint64_t here = base_ + pos_;
    if (here >= runEnd_) {
        const size_t run = runLength(C_BLANK | C_LINEEND);
        // runLength has brought the whole run into the buffer; only its
        // dots can start an ending.
        const char *b = data_ + pos_;
        size_t last = 0;
        for (const char *d = run >= 4 ? static_cast<const char *>(std::memchr(b, '.', run - 3)) : nullptr; d;
             d = static_cast<const char *>(std::memchr(d + 1, '.', size_t(b + run - 3 - (d + 1))))) {
            const size_t i = size_t(d - b) + 4;
            // Letters compared in upper case; the digit of ".3DA" as it stands
            // (clearing its case bit would make it a control character).
            const char ext[4] = {d[1] == '3' ? '3' : char(d[1] & ~0x20), char(d[2] & ~0x20), char(d[3] & ~0x20),
                                 0};
            if (std::strcmp(ext, "3DA") == 0 || std::strcmp(ext, "PAT") == 0) last = i;
            if (d + 1 >= b + run - 3) break;
        }
        runEnd_ = here + std::max<size_t>(run, 1);
        runPfile_ = last ? here + last : 0;
    }
    return runPfile_ >= here + 4 ? size_t(runPfile_ - here) : 0;
}

// Longest match over the pattern rules at the current position, whose first
// character is c; the earlier rule wins a tie. The match's length, with its
// raw class and token.
size_t Lexer::longestMatch(int c, Raw &raw, int &rawTok) {
    size_t best = 0;
    raw = R_BAD;
    rawTok = 0;
    auto offer = [&](size_t len, Raw r, int tok) {
        if (len > best) {
            best = len;
            raw = r;
            rawTok = tok;
        }
    };
    for (int k = 0; k < 10; ++k) {
        if (c != kKeywords[k][0]) continue;
        const size_t len = std::strlen(kKeywords[k]);
        bool same = true;
        for (size_t i = 0; i < len && same; ++i)
            same = peek(i) == kKeywords[k][i];
        if (same) offer(len, R_KEYWORD, kKeywordTok[k]);
    }
    size_t ident = 0;
    if (isLetter(c)) {
        ident = 1;
        while (isLetter(peek(ident)) || isDigit(peek(ident)))
            ++ident;
        if (peek(ident) == ':') offer(ident + 1, R_TAG, 0);
    }
    offer(pointFileEnd(), R_PFILE, 0);
    if (c == '+' || c == '-') offer(1, R_CHAR, c);
    bool isReal = false;
    const size_t num = matchNumber(0, isReal);
    offer(num, isReal ? R_REAL : R_INT, 0);
    offer(ident, R_IDENT, 0);
    if (c == '"') {
        size_t n = 1;
        for (;;) {
            const int d = peek(n);
            // A NUL byte ends no text: the quote becomes a bad token, so the
            // record is refused and kept whole rather than cut at the NUL.
            if (d <= 0 || isLineEnd(d)) {
                n = 0;
                break;
            }
            ++n;
            if (d == '"') break;
        }
        offer(n, R_STRING, 0);
    }
    if (c == ';' || c == '{' || c == '}' || c == '(' || c == ')' || c == '/' || c == '^' || c == ',')
        offer(1, R_CHAR, c);
    if (c == '*') {
        if (mode == 2) {
            // The coordinate planes are names in a formula too (CLEAR's
            // object); no expression holds an "=", so no product reads
            // otherwise. The other system names stay operators and names.
            for (const char *s : {"*X=0", "*Y=0", "*Z=0"}) {
                bool same = true;
                for (size_t i = 0; i < 4 && same; ++i)
                    same = peek(i) == s[i];
                if (same) offer(4, R_SYSNAME, 0);
            }
            offer(1, R_CHAR, '*');
        } else {
            for (const char *s : kSysNames) {
                const size_t len = std::strlen(s);
                bool same = true;
                for (size_t i = 0; i < len && same; ++i)
                    same = peek(i) == s[i];
                if (same) offer(len, R_SYSNAME, 0);
            }
            offer(1, R_SYSNAME, 0);
        }
    }
    if (c == '[' || c == ']') offer(1, R_BAD, 0);
    {
        size_t n = 0;
        while (isWordChar(peek(n)))
            ++n;
        offer(n, R_WORD, 0);
    }
    return best;
}

// A token the rules matched: runs into other characters are widened to the
// next blank (a real run into letters, as abc.2DA, is one bad token; where a
// name is expected, a word so widened is marked for the converter to
// refuse), then the token is taken from the input.
void Lexer::takeMatch(Token &t, size_t best, Raw raw, int rawTok) {
    if ((raw == R_REAL && (isLetter(peek(best)))) || best == 0) {
        raw = R_BAD;
        best = std::max<size_t>(runLength(C_BLANK | C_LINEEND), 1);
    }
    bool mark = false;
    if (expected == T_NAME && (raw == R_WORD || raw == R_IDENT || raw == R_INT || raw == R_REAL)) {
        const int d = peek(best);
        if (d >= 0 && !hasClass(d, C_BLANK | C_LINEEND | C_NAMESTOP)) {
            best = runLength(C_BLANK | C_LINEEND);
            raw = R_WORD;
            mark = true;
        }
    }
    t.raw = raw;
    t.rawTok = rawTok;
    t.text.assign(data_ + pos_, best);
    advance(best);
    if (mark) t.text.push_back('?');
    if (raw == R_BAD) {
        if (t.text == "[" || t.text == "]" || best > 0) t.error = KX_ERR_INVALID_INPUT;
    }
    if (raw == R_STRING) t.text = t.text.substr(1, t.text.size() - 2);
    if (raw == R_KEYWORD && rawTok >= T_UNITS && rawTok <= T_ATTRIBUTE && mode == 0) headerLine = true;
}

void Lexer::scanRaw(Token &t) {
    resetToken(t);
    if (pendingLine_) finishLine();
    if (skipToToken(t)) {
        // No token: the last one's text stays the one reported.
        if (lastToken_ == &t) {
            ownText_.swap(t.text);
            lastToken_ = nullptr;
        }
        t.text.clear();
        return;
    }
    column = int(lineSaved_.size() + (lineMark_ - lineSeg_));
    const int c = peek();
    if (expected == T_APPNAME) {
        // The application name is the file's first word, whatever its
        // characters ("Hull-Designer", "v2.1", "MyCAD_2.1"): everything up
        // to the first blank or line end.
        atLineStart_ = false;
        takeMatch(t, runLength(C_BLANK | C_LINEEND), R_WORD, 0);
        tokensOnLine += 1;
        lastToken_ = &t;
        return;
    }
    const bool comment = atLineStart_ && c == '/' && scanComment(t, c);
    atLineStart_ = false;
    if (!comment && !scanStandalone(t, c)) {
        Raw raw = R_BAD;
        int rawTok = 0;
        const size_t best = longestMatch(c, raw, rawTok);
        takeMatch(t, best, raw, rawTok);
    }
    tokensOnLine += 1;
    lastToken_ = &t;
}

void Lexer::next(Token &t) {
    scanRaw(t);
    convert(t);
    if (t.cls == ';') {
        flushRecord();
        prevRecordText.swap(recordText_);
        recordText_.clear();
        if (mode >= 2) mode = 1;
        expected = T_NONE;
    }
}

bool Lexer::nextTypeWord(Token &t) {
    if (pendingLine_ || mode != 1 || expected != T_NONE) return false;
    if (skipToToken(t)) return false;
    const int c = peek();
    if (!isLetter(c)) return false;
    size_t len = 1;
    while (hasClass(peek(len), C_LETTER | C_DIGIT))
        ++len;
    const int d = peek(len);
    if ((d >= 0 && !hasClass(d, C_BLANK | C_LINEEND)) || len > 16) return false;
    if ((c == 'B' && len == 10 && std::memcmp(data_ + pos_, "BeginModel", 10) == 0) ||
        (c == 'E' && len == 8 && std::memcmp(data_ + pos_, "EndModel", 8) == 0))
        return false;
    int cls = 0;
    const int type = plainTypeNo(data_ + pos_, len, &cls);
    if (type < 0) return false;
    // As scanRaw and convert make it.
    resetToken(t);
    column = int(lineSaved_.size() + (lineMark_ - lineSeg_));
    atLineStart_ = false;
    t.raw = R_IDENT;
    setText(t.text, data_ + pos_, len);
    advance(len);
    tokensOnLine += 1;
    lastToken_ = &t;
    t.v.line = line;
    t.v.tokenPos = tokensOnLine;
    t.v.kind = K_NAME | K_TEXT;
    t.v.integer = type;
    t.cls = cls;
    return true;
}

size_t Lexer::blanksEnd() const {
    size_t i = pos_;
    while (i < size_ && (data_[i] == ' ' || data_[i] == '\t'))
        ++i;
    return i;
}

size_t Lexer::identifierEnd(size_t i) const {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(data_);
    while (i < size_ && kPlainChars.letterOrDigit[b[i]])
        ++i;
    return i;
}

void Lexer::takeCut(Token &t, size_t lead, size_t len, Raw raw) {
    resetToken(t);
    setText(t.text, data_ + pos_ + lead, len);
    advance(lead + len);
    column = int(lineSaved_.size() + (lineMark_ - lineSeg_) - len);
    t.raw = raw;
    tokensOnLine += 1;
    lastToken_ = &t;
    t.v.line = line;
    t.v.tokenPos = tokensOnLine;
}

bool Lexer::nextFormula(Token &t) {
    if (pendingLine_ || atLineStart_ || mode != 2 || expected != T_NONE) return false;
    // Everything looked at lies in the buffer read: a token at its end, or
    // one the input might still extend, goes the general way.
    const unsigned char *b = reinterpret_cast<const unsigned char *>(data_);
    const size_t i = blanksEnd();
    if (i >= size_) return false;
    const unsigned char c = b[i];
    size_t end = i;
    Raw raw = R_CHAR;
    if (kPlainChars.letter[c]) {
        end = identifierEnd(i);
        // BeginModel and EndModel are keywords, also as the start of a run.
        if (end - i >= 8 && (std::memcmp(b + i, "BeginModel", std::min<size_t>(end - i, 10)) == 0 ||
                             std::memcmp(b + i, "EndModel", 8) == 0))
            return false;
        raw = R_IDENT;
    } else if ((c >= '0' && c <= '9') || c == '.') {
        // The number rule (no sign in a formula), on a run of number
        // characters wholly in the buffer.
        size_t k = i;
        while (k < size_ && ((b[k] >= '0' && b[k] <= '9') || b[k] == '.' || b[k] == 'e' || b[k] == 'E' ||
                             b[k] == '+' || b[k] == '-'))
            ++k;
        if (k >= size_) return false;
        bool isReal = false;
        end = numberEnd([b](size_t n) { return int(b[n]); }, i, false, isReal);
        if (end == i) return false;
        raw = isReal ? R_REAL : R_INT;
    } else if (c == '(' || c == ')' || c == ',' || c == '^' || c == '+' || c == '-' || c == '*' || c == '/' ||
               c == '{' || c == '}') {
        // A coordinate plane's name ("*Z=0") goes the general way.
        if (c == '*' && i + 3 < size_ && b[i + 2] == '=') return false;
        end = i + 1;
    } else {
        return false;
    }
    if (end >= size_) return false;
    const unsigned char d = b[end];
    const bool alone = d == ' ' || d == '\t' || d == '\r' || d == '\n';
    if (!alone) {
        // A brace is a word character: run into anything it reads longer.
        if (c == '{' || c == '}') return false;
        // An identifier or number run into an operator, bracket or comma:
        // no word, tag or keyword reads longer (a real run into a letter is
        // a bad token, an integer a word). Those characters themselves start
        // no longer match but a point-file name's.
        if (raw != R_CHAR &&
            !(d == '(' || d == ')' || d == ',' || d == '^' || d == '+' || d == '-' || d == '*' || d == '/'))
            return false;
    }
    // A point-file name running through the token reads longer (its run
    // is looked at from the token, the blanks before it read first).
    // (Reading more of the input may move the buffer: from here on the
    // token is found from the position.)
    size_t lead = i - pos_;
    const size_t len = end - i;
    if (!alone) {
        if (lead) advance(lead);
        lead = 0;
        if (pointFileEnd() > len) return false;
    }
    takeCut(t, lead, len, raw);
    if (raw == R_CHAR) {
        t.rawTok = c;
        t.cls = c;
    } else if (raw == R_IDENT) {
        convertName(t);
    } else {
        convert(t);
    }
    return true;
}

bool Lexer::nextAlone(Token &t) {
    if (pendingLine_ || atLineStart_ || (mode != 1 && mode != 3)) return false;
    // As nextFormula: the token and the character after it in the buffer.
    const unsigned char *b = reinterpret_cast<const unsigned char *>(data_);
    const size_t i = blanksEnd();
    if (i >= size_) return false;
    const unsigned char c = b[i];
    size_t end = i;
    Raw raw = R_CHAR;
    if (kPlainChars.letter[c]) {
        end = identifierEnd(i);
        // BeginModel and EndModel standing alone are keywords.
        if ((end - i == 10 && std::memcmp(b + i, "BeginModel", 10) == 0) ||
            (end - i == 8 && std::memcmp(b + i, "EndModel", 8) == 0))
            return false;
        raw = R_IDENT;
    } else if (c == ';' || c == '/' || c == '{' || c == '}' || c == '^') {
        end = i + 1;
    } else {
        return false;
    }
    if (end >= size_) return false;
    const unsigned char d = b[end];
    if (!(d == ' ' || d == '\t' || d == '\r' || d == '\n')) return false;
    // As scanRaw cuts it (scanStandalone), then next() converts it.
    const size_t len = end - i;
    takeCut(t, i - pos_, len, raw);
    if (raw == R_CHAR) {
        t.rawTok = c;
        t.cls = c;
        if (c == ';') {
            flushRecord();
            prevRecordText.swap(recordText_);
            recordText_.clear();
            mode = 1;
            expected = T_NONE;
        }
        return true;
    }
    // The identifiers of a Formula's head and tail as convert makes them:
    // its name (mode 1, a name expected) and a fundamental unit letter.
    if (mode == 1 && expected == T_NAME && len <= KX_TEXTVALUE_MAX) {
        t.cls = T_NAME;
        t.v.kind = K_NAME | K_TEXT;
        setText(t.v.text, t.text.data(), len);
        return true;
    }
    if (mode == 3 && expected == T_WORD && len == 1) {
        const int cls = c == 'L' ? T_DIM_L : c == 'M' ? T_DIM_M : c == 'T' ? T_DIM_T : c == 'I' ? T_DIM_I : 0;
        if (cls) {
            t.cls = cls;
            t.v.kind = K_NAME | K_TEXT;
            setText(t.v.text, t.text.data(), len);
            return true;
        }
    }
    convert(t);
    return true;
}

// Tokens whose class does not depend on what the parser expects: the end,
// header line ends, keywords, single characters, bad tokens and comments.
// False for the others.
bool Lexer::convertFixed(Token &t) {
    switch (t.raw) {
    case R_EOF:
        t.cls = T_EOF;
        return true;
    case R_EOL:
        t.cls = T_EOL;
        return true;
    case R_KEYWORD:
    case R_CHAR:
        t.cls = t.rawTok;
        return true;
    case R_BAD:
        t.cls = T_BAD;
        if (!t.error) t.error = KX_ERR_INVALID_INPUT;
        if (expected == T_DIVS) {
            if (!t.text.empty() && t.text[0] == '"')
                t.error = KX_ERR_USER_DATA_UNQUOTED;
            else if (t.text.find(':') != std::string::npos)
                t.error = KX_ERR_UNDEFINED_TAG;
        }
        return true;
    case R_COMMENT: {
        std::string s = t.text.substr(2);
        if (!s.empty() && s[0] == ' ') s.erase(0, 1);
        t.cls = T_COMMENT;
        if (s.find('\0') != std::string::npos) {
            t.error = KX_ERR_INVALID_INPUT;
        } else if (s.size() >= 256) {
            t.error = KX_ERR_USER_DATA_TOO_LONG;
            s.resize(255);
        }
        t.v.text = s;
        t.v.kind = K_TEXT;
        return true;
    }
    default:
        return false;
    }
}

// The class the token is read as: what the parser expects, or, where it
// expects nothing in particular (or a real that a Variable may also name),
// the class the token's raw form suggests.
int Lexer::targetClass(const Token &t) const {
    const int e = expected;
    if (e != T_NONE && !(mode == 4 && e == T_REAL && (t.raw == R_IDENT || t.raw == R_WORD || t.raw == R_SYSNAME)))
        return e;
    switch (t.raw) {
    case R_TAG:
        return T_TAG;
    case R_PFILE:
        return T_PFILE;
    case R_INT:
        return e == T_REAL ? T_REAL : T_INT;
    case R_REAL:
        return T_REAL;
    case R_IDENT:
        return mode == 2 ? T_NAME : (mode == 4 ? T_NAME : T_WORD);
    case R_STRING:
        return T_STRING;
    default:
        return T_NAME;
    }
}

namespace {

void refuse(Token &t, int code) {
    t.cls = T_BAD;
    t.error = code;
}

// Eight hex digits, the low word first as the layers statement writes them.
void convertLayer(Token &t) {
    const std::string &s = t.text;
    if (s.size() != 8) return refuse(t, KX_ERR_BAD_LAYERS_SPECIFICATION);
    for (char ch : s)
        if (!isHex(static_cast<unsigned char>(ch))) return refuse(t, KX_ERR_BAD_LAYERS_SPECIFICATION);
    uint32_t hi = 0, lo = 0;
    for (int i = 0; i < 4; ++i)
        hi = hi * 16 + uint32_t(hexVal(s[size_t(7 - i)]));
    for (int i = 4; i < 8; ++i)
        lo = lo * 16 + uint32_t(hexVal(s[size_t(7 - i)]));
    t.cls = T_LAYER;
    t.v.integer = int32_t((hi << 16) | lo);
}

// Pairs of hex digits, kept as bytes in the value's text.
void convertHex(Token &t) {
    const std::string &s = t.text;
    if (t.raw != R_INT && t.raw != R_IDENT && t.raw != R_WORD) return refuse(t, KX_ERR_BAD_HEX_CHARACTER);
    if (s.size() % 2) return refuse(t, KX_ERR_ODD_HEX_LENGTH);
    if (s.size() / 2 > KX_BYTEVALUE_MAX) return refuse(t, KX_ERR_HEX_TOO_LONG);
    for (char ch : s)
        if (!isHex(static_cast<unsigned char>(ch))) return refuse(t, KX_ERR_BAD_HEX_CHARACTER);
    t.v.text.clear();
    for (size_t i = 0; i < s.size(); i += 2)
        t.v.text.push_back(char(hexVal(s[i]) * 16 + hexVal(s[i + 1])));
    t.cls = T_HEX;
    t.v.kind = K_BYTES;
}

// A tag: the four known one-letter tags have classes of their own.
void convertTag(Token &t) {
    const std::string &s = t.text;
    t.cls = T_TAG;
    if (t.raw != R_TAG) return refuse(t, KX_ERR_INVALID_INPUT);
    if (s.size() == 2) {
        switch (s[0] | 0x20) {
        case 'a':
            t.cls = T_TAG_A;
            return;
        case 'l':
            t.cls = T_TAG_L;
            return;
        case 'r':
            t.cls = T_TAG_R;
            return;
        case 'w':
            t.cls = T_TAG_W;
            return;
        default:
            break;
        }
    }
    t.error = KX_ERR_UNDEFINED_TAG;
}

// A divisions pair such as "8x4", with the error that tells what else the
// token was taken for.
void convertDivisions(Token &t) {
    const std::string &s = t.text;
    int32_t a = 0, b = 0;
    const size_t x = s.find('x');
    if (t.raw == R_WORD && x != std::string::npos && x > 0 && x + 1 < s.size() && parseInt(s.substr(0, x), a) &&
        parseInt(s.substr(x + 1), b) && isDigit(s[x + 1]) && (isDigit(s[0]))) {
        t.cls = T_DIVS;
        t.v.d1 = a;
        t.v.d2 = b;
        return;
    }
    if (t.raw == R_TAG || s.find(':') != std::string::npos) return refuse(t, KX_ERR_UNDEFINED_TAG);
    if (s.size() == 1 && std::strchr("ALRW", s[0])) return refuse(t, KX_ERR_TAG_COLON_MISSING);
    return refuse(t, KX_ERR_UNREADABLE_DIVISIONS);
}

} // namespace

// A name: in a formula an identifier may be a built-in function; a name too
// long is cut and refused, one with characters no name may hold is kept and
// refused.
void Lexer::convertName(Token &t) {
    const std::string &s = t.text;
    if (mode == 2 && t.raw == R_IDENT) {
        // The function named last is named again in most formulas of a
        // model: its name is compared before the table is searched.
        const s_FormulaFuncDef *b = nullptr;
        if (lastBuiltin_ && s[0] == lastBuiltinName_[0] && s.size() < sizeof lastBuiltinName_ &&
            std::memcmp(lastBuiltinName_, s.c_str(), s.size() + 1) == 0) {
            b = lastBuiltin_;
        } else {
            b = kx_FindFormulaFunc(s.c_str());
            if (b && s.size() < sizeof lastBuiltinName_) {
                std::memcpy(lastBuiltinName_, s.c_str(), s.size() + 1);
                lastBuiltin_ = b;
            }
        }
        if (b) {
            t.cls = T_BUILTIN;
            t.v.text = s;
            t.v.builtin = int16_t(b->code);
            return;
        }
    }
    t.cls = T_NAME;
    t.v.kind = K_NAME | K_TEXT;
    if (s.size() > KX_TEXTVALUE_MAX) {
        t.v.text = s.substr(0, KX_TEXTVALUE_MAX);
        t.error = KX_ERR_NAME_TOO_LONG;
        return;
    }
    t.v.text = s;
    if (((t.raw == R_INT || t.raw == R_REAL) && s.find_first_of("-.") != std::string::npos) ||
        (!s.empty() && s.back() == '?') || t.raw == R_STRING || t.raw == R_PFILE)
        t.error = KX_ERR_NAME_BAD_CHARACTER;
}

// A word: an entity type at the start of a record (mode 1), a fundamental
// unit in dimensions (mode 3), else a plain word.
void Lexer::convertWord(Token &t) {
    const std::string &s = t.text;
    if (t.raw != R_IDENT) return refuse(t, KX_ERR_NOT_AN_IDENTIFIER);
    if (s.size() > 16) {
        t.cls = T_WORD;
        t.v.text = s.substr(0, 16);
        t.error = KX_ERR_NAME_TOO_LONG;
        if (mode == 1) t.cls = T_TUNKNOWN;
        return;
    }
    t.v.kind = K_NAME | K_TEXT;
    if (mode == 1) {
        // A type word's text is the token's own (its value's stays empty).
        const int type = plainTypeNo(s.data(), s.size());
        t.v.integer = type;
        if (type < 0) {
            t.v.text = s;
            t.cls = T_TUNKNOWN;
            t.error = KX_ERR_UNKNOWN_ENTITY;
            return;
        }
        t.cls = typeTokenClass(type);
        return;
    }
    t.v.text = s;
    if (mode == 3) {
        if (s == "L")
            t.cls = T_DIM_L;
        else if (s == "M")
            t.cls = T_DIM_M;
        else if (s == "T")
            t.cls = T_DIM_T;
        else if (s == "I")
            t.cls = T_DIM_I;
        else {
            t.cls = T_DIM_BAD;
            t.error = KX_ERR_BAD_FUNDAMENTAL_UNIT;
        }
        return;
    }
    t.cls = T_WORD;
}

void Lexer::convert(Token &t) {
    t.v.line = line;
    t.v.tokenPos = tokensOnLine;
    if (convertFixed(t)) return;
    const std::string &s = t.text;
    switch (targetClass(t)) {
    case T_APPNAME:
        t.cls = T_APPNAME;
        t.v.text = s.substr(0, 63);
        if (s.size() >= 64) t.error = KX_ERR_UNKNOWN_APP_NAME;
        return;
    case T_INT:
        if (t.raw == R_INT && parseInt(s, t.v.integer)) {
            t.cls = T_INT;
            t.v.kind = K_INT;
        } else if (mode == 2 && expected == T_NONE && t.raw == R_INT && parseReal(s, t.v.real)) {
            // A number of a formula beyond 32 bits is a real literal, as
            // the formula printer writes a whole-valued literal (4294967296).
            t.cls = T_REAL;
            t.v.kind = K_REAL;
        } else {
            refuse(t, KX_ERR_BAD_INTEGER);
        }
        return;
    case T_LAYER:
        return convertLayer(t);
    case T_REAL:
        if ((t.raw == R_REAL || t.raw == R_INT) && parseReal(s, t.v.real)) {
            t.cls = T_REAL;
            t.v.kind = K_REAL;
        } else {
            refuse(t, KX_ERR_BAD_REAL_NUMBER);
        }
        return;
    case T_HEX:
        return convertHex(t);
    case T_NAME:
        return convertName(t);
    case T_WORD:
        return convertWord(t);
    case T_STRING:
        if (t.raw != R_STRING || s.size() > KX_TEXTVALUE_MAX) return refuse(t, KX_ERR_EXPECTED_STRING);
        t.cls = T_STRING;
        t.v.text = s;
        t.v.kind = K_TEXT | K_QUOTED;
        return;
    case T_PFILE:
        if (t.raw != R_PFILE || s.size() > KX_FILENAME_MAX) return refuse(t, KX_ERR_EXPECTED_FILENAME);
        t.cls = T_PFILE;
        t.v.text = s;
        t.v.kind = K_TEXT;
        return;
    case T_TAG:
        return convertTag(t);
    case T_DIVS:
        return convertDivisions(t);
    case T_ARG: {
        t.cls = T_ARG;
        int code = 0;
        if (!argumentValue(t.raw, s, t.v, code)) return refuse(t, code);
        return;
    }
    default:
        return refuse(t, KX_ERR_INVALID_INPUT);
    }
}

bool realValue(const char *text, size_t n, double &out) { return parseReal(text, text + n, out); }

bool argumentValue(Raw raw, const std::string &s, Value &v, int &error) {
    if (&s != &v.text) v.text = s;
    switch (raw) {
    case R_INT:
        if (!parseInt(s, v.integer)) {
            // An integer beyond 32 bits is kept as a real.
            if (!parseReal(s, v.real)) return error = KX_ERR_INVALID_INPUT, false;
            v.kind = K_REAL;
        } else {
            // "-0" is how a negative zero is written: it reads back as one.
            v.real = v.integer == 0 && !s.empty() && s[0] == '-' ? -0.0 : double(v.integer);
            v.kind = K_INT | K_REAL;
        }
        if (validNameText(s)) v.kind |= K_NAME | K_TEXT;
        return true;
    case R_REAL:
        if (!parseReal(s, v.real)) return error = KX_ERR_INVALID_INPUT, false;
        v.kind = K_REAL;
        if (validNameText(s)) v.kind |= K_NAME | K_TEXT;
        return true;
    case R_IDENT:
    case R_WORD:
    case R_SYSNAME:
        if (s.size() > KX_TEXTVALUE_MAX) return error = KX_ERR_NAME_TOO_LONG, false;
        v.kind = K_NAME | K_TEXT;
        return true;
    case R_STRING:
        if (s.size() > KX_TEXTVALUE_MAX) return error = KX_ERR_EXPECTED_STRING, false;
        v.kind = K_TEXT | K_QUOTED;
        return true;
    case R_PFILE:
        if (s.size() > KX_FILENAME_MAX) return error = KX_ERR_EXPECTED_FILENAME, false;
        v.kind = K_TEXT;
        return true;
    default:
        return error = KX_ERR_INVALID_INPUT, false;
    }
}

int typeTokenClass(int type) {
    if (type == KX_TYPE_FORMULA) return T_TFORMULA;
    if (type == KX_TYPE_VARIABLE) return T_TVARIABLE;
    switch (kx_GetTypeClass(type)) {
    case KX_CLASS_POINT:
    case KX_CLASS_CONTOURS:
    case KX_CLASS_PLANE:
    case KX_CLASS_FRAME:
    case KX_CLASS_COMPOSITE:
    case KX_CLASS_TRIMESH:
        return T_TPOINT;
    case KX_CLASS_CURVE:
        return T_TCURVE;
    case KX_CLASS_SURFACE:
        return T_TSURF;
    case KX_CLASS_SOLID:
        return T_TSOLID;
    default:
        return (type == KX_TYPE_LSOBJECT || type == KX_TYPE_WIREFRAME) ? T_TPOINT : T_TOTHER;
    }
}

bool plainBoundsToken(const char *text, size_t &pos, PlainToken &t) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    size_t i = pos;
    while (s[i] == ' ' || s[i] == '\t')
        ++i;
    const unsigned char c = s[i];
    const bool joinChar = c == '(' || c == ')' || c == ',';
    if (!joinChar && plainToken(text, pos, t)) return true;
    // The run of number characters and "(,)" (the NUL ends it).
    struct RunChars {
        bool in[256] = {};
        constexpr RunChars() {
            for (const char *p = "0123456789.eE+-(),"; *p; ++p)
                in[static_cast<unsigned char>(*p)] = true;
        }
    };
    static constexpr RunChars kRun;
    size_t j = i;
    while (kRun.in[s[j]])
        ++j;
    if (j == i || (s[j] && s[j] != ' ' && s[j] != '\t')) return false;
    t.start = i;
    if (joinChar) {
        t.kind = PT_CHAR;
        t.c = c;
        t.end = pos = i + 1;
        return true;
    }
    bool isReal = false;
    const size_t end = plainNumberEnd(s, i, isReal);
    if (end == i || (s[end] != '(' && s[end] != ')' && s[end] != ',')) return false;
    t.kind = isReal ? PT_REAL : PT_INT;
    t.end = pos = end;
    return true;
}

void Lexer::markRead(size_t end, int tokens) {
    lineSaved_.clear();
    lineText.clear();
    lineSeg_ = 0;
    lineMark_ = pos_ = std::min(end, size_);
    tokensOnLine = tokens;
}

bool Lexer::restOfRecord(std::string &out) {
    // Looked for within a bound, so that a line of many records, or a long
    // record, is not scanned again for each record.
    constexpr size_t kLongest = 4096;
    if (size_ - pos_ < kLongest + 1) fill(kLongest + 1);
    const size_t avail = std::min(size_ - pos_, kLongest + 1);
    const char *b = data_ + pos_;
    const char *semi = static_cast<const char *>(std::memchr(b, ';', avail));
    if (!semi) return false;
    size_t n = size_t(semi - b);
    while (n < avail && !(kChars.bits[static_cast<unsigned char>(b[n]) + 1] & C_LINEEND))
        ++n;
    if (n > kLongest) return false;
    setText(out, b, n);
    return std::memchr(out.data(), 0, n) == nullptr;
}

void Lexer::takePlain(size_t n, int tokens) {
    advance(n);
    tokensOnLine = tokens;
}

void Lexer::takePlainLine(size_t n) {
    advance(n);
    lineEnd();
}

void Lexer::endPlainRecord() {
    column = int(lineSaved_.size() + (lineMark_ - lineSeg_)) - 1;
    lastToken_ = nullptr;
    if (ownText_.size() != 1 || ownText_[0] != ';') ownText_.assign(1, ';');
    atLineStart_ = false;
    flushRecord();
    prevRecordText.swap(recordText_);
    recordText_.clear();
    if (mode >= 2) mode = 1;
    expected = T_NONE;
}

void Lexer::skipRestOfLine() {
    if (pendingLine_) {
        finishLine();
        return;
    }
    for (;;) {
        const int c = peek();
        if (c < 0) return;
        if (isLineEnd(c)) {
            headerLine = false;
            lineEnd();
            return;
        }
        advance(1);
    }
}

bool Lexer::readLine(std::string &out, bool &cut, bool &hasNul) {
    if (pendingLine_) finishLine();
    out.clear();
    cut = false;
    hasNul = false;
    int c = peek();
    if (c < 0) return false;
    for (;;) {
        c = peek();
        if (c < 0) break;
        if (isLineEnd(c)) {
            pos_ += 1;
            if (c == '\r' && peek() == '\n') pos_ += 1;
            break;
        }
        if (out.size() < KX_POSTLINE_MAX)
            out.push_back(char(c));
        else
            cut = true;
        if (c == 0) hasNul = true;
        pos_ += 1;
    }
    line += 1;
    return true;
}

} // namespace kxr
