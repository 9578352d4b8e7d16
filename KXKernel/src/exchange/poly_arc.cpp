// Poly-arc fitting of 2-D polylines and the polyline reader of 2-D drawing
// files.
#include "exchange/poly_arc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kxkernel/dxf.h"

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
Fit fitArc(const std::vector<Point2> &p, int i1, int i9) {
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
    return fit;
}

float mbfAt(const unsigned char *b) {
    MBF m;
    for (int i = 0; i < 4; ++i)
        m.bytes[i] = b[i];
    float f = 0;
    fmsbtoieee(&m, &f);
    return f;
}

// x truncated to an integer; values beyond the int range are clamped.
int truncated(float x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0f) return INT32_MAX;
    if (x <= -2147483648.0f) return INT32_MIN;
    return int(x);
}

} // namespace

int removeDuplicatePoints(std::vector<Point2> &pts, double tol) {
    const int n = int(pts.size()) - 1;
    if (n <= 2) return n;
    const double tol2 = tol * tol;
    std::vector<char> keep(size_t(n) + 1, 1);
    for (int i = n - 1; i >= 1 && dist2(pts[size_t(i)], pts[size_t(n)]) < tol2; --i)
        keep[size_t(i)] = 0;
    int ref = 0;
    for (int i = 1; i < n; ++i) {
        if (!keep[size_t(i)]) continue;
        if (dist2(pts[size_t(i)], pts[size_t(ref)]) <= tol2)
            keep[size_t(i)] = 0;
        else
            ref = i;
    }
    std::vector<Point2> out;
    for (int i = 0; i <= n; ++i)
        if (keep[size_t(i)]) out.push_back(pts[size_t(i)]);
    pts.swap(out);
    return int(pts.size()) - 1;
}

std::vector<std::array<double, 3>> polyArcApprox(const std::vector<Point2> &pts, double tol) {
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
            const Fit f = fitArc(pts, start, e);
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

bool readDrawingPolylines(FILE *in, std::vector<DrawingPolyline> &out) {
    out.clear();
    if (!in) return false;
    unsigned char head[81];
    if (std::fread(head, 1, sizeof head, in) != sizeof head) return !std::ferror(in);
    int colour = 7, layer = 0;
    for (;;) {
        int c = std::fgetc(in);
        if (c == EOF) return !std::ferror(in);
        if (c == 26) return true;
        // Colour and group records are written with the characters "1" and
        // "2"; the bytes 1 and 2 of older drawings mean the same.
        if (c == '1' || c == '2') c -= '0';
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && c != 1 && c != 2) continue;
        unsigned char b[8];
        const size_t got = std::fread(b, 1, 8, in);
        if (got != 8) return !std::ferror(in);
        const float x = mbfAt(b), y = mbfAt(b + 4);
        if (c == 1) {
            colour = truncated(x);
        } else if (c == 2) {
            layer = truncated(x);
        } else {
            if (c <= 'Z') out.push_back(DrawingPolyline{});
            if (out.empty()) continue;
            out.back().pts.push_back({double(x), double(y)});
            out.back().colour = colour;
            out.back().layer = layer;
        }
    }
}

} // namespace kxi
