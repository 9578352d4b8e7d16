// Contours of a 20 x 20 bicubic hull-like surface: 21 waterlines cut again
// after a change, a contour curve through one waterline, the drag of one
// control point with the waterlines and the curve following it, and the
// offsets (wireframe and OFE table) of 100 stations. Also the stations,
// waterlines and buttocks of the example work boat's lofted hull (answered
// from its Hermite tables), with the surface samples taken on grid edges
// per cut again (edge_samples) and the stored points (points).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/offsets.h"
#include "support/bench_objects.h"

// The kernel's count of surface samples on grid edges, read where the
// library offers it (so the same benchmark runs against older libraries).
namespace kxi::dv {
__attribute__((weak)) long contourEdgeSamples();
}

namespace {

long edgeSamples() { return kxi::dv::contourEdgeSamples ? kxi::dv::contourEdgeSamples() : 0; }

// Supports-and-reals in pattern order: the leading objects, the reals, then
// the listed objects (whose count is the list size).
kx_OBJ make(kx_MODEL m, const char *name, const char *type, const std::vector<kx_OBJ> &objs,
            const std::vector<double> &reals, const std::vector<int32_t> &ints,
            const std::vector<kx_OBJ> &list = {}) {
    SDARS sr{0, 0, 0, nullptr};
    for (kx_OBJ o : objs)
        kx_AppendSuppToSDARS(&sr, o);
    for (double r : reals)
        kx_AppendRealToSDARS(&sr, r);
    for (kx_OBJ o : list)
        kx_AppendSuppToSDARS(&sr, o);
    return benchobj::constructFrom(m, name, type, ints, sr,
                                   list.empty() ? std::vector<int32_t>{}
                                                : std::vector<int32_t>{int32_t(list.size())});
}

struct Scene {
    kx_MODEL model = nullptr;
    kx_OBJ hull = nullptr, waterlines = nullptr, stations = nullptr, curve = nullptr, dragged = nullptr;
};

Scene buildScene() {
    kx_AccessInit(nullptr);
    Scene s;
    s.model = kx_CreateModel("Bench", nullptr);
    kx_SetModelSymmetry(s.model, 1, 0, 1, 0, 0, 0);
    kx_SetLayerState(s.model, 0, 1);
    // Length along x, a rounded section from the keel to the sheer.
    std::vector<kx_OBJ> points;
    s.hull = benchobj::gridSurface(
        s.model, "Hull", "BSurf", {8, 1, 8, 1, 0, 3, 3, 20}, 20,
        [](int i, int j) {
            const double x = 100.0 * i / 19, a = M_PI / 2 * j / 19;
            const double beam = 8.0 * (1.0 - 0.6 * std::pow(2.0 * i / 19 - 1, 2));
            return benchobj::Xyz{x, beam * std::sin(a), 6.0 - 6.0 * std::cos(a)};
        },
        [](int i, int j) {
            char name[32];
            std::snprintf(name, sizeof name, "P%d_%d", i, j);
            return std::string(name);
        },
        &points);
    s.dragged = points[10 * 20 + 10];
    s.waterlines = make(s.model, "WL", "ZContours", {}, {0.0, 0.3}, {0, 20}, {s.hull});
    s.stations = make(s.model, "ST", "XContours", {}, {0.0, 1.0}, {0, 99}, {s.hull});
    s.curve = make(s.model, "CC", "ContourCurv", {kx_DEFAULTOBJECT, s.waterlines, kx_PLANEX0OBJECT}, {-3.0},
                   {32, 1, 0, 10});
    return s;
}

void done(Scene &s) {
    kx_DestroyModel(s.model);
    kx_AccessDone();
}

void BM_Waterlines(benchmark::State &state) {
    Scene s = buildScene();
    if (!kx_ForceValidTable(s.waterlines)) state.SkipWithError("the waterlines do not evaluate");
    benchobj::retabulate(state, s.waterlines);
    done(s);
}
BENCHMARK(BM_Waterlines)->Unit(benchmark::kMillisecond);

void BM_ContourCurve(benchmark::State &state) {
    Scene s = buildScene();
    if (!kx_ForceValidTable(s.curve)) state.SkipWithError("the contour curve does not evaluate");
    benchobj::retabulate(state, s.curve);
    done(s);
}
BENCHMARK(BM_ContourCurve)->Unit(benchmark::kMillisecond);

// One drag step: a control point moves, the hull, its waterlines and the
// contour curve are evaluated again.
void BM_DragWithWaterlines(benchmark::State &state) {
    Scene s = buildScene();
    if (!kx_ForceValidTable(s.curve)) state.SkipWithError("the contour curve does not evaluate");
    benchobj::dragSteps(state, s.dragged, 7,
                        [&] { return kx_ForceValidTable(s.waterlines) && kx_ForceValidTable(s.curve); });
    done(s);
}
BENCHMARK(BM_DragWithWaterlines)->Unit(benchmark::kMillisecond);

void BM_OffsetsOf100Stations(benchmark::State &state) {
    Scene s = buildScene();
    if (!kx_ForceValidTable(s.stations)) state.SkipWithError("the stations do not evaluate");
    kx_SetObjectVis(s.waterlines, 0);
    for (auto _ : state) {
        FILE *wf = std::tmpfile(), *out = std::tmpfile();
        SDAI ends{0, nullptr}, bad{0, nullptr}, kn{0, nullptr};
        SDAF badX{0, nullptr};
        int w = 0, st = 0, mp = 0, ln = 0;
        const int rc = kx_Make3DAofOffsets(s.model, 0.01, 1, 0, wf, &ends, &w, &bad, &badX, &kn);
        if (rc == 0)
            kx_SaveOffsets(s.model, wf, &ends, &kn, nullptr, out, 3, "BENCH", 1, &st, &mp, &ln, nullptr,
                           nullptr);
        else
            state.SkipWithError("no offsets");
        std::fclose(wf);
        std::fclose(out);
        kx_RedimSDAI(&ends, 0);
        kx_RedimSDAI(&bad, 0);
        kx_RedimSDAI(&kn, 0);
        kx_RedimSDAF(&badX, 0);
    }
    done(s);
}
BENCHMARK(BM_OffsetsOf100Stations)->Unit(benchmark::kMillisecond);

void BM_LoftedHullContours(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = nullptr;
    if (kx_LoadModelFromFile(KX_EXAMPLES_DIR "/workboat.vz2", nullptr, &m) != 0 || !m) {
        state.SkipWithError("examples/workboat.vz2 did not load");
        kx_AccessDone();
        return;
    }
    std::vector<kx_OBJ> cuts;
    for (const char *name : {"stations", "waterlines", "buttocks"}) {
        kx_OBJ o = kx_GetObjectFromName(m, name);
        if (!o || !kx_ForceValidTable(o)) state.SkipWithError(name);
        cuts.push_back(o);
    }
    const long before = edgeSamples();
    for (auto _ : state)
        for (kx_OBJ o : cuts) {
            kx_InvalidateObject(o);
            benchmark::DoNotOptimize(kx_ForceValidTable(o));
        }
    long points = 0;
    for (kx_OBJ o : cuts)
        for (int n = 0; n < kx_GetTableChainNumNodes(o); ++n)
            if (const TableChain *node = kx_GetObjectTableChainNode(o, n)) points += node->rows;
    state.counters["edge_samples"] =
        double(edgeSamples() - before) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["points"] = double(points);
    kx_DestroyModel(m);
    kx_AccessDone();
}
BENCHMARK(BM_LoftedHullContours)->Unit(benchmark::kMillisecond);

} // namespace
