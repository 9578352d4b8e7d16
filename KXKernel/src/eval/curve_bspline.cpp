// B-spline-type curves: gathering the control points of point-list curves
// and snakes, the exact NURB curve of BCurve, CCurve, MCurve and XCurve
// with their interpolation schemes and their evaluator.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/array_blocks.h"
#include "core/evaluators.h"
#include "eval/curve_evaluators.h"
#include "eval/record_items.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"
#include "nurbs/nurbs_internal.h"

using namespace kxi;

namespace {

// Row of basis derivatives of order r at t: values for control points 1..m.
std::vector<double> basisRow(int k, int m, const s_Array *knots, double t, int r) {
    KArray b;
    kx_Redim(&b, 2, 1, m, 0, r);
    kx_BasisDerivs(k, m, knots, r, t, &b, nullptr);
    std::vector<double> row(size_t(m) + 1, 0.0);
    for (int i = 1; i <= m; ++i)
        row[size_t(i)] = kx::A2(&b, i, r);
    return row;
}

// Solves for control points 2..m-1 from m-2 equations. Each equation is a
// combination of control points (coefficients for 1..m) equal to rhs;
// control points 1 and m are known. ctrl [1..m][c0..c1]. 0 or 1 (singular).
int solveInterior(int m, int c0, int c1, const std::vector<std::vector<double>> &rows,
                  const std::vector<std::vector<double>> &rhs, s_Array *ctrl) {
    const int n = m - 2, w = c1 - c0 + 1;
    if (n <= 0) return 0;
    KArray A;
    kx_Redim(&A, 2, 1, n, 1, n + w);
    for (int e = 0; e < n; ++e) {
        const std::vector<double> &row = rows[size_t(e)];
        for (int j = 1; j <= n; ++j)
            kx::A2(&A, e + 1, j) = row[size_t(j + 1)];
        for (int c = 0; c < w; ++c)
            kx::A2(&A, e + 1, n + 1 + c) = rhs[size_t(e)][size_t(c)] - row[1] * kx::A2(ctrl, 1, c0 + c) -
                                           row[size_t(m)] * kx::A2(ctrl, m, c0 + c);
    }
    if (kx_GAUSS1(n, w, &A) != 0) return 1;
    for (int j = 1; j <= n; ++j)
        for (int c = 0; c < w; ++c)
            kx::A2(ctrl, j + 1, c0 + c) = kx::A2(&A, j, n + 1 + c);
    return 0;
}

// Chord-length parameters of data [1..n][c0..c1]; the shortest chord out.
std::vector<double> chordParams(const s_Array *data, int r0, int n, int c0, int c1, double *shortest) {
    std::vector<double> u(size_t(n) + 1, 0.0);
    *shortest = HUGE_VAL;
    for (int i = 2; i <= n; ++i) {
        double s = 0;
        for (int c = c0; c <= c1; ++c) {
            const double d = kx::A2(data, r0 + i - 1, c) - kx::A2(data, r0 + i - 2, c);
            s += d * d;
        }
        const double len = std::sqrt(s);
        u[size_t(i)] = u[size_t(i - 1)] + len;
        if (len < *shortest) *shortest = len;
    }
    return u;
}

int leadingSupports(int type) {
    switch (type) {
    case KX_TYPE_NURBCURVE:
    case KX_TYPE_NURBSNAKE:
    case KX_TYPE_GEOSNAKE:
        return 2;
    default:
        return 1;
    }
}

bool isNURBType(int type) { return type == KX_TYPE_NURBCURVE || type == KX_TYPE_NURBSNAKE; }

} // namespace

extern "C" {

int kx_GetControlPoints(kx_OBJ o, int *n, s_Array *P, s_Array *W) {
    // An object in a syntax error has no points to give; its error is the
    // answer (never a success with nothing written).
    if (kx_HasSyntaxError(o)) return kx_GetObjectError(o);
    const bool snake = kx_GetObjectSubClass(o) == 'n';
    const int d = snake ? 2 : 3;
    const int type = kx_GetObjectType(o);
    if (type == KX_TYPE_BFITCURVE || type == KX_TYPE_NUBFITCURVE || type == KX_TYPE_BFITSNAKE ||
        type == KX_TYPE_NUBFITSNAKE) {
        NURBSRepCurve *rep = snake ? kx_GetSnakeNURBSRep(o) : kx_GetCurveNURBSRep(o);
        if (!rep || !rep->valid) {
            kx_Assert("TRUE == pCvNurbRep->valid", "curve", __LINE__);
            return KX_ERR_PROGRAM_MATH;
        }
        const int m = rep->nurb.nv;
        if (kx_Redim(P, 2, 1, m, 1, d) != 0) return KX_ERR_TOO_MANY_SUBDIVISIONS;
        for (int i = 1; i <= m; ++i)
            for (int c = 1; c <= d; ++c)
                kx::A2(P, i, c) = kx::A2(&rep->nurb.ctrlPts, i, c);
        if (W && kx_Redim(W, 1, 1, m) == 0)
            for (int i = 1; i <= m; ++i)
                kx::A1(W, i) = 1.0;
        *n = m;
        return 0;
    }
    const int lead = leadingSupports(type);
    const int m = kx_NUnrealSupports(o) - lead;
    if (m < 0) return KX_ERR_PROGRAM_MATH;
    // Blocks already of the shape asked are written over (a caller that
    // asks again and again keeps its blocks).
    const int rows = m > 0 ? m : 1;
    const bool keepP = P->nDim == 2 && P->lower && P->lower[0] == 1 && P->upper[0] == rows && P->lower[1] == 1 &&
                       P->upper[1] == d;
    const int32_t lo[2] = {1, 1}, hi[2] = {rows, d};
    if (!keepP && kxb::redimArray(P, 2, lo, hi) != 0) return KX_ERR_TOO_MANY_SUBDIVISIONS;
    if (W && kx_Redim(W, 1, 1, rows) != 0) return KX_ERR_TOO_MANY_SUBDIVISIONS;
    // The record's letters are expanded once: each control point and each
    // weight is then found by its place.
    const RecordItems record(o);
    // A control point or magnet picked from an object list is read as the
    // object it picks, as every other support reader does.
    auto unrealSupport = [&](int n) { return kxi::pickedObject(record.support(n)); };
    auto weight = [&](int n, double *w) { return record.real(n, Unit::None, w); };
    kx_OBJ host = nullptr;
    for (int i = 1; i <= m; ++i) {
        kx_OBJ s = unrealSupport(lead + i - 1);
        if (!snake) {
            double p[3];
            if (!kx_EvalPoint(s, p)) {
                const int rc = kx_ReportSupportError(o, s);
                kx_SetObjectError(o, rc);
                return rc;
            }
            for (int c = 1; c <= 3; ++c)
                kx::A2(P, i, c) = p[c - 1];
        } else {
            // Magnets: their (u, v) on the surface of the first.
            if (!s || kx_IsSystemObject(s) || !kx_ForceValidTable(s) || kx_GetObjectClass(s) != 1) {
                const int rc = kx_ReportSupportError(o, s);
                kx_SetObjectError(o, rc);
                return rc;
            }
            const PointExt *pe = pointExt(s);
            if (i == 1)
                host = pe->host2;
            else if (pe->host2 != host) {
                kx_SetObjectError(o, KX_ERR_SNAKE_MAGNETS_ON_DIFFERENT_SURFACES);
                return KX_ERR_SNAKE_MAGNETS_ON_DIFFERENT_SURFACES;
            }
            kx::A2(P, i, 1) = pe->uv[0];
            kx::A2(P, i, 2) = pe->uv[1];
        }
        if (W) {
            double w = 1.0;
            if (isNURBType(type)) {
                const int rc = weight(i - 1, &w);
                if (rc) {
                    kx_SetObjectError(o, rc);
                    return rc;
                }
            }
            kx::A1(W, i) = w;
        }
    }
    *n = m;
    return 0;
}

int kx_InterpolateBSpline(int k, int n, int c0, int c1, int nd, double tol, s_Array *knots, s_Array *table) {
    if (k > n) k = n;
    if (kx_Redim(knots, 1, 1, n + k) != 0) return KX_ERR_CSPLINE_SINGULAR;
    kx_KNOTS(k, n, knots);
    // Data as [1..n][c0..c1].
    KArray data;
    kx_Redim(&data, 2, 1, n, c0, c1);
    for (int i = 1; i <= n; ++i)
        for (int c = c0; c <= c1; ++c)
            kx::A2(&data, i, c) = kx::A3(table, i, 0, c);
    double shortest = 0;
    const std::vector<double> u = chordParams(&data, 1, n, c0, c1, &shortest);
    const double L = u[size_t(n)];
    if (L < tol) {
        for (int i = 1; i <= n; ++i)
            for (int r = 1; r <= nd; ++r)
                for (int c = c0; c <= c1; ++c)
                    kx::A3(table, i, r, c) = 0.0;
        return 0;
    }
    if (n > 1 && shortest < 1e-12 * L) return KX_ERR_CSPLINE_COINCIDENT_POINTS;
    if (L >= 1e-12)
        for (int i = k + 1; i <= n; ++i) {
            double t;
            if (k == 2)
                t = u[size_t(i - 1)];
            else if (k == 3)
                t = 0.5 * (u[size_t(i - 2)] + u[size_t(i - 1)]);
            else if (k == 4)
                t = u[size_t(i - 2)];
            else
                continue;
            kx::A1(knots, i) = t / L;
        }
    KArray ctrl;
    kx_Redim(&ctrl, 2, 1, n, c0, c1);
    for (int i = 1; i <= n; ++i)
        for (int c = c0; c <= c1; ++c)
            kx::A2(&ctrl, i, c) = kx::A2(&data, i, c);
    if (n > 2) {
        std::vector<std::vector<double>> rows, rhs;
        for (int j = 2; j <= n - 1; ++j) {
            rows.push_back(basisRow(k, n, knots, u[size_t(j)] / L, 0));
            std::vector<double> r;
            for (int c = c0; c <= c1; ++c)
                r.push_back(kx::A2(&data, j, c));
            rhs.push_back(r);
        }
        if (solveInterior(n, c0, c1, rows, rhs, &ctrl)) return KX_ERR_CSPLINE_SINGULAR;
    }
    for (int i = 1; i <= n; ++i)
        for (int c = c0; c <= c1; ++c)
            kx::A3(table, i, 0, c) = kx::A2(&ctrl, i, c);
    if (nd > 0) {
        // The derivative coefficients of each coordinate.
        KArray one;
        kx_Redim(&one, 2, 1, n, 0, nd);
        for (int c = c0; c <= c1; ++c) {
            for (int i = 1; i <= n; ++i)
                kx::A2(&one, i, 0) = kx::A2(&ctrl, i, c);
            kx_BSplineDerivCoefs(k, n, knots, nd, &one);
            for (int i = 1; i <= n; ++i)
                for (int r = 1; r <= nd; ++r)
                    kx::A3(table, i, r, c) = kx::A2(&one, i, r);
        }
    }
    return 0;
}

int kx_InterpolateCubicRatioEnds(int m, int c0, int c1, double a, double b, double tol, s_Array *knots,
                                 const s_Array *data, s_Array *ctrl) {
    const int n = m - 2, k = 4, r0 = data->lower[0];
    if (kx_Redim(knots, 1, 1, m + k) != 0 || kx_Redim(ctrl, 2, 1, m, c0, c1) != 0) return KX_ERR_CSPLINE_SINGULAR;
    kx_KNOTS(k, m, knots);
    // One datum (m is then 4 although n + 2 would be 3): every control
    // point sits on it.
    if (n == 1 || m < 4 || data->upper[0] <= r0) {
        for (int i = 1; i <= m; ++i)
            for (int c = c0; c <= c1; ++c)
                kx::A2(ctrl, i, c) = kx::A2(data, r0, c);
        return 0;
    }
    double shortest = 0;
    const std::vector<double> u = chordParams(data, r0, n, c0, c1, &shortest);
    const double L = u[size_t(n)];
    if (shortest < 1e-12 * L || L < tol) return KX_ERR_CSPLINE_COINCIDENT_POINTS;
    for (int i = 5; i <= m; ++i)
        kx::A1(knots, i) = u[size_t(i - 3)] / L;
    for (int c = c0; c <= c1; ++c) {
        kx::A2(ctrl, 1, c) = kx::A2(data, r0, c);
        kx::A2(ctrl, m, c) = kx::A2(data, r0 + n - 1, c);
    }
    const double t2 = kx::A1(knots, k + 1), tn1 = kx::A1(knots, m);
    std::vector<std::vector<double>> rows, rhs;
    const std::vector<double> zero(size_t(c1 - c0 + 1), 0.0);
    {
        std::vector<double> r0v = basisRow(k, m, knots, 0.0, 2), r1v = basisRow(k, m, knots, t2, 2);
        for (size_t i = 0; i < r0v.size(); ++i)
            r0v[i] -= a * r1v[i];
        rows.push_back(r0v);
        rhs.push_back(zero);
    }
    for (int j = 2; j <= n - 1; ++j) {
        rows.push_back(basisRow(k, m, knots, u[size_t(j)] / L, 0));
        std::vector<double> r;
        for (int c = c0; c <= c1; ++c)
            r.push_back(kx::A2(data, r0 + j - 1, c));
        rhs.push_back(r);
    }
    {
        std::vector<double> r0v = basisRow(k, m, knots, 1.0, 2), r1v = basisRow(k, m, knots, tn1, 2);
        for (size_t i = 0; i < r0v.size(); ++i)
            r0v[i] -= b * r1v[i];
        rows.push_back(r0v);
        rhs.push_back(zero);
    }
    return solveInterior(m, c0, c1, rows, rhs, ctrl) ? KX_ERR_CSPLINE_SINGULAR : 0;
}

int kx_InterpolateCubicEnds(int axis, int m, int selector, s_Array *knots, const double ends[4],
                            const s_Array *data, s_Array *ctrl) {
    const int n = m - 2, k = 4, r0 = data->lower[0];
    if (n < 2 || axis < 1 || axis > 3) return KX_ERR_XSPLINE_CONTROL_SEQUENCE;
    const double x1 = kx::A2(data, r0, axis), xn = kx::A2(data, r0 + n - 1, axis), span = xn - x1;
    // The steps along the axis must run one way by more than the rounding
    // of the data: a step of a few ulps is a knot interval of nothing, and
    // the curve through it shoots off by the data's size over that step.
    // The same relative 1e-12 as the coincident points of the chord-length
    // curves, of the data's extent and of its distance from the origin.
    double scale = 0;
    for (int c = 1; c <= 3; ++c) {
        double lo = kx::A2(data, r0, c), hi = lo;
        for (int i = 0; i < n; ++i) {
            const double x = kx::A2(data, r0 + i, c);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        scale = std::max({scale, hi - lo, std::fabs(lo), std::fabs(hi)});
    }
    const double tol = 1e-12 * scale;
    if (!(std::fabs(span) > tol)) return KX_ERR_XSPLINE_CONTROL_SEQUENCE;
    for (int i = 1; i < n; ++i) {
        const double step = kx::A2(data, r0 + i, axis) - kx::A2(data, r0 + i - 1, axis);
        if (!((span > 0 ? step : -step) > tol)) return KX_ERR_XSPLINE_CONTROL_SEQUENCE;
    }
    if (kx_Redim(knots, 1, 1, m + k) != 0 || kx_Redim(ctrl, 2, 1, m, 1, 3) != 0) return KX_ERR_XSPLINE_CONTROL_SEQUENCE;
    kx_KNOTS(k, m, knots);
    for (int i = 5; i <= m; ++i)
        kx::A1(knots, i) = (kx::A2(data, r0 + i - 4, axis) - x1) / span;
    for (int c = 1; c <= 3; ++c) {
        kx::A2(ctrl, 1, c) = kx::A2(data, r0, c);
        kx::A2(ctrl, m, c) = kx::A2(data, r0 + n - 1, c);
    }
    // End condition of one end: the derivative vector with respect to the
    // parameter, its order 1 or 2.
    auto endRow = [&](double t, int first, const double *vals, std::vector<std::vector<double>> &rows,
                      std::vector<std::vector<double>> &rhs) {
        const int order = first ? 1 : 2;
        double v[3];
        v[axis - 1] = first ? 1.0 : 0.0;
        v[axis % 3] = vals[0];
        v[(axis + 1) % 3] = vals[1];
        const double scale = order == 1 ? span : span * span;
        rows.push_back(basisRow(k, m, knots, t, order));
        rhs.push_back({v[0] * scale, v[1] * scale, v[2] * scale});
    };
    std::vector<std::vector<double>> rows, rhs;
    endRow(0.0, selector & 1, ends, rows, rhs);
    for (int j = 2; j <= n - 1; ++j) {
        rows.push_back(basisRow(k, m, knots, (kx::A2(data, r0 + j - 1, axis) - x1) / span, 0));
        rhs.push_back(
            {kx::A2(data, r0 + j - 1, 1), kx::A2(data, r0 + j - 1, 2), kx::A2(data, r0 + j - 1, 3)});
    }
    endRow(1.0, selector & 2, ends + 2, rows, rhs);
    return solveInterior(m, 1, 3, rows, rhs, ctrl) ? KX_ERR_XSPLINE_CONTROL_SEQUENCE : 0;
}

int kx_BuildCurveNURB(kx_OBJ o, NURBCurve *N) {
    const int type = kx_GetObjectType(o);
    if (type != KX_TYPE_BCURVE && type != KX_TYPE_CCURVE && type != KX_TYPE_MCURVE &&
        type != KX_TYPE_XCURVE) {
        kx_Assert("success", "curve", __LINE__);
        errorIfEvaluating(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    const int degree = (type == KX_TYPE_MCURVE || type == KX_TYPE_XCURVE) ? 3 : intOf(o, 2);
    int n = 0;
    KArray P;
    int code = kx_GetControlPoints(o, &n, &P, nullptr);
    if (!code && n < 1) code = KX_ERR_PROGRAM_MATH;
    if (code) {
        errorIfEvaluating(o, code);
        return 0;
    }
    int m = n;
    if (type == KX_TYPE_MCURVE) m = n == 1 ? 4 : n + 2;
    if (type == KX_TYPE_XCURVE) m = n + 2;
    int k = degree >= m ? m : degree + 1;
    if (k > m) k = m;
    if (k < 1) k = 1;
    if (type == KX_TYPE_BCURVE) {
        // Clamped uniform knots (the record's own) and the control points.
        // The control points' block becomes the curve's when it has the
        // curve's shape (m rows of three from 1); else they are copied in.
        kx_DeallocateNURBCurve(N);
        const bool shaped = P.a.nDim == 2 && P.a.upper[0] == m && P.a.upper[1] == 3;
        if (!shaped || !kx::nurbs::initNURBCurveTaking(N, k, &P)) {
            kx_InitNURBCurve(N, k, m, 3);
            for (int i = 1; i <= m; ++i)
                for (int c = 1; c <= 3; ++c)
                    kx::A2(&N->ctrlPts, i, c) = kx::A2(&P, i, c);
        }
        N->unif_wts = 1;
        N->unif_knots = 1;
        return 1;
    }
    const double tol = modelSizeOf(o) * 1e-12;
    KArray knots, ctrl;
    switch (type) {
    case KX_TYPE_CCURVE: {
        KArray table;
        kx_Redim(&table, 3, 1, n, 0, 0, 1, 3);
        for (int i = 1; i <= n; ++i)
            for (int c = 1; c <= 3; ++c)
                kx::A3(&table, i, 0, c) = kx::A2(&P, i, c);
        code = kx_InterpolateBSpline(k, n, 1, 3, 0, tol, &knots, &table);
        kx_Redim(&ctrl, 2, 1, n, 1, 3);
        for (int i = 1; i <= n; ++i)
            for (int c = 1; c <= 3; ++c)
                kx::A2(&ctrl, i, c) = kx::A3(&table, i, 0, c);
        break;
    }
    case KX_TYPE_MCURVE: {
        double a = 0, b = 0;
        code = readReal(o, 0, Unit::Length, &a);
        if (!code) code = readReal(o, 1, Unit::Length, &b);
        if (!code) code = kx_InterpolateCubicRatioEnds(m, 1, 3, a, b, tol, &knots, &P, &ctrl);
        break;
    }
    case KX_TYPE_XCURVE: {
        const int selector = intOf(o, 3);
        double ends[4];
        for (int e = 0; e < 4 && !code; ++e) {
            const bool first = e < 2 ? (selector & 1) : (selector & 2);
            code = readReal(o, e, first ? Unit::None : Unit::InverseLength, &ends[e]);
        }
        if (!code) code = kx_InterpolateCubicEnds(intOf(o, 2), m, selector, &knots, ends, &P, &ctrl);
        break;
    }
    }
    if (code) {
        errorIfEvaluating(o, code);
        return 0;
    }
    kx_DeallocateNURBCurve(N);
    kx_InitNURBCurve(N, k, m, 3);
    kx::CopyRealContents(&N->knots, &knots);
    for (int i = 1; i <= m; ++i)
        for (int c = 1; c <= 3; ++c)
            kx::A2(&N->ctrlPts, i, c) = kx::A2(&ctrl, i, c);
    N->unif_wts = 1;
    N->unif_knots = 0;
    return 1;
}

int kx_EvalSplineCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    // The piecewise form the evaluation prepared from the same record (it
    // stays valid until the curve is cleared): the form made below again.
    if (const CurveExt *c = curveExt(o); c && c->pp && c->ppValid)
        return kx_PPSplineEval(&c->pp->pp, params, nd, out);
    NURBCurve N;
    kx_InitializeNURBCurve(&N);
    if (!kx_BuildCurveNURB(o, &N)) {
        kx_DeallocateNURBCurve(&N);
        return 0;
    }
    PPSpline pp;
    kx_InitializePPSpline(&pp);
    int ok = kx_NURBCurveToPPSpline(&N, &pp) == 0;
    if (ok)
        ok = kx_PPSplineEval(&pp, params, nd, out);
    else
        errorIfEvaluating(o, KX_ERR_PROGRAM_MATH);
    kx_DeallocatePPSpline(&pp);
    kx_DeallocateNURBCurve(&N);
    return ok;
}

} // extern "C"

namespace kxi::cv {

int prepareSpline(kx_OBJ o) {
    CurveExt *c = curveExt(o);
    PPPart *P = ppPartOf(c);
    if (!P) {
        kx_SetObjectError(o, KX_ERR_ARRAY_OUT_OF_MEMORY);
        return 0;
    }
    c->ppValid = 0;
    NURBCurve N;
    kx_InitializeNURBCurve(&N);
    if (!kx_BuildCurveNURB(o, &N)) {
        kx_DeallocateNURBCurve(&N);
        return 0;
    }
    kx_DeallocatePPSpline(&P->pp);
    kx_InitializePPSpline(&P->pp);
    const int ok = kx_NURBCurveToPPSpline(&N, &P->pp) == 0;
    // A BCurve's form here is its exact form: offered to the keep step.
    if (ok && kx_GetObjectType(o) == KX_TYPE_BCURVE)
        offerExactCurveForm(o, &N);
    else
        kx_DeallocateNURBCurve(&N);
    if (!ok) {
        errorIfEvaluating(o, KX_ERR_PROGRAM_MATH);
        return 0;
    }
    c->ppValid = 1;
    kx_RecordCurveBreaks(o, &P->pp);
    return 1;
}

} // namespace kxi::cv
