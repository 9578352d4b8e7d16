// The print commands of the main window and the result windows.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {
class PrintJob;
}

namespace flotan {

// A print command: the print dialog first (nothing happens when refused),
// then the layout on a new job. A failed job is aborted and its error shown
// once, with the command's prefix. True when the document was printed.
bool RunPrintCommand(QWidget *owner, const QString &prefix,
                     const std::function<bool(platform::PrintJob &)> &layout);

} // namespace flotan
