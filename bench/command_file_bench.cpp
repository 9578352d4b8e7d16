// A command file run as "vezrawin /m FILE" runs it: every line through the
// interpreter on the open model, its result in the report. The file mixes
// the lines a hull script is made of: points created, curves created over
// them, and queries (a verb whose handler is not in the program reports
// that it is not available, which costs a line the same road). Measured:
// the time per line for 10^3, 3x10^3 and 10^4 lines, with the growth fitted
// (linear is the aim), and the latency of the command-queue file from the
// write of a line to its run.
#include "app/command_files.h"
#include "app/corview_app.h"
#include "document/doc_template.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include <platform/message_box.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>

namespace {

QTemporaryDir *g_dir = nullptr;
CCorviewApp *g_app = nullptr;

QByteArray ScriptLines(int n) {
    QByteArray t;
    for (int i = 0; i < n; ++i) {
        switch (i % 5) {
        case 0:
        case 1:
        case 2:
            t += "Create AbsPoint p" + QByteArray::number(i) + " 12 1 / " + QByteArray::number(i % 97) + " " +
                 QByteArray::number(i % 89) + " " + QByteArray::number(i % 83) + " ;\n";
            break;
        case 3:
            t += "Create BCurve c" + QByteArray::number(i) + " 10 1 8x2 / * 2 { p" +
                 QByteArray::number(i - 3) + " p" + QByteArray::number(i - 2) + " p" +
                 QByteArray::number(i - 1) + " } ;\n";
            break;
        default:
            t += (i % 10 == 4) ? "Size\n" : "KernelVersion\n";
        }
    }
    return t;
}

// Opens the model, runs the command file on it (the timed part) and
// gives back the document, still open.
CVzfDoc *RunOnModel(benchmark::State &state, const QString &model, const QString &script) {
    CVzfDoc *doc = g_app->OpenDocumentFile(model);
    CommandInterpreter &interp = ProgramInterpreter();
    interp.SetCommandPath(g_dir->path());
    state.ResumeTiming();
    const int lines = RunCommandFile(interp, {QStringLiteral("/m"), script}, g_dir->path());
    state.PauseTiming();
    benchmark::DoNotOptimize(lines);
    return doc;
}

// Closes a document without saving it.
void CloseUnsaved(CVzfDoc *doc) {
    if (!doc) return;
    doc->SetModifiedFlag(false);
    doc->OnCloseDocument();
    g_app->ModelTemplate()->RemoveDocument(doc);
    delete doc;
}

void BM_CommandFileRun(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const QString script = g_dir->filePath(QStringLiteral("script.txt"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(ScriptLines(n));
    }
    const QString model = g_dir->filePath(QStringLiteral("empty.vz2"));
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile f(model);
            f.open(QIODevice::WriteOnly);
            f.write("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nEndModel;\n");
        }
        CloseUnsaved(RunOnModel(state, model, script));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_CommandFileRun)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// Deleting a model of N points and N/2 lines over them by a command file
// ("Select *" then "Delete"): 1.5 N objects, the lines' supports among
// them. The growth is fitted:
// linear is the aim (each deleted object once set off a catch-up over the
// whole model, which made it grow with the square of the count).
void BM_CommandFileDelete(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const QString script = g_dir->filePath(QStringLiteral("delete.txt"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write("Select *\nDelete\n");
    }
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < n; ++i)
        text += "AbsPoint p" + QByteArray::number(i) + " 12 1 / " + QByteArray::number(i % 97) + " " +
                QByteArray::number(i % 89) + " " + QByteArray::number(i / 97) + " ;\n";
    for (int i = 0; i + 1 < n; i += 2)
        text += "Line l" + QByteArray::number(i) + " 10 1 / p" + QByteArray::number(i) + " p" +
                QByteArray::number(i + 1) + " ;\n";
    text += "EndModel;\n";
    const QString model = g_dir->filePath(QStringLiteral("delete.vz2"));
    {
        QFile f(model);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    for (auto _ : state) {
        state.PauseTiming();
        CVzfDoc *doc = RunOnModel(state, model, script);
        if (doc) {
            int left = 0;
            for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) ++left;
            state.counters["left"] = left;
        }
        CloseUnsaved(doc);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (n + n / 2));
    state.SetComplexityN(n);
}
BENCHMARK(BM_CommandFileDelete)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

// From the write of a line into the queue file to its run: the queue is
// looked at on its timer while the program waits for events.
void BM_QueueLatency(benchmark::State &state) {
    const QString queue = g_dir->filePath(QStringLiteral("queue.txt"));
    CommandInterpreter &interp = ProgramInterpreter();
    interp.ExecuteCommand(QStringLiteral("SetCommandFile ") + queue, true);
    QDir().mkpath(g_dir->filePath(QStringLiteral("a")));
    QDir().mkpath(g_dir->filePath(QStringLiteral("b")));
    int k = 0;
    for (auto _ : state) {
        const QString target = g_dir->filePath(k++ % 2 ? QStringLiteral("a") : QStringLiteral("b"));
        QFile f(queue);
        f.open(QIODevice::WriteOnly);
        f.write(("SetPath " + target + "\n").toUtf8());
        f.close();
        while (interp.CommandPath() != target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    interp.ExecuteCommand(QStringLiteral("SetCommandFile"), true);
}
BENCHMARK(BM_QueueLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    benchmark::Initialize(&argc, argv);
    platform::SetMessageBoxHook([](const platform::MessageRecord &) { return int(platform::IDOK); });
    QTemporaryDir dir;
    g_dir = &dir;
    CCorviewApp app(dir.filePath(QStringLiteral("bench.ini")));
    app.InitCore();
    g_app = &app;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.ExitInstance();
    return 0;
}
