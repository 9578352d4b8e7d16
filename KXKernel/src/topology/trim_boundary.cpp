// Trimmed-surface boundaries: the boundary supports of a TrimSurf joined into
// closed (u,v) loops, the outer loop chosen and every loop oriented so the
// kept region lies to its left, the loops checked for crossings and
// nesting, and boundary points tabulated for triangulation and drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/report_writer.h"
#include "eval/eval_toolkit.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/polygon.h"
#include "kxkernel/surfaces.h"
#include "topology/trim_internal.h"

// ---- Records ----

TrimSegment::TrimSegment() { kx_InitializeArray(&table, kx_ARRAY_REAL); }
TrimSegment::~TrimSegment() { kx_Redim(&table, 0); }
// Only the ends and the parameter pair are swapped; the table rows stay as filled. reversed()
// reads t0 > t1, and code that walks the rows must ask it and count from N down to 0. Box, length
// and centre do not depend on direction, so they stay valid.
void TrimSegment::reverse() {
    std::swap(start[0], end[0]);
    std::swap(start[1], end[1]);
    std::swap(t0, t1);
}

TrimLoop::~TrimLoop() {
    for (TrimSegment *s : segs)
        delete s;
}

// Turning a loop round takes both steps: the order of the segments and the direction of each one.
// Doing only one would break the chain of end points. The area just changes sign, while the cached
// polyline is dropped because its order is now wrong; the box needs no update.
void TrimLoop::reverse() {
    std::reverse(segs.begin(), segs.end());
    for (TrimSegment *s : segs)
        s->reverse();
    area = -area;
    poly.clear();
}

// An empty poly means "not built yet", so a change to segs after the first call must clear it, as
// reverse() does. Each segment gives all its rows, so the point where two segments meet appears
// twice, once from each; loopPolygon() removes such duplicates.
const std::vector<LoopPoint> &TrimLoop::points() {
    if (!poly.empty()) return poly;
    for (TrimSegment *s : segs) {
        const int n = s->rows();
        for (int k = 0; k <= n; ++k) {
            const int i = s->reversed() ? n - k : k;
            poly.push_back({s->u(i), s->v(i), s});
        }
    }
    return poly;
}

// Merges the boxes that finishSegment() stored, so the segments must be filled first. A loop
// without segments would keep the inverted 1e300 limits.
const double *TrimLoop::boundingBox() {
    if (!boxValid) {
        box[0] = box[1] = 1e300;
        box[2] = box[3] = -1e300;
        for (TrimSegment *s : segs)
            for (int c = 0; c < 2; ++c) {
                box[c] = std::min(box[c], s->box[c]);
                box[c + 2] = std::max(box[c + 2], s->box[c + 2]);
            }
        boxValid = 1;
    }
    return box;
}

// Sum of trapezoids, positive for a counter-clockwise loop, with the modulo closing the polyline.
// For the unit square (0,0), (1,0), (1,1), (0,1) only the top edge counts: -(1 + 1) * (0 - 1) / 2
// = 1. The result is cached, and reverse() flips its sign instead of summing again.
double TrimLoop::signedArea() {
    if (!areaSet) {
        const auto &p = points();
        double a = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            const LoopPoint &q = p[i], &r = p[(i + 1) % p.size()];
            a -= (q.v + r.v) * (r.u - q.u) / 2;
        }
        area = a;
        areaSet = true;
    }
    return area;
}

TrimBoundary::TrimBoundary() {
    kx_InitializeArray(&uv, kx_ARRAY_REAL);
    kx_InitializeArray(&xyz, kx_ARRAY_REAL);
}
// The outer loop is a member and frees its own segments; the inner loops are owned pointers and
// have to be deleted here.
TrimBoundary::~TrimBoundary() {
    for (TrimLoop *l : inner)
        delete l;
    kx_Redim(&uv, 0);
    kx_Redim(&xyz, 0);
    kx_RedimSDAI(&starts, 0);
    kx_RedimSDAI(&corners, 0);
}

namespace kxtopo {

namespace {

// A distance in (u,v), not in space. It decides whether two pieces join, whether a loop closes,
// and whether a piece is short enough to be left out of its chain.
constexpr double kJoinTol = 1e-4;

// The details of a loop that does not close, "%d %d %d %s %.6f %.6f" of 8,
// the two pieces, "u,v", the gap and the tolerance, in the C locale.
std::string loopGapDetails(int a, int b, double gap) {
    kxi::ReportWriter w;
    w.integer(8).text(" ").integer(a).text(" ").integer(b).text(" u,v ").fixed(gap, 6).text(" ").fixed(
        kJoinTol, 6);
    return w.str();
}

double dist(const double a[2], const double b[2]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

kx_OBJ support(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    if (kx_GetObjectSup(o, n, &s) != 0) return nullptr;
    return s;
}

// Returns 0, the failure value of the build functions here, so that a caller can set the error and
// leave in one statement.
int fail(kx_OBJ o, int code, const char *details = nullptr) {
    kx_SetObjectError(o, code);
    if (details) kx_SetObjectErrorDetails(o, details);
    return 0;
}

int supportFail(kx_OBJ o, kx_OBJ sup) {
    const int code = kx_ReportSupportError(o, sup);
    kx_SetObjectError(o, code);
    return 0;
}

// Box, length, centre, ends and parameters of a filled segment.
void finishSegment(TrimSegment *s) {
    // n is the last row, so there are n + 1 points. A magnet or ring has n = 0: its length and
    // weight are zero, and the centre falls back to its single point.
    const int n = s->rows();
    s->box[0] = s->box[1] = 1e300;
    s->box[2] = s->box[3] = -1e300;
    double len = 0, cu = 0, cv = 0;
    for (int i = 0; i <= n; ++i) {
        s->box[0] = std::min(s->box[0], s->u(i));
        s->box[1] = std::min(s->box[1], s->v(i));
        s->box[2] = std::max(s->box[2], s->u(i));
        s->box[3] = std::max(s->box[3], s->v(i));
        // The edge from the last row back to the first enters the centre and its weight w but not
        // the length. For a straight piece from (0,0) to (1,0) both edges have length 1 and
        // midpoint 0.5, so the centre is (1 / 2, 0) and the length 1.
        const int j = i < n ? i + 1 : 0; // the closing distance counts for the centre
        const double d = std::hypot(s->u(j) - s->u(i), s->v(j) - s->v(i));
        if (i < n) len += d;
        cu += d * 0.5 * (s->u(i) + s->u(j));
        cv += d * 0.5 * (s->v(i) + s->v(j));
    }
    double w = 0;
    for (int i = 0; i <= n; ++i)
        w += std::hypot(s->u(i < n ? i + 1 : 0) - s->u(i), s->v(i < n ? i + 1 : 0) - s->v(i));
    s->boxValid = 1;
    s->length = len;
    s->start[0] = s->u(0);
    s->start[1] = s->v(0);
    s->end[0] = s->u(n);
    s->end[1] = s->v(n);
    if (w > 0) {
        s->centre[0] = cu / w;
        s->centre[1] = cv / w;
    } else {
        s->centre[0] = s->start[0];
        s->centre[1] = s->start[1];
    }
    // t0 < t1 marks the segment as running forwards; TrimSegment::reverse() swaps the two.
    s->t0 = 0.0;
    s->t1 = 1.0;
}

// Brings both kinds of support to the same table layout, x, y, z, u, v per row, so later code can
// read rows without asking for the kind. A magnet or ring becomes a table with the single row 0,
// its point taken from the base surface.
int fillSegment(kx_OBJ o, kx_OBJ base, kx_OBJ sup, TrimSegment *s) {
    s->obj = sup;
    const char sub = kx_GetTypeSubClass(kx_GetObjectType(sup));
    s->kind = (sub == 'm' || sub == 'r') ? 1 : 2;
    if (s->kind == 1) {
        kx_OBJ host = nullptr;
        double uv[2], p[3];
        if (!kx_Magnet(sup, &host, &uv[0], &uv[1]) || !kx_SurfacePt(base, uv, p)) return supportFail(o, sup);
        if (kx_Redim(&s->table, 3, 0, 0, 0, 0, 1, 5) != 0) return fail(o, KX_ERR_OUT_OF_MEMORY);
        for (int c = 0; c < 3; ++c)
            kx::A3(&s->table, 0, 0, c + 1) = p[c];
        kx::A3(&s->table, 0, 0, 4) = uv[0];
        kx::A3(&s->table, 0, 0, 5) = uv[1];
    } else {
        int nu = 0, nv = 0;
        // The accessors u(), v() and rows() index the table as three-dimensional, so a table of
        // another shape is refused here.
        if (!kx_GetFromTable(sup, &nu, &nv, 0, 5, &s->table) || kx_NDims(&s->table) != 3)
            return supportFail(o, sup);
    }
    finishSegment(s);
    return 1;
}

// Polygon of a loop's points in order, counter-clockwise. Consecutive
// duplicates are skipped; the ends of joined segments agree only to the
// tolerance the segments were joined with (a projected curve may run a
// little past the corner where the next one starts), so points closer than
// that count as duplicates: a sliver edge between them would otherwise
// "cross" its neighbours' neighbours.
void loopPolygon(TrimLoop &l, Polygon *poly) {
    kx_AllocatePolygon(poly);
    std::vector<std::pair<double, double>> pts;
    auto same = [](const std::pair<double, double> &a, double u, double v) {
        return std::hypot(a.first - u, a.second - v) <= kx_UVDIST_TOL;
    };
    // Each point is compared with the last one kept, not the last one seen, so a run of tiny steps
    // still yields a new vertex once it has moved far enough.
    for (const LoopPoint &p : l.points())
        if (pts.empty() || !same(pts.back(), p.u, p.v)) pts.emplace_back(p.u, p.v);
    // The polygon closes implicitly from its last vertex to its first, so trailing points that
    // coincide with the first are removed. At least one point stays.
    while (pts.size() > 1 && same(pts.front(), pts.back().first, pts.back().second))
        pts.pop_back();
    kx_Redim(&poly->vertices, 2, 0, int(pts.size()) - 1, 0, 1);
    for (size_t i = 0; i < pts.size(); ++i) {
        kx::A2(&poly->vertices, int(i), 0) = pts[i].first;
        kx::A2(&poly->vertices, int(i), 1) = pts[i].second;
    }
    kx_FinishPolygon(poly);
    // Inner loops run clockwise by now, but the checks want every polygon counter-clockwise. Only
    // this copy is turned; the loop keeps its direction.
    if (poly->area < 0) kx_ReversePolygon(poly);
}

// Boxes that merely touch count as overlapping, so loops in contact still get the exact edge test.
bool boxesOverlap(const double *a, const double *b) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

// Two loops' edges cross (1); else containment: 1 when b lies inside a.
int loopRelation(TrimLoop &a, Polygon &pa, TrimLoop &b, Polygon &pb, bool *bInsideA) {
    *bInsideA = false;
    // Loops with disjoint boxes neither cross nor contain each other. For the outer loop against
    // an inner one, validateLoops() turns this result into the "outside outer" error.
    if (!boxesOverlap(a.boundingBox(), b.boundingBox())) return 0;
    kx::ScopedArray table(kx_ARRAY_INT);
    int containment = 0;
    // Any non-zero result is treated as a crossing. The containment value is only read when the
    // edges stay apart.
    const int r = kx_IntersectPolygonEdges(&pa, &pb, 0.0, 1, &table, &containment);
    if (r != 0) return 1;
    *bInsideA = containment == 2;
    return 0;
}

// Tests every pair of non-adjacent edges, so the cost grows with the square of the vertex count.
// With 4 vertices the pairs are (0,2) and (1,3); (0,3) is skipped because those edges meet at
// vertex 0. With 3 or fewer vertices no pair is left and the answer is false.
bool selfCrosses(Polygon &p) {
    const int n = kx_GetPolygonNumVertices(&p.vertices);
    auto pt = [&](int i, double out[2]) {
        i = ((i % n) + n) % n;
        out[0] = kx::A2(&p.vertices, i, 0);
        out[1] = kx::A2(&p.vertices, i, 1);
    };
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue; // neighbours through the closing edge
            double a[2], b[2], c[2], d[2];
            pt(i, a);
            pt(i + 1, b);
            pt(j, c);
            pt(j + 1, d);
            // Edges that are not neighbours may not even touch: a loop that
            // passes twice through a point crosses itself there.
            if (kx_IntersectEdges2D(a, b, c, d) != kx_EDGES_APART) return true;
        }
    return false;
}

int validateLoops(kx_OBJ o, TrimBoundary *b) {
    // Polygon 0 is the outer loop and polygon i + 1 is inner loop i. The error details number the
    // loops the same way.
    std::vector<Polygon> polys(1 + b->inner.size());
    loopPolygon(b->outer, &polys[0]);
    for (size_t i = 0; i < b->inner.size(); ++i)
        loopPolygon(*b->inner[i], &polys[i + 1]);
    char text[64];
    int code = 0;
    // Records the first failure. The later loops test !code and stop, so text still describes that
    // failure when it is reported at the end, after the polygons have been freed.
    auto done = [&](int c) {
        code = c;
        return c;
    };
    if (selfCrosses(polys[0])) {
        std::snprintf(text, sizeof text, "%d %d", 9, 0);
        done(KX_ERR_TRIMSURF_LOOP_CROSSES_ITSELF);
    }
    for (size_t i = 0; !code && i < b->inner.size(); ++i)
        if (selfCrosses(polys[i + 1])) {
            std::snprintf(text, sizeof text, "%d %d", 9, int(i + 1));
            done(KX_ERR_TRIMSURF_LOOP_CROSSES_ITSELF);
        }
    for (size_t j = 0; !code && j < b->inner.size(); ++j) {
        bool inside = false;
        if (loopRelation(b->outer, polys[0], *b->inner[j], polys[j + 1], &inside)) {
            std::snprintf(text, sizeof text, "%d %d %d", 10, int(j + 1), 0);
            done(KX_ERR_TRIMSURF_LOOPS_CROSS);
        } else if (!inside) {
            std::snprintf(text, sizeof text, "%d %d %d", 11, 0, int(j + 1));
            done(KX_ERR_TRIMSURF_LOOP_OUTSIDE_OUTER);
        }
    }
    for (size_t p = 0; !code && p < b->inner.size(); ++p)
        for (size_t q = p + 1; !code && q < b->inner.size(); ++q) {
            bool qInP = false, pInQ = false;
            if (loopRelation(*b->inner[p], polys[p + 1], *b->inner[q], polys[q + 1], &qInP)) {
                std::snprintf(text, sizeof text, "%d %d %d", 10, int(p + 1), int(q + 1));
                done(KX_ERR_TRIMSURF_LOOPS_CROSS);
            } else if (qInP) {
                std::snprintf(text, sizeof text, "%d %d %d", 11, int(q + 1), int(p + 1));
                done(KX_ERR_TRIMSURF_LOOP_INSIDE_INNER);
            } else {
                // loopRelation() only reports whether its second loop lies in its first, so the
                // pair is tested again with the roles swapped. Its crossing result can be ignored,
                // since the call above has already ruled a crossing out.
                loopRelation(*b->inner[q], polys[q + 1], *b->inner[p], polys[p + 1], &pInQ);
                if (pInQ) {
                    std::snprintf(text, sizeof text, "%d %d %d", 11, int(p + 1), int(q + 1));
                    done(KX_ERR_TRIMSURF_LOOP_INSIDE_INNER);
                }
            }
        }
    for (Polygon &p : polys)
        kx_FreePolygon(&p);
    if (code) return fail(o, code, text);
    return 1;
}

// ---- Tabulation ----

// The aspect factor of the base: a metric weight of u against v from the
// lengths of the grid lines and the RMS normal curvatures.
double aspectFactor(kx_OBJ base) {
    // P[i][j] is the point at u = i/10, v = j/10; the flat index 11 * i + j below follows this
    // layout, so one call fills the whole grid. If the grid cannot be evaluated the factor is 1,
    // which weighs u and v equally.
    double P[11][11][3];
    double pu[121], pv[121];
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            pu[11 * i + j] = i / 10.0;
            pv[11 * i + j] = j / 10.0;
        }
    if (!basePointsAt(base, pu, pv, 121, &P[0][0][0])) return 1.0;
    double Lu = 0, Lv = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j < 10; ++j) {
            // The indices are swapped on purpose: the step is in the first index, so Lu adds up 11
            // grid lines running along u, while Lv does the same along v.
            Lu += std::hypot(P[j + 1][i][0] - P[j][i][0], P[j + 1][i][1] - P[j][i][1],
                             P[j + 1][i][2] - P[j][i][2]);
            Lv += std::hypot(P[i][j + 1][0] - P[i][j][0], P[i][j + 1][1] - P[i][j][1],
                             P[i][j + 1][2] - P[i][j][2]);
        }
    double r = 0;
    if (Lu > 0 && Lv > 0)
        r = std::clamp(std::log10(Lu / Lv), -1.0, 1.0);
    else if (Lu > 0)
        r = 1;
    else if (Lv > 0)
        r = -1;
    const double size = kx_GetObjectSize(base);
    double su = 0, sv = 0;
    int nu = 0, nv = 0;
    for (int i = 1; i < 10; ++i)
        for (int j = 1; j < 10; ++j) {
            const double uv[2] = {i / 10.0, j / 10.0};
            double p[3], ru[3], rv[3], ruu[3], ruv[3], rvv[3];
            // Only interior nodes are sampled. A node that cannot be evaluated, or where the
            // normal vanishes, is left out instead of spoiling the average.
            if (!kx_SurfacePtLevel2(base, uv, p, ru, rv, ruu, ruv, rvv)) continue;
            double n[3] = {ru[1] * rv[2] - ru[2] * rv[1], ru[2] * rv[0] - ru[0] * rv[2],
                           ru[0] * rv[1] - ru[1] * rv[0]};
            const double nl = std::hypot(n[0], n[1], n[2]);
            if (!(nl > 0)) continue;
            for (double &c : n)
                c /= nl;
            const double E = ru[0] * ru[0] + ru[1] * ru[1] + ru[2] * ru[2];
            const double G = rv[0] * rv[0] + rv[1] * rv[1] + rv[2] * rv[2];
            const double L2 = ruu[0] * n[0] + ruu[1] * n[1] + ruu[2] * n[2];
            const double N2 = rvv[0] * n[0] + rvv[1] * n[1] + rvv[2] * n[2];
            // L2 / E is the normal curvature along u. It is counted only where the u derivative is
            // longer than a thousandth of the object size, because a smaller E would blow up the
            // quotient. The v direction is treated the same way, with its own count.
            if (E > 1e-6 * size * size) {
                su += (L2 / E) * (L2 / E);
                ++nu;
            }
            if (G > 1e-6 * size * size) {
                sv += (N2 / G) * (N2 / G);
                ++nv;
            }
        }
    double c;
    // No node gave a usable curvature, so the length ratio alone decides. A base without extent
    // along v gets a tiny value, which the limit below raises to 0.01.
    if (nu == 0 && nv == 0) {
        c = Lv > 0 ? Lu / Lv : 1e-6;
    } else {
        const double ku = nu ? std::sqrt(su / nu) : 0.0, kv = nv ? std::sqrt(sv / nv) : 0.0;
        double s = 0;
        if (ku > 0 && kv > 0)
            s = std::clamp(std::log10(ku / kv), -2.0, 2.0);
        else if (ku > 0)
            s = 2;
        else if (kv > 0)
            s = -2;
        // Curvature enters with half its logarithm, length with the full one. On a flat base s is
        // 0, so Lu / Lv = 2 gives c = 2. With equal lengths and ku / kv = 100, s is 2 and c is 10.
        // The clamps on s and r keep the exponent between -2 and 2.
        c = std::pow(10.0, 0.5 * s + r);
    }
    if (c <= 0.01) return 0.01;
    if (c >= 100) return 100;
    return c;
}

struct TabPoint {
    double uv[2];
    double xyz[3];
    bool corner;
};

// Appends the points of one segment in loop direction (its end point is the
// next segment's start and is left out). 0 after a support error.
int tabulateSegment(kx_OBJ o, TrimSegment *s, int mode, double c, double L, std::vector<TabPoint> &out) {
    const int n = s->rows();
    const bool rev = s->reversed();
    auto row = [&](int i) {
        TabPoint t;
        t.uv[0] = s->u(i);
        t.uv[1] = s->v(i);
        for (int k = 0; k < 3; ++k)
            t.xyz[k] = kx::A3(&s->table, i, 0, k + 1);
        t.corner = false;
        return t;
    };
    // A reversed segment starts at its last table row. This point is always marked as a corner,
    // and for a magnet or ring it is the only point.
    TabPoint first = row(rev ? n : 0);
    first.corner = true;
    out.push_back(first);
    if (s->kind == 1) return 1;
    // Spans between breaks, in loop direction (parameter walked from the
    // loop-start end; a reversed segment uses 1 - t).
    std::vector<double> breaks{0.0};
    const int nb = kx_NumSnakeBreaks(s->obj, -1);
    for (int i = 1; i <= nb; ++i) {
        const s_Break *br = kx_GetSnakeBreak(s->obj, -1, i);
        // Only breaks of order 0 or 1 become corners. Those within 1e-9 of an end are dropped,
        // since 0 and 1 are already in the list and a second entry would make an empty span.
        if (br && br->order <= 1 && br->t > 1e-9 && br->t < 1 - 1e-9)
            breaks.push_back(rev ? 1 - br->t : br->t);
    }
    breaks.push_back(1.0);
    std::sort(breaks.begin(), breaks.end());
    // Points between the table's rows: their places in `out` and their
    // parameters, evaluated together once the segment is walked (each
    // point's bits are those it has on its own).
    std::vector<size_t> at;
    std::vector<double> params;
    // Appends a placeholder to keep the loop order and notes its index; the coordinates are filled
    // in after the walk. w runs in loop direction, whereas the stored parameter is the segment's
    // own, hence 1 - w when reversed.
    auto pointAt = [&](double w, bool corner) {
        at.push_back(out.size());
        params.push_back(rev ? 1 - w : w);
        TabPoint t{};
        t.corner = corner;
        out.push_back(t);
    };
    for (size_t k = 0; k + 1 < breaks.size(); ++k) {
        const double w0 = breaks[k], w1 = breaks[k + 1];
        if (mode == 1 && n > 0) {
            // Span length in the metric over the table rows it covers.
            auto uvAt = [&](double w) {
                const double t = rev ? 1 - w : w;
                const int i = std::clamp(int(std::lround(t * n)), 0, n);
                return std::pair<double, double>(s->u(i), s->v(i));
            };
            double len = 0;
            // The row range is rounded outwards so that it covers the whole span. With n = 10 and
            // a span from 0.25 to 0.5 it runs from row 2 to row 5, which can only make the
            // estimated length too long, not too short.
            const int i0 = int(std::floor(n * w0)), i1 = int(std::ceil(n * w1));
            auto prev = uvAt(double(i0) / n);
            for (int i = i0 + 1; i <= i1; ++i) {
                auto cur = uvAt(double(i) / n);
                const double du = cur.first - prev.first, dv = cur.second - prev.second;
                len += std::sqrt(du * du * c + dv * dv / c);
                prev = cur;
            }
            // The span is cut into equal parameter steps, enough that the average step is no
            // longer than L. A length of 2.5 with L = 1 gives E = 3 and two new points, at one and
            // two thirds of the span.
            const int E = L > 0 ? int(std::ceil(len / L)) : 1;
            for (int m = 1; m < E; ++m)
                pointAt(w0 + m * (w1 - w0) / E, false);
        } else if (mode == 2 || mode == 3) {
            // Takes existing table rows: each one in mode 3, every step-th one in mode 2. The step
            // is kept at 1 or more so the loop advances. In any mode other than 1, 2 and 3 only
            // the start and the breaks are tabulated.
            const int step = mode == 3 ? 1 : std::max(kxi::intOf(s->obj, 1), 1);
            for (int i = 0; i <= n; i += step) {
                const double w = double(i) / n;
                // Rows at a span's ends are skipped, because the start point or a corner already
                // stands there.
                if (w > w0 + 1e-6 && w < w1 - 1e-6) out.push_back(row(rev ? n - i : i));
            }
        }
        // A break between two spans becomes a corner. The last span adds none, because its end is
        // the start of the next segment.
        if (k + 2 < breaks.size()) pointAt(w1, true);
    }
    if (params.empty()) return 1;
    const int np = int(params.size());
    std::vector<double> uv(size_t(np) * 2), xyz(size_t(np) * 3);
    kx_OBJ host = nullptr;
    if (!kx_EvalSnake(s->obj, params.data(), np, 0, 0, &host, uv.data()) ||
        !kx_EvalCurve(s->obj, params.data(), np, 0, 0, xyz.data()))
        return supportFail(o, s->obj);
    for (size_t j = 0; j < at.size(); ++j) {
        TabPoint &t = out[at[j]];
        t.uv[0] = uv[2 * j];
        t.uv[1] = uv[2 * j + 1];
        for (int k = 0; k < 3; ++k)
            t.xyz[k] = xyz[3 * j + size_t(k)];
    }
    return 1;
}

// Same sign rule as TrimLoop::signedArea(), but without a wrap-around: row b must repeat row a.
double rowArea(const s_Array *uv, int a, int b) {
    double area = 0;
    for (int i = a; i < b; ++i)
        area -= (kx::A2(uv, i, 2) + kx::A2(uv, i + 1, 2)) * (kx::A2(uv, i + 1, 1) - kx::A2(uv, i, 1)) / 2;
    return area;
}

int tabulate(kx_OBJ o, kx_OBJ base, TrimBoundary *b) {
    // Written as a negated test so that a NaN is worked out again as well as the initial -1. A
    // value taken over from an earlier boundary is kept.
    if (!(b->aspect >= 0)) b->aspect = aspectFactor(base);
    const double c = b->aspect;
    const double L = kx_TrimSurfEdgeLength(b, std::max(kxi::intOf(o, 6), 1));
    const int mode = kxi::intOf(o, 5);
    // The outer loop goes first, so index 0 below means "outer" and its rows lead the tables.
    std::vector<TrimLoop *> loops{&b->outer};
    loops.insert(loops.end(), b->inner.begin(), b->inner.end());
    std::vector<std::vector<TabPoint>> pts(loops.size());
    for (size_t k = 0; k < loops.size(); ++k) {
        for (TrimSegment *s : loops[k]->segs)
            if (!tabulateSegment(o, s, mode, c, L, pts[k])) return 0;
    }
    int M = 0;
    for (auto &p : pts)
        M += int(p.size()) + 1;
    if (kx_Redim(&b->uv, 2, 1, M, 1, 2) != 0 || kx_Redim(&b->xyz, 2, 1, M, 1, 3) != 0)
        return fail(o, KX_ERR_OUT_OF_MEMORY);
    // Both lists are emptied because the loop below only appends.
    kx_RedimSDAI(&b->starts, 0);
    kx_RedimSDAI(&b->corners, 0);
    int r = 1;
    for (size_t k = 0; k < loops.size(); ++k) {
        const int start = r;
        kx_AppendToSDAI(&b->starts, start);
        std::vector<TabPoint> &lp = pts[k];
        lp.push_back(lp.front());
        lp.back().corner = false;
        // Reverse in place when the tabulated polygon runs the wrong way.
        const int last = start + int(lp.size()) - 1;
        for (size_t i = 0; i < lp.size(); ++i) {
            kx::A2(&b->uv, start + int(i), 1) = lp[i].uv[0];
            kx::A2(&b->uv, start + int(i), 2) = lp[i].uv[1];
        }
        const double area = rowArea(&b->uv, start, last);
        // The first and last entries are the same point and stay in place, so the loop still
        // begins at the same corner: A B C A becomes A C B A. The outer loop must end up with
        // positive area and the inner ones with negative area.
        if ((k == 0 && area < 0) || (k > 0 && area > 0)) std::reverse(lp.begin() + 1, lp.end() - 1);
        for (size_t i = 0; i < lp.size(); ++i, ++r) {
            kx::A2(&b->uv, r, 1) = lp[i].uv[0];
            kx::A2(&b->uv, r, 2) = lp[i].uv[1];
            for (int d = 0; d < 3; ++d)
                kx::A2(&b->xyz, r, d + 1) = lp[i].xyz[d];
            // Corner numbers leave out the closing duplicates of earlier loops.
            if (lp[i].corner) {
                // Suppose the outer loop has 4 points. With its closing copy it fills rows 1 to 5,
                // so the first inner loop starts at row 6. Its first corner gets number 6 - 1 = 5,
                // as if the closing row did not exist.
                const int num = r - int(k);
                if (kx_LookUpSDAI(&b->corners, num) < 0) kx_AppendToSDAI(&b->corners, num);
            }
        }
    }
    return 1;
}

} // namespace

// Returns the code without setting it on the object; the caller does that. The base is written to
// baseOut before the checks, so it may be set even when an error is returned. Each boundary
// support must have this very base object as its host.
int checkTrimSurfSupports(kx_OBJ o, kx_OBJ *baseOut) {
    kx_OBJ base = kx_GetTrimSurfBaseSurf(o);
    if (baseOut) *baseOut = base;
    if (!base) return kx_ReportSupportError(o, support(o, 0));
    if (kx_GetObjectType(base) == KX_TYPE_TRIMSURF) return KX_ERR_TRIMSURF_AS_SUPPORT;
    const int n = kx_NSupports(o);
    for (int i = 1; i < n; ++i) {
        kx_OBJ sup = support(o, i);
        kx_OBJ host = sup ? kx_GetObjectHost(sup, 2) : nullptr;
        if (!host) return kx_ReportSupportError(o, sup);
        if (host != base) return KX_ERR_TRIMSURF_DIFFERENT_SURFACES;
    }
    return 0;
}

namespace {

// The points in one list through the exact form's point kernel: false for a
// base without an exact form (or not valid, or being evaluated) and when a
// weight sum vanishes.
bool exactBasePoints(kx_OBJ base, const double *pu, const double *pv, int n, double *out) {
    if (n <= 0 || !base || kx_IsSystemObject(base) || !kx_GetObjectValid(base) || kxi::evaluating(base))
        return false;
    const NURBSurface *form = kxi::exactSurfaceForm(base);
    if (!form) return false;
    // The kernel reads the parameters and writes the points where they
    // are: arrays that only describe the caller's storage. (After a failure
    // the caller goes point by point and reads none of what was written.)
    int32_t lo1[1] = {0}, hi1[1] = {n - 1}, lo2[2] = {0, 1}, hi2[2] = {n - 1, 3};
    const s_Array U{kx_ARRAY_REAL, 1, lo1, hi1, const_cast<double *>(pu)};
    const s_Array V{kx_ARRAY_REAL, 1, lo1, hi1, const_cast<double *>(pv)};
    s_Array R{kx_ARRAY_REAL, 2, lo2, hi2, out};
    return kx_NURBSurfEvalPoints(form, &U, &V, 0, &R, nullptr, nullptr) == 0;
}

} // namespace

// Stops at the first point that cannot be evaluated, so out may be only partly filled when the
// result is false.
bool basePointsAt(kx_OBJ base, const double *pu, const double *pv, int n, double *out) {
    if (exactBasePoints(base, pu, pv, n, out)) return true;
    for (int i = 0; i < n; ++i) {
        const double uv[2] = {pu[i], pv[i]};
        if (!kx_SurfacePt(base, uv, out + 3 * size_t(i))) return false;
    }
    return true;
}

int buildTrimSurfBoundary(kx_OBJ o, TrimBoundary *b) {
    kx_OBJ base = nullptr;
    if (const int code = checkTrimSurfSupports(o, &base)) return fail(o, code);
    const int n = kx_NSupports(o);
    if (n < 2) return fail(o, KX_ERR_TRIMSURF_OUTER_LOOP_ZERO_AREA);
    std::vector<TrimSegment *> segs;
    // Frees on every return the segments still listed in segs. Entries handed over to a loop have
    // been set to null, and deleting null does nothing.
    struct Owner {
        std::vector<TrimSegment *> &s;
        ~Owner() {
            for (TrimSegment *p : s)
                delete p;
        }
    } owner{segs};
    for (int i = 1; i < n; ++i) {
        segs.push_back(new TrimSegment);
        if (!fillSegment(o, base, support(o, i), segs.back())) return 0;
    }

    // Join the segments into loops: a reversed flag and a loop number each.
    const size_t ns = segs.size();
    std::vector<char> rev(ns, 0);
    std::vector<int> loopOf(ns, 0);
    auto startOf = [&](size_t i) { return rev[i] ? segs[i]->end : segs[i]->start; };
    auto endOf = [&](size_t i) { return rev[i] ? segs[i]->start : segs[i]->end; };
    int nloops = 0;
    size_t loopFirst = 0;
    char text[96];
    // The direction of a loop's first segment follows from the next one: of the four end pairings
    // within the tolerance the closest wins, and pairings 2 and 3, which leave from the start,
    // reverse it. If this one runs (1,0) to (0,0) and the next starts at (1,0), d[2] is 0 and it
    // is turned. Without a match it stays forwards.
    auto beginLoop = [&](size_t i) {
        rev[i] = 0;
        if (i + 1 < ns) {
            const TrimSegment *a = segs[i], *nx = segs[i + 1];
            const double d[4] = {dist(a->end, nx->start), dist(a->end, nx->end), dist(a->start, nx->start),
                                 dist(a->start, nx->end)};
            int best = -1;
            for (int k = 0; k < 4; ++k)
                if (d[k] <= kJoinTol && (best < 0 || d[k] < d[best])) best = k;
            if (best >= 2) rev[i] = 1;
        }
        loopFirst = i;
        loopOf[i] = ++nloops;
    };
    for (size_t i = 0; i < ns; ++i) {
        if (i == 0) {
            beginLoop(i);
            continue;
        }
        const double *pe = endOf(i - 1);
        const double ds = dist(pe, segs[i]->start), de = dist(pe, segs[i]->end);
        // Joining is tried before closing, so a segment that touches the chain's end extends the
        // loop even if the loop is already closed. It is reversed when its end is the nearer one,
        // or equally near.
        if (ds <= kJoinTol || de <= kJoinTol) {
            rev[i] = (de <= kJoinTol && (ds > kJoinTol || de <= ds)) ? 1 : 0;
            loopOf[i] = nloops;
            continue;
        }
        const double closeGap = dist(pe, startOf(loopFirst));
        if (closeGap <= kJoinTol) {
            beginLoop(i);
            continue;
        }
        std::snprintf(text, sizeof text, "%s", loopGapDetails(int(i), int(i + 1), std::min(ds, de)).c_str());
        return fail(o, KX_ERR_TRIMSURF_LOOPS_NOT_CLOSED, text);
    }
    // Every loop must close.
    for (int l = 1; l <= nloops; ++l) {
        // The pass above tests closure only when a new loop begins, so the last loop has not been
        // tested yet. For a loop of one segment first equals last, and its own two ends must meet.
        size_t first = ns, last = 0;
        for (size_t i = 0; i < ns; ++i)
            if (loopOf[i] == l) {
                first = std::min(first, i);
                last = std::max(last, i);
            }
        const double gap = dist(endOf(last), startOf(first));
        if (gap > kJoinTol) {
            std::snprintf(text, sizeof text, "%s",
                          loopGapDetails(int(last + 1), int(first + 1), gap).c_str());
            return fail(o, KX_ERR_TRIMSURF_LOOPS_NOT_CLOSED, text);
        }
    }

    // Loop records: short pieces inside a chain only join their neighbours.
    std::vector<TrimLoop *> loops;
    struct LoopOwner {
        std::vector<TrimLoop *> &l;
        ~LoopOwner() {
            for (TrimLoop *p : l)
                delete p;
        }
    } loopOwner{loops};
    for (int l = 1; l <= nloops; ++l) {
        auto *loop = new TrimLoop;
        loops.push_back(loop);
        size_t count = 0;
        for (size_t i = 0; i < ns; ++i)
            count += loopOf[i] == l;
        for (size_t i = 0; i < ns; ++i) {
            if (loopOf[i] != l || !segs[i]) continue;
            // A skipped piece stays in segs and is freed by owner. A loop made of one short piece,
            // such as a single magnet, is kept; a loop of several pieces that are all short ends
            // up empty and is refused below.
            if (segs[i]->length <= kJoinTol && count > 1) continue;
            if (rev[i]) segs[i]->reverse();
            loop->segs.push_back(segs[i]);
            segs[i] = nullptr;
        }
        if (loop->segs.empty()) return fail(o, KX_ERR_TRIMSURF_OUTER_LOOP_ZERO_AREA);
        double w = 0, cu = 0, cv = 0;
        for (TrimSegment *s : loop->segs) {
            w += s->length;
            cu += s->length * s->centre[0];
            cv += s->length * s->centre[1];
        }
        if (w > 0) {
            loop->centre[0] = cu / w;
            loop->centre[1] = cv / w;
        } else {
            loop->centre[0] = loop->segs.back()->centre[0];
            loop->centre[1] = loop->segs.back()->centre[1];
        }
        loop->kind = 2;
        // Needs the segments and the centre set above. The radius keeps its initial -1 unless the
        // centre is classified as 1.
        if (classifyPtWrtLoop(*loop, loop->centre, nullptr, 0.0, nullptr) == 1)
            loop->radius = distanceToLoop(*loop, loop->centre);
    }

    // Outer loop: the largest absolute area (the earlier on ties).
    size_t outer = 0;
    // The comparison is strict, so an equal area does not displace the earlier loop.
    for (size_t k = 1; k < loops.size(); ++k)
        if (std::fabs(loops[k]->signedArea()) > std::fabs(loops[outer]->signedArea())) outer = k;
    for (size_t k = 0; k < loops.size(); ++k) {
        TrimLoop *l = loops[k];
        l->signedArea();
        if (k == outer) {
            if (l->area < 0) l->reverse();
            // Ownership of the segments moves to b and the emptied record is deleted by loopOwner.
            // The polyline and box caches are not carried over; b->outer builds its own on demand.
            // The area is copied after any reversal, so its sign fits the new direction.
            b->outer.segs.swap(l->segs);
            b->outer.kind = l->kind;
            b->outer.centre[0] = l->centre[0];
            b->outer.centre[1] = l->centre[1];
            b->outer.radius = l->radius;
            b->outer.area = l->area;
            b->outer.areaSet = true;
        } else {
            if (l->area > 0) l->reverse();
            b->inner.push_back(l);
            // b->inner owns the loop from here on, so the entry is cleared to keep loopOwner from
            // deleting it.
            loops[k] = nullptr;
        }
    }
    // The loops already belong to b, so when validation or tabulation fails they are freed with
    // it.
    if (!validateLoops(o, b)) return 0;
    return tabulate(o, base, b);
}

} // namespace kxtopo

extern "C" {

// Support 0 may be a surface or a magnet or ring on one; in the second case the host surface is
// the base.
kx_OBJ kx_GetTrimSurfBaseSurf(kx_OBJ o) {
    if (!o) return nullptr;
    kx_OBJ s = kxtopo::support(o, 0);
    if (!s || kx_IsSystemObject(s)) return nullptr;
    const char sub = kx_GetTypeSubClass(kx_GetObjectType(s));
    if (sub == 's') return s;
    if (sub == 'm' || sub == 'r') return kx_GetObjectHost(s, 2);
    return nullptr;
}

double kx_TrimSurfEdgeLength(const TrimBoundary *cb, int nWanted) {
    if (!cb) return 0;
    // The area and box functions fill their caches on first use, so the constness has to be cast
    // away although the geometry does not change.
    auto *b = const_cast<TrimBoundary *>(cb);
    // Inner loops have negative area, so the sum is the kept area. For a full unit square and N =
    // 100 the result is sqrt(1 / 43.3), about 0.152. If holes left only 0.005, e would be 0.0107
    // and the lower limit 0.1 * h = 0.0152 would apply, which keeps thin regions from asking for
    // extremely short edges.
    double A = b->outer.signedArea();
    for (TrimLoop *l : b->inner)
        A += l->signedArea();
    const double *box = b->outer.boundingBox();
    const double S = 0.5 * ((box[2] - box[0]) + (box[3] - box[1]));
    const int N = std::max(nWanted, 1);
    const double qe = A / 0.433 / N, qh = S * S / 0.433 / N;
    const double e = qe > 0 ? std::sqrt(qe) : 0.0, h = qh > 0 ? std::sqrt(qh) : 0.0;
    return std::max(e, 0.1 * h);
}

kx_OBJ kx_GetTrimSegmentObject(const TrimSegment *seg) { return seg ? seg->obj : nullptr; }

// The pointers handed out refer to arrays inside the boundary, so they must not outlive it. The
// result is the number of inner loops, or -1 without a boundary; each output may be null if it is
// not wanted.
int kx_GetTrimBoundaryTables(const TrimBoundary *b, const s_Array **uv, const s_Array **xyz,
                             const SDAI **starts, const SDAI **corners) {
    if (!b) return -1;
    if (uv) *uv = &b->uv;
    if (xyz) *xyz = &b->xyz;
    if (starts) *starts = &b->starts;
    if (corners) *corners = &b->corners;
    return int(b->inner.size());
}

} // extern "C"
