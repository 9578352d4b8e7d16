// Projected snakes: a curve projected onto a host surface along a plane's
// normal (tilted by a draft angle for ProjSnake2), from a point, from a
// line, or along the host's own normal, kept as a snake in the host's
// (u, v). Each point starts from the one before; isolated failures are
// repaired from their neighbours.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/report_writer.h"
#include "derived/derived_evaluators.h"
#include "eval/snake_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/bbox.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/solvers.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "math/small_vectors.h"

using namespace kxi;

namespace {

enum class Target { Plane, Point, Line, Host };

struct Projection {
    kx_OBJ curve = nullptr, host = nullptr, target = nullptr;
    Target kind = Target::Plane;
    double uv0[2] = {0.5, 0.5};
    double tolD = 1e-6;
    double O[3] = {0, 0, 0}, dir[3] = {0, 0, 1}; // target point, plane normal or line direction
    double draft = 0;                            // radians
    bool flat = false;                           // a flat parallelogram host, projected in closed form
    double rec[12] = {};                         // its corner, edge vectors and unit normal
};

// The evaluators' support reader: a pick is the object it picks.
kx_OBJ unrealSup(kx_OBJ o, int n) { return kxi::supportOf(o, n); }

bool unit(double v[3]) {
    double len = 0;
    return kx_Normalize3(v, &len) == 0 && len > 0;
}

// A direction from a point or line target that vanishes up to the rounding
// of the coordinates it is made from (1e-12 of the largest): a point on the
// target, exactly or after a turn, a shift or a change of unit.
bool noDirection(const double D[3], const double P[3], const double O[3]) {
    double big = 0;
    for (int c = 0; c < 3; ++c)
        big = std::fmax(big, std::fmax(std::fabs(P[c]), std::fabs(O[c])));
    return !(std::sqrt(kxm::dot3(D, D)) > 1e-12 * big);
}

// Supports, target and start: 0 or an error code.
int setUp(kx_OBJ o, Projection &p) {
    p.curve = unrealSup(o, 1);
    double P0[3];
    if (!kx_CurvePt(p.curve, 0.0, P0)) return kx_ReportSupportError(o, p.curve);
    kx_OBJ h = unrealSup(o, 2);
    // A pick from an object list stands for the magnet or surface it picks.
    if (h && kx_ResolveLSObject(&h, 0) != 0) return kx_ReportSupportError(o, unrealSup(o, 2));
    bool fromMagnet = false;
    if (h && kx_GetObjectClass(h) == KX_CLASS_POINT) {
        if (!kx_EvalMagnet(h, &p.host, p.uv0)) return kx_ReportSupportError(o, h);
        fromMagnet = true;
    } else if (h && kx_GetObjectClass(h) == KX_CLASS_SURFACE) {
        p.host = h;
    } else {
        return KX_ERR_PROGRAM_MATH;
    }
    if (!kx_ForceValidTable(p.host)) return kx_ReportSupportError(o, p.host);
    BBox a, b, u;
    kx_InitBBox(&u);
    if (kx_GetObjectBBox(p.curve, &a)) u = a;
    if (kx_GetObjectBBox(p.host, &b)) {
        BBox w;
        kx_UniteBBoxes(&u, &b, &w);
        u = w;
    }
    p.tolD = std::max(1e-6 * kx_GetBBoxSize(&u), 1e-12);
    double fr[4][3];
    if (kx_IsSurfParallelogram(p.host, p.tolD, fr)) {
        const double *corner = fr[0], *e1 = fr[1], *e2 = fr[2];
        const double a[3] = {corner[0] + e1[0], corner[1] + e1[1], corner[2] + e1[2]},
                     b[3] = {corner[0] + e2[0], corner[1] + e2[1], corner[2] + e2[2]};
        p.flat = kx_InitParallelogram(corner, a, b, p.rec) == 1;
    }
    kx_OBJ t = unrealSup(o, 3);
    p.target = t;
    const int cls = t && t != kx_DEFAULTOBJECT ? kx_GetObjectClass(t) : KX_CLASS_POINT;
    if (cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME ||
        (t && kx_IsSystemObject(t) && t != kx_DEFAULTOBJECT)) {
        p.kind = Target::Plane;
        if (!kx_EvalPlane(t, p.O, p.dir)) return kx_ReportSupportError(o, t);
    } else if (cls == KX_CLASS_POINT) {
        p.kind = Target::Point;
        if (!kx_EvalPoint(t, p.O)) return kx_ReportSupportError(o, t);
    } else if (cls == KX_CLASS_CURVE && kx_GetObjectType(t) == KX_TYPE_LINE) {
        p.kind = Target::Line;
        if (kx_EvalLine(t, p.O, p.dir) != 0 || !unit(p.dir)) return kx_ReportSupportError(o, t);
    } else if (cls == KX_CLASS_SURFACE) {
        if (t != p.host) return KX_ERR_PROJECTION_MIRROR_SURFACE;
        p.kind = Target::Host;
    } else {
        return KX_ERR_PROGRAM_MATH;
    }
    if (kx_GetObjectType(o) == KX_TYPE_PROJSNAKE2) {
        double deg = 0;
        const int rc = readDimensionlessReal(o, 0, &deg);
        if (rc) return rc;
        p.draft = deg * 0.017453292519943295;
        if (p.draft != 0 && p.kind != Target::Plane) return KX_ERR_PROJSNAKE2_DRAFT_NEEDS_PLANE_MIRROR;
        if (p.draft != 0 && kx_NumCurveBreaks(p.curve, 1) > 0) return KX_ERR_PROJSNAKE2_NOT_SMOOTH;
    }
    // A start for the table, unless a magnet gave one.
    if (p.kind == Target::Host && !p.flat && !kx_GetSurfaceTable(p.host, nullptr, nullptr))
        return kx_ReportSupportError(o, t);
    if (evaluating(o) && !fromMagnet && !p.flat) {
        double D[3] = {p.dir[0], p.dir[1], p.dir[2]};
        if (p.kind == Target::Host) {
            kx_SurfClearStart(p.host, P0, p.uv0);
        } else {
            if (p.kind != Target::Plane) {
                for (int c = 0; c < 3; ++c)
                    D[c] = P0[c] - p.O[c];
                if (p.kind == Target::Line) {
                    const double s = kxm::dot3(D, p.dir);
                    for (int c = 0; c < 3; ++c)
                        D[c] -= s * p.dir[c];
                }
                if (noDirection(D, P0, p.O)) return KX_ERR_PROJECTION_FAILED;
            }
            kx_LineXSurfTableStart(p.host, P0, D, p.uv0);
        }
    }
    return 0;
}

// Projection direction at a curve point with tangent T: 0 or an error.
int direction(const Projection &p, const double P[3], const double T[3], double D[3]) {
    if (p.kind == Target::Plane) {
        for (int c = 0; c < 3; ++c)
            D[c] = p.dir[c];
        if (p.draft != 0) {
            double a[3] = {P[0] + p.dir[0], P[1] + p.dir[1], P[2] + p.dir[2]},
                   b[3] = {P[0] + T[0], P[1] + T[1], P[2] + T[2]}, axes[9];
            if (kx_FrameBy3Pts(P, a, b, axes) != kx_FrameBy3Pts_Success)
                return KX_ERR_PROJSNAKE2_DRAFT_DIRECTION_FAILED;
            for (int c = 0; c < 3; ++c)
                D[c] = std::cos(p.draft) * axes[c] + std::sin(p.draft) * axes[6 + c];
        }
        return 0;
    }
    for (int c = 0; c < 3; ++c)
        D[c] = P[c] - p.O[c];
    if (p.kind == Target::Line) {
        const double s = kxm::dot3(D, p.dir);
        for (int c = 0; c < 3; ++c)
            D[c] -= s * p.dir[c];
    }
    return noDirection(D, P, p.O) ? KX_ERR_PROJECTION_FAILED : 0;
}

// Two unit vectors perpendicular to D.
void perpendiculars(const double D[3], double e1[3], double e2[3]) {
    double d[3] = {D[0], D[1], D[2]};
    unit(d);
    const double a[3] = {std::fabs(d[0]) < 0.9 ? 1.0 : 0.0, std::fabs(d[0]) < 0.9 ? 0.0 : 1.0, 0.0};
    kxm::cross3(d, a, e1);
    unit(e1);
    kxm::cross3(d, e1, e2);
}

// Foot of the perpendicular from P by at most 30 damped steps from the
// nearest table node while the step exceeds 1e-4 (30 more when the last
// stayed above 0.01), with the signed normal distance there: 0, 1 no table
// or start, 2 no convergence or the surface fails.
int cuttingSurfaceDistance(kx_OBJ s, const double P[3], double tol, double uv[2], double *dist) {
    int nu = 0, nv = 0;
    const s_Array *grid = kx_GetSurfaceTable(s, &nu, &nv);
    if (!grid || !kx_SurfClearStart(s, P, uv)) return 1;
    double step = 1;
    for (int k = 0; k < 60; ++k) {
        if (k == 30 && step <= 0.01) break;
        double S[3], rt = 0;
        const int r = kx_ProjectPtOnSurfStep(s, grid, P, tol, uv, S, dist, &rt, &step);
        if (r == 1) return 2;
        if (r == -1 || step <= 1e-4) return 0;
    }
    return 2;
}

// Projects one point from the start in uv; (u', v') when asked. 0 or a code.
int projectOne(const Projection &p, double t, const double P[3], const double T[3], bool deriv, double uv[2],
               double duv[2]) {
    double S[3];
    if (p.flat) {
        // Closed form on a flat parallelogram host.
        double D[3] = {p.rec[9], p.rec[10], p.rec[11]};
        if (p.kind != Target::Host)
            if (const int rc = direction(p, P, T, D)) return rc;
        if (kx_LineXParallelogram(P, D, p.rec, uv, S) != 0) return KX_ERR_PROJECTION_SINGULAR;
    } else if (p.kind == Target::Host) {
        const double start[2] = {uv[0], uv[1]};
        const int rc = kx_PrjPtOnSf(p.host, P, p.tolD, uv);
        if (rc) {
            // Again from the closest point of a simplex search (slow on
            // large nets, so only after the direct projection failed); then
            // a point lying on the surface within the tolerance takes the
            // foot of a looser search: the magnitude of its normal distance
            // decides (a signed test would take every point behind the
            // surface, however far).
            double fuv[2] = {start[0], start[1]}, dist = 0, S1[3];
            if (kx_ClosestPtOnSurf1(p.host, P, 0.001, fuv, S1, nullptr) &&
                kx_PrjPtOnSf(p.host, P, p.tolD, fuv) == 0) {
                uv[0] = fuv[0];
                uv[1] = fuv[1];
            } else if (cuttingSurfaceDistance(p.host, P, 0.1 * p.tolD, fuv, &dist) == 0 &&
                       std::fabs(dist) < p.tolD) {
                uv[0] = fuv[0];
                uv[1] = fuv[1];
            } else {
                return rc == KX_ERR_SUPPORT_IN_ERROR ? KX_ERR_HOST_SURFACE_EVALUATION : rc;
            }
        }
    } else {
        double D[3];
        int rc = direction(p, P, T, D);
        if (rc) return rc;
        rc = kx_LineXSurfNewton(p.host, 0.0, P, D, p.tolD, uv, S);
        if (rc == 1) return KX_ERR_HOST_SURFACE_EVALUATION;
        if (rc) return KX_ERR_PROJECTION_FAILED;
    }
    if (!deriv) return 0;
    duv[0] = duv[1] = 0;
    // The point and tangents of the surface itself; only the second
    // derivatives come from its point table. The table's own point and
    // tangents lie off the surface between its nodes (by the sag of a table
    // interval), which would tilt the derivative of every point there.
    double ru[3], rv[3], ruu[3], ruv[3], rvv[3], G[3], gu[3], gv[3];
    if (!kx_SurfacePtLevel2(p.host, uv, G, gu, gv, ruu, ruv, rvv)) return KX_ERR_HOST_SURFACE_EVALUATION;
    if (!kx_SurfacePtLevel1(p.host, uv, S, ru, rv)) return KX_ERR_HOST_SURFACE_EVALUATION;
    double M[4], b[2];
    if (p.kind == Target::Host) {
        double r[3] = {P[0] - S[0], P[1] - S[1], P[2] - S[2]};
        M[0] = kxm::dot3(ru, ru) - kxm::dot3(r, ruu);
        M[1] = kxm::dot3(ru, rv) - kxm::dot3(r, ruv);
        M[2] = M[1];
        M[3] = kxm::dot3(rv, rv) - kxm::dot3(r, rvv);
        b[0] = kxm::dot3(T, ru);
        b[1] = kxm::dot3(T, rv);
    } else {
        // S - C stays parallel to D: its parts along e1, e2 vanish.
        double D[3], e1[3], e2[3], dD[3] = {0, 0, 0};
        direction(p, P, T, D);
        perpendiculars(D, e1, e2);
        const double dd = kxm::dot3(D, D);
        double r[3] = {S[0] - P[0], S[1] - P[1], S[2] - P[2]};
        const double lambda = dd > 0 ? kxm::dot3(r, D) / dd : 0.0;
        if (p.kind == Target::Point) {
            for (int c = 0; c < 3; ++c)
                dD[c] = T[c];
        } else if (p.kind == Target::Line) {
            const double s = kxm::dot3(T, p.dir);
            for (int c = 0; c < 3; ++c)
                dD[c] = T[c] - s * p.dir[c];
        } else if (p.draft != 0) {
            // The drafted direction turns with the tangent.
            double Pc[3], C1[3], C2[3];
            if (!kx_CurvePtLevel2(p.curve, t, Pc, C1, C2)) return kx_ReportSupportError(p.curve, p.curve);
            // A tangent along the plane's normal leaves the direction
            // without a frame: the directions at the two sides say so, judged
            // as the direction at the point was (an absolute bound on the
            // tangent's part across the normal, a length, dropped the rows
            // in metres where millimetres kept them).
            const double h = 1e-6;
            double Ta[3], Tb[3], Da[3], Db[3], Pa[3], Pb[3];
            for (int c = 0; c < 3; ++c) {
                Ta[c] = C1[c] - h * C2[c];
                Tb[c] = C1[c] + h * C2[c];
                Pa[c] = P[c] - h * T[c];
                Pb[c] = P[c] + h * T[c];
            }
            if (direction(p, Pa, Ta, Da) || direction(p, Pb, Tb, Db)) return 0;
            for (int c = 0; c < 3; ++c)
                dD[c] = (Db[c] - Da[c]) / (2 * h);
        }
        M[0] = kxm::dot3(ru, e1);
        M[1] = kxm::dot3(rv, e1);
        M[2] = kxm::dot3(ru, e2);
        M[3] = kxm::dot3(rv, e2);
        b[0] = kxm::dot3(T, e1) + lambda * kxm::dot3(dD, e1);
        b[1] = kxm::dot3(T, e2) + lambda * kxm::dot3(dD, e2);
    }
    if (!kx_Gauss2(M, b, duv)) duv[0] = duv[1] = 0;
    return 0;
}

// Projects the list; row 0 of out holds the starts (with `building`, only
// the start of parameter index 0). 0 or the code of the first failure.
int projectList(kx_OBJ o, const Projection &p, bool building, const s_Array *params, int nd, s_Array *out,
                double *failT) {
    const int lo = params->lower[0], hi = params->upper[0], d = nd > 0 ? 1 : 0;
    KArray C;
    kx_Redim(&C, 3, lo, hi, 0, 1, 1, 3);
    if (!kx_Curve(p.curve, params, 0, 1, &C)) return kx_ReportSupportError(o, p.curve);
    bool closed = false;
    if (building) {
        double a[3], b[3];
        if (kx_CurvePt(p.curve, 0.0, a) && kx_CurvePt(p.curve, 1.0, b))
            closed = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                               (a[2] - b[2]) * (a[2] - b[2])) < p.tolD;
    }
    std::vector<int> fail(size_t(hi - lo + 1), 0);
    std::vector<int> order;
    for (int i = lo + 1; i <= hi; ++i)
        order.push_back(i);
    order.push_back(lo);
    const int i0 = std::clamp(0, lo, hi);
    double prev[2] = {kx::A3(out, i0, 0, 1), kx::A3(out, i0, 0, 2)}, first[2] = {prev[0], prev[1]};
    for (size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        double uv[2] = {kx::A3(out, i, 0, 1), kx::A3(out, i, 0, 2)};
        if (building && p.kind == Target::Host && !p.flat && (i == 0 || i == 1)) {
            // The table node nearest the point starts the list: a search
            // over the whole surface, as a closest-point search would be,
            // at the cost of one pass over the table.
            kx_SurfClearStart(p.host, &kx::A3(&C, i, 0, 1), uv);
        } else if (building && p.kind == Target::Host && !p.flat && i > 1 && i - 2 >= lo &&
                   !fail[size_t(i - 1 - lo)] && !fail[size_t(i - 2 - lo)]) {
            // Then linear extrapolation of the two before.
            for (int c = 0; c < 2; ++c)
                uv[c] = 2 * kx::A3(out, i - 1, 0, c + 1) - kx::A3(out, i - 2, 0, c + 1);
        } else if (building) {
            if (i == lo && k > 0) {
                uv[0] = first[0];
                uv[1] = first[1];
            } else if (i != i0) {
                uv[0] = prev[0];
                uv[1] = prev[1];
            }
        }
        const double t = kx::A1(params, i);
        const double P[3] = {kx::A3(&C, i, 0, 1), kx::A3(&C, i, 0, 2), kx::A3(&C, i, 0, 3)},
                     T[3] = {kx::A3(&C, i, 1, 1), kx::A3(&C, i, 1, 2), kx::A3(&C, i, 1, 3)};
        double duv[2] = {0, 0};
        const int rc = projectOne(p, t, P, T, d > 0, uv, duv);
        if (rc == KX_ERR_SUPPORT_IN_ERROR || rc == KX_ERR_SUPPORT_EVALUATION ||
            rc == KX_ERR_PROJSNAKE2_DRAFT_DIRECTION_FAILED)
            return rc;
        if (rc) {
            fail[size_t(i - lo)] = rc;
            if (i > lo && fail[size_t(i - 1 - lo)]) break;
            continue;
        }
        if (building && closed && std::fabs(t - 1.0) < 1e-12) {
            const double du = uv[0] - first[0], dv = uv[1] - first[1];
            if (du * du + dv * dv < 1e-12) {
                uv[0] = first[0];
                uv[1] = first[1];
            }
        }
        kx::A3(out, i, 0, 1) = uv[0];
        kx::A3(out, i, 0, 2) = uv[1];
        for (int r = 1; r <= nd; ++r)
            for (int c = 1; c <= 2; ++c)
                kx::A3(out, i, r, c) = r == 1 ? duv[c - 1] : 0.0;
        if (i == i0) {
            first[0] = uv[0];
            first[1] = uv[1];
        }
        prev[0] = uv[0];
        prev[1] = uv[1];
    }
    // Repair of isolated failures from their neighbours.
    const int n = hi - lo - 2;
    auto failed = [&](int i) { return fail[size_t(i - lo)] != 0; };
    auto blend = [&](int i, int a, double wa, int b, double wb) {
        for (int r = 0; r <= nd; ++r)
            for (int c = 1; c <= 2; ++c)
                kx::A3(out, i, r, c) = wa * kx::A3(out, a, r, c) + wb * kx::A3(out, b, r, c);
        fail[size_t(i - lo)] = 0;
    };
    if (n >= 3 && std::any_of(fail.begin(), fail.end(), [](int f) { return f != 0; })) {
        const double eps = 1e-6 / n;
        auto t = [&](int i) { return kx::A1(params, i); };
        if (failed(lo) && !failed(lo + 1) && !failed(lo + 2) && std::fabs(t(lo + 2) - t(lo + 1)) > eps) {
            const double l = (t(lo + 2) - t(lo)) / (t(lo + 2) - t(lo + 1));
            if (l >= 1 && l <= 3) blend(lo, lo + 1, l, lo + 2, 1 - l);
        }
        if (failed(hi) && !failed(hi - 1) && !failed(hi - 2) && std::fabs(t(hi - 2) - t(hi - 1)) > eps) {
            const double l = (t(hi - 2) - t(hi)) / (t(hi - 2) - t(hi - 1));
            if (l >= 1 && l <= 3) blend(hi, hi - 1, l, hi - 2, 1 - l);
        }
        for (int i = lo + 1; i < hi; ++i)
            if (failed(i) && !failed(i - 1) && !failed(i + 1) && std::fabs(t(i + 1) - t(i - 1)) > eps) {
                const double mu = (t(i + 1) - t(i)) / (t(i + 1) - t(i - 1));
                if (mu >= -1 && mu <= 2) blend(i, i + 1, 1 - mu, i - 1, mu);
            }
    }
    for (int i = lo; i <= hi; ++i)
        if (failed(i)) {
            *failT = kx::A1(params, i);
            return fail[size_t(i - lo)];
        }
    return 0;
}

// Start values by linear interpolation in a uniform snake table
// [-1..n+1][0..][1..2].
void seedFromTable(const s_Array *table, const s_Array *params, s_Array *out) {
    const int n = table->upper[0] - 1;
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        const double t = kx::A1(params, i);
        const int j = std::clamp(int(std::floor(n * t)), -1, n);
        const double a = n * t - j;
        for (int c = 1; c <= 2; ++c)
            kx::A3(out, i, 0, c) = (1 - a) * kx::A3(table, j, 0, c) + a * kx::A3(table, j + 1, 0, c);
    }
}

void recordError(kx_OBJ o, int rc, double failT) {
    if (!evaluating(o)) return;
    kx_SetObjectError(o, rc);
    if (rc != KX_ERR_PROGRAM_MATH && rc != KX_ERR_SUPPORT_IN_ERROR && rc != KX_ERR_PROJSNAKE2_NOT_SMOOTH &&
        rc != KX_ERR_SUPPORT_EVALUATION) {
        // "%d %8.3f" in the C locale.
        kxi::ReportWriter w;
        w.integer(1).text(" ").fixed(failT, 3, 8);
        kx_SetObjectErrorDetails(o, w.str().c_str());
    }
}

// The snake evaluator in the form of the snake table: 0 or the error code
// (recorded, with its details, while the snake is being evaluated).
int projSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    Projection p;
    int rc = setUp(o, p);
    double failT = 0;
    if (rc) {
        recordError(o, rc, failT);
        return rc;
    }
    if (host) *host = p.host;
    const bool building = evaluating(o);
    if (building) {
        const int i0 = std::clamp(0, params->lower[0], params->upper[0]);
        kx::A3(out, i0, 0, 1) = p.uv0[0];
        kx::A3(out, i0, 0, 2) = p.uv0[1];
    } else {
        int n = 0;
        const s_Array *table = kx_GetSnakeTable(o, &n);
        if (!table) return kx_GetObjectError(o) ? kx_GetObjectError(o) : KX_ERR_SUPPORT_IN_ERROR;
        seedFromTable(table, params, out);
    }
    rc = projectList(o, p, building, params, nd, out, &failT);
    if (!building) return rc;
    if (!rc) {
        // Breaks of the curve become breaks of the snake.
        dv::BreakList b;
        const int nb = kx_NumCurveBreaks(p.curve, -1);
        for (int k = 1; k <= nb; ++k) {
            const s_Break *cb = kx_GetCurveBreak(p.curve, -1, k);
            if (cb) kx_InsertBreakParam(&b.t, &b.level, cb->t, cb->order, 1e-8);
        }
        if (b.t.count > 0) {
            KArray sp, st;
            kx_MakeBreakSampleParams(&b.t, 1e-6, 2, &sp, &st);
            seedFromTable(out, &sp, &st);
            rc = projectList(o, p, false, &sp, 1, &st, &failT);
            if (!rc) kx_StoreBreaksFromTable(o, &b.t, &b.level, &st);
        }
    }
    if (rc) recordError(o, rc, failT);
    return rc;
}

} // namespace

extern "C" {

int kx_EvalProjSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    return projSnake(o, params, nd, host, out) == 0;
}

int kx_ProjSnakePoints(kx_OBJ o, kx_OBJ curve, kx_OBJ target, kx_OBJ host, double tolD, double draftDegrees,
                       const double targetPoint[3], const double lineDirection[3], const double normal[3],
                       const double *parallelogram, int building, const s_Array *params, int nd, s_Array *out,
                       double *failT) {
    if (!o || !curve || !host || !params || !out || params->nDim != 1 || out->nDim != 3 ||
        out->lower[0] > params->lower[0] || out->upper[0] < params->upper[0] ||
        out->upper[1] < (nd > 0 ? 1 : 0) || out->lower[2] > 1 || out->upper[2] < 2)
        return KX_ERR_PROGRAM_MATH;
    Projection p;
    p.curve = curve;
    p.host = host;
    p.target = target;
    p.tolD = tolD;
    p.draft = draftDegrees * 0.017453292519943295;
    const int cls = target && target != kx_DEFAULTOBJECT ? kx_GetObjectClass(target) : KX_CLASS_POINT;
    const double *v = nullptr;
    if (target == host) {
        p.kind = Target::Host;
    } else if (cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME ||
               (target && kx_IsSystemObject(target) && target != kx_DEFAULTOBJECT)) {
        p.kind = Target::Plane;
        v = normal;
    } else if (cls == KX_CLASS_POINT) {
        p.kind = Target::Point;
    } else if (cls == KX_CLASS_CURVE && kx_GetObjectType(target) == KX_TYPE_LINE) {
        p.kind = Target::Line;
        v = lineDirection;
    } else {
        return cls == KX_CLASS_SURFACE ? KX_ERR_PROJECTION_MIRROR_SURFACE : KX_ERR_PROGRAM_MATH;
    }
    if (p.kind == Target::Point || p.kind == Target::Line) {
        if (!targetPoint) return KX_ERR_PROGRAM_MATH;
        std::copy(targetPoint, targetPoint + 3, p.O);
    }
    if (v) {
        std::copy(v, v + 3, p.dir);
        if (!unit(p.dir)) return KX_ERR_PROJECTION_FAILED;
    }
    if (parallelogram) {
        p.flat = true;
        std::copy(parallelogram, parallelogram + 12, p.rec);
    }
    if (p.kind == Target::Host && !p.flat && !kx_GetSurfaceTable(host, nullptr, nullptr))
        return kx_ReportSupportError(o, host);
    double t = 0;
    const int rc = projectList(o, p, building != 0, params, nd, out, &t);
    if (failT) *failT = rc ? t : 0.0;
    return rc;
}

void kx_SeedFromSnakeTable(const s_Array *table, const s_Array *params, s_Array *out) {
    if (!table || !params || !out || table->nDim != 3 || params->nDim != 1 || out->nDim != 3 ||
        table->lower[0] != -1 || table->upper[0] < 1 || out->lower[0] > params->lower[0] ||
        out->upper[0] < params->upper[0])
        return;
    seedFromTable(table, params, out);
}

} // extern "C"

namespace kxi::dv {

void installProjSnakes() {
    registerSnakeEvaluator(KX_TYPE_PROJSNAKE, projSnake);
    registerSnakeEvaluator(KX_TYPE_PROJSNAKE2, projSnake);
}

} // namespace kxi::dv
