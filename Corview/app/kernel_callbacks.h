// The handlers of the kernel's host callback slots.
#pragma once

// Installs the handlers in the order 0, 2, 1, 3, 4, 6, 7.
void InstallKernelCallbacks();
// The assertion box's text for a source file and line.
#include <QString>
QString AssertionText(const char *file, int line);
