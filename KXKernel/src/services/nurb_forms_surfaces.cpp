// Exact NURB forms of the surface types that are built on curves or on
// another surface. The control-net types (BSurf, NURBSurf, LtNURBSurf) are
// answered by their own evaluator's component; kx_IsSurfNURBExact hands
// every other type here. A type whose form is not derived here answers 0.
#include <cmath>

#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"

namespace {

struct Curve {
    NURBCurve c;
    Curve() { kx_InitializeNURBCurve(&c); }
    ~Curve() { kx_DeallocateNURBCurve(&c); }
    Curve(const Curve &) = delete;
    Curve &operator=(const Curve &) = delete;
};

kx_OBJ support(kx_OBJ o, int n) {
    kx_OBJ s = nullptr;
    return kx_GetObjectUnrealSup(o, n, &s) == 0 ? s : nullptr;
}

bool relabelIsIdentity(kx_OBJ o) {
    kx_OBJ r = nullptr;
    kx_GetObjectRelabel(o, &r);
    if (!r || r == kx_DEFAULTOBJECT || kx_IsSystemObject(r)) return true;
    return kx_IsRelabelIdentity(r, 1e-6) != 0;
}

// TranSurf: the tensor product of its curves' forms, point (i, j) =
// P(i) + Q(j) - Q(1), weights w1(i) w2(j).
int tranSurf(kx_OBJ o, double tol, NURBSurface *s) {
    kx_OBJ c1 = support(o, 0), c2 = support(o, 1);
    if (!c1 || !c2 || !relabelIsIdentity(c1) || !relabelIsIdentity(c2)) return 0;
    Curve a, b;
    if (!kx_IsCurveNURBExact(c1, 0, tol, &a.c) || !kx_IsCurveNURBExact(c2, 0, tol, &b.c)) return 0;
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

} // namespace

extern "C" {

int kx_SurfTypeNURBExact(kx_OBJ o, double tolerance, NURBSurface *form) {
    if (!o || !form || kx_IsSystemObject(o)) return 0;
    try {
        switch (kx_GetObjectType(o)) {
        case KX_TYPE_TRANSURF:
            return tranSurf(o, tolerance, form);
        default:
            return 0; // TabSurf and the types without a derived form
        }
    } catch (...) {
        return 0;
    }
}

} // extern "C"
