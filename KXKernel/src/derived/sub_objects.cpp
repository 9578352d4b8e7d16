// Sub-curves and sub-surfaces: the piece of a base curve between two beads
// (linear in the parameter) or re-timed through a B-spline map whose
// control values are the parameters of a list of beads or rings, and the
// region of a host surface bounded by two or four snakes.
#include <cmath>
#include <utility>
#include <vector>

#include "derived/derived_evaluators.h"
#include "derived/surface_derived.h"
#include "eval/curve_evaluators.h"
#include "eval/snake_evaluators.h"
#include "eval/surface_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived_surfaces.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/ppspline.h"
#include "kxkernel/surfaces.h"

using namespace kxi;
using namespace kxi::sd;

namespace {

// A bead's host (null for the system beads) and parameter: 0 or its error.
int beadOf(kx_OBJ o, kx_OBJ bead, kx_OBJ *host, double *t) {
    *host = nullptr;
    if (!bead || !kx_EvalBead(bead, host, t)) return supportFailure(o, bead);
    // A system bead supplies only a parameter. With its host cleared it can be paired with a bead
    // on any curve.
    if (*host && kx_IsSystemObject(*host)) *host = nullptr;
    return 0;
}

// The two beads of a SubCurve: 0 or an error.
int subCurveEnds(kx_OBJ o, kx_OBJ *base, double *t1, double *t2) {
    kx_OBJ c1, c2;
    if (int rc = beadOf(o, sup(o, 1), &c1, t1)) return rc;
    if (int rc = beadOf(o, sup(o, 2), &c2, t2)) return rc;
    // Two system beads give two parameters but no curve to apply them to.
    if (!c1 && !c2) return KX_ERR_SUBCURVE_NO_ACTUAL_CURVE;
    if (c1 && c2 && c1 != c2) return KX_ERR_SUBCURVE_DIFFERENT_HOSTS;
    *base = c1 ? c1 : c2;
    return 0;
}

// Evaluates the base at parameters mapped linearly onto t1..t2, corrects the derivatives for that
// map, and carries the base's breaks over while o is being evaluated. Returns 0 or an error code,
// which kx_EvalSubCurve passes to finish.
int subCurveBody(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    kx_OBJ base;
    double t1, t2;
    if (int rc = subCurveEnds(o, &base, &t1, &t2)) return rc;
    const int lo = params->lower[0], hi = params->upper[0];
    // With t1 = 0.2 and t2 = 0.7, the parameter 0.5 becomes 0.45 on the base. t1 may exceed t2,
    // and the piece then runs backwards.
    KArray tau;
    kx_Redim(&tau, 1, lo, hi);
    for (int i = lo; i <= hi; ++i)
        kx::A1(&tau, i) = (1 - kx::A1(params, i)) * t1 + kx::A1(params, i) * t2;
    if (!kx_Curve(base, &tau, 0, nd, out)) return supportFailure(o, base);
    // The speed of the linear map. By the chain rule the derivative of order d is multiplied by s
    // to the power d: with s = 0.5 the second derivative is scaled by 0.25, and a negative s turns
    // the odd orders round.
    const double s = t2 - t1;
    for (int i = lo; i <= hi; ++i) {
        double f = 1;
        for (int d = 1; d <= nd; ++d) {
            f *= s;
            for (int c = 1; c <= 3; ++c)
                kx::A3(out, i, d, c) *= f;
        }
    }
    // Below this length the division by s further down would be meaningless, so a collapsed piece
    // gets no breaks.
    if (!evaluating(o) || std::fabs(s) <= 1e-12) return 0;
    const int n = kx_NumCurveBreaks(base, -1);
    for (int m = 1; m <= n; ++m) {
        // A reversed piece reads the base's breaks from the last to the first, so that they are
        // appended in rising order. With t1 = 0.8 and t2 = 0.2, base breaks at 0.3 and 0.6 are
        // visited as 0.6, then 0.3, and land at 0.333 and 0.833.
        const s_Break *b = kx_GetCurveBreak(base, -1, s > 0 ? m : n + 1 - m);
        if (!b) continue;
        const double at = (b->t - t1) / s;
        // Breaks outside the piece or exactly at its ends are not interior to it.
        if (!(at > 0 && at < 1)) continue;
        s_Break c;
        kx_CopyBreak(&c, b);
        c.t = at;
        c.dim = 3;
        // The vectors on the two sides scale like first derivatives. Running backwards also
        // exchanges the sides, so what lay left of the break on the base lies right of it here.
        for (int x = 0; x < 3; ++x) {
            c.left[x] *= s;
            c.right[x] *= s;
            if (s < 0) std::swap(c.left[x], c.right[x]);
        }
        kx_AppendCurveBreak(o, &c);
    }
    return 0;
}

// The control beads of a BSubCurve or BSubSnake: base, order and control
// values [1..n][1..1]; 0 or an error.
int mapControls(kx_OBJ o, bool snake, kx_OBJ *base, int *k, s_Array *ctrl) {
    // The beads are supports 1 to n; support 0 is not one of them.
    const int n = kx_NUnrealSupports(o) - 1;
    if (n < 2) return snake ? KX_ERR_BSUBSNAKE_TOO_FEW_SUPPORTS : KX_ERR_BSUBCURVE_TOO_FEW_BEADS;
    *k = orderOf(o, 2);
    // A B-spline needs at least as many control values as its order, so few beads lower the order.
    if (*k > n) *k = n;
    if (*k < 1) *k = 1;
    kx_Redim(ctrl, 2, 1, n, 1, 1);
    *base = nullptr;
    for (int i = 1; i <= n; ++i) {
        kx_OBJ host;
        double t;
        if (int rc = beadOf(o, sup(o, i), &host, &t)) return rc;
        // A system bead still contributes its control value; only the host checks are skipped for
        // it.
        kx::A2(ctrl, i, 1) = t;
        if (!host) continue;
        if (!*base) {
            *base = host;
            // Tested for the first host only, because each later one must be that same object.
            if (snake && kx_GetObjectClass(host) == 2 && kx_GetObjectSubClass(host) != 'n')
                return KX_ERR_SUBSNAKE_HOST_NOT_SNAKE;
        } else if (host != *base) {
            return snake ? KX_ERR_SUBSNAKE_DIFFERENT_SNAKES : KX_ERR_SUBCURVE_DIFFERENT_HOSTS;
        }
    }
    if (!*base) return KX_ERR_SUBCURVE_NO_ACTUAL_CURVE;
    // A map that turned back would have no unique inverse, which bsubBreaks needs to carry the
    // base's breaks over.
    if (kx_IsBSplineMonotone(*k, ctrl) == 0) return KX_ERR_BSUBCURVE_BEADS_NOT_MONOTONE;
    return 0;
}

int bsubPoints(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    const bool snake = kx_GetObjectType(o) == KX_TYPE_BSUBSNAKE;
    kx_OBJ base;
    int k;
    KArray ctrl;
    if (int rc = mapControls(o, snake, &base, &k, &ctrl)) return rc;
    // A snake always evaluates in (u, v), whether or not the caller wants
    // its host; a curve never does.
    kx_OBJ own = nullptr;
    kx_OBJ *h = snake ? (host ? host : &own) : nullptr;
    // A null h selects the curve form of the map evaluation and a non-null h the snake form, so h
    // must agree with the type of o.
    if (!kx_EvalBSubCurveMap(base, k, &ctrl, params, nd, h, out)) return supportFailure(o, base);
    return 0;
}

// Breaks of a BSubCurve or BSubSnake: the map's interior knots and the
// base's breaks mapped back through the inverse of the map.
int bsubBreaks(kx_OBJ o) {
    const bool snake = kx_GetObjectType(o) == KX_TYPE_BSUBSNAKE;
    kx_OBJ base;
    int k;
    KArray ctrl;
    if (int rc = mapControls(o, snake, &base, &k, &ctrl)) return rc;
    const int n = ctrl.a.upper[0];
    dv::BreakList b;
    // The knots are uniform: n = 5 and k = 3 give interior knots at 1/3 and 2/3. With n equal to k
    // there are none.
    for (int j = 1; j <= n - k; ++j)
        kx_InsertBreakParam(&b.t, &b.level, double(j) / (n - k + 1), k - 1, 1e-8);
    const double t1 = kx::A2(&ctrl, 1, 1), tn = kx::A2(&ctrl, n, 1);
    const int nb = snake ? kx_NumSnakeBreaks(base, -1) : kx_NumCurveBreaks(base, -1);
    // Equal end values would make the scaling by tn - t1 below divide by zero.
    if (nb > 0 && tn != t1) {
        NURBCurve N;
        kx_InitializeNURBCurve(&N);
        kx_InitNURBCurve(&N, k, n, 1);
        // The control values are rescaled to run from 0 to 1, and the base's breaks get the same
        // scaling before the inverse. With t1 = 0.2 and tn = 0.7 a break at 0.45 becomes 0.5. A
        // falling map becomes a rising one, because the divisor is negative too.
        for (int i = 1; i <= n; ++i)
            kx::A2(&N.ctrlPts, i, 1) = (kx::A2(&ctrl, i, 1) - t1) / (tn - t1);
        PPSpline pp;
        kx_InitializePPSpline(&pp);
        const bool made = kx_NURBCurveToPPSpline(&N, &pp) == 0;
        for (int m = 1; made && m <= nb; ++m) {
            const s_Break *sb = snake ? kx_GetSnakeBreak(base, -1, m) : kx_GetCurveBreak(base, -1, m);
            double t = 0;
            // The object itself stands for the map: only the spline is read.
            if (sb && kx_InverseRelabel(o, &pp, (sb->t - t1) / (tn - t1), &t, nullptr) && t > 0 && t < 1)
                kx_InsertBreakParam(&b.t, &b.level, t, sb->order, 1e-8);
        }
        // Reached whether or not the conversion worked; a return added between the initialisation
        // and here would have to free both.
        kx_DeallocatePPSpline(&pp);
        kx_DeallocateNURBCurve(&N);
    }
    if (b.t.count <= 0) return 0;
    const int dim = snake ? 2 : 3;
    KArray sample, table;
    // The sample list and the table belong to the current break list, so no break may be inserted
    // between this call and the storing of the table.
    kx_MakeBreakSampleParams(&b.t, 1e-6, dim, &sample, &table);
    kx_OBJ host = nullptr;
    if (!kx_EvalBSubCurveMap(base, k, &ctrl, &sample, 1, snake ? &host : nullptr, &table))
        return supportFailure(o, base);
    kx_StoreBreaksFromTable(o, &b.t, &b.level, &table);
    return 0;
}

// Hands back the error code itself, unlike kx_EvalBSubCurve, which ends in finish and returns 1 or
// 0.
int bsubSnakeEntry(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    int rc = bsubPoints(o, params, nd, host, out);
    if (!rc && evaluating(o)) rc = bsubBreaks(o);
    return rc;
}

// Flags of the bounding snakes of a SubSurf, stored on the surface.
int boundaryFlags(kx_OBJ o, const std::vector<kx_OBJ> &snakes, const double ends[4][2][3], int flags[4]) {
    // Four snakes are oriented by matching their end points. Two snakes are oriented only when
    // reversal is switched on, first from the flags stored on the surface and otherwise by
    // orientSupports. The result is written back to the stored list, if there is one.
    const int ns = int(snakes.size());
    SDAI *stored = kx_GetSurfMCReversals(o);
    for (int i = 0; i < 4; ++i)
        flags[i] = 0;
    if (ns == 4) {
        int choice[4];
        kx_MatchEdgeCorners(ends, 1, choice);
        for (int i = 0; i < 4; ++i)
            flags[i] = choice[i] < 0 ? 1 : 0;
    } else if (kx_GetMCReversal()) {
        // The count is tested because the list may be empty or hold the four flags of another
        // configuration.
        if (stored && stored->count == 2) {
            flags[0] = stored->data[0] ? 1 : 0;
            flags[1] = stored->data[1] ? 1 : 0;
            return 0;
        }
        std::vector<int> got;
        if (int rc = orientSupports(o, snakes, 1, &got)) return rc;
        for (int i = 0; i < 2 && i < int(got.size()); ++i)
            flags[i] = got[size_t(i)];
    }
    if (stored) {
        kx_RedimSDAI(stored, ns);
        for (int i = 0; i < ns; ++i)
            stored->data[i] = flags[i];
    }
    return 0;
}

// Builds the host (u, v) value for every pair of U and V: a ruled blend between two snakes, or a
// patch filled in between four. The end points are collected first since the flags depend on them,
// and the edge tables need the flags.
int subSurfGrid(kx_OBJ o, const s_Array *U, const s_Array *V, kx_OBJ *hostOut, s_Array *grid) {
    const int ns = kx_NUnrealSupports(o);
    if (ns != 2 && ns != 4) return KX_ERR_SUBSURF_SNAKE_COUNT;
    std::vector<kx_OBJ> snakes;
    double ends[4][2][3] = {};
    kx_OBJ host = nullptr;
    KArray t01, uv;
    const double zeroOne[2] = {0.0, 1.0};
    listOf(&t01, 0, zeroOne, 2);
    for (int i = 0; i < ns; ++i) {
        kx_OBJ s = sup(o, i), h = nullptr;
        snakes.push_back(s);
        // Index 0 holds the snake's start and index 1 its end, as (u, v) pairs.
        kx_Redim(&uv, 3, 0, 1, 0, 0, 1, 2);
        if (!kx_Snake(s, &t01, 0, 0, &h, &uv)) return supportFailure(o, s);
        // The first snake fixes the host; a (u, v) blend makes sense only if all snakes lie on the
        // same surface.
        if (i == 0)
            host = h;
        else if (h != host)
            return KX_ERR_SUBSURF_DIFFERENT_SURFACES;
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < 2; ++c)
                ends[i][e][c] = kx::A3(&uv, e, 0, c + 1);
    }
    int flags[4];
    if (int rc = boundaryFlags(o, snakes, ends, flags)) return rc;
    // Edge tables: snakes 1 and 2 run at 1 - t when flagged, 3 and 4 when
    // not (the loop runs along the top and the left side backwards).
    KArray edge[4];
    for (int i = 0; i < ns; ++i) {
        // Two snakes both run along u. Of four, the first and third run along u, the second and
        // fourth along v.
        const bool alongU = ns == 2 || i % 2 == 0;
        // An unflagged third snake is therefore read at 0.75 when u is 0.25, which makes it run in
        // step with the first.
        const bool flip = i < 2 ? flags[i] != 0 : flags[i] == 0;
        KArray list;
        flippedCopy(alongU ? U : V, flip, &list);
        // The table keeps the index range of U or V, so the blend below can look edges up by i and
        // j directly.
        kx_Redim(&edge[i], 3, list.a.lower[0], list.a.upper[0], 0, 0, 1, 2);
        kx_OBJ h = nullptr;
        if (!kx_Snake(snakes[size_t(i)], &list, 0, 0, &h, &edge[i]))
            return supportFailure(o, snakes[size_t(i)]);
    }
    // Corners in loop order: (0, 0), (1, 0), (1, 1) and (0, 1) in the parameters of the
    // sub-surface.
    double C[4][2] = {};
    if (ns == 4)
        for (int k = 0; k < 4; ++k) {
            // The snake before k in the loop; for k = 0 this is 3, so the loop closes.
            const int p = (k + 3) % 4;
            // Start and end of each snake in loop direction.
            const double *endPrev = ends[p][flags[p] ? 0 : 1];
            // Neighbouring snakes need not meet exactly, so the corner is the midpoint of the two
            // ends: 0.98 and 1.0 give 0.99.
            const double *start = ends[k][flags[k] ? 1 : 0];
            for (int c = 0; c < 2; ++c)
                C[k][c] = 0.5 * (endPrev[c] + start[c]);
        }
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = V->lower[0], vhi = V->upper[0];
    kx_Redim(grid, 3, ulo, uhi, vlo, vhi, 1, 2);
    for (int i = ulo; i <= uhi; ++i) {
        const double u = kx::A1(U, i);
        for (int j = vlo; j <= vhi; ++j) {
            const double v = kx::A1(V, j);
            for (int c = 1; c <= 2; ++c) {
                double x;
                const double B = kx::A3(&edge[0], i, 0, c);
                if (ns == 2) {
                    x = (1 - v) * B + v * kx::A3(&edge[1], i, 0, c);
                } else {
                    const double R = kx::A3(&edge[1], j, 0, c), T = kx::A3(&edge[2], i, 0, c),
                                 L = kx::A3(&edge[3], j, 0, c);
                    // A bilinearly blended Coons patch: the sum of both ruled blends counts the
                    // corners twice, so their bilinear blend is taken off once. At u = v = 0 this
                    // leaves L + B - C[0], which is the corner itself when the edges meet there.
                    x = (1 - u) * L + u * R + (1 - v) * B + v * T -
                        (1 - v) * ((1 - u) * C[0][c - 1] + u * C[1][c - 1]) -
                        v * ((1 - u) * C[3][c - 1] + u * C[2][c - 1]);
                }
                kx::A3(grid, i, j, c) = x;
            }
        }
    }
    *hostOut = host;
    return 0;
}

} // namespace

extern "C" {

int kx_EvalSubCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    return finish(o, subCurveBody(o, params, nd, out));
}

// Evaluates base through the B-spline map given by ctrl. A non-null host makes it a snake with two
// coordinates, a null one a curve with three. out must already be dimensioned for orders 0 to nd;
// the result is 1, or 0 when the base fails, with no error recorded here.
int kx_EvalBSubCurveMap(kx_OBJ base, int k, const s_Array *ctrl, const s_Array *params, int nd, kx_OBJ *host,
                        s_Array *out) {
    const int d = nd > 2 ? 2 : nd;
    KArray map, tau;
    kx_UniformBSplineEval(k, ctrl, params, d, &map);
    const int lo = params->lower[0], hi = params->upper[0];
    kx_Redim(&tau, 1, lo, hi);
    for (int i = lo; i <= hi; ++i)
        kx::A1(&tau, i) = kx::A3(&map, i, 0, 1);
    const bool snake = host != nullptr;
    const int dim = snake ? 2 : 3;
    KArray r;
    kx_Redim(&r, 3, lo, hi, 0, d, 1, dim);
    const int ok = snake ? kx_Snake(base, &tau, 0, d, host, &r) : kx_Curve(base, &tau, 0, d, &r);
    if (!ok) return 0;
    for (int i = lo; i <= hi; ++i) {
        // t1 and t2 are the first and second derivatives of the map, used in the chain rule. With
        // p1 = 1, p2 = 5, t1 = 2 and t2 = 3 the first derivative is 2 and the second 5 * 4 + 1 * 3
        // = 23.
        const double t1 = d >= 1 ? kx::A3(&map, i, 1, 1) : 0.0, t2 = d >= 2 ? kx::A3(&map, i, 2, 1) : 0.0;
        for (int c = 1; c <= dim; ++c) {
            const double p0 = kx::A3(&r, i, 0, c), p1 = d >= 1 ? kx::A3(&r, i, 1, c) : 0.0,
                         p2 = d >= 2 ? kx::A3(&r, i, 2, c) : 0.0;
            kx::A3(out, i, 0, c) = p0;
            if (nd >= 1) kx::A3(out, i, 1, c) = p1 * t1;
            if (nd >= 2) kx::A3(out, i, 2, c) = p2 * t1 * t1 + p1 * t2;
            // Orders above two are not computed, but are set to zero so that no entry of out is
            // left unset.
            for (int e = 3; e <= nd; ++e)
                kx::A3(out, i, e, c) = 0.0;
        }
    }
    return 1;
}

int kx_EvalBSubCurve(kx_OBJ o, const s_Array *params, int nd, kx_OBJ *host, s_Array *out) {
    int rc = bsubPoints(o, params, nd, host, out);
    if (!rc && evaluating(o)) rc = bsubBreaks(o);
    return finish(o, rc);
}

int kx_SubSurfUVGrid(kx_OBJ o, const s_Array *U, const s_Array *V, kx_OBJ *host, s_Array *grid) {
    return finish(o, subSurfGrid(o, U, V, host, grid));
}

int kx_EvalSubSurf(kx_OBJ o, const s_Array *U, const s_Array *V, s_Array *out) {
    kx_OBJ host = nullptr;
    KArray grid;
    // The error has already gone through finish in kx_SubSurfUVGrid, so it is not reported again.
    if (!kx_SubSurfUVGrid(o, U, V, &host, &grid)) return 0;
    const int ulo = U->lower[0], uhi = U->upper[0], vlo = V->lower[0], vhi = V->upper[0];
    const size_t n = size_t(uhi - ulo + 1) * size_t(vhi - vlo + 1);
    std::vector<double> uv(2 * n), pts(3 * n);
    size_t m = 0;
    for (int i = ulo; i <= uhi; ++i)
        for (int j = vlo; j <= vhi; ++j, ++m) {
            uv[2 * m] = kx::A3(&grid, i, j, 1);
            uv[2 * m + 1] = kx::A3(&grid, i, j, 2);
        }
    // Beyond the host's square (the table's outer rows reach there) a host
    // without an exact form answers from its Hermite table's edge cells
    // carried on: by its own evaluator, a chain of sub-surfaces would reach
    // down every level below for each such point.
    auto beyond = [](double t) { return t < -1e-6 || t > 1.000002; };
    std::vector<double> inUV, inPts;
    std::vector<size_t> inAt;
    const bool exact = exactSurfaceForm(host) != nullptr;
    for (size_t k = 0; k < n; ++k) {
        const double *q = &uv[2 * k];
        // If the table cannot answer, the point falls through to the list for the host's own
        // evaluator.
        if (!exact && (beyond(q[0]) || beyond(q[1])) &&
            kx_SurfaceHermitePoint(host, q, nullptr, 1, 0, &pts[3 * k], nullptr, nullptr, nullptr, nullptr))
            continue;
        inUV.insert(inUV.end(), {q[0], q[1]});
        // Remembers where the point belongs, since the shortened list loses its grid position.
        inAt.push_back(k);
    }
    inPts.resize(3 * inAt.size());
    // The remaining points go to the host in one call, which is skipped when the table answered
    // them all.
    if (!inAt.empty() && !kx_EvalSurface(host, inUV.data(), int(inAt.size()), inPts.data()))
        return finish(o, supportFailure(o, host));
    for (size_t k = 0; k < inAt.size(); ++k)
        for (int c = 0; c < 3; ++c)
            pts[3 * inAt[k] + size_t(c)] = inPts[3 * k + size_t(c)];
    // Has to walk the grid in the same order as the packing loop above, since m is the only link
    // between them.
    m = 0;
    for (int i = ulo; i <= uhi; ++i)
        for (int j = vlo; j <= vhi; ++j, ++m)
            for (int c = 0; c < 3; ++c)
                kx::A3(out, i, j, c + 1) = pts[3 * m + size_t(c)];
    return 1;
}

} // extern "C"

namespace {

// Adapts to the curve evaluator signature, which has no host argument.
int bsubCurveEntry(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    return kx_EvalBSubCurve(o, params, nd, nullptr, out);
}

} // namespace

namespace kxi::sd {

void installSubObjects() {
    cv::registerCurveEvaluator(KX_TYPE_SUBCURVE, kx_EvalSubCurve);
    cv::registerCurveEvaluator(KX_TYPE_BSUBCURVE, bsubCurveEntry);
    registerSnakeEvaluator(KX_TYPE_BSUBSNAKE, bsubSnakeEntry);
    registerSurfaceEvaluator(KX_TYPE_SUBSURF, kx_EvalSubSurf);
}

} // namespace kxi::sd
