// The wireframe view redrawn after one change of the model, on the X
// server of the run (Xvfb with llvmpipe in CI): a point's coordinate is
// changed, the dependents invalidated, the views told, and the picture is
// drawn to its end step by step (the dependents evaluated again) and copied
// to the window. On the example work boat (a station point: the lofted
// hull, its mirror, shell, deck, transom, stations, waterlines and buttocks
// follow) and on a model of 10^4 objects; and the hull with name tags and
// orientation marks on, and the redraw of a selection change.
#include "app/corview_app.h"
#include "app/main_frame.h"
#include "document/vzf_doc.h"
#include "views/wire_view.h"

#include "support/gl_bench.h"

#include <platform/message_box.h>

#include <benchmark/benchmark.h>
#include <kxkernel/kxkernel.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>

namespace {

// 2250 groups of three points and a curve through them, 1000 more points:
// 10^4 objects over a field of 100 by 90 model units.
QByteArray LargeModel() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    auto pt = [](int g, int k) {
        return QByteArray("p") + QByteArray::number(g) + "_" + QByteArray::number(k);
    };
    for (int g = 0; g < 2250; ++g) {
        const double x = (g / 50) * 2.0, y = (g % 50) * 2.0;
        for (int k = 0; k < 3; ++k)
            t += "AbsPoint " + pt(g, k) + " 9 1 / " + QByteArray::number(x + k * 0.5) + " " +
                 QByteArray::number(y + (k == 1)) + " " + QByteArray::number(0.3 * k) + " ;\n";
        t += "BCurve c" + QByteArray::number(g) + " 10 1 8x2 / * 2 { " + pt(g, 0) + " " + pt(g, 1) + " " +
             pt(g, 2) + " } ;\n";
    }
    for (int k = 0; k < 1000; ++k)
        t += "AbsPoint q" + QByteArray::number(k) + " 12 1 / " + QByteArray::number((k % 40) * 2.5) + " " +
             QByteArray::number((k / 40) * 3.7) + " 1 ;\n";
    t += "EndModel;\n";
    return t;
}

struct Session {
    CWireView *view = nullptr;
    CVzfDoc *doc = nullptr;
    kx_OBJ point = nullptr;
};

Session g_hull, g_large;
CCorviewApp *g_app = nullptr;
CMainFrame *g_frame = nullptr;
QString g_largePath;

// Draws the queued pictures to their end, as the idle work does, and
// copies the view to the window.
void Finish(CWireView *v) {
    while (v->DrawNextStep()) {
    }
    g_app->RemoveFromRedrawQueue(v);
    v->repaint();
}

void RedrawAfterChange(benchmark::State &state, Session &s) {
    double z = 0;
    kx_GetObjectReal(s.point, 2, &z);
    int k = 0;
    for (auto _ : state) {
        kx_SetObjectReal(s.point, 2, z + ((++k) % 2 ? 0.05 : 0.0));
        kx_InvalidateObjectAndDependencies(s.point);
        s.doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, s.point);
        Finish(s.view);
    }
    kx_SetObjectReal(s.point, 2, z);
    kx_InvalidateObjectAndDependencies(s.point);
    state.counters["drawn"] = s.view->DrawnCount();
}

bool Open(const QString &path, const char *point, Session &s) {
    s.doc = g_app->OpenDocumentFile(path);
    if (!s.doc) return false;
    s.view = g_frame->ActiveWireView();
    if (!s.view) return false;
    QElapsedTimer clock;
    clock.start();
    while (!(s.view->IsComplete() && !g_app->IdleActive()) && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    s.point = kx_GetObjectFromName(s.doc->Model(), point);
    return s.point != nullptr;
}

bool OpenLarge() {
    if (g_large.doc) return true;
    return Open(g_largePath, "p1200_1", g_large);
}

void BM_HullRedrawAfterChange(benchmark::State &st) { RedrawAfterChange(st, g_hull); }

void BM_HullRedrawWithTagsAndMarks(benchmark::State &st) {
    // Every class tagged; the hull and the keel selected with their marks.
    g_hull.view->m_nameTags = 0x7f;
    g_hull.doc->AppendToSelection(kx_GetObjectFromName(g_hull.doc->Model(), "hull"));
    g_hull.doc->AppendToSelection(kx_GetObjectFromName(g_hull.doc->Model(), "keel"));
    RedrawAfterChange(st, g_hull);
    g_hull.view->m_nameTags = 0;
    g_hull.doc->ClearSelection();
}

void BM_HullSelectionChange(benchmark::State &st) {
    kx_OBJ hull = kx_GetObjectFromName(g_hull.doc->Model(), "hull");
    Finish(g_hull.view);
    for (auto _ : st) {
        g_hull.doc->AppendToSelection(hull);
        g_hull.doc->RefreshAllViews(nullptr, HINT_SELECTION, hull);
        g_hull.doc->ClearSelection();
        g_hull.doc->RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
        g_hull.view->repaint();
    }
}

void BM_LargeRedrawAfterChange(benchmark::State &st) {
    if (!OpenLarge()) return st.SkipWithError("large model did not open");
    RedrawAfterChange(st, g_large);
}

BENCHMARK(BM_HullRedrawAfterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullRedrawWithTagsAndMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullSelectionChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRedrawAfterChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchgl::SetViewSurfaceFormat();
    QApplication qapp(argc, argv);
    benchgl::QuietRun();
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("bench.ini"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write("[Settings]\nHistory=no\n[Display]\nWireframeAxes=no\nHourglassOnRedrawSS=no\n") < 0)
            return 1;
    }
    g_largePath = dir.filePath(QStringLiteral("large.vz2"));
    {
        QFile f(g_largePath);
        if (!f.open(QIODevice::WriteOnly) || f.write(LargeModel()) < 0) return 1;
    }
    const QString hull = dir.filePath(QStringLiteral("workboat.vz2"));
    if (!QFile::copy(QStringLiteral(KX_EXAMPLES_DIR "/workboat.vz2"), hull)) return 1;
    CCorviewApp app(ini);
    app.InitCore();
    CMainFrame *frame = app.CreateMainFrame();
    frame->resize(1280, 960);
    frame->show();
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    g_app = &app;
    g_frame = frame;
    if (!Open(hull, "s2p2", g_hull)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_hull.doc->SetModifiedFlag(false);
    if (g_large.doc) g_large.doc->SetModifiedFlag(false);
    frame->close();
    return app.ExitInstance();
}
