// Commands that come from text files: the command file named with "/m" at
// start-up (run whole, with a report of each line's result) and the
// command-queue file that SetCommandFile names (taken and run a line at a
// time while the program is idle); also the timed message window of the
// verb Message.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class CommandInterpreter;
class QDialog;

// The report of a command-file run.
inline constexpr char kCommandReportFile[] = "%cmd_rpt.txt";

// Where a command file run from folder writes its report: the folder, or
// the program's private folder when others may write into it.
QString CommandFileReportPath(const QString &folder);

// How a command-file run ended; the exit status of a "/m" run.
enum CommandFileStatus {
    kCommandFileAllRan = 0,     // every line ran and none failed
    kCommandFileLineFailed = 1, // at least one line failed (the report says which)
    kCommandFileNotRun = 2,     // no file named, the file could not be read, or the run was stopped
};

// Runs a command file quietly, line by line, and writes the report into
// CommandFileReportPath(reportFolder): the heading with startNotes (warnings of the start-up that
// no box showed), each line followed by what became of it (its error text,
// or "   Failed: " and the reason of a line that failed on its own terms,
// then a "   Note: " line for each warning answered on the reader's behalf
// or change given up), the lines that atEnd gives once the last line has
// run (what became of the models left open), and the closing line. words
// are the program's arguments ("/m" and the file name); without a file name
// only atEnd's lines and the closing line are written. A line longer than
// the language takes fails whole; a stop request (SIGTERM) ends the run
// before its next line. A report that the folder cannot take goes to the
// program's private folder, and standard error says where. Answers the
// number of lines run; status (when given) gets the CommandFileStatus.
int RunCommandFile(CommandInterpreter &interp, const QStringList &words, const QString &reportFolder,
                   const QStringList &startNotes = {}, const std::function<QStringList()> &atEnd = {},
                   int *status = nullptr);

// The error text of a command result in a report ("" for 0).
QString CommandResultText(int result);

class CommandFiles : public QObject {
    Q_OBJECT
public:
    // How often the queue file is looked at while the queue is on.
    static constexpr int kQueuePeriodMs = 100;

    CommandFiles();
    ~CommandFiles() override;

    // SetCommandFile: the queue is on exactly while the path is not empty.
    void SetQueueFile(const QString &path);
    QString QueueFile() const { return m_queueFile; }
    bool QueueOn() const { return !m_queueFile.isEmpty(); }
    bool CopyMade() const { return !m_copy.isEmpty(); }
    // RestoreCommandFile: the saved copy of the first file taken becomes
    // the queue file again, so that all its lines run again. False when
    // the queue is off, no copy exists or it cannot be put back.
    bool RestoreQueueFile();
    // One step of the queue: takes the queue file (by renaming it into the
    // program's private folder) when no taken file is pending, then runs
    // its first line not yet run. Answers true when a line ran.
    bool ProcessQueueStep(CommandInterpreter &interp);
    // The report of the queue's failures: "%cmd_rpt.txt" beside the queue
    // file (in the program's private folder when others may write into the
    // queue file's folder).
    QString QueueReportPath() const;

    // Message: shows text in the message window for the given seconds; 0
    // closes a shown window now.
    void ShowMessage(int seconds, const QString &text);
    QDialog *MessageWindow() const;

    // The one instance of the running program (null before it is made).
    static CommandFiles *Instance();

private:
    QString WorkingFile() const;
    // The queue's file is the user's own in a folder of the user's; a
    // refusal is reported once per file.
    bool Trusted(const QString &path);
    QString m_refused;
    // A line of the queue is running; a restart of the queue from it has
    // been told to the user.
    bool m_runningLine = false;
    bool m_loopNoticed = false;
    QString m_queueFile;
    QString m_copy;
    QString m_privateFolder;
    QTimer m_queueTimer;
    QPointer<QDialog> m_message;
    QTimer m_messageTimer;
};
