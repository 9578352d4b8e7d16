// Snakes: curves that lie on a surface, evaluated in the surface's
// parameter plane as (u, v)(t). The dispatcher computes with the type's
// evaluator while the snake is being evaluated and answers from the caches
// (table copy, exact form, Hermite interpolation of the (u, v) table)
// otherwise; the own evaluators of the basic snake types follow it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/cycle_guard.h"
#include "core/evaluators.h"
#include "core/work_counts.h"
#include "eval/curve_evaluators.h"
#include "eval/point_evaluators.h"
#include "eval/snake_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/model.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/ppspline.h"
#include "kxkernel/predicates.h"
#include "kxkernel/surfaces.h"

namespace kxi {

namespace {

constexpr int kTablesForCurves = 2; // bit of the use-evaluation-table mask

char subclassOf(kx_OBJ o) { return (o && !kx_IsSystemObject(o)) ? kx_GetTypeSubClass(o->type) : 0; }
bool isSnake(kx_OBJ o) {
    return o && !kx_IsSystemObject(o) && kx_GetObjectClass(o) == KX_CLASS_CURVE && subclassOf(o) == 'n';
}

// Fills one output row for a snake that is straight in (u, v): derivatives from the second on are
// zero. A null d marks a constant point, whose first derivative is zero as well.
void setRow(s_Array *out, int i, int nd, const double uv[2], const double d[2]) {
    for (int c = 0; c < 2; ++c) {
        kx::A3(out, i, 0, c + 1) = uv[c];
        if (nd >= 1) kx::A3(out, i, 1, c + 1) = d ? d[c] : 0.0;
        for (int k = 2; k <= nd; ++k)
            kx::A3(out, i, k, c + 1) = 0.0;
    }
}

// The host surface of the magnet or ring that is support `n` (support 0 is
// every snake's relabel).
int hostOfMagnet(kx_OBJ o, int n, kx_OBJ *host) {
    kx_OBJ m = supportOf(o, n);
    double uv[2];
    if (!m || !kx_EvalMagnet(m, host, uv) || !*host) return kx_ReportSupportError(o, m);
    return 0;
}

// Control (u, v) of the magnet supports and their host: 0 or an error.
int controlMagnets(kx_OBJ o, int hostSupport, int *m, KArray &P, KArray &W, kx_OBJ *host) {
    // The host comes from the single support hostSupport: 1 in general, but 2 for a NURBSnake,
    // whose support 1 is its knot list.
    if (const int rc = kx_GetControlPoints(o, m, &P, &W)) return rc;
    if (*m < 1) return KX_ERR_PROGRAM_MATH;
    return hostOfMagnet(o, hostSupport, host);
}

// Breaks of a (u, v) function sampled 1e-6 either side of each parameter
// and appended to the snake.
template <class Eval>
void storeSampledBreaks(kx_OBJ o, const std::vector<std::pair<double, int>> &b, Eval eval) {
    // eval answers true for success, which is turned into the code 0 here. A break whose samples
    // fail is left out and the rest are still stored.
    for (const auto &[t, level] : b)
        appendSampledSnakeBreak(o, t, level, 1e-6,
                                [&eval](const s_Array *p, s_Array *r) { return eval(p, r) ? 0 : 1; });
}

std::vector<std::pair<double, int>> snakeBreakList(kx_OBJ s) {
    std::vector<std::pair<double, int>> b;
    const int n = kx_NumSnakeBreaks(s, -1);
    // Breaks are numbered from 1; a missing record is skipped.
    for (int i = 1; i <= n; ++i)
        if (const s_Break *r = kx_GetSnakeBreak(s, -1, i)) b.emplace_back(r->t, r->order);
    return b;
}

int lineSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    int m = 0;
    KArray P, W;
    if (const int rc = controlMagnets(o, 1, &m, P, W, host)) return rc;
    if (m < 2) return KX_ERR_PROGRAM_MATH;
    // The direction is also the constant first derivative. From (0.2, 0.4) to (0.6, 0.4) it is
    // (0.4, 0), and t = 0.25 gives (0.3, 0.4). Parameters outside [0, 1] continue the line.
    const double d[2] = {kx::A2(&P, 2, 1) - kx::A2(&P, 1, 1), kx::A2(&P, 2, 2) - kx::A2(&P, 1, 2)};
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        const double t = kx::A1(params, i);
        const double uv[2] = {kx::A2(&P, 1, 1) + t * d[0], kx::A2(&P, 1, 2) + t * d[1]};
        setRow(out, i, nd, uv, d);
    }
    return 0;
}

int arcSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    int m = 0;
    KArray P, W;
    if (const int rc = controlMagnets(o, 1, &m, P, W, host)) return rc;
    if (m < 3) return KX_ERR_PROGRAM_MATH;
    // The third coordinate stays 0, which puts the arc in the (u, v) plane.
    double p[3][3] = {};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c)
            p[k][c] = kx::A2(&P, k + 1, c + 1);
    kx_ArcData arc{};
    if (const int rc = kx_ArcThrough3Pts(intOf(o, 2), 2, 1e-12, p[0], p[1], p[2], &arc)) return rc;
    KArray r;
    // The arc routine delivers three coordinates, so its result goes to a buffer of its own and
    // just u and v are copied to out.
    kx_Redim(&r, 3, params->lower[0], params->upper[0], 0, nd, 1, 3);
    kx_ArcDataPoints(&arc, params, nd, &r);
    for (int i = params->lower[0]; i <= params->upper[0]; ++i)
        for (int k = 0; k <= nd; ++k)
            for (int c = 1; c <= 2; ++c)
                kx::A3(out, i, k, c) = kx::A3(&r, i, k, c);
    return 0;
}

// The (u, v) spline of a BSnake, CSnake or NURBSnake as a NURBS curve of
// dimension 2, with its host: 0 or an error code.
int buildSnakeNURB(kx_OBJ o, NURBCurve *N, kx_OBJ *host, int *mOut, int *kOut) {
    const bool nurb = o->type == KX_TYPE_NURBSNAKE;
    int m = 0;
    KArray P, W, knots;
    if (const int rc = controlMagnets(o, nurb ? 2 : 1, &m, P, W, host)) return rc;
    // The order is held between 1 and the number of magnets: order 4 with 3 magnets becomes 3.
    int k = orderOf(o, 2);
    if (k > m) k = m;
    if (k < 1) k = 1;
    // N must arrive initialised, since its old storage is released here.
    kx_DeallocateNURBCurve(N);
    kx_InitNURBCurve(N, k, m, 2);
    *mOut = m;
    *kOut = k;
    if (o->type == KX_TYPE_CSNAKE) {
        KArray table;
        // A CSnake passes through its magnets. The table goes in holding the points to interpolate
        // and comes back holding the control points, with the knots that belong to them.
        kx_Redim(&table, 3, 1, m, 0, 0, 1, 2);
        for (int i = 1; i <= m; ++i)
            for (int c = 1; c <= 2; ++c)
                kx::A3(&table, i, 0, c) = kx::A2(&P, i, c);
        if (const int code = kx_InterpolateBSpline(k, m, 1, 2, 0, 1e-12, &knots, &table)) return code;
        kx::CopyRealContents(&N->knots, &knots);
        for (int i = 1; i <= m; ++i)
            for (int c = 1; c <= 2; ++c)
                kx::A2(&N->ctrlPts, i, c) = kx::A3(&table, i, 0, c);
        N->unif_wts = 1;
        return 0;
    }
    if (nurb) {
        int uniform = 0;
        kx_OBJ list = supportOf(o, 1);
        // The list is checked against the order and magnet count settled above, so the clamp must
        // come first.
        int code = kx_EvalKnotList(list, k, m, &knots, &uniform);
        // The knot list's own count errors are the snake's; any other
        // failure is the list's.
        if (code && code != KX_ERR_NURB_TOO_FEW_KNOTS && code != KX_ERR_NURB_TOO_MANY_KNOTS &&
            code != KX_ERR_NURB_TOO_MANY_IDENTICAL_KNOTS)
            code = kx_ReportSupportError(o, list);
        if (code) return code;
        kx::CopyRealContents(&N->knots, &knots);
    }
    bool equal = true;
    for (int i = 1; i <= m; ++i) {
        for (int c = 1; c <= 2; ++c)
            kx::A2(&N->ctrlPts, i, c) = kx::A2(&P, i, c);
        kx::A1(&N->weights, i) = nurb ? kx::A1(&W, i) : 1.0;
        // Compared exactly with the first weight; one differing weight is enough to mark the curve
        // as rational.
        if (kx::A1(&N->weights, i) != kx::A1(&N->weights, 1)) equal = false;
    }
    N->unif_wts = equal ? 1 : 0;
    N->unif_knots = o->type == KX_TYPE_BSNAKE ? 1 : 0;
    return 0;
}

// BSnake, CSnake and NURBSnake through the piecewise-polynomial form of
// their (u, v) spline; the interior knots become breaks.
int bSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    NURBCurve N;
    // Both forms are initialised before anything can fail, so the release at the end is valid on
    // each path.
    kx_InitializeNURBCurve(&N);
    int m = 0, k = 0;
    int code = buildSnakeNURB(o, &N, host, &m, &k);
    PPSpline pp;
    kx_InitializePPSpline(&pp);
    // Beware of the opposite conventions: this conversion returns 0 for success, kx_PPSplineEval
    // below returns nonzero.
    if (!code && kx_NURBCurveToPPSpline(&N, &pp) != 0) {
        code = o->type == KX_TYPE_NURBSNAKE ? KX_ERR_NURB_ZERO_WEIGHTS : KX_ERR_PROGRAM_MATH;
    } else if (!code) {
        KArray r;
        kx_Redim(&r, 3, params->lower[0], params->upper[0], 0, nd, 1, 2);
        if (!kx_PPSplineEval(&pp, params, nd, &r)) {
            code = KX_ERR_PROGRAM_MATH;
        } else {
            for (int i = params->lower[0]; i <= params->upper[0]; ++i)
                for (int d = 0; d <= nd; ++d)
                    for (int c = 1; c <= 2; ++c)
                        kx::A3(out, i, d, c) = kx::A3(&r, i, d, c);
        }
        // A spline of order k with m control points has m - k interior knots: 6 points of order 4
        // leave 2, and with m = k there is nothing to record. Breaks are stored just while the
        // snake is under evaluation, so that ordinary queries do not append them again.
        if (!code && evaluating(o) && m > k) kx_RecordSnakeBreaks(o, &pp);
    }
    kx_DeallocatePPSpline(&pp);
    kx_DeallocateNURBCurve(&N);
    return code;
}

// Moves the base snake so that its ends go to two magnets. The end offsets dA and dB are blended
// along the curve by the graph g, or linearly when there is none.
int relSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    kx_OBJ base = supportOf(o, 1), ma = supportOf(o, 2), mb = supportOf(o, 3), g = supportOf(o, 4);
    double P0[2], P1[2], A[2], B[2];
    kx_OBJ h0 = nullptr, ha = nullptr, hb = nullptr;
    if (!kx_SnakePt(base, 0.0, &h0, P0) || !kx_SnakePt(base, 1.0, &h0, P1))
        return kx_ReportSupportError(o, base);
    if (!kx_EvalMagnet(ma, &ha, A)) return kx_ReportSupportError(o, ma);
    if (!kx_EvalMagnet(mb, &hb, B)) return kx_ReportSupportError(o, mb);
    // Offsets in (u, v) make sense on one surface alone, so both magnets must share the host of
    // the base.
    if (ha != h0) return KX_ERR_RELSNAKE_MAGNET1_DIFFERENT_SURFACE;
    if (hb != h0) return KX_ERR_RELSNAKE_MAGNET2_DIFFERENT_SURFACE;
    const double dA[2] = {A[0] - P0[0], A[1] - P0[1]}, dB[2] = {B[0] - P1[0], B[1] - P1[1]};
    const bool identity = !g || g == kx_DEFAULTOBJECT;
    // Returns 1 for success, 0 when the base fails and -1 when the graph fails, so that the error
    // is charged to the right support. The derivative order is read from the bounds of r, which
    // lets the break sampling below reuse it with arrays of its own.
    auto eval = [&](const s_Array *p, s_Array *r) -> int {
        const int lo = p->lower[0], hi = p->upper[0], d = r->upper[1];
        kx_OBJ h = nullptr;
        if (!kx_Snake(base, p, 0, d, &h, r)) return 0;
        KArray G;
        kx_Redim(&G, 2, lo, hi, 0, d > 0 ? 1 : 0);
        if (identity) {
            for (int i = lo; i <= hi; ++i) {
                kx::A2(&G, i, 0) = kx::A1(p, i);
                if (d > 0) kx::A2(&G, i, 1) = 1.0;
            }
        } else if (!kx_Graph(g, p, d > 0 ? 1 : 0, &G)) {
            return -1;
        }
        for (int i = lo; i <= hi; ++i) {
            const double gt = kx::A2(&G, i, 0);
            for (int c = 0; c < 2; ++c) {
                // With dA = (0.1, 0), dB = (0.3, 0) and a graph value of 0.5 the point shifts by
                // (0.2, 0). A value of 0 gives the full first offset, 1 the full second.
                kx::A3(r, i, 0, c + 1) += (1 - gt) * dA[c] + gt * dB[c];
                // The offsets are constants, so the blend contributes the graph's slope times
                // their difference.
                if (d > 0) kx::A3(r, i, 1, c + 1) += kx::A2(&G, i, 1) * (dB[c] - dA[c]);
            }
        }
        return 1;
    };
    (void)nd; // the rows of out say how many orders to give
    const int ok = eval(params, out);
    if (ok == 0) return kx_ReportSupportError(o, base);
    if (ok < 0) return kx_ReportSupportError(o, g);
    *host = h0;
    if (evaluating(o)) {
        std::vector<std::pair<double, int>> b = snakeBreakList(base);
        if (!identity) {
            // Both lists start empty and are released below whether or not the graph delivered
            // breaks.
            SDAF gb{0, nullptr};
            SDAI gl{0, nullptr};
            if (kx_GetGraphBreaks(g, &gb, &gl))
                for (int i = 0; i < gb.count; ++i)
                    b.emplace_back(gb.data[i], gl.data[i]);
            kx_RedimSDAF(&gb, 0);
            kx_RedimSDAI(&gl, 0);
        }
        // Merging compares each break with the last one kept, so the list must be in ascending
        // order.
        std::sort(b.begin(), b.end());
        std::vector<std::pair<double, int>> merged;
        for (const auto &x : b)
            if (merged.empty() || std::fabs(x.first - merged.back().first) > 1e-8)
                merged.push_back(x);
            else
                merged.back().second = std::min(merged.back().second, x.second);
        // The comparison with 1 matters: a graph failure is -1, which would count as true.
        storeSampledBreaks(o, merged, [&](const s_Array *p, s_Array *r) { return eval(p, r) == 1; });
    }
    return 0;
}

// Turns and scales the base snake about (0.5, 0.5) and places that centre on the target. The
// target is a surface, where the centre keeps its place, or a magnet, whose position becomes the
// new centre.
int copySnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    kx_OBJ base = supportOf(o, 1), target = supportOf(o, 2);
    if (!base || base == kx_INVALIDOBJECT) return kx_ReportSupportError(o, base);
    if (!target || target == kx_INVALIDOBJECT) return kx_ReportSupportError(o, target);
    double anchor[2] = {0.5, 0.5};
    if (!kx_IsSystemObject(target) && kx_GetObjectClass(target) == KX_CLASS_SURFACE) {
        if (!kx_ForceValidTable(target)) return kx_ReportSupportError(o, target);
        *host = target;
    } else if (!kx_EvalMagnet(target, host, anchor)) {
        return kx_ReportSupportError(o, target);
    }
    double s = 1, a = 0;
    if (const int rc = readDimensionlessReal(o, 0, &s)) return rc;
    if (const int rc = readDimensionlessReal(o, 1, &a)) return rc;
    // Real 1 is an angle in degrees.
    const double ca = std::cos(a * kx_PI / 180), sa = std::sin(a * kx_PI / 180);
    auto eval = [&](const s_Array *p, s_Array *r) -> int {
        kx_OBJ h = nullptr;
        const int d = r->upper[1];
        // The base's own host is ignored; the result lies on the host of the target.
        if (!kx_Snake(base, p, 0, d, &h, r)) return 0;
        for (int i = p->lower[0]; i <= p->upper[0]; ++i) {
            // Both offsets are saved before either coordinate is overwritten, since each result
            // needs the two of them. With s = 2, an angle of 90 and the anchor (0.5, 0.5), the
            // point (0.6, 0.5) goes to (0.5, 0.3), so a positive angle turns from v towards u.
            const double du = kx::A3(r, i, 0, 1) - 0.5, dv = kx::A3(r, i, 0, 2) - 0.5;
            kx::A3(r, i, 0, 1) = anchor[0] + s * (du * ca + dv * sa);
            kx::A3(r, i, 0, 2) = anchor[1] + s * (dv * ca - du * sa);
            if (d > 0) {
                // Derivatives are turned and scaled in the same way, but the centre and anchor
                // drop out.
                const double eu = kx::A3(r, i, 1, 1), ev = kx::A3(r, i, 1, 2);
                kx::A3(r, i, 1, 1) = s * (eu * ca + ev * sa);
                kx::A3(r, i, 1, 2) = s * (ev * ca - eu * sa);
            }
        }
        return 1;
    };
    (void)nd;
    if (!eval(params, out)) return kx_ReportSupportError(o, base);
    // A fixed rotation and scaling adds no breaks, so those of the base are sampled again at their
    // own parameters.
    if (evaluating(o)) storeSampledBreaks(o, snakeBreakList(base), eval);
    return 0;
}

// Gives the part of a host snake between two beads. The parameters are mapped linearly from [0, 1]
// to [t1, t2]; t1 may exceed t2, which runs the part backwards.
int subSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    kx_OBJ e[2] = {supportOf(o, 1), supportOf(o, 2)}, h[2] = {nullptr, nullptr};
    double t[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
        if (!kx_EvalBead(e[k], &h[k], &t[k])) return kx_ReportSupportError(o, e[k]);
    if (!h[0] && !h[1]) return KX_ERR_SUBSNAKE_NO_ACTUAL_SNAKE;
    // A bead without a host adopts that of the other, so one bead on an actual snake is enough.
    if (!h[0]) h[0] = h[1];
    if (!h[1]) h[1] = h[0];
    if (h[0] != h[1]) return KX_ERR_SUBSNAKE_DIFFERENT_SNAKES;
    if (!isSnake(h[0])) return KX_ERR_SUBSNAKE_HOST_NOT_SNAKE;
    const double t1 = t[0], t2 = t[1], span = t2 - t1;
    KArray s;
    kx::CopyReals(&s, params);
    for (int i = params->lower[0]; i <= params->upper[0]; ++i)
        kx::A1(&s, i) = (1 - kx::A1(params, i)) * t1 + kx::A1(params, i) * t2;
    if (!kx_Snake(h[0], &s, 0, nd, host, out)) return kx_ReportSupportError(o, h[0]);
    // Chain rule for the linear map: its slope is span, negative for a reversed part.
    for (int i = params->lower[0]; i <= params->upper[0] && nd >= 1; ++i)
        for (int c = 1; c <= 2; ++c)
            kx::A3(out, i, 1, c) *= span;
    // A span near zero is left out, because the mapping of breaks divides by it.
    if (evaluating(o) && std::fabs(span) > 1e-12) {
        const int n = kx_NumSnakeBreaks(h[0], -1);
        for (int q = 1; q <= n; ++q) {
            // For a reversed part the host's breaks are visited from the last to the first, so
            // that they are appended with rising parameters.
            const s_Break *b = kx_GetSnakeBreak(h[0], -1, span < 0 ? n + 1 - q : q);
            if (!b) continue;
            // With t1 = 0.8 and t2 = 0.2 a host break at 0.35 lands at (0.35 - 0.8) / -0.6 = 0.75.
            // Breaks at or beyond the ends are dropped.
            const double tp = (b->t - t1) / span;
            if (!(tp > 0 && tp < 1)) continue;
            s_Break c = *b;
            c.t = tp;
            c.dim = 2;
            for (int k = 0; k < 2; ++k) {
                // Running backwards swaps the two sides of a break, and the derivatives scale by
                // span as above. Value and order come over unchanged with the copy.
                c.left[k] = (span < 0 ? b->right[k] : b->left[k]) * span;
                c.right[k] = (span < 0 ? b->left[k] : b->right[k]) * span;
            }
            kx_AppendSnakeBreak(o, &c);
        }
    }
    return 0;
}

int edgeSnake(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    const int k = intOf(o, 2), ak = std::abs(k);
    double start[2], end[2];
    kx_OBJ sup = supportOf(o, 1);
    if (o->type == KX_TYPE_EDGESNAKE) {
        if (!sup || kx_IsSystemObject(sup) || !kx_ForceValidTable(sup)) return kx_ReportSupportError(o, sup);
        *host = sup;
        // |k| picks the edge: 1 is v = 0, 2 is u = 1, 3 is v = 1 and 4 is u = 0. The other
        // coordinate runs from 0 to 1.
        const double fixed = (ak == 2 || ak == 3) ? 1.0 : 0.0;
        const int f = ak % 2 == 0 ? 0 : 1; // the fixed coordinate
        start[f] = end[f] = fixed;
        start[1 - f] = 0.0;
        end[1 - f] = 1.0;
    } else {
        double uv[2];
        if (!kx_EvalMagnet(sup, host, uv)) return kx_ReportSupportError(o, sup);
        const int f = ak % 2 == 1 ? 0 : 1; // |k| 1 holds u, 2 holds v
        start[f] = end[f] = uv[f];
        start[1 - f] = 0.0;
        end[1 - f] = 1.0;
    }
    // A negative number is the same line run in the opposite direction.
    if (k < 0) std::swap(start, end);
    const double d[2] = {end[0] - start[0], end[1] - start[1]};
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        const double t = kx::A1(params, i);
        const double uv[2] = {start[0] + t * d[0], start[1] + t * d[1]};
        setRow(out, i, nd, uv, d);
    }
    return 0;
}

using SnakeFn = int (*)(kx_OBJ, const s_Array *, int, kx_OBJ *, s_Array *);

// Snake evaluators of later families, by type.
SnakeFn registeredSnakes[256] = {};

SnakeFn ownEvaluator(int type) {
    // A registered evaluator is looked up first, so it replaces a built-in one of the same type.
    if (type >= 0 && type < 256 && registeredSnakes[type]) return registeredSnakes[type];
    switch (type) {
    case KX_TYPE_LINESNAKE:
        return lineSnake;
    case KX_TYPE_ARCSNAKE:
        return arcSnake;
    case KX_TYPE_BSNAKE:
    case KX_TYPE_CSNAKE:
    case KX_TYPE_NURBSNAKE:
        return bSnake;
    case KX_TYPE_RELSNAKE:
        return relSnake;
    case KX_TYPE_COPYSNAKE:
        return copySnake;
    case KX_TYPE_SUBSNAKE:
        return subSnake;
    case KX_TYPE_EDGESNAKE:
    case KX_TYPE_UVSNAKE:
        return edgeSnake;
    default:
        return nullptr;
    }
}

// The snake entry of the evaluator table: the dispatcher itself.
int snakeEntry(kx_OBJ o, const s_Array *params, int d, kx_OBJ *surface, s_Array *uvTable) {
    // Calls made through the evaluator table thus get the relabel and the caches too, not the bare
    // type function.
    return kx_Snake(o, params, 0, d, surface, uvTable);
}

void negateOdd(s_Array *out, int nd) {
    // Replacing t by 1 - t multiplies derivative d by (-1)^d, so the odd orders change sign and
    // the even ones stay.
    for (int i = out->lower[0]; i <= out->upper[0]; ++i)
        for (int d = 1; d <= nd; d += 2)
            for (int c = 1; c <= 2; ++c)
                kx::A3(out, i, d, c) = -kx::A3(out, i, d, c);
}

} // namespace

void registerSnakeEvaluator(int type, RegisteredSnakeFn f) {
    // A type outside the table is ignored without a report.
    if (type < 0 || type >= 256) return;
    registeredSnakes[type] = f;
    evaluatorsOf(type).snake = snakeEntry;
}

void installSnakeEvaluators() {
    // Relies on the snake type numbers lying between these two. A type in that range with neither
    // a built-in nor a registered evaluator keeps its present entry.
    for (int t = KX_TYPE_LINESNAKE; t <= KX_TYPE_TABSNAKE; ++t)
        if (ownEvaluator(t)) evaluatorsOf(t).snake = snakeEntry;
}

} // namespace kxi

using namespace kxi;

extern "C" {

// Runs the type's own evaluator, with no relabel, reversal or cache; the parameters must already
// be mapped. kx_Snake adds those steps around it.
int kx_EvalSnakeByType(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    // The host is an optional answer: callers that do not want it pass null.
    kx_OBJ unusedHost = nullptr;
    if (!host) host = &unusedHost;
    *host = nullptr;
    if (!o || kx_IsSystemObject(o)) return 0;
    // Stops a snake that depends on itself from recursing without end.
    kxi::DirectEvaluationGuard guard(o);
    if (guard.cycle()) {
        errorIfEvaluating(o, KX_ERR_CYCLIC_DEPENDENCY);
        return 0;
    }
    const SnakeFn fn = ownEvaluator(o->type);
    if (!fn) {
        // Snake types whose evaluators belong to other components.
        kx_Assert("snake type with an evaluator", "snake", __LINE__);
        errorIfEvaluating(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    kx_OBJ h = nullptr;
    countWork(KXW_EVALUATED_POINTS, uint64_t(params->upper[0] - params->lower[0] + 1));
    // The host goes to a local first, so on failure the caller sees null.
    const int rc = fn(o, params, nd, &h, out);
    if (rc) {
        errorIfEvaluating(o, rc);
        return 0;
    }
    *host = h;
    return 1;
}

// The general entry. It resolves the object, then applies reversal and relabel to the parameters,
// picks the cheapest source that can answer, and corrects the derivatives in the opposite order.
// It returns 1, or 0 with a null host.
int kx_Snake(kx_OBJ snake, const s_Array *params, int reversed, int nd, kx_OBJ *host, s_Array *out) {
    // The host is an optional answer: callers that do not want it pass null.
    kx_OBJ unusedHost = nullptr;
    if (!host) host = &unusedHost;
    *host = nullptr;
    if (!snake || snake == kx_INVALIDOBJECT) return 0;
    kx_OBJ o = snake;
    if (resolveSelection(snake, 'n', Report::WhileEvaluating, &o)) return 0;
    const int lo = params->lower[0], hi = params->upper[0];
    // out may be larger than needed but must cover the parameter range, the orders up to nd and
    // both coordinates.
    if (params->nDim != 1 || nd < 0 || !out || out->nDim != 3 || out->lower[0] > lo || out->upper[0] < hi ||
        out->upper[1] < nd || out->lower[2] > 1 || out->upper[2] < 2)
        return 0;
    if (!isSnake(o)) {
        // A magnet or ring standing for a constant snake.
        double uv[2];
        if (!kx_EvalMagnet(o, host, uv)) return 0;
        for (int i = lo; i <= hi; ++i)
            setRow(out, i, nd, uv, nullptr);
        return 1;
    }
    const bool ev = evaluating(o);
    // A snake under evaluation must not ask for its own tables, which are still being built; it
    // goes straight to the type's evaluator below.
    if (!ev && !kx_ForceValidTable(o)) return 0;
    CurveExt *cx = curveExt(o);
    int n = 0;
    // A request for exactly the tabulated points, -1 to n + 1 in uniform steps with first
    // derivatives, is met by copying the table. Bounds and layout must match, since the contents
    // are copied whole.
    if (!ev && nd == 1 && lo == -1 && !reversed && kx_CurvDivn(o, 1, &n) && hi == n + 1 &&
        kx_IsParamListUniform(params, 1) == n && snakeOf(cx)->uvTable.nDim == 3 && snakeOf(cx)->uvTable.upper[0] == n + 1 &&
        kx::IsReal(out) && kx::SameBounds(out, &snakeOf(cx)->uvTable)) {
        kx::CopyRealContents(out, &snakeOf(cx)->uvTable);
        *host = snakeOf(cx)->surface;
        return 1;
    }
    // Two parameter lists are kept: caller is after reversal, mapped is after the relabel as well.
    // The table is addressed by the first, the exact form and the evaluators by the second.
    KArray caller;
    kx::CopyReals(&caller, params);
    if (reversed)
        for (int i = lo; i <= hi; ++i)
            kx::A1(&caller, i) = 1.0 - kx::A1(&caller, i);
    KArray mapped, dtdu;
    kx::CopyReals(&mapped, &caller);
    kx_Redim(&dtdu, 1, lo, hi);
    for (int i = lo; i <= hi; ++i)
        kx::A1(&dtdu, i) = 1.0;
    kx_OBJ relabel = nullptr;
    kx_GetObjectRelabel(o, &relabel);
    // Without a relabel, mapped equals caller and the slopes stay at 1.
    const bool relabelled = relabel && relabel != kx_DEFAULTOBJECT && !kx_IsSystemObject(relabel);
    if (relabelled && !kx_EvalRelabel(relabel, nd, &mapped, &dtdu)) {
        errorIfEvaluating(o, kx_ReportSupportError(o, relabel));
        return 0;
    }
    auto chain = [&](s_Array *r) {
        if (!relabelled || nd < 1) return;
        // Just the first derivative is corrected, by the slope of the relabel.
        for (int i = lo; i <= hi; ++i)
            for (int c = 1; c <= 2; ++c)
                kx::A3(r, i, 1, c) *= kx::A1(&dtdu, i);
    };
    int ok = 0;
    // The exact form is a curve before the relabel, so it takes the mapped parameters and needs
    // the chain rule. Like the table it serves at most first derivatives; higher orders go to the
    // evaluator.
    if (!ev && snakeOf(cx)->uvRep.valid && snakeOf(cx)->uvRep.exact && nd <= 1) {
        ok = kx_NURBCurveEval(&snakeOf(cx)->uvRep.nurb, &mapped, nd, out, nullptr) == 0;
        if (ok) {
            chain(out);
            *host = snakeOf(cx)->surface;
        }
    } else if (!ev && nd <= 1 && kx_GetUseEvalTable(kx_GetObjectModel(o), kTablesForCurves) &&
               !kx_NeedsAccurateEval(o) && kx_CurvDivn(o, 1, &n) && n > 0) {
        // Inside the tabulated band Hermite interpolation of the (u, v)
        // table, outside it the type's evaluator.
        const double low = -1.0 / n, high = 1.0 + 1.0 / n;
        // The band extends one division past each end: n = 20 covers -0.05 to 1.05. Each index
        // goes to one of two lists, so a single call may draw on both sources.
        std::vector<int> in, outside;
        for (int i = lo; i <= hi; ++i) {
            const double t = kx::A1(&caller, i);
            (t < low || t > high ? outside : in).push_back(i);
        }
        ok = 1;
        // Packs the chosen parameters into a compact list, evaluates them and puts the rows back
        // in their places. Table rows already contain the relabel's slope and are copied as they
        // are; evaluator rows get their first derivative multiplied by it.
        auto part = [&](const std::vector<int> &idx, bool table) {
            const int k = int(idx.size());
            KArray p, r;
            kx_Redim(&p, 1, 1, k);
            for (int j = 0; j < k; ++j)
                kx::A1(&p, j + 1) = kx::A1(table ? &caller : &mapped, idx[size_t(j)]);
            kx_Redim(&r, 3, 1, k, 0, nd, 1, 2);
            kx_OBJ h = nullptr;
            const int good =
                table ? kx_CurveFromHermiteTable(o, &p, nd, &r) : kx_EvalSnakeByType(o, &p, nd, &h, &r);
            if (!good) return 0;
            for (int j = 0; j < k; ++j)
                for (int d = 0; d <= nd; ++d)
                    for (int c = 1; c <= 2; ++c)
                        kx::A3(out, idx[size_t(j)], d, c) =
                            kx::A3(&r, j + 1, d, c) * (table || d == 0 ? 1.0 : kx::A1(&dtdu, idx[size_t(j)]));
            return 1;
        };
        if (!in.empty()) ok = part(in, true);
        if (ok && !outside.empty()) ok = part(outside, false);
        if (ok) *host = snakeOf(cx)->surface;
    } else {
        // Reached during evaluation, for second and higher derivatives, and where neither cache
        // may be used.
        ok = kx_EvalSnakeByType(o, &mapped, nd, host, out);
        if (ok) chain(out);
    }
    if (!ok) {
        *host = nullptr;
        return 0;
    }
    if (reversed) negateOdd(out, nd);
    return 1;
}

int kx_EvalSnake(kx_OBJ snake, const double *params, int n, int reversed, int nd, kx_OBJ *host, double *out) {
    // The host is an optional answer: callers that do not want it pass null.
    kx_OBJ unusedHost = nullptr;
    if (!host) host = &unusedHost;
    *host = nullptr;
    // An empty request succeeds, with a null host.
    if (n <= 0) return 1;
    KArray p, r;
    kx_Redim(&p, 1, 0, n - 1);
    std::memcpy(p.a.data, params, sizeof(double) * size_t(n));
    kx_Redim(&r, 3, 0, n - 1, 0, nd, 1, 2);
    const int ok = kx_Snake(snake, &p, reversed, nd, host, &r);
    // out must have room for n * (nd + 1) * 2 numbers: one point with its first derivative takes
    // 4.
    if (ok) std::memcpy(out, r.a.data, sizeof(double) * size_t(n) * size_t(nd + 1) * 2);
    return ok;
}

int kx_SnakeLevel0(kx_OBJ snake, const s_Array *params, int reversed, kx_OBJ *host, s_Array *out) {
    const int lo = params->lower[0], hi = params->upper[0];
    KArray r;
    if (kx_Redim(&r, 3, lo, hi, 0, 0, 1, 2) != 0) return 0;
    const int ok = kx_Snake(snake, params, reversed, 0, host, &r);
    // out is resized by this call and loses its earlier contents. It is written even when the
    // evaluation failed, so the result must be checked before its values are used.
    if (kx_Redim(out, 2, lo, hi, 1, 2) != 0) return 0;
    std::memcpy(out->data, r.a.data, sizeof(double) * size_t(hi - lo + 1) * 2);
    return ok;
}

int kx_SnakePt(kx_OBJ snake, double t, kx_OBJ *host, double uv[2]) {
    return kx_EvalSnake(snake, &t, 1, 0, 0, host, uv);
}

// kx_IsSnakeNURBExact lives with the other exact curve forms (services).

} // extern "C"

namespace kxi {

int appendSampledSnakeBreak(kx_OBJ o, double t, int order, double h,
                            const std::function<int(const s_Array *, s_Array *)> &eval) {
    KArray p, r;
    kx_Redim(&p, 1, 0, 2);
    kx::A1(&p, 0) = t - h;
    kx::A1(&p, 1) = t;
    kx::A1(&p, 2) = t + h;
    kx_Redim(&r, 3, 0, 2, 0, 1, 1, 2);
    // Returning before the record is built keeps the snake's break list unchanged on an error.
    if (const int rc = eval(&p.a, &r.a)) return rc;
    s_Break rec{};
    rec.t = t;
    rec.order = order;
    rec.dim = 2;
    for (int c = 0; c < 2; ++c) {
        rec.value[c] = kx::A3(&r, 1, 0, c + 1);
        // The outer samples supply the derivatives on the two sides and the middle one the
        // position, so h must be smaller than the distance to the next break.
        rec.left[c] = kx::A3(&r, 0, 1, c + 1);
        rec.right[c] = kx::A3(&r, 2, 1, c + 1);
    }
    kx_AppendSnakeBreak(o, &rec);
    return 0;
}

} // namespace kxi
