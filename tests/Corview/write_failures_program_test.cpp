// Writes that fail, met by "vezrawin /m FILE" as a process: a 2-D drawing
// whose target is a folder is a failed line of the report whatever the
// words of its message, and a write past the file-size limit (ulimit -f)
// is an ordinary, reported failure, not the end of the program.
#include "support/fixture.h"
#include "support/write_failures.h"
#include "language/verb_table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <linux/capability.h>
#include <sys/prctl.h>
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
// fileLimit bytes when it is not 0; with noOverride, the program runs
// without the rights that let root write into a read-only folder.
JobRun RunJob(const QTemporaryDir &dir, const QByteArray &lines, rlim_t fileLimit = 0, bool noOverride = false) {
    WriteAll(dir.filePath(QStringLiteral("job.txt")), lines);
    QProcess p;
    p.setProcessEnvironment(Environment(dir));
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (fileLimit || noOverride)
        p.setChildProcessModifier([fileLimit, noOverride] {
            if (fileLimit) {
                struct rlimit lim {};
                lim.rlim_cur = fileLimit;
                lim.rlim_max = fileLimit;
                ::setrlimit(RLIMIT_FSIZE, &lim);
            }
            if (noOverride)
                for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                    ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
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


// Every drawing verb of the verb table, run by a command file: into a
// folder that takes no file, onto a name that is a folder, then to a good
// file in the same run; and, in a run whose files may not grow past a few
// kilobytes, a drawing far larger. Each failure is a failed line of the
// report that names the file; the folders are left as they were (no
// partial drawing, no temporary file, an older drawing intact); the good
// file is written.
TEST(WriteFailuresProgram, EveryDrawingVerbFailsTruthfullyAndTheNextWriteSucceeds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The model of the file-size case: small, with a drawing far larger.
    QByteArray model = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    QByteArray names;
    for (int i = 0; i < 120; ++i) {
        model += "AbsPoint p" + QByteArray::number(i) + " 12 1 / " + QByteArray::number(i) + " " +
                 QByteArray::number((i * 7) % 11) + " 0 ;\n";
        names += " p" + QByteArray::number(i);
    }
    model += "BCurve k 10 1 40x2 / * 3\n    {" + names + " } ;\nEndModel;\n";
    WriteAll(dir.filePath(QStringLiteral("boat.vz2")), model);
    QStringList verbs;
    for (int number = 1; number <= kVerbCount; ++number)
        if (const VerbRow *row = VerbByNumber(number))
            if (QString::fromLatin1(row->name).remove(QLatin1Char('~')).startsWith(QLatin1String("File.Export2D.")))
                verbs << QString::fromLatin1(row->name).remove(QLatin1Char('~'));
    ASSERT_GE(verbs.size(), 4);
    QDir(dir.path()).mkpath(QStringLiteral("ro"));
    QDir(dir.path()).mkpath(QStringLiteral("full"));
    QByteArray job = "SetPath " + QFile::encodeName(dir.path()) + "\nFile.Open boat.vz2\n";
    QByteArray fullJob = job;
    for (int i = 0; i < verbs.size(); ++i) {
        const QByteArray v = verbs[i].toLatin1(), n = QByteArray::number(i);
        WriteAll(dir.filePath(QStringLiteral("ro/old%1.txt").arg(i)), "an older drawing " + n);
        WriteAll(dir.filePath(QStringLiteral("full/old%1.txt").arg(i)), "an older drawing " + n);
        QDir(dir.path()).mkpath(QStringLiteral("folder%1.txt").arg(i));
        job += v + " ro/old" + n + ".txt\n" + v + " folder" + n + ".txt\n" + v + " good" + n + ".txt\n";
        fullJob += v + " full/old" + n + ".txt\n";
    }
    job += "SetDivMult 2\n";
    fullJob += "SetDivMult 2\n";
    QStringList broken;
    auto check = [&](const JobRun &r, const QString &verb, const QString &file) {
        const QString notes = NotesOf(r.report, verb + QLatin1Char(' ') + file);
        if (!notes.startsWith(QStringLiteral("   Failed: ")))
            broken << verb + QLatin1Char(' ') + file + QStringLiteral(": not a failed line: ") + notes;
        else if (!notes.contains(QFileInfo(file).fileName()))
            broken << verb + QLatin1Char(' ') + file + QStringLiteral(": the failure names no file: ") + notes;
    };
    const auto roBefore = write_failures::Snapshot(dir.filePath(QStringLiteral("ro")));
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const JobRun r = RunJob(dir, job, 0, true);
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_TRUE(r.report.contains(QStringLiteral("\nSetDivMult 2\n"))) << r.report.toStdString();
    for (int i = 0; i < verbs.size(); ++i) {
        check(r, verbs[i], QStringLiteral("ro/old%1.txt").arg(i));
        check(r, verbs[i], QStringLiteral("folder%1.txt").arg(i));
        const QString good = dir.filePath(QStringLiteral("good%1.txt").arg(i));
        if (QFileInfo(good).size() == 0) broken << verbs[i] + QStringLiteral(": the next write failed");
        if (!QDir(dir.filePath(QStringLiteral("folder%1.txt").arg(i))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            broken << verbs[i] + QStringLiteral(": wrote into the folder named as the file");
    }
    const QString roChanged = write_failures::Differences(roBefore, write_failures::Snapshot(dir.filePath(QStringLiteral("ro"))));
    if (!roChanged.isEmpty()) broken << QStringLiteral("read-only folder: ") + roChanged;

    const auto fullBefore = write_failures::Snapshot(dir.filePath(QStringLiteral("full")));
    const JobRun f = RunJob(dir, fullJob, 4096);
    EXPECT_EQ(f.status, QProcess::NormalExit) << "ended by a signal";
    EXPECT_TRUE(f.report.contains(QStringLiteral("\nSetDivMult 2\n"))) << f.report.toStdString();
    for (int i = 0; i < verbs.size(); ++i)
        check(f, verbs[i], QStringLiteral("full/old%1.txt").arg(i));
    const QString fullChanged =
        write_failures::Differences(fullBefore, write_failures::Snapshot(dir.filePath(QStringLiteral("full"))));
    if (!fullChanged.isEmpty()) broken << QStringLiteral("full disk: ") + fullChanged;
    std::printf("writer sweep (drawing verbs): %lld verbs, %lld cases\n", static_cast<long long>(verbs.size()),
                static_cast<long long>(verbs.size() * 4));
    EXPECT_TRUE(broken.isEmpty()) << broken.size() << " cases break the rule:\n" << broken.join('\n').toStdString();
}
