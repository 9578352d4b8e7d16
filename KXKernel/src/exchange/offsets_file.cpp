// Offsets tables from the offsets wireframe: each station's pieces are
// cleaned (cut at the centre plane, the starboard half kept, started at the
// lowest centre-plane point), sorted and written in the OFE, OF4 or ASCPIAS
// layout. The table is composed in memory and written only when the whole
// wireframe was read, so a failure leaves no misleading file.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/report_writer.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/model.h"
#include "kxkernel/offsets.h"
#include "kxkernel/solvers.h"
#include "kxkernel/units.h"
#include "math/work_progress.h"

namespace {

// Fields as printf places them in the C locale, whatever the process's
// ("%*i", "%*.*f"): a value of many digits is written whole.
std::string num(long long v, int width = 0) {
    kxi::ReportWriter w;
    w.integer(v, width);
    return w.str();
}
std::string num(double v, int places, int width) {
    kxi::ReportWriter w;
    w.fixed(v, places, width);
    return w.str();
}

// The next blank-separated field of the file ("%s" of fscanf), or false at
// its end.
bool nextField(FILE *f, std::string &field) {
    field.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF &&
           (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'))
        ;
    while (c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) {
        field.push_back(char(c));
        c = std::fgetc(f);
    }
    if (c != EOF) std::ungetc(c, f);
    return !field.empty();
}

// A whole field as a number, in the C locale.
template <class T> bool fieldValue(const std::string &s, T &v) {
    const char *p = s.data(), *end = p + s.size();
    if (p < end && *p == '+' && (end - p < 2 || p[1] != '-')) ++p;
    const auto r = std::from_chars(p, end, v);
    return r.ec == std::errc() && r.ptr == end;
}

// One wireframe line "pen x y z".
bool readWireLine(FILE *f, int &pen, double &x, double &y, double &z) {
    std::string a, b, c, d;
    return nextField(f, a) && nextField(f, b) && nextField(f, c) && nextField(f, d) && fieldValue(a, pen) &&
           fieldValue(b, x) && fieldValue(c, y) && fieldValue(d, z);
}

struct WPoint {
    double y, z;
    int knuckle;
};

// The single-precision 0.01 the OFE layout divides by.
const double kHundredth = double(0.01f);

bool inList(const SDAI *l, int v) {
    if (!l) return false;
    for (int i = 0; i < kx_GetSizeSDAI(l); ++i)
        if (kx_GetAtSDAI(l, i) == v) return true;
    return false;
}

// Cleans one piece (see the file comment): the kept points out, the sort key
// (lowest centre-plane height) out, false when the piece keeps nothing.
void cleanPiece(const std::vector<WPoint> &in, std::vector<WPoint> &out, double &key) {
    std::vector<WPoint> p;
    int low = -1;
    for (size_t i = 0; i < in.size(); ++i) {
        if (i > 0 && in[i - 1].y * in[i].y < 0) {
            const double t = in[i - 1].y / (in[i - 1].y - in[i].y);
            p.push_back({0.0, in[i - 1].z + t * (in[i].z - in[i - 1].z), 1});
            if (low < 0 || p.back().z < p[size_t(low)].z) low = int(p.size()) - 1;
        }
        p.push_back(in[i]);
        if (in[i].y == 0 && (low < 0 || in[i].z < p[size_t(low)].z)) low = int(p.size()) - 1;
    }
    const size_t c = p.size();
    out.clear();
    key = low >= 0 ? p[size_t(low)].z : 0.0;
    if (low > 0 && c > 1) {
        // Positions 0..c-2 form a cycle; position c-1 repeats the first.
        std::vector<WPoint> r;
        for (size_t k = 0; k + 1 < c; ++k)
            r.push_back(p[(size_t(low) + k) % (c - 1)]);
        r.push_back(r.front());
        p.swap(r);
    }
    const size_t last = low >= 0 ? c - 1 : c;
    for (size_t k = 0; k < last; ++k)
        if (p[k].y >= 0) out.push_back(p[k]);
    if (low < 0 && !out.empty()) {
        const WPoint cp{0.0, out.front().z, 1};
        out.insert(out.begin(), cp);
        out.push_back(cp);
    }
    if (low < 0) key = out.empty() ? 0.0 : out.front().z;
}

} // namespace

extern "C" {

int kx_SaveOffsets(kx_MODEL model, FILE *wf, const SDAI *ends, const SDAI *knuckles, const SDAI *omit,
                   FILE *out, int places, const char *title, int layout, int *stations, int *maxPoints,
                   int *lines, int *ratioFlag, double *ratioPlace) {
    int dummy[3];
    if (!stations) stations = &dummy[0];
    if (!maxPoints) maxPoints = &dummy[1];
    if (!lines) lines = &dummy[2];
    *stations = *maxPoints = *lines = 0;
    if (ratioFlag) *ratioFlag = 0;
    if (ratioPlace) ratioPlace[0] = ratioPlace[1] = ratioPlace[2] = 0;
    if (!wf || !ends || !out) return KX_ERR_OUT_OF_RANGE;
    const int ns = kx_GetSizeSDAI(ends);
    *stations = ns;
    if (layout < 1 || layout > 3) return KX_ERR_OUT_OF_RANGE;
    // Written stations: those kept that have lines (a station without an
    // outline has none and is left out like an omitted one).
    int N = 0;
    for (int st = 1, prev = 0; st <= ns; ++st) {
        const int end = kx_GetAtSDAI(ends, st - 1);
        if (end > prev && !inList(omit, st)) ++N;
        prev = end;
    }
    char stamp[22];
    kx_DateTime(sizeof stamp, stamp);
    std::string banner = "Made by VEZRA from model ";
    banner += title ? title : "";
    banner += "  ";
    banner += stamp;
    banner += "\n";

    double L = 1.0;
    if (layout == 3 && model && kx_GetModelUnits(model) != 0) {
        double wfac = 0;
        if (kx_UnitConversionFactors(kx_GetModelUnits(model), 2, &L, &wfac) == 0 || !(L > 0)) L = 1.0;
    }
    const int d1 = places >= 3 ? places - 2 : 0;
    std::string body;
    if (layout == 2) {
        body += "OF4\n       " + banner + "0\n 1.000  ?\n";
        body += num(N) + "\n";
    } else if (layout == 1) {
        body += num(N) + " 0\n";
    } else {
        body += "  " + num(N) + "\n";
    }
    if (std::fseek(wf, 0, SEEK_SET) != 0) return KX_ERR_SYNTAX;
    int e = 1, lineNo = 0, prevEnd = 0;
    std::vector<double> writtenX;
    // The wireframe lines read are the work counted for the host's progress
    // record; a stop writes nothing.
    kxi::ProgressMeter meter(size_t(1) << 12);
    for (int st = 1; st <= ns; ++st) {
        const int end = kx_GetAtSDAI(ends, st - 1), n = end - prevEnd;
        if (n < 0) return KX_ERR_SYNTAX;
        if (meter.add(size_t(n))) return KX_ERR_EVALUATION_STOPPED;
        prevEnd = end;
        // The station's pieces as read; lines before the first pen 0 belong to none.
        std::vector<std::vector<WPoint>> pieces;
        double X = 0;
        for (int k = 0; k < n; ++k) {
            int pen = 0;
            double x = 0, y = 0, z = 0;
            if (!readWireLine(wf, pen, x, y, z)) return KX_ERR_SYNTAX;
            ++lineNo;
            if (k == 0) X = x;
            if (pen == 0) pieces.emplace_back();
            if (!pieces.empty()) pieces.back().push_back({y, z, inList(knuckles, lineNo) ? 1 : 0});
        }
        if (n == 0 || inList(omit, st)) continue;
        if (layout == 2) {
            body += num(double(float(st)), places, 8) + " 0 ";
            body += num(X, places, 8) + " " + num(n, 3) + "\n";
            ++*lines;
            if (n > *maxPoints) *maxPoints = n;
            for (const auto &pc : pieces)
                for (size_t i = 0; i < pc.size(); ++i) {
                    body += " " + num(i == 0 ? 0 : 2, 3) + " ~~";
                    body += num(pc[i].z, places, 8) + " " + num(pc[i].y, places, 8) + "\n";
                    ++*lines;
                }
            continue;
        }
        // Clean, sort by key (stable exchange passes), concatenate.
        std::vector<std::vector<WPoint>> cleaned;
        std::vector<double> keys;
        for (const auto &pc : pieces) {
            std::vector<WPoint> c;
            double key = 0;
            cleanPiece(pc, c, key);
            cleaned.push_back(std::move(c));
            keys.push_back(key);
        }
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (size_t i = 0; i + 1 < keys.size(); ++i)
                if (keys[i + 1] < keys[i]) {
                    std::swap(keys[i], keys[i + 1]);
                    std::swap(cleaned[i], cleaned[i + 1]);
                    swapped = true;
                }
        }
        std::vector<WPoint> pts;
        for (const auto &c : cleaned)
            pts.insert(pts.end(), c.begin(), c.end());
        const int g = int(pts.size());
        if (g > *maxPoints) *maxPoints = g;
        if (layout == 1) {
            if (g > 0) {
                body += num(X / kHundredth, d1, 8) + " " + num(g, 3) + "\n";
                for (const WPoint &p : pts)
                    body += num(p.z / kHundredth, d1, 8) + " " + num(p.y / kHundredth, d1, 8) + "\n";
                e += 1 + g;
            } else {
                body += num(X / kHundredth, d1, 8) + " " + num(1, 3) + "\n";
                body += num(0.0, d1, 8) + " " + num(0.0, d1, 8) + "\n";
                e += 2;
            }
        } else {
            writtenX.push_back(X);
            if (g > 0) {
                body += num(X * L, 3, 8) + "\n " + num(g, 3) + "\n";
                for (int i = 0; i < g; ++i) {
                    const int flag = pts[size_t(i)].knuckle && i > 0 && i < g - 1 ? 1 : 0;
                    body += num(pts[size_t(i)].y * L, 3, 8) + " " + num(pts[size_t(i)].z * L, 3, 8) + "    " +
                            num(flag) + "\n";
                }
                e += 1 + g;
            } else {
                body += num(X * L, 3, 8) + " " + num(1, 3) + "\n";
                body += num(0.0, 3, 8) + " " + num(0.0, 3, 8) + "    0\n";
                e += 2;
            }
        }
    }
    std::string text;
    if (layout == 1) {
        text += num(e, 6) + " ";
        text += banner + body;
        *lines = e;
    } else if (layout == 3) {
        text = body;
        *lines = e;
        for (size_t k = 1; k + 1 < writtenX.size(); ++k) {
            const double xa = kx_Round(writtenX[k - 1], 3), xb = kx_Round(writtenX[k], 3),
                         xc = kx_Round(writtenX[k + 1], 3);
            const double a = xb - xa, b = xc - xb;
            if (a != 0 && b != 0 && std::max(a, b) / std::min(a, b) > 4) {
                if (ratioFlag) *ratioFlag = 1;
                if (ratioPlace) ratioPlace[0] = xb;
                break;
            }
        }
    } else {
        text = body;
    }
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        return KX_ERR_DISK_WRITE;
    return 0;
}

} // extern "C"
