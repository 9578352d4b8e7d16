// Parametric polynomial splines (coefficients per segment or patch over
// break points) converted to B-spline form with the de Boor-Fix dual
// functionals. The buffers handed back are malloc'ed for the caller.
#include "kxkernel/ppspline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Factorials 0! to 3!, indexed by degree or derivative order. The arrays of four throughout the
// code depend on degrees staying at 3 or below.
const double kFact[4] = {1, 1, 2, 6};

// Derivatives 0..p at s of the polynomial c[0] + c[1] s + ... + c[3] s^3.
void polyDerivs(const double c[4], int p, double s, double *out) {
    // Horner's scheme on the r-th derivative, where c[j] is weighted by j!/(j-r)!. For r = 1 this
    // yields c[1] + 2 c[2] s + 3 c[3] s^2. Coefficients up to c[3] take part whatever p is.
    for (int r = 0; r <= p; ++r) {
        double v = 0.0;
        for (int j = 3; j >= r; --j) v = v * s + c[j] * kFact[j] / kFact[j - r];
        out[r] = v;
    }
}

// psi(x) = prod over m = 1..p of (u[i + m] - x); its derivatives 0..p at x.
void psiDerivs(const std::vector<double> &u, int i, int p, double x, double *out) {
    // Coefficients of psi in powers of x.
    double c[4] = {1, 0, 0, 0};
    // Each pass multiplies the polynomial so far by (a - x). Stopping at j = 2 loses nothing,
    // because c[3] becomes nonzero only after the third and last factor. With p = 0 the product
    // stays 1.
    for (int m = 1; m <= p; ++m) {
        const double a = u[size_t(i + m)];
        double n[4] = {0, 0, 0, 0};
        for (int j = 0; j < 3; ++j) {
            n[j] += a * c[j];
            n[j + 1] -= c[j];
        }
        std::memcpy(c, n, sizeof c);
    }
    polyDerivs(c, p, x, out);
}

// Segment of tau: scanning from the last down, the first s with
// breaks[s] <= tau <= breaks[s + 1]; -1 when none.
int findSegment(const double *breaks, int N, double tau) {
    // Going from the last segment down puts a tau on a shared break into the segment to its right:
    // with breaks 0, 1, 2, tau = 1 gives 1. Repeated knots produce such a tau, and the basis
    // function concerned begins at that break, so the left segment would give the wrong
    // coefficients.
    for (int s = N - 1; s >= 0; --s)
        if (breaks[s] <= tau && tau <= breaks[s + 1]) return s;
    return -1;
}

// A zero count still requests one element, so a null result can only mean that allocation failed.
double *allocDoubles(size_t n) { return static_cast<double *>(std::malloc((n ? n : 1) * sizeof(double))); }

// Knots with every break at full multiplicity.
std::vector<double> fullKnots(const double *breaks, int M, int deg) {
    std::vector<double> u;
    for (int s = 0; s <= M; ++s)
        for (int q = 0; q <= deg; ++q) u.push_back(breaks[s]);
    return u;
}

} // namespace

extern "C" {

int kx_CubicSplineCvToBSpline(int degree, int dim, int N, const double *breaks, const double *A,
                              const double *B, const double *C, const double *D, double tol,
                              int *outDegree, int *outKnotCount, double **outKnots, double **outCtrl) {
    // Cleared before validation so that an error return leaves null pointers here.
    if (outKnots) *outKnots = nullptr;
    if (outCtrl) *outCtrl = nullptr;
    const int p = degree;
    // With dim -2 the input is spaced three doubles per segment, but only the first two components
    // are read and written out.
    const int nc = dim == -2 ? 2 : dim;
    const int stride = dim == -2 ? 3 : dim;
    if (p < 0 || p > 3 || nc < 1 || N < 1 || !breaks || !A || !B || !C || !D) return kx_ERR_CUBIC_OUTSIDE;
    auto coef = [&](int seg, int c, double out[4]) {
        const size_t at = size_t(seg) * size_t(stride) + size_t(c);
        out[0] = A[at];
        out[1] = B[at];
        out[2] = C[at];
        out[3] = D[at];
    };
    // Continuity at each inner break decides its multiplicity.
    std::vector<double> u;
    for (int s = 0; s <= N; ++s) {
        // Counts the derivative orders, from 0 upward, that agree across the break. It stays 0 at
        // both ends, which gives them p + 1 knots.
        int cont = 0;
        if (s > 0 && s < N) {
            // Each segment's polynomial is in a parameter starting at its own break, so the left
            // one is evaluated at its length h and the right one at 0.
            const double h = breaks[s] - breaks[s - 1];
            for (int r = 0; r <= p; ++r) {
                double d2 = 0.0;
                for (int c = 0; c < nc; ++c) {
                    double a[4], b[4], da[4], db[4];
                    coef(s, c, a);
                    coef(s - 1, c, b);
                    polyDerivs(a, p, 0.0, da);
                    polyDerivs(b, p, h, db);
                    d2 += (da[r] - db[r]) * (da[r] - db[r]);
                }
                // The first order that differs by more than tol ends the count, since a match at a
                // higher order does not make the curve smoother.
                if (d2 <= tol * tol) ++cont;
                else break;
            }
        }
        // A cubic break matching in value and two derivatives has cont = 3 and gets one knot. If
        // the third matches too, cont = 4 and the break vanishes from the knots.
        for (int q = 0; q < p + 1 - cont; ++q) u.push_back(breaks[s]);
    }
    const int K = int(u.size());
    const int nCtrl = K - p - 1;
    double *knots = allocDoubles(size_t(K));
    double *ctrl = allocDoubles(size_t(nCtrl > 0 ? nCtrl : 0) * size_t(nc));
    if (!knots || !ctrl) {
        std::free(knots);
        std::free(ctrl);
        return kx_ERR_CUBIC_NOMEMORY;
    }
    for (int i = 0; i < nCtrl; ++i) {
        // The midpoint of the first knot span lies in the support of basis function i, as the dual
        // functional requires.
        const double tau = 0.5 * (u[size_t(i)] + u[size_t(i + 1)]);
        const int seg = findSegment(breaks, N, tau);
        if (seg < 0) {
            std::free(knots);
            std::free(ctrl);
            return kx_ERR_CUBIC_OUTSIDE;
        }
        double psi[4];
        psiDerivs(u, i, p, tau, psi);
        for (int c = 0; c < nc; ++c) {
            double a[4], f[4];
            coef(seg, c, a);
            polyDerivs(a, p, tau - breaks[seg], f);
            double v = 0.0;
            // De Boor-Fix sum. For degree 1, knots 0, 0, 1, 1 and i = 1, tau is 0.5, psi is 0.5
            // and psi' is -1, so the result is f(0.5) + 0.5 f', the end value f(1).
            for (int r = 0; r <= p; ++r) v += ((p - r) % 2 ? -1.0 : 1.0) * psi[p - r] * f[r];
            ctrl[size_t(i) * size_t(nc) + size_t(c)] = v / kFact[p];
        }
    }
    const double len = u[size_t(K - 1)] - u[0];
    for (int i = 0; i < K; ++i) knots[i] = len != 0.0 ? u[size_t(i)] / len : u[size_t(i)];
    if (outDegree) *outDegree = p;
    if (outKnotCount) *outKnotCount = K;
    // Ownership passes to the caller; a buffer nobody asked for is freed instead.
    if (outKnots) *outKnots = knots;
    else std::free(knots);
    if (outCtrl) *outCtrl = ctrl;
    else std::free(ctrl);
    return 0;
}

int kx_CubicSplineSfToBSpline(const KXPolySplineSurface *in, double /*tol*/, KXBSplineSurfaceData *out) {
    std::memset(out, 0, sizeof *out);
    const int pu = in->uDegree, pv = in->vDegree, M = in->M, N = in->N;
    if (pu < 0 || pu > 3 || pv < 0 || pv > 3 || M < 1 || N < 1 || !in->uBreaks || !in->vBreaks)
        return kx_ERR_CUBIC_OUTSIDE;
    // The sum below reads coefficient arrays up to index 15 even for low degrees, so none may be
    // null.
    for (const double *c : in->coefs)
        if (!c) return kx_ERR_CUBIC_OUTSIDE;
    const std::vector<double> u = fullKnots(in->uBreaks, M, pu), v = fullKnots(in->vBreaks, N, pv);
    const int KU = int(u.size()), KV = int(v.size());
    // Full multiplicity gives M * (pu + 1) control points in u: two cubic patches have 12 knots
    // and 8 points.
    const int nu = KU - pu - 1, nv = KV - pv - 1;
    double *uk = allocDoubles(size_t(KU)), *vk = allocDoubles(size_t(KV));
    double *ctrl = allocDoubles(size_t(nu) * size_t(nv) * 3);
    // Freeing null does nothing, so this also serves when only some allocations succeeded.
    auto fail = [&](int code) {
        std::free(uk);
        std::free(vk);
        std::free(ctrl);
        return code;
    };
    if (!uk || !vk || !ctrl) return fail(kx_ERR_CUBIC_NOMEMORY);
    for (int i = 0; i < nu; ++i) {
        const double tu = 0.5 * (u[size_t(i)] + u[size_t(i + 1)]);
        const int si = findSegment(in->uBreaks, M, tu);
        if (si < 0) return fail(kx_ERR_CUBIC_OUTSIDE);
        double psiU[4];
        psiDerivs(u, i, pu, tu, psiU);
        const double su = tu - in->uBreaks[si];
        for (int j = 0; j < nv; ++j) {
            const double tv = 0.5 * (v[size_t(j)] + v[size_t(j + 1)]);
            const int sj = findSegment(in->vBreaks, N, tv);
            if (sj < 0) return fail(kx_ERR_CUBIC_OUTSIDE);
            double psiV[4];
            psiDerivs(v, j, pv, tv, psiV);
            const double sv = tv - in->vBreaks[sj];
            // Patches are stored with the v index running fastest, three doubles each.
            const size_t at = (size_t(si) * size_t(N) + size_t(sj)) * 3;
            for (int c = 0; c < 3; ++c) {
                // Mixed derivatives D^(r, q) of the patch at (su, sv).
                double sum = 0.0;
                // Tensor product of the curve functional: each direction contributes its own psi
                // derivative, sign and factorial. At su = 0 or sv = 0, pow(0, 0) is 1, which keeps
                // the constant term.
                for (int r = 0; r <= pu; ++r)
                    for (int q = 0; q <= pv; ++q) {
                        double dv = 0.0;
                        for (int a = r; a <= 3; ++a)
                            for (int b = q; b <= 3; ++b)
                                dv += in->coefs[a * 4 + b][at + size_t(c)] * (kFact[a] / kFact[a - r]) *
                                      (kFact[b] / kFact[b - q]) * std::pow(su, a - r) * std::pow(sv, b - q);
                        const double sign = ((pu - r) + (pv - q)) % 2 ? -1.0 : 1.0;
                        sum += sign * psiU[pu - r] * psiV[pv - q] * dv;
                    }
                // Control points run fastest in u, the opposite of the patch order in the input.
                ctrl[(size_t(j) * size_t(nu) + size_t(i)) * 3 + size_t(c)] = sum / (kFact[pu] * kFact[pv]);
            }
        }
    }
    std::memcpy(uk, u.data(), sizeof(double) * size_t(KU));
    std::memcpy(vk, v.data(), sizeof(double) * size_t(KV));
    // The output is filled only after every point succeeded, so on failure it stays zeroed.
    out->uDegree = pu;
    out->vDegree = pv;
    out->KU = KU;
    out->KV = KV;
    out->uKnots = uk;
    out->vKnots = vk;
    out->ctrlPts = ctrl;
    return 0;
}

} // extern "C"
