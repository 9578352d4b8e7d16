// IGES exchange checked against OpenCASCADE: every file the kernel writes
// reads without a fail or warning in its checks and transfers to the same
// number of curves, whose points agree with the kernel's; and IGES files
// that OpenCASCADE writes (lines, arcs, B-spline curves) import into
// objects that evaluate to the same points. The sample work boat exports
// whole to IGES and STEP.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeSegment.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Curve.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Reader.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>
#include <gp_Circ.hxx>
#include <gp_Pnt.hxx>

#include <fstream>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace {

struct OcctRead {
    std::vector<Handle(Geom_Curve)> curves;
    std::vector<gp_Pnt> points;
    int modelChecks = -1, transferChecks = -1;
};

// Reads and transfers an IGES file; the counts of messages of the model
// check and of the transfer (fails and warnings).
OcctRead occtRead(const std::string &path) {
    OcctRead out;
    IGESControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return out;
    Interface_CheckIterator model = reader.WS()->ModelCheckList();
    out.modelChecks = model.IsEmpty(Standard_False) ? 0 : 1;
    reader.TransferRoots();
    Interface_CheckIterator tr = reader.WS()->TransferReader()->TransientProcess()->CheckList(Standard_False);
    out.transferChecks = tr.IsEmpty(Standard_False) ? 0 : 1;
    if (!model.IsEmpty(Standard_False) || !tr.IsEmpty(Standard_False)) {
        model.Print(std::cout, reader.WS()->Model(), Standard_False);
        tr.Print(std::cout, reader.WS()->Model(), Standard_False);
    }
    for (int i = 1; i <= reader.NbShapes(); ++i) {
        const TopoDS_Shape s = reader.Shape(i);
        for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) {
            Standard_Real a, b;
            Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.Current()), a, b);
            if (!c.IsNull()) out.curves.push_back(c);
        }
        if (s.ShapeType() == TopAbs_VERTEX) out.points.push_back(BRep_Tool::Pnt(TopoDS::Vertex(s)));
    }
    return out;
}

double distanceToOcct(const Handle(Geom_Curve) & c, const double *p) {
    GeomAPI_ProjectPointOnCurve proj(gp_Pnt(p[0], p[1], p[2]), c);
    if (proj.NbPoints() == 0) {
        // The nearest point is an end.
        const gp_Pnt a = c->Value(c->FirstParameter()), b = c->Value(c->LastParameter());
        const gp_Pnt q(p[0], p[1], p[2]);
        return std::min(a.Distance(q), b.Distance(q));
    }
    return proj.LowerDistance();
}

class IgesOcct : public kxtest::KernelTest {
protected:
    void make(const char *r) { ASSERT_NE(kx_CreateObjectFromSyntax(model, r, nullptr), nullptr) << r; }
    kxtest::ScratchDir dir;
};

TEST_F(IgesOcct, ReadsEveryFileWeWriteWithTheSameCurvesAndPoints) {
    for (const char *r : kxtest::igesCurveModel())
        make(r);
    // Millimetres: OpenCASCADE reads a file without a unit as inches.
    kx_SetModelUnits(model, 7);
    const double size = 10;
    for (int nameProps = 0; nameProps <= 1; ++nameProps)
        for (int symmetric = 0; symmetric <= 1; ++symmetric) {
            kx_SetModelSymmetry(model, symmetric, 0, symmetric, 0, 0, 0);
            std::vector<const char *> names = kxtest::igesCurveNames();
            names.push_back("p");
            const std::string path = dir.file("ours.igs");
            ASSERT_EQ(kxtest::writeIges(model, names, path, nameProps, symmetric), 1);
            const OcctRead r = occtRead(path);
            EXPECT_EQ(r.modelChecks, 0);
            EXPECT_EQ(r.transferChecks, 0);
            const size_t images = symmetric ? 2 : 1;
            ASSERT_EQ(r.curves.size(), kxtest::igesCurveNames().size() * images);
            ASSERT_EQ(r.points.size(), images);
            EXPECT_NEAR(r.points[0].X(), 1, 1e-12);
            EXPECT_NEAR(r.points[0].Y(), 2, 1e-12);
            EXPECT_NEAR(r.points[0].Z(), 3, 1e-12);
            for (size_t i = 0; i < kxtest::igesCurveNames().size(); ++i) {
                kx_OBJ c = kx_GetObjectFromName(model, kxtest::igesCurveNames()[i]);
                // NURB curves from their exact record; other curves from
                // their own evaluators.
                std::vector<double> pts = kx_GetObjectType(c) == KX_TYPE_NURBCURVE
                                              ? kxtest::nurbCurvePoints(c, 50)
                                              : kxtest::sampleCurve(c, 50);
                ASSERT_FALSE(pts.empty());
                for (size_t k = 0; k < pts.size(); k += 3) {
                    EXPECT_LT(distanceToOcct(r.curves[i], &pts[k]), 1e-9 * size)
                        << kxtest::igesCurveNames()[i] << " point " << k / 3;
                    if (symmetric) {
                        const double m[3] = {pts[k], -pts[k + 1], pts[k + 2]};
                        EXPECT_LT(distanceToOcct(r.curves[i + kxtest::igesCurveNames().size()], m),
                                  1e-9 * size);
                    }
                }
            }
        }
}

// A file whose name holds a line break reads back whole: its Global
// section stays in its columns.
TEST_F(IgesOcct, FileNameWithALineBreakReadsBack) {
    for (const char *r : kxtest::igesCurveModel())
        make(r);
    kx_SetModelUnits(model, 7);
    const std::string path = dir.file("two\nlines.igs");
    ASSERT_EQ(kxtest::writeIges(model, {"p", "ln"}, path), 1);
    const OcctRead r = occtRead(path);
    EXPECT_EQ(r.modelChecks, 0);
    EXPECT_EQ(r.transferChecks, 0);
    EXPECT_EQ(r.curves.size(), 1u);
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_NEAR(r.points[0].Z(), 3, 1e-12);
}

TEST_F(IgesOcct, FilesOcctWritesImportWithTheSamePoints) {
    std::vector<Handle(Geom_Curve)> curves;
    curves.push_back(GC_MakeSegment(gp_Pnt(0, 0, 0), gp_Pnt(10, 2.5, 1)).Value());
    curves.push_back(GC_MakeArcOfCircle(gp_Pnt(4, 0, 0), gp_Pnt(2.8284271247461903, 2.8284271247461903, 0),
                                        gp_Pnt(0, 4, 0))
                         .Value());
    curves.push_back(GC_MakeArcOfCircle(gp_Pnt(-3, 1, 2), gp_Pnt(-1, 3, 2), gp_Pnt(1, 1, 2)).Value());
    {
        TColgp_Array1OfPnt poles(1, 6);
        const double xyz[6][3] = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {5, 1, 2}, {7, 0, 0}, {9, 1, 1}};
        for (int i = 0; i < 6; ++i)
            poles(i + 1) = gp_Pnt(xyz[i][0], xyz[i][1], xyz[i][2]);
        TColStd_Array1OfReal knots(1, 3);
        knots(1) = 0;
        knots(2) = 0.4;
        knots(3) = 1;
        TColStd_Array1OfInteger mults(1, 3);
        mults(1) = 4;
        mults(2) = 2;
        mults(3) = 4;
        curves.push_back(new Geom_BSplineCurve(poles, knots, mults, 3));
    }
    IGESControl_Controller::Init();
    IGESControl_Writer writer("MM", 0);
    for (const auto &c : curves)
        writer.AddShape(BRepBuilderAPI_MakeEdge(c).Edge());
    writer.ComputeModel();
    const std::string path = dir.file("occt.igs");
    ASSERT_TRUE(writer.Write(path.c_str()));

    tagKX_IGES_IMPORT opt;
    std::memset(&opt, 0, sizeof opt);
    opt.typeMask = 0xFFFFFFFFu;
    ASSERT_EQ(kx_ReadIges(path.c_str(), model, &opt), 0);
    const auto ours = kxtest::objectsOfClass(model, KX_CLASS_CURVE);
    ASSERT_EQ(ours.size(), curves.size());
    const double size = 10;
    // Every imported curve lies on one of the written curves, and covers it
    // from end to end.
    std::vector<int> used(curves.size(), 0);
    for (kx_OBJ o : ours) {
        const std::vector<double> pts = kx_GetObjectType(o) == KX_TYPE_NURBCURVE
                                            ? kxtest::nurbCurvePoints(o, 40)
                                            : kxtest::sampleCurve(o, 40);
        ASSERT_FALSE(pts.empty());
        double best = HUGE_VAL;
        size_t which = 0;
        for (size_t j = 0; j < curves.size(); ++j) {
            double worst = 0;
            for (size_t k = 0; k < pts.size(); k += 3)
                worst = std::max(worst, distanceToOcct(curves[j], &pts[k]));
            if (worst < best) {
                best = worst;
                which = j;
            }
        }
        EXPECT_LT(best, 1e-9 * size) << kx_GetObjectName(o);
        ++used[which];
        const gp_Pnt a = curves[which]->Value(curves[which]->FirstParameter());
        const gp_Pnt b = curves[which]->Value(curves[which]->LastParameter());
        const size_t e = pts.size() - 3;
        const double d = std::min(
            a.Distance(gp_Pnt(pts[0], pts[1], pts[2])) + b.Distance(gp_Pnt(pts[e], pts[e + 1], pts[e + 2])),
            b.Distance(gp_Pnt(pts[0], pts[1], pts[2])) + a.Distance(gp_Pnt(pts[e], pts[e + 1], pts[e + 2])));
        EXPECT_LT(d, 1e-9 * size) << kx_GetObjectName(o);
    }
    for (int u : used)
        EXPECT_EQ(u, 1);
}

TEST_F(IgesOcct, TheSampleWorkBoatExportsWholeToIgesAndStep) {
    // The sample as the program exports it: every object, at the program's
    // tolerance. Its seam is a snake on the hull.
    kx_MODEL boat = nullptr;
    const std::string sample = std::string(VESMAR_SOURCE_DIR) + "/examples/workboat.vz2";
    ASSERT_EQ(kx_LoadModelFromFile(sample.c_str(), nullptr, &boat), 0);
    const double tol = kx_GetModelSize(boat) * 0.0005;
    SDAH all{0, nullptr};
    int surfaces = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(boat); o; o = kx_GetObjectNextObj(o)) {
        kx_AppendToSDAH(&all, o);
        if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) ++surfaces;
    }
    IGESOutputParameters p;
    kx_InitIGESOutputParameters(&p);
    p.model = boat;
    p.objects = all;
    const std::string igs = dir.file("workboat.igs");
    p.fileName = igs.c_str();
    p.productText = "Vesmar 5.0.3";
    p.tolerance = tol;
    p.nameProperties = 1;
    EXPECT_EQ(kx_WriteIGES(&p), 1);
    kx_OBJ seam = kx_GetObjectFromName(boat, "seam");
    ASSERT_NE(seam, nullptr);
    EXPECT_EQ(kx_GetObjectError(seam), 0);
    EXPECT_EQ(kx_GetObjectValid(seam), 1);
    const OcctRead r = occtRead(igs);
    EXPECT_EQ(r.modelChecks, 0);
    ASSERT_FALSE(r.curves.empty());
    // The seam is among the entities written: a B-spline curve (126)
    // labelled with its name in the directory entry.
    bool seamWritten = false;
    {
        std::ifstream in(igs);
        std::string line, previous;
        while (std::getline(in, line)) {
            if (line.size() >= 80 && line[72] == 'D' && previous.size() >= 80 && previous[72] == 'D' &&
                line.compare(0, 8, "     126") == 0 && line.find("seam") != std::string::npos)
                seamWritten = true;
            previous = line;
        }
    }
    EXPECT_TRUE(seamWritten);

    // STEP: one face per surface.
    const std::string stp = dir.file("workboat.stp");
    ASSERT_EQ(kx_WriteSTEP(stp.c_str(), &all, 0, tol, 0), 0);
    STEPControl_Reader step;
    ASSERT_EQ(step.ReadFile(stp.c_str()), IFSelect_RetDone);
    EXPECT_TRUE(step.WS()->ModelCheckList().IsEmpty(Standard_True));
    step.TransferRoots();
    int faces = 0;
    for (int i = 1; i <= step.NbShapes(); ++i)
        for (TopExp_Explorer e(step.Shape(i), TopAbs_FACE); e.More(); e.Next())
            ++faces;
    EXPECT_EQ(faces, surfaces);
    kx_RedimSDAH(&all, 0);
}

} // namespace

namespace {

// The sample's seam, a geodesic snake on the hull with no exact form,
// written alone and read back by OpenCASCADE. It must come back as one
// curve that lies on the seam from end to end, with and without the NUBS
// switch. A chain of Bezier pieces joined at triple knots is split by the
// reader into one curve a piece, so that a comparison with any single
// curve read is off by metres although every point in the file is right.
// The reader gives lengths in millimetres: a model in metres comes back
// scaled by 1000, so the model is written in millimetres (the kernel's
// numbers stay as they are) and compared number for number.
TEST_F(IgesOcct, TheSampleSeamReadsBackAsOneCurveOnTheSeam) {
    kx_MODEL boat = nullptr;
    const std::string sample = std::string(VESMAR_SOURCE_DIR) + "/examples/workboat.vz2";
    ASSERT_EQ(kx_LoadModelFromFile(sample.c_str(), nullptr, &boat), 0);
    kx_OBJ seam = kx_GetObjectFromName(boat, "seam");
    ASSERT_NE(seam, nullptr);
    const double tol = kx_GetModelSize(boat) * 0.0005;
    const std::vector<double> pts = kxtest::sampleCurve(seam, 200);
    ASSERT_FALSE(pts.empty());
    kx_SetModelUnits(boat, 7);
    for (int nubs = 0; nubs <= 1; ++nubs) {
        SCOPED_TRACE(nubs);
        SDAH one{0, nullptr};
        kx_AppendToSDAH(&one, seam);
        IGESOutputParameters p;
        kx_InitIGESOutputParameters(&p);
        p.model = boat;
        p.objects = one;
        const std::string igs = dir.file("seam.igs");
        p.fileName = igs.c_str();
        p.productText = "Vesmar 5.0.3";
        p.tolerance = tol;
        p.useNUBS = nubs;
        EXPECT_EQ(kx_WriteIGES(&p), 1);
        kx_RedimSDAH(&one, 0);
        const OcctRead r = occtRead(igs);
        EXPECT_EQ(r.modelChecks, 0);
        EXPECT_EQ(r.transferChecks, 0);
        ASSERT_EQ(r.curves.size(), 1u);
        const Handle(Geom_Curve) &c = r.curves[0];
        double worst = 0;
        for (size_t k = 0; k < pts.size(); k += 3)
            worst = std::max(worst, distanceToOcct(c, &pts[k]));
        EXPECT_LT(worst, tol);
        const gp_Pnt a = c->Value(c->FirstParameter()), b = c->Value(c->LastParameter());
        const size_t e = pts.size() - 3;
        EXPECT_LT(a.Distance(gp_Pnt(pts[0], pts[1], pts[2])), tol);
        EXPECT_LT(b.Distance(gp_Pnt(pts[e], pts[e + 1], pts[e + 2])), tol);
    }
    kx_DestroyModel(boat);
}

} // namespace
