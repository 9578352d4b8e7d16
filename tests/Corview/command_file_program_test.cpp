// "vezrawin /m FILE" as a script starts it on the test run's X server: the
// command file runs line by line, quietly, the report in the current folder
// holds each line's result, and the program ends by itself.
#include "support/fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {

QProcessEnvironment Environment(const QTemporaryDir &dir) {
    QDir(dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

TEST(CommandFileProgram, RunsTheFileWritesTheReportAndExits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("runtime"));
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A bare name is looked for in the command path, ".VZ2" added.
    const QString model = dir.filePath(QStringLiteral("out/boat.VZ2"));
    {
        QFile f(model);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SmallModelText());
    }
    const QString commands = dir.filePath(QStringLiteral("job.txt"));
    const QByteArray lines =
        "SetPath " + QFile::encodeName(dir.filePath(QStringLiteral("out"))) +
        "\nFile.Open boat\nKernelVersion\nNoSuchVerb x\nHelp SetPath\nFile.Close\nSetDivMult 2\n";
    {
        QFile f(commands);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), commands});
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(p.waitForFinished(30000)) << "the program did not end after its command file";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);

    const QString report = QString::fromUtf8(ReadFileBytes(dir.filePath(QStringLiteral("%cmd_rpt.txt"))));
    const QString stamp = QStringLiteral("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}");
    QString body = QString::fromUtf8(lines);
    body.replace(QStringLiteral("NoSuchVerb x\n"),
                 QStringLiteral("NoSuchVerb x\n   Error 1: Unknown command.\n"));
    body.replace(QStringLiteral("SetDivMult 2\n"),
                 QStringLiteral("SetDivMult 2\n   Error 2: No open model.\n"));
    const QRegularExpression whole(
        QStringLiteral("^VEZRAWIN is executing a command file via the command-line /m option\\.\n%1\n"
                       "Command file: %2\n%3%1\nEnd of command file; exiting VEZRAWIN\\.\n$")
            .arg(stamp, QRegularExpression::escape(commands), QRegularExpression::escape(body)));
    EXPECT_TRUE(whole.match(report).hasMatch()) << report.toStdString();
    // The model's history holds the lines it saw.
    const QString history = QString::fromUtf8(ReadFileBytes(dir.filePath(QStringLiteral("out/boat.HST"))));
    EXPECT_TRUE(history.contains(QStringLiteral("Command: KernelVersion"))) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("Command: Help SetPath")));
    // The model closed unchanged: no save question held the program.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/%cmdmsg.txt"))));
}

} // namespace

namespace {

TEST(CommandFileProgram, AChangedModelKeepsTheProgramOpenWithoutAQuestion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile f(dir.filePath(QStringLiteral("boat.vz2")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SmallModelText());
        QFile job(dir.filePath(QStringLiteral("job.txt")));
        ASSERT_TRUE(job.open(QIODevice::WriteOnly));
        job.write("File.Open boat.vz2\nSetDivMult 2\n");
    }
    QProcess p;
    p.setProcessEnvironment(Environment(dir));
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), QStringLiteral("job.txt")});
    ASSERT_TRUE(p.waitForStarted(5000));
    // The report ends by saying why the program stays open; the changed
    // model is neither saved nor dropped.
    const QString report = dir.filePath(QStringLiteral("%cmd_rpt.txt"));
    QElapsedTimer t;
    t.start();
    while (!ReadFileBytes(report).contains("stays open") && t.elapsed() < 20000)
        QThread::msleep(50);
    EXPECT_TRUE(ReadFileBytes(report).endsWith(
        "exiting VEZRAWIN.\nThe program stays open: Save changes to boat.vz2?\n"))
        << ReadFileBytes(report).constData();
    EXPECT_EQ(p.state(), QProcess::Running);
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("boat.vz2"))), SmallModelText());
    p.kill();
    p.waitForFinished(5000);
}

} // namespace
