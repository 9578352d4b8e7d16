// A model's objects read over the session bus from the running modelling
// program: the names and colours of 10^4 points walked through the
// KXObjects enumerator (time per object, the enumerator handing out 100
// objects a call), and one EvalCurve of 10^3 parameters on a curve through
// them.
#include <platform/automation.h>

#include <QCoreApplication>
#include <QDBusObjectPath>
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

// Counts the curve as well as the points: WriteModel writes kObjects - 1 points, p0 to p9998, and
// then the curve c.
constexpr int kObjects = 10000;
pa::Object g_objects; // the KXObjects collection of the model
pa::Object g_curve;   // a curve through the first points

// Each pass asks for a new enumerator, so it starts again at the first object. An empty batch ends
// the walk, and an error ends both loops and marks the row as failed.
void BM_NamesAndColoursThroughTheEnumerator(benchmark::State &state) {
    pa::Error e;
    int64_t objects = 0;
    for (auto _ : state) {
        const pa::Object it = g_objects.ObjectFrom(g_objects.Get(QStringLiteral("_NewEnum"), e), e);
        for (;;) {
            const QVariantList batch = it.Call(QStringLiteral("Next"), {100}, e).toList();
            if (e.IsSet() || batch.isEmpty()) break;
            for (const QVariant &p : batch) {
                const pa::Object o = it.ObjectFrom(p, e);
                benchmark::DoNotOptimize(o.Get(QStringLiteral("Name"), e));
                benchmark::DoNotOptimize(o.Get(QStringLiteral("Color"), e));
                ++objects;
            }
        }
        if (e.IsSet()) break;
    }
    if (e.IsSet()) state.SkipWithError(e.Text().toStdString().c_str());
    state.counters["objects"] = static_cast<double>(objects) / static_cast<double>(state.iterations());
    // A rate inverted is time per object: 20000 objects in 2 s give 0.0001 s, or 100 us, each.
    state.counters["per_object_us"] = benchmark::Counter(
        static_cast<double>(objects), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall time, because the work is done in the other process and this one's CPU time would miss it.
BENCHMARK(BM_NamesAndColoursThroughTheEnumerator)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void BM_EvalCurveOfAThousandParameters(benchmark::State &state) {
    QVariantList ts;
    // Dividing by 999 puts both ends in: the first parameter is 0 and the last exactly 1.
    for (int i = 0; i < 1000; ++i)
        ts << i / 999.0;
    // The 1000 here has to change together with the loop count above.
    const QVariant parameters = QVariantList{QStringLiteral("R8"), QVariantList{1, 1000}, QVariant(ts)};
    pa::Error e;
    for (auto _ : state)
        benchmark::DoNotOptimize(g_curve.Call(QStringLiteral("EvalCurve"), {parameters}, e));
    if (e.IsSet()) state.SkipWithError(e.Text().toStdString().c_str());
}
BENCHMARK(BM_EvalCurveOfAThousandParameters)->Unit(benchmark::kMillisecond)->UseRealTime();

// A model of kObjects points on a spiral and one curve through 20 of them.
bool WriteModel(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nDivMult: 1\nBeginModel;\n";
    // Point 8, for example, lies at 0.080 0.500 2.000. QByteArray::number ignores the locale, so
    // the decimal mark is a point everywhere.
    for (int i = 0; i < kObjects - 1; ++i)
        text += QByteArrayLiteral("AbsPoint p") + QByteArray::number(i) + " 9 1 / " +
                QByteArray::number(i * 0.01, 'f', 3) + " " + QByteArray::number((i % 7) * 0.5, 'f', 3) + " " +
                QByteArray::number((i % 11) * 0.25, 'f', 3) + " ;\n";
    text += "BCurve c 10 1 8x2 / * 3 {";
    // Takes every 50th point, p0 to p950, so kObjects must stay above 951.
    for (int i = 0; i < 20; ++i)
        text += " p" + QByteArray::number(i * 50);
    text += " } ;\nEndModel;\n";
    // A short or failed write returns false. The file closes on return, before main starts the
    // program on it.
    return f.write(text) == text.size();
}

} // namespace

int main(int argc, char **argv) {
    // Takes the benchmark's own flags out of argv before Qt reads what is left.
    benchmark::Initialize(&argc, argv);
    QCoreApplication qapp(argc, argv);
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "Run under dbus-run-session and an X server: dbus-run-session -- xvfb-run -a %s\n",
                     argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("runtime"));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString model = dir.filePath(QStringLiteral("points.vz2"));
    if (!WriteModel(model)) return 1;
    // Starts from this process's environment so that the program inherits the same session bus and
    // display; without the bus address AttachRunning could not find it. The folders set below keep
    // its settings and data inside the temporary directory.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Declared after dir, so on each return the process is ended before its folders are removed.
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VEZRAWIN_PATH), {model});
    if (!program.waitForStarted(5000)) return 1;

    QElapsedTimer t;
    t.start();
    pa::Error e;
    pa::Object app, doc;
    // Tries every 50 ms for up to 30 s. The application may answer before its model is open, so
    // both must succeed; e keeps the outcome of the last try for the steps below.
    while (t.elapsed() < 30000) {
        app = pa::AttachRunning(QStringLiteral("Vesmar.Application"), e);
        if (!e.IsSet()) {
            doc = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
            if (!e.IsSet()) break;
        }
        QThread::msleep(50);
    }
    if (!e.IsSet()) g_objects = doc.ObjectFrom(doc.Get(QStringLiteral("KXObjects"), e), e);
    if (!e.IsSet())
        g_curve =
            g_objects.ObjectFrom(g_objects.Get(QStringLiteral("KXObject"), {QStringLiteral("c")}, e), e);
    // Stays 1 unless the rows were run.
    int rc = 1;
    if (!e.IsSet()) {
        benchmark::RunSpecifiedBenchmarks();
        rc = 0;
    } else {
        std::fprintf(stderr, "The program did not answer: %s\n", e.Text().toLocal8Bit().constData());
    }
    benchmark::Shutdown();
    program.terminate();
    // Allows 10 s for an orderly exit before the program is killed.
    if (!program.waitForFinished(10000)) program.kill();
    return rc;
}
