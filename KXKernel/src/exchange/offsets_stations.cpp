// Station wireframe files (closed section loops, one polyline a station) and
// their OFE conversion, the check that a point file can serve as one, and
// the import of an OFE file back into a model as one curve a station.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/regular_file.h"
#include "base/replacing_file.h"
#include "base/report_writer.h"
#include "core/work_counts.h"
#include "exchange/offsets_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/offsets.h"
#include "kxkernel/strutil.h"

namespace {

// A whole text line of any length without its line end; false at the end of
// the file with nothing read.
bool readLine(FILE *f, std::string &line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            const int d = std::fgetc(f);
            if (d != '\n' && d != EOF) std::ungetc(d, f);
            break;
        }
        line.push_back(char(c));
    }
    return any;
}

// The same over a text read whole, from pos on.
bool readLine(const std::string &text, size_t &pos, std::string &line) {
    line.clear();
    if (pos >= text.size()) return false;
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    line.assign(text, pos, end - pos);
    pos = end;
    if (pos < text.size() && text[pos++] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    return true;
}

// The largest station or offsets file read.
constexpr uint64_t kStationFileMax = uint64_t(64) << 20;

// Reads a station or offsets file whole: regular files only, opened
// without blocking, at most kStationFileMax bytes. 1 when the file cannot
// be opened, KX_ERR_SYNTAX when it is too large or cannot be read,
// KX_ERR_OUT_OF_MEMORY.
int readStationText(const char *path, std::string &text) {
    switch (kxb::readRegularFile(path, kStationFileMax, text)) {
    case kxb::FileRead::ok:
        return 0;
    case kxb::FileRead::cannotOpen:
        return 1;
    case kxb::FileRead::outOfMemory:
        return KX_ERR_OUT_OF_MEMORY;
    default:
        return KX_ERR_SYNTAX;
    }
}

// The blank-separated fields of a line (kx_AParse).
std::vector<std::string> splitBlanks(const std::string &s) {
    SDAS fields{0, nullptr};
    int n = 0;
    kx_AParse(s.c_str(), ' ', &n, &fields);
    std::vector<std::string> r;
    for (int i = 0; i < kx_GetSizeSDAS(&fields); ++i)
        r.emplace_back(kx_GetAtSDASPtr(&fields, i) ? kx_GetAtSDASPtr(&fields, i) : "");
    kx_RedimSDAS(&fields, 0);
    return r;
}

// A whole field as a number, in the C locale whatever the process's: a
// field with anything after its number ("1,000" under a comma locale's
// writer) is no number.
bool toDouble(const std::string &s, double &v) {
    const char *p = s.data(), *end = p + s.size();
    if (p < end && *p == '+' && (end - p < 2 || p[1] != '-')) ++p;
    const auto r = std::from_chars(p, end, v);
    return r.ec == std::errc() && r.ptr == end && !s.empty();
}

// "%.1f" of the value, in the C locale.
std::string fixed1(double v) {
    kxi::ReportWriter w;
    w.fixed(v, 1);
    return w.str();
}

struct Pt {
    double y, z;
};

// Generated names of one base: the base and a letter suffix (A, B, ... AA,
// ...), the first one not in use, as kx_MakeUniqueName gives them. The
// search goes on from the last name given out instead of from "A", so a run
// of names costs one look-up each: every earlier suffix is taken, by this
// run or before it, as long as no object is destroyed in between.
class NameRun {
public:
    NameRun(kx_MODEL model, const char *base) : model_(model), base_(base) {}
    // False when no name of the base fits.
    bool next(char *name) {
        // Suffixes of one to four letters.
        constexpr unsigned kSuffixes = 26u + 676u + 17576u + 456976u;
        for (; suffix_ < kSuffixes; ++suffix_) {
            char code[16];
            kx_NameString(suffix_, code);
            const std::string cand = base_ + code;
            if (cand.size() > kx_OBJNAME_LEN) return false;
            kxi::countWork(KXW_OFE_NAME_LOOKUPS, 1);
            if (kx_IsNameUnique(model_, cand.c_str(), nullptr)) {
                std::memcpy(name, cand.c_str(), cand.size() + 1);
                ++suffix_;
                return true;
            }
        }
        return false;
    }

private:
    kx_MODEL model_;
    std::string base_;
    unsigned suffix_ = 0;
};

// Writes the text to the path through a temporary file beside it.
bool writeReplacing(const char *path, const std::string &text) { return kxb::writeFileReplacing(path, text); }

} // namespace

extern "C" {

int kx_ReadFieldsLine(FILE *file, char *buf, int *count, SDAS *fields) {
    if (count) *count = 0;
    if (fields) kx_RedimSDAS(fields, 0);
    std::string line;
    if (!file || !readLine(file, line)) return 3;
    line.push_back(' ');
    if (buf) {
        // The caller's buffer holds at most 100 characters and the end.
        std::snprintf(buf, 101, "%s", line.c_str());
    }
    kx_AParse(line.c_str(), ' ', count, fields);
    return 0;
}

int kx_WFObjectToFlotanWF(kx_OBJ obj, FILE *out, SDAI *ends) {
    if (ends) kx_RedimSDAI(ends, 0);
    if (!obj || !out) return KX_ERR_OUT_OF_RANGE;
    const TableChain *chain = kx_GetObjectTableChain(obj);
    if (!chain) return KX_ERR_SUPPORT_IN_ERROR;
    const double tol = 0.0001 * kx_GetObjectSize(obj);
    // Points of one section, and sections of one station, share their x
    // within the object's (else the model's) distance tolerance, and never
    // less than the rounding of cut points computed at a level (1e-9 of the
    // object's size): such points are seldom bit-exact.
    const double xtol = std::max(kx_GetObjectTolerance(obj), 1e-9 * std::max(0.0, kx_GetObjectSize(obj)));
    auto sameX = [xtol](double a, double b) { return std::fabs(a - b) <= xtol; };
    // Every line of every node is a polyline; the plane sections at one x
    // are kept.
    struct Section {
        double x;
        std::vector<Pt> pts;
        int pen; // the pen of the polyline's segments
    };
    std::vector<Section> kept;
    for (const TableChain *n = chain; n; n = n->next)
        for (int k = 0; k < n->lines; ++k) {
            int count = 0;
            const int first = kx_TableChainLineRows(n, k, &count);
            if (first < 0 || count < 1 || !n->points) continue;
            const double *p = n->points + size_t(first) * size_t(n->columns);
            const size_t stride = size_t(n->columns);
            // A line's colour is its pen + 1. A pen below 1 would read back
            // as a move or a lone point and break the section apart: such a
            // line (a chain drawn in colour 0, or on request only) draws
            // with pen 1.
            const int32_t colour = n->line[k].color;
            Section s{p[0], {}, colour > 1 ? int(colour - 1) : 1};
            bool plane = true;
            for (int i = 0; i < count && plane; ++i) {
                plane = sameX(p[stride * i], s.x);
                s.pts.push_back({p[stride * i + 1], p[stride * i + 2]});
            }
            if (plane && !s.pts.empty()) kept.push_back(std::move(s));
        }
    std::stable_sort(kept.begin(), kept.end(), [](const Section &a, const Section &b) { return a.x < b.x; });
    int lines = 0;
    bool failed = false, tooLong = false;
    auto put = [&](int pn, double x, double y, double z) {
        // A line longer than point-file readers take (127 characters) is
        // not written: cut, it would read as other numbers.
        kxi::ReportWriter w;
        w.integer(pn, 3).text(" ").fixed(x, 3, 8).text(" ").fixed(y, 3, 8).text(" ").fixed(z, 3, 8).endLine();
        const std::string &text = w.str();
        if (!w.ok() || text.size() > 128) {
            tooLong = true;
            return;
        }
        if (std::fputs(text.c_str(), out) < 0) failed = true;
        ++lines;
    };
    for (size_t k = 0; k < kept.size(); ++k) {
        std::vector<Pt> p = kept[k].pts;
        const double x = kept[k].x;
        const int pen = kept[k].pen;
        if (p.back().z < p.front().z) std::reverse(p.begin(), p.end());
        // The y of a station is a half-breadth: a section drawn wholly on the
        // negative side (a half hull modelled on -y) is written as its
        // mirror image, so that its loop runs the same way and encloses the
        // same area as the section on the positive side.
        bool negative = false, positive = false;
        for (const Pt &q : p) {
            negative = negative || q.y < -tol;
            positive = positive || q.y > tol;
        }
        if (negative && !positive)
            for (Pt &q : p)
                q.y = -q.y;
        const size_t n = p.size();
        put(0, x, 0, p[0].z);
        if (p[0].y > tol) put(pen, x, p[0].y, p[0].z);
        for (size_t i = 1; i < n; ++i)
            put(pen, x, p[i].y, p[i].z);
        if (p[n - 1].y > tol) put(pen, x, 0, p[n - 1].z);
        if (p[n - 1].y > tol) put(pen, x, -p[n - 1].y, p[n - 1].z);
        for (size_t i = n - 1; i-- > 1;)
            put(pen, x, -p[i].y, p[i].z);
        if (p[0].y > tol) put(pen, x, -p[0].y, p[0].z);
        put(pen, x, 0, p[0].z);
        if (ends && (k + 1 == kept.size() || !sameX(kept[k + 1].x, x))) kx_AppendToSDAI(ends, lines);
    }
    if (failed || std::fflush(out) != 0) return KX_ERR_DISK_WRITE;
    return tooLong ? KX_ERR_OUT_OF_RANGE : 0;
}

int kx_Qualify3DAforOffsets(const char *path, SDAI *ends) {
    std::string text;
    if (readStationText(path, text) != 0) return 0;
    struct Line {
        bool start;
        double x, y, z;
    };
    std::vector<Line> lines;
    std::string s;
    bool ok = true;
    size_t pos = 0;
    while (ok && readLine(text, pos, s)) {
        const std::vector<std::string> w = splitBlanks(s);
        double pen = 0;
        Line l{};
        ok = w.size() == 4 && toDouble(w[0], pen) && toDouble(w[1], l.x) && toDouble(w[2], l.y) &&
             toDouble(w[3], l.z);
        l.start = ok && w[0] == "0";
        lines.push_back(l);
    }
    // The first line must start a polyline; a file without one does not qualify.
    if (!ok || lines.empty() || !lines[0].start) return 0;
    std::vector<int> starts;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start) starts.push_back(int(i));
    std::vector<int> lastLines;
    for (size_t k = 0; k < starts.size(); ++k) {
        const int a = starts[k], b = k + 1 < starts.size() ? starts[k + 1] - 1 : int(lines.size()) - 1;
        const double x = lines[size_t(a)].x;
        if (k > 0 && x < lines[size_t(starts[k - 1])].x) return 0;
        double area = 0;
        for (int i = a; i <= b; ++i) {
            if (lines[size_t(i)].x != x) return 0;
            if (i > a)
                area += (lines[size_t(i)].z - lines[size_t(i - 1)].z) *
                        (lines[size_t(i)].y + lines[size_t(i - 1)].y) / 2;
        }
        if (lines[size_t(b)].y != lines[size_t(a)].y || lines[size_t(b)].z != lines[size_t(a)].z || area < 0)
            return 0;
        lastLines.push_back(b + 1);
    }
    if (ends) {
        kx_RedimSDAI(ends, 0);
        for (int e : lastLines)
            kx_AppendToSDAI(ends, e);
    }
    return 1;
}

int kx_FlotanWFtoOFE(const char *stationFile, SDAI *ends, const char *ofePath) {
    std::string in;
    if (const int rc = readStationText(stationFile, in)) return rc;
    if (!ofePath || !*ofePath || !ends) return 2;
    size_t at = 0;
    const int ns = kx_GetSizeSDAI(ends);
    long total = 0;
    for (int i = 0, prev = 0; i < ns; ++i) {
        const int c = kx_GetAtSDAI(ends, i) - prev;
        prev = kx_GetAtSDAI(ends, i);
        total += 1 + (c + 1) / 2;
    }
    std::string text = std::to_string(total) + " test\n" + std::to_string(ns) + " 0\n";
    int prev = 0;
    bool readOk = true;
    for (int i = 0; i < ns && readOk; ++i) {
        const int c = kx_GetAtSDAI(ends, i) - prev, g = (c + 1) / 2;
        prev = kx_GetAtSDAI(ends, i);
        if (c < 1) {
            readOk = false;
            break;
        }
        for (int k = 0; k < c; ++k) {
            std::string s;
            double pen, x, y, z;
            const std::vector<std::string> w =
                readLine(in, at, s) ? splitBlanks(s) : std::vector<std::string>{};
            // A short or unreadable station file is refused rather than
            // padded with repeats of its last line.
            if (w.size() < 4 || !toDouble(w[0], pen) || !toDouble(w[1], x) || !toDouble(w[2], y) ||
                !toDouble(w[3], z)) {
                readOk = false;
                break;
            }
            if (k == 0) text += fixed1(x * 100) + "  " + std::to_string(g) + "\n";
            if (k < g) text += fixed1(z * 100) + "  " + fixed1(y * 100) + "\n";
        }
    }
    if (!readOk) return KX_ERR_SYNTAX;
    return writeReplacing(ofePath, text) ? 0 : 2;
}

int kx_ImportOFE(kx_MODEL model, const char *path, void *, void *, int layer) {
    std::string text;
    if (const int rc = readStationText(path, text)) return rc;
    if (!model) return 1;
    // Line 1 is not read; every later line gives its leading numbers.
    std::vector<std::vector<double>> rows;
    try {
        std::string s;
        size_t pos = 0;
        readLine(text, pos, s);
        while (readLine(text, pos, s)) {
            std::vector<double> r;
            for (const std::string &w : splitBlanks(s)) {
                double v;
                if (!toDouble(w, v)) break;
                r.push_back(v);
            }
            rows.push_back(std::move(r));
        }
    } catch (const std::bad_alloc &) {
        return KX_ERR_OUT_OF_MEMORY;
    }
    std::string().swap(text);
    size_t at = 0;
    // Values that are not finite (a "nan" or "inf" field) are refused like
    // any other bad field: a count would reach an integer conversion, and
    // a coordinate would make a point nowhere.
    auto next = [&](double &a, double &b) {
        if (at >= rows.size() || rows[at].size() < 2) return false;
        a = rows[at][0];
        b = rows[at][1];
        ++at;
        return std::isfinite(a) && std::isfinite(b);
    };
    if (at >= rows.size() || rows[at].empty()) return KX_ERR_SYNTAX;
    const double count = rows[at++][0];
    if (!(count >= 0 && count <= double(rows.size()))) return KX_ERR_SYNTAX;
    const int pointType = kx_GetTypeNo("FramePoint"), curveType = kx_GetTypeNo("BCurve");
    NameRun pointNames(model, "P"), curveNames(model, "C");
    for (int st = 0; st < int(count); ++st) {
        double x = 0, nd = 0;
        if (!next(x, nd) || !(nd >= 1 && nd <= double(rows.size()))) return KX_ERR_SYNTAX;
        const int n = int(nd);
        std::vector<kx_OBJ> pts;
        for (int k = 0; k < n; ++k) {
            double h = 0, hb = 0;
            if (!next(h, hb)) return KX_ERR_SYNTAX;
            char name[32];
            if (!pointNames.next(name)) return KX_ERR_NAME_IN_USE;
            SDAI ints{0, nullptr};
            kx_AppendToSDAI(&ints, (k == 0 || k == n - 1) ? 3 : 1);
            SDARS sr{0, 0, 0, nullptr};
            kx_AppendSuppToSDARS(&sr, kx_DEFAULTOBJECT);
            kx_AppendSuppToSDARS(&sr, kx_DEFAULTOBJECT);
            kx_AppendRealToSDARS(&sr, x / 100);
            kx_AppendRealToSDARS(&sr, hb / 100);
            kx_AppendRealToSDARS(&sr, h / 100);
            SDAS ss{0, nullptr};
            kx_OBJ p = kx_ObjectConstruct(model, name, pointType, 14, 1, layer, 0.0, nullptr, 0, &ints, &sr,
                                          &ss, nullptr);
            if (!p) return KX_ERR_SYNTAX;
            // Made as records typed in a model file are: drawn and saved.
            kx_SetObjectFormatted(p, 1);
            pts.push_back(p);
        }
        char name[32];
        if (!curveNames.next(name)) return KX_ERR_NAME_IN_USE;
        SDAI ints{0, nullptr};
        for (int v : {std::max(n - 1, 1), 1, 1})
            kx_AppendToSDAI(&ints, v);
        SDARS sr{0, 0, 0, nullptr};
        kx_AppendSuppToSDARS(&sr, kx_DEFAULTOBJECT);
        for (kx_OBJ p : pts)
            kx_AppendSuppToSDARS(&sr, p);
        SDAS ss{0, nullptr};
        int32_t *sizes = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
        if (!sizes) return KX_ERR_OUT_OF_MEMORY;
        sizes[0] = n;
        kx_OBJ curve =
            kx_ObjectConstruct(model, name, curveType, 11, 1, layer, 0.0, nullptr, 0, &ints, &sr, &ss, sizes);
        if (!curve) return KX_ERR_SYNTAX;
        kx_SetObjectFormatted(curve, 1);
    }
    return 0;
}

} // extern "C"
