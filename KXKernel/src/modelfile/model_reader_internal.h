// Internal records of the model text reader: tokens and their values, the
// lexer, the record state, and the parser shared by the reader's entry
// points.
#ifndef KXKERNEL_MODEL_READER_INTERNAL_H
#define KXKERNEL_MODEL_READER_INTERNAL_H

#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/kx_internal.h"
#include "kxkernel/formula.h"
#include "kxkernel/model_reader.h"

namespace kxr {

// Token numbers.
enum Tok {
    T_EOF = 0,
    T_APPNAME = 257,
    T_UNITS = 258,
    T_SYMMETRY,
    T_EXTENTS,
    T_VIEW,
    T_PLACES,
    T_LAYERS,
    T_DIVMULT,
    T_ATTRIBUTE = 265,
    T_BEGIN = 266,
    T_END = 267,
    T_TAG_L = 268,
    T_TAG_W = 269,
    T_TAG_R = 270,
    T_EOL = 271,
    T_TAG_A = 272,
    T_DIM_M = 273,
    T_DIM_L = 274,
    T_DIM_T = 275,
    T_DIM_I = 276,
    T_DIM_BAD = 277,
    T_NONE = 278,
    T_INT = 279,
    T_LAYER = 280,
    T_REAL = 281,
    T_HEX = 282,
    T_NAME = 283,
    T_BUILTIN = 284,
    T_WORD = 285,
    T_COMMENT = 286,
    T_STRING = 287,
    T_PFILE = 288,
    T_BAD = 289,
    T_TAG = 290,
    T_TPOINT = 291,
    T_TCURVE = 292,
    T_TSURF = 293,
    T_TSOLID = 294,
    T_TOTHER = 295,
    T_TFORMULA = 296,
    T_TVARIABLE = 297,
    T_TUNKNOWN = 298,
    T_DIVS = 299,
    T_ARG = 300
};

// Raw classes of the pattern rules.
enum Raw {
    R_EOF,
    R_EOL,     // header line end
    R_KEYWORD, // header keywords, BeginModel, EndModel (token number in rawTok)
    R_TAG,
    R_PFILE,
    R_CHAR, // single-character token (rawTok is the character)
    R_INT,
    R_REAL,
    R_IDENT,
    R_STRING,
    R_SYSNAME, // *EMPTY*, *X=0, ... and '*' as a name
    R_WORD,
    R_COMMENT,
    R_BAD
};

// Kind bits of argument values.
// K_NAMECHARS: the text is all letters, digits and underscores (as a plain
// record's identifier or unsigned integer is), so that as a name it needs
// only its length checked.
enum { K_NAME = 1, K_INT = 2, K_REAL = 4, K_LIST = 8, K_TEXT = 16, K_BYTES = 32, K_QUOTED = 64, K_NAMECHARS = 128 };

// A value read: a long list holds one a token, so the fields are packed.
struct Value {
    uint16_t kind = 0;
    int16_t builtin = -1; // index of a built-in function
    int32_t integer = 0;
    double real = 0.0;
    std::string text; // the text, or the bytes of a K_BYTES value
    std::vector<Value> list;
    int32_t d1 = 0, d2 = 0;         // divisions pair
    int32_t line = 0, tokenPos = 0; // where the value was read

    Value() = default;
    Value(const Value &) = default;
    Value(Value &&) noexcept = default;
    Value &operator=(const Value &) = default;
    Value &operator=(Value &&) noexcept = default;
    // Inline where a record's values are let go (most are a short text and
    // no list): the nested lists' values go through the call.
    [[gnu::always_inline]] ~Value() = default;
};

// Sets s to the n characters at p, which lie outside s: clearing and
// appending is the string's short road (assign also checks for overlap).
inline void setText(std::string &s, const char *p, size_t n) {
    s.clear();
    s.append(p, n);
}

struct Token {
    int cls = T_EOF;
    int error = 0;
    Raw raw = R_EOF;
    int rawTok = 0;
    std::string text; // the token text as read (cut for reports)
    Value v;
};

// Lexer: cuts the input into raw tokens and converts them by the parser's
// expectation. Reads a stream in blocks or scans a string.
class Lexer {
public:
    Lexer() = default;
    // data_ may point into buf_: a copy would scan the other's blocks.
    Lexer(const Lexer &) = delete;
    Lexer &operator=(const Lexer &) = delete;
    void startStream(const KXStreamReader *reader);
    void startString(const char *text);
    // Makes room for the record text of a whole string at once.
    void reserveRecord();
    void release();

    // Next converted token under the current expectation and mode.
    void next(Token &t);
    // next() at the start of a record (mode 1, nothing expected) when the
    // token is a known type word standing alone: the same token, cut and
    // classed at once. Otherwise false, with only the blanks and line ends
    // before the token read (as next() reads them first).
    bool nextTypeWord(Token &t);
    // next() inside a formula's braces (mode 2, nothing expected) when the
    // token is an identifier, a number or a one-character token that the
    // general rules read the same way: it stands alone before a blank or a
    // line end, or runs into an operator, bracket or comma with no
    // point-file name in its run. The same token and lexer state as next()
    // leaves, without the rules' longest-match search. Otherwise false, with
    // at most the blanks before the token read (as next() reads them first).
    bool nextFormula(Token &t);
    // next() in a record's head and tail (modes 1 and 3, on the line of the
    // token before) for an identifier or one of ; / { } ^ standing alone
    // before a blank or a line end: the token scanRaw cuts then, converted
    // as next() converts it, without the blanks and line ends search and
    // the character-by-character reading. Otherwise false, nothing read.
    bool nextAlone(Token &t);

    // Marks the first `end` characters of a string being scanned as read,
    // as `tokens` tokens of its first line: the position a plain record's
    // actions report from (see parsePlainRecord).
    void markRead(size_t end, int tokens);

    // The text from the current position to the end of the line of the
    // first ";" after it, without reading it; false when there is none near
    // or the text holds a NUL byte.
    bool restOfRecord(std::string &out);
    // Reads the next n characters of the current line as a plain record's
    // tokens would be read, the line then holding `tokens` tokens.
    void takePlain(size_t n, int tokens);
    // Reads the next n characters and the line end after them.
    void takePlainLine(size_t n);
    // After a plain record's ";": the state the lexer leaves on reading it.
    void endPlainRecord();

    // Skips the rest of the current line (header first line).
    void skipRestOfLine();
    // Reads one line of the remaining input (post lines); false at the end.
    // cut: the line was longer than a post line; hasNul: it holds a NUL.
    bool readLine(std::string &out, bool &cut, bool &hasNul);

    int expected = T_NONE;
    int mode = 0;
    bool headerLine = false;
    bool readFailed = false;

    // The text of the current line read so far (for reports).
    const std::string &currentLine();
    // The text of the token read last (for reports): empty after a line
    // end, ";" after a plain record. The token read is not copied: the text
    // is the caller's token's own until the next one is read.
    const std::string &tokenText() const { return lastToken_ ? lastToken_->text : ownText_; }
    // Keeps the last token's text when the caller's token goes.
    void keepTokenText(const Token &t) {
        if (lastToken_ != &t) return;
        ownText_ = t.text;
        lastToken_ = nullptr;
    }
    // The text of the record being read (flushed from the stretch read
    // since the last append), and of the record read last.
    const std::string &recordText() {
        flushRecord();
        return recordText_;
    }
    void clearRecordText() {
        flushRecord();
        recordText_.clear();
    }
    std::string prevRecordText;
    int line = 1;
    int tokensOnLine = 0;
    int column = 0;

private:
    // The character `ahead` places on, or -1 past the end of the input.
    int peek(size_t ahead = 0) {
        if (pos_ + ahead < size_) return static_cast<unsigned char>(data_[pos_ + ahead]);
        return peekSlow(ahead);
    }
    int peekSlow(size_t ahead);
    // Moves n characters on, marking them read into the line and, with
    // record set, into the record's text. Inline for the common step: the
    // input at hand, the line and record stretches ending here.
    void advance(size_t n, bool record = true) {
        if (size_ - pos_ < n || pos_ != lineMark_ || (record && recTo_ != pos_)) return advanceSlow(n, record);
        lineMark_ = pos_ + n;
        if (record) recTo_ = pos_ + n;
        pos_ += n;
    }
    void advanceSlow(size_t n, bool record);
    // The plain roads' cut (nextFormula, nextAlone): where the blanks from
    // the position end, and the end of the identifier starting at i; then
    // the blanks and the len characters after them taken as one token of
    // kind raw, its column the token's start, as scanRaw and convert make it.
    size_t blanksEnd() const;
    size_t identifierEnd(size_t i) const;
    void takeCut(Token &t, size_t lead, size_t len, Raw raw);
    bool fill(size_t need);
    void lineEnd();
    void finishLine();
    // Cutting a raw token: blanks and line ends skipped, then a comment, a
    // token standing alone, or the longest match of the rules.
    void scanRaw(Token &t);
    bool skipToToken(Token &t);
    bool scanComment(Token &t, int c);
    bool scanStandalone(Token &t, int c);
    size_t pointFileEnd();
    size_t longestMatch(int c, Raw &raw, int &rawTok);
    void takeMatch(Token &t, size_t best, Raw raw, int rawTok);
    // Converting it into the class the parser expects.
    void convert(Token &t);
    bool convertFixed(Token &t);
    int targetClass(const Token &t) const;
    void convertName(Token &t);
    void convertWord(Token &t);
    size_t matchNumber(size_t at, bool &isReal);
    // Length of the run up to the first character of the classes `stops`.
    size_t runLength(unsigned stops, size_t from = 0);

    const KXStreamReader *reader_ = nullptr;
    void saveLineSegment();
    const Token *lastToken_ = nullptr;
    // The built-in function found last in a formula and its name (convertName).
    const s_FormulaFuncDef *lastBuiltin_ = nullptr;
    char lastBuiltinName_[16] = {0};
    std::string ownText_;
    // The record's text: recordText_, then the stretch data_[recFrom_,
    // recTo_) read since, appended when the text is wanted or the stretch
    // ends (the input moved on without it, or its blocks were compacted).
    std::string recordText_;
    static constexpr size_t kNoStretch = size_t(-1);
    size_t recFrom_ = kNoStretch, recTo_ = kNoStretch;
    void flushRecord() {
        if (recFrom_ != recTo_) recordText_.append(data_ + recFrom_, recTo_ - recFrom_);
        recFrom_ = recTo_ = kNoStretch;
    }

    // The current line's text is marked, not copied, as tokens are read: the
    // stretch data_[lineSeg_, lineMark_) after lineSaved_ (the part kept
    // when the input moved on or its blocks were compacted).
    std::string lineText; // filled by currentLine()
    std::string lineSaved_;
    size_t lineSeg_ = 0, lineMark_ = 0;
    std::string buf_; // the blocks read of a stream
    // The text scanned: buf_, or the caller's string.
    const char *data_ = "";
    size_t size_ = 0;
    size_t pos_ = 0;
    bool eof_ = false;
    bool atLineStart_ = true;
    bool pendingLine_ = false;
    uint64_t base_ = 0;     // stream offset of buf_[0]
    uint64_t runEnd_ = 0;   // end of the non-blank run last looked at
    uint64_t runPfile_ = 0; // end of its last point-file ending, 0 none
};

// Argument value of a raw token (R_INT, R_REAL, R_IDENT, R_WORD, R_SYSNAME,
// R_STRING or R_PFILE) with text s; false (error code set) when the token
// cannot be an argument.
bool argumentValue(Raw raw, const std::string &s, Value &v, int &error);

// The real a number token of n characters reads as where a real is
// expected; false when the general reading refuses it.
bool realValue(const char *text, size_t n, double &out);

// Type number of a type word of n characters (at most 16), as
// kx_GetTypeNo gives it, remembered for the words read last; with cls, its
// token class (typeTokenClass) too.
int plainTypeNo(const char *word, size_t n, int *cls = nullptr);

// Token class (T_TPOINT ... T_TOTHER, T_TFORMULA, T_TVARIABLE) of a record of
// the type.
int typeTokenClass(int type);

// Tokens of a plain record: a single-line record whose every token stands
// alone between blanks (see plainToken).
enum PlainKind { PT_IDENT, PT_INT, PT_REAL, PT_STAR, PT_CHAR, PT_DIVS, PT_TAG_L };
struct PlainToken {
    PlainKind kind = PT_CHAR;
    size_t start = 0, end = 0; // the token's text
    int c = 0;                 // the character of PT_CHAR
    int32_t d1 = 0, d2 = 0;    // the numbers of PT_DIVS
};
// Cuts the token after pos (blanks skipped) and moves pos past it. False when
// what follows is not such a token: then only the general lexer can tell how
// the text reads. A ";" is taken only when nothing but blanks and line ends
// follow it. With lineEnds set, a line end also ends a token as a blank
// does (the caller steps over the line ends between tokens).
inline bool plainToken(const char *text, size_t &pos, PlainToken &t, bool lineEnds = false);
// The same on one line, where a number may also run into a "(", "," or ")"
// beside it (as in a Variable's bounds), and those three are tokens too:
// within a run of number characters and "(,)" the general rules find no
// word, tag or point-file name, so the run is cut there as they cut it.
bool plainBoundsToken(const char *text, size_t &pos, PlainToken &t);

// The letters (A-Z a-z _) and digits of the lexer's identifier rule.
struct PlainChars {
    bool letter[256] = {};
    bool letterOrDigit[256] = {};
    constexpr PlainChars() {
        for (int c = 0; c < 256; ++c) {
            letter[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
            letterOrDigit[c] = letter[c] || (c >= '0' && c <= '9');
        }
    }
};
inline constexpr PlainChars kPlainChars;

// numberEnd over a NUL-ended text (a minus sign may lead), without a call
// per character.
inline size_t plainNumberEnd(const unsigned char *s, size_t at, bool &isReal) {
    auto digit = [s](size_t k) { return unsigned(s[k] - '0') < 10u; };
    size_t n = at;
    isReal = false;
    if (s[n] == '-') ++n;
    const size_t digitsStart = n;
    while (digit(n))
        ++n;
    const size_t intDigits = n - digitsStart;
    size_t end = intDigits ? n : at;
    if (s[n] == '.') {
        size_t m = n + 1;
        while (digit(m))
            ++m;
        if (intDigits || m - n - 1) {
            end = n = m;
            isReal = true;
        }
    }
    if (end > at && (s[end] == 'e' || s[end] == 'E')) {
        size_t m = end + 1;
        if (s[m] == '+' || s[m] == '-') ++m;
        const size_t expStart = m;
        while (digit(m))
            ++m;
        if (m > expStart) {
            end = m;
            isReal = true;
        }
    }
    return end;
}

// A plain token is one the general rules read the same way whatever the
// lexer expects, because it stands alone between blanks: an identifier (not
// a keyword, tag or point-file name), a number, "*", one of "; / { }", a
// divisions pair such as "8x4", or the layer tag "L:" before its number.
// Whatever else the text holds is left to the general lexer.
[[gnu::always_inline]] inline bool plainToken(const char *text, size_t &pos, PlainToken &t, bool lineEnds) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    size_t i = pos;
    while (s[i] == ' ' || s[i] == '\t')
        ++i;
    const size_t start = i;
    const unsigned char c = s[i];
    auto blank = [&](size_t j) {
        return s[j] == ' ' || s[j] == '\t' || (lineEnds && (s[j] == '\n' || s[j] == '\r'));
    };
    auto digit = [&](size_t j) { return s[j] >= '0' && s[j] <= '9'; };
    t.start = start;
    if (kPlainChars.letter[c]) {
        size_t j = i + 1;
        while (kPlainChars.letterOrDigit[s[j]])
            ++j;
        if (s[j] == ':') {
            // The layer tag, its number right after it or past blanks.
            if (j != i + 1 || (c != 'L' && c != 'l')) return false;
            t.kind = PT_TAG_L;
            t.end = pos = j + 1;
            return true;
        }
        if (!blank(j)) return false;
        if ((c == 'B' && std::strncmp(text + i, "BeginModel", 10) == 0) ||
            (c == 'E' && std::strncmp(text + i, "EndModel", 8) == 0))
            return false;
        t.kind = PT_IDENT;
        t.end = pos = j;
        return true;
    }
    if (digit(i) || c == '.' || c == '-') {
        // The number rule of the lexer (mode 1: a minus sign may lead); the
        // text's NUL ends it like the end of the input.
        bool isReal = false;
        const size_t end = plainNumberEnd(s, i, isReal);
        if (end == i) return false;
        if (blank(end)) {
            t.kind = isReal ? PT_REAL : PT_INT;
            t.end = pos = end;
            return true;
        }
        // A divisions pair: digits, "x", digits (a word to the lexer).
        if (c == '-' || isReal || s[end] != 'x' || !digit(end + 1)) return false;
        size_t m = end + 1;
        while (digit(m))
            ++m;
        if (!blank(m) || end - i > 9 || m - end - 1 > 9) return false;
        // Up to nine digits each, no sign: int32s at once, as from_chars
        // makes them.
        auto number = [s](size_t from, size_t to) {
            int32_t x = 0;
            for (size_t k = from; k < to; ++k)
                x = x * 10 + int32_t(s[k] - '0');
            return x;
        };
        t.d1 = number(i, end);
        t.d2 = number(end + 1, m);
        t.kind = PT_DIVS;
        t.end = pos = m;
        return true;
    }
    if (c == '*' || c == '/' || c == '{' || c == '}') {
        if (!blank(i + 1)) return false;
        t.kind = c == '*' ? PT_STAR : PT_CHAR;
        t.c = c;
        t.end = pos = i + 1;
        return true;
    }
    if (c == ';') {
        for (size_t j = i + 1; s[j]; ++j)
            if (!blank(j) && s[j] != '\r' && s[j] != '\n') return false;
        t.kind = PT_CHAR;
        t.c = c;
        t.end = pos = i + 1;
        return true;
    }
    return false;
}

// One use of a placeholder: where, for which pattern letter, by which object.
struct PlaceholderUse {
    int line = 0;
    int tokenPos = 0;
    char letter = 0;
    kx_OBJ user = nullptr;
};

// Allocation checks of the readers: a failed store throws std::bad_alloc,
// which the entry point turns into the out-of-memory report
// (KX_ERR_ARRAY_OUT_OF_MEMORY) of the line being read. Nothing is dropped
// silently.
template <class T> inline T *must(T *p) {
    if (!p) throw std::bad_alloc();
    return p;
}
inline void must(int storeResult) {
    if (storeResult != 0) throw std::bad_alloc();
}

// Reader state of one read.
struct Reader {
    kx_MODEL model = nullptr;
    Lexer lex;
    // The text of a single record read from a string, else null.
    const char *singleText = nullptr;
    // Placeholders created by this read, in creation order (destroyed ones
    // are dropped from `live`), and the uses recorded during this read.
    std::vector<kx_OBJ> placeholders;
    std::unordered_set<kx_OBJ> live;
    std::unordered_map<kx_OBJ, std::vector<PlaceholderUse>> uses;
    // Objects whose supports moved from a placeholder to its object: they
    // are invalidated with their dependents in one walk after the read.
    std::vector<kx_OBJ> changed;
    bool sawEnd = false;     // "EndModel ;" was read
    bool hitEof = false;     // the input ended inside the model part or header
    bool stop = false;       // bad version or stack overflow
    bool readFailed = false; // the read ended on an allocation failure
    bool stopped = false;    // the host's progress record asked to stop
    // Reports made so far: host code (the report callback) runs only
    // through them.
    unsigned reports = 0;

    void report(int kind, int code, int line, const char *t1, const char *t2, const char *t3,
                int tokens = -2);
    // Ends the read on an allocation failure, reported as out of memory.
    void outOfMemory();
    // Uses of a placeholder: those of this read, else those stored in it.
    std::vector<PlaceholderUse> usesOf(kx_OBJ ph);
    // Keeps this read's uses in the placeholders themselves.
    void storeUses();
};

// What a record still lacks, to refine its syntax errors.
enum { LACK_TYPE = 1, LACK_NAME = 2, LACK_COLOUR = 4, LACK_VIS = 8, LACK_DIVS = 16, LACK_ORIENT = 32 };

struct RecordAttr {
    std::string name;
    Value value;
    int line = 0;
};

// State of the record being read. A field added here is reset in reset().
struct Record {
    int typeTok = 0;
    int type = -1;
    std::string typeName;
    std::string name;
    int nameError = 0;
    // The name was free when read, with this many placeholders (plus one)
    // in the read; 0 when not known free.
    size_t nameFreeAt = 0;
    // The name index's hash of name, once worked out (nameHashed).
    uint32_t nameHash = 0;
    bool nameHashed = false;
    kx_OBJ claimed = nullptr; // placeholder this record defines
    int colour = 0;
    int vis = 1;
    std::vector<int32_t> displayInts;
    int layer = 0;
    double unitWt = 0.0;
    int locked = 0;
    std::string remark;
    bool haveRemark = false;
    std::vector<RecordAttr> attrs;
    std::vector<Value> args;
    // Formula and Variable.
    std::vector<uint8_t> code;
    bool codeOverflow = false;
    bool codeBroken = false; // an operand could not be compiled
    s_UnitDimensions dims{};
    bool haveDims = false;
    s_UnitDimensions exprDims{};
    bool exprTakesPart = false;
    SDARS sups{0, 0, 0, nullptr};
    int firstError = 0;
    bool syntax = false;
    unsigned lacks = 0;
    std::vector<kx_OBJ> usedPlaceholders;
    // A Formula's operands resolved in a model read, for its names
    // repeated: the name, its pattern letter, the object it resolved to and
    // the reader's report count then (a report runs host code, which may
    // change the model: the entry is then stale).
    struct Operand {
        std::string name;
        char letter = 0;
        kx_OBJ obj = nullptr;
        unsigned reports = 0;
    };
    Operand operands[4];
    int nOperands = 0;

    Record() = default;
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    ~Record();
    // Makes the record as new for the next one read, its lists keeping
    // their storage (a long one's is let go).
    void reset();
};

// kx_FreeSDARS without the call when the list holds no block, as after
// most records (their lists went to their objects).
inline void freeSups(SDARS &s) {
    if (s.items)
        kx_FreeSDARS(&s);
    else
        s = SDARS{0, 0, 0, nullptr};
}

// Record actions.
int recordLack(const Record &rec);
void recordError(Reader &r, Record &rec, int code, int line, const char *text3);
void typeAction(Reader &r, Record &rec, int line);
// nameChars: the name is known to be of letters, digits and underscores
// only (a plain record's identifier).
void nameAction(Reader &r, Record &rec, const std::string &name, int tokenError, int line, bool nameChars = false);
int displayIntCount(int type);
int appendLiteral(Record &rec, double value);
// Appends a formula operand naming an object; its list position, or -1.
int formulaOperand(Reader &r, Record &rec, const std::string &name, char letter, int line, int tokenPos,
                   kx_OBJ *object);
char letterForMask(uint32_t mask);
int setAttributeValue(kx_OBJ owner, struct s_AttributeDef *def, const Value &value);
kx_OBJ buildComment(Reader &r, const std::string &text);
// Keeps the exact bytes of a record refused for a NUL byte, for writing back
// (the remark, a C string, would end at the NUL). Sets the object's error.
void keepRecordBytes(kx_OBJ o, const std::string &text, int code);
kx_OBJ buildRecord(Reader &r, Record &rec, const std::string &text);

// Parses a whole model (mode 0 start) or a single record.
void parseModel(Reader &r);
kx_OBJ parseSingleRecord(Reader &r);

// Temporary object name unused in the model.
std::string makeTempName(kx_MODEL m);

// Record syntax of an object (from the writer), empty when unavailable.
std::string objectSyntax(kx_OBJ o);

// Declared dimensions of a Real object; false for other objects.
bool realDims(kx_OBJ o, s_UnitDimensions *dims);

} // namespace kxr

#endif
