// Solids that OpenCASCADE writes as IGES boundary representations (186
// with its shells, faces, loops, edges and vertices) import into a B-rep
// solid whose faces lie on the written faces and whose volume is exact.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Surface.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace {

class BRepOcct : public kxtest::KernelTest {
protected:
    // Writes the shape as B-rep entities and reads the file into a new
    // model in millimetres.
    kx_MODEL import(const TopoDS_Shape &shape, const char *file, std::vector<int> *errors = nullptr) {
        IGESControl_Controller::Init();
        IGESControl_Writer writer("MM", 1);
        writer.AddShape(shape);
        writer.ComputeModel();
        const std::string path = dir.file(file);
        EXPECT_TRUE(writer.Write(path.c_str()));
        kx_MODEL in = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(in, 7);
        tagKX_IGES_REPORT rep;
        std::memset(&rep, 0, sizeof rep);
        rep.user = errors;
        rep.callback = [](const tagKX_IGES_MESSAGE *m) {
            if (m->kind == IGESMSG_ENTITY && m->user)
                static_cast<std::vector<int> *>(m->user)->push_back(int(m->words[0]));
        };
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        opt.report = &rep;
        opt.layers[1] = 253;
        EXPECT_EQ(kx_ReadIges(path.c_str(), in, &opt), 0);
        return in;
    }
    kxtest::ScratchDir dir;
};

double distanceTo(const Handle(Geom_Surface) & s, const double *p) {
    GeomAPI_ProjectPointOnSurf proj(gp_Pnt(p[0], p[1], p[2]), s);
    return proj.NbPoints() ? proj.LowerDistance() : HUGE_VAL;
}

TEST_F(BRepOcct, ABoxImportsAsASolidWithItsFacesAndVolume) {
    gp_Trsf move;
    move.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 2, 3)), 0.7);
    move.SetTranslationPart(gp_Vec(5, -3, 2));
    const double a = 10, b = 20, c = 30;
    const TopoDS_Shape box =
        BRepBuilderAPI_Transform(BRepPrimAPI_MakeBox(gp_Pnt(1, 2, 3), a, b, c).Shape(), move).Shape();
    kx_MODEL in = import(box, "box.igs");
    EXPECT_NE(kxtest::readAll(dir.file("box.igs")).find("186,"), std::string::npos);
    std::vector<Handle(Geom_Surface)> planes;
    for (TopExp_Explorer f(box, TopAbs_FACE); f.More(); f.Next())
        planes.push_back(BRep_Tool::Surface(TopoDS::Face(f.Current())));
    ASSERT_EQ(planes.size(), 6u);

    kx_OBJ solid = nullptr;
    std::vector<kx_OBJ> faces;
    for (kx_OBJ o = kx_GetModelFirstObj(in); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) == KX_TYPE_BREPSOLID) solid = o;
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) faces.push_back(o);
    }
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(faces.size(), 6u);
    // Every face lies on one written face, each written face is met once,
    // and the areas add up to the box's.
    std::vector<int> used(planes.size(), 0);
    double area = 0;
    for (kx_OBJ f : faces) {
        TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(f);
        ASSERT_NE(t, nullptr) << kx_GetObjectName(f);
        ASSERT_GT(t->triangles.count, 0);
        size_t which = planes.size();
        for (size_t j = 0; j < planes.size() && which == planes.size(); ++j) {
            double worst = 0;
            for (int i = 0; i + 7 < t->vertices.count; i += 8)
                worst = std::max(worst, distanceTo(planes[j], t->vertices.data + i + 2));
            if (worst < 1e-9 * 30) which = j;
        }
        ASSERT_LT(which, planes.size()) << kx_GetObjectName(f);
        ++used[which];
        for (int k = 0; k + 2 < t->triangles.count; k += 3) {
            const double *p = t->vertices.data + 8 * (t->triangles.data[k] - 1) + 2;
            const double *q = t->vertices.data + 8 * (t->triangles.data[k + 1] - 1) + 2;
            const double *r = t->vertices.data + 8 * (t->triangles.data[k + 2] - 1) + 2;
            const gp_Vec pq(q[0] - p[0], q[1] - p[1], q[2] - p[2]), pr(r[0] - p[0], r[1] - p[1], r[2] - p[2]);
            area += 0.5 * pq.Crossed(pr).Magnitude();
        }
    }
    for (int u : used)
        EXPECT_EQ(u, 1);
    EXPECT_NEAR(area, 2 * (a * b + b * c + c * a), 1e-9 * 2200);
    // The volume and the centre of the solid.
    double props[13];
    ASSERT_EQ(kx_IntegralPropertiesOfBRepSolid(solid, props), 1) << kx_GetObjectError(solid);
    EXPECT_NEAR(std::fabs(props[0]), a * b * c, 1e-9 * a * b * c);
    const gp_Pnt centre = gp_Pnt(1 + a / 2, 2 + b / 2, 3 + c / 2).Transformed(move);
    EXPECT_NEAR(props[10], centre.X(), 1e-9 * 30);
    EXPECT_NEAR(props[11], centre.Y(), 1e-9 * 30);
    EXPECT_NEAR(props[12], centre.Z(), 1e-9 * 30);
}

// Solids bounded by cylinders, cones, spheres and tori: every face lies on
// a face of the shape within 1e-9 of the model size, the faces close into a
// solid, and its volume is the closed form's.
TEST_F(BRepOcct, FacesOnSurfacesOfRevolutionImportExactlyAndCloseASolid) {
    struct Case {
        const char *what;
        TopoDS_Shape shape;
        int faces;
        double volume, size;
    };
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    const TopoDS_Shape hole =
        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, -1), gp_Dir(0, 0, 1)), 2, 12).Shape();
    const gp_Ax2 tilted(gp_Pnt(1, 2, 3), gp_Dir(0, 1, 1));
    const Case cases[] = {
        {"cylinder", BRepPrimAPI_MakeCylinder(5, 10).Shape(), 3, M_PI * 25 * 10, 10},
        {"box with a round hole", BRepAlgoAPI_Cut(box, hole).Shape(), 7, 1000 - M_PI * 4 * 10, 10},
        {"frustum", BRepPrimAPI_MakeCone(tilted, 4, 2, 6).Shape(), 3, M_PI * 6 * (16 + 8 + 4) / 3, 6},
        {"cone to its apex", BRepPrimAPI_MakeCone(3, 0, 5).Shape(), 2, M_PI * 9 * 5 / 3, 5},
        {"sphere", BRepPrimAPI_MakeSphere(gp_Pnt(1, 2, 3), 5).Shape(), 1, 4 * M_PI * 125 / 3, 10},
        {"torus", BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(1, 2, 3), gp_Dir(1, 0, 1)), 6, 2).Shape(), 1,
         2 * M_PI * M_PI * 6 * 4, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> errors;
        kx_MODEL in = import(c.shape, "revolved.igs", &errors);
        EXPECT_TRUE(errors.empty()) << errors[0];
        kx_OBJ solid = nullptr;
        int faces = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(in); o; o = kx_GetObjectNextObj(o)) {
            if (kx_GetObjectType(o) == KX_TYPE_BREPSOLID) solid = o;
            if (kx_GetObjectType(o) != KX_TYPE_TRIMSURF) continue;
            ++faces;
            TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(o);
            ASSERT_NE(t, nullptr) << kx_GetObjectName(o) << " " << kx_GetObjectError(o);
            ASSERT_GT(t->triangles.count, 0);
            double worst = 0;
            for (int i = 0; i + 7 < t->vertices.count; i += 8) {
                const double *p = t->vertices.data + i + 2;
                double best = HUGE_VAL;
                for (TopExp_Explorer f(c.shape, TopAbs_FACE); f.More(); f.Next())
                    best = std::min(best, distanceTo(BRep_Tool::Surface(TopoDS::Face(f.Current())), p));
                worst = std::max(worst, best);
            }
            EXPECT_LT(worst, 1e-9 * c.size) << kx_GetObjectName(o);
        }
        EXPECT_EQ(faces, c.faces);
        if (!solid) {
            ADD_FAILURE() << "no solid";
            continue;
        }
        double props[13];
        EXPECT_EQ(kx_IntegralPropertiesOfBRepSolid(solid, props), 1) << kx_GetObjectError(solid);
        EXPECT_NEAR(std::fabs(props[0]), c.volume, 1e-6 * c.volume);
    }
}

// A face on a B-spline surface, written on its own (510) with the
// parameter-space curves of its edges: our trimmed surface lies on the
// written surface and has the face's area.
TEST_F(BRepOcct, AFaceOnABSplineSurfaceImportsTrimmedByItsParameterCurves) {
    TColgp_Array2OfPnt p(1, 4, 1, 4);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            p(i, j) = gp_Pnt(i * 2.0, j * 1.5, 0.3 * i * j + 0.1 * i * i);
    TColStd_Array1OfReal k(1, 2);
    k(1) = 0, k(2) = 1;
    TColStd_Array1OfInteger m(1, 2);
    m(1) = m(2) = 4;
    Handle(Geom_BSplineSurface) s = new Geom_BSplineSurface(p, k, k, m, m, 3, 3);
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(s, 0.1, 0.9, 0.2, 0.7, 1e-7).Face();
    std::vector<int> errors;
    kx_MODEL in = import(face, "face.igs", &errors);
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_NE(kxtest::readAll(dir.file("face.igs")).find("510,"), std::string::npos);
    std::vector<kx_OBJ> trims;
    for (kx_OBJ o = kx_GetModelFirstObj(in); o; o = kx_GetObjectNextObj(o))
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) trims.push_back(o);
    ASSERT_EQ(trims.size(), 1u);
    TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(trims[0]);
    ASSERT_NE(t, nullptr);
    double worst = 0, area = 0;
    for (int i = 0; i + 7 < t->vertices.count; i += 8)
        worst = std::max(worst, distanceTo(s, t->vertices.data + i + 2));
    EXPECT_LT(worst, 1e-9 * 10);
    // The triangulation covers the face's parameter rectangle exactly.
    {
        double u0 = 9, u1 = -9, v0 = 9, v1 = -9;
        for (int i = 0; i + 7 < t->vertices.count; i += 8) {
            u0 = std::min(u0, t->vertices.data[i]), u1 = std::max(u1, t->vertices.data[i]);
            v0 = std::min(v0, t->vertices.data[i + 1]), v1 = std::max(v1, t->vertices.data[i + 1]);
        }
        EXPECT_NEAR(u0, 0.1, 1e-9);
        EXPECT_NEAR(u1, 0.9, 1e-9);
        EXPECT_NEAR(v0, 0.2, 1e-9);
        EXPECT_NEAR(v1, 0.7, 1e-9);
    }
    for (int q = 0; q + 2 < t->triangles.count; q += 3) {
        const double *a = t->vertices.data + 8 * (t->triangles.data[q] - 1) + 2;
        const double *b = t->vertices.data + 8 * (t->triangles.data[q + 1] - 1) + 2;
        const double *c = t->vertices.data + 8 * (t->triangles.data[q + 2] - 1) + 2;
        const gp_Vec ab(b[0] - a[0], b[1] - a[1], b[2] - a[2]), ac(c[0] - a[0], c[1] - a[1], c[2] - a[2]);
        area += 0.5 * ab.Crossed(ac).Magnitude();
    }
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    // The import tunes the trimmed surface's divisions to the model's chord
    // height, so its flat triangles are within a few parts in a thousand
    // of the curved face's area.
    EXPECT_NEAR(area, props.Mass(), 5e-3 * props.Mass());
}

// A sphere cut aslant: the circle of the cut is neither a meridian nor a
// parallel of the sphere, and is mapped into the sphere's parameters point
// by point; the faces join into a solid of about the closed form's volume
// (the curved edge of the sphere's face is straight between the points of
// its triangulation in the parameter plane, which the volume feels).
TEST_F(BRepOcct, ASphereCutAslantImportsAsASolid) {
    gp_Trsf tilt;
    tilt.SetRotation(gp_Ax1(gp_Pnt(0, 0, 2), gp_Dir(1, 0, 0)), 0.3);
    const TopoDS_Shape cutter =
        BRepBuilderAPI_Transform(BRepPrimAPI_MakeBox(gp_Pnt(-10, -10, 2), 20, 20, 10).Shape(), tilt).Shape();
    const TopoDS_Shape shape = BRepAlgoAPI_Cut(BRepPrimAPI_MakeSphere(5).Shape(), cutter).Shape();
    std::vector<int> errors;
    kx_MODEL in = import(shape, "cap.igs", &errors);
    EXPECT_TRUE(errors.empty()) << errors[0];
    kx_OBJ solid = nullptr;
    int faces = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(in); o; o = kx_GetObjectNextObj(o)) {
        if (kx_GetObjectType(o) == KX_TYPE_BREPSOLID) solid = o;
        if (kx_GetObjectType(o) != KX_TYPE_TRIMSURF) continue;
        ++faces;
        TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(o);
        ASSERT_NE(t, nullptr) << kx_GetObjectError(o);
        double worst = 0;
        for (int i = 0; i + 7 < t->vertices.count; i += 8) {
            const double *p = t->vertices.data + i + 2;
            double best = HUGE_VAL;
            for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
                best = std::min(best, distanceTo(BRep_Tool::Surface(TopoDS::Face(f.Current())), p));
            worst = std::max(worst, best);
        }
        EXPECT_LT(worst, 1e-9 * 10);
    }
    EXPECT_EQ(faces, 2);
    ASSERT_NE(solid, nullptr);
    double props[13];
    ASSERT_EQ(kx_IntegralPropertiesOfBRepSolid(solid, props), 1) << kx_GetObjectError(solid);
    const double d = 2 * std::cos(0.3), h = 5 - d;
    const double volume = 4 * M_PI * 125 / 3 - M_PI * h * h * (15 - h) / 3;
    EXPECT_NEAR(std::fabs(props[0]), volume, 1e-3 * volume);
}

// Faces on a tabulated cylinder (122) and a surface of revolution (120),
// the sweeps of a B-spline curve: their edges projected onto the surface
// bound a trimmed surface on it with the face's area.
TEST_F(BRepOcct, FacesOnSweptSurfacesImportWithTheirEdgesProjected) {
    TColgp_Array1OfPnt p(1, 4), q(1, 4);
    p(1) = gp_Pnt(0, 0, 0), p(2) = gp_Pnt(2, 1, 0), p(3) = gp_Pnt(4, -1, 0), p(4) = gp_Pnt(6, 0, 0);
    q(1) = gp_Pnt(1, 0, 0), q(2) = gp_Pnt(2, 0, 1), q(3) = gp_Pnt(1.5, 0, 2), q(4) = gp_Pnt(2, 0, 3);
    const Handle(Geom_Curve) c(GeomAPI_PointsToBSpline(p).Curve()), d(GeomAPI_PointsToBSpline(q).Curve());
    // (The surface of revolution is evaluated through its table, a little
    // coarser than the face's other surfaces.)
    struct Case {
        const char *what, *entity;
        TopoDS_Shape shape;
        double off;
    };
    const Case cases[] = {
        {"prism", "122,", BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeEdge(c).Edge(), gp_Vec(0, 0, 3)).Shape(),
         1e-9 * 6},
        {"revolution", "120,",
         BRepPrimAPI_MakeRevol(BRepBuilderAPI_MakeEdge(d).Edge(), gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)),
                               1.5)
             .Shape(),
         1e-6 * 3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<int> errors;
        kx_MODEL in = import(k.shape, "swept.igs", &errors);
        EXPECT_TRUE(errors.empty()) << errors[0];
        EXPECT_NE(kxtest::readAll(dir.file("swept.igs")).find(k.entity), std::string::npos);
        std::vector<kx_OBJ> trims;
        for (kx_OBJ o = kx_GetModelFirstObj(in); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) trims.push_back(o);
        ASSERT_EQ(trims.size(), 1u);
        TopExp_Explorer f(k.shape, TopAbs_FACE);
        const TopoDS_Face face = TopoDS::Face(f.Current());
        const Handle(Geom_Surface) s = BRep_Tool::Surface(face);
        TrimSurfTriangulation *t = kx_GetTrimSurfTriangulation(trims[0]);
        ASSERT_NE(t, nullptr);
        double worst = 0;
        for (int i = 0; i + 7 < t->vertices.count; i += 8)
            worst = std::max(worst, distanceTo(s, t->vertices.data + i + 2));
        EXPECT_LT(worst, k.off);
        BRep b;
        ASSERT_EQ(kxtest::brepOfSurfaces(&trims[0], 1, 1e-7, &b), 0);
        double props[13];
        EXPECT_EQ(kx_IntegralPropertiesOfBRep(&b, props), 1);
        kx_FreeBRep(&b);
        GProp_GProps g;
        BRepGProp::SurfaceProperties(face, g);
        EXPECT_NEAR(props[0], g.Mass(), 1e-6 * g.Mass());
    }
}

// A box with a box-shaped void, as we write it by hand (an outer shell and
// a void shell of faces on planes) and as OpenCASCADE writes the box with a
// smaller box cut out of its inside: OpenCASCADE reads our file as one solid
// of two shells, and our solid of each file keeps its void and has
// OpenCASCADE's volume.
TEST_F(BRepOcct, ABoxWithAVoidImportsWithItsVoid) {
    const double lo[3] = {0, 0, 0}, hi[3] = {6, 5, 4}, vlo[3] = {1, 1, 1}, vhi[3] = {3, 2, 2.5};
    const double volume = 6 * 5 * 4 - 2 * 1 * 1.5;
    std::vector<kxtest::IgesEnt> ents{{186, ""}};
    const int outer = kxtest::igesBoxShell(ents, lo, hi, true);
    const int hole = kxtest::igesBoxShell(ents, vlo, vhi, true);
    ents[0].params = "186," + std::to_string(outer) + ",1,1," + std::to_string(hole) + ",0;";
    const std::string ours =
        dir.write("void.igs", kxtest::igesFile(ents, "1H,,1H;" + std::string(11, ',') + "1.,2,2HMM;"));
    IGESControl_Controller::Init();
    IGESControl_Reader reader;
    ASSERT_EQ(reader.ReadFile(ours.c_str()), IFSelect_RetDone);
    reader.TransferRoots();
    ASSERT_EQ(reader.NbShapes(), 1);
    const TopoDS_Shape read = reader.Shape(1);
    int solids = 0, shells = 0, faces = 0;
    for (TopExp_Explorer x(read, TopAbs_SOLID); x.More(); x.Next())
        ++solids;
    for (TopExp_Explorer x(read, TopAbs_SHELL); x.More(); x.Next())
        ++shells;
    for (TopExp_Explorer x(read, TopAbs_FACE); x.More(); x.Next())
        ++faces;
    EXPECT_EQ(solids, 1);
    EXPECT_EQ(shells, 2);
    EXPECT_EQ(faces, 12);
    GProp_GProps g;
    BRepGProp::VolumeProperties(read, g);
    EXPECT_NEAR(g.Mass(), volume, 1e-9 * volume);

    const TopoDS_Shape cut =
        BRepAlgoAPI_Cut(
            BRepPrimAPI_MakeBox(gp_Pnt(lo[0], lo[1], lo[2]), gp_Pnt(hi[0], hi[1], hi[2])).Shape(),
            BRepPrimAPI_MakeBox(gp_Pnt(vlo[0], vlo[1], vlo[2]), gp_Pnt(vhi[0], vhi[1], vhi[2])).Shape())
            .Shape();
    kx_MODEL theirs = import(cut, "cut.igs");
    // OpenCASCADE writes the void as a shell pointer of the solid.
    const std::string text = kxtest::readAll(dir.file("cut.igs"));
    const size_t at = text.find("\n186,");
    ASSERT_NE(at, std::string::npos);
    long shell = 0, flag = 0, voids = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at + 5, "%ld,%ld,%ld", &shell, &flag, &voids), 3);
    EXPECT_EQ(voids, 1);
    for (kx_MODEL m : {theirs, model}) {
        if (m == model) {
            tagKX_IGES_IMPORT opt;
            std::memset(&opt, 0, sizeof opt);
            opt.typeMask = 0xFFFFFFFFu;
            opt.layers[1] = 253;
            ASSERT_EQ(kx_ReadIges(ours.c_str(), model, &opt), 0);
        }
        kx_OBJ solid = nullptr;
        int trims = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            if (kx_GetObjectType(o) == KX_TYPE_BREPSOLID) solid = o;
            trims += kx_GetObjectType(o) == KX_TYPE_TRIMSURF;
        }
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(trims, 12);
        BRepSolid *s = nullptr;
        ASSERT_EQ(kx_EvalBRepSolid(solid, &s), 1) << kx_GetObjectError(solid);
        EXPECT_EQ(s->nVoids, 1);
        double props[13];
        ASSERT_EQ(kx_IntegralPropertiesOfBRepSolid(solid, props), 1);
        EXPECT_NEAR(props[0], g.Mass(), 1e-9 * volume);
    }
    kx_DestroyModel(theirs);
}

} // namespace
