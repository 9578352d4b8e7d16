// An empty STEP file we write, read by OpenCASCADE: the file parses and its
// model check holds no fail.
#include <gtest/gtest.h>

#include <BRepGProp_Face.hxx>
#include <BRepTools.hxx>
#include <Interface_CheckIterator.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <XSControl_WorkSession.hxx>

#include <string>
#include <vector>

#include "exchange/dxf_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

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

} // namespace
