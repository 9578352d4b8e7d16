// The modelling program started as a process on the test's session bus and
// X server, with its own settings folders, and a client attached to its
// running Application object by "Vesmar.Application".
#pragma once

#include <platform/automation.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>

namespace corview_test {

inline bool WaitUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QThread::msleep(50);
    return done();
}

// The environment of a program run in a folder: settings, data and the
// runtime folder below it, on the X server of the test.
inline QProcessEnvironment ProgramEnvironment(const QString &folder) {
    QDir(folder).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(folder + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

// Starts the program on a model and waits until its Application answers
// with an active model; the error of the last attempt otherwise.
inline platform::automation::Object StartAndAttach(QProcess &program, const QString &folder,
                                                   const QString &model, platform::automation::Error &e) {
    namespace pa = platform::automation;
    program.setProcessEnvironment(ProgramEnvironment(folder));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VEZRAWIN_PATH), {model});
    pa::Object app;
    if (!program.waitForStarted(120000)) {
        e = {pa::kErrCannotCreateObject, QStringLiteral("The program did not start.")};
        return app;
    }
    WaitUntil(
        [&] {
            app = pa::AttachRunning(QStringLiteral("Vesmar.Application"), e);
            if (e.IsSet()) return false;
            app.Get(QStringLiteral("ActiveModel"), e);
            return !e.IsSet();
        },
        120000);
    return app;
}

inline void StopProgram(QProcess &program) {
    if (program.state() == QProcess::NotRunning) return;
    program.terminate();
    if (!program.waitForFinished(120000)) program.kill();
    program.waitForFinished(120000);
}

} // namespace corview_test
