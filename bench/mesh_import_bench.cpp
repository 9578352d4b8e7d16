// Mesh import speed. ImportSTL/N reads a closed binary STL box of N facets
// into a light triangle mesh (vertices merged within 0.001 of the shortest
// edge); AdmeshRead/N is admesh reading the same file and working out its
// size and volume (-c) in the same run. EvaluateMesh/N is the first
// evaluation of the mesh the STL import made. ImportOBJ/N reads an OBJ file of N
// triangular faces. Growth must be linear: compare the items_per_second of
// the two sizes. ResolveHull is the finite-element resolution (shared
// nodes, triangulated) of the surfaces of the example work boat with its
// symmetry image.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace {

// A closed box of n x n squares a face (12 n^2 facets): nodes and triangles.
struct Box {
    // Three coordinates a node, from 0 to 1. Node k starts at index 3 * (k - 1).
    std::vector<double> xyz;
    // Three node numbers a facet, counted from 1 as OBJ files count them.
    std::vector<int> tri;
    explicit Box(int n) {
        // Keyed by whole grid steps, so faces meeting at an edge find the same node without
        // comparing rounded coordinates. This is what closes the box: n = 91 gives 49688 nodes for
        // 99372 facets.
        std::map<std::array<int, 3>, int> number;
        auto nodeAt = [&](std::array<int, 3> g) {
            // The number is worked out before the insertion, so the first node gets 1. For a point
            // already known emplace changes nothing and returns the number it had.
            auto [it, fresh] = number.emplace(g, int(number.size()) + 1);
            if (fresh)
                for (int k = 0; k < 3; ++k)
                    xyz.push_back(double(g[size_t(k)]) / n);
            return it->second;
        };
        for (int ax = 0; ax < 3; ++ax)
            for (int side = 0; side < 2; ++side) {
                // The two axes change places between opposite faces, which turns the winding round
                // so that all facets face outwards. For ax = 0, side 1 uses y then z (normal +x)
                // and side 0 uses z then y (normal -x).
                const int u = side ? (ax + 1) % 3 : (ax + 2) % 3, v = side ? (ax + 2) % 3 : (ax + 1) % 3;
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) {
                        auto g = [&](int di, int dj) {
                            std::array<int, 3> p{};
                            p[size_t(ax)] = side ? n : 0;
                            p[size_t(u)] = i + di;
                            p[size_t(v)] = j + dj;
                            return nodeAt(p);
                        };
                        // Two facets share the diagonal from (0, 0) to (1, 1), both wound in the
                        // same direction.
                        for (int c : {g(0, 0), g(1, 0), g(1, 1), g(0, 0), g(1, 1), g(0, 1)})
                            tri.push_back(c);
                    }
            }
    }
};

// The sizes in the row names are nominal: 289 gives 12 * 289^2 = 1002252 facets and 91 gives
// 99372. Any request below a million gets the smaller box.
int sideFor(int facets) { return facets >= 1000000 ? 289 : 91; }

std::string folder() {
    static std::string dir;
    if (dir.empty()) {
        // mkdtemp replaces the six X's in place, so the name has to be in a writable string.
        std::string t = (std::filesystem::temp_directory_path() / "kxmeshbenchXXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        dir = t;
        // Registered after dir was constructed, so at exit the handler runs before the string is
        // destroyed.
        std::atexit([] { std::filesystem::remove_all(dir); });
    }
    return dir;
}

struct File {
    std::string path;
    // Facets actually written, not the nominal size; the item rates are based on it.
    int items = 0;
};

// Written once for each n and then reused, so the import, evaluation and admesh rows read the same
// file. The rows call it before their loops, which keeps the writing out of the times. The
// unique_ptr keeps the returned reference valid when the map grows.
const File &stlFile(int n) {
    static std::map<int, std::unique_ptr<File>> made;
    auto &f = made[n];
    if (f) return *f;
    f = std::make_unique<File>();
    const Box box(sideFor(n));
    f->path = folder() + "/box" + std::to_string(n) + ".stl";
    FILE *out = std::fopen(f->path.c_str(), "wb");
    if (!out) std::abort();
    // The 80 bytes of a binary STL header, zero after the text. It must not begin with "solid", by
    // which readers recognise the text form.
    char header[80] = "binary box";
    std::fwrite(header, 1, 80, out);
    const uint32_t count = uint32_t(box.tri.size() / 3);
    // Written in the machine's byte order; STL expects little-endian, as for the floats below.
    std::fwrite(&count, 4, 1, out);
    for (size_t t = 0; t < box.tri.size(); t += 3) {
        // The normal in 0 to 2, then the three corners from 3, 6 and 9.
        float rec[12] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                rec[3 + 3 * k + c] = float(box.xyz[size_t(box.tri[t + size_t(k)] - 1) * 3 + size_t(c)]);
        // The unit normal (admesh's check crawls over zero normals).
        const float u[3] = {rec[6] - rec[3], rec[7] - rec[4], rec[8] - rec[5]};
        const float w[3] = {rec[9] - rec[3], rec[10] - rec[4], rec[11] - rec[5]};
        // The cross product of two edges from the first corner, so the normal agrees with the
        // facet's winding.
        float nrm[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const float len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        // A facet without area keeps a zero normal instead of dividing by zero.
        for (int c = 0; c < 3; ++c)
            rec[c] = len > 0 ? nrm[c] / len : 0;
        std::fwrite(rec, 4, 12, out);
        // The attribute count, which brings each record to 50 bytes: 99372 facets make a file of
        // 84 + 50 * 99372 = 4968684 bytes.
        std::fwrite("\0\0", 1, 2, out);
    }
    std::fclose(out);
    f->items = int(count);
    return *f;
}

const File &objFile(int n) {
    static std::map<int, std::unique_ptr<File>> made;
    auto &f = made[n];
    if (f) return *f;
    f = std::make_unique<File>();
    const Box box(sideFor(n));
    f->path = folder() + "/box" + std::to_string(n) + ".obj";
    FILE *out = std::fopen(f->path.c_str(), "w");
    if (!out) std::abort();
    // The order of the lines is the numbering the faces refer to. Six decimals keep neighbours
    // apart, since the finest step is 1/289, about 0.00346.
    for (size_t i = 0; i < box.xyz.size(); i += 3)
        std::fprintf(out, "v %.6f %.6f %.6f\n", box.xyz[i], box.xyz[i + 1], box.xyz[i + 2]);
    for (size_t t = 0; t < box.tri.size(); t += 3)
        std::fprintf(out, "f %d %d %d\n", box.tri[t], box.tri[t + 1], box.tri[t + 2]);
    std::fclose(out);
    f->items = int(box.tri.size() / 3);
    return *f;
}

// Every pass imports into a new, empty model; creating and destroying it happen with the clock
// stopped. The pointer lets the STL and OBJ rows share the loop.
void importInto(benchmark::State &state, const File &f, int (*import)(kx_MODEL, const char *, kx_OBJ, int, int)) {
    kx_AccessInit(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        kx_MODEL m = kx_CreateModel("Bench", nullptr);
        state.ResumeTiming();
        if (import(m, f.path.c_str(), nullptr, 0, 0) != 0) state.SkipWithError("import failed");
        state.PauseTiming();
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * f.items);
    kx_AccessDone();
}

void ImportSTL(benchmark::State &state) { importInto(state, stlFile(int(state.range(0))), kx_ImportSTL); }

// EvaluateMesh/N: the first evaluation of the light triangle mesh an STL
// import of N facets made (what every view or a model load does next).
void EvaluateMesh(benchmark::State &state) {
    const File &f = stlFile(int(state.range(0)));
    kx_AccessInit(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        kx_MODEL m = kx_CreateModel("Bench", nullptr);
        if (kx_ImportSTL(m, f.path.c_str(), nullptr, 0, 0) != 0) state.SkipWithError("import failed");
        kx_OBJ mesh = nullptr;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o && !mesh; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectClass(o) == KX_CLASS_TRIMESH) mesh = o;
        if (!mesh) state.SkipWithError("no mesh");
        // Marks the mesh as out of date so that the timed call below has to evaluate it.
        kx_InvalidateObject(mesh);
        state.ResumeTiming();
        if (!kx_ForceValidTable(mesh) || kx_GetObjectError(mesh) != 0) state.SkipWithError("evaluation failed");
        state.PauseTiming();
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * f.items);
    kx_AccessDone();
}
void ImportOBJ(benchmark::State &state) { importInto(state, objFile(int(state.range(0))), kx_ImportOBJ); }

void AdmeshRead(benchmark::State &state) {
    const File &f = stlFile(int(state.range(0)));
    const std::string cmd = "admesh -c '" + f.path + "' > /dev/null";
    for (auto _ : state) {
        // Timed by hand around the child process, whose work this process's CPU time leaves out.
        // The start of the shell and of admesh is included.
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("admesh failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * f.items);
}

void ResolveHull(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = nullptr;
    if (kx_LoadModelFromFile(KX_EXAMPLES_DIR "/workboat.vz2", nullptr, &m) != 0 || !m) {
        state.SkipWithError("examples/workboat.vz2 did not load");
        return;
    }
    SDAP list{0, nullptr};
    // The surfaces are gathered once, before the loop; the list holds objects of m, so m must
    // outlive the passes.
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) kx_AppendToSDAP(&list, o);
    int elements = 0;
    for (auto _ : state) {
        SDAP accepted{0, nullptr};
        s_Array nodes, els;
        kx_InitializeArray(&nodes, kx_ARRAY_DOUBLE);
        kx_InitializeArray(&els, kx_ARRAY_INT);
        int parts = 0;
        kx_ResolveFiniteElements(&list, 1, 1, 1e-4, &accepted, &parts, &nodes, &els);
        // An array left without dimensions counts as no elements. The value of the last pass
        // stands for all of them in the item rate.
        elements = els.nDim ? kx_UBound(&els, 1) : 0;
        // Resizing to 0 gives back what the pass filled, so results do not pile up from pass to
        // pass. This is inside the timed part.
        kx_RedimSDAP(&accepted, 0);
        kx_Redim(&nodes, 0);
        kx_Redim(&els, 0);
    }
    state.counters["surfaces"] = list.count;
    state.counters["elements"] = elements;
    state.SetItemsProcessed(state.iterations() * elements);
    kx_RedimSDAP(&list, 0);
    kx_DestroyModel(m);
    kx_AccessDone();
}

} // namespace

BENCHMARK(ImportSTL)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(EvaluateMesh)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// UseManualTime makes the row report the times handed to SetIterationTime.
BENCHMARK(AdmeshRead)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ImportOBJ)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ResolveHull)->Unit(benchmark::kMillisecond);
