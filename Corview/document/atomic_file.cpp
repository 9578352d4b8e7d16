#include "document/atomic_file.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

AtomicFile::AtomicFile(const QString &target) : m_target(target) {}

AtomicFile::~AtomicFile() { cancel(); }

bool AtomicFile::open() {
    struct stat target {};
    if (stat(QFile::encodeName(m_target).constData(), &target) == 0 && S_ISDIR(target.st_mode)) {
        m_errno = EISDIR;
        return false;
    }
    m_temp = QFile::encodeName(m_target) + ".XXXXXX";
    m_fd = mkstemp(m_temp.data());
    if (m_fd < 0) {
        m_errno = errno;
        m_temp.clear();
        return false;
    }
    // The new file keeps the permissions of the one it replaces; a new one
    // gets the usual permissions under the user's umask.
    struct stat st {};
    mode_t mode;
    if (stat(QFile::encodeName(m_target).constData(), &st) == 0) {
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
    if (fsync(m_fd) != 0 || ::close(m_fd) != 0) {
        m_errno = errno;
        m_fd = -1;
        cancel();
        return false;
    }
    m_fd = -1;
    if (::rename(m_temp.constData(), QFile::encodeName(m_target).constData()) != 0) {
        m_errno = errno;
        cancel();
        return false;
    }
    m_temp.clear();
    return true;
}

void AtomicFile::cancel() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
}

QString AtomicFile::errorString() const { return QString::fromLocal8Bit(std::strerror(m_errno)); }
