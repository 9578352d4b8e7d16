#include "print_command.h"

#include <QMessageBox>

#include <platform/printer.h>

namespace flotan {

bool RunPrintCommand(QWidget *owner, const QString &prefix,
                     const std::function<bool(platform::PrintJob &)> &layout) {
    if (!platform::SelectPrinter(owner, platform::kNoSelection | platform::kNoPageNums)) return false;
    platform::PrintJob job(platform::CurrentPrinter());
    const bool ok = layout(job) && !job.Failed();
    if (!ok) {
        // The job is abandoned, never left open, and the user told once.
        job.Abort();
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Flotan"),
                        platform::PrintErrorText(platform::PrintJob::kPrinterError, prefix,
                                                 job.ErrorText().isEmpty() ? QStringLiteral("Printer error")
                                                                           : job.ErrorText()),
                        QMessageBox::Ok, owner);
        box.setObjectName("PrintErrorMessage");
        box.exec();
    }
    return ok;
}

} // namespace flotan
