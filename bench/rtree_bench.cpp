// R-tree: building a tree, box and segment queries, and removing every item.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kxkernel/rtree.h"

namespace {

// Each entry's item is the address of its own element of ids, so the caller must keep ids alive
// and unresized while the entries or a tree built from them are in use. The fixed seed gives the
// same boxes on every run.
std::vector<RTreeEntry> randomEntries(size_t n, std::vector<int> &ids) {
    ids.assign(n, 0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0.0f, 1000.0f), ext(0.0f, 5.0f);
    std::vector<RTreeEntry> v(n);
    for (size_t k = 0; k < n; ++k) {
        for (int i = 0; i < 3; ++i) {
            v[k].box[i] = pos(rng);
            // The low corner sits in box[0..2] and the high corner in box[3..5]; ext is never
            // negative, so high >= low on each axis.
            v[k].box[i + 3] = v[k].box[i] + ext(rng);
        }
        v[k].item = &ids[k];
    }
    return v;
}

// Inserts one entry at a time, in order; the caller destroys the tree.
RTree *build(const std::vector<RTreeEntry> &entries) {
    RTree *t = kx_ConstructRTree();
    for (const RTreeEntry &e : entries) kx_InsertInRTree(t, &e);
    return t;
}

// user must point to a long, as the cast assumes; both query loops pass &hits.
int countVisit(void *user, const RTreeEntry *, void *) {
    ++*static_cast<long *>(user);
    return 1;
}

void BM_Insert(benchmark::State &state) {
    std::vector<int> ids;
    const auto entries = randomEntries(size_t(state.range(0)), ids);
    for (auto _ : state) {
        RTree *t = build(entries);
        benchmark::DoNotOptimize(t);
        // Destroying the tree is inside the timed loop, so the figure covers build and teardown.
        kx_DestroyRTree(t);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Insert)->Arg(1000)->Arg(100000);

void BM_BoxQuery(benchmark::State &state) {
    std::vector<int> ids;
    const auto entries = randomEntries(size_t(state.range(0)), ids);
    RTree *t = build(entries);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(0.0f, 1000.0f);
    long hits = 0;
    RTreeVisitor v{countVisit, &hits};
    for (auto _ : state) {
        const float x = pos(rng), y = pos(rng), z = pos(rng);
        // With item sides averaging 2.5, a query meets about n * 22.5^3 / 10^9 items, roughly 1.1
        // at n = 100000.
        const float q[6] = {x, y, z, x + 20, y + 20, z + 20};
        kx_QueryRTree(t, q, &v);
    }
    benchmark::DoNotOptimize(hits);
    kx_DestroyRTree(t);
}
BENCHMARK(BM_BoxQuery)->Arg(1000)->Arg(100000);

void BM_SegmentQuery(benchmark::State &state) {
    std::vector<int> ids;
    const auto entries = randomEntries(size_t(state.range(0)), ids);
    RTree *t = build(entries);
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> pos(0.0, 1000.0), step(-30.0, 30.0);
    long hits = 0;
    RTreeVisitor v{countVisit, &hits};
    for (auto _ : state) {
        double s[6];
        for (int i = 0; i < 3; ++i) {
            s[i] = pos(rng);
            // The second end lies up to 30 from the first along each axis, in either direction.
            s[i + 3] = s[i] + step(rng);
        }
        kx_RayQueryRTree(t, 0, s, &v);
    }
    benchmark::DoNotOptimize(hits);
    kx_DestroyRTree(t);
}
BENCHMARK(BM_SegmentQuery)->Arg(1000)->Arg(100000);

void BM_RemoveAll(benchmark::State &state) {
    std::vector<int> ids;
    const auto entries = randomEntries(size_t(state.range(0)), ids);
    for (auto _ : state) {
        // Rebuilding and destroying are kept off the clock, leaving only the removals timed.
        state.PauseTiming();
        RTree *t = build(entries);
        state.ResumeTiming();
        for (const RTreeEntry &e : entries) kx_RemoveFromRTree(t, &e);
        state.PauseTiming();
        kx_DestroyRTree(t);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RemoveAll)->Arg(10000);

} // namespace
