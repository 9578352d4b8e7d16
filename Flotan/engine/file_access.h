// File access of the engine's readers and of the settings save: regular
// files only, opened without blocking, read up to a bound, with allocation
// failures turned into errors; and the temporary file of a save, with a name
// that always fits beside its target and leftovers removed by the next save.
#pragma once

#include <cstddef>
#include <string>

namespace flotan {

// Reads a whole regular file of at most maxBytes bytes. False with a
// description in error otherwise: the system's (file missing, no access),
// or ours for a device, a FIFO or a folder, a file over the bound, or no
// memory.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& data, std::string& error);

// 0 when path names a regular file that can be opened for reading, else the
// errno value of the failure (EISDIR for a folder, EINVAL for a device or a
// FIFO). Never blocks.
int CheckRegularFile(const std::string& path);

// Replaces path by text through a temporary file beside it (".~", a hash of
// the target's name, a dot and six random characters), locked while the
// save runs; leftovers of killed saves of the same target are removed after
// the rename. False with errno's description in error.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& error);

} // namespace flotan
