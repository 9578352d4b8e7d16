/*
 * Finds the help page on disk and opens it in the program's own viewer; a missing page and a
 * viewer that fails both end in a warning box owned by the caller's window and a false return.
 */
#include "help_topics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <platform/file_viewer_dlg.h>

#include "message_boxes.h"

namespace flotan {

namespace {

// Static inside the function, so the string is built on first use, whatever order other static
// objects are initialised in.
QString &Folder() {
    static QString folder;
    return folder;
}

} // namespace

void SetHelpFolder(const QString &folder) { Folder() = folder; }

QString HelpFilePath() {
    const QString folder = Folder().isEmpty() ? QCoreApplication::applicationDirPath() : Folder();
    return QDir(folder).filePath(QString::fromLatin1(kHelpFileName));
}

bool ShowHelpTopics(QWidget *owner) {
    const QString path = HelpFilePath();
    if (!QFileInfo(path).isFile()) {
        ShowFlotanMessage(owner, "The help file " + QDir::toNativeSeparators(path) + " was not found.",
                          QMessageBox::Warning);
        return false;
    }
    QString error;
    if (!CFileViewerDlg::Show(path, CFileViewerDlg::kHtml, QStringLiteral("Flotan Help"), QString(), owner,
                              true, &error)) {
        ShowFlotanMessage(owner, error, QMessageBox::Warning);
        return false;
    }
    return true;
}

} // namespace flotan
