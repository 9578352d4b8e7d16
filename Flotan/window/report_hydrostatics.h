// The printed hydrostatics report: one page in a ruled frame with what the
// main window's Hydrostatics tab shows (position, centre of gravity,
// specific weight, displacement, waterplane, wetted surface, dimensions,
// coefficients, stability and critical points), in a portrait or a
// landscape layout. The layout takes the texts of the controls by their
// names, so it is printed and tested without the window.
#pragma once

#include <QString>

#include <array>
#include <map>

#include "report_tables.h"

namespace platform {
class PrintJob;
}

namespace flotan {

class FormHost;

struct HydrostaticsReport {
    QString FontName = "DejaVu Sans";
    QString FileTitle; // the settings file's name, else the offset file's
    QString Id;
    std::map<QString, QString> Text; // caption or text of each control, by name
    bool Frame9Visible = true;       // "Initial Stability"
    bool Frame10Visible = false;     // "Heeled Stability"
    std::array<QString, 6> CritPtName;
    ReportPens Pens;
    QString T(const QString &name) const;
};

bool PrintHydrostaticsReport(platform::PrintJob &job, const HydrostaticsReport &report);

// The report's texts as the main window shows them now.
HydrostaticsReport CollectHydrostaticsReport(FormHost &form);

} // namespace flotan
