// Smoothing fit of a polyline by repeated four-point interpolating
// subdivision: every level keeps the points it is given and puts one new
// point into each interval, pulled away from the chord's mid-point by a
// tension w that is limited so the new point stays within a quarter of the
// chord of that mid-point.
#include <array>
#include <cmath>
#include <vector>

#include "kxkernel/mesh.h"

namespace {

using P3 = std::array<double, 3>;

P3 lerp2(const P3 &a, double wa, const P3 &b, double wb) {
    return {wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2]};
}
double dist(const P3 &a, const P3 &b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
P3 mid(const P3 &a, const P3 &b) { return lerp2(a, 0.5, b, 0.5); }

// The new point of the interval a..b with outer neighbours pa (before a) and
// pb (after b).
P3 interiorPoint(const P3 &pa, const P3 &a, const P3 &b, const P3 &pb, double w) {
    const P3 M = mid(a, b), N = mid(pa, pb);
    const double ratio = 0.25 * dist(a, b) / dist(N, M);
    const double wl = std::isnan(ratio) ? w : std::fmin(w, ratio);
    return lerp2(M, 1.0 + wl, N, -wl);
}

// The new point of an end interval: e is the end point, f its neighbour and
// g the point after f.
P3 endPoint(const P3 &e, const P3 &f, const P3 &g, double w) {
    const P3 M = mid(e, f);
    P3 E;
    for (int k = 0; k < 3; ++k)
        E[k] = (0.5 - w) * e[k] + (2.0 * w + 0.5) * f[k] - w * g[k];
    const double d = 0.25 * dist(f, e), len = dist(E, M);
    if (len <= d) return E;
    return lerp2(M, 1.0 - d / len, E, d / len);
}

std::vector<P3> subdivideOnce(const std::vector<P3> &P, double w, bool closed) {
    const int n = static_cast<int>(P.size());
    std::vector<P3> out;
    out.reserve(2 * n);
    auto at = [&](int i) -> const P3 & { return P[(i % n + n) % n]; };
    for (int i = 0; i < n; ++i) {
        out.push_back(P[i]);
        if (!closed && i == n - 1) break;
        if (!closed && i == 0)
            out.push_back(endPoint(P[0], P[1], P[2], w));
        else if (!closed && i == n - 2)
            out.push_back(endPoint(P[n - 1], P[n - 2], P[n - 3], w));
        else
            out.push_back(interiorPoint(at(i - 1), P[i], at(i + 1), at(i + 2), w));
    }
    return out;
}

} // namespace

KXAPI int kx_SubdivisionCurveFit(const s_Array *points, int levels, double w, int closed, s_Array *out) {
    if (levels < 1 || !points || !out || points->nDim != 2 || !kx::IsReal(points) ||
        points->upper[1] - points->lower[1] < 2)
        return 1;
    const int lo = points->lower[0], n = points->data ? points->upper[0] - lo + 1 : 0;
    std::vector<P3> P(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            P[i][k] = kx::A2(points, lo + i, points->lower[1] + k);
    // Two points (or fewer) have nothing to refine: they are given back as they are.
    for (int level = 0; level < levels && P.size() > 2; ++level)
        P = subdivideOnce(P, w, closed != 0);
    const int m = static_cast<int>(P.size());
    if (!kx::TakesReals(out)) return 1;
    if (m == 0) {
        kx_Redim(out, 0);
        return 0;
    }
    if (kx_Redim(out, 2, 1, m, 0, 2)) return 1;
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < 3; ++k)
            kx::A2(out, i + 1, k) = P[i][k];
    return 0;
}
