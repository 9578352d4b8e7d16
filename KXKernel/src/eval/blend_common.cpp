// Boundary slots, directions and corners, tangency conditions along a
// boundary and blending graphs, shared by the blended surfaces.
#include "eval/blend_common.h"

#include <cmath>
#include <cstring>

#include "eval/eval_toolkit.h"
#include "formula/formula_engine.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/formula.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/predicates.h"
#include "kxkernel/sda.h"
#include "kxkernel/surfaces.h"

namespace kxi::blend {

// A null object counts as not being evaluated, so the error helpers below accept one.
bool beingEvaluated(kx_OBJ o) { return o && (o->flags & KXOF_EVALUATING) != 0; }

int failWith(kx_OBJ o, int code) {
    // Code 0 passes through without touching o, so a result can be handed over untested. Outside
    // an evaluation the code is returned but not stored.
    if (code && beingEvaluated(o)) kx_SetObjectError(o, code);
    return code;
}

int supportFailure(kx_OBJ o, kx_OBJ sup) {
    // Outside an evaluation nothing is stored on o; the code only tells a valid sup that could not
    // be evaluated from one that is null or itself invalid.
    if (!beingEvaluated(o))
        return sup && kx_GetObjectValid(sup) ? KX_ERR_SUPPORT_EVALUATION : KX_ERR_SUPPORT_IN_ERROR;
    const int code = kx_ReportSupportError(o, sup);
    kx_SetObjectError(o, code);
    return code;
}

int lengthReal(kx_OBJ o, int n, double *value) {
    double v = 0;
    int32_t dims = 0;
    int literal = 0;
    const int rc = kx_GetObjectUnitedReal(o, n, &v, &dims, &literal);
    if (rc) return rc;
    // A literal number passes without a unit check; any other real must be a first power of
    // length. On failure value is left untouched.
    if (!literal && !kx_IsLengthPower(unpackDims(dims), 1)) return KX_ERR_SUPPORT_UNITS_WRONG;
    *value = v;
    return 0;
}

int intParam(kx_OBJ o, int n) {
    int32_t v = 0;
    // An unreadable integer reads as 0 and cannot be told from a stored 0; for the edge mask of
    // kx_EvalBlendSurf2 that means no flagged edge.
    return kx_GetObjectInt(o, n, &v) == 0 ? v : 0;
}

// The evaluators' support reader: a pick is the object it picks.
kx_OBJ unrealSupport(kx_OBJ o, int n) { return kxi::supportOf(o, n); }

double sizeOfModel(kx_OBJ o) {
    kx_MODEL m = o ? kx_GetObjectModel(o) : nullptr;
    const double s = m ? kx_GetModelSize(m) : 0.0;
    // A missing model and a zero, negative or non-finite size all give 1.0, so the result is a
    // positive finite scale.
    return (s > 0 && std::isfinite(s)) ? s : 1.0;
}

double dot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const double *a, const double *b, double *c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

bool unit(double *a) {
    const double l = std::sqrt(dot(a, a));
    // The test is written as !(l > 0) so that a NaN length fails as well. On failure a keeps its
    // components, and the caller has to clear them or give up.
    if (!(l > 0) || !std::isfinite(l)) return false;
    for (int i = 0; i < 3; ++i)
        a[i] /= l;
    return true;
}

void tableRow(const s_Array *t, int i, int d, double *out) {
    for (int x = 0; x < 3; ++x)
        out[x] = kx::A3(t, i, d, x + 1);
}

bool sideNormalAt(const Side &side, const s_Array *normals, const s_Array *slot, int s, const double fan[3],
                  double N[3]) {
    if (side.kind == SideKind::Surface) {
        for (int x = 0; x < 3; ++x)
            N[x] = kx::A2(normals, s, x + 1);
        return true;
    }
    if (side.kind == SideKind::Plane) {
        // The cross product is perpendicular to the plane's normal, so a surface with normal N
        // meets the plane at a right angle. It needs the first derivative in the slot table, and
        // fails where the boundary's tangent vanishes or runs along the plane's normal.
        double d[3];
        tableRow(slot, s, 1, d);
        cross(d, side.planeNormal, N);
        return unit(N);
    }
    for (int x = 0; x < 3; ++x)
        N[x] = fan[x];
    return true;
}

void extendedList(const s_Array *in, s_Array *out) {
    const int lo = in->lower[0], hi = in->upper[0];
    // The original indices stay valid and the edges follow them: a list 0..4 becomes 0..6, with
    // 0.0 at index 5 and 1.0 at index 6.
    kx_Redim(out, 1, lo, hi + 2);
    for (int i = lo; i <= hi; ++i)
        kx::A1(out, i) = kx::A1(in, i);
    kx::A1(out, hi + 1) = 0.0;
    kx::A1(out, hi + 2) = 1.0;
}

int chooseDirections(kx_OBJ o, Boundary *b, bool storeReversals) {
    Buf ends, table;
    kx_Redim(&ends, 1, 0, 1);
    kx::A1(&ends, 0) = 0.0;
    kx::A1(&ends, 1) = 1.0;
    kx_Redim(&table, 3, 0, 1, 0, 0, 1, 3);
    double corners[4][2][3];
    for (int k = 0; k < 4; ++k) {
        // Both ends of each curve are needed before any direction can be chosen, so corners[k][e]
        // holds curve k at parameter e, unreversed.
        if (!kx_Curve(b->curve[k], &ends, 0, 0, &table)) return supportFailure(o, b->curve[k]);
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < 3; ++c)
                corners[k][e][c] = kx::A3(&table, e, 0, c + 1);
    }
    int choice[4];
    kx_MatchEdgeCorners(corners, 0, choice);
    // Only the sign of a choice is used: negative means that the chain runs this curve from
    // parameter 1 to 0.
    for (int k = 0; k < 4; ++k)
        b->reversed[k] = choice[k] < 0 ? 1 : 0;
    if (storeReversals)
        if (SDAI *rev = kx_GetSurfMCReversals(o)) {
            kx_RedimSDAI(rev, 4);
            for (int k = 0; k < 4; ++k)
                rev->data[k] = b->reversed[k];
        }
    // Kj joins the end of slot j-1 and the start of slot j along the chain.
    for (int j = 0; j < 4; ++j) {
        const int prev = (j + 3) % 4;
        // A reversed curve ends at its parameter 0 and starts at 1. For j = 0 the previous slot
        // index is 3, so K1 lies midway between the end of slot 4 and the start of slot 1; ends
        // 0.2 apart each miss the corner by 0.1.
        const double *end = corners[prev][b->reversed[prev] ? 0 : 1];
        const double *start = corners[j][b->reversed[j] ? 1 : 0];
        for (int c = 0; c < 3; ++c)
            b->K[j][c] = 0.5 * (end[c] + start[c]);
    }
    return 0;
}

int tabulateSlot(kx_OBJ o, const Boundary &b, int k, const s_Array *list, int nd, s_Array *out) {
    const int lo = list->lower[0], hi = list->upper[0];
    if (kx_Redim(out, 3, lo, hi, 0, nd, 1, 3) != 0) return failWith(o, KX_ERR_TOO_MANY_SUBDIVISIONS);
    // The chain runs round the boundary, while C3 and C4 run against it in the surface's parameter
    // direction. Slots 3 and 4 are therefore flipped when their curve is not reversed, slots 1 and
    // 2 when it is.
    const int flipped = slotFlipped(b, k) ? 1 : 0;
    kx_OBJ curve = b.curve[k - 1];
    int ok = 0;
    if (nd <= 1) {
        ok = kx_Curve(curve, list, flipped, nd, out);
    } else {
        ok = kx_TabulateCurveDerivs(curve, kx_IsParamListUniform(list, 1) > 0, list, flipped, nullptr, out);
    }
    return ok ? 0 : supportFailure(o, curve);
}

int graphTable(kx_OBJ o, kx_OBJ graph, const s_Array *list, int nd, s_Array *out) {
    const int lo = list->lower[0], hi = list->upper[0];
    if (kx_Redim(out, 2, lo, hi, 0, nd) != 0) return failWith(o, KX_ERR_TOO_MANY_SUBDIVISIONS);
    // The identity has value t, first derivative 1 and higher derivatives 0, which makes the
    // blending between opposite edges linear.
    if (!graph || graph == kx_DEFAULTOBJECT) {
        for (int i = lo; i <= hi; ++i) {
            kx::A2(out, i, 0) = kx::A1(list, i);
            for (int d = 1; d <= nd; ++d)
                kx::A2(out, i, d) = d == 1 ? 1.0 : 0.0;
        }
        return 0;
    }
    return kx_Graph(graph, list, nd, out) ? 0 : supportFailure(o, graph);
}

int classifySide(kx_OBJ o, kx_OBJ sup, Side *side) {
    side->kind = SideKind::None;
    // A null support is treated like the default object: both take the '0' case and count as a
    // collapsed edge.
    const char sub = (!sup || sup == kx_DEFAULTOBJECT) ? '0' : kx_GetObjectSubClass(sup);
    switch (sub) {
    case 'c': {
        int n = 0;
        if (!kx_CurvDivn(sup, 1, &n)) return supportFailure(o, sup);
        Buf params, table;
        // The curve is judged by n + 1 samples at i / n; with n = 4 these are 0, 0.25, 0.5, 0.75
        // and 1.
        kx_Redim(&params, 1, 0, n);
        for (int i = 0; i <= n; ++i)
            kx::A1(&params, i) = double(i) / n;
        kx_Redim(&table, 3, 0, n, 0, 0, 1, 3);
        if (!kx_Curve(sup, &params, 0, 0, &table)) return supportFailure(o, sup);
        double point[4], normal[4];
        if (!kx_IsCurvePlanar(&table, 1e-12, point, normal)) return KX_ERR_BLENDSURF2_NO_TANGENCY;
        side->kind = SideKind::Plane;
        // The normal comes back in elements 1 to 3, hence the shift by one.
        for (int c = 0; c < 3; ++c)
            side->planeNormal[c] = normal[c + 1];
        return 0;
    }
    case 'l':
        return KX_ERR_BLENDSURF2_NO_TANGENCY;
    case 'm':
    case 'n':
    case 'r':
        // Only the kind is settled here; the normals depend on the slot's direction, which is
        // chosen later, and come from sideSurfaceNormals.
        side->kind = SideKind::Surface;
        return 0;
    case 'p':
    case 'e':
    case '0':
        side->kind = SideKind::Collapsed;
        return 0;
    default:
        return KX_ERR_PROGRAM_MATH;
    }
}

int sideSurfaceNormals(kx_OBJ o, kx_OBJ sup, const s_Array *list, bool flipped, s_Array *N) {
    const int lo = list->lower[0], hi = list->upper[0];
    Buf uv;
    kx_OBJ host = nullptr;
    kx_Redim(&uv, 3, lo, hi, 0, 0, 1, 2);
    // The flip must be the one used for the slot's own table, otherwise row i of N would belong to
    // the point at 1 - s on the boundary.
    if (!kx_Snake(sup, list, flipped ? 1 : 0, 0, &host, &uv) || !host) return supportFailure(o, sup);
    if (!kx_ForceValidTable(host)) return supportFailure(o, sup);
    kx_Redim(N, 2, lo, hi, 1, 3);
    for (int i = lo; i <= hi; ++i) {
        const double at[2] = {kx::A3(&uv, i, 0, 1), kx::A3(&uv, i, 0, 2)};
        double p[3], n[3];
        // One point without a normal fails the whole side. The code is only returned, so the
        // caller has to record it.
        if (kx_SurfaceNormal(host, at, p, n) != 0) return KX_ERR_BLENDSURF2_NO_NORMAL;
        for (int c = 0; c < 3; ++c)
            kx::A2(N, i, c + 1) = n[c];
    }
    return 0;
}

} // namespace kxi::blend
