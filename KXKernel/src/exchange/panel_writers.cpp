// Panel-mesh writers over the finite-element resolution: the PNL panel
// file, the Patran neutral file and the PAN file. Every number is written
// in the C locale whatever the process locale; a stream that refuses a
// write makes the writer return -1.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "exchange/fe_internal.h"
#include "exchange/text_input.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/exchange.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/strutil.h"

namespace {

std::string padLeft(const std::string &s, int w) {
    return int(s.size()) < w ? std::string(size_t(w - int(s.size())), ' ') + s : s;
}
std::string num(long long v, int w = 0) { return padLeft(std::to_string(v), w); }

int digits(long long x) { return x >= 1 ? int(std::floor(std::log10(double(x)))) + 1 : 1; }

// "%15.7E"
std::string sciE(double v, int w) {
    char buf[64];
    if (!std::isfinite(v)) v = 0;
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 7);
    std::string s(buf, r.ptr);
    for (char &c : s)
        if (c == 'e') c = 'E';
    return padLeft(s, w);
}

class Out {
public:
    explicit Out(FILE *f) : f_(f) {}
    void operator()(const std::string &s) {
        if (good_ && std::fwrite(s.data(), 1, s.size(), f_) != s.size()) good_ = false;
    }
    bool finish() { return std::fflush(f_) == 0 && good_; }

private:
    FILE *f_;
    bool good_ = true;
};

std::string stamp() {
    char s[22] = "";
    kx_DateTime(22, s);
    return s;
}

bool resolveElements(const SDAP *objects, int symmetry, int triangulate, double tolerance, kxx::FeResult &r) {
    try {
        kxx::resolveFiniteElements(objects, symmetry != 0, triangulate != 0, tolerance, r);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return !r.elements.empty();
}

// The panels of the objects for one writer; false (the stream flushed) when
// there is no stream, nothing to write, or no memory.
bool resolve(const SDAP *objects, int symmetry, int triangulate, double tolerance, FILE *out, kxx::FeResult &r) {
    if (!out || !objects || objects->count == 0 || !resolveElements(objects, symmetry, triangulate, tolerance, r)) {
        if (out) std::fflush(out);
        return false;
    }
    return true;
}

std::string textOr(const char *s) { return s ? s : ""; }

// The caller's title on a line of its own: a control
// character, a line break above all, would end the line early and put the
// rest where a reader expects the patch count, so each becomes '_'.
std::string lineText(const char *s) {
    std::string t = textOr(s);
    for (char &c : t)
        if ((unsigned char)c < 32 || (unsigned char)c == 127) c = '_';
    return t;
}

} // namespace

KXAPI int kx_WritePNL(const SDAP *objects, int symmetry, int triangulate, double tolerance, const char *title,
                      FILE *out) {
    kxx::FeResult r;
    if (!resolve(objects, symmetry, triangulate, tolerance, out, r)) return 0;
    const int P = kx_GetModelPlaces(kx_GetObjectModel(r.accepted[0]));
    const long long nparts = r.parts(), nnodes = (long long)(r.nodes.size() / 3),
                    nels = (long long)r.elements.size();
    const int wp = digits(nparts), wn = digits(nnodes), we = digits(nels);
    Out w(out);
    w("PNL file written by KXKernel " + stamp() + "\n");
    if (title && *title) w("1\n" + lineText(title) + "\n");
    else w("0\n");
    w(std::to_string(nparts) + " patch" + (nparts == 1 ? "" : "es") + "\n");
    long long patch = 0;
    for (kx_OBJ o : r.accepted)
        for (const kxx::FeImage &im : r.images) {
            w(num(++patch, wp) + " " + textOr(kx_GetTypeName(kx_GetObjectType(o))) + " " +
              textOr(kx_GetObjectName(o)) + " " + std::to_string(kx_GetObjectColor(o)) + " " +
              std::to_string(kx_GetObjectLayer(o)) + " " + std::to_string(im.ix) + " " + std::to_string(im.iy) +
              " " + std::to_string(im.iz) + " " + std::to_string(im.k) + " \"" + textOr(kx_GetObjectRemark(o)) +
              "\"\n");
        }
    w(std::to_string(nnodes) + " nodes\n");
    for (long long n = 0; n < nnodes; ++n) {
        std::string line = num(n + 1, wn);
        for (int k = 0; k < 3; ++k) {
            line += ' ';
            line += padLeft(kxx::fixedText(r.nodes[size_t(n) * 3 + size_t(k)], P + 2), P + 7);
        }
        w(line + "\n");
    }
    w(std::to_string(nels) + " panel" + (nels == 1 ? "" : "s") + "\n");
    w("5 indices\n");
    for (long long e = 0; e < nels; ++e) {
        const auto &el = r.elements[size_t(e)];
        w(num(e + 1, we) + " " + num(el[0], wp) + " " + num(el[1], wn) + " " + num(el[2], wn) + " " +
          num(el[3], wn) + " " + num(el[4], wn) + "\n");
    }
    return w.finish() ? int(nels) : -1;
}

namespace {

std::string packet(int type, long long id, int iv, int kc, long long n1 = 0, long long n2 = 0) {
    return num(type, 2) + " " + num(id, 7) + " " + num(iv, 7) + " " + num(kc, 7) + " " + num(n1, 7) + " " +
           num(n2, 7) + " " + num(0, 7) + " " + num(0, 7) + " " + num(0, 7) + "\n";
}

} // namespace

KXAPI int kx_WriteNTL(const SDAP *objects, int symmetry, int triangulate, double tolerance, void *,
                      FILE *out) {
    kxx::FeResult r;
    if (!resolve(objects, symmetry, triangulate, tolerance, out, r)) return 0;
    const long long nnodes = (long long)(r.nodes.size() / 3), nels = (long long)r.elements.size();
    Out w(out);
    w(packet(25, 0, 0, 1));
    w("Patran Neutral File written by KXKernel\n");
    w(packet(26, 0, 0, 1, nnodes, nels));
    const std::string s = stamp();
    std::string date = s.substr(0, std::min<size_t>(11, s.size()));
    std::string time = s.size() > 13 ? s.substr(13, 8) : "";
    date.resize(12, ' ');
    w(date + padLeft(time, 8) + padLeft("3.0", 12) + "\n");
    for (long long n = 0; n < nnodes; ++n) {
        const double *p = &r.nodes[size_t(n) * 3];
        w(packet(1, n + 1, 0, 2));
        w(std::string(1, ' ') + sciE(p[0], 15) + " " + sciE(p[1], 15) + " " + sciE(p[2], 15) + "\n");
        w("0G " + num(0, 7) + " " + num(0, 7) + " " + num(0, 7) + "  000000\n");
    }
    for (long long e = 0; e < nels; ++e) {
        const auto &el = r.elements[size_t(e)];
        const int count = el[4] ? 4 : 3;
        w(packet(2, e + 1, count, 2));
        w(std::string(1, ' ') + num(count, 7) + " " + num(0, 7) + " " + num(1, 7) + " " + num(0, 7) + " " + sciE(0, 15) + " " +
          sciE(0, 15) + " " + sciE(0, 15) + "\n");
        w(std::string(1, ' ') + num(el[1], 7) + " " + num(el[2], 7) + " " + num(el[3], 7) + " " + num(el[4], 7) + "\n");
    }
    w(packet(99, 0, 0, 1));
    return w.finish() ? int(nels) : -1;
}

// The PAN file: the panels with the boundary kind of their part (by the
// object's remark: "neumann" 2, "wake" 4, otherwise 3) and, for every
// side, the first other panel that has a side with the same two nodes.
//   "PAN file written by KXKernel <stamp>"
//   "<n> nodes", then "<node> <x> <y> <z>" (17 significant digits)
//   "<m> panels", then "<panel> <part> <kind> <n1> <n2> <n3> <n4>
//       <neighbour> <its side>" for each of the four sides (0 0 for none,
//       and for the missing fourth side of a triangle); sides count from 1,
//       side s running from node s to the next (the last back to the first).
KXAPI int kx_WritePAN(const SDAP *objects, int symmetry, int triangulate, double tolerance, void *,
                      FILE *out) {
    kxx::FeResult r;
    if (!resolve(objects, symmetry, triangulate, tolerance, out, r)) return 0;
    const long long nnodes = (long long)(r.nodes.size() / 3), nels = (long long)r.elements.size();
    std::vector<int> kindOfPart(size_t(r.parts()) + 1, 3);
    for (size_t i = 0; i < r.accepted.size(); ++i) {
        const std::string remark = textOr(kx_GetObjectRemark(r.accepted[i]));
        const int kind = remark == "neumann" ? 2 : remark == "wake" ? 4 : 3;
        for (size_t k = 0; k < r.images.size(); ++k)
            kindOfPart[i * r.images.size() + k + 1] = kind;
    }
    // Sides by their two nodes, smaller first.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> sides;
    auto sideNodes = [&](const std::array<int32_t, 5> &el, int s) {
        const int count = el[4] ? 4 : 3;
        const int a = el[size_t(1 + s)], b = el[size_t(1 + (s + 1) % count)];
        return std::make_pair(std::min(a, b), std::max(a, b));
    };
    for (long long e = 0; e < nels; ++e) {
        const auto &el = r.elements[size_t(e)];
        for (int s = 0; s < (el[4] ? 4 : 3); ++s)
            sides[sideNodes(el, s)].push_back({int(e + 1), s + 1});
    }
    Out w(out);
    w("PAN file written by KXKernel " + stamp() + "\n");
    w(std::to_string(nnodes) + " nodes\n");
    char buf[64];
    for (long long n = 0; n < nnodes; ++n) {
        std::string line = std::to_string(n + 1);
        for (int k = 0; k < 3; ++k) {
            auto res = std::to_chars(buf, buf + sizeof buf, r.nodes[size_t(n) * 3 + size_t(k)],
                                     std::chars_format::general, 17);
            line += ' ';
            line.append(buf, res.ptr);
        }
        w(line + "\n");
    }
    w(std::to_string(nels) + " panels\n");
    for (long long e = 0; e < nels; ++e) {
        const auto &el = r.elements[size_t(e)];
        std::string line = std::to_string(e + 1) + " " + std::to_string(el[0]) + " " +
                           std::to_string(kindOfPart[size_t(el[0])]);
        for (int k = 1; k <= 4; ++k) {
            line += ' ';
            line += std::to_string(el[size_t(k)]);
        }
        for (int s = 0; s < 4; ++s) {
            int other = 0, side = 0;
            if (s < (el[4] ? 4 : 3))
                for (const auto &[pe, ps] : sides[sideNodes(el, s)])
                    if (pe != int(e + 1)) {
                        other = pe;
                        side = ps;
                        break;
                    }
            line += ' ';
            line += std::to_string(other) + " " + std::to_string(side);
        }
        w(line + "\n");
    }
    return w.finish() ? int(nels) : -1;
}
