// IGES reader: the fixed 80-column lines and their sections, the Global
// parameters, the Directory entries, the free-format Parameter data of each
// entity, and the translation of point and curve entities into model
// objects in two passes.
//
// The file is read whole into memory first; every length and count that
// comes from the file (Hollerith counts, B-spline sizes, pointers) is
// checked against what the file holds before it is used, and a pointer
// that names no entity, or an entity of the wrong type, makes that entity
// fail with a report while the import goes on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "exchange/iges_reader.h"
#include "core/kx_internal.h"
#include "exchange/iges_writer.h"
#include "exchange/real_text.h"
#include "modelfile/decimal_text.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/bbox.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/iges.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/sda.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/value_rules.h"

namespace kxi {

// Millimetres per unit of a model units code; 0 when the model has none.
double modelUnitInMillimetres(int units) {
    switch (units) {
    case 1:
    case 3:
    case 4:
        return 304.8;
    case 2:
    case 5:
        return 1000;
    case 6:
        return 25.4;
    case 7:
        return 1;
    case 8:
        return 10;
    default:
        return 0;
    }
}

namespace {

struct TypeRow {
    int type;
    const char *name;
    const char *ops;
    uint32_t mask;
};

const TypeRow kTypes[] = {
#define IGES_TYPE(t, n, o, m) {t, n, o, m},
#include "exchange/iges_entity_types.inc"
#undef IGES_TYPE
};
const int kTypeCount = int(sizeof kTypes / sizeof kTypes[0]);

const TypeRow *findType(int type) {
    for (const TypeRow &r : kTypes)
        if (r.type == type) return &r;
    return nullptr;
}

} // namespace

bool parseInt(const std::string &s, long *out) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    if (a == std::string::npos) return false;
    const char *p = s.data() + a, *e = s.data() + b + 1;
    if (*p == '+') ++p;
    auto r = std::from_chars(p, e, *out);
    return r.ec == std::errc() && r.ptr == e;
}

// A real in any of the IGES forms: an "E" or "D" exponent, or none.
bool parseReal(const std::string &s, double *out) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    if (a == std::string::npos) return false;
    {
        // A plain decimal ("-12.5", "0.000250") is read in place: its value
        // is the one std::from_chars gives.
        const char *p = s.data() + a, *e = s.data() + b + 1;
        if (*p == '+') ++p;
        double v = 0;
        if (const char *end = readPlainDecimal(p, e, v); end == e) {
            *out = v;
            return true;
        }
    }
    std::string t = s.substr(a, b - a + 1);
    for (char &c : t)
        if (c == 'D' || c == 'd') c = 'E';
    const char *p = t.data(), *e = t.data() + t.size();
    if (*p == '+') ++p;
    auto r = std::from_chars(p, e, *out, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(*out);
}

// Splits free-format data into parameters up to the record delimiter.
// 0, or the code of the first fault. With a line width, the data is lines
// of that many columns joined (the first beginning `offset` columns into
// its line), and a number whose delimiter is on a later line is refused.
int scanParams(const std::string &d, char pdelim, char rdelim, bool noEmptyStrings, std::vector<Param> &out,
               size_t *endAt = nullptr, size_t lineWidth = 0, size_t offset = 0) {
    size_t i = 0;
    const size_t n = d.size();
    for (;;) {
        while (i < n && d[i] == ' ')
            ++i;
        if (i >= n) return KX_ERR_IGES_EXPECTED_END_OF_RECORD;
        if (d[i] == rdelim) {
            if (endAt) *endAt = i + 1;
            return 0;
        }
        if (d[i] == pdelim) {
            out.emplace_back(); // empty parameter: its default
            ++i;
            continue;
        }
        // Made in place; one in fault is taken out again.
        Param &p = out.emplace_back();
        auto fault = [&](int code) {
            out.pop_back();
            return code;
        };
        size_t j = i;
        while (j < n && d[j] >= '0' && d[j] <= '9')
            ++j;
        if (j > i && j < n && d[j] == 'H') {
            long count = 0;
            if (!parseInt(d.substr(i, j - i), &count)) return fault(KX_ERR_IGES_STRING_MISSING_H);
            // The count is checked against what remains before the text is taken.
            if (count < 0 || size_t(count) > n - (j + 1)) return fault(KX_ERR_IGES_UNEXPECTED_END);
            if (count == 0 && noEmptyStrings) return fault(KX_ERR_IGES_EMPTY_STRING);
            p.isString = true;
            p.text.assign(d, j + 1, size_t(count));
            for (unsigned char c : p.text)
                if (c < 32 || c == 127) return fault(KX_ERR_IGES_STRING_CONTROL_CHARACTER);
            i = j + 1 + size_t(count);
        } else {
            size_t k = i;
            while (k < n && d[k] != pdelim && d[k] != rdelim)
                ++k;
            if (lineWidth && k < n && (offset + i) / lineWidth != (offset + k) / lineWidth)
                return fault(KX_ERR_IGES_NUMBER_SPLIT_ACROSS_LINES);
            p.text.assign(d, i, k - i);
            i = k;
        }
        while (i < n && d[i] == ' ')
            ++i;
        if (i >= n) return KX_ERR_IGES_EXPECTED_END_OF_RECORD;
        if (d[i] == rdelim) {
            if (endAt) *endAt = i + 1;
            return 0;
        }
        if (d[i] != pdelim) return KX_ERR_IGES_EXPECTED_END_OF_PARAMETER;
        ++i;
    }
}

// A sequence number: decimal digits, right-aligned, with blanks or zeros
// before them.
bool sequenceNumber(const std::string &f, long *out) {
    size_t i = 0;
    while (i < f.size() && f[i] == ' ')
        ++i;
    if (i == f.size()) return false;
    long v = 0;
    for (; i < f.size(); ++i) {
        if (f[i] < '0' || f[i] > '9') return false;
        v = v * 10 + (f[i] - '0');
    }
    *out = v;
    return true;
}

bool validDelimiter(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return !(u < 32 || u == 127 || c == ' ' || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' ||
             c == 'D' || c == 'E' || c == 'F' || c == 'H');
}

// Delimiters at the start of the Global section; characters consumed or -code.
int detectDelimiters(const std::string &g, char *p, char *r) {
    auto at = [&](size_t i) { return i < g.size() ? g[i] : '\0'; };
    if (at(0) == ',' && at(1) == ',') {
        *p = ',';
        *r = ';';
        return 2;
    }
    if (at(0) == '1' && at(1) == 'H') {
        *p = at(2);
        if (!validDelimiter(*p)) return -KX_ERR_IGES_BAD_FIELD_DELIMITER;
        if (at(3) != *p) return -KX_ERR_IGES_BAD_DELIMITERS;
        if (at(4) == '1' && at(5) == 'H') {
            *r = at(6);
            if (at(7) != *p) return -KX_ERR_IGES_BAD_DELIMITERS;
            if (!validDelimiter(*r)) return -KX_ERR_IGES_BAD_RECORD_DELIMITER;
            if (*r == *p) return -KX_ERR_IGES_SAME_DELIMITERS;
            return 8;
        }
        if (at(4) == *p) {
            *r = ';';
            if (*r == *p) return -KX_ERR_IGES_SAME_DELIMITERS;
            return 5;
        }
        return -KX_ERR_IGES_BAD_DELIMITERS;
    }
    if (at(0) == ',' && at(1) == '1' && at(2) == 'H' && at(4) == ',') {
        *p = ',';
        *r = at(3);
        if (!validDelimiter(*r)) return -KX_ERR_IGES_BAD_RECORD_DELIMITER;
        if (*r == *p) return -KX_ERR_IGES_SAME_DELIMITERS;
        return 5;
    }
    return -KX_ERR_IGES_BAD_DELIMITERS;
}

double toMillimetres(int flag) {
    static const double k[12] = {1, 25.4, 1, 1, 304.8, 1609344, 1000, 1000000, 0.0254, 0.001, 10, 0.0000254};
    return flag >= 0 && flag <= 11 ? k[flag] : 1;
}

// Number text for object records: an integral value as " %d", else 15
// digits after the point with an exponent, made without the locale.
void appendReal(std::string &out, double v) {
    char buf[64];
    buf[0] = ' ';
    if (v == std::trunc(v) && std::fabs(v) < 2147483648.0) {
        auto r = std::to_chars(buf + 1, buf + sizeof buf, long(v));
        out.append(buf, r.ptr);
        return;
    }
    auto r = std::to_chars(buf + 1, buf + sizeof buf, v, std::chars_format::scientific, 15);
    out.append(buf, r.ptr);
}

bool readReal(double v, double *out) {
    if (!std::isfinite(v)) return false;
    // A whole number is written as an integer that reads back exactly.
    if (v == std::trunc(v) && std::fabs(v) < 2147483648.0) {
        *out = double(long(v));
        return true;
    }
    // A value whose text is known to read back as itself is not written.
    if (keepsThroughText(v)) {
        *out = v;
        return true;
    }
    return realThroughText(v, out);
}

std::string formatReal(double v) {
    std::string s;
    appendReal(s, v);
    return s;
}

std::string base36(unsigned long n) {
    std::string s;
    do {
        const int d = int(n % 36);
        s.insert(s.begin(), char(d < 10 ? '0' + d : 'a' + d - 10));
        n /= 36;
    } while (n);
    return s;
}

int Reader::entityAt(long pointer, Entity **out) {
    *out = nullptr;
    if (pointer < 0) return KX_ERR_IGES_NEGATIVE_POINTER;
    const long i = (pointer - 1) / 2;
    if (pointer == 0 || i >= long(ents_.size())) return KX_ERR_IGES_BAD_POINTER;
    *out = &ents_[size_t(i)];
    return 0;
}

int Reader::readLines(const std::string &bytes) {
    // One entity per four lines of 80 columns, at least 1024: the array is
    // not moved while the directory is read.
    ents_.reserve(std::max<size_t>(1024, bytes.size() / 320));
    const char sections[] = "BCSGDPT";
    int current = -1;
    long prevSeq = 0;
    long lines = 0;
    std::string dirFirst;
    int dirFirstSeq = 0;
    size_t pos = 0;
    const size_t n = bytes.size();
    std::string l; // each line in turn, in the room of the one before
    while (pos < n) {
        size_t eol = bytes.find('\n', pos);
        const bool lastNoNewline = eol == std::string::npos;
        if (lastNoNewline) eol = n;
        l.assign(bytes, pos, eol - pos);
        pos = lastNoNewline ? n : eol + 1;
        // CR LF line ends read as LF.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        ++lines;
        auto fail = [&](int code) {
            report(IGESMSG_LINE, code, lines, reinterpret_cast<intptr_t>(l.c_str()));
            return code;
        };
        if (l.empty()) {
            if (flags() & IGESF_NO_SHORT_LINES) return fail(KX_ERR_IGES_INCOMPLETE_LINE);
            continue;
        }
        if (flags() & IGESF_ASCII_ONLY)
            for (unsigned char c : l)
                if (c >= 128) return fail(KX_ERR_IGES_NON_ASCII);
        if (l.size() < 80) {
            if (lastNoNewline && (sawT_ || sawP_)) break;
            return fail(lastNoNewline ? KX_ERR_IGES_UNEXPECTED_END : KX_ERR_IGES_INCOMPLETE_LINE);
        }
        if (l.size() > 80) return fail(KX_ERR_IGES_LINE_TOO_LONG);
        const char letter = l[72];
        // The sequence number is right-aligned in columns 74-80, padded with
        // zeros or, as other writers do, with blanks.
        long seq = 0;
        if (!sequenceNumber(l.substr(73, 7), &seq)) return fail(KX_ERR_IGES_BAD_SEQUENCE_CHARACTER);
        if (seq <= 0) return fail(KX_ERR_IGES_SEQUENCE_NOT_POSITIVE);
        const char *where = std::strchr(sections, letter);
        if (!where || letter == '\0') return fail(KX_ERR_IGES_UNKNOWN_SECTION);
        const int idx = int(where - sections);
        if (current < 0) {
            if (letter != 'S') return fail(KX_ERR_IGES_START_SECTION_MISSING);
            if (seq != 1) return fail(KX_ERR_IGES_FIRST_SEQUENCE_NOT_ONE);
            current = idx;
        } else if (idx == current) {
            if (seq != prevSeq + 1) return fail(KX_ERR_IGES_SEQUENCE_GAP);
        } else {
            if (!(idx == current + 1 || letter == 'T')) return fail(KX_ERR_IGES_SECTION_OUT_OF_ORDER);
            if (sections[current] == 'G') {
                const int r = readGlobal(globalText_);
                if (r) return fail(r);
            }
            if (sections[current] == 'D' && !dirFirst.empty()) return fail(KX_ERR_IGES_UNEXPECTED_END);
            if (seq != 1) return fail(KX_ERR_IGES_FIRST_SEQUENCE_NOT_ONE);
            current = idx;
        }
        prevSeq = seq;
        switch (letter) {
        case 'S':
            start_.push_back(l.substr(0, 72));
            if (progress('S', int(start_.size()))) stop_ = true;
            break;
        case 'G':
            if (progress('G', 0)) stop_ = true;
            globalText_.append(l, 0, 72);
            break;
        case 'D':
            if (dirFirst.empty()) {
                if (progress('D', int(ents_.size()))) stop_ = true;
                dirFirst = l;
                dirFirstSeq = int(seq);
            } else {
                const int r = readDirectoryPair(dirFirst, l, dirFirstSeq);
                dirFirst.clear();
                if (r) return fail(r);
            }
            break;
        case 'P': {
            sawP_ = true;
            long de = 0;
            if (!parseInt(l.substr(65, 7), &de)) return fail(KX_ERR_IGES_PARAMETER_BAD_BACK_POINTER);
            Entity *e = nullptr;
            if (entityAt(de, &e) || !e || e->sequence != de)
                return fail(KX_ERR_IGES_PARAMETER_NO_DIRECTORY_LINE);
            if (e->data.empty() && progress('P', int((de - 1) / 2))) stop_ = true;
            e->data.append(l, 0, 64);
            break;
        }
        case 'T':
            sawT_ = true;
            if (progress('T', 0)) stop_ = true;
            break;
        default:
            break;
        }
        // Stop asked while the file is read: nothing is made.
        if (stop_) return 0;
    }
    if (current >= 0 && sections[current] == 'G') {
        // A file that ends inside its Global section: a fault of the
        // parameters read ends the import with its code; a record left
        // open is the end of the file without Parameter Data (below).
        const int r = readGlobal(globalText_);
        if (r && r != KX_ERR_IGES_EXPECTED_END_OF_RECORD) return r;
    }
    if (!sawT_) {
        if (!sawP_) return KX_ERR_IGES_UNEXPECTED_END;
        report(IGESMSG_LINE, KX_ERR_IGES_UNEXPECTED_END, lines, 0);
    }
    return 0;
}

namespace {

// The Global parameters' names, from the first delimiter to the 26th
// parameter, as model attributes take them ("IGES_GLOBAL_" and the name)
// and the kind of each: 0 integer, 1 string, 2 delimiter, 3 real.
struct GlobalName {
    int kind;
    const char *name;
};
const GlobalName kGlobalNames[26] = {
    {2, "parameterDelimiter"},
    {2, "recordDelimiter"},
    {1, "pProdIdSender"},
    {1, "pFileName"},
    {1, "pSystemID"},
    {1, "pPreprocessorVersion"},
    {0, "nbBitsForInt"},
    {0, "maxPow10ForSinglePrec"},
    {0, "nbSigDigitsForSinglePrec"},
    {0, "maxPow10ForDoublePrec"},
    {0, "nbSigDigitsForDoublePrec"},
    {1, "pProdIdReceiver"},
    {3, "modelSpaceScale"},
    {0, "unitFlag"},
    {1, "pUnitName"},
    {0, "maxNbLineWeightGrads"},
    {3, "maxLineWeightWidth"},
    {1, "pIGEScreationDate"},
    {3, "minResolution"},
    {3, "maxCoordinateValue"},
    {1, "pAuthor"},
    {1, "pOrganization"},
    {0, "IGESSpecNumber"},
    {0, "draftingStandard"},
    {1, "pModelLastModDate"},
    {1, "p26thField"},
};

} // namespace

int Reader::readGlobal(const std::string &text) {
    if (text.empty()) return 0;
    const int used = detectDelimiters(text, &g_.pdelim, &g_.rdelim);
    if (used < 0) return -used;
    std::string rest = text.substr(size_t(used));
    g_.params.clear();
    if (rest.find_first_not_of(' ') != std::string::npos && rest[rest.find_first_not_of(' ')] == g_.rdelim)
        return 0;
    const bool onLine = flags() & IGESF_DELIMITER_ON_LINE;
    const int r = scanParams(rest, g_.pdelim, g_.rdelim, flags() & IGESF_NO_EMPTY_STRINGS, g_.params, nullptr,
                             onLine ? 72 : 0, size_t(used));
    // One sender stops after the 25th parameter (the date of the last change)
    // without closing the record: with all 25 read, the section ends there.
    const bool endsAfter25 =
        g_.params.size() == 23 && g_.senderKind() == 2 &&
        (r == KX_ERR_IGES_EXPECTED_END_OF_RECORD || r == KX_ERR_IGES_EXPECTED_END_OF_PARAMETER);
    // Every parameter read before a fault of the record is checked against
    // its kind, in the order of the file: an integer is decimal digits with
    // a sign, a real any of the real forms, blanks around either; anything
    // else in the field (a trailing letter, a second number, a string where
    // a number belongs) ends the import. A string is a Hollerith constant
    // or nothing: a number or a bare word where a string belongs is a count
    // without its "H".
    for (size_t i = 0; i < g_.params.size() && i + 2 < 26; ++i) {
        const Param &p = g_.params[i];
        const int kind = kGlobalNames[i + 2].kind;
        if (!p.isString && p.text.find_first_not_of(' ') == std::string::npos) continue; // its default
        if (kind == 1) {
            if (!p.isString) return KX_ERR_IGES_STRING_MISSING_H;
            continue;
        }
        if (kind != 0 && kind != 3) continue;
        if (kind == 0) {
            long v = 0;
            if (p.isString || !parseInt(p.text, &v) || v < INT32_MIN || v > INT32_MAX)
                return KX_ERR_IGES_BAD_INTEGER;
        } else {
            double d = 0;
            if (p.isString || !parseReal(p.text, &d)) return KX_ERR_IGES_BAD_REAL;
        }
    }
    if (r && !endsAfter25) return r;
    // Parameters from 3 on: 14 units flag, 15 units name, 19 resolution.
    long v = 0;
    if (g_.params.size() > 11 && !g_.params[11].isString && parseInt(g_.params[11].text, &v))
        g_.unitFlag = int(v);
    g_.unitName = g_.str(12);
    double d = 0;
    if (g_.params.size() > 16 && !g_.params[16].isString && parseReal(g_.params[16].text, &d))
        g_.minResolution = d;
    return 0;
}

int Reader::readDirectoryPair(const std::string &a, const std::string &b, int sequence) {
    auto field = [&](const std::string &l, int i, int *out) {
        const size_t at = size_t(i) * 8;
        if (l.size() >= at + 8) {
            // The eight columns read in place: blank, or an integer that
            // ends in the last column, blanks and a "+" before it allowed.
            const char *f = l.data() + at, *e = f + 8;
            const char *p = f;
            while (p < e && *p == ' ')
                ++p;
            if (p == e) {
                *out = 0;
                return !(flags() & IGESF_NO_BLANK_FIELDS);
            }
            if (e[-1] == ' ') return false;
            if (*p == '+') ++p;
            long v = 0;
            const auto r = std::from_chars(p, e, v);
            if (r.ec != std::errc() || r.ptr != e || v < INT32_MIN || v > INT32_MAX) return false;
            *out = int(v);
            return true;
        }
        const std::string f = l.substr(at, 8);
        if (f.find_first_not_of(' ') == std::string::npos) {
            *out = 0;
            return !(flags() & IGESF_NO_BLANK_FIELDS);
        }
        long v = 0;
        if (f.back() == ' ' || !parseInt(f, &v) || v < INT32_MIN || v > INT32_MAX) return false;
        *out = int(v);
        return true;
    };
    Entity e;
    e.sequence = sequence;
    int *first[9] = {&e.type, &e.paramData, &e.structure,    &e.lineFont, &e.level,
                     &e.view, &e.matrix,    &e.labelDisplay, &e.status};
    for (int i = 0; i < 9; ++i)
        if (!field(a, i, first[i])) return KX_ERR_IGES_DIRECTORY_TYPE + i;
    int type2 = 0;
    if (!field(b, 0, &type2) || type2 != e.type) return KX_ERR_IGES_DIRECTORY_SECOND_TYPE;
    int *second[4] = {&e.lineWeight, &e.color, &e.paramLineCount, &e.form};
    for (int i = 0; i < 4; ++i)
        if (!field(b, i + 1, second[i])) return KX_ERR_IGES_DIRECTORY_LINE_WEIGHT + i;
    if (flags() & IGESF_LABELS) {
        // The label runs from its first non-blank character to column 64.
        const std::string f = b.substr(56, 8);
        const size_t at = f.find_first_not_of(' ');
        if (at != std::string::npos) e.label = f.substr(at);
        if (flags() & IGESF_CHECK_LABELS)
            for (char c : e.label)
                if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                    return KX_ERR_IGES_DIRECTORY_LABEL;
    }
    if (!field(b, 8, &e.subscript)) return KX_ERR_IGES_DIRECTORY_SUBSCRIPT;
    ents_.push_back(std::move(e));
    return 0;
}

std::string Reader::name(const char *prefix) {
    for (;;) {
        // prefix, "_" and the counter in base 36, written in one string.
        char digits[16];
        char *d = digits + sizeof digits;
        unsigned long k = counter_++;
        do {
            const int v = int(k % 36);
            *--d = char(v < 10 ? '0' + v : 'a' + v - 10);
            k /= 36;
        } while (k);
        std::string n;
        n.reserve(std::strlen(prefix) + 1 + size_t(digits + sizeof digits - d));
        n += prefix;
        n += '_';
        n.append(d, digits + sizeof digits);
        if (!checkNames_ || !kx_GetObjectFromName(model_, n.c_str())) return n;
    }
}

int Reader::create(const std::string &text, kx_OBJ *out) {
    return settleNew(kx_CreateObjectFromSyntax(model_, text.c_str(), nullptr), out);
}

namespace {

// A name that the model text reader takes as one plain word: a letter or
// "_", then letters, digits and "_" (and not the words that open or close
// a model), that it accepts as an object's name.
bool plainName(const char *n) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(n[0])) return false;
    const char *p = n + 1;
    for (; *p; ++p)
        if (!letter(*p) && !(*p >= '0' && *p <= '9')) return false;
    if ((n[0] == 'B' && std::strncmp(n, "BeginModel", 10) == 0) || (n[0] == 'E' && std::strncmp(n, "EndModel", 8) == 0))
        return false;
    // Of letters, digits and underscores alone, the name passes
    // kx_ValidForObjectName where it is short enough (as the model text
    // reader passes such names).
    return p - n <= kx_OBJNAME_LEN;
}

} // namespace

bool Reader::plainSupport(kx_OBJ o, char letter) {
    // "*" stands for the default object where the letter takes it.
    if (o == kx_DEFAULTOBJECT) return std::strchr("pcjJvkhFB", letter) != nullptr;
    if (!o || kx_IsSystemObject(o)) return false;
    const char *n = kx_GetObjectName(o);
    if (!n || !plainName(n) || kx_GetObjectFromName(model_, n) != o || kx_TestObjectFlag(o, KXOF_PLACEHOLDER))
        return false;
    // Whether an object that is no system object may fill a letter depends
    // on its type alone: the answers are kept by type and letter.
    const int type = kx_GetObjectType(o);
    for (const ServeAs &k : serveAs_)
        if (k.type == type && k.letter == letter) return k.can;
    const bool can = kx_CanServeAs(o, letter, 0) != 0;
    serveAs_[serveAsNext_++ % serveAs_.size()] = ServeAs{type, letter, can};
    return can;
}

int Reader::createDirect(const Direct &d, const std::string &name, kx_OBJ *out) {
    *out = nullptr;
    // The checks the reader makes of the record's head and supports, each
    // passed as the plain reading of its text passes it.
    if (!kx_IsSupportedType(d.type) || !plainName(name.c_str()) || kx_GetObjectFromName(model_, name.c_str()) ||
        d.layer < 0 || d.layer > 255 || !kx_IsValidVisibility(d.type, 1))
        return -1;
    const bool curve = kx_GetTypeClass(d.type) == KX_CLASS_CURVE;
    if (curve && !(d.divs[0] >= 1 && d.divs[1] >= 1 && d.divs[0] <= 999999999 && d.divs[1] <= 999999999 &&
                   double(d.divs[0]) * double(d.divs[1]) <= 160000.0))
        return -1;
    for (int i = 0; i < d.n; ++i) {
        if (d.letter[i] ? !plainSupport(d.obj[i], d.letter[i]) : !std::isfinite(d.real[i])) return -1;
    }
    for (int i = 0; i < d.nInts; ++i)
        if (!kx_IsValidKind(d.type, d.ints[i])) return -1;
    SDAI ints{0, nullptr};
    SDARS sups{0, 0, 0, nullptr};
    SDAS strs{0, nullptr};
    auto release = [&] {
        kx_RedimSDAI(&ints, 0);
        kx_FreeSDARS(&sups);
    };
    bool ok = true;
    if (curve) ok = kx_AppendToSDAI(&ints, d.divs[0]) == 0 && kx_AppendToSDAI(&ints, d.divs[1]) == 0;
    for (int i = 0; ok && i < d.nInts; ++i)
        ok = kx_AppendToSDAI(&ints, d.ints[i]) == 0;
    for (int i = 0; ok && i < d.n; ++i)
        ok = (d.letter[i] ? kx_AppendSuppToSDARS(&sups, d.obj[i]) : kx_AppendRealToSDARS(&sups, d.real[i])) !=
             nullptr;
    int32_t *sizes = nullptr;
    const int nLists = kx_NVLLists(d.type);
    if (ok && nLists > 0) {
        sizes = static_cast<int32_t *>(std::calloc(size_t(nLists), sizeof(int32_t)));
        if (sizes && d.listFrom >= 0) sizes[0] = d.n - d.listFrom;
    }
    if (!ok) {
        release();
        return KX_ERR_IGES_OUT_OF_MEMORY;
    }
    kx_OBJ o = kx_ObjectConstructEx(model_, name.c_str(), d.type, 1, 1, d.layer, 0.0, nullptr, 0, &ints, &sups,
                                    &strs, nullptr, sizes);
    release();
    if (!o) return KX_ERR_IGES_OUT_OF_MEMORY;
    if (d.type == KX_TYPE_ABSPOINT && o->sups.reals == 3 && o->sups.reals + o->sups.supports == 3) {
        // A new point widens the model's box by its coordinates at once.
        const double p[3] = {o->sups.items[0].value.real, o->sups.items[1].value.real, o->sups.items[2].value.real};
        kx_UpdateBBoxFromPoint(&model_->extents, p);
    }
    kx_SetObjectFormatted(o, 1);
    return settleNew(o, out);
}

int Reader::settleNew(kx_OBJ made, kx_OBJ *out) {
    *out = made;
    if (!*out) return KX_ERR_IGES_OUT_OF_MEMORY;
    const int err = kx_GetObjectError(*out);
    if (err) {
        kx_ObjectDestroy(*out);
        *out = nullptr;
        return err;
    }
    tune(*out);
    settle(*out);
    return 0;
}

int Reader::makePoint(const double *p, const Matrix &m, bool support, kx_OBJ *out) {
    double q[3], s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = p[i] * g_.unitFactor;
    m.apply(s, q);
    const int layer = support && opt_ ? opt_->layers[1] : 0;
    const std::string own = name("Pt");
    {
        Direct d;
        d.type = KX_TYPE_ABSPOINT, d.layer = layer;
        bool plain = true;
        for (int i = 0; i < 3 && plain; ++i)
            plain = readReal(q[i], &d.real[d.n++]);
        if (plain)
            if (const int r = createDirect(d, own, out); r >= 0) return r;
    }
    // The record in one buffer, without joined temporaries.
    std::string t;
    t.reserve(112);
    t += "AbsPoint ";
    t += own;
    t += " 1 1 L:";
    t += std::to_string(layer);
    t += " /";
    for (int i = 0; i < 3; ++i)
        appendReal(t, q[i]);
    t += " ;";
    return create(t, out);
}

int Reader::matrixOf(const Entity &e, Matrix *m, int depth) {
    // An entity asked for while it is being translated keeps the
    // transformation it was given then.
    if (depth == 0)
        for (auto it = placing_.rbegin(); it != placing_.rend(); ++it)
            if (it->first == &e) {
                *m = it->second;
                return 0;
            }
    // The current transformation (the parent's, or the placement of the
    // instance being made) applies after the chain.
    *m = depth == 0 ? outer_ : Matrix();
    if (e.matrix == 0) return 0;
    if (depth > 64) return KX_ERR_IGES_MATRIX_CYCLE;
    Entity *t = nullptr;
    if (const int r = entityAt(e.matrix, &t)) return r;
    if (t->type != 124) return KX_ERR_IGES_BAD_POINTER;
    if (!(t->form == 0 || t->form == 1 || t->form == 10 || t->form == 11 || t->form == 12))
        return KX_ERR_IGES_MATRIX_124_FORM;
    Matrix own;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            if (!real(*t, size_t(i * 4 + j), &own.r[i][j])) return KX_ERR_IGES_BAD_REAL;
        if (!real(*t, size_t(i * 4 + 3), &own.t[i])) return KX_ERR_IGES_BAD_REAL;
        own.t[i] *= g_.unitFactor;
    }
    // A matrix met again while its own chain is followed depends on
    // itself: reported once, on the matrix, and refused at every use.
    if (t->matrixFlag & 1) {
        if (!(t->matrixFlag & 2)) {
            t->matrixFlag |= 2;
            report(IGESMSG_ENTITY, KX_ERR_IGES_MATRIX_CYCLE, t->sequence, t->type);
        }
        return KX_ERR_IGES_MATRIX_CYCLE;
    }
    if (t->matrixFlag & 2) return KX_ERR_IGES_MATRIX_CYCLE;
    Matrix outer;
    t->matrixFlag |= 1;
    const int chain = matrixOf(*t, &outer, depth + 1);
    t->matrixFlag &= ~1;
    if (chain) return chain;
    *m = outer.after(own);
    if (depth == 0) *m = outer_.after(*m);
    return 0;
}

int Reader::point(Entity &e, const Matrix &m) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_POINT_116_FORM, e.sequence, e.type);
    // A display-symbol pointer that is given must read as an integer: a
    // malformed one is the entity's error, never a plain point without it.
    long sym = 0;
    if (e.params.size() > 3 && !integer(e, 3, &sym)) return KX_ERR_IGES_BAD_INTEGER;
    if (sym != 0) return pointSymbol(e, m, sym);
    double p[3];
    for (int i = 0; i < 3; ++i)
        if (!real(e, size_t(i), &p[i])) return KX_ERR_IGES_BAD_REAL;
    kx_OBJ o = nullptr;
    const int r = makePoint(p, m, false, &o);
    if (o) e.results.push_back(o);
    return r;
}

int Reader::line(Entity &e, const Matrix &m) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_LINE_110_FORM, e.sequence, e.type);
    double p[6];
    for (int i = 0; i < 6; ++i)
        if (!real(e, size_t(i), &p[i])) return KX_ERR_IGES_BAD_REAL;
    kx_OBJ a = nullptr, b = nullptr, o = nullptr;
    // A line given in a surface's parameter space: a line snake on it.
    Entity *host = nullptr;
    if (const int r = hostSurface(e, &host)) return r;
    if (host) {
        kx_OBJ s = nullptr;
        if (const int r = surfaceObject(*host, &s)) return r;
        double u0[2] = {p[0], p[1]}, u1[2] = {p[3], p[4]};
        if (const int r = uvMap(*host, u0)) return r;
        if (const int r = uvMap(*host, u1)) return r;
        int r = magnet(s, u0, &a);
        if (!r) r = magnet(s, u1, &b);
        if (!r)
            r = create("LineSnake " + name("Lk") + " 1 1 8x4 / * " + kx_GetObjectName(a) + " " +
                           kx_GetObjectName(b) + " ;",
                       &o);
        if (o) e.results.push_back(o);
        return r;
    }
    int r = makePoint(p, m, true, &a);
    if (!r) r = makePoint(p + 3, m, true, &b);
    if (!r)
        r = create("Line " + name("Ln") + " 1 1 1x1 / * " + kx_GetObjectName(a) + " " + kx_GetObjectName(b) +
                       " ;",
                   &o);
    if (o) e.results.push_back(o);
    return r;
}

int Reader::arc(Entity &e, const Matrix &m) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_ARC_100_FORM, e.sequence, e.type);
    Entity *host = nullptr;
    if (const int r = hostSurface(e, &host)) return r;
    double v[7];
    for (int i = 0; i < 7; ++i)
        if (!real(e, size_t(i), &v[i])) return KX_ERR_IGES_BAD_REAL;
    const double zt = v[0], cx = v[1], cy = v[2];
    const double qx = v[3] - cx, qy = v[4] - cy, ex = v[5] - cx, ey = v[6] - cy;
    // A centre on an end up to the rounding of the largest coordinate, as
    // in every unit and wherever the arc lies (an end a few ulps off its
    // centre made an arc of a radius of rounding).
    double big = 0;
    for (int i = 1; i < 7; ++i)
        big = std::fmax(big, std::fabs(v[i]));
    const double rounding = 1e-12 * big;
    if (!(std::hypot(qx, qy) > rounding)) return KX_ERR_IGES_ARC_100_CENTER_AT_START;
    if (!(std::hypot(ex, ey) > rounding)) return KX_ERR_IGES_ARC_100_CENTER_AT_END;
    const double res = g_.minResolution / (g_.unitFactor > 0 ? g_.unitFactor : 1);
    int kind;
    double p1[3] = {v[3], v[4], zt}, p2[3], p3[3];
    const double dx = v[5] - v[3], dy = v[6] - v[4];
    if (dx * dx + dy * dy < res * res) {
        kind = 3;
        p2[0] = cx, p2[1] = cy, p2[2] = zt;
        p3[0] = cx - qy, p3[1] = cy + qx, p3[2] = zt;
    } else {
        const double fx = qx + ex, fy = qy + ey, fl = std::hypot(fx, fy);
        // Ends opposite within the file's resolution (a fixed 0.00001 in
        // file units moved the end of an arc in metres by up to 10
        // micrometres and not one in millimetres); short of 1e-9 of the
        // largest coordinate, where the bisector's direction would carry
        // the rounding of the ends' coordinates, always.
        if (fl <= std::fmax(res, 1e-9 * big)) {
            kind = 6;
            p2[0] = cx, p2[1] = cy, p2[2] = zt;
            p3[0] = cx - qy, p3[1] = cy + qx, p3[2] = zt;
        } else {
            kind = 1;
            double R = std::hypot(qx, qy);
            if (qx * ey - qy * ex < 0) R = -R;
            p2[0] = cx + R * fx / fl, p2[1] = cy + R * fy / fl, p2[2] = zt;
            p3[0] = v[5], p3[1] = v[6], p3[2] = zt;
        }
    }
    kx_OBJ a = nullptr, b = nullptr, c = nullptr, o = nullptr;
    if (host) {
        // On a host surface: an arc snake through magnets at the three
        // points taken into the surface's unit square.
        kx_OBJ s = nullptr;
        if (const int r = surfaceObject(*host, &s)) return r;
        kx_OBJ *mg[3] = {&a, &b, &c};
        const double *pp[3] = {p1, p2, p3};
        for (int i = 0; i < 3; ++i) {
            double uv[2] = {pp[i][0], pp[i][1]};
            if (const int r = uvMap(*host, uv)) return r;
            if (const int r = magnet(s, uv, mg[i])) return r;
        }
        const int r =
            create("ArcSnake " + name("Ak") + " 1 1 8x4 / * " + std::to_string(kind) + " " +
                       kx_GetObjectName(a) + " " + kx_GetObjectName(b) + " " + kx_GetObjectName(c) + " ;",
                   &o);
        if (o) e.results.push_back(o);
        return r;
    }
    int r = makePoint(p1, m, true, &a);
    if (!r) r = makePoint(p2, m, true, &b);
    if (!r) r = makePoint(p3, m, true, &c);
    if (!r) {
        const std::string own = name("Ac");
        Direct d;
        d.type = KX_TYPE_ARC, d.divs[0] = 8, d.divs[1] = 4;
        d.support('v', kx_DEFAULTOBJECT);
        d.kind(kind);
        d.support('p', a);
        d.support('p', b);
        d.support('p', c);
        if ((r = createDirect(d, own, &o)) < 0)
            r = create("Arc " + own + " 1 1 8x4 / * " + std::to_string(kind) + " " + kx_GetObjectName(a) + " " +
                           kx_GetObjectName(b) + " " + kx_GetObjectName(c) + " ;",
                       &o);
    }
    if (o) e.results.push_back(o);
    return r;
}

int Reader::bspline(Entity &e, const Matrix &m) {
    long K = 0, M = 0;
    if (e.form < 0 || e.form > 5) report(IGESMSG_ENTITY, KX_ERR_IGES_NURBS_126_FORM, e.sequence, e.type);
    if (!integer(e, 0, &K) || !integer(e, 1, &M)) return KX_ERR_IGES_BAD_INTEGER;
    if (K <= 0) return KX_ERR_IGES_NURBS_126_NEGATIVE_UPPER_INDEX;
    if (M <= 0) return KX_ERR_IGES_NURBS_126_NEGATIVE_DEGREE;
    // Every count is checked against the parameters the entity holds before
    // anything is sized by it.
    const size_t have = e.params.size();
    if (size_t(K) > have || size_t(M) > have) return KX_ERR_IGES_UNEXPECTED_END;
    const size_t nk = size_t(K + M + 2), np = size_t(K + 1);
    const size_t need = 6 + nk + np + 3 * np + 2;
    if (need > have) return KX_ERR_IGES_UNEXPECTED_END;
    {
        // An empty parameter range V0 = V1 holds only when every knot is V0.
        double v0 = 0, v1 = 0;
        if (!real(e, 6 + nk + 4 * np, &v0) || !real(e, 7 + nk + 4 * np, &v1)) return KX_ERR_IGES_BAD_REAL;
        if (v0 == v1)
            for (size_t i = 0; i < nk; ++i) {
                double k = 0;
                if (!real(e, 6 + i, &k)) return KX_ERR_IGES_BAD_REAL;
                if (k != v0) return KX_ERR_IGES_NURBS_BAD_KNOTS;
            }
    }
    // A curve from a sender of kind 2 that has no surface after all is
    // built in model space.
    Entity *host = nullptr;
    if (const int r = hostSurface(e, &host)) {
        if (g_.senderKind() != 2) return r;
        host = nullptr;
    }
    if (host) return paramSnakes(e, *host, e.results);
    std::vector<double> knots(nk), w(np), pts(3 * np);
    for (size_t i = 0; i < nk; ++i)
        if (!real(e, 6 + i, &knots[i])) return KX_ERR_IGES_BAD_REAL;
    for (size_t i = 0; i < np; ++i)
        if (!real(e, 6 + nk + i, &w[i]) || !(w[i] > 0)) return KX_ERR_IGES_BAD_REAL;
    for (size_t i = 0; i < 3 * np; ++i)
        if (!real(e, 6 + nk + np + i, &pts[i])) return KX_ERR_IGES_BAD_REAL;
    for (size_t i = 1; i < nk; ++i)
        if (knots[i] < knots[i - 1]) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    const double f = knots[0], l = knots[nk - 1];
    if (!(l > f)) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    const int p = int(M);
    // The model's NURB curves are clamped: their end knots repeat degree + 1
    // times.
    for (int i = 1; i <= p; ++i)
        if (knots[size_t(i)] != f || knots[nk - 1 - size_t(i)] != l) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    bool unitWeights = true;
    for (double x : w)
        if (x != 1.0) unitWeights = false;
    std::string names;
    for (size_t i = 0; i < np; ++i) {
        kx_OBJ o = nullptr;
        if (const int r = makePoint(&pts[3 * i], m, true, &o)) return r;
        names += std::string(" ") + kx_GetObjectName(o);
        names += unitWeights ? std::string(" 1") : formatReal(w[i]);
    }
    // The knot list: knots p .. nk-p-1 normalised; none for 0 and 1 alone.
    const size_t inner = nk - 2 * size_t(p);
    const double inv = 1.0 / (l - f);
    const double res = g_.minResolution;
    std::string klName = "*";
    if (!(inner == 2 && (knots[size_t(p)] - f) * inv < res &&
          1 - (knots[nk - 1 - size_t(p)] - f) * inv < res)) {
        klName = name("Kl");
        std::string t = "KnotList " + klName + " / {";
        for (size_t i = size_t(p); i < nk - size_t(p); ++i)
            t += formatReal((knots[i] - f) * inv);
        t += " } ; ";
        kx_OBJ kl = nullptr;
        if (const int r = create(t, &kl)) return r;
    }
    const long n = K + 1;
    const std::string div = p == 1 ? std::to_string(n - 1) + "x1" : std::string("8x4");
    kx_OBJ o = nullptr;
    // No list-size attributes on the record: a model that has not defined
    // them yet refuses the record (604).
    const int r = create("NURBCurve " + name("Nc") + " 1 1 " + div + " / * " + std::to_string(p) + " " +
                             klName + " {" + names + " } ;",
                         &o);
    if (o) e.results.push_back(o);
    return r;
}

int Reader::nurbSurface(Entity &e, const Matrix &m) {
    long K1 = 0, K2 = 0, M1 = 0, M2 = 0;
    if (!integer(e, 0, &K1) || !integer(e, 1, &K2) || !integer(e, 2, &M1) || !integer(e, 3, &M2))
        return KX_ERR_IGES_BAD_INTEGER;
    if (e.form < 0 || e.form > 9) report(IGESMSG_ENTITY, KX_ERR_IGES_NURBS_SURFACE_FORM, e.sequence, e.type);
    if (K1 <= 0) return KX_ERR_IGES_NURBS_128_NEGATIVE_FIRST_UPPER_INDEX;
    if (K2 <= 0) return KX_ERR_IGES_NURBS_128_NEGATIVE_SECOND_UPPER_INDEX;
    if (M1 <= 0) return KX_ERR_IGES_NURBS_128_NEGATIVE_FIRST_DEGREE;
    if (M2 <= 0) return KX_ERR_IGES_NURBS_128_NEGATIVE_SECOND_DEGREE;
    // Every count is checked against the parameters the entity holds before
    // anything is sized by it.
    const size_t have = e.params.size();
    if (size_t(K1) > have || size_t(K2) > have || size_t(M1) > have || size_t(M2) > have)
        return KX_ERR_IGES_UNEXPECTED_END;
    const size_t nku = size_t(K1 + M1 + 2), nkv = size_t(K2 + M2 + 2);
    const size_t nu = size_t(K1 + 1), nv = size_t(K2 + 1);
    if (nu * nv > have) return KX_ERR_IGES_UNEXPECTED_END;
    const size_t np = nu * nv;
    const size_t at = 9, need = at + nku + nkv + 4 * np + 4;
    if (need > have) return KX_ERR_IGES_UNEXPECTED_END;
    std::vector<double> ku(nku), kv(nkv), w(np), pts(3 * np), range(4);
    size_t k = at;
    for (double &x : ku)
        if (!real(e, k++, &x)) return KX_ERR_IGES_BAD_REAL;
    for (double &x : kv)
        if (!real(e, k++, &x)) return KX_ERR_IGES_BAD_REAL;
    for (double &x : w)
        if (!real(e, k++, &x) || !(x > 0)) return KX_ERR_IGES_BAD_REAL;
    for (double &x : pts)
        if (!real(e, k++, &x)) return KX_ERR_IGES_BAD_REAL;
    for (double &x : range)
        if (!real(e, k++, &x)) return KX_ERR_IGES_BAD_REAL;
    if (range[0] == range[1] || range[2] == range[3]) return KX_ERR_IGES_NURBS_BAD_KNOTS;
    // The model's NURB surfaces are clamped: the end knots repeat degree + 1
    // times, and knots never decrease.
    auto clamped = [](const std::vector<double> &kn, size_t p) {
        for (size_t i = 1; i < kn.size(); ++i)
            if (kn[i] < kn[i - 1]) return false;
        if (!(kn.back() > kn.front())) return false;
        for (size_t i = 1; i <= p; ++i)
            if (kn[i] != kn.front() || kn[kn.size() - 1 - i] != kn.back()) return false;
        return true;
    };
    if (!clamped(ku, size_t(M1)) || !clamped(kv, size_t(M2))) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    return addNurbSurface(e, m, int(M1), int(M2), ku, kv, pts, w);
}

// A NURB surface object of degrees pu and pv from knots in the file's
// parameters (kept in the entity's box, the model's run 0..1), control
// points with u varying fastest and weights, taken through m and the unit
// factor.
int Reader::addNurbSurface(Entity &e, const Matrix &m, int pu, int pv, const std::vector<double> &ku,
                           const std::vector<double> &kv, const std::vector<double> &pts,
                           const std::vector<double> &w) {
    const size_t nku = ku.size(), nkv = kv.size();
    const size_t nu = nku - size_t(pu) - 1, nv = nkv - size_t(pv) - 1;
    e.box[0] = ku.front();
    e.box[1] = ku.back();
    e.box[2] = kv.front();
    e.box[3] = kv.back();
    // The control points through the unit factor and m, u varying fastest.
    std::vector<double> q(3 * nu * nv);
    bool unit = true;
    for (size_t n = 0; n < nu * nv; ++n) {
        double a[3];
        for (int c = 0; c < 3; ++c)
            a[c] = pts[3 * n + size_t(c)] * g_.unitFactor;
        m.apply(a, &q[3 * n]);
        if (w[n] != 1.0) unit = false;
    }
    kx_OBJ o = nullptr;
    const int r = nurbSurfaceRecord("Ns", pu, pv, ku, kv, q, unit ? std::vector<double>() : w, &o);
    if (o) e.results.push_back(o);
    return r;
}

// The single curve object of the curve entity named by parameter i, which
// is translated first; its parent is marked.
int Reader::curveOf(Entity &parent, size_t i, kx_OBJ *out) {
    *out = nullptr;
    long ptr = 0;
    if (!integer(parent, i, &ptr)) return KX_ERR_IGES_BAD_INTEGER;
    Entity *c = nullptr;
    if (const int r = entityAt(ptr, &c)) return r;
    const int t = c->type;
    if (c == &parent ||
        !(t == 100 || t == 102 || t == 104 || t == 106 || t == 110 || t == 112 || t == 126 || t == 130))
        return KX_ERR_IGES_COMPOSITE_COMPONENT_NOT_CURVE;
    c->hasParent = true;
    if (const int r = translate(*c)) return r;
    if (c->results.size() != 1 || kx_GetObjectClass(c->results[0]) != KX_CLASS_CURVE)
        return KX_ERR_IGES_COMPOSITE_COMPONENT_NOT_CURVE;
    *out = c->results[0];
    return 0;
}

// A curve's first division pair as a record writes it ("8x4" when the
// curve has none).
static std::string divisionPair(kx_OBJ curve) {
    int32_t div[4] = {8, 4, 0, 0};
    int count = 0;
    kx_GetObjectDivisions(curve, div, &count);
    if (div[0] < 1 || div[1] < 1) div[0] = 8, div[1] = 4;
    return std::to_string(div[0]) + "x" + std::to_string(div[1]);
}

int Reader::plane(Entity &e, const Matrix &m) {
    if (e.form < -1 || e.form > 1) return KX_ERR_IGES_PLANE_108_FORM;
    double c[4];
    for (int i = 0; i < 4; ++i)
        if (!real(e, size_t(i), &c[i])) return KX_ERR_IGES_BAD_REAL;
    long ptr = 0;
    if (!integer(e, 4, &ptr)) ptr = 0;
    if (ptr != 0) return boundedPlane(e, ptr);
    if (e.form != 0 && (flags() & IGESF_PLANE_FORM_CHECK)) return KX_ERR_IGES_UNBOUNDED_PLANE_FORM;
    // Rounding noise in a coefficient of the normal is dropped (see
    // normalAxis); the point is taken along the normal's largest component.
    const int axis = normalAxis(c);
    if (axis < 0) return KX_ERR_IGES_BAD_PLANE_EQUATION;
    double p[3] = {0, 0, 0};
    p[axis] = c[3] / c[axis];
    // The point and the point one normal further, both in the entity's
    // frame; the normal is not normalised.
    const double q[3] = {p[0] + c[0] / g_.unitFactor, p[1] + c[1] / g_.unitFactor,
                         p[2] + c[2] / g_.unitFactor};
    kx_OBJ a = nullptr, b = nullptr, o = nullptr;
    int r = makePoint(p, m, true, &a);
    if (!r) r = makePoint(q, m, true, &b);
    if (!r)
        r = create(
            "Plane2 " + name("Pl") + " 1 1 / " + kx_GetObjectName(a) + " " + kx_GetObjectName(b) + " ;", &o);
    if (o) e.results.push_back(o);
    return r;
}

int Reader::ruledSurface(Entity &e) {
    if (e.form != 0 && e.form != 1) report(IGESMSG_ENTITY, KX_ERR_IGES_RULED_118_FORM, e.sequence, e.type);
    long dir = 0, dev = 0;
    if (!integer(e, 2, &dir) || !integer(e, 3, &dev)) return KX_ERR_IGES_BAD_INTEGER;
    kx_OBJ a = nullptr, b = nullptr;
    if (const int r = curveOf(e, 0, &a))
        return r == KX_ERR_IGES_COMPOSITE_COMPONENT_NOT_CURVE ? KX_ERR_IGES_RULED_118_BAD_RAIL : r;
    if (const int r = curveOf(e, 1, &b))
        return r == KX_ERR_IGES_COMPOSITE_COMPONENT_NOT_CURVE ? KX_ERR_IGES_RULED_118_BAD_RAIL : r;
    // Along the rails the first division pair of the rail with more
    // divisions (the first rail when they have as many).
    int32_t da[4] = {0, 0, 0, 0}, db[4] = {0, 0, 0, 0};
    int na = 0, nb = 0;
    kx_GetObjectDivisions(a, da, &na);
    kx_GetObjectDivisions(b, db, &nb);
    const std::string along = divisionPair(db[0] > da[0] ? b : a);
    if (dir != 0 && dir != 1) report(IGESMSG_ENTITY, KX_ERR_IGES_RULED_DIRECTION_FLAG, e.sequence, e.type);
    if (dev > 1) report(IGESMSG_ENTITY, KX_ERR_IGES_RULED_DEVELOPABLE_FLAG, e.sequence, e.type);
    // A reversed second rail: the curve's NURB form read backwards, made a
    // curve of its own on the support layer.
    if (dir != 0) {
        NURBCurve c;
        kx_InitializeNURBCurve(&c);
        kx_OBJ rv = nullptr;
        if (kx_IsCurveNURBExact(b, -1.0, &c)) {
            kx_ReverseNURBCurve(&c);
            rv = kx_NURBCurveAddToModel(model_, &c, name("Rc").c_str(), nullptr);
        }
        kx_DeallocateNURBCurve(&c);
        if (!rv) return KX_ERR_IGES_RULED_118_RAIL_NOT_CURVE;
        if (opt_) kx_SetObjectLayer(rv, opt_->layers[1]);
        b = rv;
    }
    kx_OBJ o = nullptr;
    const int r = create(std::string(dev == 0 ? "RuledSurf " : "DevSurf ") + name("Ds") + " 1 3 " + along +
                             " 8x4 0 / " + (dev == 0 ? "* " : "") + kx_GetObjectName(a) + " " +
                             kx_GetObjectName(b) + " ;",
                         &o);
    if (o) e.results.push_back(o);
    return r;
}

int Reader::revolution(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_REVOLUTION_120_FORM, e.sequence, e.type);
    double sa = 0, ta = 0;
    if (!real(e, 2, &sa) || !real(e, 3, &ta)) return KX_ERR_IGES_BAD_REAL;
    if (!(ta - sa > -1e-6) || ta - sa > 2 * M_PI + 1e-6) return KX_ERR_IGES_REVOLUTION_120_SWEEP_ANGLE;
    long lp = 0;
    Entity *le = nullptr;
    if (!integer(e, 0, &lp)) return KX_ERR_IGES_BAD_INTEGER;
    if (const int r = entityAt(lp, &le)) return r;
    if (le->type != 110) return KX_ERR_IGES_REVOLUTION_120_BAD_AXIS;
    kx_OBJ axis = nullptr, gen = nullptr;
    // The axis and the generatrix are made only to build on: on the support
    // layer, whatever their translation gives.
    const bool wasSupport = supportLayer_;
    supportLayer_ = true;
    int ra = curveOf(e, 0, &axis), rg = 0;
    if (!ra && kx_GetObjectType(axis) == KX_TYPE_LINE) rg = curveOf(e, 1, &gen);
    supportLayer_ = wasSupport;
    if (ra) return ra;
    if (kx_GetObjectType(axis) != KX_TYPE_LINE) return KX_ERR_IGES_REVOLUTION_120_BAD_AXIS;
    if (rg) return rg == KX_ERR_IGES_COMPOSITE_COMPONENT_NOT_CURVE ? KX_ERR_IGES_REVOLUTION_120_BAD_GENERATRIX : rg;
    // A mirroring transformation turns the sense of rotation over: the
    // image of the file's surface turns the other way about the image of
    // the axis, that is the file's way about the axis reversed.
    Matrix mm;
    if (const int r = matrixOf(e, &mm, 0)) return r;
    if (mm.det() < 0) {
        double a0[3], a1[3];
        if (kx_CurvePt(axis, 0.0, a0) != 1 || kx_CurvePt(axis, 1.0, a1) != 1) return KX_ERR_SUPPORT_IN_ERROR;
        const std::string layer = std::to_string(opt_ ? opt_->layers[1] : 0);
        kx_OBJ from = nullptr, to = nullptr, reversed = nullptr;
        int r = create("AbsPoint " + name("Pt") + " 1 1 L:" + layer + " /" + formatReal(a1[0]) +
                           formatReal(a1[1]) + formatReal(a1[2]) + " ;",
                       &from);
        if (!r)
            r = create("AbsPoint " + name("Pt") + " 1 1 L:" + layer + " /" + formatReal(a0[0]) +
                           formatReal(a0[1]) + formatReal(a0[2]) + " ;",
                       &to);
        if (!r)
            r = create("Line " + name("Ax") + " 1 1 1x1 L:" + layer + " / * " + kx_GetObjectName(from) + " " +
                           kx_GetObjectName(to) + " ;",
                       &reversed);
        if (r) return r;
        axis = reversed;
    }
    // Along the generatrix its own divisions; round the axis 8x4.
    kx_OBJ o = nullptr;
    const int r = create("RevSurf " + name("Rs") + " 1 3 " + divisionPair(gen) + " 8x4 0 / * " +
                             kx_GetObjectName(gen) + " " + kx_GetObjectName(axis) +
                             formatReal(sa * 180 / M_PI) + formatReal(ta * 180 / M_PI) + " ;",
                         &o);
    if (o) e.results.push_back(o);
    return r;
}

int Reader::tabulatedCylinder(Entity &e, const Matrix &m) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_TABULATED_CYLINDER_122_FORM, e.sequence, e.type);
    double l[3];
    for (int i = 0; i < 3; ++i)
        if (!real(e, size_t(1 + i), &l[i])) return KX_ERR_IGES_BAD_REAL;
    kx_OBJ dir = nullptr;
    if (const int r = curveOf(e, 0, &dir))
        return r == KX_ERR_IGES_COMPOSITE_COMPONENT_NOT_CURVE
                   ? KX_ERR_IGES_TABULATED_CYLINDER_122_BAD_DIRECTRIX
                   : r;
    // The generatrix runs from the directrix's start to the given point.
    double p0[3];
    if (kx_CurvePt(dir, 0.0, p0) != 1) return KX_ERR_SUPPORT_IN_ERROR;
    kx_OBJ a = nullptr, b = nullptr, line = nullptr, o = nullptr;
    const std::string layer = std::to_string(opt_ ? opt_->layers[1] : 0);
    int r = create("AbsPoint " + name("Pt") + " 1 1 L:" + layer + " /" + formatReal(p0[0]) +
                       formatReal(p0[1]) + formatReal(p0[2]) + " ;",
                   &a);
    if (!r) r = makePoint(l, m, true, &b);
    if (!r)
        r = create("Line " + name("DirX") + " 1 1 1x1 L:" + layer + " / * " + kx_GetObjectName(a) + " " +
                       kx_GetObjectName(b) + " ;",
                   &line);
    // Each direction has the divisions of its curve: the line's along u,
    // the directrix's along v.
    if (!r)
        r = create("TranSurf " + name("Tr") + " 1 3 " + divisionPair(line) + " " + divisionPair(dir) +
                       " 0 / " + kx_GetObjectName(line) + " " + kx_GetObjectName(dir) + " ;",
                   &o);
    if (o) e.results.push_back(o);
    return r;
}

int Reader::offsetSurface(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_OFFSET_SURFACE_140_FORM, e.sequence, e.type);
    double n[3], d = 0;
    for (int i = 0; i < 3; ++i)
        if (!real(e, size_t(i), &n[i])) return KX_ERR_IGES_BAD_REAL;
    if (!real(e, 3, &d)) return KX_ERR_IGES_BAD_REAL;
    long ptr = 0;
    Entity *b = nullptr;
    if (!integer(e, 4, &ptr)) return KX_ERR_IGES_BAD_INTEGER;
    if (const int r = entityAt(ptr, &b)) return r;
    const int t = b->type;
    if (b == &e || !(t == 114 || t == 118 || t == 120 || t == 122 || t == 128 || t == 140))
        return KX_ERR_IGES_OFFSET_SURFACE_140_BAD_BASE;
    if (d == 0) return KX_ERR_IGES_OFFSET_SURFACE_140_ZERO_DISTANCE;
    // The offset surfaces under this one, counted to one past the bound.
    int chain = 1;
    for (const Entity *c = b; c->type == 140 && chain <= kMaxOffsetSurfaceChain;) {
        ++chain;
        long next = 0;
        Entity *n = nullptr;
        if (!integer(*c, 4, &next) || entityAt(next, &n) || n == c) break;
        c = n;
    }
    if (chain > kMaxOffsetSurfaceChain) return KX_ERR_NESTING_TOO_DEEP;
    b->hasParent = true;
    if (const int r = translate(*b)) return r;
    if (b->results.size() != 1 || kx_GetObjectClass(b->results[0]) != KX_CLASS_SURFACE)
        return KX_ERR_IGES_OFFSET_SURFACE_140_BAD_BASE;
    kx_OBJ base = b->results[0];
    // The indicator says on which side the offset lies: the distance takes
    // the sign of its agreement with the base's normal at the centre. The
    // indicator is a direction of the entity's own space, taken through its
    // transformation as the base is.
    Matrix mm;
    if (const int r = matrixOf(e, &mm, 0)) return r;
    double w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = mm.r[i][0] * n[0] + mm.r[i][1] * n[1] + mm.r[i][2] * n[2];
    const double uv[2] = {0.5, 0.5};
    double p[3], nb[3];
    const int r = kx_SurfaceNormal(base, uv, p, nb);
    if (r == 1) return KX_ERR_SUPPORT_IN_ERROR;
    if (r == 2) return KX_ERR_OFFSET_AT_SINGULARITY;
    if (nb[0] * w[0] + nb[1] * w[1] + nb[2] * w[2] < 0) d = -d;
    int32_t div[4] = {8, 4, 8, 4}, orient = 0;
    int count = 0;
    kx_GetObjectDivisions(base, div, &count);
    kx_GetObjectOrient(base, &orient);
    kx_OBJ o = nullptr;
    const int c = create("OffsetSurf " + name("Os") + " 1 3 " + std::to_string(div[0]) + "x" +
                             std::to_string(div[1]) + " " + std::to_string(div[2]) + "x" +
                             std::to_string(div[3]) + " " + std::to_string(orient) + " / " +
                             kx_GetObjectName(base) + " {" + formatReal(d * g_.unitFactor * mm.lengthScale()) +
                             " } ;",
                         &o);
    if (o) e.results.push_back(o);
    return c;
}

// The NURB pieces of a curve entity: a B-spline curve (126) or a line
// (110) give one each, a composite curve (102) one per component. With
// space set, the points are taken through the entities' matrices and the
// unit factor; else they are parameter-space (u, v) as written.
int Reader::nurbPieces(Entity &c, bool space, std::vector<Piece> &out, int depth) {
    if (depth > 8) return KX_ERR_IGES_COMPOSITE_COMPONENT_NOT_CURVE;
    c.hasParent = true;
    if (c.type == 102) {
        long count = 0;
        if (!integer(c, 0, &count) || count < 0 || size_t(count) > c.params.size())
            return KX_ERR_IGES_BAD_INTEGER;
        for (long i = 0; i < count; ++i) {
            long ptr = 0;
            Entity *k = nullptr;
            if (!integer(c, size_t(1 + i), &ptr)) return KX_ERR_IGES_BAD_INTEGER;
            if (const int r = entityAt(ptr, &k)) return r;
            if (k == &c) return KX_ERR_IGES_COMPOSITE_COMPONENT_NOT_CURVE;
            if (const int r = nurbPieces(*k, space, out, depth + 1)) return r;
        }
        return 0;
    }
    Piece pc;
    if (c.type == 110) {
        double v[6];
        for (int i = 0; i < 6; ++i)
            if (!real(c, size_t(i), &v[i])) return KX_ERR_IGES_BAD_REAL;
        pc.knots = {0, 0, 1, 1};
        pc.w = {1, 1};
        pc.pts.assign(v, v + 6);
    } else if (c.type == 126) {
        long K = 0, M = 0;
        if (!integer(c, 0, &K) || !integer(c, 1, &M)) return KX_ERR_IGES_BAD_INTEGER;
        if (K <= 0 || M <= 0 || size_t(K) > c.params.size() || size_t(M) > c.params.size())
            return KX_ERR_IGES_UNEXPECTED_END;
        const size_t nk = size_t(K + M + 2), np = size_t(K + 1);
        if (6 + nk + 4 * np > c.params.size()) return KX_ERR_IGES_UNEXPECTED_END;
        pc.knots.resize(nk);
        pc.w.resize(np);
        pc.pts.resize(3 * np);
        for (size_t i = 0; i < nk; ++i)
            if (!real(c, 6 + i, &pc.knots[i])) return KX_ERR_IGES_BAD_REAL;
        for (size_t i = 0; i < np; ++i)
            if (!real(c, 6 + nk + i, &pc.w[i]) || !(pc.w[i] > 0)) return KX_ERR_IGES_BAD_REAL;
        for (size_t i = 0; i < 3 * np; ++i)
            if (!real(c, 6 + nk + np + i, &pc.pts[i])) return KX_ERR_IGES_BAD_REAL;
        pc.p = int(M);
        const std::vector<double> &kn = pc.knots;
        for (size_t i = 1; i < nk; ++i)
            if (kn[i] < kn[i - 1]) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
        for (size_t i = 1; i <= size_t(pc.p); ++i)
            if (kn[i] != kn[0] || kn[nk - 1 - i] != kn[nk - 1]) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
        if (!(kn[nk - 1] > kn[0])) return KX_ERR_IGES_SPLINE_BREAK_POINTS;
    } else if (c.type == 100) {
        if (const int r = arcPiece(c, pc)) return r;
    } else if (c.type == 112) {
        if (const int r = splinePiece(c, pc, nullptr)) return r;
    } else if (c.type == 106 && (c.form == 11 || c.form == 12 || c.form == 13 || c.form == 63)) {
        // A polyline: a degree-1 piece through its points.
        long ip = 0, n = 0;
        if (!integer(c, 0, &ip) || !integer(c, 1, &n) || ip < 1 || ip > 3)
            return KX_ERR_IGES_COPIOUS_DATA_FLAG;
        const size_t stride = ip == 1 ? 2 : ip == 2 ? 3 : 6, first = ip == 1 ? 3 : 2;
        if (n < 2 || size_t(n) > c.params.size() || first + size_t(n) * stride > c.params.size())
            return KX_ERR_IGES_UNEXPECTED_END;
        double zt = 0;
        if (ip == 1 && !real(c, 2, &zt)) return KX_ERR_IGES_BAD_REAL;
        pc.p = 1;
        pc.knots.assign(1, 0.0);
        for (long i = 0; i < n; ++i) {
            double q[3] = {0, 0, zt};
            for (size_t k = 0; k < (ip == 1 ? 2u : 3u); ++k)
                if (!real(c, first + size_t(i) * stride + k, &q[k])) return KX_ERR_IGES_BAD_REAL;
            pc.pts.insert(pc.pts.end(), q, q + 3);
            pc.w.push_back(1);
            pc.knots.push_back(double(i));
        }
        pc.knots.push_back(double(n - 1));
    } else {
        // Other curves of trims are not turned into snakes.
        return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
    }
    if (space) {
        Matrix m;
        if (const int r = matrixOf(c, &m, 0)) return r;
        for (size_t i = 0; i + 2 < pc.pts.size(); i += 3) {
            double a[3] = {pc.pts[i] * g_.unitFactor, pc.pts[i + 1] * g_.unitFactor,
                           pc.pts[i + 2] * g_.unitFactor};
            m.apply(a, &pc.pts[i]);
        }
    }
    out.push_back(std::move(pc));
    return 0;
}

// A piece as a NURB curve in space.
int Reader::pieceCurve(const Piece &pc, kx_OBJ *out) {
    std::vector<kx_OBJ> o;
    auto unused = [](const double *, double *) {};
    const int r = pieceSnake(pc, nullptr, unused, o);
    *out = o.empty() ? nullptr : o[0];
    return r;
}

// The bounded plane under the model-space trim curves of a trimmed
// surface on a Plane (108), and their snakes on it: the plane has no
// parameters of its own, so a bilinear NURB patch is laid over the box of
// the curves (widened on every side) and each curve's control points are
// mapped onto it, which keeps planar curves exact.
int Reader::planeTrims(Entity &plane, const std::vector<Entity *> &curves, kx_OBJ *patch,
                       std::vector<kx_OBJ> &snakes) {
    double c[4];
    for (int i = 0; i < 4; ++i)
        if (!real(plane, size_t(i), &c[i])) return KX_ERR_IGES_BAD_REAL;
    Matrix pm;
    if (const int r = matrixOf(plane, &pm, 0)) return r;
    double n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = pm.r[i][0] * c[0] + pm.r[i][1] * c[1] + pm.r[i][2] * c[2];
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0)) return KX_ERR_IGES_BAD_PLANE_EQUATION;
    for (double &x : n)
        x /= len;
    std::vector<Piece> pieces;
    for (Entity *e : curves)
        if (const int r = nurbPieces(*e, true, pieces, 0)) return r;
    if (pieces.empty()) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
    return planePatch(n, pieces, patch, snakes);
}

int normalAxis(double c[3]) {
    int axis = -1;
    double big = 0;
    for (int i = 2; i >= 0; --i)
        if (std::fabs(c[i]) > big) big = std::fabs(c[i]), axis = i;
    if (!(big > 0) || !std::isfinite(big)) return -1;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) <= 1e-12 * big) c[i] = 0;
    return axis;
}

// Two unit directions u and w in the plane normal to the unit vector n,
// with (u, w, n) right-handed.
void planeAxes(const double n[3], double u[3], double w[3]) {
    u[0] = 1, u[1] = 0, u[2] = 0;
    if (n[0] != 0) {
        u[0] = (-n[1] - n[2]) / n[0], u[1] = 1, u[2] = 1;
        const double l = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (int k = 0; k < 3; ++k)
            u[k] /= l;
    }
    w[0] = n[1] * u[2] - n[2] * u[1], w[1] = n[2] * u[0] - n[0] * u[2], w[2] = n[0] * u[1] - n[1] * u[0];
}

// A plane patch in the plane normal to the unit vector n over the box of
// the pieces (widened on every side by its size), and the pieces mapped
// onto it as snakes.
int Reader::planePatch(const double *n, const std::vector<Piece> &pieces, kx_OBJ *patch,
                       std::vector<kx_OBJ> &snakes) {
    if (pieces.empty()) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
    double u[3], w[3];
    planeAxes(n, u, w);
    const double *o = pieces[0].pts.data();
    auto dot = [](const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const Piece &pc : pieces)
        for (size_t i = 0; i + 2 < pc.pts.size(); i += 3) {
            const double d[3] = {pc.pts[i] - o[0], pc.pts[i + 1] - o[1], pc.pts[i + 2] - o[2]};
            const double a = dot(d, u), b = dot(d, w);
            lo[0] = std::min(lo[0], a), hi[0] = std::max(hi[0], a);
            lo[1] = std::min(lo[1], b), hi[1] = std::max(hi[1], b);
        }
    if (const int r = planeOverRange(o, u, w, lo, hi, patch)) return r;
    const double su = hi[0] - lo[0], sw = hi[1] - lo[1];
    const double origin[3] = {o[0], o[1], o[2]};
    auto map = [&](const double *p, double *uv) {
        const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        uv[0] = (dot(d, u) - lo[0]) / su;
        uv[1] = (dot(d, w) - lo[1]) / sw;
    };
    for (const Piece &pc : pieces)
        if (const int r = pieceSnake(pc, *patch, map, snakes)) return r;
    return 0;
}

// The plane patch over the range lo..hi of the plane through o spanned by
// the unit directions u and w, grown by the range's larger side on every
// side, so trims near the range's edges stay inside the patch. The range is
// grown in place.
int Reader::planeOverRange(const double *o, const double *u, const double *w, double lo[2], double hi[2],
                           kx_OBJ *patch) {
    const double grow = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    if (!(grow > 0)) return KX_ERR_IGES_BAD_PLANE_EQUATION;
    for (int k = 0; k < 2; ++k)
        lo[k] -= grow, hi[k] += grow;
    // The corners (lo, lo), (hi, lo) and (lo, hi).
    double p00[3], p10[3], p01[3];
    for (int k = 0; k < 3; ++k) {
        p00[k] = o[k] + lo[0] * u[k] + lo[1] * w[k];
        p10[k] = o[k] + hi[0] * u[k] + lo[1] * w[k];
        p01[k] = o[k] + lo[0] * u[k] + hi[1] * w[k];
    }
    return planeSides(p00, p10, p01, patch);
}

// A plane patch as the translation surface of two lines from its corner
// p00, the first to p10 (its u), the second to p01 (its v): S(u, v) =
// p00 + u (p10 - p00) + v (p01 - p00). The patch, its lines and their
// points lie on the support layer.
int Reader::planeSides(const double *p00, const double *p10, const double *p01, kx_OBJ *patch) {
    const std::string layer = " L:" + std::to_string(opt_ ? opt_->layers[1] : 0);
    auto point = [&](const double *p, kx_OBJ *out) {
        return create("AbsPoint " + name("Pt") + " 1 1" + layer + " /" + formatReal(p[0]) + formatReal(p[1]) +
                          formatReal(p[2]) + " ;",
                      out);
    };
    auto line = [&](kx_OBJ a, kx_OBJ b, kx_OBJ *out) {
        return create("Line " + name("Ln") + " 1 1 1x1" + layer + " / * " + kx_GetObjectName(a) + " " +
                          kx_GetObjectName(b) + " ;",
                      out);
    };
    kx_OBJ a = nullptr, b = nullptr, c = nullptr, first = nullptr, second = nullptr;
    int r = point(p00, &a);
    if (!r) r = point(p10, &b);
    if (!r) r = point(p01, &c);
    if (!r) r = line(a, b, &first);
    if (!r) r = line(a, c, &second);
    if (!r)
        r = create("TranSurf " + name("Bp") + " 1 3 1x1 1x1 0" + layer + " / " + kx_GetObjectName(first) +
                       " " + kx_GetObjectName(second) + " ;",
                   patch);
    return r;
}

// Snakes on base from parameter-space pieces of a B-spline surface
// entity, whose knot box maps onto the model's 0..1.
int Reader::knotBoxSnakes(const Entity &surface, kx_OBJ base, const std::vector<Piece> &pieces,
                          std::vector<kx_OBJ> &snakes) {
    const double du = surface.box[1] - surface.box[0], dv = surface.box[3] - surface.box[2];
    const double b0 = surface.box[0], b2 = surface.box[2];
    auto map = [&](const double *q, double *out) {
        out[0] = (q[0] - b0) / du;
        out[1] = (q[1] - b2) / dv;
    };
    for (const Piece &pc : pieces)
        if (const int r = pieceSnake(pc, base, map, snakes)) return r;
    return 0;
}

int Reader::trimmedSurface(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_TRIMMED_SURFACE_144_FORM, e.sequence, e.type);
    long pts = 0, n2 = 0, pto = 0;
    if (!integer(e, 0, &pts) || !integer(e, 2, &n2) || !integer(e, 3, &pto)) return KX_ERR_IGES_BAD_INTEGER;
    if (n2 < 0 || size_t(n2) > e.params.size()) return KX_ERR_IGES_UNEXPECTED_END;
    Entity *b = nullptr;
    if (const int r = entityAt(pts, &b)) return r;
    std::vector<long> bounds;
    if (pto) bounds.push_back(pto);
    for (long i = 0; i < n2; ++i) {
        long ptr = 0;
        if (!integer(e, size_t(4 + i), &ptr)) return KX_ERR_IGES_BAD_INTEGER;
        bounds.push_back(ptr);
    }
    std::vector<Entity *> ons;
    for (size_t i = 0; i < bounds.size(); ++i) {
        Entity *c = nullptr;
        if (const int r = entityAt(bounds[i], &c)) return r;
        if (c->type != 142)
            return i == 0 && pto ? KX_ERR_IGES_TRIMMED_SURFACE_144_BAD_OUTER_CURVE
                                 : KX_ERR_IGES_TRIMMED_SURFACE_144_BAD_INNER_CURVE;
        c->hasParent = true;
        ons.push_back(c);
    }
    kx_OBJ base = nullptr;
    std::vector<kx_OBJ> snakes;
    if (b != &e && b->type == 108 && !ons.empty()) {
        // Other systems write every planar face on a Plane: the model-space
        // curves bound a plane patch made for them.
        std::vector<Entity *> curves;
        for (Entity *c : ons) {
            long cptr = 0;
            Entity *xyz = nullptr;
            if (!integer(*c, 3, &cptr) || cptr == 0) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
            if (const int r = entityAt(cptr, &xyz)) return r;
            curves.push_back(xyz);
        }
        b->hasParent = true;
        if (const int r = planeTrims(*b, curves, &base, snakes)) return r;
    } else {
        // Parameter-space trims: through a B-spline surface's knot box, or
        // as the curves on surfaces they are on the other bases.
        const int bt = b->type;
        if (b == &e || !(bt == 128 || bt == 114 || bt == 118 || bt == 120 || bt == 122 || bt == 140))
            return KX_ERR_IGES_TRIMMED_SURFACE_144_BAD_SURFACE;
        b->hasParent = true;
        if (const int r = translate(*b)) return r;
        if (b->results.size() != 1) return KX_ERR_IGES_TRIMMED_SURFACE_144_BAD_SURFACE;
        base = b->results[0];
        // Without boundaries the trimmed surface is its base.
        if (ons.empty()) {
            e.results.push_back(base);
            if (opt_) kx_SetObjectLayer(base, opt_->layers[0]);
            return 0;
        }
        // Inner boundaries alone bound holes in the whole base.
        if (!pto)
            if (const int r = edgeSnakes(base, snakes)) return r;
        for (Entity *c : ons) {
            std::vector<kx_OBJ> loop;
            if (bt == 128 || bt == 114) {
                // The parameter-space curve of the curve on the surface,
                // whatever its preference flag and its curve's use flag.
                long bptr = 0;
                Entity *uv = nullptr;
                if (!integer(*c, 2, &bptr) || bptr == 0) return KX_ERR_IGES_MISSING_PARAMETER_SURFACE;
                if (const int r = entityAt(bptr, &uv)) return r;
                std::vector<Piece> pieces;
                if (const int r = nurbPieces(*uv, false, pieces, 0)) return r;
                if (const int r = knotBoxSnakes(*b, base, pieces, loop)) return r;
                if (const int r = filterTrimSnakes(loop)) return r;
            } else {
                if (const int r = translate(*c)) return r;
                // A loop is made of snakes: a curve kept as it is (model
                // space preferred) is projected onto the base.
                for (kx_OBJ o : c->results) {
                    kx_OBJ p = o;
                    if (kx_GetObjectSubClass(o) != 'n')
                        if (const int r = projectOnto(o, base, &p)) return r;
                    loop.push_back(p);
                }
                if (loop.size() > 1) {
                    if (const int r = filterTrimSnakes(loop)) return r;
                    std::vector<kx_OBJ> chain;
                    if (const int r = chainSnakes(true, loop, chain)) return r;
                    loop = std::move(chain);
                }
            }
            if (const int r = fixLoopOrder(loop, g_.minResolution)) return r;
            snakes.insert(snakes.end(), loop.begin(), loop.end());
        }
    }
    kx_OBJ o = nullptr;
    const int r = makeTrimSurf(base, snakes, "Ts", &o);
    if (o) {
        e.results.push_back(o);
        // The base is kept out of sight on the layer of trimmed surfaces'
        // bases.
        if (opt_) kx_SetObjectLayer(base, opt_->layers[0]);
    }
    return r;
}

// A trimmed surface on base bounded by the snakes, with the base's
// divisions (8x4 where a pair has fewer than 32).
int Reader::makeTrimSurf(kx_OBJ base, const std::vector<kx_OBJ> &snakes, const char *prefix, kx_OBJ *out) {
    std::string list;
    for (kx_OBJ s : snakes) {
        list += ' ';
        list += kx_GetObjectName(s);
    }
    int32_t div[4] = {8, 4, 8, 4};
    int count = 0;
    kx_GetObjectDivisions(base, div, &count);
    if (div[0] * div[1] < 32) div[0] = 8, div[1] = 4;
    if (div[2] * div[3] < 32) div[2] = 8, div[3] = 4;
    return create("TrimSurf " + name(prefix) + " 1 3 " + std::to_string(div[0]) + "x" +
                      std::to_string(div[1]) + " " + std::to_string(div[2]) + "x" + std::to_string(div[3]) +
                      " 0 / 1 300 " + kx_GetObjectName(base) + " {" + list + " } ;",
                  out);
}

int Reader::composite(Entity &e) {
    if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_COMPOSITE_102_FORM, e.sequence, e.type);
    long n = 0;
    if (!integer(e, 0, &n) || n < 0 || size_t(n) > e.params.size()) return KX_ERR_IGES_BAD_INTEGER;
    for (long i = 0; i < n; ++i) {
        long ptr = 0;
        if (!integer(e, size_t(1 + i), &ptr)) return KX_ERR_IGES_BAD_INTEGER;
        Entity *c = nullptr;
        if (const int r = entityAt(ptr, &c)) return r;
        const int t = c->type;
        if (c == &e || !(t == 100 || t == 102 || t == 104 || t == 106 || t == 110 || t == 112 || t == 126 ||
                         t == 130 || t == 116))
            return KX_ERR_IGES_COMPOSITE_102_BAD_COMPONENT;
        c->hasParent = true;
        const int r = translate(*c);
        if (r || c->results.size() != 1) {
            e.results.clear();
            return r ? r : KX_ERR_IGES_COMPOSITE_COMPONENT_NOT_CURVE;
        }
        e.results.push_back(c->results[0]);
    }
    // Components on a surface (their last one a snake) are chained into a
    // loop on it.
    if (e.results.size() >= 2 && kx_GetObjectSubClass(e.results.back()) == 'n') {
        Entity *host = nullptr;
        const bool closed = hostSurface(e, &host) == 0;
        std::vector<kx_OBJ> chain;
        if (const int r = chainSnakes(closed, e.results, chain)) return r;
        e.results = std::move(chain);
    }
    return 0;
}

// The model colour of an IGES colour number: the numbers 1 to 8 (and
// larger ones taken modulo 9) through the colour map; a negative number
// names a Color Definition (314), whose percentages choose the map entry
// nearest in red, green and blue.
int Reader::colorOf(int c) {
    if (!opt_) return 0;
    if (c >= 0) return opt_->colorMap[c % 9].color;
    Entity *d = nullptr;
    double rgb[3];
    if (entityAt(-long(c), &d) || d->type != 314 || !real(*d, 0, &rgb[0]) || !real(*d, 1, &rgb[1]) ||
        !real(*d, 2, &rgb[2]))
        return opt_->colorMap[0].color;
    int best = 0;
    long bestDiff = -1;
    for (int i = 0; i < 9; ++i) {
        const tagKX_IGES_COLOR &m = opt_->colorMap[i];
        const long diff = std::labs(long(rgb[0] * 2.55) - m.red) + std::labs(long(rgb[1] * 2.55) - m.green) +
                          std::labs(long(rgb[2] * 2.55) - m.blue);
        if (bestDiff < 0 || diff < bestDiff) bestDiff = diff, best = i;
    }
    return opt_->colorMap[best].color;
}

// A parent of hierarchy 00 (global top-down) or 02 (by the hierarchy
// property) passes its line font, level, view, blank status, line weight
// and colour over its child's; one of 01 (global defer) passes none.
Reader::Shown Reader::shownAttributes(size_t index) {
    if (shown_.size() != ents_.size()) {
        shown_.assign(ents_.size(), Shown{});
        shownState_.assign(ents_.size(), 0);
    }
    const Entity &e = ents_[index];
    Shown a{e.lineFont, e.level, e.view, e.blank(), e.lineWeight, e.color};
    if (shownState_[index] == 2) return shown_[index];
    if (shownState_[index] == 1) return a; // a parent chain that comes back
    shownState_[index] = 1;
    for (int p : e.parents) {
        if (p < 0 || size_t(p) >= ents_.size()) continue;
        const int hierarchy = ents_[size_t(p)].status % 100;
        if (hierarchy == 0 || hierarchy == 2) a = shownAttributes(size_t(p));
    }
    shownState_[index] = 2;
    shown_[index] = a;
    return a;
}

void Reader::applyAttributes(Entity &e) {
    if (e.type == 514) return; // a shell's objects are its faces', with their own attributes
    const bool listed = !ents_.empty() && &e >= ents_.data() && &e < ents_.data() + ents_.size();
    const Shown a = listed ? shownAttributes(size_t(&e - ents_.data()))
                           : Shown{e.lineFont, e.level, e.view, e.blank(), e.lineWeight, e.color};
    for (kx_OBJ o : e.results) {
        const int layer = supportLayer_ && opt_ ? opt_->layers[1] : a.level >= 0 ? a.level % 255 : 0;
        if (e.type != 102) kx_SetObjectLayer(o, layer);
        // Surfaces show both families of parameter lines and their edges.
        if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) kx_SetObjectVis(o, 11);
        if (a.blank) {
            const int v = kx_GetObjectVis(o);
            if (v > 0) kx_SetObjectVis(o, -v);
        }
        if (a.color != 0 && opt_) kx_SetObjectColor(o, colorOf(a.color));
        if (labelDef_ && !e.label.empty()) kx_SetStringAttribute(o, labelDef_, e.label.c_str());
        if (subscriptDef_) kx_SetIntegerAttribute(o, subscriptDef_, e.subscript);
    }
}

// The name of a Name property (406 form 15) among the entity's properties.
void Reader::applyName(Entity &e) {
    if (e.results.size() != 1) return;
    size_t at = 0;
    // Parameters of the type, then back pointers and properties.
    switch (e.type) {
    case 116:
        at = 4;
        break;
    case 110:
        at = 6;
        break;
    case 100:
        at = 7;
        break;
    case 126: {
        long K = 0, M = 0;
        if (!integer(e, 0, &K) || !integer(e, 1, &M)) return;
        at = 6 + size_t(K + M + 2) + 4 * size_t(K + 1) + 5;
        break;
    }
    case 144: {
        long n2 = 0;
        if (!integer(e, 2, &n2) || n2 < 0) return;
        at = 4 + size_t(n2);
        break;
    }
    case 104:
        at = 11;
        break;
    case 130:
        at = 14;
        break;
    case 142:
        at = 5;
        break;
    case 112: {
        long n = 0;
        if (!integer(e, 3, &n) || n < 0 || size_t(n) > e.params.size()) return;
        at = 4 + size_t(n) + 1 + 12 * size_t(n) + 12;
        break;
    }
    case 106: {
        long ip = 0, n = 0;
        if (!integer(e, 0, &ip) || !integer(e, 1, &n) || n < 0 || size_t(n) > e.params.size()) return;
        at = ip == 1 ? 3 + 2 * size_t(n) : ip == 2 ? 2 + 3 * size_t(n) : 2 + 6 * size_t(n);
        break;
    }
    case 128: {
        long K1 = 0, K2 = 0, M1 = 0, M2 = 0;
        if (!integer(e, 0, &K1) || !integer(e, 1, &K2) || !integer(e, 2, &M1) || !integer(e, 3, &M2)) return;
        at = 9 + size_t(K1 + M1 + 2) + size_t(K2 + M2 + 2) + 4 * size_t(K1 + 1) * size_t(K2 + 1) + 4;
        break;
    }
    default:
        return;
    }
    long nb = 0, np = 0;
    if (!integer(e, at, &nb) || nb < 0 || size_t(nb) > e.params.size()) return;
    at += 1 + size_t(nb);
    if (!integer(e, at, &np) || np < 0 || size_t(np) > e.params.size()) return;
    for (long i = 0; i < np; ++i) {
        long ptr = 0;
        Entity *p = nullptr;
        if (!integer(e, at + 1 + size_t(i), &ptr) || entityAt(ptr, &p) || p->type != 406 || p->form != 15)
            continue;
        if (p->params.size() < 2 || !p->params[1].isString) continue;
        std::string n = p->params[1].text;
        // Each name in use moves the number on by one, so a name given by
        // many entities finds a free one within as many tries as the model
        // has objects (and a few for the other repairs).
        const long most = long(kx_NObjects(model_)) + 64;
        for (long tries = 0; tries < most && !n.empty(); ++tries) {
            const int v = kx_ValidObjectName(model_, n.c_str());
            if (v == 0) {
                kx_SetObjectName(e.results[0], n.c_str());
                checkNames_ = true;
                return;
            }
            if (v == 10) {
                size_t d = n.size();
                while (d > 0 && n[d - 1] >= '0' && n[d - 1] <= '9')
                    --d;
                long k = 0;
                if (d < n.size()) parseInt(n.substr(d), &k);
                const std::string num = std::to_string(k + 1);
                n = n.substr(0, std::min(d, num.size() < 16 ? 16 - num.size() : 0)) + num;
            } else if (v == 29) {
                for (char &c : n)
                    if (std::strchr(" .,;:/*?(){}+-^\"", c)) c = '_';
                n = n.substr(0, 16);
            } else if (v == 44) {
                n = n.substr(0, 16);
            } else {
                return;
            }
        }
        return;
    }
}

int Reader::translateEntity(Entity &e) {
    Matrix m;
    if (const int r = matrixOf(e, &m, 0)) return r;
    switch (e.type) {
    case 116:
        return point(e, m);
    case 110:
        return line(e, m);
    case 100:
        return arc(e, m);
    case 126:
        return bspline(e, m);
    case 102:
        return composite(e);
    case 128:
        return nurbSurface(e, m);
    case 114:
        return splineSurface(e, m);
    case 143:
        return boundedSurface(e);
    case 108:
        return plane(e, m);
    case 118:
        return ruledSurface(e);
    case 120:
        return revolution(e);
    case 122:
        return tabulatedCylinder(e, m);
    case 140:
        return offsetSurface(e);
    case 144:
        return trimmedSurface(e);
    case 186:
        return brepSolid(e);
    case 510:
        return face(e);
    case 514:
        return shellFaces(e, e.results);
    case 104:
        return conic(e, m);
    case 106:
        return copious(e, m);
    case 112:
        return splineCurve(e, m);
    case 130:
        return offsetCurve(e);
    case 141:
        return boundary(e);
    case 142:
        return curveOnSurface(e);
    case 308:
        return subfigure(e);
    case 408:
        return singularInstance(e);
    case 412:
        return rectangularArray(e);
    case 414:
        return circularArray(e);
    default:
        return 0;
    }
}

int Reader::translate(Entity &e) {
    if (e.translated) return e.result;
    e.translated = true;
    if (progress('+', (e.sequence - 1) / 2)) stop_ = true;
    // Every entity that needs another translates it first, so the stack
    // grows with the file's chain of references (composites of composites,
    // boundaries, instances); past the bound the entity fails instead.
    int r = KX_ERR_NESTING_TOO_DEEP;
    if (translateDepth_ < kMaxTranslateDepth) {
        ++translateDepth_;
        Matrix m;
        r = matrixOf(e, &m, 0);
        if (!r) {
            const Matrix keep = outer_;
            placing_.emplace_back(&e, m);
            outer_ = m;
            r = translateEntity(e);
            outer_ = keep;
            placing_.pop_back();
        }
        --translateDepth_;
    }
    if (r) {
        report(IGESMSG_ENTITY, r, e.sequence, e.type);
        // A failed entity keeps no objects of its own; those of a composite
        // curve and of a shell belong to their components and faces.
        if (e.type != 102 && e.type != 514 && e.type != 308 && e.type != 142 && e.type != 141)
            for (kx_OBJ o : e.results)
                kx_ObjectDestroy(o);
        e.results.clear();
    } else {
        applyAttributes(e);
        applyName(e);
        // An object that came out in error stays for the user to mend, and
        // its error is reported; the
        // objects of composites, shells, definitions, instances and curves
        // on surfaces are their parts', reported where they were made.
        const bool own = e.type != 102 && e.type != 514 && e.type != 308 && e.type != 142 && e.type != 141 &&
                         e.type != 408 && e.type != 412 && e.type != 414;
        for (kx_OBJ o : e.results)
            if (const int err = own ? kx_GetObjectError(o) : 0)
                report(IGESMSG_ENTITY, err, e.sequence, e.type);
    }
    e.result = r;
    return r;
}

bool translatable(int type) {
    return type == 100 || type == 102 || type == 110 || type == 116 || type == 126 || type == 128 ||
           type == 118 || type == 120 || type == 122 || type == 108 || type == 140 || type == 144 ||
           type == 186 || type == 114 || type == 143 || type == 510 || type == 514 || type == 104 ||
           type == 106 || type == 112 || type == 130 || type == 141 || type == 142 || type == 308 ||
           type == 408 || type == 412 || type == 414;
}

// Model attribute texts are written in double quotes: a quote of a Start
// line or a Global string is kept as an apostrophe.
std::string attributeText(std::string t) {
    std::replace(t.begin(), t.end(), '"', '\'');
    return t;
}

// The Start lines and the Global parameters as model attributes, when
// asked for; a name that is already registered is an error.
int Reader::keepStartAndGlobal() {
    if (flags() & IGESF_START_ATTRIBUTES) {
        for (size_t i = 0; i < start_.size(); ++i) {
            char n[32];
            std::snprintf(n, sizeof n, "IGES_START%.2d", int(i));
            s_AttributeDef *def = nullptr;
            if (const int r = kx_RegisterAttribute(model_, n, KX_ATTR_STRING, KX_ATTR_SYSTEM, &def)) return r;
            if (const int r = kx_SetStringAttribute(nullptr, def, attributeText(start_[i]).c_str())) return r;
        }
    }
    if (flags() & IGESF_GLOBAL_ATTRIBUTES) {
        for (int i = 0; i < 26; ++i) {
            const GlobalName &gn = kGlobalNames[i];
            const std::string n = std::string("IGES_GLOBAL_") + gn.name;
            const int kind = gn.kind == 0 ? KX_ATTR_INTEGER : gn.kind == 3 ? KX_ATTR_DOUBLE : KX_ATTR_STRING;
            s_AttributeDef *def = nullptr;
            if (const int r = kx_RegisterAttribute(model_, n.c_str(), kind, KX_ATTR_SYSTEM, &def)) return r;
            // Parameters from the third on are held from index 0; an empty
            // one keeps its default.
            const Param *p = i >= 2 && size_t(i - 2) < g_.params.size() ? &g_.params[size_t(i - 2)] : nullptr;
            const bool blank = !p || (!p->isString && p->text.find_first_not_of(' ') == std::string::npos);
            int r = 0;
            if (gn.kind == 2) {
                const char t[2] = {i == 0 ? g_.pdelim : g_.rdelim, 0};
                r = kx_SetStringAttribute(nullptr, def, t);
            } else if (gn.kind == 1) {
                if (!blank && p->isString)
                    r = kx_SetStringAttribute(nullptr, def, attributeText(p->text).c_str());
            } else if (gn.kind == 0) {
                long v = 0;
                if (!blank && !p->isString && parseInt(p->text, &v) && v >= INT32_MIN && v <= INT32_MAX)
                    r = kx_SetIntegerAttribute(nullptr, def, int32_t(v));
            } else {
                double v = i == 18 ? 0.1 : 0;
                if (!blank && !p->isString && parseReal(p->text, &v))
                    r = kx_SetDoubleAttribute(nullptr, def, v);
                else if (i == 18)
                    r = kx_SetDoubleAttribute(nullptr, def, v);
            }
            if (r) return r;
        }
    }
    return 0;
}

// The object attributes of labels ("L") and subscripts ("S"), when asked
// for; a model that has them from an earlier import keeps its definitions.
int Reader::registerLabelAttributes() {
    auto def = [this](const char *n, int kind, s_AttributeDef **out) {
        if (kx_FindAttribute(model_, n, out) == 0) {
            int k = -1;
            kx_GetAttributeData(*out, nullptr, &k, nullptr);
            return k == kind ? 0 : int(KX_ERR_ATTR_DUPLICATE);
        }
        return kx_RegisterAttribute(model_, n, kind, KX_ATTR_SYSTEM, out);
    };
    if (flags() & IGESF_LABELS)
        if (const int r = def("L", KX_ATTR_STRING, &labelDef_)) return r;
    if (flags() & IGESF_SUBSCRIPTS)
        if (const int r = def("S", KX_ATTR_INTEGER, &subscriptDef_)) return r;
    return 0;
}

int Reader::process() {
    // What instances would make is counted first: a file that asks for too
    // much leaves the model as it was.
    scanAllParameters();
    if (const int r = checkCommonPointers()) return r;
    markUsedEntities();
    if (const int r = checkInstanceCost()) return r;
    if (const int r = keepStartAndGlobal()) return r;
    if (const int r = applyGlobalUnits()) return r;
    if (const int r = registerLabelAttributes()) return r;
    translateAll();
    deleteUnreferenced();
    return 0;
}

// The global section's unit flag and minimum resolution, scaled to the
// model's units; the model takes the resolution as its tolerance when it is
// empty.
int Reader::applyGlobalUnits() {
    const int uf = g_.unitFlag;
    if (uf < 0 || uf > 11 || (uf == 0 && (!g_.unitName.empty() || (flags() & IGESF_REQUIRE_UNITS)))) {
        report(IGESMSG_GLOBAL_ERROR, KX_ERR_IGES_BAD_UNIT_FLAG, uf,
               reinterpret_cast<intptr_t>(g_.unitName.c_str()));
        return KX_ERR_IGES_BAD_UNIT_FLAG;
    }
    const double mm = modelUnitInMillimetres(kx_GetModelUnits(model_));
    // A file without units (0) or in a unit of its own naming (3) gives
    // its values as they stand, whatever the model's units.
    g_.unitFactor = mm > 0 && uf != 0 && uf != 3 ? toMillimetres(uf) / mm : 1.0;
    {
        // The summary: file name, sending system, preprocessor version,
        // unit name, author, organization and the IGES version flag
        // (Global parameter 23).
        const std::string f = g_.str(1), sys = g_.str(2), pre = g_.str(3), au = g_.str(18), org = g_.str(19);
        long version = 0;
        if (g_.params.size() <= 20 || g_.params[20].isString || !parseInt(g_.params[20].text, &version))
            version = 0;
        report(IGESMSG_GLOBAL, reinterpret_cast<intptr_t>(f.c_str()), reinterpret_cast<intptr_t>(sys.c_str()),
               reinterpret_cast<intptr_t>(pre.c_str()), reinterpret_cast<intptr_t>(g_.unitName.c_str()),
               reinterpret_cast<intptr_t>(au.c_str()), reinterpret_cast<intptr_t>(org.c_str()),
               intptr_t(version));
    }
    if (g_.minResolution < 0) {
        // The resolution travels as the bits of a double in the fifth word.
        intptr_t bits = 0;
        static_assert(sizeof(intptr_t) == sizeof(double), "a double fits a word");
        std::memcpy(&bits, &g_.minResolution, sizeof bits);
        report(IGESMSG_GLOBAL_ERROR, KX_ERR_IGES_NEGATIVE_RESOLUTION, 0, 0, 0, bits);
        return KX_ERR_IGES_NEGATIVE_RESOLUTION;
    }
    g_.minResolution *= g_.unitFactor;
    if (!kx_GetModelFirstObj(model_))
        kx_SetModelTolerance(model_, 0, g_.minResolution);
    else
        checkNames_ = true;
    return 0;
}

// Parameter data of every entity.
void Reader::scanAllParameters() {
    // One scratch list for all entities: it keeps the room it grew to.
    std::vector<Param> ps;
    for (Entity &e : ents_) {
        if (e.data.empty()) continue;
        ps.clear();
        const int r = scanParams(e.data, g_.pdelim, g_.rdelim, flags() & IGESF_NO_EMPTY_STRINGS, ps, nullptr,
                                 (flags() & IGESF_DELIMITER_ON_LINE) ? 64 : 0);
        if (r) {
            report(IGESMSG_ENTITY, r, e.sequence, e.type);
            continue;
        }
        long t = 0;
        if (ps.empty() || ps[0].isString || !parseInt(ps[0].text, &t) || t != e.type) {
            report(IGESMSG_ENTITY, KX_ERR_IGES_PARAMETER_TYPE_MISMATCH, e.sequence, e.type);
            continue;
        }
        // Kept to the end of the read: at their own size (the type number
        // left out), and without the text they were scanned from.
        e.params.assign(std::make_move_iterator(ps.begin() + 1), std::make_move_iterator(ps.end()));
        std::string().swap(e.data);
        e.complete = true;
    }
}

// The directory pointers every entity of a known type may hold: a matrix
// must be a 124, a view a 410 or a 402 of form 3 or 4, and a negative
// colour must point to a 314. The first wrong one is reported and ends the
// import before anything is made.
int Reader::checkCommonPointers() {
    for (Entity &e : ents_) {
        if (!e.complete || (e.type == 406 && e.form != 15) || !findType(e.type)) continue;
        Entity *t = nullptr;
        int code = 0;
        if (e.matrix != 0 && (entityAt(e.matrix, &t) || t->type != 124))
            code = KX_ERR_IGES_BAD_MATRIX;
        else if (e.view != 0 &&
                 (entityAt(e.view, &t) || !(t->type == 410 || (t->type == 402 && (t->form == 3 || t->form == 4)))))
            code = KX_ERR_IGES_BAD_VIEW;
        else if (e.color < 0 && (entityAt(-long(e.color), &t) || t->type != 314))
            code = KX_ERR_IGES_BAD_COLOR;
        if (code) {
            report(IGESMSG_ENTITY, code, e.sequence, e.type);
            return code;
        }
    }
    return 0;
}

// Marks the entity that parameter i of parent points to as used by a parent.
void Reader::markChild(Entity &parent, size_t i) {
    long ptr = 0;
    Entity *c = nullptr;
    if (integer(parent, i, &ptr) && ptr != 0 && !entityAt(ptr, &c) && c != &parent) {
        c->hasParent = true;
        c->parents.push_back(int(&parent - ents_.data()));
    }
}

// Parents of the entities other entities use, so that a used entity is
// translated once, through its user, and never on its own in the
// second pass. The curves of a curve on a surface (142) are found
// through the 142 whatever their use flag: other systems mark their
// parameter-space curves 00, and such a curve taken on its own would
// become a false model curve at z = 0.
void Reader::markUsedEntities() {
    auto mark = [this](Entity &parent, size_t i) { markChild(parent, i); };
    for (Entity &e : ents_) {
        if (!e.complete) continue;
        long n = 0;
        switch (e.type) {
        case 102:
            if (!integer(e, 0, &n) || n < 0 || size_t(n) >= e.params.size()) break;
            for (long i = 0; i < n; ++i)
                mark(e, size_t(1 + i));
            break;
        case 108:
            mark(e, 4);
            break;
        case 130:
        case 408:
        case 412:
        case 414:
            mark(e, 0);
            break;
        case 116:
            mark(e, 3);
            break;
        case 308:
            if (!integer(e, 2, &n) || n < 0 || size_t(n) + 3 > e.params.size()) break;
            for (long i = 0; i < n; ++i)
                mark(e, size_t(3 + i));
            break;
        case 118:
        case 120:
            mark(e, 0);
            mark(e, 1);
            break;
        case 122:
            mark(e, 0);
            break;
        case 140:
            mark(e, 4);
            break;
        case 142:
            mark(e, 1);
            mark(e, 2);
            mark(e, 3);
            break;
        case 186:
            mark(e, 0);
            if (!integer(e, 2, &n) || n < 0) break;
            // Every void shell the parameters name, also when the count asks
            // for more: they belong to the solid, not to the model on their own.
            for (long i = 0; i < n && size_t(3 + 2 * i) < e.params.size(); ++i)
                mark(e, size_t(3 + 2 * i));
            break;
        case 143:
            mark(e, 1);
            if (!integer(e, 2, &n) || n < 0 || size_t(n) >= e.params.size()) break;
            for (long i = 0; i < n; ++i)
                mark(e, size_t(3 + i));
            break;
        case 141: {
            mark(e, 2);
            if (!integer(e, 3, &n) || n < 0 || size_t(n) >= e.params.size()) break;
            size_t at = 4;
            for (long i = 0; i < n; ++i) {
                long k = 0;
                if (!integer(e, at + 2, &k) || k < 0 || size_t(k) > e.params.size()) break;
                mark(e, at);
                for (long j = 0; j < k; ++j)
                    mark(e, at + 3 + size_t(j));
                at += size_t(3 + k);
            }
            break;
        }
        case 190:
        case 192:
        case 194:
        case 198:
            mark(e, 0);
            mark(e, 1);
            mark(e, e.type == 190 ? 2 : e.type == 192 ? 3 : 4);
            break;
        case 196:
            mark(e, 0);
            mark(e, 2);
            mark(e, 3);
            break;
        case 514:
            if (!integer(e, 0, &n) || n < 0 || size_t(n) > e.params.size() / 2) break;
            for (long i = 0; i < n; ++i)
                mark(e, size_t(1 + 2 * i));
            break;
        case 510:
            mark(e, 0);
            if (!integer(e, 1, &n) || n < 0 || size_t(n) >= e.params.size()) break;
            for (long i = 0; i < n; ++i)
                mark(e, size_t(3 + i));
            break;
        case 504:
            if (!integer(e, 0, &n) || n < 0 || size_t(n) > e.params.size() / 5) break;
            for (long i = 0; i < n; ++i)
                for (size_t k : {0, 1, 3})
                    mark(e, size_t(1 + 5 * i) + k);
            break;
        case 508: {
            // Edge tuples of variable length: their lists and the
            // parameter-space curves that follow each of them.
            if (!integer(e, 0, &n) || n < 0 || size_t(n) >= e.params.size()) break;
            size_t at = 1;
            for (long i = 0; i < n; ++i) {
                long k = 0;
                if (!integer(e, at + 4, &k) || k < 0 || size_t(k) > e.params.size()) break;
                mark(e, at + 1);
                for (long j = 0; j < k; ++j)
                    mark(e, at + 6 + size_t(2 * j));
                at += size_t(5 + 2 * k);
            }
            break;
        }
        case 144:
            mark(e, 0);
            mark(e, 3);
            if (!integer(e, 2, &n) || n < 0 || size_t(n) >= e.params.size()) break;
            for (long i = 0; i < n; ++i)
                mark(e, size_t(4 + i));
            break;
        default:
            break;
        }
    }
}

// Whether an entity is read: a supported type the options ask for that the
// kernel can build; the others are reported.
bool Reader::wanted(Entity &e, uint32_t mask) {
    const TypeRow *row = (e.type == 406 && e.form != 15) ? nullptr : findType(e.type);
    if (!row) {
        report(IGESMSG_UNSUPPORTED, e.sequence, e.type, e.form);
        return false;
    }
    if (!checkOf(e, mask)) {
        report(IGESMSG_UNWANTED, e.sequence, e.type);
        return false;
    }
    if (!translatable(e.type)) {
        // Types the import leaves alone (annotations, dimensions and the
        // like; curves on a surface are read through the trimmed surfaces
        // that use them). A type the table marks for translation would be
        // reported as unsupported.
        if (std::strchr(row->ops, 'T')) report(IGESMSG_UNSUPPORTED, e.sequence, e.type, e.form);
        return false;
    }
    return true;
}

// The entities that serve others through pointers and make no objects:
// their forms and values are checked once, as the first pass meets them.
void Reader::checkServingEntity(Entity &e) {
    switch (e.type) {
    case 123: {
        if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_DIRECTION_123_FORM, e.sequence, e.type);
        double d[3];
        if (real(e, 0, &d[0]) && real(e, 1, &d[1]) && real(e, 2, &d[2]) && d[0] == 0 && d[1] == 0 &&
            d[2] == 0)
            report(IGESMSG_ENTITY, KX_ERR_IGES_DIRECTION_123_NULL, e.sequence, e.type);
        break;
    }
    case 504:
        // An edge list is read by every loop that uses one of its edges;
        // its form is warned of once.
        if (e.form != 1) report(IGESMSG_ENTITY, KX_ERR_IGES_EDGE_LIST_504_FORM, e.sequence, e.type);
        break;
    case 124:
        if (!(e.form == 0 || e.form == 1 || e.form == 10 || e.form == 11 || e.form == 12))
            report(IGESMSG_ENTITY, KX_ERR_IGES_MATRIX_124_FORM, e.sequence, e.type);
        break;
    case 314:
        if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_COLOR_314_FORM, e.sequence, e.type);
        break;
    case 410:
        if (e.form != 0) report(IGESMSG_ENTITY, KX_ERR_IGES_VIEW_410_FORM, e.sequence, e.type);
        break;
    default:
        break;
    }
}

// Every wanted entity: first the independent ones, then those that no
// parent translated.
void Reader::translateAll() {
    const uint32_t mask = opt_ ? opt_->typeMask : 0xFFFFFFFFu;
    std::vector<char> ok(ents_.size(), 0);
    for (size_t i = 0; i < ents_.size() && !stop_; ++i) {
        Entity &e = ents_[i];
        if (!e.complete) continue;
        checkServingEntity(e);
        ok[i] = wanted(e, mask);
        if (ok[i] && e.subordinate() % 2 == 0) translate(e);
    }
    for (size_t i = 0; i < ents_.size() && !stop_; ++i) {
        Entity &e = ents_[i];
        if (ok[i] && !e.translated && !e.hasParent) translate(e);
    }
}

int Reader::load(std::string &&bytes) {
    const int lines = readLines(bytes);
    std::string().swap(bytes); // the lines hold what the read needs of it
    if (lines) return lines;
    if (stop_) return 0;
    return process();
}

} // namespace kxi

extern "C" {

int kx_LoadIges(FILE *file, kx_MODEL model, const tagKX_IGES_IMPORT *options) {
    if (!file || !model) return KX_ERR_IGES_OPEN_FILE;
    try {
        std::string bytes;
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0)
            bytes.append(buf, n);
        if (std::ferror(file)) return KX_ERR_IGES_UNEXPECTED_END;
        kxi::Reader r(model, options);
        return r.load(std::move(bytes));
    } catch (const std::bad_alloc &) {
        return KX_ERR_IGES_OUT_OF_MEMORY;
    } catch (...) {
        return KX_ERR_IGES_OUT_OF_MEMORY;
    }
}

int kx_ReadIges(const char *path, kx_MODEL model, const tagKX_IGES_IMPORT *options) {
    if (!path) return KX_ERR_IGES_OPEN_FILE;
    // Opened without blocking, so that a FIFO or device named by mistake
    // cannot hang the import; only regular files are read.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return KX_ERR_IGES_OPEN_FILE;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return KX_ERR_IGES_OPEN_FILE;
    }
    FILE *f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return KX_ERR_IGES_OPEN_FILE;
    }
    const int r = kx_LoadIges(f, model, options);
    std::fclose(f);
    return r;
}

int kx_IgesEntityTypeCount(void) { return kxi::kTypeCount; }

int kx_IgesEntityTypeRow(int i, int *type, uint32_t *maskBit, const char **operations) {
    if (i < 0 || i >= kxi::kTypeCount) return 0;
    if (type) *type = kxi::kTypes[i].type;
    if (maskBit) *maskBit = kxi::kTypes[i].mask;
    if (operations) *operations = kxi::kTypes[i].ops;
    return 1;
}

} // extern "C"
