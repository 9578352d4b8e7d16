// Knot vectors, B-spline basis functions and their derivatives, band
// searches, Greville abscissae and the basis test table.
#include "kxkernel/nurbs.h"
#include "nurbs/nurbs_internal.h"
#include "base/replacing_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::nurbs {

int findSpan(const Vec1 &t, int k, int n, double x) {
    // With no interior knots there is a single span.
    if (n <= k) return k;
    // First guess as for uniform knots, corrected by a step or two; the span
    // l found satisfies (l == k or t[l] <= x) and (l == n or x < t[l + 1]),
    // which makes it the smallest l with x < t[l + 1].
    const double a = t[k], b = t[n + 1];
    if (x > a && x < b) {
        // For k = 4, n = 7, interior knots 0.25, 0.5, 0.75 and x = 0.6, the guess is 4 + int(2.4)
        // = 6, and t[6] = 0.5 <= 0.6 < t[7] = 0.75 confirms it. Unevenly spaced knots can defeat
        // the three corrections; control then falls through to the search.
        int l = k + int((x - a) / (b - a) * (n - k + 1));
        if (l > n) l = n;
        for (int step = 0; step < 3; ++step) {
            if (l < n && x >= t[l + 1]) ++l;
            else if (l > k && x < t[l]) --l;
            else return l;
        }
    }
    // Otherwise k plus the number of knots among t[k + 1..n] that are at
    // most x (a branch-free binary search).
    const double *first = t.p + (k + 1 - t.lo);
    const double *base = first;
    size_t len = size_t(n - k);
    // Knots before base are at most x and those from base + len on are greater. For the same x =
    // 0.6, base moves past 0.25 and 0.5 and stops at 0.75, giving 4 + 2 + 0 = 6. A NaN x fails
    // every comparison and gives k.
    while (len > 1) {
        const size_t half = len / 2;
        base = base[half - 1] <= x ? base + half : base;
        len -= half;
    }
    return k + int(base - first) + (base[0] <= x ? 1 : 0);
}

void basisAllOrders(const Vec1 &t, int k, int l, double x, double *ndu) {
    // Orders up to 31 keep the work arrays on the stack; larger ones use the heap.
    SmallBuf<double, 32> left{size_t(k) + 1}, right{size_t(k) + 1};
    basisAllOrdersInto(t, k, l, x, ndu, left.data(), right.data());
}

namespace {

// The Cox-de Boor recursion of the k values on span l. Inlined into each
// caller, so that with k fixed at compile time the loops unroll and the work
// arrays live in registers.
inline __attribute__((always_inline)) void basisRecursion(const Vec1 &t, int k, int l, double x, double *out,
                                                          double *left, double *right, double *inv) {
    out[0] = 1.0;
    for (int j = 1; j < k; ++j) {
        left[j] = x - t[l + 1 - j];
        right[j] = t[l + j] - x;
        // The reciprocals depend on the knots only: taking them first keeps
        // the divisions out of the recursion's dependency chain.
        for (int r = 0; r < j; ++r) {
            const double den = knotSpan(right[r + 1] + left[j - r], t[l + r + 1], t[l + 1 - j + r]);
            // A zero knot difference gives a zero factor, so the term drops out instead of
            // dividing by zero.
            inv[r] = den != 0.0 ? 1.0 / den : 0.0;
        }
        double saved = 0.0;
        // Raises the order in place: out[r] is read into tmp before it is overwritten, and saved
        // carries the left share to the next function. For order 2 on knots 0 and 1 at x = 0.25
        // the values become 0.75 and 0.25, which sum to 1.
        for (int r = 0; r < j; ++r) {
            const double tmp = out[r] * inv[r];
            out[r] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        out[j] = saved;
    }
}

void basisValuesWith(const Vec1 &t, int k, int l, double x, double *out, double *left, double *right,
                     double *inv) {
    basisRecursion(t, k, l, x, out, left, right, inv);
}

template <int K> void basisValuesFixed(const Vec1 &t, int l, double x, double *out) {
    double left[K + 1], right[K + 1], inv[K + 1];
    basisRecursion(t, K, l, x, out, left, right, inv);
}

} // namespace

void basisValues(const Vec1 &t, int k, int l, double x, double *out) {
    // Orders 4 and 3 get unrolled versions; the other orders up to 16 use stack arrays of k + 1
    // entries, with index 0 of left and right unused.
    if (k == 4) return basisValuesFixed<4>(t, l, x, out);
    if (k == 3) return basisValuesFixed<3>(t, l, x, out);
    if (k <= 16) {
        double left[17], right[17], inv[17];
        basisValuesWith(t, k, l, x, out, left, right, inv);
        return;
    }
    // One allocation is cut into three stretches of k + 1.
    std::vector<double> w(3 * (size_t(k) + 1));
    basisValuesWith(t, k, l, x, out, w.data(), w.data() + k + 1, w.data() + 2 * (k + 1));
}

// Fills the triangle of all orders once, then builds each derivative as a combination of
// lower-order values. work holds the k * k triangle followed by two coefficient rows of k.
void basisDerivsLocal(const Vec1 &t, int k, int l, double x, int d, double *ders, double *work) {
    double *ndu = work;
    double *a = work + size_t(k) * k; // two rows of k
    basisAllOrders(t, k, l, x, ndu);
    const int p = k - 1;
    // The last column of the triangle holds the values of full order, which are derivative 0.
    for (int j = 0; j < k; ++j) ders[j] = ndu[j * k + p];
    for (int r = 1; r <= d; ++r)
        for (int j = 0; j < k; ++j) ders[r * k + j] = 0.0;
    // A polynomial of degree p has no derivatives beyond p; those rows keep the zeros written
    // above.
    const int dd = std::min(d, p);
    for (int r = 0; r < k; ++r) {
        // a0 holds the coefficients of the previous derivative and a1 receives those of the
        // current one; the swap at the end of each pass saves a copy.
        double *a0 = a, *a1 = a + k;
        a0[0] = 1.0;
        for (int q = 1; q <= dd; ++q) {
            double dv = 0.0;
            const int rk = r - q, pk = p - q;
            if (r >= q) {
                const double den = ndu[(pk + 1) * k + rk];
                a1[0] = den != 0.0 ? a0[0] / den : 0.0;
                dv = a1[0] * ndu[rk * k + pk];
            }
            // The limits keep rk + j within 0..pk, the functions that exist at the lower order.
            // For p = 3, q = 2 and r = 1: rk = -1 and pk = 1, so j runs over 1 only and reads
            // function 0.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? q - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                const double den = ndu[(pk + 1) * k + rk + j];
                a1[j] = den != 0.0 ? (a0[j] - a0[j - 1]) / den : 0.0;
                dv += a1[j] * ndu[(rk + j) * k + pk];
            }
            if (r <= pk) {
                const double den = ndu[(pk + 1) * k + r];
                a1[q] = den != 0.0 ? -a0[q - 1] / den : 0.0;
                dv += a1[q] * ndu[r * k + pk];
            }
            ders[q * k + r] = dv;
            std::swap(a0, a1);
        }
    }
    // Applies the factor p * (p - 1) * ... left out so far. For a cubic the derivatives 1, 2 and 3
    // are multiplied by 3, 6 and 6.
    double f = p;
    for (int q = 1; q <= dd; ++q) {
        for (int j = 0; j < k; ++j) ders[q * k + j] *= f;
        f *= (p - q);
    }
}

} // namespace kx::nurbs

using kx::nurbs::SmallBuf;
using kx::nurbs::Vec1;

namespace {

// Formats like printf's "%W.Pf" in the C locale whatever the process locale.
void appendFixed(std::string &s, double v, int width, int prec) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, prec);
    const int len = int(r.ptr - buf);
    if (len < width) s.append(size_t(width - len), ' ');
    s.append(buf, size_t(len));
}

// Pads on the left; a number wider than the field is written in full.
void appendInt(std::string &s, int v, int width) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    const int len = int(r.ptr - buf);
    if (len < width) s.append(size_t(width - len), ' ');
    s.append(buf, size_t(len));
}

} // namespace

extern "C" {

// Fills the full table: basis(j, m) is function j of order m for every m up to k, with zeros
// outside the span's functions. The caller provides rows 1..n and columns 1..k. band may be null;
// otherwise it gets the first and last function that can be nonzero.
void kx_COXD1(int k, int n, const s_Array *knots, double t, s_Array *basis, int *band) {
    const Vec1 tk(knots);
    const int l = kx::nurbs::findSpan(tk, k, n, t);
    // Order 1: only the span's own function.
    for (int j = 1; j <= n; ++j) kx::A2(basis, j, 1) = 0.0;
    kx::A2(basis, l, 1) = 1.0;
    for (int m = 2; m <= k; ++m) {
        for (int j = 1; j <= n; ++j) kx::A2(basis, j, m) = 0.0;
        // Only these m functions reach span l. With knots 0, 0, 1, 1, k = 2 and t = 0.25, l is 2:
        // function 1 gets (1 - 0.25) * 1 = 0.75 and function 2 gets 0.25.
        for (int j = l - m + 1; j <= l; ++j) {
            double v = 0.0;
            const double d1 = tk[j + m - 1] - tk[j];
            if (d1 != 0.0 && j > 0) v += (t - tk[j]) * kx::A2(basis, j, m - 1) / d1;
            const double d2 = tk[j + m] - tk[j + 1];
            // Function n has no right neighbour in the table, so its second term is skipped.
            if (d2 != 0.0 && j < n) v += (tk[j + m] - t) * kx::A2(basis, j + 1, m - 1) / d2;
            kx::A2(basis, j, m) = v;
        }
    }
    if (band) {
        band[0] = l - k + 1;
        band[1] = l;
    }
}

void kx_COXD(int k, int n, const s_Array *knots, double t, s_Array *basis) {
    kx_COXD1(k, n, knots, t, basis, nullptr);
}

// Writes clamped, evenly spaced knots on 0..1 into an array that must already cover 1..n + k. For
// k = 4 and n = 6 the interior knots are 1/3 and 2/3.
void kx_KNOTS(int k, int n, s_Array *knots) {
    // Knot i at t[i] (the block's first index read once).
    double *t = static_cast<double *>(knots->data) - knots->lower[0];
    for (int i = 1; i <= k; ++i) t[i] = 0.0;
    for (int i = k + 1; i <= n; ++i) t[i] = (i - k) / ((n - k) + 1.0);
    for (int i = n + 1; i <= n + k; ++i) t[i] = 1.0;
}

// Sizes the array itself and returns without writing knots if that fails. For k = 3, n = 5 and the
// range 2..8, the step is 2 and the interior knots are 4 and 6.
void kx_ClampedKnotsOnRange(int k, int n, double a, double b, s_Array *knots) {
    if (kx_Redim(knots, 1, 1, k + n) != 0) return;
    for (int i = 1; i <= k; ++i) kx::A1(knots, i) = a;
    for (int i = k + 1; i <= n; ++i) kx::A1(knots, i) = (i - k) * ((b - a) / (n - k + 1)) + a;
    for (int i = n + 1; i <= n + k; ++i) kx::A1(knots, i) = b;
}

void kx_Greville(int k, int n, const s_Array *knots, s_Array *g) {
    const Vec1 t(knots);
    for (int i = 1; i <= n; ++i) {
        if (k <= 1) {
            // Order 1 has no inner knots; the midpoint of the function's span.
            kx::A1(g, i) = 0.5 * (t[i] + t[i + 1]);
            continue;
        }
        // The mean of the k - 1 knots strictly inside the function's index range. For a cubic with
        // knots 0, 0, 0, 0, 0.5, 1, 1, 1, 1, function 2 gets (0 + 0 + 0.5) / 3 = 1/6.
        double s = 0.0;
        for (int j = i + 1; j <= i + k - 1; ++j) s += t[j];
        kx::A1(g, i) = s / (k - 1);
    }
}

int kx_AreKnotsUniform(int k, int n, int clamped, double tol, const s_Array *knots) {
    // The array must be indexed exactly 1..k + n; spare entries at the end also give 0.
    if (knots->nDim < 1 || kx_LBound(knots, 1) != 1 || kx_UBound(knots, 1) != k + n) return 0;
    const Vec1 t(knots);
    const double a = t[k], b = t[n + 1];
    const double step = (b - a) / (n - k + 1);
    for (int i = 1; i <= k + n; ++i) {
        // Expected knot on a line through a at index k and b at index n + 1. Unclamped vectors
        // continue that spacing past both ends, clamped ones repeat the end value. The tolerance
        // is absolute, in parameter units.
        double e = (i - k) * step + a;
        if (clamped) {
            if (i < k) e = a;
            else if (i > n) e = b;
        }
        if (!(std::fabs(t[i] - e) <= tol)) return 0;
    }
    return 1;
}

// Returns 1 when every function's support is at least 1 / N wide, so that samples 1 / N apart
// cannot step over one. With N = 10, a support of width 0.05 gives 0.
int kx_DeBoorTestUniform(int k, int n, const s_Array *knots, int N) {
    const Vec1 t(knots);
    for (int i = 1; i <= n; ++i)
        if (t[i + k] < t[i] + 1.0 / N) return 0;
    return 1;
}

// Column r of coefs must already hold the control coefficients of derivative r, with rows from r +
// 1. One triangle of basis values serves all derivatives, because derivative r is a spline of
// order k - r on the same span; for r >= k the result is 0.
void kx_BSplineDerivsAt(int k, int n, const s_Array *knots, double t, const s_Array *coefs, int d,
                        s_Array *out) {
    const Vec1 tk(knots);
    const int l = kx::nurbs::findSpan(tk, k, n, t);
    SmallBuf<double, 256> ndu(size_t(k) * k);
    kx::nurbs::basisAllOrders(tk, k, l, t, ndu.data());
    for (int r = 0; r <= d; ++r) {
        double s = 0.0;
        const int m = k - r; // order of the basis that meets derivative r
        if (m >= 1)
            for (int q = 0; q < m; ++q) {
                // For k = 4, r = 1 and l = 5, m is 3 and the coefficients used are rows 3..5.
                const int j = l - m + 1 + q;
                if (j >= r + 1 && j <= n) s += ndu[size_t(q) * k + (m - 1)] * kx::A2(coefs, j, r);
            }
        kx::A1(out, r) = s;
    }
}

void kx_BasisDerivs(int k, int n, const s_Array *knots, int d, double t, s_Array *out, int *band) {
    const Vec1 tk(knots);
    const int l = kx::nurbs::findSpan(tk, k, n, t);
    SmallBuf<double, 256> ders(size_t(d + 1) * k), work(kx::nurbs::basisWorkSize(k));
    kx::nurbs::basisDerivsLocal(tk, k, l, t, d, ders.data(), work.data());
    // The local result covers only k functions, so the whole table is cleared before they are
    // placed in their rows.
    for (int j = 1; j <= n; ++j)
        for (int r = 0; r <= d; ++r) kx::A2(out, j, r) = 0.0;
    for (int q = 0; q < k; ++q) {
        const int j = l - k + 1 + q;
        for (int r = 0; r <= d; ++r) kx::A2(out, j, r) = ders[size_t(r) * k + q];
    }
    if (band) {
        band[0] = l - k + 1;
        band[1] = l;
    }
}

void kx_BasisDerivsAtParams(int k, int n, const s_Array *knots, const s_Array *params, int d,
                            s_Array *out) {
    const Vec1 tk(knots);
    // The buffers are sized once and reused for every parameter. The first index of out follows
    // params' own indices, whatever they start from.
    SmallBuf<double, 256> ders(size_t(d + 1) * k), work(kx::nurbs::basisWorkSize(k));
    for (int i = params->lower[0]; i <= params->upper[0]; ++i) {
        const double t = kx::A1(params, i);
        const int l = kx::nurbs::findSpan(tk, k, n, t);
        kx::nurbs::basisDerivsLocal(tk, k, l, t, d, ders.data(), work.data());
        for (int j = 1; j <= n; ++j)
            for (int r = 0; r <= d; ++r) kx::A3(out, i, j, r) = 0.0;
        for (int q = 0; q < k; ++q)
            for (int r = 0; r <= d; ++r) kx::A3(out, i, l - k + 1 + q, r) = ders[size_t(r) * k + q];
    }
}

// Returns the first function of the band, and also writes first and last when band is given.
// Parameters outside the range take the end spans.
int kx_BSplineBand(int k, int n, const s_Array *knots, double t, int *band) {
    const Vec1 tk(knots);
    int span;
    if (t <= tk[k]) span = k;
    else if (t > tk[n + 1]) span = n;
    else {
        int lo = k - 1, hi = n;
        // Keeps tk[lo + 1] <= t, and t < tk[hi + 1] unless hi is still n. With k = 4, n = 7,
        // interior knots 0.25, 0.5, 0.75 and t = 0.6, lo becomes 5 and hi 6, so the span is 6 and
        // the band 3..6.
        while (hi > lo + 1) {
            const int mid = (lo + hi) / 2;
            if (t < tk[mid + 1]) hi = mid;
            else lo = mid;
        }
        span = lo + 1;
        if (span > n) span = n;
    }
    if (band) {
        band[0] = span - k + 1;
        band[1] = span;
    }
    return span - k + 1;
}

void kx_BSplineBandList(int k, int n, const s_Array *knots, const s_Array *params, s_Array *bands) {
    const int lo = params->lower[0], hi = params->upper[0];
    if (kx_Redim(bands, 2, lo, hi, 0, 1) != 0) return;
    const Vec1 tk(knots);
    int32_t *b = static_cast<int32_t *>(bands->data);
    int span = 2;
    for (int i = lo; i <= hi; ++i) {
        const double t = kx::A1(params, i);
        int band[2];
        // Reuses the previous span while the parameter stays in it, so sorted parameters rarely
        // need a search. The starting value is only a guess: it is checked against k..n before any
        // knot is read.
        if (span >= k && span <= n && tk[span] <= t && t < tk[span + 1]) {
            band[0] = span - k + 1;
            band[1] = span;
        } else {
            kx_BSplineBand(k, n, knots, t, band);
            span = band[1];
        }
        b[2 * (i - lo)] = band[0];
        b[2 * (i - lo) + 1] = band[1];
    }
}

// Returns 1 for rising, -1 for falling and 0 for neither. This tests the coefficients, which is
// sufficient but not necessary, so 0 does not prove that the spline turns back. Of a 2-D array the
// first column is used.
int kx_IsBSplineMonotone(int k, const s_Array *coefs) {
    const int lo = coefs->lower[0], n = coefs->upper[0] - lo + 1;
    const double *c = static_cast<const double *>(coefs->data);
    const int stride = coefs->nDim >= 2 ? coefs->upper[1] - coefs->lower[1] + 1 : 1;
    auto at = [&](int i) { return c[size_t(i - 1) * stride]; };
    // Values within rounding of one another (1e-12 of the largest) count as
    // equal: 0.5 and its one-ulp twin 0.49999999999999994 neither turn the
    // spline back nor keep a run of equal values from stalling it.
    double scale = 0;
    for (int i = 1; i <= n; ++i)
        scale = std::max(scale, std::fabs(at(i)));
    const double tol = kx_TINY * scale;
    for (int s : {1, -1}) {
        bool fails = false;
        for (int i = 2; i <= n && !fails; ++i) {
            if ((at(i) - at(i - 1)) * s < -tol)
                fails = true;
            else if (i >= k && std::fabs(at(i) - at(i - k + 1)) <= tol)
                fails = true;
        }
        if (!fails) return s;
    }
    return 0;
}

int kx_TestBSDerivs(const char *path, int k, int n, int d, double moved) {
    if (!path || k < 1 || n < k || d < 0) return 1;
    s_Array t, tab;
    kx_InitializeArray(&t, kx_ARRAY_REAL);
    kx_InitializeArray(&tab, kx_ARRAY_REAL);
    int rc = 1;
    if (kx_Redim(&t, 1, 1, k + n) == 0 && kx_Redim(&tab, 2, 1, n, 0, d) == 0) {
        kx_KNOTS(k, n, &t);
        // A positive value replaces the first knot after the leading k, which lets the table show
        // unevenly spaced knots.
        if (moved > 0 && k + 1 <= n + k) kx::A1(&t, k + 1) = moved;
        std::string text;
        // 51 parameters from 0 to 1, both ends included; x = 1 takes the last span, so the end
        // values appear in the table.
        for (int i = 0; i <= 50; ++i) {
            const double x = i / 50.0;
            text += "t = ";
            appendFixed(text, x, 7, 3);
            text += '\n';
            kx_BasisDerivs(k, n, &t, d, x, &tab, nullptr);
            for (int j = 1; j <= n; ++j) {
                appendInt(text, j, 3);
                for (int r = 0; r <= d; ++r) {
                    text += ' ';
                    appendFixed(text, kx::A2(&tab, j, r), 8, 3);
                }
                text += '\n';
            }
        }
        // Write beside the target and rename over it.
        if (kxb::writeFileReplacing(path, text)) rc = 0;
    }
    // Reached on success and failure alike, so both arrays are released even if only one was
    // sized.
    kx_Redim(&t, 0);
    kx_Redim(&tab, 0);
    return rc;
}

} // extern "C"
