// DXF import into a model: the section walk, the entity handlers and the
// point merging. Every object is built as one record of the model text
// syntax, so imported objects are the same as objects typed in a model file.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/mixed_hash.h"
#include "exchange/dxf_reader.h"
#include "exchange/dxf_writer.h"
#include "kxkernel/access.h"
#include "kxkernel/dependency.h"
#include "kxkernel/dxf.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "math/dxf_arbaxis.h"

namespace kxi {

namespace {

// Default model colours of points, lines, curves and surfaces.
int gDefaultColours[4] = {14, 6, 11, 2};

// What the import of the calling thread left out and why, one line each,
// for the program to show; standard error gets the same text.
thread_local std::string gNotes;

void diag(const std::string &text) {
    std::fputs(text.c_str(), stderr);
    const size_t from = text.find_first_not_of('\n');
    if (from == std::string::npos) return;
    gNotes += text.substr(from);
    if (gNotes.back() != '\n') gNotes += '\n';
}

// The "%lf" text of a value (six decimals), locale-free, without the
// trailing zeros that would only lengthen the record.
// Writes the text into buf (of size at least 400) and returns its length.
// Most values are done in integers: the value in millionths is rounded to
// the nearest integer when the product lies far enough from a half that its
// own rounding (at most |r| 2^-53) cannot decide the result; that is the
// exact decimal rounding of the general formatter. Others go to it.
int fmt6(char *buf, int size, double v) {
    const double r = v * 1e6;
    if (std::fabs(r) < 1e15) {
        const double fl = std::floor(r);
        const double frac = r - fl;
        if (std::fabs(frac - 0.5) > std::fabs(r) * 2.5e-16 + 1e-300) {
            const long long k = (long long)fl + (frac > 0.5 ? 1 : 0);
            if (k == 0) {
                buf[0] = '0';
                buf[1] = 0;
                return 1;
            }
            unsigned long long a = k < 0 ? 0ull - (unsigned long long)k : (unsigned long long)k;
            char *p = buf;
            if (k < 0) *p++ = '-';
            p = std::to_chars(p, buf + size - 8, a / 1000000ull).ptr;
            unsigned f = unsigned(a % 1000000ull);
            if (f) {
                int digits = 6;
                while (f % 10 == 0) {
                    f /= 10;
                    --digits;
                }
                *p++ = '.';
                for (int d = digits - 1; d >= 0; --d) {
                    p[d] = char('0' + f % 10);
                    f /= 10;
                }
                p += digits;
            }
            *p = 0;
            return int(p - buf);
        }
    }
    int n = formatFixed(buf, size, v, 6);
    if (!std::memchr(buf, '.', size_t(n)) || std::memchr(buf, 'e', size_t(n))) return n;
    while (n > 1 && buf[n - 1] == '0')
        --n;
    if (n > 1 && buf[n - 1] == '.') --n;
    buf[n] = 0;
    if (n == 2 && buf[0] == '-' && buf[1] == '0') {
        buf[0] = '0';
        buf[1] = 0;
        n = 1;
    }
    return n;
}

std::string fmt6(double v) {
    char buf[400];
    const int n = fmt6(buf, sizeof buf, v);
    return std::string(buf, size_t(n));
}

// Letter suffix k (0 A, 25 Z, 26 AA, ...).
std::string letters(long k) {
    std::string s;
    for (++k; k > 0; k = (k - 1) / 26)
        s.insert(s.begin(), char('A' + (k - 1) % 26));
    return s;
}

// Point merging: the newest import point within the tolerance wins. The
// points are kept in a grid of cells 32 times as wide as the tolerance:
// a search looks at a neighbouring cell along an axis only when the point
// lies within the tolerance of that side, so most searches read one cell.
// Cells are hashed into a flat array of bucket heads; each bucket lists its
// points newest first (cells that share a bucket are told apart by the
// distance test, which every candidate passes through anyway). A bucket also
// keeps one bit for each cell it holds (a few cells share a bit): a search
// reads a bucket's points only when its cell's bit is set, so a bucket that
// holds only other cells costs no look at the points.
// The grid is shifted by a little over half a cell: round coordinates (0,
// 0.5, 0.3 and the like fall on the cell lattice or on its halves, quarters
// and eighths) then lie well inside a cell rather than on its side, where
// every search would have to read the neighbour too.
// Each point keeps the hash of its own cell, which its search has worked
// out already: adding it, and moving it when the bucket array grows, need
// no cell arithmetic.
class PointIndex {
public:
    explicit PointIndex(double tol) : tol_(tol), width_(tol > 0 ? 32 * tol : 0) {}
    // Index of the newest point within the tolerance, or -1; key is set to
    // the hash of the point's own cell, for add.
    long find(const double *p, uint64_t &key) const {
        if (tol_ < 0) return -1;
        const double t2 = tol_ * tol_;
        long best = -1;
        if (tol_ == 0) {
            key = hashOf(exactKey(p));
            return entries_.empty() ? -1 : scan(key, p, t2, best);
        }
        int64_t own[3], lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            const double q = p[a] / width_ + kShift;
            const double f = std::floor(q);
            own[a] = lo[a] = hi[a] = clampCell(f);
            if (!(std::fabs(q) < 1e12)) {
                // Far from the origin the cell arithmetic is too coarse to
                // trust near a side: both neighbours.
                lo[a] = clampCell(f - 1);
                hi[a] = clampCell(f + 1);
                continue;
            }
            // A little slack keeps rounding from hiding a neighbour.
            const double reach = tol_ / width_ * (1 + 1e-9) + 1e-12;
            if (q - f <= reach) lo[a] = clampCell(f - 1);
            if (f + 1 - q <= reach) hi[a] = clampCell(f + 1);
        }
        key = hashOf(Cell{own[0], own[1], own[2]});
        if (entries_.empty()) return -1;
        for (int64_t i = lo[0]; i <= hi[0]; ++i)
            for (int64_t j = lo[1]; j <= hi[1]; ++j)
                for (int64_t k = lo[2]; k <= hi[2]; ++k)
                    best = scan(hashOf(Cell{i, j, k}), p, t2, best);
        return best;
    }
    // Adds a point; key is the one find gave for it.
    void add(const double *p, kx_OBJ obj, uint64_t key) {
        entries_.push_back({{p[0], p[1], p[2]}, obj, key, -1});
        if (tol_ < 0) return;
        if (entries_.size() > heads_.size()) {
            heads_.assign(heads_.empty() ? 1024 : heads_.size() * 2, Head{});
            for (size_t e = 0; e < entries_.size(); ++e)
                link(int32_t(e));
        } else {
            link(int32_t(entries_.size() - 1));
        }
    }
    kx_OBJ object(long i) const { return entries_[size_t(i)].obj; }

private:
    // Eighths of a cell land at least 0.047 cell from a side: beyond the
    // reach of a search (1/32 cell).
    static constexpr double kShift = 0.578125;
    struct Cell {
        int64_t i, j, k;
    };
    struct Head {
        int32_t first = -1; // the newest point of the bucket
        uint32_t cells = 0; // a bit for each cell whose points the bucket holds
    };
    struct Entry {
        double p[3];
        kx_OBJ obj;
        uint64_t key; // the hash of the point's cell
        int32_t next; // the next older point of the same bucket
    };
    // The newest point of the bucket within the tolerance if newer than best.
    long scan(uint64_t h, const double *p, double t2, long best) const {
        const Head &b = heads_[size_t(h) & (heads_.size() - 1)];
        // No point of this cell in the bucket: its points are not read.
        if (!(b.cells & cellBit(h))) return best;
        for (int32_t e = b.first; e > best; e = entries_[size_t(e)].next) {
            const double *q = entries_[size_t(e)].p;
            const double d =
                (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
            if (d <= t2) return e;
        }
        return best;
    }
    void link(int32_t e) {
        const uint64_t h = entries_[size_t(e)].key;
        Head &b = heads_[size_t(h) & (heads_.size() - 1)];
        entries_[size_t(e)].next = b.first;
        b.first = e;
        b.cells |= cellBit(h);
    }
    static uint64_t mix(uint64_t x) {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    // The low bits of a cell's hash choose its bucket, the top five its bit
    // in the bucket's summary of the cells it holds. The mix is invertible,
    // so its last step is the seeded one: a file cannot work back from a
    // bucket to the cells that fill it.
    static uint64_t hashOf(const Cell &c) {
        return kxb::mixHash(uint64_t(c.i) ^ mix(uint64_t(c.j) ^ mix(uint64_t(c.k))));
    }
    static uint32_t cellBit(uint64_t h) { return uint32_t(1) << (h >> 59);
    }
    static int64_t clampCell(double c) {
        if (!(c > -4e18)) c = -4e18; // also catches NaN
        if (c > 4e18) c = 4e18;
        return int64_t(c);
    }
    // Exact coincidence (tolerance 0): the cell is the point itself, 0 and
    // -0 alike.
    static Cell exactKey(const double *p) {
        int64_t b[3];
        for (int a = 0; a < 3; ++a) {
            const double v = p[a] + 0.0;
            std::memcpy(&b[a], &v, 8);
        }
        return Cell{b[0], b[1], b[2]};
    }
    double tol_, width_;
    std::vector<Entry> entries_;
    std::vector<Head> heads_;
};

struct Vertex {
    double p[3];
};

// The text of a record, built by appends in a buffer kept from record to
// record.
class RecordText {
public:
    RecordText &start() {
        text_.clear();
        return *this;
    }
    RecordText &operator<<(const char *s) {
        text_ += s;
        return *this;
    }
    RecordText &operator<<(const std::string &s) {
        text_ += s;
        return *this;
    }
    RecordText &operator<<(int v) {
        char b[16];
        text_.append(b, size_t(std::to_chars(b, b + sizeof b, v).ptr - b));
        return *this;
    }
    const std::string &str() const { return text_; }

private:
    std::string text_;
};

class Importer {
public:
    Importer(kx_MODEL model, double tol) : model_(model), points_(tol) {}

    // Options.
    int colour = 0;
    int frameAbs = 0;
    std::string frameName;
    std::string layerField;
    double origin[3] = {0, 0, 0};
    double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double units = 1.0;
    double scale = 1.0;
    int made = 0;

    void point(const DxfEntity &e);
    void line(const DxfEntity &e);
    void circle(const DxfEntity &e);
    void arc(const DxfEntity &e);
    void beginPolyline(const DxfEntity &e);
    void vertex(const DxfEntity &e);
    void endPolyline();
    void spline(const DxfEntity &e);
    void lwPolyline(const DxfEntity &e);
    bool polylineOpen() const { return polyOpen_; }
    int polylineFlags() const { return polyFlags_; }

private:
    kx_OBJ create(const std::string &text) {
        kx_OBJ o = kx_CreateObjectFromSyntax(model_, text.c_str(), nullptr);
        if (o) ++made;
        return o;
    }
    kx_OBJ create(const RecordText &text) { return create(text.str()); }
    std::string uniqueName(const std::string &base);
    std::string uniqueNameSet(int last);
    std::string unique2DNameSet(int m, int n);
    kx_OBJ makePoint(const double *xyz, const std::string &name, int colour);
    void polylineCurve(std::vector<kx_OBJ> &pts);
    void polygonMesh(const std::vector<kx_OBJ> &pts);

    kx_MODEL model_;
    PointIndex points_;
    std::string pointText_;
    RecordText record_, items_;
    std::map<std::string, long> nameMemo_;
    std::map<std::tuple<int, int>, long> setMemo_;
    // POLYLINE in progress.
    bool polyOpen_ = false;
    int polyFlags_ = 0;
    int polyM_ = 0, polyN_ = 0, polySmooth_ = 0;
    double polyElevation_ = 0;
    double polyExtrusion_[3] = {0, 0, 0};
    std::vector<Vertex> verts_, fitVerts_;
};

// The first free name of the base followed by a letter suffix. Names only
// get taken during an import, so the search goes on from the last answer.
std::string Importer::uniqueName(const std::string &base) {
    long &k = nameMemo_[base];
    for (;; ++k) {
        const std::string n = base + letters(k);
        if (n.size() > 16) return std::string();
        if (kx_IsNameUnique(model_, n.c_str(), nullptr)) return n;
    }
}

// A base (letter suffix of an empty base) that is free together with the
// base followed by each number 0 to last.
std::string Importer::uniqueNameSet(int last) {
    long &k = setMemo_[{last, -1}];
    for (;; ++k) {
        const std::string b = letters(k);
        if (b.size() + std::to_string(last).size() > 16) return std::string();
        if (kx_IsNameSetUnique(model_, b.c_str(), 0, last, nullptr, 3)) return b;
    }
}

std::string Importer::unique2DNameSet(int m, int n) {
    long &k = setMemo_[{m, n}];
    for (;; ++k) {
        const std::string b = letters(k);
        if (b.size() + std::to_string(m).size() + std::to_string(n).size() + 1 > 16) return std::string();
        if (kx_Is2DNameSetUnique(model_, b.c_str(), 0, m, n, nullptr, 7)) return b;
    }
}

// Takes an entity point to the model: scaled (and with the frame switch off
// placed in the frame), merged with an earlier import point within the
// tolerance, or made as a new point.
kx_OBJ Importer::makePoint(const double *xyz, const std::string &name, int pointColour) {
    const double s = scale * units;
    double p[3];
    if (frameAbs) {
        for (int a = 0; a < 3; ++a)
            p[a] = xyz[a] * s;
    } else {
        for (int a = 0; a < 3; ++a)
            p[a] = origin[a] + s * (xyz[0] * axes[0][a] + xyz[1] * axes[1][a] + xyz[2] * axes[2][a]);
    }
    uint64_t key = 0;
    const long hit = points_.find(p, key);
    if (hit >= 0) return points_.object(hit);
    if (name.empty()) return nullptr;
    // The record is built in a buffer kept from point to point.
    std::string &text = pointText_;
    text.assign(frameAbs ? "FrameAbsPt " : "AbsPoint ");
    text += name;
    text += ' ';
    char num[400];
    text.append(num, size_t(std::to_chars(num, num + sizeof num, pointColour).ptr - num));
    text += " 1 ";
    text += layerField;
    text += " / ";
    if (frameAbs) text += frameName;
    for (int a = 0; a < 3; ++a) {
        text += ' ';
        text.append(num, size_t(fmt6(num, sizeof num, p[a])));
    }
    text += " ;";
    kx_OBJ o = create(text);
    // A point the model refused is not kept: the objects that would name it
    // are not made either.
    if (o) points_.add(p, o, key);
    return o;
}

void Importer::point(const DxfEntity &e) {
    const double p[3] = {e.real[10], e.real[20], e.real[30]};
    makePoint(p, uniqueName(""), colour);
}

void Importer::line(const DxfEntity &e) {
    const std::string base = uniqueNameSet(2);
    if (base.empty()) return;
    const double a[3] = {e.real[10], e.real[20], e.real[30]};
    const double b[3] = {e.real[11], e.real[21], e.real[31]};
    kx_OBJ p1 = makePoint(a, base + "1", gDefaultColours[0]);
    kx_OBJ p2 = makePoint(b, base + "2", gDefaultColours[0]);
    if (!p1 || !p2 || p1 == p2) return;
    create(record_.start() << "Line " << base << " " << colour << " 1 1x1 " << layerField << " / * "
                           << kx_GetObjectName(p1) << " " << kx_GetObjectName(p2) << " ;");
}

void Importer::circle(const DxfEntity &e) {
    const std::string base = uniqueNameSet(3);
    if (base.empty()) return;
    double c[3] = {e.real[10], e.real[20], e.real[30]};
    const double r = e.real[40];
    double A[3] = {c[0] + r, c[1], c[2]}, B[3] = {c[0], c[1] + r, c[2]};
    if (e.extrusion[0] != 0 || e.extrusion[1] != 0 || e.extrusion[2] != 0) {
        double w[3];
        kx_DXFArbAxisToWorld(w, c, e.extrusion);
        std::copy(w, w + 3, c);
        kx_DXFArbAxisToWorld(w, A, e.extrusion);
        std::copy(w, w + 3, A);
        kx_DXFArbAxisToWorld(w, B, e.extrusion);
        std::copy(w, w + 3, B);
    }
    kx_OBJ p1 = makePoint(A, base + "1", gDefaultColours[0]);
    kx_OBJ p2 = makePoint(c, base + "2", gDefaultColours[0]);
    kx_OBJ p3 = makePoint(B, base + "3", gDefaultColours[0]);
    if (!p1 || !p2 || !p3) return;
    create("Arc " + base + " " + std::to_string(colour) + " 1 8x4 " + layerField + " / * 3 " +
           kx_GetObjectName(p1) + " " + kx_GetObjectName(p2) + " " + kx_GetObjectName(p3) + " ;");
}

void Importer::arc(const DxfEntity &e) {
    const std::string base = uniqueNameSet(3);
    if (base.empty()) return;
    double c[3] = {e.real[10], e.real[20], e.real[30]};
    const double r = e.real[40];
    double a0 = e.real[50], a1 = e.real[51];
    double sweep = a1 - a0;
    if (sweep < 0) sweep += 360;
    const int mode = (sweep <= 60 || sweep >= 170) ? 1 : 2;
    a0 *= 0.017453292519943295;
    a1 *= 0.017453292519943295;
    double am = (a0 + a1) / 2;
    if (a0 > a1) am += M_PI;
    double S[3] = {c[0] + r * std::cos(a0), c[1] + r * std::sin(a0), c[2]};
    double M[3] = {c[0] + r * std::cos(am), c[1] + r * std::sin(am), c[2]};
    double E[3] = {c[0] + r * std::cos(a1), c[1] + r * std::sin(a1), c[2]};
    if (e.extrusion[0] != 0 || e.extrusion[1] != 0 || e.extrusion[2] != 0) {
        double w[3];
        for (double *q : {c, S, M, E}) {
            kx_DXFArbAxisToWorld(w, q, e.extrusion);
            std::copy(w, w + 3, q);
        }
    }
    kx_OBJ p1 = makePoint(S, base + "1", gDefaultColours[0]);
    kx_OBJ p2 = makePoint(mode == 1 ? M : c, base + "2", gDefaultColours[0]);
    kx_OBJ p3 = makePoint(E, base + "3", gDefaultColours[0]);
    if (!p1 || !p2 || !p3) return;
    create("Arc " + base + " " + std::to_string(colour) + " 1 8x4 " + layerField + " / * " +
           std::to_string(mode) + " " + kx_GetObjectName(p1) + " " + kx_GetObjectName(p2) + " " +
           kx_GetObjectName(p3) + " ;");
}

void Importer::beginPolyline(const DxfEntity &e) {
    // A POLYLINE whose SEQEND is missing ends where the next one begins.
    if (polyOpen_) endPolyline();
    polyOpen_ = true;
    polyFlags_ = e.integer[70];
    polyM_ = e.integer[71];
    polyN_ = e.integer[72];
    polySmooth_ = e.integer[75];
    polyElevation_ = e.real[30];
    std::copy(e.extrusion, e.extrusion + 3, polyExtrusion_);
    verts_.clear();
    fitVerts_.clear();
}

void Importer::vertex(const DxfEntity &e) {
    if (!polyOpen_) return;
    const int vf = e.integer[70];
    Vertex v{{e.real[10], e.real[20], e.real[30]}};
    // The vertices of a 2-D polyline lie in its object coordinate system
    // at the polyline's elevation.
    const bool flat = (polyFlags_ & (8 | 16)) == 0;
    if (flat) v.p[2] = polyElevation_;
    if (polyExtrusion_[0] != 0 || polyExtrusion_[1] != 0 || polyExtrusion_[2] != 0) {
        double w[3];
        kx_DXFArbAxisToWorld(w, v.p, polyExtrusion_);
        std::copy(w, w + 3, v.p);
    }
    switch (vf) {
    case 0:
    case 16:
    case 32:
    case 48:
    case 64:
    case 80:
        verts_.push_back(v);
        break;
    case 8:
    case 40:
    case 72:
        fitVerts_.push_back(v);
        break;
    default:
        break;
    }
}

void Importer::endPolyline() {
    if (!polyOpen_) return;
    polyOpen_ = false;
    const std::vector<Vertex> &vs = verts_.empty() ? fitVerts_ : verts_;
    std::vector<kx_OBJ> pts;
    pts.reserve(vs.size());
    for (const Vertex &v : vs) {
        kx_OBJ o = makePoint(v.p, uniqueName("pt_"), gDefaultColours[0]);
        if (!o) {
            diag("\nDXF POLYLINE refused: a vertex point could not be made.\n");
            verts_.clear();
            fitVerts_.clear();
            return;
        }
        pts.push_back(o);
    }
    // The linetype-generation flag (128) says nothing of the geometry.
    const int f = polyFlags_ & ~128;
    if (!pts.empty()) {
        if (f == 0 || f == 1 || f == 4 || (f & 8))
            polylineCurve(pts);
        else if (f & 16)
            polygonMesh(pts);
    }
    verts_.clear();
    fitVerts_.clear();
}

void Importer::polylineCurve(std::vector<kx_OBJ> &pts) {
    const int f = polyFlags_ & ~128;
    if (f & 1) pts.push_back(pts.front());
    const int n = int(pts.size());
    int degree = 1, divisions = n - 1, sub = 1;
    if ((f & 4) && polySmooth_ >= 4) {
        degree = polySmooth_ - 3;
        divisions = 8;
        sub = 4;
    }
    if (n < 2) return;
    const std::string base = uniqueNameSet(n);
    if (base.empty()) return;
    for (int i = 0; i < n; ++i)
        kx_SetObjectName(pts[size_t(i)], (base + std::to_string(i + 1)).c_str());
    RecordText &text = record_.start() << "BCurve " << base << " " << colour << " 1 " << divisions << "x"
                                       << sub << " " << layerField << " / * " << degree << "  { ";
    for (kx_OBJ o : pts)
        text << " " << kx_GetObjectName(o);
    create(text << " }  ;");
}

void Importer::polygonMesh(const std::vector<kx_OBJ> &pts) {
    const int M = polyM_, N = polyN_;
    const int f = polyFlags_ & ~128;
    if (M < 2 || N < 2 || int64_t(M) * N != int64_t(pts.size())) {
        diag("\nDXF polygon mesh refused: its vertex count is not M x N.\n");
        return;
    }
    const bool closedM = f & 1, closedN = f & 32;
    int degree = 1, sub = 1, rowDiv = closedN ? N : N - 1, surfDiv = closedM ? M : M - 1;
    if ((f & 4) && polySmooth_ >= 4) {
        degree = polySmooth_ - 3;
        sub = 4;
        rowDiv = 8;
        surfDiv = 8;
    }
    const std::string base = unique2DNameSet(M, N);
    if (base.empty()) return;
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < N; ++j)
            kx_SetObjectName(pts[size_t(i * N + j)],
                             (base + std::to_string(i) + "_" + std::to_string(j)).c_str());
    for (int i = 0; i < M; ++i) {
        std::string text = "BCurve " + base + std::to_string(i) + " " + std::to_string(gDefaultColours[2]) +
                           " 1 " + std::to_string(rowDiv) + "x" + std::to_string(sub) + " " + layerField +
                           " / * " + std::to_string(degree) + "\n  { ";
        for (int j = 0; j < N; ++j)
            text += std::string(" ") + kx_GetObjectName(pts[size_t(i * N + j)]);
        if (closedN) text += std::string(" ") + kx_GetObjectName(pts[size_t(i * N)]);
        text += " } ;";
        create(text);
    }
    std::string text = "BLoftSurf " + base + " " + std::to_string(colour) + " 3 " + std::to_string(rowDiv) +
                       "x" + std::to_string(sub) + " " + std::to_string(surfDiv) + "x" + std::to_string(sub) +
                       " 0 " + layerField + " / * " + std::to_string(degree) + " \n  { ";
    for (int i = 0; i < M; ++i)
        text += " " + base + std::to_string(i) + " ";
    if (closedM) text += " " + base + "0 ";
    text += "  } ;\n";
    create(text);
}

void Importer::spline(const DxfEntity &e) {
    const int p = e.integer[71];
    const int n = e.integer[73];
    const bool closed = e.integer[70] & 1;
    const bool rational = !e.weights.empty();
    // Counts from the file are checked against what was read before any is
    // used as an index.
    const char *why = nullptr;
    if (n < 1 && (e.integer[74] > 0 || (e.realSet >> 11) & 1))
        why = "it is given by fit points only; the import reads control points";
    else if (p < 1 || p > 25)
        why = "its degree is out of range";
    else if (n < p + 1)
        why = "it has fewer control points than its degree needs";
    else if (size_t(n) > e.x.size() || size_t(n) > e.y.size() || (!e.z.empty() && size_t(n) > e.z.size()))
        why = "it has fewer control points than group 73 gives";
    else if (e.knots.size() != size_t(n) + size_t(p) + 1)
        why = "its knot count is not the control-point count plus the order";
    else if (rational && e.weights.size() < size_t(n))
        why = "it has fewer weights than control points";
    if (!why) {
        for (size_t i = 1; i < e.knots.size(); ++i)
            if (e.knots[i] < e.knots[i - 1]) why = "its knots decrease";
        if (!why && !(e.knots[size_t(n)] > e.knots[size_t(p)])) why = "its knot span is empty";
        if (!why && rational)
            for (int i = 0; i < n; ++i)
                if (!(e.weights[size_t(i)] > 0)) why = "a weight is not positive";
    }
    if (why) {
        diag(std::string("\nDXF SPLINE refused: ") + why + ".\n");
        return;
    }
    const std::string kl = uniqueName("kl_");
    if (kl.empty()) return;
    const double t0 = e.knots[size_t(p)], t1 = e.knots[size_t(n)];
    RecordText &text = record_.start() << "KnotList " << kl << " " << layerField << " / { 0. ";
    for (int i = p + 1; i <= n - 1; ++i) {
        char buf[64];
        formatFixed(buf, sizeof buf, (e.knots[size_t(i)] - t0) / (t1 - t0), 6);
        text << " " << buf;
    }
    if (!create(text << " 1. } ;")) return;
    const std::string base = uniqueNameSet(n);
    if (base.empty()) return;
    RecordText &items = items_.start();
    kx_OBJ first = nullptr;
    for (int i = 1; i <= n; ++i) {
        kx_OBJ o;
        if (closed && i == n) {
            o = first;
        } else {
            const double q[3] = {e.x[size_t(i - 1)], e.y[size_t(i - 1)],
                                 e.z.empty() ? 0.0 : e.z[size_t(i - 1)]};
            o = makePoint(q, base + std::to_string(i - 1), gDefaultColours[0]);
            if (!o) return;
            if (i == 1) first = o;
        }
        items << kx_GetObjectName(o);
        if (rational)
            items << " " << fmt6(e.weights[size_t(i - 1)]) << " ";
        else
            items << " 1. ";
    }
    const int div = p == 1 ? n - 1 : 8, sub = p == 1 ? 1 : 4;
    create(record_.start() << "NURBCurve " << base << " " << colour << " 1 " << div << "x" << sub << " "
                           << layerField << " / * " << p << " " << kl << " { " << items.str() << " } ;");
}

void Importer::lwPolyline(const DxfEntity &e) {
    const int n = e.integer[90];
    if (n < 1 || size_t(n) > e.x.size() || size_t(n) > e.y.size()) {
        diag("\nDXF LWPOLYLINE refused: its vertex count does not match the vertices read.\n");
        return;
    }
    const double elevation = e.real[38];
    const bool closed = e.integer[70] & 1;
    const std::string base = uniqueNameSet(n);
    if (base.empty()) return;
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (e.extrusion[0] != 0 || e.extrusion[1] != 0 || e.extrusion[2] != 0)
        kx_DXFArbAxisMatrix(e.extrusion, m);
    auto world = [&](int i, double *out) {
        const double v[3] = {e.x[size_t(i)], e.y[size_t(i)], elevation};
        for (int r = 0; r < 3; ++r)
            out[r] = m[r * 4] * v[0] + m[r * 4 + 1] * v[1] + m[r * 4 + 2] * v[2];
    };
    int divisions = n - 1;
    RecordText &names = items_.start();
    kx_OBJ first = nullptr;
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        if (closed && last && e.x[size_t(i)] == e.x[0] && e.y[size_t(i)] == e.y[0]) break;
        if (closed && last) divisions = n;
        double w[3];
        world(i, w);
        kx_OBJ o = makePoint(w, base + std::to_string(i), gDefaultColours[0]);
        if (!o) return;
        if (i == 0) first = o;
        names << kx_GetObjectName(o) << " ";
    }
    if (closed && first) names << kx_GetObjectName(first) << " ";
    if (divisions < 1) return;
    create(record_.start() << "BCurve " << base << " " << colour << " 1 " << divisions << "x1 " << layerField
                           << " / * 1 { " << names.str() << " } ;");
}

// Units of a DXF $INSUNITS code per foot; 0 for an unknown code.
double dxfUnitsPerFoot(int code) {
    switch (code) {
    case 1:
        return 12;
    case 2:
        return 1;
    case 3:
        return 1.0 / 5280;
    case 4:
        return 304.8;
    case 5:
        return 30.48;
    case 6:
        return 0.3048;
    case 7:
        return 0.0003048;
    case 8:
        return 12000000;
    case 9:
        return 12000;
    case 10:
        return 1.0 / 3;
    case 13:
        return 304800;
    case 14:
        return 3.048;
    case 15:
        return 0.03048;
    case 16:
        return 0.003048;
    default:
        return 0;
    }
}

// Sets the units factor; 0 for an unknown DXF code.
int dxfUnitsToModel(kx_MODEL model, int modelUnits, int dxfUnits, double &factor) {
    factor = 1.0;
    if (dxfUnits != 0 && dxfUnitsPerFoot(dxfUnits) == 0) return 0;
    if (modelUnits == 0) {
        int u = 0;
        switch (dxfUnits) {
        case 1:
            u = 6;
            break;
        case 2:
            u = 1;
            break;
        case 4:
            u = 7;
            break;
        case 5:
            u = 8;
            break;
        case 6:
            u = 2;
            break;
        default:
            break;
        }
        if (u) kx_SetModelUnits(model, u);
        return 1;
    }
    double perFoot = 1;
    switch (modelUnits) {
    case 2:
    case 5:
        perFoot = 0.3048;
        break;
    case 6:
        perFoot = 12;
        break;
    case 7:
        perFoot = 304.8;
        break;
    case 8:
        perFoot = 30.48;
        break;
    default:
        break;
    }
    if (dxfUnits != 0) factor = perFoot / dxfUnitsPerFoot(dxfUnits);
    return 1;
}

int readDxfFile(const std::vector<char> &bytes, kx_MODEL model, int keepColours, int kinds, Importer &imp) {
    DxfInput in(bytes.data(), bytes.size());
    DxfReadState st;
    st.colour = dxfColourToModelColour(keepColours ? 253 : 7);
    const int modelUnits = kx_GetModelUnits(model);
    DxfGroup g;
    int error = 0;
    bool anyGroup = false, header = false, insunits = false, entities = false;
    int dxfUnits = 0;
    auto report = [&]() {
        error = 1;
        diag("\nError in DXF file!\n");
    };
    while (!error && !entities && in.readGroup(g, error)) {
        anyGroup = true;
        if (g.code == 0 && g.text == "SECTION") {
            if (!in.readGroup(g, error) || g.code != 2) {
                report();
                break;
            }
            header = g.text == "HEADER";
            if (g.text == "ENTITIES") entities = true;
        } else if (header && g.code == 9 && (g.text == "$INSUNITS" || g.text == "$MEASUREMENT")) {
            const bool ins = g.text == "$INSUNITS";
            if (!in.readGroup(g, error) || g.code != 70) {
                report();
                break;
            }
            if (ins) {
                dxfUnits = g.ival;
                insunits = true;
            } else if (!insunits) {
                if (g.ival == 0) dxfUnits = 1;
                if (g.ival == 1) dxfUnits = 4;
            }
        }
    }
    int result = 0;
    if (!dxfUnitsToModel(model, modelUnits, dxfUnits, imp.units)) result = 4;
    bool anyEntity = false;
    if (!error && entities) {
        if (!in.readGroup(g, error)) {
            report();
        } else {
            DxfEntity e;
            while (!error && readDxfEntity(in, g, e, error, st)) {
                anyEntity = true;
                const std::string &t = e.type;
                auto pick = [&](int which) { imp.colour = keepColours ? st.colour : gDefaultColours[which]; };
                if (t == "LINE" && (kinds & 2)) {
                    pick(1);
                    imp.line(e);
                } else if (t == "POINT" && (kinds & 1)) {
                    pick(0);
                    imp.point(e);
                } else if (t == "CIRCLE" && (kinds & 4)) {
                    pick(2);
                    imp.circle(e);
                } else if (t == "ARC" && (kinds & 4)) {
                    pick(2);
                    imp.arc(e);
                } else if (t == "POLYLINE" && (kinds & 8)) {
                    imp.beginPolyline(e);
                } else if (t == "VERTEX" && (kinds & 8)) {
                    imp.vertex(e);
                } else if (t == "SEQEND" && (kinds & 8)) {
                    pick((imp.polylineFlags() & 16) ? 3 : 2);
                    imp.endPolyline();
                } else if (t == "SPLINE" && (kinds & 16)) {
                    pick(2);
                    imp.spline(e);
                } else if (t == "LWPOLYLINE" && (kinds & 8)) {
                    pick(2);
                    imp.lwPolyline(e);
                }
            }
            if (error) diag("\nError in DXF file!\n");
        }
    }
    if (error) diag("\nError reading DXF file.\n");
    if (result == 0) result = imp.made > 0 ? 0 : 1;
    if (!anyGroup && !anyEntity) result = 2;
    // A value that could not be read ends the import as a failure; what
    // was made before it stays.
    if (result != 2 && in.badValue()) result = 3;
    return result;
}

} // namespace

} // namespace kxi

extern "C" int kx_ImportDXF(kx_MODEL model, const char *path, kx_OBJ frame, int kinds, int layer,
                            double tolerance, int frameAbsPts, int keepColours, double scale,
                            const int *colours) {
    try {
        kxi::gNotes.clear();
        if (!model) return 3;
        if (colours)
            for (int i = 0; i < 4; ++i)
                kxi::gDefaultColours[i] = colours[i];
        std::vector<char> bytes;
        if (kxi::readRegularFile(path, bytes) != 0) return 3;
        kxi::Importer imp(model, tolerance);
        if (!frame) frame = kx_DEFAULTOBJECT;
        const char *fn = kx_GetObjectName(frame);
        imp.frameName = fn ? fn : "*";
        if (layer > 0 && layer < 256) imp.layerField = "L:" + std::to_string(layer);
        imp.frameAbs = frameAbsPts;
        imp.scale = scale;
        double axes[9];
        if (kx_EvalFrame(frame, imp.origin, axes)) {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    imp.axes[r][c] = axes[r * 3 + c];
        } else {
            imp.origin[0] = imp.origin[1] = imp.origin[2] = 0;
        }
        return kxi::readDxfFile(bytes, model, keepColours, kinds, imp);
    } catch (...) {
        return 3;
    }
}

extern "C" int kx_GetDXFImportNotes(char *buffer, size_t size) {
    const std::string &n = kxi::gNotes;
    if (buffer && size > 0) {
        const size_t k = std::min(size - 1, n.size());
        std::memcpy(buffer, n.data(), k);
        buffer[k] = 0;
    }
    return int(n.size());
}
