// The analysis tools users time: the hydrostatics of the example hull's
// stations (its XContours set to 21 or 201 stations, written as a station
// wireframe once), its Mass Properties report, and the Weight Schedule of a
// model of many weighted points. Each reports its work (stations, points,
// objects) as the complexity N, so the fitted order shows linear growth.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "kxkernel/hydrostatics.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/mass_properties.h"
#include "kxkernel/offsets.h"

namespace {

// Times three analyses with Google Benchmark. The two hull cases get their model from loadHull,
// which starts kernel access and returns null after marking the state as skipped, so a caller has
// only to return. Each case prepares its model and temporary files before the timed loop, so
// loading, editing and object creation stay out of the figures. The loops reuse those files from
// one iteration to the next, and the model is destroyed before kernel access is ended.
kx_MODEL loadHull(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = nullptr;
    if (kx_LoadModelFromFile(KX_EXAMPLES_DIR "/workboat.vz2", nullptr, &m) != 0 || !m) {
        state.SkipWithError("examples/workboat.vz2 did not load");
        return nullptr;
    }
    return m;
}

void BM_StationHydrostatics(benchmark::State &state) {
    const int stations = int(state.range(0));
    kx_MODEL m = loadHull(state);
    if (!m) return;
    kx_OBJ st = kx_GetObjectFromName(m, "stations");
    kx_SetObjectInt(st, 0, 0);
    // The last index is one less than the count and the spacing shrinks to match, so both sizes
    // cover the same 20 units: 21 stations lie 1.0 apart, 201 lie 0.1 apart.
    kx_SetObjectInt(st, 1, stations - 1);
    kx_SetObjectReal(st, 1, 20.0 / (stations - 1));
    kx_InvalidateObjectAndDependencies(st);
    FILE *wf = std::tmpfile();
    SDAI ends{0, nullptr}, bad{0, nullptr};
    SDAF badX{0, nullptr};
    int warnings = 0;
    if (!wf || kx_Make3DAofOffsets(m, 0.0, 0, 0, wf, &ends, &warnings, &bad, &badX, nullptr) != 0) {
        state.SkipWithError("the station wireframe could not be written");
        return;
    }
    BBox box;
    // Taken once outside the loop, since the wireframe does not change; every calculation is given
    // the same size.
    const double size = kx_FlotanExtents(wf, &ends, &box);
    s_HydrostaticsInput in{};
    in.specificWeight = float(kx_SpecificWeight(2, 1.025));
    in.sink = 1.0f;
    in.zcg = 1.5f;
    int n = 0, points = 0;
    for (auto _ : state) {
        // The same open stream serves every iteration, so it must go back to its start before each
        // calculation.
        std::rewind(wf);
        s_HydrostaticsResult r;
        if (kx_FlotanCalc(size, wf, &ends, &in, &n, &points, nullptr, &r) != 0) {
            state.SkipWithError("the calculation failed");
            break;
        }
        benchmark::DoNotOptimize(r.slot[KX_HYD_VOLUME]);
    }
    state.counters["stations"] = n;
    state.counters["points"] = points;
    // The fit uses the point count from the last calculation, not the station count given as the
    // argument.
    state.SetComplexityN(points);
    std::fclose(wf);
    kx_RedimSDAI(&ends, 0);
    kx_RedimSDAI(&bad, 0);
    kx_RedimSDAF(&badX, 0);
    kx_DestroyModel(m);
    kx_AccessDone();
}
BENCHMARK(BM_StationHydrostatics)
    ->Arg(21)
    ->Arg(201)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

void BM_MassPropertiesOfTheHull(benchmark::State &state) {
    kx_MODEL m = loadHull(state);
    if (!m) return;
    kx_SetAllLayers(m, 1);
    FILE *out = std::tmpfile(), *scratch = std::tmpfile();
    for (auto _ : state) {
        // Each report overwrites the one before it, so the file does not grow with the number of
        // iterations.
        std::rewind(out);
        benchmark::DoNotOptimize(kx_TabulateMassProps(m, "workboat.vz2", out, scratch, 1));
    }
    state.counters["objects"] = kx_NObjects(m);
    std::fclose(out);
    std::fclose(scratch);
    kx_DestroyModel(m);
    kx_AccessDone();
}
BENCHMARK(BM_MassPropertiesOfTheHull)->Unit(benchmark::kMillisecond);

void BM_WeightSchedule(benchmark::State &state) {
    const int objects = int(state.range(0));
    kx_AccessInit(nullptr);
    kx_MODEL m = kx_CreateModel("Bench", nullptr);
    kx_SetModelSymmetry(m, 1, 0, 1, 0, 0, 0);
    char rec[128];
    for (int i = 0; i < objects; ++i) {
        // The index sets a place on a 100 by 100 grid, so up to 10000 points have distinct x and
        // y. For i = 1234 the record reads 34.5 12.25 2.0, and the unit weight below is 5.0.
        std::snprintf(rec, sizeof rec, "AbsPoint w%d 1 1 / %d.5 %d.25 %d.0 ;", i, i % 100, (i / 100) % 100,
                      i % 7);
        if (kx_OBJ o = kx_CreateObjectFromSyntax(m, rec, nullptr)) kx_SetObjectUnitWt(o, 1.0 + i % 5);
    }
    FILE *out = std::tmpfile(), *scratch = std::tmpfile();
    float w = 0, mom[3];
    for (auto _ : state) {
        std::rewind(out);
        benchmark::DoNotOptimize(kx_WeightSchedule(m, "bench.vz2", 0, nullptr, out, scratch, 1, &w, mom));
    }
    state.counters["objects"] = kx_NObjects(m);
    // N is the number of objects the model holds, so a record that failed to make one is not
    // counted as work.
    state.SetComplexityN(kx_NObjects(m));
    std::fclose(out);
    std::fclose(scratch);
    kx_DestroyModel(m);
    kx_AccessDone();
}
BENCHMARK(BM_WeightSchedule)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
