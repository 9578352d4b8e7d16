// The two programs as processes where they can show no window: --help
// prints the usage and ends with 0, with or without a display; a start
// that would show a box no one can see (the offscreen platform, no display)
// writes its message to the standard error and ends with a failure status
// instead of waiting for a click. Each run has a generous limit, so a
// program that waits fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct ProcessRun {
    bool finished = false;
    int code = -1;
    QString out, err;
};

ProcessRun Start(const QString &program, const QStringList &args, const QStringList &unset,
          const QStringList &set = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : unset)
        env.remove(name);
    for (const QString &pair : set)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    // A private settings and runtime place: nothing of the user's is read.
    static QTemporaryDir home;
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", home.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForStarted(60000)) return r;
    r.finished = p.waitForFinished(120000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(10000);
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

const QStringList kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(ProgramProcess, HelpPrintsTheUsageWithoutADisplay) {
    struct Case {
        const char *program;
        const char *usage;
    };
    for (const Case c : {Case{FLOTAN_PATH, "Usage: flotan"}, Case{VEZRAWIN_PATH, "Usage: vezrawin"}}) {
        for (const char *flag : {"--help", "-h"}) {
            const ProcessRun r = Start(c.program, {flag}, kNoDisplay);
            ASSERT_TRUE(r.finished) << c.program << " " << flag;
            EXPECT_EQ(r.code, 0) << c.program << " " << flag << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(c.usage)) << r.out.toStdString();
        }
    }
}

TEST(ProgramProcess, FlotanWhereNoBoxCanBeShownSaysWhyAndFails) {
    // The offscreen platform: no OpenGL for the hull views, and no one to
    // click a box.
    ProcessRun r = Start(FLOTAN_PATH, {}, {"DISPLAY"}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(r.finished) << "flotan waited on the offscreen platform";
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("flotan: No OpenGL context")) << r.err.toStdString();
    // No display at all.
    r = Start(FLOTAN_PATH, {}, kNoDisplay);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("flotan: no display")) << r.err.toStdString();
}

TEST(ProgramProcess, FlotanOffscreenBesideAnXServerSaysWhyAndFails) {
    // DISPLAY set, the offscreen platform chosen: a bare context can be made
    // there, the views cannot. Both starts say so and end with 1, neither
    // waits on a dialog no one sees nor crashes.
    for (const QStringList &args : {QStringList{FLOTAN_PATH}, QStringList{FLOTAN_PATH, "MACRO"}}) {
        const ProcessRun r = Start(OWN_DISPLAY, args, {}, {"QT_QPA_PLATFORM=offscreen"});
        ASSERT_TRUE(r.finished) << args.join(' ').toStdString() << " waited";
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("flotan: No OpenGL context")) << r.err.toStdString();
    }
}

TEST(ProgramProcess, VezrawinWithoutADisplaySaysWhyAndFails) {
    const ProcessRun r = Start(VEZRAWIN_PATH, {}, kNoDisplay);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 1); // not an abort
    EXPECT_TRUE(r.err.contains("vezrawin: no display")) << r.err.toStdString();
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
