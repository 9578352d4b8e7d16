// The drag loop: invalidating one object and evaluating its dependents again,
// in models of growing size; and name lookup in a large model.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace {

kx_OBJ variable(kx_MODEL m, const char *name, double v) {
    SDAI i{0, nullptr};
    SDARS r{0, 0, 0, nullptr};
    SDAS s{0, nullptr};
    kx_AppendRealToSDARS(&r, v);
    kx_AppendRealToSDARS(&r, -1e30);
    kx_AppendRealToSDARS(&r, 1e30);
    return kx_ObjectConstruct(m, name, kx_GetTypeNo("Variable"), 0, 1, 0, 0, nullptr, 0, &i, &r, &s, nullptr);
}

kx_OBJ plusOne(kx_MODEL m, const char *name, kx_OBJ of) {
    SDAI i{0, nullptr};
    SDARS r{0, 0, 0, nullptr};
    SDAS s{0, nullptr};
    kx_AppendSuppToSDARS(&r, of);
    kx_AppendRealToSDARS(&r, 1.0);
    kx_OBJ f = kx_ObjectConstruct(m, name, kx_GetTypeNo("Formula"), 0, 1, 0, 0, nullptr, 0, &i, &r, &s, nullptr);
    const uint8_t code[] = {0, 1, KXFC_ADD};
    kx_SetFormulaCode(f, code, 3, s_UnitDimensions{});
    return f;
}

// A model of `total` objects: a driving Variable with `dependents` formulas
// downstream (a chain or a fan), the rest unrelated Variables.
struct Scene {
    kx_MODEL model;
    kx_OBJ driver;
    std::vector<kx_OBJ> dependents;
};

Scene build(int total, int dependents, bool chain) {
    kx_AccessInit(nullptr);
    Scene s{kx_CreateModel("Bench", nullptr), nullptr, {}};
    char name[32];
    s.driver = variable(s.model, "drv", 1.0);
    kx_OBJ prev = s.driver;
    for (int i = 0; i < dependents; ++i) {
        std::snprintf(name, sizeof name, "f%d", i);
        kx_OBJ f = plusOne(s.model, name, chain ? prev : s.driver);
        s.dependents.push_back(f);
        prev = f;
    }
    for (int i = dependents + 1; i < total; ++i) {
        std::snprintf(name, sizeof name, "v%d", i);
        variable(s.model, name, i);
    }
    for (kx_OBJ o = kx_GetModelFirstObj(s.model); o; o = kx_GetObjectNextObj(o)) kx_ForceValidTable(o);
    return s;
}

void dragLoop(benchmark::State &state, bool chain) {
    const int total = int(state.range(0)), deps = int(state.range(1));
    Scene s = build(total, deps, chain);
    double v = 1.0;
    for (auto _ : state) {
        kx_SetObjectReal(s.driver, 0, v += 1.0);
        kx_InvalidateObjectAndDependencies(s.driver);
        for (kx_OBJ f : s.dependents) benchmark::DoNotOptimize(kx_ForceValidTable(f));
    }
    state.counters["dependents"] = deps;
    kx_DestroyModel(s.model);
    kx_AccessDone();
}

void BM_DragChain(benchmark::State &state) { dragLoop(state, true); }
void BM_DragFan(benchmark::State &state) { dragLoop(state, false); }

// Fixed 100 dependents in models of 10^3 to 10^5 objects: the time must not
// grow with the model. Then dependents growing with the model.
BENCHMARK(BM_DragChain)->Args({1000, 100})->Args({10000, 100})->Args({100000, 100});
BENCHMARK(BM_DragFan)->Args({1000, 100})->Args({10000, 100})->Args({100000, 100});
BENCHMARK(BM_DragChain)->Args({1000, 999})->Args({10000, 9999})->Args({100000, 99999});
BENCHMARK(BM_DragFan)->Args({1000, 999})->Args({10000, 9999})->Args({100000, 99999});

void BM_NameLookup(benchmark::State &state) {
    const int total = int(state.range(0));
    Scene s = build(total, 0, false);
    char name[32];
    int i = 1;
    for (auto _ : state) {
        std::snprintf(name, sizeof name, "v%d", i);
        benchmark::DoNotOptimize(kx_GetObjectFromName(s.model, name));
        if (++i >= total) i = 1;
    }
    kx_DestroyModel(s.model);
    kx_AccessDone();
}
BENCHMARK(BM_NameLookup)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
