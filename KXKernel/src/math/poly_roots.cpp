// Real roots of quadratics and cubics, and cubic evaluation.
#include "kxkernel/solvers.h"

#include <algorithm>
#include <cmath>

namespace {

// Relative rounding allowed on a discriminant that is 0 at a double root
// (about a hundred times the rounding of its terms).
constexpr double kDiscRounding = 1e-14;

// Newton refinement of a root of the cubic c0 + c1 x + c2 x^2 + c3 x^3.
double refineCubicRoot(const double *c, double x) {
    for (int it = 0; it < 20; ++it) {
        double v[2];
        kx_EvalCubic(c, x, 1, v);
        if (std::fabs(v[0]) < kx_TINY) break;
        if (std::fabs(v[1]) > kx_TINY) {
            const double step = -v[0] / v[1];
            x += step;
            if (std::fabs(step) < kx_TINY) break;
        }
    }
    return x;
}

// Whether the cubic term may be dropped. Comparing c3 with the largest
// coefficient alone depends on the unit of x: a cubic whose roots lie in the
// thousands (millimetres) has c0 about 1e9 times c3 and would lose its roots.
// The term is dropped only when it stays negligible at the scale S of the
// roots of the remaining quadratic (or linear) part; with no finite roots
// there the cubic term always decides.
bool cubicTermNegligible(const double *c) {
    double S;
    if (c[2] != 0.0) S = std::max(std::fabs(c[1] / c[2]), std::sqrt(std::fabs(c[0] / c[2])));
    else if (c[1] != 0.0) S = std::fabs(c[0] / c[1]);
    else return false;
    if (!std::isfinite(S)) return false;
    if (S == 0.0) return true; // the remaining part's roots are all at 0
    const double big = std::max({std::fabs(c[0]), std::fabs(c[1]) * S, std::fabs(c[2]) * S * S});
    return std::fabs(c[3]) * S * S * S < 1e-6 * big;
}

} // namespace

extern "C" {

int kx_SolveQuadratic(const double *c, double *roots) {
    const double c0 = c[0], c1 = c[1], c2 = c[2];
    if (std::fabs(c2) >= kx_TINY) {
        double D = c1 * c1 - 4.0 * c0 * c2;
        // A double root (a tangent) gives D = 0 only up to the rounding of
        // its terms, as often a hair below 0 as above: within that rounding
        // it is the double root, never "no root".
        if (D < 0.0) {
            if (D < -kDiscRounding * (c1 * c1 + 4.0 * std::fabs(c0 * c2))) return 0;
            D = 0.0;
        }
        const double s = c1 >= 0.0 ? 1.0 : -1.0;
        const double q = -(c1 + s * std::sqrt(D)) / 2.0;
        double r1, r2;
        if (q == 0.0) {
            // c1 = 0 and D = 0 mean c0 = 0: a double root at 0 (c0 / q
            // would be 0 / 0).
            r1 = r2 = 0.0;
        } else {
            r1 = q / c2;
            r2 = c0 / q;
        }
        if (r2 < r1) std::swap(r1, r2);
        roots[0] = r1;
        if (std::fabs(r2 - r1) >= kx_TINY) {
            roots[1] = r2;
            return 2;
        }
        return 1;
    }
    if (std::fabs(c1) > kx_TINY) {
        roots[0] = -c0 / c1;
        return 1;
    }
    return 0;
}

int kx_SolveCubic(const double *c, double *roots) {
    double M = 0.0;
    for (int i = 0; i < 4; ++i) M = std::max(M, std::fabs(c[i]));
    int count;
    // All four coefficients 0 is the quadratic's case too (no root is
    // listed), never a division by 0.
    if (M == 0.0 || (std::fabs(c[3]) < 1e-6 * M && cubicTermNegligible(c))) {
        count = kx_SolveQuadratic(c, roots);
        if (count == 0) return 0;
    } else {
        const double a = c[2] / c[3], b = c[1] / c[3], cc = c[0] / c[3];
        const double Q = (a * a - 3.0 * b) / 9.0;
        const double R = (2.0 * a * a * a - 9.0 * a * b + 27.0 * cc) / 54.0;
        const double Q3 = Q * Q * Q;
        // Q^3 - R^2 vanishes at a double root up to the rounding of the
        // terms of Q and R; a hair below 0 it would drop the double root.
        const double Qs = (a * a + 3.0 * std::fabs(b)) / 9.0;
        const double Rs = (2.0 * std::fabs(a * a * a) + 9.0 * std::fabs(a * b) + 27.0 * std::fabs(cc)) / 54.0;
        if (Q3 - R * R >= -kDiscRounding * (Qs * Qs * Qs + Rs * Rs)) {
            const double s = Q > 0.0 ? 2.0 * std::sqrt(Q) : 0.0;
            double theta = 0.0;
            if (s <= kx_TINY) {
                count = 1;
            } else {
                // Rounding may push the ratio a hair beyond 1 in magnitude.
                const double ratio = std::clamp(R / std::sqrt(Q3), -1.0, 1.0);
                theta = std::acos(ratio);
                count = std::fabs(theta) < kx_TINY ? 2 : 3;
            }
            roots[0] = -a / 3.0 - s * std::cos(theta / 3.0);
            roots[1] = -a / 3.0 - s * std::cos((theta + kx_2PI) / 3.0);
            roots[2] = -a / 3.0 - s * std::cos((theta - kx_2PI) / 3.0);
            std::sort(roots, roots + count);
        } else {
            const double A = kx_SignedCubeRoot(std::fabs(R) + std::sqrt(R * R - Q3));
            const double sg = R < 0.0 ? -1.0 : 1.0;
            roots[0] = -sg * (A + Q / A) - a / 3.0;
            count = 1;
        }
    }
    for (int i = 0; i < count; ++i) roots[i] = refineCubicRoot(c, roots[i]);
    return count;
}

void kx_EvalCubic(const double *c, double x, int k, double *out) {
    out[0] = ((c[3] * x + c[2]) * x + c[1]) * x + c[0];
    if (k >= 1) out[1] = (3.0 * c[3] * x + 2.0 * c[2]) * x + c[1];
    if (k >= 2) out[2] = 6.0 * c[3] * x + 2.0 * c[2];
    if (k >= 3) out[3] = 6.0 * c[3];
}

double kx_SignedCubeRoot(double x) {
    const double r = std::pow(std::fabs(x), 1.0 / 3.0);
    return x < 0.0 ? -r : r;
}

} // extern "C"
