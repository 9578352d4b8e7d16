// STL speed: writing a closed mesh of 10^5 and 10^6 facets as binary STL,
// checking it, and repairing the same mesh with its corners moved a little,
// with admesh checking (-c: read, size and volume) and repairing (-n: edge
// matching, no other repair) the same files in the same run.
// Growth must be linear: compare the items_per_second of the two sizes.
// Compare CheckSTL/N with AdmeshCheck/N and RepairSTL/N with AdmeshRepair/N.
// RepairSTLCoincident repairs facets whose corners coincide (all on one
// point, or on the nodes of a 21^3 grid): its items_per_second too must
// hold as the size grows tenfold.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace {

// A closed box of m x m squares a face (12 m^2 facets), filled.
struct BoxMesh {
    TriMeshData m;
    explicit BoxMesh(int n) {
        kx_InitializeTriMeshData(&m);
        std::map<std::array<int, 3>, int> number;
        std::vector<double> xyz;
        std::vector<int> tri;
        auto nodeAt = [&](std::array<int, 3> g) {
            auto [it, fresh] = number.emplace(g, (int)number.size() + 1);
            if (fresh)
                for (int k = 0; k < 3; ++k)
                    xyz.push_back((double)g[k] / n);
            return it->second;
        };
        for (int ax = 0; ax < 3; ++ax)
            for (int side = 0; side < 2; ++side) {
                const int u = side ? (ax + 1) % 3 : (ax + 2) % 3, v = side ? (ax + 2) % 3 : (ax + 1) % 3;
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) {
                        auto g = [&](int di, int dj) {
                            std::array<int, 3> p{};
                            p[ax] = side ? n : 0, p[u] = i + di, p[v] = j + dj;
                            return nodeAt(p);
                        };
                        for (int c : {g(0, 0), g(1, 0), g(1, 1), g(0, 0), g(1, 1), g(0, 1)})
                            tri.push_back(c);
                    }
            }
        kx_Redim(&m.xyz, 2, 1, (int)(xyz.size() / 3), 0, 2);
        std::memcpy(m.xyz.data, xyz.data(), xyz.size() * sizeof(double));
        kx_Redim(&m.tri, 2, 1, (int)(tri.size() / 3), 0, 2);
        std::memcpy(m.tri.data, tri.data(), tri.size() * sizeof(int));
        if (kx_FillTriMeshData(0, &m) != 0) std::abort();
    }
    ~BoxMesh() { kx_FreeTriMeshData(&m); }
};

int sideFor(int facets) { return facets >= 1000000 ? 289 : 91; }

struct Files {
    std::string dir, closed, jittered;
    int facets = 0;
};

// One closed file and one with its corners moved by up to 1e-5 (the
// squares are about 3e-3 across at 10^6 facets), made once a size.
const Files &files(int n) {
    static std::map<int, std::unique_ptr<Files>> made;
    auto &f = made[n];
    if (f) return *f;
    f = std::make_unique<Files>();
    std::string t = (std::filesystem::temp_directory_path() / "kxstlbenchXXXXXX").string();
    f->dir = mkdtemp(t.data());
    f->closed = f->dir + "/closed.stl";
    f->jittered = f->dir + "/jittered.stl";
    BoxMesh box(sideFor(n));
    FILE *out = std::fopen(f->closed.c_str(), "wb");
    if (kx_WriteTriMeshSTL(&box.m, out, 0, 1e-15, &f->facets) != 0) std::abort();
    std::fclose(out);
    std::string bytes;
    {
        FILE *in = std::fopen(f->closed.c_str(), "rb");
        char buf[65536];
        size_t k;
        while ((k = std::fread(buf, 1, sizeof buf, in)) > 0)
            bytes.append(buf, k);
        std::fclose(in);
    }
    unsigned seed = 7;
    for (size_t r = 0; r < (size_t)f->facets; ++r)
        for (int i = 0; i < 9; ++i) {
            float v;
            char *p = &bytes[84 + 50 * r + 12 + 4 * i];
            std::memcpy(&v, p, 4);
            seed = seed * 1103515245u + 12345u;
            v += 1e-5f * ((float)((seed >> 8) & 0xffff) / 65535.0f - 0.5f);
            std::memcpy(p, &v, 4);
        }
    out = std::fopen(f->jittered.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return *f;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        for (auto &e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec))
            if (e.path().filename().string().rfind("kxstlbench", 0) == 0)
                std::filesystem::remove_all(e.path(), ec);
    }
} cleanup;

void WriteSTL(benchmark::State &state) {
    BoxMesh box(sideFor((int)state.range(0)));
    const std::string path = files((int)state.range(0)).dir + "/written.stl";
    int count = 0;
    for (auto _ : state) {
        FILE *out = std::fopen(path.c_str(), "wb");
        if (kx_WriteTriMeshSTL(&box.m, out, 0, 1e-15, &count) != 0) state.SkipWithError("write failed");
        std::fclose(out);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void CheckSTL(benchmark::State &state) {
    const Files &f = files((int)state.range(0));
    double vol[3], area, leak;
    for (auto _ : state)
        if (kx_CheckSTLFile(f.closed.c_str(), vol, &area, &leak) != 0) state.SkipWithError("check failed");
    state.SetItemsProcessed(state.iterations() * f.facets);
}

void RepairSTL(benchmark::State &state) {
    const Files &f = files((int)state.range(0));
    const std::string out = f.dir + "/repaired.stl";
    int total = 0, repaired = 0;
    for (auto _ : state)
        if (kx_RepairSTLFile(f.jittered.c_str(), out.c_str(), &total, &repaired) != 0)
            state.SkipWithError("repair failed");
    state.SetItemsProcessed(state.iterations() * f.facets);
    state.counters["repaired"] = repaired;
}

// Facets whose corners lie on the nodes of a side^3 grid, picked by a fixed
// sequence (side 1: every corner on one point), written once a size.
std::string gridFile(int facets, unsigned side) {
    static std::map<std::pair<int, unsigned>, std::string> made;
    std::string &path = made[{facets, side}];
    if (!path.empty()) return path;
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "kxstlbenchXXXXXX").string();
        return std::string(mkdtemp(t.data()));
    }();
    path = dir + "/grid" + std::to_string(side) + "_" + std::to_string(facets) + ".stl";
    std::string bytes(80, ' ');
    const uint32_t n = (uint32_t)facets;
    bytes.append(reinterpret_cast<const char *>(&n), 4);
    unsigned seed = 99;
    for (int f = 0; f < facets; ++f) {
        float rec[12] = {0, 0, 0};
        for (int i = 3; i < 12; ++i) {
            seed = seed * 1103515245u + 12345u;
            rec[i] = (float)((seed >> 8) % side) * 0.25f;
        }
        bytes.append(reinterpret_cast<const char *>(rec), sizeof rec);
        bytes.append(2, '\0');
    }
    FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}

// Repair of coincident corners: arg 0 the facets, arg 1 the grid's side.
void RepairSTLCoincident(benchmark::State &state) {
    const int facets = (int)state.range(0);
    const std::string in = gridFile(facets, (unsigned)state.range(1));
    const std::string out = in + ".repaired";
    int total = 0, repaired = 0;
    for (auto _ : state)
        if (kx_RepairSTLFile(in.c_str(), out.c_str(), &total, &repaired) != 0) state.SkipWithError("repair failed");
    state.SetItemsProcessed(state.iterations() * facets);
}

void timeCommand(benchmark::State &state, const std::string &cmd, int facets) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError(("failed: " + cmd).c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * facets);
}

// admesh reading the file and working out its size, area and volume with no
// check or repair (-c): the work of CheckSTL. (admesh's default run adds
// every repair it has, which the check does not do.)
void AdmeshCheck(benchmark::State &state) {
    const Files &f = files((int)state.range(0));
    timeCommand(state, "admesh -c '" + f.closed + "' > /dev/null", f.facets);
}

// admesh's repair of the moved corners, the repairs RepairSTL makes and no
// others: exact then nearby edge matching (-n moves the corners of the
// matched edges together), written out as binary STL.
void AdmeshRepair(benchmark::State &state) {
    const Files &f = files((int)state.range(0));
    timeCommand(state, "admesh -n -b '" + f.dir + "/admesh_repaired.stl' '" + f.jittered + "' > /dev/null",
                f.facets);
}

} // namespace

BENCHMARK(WriteSTL)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckSTL)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(AdmeshCheck)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RepairSTL)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RepairSTLCoincident)
    ->Args({24000, 1})
    ->Args({240000, 1})
    ->Args({100000, 21})
    ->Args({1000000, 21})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AdmeshRepair)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
