// The program as a user starts it, on the test's X server: it opens the
// model named on the command line, draws it, refuses a second start (handing
// it nothing), and closes cleanly on SIGTERM (history closed,
// undo images and the crash marker removed).
#include "support/fixture.h"
#include "support/x_windows.h"

#include <QDir>
#include <QFileInfo>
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

    // The program's window shows the curve's colour once the view has drawn.
    const QString shot = dir.filePath(QStringLiteral("screen.png"));
    bool green = false;
    WaitUntil(
        [&] {
            // This program's windows only, not the test's own.
            for (const auto &w : TopWindows(p.processId())) {
                QFile::remove(shot);
                QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), w.first, shot});
                const QImage img(shot);
                for (int y = 0; y < img.height() && !green; y += 1)
                    for (int x = 0; x < img.width() && !green; x += 1)
                        green = img.pixelColor(x, y) == QColor(0, 255, 0);
            }
            return green;
        },
        120000);
    EXPECT_TRUE(green);

    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(History().trimmed().endsWith(QLatin1String("File/Close")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("boat.AS0"))));
    EXPECT_FALSE(QFile::exists(marker));
}

// A second start on the same screen shows that the program is already
// running and ends; nothing of its command line reaches the running copy.
TEST_F(ProgramTest, ASecondStartIsRefusedAndHandsNothingOver) {
    QProcess first;
    Start(first, {});
    ASSERT_TRUE(WaitUntil(
        [&] { return !QDir(dir.filePath(QStringLiteral("runtime"))).entryList(QDir::System).isEmpty(); },
        120000));
    QProcess second;
    Start(second, {model});
    // The second start's box, over no main window of its own.
    ASSERT_TRUE(WaitUntil([&] { return !TopWindowTitles(second.processId()).isEmpty(); }, 120000));
    EXPECT_EQ(TopWindowTitles(second.processId()), QStringList{QStringLiteral("Vesmar")});
    ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(120000));
    // The running copy opened nothing.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(History().isEmpty()) << History().toStdString();
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(History().isEmpty()) << History().toStdString();
}

// --help shows the usage on standard output, and needs no display.
TEST_F(ProgramTest, HelpShowsTheUsage) {
    QProcess p;
    QProcessEnvironment bare = env;
    bare.remove(QStringLiteral("DISPLAY"));
    bare.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(bare);
    p.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForStarted(120000));
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const char *words :
         {"Usage: vezrawin [model file] [/test]", "/m file", "exit status is 0", "QT_QPA_PLATFORM=offscreen"})
        EXPECT_TRUE(out.contains(QLatin1String(words))) << words << "\n" << out.toStdString();
}

// An option the program does not know is refused with the usage, and the
// program ends at once: it is never taken for a model file, and no window
// opens (no second copy is handed anything either).
TEST_F(ProgramTest, UnknownOptionShowsTheUsageAndEnds) {
    for (const QStringList &args :
         {QStringList{QStringLiteral("--helpme")}, QStringList{model, QStringLiteral("-x")}}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VEZRAWIN_PATH), args);
        ASSERT_TRUE(p.waitForStarted(120000));
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(err.startsWith(QStringLiteral("vezrawin: unknown option ") + args.last() + QLatin1Char('\n')))
            << err.toStdString();
        for (const char *words : {"Usage: vezrawin [model file] [/test]", "/m file", "/e ", "/test"})
            EXPECT_TRUE(err.contains(QLatin1String(words))) << words;
        EXPECT_FALSE(err.contains(QStringLiteral("Failed to open file")));
    }
    // Nothing of a run was left: no history beside the model.
    EXPECT_TRUE(History().isEmpty());
}

// SIGTERM while the warning box of start-up is shown ends the process; the
// next start is not told that the program is already running.
TEST_F(ProgramTest, SigtermDuringTheStartUpBoxEndsTheProcess) {
    const QString marker = dir.filePath(QStringLiteral("data/Vesmar/Vezrawin/~CRASH.TXT"));
    QDir().mkpath(QFileInfo(marker).path());
    {
        QFile f(marker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QProcess first;
    Start(first, {model});
    // The box and the main window are up; the model waits behind the box.
    ASSERT_TRUE(WaitUntil(
        [&] { return TopWindowTitles(first.processId()).count(QStringLiteral("Vesmar")) >= 2; }, 120000))
        << TopWindowTitles(first.processId()).join(QLatin1Char('|')).toStdString();
    QThread::msleep(500);
    EXPECT_FALSE(History().contains(QLatin1String(" File/Open ")));
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(120000)) << "the process stayed after SIGTERM";
    EXPECT_EQ(first.exitCode(), 0);

    QFile::remove(marker);
    QProcess next;
    Start(next, {model});
    EXPECT_TRUE(WaitUntil([&] { return History().contains(QLatin1String(" File/Open ")); }, 120000));
    EXPECT_EQ(next.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
    ASSERT_TRUE(next.waitForFinished(120000));
}

// On a display where no OpenGL context can be made the program does not
// die as the model's view would go into a window: the model is read, the
// view is refused with a warning box (the window beside the main one), the
// model closes once the box is answered, and the process lives on and ends
// cleanly when asked to.
TEST_F(ProgramTest, WithoutOpenGLTheViewIsRefusedAndTheProgramLives) {
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    QProcess p;
    Start(p, {model});
    EXPECT_TRUE(WaitUntil(
        [&] {
            // A process that died is seen only through a wait.
            return p.waitForFinished(20) ||
                   (History().contains(QLatin1String(" File/Open ")) &&
                    TopWindowTitles(p.processId()).count(QStringLiteral("Vesmar")) >= 2);
        },
        120000));
    QThread::msleep(1000);
    ASSERT_EQ(p.state(), QProcess::Running) << "exit status " << p.exitStatus() << ", code " << p.exitCode();
    EXPECT_EQ(TopWindowTitles(p.processId()).count(QStringLiteral("Vesmar")), 2)
        << TopWindowTitles(p.processId()).join(QLatin1Char('|')).toStdString();
    // Enter on the box (a key of the X server's keyboard): the model, left
    // without a view, is closed, and the program waits for the next one.
    const char *const pressEnter =
        "import ctypes, os\n"
        "x = ctypes.CDLL('libX11.so.6'); t = ctypes.CDLL('libXtst.so.6')\n"
        "x.XOpenDisplay.restype = ctypes.c_void_p\n"
        "d = ctypes.c_void_p(x.XOpenDisplay(os.environ['DISPLAY'].encode()))\n"
        "x.XStringToKeysym.restype = ctypes.c_ulong\n"
        "k = x.XKeysymToKeycode(d, ctypes.c_ulong(x.XStringToKeysym(b'Return')))\n"
        "t.XTestFakeKeyEvent(d, k, 1, 0); t.XTestFakeKeyEvent(d, k, 0, 0); x.XCloseDisplay(d)\n";
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(pressEnter)}), 0);
    EXPECT_TRUE(WaitUntil([&] { return History().trimmed().endsWith(QLatin1String("File/Close")); }, 120000))
        << History().toStdString();
    EXPECT_TRUE(WaitUntil(
        [&] { return TopWindowTitles(p.processId()).count(QStringLiteral("Vesmar")) == 1; }, 120000));
    ASSERT_FALSE(p.waitForFinished(500)) << "exit status " << p.exitStatus() << ", code " << p.exitCode();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

// A copy that is stopped (it cannot answer) or that died (its socket is
// left behind) never keeps the next start out.
TEST_F(ProgramTest, AStoppedOrDeadCopyNeverLocksOutTheNext) {
    const QDir runtime(dir.filePath(QStringLiteral("runtime")));
    QProcess first;
    Start(first, {});
    ASSERT_TRUE(WaitUntil([&] { return !runtime.entryList(QDir::System).isEmpty(); }, 120000));
    // The running copy's crash marker would hold the new start at its box:
    // the copy is stopped once it has written it (past its start-up
    // checks, however slowly it got there), and the marker goes.
    const QString marker = dir.filePath(QStringLiteral("data/Vesmar/Vezrawin/~CRASH.TXT"));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 120000));
    ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);
    QFile::remove(marker);
    QProcess second;
    Start(second, {model});
    EXPECT_TRUE(WaitUntil([&] { return History().contains(QLatin1String(" File/Open ")); }, 120000))
        << "the stopped copy kept the new start out";
    EXPECT_EQ(second.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    first.waitForFinished(120000);

    // The second copy dies without a word: its socket stays in the folder.
    ::kill(static_cast<pid_t>(second.processId()), SIGKILL);
    ASSERT_TRUE(second.waitForFinished(120000));
    ASSERT_FALSE(runtime.entryList(QDir::System).isEmpty());
    QFile::remove(marker);
    const QString other = dir.filePath(QStringLiteral("other.vz2"));
    ASSERT_TRUE(QFile::copy(model, other));
    QProcess third;
    Start(third, {other});
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFileBytes(dir.filePath(QStringLiteral("other.HST"))).contains(" File/Open "); },
        120000))
        << "the dead copy's socket kept the new start out";
    EXPECT_EQ(third.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(third.processId()), SIGTERM);
    ASSERT_TRUE(third.waitForFinished(120000));
}
