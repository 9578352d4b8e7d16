// Speed of model text files on generated models of 10^4 and 10^5 objects:
// points, Variables with ranges, Formulas over them, and B-spline curves
// whose point lists wrap over several lines.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>

#include "kxkernel/formula.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/model_file.h"

namespace {

// A model of about n objects in dependency order: of every ten, six points,
// one Variable, one Formula (the Variable times a literal), one relative
// point on a point, and every tenth a BCurve through the last eight points.
kx_MODEL MakeModel(int n) {
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kx_SetAllLayers(m, 1);
    kx_SetModelTolerance(m, 0, 0.001);
    char name[20];
    kx_OBJ recent[8] = {};
    int nRecent = 0;
    kx_OBJ lastPoint = nullptr, lastVar = nullptr;
    const int tPoint = kx_GetTypeNo("AbsPoint"), tRel = kx_GetTypeNo("RelPoint"),
              tVar = kx_GetTypeNo("Variable"), tFormula = kx_GetTypeNo("Formula"),
              tCurve = kx_GetTypeNo("BCurve");
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "o%d", i);
        SDARS sr{0, 0, 0, nullptr};
        SDAI si{0, nullptr};
        kx_OBJ o = nullptr;
        const int kind = i % 10;
        if (kind < 6 || !lastPoint) {
            kx_AppendRealToSDARS(&sr, i * 0.125);
            kx_AppendRealToSDARS(&sr, (i % 97) * 0.3333);
            kx_AppendRealToSDARS(&sr, -(i % 13) * 1.7);
            o = kx_ObjectConstruct(m, name, tPoint, 1, 1, 0, 0.0, nullptr, 0, &si, &sr, nullptr, nullptr);
            lastPoint = o;
            recent[nRecent++ % 8] = o;
        } else if (kind == 6) {
            kx_AppendRealToSDARS(&sr, 1.5 + i);
            kx_AppendRealToSDARS(&sr, 0.0);
            kx_AppendRealToSDARS(&sr, DBL_MAX);
            o = kx_ObjectConstruct(m, name, tVar, 0, 0, 0, 0.0, nullptr, 0, &si, &sr, nullptr, nullptr);
            s_UnitDimensions d{};
            d.power[KXUD_L] = 1;
            kx_SetRealUnitDimensions(o, d);
            lastVar = o;
        } else if (kind == 7 && lastVar) {
            kx_AppendSuppToSDARS(&sr, lastVar);
            kx_AppendRealToSDARS(&sr, 2.0);
            o = kx_ObjectConstruct(m, name, tFormula, 0, 0, 0, 0.0, nullptr, 0, &si, &sr, nullptr, nullptr);
            const uint8_t code[] = {0, 1, KXFC_MUL};
            s_UnitDimensions d{};
            d.power[KXUD_L] = 1;
            kx_SetFormulaCode(o, code, 3, d);
        } else if (kind == 9 && nRecent >= 8) {
            kx_AppendSuppToSDARS(&sr, kx_DEFAULTOBJECT);
            for (kx_OBJ p : recent)
                kx_AppendSuppToSDARS(&sr, p);
            for (int v : {10, 1, 2})
                kx_AppendToSDAI(&si, v);
            auto *sizes = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
            sizes[0] = 8;
            o = kx_ObjectConstruct(m, name, tCurve, 2, 1, 0, 0.0, nullptr, 0, &si, &sr, nullptr, sizes);
        } else {
            kx_AppendSuppToSDARS(&sr, lastPoint);
            for (double v : {1.0, 0.5, 0.25})
                kx_AppendRealToSDARS(&sr, v);
            o = kx_ObjectConstruct(m, name, tRel, 3, 1, 0, 0.0, nullptr, 0, &si, &sr, nullptr, nullptr);
        }
        if (o) kx_SetObjectFormatted(o, 1);
    }
    return m;
}

kx_MODEL CachedModel(int n) {
    static std::map<int, kx_MODEL> models;
    static bool started = false;
    if (!started) {
        kx_AccessInit(nullptr);
        started = true;
    }
    auto it = models.find(n);
    if (it != models.end()) return it->second;
    return models[n] = MakeModel(n);
}

// ---- Writing --------------------------------------------------------------
// (The writer's benchmarks; the reader's follow in their own section.)

struct CountingSink {
    size_t bytes = 0;
    static int write(void *ctx, const void *, size_t count) {
        static_cast<CountingSink *>(ctx)->bytes += count;
        return 1;
    }
};

// The text of the whole model through a channel that only counts: the cost
// of formatting the records.
void BM_WriteModel(benchmark::State &state) {
    kx_MODEL m = CachedModel(int(state.range(0)));
    const int formatReals = int(state.range(1));
    size_t bytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        KXStreamWriter w{&sink, CountingSink::write};
        if (!kx_WriteModel(&w, m, formatReals, 0)) state.SkipWithError("write failed");
        bytes = sink.bytes;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["objects"] = double(kx_NObjects(m));
}
BENCHMARK(BM_WriteModel)
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

// Saving to a file: temporary file, write, flush to disk and rename.
void BM_SaveModelToFile(benchmark::State &state) {
    kx_MODEL m = CachedModel(int(state.range(0)));
    char dir[] = "/tmp/kxbenchXXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/model.vz2";
    for (auto _ : state)
        if (kx_SaveModelToFile(path.c_str(), m, 1, 0) != 0) state.SkipWithError("save failed");
    std::remove(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_SaveModelToFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---- end of the writing section -------------------------------------------

} // namespace
