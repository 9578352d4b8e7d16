// The result windows' graph over Qt Charts.
#include "graph_control.h"

#include "graph_page.h"

#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace flotan {

QColor GraphPaletteColor(int index) {
    static const QRgb palette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                     0x808000, 0xc0c0c0, 0x808080, 0x0000ff, 0x00ff00, 0x00ffff,
                                     0xff0000, 0xff00ff, 0xffff00, 0xffffff};
    return QColor(palette[std::clamp(index, 0, 15)]);
}

namespace {
BackgroundChooser &Chooser() {
    static BackgroundChooser c;
    return c;
}

// A round tick interval, 1, 2, 2.5 or 5 times a power of ten, giving about
// eight intervals over the range.
double NiceStep(double range) {
    const double raw = range / 8.0;
    if (!(raw > 0) || !std::isfinite(raw)) return 1.0;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (raw <= m * p * (1 + 1e-9)) return m * p;
    return 10.0 * p;
}

} // namespace

void SetBackgroundChooser(BackgroundChooser chooser) { Chooser() = std::move(chooser); }
const BackgroundChooser &CurrentBackgroundChooser() { return Chooser(); }

GraphControl::GraphControl(QWidget *parent) : QChartView(parent) {
    setRenderHint(QPainter::Antialiasing);
    chart()->legend()->setAlignment(Qt::AlignRight);
    SetBackgroundIndex(15);
}

void GraphControl::SetLineStyle(int style) {
    lineStyle_ = style == 5 ? 5 : 4;
    Redraw();
}

void GraphControl::SetBackgroundIndex(int index) {
    background_ = std::clamp(index, 0, 15);
    chart()->setBackgroundBrush(GraphPaletteColor(background_));
    // Texts stay readable on dark backgrounds.
    const QColor text = GraphPaletteColor(background_).lightness() < 110 ? Qt::white : Qt::black;
    chart()->legend()->setLabelColor(text);
    for (QAbstractAxis *a : chart()->axes()) {
        a->setLabelsColor(text);
        a->setTitleBrush(text);
    }
}

void GraphControl::SetBottomTitle(const QString &title) {
    bottomTitle_ = title;
    Redraw();
}

void GraphControl::SetData(const GraphData &data) {
    data_ = data;
    Redraw();
}

void GraphControl::Redraw() {
    QChart *c = chart();
    c->removeAllSeries();
    // One pair of axes for the life of the graph: each run sets their
    // ranges and titles. Axes removed and made again while the window is
    // hidden leave the old ones' labels drawn under the new.
    if (!ax_) {
        ax_ = new QValueAxis;
        ay_ = new QValueAxis;
        c->addAxis(ax_, Qt::AlignBottom);
        c->addAxis(ay_, Qt::AlignLeft);
    }
    QValueAxis *ax = ax_;
    QValueAxis *ay = ay_;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool any = false;
    // Twelve colours that differ from each other and from the white and
    // black backgrounds, so no two curves of one graph share a colour; the
    // printed graph uses the same.
    int setIndex = 0;
    for (const GraphSet &set : data_.Sets) {
        auto *s = new QLineSeries;
        s->setPen(QPen(GraphSetColour(setIndex++), 2));
        s->setName(QString::fromStdString(set.Legend));
        for (const GraphPoint &p : set.Points) {
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
            s->append(p.X, p.Y);
            xmin = any ? std::min(xmin, p.X) : p.X;
            xmax = any ? std::max(xmax, p.X) : p.X;
            ymin = any ? std::min(ymin, p.Y) : p.Y;
            ymax = any ? std::max(ymax, p.Y) : p.Y;
            any = true;
        }
        s->setPointsVisible(lineStyle_ == 5);
        c->addSeries(s);
        s->attachAxis(ax);
        s->attachAxis(ay);
    }
    c->legend()->setVisible(data_.Sets.size() > 1 ||
                            (data_.Sets.size() == 1 && !data_.Sets[0].Legend.empty()));
    flotan::SettleGraphRanges(data_, xmin, xmax, ymin, ymax);
    // A range that cannot be drawn to scale (ends too far apart to
    // subtract, or too close for the numbers to tell apart) gets a plain
    // unit axis without numbers and the word in its title; its curves are
    // left out. The axis's own tick loops never see such a range.
    const bool xPlaced = GraphRangePlaceable(xmin, xmax), yPlaced = GraphRangePlaceable(ymin, ymax);
    if (!xPlaced || !yPlaced)
        for (QAbstractSeries *s : c->series())
            if (auto *line = qobject_cast<QLineSeries *>(s)) line->clear();
    if (!yPlaced) {
        ymin = 0;
        ymax = 1;
    }
    ay->setLabelsVisible(yPlaced);
    ay->setRange(ymin, ymax);
    const double interval = NiceStep(ymax - ymin);
    if (!yPlaced) {
        ay->setTickType(QValueAxis::TicksFixed);
        ay->setTickCount(2);
    } else if (data_.YTicks >= 2 && data_.YTicks <= 200) {
        ay->setTickType(QValueAxis::TicksFixed);
        ay->setTickCount(data_.YTicks);
    } else if (GraphTicks(std::ceil(ymin / interval - 1e-9) * interval, ymax, interval).empty()) {
        // More ticks than the axis shows, or a step too small for numbers
        // this large: the two ends.
        ay->setTickType(QValueAxis::TicksFixed);
        ay->setTickCount(2);
    } else {
        // Ticks at round values counted from zero, whatever the range.
        ay->setTickType(QValueAxis::TicksDynamic);
        ay->setTickAnchor(0.0);
        ay->setTickInterval(interval);
    }
    ax->setTickType(QValueAxis::TicksFixed);
    ax->setTickCount(xPlaced ? 5 : 2); // a new axis's count: nice numbers start from it
    ax->setLabelsVisible(xPlaced);
    if (xPlaced) {
        ax->setRange(xmin, xmax);
        ax->applyNiceNumbers();
    } else {
        ax->setRange(0, 1);
    }
    auto titled = [](const QString &title, bool placed) {
        if (placed) return title;
        return title.isEmpty() ? GraphOutOfRangeWord() : title + QStringLiteral(" (") + GraphOutOfRangeWord() + ')';
    };
    const QString bottom =
        data_.BottomTitle.empty() ? bottomTitle_ : QString::fromStdString(data_.BottomTitle);
    ax->setTitleText(titled(bottom, xPlaced));
    ay->setTitleText(titled(QString::fromStdString(data_.LeftTitle), yPlaced));
    SetBackgroundIndex(background_);
}

QImage GraphControl::Picture() {
    if (width() < 2 || height() < 2) resize(std::max(width(), 760), std::max(height(), 364));
    return grab().toImage();
}

static QValueAxis *Axis(QChart *c, Qt::Orientation o) {
    const auto axes = c->axes(o);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
}

double GraphControl::YAxisMin() const {
    return Axis(chart(), Qt::Vertical) ? Axis(chart(), Qt::Vertical)->min() : 0;
}
double GraphControl::YAxisMax() const {
    return Axis(chart(), Qt::Vertical) ? Axis(chart(), Qt::Vertical)->max() : 0;
}
double GraphControl::XAxisMin() const {
    return Axis(chart(), Qt::Horizontal) ? Axis(chart(), Qt::Horizontal)->min() : 0;
}
double GraphControl::XAxisMax() const {
    return Axis(chart(), Qt::Horizontal) ? Axis(chart(), Qt::Horizontal)->max() : 0;
}
int GraphControl::SeriesCount() const { return static_cast<int>(chart()->series().size()); }

} // namespace flotan
