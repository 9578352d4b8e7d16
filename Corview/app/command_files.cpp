#include "app/command_files.h"

#include "app/corview_app.h"
#include "commands/command_table.h"
#include "dialogs/command_dlgs.h"
#include "document/atomic_file.h"
#include "document/regular_file.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "language/language_host.h"

#include <kxkernel/strutil.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CommandFiles *g_files = nullptr;

QByteArray DateTimeText() {
    char stamp[32] = {0};
    kx_DateTime(static_cast<int>(sizeof stamp), stamp);
    return QByteArray(stamp);
}

// Appends text to a report file, opening and closing it for every piece so
// that the report is complete up to the line being run; false when the
// file cannot be written.
bool AppendReport(const QString &path, const QByteArray &text) {
    QFile f(path);
    if (!OpenRegularAppend(f)) return false;
    const bool ok = f.write(text) == text.size();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

// Cuts trailing blanks, tabs and line ends.
QByteArray TrimEnd(QByteArray line) {
    while (!line.isEmpty() &&
           (line.endsWith(' ') || line.endsWith('\t') || line.endsWith('\n') || line.endsWith('\r')))
        line.chop(1);
    return line;
}

// The program's private folder for the queue's working copies.
QString PrivateFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.local/share/Vesmar/Vezrawin");
    folder += QStringLiteral("/queue");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// A queue file is run only when it is the user's own: a regular file (not
// a link) that the user owns and nobody else may write, in a folder where
// nobody else can replace it (not writable by others, or sticky as the
// shared temporary folder is). Anyone else's file there could slip
// commands into the running program.
bool OwnFile(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool Exists(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// shared: others may write into the folder.
bool SafeFolder(const QString &folder, bool *shared) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const bool others = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (shared) *shared = others;
    return (st.st_uid == ::geteuid() || st.st_uid == 0) && (!others || (st.st_mode & S_ISVTX));
}

// The longest queue or command file taken in; anything longer is not a
// list of commands.
constexpr qint64 kMaxQueueBytes = 16 * 1024 * 1024;

} // namespace

QString CommandResultText(int result) {
    switch (result) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("   Error 1: Unknown command.");
    case 2:
        return QStringLiteral("   Error 2: No open model.");
    default:
        return QStringLiteral("   Error %1.").arg(result);
    }
}

namespace {

// A note under a line of the report, its further lines indented.
QByteArray ReportNote(const QString &label, const QString &text) {
    const QStringList lines = text.trimmed().split(QLatin1Char('\n'));
    QString out = QStringLiteral("   ") + label + lines.first() + QLatin1Char('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
        out += (lines[i].isEmpty() ? QString() : QStringLiteral("      ") + lines[i]) + QLatin1Char('\n');
    return out.toUtf8();
}

QByteArray LineOutcomeText(int result, const CommandInterpreter::LineOutcome &outcome) {
    QByteArray text;
    const QString error = CommandResultText(result);
    if (!error.isEmpty())
        text += error.toUtf8() + "\n";
    else if (!outcome.failure.isEmpty())
        text += ReportNote(QStringLiteral("Failed: "), outcome.failure);
    for (const QString &note : outcome.notes)
        text += ReportNote(QStringLiteral("Note: "), note);
    return text;
}

} // namespace

QString CommandFileReportPath(const QString &folder) {
    // In the given folder unless others may write there (a report name
    // planted there could lead the writes elsewhere): then in the program's
    // private folder, as the queue's report.
    bool shared = true;
    SafeFolder(folder, &shared);
    return QDir(shared ? PrivateFolder() : folder).filePath(QString::fromLatin1(kCommandReportFile));
}

namespace {

// Writes the heading of a new report at path; false when it cannot be
// written there.
bool WriteReportHead(const QString &path, const QByteArray &head) {
    // A new report replaces the old one whole: a FIFO under its name is
    // refused at once, a link is replaced, not written through.
    AtomicFile f(path);
    return f.open() && f.write(head.constData(), std::size_t(head.size())) && f.commit();
}

// Reads one line of a command file without its line end. The text kept is
// at most limit + 1 characters; length is the line's whole length. False at
// the end of the file.
bool ReadCommandLine(FILE *in, int limit, QByteArray &line, qint64 &length) {
    line.clear();
    length = 0;
    int c = std::fgetc(in);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::fgetc(in)) {
        ++length;
        if (line.size() <= limit) line += char(c);
    }
    if (line.endsWith('\r') && length == line.size()) {
        line.chop(1);
        --length;
    }
    return true;
}

} // namespace

int RunCommandFile(CommandInterpreter &interp, const QStringList &words, const QString &reportFolder,
                   const QStringList &startNotes, const std::function<QStringList()> &atEnd, int *status) {
    int runStatus = kCommandFileAllRan;
    QString report = CommandFileReportPath(reportFolder);
    const QString wanted = QDir(reportFolder).filePath(QString::fromLatin1(kCommandReportFile));
    // Where the report goes when the folder cannot take it (read-only, full):
    // the program's private folder, which standard error names.
    const QString fallback = QDir(PrivateFolder()).filePath(QString::fromLatin1(kCommandReportFile));
    bool reportWritten = true;
    int lines = 0;
    if (words.size() >= 2) {
        const QString name = words[1];
        QByteArray head = "VEZRAWIN is executing a command file via the command-line /m option.\n" +
                          DateTimeText() + "\nCommand file: " + QFile::encodeName(name) + "\n";
        for (const QString &note : startNotes)
            head += ReportNote(QStringLiteral("Note: "), note);
        if (!WriteReportHead(report, head)) {
            report = fallback;
            reportWritten = WriteReportHead(report, head);
        }
        const int fd = OpenRegularFileForRead(name);
        FILE *in = fd >= 0 ? fdopen(fd, "r") : nullptr;
        if (!in) {
            if (fd >= 0) ::close(fd);
            AppendReport(report, "The command file could not be opened.\n");
            runStatus = kCommandFileNotRun;
        } else {
            QByteArray line;
            qint64 length = 0;
            while (ReadCommandLine(in, kMaxCommandLine, line, length)) {
                // SIGTERM: the line under way has ended; no further line runs.
                if (CommandInterpreter::StopRequested()) {
                    AppendReport(report,
                                 "   Note: The run was stopped by a termination signal (SIGTERM); the "
                                 "lines from here on did not run.\n");
                    runStatus = kCommandFileNotRun;
                    break;
                }
                if (length > kMaxCommandLine) {
                    // A line cut into pieces would run each piece as a
                    // command: it fails whole.
                    AppendReport(report,
                                 line.left(kMaxCommandLine) + "...\n" +
                                     ReportNote(QStringLiteral("Failed: "),
                                                QStringLiteral("The line is %1 characters long; a command "
                                                               "line holds at most %2. Nothing of it was "
                                                               "run.")
                                                    .arg(length)
                                                    .arg(kMaxCommandLine)));
                    runStatus = std::max(runStatus, int(kCommandFileLineFailed));
                    ++lines;
                    continue;
                }
                AppendReport(report, line + "\n");
                const int result =
                    interp.ExecuteCommand(QString::fromUtf8(line), true, CommandSource::CommandFile);
                ++lines;
                const CommandInterpreter::LineOutcome &done = interp.LastOutcome();
                if (result != 0 || !done.failure.isEmpty())
                    runStatus = std::max(runStatus, int(kCommandFileLineFailed));
                const QByteArray outcome = LineOutcomeText(result, done);
                if (!outcome.isEmpty()) AppendReport(report, outcome);
            }
            std::fclose(in);
        }
    } else {
        runStatus = kCommandFileNotRun;
    }
    // The report ends with its closing line: what the end of the run did
    // to the models comes before it.
    QByteArray tail;
    if (atEnd)
        for (const QString &line : atEnd())
            tail += line.toUtf8() + '\n';
    tail += DateTimeText() + "\nEnd of command file; exiting VEZRAWIN.\n";
    if (words.size() < 2) {
        reportWritten = AppendReport(report, tail);
        if (!reportWritten && report != fallback) {
            report = fallback;
            reportWritten = AppendReport(report, tail);
        }
    } else {
        reportWritten = AppendReport(report, tail) && reportWritten;
    }
    if (!reportWritten)
        std::fprintf(stderr, "vezrawin: the report of the command file could not be written to %s or to %s\n",
                     QFile::encodeName(wanted).constData(), QFile::encodeName(fallback).constData());
    else if (report != wanted)
        std::fprintf(stderr,
                     "vezrawin: %s cannot take the report of the command file; it was written to %s\n",
                     QFile::encodeName(QDir(reportFolder).absolutePath()).constData(),
                     QFile::encodeName(report).constData());
    if (status) *status = runStatus;
    return lines;
}

// ---------------------------------------------------------------- queue

CommandFiles::CommandFiles() {
    g_files = this;
    m_queueTimer.setInterval(kQueuePeriodMs);
    connect(&m_queueTimer, &QTimer::timeout, this, [this] {
        // Never inside another command (a message box of one runs its own
        // event loop), never under a modal dialog, and never while a
        // computation lets events through (an import under its progress
        // dialog): the line waits until the program is idle again.
        CommandInterpreter &interp = ProgramInterpreter();
        if (interp.Busy() || CommandTable::Program().Busy() || QApplication::activeModalWidget()) return;
        ProcessQueueStep(interp);
    });
    m_messageTimer.setSingleShot(true);
    connect(&m_messageTimer, &QTimer::timeout, this, [this] { ShowMessage(0, QString()); });
}

CommandFiles::~CommandFiles() {
    if (!m_copy.isEmpty()) QFile::remove(m_copy);
    if (m_message) delete m_message.data();
    if (g_files == this) g_files = nullptr;
}

CommandFiles *CommandFiles::Instance() {
    if (!g_files) {
        // Made on first use and owned by the application object, so that
        // the saved copy goes with the program.
        CCorviewApp *app = CCorviewApp::Instance();
        if (!app) return nullptr;
        auto *files = new CommandFiles;
        files->setParent(app);
    }
    return g_files;
}

void CommandFiles::SetQueueFile(const QString &path) {
    if (m_loopNoticed)
        if (CCorviewApp *app = CCorviewApp::Instance()) app->ClearStatusText(this);
    m_loopNoticed = false;
    m_queueFile = path;
    if (QueueOn())
        m_queueTimer.start();
    else
        m_queueTimer.stop();
}

QString CommandFiles::WorkingFile() const { return m_queueFile + QStringLiteral(".taken"); }

QString CommandFiles::QueueReportPath() const {
    // Beside the queue file, unless others may write into that folder: the
    // report then goes to the program's private folder.
    const QString folder = QFileInfo(m_queueFile).absolutePath();
    bool shared = true;
    SafeFolder(folder, &shared);
    return QDir(shared ? PrivateFolder() : folder).filePath(QString::fromLatin1(kCommandReportFile));
}

bool CommandFiles::Trusted(const QString &path) {
    if (SafeFolder(QFileInfo(m_queueFile).absolutePath(), nullptr) && OwnFile(path)) return true;
    if (m_refused != path) {
        m_refused = path;
        AppendReport(QueueReportPath(),
                     "Command file " + QFile::encodeName(path) +
                         " is not the user's own file in a folder of the user's; it is not run.\n");
    }
    return false;
}

bool CommandFiles::RestoreQueueFile() {
    if (!QueueOn() || m_copy.isEmpty()) return false;
    // A line of the queue that puts the queue back makes it run for ever:
    // the window says so once, with the way out.
    if (m_runningLine && !m_loopNoticed) {
        m_loopNoticed = true;
        const QString text =
            QStringLiteral("The command queue %1 restarts itself (RestoreCommandFile is one of "
                           "its lines) and runs until the command SetCommandFile, given "
                           "without a file name, stops it.")
                .arg(m_queueFile);
        AppendReport(QueueReportPath(), text.toUtf8() + "\n");
        if (CCorviewApp *app = CCorviewApp::Instance()) app->SetStatusText(this, text, true);
    }
    // The lines of a file taken but not yet run to its end would run
    // before the replay: they belong to the run being replayed.
    QFile::remove(WorkingFile());
    return CopyFileOver(m_copy, m_queueFile);
}

namespace {

void ReportQueueFailure(const QString &report, const QByteArray &line, int result,
                        const CommandInterpreter::LineOutcome &done) {
    if (result == 0 && done.failure.isEmpty()) return;
    // The queue file goes when it is done: its producer reads what failed
    // in the report beside it, as a command file's, and the model's history
    // keeps it under the line's "Command:" line.
    AppendReport(report, line + "\n" + LineOutcomeText(result, done));
    // The model the line ran on, chosen as the interpreter chooses it.
    LanguageHost *host = LanguageHost::Current();
    if (!host) return;
    CVzfDoc *doc = nullptr;
    if (host->HasFrame())
        doc = host->ActiveDocument();
    else if (const std::vector<CVzfDoc *> docs = host->Documents(); docs.size() == 1)
        doc = docs.front();
    if (!doc) return;
    const QString why = result != 0 ? CommandResultText(result).trimmed()
                                    : QStringLiteral("Failed: ") + done.failure.trimmed();
    doc->WriteHistory(QString(why).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

} // namespace

bool CommandFiles::ProcessQueueStep(CommandInterpreter &interp) {
    if (!QueueOn()) return false;
    const QString working = WorkingFile();
    if (Exists(working)) {
        if (!Trusted(working)) return false;
    } else {
        // Take the queue file whole: once renamed, a writer that appends
        // makes a new queue file, which is taken when this one is done.
        // The rename fails where the working name exists: another program
        // sharing the queue took a file since the look above, and its lines
        // are run from there, not lost under this one.
        if (!Exists(m_queueFile) || !Trusted(m_queueFile)) return false;
        if (const int error = RenameNoReplace(m_queueFile, working); error == EEXIST) {
            if (!Trusted(working)) return false;
        } else if (error != 0) {
            AppendReport(QueueReportPath(), "Command file " + QFile::encodeName(m_queueFile) +
                                                " could not be taken: " + QByteArray(std::strerror(error)) +
                                                "\n");
            return false;
        } else if (m_copy.isEmpty()) {
            QByteArray tmpl = QFile::encodeName(PrivateFolder() + QStringLiteral("/VZFXXXXXX"));
            const int fd = mkstemp(tmpl.data());
            if (fd >= 0) {
                ::close(fd);
                const QString copy = QFile::decodeName(tmpl);
                if (CopyFileOver(working, copy))
                    m_copy = copy;
                else
                    QFile::remove(copy);
            }
        }
    }
    QFile f(working);
    if (!OpenRegularRead(f)) return false;
    if (f.size() > kMaxQueueBytes) {
        f.close();
        AppendReport(QueueReportPath(), "Command file " + QFile::encodeName(m_queueFile) + " is too long.\n");
        QFile::remove(working);
        return false;
    }
    const QByteArray text = f.readAll();
    f.close();
    // The first line not yet run; when it is empty or blank the file is
    // done, whatever lines follow it (a blank line ends a queue).
    qint64 offset = -1;
    QByteArray line;
    for (qint64 start = 0; start < text.size();) {
        qint64 end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        if (text[start] != '*') {
            const QByteArray candidate = TrimEnd(text.mid(start, end - start));
            if (!candidate.trimmed().isEmpty()) {
                offset = start;
                line = candidate;
            }
            break;
        }
        start = end + 1;
    }
    if (offset < 0) {
        // This file is done: the next one, when a writer made one, is
        // taken in the same step.
        QFile::remove(working);
        static int depth = 0;
        if (depth > 0 || !Exists(m_queueFile)) return false;
        ++depth;
        const bool ran = ProcessQueueStep(interp);
        --depth;
        return ran;
    }
    // Marked done before it runs, so that a line that ends the program is
    // not run again.
    QFile mark(working);
    bool marked = false;
    if (mark.open(QIODevice::ReadWrite)) {
        marked = mark.seek(offset) && mark.write("*", 1) == 1;
        mark.close();
        marked = marked && mark.error() == QFileDevice::NoError;
    }
    if (!marked) {
        AppendReport(QueueReportPath(),
                     line + "\n   The line could not be marked as run; the queue stops.\n");
        QFile::remove(working);
        SetQueueFile(QString());
        return false;
    }
    m_runningLine = true;
    const int result = interp.ExecuteCommand(QString::fromUtf8(line), true, CommandSource::Queue);
    m_runningLine = false;
    ReportQueueFailure(QueueReportPath(), line, result, interp.LastOutcome());
    return true;
}

// ---------------------------------------------------------------- message window

QDialog *CommandFiles::MessageWindow() const { return m_message.data(); }

void CommandFiles::ShowMessage(int seconds, const QString &text) {
    if (seconds == 0) {
        m_messageTimer.stop();
        if (m_message) {
            m_message->close();
            m_message->deleteLater();
        }
        m_message = nullptr;
        return;
    }
    if (!m_message) m_message = new CCommandMsgDlg(QApplication::activeWindow());
    static_cast<CCommandMsgDlg *>(m_message.data())->SetText(text);
    m_message->show();
    m_messageTimer.start(seconds > 0 ? seconds * 1000 : 0);
}
