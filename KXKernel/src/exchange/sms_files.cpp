// SMS card files: a deck of four-letter cards describing a hull's frames
// and curve lines. The reader builds points, curves, lines, arcs and beads
// from the cards' rows; the writer approximates curves by straight and
// circular segments and writes them as cards. Names read from a file are
// checked as object names (with room for the suffixes the reader adds)
// before any record is built, and every number goes into a record as a
// number formatted here, never as the file's text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/mixed_hash.h"
#include "base/regular_file.h"
#include "base/replacing_file.h"
#include "exchange/poly_arc.h"
#include "exchange/text_input.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/exchange.h"
#include "kxkernel/kxbase.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/object.h"
#include "kxkernel/predicates.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"
#include "kxkernel/strutil.h"

namespace {

// A letter's position in this string is the code stored in a row, so the constants below must keep
// step with it: F is at 1 and K at 5.
const char kCodes[] = "SFDITKXYZ";
constexpr int F = 1, D = 2, I = 3, T = 4, K = 5;

// Infinities and NaN become 0, so a record never contains text that is not a plain number.
std::string f6(double v) { return kxx::fixedText(std::isfinite(v) ? v : 0, 6); }

// One table of rows: CORD rows (code, a, b, angle) or ESSI rows (type, a, b,
// end - start, centre - start).
struct Rows {
    // Slot 0 holds the code or type. CORD rows use slots 0 to 3, with the angle in degrees in slot
    // 3; ESSI rows use all seven.
    std::vector<std::array<double, 7>> r;
    bool complete = false;
};
struct ViewTables {
    Rows cord, essi;
};

// Turns finished tables into syntax records and hands them to the model. The layer must be set
// before a curve is built, since it is written into the records; a value of 0 or less leaves the
// layer out.
struct Builder {
    kx_MODEL model;
    bool frameF0 = false;
    int layer = -1;
    std::string layerPart() const { return layer > 0 ? "L:" + std::to_string(layer) + " " : ""; }

    // Card coordinates of (a, b) in view v with plane value p.
    static std::array<double, 3> card(int v, double a, double b, double p) {
        // The axes rotate with the view: view 1 shows card axes 1 and 2, view 2 shows 2 and 3,
        // view 3 shows 3 and 1. In view 3, a = 5, b = 7, p = 2 gives (7, 2, 5). The writer picks
        // its columns in the same way.
        if (v == 2) return {p, a, b};
        if (v == 3) return {b, p, a};
        return {a, b, p};
    }
    // Card axes are model z, -y and x, so the card point (3, -2, 10) is the model point (10, 2,
    // 3). It holds for offsets too, as there is no shift.
    static std::array<double, 3> modelOf(const std::array<double, 3> &c) { return {c[2], -c[1], c[0]}; }

    // A point at card coordinates c, or at the card offset c from base.
    void point(const std::string &name, const std::array<double, 3> &c, const std::string &base = "") {
        std::string t;
        std::array<double, 3> x = c;
        // With the frame F0 the card values are passed on unchanged and the frame does the
        // turning; otherwise they are converted here. Doing both would turn them twice.
        if (frameF0) {
            t = "FramePoint " + name + " 14 1 " + layerPart() + "/ 1 F0 " + (base.empty() ? "*" : base) + " ";
        } else {
            x = modelOf(c);
            t = (base.empty() ? "AbsPoint " : "RelPoint ") + name + " 14 1 " + layerPart() + "/ " +
                (base.empty() ? std::string("  ") : " " + base) + " ";
        }
        for (double v : x)
            t.append(" ").append(f6(v));
        t.append(" ;");
        kx_CreateObjectFromSyntax(model, t.c_str(), nullptr);
    }
    void create(const std::string &t) { kx_CreateObjectFromSyntax(model, t.c_str(), nullptr); }
    std::string layerTag() const { return layer > 0 ? " L:" + std::to_string(layer) : ""; }

    // Numbers pieces as a to z, then aa, ab and so on. For k = 26, n is 27, which gives "a" and
    // leaves 1, which gives another "a".
    static std::string letter(size_t k) {
        std::string s;
        for (size_t n = k + 1; n > 0; n = (n - 1) / 26)
            s.insert(s.begin(), char('a' + (n - 1) % 26));
        return s;
    }

    // The guide point of a tangent row: at 0.01 along the angle from the row.
    void tangentPoint(const std::string &name, const std::string &base, int v, double angle, double sign) {
        // A sign of -1 puts the guide behind the row, as needed at the end of a curve, where the
        // guide comes before the last point. The plane value is 0 because this is an offset from
        // base, not a position.
        const double a = sign * 0.01 * std::cos(angle * M_PI / 180),
                     b = sign * 0.01 * std::sin(angle * M_PI / 180);
        // point() turns the card offset into model coordinates for a RelPoint.
        point(name, card(v, a, b, 0), base);
    }

    // Makes a point for each row, cuts the rows into straight and curved pieces and joins them
    // under the name c. Fewer than two rows make nothing. The lambdas below take row numbers from
    // 1, while t.r counts from 0.
    void cordCurve(const std::string &c, int v, double p, const Rows &t) {
        const int n = int(t.r.size());
        if (n < 2) return;
        auto code = [&](int i) { return int(t.r[size_t(i - 1)][0]); };
        auto angle = [&](int i) { return t.r[size_t(i - 1)][3]; };
        auto pname = [&](int i) { return c + std::to_string(i); };
        for (int i = 1; i <= n; ++i)
            point(pname(i), card(v, t.r[size_t(i - 1)][1], t.r[size_t(i - 1)][2], p));
        std::vector<int> cuts{1};
        for (int i = 2; i <= n - 1; ++i) {
            const int k = code(i);
            if (k == K || (k == D && (i == 2 || code(i - 1) == K || code(i - 1) == I)) ||
                (k == I && (i == n - 1 || code(i + 1) == K || code(i + 1) == D)))
                cuts.push_back(i);
        }
        cuts.push_back(n);
        auto through = [&](const std::string &name, int from, int to, const std::string &startGuide,
                           const std::string &endGuide) {
            // The start guide follows the first point and the end guide precedes the last, so the
            // curve passes them in order: rows 1 to 4 with both guides give c1 c1a c2 c3 c4a c4.
            std::string list;
            for (int i = from; i <= to; ++i) {
                list += pname(i) + " ";
                if (i == from && !startGuide.empty()) list += startGuide + " ";
                if (i + 1 == to && !endGuide.empty()) list += endGuide + " ";
            }
            create("CCurve " + name + " 11 1 8x4 " + layerTag() + " / * 3 { " + list + "} ;");
        };
        auto tangentGuide = [&](int row, double sign) {
            const std::string g = pname(row) + "a";
            tangentPoint(g, pname(row), v, angle(row), sign);
            return g;
        };
        // Without inner cuts the single curve takes the name c itself, and no joining record is
        // needed.
        if (cuts.size() == 2) {
            const std::string s = code(1) == T ? tangentGuide(1, 1) : "";
            const std::string e = code(n) == T ? tangentGuide(n, -1) : "";
            through(c, 1, n, s, e);
            return;
        }
        const size_t pieces = cuts.size() - 1;
        std::vector<char> straight(pieces, 0);
        std::vector<double> length(pieces, 0);
        for (size_t k = 0; k < pieces; ++k) {
            const int a = cuts[k], b = cuts[k + 1];
            // Sum of the chords between the piece's rows. For a straight piece, which has just two
            // rows, it is the exact length, and the bead parameters below rely on that.
            for (int i = a; i < b; ++i)
                length[k] += std::hypot(t.r[size_t(i)][1] - t.r[size_t(i - 1)][1],
                                        t.r[size_t(i)][2] - t.r[size_t(i - 1)][2]);
            if (b != a + 1) continue;
            const int ca = code(a), cb = code(b);
            straight[k] = (a == 1 && cb == D) || (ca == I && cb == K) || (ca == I && cb == D) ||
                          (ca == K && cb == D) || (ca == I && b == n);
        }
        // Straight pieces are created first because the beads that guide the curved pieces refer
        // to them by name.
        for (size_t k = 0; k < pieces; ++k)
            if (straight[k]) through(c + letter(k), cuts[k], cuts[k + 1], "", "");
        for (size_t k = 0; k < pieces; ++k) {
            if (straight[k]) continue;
            const int a = cuts[k], b = cuts[k + 1];
            std::string s, e;
            if (a == 1 && code(1) == T) {
                s = tangentGuide(1, 1);
            } else if (k > 0 && straight[k - 1] && code(a) != K && length[k - 1] > 0) {
                s = pname(a) + "a";
                create("AbsBead " + s + " 10 1 " + layerPart() + "/ " + c + letter(k - 1) + " " +
                       f6(1 + 0.01 / length[k - 1]) + " ;");
            }
            if (b == n && code(n) == T) {
                e = tangentGuide(n, -1);
            } else if (k + 1 < pieces && straight[k + 1] && code(b) != K && length[k + 1] > 0) {
                // The same at the other end: the bead lies 0.01 before the start of the next line,
                // at parameter -0.0025 for a length of 4.
                e = pname(b) + "a";
                create("AbsBead " + e + " 10 1 " + layerPart() + "/ " + c + letter(k + 1) + " " +
                       f6(-0.01 / length[k + 1]) + " ;");
            }
            through(c + letter(k), a, b, s, e);
        }
        std::string list;
        for (size_t k = 0; k < pieces; ++k)
            list += c + letter(k) + " ";
        // The pieces are listed in row order, whatever the order in which they were created above.
        create("PolyCurve2 " + c + "  10 1 8x8 " + layerTag() + " / * { " + list + "} ;");
    }

    // Row i uses point 2i - 1 as its start, 2i as the middle of an arc and 2i + 1 as its end; a
    // straight row leaves number 2i unused. Each segment starts at the end point of the one
    // before, which keeps the chain closed.
    void essiCurve(const std::string &c, int v, double p, const Rows &t) {
        const int n = int(t.r.size());
        if (n < 1) return;
        const auto &r0 = t.r[0];
        point(c + "1", card(v, r0[1], r0[2], p));
        std::string start = c + "1", list;
        for (int i = 1; i <= n; ++i) {
            const auto &r = t.r[size_t(i - 1)];
            const double sa = r[1], sb = r[2], ea = sa + r[3], eb = sb + r[4];
            const std::string end = c + std::to_string(2 * i + 1), seg = c + "a" + std::to_string(i);
            point(end, card(v, ea, eb, p));
            const int type = int(r[0]);
            if (type == 1 || type == 2) {
                // The centre is stored relative to the row's start, like the end point, so both
                // are added to it.
                const double ca = sa + r[5], cb = sb + r[6];
                const double rad = std::hypot(sa - ca, sb - cb);
                const double t0 = std::atan2(sb - cb, sa - ca), t1 = std::atan2(eb - cb, ea - ca);
                double mid = (t0 + t1) / 2;
                // Type 1 turns counterclockwise and type 2 clockwise. When the angles jump at 180
                // degrees their mean falls on the wrong side: from 170 to -170 with type 1 it is
                // 0, and adding half a turn gives 180.
                if ((type == 1 && t1 < t0) || (type == 2 && t1 > t0)) mid += M_PI;
                const std::string m = c + std::to_string(2 * i);
                point(m, card(v, ca + rad * std::cos(mid), cb + rad * std::sin(mid), p));
                create("Arc " + seg + " 11 1 8x4 " + layerTag() + "  / * 1 " + start + " " + m + " " + end +
                       " ;");
            } else {
                create("Line " + seg + " 11 1 1x1 " + layerTag() + "  / * " + start + " " + end + " ;");
            }
            list += seg + " ";
            start = end;
        }
        create("PolyCurve2 " + c + " 10 1 8x8 " + layerTag() + "  / * { " + list + "} ;");
    }
};

// Tangent rows next to knuckles and ends become the codes the curve
// builder reads (F, D, I).
void normalise(Rows &t) {
    const int n = int(t.r.size());
    auto c = [&](int i) -> double & { return t.r[size_t(i - 1)][0]; };
    if (n < 2) return;
    // Two tangent rows in a row at an end describe a straight stretch, so they become F D here and
    // I F at the other end, which cordCurve() turns into lines.
    if (c(1) == T && c(2) == T) {
        c(1) = F;
        c(2) = D;
    }
    if (c(n - 1) == T && c(n) == T) {
        c(n - 1) = I;
        c(n) = F;
    }
    for (int i = 1; i <= n - 2; ++i)
        if (c(i) == T && c(i + 1) == K) c(i) = i == 1 ? F : I;
    for (int j = 3; j <= n; ++j)
        if (c(j - 1) == K && c(j) == T) c(j) = j == n ? F : D;
}

// What is gathered between CLIN and CEND or between FRAM and FEND. Views are indexed 1 to 3; entry
// 0 stays empty and stands for a missing second view.
struct Card {
    std::string name, description;
    int viewA = 0, viewB = 0;
    double position = 0;
    ViewTables views[4];
};

// Reads the deck as a state machine: run() splits lines into a key and words, card() checks that
// the key fits the current state, rows() fills the tables, and the closing cards build the curves.
// Any nonzero code ends the import.
class Reader {
public:
    Reader(kx_MODEL m, FILE *log) : b_{m}, log_(log) {}
    int run(FILE *f, uint64_t size, bool useFrame);

private:
    void logf(const std::string &s) {
        if (log_) std::fputs(s.c_str(), log_);
    }
    static bool number(std::string_view w, double *v) {
        bool ok = false;
        size_t used = 0;
        *v = kxx::leadingReal(w, &ok, &used);
        // The whole word must be used up, so "12ab" is refused rather than read as 12.
        return ok && used == w.size() && std::isfinite(*v);
    }
    static bool integer(std::string_view w, int *v) {
        double d;
        // The limit of 1e9 keeps the conversion to int within range; a word with a fraction is
        // refused.
        if (!number(w, &d) || d != std::floor(d) || std::fabs(d) > 1e9) return false;
        *v = int(d);
        return true;
    }
    bool newName(std::string_view w, std::string *name, int *err);
    int takeLayer(const std::string &name);
    int rows(const std::vector<std::string_view> &f, bool essi);
    int card(const std::string &key, const std::vector<std::string_view> &f);
    void buildCurveLine();

    Builder b_;
    FILE *log_;
    // Size of the input in bytes, which limits the row count a READ card may announce.
    uint64_t size_ = 0;
    // block_ is 0 outside blocks, 1 in CLNS, 2 in DATA. def_ is 0 with nothing open, 1 for CLIN, 2
    // for DIAG, 3 for FRAM. mode_ is nonzero while a table is part-read, 1 for CORD and 2 for
    // ESSI. row_ is the last row accepted out of expected_.
    int block_ = 0, def_ = 0, mode_ = 0, expected_ = 0, row_ = 0, view_ = 0;
    bool unit_ = false;
    Card cur_;
    std::unordered_set<std::string, kxb::MixedHash> names_;
};

bool Reader::newName(std::string_view w, std::string *name, int *err) {
    *name = std::string(w);
    // The reader adds up to a letter code, "a", a row number and a view
    // letter to a name: the name keeps room for them within 16 characters.
    if (name->empty() || name->size() > 9 || kx_ValidForObjectName(name->c_str()) != 0 ||
        name->front() == '*') {
        *err = KX_SMS_BAD_NAME;
        return false;
    }
    // Curve lines and frames share this set, so a name may appear once in a file whichever card
    // uses it.
    if (names_.count(*name)) {
        *err = 14;
        return false;
    }
    names_.insert(*name);
    return true;
}

int Reader::takeLayer(const std::string &name) {
    // When no layer is free the result is -1 and the curves are built without a layer.
    const int l = kx_FirstEmptyLayer(b_.model, 1);
    if (l > 0) kx_SetLayerName(b_.model, l, name.c_str());
    return l > 0 ? l : -1;
}

int Reader::rows(const std::vector<std::string_view> &f, bool essi) {
    if (!unit_) return 10;
    const int seqError = essi ? 11 : 2;
    int n = 0;
    // Rows must be numbered 1, 2, 3 without gaps up to the announced count. Before a READ card
    // expected_ is 0, so every row is refused.
    if (f.empty() || !integer(f[0], &n) || n != row_ + 1 || n > expected_) return seqError;
    row_ = n;
    // Stays null inside a DIAG or when no view is chosen: such rows are still checked and counted,
    // but not kept.
    Rows *t = nullptr;
    if (def_ == 1 && view_ >= 1 && view_ <= 3) t = essi ? &cur_.views[view_].essi : &cur_.views[view_].cord;
    if (def_ == 3) t = essi ? &cur_.views[1].essi : &cur_.views[1].cord;
    std::array<double, 7> r{};
    if (essi) {
        if (f.size() < 8) return KX_SMS_BAD_NUMBER;
        for (int k = 1; k <= 6; ++k)
            if (!number(f[size_t(k)], &r[size_t(k)])) return KX_SMS_BAD_NUMBER;
        int type = 0;
        // The type is the last word on the card but goes in slot 0, where a CORD row has its code.
        if (!integer(f[7], &type) || type < 0 || type > 2) return KX_SMS_BAD_NUMBER;
        r[0] = type;
    } else {
        if (f.size() < 4 || !number(f[1], &r[1]) || !number(f[2], &r[2])) return KX_SMS_BAD_NUMBER;
        const char *at = f[3].size() == 1 ? std::strchr(kCodes, f[3][0]) : nullptr;
        // strchr also finds the terminating NUL, so a word made of a NUL byte would pass for a
        // code without the second test.
        if (!at || !f[3][0]) return 3;
        r[0] = double(at - kCodes);
        if (f.size() > 4 && !number(f[4], &r[3])) return KX_SMS_BAD_NUMBER;
    }
    // The first row empties the table, so a second table for the same view replaces the earlier
    // one instead of adding to it.
    if (n == 1) {
        mode_ = essi ? 2 : 1;
        if (t) {
            t->r.clear();
            t->r.reserve(size_t(expected_));
            t->complete = false;
        }
    }
    if (t) t->r.push_back(r);
    logf("  " + std::to_string(n));
    if (n == expected_) {
        mode_ = 0;
        if (t) {
            t->complete = true;
            // Codes are rewritten once, when the last row is in, because the rules look at
            // neighbours on both sides and at the row count.
            if (!essi) normalise(*t);
        }
    }
    return 0;
}

// Returns 0 or the error that ends the import. Cards that open something require that nothing
// conflicting is open, and closing cards require their own opener.
int Reader::card(const std::string &key, const std::vector<std::string_view> &f) {
    auto needUnit = [&] { return unit_ ? 0 : 10; };
    if (key == "RMKS" || key == "    ") return 0;
    if (key == "CLNS") {
        if (block_ != 0) return 4;
        block_ = 1;
    } else if (key == "ENDC") {
        if (block_ != 1) return 4;
        block_ = 0;
        // DIAG has no closing card of its own, so the end of the block closes it. Until then CLIN
        // and FRAM are refused.
        if (def_ == 2) def_ = 0;
    } else if (key == "DATA") {
        if (block_ != 0) return 5;
        block_ = 2;
    } else if (key == "ENDD") {
        if (block_ != 2) return 5;
        block_ = 0;
        if (def_ == 2) def_ = 0;
    } else if (key == "UNIT") {
        int u = 0;
        if (f.empty() || !integer(f[0], &u) || (u != 1 && u != 2)) return 8;
        // 1 is feet, 2 metres, whatever the unit of weight: the writer
        // writes 2 for metres and kilograms as for metres and tonnes.
        const int units = kx_GetModelUnits(b_.model), want = u == 1 ? 4 : 5;
        const bool metres = units == 2 || units == 5, feet = units == 1 || units == 3 || units == 4;
        // A model without units takes the file's; one that has units must be in the same length
        // system, because the values are not converted.
        if (units != 0 && !(u == 2 ? metres : feet)) return 9;
        if (units == 0) kx_SetModelUnits(b_.model, want);
        unit_ = true;
        logf(" " + std::to_string(u));
    } else if (key == "CLIN") {
        if (def_ != 0) return 13;
        int err = 0;
        cur_ = Card();
        if (f.empty() || !newName(f[0], &cur_.name, &err)) return f.empty() ? KX_SMS_BAD_NAME : err;
        // The first view must be 1 to 3. The second may be 0, and the curve is then flat at plane
        // value 0.
        if (f.size() < 4 || !integer(f[2], &cur_.viewA) || !integer(f[3], &cur_.viewB) || cur_.viewA < 1 ||
            cur_.viewA > 3 || cur_.viewB < 0 || cur_.viewB > 3)
            return KX_SMS_BAD_NUMBER;
        cur_.description = std::string(f[1]);
        // Up to three further code letters are checked but not stored.
        for (size_t k = 4; k < 7 && k < f.size(); ++k)
            if (f[k].size() != 1 || !std::strchr(kCodes, f[k][0])) return 3;
        def_ = 1;
        view_ = 0;
        logf("  " + cur_.name + "  " + cur_.description);
    } else if (key == "VIEW") {
        if (mode_ != 0) return 6;
        int v = 0;
        if (f.empty() || !integer(f[0], &v) || v < 1 || v > 3) return KX_SMS_BAD_NUMBER;
        view_ = v;
    } else if (key == "VEND") {
        view_ = 0;
    } else if (key == "READ") {
        if (mode_ != 0) return 6;
        int n = 0;
        // At least two rows are required; segments() splits a lone segment so that its output
        // meets this.
        if (f.empty() || !integer(f[0], &n) || n < 2) return 7;
        // Each row is a line of at least four characters.
        if (uint64_t(n) > size_ / 4) return KX_SMS_BAD_COUNT;
        expected_ = n;
        row_ = 0;
        logf("  " + std::to_string(n));
    } else if (key == "CORD" || key == "ESSI") {
        return rows(f, key == "ESSI");
    } else if (key == "PLNE") {
        return needUnit();
    } else if (key == "DIAG") {
        if (!unit_) return 10;
        def_ = 2;
    } else if (key == "FRAM") {
        if (!unit_) return 10;
        if (def_ != 0) return 12;
        int err = 0;
        cur_ = Card();
        if (f.empty() || !newName(f[0], &cur_.name, &err)) return f.empty() ? KX_SMS_BAD_NAME : err;
        if (f.size() < 2 || !number(f[1], &cur_.position)) return KX_SMS_BAD_NUMBER;
        cur_.description = f.size() > 2 ? std::string(f[2]) : "";
        def_ = 3;
        // A frame's rows are read as view 1 without a VIEW card. That view's plane value is the
        // model's x, so the frame lies at x = position.
        view_ = 1;
        char pos[32];
        std::snprintf(pos, sizeof pos, "%8s", kxx::fixedText(cur_.position, 3).c_str());
        logf("  " + cur_.name + "  " + pos);
    } else if (key == "CEND") {
        if (def_ != 1) return 13;
        // The layer is taken before building, as each record names it.
        b_.layer = takeLayer(cur_.name);
        buildCurveLine();
        def_ = 0;
    } else if (key == "FEND") {
        if (def_ != 3) return 12;
        b_.layer = takeLayer(cur_.name);
        b_.cordCurve(cur_.name, 1, cur_.position, cur_.views[1].cord);
        // The suffix "e" keeps the names of the ESSI curve apart from those of the CORD curve,
        // since one definition may hold both.
        b_.essiCurve(cur_.name + "e", 1, cur_.position, cur_.views[1].essi);
        def_ = 0;
        view_ = 0;
    }
    return 0;
}

void Reader::buildCurveLine() {
    const int A = cur_.viewA, B = cur_.viewB;
    // Finds the column of view B that holds the coordinate view A cannot show. For A = 1 that is
    // card axis 3: the second column of view 2, and the first of view 3.
    const int k = B == (A % 3) + 1 ? 2 : 1;
    const ViewTables &vb = cur_.views[B >= 1 && B <= 3 ? B : 0];
    bool planar = true;
    double plane = 0;
    if (!vb.cord.r.empty()) {
        // If that coordinate is the same in every row the curve is flat, and view A with this
        // plane value describes it fully. The comparison is exact, and an empty second view counts
        // as flat at 0.
        plane = vb.cord.r[0][size_t(k)];
        for (const auto &r : vb.cord.r)
            planar = planar && r[size_t(k)] == plane;
    } else if (!vb.essi.r.empty()) {
        // ESSI rows: every start in column k equal to the first, every row
        // straight with no run in that column.
        plane = vb.essi.r[0][size_t(k)];
        for (const auto &r : vb.essi.r)
            planar = planar && r[size_t(k)] == plane && r[0] == 0 && r[size_t(k + 2)] == 0;
    }
    const std::string N = cur_.name;
    if (planar) {
        b_.cordCurve(N, A, plane, cur_.views[A].cord);
        b_.essiCurve(N + "e", A, plane, cur_.views[A].essi);
        return;
    }
    // A curve that is not flat is built as two separate projections, each at plane value 0 and
    // with the letter of its view in the name: X for view 1, Y for 2, Z for 3.
    for (int v : {A, B}) {
        if (v < 1 || v > 3) continue;
        const std::string n = N + "XYZ"[v - 1];
        b_.cordCurve(n, v, 0, cur_.views[v].cord);
        b_.essiCurve(n + "e", v, 0, cur_.views[v].essi);
    }
}

int Reader::run(FILE *f, uint64_t size, bool useFrame) {
    size_ = size;
    // The records carry six decimals, so a model with fewer places is raised to six; a higher
    // setting is kept.
    if (kx_GetModelPlaces(b_.model) < 6) kx_SetModelPlaces(b_.model, 6);
    // If the frame cannot be created frameF0 stays false and the points are converted to model
    // coordinates instead.
    if (useFrame && !kx_GetObjectFromName(b_.model, "F0"))
        b_.frameF0 = kx_CreateObjectFromSyntax(b_.model, "RPYFrame F0 15 1 / 0 * * 180.0 90.0 0.0 ;",
                                               nullptr) != nullptr;
    kxx::LineReader in(f, 255);
    std::string line, key;
    static const char *const keys[] = {"RMKS", "CLNS", "ENDC", "DATA", "ENDD", "UNIT",
                                       "CLIN", "VIEW", "VEND", "READ", "CORD", "ESSI",
                                       "CEND", "FRAM", "FEND", "PLNE", "DIAG", "    "};
    while (in.next(line)) {
        // The added blank lets a line of three characters still yield a four-character key.
        // Anything from a "[" on is dropped as a remark.
        line.push_back(' ');
        const size_t bracket = line.find('[');
        if (bracket != std::string::npos) line.resize(bracket);
        if (line.size() < 4) continue;
        const std::string k = line.substr(0, 4);
        bool known = false;
        for (const char *x : keys)
            known = known || k == x;
        if (!known) return 2;
        // Four blanks continue the card before, which is how the rows after the first are written.
        // A deck cannot begin with such a line.
        if (k != "    ") key = k;
        if (key.empty()) return 2;
        logf(k);
        // The words are views into line and last only until the next line is read, so card()
        // copies whatever it keeps.
        const auto f = kxx::splitWords(std::string_view(line).substr(4));
        if (const int rc = card(key, f)) return rc;
        logf("\n");
    }
    return 0;
}

} // namespace

// Returns 0, 1 when the input cannot be opened, or the code of the first bad card. Curves built
// before that card stay in the model, as nothing here removes them.
KXAPI int kx_ImportSMS(kx_MODEL model, const char *path, int useFrame, int writeLog) {
    uint64_t size = 0;
    FILE *f = model && path ? kxb::openRegularFile(path, &size) : nullptr;
    if (!f) return 1;
    // The log beside the input replaces any older one through a temporary
    // file; a FIFO, a device or a folder of that name is left alone and the
    // import goes on without a log, and a link there is replaced, never
    // followed.
    std::unique_ptr<kxb::ReplacingFile> logFile;
    FILE *log = nullptr;
    if (writeLog) {
        try {
            const std::string p = path;
            // Both separators are looked for; a path without a folder puts the log in the current
            // one.
            const size_t cut = p.find_last_of("/\\");
            logFile = std::make_unique<kxb::ReplacingFile>(
                (cut == std::string::npos ? std::string() : p.substr(0, cut + 1)) + "sms_log.txt");
            log = logFile->open();
        } catch (const std::bad_alloc &) {
            log = nullptr;
        }
        if (log) {
            char stamp[22] = "";
            kx_DateTime(22, stamp);
            std::fprintf(log, "SMS import log file   %s\nInput file: %s\n", stamp, path);
        }
    }
    int rc = 0;
    try {
        Reader r(model, log);
        rc = r.run(f, size, useFrame != 0);
    } catch (const std::bad_alloc &) {
        // Running out of memory is reported like an impossible row count, and the file and the log
        // are still closed below.
        rc = KX_SMS_BAD_COUNT;
    }
    std::fclose(f);
    if (log) {
        std::fprintf(log, "error = %d\n", rc);
        (void)logFile->commit();
    }
    return rc;
}

namespace {

// Right-aligned in eight characters, so 1.5 becomes three blanks and 1.500. A longer number is
// kept whole and widens its column, which a reader that splits at blanks does not mind.
std::string f83(double v) {
    std::string t = kxx::fixedText(std::isfinite(v) ? v : 0, 3);
    return t.size() < 8 ? std::string(8 - t.size(), ' ') + t : t;
}

// Points of a curve at n + 1 equal parameter steps; false when it fails.
bool sample(kx_OBJ o, int n, std::vector<std::array<double, 3>> &out) {
    std::vector<double> par(size_t(n) + 1), pts(size_t(n + 1) * 3);
    for (int i = 0; i <= n; ++i)
        par[size_t(i)] = double(i) / n;
    if (!kx_EvalCurve(o, par.data(), n + 1, 0, 0, pts.data())) return false;
    out.resize(size_t(n) + 1);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = {pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]};
    return true;
}

// The READ card and the ESSI rows of the polyline's lines and arcs.
std::string segments(const std::vector<kxi::Point2> &pts, double tol) {
    // Row 0 is the start point. Each later row holds an end point and the angle turned to reach it
    // from the row before, 0 for a line.
    auto rows = kxi::polyArcApprox(pts, tol);
    // A READ card announces at least two rows: a single segment is split
    // at its middle (on the arc for an arc).
    if (rows.size() == 2) {
        const double sa = rows[0][0], sb = rows[0][1], da = rows[1][0] - sa, db = rows[1][1] - sb;
        const double th = rows[1][2];
        std::array<double, 3> mid{sa + da / 2, sb + db / 2, th / 2};
        if (th != 0) {
            // The centre follows from chord and turning angle; the start is then rotated about it
            // by half the angle. From (0,0) to (2,0) with a half turn, the centre is (1,0) and the
            // middle (1,-1).
            const double cot = 1 / std::tan(th / 2), ca = sa + (da - db * cot) / 2,
                         cb = sb + (db + da * cot) / 2;
            const double c = std::cos(th / 2), s = std::sin(th / 2);
            mid[0] = ca + (sa - ca) * c - (sb - cb) * s;
            mid[1] = cb + (sa - ca) * s + (sb - cb) * c;
        }
        // Each half keeps the same circle and turns through half the angle, so the old end row
        // must be halved as well.
        rows[1][2] = th / 2;
        rows.insert(rows.begin() + 1, mid);
    }
    std::string t = "READ " + std::to_string(rows.size() > 0 ? rows.size() - 1 : 0) + "\n";
    for (size_t k = 1; k < rows.size(); ++k) {
        const double sa = rows[k - 1][0], sb = rows[k - 1][1], da = rows[k][0] - sa, db = rows[k][1] - sb;
        const double theta = rows[k][2];
        const double chord = std::sqrt(da * da + db * db);
        // An arc when its height over the chord exceeds the tolerance.
        const bool arc = theta != 0 && std::fabs(chord / 2 * std::tan(theta / 4)) > tol;
        double ca = 0, cb = 0;
        int type = 0;
        if (arc) {
            const double cot = 1 / std::tan(theta / 2);
            ca = (da - db * cot) / 2;
            cb = (db + da * cot) / 2;
            // A positive angle turns counterclockwise, which essiCurve() reads back as type 1.
            type = theta > 0 ? 1 : 2;
        }
        char num[16];
        std::snprintf(num, sizeof num, "%3d", int(k));
        // Only the first row carries the ESSI key; the blanks on the others continue it.
        t += std::string(k == 1 ? "ESSI" : "    ") + " " + num + "  " + f83(sa) + " " + f83(sb) + "  " +
             f83(da) + " " + f83(db) + "  " + f83(ca) + " " + f83(cb) + "  " + std::to_string(type) + "\n";
    }
    return t;
}

const char kStars[] = "RMKS *************************************************\n";
const char kDashes[] = " -------------------------------------------------\n";

} // namespace

// Sorts the curves into lines and frames, builds the whole deck in memory and writes it in one go,
// so an error found earlier leaves out untouched. The stream is flushed but not closed.
KXAPI int kx_WriteSMS(FILE *out, kx_MODEL model, const SDAH *objects, double tol, int test) {
    const int units = model ? kx_GetModelUnits(model) : 0;
    // A null model counts as having no units and is refused here as well.
    if (units < 1 || units > 5) return KX_SMS_WRITE_UNITS;
    if (!out) return KX_SMS_WRITE_FAILED;
    try {
        std::vector<kx_OBJ> lines, frames;
        int diagonals = 0;
        const double modelSize = kx_GetModelSize(model);
        for (int i = 0; objects && i < objects->count; ++i) {
            kx_OBJ o = objects->data[i];
            if (!o || kx_GetObjectClass(o) != KX_CLASS_CURVE) continue;
            std::vector<std::array<double, 3>> p;
            // A coarse sample of 33 points is enough to sort the curves; those written are sampled
            // again with 129. A curve that cannot be evaluated is left out.
            if (!sample(o, 32, p)) continue;
            kx::ScopedArray table;
            if (kx_Redim(table.get(), 3, 0, 32, 0, 0, 1, 3) != 0) continue;
            for (int k = 0; k <= 32; ++k)
                for (int c = 0; c < 3; ++c)
                    kx::A3(table.get(), k, 0, c + 1) = p[size_t(k)][size_t(c)];
            // Four entries, because the vectors are read from index 1 to 3.
            double point[4] = {0, 0, 0, 0}, normal[4] = {0, 0, 0, 0};
            // The model's size, or the curve's own while the model's extents
            // are not known yet.
            const double size = modelSize > 0 ? modelSize : kx_GetObjectSize(o);
            const bool planar = kx_IsCurvePlanar(table.get(), size * kx_TINY, point, normal) != 0;
            const double nx = std::fabs(normal[1]), ny = std::fabs(normal[2]), nz = std::fabs(normal[3]);
            // A flat curve whose normal points along x lies in a plane of constant x and becomes a
            // frame, with that x as its position.
            if (planar && ny < tol && nz < tol)
                frames.push_back(o);
            else if (!planar || nx >= tol)
                lines.push_back(o);
            // A flat curve in a plane along x is a diagonal: it opens the
            // frames block but gets no card of its own.
            else
                ++diagonals;
        }
        // A list without a curve to write gives no file that looks written.
        if (lines.empty() && frames.empty() && diagonals == 0) return KX_SMS_WRITE_NOTHING;
        std::string t = "UNIT " + std::to_string(units == 2 || units == 5 ? 2 : 1) + "\n";
        int nextLine = 101, nextFrame = 101;
        auto cardName = [](kx_OBJ o, char letter, int *next) {
            const std::string n = kx_GetObjectName(o) ? kx_GetObjectName(o) : "";
            // Names of up to three characters are kept; an empty or longer one is replaced by the
            // letter and a running number, C101 or F101 first.
            return n.size() > 3 || n.empty() ? letter + std::to_string((*next)++) : n;
        };
        if (!lines.empty()) {
            t += "RMKS **********************************\nCLNS TEST " + std::to_string(test) + "\n";
            for (kx_OBJ o : lines) {
                std::vector<std::array<double, 3>> p;
                if (!sample(o, 128, p)) continue;
                double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
                for (const auto &x : p)
                    for (int c = 0; c < 3; ++c) {
                        lo[c] = std::min(lo[c], x[size_t(c)]);
                        hi[c] = std::max(hi[c], x[size_t(c)]);
                    }
                int axis = 0;
                // Axis with the largest extent; on a tie the lower index stays.
                for (int c = 1; c < 3; ++c)
                    if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
                // Each pair is the two views that both show the longest axis. For model x, which
                // is card axis 3, these are views 2 and 3.
                const int views[3][2] = {{2, 3}, {1, 2}, {3, 1}};
                const int A = views[axis][0], B = views[axis][1];
                t += kStars;
                t += "CLIN " + cardName(o, 'C', &nextLine) + "   description   " + std::to_string(A) + " " +
                     std::to_string(B) + "   F F F\n";
                for (int v : {A, B}) {
                    std::vector<kxi::Point2> q;
                    for (const auto &x : p) {
                        // Card coordinates (z, -y, x) seen in view v.
                        const double c1 = x[2], c2 = -x[1], c3 = x[0];
                        // These columns must match Builder::card(), which puts them back when the
                        // deck is read.
                        q.push_back(v == 1   ? kxi::Point2{c1, c2}
                                    : v == 2 ? kxi::Point2{c2, c3}
                                             : kxi::Point2{c3, c1});
                    }
                    t += "VIEW " + std::to_string(v) + "\n" + segments(q, tol) + "VEND\n";
                }
                t += std::string("CEND") + kDashes;
            }
            t += "ENDC\n";
        }
        if (!frames.empty() || diagonals > 0) {
            t += "RMKS **********************************\nDATA TEST " + std::to_string(test) + "\n";
            for (kx_OBJ o : frames) {
                std::vector<std::array<double, 3>> p;
                if (!sample(o, 128, p)) continue;
                std::vector<kxi::Point2> q;
                for (const auto &x : p)
                    q.push_back({x[2], -x[1]});
                t += kStars;
                t += "FRAM " + cardName(o, 'F', &nextFrame) + "   " + f83(p[0][0]) + "  description\n";
                t += segments(q, tol) + "FEND" + kDashes;
            }
            t += "ENDD\n";
        }
        const bool ok = std::fwrite(t.data(), 1, t.size(), out) == t.size();
        // fflush comes first so that it runs even after a short write; both must succeed.
        return std::fflush(out) == 0 && ok ? 0 : KX_SMS_WRITE_FAILED;
    } catch (const std::bad_alloc &) {
        return KX_SMS_WRITE_FAILED;
    }
}
