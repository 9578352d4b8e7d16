// Printed graphs: the graph drawn onto the page over the page width less an
// inch and centred, the heading lines centred above it.
#include "report_graphs.h"

#include <platform/printer.h>

#include <algorithm>

#include "report_tables.h"

namespace flotan {

namespace {

// The graph into the box (inches), lines and text at the printer's
// resolution.
void DrawGraph(platform::PrintJob &job, double x, double y, double w, double h, const GraphData &g,
               const GraphPageStyle &style) {
    job.DrawInBox(x, y, w, h, [&](QPainter &painter, const QRectF &box) { DrawGraphOnPage(painter, box, g, style); });
}

} // namespace

bool PrintFormCurvesGraph(platform::PrintJob &job, const FormGraphPrintout &p) {
    job.SetScaleMode(platform::PrintJob::Inches);
    const double S = job.ScaleWidth(), V = job.ScaleHeight();
    const double Pw = S - 1;
    const double k = Pw / p.GraphWidth;
    const double Ph = p.GraphHeight * k;
    const double N = Pw - 840 * k;
    const double X0 = (S - N) / 2 - 345 * k;
    const double Y0 = (V - Ph) / 2;
    DrawGraph(job, X0, Y0, Pw, Ph, p.Graph, p.Style);
    job.SetFontName(p.FontName);
    // The title block ends a quarter inch above the picture, so that the
    // date line stays clear of the graph's frame.
    job.SetFontSize(18);
    job.PrintCentred("Curves of Form", Y0 - 1.25);
    job.SetFontSize(14);
    job.PrintCentred(p.Id, Y0 - 0.75);
    job.SetFontSize(12);
    job.PrintCentred("Trim = " + Masked(-p.Trim, "##0.000") + " deg.   " + FormCurvesKGLine(p.ZCG, p.LengthUnit),
                     Y0 - 0.5);
    job.PrintCentred(HeadingDateLine(p.Source), Y0 - 0.25);
    const double step = (N + 1) / 3;
    double x = X0 + 345 * k, y = Y0 + Ph;
    for (int i = 0; i < 12; ++i) {
        if (i == 4 || i == 8) {
            x += step;
            y = Y0 + Ph;
        } else if (i > 0) {
            y += 0.25;
        }
        // A label longer than its column (a curve drawn with an offset
        // says where its zero lies) is printed smaller, so that it stays
        // clear of the next column or of the page's edge.
        job.SetFontSize(p.LabelSize);
        const QString &label = p.Labels[size_t(i)];
        const double room = (i < 8 ? step : S - x) - 0.1;
        const double width = job.TextWidth(label);
        if (width > room && room > 0) job.SetFontSize(p.LabelSize * room / width);
        job.CurrentX = x;
        job.CurrentY = y;
        job.Print(label);
    }
    return job.EndDoc();
}

namespace {

// Place of a picture with the margins of the graph's own picture: left,
// top and the top of the plotted area (inches).
struct Placement {
    double X, Y, B, W0;
};

Placement Place(platform::PrintJob &job, double gw, double gh) {
    const double PW = job.ScaleWidth(), PH = job.ScaleHeight();
    const double W0 = PW - 1;
    const double mx = 0.10921 * W0;
    const double H0 = gw > 0 ? W0 * gh / gw : W0;
    const double my = 0.1208226 * H0;
    const double X = (PW - (W0 - mx)) / 2 - 0.277108 * mx;
    const double Y = (PH - (H0 - my) + 1.65) / 2 - 0.723404 * my;
    return {X, Y, Y + 0.723404 * my, W0};
}

} // namespace

bool PrintStabilityGraph(platform::PrintJob &job, const StabilityGraphPrintout &p) {
    job.SetScaleMode(platform::PrintJob::Inches);
    const Placement at = Place(job, p.GraphWidth, p.GraphHeight);
    // The graph starts below the date line (12 points from at.B - 0.375)
    // and ends where the window's picture would.
    const double top = std::max(at.Y, at.B - 0.375 + 0.3);
    DrawGraph(job, at.X, top, at.W0, at.Y + at.W0 / 1.95373 - top, p.Graph, p.Style);
    job.SetFontName("Times New Roman");
    job.SetFontSize(18);
    job.PrintCentred("Stability Curve", at.B - 1.65);
    job.SetFontSize(14);
    job.PrintCentred(p.Id, at.B - 1.25);
    job.SetFontSize(12);
    job.PrintCentred(p.Inputs.value(0), at.B - 0.875);
    job.PrintCentred(p.Inputs.value(1), at.B - 0.625);
    job.PrintCentred(HeadingDateLine(p.Source), at.B - 0.375);
    return job.EndDoc();
}

bool PrintSectionAreaGraph(platform::PrintJob &job, const SectionAreaPrintout &p) {
    job.SetScaleMode(platform::PrintJob::Inches);
    const Placement at = Place(job, p.GraphWidth, p.GraphHeight);
    const double ph = p.GraphWidth > 0 ? at.W0 * p.GraphHeight / p.GraphWidth : at.W0;
    // Below the date line (12 points from at.B - 0.625).
    const double top = std::max(at.Y, at.B - 0.625 + 0.3);
    DrawGraph(job, at.X, top, at.W0, at.Y + ph - top, p.Graph, p.Style);
    job.SetFontName(p.FontName);
    job.SetFontSize(18);
    job.PrintCentred("Section Area Curve", at.B - 1.65);
    job.SetFontSize(14);
    job.PrintCentred(p.Id, at.B - 1.25);
    job.SetFontSize(12);
    job.PrintCentred("Sink = " + Masked(p.Sink, "##0.000") + " " + p.LengthUnit +
                         "   Trim = " + Masked(-p.Trim, "##0.000") + " deg." +
                         "   Heel = " + Masked(p.Heel, "##0.000") + " deg.",
                     at.B - 0.875);
    job.PrintCentred(HeadingDateLine(p.Source), at.B - 0.625);
    return job.EndDoc();
}

} // namespace flotan
