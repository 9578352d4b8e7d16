#include "print_command.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>

#include <platform/printer.h>

namespace flotan {

bool RunPrintCommand(QWidget *owner, const QString &prefix,
                     const std::function<bool(platform::PrintJob &)> &layout) {
    if (!platform::SelectPrinter(owner, platform::kNoSelection | platform::kNoPageNums)) return false;
    // The print box keeps the file name of the last print: a file of that
    // name (a report of another hull, say) is replaced only when the user
    // says so. A folder or a special file is refused by the printer itself.
    const QPrinter &printer = platform::CurrentPrinter();
    const QString file = printer.outputFileName();
    if (printer.outputFormat() == QPrinter::PdfFormat && !file.isEmpty() && QFileInfo(file).isFile()) {
        QMessageBox ask(QMessageBox::Warning, QStringLiteral("Flotan"),
                        QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(file),
                        QMessageBox::Yes | QMessageBox::No, owner);
        ask.setDefaultButton(QMessageBox::No);
        ask.setObjectName("ReplaceFileMessage");
        if (ask.exec() != QMessageBox::Yes) return false;
    }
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
