// STEP AP203 writer: the header, the numbering of instances, the shape and
// product structure, the real UTC offset, and a failed open reported.
#include <gtest/gtest.h>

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

TEST_F(StepWriter, UnwritablePathIsReported) {
    SDAH none{0, nullptr};
    EXPECT_NE(kx_WriteSTEP(dir.file("missing/x.stp").c_str(), &none, 0, 0.0005, 0), 0);
}

} // namespace
