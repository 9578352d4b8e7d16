// The application object: start-up and shut-down, idle work and the redraw
// queue, status texts, File/New and File/Open.
#include "app/corview_app.h"
#include "app/split_frame.h"
#include "dialogs/command_dlgs.h"
#include "dialogs/component_dlg.h"
#include "dialogs/freeze_dlg.h"
#include "document/selection_set.h"

#include "app/command_files.h"
#include "app/kernel_callbacks.h"
#include "app/main_frame.h"
#include "app/model_params_menu.h"
#include "app/single_instance.h"
#include "commands/command_table.h"
#include "dialogs/object_dialogs.h"
#include "dialogs/system_options_dlg.h"
#include "document/atomic_file.h"
#include "document/doc_template.h"
#include "document/emergency_copy.h"
#include "document/error_texts.h"
#include "document/regular_file.h"
#include "document/utility_texts.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/animation.h"
#include "views/buffered_view.h"
#include "views/model_view.h"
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
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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
    return FrameView(frame ? frame->MdiArea()->currentSubWindow() : nullptr);
}

QMdiArea *CWindowDocHost::ChildWindows() {
    CMainFrame *frame = m_app.MainFrame();
    return frame ? frame->MdiArea() : nullptr;
}

bool CWindowDocHost::StopWindowOpen() { return CAnimation::Instance().Running(); }

bool CWindowDocHost::StopDialogUp() { return StopWindowOpen() || CStopDlg::Current() != nullptr; }

void CWindowDocHost::ChildWindowAdded(CVzfDoc *doc) {
    if (CMainFrame *frame = m_app.MainFrame()) {
        frame->RenumberFrames(doc);
        frame->UpdateCommandUINow();
    }
}

void CWindowDocHost::UpdateCommandUI() { m_app.UpdateCommandUI(); }

void CWindowDocHost::ParameterGroupsChanged() {
    if (CMainFrame *frame = m_app.MainFrame()) RebuildModelParametersMenu(frame->menuBar(), frame->ActiveDocument());
}

void CWindowDocHost::AddToRecentFileList(const QString &path) {
    if (CMainFrame *frame = m_app.MainFrame()) frame->AddToRecentFileList(path);
}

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
    // A command-file run shows no box: the warnings head its report.
    ReadProgramSettings(*m_profile, m_settings, [this](const QString &text, int icon) {
        if (m_settingsNotes)
            *m_settingsNotes << text;
        else
            MessageBox(text, QString(), icon);
    });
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
    d.nurbsFixup = m_nurbsFixup;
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
    // Work kept under a computation (a window's close, a drag's end) waits
    // for the modal box the computation's command may show as it ends.
    CommandTable::Program().SetFreeTest([] {
        return !qobject_cast<QApplication *>(QCoreApplication::instance()) ||
               QApplication::activeModalWidget() == nullptr;
    });
    InstallObjectDialogs();
    InstallComponentDialogs();
    InstallFreezeDialogs();
    return true;
}

bool CCorviewApp::InitInstance(const QStringList &arguments) {
    m_instance = std::make_unique<CSingleInstance>();
    // A start from a script (a command file, or a start for automation)
    // shows no box: it says why it ends on standard error and ends with a
    // status that is not 0.
    const bool quiet =
        IsCommandFileRun(arguments) || std::any_of(arguments.begin(), arguments.end(),
                                                   [](const QString &w) { return IsAutomationSwitch(w); });
    if (!m_instance->Claim(!quiet)) {
        const QString text = QStringLiteral("Vesmar is already running.\nCannot run multiple copies.");
        if (quiet) {
            std::fprintf(stderr, "vezrawin: %s\n", text.toLocal8Bit().constData());
            m_exitStatus = kCommandFileNotRun;
        } else {
            MessageBox(text, QString(), MB_ICONERROR);
        }
        kx_AccessInit(nullptr);
        m_kernelStarted = true;
        return false;
    }
    m_settingsNotes = IsCommandFileRun(arguments) ? &m_startNotes : nullptr;
    InitCore();
    m_settingsNotes = nullptr;
    {
        // A script's start waits on no box: what the bars have to say about
        // the settings file goes to standard error.
        const bool own = quiet && !HasMessageBoxHook();
        if (own)
            SetMessageBoxHook([](const MessageRecord &m) {
                std::fprintf(stderr, "vezrawin: %s\n", m.text.toLocal8Bit().constData());
                return int(IDOK);
            });
        CreateMainFrame();
        if (own) SetMessageBoxHook({});
    }
    // A bar whose button list cannot be read leaves the program without
    // its main window: the start failed, and its status says so.
    if (!m_mainFrame->CreationSucceeded()) {
        m_exitStatus = quiet ? int(kCommandFileNotRun) : 1;
        return false;
    }
    connect(m_instance.get(), &CSingleInstance::broughtForward, this, [this] {
        if (!m_mainFrame) return;
        if (m_mainFrame->isMinimized()) m_mainFrame->showMaximized();
        m_mainFrame->raise();
        m_mainFrame->activateWindow();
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
            // folder, and the program then closes as if the user closed it;
            // its exit status tells how the run went.
            const QString folder = QDir::currentPath();
            const bool ends = m_mainFrame && g_startingUp;
            RunCommandFile(
                ProgramInterpreter(), arguments, folder, m_startNotes,
                [this, ends] { return ends ? KeepUnsavedChanges() : QStringList(); }, &m_exitStatus);
            m_startNotes.clear();
            if (ends)
                QMetaObject::invokeMethod(
                    m_mainFrame,
                    [this] {
                        // Nothing is left to ask about (the changes were
                        // kept or given up above), and no question may wait
                        // for an answer nobody gives: should one come all
                        // the same, it gets its safest answer, and a window
                        // that still stays does not keep the run from ending.
                        const bool own = !HasMessageBoxHook();
                        if (own)
                            SetMessageBoxHook([](const MessageRecord &m) {
                                return (m.flags & 0xF) == MB_YESNO ? int(IDNO) : int(IDCANCEL);
                            });
                        m_mainFrame->close();
                        if (own) SetMessageBoxHook({});
                        if (m_mainFrame->isVisible()) QCoreApplication::exit(0);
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
    return QStringLiteral(
        "Usage: vezrawin [model file] [/test]\n"
        "       vezrawin /m command-file\n"
        "       vezrawin /e\n"
        "Switches begin with \"/\" or \"-\":\n"
        "  /e          start with an empty main window and no model\n"
        "  /m file     run the command file, write its report (%cmd_rpt.txt) into the current "
        "folder and close;\n"
        "              the exit status is 0 when every line ran, 1 when a line failed, 2 when\n"
        "              the file could not be run (or the run was stopped); the run needs a\n"
        "              display: an X server (xvfb-run), or QT_QPA_PLATFORM=offscreen\n"
        "  /test       (after a model file) open the model with every evaluation table and "
        "close\n"
        "  /Automation started by an outside program through automation\n"
        "  --help      show this text\n"
        "A model file named by an absolute path begins with \"/\".\n");
}

namespace {

// The state letter and the start (in clock ticks after boot) of process
// pid; false when the system does not tell them.
bool ProcessStat(qint64 pid, char *state, qulonglong *start) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = f.readAll();
    // The fields after the command name (which may hold blanks) in its
    // parentheses: the state first, the start time 20th after it.
    const int close = text.lastIndexOf(')');
    if (close < 0) return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20 || fields[0].isEmpty()) return false;
    *state = fields[0][0];
    *start = fields[19].toULongLong();
    return true;
}

// When the process pid began (0 when unknown): with the process id it names
// one process, not a later one that was given the same id.
qulonglong ProcessStartTicks(qint64 pid) {
    char state = 0;
    qulonglong start = 0;
    return ProcessStat(pid, &state, &start) ? start : 0;
}

// The line of a crash marker that names the copy of the program it belongs
// to: the host, the process id and its start.
QByteArray MarkerOwner() {
    const qint64 pid = QCoreApplication::applicationPid();
    return QSysInfo::machineHostName().toUtf8() + ' ' + QByteArray::number(pid) + ' ' +
           QByteArray::number(ProcessStartTicks(pid));
}

// Whether the marker is that of a copy running now. A marker without an
// owner (or an unreadable one) is that of a run that ended abnormally; one
// of another host cannot be checked from here and counts as running (that
// host's next start judges it).
bool MarkerOfRunningCopy(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = f.read(4096).split('\n');
    if (lines.size() < 2) return false;
    const QList<QByteArray> owner = lines[1].trimmed().split(' ');
    if (owner.size() != 3) return false;
    if (QString::fromUtf8(owner[0]) != QSysInfo::machineHostName()) return true;
    bool ok = false;
    const qint64 pid = owner[1].toLongLong(&ok);
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid()) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    char state = 0;
    qulonglong start = 0;
    if (!ProcessStat(pid, &state, &start)) return true;
    // A process that has ended but was not yet collected runs no more.
    return state != 'Z' && state != 'X' && start == owner[2].toULongLong();
}

} // namespace

void CCorviewApp::CheckCrashMarker(QStringList *notes) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.local/share/Vesmar/Vezrawin");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Every running copy has a marker of its own ("~CRASH.TXT", or
    // "~CRASH-" and its process id while another copy holds that name),
    // naming its process. A marker whose copy no longer runs is evidence of
    // a run that ended abnormally; it stays until this run ends normally.
    const QDir dir(folder);
    const QString first = dir.filePath(QStringLiteral("~CRASH.TXT"));
    bool crashed = false;
    m_staleMarkers.clear();
    const QStringList markers = dir.entryList({QStringLiteral("~CRASH.TXT"), QStringLiteral("~CRASH-*.TXT")},
                                              QDir::Files | QDir::Hidden);
    for (const QString &name : markers) {
        const QString path = dir.filePath(name);
        if (MarkerOfRunningCopy(path)) continue;
        crashed = true;
        m_staleMarkers << path;
    }
    // The date and time of the start, then the owner. The marker appears
    // whole (written aside, then linked to its name) and only where no other
    // is, so that two copies starting at once never share one and none is
    // ever read half written.
    const QByteArray text = KernelDateTime().left(21).toLatin1() + '\n' + MarkerOwner() + '\n';
    const QString own = dir.filePath(QStringLiteral("~CRASH-%1.TXT").arg(QCoreApplication::applicationPid()));
    // A marker left by an earlier process of this id is stale.
    if (m_staleMarkers.removeAll(own) > 0) QFile::remove(own);
    m_crashMarker = WriteToFreeName({first, own}, text);
    if (crashed) {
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
    }
}

CMainFrame *CCorviewApp::CreateMainFrame() {
    // Whether OpenGL views can be shown is asked before any window is up,
    // not as the first view opens.
    CDIBBufferedView::OpenGLUsable();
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
    for (const QString &stale : std::as_const(m_staleMarkers))
        QFile::remove(stale);
    m_profile->sync();
    return m_exitStatus;
}

namespace {

// The folder and the name (without ".SAV") of the emergency copy beside
// a model whose first copy would be first (NAME.SAV). A copy already there
// holds changes nobody may have looked at yet (a run that crashed or was
// stopped left it), so it is never written over: the new copy takes the
// first free NAME.SAV, NAME-2.SAV, NAME-3.SAV, ...
bool SiblingCopyPlace(const QString &first, QString &folder, QString &base) {
    if (first.isEmpty()) return false;
    const QFileInfo info(first);
    folder = info.absolutePath();
    base = info.fileName();
    base.chop(4); // ".SAV"
    return !base.isEmpty();
}

// Whether name is that of an emergency copy of a model named base: base
// ".SAV" or base "-" n ".SAV", the extension in any case.
bool IsCopyOf(const QString &name, const QString &base) {
    if (!name.endsWith(QLatin1String(".SAV"), Qt::CaseInsensitive)) return false;
    const QString stem = name.left(name.size() - 4);
    if (stem == base) return true;
    if (!stem.startsWith(base + QLatin1Char('-'))) return false;
    bool number = false;
    stem.mid(base.size() + 1).toInt(&number);
    return number;
}

} // namespace

QStringList CCorviewApp::EmergencyCopiesOf(const QString &modelPath) const {
    QStringList copies;
    const QFileInfo model(modelPath);
    QString base = model.fileName();
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) base = base.left(dot);
    // Beside the model, and in the private data folder, where a copy goes
    // when the model's folder cannot be written.
    QStringList folders{model.absolutePath()};
    const QString own = PrivateDataFolder();
    if (!own.isEmpty() &&
        QFileInfo(own).canonicalFilePath() != QFileInfo(model.absolutePath()).canonicalFilePath())
        folders << own;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        // Copies are regular files: a link or a FIFO under such a name is
        // none (and is never written through).
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time);
        for (const QString &name : names)
            if (IsCopyOf(name, base)) copies << dir.filePath(name);
    }
    return copies;
}

void CCorviewApp::TellOfEmergencyCopies(const QString &modelPath) {
    const QStringList copies = EmergencyCopiesOf(modelPath);
    if (copies.isEmpty()) return;
    // A quiet run (command file, queue, automation) takes the box's text
    // into its report or answer; the user sees the box.
    MessageBox(QStringLiteral("Emergency copies of %1 are beside it, newest first:\n%2\n"
                              "They hold changes that were not saved when the program was stopped or "
                              "failed. Open the newest and save it under the model's name to keep them; "
                              "delete a copy once it is no longer needed.")
                   .arg(modelPath, copies.join(QLatin1Char('\n'))),
               QStringLiteral("Emergency copies"), MB_ICONWARNING);
}

std::vector<CCorviewApp::EmergencyCopy> CCorviewApp::WriteEmergencyCopies() {
    std::vector<EmergencyCopy> copies;
    for (CVzfDoc *doc : Documents()) {
        if (!doc->Model() || !doc->IsModified()) continue;
        // Beside the model; where that cannot be written (a read-only
        // folder), in the user's private data folder.
        QString folder, base, name;
        if (SiblingCopyPlace(doc->MakePrivateSiblingPath(QStringLiteral(".SAV")), folder, base))
            name = WriteEmergencyCopy(doc->Model(), folder, base);
        if (name.isEmpty()) {
            doc->GetTitleBase(base);
            if (base.isEmpty()) base = QStringLiteral("model");
            name = WriteEmergencyCopy(doc->Model(), PrivateDataFolder(), base);
        }
        copies.push_back({doc, name});
    }
    return copies;
}

QStringList CCorviewApp::EmergencySave() {
    QStringList written;
    for (const EmergencyCopy &copy : WriteEmergencyCopies())
        if (!copy.path.isEmpty()) written << copy.path;
    return written;
}

QStringList CCorviewApp::KeepUnsavedChanges() {
    // Nobody watches a command-file run and it always ends: a model left
    // changed is written as an emergency copy, and the report says where.
    QStringList lines;
    // Temporary copies (TempCopy) name files that go with the run: like a
    // save, the copy leaves them out, so that it opens without error.
    for (CVzfDoc *doc : Documents())
        doc->DestroyTempObjects();
    for (const EmergencyCopy &copy : WriteEmergencyCopies()) {
        const QString model =
            copy.doc->GetPathName().isEmpty() ? copy.doc->GetTitle() : copy.doc->GetPathName();
        if (copy.path.isEmpty())
            lines << QStringLiteral("The unsaved changes to %1 could not be written anywhere; they are lost.")
                         .arg(model);
        else
            lines << QStringLiteral("The unsaved changes to %1 were written to %2.").arg(model, copy.path);
        copy.doc->MarkClosingUnsaved();
        copy.doc->SetModifiedFlag(false);
    }
    return lines;
}

int CCorviewApp::GetDocumentCount() const { return static_cast<int>(m_modelTemplate->Documents().size()); }

std::vector<CVzfDoc *> CCorviewApp::Documents() const { return m_modelTemplate->Documents(); }

namespace {

// Sets a flag for as long as it lives, and puts its old value back.
class FlagScope {
public:
    FlagScope(bool &flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_saved;
};

} // namespace

CVzfDoc *CCorviewApp::OnFileNew(bool unattended) {
    FlagScope scope(m_unattendedOpen, unattended);
    return m_modelTemplate->OpenDocumentFile(QString());
}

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

CVzfDoc *CCorviewApp::OpenDocumentFile(const QString &path, bool unattended) {
    FlagScope scope(m_unattendedOpen, unattended);
    CVzfDoc *match = nullptr;
    const auto conf = m_modelTemplate->MatchDocType(path, &match);
    if (conf == CVzfDocTemplate::yesAlreadyOpen) {
        if (m_mainFrame) m_mainFrame->ActivateDocument(match);
        return match;
    }
    if (conf == CVzfDocTemplate::noAttempt) return nullptr;
    CVzfDoc *doc = m_modelTemplate->OpenDocumentFile(path);
    if (doc) TellOfEmergencyCopies(path);
    return doc;
}

void CCorviewApp::OnProgramSettings() {
    CSystemOptionsDlg dlg(m_mainFrame);
    dlg.m_options = OptionsFromSettings(m_settings);
    if (dlg.exec() != QDialog::Accepted) return;
    if (ApplyProgramOptions(m_settings, *m_profile, dlg.m_options)) {
        WriteProfileOrSay();
        SyncDocSettings();
        RefreshAllDocuments(HINT_SETTINGS);
    }
}

void CCorviewApp::SetOrientationMarks(int mode) {
    if (mode == m_settings.orientationMarks) return;
    m_settings.orientationMarks = mode;
    m_profile->writeInt(DisplaySection(), QStringLiteral("OrientationMarks"), mode);
    WriteProfileOrSay();
    RefreshAllDocuments(HINT_SETTINGS);
}

bool CCorviewApp::WriteProfileOrSay() {
    if (m_profile->sync()) return true;
    if (std::exchange(m_profileFailureTold, true)) return false;
    MessageBox(QStringLiteral("The settings could not be written to\n%1\nThe changes hold until Vesmar ends. "
                              "Make the file and its folder writable to keep them.")
                   .arg(m_profile->fileName()),
               QString(), MB_ICONWARNING);
    return false;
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
    // A time from the profile below 0 ends the message at once, and one too
    // long for the timer keeps it for the timer's longest interval.
    const qint64 ms = std::clamp<qint64>(qint64(m_settings.statusMessageTime) * 1000, 0, INT_MAX);
    m_statusTimer.start(int(ms));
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
    // The curvature view of a split frame, not its splitter.
    return FrameView(frame ? frame->MdiArea()->currentSubWindow() : nullptr);
}

CVzfDoc *CProgramLanguageHost::OpenDocumentFile(const QString &path, bool unattended) {
    CCorviewApp *app = HostApp();
    return app ? app->OpenDocumentFile(path, unattended) : nullptr;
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
    if (CCorviewApp *app = HostApp()) {
        app->m_nurbsFixup = level;
        app->SyncDocSettings();
    }
}

int CProgramLanguageHost::NurbsFixup() const {
    const CCorviewApp *app = HostApp();
    return app ? app->m_nurbsFixup : 3;
}

void CProgramLanguageHost::FinishRedraws() {
    if (CCorviewApp *app = HostApp())
        for (int guard = 0; app->RedrawQueueLength() > 0 && guard < 1000000; ++guard)
            app->OnIdle(1);
}
