#include "document/model_lock.h"

#include "document/regular_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

// What a lock file says, at most a line's worth; empty when it cannot be
// read as a regular file (a link, a FIFO).
QByteArray ReadLockLine(const QString &path) {
    QFile f(path);
    if (!OpenSideFileRead(f)) return {};
    return f.read(512).split('\n').value(0).trimmed();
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

ModelLock::State ModelLock::Take(const QString &path) {
    Release();
    m_path = path;
    m_holder.clear();
    const QByteArray native = QFile::encodeName(path);
    const QByteArray line = OwnerLine() + '\n';
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
            ::close(fd);
            if (!written) {
                ::unlink(native.constData());
                return State::Unknown;
            }
            m_owned = true;
            return State::Owned;
        }
        if (errno != EEXIST) return State::Unknown;
        const QByteArray held = ReadLockLine(path);
        if (LineOfRunningProgram(held)) {
            const QList<QByteArray> owner = held.split(' ');
            m_holder = QStringLiteral("process %1 on %2")
                           .arg(QString::fromUtf8(owner.value(1)), QString::fromUtf8(owner.value(0)));
            return State::Held;
        }
        // The program that held it no longer runs (or the name is no lock
        // at all, such as a link): it goes, and the lock is taken.
        if (::unlink(native.constData()) != 0 && errno != ENOENT) return State::Unknown;
    }
    return State::Unknown;
}

void ModelLock::Release() {
    if (!m_owned) return;
    m_owned = false;
    // Only a lock that is still this program's own is removed.
    if (ReadLockLine(m_path) == OwnerLine()) QFile::remove(m_path);
}
