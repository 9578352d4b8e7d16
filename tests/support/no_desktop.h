// A desktop without a handler for files, as on a machine with no desktop
// session: while a NoDesktopHandler lives, no opener (xdg-open, a browser)
// can be found, so a file handed to the desktop shows nothing.
#pragma once

#include <QByteArray>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QtGlobal>

class NoDesktopHandler {
public:
    NoDesktopHandler() {
        for (Saved &s : m_saved) {
            s.had = qEnvironmentVariableIsSet(s.name);
            s.value = qgetenv(s.name);
        }
        qputenv("PATH", m_empty.path().toLocal8Bit());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
    ~NoDesktopHandler() {
        for (const Saved &s : m_saved)
            s.had ? qputenv(s.name, s.value) : qunsetenv(s.name);
    }
    NoDesktopHandler(const NoDesktopHandler &) = delete;
    NoDesktopHandler &operator=(const NoDesktopHandler &) = delete;

private:
    struct Saved {
        const char *name;
        bool had = false;
        QByteArray value;
    };
    Saved m_saved[3] = {{"PATH", false, {}}, {"BROWSER", false, {}}, {"DEFAULT_BROWSER", false, {}}};
    QTemporaryDir m_empty;
};
