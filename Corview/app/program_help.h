// The program's help: a page of our own shipped beside the program (in its
// "help" folder) and shown in a window of the program.
#pragma once

#include <QString>

class QWidget;

// The help page: the first of its places that holds the file (beside the
// program, in the installed share folder, in the build tree); empty when
// none does.
QString ProgramHelpFile();

// Shows the help page (at a topic's anchor when one is given) in a window of
// the program that does not block it; says so, naming the file, when it
// cannot be found or read: in a message box, or only in *error for a quiet
// caller. False then.
bool ShowProgramHelp(const QString &topic = QString(), QWidget *parent = nullptr, bool quiet = false,
                     QString *error = nullptr);
