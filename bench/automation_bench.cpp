// Round-trip time of automation calls to the running modelling program on
// the example hull: a property read over the bus (Application.ActiveModel
// then Model.Name, the two calls the hydrostatics program makes first), and
// for comparison the bus's own round trip to the same program (a bare
// ping), so that what the automation layer adds per call shows. The
// offsets export of the example hull with contours (Model.ExportOffsetFile,
// the call the hydrostatics program makes to get its offsets) is timed over
// the bus and, for comparison, as the kernel's own export in this process.
#include <platform/automation.h>

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/offsets.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace pa = platform::automation;

namespace {

pa::Object g_app;
pa::Object g_hull;  // the Model object of the hull with contours
QString g_hullFile; // its file
QString g_offsets;  // where the offsets files go

void BM_ActiveModelThenName(benchmark::State &state) {
    pa::Error e;
    for (auto _ : state) {
        const pa::Object model = g_app.ObjectFrom(g_app.Get(QStringLiteral("ActiveModel"), e), e);
        benchmark::DoNotOptimize(model.Get(QStringLiteral("Name"), e));
    }
    if (e.IsSet()) state.SkipWithError(e.Text().toStdString().c_str());
    state.counters["per_call_us"] =
        benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ActiveModelThenName)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BusPing(benchmark::State &state) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(g_app.Service(), QStringLiteral("/"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    for (auto _ : state)
        benchmark::DoNotOptimize(bus.call(ping));
}
BENCHMARK(BM_BusPing)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ExportOffsetFileOverTheBus(benchmark::State &state) {
    pa::Error e;
    for (auto _ : state)
        g_hull.Call(QStringLiteral("ExportOffsetFile"), {g_offsets + QStringLiteral("/bus.OFE")}, e);
    if (e.IsSet()) state.SkipWithError(e.Text().toStdString().c_str());
}
BENCHMARK(BM_ExportOffsetFileOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportOffsetFileInProcess(benchmark::State &state) {
    kx_AccessInit(nullptr);
    kx_MODEL model = nullptr;
    if (kx_LoadModelFromFile(QFile::encodeName(g_hullFile).constData(), nullptr, &model) != 0) {
        state.SkipWithError("model not read");
        return;
    }
    const QByteArray out = QFile::encodeName(g_offsets + QStringLiteral("/kernel.OFE"));
    int rc = 0;
    for (auto _ : state)
        rc |= kx_ExportOffsetFile(model, 0, 0, 0, out.constData());
    if (rc) state.SkipWithError("export failed");
    kx_DestroyModel(model);
    kx_AccessDone();
}
BENCHMARK(BM_ExportOffsetFileInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    QCoreApplication qapp(argc, argv);
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "Run under dbus-run-session and an X server: "
                     "dbus-run-session -- xvfb-run -a %s\n",
                     argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString model = dir.filePath(QStringLiteral("workboat.vz2"));
    QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), model);
    g_hullFile = dir.filePath(QStringLiteral("contours_hull.vz2"));
    QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"), g_hullFile);
    g_offsets = dir.path();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VEZRAWIN_PATH), {model});
    if (!program.waitForStarted(5000)) return 1;

    QElapsedTimer t;
    t.start();
    pa::Error e;
    while (t.elapsed() < 20000) {
        g_app = pa::AttachRunning(QStringLiteral("Vesmar.Application"), e);
        if (!e.IsSet()) {
            g_app.Get(QStringLiteral("ActiveModel"), e);
            if (!e.IsSet()) break;
        }
        QThread::msleep(50);
    }
    if (!e.IsSet()) {
        const pa::Object models = g_app.ObjectFrom(g_app.Get(QStringLiteral("Models"), e), e);
        if (!e.IsSet()) g_hull = models.ObjectFrom(models.Call(QStringLiteral("OpenX"), {g_hullFile}, e), e);
    }
    int rc = 1;
    if (!e.IsSet()) {
        benchmark::RunSpecifiedBenchmarks();
        rc = 0;
    } else {
        std::fprintf(stderr, "The program did not answer: %s\n", e.Text().toLocal8Bit().constData());
    }
    benchmark::Shutdown();
    program.terminate();
    if (!program.waitForFinished(10000)) program.kill();
    return rc;
}
