// Regular-file opens of the readers and the temporary files of the save.
#include "modelfile/file_access.h"

#include "base/regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kxr {

namespace {

// The folder part (with its slash, empty for the current folder) and the
// last component of a path.
void splitPath(const std::string &path, std::string &folder, std::string &name) {
    const size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".~" and a 64-bit FNV-1a hash of the target's own name in hexadecimal.
std::string tempPrefix(const std::string &name) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string s = ".~";
    for (int shift = 60; shift >= 0; shift -= 4)
        s += kHex[(h >> shift) & 15];
    return s + ".";
}

constexpr size_t kRandomPart = 6;

} // namespace

FILE *openRegularFile(const char *path) { return kxb::openRegularFile(path); }

TempBeside::TempBeside(const std::string &target) : target_(target) {
    std::string folder, name;
    splitPath(target, folder, name);
    path_ = folder + tempPrefix(name) + std::string(kRandomPart, 'X');
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) return;
    // A fresh file nobody else knows of: the lock can only fail where the
    // file system has no locks, and the save then goes on without it.
    (void)::flock(fd_, LOCK_EX | LOCK_NB);
}

TempBeside::~TempBeside() {
    const int e = errno;
    if (fd_ >= 0) {
        if (!committed_) ::unlink(path_.c_str());
        ::close(fd_);
    }
    errno = e;
}

bool TempBeside::commit() {
    if (::rename(path_.c_str(), target_.c_str()) != 0) return false;
    committed_ = true;
    return true;
}

void removeStaleTemporaries(const std::string &target) {
    std::string folder, name;
    splitPath(target, folder, name);
    const std::string prefix = tempPrefix(name);
    DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent *e = ::readdir(dir)) {
        const size_t len = std::strlen(e->d_name);
        if (len != prefix.size() + kRandomPart || std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const std::string path = folder + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st;
        // Only a regular file that no running save holds locked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace kxr
