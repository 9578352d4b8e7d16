// The NURB curve and surface records: initialise, size, copy and free.
#include "kxkernel/nurbs.h"

extern "C" {

void kx_InitializeNURBCurve(NURBCurve *c) {
    c->order = c->nv = c->dim = 0;
    kx_InitializeArray(&c->knots, kx_ARRAY_REAL);
    kx_InitializeArray(&c->ctrlPts, kx_ARRAY_REAL);
    kx_InitializeArray(&c->weights, kx_ARRAY_REAL);
    c->unif_wts = c->unif_knots = 0;
}

void kx_InitNURBCurve(NURBCurve *c, int k, int n, int dim) {
    c->order = k;
    c->nv = n;
    c->dim = dim;
    if (kx_Redim(&c->knots, 1, 1, k + n) == 0) kx_KNOTS(k, n, &c->knots);
    c->unif_knots = 1;
    if (kx_Redim(&c->ctrlPts, 2, 1, n, 1, dim) == 0) kx_ZeroArray(&c->ctrlPts);
    if (kx_Redim(&c->weights, 1, 1, n) == 0)
        for (int i = 1; i <= n; ++i) kx::A1(&c->weights, i) = 1.0;
    c->unif_wts = 1;
}

int kx_CopyNURBCurve(NURBCurve *dst, const NURBCurve *src) {
    if (dst == src) return 1;
    dst->order = src->order;
    dst->nv = src->nv;
    dst->dim = src->dim;
    dst->unif_wts = src->unif_wts;
    dst->unif_knots = src->unif_knots;
    if (!kx::CopyReals(&dst->knots, &src->knots)) return 0;
    if (!kx::CopyReals(&dst->weights, &src->weights)) return 0;
    if (!kx::CopyReals(&dst->ctrlPts, &src->ctrlPts)) return 0;
    return 1;
}

void kx_DeallocateNURBCurve(NURBCurve *c) {
    kx_Redim(&c->knots, 0);
    kx_Redim(&c->ctrlPts, 0);
    kx_Redim(&c->weights, 0);
}

void kx_InitializeNURBSurface(NURBSurface *s) {
    s->uOrder = s->vOrder = s->nvu = s->nvv = 0;
    kx_InitializeArray(&s->uKnots, kx_ARRAY_REAL);
    kx_InitializeArray(&s->vKnots, kx_ARRAY_REAL);
    kx_InitializeArray(&s->ctrlNet, kx_ARRAY_REAL);
    s->unif_wts = s->unif_knots = 0;
}

int kx_CopyNURBSurface(NURBSurface *dst, const NURBSurface *src) {
    if (dst == src) return 1;
    dst->uOrder = src->uOrder;
    dst->vOrder = src->vOrder;
    dst->nvu = src->nvu;
    dst->nvv = src->nvv;
    dst->unif_wts = src->unif_wts;
    dst->unif_knots = src->unif_knots;
    if (!kx::CopyReals(&dst->uKnots, &src->uKnots)) return 0;
    if (!kx::CopyReals(&dst->vKnots, &src->vKnots)) return 0;
    if (!kx::CopyReals(&dst->ctrlNet, &src->ctrlNet)) return 0;
    return 1;
}

void kx_DeallocateNURBSurface(NURBSurface *s) {
    kx_Redim(&s->uKnots, 0);
    kx_Redim(&s->vKnots, 0);
    kx_Redim(&s->ctrlNet, 0);
}

} // extern "C"
