// The one application object of the modelling program: settings, the
// kernel's start and stop, the redraw queue and idle work, the status texts,
// the open documents and the main frame.
#pragma once

#include "app/program_settings.h"
#include "document/doc_host.h"
#include "language/language_host.h"
#include "views/view_host.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

namespace platform {
class Profile;
}
class CDIBBufferedView;
class CMainFrame;
class CVzfDoc;
class CVzfDocTemplate;
class CPolarGLView;
class CSingleInstance;

// The host of the documents on the window side: message boxes, file
// prompts, the wait cursor and the status line.
class CWindowDocHost : public DocHost {
public:
    explicit CWindowDocHost(class CCorviewApp &app) : m_app(app) {}
    bool AskText(const QString &title, QString &text) override;
    QString ChooseFile(const FileChoice &choice) override;
    void Status(const QString &text) override;
    void Beep(int kind) override;
    void Busy(bool on) override;
    void CommandStateChanged() override;

protected:
    int DoAsk(const QString &text, const QString &caption, int flags) override;

private:
    CCorviewApp &m_app;
    int m_busy = 0;

public:
    // The main frame for the dialogs and the commands bound beside them.
    QWidget *DialogParent() override;
    CVzfDoc *ActiveDocument() override;
    CWireView *ActiveWireView() override;
    QWidget *ActiveViewWidget() override;
    QMdiArea *ChildWindows() override;
    void ChildWindowAdded(CVzfDoc *doc) override;
    void AddToRecentFileList(const QString &path) override;
    void UpdateCommandUI() override;
    void ParameterGroupsChanged() override;
    bool StopWindowOpen() override;
    bool StopDialogUp() override;
};

// The language's host of this process: the application object of the
// moment (none: no models, no settings kept).
class CProgramLanguageHost : public LanguageHost {
public:
    std::vector<CVzfDoc *> Documents() const override;
    CommandInterpreter *FrameInterpreter() override;
    bool HasFrame() const override;
    CVzfDoc *ActiveDocument() override;
    QWidget *ActiveViewWidget() override;
    CVzfDoc *OpenDocumentFile(const QString &path, bool unattended) override;
    void CloseDocument(CVzfDoc *doc) override;
    void SetQueueFile(const QString &path) override;
    void RestoreQueueFile() override;
    void ShowTimedMessage(int seconds, const QString &text) override;
    ProgramSettings &Settings() override;
    void WriteSetting(const QString &section, const QString &key, bool value) override;
    void RefreshAllDocuments(int hint) override;
    void SetNurbsFixup(int level) override;
    int NurbsFixup() const override;
    void FinishRedraws() override;

    // The one host the application installs.
    static CProgramLanguageHost &Instance();
};

class CCorviewApp : public QObject, public ViewHost {
    Q_OBJECT
public:
    // profilePath empty: the per-user profile "Vesmar/Vezrawin".
    explicit CCorviewApp(const QString &profilePath = {});
    ~CCorviewApp() override;
    static CCorviewApp *Instance();
    // The first word of a command line that is an option the program does
    // not know (empty when there is none), and the usage that names the
    // switches it knows.
    static QString UnknownOption(const QStringList &arguments);
    static QString Usage();
    // "/Automation" or "/Embedding" (with "/" or "-").
    static bool IsAutomationSwitch(const QString &word);

    // Start-up up to and including the main frame and the command line;
    // false ends the program.
    bool InitInstance(const QStringList &arguments);
    int ExitInstance();
    // Settings, kernel and callbacks only (no window): what documents need.
    bool InitCore();
    // Creates the main window (start-up step 9).
    CMainFrame *CreateMainFrame();

    ProgramSettings m_settings;
    // Copies the settings documents read into the documents' environment;
    // called after every change of m_settings.
    void SyncDocSettings();
    DocHost &DocumentHost() { return m_docHost; }
    platform::Profile &Profile() { return *m_profile; }
    const int m_undoRingLength = 10;
    // A new model is being made for automation / the program serves an
    // embedding container (both handed to the documents as settings).
    void SetAutomationCreation(bool on);
    bool m_startedEmbedded = false;
    int m_nurbsFixup = 3;

    CVzfDocTemplate *ModelTemplate() { return m_modelTemplate.get(); }
    CMainFrame *MainFrame() { return m_mainFrame; }
    int GetDocumentCount() const;
    std::vector<CVzfDoc *> Documents() const override;

    // File commands. unattended: a script or an outside program opens the
    // model (a command file, the queue, automation), which needs no view:
    // on a display without OpenGL the model stays open without a window.
    CVzfDoc *OnFileNew(bool unattended = false);
    void OnFileOpen();
    CVzfDoc *OpenDocumentFile(const QString &path, bool unattended = false);
    // True while a model is being opened or made for a script or an
    // outside program.
    bool UnattendedOpen() const { return m_unattendedOpen; }
    // Settings/Preferences/Program.
    void OnProgramSettings();
    // Tools/Auto Orientation: stores and writes a changed mode.
    void SetOrientationMarks(int mode) override;
    // Refreshes the views of every open model.
    void RefreshAllDocuments(int hint);
    // Writes the profile's changes to its file; says so, once a run, when
    // they cannot be written (they still hold for this run). False on
    // failure.
    bool WriteProfileOrSay();

    // The views' host.
    const ProgramSettings &Settings() const override { return m_settings; }
    void UpdateCommandUI() override;
    // Redraw queue (the buffered views' callback).
    void AddToRedrawQueue(CDIBBufferedView *view) override;
    void RemoveFromRedrawQueue(CDIBBufferedView *view) override;
    bool InRedrawQueue(const CDIBBufferedView *view) const;
    std::size_t RedrawQueueLength() const { return m_redrawQueue.size(); }
    // Spin list.
    void AddToSpinList(CPolarGLView *view) override;
    void RemoveFromSpinList(CPolarGLView *view) override;

    // Idle work: one call of the idle handler; true asks for more.
    bool OnIdle(int count);
    // True while the idle timer runs (work is pending).
    bool IdleActive() const { return m_idleTimer.isActive(); }
    // Starts the idle timer when it is not running.
    void WakeIdle();
    // Runs idle steps until nothing is pending or the limit is reached.
    int DrainIdle(int limit = 1000000);

    // Status texts.
    void SetStatusText(const void *owner, const QString &text, bool cancelTimed);
    void ClearStatusText(const void *owner);
    void ShowTimedStatusMessage(const QString &text) override;
    void SetViewStatusText(const void *owner, const QString &text) override { SetStatusText(owner, text, true); }
    void ClearViewStatusText(const void *owner) override { ClearStatusText(owner); }
    void ShowStatusText();
    QString CurrentStatusText() const;
    void UpdateBarsNow();
    void IdleUpdateOwnedWindows();

    // Crash marker path (a per-user private folder).
    QString CrashMarkerPath() const { return m_crashMarker; }
    // Writes an emergency copy of every modified model beside it (".SAV"),
    // or, where that cannot be written, into the user's private data folder
    // under a name no other copy has; used on the way out. The paths
    // written.
    QStringList EmergencySave();
    struct EmergencyCopy {
        CVzfDoc *doc;
        QString path; // empty when no copy could be written
    };
    std::vector<EmergencyCopy> WriteEmergencyCopies();
    // The emergency copies of the model at modelPath (beside it, or in the
    // private data folder), newest first; a box names them when a model
    // with such copies is opened.
    QStringList EmergencyCopiesOf(const QString &modelPath) const;
    void TellOfEmergencyCopies(const QString &modelPath);
    // The end of a command-file run: the emergency copy of each changed
    // model, which counts as unchanged from then on; a line for the report
    // on each.
    QStringList KeepUnsavedChanges();
    // Messages shown through the message boxes during start-up checks.
    void ReadSettings();

signals:
    void statusTextChanged(const QString &text);

private:
    void OnStatusTimer();
    void ProcessCommandLine(const QStringList &arguments);
    // A command-file run shows no box: the warning goes into notes.
    void CheckCrashMarker(QStringList *notes = nullptr);

    std::unique_ptr<platform::Profile> m_profile;
    CWindowDocHost m_docHost{*this};
    std::unique_ptr<CVzfDocTemplate> m_modelTemplate;
    CMainFrame *m_mainFrame = nullptr;
    std::unique_ptr<CSingleInstance> m_instance;
    std::deque<CDIBBufferedView *> m_redrawQueue;
    std::vector<CPolarGLView *> m_spinList;
    QTimer m_idleTimer;
    int m_idleCount = 0;
    QString m_timedText;
    QString m_persistentText;
    int m_statusTimerId = 0;
    QTimer m_statusTimer;
    const void *m_statusOwner = nullptr;
    QString m_crashMarker;
    // Markers of runs that ended abnormally, removed when this run ends
    // normally.
    QStringList m_staleMarkers;
    // Warnings of the start-up for the report of a command-file run.
    QStringList m_startNotes;
    // Where start-up's settings warnings go instead of a box (a command-file run).
    QStringList *m_settingsNotes = nullptr;
    // The program's exit status: that of a command-file run, or of a quiet
    // start that could not run.
    int m_exitStatus = 0;
    bool m_kernelStarted = false;
    bool m_unattendedOpen = false;
    // The profile keeps its first write failure for the rest of the run.
    bool m_profileFailureTold = false;

public:
    // The views' host: child frames of views that open their own, the
    // settings views store as defaults, the idle work of an animation.
    QMdiArea *ChildFrameArea() const override;
    QMdiSubWindow *NewChildFrame(CVzfDoc *doc, QWidget *view, const QString &prefix) override;
    ProgramSettings &ChangeableSettings() override { return m_settings; }
    platform::Profile &SettingsProfile() override { return *m_profile; }
    // The pictures waiting to be drawn, drawn whole now. A spinning view
    // is no such work: it would keep the call going for as long as it
    // spins (an animation step on a spinning view froze the program).
    void RunPendingIdleWork() override { FinishRedrawQueue(); }
    void FinishRedrawQueue() override;
};

// The main window's idle prompt.
QString IdlePrompt();
