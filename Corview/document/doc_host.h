// What the model side needs of the program around it: the settings that
// change how documents behave (given as values), and a small host through
// which documents and commands talk to the user: ask, tell, choose a file,
// status. The window side implements the host with message boxes and file
// prompts; tests and batch runs implement it with recorded answers.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class CVzfDoc;
class CWireView;
class QMdiArea;
class QWidget;

// Button sets, icons and answers of a question; the numbers are those of
// the message boxes the window side shows.
enum AskFlags {
    kAskOk = 0x0,
    kAskOkCancel = 0x1,
    kAskYesNoCancel = 0x3,
    kAskYesNo = 0x4,
    kAskError = 0x10,
    kAskQuestion = 0x20,
    kAskWarning = 0x30,
    kAskInformation = 0x40
};
enum AskAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

// The settings documents read, copied from the program settings.
struct DocSettings {
    bool history = true;
    bool disableUndo = false;
    bool beepOnError = true;
    bool saveDialogs = true;
    // Edit/Delete Selection Set asks first for one object, for several.
    bool confirmSingleDelete = true;
    bool confirmMultipleDelete = true;
    // The program started to serve an embedding container: new documents
    // make no model.
    bool startedEmbedded = false;
    // A new model made for automation (no undo ring, no options dialog).
    bool automationCreation = false;
    // The program's NURB fix-up level for NBS exports (~SetNURBFixup).
    int nurbsFixup = 3;
};

// A file prompt: title, proposed name, filters (description, patterns
// separated by ";") and the default extension.
struct FileChoice {
    bool save = true;
    QString title;
    QString suggested;
    std::vector<std::pair<QString, QString>> filters;
    QString defaultExt;
};

class DocHost {
public:
    virtual ~DocHost() = default;
    // A question or a message (flags: AskFlags); the answer pressed.
    int Ask(const QString &text, const QString &caption = {}, int flags = kAskOk) {
        return DoAsk(text, caption, flags);
    }
    // A message with an OK button.
    void Tell(const QString &text, int icon = kAskOk) { DoAsk(text, QString(), icon); }
    // A line of text typed by the user; false on Cancel.
    virtual bool AskText(const QString &title, QString &text) = 0;
    // The chosen path, empty on Cancel.
    virtual QString ChooseFile(const FileChoice &choice) = 0;
    // A text on the status line.
    virtual void Status(const QString &text) = 0;
    virtual void Beep(int kind) = 0;
    // The program is busy (wait cursor) while on.
    virtual void Busy(bool on) = 0;
    // The states of the commands changed (menus and bars catch up).
    virtual void CommandStateChanged() {}

    // The main window as the dialogs and the commands bound beside them see
    // it: the window they open over, the active model and views, its child
    // windows. A host without a main window answers none.
    virtual QWidget *DialogParent() { return nullptr; }
    virtual CVzfDoc *ActiveDocument() { return nullptr; }
    virtual CWireView *ActiveWireView() { return nullptr; }
    // The widget of the active child window's view.
    virtual QWidget *ActiveViewWidget() { return nullptr; }
    virtual QMdiArea *ChildWindows() { return nullptr; }
    // A child window of doc was added: the frames of doc are numbered
    // again and the command states brought up to date at once.
    virtual void ChildWindowAdded(CVzfDoc *doc) { (void)doc; }
    // A model was opened or saved under a name: the name goes to the top
    // of the File menu's list of recently used files.
    virtual void AddToRecentFileList(const QString &path) { (void)path; }
    // Menus and bars catch up with a change of the frame's state.
    virtual void UpdateCommandUI() {}
    // An object made or removed outside the menus may add or take a
    // parameter group: Edit/Model Parameters lists the active model's again.
    virtual void ParameterGroupsChanged() {}
    // True while the Stop window of a running animation is up: its steps
    // move objects of the model, which must not be reloaded or deleted
    // under them.
    virtual bool StopWindowOpen() { return false; }
    // True while any Stop window of the program is up (an animation's, a
    // spin's or a long command's): the model is not read again from an
    // undo image until it is gone.
    virtual bool StopDialogUp() { return StopWindowOpen(); }
    // The host of the program's windows (null: none, as in batch runs).
    static DocHost *Program();
    static void SetProgram(DocHost *host);

protected:
    virtual int DoAsk(const QString &text, const QString &caption, int flags) = 0;
};

// A host that answers every question with its safest answer and records
// what it was told (batch runs, and the model side's tests).
class QuietHost : public DocHost {
public:
    bool AskText(const QString &, QString &) override { return false; }
    QString ChooseFile(const FileChoice &choice) override;
    void Status(const QString &text) override { statuses << text; }
    void Beep(int) override { ++beeps; }
    void Busy(bool) override {}
    void CommandStateChanged() override { ++commandStateChanges; }

    QStringList told;
    QStringList statuses;
    QStringList chosen;       // answers of the file prompts, taken in order
    std::vector<int> answers; // answers of the questions, taken in order
    int beeps = 0;
    int commandStateChanges = 0; // the menus' and bars' catch-ups asked for

protected:
    int DoAsk(const QString &text, const QString &caption, int flags) override;
};

// Where documents find their settings and host.
struct DocEnvironment {
    DocSettings settings;
    DocHost *host = nullptr;
    DocHost &Host();
    // The environment of documents made without a template.
    static DocEnvironment &Default();
};

// Busy for the length of a scope.
class BusyScope {
public:
    explicit BusyScope(DocHost &host) : m_host(&host) { m_host->Busy(true); }
    ~BusyScope() { restore(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
    void restore() {
        if (m_host) m_host->Busy(false);
        m_host = nullptr;
    }

private:
    DocHost *m_host;
};
