// Point projection and offset-surface points on a 20 x 20 bicubic BSurf,
// beside OpenCASCADE on the same surface (built from the kernel's exact form
// of the BSurf) in the same program.
//
// Projection: points lie 0.05 or 0.3 (the argument, in hundredths) off the
// surface along its normal at feet spread over the parameter square, a
// tenth of them within 0.02 of an edge, where iterates step just outside
// the square; both start 0.02 off the foot in each parameter
// (OpenCASCADE's local extremum search, Extrema_GenLocateExtPS). Counters:
// "per_projection" (time per point), "worst_uv" (the largest distance in
// (u, v), on the scale of the kernel's unit square, from the foot the point
// was made from), "mismatches" (feet more than 1e-9 from OpenCASCADE's) and
// "worst_gap" (the largest distance between the two feet).
//
// Offset points: an OffsetSurf 0.3 off the BSurf evaluated one point at a
// time by kx_EvalOffsetSurf, beside Geom_OffsetSurface::D0 at the same
// parameters, and the dispatcher's answer from the OffsetSurf's own table
// for scale. Counters: "per_point", "worst_offset_error" (the largest
// |distance to the base - 0.3|, the distance measured to the foot that
// OpenCASCADE's local search finds on the base from the point's parameters)
// and "over_1e-9" (points off by more than 1e-9).
#include <benchmark/benchmark.h>

#include <Extrema_GenLocateExtPS.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "../support/bench_objects.h"
#include "kxkernel/kxkernel.h"
#include "occ_surface.h"

namespace {

constexpr int kNet = 20;
constexpr int kPoints = 2000;
constexpr double kStartOff = 0.02;
constexpr double kTol = 1e-12;
constexpr double kOffset = 0.3;

double zOf(int i, int j) { return std::sin(i * 0.4) * std::cos(j * 0.3); }

struct Scene {
    kx_MODEL model = nullptr;
    kx_OBJ surface = nullptr, offset = nullptr;
    Handle(Geom_BSplineSurface) occ;
    Handle(Geom_OffsetSurface) occOffset;
    double k0 = 0, k1 = 1, l0 = 0, l1 = 1; // the exact form's parameter ranges in u and v
    std::vector<double> feet;              // per point: uv of the foot in [0, 1]
    std::vector<double> pts[2], starts;    // per point: xyz at 0.05 and 0.3 off; start uv
    double U(double u) const { return k0 + u * (k1 - k0); }
    double V(double v) const { return l0 + v * (l1 - l0); }
};

Scene &scene() {
    static Scene s;
    if (s.model) return s;
    kx_AccessInit(nullptr);
    s.model = kx_CreateModel("Bench", nullptr);
    SDARS sr{0, 0, 0, nullptr};
    for (int j = 1; j <= kNet; ++j)
        for (int i = 1; i <= kNet; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "P%d_%d", i, j);
            kx_AppendSuppToSDARS(&sr, benchobj::point(s.model, name, i, j, zOf(i, j)));
        }
    s.surface =
        benchobj::constructFrom(s.model, "S", "BSurf", {32, 1, 32, 1, 0, 3, 3, kNet}, sr, {kNet * kNet});
    double range[4];
    s.occ = peers::exactOccSurface(s.surface, range);
    if (s.occ.IsNull()) {
        s.surface = nullptr;
        return s;
    }
    s.offset = benchobj::make(s.model, "Shell", "OffsetSurf",
                              {benchobj::obj(s.surface), benchobj::num(kOffset)}, {32, 1, 32, 1, 0}, {1});
    if (!s.offset || !kx_ForceValidTable(s.offset)) s.offset = nullptr;
    s.occOffset = new Geom_OffsetSurface(s.occ, kOffset);
    s.k0 = range[0];
    s.k1 = range[1];
    s.l0 = range[2];
    s.l1 = range[3];

    // Feet over the square, a tenth of them within 0.02 of an edge.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> in(0.03, 0.97), edge(0.0, 0.02), side(0.0, 1.0);
    for (int k = 0; k < kPoints; ++k) {
        double u = in(rng), v = in(rng);
        if (k % 10 == 0) u = side(rng) < 0.5 ? edge(rng) : 1.0 - edge(rng);
        gp_Pnt S;
        gp_Vec Su, Sv;
        s.occ->D1(s.U(u), s.V(v), S, Su, Sv);
        gp_Vec N = Su.Crossed(Sv);
        N.Normalize();
        for (int a = 0; a < 2; ++a) {
            const gp_Pnt p = S.Translated((a == 0 ? 0.05 : 0.3) * N);
            s.pts[a].insert(s.pts[a].end(), {p.X(), p.Y(), p.Z()});
        }
        s.feet.insert(s.feet.end(), {u, v});
        const double su = u > 0.5 ? u - kStartOff : u + kStartOff,
                     sv = v > 0.5 ? v - kStartOff : v + kStartOff;
        s.starts.insert(s.starts.end(), {su, sv});
    }
    return s;
}

const std::vector<double> &pointsOf(const Scene &s, int arg) { return s.pts[arg == 5 ? 0 : 1]; }

double distance(const gp_Pnt &a, const gp_Pnt &b) { return a.Distance(b); }

void perItem(benchmark::State &state, const char *name) {
    state.counters[name] = benchmark::Counter(kPoints, benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// The local search from the point's own start; its (u, v) on the kernel's
// scale goes to uv when given.
gp_Pnt occtFoot(const Scene &s, GeomAdaptor_Surface &ad, const double *p, double su, double sv,
                double *uv = nullptr) {
    Extrema_GenLocateExtPS ext(ad, 1e-12, 1e-12);
    ext.Perform(gp_Pnt(p[0], p[1], p[2]), s.U(su), s.V(sv));
    if (!ext.IsDone()) return gp_Pnt(1e300, 0, 0);
    if (uv) {
        double a = 0, b = 0;
        ext.Point().Parameter(a, b);
        uv[0] = (a - s.k0) / (s.k1 - s.k0);
        uv[1] = (b - s.l0) / (s.l1 - s.l0);
    }
    return ext.Point().Value();
}

double uvError(const Scene &s, int k, const double *uv) {
    return std::max(std::fabs(uv[0] - s.feet[2 * size_t(k)]), std::fabs(uv[1] - s.feet[2 * size_t(k) + 1]));
}

void BM_ProjectKernel(benchmark::State &state) {
    Scene &s = scene();
    if (!s.surface) return state.SkipWithError("the surface does not evaluate");
    const std::vector<double> &pts = pointsOf(s, int(state.range(0)));
    std::vector<double> uv(2 * kPoints);
    int failures = 0;
    for (auto _ : state) {
        for (int k = 0; k < kPoints; ++k) {
            uv[2 * size_t(k)] = s.starts[2 * size_t(k)];
            uv[2 * size_t(k) + 1] = s.starts[2 * size_t(k) + 1];
            failures += kx_PrjPtOnSf(s.surface, &pts[3 * size_t(k)], kTol, &uv[2 * size_t(k)]) != 0;
        }
    }
    // The same feet as OpenCASCADE's, on the exact surface.
    GeomAdaptor_Surface ad(s.occ);
    int mismatches = 0;
    double worst = 0, worstUV = 0;
    for (int k = 0; k < kPoints; ++k) {
        const gp_Pnt theirs =
            occtFoot(s, ad, &pts[3 * size_t(k)], s.starts[2 * size_t(k)], s.starts[2 * size_t(k) + 1]);
        const gp_Pnt ours = s.occ->Value(s.U(uv[2 * size_t(k)]), s.V(uv[2 * size_t(k) + 1]));
        const double d = distance(ours, theirs);
        worst = std::max(worst, d);
        mismatches += d > 1e-9;
        worstUV = std::max(worstUV, uvError(s, k, &uv[2 * size_t(k)]));
    }
    perItem(state, "per_projection");
    state.counters["failures"] = failures;
    state.counters["mismatches"] = mismatches;
    state.counters["worst_gap"] = worst;
    state.counters["worst_uv"] = worstUV;
}

void BM_ProjectOpenCascade(benchmark::State &state) {
    Scene &s = scene();
    if (!s.surface) return state.SkipWithError("the surface does not evaluate");
    const std::vector<double> &pts = pointsOf(s, int(state.range(0)));
    GeomAdaptor_Surface ad(s.occ);
    int failures = 0;
    for (auto _ : state)
        for (int k = 0; k < kPoints; ++k) {
            const gp_Pnt f =
                occtFoot(s, ad, &pts[3 * size_t(k)], s.starts[2 * size_t(k)], s.starts[2 * size_t(k) + 1]);
            failures += f.X() > 1e299;
            benchmark::DoNotOptimize(f);
        }
    double worstUV = 0;
    for (int k = 0; k < kPoints; ++k) {
        double uv[2] = {1e300, 1e300};
        occtFoot(s, ad, &pts[3 * size_t(k)], s.starts[2 * size_t(k)], s.starts[2 * size_t(k) + 1], uv);
        worstUV = std::max(worstUV, uvError(s, k, uv));
    }
    perItem(state, "per_projection");
    state.counters["failures"] = failures;
    state.counters["worst_uv"] = worstUV;
}

// The accuracy counters of offset points xyz[3 k..] made at the feet.
void offsetAccuracy(benchmark::State &state, const Scene &s, const std::vector<double> &xyz) {
    GeomAdaptor_Surface ad(s.occ);
    double worst = 0;
    int over = 0;
    for (int k = 0; k < kPoints; ++k) {
        const double *p = &xyz[3 * size_t(k)];
        const gp_Pnt foot = occtFoot(s, ad, p, s.feet[2 * size_t(k)], s.feet[2 * size_t(k) + 1]);
        const double e = std::fabs(distance(foot, gp_Pnt(p[0], p[1], p[2])) - kOffset);
        worst = std::max(worst, e);
        over += e > 1e-9;
    }
    perItem(state, "per_point");
    state.counters["worst_offset_error"] = worst;
    state.counters["over_1e-9"] = over;
}

void BM_OffsetPointKernel(benchmark::State &state) {
    Scene &s = scene();
    if (!s.offset) return state.SkipWithError("the offset surface does not evaluate");
    s_Array U, V, R;
    kx_InitializeArray(&U, kx_ARRAY_REAL);
    kx_InitializeArray(&V, kx_ARRAY_REAL);
    kx_InitializeArray(&R, kx_ARRAY_REAL);
    kx_Redim(&U, 1, 0, 0);
    kx_Redim(&V, 1, 0, 0);
    kx_Redim(&R, 3, 0, 0, 0, 0, 1, 3);
    std::vector<double> xyz(3 * kPoints);
    int failures = 0;
    for (auto _ : state)
        for (int k = 0; k < kPoints; ++k) {
            kx::A1(&U, 0) = s.feet[2 * size_t(k)];
            kx::A1(&V, 0) = s.feet[2 * size_t(k) + 1];
            failures += kx_EvalOffsetSurf(s.offset, &U, &V, &R) != 1;
            for (int c = 0; c < 3; ++c)
                xyz[3 * size_t(k) + size_t(c)] = kx::A3(&R, 0, 0, c + 1);
        }
    kx_Redim(&U, 0);
    kx_Redim(&V, 0);
    kx_Redim(&R, 0);
    offsetAccuracy(state, s, xyz);
    state.counters["failures"] = failures;
}

// The dispatcher's answer for the OffsetSurf: from its own table.
void BM_OffsetPointFromTable(benchmark::State &state) {
    Scene &s = scene();
    if (!s.offset) return state.SkipWithError("the offset surface does not evaluate");
    std::vector<double> xyz(3 * kPoints);
    int failures = 0;
    for (auto _ : state)
        for (int k = 0; k < kPoints; ++k)
            failures += kx_EvalSurface(s.offset, &s.feet[2 * size_t(k)], 1, &xyz[3 * size_t(k)]) != 1;
    offsetAccuracy(state, s, xyz);
    state.counters["failures"] = failures;
}

void BM_OffsetPointOpenCascade(benchmark::State &state) {
    Scene &s = scene();
    if (!s.surface) return state.SkipWithError("the surface does not evaluate");
    std::vector<double> xyz(3 * kPoints);
    for (auto _ : state)
        for (int k = 0; k < kPoints; ++k) {
            gp_Pnt p;
            s.occOffset->D0(s.U(s.feet[2 * size_t(k)]), s.V(s.feet[2 * size_t(k) + 1]), p);
            xyz[3 * size_t(k)] = p.X();
            xyz[3 * size_t(k) + 1] = p.Y();
            xyz[3 * size_t(k) + 2] = p.Z();
        }
    offsetAccuracy(state, s, xyz);
}

} // namespace

BENCHMARK(BM_ProjectKernel)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectOpenCascade)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetPointKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetPointOpenCascade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetPointFromTable)->Unit(benchmark::kMillisecond);
