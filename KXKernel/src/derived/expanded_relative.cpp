// Expanded curves (a base curve straightened along a frame axis keeping its
// arc length) and B-spline relative curves (a base curve plus a displacement
// blended from control points).
#include <algorithm>
#include <cmath>
#include <vector>

#include "derived/derived_evaluators.h"
#include "kxkernel/access.h"
#include "kxkernel/curves.h"
#include "kxkernel/derived.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/error_codes.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/nurbs.h"
#include "kxkernel/object.h"
#include "kxkernel/points.h"

using namespace kxi;

namespace {

// The evaluators' support reader: a pick is the object it picks.
kx_OBJ unrealSup(kx_OBJ o, int n) { return kxi::supportOf(o, n); }

// Null, the default object and system objects count as not given. A relative curve then blends
// without a graph, or leaves the displacement of that control point at zero.
bool isGiven(kx_OBJ s) { return s && s != kx_DEFAULTOBJECT && !kx_IsSystemObject(s); }

// ---- Expanded curves ----

constexpr int kSamples = 64;

// V is the chosen frame axis already multiplied by the signed scale, so its length carries the
// scale and it must not be normalised. The expanded curve passes through O at parameter t0.
struct Expansion {
    kx_OBJ base = nullptr;
    double t0 = 0, O[3] = {0, 0, 0}, V[3] = {0, 0, 0};
};

// Base curve, start parameter, origin and direction: 0 or an error code.
int readExpansion(kx_OBJ o, Expansion &e) {
    const int type = intOf(o, 2);
    // Type 0 names no axis: refused rather than read before the first one.
    if (type == 0 || type < -3 || type > 3) return KX_ERR_OUT_OF_RANGE;
    kx_OBJ sup = unrealSup(o, 1);
    // A pick from an object list stands for the curve or bead it picks.
    kx_OBJ item = sup;
    // item is replaced by the object it resolves to, while sup keeps the support as picked, for
    // the bead reading and for error reports.
    if (sup && kx_ResolveLSObject(&item, 0) != 0) return kx_ReportSupportError(o, sup);
    // A plain curve is measured from its parameter 0. Anything else has to evaluate as a bead,
    // which supplies both the curve and the start parameter.
    if (item && kx_GetObjectClass(item) == KX_CLASS_CURVE) {
        e.base = item;
        e.t0 = 0;
    } else if (!kx_EvalBead(sup, &e.base, &e.t0)) {
        return kx_ReportSupportError(o, sup);
    }
    double scale = 1;
    int rc = readDimensionlessReal(o, 0, &scale);
    if (rc) return rc;
    kx_OBJ frame = unrealSup(o, 2);
    double axes[9];
    if (!kx_EvalFrame(frame, e.O, axes)) return kx_ReportSupportError(o, frame);
    // The size of type picks the axis and its sign the direction. Type -2 with scale 3 gives a = 1
    // and s = -3, so V is -3 times axes[3..5].
    const int a = std::abs(type) - 1;
    const double s = type < 0 ? -scale : scale;
    for (int c = 0; c < 3; ++c)
        e.V[c] = s * axes[3 * a + c];
    return 0;
}

// Linear interpolation of a table of n + 1 values over [tmin, tmax] at t.
double interpTable(const double *tab, int n, double tmin, double tmax, double t) {
    // f is the position counted in table cells: with n = 64 over [0, 2], t = 0.5 gives f = 16 and
    // returns tab[16]. An empty range gives f = 0, avoiding a division by zero, and returns
    // tab[0].
    const double f = tmax > tmin ? n * (t - tmin) / (tmax - tmin) : 0.0;
    // j is held to the last cell so that tab[j + 1] exists: at t = tmax, f = n and j = n - 1,
    // which returns tab[n]. f itself is not clamped, so a t outside the range is extrapolated
    // linearly from the end cell. n must be at least 1.
    const int j = std::clamp(int(std::floor(f)), 0, n - 1);
    return (f - j) * tab[j + 1] + (1 - (f - j)) * tab[j];
}

// Tabulates the base curve's speed, integrates it to arc length and lets kx_ExpdCurvePoints read
// both tables. The table spans the parameters of this call, so its step grows with their spread.
// Rows 0 and 1 of out are the ones filled, whatever nd is.
int expandedPoints(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    Expansion e;
    int rc = readExpansion(o, e);
    if (rc) return rc;
    const int lo = params->lower[0], hi = params->upper[0];
    // Starting from t0 keeps the start parameter inside the table even when the requested
    // parameters all lie to one side of it; the lookup of s0 relies on this.
    double tmin = e.t0, tmax = e.t0;
    for (int i = lo; i <= hi; ++i) {
        tmin = std::min(tmin, kx::A1(params, i));
        tmax = std::max(tmax, kx::A1(params, i));
    }
    KArray tau, rows;
    kx_Redim(&tau, 1, 0, kSamples);
    for (int i = 0; i <= kSamples; ++i)
        kx::A1(&tau, i) = tmin + i * (tmax - tmin) / kSamples;
    // The indices are sample, derivative order and coordinate; the speed is the length of row 1.
    kx_Redim(&rows, 3, 0, kSamples, 0, 1, 1, 3);
    if (!kx_Curve(e.base, &tau, 0, 1, &rows)) return kx_ReportSupportError(o, e.base);
    std::vector<double> v(kSamples + 1), A(kSamples + 1, 0.0);
    for (int i = 0; i <= kSamples; ++i)
        v[size_t(i)] = std::sqrt(kx::A3(&rows, i, 1, 1) * kx::A3(&rows, i, 1, 1) +
                                 kx::A3(&rows, i, 1, 2) * kx::A3(&rows, i, 1, 2) +
                                 kx::A3(&rows, i, 1, 3) * kx::A3(&rows, i, 1, 3));
    // Trapezoidal rule, with A[0] = 0. A constant speed of 2 over [0, 1] adds (2 + 2) * 1 * 0.5 /
    // 64 = 0.03125 per step and ends at A[64] = 2.
    for (int i = 1; i <= kSamples; ++i)
        A[size_t(i)] = A[size_t(i - 1)] + (v[size_t(i)] + v[size_t(i - 1)]) * (tmax - tmin) * 0.5 / kSamples;
    // Arc length measured from the start parameter.
    const double s0 = interpTable(A.data(), kSamples, tmin, tmax, e.t0);
    KArray at, sp;
    kx_Redim(&at, 1, 0, kSamples);
    kx_Redim(&sp, 1, 0, kSamples);
    for (int i = 0; i <= kSamples; ++i) {
        // After the shift the arc length is zero at t0 and negative before it, so parameters below
        // t0 land on the opposite side of the origin.
        kx::A1(&at, i) = A[size_t(i)] - s0;
        kx::A1(&sp, i) = v[size_t(i)];
    }
    return kx_ExpdCurvePoints(tmin, tmax, &at, &sp, e.O, e.V, params, nd, out) ? 0 : KX_ERR_PROGRAM_MATH;
}

// ---- B-spline relative curves ----

struct Relative {
    // m is the number of control points and k the spline order, kept within 1..m.
    kx_OBJ base = nullptr, graph = nullptr;
    int m = 0, k = 0;
    std::vector<double> D; // m x 3
};

// Turns control points into displacements: each is the point minus the base curve's point at the
// parameter assigned to it. The points are supports 3 to m + 2, after the base curve (1) and the
// graph (2).
int readRelative(kx_OBJ o, Relative &r) {
    r.base = unrealSup(o, 1);
    r.graph = unrealSup(o, 2);
    r.m = kx_NUnrealSupports(o) - 3;
    if (r.m < 1) return KX_ERR_PROGRAM_MATH;
    // A graph gives a single weight, enough to blend one or two displacements. From three points
    // on the B-spline basis does the blending, so a graph is refused.
    if (r.m >= 3 && isGiven(r.graph)) return KX_ERR_BRELCURVE_GRAPH_NOT_DEFAULT;
    // A basis of m functions cannot have an order above m: order 4 with 3 points becomes order 3.
    r.k = std::min(orderOf(o, 2), r.m);
    if (r.k < 1) r.k = 1;
    KArray knots, g, gp, base;
    kx_Redim(&knots, 1, 1, r.k + r.m);
    kx_KNOTS(r.k, r.m, &knots);
    kx_Redim(&g, 1, 1, r.m);
    // A single control point is compared with the base curve at parameter 0; several are compared
    // at the Greville parameters of their basis functions.
    if (r.m == 1)
        kx::A1(&g, 1) = 0.0;
    else
        kx_Greville(r.k, r.m, &knots, &g);
    kx_Redim(&base, 3, 1, r.m, 0, 0, 1, 3);
    if (!kx_Curve(r.base, &g, 0, 0, &base)) return kx_ReportSupportError(o, r.base);
    r.D.assign(size_t(r.m) * 3, 0.0);
    for (int i = 1; i <= r.m; ++i) {
        kx_OBJ p = unrealSup(o, 2 + i);
        // A control point that is not given keeps its zero displacement but still holds its place
        // in the basis, so the curve is drawn back towards the base there.
        if (!isGiven(p)) continue;
        double P[3];
        if (!kx_EvalPoint(p, P)) return kx_ReportSupportError(o, p);
        for (int c = 0; c < 3; ++c)
            r.D[size_t(i - 1) * 3 + size_t(c)] = P[c] - kx::A3(&base, i, 0, c + 1);
    }
    return 0;
}

// Recomputes the displacements on each call and passes them as a 1-based m x 3 array. If failed is
// still null after an unsuccessful call, the arguments were rejected, which is reported as a maths
// error.
int relativePoints(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    Relative r;
    int rc = readRelative(o, r);
    if (rc) return rc;
    KArray D;
    kx_Redim(&D, 2, 1, r.m, 1, 3);
    for (int i = 1; i <= r.m; ++i)
        for (int c = 1; c <= 3; ++c)
            kx::A2(&D, i, c) = r.D[size_t(i - 1) * 3 + size_t(c - 1)];
    kx_OBJ failed = nullptr;
    if (kx_BRelCurvePoints(o, r.k, &D, r.base, r.graph, params, nd, out, &failed)) return 0;
    return failed ? kx_ReportSupportError(o, failed) : KX_ERR_PROGRAM_MATH;
}

// The points of a relative curve: the base curve's points plus the
// displacements blended by the graph (one or two) or by B-splines of order
// k; 0, or 1 with *failed set to the graph or the base curve that failed.
int relativeBlend(const Relative &r, const s_Array *params, int nd, s_Array *out, kx_OBJ *failed) {
    // d caps the displacement at the point and first derivative, the two orders coef holds.
    const int lo = params->lower[0], hi = params->upper[0], d = nd > 1 ? 1 : nd;
    // Blending coefficients [t][i][0..d].
    KArray coef;
    kx_Redim(&coef, 3, lo, hi, 1, r.m, 0, 1);
    if (r.m <= 2) {
        KArray g;
        kx_Redim(&g, 2, lo, hi, 0, 1);
        if (isGiven(r.graph)) {
            if (!kx_Graph(r.graph, params, 1, &g)) {
                *failed = r.graph;
                return 1;
            }
        } else {
            // Without a graph, one point gets the constant weight 1, which translates the whole
            // base curve; two points get the weight t, a linear blend from the first to the
            // second.
            for (int i = lo; i <= hi; ++i) {
                kx::A2(&g, i, 0) = r.m == 1 ? 1.0 : kx::A1(params, i);
                kx::A2(&g, i, 1) = r.m == 1 ? 0.0 : 1.0;
            }
        }
        for (int i = lo; i <= hi; ++i) {
            const double w = kx::A2(&g, i, 0), w1 = kx::A2(&g, i, 1);
            if (r.m == 1) {
                kx::A3(&coef, i, 1, 0) = w;
                kx::A3(&coef, i, 1, 1) = w1;
            } else {
                // The two weights sum to 1 and their derivatives to 0, so equal displacements move
                // the curve rigidly. At t = 0.25 without a graph the weights are 0.75 and 0.25,
                // the derivatives -1 and 1.
                kx::A3(&coef, i, 1, 0) = 1 - w;
                kx::A3(&coef, i, 1, 1) = -w1;
                kx::A3(&coef, i, 2, 0) = w;
                kx::A3(&coef, i, 2, 1) = w1;
            }
        }
    } else {
        KArray knots;
        kx_Redim(&knots, 1, 1, r.k + r.m);
        kx_KNOTS(r.k, r.m, &knots);
        // An order 1 basis is piecewise constant, so no derivative is requested and its
        // coefficient is set to zero below.
        const int dd = r.k > 1 ? 1 : 0;
        KArray b;
        kx_Redim(&b, 3, lo, hi, 1, r.m, 0, dd);
        kx_BasisDerivsAtParams(r.k, r.m, &knots, params, dd, &b);
        for (int i = lo; i <= hi; ++i)
            for (int j = 1; j <= r.m; ++j) {
                kx::A3(&coef, i, j, 0) = kx::A3(&b, i, j, 0);
                kx::A3(&coef, i, j, 1) = dd ? kx::A3(&b, i, j, 1) : 0.0;
            }
    }
    // The base curve must be written to out first, because the loop below adds the displacements
    // onto those rows.
    if (!kx_Curve(r.base, params, 0, nd, out)) {
        *failed = r.base;
        return 1;
    }
    for (int i = lo; i <= hi; ++i)
        for (int j = 1; j <= r.m; ++j)
            for (int c = 1; c <= 3; ++c) {
                const double Dc = r.D[size_t(j - 1) * 3 + size_t(c - 1)];
                // With two points, no graph, D1 = (0, 0, 0) and D2 = (0, 4, 0), t = 0.25 adds 1 to
                // y and 4 to its derivative.
                kx::A3(out, i, 0, c) += kx::A3(&coef, i, j, 0) * Dc;
                if (d >= 1) kx::A3(out, i, 1, c) += kx::A3(&coef, i, j, 1) * Dc;
            }
    return 0;
}

} // namespace

extern "C" {

// Places each parameter at origin + s * direction, s being the interpolated arc length. Both
// tables must run from 0 to the same upper index, with at least two entries, sampled evenly over
// [tmin, tmax]. Returns 1 on success and 0 for arrays of the wrong shape.
int kx_ExpdCurvePoints(double tmin, double tmax, const s_Array *arcLength, const s_Array *speed,
                       const double origin[3], const double direction[3], const s_Array *params, int nd,
                       s_Array *out) {
    if (!arcLength || !speed || !origin || !direction || !params || !out || arcLength->nDim != 1 ||
        speed->nDim != 1 || arcLength->lower[0] != 0 || speed->lower[0] != 0 || arcLength->upper[0] < 1 ||
        speed->upper[0] != arcLength->upper[0] || params->nDim != 1 || out->nDim != 3)
        return 0;
    const int n = arcLength->upper[0];
    // The tables are read as plain double arrays, which is why a lower bound of 0 is demanded
    // above.
    const double *A = static_cast<const double *>(arcLength->data),
                 *v = static_cast<const double *>(speed->data);
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        const double t = kx::A1(params, i), s = interpTable(A, n, tmin, tmax, t),
                     sp = interpTable(v, n, tmin, tmax, t);
        for (int c = 1; c <= 3; ++c) {
            kx::A3(out, i, 0, c) = origin[c - 1] + s * direction[c - 1];
            // The derivative of arc length is the speed, so the tangent is the direction times the
            // interpolated speed.
            if (nd >= 1) kx::A3(out, i, 1, c) = sp * direction[c - 1];
        }
    }
    return 1;
}

// Blends displacements the caller has already computed; no control points are read here. With
// three or more rows the graph is ignored. failed may be null, and otherwise names the curve or
// graph that failed, staying null when the arguments are rejected.
int kx_BRelCurvePoints(kx_OBJ o, int order, const s_Array *displacements, kx_OBJ base, kx_OBJ graph,
                       const s_Array *params, int nd, s_Array *out, kx_OBJ *failed) {
    if (failed) *failed = nullptr;
    if (!displacements || displacements->nDim != 2 || displacements->lower[0] != 1 ||
        displacements->upper[0] < 1 || displacements->lower[1] != 1 || displacements->upper[1] < 3 ||
        !params || !out || !base)
        return 0;
    (void)o;
    Relative r;
    r.base = base;
    r.graph = graph;
    r.m = displacements->upper[0];
    r.k = std::max(1, std::min(order, r.m));
    r.D.assign(size_t(r.m) * 3, 0.0);
    for (int i = 1; i <= r.m; ++i)
        for (int c = 1; c <= 3; ++c)
            r.D[size_t(i - 1) * 3 + size_t(c - 1)] = kx::A2(displacements, i, c);
    kx_OBJ bad = nullptr;
    if (relativeBlend(r, params, nd, out, &bad)) {
        if (failed) *failed = bad;
        return 0;
    }
    return 1;
}

int kx_EvalExpdCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    int rc = dv::withDifferenceRows(o, params, nd, out, expandedPoints);
    // Breaks are stored on the object during its own evaluation and not for other queries. Each
    // break of the base curve becomes one at the same parameter and of the same order.
    if (!rc && evaluating(o)) {
        Expansion e;
        rc = readExpansion(o, e);
        const int nb = rc ? 0 : kx_NumCurveBreaks(e.base, -1);
        if (nb > 0) {
            KArray t, pts;
            kx_Redim(&t, 1, 1, nb);
            for (int k = 1; k <= nb; ++k)
                kx::A1(&t, k) = kx_GetCurveBreak(e.base, -1, k)->t;
            kx_Redim(&pts, 3, 1, nb, 0, 0, 1, 3);
            rc = expandedPoints(o, &t, 0, &pts);
            for (int k = 1; !rc && k <= nb; ++k) {
                const s_Break *b = kx_GetCurveBreak(e.base, -1, k);
                s_Break r{};
                r.t = b->t;
                r.order = b->order;
                r.dim = 3;
                // Straightening keeps the length of the one-sided tangents and drops their
                // direction. Left (3, 4, 0) and right (0, 0, 5) both have length 5, so both sides
                // become 5 * V and the corner disappears; a jump in speed remains.
                const double sl =
                    std::sqrt(b->left[0] * b->left[0] + b->left[1] * b->left[1] + b->left[2] * b->left[2]);
                const double sr = std::sqrt(b->right[0] * b->right[0] + b->right[1] * b->right[1] +
                                            b->right[2] * b->right[2]);
                for (int c = 0; c < 3; ++c) {
                    r.value[c] = kx::A3(&pts, k, 0, c + 1);
                    r.left[c] = e.V[c] * sl;
                    r.right[c] = e.V[c] * sr;
                }
                kx_AppendCurveBreak(o, &r);
            }
        }
    }
    if (rc) {
        errorIfEvaluating(o, rc);
        return 0;
    }
    return 1;
}

// Evaluates the points, then collects the breaks of the graph and the base curve in one list and
// samples the relative curve there. Returns 1 on success, 0 on failure.
int kx_EvalBRelCurve(kx_OBJ o, const s_Array *params, int nd, s_Array *out) {
    if (!o || o == kx_INVALIDOBJECT) return 0;
    int rc = dv::withDifferenceRows(o, params, nd, out, relativePoints);
    if (!rc && evaluating(o)) {
        Relative r;
        // The base and graph are enough to gather the break parameters; relativePoints reads the
        // displacements itself when the breaks are sampled.
        r.base = unrealSup(o, 1);
        r.graph = unrealSup(o, 2);
        dv::BreakList b;
        if (isGiven(r.graph) && !kx_GetGraphBreaks(r.graph, &b.t, &b.level))
            rc = kx_ReportSupportError(o, r.graph);
        // A graph failure sets nb to 0, which skips the merging and leaves rc to reach the error
        // exit.
        const int nb = rc ? 0 : kx_NumCurveBreaks(r.base, -1);
        for (int k = 1; k <= nb; ++k) {
            const s_Break *sb = kx_GetCurveBreak(r.base, -1, k);
            if (sb) kx_InsertBreakParam(&b.t, &b.level, sb->t, sb->order, 1e-8);
        }
        if (!rc) rc = dv::storeSampledBreaks(o, b, relativePoints);
    }
    if (rc) {
        errorIfEvaluating(o, rc);
        return 0;
    }
    return 1;
}

} // extern "C"
