// The drag loop on the example work boat: a station point moves, and the
// lofted hull, its mirror, the shell, the stations, waterlines and buttocks
// and the design waterline are evaluated again, as the views ask for them
// after every mouse move. Time per move (target under 16 ms). Also the same
// drag with the hull inside a model of about 10^4 objects (2,500 groups of
// three points and a B-spline curve through them inside the hull's box, none
// on the hull): the
// kernel's part alone (the hull's objects evaluated again), and with every
// object of the model asked for its table as a redraw of all views asks
// for it. The drawing itself is the modelling program's and is not timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "kxkernel/kxkernel.h"

namespace {

const char *const kShown[] = {"hull", "hullP", "shell", "deck", "stations", "waterlines", "buttocks", "dwl"};

kx_MODEL loadHull(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = nullptr;
    if (kx_LoadModelFromFile(KX_EXAMPLES_DIR "/workboat.vz2", nullptr, &m) != 0 || !m) {
        state.SkipWithError("examples/workboat.vz2 did not load");
        return nullptr;
    }
    return m;
}

// Objects beside the hull until the model holds about `objects` of them.
bool addObjects(kx_MODEL m, int objects) {
    char rec[256];
    for (int g = 0; kx_NObjects(m) < objects; ++g) {
        for (int k = 0; k < 3; ++k) {
            // Inside the hull's box, so that the model's size (which sets
            // the contours' extent) stays the hull's.
            std::snprintf(rec, sizeof rec, "AbsPoint x%d_%d 1 1 / %.2f %.2f %.2f ;", g, k,
                          0.5 + 0.5 * (g % 38), 0.2 + 0.6 * k, 0.1 * (1 + (g / 38) % 29));
            if (!kx_CreateObjectFromSyntax(m, rec, nullptr)) return false;
        }
        std::snprintf(rec, sizeof rec, "BCurve xc%d 1 1 8x1 / * 2 { x%d_0 x%d_1 x%d_2 } ;", g, g, g, g);
        if (!kx_CreateObjectFromSyntax(m, rec, nullptr)) return false;
    }
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        kx_ForceValidTable(o);
    return true;
}

void drag(benchmark::State &state, kx_MODEL m, bool everyObject) {
    kx_OBJ point = kx_GetObjectFromName(m, "s2p2");
    double y = 0;
    kx_GetObjectReal(point, 1, &y);
    int k = 0;
    for (auto _ : state) {
        kx_SetObjectReal(point, 1, y + 0.01 * (k++ % 10));
        kx_InvalidateObjectAndDependencies(point);
        for (const char *name : kShown)
            if (!kx_ForceValidTable(kx_GetObjectFromName(m, name))) state.SkipWithError(name);
        if (everyObject)
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
                kx_ForceValidTable(o);
    }
    state.counters["objects"] = kx_NObjects(m);
}

void HullDrag(benchmark::State &state) {
    kx_MODEL m = loadHull(state);
    if (!m) return;
    drag(state, m, false);
    kx_DestroyModel(m);
}

// Argument: 0 the kernel's part alone, 1 with every object's table asked for.
void HullDragInLargeModel(benchmark::State &state) {
    kx_MODEL m = loadHull(state);
    if (!m) return;
    if (!addObjects(m, 10000)) {
        state.SkipWithError("the objects beside the hull were refused");
    } else {
        drag(state, m, state.range(0) != 0);
    }
    kx_DestroyModel(m);
}

} // namespace

BENCHMARK(HullDrag)->Unit(benchmark::kMillisecond);
BENCHMARK(HullDragInLargeModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
