// The drag loop on the example work boat: a station point moves, and the
// lofted hull, its mirror, the shell, the stations, waterlines and buttocks
// and the design waterline are evaluated again, as the views ask for them
// after every mouse move. Time per move (target under 16 ms).
#include <benchmark/benchmark.h>

#include "kxkernel/kxkernel.h"

namespace {

void HullDrag(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = nullptr;
    if (kx_LoadModelFromFile(KX_EXAMPLES_DIR "/workboat.vz2", nullptr, &m) != 0 || !m) {
        state.SkipWithError("examples/workboat.vz2 did not load");
        return;
    }
    kx_OBJ point = kx_GetObjectFromName(m, "s2p2");
    const char *shown[] = {"hull", "hullP", "shell", "deck", "stations", "waterlines", "buttocks", "dwl"};
    double y = 0;
    kx_GetObjectReal(point, 1, &y);
    int k = 0;
    for (auto _ : state) {
        kx_SetObjectReal(point, 1, y + 0.01 * (k++ % 10));
        kx_InvalidateObjectAndDependencies(point);
        for (const char *name : shown)
            if (!kx_ForceValidTable(kx_GetObjectFromName(m, name))) state.SkipWithError(name);
    }
    kx_DestroyModel(m);
}

} // namespace

BENCHMARK(HullDrag)->Unit(benchmark::kMillisecond);
