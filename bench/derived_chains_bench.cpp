// Chains of derived surfaces read from a model file and evaluated, each
// level built on the one before (offsets of offsets, copies of copies,
// mirror images, relative surfaces, sub-surfaces), at 5 to 50 levels: the
// time and the kept table bytes should grow in proportion to the depth.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "../KXKernel/src/core/table_budget.h"
#include "../tests/KXKernel/derived/chain_models.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/model_reader.h"

namespace {

struct Source {
    const std::string *text;
    size_t pos;
};

int readText(void *ctx, char *buf, int cap) {
    auto *s = static_cast<Source *>(ctx);
    size_t n = s->text->size() - s->pos;
    if (n > size_t(cap)) n = size_t(cap);
    std::memcpy(buf, s->text->data() + s->pos, n);
    s->pos += n;
    return int(n);
}

void BM_Chain(benchmark::State &state) {
    const auto kind = static_cast<chains::Kind>(state.range(0));
    const int depth = int(state.range(1));
    const std::string text = chains::chainModel(kind, depth);
    kx_AccessInit(nullptr);
    for (auto _ : state) {
        Source src{&text, 0};
        KXStreamReader rd{&src, readText};
        kx_MODEL m = nullptr;
        if (kx_ReadModel(&rd, nullptr, &m) != 1 || !m) {
            state.SkipWithError("model does not read");
            break;
        }
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            kx_ForceValidTable(o);
        kx_OBJ top = kx_GetObjectFromName(m, chains::levelName(depth).c_str());
        benchmark::DoNotOptimize(kx_GetSurfaceUVDerivs(top));
        state.counters["table_bytes"] = double(kxt_GetTableBytes());
        kx_DestroyModel(m);
    }
    state.SetLabel(chains::kindName(kind));
    kx_AccessDone();
}

void depths(benchmark::internal::Benchmark *b) {
    for (int kind = 0; kind < 5; ++kind)
        for (int depth : {5, 10, 25, 50})
            b->Args({kind, depth});
}

BENCHMARK(BM_Chain)->Apply(depths)->Unit(benchmark::kMillisecond);

} // namespace
