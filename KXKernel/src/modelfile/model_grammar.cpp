// Model grammar: the header part, the model part with its object records,
// Variables and Formulas, as a recursive-descent parser driven by the lexer's
// token classes. Each syntax error is reported with the code of the token or
// place where the text could not be accepted; a record in error is skipped to
// its ";" and still built from what was read.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kxkernel/attributes.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/value_rules.h"
#include "math/work_progress.h"
#include "modelfile/model_reader_internal.h"

namespace kxr {

namespace {

// Where the parser stands, for the syntax error code of an unexpected token.
enum Place {
    P_ELSEWHERE,    // 69
    P_ARGS,         // 12: argument list or between records
    P_HEAD,         // 50 word, 28 other
    P_FORMULA,      // 76: after ";" or inside an expression
    P_NESTED,       // 105: nested argument list or after an expression
    P_BEFORE_BRACE, // 104
    P_AFTER_OPERAND // 103
};

struct SyntaxStop {}; // unwinds a record or header statement after a syntax error
struct ParseEnd {};   // ends the whole parse (nesting too deep)

// Deepest nesting of lists and expressions: the parse stack's bound.
constexpr int kMaxDepth = 300;

class Parser {
public:
    explicit Parser(Reader &r) : r_(r), lex_(r.lex) {}
    ~Parser() { lex_.keepTokenText(tok_); }
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    void parseModel();
    kx_OBJ parseSingle();

private:
    // Tokens.
    void get(int expected) {
        lex_.expected = expected;
        // A formula's tokens in a model read are mostly cut at once; a
        // record given alone is read the general way throughout.
        if (!r_.singleText) {
            if (lex_.mode == 2) {
                if (expected == T_NONE && lex_.nextFormula(tok_)) return;
            } else if (formula_ && lex_.nextAlone(tok_)) {
                return;
            }
        }
        lex_.next(tok_);
    }
    bool isChar(int c) const { return tok_.cls == c; }

    int syntaxCode(Place place);
    [[noreturn]] void syntaxError(Place place);
    void reportSyntax(int code);

    // Header.
    bool parseHeader();
    void statement(int keyword);
    void stmtUnits();
    void stmtSymmetry();
    void stmtExtents();
    void stmtView();
    void stmtPlaces();
    void stmtLayers();
    void stmtDivMult();
    void stmtAttribute();
    double headerNumber(int expected, bool *lineEnded);
    void stmtError(int code);

    // Plain records.
    bool plainSingle(const char *text, kx_OBJ &out);
    bool plainBody(const char *text, size_t &pos, int &tokens, int cls, int type, Record &rec, std::string &name,
                   size_t &nameEnd);
    bool plainRecord(kx_OBJ &out);
    bool plainVariable(const char *text, size_t &pos, int &tokens, Record &rec);
    bool plainArguments(const char *text, size_t &pos, int &tokens, std::vector<Value> &list, int depth);

    // Records.
    void recordList();
    kx_OBJ record(); // at a type token or comment
    kx_OBJ commentObject();
    void recordHead();
    void tags(bool formulaTags);
    void attributeTag();
    void arguments();
    void nestedList(Value &list);
    void variableBody();
    void formulaBody();
    void dimensions();
    void skipToSemicolon();

    // Formula expressions.
    struct Operand {
        s_UnitDimensions dims{};
        bool takesPart = false; // dimensions known and not all-literal
        // Dimensions known only when the formula is evaluated (a power by an
        // exponent that is not constant, a name whose real is not read yet):
        // neither checked here nor taken for a literal's.
        bool unknown = false;
        // All-literal and folded to its value (literal): a constant
        // expression such as ( 1 / 3 ).
        bool constant = false;
        double literal = 0.0;
        bool single = false;   // one operand or one name, nothing applied
        bool isObject = false; // a name that is not resolved as a real
        bool empty = false;
    };
    Operand expression(char letter = 'f');
    Operand term(char letter);
    Operand unary(char letter);
    Operand power(char letter);
    Operand primary(char letter);
    Operand call();
    void emit(uint8_t byte);
    void combine(int op, Operand &a, const Operand &b, char opChar);

    Reader &r_;
    Lexer &lex_;
    Token tok_;
    const s_FormulaFuncDef *lastCall_ = nullptr; // call(): the function called last
    int stmt_ = 0; // header keyword of the statement being read
    int depth_ = 0;
    struct Deeper {
        Parser &p;
        explicit Deeper(Parser &parser) : p(parser) {
            if (++p.depth_ > kMaxDepth) p.overflow();
        }
        ~Deeper() { --p.depth_; }
    };
    [[noreturn]] void overflow() {
        reportSyntax(syntaxCode(P_ELSEWHERE));
        r_.stop = true;
        throw ParseEnd();
    }
    Record *rec_ = nullptr;
    bool inRecord_ = false;
    // A Formula record is being read: its head and tail tokens are cut at
    // once where they stand alone (a model read only).
    bool formula_ = false;
    // The record being read, one for the whole read: its lists keep their
    // storage from record to record.
    Record recStore_;
    // A plain record of a model read: its text, whether line ends may stand
    // between its arguments, where they stand in the text, and the line
    // its tokens are on.
    std::string plainText_;
    bool plainLines_ = false;
    std::vector<size_t> plainBreaks_;
    int plainAt_ = 0;
    void plainLineEnds(const char *text, size_t &pos, int &tokens);
};

int Parser::syntaxCode(Place place) {
    switch (tok_.cls) {
    case T_EOF:
        return KX_ERR_UNEXPECTED_END_OF_FILE;
    case '(':
        return KX_ERR_UNEXPECTED_OPEN_PARENTHESIS;
    case '/':
        return KX_ERR_UNEXPECTED_SLASH;
    case ';':
        return KX_ERR_UNEXPECTED_SEMICOLON;
    case '{':
        return KX_ERR_UNEXPECTED_OPEN_BRACE;
    case '}':
        return KX_ERR_UNEXPECTED_CLOSE_BRACE;
    case T_EOL:
        if (stmt_ == T_EXTENTS) return KX_ERR_TOO_FEW_EXTENTS;
        if (stmt_ == T_LAYERS) return KX_ERR_BAD_LAYERS_SPECIFICATION;
        return KX_ERR_SYNTAX;
    case T_BAD:
        return tok_.error ? tok_.error : 70;
    default:
        break;
    }
    switch (place) {
    case P_ARGS:
        return KX_ERR_EXCESS_DATA;
    case P_HEAD:
        return (tok_.raw == R_IDENT || tok_.raw == R_WORD) ? KX_ERR_TAG_COLON_MISSING
                                                           : KX_ERR_SLASH_MISSING;
    case P_FORMULA:
        return KX_ERR_NOT_AN_IDENTIFIER;
    case P_NESTED:
        return KX_ERR_MISSING_CLOSE_BRACE_IN_FORMULA;
    case P_BEFORE_BRACE:
        return KX_ERR_MISSING_OPEN_BRACE_IN_FORMULA;
    case P_AFTER_OPERAND:
        return KX_ERR_MISSING_OPERATOR_INSIDE_FORMULA;
    default:
        return KX_ERR_SYNTAX;
    }
}

void Parser::reportSyntax(int code) {
    if (tok_.cls == T_EOF) r_.hitEof = true;
    if (inRecord_ && rec_) {
        if (code == KX_ERR_UNEXPECTED_SEMICOLON || code == KX_ERR_UNEXPECTED_SLASH) code = recordLack(*rec_);
        rec_->syntax = true;
        if (!rec_->firstError) rec_->firstError = code;
        r_.report(1, code, lex_.line, rec_->name.empty() ? nullptr : rec_->name.c_str(),
                  rec_->typeName.empty() ? nullptr : rec_->typeName.c_str(), lex_.tokenText().c_str());
        return;
    }
    r_.report(1, code, lex_.line, nullptr, nullptr, lex_.tokenText().c_str());
}

void Parser::syntaxError(Place place) {
    reportSyntax(syntaxCode(place));
    throw SyntaxStop();
}

// ---- Header ---------------------------------------------------------------

void Parser::stmtError(int code) { r_.report(1, code, lex_.line, nullptr, nullptr, lex_.tokenText().c_str()); }

// A number of a header statement: a word counts as 0 without a report.
double Parser::headerNumber(int expected, bool *lineEnded) {
    get(expected);
    *lineEnded = false;
    if (tok_.cls == T_REAL) return tok_.v.real;
    if (tok_.cls == T_INT) return tok_.v.integer;
    if (tok_.cls == T_BAD && (tok_.raw == R_IDENT || tok_.raw == R_WORD || tok_.raw == R_SYSNAME)) return 0.0;
    if (tok_.cls == T_EOL) *lineEnded = true;
    syntaxError(P_ELSEWHERE);
}

void Parser::stmtUnits() {
    get(T_WORD);
    if (tok_.cls == T_EOL) syntaxError(P_ELSEWHERE);
    if (tok_.cls != T_WORD) syntaxError(P_ELSEWHERE);
    const std::string len = tok_.v.text;
    std::string wt;
    get(T_WORD);
    if (tok_.cls == T_WORD) {
        wt = tok_.v.text;
        get(T_NONE);
    }
    if (tok_.cls != T_EOL) syntaxError(P_ELSEWHERE);
    static const char *const table[][2] = {{"none", ""}, {"ft", "lb"}, {"m", "kg"},
                                           {"ft", "ST"}, {"ft", "LT"}, {"m", "MT"},
                                           {"in", "lb"}, {"mm", "g"},  {"cm", "g"}};
    for (int code = 0; code < 9; ++code)
        if (len == table[code][0] && wt == table[code][1]) {
            kx_SetModelUnits(r_.model, code);
            return;
        }
    stmtError(KX_ERR_BAD_MODEL_UNITS);
}

void Parser::stmtSymmetry() {
    int mirror[3] = {0, 0, 0};
    int axis = 0, copies = 0;
    int err = 0;
    for (;;) {
        get(T_NAME);
        if (tok_.cls == T_EOL) break;
        if (tok_.cls != T_NAME) syntaxError(P_ELSEWHERE);
        const std::string &w = tok_.v.text;
        const auto axisOf = [](char c) {
            c = char(c | 0x20);
            return c == 'x' ? 1 : c == 'y' ? 2 : c == 'z' ? 3 : 0;
        };
        if ((w[0] == 'r' || w[0] == 'R') && w.size() >= 2 && axisOf(w[1])) {
            // The whole count is read: one past the most copies a model
            // holds is refused like a count of 0, never cut to its leading
            // digits.
            long long n = 0;
            bool ok = w.size() > 2;
            for (size_t i = 2; i < w.size() && ok; ++i) {
                ok = w[i] >= '0' && w[i] <= '9';
                if (ok && n <= kx_SYMMETRY_COPIES_MAX) n = n * 10 + (w[i] - '0');
            }
            if (!ok || n < 1 || n > kx_SYMMETRY_COPIES_MAX) {
                if (!err) err = KX_ERR_BAD_MODEL_SYMMETRY;
            } else if (!axis) {
                axis = axisOf(w[1]);
                copies = int(n - 1);
            }
        } else if (axisOf(w[0])) {
            mirror[axisOf(w[0]) - 1] = 1;
        } else if (!err) {
            err = KX_ERR_BAD_MODEL_SYMMETRY;
        }
    }
    // Every mirror written is kept beside a rotation: the model settings and
    // the views take a rotation with mirrors about the other axes, and the
    // writer writes them, so dropping them here changed the model on reopening.
    const int any = (axis || mirror[0] || mirror[1] || mirror[2]) ? 1 : 0;
    kx_SetModelSymmetry(r_.model, any, mirror[0], mirror[1], mirror[2], axis, copies);
    if (err) stmtError(err);
}

void Parser::stmtExtents() {
    double v[6];
    bool ended = false;
    for (double &x : v)
        x = headerNumber(T_REAL, &ended);
    get(T_NONE);
    if (tok_.cls != T_EOL) syntaxError(P_ELSEWHERE);
    for (int i = 0; i < 3; ++i)
        if (v[i] > v[i + 3]) {
            stmtError(KX_ERR_EXTENTS_INVERTED);
            return;
        }
    BBox box;
    for (int i = 0; i < 3; ++i) {
        box.min[i] = std::max(v[i], -1e12);
        box.max[i] = std::min(v[i + 3], 1e12);
    }
    box.valid = 1;
    kx_SetModelBBox(r_.model, &box);
}

void Parser::stmtView() {
    bool ended = false;
    const double lat = headerNumber(T_REAL, &ended);
    const double lon = headerNumber(T_REAL, &ended);
    int ortho = 0;
    get(T_INT);
    if (tok_.cls == T_INT) {
        ortho = tok_.v.integer != 0;
        get(T_NONE);
    } else if (tok_.cls == T_BAD && (tok_.raw == R_IDENT || tok_.raw == R_WORD)) {
        get(T_NONE);
    }
    if (tok_.cls != T_EOL) syntaxError(P_ELSEWHERE);
    if (!(lat >= -90 && lat <= 90)) return stmtError(KX_ERR_HOME_LATITUDE_OUT_OF_RANGE);
    if (!(lon >= -360 && lon <= 360)) return stmtError(KX_ERR_HOME_LONGITUDE_OUT_OF_RANGE);
    kx_SetModelHomeView(r_.model, lat, lon, ortho);
}

void Parser::stmtPlaces() {
    bool ended = false;
    const double p = headerNumber(T_INT, &ended);
    get(T_NONE);
    if (tok_.cls != T_EOL) syntaxError(P_ELSEWHERE);
    if (p < 0) return stmtError(KX_ERR_DECIMAL_PLACES_TOO_LOW);
    if (p >= 16) return stmtError(KX_ERR_DECIMAL_PLACES_TOO_HIGH);
    kx_SetModelPlaces(r_.model, int(p));
}

void Parser::stmtLayers() {
    uint32_t words[8];
    for (uint32_t &w : words) {
        get(T_LAYER);
        if (tok_.cls != T_LAYER) syntaxError(P_ELSEWHERE);
        w = uint32_t(tok_.v.integer);
    }
    get(T_NONE);
    if (tok_.cls != T_EOL) syntaxError(P_ELSEWHERE);
    kxi::setLayerWords(r_.model, words);
}

void Parser::stmtDivMult() {
    bool ended = false;
    const double d = headerNumber(T_INT, &ended);
    get(T_NONE);
    if (tok_.cls != T_EOL) syntaxError(P_ELSEWHERE);
    const int rc = kx_SetModelDivMult(r_.model, int(d));
    if (rc) stmtError(rc);
}

void Parser::stmtAttribute() {
    get(T_NAME);
    if (tok_.cls != T_NAME) syntaxError(P_ELSEWHERE);
    const std::string name = tok_.v.text;
    int kind = -1, props = 0, err = tok_.error ? KX_ERR_BAD_ATTRIBUTE_PROPERTY : 0;
    Value value;
    bool haveValue = false;
    for (;;) {
        get(T_ARG);
        if (tok_.cls == T_EOL) break;
        if (tok_.cls == '(') {
            get(T_ARG);
            if (tok_.cls == '(') {
                value.kind = K_BYTES;
                for (;;) {
                    get(T_HEX);
                    if (tok_.cls == ')') break;
                    if (tok_.cls != T_HEX) syntaxError(P_ELSEWHERE);
                    if (value.text.size() + tok_.v.text.size() > KX_BYTEVALUE_MAX) {
                        if (!err) err = KX_ERR_HEX_TOO_LONG;
                        continue;
                    }
                    value.text += tok_.v.text;
                }
            } else if (tok_.cls == T_ARG) {
                value = tok_.v;
            } else {
                syntaxError(P_ELSEWHERE);
            }
            get(T_NONE);
            if (tok_.cls != ')') syntaxError(P_ELSEWHERE);
            haveValue = true;
            get(T_NONE);
            if (tok_.cls != T_EOL) syntaxError(P_ELSEWHERE);
            break;
        }
        if (tok_.cls != T_ARG || !(tok_.v.kind & K_NAME)) {
            if (tok_.cls != T_ARG) syntaxError(P_ELSEWHERE);
            if (!err) err = KX_ERR_BAD_ATTRIBUTE_PROPERTY;
            continue;
        }
        const std::string &w = tok_.v.text;
        int k = -1;
        if (w == "HEX")
            props |= KX_ATTR_HEX;
        else if (w == "SYSTEM")
            props |= KX_ATTR_SYSTEM;
        else if (w == "STRING")
            k = KX_ATTR_STRING;
        else if (w == "BYTE")
            k = KX_ATTR_BYTE;
        else if (w == "INTEGER")
            k = KX_ATTR_INTEGER;
        else if (w == "DOUBLE")
            k = KX_ATTR_DOUBLE;
        else if (!err)
            err = KX_ERR_BAD_ATTRIBUTE_PROPERTY;
        if (k >= 0) {
            if (kind >= 0 && !err) err = KX_ERR_ATTRIBUTE_TWO_TYPES;
            kind = k;
        }
    }
    if (!err && kind < 0) err = KX_ERR_ATTRIBUTE_WITHOUT_TYPE;
    if (err) return stmtError(err);
    s_AttributeDef *def = nullptr;
    int rc = kx_RegisterAttribute(r_.model, name.c_str(), kind, props, &def);
    if (rc) return stmtError(rc);
    if (haveValue) {
        rc = setAttributeValue(nullptr, def, value);
        if (rc) stmtError(rc);
    }
}

void Parser::statement(int keyword) {
    stmt_ = keyword;
    switch (keyword) {
    case T_UNITS:
        stmtUnits();
        break;
    case T_SYMMETRY:
        stmtSymmetry();
        break;
    case T_EXTENTS:
        stmtExtents();
        break;
    case T_VIEW:
        stmtView();
        break;
    case T_PLACES:
        stmtPlaces();
        break;
    case T_LAYERS:
        stmtLayers();
        break;
    case T_DIVMULT:
        stmtDivMult();
        break;
    case T_ATTRIBUTE:
        stmtAttribute();
        break;
    default:
        break;
    }
    stmt_ = 0;
    lex_.headerLine = false;
    lex_.expected = T_NONE;
}

// Returns false when the parse must end (bad version). On return the current
// token is "BeginModel" or the end of the input.
bool Parser::parseHeader() {
    lex_.mode = 0;
    get(T_APPNAME);
    try {
        if (tok_.cls != T_APPNAME) syntaxError(P_ELSEWHERE);
        if (tok_.error)
            r_.report(1, tok_.error, lex_.line, tok_.v.text.c_str(), nullptr, lex_.tokenText().c_str());
        else
            kx_SetModelApplication(r_.model, tok_.v.text.c_str());
        const std::string app = tok_.v.text;
        get(T_REAL);
        if (tok_.cls != T_REAL) syntaxError(P_ELSEWHERE);
        const double version = tok_.v.real;
        if (!(version >= 1.0 && version <= 1.99)) {
            char text[400];
            std::snprintf(text, sizeof text, "%f", version);
            r_.report(1, KX_ERR_LATER_LANGUAGE_VERSION, lex_.line, text, nullptr, lex_.tokenText().c_str());
            r_.stop = true;
            return false;
        }
        lex_.skipRestOfLine();
        bool comments = true;
        for (;;) {
            get(T_NONE);
            if (tok_.cls == T_COMMENT && comments) {
                if (tok_.error) {
                    reportSyntax(tok_.error);
                } else {
                    // The lexer took the "// " the writer puts before a
                    // comment: what is left is the comment, its own leading
                    // blanks included.
                    kx_AddModelComment(r_.model, tok_.v.text.c_str());
                }
                continue;
            }
            if (tok_.cls >= T_UNITS && tok_.cls <= T_ATTRIBUTE) {
                comments = false;
                statement(tok_.cls);
                continue;
            }
            if (tok_.cls == T_BEGIN) return true;
            syntaxError(P_ELSEWHERE);
        }
    } catch (const SyntaxStop &) {
        stmt_ = 0;
        if (tok_.cls == T_EOF) return true;
        r_.report(1, KX_ERR_BAD_HEADER_STATEMENT, lex_.line, nullptr, nullptr, lex_.tokenText().c_str());
        lex_.headerLine = false;
        while (tok_.cls != T_BEGIN && tok_.cls != T_EOF) {
            get(T_NONE);
            lex_.headerLine = false;
        }
        return true;
    }
}

void Parser::parseModel() {
    if (!parseHeader()) return;
    if (tok_.cls == T_EOF) {
        r_.hitEof = true;
        return;
    }
    // "BeginModel" ";"
    get(T_NONE);
    if (tok_.cls != ';') {
        try {
            syntaxError(P_ELSEWHERE);
        } catch (const SyntaxStop &) {
        }
        if (tok_.cls == T_EOF) return;
    }
    lex_.mode = 1;
    recordList();
    lex_.mode = 0;
}

void Parser::recordList() {
    // Records read are the work counted for the host's progress record; a
    // stop ends the read as a failure at the line reached.
    kxi::ProgressMeter meter(1024);
    for (;;) {
        if (meter.add()) {
            r_.stopped = true;
            r_.report(0, KX_ERR_EVALUATION_STOPPED, lex_.line, nullptr, nullptr, nullptr, -1);
            return;
        }
        lex_.mode = 1;
        lex_.expected = T_NONE;
        if (!lex_.nextTypeWord(tok_)) lex_.next(tok_);
        if (tok_.cls == T_EOF) {
            if (!r_.hitEof) reportSyntax(KX_ERR_UNEXPECTED_END_OF_FILE);
            return;
        }
        if (tok_.cls == T_END) {
            get(T_NONE);
            if (tok_.cls == ';') {
                r_.sawEnd = true;
                return;
            }
            try {
                syntaxError(P_FORMULA);
            } catch (const SyntaxStop &) {
            }
            if (tok_.cls == T_EOF) return;
            skipToSemicolon();
            continue;
        }
        if (tok_.cls == T_COMMENT || (tok_.cls >= T_TPOINT && tok_.cls <= T_TUNKNOWN)) {
            record();
            continue;
        }
        // Anything else between records.
        try {
            syntaxError(P_ARGS);
        } catch (const SyntaxStop &) {
        }
        if (tok_.cls == T_EOF) return;
        if (tok_.cls != ';') skipToSemicolon();
    }
}

void Parser::skipToSemicolon() {
    while (tok_.cls != ';' && tok_.cls != T_EOF)
        get(T_NONE);
    if (tok_.cls == T_EOF) r_.hitEof = true;
}

kx_OBJ Parser::commentObject() {
    lex_.clearRecordText();
    if (!tok_.error) return buildComment(r_, tok_.v.text);
    // A comment record too long for a comment line is reported; its text is
    // kept whole, so that it is written back as it was read.
    std::string whole = tok_.text.substr(2);
    if (!whole.empty() && whole[0] == ' ') whole.erase(0, 1);
    kx_OBJ o = buildComment(r_, whole);
    r_.report(1, tok_.error, lex_.line, o ? o->name : nullptr, "//", nullptr);
    // A comment with a NUL byte is refused, and written back byte for byte.
    if (o && tok_.text.find('\0') != std::string::npos) keepRecordBytes(o, tok_.text, tok_.error);
    return o;
}

kx_OBJ Parser::record() {
    if (tok_.cls == T_COMMENT) return commentObject();
    if (!r_.singleText) {
        kx_OBJ plain = nullptr;
        if (plainRecord(plain)) return plain;
    }
    Record &rec = recStore_;
    rec.reset();
    rec.args.reserve(8); // most records hold no more arguments: no regrowth
    rec_ = &rec;
    inRecord_ = true;
    try {
        recordHead();
    } catch (const SyntaxStop &) {
        if (tok_.cls != ';' && tok_.cls != T_EOF) skipToSemicolon();
        if (tok_.cls == T_EOF && !r_.hitEof) reportSyntax(KX_ERR_UNEXPECTED_END_OF_FILE);
    }
    inRecord_ = false;
    formula_ = false;
    rec_ = nullptr;
    const std::string &text = tok_.cls == ';' ? lex_.prevRecordText : lex_.recordText();
    kx_OBJ o = buildRecord(r_, rec, text);
    freeSups(rec.sups);
    return o;
}

void Parser::recordHead() {
    Record &rec = *rec_;
    const int cls = tok_.cls;
    rec.typeTok = cls;
    rec.typeName = tok_.v.text.empty() ? tok_.text : tok_.v.text;
    if (cls == T_TUNKNOWN) {
        recordError(r_, rec, tok_.error ? tok_.error : 9, lex_.line, nullptr);
        rec.type = -1;
        rec.syntax = true;
        skipToSemicolon();
        if (tok_.cls == T_EOF) reportSyntax(KX_ERR_UNEXPECTED_END_OF_FILE);
        return;
    }
    rec.type = tok_.v.integer;
    rec.lacks = LACK_NAME;
    typeAction(r_, rec, lex_.line);
    formula_ = cls == T_TFORMULA;

    // Object name.
    get(T_NAME);
    if (tok_.cls != T_NAME) syntaxError(P_HEAD);
    nameAction(r_, rec, tok_.v.text, tok_.error, lex_.line);
    rec.lacks &= ~LACK_NAME;

    const bool visible = cls >= T_TPOINT && cls <= T_TSOLID;
    if (visible) {
        rec.lacks |= LACK_COLOUR | LACK_VIS;
        const int pairs = cls == T_TCURVE ? 1 : cls == T_TSURF ? 2 : cls == T_TSOLID ? 3 : 0;
        if (pairs) rec.lacks |= LACK_DIVS;
        if (cls == T_TSURF || cls == T_TSOLID) rec.lacks |= LACK_ORIENT;

        get(T_INT);
        if (tok_.cls == T_INT) {
            rec.colour = tok_.v.integer;
            if (rec.colour >= 256 || rec.colour < 0)
                recordError(r_, rec, KX_ERR_BAD_COLOR_INDEX, lex_.line, nullptr);
        } else if (tok_.cls == T_BAD) {
            recordError(r_, rec, KX_ERR_LINE_ENDS_BEFORE_COLOR, lex_.line, lex_.tokenText().c_str());
        } else {
            syntaxError(P_HEAD);
        }
        rec.lacks &= ~LACK_COLOUR;

        get(T_INT);
        if (tok_.cls == T_INT) {
            rec.vis = tok_.v.integer;
            if (rec.vis == 0 || !kx_IsValidVisibility(rec.type, rec.vis))
                recordError(r_, rec, KX_ERR_BAD_VISIBILITY, lex_.line, nullptr);
        } else if (tok_.cls == T_BAD) {
            recordError(r_, rec, KX_ERR_LINE_ENDS_BEFORE_VISIBILITY, lex_.line, lex_.tokenText().c_str());
            rec.vis = 1;
        } else {
            syntaxError(P_HEAD);
        }
        rec.lacks &= ~LACK_VIS;

        double product = 1.0;
        for (int k = 0; k < pairs; ++k) {
            get(T_DIVS);
            int a = 1, b = 1;
            if (tok_.cls == T_DIVS) {
                a = tok_.v.d1;
                b = tok_.v.d2;
                if (a < 0)
                    recordError(r_, rec, KX_ERR_DIVISIONS_OUT_OF_RANGE, lex_.line, nullptr);
                else if (b < 0)
                    recordError(r_, rec, KX_ERR_SUBDIVISIONS_OUT_OF_RANGE, lex_.line, nullptr);
                else if (a == 0 || b == 0)
                    recordError(r_, rec, KX_ERR_ZERO_DIVISIONS, lex_.line, nullptr);
            } else if (tok_.cls == T_BAD) {
                recordError(r_, rec, tok_.error, lex_.line, lex_.tokenText().c_str());
                a = b = 1;
            } else {
                syntaxError(P_HEAD);
            }
            rec.displayInts.push_back(a);
            rec.displayInts.push_back(b);
            product *= double(a) * double(b);
        }
        if (pairs) {
            rec.lacks &= ~LACK_DIVS;
            if (product > 160000.0)
                recordError(r_, rec, KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT, lex_.line, nullptr);
        }
        if (cls == T_TSURF || cls == T_TSOLID) {
            get(T_INT);
            int o = 1;
            if (tok_.cls == T_INT) {
                o = tok_.v.integer;
                if (o != 0 && o != 1)
                    recordError(r_, rec, KX_ERR_BAD_ORIENTATION, lex_.line, nullptr);
            } else if (tok_.cls == T_BAD) {
                recordError(r_, rec, KX_ERR_ORIENTATION_MISSING, lex_.line, lex_.tokenText().c_str());
                o = 1;
            } else {
                syntaxError(P_HEAD);
            }
            rec.displayInts.push_back(o);
            rec.lacks &= ~LACK_ORIENT;
        }
    }
    const bool formulaTags = cls == T_TFORMULA || cls == T_TVARIABLE;
    tags(formulaTags);
    // The current token is "/".
    if (cls == T_TVARIABLE)
        variableBody();
    else if (cls == T_TFORMULA)
        formulaBody();
    else
        arguments();
}

void Parser::tags(bool formulaTags) {
    Record &rec = *rec_;
    const bool optionalOrient = rec.typeTok == T_TPOINT && displayIntCount(rec.type) == 1;
    get(T_NONE);
    if (optionalOrient) {
        int o = 0;
        if (tok_.cls == T_INT) {
            o = tok_.v.integer;
            if (o != 0 && o != 1)
                recordError(r_, rec, KX_ERR_BAD_ORIENTATION, lex_.line, nullptr);
            get(T_NONE);
        }
        rec.displayInts.push_back(o);
    }
    for (;;) {
        switch (tok_.cls) {
        case T_TAG_L:
            get(T_INT);
            if (tok_.cls == T_INT) {
                if (tok_.v.integer < 0 || tok_.v.integer > 255)
                    recordError(r_, rec, KX_ERR_BAD_LAYER, lex_.line, nullptr);
                else
                    rec.layer = tok_.v.integer;
            } else if (tok_.cls == T_BAD) {
                recordError(r_, rec, KX_ERR_BAD_LAYER, lex_.line, lex_.tokenText().c_str());
            } else {
                syntaxError(P_HEAD);
            }
            break;
        case T_TAG_W:
            if (formulaTags) syntaxError(P_HEAD);
            get(T_REAL);
            if (tok_.cls == T_REAL)
                rec.unitWt = tok_.v.real;
            else if (tok_.cls == T_BAD)
                recordError(r_, rec, tok_.error, lex_.line, lex_.tokenText().c_str());
            else
                syntaxError(P_HEAD);
            break;
        case T_TAG_R:
            get(T_INT);
            if (tok_.cls == T_INT)
                rec.locked = tok_.v.integer != 0;
            else if (tok_.cls == T_BAD)
                recordError(r_, rec, KX_ERR_BAD_INTEGER, lex_.line, lex_.tokenText().c_str());
            else
                syntaxError(P_HEAD);
            break;
        case T_TAG_A:
            attributeTag();
            break;
        case T_TAG: {
            const std::string tag = tok_.text;
            get(T_ARG);
            if (tok_.cls != T_ARG && tok_.cls != T_BAD) syntaxError(P_HEAD);
            recordError(r_, rec, KX_ERR_UNDEFINED_TAG, lex_.line, tag.c_str());
            break;
        }
        case T_STRING:
            rec.remark = tok_.v.text;
            rec.haveRemark = true;
            get(T_NONE);
            if (tok_.cls != '/') syntaxError(P_HEAD);
            return;
        case '/':
            return;
        default:
            syntaxError(P_HEAD);
        }
        get(T_NONE);
    }
}

// "A:" name "(" value ")", the value a byte string in parentheses or a
// single argument value.
void Parser::attributeTag() {
    Record &rec = *rec_;
    get(T_NAME);
    if (tok_.cls != T_NAME) syntaxError(P_HEAD);
    RecordAttr a;
    a.name = tok_.v.text;
    a.line = lex_.line;
    get(T_NONE);
    if (tok_.cls != '(') syntaxError(P_HEAD);
    get(T_ARG);
    if (tok_.cls == '(') {
        a.value.kind = K_BYTES;
        for (;;) {
            get(T_HEX);
            if (tok_.cls == ')') break;
            if (tok_.cls != T_HEX) syntaxError(P_HEAD);
            if (a.value.text.size() + tok_.v.text.size() > KX_BYTEVALUE_MAX) {
                recordError(r_, rec, KX_ERR_HEX_TOO_LONG, lex_.line, lex_.tokenText().c_str());
                continue;
            }
            a.value.text += tok_.v.text;
        }
    } else if (tok_.cls == T_ARG) {
        a.value = tok_.v;
    } else {
        syntaxError(P_HEAD);
    }
    get(T_NONE);
    if (tok_.cls != ')') syntaxError(P_HEAD);
    rec.attrs.push_back(std::move(a));
}

void Parser::arguments() {
    Record &rec = *rec_;
    for (;;) {
        get(T_ARG);
        switch (tok_.cls) {
        case T_ARG:
            rec.args.push_back(std::move(tok_.v));
            break;
        case '{': {
            Value list;
            list.kind = K_LIST;
            list.line = lex_.line;
            list.tokenPos = lex_.tokensOnLine;
            nestedList(list);
            rec.args.push_back(std::move(list));
            break;
        }
        case T_BAD:
            recordError(r_, rec, tok_.error, lex_.line, lex_.tokenText().c_str());
            break;
        case ';':
            return;
        default:
            syntaxError(P_ARGS);
        }
    }
}

void Parser::nestedList(Value &list) {
    Deeper guard(*this);
    Record &rec = *rec_;
    for (;;) {
        get(T_ARG);
        switch (tok_.cls) {
        case T_ARG:
            list.list.push_back(std::move(tok_.v));
            break;
        case '{': {
            Value inner;
            inner.kind = K_LIST;
            nestedList(inner);
            list.list.push_back(std::move(inner));
            break;
        }
        case T_BAD:
            recordError(r_, rec, tok_.error, lex_.line, lex_.tokenText().c_str());
            break;
        case '}':
            return;
        default:
            syntaxError(P_NESTED);
        }
    }
}

void Parser::dimensions() {
    Record &rec = *rec_;
    // Current token: the first token read in mode 3.
    bool seen[4] = {false, false, false, false};
    for (;;) {
        int index = -1;
        switch (tok_.cls) {
        case T_DIM_L:
            index = KXUD_L;
            break;
        case T_DIM_M:
            index = KXUD_M;
            break;
        case T_DIM_T:
            index = KXUD_T;
            break;
        case T_DIM_I:
            index = KXUD_I;
            break;
        case T_DIM_BAD:
            recordError(r_, rec, KX_ERR_BAD_FUNDAMENTAL_UNIT, lex_.line,
                        lex_.tokenText().c_str());
            break;
        default:
            return;
        }
        lex_.mode = 3;
        get(T_WORD);
        int power = 1;
        if (tok_.cls == '^') {
            get(T_INT);
            if (tok_.cls != T_INT) syntaxError(P_NESTED);
            power = tok_.v.integer;
            get(T_WORD);
        }
        if (index >= 0) {
            rec.haveDims = true;
            if (seen[index] || power < -128 || power > 127)
                recordError(r_, rec, KX_ERR_UNIT_POWER_RANGE, lex_.line, nullptr);
            else
                rec.dims.power[index] = int8_t(power);
            seen[index] = true;
        }
    }
}

void Parser::variableBody() {
    Record &rec = *rec_;
    lex_.mode = 4;
    get(T_REAL);
    if (tok_.cls == T_REAL || tok_.cls == T_NAME) {
        rec.args.push_back(tok_.v);
        if (tok_.cls == T_NAME) rec.args.back().kind = K_NAME | K_TEXT;
    } else if (tok_.cls == T_BAD) {
        recordError(r_, rec, KX_ERR_BAD_REAL_NUMBER, lex_.line, "real");
        Value zero;
        zero.kind = K_REAL;
        rec.args.push_back(zero);
    } else {
        syntaxError(P_ELSEWHERE);
    }
    lex_.mode = 3;
    get(T_WORD);
    dimensions();
    lex_.mode = 4;
    Value lo, hi;
    lo.kind = hi.kind = K_REAL;
    lo.real = -1.7976931348623157e308;
    hi.real = 1.7976931348623157e308;
    if (tok_.cls == '(') {
        bool bad = false;
        get(T_REAL);
        if (tok_.cls == T_REAL || tok_.cls == T_NAME) {
            lo = tok_.v;
            if (tok_.cls == T_NAME) lo.kind = K_NAME | K_TEXT;
            get(T_REAL);
        }
        if (tok_.cls != ',') bad = true;
        if (!bad) {
            get(T_REAL);
            if (tok_.cls == T_REAL || tok_.cls == T_NAME) {
                hi = tok_.v;
                if (tok_.cls == T_NAME) hi.kind = K_NAME | K_TEXT;
                get(T_REAL);
            }
            if (tok_.cls != ')') bad = true;
        }
        if (bad) {
            if (tok_.cls == T_EOF) syntaxError(P_ELSEWHERE);
            recordError(r_, rec, 99, lex_.line, lex_.tokenText().c_str());
            if (tok_.cls != ';') skipToSemicolon();
            if (tok_.cls == T_EOF) syntaxError(P_ELSEWHERE);
            rec.args.push_back(lo);
            rec.args.push_back(hi);
            return;
        }
        get(T_NONE);
    }
    rec.args.push_back(lo);
    rec.args.push_back(hi);
    if (tok_.cls != ';') syntaxError(P_NESTED);
}

void Parser::formulaBody() {
    Record &rec = *rec_;
    get(T_NONE);
    if (tok_.cls != '{') syntaxError(P_BEFORE_BRACE);
    lex_.mode = 2;
    get(T_NONE);
    const Operand e = expression();
    if (tok_.cls != '}') syntaxError(P_AFTER_OPERAND);
    if (e.single) emit(KXFC_LONE);
    rec.exprDims = e.dims;
    rec.exprTakesPart = e.takesPart;
    lex_.mode = 3;
    get(T_WORD);
    dimensions();
    lex_.mode = 1;
    if (tok_.cls != ';') syntaxError(P_NESTED);
}

// ---- Formula expressions ----------------------------------------------------
// On entry to each level the current token is the first token of the
// construct; on return it is the first token after it.

void Parser::emit(uint8_t byte) {
    Record &rec = *rec_;
    if (rec.code.size() >= KXFC_MAX_LENGTH) {
        if (!rec.codeOverflow) recordError(r_, rec, KX_ERR_FORMULA_TOO_LONG, lex_.line, nullptr);
        rec.codeOverflow = rec.codeBroken = true;
        return;
    }
    rec.code.push_back(byte);
}

void Parser::combine(int op, Operand &a, const Operand &b, char opChar) {
    // A constant result is folded; one the evaluator would refuse (a
    // division by zero, an overflow) is left to it.
    bool constant = false;
    double value = 0.0;
    if (a.constant && b.constant) {
        switch (op) {
        case KXFC_ADD:
            value = a.literal + b.literal;
            break;
        case KXFC_SUB:
            value = a.literal - b.literal;
            break;
        case KXFC_MUL:
            value = a.literal * b.literal;
            break;
        default:
            value = b.literal != 0.0 ? a.literal / b.literal : HUGE_VAL;
            break;
        }
        constant = std::isfinite(value);
    }
    s_UnitDimensions out{};
    const bool additive = op == KXFC_ADD || op == KXFC_SUB;
    bool unknown = a.unknown || b.unknown;
    bool takesPart = a.takesPart || b.takesPart;
    if (unknown && additive && (a.takesPart || b.takesPart)) {
        // A sum that evaluates has its known side's dimensions.
        out = a.takesPart ? a.dims : b.dims;
        unknown = false;
    } else if (unknown) {
        takesPart = false;
    } else {
        const int rc = kx_CombineUnitDimensions(op, a.takesPart ? &a.dims : nullptr,
                                                b.takesPart ? &b.dims : nullptr, &out);
        if (rc) {
            const char t3[2] = {opChar, 0};
            recordError(r_, *rec_, rc, lex_.line, t3);
        }
    }
    a.dims = out;
    a.takesPart = takesPart;
    a.unknown = unknown;
    a.constant = constant;
    a.literal = value;
    a.single = a.isObject = false;
}

Parser::Operand Parser::expression(char letter) {
    Deeper guard(*this);
    Operand a = term(letter);
    while (tok_.cls == '+' || tok_.cls == '-') {
        const int op = tok_.cls == '+' ? KXFC_ADD : KXFC_SUB;
        const char c = char(tok_.cls);
        get(T_NONE);
        const Operand b = term('f');
        emit(uint8_t(op));
        combine(op, a, b, c);
    }
    return a;
}

Parser::Operand Parser::term(char letter) {
    Operand a = unary(letter);
    while (tok_.cls == '*' || tok_.cls == '/') {
        const int op = tok_.cls == '*' ? KXFC_MUL : KXFC_DIV;
        const char c = char(tok_.cls);
        get(T_NONE);
        const Operand b = unary('f');
        emit(uint8_t(op));
        combine(op, a, b, c);
    }
    return a;
}

Parser::Operand Parser::unary(char letter) {
    Deeper guard(*this);
    if (tok_.cls == '+' || tok_.cls == '-') {
        const int op = tok_.cls == '+' ? KXFC_PLUS : KXFC_MINUS;
        get(T_NONE);
        Operand a = unary('f');
        emit(uint8_t(op));
        a.single = a.isObject = false;
        if (a.constant && op == KXFC_MINUS) a.literal = -a.literal;
        return a;
    }
    return power(letter);
}

Parser::Operand Parser::power(char letter) {
    Operand x = primary(letter);
    if (tok_.cls != '^') return x;
    get(T_NONE);
    const Operand y = unary('f');
    emit(KXFC_POW);
    Operand r;
    int rc = 0;
    if (y.takesPart && !kx_IsDimensionless(y.dims)) {
        rc = KX_ERR_EXPONENT_HAS_UNITS;
    } else if (x.unknown) {
        r.unknown = true;
    } else if (x.takesPart) {
        if (y.constant) {
            // The exponent is known now: so are the dimensions.
            rc = kx_ScaleUnitDimensions(&x.dims, nullptr, y.literal, &r.dims);
            r.takesPart = rc == 0;
        } else if (kx_IsDimensionless(x.dims)) {
            r.takesPart = true;
        } else {
            // A dimensioned base by an exponent known only when evaluated.
            r.unknown = true;
        }
    } else if (y.takesPart || y.unknown) {
        // An all-literal base by a real: dimensionless, and not a literal
        // that adopts the dimensions of what it meets.
        r.takesPart = true;
    } else if (x.constant && y.constant) {
        const double v = std::pow(x.literal, y.literal);
        r.constant = std::isfinite(v);
        r.literal = v;
    }
    if (rc) recordError(r_, *rec_, rc, lex_.line, "^");
    return r;
}

Parser::Operand Parser::primary(char letter) {
    Record &rec = *rec_;
    Operand o;
    switch (tok_.cls) {
    case T_INT:
    case T_REAL: {
        const double v = tok_.cls == T_INT ? double(tok_.v.integer) : tok_.v.real;
        // Past the code-length error the operands are no longer collected:
        // the record stays in error and a long one is read in linear time.
        const int pos = rec.codeOverflow ? -1 : appendLiteral(rec, v);
        if (rec.codeOverflow) {
        } else if (pos > KXFC_MAX_OPERAND - 1) {
            if (!rec.codeOverflow) recordError(r_, rec, KX_ERR_FORMULA_TOO_LONG, lex_.line, nullptr);
            rec.codeOverflow = rec.codeBroken = true;
        } else {
            emit(uint8_t(pos));
        }
        o.constant = true;
        o.literal = v;
        o.single = true;
        get(T_NONE);
        return o;
    }
    case T_NAME: {
        if (tok_.error) recordError(r_, rec, tok_.error, lex_.line, "name");
        kx_OBJ obj = nullptr;
        const int pos = rec.codeOverflow ? -1
                                         : formulaOperand(r_, rec, tok_.v.text, letter, lex_.line,
                                                          lex_.tokensOnLine, &obj);
        if (rec.codeOverflow) {
        } else if (pos > KXFC_MAX_OPERAND - 1) {
            if (!rec.codeOverflow) recordError(r_, rec, KX_ERR_FORMULA_TOO_LONG, lex_.line, nullptr);
            rec.codeOverflow = true;
        } else if (pos >= 0) {
            emit(uint8_t(pos));
        } else {
            rec.codeBroken = true;
        }
        o.single = true;
        o.isObject = letter != 'f';
        if (letter == 'f') {
            if (obj && realDims(obj, &o.dims))
                o.takesPart = true;
            else
                o.unknown = true;
        }
        get(T_NONE);
        return o;
    }
    case T_BUILTIN:
        return call();
    case '(': {
        get(T_NONE);
        Operand e = expression('f');
        if (tok_.cls != ')') syntaxError(P_AFTER_OPERAND);
        get(T_NONE);
        e.single = false;
        e.isObject = false;
        return e;
    }
    default:
        syntaxError(P_FORMULA);
    }
}

Parser::Operand Parser::call() {
    Record &rec = *rec_;
    // The function called last is called again in most formulas of a model.
    const s_FormulaFuncDef *f = lastCall_ && lastCall_->code == tok_.v.builtin
                                    ? lastCall_
                                    : (lastCall_ = kx_FormulaFuncByCode(tok_.v.builtin));
    get(T_NONE);
    if (tok_.cls != '(') syntaxError(P_AFTER_OPERAND);
    // The arguments: the first few in place, no allocation for a usual call.
    struct Args {
        Operand first[3];
        std::vector<Operand> more;
        size_t n = 0;
        size_t size() const { return n; }
        bool empty() const { return n == 0; }
        void push_back(const Operand &a) {
            if (n < 3)
                first[n] = a;
            else
                more.push_back(a);
            ++n;
        }
        const Operand &operator[](size_t i) const { return i < 3 ? first[i] : more[i - 3]; }
    } args;
    get(T_NONE);
    for (;;) {
        const int i = int(args.size());
        const uint32_t mask = (f && i < f->nArgs) ? f->args[i].kind : uint32_t(KXFK_REAL);
        Operand a;
        if (tok_.cls == ',' || tok_.cls == ')') {
            a.empty = true;
        } else {
            a = expression(letterForMask(mask));
        }
        args.push_back(a);
        if (tok_.cls == ',') {
            get(T_NONE);
            continue;
        }
        if (tok_.cls != ')') syntaxError(P_AFTER_OPERAND);
        break;
    }
    get(T_NONE);
    Operand res;
    if (!f) return res;
    // The token's text found the function by its name: the table's name is
    // the same text.
    const char *const fname = f->name;
    const int n = int(args.size());
    if (n < f->nArgs)
        recordError(r_, rec, KX_ERR_FORMULA_TOO_FEW_ARGUMENTS, lex_.line, fname);
    else if (n > f->nArgs)
        recordError(r_, rec, KX_ERR_FORMULA_TOO_MANY_ARGUMENTS, lex_.line, fname);
    else {
        for (int i = 0; i < n && i < 3; ++i) {
            const bool wantsReal = f->args[i].kind == KXFK_REAL;
            const Operand &a = args[size_t(i)];
            if (a.empty || (!wantsReal && !a.isObject) || (wantsReal && a.isObject)) {
                recordError(r_, rec, 90 + i, lex_.line, fname);
                break;
            }
        }
        // Arguments that must share their dimensions.
        const s_UnitDimensions *shared = nullptr;
        const int first = f->rule == 4 ? 1 : 0;
        if (f->rule == 1 || f->rule == 2 || f->rule == 4)
            for (int i = first; i < n; ++i) {
                const Operand &a = args[size_t(i)];
                if (!a.takesPart) continue;
                if (!shared)
                    shared = &a.dims;
                else if (!kx_SameUnitDimensions(*shared, a.dims)) {
                    recordError(r_, rec, KX_ERR_MIXED_ARGUMENT_UNITS, lex_.line, fname);
                    break;
                }
            }
    }
    emit(f->code);
    switch (f->rule) {
    case 0:
        kx_MakeUnitDimension(KXUD_L, f->resultLengthPower, &res.dims);
        res.takesPart = true;
        break;
    case 2:
        if (!args.empty() && args[0].takesPart) {
            res.dims = args[0].dims;
            res.takesPart = true;
        } else if (!args.empty() && args[0].unknown) {
            res.unknown = true;
        } else {
            // A literal first argument: dimensionless (all-literal only when
            // every argument is, below).
            res.takesPart = true;
        }
        break;
    case 3:
        if (!args.empty() && args[0].takesPart) {
            bool ok = true;
            for (int k = 0; k < 4; ++k) {
                const int p = args[0].dims.power[k];
                if (p % 2) ok = false;
                res.dims.power[k] = int8_t(p / 2);
            }
            // Odd exponents are refused when evaluated.
            res.takesPart = ok;
            res.unknown = !ok;
        } else if (!args.empty() && args[0].unknown) {
            res.unknown = true;
        }
        break;
    case 4:
        if (args.size() > 1 && args[1].takesPart) {
            res.dims = args[1].dims;
            res.takesPart = true;
        } else if (args.size() > 1 && args[1].unknown) {
            res.unknown = true;
        } else {
            res.takesPart = true;
        }
        break;
    default:
        res.takesPart = true;
        break; // rule 1: dimensionless
    }
    // A call whose arguments are all literal is all-literal itself, as an
    // operator on literals is: its dimensions take no part in what it meets
    // (COS( 0 ) added to a length is a length).
    bool allLiteral = n > 0;
    for (int i = 0; i < n; ++i) {
        const Operand &a = args[size_t(i)];
        if (a.takesPart || a.unknown || a.isObject || a.empty) allLiteral = false;
    }
    if (allLiteral) {
        res.dims = s_UnitDimensions{};
        res.takesPart = false;
        res.unknown = false;
    }
    return res;
}

} // namespace

// Type number of a type word (kx_GetTypeNo), remembered for the words read
// last: records of one type come in runs, and the table search is the
// dearest step of a short record's head.
int plainTypeNo(const char *word, size_t n, int *cls) {
    struct Memo {
        char word[17] = {0};
        int type = -1;
        int cls = 0;
    };
    // 64 places chosen by the word's first and last characters and its
    // length: the few types of a run (a chain of points, a line, a curve)
    // rarely share a place (the word is compared whole in any case).
    thread_local Memo memo[64];
    const uint32_t h = n ? static_cast<unsigned char>(word[0]) + static_cast<unsigned char>(word[n - 1]) * 15u +
                               uint32_t(n) * 9u
                         : 0u;
    Memo &m = memo[h & 63];
    if (m.word[n] == 0 && std::memcmp(m.word, word, n) == 0 && m.word[0]) {
        if (cls) *cls = m.cls;
        return m.type;
    }
    char w[17];
    std::memcpy(w, word, n);
    w[n] = 0;
    const int type = kx_GetTypeNo(w);
    std::memcpy(m.word, w, n + 1);
    m.type = type;
    m.cls = type >= 0 ? typeTokenClass(type) : 0;
    if (cls) *cls = m.cls;
    return type;
}

namespace {


// A plain record (every token one that plainToken cuts, all on one line) is
// read without the general lexer: its tokens are cut once and their values
// made as the lexer makes them, then the record's actions run with the
// lexer marked where they would run, so that the object and every report
// are the same. A record with anything else in it, or one that the head
// checks would fault, goes the general way, which finds and reports its
// errors as always. Nothing is done before the whole text is known plain.
bool Parser::plainSingle(const char *text, kx_OBJ &out) {
    PlainToken t;
    size_t pos = 0;
    int tokens = 0;
    plainLines_ = false;
    plainAt_ = lex_.line;
    if (!plainToken(text, pos, t) || t.kind != PT_IDENT || t.end - t.start > 16) return false;
    ++tokens;
    Record rec;
    rec.typeName.assign(text + t.start, t.end - t.start);
    const int type = plainTypeNo(text + t.start, t.end - t.start);
    if (type < 0 || !kx_IsSupportedType(type)) return false;
    const int cls = typeTokenClass(type);
    if (cls == T_TFORMULA || cls == T_TVARIABLE) return false;
    const size_t typeEnd = pos;
    std::string name;
    size_t nameEnd = 0;
    if (!plainBody(text, pos, tokens, cls, type, rec, name, nameEnd)) return false;
    const size_t end = pos;

    rec.typeTok = cls;
    rec.type = type;
    lex_.markRead(typeEnd, 1);
    typeAction(r_, rec, lex_.line);
    lex_.markRead(nameEnd, 2);
    nameAction(r_, rec, name, 0, lex_.line, true);
    lex_.markRead(end, tokens);
    out = buildRecord(r_, rec, std::string(text, end));
    return true;
}

// What follows the type word of a plain record, read into rec without any
// action: its name (and where it ends), display integers, layer tag and
// arguments to the ";". tokens counts on from the tokens before.
bool Parser::plainBody(const char *text, size_t &pos, int &tokens, int cls, int type, Record &rec,
                       std::string &name, size_t &nameEnd) {
    PlainToken t;
    auto next = [&]() __attribute__((always_inline)) {
        if (!plainToken(text, pos, t, plainLines_)) return false;
        ++tokens;
        return true;
    };
    auto integer = [&](int32_t &v) {
        if (t.kind != PT_INT) return false;
        // Up to nine digits (no sign) make an int32 at once, as from_chars
        // makes it.
        const size_t n = t.end - t.start;
        if (n <= 9 && text[t.start] != '-') {
            int32_t x = 0;
            for (size_t k = t.start; k < t.end; ++k)
                x = x * 10 + (text[k] - '0');
            v = x;
            return true;
        }
        const auto r = std::from_chars(text + t.start, text + t.end, v);
        return r.ec == std::errc() && r.ptr == text + t.end;
    };
    if (!next() || t.kind != PT_IDENT || t.end - t.start > KX_TEXTVALUE_MAX) return false;
    setText(name, text + t.start, t.end - t.start);
    nameEnd = pos;
    if (cls >= T_TPOINT && cls <= T_TSOLID) {
        int32_t v = 0;
        if (!next() || !integer(v) || v < 0 || v >= 256) return false;
        rec.colour = v;
        if (!next() || !integer(v) || v == 0 || !kx_IsValidVisibility(type, v)) return false;
        rec.vis = v;
        const int pairs = cls == T_TCURVE ? 1 : cls == T_TSURF ? 2 : cls == T_TSOLID ? 3 : 0;
        double product = 1.0;
        for (int k = 0; k < pairs; ++k) {
            if (!next() || t.kind != PT_DIVS || t.d1 == 0 || t.d2 == 0) return false;
            rec.displayInts.push_back(t.d1);
            rec.displayInts.push_back(t.d2);
            product *= double(t.d1) * double(t.d2);
        }
        if (product > 160000.0) return false;
        if (cls == T_TSURF || cls == T_TSOLID) {
            if (!next() || !integer(v) || (v != 0 && v != 1)) return false;
            rec.displayInts.push_back(v);
        }
    }
    if (cls == T_TPOINT && displayIntCount(type) == 1) return false;
    for (;;) {
        if (!next()) return false;
        if (t.kind == PT_CHAR && t.c == '/') break;
        int32_t v = 0;
        if (t.kind != PT_TAG_L || !next() || !integer(v) || v < 0 || v > 255) return false;
        rec.layer = v;
    }
    if (cls == T_TVARIABLE) return plainVariable(text, pos, tokens, rec);
    rec.args.reserve(8);
    return plainArguments(text, pos, tokens, rec.args, 0);
}

// The body of a plain Variable, on one line: a number, fundamental units
// (each of L, M, T, I once, no power) and bounds "( number , number )", or
// fewer of them; a number may run into the "(", "," or ")" beside it. The
// values are made as the general reading makes them (reals, the text not
// kept); anything the general reading would refuse or report is left to it.
bool Parser::plainVariable(const char *text, size_t &pos, int &tokens, Record &rec) {
    PlainToken t;
    auto next = [&]() __attribute__((always_inline)) {
        ++tokens;
        return plainBoundsToken(text, pos, t);
    };
    auto real = [&](Value &v) __attribute__((always_inline)) {
        if (t.kind != PT_INT && t.kind != PT_REAL) return false;
        if (!realValue(text + t.start, t.end - t.start, v.real)) return false;
        v.kind = K_REAL;
        v.line = plainAt_;
        v.tokenPos = tokens;
        return true;
    };
    Value value, lo, hi;
    if (!next() || !real(value)) return false;
    lo.kind = hi.kind = K_REAL;
    lo.real = -1.7976931348623157e308;
    hi.real = 1.7976931348623157e308;
    bool seen[4] = {false, false, false, false};
    for (;;) {
        if (!next()) return false;
        if (t.kind != PT_IDENT) break;
        if (t.end - t.start != 1) return false;
        int index = -1;
        switch (text[t.start]) {
        case 'L':
            index = KXUD_L;
            break;
        case 'M':
            index = KXUD_M;
            break;
        case 'T':
            index = KXUD_T;
            break;
        case 'I':
            index = KXUD_I;
            break;
        default:
            return false;
        }
        if (seen[index]) return false;
        seen[index] = true;
        rec.haveDims = true;
        rec.dims.power[index] = 1;
    }
    if (t.kind == PT_CHAR && t.c == '(') {
        if (!next() || !real(lo) || !next() || t.kind != PT_CHAR || t.c != ',') return false;
        if (!next() || !real(hi) || !next() || t.kind != PT_CHAR || t.c != ')') return false;
        if (!next()) return false;
    }
    if (t.kind != PT_CHAR || t.c != ';') return false;
    rec.args.push_back(std::move(value));
    rec.args.push_back(std::move(lo));
    rec.args.push_back(std::move(hi));
    return true;
}

// A record of a model whose type word was just read and whose rest is
// plain (line ends may stand between its arguments), its ";" ending a line:
// read as plainSingle reads a record given alone, with the lexer moved over
// it as the general reading moves it (the same record text, lines and token
// counts when the actions run and after the ";"). Anything else is left
// untouched to the general reading.
bool Parser::plainRecord(kx_OBJ &out) {
    const int cls = tok_.cls;
    if (tok_.error || ((cls < T_TPOINT || cls > T_TOTHER) && cls != T_TVARIABLE)) return false;
    const int type = tok_.v.integer;
    if (type < 0 || !kx_IsSupportedType(type)) return false;
    if (!lex_.restOfRecord(plainText_)) return false;
    Record &rec = recStore_;
    rec.reset();
    const int before = lex_.tokensOnLine;
    int tokens = before;
    size_t pos = 0, nameEnd = 0;
    // The name is read into the record's own (nameAction then finds it
    // there): the type is supported, so no report comes before the name's.
    std::string &name = rec.name;
    // A Variable is plain on one line only.
    plainLines_ = cls != T_TVARIABLE;
    plainBreaks_.clear();
    plainAt_ = lex_.line;
    const bool plain = plainBody(plainText_.c_str(), pos, tokens, cls, type, rec, name, nameEnd);
    plainLines_ = false;
    if (!plain) return false;
    const size_t end = pos;

    rec.typeTok = cls;
    rec.type = type;
    rec.typeName = tok_.v.text.empty() ? tok_.text : tok_.v.text;
    typeAction(r_, rec, lex_.line);
    lex_.takePlain(nameEnd, before + 1);
    nameAction(r_, rec, name, 0, lex_.line, true);
    size_t at = nameEnd;
    for (const size_t b : plainBreaks_) {
        lex_.takePlainLine(b - at);
        at = b + ((plainText_[b] == '\r' && plainText_[b + 1] == '\n') ? 2 : 1);
    }
    lex_.takePlain(end - at, tokens);
    lex_.endPlainRecord();
    out = buildRecord(r_, rec, lex_.prevRecordText);
    freeSups(rec.sups);
    return true;
}

// Line ends before the next argument of a plain record of a model read:
// each is stepped over as the lexer steps over it (CR, LF or CR LF), the
// tokens then counted on the new line.
void Parser::plainLineEnds(const char *text, size_t &pos, int &tokens) {
    if (!plainLines_) return;
    for (;;) {
        size_t j = pos;
        while (text[j] == ' ' || text[j] == '\t')
            ++j;
        if (text[j] != '\r' && text[j] != '\n') {
            // The blanks before the token are passed once.
            pos = j;
            return;
        }
        plainBreaks_.push_back(j);
        j += (text[j] == '\r' && text[j + 1] == '\n') ? 2 : 1;
        pos = j;
        ++plainAt_;
        tokens = 0;
    }
}

// The arguments of a plain record up to its ";" (depth 0) or a list up to
// its "}"; false at any token the general reader must see.
bool Parser::plainArguments(const char *text, size_t &pos, int &tokens, std::vector<Value> &list, int depth) {
    PlainToken t;
    for (;;) {
        plainLineEnds(text, pos, tokens);
        if (!plainToken(text, pos, t, plainLines_)) return false;
        ++tokens;
        Raw raw;
        switch (t.kind) {
        case PT_INT:
            raw = R_INT;
            break;
        case PT_REAL:
            raw = R_REAL;
            break;
        case PT_IDENT:
            raw = R_IDENT;
            break;
        case PT_STAR:
            raw = R_SYSNAME;
            break;
        case PT_CHAR:
            if (t.c == '{') {
                if (depth >= 8) return false;
                Value inner;
                inner.kind = K_LIST;
                inner.list.reserve(plainLines_ ? 4 : 16);
                if (depth == 0) {
                    inner.line = plainAt_;
                    inner.tokenPos = tokens;
                }
                if (!plainArguments(text, pos, tokens, inner.list, depth + 1)) return false;
                list.push_back(std::move(inner));
                continue;
            }
            return (t.c == '}' && depth > 0) || (t.c == ';' && depth == 0);
        default:
            return false;
        }
        // Made in place: the token text is copied once.
        Value &v = list.emplace_back();
        const size_t n = t.end - t.start;
        setText(v.text, text + t.start, n);
        if (t.kind == PT_IDENT || t.kind == PT_STAR) {
            // As argumentValue makes a name.
            if (n > KX_TEXTVALUE_MAX) return false;
            v.kind = t.kind == PT_IDENT ? K_NAME | K_TEXT | K_NAMECHARS : K_NAME | K_TEXT;
        } else if (t.kind == PT_INT && n <= 9 && text[t.start] != '-') {
            // As argumentValue makes an integer of up to nine digits: an
            // int32 at once, and a name too (digits are name characters).
            int32_t x = 0;
            for (size_t k = t.start; k < t.end; ++k)
                x = x * 10 + (text[k] - '0');
            v.integer = x;
            v.real = x;
            v.kind = K_INT | K_REAL | K_NAME | K_TEXT | K_NAMECHARS;
        } else {
            int error = 0;
            if (!argumentValue(raw, v.text, v, error)) return false;
        }
        v.line = plainAt_;
        v.tokenPos = tokens;
    }
}

kx_OBJ Parser::parseSingle() {
    kx_OBJ plain = nullptr;
    if (r_.singleText && plainSingle(r_.singleText, plain)) return plain;
    lex_.reserveRecord();
    lex_.mode = 1;
    get(T_NONE);
    kx_OBJ o = nullptr;
    if (tok_.cls == T_COMMENT || (tok_.cls >= T_TPOINT && tok_.cls <= T_TUNKNOWN)) {
        o = record();
    } else {
        try {
            syntaxError(P_ARGS);
        } catch (const SyntaxStop &) {
        }
        return nullptr;
    }
    // Nothing may follow the record.
    lex_.mode = 1;
    get(T_NONE);
    if (tok_.cls != T_EOF) {
        try {
            syntaxError(P_FORMULA);
        } catch (const SyntaxStop &) {
        }
    }
    return o;
}

} // namespace

void parseModel(Reader &r) {
    Parser p(r);
    try {
        p.parseModel();
    } catch (const ParseEnd &) {
    }
}

kx_OBJ parseSingleRecord(Reader &r) {
    Parser p(r);
    try {
        return p.parseSingle();
    } catch (const ParseEnd &) {
        return nullptr;
    }
}

} // namespace kxr
