// Speed of the hydrostatics engine on a hull of 100 stations of 50 points:
// a full stability series (0 to 180 degrees by 5, free trim) and one
// apply-a-new-sink cycle (transform, equilibrium, derived values).
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "flotan/derived_values.h"
#include "flotan/equilibrium.h"
#include "flotan/integration.h"
#include "flotan/position.h"
#include "flotan/series.h"

namespace {

using namespace flotan;

// A ship-like hull built in memory: stations from x = 0 to 100, sections
// from the keel centre round the bilge to the deck centre, fuller amidships.
Hull MakeHull(int stations, int points)
{
    Hull h;
    h.StationCount = stations;
    h.StationX.assign(static_cast<size_t>(stations) + 1, 0.0f);
    h.StationPointCount.assign(static_cast<size_t>(stations) + 1, static_cast<int16_t>(points));
    h.HalfBreadth.Resize(stations, points);
    h.Height.Resize(stations, points);
    const double L = 100, B = 16, D = 10;
    for (int s = 1; s <= stations; ++s) {
        const double xi = 2.0 * (s - 1) / (stations - 1) - 1.0;
        h.StationX[s] = static_cast<float>((xi + 1) * L / 2);
        const double width = B / 2 * (1 - 0.8 * std::pow(std::fabs(xi), 3));
        for (int p = 1; p <= points; ++p) {
            double y, z;
            if (p == 1) {
                y = 0, z = 0;
            } else if (p == points) {
                y = 0, z = D;
            } else {
                const double u = static_cast<double>(p - 2) / (points - 3); // 0..1 along the side
                const double th = u * M_PI / 2;
                y = width * std::pow(std::sin(th), 0.3);
                z = D * (1 - std::pow(std::cos(th), 0.3));
            }
            h.HalfBreadth(s, p) = static_cast<float>(y);
            h.Height(s, p) = static_cast<float>(z);
        }
    }
    h.SpecWt = 1.025f;
    h.CG[0][0] = 50;
    h.CG[2][0] = 5;
    h.SinkFree = true;
    h.TrimFree = true;
    h.HeelFree = false;
    return h;
}

// A solved starting state.
Hull Floating()
{
    Hull h = MakeHull(100, 50);
    h.Sink = 5;
    h.Displ = 0;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    h.Displ = h.Displ * 0.9f;
    FlotanHost host;
    Module1::SolveEquilibrium(h, host);
    return h;
}

void BM_StabilitySeries(benchmark::State& state)
{
    const Hull start = Floating();
    FlotanHost host;
    int failed = 0;
    for (auto _ : state) {
        Hull h = start;
        h.FirstHeel = 0;
        h.LastHeel = 180;
        h.HeelIncrement = 5;
        StabilityCurveResult res;
        Module1::ComputeStabilityCurve(h, host, &res);
        for (const StabilityRow& r : res.Rows) failed += r.Balanced ? 0 : 1;
        benchmark::DoNotOptimize(res.Rows.data());
    }
    state.counters["unbalanced_rows"] = failed;
}
BENCHMARK(BM_StabilitySeries)->Unit(benchmark::kMillisecond);

void BM_NewSinkCycle(benchmark::State& state)
{
    Hull h = Floating();
    const float displ = h.Displ;
    FlotanHost host;
    bool up = true;
    for (auto _ : state) {
        // A new displacement each time, as typed in the displacement box.
        h.Displ = displ * (up ? 1.05f : 1.0f);
        up = !up;
        Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        Module1::SolveEquilibrium(h, host);
        Module1::ComputeCentroids(h);
        benchmark::DoNotOptimize(h.GMT);
    }
}
BENCHMARK(BM_NewSinkCycle)->Unit(benchmark::kMicrosecond);

void BM_TransformAndIntegrate(benchmark::State& state)
{
    Hull h = Floating();
    for (auto _ : state) {
        Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        Module1::ComputeHydrostatics(h);
        benchmark::DoNotOptimize(h.Volume);
    }
}
BENCHMARK(BM_TransformAndIntegrate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
