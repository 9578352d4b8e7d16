#include "app/program_help.h"

#include <platform/message_box.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

QString ProgramHelpFile() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString places[] = {
        dir + QStringLiteral("/help/vezrawin.html"),
        dir + QStringLiteral("/../share/vezrawin/help/vezrawin.html"),
        QStringLiteral(VEZRAWIN_BUILD_HELP),
    };
    for (const QString &p : places)
        if (QFileInfo(p).isFile()) return QFileInfo(p).canonicalFilePath();
    return {};
}

bool ShowProgramHelp(const QString &topic) {
    const QString file = ProgramHelpFile();
    if (file.isEmpty()) {
        platform::MessageBox(QStringLiteral("The help file vezrawin.html was not found beside the program."));
        return false;
    }
    QUrl url = QUrl::fromLocalFile(file);
    if (!topic.isEmpty()) url.setFragment(topic);
    if (!QDesktopServices::openUrl(url)) {
        platform::MessageBox(QStringLiteral("The help file %1 could not be opened.").arg(file));
        return false;
    }
    return true;
}
