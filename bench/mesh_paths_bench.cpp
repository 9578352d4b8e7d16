// Mesh path speed: Dijkstra and the snapped geodesic across a bumpy grid of
// about 10^5 facets, two rounds of subdivision of about 10^4 facets, and
// closest-point queries walked from a hint on meshes of 10^4 and 10^5
// facets (compare the two: the per-query time must stay flat).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "kxkernel/kxkernel.h"

namespace {

// An n x n grid of squares over the unit square, two facets a square,
// lifted to a gentle bump; filled.
struct Grid {
    TriMeshData m;
    int n;
    explicit Grid(int cells) : n(cells) {
        kx_InitializeTriMeshData(&m);
        kx_Redim(&m.xyz, 2, 1, (n + 1) * (n + 1), 0, 2);
        kx_Redim(&m.tri, 2, 1, 2 * n * n, 0, 2);
        double *x = static_cast<double *>(m.xyz.data);
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const double u = (double)i / n, v = (double)j / n;
                *x++ = u;
                *x++ = v;
                *x++ = 0.1 * std::sin(3 * u) * std::cos(2 * v);
            }
        int32_t *t = static_cast<int32_t *>(m.tri.data);
        auto at = [&](int i, int j) { return j * (n + 1) + i + 1; };
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                for (int c :
                     {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                    *t++ = c;
            }
        if (kx_FillTriMeshData(0, &m)) std::abort();
    }
    ~Grid() { kx_FreeTriMeshData(&m); }
    // The facet of square (i, j), lower triangle.
    int facet(int i, int j) const { return 2 * (j * n + i) + 1; }
};

Grid &grid(int cells) {
    static std::unique_ptr<Grid> g224, g71;
    auto &g = cells == 224 ? g224 : g71;
    if (!g) g = std::make_unique<Grid>(cells);
    return *g;
}

void BM_ShortestPath(benchmark::State &state) {
    Grid &g = grid(224); // 100352 facets
    int nodes[2] = {1, g.m.nnodes};
    SDAI path{0, nullptr};
    for (auto _ : state) {
        double len = 0;
        benchmark::DoNotOptimize(kx_TriMeshShortestPath(&g.m, nodes, nullptr, nullptr, &path, &len));
    }
    kx_RedimSDAI(&path, 0);
    state.counters["facets"] = g.m.ntris;
}
BENCHMARK(BM_ShortestPath)->Unit(benchmark::kMillisecond);

void BM_Geodesic(benchmark::State &state) {
    Grid &g = grid(224);
    const TMLocn a{g.facet(2, 3), {0.2, 0.3, 0.5}}, b{g.facet(220, 218), {0.5, 0.3, 0.2}};
    for (auto _ : state) {
        int count = 0;
        TMLocn *chain = nullptr;
        kx_TriMeshSnapGeodesic2(&g.m, &a, &b, &count, &chain, nullptr, nullptr);
        std::free(chain);
        benchmark::DoNotOptimize(count);
    }
    state.counters["facets"] = g.m.ntris;
}
BENCHMARK(BM_Geodesic)->Unit(benchmark::kMillisecond);

void BM_SubdivideTwice(benchmark::State &state) {
    Grid &g = grid(71); // 10082 facets
    for (auto _ : state) {
        TriMeshData once, twice;
        kx_InitializeTriMeshData(&once);
        kx_InitializeTriMeshData(&twice);
        if (kx_SubdivideTriMeshData(&g.m, &once) || kx_FillTriMeshData(0, &once)) std::abort();
        if (kx_SubdivideTriMeshData(&once, &twice) || kx_FillTriMeshData(0, &twice)) std::abort();
        benchmark::DoNotOptimize(twice.ntris);
        kx_FreeTriMeshData(&once);
        kx_FreeTriMeshData(&twice);
    }
    state.counters["facets"] = g.m.ntris;
}
BENCHMARK(BM_SubdivideTwice)->Unit(benchmark::kMillisecond);

// 1000 points along a diagonal, each found from the previous answer.
void BM_HintedClosestPoint(benchmark::State &state) {
    Grid &g = grid((int)state.range(0));
    for (auto _ : state) {
        TMLocn hint{g.facet(g.n / 4, g.n / 4), {1.0 / 3, 1.0 / 3, 1.0 / 3}}, out{};
        for (int i = 0; i < 1000; ++i) {
            const double t = 0.25 + 0.5 * i / 1000.0;
            const double p[3] = {t, t, 0.05};
            kx_TriMeshClosestPoint(&g.m, p, &hint, nullptr, &out, nullptr);
            hint = out;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["facets"] = g.m.ntris;
}
BENCHMARK(BM_HintedClosestPoint)->Arg(71)->Arg(224)->Unit(benchmark::kMicrosecond);

} // namespace
