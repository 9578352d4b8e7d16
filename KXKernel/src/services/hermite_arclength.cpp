// Arc length of piecewise cubic Hermite splines: segment and cumulative
// lengths, the parameter at a given length, and evaluation at fractions of
// the total length.
#include <cmath>

#include "kxkernel/curves.h"

namespace {

void row(const s_Array *table, int k, double *p, double *m) {
    const int c0 = table->lower[2], d = table->upper[2] - c0 + 1;
    for (int c = 0; c < 3; ++c) {
        p[c] = c < d ? kx::A3(table, k, 0, c0 + c) : 0.0;
        m[c] = c < d ? kx::A3(table, k, 1, c0 + c) : 0.0;
    }
}

int dimOf(const s_Array *table) { return table->upper[2] - table->lower[2] + 1; }

} // namespace

extern "C" {

double kx_HermiteArcLengths(const s_Array *knots, const s_Array *table, s_Array *lengths) {
    const int n = knots->upper[0];
    const int d = dimOf(table);
    if (lengths && kx_Redim(lengths, 2, 0, n, 0, 1) != 0) lengths = nullptr;
    double sum = 0;
    if (lengths) kx::A2(lengths, 0, 0) = kx::A2(lengths, 0, 1) = 0.0;
    for (int k = 1; k <= n; ++k) {
        double p0[3], m0[3], p1[3], m1[3];
        row(table, k - 1, p0, m0);
        row(table, k, p1, m1);
        const double L =
            kx_HermiteSegmentLength(kx::A1(knots, k) - kx::A1(knots, k - 1), d, p0, m0, p1, m1, 4);
        sum += L;
        if (lengths) {
            kx::A2(lengths, k, 0) = L;
            kx::A2(lengths, k, 1) = sum;
        }
    }
    return sum;
}

int kx_HermiteParamAtArcLength(const s_Array *knots, const s_Array *table, const s_Array *lengths, double s,
                               double *t, double point[3], double tangent[3]) {
    const int n = knots->upper[0];
    if (n < 1) return 0;
    int k = n;
    for (int j = 1; j <= n - 1; ++j)
        if (kx::A2(lengths, j, 1) > s) {
            k = j;
            break;
        }
    const double ta = kx::A1(knots, k - 1), h = kx::A1(knots, k) - ta;
    double p0[3], m0[3], p1[3], m1[3];
    row(table, k - 1, p0, m0);
    row(table, k, p1, m1);
    if (h == 0.0) {
        *t = ta;
        for (int c = 0; c < 3; ++c) {
            point[c] = p0[c];
            tangent[c] = m0[c];
        }
        return 0;
    }
    const double sigma = s - kx::A2(lengths, k - 1, 1);
    const double segLen = kx::A2(lengths, k, 0);
    double tt = ta + (segLen > 0 ? sigma * h / segLen : 0.0);
    // The length is met to a part of the segment's own length: a fixed
    // length would be met at the first guess on a small spline in metres
    // and asked to rounding on a large one in millimetres.
    const double tol = 1e-9 * segLen;
    int evals = 0;
    for (;;) {
        const double lam = (tt - ta) / h;
        kx_HermiteSegmentPoint(lam, h, 3, p0, m0, p1, m1, point, tangent);
        ++evals;
        const double l = kx_HermiteSegmentLength(lam * h, 3, p0, m0, point, tangent, 4) - sigma;
        const double tl =
            std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] + tangent[2] * tangent[2]);
        // The length met comes first: at a node where the spline stops (a
        // tangent of 0, or of rounding) the first guess may be the answer.
        if (std::fabs(l) <= tol || evals >= 30) {
            *t = tt;
            return evals < 30 ? 1 : 0;
        }
        if (tl == 0.0) {
            *t = tt;
            return 0;
        }
        tt -= l / tl;
    }
}

void kx_HermiteByArcLength(const s_Array *knots, const s_Array *table, const s_Array *fractions, int d,
                           s_Array *out, double *total) {
    s_Array lengths;
    kx_InitializeArray(&lengths, 1);
    const double L = kx_HermiteArcLengths(knots, table, &lengths);
    for (int i = fractions->lower[0]; i <= fractions->upper[0]; ++i) {
        double t = 0, p[3] = {0, 0, 0}, m[3] = {0, 0, 0};
        kx_HermiteParamAtArcLength(knots, table, &lengths, kx::A1(fractions, i) * L, &t, p, m);
        const double ml = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        for (int c = 0; c < 3; ++c) {
            kx::A3(out, i, 0, c + 1) = p[c];
            if (d > 0) kx::A3(out, i, 1, c + 1) = ml > 0 ? m[c] * L / ml : m[c];
        }
    }
    if (total) *total = L;
    kx_Redim(&lengths, 0);
}

} // extern "C"
