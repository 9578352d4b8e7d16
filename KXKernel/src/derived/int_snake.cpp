// Intersection snakes: where a host surface meets a cutting object (plane,
// point, line or surface) at the level of a given point, the branch
// through (or nearest to) the magnet, kept in the host's (u, v). The trace
// marches in (u, v) with a Newton solve across the cut at every step,
// stops at the host's edges, is regularised by (u, v) chord length and
// refined at every table point. Outside the table build the snake is read
// from its table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "derived/derived_evaluators.h"
#include "derived/int_snake.h"
#include "eval/snake_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"

using namespace kxi;

namespace {

struct Cut {
    kx_OBJ host = nullptr, cutter = nullptr;
    ImplicitSurface imp{};
    double level = 0; // the cut level d
    double tolD = 1e-6;
    double pq[2] = {0.5, 0.5}; // warm start of the foot point on a cutting surface
};

// A failure of the march: the code and where the trace stood.
struct Failure {
    int code = 0;
    double uv[2] = {0, 0};
};

kx_OBJ unrealSup(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    kx_GetObjectUnrealSup(o, n, &s);
    return s;
}

bool unit(double v[3]) {
    double len = 0;
    return kx_Normalize3(v, &len) == 0 && len > 1e-300;
}

// Implicit value f(P) and unit normal of the level set there: 0, 1 the
// cutting surface fails, 2 no value or no normal.
int implicitAt(Cut &c, const double P[3], double *f, double n[3]) {
    const double *o = c.imp.origin, *a = c.imp.normal;
    switch (c.imp.kind) {
    case 0:
        *f = (P[0] - o[0]) * a[0] + (P[1] - o[1]) * a[1] + (P[2] - o[2]) * a[2];
        for (int k = 0; k < 3; ++k)
            n[k] = a[k];
        return unit(n) ? 0 : 2;
    case 1:
    case 2:
    case 3:
        *f = P[c.imp.kind - 1] - o[c.imp.kind - 1];
        n[0] = n[1] = n[2] = 0;
        n[c.imp.kind - 1] = 1;
        return 0;
    case -1:
        for (int k = 0; k < 3; ++k)
            n[k] = P[k] - o[k];
        *f = std::sqrt(kxm::dot3(n, n));
        return unit(n) ? 0 : 2;
    case -2: {
        double r[3] = {P[0] - o[0], P[1] - o[1], P[2] - o[2]}, d[3] = {a[0], a[1], a[2]};
        if (!unit(d)) return 2;
        const double s = kxm::dot3(r, d);
        for (int k = 0; k < 3; ++k)
            n[k] = r[k] - s * d[k];
        *f = std::sqrt(kxm::dot3(n, n));
        return unit(n) ? 0 : 2;
    }
    case -3: {
        // Signed distance along the normal at the foot point.
        double uv[2] = {c.pq[0], c.pq[1]};
        const double tol = 1e-9 * std::max(kx_GetObjectSize(c.imp.surface), 1.0);
        int rc = kx_PrjPtOnSf(c.imp.surface, P, tol, uv);
        if (rc != 0) {
            if (!kx_SurfClearStart(c.imp.surface, P, uv)) return 1;
            rc = kx_PrjPtOnSf(c.imp.surface, P, tol, uv);
        }
        if (rc == KX_ERR_SUPPORT_IN_ERROR) return 1;
        if (rc != 0) return 2;
        double q[3];
        const int nc = kx_SurfaceNormal(c.imp.surface, uv, q, n);
        if (nc == 1) return 1;
        if (nc != 0) return 2;
        c.pq[0] = uv[0];
        c.pq[1] = uv[1];
        *f = (P[0] - q[0]) * n[0] + (P[1] - q[1]) * n[1] + (P[2] - q[2]) * n[2];
        return 0;
    }
    default:
        return 2;
    }
}

// The unit (u, v) direction of a 3-D vector M in the tangent plane at
// (u, v): 1, or 0 when the surface fails or the direction is undefined.
int uvDirectionOfVector(kx_OBJ s, const double uv[2], const double M[3], double dir[2]) {
    double P[3], su[3], sv[3];
    if (!kx_SurfacePtLevel1(s, uv, P, su, sv)) return 0;
    const double A[4] = {kxm::dot3(su, su), kxm::dot3(su, sv), kxm::dot3(su, sv), kxm::dot3(sv, sv)};
    const double b[2] = {kxm::dot3(su, M), kxm::dot3(sv, M)};
    double x[2];
    if (!kx_Gauss2(A, b, x) || x[0] * x[0] + x[1] * x[1] <= 1e-12) return 0;
    const double ang = std::atan2(x[1], x[0]);
    dir[0] = std::cos(ang);
    dir[1] = std::sin(ang);
    return 1;
}

// Newton on f(S(u, v)) = d with the constraint a u + b v + c = 0 (mode 0),
// u fixed (1) or v fixed (2): 0 converged, 1 the host fails, 2 the cutting
// object fails, 3 no convergence in 30 updates, 4 singular, 5 no implicit
// normal.
int solve(Cut &c, const double abc[3], int mode, double fac, double uv[2]) {
    for (int it = 0;; ++it) {
        double S[3], su[3], sv[3], n[3], f = 0;
        if (!kx_SurfacePtLevel1(c.host, uv, S, su, sv)) return 1;
        const int ic = implicitAt(c, S, &f, n);
        if (ic == 1) return 2;
        if (ic) return 5;
        const double e = f - c.level, g = mode == 0 ? abc[0] * uv[0] + abc[1] * uv[1] + abc[2] : 0.0;
        if (std::fabs(e) <= fac * c.tolD / 1e-6 && std::fabs(g) < fac) return 0;
        if (it == 30) return 3;
        const double A[4] = {kxm::dot3(n, su), kxm::dot3(n, sv), mode == 0 ? abc[0] : (mode == 1 ? 1.0 : 0.0),
                             mode == 0 ? abc[1] : (mode == 1 ? 0.0 : 1.0)};
        const double b[2] = {-e, -g};
        double d[2];
        if (!kx_Gauss2(A, b, d)) return 4;
        uv[0] += d[0] / std::sqrt(1 + 16 * d[0] * d[0]);
        uv[1] += d[1] / std::sqrt(1 + 16 * d[1] * d[1]);
    }
}

// Host normal, cutting normal and the (u, v) direction of their cross
// product at uv: 0 or an error code (the failure's place in f).
int marchDirection(Cut &c, const double uv[2], double ab[2], int *code) {
    double P[3], hn[3], cn[3], f = 0;
    const int hc = kx_SurfaceNormal(c.host, uv, P, hn);
    if (hc == 1) return *code = kx_ReportSupportError(c.host, c.host), 1;
    if (hc) return *code = KX_ERR_INTSNAKE_FAILED_PASS_THROUGH, 1;
    const int ic = implicitAt(c, P, &f, cn);
    if (ic == 1) return *code = kx_ReportSupportError(c.cutter, c.cutter), 1;
    if (ic) return *code = KX_ERR_INTSNAKE_NO_INTERSECTION_FOUND, 1;
    double M[3];
    kxm::cross3(hn, cn, M);
    if (!unit(M) || !uvDirectionOfVector(c.host, uv, M, ab)) return *code = KX_ERR_INTSNAKE_SINGULAR_EQUATIONS, 1;
    return 0;
}

int solveCode(const Cut &c, int rc) {
    switch (rc) {
    case 1:
        return kx_ReportSupportError(c.host, c.host);
    case 2:
        return kx_ReportSupportError(c.cutter, c.cutter);
    case 3:
        return KX_ERR_INTSNAKE_FAILED_CONVERGE;
    case 5:
        return KX_ERR_INTSNAKE_NO_INTERSECTION_FOUND;
    default:
        return KX_ERR_INTSNAKE_SINGULAR_EQUATIONS;
    }
}

bool inside(double x) { return x >= 0 && x <= 1; }

// The start point of the trace from the magnet at uvm: 0 or an error.
int startPoint(Cut &c, double uvm[2], double uv[2]) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            uvm[0] = 0.9 * uvm[0] + 0.05;
            uvm[1] = 0.9 * uvm[1] + 0.05;
        }
        const bool last = attempt == 1;
        double ab[2];
        int code = 0;
        if (marchDirection(c, uvm, ab, &code)) {
            if (last || code == KX_ERR_SUPPORT_IN_ERROR || code == KX_ERR_SUPPORT_EVALUATION) return code;
            continue;
        }
        const double abc[3] = {ab[0], ab[1], -(ab[0] * uvm[0] + ab[1] * uvm[1])};
        double s[2] = {uvm[0], uvm[1]};
        const int rc = solve(c, abc, 0, 1e-6, s);
        if (rc == 1 || rc == 2) return solveCode(c, rc);
        if (rc) {
            if (last) return KX_ERR_INTSNAKE_NO_INTERSECTION_FOUND;
            continue;
        }
        if (inside(s[0]) && inside(s[1])) {
            uv[0] = s[0];
            uv[1] = s[1];
            return 0;
        }
        // Outside the host: the nearest solution on an edge.
        double best = -1;
        for (int e = 0; e < 4; ++e) {
            const int k = e / 2; // 0 u fixed, 1 v fixed
            double t[2] = {s[0], s[1]};
            t[k] = double(e % 2);
            if (solve(c, abc, k + 1, 1e-6, t) != 0 || !inside(t[1 - k])) continue;
            const double dd = (t[0] - uvm[0]) * (t[0] - uvm[0]) + (t[1] - uvm[1]) * (t[1] - uvm[1]);
            if (best < 0 || dd < best) {
                best = dd;
                uv[0] = t[0];
                uv[1] = t[1];
            }
        }
        return best < 0 ? KX_ERR_INTSNAKE_NO_INTERSECTION_FOUND : 0;
    }
    return KX_ERR_INTSNAKE_NO_INTERSECTION_FOUND;
}

using Trace = std::vector<std::array<double, 2>>;

// One direction of the march from the trace's last point. Returns 0 (with
// *closed when the trace came back to its start) or an error code.
int march(Cut &c, int dir, int n, Trace &tr, bool closeTest, bool *closed, Failure &fail) {
    const double h0 = 1.0 / n;
    const std::array<double, 2> start = tr.front();
    std::vector<double> bu, bv;
    for (int d = 1; d <= 2; ++d) {
        const int nb = kx_NumSurfBreaks(c.host, d, -1);
        for (int i = 1; i <= nb; ++i)
            if (const s_BreakLine *b = kx_GetSurfBreak(c.host, d, -1, i)) (d == 1 ? bu : bv).push_back(b->t);
    }
    for (;;) {
        const std::array<double, 2> cur = tr.back();
        fail.uv[0] = cur[0];
        fail.uv[1] = cur[1];
        double ab[2];
        int code = 0;
        if (marchDirection(c, cur.data(), ab, &code)) return code;
        const double C = -(ab[0] * cur[0] + ab[1] * cur[1]);
        double nw[2] = {0, 0};
        int rc = 3;
        for (int k = 1; k <= 7 && rc; ++k) {
            const double abc[3] = {ab[0], ab[1], C + dir * h0 / double(1 << k)};
            nw[0] = cur[0];
            nw[1] = cur[1];
            rc = solve(c, abc, 0, 1e-6, nw);
            if (rc == 1 || rc == 2) return solveCode(c, rc);
        }
        if (rc) return solveCode(c, rc);
        // Back at the start: the trace is closed.
        if (closeTest && tr.size() > 2) {
            const auto &pv = tr[tr.size() - 2];
            double T[2] = {cur[0] - pv[0], cur[1] - pv[1]};
            const double s = std::hypot(T[0], T[1]);
            if (s > 0) {
                T[0] /= s;
                T[1] /= s;
                const double D[2] = {start[0] - nw[0], start[1] - nw[1]};
                const double along = D[0] * T[0] + D[1] * T[1], across = -D[0] * T[1] + D[1] * T[0];
                const double dist = std::hypot(D[0], D[1]);
                if ((along >= 0 && along <= s && std::fabs(across) < 0.25 / n) || (along >= s && dist < 0.25 / n)) {
                    tr.back() = start;
                    *closed = true;
                    return 0;
                }
            }
        }
        // Clipping at the edges and the host's breaklines.
        const double D[2] = {nw[0] - cur[0], nw[1] - cur[1]};
        double f = 2;
        int fixK = -1;
        bool edge = false;
        for (int k = 0; k < 2; ++k) {
            double g = 2;
            if (nw[k] <= 0 && D[k] != 0) g = -cur[k] / D[k];
            if (nw[k] >= 1 && D[k] != 0) g = (1 - cur[k]) / D[k];
            if (g < f) {
                f = g;
                fixK = k;
                edge = true;
            }
        }
        for (int k = 0; k < 2; ++k)
            for (double b : k == 0 ? bu : bv) {
                if (D[k] == 0) continue;
                const double g = (b - cur[k]) / D[k];
                if (g > 1e-12 && g <= 1 && g < f) {
                    f = g;
                    fixK = k;
                    edge = false;
                }
            }
        if (f < 1) {
            const double crossed = edge ? (nw[fixK] <= 0 ? 0.0 : 1.0) : cur[fixK] + f * D[fixK];
            nw[0] = cur[0] + f * D[0];
            nw[1] = cur[1] + f * D[1];
            nw[fixK] = crossed;
            const double none[3] = {0, 0, 0};
            solve(c, none, fixK + 1, 1e-6, nw);
            nw[fixK] = crossed;
        }
        const bool atEdge = f <= 1 && edge;
        if (tr.size() >= 2) {
            const auto &b = tr[tr.size() - 2];
            if (std::fabs(b[0] - nw[0]) < 1e-5 && std::fabs(b[1] - nw[1]) < 1e-5) return 0;
        }
        tr.push_back({nw[0], nw[1]});
        if (atEdge) return 0;
        if (int(tr.size()) >= 20 * n) {
            fail.uv[0] = nw[0];
            fail.uv[1] = nw[1];
            return KX_ERR_INTSNAKE_FAILED_CONVERGE;
        }
    }
}

} // namespace

extern "C" {

// Resamples a table [1..N][0..m] (column 0 monotonic) at the parameter list
// into out [lo..hi][0][1..m]; with e = 1 the end rows are extrapolated
// quadratically from their neighbours. 1 when column 0 has zero range.
int kx_ResampleTable(int N, int m, int e, const double *table, const s_Array *params, s_Array *out) {
    const int lo = params->lower[0], hi = params->upper[0];
    auto T = [&](int k, int j) { return table[size_t(k - 1) * size_t(m + 1) + size_t(j)]; };
    const double s1 = T(1, 0), sN = T(N, 0);
    if (N < 2 || sN == s1) {
        for (int i = lo; i <= hi; ++i)
            for (int j = 1; j <= m; ++j)
                kx::A3(out, i, 0, j) = T(1, j);
        return 1;
    }
    auto w = [&](int k) { return (T(k, 0) - s1) / (sN - s1); };
    for (int i = lo + e; i <= hi - e; ++i) {
        const double t = kx::A1(params, i);
        int k = N;
        for (int q = 2; q <= N; ++q)
            if (t < w(q)) {
                k = q;
                break;
            }
        const double span = w(k) - w(k - 1);
        const double l = span != 0 ? (t - w(k - 1)) / span : 0.0;
        for (int j = 1; j <= m; ++j)
            kx::A3(out, i, 0, j) = l * T(k, j) + (1 - l) * T(k - 1, j);
    }
    if (e == 1 && hi - lo >= 3) {
        const bool quad = hi - lo >= 4;
        for (int j = 1; j <= m; ++j) {
            auto r = [&](int i) { return kx::A3(out, i, 0, j); };
            kx::A3(out, lo, 0, j) = quad ? 3 * r(lo + 1) - 3 * r(lo + 2) + r(lo + 3) : 2 * r(lo + 1) - r(lo + 2);
            kx::A3(out, hi, 0, j) = quad ? 3 * r(hi - 1) - 3 * r(hi - 2) + r(hi - 3) : 2 * r(hi - 1) - r(hi - 2);
        }
    }
    return 0;
}

} // extern "C"

namespace {

// Supports, host and cut level: 0 or an error code.
int setUp(kx_OBJ o, Cut &c, double uvm[2]) {
    kx_OBJ mag = unrealSup(o, 1), cutter = unrealSup(o, 2), pt = unrealSup(o, 3);
    c.cutter = cutter;
    if (!cutter || kx_MakeImplicitSurface(cutter, &c.imp) != 0) return kx_ReportSupportError(o, cutter);
    if (!mag || !kx_EvalMagnet(mag, &c.host, uvm)) return kx_ReportSupportError(o, mag);
    if (!kx_ForceValidTable(c.host)) return kx_ReportSupportError(o, c.host);
    c.tolD = std::max(1e-6 * kx_GetObjectSize(c.host), 1e-12);
    double P[3];
    if (!pt || !kx_EvalPoint(pt, P)) return kx_ReportSupportError(o, pt);
    // A magnet or ring on the cutting surface cuts at the surface itself.
    if (c.imp.kind == -3 && kx_GetObjectClass(pt) == KX_CLASS_POINT) {
        kx_OBJ ph = nullptr;
        double puv[2];
        if (kx_EvalMagnet(pt, &ph, puv) && ph == c.imp.surface) {
            c.level = 0;
            return 0;
        }
    }
    double n[3];
    const int rc = implicitAt(c, P, &c.level, n);
    if (rc == 1) return kx_ReportSupportError(o, cutter);
    if (rc) {
        if (c.imp.kind != -3 || kx_EvalImplicitSurface(&c.imp, P, &c.level) != 0)
            return KX_ERR_PROJECTION_NO_CONVERGENCE;
    }
    if (std::fabs(c.level) < 1e-12 * kx_GetModelSize(kx_GetObjectModel(o))) c.level = 0;
    return 0;
}

void recordError(kx_OBJ o, const Failure &f) {
    if (!evaluating(o)) return;
    kx_SetObjectError(o, f.code);
    if (f.code == KX_ERR_INTSNAKE_FAILED_CONVERGE || f.code == KX_ERR_INTSNAKE_SINGULAR_EQUATIONS ||
        f.code == KX_ERR_INTSNAKE_FAILED_PASS_THROUGH) {
        char text[64];
        std::snprintf(text, sizeof text, "%d %8.3f %8.3f", 12, f.uv[0], f.uv[1]);
        kx_SetObjectErrorDetails(o, text);
    }
}

// Traces, regularises and refines: 0 or an error code in fail.
int trace(kx_OBJ o, Cut &c, double uvm[2], const s_Array *params, int nd, s_Array *out, Failure &fail) {
    const int lo = params->lower[0], hi = params->upper[0];
    const int n = std::max(hi - lo - 2, 1);
    double uv0[2] = {uvm[0], uvm[1]};
    fail.uv[0] = uvm[0];
    fail.uv[1] = uvm[1];
    if (int rc = startPoint(c, uvm, uv0)) return rc;
    (void)o;
    Trace tr;
    tr.reserve(size_t(8 * n));
    tr.push_back({uv0[0], uv0[1]});
    bool closed = false;
    if (int rc = march(c, -1, n, tr, true, &closed, fail)) return rc;
    std::reverse(tr.begin(), tr.end());
    if (!closed)
        if (int rc = march(c, +1, n, tr, false, &closed, fail)) return rc;
    auto d2 = [&](const std::array<double, 2> &p) {
        return (p[0] - uvm[0]) * (p[0] - uvm[0]) + (p[1] - uvm[1]) * (p[1] - uvm[1]);
    };
    if (d2(tr.back()) < d2(tr.front())) std::reverse(tr.begin(), tr.end());
    // Regularise by (u, v) chord length.
    const int N = int(tr.size());
    std::vector<double> tab(size_t(N) * 3);
    double s = 0;
    for (int k = 0; k < N; ++k) {
        if (k > 0) s += std::hypot(tr[k][0] - tr[k - 1][0], tr[k][1] - tr[k - 1][1]);
        tab[size_t(k) * 3] = s;
        tab[size_t(k) * 3 + 1] = tr[k][0];
        tab[size_t(k) * 3 + 2] = tr[k][1];
    }
    kx_ResampleTable(N, 2, 1, tab.data(), params, out);
    // Refine each point across the chord of its neighbours.
    std::vector<std::array<double, 2>> res(size_t(hi - lo + 1));
    for (int i = lo; i <= hi; ++i)
        res[size_t(i - lo)] = {kx::A3(out, i, 0, 1), kx::A3(out, i, 0, 2)};
    for (int i = lo; i <= hi; ++i) {
        const int a = std::max(i - 1, lo), b = std::min(i + 1, hi);
        double ab[2] = {res[size_t(b - lo)][0] - res[size_t(a - lo)][0], res[size_t(b - lo)][1] - res[size_t(a - lo)][1]};
        const double len = std::hypot(ab[0], ab[1]);
        if (len > 0) {
            ab[0] /= len;
            ab[1] /= len;
            double uv[2] = {res[size_t(i - lo)][0], res[size_t(i - lo)][1]};
            const double abc[3] = {ab[0], ab[1], -(ab[0] * uv[0] + ab[1] * uv[1])};
            if (solve(c, abc, 0, 1e-6, uv) == 0) {
                kx::A3(out, i, 0, 1) = uv[0];
                kx::A3(out, i, 0, 2) = uv[1];
            }
        }
    }
    // Derivative rows by differences of the table.
    for (int i = lo; i <= hi; ++i)
        for (int r = 1; r <= nd; ++r)
            for (int k = 1; k <= 2; ++k) {
                if (r > 1) {
                    kx::A3(out, i, r, k) = 0;
                    continue;
                }
                const int a = std::max(i - 1, lo), b = std::min(i + 1, hi);
                const double dt = kx::A1(params, b) - kx::A1(params, a);
                kx::A3(out, i, r, k) = dt != 0 ? (kx::A3(out, b, 0, k) - kx::A3(out, a, 0, k)) / dt : 0.0;
            }
    return 0;
}

// The snake evaluator: 0 or the error code (recorded while the snake is
// being evaluated).
int intSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    Cut c;
    double uvm[2] = {0.5, 0.5};
    Failure fail;
    fail.code = setUp(o, c, uvm);
    if (fail.code) {
        recordError(o, fail);
        return fail.code;
    }
    if (host) *host = c.host;
    if (!evaluating(o)) {
        // Only the table build traces; other calls read the table.
        if (!kx_ForceValidTable(o)) return kx_GetObjectError(o) ? kx_GetObjectError(o) : KX_ERR_SUPPORT_IN_ERROR;
        return kx_CurveFromHermiteTable(o, params, nd, out) ? 0 : KX_ERR_PROGRAM_MATH;
    }
    fail.code = trace(o, c, uvm, params, nd, out, fail);
    if (fail.code) recordError(o, fail);
    return fail.code;
}

} // namespace

namespace kxi::dv {

void installIntSnakes() {
    registerSnakeEvaluator(KX_TYPE_INTSNAKE, intSnake);
    registerSnakeEvaluator(KX_TYPE_INTSNAKE2, intSnake);
}

} // namespace kxi::dv
