// Picking and dragging in the wireframe view of the modelling program, on
// the X server of the run (Xvfb with llvmpipe in CI), through the same mouse
// events a user sends: one pick (press to selected object), one window
// selection over the whole view, and one drag step (mouse move to the
// redrawn picture with every dependent evaluated again). On the example work
// boat (a station point: the lofted hull, its mirror, shell, deck, transom,
// stations, waterlines and buttocks follow) and on a model of 10^4 objects.
#include "app/corview_app.h"
#include "app/main_frame.h"
#include "document/program_settings.h"
#include "document/vzf_doc.h"
#include "views/view_host.h"
#include "views/wire_view.h"

#include "support/gl_bench.h"

#include <platform/message_box.h>
#include <platform/vector_state.h>

#include <benchmark/benchmark.h>
#include <kxkernel/kxkernel.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <memory>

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

void Wait(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

struct Session {
    CWireView *view = nullptr;
    CVzfDoc *doc = nullptr;
    kx_OBJ point = nullptr;
    QPoint at;
};

Session g_hull, g_large;

// As a user pausing before the click: the screen forms the picks are
// answered from are captured in idle time after a change.
void WaitPickForms(CWireView *v) {
    QElapsedTimer clock;
    clock.start();
    while (!v->PickFormsReady() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QPoint ClientOf(CWireView *v, kx_OBJ o) {
    double p[3], w[3];
    kx_EvalPoint(o, p);
    v->Project(p, w);
    const double s = v->devicePixelRatioF();
    return QPoint(int(w[0] / s + 0.5), int((v->PictureSize().height() - w[1]) / s + 0.5));
}

void Send(CWireView *v, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), v->mapToGlobal(QPointF(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(v, &e);
}

void Pick(benchmark::State &state, Session &s) {
    for (auto _ : state) {
        Send(s.view, QEvent::MouseButtonPress, s.at, Qt::LeftButton);
        Send(s.view, QEvent::MouseButtonRelease, s.at, Qt::NoButton);
        if (s.doc->Selection().size() != 1) state.SkipWithError("nothing picked");
        // A second press on the selected point would start a drag: the
        // selection is cleared, the views told and the picture shown
        // outside the timing, as before a user's next click.
        state.PauseTiming();
        s.doc->ClearSelection();
        s.doc->RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void WindowSelect(benchmark::State &state, Session &s) {
    const QPoint a(2, 2), b(s.view->width() - 3, s.view->height() - 3);
    for (auto _ : state) {
        // The views are told of the cleared selection (and draw it) before
        // the window is drawn: each run selects every object anew.
        state.PauseTiming();
        s.doc->ClearSelection();
        s.doc->RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        Send(s.view, QEvent::MouseButtonPress, a, Qt::LeftButton);
        Send(s.view, QEvent::MouseMove, b, Qt::LeftButton);
        Send(s.view, QEvent::MouseButtonRelease, b, Qt::NoButton);
        benchmark::DoNotOptimize(s.doc->Selection().size());
    }
    state.counters["selected"] = double(s.doc->Selection().size());
    s.doc->ClearSelection();
}

// The window selection's own work over the whole view, without the redraw
// of the selection that follows it: the objects the window meets, then
// those that reach out of it taken away (a window drawn to the right).
void WindowQuery(benchmark::State &state, Session &s) {
    const QPoint a(2, 2), b(s.view->width() - 3, s.view->height() - 3);
    const double cx = (a.x() + b.x()) / 2.0, cy = (a.y() + b.y()) / 2.0, w = b.x() - a.x(), h = b.y() - a.y();
    const int n = kx_NObjects(s.doc->Model());
    HandleList hits;
    for (auto _ : state) {
        s.view->PickObjects(QPointF(cx, cy), w, h, n + 1, hits);
        s.view->RemoveObjectsCrossingRing(hits, cx, cy, w, h);
        benchmark::DoNotOptimize(hits.size());
    }
    state.counters["enclosed"] = double(hits.size());
}

void DragStep(benchmark::State &state, Session &s) {
    s.doc->ClearSelection();
    s.doc->AppendToSelection(s.point);
    s.at = ClientOf(s.view, s.point); // where the last run left it
    Send(s.view, QEvent::MouseButtonPress, s.at, Qt::LeftButton);
    if (!s.view->IsDragging()) {
        state.SkipWithError("no drag");
        return;
    }
    int k = 0;
    for (auto _ : state) {
        ++k;
        const QPoint to = s.at + QPoint(k % 2 ? 6 : -6, k % 3);
        Send(s.view, QEvent::MouseMove, to, Qt::LeftButton);
        s.view->repaint(); // the picture copied to the window
    }
    Send(s.view, QEvent::MouseButtonRelease, s.at, Qt::NoButton);
    s.doc->ClearSelection();
}

void BM_HullPick(benchmark::State &st) { Pick(st, g_hull); }
void BM_HullWindowSelect(benchmark::State &st) { WindowSelect(st, g_hull); }
void BM_HullDragStationPoint(benchmark::State &st) { DragStep(st, g_hull); }
bool OpenLarge();
void BM_LargePick(benchmark::State &st) {
    if (!OpenLarge()) return st.SkipWithError("large model did not open");
    Pick(st, g_large);
}
void BM_LargeWindowSelect(benchmark::State &st) {
    if (!OpenLarge()) return st.SkipWithError("large model did not open");
    WindowSelect(st, g_large);
}
void BM_LargeWindowQuery(benchmark::State &st) {
    if (!OpenLarge()) return st.SkipWithError("large model did not open");
    WindowQuery(st, g_large);
}
// The capture of the screen forms of the whole view after a change (made
// in idle time, a thousand objects at a time).
void BM_LargeCaptureForms(benchmark::State &st) {
    if (!OpenLarge()) return st.SkipWithError("large model did not open");
    for (auto _ : st) {
        g_large.view->ForgetPickForms();
        if (!g_large.view->CapturePickForms()) st.SkipWithError("no forms");
    }
}
void BM_LargeDragPoint(benchmark::State &st) {
    if (!OpenLarge()) return st.SkipWithError("large model did not open");
    DragStep(st, g_large);
}
// The large model seen from above at an angle and zoomed in on the picked
// point, so that it is the only point under the cursor: the pick pass still
// goes over all 10^4 objects, but no choice of objects opens (the model's
// own camera looks along x, where many objects overlap).
void BM_LargePickZoomed(benchmark::State &st) {
    if (!OpenLarge()) return st.SkipWithError("large model did not open");
    Session &s = g_large;
    double p[3];
    kx_EvalPoint(s.point, p);
    const double lo[3] = {p[0] - 3, p[1] - 3, p[2] - 3}, hi[3] = {p[0] + 3, p[1] + 3, p[2] + 3};
    s.view->Cam().lat = 30;
    s.view->Cam().lon = 25;
    s.view->ZoomToBox(lo, hi);
    s.view->RedrawNow();
    WaitPickForms(s.view);
    s.doc->ClearSelection();
    s.at = ClientOf(s.view, s.point);
    Pick(st, s);
}
// The first click after the model or the camera changed, before the screen
// forms are captured again: the selection pass over the objects near the
// cursor (the zoomed view).
void BM_LargePickAfterChange(benchmark::State &st) {
    if (!OpenLarge()) return st.SkipWithError("large model did not open");
    Session &s = g_large;
    for (auto _ : st) {
        s.view->ForgetPickForms();
        Send(s.view, QEvent::MouseButtonPress, s.at, Qt::LeftButton);
        Send(s.view, QEvent::MouseButtonRelease, s.at, Qt::NoButton);
        if (s.doc->Selection().size() != 1) st.SkipWithError("nothing picked");
        s.doc->ClearSelection();
    }
}
// The whole picture of the large model drawn again (nothing selected), from
// the kept drawn forms and, for comparison, vertex by vertex.
// With bezier off, curves are drawn as the polylines of their tables (the
// Bezier segments depend on the camera and are drawn vertex by vertex).
void Redraw(benchmark::State &st, bool forms, bool bezier = true) {
    if (!OpenLarge()) return st.SkipWithError("large model did not open");
    Session &s = g_large;
    ProgramSettings &settings = ViewHost::Current()->ChangeableSettings();
    const bool wasBezier = settings.drawBezier;
    settings.drawBezier = bezier;
    s.doc->ClearSelection();
    s.doc->RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
    QCoreApplication::processEvents();
    s.view->SetKeepDrawnForms(forms);
    s.view->RedrawNow();
    for (auto _ : st)
        s.view->RedrawNow();
    s.view->SetKeepDrawnForms(true);
    settings.drawBezier = wasBezier;
    st.counters["drawn"] = s.view->DrawnCount();
}
void BM_LargeRedraw(benchmark::State &st) { Redraw(st, true); }
void BM_LargeRedrawVertexByVertex(benchmark::State &st) { Redraw(st, false); }
void BM_LargeRedrawPolylines(benchmark::State &st) { Redraw(st, true, false); }
void BM_LargeRedrawPolylinesVertexByVertex(benchmark::State &st) { Redraw(st, false, false); }
BENCHMARK(BM_HullPick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullWindowSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullDragStationPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeWindowSelect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LargeWindowQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeCaptureForms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeDragPoint)->Unit(benchmark::kMillisecond);
// Before the zoomed rows: the model's own view, every object on the screen.
BENCHMARK(BM_LargeRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRedrawVertexByVertex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRedrawPolylines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRedrawPolylinesVertexByVertex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePickZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePickAfterChange)->Unit(benchmark::kMillisecond);

bool Open(CCorviewApp &app, CMainFrame *frame, const QString &path, const char *point, Session &s) {
    s.doc = app.OpenDocumentFile(path);
    if (!s.doc) return false;
    s.view = frame->ActiveWireView();
    if (!s.view) return false;
    s.view->m_snaps.on = {0, 0, 0, 0, 0, 0};
    QElapsedTimer clock;
    clock.start();
    while (!(s.view->IsComplete() && !app.IdleActive()) && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    WaitPickForms(s.view);
    s.point = kx_GetObjectFromName(s.doc->Model(), point);
    if (!s.point) return false;
    s.at = ClientOf(s.view, s.point);
    return true;
}

CCorviewApp *g_app = nullptr;
CMainFrame *g_frame = nullptr;
QString g_largePath;

// The large model is opened after the hull's runs, so each model's view is
// the one shown while it is measured.
bool OpenLarge() {
    if (g_large.doc) return true;
    if (!Open(*g_app, g_frame, g_largePath, "p1200_1", g_large)) return false;
    std::printf("large model objects: %d\n", kx_NObjects(g_large.doc->Model()));
    return true;
}

} // namespace

int main(int argc, char **argv) {
    benchgl::SetViewSurfaceFormat();
    platform::VectorClearingApplication<QApplication> qapp(argc, argv);
    platform::ClearUpperVectorState();
    benchgl::QuietRun();
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("bench.ini"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write("[Settings]\nPromptAfterDrag=no\nHistory=no\n[Display]\nWireframeAxes=no\n") < 0)
            return 1;
    }
    const QString large = dir.filePath(QStringLiteral("large.vz2"));
    {
        QFile f(large);
        if (!f.open(QIODevice::WriteOnly) || f.write(LargeModel()) < 0) return 1;
    }
    const QString hull = dir.filePath(QStringLiteral("workboat.vz2"));
    if (!QFile::copy(QStringLiteral(KX_EXAMPLES_DIR "/workboat.vz2"), hull)) return 1;
    CCorviewApp app(ini);
    app.InitCore();
    CMainFrame *frame = app.CreateMainFrame();
    frame->resize(1280, 960);
    frame->show();
    Wait(0.5);
    g_app = &app;
    g_frame = frame;
    g_largePath = large;
    if (!Open(app, frame, hull, "s2p2", g_hull)) return 1;
    // Where points overlap on screen (the large model) the click opens the
    // choice of objects: the first line is taken, as a user would.
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dlg->accept();
    });
    chooser.start(0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_hull.doc->SetModifiedFlag(false);
    if (g_large.doc) g_large.doc->SetModifiedFlag(false);
    frame->close();
    return app.ExitInstance();
}
