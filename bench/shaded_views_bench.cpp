// The shaded views of the modelling program on the X server of the run
// (Xvfb with llvmpipe in CI): the render view's whole picture of the example
// work boat and of a model of 10^4 objects (1428 ruled surfaces with their
// lines and points), the redraw after one change (a station point moved:
// the hull, its mirror, shell, deck and transom evaluated again and shaded),
// and the surface curvature view of a 100 x 100 surface from the change to
// the coloured picture. Each picture is drawn to its end and copied to the
// window.
#include "app/corview_app.h"
#include "app/main_frame.h"
#include "document/vzf_doc.h"
#include "views/curvature_view.h"
#include "views/render_view.h"
#include "views/surf_legend.h"
#include "views/view_host.h"

#include "support/gl_bench.h"

#include <platform/message_box.h>

#include <benchmark/benchmark.h>
#include <kxkernel/kxkernel.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>

namespace {

// 1428 groups of four points, two lines and the ruled surface between them:
// 9996 objects.
QByteArray LargeModel() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int g = 0; g < 1428; ++g) {
        const double x = (g % 40) * 3.0, y = (g / 40) * 3.0;
        const QByteArray n = QByteArray::number(g);
        auto pt = [&](const char *k, double px, double py, double pz) {
            t += "AbsPoint " + QByteArray(k) + n + " 9 -1 / " + QByteArray::number(px) + " " + QByteArray::number(py) +
                 " " + QByteArray::number(pz) + " ;\n";
        };
        pt("a", x, y, 0);
        pt("b", x + 2, y, 0.5);
        pt("c", x, y + 2, 0.3);
        pt("d", x + 2, y + 2, 1.0);
        t += "Line la" + n + " 1 -1 4x1 / * a" + n + " b" + n + " ;\n";
        t += "Line lb" + n + " 1 -1 4x1 / * c" + n + " d" + n + " ;\n";
        t += "RuledSurf r" + n + " " + QByteArray::number(g % 15 + 1) + " 1 4x1 2x1 0 / * la" + n + " lb" + n + " ;\n";
    }
    t += "EndModel;\n";
    return t;
}

// One surface of 100 by 100 table intervals: a ruled surface between two
// bent curves.
QByteArray GridModel() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 9 -1 / 0 0 0 ;\nAbsPoint b 9 -1 / 5 0 2 ;\nAbsPoint c 9 -1 / 10 0 0 ;\n"
           "AbsPoint d 9 -1 / 0 8 1 ;\nAbsPoint e 9 -1 / 5 8 -1 ;\nAbsPoint f 9 -1 / 10 8 1 ;\n"
           "BCurve k1 10 -1 10x10 / * 2 { a b c } ;\nBCurve k2 10 -1 10x10 / * 2 { d e f } ;\n"
           "RuledSurf grid 12 1 10x10 10x10 0 / * k1 k2 ;\nEndModel;\n";
}

CCorviewApp *g_app = nullptr;
CMainFrame *g_frame = nullptr;
QString g_hullPath, g_largePath, g_gridPath;

void Wait(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Draws the view's picture to its end and copies it to the window.
void DrawWhole(CDIBBufferedView *v) {
    if (ViewHost *h = ViewHost::Current()) h->RemoveFromRedrawQueue(v);
    while (v->DrawNextStep()) {
    }
    v->repaint();
}

struct Session {
    CVzfDoc *doc = nullptr;
    CRenderView *view = nullptr;
};
Session g_hull, g_large;

bool OpenRender(const QString &path, Session &s) {
    if (s.view) return true;
    s.doc = g_app->OpenDocumentFile(path);
    if (!s.doc) return false;
    s.view = OpenRenderView(g_frame, s.doc, true);
    if (!s.view) return false;
    DrawWhole(s.view);
    return s.view->IsComplete();
}

void WholePicture(benchmark::State &state, Session &s) {
    for (auto _ : state) {
        s.view->RestartDrawing();
        DrawWhole(s.view);
    }
    state.counters["shaded"] = s.view->ShadedCount();
}

// One change of a point: the point's first real set (alternating), its
// dependents invalidated, the views told, and the render view's picture
// drawn again.
void RedrawAfterChange(benchmark::State &state, Session &s, const char *pointName) {
    kx_OBJ point = kx_GetObjectFromName(s.doc->Model(), pointName);
    if (!point) return state.SkipWithError("no point");
    double x0 = 0;
    kx_GetObjectReal(point, 0, &x0);
    int k = 0;
    for (auto _ : state) {
        kx_SetObjectReal(point, 0, x0 + ((++k % 2) ? 0.05 : 0.0));
        kx_InvalidateObjectAndDependencies(point);
        s.doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
        DrawWhole(s.view);
    }
    kx_SetObjectReal(point, 0, x0);
    kx_InvalidateObjectAndDependencies(point);
    state.counters["shaded"] = s.view->ShadedCount();
}

void BM_HullRenderWhole(benchmark::State &st) {
    if (!OpenRender(g_hullPath, g_hull)) return st.SkipWithError("hull did not open");
    WholePicture(st, g_hull);
}
// The copy of a finished picture to the window alone (what every picture
// pays on top of its drawing).
void BM_HullCopyToWindow(benchmark::State &st) {
    if (!OpenRender(g_hullPath, g_hull)) return st.SkipWithError("hull did not open");
    for (auto _ : st)
        g_hull.view->repaint();
}
// The re-evaluation after the change alone (no drawing).
void BM_HullEvaluateAfterOneChange(benchmark::State &st) {
    if (!OpenRender(g_hullPath, g_hull)) return st.SkipWithError("hull did not open");
    kx_OBJ point = kx_GetObjectFromName(g_hull.doc->Model(), "s2p2");
    double x0 = 0;
    kx_GetObjectReal(point, 0, &x0);
    int k = 0;
    for (auto _ : st) {
        kx_SetObjectReal(point, 0, x0 + ((++k % 2) ? 0.05 : 0.0));
        kx_InvalidateObjectAndDependencies(point);
        for (const char *n : {"hull", "hullP", "shell", "deck", "transom"})
            kx_ForceValidTable(kx_GetObjectFromName(g_hull.doc->Model(), n));
    }
    kx_SetObjectReal(point, 0, x0);
    kx_InvalidateObjectAndDependencies(point);
}
void BM_HullRenderAfterOneChange(benchmark::State &st) {
    if (!OpenRender(g_hullPath, g_hull)) return st.SkipWithError("hull did not open");
    RedrawAfterChange(st, g_hull, "s2p2");
}
void BM_LargeRenderWhole(benchmark::State &st) {
    if (!OpenRender(g_largePath, g_large)) return st.SkipWithError("large model did not open");
    WholePicture(st, g_large);
}
void BM_LargeRenderAfterOneChange(benchmark::State &st) {
    if (!OpenRender(g_largePath, g_large)) return st.SkipWithError("large model did not open");
    RedrawAfterChange(st, g_large, "a700");
}

void BM_Curvature100x100(benchmark::State &st) {
    CVzfDoc *doc = g_app->OpenDocumentFile(g_gridPath);
    if (!doc) return st.SkipWithError("grid model did not open");
    kx_OBJ grid = kx_GetObjectFromName(doc->Model(), "grid");
    kx_OBJ point = kx_GetObjectFromName(doc->Model(), "b");
    doc->ClearSelection();
    doc->AppendToSelection(grid);
    QString error;
    CSurfaceCurvature *v = OpenCurvatureView(g_frame, doc, true, &error);
    if (!v) return st.SkipWithError("no curvature view");
    v->SetCurvatureKind(2, 0);
    DrawWhole(v);
    double z0 = 0;
    kx_GetObjectReal(point, 2, &z0);
    int k = 0;
    for (auto _ : st) {
        // A changed support: the surface is evaluated again, its field
        // computed and coloured, and the legend drawn.
        kx_SetObjectReal(point, 2, z0 + ((++k % 2) ? 0.1 : 0.0));
        kx_InvalidateObjectAndDependencies(point);
        doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
        DrawWhole(v);
        DrawWhole(v->m_legend);
    }
    st.counters["nu"] = v->Nu();
    st.counters["nv"] = v->Nv();
}

BENCHMARK(BM_HullRenderWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullCopyToWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullEvaluateAfterOneChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullRenderAfterOneChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curvature100x100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRenderWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRenderAfterOneChange)->Unit(benchmark::kMillisecond);

bool WriteFile(const QString &path, const QByteArray &text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

int main(int argc, char **argv) {
    benchgl::SetViewSurfaceFormat();
    QApplication qapp(argc, argv);
    benchgl::QuietRun();
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("bench.ini"));
    if (!WriteFile(ini, "[Settings]\nHistory=no\n[Display]\nWireframeAxes=no\n")) return 1;
    g_largePath = dir.filePath(QStringLiteral("large.vz2"));
    g_gridPath = dir.filePath(QStringLiteral("grid.vz2"));
    g_hullPath = dir.filePath(QStringLiteral("workboat.vz2"));
    if (!WriteFile(g_largePath, LargeModel()) || !WriteFile(g_gridPath, GridModel()) ||
        !QFile::copy(QStringLiteral(KX_EXAMPLES_DIR "/workboat.vz2"), g_hullPath))
        return 1;
    CCorviewApp app(ini);
    app.InitCore();
    CMainFrame *frame = app.CreateMainFrame();
    frame->resize(1280, 960);
    frame->show();
    Wait(0.5);
    g_app = &app;
    g_frame = frame;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (CVzfDoc *d : app.Documents())
        d->SetModifiedFlag(false);
    frame->close();
    return app.ExitInstance();
}
