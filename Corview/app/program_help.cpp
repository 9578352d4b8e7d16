/*
 * Looks for the help page in three fixed places and shows the first one found in the file viewer,
 * or reports that it is missing.
 */
#include "app/program_help.h"

#include <platform/file_viewer_dlg.h>
#include <platform/message_box.h>

#include <QCoreApplication>
#include <QFileInfo>

QString ProgramHelpFile() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString places[] = {
        dir + QStringLiteral("/help/vezrawin.html"),
        dir + QStringLiteral("/../share/vezrawin/help/vezrawin.html"),
        QStringLiteral(VEZRAWIN_BUILD_HELP),
    };
    // isFile refuses a folder of that name, and the canonical path drops the ".." of the second
    // place.
    for (const QString &p : places)
        if (QFileInfo(p).isFile()) return QFileInfo(p).canonicalFilePath();
    return {};
}

bool ShowProgramHelp(const QString &topic, QWidget *parent, bool quiet, QString *error) {
    const QString file = ProgramHelpFile();
    if (file.isEmpty()) {
        const QString text = QStringLiteral("The help file vezrawin.html was not found beside the program.");
        // The caller gets the text even when a message box follows.
        if (error) *error = text;
        if (!quiet) platform::MessageBox(text);
        return false;
    }
    return CFileViewerDlg::Show(file, CFileViewerDlg::kHtml, QStringLiteral("Help"), topic, parent, quiet,
                                error);
}
