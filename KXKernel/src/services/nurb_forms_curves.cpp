// Exact NURB forms of curves (model space) and snakes ((u, v) space of
// their surface). A form is exact when it follows from the object's own
// definition (its control points and knots, the exact form of a base curve,
// control points carried by the affine map that defines the object), never
// from a fit to its table; the one exception is a straight table taken as
// a 2-point line when the caller allows a tolerance. Types whose form is
// not derived here answer 0 and are approximated by the callers instead.
#include <cmath>
#include <cstring>
#include <utility>

#include "eval/eval_toolkit.h"
#include "eval/snake_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/kxkernel_core.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "services/nurb_forms_util.h"

namespace {

using kxi::nf::intOf;
using kxi::nf::orderOf;
using kxi::nf::realObject;
using kxi::nf::relabelIsIdentity;
using kxi::nf::support;

constexpr double kWeightTol = 1e-12;

// An owned NURBCurve record, freed on every path.
struct Curve {
    NURBCurve c;
    Curve() { kx_InitializeNURBCurve(&c); }
    ~Curve() { kx_DeallocateNURBCurve(&c); }
    Curve(const Curve &) = delete;
    Curve &operator=(const Curve &) = delete;
};

// Kernel arrays of the kind the NURB records hold.
struct RArray : kx::ScopedArray {
    RArray() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

// Copies knots [1..m] element by element whatever the source's kind.
void copyKnots(s_Array *dst, const s_Array *src, int m) {
    for (int i = 1; i <= m; ++i)
        kx::A1(dst, i) = kx::A1(src, i);
}

bool underEvaluation(kx_OBJ o) { return kx_TestObjectFlag(o, KXOF_EVALUATING) != 0; }

// The single point p of dimension d as an order-1 form.
void onePointForm(NURBCurve *f, const double *p, int d) {
    kx_DeallocateNURBCurve(f);
    kx_InitNURBCurve(f, 1, 1, d);
    for (int c = 1; c <= d; ++c)
        kx::A2(&f->ctrlPts, 1, c) = p[c - 1];
    kx::A1(&f->weights, 1) = 1.0;
    f->unif_wts = 1;
    f->unif_knots = 1;
}

// The straight segment a -> b of dimension d.
void lineForm(NURBCurve *f, const double *a, const double *b, int d) {
    kx_DeallocateNURBCurve(f);
    kx_InitNURBCurve(f, 2, 2, d);
    for (int c = 1; c <= d; ++c) {
        kx::A2(&f->ctrlPts, 1, c) = a[c - 1];
        kx::A2(&f->ctrlPts, 2, c) = b[c - 1];
    }
    kx::A1(&f->weights, 1) = kx::A1(&f->weights, 2) = 1.0;
    f->unif_wts = 1;
    f->unif_knots = 1;
}

bool weightsEqual(const NURBCurve *f) {
    for (int i = 2; i <= f->nv; ++i)
        if (std::fabs(kx::A1(&f->weights, i) - kx::A1(&f->weights, 1)) > kWeightTol) return false;
    return true;
}

bool isSnake(kx_OBJ o) { return kx_GetObjectSubClass(o) == 'n'; }

// The B-spline types: own control points (magnets' (u, v) for snakes) and
// weights, knots clamped uniform, from the knot list (NURB types) or from
// the cached fit (NUBFit types).
int bsplineTypeNURB(kx_OBJ o, NURBCurve *f) {
    const int type = kx_GetObjectType(o);
    switch (type) {
    case KX_TYPE_BCURVE:
    case KX_TYPE_NURBCURVE:
    case KX_TYPE_BFITCURVE:
    case KX_TYPE_NUBFITCURVE:
    case KX_TYPE_BSNAKE:
    case KX_TYPE_NURBSNAKE:
    case KX_TYPE_BFITSNAKE:
    case KX_TYPE_NUBFITSNAKE:
        break;
    default:
        kx_Assert("FALSE", "kxnurbs", __LINE__);
        return 0;
    }
    const bool snake = isSnake(o);
    const int d = snake ? 2 : 3;
    int n = 0;
    RArray P, W;
    if (kx_GetControlPoints(o, &n, &P, &W) != 0 || n < 1) return 0;
    int k = orderOf(o, 2);
    if (k > n) k = n;
    if (k < 1) k = 1;
    kx_DeallocateNURBCurve(f);
    kx_InitNURBCurve(f, k, n, d);
    f->unif_knots = 1;
    f->unif_wts = 1;
    if (type == KX_TYPE_NUBFITCURVE || type == KX_TYPE_NUBFITSNAKE) {
        const NURBSRepCurve *rep = snake ? kx_GetSnakeNURBSRep(o) : kx_GetCurveNURBSRep(o);
        if (!rep || !rep->valid || rep->nurb.order != k || rep->nurb.nv != n) return 0;
        copyKnots(&f->knots, &rep->nurb.knots, k + n);
        f->unif_knots = kx_AreKnotsUniform(k, n, 1, 1e-6, &f->knots);
    }
    for (int i = 1; i <= n; ++i) {
        for (int c = 1; c <= d; ++c)
            kx::A2(&f->ctrlPts, i, c) = kx::A2(&P, i, c);
        kx::A1(&f->weights, i) = kx::A1(&W, i);
    }
    if (type == KX_TYPE_NURBCURVE || type == KX_TYPE_NURBSNAKE) {
        RArray knots;
        int uniform = 0;
        if (kx_EvalKnotList(support(o, 1), k, n, &knots, &uniform) != 0) return 0;
        copyKnots(&f->knots, &knots, k + n);
        f->unif_knots = uniform;
        f->unif_wts = weightsEqual(f) ? 1 : 0;
    }
    return 1;
}

// The blend (1 - t) d0 + t d1 is carried exactly by the control points
// only where the weights are all equal (the Greville abscissae reproduce
// t) or where both ends move alike (a translation).
bool blendIsExact(const NURBCurve *f, const double *d0, const double *d1) {
    if (weightsEqual(f)) return true;
    for (int c = 0; c < f->dim; ++c)
        if (std::fabs(d1[c] - d0[c]) > 1e-12 * (1 + std::fabs(d0[c]) + std::fabs(d1[c]))) return false;
    return true;
}

// Moves every control point of f by the blend (1 - g) d0 + g d1 of the two
// end displacements at its Greville abscissa g.
void blendEnds(NURBCurve *f, const double *d0, const double *d1) {
    RArray g;
    kx_Redim(&g, 1, 1, f->nv);
    kx_Greville(f->order, f->nv, &f->knots, &g);
    for (int i = 1; i <= f->nv; ++i) {
        const double gi = kx::A1(&g, i);
        for (int c = 1; c <= f->dim; ++c)
            kx::A2(&f->ctrlPts, i, c) += (1 - gi) * d0[c - 1] + gi * d1[c - 1];
    }
}

// CopyCurve: the base curve's form carried from the source frame to the
// target frame with the three axis scales.
int copyCurveForm(kx_OBJ o, double tol, NURBCurve *f) {
    if (!kx_IsCurveNURBExact(support(o, 1), tol, f)) return 0;
    double o1[3], a1[9], o2[3], a2[9], s[3];
    if (!kx_EvalFrame(support(o, 2), o1, a1) || !kx_EvalFrame(support(o, 3), o2, a2)) return 0;
    for (int k = 0; k < 3; ++k)
        if (kxi::readDimensionlessReal(o, k, &s[k]) != 0) return 0; // a scale with units is an error
    for (int i = 1; i <= f->nv; ++i) {
        double p[3], c[3], w[3];
        for (int k = 0; k < 3; ++k)
            p[k] = kx::A2(&f->ctrlPts, i, k + 1);
        kx_WorldToFrame(p, a1, o1, c);
        for (int k = 0; k < 3; ++k)
            c[k] *= s[k];
        kx_FrameToWorld(c, a2, o2, w);
        for (int k = 0; k < 3; ++k)
            kx::A2(&f->ctrlPts, i, k + 1) = w[k];
    }
    f->dim = 3;
    return 1;
}

// RelCurve: the base curve's form with the displacements of its ends to
// the two points blended in by the Greville abscissae.
int relCurveForm(kx_OBJ o, double tol, NURBCurve *f) {
    if (!kx_IsCurveNURBExact(support(o, 1), tol, f)) return 0;
    if (f->order == 1) kx_RaiseToOrder2(f);
    if (support(o, 4) != kx_DEFAULTOBJECT) return 0;
    double a[3], b[3];
    if (!kx_EvalPoint(support(o, 2), a) || !kx_EvalPoint(support(o, 3), b)) return 0;
    double d0[3], d1[3];
    for (int c = 0; c < 3; ++c) {
        d0[c] = a[c] - kx::A2(&f->ctrlPts, 1, c + 1);
        d1[c] = b[c] - kx::A2(&f->ctrlPts, f->nv, c + 1);
    }
    if (!blendIsExact(f, d0, d1)) return 0;
    blendEnds(f, d0, d1);
    return 1;
}

// A snake whose (u, v) form is exact on a flat parallelogram surface: the
// (u, v) control points mapped bilinearly onto the parallelogram.
int snakeOnParallelogramForm(kx_OBJ o, double tol, NURBCurve *f) {
    kx_OBJ host = kx_GetObjectHost(o, 2);
    if (!realObject(host) || !kx_ForceValidTable(host)) return 0;
    Curve uv;
    const double t = tol >= 0 ? 1e-6 : tol;
    if (!kx_IsSnakeNURBExact(o, t, &uv.c)) return 0;
    double fr[4][3];
    if (!kx_IsSurfParallelogram(host, 1e-12 * kx_GetObjectSize(host), fr)) return 0;
    const double *Q = fr[0], *e1 = fr[1], *e2 = fr[2];
    kx_DeallocateNURBCurve(f);
    kx_InitNURBCurve(f, uv.c.order, uv.c.nv, 3);
    for (int i = 1; i <= uv.c.order + uv.c.nv; ++i)
        kx::A1(&f->knots, i) = kx::A1(&uv.c.knots, i);
    for (int i = 1; i <= uv.c.nv; ++i) {
        const double u = kx::A2(&uv.c.ctrlPts, i, 1), v = kx::A2(&uv.c.ctrlPts, i, 2);
        for (int c = 0; c < 3; ++c)
            kx::A2(&f->ctrlPts, i, c + 1) = Q[c] + u * e1[c] + v * e2[c];
        kx::A1(&f->weights, i) = kx::A1(&uv.c.weights, i);
    }
    f->unif_wts = uv.c.unif_wts;
    f->unif_knots = uv.c.unif_knots;
    return 1;
}

// An EdgeSnake on a surface with an exact form: that edge row or column of
// the net. |e| 1 the v = 0 edge, 3 the v = 1 edge, 4 the u = 0 edge, 2 the
// u = 1 edge; e < 0 reversed.
int edgeOfSurfaceForm(kx_OBJ o, double tol, NURBCurve *f) {
    const int e = intOf(o, 2), ae = std::abs(e);
    if (ae < 1 || ae > 4) return 0;
    kx_OBJ s = support(o, 1);
    if (!realObject(s)) return 0;
    NURBSurface S;
    kx_InitializeNURBSurface(&S);
    int ok = kx_IsSurfNURBExact(s, tol, &S);
    if (ok) {
        const bool alongU = ae == 1 || ae == 3;
        const int k = alongU ? S.uOrder : S.vOrder, n = alongU ? S.nvu : S.nvv;
        const int fixed = ae == 1 || ae == 4 ? 1 : (alongU ? S.nvv : S.nvu);
        kx_DeallocateNURBCurve(f);
        kx_InitNURBCurve(f, k, n, 3);
        copyKnots(&f->knots, alongU ? &S.uKnots : &S.vKnots, k + n);
        for (int i = 1; i <= n; ++i) {
            const int iu = alongU ? i : fixed, iv = alongU ? fixed : i;
            kx::A1(&f->weights, i) = kx::A3(&S.ctrlNet, iu, iv, 0);
            for (int c = 1; c <= 3; ++c)
                kx::A2(&f->ctrlPts, i, c) = kx::A3(&S.ctrlNet, iu, iv, c);
        }
        f->unif_wts = weightsEqual(f) ? 1 : 0;
        f->unif_knots = kx_AreKnotsUniform(k, n, 1, 1e-6, &f->knots);
        if (e < 0) kx_ReverseNURBCurve(f);
    }
    kx_DeallocateNURBSurface(&S);
    return ok;
}

int curveForm(kx_OBJ o, double tol, NURBCurve *f) {
    if (kx_GetObjectSubClass(o) == 'N') return 0; // trimesh snakes have none
    if (kx_GetObjectClass(o) != KX_CLASS_CURVE) {
        double p[3];
        if (!kx_EvalPoint(o, p)) return 0;
        onePointForm(f, p, 3);
        return 1;
    }
    if (const NURBSRepCurve *rep = kx_GetCurveNURBSRep(o); rep && rep->valid && rep->exact) {
        if (!kx_CopyNURBCurve(f, &rep->nurb)) return 0;
        f->dim = 3;
        return 1;
    }
    if (!relabelIsIdentity(o)) return 0;
    // A curve that cannot be evaluated (in error, or in its own evaluation)
    // has no form to give, even where its definition would yield one.
    if (underEvaluation(o) || !kx_ForceValidTable(o)) return 0;
    switch (kx_GetObjectType(o)) {
    case KX_TYPE_LINE: {
        int n = 0;
        RArray P;
        if (kx_GetControlPoints(o, &n, &P, nullptr) != 0 || n != 2) return 0;
        const double a[3] = {kx::A2(&P, 1, 1), kx::A2(&P, 1, 2), kx::A2(&P, 1, 3)};
        const double b[3] = {kx::A2(&P, 2, 1), kx::A2(&P, 2, 2), kx::A2(&P, 2, 3)};
        lineForm(f, a, b, 3);
        return 1;
    }
    case KX_TYPE_CCURVE:
    case KX_TYPE_MCURVE:
    case KX_TYPE_XCURVE: {
        if (kx_GetObjectError(o) != 0) return 0;
        Curve c;
        if (!kx_BuildCurveNURB(o, &c.c)) return 0;
        kx_DeallocateNURBCurve(f);
        *f = c.c; // takes the arrays over
        kx_InitializeNURBCurve(&c.c);
        f->dim = 3;
        return 1;
    }
    case KX_TYPE_BCURVE:
    case KX_TYPE_NURBCURVE:
        return bsplineTypeNURB(o, f);
    case KX_TYPE_BFITCURVE:
    case KX_TYPE_NUBFITCURVE:
        if (underEvaluation(o) || !kx_ForceValidTable(o)) return 0;
        return bsplineTypeNURB(o, f);
    case KX_TYPE_COPYCURVE:
        return copyCurveForm(o, tol, f);
    case KX_TYPE_RELCURVE:
        return relCurveForm(o, tol, f);
    case KX_TYPE_PROJCURVE:
    case KX_TYPE_MIRRCURVE:
    case KX_TYPE_ROTATCURVE: {
        const kxi::nf::TransformMapFn map = kxi::nf::transformMapOf(kx_GetObjectType(o));
        double origin[3], M[9];
        if (!map || !kx_IsCurveNURBExact(support(o, 1), tol, f) || map(o, origin, M) != 0) return 0;
        kxi::nf::transformCurvePoints(f, origin, M);
        return 1;
    }
    case KX_TYPE_TABCURVE: {
        // The polyline through the table's rows.
        int n = 0;
        const s_Array *T = kx_GetCurveTable(o, &n);
        if (!T || n < 1) return 0;
        kx_DeallocateNURBCurve(f);
        kx_InitNURBCurve(f, 2, n + 1, 3);
        kx_KNOTS(2, n + 1, &f->knots);
        for (int i = 0; i <= n; ++i) {
            for (int c = 1; c <= 3; ++c)
                kx::A2(&f->ctrlPts, i + 1, c) = kx::A3(T, i, 0, c);
            kx::A1(&f->weights, i + 1) = 1.0;
        }
        f->unif_wts = f->unif_knots = 1;
        return 1;
    }
    default:
        break;
    }
    // Any other curve: a straight table as a line when a tolerance is
    // allowed, or an edge of a surface with an exact form.
    if (tol >= 0) {
        int n = 0;
        const s_Array *T = kx_GetCurveTable(o, &n);
        double a[4], b[4]; // written 1-based
        if (T && kx_IsCurveUniformLine(T, tol, a, b)) {
            lineForm(f, a + 1, b + 1, 3);
            return 1;
        }
    }
    if (isSnake(o) && snakeOnParallelogramForm(o, tol, f)) return 1;
    if (kx_GetObjectType(o) == KX_TYPE_EDGESNAKE) return edgeOfSurfaceForm(o, tol, f);
    return 0;
}

// A curve projected along one direction (a plane's normal, or the normal
// of the host itself) onto a flat parallelogram host, as the host
// evaluates it in closed form: (u, v) is an affine map of the curve's
// point, so the curve's exact form with each control point mapped (the
// weights kept) is the snake's.
int projectionOnParallelogramForm(kx_OBJ o, double tol, NURBCurve *f) {
    kx_OBJ curve = support(o, 1), host = support(o, 2), target = support(o, 3);
    if (!realObject(curve) || !realObject(host) || kx_GetObjectClass(host) != KX_CLASS_SURFACE ||
        !kx_ForceValidTable(host))
        return 0;
    double fr[4][3];
    if (!kx_IsSurfParallelogram(host, 1e-12 * kx_GetObjectSize(host), fr)) return 0;
    const double *Q = fr[0], *e1 = fr[1], *e2 = fr[2];
    double d[3];
    if (target == host) {
        d[0] = e1[1] * e2[2] - e1[2] * e2[1], d[1] = e1[2] * e2[0] - e1[0] * e2[2],
        d[2] = e1[0] * e2[1] - e1[1] * e2[0];
    } else {
        const int cls = target && target != kx_DEFAULTOBJECT ? kx_GetObjectClass(target) : KX_CLASS_POINT;
        if (!(cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME ||
              (target && kx_IsSystemObject(target) && target != kx_DEFAULTOBJECT)))
            return 0;
        double O[3];
        if (!kx_EvalPlane(target, O, d)) return 0;
    }
    // Q + u e1 + v e2 = P + s d, solved by Cramer's rule.
    auto cross = [](const double *a, const double *b, double *c) {
        c[0] = a[1] * b[2] - a[2] * b[1], c[1] = a[2] * b[0] - a[0] * b[2], c[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto dot = [](const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double e2d[3], de1[3];
    cross(e2, d, e2d);
    cross(d, e1, de1);
    const double det = dot(e1, e2d);
    if (!(std::fabs(det) > 1e-12 * std::sqrt(dot(e1, e1) * dot(e2, e2) * dot(d, d)))) return 0;
    Curve c;
    if (!kx_IsCurveNURBExact(curve, tol, &c.c) || c.c.dim != 3) return 0;
    kx_DeallocateNURBCurve(f);
    kx_InitNURBCurve(f, c.c.order, c.c.nv, 2);
    for (int i = 1; i <= c.c.order + c.c.nv; ++i)
        kx::A1(&f->knots, i) = kx::A1(&c.c.knots, i);
    for (int i = 1; i <= c.c.nv; ++i) {
        const double r[3] = {kx::A2(&c.c.ctrlPts, i, 1) - Q[0], kx::A2(&c.c.ctrlPts, i, 2) - Q[1],
                             kx::A2(&c.c.ctrlPts, i, 3) - Q[2]};
        kx::A2(&f->ctrlPts, i, 1) = dot(r, e2d) / det;
        kx::A2(&f->ctrlPts, i, 2) = dot(r, de1) / det;
        kx::A1(&f->weights, i) = kx::A1(&c.c.weights, i);
    }
    f->unif_wts = c.c.unif_wts;
    f->unif_knots = c.c.unif_knots;
    return 1;
}

int snakeForm(kx_OBJ o, double tol, NURBCurve *f) {
    if (kx_GetObjectClass(o) != KX_CLASS_CURVE || !isSnake(o)) {
        kx_OBJ host = nullptr;
        double uv[2];
        if (!kx_EvalMagnet(o, &host, uv)) return 0;
        onePointForm(f, uv, 2);
        return 1;
    }
    if (const NURBSRepCurve *rep = kx_GetSnakeNURBSRep(o); rep && rep->valid && rep->exact) {
        if (!kx_CopyNURBCurve(f, &rep->nurb)) return 0;
        f->dim = 2;
        return 1;
    }
    if (!relabelIsIdentity(o)) return 0;
    const int type = kx_GetObjectType(o);
    switch (type) {
    case KX_TYPE_LINESNAKE: {
        int n = 0;
        RArray P;
        if (kx_GetControlPoints(o, &n, &P, nullptr) != 0 || n != 2) return 0;
        const double a[2] = {kx::A2(&P, 1, 1), kx::A2(&P, 1, 2)};
        const double b[2] = {kx::A2(&P, 2, 1), kx::A2(&P, 2, 2)};
        lineForm(f, a, b, 2);
        return 1;
    }
    case KX_TYPE_CSNAKE: {
        int n = 0;
        RArray P, knots, table;
        if (kx_GetControlPoints(o, &n, &P, nullptr) != 0 || n < 1) return 0;
        int k = orderOf(o, 2);
        if (k > n) k = n;
        if (k < 1) k = 1;
        kx_Redim(&table, 3, 1, n, 0, 0, 1, 2);
        for (int i = 1; i <= n; ++i)
            for (int c = 1; c <= 2; ++c)
                kx::A3(&table, i, 0, c) = kx::A2(&P, i, c);
        if (kx_InterpolateBSpline(k, n, 1, 2, 0, 1e-12, &knots, &table) != 0) return 0;
        kx_DeallocateNURBCurve(f);
        kx_InitNURBCurve(f, k, n, 2);
        copyKnots(&f->knots, &knots, k + n);
        for (int i = 1; i <= n; ++i)
            for (int c = 1; c <= 2; ++c)
                kx::A2(&f->ctrlPts, i, c) = kx::A3(&table, i, 0, c);
        f->unif_wts = 1;
        f->unif_knots = kx_AreKnotsUniform(k, n, 1, 1e-12, &f->knots);
        return 1;
    }
    case KX_TYPE_BSNAKE:
    case KX_TYPE_NURBSNAKE:
        return bsplineTypeNURB(o, f);
    case KX_TYPE_BFITSNAKE:
    case KX_TYPE_NUBFITSNAKE:
        if (underEvaluation(o) || !kx_ForceValidTable(o)) return 0;
        return bsplineTypeNURB(o, f);
    case KX_TYPE_RELSNAKE: {
        if (!realObject(support(o, 1)) || !snakeForm(support(o, 1), tol, f)) return 0;
        if (f->order == 1) kx_RaiseToOrder2(f);
        if (support(o, 4) != kx_DEFAULTOBJECT) return 0;
        kx_OBJ host = nullptr;
        double a[2], b[2];
        if (!kx_EvalMagnet(support(o, 2), &host, a) || !kx_EvalMagnet(support(o, 3), &host, b)) return 0;
        const double d0[2] = {a[0] - kx::A2(&f->ctrlPts, 1, 1), a[1] - kx::A2(&f->ctrlPts, 1, 2)};
        const double d1[2] = {b[0] - kx::A2(&f->ctrlPts, f->nv, 1), b[1] - kx::A2(&f->ctrlPts, f->nv, 2)};
        if (!blendIsExact(f, d0, d1)) return 0;
        blendEnds(f, d0, d1);
        return 1;
    }
    case KX_TYPE_EDGESNAKE: {
        const int e = intOf(o, 2), ae = std::abs(e);
        static const double ends[4][4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 0, 1}};
        if (ae < 1 || ae > 4) return 0;
        const double *a = ends[ae - 1], *b = ends[ae - 1] + 2;
        if (e < 0) std::swap(a, b);
        lineForm(f, a, b, 2);
        return 1;
    }
    case KX_TYPE_UVSNAKE: {
        const int dir = intOf(o, 2), ad = std::abs(dir);
        if (ad != 1 && ad != 2) return 0;
        kx_OBJ host = nullptr;
        double uv[2];
        if (!kx_EvalMagnet(support(o, 1), &host, uv)) return 0;
        double a[2], b[2];
        const int fixed = ad == 1 ? 0 : 1; // direction 1 keeps u, 2 keeps v
        a[fixed] = b[fixed] = uv[fixed];
        a[1 - fixed] = 0.0;
        b[1 - fixed] = 1.0;
        if (dir < 0)
            lineForm(f, b, a, 2);
        else
            lineForm(f, a, b, 2);
        return 1;
    }
    case KX_TYPE_PROJSNAKE:
        return projectionOnParallelogramForm(o, tol, f);
    case KX_TYPE_TABSNAKE:
        // The B-spline the snake evaluates: the file's rows, placed on the
        // surface, are its control points (for degree 1 these are also the
        // table rows at the divisions).
        if (underEvaluation(o) || !kx_ForceValidTable(o)) return 0;
        return kxi::tabSnakeForm(o, f) == 0 ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace

extern "C" {

void kx_RaiseToOrder2(NURBCurve *f) {
    if (!f || f->order != 1 || f->nv != 1) return;
    const int d = f->dim;
    const double t1 = kx::A1(&f->knots, 1), t2 = kx::A1(&f->knots, 2), w = kx::A1(&f->weights, 1);
    double p[3] = {0, 0, 0};
    for (int c = 1; c <= d && c <= 3; ++c)
        p[c - 1] = kx::A2(&f->ctrlPts, 1, c);
    const int wts = f->unif_wts;
    kx_DeallocateNURBCurve(f);
    kx_InitNURBCurve(f, 2, 2, d);
    kx::A1(&f->knots, 1) = kx::A1(&f->knots, 2) = t1;
    kx::A1(&f->knots, 3) = kx::A1(&f->knots, 4) = t2;
    for (int i = 1; i <= 2; ++i) {
        for (int c = 1; c <= d && c <= 3; ++c)
            kx::A2(&f->ctrlPts, i, c) = p[c - 1];
        kx::A1(&f->weights, i) = w;
    }
    f->unif_wts = wts;
    f->unif_knots = 1;
}

int kx_IsCurveNURBExact(kx_OBJ o, double tolerance, NURBCurve *form) {
    // A pick from an object list stands for the object it picks.
    if (!realObject(o) || kx_ResolveLSObject(&o, 0) != 0 || !realObject(o)) return 0;
    try {
        Curve local;
        NURBCurve *f = form ? form : &local.c;
        const int ok = curveForm(o, tolerance, f);
        if (ok) f->dim = 3;
        return ok;
    } catch (...) {
        return 0;
    }
}

int kx_IsSnakeNURBExact(kx_OBJ o, double tolerance, NURBCurve *form) {
    if (!realObject(o) || kx_ResolveLSObject(&o, 0) != 0 || !realObject(o)) return 0;
    try {
        Curve local;
        NURBCurve *f = form ? form : &local.c;
        const int ok = snakeForm(o, tolerance, f);
        if (ok) f->dim = 2;
        return ok;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
