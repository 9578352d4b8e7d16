// GoogleTest main for the suites that need a QApplication: the test list
// is answered before the application exists (test discovery at build time
// has no display), then the application is made in the C locale, with the
// settings, toolbar layouts and the crash marker in private folders of the
// run (never the user's own).
#include "views/surface_format.h"
#include <QApplication>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    SetViewSurfaceFormat();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    return RUN_ALL_TESTS();
}
