// Surfaces exchanged with OpenCASCADE: the IGES and STEP files we write
// read and transfer without a fail or warning, with one face per surface
// (and image) whose points agree with our surfaces; and B-spline surfaces
// and planes that OpenCASCADE writes as IGES import into surfaces with the
// same points.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESGeom_BSplineCurve.hxx>
#include <IGESGeom_CompositeCurve.hxx>
#include <Interface_CheckIterator.hxx>
#include <STEPControl_Reader.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>

#include <cmath>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/sweep_models.h"

namespace {

// The surfaces the last STEP export left out, as the writer names them.
std::string stepFailure() {
    char why[512] = "";
    kx_GetSTEPWriteFailure(why, sizeof why);
    return why;
}

} // namespace

namespace {

struct OcctFaces {
    std::vector<Handle(Geom_Surface)> surfaces;
    bool clean = false;
};

// The faces of the transferred shapes, and whether the model check and the
// transfer check hold no fail and no warning.
template <class Reader> OcctFaces occtFaces(Reader &reader, const std::string &path) {
    OcctFaces out;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return out;
    Interface_CheckIterator model = reader.WS()->ModelCheckList();
    reader.TransferRoots();
    Interface_CheckIterator tr = reader.WS()->TransferReader()->TransientProcess()->CheckList(Standard_False);
    out.clean = model.IsEmpty(Standard_False) && tr.IsEmpty(Standard_False);
    if (!out.clean) {
        model.Print(std::cout, reader.WS()->Model(), Standard_False);
        tr.Print(std::cout, reader.WS()->Model(), Standard_False);
    }
    for (int i = 1; i <= reader.NbShapes(); ++i)
        for (TopExp_Explorer e(reader.Shape(i), TopAbs_FACE); e.More(); e.Next())
            out.surfaces.push_back(BRep_Tool::Surface(TopoDS::Face(e.Current())));
    return out;
}

double distanceTo(const Handle(Geom_Surface) & s, const double *p, double scale = 1) {
    GeomAPI_ProjectPointOnSurf proj(gp_Pnt(p[0] * scale, p[1] * scale, p[2] * scale), s);
    return proj.NbPoints() ? proj.LowerDistance() / scale : HUGE_VAL;
}

class SurfacesOcct : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        for (const char *r : kxtest::igesSurfaceModel())
            ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
        ASSERT_NE(kxtest::addQuarterCylinder(model), nullptr);
        names = kxtest::igesSurfaceNames();
        names.push_back("cylA");
        // Millimetres: OpenCASCADE reads a file without a unit as inches.
        kx_SetModelUnits(model, 7);
    }
    // Our points of surface i; for a surface written as a fit, the allowed
    // distance is the export tolerance, else 1e-9 of the model size.
    double allowed(kx_OBJ o) const {
        NURBSurface f;
        kx_InitializeNURBSurface(&f);
        const bool exact = kx_IsSurfNURBExact(o, -1.0, &f);
        kx_DeallocateNURBSurface(&f);
        // A fit may miss the tolerance by a little (the writers then keep
        // the best fit they found).
        return exact ? 1e-9 * 10 : 2 * 0.0005;
    }
    // Every face of the file lies on its surface: face i (image k) holds
    // the points of surface i, mirrored in y for the second image.
    void expectSamePoints(const OcctFaces &r, size_t images, double scale) {
        ASSERT_EQ(r.surfaces.size(), names.size() * images);
        for (size_t i = 0; i < names.size(); ++i) {
            kx_OBJ o = kx_GetObjectFromName(model, names[i]);
            const auto pts = kxtest::surfacePoints(o, 10);
            ASSERT_FALSE(pts.empty());
            for (size_t img = 0; img < images; ++img) {
                const size_t face = images == 1 ? i : i * images + img;
                double worst = 0;
                for (size_t k = 0; k < pts.size(); k += 3) {
                    const double p[3] = {pts[k], img ? -pts[k + 1] : pts[k + 1], pts[k + 2]};
                    worst = std::max(worst, distanceTo(r.surfaces[face], p, scale));
                }
                EXPECT_LT(worst, allowed(o)) << names[i] << " image " << img;
            }
        }
    }
    kxtest::ScratchDir dir;
    std::vector<const char *> names;
};

TEST_F(SurfacesOcct, ReadsTheIgesSurfacesWeWrite) {
    for (int symmetric = 0; symmetric <= 1; ++symmetric) {
        kx_SetModelSymmetry(model, symmetric, 0, symmetric, 0, 0, 0);
        const std::string path = dir.file("surfaces.igs");
        ASSERT_EQ(kxtest::writeIges(model, names, path, 1, symmetric), 1);
        IGESControl_Reader reader;
        const OcctFaces r = occtFaces(reader, path);
        EXPECT_TRUE(r.clean);
        // IGES images follow one another: every surface, then every mirror.
        ASSERT_EQ(r.surfaces.size(), names.size() * (symmetric ? 2 : 1));
        OcctFaces first;
        first.surfaces.assign(r.surfaces.begin(), r.surfaces.begin() + long(names.size()));
        expectSamePoints(first, 1, 1);
        if (symmetric) {
            OcctFaces second;
            second.surfaces.assign(r.surfaces.begin() + long(names.size()), r.surfaces.end());
            for (size_t i = 0; i < names.size(); ++i) {
                kx_OBJ o = kx_GetObjectFromName(model, names[i]);
                const auto pts = kxtest::surfacePoints(o, 10);
                for (size_t k = 0; k < pts.size(); k += 3) {
                    const double p[3] = {pts[k], -pts[k + 1], pts[k + 2]};
                    EXPECT_LT(distanceTo(second.surfaces[i], p), allowed(o)) << names[i];
                }
            }
        }
    }
}

SDAH listOf(kx_MODEL model, const std::vector<const char *> &names) {
    SDAH list{0, nullptr};
    for (const char *n : names)
        kx_AppendToSDAH(&list, kx_GetObjectFromName(model, n));
    return list;
}

// A list that mixes a surface, a trimmed surface, contours, a solid, a
// triangle mesh and an EdgeSnake: the classes without an IGES form are
// passed over, the rest read back clean: two faces, and the EdgeSnake as a
// free curve on the surface's edge.
TEST_F(SurfacesOcct, MixedListReadsBackWithTheEdgeSnakeAsACurve) {
    for (const char *r : {"XContours xc 1 1 / 1 2 0.0 1.0 { bs } ;", "EdgeSnake es 1 1 8x4 / * 2 bs ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r;
    using kxtest::build;
    using kxtest::point;
    const kx_OBJ d = kx_DEFAULTOBJECT;
    ASSERT_NE(build(model, "box", "BlockSolid", {d, d, d, d, point(model, "b0"), point(model, "b1", 1, 2, 3)},
                    {3, 1, 3, 1, 3, 1, 0}),
              nullptr);
    ASSERT_NE(
        build(model, "tm", "TriMesh",
              {point(model, "t1", 10, 0, 0), point(model, "t2", 11, 0, 0), point(model, "t3", 11, 1, 0)},
              {0, 0, 0, 1, 2, 3, 0}, {3, 1, 1}),
        nullptr);
    const std::string path = dir.file("mixed.igs");
    // The surface of revolution stands alone; the B-spline surface is the
    // trimmed surface's base and carries the EdgeSnake.
    ASSERT_EQ(kxtest::writeIges(model, {"rs", "tsq", "xc", "box", "tm", "es"}, path), 1);
    IGESControl_Reader reader;
    const OcctFaces r = occtFaces(reader, path);
    EXPECT_TRUE(r.clean);
    EXPECT_EQ(r.surfaces.size(), 2u);
    // The free edges: those of shapes without faces.
    std::vector<Handle(Geom_Curve)> curves;
    for (int i = 1; i <= reader.NbShapes(); ++i) {
        if (TopExp_Explorer(reader.Shape(i), TopAbs_FACE).More()) continue;
        for (TopExp_Explorer e(reader.Shape(i), TopAbs_EDGE); e.More(); e.Next()) {
            double a, b;
            Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.Current()), a, b);
            if (!c.IsNull()) curves.push_back(c);
        }
    }
    ASSERT_EQ(curves.size(), 1u);
    const auto pts = kxtest::sampleCurve(kx_GetObjectFromName(model, "es"), 20);
    ASSERT_FALSE(pts.empty());
    for (size_t k = 0; k < pts.size(); k += 3) {
        GeomAPI_ProjectPointOnCurve proj(gp_Pnt(pts[k], pts[k + 1], pts[k + 2]), curves[0]);
        ASSERT_GT(proj.NbPoints(), 0);
        EXPECT_LT(proj.LowerDistance(), 2 * 0.0005);
    }
}

// An EdgeSnake along the arc of the exact quarter cylinder (radius 2 about
// x = 10, y = 0), its host of one table interval along the arc: the curve
// OpenCASCADE reads lies on the circle at z = 0 from end to end, as the
// exact iso-curve does (a cubic of the host's table is 0.09 off).
TEST_F(SurfacesOcct, EdgeSnakeOfTheExactCylinderIsItsArc) {
    kx_OBJ cyl = kx_GetObjectFromName(model, "cylA");
    const int32_t divisions[4] = {1, 1, 1, 1};
    ASSERT_EQ(kx_SetObjectDivisions(cyl, divisions, 4), 4);
    kx_InvalidateObjectAndDependencies(cyl);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "EdgeSnake ec 1 1 8x4 / * 1 cylA ;", nullptr), nullptr);
    const std::string path = dir.file("edge.igs");
    ASSERT_EQ(kxtest::writeIges(model, {"ec"}, path), 1);
    IGESControl_Reader reader;
    const OcctFaces r = occtFaces(reader, path);
    EXPECT_TRUE(r.clean);
    std::vector<Handle(Geom_Curve)> curves;
    for (int i = 1; i <= reader.NbShapes(); ++i)
        for (TopExp_Explorer e(reader.Shape(i), TopAbs_EDGE); e.More(); e.Next()) {
            double a, b;
            Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.Current()), a, b);
            if (!c.IsNull()) curves.push_back(c);
        }
    ASSERT_EQ(curves.size(), 1u);
    const Handle(Geom_Curve) &c = curves[0];
    const double a = c->FirstParameter(), b = c->LastParameter();
    for (int k = 0; k <= 64; ++k) {
        const gp_Pnt p = c->Value(a + (b - a) * k / 64);
        EXPECT_NEAR(std::hypot(p.X() - 10, p.Y()), 2, 1e-9) << k;
        EXPECT_NEAR(p.Z(), 0, 1e-9) << k;
    }
}

TEST_F(SurfacesOcct, ReadsTheStepFacesWeWriteInEveryImage) {
    SDAH list = listOf(model, names);
    for (int symmetric = 0; symmetric <= 1; ++symmetric) {
        kx_SetModelSymmetry(model, symmetric, 0, symmetric, 0, 0, 0);
        const std::string path = dir.file("surfaces.stp");
        ASSERT_EQ(kx_WriteSTEP(path.c_str(), &list, symmetric, 0.0005, 0), 0) << stepFailure();
        STEPControl_Reader reader;
        const OcctFaces r = occtFaces(reader, path);
        EXPECT_TRUE(r.clean);
        expectSamePoints(r, symmetric ? 2 : 1, 1);
    }
    kx_RedimSDAH(&list, 0);
}

// The example hull, with its symmetry: both halves read as faces whose
// points lie on our hull and on its mirror image.
TEST_F(SurfacesOcct, StepOfTheExampleHullReadsBothHalves) {
    kx_MODEL hull = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2", nullptr, &hull), 0);
    std::vector<kx_OBJ> surfaces;
    for (kx_OBJ o = kx_GetModelFirstObj(hull); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) surfaces.push_back(o);
    ASSERT_FALSE(surfaces.empty());
    const SDAH list{int32_t(surfaces.size()), surfaces.data()};
    const std::string path = dir.file("hull.stp");
    const double size = kx_GetModelSize(hull);
    ASSERT_EQ(kx_WriteSTEP(path.c_str(), &list, 1, 0.0005 * size, 0), 0);
    STEPControl_Reader reader;
    const OcctFaces r = occtFaces(reader, path);
    EXPECT_TRUE(r.clean);
    ASSERT_EQ(r.surfaces.size(), 2 * surfaces.size());
    // The hull's units in millimetres.
    const int units = kx_GetModelUnits(hull);
    const double scale = units == 1 || units == 3 || units == 4 ? 304.8
                         : units == 2 || units == 5             ? 1000.0
                         : units == 6                           ? 25.4
                         : units == 8                           ? 10.0
                                                                : 1.0;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const auto pts = kxtest::surfacePoints(surfaces[i], 10);
        ASSERT_FALSE(pts.empty());
        NURBSurface f;
        kx_InitializeNURBSurface(&f);
        const bool exact = kx_IsSurfNURBExact(surfaces[i], -1.0, &f);
        kx_DeallocateNURBSurface(&f);
        const double allowed = exact ? 1e-9 * size : 2 * 0.0005 * size;
        for (size_t k = 0; k < pts.size(); k += 3) {
            EXPECT_LT(distanceTo(r.surfaces[2 * i], &pts[k], scale), allowed);
            const double m[3] = {pts[k], -pts[k + 1], pts[k + 2]};
            EXPECT_LT(distanceTo(r.surfaces[2 * i + 1], m, scale), allowed);
        }
    }
}

TEST_F(SurfacesOcct, StepOfAModelInFeetReadsAtItsTrueSize) {
    kx_SetModelUnits(model, 1);
    SDAH list = listOf(model, names);
    const std::string path = dir.file("feet.stp");
    ASSERT_EQ(kx_WriteSTEP(path.c_str(), &list, 0, 0.0005, 0), 0) << stepFailure();
    kx_RedimSDAH(&list, 0);
    STEPControl_Reader reader;
    const OcctFaces r = occtFaces(reader, path);
    EXPECT_TRUE(r.clean);
    // OpenCASCADE works in millimetres: one foot is 304.8 of them.
    expectSamePoints(r, 1, 304.8);
}

TEST_F(SurfacesOcct, SurfacesOcctWritesImportWithTheSamePoints) {
    std::vector<Handle(Geom_Surface)> surfaces;
    {
        TColgp_Array2OfPnt poles(1, 5, 1, 4);
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= 4; ++j)
                poles(i, j) = gp_Pnt(2.0 * i, 1.5 * j, std::sin(i + 0.7 * j));
        TColStd_Array1OfReal uk(1, 3), vk(1, 2);
        TColStd_Array1OfInteger um(1, 3), vm(1, 2);
        uk(1) = 0, uk(2) = 0.3, uk(3) = 2;
        um(1) = 4, um(2) = 1, um(3) = 4;
        vk(1) = -1, vk(2) = 1;
        vm(1) = 4, vm(2) = 4;
        surfaces.push_back(new Geom_BSplineSurface(poles, uk, vk, um, vm, 3, 3));
    }
    surfaces.push_back(new Geom_Plane(gp_Ax3(gp_Pnt(1, 2, 3), gp_Dir(1, 1, 2))));
    IGESControl_Controller::Init();
    IGESControl_Writer writer("MM", 0);
    for (const auto &s : surfaces)
        writer.AddGeom(s);
    writer.ComputeModel();
    const std::string path = dir.file("occt_surfaces.igs");
    ASSERT_TRUE(writer.Write(path.c_str()));

    kx_MODEL in = kx_CreateModel("Vesmar", nullptr);
    kx_SetModelUnits(in, 7);
    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    opt.typeMask = 0xFFFFFFFFu;
    ASSERT_EQ(kx_ReadIges(path.c_str(), in, &opt), 0);
    const auto ours = kxtest::objectsOfClass(in, KX_CLASS_SURFACE);
    ASSERT_EQ(ours.size(), 1u);
    // The B-spline surface point by point at the same parameters.
    EXPECT_EQ(kx_GetObjectType(ours[0]), KX_TYPE_NURBSURF);
    const auto pts = kxtest::surfacePoints(ours[0], 10);
    ASSERT_EQ(pts.size(), 11u * 11u * 3u);
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const gp_Pnt q = surfaces[0]->Value(0 + 2.0 * i / 10, -1 + 2.0 * j / 10);
            const size_t k = size_t(i * 11 + j) * 3;
            EXPECT_NEAR(pts[k], q.X(), 1e-9 * 10);
            EXPECT_NEAR(pts[k + 1], q.Y(), 1e-9 * 10);
            EXPECT_NEAR(pts[k + 2], q.Z(), 1e-9 * 10);
        }
    // The plane: a plane object through a point of OpenCASCADE's plane,
    // its second point one normal further.
    const auto planes = kxtest::objectsOfClass(in, KX_CLASS_PLANE);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(kx_GetObjectType(planes[0]), KX_TYPE_PLANE2);
    kx_OBJ a = nullptr, b = nullptr;
    ASSERT_EQ(kx_GetObjectUnrealSup(planes[0], 0, &a), 0);
    ASSERT_EQ(kx_GetObjectUnrealSup(planes[0], 1, &b), 0);
    double p[3], q[3];
    ASSERT_TRUE(kx_EvalPoint(a, p) && kx_EvalPoint(b, q));
    EXPECT_LT(distanceTo(surfaces[1], p), 1e-9 * 10);
    const gp_Dir n = Handle(Geom_Plane)::DownCast(surfaces[1])->Axis().Direction();
    const gp_Vec d(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
    // OpenCASCADE writes the plane coefficients to eight digits.
    EXPECT_LT(d.Crossed(gp_Vec(n)).Magnitude() / d.Magnitude(), 1e-8);
}

// Our trimmed surface with a square hole reads as one face with two wires
// on the B-spline surface, bounded where our outer loop runs.
TEST_F(SurfacesOcct, ReadsTheTrimmedSurfaceWeWrite) {
    const std::string path = dir.file("trimmed.igs");
    ASSERT_EQ(kxtest::writeIges(model, {"tsq"}, path, 1, 0), 1);
    IGESControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) FAIL();
    Interface_CheckIterator mc = reader.WS()->ModelCheckList();
    reader.TransferRoots();
    Interface_CheckIterator tr = reader.WS()->TransferReader()->TransientProcess()->CheckList(Standard_False);
    EXPECT_TRUE(mc.IsEmpty(Standard_False) && tr.IsEmpty(Standard_False));
    std::vector<TopoDS_Face> faces;
    for (int i = 1; i <= reader.NbShapes(); ++i)
        for (TopExp_Explorer e(reader.Shape(i), TopAbs_FACE); e.More(); e.Next())
            faces.push_back(TopoDS::Face(e.Current()));
    ASSERT_EQ(faces.size(), 1u);
    int wires = 0;
    for (TopExp_Explorer e(faces[0], TopAbs_WIRE); e.More(); e.Next())
        ++wires;
    EXPECT_EQ(wires, 2);
    // The outer loop runs at 0.1 and 0.9 of the base's parameters; the
    // base's points agree with ours.
    Standard_Real u0, u1, v0, v1;
    BRepTools::UVBounds(faces[0], u0, u1, v0, v1);
    Handle(Geom_Surface) s = BRep_Tool::Surface(faces[0]);
    double a, b, c, d;
    s->Bounds(a, b, c, d);
    EXPECT_NEAR((u0 - a) / (b - a), 0.1, 1e-7);
    EXPECT_NEAR((u1 - a) / (b - a), 0.9, 1e-7);
    EXPECT_NEAR((v0 - c) / (d - c), 0.1, 1e-7);
    EXPECT_NEAR((v1 - c) / (d - c), 0.9, 1e-7);
    const auto pts = kxtest::surfacePoints(kx_GetObjectFromName(model, "bs"), 8);
    for (size_t k = 0; k < pts.size(); k += 3)
        EXPECT_LT(distanceTo(s, &pts[k]), 1e-9 * 10);
}

// A face of a B-spline surface cut to a sub-rectangle of its parameters
// is written by OpenCASCADE as a trimmed surface (144) whose boundary is a
// curve on the surface (142); it imports as a trimmed surface whose
// triangulation covers that sub-rectangle and lies on the surface.
TEST_F(SurfacesOcct, TrimmedFacesOcctWritesImportOnTheirSurfaces) {
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            poles(i, j) = gp_Pnt(3.0 * i, 2.0 * j, std::cos(i * 0.8 + j));
    TColStd_Array1OfReal k(1, 2);
    TColStd_Array1OfInteger m(1, 2);
    k(1) = 0, k(2) = 1;
    m(1) = 4, m(2) = 4;
    Handle(Geom_BSplineSurface) s = new Geom_BSplineSurface(poles, k, k, m, m, 3, 3);
    const double u0 = 0.2, u1 = 0.7, v0 = 0.1, v1 = 0.9;
    IGESControl_Controller::Init();
    IGESControl_Writer writer("MM", 0);
    writer.AddShape(BRepBuilderAPI_MakeFace(s, u0, u1, v0, v1, 1e-7).Face());
    writer.ComputeModel();
    const std::string path = dir.file("occt_trimmed.igs");
    ASSERT_TRUE(writer.Write(path.c_str()));

    kx_MODEL in = kx_CreateModel("Vesmar", nullptr);
    kx_SetModelUnits(in, 7);
    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    opt.typeMask = 0xFFFFFFFFu;
    opt.layers[0] = 254;
    opt.layers[1] = 253;
    ASSERT_EQ(kx_ReadIges(path.c_str(), in, &opt), 0);
    kx_OBJ trim = nullptr;
    for (kx_OBJ o : kxtest::objectsOfClass(in, KX_CLASS_SURFACE))
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) trim = o;
    ASSERT_NE(trim, nullptr);
    // The base surface is kept on the layer of trimmed surfaces' bases.
    EXPECT_EQ(kx_GetObjectLayer(kx_GetTrimSurfBaseSurf(trim)), 254);
    TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(trim);
    ASSERT_NE(t, nullptr);
    ASSERT_GT(t->vertices.count, 0);
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i + 7 < t->vertices.count; i += 8) {
        const double *v = t->vertices.data + i;
        GeomAPI_ProjectPointOnSurf proj(gp_Pnt(v[2], v[3], v[4]), s);
        ASSERT_GT(proj.NbPoints(), 0);
        EXPECT_LT(proj.LowerDistance(), 1e-9 * 10);
        double u, w;
        proj.LowerDistanceParameters(u, w);
        lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
        lo[1] = std::min(lo[1], w), hi[1] = std::max(hi[1], w);
    }
    EXPECT_NEAR(lo[0], u0, 1e-6);
    EXPECT_NEAR(hi[0], u1, 1e-6);
    EXPECT_NEAR(lo[1], v0, 1e-6);
    EXPECT_NEAR(hi[1], v1, 1e-6);
}

// A planar face, which OpenCASCADE writes as a trimmed surface (144) on a
// Plane (108) bounded by model-space lines only, imports as a trimmed
// surface on a plane patch: the whole face, flat on the plane, of its area.
TEST_F(SurfacesOcct, PlanarFacesOcctWritesImportAsTrimmedPlanes) {
    const gp_Pln plane(gp_Pnt(1, 2, 3), gp_Dir(0, 1, 1));
    IGESControl_Controller::Init();
    IGESControl_Writer writer("MM", 0);
    writer.AddShape(BRepBuilderAPI_MakeFace(plane, -1, 2, 0, 3).Face());
    writer.ComputeModel();
    const std::string path = dir.file("occt_plane.igs");
    ASSERT_TRUE(writer.Write(path.c_str()));
    ASSERT_NE(kxtest::readAll(path).find("108,"), std::string::npos);

    kx_MODEL in = kx_CreateModel("Vesmar", nullptr);
    kx_SetModelUnits(in, 7);
    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    opt.typeMask = 0xFFFFFFFFu;
    ASSERT_EQ(kx_ReadIges(path.c_str(), in, &opt), 0);
    kx_OBJ trim = nullptr;
    for (kx_OBJ o : kxtest::objectsOfClass(in, KX_CLASS_SURFACE))
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) trim = o;
    ASSERT_NE(trim, nullptr);
    TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(trim);
    ASSERT_NE(t, nullptr);
    const Handle(Geom_Surface) s = new Geom_Plane(plane);
    for (int i = 0; i + 7 < t->vertices.count; i += 8)
        EXPECT_LT(distanceTo(s, t->vertices.data + i + 2), 1e-9 * 10);
    double area = 0;
    for (int k = 0; k + 2 < t->triangles.count; k += 3) {
        const double *a = t->vertices.data + 8 * (t->triangles.data[k] - 1) + 2;
        const double *b = t->vertices.data + 8 * (t->triangles.data[k + 1] - 1) + 2;
        const double *c = t->vertices.data + 8 * (t->triangles.data[k + 2] - 1) + 2;
        const gp_Vec ab(b[0] - a[0], b[1] - a[1], b[2] - a[2]), ac(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
        area += 0.5 * ab.Crossed(ac).Magnitude();
    }
    EXPECT_NEAR(area, 9.0, 1e-9 * 100);
}

// A plane bounded by a square 2 by 2 (108 with a closed polyline) that we
// import and write back: the trim, the square projected onto the plane
// patch, is written exactly, so OpenCASCADE reads one face of the
// square's area (form 1), or of the patch less the square with two wires
// (form -1), flat on the plane z = 3.
TEST_F(SurfacesOcct, BoundedPlaneWeImportWritesBackAsItsFace) {
    const char *square = "126,4,1,1,1,1,0,0.,0.,1.,2.,3.,4.,4.,1.,1.,1.,1.,1.,"
                         "0.,0.,3.,2.,0.,3.,2.,2.,3.,0.,2.,3.,0.,0.,3.,0.,4.,0.,0.,1.;";
    for (int form : {1, -1}) {
        kx_MODEL in = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(in, 7);
        const std::string src = dir.write(
            "plane108.igs", kxtest::igesFile({{108, "108,0.,0.,1.,3.,3,0.,0.,0.,0.;", "00000000", form},
                                              {126, square, "00010000"}},
                                             "1H,,1H;,,,,,,,,,2,2HMM;"));
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        ASSERT_EQ(kx_ReadIges(src.c_str(), in, &opt), 0);
        kx_OBJ trim = nullptr;
        for (kx_OBJ o : kxtest::objectsOfClass(in, KX_CLASS_SURFACE))
            if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) trim = o;
        ASSERT_NE(trim, nullptr) << form;
        // The patch's area from its two sides.
        double patch = 1;
        for (int i = 0; i < 2; ++i) {
            kx_OBJ side = nullptr;
            double a[3], b[3];
            ASSERT_EQ(kx_GetObjectSup(kx_GetTrimSurfBaseSurf(trim), i, &side), 0);
            ASSERT_TRUE(kx_CurvePt(side, 0.0, a) && kx_CurvePt(side, 1.0, b));
            patch *= std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
        }
        const std::string back = dir.file("plane108_back.igs");
        ASSERT_EQ(kxtest::writeIges(in, {kx_GetObjectName(trim)}, back, 1, 0), 1);
        kx_DestroyModel(in);
        IGESControl_Reader reader;
        ASSERT_EQ(reader.ReadFile(back.c_str()), IFSelect_RetDone);
        reader.TransferRoots();
        std::vector<TopoDS_Face> faces;
        for (int i = 1; i <= reader.NbShapes(); ++i)
            for (TopExp_Explorer e(reader.Shape(i), TopAbs_FACE); e.More(); e.Next())
                faces.push_back(TopoDS::Face(e.Current()));
        ASSERT_EQ(faces.size(), 1u) << form;
        int wires = 0;
        for (TopExp_Explorer e(faces[0], TopAbs_WIRE); e.More(); e.Next())
            ++wires;
        EXPECT_EQ(wires, form == 1 ? 1 : 2);
        GProp_GProps props;
        BRepGProp::SurfaceProperties(faces[0], props);
        EXPECT_NEAR(props.Mass(), form == 1 ? 4 : patch - 4, 1e-8) << form;
        EXPECT_NEAR(props.CentreOfMass().Z(), 3, 1e-9) << form;
    }
}

// A trimmed surface on a rational base (a piece of a sphere of radius 2),
// its loop of four line snakes between magnets, one of them running
// against the loop, written with a mirror image: each composite of the
// file runs end to start around the loop, and the parameter-space curves
// OpenCASCADE reads, evaluated on the surface it reads, meet at our
// magnets in both images.
TEST_F(SurfacesOcct, TrimLoopWithAReversedSnakeOnARationalBaseInBothImages) {
    NURBSurface q;
    kx_InitializeNURBSurface(&q);
    q.uOrder = q.vOrder = 3;
    q.nvu = q.nvv = 3;
    kx_Redim(&q.uKnots, 1, 1, 6);
    kx_Redim(&q.vKnots, 1, 1, 6);
    const double uk[6] = {0, 0, 0, 1, 1, 1}, vk[6] = {0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 6; ++i) {
        kx::A1(&q.uKnots, i + 1) = uk[i];
        kx::A1(&q.vKnots, i + 1) = vk[i];
    }
    kx_Redim(&q.ctrlNet, 3, 1, 3, 1, 3, 0, 3);
    // Latitude -45 to 45 degrees along u, longitude 0 to 90 along v.
    const double h = std::sqrt(0.5);
    const double lat[3][2] = {{h, -h}, {1 / h, 0}, {h, h}}, lon[3][2] = {{1, 0}, {1, 1}, {0, 1}};
    const double w[3] = {1, h, 1};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            kx::A3(&q.ctrlNet, i, j, 0) = w[i - 1] * w[j - 1];
            kx::A3(&q.ctrlNet, i, j, 1) = 2 * lat[i - 1][0] * lon[j - 1][0];
            kx::A3(&q.ctrlNet, i, j, 2) = 2 * lat[i - 1][0] * lon[j - 1][1];
            kx::A3(&q.ctrlNet, i, j, 3) = 2 * lat[i - 1][1];
        }
    q.unif_wts = 0;
    kx_OBJ base = kx_NURBSurfAddToModel(model, &q, 0, "ball");
    kx_DeallocateNURBSurface(&q);
    ASSERT_NE(base, nullptr);
    const std::string b = kx_GetObjectName(base);
    for (const std::string r :
         {"AbsMagnet k1 1 1 / " + b + " 0.1 0.2 ;", "AbsMagnet k2 1 1 / " + b + " 0.7 0.1 ;",
          "AbsMagnet k3 1 1 / " + b + " 0.9 0.9 ;", "AbsMagnet k4 1 1 / " + b + " 0.3 0.8 ;",
          std::string("LineSnake g1 1 1 8x1 / * k1 k2 ;"), std::string("LineSnake g2 1 1 8x1 / * k3 k2 ;"),
          std::string("LineSnake g3 1 1 8x1 / * k3 k4 ;"), std::string("LineSnake g4 1 1 8x1 / * k4 k1 ;"),
          "TrimSurf tball 1 3 8x1 8x1 0 / 1 300 " + b + " { g1 g2 g3 g4 } ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, r.c_str(), nullptr), nullptr) << r;
    std::vector<gp_Pnt> corners;
    for (const char *n : {"k1", "k2", "k3", "k4"}) {
        double p[3];
        ASSERT_EQ(kx_EvalPoint(kx_GetObjectFromName(model, n), p), 1);
        corners.emplace_back(p[0], p[1], p[2]);
    }
    kx_SetModelSymmetry(model, 1, 0, 1, 0, 0, 0);
    const std::string path = dir.file("ball.igs");
    ASSERT_EQ(kxtest::writeIges(model, {"tball"}, path, 1, 1), 1);
    IGESControl_Reader reader;
    ASSERT_EQ(reader.ReadFile(path.c_str()), IFSelect_RetDone);
    reader.TransferRoots();
    std::vector<TopoDS_Face> faces;
    for (int i = 1; i <= reader.NbShapes(); ++i)
        for (TopExp_Explorer e(reader.Shape(i), TopAbs_FACE); e.More(); e.Next())
            faces.push_back(TopoDS::Face(e.Current()));
    ASSERT_EQ(faces.size(), 2u);
    // Each composite of the file (the loop in parameter space and in model
    // space, per image) runs end to start around the loop as written.
    const Handle(IGESData_IGESModel) igs = Handle(IGESData_IGESModel)::DownCast(reader.WS()->Model());
    ASSERT_FALSE(igs.IsNull());
    int composites = 0;
    for (int i = 1; i <= igs->NbEntities(); ++i) {
        const Handle(IGESGeom_CompositeCurve) cc = Handle(IGESGeom_CompositeCurve)::DownCast(igs->Entity(i));
        if (cc.IsNull()) continue;
        ++composites;
        ASSERT_EQ(cc->NbCurves(), 4);
        for (int j = 1; j <= 4; ++j) {
            const Handle(IGESGeom_BSplineCurve) a = Handle(IGESGeom_BSplineCurve)::DownCast(cc->Curve(j));
            const Handle(IGESGeom_BSplineCurve) n = Handle(IGESGeom_BSplineCurve)::DownCast(cc->Curve(j % 4 + 1));
            ASSERT_FALSE(a.IsNull() || n.IsNull());
            EXPECT_LT(a->Pole(a->UpperIndex()).Distance(n->Pole(0)), 1e-9) << "composite " << composites << " piece " << j;
        }
    }
    EXPECT_EQ(composites, 4);
    for (size_t img = 0; img < faces.size(); ++img) {
        const Handle(Geom_Surface) s = BRep_Tool::Surface(faces[img]);
        int ends = 0;
        for (TopExp_Explorer e(faces[img], TopAbs_EDGE); e.More(); e.Next()) {
            double a, c;
            const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Current()), faces[img], a, c);
            ASSERT_FALSE(pc.IsNull());
            for (double t : {a, c}) {
                const gp_Pnt2d uv = pc->Value(t);
                const gp_Pnt at = s->Value(uv.X(), uv.Y());
                double nearest = HUGE_VAL;
                for (const gp_Pnt &k : corners)
                    nearest = std::min(nearest, at.Distance(gp_Pnt(k.X(), img ? -k.Y() : k.Y(), k.Z())));
                EXPECT_LT(nearest, 1e-9) << "image " << img;
                ++ends;
            }
        }
        EXPECT_EQ(ends, 8) << "image " << img;
    }
}

} // namespace

// A rational sphere patch (radius 200 mm, tilted 30 degrees about x, its u
// knots given over 0..3.5) and a bicubic patch with an interior knot at
// 0.3 in u and 0.6 in v: the B-spline surfaces OpenCASCADE reads from the
// STEP file span our parameter range and give our points at the same
// parameters, so the knots, the weights and the order of the net are all
// carried over as they are.
TEST_F(SurfacesOcct, StepSurfacesEvaluateLikeOursAtTheSameParameters) {
    std::vector<kx_OBJ> objs;
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    {
        NURBSurface q;
        kx_InitializeNURBSurface(&q);
        q.uOrder = q.vOrder = 3;
        q.nvu = q.nvv = 3;
        kx_Redim(&q.uKnots, 1, 1, 6);
        kx_Redim(&q.vKnots, 1, 1, 6);
        const double uk[6] = {0, 0, 0, 3.5, 3.5, 3.5}, vk[6] = {0, 0, 0, 1, 1, 1};
        for (int i = 0; i < 6; ++i) {
            kx::A1(&q.uKnots, i + 1) = uk[i];
            kx::A1(&q.vKnots, i + 1) = vk[i];
        }
        kx_Redim(&q.ctrlNet, 3, 1, 3, 1, 3, 0, 3);
        const double h = std::sqrt(0.5);
        const double lat[3][2] = {{h, -h}, {1 / h, 0}, {h, h}}, lon[3][2] = {{1, 0}, {1, 1}, {0, 1}};
        const double w[3] = {1, h, 1};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                const double x = 200 * lat[i - 1][0] * lon[j - 1][0], y = 200 * lat[i - 1][0] * lon[j - 1][1],
                             z = 200 * lat[i - 1][1];
                kx::A3(&q.ctrlNet, i, j, 0) = w[i - 1] * w[j - 1];
                kx::A3(&q.ctrlNet, i, j, 1) = x;
                kx::A3(&q.ctrlNet, i, j, 2) = c30 * y - s30 * z;
                kx::A3(&q.ctrlNet, i, j, 3) = s30 * y + c30 * z;
            }
        q.unif_wts = 0;
        objs.push_back(kx_NURBSurfAddToModel(model, &q, 0, "ballpatch"));
        kx_DeallocateNURBSurface(&q);
    }
    {
        NURBSurface q;
        kx_InitializeNURBSurface(&q);
        q.uOrder = q.vOrder = 4;
        q.nvu = q.nvv = 5;
        kx_Redim(&q.uKnots, 1, 1, 9);
        kx_Redim(&q.vKnots, 1, 1, 9);
        const double uk[9] = {0, 0, 0, 0, 0.3, 1, 1, 1, 1}, vk[9] = {0, 0, 0, 0, 0.6, 1, 1, 1, 1};
        for (int i = 0; i < 9; ++i) {
            kx::A1(&q.uKnots, i + 1) = uk[i];
            kx::A1(&q.vKnots, i + 1) = vk[i];
        }
        kx_Redim(&q.ctrlNet, 3, 1, 5, 1, 5, 0, 3);
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= 5; ++j) {
                kx::A3(&q.ctrlNet, i, j, 0) = 1;
                kx::A3(&q.ctrlNet, i, j, 1) = 100.0 * i + 7 * j * j;
                kx::A3(&q.ctrlNet, i, j, 2) = 80.0 * j - 3 * i * i;
                kx::A3(&q.ctrlNet, i, j, 3) = 10.0 * std::sin(i + 2.0 * j);
            }
        q.unif_wts = 1;
        objs.push_back(kx_NURBSurfAddToModel(model, &q, 0, "bicubic"));
        kx_DeallocateNURBSurface(&q);
    }
    for (kx_OBJ o : objs) ASSERT_NE(o, nullptr);
    const SDAH list{int32_t(objs.size()), objs.data()};
    const std::string path = dir.file("params.stp");
    ASSERT_EQ(kx_WriteSTEP(path.c_str(), &list, 0, 0.0005, 0), 0) << stepFailure();
    STEPControl_Reader reader;
    const OcctFaces r = occtFaces(reader, path);
    EXPECT_TRUE(r.clean);
    ASSERT_EQ(r.surfaces.size(), objs.size());
    for (size_t k = 0; k < objs.size(); ++k) {
        NURBSurface f;
        kx_InitializeNURBSurface(&f);
        ASSERT_TRUE(kx_IsSurfNURBExact(objs[k], -1.0, &f));
        Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(r.surfaces[k]);
        ASSERT_FALSE(b.IsNull());
        const double ua = kx::A1(&f.uKnots, f.uOrder), ub = kx::A1(&f.uKnots, f.nvu + 1);
        const double va = kx::A1(&f.vKnots, f.vOrder), vb = kx::A1(&f.vKnots, f.nvv + 1);
        double u1, u2, v1, v2;
        b->Bounds(u1, u2, v1, v2);
        EXPECT_NEAR(u1, ua, 1e-9);
        EXPECT_NEAR(u2, ub, 1e-9);
        EXPECT_NEAR(v1, va, 1e-9);
        EXPECT_NEAR(v2, vb, 1e-9);
        s_Array U, V, R;
        for (s_Array *a : {&U, &V, &R})
            kx_InitializeArray(a, kx_ARRAY_REAL);
        const int n = 6;
        kx_Redim(&U, 1, 0, n);
        kx_Redim(&V, 1, 0, n);
        for (int i = 0; i <= n; ++i) {
            kx::A1(&U, i) = ua + (ub - ua) * i / n;
            kx::A1(&V, i) = va + (vb - va) * i / n;
        }
        kx_Redim(&R, 3, 0, n, 0, n, 1, 3);
        ASSERT_EQ(kx_NURBSurfEval(&f, &U, &V, 0, &R, nullptr, nullptr), 0);
        double worst = 0;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const gp_Pnt p = b->Value(kx::A1(&U, i), kx::A1(&V, j));
                worst = std::max(worst, p.Distance(gp_Pnt(kx::A3(&R, i, j, 1), kx::A3(&R, i, j, 2),
                                                          kx::A3(&R, i, j, 3))));
            }
        EXPECT_LT(worst, 1e-6) << k;
        if (k == 0) {
            // The sphere patch keeps its radius at every parameter.
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j)
                    EXPECT_NEAR(b->Value(kx::A1(&U, i), kx::A1(&V, j)).Distance(gp_Pnt(0, 0, 0)), 200, 1e-6);
        }
        for (s_Array *a : {&U, &V, &R})
            kx_Redim(a, 0);
        kx_DeallocateNURBSurface(&f);
    }
}

// The lofted surfaces of a sweep model, in millimetres: every surface with
// an exact NURB form reads back as a B-spline surface that gives our points
// at the same parameters, and every fitted one lies within the tolerance.
TEST_F(SurfacesOcct, StepOfTheLoftedSweepModelKeepsItsParameters) {
    kx_MODEL m = kxtest::loadSweepModel(VESMAR_SOURCE_DIR "/tests/data/models/sweep/lofted_surfaces.vz2");
    ASSERT_NE(m, nullptr);
    kx_SetModelUnits(m, 7);
    std::vector<kx_OBJ> objs;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectClass(o) == KX_CLASS_SURFACE && kx_GetObjectType(o) != KX_TYPE_TRIMSURF)
            objs.push_back(o);
    ASSERT_FALSE(objs.empty());
    const SDAH list{int32_t(objs.size()), objs.data()};
    const std::string path = dir.file("lofted.stp");
    const double size = kx_GetModelSize(m);
    ASSERT_EQ(kx_WriteSTEP(path.c_str(), &list, 0, 0.0005 * size, 0), 0) << stepFailure();
    STEPControl_Reader reader;
    const OcctFaces r = occtFaces(reader, path);
    EXPECT_TRUE(r.clean);
    ASSERT_EQ(r.surfaces.size(), objs.size());
    int exactCount = 0;
    for (size_t k = 0; k < objs.size(); ++k) {
        NURBSurface f;
        kx_InitializeNURBSurface(&f);
        if (kx_IsSurfNURBExact(objs[k], -1.0, &f)) {
            ++exactCount;
            Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(r.surfaces[k]);
            ASSERT_FALSE(b.IsNull()) << kx_GetObjectName(objs[k]);
            s_Array U, V, R;
            for (s_Array *a : {&U, &V, &R})
                kx_InitializeArray(a, kx_ARRAY_REAL);
            const int n = 5;
            kx_Redim(&U, 1, 0, n);
            kx_Redim(&V, 1, 0, n);
            const double ua = kx::A1(&f.uKnots, f.uOrder), ub = kx::A1(&f.uKnots, f.nvu + 1);
            const double va = kx::A1(&f.vKnots, f.vOrder), vb = kx::A1(&f.vKnots, f.nvv + 1);
            for (int i = 0; i <= n; ++i) {
                kx::A1(&U, i) = ua + (ub - ua) * i / n;
                kx::A1(&V, i) = va + (vb - va) * i / n;
            }
            kx_Redim(&R, 3, 0, n, 0, n, 1, 3);
            ASSERT_EQ(kx_NURBSurfEval(&f, &U, &V, 0, &R, nullptr, nullptr), 0);
            double worst = 0;
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j)
                    worst = std::max(worst, b->Value(kx::A1(&U, i), kx::A1(&V, j))
                                                .Distance(gp_Pnt(kx::A3(&R, i, j, 1), kx::A3(&R, i, j, 2),
                                                                 kx::A3(&R, i, j, 3))));
            EXPECT_LT(worst, 1e-9 * size) << kx_GetObjectName(objs[k]);
            for (s_Array *a : {&U, &V, &R})
                kx_Redim(a, 0);
        } else {
            const auto pts = kxtest::surfacePoints(objs[k], 8);
            ASSERT_FALSE(pts.empty());
            for (size_t i = 0; i < pts.size(); i += 3)
                EXPECT_LT(distanceTo(r.surfaces[k], &pts[i]), 2 * 0.0005 * size) << kx_GetObjectName(objs[k]);
        }
        kx_DeallocateNURBSurface(&f);
    }
    std::cout << objs.size() << " surfaces, " << exactCount << " exact\n";
    kx_DestroyModel(m);
}
