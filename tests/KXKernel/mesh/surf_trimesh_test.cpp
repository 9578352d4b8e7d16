// Meshes made from surfaces and rings placed on mesh snakes by a coordinate
// or copied from another ring: a plane patch keeps its area exactly and is
// a disc (Euler characteristic 1), a sphere octant's area converges to the
// exact one, a trimmed square with a hole keeps its area and two boundary
// loops, a composite box is a closed mesh, and rings sit where the
// coordinate or the copied parameter puts them on a straight snake of a
// flat mesh.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "kxkernel/kxkernel.h"
#include "mesh/mesh_support.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

using kxtest::Arg;
using kxtest::build;
using kxtest::ltMesh;
using kxtest::MeshLists;
using SurfMeshes = kxtest::KernelTest;
constexpr auto pos = kxtest::evaluatedPoint;

namespace {

kx_OBJ surfMesh(kx_MODEL model, const char *name, kx_OBJ surface, int nu, int nv, int degree = 0) {
    return build(model, name, "SurfTriMesh", {surface}, {0, 0, degree, nu, nv, 0});
}

struct MeshArea {
    double area = 0;
    int euler = 0, loops = 0, breaks = 0;
};

MeshArea measure(kx_OBJ mesh) {
    MeshArea r;
    EXPECT_EQ(kx_ForceValidTable(mesh), 1) << kx_GetObjectError(mesh);
    const TriMeshData *m = kx_GetTriMeshData(mesh);
    if (!m) return r;
    for (int f = 1; f <= m->ntris; ++f) {
        double a = 0, c[3], n[3];
        kx_TMDTriAreaCentroidNormal(m, f, &a, c, n);
        r.area += a;
    }
    r.euler = m->nnodes - m->nlinks + m->ntris;
    r.loops = m->nloops;
    r.breaks = m->nbreaks;
    return r;
}

} // namespace

TEST_F(SurfMeshes, PlanePatchKeepsItsAreaAndIsADisc) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ plane = sb.plane(0, 0, 3, 2, 1);
    kx_OBJ mesh = surfMesh(model, "SM", plane, 6, 4);
    const MeshArea a = measure(mesh);
    EXPECT_NEAR(a.area, 6.0, 1e-12);
    EXPECT_EQ(a.euler, 1);
    EXPECT_EQ(a.loops, 1);
    EXPECT_EQ(a.breaks, 4); // the four corners
    EXPECT_EQ(kx_GetTriMeshData(mesh)->nnodes, 7 * 5);
    // Subdividing a flat mesh keeps the area.
    kx_SetTriMeshDegree(mesh, 1);
    EXPECT_NEAR(measure(mesh).area, 6.0, 1e-12);
}

TEST_F(SurfMeshes, SphereOctantAreaConverges) {
    kxtest::SurfaceBuilder sb(model);
    const double R = 1.5;
    kx_OBJ s = sb.sphereOctant(R, 16);
    double err[2];
    for (int k = 0; k < 2; ++k) {
        const MeshArea a = measure(surfMesh(model, k ? "S2" : "S1", s, 8 << k, 8 << k));
        EXPECT_EQ(a.euler, 1);
        err[k] = M_PI * R * R / 2 - a.area;
    }
    EXPECT_GT(err[1], 0.0);
    EXPECT_NEAR(err[0] / err[1], 4.0, 0.5);
}

TEST_F(SurfMeshes, TrimmedSquareWithAHoleKeepsItsArea) {
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ base = sb.plane(0, 0, 1, 1, 0);
    auto mag = [&](double u, double v) {
        return build(model, sb.name("M").c_str(), "AbsMagnet", {base, u, v});
    };
    auto line = [&](double u0, double v0, double u1, double v1) {
        return build(model, sb.name("L").c_str(), "LineSnake", {kx_DEFAULTOBJECT, mag(u0, v0), mag(u1, v1)},
                     {8, 1});
    };
    const double r = 0.2;
    auto arc = [&](double s) {
        return build(model, sb.name("A").c_str(), "ArcSnake",
                     {kx_DEFAULTOBJECT, mag(0.5 + s * r, 0.5), mag(0.5, 0.5 + s * r), mag(0.5 - s * r, 0.5)},
                     {32, 1, 1});
    };
    kx_OBJ ts =
        build(model, "TS", "TrimSurf",
              {base, line(0, 0, 1, 0), line(1, 0, 1, 1), line(1, 1, 0, 1), line(0, 1, 0, 0), arc(1), arc(-1)},
              {8, 1, 8, 1, 0, 1, 800}, {6});
    ASSERT_EQ(kx_ForceValidTable(ts), 1) << kx_GetObjectError(ts);
    const MeshArea a = measure(surfMesh(model, "SM", ts, 4, 4));
    // Exactly the area inside the tabulated loops, and 1 - hole within the
    // chords' error.
    const s_Array *uv = nullptr;
    const SDAI *starts = nullptr;
    ASSERT_EQ(kx_GetTrimBoundaryTables(kx_GetTrimSurfBoundary(ts), &uv, nullptr, &starts, nullptr), 1);
    double polygon = 0;
    for (int l = 0; l < starts->count; ++l) {
        const int last = l + 1 < starts->count ? starts->data[l + 1] - 1 : kx_UBound(uv, 1);
        for (int k = starts->data[l]; k < last; ++k)
            polygon +=
                0.5 * (kx::A2(uv, k, 1) * kx::A2(uv, k + 1, 2) - kx::A2(uv, k + 1, 1) * kx::A2(uv, k, 2));
    }
    EXPECT_NEAR(a.area, polygon, 1e-12);
    EXPECT_GT(a.area, 1 - M_PI * r * r);
    EXPECT_NEAR(a.area, 1 - M_PI * r * r, 2e-3);
    EXPECT_EQ(a.loops, 2);
    EXPECT_EQ(a.euler, 0);
}

TEST_F(SurfMeshes, SupportsThatGiveNoTriangles) {
    kx_OBJ p = kxtest::point(model, "P", 1, 2, 3);
    kx_OBJ mesh = surfMesh(model, "SM", p, 4, 4);
    EXPECT_EQ(kx_ForceValidTable(mesh), 0);
    EXPECT_EQ(kx_GetObjectError(mesh), KX_ERR_TRIMSURF_TRIANGULATION_FAILED);
    // A collapsed corner pair cannot be triangulated.
    kxtest::SurfaceBuilder sb(model);
    kx_OBJ bad = sb.bsurf(
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 2, 0}, {2, 2, 1}, {0, 0, 0}, {1, 4, 0}, {2, 4, 1}, {0, 0, 0}},
        3, 2, 2);
    kx_OBJ m2 = surfMesh(model, "SM2", bad, 4, 4);
    EXPECT_EQ(kx_ForceValidTable(m2), 0);
    EXPECT_EQ(kx_GetObjectError(m2), KX_ERR_TRIMSURF_TRIANGULATION_FAILED);
}

TEST_F(SurfMeshes, CoordinateAndCopyRingsOnMeshSnakes) {
    MeshLists l = kxtest::flatGrid(6, 6, 3.0, 3.0);
    kx_OBJ mesh = ltMesh(model, "M", l);
    kx_OBJ g0 = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {1});
    kx_OBJ g1 = build(model, "G1", "TMAbsMagnet", {mesh, 0.3, 0.3}, {40});
    kx_OBJ g2 = build(model, "G2", "TMAbsMagnet", {mesh, 0.5, 0.2}, {14});
    const auto p0 = pos(g0), p1 = pos(g1), p2 = pos(g2);
    ASSERT_LT(p0[0], p1[0]);
    ASSERT_GT(p1[0], p2[0]);
    // Straight from g0 to g1 on the flat mesh, then back towards g2: x rises, then falls.
    kx_OBJ s = build(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1, g2}, {20, 1, 1, 0}, {3});
    ASSERT_EQ(kx_ForceValidTable(s), 1) << kx_GetObjectError(s);
    const double x = 0.5 * (std::max(p0[0], p2[0]) + p1[0]);
    // Started from a ring near either end, the crossing on that leg is
    // taken; a reference point shifts the level.
    kx_OBJ ref = kxtest::point(model, "Ref", 0.1, 0, 0);
    kx_OBJ early =
        build(model, "R1", "TMXYZRing",
              {build(model, "RE", "TMAbsRing", {s, 0.05}), kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, x}, {1});
    kx_OBJ late = build(model, "R2", "TMXYZRing",
                        {build(model, "RL", "TMAbsRing", {s, 0.95}), kx_DEFAULTOBJECT, ref, x - 0.1}, {1});
    const auto e = pos(early), q = pos(late);
    EXPECT_NEAR(e[0], x, 1e-9);
    EXPECT_NEAR(q[0], x, 1e-9);
    const double f = (e[0] - p0[0]) / (p1[0] - p0[0]), g = (q[0] - p1[0]) / (p2[0] - p1[0]);
    EXPECT_NEAR(e[1], p0[1] + f * (p1[1] - p0[1]), 1e-9);
    EXPECT_NEAR(q[1], p1[1] + g * (p2[1] - p1[1]), 1e-9);
    kx_OBJ host = nullptr, sn = nullptr;
    double t1 = 0, t2 = 0, tm = 0;
    TMLocn loc{};
    ASSERT_EQ(kx_EvalTMRing(early, &sn, &t1, &host, &loc), 1);
    EXPECT_EQ(sn, s);
    EXPECT_EQ(host, mesh);
    ASSERT_EQ(kx_EvalTMRing(late, nullptr, &t2, nullptr, nullptr), 1);
    EXPECT_LT(t1, 0.5);
    EXPECT_GT(t2, 0.5);
    // From the snake itself the start is t = 0.5: the nearer of the two.
    kx_OBJ mid = build(model, "RM", "TMXYZRing", {s, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, x}, {1});
    ASSERT_EQ(kx_EvalTMRing(mid, nullptr, &tm, nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(tm, std::fabs(t1 - 0.5) < std::fabs(t2 - 0.5) ? t1 : t2);
    // No crossing, and an axis outside 1 to 3.
    kx_OBJ none = build(model, "RN", "TMXYZRing", {s, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, 50.0}, {1});
    EXPECT_EQ(kx_ForceValidTable(none), 0);
    EXPECT_EQ(kx_GetObjectError(none), KX_ERR_INTBEAD_NO_CONVERGENCE);
    kx_OBJ badAxis = build(model, "RA", "TMXYZRing", {s, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, x}, {4});
    EXPECT_EQ(kx_ForceValidTable(badAxis), 0);
    EXPECT_EQ(kx_GetObjectError(badAxis), KX_ERR_BAD_TYPE_INDEX); // the wrong kind, not a fault
    // A copy ring carries the parameter of a ring to another snake.
    kx_OBJ other = build(model, "S2", "TMBSnake", {kx_DEFAULTOBJECT, g2, g0}, {10, 1, 1, 0}, {2});
    kx_OBJ c = build(model, "RC", "TMCopyRing", {early, other, kx_DEFAULTOBJECT});
    double tc = -1;
    ASSERT_EQ(kx_EvalTMRing(c, &sn, &tc, nullptr, nullptr), 1) << kx_GetObjectError(c);
    EXPECT_EQ(sn, other);
    EXPECT_DOUBLE_EQ(tc, t1);
    const auto cp = pos(c);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(cp[k], p2[k] + t1 * (p0[k] - p2[k]), 1e-9);
    // Through a graph the copied parameter is the graph's value there.
    kx_OBJ graph = build(model, "GR", "BGraph", {0.1, 0.8, 0.3}, {1}, {3});
    double gt[2] = {0, 0};
    ASSERT_EQ(kx_EvalGraph(graph, &t1, 1, 0, gt), 1);
    ASSERT_NE(gt[0], t1);
    kx_OBJ cg = build(model, "RG", "TMCopyRing", {early, other, graph});
    ASSERT_EQ(kx_EvalTMRing(cg, nullptr, &tc, nullptr, nullptr), 1) << kx_GetObjectError(cg);
    EXPECT_DOUBLE_EQ(tc, gt[0]);
}

TEST_F(SurfMeshes, CompositeBoxIsAClosedMeshOfItsArea) {
    kxtest::SurfaceBuilder sb(model);
    const double a = 1, b = 2, c = 0.5;
    using P = std::array<double, 3>;
    auto quad = [&](P p, P q, P r, P s) {
        return sb.bsurf({{p[0], p[1], p[2]}, {q[0], q[1], q[2]}, {r[0], r[1], r[2]}, {s[0], s[1], s[2]}}, 2,
                        1, 1);
    };
    std::vector<Arg> args{-6.0,
                          quad({0, 0, 0}, {0, b, 0}, {a, 0, 0}, {a, b, 0}),
                          quad({0, 0, c}, {a, 0, c}, {0, b, c}, {a, b, c}),
                          quad({0, 0, 0}, {a, 0, 0}, {0, 0, c}, {a, 0, c}),
                          quad({0, b, 0}, {0, b, c}, {a, b, 0}, {a, b, c}),
                          quad({0, 0, 0}, {0, 0, c}, {0, b, 0}, {0, b, c}),
                          quad({a, 0, 0}, {a, b, 0}, {a, 0, c}, {a, b, c})};
    kx_OBJ box = build(model, "CS", "CompSurf", args, {1, 0, 200}, {6});
    ASSERT_EQ(kx_ForceValidTable(box), 1) << kx_GetObjectError(box);
    const MeshArea m = measure(surfMesh(model, "SM", box, 1, 1));
    EXPECT_NEAR(m.area, 2 * (a * b + b * c + c * a), 1e-12);
    EXPECT_EQ(m.euler, 2);
    EXPECT_EQ(m.loops, 0);
}
