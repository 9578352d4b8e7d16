// The paths a user of the hydrostatics program's main window times: a
// value typed into an entry box and applied with Enter until the result
// displays and all three hull views are drawn again, and a drag of a
// slider over 100 steps with its release. The hull has 100 stations of 50
// points. Run under an X server (xvfb-run); each cycle should fit in one
// frame of a 60 Hz display (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextStream>

#include <clocale>
#include <cmath>
#include <memory>

#include "hull_view.h"
#include "main_form.h"

namespace {

// A Wigley-like hull, 100 m long, 10 m wide and 6 m deep, with 100
// stations of 50 points from the keel up to the deck edge.
QString WriteHull(const QTemporaryDir &dir) {
    const QString path = dir.filePath("hull.ofe");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return {};
    QTextStream out(&f);
    const int stations = 100, points = 50;
    out << "     1 Benchmark hull\n" << stations << " 0\n";
    for (int s = 0; s < stations; ++s) {
        const double x = 100.0 * s / (stations - 1);
        const double xi = 2.0 * x / 100.0 - 1.0;
        out << QString::number(x * 100, 'f', 2) << " " << points << "\n";
        for (int p = 0; p < points; ++p) {
            const double z = 6.0 * p / (points - 1);
            const double zeta = 1.0 - z / 6.0;
            const double y = 5.0 * (1 - xi * xi) * (1 - zeta * zeta) + 0.05;
            out << QString::number(z * 100, 'f', 2) << " " << QString::number(y * 100, 'f', 2) << "\n";
        }
    }
    return path;
}

struct Window {
    QTemporaryDir dir;
    std::unique_ptr<flotan::MainForm> form;
    Window() {
        form = std::make_unique<flotan::MainForm>();
        form->SetStartState();
        form->resize(1280, 860);
        form->show();
        QApplication::processEvents();
        form->OpenChosenFile(WriteHull(dir));
        QApplication::processEvents();
    }
    void DrawViews() {
        for (flotan::HullView *v : form->Views)
            v->DrawNow();
    }
};

Window *g_window = nullptr;

Window &TheWindow() {
    if (!g_window) g_window = new Window;
    return *g_window;
}

void BM_ApplyValueCycle(benchmark::State &state) {
    Window &w = TheWindow();
    flotan::NumberBox *sink = w.form->Boxes[size_t(flotan::Input::Sink)];
    int k = 0;
    for (auto _ : state) {
        sink->setText(k++ % 2 ? "2.5" : "3.0");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(sink, &enter);
        w.DrawViews();
    }
}
BENCHMARK(BM_ApplyValueCycle)->Unit(benchmark::kMillisecond);

// The same entry without drawing the views: the share of the engine and
// the displays.
void BM_ApplyValueNoDrawing(benchmark::State &state) {
    Window &w = TheWindow();
    flotan::NumberBox *sink = w.form->Boxes[size_t(flotan::Input::Sink)];
    int k = 0;
    for (auto _ : state) {
        sink->setText(k++ % 2 ? "2.5" : "3.0");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(sink, &enter);
    }
}
BENCHMARK(BM_ApplyValueNoDrawing)->Unit(benchmark::kMillisecond);

void BM_ApplyValueCycleFreeFloating(benchmark::State &state) {
    Window &w = TheWindow();
    flotan::MainForm &f = *w.form;
    // Outside fixed position mode a heel is solved for equilibrium.
    f.ChkFixedPosition->setChecked(false);
    flotan::NumberBox *heel = f.Boxes[size_t(flotan::Input::Heel)];
    int k = 0;
    for (auto _ : state) {
        heel->setText(k++ % 2 ? "2" : "4");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(heel, &enter);
        w.DrawViews();
    }
    f.ChkFixedPosition->setChecked(true);
}
BENCHMARK(BM_ApplyValueCycleFreeFloating)->Unit(benchmark::kMillisecond);

// 100 steps of a drag (the box follows the thumb) and the release, which
// recomputes and redraws; reported per step.
void BM_SliderDrag100Steps(benchmark::State &state) {
    Window &w = TheWindow();
    QSlider *heel = w.form->Sliders[size_t(flotan::Input::Heel)];
    int dir = 1;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            heel->triggerAction(dir > 0 ? QAbstractSlider::SliderSingleStepAdd
                                        : QAbstractSlider::SliderSingleStepSub);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(heel, &release);
        w.DrawViews();
        dir = -dir;
    }
    state.counters["per_step_ms"] = benchmark::Counter(
        100.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SliderDrag100Steps)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_window; // before the application goes
    return 0;
}
