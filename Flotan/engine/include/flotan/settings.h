// The settings file: its reader and writer, the search for the offset file it
// names, and the test whether the inputs differ from what was saved.
#pragma once

#include <string>
#include <vector>

#include "flotan/host.h"
#include "flotan/hull.h"

namespace flotan {

bool ReadSettingsFile(Hull& hull, FlotanHost& host, const std::string& path);
bool CheckOffsetFile(FlotanHost& host, std::string& path);
bool BrowseOffsetFile(FlotanHost& host, std::string& path);

// The 42 keys of a settings file, in the order they are written.
const std::vector<std::string>& SettingsKeys();

namespace Module1 {

// Writes the settings file (temporary file beside it, then renamed over).
// False with a description in *error when it could not be written.
bool WriteSettingsFile(const Hull& hull, FlotanHost& host, const std::string& path, std::string* error = nullptr);
bool SettingsChanged(const Hull& hull, FlotanHost& host);

} // namespace Module1

namespace texts {
inline constexpr const char* OffsetNotFound =
    "Could not find the offset file from the path given in the settings file. Would you like to find it "
    "yourself?";
inline constexpr const char* OffsetNotGiven =
    "Settings file contains no specification for an offsets file. Would you like to find it yourself?";
inline constexpr const char* QuitMethod = "Quit Method";
} // namespace texts

} // namespace flotan
