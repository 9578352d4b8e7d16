// Regular-file reads and the replacing save of the engine's files.
#include "file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace flotan {

namespace {

// The type is checked on the open descriptor, not on the path, so the file judged is the one the
// caller goes on to read. O_NONBLOCK keeps the open of a FIFO without a writer from waiting. On
// success the caller must close the descriptor; on -1 nothing stays open and errno holds the
// reason.
int OpenRegular(const std::string& path, struct stat& st)
{
    // Zeroed so that a failed fstat leaves a mode of 0, which is no folder and gives EINVAL below.
    st = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = e;
        return -1;
    }
    return fd;
}

// The slash stays with the folder, so folder + name is the path again: "a/b.txt" gives "a/" and
// "b.txt", while "b.txt" gives an empty folder.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".~" and a 64-bit FNV-1a hash of the target's own name, then a dot.
std::string TempPrefix(const std::string& name)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string s = ".~";
    // Sixteen digits with leading zeros kept make the prefix 19 characters long, and a temporary's
    // name 25, however long the target's name is.
    for (int shift = 60; shift >= 0; shift -= 4) s += kHex[(h >> shift) & 15];
    return s + ".";
}

// Shared by the mkostemp template and the length test of the cleanup, which must agree.
constexpr size_t kRandomPart = 6;

// Best effort: a folder or an entry that cannot be opened is passed over without an error, because
// the save has already succeeded when this runs.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strlen(e->d_name) != prefix.size() + kRandomPart ||
            std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const std::string path = folder + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st;
        // A temporary still locked belongs to a save that is running.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

int CheckRegularFile(const std::string& path)
{
    struct stat st;
    const int fd = OpenRegular(path, st);
    // 0 means success to the caller, so a failure must never return it.
    if (fd < 0) return errno ? errno : EINVAL;
    ::close(fd);
    return 0;
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& data, std::string& error)
{
    struct stat st;
    errno = 0;
    const int fd = OpenRegular(path, st);
    if (fd < 0) {
        error = errno == EINVAL ? path + " is not a regular file" : std::strerror(errno ? errno : ENOENT);
        return false;
    }
    // Refused before the reserve below, so an oversized file costs no memory. A file of exactly
    // maxBytes passes.
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    try {
        data.clear();
        data.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buf, sizeof buf);
            if (got < 0) {
                if (errno == EINTR) continue;
                error = std::strerror(errno);
                ::close(fd);
                return false;
            }
            if (got == 0) break;
            // A file that grows while it is read is still held to the bound.
            if (data.size() + static_cast<size_t>(got) > maxBytes) {
                error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
                ::close(fd);
                return false;
            }
            data.append(buf, static_cast<size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        ::close(fd);
        // Swapping with an empty string gives the memory back; clear() would keep the capacity.
        std::string().swap(data);
        error = "Out of memory";
        return false;
    }
    ::close(fd);
    return true;
}

bool ReplaceFile(const std::string& path, const std::string& text, std::string& error)
{
    // A FIFO, a device or a socket there is refused by name, never
    // replaced by the file.
    struct stat target;
    // A missing target passes, as a first save needs. A folder passes too and is refused by the
    // rename.
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        error = path + " is " +
                (S_ISFIFO(target.st_mode)                               ? "a FIFO"
                 : S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode) ? "a device"
                                                                        : "not a regular file") +
                ", not a file that can be written";
        return false;
    }
    std::string folder, name;
    SplitPath(path, folder, name);
    const std::string prefix = TempPrefix(name);
    // The temporary lies in the target's own folder because rename does not work across file
    // systems.
    std::string tmp = folder + prefix + std::string(kRandomPart, 'X');
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    // err is passed by value, so the errno of the failed call is saved before unlink and close can
    // change it.
    auto fail = [&](int err, bool created) {
        if (created) ::unlink(tmp.c_str());
        if (fd >= 0) ::close(fd);
        error = std::strerror(err);
        return false;
    };
    if (fd < 0) return fail(errno, false);
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    size_t done = 0;
    // write may take fewer bytes than asked, so each round goes on from done. Empty text skips the
    // loop and saves an empty file.
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return fail(errno, true);
        }
        done += static_cast<size_t>(w);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(fd) != 0) return fail(errno, true);
    // mkostemp creates the file private; give it the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Until this succeeds the target keeps its old content; readers then find either the old file
    // or the whole new one.
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno, true);
    // The lock is held until here, so another save never takes this
    // temporary for a leftover.
    ::close(fd);
    RemoveStaleTemporaries(folder, prefix);
    return true;
}

} // namespace flotan
