// The light mesh of a k x k grid of cells given as Line objects (sides and
// one diagonal a cell): time a mesh, per triangle as a rate, and the triangle
// count as a counter (2 k^2 when every cell closes).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace {

std::string named(char letter, size_t n) {
    std::string s(1, letter);
    s += std::to_string(n);
    return s;
}

kx_OBJ construct(kx_MODEL m, const std::string &name, const char *type, std::vector<kx_OBJ> sups,
                 std::vector<double> reals, std::vector<int32_t> ints) {
    SDAI si{0, nullptr};
    for (int32_t v : ints) kx_AppendToSDAI(&si, v);
    SDARS sr{0, 0, 0, nullptr};
    // The supports go in ahead of the reals. That suits the types built here, since a Line has
    // supports alone and an AbsPoint reals alone; a type that alternates the two needs another way
    // of filling the list.
    for (kx_OBJ o : sups) kx_AppendSuppToSDARS(&sr, o);
    for (double v : reals) kx_AppendRealToSDARS(&sr, v);
    SDAS ss{0, nullptr};
    return kx_ObjectConstruct(m, name.c_str(), kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss, nullptr);
}

void BM_MeshFromLines(benchmark::State &state) {
    const int k = int(state.range(0));
    kx_AccessInit(nullptr);
    kx_MODEL model = kx_CreateModel("Bench", nullptr);
    std::vector<kx_OBJ> pts;
    // Points are stored row by row, which P(i, j) below relies on: for k = 8, the point (2, 1) has
    // index 1 * 9 + 2 = 11 and the name P11.
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= k; ++i)
            pts.push_back(construct(model, named('P', size_t(j * (k + 1) + i)), "AbsPoint", {},
                                    {double(i), double(j), 0.0}, {}));
    auto P = [&](int i, int j) { return pts[size_t(j * (k + 1) + i)]; };
    std::vector<kx_OBJ> lines;
    auto line = [&](kx_OBJ a, kx_OBJ b) {
        // The name takes the number of lines built so far, L0, L1 and so on, so it stays unique
        // while each call adds one line.
        lines.push_back(construct(model, named('L', lines.size()), "Line", {kx_DEFAULTOBJECT, a, b}, {}, {1, 1}));
    };
    // Each node adds the side to its right, the side above it and the diagonal of its cell, so a
    // side shared by two cells is made once. That gives 2k(k + 1) sides and k * k diagonals: 144 +
    // 64 = 208 lines for k = 8.
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= k; ++i) {
            if (i < k) line(P(i, j), P(i + 1, j));
            if (j < k) line(P(i, j), P(i, j + 1));
            if (i < k && j < k) line(P(i, j), P(i + 1, j + 1));
        }
    // The list borrows the vector's storage, so no line may be added to the vector while the list
    // is in use.
    SDAH list{int32_t(lines.size()), lines.data()};
    int triangles = 0;
    for (auto _ : state) {
        kx_OBJ mesh = nullptr;
        kx_MakeTriMeshObjectFromLines(&list, 1, "M", 3, 1, 0, 0, 0, nullptr, nullptr, 0, &mesh);
        if (!mesh) {
            state.SkipWithError("no mesh");
            break;
        }
        int32_t m = 0;
        kx_GetObjectVLListSize(mesh, 1, &m);
        triangles = m;
        // Destroying the mesh in the loop keeps meshes from piling up in the model under the same
        // name. Its cost is part of the measured time.
        kx_ObjectDestroy(mesh);
    }
    state.counters["triangles"] = triangles;
    // The last count stands for all iterations, as the input lines do not change: at k = 8, 128
    // triangles an iteration if every cell closes.
    state.SetItemsProcessed(state.iterations() * triangles);
    kx_DestroyModel(model);
    kx_AccessDone();
}
BENCHMARK(BM_MeshFromLines)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace
