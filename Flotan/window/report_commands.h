// The main window's report commands: File Print (the hydrostatics report or
// the section data, by the tab shown), and the Curves menu's curves of form,
// stability curve and section-area curve with their set-up dialogs and
// result windows.
#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace platform {
class PrintJob;
}

namespace flotan {

class MainForm;

// Connects the File menu's Print and the three Curves commands.
void ConnectReportCommands(MainForm &form);

// A print command: the print dialog first (nothing happens when refused),
// then the layout on a new job. A failed job is aborted and its error shown
// once, with the command's prefix. True when the document was printed.
bool RunPrintCommand(QWidget *owner, const QString &prefix,
                     const std::function<bool(platform::PrintJob &)> &layout);

// File Print: the hydrostatics report on the Hydrostatics tab (a value
// typed in its focused box and not yet applied is applied first), the
// section data on the Section Data tab.
void PrintFromMainWindow(MainForm &form);

// The Curves commands. Each restores the hull's position (and for the
// stability curve its centre of gravity, displacement and free flags) after
// its window closes.
void RunFormCurves(MainForm &form);
void RunStabilityCurve(MainForm &form);
void RunSectionAreaCurve(MainForm &form);

// How modal windows are shown: exec() unless replaced (tests, benchmarks).
using ModalShower = std::function<int(QDialog &)>;
void SetModalShower(ModalShower shower);
int ShowModal(QDialog &dialog);

} // namespace flotan
