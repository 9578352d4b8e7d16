// Ordering scattered points into a short path by simulated annealing over
// exchanges of two points. The generator restarts on every call, so the same
// points always come back in the same order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"
#include "kxkernel/solvers.h"

namespace {

struct Points {
    const s_Array *a;
    int lo, dim, c1;
    // Distance between the points at rows i and j (1-based rows of the
    // visiting order are mapped to array rows by the caller).
    double dist(int i, int j) const {
        double s = 0.0;
        for (int c = 0; c < dim; ++c) {
            const double d = kx::A2(a, i, c1 + c) - kx::A2(a, j, c1 + c);
            s += d * d;
        }
        return std::sqrt(s);
    }
};

} // namespace

KX_EXTERN_C KXAPI int kx_SpatialSortPoints(double cool, const s_Array *points, SDAI *order,
                                           double *pathLength) {
    if (!order) return 0;
    if (!points || points->nDim != 2 || !kx::IsReal(points) ||
        points->upper[0] < points->lower[0] || points->upper[1] < points->lower[1]) {
        kx_RedimSDAI(order, 0);
        if (pathLength) *pathLength = 0.0;
        return 0;
    }
    const Points P{points, points->lower[0], points->upper[1] - points->lower[1] + 1, points->lower[1]};
    const int n = points->upper[0] - points->lower[0] + 1;
    // ord[i] for positions 1 .. n holds the point's number 1 .. n.
    std::vector<int> ord(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
        ord[static_cast<size_t>(i)] = i;
    auto d = [&](int posA, int posB) {
        return P.dist(P.lo + ord[static_cast<size_t>(posA)] - 1, P.lo + ord[static_cast<size_t>(posB)] - 1);
    };

    double scale = 0.0;
    for (int c = 0; c < P.dim; ++c) {
        double lo = kx::A2(points, P.lo, P.c1 + c), hi = lo;
        for (int i = 1; i < n; ++i) {
            const double v = kx::A2(points, P.lo + i, P.c1 + c);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        scale += hi - lo;
    }
    scale /= P.dim;
    // Coincident points (no extent) change no length by an exchange, and a
    // change weighed against a zero scale is not accepted: no exchange is
    // taken and the points keep their order.
    const bool spread = scale > 0.0;
    double L = 0.0;
    for (int i = 1; i < n; ++i)
        L += d(i, i + 1);

    int seed = -1;
    kx_Random3(&seed);
    double T = 0.5;
    int accepted = 0;
    for (int stage = 0; stage < 100 && n > 1 && spread; ++stage) {
        int stageAccepted = 0;
        for (long tries = 0; tries < 100L * n && stageAccepted < 10 * n; ++tries) {
            int a = kx_RandomInt(1, n, kx_Random3(&seed));
            int b = kx_RandomInt(1, n, kx_Random3(&seed));
            if (a > b) std::swap(a, b);
            if (a == b) continue;
            // Only the edges at the two positions change: an exchange of
            // neighbours keeps the edge between them.
            double before = 0.0, after = 0.0;
            if (a > 1) {
                before += d(a - 1, a);
                after += d(a - 1, b);
            }
            if (a + 1 < b) {
                before += d(a, a + 1) + d(b - 1, b);
                after += d(b, a + 1) + d(b - 1, a);
            }
            if (b < n) {
                before += d(b, b + 1);
                after += d(a, b + 1);
            }
            const double delta = after - before;
            const double r = kx_Random3(&seed);
            if (delta < 0.0 || r < std::exp(-(delta / scale) / T)) {
                std::swap(ord[static_cast<size_t>(a)], ord[static_cast<size_t>(b)]);
                L += delta;
                ++stageAccepted;
            }
        }
        accepted += stageAccepted;
        if (stageAccepted == 0) break;
        T *= cool;
    }

    // Exchanges of two points cannot undo a run visited backwards, and the
    // annealing often freezes with such runs left (a path round a circle
    // doubling back on itself). A descent over reversals of runs of
    // positions removes them: reversing positions a .. b changes only the
    // edges at its ends, and a reversal is made only when it shortens the
    // path, so the path never lengthens and the descent ends.
    for (bool improved = n > 2; improved;) {
        improved = false;
        for (int a = 1; a < n; ++a)
            for (int b = a + 1; b <= n; ++b) {
                double delta = 0.0;
                if (a > 1) delta += d(a - 1, b) - d(a - 1, a);
                if (b < n) delta += d(a, b + 1) - d(b, b + 1);
                if (delta < -1e-12 * scale) {
                    std::reverse(ord.begin() + a, ord.begin() + b + 1);
                    improved = true;
                }
            }
    }
    kx_RedimSDAI(order, n);
    for (int i = 1; i <= n; ++i)
        kx_SetAtSDAI(order, i - 1, ord[static_cast<size_t>(i)]);
    // The sum is taken afresh so that rounding in the running sum of the
    // changes does not reach the caller.
    if (pathLength) {
        L = 0.0;
        for (int i = 1; i < n; ++i)
            L += d(i, i + 1);
        *pathLength = L;
    }
    return accepted;
}
