// Standard objects of the kernel beside OpenCASCADE on the same input: the
// offset of a bicubic surface, a loft through three sections of a cone, the
// cuts of a cylinder and a sphere by planes, and a triangulated sphere
// octant. Each compares points, lengths, areas or volumes with OpenCASCADE
// and with the closed form, to the tolerance stated at the check.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <string>
#include <vector>

#include "../../../../bench/peers/occ_surface.h"
#include "kxkernel/derived_surfaces.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/surface_builders.h"

namespace {

using kxtest::build;
using kxtest::point;

struct P3 {
    double x, y, z;
};

// Points of a kernel curve-like object (a curve or a snake seen in space)
// at t = i/n, i = 0..n.
std::vector<P3> curvePoints(kx_OBJ c, int n) {
    s_Array t, r;
    kx_InitializeArray(&t, kx_ARRAY_REAL);
    kx_InitializeArray(&r, kx_ARRAY_REAL);
    kx_Redim(&t, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&t, i) = double(i) / n;
    kx_Redim(&r, 3, 0, n, 0, 0, 1, 3);
    std::vector<P3> out;
    if (kx_Curve(c, &t, 0, 0, &r))
        for (int i = 0; i <= n; ++i)
            out.push_back({kx::A3(&r, i, 0, 1), kx::A3(&r, i, 0, 2), kx::A3(&r, i, 0, 3)});
    kx_Redim(&t, 0);
    kx_Redim(&r, 0);
    return out;
}

double polylineLength(const std::vector<P3> &p) {
    double L = 0;
    for (size_t i = 1; i < p.size(); ++i)
        L += std::sqrt((p[i].x - p[i - 1].x) * (p[i].x - p[i - 1].x) +
                       (p[i].y - p[i - 1].y) * (p[i].y - p[i - 1].y) +
                       (p[i].z - p[i - 1].z) * (p[i].z - p[i - 1].z));
    return L;
}

double distanceToSurface(const Handle(Geom_Surface) & s, const P3 &p) {
    GeomAPI_ProjectPointOnSurf proj(gp_Pnt(p.x, p.y, p.z), s);
    return proj.NbPoints() ? proj.LowerDistance() : HUGE_VAL;
}

class GeometryOcct : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        sb = std::make_unique<kxtest::SurfaceBuilder>(model);
    }
    std::unique_ptr<kxtest::SurfaceBuilder> sb;
};

// The offset of a wavy bicubic patch: our exact offset points against
// OpenCASCADE's offset of the same B-spline surface at the same parameters
// (1e-9), and their distance from the base found by OpenCASCADE's projection
// (the offset distance to 1e-9).
TEST_F(GeometryOcct, OffsetSurfaceAgreesWithOpenCascadeOffset) {
    kxtest::Net net;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            net.push_back({double(i), double(j), 0.4 * std::sin(1.1 * i) * std::cos(0.8 * j)});
    kx_OBJ base = sb->bsurf(net, 5, 3, 3, 12);
    const double d = 0.3;
    kx_OBJ off = build(model, "Off", "OffsetSurf", {base, d}, {12, 1, 12, 1, 0}, {1});
    ASSERT_EQ(kx_ForceValidTable(off), 1) << kx_GetObjectError(off);
    double range[4];
    Handle(Geom_BSplineSurface) occBase = peers::exactOccSurface(base, range);
    ASSERT_FALSE(occBase.IsNull());
    Handle(Geom_OffsetSurface) occOff = new Geom_OffsetSurface(occBase, d);
    s_Array U, V, R;
    kx_InitializeArray(&U, kx_ARRAY_REAL);
    kx_InitializeArray(&V, kx_ARRAY_REAL);
    kx_InitializeArray(&R, kx_ARRAY_REAL);
    const int n = 10;
    kx_Redim(&U, 1, 0, n);
    kx_Redim(&V, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&U, i) = kx::A1(&V, i) = double(i) / n;
    kx_Redim(&R, 3, 0, n, 0, n, 1, 3);
    ASSERT_EQ(kx_EvalOffsetSurf(off, &U, &V, &R), 1);
    double worst = 0, worstDistance = 0;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const double u = range[0] + (range[1] - range[0]) * i / n,
                         v = range[2] + (range[3] - range[2]) * j / n;
            const gp_Pnt q = occOff->Value(u, v);
            const P3 p{kx::A3(&R, i, j, 1), kx::A3(&R, i, j, 2), kx::A3(&R, i, j, 3)};
            worst = std::max(worst, q.Distance(gp_Pnt(p.x, p.y, p.z)));
            worstDistance = std::max(worstDistance, std::fabs(distanceToSurface(occBase, p) - d));
        }
    EXPECT_LT(worst, 1e-9);
    EXPECT_LT(worstDistance, 1e-9);
    kx_Redim(&U, 0);
    kx_Redim(&V, 0);
    kx_Redim(&R, 0);
}

// Half circles of radii 1, 1.5 and 2 at heights 0, 1 and 2 lie on a cone:
// the interpolating loft through them and OpenCASCADE's smooth loft through
// the same arcs are both that half frustum, of area pi (r1 + r2) s / 2 with
// s the slant height. OpenCASCADE's area agrees with it to 1e-6 relative and
// ours (from a fine grid of exact points) to 1e-4; our points lie on the
// cone (1e-9) and on OpenCASCADE's face within 1e-5 (its loft is an
// approximation).
TEST_F(GeometryOcct, LoftThroughSectionsAgreesWithOpenCascadeLoft) {
    const double radii[3] = {1, 1.5, 2}, heights[3] = {0, 1, 2};
    std::vector<kxtest::Arg> args = {kx_DEFAULTOBJECT};
    BRepOffsetAPI_ThruSections occLoft(Standard_False, Standard_False, 1e-7);
    for (int k = 0; k < 3; ++k) {
        const double r = radii[k], z = heights[k];
        const std::string s = "S" + std::to_string(k);
        args.emplace_back(
            build(model, s.c_str(), "Arc",
                  {kx_DEFAULTOBJECT, point(model, (s + "a").c_str(), r, 0, z),
                   point(model, (s + "b").c_str(), 0, r, z), point(model, (s + "c").c_str(), -r, 0, z)},
                  {16, 1, 1}));
        Handle(Geom_TrimmedCurve) arc =
            GC_MakeArcOfCircle(gp_Pnt(r, 0, z), gp_Pnt(0, r, z), gp_Pnt(-r, 0, z));
        occLoft.AddWire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(arc)));
    }
    kx_OBJ loft = build(model, "Loft", "CLoftSurf", args, {16, 1, 16, 1, 0, 3}, {3});
    ASSERT_EQ(kx_ForceValidTable(loft), 1) << kx_GetObjectError(loft);
    occLoft.Build();
    ASSERT_TRUE(occLoft.IsDone());
    GProp_GProps props;
    BRepGProp::SurfaceProperties(occLoft.Shape(), props);
    const double exact = M_PI * (radii[0] + radii[2]) * std::hypot(2.0, 1.0) / 2;
    EXPECT_NEAR(props.Mass() / exact, 1, 1e-6);
    // Our loft's exact points on a fine grid: their triangles' area falls
    // short of the surface's by about (pi / n)^2 / 24 of it.
    const int n = 200;
    s_Array U, V, R;
    kx_InitializeArray(&U, kx_ARRAY_REAL);
    kx_InitializeArray(&V, kx_ARRAY_REAL);
    kx_InitializeArray(&R, kx_ARRAY_REAL);
    kx_Redim(&U, 1, 0, n);
    kx_Redim(&V, 1, 0, n);
    for (int i = 0; i <= n; ++i)
        kx::A1(&U, i) = kx::A1(&V, i) = double(i) / n;
    kx_Redim(&R, 3, 0, n, 0, n, 1, 3);
    ASSERT_EQ(kx_EvalLoftSurf(loft, &U, &V, &R), 1);
    auto at = [&](int i, int j) {
        return gp_Pnt(kx::A3(&R, i, j, 1), kx::A3(&R, i, j, 2), kx::A3(&R, i, j, 3));
    };
    double area = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const gp_Pnt a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            area += 0.5 * gp_Vec(a, b).Crossed(gp_Vec(a, c)).Magnitude() +
                    0.5 * gp_Vec(a, c).Crossed(gp_Vec(a, d)).Magnitude();
        }
    EXPECT_NEAR(area / exact, 1, 1e-4);
    EXPECT_NEAR(area / props.Mass(), 1, 1e-4);
    TopExp_Explorer e(occLoft.Shape(), TopAbs_FACE);
    ASSERT_TRUE(e.More());
    Handle(Geom_Surface) occFace = BRep_Tool::Surface(TopoDS::Face(e.Current()));
    for (int i = 0; i <= n; i += 25)
        for (int j = 0; j <= n; j += 25) {
            const gp_Pnt q = at(i, j);
            const P3 p{q.X(), q.Y(), q.Z()};
            EXPECT_LT(distanceToSurface(occFace, p), 1e-5) << i << " " << j;
            EXPECT_NEAR(std::hypot(p.x, p.y), 1 + p.z / 2, 1e-9) << i << " " << j;
        }
    kx_Redim(&U, 0);
    kx_Redim(&V, 0);
    kx_Redim(&R, 0);
}

// A tilted plane cuts a quarter cylinder in a quarter ellipse, a level plane
// cuts a sphere octant in a quarter circle: our intersection snakes lie on
// OpenCASCADE's intersection curve of the same analytic surfaces (1e-5,
// the solver's tolerance on the host), and their lengths agree with the
// length of that curve between the projections of the snake's ends (1e-5
// relative) and with the closed form.
TEST_F(GeometryOcct, PlaneCutsAgreeWithOpenCascadeIntersections) {
    struct Case {
        const char *name;
        kx_OBJ host, cutter;
        double onPlane[3];
        Handle(Geom_Surface) occHost, occCutter;
        double exactLength;
    };
    const double R = 2, r = 3, h = 1.2;
    kx_OBJ cyl = sb->cylinderQuarter(R, 3, 16);
    kx_OBJ tilted =
        build(model, "T", "Plane3",
              {point(model, "T0", 0, 0, 1.5), point(model, "T1", 1, 0, 2), point(model, "T2", 0, 1, 1.5)});
    kx_OBJ sphere = sb->sphereOctant(r, 12);
    kx_OBJ level = build(model, "Z", "ZPlane", {h});
    // The quarter of the ellipse of semi-axes a = R sqrt(1.25) and b = R:
    // a quarter of its perimeter, the complete elliptic integral a E(e).
    const double a = R * std::sqrt(1.25), ecc2 = 1 - (R * R) / (a * a);
    double quarter = 0;
    const int steps = 20000;
    for (int i = 0; i < steps; ++i) {
        const double t = (i + 0.5) * M_PI_2 / steps;
        quarter += std::sqrt(1 - ecc2 * std::sin(t) * std::sin(t)) * M_PI_2 / steps;
    }
    quarter *= a;
    Case cases[] = {
        {"cylinder",
         cyl,
         tilted,
         {0, 0, 1.5},
         new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), R),
         new Geom_Plane(gp_Pnt(0, 0, 1.5), gp_Dir(-0.5, 0, 1)),
         quarter},
        {"sphere",
         sphere,
         level,
         {0, 0, h},
         new Geom_SphericalSurface(gp_Ax3(gp::XOY()), r),
         new Geom_Plane(gp_Pnt(0, 0, h), gp_Dir(0, 0, 1)),
         M_PI_2 *std::sqrt(r * r - h * h)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string n(c.name);
        kx_OBJ mag = build(model, (n + "M").c_str(), "AbsMagnet", {c.host, 0.3, 0.3});
        kx_OBJ snake = build(model, (n + "S").c_str(), "IntSnake",
                             {kx_DEFAULTOBJECT, mag, c.cutter,
                              point(model, (n + "P").c_str(), c.onPlane[0], c.onPlane[1], c.onPlane[2])},
                             {32, 1});
        ASSERT_EQ(kx_ForceValidTable(snake), 1) << kx_GetObjectError(snake);
        GeomAPI_IntSS cut(c.occHost, c.occCutter, 1e-9);
        ASSERT_TRUE(cut.IsDone());
        ASSERT_EQ(cut.NbLines(), 1);
        Handle(Geom_Curve) curve = cut.Line(1);
        const std::vector<P3> p = curvePoints(snake, 400);
        ASSERT_EQ(p.size(), 401u);
        for (size_t i = 0; i < p.size(); i += 10) {
            GeomAPI_ProjectPointOnCurve proj(gp_Pnt(p[i].x, p[i].y, p[i].z), curve);
            ASSERT_GT(proj.NbPoints(), 0);
            EXPECT_LT(proj.LowerDistance(), 1e-5) << i;
        }
        GeomAPI_ProjectPointOnCurve first(gp_Pnt(p.front().x, p.front().y, p.front().z), curve),
            last(gp_Pnt(p.back().x, p.back().y, p.back().z), curve);
        double t0 = first.LowerDistanceParameter(), t1 = last.LowerDistanceParameter();
        if (t1 < t0) std::swap(t0, t1);
        // The quarter arc, not the rest of the closed curve.
        GeomAdaptor_Curve adaptor(curve);
        double occLength = GCPnts_AbscissaPoint::Length(adaptor, t0, t1);
        if (curve->IsPeriodic() && occLength > 0.5 * GCPnts_AbscissaPoint::Length(adaptor))
            occLength = GCPnts_AbscissaPoint::Length(adaptor) - occLength;
        const double ours = polylineLength(p);
        EXPECT_NEAR(ours / occLength, 1, 1e-5);
        EXPECT_NEAR(occLength / c.exactLength, 1, 1e-7);
    }
}

struct MeshMeasure {
    double area = 0, volume = 0, worstRadius = 0;
    int triangles = 0;
    void add(const gp_Pnt &a, const gp_Pnt &b, const gp_Pnt &c, double r) {
        const gp_Vec ab(a, b), ac(a, c);
        area += 0.5 * ab.Crossed(ac).Magnitude();
        // The octant's flat sides pass through the origin and add no
        // volume: the cone of each triangle from the origin sums to it.
        volume += std::fabs(gp_Vec(a.XYZ()).Dot(gp_Vec(b.XYZ()).Crossed(gp_Vec(c.XYZ())))) / 6;
        for (const gp_Pnt *p : {&a, &b, &c})
            worstRadius = std::max(worstRadius, std::fabs(p->Distance(gp::Origin()) - r));
        ++triangles;
    }
};

// The octant of a sphere of radius 3 triangulated on a 16 x 16 grid, and
// OpenCASCADE's mesh of the same octant at the chord height of that grid
// (r (1 - cos(pi / 64))): both have their nodes on the sphere (1e-9), and
// their areas and enclosed volumes fall short of pi r^2 / 2 and pi r^3 / 6
// by less than 0.5 % and agree with each other within 0.5 %.
TEST_F(GeometryOcct, TriangulatedSphereOctantAgreesWithOpenCascadeMesh) {
    const double r = 3;
    kx_OBJ sphere = sb->sphereOctant(r, 16);
    kx_OBJ mesh = nullptr;
    ASSERT_EQ(kx_MakeTriMeshObjectFromSurface(sphere, 1, "MESH", 3, 1, 0, 0, 0, kx_DEFAULTOBJECT, "N", 14, 16,
                                              16, 0, &mesh),
              0);
    ASSERT_EQ(kx_ForceValidTable(mesh), 1);
    const TriMeshData *m = kx_GetTriMeshData(mesh);
    ASSERT_NE(m, nullptr);
    MeshMeasure ours;
    for (int f = 1; f <= m->ntris; ++f) {
        gp_Pnt c[3];
        for (int k = 0; k < 3; ++k) {
            const int node = static_cast<const int32_t *>(m->tri.data)[3 * (f - 1) + k];
            c[k] = gp_Pnt(kx::A2(&m->xyz, node, 0), kx::A2(&m->xyz, node, 1), kx::A2(&m->xyz, node, 2));
        }
        ours.add(c[0], c[1], c[2], r);
    }
    const double deflection = r * (1 - std::cos(M_PI / 64));
    TopoDS_Shape octant = BRepPrimAPI_MakeSphere(gp_Ax2(), r, 0, M_PI_2, M_PI_2).Shape();
    BRepMesh_IncrementalMesh mesher(octant, deflection, Standard_False, 0.5, Standard_False);
    MeshMeasure occ;
    for (TopExp_Explorer e(octant, TopAbs_FACE); e.More(); e.Next()) {
        const TopoDS_Face face = TopoDS::Face(e.Current());
        if (BRep_Tool::Surface(face)->DynamicType() != STANDARD_TYPE(Geom_SphericalSurface)) continue;
        TopLoc_Location loc;
        Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(face, loc);
        ASSERT_FALSE(t.IsNull());
        for (int k = 1; k <= t->NbTriangles(); ++k) {
            int i1, i2, i3;
            t->Triangle(k).Get(i1, i2, i3);
            occ.add(t->Node(i1).Transformed(loc), t->Node(i2).Transformed(loc), t->Node(i3).Transformed(loc),
                    r);
        }
    }
    ASSERT_GT(ours.triangles, 0);
    ASSERT_GT(occ.triangles, 0);
    EXPECT_LT(ours.worstRadius, 1e-9);
    EXPECT_LT(occ.worstRadius, 1e-9);
    const double exactArea = M_PI * r * r / 2, exactVolume = M_PI * r * r * r / 6;
    for (const MeshMeasure *mm : {&ours, &occ}) {
        EXPECT_LT(mm->area, exactArea);
        EXPECT_GT(mm->area, 0.995 * exactArea);
        EXPECT_LT(mm->volume, exactVolume);
        EXPECT_GT(mm->volume, 0.995 * exactVolume);
    }
    EXPECT_NEAR(ours.area / occ.area, 1, 5e-3);
    EXPECT_NEAR(ours.volume / occ.volume, 1, 5e-3);
}

} // namespace
