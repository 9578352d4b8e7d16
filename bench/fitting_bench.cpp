// Speed of the least-squares fits.
//   BM_CurveFit/<points>: 200 cubic control points fitted to a sample row
//     of that many points (kx_BCurveFit, banded normal equations); the time
//     per point should stay flat as the points grow. For 10^4 points the
//     counter "scipy_ratio" is scipy.interpolate.make_lsq_spline's time on
//     the same data, knots and parameters (best of its repetitions, measured
//     by /usr/bin/python3 in the same run) over ours; 0 when python3 or
//     scipy is missing.
//   BM_SurfaceFit: kx_SeekNUBSurfFit on a 100 x 100 grid of a wavy surface,
//     bicubic, counts searched from 4 to 40 with knots placed by density.
//   BM_PatchFit: kx_SeekNUBSurfFitPatches on a hull-like surface 100 long,
//     16 wide and 9 deep with a knuckle line, bicubic, to 1e-4 of its
//     length, joined.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kxkernel/array.h"
#include "kxkernel/fit.h"

namespace {

constexpr int kCtrl = 200;

double fx(double t) { return std::cos(3 * t) + 0.01 * std::sin(40 * t); }
double fy(double t) { return t * t * t - std::sin(5 * t); }
double fz(double t) { return std::sin(7 * t) * t; }

// make_lsq_spline on the same row (t = i/n, clamped uniform knots of order
// 4 for 200 control points, three coordinates); seconds per fit.
double scipySeconds(int points) {
    const std::string script =
        "import timeit,numpy as np\n"
        "from scipy.interpolate import make_lsq_spline\n"
        "n=" +
        std::to_string(points - 1) + "\nm=" + std::to_string(kCtrl) +
        "\n"
        "x=np.arange(n+1)/n\n"
        "y=np.stack([np.cos(3*x)+0.01*np.sin(40*x),x**3-np.sin(5*x),np.sin(7*x)*x],axis=1)\n"
        "inner=np.arange(1,m-3)/(m-3)\n"
        "t=np.r_[[0.0]*4,inner,[1.0]*4]\n"
        "print(min(timeit.repeat(lambda: make_lsq_spline(x,y,t,3),number=5,repeat=7))/5)\n";
    const std::string cmd = "/usr/bin/python3 -c '" + script + "' 2>/dev/null";
    double s = 0.0;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%lf", &s) != 1) s = 0.0;
        if (pclose(p) != 0) s = 0.0;
    }
    return s;
}

void BM_CurveFit(benchmark::State &state) {
    const int points = int(state.range(0));
    const int n = points - 1;
    s_Array P, C, knots;
    kx_InitializeArray(&P, kx_ARRAY_REAL);
    kx_InitializeArray(&C, kx_ARRAY_REAL);
    kx_InitializeArray(&knots, kx_ARRAY_REAL);
    kx_Redim(&P, 2, 0, n, 1, 3);
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        kx::A2(&P, i, 1) = fx(t);
        kx::A2(&P, i, 2) = fy(t);
        kx::A2(&P, i, 3) = fz(t);
    }
    kx_Redim(&knots, 1, 1, kCtrl + 4);
    kx_KNOTS(4, kCtrl, &knots);
    kx_Redim(&C, 2, 1, kCtrl, 1, 3);
    double rms = 0, dev[2];
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int ok = kx_BCurveFit(&P, kCtrl, 4, &knots, &C, &rms, dev);
        benchmark::DoNotOptimize(ok);
    }
    const double perFit = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                          double(state.iterations());
    state.counters["per_point_ns"] = benchmark::Counter(
        double(points) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rms"] = rms;
    if (points == 10000) {
        const double scipy = scipySeconds(points);
        state.counters["scipy_ms"] = scipy * 1e3;
        state.counters["scipy_ratio"] = perFit > 0.0 ? scipy / perFit : 0.0;
    }
    kx_Redim(&P, 0);
    kx_Redim(&C, 0);
    kx_Redim(&knots, 0);
}

void BM_SurfaceFit(benchmark::State &state) {
    const int N = 99; // 100 x 100 samples
    s_Array G;
    kx_InitializeArray(&G, kx_ARRAY_REAL);
    kx_Redim(&G, 3, 0, N, 0, N, 1, 6);
    for (int i = 0; i <= N; ++i)
        for (int j = 0; j <= N; ++j) {
            const double u = double(i) / N, v = double(j) / N;
            const double z = 0.3 * std::sin(4 * u) * std::cos(3 * v) + 0.1 * u * v;
            const double zu = 1.2 * std::cos(4 * u) * std::cos(3 * v) + 0.1 * v;
            const double zv = -0.9 * std::sin(4 * u) * std::sin(3 * v) + 0.1 * u;
            const double len = std::sqrt(zu * zu + zv * zv + 1);
            const double p[6] = {u * 10, v * 6, z, -zu / len, -zv / len, 1 / len};
            for (int c = 0; c < 6; ++c)
                kx::A3(&G, i, j, c + 1) = p[c];
        }
    const int order[2] = {4, 4}, count[2] = {4, 4}, limit[2] = {40, 40}, zero[2] = {0, 0};
    double rn = 0, rt = 0, dev[3];
    int code = 0, nu = 0, nv = 0;
    for (auto _ : state) {
        NURBSurface s;
        kx_InitializeNURBSurface(&s);
        code = kx_SeekNUBSurfFit(&G, 1e-4, order, count, limit, zero, zero, nullptr, &s, &rn, &rt, dev);
        nu = s.nvu;
        nv = s.nvv;
        kx_DeallocateNURBSurface(&s);
    }
    state.counters["code"] = code;
    state.counters["nu"] = nu;
    state.counters["nv"] = nv;
    state.counters["rms"] = std::hypot(rn, rt);
    kx_Redim(&G, 0);
}

// A hull-like surface: u along the length, v from the keel (v = 0) to the
// deck; a knuckle at v = 0.6 where the side's slope changes.
int hullGrid(void *, const s_Array *u, const s_Array *v, s_Array *pts) {
    for (int i = u->lower[0]; i <= u->upper[0]; ++i)
        for (int j = v->lower[0]; j <= v->upper[0]; ++j) {
            const double x = kx::A1(u, i), w = kx::A1(v, j);
            const double fullness = 1 - std::pow(2 * x - 1, 4); // sections shrink towards the ends
            const double bilge = w < 0.6 ? std::sin(M_PI / 2 * w / 0.6) : 1.0 + 0.15 * (w - 0.6) / 0.4;
            const double height = w < 0.6 ? 6 * (1 - std::cos(M_PI / 2 * w / 0.6)) : 6 + 3 * (w - 0.6) / 0.4;
            kx::A3(pts, i, j, 1) = 100 * x;
            kx::A3(pts, i, j, 2) = 8 * bilge * (0.2 + 0.8 * fullness);
            kx::A3(pts, i, j, 3) = height + 0.5 * x * x;
        }
    return 0;
}

void BM_PatchFit(benchmark::State &state) {
    const double knuckle[1] = {0.6};
    const int knuckleOrder[1] = {1};
    const int order[2] = {4, 4}, cap[2] = {80, 80};
    double dev = 0;
    int code = 0, nu = 0, nv = 0;
    for (auto _ : state) {
        NURBSurface *res = nullptr;
        int n = 0;
        code = kx_SeekNUBSurfFitPatches(hullGrid, nullptr, nullptr, nullptr, 0, knuckle, knuckleOrder, 1,
                                        1e-4 * 100, order, cap, 1, &res, &n, nullptr, &dev, nullptr);
        if (n > 0) {
            nu = res[0].nvu;
            nv = res[0].nvv;
        }
        for (int q = 0; q < n; ++q)
            kx_DeallocateNURBSurface(&res[q]);
        std::free(res);
    }
    state.counters["code"] = code;
    state.counters["nu"] = nu;
    state.counters["nv"] = nv;
    state.counters["deviation"] = dev;
}

} // namespace

BENCHMARK(BM_CurveFit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchFit)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
