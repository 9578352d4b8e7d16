// Intersection snakes: where a host surface meets a cutting object (plane,
// point, line or surface) at the level of a given point, the branch
// through (or nearest to) the magnet, kept in the host's (u, v). IntSnake
// marches in (u, v) - and, against a cutting surface, in that surface's
// (p, q) too - with a Newton solve across the cut at every step, stops at
// the host's edges, records the cutting surface's creases it crosses as
// breaks, is regularised by (u, v) chord length and refined at every table
// point. Outside the table build the snake is read from its table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "base/report_writer.h"
#include "core/trace_files.h"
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
#include "kxkernel/strutil.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"

using namespace kxi;
using kxi::dv::IntCut;

namespace {

// A failure of the march: the code and where the trace stood.
struct Failure {
    int code = 0;
    double uv[2] = {0, 0};
};

// The evaluators' support reader: a pick is the object it picks.
kx_OBJ unrealSup(kx_OBJ o, int n) { return kxi::supportOf(o, n); }

bool unit(double v[3]) {
    double len = 0;
    return kx_Normalize3(v, &len) == 0 && len > 1e-300;
}

// Implicit value f(P) and unit normal of the level set there: 0, 1 the
// cutting surface fails, 2 no value or no normal.
int implicitAt(const ImplicitSurface &imp, const double P[3], double *f, double n[3]) {
    const double *o = imp.origin, *a = imp.normal;
    switch (imp.kind) {
    case 0:
        *f = (P[0] - o[0]) * a[0] + (P[1] - o[1]) * a[1] + (P[2] - o[2]) * a[2];
        for (int k = 0; k < 3; ++k)
            n[k] = a[k];
        return unit(n) ? 0 : 2;
    case 1:
    case 2:
    case 3:
        *f = P[imp.kind - 1] - o[imp.kind - 1];
        n[0] = n[1] = n[2] = 0;
        n[imp.kind - 1] = 1;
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
        double uv[2] = {0.5, 0.5};
        if (!kx_SurfClearStart(imp.surface, P, uv)) return 1;
        const int rc = kx_PrjPtOnSf(imp.surface, P, 1e-9 * std::max(kx_GetObjectSize(imp.surface), 1.0), uv);
        if (rc == KX_ERR_SUPPORT_IN_ERROR) return 1;
        if (rc != 0) return 2;
        double q[3];
        const int nc = kx_SurfaceNormal(imp.surface, uv, q, n);
        if (nc == 1) return 1;
        if (nc != 0) return 2;
        *f = (P[0] - q[0]) * n[0] + (P[1] - q[1]) * n[1] + (P[2] - q[2]) * n[2];
        return 0;
    }
    default:
        return 2;
    }
}

double damped(double d) { return d / std::sqrt(1 + 16 * d * d); }

// The cut's solver at x = (u, v, p, q): surface to surface against a
// cutting surface, else on the implicit value. Codes of kx_SurfXSurfNewton.
int solveCut(const IntCut &c, const double abc[3], int mode, double x[4]) {
    if (c.B) return kx_SurfXSurfNewton(c.host, c.B, c.level, abc, mode, 1e-6, x, nullptr, nullptr);
    return kx_SurfXImplicitNewton(c.host, &c.imp, c.level, abc, mode, 1e-6, x, nullptr);
}

// Host normal, cutting normal and the (u, v) direction of their cross
// product (host x cut when hostFirst, else cut x host) at x: 0, or 1 with
// the error code in *code.
int cutDirection(const IntCut &c, const double x[4], bool hostFirst, double ab[2], int *code) {
    double P[3], hn[3], cn[3], f = 0;
    const int hc = kx_SurfaceNormal(c.host, x, P, hn);
    if (hc == 1) return *code = kx_ReportSupportError(c.host, c.host), 1;
    if (hc) return *code = KX_ERR_INTSNAKE_SINGULARITY, 1;
    if (c.B) {
        double Q[3];
        const int bc = kx_SurfaceNormal(c.B, x + 2, Q, cn);
        if (bc == 1) return *code = kx_ReportSupportError(c.B, c.B), 1;
        if (bc) return *code = KX_ERR_INTSNAKE_SINGULAR, 1;
    } else {
        const int ic = implicitAt(c.imp, P, &f, cn);
        if (ic == 1) return *code = kx_ReportSupportError(c.cutter, c.cutter), 1;
        if (ic) return *code = KX_ERR_INTSNAKE_NO_INTERSECTION, 1;
    }
    double M[3], angle = 0;
    if (hostFirst)
        kxm::cross3(hn, cn, M);
    else
        kxm::cross3(cn, hn, M);
    if (!unit(M) || !kx_UVDirectionOfVector(c.host, x, M, &angle, ab))
        return *code = KX_ERR_INTSNAKE_SINGULAR, 1;
    return 0;
}

// The error of a solver code during the march.
int solveCode(const IntCut &c, int rc) {
    switch (rc) {
    case 1:
        return kx_ReportSupportError(c.host, c.host);
    case 2:
        return kx_ReportSupportError(c.B ? c.B : c.cutter, c.B ? c.B : c.cutter);
    case 3:
        return KX_ERR_INTSNAKE_NO_CONVERGENCE;
    default:
        // 4 singular; 5 a degenerate normal of the cutting surface, which
        // is a singularity of the cut, not of the host.
        return KX_ERR_INTSNAKE_SINGULAR;
    }
}

bool inside(double x) { return x >= 0 && x <= 1; }

// The start point of the trace from the magnet at uvm (pulled towards the
// middle before the retry): 0 or an error code.
int startPoint(const IntCut &c, double uvm[2], double x[4]) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            uvm[0] = 0.9 * uvm[0] + 0.05;
            uvm[1] = 0.9 * uvm[1] + 0.05;
        }
        const bool last = attempt == 1;
        double s[4] = {uvm[0], uvm[1], 0.5, 0.5}, X0in[3];
        if (!kx_SurfacePt(c.host, uvm, X0in)) return kx_ReportSupportError(c.host, c.host);
        if (c.B) {
            // The foot of the magnet's point on the cutting surface.
            if (!kx_SurfClearStart(c.B, X0in, s + 2)) return kx_ReportSupportError(c.B, c.B);
            double pq[2] = {s[2], s[3]};
            if (kx_PrjPtOnSf(c.B, X0in, 100 * c.tolD, pq) == 0) {
                s[2] = pq[0];
                s[3] = pq[1];
            }
        }
        double ab[2];
        int code = 0;
        if (cutDirection(c, s, false, ab, &code)) {
            if (last || code == KX_ERR_SUPPORT_IN_ERROR || code == KX_ERR_SUPPORT_EVALUATION) return code;
            continue;
        }
        const double abc[3] = {ab[0], ab[1], -(ab[0] * uvm[0] + ab[1] * uvm[1])};
        const int rc = solveCut(c, abc, 0, s);
        if (rc == 1 || rc == 2) return solveCode(c, rc);
        if (rc) {
            if (last) return KX_ERR_INTSNAKE_NO_INTERSECTION;
            continue;
        }
        if (inside(s[0]) && inside(s[1])) {
            std::copy(s, s + 4, x);
            return 0;
        }
        // Outside the host: the nearest solution on an edge.
        double best = -1;
        for (int e = 0; e < 4; ++e) {
            const int k = e / 2; // 0 u fixed, 1 v fixed
            double t[4] = {s[0], s[1], s[2], s[3]};
            t[k] = double(e % 2);
            if (solveCut(c, abc, k + 1, t) != 0 || !inside(t[1 - k])) continue;
            const double dd = (t[0] - uvm[0]) * (t[0] - uvm[0]) + (t[1] - uvm[1]) * (t[1] - uvm[1]);
            if (best < 0 || dd < best) {
                best = dd;
                std::copy(t, t + 4, x);
            }
        }
        return best < 0 ? KX_ERR_INTSNAKE_NO_INTERSECTION : 0;
    }
    return KX_ERR_INTSNAKE_NO_INTERSECTION;
}

using Pt = std::array<double, 4>;

struct Trace {
    std::vector<Pt> pts;
    std::vector<int> level; // continuity level of a cutting-surface crease crossed there, else 0
    void push(const Pt &p, int l) {
        pts.push_back(p);
        level.push_back(l);
    }
    void reverse() { kx_ReverseTrace(int(pts.size()), level.data(), pts.front().data()); }
};

// Breaklines crossed by a step: parameter, direction 0..3 (u, v, p, q) and
// continuity level.
struct Breaklines {
    std::vector<double> t[4];
    std::vector<int> order[4];
    void read(kx_OBJ s, int first) {
        for (int d = 1; d <= 2; ++d) {
            const int nb = kx_NumSurfBreaks(s, d, -1);
            for (int i = 1; i <= nb; ++i)
                if (const s_BreakLine *b = kx_GetSurfBreak(s, d, -1, i)) {
                    t[first + d - 1].push_back(b->t);
                    order[first + d - 1].push_back(b->order);
                }
        }
    }
};

// One direction of the march from the trace's last point. Returns 0 (with
// *closed when the trace came back to its start) or an error code.
int march(const IntCut &c, int dir, int n, const Breaklines &bl, Trace &tr, bool closeTest, bool *closed,
          Failure &fail) {
    const double h0 = 1.0 / n;
    const Pt start = tr.pts.front();
    for (;;) {
        const Pt cur = tr.pts.back();
        fail.uv[0] = cur[0];
        fail.uv[1] = cur[1];
        double ab[2];
        int code = 0;
        if (cutDirection(c, cur.data(), true, ab, &code)) return code;
        const double C = -(ab[0] * cur[0] + ab[1] * cur[1]);
        // Shortened tries from the latest iterate.
        Pt nw = cur;
        int rc = 3;
        for (int k = 1; k <= 7 && rc; ++k) {
            const double abc[3] = {ab[0], ab[1], C + dir * h0 / double(1 << k)};
            rc = solveCut(c, abc, 0, nw.data());
            c.trace->put("ishort %d abc: %7.4f %7.4f %7.4f\n", k, abc[0], abc[1], abc[2]);
            c.trace->put(" rc: %d uvpq: %7.4f %7.4f %7.4f %7.4f\n", rc, nw[0], nw[1], nw[2], nw[3]);
        }
        if (rc) return solveCode(c, rc);
        // Back at the start: the trace is closed.
        if (closeTest && tr.pts.size() > 2) {
            const Pt &pv = tr.pts[tr.pts.size() - 2];
            double T[2] = {cur[0] - pv[0], cur[1] - pv[1]};
            const double s = std::hypot(T[0], T[1]);
            if (s > 0) {
                T[0] /= s;
                T[1] /= s;
                const double D[2] = {start[0] - nw[0], start[1] - nw[1]};
                const double along = D[0] * T[0] + D[1] * T[1], across = -D[0] * T[1] + D[1] * T[0];
                const double dist = std::hypot(D[0], D[1]);
                if ((along >= 0 && along <= s && std::fabs(across) < 0.25 / n) ||
                    (along >= s && dist < 0.25 / n)) {
                    tr.pts.back() = start;
                    tr.level.back() = 0;
                    *closed = true;
                    return 0;
                }
            }
        }
        // Clipping at the host's edges and breaklines and at the cutting
        // surface's breaklines: the nearest crossing along the step wins.
        Pt D;
        for (int k = 0; k < 4; ++k)
            D[k] = nw[k] - cur[k];
        double f = 2;
        int fixK = -1, lvl = 0;
        bool edge = false;
        for (int k = 0; k < 2; ++k) {
            double g = 2;
            if (nw[k] <= 0 && D[k] != 0) g = -cur[k] / D[k];
            if (nw[k] >= 1 && D[k] != 0) g = (1 - cur[k]) / D[k];
            if (g < f) {
                f = g;
                fixK = k;
                edge = true;
                lvl = 0;
            }
        }
        for (int k = 0; k < 4; ++k) {
            if (D[k] == 0 || (k >= 2 && !c.B)) continue;
            for (size_t i = 0; i < bl.t[k].size(); ++i) {
                const double g = (bl.t[k][i] - cur[k]) / D[k];
                const bool hit = k < 2 ? (g > 1e-12 && g <= 1) : (g > 1e-12 && g < 1);
                if (!hit || g >= f) continue;
                int l = 0;
                if (k >= 2) {
                    l = c.level != 0 ? bl.order[k][i] - 1 : bl.order[k][i];
                    if (l <= 0) {
                        fail.uv[0] = cur[0];
                        fail.uv[1] = cur[1];
                        return KX_ERR_INTSNAKE_CUTTER_NOT_SMOOTH;
                    }
                }
                f = g;
                fixK = k;
                edge = false;
                lvl = l;
            }
        }
        if (f < 1) {
            const double crossed = edge ? (nw[fixK] <= 0 ? 0.0 : 1.0) : cur[fixK] + f * D[fixK];
            for (int k = 0; k < 4; ++k)
                nw[k] = cur[k] + f * D[k];
            nw[fixK] = crossed;
            const double none[3] = {0, 0, 0};
            solveCut(c, none, fixK + 1, nw.data());
            nw[fixK] = crossed;
        }
        const bool atEdge = f <= 1 && edge;
        if (tr.pts.size() >= 2) {
            const Pt &b = tr.pts[tr.pts.size() - 2];
            bool back = true;
            for (int k = 0; k < (c.B ? 4 : 2); ++k)
                back = back && std::fabs(b[k] - nw[k]) < 1e-5;
            if (back) return 0;
        }
        tr.push(nw, f < 1 ? lvl : 0);
        c.trace->put("count: %d uvpq: %7.4f %7.4f %7.4f %7.4f\n", int(tr.pts.size()), nw[0], nw[1], nw[2],
                     nw[3]);
        c.trace->put("-----------------------------------------------\n");
        if (atEdge) return 0;
        if (int(tr.pts.size()) >= 20 * n) {
            fail.uv[0] = nw[0];
            fail.uv[1] = nw[1];
            return KX_ERR_INTSNAKE_NO_CONVERGENCE;
        }
    }
}

} // namespace

extern "C" {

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
            kx::A3(out, lo, 0, j) =
                quad ? 3 * r(lo + 1) - 3 * r(lo + 2) + r(lo + 3) : 2 * r(lo + 1) - r(lo + 2);
            kx::A3(out, hi, 0, j) =
                quad ? 3 * r(hi - 1) - 3 * r(hi - 2) + r(hi - 3) : 2 * r(hi - 1) - r(hi - 2);
        }
    }
    return 0;
}

int kx_UVDirectionOfVector(kx_OBJ s, const double uv[2], const double M[3], double *angle, double dir[2]) {
    double P[3], su[3], sv[3];
    if (!kx_SurfacePtLevel1(s, uv, P, su, sv)) return 0;
    const double A[4] = {kxm::dot3(su, su), kxm::dot3(su, sv), kxm::dot3(su, sv), kxm::dot3(sv, sv)};
    const double b[2] = {kxm::dot3(su, M), kxm::dot3(sv, M)};
    double x[2];
    if (!kx_Gauss2(A, b, x) || x[0] * x[0] + x[1] * x[1] <= 1e-12) return 0;
    const double ang = std::atan2(x[1], x[0]);
    if (angle) *angle = ang;
    if (dir) {
        dir[0] = std::cos(ang);
        dir[1] = std::sin(ang);
    }
    return 1;
}

int kx_SurfXImplicitNewton(kx_OBJ host, const ImplicitSurface *cut, double d, const double abc[3], int mode,
                           double fac, double uv[2], double normal[3]) {
    const double size = kx_GetObjectSize(host);
    for (int it = 0;; ++it) {
        double S[3], su[3], sv[3], n[3], f = 0;
        if (!kx_SurfacePtLevel1(host, uv, S, su, sv)) return 1;
        if (implicitAt(*cut, S, &f, n) != 0) return 4;
        const double e = f - d, g = mode == 0 ? abc[0] * uv[0] + abc[1] * uv[1] + abc[2] : 0.0;
        if (std::fabs(e) <= fac * size && std::fabs(g) < fac) {
            if (normal) std::copy(n, n + 3, normal);
            return 0;
        }
        if (it == 30) return 3;
        const double A[4] = {kxm::dot3(n, su), kxm::dot3(n, sv), mode == 0 ? abc[0] : (mode == 1 ? 1.0 : 0.0),
                             mode == 0 ? abc[1] : (mode == 1 ? 0.0 : 1.0)};
        const double b[2] = {-e, -g};
        double du[2];
        if (!kx_Gauss2(A, b, du)) return 4;
        uv[0] += damped(du[0]);
        uv[1] += damped(du[1]);
    }
}

int kx_SurfXSurfNewton(kx_OBJ A, kx_OBJ B, double d, const double abc[3], int mode, double fac, double x[4],
                       double point[3], double normal[3]) {
    const double size = kx_GetObjectSize(A);
    const bool wantN = d != 0 || normal;
    KArray M;
    kx_Redim(&M, 2, 1, 4, 1, 5);
    for (int it = 0;; ++it) {
        double S[3], Su[3], Sv[3], Q[3], Qp[3], Qq[3], N[3] = {0, 0, 0}, Np[3] = {0, 0, 0}, Nq[3] = {0, 0, 0};
        if (!kx_SurfacePtLevel1(A, x, S, Su, Sv)) return 1;
        if (!kx_SurfacePtLevel1(B, x + 2, Q, Qp, Qq)) return 2;
        if (wantN) {
            const int rc = kx_DerivsOfUnitNormal1(B, x + 2, N, Np, Nq);
            if (rc == 3) return 5;
            if (rc) return 2;
        }
        double r[3];
        for (int k = 0; k < 3; ++k)
            r[k] = S[k] - Q[k] - d * N[k];
        const double g = mode == 0 ? abc[0] * x[0] + abc[1] * x[1] + abc[2] : 0.0;
        if (std::fabs(r[0]) <= fac * size && std::fabs(r[1]) <= fac * size && std::fabs(r[2]) <= fac * size &&
            std::fabs(g) < fac) {
            if (point) std::copy(S, S + 3, point);
            if (normal) std::copy(N, N + 3, normal);
            return 0;
        }
        if (it == 30) return 3;
        for (int k = 0; k < 3; ++k) {
            kx::A2(&M, k + 1, 1) = Su[k];
            kx::A2(&M, k + 1, 2) = Sv[k];
            kx::A2(&M, k + 1, 3) = -(Qp[k] + d * Np[k]);
            kx::A2(&M, k + 1, 4) = -(Qq[k] + d * Nq[k]);
            kx::A2(&M, k + 1, 5) = -r[k];
        }
        for (int j = 1; j <= 5; ++j)
            kx::A2(&M, 4, j) = 0;
        if (mode == 0) {
            kx::A2(&M, 4, 1) = abc[0];
            kx::A2(&M, 4, 2) = abc[1];
            kx::A2(&M, 4, 5) = -g;
        } else {
            for (int k = 1; k <= 3; ++k)
                kx::A2(&M, k, mode) = 0;
            kx::A2(&M, 4, mode) = 1;
        }
        if (kx_GAUSS1(4, 1, &M) != 0) return 4;
        for (int k = 0; k < 4; ++k)
            if (k + 1 != mode) x[k] += damped(kx::A2(&M, k + 1, 5));
    }
}

void kx_ReverseTrace(int n, int *levels, double *values) {
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        std::swap(levels[i], levels[j]);
        for (int k = 0; k < 4; ++k)
            std::swap(values[4 * i + k], values[4 * j + k]);
    }
}

} // extern "C"

namespace kxi::dv {

IntTrace::IntTrace(bool open, kx_OBJ o)
    : file(open && kx_IsDiagnosticObject(2) ? kxi::diagnosticFilePath("%intsnake.txt") : std::string()) {
    f = file.file();
    if (!f) return;
    std::fprintf(f, "Kernel version: %s\n", kx_KernelVersion());
    if (kx_GetObjectType(o) == KX_TYPE_INTSNAKE) {
        char title[260] = "", stamp[32] = "", name[96] = "";
        kx_GetModelTitle(kx_GetObjectModel(o), title);
        kx_DateTime(sizeof stamp, stamp);
        kx_GetObjectFullName(o, name);
        std::fprintf(f, "%s    %s\n", title, stamp);
        std::fprintf(f, "Evaluating %s\n", name);
    }
}

void IntTrace::put(const char *format, ...) const {
    if (!f) return;
    va_list a;
    va_start(a, format);
    std::vfprintf(f, format, a);
    va_end(a);
}

} // namespace kxi::dv

namespace {

// Supports, host and cut level; `planarTest` (IntSnake) treats a cutting
// surface flat within the host's tolerance as its plane and cuts against
// a remaining surface in four unknowns. 0 or an error code.
int setUpIntCut(kx_OBJ o, bool planarTest, IntCut &c, double uvm[2]) {
    kx_OBJ mag = unrealSup(o, 1), cutter = unrealSup(o, 2), pt = unrealSup(o, 3);
    c.cutter = cutter;
    if (!cutter || kx_MakeImplicitSurface(cutter, &c.imp) != 0) return kx_ReportSupportError(o, cutter);
    if (!mag || !kx_EvalMagnet(mag, &c.host, uvm)) return kx_ReportSupportError(o, mag);
    if (!kx_ForceValidTable(c.host)) return kx_ReportSupportError(o, c.host);
    c.tolD = std::max(1e-6 * kx_GetObjectSize(c.host), 1e-12);
    double P[3];
    if (!pt || !kx_EvalPoint(pt, P)) return kx_ReportSupportError(o, pt);
    if (c.imp.kind == -3 && planarTest) {
        // A cutting surface flat within the host's tolerance is its plane.
        double q[3], n[3];
        if (kx_IsSurfPlanar(c.imp.surface, c.tolD, q, n)) {
            c.imp.kind = 0;
            std::copy(q, q + 3, c.imp.origin);
            std::copy(n, n + 3, c.imp.normal);
        }
    }
    c.B = c.imp.kind == -3 && planarTest ? c.imp.surface : nullptr;
    c.level = 0;
    bool fixed = false;
    // IntSnake asks this of a cutting surface that is still curved, IntSnake2
    // of any cutting surface.
    if (planarTest ? c.imp.kind == -3 : kx_GetObjectClass(cutter) == KX_CLASS_SURFACE) {
        // A magnet or ring on the cutting surface cuts at the surface
        // itself; an offset point from such a magnet at its offset.
        const int type = kx_GetObjectType(pt);
        const bool offset = planarTest && type == KX_TYPE_OFFSETPT;
        // The offset point's magnet is its first support.
        kx_OBJ m = offset ? unrealSup(pt, 0) : pt;
        kx_OBJ ph = nullptr;
        double puv[2];
        if (m && kx_GetObjectClass(m) == KX_CLASS_POINT && kx_EvalMagnet(m, &ph, puv) && ph == cutter) {
            fixed = true;
            if (offset && kx_GetObjectReal(pt, 0, &c.level) != 0) return kx_ReportSupportError(o, pt);
        }
    }
    if (!fixed) {
        const int rc = kx_EvalImplicitSurface(&c.imp, P, &c.level);
        if (rc == 1) return kx_ReportSupportError(o, cutter);
        if (rc) return KX_ERR_PROJECTION_NO_CONVERGENCE;
    }
    if (std::fabs(c.level) < 1e-12 * kx_GetModelSize(kx_GetObjectModel(o))) c.level = 0;
    if (c.trace && c.trace->on()) {
        char name[96];
        for (kx_OBJ x : {mag, cutter, pt}) {
            kx_GetObjectFullName(x, name);
            c.trace->put("%s\n", name);
        }
        const double *u = c.imp.normal, *q = c.imp.origin;
        c.trace->put("unitVect: %7.4f %7.4f %7.4f\n", u[0], u[1], u[2]);
        c.trace->put("point:    %7.4f %7.4f %7.4f\n", q[0], q[1], q[2]);
        c.trace->put("type: %d\n", int(c.imp.kind));
        kx_GetObjectFullName(c.host, name);
        c.trace->put("%s\n", name);
        c.trace->put("point:    %7.4f %7.4f %7.4f\n", P[0], P[1], P[2]);
        c.trace->put("tol: %8.3e\n", c.tolD);
        c.trace->put("offset: %8.3f\n", c.level);
    }
    return 0;
}

void recordError(kx_OBJ o, const Failure &f, const dv::IntTrace &trace) {
    if (!evaluating(o)) return;
    kx_SetObjectError(o, f.code);
    trace.put("Error %d\n", f.code);
    if (f.code == KX_ERR_INTSNAKE_NO_CONVERGENCE || f.code == KX_ERR_INTSNAKE_SINGULAR ||
        f.code == KX_ERR_INTSNAKE_SINGULARITY) {
        // "%d %8.3f %8.3f" in the C locale.
        kxi::ReportWriter w;
        w.integer(12).text(" ").fixed(f.uv[0], 3, 8).text(" ").fixed(f.uv[1], 3, 8);
        const std::string text = w.str();
        kx_SetObjectErrorDetails(o, text.c_str());
        trace.put("Error details: %s\n", text.c_str());
    }
}

// Traces, regularises, refines and records the breaks: 0 or an error code.
int traceCut(kx_OBJ o, const IntCut &c, double uvm[2], const s_Array *params, s_Array *out, Failure &fail) {
    const int lo = params->lower[0], hi = params->upper[0];
    const int n = std::max(hi - lo - 2, 1);
    Pt x0{};
    fail.uv[0] = uvm[0];
    fail.uv[1] = uvm[1];
    if (int rc = startPoint(c, uvm, x0.data())) return rc;
    c.trace->put("uvpq: %7.4f %7.4f %7.4f %7.4f\n", x0[0], x0[1], x0[2], x0[3]);
    Breaklines bl;
    bl.read(c.host, 0);
    if (c.B) bl.read(c.B, 2);
    c.trace->put("Breaklines U:%d V:%d P:%d Q:%d\n", int(bl.t[0].size()), int(bl.t[1].size()),
                 int(bl.t[2].size()), int(bl.t[3].size()));
    Trace tr;
    tr.pts.reserve(size_t(8 * n));
    tr.level.reserve(size_t(8 * n));
    tr.push(x0, 0);
    bool closed = false;
    c.trace->put("starting direction %d\n", -1);
    if (int rc = march(c, -1, n, bl, tr, true, &closed, fail)) return rc;
    c.trace->put("reversing %d points; afterwards we have:\n", int(tr.pts.size()));
    tr.reverse();
    if (!closed) {
        c.trace->put("starting direction %d\n", 1);
        if (int rc = march(c, +1, n, bl, tr, false, &closed, fail)) return rc;
    }
    auto d2 = [&](const Pt &p) {
        return (p[0] - uvm[0]) * (p[0] - uvm[0]) + (p[1] - uvm[1]) * (p[1] - uvm[1]);
    };
    if (d2(tr.pts.back()) < d2(tr.pts.front())) tr.reverse();
    if (c.trace->on()) {
        c.trace->put("Got %d points; they are:\n", int(tr.pts.size()));
        for (size_t k = 0; k < tr.pts.size(); ++k) {
            const Pt &q = tr.pts[k];
            c.trace->put("%4d   %1d  ", int(k + 1), tr.level[k]);
            c.trace->put(" %7.4f %7.4f %7.4f %7.4f\n", q[0], q[1], q[2], q[3]);
        }
    }
    // Regularise by (u, v) chord length.
    const int N = int(tr.pts.size());
    std::vector<double> tab(size_t(N) * 5), s(size_t(N), 0.0);
    for (int k = 0; k < N; ++k) {
        const Pt &p = tr.pts[size_t(k)];
        if (k > 0)
            s[size_t(k)] = s[size_t(k - 1)] +
                           std::hypot(p[0] - tr.pts[size_t(k - 1)][0], p[1] - tr.pts[size_t(k - 1)][1]);
        tab[size_t(k) * 5] = s[size_t(k)];
        std::copy(p.begin(), p.end(), tab.begin() + long(k) * 5 + 1);
    }
    KArray rs;
    kx_Redim(&rs, 3, lo, hi, 0, 0, 1, 4);
    kx_ResampleTable(N, 4, 1, tab.data(), params, &rs);
    c.trace->put("after Regularize:\n");
    for (int i = lo; i <= hi && c.trace->on(); ++i)
        c.trace->put("%4d %7.4f %7.4f %7.4f %7.4f %7.4f\n", i, kx::A1(params, i), kx::A3(&rs, i, 0, 1),
                     kx::A3(&rs, i, 0, 2), kx::A3(&rs, i, 0, 3), kx::A3(&rs, i, 0, 4));
    c.trace->put("Refinement of regularized points\n");
    // Refine each point across the chord of its neighbours.
    for (int i = lo; i <= hi; ++i) {
        const int a = std::max(i - 1, lo), b = std::min(i + 1, hi);
        Pt x;
        for (int k = 0; k < 4; ++k)
            x[k] = kx::A3(&rs, i, 0, k + 1);
        const double ab[2] = {(kx::A3(&rs, b, 0, 1) - kx::A3(&rs, a, 0, 1)) / (b - a),
                              (kx::A3(&rs, b, 0, 2) - kx::A3(&rs, a, 0, 2)) / (b - a)};
        const double abc[3] = {ab[0], ab[1], -(ab[0] * x[0] + ab[1] * x[1])};
        const int rc = solveCut(c, abc, 0, x.data());
        c.trace->put("%4d %7.4f %7.4f %7.4f %7.4f rc: %d\n", i, x[0], x[1], x[2], x[3], rc);
        if (rc != 0)
            for (int k = 0; k < 4; ++k)
                x[k] = kx::A3(&rs, i, 0, k + 1);
        kx::A3(out, i, 0, 1) = x[0];
        kx::A3(out, i, 0, 2) = x[1];
    }
    // The cutting surface's creases crossed inside the trace are breaks.
    const double L = s.back();
    c.trace->put("breakpoints\n");
    for (int k = 1; k + 1 < N && L > 0; ++k) {
        if (tr.level[size_t(k)] <= 0) continue;
        const Pt &p = tr.pts[size_t(k)], &a = tr.pts[size_t(k - 1)], &b = tr.pts[size_t(k + 1)];
        const double sa = s[size_t(k)] - s[size_t(k - 1)], sb = s[size_t(k + 1)] - s[size_t(k)];
        s_Break br{};
        br.t = s[size_t(k)] / L;
        br.order = tr.level[size_t(k)];
        br.dim = 2;
        for (int j = 0; j < 2; ++j) {
            br.value[j] = p[size_t(j)];
            br.left[j] = sa > 0 ? L * (p[size_t(j)] - a[size_t(j)]) / sa : 0.0;
            br.right[j] = sb > 0 ? L * (b[size_t(j)] - p[size_t(j)]) / sb : 0.0;
        }
        kx_AppendSnakeBreak(o, &br);
        c.trace->put("degree %d\n", br.order);
        c.trace->put("d0:  %7.4f %7.4f\n", br.value[0], br.value[1]);
        c.trace->put("d1m: %7.4f %7.4f\n", br.left[0], br.left[1]);
        c.trace->put("d1p: %7.4f %7.4f\n", br.right[0], br.right[1]);
    }
    return 0;
}

// Derivative rows of a traced table by differences of row 0.
void differenceRows(const s_Array *params, int nd, s_Array *out) {
    const int lo = params->lower[0], hi = params->upper[0];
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
}

// The snake evaluator of both types: 0 or the error code (recorded while
// the snake is being evaluated).
int intSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    IntCut c;
    const dv::IntTrace trace(evaluating(o), o);
    c.trace = &trace;
    double uvm[2] = {0.5, 0.5};
    Failure fail;
    const bool contoured = kx_GetObjectType(o) == KX_TYPE_INTSNAKE2;
    fail.code = setUpIntCut(o, !contoured, c, uvm);
    if (fail.code) {
        recordError(o, fail, trace);
        return fail.code;
    }
    if (host) *host = c.host;
    if (!evaluating(o)) {
        // Only the table build traces; other calls read the table.
        if (!kx_ForceValidTable(o))
            return kx_GetObjectError(o) ? kx_GetObjectError(o) : KX_ERR_SUPPORT_IN_ERROR;
        return kx_CurveFromHermiteTable(o, params, nd, out) ? 0 : KX_ERR_PROGRAM_MATH;
    }
    fail.code = contoured ? dv::contourCut(o, c, uvm, params, out) : traceCut(o, c, uvm, params, out, fail);
    if (fail.code) {
        recordError(o, fail, trace);
        return fail.code;
    }
    differenceRows(params, nd, out);
    return 0;
}

} // namespace

extern "C" {

int kx_EvalIntSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    return intSnake(o, params, nd, host, out) == 0;
}

int kx_EvalIntSnake2(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    return intSnake(o, params, nd, host, out) == 0;
}

} // extern "C"

namespace kxi::dv {

void installIntSnakes() {
    registerSnakeEvaluator(KX_TYPE_INTSNAKE, intSnake);
    registerSnakeEvaluator(KX_TYPE_INTSNAKE2, intSnake);
}

} // namespace kxi::dv
