// Help/What's New: the program's own page of what changed in a version,
// shipped beside the program with its help page and opened with the
// desktop's handler for the file.
#pragma once

#include <QString>

// The page of what is new in a version (4 or 5): the file and the section
// in it, as a local URL text; empty when the file is not found.
QString WhatsNewHelpUrl(int version);

// Opens that page; says so in a message when it cannot be found or opened.
// False then.
bool ShowWhatsNewHelp(int version);
