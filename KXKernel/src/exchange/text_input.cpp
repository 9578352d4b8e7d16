// Line reading, words, numbers, point merging and the light triangle mesh
// shared by the text importers.
#include "exchange/text_input.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/sda.h"

namespace kxx {

// Takes LF, CR or CR LF as the end of a line. False comes back only when the stream ends before
// any character of the line, so a last line without a terminator is still returned and counted.
bool LineReader::next(std::string &line) {
    line.clear();
    int c = getc_unlocked(f_);
    if (c == EOF) return false;
    while (c != EOF && c != '\n' && c != '\r') {
        // Characters beyond max_ are read and dropped, so an overlong line is cut but the next
        // call still starts on the next line. A zero byte becomes a blank and so separates words.
        if (line.size() < max_) line.push_back(c == 0 ? ' ' : char(c));
        c = getc_unlocked(f_);
    }
    if (c == '\r') {
        // After a CR one character is looked at: an LF belongs to the same line end, while the
        // first character of the next line has to go back to the stream.
        const int d = getc_unlocked(f_);
        if (d != '\n' && d != EOF) ungetc(d, f_);
    }
    ++lines_;
    return true;
}

void LineReader::rewind() {
    std::rewind(f_);
    lines_ = 0;
}

static bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The words are views into the caller's text and are valid only as long as that text is. An empty
// or blank line gives no words.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        size_t j = i;
        while (j < line.size() && !isBlank(line[j]))
            ++j;
        // Trailing blanks leave j equal to i at the end of the line, which must not add an empty
        // word.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Reads the number at the start of the text and ignores what follows it. used counts from the
// start of text, leading blanks and plus sign included: "  +1.5mm" gives 1.5 with used = 6. On
// failure the value and used are both 0.
double leadingReal(std::string_view text, bool *ok, size_t *used) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    size_t start = i;
    if (i < text.size() && text[i] == '+') {
        // from_chars takes no plus sign; a sign followed by another sign is no number.
        if (i + 1 < text.size() && text[i + 1] == '-')
            start = text.size();
        else
            start = ++i;
    }
    double v = 0;
    bool good = false;
    if (start < text.size()) {
        const char *b = text.data() + start, *e = text.data() + text.size();
        auto r = std::from_chars(b, e, v, std::chars_format::general);
        // from_chars also accepts "inf" and "nan", which the finiteness test turns into a failure.
        if (r.ec == std::errc() && std::isfinite(v)) {
            good = true;
            if (used) *used = size_t(r.ptr - text.data());
        } else {
            v = 0;
        }
    }
    if (ok) *ok = good;
    if (!good && used) *used = 0;
    return v;
}

// Tells a number too large for a double from one too small, since from_chars reports the same
// error for both and yields no value. Text that is no number, or that fits, gives false.
bool realOverflows(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= text.size()) return false;
    double v = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
    if (r.ec != std::errc::result_out_of_range) return false;
    // Out of range both ways: the decimal exponent of the first significant
    // digit tells a value too large from one too small.
    long long place = 0, exponent = 0;
    // place is the power of ten just above the first significant digit. For "0.001e400" the two
    // zeros after the point give -2, and -2 + 400 > 0 means too large; "123e-400" gives 3 - 400 <
    // 0, too small.
    bool seenPoint = false, significant = false;
    const char *p = text.data() + i;
    for (; p < r.ptr && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (!significant && *p == '0') {
            if (seenPoint) --place;
        } else {
            significant = true;
            if (!seenPoint) ++place;
        }
    }
    if (p < r.ptr) {
        ++p;
        bool negative = false;
        if (p < r.ptr && (*p == '+' || *p == '-')) negative = *p++ == '-';
        // The bound stops the loop before a long run of exponent digits can overflow the sum; by
        // then the size of the exponent has decided the sign.
        for (; p < r.ptr && exponent < 100000; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    return significant && place + exponent > 0;
}

// Values outside int are clamped and still count as good: "99999999999" gives INT_MAX. Reading
// stops at the first non-digit, so "12.7" gives 12.
int leadingInt(std::string_view text, bool *ok) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && text[i] == '+' && !(i + 1 < text.size() && text[i + 1] == '-')) ++i;
    long long v = 0;
    bool good = false;
    if (i < text.size()) {
        auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
        if (r.ec == std::errc())
            good = true;
        else if (r.ec == std::errc::result_out_of_range) {
            good = true;
            // from_chars leaves v untouched on overflow, so the sign in the text picks the limit
            // that the clamp below brings into int.
            v = text[i] == '-' ? LLONG_MIN : LLONG_MAX;
        }
    }
    if (ok) *ok = good;
    if (!good) return 0;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

int scanReals(std::string_view text, double *out, int max) {
    int n = 0;
    while (n < max) {
        bool ok = false;
        size_t used = 0;
        const double v = leadingReal(text, &ok, &used);
        if (!ok) break;
        out[n++] = v;
        // used is at least 1 after a success, so the loop advances. Blanks are not required
        // between numbers: "1-2" gives 1 and -2, while "1,2" stops after 1.
        text.remove_prefix(used);
    }
    return n;
}

std::string fixedText(double v, int places) {
    // The longest result, 309 digits with sign, point and 30 decimals, fits the buffer.
    char buf[400];
    if (!std::isfinite(v)) v = 0;
    places = std::clamp(places, 0, 30);
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    return std::string(buf, r.ptr);
}

bool PointHash::cellOf(double v, long long *c) const {
    if (!std::isfinite(v)) return false;
    if (cell_ > 0) {
        const double q = std::floor(v / cell_);
        // The bound lies below the largest long long, about 9.2e18, so the cast that follows is
        // defined.
        if (!(std::fabs(q) < 4e18)) return false;
        *c = (long long)q;
    } else {
        // Equal points share the bit pattern (with -0 taken as +0).
        const double w = v == 0 ? 0.0 : v;
        std::memcpy(c, &w, sizeof w);
    }
    return true;
}

bool PointHash::range(const double *p, long long *lo, long long *hi) const {
    for (int k = 0; k < 3; ++k) {
        if (!cellOf(p[k] - reach_, &lo[k]) || !cellOf(p[k] + reach_, &hi[k])) return false;
        // With no cell size the keys are bit patterns, which cannot be stepped through as a range,
        // so one key per coordinate remains.
        if (cell_ == 0) lo[k] = hi[k];
    }
    return true;
}

void PointHash::insert(int id, const double *p) {
    long long c[3];
    // A point that is not finite or lies too far out for a cell number is not stored.
    for (int k = 0; k < 3; ++k)
        if (!cellOf(p[k], &c[k])) return;
    map_[Key{c[0], c[1], c[2]}].push_back(id);
}

kx_OBJ makeLtTriMesh(kx_MODEL model, const char *base, int colour, int visibility, int layer, kx_OBJ frame,
                     int type, int degree, const std::vector<double> &nodes,
                     const std::vector<int32_t> &tris) {
    char name[64] = "";
    if (!kx_MakeUniqueName(model, base ? base : "", name)) return nullptr;
    return makeNamedLtTriMesh(model, name, colour, visibility, layer, frame, type, degree, nodes, tris);
}

kx_OBJ makeNamedLtTriMesh(kx_MODEL model, const char *name, int colour, int visibility, int layer,
                          kx_OBJ frame, int type, int degree, const std::vector<double> &nodes,
                          const std::vector<int32_t> &tris) {
    // nodes holds x, y, z per node and tris three node numbers per triangle; both lengths should
    // be multiples of 3, as all values are appended while the counts round down.
    const int nnodes = int(nodes.size() / 3), ntris = int(tris.size() / 3);
    SDAI ints{0, nullptr};
    kx_AppendToSDAI(&ints, 0);
    kx_AppendToSDAI(&ints, type);
    kx_AppendToSDAI(&ints, degree);
    for (int32_t t : tris)
        kx_AppendToSDAI(&ints, t);
    kx_AppendToSDAI(&ints, 0); // no break lines
    SDARS sups{0, 0, 0, nullptr};
    kx_AppendSuppToSDARS(&sups, frame ? frame : kx_DEFAULTOBJECT);
    for (int k = 0; k < 3; ++k)
        kx_AppendRealToSDARS(&sups, 1.0);
    for (double v : nodes)
        kx_AppendRealToSDARS(&sups, v);
    auto *sizes = static_cast<int32_t *>(std::malloc(3 * sizeof(int32_t)));
    if (!sizes) {
        // Nothing has been passed to the kernel yet, so the arrays built so far are released here.
        kx_RedimSDAI(&ints, 0);
        kx_FreeSDARS(&sups);
        return nullptr;
    }
    sizes[0] = nnodes;
    sizes[1] = ntris;
    sizes[2] = 1;
    SDAS strs{0, nullptr};
    kx_OBJ o = kx_ObjectConstruct(model, name, KX_TYPE_LTTRIMESH, colour, visibility, layer, 0.0, nullptr, 0,
                                  &ints, &sups, &strs, sizes);
    if (!o) {
        kx_RedimSDAI(&ints, 0);
        kx_FreeSDARS(&sups);
        return nullptr;
    }
    // A formatted object as the kernel's other mesh makers leave it: the
    // model writer, the shown lists and the views take it like any other.
    kx_SetObjectFormatted(o, 1);
    return o;
}

// soup holds nine numbers per triangle. Triangles keep their order and number, even when merging
// makes two corners the same node.
void mergeSoup(const std::vector<double> &soup, std::vector<double> &nodes, std::vector<int32_t> &tris) {
    nodes.clear();
    tris.clear();
    const size_t ntri = soup.size() / 9;
    double shortest = -1;
    for (size_t t = 0; t < ntri; ++t)
        for (int a = 0; a < 3; ++a) {
            const double *p = &soup[t * 9 + size_t(a) * 3], *q = &soup[t * 9 + size_t((a + 1) % 3) * 3];
            const double d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                       (p[2] - q[2]) * (p[2] - q[2]));
            if (shortest < 0 || d < shortest) shortest = d;
        }
    // With a shortest side of 2, tol is 0.002 and vertices merge when each coordinate differs by
    // at most 0.004. One side of zero length anywhere makes tol 0, and then only equal points
    // merge.
    const double tol = shortest > 0 && std::isfinite(shortest) ? 0.001 * shortest : 0;
    // Boxes of half-width tol around a node and a vertex meet when every
    // coordinate differs by at most 2 tol.
    PointHash hash(2 * tol);
    tris.reserve(ntri * 3);
    for (size_t t = 0; t < ntri; ++t)
        for (int a = 0; a < 3; ++a) {
            const double *p = &soup[t * 9 + size_t(a) * 3];
            int id = hash.find(p, [&](int n) {
                const double *q = &nodes[size_t(n - 1) * 3];
                return std::fabs(p[0] - q[0]) <= 2 * tol && std::fabs(p[1] - q[1]) <= 2 * tol &&
                       std::fabs(p[2] - q[2]) <= 2 * tol;
            });
            // Node numbers start at 1, which leaves 0 to mean that no node was found. A node keeps
            // the position of its first vertex, so later merges do not move it.
            if (!id) {
                nodes.insert(nodes.end(), p, p + 3);
                id = int(nodes.size() / 3);
                hash.insert(id, p);
            }
            tris.push_back(id);
        }
}

} // namespace kxx
