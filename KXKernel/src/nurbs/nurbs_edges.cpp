// Fix-up of a NURB surface's boundary control points before export: edges
// that collapse to a pole get one exact pole point and an inner row in its
// tangent plane; edges that lie in a plane are put exactly on it with cross
// directions normal to it. Weights are not changed.
#include "kxkernel/nurbs.h"
#include "kxkernel/predicates.h"
#include "kxkernel/vecmath.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kAngleTol = 0.017453292519943295; // one degree, as a sine or cosine bound

// Edge e (1..4) of the net: point i (1..m) on the edge and its inner
// neighbour, as references into the net.
struct Edge {
    s_Array *net;
    int e, nu, nv;
    int size() const { return (e == 1 || e == 3) ? nu : nv; }
    double &pt(int i, int c) const {
        switch (e) {
        case 1: return kx::A3(net, i, 1, c);
        case 2: return kx::A3(net, nu, i, c);
        case 3: return kx::A3(net, i, nv, c);
        default: return kx::A3(net, 1, i, c);
        }
    }
    double &inner(int i, int c) const {
        switch (e) {
        case 1: return kx::A3(net, i, 2, c);
        case 2: return kx::A3(net, nu - 1, i, c);
        case 3: return kx::A3(net, i, nv - 1, c);
        default: return kx::A3(net, 2, i, c);
        }
    }
    void get(int i, double *p, bool in) const {
        for (int c = 0; c < 3; ++c) p[c] = in ? inner(i, c + 1) : pt(i, c + 1);
    }
};

double dot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const double *a, const double *b, double *out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

struct EdgeClass {
    int kind = 0; // 0 nothing, 1 pole, 2 plane
    double point[3] = {0, 0, 0};
    double normal[3] = {0, 0, 0};
};

bool poleTest(const Edge &E, double dtol, EdgeClass &out) {
    const int m = E.size();
    double p1[3];
    E.get(1, p1, false);
    for (int i = 2; i <= m; ++i) {
        double p[3];
        E.get(i, p, false);
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(p[c] - p1[c]) <= dtol)) return false;
    }
    double pole[3] = {0, 0, 0};
    for (int i = 1; i <= m; ++i) {
        double p[3];
        E.get(i, p, false);
        for (int c = 0; c < 3; ++c) pole[c] += p[c] / m;
    }
    for (double &c : pole)
        if (std::fabs(c) < dtol) c = 0.0;
    double n[3] = {0, 0, 0};
    for (int i = 2; i <= m; ++i) {
        double a[3], b[3], x[3];
        E.get(i - 1, a, true);
        E.get(i, b, true);
        for (int c = 0; c < 3; ++c) {
            a[c] -= pole[c];
            b[c] -= pole[c];
        }
        cross(a, b, x);
        const double s = dot(x, n) >= 0.0 ? 1.0 : -1.0;
        for (int c = 0; c < 3; ++c) n[c] += s * x[c];
    }
    if (kx_Normalize3(n, nullptr) != 0) return false;
    // Snap to an axis when within one degree of it.
    for (int ax = 0; ax < 3; ++ax) {
        const int o1 = (ax + 1) % 3, o2 = (ax + 2) % 3;
        if (std::fabs(n[o1]) < kAngleTol && std::fabs(n[o2]) < kAngleTol) {
            const double s = n[ax] >= 0.0 ? 1.0 : -1.0;
            n[0] = n[1] = n[2] = 0.0;
            n[ax] = s;
            break;
        }
    }
    for (int i = 1; i <= m; ++i) {
        double d[3];
        E.get(i, d, true);
        for (int c = 0; c < 3; ++c) d[c] -= pole[c];
        // An inner point within the fix's tolerance of the pole has no
        // direction to judge (1e-6 of the size, not of the unit).
        const double l2 = dot(d, d);
        if (!(l2 > dtol * dtol)) return false;
        if (!(std::fabs(dot(d, n)) / std::sqrt(l2) <= kAngleTol)) return false;
    }
    out.kind = 1;
    for (int c = 0; c < 3; ++c) {
        out.point[c] = pole[c];
        out.normal[c] = n[c];
    }
    return true;
}

bool planeTest(const Edge &E, double dtol, EdgeClass &out) {
    const int m = E.size();
    s_Array tab;
    kx_InitializeArray(&tab, kx_ARRAY_REAL);
    if (kx_Redim(&tab, 3, 1, m, 0, 0, 1, 3) != 0) return false;
    for (int i = 1; i <= m; ++i)
        for (int c = 1; c <= 3; ++c) kx::A3(&tab, i, 0, c) = E.pt(i, c);
    double pt[4] = {0, 0, 0, 0}, nm[4] = {0, 0, 0, 0};
    const int planar = kx_IsCurvePlanar(&tab, dtol, pt, nm);
    kx_Redim(&tab, 0);
    if (!planar) return false;
    const double *n = nm + 1;
    for (int i = 1; i <= m; ++i) {
        double a[3], b[3], d[3], x[3];
        E.get(i, a, false);
        E.get(i, b, true);
        for (int c = 0; c < 3; ++c) d[c] = b[c] - a[c];
        const double l2 = dot(d, d);
        if (l2 <= dtol * dtol) continue; // a chord within the tolerance has no direction
        cross(d, n, x);
        if (!(std::sqrt(dot(x, x)) / std::sqrt(l2) <= kAngleTol)) return false;
    }
    out.kind = 2;
    for (int c = 0; c < 3; ++c) {
        out.point[c] = pt[c + 1];
        out.normal[c] = n[c];
    }
    return true;
}

} // namespace

extern "C" {

void kx_NURBSurfFixupEdges(NURBSurface *s, double size, int flags) {
    if (flags == 0 || s->nvu < 2 || s->nvv < 2) return;
    const double dtol = size * 1e-6;
    EdgeClass cls[5];
    for (int e = 1; e <= 4; ++e) {
        const Edge E{&s->ctrlNet, e, s->nvu, s->nvv};
        if (!poleTest(E, dtol, cls[e])) planeTest(E, dtol, cls[e]);
    }
    if (flags & 2)
        for (int e = 1; e <= 4; ++e) {
            if (cls[e].kind != 2) continue;
            const Edge E{&s->ctrlNet, e, s->nvu, s->nvv};
            const double *pt = cls[e].point, *n = cls[e].normal;
            for (int j = 1; j <= E.size(); ++j) {
                double P[3], Q[3];
                E.get(j, P, false);
                E.get(j, Q, true);
                double dp[3], dq[3];
                for (int c = 0; c < 3; ++c) {
                    dp[c] = P[c] - pt[c];
                    dq[c] = Q[c] - P[c];
                }
                const double ev = dot(dp, n), fv = dot(dq, n);
                for (int c = 0; c < 3; ++c) {
                    E.pt(j, c + 1) = P[c] - ev * n[c];
                    E.inner(j, c + 1) = P[c] + fv * n[c];
                }
            }
        }
    if (flags & 1)
        for (int e = 1; e <= 4; ++e) {
            if (cls[e].kind != 1) continue;
            const Edge E{&s->ctrlNet, e, s->nvu, s->nvv};
            const double *pole = cls[e].point, *n = cls[e].normal;
            for (int j = 1; j <= E.size(); ++j) {
                double Q[3], d[3];
                E.get(j, Q, true);
                for (int c = 0; c < 3; ++c) d[c] = Q[c] - pole[c];
                const double h = dot(d, n);
                for (int c = 0; c < 3; ++c) {
                    E.pt(j, c + 1) = pole[c];
                    E.inner(j, c + 1) = Q[c] - h * n[c];
                }
            }
        }
}

} // extern "C"
