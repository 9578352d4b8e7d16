// Tabulation of derived curves: an offset curve of a 100-magnet C-spline
// snake on a 20 x 20 bicubic hull-like surface, a waterline intersection
// snake of that surface (marched and contoured), the cut of the hull by a
// curved transverse surface, a 50-point curve projected onto the hull
// along its normal, a helix, a five-point foil curve and a NURBS curve,
// each invalidated and evaluated again as a drag does; and the offset
// evaluator at growing parameter counts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace {

// One entry of an object's mixed list of supports and reals. isObj tells which of o and v is read;
// the other is a filler.
struct Item {
    bool isObj;
    double v;
    kx_OBJ o;
};

// Builds an object from items given in the order its type expects. Supports and reals share one
// list, so their order in the call is kept, while the integers travel apart. Without sizes a null
// pointer is passed.
kx_OBJ make(kx_MODEL m, const char *name, const char *type, std::initializer_list<Item> items,
            std::initializer_list<int32_t> ints, std::vector<int32_t> sizes = {}) {
    SDAI si{0, nullptr};
    for (int32_t v : ints)
        kx_AppendToSDAI(&si, v);
    SDARS sr{0, 0, 0, nullptr};
    for (const Item &i : items) {
        if (i.isObj)
            kx_AppendSuppToSDARS(&sr, i.o);
        else
            kx_AppendRealToSDARS(&sr, i.v);
    }
    SDAS ss{0, nullptr};
    int32_t *sz = nullptr;
    if (!sizes.empty()) {
        sz = static_cast<int32_t *>(std::malloc(sizes.size() * sizeof(int32_t)));
        for (size_t i = 0; i < sizes.size(); ++i)
            sz[i] = sizes[i];
    }
    return kx_ObjectConstruct(m, name, kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss, sz);
}

Item obj(kx_OBJ o) { return {true, 0, o}; }
Item num(double v) { return {false, v, nullptr}; }

kx_OBJ point(kx_MODEL m, const char *name, double x, double y, double z) {
    return make(m, name, "AbsPoint", {num(x), num(y), num(z)}, {});
}

// A model with a 20 x 20 bicubic half-hull-like surface and the derived
// curves on it.
struct Scene {
    // The handles belong to the model and end with it, so the benchmarks copy the scene freely but
    // destroy the model once.
    kx_MODEL model = nullptr;
    kx_OBJ surface = nullptr, offset = nullptr, waterline = nullptr, helix = nullptr, foil = nullptr,
           nurbs = nullptr;
    kx_OBJ contoured = nullptr, frameCut = nullptr, projected = nullptr;
};

// Opens the kernel and builds every curve on one hull, so each benchmark pays for the whole scene
// before its timing starts. The divisions go to the derived curves and their source curves, not to
// the hull or the frame. The caller must destroy the model and then call kx_AccessDone().
Scene buildScene(int divisions) {
    kx_AccessInit(nullptr);
    Scene s;
    s.model = kx_CreateModel("Bench", nullptr);
    char name[32];
    SDARS sr{0, 0, 0, nullptr};
    SDAI si{0, nullptr};
    for (int32_t v : {8, 1, 8, 1, 0, 3, 3, 20})
        kx_AppendToSDAI(&si, v);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            // Length along x, a rounded section in y-z.
            const double x = 10.0 * i / 19, a = M_PI / 2 * j / 19;
            // The section radius is 0.4 at both ends (i = 0 and 19) and nearly 1 amidships: i = 9
            // gives about 0.998. Each section runs from z = -beam at j = 0 up to z = 0 at j = 19.
            const double beam = 1.0 - 0.6 * std::pow(2.0 * i / 19 - 1, 2);
            std::snprintf(name, sizeof name, "P%d_%d", i, j);
            kx_AppendSuppToSDARS(&sr, point(s.model, name, x, beam * std::sin(a), -beam * std::cos(a)));
        }
    SDAS ss{0, nullptr};
    int32_t *sz = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    // The size counts the 20 x 20 points appended above and has to change with the loops.
    sz[0] = 400;
    s.surface = kx_ObjectConstruct(s.model, "Hull", kx_GetTypeNo("BSurf"), 1, 1, 0, 0.0, nullptr, 0, &si, &sr,
                                   &ss, sz);
    // A C-spline snake through 100 magnets running along the hull.
    SDARS mr{0, 0, 0, nullptr};
    SDAI mi{0, nullptr};
    for (int32_t v : {divisions, 1, 3})
        kx_AppendToSDAI(&mi, v);
    kx_AppendSuppToSDARS(&mr, kx_DEFAULTOBJECT);
    for (int k = 0; k < 100; ++k) {
        std::snprintf(name, sizeof name, "M%d", k);
        // u runs from 0.05 to 0.95 and v stays between 0.2 and 0.8, which keeps the magnets clear
        // of the hull's edges.
        const double u = 0.05 + 0.9 * k / 99, v = 0.5 + 0.3 * std::sin(6.0 * u);
        kx_AppendSuppToSDARS(&mr, make(s.model, name, "AbsMagnet", {obj(s.surface), num(u), num(v)}, {}));
    }
    SDAS ms{0, nullptr};
    int32_t *msz = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    // The size counts the 100 magnets alone, not the default object that leads the list.
    msz[0] = 100;
    kx_OBJ snake = kx_ObjectConstruct(s.model, "Snake", kx_GetTypeNo("CSnake"), 1, 1, 0, 0.0, nullptr, 0, &mi,
                                      &mr, &ms, msz);
    s.offset =
        make(s.model, "OC", "OffsetCurv",
             {obj(kx_DEFAULTOBJECT), obj(snake), num(0.1), num(0.3), obj(kx_DEFAULTOBJECT)}, {divisions, 1});
    // The axis runs along z from 0 to 5, and the helix's point HP lies one unit away from it.
    kx_OBJ a0 = point(s.model, "A0", 0, 0, 0), a1 = point(s.model, "A1", 0, 0, 5),
           p = point(s.model, "HP", 1, 0, 0);
    kx_OBJ axis = make(s.model, "Axis", "Line", {obj(kx_DEFAULTOBJECT), obj(a0), obj(a1)}, {10, 1});
    s.helix = make(s.model, "H", "Helix", {obj(kx_DEFAULTOBJECT), obj(p), obj(axis), num(0.1), num(1080)},
                   {divisions, 1});
    // These five points are shared by the foil curve and the NURBS curve. They run from x = 10 to
    // the origin and back on the other side.
    kx_OBJ f[5];
    const double fp[5][3] = {{10, 0.2, 0.1}, {3, 2, 0.5}, {0, 0, 0}, {3, -0.5, 0.3}, {10, -0.2, -0.1}};
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "F%d", i);
        f[i] = point(s.model, name, fp[i][0], fp[i][1], fp[i][2]);
    }
    s.foil = make(s.model, "FC", "FCurve",
                  {obj(kx_DEFAULTOBJECT), obj(f[0]), obj(f[1]), obj(f[2]), obj(f[3]), obj(f[4])},
                  {divisions, 1, 1}, {5});
    // Here the size 5 counts pairs of a point and its number, not the ten single items; the two
    // default objects in front are left out of it.
    s.nurbs = make(s.model, "NC", "NURBCurve",
                   {obj(kx_DEFAULTOBJECT), obj(kx_DEFAULTOBJECT), obj(f[0]), num(1), obj(f[1]), num(0.5),
                    obj(f[2]), num(2), obj(f[3]), num(1), obj(f[4]), num(1)},
                   {divisions, 1, 3}, {5});
    // The waterline z = -0.3 cut from the hull: an intersection snake.
    kx_OBJ w0 = point(s.model, "W0", 0, 0, -0.3), w1 = point(s.model, "W1", 1, 0, -0.3),
           w2 = point(s.model, "W2", 0, 1, -0.3);
    kx_OBJ wl = make(s.model, "WL", "Plane3", {obj(w0), obj(w1), obj(w2)}, {});
    kx_OBJ wm = make(s.model, "WM", "AbsMagnet", {obj(s.surface), num(0.5), num(0.5)}, {});
    // Both waterline snakes take the same magnet, plane and point and differ in type alone, so
    // their times compare two ways to the same cut.
    s.waterline =
        make(s.model, "IS", "IntSnake", {obj(kx_DEFAULTOBJECT), obj(wm), obj(wl), obj(w0)}, {divisions, 1});
    s.contoured =
        make(s.model, "IS2", "IntSnake2", {obj(kx_DEFAULTOBJECT), obj(wm), obj(wl), obj(w0)}, {divisions, 1});
    // A curved transverse frame surface near mid-length, cut from the hull
    // surface to surface.
    SDARS fr{0, 0, 0, nullptr};
    SDAI fi{0, nullptr};
    for (int32_t v : {8, 1, 8, 1, 0, 2, 2, 3})
        kx_AppendToSDAI(&fi, v);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // y takes -0.2, 0.7 and 1.6, and z takes -1.5, -0.6 and 0.3. The net thus reaches past
            // the hull's section, which lies within y from 0 to 1 and z from -1 to 0.
            const double y = -0.2 + 0.9 * i, z = -1.5 + 0.9 * j;
            std::snprintf(name, sizeof name, "FR%d_%d", i, j);
            // The offsets in x add up where both middle indices meet: the corners lie at 4.6 and
            // the centre point at 5.3, which bends the frame in both directions.
            kx_AppendSuppToSDARS(&fr, point(s.model, name, 4.6 + 0.4 * (i == 1) + 0.3 * (j == 1), y, z));
        }
    SDAS fs{0, nullptr};
    int32_t *fsz = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    fsz[0] = 9;
    kx_OBJ frame = kx_ObjectConstruct(s.model, "Frame", kx_GetTypeNo("BSurf"), 1, 1, 0, 0.0, nullptr, 0, &fi,
                                      &fr, &fs, fsz);
    // This cut gets one magnet on each surface. The one on the frame takes the last place, where
    // the waterline snakes have a plain point.
    kx_OBJ onFrame = make(s.model, "FM", "AbsMagnet", {obj(frame), num(0.5), num(0.5)}, {});
    kx_OBJ fm = make(s.model, "HM", "AbsMagnet", {obj(s.surface), num(0.5), num(0.5)}, {});
    s.frameCut = make(s.model, "FX", "IntSnake", {obj(kx_DEFAULTOBJECT), obj(fm), obj(frame), obj(onFrame)},
                      {divisions, 1});
    // A 50-point B-spline curve 0.3 outside the hull, projected along the
    // hull's normal.
    SDARS cr{0, 0, 0, nullptr};
    SDAI ci{0, nullptr};
    for (int32_t v : {divisions, 1, 3})
        kx_AppendToSDAI(&ci, v);
    kx_AppendSuppToSDARS(&cr, kx_DEFAULTOBJECT);
    for (int k = 0; k < 50; ++k) {
        const double x = 0.5 + 9.0 * k / 49, a = 0.7 + 0.3 * std::sin(0.6 * x);
        // This is the hull's radius formula with 2x/10 in place of 2i/19, plus 0.3, so the
        // distance from the control net's sections stays the same along the length.
        const double r = 1.3 - 0.6 * std::pow(2.0 * x / 10 - 1, 2);
        std::snprintf(name, sizeof name, "C%d", k);
        kx_AppendSuppToSDARS(&cr, point(s.model, name, x, r * std::sin(a), -r * std::cos(a)));
    }
    SDAS cs{0, nullptr};
    int32_t *csz = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    csz[0] = 50;
    kx_OBJ curve = kx_ObjectConstruct(s.model, "Src", kx_GetTypeNo("BCurve"), 1, 1, 0, 0.0, nullptr, 0, &ci,
                                      &cr, &cs, csz);
    s.projected = make(s.model, "PS", "ProjSnake",
                       {obj(kx_DEFAULTOBJECT), obj(curve), obj(s.surface), obj(s.surface)}, {divisions, 1});
    // Every object is evaluated once here, so the supports already have their tables when a
    // benchmark invalidates its own curve.
    for (kx_OBJ o = kx_GetModelFirstObj(s.model); o; o = kx_GetObjectNextObj(o))
        kx_ForceValidTable(o);
    return s;
}

// Shared body of the table benchmarks: the member pointer picks the curve from a fresh scene, and
// the benchmark's argument is the number of divisions.
void tabulate(benchmark::State &state, kx_OBJ Scene::*which) {
    Scene s = buildScene(int(state.range(0)));
    kx_OBJ o = s.*which;
    // After SkipWithError the timed loop does not run, but control still reaches the end of the
    // function, so the model and the kernel are released on this road too.
    if (!kx_ForceValidTable(o)) state.SkipWithError("the curve does not evaluate");
    int ok = 1;
    for (auto _ : state) {
        kx_InvalidateObject(o);
        // The results are gathered and looked at after the loop, so one failed build among many
        // still marks the run as failed.
        ok &= kx_ForceValidTable(o);
    }
    if (!ok) state.SkipWithError("the table build failed");
    // An argument of 100 counts as 103 items an iteration for every curve type, which makes their
    // rates comparable.
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 3));
    kx_DestroyModel(s.model);
    kx_AccessDone();
}

void BM_OffsetCurveOf100PointSnake(benchmark::State &state) { tabulate(state, &Scene::offset); }
void BM_WaterlineIntSnakeTable(benchmark::State &state) { tabulate(state, &Scene::waterline); }
void BM_WaterlineIntSnake2Table(benchmark::State &state) { tabulate(state, &Scene::contoured); }
void BM_SurfaceSurfaceIntSnakeTable(benchmark::State &state) { tabulate(state, &Scene::frameCut); }
void BM_ProjSnakeOf50PointCurveTable(benchmark::State &state) { tabulate(state, &Scene::projected); }
void BM_HelixTable(benchmark::State &state) { tabulate(state, &Scene::helix); }
void BM_FoilCurveTable(benchmark::State &state) { tabulate(state, &Scene::foil); }
void BM_NurbsCurveTable(benchmark::State &state) { tabulate(state, &Scene::nurbs); }

// The offset evaluator alone at n parameters, outside table building.
void BM_OffsetEvaluatorPerParameter(benchmark::State &state) {
    // The divisions stay at 100 whatever n is, so the runs differ only in the number of parameters
    // evaluated.
    Scene s = buildScene(100);
    const int n = int(state.range(0));
    s_Array params, res;
    kx_InitializeArray(&params, 1);
    kx_InitializeArray(&res, 1);
    kx_Redim(&params, 1, 0, n - 1);
    for (int i = 0; i < n; ++i)
        kx::A1(&params, i) = double(i) / (n - 1);
    // Room for n x 2 x 3 values, 6000 for n = 1000, is set up once before the loop and used again
    // by each call.
    kx_Redim(&res, 3, 0, n - 1, 0, 1, 1, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(kx_EvalOffsetCurv(s.offset, &params, 1, &res));
    // Counting parameters as items makes the sizes comparable: a steady rate from 10 to 10000
    // means the cost grows linearly with n.
    state.SetItemsProcessed(state.iterations() * n);
    kx_Redim(&params, 0);
    kx_Redim(&res, 0);
    kx_DestroyModel(s.model);
    kx_AccessDone();
}

} // namespace

// For the table benchmarks the argument is the divisions of the curve.
BENCHMARK(BM_OffsetCurveOf100PointSnake)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaterlineIntSnakeTable)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaterlineIntSnake2Table)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceSurfaceIntSnakeTable)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProjSnakeOf50PointCurveTable)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HelixTable)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FoilCurveTable)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NurbsCurveTable)->Arg(100)->Unit(benchmark::kMicrosecond);
// Here the argument is the parameter count, not the divisions.
BENCHMARK(BM_OffsetEvaluatorPerParameter)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
