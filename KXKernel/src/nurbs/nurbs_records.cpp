// The NURB curve and surface records: initialise, size, copy and free.
#include "kxkernel/nurbs.h"

#include <cstring>

#include "base/array_blocks.h"
#include "base/report_writer.h"
#include "nurbs/nurbs_internal.h"

namespace {

// An empty array of reals, as kx_InitializeArray leaves it.
inline void emptyReals(s_Array *a) {
    std::memset(a, 0, sizeof *a);
    a->kind = kx_ARRAY_REAL;
}

} // namespace

extern "C" {

// Whatever the arrays pointed to is overwritten, not freed, so a record that owns storage goes
// through kx_DeallocateNURBCurve first. The real kind set here is also what initNURBCurveTaking
// compares its points against.
void kx_InitializeNURBCurve(NURBCurve *c) {
    c->order = c->nv = c->dim = 0;
    emptyReals(&c->knots);
    emptyReals(&c->ctrlPts);
    emptyReals(&c->weights);
    c->unif_wts = c->unif_knots = 0;
}

void kx_InitNURBCurve(NURBCurve *c, int k, int n, int dim) {
    c->order = k;
    c->nv = n;
    c->dim = dim;
    // With k = 4, n = 6 and dim = 3 the knots run 1..10 and the points 1..6 by 1..3. The weights
    // reuse the first entry of ctrlHi, giving 1..6.
    const int32_t lo[2] = {1, 1}, knotsHi[1] = {k + n}, ctrlHi[2] = {n, dim};
    if (kxb::redimArray(&c->knots, 1, lo, knotsHi) == 0) kx_KNOTS(k, n, &c->knots);
    // Holds only for the knots kx_KNOTS has just made: a caller that writes its own knots
    // afterwards has to clear the flag.
    c->unif_knots = 1;
    if (kxb::redimArray(&c->ctrlPts, 2, lo, ctrlHi) == 0) kx_ZeroArray(&c->ctrlPts);
    if (kxb::redimArray(&c->weights, 1, lo, ctrlHi) == 0)
        for (int i = 1; i <= n; ++i) kx::A1(&c->weights, i) = 1.0;
    c->unif_wts = 1;
}

// Returns 1 on success and 0 at the first array that fails to copy. The counts and flags are set
// by then, so after a 0 they may not match the arrays.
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

// Only the arrays are released; order, counts and flags keep their old values until the record is
// initialised again.
void kx_DeallocateNURBCurve(NURBCurve *c) {
    kx::nurbs::releaseBlock(&c->knots);
    kx::nurbs::releaseBlock(&c->ctrlPts);
    kx::nurbs::releaseBlock(&c->weights);
}

// There is no separate weights array: index 0 of the net's third subscript holds the weight, and 1
// to 3 the coordinates.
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
    kx::nurbs::releaseBlock(&s->uKnots);
    kx::nurbs::releaseBlock(&s->vKnots);
    kx::nurbs::releaseBlock(&s->ctrlNet);
}

} // extern "C"

// The dump of a NURB surface record, for tracing fits and for the
// developer commands.
extern "C" int kx_DumpNURBSurface(FILE *file, const NURBSurface *s) {
    if (!file || !s) return 0;
    kxi::ReportWriter w(file);
    w.text("uOrder ").integer(s->uOrder).text(" vOrder ").integer(s->vOrder).text("  nvu ").integer(s->nvu);
    w.text(" nvv ").integer(s->nvv).endLine();
    w.text("uKnots:").endLine();
    // Zero orders and counts skip the loops, so a freshly initialised surface prints only headings
    // and flags.
    for (int i = 1; i <= s->uOrder + s->nvu; ++i)
        w.text(" ").integer(i, 3).text("  ").fixed(kx::A1(&s->uKnots, i), 6, 9).endLine();
    w.text("vKnots:").endLine();
    for (int i = 1; i <= s->vOrder + s->nvv; ++i)
        w.text(" ").integer(i, 3).text("  ").fixed(kx::A1(&s->vKnots, i), 6, 9).endLine();
    w.text("control points:").endLine();
    w.text("  i   j    weight     X        Y        Z").endLine();
    for (int i = 1; i <= s->nvu; ++i)
        for (int j = 1; j <= s->nvv; ++j) {
            w.integer(i, 3).text(" ").integer(j, 3).text("   ").fixed(kx::A3(&s->ctrlNet, i, j, 0), 6, 8);
            for (int c = 1; c <= 3; ++c) w.text(" ").fixed(kx::A3(&s->ctrlNet, i, j, c), 3, 8);
            w.endLine();
        }
    w.text("unif_wts ").text(s->unif_wts ? "TRUE" : "FALSE").text("   unif_knots ");
    w.text(s->unif_knots ? "TRUE" : "FALSE").endLine();
    return w.flush() ? 1 : 0;
}

namespace kx::nurbs {

// On true the curve owns the block of pts, and pts is left empty; on false neither has been
// touched.
bool initNURBCurveTaking(NURBCurve *c, int k, s_Array *pts) {
    // The kind test needs a curve that is already initialised.
    if (pts->nDim != 2 || pts->kind != c->ctrlPts.kind || !pts->data || pts->lower[0] != 1 ||
        pts->lower[1] != 1 || pts->upper[0] < 1 || pts->upper[1] < 1)
        return false;
    // Both lower bounds are 1, so the upper bounds are the counts themselves.
    const int n = pts->upper[0], dim = pts->upper[1];
    c->order = k;
    c->nv = n;
    c->dim = dim;
    const int32_t lo[1] = {1}, knotsHi[1] = {k + n}, wtsHi[1] = {n};
    if (kxb::redimArray(&c->knots, 1, lo, knotsHi) == 0) kx_KNOTS(k, n, &c->knots);
    c->unif_knots = 1;
    // The old block must go before the assignment overwrites the only pointer to it.
    releaseBlock(&c->ctrlPts);
    c->ctrlPts = *pts;
    // Emptying pts leaves the block with one owner; otherwise releasing both would free it twice.
    kx_InitializeArray(pts, c->ctrlPts.kind);
    if (kxb::redimArray(&c->weights, 1, lo, wtsHi) == 0) {
        double *w = static_cast<double *>(c->weights.data);
        for (int i = 0; i < n; ++i) w[i] = 1.0;
    }
    c->unif_wts = 1;
    return true;
}

} // namespace kx::nurbs
