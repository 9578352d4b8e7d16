/*
 * Opens files by descriptor and hands them on as a raw descriptor, a QFile or a stdio stream. Each
 * opener passes its flags to open and the result to KeepIfRegular, which checks the descriptor
 * itself, so the file tested is the file used. On failure the descriptor is closed and errno is
 * kept for the caller of the descriptor and stream functions.
 */
#include "document/regular_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps fd when it is a regular file, switching it back to blocking I/O;
// closes it and answers -1 otherwise.
int KeepIfRegular(int fd) {
    // A failed open passes through with its errno untouched.
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may overwrite errno, so the cause is saved around it.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // O_NONBLOCK was wanted only for the open; the other status flags are kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool Adopt(QFile &file, int fd, QIODevice::OpenMode mode) {
    if (fd < 0) return false;
    // With AutoCloseHandle the QFile closes fd later; if the open fails, it is closed here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

int OpenRegularFileForRead(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    return KeepIfRegular(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

int OpenRegularFileForAppend(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    return KeepIfRegular(::open(native.constData(),
                                O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0666));
}

int OpenRegularFileForWrite(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    // Emptied only once known to be a regular file: O_TRUNC on the open
    // would empty whatever the name turned out to be.
    const int fd = KeepIfRegular(
        ::open(native.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0666));
    // A file that cannot be emptied is refused, so old content never remains behind the new.
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

int OpenSideFileForRead(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    return KeepIfRegular(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
}

// The answer holds only for the moment of the call, as the descriptor is closed again.
bool CanReadRegularFile(const QString &path) {
    const int fd = OpenRegularFileForRead(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool OpenRegularRead(QFile &file) {
    // The name is read before Adopt opens the file on the descriptor.
    return Adopt(file, OpenRegularFileForRead(file.fileName()), QIODevice::ReadOnly);
}

bool OpenRegularAppend(QFile &file) {
    return Adopt(file, OpenRegularFileForAppend(file.fileName()), QIODevice::WriteOnly | QIODevice::Append);
}

bool OpenRegularWrite(QFile &file) {
    return Adopt(file, OpenRegularFileForWrite(file.fileName()), QIODevice::WriteOnly);
}

bool OpenSideFileRead(QFile &file) {
    return Adopt(file, OpenSideFileForRead(file.fileName()), QIODevice::ReadOnly);
}

FILE *OpenRegularStream(const QString &path) {
    const int fd = OpenRegularFileForRead(path);
    if (fd < 0) return nullptr;
    // On success the stream owns fd, and fclose closes both.
    FILE *f = ::fdopen(fd, "rb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}
