// PLX import speed. ImportPLX/N reads N surface sections of three nodes,
// one link and one triangle each, and makes their points, lines, patches
// and meshes. Growth must be linear: compare the items_per_second of the
// two sizes.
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
        std::string t = (std::filesystem::temp_directory_path() / "kxplxbenchXXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        dir = t;
        std::atexit([] { std::filesystem::remove_all(dir); });
    }
    return dir;
}

const std::string &plxFile(int sections) {
    static std::map<int, std::string> made;
    std::string &path = made[sections];
    if (!path.empty()) return path;
    path = folder() + "/s" + std::to_string(sections) + ".plx";
    FILE *out = std::fopen(path.c_str(), "w");
    if (!out) std::abort();
    std::fprintf(out, "PLX\nmodel\n%d surfaces\n", sections);
    for (int k = 0; k < sections; ++k)
        std::fprintf(
            out,
            "surface: s%d\n nu=1\n3 nodes 1 2\n1 0 0 %d 0 0 0 0\n2 1 0 %d 0 0 0 0\n3 0 1 %d 0 0 0 0\n"
            "1 links\n1 1 2 1 1\n1 triangles\n1 1 2 3\n",
            k, k, k, k);
    std::fclose(out);
    return path;
}

void ImportPLX(benchmark::State &state) {
    const int sections = int(state.range(0));
    const std::string &path = plxFile(sections);
    kx_AccessInit(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        kx_MODEL m = kx_CreateModel("Bench", nullptr);
        state.ResumeTiming();
        if (kx_ImportPLX(m, path.c_str(), nullptr, 7, 0) != 0) state.SkipWithError("import failed");
        state.PauseTiming();
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * sections);
    kx_AccessDone();
}

} // namespace

BENCHMARK(ImportPLX)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
