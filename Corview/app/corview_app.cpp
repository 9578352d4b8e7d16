// The application object: start-up and shut-down, idle work and the redraw
// queue, status texts, File/New and File/Open.
#include "app/corview_app.h"
#include "dialogs/component_dlg.h"
#include "dialogs/freeze_dlg.h"
#include "document/selection_set.h"

#include "app/command_files.h"
#include "app/kernel_callbacks.h"
#include "language/command_interpreter.h"
#include "dialogs/object_dialogs.h"
#include "app/main_frame.h"
#include "app/single_instance.h"
#include "dialogs/system_options_dlg.h"
#include "document/doc_template.h"
#include "document/error_texts.h"
#include "document/regular_file.h"
#include "document/vzf_doc.h"
#include "views/buffered_view.h"
#include "views/polar_view.h"
#include <platform/file_dialog.h>
#include <platform/message_box.h>
#include <platform/profile.h>

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace platform;

namespace {
CCorviewApp *g_app = nullptr;
// True while start-up runs its own command line (not one another start of
// the program handed over).
bool g_startingUp = false;

// "/m" (or "-m", any case) first: a command file runs.
bool IsCommandFileRun(const QStringList &arguments) {
    if (arguments.isEmpty()) return false;
    const QString &first = arguments.first();
    return first.size() >= 2 && (first[0] == QLatin1Char('/') || first[0] == QLatin1Char('-')) &&
           first[1].toLower() == QLatin1Char('m');
}
}

QString IdlePrompt() { return QStringLiteral("For Help, press F1"); }

CCorviewApp *CCorviewApp::Instance() { return g_app; }

// ---------------------------------------------------------------- document host

int CWindowDocHost::DoAsk(const QString &text, const QString &caption, int flags) {
    return MessageBox(text, caption, flags, m_app.MainFrame());
}

bool CWindowDocHost::AskText(const QString &title, QString &text) {
    bool ok = false;
    const QString typed =
        QInputDialog::getText(m_app.MainFrame(), title, QString(), QLineEdit::Normal, text, &ok);
    if (ok) text = typed;
    return ok;
}

QString CWindowDocHost::ChooseFile(const FileChoice &c) {
    std::vector<FileFilter> filters(c.filters.begin(), c.filters.end());
    return c.save ? GetSaveFileName(nullptr, c.title, c.suggested, filters, c.defaultExt)
                  : GetOpenFileName(m_app.MainFrame(), c.title, filters, c.defaultExt);
}

void CWindowDocHost::Status(const QString &text) { m_app.ShowTimedStatusMessage(text); }

void CWindowDocHost::Beep(int kind) { platform::Beep(kind); }

void CWindowDocHost::Busy(bool on) {
    // Nested busy scopes show one wait cursor.
    if (on && m_busy++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!on && m_busy > 0 && --m_busy == 0) QApplication::restoreOverrideCursor();
}

void CWindowDocHost::CommandStateChanged() { m_app.UpdateBarsNow(); }

// The main frame for the dialogs and the commands bound beside them.
QWidget *CWindowDocHost::DialogParent() { return m_app.MainFrame(); }

CVzfDoc *CWindowDocHost::ActiveDocument() {
    CMainFrame *frame = m_app.MainFrame();
    return frame ? frame->ActiveDocument() : nullptr;
}

CWireView *CWindowDocHost::ActiveWireView() {
    CMainFrame *frame = m_app.MainFrame();
    return frame ? frame->ActiveWireView() : nullptr;
}

QWidget *CWindowDocHost::ActiveViewWidget() {
    CMainFrame *frame = m_app.MainFrame();
    QMdiSubWindow *child = frame ? frame->MdiArea()->currentSubWindow() : nullptr;
    return child ? child->widget() : nullptr;
}

QMdiArea *CWindowDocHost::ChildWindows() {
    CMainFrame *frame = m_app.MainFrame();
    return frame ? frame->MdiArea() : nullptr;
}

void CWindowDocHost::ChildWindowAdded(CVzfDoc *doc) {
    if (CMainFrame *frame = m_app.MainFrame()) {
        frame->RenumberFrames(doc);
        frame->UpdateCommandUINow();
    }
}

void CWindowDocHost::UpdateCommandUI() { m_app.UpdateCommandUI(); }

// ---------------------------------------------------------------- application

namespace {
// Images of the window's size are made and let go at every frame (the
// window system's copies of the window's picture): they are kept in the
// heap for the next frame, not mapped anew and given back to the system
// each time (thousands of page faults per frame). Up to 64 MB of freed
// memory stays with the program; blocks of 32 MB and more are mapped.
void KeepFrameSizedBlocks() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}
} // namespace

CCorviewApp::CCorviewApp(const QString &profilePath) {
    g_app = this;
    KeepFrameSizedBlocks();
    m_profile = std::make_unique<platform::Profile>(QStringLiteral("Vesmar"), QStringLiteral("Vezrawin"),
                                                    profilePath);
    m_modelTemplate = std::make_unique<CVzfDocTemplate>();
    m_modelTemplate->Env().host = &m_docHost;
    ViewHost::SetCurrent(this);
    DocHost::SetProgram(&m_docHost);
    LanguageHost::SetCurrent(&CProgramLanguageHost::Instance());
    m_idleTimer.setInterval(0);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (!OnIdle(m_idleCount++)) {
            m_idleTimer.stop();
            m_idleCount = 0;
        }
    });
    m_statusTimer.setSingleShot(true);
    connect(&m_statusTimer, &QTimer::timeout, this, &CCorviewApp::OnStatusTimer);
    SetDefaultCaption(QStringLiteral("Vesmar"));
}

CCorviewApp::~CCorviewApp() {
    m_idleTimer.stop();
    if (g_app == this) g_app = nullptr;
    if (ViewHost::Current() == this) ViewHost::SetCurrent(nullptr);
    if (DocHost::Program() == &m_docHost) DocHost::SetProgram(nullptr);
    if (LanguageHost::Current() == &CProgramLanguageHost::Instance()) LanguageHost::SetCurrent(nullptr);
}

void CCorviewApp::ReadSettings() {
    ReadProgramSettings(*m_profile, m_settings,
                        [](const QString &text, int icon) { MessageBox(text, QString(), icon); });
    SetDefaultSelectionFilter(m_settings.filters);
    SyncDocSettings();
}

void CCorviewApp::SyncDocSettings() {
    DocSettings &d = m_modelTemplate->Env().settings;
    d.history = m_settings.history;
    d.disableUndo = m_settings.disableUndo;
    d.beepOnError = m_settings.beepOnError;
    d.saveDialogs = m_settings.saveDialogs;
    d.confirmSingleDelete = m_settings.confirmSingleDelete;
    d.confirmMultipleDelete = m_settings.confirmMultipleDelete;
    d.startedEmbedded = m_startedEmbedded;
}

void CCorviewApp::SetAutomationCreation(bool on) { m_modelTemplate->Env().settings.automationCreation = on; }

void CCorviewApp::UpdateCommandUI() {
    if (m_mainFrame) m_mainFrame->UpdateCommandUINow();
}

bool CCorviewApp::InitCore() {
    m_persistentText.clear();
    m_statusOwner = nullptr;
    SetAutomationCreation(false);
    ReadSettings();
    kx_AccessInit(nullptr);
    m_kernelStarted = true;
    InstallKernelCallbacks();
    InstallObjectDialogs();
    InstallComponentDialogs();
    InstallFreezeDialogs();
    return true;
}

bool CCorviewApp::InitInstance(const QStringList &arguments) {
    m_instance = std::make_unique<CSingleInstance>();
    if (!m_instance->Claim(arguments)) {
        // The running copy took the command line; with nothing to hand over
        // say why this start ends.
        if (arguments.isEmpty())
            MessageBox(QStringLiteral("Vesmar is already running.\nCannot run multiple copies."), QString(),
                       MB_ICONERROR);
        kx_AccessInit(nullptr);
        m_kernelStarted = true;
        return false;
    }
    InitCore();
    CreateMainFrame();
    // A bar whose button list cannot be read leaves the program without
    // its main window.
    if (!m_mainFrame->CreationSucceeded()) return false;
    connect(m_instance.get(), &CSingleInstance::commandLineReceived, this, [this](const QStringList &args) {
        if (m_mainFrame) {
            if (m_mainFrame->isMinimized()) m_mainFrame->showMaximized();
            m_mainFrame->raise();
            m_mainFrame->activateWindow();
        }
        ProcessCommandLine(args);
    });
    ClearStatusText(nullptr);
    UpdateBarsNow();
    if (m_settings.loadMaximized) {
        // Without a window manager a maximised window keeps its size: give
        // it the screen's area first.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            m_mainFrame->setGeometry(screen->availableGeometry());
        m_mainFrame->showMaximized();
    } else
        m_mainFrame->show();
    CheckCrashMarker(IsCommandFileRun(arguments) ? &m_startNotes : nullptr);
    g_startingUp = true;
    ProcessCommandLine(arguments);
    g_startingUp = false;
    return true;
}

void CCorviewApp::ProcessCommandLine(const QStringList &arguments) {
    if (arguments.isEmpty()) {
        if (m_settings.newAtStartup) OnFileNew();
        return;
    }
    const QString first = arguments.first();
    if (first.size() >= 2 && (first[0] == QLatin1Char('/') || first[0] == QLatin1Char('-'))) {
        const QChar c = first[1].toLower();
        if (c == QLatin1Char('e')) return;
        if (c == QLatin1Char('m')) {
            // The command file runs whole, its report goes into the current
            // folder, and the program then closes as if the user closed it.
            // A command file handed over by another start runs in this
            // session, which goes on.
            const QString folder = QDir::currentPath();
            RunCommandFile(ProgramInterpreter(), arguments, folder, m_startNotes);
            m_startNotes.clear();
            if (m_mainFrame && g_startingUp)
                QMetaObject::invokeMethod(
                    m_mainFrame,
                    [this, folder] {
                        // Nobody watches a command-file run, and it always
                        // ends: a model left changed is written as an
                        // emergency copy beside itself (.SAV), the report
                        // says where, and no question waits for an answer.
                        // Only when that copy cannot be written does the
                        // program stay open with the model, saying why.
                        {
                            QStringList lines;
                            const QStringList copies = EmergencySave();
                            for (CVzfDoc *doc : Documents()) {
                                if (!doc->Model() || !doc->IsModified()) continue;
                                const QString copy = doc->MakeModelSiblingPath(QStringLiteral(".SAV"));
                                if (!copies.contains(copy)) continue;
                                lines << QStringLiteral("The unsaved changes to %1 were written to %2.")
                                             .arg(doc->GetPathName().isEmpty() ? doc->GetTitle() : doc->GetPathName(),
                                                  copy);
                                doc->SetModifiedFlag(false);
                            }
                            if (!lines.isEmpty()) {
                                QFile report(QDir(folder).filePath(QString::fromLatin1(kCommandReportFile)));
                                if (OpenRegularAppend(report))
                                    report.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
                            }
                        }
                        QStringList boxes;
                        const bool own = !HasMessageBoxHook();
                        if (own)
                            SetMessageBoxHook([&boxes](const MessageRecord &m) {
                                boxes << m.text;
                                return (m.flags & 0xF) == MB_YESNO ? int(IDNO) : int(IDCANCEL);
                            });
                        m_mainFrame->close();
                        if (own) SetMessageBoxHook({});
                        if (!boxes.isEmpty()) {
                            QFile report(CommandFileReportPath(folder));
                            if (OpenRegularAppend(report))
                                report.write(("The program stays open: " + boxes.join(QLatin1Char('\n')) + "\n")
                                                 .toUtf8());
                        }
                    },
                    Qt::QueuedConnection);
            return;
        }
    }
    bool test = false;
    QString file;
    for (const QString &word : arguments) {
        if (word.compare(QLatin1String("/test"), Qt::CaseInsensitive) == 0)
            test = true;
        else if (IsAutomationSwitch(word))
            continue;
        else if (file.isEmpty())
            // A word beginning with "/" that is no switch of ours is an
            // absolute path here.
            file = word;
    }
    if (!file.isEmpty()) {
        if (CanReadRegularFile(file)) {
            OpenDocumentFile(QFileInfo(file).absoluteFilePath());
        } else {
            MessageBox(QStringLiteral("Failed to open file:\n%1").arg(file));
        }
    }
    if (test) {
        if (m_mainFrame && m_mainFrame->ActiveDocument() && m_mainFrame->ActiveDocument()->Model())
            kx_SetUseEvalTable(m_mainFrame->ActiveDocument()->Model(), 63);
        if (m_mainFrame) QMetaObject::invokeMethod(m_mainFrame, "close", Qt::QueuedConnection);
    }
}

namespace {

bool IsSwitchStart(const QString &word) {
    return word.size() >= 2 && (word[0] == QLatin1Char('/') || word[0] == QLatin1Char('-'));
}

} // namespace

bool CCorviewApp::IsAutomationSwitch(const QString &word) {
    if (!IsSwitchStart(word)) return false;
    const QString w = word.mid(1);
    return w.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0 ||
           w.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0;
}

QString CCorviewApp::UnknownOption(const QStringList &arguments) {
    if (arguments.isEmpty()) return {};
    // After the embedding or command-file switch the words are not ours.
    const QString &first = arguments.first();
    if (IsSwitchStart(first)) {
        const QChar c = first[1].toLower();
        if (c == QLatin1Char('e') || c == QLatin1Char('m')) return {};
    }
    for (const QString &word : arguments)
        if (word.size() >= 2 && word[0] == QLatin1Char('-') && !IsAutomationSwitch(word)) return word;
    return {};
}

QString CCorviewApp::Usage() {
    return QStringLiteral("Usage: vezrawin [model file] [/test]\n"
                          "       vezrawin /m command-file\n"
                          "       vezrawin /e\n"
                          "Switches begin with \"/\" or \"-\":\n"
                          "  /e          start with an empty main window and no model\n"
                          "  /m file     run the command file, write its report into the current folder and "
                          "close\n"
                          "  /test       (after a model file) open the model with every evaluation table and "
                          "close\n"
                          "  /Automation started by an outside program through automation\n"
                          "A model file named by an absolute path begins with \"/\".\n");
}

void CCorviewApp::CheckCrashMarker(QStringList *notes) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.local/share/Vesmar/Vezrawin");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_crashMarker = folder + QStringLiteral("/~CRASH.TXT");
    if (QFile::exists(m_crashMarker)) {
        const QString warning = QStringLiteral("WARNING! Evidence in the file system indicates that\n"
                                               "Vesmar terminated abnormally on its last invocation.\n"
                                               "There may be recoverable Autosave files, which will be\n"
                                               "lost if you just Open a model that was open at that time.\n\n"
                                               "For help, please see 'Assertions' under Program Operations.");
        if (notes) {
            *notes << warning;
            return;
        }
        Beep(MB_ICONWARNING);
        MessageBox(warning, QString(), MB_ICONWARNING);
        return;
    }
    QFile marker(m_crashMarker);
    if (marker.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        marker.write(KernelDateTime().left(21).toLatin1());
        marker.close();
    }
}

CMainFrame *CCorviewApp::CreateMainFrame() {
    m_mainFrame = new CMainFrame(this);
    m_modelTemplate->createFrame = [this](CVzfDoc *doc) { return m_mainFrame->CreateModelFrame(doc); };
    m_modelTemplate->destroyFrames = [this](CVzfDoc *doc) { m_mainFrame->CloseDocumentFrames(doc); };
    return m_mainFrame;
}

int CCorviewApp::ExitInstance() {
    m_idleTimer.stop();
    if (m_mainFrame) {
        delete m_mainFrame;
        m_mainFrame = nullptr;
        m_modelTemplate->createFrame = nullptr;
        m_modelTemplate->destroyFrames = nullptr;
    }
    // Documents still open (tests, or a frame that never closed them).
    for (CVzfDoc *doc : Documents()) {
        doc->DeleteContents();
        delete doc;
    }
    if (m_kernelStarted) kx_AccessDone();
    m_kernelStarted = false;
    if (!m_crashMarker.isEmpty()) QFile::remove(m_crashMarker);
    m_profile->sync();
    return 0;
}

QStringList CCorviewApp::EmergencySave() {
    QStringList written;
    for (CVzfDoc *doc : Documents()) {
        if (!doc->Model() || !doc->IsModified()) continue;
        const QString name = doc->MakePrivateSiblingPath(QStringLiteral(".SAV"));
        if (kx_SaveModelToFile(QFile::encodeName(name).constData(), doc->Model(), 1, 0) == 0) written << name;
    }
    return written;
}

int CCorviewApp::GetDocumentCount() const { return static_cast<int>(m_modelTemplate->Documents().size()); }

std::vector<CVzfDoc *> CCorviewApp::Documents() const { return m_modelTemplate->Documents(); }

CVzfDoc *CCorviewApp::OnFileNew() { return m_modelTemplate->OpenDocumentFile(QString()); }

void CCorviewApp::OnFileOpen() {
    std::vector<FileFilter> filters;
    if (m_settings.singlePrompt) {
        filters = {{QStringLiteral("Models"), QStringLiteral("*.VZ2;*.VZF;*.vz2;*.vzf")},
                   {QStringLiteral("All Files"), QStringLiteral("*")}};
    } else {
        filters = {{QStringLiteral("Vesmar/Win"), QStringLiteral("*.VZ2;*.vz2")},
                   {QStringLiteral("Vesmar/DOS"), QStringLiteral("*.VZF;*.vzf")},
                   {QStringLiteral("Component"), QStringLiteral("*.VC2;*.vc2")},
                   {QStringLiteral("All Files"), QStringLiteral("*")}};
    }
    const QString path = GetOpenFileName(m_mainFrame, QStringLiteral("Open"), filters, QStringLiteral("VZ2"));
    if (!path.isEmpty()) OpenDocumentFile(path);
}

CVzfDoc *CCorviewApp::OpenDocumentFile(const QString &path) {
    CVzfDoc *match = nullptr;
    const auto conf = m_modelTemplate->MatchDocType(path, &match);
    if (conf == CVzfDocTemplate::yesAlreadyOpen) {
        if (m_mainFrame) m_mainFrame->ActivateDocument(match);
        return match;
    }
    if (conf == CVzfDocTemplate::noAttempt) return nullptr;
    return m_modelTemplate->OpenDocumentFile(path);
}

void CCorviewApp::OnProgramSettings() {
    CSystemOptionsDlg dlg(m_mainFrame);
    dlg.m_options = OptionsFromSettings(m_settings);
    if (dlg.exec() != QDialog::Accepted) return;
    if (ApplyProgramOptions(m_settings, *m_profile, dlg.m_options)) {
        SyncDocSettings();
        RefreshAllDocuments(HINT_SETTINGS);
    }
}

void CCorviewApp::SetOrientationMarks(int mode) {
    if (mode == m_settings.orientationMarks) return;
    m_settings.orientationMarks = mode;
    m_profile->writeInt(DisplaySection(), QStringLiteral("OrientationMarks"), mode);
    m_profile->sync();
    RefreshAllDocuments(HINT_SETTINGS);
}

void CCorviewApp::RefreshAllDocuments(int hint) {
    for (CVzfDoc *doc : Documents())
        doc->RefreshAllViews(nullptr, hint, nullptr);
}

// ---------------------------------------------------------------- idle work

void CCorviewApp::WakeIdle() {
    if (!m_idleTimer.isActive()) {
        m_idleCount = 0;
        m_idleTimer.start();
    }
}

void CCorviewApp::AddToRedrawQueue(CDIBBufferedView *view) {
    if (std::find(m_redrawQueue.begin(), m_redrawQueue.end(), view) == m_redrawQueue.end())
        m_redrawQueue.push_back(view);
    WakeIdle();
}

void CCorviewApp::RemoveFromRedrawQueue(CDIBBufferedView *view) {
    m_redrawQueue.erase(std::remove(m_redrawQueue.begin(), m_redrawQueue.end(), view), m_redrawQueue.end());
}

bool CCorviewApp::InRedrawQueue(const CDIBBufferedView *view) const {
    return std::find(m_redrawQueue.begin(), m_redrawQueue.end(), view) != m_redrawQueue.end();
}

void CCorviewApp::AddToSpinList(CPolarGLView *view) {
    if (std::find(m_spinList.begin(), m_spinList.end(), view) == m_spinList.end()) m_spinList.push_back(view);
    WakeIdle();
}

void CCorviewApp::RemoveFromSpinList(CPolarGLView *view) {
    m_spinList.erase(std::remove(m_spinList.begin(), m_spinList.end(), view), m_spinList.end());
}

bool CCorviewApp::OnIdle(int count) {
    // The base idle work asks for the calls 0 and 1 only.
    bool result = count < 2;
    if (count == 0) {
        IdleUpdateOwnedWindows();
        return result;
    }
    if (!m_redrawQueue.empty()) {
        CDIBBufferedView *view = m_redrawQueue.front();
        if (!view->DrawNextStep()) {
            RemoveFromRedrawQueue(view);
            if (m_settings.beepWhenDone) Beep(MB_ICONWARNING);
        }
        return true;
    }
    if (!m_spinList.empty() && count % 16 == 0) {
        const std::vector<CPolarGLView *> spin = m_spinList;
        for (CPolarGLView *v : spin)
            v->StepSpin();
    }
    if (!m_spinList.empty()) result = true;
    return result;
}

void CCorviewApp::FinishRedrawQueue() {
    // Each call draws one step of the first picture and takes it off the
    // queue once it is whole.
    while (!m_redrawQueue.empty())
        OnIdle(1);
}

int CCorviewApp::DrainIdle(int limit) {
    int calls = 0;
    while (m_idleTimer.isActive() && calls < limit) {
        if (!OnIdle(m_idleCount++)) {
            m_idleTimer.stop();
            m_idleCount = 0;
        }
        ++calls;
    }
    return calls;
}

// ---------------------------------------------------------------- status texts

void CCorviewApp::SetStatusText(const void *owner, const QString &text, bool cancelTimed) {
    if (cancelTimed && m_statusTimerId != 0) {
        m_statusTimer.stop();
        m_statusTimerId = 0;
    }
    m_persistentText = text;
    m_statusOwner = owner;
    ShowStatusText();
}

void CCorviewApp::ClearStatusText(const void *owner) {
    if (m_statusTimerId != 0) {
        m_statusTimer.stop();
        m_statusTimerId = 0;
    }
    if (owner == m_statusOwner) {
        m_persistentText = IdlePrompt();
        m_statusOwner = nullptr;
    }
    ShowStatusText();
}

void CCorviewApp::ShowTimedStatusMessage(const QString &text) {
    m_timedText = text;
    m_statusTimer.stop();
    m_statusTimerId = 127;
    m_statusTimer.start(m_settings.statusMessageTime * 1000);
    ShowStatusText();
}

QString CCorviewApp::CurrentStatusText() const {
    return m_statusTimerId != 0 ? m_timedText : m_persistentText;
}

void CCorviewApp::ShowStatusText() { emit statusTextChanged(CurrentStatusText()); }

void CCorviewApp::OnStatusTimer() {
    m_statusTimerId = 0;
    ShowStatusText();
}

void CCorviewApp::IdleUpdateOwnedWindows() { ShowStatusText(); }

void CCorviewApp::UpdateBarsNow() {
    IdleUpdateOwnedWindows();
    if (m_mainFrame) m_mainFrame->UpdateCommandUINow();
}

// ---------------------------------------------------------------- child frames of the views

QMdiArea *CCorviewApp::ChildFrameArea() const { return m_mainFrame ? m_mainFrame->MdiArea() : nullptr; }

QMdiSubWindow *CCorviewApp::NewChildFrame(CVzfDoc *doc, QWidget *view, const QString &prefix) {
    return new CMDIChildWndT(doc, view, prefix);
}

// ---------------------------------------------------------------- language host

namespace {
CCorviewApp *HostApp() { return CCorviewApp::Instance(); }

CMainFrame *HostFrame() {
    CCorviewApp *app = HostApp();
    return app ? app->MainFrame() : nullptr;
}
} // namespace

CProgramLanguageHost &CProgramLanguageHost::Instance() {
    static CProgramLanguageHost host;
    return host;
}

std::vector<CVzfDoc *> CProgramLanguageHost::Documents() const {
    CCorviewApp *app = HostApp();
    return app ? app->Documents() : std::vector<CVzfDoc *>();
}

CommandInterpreter *CProgramLanguageHost::FrameInterpreter() {
    CMainFrame *frame = HostFrame();
    return frame ? &frame->Interpreter() : nullptr;
}

bool CProgramLanguageHost::HasFrame() const { return HostFrame() != nullptr; }

CVzfDoc *CProgramLanguageHost::ActiveDocument() {
    CMainFrame *frame = HostFrame();
    return frame ? frame->ActiveDocument() : nullptr;
}

QWidget *CProgramLanguageHost::ActiveViewWidget() {
    CMainFrame *frame = HostFrame();
    QMdiSubWindow *w = frame ? frame->MdiArea()->currentSubWindow() : nullptr;
    return w ? w->widget() : nullptr;
}

CVzfDoc *CProgramLanguageHost::OpenDocumentFile(const QString &path) {
    CCorviewApp *app = HostApp();
    return app ? app->OpenDocumentFile(path) : nullptr;
}

void CProgramLanguageHost::CloseDocument(CVzfDoc *doc) {
    if (CMainFrame *frame = HostFrame())
        frame->CloseDocument(doc);
    else if (CCorviewApp *app = HostApp()) {
        doc->OnCloseDocument();
        app->ModelTemplate()->RemoveDocument(doc);
        doc->deleteLater();
    }
}

void CProgramLanguageHost::SetQueueFile(const QString &path) {
    if (CommandFiles *files = CommandFiles::Instance()) files->SetQueueFile(path);
}

void CProgramLanguageHost::RestoreQueueFile() {
    if (CommandFiles *files = CommandFiles::Instance()) files->RestoreQueueFile();
}

void CProgramLanguageHost::ShowTimedMessage(int seconds, const QString &text) {
    if (CommandFiles *files = CommandFiles::Instance()) files->ShowMessage(seconds, text);
}

ProgramSettings &CProgramLanguageHost::Settings() {
    // Without the application the switches change a copy nobody reads.
    static ProgramSettings alone;
    CCorviewApp *app = HostApp();
    return app ? app->m_settings : alone;
}

void CProgramLanguageHost::WriteSetting(const QString &section, const QString &key, bool value) {
    if (CCorviewApp *app = HostApp()) app->Profile().writeYesNo(section, key, value);
}

void CProgramLanguageHost::RefreshAllDocuments(int hint) {
    if (CCorviewApp *app = HostApp()) app->RefreshAllDocuments(hint);
}

void CProgramLanguageHost::SetNurbsFixup(int level) {
    if (CCorviewApp *app = HostApp()) app->m_nurbsFixup = level;
}

void CProgramLanguageHost::FinishRedraws() {
    if (CCorviewApp *app = HostApp())
        for (int guard = 0; app->RedrawQueueLength() > 0 && guard < 1000000; ++guard)
            app->OnIdle(1);
}
