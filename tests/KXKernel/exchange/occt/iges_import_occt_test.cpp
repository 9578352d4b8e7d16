// IGES files that OpenCASCADE writes, read by both systems: conic arcs
// (104) and faces on surfaces of revolution (120),
// tabulated cylinders (122) and offset surfaces (140) written as trimmed
// surfaces (144). Our curves lie on OpenCASCADE's and run between the same
// ends; our trimmed surfaces have the areas of its faces.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Hyperbola.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace {

// The edge curves of the shapes OpenCASCADE transfers from a file, and
// their faces.
struct Transferred {
    std::vector<Handle(Geom_Curve)> curves;
    std::vector<double> first, last;
    std::vector<TopoDS_Face> faces;
};

Transferred occtTransfer(const std::string &path) {
    Transferred out;
    IGESControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return out;
    reader.TransferRoots();
    for (int i = 1; i <= reader.NbShapes(); ++i) {
        const TopoDS_Shape s = reader.Shape(i);
        for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next())
            out.faces.push_back(TopoDS::Face(f.Current()));
        if (TopExp_Explorer(s, TopAbs_FACE).More()) continue;
        for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) {
            Standard_Real a, b;
            Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.Current()), a, b);
            if (c.IsNull()) continue;
            out.curves.push_back(c);
            out.first.push_back(a);
            out.last.push_back(b);
        }
    }
    return out;
}

// OpenCASCADE writes reals with nine significant digits (the conic
// coefficients, the rotations of its matrices), and the two readers take
// them each their own way (it makes its rotations orthonormal, we use them
// as written): the curves agree to what the file carries.
const double kDigits = 1e-7;

// Gauss-Legendre nodes and weights on [0, 1].
void gauss(int n, std::vector<double> &x, std::vector<double> &w) {
    x.assign(size_t(n), 0);
    w.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        double z = std::cos(M_PI * (i + 0.75) / (n + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = 0;
            for (int k = 1; k <= n; ++k) {
                const double p2 = p1;
                p1 = p0;
                p0 = ((2 * k - 1) * z * p1 - (k - 1) * p2) / k;
            }
            dp = n * (z * p0 - p1) / (z * z - 1);
            const double dz = p0 / dp;
            z -= dz;
            if (std::fabs(dz) < 1e-16) break;
        }
        x[size_t(i)] = 0.5 * (1 - z);
        w[size_t(i)] = 1.0 / ((1 - z * z) * dp * dp);
    }
}

// The area of the part of a trimmed surface's base inside the (u, v) box
// of its trimming snakes, by Gauss quadrature of |Su x Sv| with central
// differences: the area of a face whose loop is a rectangle in (u, v).
double boxArea(kx_OBJ trim) {
    kx_OBJ base = kx_GetTrimSurfBaseSurf(trim);
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    kx_OBJ s = nullptr;
    for (int i = 1; kx_GetObjectUnrealSup(trim, i, &s) == 0 && s; ++i)
        for (int k = 0; k <= 16; ++k) {
            double uv[2];
            kx_OBJ host = nullptr;
            if (!kx_SnakePt(s, k / 16.0, &host, uv)) return -1;
            for (int c = 0; c < 2; ++c)
                lo[c] = std::min(lo[c], uv[c]), hi[c] = std::max(hi[c], uv[c]);
        }
    std::vector<double> x, w;
    gauss(24, x, w);
    const double h = 1e-6;
    double area = 0;
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t j = 0; j < x.size(); ++j) {
            const double u = lo[0] + (hi[0] - lo[0]) * x[i], v = lo[1] + (hi[1] - lo[1]) * x[j];
            double a[3], b[3], c[3], d[3];
            const double ua[2] = {u - h, v}, ub[2] = {u + h, v}, va[2] = {u, v - h}, vb[2] = {u, v + h};
            if (!kx_SurfacePt(base, ua, a) || !kx_SurfacePt(base, ub, b) || !kx_SurfacePt(base, va, c) ||
                !kx_SurfacePt(base, vb, d))
                return -1;
            const gp_Vec su((b[0] - a[0]) / (2 * h), (b[1] - a[1]) / (2 * h), (b[2] - a[2]) / (2 * h));
            const gp_Vec sv((d[0] - c[0]) / (2 * h), (d[1] - c[1]) / (2 * h), (d[2] - c[2]) / (2 * h));
            area += w[i] * w[j] * su.Crossed(sv).Magnitude();
        }
    return area * (hi[0] - lo[0]) * (hi[1] - lo[1]);
}

class IgesImportOcct : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        kx_SetModelUnits(model, 7);
        IGESControl_Controller::Init();
    }
    int read(const std::string &path) {
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        opt.layers[0] = 254;
        opt.layers[1] = 253;
        opt.layers[2] = 252;
        opt.layers[3] = 251;
        rep.callback = &kxtest::IgesReports::take;
        rep.user = &reports;
        opt.report = &rep;
        return kx_ReadIges(path.c_str(), model, &opt);
    }
    // Reads a file into a fresh millimetre model, with no report of the
    // earlier reads left over.
    int readAfresh(const std::string &path) {
        kx_DestroyModel(model);
        model = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(model, 7);
        reports.items.clear();
        return read(path);
    }
    std::string write(const std::vector<TopoDS_Shape> &shapes, const char *file) {
        IGESControl_Writer writer("MM", 0);
        for (const auto &s : shapes)
            writer.AddShape(s);
        writer.ComputeModel();
        const std::string path = dir.file(file);
        EXPECT_TRUE(writer.Write(path.c_str()));
        return path;
    }
    // The curves of our model that are results (not on the support layer).
    std::vector<kx_OBJ> resultCurves() {
        std::vector<kx_OBJ> out;
        for (kx_OBJ o : kxtest::objectsOfClass(model, KX_CLASS_CURVE))
            if (kx_GetObjectLayer(o) != 253) out.push_back(o);
        return out;
    }
    // Our curve against OpenCASCADE's: 41 points of ours on its curve, and
    // the same two ends.
    void expectOnCurve(kx_OBJ ours, const Transferred &t, size_t i, double size) {
        const auto pts = kxtest::sampleCurve(ours, 40);
        ASSERT_EQ(pts.size(), 41u * 3);
        double worst = 0;
        for (size_t k = 0; k < pts.size(); k += 3) {
            const gp_Pnt q(pts[k], pts[k + 1], pts[k + 2]);
            GeomAPI_ProjectPointOnCurve proj(q, t.curves[i], t.first[i], t.last[i]);
            // At an end the foot of the perpendicular may fall just outside.
            const double d = proj.NbPoints() ? proj.LowerDistance()
                                             : std::min(q.Distance(t.curves[i]->Value(t.first[i])),
                                                        q.Distance(t.curves[i]->Value(t.last[i])));
            worst = std::max(worst, d);
        }
        EXPECT_LT(worst, kDigits * size) << kx_GetObjectName(ours);
        const gp_Pnt a = t.curves[i]->Value(t.first[i]), b = t.curves[i]->Value(t.last[i]);
        const size_t e = pts.size() - 3;
        EXPECT_LT(a.Distance(gp_Pnt(pts[0], pts[1], pts[2])), kDigits * size) << kx_GetObjectName(ours);
        EXPECT_LT(b.Distance(gp_Pnt(pts[e], pts[e + 1], pts[e + 2])), kDigits * size)
            << kx_GetObjectName(ours);
    }
    kxtest::ScratchDir dir;
    kxtest::IgesReports reports;
    tagKX_IGES_REPORT rep;
};

Handle(Geom_Curve) arcOf(const Handle(Geom_Curve) & c, double a, double b) {
    return new Geom_TrimmedCurve(c, a, b);
}

TEST_F(IgesImportOcct, ConicArcsLieOnTheWrittenConicsFromStartToEnd) {
    // An ellipse turned and moved (written with a transformation matrix),
    // arcs of it that cross its major axis, a full ellipse, a hyperbola and
    // a parabola, each in a frame of its own.
    const gp_Ax2 frame(gp_Pnt(1, 2, 3), gp_Dir(0, 0, 1), gp_Dir(1, 1, 0));
    const gp_Ax2 tilted(gp_Pnt(-2, 1, 0.5), gp_Dir(0, 1, 1), gp_Dir(1, 0, 0));
    Handle(Geom_Ellipse) ell = new Geom_Ellipse(frame, 5, 2);
    std::vector<Handle(Geom_Curve)> curves = {
        arcOf(ell, 0.3, 2.5),
        arcOf(ell, 4.0, 7.0),
        arcOf(new Geom_Ellipse(tilted, 3, 1.5), -1.0, 1.2),
        ell,
        arcOf(new Geom_Hyperbola(frame, 3, 2), -0.8, 1.1),
        arcOf(new Geom_Parabola(tilted, 0.75), -2.0, 3.0),
    };
    std::vector<TopoDS_Shape> edges;
    for (const auto &c : curves)
        edges.push_back(BRepBuilderAPI_MakeEdge(c).Edge());
    const std::string path = write(edges, "conics.igs");
    ASSERT_NE(kxtest::readAll(path).find("104,"), std::string::npos);
    const Transferred t = occtTransfer(path);
    ASSERT_EQ(t.curves.size(), curves.size());
    ASSERT_EQ(read(path), 0);
    for (const auto &r : reports.items)
        EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1] << " " << r[2] << " " << r[3];
    const auto ours = resultCurves();
    ASSERT_EQ(ours.size(), curves.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        expectOnCurve(ours[i], t, i, 10);
    }
}

// Faces bounded in their parameters on a surface of revolution, a
// tabulated cylinder and an offset surface: one trimmed surface each, of
// the face's area.
TEST_F(IgesImportOcct, TrimmedFacesOnEverySweptBaseHaveTheFacesAreas) {
    TColgp_Array1OfPnt poles(1, 4);
    const double xz[4][2] = {{3, 0}, {4, 1}, {3.5, 2.5}, {4.5, 4}};
    for (int i = 0; i < 4; ++i)
        poles(i + 1) = gp_Pnt(xz[i][0], 0, xz[i][1]);
    TColStd_Array1OfReal knots(1, 2);
    TColStd_Array1OfInteger mults(1, 2);
    knots(1) = 0, knots(2) = 1;
    mults(1) = 4, mults(2) = 4;
    Handle(Geom_BSplineCurve) profile = new Geom_BSplineCurve(poles, knots, mults, 3);
    Handle(Geom_Surface) rev =
        new Geom_SurfaceOfRevolution(profile, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)));
    Handle(Geom_Surface) ext = new Geom_SurfaceOfLinearExtrusion(profile, gp_Dir(0, 1, 0.2));
    Handle(Geom_Surface) off = new Geom_OffsetSurface(ext, 0.4);
    struct Face {
        const char *what;
        Handle(Geom_Surface) s;
        double u0, u1, v0, v1;
        int type;
        double pointTol, areaTol;
    } faces[] = {
        {"revolution", rev, 0.3, 2.0, 0.1, 0.9, 120, 1e-6, 1e-6},
        {"extrusion", ext, 0.1, 0.8, -1.0, 2.5, 122, 1e-6, 1e-6},
        // Over the extrusion's first unit of length: OpenCASCADE writes the
        // parameter-space curves of faces on offset surfaces in its own
        // parameters (the length along the extrusion), which agree with the
        // file's only there. The kernel evaluates offset surfaces to about
        // 4e-6 here, and the area of the face from them to 0.2%.
        {"offset", off, 0.2, 0.7, 0.0, 1.0, 140, 1e-5, 3e-3},
    };
    for (const Face &f : faces) {
        SCOPED_TRACE(f.what);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        kx_SetModelUnits(m, 7);
        std::swap(m, model);
        const TopoDS_Face face = BRepBuilderAPI_MakeFace(f.s, f.u0, f.u1, f.v0, f.v1, 1e-9).Face();
        const std::string path = write({face}, (std::string(f.what) + ".igs").c_str());
        ASSERT_NE(kxtest::readAll(path).find(std::to_string(f.type) + ","), std::string::npos);
        const Transferred t = occtTransfer(path);
        ASSERT_EQ(t.faces.size(), 1u);
        GProp_GProps props, written;
        BRepGProp::SurfaceProperties(t.faces[0], props);
        BRepGProp::SurfaceProperties(face, written);
        EXPECT_NEAR(props.Mass(), written.Mass(), 1e-9 * written.Mass());
        reports.items.clear();
        ASSERT_EQ(read(path), 0);
        for (const auto &r : reports.items)
            EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1] << " " << r[2] << " " << r[3];
        std::vector<kx_OBJ> trims;
        for (kx_OBJ o : kxtest::objectsOfClass(model, KX_CLASS_SURFACE))
            if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) trims.push_back(o);
        ASSERT_EQ(trims.size(), 1u);
        EXPECT_TRUE(kx_ForceValidTable(trims[0])) << kx_GetObjectError(trims[0]);
        // Our base lies on the face's surface.
        {
            kx_OBJ base = kx_GetTrimSurfBaseSurf(trims[0]);
            const Handle(Geom_Surface) gs = BRep_Tool::Surface(t.faces[0]);
            double worst = 0;
            for (int i = 0; i <= 4; ++i)
                for (int j = 0; j <= 4; ++j) {
                    const double uv[2] = {0.2 + 0.15 * i, 0.1 + 0.2 * j};
                    double p[3];
                    ASSERT_TRUE(kx_SurfacePt(base, uv, p));
                    GeomAPI_ProjectPointOnSurf proj(gp_Pnt(p[0], p[1], p[2]), gs);
                    ASSERT_GT(proj.NbPoints(), 0);
                    worst = std::max(worst, proj.LowerDistance());
                }
            EXPECT_LT(worst, f.pointTol);
        }
        EXPECT_NEAR(boxArea(trims[0]), props.Mass(), f.areaTol * props.Mass());
        // The triangulation covers the same face.
        EXPECT_NEAR(kxtest::trimmedArea(trims[0]), props.Mass(), 0.01 * props.Mass());
        std::swap(m, model);
        kx_DestroyModel(m);
    }
}

} // namespace

namespace {

std::string num17(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    std::string s = b;
    if (s.find_first_of(".e") == std::string::npos) s += ".";
    return s;
}

// Bounded surfaces (143) with a model-space boundary on a surface of
// revolution, a ruled surface and a tabulated cylinder that span a quarter
// or a half turn of the cylinder of radius 1 about z: the strip of the first
// quarter between heights 0.5 and 1.5. OpenCASCADE makes one face of each,
// we one valid trimmed surface of the same area, and no loop is reported
// crossing itself.
TEST_F(IgesImportOcct, BoundedSurfacesOnPartTurnsMatchTheFaces) {
    const std::string dep = "00010000";
    for (double turn : {M_PI / 2, M_PI}) {
        const std::string end = num17(std::cos(turn)) + "," + num17(std::sin(turn));
        const struct {
            const char *what;
            std::string params;
            std::vector<kxtest::IgesEnt> children;
        } bases[] = {
            {"120",
             "120,@0,@1,0.," + num17(turn) + ";",
             {{110, "110,0.,0.,0.,0.,0.,1.;", dep}, {110, "110,1.,0.,0.,1.,0.,2.;", dep}}},
            {"118",
             "118,@0,@1,0,0;",
             {{100, "100,0.,0.,0.,1.,0.," + end + ";", dep}, {100, "100,2.,0.,0.,1.,0.," + end + ";", dep}}},
            {"122", "122,@0,1.,0.,2.;", {{100, "100,0.,0.,0.,1.,0.," + end + ";", dep}}},
        };
        for (const auto &b : bases) {
            const std::string what = std::string(b.what) + (turn < 2 ? " quarter" : " half");
            std::vector<kxtest::IgesEnt> ents;
            ents.push_back({143, ""});
            std::string params = b.params;
            for (size_t k = 0; k < b.children.size(); ++k) {
                const std::string at = "@" + std::to_string(k);
                params.replace(params.find(at), at.size(), std::to_string(5 + 2 * int(k)));
            }
            ents.push_back({std::stoi(b.params.substr(0, 3)), params, dep});
            ents.insert(ents.end(), b.children.begin(), b.children.end());
            const int bd = 2 * int(ents.size()) + 1, crv = bd + 2;
            ents[0].params = "143,0,3,1," + std::to_string(bd) + ";";
            ents.push_back({141, "141,0,0,3,1," + std::to_string(crv) + ",1,0;", dep});
            ents.push_back({102,
                            "102,4," + std::to_string(crv + 2) + "," + std::to_string(crv + 4) + "," +
                                std::to_string(crv + 6) + "," + std::to_string(crv + 8) + ";",
                            dep});
            ents.push_back({100, "100,0.5,0.,0.,1.,0.,0.,1.;", dep});
            ents.push_back({110, "110,0.,1.,0.5,0.,1.,1.5;", dep});
            ents.push_back({100, "100,-1.5,0.,0.,0.,-1.,1.,0.;", dep, 0, crv + 10});
            ents.push_back({110, "110,1.,0.,1.5,1.,0.,0.5;", dep});
            ents.push_back({124, "124,1.,0.,0.,0.,0.,-1.,0.,0.,0.,0.,-1.,0.;", dep});
            const std::string path = dir.write(
                "part_turn.igs", kxtest::igesFile(ents, "1H,,1H;" + std::string(11, ',') + "1.,2,2HMM;"));
            const Transferred t = occtTransfer(path);
            ASSERT_EQ(t.faces.size(), 1u) << what;
            GProp_GProps g;
            BRepGProp::SurfaceProperties(t.faces[0], g);
            ASSERT_EQ(readAfresh(path), 0) << what;
            std::vector<kx_OBJ> trims;
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) trims.push_back(o);
            ASSERT_EQ(trims.size(), 1u) << what;
            EXPECT_EQ(kx_GetObjectError(trims[0]), 0) << what;
            EXPECT_FALSE(reports.has(IGESMSG_ENTITY, KX_ERR_TRIMSURF_LOOP_CROSSES_ITSELF)) << what;
            // OpenCASCADE's own face of the ruled surface is an approximation.
            EXPECT_NEAR(g.Mass(), M_PI / 2, 5e-4 * M_PI / 2) << what;
            EXPECT_NEAR(kxtest::trimmedArea(trims[0]), g.Mass(), 2e-3 * g.Mass()) << what;
        }
    }
}

} // namespace

namespace {

// The matrix entity of a turn of 30 degrees about x, then 40 about z, and a
// move by (3, -2, 5).
std::string tiltedMatrix() {
    const double a = 30 * M_PI / 180, b = 40 * M_PI / 180;
    const double R[3][3] = {{std::cos(b), -std::sin(b) * std::cos(a), std::sin(b) * std::sin(a)},
                            {std::sin(b), std::cos(b) * std::cos(a), -std::cos(b) * std::sin(a)},
                            {0, std::sin(a), std::cos(a)}};
    const double T[3] = {3, -2, 5};
    std::string s = "124";
    char buf[40];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            std::snprintf(buf, sizeof buf, ",%.17e", R[i][j]);
            s += buf;
        }
        std::snprintf(buf, sizeof buf, ",%.17e", T[i]);
        s += buf;
    }
    return s + ";";
}

} // namespace

// A file in inches written by hand: circular arcs (one the other way
// round) and a rational quarter circle of weights not 1, all under a turned
// and moved matrix. Both readers give the same curves in millimetres.
TEST_F(IgesImportOcct, TiltedArcsAndRationalCurvesInInchesMatch) {
    // Its reader takes no number cut between two lines.
    kxtest::IgesEnt matrix{124, tiltedMatrix()};
    matrix.whole = true;
    kxtest::IgesEnt quarter{126,
                            "126,2,2,0,0,0,0,2.,2.,2.,5.,5.,5.,3.,2.1213203435596424,3.,3.,0.,0.,3.,2.,0.,1.,2.,0.,"
                            "2.,5.,0.,0.,1.;",
                            "00000000", 0, 1};
    quarter.whole = true;
    const std::vector<kxtest::IgesEnt> ents = {
        matrix,
        {100, "100,0.5,1.,2.,3.,2.,-1.,2.;", "00000000", 0, 1},
        {100, "100,0.5,1.,2.,-1.,2.,3.,2.;", "00000000", 0, 1},
        quarter,
    };
    const std::string path =
        dir.write("tilted.igs", kxtest::igesFile(ents, ",,,,,,32,38,6,308,15,,1.,1,2HIN,1,0.,,1E-6,10.,,,10,0,;"));
    const Transferred t = occtTransfer(path);
    ASSERT_EQ(t.curves.size(), 3u);
    ASSERT_EQ(read(path), 0);
    for (const auto &r : reports.items)
        EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1] << " " << r[2] << " " << r[3];
    const auto ours = resultCurves();
    ASSERT_EQ(ours.size(), 3u);
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        expectOnCurve(ours[i], t, i, 100);
    }
}

// A surface of revolution (a cone turned from 0.3 to 2 radians) and a
// tabulated cylinder (an arc drawn along a slanting line) whose matrix sits
// on the surface entity alone, in inches: the matrix carries the axis, the
// generatrix and the directrix with it. Every point of ours lies on the
// face OpenCASCADE makes, and its corners are ours.
TEST_F(IgesImportOcct, MatrixOfASurfaceCarriesTheCurvesItIsMadeOf) {
    const std::string dep = "00010000";
    kxtest::IgesEnt matrix{124, tiltedMatrix()};
    matrix.whole = true;
    const double c = std::cos(20 * M_PI / 180), s = std::sin(20 * M_PI / 180);
    const std::string arc = "100,0.5,1.,2.," + num17(1 + 2 * c) + "," + num17(2 + 2 * s) + "," +
                            num17(1 - 2 * c) + "," + num17(2 - 2 * s) + ";";
    const struct {
        const char *what;
        std::vector<kxtest::IgesEnt> ents;
    } cases[] = {
        {"120",
         {matrix,
          {110, "110,0.,0.,0.,0.,0.,1.;", dep},
          {110, "110,2.,0.,0.,1.,0.,3.;", dep},
          {120, "120,3,5,0.3,2.;", "00000000", 0, 1}}},
        {"122",
         {matrix,
          {100, arc, dep},
          {122, "122,3," + num17(1.5 + 2 * c) + "," + num17(2.2 + 2 * s) + ",3.5;", "00000000", 0, 1}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const std::string path =
            dir.write("carried.igs",
                      kxtest::igesFile(k.ents, ",,,,,,32,38,6,308,15,,1.,1,2HIN,1,0.,,1E-6,10.,,,10,0,;"));
        const Transferred t = occtTransfer(path);
        ASSERT_EQ(t.faces.size(), 1u);
        const Handle(Geom_Surface) g = BRep_Tool::Surface(t.faces[0]);
        ASSERT_EQ(readAfresh(path), 0);
        for (const auto &r : reports.items)
            EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1];
        std::vector<kx_OBJ> surfs;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) surfs.push_back(o);
        ASSERT_EQ(surfs.size(), 1u);
        double worst = 0;
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j) {
                const double uv[2] = {i / 10.0, j / 10.0};
                double p[3];
                ASSERT_TRUE(kx_SurfacePt(surfs[0], uv, p));
                GeomAPI_ProjectPointOnSurf pr(gp_Pnt(p[0], p[1], p[2]), g);
                ASSERT_GT(pr.NbPoints(), 0);
                worst = std::max(worst, pr.LowerDistance());
            }
        EXPECT_LT(worst, 1e-4);
        // The face's corners are corners of ours.
        Standard_Real u0, u1, v0, v1;
        BRepTools::UVBounds(t.faces[0], u0, u1, v0, v1);
        for (const gp_Pnt q : {g->Value(u0, v0), g->Value(u1, v0), g->Value(u0, v1), g->Value(u1, v1)}) {
            double best = 1e9;
            for (double a : {0.0, 1.0})
                for (double b : {0.0, 1.0}) {
                    const double uv[2] = {a, b};
                    double p[3];
                    ASSERT_TRUE(kx_SurfacePt(surfs[0], uv, p));
                    best = std::min(best, q.Distance(gp_Pnt(p[0], p[1], p[2])));
                }
            EXPECT_LT(best, 1e-4);
        }
    }
}

// Bicubic patches over uneven breakpoints (u 0, 1, 3; v -1, 2) of
// x = u, y = v, z = u^3 / 10 + u v^2 / 5 - v^3 / 20 + 1, in an inch file:
// under the turned and moved matrix every point is 25.4 (R e + T); without
// it OpenCASCADE's surface is ours. (Its reader applies a 114's matrix
// twice, so it cannot judge the matrix here.)
TEST_F(IgesImportOcct, SplineSurfaceInInchesUnderAMatrixIsItsPolynomials) {
    const std::vector<double> tu = {0, 1, 3}, tv = {-1, 2};
    double c[4][4] = {}; // c[a][b] of u^a v^b
    c[3][0] = 0.1, c[1][2] = 0.2, c[0][3] = -0.05, c[0][0] = 1;
    const std::string p = kxtest::cubicSplineSurface114(tu, tv, c);
    const double a = 30 * M_PI / 180, b = 40 * M_PI / 180;
    const double R[3][3] = {{std::cos(b), -std::sin(b) * std::cos(a), std::sin(b) * std::sin(a)},
                            {std::sin(b), std::cos(b) * std::cos(a), -std::cos(b) * std::sin(a)},
                            {0, std::sin(a), std::cos(a)}};
    const double T[3] = {3, -2, 5};
    for (const bool turned : {true, false}) {
        SCOPED_TRACE(turned ? "under the matrix" : "without a matrix");
        kxtest::IgesEnt matrix{124, tiltedMatrix()};
        matrix.whole = true;
        kxtest::IgesEnt sf{114, p, "00000000", 0, turned ? 1 : 0};
        sf.whole = true;
        const std::string path = dir.write(
            "spline.igs",
            kxtest::igesFile({matrix, sf}, ",,,,,,32,38,6,308,15,,1.,1,2HIN,1,0.,,1E-6,10.,,,10,0,;"));
        ASSERT_EQ(readAfresh(path), 0);
        for (const auto &r : reports.items)
            EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1];
        const auto s = kxtest::objectsOfClass(model, KX_CLASS_SURFACE);
        ASSERT_EQ(s.size(), 1u);
        double worst = 0;
        for (double ua : {0.0, 0.2, 1.0 / 3, 0.5, 0.9, 1.0})
            for (double vb : {0.0, 0.3, 0.7, 1.0}) {
                const double uv[2] = {ua, vb}, u = 3 * ua, v = -1 + 3 * vb;
                const double e[3] = {u, v, 0.1 * u * u * u + 0.2 * u * v * v - 0.05 * v * v * v + 1};
                double q[3];
                ASSERT_TRUE(kx_SurfacePt(s[0], uv, q));
                for (int i = 0; i < 3; ++i) {
                    const double w = turned ? R[i][0] * e[0] + R[i][1] * e[1] + R[i][2] * e[2] + T[i] : e[i];
                    worst = std::max(worst, std::fabs(q[i] - 25.4 * w));
                }
            }
        EXPECT_LT(worst, 1e-9);
        if (turned) continue;
        const Transferred t = occtTransfer(path);
        ASSERT_EQ(t.faces.size(), 1u);
        const Handle(Geom_Surface) g = BRep_Tool::Surface(t.faces[0]);
        Standard_Real u0, u1, v0, v1;
        BRepTools::UVBounds(t.faces[0], u0, u1, v0, v1);
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; j <= 6; ++j) {
                const double uv[2] = {i / 6.0, j / 6.0};
                double q[3];
                ASSERT_TRUE(kx_SurfacePt(s[0], uv, q));
                const gp_Pnt o = g->Value(u0 + (u1 - u0) * uv[0], v0 + (v1 - v0) * uv[1]);
                EXPECT_LT(o.Distance(gp_Pnt(q[0], q[1], q[2])), 1e-9) << uv[0] << " " << uv[1];
            }
    }
}

// A bounded surface on a parabolic cylinder z = x^2 / 8 (x 0..4, y 0..2,
// quadratic in u): the boundary x 1..3, y 0.5..1.5 given by its model-space
// curves alone (TYPE 0: parabola arcs and lines, one arc written
// backwards) or with the parameter-space rectangle as well (TYPE 1, every
// preference), has the area of the closed form and of OpenCASCADE's face.
TEST_F(IgesImportOcct, BoundedSurfaceOnACurvedBaseHasItsArea) {
    const std::string dep = "00010000", uvDep = "00010500";
    const std::string base = "128,2,1,2,1,0,0,1,0,0,0.,0.,0.,1.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,1.,1.,"
                             "0.,0.,0.,2.,0.,0.,4.,0.,2.,0.,2.,0.,2.,2.,0.,4.,2.,2.,0.,1.,0.,1.;";
    auto line = [](double x0, double y0, double z0, double x1, double y1, double z1) {
        return "110," + num17(x0) + "," + num17(y0) + "," + num17(z0) + "," + num17(x1) + "," + num17(y1) +
               "," + num17(z1) + ";";
    };
    // x 1..3 at height y: the quadratic Bezier (1, y, 1/8) (2, y, 3/8) (3, y, 9/8).
    auto arc = [](double y, bool back) {
        const double x0 = back ? 3 : 1, x2 = back ? 1 : 3, z0 = back ? 1.125 : 0.125,
                     z2 = back ? 0.125 : 1.125;
        return "126,2,2,1,0,1,0,0.,0.,0.,1.,1.,1.,1.,1.,1.," + num17(x0) + "," + num17(y) + "," + num17(z0) +
               ",2.," + num17(y) + ",0.375," + num17(x2) + "," + num17(y) + "," + num17(z2) +
               ",0.,1.,0.,0.,0.;";
    };
    // The integral of sqrt(1 + (x / 4)^2) over x 1..3, times the height 1.
    auto F = [](double x) { return 2 * (x / 4 * std::sqrt(1 + x * x / 16) + std::asinh(x / 4)); };
    const double exact = F(3) - F(1);
    for (int type : {0, 1})
        for (int pref : {0, 1, 2, 3}) {
            if (type == 0 && pref) continue;
            SCOPED_TRACE("type " + std::to_string(type) + " preference " + std::to_string(pref));
            std::vector<kxtest::IgesEnt> ents = {
                {143, "143," + std::to_string(type) + ",3,1,5;"},
                {128, base, dep},
                {141,
                 "141," + std::to_string(type) + "," + std::to_string(pref) + ",3,1,7,1," +
                     (type ? "1,17;" : "0;"),
                 dep},
                {102, "102,4,9,11,13,15;", dep},
                {126, arc(0.5, false), dep},
                {110, line(3, 0.5, 1.125, 3, 1.5, 1.125), dep},
                {126, arc(1.5, true), dep},
                {110, line(1, 1.5, 0.125, 1, 0.5, 0.125), dep},
            };
            if (type)
                ents.insert(ents.end(), {{102, "102,4,19,21,23,25;", uvDep},
                                         {110, line(0.25, 0.25, 0, 0.75, 0.25, 0), uvDep},
                                         {110, line(0.75, 0.25, 0, 0.75, 0.75, 0), uvDep},
                                         {110, line(0.75, 0.75, 0, 0.25, 0.75, 0), uvDep},
                                         {110, line(0.25, 0.75, 0, 0.25, 0.25, 0), uvDep}});
            for (auto &e : ents)
                e.whole = true;
            const std::string path = dir.write(
                "bounded.igs", kxtest::igesFile(ents, "1H,,1H;" + std::string(11, ',') + "1.,2,2HMM;"));
            const Transferred t = occtTransfer(path);
            ASSERT_EQ(t.faces.size(), 1u);
            GProp_GProps g;
            BRepGProp::SurfaceProperties(t.faces[0], g);
            EXPECT_NEAR(g.Mass(), exact, 1e-6 * exact);
            ASSERT_EQ(readAfresh(path), 0);
            for (const auto &r : reports.items)
                EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1];
            std::vector<kx_OBJ> trims;
            for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
                if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) trims.push_back(o);
            ASSERT_EQ(trims.size(), 1u);
            EXPECT_EQ(kx_GetObjectError(trims[0]), 0);
            // The loop's box in (u, v) to the digits; the region inside
            // it to the accuracy of the triangulation.
            EXPECT_NEAR(boxArea(trims[0]), exact, 1e-6 * exact);
            EXPECT_NEAR(kxtest::trimmedArea(trims[0]), exact, 2e-4 * exact);
        }
}

namespace {

// A plane z = 1 bounded by a curve entity of each kind the plane takes:
// an L-shaped Copious Data polyline (form 12), an ellipse (104) and a
// parametric spline square (112). OpenCASCADE makes each a face; our
// trimmed plane has the face's area (to the triangulation's chords).
TEST_F(IgesImportOcct, PlaneBoundedByEachKindOfCurveHasTheFacesArea) {
    struct Case {
        const char *what;
        kxtest::IgesEnt curve;
    } cases[] = {
        {"polyline",
         {106, "106,2,7,0.,0.,1.,3.,0.,1.,3.,1.,1.,1.,1.,1.,1.,2.,1.,0.,2.,1.,0.,0.,1.;", "00010000", 12}},
        {"ellipse", {104, "104,1.,0.,4.,0.,0.,-4.,1.,2.,0.,2.,0.;", "00010000", 1}},
        {"spline",
         {112,
          "112,1,0,3,4,0.,1.,2.,3.,4.,0.,2.,0.,0.,0.,0.,0.,0.,1.,0.,0.,0.,2.,0.,0.,0.,0.,2.,0.,0.,1.,0.,0.,"
          "0.,2.,-2.,0.,0.,2.,0.,0.,0.,1.,0.,0.,0.,0.,0.,0.,0.,2.,-2.,0.,0.,1.,0.,0.,0.,0.,0.,0.,0.,0.,-2.,"
          "0.,0.,1.,0.,0.,0.;",
          "00010000"}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.curve.whole = true;
        kxtest::IgesEnt plane{108, "108,0.,0.,1.,1.,3,0.,0.,0.,0.;", "00000000", 1};
        const std::string path =
            dir.write("plane.igs", kxtest::igesFile({plane, c.curve}, "1H,,1H;" + std::string(11, ',') +
                                                                          "1.,2,2HMM,1,0.,,1.E-6;"));
        const Transferred t = occtTransfer(path);
        ASSERT_EQ(t.faces.size(), 1u);
        GProp_GProps g;
        BRepGProp::SurfaceProperties(t.faces[0], g);
        ASSERT_EQ(readAfresh(path), 0);
        for (const auto &r : reports.items)
            EXPECT_EQ(r[0], IGESMSG_GLOBAL) << r[1];
        std::vector<kx_OBJ> trims;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) trims.push_back(o);
        ASSERT_EQ(trims.size(), 1u);
        EXPECT_NEAR(kxtest::trimmedArea(trims[0]), g.Mass(), 0.02 * g.Mass());
    }
}

} // namespace
