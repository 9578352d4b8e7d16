// What a user of the hydrostatics program waits for after OK in a set-up
// dialog: the curves of form of a hull of 100 stations of 50 points at 50
// drafts, and a stability curve of 37 heels, each until its window is
// drawn, and until its tables and graph are printed to PDF files. Run under
// an X server (xvfb-run).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <cmath>
#include <memory>

#include <platform/printer.h>

#include "flotan/integration.h"
#include "flotan/position.h"
#include "graph_windows.h"
#include "main_form.h"
#include "report_commands.h"
#include "setup_dialogs.h"

namespace {

using Clock = std::chrono::steady_clock;

// A hull 100 m long, 12 m wide and 8 m deep with elliptic sections whose
// half breadth narrows towards the ends: 100 stations of 50 points.
QString WriteEllipticHull(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return {};
    QTextStream out(&f);
    out << "     1 Elliptic hull\n100 0\n";
    for (int s = 0; s < 100; ++s) {
        const double x = s * 100.0 / 99.0;
        const double fullness = 0.15 + 0.85 * std::sin(M_PI * x / 100.0);
        out << QString::asprintf("%.2f 50\n", x * 100);
        for (int p = 0; p < 50; ++p) {
            const double z = 8.0 * p / 49.0;
            const double u = 1.0 - z / 8.0;
            out << QString::asprintf("%.2f %.2f\n", z * 100, 600.0 * fullness * std::sqrt(1.0 - u * u));
        }
    }
    return path;
}

struct Session {
    QTemporaryDir dir;
    std::unique_ptr<flotan::MainForm> form;
    int printed = 0;
    int messages = 0;
    QTimer answer;
    Session() {
        // A message of a run (a heel without equilibrium) is answered, and
        // counted, so that the benchmark never waits for a hand.
        QObject::connect(&answer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                if (messages++ == 0) fprintf(stderr, "message: %s\n", qPrintable(box->text()));
                box->done(0);
            }
        });
        answer.start(20);
        // FLOTAN_KEEP_REPORTS=1 keeps the printed files to look at.
        if (qEnvironmentVariableIsSet("FLOTAN_KEEP_REPORTS")) {
            dir.setAutoRemove(false);
            fprintf(stderr, "reports in %s\n", qPrintable(dir.path()));
        }
        form = std::make_unique<flotan::MainForm>();
        form->SetStartState();
        form->resize(1280, 860);
        form->show();
        QApplication::processEvents();
        form->OpenChosenFile(WriteEllipticHull(dir.filePath("hull.ofe")));
        QApplication::processEvents();
        // Floating at 4 m with G amidships: the stability run's weight.
        flotan::Hull &h = form->hull;
        h.Sink = 4;
        h.CG[0][0] = 50;
        flotan::Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        flotan::Module1::ComputeHydrostatics(h);
        platform::SetPrintDialogFunction([this](QWidget *, QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QString("report%1.pdf").arg(++printed % 4)));
            printer.setPageSize(QPageSize(QPageSize::Letter));
            return true;
        });
    }
};
Session *g_session = nullptr;

Session &Get() {
    if (!g_session) g_session = new Session;
    return *g_session;
}

// One run of a series: the dialog is filled and confirmed; the time runs
// from OK until the window is drawn, and with print also until its reports
// are written.
template <class Dialog, class Window>
void RunSeries(benchmark::State &state, void (*command)(flotan::FormHost &), void (*fill)(Dialog &),
               void (*print)(Window &)) {
    Session &s = Get();
    for (auto _ : state) {
        Clock::time_point ok, done;
        flotan::SetModalShower([&](QDialog &d) {
            if (auto *dlg = dynamic_cast<Dialog *>(&d)) {
                fill(*dlg);
                ok = Clock::now();
                dlg->Ok();
            } else if (auto *w = dynamic_cast<Window *>(&d)) {
                w->show();
                w->repaint();
                QApplication::processEvents();
                if (print) print(*w);
                done = Clock::now();
                w->hide();
            }
            return 0;
        });
        command(*s.form);
        state.SetIterationTime(std::chrono::duration<double>(done - ok).count());
    }
    state.counters["messages"] = s.messages;
    flotan::SetModalShower({});
}

void FillFormCurves(flotan::FormCurvesDlg &d) {
    d.TxtFirstSink->setText("0.1");
    d.TxtLastSink->setText("7.45");
    d.TxtIncrement->setText("0.15"); // 50 drafts
}

void FillStability(flotan::StabCurveDlg &d) {
    d.TxtZCG->setText("3");
    d.TxtFirstHeel->setText("0");
    d.TxtLastHeel->setText("90");
    d.TxtIncrement->setText("2.5"); // 37 heels
}

void PrintCurves(flotan::CurvesWindow &w) {
    w.PrintFormTable();
    w.PrintBonjeanTable();
    w.PrintGraph();
}

void PrintStability(flotan::StabCurveWindow &w) {
    w.PrintTable();
    w.PrintGraph();
}

void BM_CurvesOfFormToWindow(benchmark::State &state) {
    RunSeries<flotan::FormCurvesDlg, flotan::CurvesWindow>(state, flotan::RunFormCurves, FillFormCurves,
                                                           nullptr);
}
BENCHMARK(BM_CurvesOfFormToWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CurvesOfFormToPdf(benchmark::State &state) {
    RunSeries<flotan::FormCurvesDlg, flotan::CurvesWindow>(state, flotan::RunFormCurves, FillFormCurves,
                                                           PrintCurves);
}
BENCHMARK(BM_CurvesOfFormToPdf)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StabilityCurveToWindow(benchmark::State &state) {
    RunSeries<flotan::StabCurveDlg, flotan::StabCurveWindow>(state, flotan::RunStabilityCurve, FillStability,
                                                             nullptr);
}
BENCHMARK(BM_StabilityCurveToWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StabilityCurveToPdf(benchmark::State &state) {
    RunSeries<flotan::StabCurveDlg, flotan::StabCurveWindow>(state, flotan::RunStabilityCurve, FillStability,
                                                             PrintStability);
}
BENCHMARK(BM_StabilityCurveToPdf)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::SetPrintDialogFunction({});
    delete g_session;
    return 0;
}
