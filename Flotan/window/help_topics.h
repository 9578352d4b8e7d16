// Help Topics: the program's help page, kept beside the program, opened
// with the desktop's handler for HTML files.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace flotan {

// The help page's file name, found in the program's folder.
inline constexpr const char *kHelpFileName = "flotan_help.html";

// The folder searched for the help page; the program's folder unless set
// (tests point it at the build's copy). An empty folder restores the
// program's folder.
void SetHelpFolder(const QString &folder);
QString HelpFilePath();

// What opens the page; QDesktopServices::openUrl unless replaced (tests).
using HelpOpener = std::function<bool(const QUrl &)>;
void SetHelpOpener(HelpOpener opener);

// Opens the help page; when it is missing or the desktop cannot open it,
// says so in a message box owned by owner and returns false.
bool ShowHelpTopics(QWidget *owner);

} // namespace flotan
