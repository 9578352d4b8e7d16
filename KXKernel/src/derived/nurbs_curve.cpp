// NURBS curves on a knot list: homogeneous control points from the weighted
// point supports, the knots from the knot-list support, the rational curve
// by the quotient rule, and a break at every distinct interior knot with
// the level its multiplicity allows.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "derived/derived_evaluators.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

using namespace kxi;

namespace {

// Knot list codes that are the curve's own error; any other code of the
// knot list is an error of the knot list itself.
bool isOwnKnotError(int code) {
    return code == KX_ERR_NURB_TOO_FEW_KNOTS || code == KX_ERR_NURB_TOO_MANY_KNOTS ||
           code == KX_ERR_NURB_TOO_MANY_IDENTICAL_KNOTS;
}

// The curve's knots and homogeneous coefficient table [1..n][0..d][0..3]:
// 0 or an error code (the zero-divisor details are left to the caller).
int nurbsTable(kx_OBJ o, int d, int *kOut, int *nOut, s_Array *knots, s_Array *coefs) {
    int n = 0;
    KArray P, W;
    int rc = kx_GetControlPoints(o, &n, &P, &W);
    if (rc) return rc;
    const int k = orderOf(o, 2);
    // A B-spline of order k needs k control points; fewer make no curve of
    // that order, and the order is not lowered behind the user's back.
    if (k < 2 || n < k) return KX_ERR_NURB_TOO_FEW_KNOTS;
    KArray H;
    kx_Redim(&H, 3, 1, n, 0, d, 0, 3);
    for (int i = 1; i <= n; ++i) {
        const double w = kx::A1(&W, i);
        kx::A3(&H, i, 0, 0) = w;
        for (int c = 1; c <= 3; ++c)
            kx::A3(&H, i, 0, c) = w * kx::A2(&P, i, c);
    }
    kx_OBJ list = nullptr;
    kx_GetObjectUnrealSup(o, 1, &list);
    rc = kx_EvalBSplineOnKnotList(k, n, 4, d, list, knots, &H, coefs);
    if (rc && !isOwnKnotError(rc)) rc = kx_ReportSupportError(o, list);
    *kOut = k;
    *nOut = n;
    return rc;
}

// The table of the curve being evaluated, made once for all the point
// calls of one evaluation: with first derivatives, whose rows of order 0 are
// those of the table without them (the derivative rows are worked out from
// them and leave them alone), so a call for points alone reads the same
// numbers. Scopes nest as evaluations do (a support evaluated on the way).
struct CurrentTable {
    kx_OBJ o;
    KArray knots, coefs;
    int k = 0, n = 0, rc;
    CurrentTable *outer;
    static thread_local CurrentTable *top;
    explicit CurrentTable(kx_OBJ obj) : o(obj), rc(nurbsTable(obj, 1, &k, &n, &knots, &coefs)), outer(top) {
        top = this;
    }
    ~CurrentTable() { top = outer; }
    CurrentTable(const CurrentTable &) = delete;
    CurrentTable &operator=(const CurrentTable &) = delete;
};
thread_local CurrentTable *CurrentTable::top = nullptr;

// The first parameter of the list where the weight function is 0, or
// false when it is 0 at none. There the curve is a zero divisor, even where
// the weighted points vanish with it: 0 / 0 is no point of the curve
// (weights 1 0 0 0 1 of a quadratic, or weights all 0). A weight function
// that is tiny but not 0 (a weight of 1e-300) still divides.
bool weightVanishes(int k, int n, const s_Array *knots, const s_Array *coefs, const s_Array *params,
                    double *failT) {
    const int lo = params->lower[0], hi = params->upper[0];
    if (hi < lo) return false;
    KArray W;
    kx_Redim(&W, 3, lo, hi, 0, 0, 0, 0);
    kx_BSplineCurveEval(k, n, 0, 0, knots, coefs, params, 0, &W);
    for (int i = lo; i <= hi; ++i)
        if (!(std::fabs(kx::A3(&W, i, 0, 0)) > 0.0)) {
            *failT = kx::A1(params, i);
            return true;
        }
    return false;
}

// Points and first derivatives: 0 or an error code; a vanishing weight
// function leaves its parameter in *failT.
int nurbsPointsAt(kx_OBJ o, const s_Array *params, int nd, s_Array *out, double *failT) {
    const int d = nd > 1 ? 1 : nd;
    if (CurrentTable *t = CurrentTable::top; t && t->o == o && t->rc == 0) {
        *failT = 0;
        if (weightVanishes(t->k, t->n, &t->knots, &t->coefs, params, failT) ||
            kx_RationalCurveEval(t->k, t->n, 1, 3, &t->knots, &t->coefs, params, d, out, failT) != 0)
            return KX_ERR_NURB_ZERO_WEIGHTS;
        return 0;
    }
    int k = 0, n = 0;
    KArray knots, coefs;
    const int rc = nurbsTable(o, d, &k, &n, &knots, &coefs);
    if (rc) return rc;
    *failT = 0;
    if (weightVanishes(k, n, &knots, &coefs, params, failT) ||
        kx_RationalCurveEval(k, n, 1, 3, &knots, &coefs, params, d, out, failT) != 0)
        return KX_ERR_NURB_ZERO_WEIGHTS;
    return 0;
}

double gFailT = 0; // parameter of the last zero divisor, for the details

// The details of a zero divisor: "%d %10.3e" of 18 and the parameter, in
// the C locale whatever the process's.
std::string zeroDivisorDetails(double t) {
    char num[64];
    const auto r = std::to_chars(num, num + sizeof num, t, std::chars_format::scientific, 3);
    const std::string v = r.ec == std::errc() ? std::string(num, r.ptr) : std::string("nan");
    return "18 " + std::string(v.size() < 10 ? 10 - v.size() : 0, ' ') + v;
}

int nurbsPoints(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    return nurbsPointsAt(o, params, nd, out, &gFailT);
}

} // namespace

extern "C" {

int kx_EvalBSplineOnKnotList(int k, int n, int dim, int d, kx_OBJ knotList, s_Array *knots,
                             const s_Array *ctrl, s_Array *coefs) {
    const int kk = k < n ? k : n;
    const int rc = kx_EvalKnotList(knotList, kk, n, knots, nullptr);
    if (rc) return rc;
    const int c0 = ctrl->lower[2], c1 = c0 + dim - 1;
    if (kx_Redim(coefs, 3, 1, n, 0, d, c0, c1) != 0) return KX_ERR_PROGRAM_MATH;
    for (int i = 1; i <= n; ++i)
        for (int c = c0; c <= c1; ++c)
            kx::A3(coefs, i, 0, c) = kx::A3(ctrl, ctrl->lower[0] + i - 1, 0, c);
    kx_BSplineCurveDerivCoefs(kk, n, c0, c1, d, knots, coefs);
    return 0;
}

int kx_EvalNURBCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    gFailT = 0;
    // The table's first making is where the point calls' first would have
    // been: a table that cannot be made ends the evaluation with its code.
    CurrentTable table(o);
    int rc = table.rc ? table.rc : dv::withDifferenceRows(o, params, nd, out, nurbsPoints);
    if (!rc && evaluating(o)) {
        const int k = table.k, n = table.n;
        const s_Array &knots = *table.knots.get();
        dv::BreakList b;
        // Distinct interior knots (within 1e-6) and their multiplicities.
        for (int i = k + 1; !rc && i <= n;) {
            const double t = kx::A1(&knots, i);
            int m = 1;
            while (i + m <= n && std::fabs(kx::A1(&knots, i + m) - t) <= 1e-6)
                ++m;
            kx_AppendToSDAF(&b.t, t);
            kx_AppendToSDAI(&b.level, k - m);
            i += m;
        }
        if (!rc && n > k) rc = dv::storeSampledBreaks(o, b, nurbsPoints);
    }
    if (rc) {
        if (evaluating(o)) {
            kx_SetObjectError(o, rc);
            if (rc == KX_ERR_NURB_ZERO_WEIGHTS) {
                kx_SetObjectErrorDetails(o, zeroDivisorDetails(gFailT).c_str());
            }
        }
        return 0;
    }
    return 1;
}

} // extern "C"
