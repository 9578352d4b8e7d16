// Names that come from files or settings are opened as regular files only:
// a FIFO, a device, a folder are refused at once, whether read or appended.
#include "document/regular_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(RegularFile, OnlyRegularFilesOpenAndNeverBlock) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for reading without O_NONBLOCK waits for a writer, for
    // writing it waits for a reader: the alarm ends the run if that happens.
    ::alarm(10);
    struct Case {
        const char *what;
        QString path;
        int err;
    };
    for (const Case &c : {Case{"fifo", fifo, EINVAL}, Case{"device", QStringLiteral("/dev/zero"), EINVAL},
                          Case{"folder", dir.path(), EISDIR}}) {
        errno = 0;
        EXPECT_EQ(OpenRegularFileForRead(c.path), -1) << c.what;
        EXPECT_EQ(errno, c.err) << c.what;
        EXPECT_FALSE(CanReadRegularFile(c.path)) << c.what;
        QFile f(c.path);
        EXPECT_FALSE(OpenRegularRead(f)) << c.what;
        EXPECT_FALSE(f.isOpen()) << c.what;
        EXPECT_FALSE(OpenRegularAppend(f)) << c.what;
    }
    EXPECT_EQ(OpenRegularFileForAppend(QStringLiteral("/dev/null")), -1);
    // A FIFO with a reader waiting would accept a writer: still refused.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(OpenRegularFileForAppend(fifo), -1);
    ::close(reader);
    ::alarm(0);
}

TEST(RegularFile, RegularFilesReadAndAppendBlocking) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    for (const char *line : {"one\n", "two\n"}) {
        QFile f(log);
        ASSERT_TRUE(OpenRegularAppend(f)); // created on the first pass
        ASSERT_EQ(f.write(line), 4);
    }
    const int fd = OpenRegularFileForRead(log);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
    QFile in(log);
    ASSERT_TRUE(OpenRegularRead(in));
    EXPECT_EQ(in.readAll(), QByteArray("one\ntwo\n"));
    EXPECT_FALSE(CanReadRegularFile(dir.filePath(QStringLiteral("missing"))));
}

// Files the program makes get the usual permissions: read and write for all
// as the user's umask allows, no execute or sticky bits.
TEST(RegularFile, NewFilesTakeTheUmasksPermissions) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const mode_t was = ::umask(022);
    for (int road = 0; road < 2; ++road) {
        const QString path = dir.filePath(road ? QStringLiteral("a.txt") : QStringLiteral("w.txt"));
        const int fd = road ? OpenRegularFileForAppend(path) : OpenRegularFileForWrite(path);
        ASSERT_GE(fd, 0) << road;
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0644)) << (road ? "append" : "write");
        ::close(fd);
    }
    ::umask(was);
}
