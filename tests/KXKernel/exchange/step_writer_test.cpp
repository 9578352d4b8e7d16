// STEP AP203 writer: the header, the numbering of instances, the shape and
// product structure, the real UTC offset, and a failed open reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "exchange/dxf_support.h"
#include "exchange/iges_support.h"
#include "kxkernel/kxkernel.h"
#include "support/kernel_fixture.h"

namespace {

class StepWriter : public kxtest::KernelTest {
protected:
    kxtest::ScratchDir dir;
};

TEST_F(StepWriter, EmptyListWritesAWholeFile) {
    const std::string path = dir.file("hull.stp");
    SDAH none{0, nullptr};
    ASSERT_EQ(kx_WriteSTEP(path.c_str(), &none, 0, 0.0005, 0), 0);
    const std::string t = kxtest::readAll(path);
    EXPECT_EQ(
        t.rfind("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION (( 'STEP AP203'), '1');\nFILE_NAME ('hull.stp','",
                0),
        0u);
    EXPECT_NE(t.find("FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\n\nDATA;\n"
                     "#10 = (NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"),
              std::string::npos);
    EXPECT_NE(t.find("#16 = UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-006),#15,"), std::string::npos);
    // Without faces the representation holds no item.
    EXPECT_NE(t.find("#18 = SHAPE_REPRESENTATION( 'NONE', (), #17 );"), std::string::npos);
    EXPECT_NE(t.find("#19 = APPLICATION_CONTEXT"), std::string::npos);
    EXPECT_NE(t.find("#59 = SHAPE_DEFINITION_REPRESENTATION ( #58, #18 ) ;"), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 27), "\nENDSEC;\nEND-ISO-10303-21;\n");
    // The UTC offset is the real one.
    const std::time_t now = std::time(nullptr);
    std::tm lt;
    localtime_r(&now, &lt);
    const long a = lt.tm_gmtoff < 0 ? -lt.tm_gmtoff : lt.tm_gmtoff;
    const std::string sense = lt.tm_gmtoff > 0 ? ".AHEAD." : lt.tm_gmtoff < 0 ? ".BEHIND." : ".EXACT.";
    EXPECT_NE(t.find("COORDINATED_UNIVERSAL_TIME_OFFSET ( " + std::to_string(a / 3600) + ", " +
                     std::to_string(a % 3600 / 60) + ", " + sense + " );"),
              std::string::npos);
}

// A file name is written as a STEP string of printable ASCII on the header's
// one line: quotes doubled, characters beyond ASCII in the \X2\ form, a line
// break as '_' (as in the IGES header).
TEST_F(StepWriter, FileNameWithOddCharactersStaysAStepString) {
    const std::string path = dir.file("caf\xc3\xa9 \xe2\x82\xac\nx'y.stp");
    SDAH none{0, nullptr};
    ASSERT_EQ(kx_WriteSTEP(path.c_str(), &none, 0, 0.0005, 0), 0);
    const std::string t = kxtest::readAll(path);
    EXPECT_NE(t.find("\nFILE_NAME ('caf\\X2\\00E9\\X0\\ \\X2\\20AC\\X0\\_x''y.stp','"), std::string::npos)
        << t.substr(0, 200);
    const auto odd = std::find_if(t.begin(), t.end(), [](char c) { return c != '\n' && (c < 0x20 || c >= 0x7F); });
    EXPECT_TRUE(odd == t.end()) << "a character " << int(static_cast<unsigned char>(*odd)) << " at "
                                << (odd - t.begin());
}

size_t count(const std::string &t, const std::string &what) {
    size_t n = 0;
    for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(StepWriter, RationalSurfaceFaceHasRationalBoundsAndRealSenses) {
    ASSERT_NE(kxtest::addQuarterCylinder(model), nullptr);
    // Metres: coordinates are written in millimetres.
    kx_SetModelUnits(model, 2);
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, kx_GetObjectFromName(model, "cylA"));
    const std::string path = dir.file("cyl.stp");
    ASSERT_EQ(kx_WriteSTEP(path.c_str(), &list, 0, 0.0005, 0), 0);
    kx_RedimSDAH(&list, 0);
    const std::string t = kxtest::readAll(path);
    EXPECT_NE(t.find("#10 = CARTESIAN_POINT('PT10',(12000.,0.,0.));"), std::string::npos) << t;
    EXPECT_NE(t.find("RATIONAL_B_SPLINE_SURFACE(((1.,1.),(0.7071067811865476,0.7071067811865476),(1.,1.)))"),
              std::string::npos);
    // The two boundaries along u carry the weights; the straight ones do not.
    EXPECT_EQ(count(t, "RATIONAL_B_SPLINE_CURVE((1.,0.7071067811865476,1.))"), 2u);
    EXPECT_EQ(count(t, "B_SPLINE_CURVE_WITH_KNOTS ( 'NONE', 1,"), 2u);
    EXPECT_EQ(count(t, "ORIENTED_EDGE('NONE',*,*,#"), 4u);
    EXPECT_EQ(count(t, ",.T.);"), 2u);
    EXPECT_EQ(count(t, ",.F.);"), 2u);
    EXPECT_EQ(count(t, "ADVANCED_FACE('NONE'"), 1u);
    EXPECT_NE(t.find("MANIFOLD_SURFACE_SHAPE_REPRESENTATION"), std::string::npos);
}

// A surface with an interior knot each way, quadratic in u over the knots
// 0, 0, 0, 0.25, 1, 1, 1 and linear in v over 0, 0, 0.5, 1, 1: every knot
// list is written as its distinct values and their multiplicities, the
// surface's and its boundaries', and the net row by row.
TEST_F(StepWriter, KnotRunsAndTheNetOfASurfaceWithInteriorKnots) {
    NURBSurface q;
    kx_InitializeNURBSurface(&q);
    q.uOrder = 3;
    q.vOrder = 2;
    q.nvu = 4;
    q.nvv = 3;
    kx_Redim(&q.uKnots, 1, 1, 7);
    kx_Redim(&q.vKnots, 1, 1, 5);
    const double uk[7] = {0, 0, 0, 0.25, 1, 1, 1}, vk[5] = {0, 0, 0.5, 1, 1};
    for (int i = 0; i < 7; ++i)
        kx::A1(&q.uKnots, i + 1) = uk[i];
    for (int i = 0; i < 5; ++i)
        kx::A1(&q.vKnots, i + 1) = vk[i];
    kx_Redim(&q.ctrlNet, 3, 1, 4, 1, 3, 0, 3);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 3; ++j) {
            kx::A3(&q.ctrlNet, i, j, 0) = 1.0;
            kx::A3(&q.ctrlNet, i, j, 1) = i;
            kx::A3(&q.ctrlNet, i, j, 2) = j;
            kx::A3(&q.ctrlNet, i, j, 3) = 0.1 * i * j;
        }
    q.unif_wts = 1;
    kx_OBJ o = kx_NURBSurfAddToModel(model, &q, 0, "knots");
    kx_DeallocateNURBSurface(&q);
    ASSERT_NE(o, nullptr);
    SDAH list{0, nullptr};
    kx_AppendToSDAH(&list, o);
    const std::string path = dir.file("knots.stp");
    ASSERT_EQ(kx_WriteSTEP(path.c_str(), &list, 0, 0.0005, 0), 0);
    kx_RedimSDAH(&list, 0);
    const std::string t = kxtest::readAll(path);
    EXPECT_NE(t.find("B_SPLINE_SURFACE_WITH_KNOTS((3,1,3),(2,1,2),(0.,0.25,1.),(0.,0.5,1.),.UNSPECIFIED.)"),
              std::string::npos)
        << t;
    EXPECT_EQ(count(t, "), .UNSPECIFIED., .F., .F.,\n   (3,1,3),(0.,0.25,1.),.UNSPECIFIED.);"), 2u);
    EXPECT_EQ(count(t, "), .UNSPECIFIED., .F., .F.,\n   (2,1,2),(0.,0.5,1.),.UNSPECIFIED.);"), 2u);
    // The net: four rows of three points, numbered as they were written.
    const size_t at = t.find("B_SPLINE_SURFACE(2, 1, ((");
    ASSERT_NE(at, std::string::npos);
    int first = 0;
    ASSERT_EQ(std::sscanf(t.c_str() + at + 25, "#%d", &first), 1);
    std::string net = "((";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            net += "#" + std::to_string(first + 3 * i + j) + (j < 2 ? "," : i < 3 ? "),(" : "))");
    EXPECT_EQ(t.compare(at + 23, net.size(), net), 0) << t.substr(at, 120);
    // The point of row 2, column 3 (x 2, y 3).
    EXPECT_NE(t.find("#" + std::to_string(first + 5) + " = CARTESIAN_POINT('PT" + std::to_string(first + 5) +
                     "',(2.,3.,0.6"),
              std::string::npos);
}

TEST_F(StepWriter, UnwritablePathIsReported) {
    SDAH none{0, nullptr};
    EXPECT_NE(kx_WriteSTEP(dir.file("missing/x.stp").c_str(), &none, 0, 0.0005, 0), 0);
}

} // namespace
