// Printed graphs of the result windows: the curves of form, the stability
// curve and the section-area curve, each one page in inches with the
// window's picture of its graph and a block of heading lines.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>

namespace platform {
class PrintJob;
}

namespace flotan {

struct FormGraphPrintout {
    QImage Picture;
    double GraphWidth = 11400, GraphHeight = 5460; // twips on the window
    QString Id;
    float Trim = 0; // as held: the user sees -Trim
    std::array<QString, 12> Labels;
    QString FontName = "Times New Roman";
    double LabelSize = 9.75;
};
bool PrintFormCurvesGraph(platform::PrintJob &job, const FormGraphPrintout &p);

struct StabilityGraphPrintout {
    QImage Picture;
    double GraphWidth = 11235, GraphHeight = 5910;
    QString Id;
    QStringList Inputs; // the two lines of the run's inputs
};
bool PrintStabilityGraph(platform::PrintJob &job, const StabilityGraphPrintout &p);

struct SectionAreaPrintout {
    QImage Picture;
    double GraphWidth = 8640, GraphHeight = 5505;
    QString Id;
    float Sink = 0, Trim = 0, Heel = 0;
    QString LengthUnit;
    QString FontName = "Times New Roman";
};
bool PrintSectionAreaGraph(platform::PrintJob &job, const SectionAreaPrintout &p);

} // namespace flotan
