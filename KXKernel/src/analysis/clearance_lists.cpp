// Clearance lists: every node of a wireframe's (or contours object's) table
// chain, or every point object of a list, measured against one target and
// written line by line with a summary; and the polyline helpers that
// interpolate in a tabulated point sequence and find its nearest place.
#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/report_writer.h"
#include "kxkernel/access.h"
#include "kxkernel/clearance.h"
#include "kxkernel/contours.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "math/work_progress.h"

namespace {

// The class a target is measured as: the default object counts as a point.
int targetClass(kx_OBJ target) {
    // The default object is tested first, so the other two calls are not made with it. System
    // planes come next, ahead of the general class lookup.
    if (target == kx_DEFAULTOBJECT) return KX_CLASS_POINT;
    if (kx_WhichSystemPlane(target)) return KX_CLASS_PLANE;
    return kx_GetObjectClass(target);
}

// "%8.2e"
std::string shortExp(double v) {
    kxi::ReportWriter w;
    w.scientific(v, 2, 8);
    std::string s = w.str();
    // Lower-cases the exponent mark, so that an E from the writer is printed as e. Digits, signs
    // and padding are not letters and pass through.
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Running totals of a listing: n counts the points, sum serves the mean and sum2, the sum of
// squares, serves the rms.
struct Sums {
    int n = 0;
    double sum = 0, sum2 = 0;
};

// Measures one point and writes its line: the distance (0 for a failed
// measurement, which still counts).
void measureLine(kxi::ReportWriter *w, int cls, int pen, int places, kx_OBJ target, const double *targetPoint,
                 const double p[3], Sums &sums) {
    double d = 0;
    bool ok = true;
    double extra[4] = {0, 0, 0, 0};
    int facet = 0;
    switch (cls) {
    case KX_CLASS_POINT:
        // The caller passes a null point when the target point could not be evaluated. The points
        // of that listing are then marked as errors and count as distance 0.
        if (!targetPoint) {
            ok = false;
            break;
        }
        d = std::sqrt((p[0] - targetPoint[0]) * (p[0] - targetPoint[0]) +
                      (p[1] - targetPoint[1]) * (p[1] - targetPoint[1]) +
                      (p[2] - targetPoint[2]) * (p[2] - targetPoint[2]));
        break;
    case KX_CLASS_CURVE:
        // The measuring calls report success in opposite ways: the curve and plane calls return
        // nonzero for success, the surface and mesh calls return 0. Keep each comparison with its
        // own call.
        ok = kx_ClearancePointCurve(nullptr, p, target, &d, &extra[0]) != 0;
        break;
    case KX_CLASS_SURFACE:
        ok = kx_ClearancePointSurface(nullptr, p, target, &d, extra, nullptr) == 0;
        break;
    case KX_CLASS_PLANE:
    case KX_CLASS_FRAME:
        ok = kx_ClearancePointPlane(p, target, &d) != 0;
        break;
    case KX_CLASS_TRIMESH: {
        TMLocn l{};
        ok = kx_ClearancePointTriMesh(nullptr, p, target, &d, &l, nullptr) == 0;
        facet = l.facet;
        for (int k = 0; k < 3; ++k)
            extra[k] = l.weights[k];
        break;
    }
    default:
        ok = false;
        break;
    }
    // A failed point still raises n, so it pulls the mean and rms down. Distances 3 and 4 with one
    // failure give an rms of sqrt(25/3), about 2.89, where the two good points alone would give
    // 3.54.
    if (!ok) d = 0;
    ++sums.n;
    sums.sum += d;
    sums.sum2 += d * d;
    // Without a writer the point is added to the sums and nothing is printed. The conforming
    // objective uses the lists this way, by passing no file.
    if (!w) return;
    w->integer(pen, 3).text("\t").fixed(p[0], 3, 8).text(" ").fixed(p[1], 3, 8).text(" ").fixed(p[2], 3, 8);
    // A class outside this list gets the pen and coordinates with neither a distance nor an error
    // mark, which matches header(), where such a class has no column titles.
    const bool known = cls == KX_CLASS_POINT || cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME ||
                       cls == KX_CLASS_CURVE || cls == KX_CLASS_SURFACE || cls == KX_CLASS_TRIMESH;
    if (known && !ok)
        w->text("  (error)");
    else if (known) {
        // The order of the columns from here on must follow the titles in header(): the distance,
        // then t for a curve, u and v for a surface, or the facet and three weights for a mesh.
        w->text(" ").fixed(d, places, 8);
        if (cls == KX_CLASS_CURVE) w->text(" ").fixed(extra[0], 3, 8);
        if (cls == KX_CLASS_SURFACE) w->text(" ").fixed(extra[0], 3, 8).text(" ").fixed(extra[1], 3, 8);
        if (cls == KX_CLASS_TRIMESH) {
            w->text(" ").integer(facet, 5);
            for (int k = 0; k < 3; ++k)
                w->text(" ").fixed(extra[k], 3, 8);
        }
    }
    w->endLine();
}

// Writes the class number on a line of its own and then the column titles for that class. A class
// without titles gets the number alone.
void header(kxi::ReportWriter &w, int cls) {
    w.integer(cls).endLine();
    switch (cls) {
    case KX_CLASS_POINT:
    case KX_CLASS_PLANE:
    case KX_CLASS_FRAME:
        w.text(" pen      X        Y        Z        d").endLine();
        break;
    case KX_CLASS_CURVE:
        w.text(" pen      X        Y        Z        d        t").endLine();
        break;
    case KX_CLASS_SURFACE:
        w.text(" pen      X        Y        Z        d        u        v").endLine();
        break;
    case KX_CLASS_TRIMESH:
        w.text(" pen      X        Y        Z        d       jtri     u        v        w").endLine();
        break;
    default:
        break;
    }
}

// An empty listing gives 0 instead of dividing by zero. The test m > 0 also turns a NaN into 0,
// since a NaN fails the comparison.
double rms(const Sums &s) {
    if (s.n == 0) return 0;
    const double m = s.sum2 / s.n;
    return m > 0 ? std::sqrt(m) : 0.0;
}

// Classes other than a point need no target coordinates: they return true with p at zero, and the
// measuring calls take the target object itself.
bool evalTargetPoint(kx_OBJ target, int cls, double p[3]) {
    p[0] = p[1] = p[2] = 0;
    if (cls != KX_CLASS_POINT) return true;
    return kx_EvalPoint(target, p) != 0;
}

// One listing of clearances to a target: the target's class and point, the
// model's places, the report (headed, when there is a file) and the sums.
struct Listing {
    kx_OBJ target;
    int cls;
    // Must stay declared before tpOk. Members are initialised in declared order, so the zeroes go
    // in first and evalTargetPoint then fills them; the other way round the zeroes would wipe the
    // evaluated point.
    double tp[3] = {0, 0, 0};
    bool tpOk;
    int places;
    kxi::ReportWriter w;
    // Points at this object's own writer, or is null when there is no file. A copied Listing would
    // still point at the writer of the one it was copied from.
    kxi::ReportWriter *out;
    Sums sums;
    // The points measured are the work counted for the host's progress
    // record.
    kxi::ProgressMeter meter{size_t(1) << 10};

    // The number of decimal places comes from the given model, or from the source object's model
    // when model is null.
    Listing(kx_MODEL model, kx_OBJ source, kx_OBJ target_, FILE *file)
        : target(target_), cls(targetClass(target_)), tpOk(evalTargetPoint(target_, cls, tp)),
          places(kx_GetModelPlaces(model ? model : kx_GetObjectModel(source))), w(file),
          out(file ? &w : nullptr) {
        if (out) header(w, cls);
    }
    // Measures one point; false once the listing is to stop.
    bool measure(int colour, const double *q) {
        // The meter is asked before the work is done, so the point at which the listing stops is
        // neither measured nor counted in the sums.
        if (meter.add()) return false;
        measureLine(out, cls, colour, places, target, tpOk ? tp : nullptr, q, sums);
        return true;
    }
    // The answer of a stopped listing; its report ends with a line saying so.
    double stopped() {
        if (out) {
            w.text("stopped before it finished").endLine();
            w.flush();
        }
        // An rms cannot be negative, so the negated error code is distinct from a result. Callers
        // must test for a value below 0 before using the clearance; pointSetObjective does so.
        return -double(KX_ERR_EVALUATION_STOPPED);
    }
};

} // namespace

void kx_PrintClearanceHeader(FILE *file, int cls) {
    if (!file) return;
    kxi::ReportWriter w(file);
    header(w, cls);
    w.flush();
}

// Returns the rms distance of the wireframe's points to the target, 0 for a null object or target,
// or a negative code when stopped. The table is brought up to date first, because the nodes are
// read from it.
double kx_WireFrameClearance(kx_MODEL model, kx_OBJ object, kx_OBJ target, FILE *file) {
    if (!object || !target) return 0;
    Listing at(model, object, target, file);
    const Sums &sums = at.sums;
    if (!kx_ForceValidTable(object)) {
        // A wireframe whose evaluation was stopped has no nodes to list.
        if (kx_GetObjectError(object) == KX_ERR_EVALUATION_STOPPED) return at.stopped();
        kx_Assert("ok", "KXClearance", __LINE__);
    }
    const int nodes = kx_GetTableChainNumNodes(object);
    if (nodes == 0) kx_Assert("node", "KXClearance", __LINE__);
    for (int node = 0; node < nodes; ++node) {
        const TableChain *n = kx_GetObjectTableChainNode(object, node);
        if (!n) continue;
        for (int l = 0; l < n->lines; ++l) {
            // The pen of a line's later points: its stored colour less one
            // (0 when none is stored).
            const int colour = n->line && n->line[l].color != 0 ? n->line[l].color - 1 : 0;
            int count = 0, stride = 0;
            const double *p = kx_GetTableChainNodeLine(object, node, l, &count, &stride);
            for (int k = 0; p && k < count; ++k) {
                // The stride is counted in doubles, since it is added to a double pointer: with
                // stride 3, point 2 starts at p + 6.
                const double *q = p + size_t(stride) * size_t(k);
                // The first point of a line is listed with pen 0 and the later ones with the
                // line's colour, so the report shows where a new line begins.
                if (!at.measure(k == 0 ? 0 : colour, q)) return at.stopped();
            }
        }
    }
    const double r = rms(sums);
    if (at.out) {
        const double mean = sums.n ? sums.sum / sums.n : 0.0;
        at.w.endLine()
            .text("count: ")
            .integer(sums.n)
            .text("  mean: ")
            .text(shortExp(mean))
            .text("  rms: ")
            .text(shortExp(r));
        // The logarithm of 0 is not finite, so this part is left out for an rms of 0. An rms of
        // 0.01 is shown as -2.00.
        if (r > 0) at.w.text("  log rms: ").fixed(std::log10(r), 2, 1);
        at.w.endLine();
        at.w.flush();
    }
    return r;
}

// Measures the point objects of a list and returns their rms, 0 when none qualifies. Unlike the
// wireframe listing, the report ends after the last point line, without count or mean.
double kx_PointListClearance(kx_MODEL model, kx_OBJ list, kx_OBJ target, FILE *file) {
    if (!list || !target) return 0;
    Listing at(model, list, target, file);
    const int n = kx_NSupports(list);
    for (int i = 0; i < n; ++i) {
        kx_OBJ o = nullptr;
        // Supports that are absent, are not points or cannot be evaluated are passed over without
        // being counted. A point that evaluates but fails to measure does count, with distance 0.
        if (kx_GetObjectSup(list, i, &o) != 0 || !o || kx_GetObjectClass(o) != KX_CLASS_POINT) continue;
        double p[3];
        if (!kx_EvalPoint(o, p)) continue;
        if (!at.measure(0, p)) return at.stopped();
    }
    if (at.out) at.w.flush();
    return rms(at.sums);
}

// Row i of the table stands at t = i / n, and ext further rows lie beyond either end, so rows -ext
// to n + ext must exist. With n = 4 and t = 0.6, n * t is 2.4: segment 2 and f = 0.4 give 0.6 of
// row 2 plus 0.4 of row 3.
void kx_PolyLineEval(int n, int ext, int dim, const s_Array *points, double t, double *out) {
    if (!points || !out || n <= 0) return;
    const int c0 = points->lower[1];
    int i = int(n * t);
    // Keeps both i and i + 1 inside the table. With n = 4, ext = 0 and t = 1, i drops from 4 to 3
    // and f becomes 1, which gives row 4 exactly. A larger t extends the last segment in a
    // straight line.
    i = std::clamp(i, -ext, n + ext - 1);
    const double f = (n + ext == -ext) ? 0.0 : n * t - i;
    for (int k = 0; k < dim; ++k)
        out[k] = (1 - f) * kx::A2(points, i, c0 + k) + f * kx::A2(points, i + 1, c0 + k);
}

// Returns the distance and, if t is given, the parameter of the nearest place, on the same scale
// as kx_PolyLineEval. The rows are tried first and the insides of the segments after them, so
// corners need no special case.
double kx_PolyLineProxPoint(int n, int ext, int dim, const s_Array *points, const double *point, double *t) {
    if (!points || !point || n <= 0) return 0;
    const int c0 = points->lower[1];
    double best = 0, bt = 0;
    for (int i = -ext; i <= n + ext; ++i) {
        double d2 = 0;
        for (int k = 0; k < dim; ++k) {
            const double d = point[k] - kx::A2(points, i, c0 + k);
            d2 += d * d;
        }
        // The first row seeds the search. The strict comparison keeps the earlier row when two are
        // equally near.
        if (i == -ext || d2 < best) {
            best = d2;
            bt = double(i) / n;
        }
    }
    for (int i = -ext; i < n + ext; ++i) {
        double len2 = 0, proj = 0;
        for (int k = 0; k < dim; ++k) {
            const double e = kx::A2(points, i + 1, c0 + k) - kx::A2(points, i, c0 + k);
            len2 += e * e;
            proj += (point[k] - kx::A2(points, i, c0 + k)) * e;
        }
        // A segment of no length would divide by zero below. Its end rows were already tried in
        // the first pass, so nothing is lost.
        if (len2 <= 0) continue;
        // The foot of the perpendicular as a fraction of the segment. From (0,0) to (4,0) with the
        // point (1,3), proj is 4 and len2 is 16, so f = 0.25 and the distance is 3.
        const double f = proj / len2;
        // A foot outside the segment is skipped, because the rows cover the ends. The first
        // segment also accepts f <= 0, so there the line is extended backwards and t can fall
        // below -ext / n.
        if (!((f > 0 && f < 1) || (i == -ext && f < 1))) continue;
        double d2 = 0;
        for (int k = 0; k < dim; ++k) {
            const double x = (1 - f) * kx::A2(points, i, c0 + k) + f * kx::A2(points, i + 1, c0 + k);
            d2 += (point[k] - x) * (point[k] - x);
        }
        if (d2 < best) {
            best = d2;
            bt = (i + f) / n;
        }
    }
    if (t) *t = bt;
    return best > 0 ? std::sqrt(best) : 0.0;
}
