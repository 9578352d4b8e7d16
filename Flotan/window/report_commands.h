// The main window's report commands: File Print (the hydrostatics report or
// the section data, by the tab shown), and the Curves menu's curves of form,
// stability curve and section-area curve with their set-up dialogs and
// result windows.
#pragma once

#include <QString>

#include <functional>

#include "print_command.h"

class QDialog;
class QWidget;

namespace platform {
class PrintJob;
}

namespace flotan {

class FormHost;

// Connects the File menu's Print and the three Curves commands.
void ConnectReportCommands(FormHost &form);

// File Print: the hydrostatics report on the Hydrostatics tab (a value
// typed in its focused box and not yet applied is applied first), the
// section data on the Section Data tab.
void PrintFromMainWindow(FormHost &form);

// The Curves commands. Each restores the hull's position (and for the
// stability curve its centre of gravity, displacement and free flags) after
// its window closes.
void RunFormCurves(FormHost &form);
void RunStabilityCurve(FormHost &form);
void RunSectionAreaCurve(FormHost &form);

// How modal windows are shown: exec() unless replaced (tests, benchmarks).
using ModalShower = std::function<int(QDialog &)>;
void SetModalShower(ModalShower shower);
int ShowModal(QDialog &dialog);

} // namespace flotan
