// "vezrawin /m FILE" as a script starts it on the test's X server: the
// command file runs line by line, quietly, the report in the current folder
// holds each line's result, and the program ends by itself.
#include "support/fixture.h"
#include "support/x_windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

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
    ASSERT_TRUE(p.waitForStarted(120000));
    ASSERT_TRUE(p.waitForFinished(120000)) << "the program did not end after its command file";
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

TEST(CommandFileProgram, AChangedModelLeftAtTheEndIsKeptAsACopyAndTheRunEnds) {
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
    ASSERT_TRUE(p.waitForStarted(120000));
    // The run ends by itself (the time limit is only a hang guard); the
    // model file is left as it was and the changes stand in a copy beside
    // it, which the report names.
    ASSERT_TRUE(p.waitForFinished(300000)) << "the command-file run did not end";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    const QString report = QString::fromUtf8(ReadFileBytes(dir.filePath(QStringLiteral("%cmd_rpt.txt"))));
    const QString copy = QDir(dir.path()).filePath(QStringLiteral("boat.SAV"));
    // The note on the copy comes before the closing line, which ends the
    // report.
    const QRegularExpression end(
        QStringLiteral(
            "\nSetDivMult 2\nThe unsaved changes to %1 were written to %2\\.\n[0-9]{2}-[A-Z][a-z]{2}-"
            "[0-9]{4}  [0-9:]{8}\nEnd of command file; exiting VEZRAWIN\\.\n$")
            .arg(QRegularExpression::escape(dir.filePath(QStringLiteral("boat.vz2"))),
                 QRegularExpression::escape(copy)));
    EXPECT_TRUE(end.match(report).hasMatch()) << report.toStdString();
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("boat.vz2"))), SmallModelText());
    const QByteArray saved = ReadFileBytes(copy);
    EXPECT_FALSE(saved.isEmpty());
    EXPECT_NE(saved, SmallModelText());
    // The model's own file never got the change: its history log closes the
    // model as one closed without saving, not as a clean close.
    const QByteArray history = ReadFileBytes(dir.filePath(QStringLiteral("boat.HST")));
    EXPECT_TRUE(history.endsWith(" File/Close WITHOUT SAVE\n")) << history.constData();
}

} // namespace

// ---------------------------------------------------------------- runs that always end

namespace {

void WriteBytes(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The exit status of the last run of RunJob.
int g_lastStatus = -1;

// Runs "vezrawin /m job.txt" in dir on the given lines (started as program
// with args when they are given) and answers the report; the run must end
// by itself. Its exit status is left in g_lastStatus.
QString RunJob(const QTemporaryDir &dir, const QByteArray &lines, const QString &program = VEZRAWIN_PATH,
               const QStringList &args = {QStringLiteral("/m"), QStringLiteral("job.txt")}) {
    WriteBytes(dir.filePath(QStringLiteral("job.txt")), lines);
    QProcess p;
    p.setProcessEnvironment(Environment(dir));
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(120000));
    const bool ended = p.waitForFinished(120000);
    EXPECT_TRUE(ended) << "the run did not end by itself";
    if (!ended) {
        p.kill();
        p.waitForFinished(120000);
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    g_lastStatus = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(ReadFileBytes(dir.filePath(QStringLiteral("%cmd_rpt.txt"))));
}

// The lines of a report between its heading and its closing line.
QString ReportBody(const QString &report) {
    const int from = report.indexOf(QStringLiteral("\nCommand file: "));
    const int body = report.indexOf(QLatin1Char('\n'), from + 1) + 1;
    const int end = report.lastIndexOf(QLatin1Char('\n'), report.size() - 2);
    const int stamp = report.lastIndexOf(QLatin1Char('\n'), end - 1) + 1;
    return from < 0 ? QString() : report.mid(body, stamp - body);
}

TEST(CommandFileProgram, FileCloseDiscardsTheChangesSaysSoAndTheRunEnds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("boat.vz2"));
    WriteBytes(model, SmallModelText());
    const QString report = RunJob(dir, "File.Open boat.vz2\nSetDivMult 2\nFile.Close\nSetDivMult 3\n");
    EXPECT_EQ(ReportBody(report), QStringLiteral("File.Open boat.vz2\nSetDivMult 2\nFile.Close\n"
                                                 "   Note: The unsaved changes to %1 were discarded.\n"
                                                 "SetDivMult 3\n   Error 2: No open model.\n")
                                      .arg(model))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("End of command file; exiting VEZRAWIN.\n")));
    EXPECT_EQ(ReadFileBytes(model), SmallModelText());
}

// A model of 10^5 points each resting on the next opens and closes in a
// run whose main stack is held to 8 MB, whatever the runner's limit.
TEST(CommandFileProgram, DeepSupportChainOpensAndTheRunEnds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kLevels = 100000;
    QByteArray chain = "Vesmar 1.34 \nBeginModel;\n";
    for (int i = 0; i < kLevels - 1; ++i)
        chain += "RelPoint c" + QByteArray::number(i) + " 1 1 / c" + QByteArray::number(i + 1) + " 1 0 0 ;\n";
    chain += "AbsPoint c" + QByteArray::number(kLevels - 1) + " 1 1 / 0 0 0 ;\nEndModel;\n";
    WriteBytes(dir.filePath(QStringLiteral("chain.vz2")), chain);

    auto run = [&](const QByteArray &lines) {
        WriteBytes(dir.filePath(QStringLiteral("job.txt")), lines);
        QProcess p;
        p.setProcessEnvironment(Environment(dir));
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.setChildProcessModifier([] {
            struct rlimit lim {};
            ::getrlimit(RLIMIT_STACK, &lim);
            lim.rlim_cur = rlim_t(8) << 20;
            ::setrlimit(RLIMIT_STACK, &lim);
        });
        p.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), QStringLiteral("job.txt")});
        EXPECT_TRUE(p.waitForStarted(120000));
        const bool ended = p.waitForFinished(600000);
        EXPECT_TRUE(ended) << "the run did not end by itself";
        if (!ended) {
            p.kill();
            p.waitForFinished(120000);
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return QString::fromUtf8(ReadFileBytes(dir.filePath(QStringLiteral("%cmd_rpt.txt"))));
    };
    const QString opened = run("File.Open chain.vz2\nFile.Close\n");
    EXPECT_EQ(ReportBody(opened), QStringLiteral("File.Open chain.vz2\nFile.Close\n"))
        << opened.toStdString();
}

TEST(CommandFileProgram, WarningsOfACrashAndOfAutosaveFilesAreReportLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("boat.vz2"));
    WriteBytes(model, SmallModelText());
    WriteBytes(dir.filePath(QStringLiteral("boat.AS0")), SmallModelText());
    WriteBytes(dir.filePath(QStringLiteral("data/Vesmar/Vezrawin/~CRASH.TXT")), "01-Jan-2026  00:00:00");
    const QString report = RunJob(dir, "File.Open boat\nSetDivMult 2\n");
    // The start-up's warning heads the lines; the open is refused in
    // words, the autosave file kept for a later recovery.
    EXPECT_TRUE(
        report.contains(QStringLiteral("\nCommand file: job.txt\n   Note: WARNING! Evidence in the file "
                                       "system indicates that\n      Vesmar terminated abnormally")))
        << report.toStdString();
    const QString body = ReportBody(report);
    EXPECT_TRUE(
        body.contains(QStringLiteral("File.Open boat\n   Failed: The model was not opened: boat.vz2\n"
                                     "      %1\n      WARNING: One or more Autosave files with this\n")
                          .arg(model)))
        << body.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("SetDivMult 2\n   Error 2: No open model.\n")))
        << body.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("boat.AS0"))));
}

// A settings file the start-up must correct warns in the report, never in
// a box the run would wait on.
TEST(CommandFileProgram, WarningsOfTheSettingsFileAreReportLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("config/Vesmar/Vezrawin.ini")),
               "[Settings]\nDegreeIncrement=abc\n[Filters]\nVisible=no\nHidden=No\n");
    const QString report = RunJob(dir, "SetDivMult 2\n");
    EXPECT_TRUE(report.contains(QStringLiteral(
        "\nCommand file: job.txt\n"
        "   Note: Could not parse DegreeIncrement in Application Settings (.INI) file.\n"
        "      Using default (10.0 degrees).\n"
        "   Note: INI File set neither visible nor hidden filters; no objects can be selected until "
        "filters are manually changed.\n"
        "SetDivMult 2\n   Error 2: No open model.\n")))
        << report.toStdString();
}

// A toolbar list in the settings file that cannot be used ends a command
// file's start at once, with a status that says it failed, never on a box.
TEST(CommandFileProgram, AnUnusableToolbarListEndsTheStartWithAFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("config/Vesmar/Vezrawin.ini")),
               "[Standard_Toolbar_DefaultButtons]\nEntries=70\n");
    RunJob(dir, "SetDivMult 2\n");
    EXPECT_GT(g_lastStatus, 0);
}

TEST(CommandFileProgram, AFailedOpenIsAFailedLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("empty.vz2")), "");
    const QString report = RunJob(dir, "File.Open nothere\nFile.Open empty.vz2\nKernelVersion\n");
    const QString body = ReportBody(report);
    EXPECT_TRUE(
        body.startsWith(QStringLiteral("File.Open nothere\n   Failed: Unable to open file: nothere.VZ2\n")))
        << report.toStdString();
    EXPECT_TRUE(
        body.contains(QStringLiteral("File.Open empty.vz2\n   Failed: The model was not opened: empty.vz2\n"
                                     "      Not a valid model file: ")))
        << report.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("\nKernelVersion\n"))) << body.toStdString();
}

TEST(CommandFileProgram, ExtensionsInAnyCaseAndFullNamesAsTheyStand) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString models = dir.filePath(QStringLiteral("models"));
    WriteBytes(models + QStringLiteral("/boat.vz2"), SmallModelText());
    QDir(dir.path()).mkpath(QStringLiteral("exports"));
    const QString lines = QStringLiteral("SetPath %1\nFile.Open %1/boat.vz2\nFile.Export3D.3DA %2/w\n"
                                         "File.Export3D.3DA w.3da\nFile.Close\nFile.Open boat\nImport3DA w\n"
                                         "File.Close\n")
                              .arg(models, dir.filePath(QStringLiteral("exports")));
    const QString report = RunJob(dir, lines.toUtf8());
    // Every line did what it says: no failure, no folder joined twice; the
    // import (of w.3da for "w") changed the model, which the last close gave
    // up.
    EXPECT_EQ(ReportBody(report),
              lines +
                  QStringLiteral("   Note: The unsaved changes to %1/boat.vz2 were discarded.\n").arg(models))
        << report.toStdString();
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("exports/w.3DA"))).size(), 0);
    EXPECT_GT(QFileInfo(models + QStringLiteral("/w.3da")).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(models + models));
}

// Two models whose names differ only by case are two files: the second
// File.Open opens it beside the first, and two closes are needed.
TEST(CommandFileProgram, NamesDifferingByCaseAreTwoModels) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("hullm.vz2")), SmallModelText());
    WriteBytes(dir.filePath(QStringLiteral("HULLM.vz2")),
               QByteArray(SmallModelText()).replace("Units: m kg", "Units: mm g"));
    const QString lines =
        QStringLiteral("File.Open hullm.vz2\nFile.Open HULLM.vz2\nFile.Close\nFile.Close\nKernelVersion\n");
    const QString report = RunJob(dir, lines.toUtf8());
    EXPECT_EQ(ReportBody(report), lines) << report.toStdString();
    EXPECT_EQ(g_lastStatus, 0);
}

// A model closed by a line leaves its frame in the window until the events
// run: the next line works on the model still open, and once both are
// closed a line that needs a model fails in words (it took the closed
// model's frame and crashed).
TEST(CommandFileProgram, LinesAfterAModelClosesFindTheModelStillOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("one.vz2")), SmallModelText());
    WriteBytes(dir.filePath(QStringLiteral("two.vz2")), SmallModelText());
    const QString lines = QStringLiteral(
        "File.Open one.vz2\nFile.Open two.vz2\nFile.Close\nSetDivMult 2\nFile.Close\nSetDivMult 3\n");
    const QString report = RunJob(dir, lines.toUtf8());
    // The divisions changed by the line after the first close are one's
    // changes, discarded (and said so) when the second close takes it.
    const QString discarded = QStringLiteral("   Note: The unsaved changes to %1 were discarded.\n")
                                  .arg(dir.filePath(QStringLiteral("one.vz2")));
    EXPECT_EQ(ReportBody(report), QString(lines)
                                      .replace(QStringLiteral("SetDivMult 3\n"),
                                               QStringLiteral("SetDivMult 3\n   Error 2: No open model.\n"))
                                      .replace(QStringLiteral("SetDivMult 2\nFile.Close\n"),
                                               QStringLiteral("SetDivMult 2\nFile.Close\n") + discarded))
        << report.toStdString();
    EXPECT_EQ(g_lastStatus, 1);
    // The first close took the active model, two; the line after it went
    // to one.
    const QByteArray one = ReadFileBytes(dir.filePath(QStringLiteral("one.HST")));
    const QByteArray two = ReadFileBytes(dir.filePath(QStringLiteral("two.HST")));
    EXPECT_TRUE(one.contains("SetDivMult 2")) << one.toStdString();
    EXPECT_FALSE(two.contains("SetDivMult")) << two.toStdString();
}

TEST(CommandFileProgram, SigtermWhileABoxIsUpClosesCleanly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("boat.vz2"));
    WriteBytes(model, SmallModelText());
    WriteBytes(dir.filePath(QStringLiteral("boat.AS0")), SmallModelText());
    QProcess p;
    p.setProcessEnvironment(Environment(dir));
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VEZRAWIN_PATH), {model});
    ASSERT_TRUE(p.waitForStarted(120000));
    // The open asks about the autosave file before it reads the model: the
    // signal is taken up by the box's event loop.
    QElapsedTimer t;
    t.start();
    auto boxUp = [&] { return TopWindowTitles(p.processId()).count(QStringLiteral("Vesmar")) >= 2; };
    while (!boxUp() && t.elapsed() < 120000 && p.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(boxUp()) << TopWindowTitles(p.processId()).join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("boat.BK1"))));
    p.terminate();
    const bool ended = p.waitForFinished(120000);
    EXPECT_TRUE(ended);
    if (!ended) {
        p.kill();
        p.waitForFinished(120000);
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("data/Vesmar/Vezrawin/~CRASH.TXT"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("boat.AS0"))));
    EXPECT_EQ(ReadFileBytes(model), SmallModelText());
}

} // namespace

// ---------------------------------------------------------------- lines that fail in words

namespace {

TEST(CommandFileProgram, CreateWithoutARecordOpensNoDialogAndFailsInWords) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
    const QString report = RunJob(dir, "File.Open boat.vz2\nCreate AbsPoint\nKernelVersion\nFile.Close\n");
    EXPECT_EQ(ReportBody(report),
              QStringLiteral(
                  "File.Open boat.vz2\nCreate AbsPoint\n   Failed: No Create dialog opens in a quiet run; "
                  "give the object's record after the type (Create AbsPoint name ... ;).\n"
                  "KernelVersion\nFile.Close\n"))
        << report.toStdString();
}

TEST(CommandFileProgram, RefusedCreateLinesGiveTheirErrorNumberAndText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("boat.vz2"));
    WriteBytes(model, SmallModelText());
    const QString report = RunJob(
        dir, "File.Open boat.vz2\nCreate NoSuchType zz 1 1 / 1 2 3 ;\nCreate AbsPoint pq 9 1 / abc 0 0 ;\n"
             "Create CCurve cq 10 1 8x2 / * 3 { nothere1 nothere2 } ;\nCreate AbsPoint a 9 1 / 1 2 3 ;\n"
             "Create AbsPoint ok 9 1 / 1 2 3 ;\n");
    const QString copy = dir.filePath(QStringLiteral("boat.SAV"));
    EXPECT_EQ(
        ReportBody(report),
        QStringLiteral("File.Open boat.vz2\n"
                       "Create NoSuchType zz 1 1 / 1 2 3 ;\n"
                       "   Failed: Error 102: The entity is not recognized by this program version.\n"
                       "      'NoSuchType'\n      is not a recognized entity name.\n"
                       "Create AbsPoint pq 9 1 / abc 0 0 ;\n"
                       "   Failed: Error 109: One or more of this object's supports were left undefined "
                       "(or misspelled).\n      Object referenced 1 nonexistent support.\n"
                       "      Command aborted\n"
                       "Create CCurve cq 10 1 8x2 / * 3 { nothere1 nothere2 } ;\n"
                       "   Failed: Error 109: One or more of this object's supports were left undefined "
                       "(or misspelled).\n      Object referenced 2 nonexistent supports.\n"
                       "      Command aborted\n"
                       "Create AbsPoint a 9 1 / 1 2 3 ;\n"
                       "   Failed: Error 103: The object name is already in use.\n"
                       "      Object name:\n      'a'\n       is already in use.\n"
                       "Create AbsPoint ok 9 1 / 1 2 3 ;\n"
                       "The unsaved changes to %1 were written to %2.\n")
            .arg(model, copy))
        << report.toStdString();
    // Only the good line made an object.
    const QByteArray saved = ReadFileBytes(copy);
    EXPECT_TRUE(saved.contains("\nAbsPoint ok 9 1 ")) << saved.constData();
    for (const char *name : {" zz ", " pq ", " cq ", "nothere"})
        EXPECT_FALSE(saved.contains(name)) << name;
}

// The end of a run leaves no question open: a model in a folder where
// nothing can be written is kept as an emergency copy in the user's private
// data folder, which the report names, and the run ends.
TEST(CommandFileProgram, AChangedModelInAReadOnlyFolderIsKeptInThePrivateFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("ro"));
    const QString model = folder + QStringLiteral("/boat.vz2");
    WriteBytes(model, SmallModelText());
    QString program = QStringLiteral(VEZRAWIN_PATH);
    QStringList args{QStringLiteral("/m"), QStringLiteral("job.txt")};
    if (::geteuid() == 0) {
        // Permissions do not stop root: the run gets a mount namespace of
        // its own in which the folder is a read-only bind mount.
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
            GTEST_SKIP() << "running as root without the right to make a mount namespace: no folder can be "
                            "made read-only for the run";
        program = QStringLiteral("unshare");
        args = QStringList{
            QStringLiteral("-m"),
            QStringLiteral("--"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" && "
                           "exec \"$2\" /m job.txt"),
            QStringLiteral("sh"),
            folder,
            QStringLiteral(VEZRAWIN_PATH)};
    } else {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString report = RunJob(dir, "File.Open ro/boat.vz2\nSetDivMult 2\n", program, args);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString copy = dir.filePath(QStringLiteral("data/Vesmar/Vezrawin/boat.SAV"));
    const QRegularExpression end(
        QStringLiteral(
            "\nSetDivMult 2\n(   Note: [^\n]*\n(      [^\n]*\n|\n)*)*The unsaved changes to %1 were written "
            "to %2\\.\n[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4}  [0-9:]{8}\nEnd of command file; exiting "
            "VEZRAWIN\\.\n$")
            .arg(QRegularExpression::escape(model), QRegularExpression::escape(copy)));
    EXPECT_TRUE(end.match(report).hasMatch()) << report.toStdString();
    EXPECT_EQ(ReadFileBytes(model), SmallModelText());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("boat.vz2")});
    const QByteArray saved = ReadFileBytes(copy);
    EXPECT_TRUE(saved.startsWith("Vesmar")) << saved.constData();
    EXPECT_NE(saved, SmallModelText());
}

// A model in a folder that takes no file opens: the warnings of its open
// (no undo images, no history, the read-only file kept so) are notes of
// the line, which did not fail, and the run ends with status 0.
TEST(CommandFileProgram, AModelThatOpensInAReadOnlyFolderIsNoFailedLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("ro"));
    WriteBytes(folder + QStringLiteral("/boat.vz2"), SmallModelText());
    QString program = QStringLiteral(VEZRAWIN_PATH);
    QStringList args{QStringLiteral("/m"), QStringLiteral("job.txt")};
    if (::geteuid() == 0) {
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
            GTEST_SKIP() << "running as root without the right to make a mount namespace";
        program = QStringLiteral("unshare");
        args = QStringList{
            QStringLiteral("-m"),
            QStringLiteral("--"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" && "
                           "exec \"$2\" /m job.txt"),
            QStringLiteral("sh"),
            folder,
            QStringLiteral(VEZRAWIN_PATH)};
    } else {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString report = RunJob(dir, "File.Open ro/boat.vz2\nFile.Close\n", program, args);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString body = ReportBody(report);
    EXPECT_TRUE(
        body.startsWith(QStringLiteral("File.Open ro/boat.vz2\n   Note: Couldn't make autosave file\n")))
        << report.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("Failed"))) << report.toStdString();
    // The model was open: File.Close found it.
    EXPECT_TRUE(body.endsWith(QStringLiteral("\nFile.Close\n"))) << report.toStdString();
    EXPECT_EQ(g_lastStatus, 0);
}

// Something other than a regular file in place of the emergency copy beside
// a changed model holds no run and is not written through: a FIFO or a link
// there is left as it was (and the file the link names keeps its text), and
// the copy takes the next free name beside the model, which the report
// names.
TEST(CommandFileProgram, AFifoOrALinkInPlaceOfTheCopyIsLeftAloneAndTheRunEnds) {
    struct Case {
        const char *what;
        bool fifo;
    } cases[] = {{"a FIFO", true}, {"a link", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString model = dir.filePath(QStringLiteral("boat.vz2"));
        const QString beside = dir.filePath(QStringLiteral("boat.SAV"));
        const QString victim = dir.filePath(QStringLiteral("victim.txt"));
        WriteBytes(model, SmallModelText());
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(beside).constData(), 0600), 0);
        } else {
            WriteBytes(victim, "keep me\n");
            ASSERT_TRUE(QFile::link(victim, beside));
        }
        const QString report = RunJob(dir, "File.Open boat.vz2\nSetDivMult 2\n");
        // Whatever holds the name of the copy is left alone: the copy takes
        // the next free name beside the model.
        const QString copy = dir.filePath(QStringLiteral("boat-2.SAV"));
        const QRegularExpression end(
            QStringLiteral("\nSetDivMult 2\nThe unsaved changes to %1 were written to %2\\.\n[0-9]{2}-[A-Z]"
                           "[a-z]{2}-[0-9]{4}  [0-9:]{8}\nEnd of command file; exiting VEZRAWIN\\.\n$")
                .arg(QRegularExpression::escape(model), QRegularExpression::escape(copy)));
        EXPECT_TRUE(end.match(report).hasMatch()) << report.toStdString();
        EXPECT_EQ(ReadFileBytes(model), SmallModelText());
        const QFileInfo left(beside);
        if (c.fifo) {
            EXPECT_TRUE(left.exists() && !left.isFile() && !left.isSymLink()) << "the FIFO is left as it was";
        } else {
            EXPECT_TRUE(left.isSymLink());
            EXPECT_EQ(ReadFileBytes(victim), QByteArray("keep me\n"));
        }
        const QByteArray saved = ReadFileBytes(copy);
        EXPECT_TRUE(saved.startsWith("Vesmar")) << saved.constData();
        EXPECT_NE(saved, SmallModelText());
    }
}

// Each running copy owns its crash marker: one that runs normally beside a
// command-file run is no evidence of a crash; one that was killed is, once,
// for the next run, which clears it when it ends normally.
TEST(CommandFileProgram, ARunningCopysMarkerIsNoEvidenceOfACrash) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The same profile and data, its own runtime folder: two copies that
    // run side by side, as on two displays.
    QProcessEnvironment env = Environment(dir);
    const QString runtime = dir.filePath(QStringLiteral("runtime-other"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess other;
    other.setProcessEnvironment(env);
    other.setWorkingDirectory(dir.path());
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/e")});
    ASSERT_TRUE(other.waitForStarted(120000));
    const QDir data(dir.filePath(QStringLiteral("data/Vesmar/Vezrawin")));
    const QStringList pattern{QStringLiteral("~CRASH*.TXT")};
    QElapsedTimer t;
    t.start();
    while (data.entryList(pattern, QDir::Files).isEmpty() && t.elapsed() < 120000 &&
           other.state() == QProcess::Running)
        QThread::msleep(20);
    const QStringList markers = data.entryList(pattern, QDir::Files);
    ASSERT_EQ(markers.size(), 1) << "the other copy made no marker";

    QString report = RunJob(dir, "KernelVersion\n");
    EXPECT_FALSE(report.contains(QStringLiteral("terminated abnormally"))) << report.toStdString();
    EXPECT_EQ(data.entryList(pattern, QDir::Files), markers)
        << "the run's own marker is gone, the other's stays";

    other.kill();
    ASSERT_TRUE(other.waitForFinished(120000));
    report = RunJob(dir, "KernelVersion\n");
    EXPECT_TRUE(
        report.contains(QStringLiteral("\n   Note: WARNING! Evidence in the file system indicates that\n"
                                       "      Vesmar terminated abnormally")))
        << report.toStdString();
    report = RunJob(dir, "KernelVersion\n");
    EXPECT_FALSE(report.contains(QStringLiteral("terminated abnormally"))) << report.toStdString();
    EXPECT_TRUE(data.entryList(pattern, QDir::Files).isEmpty());
}

// A file that is refused as a model (an STL text under a model's name) gets
// no backup and no history beside it.
TEST(CommandFileProgram, AFileRefusedAsAModelGetsNoBackupAndNoHistory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray stl = "solid junk\n";
    for (int i = 0; i < 200; ++i)
        stl += "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\n"
               "endfacet\n";
    stl += "endsolid junk\n";
    WriteBytes(dir.filePath(QStringLiteral("junk.vz2")), stl);
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
    const QString report = RunJob(dir, "File.Open junk.vz2\nFile.Open boat.vz2\nFile.Close\n");
    EXPECT_TRUE(ReportBody(report).startsWith(
        QStringLiteral("File.Open junk.vz2\n   Failed: The model was not opened: junk.vz2\n")))
        << report.toStdString();
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("junk.vz2"))), stl);
    for (const char *left : {"junk.BK1", "junk.BK2", "junk.HST"})
        EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromLatin1(left)))) << left;
    // A model that was read has both.
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("boat.BK1"))), SmallModelText());
    EXPECT_TRUE(ReadFileBytes(dir.filePath(QStringLiteral("boat.HST"))).contains(" File/Open "));
}

} // namespace

// ---------------------------------------------------------------- nothing written through a link

namespace {

// In a folder others may write into, the report goes to the private folder,
// and so does everything the end of the run adds to it: a link planted at
// the report's name in the folder leads nothing anywhere.
TEST(CommandFileProgram, TheEndOfTheRunWritesOnlyTheReportTheRunWrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shared = dir.filePath(QStringLiteral("shared"));
    WriteBytes(shared + QStringLiteral("/boat.vz2"), SmallModelText());
    WriteBytes(shared + QStringLiteral("/job.txt"), "File.Open boat.vz2\nSetDivMult 2\n");
    QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther |
                                      QFileDevice::ExeOther);
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    WriteBytes(target, "not to be written\n");
    ASSERT_TRUE(QFile::link(target, shared + QStringLiteral("/%cmd_rpt.txt")));
    QProcess p;
    p.setProcessEnvironment(Environment(dir));
    p.setWorkingDirectory(shared);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), QStringLiteral("job.txt")});
    ASSERT_TRUE(p.waitForStarted(120000));
    const bool ended = p.waitForFinished(120000);
    EXPECT_TRUE(ended) << "the run did not end by itself";
    if (!ended) {
        p.kill();
        p.waitForFinished(120000);
    }
    EXPECT_EQ(ReadFileBytes(target), QByteArray("not to be written\n"));
    const QString report = QString::fromUtf8(
        ReadFileBytes(dir.filePath(QStringLiteral("data/Vesmar/Vezrawin/queue/%cmd_rpt.txt"))));
    EXPECT_TRUE(
        report.contains(QStringLiteral("\nThe unsaved changes to %1/boat.vz2 were written to ").arg(shared)))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("\nEnd of command file; exiting VEZRAWIN.\n")))
        << report.toStdString();
}

} // namespace

// ---------------------------------------------------------------- what a script can rely on

namespace {

// The exit status says whether every line ran (0), a line failed (1), or
// the file could not be run (2).
TEST(CommandFileProgram, TheExitStatusSaysHowTheRunWent) {
    struct Case {
        const char *what;
        QByteArray lines;
        QStringList args;
        int status;
    } cases[] = {
        {"every line ran", "KernelVersion\n// a comment\n\n", {}, 0},
        {"an unknown verb", "KernelVersion\nNoSuchVerb\nKernelVersion\n", {}, 1},
        {"a verb without its model", "SetDivMult 2\n", {}, 1},
        {"a value the verb refuses", "File.Open boat.vz2\nSetDivMult 20\n", {}, 1},
        {"a line that failed on its own terms", "File.Open nothere\n", {}, 1},
        {"no such command file", "", {QStringLiteral("/m"), QStringLiteral("missing.txt")}, 2},
        {"no command file named", "", {QStringLiteral("/m")}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
        if (c.args.isEmpty())
            RunJob(dir, c.lines);
        else
            RunJob(dir, c.lines, VEZRAWIN_PATH, c.args);
        EXPECT_EQ(g_lastStatus, c.status);
    }
}

// A name far over the limit, a line over the limit and a record the kernel
// refuses fail in words; the run goes on, nothing of them stays in the
// model or in its copy, and the copy opens again without a complaint.
TEST(CommandFileProgram, OverlongNamesAndLinesAndFailedCreatesFailInWords) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("boat.vz2"));
    WriteBytes(model, SmallModelText());
    const QByteArray longName(500, 'n');
    // 1100 characters of a Select line, with "Delete" where a cut at 1023
    // would have made it a line of its own.
    QByteArray longLine = "Select e";
    while (longLine.size() < 1023 - 1)
        longLine += ' ';
    longLine += " Delete";
    while (longLine.size() < 1100)
        longLine += ' ';
    longLine += "b";
    const QByteArray lines =
        "File.Open boat.vz2\nCreate AbsPoint e 9 1 / 4 5 6 ;\nSelect e\n2DMask " + QByteArray(520, 'q') +
        "\nCreate AbsPoint " + longName +
        " 9 1 / 1 2 3 ;\nCreate NoSuchType" + QByteArray(600, 't') + " x ;\n" + longLine +
        "\nCreate RelPoint bad 9 1 / a 1 2 ;\nWildcard " + QByteArray(500, 'a') + " " + QByteArray(500, 'b') +
        "\nCreate AbsPoint ok 9 1 / 1 2 3 ;\n";
    const QString report = RunJob(dir, lines);
    EXPECT_EQ(g_lastStatus, 1);
    const QString body = ReportBody(report);
    EXPECT_TRUE(body.contains(QStringLiteral("   Failed: Error 137: ")) &&
                body.contains(QStringLiteral("is too long.")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("   Failed: Error 102: ")));
    EXPECT_TRUE(body.contains(
        QStringLiteral("...\n   Failed: The line is 1101 characters long; a command line holds at "
                       "most 1023. Nothing of it was run.\n")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Create RelPoint bad 9 1 / a 1 2 ;\n   Failed: Error 104: "
                                             "Unexpected semicolon encountered; object data was incomplete.\n"
                                             "      Object had error 104.\n      No object was created.\n")))
        << body.toStdString();
    // A message over its limit is cut, and the line fails: the program goes on.
    EXPECT_TRUE(
        body.contains(QStringLiteral("bbbb\n   Failed: The program trapped an internal error (File: Nvqutil "
                                     "Line 934); the line's work may be incomplete.\n")))
        << body.toStdString();
    // A line that failed on its own and then met an internal error (its
    // message over the limit) says both: the internal error is not lost
    // behind the line's own failure.
    const qsizetype mask = body.indexOf(QStringLiteral("\n2DMask qqq"));
    ASSERT_GE(mask, 0) << body.toStdString();
    const QString maskLines = body.mid(mask, body.indexOf(QStringLiteral("\nCreate AbsPoint nnn")) - mask);
    EXPECT_TRUE(maskLines.contains(QStringLiteral("\n   Failed: Can't open file:\n"))) << maskLines.toStdString();
    EXPECT_TRUE(maskLines.endsWith(QStringLiteral("\n   Note: The program trapped an internal error (File: Nvqutil "
                                                  "Line 934); the line's work may be incomplete.")))
        << maskLines.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Create AbsPoint ok 9 1 / 1 2 3 ;\n")));
    // The run went on to its end, and the selected point was not deleted.
    EXPECT_TRUE(report.endsWith(QStringLiteral("End of command file; exiting VEZRAWIN.\n")));
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("boat.SAV")));
    EXPECT_TRUE(saved.contains("\nAbsPoint e ")) << saved.constData();
    EXPECT_TRUE(saved.contains("\nAbsPoint ok ")) << saved.constData();
    // A line reported failed leaves nothing in the model.
    EXPECT_FALSE(saved.contains(" bad ")) << saved.constData();
    EXPECT_FALSE(saved.contains(longName));

    // The copy opens as a model: no complaint about any of its lines.
    QFile::rename(dir.filePath(QStringLiteral("boat.SAV")), dir.filePath(QStringLiteral("copy.vz2")));
    const QString again = RunJob(dir, "File.Open copy.vz2\nFile.Close\n");
    EXPECT_EQ(ReportBody(again), QStringLiteral("File.Open copy.vz2\nFile.Close\n")) << again.toStdString();
    EXPECT_EQ(g_lastStatus, 0);
}

// Verbs given too few words, names that name nothing and a refused Delete
// each leave a failure line, and change nothing.
TEST(CommandFileProgram, MissingArgumentsUnknownNamesAndRefusedDeletesAreFailedLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
    const QString report = RunJob(
        dir, "File.Open\nFile.Open boat.vz2\nCurrentLayer\nSetFloat k\nCountClass\nCreate\nMakeBCurve\n"
             "WFFlotan\nSelect nothere a\nSelect+ b nothere2\nSelect a\nDelete\nCurrentLayer 300\n"
             "RenameObjects P -1\nSelect a k\nReplace\nKernelVersion\n");
    EXPECT_EQ(g_lastStatus, 1);
    const QString body = ReportBody(report);
    const std::pair<const char *, const char *> shortLines[] = {
        {"File.Open", "File.Open"}, {"CurrentLayer", "CurrentLayer"},
        {"SetFloat k", "SetFloat"}, {"CountClass", "CountClass"},
        {"Create", "Create"},       {"MakeBCurve", "MakeBCurve"},
        {"WFFlotan", "WFFlotan"}};
    for (const auto &[line, verb] : shortLines)
        EXPECT_TRUE(body.contains(
            QStringLiteral("%1\n   Failed: %2 needs ").arg(QLatin1String(line), QLatin1String(verb))))
            << line << "\n"
            << body.toStdString();
    EXPECT_TRUE(
        body.contains(QStringLiteral("Select nothere a\n   Failed: No object of this name: 'nothere'\n")))
        << body.toStdString();
    EXPECT_TRUE(
        body.contains(QStringLiteral("Select+ b nothere2\n   Failed: No object of this name: 'nothere2'\n")));
    EXPECT_TRUE(
        body.contains(QStringLiteral("Delete\n   Failed: NO objects were deleted:\n      'a' has 1 or more "
                                     "dependents.\n")))
        << body.toStdString();
    // Refusals that a quiet run does not show are failed lines all the same.
    EXPECT_TRUE(body.contains(
        QStringLiteral("CurrentLayer 300\n   Failed: 300 is out of range for layer number (0-255)\n")));
    EXPECT_TRUE(body.contains(QStringLiteral("RenameObjects P -1\n   Failed: 'base' must be 0 or positive.\n"
                                             "      No objects were renamed.\n")))
        << body.toStdString();
    EXPECT_TRUE(
        body.contains(QStringLiteral("Replace\n   Failed: 'k' does not qualify as a replacement for 'a'\n")))
        << body.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("\nKernelVersion\n")));
    // Nothing changed: no copy of the model was needed.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("boat.SAV"))));
}

// Refusals of the object, layer and settings verbs are failed lines in the
// verbs' own words (or, where a verb says nothing, in words of the report),
// and change nothing; the lines that do their work pass.
TEST(CommandFileProgram, RefusedObjectLayerAndSettingsVerbsAreFailedLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
    // A component of one RelPoint on a point "a", as Component Save writes it.
    WriteBytes(
        dir.filePath(QStringLiteral("rel.VC2")),
        "Vesmar 1.34 component made from boat\n//Units: m kg\n//Support point a\nBeginModel;\n//Ancestors\n"
        "AbsPoint a 12 -1 / 0.000 0.000 0.000 ;\n//Objects\nRelPoint r 12 1 / a 1.000 1.000 1.000 "
        ";\nEndModel;\n");
    const QString report = RunJob(
        dir,
        "File.Open boat.vz2\nSetInteger zz 1 5\nSetInteger k 99 1\nSetInteger k 1 0\nSetFloat zz 1 4\nSetFloat a 9 4\n"
        "SetFloat a 1 nan\nSetFloat a 1 k\nSetFloat a 1 0.5\nShow bogus\nSelect k\nReplace\nMoveLayer 3 256\n"
        "MoveLayer 300 4\nMoveLayer 1 4\nLoadComponent fitting\nCreateCopies 0 9\nSelect\nTempCopy\n"
        "RenameObjects P\nSelect a\nTempCopy\nSetPrefix hull.\nSetPrefix ABCDEFGHIJKLMNO\nSetPrefix hp\n"
        "UseTable -2\nKernelSwitches -1\nLayerOff 3, 16-18\nListTypes\nSelect\nLoadComponent rel x.y\n"
        "LoadComponent rel p\n");
    EXPECT_EQ(g_lastStatus, 1);
    const QString body = ReportBody(report);
    const std::pair<const char *, const char *> cases[] = {
        {"SetInteger zz 1 5", "SetInteger failed; no such object."},
        {"SetInteger k 99 1", "SetInteger failed; index 99 is out of range: 'k' has "},
        // Divisions of 0, which the model file cannot hold: refused by the kernel.
        {"SetInteger k 1 0", "SetInteger failed; 'k' cannot take 0 as integer 1: "},
        {"SetFloat zz 1 4", "SetFloat failed; no such object."},
        {"SetFloat a 9 4", "SetFloat failed; index 9 is out of range: 'a' has 3 reals."},
        {"SetFloat a 1 nan", "SetFloat failed; not a finite number."},
        {"SetFloat a 1 k", "SetFloat failed; 'k' is neither a number nor a Real object."},
        {"Show bogus", "Show takes ALL or no word: 'bogus' shows or hides nothing."},
        {"Replace", "2 selected objects required to:\n      Replace old with new"},
        {"MoveLayer 3 256", "Destination layer out of range."},
        {"MoveLayer 300 4", "Source layer out of range."},
        {"LoadComponent fitting", "Can't open file: "},
        {"CreateCopies 0 9",
         "Error 1:\n      Fewer than 2 objects were selected.\n\n      No objects were created.\n"},
        {"TempCopy", "TempCopy needs selected objects; nothing is selected."},
        {"RenameObjects P", "RenameObjects needs selected objects; nothing is selected."},
        {"Select a\nTempCopy",
         "TempCopy requires one or more visible objects\n      (other than points) to be selected"},
        {"SetPrefix hull.", "The prefix supplied has one or more illegal characters."},
        {"SetPrefix ABCDEFGHIJKLMNO", "Prefix is limited to 14 characters."},
        {"UseTable -2", "The UseTable mode is 0 or more; -2 was not set."},
        {"KernelSwitches -1", "Kernel switches are 0 or more; -1 was not set."},
        // A prefix that would make names the model file cannot read back.
        {"LoadComponent rel x.y", "Illegal character(s) in prefix."},
    };
    for (const auto &[line, why] : cases)
        EXPECT_TRUE(
            body.contains(QStringLiteral("%1\n   Failed: %2").arg(QLatin1String(line), QLatin1String(why))))
            << line << "\n"
            << body.toStdString();
    // The lines that did their work pass.
    for (const char *line : {"SetFloat a 1 0.5\nShow bogus", "MoveLayer 1 4\nLoadComponent",
                             "SetPrefix hp\nUseTable", "LayerOff 3, 16-18\n"})
        EXPECT_TRUE(body.contains(QLatin1String(line))) << line << "\n" << body.toStdString();
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("boat.SAV")));
    EXPECT_TRUE(saved.contains("\nAbsPoint a 12 1 / 0.500 0.000 0.000 ;")) << saved.constData();
    EXPECT_FALSE(saved.contains("WireFrame")) << saved.constData();
    EXPECT_FALSE(saved.contains("x.yr")) << saved.constData();
    EXPECT_TRUE(saved.contains("\nRelPoint pr 12 1 / a 1.000 1.000 1.000 ;")) << saved.constData();
    // A file the user asked for gets the usual permissions, as any new file
    // of theirs.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QStringLiteral("%kxtypes.txt"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Replace never deletes an object that something still uses: two reals (the
// kernel never replaces reals) fail the line and change nothing; a point
// that stood after the line it now supports is written before it, and the
// model's copy reads back without an error.
TEST(CommandFileProgram, ReplaceNeverDeletesAnObjectStillInUse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(
        dir.filePath(QStringLiteral("m.vz2")),
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nVariable ratio / 2.5 ;\nFormula g / { ratio * 1.5 } ;\n"
        "Variable ratio2 / 3.0 ;\nAbsPoint A 12 1 / 0 0 0 ;\nAbsPoint B 12 1 / 10 0 0 ;\n"
        "Line L 1 1 8x1 / * A B ;\nAbsPoint C 12 1 / 0 5 0 ;\nEndModel;\n");
    const QString report =
        RunJob(dir, "File.Open m.vz2\nSelect ratio ratio2\nReplace 1\nSelect A C\nReplace 1\n");
    EXPECT_EQ(g_lastStatus, 1);
    const QString body = ReportBody(report);
    EXPECT_TRUE(body.contains(QStringLiteral(
        "Replace 1\n   Failed: 'ratio2' does not qualify as a replacement for 'ratio'\nSelect A C\n"
        "Replace 1\nThe unsaved changes")))
        << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("internal error"))) << body.toStdString();
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("m.SAV")));
    EXPECT_TRUE(saved.contains("\nVariable ratio / 2.500000 ;\nFormula g / { ratio * 1.5 } ;\n"))
        << saved.constData();
    EXPECT_FALSE(saved.contains("*EMPTY*")) << saved.constData();
    EXPECT_FALSE(saved.contains("AbsPoint A ")) << saved.constData();
    EXPECT_TRUE(saved.contains("\nAbsPoint C 12 1 / 0.000 5.000 0.000 ;\nLine L 1 1 8x1 / * C B ;\n"))
        << saved.constData();
    // Read back: no object in error.
    QFile::copy(dir.filePath(QStringLiteral("m.SAV")), dir.filePath(QStringLiteral("back.vz2")));
    RunJob(dir, "File.Open back.vz2\nSelect L\nFile.Close\n");
    EXPECT_EQ(g_lastStatus, 0);
    const QByteArray history = ReadFileBytes(dir.filePath(QStringLiteral("back.HST")));
    EXPECT_TRUE(history.contains("File/Open")) << history.constData();
    EXPECT_FALSE(history.contains("rror")) << history.constData();
}

// An object selected twice is no replacement for itself: the line fails,
// and the object, still a support of the curve, is saved whole.
TEST(CommandFileProgram, ReplaceOfAnObjectByItselfIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("m.vz2")),
               "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint qa 12 1 / 0 0 0 ;\nAbsPoint qb 12 1 / 10 0 0 ;\n"
               "Line c2 1 1 8x1 / * qa qb ;\nEndModel;\n");
    const QString report = RunJob(dir, "File.Open m.vz2\nSelect qb qb\nReplace 1\nSelect qa\nSetFloat qa 1 2\n");
    EXPECT_TRUE(ReportBody(report).contains(
        QStringLiteral("Replace 1\n   Failed: 'qb' does not qualify as a replacement for 'qb'\n")))
        << report.toStdString();
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("m.SAV")));
    EXPECT_TRUE(saved.contains("\nAbsPoint qb 12 1 / 10.000 0.000 0.000 ;\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("\nLine c2 1 1 8x1 / * qa qb ;\n")) << saved.constData();
}

// A Create line reported failed leaves nothing behind: the model is
// unchanged, so the run keeps no copy, and a later save holds no record of
// it.
TEST(CommandFileProgram, ACreateReportedFailedLeavesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("m.vz2")),
               "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nEndModel;\n");
    const QString report = RunJob(dir, "File.Open m.vz2\nCreate AbsPoint zz 1 1 / 1 2 ;\n"
                                       "Create Variable lim / 5 ( 10, 1 ) ;\nFile.Close\n");
    EXPECT_EQ(g_lastStatus, 1);
    EXPECT_TRUE(report.contains(QStringLiteral("Create AbsPoint zz 1 1 / 1 2 ;\n   Failed: Error 104: ")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("      Object had error 104.\n      No object was created.\n")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("      Object had error 191.\n      No object was created.\n")))
        << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("unsaved changes"))) << report.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("m.SAV"))));
    // A change after the failed lines, saved: no record of them.
    RunJob(dir, "File.Open m.vz2\nCreate AbsPoint zz 1 1 / 1 2 ;\nCreate AbsPoint ok 12 1 / 1 2 3 ;\n");
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("m.SAV")));
    EXPECT_TRUE(saved.contains("\nAbsPoint ok ")) << saved.constData();
    EXPECT_FALSE(saved.contains(" zz ")) << saved.constData();
}

// Nobody answers the question on a large deletion's time in a command file:
// the objects go, and the report says the question was passed over.
TEST(CommandFileProgram, DeleteOfMoreThan2000ObjectsDeletesThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 2001; ++i)
        text += "AbsPoint q" + QByteArray::number(i) + " 12 1 / " + QByteArray::number(i) + " 0 0 ;\n";
    WriteBytes(dir.filePath(QStringLiteral("m.vz2")), text + "AbsPoint keep 12 1 / 0 1 0 ;\nEndModel;\n");
    const QString report = RunJob(dir, "File.Open m.vz2\nSelect q*\nDelete\n");
    EXPECT_EQ(g_lastStatus, 0);
    EXPECT_TRUE(
        ReportBody(report).contains(QStringLiteral("Delete\n   Note: 2001 objects were deleted without the "
                                                   "question on the time a large deletion takes")))
        << ReportBody(report).toStdString();
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("m.SAV")));
    EXPECT_FALSE(saved.contains("AbsPoint q")) << saved.left(400).constData();
    EXPECT_TRUE(saved.contains("\nAbsPoint keep ")) << saved.left(400).constData();
}

// Selection, view and query verbs refused for their selection or their
// words are failed lines in their own words; what they can do passes.
TEST(CommandFileProgram, RefusedSelectionViewAndQueryVerbsAreFailedLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(
        dir.filePath(QStringLiteral("boat.vz2")),
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\n"
        "AbsPoint c 12 1 / 10 4 0 ;\nAbsPoint d 12 1 / 0 4 2 ;\nBCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
        "AbsBead kb 12 1 / k 0.5 ;\nRelPoint kr 12 1 / kb 0 0 1 ;\nEndModel;\n");
    const QString report =
        RunJob(dir, "File.Open boat.vz2\nSelect a kr\nSelectIntermedObjs 1 0\nSelect a kr\n"
                    "SelectIntermedObjs 5\nSelect a\nSelectIntermedObjs 1\nSelect a b\n"
                    "SelectForComponent\nSelectByBlock\nSelect\nSelectByBlock\nSpin 0\nSpin 5\nSpin 3\n"
                    "SetLook 1 2\nZoom\nErrorDetails\nGetFloats zz\nGetFloats\nSelect a\nRealValues\n"
                    "GetFloats\n");
    EXPECT_EQ(g_lastStatus, 1);
    const QString body = ReportBody(report);
    const std::pair<const char *, const char *> cases[] = {
        {"SelectIntermedObjs 1 0\nSelect a kr\n", ""},
        {"SelectIntermedObjs 5\n", "Selection set must contain at least 1 support and 1 dependent.\n"},
        {"SelectIntermedObjs 1\n", "At least one support and one dependent must be selected.\n      and "
                                   "nsupports must be specified.\n"},
        {"SelectForComponent\n", "Requires 2 ObjectLists selected\n"},
        {"SelectForComponent\n   Failed: Requires 2 ObjectLists selected\nSelectByBlock\n",
         "SelectByBlock takes one BlockSolid selected or nothing selected; 2 objects are selected.\n"},
        {"Select\nSelectByBlock\n",
         "Command requires either:\n      (1) one BlockSolid (by itself) in the selection "
         "set, or\n      (2) nothing selected, and one visible BlockSolid in the model.\n"},
        {"Spin 0\n", "Spin period must be a non-zero number.\n"},
        {"Spin 5\nSpin 3\n", "Please stop the current spin before entering another Spin command.\n"},
        {"SetLook 1 2\n", "SetLook takes three coordinates, or none with one object selected.\n"},
        {"Zoom\n", "Zoom needs selected objects; nothing is selected.\n"},
        {"ErrorDetails\n", "ErrorDetails needs exactly one object selected; 0 are selected.\n"},
        {"GetFloats zz\n", "No object of this name: 'zz'\n"},
        {"GetFloats zz\n   Failed: No object of this name: 'zz'\nGetFloats\n",
         "GetFloats needs an object's name or exactly one object selected.\n"},
        {"RealValues\n", "No real objects were selected.\n"},
        {"RealValues\n   Failed: No real objects were selected.\nGetFloats\n", ""},
    };
    for (const auto &[line, why] : cases) {
        const QString want =
            *why ? QStringLiteral("%1   Failed: %2").arg(QLatin1String(line), QLatin1String(why))
                 : QString::fromLatin1(line);
        EXPECT_TRUE(body.contains(want)) << line << "\n" << body.toStdString();
    }
}

// A temporary copy goes with the run: the copy of the changed model that
// the end of the run keeps opens without error.
TEST(CommandFileProgram, ATemporaryCopyIsNotKeptInTheModelsCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
    const QString report =
        RunJob(dir, "File.Open boat.vz2\nSelect k\nTempCopy 3\nCreate AbsPoint e 9 1 / 1 2 3 ;\n");
    EXPECT_EQ(ReportBody(report),
              QStringLiteral("File.Open boat.vz2\nSelect k\nTempCopy 3\nCreate AbsPoint e 9 1 / 1 2 3 ;\n"
                             "The unsaved changes to %1 were written to %2.\n")
                  .arg(dir.filePath(QStringLiteral("boat.vz2")), dir.filePath(QStringLiteral("boat.SAV"))))
        << report.toStdString();
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("boat.SAV")));
    EXPECT_FALSE(saved.contains("WireFrame")) << saved.constData();
    EXPECT_TRUE(saved.contains("\nAbsPoint e ")) << saved.constData();
    QFile::rename(dir.filePath(QStringLiteral("boat.SAV")), dir.filePath(QStringLiteral("copy.vz2")));
    const QString again = RunJob(dir, "File.Open copy.vz2\nFile.Close\n");
    EXPECT_EQ(ReportBody(again), QStringLiteral("File.Open copy.vz2\nFile.Close\n")) << again.toStdString();
}

// A folder that cannot take the report: the report goes to the program's
// private folder, standard error says where, and the status still tells
// how the lines went.
TEST(CommandFileProgram, AReportTheFolderCannotTakeGoesToThePrivateFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("ro"));
    WriteBytes(folder + QStringLiteral("/job.txt"), "KernelVersion\nNoSuchVerb\n");
    QString program = QStringLiteral(VEZRAWIN_PATH);
    QStringList args{QStringLiteral("/m"), QStringLiteral("job.txt")};
    if (::geteuid() == 0) {
        // Permissions do not stop root: the run gets a mount namespace of
        // its own in which the folder is a read-only bind mount.
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
            GTEST_SKIP() << "running as root without the right to make a mount namespace";
        program = QStringLiteral("unshare");
        args = QStringList{
            QStringLiteral("-m"),
            QStringLiteral("--"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" && "
                           "exec \"$2\" /m job.txt"),
            QStringLiteral("sh"),
            folder,
            QStringLiteral(VEZRAWIN_PATH)};
    } else {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QProcess p;
    p.setProcessEnvironment(Environment(dir));
    p.setWorkingDirectory(folder);
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted(120000));
    const bool ended = p.waitForFinished(120000);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(ended);
    EXPECT_EQ(p.exitCode(), 1);
    const QString report = dir.filePath(QStringLiteral("data/Vesmar/Vezrawin/queue/%cmd_rpt.txt"));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("it was written to %1\n").arg(report))) << err.toStdString();
    const QString text = QString::fromUtf8(ReadFileBytes(report));
    EXPECT_TRUE(text.contains(QStringLiteral("\nNoSuchVerb\n   Error 1: Unknown command.\n")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("End of command file; exiting VEZRAWIN.\n")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/%cmd_rpt.txt")));
}

// SIGTERM in the middle of a run is taken at once: the line under way ends
// (a Pause stops waiting), no further line runs, the changed model is kept
// as an emergency copy, the report gets its end, and the status says the
// run did not finish.
TEST(CommandFileProgram, SigtermMidRunKeepsTheChangesAndEndsTheReport) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
    QByteArray lines = "File.Open boat.vz2\nSetDivMult 2\n";
    // Far longer than the grace the program gives itself after the signal.
    for (int i = 0; i < 60; ++i)
        lines += "Pause 10\n";
    lines += "SetDivMult 3\n";
    WriteBytes(dir.filePath(QStringLiteral("job.txt")), lines);
    QProcess p;
    p.setProcessEnvironment(Environment(dir));
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), QStringLiteral("job.txt")});
    ASSERT_TRUE(p.waitForStarted(120000));
    const QString reportPath = dir.filePath(QStringLiteral("%cmd_rpt.txt"));
    QElapsedTimer t;
    t.start();
    while (!ReadFileBytes(reportPath).contains("\nPause 10\n") && t.elapsed() < 120000 &&
           p.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(ReadFileBytes(reportPath).contains("\nPause 10\n"));
    p.terminate();
    const bool ended = p.waitForFinished(600000);
    ASSERT_TRUE(ended);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2);
    const QString report = QString::fromUtf8(ReadFileBytes(reportPath));
    EXPECT_TRUE(
        report.contains(QStringLiteral("   Note: The run was stopped by a termination signal (SIGTERM); "
                                       "the lines from here on did not run.\n")))
        << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("SetDivMult 3")));
    EXPECT_TRUE(report.contains(
        QStringLiteral("The unsaved changes to %1 were written to %2.\n")
            .arg(dir.filePath(QStringLiteral("boat.vz2")), dir.filePath(QStringLiteral("boat.SAV")))))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("End of command file; exiting VEZRAWIN.\n")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("boat.SAV"))));
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("boat.vz2"))), SmallModelText());

    // The next start on the model tells of the copy in a box of its own
    // before the user works on the model.
    QProcess next;
    next.setProcessEnvironment(Environment(dir));
    next.setWorkingDirectory(dir.path());
    next.setProcessChannelMode(QProcess::ForwardedChannels);
    next.start(QStringLiteral(VEZRAWIN_PATH), {dir.filePath(QStringLiteral("boat.vz2"))});
    ASSERT_TRUE(next.waitForStarted(120000));
    QElapsedTimer shown;
    shown.start();
    bool told = false;
    while (!told && shown.elapsed() < 120000 && next.state() == QProcess::Running) {
        told = TopWindowTitles(next.processId()).contains(QStringLiteral("Emergency copies"));
        if (!told) QThread::msleep(100);
    }
    EXPECT_TRUE(told) << TopWindowTitles(next.processId()).join(QLatin1Char('|')).toStdString();
    next.terminate();
    if (!next.waitForFinished(120000)) {
        next.kill();
        next.waitForFinished(120000);
    }
}

// Programs ending together on the same model (as at a logout), each with a
// change of its own, each keep their change in a copy of their own: none
// writes over another's copy, and each report names the copy it wrote.
TEST(CommandFileProgram, ProgramsEndedTogetherEachKeepTheirOwnEmergencyCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("models"));
    const QString model = dir.filePath(QStringLiteral("models/boat.vz2"));
    // Enough objects that writing a copy is not instant.
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 4000; ++i)
        text += "AbsPoint p" + QByteArray::number(i) + " 12 1 / " + QByteArray::number(i) + " 1 2 ;\n";
    text += "EndModel;\n";
    WriteBytes(model, text);
    constexpr int kPrograms = 3;
    constexpr int kRounds = 4;
    int lostRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Each program is a separate start (its own runtime folder, so that
        // none is refused as a second copy) with its own change.
        std::vector<std::unique_ptr<QProcess>> programs;
        std::vector<QString> reports;
        for (int k = 0; k < kPrograms; ++k) {
            const QString own = dir.filePath(QStringLiteral("p%1").arg(k));
            QDir(own).removeRecursively();
            QDir().mkpath(own + QStringLiteral("/runtime"));
            QFile::setPermissions(own + QStringLiteral("/runtime"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QByteArray lines =
                "File.Open " + QFile::encodeName(model) + "\nSetDivMult " + QByteArray::number(2 + k) + "\n";
            for (int i = 0; i < 60; ++i)
                lines += "Pause 10\n";
            WriteBytes(own + QStringLiteral("/job.txt"), lines);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), own + QStringLiteral("/config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), own + QStringLiteral("/data"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), own + QStringLiteral("/runtime"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->setWorkingDirectory(own);
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            p->start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), QStringLiteral("job.txt")});
            ASSERT_TRUE(p->waitForStarted(120000));
            programs.push_back(std::move(p));
            reports.push_back(own + QStringLiteral("/%cmd_rpt.txt"));
        }
        // All three are in their pauses, their changes made.
        QElapsedTimer t;
        t.start();
        auto waiting = [&] {
            for (const QString &r : reports)
                if (!ReadFileBytes(r).contains("\nPause 10\n")) return false;
            return true;
        };
        while (!waiting() && t.elapsed() < 240000)
            QThread::msleep(50);
        ASSERT_TRUE(waiting()) << "round " << round;
        for (const auto &p : programs)
            ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
        for (const auto &p : programs) {
            ASSERT_TRUE(p->waitForFinished(600000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        }
        // Each report names its copy; the copies are all different files,
        // each holding the change of its own program.
        QStringList named;
        const QRegularExpression written(QStringLiteral("The unsaved changes to %1 were written to (.*)\\.\n")
                                             .arg(QRegularExpression::escape(model)));
        for (int k = 0; k < kPrograms; ++k) {
            const QString report = QString::fromUtf8(ReadFileBytes(reports[std::size_t(k)]));
            const QRegularExpressionMatch m = written.match(report);
            ASSERT_TRUE(m.hasMatch()) << "round " << round << ", program " << k << ":\n"
                                      << report.toStdString();
            const QString copy = m.captured(1);
            named << copy;
            const QByteArray saved = ReadFileBytes(copy);
            EXPECT_TRUE(saved.contains("\nDivMult: " + QByteArray::number(2 + k) + "\n"))
                << "round " << round << ": " << copy.toStdString() << " does not hold the change of program "
                << k;
        }
        named.removeDuplicates();
        lostRounds += named.size() != kPrograms;
        const QStringList copies =
            QDir(dir.filePath(QStringLiteral("models"))).entryList({QStringLiteral("*.SAV")});
        EXPECT_EQ(copies.size(), kPrograms) << "round " << round << ": " << copies.join(' ').toStdString();
        for (const QString &c : copies)
            QFile::remove(dir.filePath(QStringLiteral("models/") + c));
        EXPECT_EQ(ReadFileBytes(model), text);
    }
    EXPECT_EQ(lostRounds, 0) << "rounds in which two programs wrote the same copy";
}

// An emergency copy already beside the model (what a stopped or failed run
// left, which nobody may have looked at) is never written over: the new
// copy takes a new name, which the report names, and the line that opens
// the model tells of every copy there.
TEST(CommandFileProgram, AnEmergencyCopyIsNeverWrittenOverAndIsToldOfWhenItsModelOpens) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("boat.vz2"));
    const QString first = dir.filePath(QStringLiteral("boat.SAV"));
    WriteBytes(model, SmallModelText());
    WriteBytes(first, "PRECIOUS emergency copy\n");
    const QString report = RunJob(dir, "File.Open boat.vz2\nSetDivMult 2\n");
    EXPECT_EQ(g_lastStatus, 0);
    EXPECT_EQ(ReadFileBytes(first), QByteArray("PRECIOUS emergency copy\n"));
    const QString second = dir.filePath(QStringLiteral("boat-2.SAV"));
    EXPECT_TRUE(
        report.contains(QStringLiteral("The unsaved changes to %1 were written to %2.\n").arg(model, second)))
        << report.toStdString();
    EXPECT_TRUE(ReadFileBytes(second).startsWith("Vesmar"));
    EXPECT_TRUE(
        report.contains(QStringLiteral("File.Open boat.vz2\n   Note: Emergency copies of %1 are beside it, "
                                       "newest first:\n      %2\n")
                            .arg(model, first)))
        << report.toStdString();

    // The next run tells of both and leaves both as they are.
    const QByteArray secondBytes = ReadFileBytes(second);
    const QString again = RunJob(dir, "File.Open boat.vz2\nSetDivMult 3\n");
    EXPECT_TRUE(again.contains(QStringLiteral("      %1\n").arg(first))) << again.toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("      %1\n").arg(second))) << again.toStdString();
    EXPECT_EQ(ReadFileBytes(first), QByteArray("PRECIOUS emergency copy\n"));
    EXPECT_EQ(ReadFileBytes(second), secondBytes);
    EXPECT_TRUE(again.contains(
        QStringLiteral("were written to %1.\n").arg(dir.filePath(QStringLiteral("boat-3.SAV")))))
        << again.toStdString();
}

// A command file started while the program runs on the same screen is not
// handed to it: the start ends with a word on standard error and status 2,
// and the running copy's model is left alone.
TEST(CommandFileProgram, ACommandFileIsNeverHandedToTheRunningCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("boat.vz2"));
    WriteBytes(model, SmallModelText());
    QProcess first;
    first.setProcessEnvironment(Environment(dir));
    first.setWorkingDirectory(dir.path());
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(VEZRAWIN_PATH), {model});
    ASSERT_TRUE(first.waitForStarted(120000));
    QElapsedTimer t;
    t.start();
    while (!ReadFileBytes(dir.filePath(QStringLiteral("boat.HST"))).contains(" File/Open ") &&
           t.elapsed() < 120000)
        QThread::msleep(50);
    ASSERT_TRUE(ReadFileBytes(dir.filePath(QStringLiteral("boat.HST"))).contains(" File/Open "));
    const QByteArray history = ReadFileBytes(dir.filePath(QStringLiteral("boat.HST")));

    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    WriteBytes(dir.filePath(QStringLiteral("elsewhere/job.txt")), "SetDivMult 3\nFile.Close\n");
    QProcess second;
    second.setProcessEnvironment(Environment(dir));
    second.setWorkingDirectory(dir.filePath(QStringLiteral("elsewhere")));
    second.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), QStringLiteral("job.txt")});
    ASSERT_TRUE(second.waitForStarted(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_EQ(QString::fromLocal8Bit(second.readAllStandardError()),
              QStringLiteral("vezrawin: Vesmar is already running.\nCannot run multiple copies.\n"));
    // No window was shown, and the running copy did not run the lines.
    EXPECT_EQ(first.state(), QProcess::Running);
    QThread::msleep(300);
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("boat.HST"))), history);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("boat.SAV"))));
}

// A running copy that is slow to answer (its event loop held by a long
// drawing on a loaded machine) is still a running copy: the new start waits
// for its answer instead of taking its name over. The "copy" here is a
// listener on the program's socket that answers after several seconds.
TEST(CommandFileProgram, ASlowRunningCopyStillKeepsTheScriptOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QProcessEnvironment env = Environment(dir);
    QString display = env.value(QStringLiteral("DISPLAY"));
    display.replace(QLatin1Char(':'), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    const QByteArray path = QStringLiteral("%1/vezrawin-%2-%3")
                                .arg(dir.filePath(QStringLiteral("runtime")))
                                .arg(getuid())
                                .arg(display)
                                .toLocal8Bit();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::atomic<int> asked{0};
    std::thread busyCopy([&] {
        // Every question gets its answer, each one late.
        for (;;) {
            const int s = ::accept(listener, nullptr, nullptr);
            if (s < 0) return;
            char question = 0;
            if (::read(s, &question, 1) == 1) {
                ++asked;
                std::this_thread::sleep_for(std::chrono::seconds(7));
                (void)!::send(s, "A", 1, MSG_NOSIGNAL);
            }
            ::close(s);
        }
    });

    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    WriteBytes(dir.filePath(QStringLiteral("elsewhere/job.txt")), "SetDivMult 3\n");
    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(dir.filePath(QStringLiteral("elsewhere")));
    second.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), QStringLiteral("job.txt")});
    const bool started = second.waitForStarted(120000);
    const bool finished = started && second.waitForFinished(300000);
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    busyCopy.join();
    ASSERT_TRUE(finished);
    EXPECT_GE(asked.load(), 1);
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_EQ(QString::fromLocal8Bit(second.readAllStandardError()),
              QStringLiteral("vezrawin: Vesmar is already running.\nCannot run multiple copies.\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("elsewhere/%cmd_rpt.txt"))));
}

} // namespace

namespace {

// A model with a surface: two curves and the ruled surface between them.
QByteArray SurfaceModelText() {
    QByteArray text = SmallModelText();
    text.replace("EndModel;\n",
                 "AbsPoint e 12 1 / 0 0 5 ;\nAbsPoint f 12 1 / 10 0 5 ;\nAbsPoint g 12 1 / 10 4 5 ;\n"
                 "AbsPoint h 12 1 / 0 4 7 ;\nBCurve m 10 1 8x2 / * 3\n    { e f g h } ;\n"
                 "RuledSurf r 6 1 4x2 4x2 0 / * k m ;\nEndModel;\n");
    return text;
}

// The counting verbs answer in the report; a word that is not a number
// fails its line whole, under de_DE as in the C locale.
TEST(CommandFileProgram, CountsAreInTheReportAndMalformedNumbersFailTheirLine) {
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        WriteBytes(dir.filePath(QStringLiteral("s.vz2")), SurfaceModelText());
        QProcessEnvironment env = Environment(dir);
        env.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
        WriteBytes(dir.filePath(QStringLiteral("job.txt")),
                   "File.Open s.vz2\nSelect r\nCountPanels\nCountCells\nSetFloat a 1 1,5\nSetFloat b 1 2.5\n"
                   "InterpError 1,5\n");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), QStringLiteral("job.txt")});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString body = ReportBody(QString::fromUtf8(ReadFileBytes(dir.filePath(QStringLiteral("%cmd_rpt.txt")))));
        auto under = [&](const QString &line) {
            const qsizetype at = body.indexOf(line + QLatin1Char('\n'));
            if (at < 0) return QString();
            const qsizetype from = at + line.size() + 1;
            qsizetype end = from;
            while (end < body.size() && body.mid(end, 3) == QLatin1String("   ")) end = body.indexOf(QLatin1Char('\n'), end) + 1;
            return body.mid(from, end - from);
        };
        EXPECT_TRUE(under(QStringLiteral("CountPanels")).contains(QStringLiteral("1 patch"))) << body.toStdString();
        EXPECT_TRUE(under(QStringLiteral("CountPanels")).contains(QStringLiteral("total"))) << body.toStdString();
        EXPECT_TRUE(under(QStringLiteral("CountCells")).contains(QStringLiteral("total"))) << body.toStdString();
        EXPECT_EQ(under(QStringLiteral("SetFloat a 1 1,5")),
                  QStringLiteral("   Failed: '1,5' is not a number: the line \"SetFloat a 1 1,5\" was not run.\n"))
            << body.toStdString();
        EXPECT_EQ(under(QStringLiteral("SetFloat b 1 2.5")), QString()) << body.toStdString();
        EXPECT_TRUE(under(QStringLiteral("InterpError 1,5")).startsWith(QStringLiteral("   Failed: '1,5' is not a number")))
            << body.toStdString();
        const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("s.SAV")));
        EXPECT_TRUE(saved.contains("\nAbsPoint a 12 1 / 0.000 0.000 0.000 ;")) << saved.constData();
        EXPECT_TRUE(saved.contains("\nAbsPoint b 12 1 / 2.500 0.000 0.000 ;")) << saved.constData();
    }
}

// The export and import verbs in a script: files written where the words
// say and read back (admesh for STL, the program's own import for 3DA);
// every refusal a failed line that names what is wrong, and the run's
// status 1.
TEST(CommandFileProgram, ExportsAndImportsSayWhatWentWrongInTheReport) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SurfaceModelText());
    WriteBytes(dir.filePath(QStringLiteral("empty.STL")), "solid x\nendsolid x\n");
    WriteBytes(dir.filePath(QStringLiteral("pts.3DA")), "0 1 2 3\n1 4 5 6\n");
    // The second line is 128 characters long: cut at 127 it would read as
    // a point at z = 5 in place of z = 50.
    WriteBytes(dir.filePath(QStringLiteral("long.3DA")),
               "0 0 0 0\n1 1 0 " + QByteArray(128 - 8, ' ') + "50\n");
    const QString report = RunJob(
        dir, "File.Open boat.vz2\nFile.Export3D.3DA\nFile.Export3D.STL \"my hull\" 0\nSelect a\n"
             "File.Export3D.UTP up\nSelect\nImportSTL\nDXFin\nImportSTL empty\nImportSMS\nImport3DA long\n"
             "Create AbsPoint ow 9 1 / 100 0 0 ;\nCreate RPYFrame frw 1 1 / 0 ow * 0 0 90 ;\nSelect frw\n"
             "Import3DA pts\nCreate AbsPoint pw 9 1 / 5 -4 7 ;\nSelect pw\nImport3DA pts\nSelect\n"
             "Import3DA boat 1 300\n");
    EXPECT_EQ(g_lastStatus, 1);
    const QString body = ReportBody(report);
    const char *const failed[] = {
        "File.Export3D.UTP up\n   Failed: No surfaces were selected.\n",
        "ImportSTL\n   Failed: ImportSTL needs 1 argument; nothing was done.",
        "DXFin\n   Failed: DXFin needs 1 argument; nothing was done.",
        // An STL without a facet is a fault of the file, not of a frame.
        "ImportSTL empty\n   Failed: Error 4 while attempting to read file:\n       empty.STL\n",
        "ImportSMS\n   Failed: Command: ImportSMS\n      Filename is required.\n",
        "Import3DA long\n   Failed: Error 3 while attempting to read file:\n       long.3DA\n",
    };
    for (const char *f : failed)
        EXPECT_TRUE(body.contains(QLatin1String(f))) << f << "\n" << body.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("\nImport3DA boat 1 300\nThe unsaved changes to ") +
                              dir.filePath(QStringLiteral("boat.vz2")) + QStringLiteral(" were written to ") +
                              dir.filePath(QStringLiteral("boat.SAV")) + QStringLiteral(".\n")))
        << body.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("up.UTP"))));

    // The 3DA file beside the model, under its title: every line fits the
    // readers of point files, and each of its polylines came back as one
    // BCurve on the current layer (300 is no layer).
    const QByteArray points = ReadFileBytes(dir.filePath(QStringLiteral("boat.3DA")));
    ASSERT_FALSE(points.isEmpty());
    int moves = 0;
    for (const QByteArray &line : points.split('\n')) {
        EXPECT_LE(line.size(), 127);
        if (line.trimmed().startsWith("0 ")) ++moves;
    }
    EXPECT_GT(moves, 2);
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("boat.SAV")));
    EXPECT_EQ(saved.count("\nBCurve "), 2 + moves) << saved.constData();
    EXPECT_EQ(saved.count(" L:"), 0) << saved.constData();
    // The points of a file read into the one frame selected (origin
    // 100 0 0, turned 90 degrees about z), and into the default frame when
    // the one object selected is a point (away from the origin: the
    // points are not shifted by it).
    EXPECT_TRUE(saved.contains(" / 98.000 1.000 3.000 ;") && saved.contains(" / 95.000 4.000 6.000 ;"))
        << saved.constData();
    EXPECT_TRUE(saved.contains(" / 1.000 2.000 3.000 ;") && saved.contains(" / 4.000 5.000 6.000 ;"))
        << saved.constData();
    EXPECT_FALSE(saved.contains(" / 6.000 -2.000 10.000 ;")) << saved.constData();
    // Nothing of the refused files came in.
    EXPECT_FALSE(saved.contains("TriMesh")) << saved.constData();
    EXPECT_FALSE(saved.contains("/ 1.000 0.000 5")) << saved.constData();

    // The binary STL, named in quotes with a blank, read by admesh.
    const QString stl = dir.filePath(QStringLiteral("my hull.STL"));
    const qint64 size = QFileInfo(stl).size();
    ASSERT_GT(size, 84);
    EXPECT_EQ((size - 84) % 50, 0);
    if (QStandardPaths::findExecutable(QStringLiteral("admesh")).isEmpty())
        GTEST_SKIP() << "admesh is not installed";
    QProcess p;
    p.start(QStringLiteral("admesh"), {stl});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Number of facets\\s*:\\s*(\\d+)"))
                                          .match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1).toLongLong(), (size - 84) / 50);
}

} // namespace

namespace {

// The report, fitting and measuring verbs in a script: a selection they
// cannot work on, missing words and fits that cannot be made are failed
// lines that say why; the reports they write hold the closed-form answers of a box barge
// (stations x = 0, 5, 10; beam 4, depth 3).
TEST(CommandFileProgram, ReportFittingAndMeasuringVerbsFailTheirLinesInWords) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
    QByteArray stations;
    for (int x : {0, 5, 10}) {
        const int loop[7][2] = {{0, 0}, {2, 0}, {2, 3}, {0, 3}, {-2, 3}, {-2, 0}, {0, 0}};
        for (int i = 0; i < 7; ++i)
            stations += QByteArray::number(i == 0 ? 0 : 1) + ' ' + QByteArray::number(x) + ' ' +
                        QByteArray::number(loop[i][0]) + ' ' + QByteArray::number(loop[i][1]) + '\n';
    }
    WriteBytes(dir.filePath(QStringLiteral("barge.3da")), stations);
    // A closed box of panels, 10 x 4 x 3 (outward triangles), for UTPFlotan
    // with its frame 1.5 up: half of it below the water.
    QByteArray box = "box\n8 12 0 0 0\n";
    for (const char *node : {"0 -2 0", "10 -2 0", "10 2 0", "0 2 0", "0 -2 3", "10 -2 3", "10 2 3", "0 2 3"})
        box += QByteArray(node) + '\n';
    box += "1 3 2\n1 4 3\n5 6 7\n5 7 8\n4 8 7\n4 7 3\n1 5 8\n1 8 4\n2 3 7\n2 7 6\n1 2 6\n1 6 5\n";
    WriteBytes(dir.filePath(QStringLiteral("box.UTP")), box);
    const QString report = RunJob(
        dir,
        "File.Open boat.vz2\nCreate WireFrame w 9 1 / \"barge.3da\" * ;\n"
        "Create AbsPoint gw 9 1 W:60000 / 5 0 2 ;\nSelect a\nWFFlotan r\nTools.Clearance c\n"
        "WFCurveFit\nIrrBFit\nIrrBFit 5\nMakeBSurface s 0 3 3 4\nMakeBSurface s 0 3 3 4 4\n"
        "NUBCurveFit\nTestApprox\nSelect k\nBCurveFit 40\nSelect a b\nMakeBCurve 4\n"
        "Select w\nWFFlotan r * 0 1.5\nUTPFlotan\nSelect w gw\nWFFlotanBalance bal\n"
        "Select a\nClosestPoint\nSelect k a\nClosestPoint\nSelect k\nGetPointsAt\nCurveDist\nPlanar\n"
        "FundForms\nFormDiff\nSelect\nCFreeze\nPlanar\nSelect a\nNURBS-exact\nNewKnots\nBFreeze C\n"
        "Stretch\nSplit\nRelax\nSelect k\nNURBS-exact\nSelect\nSolve\nCheckTrimesh\nDrape\nTriMeshNormals\n"
        "PrintTable\nTestBandLU\nConform\nTestFlatten\nSurfDist\nComparePattern\nSelect a\nGetPointsAt\n"
        "Create AbsPoint ow 9 1 / 0 0 1.5 ;\nCreate RPYFrame frw 1 1 / 0 ow * 0 0 0 ;\nSelect frw\nSetPath " +
            QFile::encodeName(dir.path()) + "\nUTPFlotan box\n");
    EXPECT_EQ(g_lastStatus, 1);
    const QString body = ReportBody(report);
    const char *const lines[] = {
        "Select a\nWFFlotan r\n   Failed: WFFlotan needs exactly 1 WireFrame selected; nothing was done.\n",
        "Tools.Clearance c\n   Failed: Tools.Clearance needs exactly 2 selected objects, a WireFrame and a "
        "point, curve, surface or plane; 1 are selected.\n",
        "WFCurveFit\n   Failed: WFCurveFit needs exactly 1 WireFrame selected; nothing was done.\n",
        "IrrBFit\n   Failed: IrrBFit needs 1 argument (nv); nothing was done.\n",
        "IrrBFit 5\n   Failed: IrrBFit needs exactly 1 curve or snake selected; nothing was done.\n",
        "MakeBSurface s 0 3 3 4\n   Failed: MakeBSurface needs exactly 6 arguments (root kind utype vtype "
        "ncu "
        "ncv); 5 were given. Nothing was done.\n",
        "MakeBSurface s 0 3 3 4 4\n   Failed: MakeBSurface needs exactly 4 points selected; nothing was "
        "done.\n",
        "NUBCurveFit\n   Failed: Requires curve or snake selected.\n",
        "TestApprox\n   Failed: No object to approximate.\n",
        "BCurveFit 40\n   Failed: Curve has insufficient subdivisions.\n",
        "Select a b\nMakeBCurve 4\nSelect w\nWFFlotan r * 0 1.5\nUTPFlotan\n"
        "   Failed: Command: UTPFlotan\n      Requires 1 Frame to be selected.\n",
        "WFFlotanBalance bal\nSelect a\nClosestPoint\n   Failed: ClosestPoint needs a point and 1 or more "
        "surfaces selected; 1 are selected. Nothing was measured.\n",
        "Select k a\nClosestPoint\n   Failed: First selection must be a point.\n",
        "Select k\nGetPointsAt\n   Failed: GetPointsAt needs exactly 1 point that evaluates selected; 1 are "
        "selected. Nothing was measured.\n",
        "CurveDist\n   Failed: CurveDist needs exactly 2 curves or surfaces selected; 1 are selected.",
        "Planar\n   Failed: One surface needs to be selected.\n",
        "FundForms\n   Failed: FundForms requires selection of a valid magnet or ring.\n",
        "FormDiff\n   Failed: FormDiff shows its answer in a box; a quiet run measures nothing.\n",
        "Select\nCFreeze\n   Failed: CFreeze needs exactly 1 object selected; 0 are selected. Nothing was "
        "made.\n",
        "Planar\n   Failed: Planar needs exactly 1 surface selected; 0 are selected.",
        "Select a\nNURBS-exact\n   Failed: NURBS-exact needs a curve, snake or surface selected.\n",
        "NewKnots\n   Failed: NewKnots needs exactly 1 BFitCurve selected; nothing was done.\n",
        "BFreeze C\n   Failed: Must have BFit object selected.\n",
        "Stretch\n   Failed: Stretch needs a Line, a curve and 1 or more points selected; 1 are selected. "
        "Nothing "
        "was done.\n",
        "Split\n   Failed: Nothing to split\n",
        "Relax\n   Failed: Selection Set doesn't qualify for Relax.\n",
        "Select k\nNURBS-exact\nSelect\nSolve\n   Failed: Solve needs free points and (point, plane or "
        "surface) "
        "pairs selected; 0 are selected. Nothing was done.\n"
        "CheckTrimesh\n   Failed: CheckTrimesh needs exactly 1 TrimSurf or TriMesh selected; 0 are "
        "selected.\n"
        "Drape\n   Failed: Drape needs the name of its control file; nothing was done.\n"
        "TriMeshNormals\n   Failed: TriMeshNormals needs a TriMesh selected first; nothing was done.\n"
        "PrintTable\n   Failed: PrintTable needs exactly 1 curve or surface selected; 0 are selected. "
        "Nothing was "
        "done.\nTestBandLU\n   Failed: TestBandLU needs a file name; nothing was done.\n"
        "Conform\n   Failed: Conform needs the name of its control file; nothing was done.\n"
        "TestFlatten\n   Failed: TestFlatten needs exactly 1 surface that is not a TrimSurf selected; "
        "nothing was "
        "done.\nSurfDist\n   Failed: SurfDist needs exactly 2 surfaces selected; 0 are selected. Nothing was "
        "measured.\nComparePattern\n   Failed: Two ObjectLists must be selected -- one of Trimesh-class "
        "objects, "
        "one of ObjectLists (in that order).\n",
        // A point alone at its place is listed, and the line succeeds.
        "Select a\nGetPointsAt\nCreate AbsPoint ow 9 1 / 0 0 1.5 ;\n",
    };
    for (const char *l : lines)
        EXPECT_TRUE(body.contains(QLatin1String(l))) << l << "\n" << body.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c.TXT"))));

    // The cubic between a (0 0 0) and b (10 0 0): its inner control points
    // at the Greville abscissae 1/3 and 2/3 of the clamped knots.
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("boat.SAV")));
    EXPECT_TRUE(saved.contains(" / 3.333 0.000 0.000 ;") && saved.contains(" / 6.667 0.000 0.000 ;"))
        << saved.constData();
    // Sunk 1.5: 10 x 4 x 1.5 of displacement. Balanced with 60000 kg of
    // sea water (1025 kg a cubic metre): a sink of 60000 / (1025 x 40).
    const QByteArray hydro = ReadFileBytes(dir.filePath(QStringLiteral("r.TXT")));
    EXPECT_TRUE(hydro.contains("Volume          60.00 m^3")) << hydro.constData();
    const QByteArray balanced = ReadFileBytes(dir.filePath(QStringLiteral("bal.TXT")));
    EXPECT_TRUE(balanced.contains(QByteArray("Sink            ") +
                                  QByteArray::number(60000.0 / (1025.0 * 40.0), 'f', 3) + " m"))
        << balanced.constData();
    // The panel body's volume 10 x 4 x 1.5, its centroid 0.75 below the
    // water, in the message file of the command path.
    EXPECT_TRUE(ReadFileBytes(dir.filePath(QStringLiteral("%cmdmsg.txt")))
                    .endsWith("Command: UTPFlotan box\nVolume: 60.000\nCentroid: 5.000 0.000 -0.750\n"))
        << ReadFileBytes(dir.filePath(QStringLiteral("%cmdmsg.txt"))).constData();
}

} // namespace

namespace {

// The DXF of the selection read back by ezdxf: the cubic k (control points
// a b c d) as a polyline through its points and, after DXFversion 5 2, as
// the spline itself in a release 2000 file; the ruled surface's rulings
// from k to the curve 5 above it. Exports that have nothing to write, or
// need the offsets view, fail their line in words.
TEST(CommandFileProgram, DxfOfTheSelectionIsReadByEzdxfAndRefusalsAreFailedLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SurfaceModelText());
    // A mask whose second line is 128 characters long.
    WriteBytes(dir.filePath(QStringLiteral("longmask.2DA")),
               "0 0 0\n3 1 " + QByteArray(128 - 5, ' ') + "1\n");
    const QString report = RunJob(
        dir, "File.Open boat.vz2\nDXFout d0\nSelect r k a\nDXFout d1 1 0 1\nDXFversion 5 2\n"
             "DXFout d3 1 0 0\nExportSnake2DA sn\nFile.Export3D.OFE of\nSaveOffsets3DA so\nSelect a\n"
             "File.Export3D.PLX pl\nExportSMS\nSelect\nFile.Export2D.DXF e1 0\nFile.Export2D.DXF e2 2\n"
             "2DMask longmask\nCreate AbsMagnet mg 9 1 / r 0.5 0.5 ;\nSelect mg\nFundForms " +
                 QFile::encodeName(dir.filePath(QStringLiteral("no/such/ff"))) + "\n");
    EXPECT_EQ(g_lastStatus, 1);
    const QString body = ReportBody(report);
    const char *const lines[] = {
        "DXFout d0\n   Failed: Nothing selected...\n",
        "ExportSnake2DA sn\n   Failed: Command: ExportSnake2DA sn\n      No snakes were selected.\n",
        "File.Export3D.OFE of\n   Failed: Command: File.Export3D.OFE of\n      Offsets view must be open.\n",
        "SaveOffsets3DA so\n   Failed: Command: SaveOffsets3DA so\n\n      Offsets view must be open.\n",
        "File.Export3D.PLX pl\n   Failed: No surface(s) selected.\n",
        "ExportSMS\n   Failed: Command: ExportSMS\n      Filename is required.\n",
        "File.Export2D.DXF e1 0\nFile.Export2D.DXF e2 2\n   Failed: Parameter 2 is invalid.\n",
        "2DMask longmask\n   Failed: Error 3 while attempting to read file:\n       longmask.2DA\n",
    };
    for (const char *l : lines)
        EXPECT_TRUE(body.contains(QLatin1String(l))) << l << "\n" << body.toStdString();
    // The forms are worked out; the file they were to go to cannot be made.
    const QString forms = dir.filePath(QStringLiteral("no/such/ff"));
    EXPECT_TRUE(
        body.contains(QStringLiteral("FundForms %1\n   Failed: Could not write %1.TXT; the forms are in "
                                     "the message only.\n")
                          .arg(forms)))
        << body.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("d0.DXF"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("of.OFE"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("e2.DXF"))));
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import ezdxf")}) != 0)
        GTEST_SKIP() << "ezdxf is not installed";
    static const char kCheck[] = R"PY(import sys, ezdxf
a, b, c, d = (0, 0, 0), (10, 0, 0), (10, 4, 0), (0, 4, 2)
def bez(t):
    w = ((1 - t) ** 3, 3 * (1 - t) ** 2 * t, 3 * (1 - t) * t * t, t ** 3)
    return [sum(wi * p[k] for wi, p in zip(w, (a, b, c, d))) for k in range(3)]
def close(p, q):
    return all(abs(x - y) < 1e-6 for x, y in zip(p, q))
wires, splines = sys.argv[1], sys.argv[2]
doc = ezdxf.readfile(wires)
assert doc.dxfversion == "AC1009", doc.dxfversion
assert not doc.audit().errors
lines = doc.modelspace().query("POLYLINE")
curve = [l for l in lines if len(l) > 2]
assert len(curve) == 1, len(curve)
v = [tuple(x.dxf.location) for x in curve[0].vertices]
n = len(v) - 1
assert all(close(p, bez(i / n)) for i, p in enumerate(v)), v
# The rulings of the surface: from the curve k to the curve m, 5 higher.
for l in lines:
    if len(l) == 2:
        p, q = [tuple(x.dxf.location) for x in l.vertices]
        assert close((p[0], p[1], p[2] + 5), q), (p, q)
pts = [tuple(e.dxf.location) for e in doc.modelspace().query("POINT")]
assert pts == [(0.0, 0.0, 0.0)], pts
doc = ezdxf.readfile(splines)
assert doc.dxfversion == "AC1015", doc.dxfversion
assert not doc.audit().errors
s = doc.modelspace().query("SPLINE")
assert len(s) == 1 and s[0].dxf.degree == 3
assert [tuple(p) for p in s[0].control_points] == [a, b, c, d], list(s[0].control_points)
assert list(s[0].knots) == [0, 0, 0, 0, 1, 1, 1, 1], list(s[0].knots)
# The drawing of the wireframe view: lines of the picture, nothing amiss.
doc = ezdxf.readfile(sys.argv[3])
assert not doc.audit().errors
assert len(doc.modelspace().query("POLYLINE")) > 0
)PY";
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromLatin1(kCheck), dir.filePath(QStringLiteral("d1.DXF")),
                 dir.filePath(QStringLiteral("d3.DXF")), dir.filePath(QStringLiteral("e1.DXF"))});
    ASSERT_TRUE(check.waitForFinished(120000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
}

} // namespace

namespace {

// The cubic k (a b c d) and its copy m 5 higher: the ruled surface between
// them is X(u, v) = k(u) + (0, 0, 5v).
void Bezier(double t, int order, double out[3]) {
    const double P[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 2}};
    const double s = 1 - t;
    for (int c = 0; c < 3; ++c) {
        const double d1 = P[1][c] - P[0][c], d2 = P[2][c] - P[1][c], d3 = P[3][c] - P[2][c];
        out[c] =
            order == 1 ? 3 * (s * s * d1 + 2 * s * t * d2 + t * t * d3) : 6 * (s * (d2 - d1) + t * (d3 - d2));
    }
}

// FundForms in a script: the frame, normal, forms and curvatures of the
// ruled surface at a magnet against the closed forms, at a grid node,
// between nodes and at a corner, in the file the line names.
TEST(CommandFileProgram, FundamentalFormsOfARuledSurfaceAreItsClosedForms) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SurfaceModelText());
    RunJob(dir, "File.Open boat.vz2\nSetPath " + QFile::encodeName(dir.path()) +
                    "\nCreate AbsMagnet m1 9 1 / r 0.5 0.5 ;\nCreate AbsMagnet m2 9 1 / r 0.3 0.25 ;\n"
                    "Create AbsMagnet m3 9 1 / r 1 1 ;\n"
                    "Select m1\nFundForms f1\nSelect m2\nFundForms f2\nSelect m3\nFundForms f3\n");
    EXPECT_EQ(g_lastStatus, 0);
    for (const auto &[file, u] :
         {std::pair{"f1.TXT", 0.5}, std::pair{"f2.TXT", 0.3}, std::pair{"f3.TXT", 1.0}}) {
        SCOPED_TRACE(file);
        const std::string text = ReadFileBytes(dir.filePath(QLatin1String(file))).toStdString();
        auto three = [&](const char *label) {
            std::vector<double> v(3, 1e300);
            const size_t at = text.find(label);
            if (at != std::string::npos)
                std::sscanf(text.c_str() + at + std::strlen(label), "%lf %lf %lf", &v[0], &v[1], &v[2]);
            return v;
        };
        double Xu[3], Xuu[3];
        Bezier(u, 1, Xu);
        Bezier(u, 2, Xuu);
        const double Xv[3] = {0, 0, 5};
        double n[3] = {Xu[1] * Xv[2] - Xu[2] * Xv[1], Xu[2] * Xv[0] - Xu[0] * Xv[2],
                       Xu[0] * Xv[1] - Xu[1] * Xv[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double &x : n)
            x /= len;
        const double g11 = Xu[0] * Xu[0] + Xu[1] * Xu[1] + Xu[2] * Xu[2], g12 = 5 * Xu[2], g22 = 25;
        const double b11 = Xuu[0] * n[0] + Xuu[1] * n[1] + Xuu[2] * n[2];
        const double det = g11 * g22 - g12 * g12, H = 0.5 * b11 * g22 / det;
        const std::vector<double> xu = three("Xu  = "), xv = three("Xv  = "), xuu = three("Xuu = "),
                                  xuv = three("Xuv = "), xvv = three("Xvv = "), N = three("N   = ");
        const double sign = N[0] * n[0] + N[1] * n[1] + N[2] * n[2] < 0 ? -1.0 : 1.0;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(xu[c], Xu[c], 1.5e-3) << text;
            EXPECT_NEAR(xv[c], Xv[c], 1.5e-3) << text;
            EXPECT_NEAR(xuu[c], Xuu[c], 1.5e-3) << text;
            EXPECT_NEAR(xuv[c], 0.0, 1.5e-3) << text;
            EXPECT_NEAR(xvv[c], 0.0, 1.5e-3) << text;
            EXPECT_NEAR(N[c], sign * n[c], 1.5e-3) << text;
        }
        double G[3] = {}, B[3] = {}, k1 = 0, k2 = 0, rootg = 0, K = 1, h = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("g11 = "), "g11 = %lf  g12 = %lf  g22 = %lf", &G[0],
                              &G[1], &G[2]),
                  3)
            << text;
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("b11 = "), "b11 = %lf  b12 = %lf  b22 = %lf", &B[0],
                              &B[1], &B[2]),
                  3);
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("kappa1 = "),
                              "kappa1 = %lf  theta1 = %*f\nkappa2 = %lf", &k1, &k2),
                  2);
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("sqrt(g) = "), "sqrt(g) = %lf K = %lf H = %lf", &rootg,
                              &K, &h),
                  3);
        EXPECT_NEAR(G[0], g11, 1.5e-3) << text;
        EXPECT_NEAR(G[1], g12, 1.5e-3) << text;
        EXPECT_NEAR(G[2], g22, 1.5e-3) << text;
        EXPECT_NEAR(B[0], sign * b11, 1.5e-3) << text;
        EXPECT_NEAR(B[1], 0.0, 1.5e-3) << text;
        EXPECT_NEAR(B[2], 0.0, 1.5e-3) << text;
        EXPECT_NEAR(rootg, std::sqrt(det), 1.5e-3) << text;
        EXPECT_NEAR(K, 0.0, 1e-6) << text;
        EXPECT_NEAR(h, sign * H, 1.5e-3) << text;
        // A ruled surface is flat along its rulings: one principal
        // curvature 0, the other 2H.
        EXPECT_NEAR(std::fabs(k1) + std::fabs(k2), 2 * std::fabs(H), 1.5e-3) << text;
        EXPECT_NEAR(std::fabs(k1 * k2), 0.0, 1e-6) << text;
    }
}

} // namespace

namespace {

// GTVolumes in a script: the box [0,2] x [0,3] x [0,1] cut at y = 0 and
// left open there; with the model's mirror image in y the three volumes
// are the whole box's 12, without it the half's 6.
TEST(CommandFileProgram, GaussVolumesOfAHalfBoxCountItsMirrorImage) {
    QByteArray body;
    struct Face {
        const char *name;
        double c[4][3]; // (u, v) = (0, 0), (1, 0), (0, 1), (1, 1), normal outward
    };
    const Face faces[] = {{"f1", {{0, 0, 1}, {2, 0, 1}, {0, 3, 1}, {2, 3, 1}}},
                          {"f0", {{0, 0, 0}, {0, 3, 0}, {2, 0, 0}, {2, 3, 0}}},
                          {"f3", {{0, 3, 0}, {0, 3, 1}, {2, 3, 0}, {2, 3, 1}}},
                          {"f4", {{0, 0, 0}, {0, 0, 1}, {0, 3, 0}, {0, 3, 1}}},
                          {"f5", {{2, 0, 0}, {2, 3, 0}, {2, 0, 1}, {2, 3, 1}}}};
    for (const Face &f : faces) {
        const QByteArray n(f.name);
        for (int i = 0; i < 4; ++i)
            body += "AbsPoint " + n + 'p' + QByteArray::number(i) + " 12 1 / " +
                    QByteArray::number(f.c[i][0]) + ' ' + QByteArray::number(f.c[i][1]) + ' ' +
                    QByteArray::number(f.c[i][2]) + " ;\n";
        body += "Line " + n + "l0 10 1 1x1 / * " + n + "p0 " + n + "p1 ;\nLine " + n + "l1 10 1 1x1 / * " +
                n + "p2 " + n + "p3 ;\nRuledSurf " + n + " 6 1 1x1 1x1 0 / * " + n + "l0 " + n + "l1 ;\n";
    }
    body += "ObjectList half / { f1 f0 f3 f4 f5 } ;\nEndModel;\n";
    for (const auto &[symmetry, volume] : {std::pair{"", "6.000"}, std::pair{"Symmetry: y\n", "12.000"}}) {
        SCOPED_TRACE(symmetry);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        WriteBytes(dir.filePath(QStringLiteral("half.vz2")),
                   QByteArray("Vesmar 1.34 \nUnits: m kg\n") + symmetry + "BeginModel;\n" + body);
        RunJob(dir,
               "File.Open half.vz2\nSetPath " + QFile::encodeName(dir.path()) + "\nSelect half\nGTVolumes\n");
        EXPECT_EQ(g_lastStatus, 0);
        const QByteArray message = ReadFileBytes(dir.filePath(QStringLiteral("%cmdmsg.txt")));
        for (const char *axis : {"X", "Y", "Z"})
            EXPECT_TRUE(message.contains(QByteArray("Volume") + axis + ": " +
                                         QByteArray(8 - std::strlen(volume), ' ') + volume + "    "))
                << axis << "\n"
                << message.constData();
    }
}

} // namespace

namespace {

// Solve in a script: a bead on the cubic k (z = 2t^3) freed and paired
// with the plane of a frame at z = 1.5 comes to rest at t = 0.75^(1/3);
// a problem without its slaves is a failed line that gives the reason.
TEST(CommandFileProgram, SolveBringsABeadOntoAPlane) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
    const QString report =
        RunJob(dir, "File.Open boat.vz2\nCreate AbsPoint ow 9 1 / 0 0 1.5 ;\n"
                    "Create RPYFrame fr 1 1 / 0 ow * 0 0 0 ;\nCreate AbsBead bq 9 1 / k 0.5 ;\n"
                    "Select bq bq fr\nSolve\nSelect bq k\nSolve\n");
    EXPECT_EQ(g_lastStatus, 1);
    const QString body = ReportBody(report);
    EXPECT_TRUE(body.contains(QStringLiteral("Select bq bq fr\nSolve\nSelect bq k\nSolve\n   Failed: ")) &&
                body.contains(QStringLiteral("Insufficient slave objects.")))
        << body.toStdString();
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("boat.SAV")));
    // The parameter is saved with the digits it needs (a parameter cut to
    // six decimals would move the bead off the plane).
    const QByteArray head = "AbsBead bq 9 1 / k ";
    const qsizetype at = saved.indexOf(head);
    ASSERT_GE(at, 0) << saved.constData();
    const QByteArray t = saved.mid(at + head.size(), saved.indexOf(" ;", at) - at - head.size());
    EXPECT_NEAR(t.toDouble(), std::cbrt(0.75), 5e-7) << saved.constData();
}

} // namespace

namespace {

// ClosestPoint in a script, from a point 1 off the ruled surface along its
// normal at (u, v) = (0.3, 0.5), between the nodes of its point grid: the
// foot is that surface point and the distance 1. SurfDist of the surface
// with itself sampled finer than its grid is 0.
TEST(CommandFileProgram, ClosestPointAndSurfaceDistanceFindTheSurfaceBetweenGridNodes) {
    double X[3], Xu[3];
    Bezier(0.3, 1, Xu);
    {
        const double P[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 2}};
        const double t = 0.3, s = 0.7, w[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
        for (int c = 0; c < 3; ++c)
            X[c] = w[0] * P[0][c] + w[1] * P[1][c] + w[2] * P[2][c] + w[3] * P[3][c] + (c == 2 ? 2.5 : 0.0);
    }
    // Xv = (0, 0, 5): the normal is (Xu_y, -Xu_x, 0) normalised.
    const double len = std::hypot(Xu[0], Xu[1]), q[3] = {X[0] + Xu[1] / len, X[1] - Xu[0] / len, X[2]};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SurfaceModelText());
    const QByteArray start = "File.Open boat.vz2\nSetPath " + QFile::encodeName(dir.path()) + '\n';
    char point[160];
    std::snprintf(point, sizeof point, "Create AbsPoint q 9 1 / %.6f %.6f %.6f ;\n", q[0], q[1], q[2]);
    RunJob(dir, start + point + "Select q r\nClosestPoint\n");
    QByteArray message = ReadFileBytes(dir.filePath(QStringLiteral("%cmdmsg.txt")));
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "err= 0  surf= r   u,v= %7.3f, %7.3f\np1: %7.3f %7.3f %7.3f   d= %7.3f", 0.3, 0.5, X[0],
                  X[1], X[2], 1.0);
    EXPECT_TRUE(message.contains(expected)) << expected << "\n" << message.constData();

    RunJob(dir, start + "Select r r\nSurfDist 0 32 32\n");
    message = ReadFileBytes(dir.filePath(QStringLiteral("%cmdmsg.txt")));
    const int at = message.indexOf("Surface-surface distance: ");
    ASSERT_GE(at, 0) << message.constData();
    EXPECT_LT(message.mid(at + 26).split('\n').first().toDouble(), 1e-3) << message.constData();
}

// Drape in a command file: the mesh falls its 99 steps of 0.01 under
// g = 9.8, 9.8e-4 * 99 * 100 / 2 = 4.851 below the plate, and the saved
// model's copy holds it there; files it cannot use fail their lines in words.
TEST(CommandFileProgram, DrapeLetsTheMeshFallAndTheSavedModelHoldsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("plate.vz2"));
    WriteBytes(model, "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\n"
                      "AbsPoint b 12 1 / 4 0 0 ;\nAbsPoint c 12 1 / 0 2 0 ;\nAbsPoint d 12 1 / 4 2 0 ;\n"
                      "BSurf s 1 1 4x1 4x1 0 / 1 1 2 { a b c d } ;\nEndModel;\n");
    // MakeTriMesh names the first mesh of a model "A".
    WriteBytes(dir.filePath(QStringLiteral("fall.txt")), "free fall\n\nA 0 0.5\n\ng 9.8\n");
    WriteBytes(dir.filePath(QStringLiteral("nobody.txt")), "x\n\nNobody 0 1\n");
    const QString report =
        RunJob(dir, "File.Open plate.vz2\nSelect s\nMakeTriMesh 1 2 1\nSelect\nDrape nofile\n"
                    "Drape nobody\nDrape fall\n");
    EXPECT_EQ(ReportBody(report),
              QStringLiteral("File.Open plate.vz2\nSelect s\nMakeTriMesh 1 2 1\nSelect\nDrape nofile\n"
                             "   Failed: Can't open file: %1\nDrape nobody\n"
                             "   Failed: Drape: No such object in model.\nDrape fall\n"
                             "The unsaved changes to %2 were written to %3.\n")
                  .arg(dir.filePath(QStringLiteral("nofile.TXT")), model,
                       dir.filePath(QStringLiteral("plate.SAV"))))
        << report.toStdString();
    EXPECT_EQ(g_lastStatus, 1);
    // The mesh's node list in the copy of the changed model: six nodes,
    // each at its x and y, all at z = -4.851.
    const QString saved = QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("plate.SAV"))));
    const int at = saved.indexOf(QStringLiteral("LtTriMesh A "));
    ASSERT_GE(at, 0) << saved.toStdString();
    const int open = saved.indexOf(QLatin1Char('{'), at), close = saved.indexOf(QLatin1Char('}'), open);
    const QStringList reals = saved.mid(open + 1, close - open - 1).simplified().split(QLatin1Char(' '));
    ASSERT_EQ(reals.size(), 18) << saved.toStdString();
    const double xy[6][2] = {{0, 0}, {2, 0}, {4, 0}, {0, 2}, {2, 2}, {4, 2}};
    for (int n = 0; n < 6; ++n) {
        EXPECT_DOUBLE_EQ(reals[3 * n].toDouble(), xy[n][0]) << n;
        EXPECT_DOUBLE_EQ(reals[3 * n + 1].toDouble(), xy[n][1]) << n;
        EXPECT_DOUBLE_EQ(reals[3 * n + 2].toDouble(), -4.851) << n;
    }
}

// PrintBevels in a command file on the plane z = x / 2, 4 wide in y, cut
// by two X-contours objects whose levels interleave (x = 2, 4 and x = 3):
// the sections come in ascending x, each named after its own object; each
// runs from y = 4 to y = 0 at z = x / 2, and the bevel, the angle between
// the plane's normal (-1, 0, 2) / sqrt 5 and a transverse plane, is
// asin(1 / sqrt 5) = 26.6 degrees everywhere.
TEST(CommandFileProgram, PrintBevelsTabulatesAPlaneAtItsClosedForm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("ramp.vz2")),
               "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\n"
               "AbsPoint b 12 1 / 10 0 5 ;\nAbsPoint c 12 1 / 0 4 0 ;\nAbsPoint d 12 1 / 10 4 5 ;\n"
               "BSurf p 1 1 4x1 4x1 0 / 1 1 2 { a c b d } ;\n"
               "XContours st1 1 1 / 1 2 0 2 { p } ;\nXContours st2 1 1 / 0 0 3 1 { p } ;\nEndModel;\n");
    const QString report =
        RunJob(dir, "File.Open ramp.vz2\nSelect p st1 st2\nPrintBevels bev 1\nPrintBevels all 0\n"
                    "Select p\nPrintBevels none\n");
    EXPECT_EQ(ReportBody(report),
              QStringLiteral("File.Open ramp.vz2\nSelect p st1 st2\nPrintBevels bev 1\n"
                             "PrintBevels all 0\nSelect p\nPrintBevels none\n"
                             "   Failed: Need a surface and 1 or\n       more XContours selected.\n"))
        << report.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none.TXT"))));

    struct Row {
        int i;
        double y, z, d0, d1, bevel;
    };
    // The sections of a report: the contour line and its rows.
    auto sections = [](const QString &text) {
        std::vector<std::pair<QString, std::vector<Row>>> out;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("Contour name: "))) {
                out.push_back({line.trimmed(), {}});
                continue;
            }
            Row r{};
            if (!out.empty() && line.startsWith(QStringLiteral("           ")) &&
                std::sscanf(line.toLatin1().constData(), "%d %lf %lf %lf %lf %lf", &r.i, &r.y, &r.z, &r.d0,
                            &r.d1, &r.bevel) == 6)
                out.back().second.push_back(r);
        }
        return out;
    };
    const double bevel = std::asin(1 / std::sqrt(5.0)) * 180 / M_PI;
    const QString text = QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("bev.TXT"))));
    // The heading names the model's length unit; coordinates have the
    // model's places less one.
    EXPECT_TRUE(
        text.contains(QStringLiteral("         pt.#   Y ( m)   Z ( m)  d0 ( m)  d1 ( m)  Bevel(deg)\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("       Model file: RAMP.VZ2\n")));
    const auto bev = sections(text);
    ASSERT_EQ(bev.size(), 3u) << text.toStdString();
    const char *names[3] = {"Contour name: st1 (#1 of 2)    X =   2.000",
                            "Contour name: st2 (#1 of 1)    X =   3.000",
                            "Contour name: st1 (#2 of 2)    X =   4.000"};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(bev[size_t(s)].first, QLatin1String(names[s]));
        // ds = 1 over a length of exactly 4: points 0..4 and point 5 again
        // at the end.
        const std::vector<Row> &rows = bev[size_t(s)].second;
        ASSERT_EQ(rows.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            const Row &r = rows[size_t(i)];
            const double d0 = std::min(i, 4);
            EXPECT_EQ(r.i, i);
            EXPECT_NEAR(r.y, 4 - d0, 0.006);
            EXPECT_NEAR(r.z, (2 + s) / 2.0, 0.006);
            EXPECT_NEAR(r.d0, d0, 0.006);
            EXPECT_NEAR(r.d1, 4 - d0, 0.006);
            EXPECT_NEAR(std::abs(r.bevel), bevel, 0.051);
        }
    }
    // With ds 0 every section has 21 points, 0.2 apart.
    const auto all = sections(QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("all.TXT")))));
    ASSERT_EQ(all.size(), 3u);
    for (const auto &sec : all) {
        ASSERT_EQ(sec.second.size(), 21u) << sec.first.toStdString();
        EXPECT_NEAR(sec.second[7].d0, 1.4, 0.006);
    }
}

// The developer verbs that dump and self-test, in a command file, against
// closed forms: the B-rep of a box's six faces; the base normals of a flat
// SuperBlend at its 4 x 4 Greville points; a tridiagonal band system
// solved to (1, 1, 1) and (1, 2, 3); a linear programme with its optimum at
// (1.6, 1.2), z = 2.8; the hat functions of order 2 and their slopes; and
// the verbs that report nothing (TestEval when quiet, DynStr,
// TestBSDerivs) fail no line.
QByteArray BoxAndBlendModel() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n";
    const char *points[8] = {"p000", "p100", "p010", "p110", "p001", "p101", "p011", "p111"};
    for (int i = 0; i < 8; ++i)
        t += QByteArray("AbsPoint ") + points[i] + " 12 1 / " + QByteArray::number(2 * (i & 1)) + " " +
             QByteArray::number((i >> 1) & 1) + " " + QByteArray::number((i >> 2) & 1) + " ;\n";
    const char *faces[6] = {"p000 p010 p100 p110", "p001 p101 p011 p111", "p000 p100 p001 p101",
                            "p010 p011 p110 p111", "p000 p001 p010 p011", "p100 p110 p101 p111"};
    for (int f = 0; f < 6; ++f)
        t += "BSurf f" + QByteArray::number(f + 1) + " 1 1 4x1 4x1 0 / 1 1 2 { " + faces[f] + " } ;\n";
    t += "CompSurf cs 1 1 1 / 0 200 -6 { f1 f2 f3 f4 f5 f6 } ;\n"
         "Line e1 1 1 8x1 / * p000 p100 ;\nLine e2 1 1 8x1 / * p100 p110 ;\n"
         "Line e3 1 1 8x1 / * p110 p010 ;\nLine e4 1 1 8x1 / * p010 p000 ;\n"
         "SuperBlend sb 1 1 4x2 4x2 0 / 0 0 0 0 * * e1 e2 e3 e4 3 4 3 4 { 0 0 0 0 } ;\nEndModel;\n";
    return t;
}

TEST(CommandFileProgram, DiagnosticDumpsAndSelfTestsAgreeWithClosedForms) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    WriteBytes(dir.filePath(QStringLiteral("box.vz2")), BoxAndBlendModel());
    WriteBytes(out + QStringLiteral("/band.TXT"), "3 2\n2 -1 0 1 0\n-1 2 -1 0 0\n0 -1 2 1 4\n");
    WriteBytes(out + QStringLiteral("/lp.txt"), "two constraints\n\n2 2 2 0 0\n0 1 1\n4 -1 -2\n6 -3 -1\n");
    const QByteArray lines =
        "File.Open box.vz2\nSetPath " + QFile::encodeName(out) +
        "\nSelect cs\nDumpBRep\nSelect sb\nSuperNormals\nSelect\nTestBandLU band\n"
        "TestSimplex lp.txt\nTestBSDerivs 2 3 1\nTestEval 3\nDynStr\nSelect f1\nTimeSurfEval\n";
    const QString report = RunJob(dir, lines);
    EXPECT_EQ(ReportBody(report), QString::fromLatin1(lines)) << report.toStdString();
    EXPECT_EQ(g_lastStatus, 0);

    // The surface's timing counts its evaluations (the times themselves are
    // whatever the clock saw).
    const QString timing = QString::fromLatin1(ReadFileBytes(out + QStringLiteral("/%cmdmsg.txt")));
    EXPECT_TRUE(timing.startsWith(
        QStringLiteral("TimeSurfEval\nCommand: TimeSurfEval\nBSurf f1\n40401 single evaluations in ")))
        << timing.toStdString();
    EXPECT_TRUE(timing.contains(QStringLiteral("\ntable evaluation in "))) << timing.toStdString();

    // The box's B-rep: six faces, one outer loop of four edges each.
    const QString brep = QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("%BRep.txt"))));
    EXPECT_TRUE(brep.startsWith(QStringLiteral("BRep of CompSurf cs -- "))) << brep.left(200).toStdString();
    EXPECT_TRUE(brep.contains(QStringLiteral("\n  Faces 6 ")));
    for (int f = 1; f <= 6; ++f)
        EXPECT_TRUE(brep.contains(
            QRegularExpression(QStringLiteral("\nFace \\d+  index %1  BSurf f%2 ").arg(f - 1).arg(f))))
            << f;
    EXPECT_EQ(brep.count(QStringLiteral("  outer  ")), 6);

    // The flat blend: its points at (2 g_i, g_j, 0) for the Greville points
    // 0, 1/3, 2/3, 1, each normal a unit's length (the blend's size) along
    // one and the same z direction.
    const QList<QByteArray> normals = ReadFileBytes(dir.filePath(QStringLiteral("super.3da"))).split('\n');
    ASSERT_GE(normals.size(), 32);
    double side = 0;
    for (int k = 0; k < 16; ++k) {
        double a[4], b[4];
        ASSERT_EQ(std::sscanf(normals[2 * k].constData(), "%lf %lf %lf %lf", &a[0], &a[1], &a[2], &a[3]), 4);
        ASSERT_EQ(std::sscanf(normals[2 * k + 1].constData(), "%lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]),
                  4);
        EXPECT_EQ(a[0], 0);
        EXPECT_EQ(b[0], 7);
        EXPECT_NEAR(a[1], 2 * (k / 4) / 3.0, 0.0006) << k;
        EXPECT_NEAR(a[2], (k % 4) / 3.0, 0.0006) << k;
        EXPECT_EQ(a[3], 0);
        EXPECT_EQ(b[1], a[1]);
        EXPECT_EQ(b[2], a[2]);
        if (k == 0) side = b[3];
        EXPECT_NEAR(std::abs(b[3]), 1.0, 0.0006);
        EXPECT_EQ(b[3], side) << k;
    }

    // The band solver's report lies at the command path.
    const QString band = QString::fromLatin1(ReadFileBytes(out + QStringLiteral("/%BandLU.txt")));
    EXPECT_TRUE(band.startsWith(QStringLiteral("n = 3  m = 2\n"))) << band.toStdString();
    EXPECT_TRUE(band.contains(QStringLiteral("bandwidths  p=1  q=1\n"))) << band.toStdString();
    EXPECT_TRUE(band.contains(
        QStringLiteral("LU:\n  2.000 -1.000  0.000\n -1.000  2.000 -1.000\n  0.000 -1.000  2.000\n")))
        << band.toStdString();
    EXPECT_TRUE(band.endsWith(QStringLiteral("solution: \n  1.000  1.000\n  1.000  2.000\n  1.000  3.000\n")))
        << band.toStdString();

    // The simplex trace lies in the current folder, whatever the command path.
    const QString simplex = QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("%simplex.txt"))));
    EXPECT_TRUE(simplex.contains(QStringLiteral("x: \n 1   1.6000\n 2   1.2000\n"))) << simplex.toStdString();
    EXPECT_TRUE(simplex.contains(QStringLiteral("zopt =   2.8000\n"))) << simplex.toStdString();

    // Order 2 on the knots 0 0 0.5 1 1: the hat functions, slopes of +-2.
    const QString bs = QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("testbs.txt"))));
    EXPECT_TRUE(bs.contains(
        QStringLiteral("t =   0.260\n  1    0.480   -2.000\n  2    0.520    2.000\n  3    0.000    0.000\n")))
        << bs.toStdString();
    EXPECT_TRUE(bs.contains(
        QStringLiteral("t =   0.760\n  1    0.000    0.000\n  2    0.480   -2.000\n  3    0.520    2.000\n")))
        << bs.toStdString();
    EXPECT_EQ(bs.count(QStringLiteral("t = ")), 51);
}

// EatMemory takes the memory it says it took: the run's largest resident
// set (the only child of this test) holds the 256 Mb.
TEST(CommandFileProgram, EatMemoryTakesWhatItSays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = RunJob(dir, "SetPath " + QFile::encodeName(dir.path()) + "\nEatMemory 256\n");
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("%cmdmsg.txt"))),
              "EatMemory 256\n256 Mb. allocated and freed.")
        << report.toStdString();
    struct rusage use {};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &use), 0);
    EXPECT_GE(use.ru_maxrss, 256L * 1024) << "kB at most resident";
}

// InfiniteLoop in a command file ends at a termination signal: the line's
// message says it was stopped, and no further line runs.
TEST(CommandFileProgram, TheBusyLoopEndsAtATerminationSignal) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("job.txt")),
               "SetPath " + QFile::encodeName(dir.path()) + "\nInfiniteLoop 10\nKernelVersion\n");
    QProcess p;
    p.setProcessEnvironment(Environment(dir));
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), QStringLiteral("job.txt")});
    ASSERT_TRUE(p.waitForStarted(120000));
    const QString reportPath = dir.filePath(QStringLiteral("%cmd_rpt.txt"));
    QElapsedTimer guard;
    guard.start();
    while (!ReadFileBytes(reportPath).contains("\nInfiniteLoop 10\n") && guard.elapsed() < 120000 &&
           p.state() == QProcess::Running)
        QThread::msleep(20);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << "the run did not end";
    const QString report = QString::fromUtf8(ReadFileBytes(reportPath));
    EXPECT_TRUE(report.contains(
        QStringLiteral("InfiniteLoop 10\n   Note: The run was stopped by a termination signal")))
        << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("KernelVersion"))) << report.toStdString();
    const QByteArray message = ReadFileBytes(dir.filePath(QStringLiteral("%cmdmsg.txt")));
    EXPECT_TRUE(message.startsWith("InfiniteLoop 10\nStopped after ")) << message.constData();
}

// The conforming verbs in a command file, against closed forms: a flat
// 2 x 1 mesh piece against its own rectangle pattern matches exactly
// (distance, strain and objective 0), the set comparison's control points
// lie on the pattern's sides, conforming to the patterns moves the pattern
// corners from x = 1.8 to the piece's width 2, and conforming the plane M
// to the plane T brings its corners to T's z = 0.3. Selections and words
// the verbs cannot use fail their lines.
TEST(CommandFileProgram, ConformingVerbsMeetTheirClosedForms) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray model =
        "Vesmar 1.34 \nUnits: m kg\nPlaces: 4\nBeginModel;\n"
        "AbsPoint t00 1 1 / 0 0 0.3 ;\nAbsPoint t10 1 1 / 2 0 0.3 ;\nAbsPoint t01 1 1 / 0 1 0.3 ;\n"
        "AbsPoint t11 1 1 / 2 1 0.3 ;\nBSurf T 1 1 8x1 8x1 0 / 1 1 2 { t00 t10 t01 t11 } ;\n"
        "AbsPoint m00 1 1 / 0 0 0 ;\nAbsPoint m10 1 1 / 2 0 0 ;\nAbsPoint m01 1 1 / 0 1 0 ;\n"
        "AbsPoint m11 1 1 / 2 1 0 ;\nBSurf M 1 1 8x1 8x1 0 / 1 1 2 { m00 m10 m01 m11 } ;\n";
    // Two rectangle patterns on a frame at the origin, sides of weight 1:
    // P of 2 x 1 and Q of 1.8 x 1.
    for (const char *p : {"P", "Q"}) {
        const QByteArray n(p), w = n == "P" ? "2" : "1.8";
        model += "AbsPoint " + n + "O 1 1 / 0 0 0 ;\nAbsPoint " + n + "A 1 1 / " + w + " 0 0 ;\nAbsPoint " +
                 n + "B 1 1 / " + w + " 1 0 ;\nAbsPoint " + n + "C 1 1 / 0 1 0 ;\n";
        const char *ends[5] = {"O", "A", "B", "C", "O"};
        QByteArray list = "ObjectList " + n + " / { " + n + "O";
        for (int k = 0; k < 4; ++k) {
            model += "Line " + n + "L" + QByteArray::number(k) + " 4 1 8x1 W:1 / * " + n + ends[k] + " " + n +
                     ends[k + 1] + " ;\n";
            list += " " + n + "L" + QByteArray::number(k);
        }
        model += list + " } ;\n";
    }
    // A pattern whose first member cannot serve as its frame (code 31).
    model += "ObjectList NOFRAME / { PL0 PL1 } ;\nEndModel;\n";
    WriteBytes(dir.filePath(QStringLiteral("pieces.vz2")), model);
    const QString out = dir.filePath(QStringLiteral("out"));
    // The control files are looked for at the command path.
    WriteBytes(out + QStringLiteral("/pair.txt"),
               "plane to plane\n\nm00 3 0.1\nm10 3 0.1\nm01 3 0.1\nm11 3 0.1\n\nM T\n");
    WriteBytes(out + QStringLiteral("/fit.txt"),
               "patterns\n\nQA 1 0.05\nQB 1 0.05\n\nPIECES QS x\n\n0 0 0\n");
    // MakeTriMesh names the first mesh of a model "A".
    const QByteArray head = "File.Open pieces.vz2\nSetPath " + QFile::encodeName(out) +
                            "\nSelect M\nMakeTriMesh 1 4 2\nCreate ObjectList PIECES / { A } ;\n"
                            "Create ObjectList PS / { P } ;\nCreate ObjectList QS / { Q } ;\n";
    const QString report = RunJob(
        dir, head +
                 "Select A\nComparePatternPiece\nSelect PIECES PS\nComparePattern 0 0\n"
                 "Select A\nComparePattern 0 0 0\nSelect PIECES PS\nComparePattern 0 0 0\n"
                 "Select A NOFRAME\nComparePatternPiece\nConform fit 2 2 0\nConform pair 0 2 0\nSelect A P\n"
                 "ComparePatternPiece 0 0 0 100 0.5\n");
    EXPECT_EQ(
        ReportBody(report),
        QString::fromLatin1(head) +
            QStringLiteral(
                "Select A\nComparePatternPiece\n"
                "   Failed: One Trimesh and one ObjectList must be selected (in that order).\n"
                "Select PIECES PS\nComparePattern 0 0\n"
                "   Failed: 3 * M parameters are required, where M = size of either ObjectList (1 here); 2 "
                "were given.\nSelect A\nComparePattern 0 0 0\n"
                "   Failed: Two ObjectLists must be selected -- one of Trimesh-class objects, one of "
                "ObjectLists (in that order).\nSelect PIECES PS\nComparePattern 0 0 0\nSelect A NOFRAME\n"
                "ComparePatternPiece\n   Failed: Command: ComparePatternPiece\n      Error = 31\n"
                "Conform fit 2 2 0\n"
                "Conform pair 0 2 0\nSelect A P\nComparePatternPiece 0 0 0 100 0.5\n"
                "The unsaved changes to %1 were written to %2.\n")
                .arg(dir.filePath(QStringLiteral("pieces.vz2")), dir.filePath(QStringLiteral("pieces.SAV"))))
        << report.toStdString();
    EXPECT_EQ(
        ReadFileBytes(out + QStringLiteral("/%cmdmsg.txt")),
        "ComparePatternPiece 0 0 0 100 0.5\nCommand: ComparePatternPiece 0 0 0 100 0.5\n objective = 0.000\n"
        " RMS dist = 0.000  MaxAbsStrain = 0.000\n DMax = 0.0000      RMS strain = 0.000");
    // The control points of the set comparison: on the sides of the 2 x 1
    // rectangle, the first of the piece with code 0, the others 3.
    const QList<QByteArray> cp = ReadFileBytes(out + QStringLiteral("/cp.3da")).trimmed().split('\n');
    ASSERT_GE(cp.size(), 8);
    for (int k = 0; k < cp.size(); ++k) {
        int code = -1;
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(cp[k].constData(), "%d %lf %lf %lf", &code, &x, &y, &z), 4)
            << cp[k].constData();
        EXPECT_EQ(code, k == 0 ? 0 : 3) << k;
        const double side = std::min({std::abs(x), std::abs(x - 2), std::abs(y), std::abs(y - 1)});
        EXPECT_LT(side, 1e-3) << cp[k].constData();
        EXPECT_GE(x, -1e-3);
        EXPECT_LE(x, 2 + 1e-3);
        EXPECT_NEAR(z, 0, 1e-9);
    }
    // The copy of the changed model holds the conformed corners.
    const QString saved = QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("pieces.SAV"))));
    auto coordinate = [&](const char *point, int k) {
        const QRegularExpression line(QStringLiteral("\nAbsPoint %1 1 1 / ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ;")
                                          .arg(QLatin1String(point)));
        const QRegularExpressionMatch m = line.match(saved);
        return m.hasMatch() ? m.captured(k + 1).toDouble() : std::nan("");
    };
    EXPECT_NEAR(coordinate("QA", 0), 2.0, 5e-3) << saved.toStdString();
    EXPECT_NEAR(coordinate("QB", 0), 2.0, 5e-3);
    for (const char *m : {"m00", "m10", "m01", "m11"})
        EXPECT_NEAR(coordinate(m, 2), 0.3, 2e-3) << m;
}

} // namespace

namespace {

// BFreeze in a script on fits with a chosen knot vector in one direction:
// a lofted surface needs uniform knots across its master curves (v, kind 1)
// and a lofted one of kind 2 uniform knots along them (u); each refusal is
// a failed line in words and makes nothing, while the fit whose other
// direction is uniform freezes into its curves and the loft.
TEST(CommandFileProgram, BFreezeOfAFitWithChosenKnotsSaysWhichDirectionIsNotUniform) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text = SurfaceModelText();
    text.replace("EndModel;\n", "KnotList kn / { 0 0.2 1 } ;\n"
                                "NUBFitSurf nv 1 1 8x2 8x2 0 / 3 *UNIFORM 5 3 kn 5 -3. r ;\n"
                                "NUBFitSurf nu 1 1 8x2 8x2 0 / 3 kn 5 3 *UNIFORM 5 -3. r ;\nEndModel;\n");
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), text);
    const QString report = RunJob(dir, "File.Open boat.vz2\nSelect nv\nBFreeze V 1\nSelect nu\nBFreeze U 2\n"
                                       "Select nv\nBFreeze W 2\n");
    EXPECT_EQ(g_lastStatus, 1);
    EXPECT_TRUE(ReportBody(report).startsWith(QStringLiteral(
        "File.Open boat.vz2\nSelect nv\nBFreeze V 1\n   Failed: Surface is nonuniform in v direction.\n"
        "Select nu\nBFreeze U 2\n   Failed: Surface is nonuniform in u direction.\n"
        "Select nv\nBFreeze W 2\nThe unsaved changes ")))
        << report.toStdString();
    const QByteArray saved = ReadFileBytes(dir.filePath(QStringLiteral("boat.SAV")));
    EXPECT_FALSE(saved.contains("\nNURBCurve V") || saved.contains("\nAbsPoint V") ||
                 saved.contains("\nNURBCurve U") || saved.contains("\nAbsPoint U"))
        << saved.constData();
    // Five master curves of five control points each along the chosen
    // knots, and the loft through them.
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(saved.contains("\nNURBCurve W" + QByteArray::number(i) + " ")) << i;
    EXPECT_TRUE(saved.contains("\nBLoftSurf W ")) << saved.constData();
}

} // namespace

namespace {

// FundForms on a developable surface between the cubic k and its copy 5
// higher: a general cylinder with vertical rulings, whose frame is that of
// the cubic swept up, whose normal is level, whose one principal curvature
// is b11 g22 / det and the other 0, and whose Gaussian curvature is told
// as 0.
TEST(CommandFileProgram, FundamentalFormsOfADevelopableCylinderAreItsClosedForms) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text = SurfaceModelText();
    text.replace("EndModel;\n", "DevSurf ds 6 1 8x2 8x2 0 / k m ;\nEndModel;\n");
    WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), text);
    RunJob(dir, "File.Open boat.vz2\nSetPath " + QFile::encodeName(dir.path()) +
                    "\nCreate AbsMagnet m1 9 1 / ds 0.3 0.25 ;\nCreate AbsMagnet m2 9 1 / ds 0.6 0.5 ;\n"
                    "Select m1\nFundForms f1\nSelect m2\nFundForms f2\n");
    EXPECT_EQ(g_lastStatus, 0);
    for (const auto &[file, u, v] : {std::tuple{"f1.TXT", 0.3, 0.25}, std::tuple{"f2.TXT", 0.6, 0.5}}) {
        SCOPED_TRACE(file);
        const std::string text = ReadFileBytes(dir.filePath(QLatin1String(file))).toStdString();
        auto three = [&](const char *label) {
            std::vector<double> r(3, 1e300);
            const size_t at = text.find(label);
            if (at != std::string::npos)
                std::sscanf(text.c_str() + at + std::strlen(label), "%lf %lf %lf", &r[0], &r[1], &r[2]);
            return r;
        };
        const double P[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 2}}, s = 1 - u;
        const double w[4] = {s * s * s, 3 * u * s * s, 3 * u * u * s, u * u * u};
        double X[3], Xu[3], Xuu[3];
        for (int c = 0; c < 3; ++c)
            X[c] = w[0] * P[0][c] + w[1] * P[1][c] + w[2] * P[2][c] + w[3] * P[3][c];
        Bezier(u, 1, Xu);
        Bezier(u, 2, Xuu);
        X[2] += 5 * v;
        double n[3] = {5 * Xu[1], -5 * Xu[0], 0};
        const double len = std::hypot(n[0], n[1]);
        n[0] /= len;
        n[1] /= len;
        const double g11 = Xu[0] * Xu[0] + Xu[1] * Xu[1] + Xu[2] * Xu[2], g12 = 5 * Xu[2], g22 = 25;
        const double b11 = Xuu[0] * n[0] + Xuu[1] * n[1], det = g11 * g22 - g12 * g12;
        const std::vector<double> x = three("X   = "), xu = three("Xu  = "), xv = three("Xv  = "),
                                  xuu = three("Xuu = "), N = three("N   = ");
        const double sign = N[0] * n[0] + N[1] * n[1] < 0 ? -1.0 : 1.0;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(x[c], X[c], 1.5e-3) << text;
            EXPECT_NEAR(xu[c], Xu[c], 1.5e-3) << text;
            EXPECT_NEAR(xv[c], c == 2 ? 5.0 : 0.0, 1.5e-3) << text;
            // The second derivative within a thousandth of its size.
            EXPECT_NEAR(xuu[c], Xuu[c], 1e-3 * std::fabs(Xuu[c]) + 1.5e-3) << text;
            EXPECT_NEAR(N[c], sign * n[c], 1.5e-3) << text;
        }
        double k1 = 1, k2 = 1, rootg = 0, K = 1, H = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("kappa1 = "),
                              "kappa1 = %lf  theta1 = %*f\nkappa2 = %lf", &k1, &k2),
                  2)
            << text;
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("sqrt(g) = "), "sqrt(g) = %lf K = %lf H = %lf", &rootg,
                              &K, &H),
                  3)
            << text;
        const double kappa = sign * b11 * g22 / det;
        EXPECT_NEAR(std::fabs(k1) < std::fabs(k2) ? k2 : k1, kappa, 1.5e-3 + 1e-3 * std::fabs(kappa)) << text;
        EXPECT_NEAR(std::fabs(k1) < std::fabs(k2) ? k1 : k2, 0.0, 1.5e-3) << text;
        EXPECT_NEAR(rootg, std::sqrt(det), 1.5e-3 * std::sqrt(det)) << text;
        EXPECT_EQ(K, 0.0) << text;
        EXPECT_NEAR(H, 0.5 * kappa, 1.5e-3) << text;
    }
}

} // namespace

// ---------------------------------------------------------------- runs without a display or OpenGL

namespace {

// What a script on a machine without a display gives the program: no X
// display at all and the offscreen platform, which has no OpenGL; or the X
// server of the test with its OpenGL switched off.
enum class NoOpenGL { Offscreen, XWithoutGL };

QProcessEnvironment EnvironmentWithout(const QTemporaryDir &dir, NoOpenGL kind) {
    QProcessEnvironment env = Environment(dir);
    if (kind == NoOpenGL::Offscreen) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    }
    return env;
}

// Runs the program with args in folder; its exit status (-1 when it did
// not end by itself or crashed).
int RunProgramIn(const QString &folder, const QProcessEnvironment &env, const QStringList &args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VEZRAWIN_PATH), args);
    EXPECT_TRUE(p.waitForStarted(120000));
    if (!p.waitForFinished(120000)) {
        ADD_FAILURE() << "the run did not end by itself";
        p.kill();
        p.waitForFinished(120000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The command-file example of the README: the lines of the first indented
// block of its "Command files" section, and the words of the block that
// runs it (the one that begins with "env").
struct ReadmeExample {
    QByteArray job;
    QStringList command;
};

ReadmeExample ReadmeCommandFileExample() {
    const QString readme = QString::fromUtf8(ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/README.md")));
    const int at = readme.indexOf(QStringLiteral("\n### Command files\n"));
    if (at < 0) return {};
    const int end = readme.indexOf(QStringLiteral("\n#"), at + 1);
    const QStringList lines = readme.mid(at, end < 0 ? -1 : end - at).split(QLatin1Char('\n'));
    std::vector<QStringList> blocks;
    bool inBlock = false;
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("    "))) {
            if (!inBlock) blocks.emplace_back();
            blocks.back() << line.mid(4);
            inBlock = true;
        } else if (!line.trimmed().isEmpty()) {
            inBlock = false;
        }
    }
    ReadmeExample example;
    for (const QStringList &block : blocks) {
        if (block.first().startsWith(QStringLiteral("env ")))
            example.command = block.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        else if (example.job.isEmpty())
            example.job = block.join(QLatin1Char('\n')).toUtf8() + '\n';
    }
    return example;
}

// The lines of an IGES file that carry the geometry (the directory and
// parameter sections); the start and global sections carry the date.
QByteArray IgesGeometry(const QByteArray &file) {
    QByteArray out;
    for (const QByteArray &line : file.split('\n'))
        if (line.size() >= 73 && (line[72] == 'D' || line[72] == 'P')) out += line + '\n';
    return out;
}

// The README's own example, run as it says (no display, the offscreen
// platform alone): every line runs, the status is 0, and the files it
// writes are those that the same job writes on an X display with OpenGL.
TEST(CommandFileProgram, TheReadmesExampleRunsWithoutADisplayAsItDoesOnOne) {
    const ReadmeExample example = ReadmeCommandFileExample();
    ASSERT_FALSE(example.job.isEmpty());
    ASSERT_GE(example.command.size(), 6) << example.command.join(' ').toStdString();
    // env -u DISPLAY QT_QPA_PLATFORM=offscreen .../vezrawin /m job.txt
    ASSERT_EQ(example.command.mid(0, 4).join(' ').toStdString(), "env -u DISPLAY QT_QPA_PLATFORM=offscreen");
    ASSERT_TRUE(example.command[4].endsWith(QStringLiteral("/vezrawin")));
    const QStringList args = example.command.mid(5);
    ASSERT_EQ(args.join(' ').toStdString(), "/m job.txt");

    QTemporaryDir offscreen, shown;
    ASSERT_TRUE(offscreen.isValid() && shown.isValid());
    for (const QTemporaryDir *dir : {&offscreen, &shown}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"),
                                dir->filePath(QStringLiteral("workboat.vz2"))));
        WriteBytes(dir->filePath(QStringLiteral("job.txt")), example.job);
    }
    EXPECT_EQ(RunProgramIn(offscreen.path(), EnvironmentWithout(offscreen, NoOpenGL::Offscreen), args), 0);
    const QString report =
        QString::fromUtf8(ReadFileBytes(offscreen.filePath(QStringLiteral("%cmd_rpt.txt"))));
    // Each line of the job and nothing under it: no note of a window that
    // could not be opened, no failure.
    EXPECT_EQ(ReportBody(report).toStdString(), example.job.toStdString());
    EXPECT_FALSE(QFileInfo::exists(offscreen.filePath(QStringLiteral("workboat.SAV"))));

    EXPECT_EQ(RunProgramIn(shown.path(), Environment(shown), args), 0);
    EXPECT_EQ(ReportBody(QString::fromUtf8(ReadFileBytes(shown.filePath(QStringLiteral("%cmd_rpt.txt")))))
                  .toStdString(),
              example.job.toStdString());
    for (const char *name : {"hull.stl", "wire.3DA"}) {
        SCOPED_TRACE(name);
        const QByteArray written = ReadFileBytes(offscreen.filePath(QLatin1String(name)));
        EXPECT_GT(written.size(), 1000);
        EXPECT_TRUE(written == ReadFileBytes(shown.filePath(QLatin1String(name))));
    }
    const QByteArray iges = IgesGeometry(ReadFileBytes(offscreen.filePath(QStringLiteral("hull.igs"))));
    // The hull surface went out as a rational B-spline surface (entity 128).
    EXPECT_TRUE(iges.contains("\n     128 ")) << iges.left(400).constData();
    EXPECT_EQ(iges.toStdString(),
              IgesGeometry(ReadFileBytes(shown.filePath(QStringLiteral("hull.igs")))).toStdString());
}

// The road of a script on a display without OpenGL (none at all, or an X
// server without it): the model opens without a window and is worked on to
// the end of the run; each line that needs a view fails and says why, the
// others run; no note tells of a window that could not be opened.
TEST(CommandFileProgram, WithoutOpenGLTheModelOpensAndOnlyTheLinesThatNeedAViewFail) {
    const QByteArray job = "File.Open workboat.vz2\nSpin\nSetLook 0 0 0\nSetLatLonRad 30 40\nSetOrtho\n"
                           "File.Export2D.2DD side\nFile.Export3D.3DA wire\nSelect hull\nZoom\n"
                           "SetDivMult 2\n";
    const QString noGL =
        QStringLiteral("view, and none can be opened: this display offers no OpenGL. Nothing was done.\n");
    QString expected = QString::fromUtf8(job);
    for (const char *line : {"Spin", "SetLook 0 0 0", "SetLatLonRad 30 40", "Zoom"})
        expected.replace(QLatin1String(line) + QLatin1Char('\n'),
                         QLatin1String(line) + QStringLiteral("\n   Failed: ") +
                             QString::fromLatin1(line).section(QLatin1Char(' '), 0, 0) +
                             QStringLiteral(" needs a model ") + noGL);
    for (const char *line : {"SetOrtho", "File.Export2D.2DD side"})
        expected.replace(QLatin1String(line) + QLatin1Char('\n'),
                         QLatin1String(line) + QStringLiteral("\n   Failed: ") +
                             QString::fromLatin1(line).section(QLatin1Char(' '), 0, 0) +
                             QStringLiteral(" needs a wireframe ") + noGL);
    for (NoOpenGL kind : {NoOpenGL::Offscreen, NoOpenGL::XWithoutGL}) {
        SCOPED_TRACE(kind == NoOpenGL::Offscreen ? "offscreen" : "X without OpenGL");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"),
                                dir.filePath(QStringLiteral("workboat.vz2"))));
        WriteBytes(dir.filePath(QStringLiteral("job.txt")), job);
        EXPECT_EQ(RunProgramIn(dir.path(), EnvironmentWithout(dir, kind),
                               {QStringLiteral("/m"), QStringLiteral("job.txt")}),
                  1);
        const QString report = QString::fromUtf8(ReadFileBytes(dir.filePath(QStringLiteral("%cmd_rpt.txt"))));
        // The model was there to the end: its change is kept in a copy.
        const QString kept = QStringLiteral("The unsaved changes to %1 were written to %2.\n")
                                 .arg(dir.filePath(QStringLiteral("workboat.vz2")),
                                      dir.filePath(QStringLiteral("workboat.SAV")));
        EXPECT_EQ(ReportBody(report).toStdString(), (expected + kept).toStdString());
        EXPECT_GT(ReadFileBytes(dir.filePath(QStringLiteral("wire.3DA"))).size(), 1000);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("side.2DD"))));
        EXPECT_TRUE(ReadFileBytes(dir.filePath(QStringLiteral("workboat.SAV"))).contains("DivMult: 2"));
    }
}

// A File.Open that opens nothing, whatever the reason, fails its line with
// the reason under it and the run's status is 1; the next line finds no
// model. A model read whole but for its header is open, and its line fails
// all the same.
TEST(CommandFileProgram, AFileOpenThatOpensNothingFailsItsLineWithTheReason) {
    const QByteArray point = "BeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nEndModel;\n";
    struct Case {
        const char *name;    // the file File.Open names
        QByteArray text;     // its content ("" for none; "/" for a folder)
        const char *failure; // the start of the line's failure
        const char *reason;  // the line of the reason that follows it
        bool modelOpen;      // the model is open after the line
        const char *before;  // a line that runs first
    } cases[] = {
        {"missing.vz2", {}, "Unable to open file: missing.vz2", nullptr, false, nullptr},
        {"folder.vz2", "/", "Unable to open file: folder.vz2", nullptr, false, nullptr},
        {"notes.txt", "x\n", "The model was not opened: notes.txt", "      Cannot open files with extensions",
         false, nullptr},
        {"units.vz2", "Units: m\n" + point, "The model was not opened: units.vz2",
         "      Not a valid model file: line 1 should be the model header", false, nullptr},
        {"cut.vz2", "Vesmar 1.34 \nBeginModel;\nAbsPoint a 12 1 / 0 0 ;\n",
         "The model was not opened: cut.vz2", "      Failed to load file; error 21: Unexpected end of file.",
         false, nullptr},
        {"header.vz2", "Vesmar 1.34 \nUnits: m\n" + point,
         "The model header.vz2 was opened, but its header was not read whole",
         "      1 error detected in model file header:", true, nullptr},
        {"boat.vzf", "Vesmar 0.90 \n", "The model was not opened: boat.vzf",
         "      Cannot simultaneously open two files from the same directory", true, "File.Open boat.vz2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        WriteBytes(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
        if (c.text == "/")
            QDir(dir.path()).mkdir(QLatin1String(c.name));
        else if (!c.text.isEmpty())
            WriteBytes(dir.filePath(QLatin1String(c.name)), c.text);
        QByteArray job = "File.Open " + QByteArray(c.name) + "\nCountClass 0\n";
        if (c.before) job = QByteArray(c.before) + '\n' + job;
        WriteBytes(dir.filePath(QStringLiteral("job.txt")), job);
        EXPECT_EQ(RunProgramIn(dir.path(), EnvironmentWithout(dir, NoOpenGL::Offscreen),
                               {QStringLiteral("/m"), QStringLiteral("job.txt")}),
                  1);
        const QString report = QString::fromUtf8(ReadFileBytes(dir.filePath(QStringLiteral("%cmd_rpt.txt"))));
        const QStringList lines = ReportBody(report).split(QLatin1Char('\n'));
        const int at = static_cast<int>(lines.indexOf(QStringLiteral("File.Open ") + QLatin1String(c.name)));
        ASSERT_GE(at, 0) << report.toStdString();
        ASSERT_GT(lines.size(), at + 2) << report.toStdString();
        EXPECT_TRUE(lines[at + 1].startsWith(QStringLiteral("   Failed: ") + QLatin1String(c.failure)))
            << report.toStdString();
        int next = at + 2;
        if (c.reason) {
            EXPECT_TRUE(lines[at + 2].startsWith(QLatin1String(c.reason))) << report.toStdString();
            while (next < lines.size() && lines[next].startsWith(QStringLiteral("      ")))
                ++next;
        }
        // No note of its own: the reason is the failure's.
        EXPECT_FALSE(report.contains(QStringLiteral("   Note: "))) << report.toStdString();
        ASSERT_LT(next, lines.size());
        EXPECT_EQ(lines[next].toStdString(), "CountClass 0");
        EXPECT_EQ(lines.value(next + 1) == QStringLiteral("   Error 2: No open model."), !c.modelOpen)
            << report.toStdString();
    }
}

} // namespace
