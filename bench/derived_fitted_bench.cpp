// Objects built from other objects' tables: a procedural curve whose
// moving point sits five steps down a chain from its driving bead, traced
// at 10 to 10^4 parameters (the time per parameter stays flat: the driver
// record and the chain between bead and point are found once per
// validation); geodesics across a 20 x 20 bicubic hull-like surface; and a
// fitted curve refitted after its base moves (a 50-point C-spline, fitted
// to 1e-3 at 128 table divisions).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/bench_objects.h"

namespace {

using namespace benchobj;

struct Array : kx::ScopedArray {
    Array() : kx::ScopedArray(kx_ARRAY_REAL) {}
};

// A bead on an arc carries a point through five relative steps.
void BM_ProceduralCurve(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kx_OBJ arc = make(m, "A", "Arc",
                      {obj(kx_DEFAULTOBJECT), obj(point(m, "A1", 2, 0, 0)), obj(point(m, "A2", 0, 2, 0)),
                       obj(point(m, "A3", -2, 0, 0))},
                      {16, 1, 1});
    kx_OBJ bead = make(m, "B", "AbsBead", {obj(arc), num(0.3)}, {});
    kx_OBJ p = bead;
    for (int k = 1; k <= 5; ++k)
        p = make(m, named("P", k).c_str(), "RelPoint", {obj(p), num(0.1), num(0.0), num(0.2)}, {});
    kx_OBJ pc = make(m, "PC", "ProcCurve", {obj(kx_DEFAULTOBJECT), obj(p), obj(bead)}, {8, 1}, {1});
    if (!kx_ForceValidTable(pc)) state.SkipWithError("procedural curve fails");
    const int n = int(state.range(0));
    Array t, out;
    kx_Redim(&t.a, 1, 0, n - 1);
    for (int i = 0; i < n; ++i)
        kx::A1(&t.a, i) = double(i) / (n - 1);
    kx_Redim(&out.a, 3, 0, n - 1, 0, 0, 1, 3);
    for (auto _ : state) {
        if (!kx_EvalProcCurve(pc, &t.a, 0, nullptr, &out.a)) state.SkipWithError("trace failed");
        benchmark::DoNotOptimize(out.a.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    kx_DestroyModel(m);
    kx_AccessDone();
}
BENCHMARK(BM_ProceduralCurve)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A 20 x 20 bicubic surface shaped like half a hull.
kx_OBJ hull(kx_MODEL m) {
    return gridSurface(
        m, "Hull", "BSurf", {32, 1, 32, 1, 0, 3, 3, 20}, 20,
        [](int i, int j) {
            const double x = 10.0 * i / 19, s = double(j) / 19;
            const double beam = 2.0 * std::sin(M_PI * (0.1 + 0.8 * i / 19.0));
            return Xyz{x, beam * std::sin(s * M_PI / 2), -1.5 * std::cos(s * M_PI / 2)};
        },
        [](int i, int j) { return named("H", j * 20 + i); });
}

// 100 geodesics of 16 intervals from the keel side to the sheer.
void BM_GeodesicsAcrossHull(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kx_OBJ s = hull(m);
    if (!kx_ForceValidTable(s)) state.SkipWithError("surface fails");
    Array pts, normals, ctrl, st;
    int nu = 0, nv = 0;
    kx_TabulateNormals(s, 0, &nu, &nv, &pts.a, &normals.a);
    kx_Redim(&ctrl.a, 2, 1, 2, 1, 2);
    for (auto _ : state) {
        for (int g = 0; g < 100; ++g) {
            const double u = 0.1 + 0.8 * g / 99.0;
            kx::A2(&ctrl.a, 1, 1) = u;
            kx::A2(&ctrl.a, 1, 2) = 0.05;
            kx::A2(&ctrl.a, 2, 1) = 1.0 - u;
            kx::A2(&ctrl.a, 2, 2) = 0.95;
            double len = 0;
            if (kx_SnapGeodesic(s, nu, nv, &normals.a, 0.0, &ctrl.a, 1e-6, 0.0, kx_DEFAULTOBJECT, 1, 16,
                                &st.a, &len) != 0)
                state.SkipWithError("geodesic failed");
            benchmark::DoNotOptimize(len);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
    kx_DestroyModel(m);
    kx_AccessDone();
}
BENCHMARK(BM_GeodesicsAcrossHull)->Unit(benchmark::kMillisecond);

// A fitted curve of a 50-point spline: the base moves, the fit is made
// again at the next evaluation.
void BM_FittedCurveRefit(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    std::vector<kx_OBJ> sups{kx_DEFAULTOBJECT};
    for (int i = 0; i < 50; ++i)
        sups.push_back(point(m, named("C", i), i * 0.2, std::sin(i * 0.3), 0.1 * std::cos(i * 0.2)));
    kx_OBJ first = sups[1];
    kx_OBJ base = construct(m, "Cs", "CCurve", {128, 1, 3}, sups, {}, {50});
    kx_OBJ fit = make(m, "F", "BFitCurve", {obj(kx_DEFAULTOBJECT), num(-3.0), obj(base)}, {64, 1, 3, 0});
    double y = 0;
    for (auto _ : state) {
        y = y == 0 ? 0.05 : 0.0;
        kx_SetObjectReal(first, 1, y);
        kx_InvalidateObjectAndDependencies(first);
        if (!kx_ForceValidTable(fit)) {
            state.SkipWithError(named("fit failed with error ", kx_GetObjectError(fit)).c_str());
            break;
        }
    }
    kx_DestroyModel(m);
    kx_AccessDone();
}
BENCHMARK(BM_FittedCurveRefit)->Unit(benchmark::kMillisecond);

} // namespace
