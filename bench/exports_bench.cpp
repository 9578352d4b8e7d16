// Times of the exports: each 3-D writer on the example work boat (with the
// file size as a counter), the 2-D export of a wireframe view of 10^4
// objects through OpenGL feedback, and the ShipLines plan of the example
// hull from the model to the painted picture.
#include "app/corview_app.h"
#include "app/main_frame.h"
#include "views/drawn_exports.h"
#include "views/ship_lines.h"
#include "document/vzf_doc.h"
#include "views/feedback_2d.h"
#include "views/two_dd_view.h"
#include "views/wire_view.h"

#include "support/gl_bench.h"

#include <platform/message_box.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <functional>

namespace {

// Set in main before the benchmarks run. g_app and g_dir point at locals of main, so nothing here
// may delete them.
CCorviewApp *g_app = nullptr;
CMainFrame *g_frame = nullptr;
QTemporaryDir *g_dir = nullptr;

// Opens a copy in the benchmark's folder (opening writes backups and a
// history beside the model).
CVzfDoc *OpenModel(const QString &path) {
    // The copy is keyed by file name alone, and one already there is reused. A model written
    // straight into the folder is its own copy and is opened as it stands.
    const QString copy = g_dir->filePath(QFileInfo(path).fileName());
    if (!QFile::exists(copy) && !QFile::copy(path, copy)) return nullptr;
    return g_app->OpenDocumentFile(copy);
}

// Runs the event loop in slices of at most 5 ms until the view is complete and the application has
// no idle work left. It gives up after 600000 ms, ten minutes, and returns the same way in both
// cases.
void WaitIdle(CWireView *view) {
    QElapsedTimer t;
    t.start();
    while (!(view->IsComplete() && !g_app->IdleActive()) && t.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Opened at the first call and then shared by all the 3-D writers, because the library may call a
// benchmark function several times while it settles the iteration count.
CVzfDoc *Workboat() {
    static CVzfDoc *doc = OpenModel(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    return doc;
}

// Runs one writer on the shared boat, which is opened before the clock starts. A writer reports
// success with 0. Each iteration is given the same path, so the byte counter is the size of the
// last file and not a sum.
void Writer(benchmark::State &state, const char *ext,
            const std::function<int(CVzfDoc &, const QString &)> &write) {
    CVzfDoc *doc = Workboat();
    const QString path = g_dir->filePath(QStringLiteral("boat.") + ext);
    for (auto _ : state)
        if (write(*doc, path) != 0) state.SkipWithError("the writer failed");
    state.counters["bytes"] = double(QFileInfo(path).size());
}

void BM_3DA(benchmark::State &s) {
    Writer(s, "3da", [](CVzfDoc &d, const QString &p) { return DocExport::Export3DA(d, p, 0, 1); });
}
void BM_PAT(benchmark::State &s) {
    Writer(s, "pat", [](CVzfDoc &d, const QString &p) { return DocExport::ExportPAT(d, p, 0, 1, 0); });
}
void BM_NBS(benchmark::State &s) {
    Writer(s, "nbs",
           [](CVzfDoc &d, const QString &p) { return DocExport::ExportNBS(d, p, 0, 1, 0.001, 0, 3); });
}
void BM_STL(benchmark::State &s) {
    Writer(s, "stl",
           [](CVzfDoc &d, const QString &p) { return DocExport::ExportSTL(d, p, QString(), 0, 1, 0); });
}
void BM_VRML(benchmark::State &s) {
    Writer(s, "wrl", [](CVzfDoc &d, const QString &p) { return DocExport::ExportVRML(d, p, 0, 1); });
}
void BM_POV(benchmark::State &s) {
    Writer(s, "pov", [](CVzfDoc &d, const QString &p) {
        const double loc[3] = {40, -50, 20}, at[3] = {10, 0, 1};
        return DocExport::WritePOVFile(d, p, "TESTING", 1, 0, loc, at);
    });
}
void BM_DXF3D(benchmark::State &s) {
    Writer(s, "dxf", [](CVzfDoc &d, const QString &p) {
        // The object list is gathered inside the callback, so its cost is part of the DXF time.
        return DocExport::ExportDXFList(p, DocExport::ScopeObjects(d, 0), 79, 1, 0, 1, 0, 1);
    });
}

// 5000 points and 5000 lines between them.
QByteArray LargeModel() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 5000; ++i) {
        // Integer division puts 100 points in each column: p0 is at (0, 0), p101 at (2, 2) and
        // p4999 at (98, 198).
        const double x = (i / 100) * 2.0, y = (i % 100) * 2.0;
        t += "AbsPoint p" + QByteArray::number(i) + " 9 1 / " + QByteArray::number(x) + " " +
             QByteArray::number(y) + " 0 ;\n";
    }
    // Line i joins point i to the one a column and a row further on, so l0 runs from p0 to p101.
    // At the top of a column it skips to the foot of the second column after it, and the modulo
    // brings the last lines back to the first points: l4999 ends at p100.
    for (int i = 0; i < 5000; ++i)
        t += "Line l" + QByteArray::number(i) + " 10 1 8x1 / * p" + QByteArray::number(i) + " p" +
             QByteArray::number((i + 101) % 5000) + " ;\n";
    t += "EndModel;\n";
    return t;
}

void BM_Export2D_10k(benchmark::State &state) {
    // Writing, opening and first drawing the model happen once, in this initializer, and stay out
    // of the timed loop. The file is closed before it is opened as a document, and the active view
    // is taken straight after, while it is still the new model's.
    static CWireView *view = [] {
        const QString path = g_dir->filePath(QStringLiteral("large.vz2"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(LargeModel());
        f.close();
        OpenModel(path);
        CWireView *v = g_frame->ActiveWireView();
        WaitIdle(v);
        return v;
    }();
    const QString out = g_dir->filePath(QStringLiteral("large.2dd"));
    for (auto _ : state)
        if (Export2DD(view, out, QStringLiteral("bench"), 0, 1.0f) != k2DExported)
            state.SkipWithError("failed");
    state.counters["bytes"] = double(QFileInfo(out).size());
}

// Each iteration makes the lines again from the document and then paints them, so both steps are
// timed. The document, view and image are set up beforehand and reused.
void BM_ShipLinesPlan(benchmark::State &state) {
    static CVzfDoc *doc = OpenModel(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"));
    CShipLinesView view;
    view.SetDocument(doc);
    QImage image(1200, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        MakeShipLines(*doc, nullptr);
        view.DrawInto(image);
    }
    // The view ends with this call while the static document lives on, so the two are parted
    // first.
    view.SetDocument(nullptr);
}

} // namespace

BENCHMARK(BM_3DA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PAT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NBS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_STL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VRML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_POV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXF3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export2D_10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShipLinesPlan)->Unit(benchmark::kMillisecond);

// The benchmark library goes first and takes its own flags out of argv before Qt reads the rest. A
// plain benchmark main would not do, as the exports need a running application and a frame.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchgl::SetViewSurfaceFormat();
    QApplication qapp(argc, argv);
    benchgl::QuietRun();
    // Declared before the application, so it is destroyed after it, and the settings file and
    // opened models keep their folder until the application has gone.
    QTemporaryDir dir;
    g_dir = &dir;
    CCorviewApp app(dir.filePath(QStringLiteral("bench.ini")));
    app.InitCore();
    g_app = &app;
    g_frame = app.CreateMainFrame();
    g_frame->resize(1280, 960);
    g_frame->show();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
