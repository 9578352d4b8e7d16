// Cost of the undo journal while editing a model of 10^5 points: 10^4 point
// edits, each in its own transaction, recorded and then undone one by one
// (microseconds per record and per undo), and one transaction that edits
// 10^4 points undone in one step; and the insertion of a component of 10^4
// objects.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace {

constexpr int kModelSize = 100000;
constexpr int kEdits = 10000;

kx_MODEL MakePoints(int n) {
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    const int tPoint = kx_GetTypeNo("AbsPoint");
    char name[20];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "p%d", i);
        SDARS sr{0, 0, 0, nullptr};
        // Point i lies at (i, i + 1, i + 2), so no two points coincide.
        for (int k = 0; k < 3; ++k)
            kx_AppendRealToSDARS(&sr, double(i + k));
        kx_ObjectConstruct(m, name, tPoint, 1, 1, 0, 0.0, nullptr, 0, nullptr, &sr, nullptr, nullptr);
    }
    return m;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void BM_PointEditsRecordedAndUndone(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = MakePoints(kModelSize);
    std::vector<kx_OBJ> pts;
    // The handles are gathered once, so finding a point during the timed edits is a plain index.
    // They remain usable because the loop edits the points and neither creates nor destroys
    // objects.
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        pts.push_back(o);
    // The journal is switched on after the model is built, so the creation of the 10^5 points is
    // not recorded.
    kx_UndoEnable(1);
    double record = 0, undo = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kEdits; ++i) {
            int id = 0;
            // The start call fills in the id that the matching end call needs, so every edit forms
            // a transaction of its own and takes one undo step.
            kx_UndoStartTransaction(m, "move", 4, 0, &id);
            // The stride of 7 spreads the edits over the model. The largest index is 9999 * 7 =
            // 69993, below the model size, so no point is edited twice in a round.
            kx_SetObjectRealConstant(pts[size_t(i * 7 % kModelSize)], 0, 0.5 * i);
            kx_UndoEndTransaction(m, id);
        }
        auto t1 = std::chrono::steady_clock::now();
        // There are as many undos as transactions, so the next round starts again from the
        // unedited points and not from a growing journal of edits.
        for (int i = 0; i < kEdits; ++i)
            kx_Undo(m);
        auto t2 = std::chrono::steady_clock::now();
        record += Seconds(t0, t1);
        undo += Seconds(t1, t2);
    }
    // Both totals cover all rounds, so they are divided by rounds times edits: 0.1 s over 2 x
    // 10000 edits is 5 microseconds each.
    const double n = double(state.iterations()) * kEdits;
    state.counters["us_per_record"] = 1e6 * record / n;
    state.counters["us_per_undo"] = 1e6 * undo / n;
    kx_UndoEnable(0);
    kx_DestroyModel(m);
    kx_AccessDone();
}
BENCHMARK(BM_PointEditsRecordedAndUndone)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OneTransactionUndoneInOneStep(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL m = MakePoints(kModelSize);
    std::vector<kx_OBJ> pts;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        pts.push_back(o);
    kx_UndoEnable(1);
    double record = 0, undo = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int id = 0;
        // The transaction opens before the loop and closes after it, so all the edits form one
        // step and the single kx_Undo below takes them back together.
        kx_UndoStartTransaction(m, "move all", 8, 0, &id);
        for (int i = 0; i < kEdits; ++i)
            kx_SetObjectRealConstant(pts[size_t(i * 7 % kModelSize)], 1, 0.25 * i);
        kx_UndoEndTransaction(m, id);
        auto t1 = std::chrono::steady_clock::now();
        kx_Undo(m);
        auto t2 = std::chrono::steady_clock::now();
        record += Seconds(t0, t1);
        undo += Seconds(t1, t2);
    }
    // The figures are per transaction, not per edit: 0.03 s over 3 rounds gives 10 ms for 10^4
    // edits.
    state.counters["ms_transaction"] = 1e3 * record / double(state.iterations());
    state.counters["ms_undo"] = 1e3 * undo / double(state.iterations());
    kx_UndoEnable(0);
    kx_DestroyModel(m);
    kx_AccessDone();
}
BENCHMARK(BM_OneTransactionUndoneInOneStep)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

// Inserting a component of 10^4 objects (points and the lines between
// them) under a prefix into a fresh model.
void BM_ComponentInsert(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL src = MakePoints(5000);
    const int tLine = kx_GetTypeNo("Line");
    SDAH sel{0, nullptr};
    kx_OBJ prev = nullptr;
    char name[20];
    int i = 0;
    // Each point after the first is joined to the one before it, and a line is listed after both
    // its ends: p0, p1, l0, p2, l1. The lines go into the same model that is being walked; each
    // step lengthens the selection, so the size limit below ends the walk in any case.
    for (kx_OBJ o = kx_GetModelFirstObj(src); o; o = kx_GetObjectNextObj(o)) {
        kx_AppendToSDAH(&sel, o);
        if (prev) {
            std::snprintf(name, sizeof name, "l%d", i++);
            SDARS sr{0, 0, 0, nullptr};
            kx_AppendSuppToSDARS(&sr, kx_DEFAULTOBJECT);
            kx_AppendSuppToSDARS(&sr, prev);
            kx_AppendSuppToSDARS(&sr, o);
            SDAI si{0, nullptr};
            kx_AppendToSDAI(&si, 1);
            kx_AppendToSDAI(&si, 1);
            kx_OBJ l =
                kx_ObjectConstruct(src, name, tLine, 1, 1, 0, 0.0, nullptr, 0, &si, &sr, nullptr, nullptr);
            if (l) kx_AppendToSDAH(&sel, l);
        }
        prev = o;
        if (kx_GetSizeSDAH(&sel) >= 10000) break;
    }
    char dir[] = "/tmp/kxcompbenchXXXXXX";
    // mkdtemp replaces the X characters in place, so dir holds the real folder name from here on
    // and is used for the path and the final rmdir.
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/bench.vc2";
    SDAS lines{0, nullptr};
    SDAH anc{0, nullptr}, errs{0, nullptr};
    // This has to come before the writing, which takes the lines and the anc list filled here
    // along with the selection.
    kx_MakeComponentFromSS(&sel, &lines, &anc, &errs);
    FILE *f = std::fopen(path.c_str(), "w");
    kx_WriteComponentFile(f, -1, "bench", nullptr, &lines, &sel, &anc);
    std::fclose(f);
    // The expected size of a complete insertion, compared with the model's object count after each
    // load.
    const int objects = kx_GetSizeSDAH(&sel);
    for (auto _ : state) {
        // Making the model, checking it and destroying it are kept out of the time, which leaves
        // the loading of the component file.
        state.PauseTiming();
        // A new model each round keeps the names under the prefix "c" from meeting those of the
        // round before, and makes the object count that of the component alone.
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        SDAH chosen{0, nullptr};
        state.ResumeTiming();
        kx_LoadComponent(m, path.c_str(), &chosen, "c", nullptr, nullptr);
        state.PauseTiming();
        if (kx_NObjects(m) != objects) state.SkipWithError("component not inserted whole");
        kx_DestroyModel(m);
        state.ResumeTiming();
    }
    state.counters["objects"] = objects;
    // The file goes first, because rmdir removes a folder only when it is empty.
    std::remove(path.c_str());
    rmdir(dir);
    kx_RedimSDAH(&sel, 0);
    kx_RedimSDAH(&anc, 0);
    kx_RedimSDAH(&errs, 0);
    kx_RedimSDAS(&lines, 0);
    kx_DestroyModel(src);
    kx_AccessDone();
}
BENCHMARK(BM_ComponentInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
