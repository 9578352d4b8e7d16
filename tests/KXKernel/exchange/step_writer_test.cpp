// STEP AP203 writer: the header, the numbering of instances, the shape and
// product structure, the real UTC offset, and a failed open reported.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "exchange/dxf_support.h"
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
    EXPECT_NE(
        t.find("FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));\nENDSEC;\n\nDATA;\n#10 = CLOSED_SHELL('NONE',());\n"
               "#11 = MANIFOLD_SOLID_BREP('NONE', #10);\n"),
        std::string::npos);
    EXPECT_NE(t.find("#18 = UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-006),#17,"), std::string::npos);
    EXPECT_NE(t.find("#20 = SHAPE_REPRESENTATION( 'NONE', (#11), #19 );"), std::string::npos);
    EXPECT_NE(t.find("#21 = APPLICATION_CONTEXT"), std::string::npos);
    EXPECT_NE(t.find("#61 = SHAPE_DEFINITION_REPRESENTATION ( #60, #20 ) ;"), std::string::npos);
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

TEST_F(StepWriter, UnwritablePathIsReported) {
    SDAH none{0, nullptr};
    EXPECT_NE(kx_WriteSTEP(dir.file("missing/x.stp").c_str(), &none, 0, 0.0005, 0), 0);
}

} // namespace
