// The hydrostatics program flotan.
#include <QApplication>
#include <QMessageBox>

#include <clocale>
#include <csignal>
#include <exception>
#include <memory>

#include "main_form.h"
#include "startup.h"

#include <platform/vector_state.h>

namespace {

// A write past the file-size limit (ulimit -f) fails with EFBIG as any other
// full disk does, and its writer reports it; the signal's default would end
// the program at once, with no message.
void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace

int main(int argc, char **argv) {
    IgnoreFileSizeLimitSignal();
    if (const int rc = flotan::AnswerBeforeApplication(argc, argv); rc >= 0) return rc;
    // Each event's handler, and the code that resumes after it, runs with
    // the vector registers cleared of the toolkit's painting: the engine's
    // arithmetic would otherwise run at a fraction of its speed.
    platform::VectorClearingApplication<QApplication> app(argc, argv);
    platform::ClearUpperVectorState();
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    QApplication::setApplicationName("Flotan");
    QApplication::setOrganizationName("Flotan");
    QApplication::setApplicationVersion(FLOTAN_VERSION);

    std::unique_ptr<flotan::MainForm> form;
    try {
        QStringList args = QApplication::arguments();
        args.removeFirst();
        const flotan::StartResult r = flotan::StartUp(args, form);
        if (r == flotan::StartResult::Cancelled) return 0;
        if (r == flotan::StartResult::Failed) return 1;
        return QApplication::exec();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, "Flotan", QString("Error: ") + e.what());
    } catch (...) {
        QMessageBox::critical(nullptr, "Flotan", "Error: an unexpected failure ended Flotan.");
    }
    return 1;
}
