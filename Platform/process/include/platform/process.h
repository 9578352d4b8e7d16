// Starting programs and opening documents with the desktop's handler.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starts a program detached with the given arguments (no shell); false
// when it cannot be started.
bool StartProgram(const QString &program, const QStringList &arguments);
// Opens a file (a text report, a help file) with the desktop's handler.
bool OpenWithDesktop(const QString &path);

} // namespace platform
