// The display chains of curves, snakes and surfaces, built right after the
// object's own tables (the views draw the curve or surface itself from
// those tables): a curve's line of nine points drawn only on request and
// its control polygon, a surface's control net.
#include <cstring>
#include <vector>

#include "core/kx_internal.h"
#include "eval/curve_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/array.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/surfaces.h"
#include "kxkernel/value_rules.h"

namespace {

constexpr int kOnRequestPoints = 9;
constexpr int kLegSteps = 8;
constexpr int kControlColour = 8;

// Visibility option 4: the type may show its control points; 16: its net.
constexpr int kShowControlPoints = 4;
constexpr int kShowNet = 16;

// The points of a curve at t[0..8] as kx_EvalCurve gives them: from the
// form the curve's evaluation kept when one serves, else through the
// dispatcher.
bool curvePoints(kx_OBJ o, const double *t, double *xyz) {
    int32_t lo[3] = {0, 0, 1}, hi[3] = {kOnRequestPoints - 1, 0, 3};
    s_Array params, rows;
    kx_InitializeArray(&params, kx_ARRAY_REAL);
    kx_InitializeArray(&rows, kx_ARRAY_REAL);
    params.nDim = 1;
    params.lower = lo;
    params.upper = hi;
    params.data = const_cast<double *>(t);
    rows.nDim = 3;
    rows.lower = lo;
    rows.upper = hi;
    rows.data = xyz;
    std::memset(xyz, 0, sizeof(double) * 3 * kOnRequestPoints);
    const int kept = kxi::cv::keptFormPoints(o, &params, &rows);
    if (kept >= 0) return kept != 0;
    return kx_EvalCurve(o, t, kOnRequestPoints, 0, 0, xyz) != 0;
}

// Node 1: the points at t = 0.1 ... 0.9 (a snake's with its (u, v)) as one
// line in the complement of the object's colour; false when the object
// cannot be evaluated there.
bool onRequestNode(kx_OBJ o, bool snake, kx_OBJ *host) {
    double t[kOnRequestPoints];
    for (int i = 0; i < kOnRequestPoints; ++i)
        t[i] = 0.1 * (i + 1);
    double xyz[3 * kOnRequestPoints], uv[2 * kOnRequestPoints];
    if (snake) {
        *host = nullptr;
        if (!kx_EvalSnake(o, t, kOnRequestPoints, 0, 0, host, uv) || !*host ||
            !kx_EvalSurface(*host, uv, kOnRequestPoints, xyz))
            return false;
    } else if (!curvePoints(o, t, xyz)) {
        return false;
    }
    const int columns = snake ? 5 : 3;
    TableChain *node = kx_NewTableChainNode(&o->chain, columns, 1, kOnRequestPoints);
    if (!node) return false;
    node->line[0] = {1, ~kx_GetObjectColor(o)};
    for (int i = 0; i < kOnRequestPoints; ++i) {
        double *p = node->points + size_t(columns) * size_t(i);
        std::memcpy(p, xyz + 3 * i, 3 * sizeof(double));
        if (snake) {
            p[3] = uv[2 * i];
            p[4] = uv[2 * i + 1];
        }
    }
    return true;
}

// The control points of a valid line or B-spline curve as the exact form
// its evaluation kept holds them ([1..n][1..3], read by that evaluation
// through kx_GetControlPoints); null when no such form is there.
const s_Array *keptControlPoints(kx_OBJ o, int *n) {
    if ((o->type != KX_TYPE_LINE && o->type != KX_TYPE_BCURVE) || o->error != 0 || !(o->flags & KXOF_VALID) ||
        (o->flags & KXOF_EVALUATING) || kx_GetObjectClass(o) != 2)
        return nullptr;
    kx_OBJ relabel = nullptr;
    kxi::curveRelabel(o, &relabel);
    if (relabel && relabel != kx_DEFAULTOBJECT && !kx_IsSystemObject(relabel)) return nullptr;
    const kxi::CurveExt *cx = kxi::curveExt(o);
    if (!cx || !cx->repPart || !cx->repPart->rep.valid || !cx->repPart->rep.exact) return nullptr;
    const NURBCurve &f = cx->repPart->rep.nurb;
    const s_Array *P = &f.ctrlPts;
    if (P->nDim != 2 || P->lower[0] != 1 || P->upper[0] != f.nv || f.nv < 1 || P->lower[1] != 1 ||
        P->upper[1] != 3 || kx_HasSyntaxError(o))
        return nullptr;
    *n = f.nv;
    return P;
}

// Node 2 of a curve: its control polygon.
void curveControlNode(kx_OBJ o, const s_Array *P, int n) {
    TableChain *node = kx_NewTableChainNode(&o->chain, 3, 1, n);
    if (!node) return;
    node->line[0] = {1, kControlColour};
    // Rows 1..n of three coordinates lie as the node's points do.
    if (P->nDim == 2 && P->lower[0] == 1 && P->upper[0] >= n && P->lower[1] == 1 && P->upper[1] == 3) {
        std::memcpy(node->points, P->data, sizeof(double) * 3 * size_t(n));
        return;
    }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            node->points[3 * i + c] = kx::A2(P, i + 1, c + 1);
}

// Node 2 of a snake: each leg between consecutive (u, v) control points cut
// into equal steps and carried onto the host surface. A host that fails
// part-way leaves the legs done so far (no point is left unset).
void snakeControlNode(kx_OBJ o, kx_OBJ host, const s_Array *P, int n) {
    if (!host || n < 2) return;
    const int perLeg = kLegSteps + 1;
    TableChain *node = kx_NewTableChainNode(&o->chain, 5, 1, perLeg * (n - 1));
    if (!node) return;
    node->line[0] = {1, kControlColour};
    int written = 0;
    double uv[2 * (kLegSteps + 1)], xyz[3 * (kLegSteps + 1)];
    for (int leg = 1; leg < n; ++leg) {
        for (int s = 0; s <= kLegSteps; ++s) {
            const double f = double(s) / kLegSteps;
            for (int c = 0; c < 2; ++c) {
                const double a = kx::A2(P, leg, c + 1), b = kx::A2(P, leg + 1, c + 1);
                uv[2 * s + c] = a + f * (b - a);
            }
        }
        if (!kx_EvalSurface(host, uv, perLeg, xyz)) break;
        for (int s = 0; s < perLeg; ++s, ++written) {
            double *p = node->points + size_t(5) * size_t(written);
            std::memcpy(p, xyz + 3 * s, 3 * sizeof(double));
            p[3] = uv[2 * s];
            p[4] = uv[2 * s + 1];
        }
    }
    node->rows = written;
    if (written == 0) node->lines = 0;
}

} // namespace

extern "C" {

TableChain *kx_MakeCurveTableChain(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o)) return nullptr;
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
    const bool snake = kx_GetObjectSubClass(o) == 'n';
    kx_OBJ host = nullptr;
    if (!onRequestNode(o, snake, &host)) return o->chain;
    if (!kx_IsValidVisibility(o->type, kShowControlPoints)) return o->chain;
    int n = 0;
    if (!snake)
        if (const s_Array *kept = keptControlPoints(o, &n)) {
            curveControlNode(o, kept, n);
            return o->chain;
        }
    kx::ScopedArray P(kx_ARRAY_REAL);
    if (kx_GetControlPoints(o, &n, &P, nullptr) != 0 || n < 1) return o->chain;
    if (snake)
        snakeControlNode(o, host, &P, n);
    else
        curveControlNode(o, &P, n);
    return o->chain;
}

TableChain *kx_MakeSurfaceNetTableChain(kx_OBJ o) {
    if (!o || kx_IsSystemObject(o)) return nullptr;
    kx_FreeTableChain(o->chain);
    o->chain = nullptr;
    if (!kx_IsValidVisibility(o->type, kShowNet)) return nullptr;
    int nu = 0, nv = 0, rational = 0;
    kx::ScopedArray net(kx_ARRAY_REAL);
    if (kx_GetSurfaceControlNet(o, &nu, &nv, &rational, &net) != 0 || nu < 1 || nv < 1) return nullptr;
    TableChain *node = kx_NewTableChainNode(&o->chain, 3, nu + nv, 2 * nu * nv);
    if (!node) return nullptr;
    double *p = node->points;
    int line = 0, row = 0;
    auto put = [&](int i, int j) {
        for (int c = 1; c <= 3; ++c)
            *p++ = kx::A3(&net, i, j, c);
        ++row;
    };
    for (int i = 1; i <= nu; ++i) {
        node->line[line++] = {row + 1, kControlColour};
        for (int j = 1; j <= nv; ++j)
            put(i, j);
    }
    for (int j = 1; j <= nv; ++j) {
        node->line[line++] = {row + 1, kControlColour};
        for (int i = 1; i <= nu; ++i)
            put(i, j);
    }
    return o->chain;
}

} // extern "C"
