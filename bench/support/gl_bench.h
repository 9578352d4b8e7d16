// Start-up shared by the benchmarks that run the modelling program's
// windows: the OpenGL format of its views and a quiet run.
#pragma once

#include <platform/message_box.h>

#include <QSurfaceFormat>
#include <clocale>
#include <cstdio>

namespace benchgl {

// The format the program's views draw with (a 2.1 compatibility context,
// no multisampling, a 24-bit depth buffer) as every window's default; set
// before the application object is made.
inline void SetViewSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setSamples(0);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
}

// Numbers and times in the C locale, and every message box answered OK
// with its text on standard error.
inline void QuietRun() {
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    platform::SetMessageBoxHook([](const platform::MessageRecord &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return platform::IDOK;
    });
}

} // namespace benchgl
