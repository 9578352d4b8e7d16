// The command table: one row a command, shared by the menus, the command
// language and the automation members that the program defines as the same
// action. A row names the command, the words it takes, whether it needs a
// model or a selection and whether it makes an undo step, and its help
// text; its handler is bound by the library that owns it (the model side's
// own commands here, the window side's views and frames there).
#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

class CVzfDoc;
class DocHost;

enum CommandFlags : unsigned {
    kNeedsModel = 1u,
    kNeedsSelection = 2u,
    kUndoable = 4u,
    kWindowSide = 8u,
};

struct CommandRow {
    int id;           // menu identifier, 0 for a command without a menu item
    const char *name; // menu path ("File/Save As") or automation member ("Model.Units")
    int minWords;
    int maxWords; // -1: any number
    unsigned flags;
    const char *help;
};

// One run of a command: the model it acts on, its words, and what it
// answers. A quiet call comes from a caller that cannot answer questions
// (automation): the handler asks no question and opens no prompt, and a
// failure is returned as its error number and text.
struct CommandCall {
    CVzfDoc *doc = nullptr;
    QVariantList words;
    bool quiet = false;
    // Changes are registered as undo steps (automation's RegisterChanges).
    bool registerChanges = true;

    int error = 0;
    QString errorText;
    QVariant result;

    void Fail(int number, const QString &text = {}) {
        error = number;
        errorText = text;
    }
    bool Failed() const { return error != 0; }
    // The word as text / as a number (false when it is not one).
    QString Text(int i) const { return i < words.size() ? words[i].toString() : QString(); }
};

using CommandHandler = std::function<void(CommandCall &)>;

// Error numbers of refusals shared by every caller of the table.
inline constexpr int kCommandNeedsModel = 10000;     // "There is no active model."
inline constexpr int kCommandNoHandler = 445;        // not available in this program
inline constexpr int kCommandWrongWords = 450;       // wrong number of words
inline constexpr int kCommandNeedsSelection = 13002; // nothing selected
inline constexpr int kCommandBusy = 13100;           // a computation is under way
inline constexpr int kCommandLineFailed = 13101;     // a command line ran and failed; its text says why

class CommandTable {
public:
    // The program's table (rows from the data file, handlers as bound).
    static CommandTable &Program();

    const std::vector<CommandRow> &Rows() const { return m_rows; }
    // The row of an identifier (nonzero) or of a name (without regard to
    // case); null when there is none.
    const CommandRow *Find(int id) const;
    const CommandRow *Find(const QString &name) const;

    void Bind(const QString &name, CommandHandler handler);
    bool Bound(const CommandRow &row) const;

    // Runs a command: checks its words and needs, then its handler. False
    // with the call's error set when refused or failed.
    bool Run(const CommandRow &row, CommandCall &call) const;
    bool Run(const QString &name, CommandCall &call) const;
    bool Run(int id, CommandCall &call) const;

    // While a long computation lets events through (its Stop dialog is up)
    // every command is refused: none may change, delete or close what is
    // being computed under it.
    void SetBusy(bool busy);
    bool Busy() const { return m_busy; }
    // The words of a refusal while the program is busy.
    static QString BusyText();
    // Work kept while the program is busy (a window closed, a release of
    // the mouse that ends a drag): it runs from the event loop once no
    // computation holds the program, in the order given, and not at all
    // once its context has gone. Given while idle it runs at the loop's
    // next turn.
    void WhenIdle(QObject *context, std::function<void()> work);
    // Pieces of work waiting for the end of the computation.
    int WaitingWork() const { return static_cast<int>(m_idleWork.size()); }
    // The window side's test that the user is free for the kept work: no
    // modal box is up (one that the computation's command shows as it
    // ends, whose caller still holds the model). While it fails the work
    // waits and the test is asked again a moment later.
    void SetFreeTest(std::function<bool()> free) { m_freeTest = std::move(free); }

    explicit CommandTable(std::vector<CommandRow> rows);

private:
    std::vector<CommandRow> m_rows;
    std::vector<CommandHandler> m_handlers; // by row
    bool m_busy = false;
    struct IdleWork {
        QPointer<QObject> context;
        std::function<void()> work;
    };
    std::vector<IdleWork> m_idleWork;
    bool m_idleRunScheduled = false;
    std::function<bool()> m_freeTest;
    void ScheduleIdleWork(int delayMs = 0);
    void RunIdleWork();
};

// Marks the program busy for as long as it lives: a computation that lets
// events through (a progress dialog's or a Stop dialog's pumping) holds
// one, so that neither the user's commands nor an automation call that
// arrives meanwhile changes or closes the model under it; the call is
// refused as under a modal box. Scopes nest.
class ComputationScope {
public:
    ComputationScope();
    ~ComputationScope();
    ComputationScope(const ComputationScope &) = delete;
    ComputationScope &operator=(const ComputationScope &) = delete;

private:
    bool m_wasBusy;
};

// Binds the handlers of the commands the model side carries out.
void BindModelCommands(CommandTable &table);
// The handlers of the create, edit, pick, show, hide and delete commands
// and of the measuring commands (commands/object_edit_commands.cpp).
void BindObjectCommands(CommandTable &table);
// The model side's document commands (evaluation mode, components, Freeze
// Fit, Create/Last; commands/object_edit_commands.cpp).
void BindDocumentModelCommands(CommandTable &table);
