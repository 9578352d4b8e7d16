// Relabels: the spline and exponential re-parameterisations t = r(u) of
// curves, their piecewise-polynomial form and inverse, the identity test,
// and the recording of spline breaks on curves and snakes.
#include <cmath>
#include <vector>

#include "eval/curve_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

using namespace kxi;

namespace {

// Null counts as the default relabel, so callers may pass either to mean that no
// re-parameterisation applies.
bool isDefault(kx_OBJ r) { return !r || r == kx_DEFAULTOBJECT; }

// Values of a Relabel: 0 or an error code (178, 342, a reading error).
int relabelValues(kx_OBJ r, std::vector<double> &v, int *order) {
    const int m = kx_NRealsAndRealSups(r);
    // Two entries are the fewest that can hold both fixed ends, 0 and 1.
    if (m < 2) return KX_ERR_RELABEL_TOO_FEW_ENTRIES;
    v.resize(size_t(m));
    for (int i = 0; i < m; ++i) {
        const int rc = readReal(r, i, Unit::None, &v[size_t(i)]);
        if (rc) return rc;
    }
    // Values are fractions of the parameter: one within the rounding of a
    // computed value (1e-12) of 0 or 1 is that end, as the spline form
    // below takes its ends, so a Formula's 0 of -6e-17 maps as 0 does.
    constexpr double near = 1e-12;
    // The ends are tested here because they are overwritten with exact values below; a first entry
    // of 0.2 would otherwise be replaced unnoticed.
    if (std::fabs(v.front()) > near || std::fabs(v.back() - 1.0) > near) return KX_ERR_RELABEL_VALUES;
    for (double &x : v) {
        // Rounding is absorbed and real excess is refused: 1 + 5e-13 becomes 1, while 1.01 gives
        // the error.
        if (x < -near || x > 1.0 + near) return KX_ERR_RELABEL_VALUES;
        x = std::fmin(std::fmax(x, 0.0), 1.0);
    }
    // The clamp leaves a first entry of 4e-13 as it is, so both ends are set to their exact
    // values.
    v.front() = 0.0;
    v.back() = 1.0;
    // A B-spline cannot have an order above its number of control values: order 4 with 3 values is
    // evaluated as order 3.
    int k = orderOf(r, 0);
    if (k > m) k = m;
    if (k < 1) k = 1;
    *order = k;
    return 0;
}

// Forward ExpRelabel with up to two derivatives at u.
void expForward(int kind, double a, double u, double *t, double *d1, double *d2) {
    const double x = a * u;
    // Kind 1 is t = (e^(au) - 1) / (e^a - 1), which sends 0 to 0 and 1 to 1. A kind other than 1
    // and 2 falls to the last branch, t = u.
    if (kind == 1) {
        // At a = 0 the quotient is 0/0, so a small |a| takes the series, which there gives t = u,
        // d1 = 1 and d2 = 0.
        if (std::fabs(a) >= 0.0001) {
            const double den = std::expm1(a), ex = std::exp(x);
            *t = std::expm1(x) / den;
            *d1 = a * ex / den;
            *d2 = a * a * ex / den;
        } else {
            // (e^x - 1)/(e^a - 1) by its series: the value and its
            // derivatives from the same expansion (the quotient by a of
            // e^a - 1 in D).
            const double D = ((a / 4 + 1) * (a / 3) + 1) * (a / 2) + 1;
            *t = u * (((x / 4 + 1) * (x / 3) + 1) * (x / 2) + 1) / D;
            *d1 = (((x / 3 + 1) * (x / 2) + 1) * x + 1) / D;
            *d2 = a * ((x / 2 + 1) * x + 1) / D;
        }
    } else if (kind == 2) {
        // Kind 2 is symmetric about the middle: w runs from -1 to 1 and t = tanh(aw) / (2 tanh(a))
        // + 0.5, so u = 0, 0.5 and 1 give t = 0, 0.5 and 1. The factor 2 of dw/du cancels the 2 in
        // the denominator of d1.
        const double w = 2 * u - 1, aw = a * w;
        const double ch = std::cosh(aw), sech2 = 1.0 / (ch * ch), th = std::tanh(aw);
        if (std::fabs(a) >= 0.0001) {
            const double ta = std::tanh(a);
            *t = th / (2 * ta) + 0.5;
            *d1 = a * sech2 / ta;
            *d2 = -4 * a * a * sech2 * th / ta;
        } else {
            // tanh(z)/z = 1 - z^2/3 + 2 z^4/15 - ..., for z = a w over z = a.
            const double y = aw * aw, b = a * a;
            // N is tanh(aw)/(aw) and D is tanh(a)/a. The common factor a has been divided out, so
            // nothing here divides by zero at a = 0, where N = D = 1 and t = (w + 1) / 2 = u.
            const double N = (2 * y / 15 - 1.0 / 3) * y + 1, D = (2 * b / 15 - 1.0 / 3) * b + 1;
            *t = (N * w + D) / (2 * D);
            *d1 = sech2 / D;
            *d2 = -4 * a * sech2 * th / D;
        }
    } else {
        *t = u;
        *d1 = 1;
        *d2 = 0;
    }
}

// Turns each interior break of pp into a break record on o and returns how many were appended. The
// records hold the value at the break and the first derivative on both sides of it, so a reader
// can tell a corner from a smooth joint.
int appendBreaks(kx_OBJ o, const PPSpline *pp, bool snake) {
    const int l = pp->nPieces, k = pp->order;
    const int c0 = pp->coefs.nDim == 3 ? pp->coefs.lower[2] : 1;
    const int c1 = pp->coefs.nDim == 3 ? pp->coefs.upper[2] : 1;
    const int dim = c1 - c0 + 1;
    // One piece has no break: nothing to evaluate.
    if (l <= 1) return 0;
    KArray w;
    // Row 0 receives the value and row 1 the first derivative; the columns keep the coordinate
    // bounds of the coefficients.
    kx_Redim(&w, 2, 0, 1, c0, c1);
    int count = 0;
    for (int p = 1; p <= l - 1; ++p) {
        const double b = kx::A1(&pp->breaks, p);
        s_Break br{};
        br.t = b;
        // At a simple knot a spline of order k is continuous up to derivative k - 2, so k - 1 is
        // the first that may jump: a cubic (k = 4) records 3.
        br.order = k - 1;
        br.dim = dim;
        // A step of 1e-12 to either side selects the neighbouring polynomial piece, which gives
        // the one-sided derivatives. At most three coordinates are stored, though br.dim keeps the
        // full number.
        kx_PPSplineEvalAt(pp, b - 1e-12, 1, &w);
        for (int c = 0; c < dim && c < 3; ++c)
            br.left[c] = kx::A2(&w, 1, c0 + c);
        kx_PPSplineEvalAt(pp, b, 1, &w);
        for (int c = 0; c < dim && c < 3; ++c)
            br.value[c] = kx::A2(&w, 0, c0 + c);
        kx_PPSplineEvalAt(pp, b + 1e-12, 1, &w);
        for (int c = 0; c < dim && c < 3; ++c)
            br.right[c] = kx::A2(&w, 1, c0 + c);
        if (snake)
            kx_AppendSnakeBreak(o, &br);
        else
            kx_AppendCurveBreak(o, &br);
        ++count;
    }
    return count;
}

} // namespace

extern "C" {

// Works in place: each parameter is replaced by its image. The derivative arrays may be null and
// must otherwise cover the bounds of params. An unknown kind returns with nothing written.
void kx_EvalExpRelabel(int kind, double a, int nd, s_Array *params, s_Array *dtdu, s_Array *d2tdu2) {
    if (kind != 1 && kind != 2) return;
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        double t, d1, d2;
        expForward(kind, a, kx::A1(params, i), &t, &d1, &d2);
        kx::A1(params, i) = t;
        if (nd > 0 && dtdu) kx::A1(dtdu, i) = d1;
        if (nd > 1 && d2tdu2) kx::A1(d2tdu2, i) = d2;
    }
}

// Returns 1 with params mapped in place, or 0. The values and reals are read before anything is
// written, so on 0 the caller's arrays are as they were.
int kx_EvalRelabel2(kx_OBJ r, int nd, s_Array *params, s_Array *dtdu, s_Array *d2tdu2) {
    const int lo = params->lower[0], hi = params->upper[0];
    // Resolved before the type tests below, which would otherwise take this type for an identity.
    if (r && !isDefault(r) && !kx_IsSystemObject(r) && kx_GetObjectType(r) == 2) {
        if (resolveSelection(r, 'v', Report::Silent, &r)) return 0;
    }
    // The parameters stay untouched; just the derivatives need filling, with 1 and 0.
    auto identity = [&]() {
        for (int i = lo; i <= hi; ++i) {
            if (nd > 0 && dtdu) kx::A1(dtdu, i) = 1.0;
            if (nd > 1 && d2tdu2) kx::A1(d2tdu2, i) = 0.0;
        }
        return 1;
    };
    if (isDefault(r) || kx_IsSystemObject(r)) return identity();
    const int type = kx_GetObjectType(r);
    int code = 0;
    if (type == KX_TYPE_RELABEL) {
        std::vector<double> v;
        int k = 2;
        code = relabelValues(r, v, &k);
        if (!code) {
            const int m = int(v.size());
            KArray ctrl, res;
            // The entries serve as control values of a one-coordinate spline, so the map need not
            // pass through the inner ones.
            kx_Redim(&ctrl, 2, 1, m, 1, 1);
            for (int i = 0; i < m; ++i)
                kx::A2(&ctrl, i + 1, 1) = v[size_t(i)];
            // At most two derivatives are delivered, whatever nd asks for.
            const int d = nd < 0 ? 0 : (nd > 2 ? 2 : nd);
            kx_UniformBSplineEval(k, &ctrl, params, d, &res);
            for (int i = lo; i <= hi; ++i) {
                kx::A1(params, i) = kx::A3(&res, i, 0, 1);
                if (d > 0 && dtdu) kx::A1(dtdu, i) = kx::A3(&res, i, 1, 1);
                if (d > 1 && d2tdu2) kx::A1(d2tdu2, i) = kx::A3(&res, i, 2, 1);
            }
            return 1;
        }
    } else if (type == KX_TYPE_EXPRELABEL) {
        double a = 0;
        code = readReal(r, 0, Unit::None, &a);
        if (!code) {
            const int kind = intOf(r, 0);
            if (kind == 1 || kind == 2) {
                kx_EvalExpRelabel(kind, a, nd, params, dtdu, d2tdu2);
                return 1;
            }
            return identity();
        }
    } else {
        return identity();
    }
    // A failed read in either branch arrives here with its code, which is recorded on the relabel
    // itself.
    kx_SetObjectError(r, code);
    return 0;
}

int kx_EvalRelabel(kx_OBJ r, int nd, s_Array *params, s_Array *dtdu) {
    return kx_EvalRelabel2(r, nd, params, dtdu, nullptr);
}

// A return of 0 also covers a relabel that cannot be read, which sends the caller on to its
// general path.
int kx_IsRelabelIdentity(kx_OBJ r, double tol) {
    if (isDefault(r) || kx_IsSystemObject(r)) return 1;
    const int type = kx_GetObjectType(r);
    if (type == KX_TYPE_EXPRELABEL) {
        double a = 0;
        // The map moves a parameter by at most |a| / 8 (less for the
        // symmetric kind): within tol of the identity where |a| is.
        return kx_GetObjectReal(r, 0, &a) == 0 && std::fabs(a) <= tol ? 1 : 0;
    }
    // Other types count as the identity, as they do in kx_EvalRelabel2.
    if (type != KX_TYPE_RELABEL) return 1;
    const int m = kx_NRealsAndRealSups(r);
    if (m < 1) return 0;
    int k = orderOf(r, 0);
    if (k > m) k = m;
    if (k < 1) k = 1;
    KArray knots, g;
    kx_Redim(&knots, 1, 1, k + m);
    kx_KNOTS(k, m, &knots);
    kx_Redim(&g, 1, 1, m);
    // A B-spline whose control values equal its Greville points reproduces t = u. For k = 4 and m
    // = 4 on clamped knots these are 0, 1/3, 2/3 and 1, so such a relabel is an identity.
    kx_Greville(k, m, &knots, &g);
    for (int i = 0; i < m; ++i) {
        double v = 0;
        if (kx_GetObjectReal(r, i, &v) != 0) return 0;
        if (std::fabs(v - kx::A1(&g, i + 1)) > tol) return 0;
    }
    return 1;
}

int kx_BuildRelabelNURB(kx_OBJ r, NURBCurve *N) {
    if (!r || r == kx_INVALIDOBJECT) return 0;
    auto fill = [&](int k, const std::vector<double> &v) {
        const int m = int(v.size());
        // The old contents are released first, so N must have been initialised by the caller.
        kx_DeallocateNURBCurve(N);
        kx_InitNURBCurve(N, k, m, 1);
        for (int i = 0; i < m; ++i) {
            kx::A2(&N->ctrlPts, i + 1, 1) = v[size_t(i)];
            kx::A1(&N->weights, i + 1) = 1.0;
        }
        N->unif_wts = 1;
        N->unif_knots = 1;
        return 1;
    };
    // The identity is built as a straight line of order 2 from 0 to 1, whatever the order of r.
    if (kx_IsRelabelIdentity(r, 1e-12)) return fill(2, {0.0, 1.0});
    // An ExpRelabel that is not the identity has no spline form and gives 0; kx_InverseRelabel
    // handles it by formula.
    if (kx_GetObjectType(r) != KX_TYPE_RELABEL) return 0;
    const int m = kx_NRealsAndRealSups(r);
    if (m < 2) {
        kx_SetObjectError(r, KX_ERR_RELABEL_TOO_FEW_ENTRIES);
        return 0;
    }
    std::vector<double> v(size_t(m), 0.0);
    // The two ends are not read: v starts as zeros and its last entry is set to 1.
    for (int i = 1; i < m - 1; ++i) {
        const int rc = readReal(r, i, Unit::None, &v[size_t(i)]);
        if (rc) {
            kx_SetObjectError(r, rc);
            return 0;
        }
    }
    v.back() = 1.0;
    int k = orderOf(r, 0);
    if (k > m) k = m;
    if (k < 1) k = 1;
    return fill(k, v);
}

int kx_RelabelToPPSpline(kx_OBJ r, PPSpline *pp) {
    NURBCurve N;
    // Initialised before the build, which deallocates its target, and released on success and
    // failure alike.
    kx_InitializeNURBCurve(&N);
    int ok = kx_BuildRelabelNURB(r, &N);
    if (ok) ok = kx_NURBCurveToPPSpline(&N, pp) == 0 ? 1 : 0;
    kx_DeallocateNURBCurve(&N);
    return ok;
}

// Solves r(t) = s. The optional d receives the derivative of the forward map at t, not that of the
// inverse. A spline P with pieces takes precedence over the type of r.
int kx_InverseRelabel(kx_OBJ r, const PPSpline *P, double s, double *t, double *d) {
    if (isDefault(r) || kx_IsSystemObject(r)) {
        *t = s;
        if (d) *d = 1.0;
        return 1;
    }
    if (P && P->nPieces > 0) {
        // One coordinate of a curve-form spline: out [0..1][c..c].
        const int c = P->coefs.nDim == 3 ? P->coefs.lower[2] : 1;
        KArray w;
        kx_Redim(&w, 2, 0, 1, c, c);
        auto eval = [&](double x, double *v, double *dv) {
            kx_PPSplineEvalAt(P, x, 1, &w);
            *v = kx::A2(&w, 0, c);
            *dv = kx::A2(&w, 1, c);
        };
        double x;
        // Beyond [0, 1] the search starts at the nearer end and Newton follows the end piece
        // outwards.
        if (s < 0)
            x = 0;
        else if (s > 1)
            x = 1;
        else {
            double a = 0, b = 1, mid = 0.5, v, dv;
            // Ten halvings narrow the bracket to 1/1024, near enough for Newton. The choice of
            // side presumes a map that does not decrease.
            for (int i = 0; i < 10; ++i) {
                mid = 0.5 * (a + b);
                eval(mid, &v, &dv);
                if (v > s)
                    b = mid;
                else
                    a = mid;
            }
            x = mid;
        }
        for (int it = 1;; ++it) {
            double v, dv;
            eval(x, &v, &dv);
            if (std::fabs(v - s) < 1e-10) {
                *t = x;
                if (d) *d = dv;
                return 1;
            }
            // Gives up on a flat spot, where the division below would blow up, or after 30 tries.
            if (std::fabs(dv) < 1e-12 || it >= 30) return 0;
            const double step = -(v - s) / dv;
            // The damping keeps each move below 1: a step of 3 becomes about 0.95, while 0.01
            // stays nearly 0.01.
            x += step / std::sqrt(1 + step * step);
        }
    }
    if (kx_GetObjectType(r) != KX_TYPE_EXPRELABEL) return 0;
    double a = 0;
    if (kx_GetObjectReal(r, 0, &a) != 0) return 0;
    const int kind = intOf(r, 0);
    if (kind != 1 && kind != 2) {
        *t = s;
        if (d) *d = 1.0;
        return 1;
    }
    double x = s, v, d1, d2;
    // The closed forms invert expForward. For kind 1 with a = 1 and s = 0.5, x = log(1 + 0.5 *
    // 1.71828), about 0.620.
    if (std::fabs(a) >= 0.0001) {
        if (kind == 1)
            x = std::log(1 + s * (std::exp(a) - 1)) / a;
        else
            x = 0.5 + std::atanh((2 * s - 1) * std::tanh(a)) / (2 * a);
    } else {
        // Nearly the identity: Newton on the forward series.
        for (int it = 0; it < 5; ++it) {
            expForward(kind, a, x, &v, &d1, &d2);
            x -= (v - s) / d1;
        }
    }
    // Evaluated once more at the final x, for the derivative and for the finiteness test.
    expForward(kind, a, x, &v, &d1, &d2);
    // A value the relabel never takes has no inverse: the closed forms then
    // leave the real line (a logarithm of a negative number, an inverse
    // hyperbolic tangent beyond 1).
    if (!std::isfinite(x) || !std::isfinite(d1)) return 0;
    *t = x;
    if (d) *d = d1;
    return 1;
}

int kx_RecordCurveBreaks(kx_OBJ c, const PPSpline *pp) { return appendBreaks(c, pp, false); }
int kx_RecordSnakeBreaks(kx_OBJ c, const PPSpline *pp) { return appendBreaks(c, pp, true); }

// The array needs at least one element, since the first is read unconditionally to start both
// extremes. Either output may be null.
void kx_MinMax1FArray(const s_Array *a, double *mn, double *mx) {
    const int lo = a->lower[0], hi = a->upper[0];
    double lo_v = kx::A1(a, lo), hi_v = lo_v;
    for (int i = lo + 1; i <= hi; ++i) {
        const double x = kx::A1(a, i);
        if (x < lo_v) lo_v = x;
        if (x > hi_v) hi_v = x;
    }
    if (mn) *mn = lo_v;
    if (mx) *mx = hi_v;
}

} // extern "C"
