// Projection of points onto a 20 x 20 bicubic BSurf from a start 0.02 off
// the foot in each parameter, beside OpenCASCADE's local extremum search
// (Extrema_GenLocateExtPS) on the same surface (built from the kernel's
// exact form of the BSurf) from the same start. Points lie 0.05 or 0.3 (the
// argument, in hundredths) off the surface along its normal at feet spread
// over the parameter square, a tenth of them within 0.02 of an edge, where
// iterates step just outside the square. Counters: "per_projection" (time
// per point), "mismatches" (feet more than 1e-9 from OpenCASCADE's) and
// "worst_gap" (the largest distance between the two feet).
#include <benchmark/benchmark.h>

#include <Extrema_GenLocateExtPS.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/bench_objects.h"

namespace {

constexpr int kNet = 20;
constexpr int kPoints = 2000;
constexpr double kStartOff = 0.02;
constexpr double kTol = 1e-11;

double zOf(int i, int j) { return std::sin(i * 0.4) * std::cos(j * 0.3); }

struct Scene {
    kx_MODEL model = nullptr;
    kx_OBJ surface = nullptr;
    Handle(Geom_BSplineSurface) occ;
    double k0 = 0, k1 = 1, l0 = 0, l1 = 1; // the exact form's parameter ranges in u and v
    std::vector<double> pts, starts, feet; // per point: xyz; uv in [0, 1]; xyz
};

// Distinct knots and multiplicities of a knot array.
void knotsOf(const s_Array &a, TColStd_Array1OfReal *&K, TColStd_Array1OfInteger *&M) {
    std::vector<double> kv;
    std::vector<int> km;
    for (int i = a.lower[0]; i <= a.upper[0]; ++i) {
        const double t = kx::A1(&a, i);
        if (!kv.empty() && kv.back() == t)
            ++km.back();
        else {
            kv.push_back(t);
            km.push_back(1);
        }
    }
    K = new TColStd_Array1OfReal(1, int(kv.size()));
    M = new TColStd_Array1OfInteger(1, int(km.size()));
    for (size_t q = 0; q < kv.size(); ++q) {
        (*K)(int(q) + 1) = kv[q];
        (*M)(int(q) + 1) = km[q];
    }
}

Scene &scene(int offset) {
    static Scene scenes[2];
    Scene &s = scenes[offset == 5 ? 0 : 1];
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
    NURBSurface form;
    kx_InitializeNURBSurface(&form);
    if (!s.surface || !kx_ForceValidTable(s.surface) || !kx_IsSurfNURBExact(s.surface, -1.0, &form)) {
        s.surface = nullptr;
        return s;
    }
    TColgp_Array2OfPnt P(1, form.nvu, 1, form.nvv);
    for (int i = 1; i <= form.nvu; ++i)
        for (int j = 1; j <= form.nvv; ++j)
            P(i, j) = gp_Pnt(kx::A3(&form.ctrlNet, i, j, 1), kx::A3(&form.ctrlNet, i, j, 2),
                             kx::A3(&form.ctrlNet, i, j, 3));
    TColStd_Array1OfReal *UK, *VK;
    TColStd_Array1OfInteger *UM, *VM;
    knotsOf(form.uKnots, UK, UM);
    knotsOf(form.vKnots, VK, VM);
    s.occ = new Geom_BSplineSurface(P, *UK, *VK, *UM, *VM, form.uOrder - 1, form.vOrder - 1);
    delete UK;
    delete VK;
    delete UM;
    delete VM;
    s.k0 = kx::A1(&form.uKnots, form.uKnots.lower[0]);
    s.k1 = kx::A1(&form.uKnots, form.uKnots.upper[0]);
    s.l0 = kx::A1(&form.vKnots, form.vKnots.lower[0]);
    s.l1 = kx::A1(&form.vKnots, form.vKnots.upper[0]);
    kx_DeallocateNURBSurface(&form);

    // Feet over the square, a tenth of them within 0.02 of an edge.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> in(0.03, 0.97), edge(0.0, 0.02), side(0.0, 1.0);
    for (int k = 0; k < kPoints; ++k) {
        double u = in(rng), v = in(rng);
        if (k % 10 == 0) u = side(rng) < 0.5 ? edge(rng) : 1.0 - edge(rng);
        gp_Pnt S;
        gp_Vec Su, Sv;
        s.occ->D1(s.k0 + u * (s.k1 - s.k0), s.l0 + v * (s.l1 - s.l0), S, Su, Sv);
        gp_Vec N = Su.Crossed(Sv);
        N.Normalize();
        const gp_Pnt p = S.Translated(0.01 * offset * N);
        s.pts.insert(s.pts.end(), {p.X(), p.Y(), p.Z()});
        const double su = u > 0.5 ? u - kStartOff : u + kStartOff,
                     sv = v > 0.5 ? v - kStartOff : v + kStartOff;
        s.starts.insert(s.starts.end(), {su, sv});
    }
    return s;
}

double distance(const double *a, const gp_Pnt &b) {
    return std::sqrt((a[0] - b.X()) * (a[0] - b.X()) + (a[1] - b.Y()) * (a[1] - b.Y()) +
                     (a[2] - b.Z()) * (a[2] - b.Z()));
}

void perProjection(benchmark::State &state) {
    state.counters["per_projection"] = benchmark::Counter(
        kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The foot OpenCASCADE finds from the same start.
gp_Pnt occtFoot(const Scene &s, GeomAdaptor_Surface &ad, int k) {
    Extrema_GenLocateExtPS ext(ad, 1e-12, 1e-12);
    const double *st = &s.starts[2 * size_t(k)];
    ext.Perform(gp_Pnt(s.pts[3 * size_t(k)], s.pts[3 * size_t(k) + 1], s.pts[3 * size_t(k) + 2]),
                s.k0 + st[0] * (s.k1 - s.k0), s.l0 + st[1] * (s.l1 - s.l0));
    return ext.IsDone() ? ext.Point().Value() : gp_Pnt(1e300, 0, 0);
}

void BM_ProjectKernel(benchmark::State &state) {
    Scene &s = scene(int(state.range(0)));
    if (!s.surface) return state.SkipWithError("the surface does not evaluate");
    std::vector<double> uv(2 * kPoints);
    int failures = 0;
    for (auto _ : state) {
        for (int k = 0; k < kPoints; ++k) {
            uv[2 * size_t(k)] = s.starts[2 * size_t(k)];
            uv[2 * size_t(k) + 1] = s.starts[2 * size_t(k) + 1];
            failures += kx_PrjPtOnSf(s.surface, &s.pts[3 * size_t(k)], kTol, &uv[2 * size_t(k)]) != 0;
        }
    }
    // The same feet as OpenCASCADE's, on the exact surface.
    GeomAdaptor_Surface ad(s.occ);
    int mismatches = 0;
    double worst = 0;
    for (int k = 0; k < kPoints; ++k) {
        const gp_Pnt theirs = occtFoot(s, ad, k);
        const gp_Pnt ours = s.occ->Value(s.k0 + uv[2 * size_t(k)] * (s.k1 - s.k0),
                                         s.l0 + uv[2 * size_t(k) + 1] * (s.l1 - s.l0));
        const double xyz[3] = {ours.X(), ours.Y(), ours.Z()};
        const double d = distance(xyz, theirs);
        worst = std::max(worst, d);
        mismatches += d > 1e-9;
    }
    perProjection(state);
    state.counters["failures"] = failures;
    state.counters["mismatches"] = mismatches;
    state.counters["worst_gap"] = worst;
}

void BM_ProjectOpenCascade(benchmark::State &state) {
    Scene &s = scene(int(state.range(0)));
    if (!s.surface) return state.SkipWithError("the surface does not evaluate");
    GeomAdaptor_Surface ad(s.occ);
    int failures = 0;
    for (auto _ : state)
        for (int k = 0; k < kPoints; ++k) {
            const gp_Pnt f = occtFoot(s, ad, k);
            failures += f.X() > 1e299;
            benchmark::DoNotOptimize(f);
        }
    perProjection(state);
    state.counters["failures"] = failures;
}

} // namespace

BENCHMARK(BM_ProjectKernel)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectOpenCascade)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond);
