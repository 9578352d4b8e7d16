// The automation server of the modelling program: the objects outside
// programs drive (Application, Models, Model, Views, View and the
// enumerators) on the per-user session bus.
//
// Conventions every object shares:
// - Members are found by name without regard to case; "#n" names member
//   number n (its 1-based row in the object's member table), the empty name
//   the default member, "#-4" the enumerator member.
// - An object travels as its object path; "/" is the empty object (Nothing).
// - An array travels as a list of three items: the element type name ("I2",
//   "I4", "R8", "BSTR", "VARIANT"), the bounds [lower1, upper1, lower2,
//   upper2, ...] and the elements with the first index running fastest.
// - A member with by-reference parameters answers a list: its result (or
//   Nothing) followed by the by-reference values in parameter order.
// - A failure is the automation bus error carrying the error number and its
//   text.
// Objects the program makes for one caller (Application, Models,
// enumerators) live until that caller leaves the bus. Model, Views and View
// objects live with their model or view; once it has closed, their path
// answers every call with an error.
#pragma once

#include <platform/automation.h>
#include <platform/message_box.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QDBusServiceWatcher;
class CVzfDoc;
class QMainWindow;
class QMdiArea;
class CDocView;

namespace corview::automation {

namespace pa = platform::automation;

inline constexpr const char *kProgId = "Vesmar.Application";

// Error numbers of this program's automation objects besides the layer's.
inline constexpr int kErrTypeMismatch = 13;
inline constexpr int kErrNotAvailable = 445;

// A failure raised inside a member; the dispatch turns it into the bus
// error.
struct AutoError {
    int number;
    QString text;
};
[[noreturn]] void Raise(int number, const QString &text);
// The string-table text of an automation error number.
QString ErrorText(int number);
// Raises the error whose text is the string-table entry of its number.
[[noreturn]] void Raise(int number);
// The member is served by a part of the program that is not available.
[[noreturn]] void RaiseNotAvailable(const char *member);

// One row of a member table. A row with a null name is the alias row of
// the default member (it names the target by number and cannot be looked
// up by name).
enum MemberKind { kGet = 1, kPut = 2, kMethod = 4 };
struct MemberRow {
    const char *name;
    int kinds;
    int aliasOf = 0;
};

class AutomationHost;

// An automation object: its member table and the call of a member by
// number. Members throw AutoError to fail.
class AutoObject : public pa::Target {
public:
    AutoObject(AutomationHost &host, std::vector<MemberRow> table, int defaultMember = 0)
        : m_host(host), m_table(std::move(table)), m_default(defaultMember) {}
    bool Invoke(const QString &memberLower, pa::CallKind kind, const QVariantList &args, QVariant &result,
                pa::Error &error) final;
    // Member number of a name ("" the default member, "#n" by number); 0
    // when there is none.
    int Lookup(const QString &memberLower) const;
    const QString &Path() const { return m_path; }
    void SetPath(const QString &path) { m_path = path; }
    AutomationHost &Host() const { return m_host; }

protected:
    // Calls member number (1-based, or -4 for the enumerator). put is true
    // for a property put, whose value is the last argument.
    virtual QVariant Call(int number, bool put, const QVariantList &args) = 0;
    // Raised before every member while the object is bound to nothing that
    // is alive any more.
    virtual void CheckAlive() {}

private:
    AutomationHost &m_host;
    std::vector<MemberRow> m_table;
    int m_default;
    QString m_path;
};

class CApplicationAuto;
class CModelAuto;
class CModelViewsAuto;

// The program as the automation objects see it: its main window and child
// windows, the open models and the active one. The application implements
// it.
class AutomationApp {
public:
    virtual ~AutomationApp() = default;
    // The main window (null before it is made) and its child windows.
    virtual QMainWindow *MainWindow() = 0;
    virtual QMdiArea *ChildWindows() = 0;
    // The model of the active child window, and bringing a model's window
    // forward.
    virtual CVzfDoc *ActiveDocument() = 0;
    virtual void ActivateDocument(CVzfDoc *doc) = 0;
    // The open models, in the order they were opened.
    virtual std::vector<CVzfDoc *> Documents() const = 0;
    virtual int GetDocumentCount() const = 0;
    // New models are made for automation while on (no undo ring, no
    // options dialog).
    virtual void SetAutomationCreation(bool on) = 0;
    // The fix-up level of NURBS written by the exports.
    virtual int NurbsFixup() const = 0;
    // The user answered No in the internal-error box of a call already
    // served: the program ends as that answer says (each changed model is
    // first written as an emergency copy). The default does nothing.
    virtual void EndAfterInternalError() {}
};

class AutomationHost : public QObject {
    Q_OBJECT
public:
    explicit AutomationHost(AutomationApp &app, QObject *parent = nullptr);
    ~AutomationHost() override;

    // Claims "Vesmar.Application" on the session bus of this user and
    // registers the running Application object. False with the reason when
    // the bus is missing, is not a local bus, or the name is taken.
    bool Start(QString *why = nullptr);
    void Stop();
    bool Running() const { return m_running; }

    AutomationApp &App() const { return m_app; }
    // The unique bus name of the caller of the call being served.
    const QString &Caller() const { return m_caller; }

    // Objects made for the current caller, owned by the host until the
    // caller leaves the bus.
    QVariant Adopt(std::unique_ptr<AutoObject> object, const char *kind);
    QVariant NewApplication();
    // The Model object of a document (made on first use); its path.
    CModelAuto &ModelOf(CVzfDoc *doc);
    QVariant ModelPath(CVzfDoc *doc);
    // The object behind a path of this server, or null.
    AutoObject *Find(const QString &path) const;
    // Registers an object the host keeps for the program's lifetime.
    void Keep(std::unique_ptr<AutoObject> object, const QString &path);
    // Registers an object owned elsewhere (until it is handed to Keep).
    void Register(AutoObject *object, const QString &path);
    // The path of an object owned elsewhere stops answering.
    void Unregister(const QString &path) { m_paths.erase(path); }

    // Interactive: the application object held the program non-interactive
    // for the current caller, or gave it back.
    void HoldNonInteractive(CApplicationAuto *object);
    void ReleaseNonInteractive();
    bool NonInteractive() const { return !m_holds.empty(); }
    void SetWindowEnabled(bool on);
    // Visible: the current caller hid the main window, or it was shown.
    // A caller that leaves the bus while its hiding stands gives the
    // window back to the user.
    void NoteHidden(bool hidden);
    // Lets go of what a caller holds once it leaves the bus.
    void WatchCaller(const QString &name);

    // Message boxes shown while a caller drives the program
    // non-interactively: collected here and answered at once.
    void BeginCall(const QString &caller);
    QStringList EndCall();
    // A box met while serving: its text is kept for the caller (or written
    // to the error stream between calls) and its safest answer returned.
    int CollectBox(const platform::MessageRecord &m);
    // Shows texts to the user once the current call has been answered.
    void ShowLater(const QStringList &texts);
    // The internal-error boxes met while serving the current call (each
    // answered Yes so that the call went on), taken out of the host.
    std::vector<platform::MessageRecord> TakeInternalErrors();
    // Puts each internal-error box in front of the user once the call has
    // been answered, with its own Yes and No: No ends the program as the
    // box says, Yes lets it go on.
    void AskLater(const std::vector<platform::MessageRecord> &boxes);

    // The error-while-suppressed flag and the saved callback of the views
    // collections, which the kernel's callback table makes process-wide.
    static int s_errorWhileSuppressed;

private:
    // Makes the running Application object and gives it its path.
    void RegisterRunningApplication();
    void OnCallerGone(const QString &name);
    void UpdateMessageHook();

    class Router;
    AutomationApp &m_app;
    std::unique_ptr<Router> m_router;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_running = false;
    QString m_caller;
    bool m_inCall = false;
    QStringList m_callMessages;
    // The texts among them that asked a question (answered for the caller
    // with the box's safest answer).
    QStringList m_callQuestions;
    std::vector<platform::MessageRecord> m_callInternalErrors;
    bool m_hookInstalled = false;
    int m_serial = 0;
    std::unique_ptr<AutoObject> m_running_app; // the running Application object
    std::map<QString, std::unique_ptr<AutoObject>> m_kept;
    std::map<QString, std::vector<std::unique_ptr<AutoObject>>> m_owned; // by caller
    std::map<QString, AutoObject *> m_paths;
    std::map<CVzfDoc *, CModelAuto *> m_models;
    // Callers holding the program non-interactive, and the objects through
    // which they did.
    std::map<QString, std::set<CApplicationAuto *>> m_holds;
    // The caller that hid the main window (empty when it shows).
    QString m_hiddenBy;
    // Callers found to run as this user.
    std::set<QString> m_trusted;

    friend class Router;
};

// Runs a command of the program's command table for the caller of the
// current call (no questions, no prompts); a refusal or failure raises its
// error number and text. Answers the command's result.
QVariant RunCommand(const QString &name, CVzfDoc *doc, const QVariantList &words, bool registerChanges = true);

// True when the command line starts the program for automation or
// embedding ("/Automation", "/Embedding" and their "-" forms): then no
// running Application object is offered.
bool StartedForAutomation(const QStringList &arguments);

// Argument helpers: the n-th argument as a type, with automation's type rules.
int ArgCount(const QVariantList &args, int needed);
qint16 ToI2(const QVariant &v);
qint32 ToI4(const QVariant &v);
double ToR8(const QVariant &v);
// A single-precision real: a number that is not finite or lies beyond the
// single-precision range is refused with the type-mismatch error.
float ToR4(const QVariant &v);
bool ToBool(const QVariant &v);
bool IsString(const QVariant &v);
QVariant Nothing();
QVariant ObjectPath(const QString &path);
// A one-dimensional array value with the given bounds.
QVariant MakeArray(const char *type, int lower, const QVariantList &values);
// The elements of an array value (or a plain list taken from lower bound
// 0); false when the value is not an array.
bool ReadArray(const QVariant &v, int &lower, QVariantList &values);

} // namespace corview::automation
