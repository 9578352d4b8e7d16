// Start-up shared by the benchmarks that run the modelling program's
// windows: the OpenGL format of its views and a quiet run.
#pragma once

#include "views/surface_format.h"
#include <platform/message_box.h>

#include <QSurfaceFormat>
#include <clocale>
#include <cstdio>

namespace benchgl {

// The format the program's views draw with, as every window's default.
inline void SetViewSurfaceFormat() { ::SetViewSurfaceFormat(); }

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
