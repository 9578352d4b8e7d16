// Help Topics: the program's help page, kept beside the program, shown in
// a read-only window of the program (handed to the desktop, a page shows
// nothing where the desktop has no handler for it).
#pragma once

#include <QString>

class QWidget;

namespace flotan {

// The help page's file name, found in the program's folder.
inline constexpr const char *kHelpFileName = "flotan_help.html";

// The folder searched for the help page; the program's folder unless set
// (tests point it at the build's copy). An empty folder restores the
// program's folder.
void SetHelpFolder(const QString &folder);
QString HelpFilePath();

// Shows the help page in a window that leaves the program free (the one
// already showing it, when there is one); when the page is missing or
// cannot be read, says so in a message box owned by owner and returns
// false.
bool ShowHelpTopics(QWidget *owner);

} // namespace flotan
