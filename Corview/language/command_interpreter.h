// The command interpreter: runs one line of the command language on the
// active model document and view, and holds the state that lasts from
// command to command (the command path and the symmetry switch).
#pragma once

#include "language/command_context.h"

#include <QString>
#include <QStringList>

// Where a line comes from. Every caller but the Command window runs
// quietly; lines from outside programs (automation) may not run the
// developer verbs that could harm the session.
enum class CommandSource { User, CommandFile, Queue, Automation };

// The longest line the language takes, in characters; a longer line fails
// whole and no part of it runs.
inline constexpr int kMaxCommandLine = 1023;

class CommandInterpreter {
public:
    CommandInterpreter() = default;

    // Runs one line; answers 0, 1 (unknown verb) or 2 (no open model).
    int ExecuteCommand(const QString &line, bool quiet);
    int ExecuteCommand(const QString &line, bool quiet, CommandSource source);
    // The caller of the line being run.
    CommandSource Source() const { return m_source; }
    // True while a line runs (a line may not start inside another).
    bool Busy() const { return m_depth > 0; }

    QString CommandPath() const { return m_commandPath; }
    void SetCommandPath(const QString &path) { m_commandPath = path; }
    bool Symmetry() const { return m_symmetry; }
    void SetSymmetry(bool on) { m_symmetry = on; }

    // Writes the command-message file when the command path is set, then
    // shows text in a message box unless quiet.
    void WriteCommandMessage(bool quiet, const QString &title, const QString &text);
    // Answers ok; when ok is false, reports "Parameter %d is invalid." for
    // the parameter at wordIndex (counted from 1 after the verb).
    bool CheckParameter(bool ok, int wordIndex, CommandContext &ctx);
    // The command path (or, when it is empty, the folder of base), then
    // name, then defaultExt when the file name itself has no full stop.
    QString MakeCommandPath(const QString &base, const QString &name, const QString &defaultExt) const;
    // Where a verb writes a fixed report file: the command path, or the
    // current folder when it is empty (never the root folder).
    QString CommandFilePath(const QString &fileName) const;
    // Reports the context's message under its line.
    void ReportMessage(CommandContext &ctx);
    // Reports the context's message as the reason its line failed, whatever
    // its words (a writer's message may be the system's text alone, such as
    // "File too large").
    void ReportFailure(CommandContext &ctx);

    // What the line last run did beyond its result code, for the report of
    // a command file: notes for the reader (a warning answered on their
    // behalf, changes given up) and, when the line failed for a reason of
    // its own (its result stays 0), that reason.
    struct LineOutcome {
        QStringList notes;
        QString failure;
        QString shown; // the messages put in front of the user, one after another
    };
    const LineOutcome &LastOutcome() const { return m_outcome; }
    void NoteOutcome(const QString &note) { m_outcome.notes << note; }
    void FailLine(const QString &why) {
        if (m_outcome.failure.isEmpty()) m_outcome.failure = why;
    }

    // The handler that a verb group registers for a verb number, or null.
    static VerbHandler FindHandler(int verb);

    // A request to end the program (SIGTERM), safe to make from any thread
    // or a signal handler: a command-file run stops before its next line
    // and a verb that waits (Pause) stops waiting.
    static void RequestStop();
    static bool StopRequested();

private:
    QString m_commandPath;
    bool m_symmetry = false;
    CommandSource m_source = CommandSource::User;
    int m_depth = 0;
    LineOutcome m_outcome;
};

// path with defaultExt added when its file name has no full stop; an
// existing file whose extension differs only in case is taken instead.
QString WithDefaultExtension(const QString &path, const QString &defaultExt);

// The interpreter of the running program: the main frame's, or one of its
// own while the program has no main frame.
CommandInterpreter &ProgramInterpreter();

// Splits a line with the double-quote-aware rule of file-name verbs: a
// double quote starts or ends a quoted run and ends the word in progress,
// blanks inside a run belong to the word, the quotes are dropped and an
// empty pair gives no word.
std::vector<std::string> SplitQuoted(const std::string &line);
