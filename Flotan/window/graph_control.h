// The graph of the result windows over Qt Charts: data sets of points, a
// vertical range, axis titles, a background colour from a palette of 16,
// lines with or without a symbol at each point, and a picture of itself for
// printing.
#pragma once

#include <QChartView>
#include <QImage>
#include <QValueAxis>

#include <functional>

#include "flotan/host.h"

namespace flotan {

class GraphControl : public QChartView {
public:
    explicit GraphControl(QWidget *parent = nullptr);

    // Line styles: 4 lines only, 5 lines with a symbol at each point.
    void SetLineStyle(int style);
    int LineStyle() const { return lineStyle_; }
    void SetBackgroundIndex(int index);
    int BackgroundIndex() const { return background_; }
    // A fixed bottom-axis title (kept when data come without one).
    void SetBottomTitle(const QString &title);
    void SetData(const GraphData &data);
    const GraphData &Data() const { return data_; }
    // Draws the graph again with its current settings.
    void Redraw();
    // The graph as the window shows it.
    QImage Picture();

    // The range of the vertical axis drawn.
    double YAxisMin() const;
    double YAxisMax() const;
    double XAxisMin() const;
    double XAxisMax() const;
    int SeriesCount() const;

private:
    GraphData data_;
    QString bottomTitle_;
    QValueAxis *ax_ = nullptr;
    QValueAxis *ay_ = nullptr;
    int lineStyle_ = 4;
    int background_ = 15;
};

// The 16 colours of the graphs' palette, by index.
QColor GraphPaletteColor(int index);

// The background-colour chooser shown by the result windows: it returns the
// graph colour index chosen (0..15) or -1 when the user refused. Until the
// program installs one, the windows' colour buttons are disabled.
using BackgroundChooser = std::function<int(QWidget *owner)>;
void SetBackgroundChooser(BackgroundChooser chooser);
const BackgroundChooser &CurrentBackgroundChooser();

} // namespace flotan
