// The program settings kept in the application's profile: the start-up
// reading with its checks, and the write-back of the Program Options dialog.
// The values themselves are plain structs of the model side.
#pragma once

#include "document/program_settings.h"

#include <QString>
#include <functional>

namespace platform {
class Profile;
}

// The name of the profile's "Display" section.
QString DisplaySection();

// Reads every key in the documented order and applies the start-up checks;
// each check that replaces a value calls warn(text, icon flags).
void ReadProgramSettings(const platform::Profile &profile, ProgramSettings &s,
                         const std::function<void(const QString &, int)> &warn);

// Text conversion of a real kept in the profile: atof in the C locale.
double ProfileReal(const QString &text);

// The dialog's starting values from the settings.
ProgramOptions OptionsFromSettings(const ProgramSettings &s);
// Stores and writes each value that differs from the settings, in the
// documented order; true when anything was written.
bool ApplyProgramOptions(ProgramSettings &s, platform::Profile &profile, const ProgramOptions &o);
