#include "help_topics.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "message_boxes.h"

namespace flotan {

namespace {

QString &Folder() {
    static QString folder;
    return folder;
}

HelpOpener &Opener() {
    static HelpOpener opener;
    return opener;
}

} // namespace

void SetHelpFolder(const QString &folder) { Folder() = folder; }

QString HelpFilePath() {
    const QString folder = Folder().isEmpty() ? QCoreApplication::applicationDirPath() : Folder();
    return QDir(folder).filePath(QString::fromLatin1(kHelpFileName));
}

void SetHelpOpener(HelpOpener opener) { Opener() = std::move(opener); }

bool ShowHelpTopics(QWidget *owner) {
    const QString path = HelpFilePath();
    const QFileInfo info(path);
    if (!info.isFile()) {
        ShowFlotanMessage(owner, "The help file " + QDir::toNativeSeparators(path) + " was not found.",
                          QMessageBox::Warning);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        ShowFlotanMessage(owner, "The help file " + QDir::toNativeSeparators(path) + " could not be opened.",
                          QMessageBox::Warning);
    return opened;
}

} // namespace flotan
