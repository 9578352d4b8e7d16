// Start-up of the hydrostatics program: attaches to the running modelling
// program over automation and either shows the main window empty (ordinary
// start) or, with the single command-line word "MACRO", has the modelling
// program write the offset file of its active model and opens it.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace flotan {

class MainForm;

enum class StartResult {
    Running,   // the main window is shown
    Cancelled, // ended without a message (the save dialog was cancelled)
    Failed     // ended after telling the user why
};

// The usage text of the program.
QString UsageText();
// What is answered before the application is made, without a display:
// when the command line asks for help (--help, -h, /?), writes the usage to
// standard output and returns 0; without a display to show windows on,
// writes why to standard error and returns 1; otherwise -1 (start).
int AnswerBeforeApplication(int argc, char **argv);
// False on a platform that shows no window (offscreen, minimal): a box
// there would wait for a click no one can give.
bool CanShowMessageBoxes();

// True when the arguments after the program name select macro mode.
bool IsMacroCommandLine(const QStringList &argsAfterProgram);

// Runs the start-up. On Running, form holds the shown main window.
StartResult StartUp(const QStringList &argsAfterProgram, std::unique_ptr<MainForm> &form);

} // namespace flotan
