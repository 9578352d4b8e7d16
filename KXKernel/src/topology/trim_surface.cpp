// Trimmed surfaces (TrimSurf): evaluation as the base surface, the boundary
// built after the surface tables, the bounding box of the kept region, the
// cached triangulation of the trimmed region and its check report.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/mixed_hash.h"
#include "core/class_records.h"
#include "core/evaluators.h"
#include "core/kx_internal.h"
#include "core/object_stream.h"
#include "eval/eval_toolkit.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/strutil.h"
#include "kxkernel/surfaces.h"
#include "topology/topology_install.h"
#include "topology/trim_internal.h"

using namespace kxi;

namespace {

bool isTrimSurf(kx_OBJ o) { return o && !kx_IsSystemObject(o) && kx_GetObjectType(o) == KX_TYPE_TRIMSURF; }

// No trimming is applied: the TrimSurf evaluates as its base everywhere.
int evalTrimSurf(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *table) {
    kx_OBJ base = nullptr;
    if (const int code = kxtopo::checkTrimSurfSupports(o, &base)) {
        errorIfEvaluating(o, code);
        return 0;
    }
    if (!evalSurface(base, u, v, table)) {
        if (evaluating(o)) kx_SetObjectError(o, kx_ReportSupportError(o, base));
        return 0;
    }
    return 1;
}

void releaseTrimSurf(kx_OBJ o) {
    SurfaceExt *s = surfExt(o);
    if (!s) return;
    delete static_cast<TrimBoundary *>(s->boundary);
    s->boundary = nullptr;
    auto *t = static_cast<TrimSurfTriangulation *>(s->triangulation);
    kx_FreeTrimSurfTriangulation(&t);
    s->triangulation = nullptr;
}

// The box of the base table's nodes that are not cut away, grown by the
// boxes of the boundary supports.
void trimSurfBBox(kx_OBJ o, const TrimBoundary &b) {
    SurfaceExt *s = surfExt(o);
    BBox &box = o->box;
    box.valid = 0;
    for (int c = 0; c < 3; ++c) {
        box.min[c] = 1e300;
        box.max[c] = -1e300;
    }
    const int nu = s->table.upper[0] - 1, nv = s->table.upper[1] - 1;
    bool any = false;
    for (int i = 0; i <= nu && nu > 0 && nv > 0; ++i)
        for (int j = 0; j <= nv; ++j) {
            // A node inside the box of the nodes kept so far changes it
            // neither way: only the others are classified.
            bool within = any;
            for (int c = 0; c < 3 && within; ++c) {
                const double x = kx::A3(&s->table, i, j, c + 1);
                within = x >= box.min[c] && x <= box.max[c];
            }
            if (within) continue;
            const double uv[2] = {double(i) / nu, double(j) / nv};
            if (kxtopo::classifyPtWrtBoundary(b, uv, nullptr, 0.0, nullptr) == 2) continue;
            for (int c = 0; c < 3; ++c) {
                const double x = kx::A3(&s->table, i, j, c + 1);
                box.min[c] = std::min(box.min[c], x);
                box.max[c] = std::max(box.max[c], x);
            }
            any = true;
        }
    for (int k = 1; k < kx_NSupports(o); ++k) {
        kx_OBJ sup = nullptr;
        if (kx_GetObjectSup(o, k, &sup) != 0 || !sup || kx_IsSystemObject(sup) || !sup->box.valid) continue;
        for (int c = 0; c < 3; ++c) {
            box.min[c] = std::min(box.min[c], sup->box.min[c]);
            box.max[c] = std::max(box.max[c], sup->box.max[c]);
        }
        any = true;
    }
    box.valid = any ? 1 : 0;
}

// A node of 3 columns holding the polylines as its lines in colour; empty
// (no points, no lines) when there are fewer than 2 points or no line.
void appendNode(kx_OBJ o, const std::vector<std::vector<double>> &lines, int colour) {
    size_t points = 0;
    for (const auto &l : lines)
        points += l.size() / 3;
    const bool empty = points < 2 || lines.empty();
    TableChain *node =
        kx_NewTableChainNode(&o->chain, 3, empty ? 0 : int(lines.size()), empty ? 0 : int(points));
    if (!node || empty) return;
    int row = 0, k = 0;
    for (const auto &l : lines) {
        node->line[k++] = {row + 1, colour};
        std::copy(l.begin(), l.end(), node->points + size_t(3) * size_t(row));
        row += int(l.size() / 3);
    }
}

// The c + 1 points of the base along the iso-line at a (direction 0:
// constant u) from t0 to t1. False when a point cannot be evaluated.
bool basePoints(kx_OBJ base, int dir, double a, double t0, double t1, int c, std::vector<double> &pts) {
    const int along = 1 - dir;
    std::vector<double> uv[2];
    uv[dir].assign(size_t(c) + 1, a);
    uv[along].resize(size_t(c) + 1);
    for (int m = 0; m <= c; ++m)
        uv[along][size_t(m)] = t0 + (t1 - t0) * m / c;
    pts.resize(3 * (size_t(c) + 1));
    return kxtopo::basePointsAt(base, uv[0].data(), uv[1].data(), c + 1, pts.data());
}

// The pieces of the iso-line at parameter a (direction 0: constant u) that
// lie inside the trimmed region, each sampled with step 1/w and evaluated on
// the base. The crossings with the boundary are sought at `cut`, which is a
// itself except on the extreme sides of the outer loop: there the line runs
// along the boundary, and the crossings are those of a line just inside.
// False when the base cannot be evaluated.
bool clipIsoLine(kx_OBJ o, kx_OBJ base, const TrimBoundary &b, int dir, double a, double cut, int w,
                 std::vector<std::vector<double>> &lines) {
    const int along = 1 - dir; // the coordinate that varies
    const int M = kx_UBound(&b.uv, 1);
    struct Crossing {
        double t;
        int mark;
    };
    std::vector<Crossing> xs;
    for (int k = 0; k < b.starts.count; ++k) {
        const int first = b.starts.data[k];
        const int last = (k + 1 < b.starts.count ? b.starts.data[k + 1] : M + 1) - 1;
        for (int i = first; i < last; ++i) {
            const double p0 = kx::A2(&b.uv, i, dir + 1), p1 = kx::A2(&b.uv, i + 1, dir + 1);
            // Half-open sides: a point exactly on the line counts once.
            if ((p0 < cut) == (p1 < cut)) continue;
            const double q0 = kx::A2(&b.uv, i, along + 1), q1 = kx::A2(&b.uv, i + 1, along + 1);
            xs.push_back({q0 + (cut - p0) * (q1 - q0) / (p1 - p0), p0 < cut ? 1 : -1});
        }
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing &x, const Crossing &y) { return x.t < y.t; });
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        const double t0 = xs[k].t, t1 = xs[k + 1].t;
        if (t1 - t0 < 1e-6) continue;
        const int c = std::max(1, int(std::ceil((t1 - t0) * w)));
        std::vector<double> pts;
        if (!basePoints(base, dir, a, t0, t1, c, pts)) return false;
        lines.push_back(std::move(pts));
    }
    (void)o;
    return true;
}

// The display chain, three nodes: the iso-lines of constant u, those of
// constant v (the surface's divisions, clipped to the trimmed region), then
// the boundary loops through their 3-D points. A base that fails part-way
// ends the chain with the nodes done.
void trimSurfChain(kx_OBJ o, kx_OBJ base, const TrimBoundary &b) {
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
    int ud = 0, us = 0, vd = 0, vs = 0, fifth = 0;
    if (!kx_SurfDivn(o, 1, &ud, &us, &vd, &vs, &fifth)) return;
    const int colour = kx_GetObjectColor(o) + 1;
    auto *outer = const_cast<TrimLoop *>(&b.outer);
    const double *box = outer->boundingBox();
    for (int dir = 0; dir < 2; ++dir) {
        const int div = dir == 0 ? ud : vd, w = dir == 0 ? vd * vs : ud * us;
        std::vector<std::vector<double>> lines;
        // Lines on the box's own sides are drawn too: along the boundary.
        const double lo = box[dir], hi = box[dir + 2], inset = std::min(1e-9, 0.25 * (hi - lo));
        if (div >= 1)
            for (int k = int(std::ceil(div * lo - 1e-9)); k <= int(std::floor(div * hi + 1e-9)); ++k) {
                const double a = double(k) / div;
                const double cut = std::clamp(a, lo + inset, hi - inset);
                if (!clipIsoLine(o, base, b, dir, a, cut, std::max(w, 1), lines)) return;
            }
        appendNode(o, lines, colour);
    }
    const int M = kx_UBound(&b.xyz, 1);
    std::vector<std::vector<double>> loops;
    for (int k = 0; k < b.starts.count; ++k) {
        const int first = b.starts.data[k];
        const int last = (k + 1 < b.starts.count ? b.starts.data[k + 1] : M + 1) - 1;
        std::vector<double> pts;
        for (int i = first; i <= last; ++i)
            for (int c = 1; c <= 3; ++c)
                pts.push_back(kx::A2(&b.xyz, i, c));
        if (!pts.empty()) loops.push_back(std::move(pts));
    }
    appendNode(o, loops, colour);
}

int finishTrimSurf(kx_OBJ o) {
    // A boundary still held here is that of the surface's previous
    // evaluation, its tables kept and its base the same (only its triangle
    // count moved): the base's aspect factor carries over.
    const auto *old = static_cast<const TrimBoundary *>(surfExt(o)->boundary);
    const double aspect = old ? old->aspect : -1.0;
    const bool keptBoxSet = old && old->keptBoxSet;
    const BBox keptBox = keptBoxSet ? old->keptBox : BBox{};
    releaseTrimSurf(o);
    auto *b = new (std::nothrow) TrimBoundary;
    if (!b) {
        kx_SetObjectError(o, KX_ERR_OUT_OF_MEMORY);
        return 0;
    }
    b->aspect = aspect;
    if (!kxtopo::buildTrimSurfBoundary(o, b)) {
        delete b;
        return 0;
    }
    surfExt(o)->boundary = b;
    // The loops, their classification of the table's nodes and the
    // supports' boxes are those of the previous evaluation: so is the box.
    if (keptBoxSet)
        o->box = keptBox;
    else
        trimSurfBBox(o, *b);
    b->keptBox = o->box;
    b->keptBoxSet = true;
    trimSurfChain(o, kx_GetTrimSurfBaseSurf(o), *b);
    return 1;
}

TrimBoundary *boundaryOf(kx_OBJ o) { return static_cast<TrimBoundary *>(surfExt(o)->boundary); }

double triArea(const double *a, const double *b, const double *c) {
    return ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
}

// A boundary segment: kind, (u, v) box, box flag, its snake or point, its
// table, length, centre, start, end and its two parameters.
bool streamSegment(StreamIO &io, TrimSegment &g) {
    return io.i32(g.kind) && streamDoubles(io, g.box, 4) && io.i32(g.boxValid) && io.objRef(g.obj) &&
           streamArray(io, g.table) && io.f64(g.length) && streamDoubles(io, g.centre, 2) &&
           streamDoubles(io, g.start, 2) && streamDoubles(io, g.end, 2) && io.f64(g.t0) && io.f64(g.t1);
}

// A loop: its segments, then its area, box (four doubles, the box flag and
// 4 bytes of padding), centre, radius and kind. The area read back is
// worked out again from the segments when it is asked for.
bool streamLoop(StreamIO &io, TrimLoop &l) {
    int32_t n = int32_t(l.segs.size());
    if (!streamCount(io, n, 4)) return false;
    for (int i = 0; i < n; ++i) {
        if (io.reading()) {
            auto *g = new (std::nothrow) TrimSegment;
            if (!g) return false;
            l.segs.push_back(g);
        }
        if (!streamSegment(io, *l.segs[size_t(i)])) return false;
    }
    int32_t pad = 0;
    if (!io.f64(l.area) || !streamDoubles(io, l.box, 4) || !io.i32(l.boxValid) || !io.i32(pad) ||
        !streamDoubles(io, l.centre, 2) || !io.f64(l.radius) || !io.i32(l.kind))
        return false;
    if (io.reading()) l.areaSet = false;
    return true;
}

// The triangulation (presence flag, then its vertices, triangles, boundary
// and corners) and the boundary record (presence flag, then the outer loop,
// the count of the others and each, the (u, v) and (x, y, z) polylines,
// the loop starts and the corners).
bool streamTrimSurf(StreamIO &io, kx_OBJ o) {
    SurfaceExt *s = surfExt(o);
    if (io.reading()) releaseTrimSurf(o);
    auto *t = static_cast<TrimSurfTriangulation *>(s->triangulation);
    int32_t has = t ? 1 : 0;
    if (!io.i32(has)) return false;
    if (has) {
        if (io.reading()) {
            t = kx_NewTrimSurfTriangulation();
            if (!t) return false;
            s->triangulation = t;
        }
        if (!streamSDAF(io, t->vertices) || !streamSDAI(io, t->triangles) || !streamSDAI(io, t->boundary) ||
            !streamSDAI(io, t->corners))
            return false;
    }
    TrimBoundary *b = boundaryOf(o);
    has = b ? 1 : 0;
    if (!io.i32(has)) return false;
    if (!has) return true;
    if (io.reading()) {
        b = new (std::nothrow) TrimBoundary;
        if (!b) return false;
        s->boundary = b;
    }
    if (!streamLoop(io, b->outer)) return false;
    int32_t n = int32_t(b->inner.size());
    if (!streamCount(io, n, 4)) return false;
    for (int i = 0; i < n; ++i) {
        if (io.reading()) {
            auto *l = new (std::nothrow) TrimLoop;
            if (!l) return false;
            b->inner.push_back(l);
        }
        if (!streamLoop(io, *b->inner[size_t(i)])) return false;
    }
    return streamArray(io, b->uv) && streamArray(io, b->xyz) && streamSDAI(io, b->starts) &&
           streamSDAI(io, b->corners);
}

} // namespace

namespace kxi {

void installTrimSurfEvaluator() {
    // The dispatcher's direct path (points outside the tabulated square,
    // accurate evaluation) reaches the evaluator through the registry; the
    // class's own evaluation calls it straight.
    registerSurfaceEvaluator(KX_TYPE_TRIMSURF, evalTrimSurf);
    TypeEvaluators &ev = evaluatorsOf(KX_TYPE_TRIMSURF);
    ev.surface = evalTrimSurf;
    // The host's breaklines are the trimmed surface's own: drawing, normals
    // and contours treat them as on any other surface.
    ev.collectBreaks = [](kx_OBJ o) { return kx_CollectSurfBreaks(o, 2); };
    ev.finishSurface = finishTrimSurf;
    ev.releaseSurface = releaseTrimSurf;
    ev.stream = streamTrimSurf;
}

} // namespace kxi

extern "C" {

TrimBoundary *kx_GetTrimSurfBoundary(kx_OBJ o) {
    if (!isTrimSurf(o) || !kx_ForceValidTable(o)) return nullptr;
    return boundaryOf(o);
}

} // extern "C"

namespace {

// Where a side of the base collapses to a point (the pole of a sphere), the
// (u, v) triangles with two corners on that side have their 3-D corners at
// one point: such triangles take no area and have no normal, and are left
// out. Their other two sides meet the neighbouring triangles' sides at the
// same 3-D points, so the mesh stays closed.
void dropCollapsedTriangles(TrimSurfTriangulation *t, double size) {
    const double tol = 1e-9 * size;
    const int n = t->triangles.count / 3;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const int *c = t->triangles.data + 3 * i;
        bool collapsed = false;
        for (int k = 0; k < 3 && !collapsed; ++k) {
            const double *a = t->vertices.data + 8 * (c[k] - 1) + 2, *b = t->vertices.data + 8 * (c[(k + 1) % 3] - 1) + 2;
            collapsed = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) <= tol;
        }
        if (collapsed) continue;
        if (kept != i)
            for (int k = 0; k < 3; ++k)
                t->triangles.data[3 * kept + k] = c[k];
        ++kept;
    }
    t->triangles.count = 3 * kept;
}

} // namespace

extern "C" {

TrimSurfTriangulation *kx_GetTrimSurfTriangulation(kx_OBJ o) {
    if (!isTrimSurf(o) || !kx_ForceValidTable(o)) return nullptr;
    SurfaceExt *s = surfExt(o);
    if (s->triangulation) return static_cast<TrimSurfTriangulation *>(s->triangulation);
    const int mode = kxi::intOf(o, 5);
    TrimBoundary *b = boundaryOf(o);
    if (mode < 1 || mode > 3 || !b) return nullptr;
    kx_OBJ base = kx_GetTrimSurfBaseSurf(o);
    if (!base) {
        kx_OBJ s0 = nullptr;
        kx_GetObjectSup(o, 0, &s0);
        kx_SetObjectError(o, kx_ReportSupportError(o, s0));
        return nullptr;
    }
    const int m = o->model ? std::max(kx_GetModelDivMult(o->model), 1) : 1;
    // The count comes from the model text: one that no triangulation record
    // can hold is refused before anything is built.
    const double wanted = double(m) * double(m) * double(std::max(kxi::intOf(o, 6), 1));
    const char *why = "";
    const int64_t most =
        kxi::maxTrimSurfTriangles(kx_UBound(&b->uv, 1), kx_GetObjectSize(o), kx_GetObjectTolerance(o), &why);
    if (wanted > double(most)) {
        char words[200];
        std::snprintf(words, sizeof words, "%.0f triangles wanted; at most %lld (%s)", wanted,
                      static_cast<long long>(most), why);
        kx_SetObjectErrorDetails(o, words);
        kx_SetObjectError(o, KX_ERR_TRIMSURF_TRIANGULATION_FAILED);
        return nullptr;
    }
    const int N = int(wanted);
    const double L = kx_TrimSurfEdgeLength(b, N);
    TrimSurfTriangulation *t = kx_NewTrimSurfTriangulation();
    if (!t) return nullptr;
    if (!kx_TriangulatePlanarRegion(base, &b->uv, &b->starts, N, L, kxi::intOf(o, 4), t) ||
        (b->corners.count > 0 && kx_CopySDAI(&t->corners, &b->corners) <= 0)) {
        kx_FreeTrimSurfTriangulation(&t);
        kx_SetObjectError(o, KX_ERR_TRIMSURF_TRIANGULATION_FAILED);
        return nullptr;
    }
    dropCollapsedTriangles(t, kx_GetObjectSize(base));
    s->triangulation = t;
    return t;
}

int kx_CheckTrimSurfTriangles(kx_OBJ o, FILE *f) {
    if (!f) return -1;
    TrimSurfTriangulation *t = isTrimSurf(o) ? kx_GetTrimSurfTriangulation(o) : nullptr;
    if (!t) return -1; // nothing to check: the caller learns there is no triangulation
    const int orient = kxi::intOf(o, 4);
    char title[260] = "", name[80] = "", stamp[32] = "";
    if (o->model) kx_GetModelTitle(o->model, title);
    kx_GetObjectFullName(o, name);
    kx_DateTime(22, stamp);
    const int nv = t->vertices.count / 8, nt = t->triangles.count / 3, nb = t->boundary.count;
    std::fprintf(f, "%s   %s\n", title, stamp);
    std::fprintf(f, "Checking triangulation of %s  (orientation = %d)\n", name, orient);
    std::fprintf(f, "%d points, %d triangles, %d boundary points\n", nv, nt, nb);
    // Loops of the boundary list: each starts at a negative entry.
    std::vector<std::pair<int, int>> loops; // positions in the boundary list, from 0
    for (int i = 0; i < nb; ++i)
        if (t->boundary.data[i] < 0) {
            if (!loops.empty()) loops.back().second = i - 1;
            loops.emplace_back(i, nb - 1);
        }
    std::fprintf(f, "%d loops\n", int(loops.size()));
    for (size_t k = 0; k < loops.size(); ++k)
        std::fprintf(f, "loop %2d start= %d end= %d\n", int(k), loops[k].first + 1, loops[k].second + 1);
    auto uvOf = [&](int vtx) -> const double * {
        if (vtx < 1 || vtx > nv) return nullptr;
        return t->vertices.data + 8 * size_t(vtx - 1);
    };
    auto bvert = [&](int i) { return std::abs(t->boundary.data[i]); };
    // Boundary links: each point to the next of its loop, the last back to the first.
    std::vector<std::pair<int, int>> links;
    for (auto [a, b] : loops)
        for (int i = a; i <= b; ++i)
            links.emplace_back(bvert(i), bvert(i < b ? i + 1 : a));
    int problems = 0;
    std::fprintf(f, "Checking %d triangles\n", nt);
    const double s = orient ? -1.0 : 1.0;
    double total = 0, totalAbs = 0;
    for (int it = 0; it < nt; ++it) {
        const int *c = t->triangles.data + 3 * it;
        const double *pa = uvOf(c[0]), *pb = uvOf(c[1]), *pc = uvOf(c[2]);
        if (!pa || !pb || !pc) {
            ++problems;
            std::fprintf(f, "itri %4d has zero area; corners are %d %d %d\n", it + 1, c[0], c[1], c[2]);
            continue;
        }
        const double area = s * triArea(pa, pb, pc);
        if (area < 1e-12) {
            ++problems;
            if (std::fabs(area) >= 1e-12)
                std::fprintf(f, "itri %4d has negative area %7.4f; corners are %d %d %d\n", it + 1, area,
                             c[0], c[1], c[2]);
            else
                std::fprintf(f, "itri %4d has zero area; corners are %d %d %d\n", it + 1, c[0], c[1], c[2]);
        }
        const int sides[3][2] = {{c[1], c[2]}, {c[2], c[0]}, {c[0], c[1]}};
        double shortest = 1e300;
        int sp = 0, sq = 0;
        for (int k = 0; k < 3; ++k) {
            const double *p = uvOf(sides[k][0]), *q = uvOf(sides[k][1]);
            const double len = std::hypot(q[0] - p[0], q[1] - p[1]);
            if (len < shortest) {
                shortest = len;
                sp = sides[k][0];
                sq = sides[k][1];
            }
            for (auto [la, lb] : links) {
                const double *x = uvOf(la), *y = uvOf(lb);
                if (!x || !y) continue;
                // Solve p + s (q - p) = x + r (y - x).
                const double a11 = q[0] - p[0], a12 = x[0] - y[0], a21 = q[1] - p[1], a22 = x[1] - y[1];
                const double det = a11 * a22 - a12 * a21;
                if (std::fabs(det) < 1e-300) continue;
                const double b1 = x[0] - p[0], b2 = x[1] - p[1];
                const double ps = (b1 * a22 - a12 * b2) / det, pr = (a11 * b2 - b1 * a21) / det;
                if (ps > 1e-12 && ps < 0.999999999999 && pr > 1e-12 && pr < 0.999999999999) {
                    ++problems;
                    std::fprintf(f, "itri %4d side %d (%d to %d) crosses boundary link (%d to %d)\n", it + 1,
                                 k, sides[k][0], sides[k][1], la, lb);
                }
            }
        }
        if (shortest < 1e-12) {
            ++problems;
            std::fprintf(f, "itri %4d has a zero-length side; vtx %d to vtx %d\n", it + 1, sp, sq);
        }
        total += area;
        totalAbs += std::fabs(area);
    }
    std::fprintf(f, "Total area  %8.4f  Sum of ABS( area)  %8.4f\n", total, totalAbs);
    std::fprintf(f, "Checking for matching of all triangle sides\n");
    auto key = [](int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); };
    std::unordered_map<uint64_t, int, kxb::MixedHash> sideCount;
    for (int it = 0; it < nt; ++it)
        for (int k = 0; k < 3; ++k)
            ++sideCount[key(t->triangles.data[3 * it + k], t->triangles.data[3 * it + (k + 1) % 3])];
    for (int it = 0; it < nt; ++it) {
        const int *c = t->triangles.data + 3 * it;
        for (int k = 0; k < 3; ++k) {
            const int p = c[k], q = c[(k + 1) % 3];
            int matches = 0;
            for (auto [la, lb] : links)
                if ((la == p && lb == q && !orient) || (la == q && lb == p && orient)) ++matches;
            if (!matches) {
                const auto it2 = sideCount.find(key(q, p));
                matches = it2 == sideCount.end() ? 0 : it2->second;
            }
            if (matches != 1) {
                ++problems;
                std::fprintf(f, "itri %4d side %d has %d matches\n", it + 1, k, matches);
            }
        }
    }
    std::fprintf(f, "Checking for duplicate triangles.\n");
    // A triangle's corners in a canonical rotation, either direction.
    auto canon = [](const int *c) {
        std::array<int, 3> a{c[0], c[1], c[2]};
        if (a[1] > a[2]) std::swap(a[1], a[2]);
        std::rotate(a.begin(), std::min_element(a.begin(), a.end()), a.end());
        if (a[1] > a[2]) std::swap(a[1], a[2]);
        return a;
    };
    std::map<std::array<int, 3>, int> seen;
    for (int it = 0; it < nt; ++it)
        ++seen[canon(t->triangles.data + 3 * it)];
    for (int it = 0; it < nt; ++it) {
        const int dups = seen[canon(t->triangles.data + 3 * it)] - 1;
        if (dups) {
            ++problems;
            std::fprintf(f, "itri %4d has %d duplicate triangles\n", it + 1, dups);
        }
    }
    return problems;
}

} // extern "C"
