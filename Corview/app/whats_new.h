// Help/What's New: the program's own page of what changed in a version,
// shipped beside the program with its help page and shown in a window of
// the program.
#pragma once

#include <QString>

class QWidget;

// The page of what is new in a version (4 or 5): the file and the section
// in it, as a local URL text; empty when the file is not found.
QString WhatsNewHelpUrl(int version);

// Shows that page, at the version's section, in a window of the program as
// ShowProgramHelp shows the help. False when it cannot be shown.
bool ShowWhatsNewHelp(int version, QWidget *parent = nullptr, bool quiet = false, QString *error = nullptr);
