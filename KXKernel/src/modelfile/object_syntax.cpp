// Object record text: one object written as the record of the model text
// file, wrapped at 72 columns, with the real formats of its pattern letters,
// its tags, attributes and remark.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
// formats as printf does in the "C" locale. The writers below put a number
// into a buffer of kNumberRoom characters at least and return the end of
// its text (the start when it does not fit, so nothing is written).
constexpr size_t kNumberRoom = 400;

// Fixed decimals the quick way, where that gives the same text: the value
// scaled by 10^decimals is rounded to an integer and written with its
// point. The scaled value is off the exact product by half a unit in its
// last place at most, so the rounding agrees with the exact decimal rounding
// wherever the product is not that close to a half; near a half, and for
// values too large for the integer, null leaves the text to to_chars.
char *putFixedQuick(char *p, double v, int decimals) {
    static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr long long kUnit[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (decimals < 0 || decimals > 9) return nullptr;
    const double r = std::fabs(v) * kScale[decimals];
    if (!(r < 1e15)) return nullptr;                   // also NaN and the infinities
    const long long whole = static_cast<long long>(r); // r >= 0: its floor
    const double frac = r - double(whole);             // exact below 2^52
    if (std::fabs(frac - 0.5) <= r * 1e-15) return nullptr;
    const long long n = whole + (frac > 0.5 ? 1 : 0);
    if (std::signbit(v)) *p++ = '-';
    p = std::to_chars(p, p + 24, n / kUnit[decimals]).ptr;
    if (decimals > 0) {
        *p++ = '.';
        // The decimals, two at a time from the last.
        auto f = static_cast<uint32_t>(n % kUnit[decimals]);
        char *q = p + decimals;
        int k = decimals;
        for (; k >= 2; k -= 2) {
            const uint32_t two = f % 100;
            f /= 100;
            q -= 2;
            q[0] = kPairs[2 * two];
            q[1] = kPairs[2 * two + 1];
        }
        if (k) *--q = char('0' + f);
        p += decimals;
    }
    return p;
}

// "%.*g" the quick way for the values it writes without an exponent: the
// value's decimal exponent x (from 1e-4 up to below 10^precision) gives the
// scale 10^d, d = precision - 1 - x, that makes its rounded significand the
// integer m of precision digits; fma gives the exact rest of the scaled
// value over m, which decides the rounding. m is then written with its
// point and without trailing zeros, as %g writes it. A rest too near a
// half, or an m that is not of precision digits (a rounding up to the next
// power, an exponent off by one), leaves the text to to_chars.
char *putGeneralQuick(char *p, double v, int precision) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr long long kDigitsFrom[] = {1,
                                                10,
                                                100,
                                                1000,
                                                10000,
                                                100000,
                                                1000000,
                                                10000000,
                                                100000000,
                                                1000000000,
                                                10000000000,
                                                100000000000,
                                                1000000000000,
                                                10000000000000,
                                                100000000000000,
                                                1000000000000000,
                                                10000000000000000,
                                                100000000000000000};
    if (precision < 1 || precision > 17) return nullptr;
    if (v == 0.0) {
        if (std::signbit(v)) *p++ = '-';
        *p++ = '0';
        return p;
    }
    const double a = std::fabs(v);
    if (!(a >= 1e-4 && a < kPow10[precision])) return nullptr; // also NaN and the infinities
    // x: the decimal exponent of a, from the powers of ten around it.
    int x = -4;
    if (a >= 1.0) {
        x = 0;
        while (x + 1 < precision && a >= kPow10[x + 1])
            ++x;
    } else {
        while (x < -1 && a * kPow10[-x - 1] >= 1.0)
            ++x;
    }
    const int d = precision - 1 - x;
    const double scale = kPow10[d];
    const double r = a * scale;
    if (!(r < 9e18)) return nullptr;
    long long m = static_cast<long long>(r); // exact: r is an integer from 2^52 up
    double rest = std::fma(a, scale, -double(m));
    if (rest >= 0.5) {
        ++m;
        rest -= 1.0;
    } else if (rest < -0.5) {
        --m;
        rest += 1.0;
    }
    if (!(std::fabs(rest) < 0.5 - 1e-6)) return nullptr;
    if (m < kDigitsFrom[precision - 1] || m >= kDigitsFrom[precision]) return nullptr;
    char digits[24];
    const char *end = std::to_chars(digits, digits + sizeof digits, m).ptr; // precision digits
    // Trailing zeros of the decimals go.
    const char *point = digits + (x >= 0 ? x + 1 : 0);
    while (end > point && end[-1] == '0')
        --end;
    if (std::signbit(v)) *p++ = '-';
    const char *c = digits;
    if (x >= 0) {
        while (c < point)
            *p++ = *c++;
        if (c == end) return p;
        *p++ = '.';
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int k = -1; k > x; --k)
            *p++ = '0';
    }
    while (c < end)
        *p++ = *c++;
    return p;
}

char *putNumber(char *p, double v, std::chars_format fmt, int precision) {
    const auto r = std::to_chars(p, p + kNumberRoom, v, fmt, precision);
    return r.ec == std::errc() ? r.ptr : p;
}

char *putFixed(char *p, double v, int decimals) {
    if (char *q = putFixedQuick(p, v, decimals)) return q;
    return putNumber(p, v, std::chars_format::fixed, decimals);
}

char *putGeneral(char *p, double v, int precision) {
    if (char *q = putGeneralQuick(p, v, precision)) return q;
    return putNumber(p, v, std::chars_format::general, precision);
}

// A value in fixed decimals as long as the text carries it (three
// significant figures); a smaller value, such as a tiny weight, is written
// with the digits it needs to read back, never as a silent 0.
char *putCarried(char *p, double v, int decimals) {
    char *q = putFixed(p, v, decimals);
    // From 1000 units of the last decimal up, the text (half a unit off at
    // most) always carries the value to 1e-3 of itself.
    static constexpr double kCarried[] = {1e3,  1e2,  1e1,  1e0,  1e-1, 1e-2, 1e-3,
                                          1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
    if (decimals >= 0 && decimals <= 12 && std::fabs(v) >= kCarried[decimals]) return q;
    if (v == 0.0 || !std::isfinite(v)) return q;
    double back = 0.0;
    const auto r = std::from_chars(p, q, back);
    if (r.ec != std::errc() || std::fabs(back - v) > 1e-3 * std::fabs(v)) q = putGeneral(p, v, 16);
    return q;
}

char *putInt(char *p, long long v) { return std::to_chars(p, p + 24, v).ptr; }

// Full precision: the fewest digits that read back as the very same double
// (the largest double, a negative zero and the subnormals included), in the
// shorter of the plain and the exponent form.
char *putShortest(char *p, double v) {
    const auto r = std::to_chars(p, p + kNumberRoom, v);
    return r.ec == std::errc() ? r.ptr : p;
}

void appendInt(std::string &s, long long v) {
    char buf[24];
    s.append(buf, putInt(buf, v));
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
// pass the width starts a new line at the indent. The pieces gather in a
// buffer of the writer's, written in place (a number is formatted where it
// stays), and go to the record text in blocks: flush() hands on what is
// pending, and is due before the record text is used.
struct LineBuilder {
    std::string &out;
    std::vector<char> &text;
    char *base;         // text's characters
    size_t capacity;    // and their count
    size_t pending = 0; // characters of text not yet in out
    int column = 0;
    int width = kRecordWidth;
    int indent = kRecordIndent;
    bool fullPrecision = true;
    int places = 3;
    int sigFigures = 10;
    double switchValue = 0.0;
    double lengthBudget = 0.0; // how far a written length may lie from its value

    LineBuilder(std::string &o, std::vector<char> &t) : out(o), text(t), base(t.data()), capacity(t.size()) {}

    void flush() {
        out.append(base, pending);
        pending = 0;
    }
    size_t blanks() const { return size_t(indent > 0 ? indent : 0); }
    // Room for a piece of up to n characters and a line break before it
    // (the room for the break is checked on the slow path only when the
    // indent passes 63 blanks).
    char *room(size_t n) {
        if (capacity - pending < n + 64 || indent > 63) makeRoom(n + 1 + blanks());
        return base + pending;
    }
    [[gnu::noinline]] void makeRoom(size_t need) {
        if (capacity - pending >= need) return;
        flush();
        if (capacity < need) {
            text.resize(need);
            base = text.data();
            capacity = text.size();
        }
    }
    // The n characters written at room()'s answer become a piece, moved to
    // a new line when they would pass the width.
    void placed(size_t n) {
        char *at = base + pending;
        if (column + int(n) > width) {
            const size_t k = blanks();
            std::memmove(at + 1 + k, at, n);
            at[0] = '\n';
            std::memset(at + 1, ' ', k);
            pending += 1 + k;
            column = indent;
        }
        pending += n;
        column += int(n);
    }
    void newLine() {
        char *at = room(0);
        const size_t k = blanks();
        at[0] = '\n';
        std::memset(at + 1, ' ', k);
        pending += 1 + k;
        column = indent;
    }
    // Characters written at room()'s answer that follow the line as they
    // are, whatever the width.
    void unbroken(size_t n) {
        pending += n;
        column += int(n);
    }
    void piece(const char *s, size_t n) {
        std::memcpy(room(n), s, n);
        placed(n);
    }
    void piece(std::string_view s) { piece(s.data(), s.size()); }
    // A blank and a name as one piece.
    void blankAndName(const char *name) {
        const size_t n = std::strlen(name);
        char *at = room(n + 1);
        at[0] = ' ';
        std::memcpy(at + 1, name, n);
        placed(n + 1);
    }
};

// The name written for a support.
const char *supportName(kx_OBJ s) {
    if (!s) return kx_INVALIDOBJECT_NAME;
    return s->name;
}

// A number that is not a length (an angle, a parameter, a ratio, a scale,
// a tolerance exponent) in its letter's format when that text reads back as
// the same number, else in the fewest digits that do: the model's places
// are for lengths, and a save and a read must not move an object placed by
// an angle (a point 10 m from its centre moves 0.01 mm with an angle cut to
// four decimals).
template <class Format>
char *putExact(char *p, double v, Format format) {
    char *q = format(p);
    if (!std::isfinite(v)) return q;
    double back = 0.0;
    const auto r = std::from_chars(p, q, back);
    if (r.ec == std::errc() && r.ptr == q && back == v) return q;
    const auto shortest = std::to_chars(p, p + kNumberRoom, v);
    return shortest.ec == std::errc() ? shortest.ptr : q;
}

// A length in places mode: the model's places (or significant figures)
// when that text lies within the length budget of the value, a thousandth
// of the model's distance tolerance; else with the decimals the budget
// needs. With no tolerance (0) there is no budget, and a text that does not
// read back as the same number gives way to the fewest digits that do. So a
// model reopens with the geometry it was saved with, whatever its places:
// a length rounded to a millimetre can move a surface enough to fail what
// was built on it.
char *putLength(char *p, double v, const LineBuilder &b) {
    char *q = std::abs(v) > b.switchValue ? putNumber(p, v, std::chars_format::scientific, b.sigFigures)
                                          : putFixed(p, v, b.places);
    if (!std::isfinite(v)) return q;
    auto within = [&](const char *end) {
        double back = 0.0;
        const auto r = std::from_chars(p, end, back);
        return r.ec == std::errc() && r.ptr == end && (back == v || std::fabs(back - v) <= b.lengthBudget);
    };
    if (within(q)) return q;
    if (b.lengthBudget > 0.0) {
        // 0.5e-d within the budget.
        const double d = std::ceil(-std::log10(2.0 * b.lengthBudget));
        if (d > b.places && d <= 40) {
            q = putFixed(p, v, int(d));
            if (within(q)) return q;
        }
    }
    return putShortest(p, v);
}

// A literal real in the format of its pattern letter; eight decimals for
// the knots that ask for them. 'f' is a length, written to the model's
// places; 'r' a real of an 'f' letter that is not a length.
void realPiece(LineBuilder &b, double v, char letter, bool eightDecimals) {
    char *const buf = b.room(1 + kNumberRoom);
    buf[0] = ' ';
    char *const p = buf + 1;
    char *q = p;
    if (b.fullPrecision) {
        q = putShortest(p, v);
    } else {
        switch (letter) {
        case 'K':
            q = putExact(p, v, [&](char *at) { return putGeneral(at, v, 7); });
            break;
        case 'd':
            q = putExact(p, v, [&](char *at) { return putFixed(at, v, 4); });
            break;
        case 'f':
            q = putLength(p, v, b);
            break;
        default:
            q = putExact(p, v, [&](char *at) { return putCarried(at, v, eightDecimals ? 8 : 6); });
            break;
        }
    }
    b.placed(size_t(q - buf));
}

// The reals of 'f' letters that are not lengths: an MCurve's end ratios,
// an ExpdCurve's axis code, a CvContours' curve parameters.
char realLetter(kx_OBJ o, char letter) {
    if (letter != 'f') return letter;
    switch (o->type) {
    case KX_TYPE_MCURVE:
    case KX_TYPE_EXPDCURVE:
    case KX_TYPE_CVCONTOURS:
        return 'r';
    default:
        return letter;
    }
}

// One SDARS item written for a real letter: a Real-object (or any) support
// by its name, a literal by the letter's format. A missing item writes
// nothing, so the record reads back as short of values rather than wrong.
[[gnu::always_inline]] inline void realItem(LineBuilder &b, kx_OBJ o, int pos, char letter,
                                            bool eightDecimals = false) {
    s_RealSupItem it;
    if (kx_GetRealSuppAtSDARS(&o->sups, pos, &it) != 0) return;
    if (it.kind & 1)
        b.blankAndName(supportName(it.value.obj));
    else
        realPiece(b, it.value.real, realLetter(o, letter), eightDecimals);
}

void objectItem(LineBuilder &b, kx_OBJ o, int pos) { realItem(b, o, pos, 'f'); }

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
    char shortValue[256];
    std::string longValue;
    for (int i = 0; i < n; ++i) {
        s_AttributeDef *def = nullptr;
        if (kx_GetObjectAttr(o, i, &def) != 0 || !def) continue;
        const char *name = nullptr;
        int kind = 0, props = 0;
        kx_GetAttributeData(def, &name, &kind, &props);
        if (props & KX_ATTR_TEMPORARY) continue;
        // Most values fit the short buffer at the first call; a longer one
        // is asked for again at its length.
        const int len = kx_FormatAttributeValue(o, def, shortValue, sizeof shortValue);
        if (len < 0) continue;
        const char *value = shortValue;
        if (size_t(len) >= sizeof shortValue) {
            longValue.resize(size_t(len) + 1);
            kx_FormatAttributeValue(o, def, longValue.data(), longValue.size());
            value = longValue.data();
        }
        b.newLine();
        // The tag starts its own line already: a long one runs past the
        // width there rather than leaving an empty line before it.
        const size_t nameLen = name ? std::strlen(name) : 0;
        const size_t n = 2 + nameLen + 1 + size_t(len) + 1;
        char *at = b.room(n);
        at[0] = 'A';
        at[1] = ':';
        if (nameLen) std::memcpy(at + 2, name, nameLen);
        at[2 + nameLen] = '(';
        if (len > 0) std::memcpy(at + 3 + nameLen, value, size_t(len));
        at[n - 1] = ')';
        b.unbroken(n);
    }
    return true;
}

// What a record needs to know of its type, looked up once a type for all
// the records of a write.
struct TypeFacts {
    bool known = false;
    bool visible = false;
    bool knotType = false;  // knots with eight decimals
    bool rowBreaks = false; // control points in rows of the u count
    bool ltNurbSurf = false;
    int patternLen = 0;
    int unitWtKind = 0;
    const char *name = nullptr;
    char pattern[64] = {};
};

void lookUpType(int type, TypeFacts &f) {
    f.known = true;
    f.patternLen = kx_GetTypePattern(type, f.pattern);
    f.name = kx_GetTypeName(type);
    const std::string_view tn = f.name ? f.name : "";
    f.knotType = tn == "KnotList" || tn == "KnotList2";
    f.rowBreaks = tn == "BSurf" || tn == "NURBSurf";
    f.ltNurbSurf = tn == "LtNURBSurf";
    f.visible = kx_IsVisibleType(type) != 0;
    f.unitWtKind = kx_GetTypeUnitWtKind(type);
}

// Pieces 1 and 5 to 10 of the head, with 2 to 4 for the types that have
// them; returns the number of leading pattern letters the display integers
// stand for.
int headPieces(LineBuilder &b, kx_OBJ o, const TypeFacts &type) {
    {
        const char *typeName = type.name ? type.name : "";
        const size_t tn = std::strlen(typeName), nn = std::strlen(o->name);
        char *at = b.room(tn + 1 + nn);
        std::memcpy(at, typeName, tn);
        at[tn] = ' ';
        std::memcpy(at + tn + 1, o->name, nn);
        b.placed(tn + 1 + nn);
    }
    char *buf = nullptr;
    int p0 = 0;
    if (type.visible) {
        char *q = buf = b.room(32);
        *q++ = ' ';
        q = putInt(q, o->colour);
        *q++ = ' ';
        // A visibility of 0 hides the object as -1 does; the record holds
        // no 0 (the reader refuses it), so it is written as -1.
        q = putInt(q, o->vis == 0 ? -1 : o->vis);
        b.placed(size_t(q - buf));
        int32_t div[6] = {};
        int count = 0;
        if (kx_GetObjectDivisions(o, div, &count) && count > 0) {
            q = buf = b.room(96);
            for (int i = 0; i + 1 < count; i += 2) {
                *q++ = ' ';
                q = putInt(q, div[i]);
                *q++ = 'x';
                q = putInt(q, div[i + 1]);
            }
            b.placed(size_t(q - buf));
            p0 = count;
        }
        int32_t orient = 0;
        if (kx_GetObjectOrient(o, &orient)) {
            b.piece(orient ? " 1" : " 0");
            p0 += 1;
        }
    }
    if (o->layer != 0) {
        char *q = buf = b.room(32);
        *q++ = ' ';
        *q++ = 'L';
        *q++ = ':';
        q = putInt(q, o->layer);
        b.placed(size_t(q - buf));
    }
    if (o->unitWt != 0.0) {
        char *q = buf = b.room(3 + kNumberRoom);
        *q++ = ' ';
        *q++ = 'W';
        *q++ = ':';
        if (b.fullPrecision) {
            q = putShortest(q, o->unitWt);
        } else {
            const int units = o->model ? o->model->units : 0;
            q = putCarried(q, o->unitWt, unitWtDecPlaces(units, type.unitWtKind) + 2);
        }
        b.placed(size_t(q - buf));
    }
    if (o->flags & KXOF_LOCKED) b.piece(" R:1");
    attributeTags(b, o);
    if (const char *remark = kxi::objRemark(o); remark && remark[0]) quotedPieces(b, remark);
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

void patternArguments(LineBuilder &b, kx_OBJ o, int p0, const TypeFacts &type) {
    const char *pattern = type.pattern;
    const int len = type.patternLen;
    const bool knotType = type.knotType;
    const bool rowBreaks = type.rowBreaks;
    InteriorKnots interior;
    if (type.ltNurbSurf) {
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
    auto letter = [&](char c) __attribute__((always_inline)) {
        if (c == 'K' || c == 'd' || c == 'f' || c == 't') {
            realItem(b, o, sd, c, c == 't' && (knotType || interior.contains(sd)));
            ++sd;
        } else if (c == 'i' || c == 'T' || c == 'b') {
            if (ip < o->ints.count) {
                char *const buf = b.room(32);
                char *q = buf;
                *q++ = ' ';
                const int v = o->ints.data[ip];
                if (c == 'b') {
                    // " %3d": right-aligned in three columns.
                    char digits[24];
                    const auto r = std::to_chars(digits, digits + sizeof digits, v);
                    const int n = int(r.ptr - digits);
                    for (int k = n; k < 3; ++k)
                        *q++ = ' ';
                    q = std::copy(digits, r.ptr, q);
                } else {
                    q = putInt(q, v);
                }
                b.placed(size_t(q - buf));
            }
            ++ip;
        } else if (c == 'g') {
            const SDAS &strs = kxi::objStrs(o);
            if (sp < strs.count) quotedPieces(b, strs.data[sp] ? strs.data[sp] : "");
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

// The formats of a model's reals in places mode, and the facts of the types
// met so far.
struct ObjectRecordWriter::Context {
    int precision = -1;
    kx_MODEL model = nullptr;
    bool modelKnown = false;
    int places = 3;
    int sigFigures = 10;
    double switchValue = 0.0;
    double lengthBudget = 0.0;
    std::vector<TypeFacts> types;
    TypeFacts other; // a type out of the table's range, looked up each time
    std::vector<char> pieces = std::vector<char>(8192);

    void useModel(kx_MODEL m) {
        if (modelKnown && m == model) return;
        model = m;
        modelKnown = true;
        places = 3;
        sigFigures = 10;
        switchValue = 0.0;
        lengthBudget = 0.0;
        if (!m) return;
        places = m->places;
        lengthBudget = m->tolerance > 0.0 ? m->tolerance * 1e-3 : 0.0;
        double largest = 0.0;
        sigFigures = kx_GetModelSignificantFigures(m, &largest);
        BBox box;
        switchValue = kx_GetModelBBox(m, 0, &box) ? largest : 0.0;
    }

    const TypeFacts &typeFacts(int type) {
        if (type < 0 || type > 4 * KX_NTYPES) {
            other = TypeFacts{};
            lookUpType(type, other);
            return other;
        }
        if (size_t(type) >= types.size()) types.resize(size_t(type) + 1);
        TypeFacts &f = types[size_t(type)];
        if (!f.known) lookUpType(type, f);
        return f;
    }
};

ObjectRecordWriter::ObjectRecordWriter(int precision) : ctx_(std::make_unique<Context>()) {
    ctx_->precision = precision;
}

ObjectRecordWriter::~ObjectRecordWriter() = default;

bool ObjectRecordWriter::append(kx_OBJ o, std::string &out) {
    try {
        // An object in a syntax error without a stored text (its error was
        // set by hand) has nothing to give back, and is formatted instead.
        if (kx_HasSyntaxError(o) && storedRecordBytes(o, out)) return true;
        if (const char *remark = kxi::objRemark(o); kx_HasSyntaxError(o) && remark && remark[0]) {
            storedRecord(out, remark);
            return true;
        }
        if (o->type == 0) {
            out += "// ";
            out += oneLineText(kx_GetAtSDASPtr(&kxi::objStrs(o), 0), false);
            return true;
        }
        Context &c = *ctx_;
        LineBuilder b(out, c.pieces);
        b.fullPrecision = c.precision == -1;
        if (!b.fullPrecision && o->model) {
            c.useModel(o->model);
            b.places = c.places;
            b.sigFigures = c.sigFigures;
            b.switchValue = c.switchValue;
            b.lengthBudget = c.lengthBudget;
        }
        const TypeFacts &type = c.typeFacts(o->type);
        const int p0 = headPieces(b, o, type);
        if (o->type == KX_TYPE_VARIABLE)
            variableArguments(b, o);
        else if (o->type == KX_TYPE_FORMULA)
            formulaArguments(b, o);
        else
            patternArguments(b, o, p0, type);
        b.piece(" ;");
        b.flush();
        return true;
    } catch (...) {
        return false;
    }
}

bool appendObjectRecord(kx_OBJ o, int precision, std::string &out) {
    try {
        ObjectRecordWriter writer(precision);
        return writer.append(o, out);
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
        std::vector<char> pieces(1024);
        LineBuilder b(text, pieces);
        b.column = line->column;
        b.width = line->width > 0 ? line->width : kRecordWidth;
        b.indent = line->indent;
        attributeTags(b, obj);
        b.flush();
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
