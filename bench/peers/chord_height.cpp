// Chord-height tuning of a 100 x 8 x 6 hull surface (a bicubic BSurf of one
// side: flat bottom, round or hard bilge, vertical side, fine ends rising at
// bow and stern) beside OpenCASCADE's BRepMesh_IncrementalMesh on a face made from
// the same B-spline surface (the kernel's exact form of the BSurf).
// The deviation of both triangulations is measured the same way: the largest
// distance from the mid-edges and the centre of every triangle to the
// surface (the foot found by Newton's method on the OpenCASCADE surface from
// the parameters of the point's triangle). The kernel's table is split along
// both diagonals of every cell and the worse of the two counted, as a
// viewer's quad strips may take either.
// Rows: Kernel (kx_FineTuneChordHeight from 8 x 8 divisions), BRepMesh at
// the kernel's target deflection (size / 800), and BRepMesh at the
// deflection that gives the deviation the kernel's table reached.
// Counters: "triangles", "deviation", "target" (size / 800) and, on the
// matched row, "kernel_ratio" (the kernel's triangles over BRepMesh's).
#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "occ_surface.h"

namespace {

// Control net of the hull: stations along x (u), points of each section
// from the keel out round the bilge and up the side to the deck (v).
constexpr int kStations = 8, kSection = 6;
constexpr double kX[kStations] = {0, 5, 15, 35, 65, 85, 95, 100};
constexpr double kBreadth[kStations] = {0.05, 0.5, 0.9, 1, 1, 0.9, 0.55, 0.1};
constexpr double kRise[kStations] = {4, 1.5, 0.2, 0, 0, 0.2, 1, 3};
// Sections of a round bilge (hull 0) and of a hard one (hull 1, its turn
// within half a metre of the corner).
constexpr double kSecY[2][kSection] = {{0, 3, 6, 8, 8, 8}, {0, 4, 7.6, 8, 8, 8}};
constexpr double kSecZ[2][kSection] = {{0, 0, 0, 0, 2.5, 6}, {0, 0, 0, 0, 0.4, 6}};

struct Vertex {
    double p[3];
    double u, v; // parameters on the OpenCASCADE surface
};
using Triangle = std::array<Vertex, 3>;

struct Scene {
    kx_MODEL model = nullptr;
    kx_OBJ surface = nullptr;
    Handle(Geom_BSplineSurface) occ;
    double u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    double target = 0;
};

void setDivisions(kx_OBJ o, int d) {
    const int32_t div[4] = {d, 1, d, 1};
    kx_SetObjectDivisions(o, div, 4);
    kx_InvalidateObjectAndDependencies(o);
    kx_ForceValidTable(o);
}

Scene &scene(int hull) {
    static Scene scenes[2];
    Scene &s = scenes[hull ? 1 : 0];
    if (s.model) return s;
    kx_AccessInit(nullptr);
    s.model = kx_CreateModel("Hull", nullptr);
    SDARS sr{0, 0, 0, nullptr};
    for (int j = 0; j < kSection; ++j)
        for (int i = 0; i < kStations; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "P%d_%d", i, j);
            SDARS pr{0, 0, 0, nullptr};
            kx_AppendRealToSDARS(&pr, kX[i]);
            kx_AppendRealToSDARS(&pr, kBreadth[i] * kSecY[hull][j]);
            kx_AppendRealToSDARS(&pr, kRise[i] + kSecZ[hull][j] * (6 - kRise[i]) / 6);
            SDAI pi{0, nullptr};
            SDAS ps{0, nullptr};
            kx_AppendSuppToSDARS(&sr, kx_ObjectConstruct(s.model, name, kx_GetTypeNo("AbsPoint"), 1, 1, 0,
                                                         0.0, nullptr, 0, &pi, &pr, &ps, nullptr));
        }
    SDAI si{0, nullptr};
    for (int32_t v : {8, 1, 8, 1, 0, 3, 3, kStations})
        kx_AppendToSDAI(&si, v);
    SDAS ss{0, nullptr};
    auto *sizes = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    sizes[0] = kStations * kSection;
    s.surface = kx_ObjectConstruct(s.model, "Hull", kx_GetTypeNo("BSurf"), 1, 1, 0, 0.0, nullptr, 0, &si, &sr,
                                   &ss, sizes);
    double range[4];
    s.occ = peers::exactOccSurface(s.surface, range);
    if (s.occ.IsNull()) {
        s.surface = nullptr;
        return s;
    }
    s.u0 = range[0];
    s.u1 = range[1];
    s.v0 = range[2];
    s.v1 = range[3];
    s.target = 0.00125 * kx_GetObjectSize(s.surface);
    return s;
}

// Distance from p to the surface: Newton's method on (S - p).Su = (S - p).Sv
// = 0 from (u, v), kept inside the parameter rectangle.
double distanceToSurface(const Scene &s, const gp_Pnt &p, double u, double v) {
    gp_Pnt S;
    gp_Vec Su, Sv, Suu, Svv, Suv;
    for (int it = 0; it < 30; ++it) {
        s.occ->D2(u, v, S, Su, Sv, Suu, Svv, Suv);
        const gp_Vec r(p, S);
        const double f = r.Dot(Su), g = r.Dot(Sv);
        const double a = Su.Dot(Su) + r.Dot(Suu), b = Su.Dot(Sv) + r.Dot(Suv), c = Sv.Dot(Sv) + r.Dot(Svv);
        const double det = a * c - b * b;
        if (det == 0) break;
        const double du = (c * f - b * g) / det, dv = (a * g - b * f) / det;
        u = std::clamp(u - du, s.u0, s.u1);
        v = std::clamp(v - dv, s.v0, s.v1);
        if (std::fabs(du) < 1e-13 && std::fabs(dv) < 1e-13) break;
    }
    s.occ->D0(u, v, S);
    return S.Distance(p);
}

// The largest distance of the mid-edges and centres of the triangles.
double deviation(const Scene &s, const std::vector<Triangle> &tris) {
    double worst = 0;
    const double w[4][3] = {{.5, .5, 0}, {0, .5, .5}, {.5, 0, .5}, {1 / 3., 1 / 3., 1 / 3.}};
    for (const Triangle &t : tris)
        for (const auto &b : w) {
            double q[3] = {0, 0, 0}, u = 0, v = 0;
            for (int k = 0; k < 3; ++k) {
                for (int c = 0; c < 3; ++c)
                    q[c] += b[k] * t[size_t(k)].p[c];
                u += b[k] * t[size_t(k)].u;
                v += b[k] * t[size_t(k)].v;
            }
            // The nearest of the feet found from the point's own parameters
            // and from its triangle's corners (a long triangle over a bend may
            // lead Newton's method from one start to a farther foot).
            const gp_Pnt at(q[0], q[1], q[2]);
            double d = distanceToSurface(s, at, u, v);
            for (int k = 0; k < 3; ++k)
                d = std::min(d, distanceToSurface(s, at, t[size_t(k)].u, t[size_t(k)].v));
            worst = std::max(worst, d);
        }
    return worst;
}

// The kernel's table as triangles, each cell split along both diagonals
// (four triangles a cell measured, two counted); *count the triangles drawn.
std::vector<Triangle> kernelTriangles(const Scene &s, int *count) {
    int nu = 0, nv = 0;
    const s_Array *t = kx_GetSurfaceTable(s.surface, &nu, &nv);
    std::vector<Triangle> out;
    *count = 0;
    if (!t) return out;
    auto at = [&](int i, int j) {
        Vertex x;
        for (int c = 0; c < 3; ++c)
            x.p[c] = kx::A3(t, i, j, c + 1);
        x.u = s.u0 + (s.u1 - s.u0) * i / nu;
        x.v = s.v0 + (s.v1 - s.v0) * j / nv;
        return x;
    };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const Vertex a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            out.push_back({a, b, c});
            out.push_back({a, c, d});
            out.push_back({a, b, d});
            out.push_back({b, c, d});
        }
    *count = 2 * nu * nv;
    return out;
}

std::vector<Triangle> brepMesh(const Scene &s, double deflection) {
    TopoDS_Face face = BRepBuilderAPI_MakeFace(s.occ, Precision::Confusion());
    BRepMesh_IncrementalMesh mesh(face, deflection, Standard_False, 0.5, Standard_False);
    TopLoc_Location loc;
    Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
    std::vector<Triangle> out;
    if (tri.IsNull()) return out;
    for (int k = 1; k <= tri->NbTriangles(); ++k) {
        int n[3];
        tri->Triangle(k).Get(n[0], n[1], n[2]);
        Triangle t;
        for (int q = 0; q < 3; ++q) {
            const gp_Pnt p = tri->Node(n[q]);
            t[size_t(q)] = Vertex{{p.X(), p.Y(), p.Z()}, tri->UVNode(n[q]).X(), tri->UVNode(n[q]).Y()};
        }
        out.push_back(t);
    }
    return out;
}

void BM_ChordHeightKernel(benchmark::State &state) {
    Scene &s = scene(int(state.range(0)));
    if (!s.surface) {
        state.SkipWithError("hull surface not built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        setDivisions(s.surface, 8);
        state.ResumeTiming();
        benchmark::DoNotOptimize(kx_FineTuneChordHeight(s.surface));
    }
    int count = 0;
    const std::vector<Triangle> tris = kernelTriangles(s, &count);
    int32_t d[4] = {0, 0, 0, 0};
    int n = 0;
    kx_GetObjectDivisions(s.surface, d, &n);
    state.counters["triangles"] = count;
    state.counters["deviation"] = deviation(s, tris);
    state.counters["target"] = s.target;
    state.counters["u_intervals"] = d[0] * d[1];
    state.counters["v_intervals"] = d[2] * d[3];
}

// BRepMesh at the target deflection (second range 0) or at the deflection
// whose deviation matches the kernel's tuned table (1).
void BM_ChordHeightBRepMesh(benchmark::State &state) {
    Scene &s = scene(int(state.range(0)));
    if (!s.surface) {
        state.SkipWithError("hull surface not built");
        return;
    }
    double deflection = s.target;
    int kernelCount = 0;
    if (state.range(1) == 1) {
        setDivisions(s.surface, 8);
        kx_FineTuneChordHeight(s.surface);
        const double want = deviation(s, kernelTriangles(s, &kernelCount));
        // The largest deflection whose measured deviation stays within the
        // kernel's (the deviation grows with the deflection, in steps).
        double lo = want / 8, hi = want * 4;
        for (int it = 0; it < 24; ++it) {
            const double mid = std::sqrt(lo * hi);
            (deviation(s, brepMesh(s, mid)) <= want ? lo : hi) = mid;
        }
        deflection = lo;
    }
    size_t count = 0;
    for (auto _ : state) {
        TopoDS_Face face = BRepBuilderAPI_MakeFace(s.occ, Precision::Confusion());
        BRepMesh_IncrementalMesh mesh(face, deflection, Standard_False, 0.5, Standard_False);
        TopLoc_Location loc;
        Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
        count = tri.IsNull() ? 0 : size_t(tri->NbTriangles());
        benchmark::DoNotOptimize(count);
    }
    state.counters["triangles"] = double(count);
    state.counters["deviation"] = deviation(s, brepMesh(s, deflection));
    state.counters["target"] = s.target;
    state.counters["deflection"] = deflection;
    if (kernelCount && count) state.counters["kernel_ratio"] = double(kernelCount) / double(count);
}

} // namespace

BENCHMARK(BM_ChordHeightKernel)->ArgName("hull")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChordHeightBRepMesh)
    ->ArgNames({"hull", "matched"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
