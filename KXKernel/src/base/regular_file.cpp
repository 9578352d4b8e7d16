// Regular-file opens, bounded whole-file reads and appends to regular files.
#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace kxb {

FILE *openRegularFile(const char *path, uint64_t *size) {
    if (size) *size = 0;
    if (!path) {
        errno = EINVAL;
        return nullptr;
    }
    // O_NONBLOCK stops the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    // The check uses the open descriptor, so it applies to the very file that will be read, even
    // if the path is changed meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // st starts zeroed, so a failed fstat reports EINVAL.
        const int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = e;
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Nonblocking mode was needed only for the open.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *f = ::fdopen(fd, "rb");
    if (!f) {
        // Saved because close may change errno.
        const int e = errno;
        ::close(fd);
        errno = e;
        return nullptr;
    }
    if (size) *size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    return f;
}

FileRead readRegularFile(const char *path, uint64_t maxBytes, std::string &text) noexcept {
    text.clear();
    uint64_t size = 0;
    std::unique_ptr<FILE, int (*)(FILE *)> f(openRegularFile(path, &size), &std::fclose);
    if (!f) return FileRead::cannotOpen;
    if (size > maxBytes) return FileRead::tooLarge;
    try {
        // The size is already known to be within maxBytes, which bounds this reservation.
        text.reserve(size_t(size));
        char buf[65536];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
            // With maxBytes 100000, a first block of 65536 fits; a second full one would make
            // 131072 and is refused.
            if (text.size() + got > maxBytes) {
                text.clear();
                return FileRead::tooLarge;
            }
            text.append(buf, got);
        }
    } catch (...) { // allocation failure
        // The swap also releases the capacity, which clear would keep.
        std::string().swap(text);
        return FileRead::outOfMemory;
    }
    // fread returns 0 for both end of file and error.
    if (std::ferror(f.get())) {
        text.clear();
        return FileRead::readFailed;
    }
    return FileRead::ok;
}

FILE *openRegularForAppend(const char *path) {
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    // O_NONBLOCK keeps the open of a FIFO without a reader from waiting for
    // one; a regular file ignores it.
    const int fd =
        ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = e;
        return nullptr;
    }
    FILE *f = ::fdopen(fd, "a");
    if (!f) {
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

} // namespace kxb
