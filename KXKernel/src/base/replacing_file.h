// Writing a file by replacing it: the new text goes to a temporary file
// beside the target and is renamed over it once every write has succeeded.
// The target is never opened, so a FIFO or a device there cannot block or
// swallow the text, a symbolic link there is replaced rather than followed,
// and a failed write (a full disk) leaves the old file whole.
//
// Temporary names are recognisable: ".~" followed by a hash of the target's
// name, a dot and six random characters (25 bytes whatever the target's
// name). The open temporary holds an exclusive lock, so that the temporary of
// a write still running is never taken for the leftover of a killed one.
#ifndef KXKERNEL_BASE_REPLACING_FILE_H
#define KXKERNEL_BASE_REPLACING_FILE_H

#include <cstdio>
#include <string>

namespace kxb {

// A locked temporary file beside a target.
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

// The name prefix of target's temporaries (its folder included).
std::string temporaryPrefix(const std::string &target);

// Removes the leftover temporaries of target: the files of its pattern that
// no running write holds locked.
void removeStaleTemporaries(const std::string &target);

// A text file written by replacement. open() gives the stream to write to;
// commit() flushes it to disk and renames it over the target, removing the
// leftovers of earlier killed writes. Destroyed without a commit, the
// temporary is removed and the target stays as it was.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Null with errno set when the temporary cannot be made or the target
    // exists and is not a regular file (EINVAL) or is a folder (EISDIR).
    FILE *open();
    // False with errno set when a write, the flush or the rename failed.
    bool commit();
    // errno of the first failure, 0 when none.
    int error() const { return errno_; }

private:
    std::string target_;
    TempBeside *temp_ = nullptr;
    FILE *stream_ = nullptr;
    int errno_ = 0;
};

// Writes bytes to path by replacement. False with errno set on failure.
bool writeFileReplacing(const char *path, const std::string &bytes);

} // namespace kxb

#endif
