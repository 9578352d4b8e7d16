// Fitted curves, snakes and surfaces: a base replaced by a B-spline of a
// chosen degree within a tolerance of it. One cache design serves all six
// types: the fit is made once per validation into the object's NURBS
// cache, every evaluation reads that cache, a good enough fit already
// cached by the base is taken over without fitting, the base's exact form
// wins unless the fit meets the tolerance with fewer control points, and a
// fit better than the base's own cache is handed to the base.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "derived/derived_evaluators.h"
#include "eval/blend_common.h"
#include "eval/curve_evaluators.h"
#include "eval/snake_evaluators.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/fit.h"
#include "kxkernel/fitted.h"
#include "kxkernel/model.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"

using namespace kxi;

namespace {

constexpr int kCurveCountLimit = 256;
constexpr int kSurfaceCountLimit = 128;

using kxi::blend::unrealSupport;

bool isDefault(kx_OBJ o) { return !o || o == kx_DEFAULTOBJECT; }

// Owners of the NURB records, released with their scope.
struct CurveRep {
    NURBSRepCurve r;
    CurveRep() { kx_InitializeNURBSRepCurve(&r); }
    ~CurveRep() { kx_FreeNURBSRepCurve(&r); }
    CurveRep(const CurveRep &) = delete;
    CurveRep &operator=(const CurveRep &) = delete;
};
struct SurfRep {
    NURBSRepSurface r;
    SurfRep() { kx_InitializeNURBSRepSurface(&r); }
    ~SurfRep() { kx_FreeNURBSRepSurface(&r); }
    SurfRep(const SurfRep &) = delete;
    SurfRep &operator=(const SurfRep &) = delete;
};

// The knots of one direction as the fit is asked for them.
struct KnotChoice {
    bool uniform = true; // clamped uniform knots
    bool given = false;  // the knot list's vector, in `knots`
    KArray knots;
};

// Reads the knot list of a NUB type for order k and count n (0 automatic):
// 0 or an error code.
int readKnotList(kx_OBJ o, kx_OBJ list, int k, int n, KnotChoice &kc) {
    if (isDefault(list)) {
        kc.uniform = false;
        return 0;
    }
    if (list == kx_UNIFORM_OBJECT) return 0;
    if (n == 0) return KX_ERR_NUBFIT_ZERO_NC_WITH_KNOTLIST;
    int unif = 0;
    const int rc = kx_EvalKnotList(list, k, n, &kc.knots, &unif);
    if (rc == KX_ERR_NURB_TOO_FEW_KNOTS || rc == KX_ERR_NURB_TOO_MANY_KNOTS ||
        rc == KX_ERR_NURB_TOO_MANY_IDENTICAL_KNOTS)
        return rc;
    if (rc) return kx_ReportSupportError(o, list);
    kc.uniform = unif != 0;
    kc.given = true;
    return 0;
}

// Whether a cached form answers the request: same order, the asked count
// (automatic: up to the limit), uniform knots where asked, within the
// tolerance and, when the count or knots are left to the fit, not far
// below it.
bool curveReusable(const NURBSRepCurve *rep, int k, int nc, bool uniform, double tol) {
    if (!rep || !rep->valid) return false;
    const NURBCurve &c = rep->nurb;
    if (c.order != k || (uniform && !c.unif_knots)) return false;
    if (nc ? c.nv != nc : c.nv > kCurveCountLimit) return false;
    if (rep->rms > tol) return false;
    return nc ? true : rep->rms > 0.5 * tol;
}

// Evaluates a cached curve at the list into out [..][0..nd][1..dim]; rows
// above 1 are 0. 0 or 143.
int evalCurveRep(const NURBCurve &c, const s_Array *params, int nd, s_Array *out) {
    double failT = 0;
    if (kx_NURBCurveEval(&c, params, std::min(nd, 1), out, &failT) != 0)
        return KX_ERR_NURB_ZERO_WEIGHTS;
    for (int i = params->lower[0]; i <= params->upper[0]; ++i)
        for (int d = 2; d <= nd; ++d)
            for (int x = 1; x <= c.dim; ++x)
                kx::A3(out, i, d, x) = 0.0;
    return 0;
}

// Breaks at the distinct interior knots of the cached curve.
int storeKnotBreaks(kx_OBJ o, const NURBCurve &c) {
    if (c.nv <= c.order) return 0;
    dv::BreakList b;
    KArray params, table;
    const int n = kx_KnotBreaks(c.order, c.nv, &c.knots, 1e-6, &b.t, &b.level, &params);
    if (n <= 0) return 0;
    kx_Redim(&table, 3, 1, 3 * n, 0, 1, 1, c.dim);
    double failT = 0;
    if (kx_NURBCurveEval(&c, &params, 1, &table, &failT) != 0) {
        char text[48];
        std::snprintf(text, sizeof text, "%d, %10.3e", 18, failT);
        if (evaluating(o)) kx_SetObjectErrorDetails(o, text);
        return KX_ERR_NURB_ZERO_WEIGHTS;
    }
    kx_StoreBreaksFromTable(o, &b.t, &b.level, &table);
    return 0;
}

bool snakeFit(int type) { return type == KX_TYPE_BFITSNAKE || type == KX_TYPE_NUBFITSNAKE; }

// Whether an object is a fit: its NURB form is what it is, not a cache of
// another shape, so no other fit may put its own form there.
bool isFit(kx_OBJ o) {
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_BFITCURVE:
    case KX_TYPE_NUBFITCURVE:
    case KX_TYPE_BFITSNAKE:
    case KX_TYPE_NUBFITSNAKE:
    case KX_TYPE_BFITSURF:
    case KX_TYPE_NUBFITSURF:
        return true;
    default:
        return false;
    }
}

// Makes (or takes) the form of a fitted curve or snake into its cache: 0
// or an error code (216 leaves the missed fit in the cache).
int fitCurve(kx_OBJ o, kx_OBJ *hostOut) {
    const int type = kx_GetObjectType(o);
    const bool snake = snakeFit(type);
    const bool nub = type == KX_TYPE_NUBFITCURVE || type == KX_TYPE_NUBFITSNAKE;
    const int degree = intOf(o, 2), nc = intOf(o, 3), k = degree + 1;
    if (degree < 1 || degree > 5) return KX_ERR_BAD_TYPE_INDEX;
    if (nc < 0 || (nc > 0 && nc < k)) return KX_ERR_BFITCURVE_TOO_FEW_CONTROL_POINTS;
    KnotChoice kc;
    if (nub)
        if (const int rc = readKnotList(o, unrealSupport(o, 1), k, nc, kc)) return rc;
    double logTol = 0;
    if (const int rc = readDimensionlessReal(o, 0, &logTol)) return rc;
    kx_OBJ base = unrealSupport(o, nub ? 2 : 1);
    if (isDefault(base) || !kx_ForceValidTable(base)) return kx_ReportSupportError(o, base);
    // A Log-tolerance left at 0 names no tolerance of its own: 10^0 model
    // units would be loose on a small curve and out of reach on a large
    // one (the same shape fits at one scale and fails at ten times it), so
    // the tolerance is then a hundredth of the base curve's size (of the
    // model's when the curve has none), which scales with the shape. A
    // snake's tolerance is in (u, v) and stays as it reads, and so does a
    // fit on knots of its own, whose knots, not its tolerance, set its
    // shape.
    double tol = std::pow(10.0, logTol);
    if (logTol == 0.0 && !snake && !nub) {
        double size = kx_GetObjectSize(base);
        if (!(size > 0)) size = kx_GetModelSize(kx_GetObjectModel(o));
        if (size > 0) tol = 1e-2 * size;
    }
    if (kx_GetObjectClass(base) == 1) return KX_ERR_BFITCURVE_POINT_SUPPORT;
    // A trimesh snake's table holds only its own rows (no sample beyond
    // either end), and it keeps no NURB cache of its own.
    const bool meshSnake = kx_GetObjectSubClass(base) == 'N';
    if (snake) {
        double uv[2];
        if (!kx_SnakePt(base, 0.0, hostOut, uv)) return kx_ReportSupportError(o, base);
    }
    auto cacheOf = [snake](kx_OBJ x) { return snake ? kx_GetSnakeNURBSRep(x) : kx_GetCurveNURBSRep(x); };
    auto store = [snake](kx_OBJ x, const NURBSRepCurve *r) {
        return snake ? kx_SetSnakeNURBSRep(x, r) : kx_SetCurveNURBSRep(x, r);
    };
    // A good enough fit the base already holds.
    const NURBSRepCurve *baseRep = meshSnake ? nullptr : cacheOf(base);
    if (!kc.given && curveReusable(baseRep, k, nc, kc.uniform, tol)) {
        store(o, baseRep);
        return 0;
    }
    // The base's exact form, when it is of the kind asked for.
    NURBCurve exact;
    kx_InitializeNURBCurve(&exact);
    const int haveExact =
        snake ? kx_IsSnakeNURBExact(base, -1.0, &exact) : kx_IsCurveNURBExact(base, -1.0, &exact);
    const bool exactFits = haveExact && exact.order == k && exact.unif_wts &&
                           (!kc.uniform || exact.unif_knots) && (nc == 0 || exact.nv == nc) && !kc.given;
    const int limit = exactFits ? exact.nv : kCurveCountLimit;
    // The data: the base's table with one sample beyond each end (none for
    // a trimesh snake).
    int n = 0;
    const s_Array *T = snake ? kx_GetSnakeTable(base, &n) : kx_GetCurveTable(base, &n);
    const int dim = snake ? 2 : 3;
    KArray pts;
    int rc = 0;
    CurveRep fit;
    if (!T || n < 1) {
        rc = KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    } else {
        const int extra = meshSnake ? 0 : 1;
        kx_Redim(&pts, 2, -extra, n + extra, 1, dim);
        for (int i = -extra; i <= n + extra; ++i)
            for (int c = 1; c <= dim; ++c)
                kx::A2(&pts, i, c) = kx::A3(T, i, 0, c);
        int start = k, lim = std::min(limit, int(std::floor(0.9 * (n + 1))));
        if (nc > 0) {
            start = (nub && !kc.uniform && !kc.given) ? k : nc;
            lim = nc;
        }
        double rms = 0, dev[2] = {0, 0};
        rc = kx_SeekNUBCurveFit(&pts, extra, tol, k, start, std::max(lim, start), 0, kc.uniform ? 1 : 0,
                                kc.given ? &kc.knots : nullptr, &fit.r.nurb, &rms, dev);
        fit.r.rms = rms;
        fit.r.maxDev[0] = dev[0];
        fit.r.maxDev[1] = dev[1];
    }
    const bool met = rc == 0;
    // A stopped fit (the host's progress record) ends the evaluation even
    // where the base's exact form would serve.
    if (rc && rc != KX_ERR_SPECIFIED_TOLERANCE_NOT_MET && (!exactFits || rc == KX_ERR_EVALUATION_STOPPED)) {
        kx_DeallocateNURBCurve(&exact);
        return rc;
    }
    if (exactFits && !(met && fit.r.nurb.nv < exact.nv)) {
        CurveRep ex;
        kx_CopyNURBCurve(&ex.r.nurb, &exact);
        kx_DeallocateNURBCurve(&exact);
        ex.r.valid = 1;
        ex.r.exact = 1;
        ex.r.tolerance = tol;
        store(o, &ex.r);
        return 0;
    }
    kx_DeallocateNURBCurve(&exact);
    fit.r.valid = 1;
    fit.r.exact = 0;
    fit.r.tolerance = tol;
    store(o, &fit.r);
    if (!met) return KX_ERR_BFITCURVE_TOLERANCE_NOT_MET;
    // A better fit than the base's own cache goes to the base too; a base
    // that is a fit keeps its own form (else what it is would depend on
    // which of its fits was evaluated last).
    if (!meshSnake && !isFit(base) && (!baseRep || !baseRep->valid || (!baseRep->exact && baseRep->rms > fit.r.rms)))
        store(base, &fit.r);
    return 0;
}

int fittedCurvePoints(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    const int type = kx_GetObjectType(o);
    if (type != KX_TYPE_BFITCURVE && type != KX_TYPE_NUBFITCURVE && !snakeFit(type))
        return KX_ERR_PROGRAM_MATH;
    const bool snake = snakeFit(type);
    NURBSRepCurve *own = snake ? kx_GetSnakeNURBSRep(o) : kx_GetCurveNURBSRep(o);
    if (!own) return KX_ERR_PROGRAM_MATH;
    kx_OBJ surface = nullptr;
    if (!own->valid) {
        const int rc = fitCurve(o, &surface);
        if (rc) return rc;
    } else if (snake) {
        kx_OBJ base = unrealSupport(o, type == KX_TYPE_NUBFITSNAKE ? 2 : 1);
        double uv[2];
        if (!kx_SnakePt(base, 0.0, &surface, uv)) return kx_ReportSupportError(o, base);
    }
    if (host) *host = surface;
    if (const int rc = evalCurveRep(own->nurb, params, nd, out)) return rc;
    if (evaluating(o)) return storeKnotBreaks(o, own->nurb);
    return 0;
}

} // namespace

extern "C" {

int kx_EvalBFitCurve(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    const int rc = fittedCurvePoints(o, params, nd, host, out);
    if (rc) errorIfEvaluating(o, rc);
    return rc == 0;
}

} // extern "C"

namespace {

// Whether two knot vectors hold the same knots.
bool sameKnots(const s_Array &a, const s_Array &b) {
    if (a.nDim != 1 || b.nDim != 1) return false;
    const int na = kx_UBound(&a, 1) - kx_LBound(&a, 1), nb = kx_UBound(&b, 1) - kx_LBound(&b, 1);
    if (na != nb) return false;
    for (int i = 0; i <= na; ++i)
        if (std::fabs(kx::A1(&a, kx_LBound(&a, 1) + i) - kx::A1(&b, kx_LBound(&b, 1) + i)) > 1e-9)
            return false;
    return true;
}

// Whether a cached form answers the request, as for curves; where a knot
// list gives the knots of a direction, the form must have those knots.
bool surfReusable(const NURBSRepSurface *rep, const int k[2], const int nc[2], const KnotChoice kc[2],
                  double tol) {
    if (!rep || !rep->valid) return false;
    const NURBSurface &s = rep->nurb;
    const int order[2] = {s.uOrder, s.vOrder}, count[2] = {s.nvu, s.nvv};
    const s_Array *knots[2] = {&s.uKnots, &s.vKnots};
    bool open = false;
    for (int d = 0; d < 2; ++d) {
        if (order[d] != k[d] || (kc[d].uniform && !s.unif_knots)) return false;
        if (nc[d] ? count[d] != nc[d] : count[d] > kSurfaceCountLimit) return false;
        if (kc[d].given && !sameKnots(*knots[d], *kc[d].knots.get())) return false;
        open = open || nc[d] == 0 || kc[d].given;
    }
    const double dev = std::hypot(rep->rmsNormal, rep->rmsTangential);
    if (dev >= tol) return false;
    return open ? dev > 0.5 * tol : true;
}

int fitSurface(kx_OBJ o) {
    const bool nub = kx_GetObjectType(o) == KX_TYPE_NUBFITSURF;
    int k[2], nc[2];
    KnotChoice kc[2];
    for (int d = 0; d < 2; ++d) {
        const int degree = intOf(o, 5 + 2 * d);
        nc[d] = intOf(o, 6 + 2 * d);
        k[d] = degree + 1;
        if (degree < 1 || degree > 5) return KX_ERR_BAD_TYPE_INDEX;
        if (nc[d] < 0 || (nc[d] > 0 && nc[d] < k[d]))
            return d == 0 ? KX_ERR_BFITSURF_TOO_FEW_U_CONTROL_POINTS
                          : KX_ERR_BFITSURF_TOO_FEW_V_CONTROL_POINTS;
        if (nub)
            if (const int rc = readKnotList(o, unrealSupport(o, d), k[d], nc[d], kc[d])) return rc;
    }
    double logTol = 0;
    if (const int rc = readDimensionlessReal(o, 0, &logTol)) return rc;
    const double tol = std::pow(10.0, logTol);
    kx_OBJ base = unrealSupport(o, nub ? 2 : 0);
    if (!isDefault(base) && kx_GetObjectType(base) == KX_TYPE_TRIMSURF)
        return KX_ERR_TRIMSURF_AS_SUPPORT;
    if (isDefault(base) || !kx_ForceValidTable(base)) return kx_ReportSupportError(o, base);
    const NURBSRepSurface *baseRep = kx_GetSurfNURBSRep(base);
    if (surfReusable(baseRep, k, nc, kc, tol)) {
        kx_SetSurfNURBSRep(o, baseRep);
        return 0;
    }
    NURBSurface exact;
    kx_InitializeNURBSurface(&exact);
    const int haveExact = kx_IsSurfNURBExact(base, -1.0, &exact);
    bool exactFits = haveExact && exact.uOrder == k[0] && exact.vOrder == k[1] && exact.unif_wts &&
                     (nc[0] == 0 || exact.nvu == nc[0]) && (nc[1] == 0 || exact.nvv == nc[1]) &&
                     !kc[0].given && !kc[1].given && ((!kc[0].uniform && !kc[1].uniform) || exact.unif_knots);
    // The sample grid: table points with unit normals inside it; one
    // sample beyond each edge unless a bilinear net matches the nodes.
    int mu = 0, mv = 0;
    const s_Array *T = kx_GetSurfaceTable(base, &mu, &mv);
    int32_t orient = 0;
    kx_GetObjectOrient(base, &orient);
    KArray pts, normals, grid;
    int nu = 0, nv = 0;
    if (!T || mu < 1 || mv < 1 || !kx_TabulateNormals(base, orient ? 1 : 0, &nu, &nv, &pts, &normals)) {
        kx_DeallocateNURBSurface(&exact);
        return kx_ReportSupportError(o, base);
    }
    const int x = (k[0] == 2 && k[1] == 2 && nc[0] == mu + 1 && nc[1] == mv + 1) ? 0 : 1;
    kx_Redim(&grid, 3, -x, mu + x, -x, mv + x, 1, 6);
    for (int i = -x; i <= mu + x; ++i)
        for (int j = -x; j <= mv + x; ++j) {
            const bool inside = i >= 0 && i <= mu && j >= 0 && j <= mv;
            for (int c = 1; c <= 3; ++c) {
                kx::A3(&grid, i, j, c) = kx::A3(T, i, j, c);
                kx::A3(&grid, i, j, c + 3) = inside ? kx::A3(&normals, i, j, c) : 0.0;
            }
        }
    SurfRep fit;
    const int order[2] = {k[0], k[1]};
    int count[2], limit[2];
    for (int d = 0; d < 2; ++d) {
        const int cap = exactFits ? (d == 0 ? exact.nvu : exact.nvv) : kSurfaceCountLimit;
        count[d] = nc[d] ? nc[d] : k[d];
        limit[d] = nc[d] ? nc[d] : std::max(cap, k[d]);
    }
    const int takeLast[2] = {0, 0}, uniform[2] = {kc[0].uniform ? 1 : 0, kc[1].uniform ? 1 : 0};
    const s_Array *const knots[2] = {kc[0].given ? &kc[0].knots : nullptr,
                                     kc[1].given ? &kc[1].knots : nullptr};
    double rmsN = 0, rmsT = 0, dev[3] = {0, 0, 0};
    const int rc = kx_SeekNUBSurfFit(&grid, tol, order, count, limit, takeLast, uniform, knots, &fit.r.nurb,
                                     &rmsN, &rmsT, dev);
    const bool met = rc == 0;
    if (rc && rc != KX_ERR_SPECIFIED_TOLERANCE_NOT_MET && (!exactFits || rc == KX_ERR_EVALUATION_STOPPED)) {
        kx_DeallocateNURBSurface(&exact);
        return rc;
    }
    if (exactFits && (!met || exact.nvu * exact.nvv < fit.r.nurb.nvu * fit.r.nurb.nvv)) {
        SurfRep ex;
        kx_CopyNURBSurface(&ex.r.nurb, &exact);
        kx_DeallocateNURBSurface(&exact);
        ex.r.valid = 1;
        ex.r.exact = 1;
        ex.r.tolerance = tol;
        kx_SetSurfNURBSRep(o, &ex.r);
        return 0;
    }
    kx_DeallocateNURBSurface(&exact);
    fit.r.valid = 1;
    fit.r.tolerance = tol;
    fit.r.rmsNormal = rmsN;
    fit.r.rmsTangential = rmsT;
    for (int i = 0; i < 3; ++i)
        fit.r.maxDev[i] = dev[i];
    kx_SetSurfNURBSRep(o, &fit.r);
    if (!met) return KX_ERR_BFITSURF_TOLERANCE_NOT_MET;
    // As for curves: a base that is a fit keeps its own form.
    if (isFit(base)) return 0;
    if (!baseRep || !baseRep->valid ||
        (!baseRep->exact && std::hypot(baseRep->rmsNormal, baseRep->rmsTangential) > std::hypot(rmsN, rmsT)))
        kx_SetSurfNURBSRep(base, &fit.r);
    return 0;
}

int fittedSurfacePoints(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    NURBSRepSurface *own = kx_GetSurfNURBSRep(o);
    if (!own) return KX_ERR_PROGRAM_MATH;
    if (!own->valid)
        if (const int rc = fitSurface(o)) return rc;
    const NURBSurface &s = own->nurb;
    double fu = 0, fv = 0;
    if (kx_NURBSurfGridEval(s.nvu, s.uOrder, s.nvv, s.vOrder, &s.uKnots, &s.vKnots, &s.ctrlNet, U, V, 0, out,
                            &fu, &fv) != 0)
        return KX_ERR_NURB_ZERO_WEIGHTS;
    return 0;
}

} // namespace

extern "C" {

int kx_EvalBFitSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    const int rc = fittedSurfacePoints(o, U, V, out);
    if (rc) errorIfEvaluating(o, rc);
    return rc == 0;
}

} // extern "C"

namespace {

int fittedCurveEntry(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    return kx_EvalBFitCurve(o, params, nd, nullptr, out);
}

int fittedSnakeEntry(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    return fittedCurvePoints(o, params, nd, host, out);
}

} // namespace

namespace kxi::dv {

void installFittedObjects() {
    cv::registerCurveEvaluator(KX_TYPE_BFITCURVE, fittedCurveEntry);
    cv::registerCurveEvaluator(KX_TYPE_NUBFITCURVE, fittedCurveEntry);
    registerSnakeEvaluator(KX_TYPE_BFITSNAKE, fittedSnakeEntry);
    registerSnakeEvaluator(KX_TYPE_NUBFITSNAKE, fittedSnakeEntry);
    registerSurfaceEvaluator(KX_TYPE_BFITSURF, kx_EvalBFitSurf);
    registerSurfaceEvaluator(KX_TYPE_NUBFITSURF, kx_EvalBFitSurf);
}

} // namespace kxi::dv
