// GoogleTest main of the model side's tests: no widgets and no display,
// only a core application in the C locale with the kernel started and its
// events routed to the documents.
#include "document/kernel_events.h"

#include <kxkernel/access.h>

#include <QCoreApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    kx_AccessInit(nullptr);
    InstallKernelCallbacks(nullptr);
    const int rc = RUN_ALL_TESTS();
    kx_AccessDone();
    return rc;
}
