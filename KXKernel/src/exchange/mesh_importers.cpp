// Importers of triangle meshes and point lists: UTP blocks of nodes and
// triangles, ASCII and binary STL, RAW triangle groups and the point lists
// of VRML files. Every count read from a file is checked against what the
// file holds before anything is allocated or made: each importer reads its
// file once to check and count, and once more to build.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "exchange/import_codes.h"
#include "exchange/text_input.h"
#include "kxkernel/access.h"
#include "kxkernel/exchange.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "math/work_progress.h"

using kxx::LineReader;
using kxx::splitWords;

namespace {

struct File {
    FILE *f = nullptr;
    uint64_t size = 0;
    explicit File(const char *path) { f = path ? kxb::openRegularFile(path, &size) : nullptr; }
    ~File() {
        if (f) std::fclose(f);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;
};

int meshColour(int j) { return ((j - 1) % 4) + 2; }

// The meshes one import has made so far: destroyed again when a later one
// cannot be made, so that a refused import leaves the model as it was.
class MadeMeshes {
public:
    MadeMeshes() = default;
    MadeMeshes(const MadeMeshes &) = delete;
    MadeMeshes &operator=(const MadeMeshes &) = delete;
    ~MadeMeshes() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            kx_ObjectDestroy(*it);
    }
    bool add(kx_OBJ o) {
        if (!o) return false;
        try {
            made_.push_back(o);
        } catch (const std::bad_alloc &) {
            kx_ObjectDestroy(o);
            return false;
        }
        return true;
    }
    void keep() { made_.clear(); }

private:
    std::vector<kx_OBJ> made_;
};

// ---- UTP ----

// Whether the word is one number and nothing else (a value too small for a
// double, which reads as 0, counts as a number).
bool wholeNumber(std::string_view w) {
    const size_t i = w.size() > 1 && w[0] == '+' && w[1] != '-' ? 1 : 0;
    double v = 0;
    const auto r = std::from_chars(w.data() + i, w.data() + w.size(), v, std::chars_format::general);
    if (i == w.size() || r.ptr != w.data() + w.size()) return false;
    return r.ec == std::errc() ? std::isfinite(v)
                               : r.ec == std::errc::result_out_of_range && !kxx::realOverflows(w);
}

struct UtpBlock {
    int nodes = 0, tris = 0;
};

// First pass: every block's lines exist, have three words, and every
// triangle names a node of its block. The lines read are the work counted
// for the host's progress record.
int scanUtp(LineReader &in, std::vector<UtpBlock> &blocks, kxi::ProgressMeter &meter) {
    std::string line;
    for (;;) {
        if (!in.next(line)) return 0; // title
        if (!in.next(line)) return 0;
        auto w = splitWords(line);
        if (w.empty()) return 0;
        if (w.size() < 2) return KX_UTP_SHORT_LINE;
        UtpBlock b;
        b.nodes = kxx::leadingInt(w[0]);
        b.tris = kxx::leadingInt(w[1]);
        if (b.nodes < 0 || b.tris < 0) return KX_UTP_BAD_COUNT;
        for (int i = 0; i < b.nodes; ++i) {
            if (meter.add()) return KX_UTP_IMPORT_STOPPED;
            if (!in.next(line)) return KX_UTP_SHORT_LINE;
            const auto v = splitWords(line);
            if (v.size() < 3) return KX_UTP_SHORT_LINE;
            for (size_t k = 0; k < 3; ++k) {
                // A coordinate is a number in whole: "1,5" would read as 1.
                if (kxx::realOverflows(v[k]) || !wholeNumber(v[k])) return KX_UTP_BAD_NUMBER;
            }
        }
        for (int i = 0; i < b.tris; ++i) {
            if (meter.add()) return KX_UTP_IMPORT_STOPPED;
            if (!in.next(line)) return KX_UTP_SHORT_LINE;
            auto t = splitWords(line);
            if (t.size() < 3) return KX_UTP_SHORT_LINE;
            for (int k = 0; k < 3; ++k) {
                const int n = kxx::leadingInt(t[size_t(k)]);
                if (n < 1 || n > b.nodes) return KX_UTP_BAD_NODE;
            }
        }
        blocks.push_back(b);
    }
}

// ---- STL ----

uint32_t le32(const unsigned char *b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float leFloat(const unsigned char *b) {
    const uint32_t u = le32(b);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Words of a file, one at a time, from a buffered stream.
class WordReader {
public:
    explicit WordReader(FILE *f) : f_(f) {}
    bool next(std::string &w) {
        w.clear();
        int c = getc_unlocked(f_);
        while (c != EOF &&
               (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0))
            c = getc_unlocked(f_);
        if (c == EOF) return false;
        while (c != EOF &&
               !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0)) {
            if (w.size() < 256) w.push_back(char(c));
            c = getc_unlocked(f_);
        }
        return true;
    }

private:
    FILE *f_;
};

void skipFirstLine(FILE *f) {
    int c;
    while ((c = getc_unlocked(f)) != EOF && c != '\n' && c != '\r') {
    }
    if (c == '\r') {
        const int d = getc_unlocked(f);
        if (d != '\n' && d != EOF) ungetc(d, f);
    }
}

// The words (ASCII) or facets (binary) read are the work counted for the
// host's progress record; a stop ends the read with nothing made.
int readAsciiStl(FILE *f, std::vector<double> &soup, kxi::ProgressMeter &meter) {
    skipFirstLine(f);
    WordReader words(f);
    std::string w;
    size_t facets = 0;
    bool any = false;
    while (words.next(w)) {
        any = true;
        if (w == "facet") ++facets;
        if (meter.add()) return KX_STL_IMPORT_STOPPED;
    }
    if (std::ferror(f)) return KX_STL_READ_FAILED;
    if (!any && facets == 0) {
        // Nothing after the first line: an empty file.
        std::rewind(f);
        if (std::fgetc(f) == EOF) return KX_STL_EMPTY;
    }
    if (facets == 0) return KX_STL_NO_FACET;
    std::rewind(f);
    skipFirstLine(f);
    soup.assign(facets * 9, 0.0);
    size_t tri = 0;
    int verts = -1; // vertices of the current facet; -1 before the first
    while (words.next(w)) {
        if (meter.add()) return KX_STL_IMPORT_STOPPED;
        if (w == "facet") {
            if (verts >= 0) {
                if (verts != 3) return KX_STL_BAD_FACET;
                ++tri;
            }
            verts = 0;
        } else if (w == "vertex") {
            double v[3];
            for (int k = 0; k < 3; ++k) {
                // Each word a number in whole: "1,5" or "1.0x" is no
                // coordinate (a reader of "%f %f %f" stops there too).
                std::string n;
                bool ok = false;
                size_t used = 0;
                if (words.next(n)) v[k] = kxx::leadingReal(n, &ok, &used);
                if (!ok || used != n.size()) return KX_STL_BAD_VERTEX;
            }
            // A vertex before any facet, or a fourth one, makes its facet bad.
            if (verts < 0 || verts >= 3) return KX_STL_BAD_FACET;
            std::copy(v, v + 3, &soup[tri * 9 + size_t(verts) * 3]);
            ++verts;
        }
    }
    if (std::ferror(f)) return KX_STL_READ_FAILED;
    if (verts != 3) return KX_STL_BAD_FACET; // the last facet too
    return 0;
}

int readBinaryStl(FILE *f, uint32_t count, std::vector<double> &soup, kxi::ProgressMeter &meter) {
    if (std::fseek(f, 84, SEEK_SET) != 0) return KX_STL_READ_FAILED;
    soup.resize(size_t(count) * 9);
    unsigned char rec[50];
    for (uint32_t t = 0; t < count; ++t) {
        if (meter.add()) return KX_STL_IMPORT_STOPPED;
        if (std::fread(rec, 1, sizeof rec, f) != sizeof rec) return KX_STL_READ_FAILED;
        for (int k = 0; k < 9; ++k) {
            // A NaN or infinite coordinate is no vertex: the mesh would
            // spoil the model's extent and every view of it.
            const float v = leFloat(rec + 12 + 4 * k);
            if (!std::isfinite(v)) return KX_STL_BAD_VERTEX;
            soup[size_t(t) * 9 + size_t(k)] = v;
        }
    }
    return 0;
}

// ---- RAW ----

bool isNameLine(const std::string &line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i >= line.size()) return true;
    const char c = line[i];
    return !((c >= '0' && c <= '9') || c == '-' || c == '.');
}

// The name of a name line, kept to the letters, digits and underscores a
// name may hold and short enough to leave room for a letter code.
std::string rawName(const std::string &line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::string raw;
    if (i < line.size() && line[i] == '"') {
        const size_t e = line.find('"', i + 1);
        raw = line.substr(i + 1, e == std::string::npos ? std::string::npos : e - i - 1);
    } else {
        size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t')
            ++e;
        raw = line.substr(i, e - i);
    }
    std::string name;
    for (char c : raw)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            name.push_back(c);
    if (name.size() > 12) name.resize(12);
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') name.insert(name.begin(), 'g');
    return name;
}

struct RawGroup {
    std::string base;
    std::vector<double> soup;
};

// Reads the groups; with store false only checks and counts (into the
// groups' soup sizes through counts). The lines read are the work counted
// for the host's progress record.
// A number on the line too large for a double.
bool overflowsOnLine(const std::string &line) {
    for (std::string_view w : splitWords(line))
        if (kxx::realOverflows(w)) return true;
    return false;
}

int readRaw(LineReader &in, bool store, std::vector<RawGroup> &groups, std::vector<size_t> &counts,
            kxi::ProgressMeter &meter) {
    std::string line, l2, l3;
    if (!in.next(line)) return KX_RAW_EMPTY;
    int g = 0; // lines before the first name line go to the default group
    auto group = [&]() -> size_t { return size_t(g); };
    if (!store) counts.assign(1, 0);
    std::vector<std::string> names{"tm_"};
    bool haveLine = true;
    while (haveLine) {
        if (meter.add()) return KX_RAW_IMPORT_STOPPED;
        if (isNameLine(line)) {
            const std::string n = rawName(line);
            if (!n.empty()) {
                g = int(names.size());
                names.push_back(n);
                if (!store) counts.push_back(0);
            }
        } else {
            if (overflowsOnLine(line)) return KX_RAW_BAD_NUMBER;
            double v[9];
            const int n = kxx::scanReals(line, v, 9);
            const size_t at = group();
            if (n == 9) {
                if (store)
                    groups[at].soup.insert(groups[at].soup.end(), v, v + 9);
                else
                    ++counts[at];
            } else if (n >= 3) {
                if (!in.next(l2) || !in.next(l3)) return KX_RAW_SHORT_TRIANGLE;
                if (overflowsOnLine(l2) || overflowsOnLine(l3)) return KX_RAW_BAD_NUMBER;
                if (kxx::scanReals(l2, v + 3, 3) != 3 || kxx::scanReals(l3, v + 6, 3) != 3)
                    return KX_RAW_SHORT_TRIANGLE;
                if (store)
                    groups[at].soup.insert(groups[at].soup.end(), v, v + 9);
                else
                    ++counts[at];
            }
            // A line of fewer numbers holds no triangle and is passed over.
        }
        haveLine = in.next(line);
    }
    if (!store) {
        groups.clear();
        // The default group comes first; named groups follow in file order.
        groups.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            groups[i].base = names[i];
    }
    return 0;
}

} // namespace

KXAPI int kx_ImportUTP(kx_MODEL model, const char *path, kx_OBJ frame, int, int layer) {
    File file(path);
    if (!file.f || !model) return KX_UTP_CANNOT_OPEN;
    LineReader in(file.f, 4096);
    std::vector<UtpBlock> blocks;
    kxi::ProgressMeter meter(size_t(1) << 16);
    if (int code = scanUtp(in, blocks, meter)) return code;
    in.rewind();
    // Every block is read before the first mesh is made, so that a stop
    // while reading leaves the model as it was.
    struct Lists {
        std::vector<double> nodes;
        std::vector<int32_t> tris;
    };
    std::vector<Lists> read;
    read.reserve(blocks.size());
    std::string line;
    try {
        for (const UtpBlock &b : blocks) {
            in.next(line);
            in.next(line);
            read.emplace_back();
            std::vector<double> &nodes = read.back().nodes;
            std::vector<int32_t> &tris = read.back().tris;
            nodes.reserve(size_t(b.nodes) * 3);
            tris.reserve(size_t(b.tris) * 3);
            for (int i = 0; i < b.nodes; ++i) {
                if (meter.add()) return KX_UTP_IMPORT_STOPPED;
                in.next(line);
                auto w = splitWords(line);
                for (int k = 0; k < 3; ++k)
                    nodes.push_back(kxx::leadingReal(w[size_t(k)]));
            }
            for (int i = 0; i < b.tris; ++i) {
                if (meter.add()) return KX_UTP_IMPORT_STOPPED;
                in.next(line);
                auto w = splitWords(line);
                for (int k = 0; k < 3; ++k)
                    tris.push_back(kxx::leadingInt(w[size_t(k)]));
            }
        }
    } catch (const std::bad_alloc &) {
        return KX_UTP_CANNOT_OPEN;
    }
    MadeMeshes made;
    for (size_t j = 0; j < read.size(); ++j)
        if (blocks[j].tris > 0 && !made.add(kxx::makeLtTriMesh(model, "tm_", meshColour(int(j) + 1), 1, layer,
                                                               frame, 0, 0, read[j].nodes, read[j].tris)))
            return KX_UTP_NOT_MADE;
    made.keep();
    return 0;
}

KXAPI int kx_ImportSTL(kx_MODEL model, const char *path, kx_OBJ frame, int, int layer) {
    File file(path);
    if (!file.f || !model) return KX_STL_CANNOT_OPEN;
    std::vector<double> soup;
    int code = 0;
    try {
        unsigned char head[84];
        uint32_t count = 0;
        bool binary = false;
        if (file.size >= 84 && std::fread(head, 1, 84, file.f) == 84) {
            count = le32(head + 80);
            binary = file.size == 84 + 50 * uint64_t(count);
        }
        // A binary file of no facet holds no mesh, as an ASCII one without
        // a facet word: the mesh made of it would be an object in error.
        if (binary && count == 0) return KX_STL_NO_FACET;
        std::rewind(file.f);
        kxi::ProgressMeter meter(size_t(1) << 16);
        code = binary ? readBinaryStl(file.f, count, soup, meter) : readAsciiStl(file.f, soup, meter);
        if (code) return code;
        std::vector<double> nodes;
        std::vector<int32_t> tris;
        kxx::mergeSoup(soup, nodes, tris);
        soup.clear();
        soup.shrink_to_fit();
        if (!kxx::makeLtTriMesh(model, "tm_", 2, 1, layer, frame, 0, 0, nodes, tris)) return KX_STL_NOT_MADE;
    } catch (const std::bad_alloc &) {
        return KX_STL_READ_FAILED;
    }
    return 0;
}

KXAPI int kx_ImportRAW(kx_MODEL model, const char *path, kx_OBJ frame, int, int layer) {
    File file(path);
    if (!file.f || !model) return KX_RAW_CANNOT_OPEN;
    try {
        LineReader in(file.f, 4096);
        std::vector<RawGroup> groups;
        std::vector<size_t> counts;
        kxi::ProgressMeter meter(size_t(1) << 16);
        if (int code = readRaw(in, false, groups, counts, meter)) return code;
        for (size_t i = 0; i < groups.size() && i < counts.size(); ++i)
            groups[i].soup.reserve(counts[i] * 9);
        in.rewind();
        if (int code = readRaw(in, true, groups, counts, meter)) return code;
        int g = 0;
        MadeMeshes made;
        for (RawGroup &grp : groups) {
            if (grp.soup.empty()) continue;
            ++g;
            std::vector<double> nodes;
            std::vector<int32_t> tris;
            kxx::mergeSoup(grp.soup, nodes, tris);
            if (!made.add(kxx::makeLtTriMesh(model, grp.base.c_str(), meshColour(g), 1, layer, frame, 0, 0,
                                             nodes, tris)))
                return KX_RAW_NOT_MADE;
        }
        made.keep();
    } catch (const std::bad_alloc &) {
        return KX_RAW_CANNOT_OPEN;
    }
    return 0;
}

namespace {

// The stride of a point: N lowered where the segment to its neighbour runs
// up or down (r = |dz| / |d| near 1 gives about N / 10).
int strideBy(const double *a, const double *b, int N) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double r = len > 0 ? std::fabs(d[2]) / len : 0;
    const double s = (1.1 - r) * N;
    int n = s <= N ? int(s) : N;
    return std::max(n, 1);
}

std::string padded(const std::string &s, size_t w) {
    return s.size() < w ? std::string(w - s.size(), ' ') + s : s;
}

} // namespace

KXAPI int kx_ImportWRL(kx_MODEL model, const char *path, kx_OBJ frame, int number, int layer) {
    File file(path);
    if (!file.f || !model) return 1;
    const int N = std::max(number, 1);
    const size_t maxPoints = 300000;
    // The point lists with the colour of their shape, read whole first, so
    // that the name suffix is sought for the points that will be made.
    struct List {
        int colour;
        std::vector<double> pts;
    };
    std::vector<List> lists;
    LineReader in(file.f, 1023);
    std::string line;
    int colour = 1;
    bool inList = false;
    while (in.next(line)) {
        auto w = splitWords(line);
        if (w.empty()) continue;
        if (!inList) {
            for (size_t i = 0; i + 1 < w.size(); ++i) {
                if (w[i] == "Shape" && w[i + 1] == "{") colour = colour >= 5 ? 2 : colour + 1;
                if (w[i] == "point" && w[i + 1] == "[") {
                    inList = true;
                    lists.push_back({colour, {}});
                }
            }
            continue;
        }
        const size_t close = line.find(']');
        double v[3];
        std::vector<double> &pts = lists.back().pts;
        // Commas separate values as blanks do ("1.5, 2, 3," or "1.5,2,3").
        std::string values = line.substr(0, close);
        std::replace(values.begin(), values.end(), ',', ' ');
        if (pts.size() < 3 * 10000 && kxx::scanReals(values, v, 3) == 3) pts.insert(pts.end(), v, v + 3);
        if (close != std::string::npos) inList = false;
    }
    // Which points are kept: point j when j is a multiple of its stride.
    std::vector<std::vector<size_t>> kept(lists.size());
    size_t total = 0;
    for (size_t l = 0; l < lists.size(); ++l) {
        const std::vector<double> &pts = lists[l].pts;
        const size_t n = pts.size() / 3;
        for (size_t j = 1; j <= n && total < maxPoints; ++j) {
            const double *p = &pts[(j - 1) * 3];
            int s = N;
            if (j > 1) s = strideBy(p - 3, p, N);
            if (j < n) s = std::min(s, strideBy(p, p + 3, N));
            if (j % size_t(s) != 0) continue;
            kept[l].push_back(j);
            ++total;
        }
    }
    if (total == 0) return 0;
    char suffix[64] = "";
    if (!kx_MakeUniqueNameSet(model, "", 1, int(total), nullptr, suffix)) return 0;
    const std::string frameName = frame ? kx_GetObjectName(frame) : "*";
    const std::string layerTag = layer >= 1 && layer <= 255 ? "L:" + std::to_string(layer) : "";
    int made = 0;
    for (size_t l = 0; l < lists.size(); ++l)
        for (size_t j : kept[l]) {
            const double *p = &lists[l].pts[(j - 1) * 3];
            ++made;
            std::string text = "FramePoint ";
            text += suffix;
            text += std::to_string(made) + " " + std::to_string(lists[l].colour) + " 1 " + layerTag +
                    " / 0 " + frameName + " * " + padded(kxx::fixedText(p[0], 1), 7) + " " +
                    padded(kxx::fixedText(p[1], 1), 7) + " " + padded(kxx::fixedText(p[2], 1), 7) + " ;";
            kx_CreateObjectFromSyntax(model, text.c_str(), nullptr);
        }
    return 0;
}
