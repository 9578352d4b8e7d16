// Reading files whose names come from other files (point files, foil files,
// station and offsets files) as the kernel reads a file a user names:
// regular files only, opened without blocking on a FIFO or a device,
// every read checked and bounded by a size the caller gives. Appending to a
// log the same way: only to a regular file.
#ifndef KXKERNEL_BASE_REGULAR_FILE_H
#define KXKERNEL_BASE_REGULAR_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace kxb {

// Opens path for reading when it is a regular file (or a link to one); a
// FIFO, a device or a folder is refused before anything is read from it.
// With size, the file's size at the open. Null with errno set otherwise
// (EINVAL for a file that is not regular, EISDIR for a folder).
FILE *openRegularFile(const char *path, uint64_t *size = nullptr);

enum class FileRead {
    ok,
    cannotOpen, // missing, unreadable, or not a regular file
    tooLarge,   // more bytes than the caller allows
    readFailed, // a read error
    outOfMemory,
};

// Reads a whole regular file of at most maxBytes bytes into text (emptied
// first). A file that grows past the bound while it is read is refused as
// too large. Throws nothing.
FileRead readRegularFile(const char *path, uint64_t maxBytes, std::string &text) noexcept;

// Opens path for appending when it is a regular file, making it when it is
// missing: a symbolic link of its name is not followed (ELOOP), and a FIFO,
// a device or a folder is refused at once (EINVAL, EISDIR) instead of
// blocking or swallowing the text. Null with errno set otherwise.
FILE *openRegularForAppend(const char *path);

} // namespace kxb

#endif
