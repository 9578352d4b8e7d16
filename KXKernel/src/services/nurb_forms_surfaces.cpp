// Exact NURB forms of the surface types that are built on curves or on
// another surface. The control-net types (BSurf, NURBSurf, LtNURBSurf) are
// answered by their own evaluator's component; kx_IsSurfNURBExact hands
// every other type here. A type whose form is not derived here answers 0.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "eval/blend_common.h"
#include "eval/eval_toolkit.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"
#include "services/nurb_forms_util.h"

namespace {

struct Curve {
    NURBCurve c;
    Curve() { kx_InitializeNURBCurve(&c); }
    ~Curve() { kx_DeallocateNURBCurve(&c); }
    Curve(const Curve &) = delete;
    Curve &operator=(const Curve &) = delete;
};

using kxi::nf::intOf;
using kxi::nf::orderOf;
using kxi::nf::realObject;
using kxi::nf::relabelIsIdentity;
using kxi::nf::support;

constexpr double kNondimTol = 1e-6;

struct RArray : kx::ScopedArray {
    RArray() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

bool sizeNet(NURBSurface *s, int ku, int nu, int kv, int nv) {
    s->uOrder = ku;
    s->vOrder = kv;
    s->nvu = nu;
    s->nvv = nv;
    return kx_Redim(&s->uKnots, 1, 1, ku + nu) == 0 && kx_Redim(&s->vKnots, 1, 1, kv + nv) == 0 &&
           kx_Redim(&s->ctrlNet, 3, 1, nu, 1, nv, 0, 3) == 0;
}

// TranSurf: the tensor product of its curves' forms, point (i, j) =
// P(i) + Q(j) - Q(1), weights w1(i) w2(j).
int tranSurf(kx_OBJ o, double tol, NURBSurface *s) {
    kx_OBJ c1 = support(o, 0), c2 = support(o, 1);
    if (!realObject(c1) || !realObject(c2) || kx_ResolveLSObject(&c1, 'c') != 0 ||
        kx_ResolveLSObject(&c2, 'c') != 0)
        return 0;
    if (!relabelIsIdentity(c1) || !relabelIsIdentity(c2)) return 0;
    Curve a, b;
    if (!kx_IsCurveNURBExact(c1, tol, &a.c) || !kx_IsCurveNURBExact(c2, tol, &b.c)) return 0;
    if (a.c.order == 1) kx_RaiseToOrder2(&a.c);
    if (b.c.order == 1) kx_RaiseToOrder2(&b.c);
    const int nu = a.c.nv, nv = b.c.nv;
    kx_DeallocateNURBSurface(s);
    kx_InitializeNURBSurface(s);
    s->uOrder = a.c.order;
    s->vOrder = b.c.order;
    s->nvu = nu;
    s->nvv = nv;
    s->unif_wts = a.c.unif_wts && b.c.unif_wts;
    s->unif_knots = a.c.unif_knots && b.c.unif_knots;
    if (kx_Redim(&s->uKnots, 1, 1, nu + s->uOrder) != 0 || kx_Redim(&s->vKnots, 1, 1, nv + s->vOrder) != 0 ||
        kx_Redim(&s->ctrlNet, 3, 1, nu, 1, nv, 0, 3) != 0)
        return 0;
    for (int i = 1; i <= nu + s->uOrder; ++i)
        kx::A1(&s->uKnots, i) = kx::A1(&a.c.knots, i);
    for (int j = 1; j <= nv + s->vOrder; ++j)
        kx::A1(&s->vKnots, j) = kx::A1(&b.c.knots, j);
    for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) {
            kx::A3(&s->ctrlNet, i, j, 0) =
                s->unif_wts ? 1.0 : kx::A1(&a.c.weights, i) * kx::A1(&b.c.weights, j);
            for (int c = 1; c <= 3; ++c)
                kx::A3(&s->ctrlNet, i, j, c) =
                    kx::A2(&a.c.ctrlPts, i, c) + kx::A2(&b.c.ctrlPts, j, c) - kx::A2(&b.c.ctrlPts, 1, c);
        }
    return 1;
}

// Exact forms of curves made compatible for stacking into a surface: the
// reference (the curve with the most control points) gives order, knots
// and weights; a point or straight segment is rebuilt on it, every other
// curve must match it (knots within 1e-6, weights proportional).
int makeCurveNURBsCompatible(const std::vector<kx_OBJ> &curves, double tol, const SDAI &flags,
                             std::vector<std::unique_ptr<Curve>> &out) {
    out.clear();
    int ref = -1, twos = 0;
    for (size_t i = 0; i < curves.size(); ++i) {
        out.push_back(std::make_unique<Curve>());
        NURBCurve &c = out.back()->c;
        if (!kx_IsCurveNURBExact(curves[i], tol, &c)) return 0;
        if (int(i) < flags.count && flags.data[i]) kx_ReverseNURBCurve(&c);
        if (ref < 0 || c.nv > out[size_t(ref)]->c.nv) ref = int(i);
        if (c.nv == 2) ++twos;
    }
    if (out.size() < 2 || out[size_t(ref)]->c.nv < 2) return 1;
    const NURBCurve &R = out[size_t(ref)]->c;
    if (twos && !R.unif_wts) return 0;
    const int k = R.order, n = R.nv;
    double Wref = 0;
    for (int j = 1; j <= n; ++j)
        Wref += kx::A1(&R.weights, j) / n;
    RArray g;
    kx_Redim(&g, 1, 1, n);
    kx_Greville(k, n, &R.knots, &g);
    for (size_t i = 0; i < out.size(); ++i) {
        if (int(i) == ref) continue;
        NURBCurve &c = out[i]->c;
        if (c.nv <= 2) {
            double A[3], B[3];
            for (int d = 0; d < 3; ++d) {
                A[d] = kx::A2(&c.ctrlPts, 1, d + 1);
                B[d] = kx::A2(&c.ctrlPts, c.nv, d + 1);
            }
            kx_DeallocateNURBCurve(&c);
            kx_InitNURBCurve(&c, k, n, 3);
            for (int j = 1; j <= k + n; ++j)
                kx::A1(&c.knots, j) = kx::A1(&R.knots, j);
            for (int j = 1; j <= n; ++j) {
                const double t = kx::A1(&g, j);
                for (int d = 0; d < 3; ++d)
                    kx::A2(&c.ctrlPts, j, d + 1) = (1 - t) * A[d] + t * B[d];
                kx::A1(&c.weights, j) = kx::A1(&R.weights, j);
            }
            c.unif_wts = R.unif_wts;
            c.unif_knots = R.unif_knots;
            continue;
        }
        if (c.nv != n || c.order != k) return 0;
        for (int j = 1; j <= k + n; ++j)
            if (std::fabs(kx::A1(&c.knots, j) - kx::A1(&R.knots, j)) > kNondimTol) return 0;
        double Wc = 0;
        for (int j = 1; j <= n; ++j)
            Wc += kx::A1(&c.weights, j) / n;
        const double r = Wc / Wref;
        for (int j = 1; j <= n; ++j)
            if (std::fabs(kx::A1(&c.weights, j) - r * kx::A1(&R.weights, j)) > kNondimTol * Wc) return 0;
        for (int j = 1; j <= n; ++j)
            kx::A1(&c.weights, j) = kx::A1(&R.weights, j);
    }
    return 1;
}

// RuledSurf (two curves, v order 2) and BLoftSurf (its curves, v order
// from its v-type): the compatible curve forms stacked in v on clamped
// uniform knots.
int stackedCurves(kx_OBJ o, double tol, NURBSurface *s) {
    if (!relabelIsIdentity(o)) return 0;
    const bool ruled = kx_GetObjectType(o) == KX_TYPE_RULEDSURF;
    const int n = ruled ? 2 : kx_NUnrealSupports(o) - 1;
    if (n < 1) return 0;
    std::vector<kx_OBJ> curves;
    for (int i = 1; i <= n; ++i) {
        // A master picked from an object list stands for the curve it picks.
        kx_OBJ c = support(o, i);
        if (!realObject(c) || kx_ResolveLSObject(&c, 'c') != 0 || !realObject(c)) return 0;
        curves.push_back(c);
    }
    const int kv = ruled ? 2 : std::min(orderOf(o, 5), n);
    if (kv < 1) return 0;
    SDAI *flags = kx_GetSurfMCReversals(o);
    if (!flags) return 0;
    if (kx_GetMCReversal()) {
        if (flags->count == 0) {
            SDAH list{0, nullptr};
            for (kx_OBJ c : curves)
                kx_AppendToSDAH(&list, c);
            kx_OBJ failing = nullptr;
            const int ok = kx_OrientCurveList(&list, 0, flags, &failing);
            kx_RedimSDAH(&list, 0);
            if (!ok) return 0;
        }
    } else {
        kx_RedimSDAI(flags, n);
        for (int i = 0; i < n; ++i)
            flags->data[i] = 0;
    }
    std::vector<std::unique_ptr<Curve>> forms;
    if (!makeCurveNURBsCompatible(curves, tol, *flags, forms)) return 0;
    const NURBCurve &first = forms[0]->c;
    for (const auto &f : forms)
        if (f->c.nv != first.nv) return 0;
    if (!sizeNet(s, first.order, first.nv, kv, n)) return 0;
    for (int i = 1; i <= first.order + first.nv; ++i)
        kx::A1(&s->uKnots, i) = kx::A1(&first.knots, i);
    kx_KNOTS(kv, n, &s->vKnots);
    s->unif_wts = first.unif_wts;
    s->unif_knots = first.unif_knots;
    for (int j = 1; j <= n; ++j) {
        const NURBCurve &c = forms[size_t(j - 1)]->c;
        for (int i = 1; i <= first.nv; ++i) {
            kx::A3(&s->ctrlNet, i, j, 0) = kx::A1(&c.weights, i);
            for (int d = 1; d <= 3; ++d)
                kx::A3(&s->ctrlNet, i, j, d) = kx::A2(&c.ctrlPts, i, d);
        }
    }
    return 1;
}

// Whether every weight of the net equals the first within 1e-12 of it.
bool netWeightsEqual(const NURBSurface *s) {
    if (s->ctrlNet.lower[2] != 0) return true; // a net without weights
    const double w0 = kx::A3(&s->ctrlNet, 1, 1, 0);
    for (int i = 1; i <= s->nvu; ++i)
        for (int j = 1; j <= s->nvv; ++j)
            if (std::fabs(kx::A3(&s->ctrlNet, i, j, 0) - w0) > 1e-12 * std::fabs(w0)) return false;
    return true;
}

// RelSurf: the base surface's form with the corner displacements to its
// one or four points blended in by the Greville abscissae.
int relSurf(kx_OBJ o, double tol, NURBSurface *s) {
    if (!kx_IsSurfNURBExact(support(o, 0), tol, s)) return 0;
    const int np = kx_NUnrealSupports(o) - 1;
    if (np != 1 && np != 4) return 0;
    double P[4][3];
    for (int k = 0; k < np; ++k)
        if (!kx_EvalPoint(support(o, k + 1), P[k])) return 0;
    const int nu = s->nvu, nv = s->nvv;
    const int ci[4] = {1, nu, nu, 1}, cj[4] = {1, 1, nv, nv};
    double d[4][3];
    // One point: its displacement from the (1, 1) corner serves all four.
    for (int k = 0; k < 4; ++k) {
        const int at = np == 1 ? 0 : k;
        for (int c = 0; c < 3; ++c)
            d[k][c] = P[at][c] - kx::A3(&s->ctrlNet, ci[at], cj[at], c + 1);
    }
    // The bilinear blend is carried exactly by moving the control points at
    // their Greville abscissae only when the weights are all equal, or when
    // the four corners move alike (a translation); otherwise the surface is
    // its base plus the blend, evaluated by its definition.
    if (!netWeightsEqual(s)) {
        for (int k = 1; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                if (std::fabs(d[k][c] - d[0][c]) > 1e-12 * (1 + std::fabs(d[0][c]) + std::fabs(d[k][c]))) return 0;
    }
    RArray gu, gv;
    kx_Redim(&gu, 1, 1, nu);
    kx_Redim(&gv, 1, 1, nv);
    kx_Greville(s->uOrder, nu, &s->uKnots, &gu);
    kx_Greville(s->vOrder, nv, &s->vKnots, &gv);
    for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) {
            const double a = kx::A1(&gu, i), b = kx::A1(&gv, j);
            for (int c = 0; c < 3; ++c)
                kx::A3(&s->ctrlNet, i, j, c + 1) +=
                    (1 - a) * ((1 - b) * d[0][c] + b * d[3][c]) + a * ((1 - b) * d[1][c] + b * d[2][c]);
        }
    return 1;
}

// OffsetSurf: the base form itself at offset 0; moved along the normal when
// the base is planar within the tolerance; otherwise not exact.
int offsetSurf(kx_OBJ o, double tol, NURBSurface *s) {
    // The offsets are lengths, numbers or Real objects alike.
    const int nr = kx_NRealsAndRealSups(o);
    if (nr < 1) return 0;
    kx_OBJ base = support(o, 0);
    if (!realObject(base) || kx_ResolveLSObject(&base, 0) != 0) return 0;
    if (!kx_IsSurfNURBExact(base, tol, s)) return 0;
    double first = 0;
    for (int k = 0; k < nr; ++k) {
        double v = 0;
        if (kxi::blend::lengthReal(o, k, &v) != 0) return 0;
        if (k == 0)
            first = v;
        else if (v != first)
            return 0;
    }
    if (first == 0.0) return 1;
    if (!kx_ForceValidTable(base)) return 0;
    double point[3], normal[3];
    if (!kx_IsSurfPlanar(base, tol, point, normal)) return 0;
    for (int i = 1; i <= s->nvu; ++i)
        for (int j = 1; j <= s->nvv; ++j)
            for (int c = 0; c < 3; ++c)
                kx::A3(&s->ctrlNet, i, j, c + 1) += first * normal[c];
    return 1;
}

// CopySurf: the base form carried from the source frame to the target
// frame with the three axis scales.
int copySurf(kx_OBJ o, double tol, NURBSurface *s) {
    if (!kx_IsSurfNURBExact(support(o, 0), tol, s)) return 0;
    double o1[3], a1[9], o2[3], a2[9], scale[3];
    if (!kx_EvalFrame(support(o, 1), o1, a1) || !kx_EvalFrame(support(o, 2), o2, a2)) return 0;
    for (int k = 0; k < 3; ++k)
        if (kxi::readDimensionlessReal(o, k, &scale[k]) != 0) return 0; // a scale with units is an error
    for (int i = 1; i <= s->nvu; ++i)
        for (int j = 1; j <= s->nvv; ++j) {
            double p[3], c[3], w[3];
            for (int k = 0; k < 3; ++k)
                p[k] = kx::A3(&s->ctrlNet, i, j, k + 1);
            kx_WorldToFrame(p, a1, o1, c);
            for (int k = 0; k < 3; ++k)
                c[k] *= scale[k];
            kx_FrameToWorld(c, a2, o2, w);
            for (int k = 0; k < 3; ++k)
                kx::A3(&s->ctrlNet, i, j, k + 1) = w[k];
        }
    return 1;
}

// The fitted types and ExpdSurf: the fitted form their evaluation left in
// the cache (never during their own evaluation).
int fittedSurf(kx_OBJ o, NURBSurface *s) {
    if (kx_TestObjectFlag(o, KXOF_EVALUATING) || !kx_ForceValidTable(o)) return 0;
    const NURBSRepSurface *rep = kx_GetSurfNURBSRep(o);
    if (!rep || !rep->valid) return 0;
    const NURBSurface &f = rep->nurb;
    if (!sizeNet(s, f.uOrder, f.nvu, f.vOrder, f.nvv)) return 0;
    for (int i = 1; i <= f.uOrder + f.nvu; ++i)
        kx::A1(&s->uKnots, i) = kx::A1(&f.uKnots, i);
    for (int j = 1; j <= f.vOrder + f.nvv; ++j)
        kx::A1(&s->vKnots, j) = kx::A1(&f.vKnots, j);
    for (int i = 1; i <= f.nvu; ++i)
        for (int j = 1; j <= f.nvv; ++j) {
            const bool weighted = f.ctrlNet.lower[2] == 0;
            kx::A3(&s->ctrlNet, i, j, 0) = weighted ? kx::A3(&f.ctrlNet, i, j, 0) : 1.0;
            for (int c = 1; c <= 3; ++c)
                kx::A3(&s->ctrlNet, i, j, c) = kx::A3(&f.ctrlNet, i, j, c);
        }
    s->unif_wts = 1;
    s->unif_knots = f.unif_knots;
    return 1;
}

// ProjSurf, MirrSurf, RotatSurf: the base form mapped by the target's
// matrix about its centre.
int mappedSurf(kx_OBJ o, double tol, NURBSurface *s) {
    const kxi::nf::TransformMapFn map = kxi::nf::transformMapOf(kx_GetObjectType(o));
    double origin[3], M[9];
    if (!map || !kx_IsSurfNURBExact(support(o, 0), tol, s) || map(o, origin, M) != 0) return 0;
    kxi::nf::transformNetPoints(s, origin, M);
    return 1;
}

} // namespace

extern "C" {

int kx_SurfTypeNURBExact(kx_OBJ o, double tolerance, NURBSurface *form) {
    if (!o || !form || kx_IsSystemObject(o)) return 0;
    try {
        switch (kx_GetObjectType(o)) {
        case KX_TYPE_TRANSURF:
            return tranSurf(o, tolerance, form);
        case KX_TYPE_RULEDSURF:
        case KX_TYPE_BLOFTSURF:
            return stackedCurves(o, tolerance, form);
        case KX_TYPE_RELSURF:
            return relSurf(o, tolerance, form);
        case KX_TYPE_OFFSETSURF:
            return offsetSurf(o, tolerance, form);
        case KX_TYPE_PROJSURF:
        case KX_TYPE_MIRRSURF:
        case KX_TYPE_ROTATSURF:
            return mappedSurf(o, tolerance, form);
        case KX_TYPE_COPYSURF:
            return copySurf(o, tolerance, form);
        case KX_TYPE_BFITSURF:
        case KX_TYPE_NUBFITSURF:
        case KX_TYPE_EXPDSURF:
            return fittedSurf(o, form);
        default:
            return 0; // TabSurf and the types without a derived form
        }
    } catch (...) {
        return 0;
    }
}

} // extern "C"
