// Evaluation of a bicubic 20 x 20 B-spline surface (and a rational one) on a
// 1000 x 1000 parameter grid and at 10^6 scattered parameters. The counter
// "per_point" is the time per evaluated point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "kxkernel/array.h"
#include "kxkernel/nurbs.h"

namespace {

constexpr int kNet = 20;
constexpr int kGrid = 1000;
constexpr int kScattered = 1000000;

void makeSurface(NURBSurface *s, bool rational) {
    kx_InitializeNURBSurface(s);
    s->uOrder = s->vOrder = 4;
    s->nvu = s->nvv = kNet;
    kx_Redim(&s->uKnots, 1, 1, 4 + kNet);
    kx_Redim(&s->vKnots, 1, 1, 4 + kNet);
    kx_KNOTS(4, kNet, &s->uKnots);
    kx_KNOTS(4, kNet, &s->vKnots);
    kx_Redim(&s->ctrlNet, 3, 1, kNet, 1, kNet, 0, 3);
    for (int i = 1; i <= kNet; ++i)
        for (int j = 1; j <= kNet; ++j) {
            kx::A3(&s->ctrlNet, i, j, 0) = rational ? 1.0 + 0.5 * std::sin(i * 0.7 + j * 0.3) * 0.5 : 1.0;
            kx::A3(&s->ctrlNet, i, j, 1) = i;
            kx::A3(&s->ctrlNet, i, j, 2) = j;
            kx::A3(&s->ctrlNet, i, j, 3) = std::sin(i * 0.4) * std::cos(j * 0.3);
        }
    s->unif_wts = rational ? 0 : 1;
    s->unif_knots = 1;
}

void perPoint(benchmark::State &state, double points) {
    state.counters["per_point"] =
        benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SurfGrid(benchmark::State &state) {
    const bool rational = state.range(0) != 0;
    const int d = int(state.range(1));
    NURBSurface s;
    makeSurface(&s, rational);
    s_Array u, v, res;
    kx_InitializeArray(&u, kx_ARRAY_REAL);
    kx_InitializeArray(&v, kx_ARRAY_REAL);
    kx_InitializeArray(&res, kx_ARRAY_REAL);
    kx_Redim(&u, 1, 0, kGrid - 1);
    kx_Redim(&v, 1, 0, kGrid - 1);
    for (int i = 0; i < kGrid; ++i) kx::A1(&u, i) = kx::A1(&v, i) = i / double(kGrid - 1);
    if (d == 0) kx_Redim(&res, 3, 0, kGrid - 1, 0, kGrid - 1, 1, 3);
    else kx_Redim(&res, 4, 0, kGrid - 1, 0, kGrid - 1, 0, d == 2 ? 5 : 2, 1, 3);
    for (auto _ : state) {
        const int rc = kx_NURBSurfEval(&s, &u, &v, d, &res, nullptr, nullptr);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(res.data);
    }
    perPoint(state, double(kGrid) * kGrid);
    kx_Redim(&u, 0);
    kx_Redim(&v, 0);
    kx_Redim(&res, 0);
    kx_DeallocateNURBSurface(&s);
}

void BM_SurfScattered(benchmark::State &state) {
    const bool rational = state.range(0) != 0;
    NURBSurface s;
    makeSurface(&s, rational);
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::vector<double> pu(kScattered), pv(kScattered);
    for (int i = 0; i < kScattered; ++i) {
        pu[size_t(i)] = uni(rng);
        pv[size_t(i)] = uni(rng);
    }
    s_Array u, v, res;
    kx_InitializeArray(&u, kx_ARRAY_REAL);
    kx_InitializeArray(&v, kx_ARRAY_REAL);
    kx_InitializeArray(&res, kx_ARRAY_REAL);
    kx_Redim(&u, 1, 1, 1);
    kx_Redim(&v, 1, 1, 1);
    kx_Redim(&res, 3, 1, 1, 1, 1, 1, 3);
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kScattered; ++i) {
            kx::A1(&u, 1) = pu[size_t(i)];
            kx::A1(&v, 1) = pv[size_t(i)];
            kx_NURBSurfEval(&s, &u, &v, 0, &res, nullptr, nullptr);
            sum += kx::A3(&res, 1, 1, 3);
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kScattered);
    kx_Redim(&u, 0);
    kx_Redim(&v, 0);
    kx_Redim(&res, 0);
    kx_DeallocateNURBSurface(&s);
}

// Reference for the scattered case: a plain textbook evaluator (span by
// binary search, Cox-de Boor values, a 4 x 4 sum) on the same surface.
void BM_PlainReferenceScattered(benchmark::State &state) {
    NURBSurface s;
    makeSurface(&s, true);
    const int n = kNet, k = 4;
    std::vector<double> t(size_t(n + k));
    for (int i = 0; i < n + k; ++i) t[size_t(i)] = kx::A1(&s.uKnots, i + 1);
    std::vector<double> P(size_t(n) * n * 4);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < 4; ++c) P[(size_t(i) * n + size_t(j)) * 4 + size_t(c)] = kx::A3(&s.ctrlNet, i + 1, j + 1, c);
    auto basis = [&](double x, int &span, double *N) {
        span = int(std::upper_bound(t.begin() + k, t.begin() + n, x) - t.begin()) - 1;
        double L[4], R[4];
        N[0] = 1;
        for (int j = 1; j < k; ++j) {
            L[j] = x - t[size_t(span + 1 - j)];
            R[j] = t[size_t(span + j)] - x;
            double sv = 0;
            for (int r = 0; r < j; ++r) {
                const double tmp = N[r] / (R[r + 1] + L[j - r]);
                N[r] = sv + R[r + 1] * tmp;
                sv = L[j - r] * tmp;
            }
            N[j] = sv;
        }
    };
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::vector<double> pu(kScattered), pv(kScattered);
    for (int i = 0; i < kScattered; ++i) {
        pu[size_t(i)] = uni(rng);
        pv[size_t(i)] = uni(rng);
    }
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kScattered; ++i) {
            int su, sv;
            double Nu[4], Nv[4];
            basis(pu[size_t(i)], su, Nu);
            basis(pv[size_t(i)], sv, Nv);
            double w = 0, x = 0, y = 0, z = 0;
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) {
                    const double *p = &P[(size_t(su - 3 + a) * n + size_t(sv - 3 + b)) * 4];
                    const double f = Nu[a] * Nv[b] * p[0];
                    w += f;
                    x += f * p[1];
                    y += f * p[2];
                    z += f * p[3];
                }
            sum += (x + y + z) / w;
        }
    }
    benchmark::DoNotOptimize(sum);
    perPoint(state, kScattered);
    kx_DeallocateNURBSurface(&s);
}

} // namespace

// Arguments: rational (0/1), derivative order.
BENCHMARK(BM_SurfGrid)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Args({1, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfScattered)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReferenceScattered)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
