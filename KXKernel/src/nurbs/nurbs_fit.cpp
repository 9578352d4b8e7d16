// Least-squares B-spline curve fitting with fixed end control points: the
// banded normal equations, the fit operators at uniform and given
// parameters, the fit of a sample row, the search for a control-point count,
// the chord-and-curvature parameterised fit, parameters equidistributed in a
// knot density, and knot fixing.
#include "kxkernel/error_codes.h"
#include "kxkernel/fit.h"
#include "kxkernel/solvers.h"
#include "math/work_progress.h"
#include "nurbs/nurbs_fit_lsq.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace kx::nurbs {

namespace {
// Null means that reports are dropped. The pointer is shared by all callers of this translation
// unit, and the last one set wins.
AssertReporter assertReporter = nullptr;
} // namespace

// Passing null switches the reports off again.
void SetAssertReporter(AssertReporter reporter) { assertReporter = reporter; }

// Reporting does not stop the caller: control comes back here, so each caller must still refuse or
// correct the bad argument itself.
void ReportAssertion(const char *expression, const char *file, int line) {
    if (assertReporter) assertReporter(expression, file, line);
}

namespace {

// Basis values of the samples, span by span: the reciprocal knot spans of
// the recursion depend on the span only, so they are taken once per span
// (samples come in parameter order, many to a span) and the recursion runs
// without a division.
template <int K>
void basisRowsFixed(const Vec1 &tv, int k, int m, const double *t, int count, int *first, double *vals) {
    // K > 0 fixes the order at compile time, so the loops have constant bounds and the buffers
    // their exact size. K = 0 takes the order from the argument k and gives the buffers room for
    // order 16, which is the limit build() tests before it comes here.
    if constexpr (K > 0) k = K;
    constexpr int MK = K > 0 ? K : 16;
    const int p = k - 1;
    double inv[MK * MK] = {};
    int cached = -1;
    for (int r = 0; r < count; ++r) {
        const double x = t[r];
        const int l = findSpan(tv, k, m, x);
        if (l != cached) {
            for (int j = 1; j <= p; ++j)
                for (int q = 0; q < j; ++q) {
                    // This is the sum right[q + 1] + left[j - q] of the recursion below, in which
                    // x cancels; that is why it can be cached per span. For a repeated knot the
                    // span is 0 and its reciprocal is set to 0, so the term drops out instead of
                    // dividing by zero.
                    const double den = tv[l + q + 1] - tv[l + q + 1 - j];
                    inv[j * k + q] = den != 0.0 ? 1.0 / den : 0.0;
                }
            cached = l;
        }
        double *v = vals + size_t(r) * k;
        double left[MK], right[MK];
        v[0] = 1.0;
        // Each pass raises the degree by one in place: v[0..j-1] hold the values of degree j - 1
        // on entry and v[0..j] those of degree j on exit. The variable saved carries the part of
        // the old v[q] that belongs to the next function, since v[q] itself is overwritten.
        for (int j = 1; j <= p; ++j) {
            left[j] = x - tv[l + 1 - j];
            right[j] = tv[l + j] - x;
            double saved = 0.0;
            for (int q = 0; q < j; ++q) {
                const double tmp = v[q] * inv[j * k + q];
                v[q] = saved + right[q + 1] * tmp;
                saved = left[j - q] * tmp;
            }
            v[j] = saved;
        }
        // Rounding residue becomes an exact zero, which the matrix code relies on when it skips
        // entries by comparing with 0.0. The negated comparison also turns a NaN into 0.
        for (int q = 0; q < k; ++q)
            if (!(std::fabs(v[q]) > 1e-12)) v[q] = 0.0;
        // Function numbers are 1-based. With k = 4, span l = 4 gives functions 1 to 4 and l = 6
        // gives 3 to 6.
        first[r] = l - k + 1;
    }
}

} // namespace

// Fills one row per parameter: the k values of row r start at vals[r * k] and belong to the
// functions first[r] to first[r] + k - 1. Rows are numbered from 0 whatever sample index the
// caller uses, so callers with an extra leading sample must add their own offset.
void BasisRows::build(int m_, int k_, const s_Array *knots, const double *t, int count) {
    m = m_;
    k = k_;
    first.assign(size_t(count), 0);
    vals.assign(size_t(count) * size_t(k), 0.0);
    const Vec1 tv(knots);
    // Orders 4 and 3 get their own instances. Raising the limit of 16 below needs the same change
    // to the buffer size MK in basisRowsFixed.
    if (k == 4) return basisRowsFixed<4>(tv, k, m, t, count, first.data(), vals.data());
    if (k == 3) return basisRowsFixed<3>(tv, k, m, t, count, first.data(), vals.data());
    if (k <= 16) return basisRowsFixed<0>(tv, k, m, t, count, first.data(), vals.data());
    for (int r = 0; r < count; ++r) {
        const int l = findSpan(tv, k, m, t[r]);
        double *v = &vals[size_t(r) * k];
        basisValues(tv, k, l, t[r], v);
        for (int q = 0; q < k; ++q)
            if (!(std::fabs(v[q]) > 1e-12)) v[q] = 0.0;
        first[size_t(r)] = l - k + 1;
    }
}

// Builds the normal equations of the chosen rows for functions 2 to m - 1 and factors them in
// place. Functions 1 and m are left out because their control points are given. The basis is kept
// by pointer, so it must outlive later solves and must not be rebuilt between them.
bool EndFixedLSQ::factor(const BasisRows &basis, const std::vector<int> &rows) {
    B_ = &basis;
    rows_ = rows;
    m_ = basis.m;
    k_ = basis.k;
    // Two functions share a row only when their numbers differ by less than k, so a matrix row has
    // at most k - 1 entries on either side of the diagonal.
    w_ = 2 * k_ - 1;
    const int u = m_ - 2;
    band_.assign(size_t(std::max(u, 0)) * size_t(w_), 0.0);
    // With two control points or fewer nothing is unknown, and an empty system counts as factored.
    if (u <= 0) return true;
    for (int r : rows_) {
        const int f = basis.first[size_t(r)];
        const double *v = &basis.vals[size_t(r) * k_];
        // Unknown i stands for function i + 2, hence the shift by 2. For m = 10 and k = 4 this
        // branch takes f = 2 to 6; f = 1 touches the fixed first function and f = 7 the fixed last
        // one.
        if (f >= 2 && f + k_ - 1 <= m_ - 1) {
            // Every function of the row is an unknown: no range checks.
            double *row = &band_[size_t(f - 2) * size_t(w_) + size_t(k_ - 1)];
            // The pointer sits on the diagonal of the current matrix row, at offset k - 1 of its
            // band, so b - a is the distance from the diagonal. The step of 7 is w_ for order 4.
            if (k_ == 4) {
                for (int a = 0; a < 4; ++a, row += 7)
                    for (int b = 0; b < 4; ++b)
                        row[b - a] += v[a] * v[b];
            } else
                for (int a = 0; a < k_; ++a, row += w_)
                    for (int b = 0; b < k_; ++b)
                        row[b - a] += v[a] * v[b];
            continue;
        }
        // Rows that touch an end function add only their products between unknowns. The share of
        // the fixed end points belongs on the right-hand side.
        for (int a = 0; a < k_; ++a) {
            const int ia = f + a - 2;
            if (ia < 0 || ia >= u || v[a] == 0.0) continue;
            for (int b = 0; b < k_; ++b) {
                const int ib = f + b - 2;
                if (ib < 0 || ib >= u) continue;
                at(ia, ib) += v[a] * v[b];
            }
        }
    }
    // Elimination goes without row exchanges. The matrix is a sum of products v v^T, symmetric
    // with no negative direction, so its diagonal pivots serve, and without exchanges the fill
    // stays inside the band.
    const int h = k_ - 1;
    for (int p = 0; p < u; ++p) {
        const double piv = at(p, p);
        // A pivot this small means that the samples do not determine some control point, for
        // example when no chosen row touches its function. The negated test also rejects a NaN
        // pivot.
        if (!(std::fabs(piv) >= kx_TINY)) return false;
        const int e = std::min(p + h, u - 1);
        for (int i = p + 1; i <= e; ++i) {
            const double l = at(i, p) / piv;
            // The multiplier takes the place of the entry it eliminates, so the band ends up
            // holding both factors. The unit diagonal of the lower one is implied, and backSolve()
            // relies on this layout.
            at(i, p) = l;
            if (l == 0.0) continue;
            for (int j = p + 1; j <= e; ++j)
                at(i, j) -= l * at(p, j);
        }
    }
    return true;
}

// Solves in place: x enters as the right-hand side and leaves as the unknowns. The first loop
// undoes the stored multipliers from the top down, the second divides by the upper factor from the
// bottom up. It needs a factor() that returned true, since the pivots are used as divisors here.
void EndFixedLSQ::backSolve(double *x) const {
    const int u = m_ - 2, h = k_ - 1;
    for (int i = 0; i < u; ++i)
        for (int j = std::max(0, i - h); j < i; ++j)
            x[i] -= at(i, j) * x[j];
    for (int i = u - 1; i >= 0; --i) {
        for (int j = i + 1; j <= std::min(i + h, u - 1); ++j)
            x[i] -= at(i, j) * x[j];
        x[i] /= at(i, i);
    }
}

// Gives the change of every unknown control point when sample r rises by one. The right-hand side
// of the normal equations is then just row r of the basis, cut down to the unknown functions. The
// index r counts basis rows, not positions in the list passed to factor().
void EndFixedLSQ::unitColumn(int r, double *x) const {
    const int u = m_ - 2;
    for (int i = 0; i < u; ++i)
        x[i] = 0.0;
    const int f = B_->first[size_t(r)];
    for (int j = 0; j < k_; ++j) {
        const int i = f + j - 2;
        if (i >= 0 && i < u) x[i] = B_->vals[size_t(r) * k_ + size_t(j)];
    }
    backSolve(x);
}

} // namespace kx::nurbs

using kx::nurbs::BasisRows;
using kx::nurbs::EndFixedLSQ;

namespace {

// A null or non-1-D array counts as 0 knots, so the callers' length tests reject it without a
// separate check.
int knotCount(const s_Array *knots) {
    return knots && knots->nDim == 1 ? knots->upper[0] - knots->lower[0] + 1 : 0;
}

// True when the 2-D array holds rows lo..hi and columns 1..d.
bool holds2(const s_Array *a, int lo, int hi, int d) {
    return a && a->nDim == 2 && a->lower[0] <= lo && a->upper[0] >= hi && a->lower[1] <= 1 &&
           a->upper[1] >= d;
}

// The fitting rows of a uniform row with n intervals and e extra samples at
// each end: indices into a BasisRows built over samples -e..n+e (index j + e).
std::vector<int> uniformFitRows(int n, int e) {
    // Samples 0 and n are left out because the end control points take their place. With n = 4 and
    // e = 1 the basis has rows 0 to 6 for samples -1 to 5, and the list is 0, 2, 3, 4, 6.
    std::vector<int> rows;
    if (e == 1) rows.push_back(0); // sample -1
    for (int j = 1; j <= n - 1; ++j)
        rows.push_back(j + e);
    if (e == 1) rows.push_back(n + 2); // sample n + 1
    return rows;
}

// The uniform parameters j/n for j = -e..n+e.
std::vector<double> uniformParams(int n, int e) {
    // With e = 1 the first and last values lie outside 0..1: n = 4 gives -0.25, 0, 0.25, 0.5,
    // 0.75, 1, 1.25.
    std::vector<double> t;
    for (int j = -e; j <= n + e; ++j)
        t.push_back(double(j) / n);
    return t;
}

} // namespace

extern "C" {

// Returns 0 on success and 1 on failure, the reverse of kx_BSplineFitMatrixAt. B and F may each be
// null; otherwise the caller must have sized them, B for rows -e..n+e and columns 1..m, F for rows
// 1..m-2 and columns 1-e..n+e-1. After a singular system B is already filled while F stays zero.
int kx_BSplineFitMatrix(int n, int e, int m, int k, const s_Array *knots, s_Array *B, s_Array *F) {
    if (F) kx_ZeroArray(F);
    if (n < 1 || (e != 0 && e != 1) || m < 3 || k < 1 || k > m || knotCount(knots) < m + k) return 1;
    const std::vector<double> t = uniformParams(n, e);
    BasisRows basis;
    basis.build(m, k, knots, t.data(), int(t.size()));
    if (B) {
        kx_ZeroArray(B);
        for (int j = -e; j <= n + e; ++j)
            for (int q = 0; q < k; ++q) {
                const double v = basis.vals[size_t(j + e) * k + size_t(q)];
                if (v != 0.0) kx::A2(B, j, basis.first[size_t(j + e)] + q) = v;
            }
    }
    const std::vector<int> rows = uniformFitRows(n, e);
    EndFixedLSQ lsq;
    if (!lsq.factor(basis, rows)) return 1;
    // Each column of F is the response of the interior control points to one fitted sample. It
    // applies to samples from which the share of the two end control points has been taken away,
    // since those functions are not among the unknowns.
    if (F) {
        std::vector<double> x(size_t(m - 2));
        for (int c = 1 - e; c <= n + e - 1; ++c) {
            // With e = 1 the columns 0 and n would belong to the end samples, which are not
            // fitted, so they carry the extra samples instead. For n = 4, column 0 holds sample -1
            // (basis row 0), column 4 holds sample 5 (row 6), and column 2 holds sample 2 (row 3).
            const int sample = (e == 1 && c == 0) ? -1 : (e == 1 && c == n) ? n + 1 : c;
            lsq.unitColumn(sample + e, x.data());
            for (int i = 1; i <= m - 2; ++i)
                kx::A2(F, i, c) = x[size_t(i - 1)];
        }
    }
    return 0;
}

// Returns 1 on success and 0 on failure. Unlike the uniform version it sizes B and L itself,
// keeping the index range of t: B has a row per parameter, L a column per interior parameter.
int kx_BSplineFitMatrixAt(const s_Array *t, int n, int k, const s_Array *knots, s_Array *B, s_Array *L) {
    if (!t || t->nDim != 1 || n < 3 || k < 1 || k > n || knotCount(knots) < n + k) return 0;
    const int lb = t->lower[0], ub = t->upper[0];
    // At least three parameters are needed, as the first and last are not fitted and one must
    // remain between them.
    if (ub - lb < 2) return 0;
    const int count = ub - lb + 1;
    const double *tp = static_cast<const double *>(t->data);
    BasisRows basis;
    basis.build(n, k, knots, tp, count);
    if (kx_Redim(B, 2, lb, ub, 1, n) != 0 || kx_Redim(L, 2, 1, n - 2, lb + 1, ub - 1) != 0) return 0;
    kx_ZeroArray(B);
    kx_ZeroArray(L);
    for (int r = 0; r < count; ++r)
        for (int q = 0; q < k; ++q) {
            const double v = basis.vals[size_t(r) * k + size_t(q)];
            if (v != 0.0) kx::A2(B, lb + r, basis.first[size_t(r)] + q) = v;
        }
    std::vector<int> rows;
    for (int r = 1; r < count - 1; ++r)
        rows.push_back(r);
    EndFixedLSQ lsq;
    if (!lsq.factor(basis, rows)) return 0;
    std::vector<double> x(size_t(n - 2));
    for (int r = 1; r < count - 1; ++r) {
        lsq.unitColumn(r, x.data());
        for (int i = 1; i <= n - 2; ++i)
            kx::A2(L, i, lb + r) = x[size_t(i - 1)];
    }
    return 1;
}

// Reads g as a running integral: on piece p, coefs(1, p) is the integral up to its left break and
// coefs(2, p) the constant density. The parameters are placed so that equal shares of the total
// lie between neighbours. For breaks 0, 1, 2 with densities 1 and 3 and m = 4, the total is 4, the
// share 1, and the result 0, 1, 1.333, 1.667, 2.
void kx_EquidistributeParams(const PPSpline *g, int m, s_Array *params) {
    if (m < 1 || kx_Redim(params, 1, 0, m) != 0) return;
    const int P = g->nPieces;
    const s_Array *b = &g->breaks;
    const double x0 = kx::A1(b, 0), xP = kx::A1(b, P);
    // The even spacing is written first because it is the answer whenever the density cannot be
    // used, and because its two end values are kept in all cases.
    for (int j = 0; j <= m; ++j)
        kx::A1(params, j) = x0 + (xP - x0) * j / m;
    if (P < 1) return;
    auto integralAt = [&](int p) { // the integral at break p (0..P)
        if (p < P) return kx::A2(&g->coefs, 1, p + 1);
        // No piece starts at the last break, so its integral is carried on from the last piece.
        return kx::A2(&g->coefs, 1, P) + kx::A2(&g->coefs, 2, P) * (xP - kx::A1(b, P - 1));
    };
    const double h = integralAt(P) / m;
    // A total that is zero, negative or NaN leaves the even spacing in place.
    if (!(h > 0.0)) return;
    int i = 1;
    for (int j = 2; j <= m; ++j) {
        const double tau = h * (j - 1);
        // The targets rise with j, so i never has to move back, and one sweep over the pieces
        // serves all parameters.
        while (i < P && integralAt(i) < tau)
            ++i;
        // Within piece i the integral is linear, so the target is found by one division. A piece
        // without density offers no such point and gives its midpoint.
        const double dens = kx::A2(&g->coefs, 2, i);
        const double a = kx::A1(b, i - 1);
        kx::A1(params, j - 1) = dens != 0.0 ? a + (tau - integralAt(i - 1)) / dens : 0.5 * (a + kx::A1(b, i));
    }
}

// Fits m control points to the rows of P at parameters j / n and measures the result. The first
// row index tells the layout: 0 for plain samples, -1 for one extra sample beyond each end.
// Returns 1 on success. On failure it returns 0 with dev zeroed and C and rms untouched, as both
// are written only after the last check.
int kx_BCurveFit(const s_Array *P, int m, int k, const s_Array *knots, s_Array *C, double *rms, double *dev) {
    if (dev) dev[0] = dev[1] = 0.0;
    if (!P || P->nDim != 2) return 0;
    const int e = P->lower[0] == -1 ? 1 : 0;
    if (!e && P->lower[0] != 0) return 0;
    const int n = P->upper[0] - e;
    const int d = P->upper[1];
    if (n < 1 || d < 1 || d > 3 || P->lower[1] > 1 || m < 2 || k < 1 || k > m || knotCount(knots) < m + k ||
        !holds2(C, 1, m, d))
        return 0;
    const std::vector<double> t = uniformParams(n, e);
    BasisRows basis;
    basis.build(m, k, knots, t.data(), int(t.size()));
    auto sample = [&](int j, int c) { return kx::A2(P, j, c); };
    std::vector<double> ctrl(size_t(m) * d);
    // Nothing can be solved when there is no interior control point, or no sample to fit, as with
    // n = 1 and e = 0.
    const bool linear = m < 3 || n + e - 1 < 1 - e;
    if (!linear) {
        EndFixedLSQ lsq;
        // The extra samples take part in the fit but not in the deviation measured further down.
        if (!lsq.factor(basis, uniformFitRows(n, e))) return 0;
        std::vector<double> x(size_t(m - 2) * d);
        double c1[3], cm[3];
        for (int c = 0; c < d; ++c) {
            c1[c] = sample(0, c + 1);
            cm[c] = sample(n, c + 1);
        }
        // Rows of the sample array are contiguous: read them directly.
        const double *pd = static_cast<const double *>(P->data);
        // Basis row r and stored row r are the same sample, because both start at sample -e; pcol1
        // skips columns stored before column 1.
        const long pstride = P->upper[1] - P->lower[1] + 1, pcol1 = 1 - P->lower[1];
        lsq.solveColumns([&](int r, int c) { return pd[long(r) * pstride + pcol1 + c]; }, d, c1, cm,
                         x.data());
        for (int c = 0; c < d; ++c) {
            ctrl[size_t(c)] = c1[c];
            for (int i = 2; i <= m - 1; ++i)
                ctrl[size_t(i - 1) * d + size_t(c)] = x[size_t(c) * (m - 2) + size_t(i - 2)];
            ctrl[size_t(m - 1) * d + size_t(c)] = cm[c];
        }
    } else {
        // The chord: interior control points (when any) on the chord at their
        // Greville abscissae, so the curve is the straight segment.
        const double a = kx::A1(knots, knots->lower[0] + k - 1), b = kx::A1(knots, knots->lower[0] + m);
        for (int i = 1; i <= m; ++i) {
            double g = 0.0;
            if (i == m)
                g = 1.0;
            else if (i > 1 && b > a) {
                // The abscissa of point i is the mean of its k - 1 inner knots, scaled to 0..1.
                // For k = 4, m = 5 and knots 0 0 0 0 0.5 1 1 1 1 the points get 0, 1/6, 1/2, 5/6
                // and 1.
                for (int q = 1; q < k; ++q)
                    g += kx::A1(knots, knots->lower[0] + i + q - 1);
                g = (g / std::max(k - 1, 1) - a) / (b - a);
            }
            for (int c = 1; c <= d; ++c)
                ctrl[size_t(i - 1) * d + size_t(c - 1)] = sample(0, c) + g * (sample(n, c) - sample(0, c));
        }
    }
    // Deviation over the real samples 0..n.
    double total = 0.0, big = 0.0, bigT = 0.0;
    const double *p0 = static_cast<const double *>(P->data);
    const long stride = P->upper[1] - P->lower[1] + 1, col1 = 1 - P->lower[1];
    const int kb = m == 2 ? 2 : k; // the linear pair for two control points
    std::vector<double> lin;
    if (m == 2)
        for (double x : t) {
            lin.push_back(1 - x);
            lin.push_back(x);
        }
    const double *vals = m == 2 ? lin.data() : basis.vals.data();
    // The two arguments carry order and dimension as types, so the common cases run with constant
    // loop bounds; 0 means that the value is taken at run time.
    auto measure = [&](auto K, auto D) {
        constexpr int KK = decltype(K)::value, DD = decltype(D)::value;
        const int kk = KK > 0 ? KK : kb, dd = DD > 0 ? DD : d;
        for (int j = 0; j <= n; ++j) {
            const int r = j + e;
            const double *pj = p0 + long(r) * stride + col1;
            const double *v = vals + size_t(r) * kk;
            const double *cf = &ctrl[size_t(m == 2 ? 0 : basis.first[size_t(r)] - 1) * dd];
            double e2 = 0.0;
            for (int c = 0; c < dd; ++c) {
                double s = 0.0;
                for (int q = 0; q < kk; ++q)
                    s += v[q] * cf[q * dd + c];
                const double ec = s - pj[c];
                e2 += ec * ec;
            }
            total += e2;
            // The strict comparison keeps the first of several equally distant samples.
            if (e2 > big) {
                big = e2;
                bigT = t[size_t(r)];
            }
        }
    };
    if (kb == 4 && d == 3)
        measure(std::integral_constant<int, 4>(), std::integral_constant<int, 3>());
    else if (kb == 4 && d == 2)
        measure(std::integral_constant<int, 4>(), std::integral_constant<int, 2>());
    else
        measure(std::integral_constant<int, 0>(), std::integral_constant<int, 0>());
    // A sample that is not a finite number leaves no fit to speak of: the
    // fit fails rather than report a deviation of 0.
    if (!std::isfinite(total)) return 0;
    for (int i = 1; i <= m; ++i)
        for (int c = 1; c <= d; ++c)
            kx::A2(C, i, c) = ctrl[size_t(i - 1) * d + size_t(c - 1)];
    // The mean runs over all n + 1 real samples, the two interpolated ends included.
    const double mean = total / (n + 1);
    if (rms) *rms = mean > 0.0 ? std::sqrt(mean) : 0.0;
    if (dev) {
        dev[0] = big > 0.0 ? std::sqrt(big) : 0.0;
        dev[1] = big > 0.0 ? bigT : 0.0;
    }
    return 1;
}

// Tries control-point counts from nvstart upwards until the rms deviation is within tol, or up to
// nvlim when goOn is set. The curve is the last fit made and is handed out even when the code says
// that the tolerance was not met; the code is 0 when it was. If no fit came about, curve is not
// touched.
int kx_SeekNUBCurveFit(const s_Array *pts, int e, double tol, int ko, int nvstart, int nvlim, int goOn,
                       int uniform, const s_Array *knots, NURBCurve *curve, double *rms, double *dev) {
    if (rms) *rms = 0.0;
    if (dev) dev[0] = dev[1] = 0.0;
    // A count below the order cannot be fitted: reported and refused. A
    // limit below the first count is reported, and the first count is
    // tried alone.
    if (nvstart < ko) kx::nurbs::ReportAssertion("nvstart >= ko", "kxnurbs", __LINE__);
    if (nvlim < nvstart) {
        kx::nurbs::ReportAssertion("nvlim >= nvstart", "kxnurbs", __LINE__);
        nvlim = nvstart;
    }
    if (!pts || pts->nDim != 2 || (e != 0 && e != 1) || ko < 1 || nvstart < ko)
        return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    if (knots) {
        const int nk = knotCount(knots);
        if (nk < ko + nvstart) return KX_ERR_NURB_TOO_FEW_KNOTS;
        if (nk > ko + nvstart) return KX_ERR_NURB_TOO_MANY_KNOTS;
        nvlim = nvstart; // a given vector fixes the count
    }
    const int lb = pts->lower[0], ub = pts->upper[0];
    const int dim = pts->upper[1];
    const int R = ub - lb + 1;
    const int intervals = (ub - lb) - 2 * e;
    if (R < nvstart || intervals < 1 || dim < 1 || dim > 3) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    // There is no use in more control points than samples. With 13 samples a larger limit becomes
    // 13 for order 3 and up, and 12 for orders 1 and 2. The lowered limit can fall below nvstart,
    // hence the second test.
    if (R < nvlim) nvlim = ko > 2 ? R : R - 1;
    if (nvlim < nvstart) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;

    // The fit reads a row whose first index says whether it is extended.
    s_Array row;
    kx_InitializeArray(&row, kx_ARRAY_REAL);
    const s_Array *P = pts;
    // Rows are renumbered to start at -e only when they do not already. With rows 1..13 and e = 1
    // the copy runs from -1 to 11, which kx_BCurveFit reads as 10 intervals plus an extra sample
    // at each end.
    if (lb != -e) {
        if (kx_Redim(&row, 2, -e, ub - lb - e, 1, dim) != 0) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
        for (int j = lb; j <= ub; ++j)
            for (int c = 1; c <= dim; ++c)
                kx::A2(&row, j - lb - e, c) = kx::A2(pts, j, c);
        P = &row;
    }
    s_Array kn, C;
    kx_InitializeArray(&kn, kx_ARRAY_REAL);
    kx_InitializeArray(&C, kx_ARRAY_REAL);
    NURBCurve fit;
    kx_InitializeNURBCurve(&fit);
    int code = KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    double lastRms = 0.0, lastDev[2] = {0.0, 0.0};
    bool any = false;
    // Each trial fits every sample to i control points: their product is
    // the work counted for the host's progress record. A stop gives no fit.
    kxi::ProgressMeter meter(size_t(1) << 20);
    // The loop is left only by break, so every outcome reaches the release of the local arrays at
    // the end.
    for (int i = nvstart;; ++i) {
        if (meter.add(size_t(R) * size_t(i))) {
            any = false;
            code = KX_ERR_EVALUATION_STOPPED;
            break;
        }
        if (knots)
            kx::CopyReals(&kn, knots);
        else if (i == nvstart || uniform) {
            kx_Redim(&kn, 1, 1, ko + i);
            kx_KNOTS(ko, i, &kn);
        } else {
            // The new knots are derived from the previous fit, so this branch needs a first trial
            // on the regular vector. Order ko with i control points has i - ko + 1 spans: 4 for ko
            // = 4 and i = 7.
            kx_NewKnots(&fit, i - ko + 1, intervals, &kn);
            // When the new knots do not pass the test, the search ends and the previous fit is
            // still copied out, because any stays true.
            if (!kx_DeBoorTestUniform(ko, i, &kn, intervals)) {
                code = KX_ERR_SPECIFIED_TOLERANCE_NOT_MET;
                break;
            }
        }
        if (kx_Redim(&C, 2, 1, i, 1, dim) != 0) break;
        double r = 0.0, dv[2];
        if (!kx_BCurveFit(P, i, ko, &kn, &C, &r, dv)) {
            // A singular later trial ends the search with the last fit made.
            if (!any) code = KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
            break;
        }
        fit.order = ko;
        fit.nv = i;
        fit.dim = dim;
        kx::CopyReals(&fit.knots, &kn);
        kx::CopyReals(&fit.ctrlPts, &C);
        kx_Redim(&fit.weights, 1, 1, i);
        for (int q = 1; q <= i; ++q)
            kx::A1(&fit.weights, q) = 1.0;
        fit.unif_wts = 1;
        fit.unif_knots = kx_AreKnotsUniform(ko, i, 1, 1e-6, &kn);
        any = true;
        lastRms = r;
        lastDev[0] = dv[0];
        lastDev[1] = dv[1];
        code = lastRms > tol ? KX_ERR_SPECIFIED_TOLERANCE_NOT_MET : 0;
        // At nvlim the loop ends whatever the deviation. A given knot vector has set nvlim to
        // nvstart, so it gets exactly one trial.
        if (!((goOn || lastRms > tol) && i < nvlim)) break;
    }
    if (any) {
        kx_CopyNURBCurve(curve, &fit);
        if (rms) *rms = lastRms;
        if (dev) {
            dev[0] = lastDev[0];
            dev[1] = lastDev[1];
        }
    }
    kx_DeallocateNURBCurve(&fit);
    kx_Redim(&kn, 0);
    kx_Redim(&C, 0);
    kx_Redim(&row, 0);
    return code;
}

} // extern "C"

namespace {

// Refines the polyline through pts into closely spaced working points, gives them parameters that
// grow faster where the line bends, and fits n control points to them. Returns 0 or an error code;
// C, dev and rms are written only on success.
int irregularBSFit(const s_Array *pts, int k, int n, s_Array *C, double *dev, double *rms) {
    if (!pts || pts->nDim != 2 || pts->lower[0] != 0 || pts->lower[1] > 1)
        return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    const int d = pts->upper[1], N = pts->upper[0];
    // Points of one column are fitted as points on the x axis; more than
    // three columns have no place among the working points' coordinates.
    if (d != 2 && d != 3) kx::nurbs::ReportAssertion("k9 == 2 || k9 == 3", "3DBSFIT", __LINE__);
    if (d < 1 || d > 3 || N < 1 || k < 1 || n < 2 || k > n) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    auto P = [&](int i, int c) { return kx::A2(pts, i, c); };
    // Chords and the spacing of the working points.
    std::vector<double> chord(size_t(N) + 1, 0.0);
    double L = 0.0;
    for (int i = 1; i <= N; ++i) {
        double s = 0.0;
        for (int c = 1; c <= d; ++c)
            s += (P(i, c) - P(i - 1, c)) * (P(i, c) - P(i - 1, c));
        chord[size_t(i)] = std::sqrt(s);
        L += chord[size_t(i)];
    }
    // Coincident points, also up to their rounding: chords within 1e-12 of
    // the points' size (their extent and distance from the origin).
    double size = 0.0;
    for (int i = 0; i <= N; ++i)
        for (int c = 1; c <= d; ++c) size = std::max(size, std::fabs(P(i, c)));
    if (!(L > 1e-12 * size)) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    // Aims at no fewer than about four working points per knot span. For L = 12, k = 4 and n = 7
    // there are 4 spans and h = 0.75, so a chord of length 2 is cut into 3 pieces.
    const double h = 0.25 * L / (n - k + 1);
    std::vector<double> Q; // working points, 3 coordinates each (0 for planar data)
    std::vector<double> arc;
    auto push = [&](const double *p, double a) {
        Q.insert(Q.end(), p, p + 3);
        arc.push_back(a);
    };
    {
        double p0[3] = {0.0, 0.0, 0.0};
        for (int c = 1; c <= d; ++c)
            p0[c - 1] = P(0, c);
        push(p0, 0.0);
    }
    for (int i = 1; i <= N; ++i) {
        // At least one piece is kept, so a repeated point stays in the list with a step of length
        // 0.
        const int mi = std::max(1, int(std::ceil(chord[size_t(i)] / h)));
        for (int s = 1; s <= mi; ++s) {
            const double f = double(s) / mi;
            double p[3] = {0, 0, 0};
            for (int c = 1; c <= d; ++c)
                p[c - 1] = P(i - 1, c) * (1 - f) + P(i, c) * f;
            push(p, chord[size_t(i)] / mi);
        }
    }
    const int M = int(arc.size()) - 1;
    auto q = [&](int j) { return &Q[size_t(j) * 3]; };
    // Curvature at the interior working points.
    std::vector<double> kappa(size_t(M) + 1, 0.0);
    for (int j = 1; j <= M - 1; ++j) {
        double e1[3], e2[3], e3[3];
        for (int c = 0; c < 3; ++c) {
            e1[c] = q(j)[c] - q(j - 1)[c];
            e2[c] = q(j + 1)[c] - q(j)[c];
            e3[c] = q(j + 1)[c] - q(j - 1)[c];
        }
        // Twice the cross product over the product of the three side lengths is the reciprocal
        // radius of the circle through the points. For (1,0), (0,1), (-1,0) the cross product is 2
        // and the sides are √2, √2 and 2, which gives 4 / 4 = 1.
        const double cx = e1[1] * e2[2] - e1[2] * e2[1], cy = e1[2] * e2[0] - e1[0] * e2[2],
                     cz = e1[0] * e2[1] - e1[1] * e2[0];
        const double n1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
        const double n2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
        const double n3 = std::sqrt(e3[0] * e3[0] + e3[1] * e3[1] + e3[2] * e3[2]);
        const double den = n1 * n2 * n3;
        // Coincident neighbours: no curvature measured there.
        kappa[size_t(j)] = den > 0.0 ? 2.0 * std::sqrt(cx * cx + cy * cy + cz * cz) / den : 0.0;
    }
    std::vector<double> tau(size_t(M) + 1, 0.0);
    for (int j = 1; j <= M; ++j) {
        // The ends have no curvature of their own and borrow that of the nearest interior point.
        const double ka = M >= 2 ? kappa[size_t(std::max(j - 1, 1))] : 0.0;
        const double kb = M >= 2 ? kappa[size_t(std::min(j, M - 1))] : 0.0;
        // Multiplying the curvature by L makes the weight independent of the data's scale. With L
        // = 12 and 0.5 at both ends of a step the root is 2, so the step takes twice the parameter
        // length it would have on a straight part.
        tau[size_t(j)] = tau[size_t(j - 1)] + arc[size_t(j)] * std::sqrt(1.0 + L * (ka + kb) / 4.0);
    }
    // The divisor is the last element, so the order matters: it must be scaled last, when it
    // becomes 1. It is positive, since every weight is at least 1 and L is positive.
    for (int j = 1; j <= M; ++j)
        tau[size_t(j)] /= tau[size_t(M)];

    s_Array knots;
    kx_InitializeArray(&knots, kx_ARRAY_REAL);
    if (kx_Redim(&knots, 1, 1, k + n) != 0) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    kx_KNOTS(k, n, &knots);
    std::vector<double> ctrl(size_t(n) * d);
    for (int c = 0; c < d; ++c) {
        ctrl[size_t(c)] = q(0)[c];
        ctrl[size_t(n - 1) * d + size_t(c)] = q(M)[c];
    }
    BasisRows basis;
    if (n >= 3) {
        basis.build(n, k, &knots, tau.data(), M + 1);
        std::vector<int> rows;
        for (int j = 1; j <= M - 1; ++j)
            rows.push_back(j);
        EndFixedLSQ lsq;
        // Fewer interior working points than unknowns cannot determine the fit. With k = n = 8 on
        // a single chord there are 4 pieces, so 3 rows face 6 unknowns, and the fit is refused.
        if (rows.size() < size_t(n - 2) || !lsq.factor(basis, rows)) {
            kx_Redim(&knots, 0);
            return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
        }
        std::vector<double> x(size_t(n - 2));
        for (int c = 0; c < d; ++c) {
            lsq.solve([&](int r) { return q(r)[c]; }, q(0)[c], q(M)[c], x.data());
            for (int i = 2; i <= n - 1; ++i)
                ctrl[size_t(i - 1) * d + size_t(c)] = x[size_t(i - 2)];
        }
    }
    double devD = 0.0, devT = 0.0, result = 0.0;
    // For n = 2 or k up to 2 no distance is measured, and dev and rms are returned as 0.
    if (n >= 3 && k > 2) {
        // Distance of each interior working point from the curve: three
        // Newton steps on the squared distance from its own parameter.
        const kx::nurbs::Vec1 tv(&knots);
        std::vector<double> ders(size_t(3) * k), work(kx::nurbs::basisWorkSize(k));
        double sum = 0.0, bigE = -1.0;
        for (int j = 1; j <= M - 1; ++j) {
            double t = tau[size_t(j)], E = 0.0;
            for (int step = 0; step < 3; ++step) {
                const int l = kx::nurbs::findSpan(tv, k, n, t);
                kx::nurbs::basisDerivsLocal(tv, k, l, t, 2, ders.data(), work.data());
                // G is half the negative slope of the squared distance, zero where the residual is
                // perpendicular to the curve, and H is its derivative.
                double G = 0.0, H = 0.0;
                E = 0.0;
                for (int c = 0; c < d; ++c) {
                    double v0 = 0.0, v1 = 0.0, v2 = 0.0;
                    for (int a = 0; a < k; ++a) {
                        const double pc = ctrl[size_t(l - k + a) * d + size_t(c)];
                        v0 += ders[size_t(a)] * pc;
                        v1 += ders[size_t(k + a)] * pc;
                        v2 += ders[size_t(2 * k + a)] * pc;
                    }
                    const double r = q(j)[c] - v0;
                    E += r * r;
                    G += r * v1;
                    // d/dt of (Q - C).C' is r.C'' - C'.C'.
                    H -= v1 * v1 - r * v2;
                }
                // A nearly vanishing H would throw the parameter far off, so the step is skipped.
                if (std::fabs(H) > 1e-12) t -= G / H;
            }
            sum += E;
            if (E > bigE) {
                bigE = E;
                devD = std::sqrt(E);
                devT = t;
            }
        }
        // The end working points count in M + 1 with distance 0, as the curve starts and ends on
        // them.
        result = sum > 0.0 ? std::sqrt(sum / (M + 1)) : 0.0;
    }
    kx_Redim(&knots, 0);
    if (kx_Redim(C, 2, 1, n, 1, d) != 0) return KX_ERR_BFITCURVE_TOO_LITTLE_DATA;
    for (int i = 1; i <= n; ++i)
        for (int c = 1; c <= d; ++c)
            kx::A2(C, i, c) = ctrl[size_t(i - 1) * d + size_t(c - 1)];
    if (dev) {
        dev[0] = devD;
        dev[1] = devT;
    }
    if (rms) *rms = result;
    return 0;
}

} // namespace

extern "C" {

// A deviation is never negative, so -1.0 can stand for failure.
double kx_IrregularBSFit(const s_Array *pts, int k, int n, s_Array *C, double *dev) {
    double rms = -1.0;
    return irregularBSFit(pts, k, n, C, dev, &rms) == 0 ? rms : -1.0;
}

// values holds knots s to e + 1, so values[0] is knot s. The two outer ones are not changed; the
// others are rounded and kept at least 10^-places away from the knot s positions nearer their end.
// Returns how many changed.
int kx_FixKnotValues(int s, int e, int places, double *values, double *maxChange) {
    if (maxChange) *maxChange = 0.0;
    if (!values || e < s) return 0;
    const double step = std::pow(10.0, -places);
    // The knots below s and above e + 1 are those of the clamped vector:
    // copies of its first and last domain knots, whatever the domain (on a
    // domain 0..1 they are the 0.0 and 1.0 of a normalised vector).
    const double first = values[0], last = values[e + 1 - s];
    auto K = [&](int j) -> double {
        if (j < s) return first;
        if (j > e + 1) return last;
        return values[j - s];
    };
    int w = s;
    // Finds the widest span w..w+1, the first one on a tie. Knots left of it are pushed up and
    // knots right of it down, so the moves run into the span with the most room.
    for (int i = s + 1; i <= e; ++i)
        if (K(i + 1) - K(i) > K(w + 1) - K(w)) w = i;
    int changed = 0;
    double biggest = 0.0;
    auto store = [&](int j, double r) {
        if (r != values[j - s]) {
            biggest = std::max(biggest, std::fabs(r - values[j - s]));
            values[j - s] = r;
            ++changed;
        }
    };
    // Ascending order is needed because K(j - s) must already have its final value. With s = 4, e
    // = 5, places = 4 and values 0, 0.00001, 1, the widest span is 5..6 and knot 5 is raised to
    // 0.0001; the result is 1 and maxChange 0.00009.
    for (int j = s + 1; j <= w; ++j) {
        double r = kx_Round(K(j), 6);
        if (r <= K(j - s) + step) r = K(j - s) + step;
        store(j, r);
    }
    // The mirror image runs downwards, as K(j + s) must be final before knot j is compared with
    // it.
    for (int j = e; j >= w + 1; --j) {
        double r = kx_Round(K(j), 6);
        if (r >= K(j + s) - step) r = K(j + s) - step;
        store(j, r);
    }
    if (maxChange) *maxChange = biggest;
    return changed;
}

} // extern "C"
