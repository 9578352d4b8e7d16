// An empty STEP file we write, read by OpenCASCADE: the file parses and its
// model check holds no fail.
#include <gtest/gtest.h>

#include <Interface_CheckIterator.hxx>
#include <STEPControl_Reader.hxx>
#include <XSControl_WorkSession.hxx>

#include <string>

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

} // namespace
