// The program's object dialogs as the documents' edits see them: the
// generic dialog, the point dialog for the point-like objects, and the
// variable, formula and several-objects dialogs.
#pragma once

#include <functional>

// Installs the program's object dialogs for the documents' edits.
// interactive: false while nobody can answer a dialog (none: always true).
void InstallObjectDialogs(std::function<bool()> interactive = {});
