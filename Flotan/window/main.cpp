// The hydrostatics program flotan.
#include <QApplication>
#include <QMessageBox>

#include <clocale>
#include <exception>
#include <memory>

#include "main_form.h"
#include "startup.h"

int main(int argc, char **argv) {
    if (const int rc = flotan::AnswerBeforeApplication(argc, argv); rc >= 0) return rc;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    QApplication::setApplicationName("Flotan");
    QApplication::setOrganizationName("Flotan");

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
