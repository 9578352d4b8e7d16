/*
 * Hands both requests to Qt and returns its success flag.
 */
#include <platform/process.h>

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace platform {

bool StartProgram(const QString &program, const QStringList &arguments) {
    return QProcess::startDetached(program, arguments);
}

// fromLocalFile keeps a "#" in a file name part of the path.
bool OpenWithDesktop(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

} // namespace platform
