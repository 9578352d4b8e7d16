/*
 * Looks for the What's New page on disk and either returns its local URL, with the version's
 * section as the fragment, or opens it at that section in the file viewer. Each call searches
 * again, and a version other than 4 gets the section version-5.
 */
#include "app/whats_new.h"

#include <platform/file_viewer_dlg.h>
#include <platform/message_box.h>

#include <QCoreApplication>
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
    // The first regular file found wins, so a page beside the program goes before the path set at
    // build time; canonicalFilePath also resolves the ".." and symbolic links.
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

bool ShowWhatsNewHelp(int version, QWidget *parent, bool quiet, QString *error) {
    const QString file = WhatsNewFile();
    if (file.isEmpty()) {
        const QString text = QStringLiteral("The help file whatsnew.html was not found beside the program.");
        if (error) *error = text;
        if (!quiet) platform::MessageBox(text);
        return false;
    }
    return CFileViewerDlg::Show(file, CFileViewerDlg::kHtml, QStringLiteral("What's New"),
                                version == 4 ? QStringLiteral("version-4") : QStringLiteral("version-5"),
                                parent, quiet, error);
}
