// Waterlines of an exact sphere octant (R = 2, nine levels) on a 32 x 32
// grid two ways: the contours object's own marching (the ZContours chain,
// which samples a grid of twice its surface's 16 table divisions) and the
// contour following of the analysis tools (tabulated once on the uniform
// grid of a 32-division octant, then one kx_Contour a level). Each run
// reports the largest distance of a node from its circle of radius
// sqrt(R^2 - z^2) as the counter max_err, and the node count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/bench_objects.h"

namespace {

constexpr double R = 2;
constexpr int kLevels = 9;

double level(int q) { return 0.2 * q; }

kx_OBJ octant(kx_MODEL m, const char *name, int div)
{
    const double h = std::sqrt(0.5);
    const double mr[3] = {R, R, 0}, mz[3] = {0, R, R}, mw[3] = {1, h, 1};
    const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1};
    std::vector<benchobj::Item> items = {benchobj::obj(kx_DEFAULTOBJECT), benchobj::obj(kx_DEFAULTOBJECT)};
    int k = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::string(name) + "_" + std::to_string(k++);
            items.push_back(benchobj::obj(benchobj::point(m, n, mr[j] * rc[i], mr[j] * rs[i], mz[j])));
            items.push_back(benchobj::num(mw[j] * rw[i]));
        }
    return benchobj::make(m, name, "NURBSurf", items, {div, 1, div, 1, 0, 2, 2, 3}, {9});
}

double radialError(const double *p, double z)
{
    return std::fabs(std::hypot(p[0], p[1]) - std::sqrt(R * R - z * z));
}

void BM_Marching(benchmark::State &state)
{
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Bench", nullptr);
    kx_OBJ s = octant(m, "S", 16);
    SDARS sr{0, 0, 0, nullptr};
    kx_AppendRealToSDARS(&sr, 0.0);
    kx_AppendRealToSDARS(&sr, 0.2);
    kx_AppendSuppToSDARS(&sr, s);
    kx_OBJ z = benchobj::constructFrom(m, "Z", "ZContours", {1, kLevels}, sr, {1});
    double worst = 0;
    long nodes = 0;
    for (auto _ : state) {
        kx_MakeContoursTableChain(z);
        worst = 0;
        nodes = 0;
        for (int n = 0; n < kx_GetTableChainNumNodes(z); ++n) {
            const TableChain *node = kx_GetObjectTableChainNode(z, n);
            const int index = node ? node->level : 0, lines = node ? node->lines : 0;
            for (int l = 0; l < lines; ++l) {
                int count = 0, stride = 0;
                const double *r = kx_GetTableChainNodeLine(z, n, l, &count, &stride);
                for (int i = 0; r && i < count; ++i)
                    worst = std::max(worst, radialError(r + stride * i, level(index)));
                nodes += count;
            }
        }
    }
    state.counters["max_err"] = worst;
    state.counters["nodes"] = double(nodes);
    kx_DestroyModel(m);
    kx_AccessDone();
}

void BM_Following(benchmark::State &state)
{
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Bench", nullptr);
    kx_OBJ s = octant(m, "S", 32);
    const ImplicitSurface cut{{0, 0, 1}, {0, 0, 0}, 3, nullptr};
    const int uniform = int(state.range(0));
    double worst = 0;
    long nodes = 0;
    for (auto _ : state) {
        kx::ScopedArray P, Du, Dv, F;
        kx_TabulateImplicitValues(s, &cut, uniform, P.get(), Du.get(), Dv.get(), F.get(), nullptr);
        worst = 0;
        nodes = 0;
        for (int q = 1; q <= kLevels; ++q) {
            ContourPoint *list = nullptr;
            int count = 0;
            kx_Contour(s, level(q), &cut, uniform, P.get(), Du.get(), Dv.get(), F.get(), 1, nullptr, &list, &count,
                       nullptr);
            ContourPoint rec{};
            while (list) {
                list = kx_GetContourNode(list, &rec);
                worst = std::max(worst, radialError(rec.xyz, level(q)));
            }
            nodes += count;
        }
    }
    state.counters["max_err"] = worst;
    state.counters["nodes"] = double(nodes);
    kx_DestroyModel(m);
    kx_AccessDone();
}

} // namespace

BENCHMARK(BM_Marching)->Unit(benchmark::kMicrosecond);
// 0: the Hermite grid of the 32-division octant; 1: its uniform grid.
BENCHMARK(BM_Following)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
