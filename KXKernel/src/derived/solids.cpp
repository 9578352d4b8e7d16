// RuledSolid (the solid spanned between two surfaces), BLoftSolid (a
// B-spline loft through master surfaces used as control surfaces) and
// BSolid (a trivariate B-spline solid on point supports).
#include <algorithm>
#include <vector>

#include "core/evaluators.h"
#include "derived/derived_evaluators.h"
#include "eval/blend_common.h"
#include "eval/eval_toolkit.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/developables.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/surfaces.h"

using namespace kxi;
using kxi::blend::failWith;
using kxi::blend::intParam;
using kxi::blend::supportFailure;
using kxi::blend::unrealSupport;

namespace {

// Computes points of solids over a grid of u, v and w values as weighted sums of support objects,
// and enters evaluators in the per-type tables. Both evaluators follow the same path: copy the
// parameters, map the copies through the relabel supports where given, derive weights, then sum
// into out. One mixes whole surfaces with weights that depend on w alone; the other sums a
// three-way net of control points. Both return 1 on success and 0 on failure. The install function
// at the end ties the object types to their evaluators.
bool isDefault(kx_OBJ o) { return !o || o == kx_DEFAULTOBJECT; }

// Maps a list in place through the relabel support n of o, when one is
// given: false after recording the relabel's support error.
bool throughRelabel(kx_OBJ o, int n, s_Array *list) {
    kx_OBJ r = unrealSupport(o, n);
    if (isDefault(r) || kx_EvalRelabel(r, 0, list, nullptr)) return true;
    supportFailure(o, r);
    return false;
}

// Basis values of order k over n clamped uniform control items at every
// parameter of the list: out [lo..hi][1..n][0..0].
void basisAt(int k, int n, const s_Array *params, s_Array *out) {
    KArray knots;
    kx_Redim(&knots, 1, 1, k + n);
    kx_KNOTS(k, n, &knots);
    kx_Redim(out, 3, params->lower[0], params->upper[0], 1, n, 0, 0);
    kx_BasisDerivsAtParams(k, n, &knots, params, 0, out);
}

// The order is type + 1, cut to the number of control items: type 3 over 3 items gives order 3,
// not 4. The lower bound keeps the order at 1 for a count of zero or less, since the loft asks for
// it before its count is checked.
int orderOf(int type, int count) { return std::max(1, std::min(type + 1, count)); }

} // namespace

extern "C" {

int kx_EvalRuledSolid(kx_OBJ o, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out) {
    if (o == kx_DEFAULTOBJECT) {
        kx_Assert("o != kx_DEFAULTOBJECT", "solids", __LINE__);
        return 0;
    }
    if (!o) return 0;
    int ns = 0, order = 2;
    if (o->type == KX_TYPE_RULEDSOLID) {
        ns = 2;
    } else if (o->type == KX_TYPE_BLOFTSOLID) {
        // Support 0 is the relabel, so it does not count as a surface.
        ns = kx_NUnrealSupports(o) - 1;
        order = orderOf(intParam(o, 7), ns);
    } else {
        // The comma drops whatever failWith returns, so the caller gets 0, which means failure
        // here.
        return failWith(o, KX_ERR_PROGRAM_MATH), 0;
    }
    if (ns < 1) return failWith(o, KX_ERR_PROGRAM_MATH), 0;
    KArray W, N;
    kx::CopyReals(&W, w);
    // Only w is relabelled; u and v reach the surfaces as given.
    if (!throughRelabel(o, 0, &W)) return 0;
    const int ulo = u->lower[0], uhi = u->upper[0], vlo = v->lower[0], vhi = v->upper[0];
    const int wlo = w->lower[0], whi = w->upper[0];
    if (o->type == KX_TYPE_BLOFTSOLID) basisAt(order, ns, &W, &N);
    // The surfaces are added into out one after another, so it has to start at zero. It is not
    // dimensioned here and must already cover the index ranges of u, v and w.
    for (int i = ulo; i <= uhi; ++i)
        for (int j = vlo; j <= vhi; ++j)
            for (int k = wlo; k <= whi; ++k)
                for (int c = 1; c <= 3; ++c)
                    at4(out, i, j, k, c) = 0.0;
    KArray S;
    kx_Redim(&S, 3, ulo, uhi, vlo, vhi, 1, 3);
    // Each surface is evaluated once over the (u, v) grid and the result is shared by all w
    // layers.
    for (int s = 1; s <= ns; ++s) {
        kx_OBJ surf = unrealSupport(o, s);
        if (!kx_Surface(surf, u, v, 0, &S)) return supportFailure(o, surf), 0;
        for (int k = wlo; k <= whi; ++k) {
            const double t = kx::A1(&W, k);
            // At a relabelled w of 0.25 a ruled solid takes 0.75 of surface 1 and 0.25 of surface
            // 2; a loft takes the basis value of surface s instead.
            const double weight =
                o->type == KX_TYPE_RULEDSOLID ? (s == 1 ? 1.0 - t : t) : kx::A3(&N, k, s, 0);
            if (weight == 0.0) continue;
            for (int i = ulo; i <= uhi; ++i)
                for (int j = vlo; j <= vhi; ++j)
                    for (int c = 1; c <= 3; ++c)
                        at4(out, i, j, k, c) += weight * kx::A3(&S, i, j, c);
        }
    }
    return 1;
}

int kx_EvalBSolid(kx_OBJ o, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out) {
    KArray U, V, W;
    s_Array *mapped[3] = {&U, &V, &W};
    const s_Array *given[3] = {u, v, w};
    for (int d = 0; d < 3; ++d) {
        kx::CopyReals(mapped[d], given[d]);
        // d is both the direction and the support index: supports 0, 1 and 2 relabel u, v and w,
        // and the control points start at support 3.
        if (!throughRelabel(o, d, mapped[d])) return 0;
    }
    const int ncu = intParam(o, 10), ncv = intParam(o, 11);
    // Has to precede the remainder and division below, which would divide by zero for an empty
    // direction.
    if (ncu < 2 || ncv < 2) return failWith(o, KX_ERR_BSOLID_TOO_FEW_CONTROL_POINTS), 0;
    const int count = kx_NUnrealSupports(o) - 3;
    if (count < 0 || count % (ncu * ncv) != 0) return failWith(o, KX_ERR_BSOLID_CONTROL_COUNT), 0;
    const int ncw = count / (ncu * ncv);
    // Also stops a solid without any points: a count of 0 passes the remainder test and gives ncw
    // = 0.
    if (ncw < 2) return failWith(o, KX_ERR_BSOLID_TOO_FEW_CONTROL_POINTS), 0;
    KArray Nu, Nv, Nw;
    basisAt(orderOf(intParam(o, 7), ncu), ncu, &U, &Nu);
    basisAt(orderOf(intParam(o, 8), ncv), ncv, &V, &Nv);
    basisAt(orderOf(intParam(o, 9), ncw), ncw, &W, &Nw);
    // Points are stored with u running fastest, then v, then w. With ncu = 4 and ncv = 3, the
    // point a = 1, b = 2, c = 1 is n = 12 + 8 + 1 = 21, taken from support 24.
    std::vector<double> P(size_t(count) * 3);
    for (int n = 0; n < count; ++n) {
        kx_OBJ p = unrealSupport(o, 3 + n);
        if (!kx_EvalPoint(p, &P[size_t(n) * 3])) return supportFailure(o, p), 0;
    }
    const int ulo = u->lower[0], uhi = u->upper[0], vlo = v->lower[0], vhi = v->upper[0];
    const int wlo = w->lower[0], whi = w->upper[0];
    // Sum over w first into a (u-index, v-index) net per w parameter, then
    // over v and u: the same sum, fewer products.
    std::vector<double> net(size_t(ncu) * ncv * 3);
    for (int k = wlo; k <= whi; ++k) {
        // The net is reused for each w layer, so the sums of the previous layer must be cleared.
        std::fill(net.begin(), net.end(), 0.0);
        for (int c = 0; c < ncw; ++c) {
            const double b = kx::A3(&Nw, k, c + 1, 0);
            if (b == 0.0) continue;
            for (int ab = 0; ab < ncu * ncv; ++ab)
                for (int x = 0; x < 3; ++x)
                    net[size_t(ab) * 3 + x] += b * P[(size_t(c) * ncu * ncv + ab) * 3 + x];
        }
        for (int i = ulo; i <= uhi; ++i)
            for (int j = vlo; j <= vhi; ++j) {
                double p[3] = {0, 0, 0};
                for (int b = 0; b < ncv; ++b) {
                    const double nb = kx::A3(&Nv, j, b + 1, 0);
                    if (nb == 0.0) continue;
                    for (int a = 0; a < ncu; ++a) {
                        const double wgt = nb * kx::A3(&Nu, i, a + 1, 0);
                        for (int x = 0; x < 3; ++x)
                            p[x] += wgt * net[(size_t(b) * ncu + a) * 3 + x];
                    }
                }
                for (int x = 0; x < 3; ++x)
                    at4(out, i, j, k, x + 1) = p[x];
            }
    }
    return 1;
}

} // extern "C"

namespace kxi::dv {

void installDevelopables() {
    registerSurfaceEvaluator(KX_TYPE_COPYSURF, kx_EvalCopySurf);
    registerSurfaceEvaluator(KX_TYPE_POLYSURF, kx_EvalPolySurf);
    registerSurfaceEvaluator(KX_TYPE_DEVSURF, kx_EvalDevSurf);
    registerSurfaceEvaluator(KX_TYPE_EXPDSURF, kx_EvalExpdSurf);
    // Both types share one evaluator, which branches on the object's type and rejects any other.
    evaluatorsOf(KX_TYPE_RULEDSOLID).solid = kx_EvalRuledSolid;
    evaluatorsOf(KX_TYPE_BLOFTSOLID).solid = kx_EvalRuledSolid;
    evaluatorsOf(KX_TYPE_BSOLID).solid = kx_EvalBSolid;
    evaluatorsOf(KX_TYPE_COPYSOLID).solid = kx_EvalCopySolid;
    evaluatorsOf(KX_TYPE_BLENDSOLID).solid = kx_EvalBlendSolid;
}

} // namespace kxi::dv
