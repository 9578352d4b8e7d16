// Conforming a bicubic B-spline surface of 10 x 10 control points to a
// cloud of measured points sampled from a known surface of the same kind:
// the heights of the control points are the unknowns, the signed distance
// of each point from the surface a residual, and the least-squares
// refinement of the conforming tools brings the surface onto the points.
// Reported: the time, the final rms distance and the evaluations used.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kxkernel/analysis.h"
#include "kxkernel/clearance.h"
#include "kxkernel/kxkernel.h"

namespace {

// This one constant sets the loops of net(), the last BSurf integer and the size entry, which must
// agree. The fit has 10 x 10 = 100 unknowns.
constexpr int kNet = 10;

double height(double x, double y) { return 0.2 * std::sin(3 * x) * std::cos(2 * y) + 0.1 * x * y; }

// ctrl[k] belongs to element k + 1 of the solver's unknowns. The object handles live in the model
// and are of no use once it is destroyed.
struct Problem {
    kx_MODEL model = nullptr;
    kx_OBJ surface = nullptr;
    std::vector<kx_OBJ> ctrl;
    std::vector<std::array<double, 3>> points;
};
// The solver calls residuals() with two arrays and no context, so the problem reaches it through
// this pointer, which must be set before the solve starts.
Problem *g_problem = nullptr;

// The reals go in as x, y, z, so index 2 is the height that residuals() reads and writes.
kx_OBJ point(kx_MODEL m, const std::string &name, double x, double y, double z) {
    SDAI si{0, nullptr};
    SDARS sr{0, 0, 0, nullptr};
    SDAS ss{0, nullptr};
    kx_AppendRealToSDARS(&sr, x);
    kx_AppendRealToSDARS(&sr, y);
    kx_AppendRealToSDARS(&sr, z);
    return kx_ObjectConstruct(m, name.c_str(), kx_GetTypeNo("AbsPoint"), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss,
                              nullptr);
}

// Builds a surface over a grid of points spaced evenly in x and y. Both nets differ only in their
// heights, so the flat one can take the target's shape exactly. The root starts every name and has
// to differ between nets of one model.
kx_OBJ net(Problem &p, const char *root, bool flat) {
    SDAI si{0, nullptr};
    SDARS sr{0, 0, 0, nullptr};
    SDAS ss{0, nullptr};
    for (int v : {8, 1, 8, 1, 0, 3, 3, kNet}) kx_AppendToSDAI(&si, v);
    for (int j = 0; j < kNet; ++j)
        for (int i = 0; i < kNet; ++i) {
            const double x = double(i) / (kNet - 1), y = double(j) / (kNet - 1);
            kx_OBJ o = point(p.model, root + std::to_string(i) + "_" + std::to_string(j), x, y, flat ? 0.0 : height(x, y));
            // Only the flat net's points become unknowns. With i running fastest, the point i = 3,
            // j = 2 is ctrl[23] and unknown 24.
            if (flat) p.ctrl.push_back(o);
            kx_AppendSuppToSDARS(&sr, o);
        }
    auto *sizes = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    sizes[0] = kNet * kNet;
    return kx_ObjectConstruct(p.model, root, kx_GetTypeNo("BSurf"), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss, sizes);
}

// Moves the control points to the heights in x, then fills r with one signed distance a point;
// both arrays count from 1. Returns 1, or 0 as soon as the surface or a distance cannot be
// evaluated.
int residuals(s_Array *x, s_Array *r) {
    Problem &p = *g_problem;
    for (size_t k = 0; k < p.ctrl.size(); ++k) {
        double z = 0.0;
        kx_GetObjectReal(p.ctrl[k], 2, &z);
        // Only a height that differs is written and invalidated. The first call with all zeros
        // finds the flat net unchanged.
        if (z != kx::A1(x, int(k) + 1)) {
            kx_SetObjectReal(p.ctrl[k], 2, kx::A1(x, int(k) + 1));
            kx_InvalidateObjectAndDependencies(p.ctrl[k]);
        }
    }
    if (!kx_ForceValidTable(p.surface)) return 0;
    for (size_t i = 0; i < p.points.size(); ++i) {
        double c = 0.0, uv[2];
        if (kx_ClearancePointSurface(nullptr, p.points[i].data(), p.surface, &c, uv, nullptr) != 0) return 0;
        kx::A1(r, int(i) + 1) = c;
    }
    return 1;
}

void BM_ConformNetToPoints(benchmark::State &state) {
    const int side = int(state.range(0)); // points a side
    double rms = 0.0;
    int evaluations = 0, code = 0;
    for (auto _ : state) {
        // The model is built anew and untimed in each iteration, so the solve starts from a flat
        // net and not from an earlier result.
        state.PauseTiming();
        kx_AccessInit(nullptr);
        Problem p;
        p.model = kx_CreateModel("Vesmar", nullptr);
        kx_OBJ target = net(p, "T", false);
        p.surface = net(p, "M", true);
        // The measured points: the target surface on a side x side grid.
        s_Array U, V, R;
        kx_InitializeArray(&U, kx_ARRAY_DOUBLE);
        kx_InitializeArray(&V, kx_ARRAY_DOUBLE);
        kx_InitializeArray(&R, kx_ARRAY_DOUBLE);
        kx_Redim(&U, 1, 0, side - 1);
        kx_Redim(&V, 1, 0, side - 1);
        // The parameters run from 0 to 1 with both ends included: a side of 30 steps by 1/29 and
        // gives 900 points. The side must be at least 2.
        for (int i = 0; i < side; ++i) kx::A1(&U, i) = kx::A1(&V, i) = double(i) / (side - 1);
        kx_Surface(target, &U, &V, 0, &R);
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j)
                p.points.push_back({kx::A3(&R, i, j, 1), kx::A3(&R, i, j, 2), kx::A3(&R, i, j, 3)});
        kx_Redim(&U, 0);
        kx_Redim(&V, 0);
        kx_Redim(&R, 0);
        g_problem = &p;
        s_Array x;
        kx_InitializeArray(&x, kx_ARRAY_DOUBLE);
        kx_Redim(&x, 1, 1, int(p.ctrl.size()));
        // The starting values equal the heights of the flat net, so unknowns and model agree
        // before the first evaluation.
        for (int k = 1; k <= int(p.ctrl.size()); ++k) kx::A1(&x, k) = 0.0;
        evaluations = 0;
        state.ResumeTiming();
        code = kx_ConformWithNewtonRaphson(residuals, int(p.points.size()), &x, &evaluations, &rms, 1e-6, 1e-9,
                                           nullptr);
        state.PauseTiming();
        kx_Redim(&x, 0);
        g_problem = nullptr;
        kx_DestroyModel(p.model);
        kx_AccessDone();
        state.ResumeTiming();
    }
    state.counters["points"] = double(side) * side;
    state.counters["rms"] = rms;
    state.counters["evaluations"] = evaluations;
    state.counters["code"] = code;
}
BENCHMARK(BM_ConformNetToPoints)->Arg(30)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
