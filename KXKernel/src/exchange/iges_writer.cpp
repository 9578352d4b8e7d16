// IGES 5.2 writer: the fixed 80-column sections (Start, Global, Directory
// Entry, Parameter Data, Terminate), Hollerith strings, and the entities of
// points (116), curves (126 from their NURB forms) and name properties (406
// form 15).
//
// The Parameter section is kept in memory while the Directory section is
// written, so no scratch file is needed. The output goes to a private
// temporary file beside the target and is renamed over it only when every
// write succeeded, so a failed export never leaves a truncated file under
// the user's name.
//
// Surfaces are written as entity 128 from their exact NURB forms, or from
// a fit within the tolerance; trimmed surfaces as entity 144 on their base
// surface's 128, one curve on the surface (142) per boundary loop with its
// curves in parameter and in model space.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/replacing_file.h"
#include "eval/eval_toolkit.h"
#include "exchange/curve_forms.h"
#include "exchange/iges_writer.h"
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/array.h"
#include "kxkernel/attributes.h"
#include "kxkernel/bbox.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/iges.h"
#include "kxkernel/model.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/trimmed.h"
#include "kxkernel/vecmath.h"
#include "services/form_deviation.h"
#include "topology/trim_internal.h"

namespace kxi {

// "%.20G" of a real, made without the process locale: the shortest text
// that reads back to the same double, which never has more than 17
// significant digits.
// Set when a real that is not a finite number was asked for: the file
// would not read back, so it is not written.
thread_local bool g_nonFinite = false;
// Why the last export of this thread failed; empty after a success.
thread_local std::string g_failure;

namespace {

// igesReal's text in buf (at least 40 characters): its length.
size_t igesRealChars(double v, char *buf) {
    if (v == 0 || !std::isfinite(v)) {
        if (v != 0) g_nonFinite = true;
        buf[0] = '0';
        buf[1] = '.';
        return 2;
    }
    char *end = std::to_chars(buf, buf + 32, v).ptr;
    // IGES reals need an "E" exponent and a decimal point to read as reals.
    char *e = std::find(buf, end, 'e');
    if (e != end) *e = 'E';
    if (std::find(buf, end, '.') == end) {
        std::memmove(e + 1, e, size_t(end - e));
        *e = '.';
        ++end;
    }
    return size_t(end - buf);
}

// Zero-padded to seven digits, as "%7.7ld".
void appendSequence(std::string &s, long v) {
    char b[24];
    const size_t n = size_t(std::to_chars(b, b + sizeof b, v).ptr - b);
    if (n < 7) s.append(7 - n, '0');
    s.append(b, n);
}

// The four status numbers, each as "%02d" of its value modulo 100.
void statusText(const int status[4], char *out) {
    char *at = out;
    for (int i = 0; i < 4; ++i) {
        const int v = status[i] % 100;
        if (v >= 0) {
            *at++ = char('0' + v / 10);
            *at++ = char('0' + v % 10);
        } else {
            at += std::snprintf(at, 8, "%02d", v);
        }
    }
    *at = '\0';
}

// Right-aligned in eight columns and cut to eight, as "%8.1ld" cut to its
// first eight characters.
void appendField8(std::string &s, long v) {
    char b[24];
    const size_t n = size_t(std::to_chars(b, b + sizeof b, v).ptr - b);
    if (n < 8) s.append(8 - n, ' ');
    s.append(b, std::min<size_t>(n, 8));
}

} // namespace

std::string igesReal(double v) {
    char buf[48];
    return std::string(buf, igesRealChars(v, buf));
}

void Image::apply(const double *in, double *out) const {
    double v[3] = {neg[0] ? -in[0] : in[0], neg[1] ? -in[1] : in[1], neg[2] ? -in[2] : in[2]};
    if (rotate) {
        const double va = v[a], vb = v[b];
        v[a] = va * c + vb * s;
        v[b] = vb * c - va * s;
    }
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

std::vector<Image> imagesOf(kx_MODEL m, bool symmetric) {
    std::vector<Image> out;
    const int32_t *r = m ? kx_GetModelSymmetry(m) : nullptr;
    if (!symmetric || !r) {
        out.push_back(Image{});
        return out;
    }
    const int axis = r[4];
    const int n = (axis >= 1 && axis <= 3 && r[5] > 0) ? r[5] : 0;
    for (int i = 0; i <= (r[1] ? 1 : 0); ++i)
        for (int j = 0; j <= (r[2] ? 1 : 0); ++j)
            for (int k = 0; k <= (r[3] ? 1 : 0); ++k)
                for (int l = 0; l <= n; ++l) {
                    Image im;
                    im.neg[0] = i == 1;
                    im.neg[1] = j == 1;
                    im.neg[2] = k == 1;
                    im.rotate = l > 0;
                    im.a = axis % 3;
                    im.b = (axis % 3 + 1) % 3;
                    const double th = l * 2 * M_PI / (n + 1);
                    im.c = std::cos(th);
                    im.s = std::sin(th);
                    out.push_back(im);
                }
    return out;
}

namespace {

const int kIgesColour[16] = {1, 4, 3, 7, 2, 6, 6, 8, 0, 4, 3, 7, 2, 6, 5, 0};

// A section's text in blocks that are never moved: a block is given room
// for what it will hold when it is begun (twice the last, up to 64 KiB), and
// the next one is begun when a line would not fit. A long section costs no
// copies of what was written before, and blocks of that size come from the
// allocator's heap, where the next export finds them again (larger ones
// would be mapped afresh and fault in page by page each time).
struct Blocks {
    std::vector<std::string> blocks;
    // The block to append at most n characters to.
    std::string &room(size_t n) {
        if (blocks.empty() || blocks.back().size() + n > blocks.back().capacity()) {
            const size_t last = blocks.empty() ? 2048 : blocks.back().capacity();
            blocks.emplace_back();
            blocks.back().reserve(std::max(n, std::min<size_t>(2 * last, size_t(1) << 16)));
        }
        return blocks.back();
    }
};

// One section's lines: data part padded to its width, an optional suffix,
// the section letter and a seven-digit sequence number.
struct Section {
    char letter;
    int width;
    Blocks *blocks;
    long count = 0;
    std::string cur;
    std::string suffix;

    Section(char l, int w, Blocks *b) : letter(l), width(w), blocks(b) {}
    void flush() {
        if (cur.empty()) return;
        line(cur);
        cur.clear();
    }
    void line(const std::string &data) { line(data.data(), data.size()); }
    // The data cut or padded to the width, the suffix, the letter and the
    // sequence number.
    void line(const char *data, size_t n) {
        const size_t w = size_t(width);
        std::string *out = &blocks->room(w + suffix.size() + 32);
        out->append(data, std::min(n, w));
        if (n < w) out->append(w - n, ' ');
        *out += suffix;
        *out += letter;
        appendSequence(*out, ++count);
        *out += '\n';
    }
    void token(const std::string &t) { token(t.data(), t.size()); }
    void token(const char *t, size_t n) {
        if (cur.size() + n > size_t(width)) flush();
        cur.append(t, n);
    }
    // A Hollerith string and its delimiter; only strings are split between
    // lines.
    void string(const char *text, char delim) {
        const std::string d(1, delim);
        if (!text || !*text) {
            token(d);
            return;
        }
        const std::string s(text);
        const std::string prefix = std::to_string(s.size()) + "H";
        if (size_t(width) - cur.size() < prefix.size() + 5) flush();
        cur += prefix;
        size_t at = 0;
        while (at < s.size()) {
            const size_t room = size_t(width) - cur.size();
            if (room == 0) {
                flush();
                continue;
            }
            const size_t n = std::min(room, s.size() - at);
            cur += s.substr(at, n);
            at += n;
        }
        token(d);
    }
};

struct DirEntry {
    int type = -1;
    long pd = -1;
    int structure = 0, font = 0, level = 0, view = 0, matrix = 0, labelDisplay = 0;
    int status[4] = {0, 0, 0, 0};
    int weight = 0, colour = 0;
    long lines = -1;
    int form = 0;
    std::string label;
    int subscript = 0;
};

struct Writer {
    Blocks dir, par;
    Section D{'D', 72, &dir};
    Section P{'P', 64, &par};
    bool names = false;
    bool nubs = false;
    double tolerance = -1;
    kx_MODEL model = nullptr;
    // Directory number of the entity written for an object in this image
    // (the first kept).
    std::unordered_map<kx_OBJ, long> written;
    // The knot box (u first, u last, v first, v last) of each surface
    // written in this image, the parameter space of its trim curves (the
    // last kept).
    std::unordered_map<kx_OBJ, std::array<double, 4>> boxes;
    // The same for bases written turned (u running the other way) under
    // trimmed surfaces whose side is the other side of their base's Su x Sv.
    std::unordered_map<kx_OBJ, long> writtenTurned;
    std::unordered_map<kx_OBJ, std::array<double, 4>> boxesTurned;
    // The number of the entity already written for o in this image.
    bool writtenBefore(kx_OBJ o, long *number) const {
        const auto it = written.find(o);
        if (it == written.end()) return false;
        *number = it->second;
        return true;
    }

    long nextDirNumber() const { return D.count + 1; }

    // Starts an entity's Parameter data: its first token and the directory
    // number that ends each of its lines.
    long beginParams() {
        P.suffix.assign(1, ' ');
        appendSequence(P.suffix, nextDirNumber());
        return P.count + 1;
    }
    long endParams(DirEntry &e, long pd) {
        P.flush();
        e.pd = pd;
        e.lines = P.count - pd + 1;
        return writeDir(e);
    }
    long writeDir(const DirEntry &e) {
        const long number = nextDirNumber();
        char st[16];
        statusText(e.status, st);
        std::string l;
        l.reserve(80);
        for (long v : {long(e.type), e.pd, long(e.structure), long(e.font), long(e.level), long(e.view),
                       long(e.matrix), long(e.labelDisplay)})
            appendField8(l, v);
        l += st;
        D.line(l);
        l.clear();
        for (long v : {long(e.type), long(e.weight), long(e.colour), e.lines, long(e.form)})
            appendField8(l, v);
        l.append(16, ' ');
        const size_t n = std::min<size_t>(e.label.size(), 8);
        l.append(8 - n, ' ');
        l.append(e.label, 0, n);
        appendField8(l, e.subscript);
        D.line(l);
        return number;
    }
    void intTok(long v, char d = ',') {
        char b[24];
        char *end = std::to_chars(b, b + 23, v).ptr;
        *end++ = d;
        P.token(b, size_t(end - b));
    }
    void realTok(double v, char d = ',') {
        char b[48];
        size_t n = igesRealChars(v, b);
        b[n++] = d;
        P.token(b, n);
    }

    // The 406 form 15 name property of an object, or 0.
    long nameProperty(kx_OBJ o) {
        if (!names || !o) return 0;
        const char *name = kx_GetObjectName(o);
        if (!name || !*name) return 0;
        const long pd = beginParams();
        P.token("406,");
        P.token("1,");
        P.string(name, ';');
        DirEntry e;
        e.type = 406;
        e.form = 15;
        e.status[1] = 1;
        e.status[2] = 3;
        e.label = "NameProp";
        return endParams(e, pd);
    }
    // The end of a named entity's Parameter data.
    void endRecord(long prop) {
        if (prop) {
            P.token(",");
            P.token("0,");
            P.token("1,");
            P.token(std::to_string(prop) + ";");
        } else {
            P.token(";");
        }
    }
};

int igesColourOf(kx_OBJ o) {
    const int c = kx_GetObjectColor(o);
    return kIgesColour[((c % 16) + 16) % 16];
}

std::string labelOf(kx_OBJ o) {
    const char *n = kx_GetObjectName(o);
    return n ? std::string(n).substr(0, 8) : std::string();
}

// IGES units flag and name of the model's units code.
void unitsOf(int modelUnits, int flag, int *outFlag, const char **outName) {
    static const char *const kNames[11] = {"IN", "MM",  "IEEE260", "FT", "MI", "M",
                                           "KM", "MIL", "UM",      "CM", "UIN"};
    if (flag >= 1 && flag <= 11) {
        *outFlag = flag;
        *outName = kNames[flag - 1];
        return;
    }
    switch (modelUnits) {
    case 1:
    case 3:
    case 4:
        *outFlag = 4;
        *outName = "FT";
        return;
    case 2:
    case 5:
        *outFlag = 6;
        *outName = "M";
        return;
    case 6:
        *outFlag = 1;
        *outName = "IN";
        return;
    case 7:
        *outFlag = 2;
        *outName = "MM";
        return;
    case 8:
        *outFlag = 10;
        *outName = "CM";
        return;
    default:
        *outFlag = 3;
        *outName = nullptr;
    }
}

bool writePoint(Writer &w, kx_OBJ o, const Image &im, long *number) {
    double p[3];
    if (!kx_EvalPoint(o, p)) return false;
    double q[3];
    im.apply(p, q);
    const long prop = w.nameProperty(o);
    const long pd = w.beginParams();
    w.intTok(116);
    w.realTok(q[0]);
    w.realTok(q[1]);
    w.P.token(igesReal(q[2]) + ",0");
    w.endRecord(prop);
    DirEntry e;
    e.type = 116;
    e.colour = igesColourOf(o);
    e.status[0] = kx_GetObjectVis(o) < 0 ? 1 : 0;
    e.label = labelOf(o);
    *number = w.endParams(e, pd);
    return true;
}

// The 126 of a NURB curve record (control points already in the image).
long writeNURBCurve(Writer &w, kx_OBJ o, const NURBCurve &c, bool dependent) {
    const int K = c.nv - 1, M = c.order - 1;
    const int dim = c.dim;
    const int klo = kx_LBound(&c.knots, 1);
    const long prop = w.nameProperty(o);
    const long pd = w.beginParams();
    auto pt = [&](int i, int d) { return d <= dim ? kx::A2(&c.ctrlPts, i, d) : 0.0; };
    bool closed = true;
    for (int d = 1; d <= std::min(dim, 3); ++d)
        if (pt(1, d) != pt(c.nv, d)) closed = false;
    bool unitWeights = true;
    for (int i = 1; i <= c.nv; ++i)
        if (kx::A1(&c.weights, i) != 1.0) unitWeights = false;
    w.intTok(126);
    w.intTok(K);
    w.intTok(M);
    w.intTok(0);
    w.intTok(closed ? 1 : 0);
    w.intTok(unitWeights ? 1 : 0);
    w.intTok(0);
    w.P.flush();
    for (int i = 0; i < K + M + 2; ++i)
        w.realTok(kx::A1(&c.knots, klo + i));
    w.P.flush();
    for (int i = 1; i <= c.nv; ++i)
        w.realTok(kx::A1(&c.weights, i));
    w.P.flush();
    for (int i = 1; i <= c.nv; ++i)
        for (int d = 1; d <= 3; ++d)
            w.realTok(pt(i, d));
    // The parameter range is the curve's own: its knots at M and K + 1.
    w.realTok(kx::A1(&c.knots, klo + M));
    w.realTok(kx::A1(&c.knots, klo + K + 1));
    w.P.token("0,");
    w.P.token("0,");
    w.P.token("0");
    w.endRecord(prop);
    DirEntry e;
    e.type = 126;
    e.colour = igesColourOf(o);
    e.status[0] = kx_GetObjectVis(o) < 0 ? 1 : 0;
    e.status[1] = dependent ? 1 : 0;
    e.status[2] = dim == 2 ? 5 : 0;
    e.label = labelOf(o);
    return w.endParams(e, pd);
}

// A straight line evenly parametrised from a to b: degree 1, two points.
bool lineNURB(kx_OBJ o, NURBCurve *c) {
    int n = 0;
    s_Array *t = kx_GetCurveTable(o, &n);
    double a[4], b[4];
    if (!t || n < 1 || !kx_IsCurveUniformLine(t, 1e-12 * modelSizeOf(o), a, b)) return false;
    setNURB(c, 2, {0, 0, 1, 1}, {a[1], a[2], a[3], b[1], b[2], b[3]}, {1, 1});
    return true;
}

struct ArcFrame {
    double centre[3], x[3], y[3];
    double radius, sweep;
};

bool arcFrame(kx_OBJ o, ArcFrame *f) {
    const int t = kx_GetObjectType(o);
    if (t != KX_TYPE_ARC && t != KX_TYPE_RADIUSARC) return false;
    kx_ArcData A;
    std::memset(&A, 0, sizeof A);
    if (!kx_BuildArcData(o, modelSizeOf(o) * 1e-12, &A) || A.error || !(A.curvature > 0)) return false;
    const double R = 1.0 / A.curvature;
    for (int d = 0; d < 3; ++d) {
        f->centre[d] = A.p0[d] + A.kvec[d] * R * R;
        f->x[d] = (A.p0[d] - f->centre[d]) / R;
        f->y[d] = A.tangent[d];
    }
    f->radius = R;
    f->sweep = A.length * A.curvature;
    return f->sweep > 0;
}

// An arc of more than a quarter turn is written as a circular arc (100)
// in the frame of a transformation matrix (124): as one rational B-spline
// it would need knots of full multiplicity, which readers take for a break
// in the curve and split it.
bool writeArcEntity(Writer &w, kx_OBJ o, const Image &im, long *number) {
    ArcFrame f;
    if (!arcFrame(o, &f) || f.sweep <= M_PI / 2 + 1e-9) return false;
    double c[3], px[3], py[3], zero[3] = {0, 0, 0}, o0[3];
    im.apply(f.centre, c);
    im.apply(zero, o0);
    im.apply(f.x, px);
    im.apply(f.y, py);
    double x[3], y[3], n[3];
    for (int d = 0; d < 3; ++d) {
        x[d] = px[d] - o0[d];
        y[d] = py[d] - o0[d];
    }
    n[0] = x[1] * y[2] - x[2] * y[1];
    n[1] = x[2] * y[0] - x[0] * y[2];
    n[2] = x[0] * y[1] - x[1] * y[0];
    // The matrix: columns x, y and the normal, the centre as translation.
    long pd = w.beginParams();
    w.intTok(124);
    for (int r = 0; r < 3; ++r) {
        w.realTok(x[r]);
        w.realTok(y[r]);
        w.realTok(n[r]);
        w.realTok(c[r], r == 2 ? ';' : ',');
    }
    DirEntry m;
    m.type = 124;
    m.status[1] = 1;
    const long matrix = w.endParams(m, pd);
    const long prop = w.nameProperty(o);
    pd = w.beginParams();
    const bool full = std::fabs(f.sweep - 2 * M_PI) < 1e-12;
    w.intTok(100);
    w.realTok(0);
    w.realTok(0);
    w.realTok(0);
    w.realTok(f.radius);
    w.realTok(0);
    w.realTok(full ? f.radius : f.radius * std::cos(f.sweep));
    std::string last = igesReal(full ? 0.0 : f.radius * std::sin(f.sweep));
    w.P.token(last);
    w.endRecord(prop);
    DirEntry e;
    e.type = 100;
    e.matrix = int(matrix);
    e.colour = igesColourOf(o);
    e.status[0] = kx_GetObjectVis(o) < 0 ? 1 : 0;
    e.label = labelOf(o);
    *number = w.endParams(e, pd);
    return true;
}

// A circular arc of at most a quarter turn as one rational quadratic.
bool arcNURB(kx_OBJ o, NURBCurve *c) {
    const int t = kx_GetObjectType(o);
    if (t != KX_TYPE_ARC && t != KX_TYPE_RADIUSARC) return false;
    kx_ArcData A;
    std::memset(&A, 0, sizeof A);
    if (!kx_BuildArcData(o, modelSizeOf(o) * 1e-12, &A) || A.error || !(A.curvature > 0)) return false;
    const double R = 1.0 / A.curvature;
    double centre[3], x[3], y[3];
    for (int d = 0; d < 3; ++d) {
        centre[d] = A.p0[d] + A.kvec[d] * R * R;
        x[d] = (A.p0[d] - centre[d]) / R;
        y[d] = A.tangent[d];
    }
    const double sweep = A.length * A.curvature;
    if (!(sweep > 0)) return false;
    const int pieces = std::max(1, int(std::ceil(sweep / (M_PI / 2) - 1e-12)));
    const double h = sweep / pieces, wm = std::cos(h / 2);
    std::vector<double> knots = {0, 0, 0}, pts, wts;
    auto at = [&](double ang, double scale) {
        for (int d = 0; d < 3; ++d)
            pts.push_back(centre[d] + scale * R * (std::cos(ang) * x[d] + std::sin(ang) * y[d]));
    };
    at(0, 1);
    wts.push_back(1);
    for (int i = 0; i < pieces; ++i) {
        const double a0 = i * h;
        at(a0 + h / 2, 1 / wm);
        wts.push_back(wm);
        // A full circle ends exactly where it starts.
        if (i + 1 == pieces && std::fabs(sweep - 2 * M_PI) < 1e-12)
            pts.insert(pts.end(), pts.begin(), pts.begin() + 3);
        else
            at(a0 + h, 1);
        wts.push_back(1);
        const double u = double(i + 1) / pieces;
        knots.push_back(u);
        knots.push_back(u);
    }
    knots.push_back(1);
    setNURB(c, 3, knots, pts, wts);
    return true;
}

bool writeCurve(Writer &w, kx_OBJ o, const Image &im, long *number) {
    if (w.writtenBefore(o, number)) return true;
    if (!kx_ForceValidTable(o)) return false;
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    if (writeArcEntity(w, o, im, number)) {
        w.written.emplace(o, *number);
        return true;
    }
    auto retry = [&](bool (*f)(kx_OBJ, NURBCurve *)) {
        kx_DeallocateNURBCurve(&c);
        kx_InitializeNURBCurve(&c);
        return f(o, &c);
    };
    // Curves without an exact form: with the NUBS switch the cubic spline
    // of the table's Hermite segments (C1 at smooth joins), else the NUB
    // curve fitted to the table within the tolerance in force. Either is
    // one smooth curve, which a reader keeps whole.
    // Either is judged against the curve between its rows and at its
    // breaks before it is written; one beyond the tolerance is not.
    auto approximate = [&]() {
        kx_DeallocateNURBCurve(&c);
        kx_InitializeNURBCurve(&c);
        const double tol = w.tolerance > 0 ? w.tolerance : 0.0005 * modelSizeOf(o);
        double m[2] = {0, 0};
        // The Hermite spline of the NUBS switch that strays (chords of a
        // mesh snake, a knuckle) gives way to the non-rational fit.
        if (w.nubs && kx_MakeCvSnNUBSApprox(o, 3, &c) != 0 && c.nv > 0 &&
            kxi::CurveFormDeviation(o, false, c, m) && m[0] <= tol)
            return true;
        kx_DeallocateNURBCurve(&c);
        kx_InitializeNURBCurve(&c);
        double rms = 0, dev[2] = {0, 0};
        return kx_MakeCurveNURBApprox(o, tol, 0, &c, &rms, dev) == 0 && c.nv > 0 &&
               kxi::CurveFormDeviation(o, false, c, m) && m[0] <= tol;
    };
    bool ok = exactNURB(o, &c) || retry(edgeSnakeNURB) || retry(lineNURB) || retry(arcNURB) || approximate();
    if (ok) {
        for (int i = 1; i <= c.nv; ++i) {
            double p[3] = {kx::A2(&c.ctrlPts, i, 1), kx::A2(&c.ctrlPts, i, 2), kx::A2(&c.ctrlPts, i, 3)},
                   q[3];
            im.apply(p, q);
            for (int d = 0; d < 3; ++d)
                kx::A2(&c.ctrlPts, i, d + 1) = q[d];
        }
        *number = writeNURBCurve(w, o, c, false);
        w.written.emplace(o, *number);
    }
    kx_DeallocateNURBCurve(&c);
    return ok;
}

// The NURB form of a surface: its exact form when its type has one, else
// the non-rational Hermite interpolant of its table (NUBS switch) or a fit
// within the tolerance. False when neither can be made.
//
// Every form is judged against the surface before it is written, between
// the table's nodes, at its breaklines and poles (the header promises each
// surface "from a fit within the tolerance"): a form farther off than the
// tolerance is not written, and the object is named among the failures.
bool surfaceNURB(kx_OBJ o, double tolerance, bool nubs, NURBSurface *s) {
    const double tol = tolerance > 0 ? tolerance : 0.0005 * modelSizeOf(o);
    auto within = [&]() {
        double m[3] = {0, 0, 0};
        return s->nvu > 0 && s->nvv > 0 && kxi::SurfaceFormDeviation(o, *s, m) && m[0] <= tol;
    };
    if (exactSurfaceNURB(o, s) && within()) return true;
    kx_DeallocateNURBSurface(s);
    kx_InitializeNURBSurface(s);
    // The Hermite interpolant of the NUBS switch that strays gives way to
    // the non-rational fit.
    if (nubs && kx_MakeSurfNUBSApprox(o, s) == 1 && within()) return true;
    kx_DeallocateNURBSurface(s);
    kx_InitializeNURBSurface(s);
    double dev = 0, rn = 0, rt = 0, largest[3] = {0, 0, 0};
    const int r = kx_MakeSurfNURBApprox(o, 1, tol, -4, -4, 128, 128, 0, s, &dev, &rn, &rt, largest);
    return r == 0 && within();
}

// The 128 of a surface. Control points go through the image; knots and
// weights never do. The parameter ranges are the surface's own knot ranges.
bool writeSurface(Writer &w, kx_OBJ o, const Image &im, bool dependent, long *number, bool turnBase = false) {
    // A 128 has no orientation of its own: its normal is Su x Sv. A surface
    // whose orientation flag is set, or an image with an odd number of
    // mirrors (not both), is written with u running the other way, so that
    // the side its normal points to is the side the model's normal points
    // to. A base of trimmed surfaces keeps its parameterisation, which its
    // trimming curves are given in; so a turned 128 is written for the
    // surface alone and never shared with a trimmed surface.
    int32_t orient = 0;
    kx_GetObjectOrient(o, &orient);
    const bool oddMirrors = (int(im.neg[0]) + int(im.neg[1]) + int(im.neg[2])) % 2 == 1;
    // A base is turned when the trimmed surface on it asks so (its own
    // side), and then kept apart from the base written as it is.
    const bool flipU = dependent ? turnBase : ((orient != 0) != oddMirrors);
    if (!flipU && w.writtenBefore(o, number)) return true;
    if (flipU && dependent) {
        const auto it = w.writtenTurned.find(o);
        if (it != w.writtenTurned.end()) {
            *number = it->second;
            return true;
        }
    }
    if (!kx_ForceValidTable(o)) return false;
    NURBSurface s;
    kx_InitializeNURBSurface(&s);
    if (!surfaceNURB(o, w.tolerance, w.nubs, &s)) {
        kx_DeallocateNURBSurface(&s);
        return false;
    }
    const long prop = w.nameProperty(o);
    const int K1 = s.nvu - 1, K2 = s.nvv - 1, M1 = s.uOrder - 1, M2 = s.vOrder - 1;
    const int ulo = kx_LBound(&s.uKnots, 1), vlo = kx_LBound(&s.vKnots, 1);
    const int uhi = ulo + K1 + M1 + 1;
    auto uKnot = [&](int k) {
        return flipU ? kx::A1(&s.uKnots, ulo) + kx::A1(&s.uKnots, uhi) - kx::A1(&s.uKnots, uhi - k)
                     : kx::A1(&s.uKnots, ulo + k);
    };
    auto uIndex = [&](int i) { return flipU ? s.nvu + 1 - i : i; };
    auto weight = [&](int i, int j) { return s.unif_wts ? 1.0 : kx::A3(&s.ctrlNet, uIndex(i), j, 0); };
    bool unitWeights = true;
    for (int j = 1; j <= s.nvv; ++j)
        for (int i = 1; i <= s.nvu; ++i)
            if (weight(i, j) != 1.0) unitWeights = false;
    const long pd = w.beginParams();
    w.intTok(128);
    w.intTok(K1);
    w.intTok(K2);
    w.intTok(M1);
    w.intTok(M2);
    w.intTok(0);
    w.intTok(0);
    w.intTok(unitWeights ? 1 : 0);
    w.intTok(0);
    w.intTok(0);
    w.P.flush();
    for (int i = 0; i < K1 + M1 + 2; ++i)
        w.realTok(uKnot(i));
    w.P.flush();
    for (int i = 0; i < K2 + M2 + 2; ++i)
        w.realTok(kx::A1(&s.vKnots, vlo + i));
    w.P.flush();
    for (int j = 1; j <= s.nvv; ++j)
        for (int i = 1; i <= s.nvu; ++i)
            w.realTok(weight(i, j));
    w.P.flush();
    for (int j = 1; j <= s.nvv; ++j)
        for (int i = 1; i <= s.nvu; ++i) {
            const double p[3] = {kx::A3(&s.ctrlNet, uIndex(i), j, 1), kx::A3(&s.ctrlNet, uIndex(i), j, 2),
                                 kx::A3(&s.ctrlNet, uIndex(i), j, 3)};
            double q[3];
            im.apply(p, q);
            for (double x : q)
                w.realTok(x);
        }
    w.P.flush();
    const std::array<double, 4> box = {uKnot(M1), uKnot(K1 + 1),
                                       kx::A1(&s.vKnots, vlo + M2), kx::A1(&s.vKnots, vlo + K2 + 1)};
    if (!flipU)
        w.boxes[o] = box;
    else if (dependent)
        w.boxesTurned[o] = box;
    w.realTok(box[0]);
    w.realTok(box[1]);
    w.realTok(box[2]);
    w.P.token(igesReal(box[3]));
    w.endRecord(prop);
    kx_DeallocateNURBSurface(&s);
    DirEntry e;
    e.type = 128;
    const int t = kx_GetObjectType(o);
    e.form = t == KX_TYPE_REVSURF ? 6 : t == KX_TYPE_RULEDSURF ? 8 : 0;
    e.colour = igesColourOf(o);
    e.status[0] = kx_GetObjectVis(o) < 0 ? 1 : 0;
    e.status[1] = dependent ? 1 : 0;
    e.label = labelOf(o);
    *number = w.endParams(e, pd);
    if (!flipU)
        w.written.emplace(o, *number);
    else if (dependent)
        w.writtenTurned.emplace(o, *number);
    return true;
}

// The curve of a trim segment's snake: in the base's parameter space
// (mapped onto its knot box) or in model space (through the image), read
// in the direction the loop runs. The whole snake is written.
bool trimCurve(Writer &w, const TrimSegment &seg, const std::array<double, 4> *box, const Image &im,
               long *number, bool turned = false) {
    kx_OBJ sn = seg.obj;
    if (!sn) return false;
    NURBCurve c;
    kx_InitializeNURBCurve(&c);
    struct Free {
        NURBCurve *c;
        ~Free() { kx_DeallocateNURBCurve(c); }
    } guard{&c};
    bool ok;
    if (box) {
        ok = kx_IsSnakeNURBExact(sn, -1.0, &c) != 0;
        if (!ok) {
            kx_DeallocateNURBCurve(&c);
            kx_InitializeNURBCurve(&c);
            // The tolerance in force carried into the parameter space by
            // the ratio of the snake's lengths there and in space.
            double T = 1e-5, space = 0, plane = 0;
            if (kx_ArcDistance1(sn, 0, 1, 0, &space) && kx_ArcDistance1(sn, 0, 1, 1, &plane) && space != 0) {
                const double tol = w.tolerance > 0 ? w.tolerance : 0.0005 * modelSizeOf(sn);
                T = tol * std::fabs(plane / space);
            }
            // The Hermite spline of the NUBS switch is judged like a fit;
            // one that strays gives way to the (non-rational) fit.
            double m[2] = {0, 0};
            ok = w.nubs && kx_MakeCvSnNUBSApprox(sn, 2, &c) != 0 && c.nv > 0 &&
                 kxi::CurveFormDeviation(sn, true, c, m) && m[0] <= T;
            if (!ok) {
                kx_DeallocateNURBCurve(&c);
                kx_InitializeNURBCurve(&c);
                double rms = 0, dev[2] = {0, 0};
                const int r = kx_MakeCurveNURBApprox(sn, T, 1, &c, &rms, dev);
                ok = r == 0 && c.nv > 0;
            }
        }
        if (!ok || c.dim < 2) return false;
        // On a turned base u runs from the other end of its box.
        for (int i = 1; i <= c.nv; ++i) {
            double &u = kx::A2(&c.ctrlPts, i, 1), &v = kx::A2(&c.ctrlPts, i, 2);
            u = turned ? (*box)[1] - u * ((*box)[1] - (*box)[0]) : (*box)[0] + u * ((*box)[1] - (*box)[0]);
            v = (*box)[2] + v * ((*box)[3] - (*box)[2]);
        }
        c.dim = 2;
    } else {
        ok = kx_IsCurveNURBExact(sn, -1.0, &c) != 0;
        if (!ok) {
            kx_DeallocateNURBCurve(&c);
            kx_InitializeNURBCurve(&c);
            const double size = kx_GetObjectSize(sn), T = 0.001 * (size > 0 ? size : 1.0);
            double m[2] = {0, 0};
            ok = w.nubs && kx_MakeCvSnNUBSApprox(sn, 3, &c) != 0 && c.nv > 0 &&
                 kxi::CurveFormDeviation(sn, false, c, m) && m[0] <= T;
            if (!ok) {
                kx_DeallocateNURBCurve(&c);
                kx_InitializeNURBCurve(&c);
                double rms = 0, dev[2] = {0, 0};
                const int r = kx_MakeCurveNURBApprox(sn, T, 0, &c, &rms, dev);
                ok = r == 0 && c.nv > 0;
            }
        }
        if (!ok || c.dim != 3) return false;
        for (int i = 1; i <= c.nv; ++i) {
            double p[3] = {kx::A2(&c.ctrlPts, i, 1), kx::A2(&c.ctrlPts, i, 2), kx::A2(&c.ctrlPts, i, 3)},
                   q[3];
            im.apply(p, q);
            for (int d = 0; d < 3; ++d)
                kx::A2(&c.ctrlPts, i, d + 1) = q[d];
        }
    }
    if (c.order < 2) kx_RaiseToOrder2(&c);
    // A loop on a turned base runs the other way round, so that it keeps
    // its sense (outer loops anticlockwise) in the turned parameter plane.
    if ((seg.t1 < seg.t0) != turned) kx_ReverseNURBCurve(&c);
    *number = writeNURBCurve(w, sn, c, true);
    return *number != 0;
}

// The 102 of several curves, or the one curve itself.
long joinCurves(Writer &w, const std::vector<long> &parts, bool uv) {
    if (parts.size() == 1) return parts[0];
    const long pd = w.beginParams();
    w.intTok(102);
    w.intTok(long(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        w.intTok(parts[i], i + 1 == parts.size() ? ';' : ',');
    DirEntry e;
    e.type = 102;
    e.status[0] = 1;
    e.status[1] = 1;
    e.status[2] = uv ? 5 : 0;
    return w.endParams(e, pd);
}

// The 142 of one loop of a trimmed surface on the written base SPTR.
long writeTrimLoop(Writer &w, const TrimLoop &loop, long sptr, const std::array<double, 4> &box,
                   const Image &im, bool turned) {
    std::vector<long> uv, xyz;
    std::vector<const TrimSegment *> segs(loop.segs.begin(), loop.segs.end());
    if (turned) std::reverse(segs.begin(), segs.end());
    for (const TrimSegment *seg : segs) {
        long n = 0;
        if (!seg || !trimCurve(w, *seg, &box, im, &n, turned)) return 0;
        uv.push_back(n);
    }
    const long bptr = joinCurves(w, uv, true);
    for (const TrimSegment *seg : segs) {
        long n = 0;
        if (!trimCurve(w, *seg, nullptr, im, &n, turned)) return 0;
        xyz.push_back(n);
    }
    const long cptr = joinCurves(w, xyz, false);
    if (!bptr || !cptr) return 0;
    const long pd = w.beginParams();
    w.intTok(142);
    w.intTok(0);
    w.intTok(sptr);
    w.intTok(bptr);
    w.intTok(cptr);
    // 1: the parameter-space curve is the preferred one.
    w.intTok(1, ';');
    DirEntry e;
    e.type = 142;
    e.status[1] = 1;
    return w.endParams(e, pd);
}

// The 144 of a trimmed surface: its base (dependent), one 142 per loop.
bool writeTrimmedSurface(Writer &w, kx_OBJ o, const Image &im, long *number) {
    if (w.writtenBefore(o, number)) return true;
    const TrimBoundary *b = kx_GetTrimSurfBoundary(o);
    kx_OBJ base = kx_GetTrimSurfBaseSurf(o);
    if (!b || !base || b->outer.segs.empty()) return false;
    // A 144 has no orientation of its own either: its normal is its base's
    // Su x Sv. A trimmed surface turned by its orientation flag, or an image
    // in an odd number of mirrors (not both), is written on its base turned
    // (u running the other way) with its trim curves carried along, so that
    // it reads back with its normal on the model's side.
    int32_t orient = 0;
    kx_GetObjectOrient(o, &orient);
    const bool oddMirrors = (int(im.neg[0]) + int(im.neg[1]) + int(im.neg[2])) % 2 == 1;
    const bool turned = (orient != 0) != oddMirrors;
    long pts = 0;
    if (!writeSurface(w, base, im, true, &pts, turned)) return false;
    auto &boxes = turned ? w.boxesTurned : w.boxes;
    const auto found = boxes.find(base);
    const std::array<double, 4> *box = found == boxes.end() ? nullptr : &found->second;
    if (!box) return false;
    const std::array<double, 4> baseBox = *box;
    const long pto = writeTrimLoop(w, b->outer, pts, baseBox, im, turned);
    if (!pto) return false;
    std::vector<long> inner;
    for (const TrimLoop *l : b->inner) {
        const long n = l ? writeTrimLoop(w, *l, pts, baseBox, im, turned) : 0;
        if (!n) return false;
        inner.push_back(n);
    }
    const long prop = w.nameProperty(o);
    const long pd = w.beginParams();
    w.intTok(144);
    w.intTok(pts);
    w.intTok(1);
    w.intTok(long(inner.size()));
    std::string last = std::to_string(pto);
    for (long n : inner) {
        w.P.token(last + ",");
        last = std::to_string(n);
    }
    w.P.token(last);
    w.endRecord(prop);
    DirEntry e;
    e.type = 144;
    e.colour = igesColourOf(o);
    e.label = labelOf(o);
    *number = w.endParams(e, pd);
    w.written.emplace(o, *number);
    return true;
}

bool writeObject(Writer &w, kx_OBJ o, const Image &im) {
    long n = 0;
    switch (kx_GetObjectClass(o)) {
    case KX_CLASS_POINT:
        return writePoint(w, o, im, &n) && n != 0;
    case KX_CLASS_CURVE:
        return writeCurve(w, o, im, &n) && n != 0;
    case KX_CLASS_SURFACE:
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) return writeTrimmedSurface(w, o, im, &n) && n != 0;
        return writeSurface(w, o, im, false, &n) && n != 0;
    default:
        return true;
    }
}

std::string dateText() {
    const std::time_t now = std::time(nullptr);
    std::tm tmv;
    if (!localtime_r(&now, &tmv)) return std::string();
    char b[32];
    std::snprintf(b, sizeof b, "%02d%02d%02d.%02d%02d%02d", tmv.tm_year % 100, tmv.tm_mon + 1, tmv.tm_mday,
                  tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    return b;
}

// A caller's text as the Start and Global sections may hold it: a control
// character (a line break in a file name or a model title) would break the
// 80-column lines and make the file unreadable, so each becomes '_'.
std::string sectionText(const char *text) {
    std::string s = text ? text : "";
    for (char &c : s)
        if ((unsigned char)c < 32 || (unsigned char)c == 127) c = '_';
    return s;
}

} // namespace

// The whole file text of an export in its sections, in file order; false
// when an object failed.
bool igesFileParts(const IGESOutputParameters &p, std::vector<std::string> &parts) {
    bool result = true;
    Blocks start, global;
    Section S{'S', 72, &start};
    Section G{'G', 72, &global};
    // Start section: each non-empty text cut into lines of 72.
    if (p.startCount <= 0 || !p.startLines) {
        S.line(std::string());
    } else {
        for (int i = 0; i < p.startCount; ++i) {
            const char *t = p.startLines[i];
            if (!t || !*t) continue;
            const std::string s = sectionText(t);
            for (size_t at = 0; at < s.size(); at += 72)
                S.token(s.substr(at, 72));
            S.flush();
        }
    }
    // Global section.
    int unitsFlag = 3;
    const char *unitsName = nullptr;
    unitsOf(p.model ? kx_GetModelUnits(p.model) : 0, p.unitsFlag, &unitsFlag, &unitsName);
    const std::string date = dateText();
    double resolution = p.tolerance;
    const double size = p.model ? kx_GetModelSize(p.model) : 0.0;
    if (size > 0) resolution = size * 1e-8;
    double maxCoord = 0;
    BBox box;
    if (p.model && kx_GetModelBBox(p.model, p.symmetric ? 1 : 0, &box) && box.valid)
        for (int d = 0; d < 3; ++d)
            maxCoord = std::max({maxCoord, std::fabs(box.min[d]), std::fabs(box.max[d])});
    const std::string version = std::string("KXKernel ") + kx_KernelVersion();
    G.token(",,");
    G.string(nullptr, ',');
    // The file's own name, never the folders of the machine it was written on.
    const char *baseName = p.fileName;
    for (const char *c = p.fileName; c && *c; ++c)
        if (*c == '/' || *c == '\\') baseName = c + 1;
    G.string(sectionText(baseName).c_str(), ',');
    G.string(sectionText(p.productText).c_str(), ',');
    G.string(version.c_str(), ',');
    G.token("32,");
    G.token("38,");
    G.token("6,");
    G.token("308,");
    G.token("15,");
    G.string(nullptr, ',');
    G.token(igesReal(1.0) + ",");
    G.token(std::to_string(unitsFlag) + ",");
    G.string(unitsName, ',');
    G.token("1,");
    G.token(igesReal(0.0) + ",");
    G.string(date.c_str(), ',');
    G.token(igesReal(resolution) + ",");
    G.token(igesReal(maxCoord) + ",");
    G.string(sectionText(p.author).c_str(), ',');
    G.string(sectionText(p.organization).c_str(), ',');
    G.token("10,");
    G.token("0,");
    G.string(date.c_str(), ';');
    G.flush();

    Writer w;
    std::vector<std::string> failed;
    w.names = p.nameProperties != 0;
    w.nubs = p.useNUBS != 0;
    w.tolerance = p.tolerance;
    w.model = p.model;
    for (const Image &im : imagesOf(p.model, p.symmetric != 0)) {
        for (int i = 0; i < p.objects.count; ++i) {
            kx_OBJ o = p.objects.data[i];
            if (!o) continue;
            if (p.relativeTolerance) {
                const double s = kx_GetObjectSize(o);
                w.tolerance = p.tolerance * (s > 0 ? s : 1.0);
            }
            if (!writeObject(w, o, im)) {
                result = false;
                const char *n = kx_GetObjectName(o);
                if (failed.size() < 6) failed.push_back(n ? n : "?");
            }
        }
        w.written.clear();
        w.boxes.clear();
        w.writtenTurned.clear();
        w.boxesTurned.clear();
    }
    char term[128];
    std::snprintf(term, sizeof term, "S%7.7ldG%7.7ldD%7.7ldP%7.7ld", S.count, G.count, w.D.count, w.P.count);
    Blocks tail;
    Section T{'T', 72, &tail};
    T.line(term);
    parts.clear();
    for (Blocks *b : {&start, &global, &w.dir, &w.par, &tail})
        for (std::string &block : b->blocks)
            parts.push_back(std::move(block));
    if (!failed.empty()) {
        g_failure = "some objects could not be converted:";
        for (size_t i = 0; i < failed.size() && i < 5; ++i)
            g_failure += " " + failed[i];
        if (failed.size() > 5) g_failure += " ...";
    }
    return result;
}

bool igesWriteFileAtomic(const char *path, const std::string &text) {
    // Written beside the target and renamed over it; the export gets the mode
    // of the file it replaces, or the usual mode under the process's umask.
    return kxb::writeFileReplacing(path, text);
}

bool igesWriteFileAtomic(const char *path, const std::vector<std::string> &parts) {
    // As the single text, written part after part (no joined copy of a
    // large file in memory).
    kxb::ReplacingFile out(path ? path : "");
    FILE *f = out.open();
    if (!f) return false;
    for (const std::string &s : parts)
        if (!s.empty() && std::fwrite(s.data(), 1, s.size(), f) != s.size()) {
            const int e = errno;
            errno = e ? e : EIO;
            return false;
        }
    return out.commit();
}

} // namespace kxi

extern "C" {

int kx_InitIGESOutputParameters(IGESOutputParameters *p) {
    if (p) std::memset(p, 0, sizeof *p);
    return 0;
}

int kx_WriteIGES(IGESOutputParameters *p) {
    kxi::g_failure.clear();
    if (!p || !p->fileName || !*p->fileName) {
        kxi::g_failure = "no file name was given";
        return 0;
    }
    try {
        std::vector<std::string> text;
        kxi::g_nonFinite = false;
        const bool all = kxi::igesFileParts(*p, text);
        // A coordinate beyond what a double holds (an overflow of the
        // model's huge values) would be written as a number no reader
        // takes back: nothing is written.
        if (kxi::g_nonFinite) {
            kxi::g_nonFinite = false;
            kxi::g_failure =
                "a coordinate or value is too large to be written as a number; nothing was written";
            return 0;
        }
        errno = 0;
        if (!kxi::igesWriteFileAtomic(p->fileName, text)) {
            const int e = errno;
            kxi::g_failure =
                std::string("the file could not be written") + (e ? ": " : "") + (e ? std::strerror(e) : "");
            return 0;
        }
        return all ? 1 : 0;
    } catch (...) {
        kxi::g_failure = "out of memory";
        return 0;
    }
}

int kx_GetIGESWriteFailure(char *buffer, size_t size) {
    const std::string &f = kxi::g_failure;
    if (buffer && size > 0) {
        const size_t n = std::min(size - 1, f.size());
        std::memcpy(buffer, f.data(), n);
        buffer[n] = 0;
    }
    return int(f.size());
}

} // extern "C"
