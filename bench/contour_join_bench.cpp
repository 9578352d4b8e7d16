// Joining the lines of one contour level end to end (kx_ChainContourLines):
// n lines along one long wavy contour, listed in a shuffled order, each run
// either way, their ends moved apart by up to 1e-5. Growth must stay near
// linear: compare the items_per_second of the three sizes.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace {

void fill(s_Array *ends, int n) {
    std::vector<std::array<double, 3>> joint(static_cast<size_t>(n + 1));
    for (int k = 0; k <= n; ++k)
        joint[size_t(k)] = {0.01 * k, std::sin(0.05 * k), 0.2 * std::cos(0.013 * k)};
    std::vector<int> perm(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        perm[size_t(k)] = k;
    unsigned seed = 7;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffff;
    };
    for (int k = n - 1; k > 0; --k)
        std::swap(perm[size_t(k)], perm[size_t(next() % unsigned(k + 1))]);
    kx_Redim(ends, 2, 0, 2 * n - 1, 1, 3);
    int row = 0;
    for (int k : perm) {
        auto a = joint[size_t(k)], b = joint[size_t(k + 1)];
        for (auto *p : {&a, &b})
            for (double &x : *p)
                x += 1e-5 * (double(next()) / 65535.0 - 0.5);
        if (next() % 2) std::swap(a, b);
        for (int c = 0; c < 3; ++c) {
            kx::A2(ends, row, c + 1) = a[size_t(c)];
            kx::A2(ends, row + 1, c + 1) = b[size_t(c)];
        }
        row += 2;
    }
}

void BM_ChainContourLines(benchmark::State &state) {
    const int n = int(state.range(0));
    s_Array ends;
    kx_InitializeArray(&ends, 1);
    fill(&ends, n);
    SDAI order{0, nullptr};
    for (auto _ : state) {
        double gap = 0;
        int row = 0;
        if (kx_ChainContourLines(&ends, 1e-3, &order, &gap, &row) != 0) state.SkipWithError("not joined");
    }
    state.counters["lines"] = kx_GetSizeSDAI(&order);
    kx_RedimSDAI(&order, 0);
    kx_Redim(&ends, 0);
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_ChainContourLines)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
