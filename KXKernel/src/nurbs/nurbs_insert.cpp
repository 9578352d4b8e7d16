// Knot insertion into NURB surfaces, splitting a surface in two, reversal of
// a curve's direction.
//
// Insertion and splitting work in homogeneous coordinates (each point
// multiplied by its weight, the weight carried along), so a rational surface
// keeps its weights and its shape; the net keeps its layout, slot 0 the
// weight beside the point. A net without the weight slot is treated as
// polynomial.
#include "kxkernel/nurbs.h"
#include "nurbs/nurbs_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Element access of a surface net along one direction: dir 0 runs along u
// (the first index), dir 1 along v (the second index).
struct NetRef {
    s_Array *a;
    int dir;
    double &at(int along, int across, int slot) const {
        return dir == 0 ? kx::A3(a, along, across, slot) : kx::A3(a, across, along, slot);
    }
};

// Inserts knot x into one direction of the surface until it occurs r times.
void insertKnot(NURBSurface *s, int dir, double x, int r) {
    s_Array *knots = dir == 0 ? &s->uKnots : &s->vKnots;
    const int k = dir == 0 ? s->uOrder : s->vOrder;
    const int n = dir == 0 ? s->nvu : s->nvv;
    const int m = dir == 0 ? s->nvv : s->nvu; // number of control lines
    const int p = k - 1;
    if (k < 1 || n < k || m < 1) return;
    // Zero-based knots U[0..k + n - 1].
    std::vector<double> U(size_t(k + n));
    for (int i = 0; i < k + n; ++i) U[size_t(i)] = kx::A1(knots, i + 1);
    // A knot outside the parameter range would change the shape.
    if (x < U[size_t(p)] || x > U[size_t(n)]) return;
    int s0 = -1;
    while (s0 + 1 < k + n && U[size_t(s0 + 1)] <= x - 1e-12) ++s0;
    int mult = 0;
    while (s0 + 1 + mult < k + n && U[size_t(s0 + 1 + mult)] <= x + 1e-12) ++mult;
    const int span = s0 + mult;
    // Multiplicity beyond the degree would only repeat a control point.
    int rr = std::min(r, p) - mult;
    if (rr <= 0) return;
    if (span < p || span > n - 1) return;

    const int lo2 = s->ctrlNet.lower[2], hi2 = s->ctrlNet.upper[2];
    const bool hasW = lo2 <= 0 && hi2 >= 0;
    const int nq = n + rr;

    s_Array newKnots, newNet;
    kx_InitializeArray(&newKnots, kx_ARRAY_REAL);
    kx_InitializeArray(&newNet, kx_ARRAY_REAL);
    if (kx_Redim(&newKnots, 1, 1, k + nq) != 0) return;
    const int rc = dir == 0 ? kx_Redim(&newNet, 3, 1, nq, 1, m, lo2, hi2)
                            : kx_Redim(&newNet, 3, 1, m, 1, nq, lo2, hi2);
    if (rc != 0) {
        kx_Redim(&newKnots, 0);
        return;
    }
    kx_ZeroArray(&newNet);
    for (int i = 0; i <= span; ++i) kx::A1(&newKnots, i + 1) = U[size_t(i)];
    for (int i = 1; i <= rr; ++i) kx::A1(&newKnots, span + i + 1) = x;
    for (int i = span + 1; i < k + n; ++i) kx::A1(&newKnots, i + rr + 1) = U[size_t(i)];

    const NetRef P{&s->ctrlNet, dir}, Q{&newNet, dir};
    // Homogeneous points of one control line: (wx, wy, wz, w).
    using H = std::array<double, 4>;
    std::vector<H> Pw(static_cast<size_t>(n)), Qw(static_cast<size_t>(nq)), Rw(static_cast<size_t>(p + 1));
    for (int line = 1; line <= m; ++line) {
        for (int i = 0; i < n; ++i) {
            const double w = hasW ? P.at(i + 1, line, 0) : 1.0;
            Pw[size_t(i)] = {w * P.at(i + 1, line, 1), w * P.at(i + 1, line, 2),
                             w * P.at(i + 1, line, 3), w};
        }
        // Boehm's insertion, r' times at once.
        for (int i = 0; i <= span - p; ++i) Qw[size_t(i)] = Pw[size_t(i)];
        for (int i = span - mult; i < n; ++i) Qw[size_t(i + rr)] = Pw[size_t(i)];
        for (int i = 0; i <= p - mult; ++i) Rw[size_t(i)] = Pw[size_t(span - p + i)];
        int L = span - p;
        for (int j = 1; j <= rr; ++j) {
            L = span - p + j;
            for (int i = 0; i <= p - j - mult; ++i) {
                const double den = U[size_t(i + span + 1)] - U[size_t(L + i)];
                const double alpha = den != 0.0 ? (x - U[size_t(L + i)]) / den : 0.0;
                for (int c = 0; c < 4; ++c)
                    Rw[size_t(i)][size_t(c)] =
                        alpha * Rw[size_t(i + 1)][size_t(c)] + (1.0 - alpha) * Rw[size_t(i)][size_t(c)];
            }
            Qw[size_t(L)] = Rw[0];
            Qw[size_t(span + rr - j - mult)] = Rw[size_t(p - j - mult)];
        }
        for (int i = L + 1; i < span - mult; ++i) Qw[size_t(i)] = Rw[size_t(i - L)];
        for (int i = 0; i < nq; ++i) {
            const H &h = Qw[size_t(i)];
            // A zero weight keeps the homogeneous numerator (a direction).
            const double iw = h[3] != 0.0 ? 1.0 / h[3] : 1.0;
            if (hasW) Q.at(i + 1, line, 0) = h[3];
            for (int c = 1; c <= 3; ++c) Q.at(i + 1, line, c) = h[size_t(c - 1)] * iw;
        }
    }
    kx_Redim(knots, 0);
    kx_Redim(&s->ctrlNet, 0);
    *knots = newKnots;
    s->ctrlNet = newNet;
    if (dir == 0) s->nvu = nq;
    else s->nvv = nq;
}

int splitSurface(NURBSurface *S, int dir, double x, NURBSurface *A, NURBSurface *B) {
    const int k = dir == 0 ? S->uOrder : S->vOrder;
    const int n0 = dir == 0 ? S->nvu : S->nvv;
    const s_Array *kn = dir == 0 ? &S->uKnots : &S->vKnots;
    if (k < 1 || n0 < k) return 1;
    const double a = kx::A1(kn, k), b = kx::A1(kn, n0 + 1);
    if (!(x > a && x < b)) return 1;

    insertKnot(S, dir, x, k - 1);
    const int n = dir == 0 ? S->nvu : S->nvv;
    const int m = dir == 0 ? S->nvv : S->nvu;
    const int N = k + n;
    kn = dir == 0 ? &S->uKnots : &S->vKnots;
    int left = 0, right = 0, at = 0;
    for (int i = k + 1; i <= N - k; ++i) {
        const double t = kx::A1(kn, i);
        left += t < x - 1e-12;
        right += t > x + 1e-12;
        at += std::fabs(t - x) <= 1e-12;
    }
    const int nL = left + k, nR = right + k;
    // A knot of full multiplicity at x already parts the net: the upper
    // half starts on the row after the lower half's last one.
    const int gap = std::max(0, at - (k - 1));
    const int lo2 = S->ctrlNet.lower[2], hi2 = S->ctrlNet.upper[2];

    auto build = [&](NURBSurface *H, int nh, int first, bool lower) {
        kx_DeallocateNURBSurface(H);
        H->uOrder = S->uOrder;
        H->vOrder = S->vOrder;
        H->nvu = dir == 0 ? nh : S->nvu;
        H->nvv = dir == 0 ? S->nvv : nh;
        H->unif_knots = 0;
        H->unif_wts = S->unif_wts;
        s_Array *hk = dir == 0 ? &H->uKnots : &H->vKnots;
        s_Array *ok = dir == 0 ? &H->vKnots : &H->uKnots;
        kx::CopyReals(ok, dir == 0 ? &S->vKnots : &S->uKnots);
        kx_Redim(hk, 1, 1, k + nh);
        for (int i = 1; i <= k; ++i) {
            kx::A1(hk, i) = 0.0;
            kx::A1(hk, nh + i) = 1.0;
        }
        for (int i = k + 1; i <= nh; ++i) {
            // Rescale the half's parameter range to [0, 1].
            kx::A1(hk, i) =
                lower ? (kx::A1(kn, i) - a) / (x - a) : (kx::A1(kn, nL + gap + i - 1) - x) / (b - x);
        }
        if (dir == 0) kx_Redim(&H->ctrlNet, 3, 1, nh, 1, m, lo2, hi2);
        else kx_Redim(&H->ctrlNet, 3, 1, m, 1, nh, lo2, hi2);
        const NetRef src{&S->ctrlNet, dir}, dst{&H->ctrlNet, dir};
        for (int i = 1; i <= nh; ++i)
            for (int line = 1; line <= m; ++line)
                for (int c = lo2; c <= hi2; ++c) dst.at(i, line, c) = src.at(first + i - 1, line, c);
    };
    build(A, nL, 1, true);
    build(B, nR, nL + gap, false);
    return 0;
}

} // namespace

extern "C" {

void kx_NURBSurfInsertUKnot(NURBSurface *s, double u, int r) { insertKnot(s, 0, u, r); }

void kx_NURBSurfInsertVKnot(NURBSurface *s, double v, int r) { insertKnot(s, 1, v, r); }

int kx_NURBSurfUSplit(NURBSurface *s, double u, NURBSurface *a, NURBSurface *b) {
    return splitSurface(s, 0, u, a, b);
}

int kx_NURBSurfVSplit(NURBSurface *s, double v, NURBSurface *a, NURBSurface *b) {
    return splitSurface(s, 1, v, a, b);
}

void kx_ReverseNURBCurve(NURBCurve *c) {
    const int k = c->order, n = c->nv, m = k + n;
    if (n < 1 || k < 1) return;
    s_Array *t = &c->knots;
    const double s = kx::A1(t, k) + kx::A1(t, n + 1);
    for (int i = 1; i <= (m + 1) / 2; ++i) {
        const double ti = kx::A1(t, i), tj = kx::A1(t, m + 1 - i);
        kx::A1(t, i) = s - tj;
        kx::A1(t, m + 1 - i) = s - ti;
    }
    const int dim = kx_UBound(&c->ctrlPts, 2);
    const bool hasW = c->weights.nDim >= 1 && kx_UBound(&c->weights, 1) >= n;
    for (int i = 1; i <= n / 2; ++i) {
        const int j = n + 1 - i;
        if (hasW) std::swap(kx::A1(&c->weights, i), kx::A1(&c->weights, j));
        for (int q = 1; q <= dim; ++q) std::swap(kx::A2(&c->ctrlPts, i, q), kx::A2(&c->ctrlPts, j, q));
    }
}

} // extern "C"
