// Wireframe point sets filled from point-file records, the wires of a
// WireFrame object, and the wireframe text file: wires selected by the
// coordinate plane they lie in, optionally clipped to a BlockSolid box and
// sorted by that plane's coordinate.
#include "kxkernel/access.h"
#include "kxkernel/analysis.h"
#include "kxkernel/derived.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "analysis/report_writer.h"
#include "base/replacing_file.h"

namespace {

struct Wire {
    int pen;
    std::vector<double> xyz; // three values a point
};

// The wires of a valid WireFrame's table chain, one per line of its nodes,
// each with its pen (the line's stored colour less one).
bool wiresOf(kx_OBJ obj, std::vector<Wire> &out) {
    out.clear();
    if (!obj || kx_GetObjectType(obj) != KX_TYPE_WIREFRAME || !kx_ForceValidTable(obj)) return false;
    for (const TableChain *n = kx_GetObjectTableChain(obj); n; n = n->next) {
        if (!n->points || n->columns < 3) continue;
        for (int k = 0; k < n->lines; ++k) {
            int count = 0;
            const int first = kx_TableChainLineRows(n, k, &count);
            if (first < 0 || count < 1) continue;
            Wire w{n->line[k].color - 1, {}};
            for (int i = 0; i < count; ++i) {
                const double *p = n->points + size_t(n->columns) * size_t(first + i);
                w.xyz.insert(w.xyz.end(), p, p + 3);
            }
            out.push_back(std::move(w));
        }
    }
    return true;
}

// Bit c set for every coordinate c that stays within tol of the first
// point's along the points.
int constantMask(const double *pts, int count, int dim, double tol) {
    int mask = (1 << dim) - 1;
    for (int k = 1; k < count; ++k)
        for (int c = 0; c < dim; ++c)
            if (std::fabs(pts[dim * k + c] - pts[c]) > tol) mask &= ~(1 << c);
    return mask;
}

struct Box {
    double origin[3], axes[9], scales[3], lo[3], hi[3];
};

int outcode(const double p[3]) {
    int code = 0;
    for (int c = 0; c < 3; ++c) {
        if (!(p[c] >= 0.0)) code |= 1 << (2 * c);
        if (p[c] > 1.0) code |= 1 << (2 * c + 1);
    }
    return code;
}

// Clips the segment a-b to the box (the unit cube in box coordinates):
// false when it misses the box.
bool clip(const Box &box, double a[3], double b[3]) {
    double p[2][3];
    // A flat box (a zero scale) has no box coordinates for a point off its
    // plane: such an end lies outside, and so does the segment.
    if (!kx_PointToScaledFrame(box.origin, box.axes, box.scales, a, p[0]) ||
        !kx_PointToScaledFrame(box.origin, box.axes, box.scales, b, p[1]))
        return false;
    int code[2] = {outcode(p[0]), outcode(p[1])};
    while (code[0] || code[1]) {
        if (code[0] & code[1]) return false;
        const int e = code[0] ? 0 : 1;
        int bit = 0;
        while (!(code[e] & (1 << bit)))
            ++bit;
        const int c = bit / 2;
        const double face = bit % 2 ? 1.0 : 0.0;
        const double *from = p[0], *to = p[1];
        const double t = (face - from[c]) / (to[c] - from[c]);
        double q[3];
        for (int k = 0; k < 3; ++k) q[k] = (1 - t) * from[k] + t * to[k];
        q[c] = face;
        for (int k = 0; k < 3; ++k) p[e][k] = q[k];
        code[e] = outcode(p[e]) & ~(1 << bit);
    }
    kx_ScaledFrameToPoint(box.origin, box.axes, box.scales, p[0], a);
    kx_ScaledFrameToPoint(box.origin, box.axes, box.scales, p[1], b);
    return true;
}

double gap(const double *a, const double *b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

} // namespace

extern "C" {

void kx_InitializeWireframe(int dimension, Wireframe *w) {
    w->dimension = dimension;
    w->nPoints = 0;
    w->nWires = 0;
    // The box holds the minima of the set's coordinates, then their maxima:
    // for a 2-D set the maxima start at index 2.
    const int dim = dimension == 2 ? 2 : 3;
    for (int k = 0; k < 6; ++k) w->box[k] = k < dim ? DBL_MAX : k < 2 * dim ? -DBL_MAX : 0.0;
    w->pens = SDAI{0, nullptr};
    w->coords = SDAF{0, nullptr};
    w->wireEnds = SDAI{0, nullptr};
}

void kx_FreeWireframe(Wireframe *w) {
    kx_RedimSDAI(&w->pens, 0);
    kx_RedimSDAF(&w->coords, 0);
    kx_RedimSDAI(&w->wireEnds, 0);
    w->nPoints = 0;
}

void kx_FillWireframe(int n, int dimension, s_3DNodeLink **list, Wireframe *w) {
    if (dimension < 2 || dimension > 3 || n < 0) return;
    if (w->dimension != dimension) {
        // A set made for the other dimension has its maxima elsewhere in the
        // box: it starts empty in this dimension's layout.
        const SDAI pens = w->pens, ends = w->wireEnds;
        const SDAF coords = w->coords;
        kx_InitializeWireframe(dimension, w);
        w->pens = pens;
        w->coords = coords;
        w->wireEnds = ends;
    }
    w->dimension = dimension;
    w->nPoints = n;
    kx_RedimSDAI(&w->pens, n);
    kx_RedimSDAF(&w->coords, n * dimension);
    kx_RedimSDAI(&w->wireEnds, 0);
    for (int i = 1; i <= n; ++i) {
        s_3DNode rec{};
        if (*list) *list = kx_Get3DNode(*list, &rec);
        if (rec.kind == 0 && i >= 2) kx_AppendToSDAI(&w->wireEnds, i - 1);
        w->pens.data[i - 1] = rec.kind == 0 ? 0 : rec.pen;
        const double xyz[3] = {rec.x, rec.y, rec.z};
        for (int c = 0; c < dimension; ++c) {
            w->coords.data[(i - 1) * dimension + c] = xyz[c];
            if (xyz[c] < w->box[c]) w->box[c] = xyz[c];
            if (xyz[c] > w->box[dimension + c]) w->box[dimension + c] = xyz[c];
        }
    }
    kx_AppendToSDAI(&w->wireEnds, n);
    w->nWires = w->wireEnds.count;
}

int kx_ClassifyWires(const Wireframe *w, double tol, SDAI *masks) {
    kx_RedimSDAI(masks, 0);
    int first = 0;
    for (int k = 0; k < w->wireEnds.count; ++k) {
        const int end = w->wireEnds.data[k];
        const int count = end - first;
        kx_AppendToSDAI(masks, count > 0 ? constantMask(w->coords.data + size_t(first) * w->dimension, count,
                                                        w->dimension, tol)
                                         : (1 << w->dimension) - 1);
        first = end;
    }
    return masks->count;
}

int kx_GetWireFrameNumWires(kx_OBJ obj, int *count) {
    *count = 0;
    std::vector<Wire> wires;
    if (!wiresOf(obj, wires)) return 0;
    *count = int(wires.size());
    return 1;
}

int kx_GetWireFrameWire(kx_OBJ obj, int wire, int *pen, int *count, s_Array *points) {
    *pen = 0;
    *count = 0;
    std::vector<Wire> wires;
    if (!wiresOf(obj, wires)) return 0;
    if (wire < 1 || wire > int(wires.size())) return 0;
    const Wire &w = wires[size_t(wire - 1)];
    const int n = int(w.xyz.size() / 3);
    if (kx_Redim(points, 2, 1, n, 0, 2) != 0) return 0;
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c) kx::A2(points, k + 1, c) = w.xyz[size_t(3 * k + c)];
    *pen = w.pen;
    *count = n;
    return 1;
}

int kx_ExtractWireframe(kx_OBJ obj, const char *path, kx_OBJ boxObj, int selector, int sortDirection, double tol) {
    std::vector<Wire> wires;
    if (!wiresOf(obj, wires)) return 1;
    Box box{};
    const bool boxed = boxObj != nullptr;
    if (boxed) {
        if (kx_GetObjectType(boxObj) != KX_TYPE_BLOCKSOLID) return 2;
        kx_OBJ frame = nullptr, p4 = nullptr, p5 = nullptr;
        kx_GetObjectUnrealSup(boxObj, 3, &frame);
        kx_GetObjectUnrealSup(boxObj, 4, &p4);
        kx_GetObjectUnrealSup(boxObj, 5, &p5);
        if (!frame || !p4 || !p5 || !kx_EvalFrame(frame, box.origin, box.axes) || !kx_EvalPoint(p4, box.lo) ||
            !kx_EvalPoint(p5, box.hi))
            return 3;
        for (int c = 0; c < 3; ++c) {
            box.origin[c] = box.lo[c];
            box.scales[c] = 0.0;
            for (int k = 0; k < 3; ++k) box.scales[c] += (box.hi[k] - box.lo[k]) * box.axes[3 * c + k];
        }
    }
    // The wires selected, in chain order, with their sort keys.
    std::vector<std::pair<double, const Wire *>> chosen;
    for (const Wire &w : wires) {
        const int n = int(w.xyz.size() / 3);
        const int mask = constantMask(w.xyz.data(), n, 3, tol);
        if (selector == 0) {
            chosen.push_back({0.0, &w});
        } else if (selector >= 1 && selector <= 3) {
            const int c = selector - 1;
            if (!(mask & (1 << c))) continue;
            const double v = w.xyz[size_t(c)];
            // Without a box there are no limits: every wire in that plane.
            if (boxed && (v - box.lo[c]) * (box.hi[c] - v) < 0.0) continue;
            chosen.push_back({v, &w});
        } else if (selector == 4) {
            if (mask == 0) chosen.push_back({0.0, &w});
        }
    }
    const int m = int(chosen.size());
    if (sortDirection != 0 && m > 1)
        for (int pass = 0; pass < m - 1; ++pass)
            for (int i = 0; i + 1 < m; ++i)
                if ((chosen[size_t(i + 1)].first - chosen[size_t(i)].first) * sortDirection < 0.0)
                    std::swap(chosen[size_t(i)], chosen[size_t(i + 1)]);

    kxb::ReplacingFile out(path ? path : "");
    FILE *f = out.open();
    if (!f) return 4;
    const int places = kx_GetModelPlaces(kx_GetObjectModel(obj));
    // "%3d %8.*f %8.*f %8.*f\n", with a decimal point whatever the locale.
    kxi::ReportWriter w(f);
    auto put = [&](int pen, const double *p) {
        w.integer(pen, 3);
        for (int c = 0; c < 3; ++c)
            w.text(" ").fixed(p[c], places, 8);
        w.endLine();
    };
    for (const auto &[key, w] : chosen) {
        if (w->pen <= 0) continue;
        const int n = int(w->xyz.size() / 3);
        bool started = false;
        double last[3] = {0, 0, 0};
        for (int k = 1; k < n; ++k) {
            double a[3], b[3];
            for (int c = 0; c < 3; ++c) {
                a[c] = w->xyz[size_t(3 * (k - 1) + c)];
                b[c] = w->xyz[size_t(3 * k + c)];
            }
            if (boxed && !clip(box, a, b)) continue;
            if (!started || gap(a, last) > tol) put(0, a);
            put(w->pen, b);
            for (int c = 0; c < 3; ++c) last[c] = b[c];
            started = true;
        }
    }
    return w.flush() && out.commit() ? 0 : 4;
}

} // extern "C"
