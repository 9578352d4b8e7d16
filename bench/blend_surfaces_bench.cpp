// Blend surfaces tabulated at 32 x 32 divisions over four cubic B-spline
// boundaries: BlendSurf, BlendSurf2 with all four edges tangent and a
// bulge, and SuperBlend with tangent and curvature sides and 5 x 5 control
// values. "table" is the whole surface evaluation (boundaries, point table,
// Hermite data) per table point; "grid" is the evaluator alone on the
// table's 35 x 35 parameter grid; "table point" is kx_SurfacePt answering
// from the table between its nodes. The counter "per_point" is the time per
// point of the table (per answer for "table point").
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/bench_objects.h"

namespace {

constexpr int kDivisions = 32;

struct Scene {
    kx_MODEL model = nullptr;
    kx_OBJ surface = nullptr;
};

using namespace benchobj;

// A cubic B-spline boundary through six points from a to b, bowed by h in z.
kx_OBJ boundary(kx_MODEL m, const std::string &name, const double a[3], const double b[3], double h) {
    std::vector<kx_OBJ> sups{kx_DEFAULTOBJECT};
    for (int k = 0; k < 6; ++k) {
        const double t = k / 5.0;
        sups.push_back(construct(m, name + std::to_string(k), "AbsPoint", {}, {},
                                 {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]),
                                  a[2] + t * (b[2] - a[2]) + h * std::sin(M_PI * t)}));
    }
    return construct(m, name, "BCurve", {16, 2, 3}, sups, {}, {6});
}

// kind 0 BlendSurf, 1 BlendSurf2, 2 SuperBlend.
Scene makeScene(int kind) {
    kx_AccessInit(nullptr);
    Scene s;
    s.model = kx_CreateModel("Bench", nullptr);
    const double c[4][3] = {{0, 0, 0}, {4, 0, 0.5}, {4, 3, 0}, {0, 3, 0.25}};
    std::vector<kx_OBJ> curves = {
        boundary(s.model, "A", c[0], c[1], 0.4), boundary(s.model, "B", c[1], c[2], -0.3),
        boundary(s.model, "C", c[3], c[2], 0.2), boundary(s.model, "D", c[0], c[3], -0.5)};
    std::vector<kx_OBJ> sups{kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
    sups.insert(sups.end(), curves.begin(), curves.end());
    const int d = kDivisions;
    if (kind == 0) {
        s.surface = construct(s.model, "S", "BlendSurf", {d, 1, d, 1, 0}, sups, {}, {4});
    } else if (kind == 1) {
        // The bulge stands ahead of the supports.
        SDARS sr{0, 0, 0, nullptr};
        kx_AppendRealToSDARS(&sr, 0.2);
        for (kx_OBJ o : sups)
            kx_AppendSuppToSDARS(&sr, o);
        s.surface = constructFrom(s.model, "S", "BlendSurf2", {d, 1, d, 1, 0, 15}, sr, {4});
    } else {
        std::vector<double> values;
        for (int k = 0; k < 9; ++k)
            values.push_back(0.05 * std::sin(k + 1.0));
        s.surface =
            construct(s.model, "S", "SuperBlend", {d, 1, d, 1, 0, 1, 2, 1, 2, 3, 5, 3, 5}, sups, values, {9});
    }
    return s;
}

void done(Scene &s) {
    kx_DestroyModel(s.model);
    kx_AccessDone();
}

void BM_BlendTable(benchmark::State &state) {
    Scene s = makeScene(int(state.range(0)));
    if (!s.surface || !kx_ForceValidTable(s.surface)) {
        state.SkipWithError("the surface does not evaluate");
        done(s);
        return;
    }
    retabulate(state, s.surface);
    const double n = kDivisions + 3.0;
    perPoint(state, n * n);
    done(s);
}

void BM_BlendGrid(benchmark::State &state) {
    const int kind = int(state.range(0));
    Scene s = makeScene(kind);
    if (!s.surface || !kx_ForceValidTable(s.surface)) {
        state.SkipWithError("the surface does not evaluate");
        done(s);
        return;
    }
    const int n = kDivisions;
    s_Array u, out;
    kx_InitializeArray(&u, 1);
    kx_InitializeArray(&out, 1);
    kx_Redim(&u, 1, -1, n + 1);
    for (int i = -1; i <= n + 1; ++i)
        kx::A1(&u, i) = double(i) / n;
    kx_Redim(&out, 3, -1, n + 1, -1, n + 1, 1, 3);
    for (auto _ : state) {
        const int ok = kind == 0   ? kx_EvalBlendSurf(s.surface, &u, &u, &out)
                       : kind == 1 ? kx_EvalBlendSurf2(s.surface, &u, &u, &out)
                                   : kx_EvalSuperBlend(s.surface, &u, &u, &out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data);
    }
    perPoint(state, double(n + 3) * double(n + 3));
    kx_Redim(&u, 0);
    kx_Redim(&out, 0);
    done(s);
}

// The default answer a caller gets from the evaluated table: kx_SurfacePt
// at 64 x 64 parameters between the table's nodes, per point.
void BM_BlendTablePoint(benchmark::State &state) {
    Scene s = makeScene(int(state.range(0)));
    if (!s.surface || !kx_ForceValidTable(s.surface)) {
        state.SkipWithError("the surface does not evaluate");
        done(s);
        return;
    }
    constexpr int kSide = 64;
    std::vector<double> t(kSide);
    for (int k = 0; k < kSide; ++k)
        t[size_t(k)] = (k + 0.37) / kSide;
    for (auto _ : state)
        for (double u : t)
            for (double v : t) {
                const double uv[2] = {u, v};
                double p[3];
                benchmark::DoNotOptimize(kx_SurfacePt(s.surface, uv, p));
                benchmark::DoNotOptimize(p);
            }
    perPoint(state, double(kSide) * kSide);
    done(s);
}

} // namespace

BENCHMARK(BM_BlendTablePoint)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendTable)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendGrid)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
