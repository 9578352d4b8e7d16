// Files replaced by the program (exports, reports, dumps): a FIFO in the
// target's place is refused without waiting, a planted link is replaced and
// never written through, a failed write says why and keeps the old file, and
// the leftovers of a write killed part-way carry the target's own pattern
// and are removed by its next write.
#include "document/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The error fsync answers while a test sets it; 0 passes the call on.
int g_fsyncError = 0;

} // namespace

// A disk that fails to sync cannot be made in a test: fsync is answered
// here, as the system's own while no error is set.
extern "C" int fsync(int fd) {
    if (g_fsyncError != 0) {
        errno = g_fsyncError;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool WriteText(const QString &path, const char *text) {
    AtomicStream out(path);
    FILE *f = out.open();
    return f && std::fputs(text, f) >= 0 && out.commit();
}

// Runs body in a child process under an alarm; the child's exit code, or
// -1 when it was killed (by the alarm or otherwise).
int InChild(const std::function<int()> &body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(AtomicFile, FifosAreRefusedAndLinksReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("report.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The stream and the plain file alike, without a reader at the FIFO.
    EXPECT_EQ(InChild([&] {
                  AtomicStream out(fifo);
                  if (out.open() || out.error() != EINVAL) return 1;
                  AtomicFile file(fifo);
                  return !file.open() && file.error() == EINVAL ? 0 : 2;
              }),
              0);
    EXPECT_TRUE(QFileInfo(fifo).exists());
    EXPECT_FALSE(QFileInfo(fifo).isFile());

    const QString victim = dir.filePath(QStringLiteral("victim.txt")),
                  link = dir.filePath(QStringLiteral("dump.txt"));
    ASSERT_TRUE(WriteText(victim, "keep me\n"));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(WriteText(link, "the dump\n"));
    EXPECT_EQ(ReadAll(victim), QByteArray("keep me\n"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(link), QByteArray("the dump\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

// At the file size limit (as on a full disk) the write fails with its
// reason; the old file is whole and no temporary file is left.
TEST(AtomicFile, AFailedWriteSaysWhyAndKeepsTheOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    ASSERT_TRUE(WriteText(path, "old report\n"));
    EXPECT_EQ(InChild([&] {
                  ::signal(SIGXFSZ, SIG_IGN);
                  struct rlimit lim {
                      1000, 1000
                  };
                  ::setrlimit(RLIMIT_FSIZE, &lim);
                  AtomicStream out(path);
                  FILE *f = out.open();
                  if (!f) return 1;
                  for (int i = 0; i < 1000; ++i)
                      std::fputs("a line of the new report\n", f);
                  if (out.commit()) return 2;
                  return out.error() == EFBIG &&
                                 out.errorString() == QString::fromLocal8Bit(std::strerror(EFBIG))
                             ? 0
                             : 3;
              }),
              0);
    EXPECT_EQ(ReadAll(path), QByteArray("old report\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

// A sync that fails leaves no file under any of the free names (nor a
// temporary); a file system that cannot sync at all (EINVAL) still takes the
// write.
TEST(AtomicFile, AFailedSyncTakesNoFreeName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList names{dir.filePath(QStringLiteral("m.SAV")), dir.filePath(QStringLiteral("m-2.SAV"))};
    g_fsyncError = EIO;
    const QString failed = WriteToFreeName(names, "copy\n");
    g_fsyncError = 0;
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());

    g_fsyncError = EINVAL;
    const QString taken = WriteToFreeName(names, "copy\n");
    g_fsyncError = 0;
    EXPECT_EQ(taken, names[0]);
    EXPECT_EQ(ReadAll(names[0]), QByteArray("copy\n"));
}

TEST(AtomicFile, LeftoversOfAKilledWriteAreRemovedByTheNext) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hull.igs")),
                  other = dir.filePath(QStringLiteral("deck.igs"));
    for (const QString &target : {path, other})
        EXPECT_EQ(InChild([&] {
                      AtomicFile out(target);
                      if (!out.open() || !out.write("half an export", 14)) return 1;
                      ::raise(SIGKILL);
                      return 2;
                  }),
                  -1);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    ASSERT_EQ(left.size(), 2);
    const QByteArray prefix = AtomicFile::TemporaryPrefix(path);
    const QString ours = dir.filePath(left.at(0)).toLocal8Bit().startsWith(prefix) ? left.at(0) : left.at(1);
    EXPECT_TRUE(QFile::encodeName(dir.filePath(ours)).startsWith(prefix)) << left.join(' ').toStdString();

    // A write of the same target still running holds its temporary.
    AtomicFile running(path);
    ASSERT_TRUE(running.open());
    ASSERT_TRUE(WriteText(path, "the export\n"));
    const QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_FALSE(after.contains(ours));
    EXPECT_EQ(after.size(), 3) << "the target, the running write's temporary and the other target's leftover";
    running.cancel();
    EXPECT_EQ(ReadAll(path), QByteArray("the export\n"));
}
