// Point-file (3DA) import speed. Import3DA/N reads N points in polylines of
// ten points and makes a degree-1 BCurve through each, with its points.
// Growth must be linear: compare the items_per_second of the two sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "kxkernel/kxkernel.h"

namespace {

std::string folder() {
    static std::string dir;
    if (dir.empty()) {
        std::string t = (std::filesystem::temp_directory_path() / "kxpointbenchXXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        dir = t;
        std::atexit([] { std::filesystem::remove_all(dir); });
    }
    return dir;
}

const std::string &pointFile(int points) {
    static std::map<int, std::string> made;
    std::string &path = made[points];
    if (!path.empty()) return path;
    path = folder() + "/p" + std::to_string(points) + ".3da";
    FILE *out = std::fopen(path.c_str(), "w");
    if (!out) std::abort();
    for (int i = 0; i < points; ++i)
        std::fprintf(out, "%d %d %.3f %.3f\n", i % 10 == 0 ? 0 : 2, i / 10, 0.1 * (i % 10), 0.01 * (i % 7));
    std::fclose(out);
    return path;
}

void Import3DA(benchmark::State &state) {
    const int points = int(state.range(0));
    const std::string &path = pointFile(points);
    kx_AccessInit(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        kx_MODEL m = kx_CreateModel("Bench", nullptr);
        state.ResumeTiming();
        if (kx_Import3DA(m, path.c_str(), nullptr, 1, 0) != 0) state.SkipWithError("import failed");
        state.PauseTiming();
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * points);
    kx_AccessDone();
}

} // namespace

BENCHMARK(Import3DA)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
