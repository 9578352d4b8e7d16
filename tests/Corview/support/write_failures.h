// The ways a write can fail, made for a while around a writer called in the
// test's own process: a disk that fills up part way through the file (a
// file-size limit with its signal ignored: the same short writes as a full
// disk, on any machine, for any user), a folder that takes no new file (its
// permissions, with the rights that let root pass them put down on this
// thread while the writer runs), and a target name that is a folder.
// Shared by the writer sweeps of both programs.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <map>
#include <thread>

#include <fcntl.h>
#include <poll.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace write_failures {

enum class Kind { FullDisk, ReadOnlyFolder, TargetIsFolder };

inline const char *KindName(Kind k) {
    switch (k) {
    case Kind::FullDisk: return "full disk";
    case Kind::ReadOnlyFolder: return "read-only folder";
    case Kind::TargetIsFolder: return "target is a folder";
    }
    return "?";
}

inline constexpr Kind kKinds[] = {Kind::FullDisk, Kind::ReadOnlyFolder, Kind::TargetIsFolder};

// Files may grow to `bytes` while alive; writing past that fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    bool ok() const { return ok_; }

private:
    struct rlimit old_ {};
    void (*handler_)(int) = SIG_DFL;
    bool ok_ = false;
};

// The folder takes no new file and no rename while alive (for this thread).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder) : path_(QFile::encodeName(folder)) {
        ok_ = ::chmod(path_.constData(), 0555) == 0;
        if (::geteuid() != 0) return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            ok_ = false;
            return;
        }
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
        ok_ = ok_ && lowered_;
    }
    ~ReadOnlyFolder() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
        ::chmod(path_.constData(), 0755);
    }
    bool ok() const { return ok_; }

private:
    QByteArray path_;
    __user_cap_header_struct header_ {};
    __user_cap_data_struct saved_[2] {};
    bool lowered_ = false;
    bool ok_ = false;
};

// Every file and folder below folder (hidden ones too) with its bytes (a
// folder's as empty): what a failed write must leave as it was.
inline std::map<QString, QByteArray> Snapshot(const QString &folder) {
    std::map<QString, QByteArray> out;
    const QDir d(folder);
    for (const QFileInfo &fi :
         d.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) {
            out[fi.fileName() + QLatin1Char('/')] = QByteArray();
            for (const auto &[name, bytes] : Snapshot(fi.filePath()))
                out[fi.fileName() + QLatin1Char('/') + name] = bytes;
            continue;
        }
        // A FIFO, a device or a socket is never opened: its kind stands for
        // its bytes, so that one replaced by a file shows as changed.
        struct stat st {};
        if (::lstat(QFile::encodeName(fi.filePath()).constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
            !S_ISLNK(st.st_mode)) {
            out[fi.fileName()] = S_ISFIFO(st.st_mode) ? QByteArray("<fifo>") : QByteArray("<special>");
            continue;
        }
        QFile f(fi.filePath());
        out[fi.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return out;
}

// What differs between two snapshots, as words for a failure line.
inline QString Differences(const std::map<QString, QByteArray> &before,
                           const std::map<QString, QByteArray> &after) {
    QStringList out;
    for (const auto &[name, bytes] : after) {
        const auto it = before.find(name);
        if (it == before.end())
            out << QStringLiteral("left %1 (%2 bytes)").arg(name).arg(bytes.size());
        else if (it->second != bytes)
            out << QStringLiteral("changed %1 (%2 -> %3 bytes)").arg(name).arg(it->second.size()).arg(bytes.size());
    }
    for (const auto &[name, bytes] : before)
        if (!after.count(name)) out << QStringLiteral("removed %1").arg(name);
    return out.join(QStringLiteral("; "));
}

// A FIFO named as the target while alive. A reader holds it open and drains
// what a writer sends into it, so that a writer that opens it neither waits
// for ever nor fills it; Drained() tells how many bytes came. Destroyed, the
// reader stops and the FIFO is removed (when it is still one).
class FifoTarget {
public:
    explicit FifoTarget(const QString &path) : path_(QFile::encodeName(path)) {
        if (::mkfifo(path_.constData(), 0600) != 0) return;
        fd_ = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        reader_ = std::thread([this] {
            char buf[65536];
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                const ssize_t got = ::read(fd_, buf, sizeof buf);
                if (got > 0)
                    drained_ += got;
                else
                    ::usleep(5000); // no writer at present
            }
        });
    }
    ~FifoTarget() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) ::close(fd_);
        struct stat st {};
        if (::lstat(path_.constData(), &st) == 0 && S_ISFIFO(st.st_mode)) ::unlink(path_.constData());
    }
    FifoTarget(const FifoTarget &) = delete;
    FifoTarget &operator=(const FifoTarget &) = delete;
    bool ok() const { return fd_ >= 0; }
    qint64 Drained() const { return drained_; }
    // Whether the FIFO is still where it was made.
    bool StillThere() const {
        struct stat st {};
        return ::lstat(path_.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

private:
    QByteArray path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> drained_{0};
    std::thread reader_;
};

} // namespace write_failures
