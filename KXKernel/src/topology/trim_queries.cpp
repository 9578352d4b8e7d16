// Point queries on a finished trimmed-surface boundary: classification of a
// (u,v) point (exact, or within a 3-D tolerance on the base surface), its
// distance from the loops, and the crossings of a (u,v) segment with the
// tabulated boundary.
#include <algorithm>
#include <cmath>

#include "kxkernel/entity_ids.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "topology/trim_internal.h"

namespace kxtopo {

// Sorts a point against one loop: 1 inside, 2 outside, 3 on it, with seg set only for 3. The cheap
// answers from the box and the circle come first, then the vertex and edge tests, and last a
// parity count that relies on those two having ruled out points on the loop. The boundary query
// below combines these codes over the outer loop and the holes.
int classifyPtWrtLoop(TrimLoop &loop, const double P[2], kx_OBJ surface, double tol, TrimSegment **seg) {
    if (seg) *seg = nullptr;
    const double *box = loop.boundingBox();
    if (P[0] < box[0] || P[0] > box[2] || P[1] < box[1] || P[1] > box[3]) return 2;
    // The shortcut holds only while this circle lies wholly inside the loop; a radius of 0 or less
    // turns it off.
    if (loop.radius > 0 && std::hypot(P[0] - loop.centre[0], P[1] - loop.centre[1]) < loop.radius) return 1;
    const auto &pts = loop.points();
    const size_t n = pts.size();
    if (n == 0) return 2;
    // Vertex test, starting with the last segment's end.
    double p3[3] = {0, 0, 0};
    // With a tolerance but no surface, or a point that cannot be evaluated, no vertex can match
    // and only the edge test can still give 3.
    const bool useSurface = tol > 0 && surface && kx_SurfacePt(surface, P, p3);
    for (size_t k = 0; k < n; ++k) {
        // For n = 4 the order is 3, 0, 1, 2. Where points coincide, the first match decides which
        // segment is reported.
        const LoopPoint &V = pts[(n - 1 + k) % n];
        bool hit;
        if (tol > 0) {
            double q3[3];
            const double uv[2] = {V.u, V.v};
            hit = useSurface && kx_SurfacePt(surface, uv, q3) &&
                  std::hypot(q3[0] - p3[0], q3[1] - p3[1], q3[2] - p3[2]) <= tol;
        } else {
            hit = V.u == P[0] && V.v == P[1];
        }
        if (hit) {
            if (seg) *seg = V.seg;
            return 3;
        }
    }
    // Edge test. Without a tolerance only a side whose cross product with
    // the point vanishes can hold it: a product well clear of 0 against the
    // side's length (|ex| + |ey| bounds it) leaves a nonzero perpendicular,
    // and the side is passed without its length.
    for (size_t i = 0; i < n; ++i) {
        // The index wraps, so the last point is joined to the first; a side of zero length is
        // passed over below.
        const LoopPoint &V = pts[i], &W = pts[(i + 1) % n];
        const double ex = W.u - V.u, ey = W.v - V.v;
        if (!(tol > 0)) {
            const double cross = ex * (P[1] - V.v) - ey * (P[0] - V.u);
            const double c = std::fabs(cross);
            if (c > 1e-300 * (std::fabs(ex) + std::fabs(ey)) && c > 1e-290) continue;
        }
        const double D = std::hypot(ex, ey);
        if (!(D > 0)) continue;
        const double along = ((P[0] - V.u) * ex + (P[1] - V.v) * ey) / D;
        const double perp = (ex * (P[1] - V.v) - ey * (P[0] - V.u)) / D;
        // The 3-D tolerance is not a (u,v) distance, so here it only selects a fixed 1e-10 band in
        // place of an exact zero.
        const bool on = tol > 0 ? std::fabs(perp) <= 1e-10 : perp == 0;
        // The limits are strict because the side's ends belong to the vertex test.
        if (on && along > 0 && along < D) {
            if (seg) *seg = V.seg;
            return 3;
        }
    }
    // Ray parity; the ray turns by a radian whenever it meets a point.
    for (double a = 1.0;; a += 1.0) {
        const double dx = std::cos(a), dy = std::sin(a);
        bool graze = false;
        for (const LoopPoint &V : pts)
            if (dx * (V.v - P[1]) - dy * (V.u - P[0]) == 0) {
                graze = true;
                break;
            }
        // A point on the ray's line would make the crossing count ambiguous. The check covers the
        // whole line, behind P as well; the limit of 64 guarantees that the loop ends.
        if (graze && a < 64) continue;
        int count = 0;
        for (size_t i = 0; i < n; ++i) {
            const LoopPoint &V = pts[i], &W = pts[(i + 1) % n];
            const double cv = dx * (V.v - P[1]) - dy * (V.u - P[0]);
            const double cw = dx * (W.v - P[1]) - dy * (W.u - P[0]);
            if (!((cv < 0 && cw > 0) || (cv > 0 && cw < 0))) continue;
            const double av = dx * (V.u - P[0]) + dy * (V.v - P[1]);
            const double aw = dx * (W.u - P[0]) + dy * (W.v - P[1]);
            // cv / (cv - cw) is the crossing's fraction along the side: cv = 1, cw = -3 give 0.25,
            // and with av = 2, aw = 6 the crossing lies at 3. Only crossings ahead of P count.
            if (av + (aw - av) * cv / (cv - cw) > 0) ++count;
        }
        return (count % 2) ? 1 : 2;
    }
}

int classifyPtWrtBoundary(const TrimBoundary &cb, const double uv[2], kx_OBJ surface, double tol,
                          TrimSegment **seg) {
    auto &b = const_cast<TrimBoundary &>(cb);
    const int r = classifyPtWrtLoop(b.outer, uv, surface, tol, seg);
    // Outside or on the outer loop is final; the holes matter only to a point inside it.
    if (r != 1) return r;
    for (TrimLoop *l : b.inner) {
        const int q = classifyPtWrtLoop(*l, uv, surface, tol, seg);
        // Inside a hole means outside the region.
        if (q == 1) return 2;
        if (q == 3) return 3;
    }
    if (seg) *seg = nullptr;
    return 1;
}

// The distance is unsigned, and a loop without points gives 1e300.
double distanceToLoop(TrimLoop &loop, const double P[2]) {
    const auto &pts = loop.points();
    const size_t n = pts.size();
    double best = 1e300;
    for (size_t i = 0; i < n && best > 0; ++i) {
        const LoopPoint &V = pts[i], &W = pts[(i + 1) % n];
        best = std::min(best, std::hypot(P[0] - V.u, P[1] - V.v));
        const double ex = W.u - V.u, ey = W.v - V.v, D2 = ex * ex + ey * ey;
        if (!(D2 > 0)) continue;
        // For V = (0,0), W = (2,0), P = (0.5,1), s is 0.25 and the perpendicular distance 2 / 2 =
        // 1. Outside 0 to 1 the nearest point is an end, measured as a vertex.
        const double s = ((P[0] - V.u) * ex + (P[1] - V.v) * ey) / D2;
        if (s > 0 && s < 1)
            best = std::min(best, std::fabs(ex * (P[1] - V.v) - ey * (P[0] - V.u)) / std::sqrt(D2));
    }
    return best;
}

} // namespace kxtopo

extern "C" {

int kx_ClassifyPtWrtBoundary(const TrimBoundary *b, const double uv[2], TrimSegment **seg) {
    if (seg) *seg = nullptr;
    if (!b || !uv) return 0;
    return kxtopo::classifyPtWrtBoundary(*b, uv, nullptr, 0.0, seg);
}

// Returns 0 when the base, the boundary or uv is missing. A reported segment belongs to the
// current boundary record, which is replaced when the surface is evaluated again, so it should not
// be kept.
int kx_ClassifyPtWrtTrimSurf(kx_OBJ o, const double uv[2], double tol, TrimSegment **seg) {
    if (seg) *seg = nullptr;
    kx_OBJ base = kx_GetTrimSurfBaseSurf(o);
    const TrimBoundary *b = kx_GetTrimSurfBoundary(o);
    if (!base || !b || !uv) return 0;
    return kxtopo::classifyPtWrtBoundary(*b, uv, base, tol, seg);
}

// Null arguments give 0, the same value as a point lying on a loop.
double kx_Get2DDistFromBoundary(const TrimBoundary *cb, const double uv[2]) {
    if (!cb || !uv) return 0;
    auto *b = const_cast<TrimBoundary *>(cb);
    double d = kxtopo::distanceToLoop(b->outer, uv);
    for (TrimLoop *l : b->inner)
        d = std::min(d, kxtopo::distanceToLoop(*l, uv));
    return d;
}

// A positive which picks that crossing in table order; otherwise the one nearest A is taken. If
// fewer than which exist, the last one found is reported and the return value is their number.
int kx_IntersectSegmentWithTrimBoundary(kx_OBJ o, const double A[2], const double B[2], int which,
                                        double *fraction, double uvOut[2], double point[3]) {
    const TrimBoundary *b = kx_GetTrimSurfBoundary(o);
    if (!b || !A || !B) return 0;
    const double dx = B[0] - A[0], dy = B[1] - A[1], D2 = dx * dx + dy * dy;
    if (D2 < 1e-12) return 0;
    const double D = std::sqrt(D2);
    const double sbox[4] = {std::min(A[0], B[0]), std::min(A[1], B[1]), std::max(A[0], B[0]),
                            std::max(A[1], B[1])};
    const int M = kx_UBound(&b->uv, 1);
    int found = 0;
    double bestAlong = 0, bestU = 0, bestV = 0, bestP[3] = {0, 0, 0};
    int bestRow = 0;
    double bestS = 0;
    for (int k = 0; k < b->starts.count; ++k) {
        const int first = b->starts.data[k];
        // With starts 1 and 6 and M = 9, the loops hold rows 1 to 5 and 6 to 9; stopping before
        // last keeps an edge from joining two loops.
        const int last = (k + 1 < b->starts.count ? b->starts.data[k + 1] : M + 1) - 1;
        for (int i = first; i < last; ++i) {
            const double u1 = kx::A2(&b->uv, i, 1), v1 = kx::A2(&b->uv, i, 2);
            const double u2 = kx::A2(&b->uv, i + 1, 1), v2 = kx::A2(&b->uv, i + 1, 2);
            if (std::max(u1, u2) < sbox[0] || std::min(u1, u2) > sbox[2] || std::max(v1, v2) < sbox[1] ||
                std::min(v1, v2) > sbox[3])
                continue;
            const double g = (dx * (v1 - A[1]) - dy * (u1 - A[0])) / D;
            const double h = (dx * (v2 - A[1]) - dy * (u2 - A[0])) / D;
            // g and h are signed distances from the line AB. Equal values here mean an edge lying
            // along that line, which has no single crossing.
            if (!(g * h <= 0) || g == h) continue;
            const double s = g / (g - h);
            if (s >= 1) continue; // a crossing through a point counts on the edge it starts
            const double cu = u1 + s * (u2 - u1), cv = v1 + s * (v2 - v1);
            const double along = ((cu - A[0]) * dx + (cv - A[1]) * dy) / D;
            // A is excluded and B included, so a path of consecutive segments counts a crossing at
            // a shared end once.
            if (!(along > 0) || along > D) continue;
            ++found;
            const bool take = which > 0 ? true : (found == 1 || along < bestAlong);
            if (take) {
                bestAlong = along;
                bestU = cu;
                bestV = cv;
                bestRow = i;
                bestS = s;
            }
            if (which > 0 && found == which) goto done;
        }
    }
done:
    if (!found) return 0;
    {
        const double uv[2] = {bestU, bestV};
        kx_OBJ base = kx_GetTrimSurfBaseSurf(o);
        // If the base cannot give the point, it is interpolated between the two tabulated 3-D
        // points of the crossed edge.
        if (!(base && kx_SurfacePt(base, uv, bestP)))
            for (int c = 0; c < 3; ++c)
                bestP[c] = kx::A2(&b->xyz, bestRow, c + 1) +
                           bestS * (kx::A2(&b->xyz, bestRow + 1, c + 1) - kx::A2(&b->xyz, bestRow, c + 1));
        if (fraction) *fraction = bestAlong / D;
        if (uvOut) {
            uvOut[0] = bestU;
            uvOut[1] = bestV;
        }
        if (point)
            for (int c = 0; c < 3; ++c)
                point[c] = bestP[c];
    }
    return found;
}

} // extern "C"
