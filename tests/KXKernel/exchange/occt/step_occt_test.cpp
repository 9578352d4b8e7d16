// An empty STEP file we write, read by OpenCASCADE: the file parses and its
// model check holds no fail.
#include <gtest/gtest.h>

#include <BRepGProp_Face.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Surface.hxx>
#include <Interface_CheckIterator.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <XSControl_WorkSession.hxx>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"
#include "support/sweep_models.h"

namespace {

class StepOcct : public kxtest::KernelTest {
protected:
    kxtest::ScratchDir dir;
};

TEST_F(StepOcct, ReadsTheFileWeWrite) {
    const std::string path = dir.file("empty.stp");
    SDAH none{0, nullptr};
    ASSERT_EQ(kx_WriteSTEP(path.c_str(), &none, 0, 0.0005, 0), 0);
    STEPControl_Reader reader;
    ASSERT_EQ(reader.ReadFile(path.c_str()), IFSelect_RetDone);
    Interface_CheckIterator checks = reader.WS()->ModelCheckList();
    if (!checks.IsEmpty(Standard_True)) checks.Print(std::cout, reader.WS()->Model(), Standard_True);
    EXPECT_TRUE(checks.IsEmpty(Standard_True));
    reader.TransferRoots();
    // An empty export holds no shape.
    EXPECT_EQ(reader.NbShapes(), 0);
}

// A flat patch at z = 1 whose normal is +z, and the same patch with its
// orientation flag set (normal -z), written with their images in the
// mirror y = 0: every face OpenCASCADE reads has its normal where the
// model's is, and the image's normal is the mirror image of the patch's
// (a mirror in y leaves a z normal as it is).
TEST_F(StepOcct, FacesKeepTheSideTheirSurfacesNormalPointsTo) {
    for (int orient : {0, 1}) {
        SCOPED_TRACE(orient);
        kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
        for (const char *p : {"AbsPoint a 1 1 / 0 0 1 ;", "AbsPoint b 1 1 / 2 0 1 ;", "AbsPoint c 1 1 / 0 3 1 ;",
                              "AbsPoint d 1 1 / 2 3 1 ;"})
            ASSERT_NE(kx_CreateObjectFromSyntax(m, p, nullptr), nullptr);
        const std::string rec = "BSurf S 1 1 2x1 2x1 " + std::to_string(orient) + " / 1 1 2 { a b c d } ;";
        kx_OBJ S = kx_CreateObjectFromSyntax(m, rec.c_str(), nullptr);
        ASSERT_NE(S, nullptr);
        kx_SetModelUnits(m, 7);
        kx_SetModelSymmetry(m, 1, 0, 1, 0, 0, 0);
        const std::string path = dir.file("patch.stp");
        SDAH one{1, &S};
        ASSERT_EQ(kx_WriteSTEP(path.c_str(), &one, 1, 0.0005, 0), 0);
        STEPControl_Reader reader;
        ASSERT_EQ(reader.ReadFile(path.c_str()), IFSelect_RetDone);
        reader.TransferRoots();
        int faces = 0;
        for (TopExp_Explorer e(reader.OneShape(), TopAbs_FACE); e.More(); e.Next(), ++faces) {
            const TopoDS_Face F = TopoDS::Face(e.Current());
            double u0, u1, v0, v1;
            BRepTools::UVBounds(F, u0, u1, v0, v1);
            BRepGProp_Face g(F);
            gp_Pnt p;
            gp_Vec n;
            g.Normal((u0 + u1) / 2, (v0 + v1) / 2, p, n);
            n.Normalize();
            EXPECT_NEAR(p.Z(), 1, 1e-9) << faces;
            EXPECT_NEAR(n.Z(), orient ? -1 : 1, 1e-9) << "face at y = " << p.Y();
        }
        EXPECT_EQ(faces, 2);
        kx_DestroyModel(m);
    }
}

// Every surface type without an exact NURB form, as the sweep models hold
// them (one object a type), through the STEP writer in metres and in
// millimetres (coordinates written as they stand, the model in mm): the face
// OpenCASCADE reads lies within the writer's tolerance of the surface at
// four parameters a table interval (edges and poles included), or the
// writer answers 246 and names the surface. Every case that breaks the rule
// is printed.
TEST(StepOcctSweep, FacesWithoutAnExactFormAreWithinTheToleranceOrNamed) {
    kxtest::SweepModelsScope scope;
    kxtest::ScratchDir dir;
    std::vector<std::string> broken;
    int cases = 0;
    for (double scale : {1.0, 1000.0}) {
        std::set<int> seen;
        for (const std::string &file : kxtest::sweepModelFiles(
                 std::string(VESMAR_SOURCE_DIR), std::string(VESMAR_SOURCE_DIR) + "/tests/data")) {
            kx_MODEL m = kxtest::loadSweepModel(file, scale);
            if (!m) continue;
            kx_SetModelUnits(m, 7);
            const double tol = 5e-4 * kx_GetModelSize(m);
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
                const int type = kx_GetObjectType(o);
                if (seen.count(type) || kx_GetObjectClass(o) != KX_CLASS_SURFACE || type == KX_TYPE_TRIMSURF)
                    continue;
                if (!kx_ForceValidTable(o) || kx_GetObjectVis(o) < 0) continue;
                NURBSurface x;
                kx_InitializeNURBSurface(&x);
                const int exact = kx_IsSurfNURBExact(o, -1.0, &x);
                kx_DeallocateNURBSurface(&x);
                if (exact) continue;
                seen.insert(type);
                ++cases;
                const char *name = kx_GetObjectName(o);
                std::ostringstream tag;
                tag << kx_GetTypeName(type) << " " << (name ? name : "?") << " of "
                    << file.substr(file.rfind('/') + 1) << " at scale " << scale;
                const std::string path = dir.file("sweep.stp");
                SDAH one{1, &o};
                const int rc = kx_WriteSTEP(path.c_str(), &one, 0, tol, 0);
                if (rc != 0) {
                    char why[512] = "";
                    kx_GetSTEPWriteFailure(why, sizeof why);
                    if (rc != KX_ERR_SPECIFIED_TOLERANCE_NOT_MET || !name || !std::strstr(why, name))
                        broken.push_back(tag.str() + ": answered " + std::to_string(rc) + " (" + why + ")");
                    continue;
                }
                STEPControl_Reader reader;
                Handle(Geom_Surface) g;
                if (reader.ReadFile(path.c_str()) == IFSelect_RetDone && reader.TransferRoots() > 0) {
                    TopExp_Explorer e(reader.OneShape(), TopAbs_FACE);
                    if (e.More()) g = BRep_Tool::Surface(TopoDS::Face(e.Current()));
                }
                if (g.IsNull()) {
                    broken.push_back(tag.str() + ": answered 0 and no face reads back");
                    continue;
                }
                // The surface by its own evaluator at four steps a table interval.
                SDAH acc{1, &o};
                kx_AddModelAccObjs(m, &acc);
                int mu = 0, mv = 0;
                kx_GetSurfaceTable(o, &mu, &mv);
                const int nu = 4 * std::max(mu, 1), nv = 4 * std::max(mv, 1);
                kx::ScopedArray U(kx_ARRAY_REAL), V(kx_ARRAY_REAL), R(kx_ARRAY_REAL);
                kx_Redim(&U, 1, 0, nu);
                kx_Redim(&V, 1, 0, nv);
                for (int i = 0; i <= nu; ++i)
                    kx::A1(&U, i) = double(i) / nu;
                for (int j = 0; j <= nv; ++j)
                    kx::A1(&V, j) = double(j) / nv;
                kx_Redim(&R, 3, 0, nu, 0, nv, 1, 3);
                double worst = kx_Surface(o, &U, &V, 0, &R) ? 0.0 : HUGE_VAL;
                kx_RemoveModelAccObjs(m, &acc);
                // At the same parameters on the read surface's bounds first;
                // only a point farther off than the tolerance there is
                // projected (a face may run the other way).
                double u0, u1, v0, v1;
                g->Bounds(u0, u1, v0, v1);
                for (int i = 0; i <= nu && std::isfinite(worst); ++i)
                    for (int j = 0; j <= nv; ++j) {
                        const gp_Pnt q(kx::A3(&R, i, j, 1), kx::A3(&R, i, j, 2), kx::A3(&R, i, j, 3));
                        double d = q.Distance(g->Value(u0 + (u1 - u0) * i / nu, v0 + (v1 - v0) * j / nv));
                        if (d > tol) {
                            GeomAPI_ProjectPointOnSurf proj(q, g);
                            d = proj.NbPoints() > 0 ? proj.LowerDistance() : HUGE_VAL;
                        }
                        worst = std::max(worst, d);
                    }
                if (!(worst <= 1.01 * tol + 1e-9 * kx_GetModelSize(m))) {
                    std::ostringstream line;
                    line << tag.str() << ": written, read back " << worst << " off, tolerance " << tol;
                    broken.push_back(line.str());
                }
            }
            kx_DestroyModel(m);
        }
    }
    for (const std::string &b : broken)
        std::printf("%s\n", b.c_str());
    std::printf("%d cases, %zu break the rule\n", cases, broken.size());
    EXPECT_GT(cases, 5);
    EXPECT_TRUE(broken.empty());
}

} // namespace
