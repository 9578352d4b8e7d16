// Tabulated objects and control-point curves at 10^3, 10^4 and 10^5: n
// TabPoints on one point file of n points, all evaluated; one cubic BCurve
// and one NURBCurve of n control points evaluated once. Each grows in
// proportion to n.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace {

namespace fs = std::filesystem;

// An object from its supports-and-reals (in order), integers and one list
// size (none when negative).
kx_OBJ build(kx_MODEL m, const char *name, const char *type, SDARS &r, std::vector<int32_t> ints,
             int32_t size) {
    SDAI i{0, nullptr};
    SDAS s{0, nullptr};
    for (int32_t v : ints)
        kx_AppendToSDAI(&i, v);
    int32_t *sizes = nullptr;
    // A negative size leaves the pointer null, which is how the AbsPoints are built; a size of 0
    // would still pass a one-entry array.
    if (size >= 0) {
        sizes = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
        *sizes = size;
    }
    return kx_ObjectConstruct(m, name, kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0, &i, &r, &s, sizes);
}

void TabPointsOnOneFile(benchmark::State &state) {
    const int n = int(state.range(0));
    kx_AccessInit(nullptr);
    const fs::path file = fs::temp_directory_path() / ("kx_tab_bench_" + std::to_string(n) + ".3DA");
    {
        std::ofstream out(file);
        // Row i reads "flag i 2i 0", where the flag is 0 on the first row and 1 on the others: row
        // 3 is "1 3 6 0".
        for (int i = 1; i <= n; ++i)
            out << (i == 1 ? 0 : 1) << ' ' << i << ' ' << 2 * i << " 0\n";
    }
    kx_MODEL model = kx_CreateModel("Bench", nullptr);
    std::vector<kx_OBJ> points;
    char text[4200];
    // Object i takes row i of the shared file, so n objects name one path and differ in their name
    // and row number. snprintf cuts a long path off at the buffer's end instead of overrunning it.
    for (int i = 1; i <= n; ++i) {
        std::snprintf(text, sizeof text, "TabPoint t%d 1 1 / \"%s\" %d * ;", i, file.c_str(), i);
        points.push_back(kx_CreateObjectFromSyntax(model, text, nullptr));
    }
    for (auto _ : state) {
        // A change of the file between runs: each run reads it again.
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
        double p[3], sum = 0;
        for (kx_OBJ o : points) {
            // Each point is invalidated just before its own evaluation, so the next iteration has
            // to evaluate it again. The sum gives DoNotOptimize a value that depends on the
            // results.
            kx_InvalidateObject(o);
            kx_EvalPoint(o, p);
            sum += p[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    // Hands n to the Complexity() fit of the registration, which estimates the growth over the
    // three sizes.
    state.SetComplexityN(n);
    kx_DestroyModel(model);
    fs::remove(file);
}

void ControlPointCurve(benchmark::State &state, const char *type) {
    const int n = int(state.range(0));
    kx_AccessInit(nullptr);
    kx_MODEL model = kx_CreateModel("Bench", nullptr);
    const bool rational = std::string(type) == "NURBCurve";
    SDARS r{0, 0, 0, nullptr};
    // The order of the entries matters: the default object comes first, then the knot list for the
    // rational curve, then the control points.
    kx_AppendSuppToSDARS(&r, kx_DEFAULTOBJECT);
    char name[32];
    if (rational) {
        SDARS k{0, 0, 0, nullptr};
        // A cubic with n control points has n - 3 spans and so n - 2 distinct knots when the ends
        // are clamped. They run evenly from 0 to 1: for n = 1000 there are 998 values i / 997. n
        // must exceed 3, or the divisor reaches zero.
        for (int i = 0; i < n - 2; ++i)
            kx_AppendRealToSDARS(&k, double(i) / double(n - 3));
        kx_AppendSuppToSDARS(&r, build(model, "kl", "KnotList", k, {}, n - 2));
    }
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "p%d", i);
        SDARS c{0, 0, 0, nullptr};
        kx_AppendRealToSDARS(&c, double(i));
        // y cycles through 0, 2, 4, 1, 3, so the control polygon zigzags instead of being a
        // straight line.
        kx_AppendRealToSDARS(&c, double((i * 7) % 5));
        kx_AppendRealToSDARS(&c, 0.0);
        kx_AppendSuppToSDARS(&r, build(model, name, "AbsPoint", c, {}, -1));
        // The weight follows its own point directly, so points and weights alternate in the one
        // list. Weights cycle through 1, 1.25 and 1.5; equal weights would reduce the curve to a
        // non-rational one.
        if (rational) kx_AppendRealToSDARS(&r, 1.0 + (i % 3) * 0.25);
    }
    kx_OBJ curve = build(model, "c", type, r, {6, 2, 3}, n);
    for (auto _ : state) {
        // Without this, later iterations would find the curve already evaluated and time little
        // more than one point at 0.5.
        kx_InvalidateObject(curve);
        double p[3];
        benchmark::DoNotOptimize(kx_CurvePt(curve, 0.5, p));
    }
    state.SetComplexityN(n);
    kx_DestroyModel(model);
}

// BENCHMARK registers a function that takes the state alone, so these wrappers bind the curve
// type.
void BCurveControlPoints(benchmark::State &state) { ControlPointCurve(state, "BCurve"); }
void NURBCurveControlPoints(benchmark::State &state) { ControlPointCurve(state, "NURBCurve"); }

} // namespace

BENCHMARK(TabPointsOnOneFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BCurveControlPoints)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(NURBCurveControlPoints)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
