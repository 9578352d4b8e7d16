// Tabulating a 20 x 20 bicubic BSurf and NURBSurf at 32 x 32 divisions
// (division multiplier 1 and 10): the whole surface evaluation (control net,
// exact form, point table, Hermite data) per table point, beside the NURBS
// library's grid evaluation of the same surface on the same grids. The
// counter "per_point" is the time per point of the surface's table. Also
// 10^5 points projected onto the bicubic BSurf as projection magnets do
// (start from the nearest table node, then the damped Newton driver).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/bench_objects.h"

namespace {

constexpr int kNet = 20;
constexpr int kDivisions = 32;

double weightOf(int i, int j) { return 1.0 + 0.25 * std::sin(i * 0.7 + j * 0.3); }
double zOf(int i, int j) { return std::sin(i * 0.4) * std::cos(j * 0.3); }

struct Scene {
    kx_MODEL model = nullptr;
    kx_OBJ surface = nullptr;
};

using benchobj::perPoint;

Scene makeScene(bool rational, int multiplier) {
    kx_AccessInit(nullptr);
    Scene s;
    s.model = kx_CreateModel("Bench", nullptr);
    kx_SetModelDivMult(s.model, multiplier);
    SDARS sr{0, 0, 0, nullptr};
    if (rational) {
        kx_AppendSuppToSDARS(&sr, kx_DEFAULTOBJECT);
        kx_AppendSuppToSDARS(&sr, kx_DEFAULTOBJECT);
    }
    for (int j = 1; j <= kNet; ++j)
        for (int i = 1; i <= kNet; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "P%d_%d", i, j);
            kx_AppendSuppToSDARS(&sr, benchobj::point(s.model, name, i, j, zOf(i, j)));
            if (rational) kx_AppendRealToSDARS(&sr, weightOf(i, j));
        }
    s.surface = benchobj::constructFrom(s.model, "S", rational ? "NURBSurf" : "BSurf",
                                        {kDivisions, 1, kDivisions, 1, 0, 3, 3, kNet}, sr, {kNet * kNet});
    return s;
}

void done(Scene &s) {
    kx_DestroyModel(s.model);
    kx_AccessDone();
}

// The surface table: invalidate the surface and make it valid again.
void BM_SurfaceTable(benchmark::State &state) {
    const bool rational = state.range(0) != 0;
    const int mult = int(state.range(1));
    Scene s = makeScene(rational, mult);
    if (!s.surface || !kx_ForceValidTable(s.surface)) {
        state.SkipWithError("the surface does not evaluate");
        done(s);
        return;
    }
    benchobj::retabulate(state, s.surface);
    const double n = double(kDivisions) * mult + 3.0;
    perPoint(state, n * n);
    done(s);
}

// The NURBS library on the same surface and grid: the points of the table
// (d = 0 on [-1..n+1]^2) and, in the second figure, also the Hermite data
// (d = 2 on [0..n]^2) that the table carries.
void BM_LibraryGrid(benchmark::State &state) {
    const bool rational = state.range(0) != 0;
    const int mult = int(state.range(1));
    const bool withHermite = state.range(2) != 0;
    Scene s = makeScene(rational, mult);
    NURBSurface form;
    kx_InitializeNURBSurface(&form);
    if (!s.surface || !kx_IsSurfNURBExact(s.surface, -1.0, &form)) {
        state.SkipWithError("no exact form");
        done(s);
        return;
    }
    const int n = kDivisions * mult;
    s_Array u, h, res, der;
    for (s_Array *a : {&u, &h, &res, &der})
        kx_InitializeArray(a, kx_ARRAY_REAL);
    kx_Redim(&u, 1, -1, n + 1);
    kx_Redim(&h, 1, 0, n);
    for (int i = -1; i <= n + 1; ++i)
        kx::A1(&u, i) = double(i) / n;
    for (int i = 0; i <= n; ++i)
        kx::A1(&h, i) = double(i) / n;
    kx_Redim(&res, 3, -1, n + 1, -1, n + 1, 1, 3);
    kx_Redim(&der, 4, 0, n, 0, n, 0, 5, 1, 3);
    for (auto _ : state) {
        int rc = kx_NURBSurfEval(&form, &u, &u, 0, &res, nullptr, nullptr);
        if (withHermite) rc += kx_NURBSurfEval(&form, &h, &h, 2, &der, nullptr, nullptr);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(res.data);
    }
    perPoint(state, double(n + 3) * double(n + 3));
    for (s_Array *a : {&u, &h, &res, &der})
        kx_Redim(a, 0);
    kx_DeallocateNURBSurface(&form);
    done(s);
}

// Projections of 10^5 points within 0.5 of the surface onto it.
void BM_ProjectPoints(benchmark::State &state) {
    Scene s = makeScene(false, 1);
    if (!s.surface || !kx_ForceValidTable(s.surface)) {
        state.SkipWithError("the surface does not evaluate");
        done(s);
        return;
    }
    constexpr int kPoints = 100000;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> in(1.0, double(kNet)), off(-0.5, 0.5);
    std::vector<double> pts;
    pts.reserve(3 * kPoints);
    for (int k = 0; k < kPoints; ++k) {
        const double x = in(rng), y = in(rng);
        pts.insert(pts.end(), {x, y, zOf(int(x), int(y)) + off(rng)});
    }
    const double tol = 1e-6 * kx_GetObjectSize(s.surface);
    int failures = 0;
    for (auto _ : state) {
        for (int k = 0; k < kPoints; ++k) {
            double uv[2] = {0.5, 0.5};
            kx_SurfClearStart(s.surface, &pts[3 * size_t(k)], uv);
            failures += kx_PrjPtOnSf(s.surface, &pts[3 * size_t(k)], tol, uv) != 0;
        }
    }
    state.counters["per_projection"] = benchmark::Counter(
        kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["failures"] = failures;
    done(s);
}

} // namespace

BENCHMARK(BM_ProjectPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceTable)
    ->Args({0, 1})
    ->Args({0, 10})
    ->Args({1, 1})
    ->Args({1, 10})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryGrid)
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({0, 10, 0})
    ->Args({0, 10, 1})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({1, 10, 0})
    ->Args({1, 10, 1})
    ->Unit(benchmark::kMicrosecond);
