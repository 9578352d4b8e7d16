// The program's help: a page of our own shipped beside the program (in its
// "help" folder) and opened with the desktop's handler for the file.
#pragma once

#include <QString>

// The help page: the first of its places that holds the file (beside the
// program, in the installed share folder, in the build tree); empty when
// none does.
QString ProgramHelpFile();

// Opens the help page (at a topic's anchor when one is given); says so in a
// message when it cannot be found or opened. False then.
bool ShowProgramHelp(const QString &topic = QString());
