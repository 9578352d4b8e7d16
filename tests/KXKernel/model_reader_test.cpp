// Reading model text: header statements, records of every shape, forward
// references and placeholders, cycles, post lines, the read report of every
// error, and the failures of the read itself.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "kxkernel/formula.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "support/kernel_fixture.h"
#include "model_text_support.h"

using namespace kxtest;

namespace {

class ReaderTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        ReportLog::install();
    }
    void TearDown() override {
        kx_SetCallback(KXCB_READ_REPORT, nullptr);
        KernelTest::TearDown();
    }
};

const char *kHeader = "Vesmar 1.34 \nUnits: m kg\nSymmetry: \nView:  30.00 45.00 0\nPlaces: 3\n"
                      "Layers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF\n"
                      "DivMult: 1\nBeginModel;\n";

std::string modelText(const std::string &records, const std::string &tail = "EndModel;\n\n") {
    return kHeader + records + tail;
}

} // namespace

TEST_F(ReaderTest, ReadsHeaderAndPoints) {
    int ok = 0;
    kx_MODEL m = readText(modelText("AbsPoint p1 1 1 / 0 0 0 ;\nAbsPoint p2 3 1 L:4 \"a remark\" / 1 2.5 -3 ;\n"), &ok);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(ReportLog::all().empty()) << ReportLog::dump();
    EXPECT_STREQ(kx_GetModelApplication(m), "Vesmar");
    EXPECT_EQ(kx_GetModelUnits(m), KXU_M_KG);
    EXPECT_EQ(kx_GetModelPlaces(m), 3);
    EXPECT_DOUBLE_EQ(kx_GetModelLat(m), 30.0);
    kx_OBJ p2 = kx_GetObjectFromName(m, "p2");
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(kx_GetObjectColor(p2), 3);
    EXPECT_EQ(kx_GetObjectLayer(p2), 4);
    EXPECT_STREQ(kx_GetObjectRemark(p2), "a remark");
    double z = 0;
    kx_GetObjectReal(p2, 2, &z);
    EXPECT_DOUBLE_EQ(z, -3.0);
    EXPECT_EQ(kx_GetObjectFormatted(p2), 1);
}
