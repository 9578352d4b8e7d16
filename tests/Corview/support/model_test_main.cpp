// GoogleTest main of the model side's tests: no widgets and no display,
// only a core application in the C locale with the kernel started and its
// events routed to the documents.
#include "document/kernel_events.h"

#include <kxkernel/access.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // Settings and data in private folders of the run, never the user's own.
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    kx_AccessInit(nullptr);
    InstallKernelCallbacks(nullptr);
    const int rc = RUN_ALL_TESTS();
    kx_AccessDone();
    return rc;
}
