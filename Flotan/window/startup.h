// Start-up of the hydrostatics program: attaches to the running modelling
// program over automation and either shows the main window empty (ordinary
// start) or, with the single command-line word "MACRO", has the modelling
// program write the offset file of its active model and opens it.
#pragma once

#include <QStringList>

#include <memory>

namespace flotan {

class MainForm;

enum class StartResult {
    Running,   // the main window is shown
    Cancelled, // ended without a message (the save dialog was cancelled)
    Failed     // ended after telling the user why
};

// True when the arguments after the program name select macro mode.
bool IsMacroCommandLine(const QStringList &argsAfterProgram);

// Runs the start-up. On Running, form holds the shown main window.
StartResult StartUp(const QStringList &argsAfterProgram, std::unique_ptr<MainForm> &form);

} // namespace flotan
