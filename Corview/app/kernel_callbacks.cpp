// The assertion box of the kernel's assertion slot; the other slots go to
// the documents. The progress record of long computations (triangulations,
// contours over many levels, mesh reading, STL writing, model reading)
// shows the Stop dialog, so that the user can stop one.
#include "app/kernel_callbacks.h"

#include "app/corview_app.h"

#include "commands/command_table.h"
#include "dialogs/command_dlgs.h"
#include "document/kernel_events.h"
#include "language/command_interpreter.h"

#include <platform/message_box.h>

#include <kxkernel/kxkernel_core.h>
#include <kxkernel/minimise.h>
#include <kxkernel/evaluation.h>

#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

void EndAfterInternalError() {
    // The program ends here, but no work is lost: each changed model is
    // first written as an emergency copy, as on SIGTERM, and the user is
    // told where.
    const QStringList saved =
        CCorviewApp::Instance() ? CCorviewApp::Instance()->EmergencySave() : QStringList();
    for (const QString &path : saved)
        std::fprintf(stderr, "vezrawin: internal error; emergency copy written to %s\n",
                     path.toLocal8Bit().constData());
    if (!saved.isEmpty())
        platform::MessageBox(QStringLiteral("An emergency copy of each changed model was written:\n") +
                                 saved.join(QLatin1Char('\n')),
                             QStringLiteral("Vesmar"), platform::MB_ICONINFORMATION);
    std::_Exit(3);
}

namespace {

void KernelAssertionCallback(void *arg) {
    const auto *note = static_cast<const KXAssertNote *>(arg);
    const int answer =
        platform::MessageBox(AssertionText(note->file, note->line), QStringLiteral("Assertion failed"),
                             platform::MB_YESNO | platform::MB_ICONERROR);
    if (answer == platform::IDNO) EndAfterInternalError();
}

// The Stop dialog of the computation under way: shown at its first
// progress report (a computation that ends sooner shows nothing) and
// closed once control is back in the event loop.
std::unique_ptr<StopButton> g_computationStop;
bool g_inProgressReport = false;

void CloseComputationStopLater() {
    QTimer::singleShot(100, [] {
        // Still inside a report (its Stop dialog pumps the events): the
        // computation goes on, and so does the dialog.
        if (g_inProgressReport)
            CloseComputationStopLater();
        else
            g_computationStop.reset();
    });
}

int ComputationProgress(double, double, void *, int mayCancel, s_SolveControl *) {
    if (!mayCancel) return 0;
    // SIGTERM stops a computation that may stop at its next step, so that
    // the program ends with its emergency copies in good time.
    if (CommandInterpreter::StopRequested()) return 1;
    // A report from inside another report's event pumping (a view drawing
    // another long object) answers for itself without pumping again.
    if (g_inProgressReport) return g_computationStop && CStopDlg::Current() == nullptr ? 1 : 0;
    if (!g_computationStop) {
        g_computationStop = std::make_unique<StopButton>();
        CloseComputationStopLater();
    }
    // The events let through while the computation runs start no command.
    CommandTable &commands = CommandTable::Program();
    const bool busy = commands.Busy();
    commands.SetBusy(true);
    g_inProgressReport = true;
    const bool stopped = g_computationStop->Stopped();
    g_inProgressReport = false;
    commands.SetBusy(busy);
    // A stopped computation's dialog is gone; the next one gets its own.
    if (stopped) g_computationStop.reset();
    return stopped ? 1 : 0;
}

s_SolveControl g_computationProgress{ComputationProgress, 0, nullptr};

} // namespace

QString AssertionText(const char *file, int line) {
    QString first =
        QStringLiteral("File: %1 Line %2\n\n").arg(QString::fromLatin1(file ? file : "")).arg(line);
    first = first.left(200);
    return first +
           QStringLiteral(
               "Vesmar has trapped an internal error. Choose No to end the program: each model with "
               "unsaved changes is first written as an emergency .SAV copy, and you are told where. If you "
               "choose Yes, the program may be in an unstable state - save\n"
               "your work in a new file and exit as soon as possible. If upon restarting Vesmar there "
               "is unusual program behavior, then switch to any other open applications (press "
               "Alt+Tab),\n"
               "save your work, exit, then restart Windows.\n"
               "See the section \"Assertions, long filenames and things that go bump in the night.\" "
               "of the manual; if the error persists, contact Norvane support.\n");
}

void InstallKernelCallbacks() {
    InstallKernelCallbacks(&KernelAssertionCallback);
    kx_SetEvaluationProgress(&g_computationProgress);
}
