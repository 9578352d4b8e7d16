// Temporary files beside their targets and writes by replacement.
#include "base/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace kxb {

namespace {

// The folder part (with its slash, empty for the current folder) and the
// last component of a path.
void splitPath(const std::string &path, std::string &folder, std::string &name) {
    const size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".~" and a 64-bit FNV-1a hash of the target's own name in hexadecimal.
std::string namePrefix(const std::string &name) {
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

std::string temporaryPrefix(const std::string &target) {
    std::string folder, name;
    splitPath(target, folder, name);
    return folder + namePrefix(name);
}

TempBeside::TempBeside(const std::string &target) : target_(target) {
    // Another write of the same target clears the temporaries nobody holds
    // locked; between its making and its locking a fresh file is one of
    // them. A file taken away so (its lock held elsewhere, or gone when the
    // lock is had) is left to that write, and another one is made. Where the
    // file system has no locks the write goes on without one.
    for (int attempt = 0; attempt < 64; ++attempt) {
        path_ = temporaryPrefix(target) + std::string(kRandomPart, 'X');
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) return;
        struct stat st;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            if (::fstat(fd_, &st) != 0 || st.st_nlink > 0) return;
        } else if (errno != EWOULDBLOCK) {
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
    errno = EEXIST;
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
    const std::string prefix = namePrefix(name);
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
        // Only a regular file that no running write holds locked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {}

ReplacingFile::~ReplacingFile() {
    const int e = errno;
    if (stream_) std::fclose(stream_);
    delete temp_;
    errno = e;
}

FILE *ReplacingFile::open() {
    if (stream_) return stream_;
    struct stat st;
    if (target_.empty()) {
        errno_ = ENOENT;
    } else if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) {
        // A file that may not be written is not replaced either.
        errno_ = EACCES;
    }
    if (errno_ != 0) {
        errno = errno_;
        return nullptr;
    }
    temp_ = new (std::nothrow) TempBeside(target_);
    if (!temp_ || temp_->fd() < 0) {
        errno_ = temp_ ? errno : ENOMEM;
        errno = errno_;
        return nullptr;
    }
    // The new file keeps the old one's permissions, or gets those of a newly
    // created file.
    mode_t mode;
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    (void)::fchmod(temp_->fd(), mode);
    // The stream writes through a second descriptor of the same open file,
    // so the temporary stays locked until it has been renamed.
    const int fd = ::dup(temp_->fd());
    stream_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!stream_) {
        errno_ = errno;
        if (fd >= 0) ::close(fd);
        errno = errno_;
    }
    return stream_;
}

bool ReplacingFile::commit() {
    if (!stream_) {
        if (errno_ == 0) errno_ = EBADF;
        errno = errno_;
        return false;
    }
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    if (!ok) errno_ = errno ? errno : EIO;
    if (ok && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL) {
        errno_ = errno;
        ok = false;
    }
    if (std::fclose(stream_) != 0 && ok) {
        errno_ = errno;
        ok = false;
    }
    stream_ = nullptr;
    if (ok && !temp_->commit()) {
        errno_ = errno;
        ok = false;
    }
    if (ok) removeStaleTemporaries(target_);
    errno = errno_;
    return ok;
}

bool writeFileReplacing(const char *path, const std::string &bytes) {
    ReplacingFile out(path ? path : "");
    FILE *f = out.open();
    if (!f) return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        const int e = errno;
        errno = e ? e : EIO;
        return false;
    }
    return out.commit();
}

} // namespace kxb
