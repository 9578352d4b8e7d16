// Shared helpers of the NURBS sources: knot access, span search and the
// local basis functions of one span (values of every order, derivatives).
#ifndef KXKERNEL_NURBS_INTERNAL_H
#define KXKERNEL_NURBS_INTERNAL_H

#include "base/array_blocks.h"
#include "kxkernel/array.h"
#include "kxkernel/nurbs.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

namespace kx::nurbs {

// Failed checks of a fit's arguments go to the host as assertion reports
// (expression, source name, line). The kernel's assertion routine lives in a
// family above this one and installs itself as the reporter when the
// library loads; without one a report is dropped.
using AssertReporter = int (*)(const char *expression, const char *file, int line);
void SetAssertReporter(AssertReporter reporter);
void ReportAssertion(const char *expression, const char *file, int line);

// The trace of the patch fit: while a file is set, every patch fit writes
// its basis values, its v control points and the fitted patch into it. The
// caller that knows whether tracing is on sets and clears it.
void SetPatchFitTrace(std::FILE *file);

// kx_InitNURBCurve(c, k, n, dim) followed by copying the control points
// of pts (n rows of dim coordinates, both from 1, the kind of c's control
// points) into it, with pts's block taken as c's control points instead of
// a new block filled with a copy: pts is left empty. False, nothing
// changed, when pts is not of that shape.
bool initNURBCurveTaking(NURBCurve *c, int k, s_Array *pts);

// The array's block freed, as kx_Redim(a, 0) does, without the variadic
// call: the records free several arrays each, and often.
inline void releaseBlock(s_Array *a) { kxb::releaseArrayBlock(a); }

// Read access to a 1-D kernel array of doubles by its own indices.
struct Vec1 {
    const double *p;
    int lo;
    explicit Vec1(const s_Array *a) : p(static_cast<const double *>(a->data)), lo(a->lower[0]) {}
    double operator[](int i) const { return p[i - lo]; }
};

// A scratch buffer that lives on the stack for small sizes.
template <class T, size_t N> class SmallBuf {
public:
    explicit SmallBuf(size_t n) {
        if (n > N) heap_.reset(new T[n]);
        p_ = n > N ? heap_.get() : stack_;
    }
    T *data() { return p_; }
    T &operator[](size_t i) { return p_[i]; }

private:
    T stack_[N];
    std::unique_ptr<T[]> heap_;
    T *p_;
};

// Span of t: the smallest l in k..n with t < t[l + 1], else n. So a parameter
// on an interior knot takes the span that starts there, and parameters outside
// the knot range take the end spans (the end polynomials continue).
int findSpan(const Vec1 &t, int k, int n, double x);

// Values of the k basis functions of order k that can be nonzero on span l:
// out[r] is function l - k + 1 + r.
void basisValues(const Vec1 &t, int k, int l, double x, double *out);

// The triangular table of every order on span l: ndu is k x k, row-major;
// for order m (1..k) the values of functions l - m + 1 + r, r = 0..m-1, are
// ndu[r * k + (m - 1)]. Knot differences of zero contribute nothing.
void basisAllOrders(const Vec1 &t, int k, int l, double x, double *ndu);

// Values and derivatives 0..d of the k functions of span l:
// ders[r * k + j] is derivative r of function l - k + 1 + j. Orders r >= k
// are zero. `work` must hold k * k + 2 * k doubles.
void basisDerivsLocal(const Vec1 &t, int k, int l, double x, int d, double *ders, double *work);

// Heap size needed by basisDerivsLocal's work buffer.
inline size_t basisWorkSize(int k) { return size_t(k) * size_t(k) + 2 * size_t(k); }

// The knot span t[a] - t[b] of the Cox-de Boor recursion, given as the sum
// (t[a] - x) + (x - t[b]) of the recursion's own differences. Far outside the
// knots (|x| around 1e16 for knots in [0, 1]) that sum cancels to nothing
// and every basis value would vanish: there the span is taken from the
// knots themselves. Elsewhere the sum stands, to the last bit.
inline double knotSpan(double sum, double ta, double tb) {
    const double span = ta - tb;
    return std::fabs(sum - span) <= 1e-9 * std::fabs(span) ? sum : span;
}

// The basis functions of every order up to k at x in span l (the
// triangle of ndu, k x k, with the knot differences below its diagonal),
// into the work arrays left and right of k + 1 entries each. Inlined into
// both callers: with k a constant the loops unroll, with the same
// divisions, products and sums in the same order.
[[gnu::always_inline]] inline void basisAllOrdersInto(const Vec1 &t, int k, int l, double x, double *ndu,
                                                      double *left, double *right) {
    ndu[0] = 1.0;
    for (int j = 1; j < k; ++j) {
        left[j] = x - t[l + 1 - j];
        right[j] = t[l + j] - x;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double den = knotSpan(right[r + 1] + left[j - r], t[l + r + 1], t[l + 1 - j + r]);
            ndu[j * k + r] = den;
            const double tmp = den != 0.0 ? ndu[r * k + j - 1] / den : 0.0;
            ndu[r * k + j] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        ndu[j * k + j] = saved;
    }
}

// kx::nurbs::basisAllOrders with the order fixed at compile time, the work
// arrays on the stack.
template <int K> inline void basisAllOrdersFixed(const Vec1 &t, int l, double x, double *ndu) {
    double left[K + 1], right[K + 1];
    basisAllOrdersInto(t, K, l, x, ndu, left, right);
}

} // namespace kx::nurbs

#endif
