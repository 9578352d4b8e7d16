// Entry of the modelling program: the application with its OpenGL format,
// the C locale for numbers and times, the one place where exceptions that
// escape an event handler are caught, and a clean close on SIGTERM.
#include "app/corview_app.h"
#include "dialogs/object_dialogs.h"
#include "app/main_frame.h"
#include "app/program_hosts.h"
#include "automation/automation_host.h"
#include "views/surface_format.h"
#include <platform/message_box.h>
#include <platform/vector_state.h>

#include "app/single_instance.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLocalServer>
#include <QMessageBox>
#include <QSurfaceFormat>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A write past the file-size limit (ulimit -f) fails with EFBIG as any other
// full disk does, and its writer reports it; the signal's default would end
// the program at once, with no message and no emergency copy.
void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

int g_signalPipe[2] = {-1, -1};
// Set once SIGTERM has been taken up on the user-interface thread.
std::atomic<bool> g_terminating{false};
// How long the user-interface thread may take to take up SIGTERM before the
// process ends without it.
constexpr auto kTerminateGrace = std::chrono::seconds(20);
// True once start-up is over and the main event loop runs.
bool g_mainLoop = false;

void OnTerminate(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[0], &c, 1);
}

// SIGTERM ends the program whatever it is doing: each changed model is
// first written beside itself as an emergency copy (.SAV), nothing asks a
// question, and every box or dialog open at that moment is left, so that
// no invisible copy stays behind holding the single-instance lock.
void Terminate(CCorviewApp &app) {
    if (g_terminating.exchange(true)) return;
    // As a save does, the copies leave out the temporary objects, whose
    // files go with the program.
    for (CVzfDoc *doc : app.Documents())
        doc->DestroyTempObjects();
    const QStringList saved = app.EmergencySave();
    for (const QString &path : saved)
        std::fprintf(stderr, "vezrawin: terminated; emergency copy written to %s\n", path.toLocal8Bit().constData());
    for (CVzfDoc *doc : app.Documents())
        doc->SetModifiedFlag(false);
    // Ends the main loop and every nested one (boxes, dialogs); loops
    // started from now on return at once.
    QCoreApplication::exit(0);
}

// SIGTERM is taken up from the main event loop only: a box or dialog that
// is up (during a model open, say) is answered as Cancel, or No, first, so
// that what opened it returns on a safe answer before the models go.
void CloseWhenSettled(CCorviewApp &app) {
    if (QWidget *modal = QApplication::activeModalWidget()) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QAbstractButton *safe = box ? box->button(QMessageBox::Cancel) : nullptr;
        if (box && !safe) safe = box->button(QMessageBox::No);
        if (safe)
            safe->click();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    if (!g_mainLoop || QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(50, qApp, [&app] { CloseWhenSettled(app); });
        return;
    }
    Terminate(app);
}

// Waits for SIGTERM off the user-interface thread: the signal is handed to
// that thread, and when it is too busy to take it up (a long evaluation)
// the process ends anyway; the undo images beside each model keep its last
// recorded state.
void WatchForTerminate(CCorviewApp *app) {
    std::thread([app] {
        char c;
        while (read(g_signalPipe[1], &c, 1) != 1) {
            if (errno != EINTR) return;
        }
        // A command-file run stops before its next line (and a Pause stops
        // waiting) at once; it then writes its report's end and the
        // emergency copies, and the program ends.
        CommandInterpreter::RequestStop();
        QMetaObject::invokeMethod(qApp, [app] { CloseWhenSettled(*app); }, Qt::QueuedConnection);
        const auto until = std::chrono::steady_clock::now() + kTerminateGrace;
        while (!g_terminating && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!g_terminating) {
            QLocalServer::removeServer(CSingleInstance::ServerName());
            std::_Exit(143);
        }
    }).detach();
}

void Fatal(const QString &first) {
    CCorviewApp *app = CCorviewApp::Instance();
    const QStringList saved = app ? app->EmergencySave() : QStringList();
    QString text = first;
    if (saved.isEmpty())
        text += QStringLiteral(" No changed model could be saved on the way out; the most recent undo images "
                               "(the .AS0 to .AS9 files beside each model) hold the last recorded state.");
    else
        text += QStringLiteral(" An emergency copy of each changed model was written beside it:\n") +
                saved.join(QLatin1Char('\n'));
    platform::MessageBox(text, QString(), platform::MB_ICONERROR);
    std::_Exit(-1);
}

// Each event's handler, and the code that resumes after it, runs with the
// vector registers cleared of the toolkit's painting (see vector_state.h).
class VezrawinApplication : public platform::VectorClearingApplication<QApplication> {
public:
    using VectorClearingApplication::VectorClearingApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        try {
            return VectorClearingApplication::notify(receiver, event);
        } catch (const std::bad_alloc &) {
            Fatal(QStringLiteral("Insufficient memory to continue."));
        } catch (const std::exception &e) {
            Fatal(
                QStringLiteral("An internal error has occurred (%1).").arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            Fatal(QStringLiteral("An internal error has occurred."));
        }
        return false;
    }
};

// The way out after SIGTERM: the models (no longer marked changed) are
// closed as the user would close them, then the program ends.
int EndAfterTerminate(CCorviewApp &app) {
    if (CMainFrame *frame = app.MainFrame()) frame->close();
    // 0, or the status of a command-file run that the signal stopped.
    return app.ExitInstance();
}

// What is answered before the application is made, without a display:
// the usage for --help (0), and the reason for a start with no display to
// show windows on (1), where the X platform would end the process with an
// abort. -1: start.
int AnswerBeforeApplication(int argc, char **argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(CCorviewApp::Usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const bool x = !platform || !*platform || std::strncmp(platform, "xcb", 3) == 0;
    const char *display = std::getenv("DISPLAY"), *wayland = std::getenv("WAYLAND_DISPLAY");
    if (x && !(display && *display) && !(wayland && *wayland)) {
        std::fputs("vezrawin: no display (DISPLAY is not set): start it on an X server (xvfb-run gives one), "
                   "or with QT_QPA_PLATFORM=offscreen for a command file (/m).\n",
                   stderr);
        return 1;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    IgnoreFileSizeLimitSignal();
    if (const int rc = AnswerBeforeApplication(argc, argv); rc >= 0) return rc;
    SetViewSurfaceFormat();

    VezrawinApplication qapp(argc, argv);
    platform::ClearUpperVectorState();
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    QApplication::setOrganizationName(QStringLiteral("Vesmar"));
    QApplication::setApplicationName(QStringLiteral("Vezrawin"));

    // An option the program does not know is refused with the usage; it
    // is never taken for a model file.
    {
        QStringList words = QApplication::arguments();
        words.removeFirst();

        const QString unknown = CCorviewApp::UnknownOption(words);
        if (!unknown.isEmpty()) {
            std::fprintf(stderr, "vezrawin: unknown option %s\n%s", unknown.toLocal8Bit().constData(),
                         CCorviewApp::Usage().toLocal8Bit().constData());
            return 2;
        }
    }

    CCorviewApp app;
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        WatchForTerminate(&app);
        struct sigaction sa {};
        sa.sa_handler = OnTerminate;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
    }
    QString why;
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!app.InitInstance(args)) return app.ExitInstance();
    if (g_terminating) return EndAfterTerminate(app);
    // The running program offers its Application object to outside programs,
    // unless it was started for automation or embedding.
    CProgramAutomationApp automationApp(app);
    corview::automation::AutomationHost automation(automationApp);
    if (!corview::automation::StartedForAutomation(args) && !automation.Start(&why))
        std::fprintf(stderr, "vezrawin: %s\n", why.toLocal8Bit().constData());

    // While automation holds the program non-interactive no object dialog
    // opens: edits are taken as they stand and the caller gets the result.
    InstallObjectDialogs([&automation] { return !automation.NonInteractive(); });

    QApplication::setQuitOnLastWindowClosed(true);
    g_mainLoop = true;
    qapp.exec();
    InstallObjectDialogs();
    if (g_terminating) return EndAfterTerminate(app);
    return app.ExitInstance();
}
