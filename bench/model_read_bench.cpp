// Reading generated models of 10^4 and 10^5 objects: points, Variables,
// Formulas, curves and records with lists, in defining order and with every
// support named before it is defined; many points on one support defined
// last or first; chains of forward references, open and closed into a
// cycle. The time per byte must not grow with the model: compare the
// bytes_per_second of the two sizes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/model_reader.h"

namespace {

// A model text of about n objects. With forward set, each group's records
// come before the points they use, so every support starts as a
// placeholder.
std::string generate(int n, bool forward) {
    std::string s = "Vesmar 1.34 \nUnits: m kg\nSymmetry: \nPlaces: 3\n"
                    "Layers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\n"
                    "DivMult: 1\nBeginModel;\n";
    const int groups = n / 8;
    char buf[512];
    for (int g = 0; g < groups; ++g) {
        std::string points, users;
        for (int k = 0; k < 3; ++k) {
            std::snprintf(buf, sizeof buf, "AbsPoint p%d_%d 1 1 / %d.125 %d.5 -%d.25 ;\n", g, k, g, k, g + k);
            points += buf;
        }
        std::snprintf(buf, sizeof buf,
                      "Variable v%d / %d.5 L ( 0, 1e6 ) ;\n"
                      "Formula f%d / { v%d * 2 + SQRT( v%d * v%d ) } L ;\n"
                      "RelPoint r%d 1 1 / p%d_0 v%d f%d 0.5 ;\n"
                      "Line l%d 1 1 10x1 / * p%d_0 p%d_1 ;\n"
                      "BCurve b%d 1 1 8x1 / * 3\n    { p%d_0 p%d_1 p%d_2 } ;\n",
                      g, g, g, g, g, g, g, g, g, g, g, g, g, g, g, g, g);
        users = buf;
        if (forward) s += users + points;
        else s += points + users;
    }
    s += "EndModel;\n\n";
    return s;
}

struct Source {
    const std::string *text;
    size_t pos;
    static int read(void *ctx, char *buf, int cap) {
        auto *src = static_cast<Source *>(ctx);
        const size_t n = std::min(size_t(cap), src->text->size() - src->pos);
        std::memcpy(buf, src->text->data() + src->pos, n);
        src->pos += n;
        return int(n);
    }
};

void ignore(void *) {}

void readText(benchmark::State &state, const std::string &text);

void readModel(benchmark::State &state, bool forward) {
    readText(state, generate(int(state.range(0)), forward));
}

// n RelPoints on one AbsPoint defined last (one placeholder with n users,
// and then one support with n dependents) or first (its dependents list
// grows with every record).
std::string sharedSupport(int n, bool supportFirst) {
    std::string s = "Vesmar 1.34 \nBeginModel;\n";
    const char *base = "AbsPoint base 1 1 / 0 0 0 ;\n";
    if (supportFirst) s += base;
    char buf[128];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "RelPoint r%d 1 1 / base %d 0 0 ;\n", i, i);
        s += buf;
    }
    if (!supportFirst) s += base;
    s += "EndModel;\n\n";
    return s;
}

void BM_ReadModelSharedSupport(benchmark::State &state) {
    readText(state, sharedSupport(int(state.range(0)), false));
}
void BM_ReadModelSharedSupportFirst(benchmark::State &state) {
    readText(state, sharedSupport(int(state.range(0)), true));
}

// n RelPoints on one AbsPoint defined last, read record by record into a
// model (as a component's records are): the placeholder keeps its uses
// between the records.
void BM_CreateObjectsSharedSupport(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_SetCallback(KXCB_READ_REPORT, ignore);
    const int n = int(state.range(0));
    std::vector<std::string> records;
    char buf[128];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "RelPoint r%d 1 1 / base %d 0 0 ;", i, i);
        records.emplace_back(buf);
    }
    records.emplace_back("AbsPoint base 1 1 / 0 0 0 ;");
    auto readAll = [&records] {
        kx_MODEL m = kx_CreateModel("Records", nullptr);
        for (const std::string &r : records)
            kx_CreateObjectFromSyntax(m, r.c_str(), nullptr);
        return m;
    };
    kx_DestroyModel(readAll()); // untimed first read, as in readText
    int objects = 0;
    for (auto _ : state) {
        kx_MODEL m = readAll();
        state.PauseTiming();
        objects = kx_NObjects(m);
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * objects);
    state.counters["objects"] = objects;
    kx_AccessDone();
}

// n RelPoints each on the next one, defined before it: every record
// settles the placeholder its predecessor made. With cycle set, the last
// one rests on the first, closing a support cycle through all of them.
std::string forwardChain(int n, bool cycle) {
    std::string s = "Vesmar 1.34 \nBeginModel;\n";
    char buf[128];
    for (int i = 0; i < n; ++i) {
        if (i + 1 < n)
            std::snprintf(buf, sizeof buf, "RelPoint r%d 1 1 / r%d 1 0 0 ;\n", i, i + 1);
        else
            std::snprintf(buf, sizeof buf, "RelPoint r%d 1 1 / %s 1 0 0 ;\n", i, cycle ? "r0" : "base");
        s += buf;
    }
    s += "AbsPoint base 1 1 / 0 0 0 ;\nEndModel;\n\n";
    return s;
}

// Reads the text once untimed before the measured reads: the first read of
// a process pays once for what later reads reuse (the kernel's tables built
// on first use, heap pages taken from the system), and a row of one long
// iteration would carry all of it where a row of many short ones spreads
// it thin, so sizes could not be compared.
void readText(benchmark::State &state, const std::string &text) {
    kx_AccessInit(nullptr);
    kx_SetCallback(KXCB_READ_REPORT, ignore);
    {
        Source src{&text, 0};
        KXStreamReader reader{&src, Source::read};
        kx_MODEL m = nullptr;
        kx_ReadModel(&reader, nullptr, &m);
        if (m) kx_DestroyModel(m);
    }
    int objects = 0;
    for (auto _ : state) {
        Source src{&text, 0};
        KXStreamReader reader{&src, Source::read};
        kx_MODEL m = nullptr;
        kx_ReadModel(&reader, nullptr, &m);
        state.PauseTiming();
        objects = kx_NObjects(m);
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * objects);
    state.counters["objects"] = objects;
    state.counters["bytes"] = double(text.size());
    kx_AccessDone();
}

void BM_ReadModelForwardChain(benchmark::State &state) { readText(state, forwardChain(int(state.range(0)), false)); }
void BM_ReadModelSupportCycle(benchmark::State &state) { readText(state, forwardChain(int(state.range(0)), true)); }

void BM_ReadModel(benchmark::State &state) { readModel(state, false); }

// Resident memory of the process, in bytes.
double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// A large model read once, and read and then evaluated whole (every object
// made valid), as a program opening it and drawing it all does; run each in
// a fresh process of its own (--benchmark_filter) for the first load's
// figure. Counter "bytes_per_object": resident memory the model added.
void BM_ReadLargeModel(benchmark::State &state) {
    const bool evaluate = state.range(1) != 0;
    kx_AccessInit(nullptr);
    kx_SetCallback(KXCB_READ_REPORT, ignore);
    const std::string text = generate(int(state.range(0)), false);
    int objects = 0;
    double added = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        Source src{&text, 0};
        KXStreamReader reader{&src, Source::read};
        kx_MODEL m = nullptr;
        kx_ReadModel(&reader, nullptr, &m);
        if (evaluate)
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
                kx_ForceValidTable(o);
        state.PauseTiming();
        added = residentBytes() - before;
        objects = kx_NObjects(m);
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.counters["objects"] = objects;
    state.counters["bytes_per_object"] = objects ? added / objects : 0;
    kx_AccessDone();
}
void BM_ReadModelForwardReferences(benchmark::State &state) { readModel(state, true); }

} // namespace

BENCHMARK(BM_ReadModel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadModelForwardReferences)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadModelSharedSupport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadModelSharedSupportFirst)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateObjectsSharedSupport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLargeModel)->Args({200000, 0})->Args({1000000, 0})->Args({1000000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadModelForwardChain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadModelSupportCycle)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
