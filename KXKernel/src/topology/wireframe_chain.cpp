// WireFrame objects: polylines read from a 3DA point file (lines of a pen
// code and three coordinates: 0 moves, a positive or a negative code draws
// with its magnitude modulo 256 as pen; the object's colour, when it is not
// 0, overrides every pen) placed in a frame, kept as the object's table
// chain: one node, a line per run of drawing records.
//
// The point file reader opens regular files only: a model can name any
// path, and a FIFO or a device would block the program or feed it endless
// data.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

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
#include "kxkernel/tabulated.h"
#include "topology/topology_install.h"

using namespace kxi;

namespace {

// A record of the point file, already in world coordinates: whether it
// draws (a positive or a negative pen) and its pen code.
struct PenPoint {
    bool draws;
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
    // The object's colour, when it has one, overrides the file's pens.
    const int colour = kx_GetObjectColor(o);
    const std::string path = pointFilePath(o);
    s_3DNodeLink *list = nullptr;
    int count = 0;
    const int rc = kx_Read3DA(path.c_str(), colour != 0, colour, origin, &axes[0][0], &list, &count);
    std::vector<PenPoint> pts;
    pts.reserve(size_t(count > 0 ? count : 0));
    try {
        while (list) {
            s_3DNode r{};
            list = kx_Get3DNode(list, &r);
            pts.push_back({r.kind != 0, r.pen, {r.x, r.y, r.z}});
        }
    } catch (const std::bad_alloc &) {
        kx_Free3DNodes(list);
        throw;
    }
    const int code = rc == 1       ? KX_ERR_TABLE_FILE_OPEN
                     : rc == 2     ? KX_ERR_TABLE_FILE_EMPTY
                     : rc == 3     ? KX_ERR_TABLE_FILE_READ
                     : rc != 0     ? KX_ERR_PROGRAM_MATH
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
            out[c] = p.xyz[c];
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
        if (!pts[i].draws) {
            previousStored = false;
            continue;
        }
        double p[3];
        if (!pts[i - 1].draws || !previousStored) {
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
