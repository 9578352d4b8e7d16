// File access of the model readers and the model save: regular files only,
// opened without blocking on a FIFO or a device, and the temporary files of
// a save, named so that they always fit beside their target and so that the
// leftovers of a save that was killed are found and removed by the next one.
#ifndef KXKERNEL_MODELFILE_FILE_ACCESS_H
#define KXKERNEL_MODELFILE_FILE_ACCESS_H

#include <cstdio>
#include <string>

namespace kxr {

// Opens path for reading when it is a regular file (or a link to one). The
// open does not block: a FIFO or a device is refused before anything is
// read from it. Null with errno set otherwise (EINVAL for a file that is
// not regular).
FILE *openRegularFile(const char *path);

// A temporary file beside a target: ".~" followed by a hash of the target's
// name, a dot and six random characters (25 bytes whatever the target's
// name). The open file holds an exclusive lock for as long as it exists, so
// that a temporary of a save still running is never taken for a leftover.
class TempBeside {
public:
    explicit TempBeside(const std::string &target);
    ~TempBeside();
    TempBeside(const TempBeside &) = delete;
    TempBeside &operator=(const TempBeside &) = delete;

    // The descriptor of the open temporary file, -1 when it could not be
    // created (errno tells why).
    int fd() const { return fd_; }
    const std::string &path() const { return path_; }
    // Renames the temporary over the target; the descriptor stays open (and
    // locked) until destruction. False with errno set on failure. Without a
    // commit the temporary is removed at destruction.
    bool commit();

private:
    std::string target_;
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Removes the leftover temporaries of target: the files of its pattern that
// no running save holds locked.
void removeStaleTemporaries(const std::string &target);

} // namespace kxr

#endif
