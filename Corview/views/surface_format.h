// The format the program's views draw with: a 2.1 compatibility context, no
// multisampling, a 24-bit depth buffer. Set as every window's default before
// the application object is made (the program, its tests and benchmarks).
#pragma once

#include <QSurfaceFormat>

inline void SetViewSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setSamples(0);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
}
