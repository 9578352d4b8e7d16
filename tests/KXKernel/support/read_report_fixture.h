// A started kernel with one model whose read reports are logged: the fixture
// of the model-text tests.
#ifndef KXKERNEL_TESTS_READ_REPORT_FIXTURE_H
#define KXKERNEL_TESTS_READ_REPORT_FIXTURE_H

#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

namespace kxtest {

class ReadReportTest : public KernelTest {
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

} // namespace kxtest

#endif
