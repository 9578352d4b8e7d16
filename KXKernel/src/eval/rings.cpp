// Rings: points that live on a snake (a curve lying on a surface), defined
// by a host snake and a parameter, and through the snake by a surface and a
// (u, v) on it.
#include <cmath>
#include <cstring>

#include "eval/point_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"
#include "kxkernel/vecmath.h"

namespace kxi {

namespace {

bool isSnake(kx_OBJ o) {
    return o && !kx_IsSystemObject(o) && kx_GetObjectClass(o) == KX_CLASS_CURVE && kx_GetTypeSubClass(o->type) == 'n';
}

bool isRing(kx_OBJ o) { return o && !kx_IsSystemObject(o) && kx_GetTypeSubClass(o->type) == 'r'; }

// Support 0 is the snake and real 0 the parameter on it. The snake is brought up to date first, so
// its failure is reported ahead of a bad parameter.
int absRing(kx_OBJ o, kx_OBJ *snake, double *t) {
    *snake = supportOf(o, 0);
    if (!*snake || !kx_ForceValidTable(*snake)) return kx_ReportSupportError(o, *snake);
    return readDimensionlessReal(o, 0, t);
}

// Takes the snake of the base ring and shifts its parameter by real 0. The sum is not clamped: a
// base at 0.9 with an offset of 0.2 gives 1.1. The base's surface and (u, v) are dropped, since
// computeRing evaluates the snake anew at the shifted parameter.
int relRing(kx_OBJ o, kx_OBJ *snake, double *t) {
    kx_OBJ base = supportOf(o, 0), surface = nullptr;
    double t0 = 0, uv[2], dt = 0;
    if (!base || !kx_EvalRing(base, snake, &t0, &surface, uv)) return kx_ReportSupportError(o, base);
    if (const int rc = readDimensionlessReal(o, 0, &dt)) return rc;
    *t = t0 + dt;
    return 0;
}

// Each support is a snake or a ring; a ring stands for its snake and also supplies the starting
// parameter of the search.
int intRing2(kx_OBJ o, kx_OBJ *snake, double *t) {
    kx_OBJ s[2] = {nullptr, nullptr};
    double ts[2] = {0.5, 0.5};
    bool fromRing = false;
    for (int k = 0; k < 2; ++k) {
        kx_OBJ sup = supportOf(o, k);
        if (isSnake(sup)) {
            s[k] = sup;
        } else if (isRing(sup)) {
            kx_OBJ surface = nullptr;
            double uv[2];
            if (!kx_EvalRing(sup, &s[k], &ts[k], &surface, uv)) return kx_ReportSupportError(o, sup);
            fromRing = true;
        } else {
            return KX_ERR_PROGRAM_MATH;
        }
    }
    // One ring is enough to skip the table search; a plain snake beside it then starts at 0.5.
    // Where a table is missing, the search returns without changing the starts.
    if (!fromRing) kx_ClosestSnakeTablePoints(s[0], s[1], &ts[0], &ts[1], nullptr);
    kx_OBJ failing = nullptr;
    // A zero tolerance leaves just the test in the (u, v) plane and makes parallel tangents an
    // error.
    const int rc = kx_SnakeSnakeIntersect(s[0], s[1], 30, 0.0, &ts[0], &ts[1], &failing);
    // The ring lives on the first snake, so the parameter on the second is discarded.
    if (rc == 0) {
        *snake = s[0];
        *t = ts[0];
        return 0;
    }
    if (rc == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, failing);
    return rc;
}

} // namespace

// Evaluates a ring in two stages: the type gives a snake and a parameter, then the snake gives the
// surface and (u, v). The outputs are set after both succeed; on 0 snake and surface are null.
int computeRing(kx_OBJ ring, kx_OBJ *snake, double *t, kx_OBJ *surface, double uv[2]) {
    *snake = *surface = nullptr;
    CycleGuard guard(ring);
    if (guard.cycle()) return 0;
    if (ring->type < KX_TYPE_ABSRING || ring->type > KX_TYPE_BREAKRING) {
        kx_SetObjectError(ring, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    // Runs before absRing, which reads the parameter that a solve may change.
    if (ring->type == KX_TYPE_ABSRING) kx_SolveFreeObjectSolveSet(ring);
    kx_OBJ s = nullptr;
    double tt = 0;
    int rc = 0;
    switch (ring->type) {
    case KX_TYPE_ABSRING:
        rc = absRing(ring, &s, &tt);
        break;
    case KX_TYPE_RELRING:
        rc = relRing(ring, &s, &tt);
        break;
    case KX_TYPE_INTRING2:
        rc = intRing2(ring, &s, &tt);
        break;
    // The remaining types in the accepted range are evaluated outside this switch, under the same
    // contract: 0, or a code that is recorded on the ring below.
    default:
        rc = beadTypeEvaluator(ring, &s, &tt);
        break;
    }
    if (rc) {
        kx_SetObjectError(ring, rc);
        return 0;
    }
    kx_OBJ surf = nullptr;
    double p[2];
    if (!snakePointAt(s, tt, &surf, p, nullptr)) {
        kx_SetObjectError(ring, kx_ReportSupportError(ring, s));
        return 0;
    }
    *snake = s;
    *t = tt;
    *surface = surf;
    uv[0] = p[0];
    uv[1] = p[1];
    return 1;
}

} // namespace kxi

using namespace kxi;

extern "C" {

// Has two routes. A ring that is not under evaluation is brought up to date and answered from its
// cached point record; one that is under evaluation is computed directly, because its record is
// still being made.
int kx_EvalRing(kx_OBJ ring, kx_OBJ *snake, double *t, kx_OBJ *surface, double *uv) {
    *snake = *surface = nullptr;
    if (!ring) return 0;
    kx_OBJ o = nullptr;
    if (resolveOrReport(ring, 'r', &o)) return 0;
    if (kx_IsSystemObject(o) || kx_GetObjectClass(o) != 1 || kx_GetTypeSubClass(o->type) != 'r') return 0;
    if (!(o->flags & KXOF_EVALUATING)) {
        if (!kx_ForceValidTable(o)) return 0;
        // host1 holds the snake and host2 the surface it lies on.
        const PointExt *p = pointExt(o);
        *snake = p->host1;
        *surface = p->host2;
        *t = p->t;
        uv[0] = p->uv[0];
        uv[1] = p->uv[1];
        return 1;
    }
    return computeRing(o, snake, t, surface, uv);
}

int kx_Ring(kx_OBJ ring, kx_OBJ *snake, double *t, kx_OBJ *surface, double *u, double *v) {
    double uv[2] = {0, 0};
    const int rc = kx_EvalRing(ring, snake, t, surface, uv);
    // On failure u and v keep the caller's values.
    if (rc) {
        *u = uv[0];
        *v = uv[1];
    }
    return rc;
}

int kx_ClosestSnakeTablePoints(kx_OBJ s1, kx_OBJ s2, double *t1, double *t2, double *distance) {
    int a = 0, b = 0;
    s_Array *T1 = kx_GetSnakeTable(s1, &a);
    // The second table is not requested when the first is missing. In that case t1, t2 and
    // distance are left as they were.
    s_Array *T2 = T1 ? kx_GetSnakeTable(s2, &b) : nullptr;
    if (!T1 || !T2) return 0;
    return closestTableRows(T1, a, T2, b, 2, t1, t2, distance);
}

// Newton iteration for the crossing of two snakes in the (u, v) plane. t1 and t2 carry the
// starting guess in and the solution out, and they are changed on failure too. failing names the
// object behind KX_ERR_SUPPORT_IN_ERROR.
int kx_SnakeSnakeIntersect(kx_OBJ s1, kx_OBJ s2, int iterations, double tol, double *t1, double *t2,
                           kx_OBJ *failing) {
    if (failing) *failing = nullptr;
    for (int pass = 1; pass <= 2; ++pass) {
        // The first pass trusts the caller's guess; the second starts over from the closest table
        // points.
        if (pass == 2) kx_ClosestSnakeTablePoints(s1, s2, t1, t2, nullptr);
        bool converged = false;
        for (int it = 1; it <= iterations && !converged; ++it) {
            kx_OBJ f1 = nullptr, f2 = nullptr;
            double uv1[2], d1[2], uv2[2], d2[2];
            if (!snakePointAt(s1, *t1, &f1, uv1, d1)) {
                if (failing) *failing = s1;
                return KX_ERR_SUPPORT_IN_ERROR;
            }
            if (!snakePointAt(s2, *t2, &f2, uv2, d2)) {
                if (failing) *failing = s2;
                return KX_ERR_SUPPORT_IN_ERROR;
            }
            // Differences of (u, v) mean something just when both pairs belong to one surface.
            if (f1 != f2) return KX_ERR_INTRING2_DIFFERENT_SURFACES;
            const double e[2] = {uv1[0] - uv2[0], uv1[1] - uv2[1]};
            // The squared distance is compared, so the snakes must agree within 1e-6 in (u, v).
            if (e[0] * e[0] + e[1] * e[1] < 1e-12) {
                converged = true;
                break;
            }
            // A nonzero tolerance also accepts points that are close enough in space, though their
            // parameters still differ.
            if (tol != 0.0) {
                double p1[3], p2[3];
                if (curvePointAt(s1, *t1, p1, nullptr) && curvePointAt(s2, *t2, p2, nullptr) &&
                    kx_DistPtPt2(p1, p2) <= tol * tol) {
                    converged = true;
                    break;
                }
            }
            // Setting uv1 + d1 x0 equal to uv2 + d2 x1 gives d1 x0 - d2 x1 = -e, stored here row
            // by row. The updates below are damped so that neither parameter moves by 1 or more in
            // one iteration.
            const double M[4] = {d1[0], -d2[0], d1[1], -d2[1]};
            const double b[2] = {-e[0], -e[1]};
            double x[2] = {0, 0};
            // Parallel or vanishing tangents leave no unique step. With a tolerance the current
            // pair can still be accepted if its two surface points lie within it.
            if (!kx_Gauss2(M, b, x)) {
                if (tol == 0.0) return KX_ERR_INTBEAD_SINGULAR;
                double q1[3], q2[3];
                if (!surfacePointAt(f1, uv1[0], uv1[1], q1, nullptr, nullptr) ||
                    !surfacePointAt(f1, uv2[0], uv2[1], q2, nullptr, nullptr)) {
                    if (failing) *failing = f1;
                    return KX_ERR_SUPPORT_IN_ERROR;
                }
                if (kx_DistPtPt2(q1, q2) > tol * tol) return KX_ERR_INTBEAD_SINGULAR;
                converged = true;
                break;
            }
            *t1 += x[0] / std::sqrt(1.0 + x[0] * x[0]);
            *t2 += x[1] / std::sqrt(1.0 + x[1] * x[1]);
        }
        if (converged) {
            // A snake meets itself trivially wherever t1 equals t2, so such a result is no
            // crossing.
            if (s1 == s2 && std::fabs(*t2 - *t1) < 1e-5) return KX_ERR_NO_SELF_INTERSECTION;
            return 0;
        }
        // A snake paired with itself gets no second pass: each row of its table is at distance 0
        // from itself, which makes a useless start.
        if (s1 == s2 || pass == 2) return KX_ERR_INTBEAD_NO_CONVERGENCE;
    }
    return KX_ERR_INTBEAD_NO_CONVERGENCE;
}

} // extern "C"
