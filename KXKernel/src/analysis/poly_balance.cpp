// Balancing the break parameters of a PolyCurve or PolySnake: each
// component's span of the poly parameter is chosen so that the parametric
// speed of adjacent components matches at every join.
#include <array>
#include <cmath>
#include <vector>

#include "kxkernel/curves.h"
#include "kxkernel/entity_ids.h"
#include "kxkernel/evaluation.h"
#include "kxkernel/object.h"
#include "kxkernel/shaping.h"
#include "kxkernel/surfaces.h"

namespace {

// Points and first derivatives at t = 0 and 1: rows[t][d][c], c < dims.
bool ends(kx_OBJ c, bool snake, double rows[2][2][3]) {
    const double ts[2] = {0.0, 1.0};
    if (snake) {
        double out[2 * 2 * 2];
        kx_OBJ host = nullptr;
        if (!kx_EvalSnake(c, ts, 2, 0, 1, &host, out)) return false;
        for (int i = 0; i < 2; ++i)
            for (int d = 0; d < 2; ++d) {
                rows[i][d][0] = out[(i * 2 + d) * 2];
                rows[i][d][1] = out[(i * 2 + d) * 2 + 1];
                rows[i][d][2] = 0.0;
            }
        return true;
    }
    double out[2 * 2 * 3];
    if (!kx_EvalCurve(c, ts, 2, 0, 1, out)) return false;
    for (int i = 0; i < 2; ++i)
        for (int d = 0; d < 2; ++d)
            for (int k = 0; k < 3; ++k)
                rows[i][d][k] = out[(i * 2 + d) * 3 + k];
    return true;
}

double dist(const double *a, const double *b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
double len(const double *a) { return std::hypot(a[0], a[1], a[2]); }

} // namespace

KX_EXTERN_C KXAPI int kx_BalancePolyCurve(kx_OBJ obj) {
    const int type = obj ? kx_GetObjectType(obj) : -1;
    if (type != KX_TYPE_POLYCURVE && type != KX_TYPE_POLYSNAKE) return 1;
    const bool snake = type == KX_TYPE_POLYSNAKE;
    std::vector<kx_OBJ> comps;
    for (int k = 1; k < kx_NUnrealSupports(obj); ++k) {
        kx_OBJ c = nullptr;
        if (kx_GetObjectUnrealSup(obj, k, &c) == 0 && c) comps.push_back(c);
    }
    const int n = int(comps.size());
    if (n <= 1) return 0;
    std::vector<std::array<std::array<std::array<double, 3>, 2>, 2>> e(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double rows[2][2][3];
        if (!ends(comps[static_cast<size_t>(i)], snake, rows)) return 2;
        for (int a = 0; a < 2; ++a)
            for (int d = 0; d < 2; ++d)
                for (int k = 0; k < 3; ++k)
                    e[static_cast<size_t>(i)][a][d][k] = rows[a][d][k];
    }
    // Orientation along the chain: the first component is turned when its
    // start lies nearer the second; each later one when its end lies
    // strictly nearer the exit of the one before.
    std::vector<char> rev(static_cast<size_t>(n), 0);
    auto P = [&](int i, int end) { return e[static_cast<size_t>(i)][end][0].data(); };
    {
        const double d1 = std::min(dist(P(0, 1), P(1, 0)), dist(P(0, 1), P(1, 1)));
        const double d0 = std::min(dist(P(0, 0), P(1, 0)), dist(P(0, 0), P(1, 1)));
        rev[0] = d1 - 1e-12 >= d0;
    }
    for (int i = 0; i + 1 < n; ++i) {
        const double *exit = P(i, rev[static_cast<size_t>(i)] ? 0 : 1);
        rev[static_cast<size_t>(i + 1)] = dist(P(i + 1, 1), exit) < dist(P(i + 1, 0), exit);
    }
    std::vector<double> S(static_cast<size_t>(n)), E(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const bool r = rev[static_cast<size_t>(i)];
        S[static_cast<size_t>(i)] = len(e[static_cast<size_t>(i)][r ? 1 : 0][1].data());
        E[static_cast<size_t>(i)] = len(e[static_cast<size_t>(i)][r ? 0 : 1][1].data());
    }
    // Joints tau_1 .. tau_(n-1): -S(i+1) tau(i-1) + (S(i+1) + E(i)) tau(i) - E(i) tau(i+1) = 0,
    // solved by elimination along the tridiagonal (tau_0 = 0, tau_n = 1).
    const int m = n - 1;
    std::vector<double> lo(static_cast<size_t>(m)), di(static_cast<size_t>(m)), up(static_cast<size_t>(m)),
        rhs(static_cast<size_t>(m), 0.0);
    for (int j = 0; j < m; ++j) {
        lo[static_cast<size_t>(j)] = -S[static_cast<size_t>(j + 1)];
        di[static_cast<size_t>(j)] = S[static_cast<size_t>(j + 1)] + E[static_cast<size_t>(j)];
        up[static_cast<size_t>(j)] = -E[static_cast<size_t>(j)];
    }
    rhs[static_cast<size_t>(m - 1)] += E[static_cast<size_t>(m - 1)]; // tau_n = 1 moved over
    for (int j = 1; j < m; ++j) {
        if (std::fabs(di[static_cast<size_t>(j - 1)]) < 1e-300) return 3;
        const double f = lo[static_cast<size_t>(j)] / di[static_cast<size_t>(j - 1)];
        di[static_cast<size_t>(j)] -= f * up[static_cast<size_t>(j - 1)];
        rhs[static_cast<size_t>(j)] -= f * rhs[static_cast<size_t>(j - 1)];
    }
    std::vector<double> tau(static_cast<size_t>(n) + 1, 0.0);
    tau[static_cast<size_t>(n)] = 1.0;
    for (int j = m - 1; j >= 0; --j) {
        if (!(std::fabs(di[static_cast<size_t>(j)]) > 1e-300)) return 3;
        tau[static_cast<size_t>(j + 1)] =
            (rhs[static_cast<size_t>(j)] -
             up[static_cast<size_t>(j)] * (j + 1 < m ? tau[static_cast<size_t>(j + 2)] : 0.0)) /
            di[static_cast<size_t>(j)];
    }
    for (int i = 1; i <= n; ++i)
        if (!(tau[static_cast<size_t>(i)] - tau[static_cast<size_t>(i - 1)] >= 1e-12)) return 4;
    for (int i = 1; i <= n; ++i)
        kx_SetObjectReal(obj, i - 1, tau[static_cast<size_t>(i)]);
    kx_InvalidateObjectAndDependencies(obj);
    return 0;
}
