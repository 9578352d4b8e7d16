// Poly-arc approximation of a plane polyline, and removal of coincident
// points before it. Greedy: each arc is extended point by point while every
// point it skips stays within the tolerance of the circle through its ends.
#include <cmath>
#include <limits>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/shaping.h"

namespace {

struct XY {
    double x, y;
};

struct ArcFit {
    double sweep;
    double deviation;
};

double wrapPi(double a) {
    if (a > M_PI)
        a -= 2.0 * M_PI;
    else if (a < -M_PI)
        a += 2.0 * M_PI;
    return a;
}

// The arc through pts[i1] and pts[i9] that the points between them bend
// along: its sweep is the mean of the extreme turning angles (every point of
// one circular arc turns by half its sweep), and its deviation the largest
// distance of a point between from that arc (from the chord when straight).
ArcFit fitArc(const std::vector<XY> &pts, int i1, int i9) {
    if (i9 <= i1) {
        kx_Assert("i9 > i1", "poly_arc", __LINE__);
        return {0.0, std::numeric_limits<double>::infinity()};
    }
    if (i9 == i1 + 1) return {0.0, 0.0};
    const XY A = pts[i1], B = pts[i9];
    double tmax = -std::numeric_limits<double>::infinity(), tmin = std::numeric_limits<double>::infinity();
    for (int k = i1 + 1; k < i9; ++k) {
        const XY P = pts[k];
        const double th = wrapPi(std::atan2(B.y - P.y, B.x - P.x) - std::atan2(P.y - A.y, P.x - A.x));
        tmax = std::max(tmax, th);
        tmin = std::min(tmin, th);
    }
    const double sweep = tmax + tmin;
    const double c = std::hypot(B.x - A.x, B.y - A.y);
    if (!(c > 0.0)) {
        // An outline that comes back to its start within one span has no
        // chord to bend: the span is refused.
        kx_Assert("c > 0", "poly_arc", __LINE__);
        return {sweep, std::numeric_limits<double>::infinity()};
    }
    const XY M{0.5 * (A.x + B.x), 0.5 * (A.y + B.y)};
    const XY d{(B.x - A.x) / c, (B.y - A.y) / c};
    double dev = 0.0;
    if (std::fabs(sweep) >= 1e-12) {
        const double R = 0.5 * c / std::sin(0.5 * sweep);
        const double h = R * std::cos(0.5 * sweep);
        const XY O{M.x - h * d.y, M.y + h * d.x};
        for (int k = i1 + 1; k < i9; ++k)
            dev = std::max(dev, std::fabs(std::hypot(pts[k].x - O.x, pts[k].y - O.y) - std::fabs(R)));
    } else {
        for (int k = i1 + 1; k < i9; ++k)
            dev = std::max(dev, std::fabs(d.x * (pts[k].y - M.y) - d.y * (pts[k].x - M.x)));
    }
    return {sweep, dev};
}

bool isRowArray(const s_Array *a) {
    return kx::IsReal(a) && a->nDim == 2 && a->data && a->upper[1] >= a->lower[1];
}

} // namespace

KX_EXTERN_C KXAPI int kx_RemoveDuplicatePoints(s_Array *a, double tol) {
    if (!a || a->nDim < 1) return 0;
    const int lo = a->lower[0], n = a->upper[0];
    if (n <= 2 || !isRowArray(a)) return n;
    const int c1 = a->lower[1], c2 = a->upper[1];
    const double tol2 = tol * tol;
    auto dist2 = [&](int i, int j) {
        double s = 0.0;
        for (int c = c1; c <= c2; ++c) {
            const double d = kx::A2(a, i, c) - kx::A2(a, j, c);
            s += d * d;
        }
        return s;
    };
    std::vector<char> keep(static_cast<size_t>(n - lo + 1), 1);
    for (int i = n - 1; i > lo && dist2(i, n) < tol2; --i)
        keep[static_cast<size_t>(i - lo)] = 0;
    int ref = lo;
    for (int i = lo + 1; i < n; ++i) {
        if (!keep[static_cast<size_t>(i - lo)]) continue;
        if (dist2(i, ref) <= tol2)
            keep[static_cast<size_t>(i - lo)] = 0;
        else
            ref = i;
    }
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
    std::vector<XY> pts;
    for (int i = lo; i <= points->upper[0]; ++i)
        pts.push_back({kx::A2(points, i, 1), kx::A2(points, i, 2)});
    const int n = int(pts.size()) - 1;
    const bool closed = n >= 1 && std::hypot(pts[n].x - pts[0].x, pts[n].y - pts[0].y) < tol;

    struct Segment {
        int end;
        double sweep;
    };
    std::vector<Segment> segs;
    // Two points within tol are one point: nothing to join.
    if (!(n == 1 && closed)) {
        int start = 0;
        while (start < n) {
            double sweep = 0.0;
            int end = start;
            for (int e = start + 1; e <= n; ++e) {
                const ArcFit f = fitArc(pts, start, e);
                const bool refused =
                    e > start + 1 && (f.deviation > tol || (closed && segs.empty() && e > n / 2));
                if (refused) break;
                end = e;
                sweep = f.sweep;
            }
            segs.push_back({end, sweep});
            start = end;
        }
    }
    const int m = int(segs.size());
    if (!kx::TakesReals(polyArc)) return;
    if (kx_Redim(polyArc, 2, 0, m, 1, 3) != 0) return;
    kx::A2(polyArc, 0, 1) = pts[0].x;
    kx::A2(polyArc, 0, 2) = pts[0].y;
    kx::A2(polyArc, 0, 3) = 0.0;
    for (int k = 1; k <= m; ++k) {
        const XY &p = pts[static_cast<size_t>(segs[static_cast<size_t>(k - 1)].end)];
        kx::A2(polyArc, k, 1) = p.x;
        kx::A2(polyArc, k, 2) = p.y;
        kx::A2(polyArc, k, 3) = segs[static_cast<size_t>(k - 1)].sweep;
    }
}
