// B-spline and NURBS surfaces: BSurf (point supports, uniform knots),
// NURBSurf (point and weight pairs, two knot-list supports) and LtNURBSurf
// (literal knots, coordinates and weights placed through a frame with three
// scale factors). One builder gives the NURBS form of all three; the
// evaluator and the exact-form query both use it.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "base/report_writer.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/nurb_forms.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/vecmath.h"

namespace kxi {

namespace {

int listSize(kx_OBJ o, int list) {
    int32_t n = 0;
    return kx_GetObjectVLListSize(o, list, &n) == 0 ? n : -1;
}

// The position of a support that is a valid point itself (no list
// selection, no error, not being evaluated), read as the point evaluation
// would read it without its round of checks: a net is read on every
// tabulation, hundreds of points at a time. False sends the caller to the
// full evaluation.
bool validPointPosition(kx_OBJ sup, double x[3]) {
    if (!sup || kx_IsSystemObject(sup) || sup->type == KX_TYPE_LSOBJECT || sup->error != 0 ||
        !(sup->flags & KXOF_VALID) || (sup->flags & KXOF_EVALUATING) ||
        kx_GetObjectClass(sup) != KX_CLASS_POINT)
        return false;
    const PointExt *p = pointExt(sup);
    if (!p) return false;
    std::memcpy(x, p->pos, 3 * sizeof(double));
    return true;
}

// Sizes of an LtNURBSurf: 0 or 133/134.
int ltSizes(kx_OBJ o, int *ncu, int *ncv) {
    const int n = listSize(o, 2);
    *ncu = intOf(o, 7);
    if (*ncu < 1 || n < *ncu) return KX_ERR_BAD_NCU;
    if (n % *ncu) return KX_ERR_NC_NOT_MULTIPLE_OF_NCU;
    *ncv = n / *ncu;
    return 0;
}

// The knots of one direction of a NURBSurf from its knot-list support, with
// the knot list's count errors turned into the surface's own.
int nurbSurfKnots(kx_OBJ o, int direction, int k, int n, s_Array *knots, int *uniform) {
    kx_OBJ list = supportOf(o, direction);
    const int rc = kx_EvalKnotList(list, k, n, knots, uniform);
    if (rc == KX_ERR_NURB_TOO_FEW_KNOTS)
        return direction == 0 ? KX_ERR_NURBSURF_TOO_FEW_KNOTS_U : KX_ERR_NURBSURF_TOO_FEW_KNOTS_V;
    if (rc == KX_ERR_NURB_TOO_MANY_KNOTS)
        return direction == 0 ? KX_ERR_NURBSURF_TOO_MANY_KNOTS_U : KX_ERR_NURBSURF_TOO_MANY_KNOTS_V;
    if (rc == 0 || rc == KX_ERR_NURB_TOO_MANY_IDENTICAL_KNOTS) return rc;
    return kx_ReportSupportError(o, list);
}

// The NURBS form of a BSurf, NURBSurf or LtNURBSurf: 0 or an error code.
int buildForm(kx_OBJ o, NURBSurface *form) {
    int ncu = 0, ncv = 0, rational = 0;
    KArray net;
    if (const int rc = kx_GetSurfaceControlNet(o, &ncu, &ncv, &rational, &net)) return rc;
    int ku = orderOf(o, 5), kv = orderOf(o, 6);
    if (ku > ncu) ku = ncu;
    if (kv > ncv) kv = ncv;
    if (ku < 1) ku = 1;
    if (kv < 1) kv = 1;
    KArray uk, vk;
    int uniform = 1;
    if (o->type == KX_TYPE_LTNURBSURF) {
        int uu = 0, uv = 0;
        if (const int rc = kx_GetLtNURBSurfKnots(o, 0, &uk, &uu)) return rc;
        if (const int rc = kx_GetLtNURBSurfKnots(o, 1, &vk, &uv)) return rc;
        uniform = uu && uv;
    } else if (o->type == KX_TYPE_NURBSURF) {
        int uu = 0, uv = 0;
        if (const int rc = nurbSurfKnots(o, 0, ku, ncu, &uk, &uu)) return rc;
        if (const int rc = nurbSurfKnots(o, 1, kv, ncv, &vk, &uv)) return rc;
        uniform = uu && uv;
    } else {
        kx_Redim(&uk, 1, 1, ku + ncu);
        kx_Redim(&vk, 1, 1, kv + ncv);
        kx_KNOTS(ku, ncu, &uk);
        kx_KNOTS(kv, ncv, &vk);
    }
    bool unitWeights = true;
    for (int i = 1; i <= ncu && unitWeights; ++i)
        for (int j = 1; j <= ncv; ++j)
            if (std::fabs(kx::A3(&net, i, j, 0) - kx::A3(&net, 1, 1, 0)) > kx_TINY) { // equal weights cancel
                unitWeights = false;
                break;
            }
    kx_DeallocateNURBSurface(form);
    kx_InitializeNURBSurface(form);
    form->uOrder = ku;
    form->vOrder = kv;
    form->nvu = ncu;
    form->nvv = ncv;
    // The form takes the knot and net arrays over (all real arrays).
    std::swap(form->uKnots, uk.a);
    std::swap(form->vKnots, vk.a);
    std::swap(form->ctrlNet, net.a);
    form->unif_wts = unitWeights ? 1 : 0;
    form->unif_knots = uniform;
    return 0;
}

int bsurfEntry(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    return kx_EvalBSurf(o, u, v, out);
}

} // namespace

void installSurfaceEvaluators() {
    for (int t : {KX_TYPE_BSURF, KX_TYPE_NURBSURF, KX_TYPE_LTNURBSURF})
        registerSurfaceEvaluator(t, bsurfEntry);
}

} // namespace kxi

using namespace kxi;

extern "C" {

int kx_GetSurfaceControlNet(kx_OBJ o, int *ncu, int *ncv, int *rational, s_Array *net) {
    if (!o || kx_IsSystemObject(o)) return KX_ERR_PROGRAM_MATH;
    const bool want = rational && net;
    const int type = o->type;
    if (type == KX_TYPE_BSURF || type == KX_TYPE_NURBSURF) {
        const int cu = intOf(o, 7);
        if (cu < 1) return KX_ERR_BAD_NCU;
        const int lead = type == KX_TYPE_NURBSURF ? 2 : 0;
        const int count = kx_NUnrealSupports(o) - lead;
        if (count < 0 || count % cu) return KX_ERR_NC_NOT_MULTIPLE_OF_NCU;
        *ncu = cu;
        *ncv = count / cu;
        if (!want) return 0;
        *rational = type == KX_TYPE_NURBSURF ? 1 : 0;
        if (*ncv < 1 || kx_Redim(net, 3, 1, *ncu, 1, *ncv, 0, 3) != 0)
            return *ncv < 1 ? KX_ERR_NC_NOT_MULTIPLE_OF_NCU : KX_ERR_TOO_MANY_SUBDIVISIONS;
        // The items lie in pattern order (points, or point and weight
        // pairs after the knot lists): read them by position when the list
        // has exactly that layout, by the pattern otherwise.
        const int items = o->sups.reals + o->sups.supports;
        const int stride = type == KX_TYPE_NURBSURF ? 2 : 1;
        const bool direct = items == lead + stride * count;
        for (int j = 1; j <= *ncv; ++j)
            for (int i = 1; i <= *ncu; ++i) {
                const int p = (j - 1) * cu + i; // 1-based control point number
                const int at = lead + stride * (p - 1);
                double w = 1.0;
                if (type == KX_TYPE_NURBSURF) {
                    const int rc = direct ? readRealItem(o, at + 1, Unit::None, &w)
                                          : readDimensionlessReal(o, p - 1, &w);
                    if (rc) return rc;
                }
                const s_RealSupItem *item = direct ? kx_GetObjectSupportItem(o, at) : nullptr;
                kx_OBJ support = item ? item->value.obj : supportOf(o, lead + p - 1);
                double x[3];
                if (!validPointPosition(support, x))
                    if (const int rc = pointOfSupport(o, support, x)) return rc;
                kx::A3(net, i, j, 0) = w;
                for (int c = 0; c < 3; ++c)
                    kx::A3(net, i, j, c + 1) = x[c];
            }
        return 0;
    }
    if (type == KX_TYPE_LTNURBSURF) {
        if (rational) *rational = 1;
        if (listSize(o, 2) < 0) return KX_ERR_PROGRAM_MATH;
        int cu = 0, cv = 0;
        if (const int rc = ltSizes(o, &cu, &cv)) return rc;
        *ncu = cu;
        *ncv = cv;
        if (!want) return 0;
        double origin[3], axes[3][3];
        if (const int rc = frameOfSupport(o, supportOf(o, 0), origin, axes)) return rc;
        double scale[3];
        for (int k = 0; k < 3; ++k)
            if (const int rc = readDimensionlessReal(o, k, &scale[k])) return rc;
        const int nu0 = listSize(o, 0), nv0 = listSize(o, 1);
        if (kx_Redim(net, 3, 1, cu, 1, cv, 0, 3) != 0) return KX_ERR_TOO_MANY_SUBDIVISIONS;
        for (int j = 1; j <= cv; ++j)
            for (int i = 1; i <= cu; ++i) {
                const int p = (j - 1) * cu + i;
                const int wi = nu0 + nv0 + 2 + 4 * p;
                // Real r is item r + 1, after the frame.
                double w = 0, x[3];
                if (const int rc = readRealItem(o, wi + 1, Unit::None, &w)) return rc;
                for (int k = 0; k < 3; ++k) {
                    if (const int rc = readRealItem(o, wi - 2 + k, Unit::Length, &x[k])) return rc;
                    x[k] *= scale[k];
                }
                double world[3];
                kx_FrameToWorld(x, &axes[0][0], origin, world);
                kx::A3(net, i, j, 0) = w;
                for (int c = 0; c < 3; ++c)
                    kx::A3(net, i, j, c + 1) = world[c];
            }
        return 0;
    }
    if (type == KX_TYPE_BFITSURF || type == KX_TYPE_NUBFITSURF || type == KX_TYPE_EXPDSURF) {
        const NURBSRepSurface *rep = kx_GetSurfNURBSRep(o);
        if (!rep || !rep->valid || rep->nurb.ctrlNet.nDim != 3) return 0;
        const s_Array *c = &rep->nurb.ctrlNet;
        *ncu = c->upper[0];
        *ncv = c->upper[1];
        if (!want) return 0;
        *rational = 0;
        if (kx_Redim(net, 3, 1, *ncu, 1, *ncv, 0, 3) != 0) return KX_ERR_TOO_MANY_SUBDIVISIONS;
        for (int i = 1; i <= *ncu; ++i)
            for (int j = 1; j <= *ncv; ++j) {
                kx::A3(net, i, j, 0) = 1.0;
                for (int k = 1; k <= 3; ++k)
                    kx::A3(net, i, j, k) = kx::A3(c, i, j, k);
            }
        return 0;
    }
    return KX_ERR_PROGRAM_MATH;
}

int kx_GetLtNURBSurfKnots(kx_OBJ o, int direction, s_Array *knots, int *uniform) {
    if (uniform) *uniform = 1;
    if (!o || kx_IsSystemObject(o) || o->type != KX_TYPE_LTNURBSURF) return KX_ERR_PROGRAM_MATH;
    int ncu = 0, ncv = 0;
    if (const int rc = ltSizes(o, &ncu, &ncv)) return rc;
    int ku = orderOf(o, 5), kv = orderOf(o, 6);
    if (ku > ncu) ku = ncu;
    if (kv > ncv) kv = ncv;
    if (ku < 1) ku = 1;
    if (kv < 1) kv = 1;
    const int nu0 = listSize(o, 0), nv0 = listSize(o, 1);
    const int k = direction == 0 ? ku : kv, n = direction == 0 ? ncu : ncv;
    const int have = direction == 0 ? nu0 : nv0, first = direction == 0 ? 3 : 3 + nu0;
    if (have < n + k)
        return direction == 0 ? KX_ERR_NURBSURF_TOO_FEW_KNOTS_U : KX_ERR_NURBSURF_TOO_FEW_KNOTS_V;
    if (have > n + k)
        return direction == 0 ? KX_ERR_NURBSURF_TOO_MANY_KNOTS_U : KX_ERR_NURBSURF_TOO_MANY_KNOTS_V;
    if (kx_Redim(knots, 1, 1, n + k) != 0) return KX_ERR_TOO_MANY_SUBDIVISIONS;
    for (int i = 1; i <= n + k; ++i)
        if (const int rc = readRealItem(o, first + i, Unit::None, &kx::A1(knots, i))) return rc;
    int rc = 0;
    for (int i = 2; i <= n + k && !rc; ++i)
        if (kx::A1(knots, i) < kx::A1(knots, i - 1)) rc = KX_ERR_KNOTS_DECREASING;
    for (int i = 1; i <= n && !rc; ++i)
        if (!(kx::A1(knots, i + k) > kx::A1(knots, i))) rc = KX_ERR_NURB_TOO_MANY_IDENTICAL_KNOTS;
    KArray ref;
    kx_Redim(&ref, 1, 1, n + k);
    kx_KNOTS(k, n, &ref);
    for (int i = 1; i <= n + k; ++i)
        if (std::fabs(kx::A1(knots, i) - kx::A1(&ref, i)) > 1e-5) {
            if (uniform) *uniform = 0;
            break;
        }
    return rc;
}

int kx_EvalBSurf(kx_OBJ o, const s_Array *u, const s_Array *v, s_Array *out) {
    if (o == kx_DEFAULTOBJECT) kx_Assert("o != kx_DEFAULTOBJECT", "surface", __LINE__);
    if (!o || o == kx_INVALIDOBJECT || kx_IsSystemObject(o)) return 0;
    NURBSurface form;
    kx_InitializeNURBSurface(&form);
    int code = buildForm(o, &form);
    double fu = 0, fv = 0;
    if (!code && kx_NURBSurfGridEval(form.nvu, form.uOrder, form.nvv, form.vOrder, &form.uKnots, &form.vKnots,
                                     &form.ctrlNet, u, v, 0, out, &fu, &fv) != 0)
        code = KX_ERR_NURBSURF_ZERO_WEIGHTS;
    kx_DeallocateNURBSurface(&form);
    if (code && evaluating(o)) {
        if (code == KX_ERR_NURBSURF_ZERO_WEIGHTS) {
            // "%d %10.3e %10.3e" in the C locale.
            kxi::ReportWriter w;
            w.integer(17).text(" ").scientific(fu, 3, 10).text(" ").scientific(fv, 3, 10);
            std::string text = w.str();
            for (char &c : text)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            kx_SetObjectErrorDetails(o, text.c_str());
        }
        kx_SetObjectError(o, code);
    }
    return code == 0;
}

int kx_IsSurfNURBExact(kx_OBJ o, double tolerance, NURBSurface *form) {
    // A pick from an object list stands for the surface it picks.
    if (!o || kx_IsSystemObject(o) || kx_ResolveLSObject(&o, 0) != 0 || !o || kx_IsSystemObject(o)) return 0;
    if (kx_GetObjectClass(o) != KX_CLASS_SURFACE || !form) return 0;
    if (const NURBSurface *cached = exactSurfaceForm(o)) return kx_CopyNURBSurface(form, cached);
    switch (o->type) {
    case KX_TYPE_BSURF:
    case KX_TYPE_NURBSURF:
    case KX_TYPE_LTNURBSURF:
        return buildForm(o, form) == 0;
    default:
        return kx_SurfTypeNURBExact(o, tolerance, form);
    }
}

} // extern "C"

// kx_IsCurveNURBExact lives with the other exact curve forms (services).
