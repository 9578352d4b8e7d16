// Opens a model of 10^4 objects in the modelling program and measures, on
// the X server of the run (Xvfb with llvmpipe in CI): the open, the time to
// the first object drawn and to the first picture copied to the window, the
// whole progressive picture, the redraw after one object changed, the
// process memory with the model open, and the CPU used over 10 s of idle.
#include "app/corview_app.h"
#include "app/main_frame.h"
#include "support/gl_bench.h"

#include <platform/message_box.h>
#include "document/vzf_doc.h"
#include "views/wire_view.h"

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <sys/resource.h>

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

long RssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// 9000 points and curves (2250 quadratic curves, each through its own three
// points) and 1000 surfaces over the points of two neighbouring curves:
// 10^4 objects. The surfaces have no evaluator yet: they are skipped.
QByteArray LargeModel() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    auto pt = [](int g, int k) {
        return QByteArray("p") + QByteArray::number(g) + "_" + QByteArray::number(k);
    };
    for (int g = 0; g < 2250; ++g) {
        const double x = (g / 50) * 2.0, y = (g % 50) * 2.0;
        for (int k = 0; k < 3; ++k)
            t += "AbsPoint " + pt(g, k) + " 9 1 / " + QByteArray::number(x + k * 0.5) + " " +
                 QByteArray::number(y + (k == 1)) + " " + QByteArray::number(0.3 * k * ((g / 50) % 5)) +
                 " ;\n";
        t += "BCurve c" + QByteArray::number(g) + " 10 1 8x2 / * 2 { " + pt(g, 0) + " " + pt(g, 1) + " " +
             pt(g, 2) + " } ;\n";
    }
    for (int k = 0; k < 1000; ++k) {
        const int a = 2 * k, b = 2 * k + 1;
        t += "BSurf s" + QByteArray::number(k) + " 13 1 8x2 6x3 1 / 3 3 3\n    { " + pt(a, 0) + " " +
             pt(a, 1) + " " + pt(a, 2) + "\n      " + pt(b, 0) + " " + pt(b, 1) + " " + pt(b, 2) + " } ;\n";
    }
    t += "EndModel;\n";
    return t;
}

// Runs the event loop until done() holds, looking every millisecond.
template <class Pred> double WaitFor(const QElapsedTimer &clock, Pred done, double limitS = 600) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= limitS * 1000) loop.quit();
    });
    poll.start();
    if (!done()) loop.exec();
    return clock.nsecsElapsed() * 1e-9;
}

} // namespace

int main(int argc, char **argv) {
    benchgl::SetViewSurfaceFormat();
    QApplication qapp(argc, argv);
    benchgl::QuietRun();

    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("large.vz2"));
    {
        QFile f(model);
        if (!f.open(QIODevice::WriteOnly) || f.write(LargeModel()) < 0) return 1;
    }
    CCorviewApp app(dir.filePath(QStringLiteral("bench.ini")));
    app.InitCore();
    CMainFrame *frame = app.CreateMainFrame();
    frame->resize(1280, 960);
    frame->show();
    QElapsedTimer settle;
    settle.start();
    WaitFor(
        settle, [] { return false; }, 0.5);
    const long rssBefore = RssKb();

    QElapsedTimer clock;
    clock.start();
    CVzfDoc *doc = app.OpenDocumentFile(model);
    if (!doc) return 1;
    const double opened = clock.nsecsElapsed() * 1e-9;
    CWireView *view = frame->ActiveWireView();
    const double firstObject = WaitFor(clock, [&] { return view->DrawnCount() >= 1; });
    const double firstBlit =
        WaitFor(clock, [&] { return view->DrawnCount() >= std::max(1, view->BlitInterval()); });
    const double whole = WaitFor(clock, [&] { return view->IsComplete() && !app.IdleActive(); });
    const int drawn = view->DrawnCount();
    const long rssOpen = RssKb();

    kx_OBJ p = kx_GetObjectFromName(doc->Model(), "p1200_1");
    QElapsedTimer redraw;
    redraw.start();
    kx_SetObjectReal(p, 2, 5.0);
    kx_InvalidateObjectAndDependencies(p);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, p);
    doc->SaveUndoImage();
    const double changed = WaitFor(redraw, [&] { return view->IsComplete() && !app.IdleActive(); });

    // Idle: the event loop waits for events; nothing is pending.
    const double cpu0 = CpuSeconds();
    QElapsedTimer idle;
    idle.start();
    {
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double idleCpu = CpuSeconds() - cpu0;
    const double idleWall = idle.nsecsElapsed() * 1e-9;

    std::printf("model objects                      %d (drawn %d; surfaces have no evaluator yet)\n",
                kx_NObjects(doc->Model()), drawn);
    std::printf("open (read, backups, undo image)   %.3f s\n", opened);
    std::printf("first object drawn                 %.3f s\n", firstObject);
    std::printf("first %d objects drawn (first copy) %.3f s\n", view->BlitInterval(), firstBlit);
    std::printf("whole progressive picture          %.3f s\n", whole);
    std::printf("redraw after one object changed    %.3f s (with its undo image)\n", changed);
    std::printf("process memory (RSS)               %ld kB with the model open (%ld kB before)\n", rssOpen,
                rssBefore);
    std::printf("CPU over %.1f s of idle             %.3f s\n", idleWall, idleCpu);
    doc->SetModifiedFlag(false);
    frame->close();
    return app.ExitInstance();
}
