// Boundary representation of a set of surfaces: one face per surface, its
// loops of edges (the four sides of an untrimmed surface, or the trim
// curves of a trimmed one), and the contacts between every pair of edges of
// faces whose boxes meet. Vertices are shared across faces through an
// R-tree of their points.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/bbox.h"
#include "kxkernel/brep.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/naming.h"
#include "kxkernel/object.h"
#include "kxkernel/rtree.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/undo.h"
#include "topology/brep_internal.h"
#include "topology/trim_internal.h"

namespace kxtopo {

// ---- Curve overlap ----

namespace {

double dist2(const double a[3], const double b[3]) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

bool at(kx_OBJ c, double t, double p[3]) { return kx_CurvePt(c, t, p) != 0; }

} // namespace

// Arc length from t0 to t1 by 64 chords (negative when t1 < t0). The 65
// points are evaluated in one call: one point at a time, the evaluation's
// set-up cost most of the B-rep build.
double arcLength(kx_OBJ c, double t0, double t1) {
    constexpr int kChords = 64;
    double ts[kChords + 1], p[3 * (kChords + 1)];
    for (int k = 0; k <= kChords; ++k)
        ts[k] = t0 + (t1 - t0) * k / kChords;
    // A failed evaluation returns 0, the same value as an empty interval. The chords are
    // inscribed, so on a curved stretch the sum falls slightly short of the true length.
    if (!kx_EvalCurve(c, ts, kChords + 1, 0, 0, p)) return 0;
    double len = 0;
    for (int k = 1; k <= kChords; ++k)
        len += std::sqrt(dist2(p + 3 * k, p + 3 * (k - 1)));
    return t1 < t0 ? -len : len;
}

namespace {
double arc(kx_OBJ c, double t0, double t1) { return arcLength(c, t0, t1); }
} // namespace

// Closest point of a curve to p: the nearest table segment, refined by a
// golden-section search on the curve. Parameter in [0, 1].
bool projectOnCurve(kx_OBJ c, const double p[3], double *t, double *d, double farther) {
    int n = 0, nv = 0;
    kx::ScopedArray table(kx_ARRAY_REAL);
    // The table has rows 0 to n with the point in columns 1 to 3, and row i is taken to lie at
    // parameter i / n. A curve without a table, or with no segment, is reported as a failure and
    // leaves t and d unset.
    if (!kx_GetFromTable(c, &n, &nv, 0, 3, &table) || n < 1) return false;
    const s_Array *tab = &table;
    int best = 0;
    double bd = 1e300, segDist = 1e300, longest = 0;
    for (int i = 0; i <= n; ++i) {
        const double q[3] = {kx::A3(tab, i, 0, 1), kx::A3(tab, i, 0, 2), kx::A3(tab, i, 0, 3)};
        const double dd = dist2(p, q);
        if (dd < bd) {
            bd = dd;
            best = i;
        }
        if (i == 0) continue;
        // Distance to the chord from the row before.
        const double r[3] = {kx::A3(tab, i - 1, 0, 1), kx::A3(tab, i - 1, 0, 2), kx::A3(tab, i - 1, 0, 3)};
        const double e[3] = {q[0] - r[0], q[1] - r[1], q[2] - r[2]},
                     w[3] = {p[0] - r[0], p[1] - r[1], p[2] - r[2]};
        const double ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        // Clamping s keeps the foot on the chord itself rather than on its extension; a chord of
        // zero length uses its first point, which avoids dividing by zero.
        const double s = ee > 0 ? std::clamp((w[0] * e[0] + w[1] * e[1] + w[2] * e[2]) / ee, 0.0, 1.0) : 0.0;
        const double x[3] = {w[0] - s * e[0], w[1] - s * e[1], w[2] - s * e[2]};
        segDist = std::min(segDist, x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        longest = std::max(longest, ee);
    }
    // Far from every chord by more than a chord's sagitta could bring it:
    // the table answer is enough for a caller who only asks "within farther?".
    const double margin = farther + 0.25 * std::sqrt(longest);
    // In this shortcut t is only the nearest row and d the distance to the nearest chord, not to
    // the curve. Since d exceeds farther, a caller that tests d against that same value still
    // decides correctly. A farther of zero or less turns the shortcut off.
    if (farther > 0 && segDist > margin * margin) {
        *t = double(best) / n;
        *d = std::sqrt(segDist);
        return true;
    }
    // The bracket reaches one row to each side of the nearest row and is cut at the curve's ends.
    // With n = 8, best = 3 gives [0.25, 0.5] and best = 0 gives [0, 0.125].
    double a = std::max(0, best - 1) / double(n), b = std::min(n, best + 1) / double(n);
    // The reciprocal of the golden ratio satisfies g * g = 1 - g, so after each cut one of the two
    // inner points is again in the right place and only one new evaluation is needed.
    const double g = 0.6180339887498949;
    auto f = [&](double s) {
        double q[3];
        // A parameter that cannot be evaluated counts as immensely far away, so it loses against a
        // neighbour that can be.
        return at(c, s, q) ? dist2(p, q) : 1e300;
    };
    double x1 = b - g * (b - a), x2 = a + g * (b - a), f1 = f(x1), f2 = f(x2);
    // The counter lives outside the lambda, so the limit of 60 covers both calls together, and the
    // second call resumes from the bracket and inner points the first one left.
    int steps = 0;
    auto golden = [&](double width) {
        for (; steps < 60 && b - a > width; ++steps) {
            if (f1 < f2) {
                b = x2;
                x2 = x1;
                f2 = f1;
                x1 = b - g * (b - a);
                f1 = f(x1);
            } else {
                a = x1;
                x1 = x2;
                f1 = f2;
                x2 = a + g * (b - a);
                f2 = f(x2);
            }
        }
    };
    // Golden section brackets the foot to 1e-6; Newton steps on the squared
    // distance (foot where (C - p).C' = 0) then end it in a few evaluations
    // where the section would take some thirty more. Where they do not
    // settle inside the bracket (a kink of the curve at the foot) the
    // section goes on to the end.
    golden(1e-6);
    double s = 0.5 * (a + b), fs = 1e300;
    bool settled = false;
    for (int k = 0; k < 6 && !settled; ++k) {
        double q[3], dq[3];
        if (!kx_CurvePtLevel1(c, s, q, dq)) break;
        const double w[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        fs = dist2(p, q);
        // Only the squared length of the first derivative divides the step; the second-derivative
        // term of a full Newton step is dropped, so a first-order evaluation suffices. A zero
        // derivative would make the step undefined and ends the loop.
        const double gg = dq[0] * dq[0] + dq[1] * dq[1] + dq[2] * dq[2];
        if (!(gg > 0)) break;
        const double next = std::clamp(s - (w[0] * dq[0] + w[1] * dq[1] + w[2] * dq[2]) / gg, a, b);
        // When the step has settled s is not moved any more, so fs remains the squared distance at
        // exactly the s that is returned.
        settled = std::fabs(next - s) <= 1e-14;
        if (!settled) s = next;
    }
    if (!settled) {
        golden(1e-13);
        s = 0.5 * (a + b);
        fs = f(s);
    }
    // The ends themselves, which the search only approaches.
    for (double e : {0.0, 1.0})
        if (std::fabs(e - s) < 2.0 / n && f(e) <= fs) {
            s = e;
            fs = f(e);
        }
    *t = s;
    *d = std::sqrt(fs);
    return true;
}

namespace {

// The two objects' boxes meet within tol (both must be valid).
bool boxesMeet(kx_OBJ a, kx_OBJ b, double tol) {
    BBox x, y;
    return kx_GetObjectBBox(a, &x) && kx_GetObjectBBox(b, &y) && kxtopo::boxesMeet(x, y, tol);
}

void vertexResult(CurveOverlap *o, int contact, double t1, double t2, const double p[3]) {
    // The union is filled through its vertex member here, so kind has to be set along with it. The
    // vertex id is left alone; record looks it up later.
    o->kind = kx_CvOvrlapVERTEX;
    o->u.vx.contact = contact;
    o->u.vx.parm1 = t1;
    o->u.vx.parm2 = t2;
    for (int k = 0; k < 3; ++k)
        o->u.vx.point[k] = p[k];
}

int endClass(kx_OBJ c, double t, double tol) {
    // Nearness to an end is measured as length along the curve, not in parameter, so it means the
    // same for short and long curves. The start is tested first and wins if both ends are near.
    if (std::fabs(arc(c, 0, t)) <= tol) return 0;
    if (std::fabs(arc(c, t, 1)) <= tol) return 1;
    return 2;
}

} // namespace

void overlapCore(kx_OBJ c1, kx_OBJ c2, double tol, bool degen1, bool degen2, CurveOverlap *o) {
    *o = CurveOverlap{};
    o->kind = kx_CvOvrlapNONE;
    const double tol2 = tol * tol;
    double s1[3], e1[3], s2[3], e2[3];
    // Every later step needs the four end points, so a curve that cannot be evaluated at 0 or 1
    // leaves the result at NONE.
    if (!at(c1, 0, s1) || !at(c1, 1, e1) || !at(c2, 0, s2) || !at(c2, 1, e2)) return;
    if (degen1 && degen2) {
        if (dist2(s1, s2) <= tol2) {
            o->kind = kx_CvOvrlapDEGEN12VX;
        }
        return;
    }
    // A degenerate curve is reduced to its start point and projected on the other curve. Its own
    // parameter is given as 0, the other's is the foot, and the point in the result is not filled.
    if (degen1 || degen2) {
        double t, d;
        if (!projectOnCurve(degen1 ? c2 : c1, degen1 ? s1 : s2, &t, &d, tol) || d > tol) return;
        o->kind = degen1 ? kx_CvOvrlapDEGEN1VX : kx_CvOvrlapDEGEN2VX;
        o->u.vx.parm1 = degen1 ? 0.0 : t;
        o->u.vx.parm2 = degen1 ? t : 0.0;
        return;
    }
    // End projections: curve 1 start, curve 1 end, curve 2 start, curve 2 end.
    const double *ends[4] = {s1, e1, s2, e2};
    // The first two entries are parameters on curve 2 and the last two parameters on curve 1,
    // because each end is projected on the opposite curve.
    double par[4] = {0, 0, 0, 0};
    bool on[4];
    for (int k = 0; k < 4; ++k) {
        double d = 0;
        on[k] = projectOnCurve(k < 2 ? c2 : c1, ends[k], &par[k], &d, tol) && d <= tol;
    }
    const int count = on[0] + on[1] + on[2] + on[3];
    // Contacts are looked for only from the ends, so two curves that meet only at interior points
    // of both also give NONE.
    if (count == 0) return;
    if (count == 1) {
        // With one end touching, the contact code is k + 1: 1 and 2 for the start and end of curve
        // 1, 3 and 4 for those of curve 2. If the end of curve 2 lies on curve 1 at 0.3, then k =
        // 3, the code is 4, parm1 is 0.3 and parm2 is 1.
        const int k = on[0] ? 0 : on[1] ? 1 : on[2] ? 2 : 3;
        const double own = (k % 2) ? 1.0 : 0.0, other = std::clamp(par[k], 0.0, 1.0);
        double p[3];
        at(k < 2 ? c1 : c2, own, p);
        vertexResult(o, k + 1, k < 2 ? own : other, k < 2 ? other : own, p);
        return;
    }
    // A range on each curve.
    auto range = [&](bool ownStart, bool ownEnd, int a, int b, double r[2]) {
        // An own end that lies on the other curve bounds the range at 0 or 1; otherwise the other
        // curve's projected ends bound it. If curve 1's end falls on curve 2 at 0.2 and curve 2's
        // start on curve 1 at 0.8, the ranges are [0.8, 1] and [0, 0.2]. At least two ends must be
        // on, or a bound would stay at 1e300.
        double lo = 1e300, hi = -1e300;
        for (int k : {a, b})
            if (on[k]) {
                lo = std::min(lo, par[k]);
                hi = std::max(hi, par[k]);
            }
        r[0] = ownStart ? 0.0 : lo;
        r[1] = ownEnd ? 1.0 : hi;
    };
    double r1[2], r2[2];
    range(on[0], on[1], 2, 3, r1);
    range(on[2], on[3], 0, 1, r2);
    // A common stretch shorter than tol is a touch, not an overlap. The table is indexed by where
    // it lies on each curve (start, end, interior): the end of curve 1 at the start of curve 2
    // gives 7, and the start of curve 1 inside curve 2 gives 1.
    if (std::fabs(arc(c1, r1[0], r1[1])) < tol || std::fabs(arc(c2, r2[0], r2[1])) < tol) {
        static const int table[3][3] = {{5, 6, 1}, {7, 8, 2}, {3, 4, -1}};
        double p[3];
        at(c1, r1[0], p);
        vertexResult(o, table[endClass(c1, r1[0], tol)][endClass(c2, r2[0], tol)], r1[0], r2[0], p);
        return;
    }
    // Verification along curve 1's range.
    int n1 = 8, n2 = 8;
    kx_CurvDivn(c1, 1, &n1);
    kx_CurvDivn(c2, 1, &n2);
    const int n = std::max({n1, n2, 8});
    // The small widening keeps a foot at the very edge of curve 2's range from failing through
    // rounding in the projection.
    const double lo2 = std::min(r2[0], r2[1]) - 1e-6, hi2 = std::max(r2[0], r2[1]) + 1e-6;
    bool holds = true;
    double sum = 0;
    for (int i = 0; i <= n && holds; ++i) {
        double p[3], t, d;
        const double s = r1[0] + (r1[1] - r1[0]) * i / n;
        if (!at(c1, s, p) || !projectOnCurve(c2, p, &t, &d)) {
            holds = false;
            break;
        }
        sum += d * d;
        // The squared distances share one budget of n * tol2, so a single sample may lie beyond
        // tol. With n = 8 and tol = 0.01 the budget is 0.0008: one point 0.02 off uses half of it,
        // one point 0.03 off (0.0009) ends the check.
        holds = t >= lo2 && t <= hi2 && sum <= n * tol2;
    }
    if (holds) {
        o->kind = kx_CvOvrlapRANGE;
        o->u.parmRange[0][0] = r1[0];
        o->u.parmRange[0][1] = r1[1];
        o->u.parmRange[1][0] = r2[0];
        o->u.parmRange[1][1] = r2[1];
        double P[3], a2[3], b2[3];
        at(c1, r1[0], P);
        at(c2, r2[0], a2);
        at(c2, r2[1], b2);
        // Both ranges are stored in ascending order and so do not show direction. It is read from
        // which end of curve 2's range lies nearer to the start of curve 1's range.
        const double d1 = dist2(P, a2), d2 = dist2(P, b2);
        if (d1 > tol2 || d2 > tol2) {
            const double c = (r1[0] - r1[1]) * (r2[0] - r2[1]);
            o->sameDirection = d1 >= d2 ? (c < 0) : (c > 0);
        } else {
            // Both ends of curve 2's range coincide with P, as on a closed loop, so distance
            // cannot tell the direction. The points at parameter -0.25 on both curves are compared
            // instead, and they coincide when the curves run the same way.
            double q1[3], q2[3];
            o->sameDirection = at(c1, -0.25, q1) && at(c2, -0.25, q2) && dist2(q1, q2) <= tol2;
        }
        return;
    }
    // The curves part between their ends but may still join the same two points, like two arcs
    // over one chord. The zero point is only a filler, because record splits this contact into two
    // vertex contacts with real points.
    const double zero[3] = {0, 0, 0};
    if (dist2(s1, s2) <= tol2 && dist2(e1, e2) <= tol2)
        vertexResult(o, VxLoopFwd, 0, 0, zero);
    else if (dist2(s1, e2) <= tol2 && dist2(e1, s2) <= tol2)
        vertexResult(o, VxLoopRev, 0, 0, zero);
}

bool boxesMeet(const BBox &a, const BBox &b, double tol) {
    // One axis with a gap wider than tol is enough to separate the boxes. With tol = 0.01, a box
    // ending at 1.0 and one starting at 1.005 still meet.
    for (int k = 0; k < 3; ++k)
        if (a.min[k] > b.max[k] + tol || b.min[k] > a.max[k] + tol) return false;
    return true;
}

// The length decides, not the distance between the ends, so a full circle is not degenerate.
bool curveIsDegenerate(kx_OBJ c, double tol) { return std::fabs(arc(c, 0, 1)) <= tol; }

// ---- Builder ----

namespace {

// Indexed by the overlap kind when a contact is traced, so the order here has to follow the values
// of the kinds.
const char *const kKindNames[] = {"kx_CvOvrlapVERTEX",    "kx_CvOvrlapDEGEN1VX", "kx_CvOvrlapDEGEN2VX",
                                  "kx_CvOvrlapDEGEN12VX", "kx_CvOvrlapRANGE",    "kx_CvOvrlapNONE",
                                  "kx_CvNOverlaps"};

// Holds what one build needs and the finished BRep does not keep: the tolerance, the vertex index
// and the temporary side curves. The one id counter serves faces, loops, edges, adjacencies and
// vertices alike, so an id is not reused between those sorts. It starts at 1, which leaves 0 free
// to mean no vertex.
struct Builder {
    double tol = 0;
    int32_t nextId = 1;
    RTree *vertices = nullptr;
    std::vector<std::array<double, 3>> points;
    std::vector<int32_t> pointIds;
    std::map<const BRepEdge *, kx_OBJ> sideCurves; // scratch EdgeSnakes of untrimmed sides
    std::vector<kx_OBJ> scratch;
    bool outOfMemory = false; // a side curve's table could not be had

    ~Builder() {
        if (!scratch.empty()) {
            // The temporary curves are destroyed with undo suspended, as they were created, so
            // neither action is recorded. The earlier state is put back rather than simply
            // switched on, since the caller may have suspended undo too.
            const int was = kx_UndoSuspend(1);
            for (kx_OBJ o : scratch)
                kx_ObjectDestroy(o);
            kx_UndoSuspend(was);
        }
        if (vertices) kx_DestroyRTree(vertices);
    }

    kx_OBJ curveOf(const BRepEdge *e) const {
        // A trimmed face's edge brings its own curve. An untrimmed side has a null snake and is
        // found in the map, so it can be looked up only while the builder lives. The result is
        // null if its side curve could not be created.
        if (e->snake) return e->snake;
        auto it = sideCurves.find(e);
        return it == sideCurves.end() ? nullptr : it->second;
    }

    // A hidden EdgeSnake on layer 255 along one side of a surface.
    kx_OBJ sideSnake(kx_OBJ surface, int side) {
        int32_t d[4] = {8, 1, 8, 1};
        for (int k = 0; k < 4; ++k)
            kx_GetObjectInt(surface, k, &d[k]);
        // Sides 0 and 2 take their divisions from the surface's integers 2 and 3, sides 1 and 3
        // from 0 and 1, raised to at least 8 and 4. For integers 4, 2, 10, 3, side 0 gets 10x4 and
        // side 1 gets 8x4. Sides count from 0 here but from 1 in the object's syntax.
        int a = (side == 0 || side == 2) ? d[2] : d[0], b = (side == 0 || side == 2) ? d[3] : d[1];
        a = std::max(a, 8);
        b = std::max(b, 4);
        char text[200];
        std::snprintf(text, sizeof text, "%s %s 1 -1 %dx%d L:255 / * %d %s ;",
                      kx_GetTypeName(KX_TYPE_EDGESNAKE), kx_MakeTempName(kx_GetObjectModel(surface)), a, b,
                      side + 1, kx_GetObjectName(surface));
        const int was = kx_UndoSuspend(1);
        kx_OBJ o = kx_CreateObjectFromSyntax(kx_GetObjectModel(surface), text, nullptr);
        kx_UndoSuspend(was);
        if (!o) return nullptr;
        // Registered before its table is computed, so the destructor removes the object even if
        // that computation fails.
        scratch.push_back(o);
        const kx_CallbackFn old = kx_SetCallback(2, nullptr);
        // A side whose table cannot be had for want of memory fails the
        // build as such: compared without it, the faces would seem apart.
        if (!kx_ForceValidTable(o) && kx_GetObjectError(o) == KX_ERR_OUT_OF_MEMORY) outOfMemory = true;
        kx_SetCallback(2, old);
        return o;
    }

    int32_t vertexId(const double p[3]) {
        struct Hit {
            Builder *b;
            const double *p;
            int32_t id;
        } hit{this, p, 0};
        // The float box only gathers candidates; its corners reach farther than tol, so the
        // visitor repeats the test with the stored double coordinates.
        const float box[6] = {float(p[0] - tol), float(p[1] - tol), float(p[2] - tol),
                              float(p[0] + tol), float(p[1] + tol), float(p[2] + tol)};
        RTreeVisitor v{[](void *u, const RTreeEntry *, void *item) {
                           auto *h = static_cast<Hit *>(u);
                           // The item holds the index plus one, so that the first point is not
                           // stored as a null pointer.
                           const size_t k = size_t(reinterpret_cast<intptr_t>(item)) - 1;
                           if (dist2(h->b->points[k].data(), h->p) <= h->b->tol * h->b->tol) {
                               h->id = h->b->pointIds[k];
                               return 0;
                           }
                           return 1;
                       },
                       &hit};
        kx_QueryRTree(vertices, box, &v);
        // A vertex keeps the point that created it and is not averaged. With tol = 0.01, points at
        // 0, 0.008 and 0.016 on a line, added in that order, give two vertices: the second joins
        // the first, the third is 0.016 away from it and starts a new one.
        if (hit.id) return hit.id;
        points.push_back({p[0], p[1], p[2]});
        pointIds.push_back(nextId++);
        RTreeEntry e{};
        for (int k = 0; k < 3; ++k)
            e.box[k] = e.box[k + 3] = float(p[k]);
        // Taken after the push, so the size is the new point's index plus one, as the visitor
        // expects. The vectors points and pointIds must grow together.
        e.item = reinterpret_cast<void *>(intptr_t(points.size()));
        kx_InsertInRTree(vertices, &e);
        return pointIds.back();
    }
};

void trace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void trace(const char *fmt, ...) {
    std::FILE *f = brepTraceStream();
    if (!f) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f, fmt, ap);
    va_end(ap);
}

int edgeKind(kx_OBJ c, double tol) {
    if (!c) return 0;
    // Tested before the closed case, because a degenerate curve also has its ends within tol of
    // each other and would otherwise be called closed.
    if (curveIsDegenerate(c, tol)) return kx_EDGE_DEGENERATE;
    double a[3], b[3];
    if (kx_CurvePt(c, 0, a) && kx_CurvePt(c, 1, b) && dist2(a, b) <= tol * tol) return kx_EDGE_CLOSED;
    return 0;
}

BRepEdge *newEdge(Builder &bld, BRepFace *f, int type, kx_OBJ snake, int index) {
    // Zeroed memory gives the edge an empty adjacency list and a null next. The caller must link
    // it at once, since kx_FreeBRep reaches edges only through their loop.
    auto *e = static_cast<BRepEdge *>(std::calloc(1, sizeof(BRepEdge)));
    if (!e) return nullptr;
    e->id = bld.nextId++;
    e->type = type;
    e->snake = snake;
    e->face = f;
    e->index = index;
    return e;
}

// Side of the base surface that an outer trim curve runs along, or 4.
int sideOfTrimCurve(Builder &bld, kx_OBJ snake, std::vector<char> &taken, int *error) {
    const int type = kx_GetObjectType(snake);
    int32_t edgeNo = 0;
    if (type == KX_TYPE_EDGESNAKE) {
        kx_GetObjectInt(snake, 2, &edgeNo);
        // The sign of the edge number is ignored, so 3 and -3 both mean side 2; a number outside 1
        // to 4 gives 4.
        const int a = std::abs(edgeNo);
        return a >= 1 && a <= 4 ? a - 1 : 4;
    }
    if (type == KX_TYPE_UVSNAKE) {
        kx_OBJ m = nullptr;
        kx_GetObjectSup(snake, 1, &m);
        kx_OBJ host = nullptr;
        double u = 0, v = 0;
        if (!m || !kx_Magnet(m, &host, &u, &v)) {
            *error = KX_ERR_SUPPORT_IN_ERROR;
            return 4;
        }
        kx_GetObjectInt(snake, 2, &edgeNo);
        const int a = std::abs(edgeNo);
        // A magnet's parameter within rounding of a side (a computed
        // magnet's 1 - 1e-16) is on that side; one farther off may still
        // run along a side within the tolerance, which the test below
        // judges as for any other snake.
        if (a == 1 || a == 2) {
            // A first parameter of 0 or 1 means side 3 or 1, a second parameter of 0 or 1 means
            // side 0 or 2. Any other value falls through to the geometric comparison.
            const double w = a == 1 ? u : v;
            if (std::fabs(w) <= 1e-12) return a == 1 ? 3 : 0;
            if (std::fabs(w - 1) <= 1e-12) return a == 1 ? 1 : 2;
        }
    }
    if (kx_GetObjectClass(snake) != KX_CLASS_CURVE) return 4;
    kx_OBJ host = kx_GetObjectHost(snake, 2);
    if (!host) return 4;
    for (int side = 0; side < 4; ++side) {
        // A side already given to an earlier curve of the loop is not offered again, which also
        // spares creating another temporary curve for it.
        if (taken[size_t(side)]) continue;
        kx_OBJ s = bld.sideSnake(host, side);
        if (bld.outOfMemory) {
            *error = KX_ERR_OUT_OF_MEMORY;
            return 4;
        }
        if (!s) continue;
        CurveOverlap o;
        kx_DoCurvesOverlap(snake, s, bld.tol, &o);
        // Both curves must be covered over their full length. A trim curve that follows only half
        // of the side has a range such as [0, 0.5] there and does not count as the side.
        if (o.kind == kx_CvOvrlapRANGE &&
            std::fabs(std::fabs(o.u.parmRange[0][0] - o.u.parmRange[0][1]) - 1) < 1e-12 &&
            std::fabs(std::fabs(o.u.parmRange[1][0] - o.u.parmRange[1][1]) - 1) < 1e-12)
            return side;
    }
    return 4;
}

int addFace(Builder &bld, BRep *brep, BRepFace **last, kx_OBJ surface, int index) {
    auto *f = static_cast<BRepFace *>(std::calloc(1, sizeof(BRepFace)));
    if (!f) return KX_ERR_OUT_OF_MEMORY;
    f->id = bld.nextId++;
    f->surface = surface;
    f->index = index;
    // The face is linked before its edges exist, so after a failure further on kx_FreeBRep still
    // finds everything allocated so far.
    f->prev = *last;
    if (*last)
        (*last)->next = f;
    else
        brep->firstFace = f;
    *last = f;
    TrimBoundary *tb =
        kx_GetObjectType(surface) == KX_TYPE_TRIMSURF ? kx_GetTrimSurfBoundary(surface) : nullptr;
    // Taken for every surface that has no trim boundary, including a trimmed one for which none
    // was returned.
    if (!tb) {
        f->outer.id = bld.nextId++;
        f->outer.type = 1;
        BRepEdge **tail = &f->outer.firstEdge;
        for (int side = 0; side < 4; ++side) {
            BRepEdge *e = newEdge(bld, f, side, nullptr, side);
            if (!e) return KX_ERR_OUT_OF_MEMORY;
            *tail = e;
            tail = &e->next;
            kx_OBJ c = bld.sideSnake(surface, side);
            if (bld.outOfMemory) return KX_ERR_OUT_OF_MEMORY;
            // The curve goes into the map and not into the edge, because it is destroyed with the
            // builder while the edge lives on in the BRep.
            bld.sideCurves[e] = c;
            e->properties = edgeKind(c, bld.tol) | (side >= 2 ? kx_EDGE_REVERSED : 0);
        }
        return 0;
    }
    auto addLoop = [&](BRepLoop *loop, TrimLoop &tl, bool outer) {
        BRepEdge **tail = &loop->firstEdge;
        std::vector<char> taken(4, 0);
        int i = 0, error = 0;
        for (TrimSegment *seg : tl.segs) {
            int type = 4;
            // Only the outer loop is matched against the sides of the base surface; edges of inner
            // loops keep type 4.
            if (outer) {
                type = sideOfTrimCurve(bld, seg->obj, taken, &error);
                if (error) return error;
                if (type < 4) taken[size_t(type)] = 1;
            }
            BRepEdge *e = newEdge(bld, f, type, seg->obj, i++);
            if (!e) return int(KX_ERR_OUT_OF_MEMORY);
            *tail = e;
            tail = &e->next;
            e->properties = edgeKind(seg->obj, bld.tol) | (seg->t0 > seg->t1 ? kx_EDGE_REVERSED : 0);
        }
        return 0;
    };
    if (const int rc = addLoop(&f->outer, tb->outer, true)) return rc;
    f->outer.id = bld.nextId++;
    f->outer.type = 1;
    BRepLoop *prev = &f->outer;
    int k = 1;
    for (TrimLoop *tl : tb->inner) {
        auto *loop = static_cast<BRepLoop *>(std::calloc(1, sizeof(BRepLoop)));
        if (!loop) return KX_ERR_OUT_OF_MEMORY;
        // Linked before it is filled, for the same reason as the face. Inner loops are numbered
        // from 1, while the outer loop keeps index 0 from the zeroed face.
        prev->next = loop;
        prev = loop;
        loop->id = bld.nextId++;
        loop->type = 0;
        loop->index = k++;
        if (const int rc = addLoop(loop, *tl, false)) return rc;
    }
    return 0;
}

int appendAdjacency(BRepEdge *e, BRepAdjacency *a) {
    auto *p = static_cast<BRepAdjacency **>(
        std::realloc(e->adjacencies.data, sizeof(BRepAdjacency *) * size_t(e->adjacencies.count + 1)));
    // If realloc fails, the old array and its count are still valid and remain with the edge, so
    // nothing has to be undone here.
    if (!p) return KX_ERR_OUT_OF_MEMORY;
    e->adjacencies.data = p;
    p[e->adjacencies.count++] = a;
    return 0;
}

int record(Builder &bld, BRepEdge *e1, BRepEdge *e2, const CurveOverlap &o) {
    // Two curves joining the same end points become two ordinary vertex contacts. For the reversed
    // case, k = 0 pairs parameter 0 with 1 and k = 1 pairs 1 with 0. The nested calls carry plain
    // end contacts, so the recursion goes no deeper.
    if (o.kind == kx_CvOvrlapVERTEX && (o.u.vx.contact == VxLoopFwd || o.u.vx.contact == VxLoopRev)) {
        const bool fwd = o.u.vx.contact == VxLoopFwd;
        kx_OBJ c1 = bld.curveOf(e1);
        for (int k = 0; k < 2; ++k) {
            CurveOverlap v{};
            const double t1 = k, t2 = fwd ? k : 1 - k;
            double p[3];
            kx_CurvePt(c1, t1, p);
            vertexResult(&v, fwd ? (k ? VxEnd1End1 : VxEnd0End0) : (k ? VxEnd1End0 : VxEnd0End1), t1, t2, p);
            if (const int rc = record(bld, e1, e2, v)) return rc;
        }
        return 0;
    }
    auto *a = static_cast<BRepAdjacency *>(std::calloc(1, sizeof(BRepAdjacency)));
    if (!a) return KX_ERR_OUT_OF_MEMORY;
    a->id = bld.nextId++;
    a->edge1 = e1;
    a->edge2 = e2;
    a->overlap = o;
    // Looked up before the record is copied, so both twins carry the same vertex id.
    if (o.kind == kx_CvOvrlapVERTEX) a->overlap.u.vx.vertexId = bld.vertexId(o.u.vx.point);
    if (appendAdjacency(e1, a)) {
        std::free(a);
        return KX_ERR_OUT_OF_MEMORY;
    }
    auto *t = static_cast<BRepAdjacency *>(std::malloc(sizeof(BRepAdjacency)));
    // From here on the first record belongs to edge 1's list, so these failure paths must not free
    // it.
    if (!t) return KX_ERR_OUT_OF_MEMORY;
    *t = *a;
    if (appendAdjacency(e2, t)) {
        std::free(t);
        return KX_ERR_OUT_OF_MEMORY;
    }
    // Each edge owns its own record and the twins only refer to each other. They share id, edge
    // order and overlap; when an edge touches itself, both records go into its one list.
    a->twin = t;
    t->twin = a;
    return 0;
}

std::vector<BRepEdge *> edgesOf(BRepFace *f) {
    std::vector<BRepEdge *> out;
    for (BRepLoop *l = &f->outer; l; l = l->next)
        for (BRepEdge *e = l->firstEdge; e; e = e->next)
            out.push_back(e);
    return out;
}

int compareFaces(Builder &bld, BRepFace *A, BRepFace *B) {
    const std::vector<BRepEdge *> ea = edgesOf(A), eb = edgesOf(B);
    const bool same = A->surface == B->surface;
    for (size_t i = 0; i < ea.size(); ++i)
        for (size_t j = same ? i : 0; j < eb.size(); ++j) {
            CurveOverlap o{};
            o.kind = kx_CvOvrlapNONE;
            kx_OBJ c1 = bld.curveOf(ea[i]), c2 = bld.curveOf(eb[j]);
            if (!c1 || !c2) continue;
            // An edge compared with itself is only checked for closing on itself; overlapCore
            // would merely find it lying on its full length.
            if (ea[i] == eb[j]) {
                double a[3], b[3];
                if (kx_CurvePt(c1, 0, a) && kx_CurvePt(c1, 1, b) && dist2(a, b) <= bld.tol * bld.tol) {
                    vertexResult(&o, VxClosedEdge, 0, 1, a);
                    if (ea[i]->properties & kx_EDGE_DEGENERATE) o.kind = kx_CvOvrlapDEGEN12VX;
                }
            } else {
                // The box test is cheap and spares most separate pairs the projections, each of
                // which walks a whole curve table.
                if (!boxesMeet(c1, c2, bld.tol)) continue;
                overlapCore(c1, c2, bld.tol, ea[i]->properties & kx_EDGE_DEGENERATE,
                            eb[j]->properties & kx_EDGE_DEGENERATE, &o);
            }
            if (o.kind == kx_CvOvrlapNONE) continue;
            trace("i0=%d i1=%d Overlap found, type %d (%s)\n", int(i), int(j), o.kind, kKindNames[o.kind]);
            if (const int rc = record(bld, ea[i], eb[j], o)) return rc;
        }
    return 0;
}

} // namespace

} // namespace kxtopo

using namespace kxtopo;

extern "C" {

int kx_DoCurvesOverlap(kx_OBJ c1, kx_OBJ c2, double tol, CurveOverlap *o) {
    if (!o) return 0;
    *o = CurveOverlap{};
    o->kind = kx_CvOvrlapNONE;
    // Both tables must be valid before the boxes and projections are used. On any early return the
    // result is already cleared to NONE.
    if (!c1 || !c2 || !kx_ForceValidTable(c1) || !kx_ForceValidTable(c2)) return 0;
    if (c1 != c2) {
        if (!boxesMeet(c1, c2, tol)) return 0;
    }
    overlapCore(c1, c2, tol, curveIsDegenerate(c1, tol), curveIsDegenerate(c2, tol), o);
    return o->kind != kx_CvOvrlapNONE;
}

} // extern "C"

int kxtopo::brepOfSurfaces(const kx_OBJ *surfaces, int n, double tol, BRep *brep) {
    if (!brep) return KX_ERR_OUT_OF_MEMORY;
    // Any earlier face list is dropped without being freed, so a BRep in use must go through
    // kx_FreeBRep first. After an error the faces built so far stay linked, and the caller
    // releases them the same way.
    brep->firstFace = nullptr;
    brep->properties = kx_BREP_FRESH;
    brep->tolerance = tol;
    Builder bld;
    bld.tol = tol;
    bld.vertices = kx_ConstructRTree();
    if (!bld.vertices) return KX_ERR_OUT_OF_MEMORY;
    BRepFace *last = nullptr;
    for (int i = 0; i < n; ++i) {
        trace("Calling AddFace for face %d\n", i);
        if (const int rc = addFace(bld, brep, &last, surfaces[i], i)) return rc;
    }
    trace("Calling FindAdjacenciesInBRep\n");
    // All faces exist before the first comparison, and B starts at A, so each pair is met once. A
    // face is also compared with itself, without the box test, to find its corners and closed
    // edges.
    for (BRepFace *A = brep->firstFace; A; A = A->next) {
        for (BRepFace *B = A; B; B = B->next) {
            if (A != B && !boxesMeet(A->surface, B->surface, tol)) continue;
            trace("Calling FindAdjacenciesBetweenTwoFaces %s %s\n", kx_GetObjectName(A->surface),
                  kx_GetObjectName(B->surface));
            if (const int rc = compareFaces(bld, A, B)) return rc;
        }
    }
    return 0;
}

extern "C" {

int kx_GetBRepOfSurfaces(const SDAH *surfaces, double tol, BRep *brep) {
    // A null list counts as an empty one and yields a BRep without faces, not an error.
    return kxtopo::brepOfSurfaces(surfaces ? surfaces->data : nullptr, surfaces ? surfaces->count : 0, tol,
                                  brep);
}

void kx_FreeBRep(BRep *brep) {
    if (!brep) return;
    for (BRepFace *f = brep->firstFace; f;) {
        for (BRepLoop *l = &f->outer; l;) {
            for (BRepEdge *e = l->firstEdge; e;) {
                // Each record sits in just one edge's list, so twins are not followed; freeing
                // them here as well would release them twice.
                for (int k = 0; k < e->adjacencies.count; ++k)
                    std::free(e->adjacencies.data[k]);
                std::free(e->adjacencies.data);
                BRepEdge *next = e->next;
                std::free(e);
                e = next;
            }
            BRepLoop *next = l->next;
            // The outer loop is part of the face's own memory and goes with it; only inner loops
            // were allocated separately. Surfaces and snakes are not destroyed.
            if (l != &f->outer) std::free(l);
            l = next;
        }
        BRepFace *next = f->next;
        std::free(f);
        f = next;
    }
    // The BRep structure itself belongs to the caller. With the list emptied, a second call does
    // nothing.
    brep->firstFace = nullptr;
}

int kx_NFacesOfBRep(const BRep *brep) {
    int n = 0;
    for (const BRepFace *f = brep ? brep->firstFace : nullptr; f; f = f->next)
        ++n;
    return n;
}

} // extern "C"
