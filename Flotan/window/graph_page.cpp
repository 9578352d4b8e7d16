// The result graphs on paper: drawn with the page's painter, so the
// printer gets lines and text, not a picture of the window.
#include "graph_page.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace flotan {

QColor GraphSetColour(int index) {
    // Twelve colours that differ from each other and from white and black.
    static const QRgb kSetColours[12] = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b,
                                         0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf, 0x000080, 0x808000};
    return QColor(kSetColours[((index % 12) + 12) % 12]);
}

namespace {

// A round step, 1, 2, 2.5 or 5 times a power of ten, giving about
// `intervals` intervals over the range.
double RoundStep(double range, double intervals) {
    const double raw = range / intervals;
    if (!(raw > 0) || !std::isfinite(raw)) return 1.0;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (raw <= m * p * (1 + 1e-9)) return m * p;
    return 10.0 * p;
}

// Decimals that show every multiple of step exactly.
int DecimalsFor(double step) {
    for (int d = 0; d < 8; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) return d;
    }
    return 8;
}

QString TickText(double v, int decimals) {
    if (std::fabs(v) < 1e-12) v = 0; // no "-0.0"
    return QString::number(v, 'f', decimals);
}

struct Axis {
    double lo = 0, hi = 1;
    std::vector<double> ticks;
    int decimals = 0;
    bool placed = true; // false: the range cannot be drawn to scale
};

// The most ticks an axis of a page carries.
constexpr int kMostTicks = 200;

} // namespace

std::vector<double> GraphTicks(double first, double last, double step) {
    std::vector<double> ticks;
    if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(step) || !(step > 0)) return ticks;
    // Counted by index, so that the loop ends for any numbers: a range of
    // more ticks than a page shows, or a step the numbers are too large to
    // take (every tick the same), gives none.
    const double count = std::floor((last - first) / step + 1e-6) + 1;
    if (!(count >= 1) || count > kMostTicks) return ticks;
    for (int i = 0; i < int(count); ++i) {
        const double t = first + i * step;
        if (!ticks.empty() && !(t > ticks.back())) return {};
        ticks.push_back(t);
    }
    return ticks;
}

bool GraphRangePlaceable(double lo, double hi) {
    const double span = hi - lo;
    return std::isfinite(lo) && std::isfinite(hi) && std::isfinite(span) && span > 0 &&
           lo + span / kMostTicks != lo && hi - span / kMostTicks != hi;
}

const QString &GraphOutOfRangeWord() {
    static const QString word = QStringLiteral("out of range");
    return word;
}

void DrawGraphOnPage(QPainter &painter, const QRectF &box, const GraphData &data, const GraphPageStyle &style) {
    QPaintDevice *device = painter.device();
    const double dpi = device ? device->logicalDpiY() : 96.0;
    const double pt = dpi / 72.0; // device pixels per point

    // Ranges as the window takes them: every finite point, the fixed
    // vertical range when the data give one, a unit band about a single
    // value.
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool any = false;
    for (const GraphSet &set : data.Sets)
        for (const GraphPoint &p : set.Points) {
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
            xmin = any ? std::min(xmin, p.X) : p.X;
            xmax = any ? std::max(xmax, p.X) : p.X;
            ymin = any ? std::min(ymin, p.Y) : p.Y;
            ymax = any ? std::max(ymax, p.Y) : p.Y;
            any = true;
        }
    SettleGraphRanges(data, xmin, xmax, ymin, ymax);
    Axis ax, ay;
    {
        const double step = RoundStep(xmax - xmin, 6);
        ax.lo = std::floor(xmin / step + 1e-9) * step;
        ax.hi = std::ceil(xmax / step - 1e-9) * step;
        ax.ticks = GraphTicks(ax.lo, ax.hi + step * 1e-6, step);
        ax.decimals = DecimalsFor(step);
    }
    ay.lo = ymin;
    ay.hi = ymax;
    if (data.YTicks >= 2 && data.YTicks <= kMostTicks) {
        const double step = (ymax - ymin) / (data.YTicks - 1);
        ay.ticks = GraphTicks(ymin, ymax + step * 1e-6, step);
        ay.decimals = std::min(3, DecimalsFor(step));
    } else {
        const double step = RoundStep(ymax - ymin, 8);
        ay.ticks = GraphTicks(std::ceil(ymin / step - 1e-9) * step, ymax + step * 1e-6, step);
        ay.decimals = DecimalsFor(step);
    }
    // An axis whose ends are too far apart to subtract, or too close for
    // the numbers to tell apart, cannot be drawn to scale: it shows its two
    // ends when they can be told apart, and says so where they cannot.
    for (Axis *a : {&ax, &ay}) {
        a->placed = GraphRangePlaceable(a->lo, a->hi);
        if (!a->placed) {
            a->ticks.clear();
        } else if (a->ticks.empty()) {
            a->ticks = {a->lo, a->hi};
            a->decimals = 0;
        }
    }
    QFont numbers(style.FontName);
    numbers.setPointSizeF(style.NumberPoints);
    QFont titles(style.FontName);
    titles.setPointSizeF(style.TitlePoints);
    QFont legend(style.FontName);
    legend.setPointSizeF(style.LegendPoints);
    const QFontMetricsF fmN(numbers, device), fmT(titles, device), fmL(legend, device);

    const QString bottomTitle =
        data.BottomTitle.empty() ? style.BottomTitle : QString::fromStdString(data.BottomTitle);
    const QString leftTitle = QString::fromStdString(data.LeftTitle);

    // Margins: the left for the widest number and the turned title, the
    // bottom for a line of numbers and the title, the right for the
    // legend.
    double numberWidth = 0;
    for (double t : ay.ticks)
        numberWidth = std::max(numberWidth, fmN.horizontalAdvance(TickText(t, ay.decimals)));
    if (!ay.placed) numberWidth = std::max(numberWidth, fmN.horizontalAdvance(GraphOutOfRangeWord()));
    const double gap = 4 * pt;
    std::vector<QString> names;
    for (const GraphSet &s : data.Sets)
        names.push_back(QString::fromStdString(s.Legend));
    const bool showLegend =
        style.Legend && (data.Sets.size() > 1 || (data.Sets.size() == 1 && !data.Sets[0].Legend.empty()));
    double legendWidth = 0;
    if (showLegend) {
        for (const QString &n : names)
            legendWidth = std::max(legendWidth, fmL.horizontalAdvance(n));
        legendWidth += 18 * pt + 2 * gap;
    }
    const double left = box.left() + gap + (leftTitle.isEmpty() ? 0 : fmT.height() + gap) + numberWidth + gap;
    const double right = box.right() - gap - legendWidth;
    const double top = box.top() + gap + fmN.height() / 2;
    const double bottom =
        box.bottom() - gap - (bottomTitle.isEmpty() ? 0 : fmT.height() + gap) - fmN.height() - gap;
    const QRectF plot(QPointF(left, top), QPointF(right, bottom));
    if (plot.width() <= 0 || plot.height() <= 0) return;

    auto X = [&](double v) { return plot.left() + (v - ax.lo) / (ax.hi - ax.lo) * plot.width(); };
    auto Y = [&](double v) { return plot.bottom() - (v - ay.lo) / (ay.hi - ay.lo) * plot.height(); };

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(box, style.Background);

    // Grid and frame.
    QPen grid(QColor(0xc0, 0xc0, 0xc0), 0.5 * pt);
    painter.setPen(grid);
    for (double t : ax.ticks)
        painter.drawLine(QPointF(X(t), plot.top()), QPointF(X(t), plot.bottom()));
    for (double t : ay.ticks)
        painter.drawLine(QPointF(plot.left(), Y(t)), QPointF(plot.right(), Y(t)));
    painter.setPen(QPen(Qt::black, 0.75 * pt));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    // Numbers.
    painter.setFont(numbers);
    for (double t : ay.ticks) {
        const QString s = TickText(t, ay.decimals);
        const double w = fmN.horizontalAdvance(s);
        painter.drawText(QPointF(plot.left() - gap - w, Y(t) + fmN.ascent() / 2 - fmN.descent() / 2), s);
    }
    for (double t : ax.ticks) {
        const QString s = TickText(t, ax.decimals);
        const double w = fmN.horizontalAdvance(s);
        painter.drawText(QPointF(X(t) - w / 2, plot.bottom() + gap + fmN.ascent()), s);
    }
    if (!ax.placed) {
        const double w = fmN.horizontalAdvance(GraphOutOfRangeWord());
        painter.drawText(QPointF(plot.center().x() - w / 2, plot.bottom() + gap + fmN.ascent()),
                         GraphOutOfRangeWord());
    }
    if (!ay.placed) {
        const double w = fmN.horizontalAdvance(GraphOutOfRangeWord());
        painter.drawText(QPointF(std::max(box.left(), plot.left() - gap - w), plot.center().y()),
                         GraphOutOfRangeWord());
    }

    // Titles: the bottom one centred under the numbers, the left one
    // turned to read upwards.
    painter.setFont(titles);
    if (!bottomTitle.isEmpty()) {
        const double w = fmT.horizontalAdvance(bottomTitle);
        painter.drawText(QPointF(plot.center().x() - w / 2, plot.bottom() + gap + fmN.height() + gap + fmT.ascent()),
                         bottomTitle);
    }
    if (!leftTitle.isEmpty()) {
        painter.save();
        painter.translate(box.left() + gap + fmT.ascent(), plot.center().y());
        painter.rotate(-90);
        painter.drawText(QPointF(-fmT.horizontalAdvance(leftTitle) / 2, 0), leftTitle);
        painter.restore();
    }

    // Curves, clipped to the plot.
    painter.save();
    painter.setClipRect(plot.adjusted(-pt, -pt, pt, pt));
    for (size_t i = 0; ax.placed && ay.placed && i < data.Sets.size(); ++i) {
        const QColor colour = GraphSetColour(static_cast<int>(i));
        painter.setPen(QPen(colour, style.LinePoints * pt, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        bool open = false;
        for (const GraphPoint &p : data.Sets[i].Points) {
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
                open = false;
                continue;
            }
            const QPointF q(X(p.X), Y(p.Y));
            if (open)
                path.lineTo(q);
            else
                path.moveTo(q);
            open = true;
        }
        painter.drawPath(path);
        if (style.Symbols) {
            painter.setBrush(colour);
            for (const GraphPoint &p : data.Sets[i].Points)
                if (std::isfinite(p.X) && std::isfinite(p.Y))
                    painter.drawEllipse(QPointF(X(p.X), Y(p.Y)), 1.6 * pt, 1.6 * pt);
            painter.setBrush(Qt::NoBrush);
        }
    }
    painter.restore();

    // Legend: a short line of each set's colour and its name.
    if (showLegend) {
        painter.setFont(legend);
        double y = plot.top();
        const double x0 = plot.right() + 2 * gap;
        for (size_t i = 0; i < names.size(); ++i) {
            const QColor colour = GraphSetColour(static_cast<int>(i));
            painter.setPen(QPen(colour, 1.5 * pt));
            const double mid = y + fmL.height() / 2;
            painter.drawLine(QPointF(x0, mid), QPointF(x0 + 12 * pt, mid));
            painter.setPen(Qt::black);
            painter.drawText(QPointF(x0 + 16 * pt, y + fmL.ascent()), names[i]);
            y += fmL.height() * 1.3;
        }
    }
}

void SettleGraphRanges(const GraphData &data, double &xmin, double &xmax, double &ymin, double &ymax) {
    if (data.FixedYRange) {
        ymin = data.YMin;
        ymax = data.YMax;
    }
    if (!(ymax > ymin)) {
        const double mid = std::isfinite(ymin) ? ymin : 0.0;
        ymin = mid - 1.0;
        ymax = mid + 1.0;
    }
    if (!(xmax > xmin)) {
        xmin -= 1.0;
        xmax += 1.0;
    }
}

} // namespace flotan
