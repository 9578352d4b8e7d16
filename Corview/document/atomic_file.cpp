#include "document/atomic_file.h"

#include <QFile>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRandomPart = 6;

// The folder part (with its slash, empty for the current folder) and the
// last component of a path.
void SplitPath(const QByteArray &path, QByteArray &folder, QByteArray &name) {
    const int slash = path.lastIndexOf('/');
    folder = slash < 0 ? QByteArray() : path.left(slash + 1);
    name = slash < 0 ? path : path.mid(slash + 1);
}

// ".~" and a 64-bit FNV-1a hash of the target's own name in hexadecimal.
QByteArray NamePrefix(const QByteArray &name) {
    uint64_t h = 1469598103934665603ull;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return ".~" + QByteArray::number(qulonglong(h), 16).rightJustified(16, '0') + ".";
}

} // namespace

QByteArray AtomicFile::TemporaryPrefix(const QString &target) {
    QByteArray folder, name;
    SplitPath(QFile::encodeName(target), folder, name);
    return folder + NamePrefix(name);
}

void AtomicFile::RemoveStaleTemporaries(const QString &target) {
    QByteArray folder, name;
    SplitPath(QFile::encodeName(target), folder, name);
    const QByteArray prefix = NamePrefix(name);
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir) return;
    while (const dirent *e = ::readdir(dir)) {
        const std::size_t len = std::strlen(e->d_name);
        if (len != std::size_t(prefix.size()) + kRandomPart ||
            std::strncmp(e->d_name, prefix.constData(), std::size_t(prefix.size())) != 0)
            continue;
        const QByteArray path = folder + e->d_name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st {};
        // Only a regular file that no running write holds locked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

AtomicFile::AtomicFile(const QString &target, Mode mode) : m_target(target), m_mode(mode) {}

AtomicFile::~AtomicFile() { cancel(); }

bool AtomicFile::open() {
    const QByteArray target = QFile::encodeName(m_target);
    struct stat st {};
    if (target.isEmpty()) {
        m_errno = ENOENT;
        return false;
    }
    if (m_mode == Mode::Replace && ::stat(target.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // Another write of the same target clears the temporaries nobody holds
    // locked; between its making and its locking a fresh file is one of
    // them. A file taken away so (its lock held elsewhere, or gone when the
    // lock is had) is left to that write, and another one is made. Where the
    // file system has no locks the write goes on without one.
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temp = TemporaryPrefix(m_target) + QByteArray(kRandomPart, 'X');
        m_fd = mkostemp(m_temp.data(), O_CLOEXEC);
        if (m_fd < 0 || attempt == 64) {
            m_errno = m_fd < 0 ? errno : EEXIST;
            if (m_fd >= 0) ::close(m_fd), m_fd = -1;
            m_temp.clear();
            return false;
        }
        struct stat fresh {};
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            if (::fstat(m_fd, &fresh) != 0 || fresh.st_nlink > 0) break;
        } else if (errno != EWOULDBLOCK) {
            break;
        }
        ::close(m_fd);
        m_fd = -1;
    }
    // The new file keeps the permissions of the one it replaces; a new one
    // gets the usual permissions under the user's umask.
    mode_t mode;
    if (m_mode == Mode::Replace && ::stat(target.constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(m_fd, mode);
    return true;
}

bool AtomicFile::write(const void *bytes, std::size_t count) {
    if (m_fd < 0) return false;
    const char *p = static_cast<const char *>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            m_errno = errno;
            return false;
        }
        if (n == 0) {
            m_errno = EIO;
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::commit() {
    if (m_fd < 0 || m_errno != 0) {
        cancel();
        return false;
    }
    if (fsync(m_fd) != 0 && errno != EINVAL) {
        m_errno = errno;
        cancel();
        return false;
    }
    // The descriptor (and its lock) stays open over the rename, so that the
    // temporary is never taken for a leftover.
    if (::rename(m_temp.constData(), QFile::encodeName(m_target).constData()) != 0) {
        m_errno = errno;
        cancel();
        return false;
    }
    m_temp.clear();
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0 && errno != EINTR) {
        m_errno = errno;
        return false;
    }
    RemoveStaleTemporaries(m_target);
    return true;
}

int AtomicFile::takeName(const QByteArray &to) {
    // A second name for the temporary: link() never replaces what is there.
    if (::link(m_temp.constData(), to.constData()) == 0) {
        ::unlink(m_temp.constData());
        return 0;
    }
    int error = errno;
    if (error == EEXIST) return EEXIST;
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK)
        return error;
    // A file system without hard links: a rename that fails where the name
    // exists.
    if (::renameat2(AT_FDCWD, m_temp.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP && error != EOPNOTSUPP) return error;
    // Nor that: the name is created exclusively and the bytes copied in.
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return errno;
    const int out =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) return errno;
    char buffer[65536];
    off_t at = 0;
    int failed = 0;
    while (failed == 0) {
        const ssize_t got = ::pread(m_fd, buffer, sizeof buffer, at);
        if (got < 0) {
            if (errno != EINTR) failed = errno;
            continue;
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got && failed == 0;) {
            const ssize_t n = ::write(out, buffer + done, std::size_t(got - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                failed = n < 0 ? errno : EIO;
            else
                done += n;
        }
        at += got;
    }
    if (failed == 0 && ::fsync(out) != 0 && errno != EINVAL) failed = errno;
    if (::close(out) != 0 && failed == 0 && errno != EINTR) failed = errno;
    if (failed != 0) {
        ::unlink(to.constData());
        return failed;
    }
    ::unlink(m_temp.constData());
    return 0;
}

QString AtomicFile::commitToFreeName(const QStringList &names) {
    if (m_fd < 0 || m_errno != 0) {
        cancel();
        return {};
    }
    if (fsync(m_fd) != 0 && errno != EINVAL) {
        m_errno = errno;
        cancel();
        return {};
    }
    QString taken;
    m_errno = EEXIST;
    for (const QString &name : names) {
        const int error = takeName(QFile::encodeName(name));
        if (error == EEXIST) continue;
        m_errno = error;
        if (error == 0) taken = name;
        break;
    }
    if (taken.isEmpty()) {
        cancel();
        return {};
    }
    m_temp.clear();
    ::close(m_fd);
    m_fd = -1;
    RemoveStaleTemporaries(m_target);
    return taken;
}

void AtomicFile::cancel() {
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int RenameNoReplace(const QString &from, const QString &to) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP && error != EOPNOTSUPP) return error;
    return std::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
}

QString WriteToFreeName(const QStringList &names, const QByteArray &bytes) {
    if (names.isEmpty()) return {};
    AtomicFile file(names.first(), AtomicFile::Mode::NewName);
    if (!file.open() || !file.write(bytes.constData(), std::size_t(bytes.size()))) {
        file.cancel();
        return {};
    }
    return file.commitToFreeName(names);
}

QString AtomicFile::errorString() const { return QString::fromLocal8Bit(std::strerror(m_errno)); }

AtomicStream::~AtomicStream() {
    if (m_stream) std::fclose(m_stream);
}

FILE *AtomicStream::open() {
    if (m_stream) return m_stream;
    if (!m_file.open()) return nullptr;
    const int fd = ::dup(m_file.handle());
    m_stream = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!m_stream) {
        m_errno = errno;
        if (fd >= 0) ::close(fd);
        m_file.cancel();
    }
    return m_stream;
}

bool AtomicStream::commit() {
    if (!m_stream) {
        if (error() == 0) m_errno = EBADF;
        return false;
    }
    errno = 0;
    bool ok = std::fflush(m_stream) == 0 && !std::ferror(m_stream);
    if (!ok) m_errno = errno ? errno : EIO;
    if (std::fclose(m_stream) != 0 && ok) {
        m_errno = errno ? errno : EIO;
        ok = false;
    }
    m_stream = nullptr;
    if (!ok) {
        m_file.cancel();
        return false;
    }
    return m_file.commit();
}

QString AtomicStream::errorString() const { return QString::fromLocal8Bit(std::strerror(error())); }
