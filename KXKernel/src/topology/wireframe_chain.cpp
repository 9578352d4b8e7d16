// WireFrame objects: polylines read from a 3DA point file (lines of a pen
// code and three coordinates: 0 moves, a positive code draws in that
// colour, a negative one marks a point) placed in a frame, kept as the
// object's table chain: one node, a line per run of drawing records.
//
// Only regular files are read: a model can name any path, and a FIFO or a
// device would block the program or feed it endless data.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "core/class_records.h"
#include "core/evaluators.h"
#include "core/kx_internal.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "topology/topology_install.h"

using namespace kxi;

namespace {

struct PenPoint {
    int pen;
    double xyz[3];
};

// The point file's full path: ".3da" added when the name has no extension,
// the model's folder put in front of a relative name.
std::string pointFilePath(kx_OBJ o) {
    const char *name = kx_NStrings(o) > 0 ? kx_GetObjectStr(o, 0) : nullptr;
    std::string path = name ? name : "";
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".3da";
    if (!path.empty() && path[0] != '/' && o->model) {
        char folder[1024] = "";
        if (kx_GetModelPath(o->model, folder)) path = std::string(folder) + path;
    }
    return path;
}

const char *skipBlanks(const char *p, const char *end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r'))
        ++p;
    return p;
}

// The largest point file read: a few million points.
constexpr uint64_t kPointFileMax = uint64_t(128) << 20;

// 0 read, 1 cannot open (or not a regular file), 2 empty, 3 a bad line, a
// read error, a file too large, or no memory for its points.
int readPointFile(const std::string &path, std::vector<PenPoint> &out) {
    uint64_t size = 0;
    std::unique_ptr<FILE, int (*)(FILE *)> file(kxb::openRegularFile(path.c_str(), &size), &std::fclose);
    if (!file) return 1;
    if (size == 0) return 2;
    if (size > kPointFileMax) return 3;
    FILE *f = file.get();
    char line[512];
    uint64_t read = 0;
    while (std::fgets(line, sizeof line, f)) {
        const size_t len = std::strlen(line);
        // The file may have grown since it was opened.
        read += len;
        if (read > kPointFileMax) return 3;
        const char *end = line + len;
        while (end > line && (end[-1] == '\n' || end[-1] == '\r'))
            --end;
        const char *p = skipBlanks(line, end);
        if (p == end) continue;
        PenPoint pt{};
        auto r = std::from_chars(p, end, pt.pen);
        bool ok = r.ec == std::errc();
        p = r.ptr;
        for (int k = 0; ok && k < 3; ++k) {
            p = skipBlanks(p, end);
            auto q = std::from_chars(p, end, pt.xyz[k]);
            ok = q.ec == std::errc();
            p = q.ptr;
        }
        if (!ok) return 3;
        try {
            out.push_back(pt);
        } catch (const std::bad_alloc &) {
            return 3;
        }
    }
    return std::ferror(f) ? 3 : 0;
}

int buildWireFrameChain(kx_OBJ o) {
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
    kx_OBJ frame = nullptr;
    kx_GetObjectUnrealSup(o, 0, &frame);
    double origin[3] = {0, 0, 0}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The frame as every support letter 'F' reads it: a frame, a point (its
    // position with the world's axes) or a pick of either. A support that
    // fails is this object's error, never its support's.
    if (frame && !kx_IsSystemObject(frame) && !kx_EvalFrame(frame, origin, &axes[0][0])) {
        kx_SetObjectError(o, kx_ReportSupportError(o, frame));
        return 0;
    }
    std::vector<PenPoint> pts;
    const std::string path = pointFilePath(o);
    const int rc = readPointFile(path, pts);
    const int code = rc == 1       ? KX_ERR_TABLE_FILE_OPEN
                     : rc == 2     ? KX_ERR_TABLE_FILE_EMPTY
                     : rc == 3     ? KX_ERR_TABLE_FILE_READ
                     : pts.empty() ? KX_ERR_TABLE_FILE_READ
                                   : 0;
    if (code) {
        kx_SetObjectError(o, code);
        return 0;
    }
    o->box.valid = 0;
    for (int c = 0; c < 3; ++c) {
        o->box.min[c] = 1e300;
        o->box.max[c] = -1e300;
    }
    auto place = [&](const PenPoint &p, double out[3]) {
        for (int c = 0; c < 3; ++c)
            out[c] = origin[c] + p.xyz[0] * axes[0][c] + p.xyz[1] * axes[1][c] + p.xyz[2] * axes[2][c];
    };
    auto grow = [&](const double p[3]) {
        for (int c = 0; c < 3; ++c) {
            o->box.min[c] = std::min(o->box.min[c], p[c]);
            o->box.max[c] = std::max(o->box.max[c], p[c]);
        }
        o->box.valid = 1;
    };
    // A drawing record continues from the record before it; a run of
    // drawing records after a non-drawing one starts a new line there, in
    // the colour of the run's first drawing record. Records that neither
    // draw nor precede a drawing record are left out.
    std::vector<double> xyz;
    std::vector<TableChainLine> lines;
    // The first record has no record before it: it is stored only as the
    // start of a line that the second record draws.
    bool previousStored = false;
    for (size_t i = 1; i < pts.size(); ++i) {
        if (pts[i].pen <= 0) {
            previousStored = false;
            continue;
        }
        double p[3];
        if (pts[i - 1].pen <= 0 || !previousStored) {
            lines.push_back({int32_t(xyz.size() / 3 + 1), int32_t(pts[i].pen + 1)});
            place(pts[i - 1], p);
            xyz.insert(xyz.end(), p, p + 3);
            grow(p);
        }
        place(pts[i], p);
        xyz.insert(xyz.end(), p, p + 3);
        grow(p);
        previousStored = true;
    }
    if (!lines.empty()) {
        TableChain *node = kx_NewTableChainNode(&o->chain, 3, int(lines.size()), int(xyz.size() / 3));
        if (node) {
            std::copy(xyz.begin(), xyz.end(), node->points);
            std::copy(lines.begin(), lines.end(), node->line);
        }
    }
    return 1;
}

// No memory for the polylines of a large file: the object is in error, as
// when the file cannot be read, and nothing escapes the evaluator.
int wireFrameChain(kx_OBJ o) {
    try {
        return buildWireFrameChain(o);
    } catch (const std::bad_alloc &) {
        kx_FreeTableChain(o->chain);
        o->chain = nullptr;
        kx_SetObjectError(o, KX_ERR_TABLE_FILE_READ);
        return 0;
    }
}

} // namespace

namespace kxi {

void installWireFrameEvaluator() { evaluatorsOf(KX_TYPE_WIREFRAME).chain = wireFrameChain; }

} // namespace kxi

extern "C" TableChain *kx_MakeWireFrameTableChain(kx_OBJ obj) {
    if (!obj || obj->type != KX_TYPE_WIREFRAME) return nullptr;
    return wireFrameChain(obj) ? obj->chain : nullptr;
}
