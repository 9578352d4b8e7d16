// The program as a user starts it, on the test run's X server: it opens the
// model named on the command line, draws it, hands a second start's command
// line to the running copy, and closes cleanly on SIGTERM (history closed,
// undo images and the crash marker removed).
#include "support/fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        model = dir.filePath(QStringLiteral("boat.vz2"));
        QFile f(model);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SmallModelText());
    }
    void Start(QProcess &p, const QStringList &args) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(VEZRAWIN_PATH), args);
        ASSERT_TRUE(p.waitForStarted(120000));
    }
    QString History() const {
        return QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("boat.HST"))));
    }
    bool WaitUntil(const std::function<bool()> &done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QThread::msleep(50);
        return done();
    }
    QTemporaryDir dir;
    QProcessEnvironment env;
    QString model;
};

} // namespace

TEST_F(ProgramTest, OpensDrawsAndClosesOnSigterm) {
    QProcess p;
    Start(p, {model});
    ASSERT_TRUE(WaitUntil([&] { return History().contains(QLatin1String(" File/Open ")); }, 120000));
    // The history line comes before the undo image and the backup are
    // written: wait for the files themselves.
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("boat.AS0"))); }, 120000));
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("boat.BK1"))); }, 120000));
    const QString marker = dir.filePath(QStringLiteral("data/Vesmar/Vezrawin/~CRASH.TXT"));
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 120000));

    // The screen shows the curve's colour once the view has drawn.
    const QString shot = dir.filePath(QStringLiteral("screen.png"));
    bool green = false;
    WaitUntil(
        [&] {
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"), shot});
            const QImage img(shot);
            for (int y = 0; y < img.height() && !green; y += 1)
                for (int x = 0; x < img.width() && !green; x += 1)
                    green = img.pixelColor(x, y) == QColor(0, 255, 0);
            return green;
        },
        15000);
    EXPECT_TRUE(green);

    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(History().trimmed().endsWith(QLatin1String("File/Close")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("boat.AS0"))));
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(ProgramTest, SecondStartHandsItsFileToTheRunningCopy) {
    QProcess first;
    Start(first, {});
    ASSERT_TRUE(WaitUntil(
        [&] { return !QDir(dir.filePath(QStringLiteral("runtime"))).entryList(QDir::System).isEmpty(); },
        15000));
    QProcess second;
    Start(second, {model});
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitCode(), 0);
    // The running copy opened the file.
    EXPECT_TRUE(WaitUntil([&] { return History().contains(QLatin1String(" File/Open ")); }, 120000));
    EXPECT_EQ(first.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0);
}
