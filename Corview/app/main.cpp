// Entry of the modelling program: the application with its OpenGL format,
// the C locale for numbers and times, the one place where exceptions that
// escape an event handler are caught, and a clean close on SIGTERM.
#include "app/corview_app.h"
#include "dialogs/object_edit_dlg.h"
#include "app/main_frame.h"
#include "automation/automation_host.h"
#include <platform/message_box.h>

#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QSurfaceFormat>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminate(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[0], &c, 1);
}

// True once start-up is over and the main event loop runs.
bool g_mainLoop = false;

// SIGTERM: the program closes as if the user closed its main window, but
// only from its main event loop. A box or dialog that is up (during a
// model open, say) is answered as Cancel first, so that what opened it
// returns before the window and its models go.
void CloseWhenSettled(CCorviewApp &app) {
    if (QWidget *modal = QApplication::activeModalWidget()) {
        // A box answers Cancel, or No, as Esc would.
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
    if (app.MainFrame())
        app.MainFrame()->close();
    else
        QApplication::quit();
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

class VezrawinApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        try {
            return QApplication::notify(receiver, event);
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

} // namespace

int main(int argc, char **argv) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setSamples(0);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);

    VezrawinApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    QApplication::setOrganizationName(QStringLiteral("Vesmar"));
    QApplication::setApplicationName(QStringLiteral("Vezrawin"));

    CCorviewApp app;
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &qapp);
        QObject::connect(notifier, &QSocketNotifier::activated, &qapp, [&app] {
            char c;
            [[maybe_unused]] ssize_t n = read(g_signalPipe[1], &c, 1);
            CloseWhenSettled(app);
        });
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
    // The running program offers its Application object to outside programs,
    // unless it was started for automation or embedding.
    corview::automation::AutomationHost automation(app);
    if (!corview::automation::StartedForAutomation(args) && !automation.Start(&why))
        std::fprintf(stderr, "vezrawin: %s\n", why.toLocal8Bit().constData());

    // While automation holds the program non-interactive no object dialog
    // opens: edits are taken as they stand and the caller gets the result.
    InstallObjectDialogs([&automation] { return !automation.NonInteractive(); });

    QApplication::setQuitOnLastWindowClosed(true);
    g_mainLoop = true;
    qapp.exec();
    InstallObjectDialogs();
    return app.ExitInstance();
}
