// Minimisation over the unit hypercube: Newton steps with a finite-
// difference gradient and Hessian, active bounds, a step-length limit and
// averaging of oscillations.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "eval/point_evaluators.h"
#include "kxkernel/points.h"
#include "kxkernel/solvers.h"

namespace {

constexpr double kTiny = 1e-12;

// Solves H d = -g with the rows and columns of the fixed variables replaced
// by those of the identity: 0, or 1 when the system is singular.
int newtonStep(int n, const std::vector<double> &H, const std::vector<double> &g,
               const std::vector<char> &fixed, std::vector<double> &d) {
    kxi::KArray A;
    kx_Redim(&A.a, 2, 1, n, 1, n + 1);
    for (int k = 0; k < n; ++k) {
        for (int l = 0; l < n; ++l) {
            double v = H[size_t(k * n + l)];
            if (fixed[size_t(k)] || fixed[size_t(l)]) v = (k == l) ? 1.0 : 0.0;
            kx::A2(&A.a, k + 1, l + 1) = v;
        }
        kx::A2(&A.a, k + 1, n + 1) = fixed[size_t(k)] ? 0.0 : -g[size_t(k)];
    }
    if (kx_GAUSS1(n, 1, &A.a) != 0) return 1;
    for (int k = 0; k < n; ++k) {
        d[size_t(k)] = kx::A2(&A.a, k + 1, n + 1);
        if (!std::isfinite(d[size_t(k)])) return 1;
    }
    return 0;
}

// Whether the Hessian restricted to the variables marked in `on` is
// positive definite (a Cholesky factorisation that meets no pivot <= 0).
// True when no variable is marked.
bool positiveOn(int n, const std::vector<double> &H, const std::vector<char> &on) {
    std::vector<int> idx;
    for (int k = 0; k < n; ++k)
        if (on[size_t(k)]) idx.push_back(k);
    const size_t m = idx.size();
    double scale = 0;
    for (size_t a = 0; a < m; ++a)
        scale = std::fmax(scale, std::fabs(H[size_t(idx[a] * n + idx[a])]));
    std::vector<double> L(m * m, 0.0);
    for (size_t j = 0; j < m; ++j) {
        double s = H[size_t(idx[j] * n + idx[j])];
        for (size_t k = 0; k < j; ++k)
            s -= L[j * m + k] * L[j * m + k];
        if (!(s > 1e-12 * scale)) return false;
        L[j * m + j] = std::sqrt(s);
        for (size_t i = j + 1; i < m; ++i) {
            double t = H[size_t(idx[i] * n + idx[j])];
            for (size_t k = 0; k < j; ++k)
                t -= L[i * m + k] * L[j * m + k];
            L[i * m + j] = t / L[j * m + j];
        }
    }
    return true;
}

} // namespace

extern "C" {

int kx_HypercubicProgramming(kx_HypercubeObjectiveFn f, double h, double tol, s_Array *x, int *evaluations,
                             double *value) {
    const int lo = x->lower[0];
    const int n = x->upper[0] - lo + 1;
    if (evaluations) *evaluations = 0;
    if (n < 1) return 1;
    const size_t N = static_cast<size_t>(n);
    std::vector<double> X(N), Hs(N * N), g(N), d(N);
    for (int k = 0; k < n; ++k)
        X[size_t(k)] = kx::A1(x, lo + k);
    std::vector<std::vector<double>> history{X};
    const int m = n * (n - 1) / 2 + 1 + 2 * n;
    kxi::KArray P;
    kx_Redim(&P.a, 1, 1, n);
    auto eval = [&](const std::vector<double> &c, double *out) {
        for (int k = 0; k < n; ++k)
            kx::A1(&P.a, k + 1) = c[size_t(k)];
        return f(&P.a, out) != 0;
    };
    for (int it = 1; it <= 30; ++it) {
        std::vector<double> c = X;
        for (double &ck : c) {
            if (ck <= h)
                ck = h;
            else if (ck >= 1.0 - h)
                ck = 1.0 - h;
        }
        double f0 = 0;
        std::vector<double> fm(N), fp(N), fpp(N * N);
        if (!eval(c, &f0)) return 1;
        for (int k = 0; k < n; ++k) {
            std::vector<double> q = c;
            q[size_t(k)] = c[size_t(k)] - h;
            if (!eval(q, &fm[size_t(k)])) return 1;
            q[size_t(k)] = c[size_t(k)] + h;
            if (!eval(q, &fp[size_t(k)])) return 1;
        }
        for (int k = 0; k < n; ++k)
            for (int l = k + 1; l < n; ++l) {
                std::vector<double> q = c;
                q[size_t(k)] += h;
                q[size_t(l)] += h;
                if (!eval(q, &fpp[size_t(k * n + l)])) return 1;
            }
        if (evaluations) *evaluations += m;
        // A second difference smaller than the rounding of the values it is
        // taken from is no curvature: it is 0, as the exact zero of an
        // objective linear in a variable is, whatever the objective's unit
        // (its rounding is 0 in one unit and 1e-3 in another), so that a
        // singular Hessian is singular in every unit.
        double fmax = std::fabs(f0);
        for (int k = 0; k < n; ++k) {
            fmax = std::max({fmax, std::fabs(fp[size_t(k)]), std::fabs(fm[size_t(k)])});
            for (int l = k + 1; l < n; ++l)
                fmax = std::max(fmax, std::fabs(fpp[size_t(k * n + l)]));
        }
        const double noise = 16 * std::numeric_limits<double>::epsilon() * fmax / (h * h);
        auto curvature = [noise](double v) { return std::fabs(v) <= noise ? 0.0 : v; };
        for (int k = 0; k < n; ++k) {
            Hs[size_t(k * n + k)] = curvature((fp[size_t(k)] - 2 * f0 + fm[size_t(k)]) / (h * h));
            g[size_t(k)] = (fp[size_t(k)] - fm[size_t(k)]) / (2 * h);
            for (int l = k + 1; l < n; ++l) {
                const double v = curvature((fpp[size_t(k * n + l)] - fp[size_t(k)] - fp[size_t(l)] + f0) / (h * h));
                Hs[size_t(k * n + l)] = Hs[size_t(l * n + k)] = v;
            }
        }
        // Newton step with the variables at a bound held when the step
        // would leave the cube. A held variable whose model gradient at the
        // step's end points into the cube is released again (one at a time,
        // the steepest first), as an active-set method does: otherwise a
        // start at a corner, where the free step leaves the cube in every
        // variable, holds them all and stops at once where the minimum is
        // not. A released variable is not held again in this iteration.
        std::vector<char> fixed(N, 0), released(N, 0);
        auto atLowBound = [&](int k) { return std::fabs(X[size_t(k)]) < kTiny; };
        auto atHighBound = [&](int k) { return std::fabs(1.0 - X[size_t(k)]) < kTiny; };
        for (int pass = 0; pass < 3 * n + 1; ++pass) {
            if (newtonStep(n, Hs, g, fixed, d)) return 2;
            bool newly = false;
            int blocked = 0;
            for (int k = 0; k < n; ++k) {
                const bool atLow = atLowBound(k) && d[size_t(k)] < 0;
                const bool atHigh = atHighBound(k) && d[size_t(k)] > 0;
                if (fixed[size_t(k)]) {
                    ++blocked;
                } else if (!released[size_t(k)] && (atLow || atHigh)) {
                    fixed[size_t(k)] = 1;
                    newly = true;
                    ++blocked;
                }
            }
            if (newly) {
                if (blocked < n) continue;
                for (double &dk : d)
                    dk = 0.0;
            }
            for (int k = 0; k < n; ++k)
                if (fixed[size_t(k)]) d[size_t(k)] = 0.0;
            int release = -1;
            double steepest = 0;
            for (int k = 0; k < n; ++k) {
                if (!fixed[size_t(k)]) continue;
                double r = g[size_t(k)];
                for (int l = 0; l < n; ++l)
                    r += Hs[size_t(k * n + l)] * d[size_t(l)];
                const double inward = atLowBound(k) ? -r : r; // the model's fall into the cube
                if (inward > steepest) {
                    steepest = inward;
                    release = k;
                }
            }
            if (release < 0) break;
            fixed[size_t(release)] = 0;
            released[size_t(release)] = 1;
        }
        for (int k = 0; k < n; ++k)
            if (fixed[size_t(k)]) d[size_t(k)] = 0.0;
        // Where the Hessian of the free variables is not positive, the
        // Newton step heads for a saddle or a maximum (or leaves the cube
        // uphill, to be clamped back onto the same point and taken for an
        // oscillation): the step is then taken down the gradient instead,
        // the variables whose fall leaves the cube held at their bound, the
        // others scaled by their own curvature, or by Newton's step where
        // the Hessian of those others is positive.
        {
            std::vector<char> free(N);
            for (int k = 0; k < n; ++k)
                free[size_t(k)] = !fixed[size_t(k)];
            if (!positiveOn(n, Hs, free)) {
                std::vector<char> held(N, 0);
                for (int k = 0; k < n; ++k)
                    held[size_t(k)] =
                        (atLowBound(k) && g[size_t(k)] > 0) || (atHighBound(k) && g[size_t(k)] < 0);
                for (int k = 0; k < n; ++k)
                    free[size_t(k)] = !held[size_t(k)];
                if (!positiveOn(n, Hs, free) || newtonStep(n, Hs, g, held, d))
                    for (int k = 0; k < n; ++k) {
                        const double c = std::fabs(Hs[size_t(k * n + k)]);
                        d[size_t(k)] = held[size_t(k)] ? 0.0 : -g[size_t(k)] / (c > 1e-12 ? c : 1.0);
                    }
                for (int k = 0; k < n; ++k)
                    if (held[size_t(k)]) d[size_t(k)] = 0.0;
            }
        }
        double len = 0;
        for (double dk : d)
            len += dk * dk;
        len = std::sqrt(len);
        const double scale = len > 0.2 ? 0.2 / len : 1.0;
        // Descent test: where the Hessian is not positive the Newton step
        // can point uphill (towards a maximum or a saddle); such a step is
        // turned round, so that every step goes down the gradient. It costs
        // no evaluation.
        double slope = 0;
        for (int k = 0; k < n; ++k)
            slope += g[size_t(k)] * d[size_t(k)];
        if (slope > 0)
            for (double &dk : d)
                dk = -dk;
        for (int k = 0; k < n; ++k)
            X[size_t(k)] = std::fmin(1.0, std::fmax(0.0, X[size_t(k)] + scale * d[size_t(k)]));
        if (len < tol) {
            for (int k = 0; k < n; ++k)
                kx::A1(x, lo + k) = X[size_t(k)];
            if (value) {
                double v = 0;
                if (eval(X, &v)) *value = v;
            }
            return 0;
        }
        history.push_back(X);
        if (it >= 6)
            for (int p = 2; p <= 5; ++p) {
                const std::vector<double> &old = history[size_t(it - p)];
                double dist = 0;
                for (int k = 0; k < n; ++k)
                    dist += (X[size_t(k)] - old[size_t(k)]) * (X[size_t(k)] - old[size_t(k)]);
                if (std::sqrt(dist) < 10 * tol) {
                    for (int k = 0; k < n; ++k) {
                        double s = 0;
                        for (int r = 0; r < p; ++r)
                            s += history[size_t(it - r)][size_t(k)];
                        kx::A1(x, lo + k) = s / p;
                    }
                    return 0;
                }
            }
    }
    return 3;
}

} // extern "C"
