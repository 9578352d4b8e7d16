#include "app/whats_new.h"

#include <platform/message_box.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

QString WhatsNewFile() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString places[] = {
        dir + QStringLiteral("/help/whatsnew.html"),
        dir + QStringLiteral("/../share/vezrawin/help/whatsnew.html"),
        QStringLiteral(VEZRAWIN_BUILD_WHATSNEW),
    };
    for (const QString &p : places)
        if (QFileInfo(p).isFile()) return QFileInfo(p).canonicalFilePath();
    return {};
}

} // namespace

QString WhatsNewHelpUrl(int version) {
    const QString file = WhatsNewFile();
    if (file.isEmpty()) return {};
    QUrl url = QUrl::fromLocalFile(file);
    url.setFragment(version == 4 ? QStringLiteral("version-4") : QStringLiteral("version-5"));
    return url.toString();
}

bool ShowWhatsNewHelp(int version) {
    const QString url = WhatsNewHelpUrl(version);
    if (url.isEmpty()) {
        platform::MessageBox(QStringLiteral("The help file whatsnew.html was not found beside the program."));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl(url))) {
        platform::MessageBox(QStringLiteral("The help file %1 could not be opened.").arg(url));
        return false;
    }
    return true;
}
