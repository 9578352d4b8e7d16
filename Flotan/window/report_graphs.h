// Printed graphs of the result windows: the curves of form, the stability
// curve and the section-area curve, each one page in inches with the graph
// drawn onto the page (lines and text at the printer's resolution, fonts of
// a fixed size on paper) and a block of heading lines.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

#include "graph_page.h"

namespace platform {
class PrintJob;
}

namespace flotan {

struct FormGraphPrintout {
    GraphData Graph;
    GraphPageStyle Style;
    double GraphWidth = 11400, GraphHeight = 5460; // twips on the window
    QString Id;
    // The offsets and settings files the page comes from, printed with its
    // date: pages of several variants of a hull tell themselves apart.
    QString Source;
    float Trim = 0; // as held: the user sees -Trim
    // The height of the centre of gravity the GMT and GML of the run use,
    // and the length unit.
    float ZCG = 0;
    QString LengthUnit;
    std::array<QString, 12> Labels;
    QString FontName = "Times New Roman";
    double LabelSize = 9.75;
};
bool PrintFormCurvesGraph(platform::PrintJob &job, const FormGraphPrintout &p);

struct StabilityGraphPrintout {
    GraphData Graph;
    GraphPageStyle Style;
    double GraphWidth = 11235, GraphHeight = 5910;
    QString Id;
    // The offsets and settings files the page comes from, printed with its
    // date: pages of several variants of a hull tell themselves apart.
    QString Source;
    QStringList Inputs; // the two lines of the run's inputs
};
bool PrintStabilityGraph(platform::PrintJob &job, const StabilityGraphPrintout &p);

struct SectionAreaPrintout {
    GraphData Graph;
    GraphPageStyle Style;
    double GraphWidth = 8640, GraphHeight = 5505;
    QString Id;
    // The offsets and settings files the page comes from, printed with its
    // date: pages of several variants of a hull tell themselves apart.
    QString Source;
    float Sink = 0, Trim = 0, Heel = 0;
    QString LengthUnit;
    QString FontName = "Times New Roman";
};
bool PrintSectionAreaGraph(platform::PrintJob &job, const SectionAreaPrintout &p);

} // namespace flotan
