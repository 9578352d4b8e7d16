// Tabulation of surfaces built from other objects: a CLoftSurf through 21
// stations of 30 points at 32 x 32 divisions, the offset of that loft, a
// surface of revolution, and the drag step of the modelling program: one
// station point moved and the loft evaluated again.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/bench_objects.h"

namespace {

using namespace benchobj;

// A hull-like half section at station x: 30 points from keel to deck.
struct Scene {
    kx_MODEL model = nullptr;
    kx_OBJ loft = nullptr, offset = nullptr, rev = nullptr, dragged = nullptr;
};

Scene buildScene() {
    kx_AccessInit(nullptr);
    Scene s;
    s.model = kx_CreateModel("Bench", nullptr);
    std::vector<Item> masters = {obj(kx_DEFAULTOBJECT)};
    for (int st = 0; st < 21; ++st) {
        const double x = 5.0 * st, beam = 6.0 * std::sin(M_PI * (0.1 + 0.8 * st / 20.0));
        std::vector<Item> pts = {obj(kx_DEFAULTOBJECT)};
        for (int k = 0; k < 30; ++k) {
            const double a = 0.5 * M_PI * k / 29.0;
            char n[32];
            std::snprintf(n, sizeof n, "P%d_%d", st, k);
            kx_OBJ p = make(s.model, n, "AbsPoint",
                            {num(x), num(beam * std::sin(a)), num(4.0 * (1 - std::cos(a)))}, {});
            if (st == 10 && k == 15) s.dragged = p;
            pts.push_back(obj(p));
        }
        char c[16];
        std::snprintf(c, sizeof c, "C%d", st);
        masters.push_back(obj(make(s.model, c, "CCurve", pts, {32, 1, 3}, {30})));
    }
    s.loft = make(s.model, "Hull", "CLoftSurf", masters, {32, 1, 32, 1, 0, 3}, {21});
    s.offset = make(s.model, "Shell", "OffsetSurf", {obj(s.loft), num(0.02)}, {32, 1, 32, 1, 0}, {1});
    kx_OBJ a0 = make(s.model, "A0", "AbsPoint", {num(0), num(0), num(0)}, {});
    kx_OBJ a1 = make(s.model, "A1", "AbsPoint", {num(0), num(0), num(1)}, {});
    kx_OBJ axis = make(s.model, "Axis", "Line", {obj(kx_DEFAULTOBJECT), obj(a0), obj(a1)}, {8, 1});
    s.rev = make(s.model, "Rev", "RevSurf",
                 {obj(kx_DEFAULTOBJECT), obj(masters[11].o), obj(axis), num(0), num(360)}, {32, 1, 32, 1, 0});
    return s;
}

void tabulate(benchmark::State &state, kx_OBJ Scene::*which) {
    Scene s = buildScene();
    kx_OBJ o = s.*which;
    if (!kx_ForceValidTable(o)) state.SkipWithError("the surface does not evaluate");
    retabulate(state, o);
    kx_DestroyModel(s.model);
    kx_AccessDone();
}

void BM_LoftOf21StationsAt32x32(benchmark::State &state) { tabulate(state, &Scene::loft); }
void BM_OffsetOfTheLoft(benchmark::State &state) { tabulate(state, &Scene::offset); }
void BM_SurfaceOfRevolution(benchmark::State &state) { tabulate(state, &Scene::rev); }

// One drag step: a station point moves, its station and the loft are
// evaluated again.
void BM_DragOneStationPoint(benchmark::State &state) {
    Scene s = buildScene();
    if (!kx_ForceValidTable(s.loft)) state.SkipWithError("the loft does not evaluate");
    dragSteps(state, s.dragged, 10, [&] { return kx_ForceValidTable(s.loft) != 0; });
    kx_DestroyModel(s.model);
    kx_AccessDone();
}

} // namespace

BENCHMARK(BM_LoftOf21StationsAt32x32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetOfTheLoft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceOfRevolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragOneStationPoint)->Unit(benchmark::kMillisecond);
