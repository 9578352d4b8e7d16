// Magnets: points that live on a surface, given by a host surface and a
// parameter pair (u, v). The nine magnet types compute (u, v) by given
// values, offsets, projections, intersections, graphs, frame lines,
// proximity searches, list selection and ring tangents.
#include <cmath>
#include <cstring>

#include "core/evaluators.h"
#include "eval/eval_toolkit.h"
#include "eval/magnet_evaluators.h"
#include "eval/point_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/minimise.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

namespace kxi {

namespace {

constexpr double kTiny = 1e-12;

char subclassOf(kx_OBJ o) { return (o && !kx_IsSystemObject(o)) ? kx_GetTypeSubClass(o->type) : 0; }
bool isSurface(kx_OBJ o) { return o && !kx_IsSystemObject(o) && kx_GetObjectClass(o) == KX_CLASS_SURFACE; }
bool isMagnetOrRing(kx_OBJ o) { return subclassOf(o) == 'm' || subclassOf(o) == 'r'; }

double hostTolerance(kx_OBJ host) { return 1e-6 * kx_GetObjectSize(host); }

// The host surface and start (u, v) from a host support: a magnet or ring
// gives its own, a surface starts at (0.5, 0.5). 0, 109 for another kind,
// or the support error. bare tells that the support was a surface.
int hostOf(kx_OBJ o, kx_OBJ sup, kx_OBJ *host, double uv[2], bool *bare) {
    *bare = false;
    if (isMagnetOrRing(sup)) {
        if (!kx_EvalMagnet(sup, host, uv)) return kx_ReportSupportError(o, sup);
        return 0;
    }
    if (isSurface(sup)) {
        if (!kx_ForceValidTable(sup)) return kx_ReportSupportError(o, sup);
        *host = sup;
        uv[0] = uv[1] = 0.5;
        *bare = true;
        return 0;
    }
    return KX_ERR_PROGRAM_MATH;
}

// A flat parallelogram host: corner, edge vectors and unit normal (the
// record of kx_InitParallelogram) when every table point lies on the
// parallelogram of the corners within tol.
bool flatParallelogram(kx_OBJ host, double tol, double rec[12]) {
    int nu = 0, nv = 0;
    const s_Array *T = kx_GetSurfaceTable(host, &nu, &nv);
    if (!T) return false;
    double A[3], B[3], C[3];
    for (int c = 0; c < 3; ++c) {
        A[c] = kx::A3(T, 0, 0, c + 1);
        B[c] = kx::A3(T, nu, 0, c + 1);
        C[c] = kx::A3(T, 0, nv, c + 1);
    }
    if (!kx_InitParallelogram(A, B, C, rec)) return false;
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const double u = double(i) / nu, v = double(j) / nv;
            for (int c = 0; c < 3; ++c) {
                const double q = A[c] + u * rec[3 + c] + v * rec[6 + c];
                if (std::fabs(q - kx::A3(T, i, j, c + 1)) > tol) return false;
            }
        }
    return true;
}

// The line through P along D on a flat host: (u, v) = its parallelogram
// coordinates.
int lineXFlat(const double rec[12], const double P[3], const double D[3], double uv[2]) {
    double ab[2], hit[3];
    if (kx_LineXParallelogram(P, D, rec, ab, hit) != 0) return KX_ERR_PROJECTION_SINGULAR;
    uv[0] = ab[0];
    uv[1] = ab[1];
    return 0;
}

// Line-surface intersection codes as magnet errors.
int lineCode(int rc) {
    return rc == 1 ? KX_ERR_HOST_SURFACE_EVALUATION : rc == 2 ? KX_ERR_PROJECTION_FAILED : 0;
}

int absMagnet(kx_OBJ o, kx_OBJ *host, double uv[2]) {
    kx_OBJ s = supportOf(o, 0);
    if (!s || kx_IsSystemObject(s) || !kx_ForceValidTable(s)) return kx_ReportSupportError(o, s);
    for (int k = 0; k < 2; ++k)
        if (const int rc = readDimensionlessReal(o, k, &uv[k])) return rc;
    *host = s;
    return 0;
}

int relMagnet(kx_OBJ o, kx_OBJ *host, double uv[2]) {
    kx_OBJ base = supportOf(o, 0);
    double b[2];
    if (!base || !kx_EvalMagnet(base, host, b)) return kx_ReportSupportError(o, base);
    double d[2];
    for (int k = 0; k < 2; ++k)
        if (const int rc = readDimensionlessReal(o, k, &d[k])) return rc;
    uv[0] = b[0] + d[0];
    uv[1] = b[1] + d[1];
    return 0;
}

int projMagnet(kx_OBJ o, kx_OBJ *host, double uv[2]) {
    double P[3];
    if (const int rc = pointOfSupport(o, supportOf(o, 0), P)) return rc;
    bool bare = false;
    if (const int rc = hostOf(o, supportOf(o, 1), host, uv, &bare)) return rc;
    const double tol = hostTolerance(*host);
    double rec[12];
    const bool flat = flatParallelogram(*host, tol, rec);
    kx_OBJ target = supportOf(o, 2);
    ImplicitSurface J;
    const int mk = makeImplicitSurface(target, &J);
    if (mk == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, target);
    if (mk) return mk;
    double D[3];
    if (J.kind >= 0) {
        std::memcpy(D, J.normal, sizeof D);
    } else if (J.kind == -1 || J.kind == -2) {
        for (int c = 0; c < 3; ++c)
            D[c] = P[c] - J.origin[c];
        if (J.kind == -2) {
            const double along = D[0] * J.normal[0] + D[1] * J.normal[1] + D[2] * J.normal[2];
            for (int c = 0; c < 3; ++c)
                D[c] -= along * J.normal[c];
        }
        // P at the centre of a sphere or on the axis of a cylinder up to the
        // rounding of the model's coordinates has no direction to project
        // along (its rounding would give any): judged against the model's
        // size, not an absolute length that means another thing in mm.
        double len = 0;
        if (kx_Normalize3(D, &len) != 0 || !(len >= kTiny * modelSizeOf(o))) return KX_ERR_PROJECTION_FAILED;
    } else if (J.kind == -3) {
        if (J.surface != *host) return KX_ERR_PROJECTION_MIRROR_SURFACE;
        if (flat) return lineXFlat(rec, P, rec + 9, uv);
        if (bare && !kx_SurfClearStart(*host, P, uv)) return kx_ReportSupportError(o, target);
        const int rc = kx_PrjPtOnSf(*host, P, tol, uv);
        return rc == KX_ERR_SUPPORT_IN_ERROR ? kx_ReportSupportError(o, target) : rc;
    } else {
        return 0;
    }
    if (flat) return lineXFlat(rec, P, D, uv);
    if (bare) kx_LineXSurfTableStart(*host, P, D, uv);
    return lineCode(kx_LineXSurfNewton(*host, 0.0, P, D, tol, uv, nullptr));
}

int intMagnet(kx_OBJ o, kx_OBJ *host, double uv[2]) {
    kx_OBJ hs = supportOf(o, 0);
    double P0[3];
    if (isMagnetOrRing(hs)) {
        if (!kx_EvalMagnet(hs, host, uv) || !kx_EvalPoint(hs, P0)) return kx_ReportSupportError(o, hs);
    } else if (isSurface(hs)) {
        *host = hs;
        uv[0] = uv[1] = 0.5;
        if (!kx_SurfacePt(hs, uv, P0)) return kx_ReportSupportError(o, hs);
    } else {
        return KX_ERR_PROGRAM_MATH;
    }
    int nu = 0, nv = 0;
    if (!kx_GetSurfaceTable(*host, &nu, &nv)) return kx_ReportSupportError(o, *host);
    const double tol = hostTolerance(*host);
    kx_OBJ e = supportOf(o, 1);
    const char sub = subclassOf(e);
    kx_OBJ curve = nullptr;
    double t0 = 0;
    if (sub == 'l') {
        double origin[3], dir[3];
        const int rc = kx_EvalLine(e, origin, dir);
        if (rc == 1) return kx_ReportSupportError(o, e);
        if (rc == 2) return KX_ERR_PROJECTION_AXIS_ZERO;
        double rec[12];
        if (flatParallelogram(*host, tol, rec)) return lineXFlat(rec, origin, dir, uv);
        kx_Line line;
        std::memcpy(line.point, origin, sizeof origin);
        std::memcpy(line.dir, dir, sizeof dir);
        return lineCode(kx_LineXSurf(*host, line, tol, 0, uv, nullptr));
    }
    if (e && !kx_IsSystemObject(e) && kx_GetObjectClass(e) == KX_CLASS_CURVE) {
        int n = 0;
        const s_Array *T = kx_GetCurveTable(e, &n);
        if (!T || n <= 0) return kx_ReportSupportError(o, e);
        int best = 0;
        double bestD = 0;
        for (int i = 0; i <= n; ++i) {
            const double p[3] = {kx::A3(T, i, 0, 1), kx::A3(T, i, 0, 2), kx::A3(T, i, 0, 3)};
            const double d = kx_DistPtPt2(p, P0);
            if (i == 0 || d < bestD) {
                best = i;
                bestD = d;
            }
        }
        curve = e;
        t0 = double(best) / n;
    } else if (sub == 'e' || sub == 'r') {
        if (!kx_EvalBead(e, &curve, &t0)) return kx_ReportSupportError(o, e);
    } else {
        return KX_ERR_PROGRAM_MATH;
    }
    ImplicitSurface H;
    const int mk = makeImplicitSurface(*host, &H);
    if (mk == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, *host);
    if (mk) return mk;
    double X[3];
    kx_OBJ failed = nullptr;
    const int cut = kx_CurveXCut(curve, &H, 0.0, &t0, X, &failed);
    if (cut == 1) return KX_ERR_PROJECTION_SINGULAR;
    if (cut == 2) return KX_ERR_PROJECTION_NO_CONVERGENCE;
    if (cut == 3) return kx_ReportSupportError(o, failed);
    if (!kx_SurfClearStart(*host, X, uv)) return KX_ERR_HOST_SURFACE_EVALUATION;
    const s_Array *grid = kx_GetSurfaceTable(*host, &nu, &nv);
    double S[3] = {0, 0, 0};
    for (int k = 1; k <= 30; ++k) {
        double dn = 0, rt = 0, step = 0;
        const int r = kx_ProjectPtOnSurfStep(*host, grid, X, tol, uv, S, &dn, &rt, &step);
        if (r == -1) return 0;
        if (r == 1) return KX_ERR_HOST_SURFACE_EVALUATION;
        if (r == 2) return KX_ERR_PROJECTION_SINGULARITY;
    }
    return kx_DistPtPt2(S, X) < tol * tol ? 0 : KX_ERR_PROJECTION_NO_CONVERGENCE;
}

int copyMagnet(kx_OBJ o, kx_OBJ *host, double uv[2]) {
    kx_OBJ base = supportOf(o, 0);
    kx_OBJ baseHost = nullptr;
    double b[2];
    if (!base || !kx_EvalMagnet(base, &baseHost, b)) return kx_ReportSupportError(o, base);
    kx_OBJ s = supportOf(o, 1);
    if (!isSurface(s) || !kx_ForceValidTable(s)) return kx_ReportSupportError(o, s);
    *host = s;
    int code = 0;
    for (int k = 0; k < 2; ++k) {
        kx_OBJ g = supportOf(o, 2 + k);
        if (!g || g == kx_DEFAULTOBJECT) {
            uv[k] = b[k];
            continue;
        }
        double out = 0;
        if (kx_EvalGraph(g, &b[k], 1, 0, &out))
            uv[k] = out;
        else
            code = kx_ReportSupportError(o, g);
    }
    return code;
}

int xyzMagnet(kx_OBJ o, kx_OBJ *host, double uv[2]) {
    const int axis = intOf(o, 0);
    bool bare = false;
    if (const int rc = hostOf(o, supportOf(o, 0), host, uv, &bare)) return rc;
    double origin[3], axes[3][3];
    if (const int rc = frameOfSupport(o, supportOf(o, 1), origin, axes)) return rc;
    double base[3];
    kx_OBJ bp = supportOf(o, 2);
    if (!bp || bp == kx_DEFAULTOBJECT)
        std::memcpy(base, origin, sizeof base);
    else if (const int rc = pointOfSupport(o, bp, base))
        return rc;
    double a = 0, b = 0;
    if (const int rc = readLengthReal(o, 0, &a)) return rc;
    if (const int rc = readLengthReal(o, 1, &b)) return rc;
    if (axis < 1 || axis > 3) return KX_ERR_BAD_TYPE_INDEX; // no meaning for other options
    const int along = axis - 1, first = axis % 3, second = (axis + 1) % 3;
    double P[3], D[3];
    for (int c = 0; c < 3; ++c) {
        P[c] = base[c] + a * axes[first][c] + b * axes[second][c];
        D[c] = axes[along][c];
    }
    const double tol = hostTolerance(*host);
    double rec[12];
    if (flatParallelogram(*host, tol, rec)) return lineXFlat(rec, P, D, uv);
    kx_Line line;
    std::memcpy(line.point, P, sizeof P);
    std::memcpy(line.dir, D, sizeof D);
    return lineCode(kx_LineXSurf(*host, line, tol, 0, uv, nullptr));
}

// The proximity objective: the surface, target and sign of the running
// search (module state; the searches are not re-entrant).
struct ProxSearch {
    kx_OBJ surface = nullptr;
    ImplicitSurface target{};
    double sign = 1.0;
} g_prox;

int surfDistanceObjective(s_Array *x, double *value) {
    const double uv[2] = {kx::A1(x, 1), kx::A1(x, 2)};
    double p[3], f = 0;
    if (!kx_SurfacePt(g_prox.surface, uv, p)) return 0;
    if (kx_EvalImplicitSurface(&g_prox.target, p, &f) != 0) return 0;
    *value = g_prox.sign * f;
    return 1;
}

// The same objective through F |F|: increasing in F, so it has the same
// minima, and for a distance it is the squared distance, smooth where the
// distance has its cone (a target on the host or a hair off it), so that
// the Newton steps of the hypercube method converge to the foot.
int surfSquaredObjective(s_Array *x, double *value) {
    double f = 0;
    if (!surfDistanceObjective(x, &f)) return 0;
    *value = f * std::fabs(f);
    return 1;
}

int proxMagnet(kx_OBJ o, kx_OBJ *host, double uv[2]) {
    kx_OBJ target = supportOf(o, 1);
    ImplicitSurface J;
    const int mk = makeImplicitSurface(target, &J);
    if (mk == KX_ERR_SUPPORT_IN_ERROR) return kx_ReportSupportError(o, target);
    if (mk) return mk;
    kx_OBJ hs = supportOf(o, 0);
    const double sign = intOf(o, 0) == 0 ? 1.0 : -1.0;
    if (isMagnetOrRing(hs)) {
        if (!kx_EvalMagnet(hs, host, uv)) return kx_ReportSupportError(o, hs);
    } else if (isSurface(hs)) {
        if (!kx_ForceValidTable(hs)) return kx_ReportSupportError(o, hs);
        *host = hs;
        uv[0] = uv[1] = 0.5;
        KArray U, R;
        kx_Redim(&U, 1, 0, 32);
        for (int i = 0; i <= 32; ++i)
            kx::A1(&U, i) = i / 32.0;
        kx_Redim(&R, 3, 0, 32, 0, 32, 1, 3);
        if (kx_Surface(hs, &U, &U, 0, &R)) {
            bool have = false;
            double best = 0;
            for (int i = 0; i <= 32; ++i)
                for (int j = 0; j <= 32; ++j) {
                    const double p[3] = {kx::A3(&R, i, j, 1), kx::A3(&R, i, j, 2), kx::A3(&R, i, j, 3)};
                    double f = 0;
                    if (kx_EvalImplicitSurface(&J, p, &f) != 0) continue;
                    if (!have || sign * f < best) {
                        have = true;
                        best = sign * f;
                        uv[0] = i / 32.0;
                        uv[1] = j / 32.0;
                    }
                }
        }
    } else {
        return KX_ERR_PROGRAM_MATH;
    }
    // The search works inside the magnet's own evaluation and must not be
    // entered again from its objective.
    if (g_prox.surface) return KX_ERR_PROGRAM_MATH;
    g_prox = ProxSearch{*host, J, sign};
    KArray x;
    kx_Redim(&x, 1, 1, 2);
    kx::A1(&x, 1) = uv[0];
    kx::A1(&x, 2) = uv[1];
    int evals = 0, rc = 0;
    double value = 0;
    if (intOf(o, 1) == 0) {
        KArray scales;
        kx_Redim(&scales, 1, 1, 2);
        kx::A1(&scales, 1) = kx::A1(&scales, 2) = 0.1;
        // The spread of distances the search stops at is a length: tied to
        // the host's size, so that a model in millimetres stops where its
        // twin in metres does.
        const double size = kx_GetObjectSize(*host);
        rc = kx_Simplex(surfDistanceObjective, &scales, size > 0 ? 1e-7 * size : 1e-6, 10.0 * size, &x, &evals, &value, nullptr);
    } else {
        rc = kx_HypercubicProgramming(surfSquaredObjective, 1e-5, 1e-6, &x, &evals, &value);
    }
    g_prox = ProxSearch{};
    uv[0] = kx::A1(&x, 1);
    uv[1] = kx::A1(&x, 2);
    // A search that did not converge is reported, as for the proximity beads.
    return rc == 0 ? 0 : KX_ERR_PROJECTION_NO_CONVERGENCE;
}

int lsMagnet(kx_OBJ o, kx_OBJ *host, double uv[2]) {
    kx_OBJ item = nullptr;
    if (const int rc = kx_ResolveLSObjectStep(o, 'm', &item)) return rc;
    if (!kx_EvalMagnet(item, host, uv)) return kx_ReportSupportError(o, item);
    return 0;
}

int tanMagnet(kx_OBJ o, kx_OBJ *host, double uv[2]) {
    kx_OBJ ring = supportOf(o, 0), snake = nullptr;
    double t = 0;
    if (!ring || !kx_EvalRing(ring, &snake, &t, host, uv)) return kx_ReportSupportError(o, ring);
    kx_OBJ surface = nullptr;
    double p[2], d[2];
    if (!snakePointAt(snake, t, &surface, p, d)) return kx_ReportSupportError(o, snake);
    double dist = 0;
    if (const int rc = kx_GetObjectReal(o, 0, &dist)) return rc;
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (len < kTiny) return KX_ERR_TANMAGNET_NO_TANGENT;
    uv[0] += dist * d[0] / len;
    uv[1] += dist * d[1] / len;
    return 0;
}

// (u, v) of a magnet under evaluation by its type: 0 or an error code.
int computeMagnet(kx_OBJ o, kx_OBJ *host, double uv[2]) {
    switch (o->type) {
    case KX_TYPE_ABSMAGNET:
        kx_SolveFreeObjectSolveSet(o);
        return absMagnet(o, host, uv);
    case KX_TYPE_RELMAGNET:
        return relMagnet(o, host, uv);
    case KX_TYPE_PROJMAGNET:
        return projMagnet(o, host, uv);
    case KX_TYPE_INTMAGNET:
        return intMagnet(o, host, uv);
    case KX_TYPE_COPYMAGNET:
        return copyMagnet(o, host, uv);
    case KX_TYPE_XYZMAGNET:
        return xyzMagnet(o, host, uv);
    case KX_TYPE_PROXMAGNET:
        return proxMagnet(o, host, uv);
    case KX_TYPE_LSMAGNET:
        return lsMagnet(o, host, uv);
    case KX_TYPE_TANMAGNET:
        return tanMagnet(o, host, uv);
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

// The point evaluator of the magnet types: host and (u, v), then the
// surface point there.
int magnetEvaluator(kx_OBJ o, PointExt *p) {
    kx_OBJ host = nullptr;
    double uv[2] = {0, 0};
    if (!kx_EvalMagnet(o, &host, uv)) return 0;
    double pos[3];
    if (!kx_SurfPoint(host, uv, pos)) {
        if (host && kx_GetObjectValid(host))
            kx_SetObjectError(o, KX_ERR_HOST_SURFACE_EVALUATION);
        else
            kx_SetObjectError(o, kx_ReportSupportError(o, host));
        return 0;
    }
    p->host2 = host;
    p->uv[0] = uv[0];
    p->uv[1] = uv[1];
    std::memcpy(p->pos, pos, sizeof pos);
    return 1;
}

} // namespace

void installMagnetEvaluators() {
    for (int type = KX_TYPE_ABSMAGNET; type <= KX_TYPE_TANMAGNET; ++type)
        evaluatorsOf(type).point = magnetEvaluator;
}

} // namespace kxi

using namespace kxi;

extern "C" {

int kx_EvalMagnet(kx_OBJ magnet, kx_OBJ *host, double uv[2]) {
    *host = nullptr;
    if (!magnet) return 0;
    kx_OBJ o = nullptr;
    if (resolveOrReport(magnet, 'm', &o)) return 0;
    if (!o || kx_IsSystemObject(o) || kx_GetObjectClass(o) != KX_CLASS_POINT) return 0;
    const char sub = subclassOf(o);
    if (sub != 'm' && sub != 'r') return 0;
    if (!evaluating(o)) {
        if (!kx_ForceValidTable(o)) return 0;
        const PointExt *p = pointExt(o);
        *host = p->host2;
        uv[0] = p->uv[0];
        uv[1] = p->uv[1];
        return 1;
    }
    if (sub == 'r') {
        kx_OBJ snake = nullptr;
        double t = 0;
        return kx_EvalRing(o, &snake, &t, host, uv);
    }
    CycleGuard guard(o);
    if (guard.cycle()) return 0;
    const int rc = computeMagnet(o, host, uv);
    if (rc) {
        kx_SetObjectError(o, rc);
        *host = nullptr;
        return 0;
    }
    return 1;
}

int kx_Magnet(kx_OBJ magnet, kx_OBJ *host, double *u, double *v) {
    double uv[2] = {0, 0};
    const int ok = kx_EvalMagnet(magnet, host, uv);
    if (ok) {
        *u = uv[0];
        *v = uv[1];
    }
    return ok;
}

int kx_ClosestPtOnSurf1(kx_OBJ surface, const double target[3], double tol, double uv[2], double point[3],
                        double *value) {
    if (g_prox.surface) return 0; // a search is running: not re-entrant
    ImplicitSurface J{};
    J.kind = -1;
    std::memcpy(J.origin, target, 3 * sizeof(double));
    g_prox = ProxSearch{surface, J, 1.0};
    KArray x, scales;
    kx_Redim(&x, 1, 1, 2);
    kx_Redim(&scales, 1, 1, 2);
    kx::A1(&x, 1) = uv[0];
    kx::A1(&x, 2) = uv[1];
    kx::A1(&scales, 1) = kx::A1(&scales, 2) = 0.1;
    int evals = 0;
    double best = 0;
    const int rc = kx_Simplex(surfDistanceObjective, &scales, tol, 10.0 * kx_GetObjectSize(surface), &x,
                              &evals, &best, nullptr);
    g_prox = ProxSearch{};
    uv[0] = kx::A1(&x, 1);
    uv[1] = kx::A1(&x, 2);
    if (point) kx_EvalSurface(surface, uv, 1, point);
    if (value) *value = best;
    return rc == 0 ? 1 : 0;
}

} // extern "C"
