// Flattening of a doubly curved 20 x 20 plate at half counts 8 and 16 (the
// conformal solve and the least-squares layout), the table of a developable
// surface between two space curves, and the table of a blend solid of six
// box faces at 16 divisions each way.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/developables.h"
#include "kxkernel/kxkernel.h"
#include "support/bench_objects.h"

namespace {

using namespace benchobj;

// A 20 x 20 plate bowed both ways (a cubic BSurf of 4 x 4 points).
kx_OBJ plate(kx_MODEL m) {
    // The points go in with i running fastest, so point (i, j) lands at j * 4 + i. The four
    // corners stay at z = 0, the inner points of the edges rise to 2.0 or 1.5, and the four middle
    // ones to 3.5.
    std::vector<kx_OBJ> pts;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double x = 20.0 * i / 3, y = 20.0 * j / 3;
            const double z = 2.0 * ((i == 1 || i == 2) ? 1 : 0) + 1.5 * ((j == 1 || j == 2) ? 1 : 0);
            pts.push_back(point(m, named("P", j * 4 + i), x, y, z));
        }
    return construct(m, "Plate", "BSurf", {16, 1, 16, 1, 0, 3, 3, 4}, pts, {}, {16});
}

// Pairs kx_AccessInit with kx_AccessDone for one run of a benchmark. Declare it before anything
// that uses the model, since its destructor takes the objects with it.
struct Kernel {
    Kernel() {
        kx_AccessInit(nullptr);
        model = kx_CreateModel("Bench", nullptr);
    }
    ~Kernel() {
        // Index 0 is asked for each time because the remaining models move up as one goes. This
        // clears models other than the member too, before access is closed.
        while (kx_NModels() > 0)
            kx_DestroyModel(kx_GetModelAtIndex(0));
        kx_AccessDone();
    }
    kx_MODEL model = nullptr;
};

void BM_FlattenPlate(benchmark::State &state) {
    Kernel k;
    kx_OBJ s = plate(k.model);
    // Evaluated ahead of the loop, so that the timing covers the flattening and not the first
    // table of the plate.
    kx_ForceValidTable(s);
    const int n = int(state.range(0));
    s_Array xy, phi;
    kx_InitializeArray(&xy, 1);
    kx_InitializeArray(&phi, 1);
    for (auto _ : state) {
        if (!kx_FlattenSurfX(s, n, n, 0, &xy, &phi)) state.SkipWithError("flattening failed");
        benchmark::DoNotOptimize(xy.data);
    }
    // A half count n gives 2n + 1 nodes each way: 289 in all for n = 8 and 1089 for n = 16.
    state.counters["nodes"] = double((2 * n + 1) * (2 * n + 1));
    kx_Redim(&xy, 0);
    kx_Redim(&phi, 0);
}
BENCHMARK(BM_FlattenPlate)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_DevSurfTable(benchmark::State &state) {
    Kernel k;
    kx_MODEL m = k.model;
    std::vector<kx_OBJ> a{kx_DEFAULTOBJECT}, b{kx_DEFAULTOBJECT};
    for (int i = 0; i < 6; ++i) {
        const double t = i / 5.0;
        a.push_back(point(m, named("A", i), 10 * t, 0.5 * std::sin(M_PI * t), 0));
        b.push_back(point(m, named("B", i), 12 * t - 1, 4 + std::sin(M_PI * t), 3 + t));
    }
    kx_OBJ c1 = construct(m, "C1", "BCurve", {32, 1, 3}, a, {}, {6});
    kx_OBJ c2 = construct(m, "C2", "BCurve", {32, 1, 3}, b, {}, {6});
    const int n = int(state.range(0));
    kx_OBJ d = construct(m, "D", "DevSurf", {n, 1, 8, 1, 0}, {c1, c2}, {});
    // Only the surface is invalidated, so the curves are not recomputed each time. Any evaluation
    // they still need falls in the first iteration.
    for (auto _ : state) {
        kx_InvalidateObject(d);
        if (!kx_ForceValidTable(d)) state.SkipWithError("developable failed");
    }
}
BENCHMARK(BM_DevSurfTable)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_BlendSolidTable(benchmark::State &state) {
    Kernel k;
    kx_MODEL m = k.model;
    // Makes a bilinear face with four points of its own. Point names derive from the face name, so
    // box corners that coincide are still separate objects: 24 points for 8 corners.
    auto face = [&](const char *name, std::vector<std::vector<double>> p) {
        std::vector<kx_OBJ> pts;
        for (size_t i = 0; i < p.size(); ++i)
            pts.push_back(point(m, named(name, int(i)), p[i][0], p[i][1], p[i][2]));
        return construct(m, name, "BSurf", {8, 1, 8, 1, 0, 1, 1, 2}, pts, {}, {4});
    };
    // The faces come in opposite pairs, z = 0 and 3, x = 0 and 1, y = 0 and 2, and both faces of a
    // pair list their corners in the same order. Keep that match when changing the box.
    std::vector<kx_OBJ> sups{kx_DEFAULTOBJECT,
                             kx_DEFAULTOBJECT,
                             kx_DEFAULTOBJECT,
                             face("F0", {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 0}}),
                             face("F1", {{0, 0, 3}, {1, 0, 3}, {0, 2, 3}, {1, 2, 3}}),
                             face("F2", {{0, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 2, 3}}),
                             face("F3", {{1, 0, 0}, {1, 2, 0}, {1, 0, 3}, {1, 2, 3}}),
                             face("F4", {{0, 0, 0}, {0, 0, 3}, {1, 0, 0}, {1, 0, 3}}),
                             face("F5", {{0, 2, 0}, {0, 2, 3}, {1, 2, 0}, {1, 2, 3}})};
    kx_OBJ s = construct(m, "BS", "BlendSolid", {16, 1, 16, 1, 16, 1, 0}, sups, {}, {6});
    for (auto _ : state) {
        kx_InvalidateObject(s);
        if (!kx_ForceValidTable(s)) state.SkipWithError("blend solid failed");
    }
}
BENCHMARK(BM_BlendSolidTable)->Unit(benchmark::kMillisecond);

} // namespace
