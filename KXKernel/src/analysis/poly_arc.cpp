// Poly-arc approximation of a plane polyline, and removal of coincident
// points before it, over kernel arrays. Greedy: each arc is extended point
// by point while every point it skips, and the middle of every side between
// them that is an edge rather than a sample step, stays within the
// tolerance of the circle through its ends (the fit the drawing exchange
// uses; a span that comes back to its start is refused here).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/poly_arc.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/shaping.h"

namespace kxi {

namespace {

double dist2(const Point2 &a, const Point2 &b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

struct Fit {
    double sweep = 0;
    double deviation = 0;
};

// The arc through points i1 and i9 that best carries the points between
// them: its sweep is the sum of the largest and the smallest turning angle
// (every turning angle is half the sweep for points on one arc); the
// deviation is the largest distance of an inner point from that arc.
Fit fitArc(const std::vector<Point2> &p, int i1, int i9, EmptyChord emptyChord) {
    Fit fit;
    if (i9 <= i1 + 1) return fit;
    const Point2 &A = p[size_t(i1)], &B = p[size_t(i9)];
    double hi = -1e300, lo = 1e300;
    for (int k = i1 + 1; k < i9; ++k) {
        const Point2 &P = p[size_t(k)];
        double th = std::atan2(B[1] - P[1], B[0] - P[0]) - std::atan2(P[1] - A[1], P[0] - A[0]);
        if (th > M_PI)
            th -= 2 * M_PI;
        else if (th < -M_PI)
            th += 2 * M_PI;
        hi = std::max(hi, th);
        lo = std::min(lo, th);
    }
    fit.sweep = hi + lo;
    const double c = std::sqrt(dist2(A, B));
    const Point2 M = {(A[0] + B[0]) / 2, (A[1] + B[1]) / 2};
    if (!(c > 0)) {
        if (emptyChord == EmptyChord::Refuse) {
            kx_Assert("c > 0", "poly_arc", __LINE__);
            fit.deviation = std::numeric_limits<double>::infinity();
            return fit;
        }
        // A chord of length 0 carries no arc: measure from its end.
        fit.sweep = 0;
        for (int k = i1 + 1; k < i9; ++k)
            fit.deviation = std::max(fit.deviation, std::sqrt(dist2(p[size_t(k)], A)));
        return fit;
    }
    const double dx = (B[0] - A[0]) / c, dy = (B[1] - A[1]) / c;
    const bool arc = std::fabs(fit.sweep) > 1e-12;
    double R = 0;
    Point2 O = M;
    if (arc) {
        R = (c / 2) / std::sin(fit.sweep / 2);
        const double h = R * std::cos(fit.sweep / 2);
        O = {M[0] - h * dy, M[1] + h * dx};
    }
    for (int k = i1 + 1; k < i9; ++k) {
        const Point2 &P = p[size_t(k)];
        const double d = arc ? std::fabs(std::sqrt(dist2(P, O)) - std::fabs(R))
                             : std::fabs(dx * (P[1] - M[1]) - dy * (P[0] - M[0]));
        fit.deviation = std::max(fit.deviation, d);
    }
    // Between the points too, where a side is a straight edge rather than a
    // sample step of a curve: the four corners of a square lie on one circle,
    // but its sides are no arc. A side that spans more than a sixth of the
    // circle counts as an edge: the arc must stay within tol of its middle
    // (where a side whose ends lie on the arc is farthest from it). Denser
    // samples of a curve are carried by the arc through them, as before. A
    // straight span is no farther from a side than from its ends.
    if (arc)
        for (int k = i1; k < i9; ++k) {
            const Point2 &P = p[size_t(k)], &Q = p[size_t(k + 1)];
            if (std::sqrt(dist2(P, Q)) <= std::fabs(R)) continue; // a chord of at most 60 degrees
            const Point2 mid = {(P[0] + Q[0]) / 2, (P[1] + Q[1]) / 2};
            fit.deviation = std::max(fit.deviation, std::fabs(std::sqrt(dist2(mid, O)) - std::fabs(R)));
        }
    return fit;
}

} // namespace

std::vector<char> keptDistinctRows(int lo, int n, double tol, const std::function<double(int, int)> &dist2) {
    const double tol2 = tol * tol;
    std::vector<char> keep(size_t(n - lo) + 1, 1);
    for (int i = n - 1; i > lo && dist2(i, n) < tol2; --i)
        keep[size_t(i - lo)] = 0;
    int ref = lo;
    for (int i = lo + 1; i < n; ++i) {
        if (!keep[size_t(i - lo)]) continue;
        if (dist2(i, ref) <= tol2)
            keep[size_t(i - lo)] = 0;
        else
            ref = i;
    }
    return keep;
}

int removeDuplicatePoints(std::vector<Point2> &pts, double tol) {
    const int n = int(pts.size()) - 1;
    if (n <= 2) return n;
    const std::vector<char> keep =
        keptDistinctRows(0, n, tol, [&pts](int i, int j) { return dist2(pts[size_t(i)], pts[size_t(j)]); });
    std::vector<Point2> out;
    for (int i = 0; i <= n; ++i)
        if (keep[size_t(i)]) out.push_back(pts[size_t(i)]);
    pts.swap(out);
    return int(pts.size()) - 1;
}

std::vector<std::array<double, 3>> polyArcApprox(const std::vector<Point2> &pts, double tol, EmptyChord emptyChord) {
    std::vector<std::array<double, 3>> rows;
    const int n = int(pts.size()) - 1;
    if (n < 0) return rows;
    rows.push_back({pts[0][0], pts[0][1], 0.0});
    const bool closed = n > 0 && std::sqrt(dist2(pts[0], pts[size_t(n)])) < tol;
    int start = 0;
    while (start < n) {
        int end = start + 1;
        double sweep = 0;
        for (int e = start + 1; e <= n; ++e) {
            const Fit f = fitArc(pts, start, e, emptyChord);
            const bool refused = f.deviation > tol || (closed && rows.size() == 1 && e > n / 2);
            // A single step is always a segment, so that every segment ends
            // beyond its start (a closed polyline of two points included).
            if (refused && e > start + 1) break;
            end = e;
            sweep = f.sweep;
            if (refused) break;
        }
        rows.push_back({pts[size_t(end)][0], pts[size_t(end)][1], sweep});
        start = end;
    }
    return rows;
}

} // namespace kxi

namespace {

bool isRowArray(const s_Array *a) {
    return kx::IsReal(a) && a->nDim == 2 && a->data && a->upper[1] >= a->lower[1];
}

} // namespace

KX_EXTERN_C KXAPI int kx_RemoveDuplicatePoints(s_Array *a, double tol) {
    if (!a || a->nDim < 1) return 0;
    const int lo = a->lower[0], n = a->upper[0];
    if (n <= 2 || !isRowArray(a)) return n;
    const int c1 = a->lower[1], c2 = a->upper[1];
    const std::vector<char> keep = kxi::keptDistinctRows(lo, n, tol, [&](int i, int j) {
        double s = 0.0;
        for (int c = c1; c <= c2; ++c) {
            const double d = kx::A2(a, i, c) - kx::A2(a, j, c);
            s += d * d;
        }
        return s;
    });
    int count = 0;
    for (int i = lo + 1; i <= n; ++i)
        count += keep[static_cast<size_t>(i - lo)];
    if (lo + count == n) return n;
    std::vector<double> rows;
    rows.reserve(static_cast<size_t>(count + 1) * static_cast<size_t>(c2 - c1 + 1));
    for (int i = lo; i <= n; ++i)
        if (keep[static_cast<size_t>(i - lo)])
            for (int c = c1; c <= c2; ++c)
                rows.push_back(kx::A2(a, i, c));
    // The kept rows are a prefix of the old block in the same order, so the
    // block is rewritten in place and only its row bound shrinks.
    std::copy(rows.begin(), rows.end(), static_cast<double *>(a->data));
    a->upper[0] = lo + count;
    return lo + count;
}

KX_EXTERN_C KXAPI void kx_PolyArcApprox(const s_Array *points, double tol, s_Array *polyArc) {
    if (!polyArc) return;
    if (!isRowArray(points) || points->upper[0] < points->lower[0] || points->upper[1] < 2 ||
        points->lower[1] > 1) {
        kx_Redim(polyArc, 0);
        return;
    }
    const int lo = points->lower[0];
    std::vector<kxi::Point2> pts;
    for (int i = lo; i <= points->upper[0]; ++i)
        pts.push_back({kx::A2(points, i, 1), kx::A2(points, i, 2)});
    std::vector<std::array<double, 3>> rows = kxi::polyArcApprox(pts, tol, kxi::EmptyChord::Refuse);
    // Two points within tol are one point: nothing to join.
    if (pts.size() == 2 && std::hypot(pts[1][0] - pts[0][0], pts[1][1] - pts[0][1]) < tol) rows.resize(1);
    const int m = int(rows.size()) - 1;
    if (!kx::TakesReals(polyArc)) return;
    if (kx_Redim(polyArc, 2, 0, m, 1, 3) != 0) return;
    for (int k = 0; k <= m; ++k)
        for (int c = 1; c <= 3; ++c)
            kx::A2(polyArc, k, c) = rows[static_cast<size_t>(k)][static_cast<size_t>(c - 1)];
}
