// The handlers of the kernel's host callback slots.
#pragma once

// Installs the handlers in the order 0, 2, 1, 3, 4, 6, 7.
void InstallKernelCallbacks();
// The end of the program after the user answered No to an internal error:
// each changed model is written as an emergency copy first, then the
// program ends with exit code 3.
void EndAfterInternalError();
// The assertion box's text for a source file and line.
#include <QString>
QString AssertionText(const char *file, int line);
