// Object record text: one object written as the record of the model text
// file, wrapped at 72 columns, with the real formats of its pattern letters,
// its tags, attributes and remark.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/class_records.h"
#include "core/kx_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/formula.h"
#include "kxkernel/model.h"
#include "kxkernel/model_file.h"
#include "kxkernel/object.h"
#include "kxkernel/value_rules.h"
#include "modelfile/model_text.h"

namespace {

constexpr int kRecordWidth = 72;
constexpr int kRecordIndent = 4;
constexpr double kAbsentBound = 1.7976931348623157e308;

// Number texts in the C locale whatever the process locale: to_chars
// formats as printf does in the "C" locale.
// Fixed decimals the quick way, where that gives the same text: the value
// scaled by 10^decimals is rounded to an integer and written with its
// point. The scaled value is off the exact product by half a unit in its
// last place at most, so the rounding agrees with the exact decimal rounding
// wherever the product is not that close to a half; near a half, and for
// values too large for the integer, false leaves the text to to_chars.
bool appendFixedQuick(std::string &s, double v, int decimals) {
    static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr unsigned long long kUnit[] = {1ull,         10ull,        100ull,     1000ull,
                                                   10000ull,     100000ull,    1000000ull, 10000000ull,
                                                   100000000ull, 1000000000ull};
    if (decimals < 0 || decimals > 9) return false;
    const double r = std::fabs(v) * kScale[decimals];
    if (!(r < 1e15)) return false; // also NaN and the infinities
    const double whole = std::floor(r);
    const double frac = r - whole; // exact below 2^52
    if (std::fabs(frac - 0.5) <= r * 1e-15) return false;
    const unsigned long long n = static_cast<unsigned long long>(whole) + (frac > 0.5 ? 1 : 0);
    char buf[48];
    char *p = buf;
    if (std::signbit(v)) *p++ = '-';
    p = std::to_chars(p, buf + sizeof buf, n / kUnit[decimals]).ptr;
    if (decimals > 0) {
        *p++ = '.';
        unsigned long long f = n % kUnit[decimals];
        for (int k = decimals - 1; k >= 0; --k) {
            p[k] = char('0' + f % 10);
            f /= 10;
        }
        p += decimals;
    }
    s.append(buf, p);
    return true;
}

void appendNumber(std::string &s, double v, std::chars_format fmt, int precision) {
    if (fmt == std::chars_format::fixed && appendFixedQuick(s, v, precision)) return;
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
    if (r.ec == std::errc()) s.append(buf, r.ptr);
}

// A value in fixed decimals as long as the text carries it (three
// significant figures); a smaller value, such as a tiny weight, is written
// with the digits it needs to read back, never as a silent 0.
void appendCarried(std::string &s, double v, int decimals) {
    const size_t at = s.size();
    appendNumber(s, v, std::chars_format::fixed, decimals);
    // From 1000 units of the last decimal up, the text (half a unit off at
    // most) always carries the value to 1e-3 of itself.
    static constexpr double kCarried[] = {1e3,  1e2,  1e1,  1e0,  1e-1, 1e-2, 1e-3,
                                          1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
    if (decimals >= 0 && decimals <= 12 && std::fabs(v) >= kCarried[decimals]) return;
    double back = 0.0;
    const auto r = std::from_chars(s.data() + at, s.data() + s.size(), back);
    if (v != 0.0 && std::isfinite(v) && (r.ec != std::errc() || std::fabs(back - v) > 1e-3 * std::fabs(v))) {
        s.resize(at);
        appendNumber(s, v, std::chars_format::general, 16);
    }
}

void appendInt(std::string &s, long long v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// The decimal places of unit weights by unit-weight kind (per point, length,
// area, volume) for a units code.
int unitWtDecPlaces(int units, int kind) {
    static const int table[3][4] = {{2, 2, 2, 2}, {5, 5, 5, 5}, {2, 3, 4, 5}};
    const int row = (units >= 3 && units <= 5) ? 1 : (units >= 6 && units <= 8) ? 2 : 0;
    if (kind < 0 || kind > 3) kind = 0;
    return table[row][kind];
}

// The line builder of a record: pieces are never split; a piece that would
// pass the width starts a new line at the indent.
struct LineBuilder {
    std::string &out;
    int column = 0;
    int width = kRecordWidth;
    int indent = kRecordIndent;
    bool fullPrecision = true;
    int places = 3;
    int sigFigures = 10;
    double switchValue = 0.0;

    explicit LineBuilder(std::string &o) : out(o) {}

    void newLine() {
        out += '\n';
        out.append(size_t(indent > 0 ? indent : 0), ' ');
        column = indent;
    }
    void piece(std::string_view s) {
        if (column + int(s.size()) > width) newLine();
        out.append(s);
        column += int(s.size());
    }
};

// The name written for a support.
const char *supportName(kx_OBJ s) {
    if (!s) return kx_INVALIDOBJECT_NAME;
    return s->name;
}

// A literal real in the format of its pattern letter; eight decimals for
// the knots that ask for them.
void realPiece(LineBuilder &b, double v, char letter, bool eightDecimals) {
    std::string s = " ";
    if (b.fullPrecision) {
        appendNumber(s, v, std::chars_format::general, 16);
    } else {
        switch (letter) {
        case 'K':
            appendNumber(s, v, std::chars_format::general, 7);
            break;
        case 'd':
            appendNumber(s, v, std::chars_format::fixed, 4);
            break;
        case 'f':
            if (std::abs(v) > b.switchValue)
                appendNumber(s, v, std::chars_format::scientific, b.sigFigures);
            else
                appendNumber(s, v, std::chars_format::fixed, b.places);
            break;
        default:
            appendCarried(s, v, eightDecimals ? 8 : 6);
            break;
        }
    }
    b.piece(s);
}

// One SDARS item written for a real letter: a Real-object (or any) support
// by its name, a literal by the letter's format. A missing item writes
// nothing, so the record reads back as short of values rather than wrong.
void realItem(LineBuilder &b, kx_OBJ o, int pos, char letter, bool eightDecimals = false) {
    s_RealSupItem it;
    if (kx_GetRealSuppAtSDARS(&o->sups, pos, &it) != 0) return;
    if (it.kind & 1) {
        std::string s = " ";
        s += supportName(it.value.obj);
        b.piece(s);
    } else {
        realPiece(b, it.value.real, letter, eightDecimals);
    }
}

void objectItem(LineBuilder &b, kx_OBJ o, int pos) {
    s_RealSupItem it;
    if (kx_GetRealSuppAtSDARS(&o->sups, pos, &it) != 0) return;
    if (it.kind & 1) {
        std::string s = " ";
        s += supportName(it.value.obj);
        b.piece(s);
    } else {
        realPiece(b, it.value.real, 'f', false);
    }
}

void quotedPieces(LineBuilder &b, const char *text) {
    b.piece(" ");
    std::string s = "\"";
    s += kxi::oneLineText(text, true);
    s += '"';
    b.piece(s);
}

// The "A:" tags of the object's attributes, each on a new line.
bool attributeTags(LineBuilder &b, kx_OBJ o) {
    const int n = kx_GetObjectAttrCount(o);
    std::string value;
    for (int i = 0; i < n; ++i) {
        s_AttributeDef *def = nullptr;
        if (kx_GetObjectAttr(o, i, &def) != 0 || !def) continue;
        const char *name = nullptr;
        int kind = 0, props = 0;
        kx_GetAttributeData(def, &name, &kind, &props);
        if (props & KX_ATTR_TEMPORARY) continue;
        const int len = kx_FormatAttributeValue(o, def, nullptr, 0);
        if (len < 0) continue;
        value.resize(size_t(len) + 1);
        kx_FormatAttributeValue(o, def, value.data(), value.size());
        value.resize(size_t(len));
        b.newLine();
        std::string tag = "A:";
        tag += name ? name : "";
        tag += '(';
        tag += value;
        tag += ')';
        // The tag starts its own line already: a long one runs past the
        // width there rather than leaving an empty line before it.
        b.out.append(tag);
        b.column += int(tag.size());
    }
    return true;
}

// Pieces 1 and 5 to 10 of the head, with 2 to 4 for the types that have
// them; returns the number of leading pattern letters the display integers
// stand for.
int headPieces(LineBuilder &b, kx_OBJ o) {
    const char *typeName = kx_GetTypeName(o->type);
    std::string s = typeName ? typeName : "";
    s += ' ';
    s += o->name;
    b.piece(s);
    int p0 = 0;
    if (kx_IsVisibleType(o->type)) {
        s.assign(1, ' ');
        appendInt(s, o->colour);
        s += ' ';
        appendInt(s, o->vis);
        b.piece(s);
        int32_t div[6] = {};
        int count = 0;
        if (kx_GetObjectDivisions(o, div, &count) && count > 0) {
            s.clear();
            for (int i = 0; i + 1 < count; i += 2) {
                s += ' ';
                appendInt(s, div[i]);
                s += 'x';
                appendInt(s, div[i + 1]);
            }
            b.piece(s);
            p0 = count;
        }
        int32_t orient = 0;
        if (kx_GetObjectOrient(o, &orient)) {
            b.piece(orient ? " 1" : " 0");
            p0 += 1;
        }
    }
    if (o->layer != 0) {
        s.assign(1, ' ');
        s += "L:";
        appendInt(s, o->layer);
        b.piece(s);
    }
    if (o->unitWt != 0.0) {
        s.assign(1, ' ');
        s += "W:";
        if (b.fullPrecision) {
            appendNumber(s, o->unitWt, std::chars_format::general, 15);
        } else {
            const int units = o->model ? o->model->units : 0;
            appendCarried(s, o->unitWt, unitWtDecPlaces(units, kx_GetTypeUnitWtKind(o->type)) + 2);
        }
        b.piece(s);
    }
    if (o->flags & KXOF_LOCKED) b.piece(" R:1");
    attributeTags(b, o);
    if (o->remark && o->remark[0]) quotedPieces(b, o->remark);
    b.piece(" /");
    return p0;
}

void dimensionLetters(LineBuilder &b, kx_OBJ o) {
    s_UnitDimensions d{};
    if (kx_GetRealUnitDimensions(o, &d) != 0) return;
    static const char letters[4] = {'L', 'M', 'T', 'I'};
    for (int k = 0; k < 4; ++k) {
        if (d.power[k] == 0) continue;
        std::string s = " ";
        s += letters[k];
        if (d.power[k] != 1) {
            s += '^';
            appendInt(s, d.power[k]);
        }
        b.piece(s);
    }
}

bool isAbsentBound(kx_OBJ o, int pos, double absent) {
    s_RealSupItem it;
    if (kx_GetRealSuppAtSDARS(&o->sups, pos, &it) != 0) return true;
    return it.kind == KXRS_LITERAL && it.value.real == absent;
}

void variableArguments(LineBuilder &b, kx_OBJ o) {
    s_UnitDimensions d{};
    kx_GetRealUnitDimensions(o, &d);
    const int lp = d.power[0];
    const char letter = lp == -1 ? 'K' : lp == 1 ? 'f' : 't';
    realItem(b, o, 0, letter);
    dimensionLetters(b, o);
    const bool hasMin = !isAbsentBound(o, 1, -kAbsentBound);
    const bool hasMax = !isAbsentBound(o, 2, kAbsentBound);
    if (hasMin || hasMax) {
        b.piece(" (");
        if (hasMin) realItem(b, o, 1, letter);
        b.piece(",");
        if (hasMax) realItem(b, o, 2, letter);
        b.piece(" )");
    }
}

void formulaArguments(LineBuilder &b, kx_OBJ o) {
    b.piece(" { ");
    const kxi::RealExt *ext = o->ext ? kxi::realExt(o) : nullptr;
    if (ext && ext->code && ext->codeLen > 0) {
        const int need = kx_PrintFormulaCode(ext->code, ext->codeLen, o, nullptr, 0);
        if (need > 0) {
            std::string text(size_t(need), '\0');
            if (kx_PrintFormulaCode(ext->code, ext->codeLen, o, text.data(), text.size()) == 0) {
                text.resize(std::strlen(text.c_str()));
                b.piece(text);
            }
        }
    }
    b.piece(" }");
    dimensionLetters(b, o);
}

// Size of a LtNURBSurf's control net from its own record, as the surface's
// evaluator sizes it: the u count is its eighth integer, the v count the
// number of points of its third list over it. False when the two do not
// fit (the net is not available), in which case knots are written with six
// decimals.
bool surfaceNetSize(kx_OBJ o, int *nu, int *nv) {
    int32_t points = 0;
    if (kx_GetObjectVLListSize(o, 2, &points) != 0) return false;
    *nu = kx_GetAtSDAI(&o->ints, 7);
    if (*nu < 1 || points < *nu || points % *nu) return false;
    *nv = points / *nu;
    return *nv > 0;
}

struct InteriorKnots {
    int lo1 = 1, hi1 = 0, lo2 = 1, hi2 = 0;
    bool contains(int pos) const { return (pos >= lo1 && pos <= hi1) || (pos >= lo2 && pos <= hi2); }
};

void patternArguments(LineBuilder &b, kx_OBJ o, int p0) {
    char pattern[64] = {};
    const int len = kx_GetTypePattern(o->type, pattern);
    const char *typeName = kx_GetTypeName(o->type);
    const std::string_view tn = typeName ? typeName : "";
    const bool knotType = tn == "KnotList" || tn == "KnotList2";
    const bool rowBreaks = tn == "BSurf" || tn == "NURBSurf";
    InteriorKnots interior;
    if (tn == "LtNURBSurf") {
        int nu = 0, nv = 0;
        if (surfaceNetSize(o, &nu, &nv)) {
            const int ku = std::min(kx_GetAtSDAI(&o->ints, 5) + 1, nu);
            const int kv = std::min(kx_GetAtSDAI(&o->ints, 6) + 1, nv);
            interior = {ku + 4, nu + 3, ku + 4 + nu + kv, ku + 3 + nu + nv};
        }
    }
    int rowLen = kx_GetAtSDAI(&o->ints, 7);
    if (rowLen <= 0) rowLen = 1;

    int sd = 0, ip = p0, sp = 0;
    auto letter = [&](char c) {
        if (c == 'K' || c == 'd' || c == 'f' || c == 't') {
            realItem(b, o, sd, c, c == 't' && (knotType || interior.contains(sd)));
            ++sd;
        } else if (c == 'i' || c == 'T' || c == 'b') {
            if (ip < o->ints.count) {
                char buf[24];
                const int v = o->ints.data[ip];
                std::string s = " ";
                if (c == 'b') {
                    // " %3d": right-aligned in three columns.
                    const auto r = std::to_chars(buf, buf + sizeof buf, v);
                    const int n = int(r.ptr - buf);
                    if (n < 3) s.append(size_t(3 - n), ' ');
                    s.append(buf, r.ptr);
                } else {
                    appendInt(s, v);
                }
                b.piece(s);
            }
            ++ip;
        } else if (c == 'g') {
            if (sp < o->strs.count) quotedPieces(b, o->strs.data[sp] ? o->strs.data[sp] : "");
            ++sp;
        } else {
            objectItem(b, o, sd);
            ++sd;
        }
    };

    int list = 0;
    for (int i = p0; i < len; ++i) {
        const char c = pattern[i];
        if (c != '(') {
            letter(c);
            continue;
        }
        const char *close = std::strchr(pattern + i, ')');
        const int end = close ? int(close - pattern) : len;
        int32_t size = 0;
        kx_GetObjectVLListSize(o, list++, &size);
        b.newLine();
        b.piece("{");
        b.indent += 1;
        for (int item = 0; item < size; ++item) {
            for (int k = i + 1; k < end; ++k)
                letter(pattern[k]);
            if (item + 1 < size && rowBreaks && sd % rowLen == 0) b.newLine();
        }
        b.indent -= 1;
        b.piece(" }");
        i = end;
    }
}

// A record kept as read (an object in a syntax error) is written back as it
// is; one that lost its closing ";" gets it back, so the records after it
// are not swallowed when the file is read.
void storedRecord(std::string &out, std::string_view text) {
    const size_t start = out.size();
    out += text;
    size_t end = out.size();
    while (end > start &&
           (out[end - 1] == ' ' || out[end - 1] == '\t' || out[end - 1] == '\n' || out[end - 1] == '\r'))
        --end;
    if (end == start || out[end - 1] != ';') out += " ;";
}

// The exact bytes of a record refused for a NUL byte, when the object keeps
// them; a comment line is given back as it was, a record with its ';'.
bool storedRecordBytes(kx_OBJ o, std::string &out) {
    if (!o->model) return false;
    s_AttributeDef *def = nullptr;
    int size = 0;
    if (kx_FindAttribute(o->model, kxi::kRecordBytesName, &def) != 0 || kx_HasAttrInstance(o, def) != 0 ||
        kx_GetAttributeSize(o, def, &size) != 0 || size <= 0)
        return false;
    std::string bytes(size_t(size), '\0');
    if (kx_GetBytesAttribute(o, def, bytes.data(), bytes.size()) != 0) return false;
    if (o->type == 0)
        out += bytes;
    else
        storedRecord(out, bytes);
    return true;
}

} // namespace

namespace kxi {

std::string oneLineText(const char *s, bool quotes) {
    std::string t = s ? s : "";
    for (char &c : t) {
        if (c == '\r' || c == '\n')
            c = ' ';
        else if (quotes && c == '"')
            c = '\'';
    }
    return t;
}

bool appendObjectRecord(kx_OBJ o, int precision, std::string &out) {
    try {
        // An object in a syntax error without a stored text (its error was
        // set by hand) has nothing to give back, and is formatted instead.
        if (kx_HasSyntaxError(o) && storedRecordBytes(o, out)) return true;
        if (kx_HasSyntaxError(o) && o->remark && o->remark[0]) {
            storedRecord(out, o->remark);
            return true;
        }
        if (o->type == 0) {
            out += "// ";
            out += oneLineText(kx_GetAtSDASPtr(&o->strs, 0), false);
            return true;
        }
        LineBuilder b(out);
        b.fullPrecision = precision == -1;
        if (!b.fullPrecision && o->model) {
            b.places = o->model->places;
            double largest = 0.0;
            b.sigFigures = kx_GetModelSignificantFigures(o->model, &largest);
            BBox box;
            b.switchValue = kx_GetModelBBox(o->model, 0, &box) ? largest : 0.0;
        }
        const int p0 = headPieces(b, o);
        if (o->type == KX_TYPE_VARIABLE)
            variableArguments(b, o);
        else if (o->type == KX_TYPE_FORMULA)
            formulaArguments(b, o);
        else
            patternArguments(b, o, p0);
        b.piece(" ;");
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kxi

extern "C" {

int kx_GetObjectSyntax(kx_OBJ obj, int precision, char *buffer) {
    if (!obj) return 0;
    std::string text;
    if (!kxi::appendObjectRecord(obj, precision, text)) return buffer ? 2 : 0;
    if (!buffer) return int(text.size()) + 1;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

int kx_WriteObjectAttributes(kx_OBJ obj, KXRecordLine *line) {
    if (!obj || !line) return 0;
    try {
        std::string text;
        LineBuilder b(text);
        b.column = line->column;
        b.width = line->width > 0 ? line->width : kRecordWidth;
        b.indent = line->indent;
        attributeTags(b, obj);
        if (line->buffer && line->bufSize > 0) {
            const size_t at = size_t(line->length) < line->bufSize ? size_t(line->length) : line->bufSize - 1;
            const size_t room = line->bufSize - 1 - at;
            const size_t n = text.size() < room ? text.size() : room;
            std::memcpy(line->buffer + at, text.data(), n);
            line->buffer[at + n] = '\0';
        }
        line->length += int32_t(text.size());
        line->column = b.column;
        return 0;
    } catch (...) {
        return 2;
    }
}

} // extern "C"
