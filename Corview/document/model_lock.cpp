#include "document/model_lock.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The state letter and the start (in clock ticks after boot) of process
// pid; false when the system does not tell them.
bool ProcessStat(qint64 pid, char *state, qulonglong *start) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = f.read(4096);
    const int close = text.lastIndexOf(')');
    if (close < 0) return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20 || fields[0].isEmpty()) return false;
    *state = fields[0][0];
    *start = fields[19].toULongLong();
    return true;
}

qint64 OwnPid() { return qint64(::getpid()); }

// What an open lock file says, at most a line's worth.
QByteArray ReadLockLine(int fd) {
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    return QByteArray(buffer, int(n)).split('\n').value(0).trimmed();
}

// A word of a lock file that may be shown: the letters, digits, dots and
// dashes a host name is made of, at most 64 of them; anything else is not
// quoted.
QString ShownWord(const QByteArray &word) {
    if (word.isEmpty() || word.size() > 64) return {};
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-' || c == '_'))
            return {};
    return QString::fromLatin1(word);
}

// Opens what is under the lock's name, never through a link and never
// waiting on a FIFO.
int OpenLockFile(const QByteArray &native, int flags) {
    return ::open(native.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
}

// Whether the name still names the file open as fd.
bool SameFile(const QByteArray &native, int fd) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(native.constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

ModelLock::~ModelLock() { Release(); }

QString ModelLock::PathFor(const QString &modelPath) {
    const int slash = modelPath.lastIndexOf(QLatin1Char('/'));
    const int dot = modelPath.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? modelPath.left(dot) : modelPath;
    return stem + QStringLiteral(".LCK");
}

QByteArray ModelLock::OwnerLine() {
    const qint64 pid = OwnPid();
    char state = 0;
    qulonglong start = 0;
    ProcessStat(pid, &state, &start);
    return QSysInfo::machineHostName().toUtf8() + ' ' + QByteArray::number(pid) + ' ' +
           QByteArray::number(start);
}

bool ModelLock::LineOfRunningProgram(const QByteArray &line) {
    const QList<QByteArray> owner = line.split(' ');
    if (owner.size() != 3) return false;
    // A program of another host cannot be looked at from here: it counts
    // as running.
    if (QString::fromUtf8(owner[0]) != QSysInfo::machineHostName()) return true;
    bool ok = false;
    const qint64 pid = owner[1].toLongLong(&ok);
    if (!ok || pid <= 0) return false;
    if (pid == OwnPid()) return owner[2] == OwnerLine().split(' ').value(2);
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    char state = 0;
    qulonglong start = 0;
    if (!ProcessStat(pid, &state, &start)) return true;
    // Ended but not yet collected, or another process under the same id.
    return state != 'Z' && state != 'X' && start == owner[2].toULongLong();
}

ModelLock::State ModelLock::Fail(int error) {
    m_reason = QString::fromLocal8Bit(std::strerror(error));
    return State::Unknown;
}

ModelLock::State ModelLock::HeldBy(const QByteArray &line) {
    const QList<QByteArray> owner = line.split(' ');
    const QString host = ShownWord(owner.value(0));
    const QString pid = ShownWord(owner.value(1));
    m_otherHost = owner.size() == 3 && QString::fromUtf8(owner[0]) != QSysInfo::machineHostName();
    if (host.isEmpty())
        m_holder = m_otherHost ? QStringLiteral("on another computer") : QStringLiteral("another program");
    else if (pid.isEmpty())
        m_holder = QStringLiteral("on %1").arg(host);
    else
        m_holder = QStringLiteral("process %1 on %2").arg(pid, host);
    return State::Held;
}

ModelLock::State ModelLock::Take(const QString &path) {
    Release();
    m_path = path;
    m_holder.clear();
    m_reason.clear();
    m_otherHost = false;
    const QByteArray native = QFile::encodeName(path);
    const QByteArray line = OwnerLine() + '\n';
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A FIFO, a socket or a device under the lock's name is no lock: it
        // goes unopened (opening a device may do anything).
        struct stat before {};
        if (::lstat(native.constData(), &before) == 0 && !S_ISREG(before.st_mode) &&
            !S_ISDIR(before.st_mode) && !S_ISLNK(before.st_mode)) {
            if (::unlink(native.constData()) != 0 && errno != ENOENT) return Fail(errno);
            continue;
        }
        const int fd = OpenLockFile(native, O_RDWR | O_CREAT);
        if (fd < 0) {
            const int error = errno;
            struct stat st {};
            const bool named = ::lstat(native.constData(), &st) == 0;
            // A link under the lock's name is no lock: it goes, and the lock
            // is made.
            if (named && S_ISLNK(st.st_mode)) {
                if (::unlink(native.constData()) != 0 && errno != ENOENT) return Fail(errno);
                continue;
            }
            // A lock file this program may not write (another user's): a
            // program that holds it still holds its advisory lock.
            if (named && S_ISREG(st.st_mode) && (error == EACCES || error == EPERM || error == EROFS)) {
                const int ro = OpenLockFile(native, O_RDONLY);
                if (ro >= 0) {
                    const bool free = ::flock(ro, LOCK_EX | LOCK_NB) == 0;
                    const QByteArray held = ReadLockLine(ro);
                    ::close(ro);
                    if (!free || LineOfRunningProgram(held)) return HeldBy(held);
                }
            }
            return Fail(error);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return Fail(error);
        }
        if (!S_ISREG(st.st_mode)) {
            // Put there since it was looked at: no lock either.
            ::close(fd);
            if (::unlink(native.constData()) != 0 && errno != ENOENT) return Fail(errno);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const QByteArray held = ReadLockLine(fd);
            ::close(fd);
            // A running program holds it (and may be writing its line now).
            if (error == EWOULDBLOCK) return HeldBy(held);
            return Fail(error);
        }
        // The holder may have let go and removed the file between the open
        // and the lock: the name then names another file, or none.
        if (!SameFile(native, fd)) {
            ::close(fd);
            continue;
        }
        // A program that keeps no advisory lock (one of another host, over
        // a network folder) is known only by its line.
        const QByteArray held = ReadLockLine(fd);
        if (!held.isEmpty() && LineOfRunningProgram(held)) {
            ::close(fd);
            return HeldBy(held);
        }
        // Free, or its program has gone: the lock is taken over in place,
        // under the advisory lock.
        errno = 0;
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, line.constData(), size_t(line.size()), 0) != line.size() || ::fsync(fd) != 0) {
            const int error = errno ? errno : EIO;
            ::unlink(native.constData());
            ::close(fd);
            return Fail(error);
        }
        m_fd = fd;
        m_owned = true;
        return State::Owned;
    }
    return Fail(EAGAIN);
}

void ModelLock::Release() {
    if (!m_owned) return;
    m_owned = false;
    // Only a lock that is still this program's own is removed, before its
    // advisory lock is let go: a program that opened it meanwhile finds the
    // name gone once it has the lock, and makes its own.
    const QByteArray native = QFile::encodeName(m_path);
    if (SameFile(native, m_fd)) ::unlink(native.constData());
    ::close(m_fd);
    m_fd = -1;
}
