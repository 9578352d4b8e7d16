// Reading one long record (an ObjectList, a KnotList or a Formula) of 100 KB,
// 1 MB and 10 MB: the time of what the reader tests check by counting work.
// Reading must stay linear in the record's length: the bytes_per_second of
// the sizes agree once their memory is equally new to the process. A record
// whose values fit in memory the allocator keeps from the last iteration
// reads faster than one whose values need pages the system must hand out
// afresh on every iteration; where page faults are dear (a virtual machine
// under load), compare runs of --benchmark_min_time=0.000001 (one iteration,
// a fresh process each) as well.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "kxkernel/kxkernel.h"
#include "kxkernel/model_reader.h"

namespace {

std::string longRecordModel(int kind, size_t bytes) {
    std::string s = "Vesmar 1.34 \nUnits: m kg\nSymmetry: \nPlaces: 3\n"
                    "Layers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\n"
                    "DivMult: 1\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\n";
    const size_t start = s.size();
    if (kind == 0) {
        s += "ObjectList big / {";
        while (s.size() - start < bytes) s += " a";
    } else if (kind == 1) {
        s += "KnotList big / {";
        for (int i = 0; s.size() - start < bytes; ++i) {
            s += ' ';
            s += std::to_string(i);
        }
    } else {
        s += "Formula big / { 1";
        while (s.size() - start < bytes) s += " + 1";
    }
    return s + " } ;\nEndModel;\n";
}

struct Source {
    const std::string *text;
    size_t pos;
    static int read(void *ctx, char *buf, int cap) {
        auto *s = static_cast<Source *>(ctx);
        const size_t n = std::min(size_t(cap), s->text->size() - s->pos);
        std::memcpy(buf, s->text->data() + s->pos, n);
        s->pos += n;
        return int(n);
    }
};

void ignoreReport(void *) {}

void BM_ReadLongRecord(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_SetCallback(KXCB_READ_REPORT, ignoreReport);
    const std::string text = longRecordModel(int(state.range(0)), size_t(state.range(1)));
    for (auto _ : state) {
        Source src{&text, 0};
        KXStreamReader reader{&src, Source::read};
        kx_MODEL m = nullptr;
        kx_ReadModel(&reader, nullptr, &m);
        if (m) kx_DestroyModel(m);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel(state.range(0) == 0 ? "ObjectList" : state.range(0) == 1 ? "KnotList" : "Formula");
}
BENCHMARK(BM_ReadLongRecord)
    ->ArgsProduct({{0, 1, 2}, {100000, 1000000, 10000000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
