// 10^3 objects created through the document's create-and-apply road (the
// selection as candidates, the type's field template, construction, the
// edit taken as it stands, history, undo image, refresh) in a model of 10^4
// objects, as a command file creates them: one command an object. Counters:
// the time per object, and the undo images written per object created
// (one per command: a creation is one command).
#include "document/doc_template.h"
#include "document/kernel_events.h"
#include "document/object_edit.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <clocale>
#include <vector>

namespace {

QByteArray LargeModel() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 10000; ++i)
        t += "AbsPoint q" + QByteArray::number(i) + " 9 1 / " + QByteArray::number(i % 100) + " " +
             QByteArray::number(i / 100) + " 0 ;\n";
    return t + "EndModel;\n";
}

void CreateThousand(benchmark::State &state) {
    const bool undo = state.range(0) != 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.vz2"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(LargeModel()) < 0) {
        state.SkipWithError("cannot write the model");
        return;
    }
    f.close();
    for (auto _ : state) {
        state.PauseTiming();
        QuietHost host;
        CVzfDocTemplate tmpl;
        tmpl.Env().host = &host;
        tmpl.Env().settings.history = false;
        tmpl.Env().settings.disableUndo = !undo;
        CVzfDoc *doc = tmpl.OpenDocumentFile(path);
        if (!doc) {
            state.SkipWithError("cannot open the model");
            return;
        }
        const int changesBefore = doc->ChangeCounter();
        kx_OBJ first = kx_GetModelFirstObj(doc->Model());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i) {
            // A point on a selected point, then nothing selected.
            doc->Selection().assign(1, first);
            doc->Editor().CreateObject(KX_TYPE_ABSPOINT);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        state.counters["us_per_object"] = seconds * 1e6 / 1000.0;
        state.counters["undo_images_per_object"] = undo ? (doc->ChangeCounter() - changesBefore) / 1000.0 : 0.0;
        state.counters["objects_in_model"] = double(kx_NObjects(doc->Model()));
        doc->OnCloseDocument();
        delete doc;
        state.ResumeTiming();
    }
}
BENCHMARK(CreateThousand)->Arg(1)->Arg(0)->ArgName("undo")->Iterations(1)->Unit(benchmark::kMillisecond);

// Edit/Delete Selection Set's deletion of every object of a model of
// points with a curve through every hundredth three, selected in model order:
// one pass in reverse model order, so the time grows with the count.
void DeleteAll(benchmark::State &state) {
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("del.vz2"));
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < n; ++i)
        t += "AbsPoint q" + QByteArray::number(i) + " 9 1 / " + QByteArray::number(i) + " 0 0 ;\n";
    for (int i = 0; i + 3 < n; i += 100)
        t += "BCurve c" + QByteArray::number(i) + " 10 1 8x2 / * 2 { q" + QByteArray::number(i) + " q" +
             QByteArray::number(i + 1) + " q" + QByteArray::number(i + 2) + " } ;\n";
    t += "EndModel;\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(t) < 0) return state.SkipWithError("cannot write");
    f.close();
    for (auto _ : state) {
        state.PauseTiming();
        QuietHost host;
        CVzfDocTemplate tmpl;
        tmpl.Env().host = &host;
        tmpl.Env().settings.history = false;
        tmpl.Env().settings.disableUndo = true;
        CVzfDoc *doc = tmpl.OpenDocumentFile(path);
        if (!doc) return state.SkipWithError("cannot open");
        // Supports first, as a selection in model order gives them.
        std::vector<kx_OBJ> all;
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) all.push_back(o);
        state.ResumeTiming();
        const int deleted = doc->Editor().DeleteObjects(all);
        state.PauseTiming();
        state.counters["deleted"] = deleted;
        doc->OnCloseDocument();
        delete doc;
        state.ResumeTiming();
    }
}
BENCHMARK(DeleteAll)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    kx_AccessInit(nullptr);
    InstallKernelCallbacks(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kx_AccessDone();
    return 0;
}
