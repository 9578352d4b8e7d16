// Annealing of n random points in the unit square: time, the path length it
// reaches and, as counters, a greedy nearest-neighbour path's length and the
// ratio of the two (below 1 means the annealing's path is the shorter).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/sda.h"
#include "kxkernel/shaping.h"

namespace {

std::vector<double> scatter(int n) {
    std::mt19937 g(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> p(static_cast<size_t>(n) * 2);
    for (double &v : p) v = u(g);
    return p;
}

double nearestNeighbourPath(const std::vector<double> &p) {
    const size_t n = p.size() / 2;
    std::vector<char> used(n, 0);
    size_t at = 0;
    used[0] = 1;
    double L = 0.0;
    for (size_t step = 1; step < n; ++step) {
        size_t best = n;
        double bd = 0.0;
        for (size_t j = 0; j < n; ++j)
            if (!used[j]) {
                const double d = std::hypot(p[2 * j] - p[2 * at], p[2 * j + 1] - p[2 * at + 1]);
                if (best == n || d < bd) {
                    best = j;
                    bd = d;
                }
            }
        used[best] = 1;
        L += bd;
        at = best;
    }
    return L;
}

void BM_SpatialSortPoints(benchmark::State &state) {
    const int n = int(state.range(0));
    const std::vector<double> p = scatter(n);
    kx::ScopedArray a;
    kx_Redim(a.get(), 2, 1, n, 1, 2);
    for (int i = 1; i <= n; ++i) {
        kx::A2(a.get(), i, 1) = p[static_cast<size_t>(i - 1) * 2];
        kx::A2(a.get(), i, 2) = p[static_cast<size_t>(i - 1) * 2 + 1];
    }
    double L = 0.0;
    for (auto _ : state) {
        SDAI order{0, nullptr};
        kx_SpatialSortPoints(0.9, a.get(), &order, &L);
        kx_RedimSDAI(&order, 0);
    }
    const double nn = nearestNeighbourPath(p);
    state.counters["path"] = L;
    state.counters["nearest_neighbour_path"] = nn;
    state.counters["ratio"] = L / nn;
}
BENCHMARK(BM_SpatialSortPoints)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
