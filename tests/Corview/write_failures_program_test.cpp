// Writes that fail, met by "vezrawin /m FILE" as a process: a 2-D drawing
// whose target is a folder is a failed line of the report whatever the
// words of its message, and a write past the file-size limit (ulimit -f)
// is an ordinary, reported failure, not the end of the program.
#include "support/fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace {

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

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

struct JobRun {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString report;
};

// Runs the lines as a command file in dir, the file size limited to
// fileLimit bytes when it is not 0.
JobRun RunJob(const QTemporaryDir &dir, const QByteArray &lines, rlim_t fileLimit = 0) {
    WriteAll(dir.filePath(QStringLiteral("job.txt")), lines);
    QProcess p;
    p.setProcessEnvironment(Environment(dir));
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (fileLimit)
        p.setChildProcessModifier([fileLimit] {
            struct rlimit lim {};
            lim.rlim_cur = fileLimit;
            lim.rlim_max = fileLimit;
            ::setrlimit(RLIMIT_FSIZE, &lim);
        });
    p.start(QStringLiteral(VEZRAWIN_PATH), {QStringLiteral("/m"), QStringLiteral("job.txt")});
    EXPECT_TRUE(p.waitForStarted(120000));
    const bool ended = p.waitForFinished(300000);
    EXPECT_TRUE(ended) << "the run did not end by itself";
    if (!ended) {
        p.kill();
        p.waitForFinished(120000);
    }
    JobRun r;
    r.status = p.exitStatus();
    r.code = p.exitCode();
    r.report = QString::fromUtf8(ReadFileBytes(dir.filePath(QStringLiteral("%cmd_rpt.txt"))));
    return r;
}

// The report's lines that follow the line that begins with `line`, up to
// the next line of the command file.
QString NotesOf(const QString &report, const QString &line) {
    const QStringList all = report.split(QLatin1Char('\n'));
    QString out;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (!all[i].startsWith(line)) continue;
        for (qsizetype j = i + 1; j < all.size() && all[j].startsWith(QLatin1Char(' ')); ++j)
            out += all[j] + QLatin1Char('\n');
        break;
    }
    return out;
}

} // namespace

TEST(WriteFailuresProgram, ADrawingThatCannotBeWrittenIsAFailedLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteAll(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
    // Each target is a folder: the system's reason alone ("Is a directory")
    // is the message.
    QByteArray job = "SetPath " + QFile::encodeName(dir.path()) + "\nFile.Open boat.vz2\n";
    const char *verbs[] = {"DXF", "2DD", "2DA", "2PA"};
    for (const char *verb : verbs) {
        const QString target = dir.filePath(QStringLiteral("out%1.%1").arg(QLatin1String(verb)));
        QDir().mkpath(target);
        job += "File.Export2D." + QByteArray(verb) + " out" + verb + "." + verb + "\n";
    }
    job += "SetDivMult 2\n";
    const JobRun r = RunJob(dir, job);
    EXPECT_EQ(r.status, QProcess::NormalExit);
    for (const char *verb : verbs) {
        const QString notes = NotesOf(r.report, QStringLiteral("File.Export2D.") + QLatin1String(verb) +
                                                    QStringLiteral(" out"));
        EXPECT_TRUE(notes.startsWith(QStringLiteral("   Failed: "))) << verb << "\n"
                                                                     << r.report.toStdString();
    }
    // The run goes on to its last line.
    EXPECT_TRUE(r.report.contains(QStringLiteral("\nSetDivMult 2\n"))) << r.report.toStdString();
}

TEST(WriteFailuresProgram, AWritePastTheFileSizeLimitIsAReportedFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A model of a few kilobytes whose drawing is far larger than the limit;
    // the report and the settings stay below it.
    QByteArray model = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    QByteArray names;
    for (int i = 0; i < 120; ++i) {
        model += "AbsPoint p" + QByteArray::number(i) + " 12 1 / " + QByteArray::number(i) + " " +
                 QByteArray::number((i * 7) % 11) + " 0 ;\n";
        names += " p" + QByteArray::number(i);
    }
    model += "BCurve k 10 1 40x2 / * 3\n    {" + names + " } ;\nEndModel;\n";
    WriteAll(dir.filePath(QStringLiteral("boat.vz2")), model);
    const JobRun r = RunJob(dir,
                            "SetPath " + QFile::encodeName(dir.path()) +
                                "\nFile.Open boat.vz2\nFile.Export2D.DXF big.DXF\nSetDivMult 2\nFile.Close\n",
                            16384);
    EXPECT_EQ(r.status, QProcess::NormalExit) << "ended by a signal";
    EXPECT_NE(r.code, 128 + SIGXFSZ);
    EXPECT_TRUE(
        NotesOf(r.report, QStringLiteral("File.Export2D.DXF big")).startsWith(QStringLiteral("   Failed: ")))
        << r.report.toStdString();
    EXPECT_TRUE(r.report.contains(QStringLiteral("\nSetDivMult 2\n"))) << r.report.toStdString();
    // No partial drawing is left under the name.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("big.DXF"))));
}

// Both programs ignore the file-size signal from their start: the signal
// mask of the running process says so.
TEST(WriteFailuresProgram, BothProgramsIgnoreTheFileSizeSignal) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteAll(dir.filePath(QStringLiteral("boat.vz2")), SmallModelText());
    const struct {
        const char *program;
        QStringList args;
    } programs[] = {{VEZRAWIN_PATH, {dir.filePath(QStringLiteral("boat.vz2"))}}, {FLOTAN_PATH, {}}};
    for (const auto &p : programs) {
        SCOPED_TRACE(p.program);
        QProcess process;
        process.setProcessEnvironment(Environment(dir));
        process.setWorkingDirectory(dir.path());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QString::fromLocal8Bit(p.program), p.args);
        ASSERT_TRUE(process.waitForStarted(120000));
        // The ignored signals of the process, as the system lists them.
        auto ignored = [&] {
            QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
            if (!status.open(QIODevice::ReadOnly)) return 0ull;
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("SigIgn:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
            return 0ull;
        };
        const unsigned long long bit = 1ull << (SIGXFSZ - 1);
        QElapsedTimer t;
        t.start();
        while (!(ignored() & bit) && t.elapsed() < 60000 && process.state() == QProcess::Running)
            QThread::msleep(50);
        EXPECT_TRUE(ignored() & bit);
        process.terminate();
        if (!process.waitForFinished(120000)) process.kill();
        process.waitForFinished(120000);
    }
}

