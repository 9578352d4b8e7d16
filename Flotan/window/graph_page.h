// A result graph drawn straight onto a page: frame, grid, tick numbers,
// axis titles, curves and legend as lines and text at the page's own
// resolution, in fonts of a fixed size on paper whatever the size of the
// window that shows the graph.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

#include "flotan/host.h"

class QPainter;

namespace flotan {

struct GraphPageStyle {
    QString FontName = "DejaVu Sans";
    double NumberPoints = 9;  // tick numbers
    double TitlePoints = 10;  // axis titles
    double LegendPoints = 9;  // legend texts
    double LinePoints = 1.0;  // curves
    bool Symbols = false;     // a mark at each point (the graph's line style 5)
    bool Legend = true;       // when the graph has more than one named set
    QString BottomTitle;      // used when the data name none
    QColor Background = Qt::white; // the graph's background, as the window shows it
};

// Draws the graph into box (painter's device coordinates) on the style's
// background.
void DrawGraphOnPage(QPainter &painter, const QRectF &box, const GraphData &data, const GraphPageStyle &style);

// The ranges the axes show, on the window and on paper alike: the data's
// fixed y range where it has one, and a unit band around a range of one
// value (an unstable hull's arms all zero, one step): an axis needs a range.
void SettleGraphRanges(const GraphData &data, double &xmin, double &xmax, double &ymin, double &ymax);

// Ticks first, first + step, ... up to last, counted so that any numbers
// end: none when there would be more than a page shows or when the step is
// too small for the numbers to move.
std::vector<double> GraphTicks(double first, double last, double step);

// Whether an axis from lo to hi can be drawn to scale: both ends finite,
// their difference finite and large enough for the numbers to move.
bool GraphRangePlaceable(double lo, double hi);

// The word an axis shows where its range cannot be drawn to scale.
const QString &GraphOutOfRangeWord();

// The colour of data set i, the same on the window and on paper.
QColor GraphSetColour(int index);

} // namespace flotan
