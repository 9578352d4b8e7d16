// The program's File, Import, IGES without a person, on the files of the
// ReadIGES rows: the options the dialog offers (the profile's entity types,
// no lightweight NURBS), the progress dialog shown (offscreen) with its
// Stop button, the read into the open model and the change registered, as
// the menu does. Each run imports into a freshly opened empty model; the
// opening, a person's pause before the command and the closing are not
// timed.
#include "app/corview_app.h"
#include "dialogs/import_iges_dlg.h"
#include "document/doc_template.h"
#include "document/vzf_doc.h"

#include <kxkernel/iges.h>
#include <kxkernel/model.h>

#include <platform/message_box.h>
#include <platform/vector_state.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

struct Program {
    QTemporaryDir dir;
    CCorviewApp *app = nullptr;
    QString model;
    Program() {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "iges_bench";
        static char *argv[] = {name, nullptr};
        // Kept to the end of the process: the kernel's and Qt's statics
        // outlive the benchmark rows.
        // As the program's: each event ends with the vector registers
        // cleared of the toolkit's painting.
        new platform::VectorClearingApplication<QApplication>(argc, argv);
        platform::ClearUpperVectorState();
        // Every question is answered with its default.
        platform::SetMessageBoxHook([](const platform::MessageRecord &) { return int(platform::IDOK); });
        app = new CCorviewApp(dir.filePath(QStringLiteral("vezrawin.ini")));
        app->InitCore();
        // In the units of the kernel rows' models (millimetres, as the
        // files): a model in metres would scale every number the import
        // writes, which the kernel rows do not.
        model = dir.filePath(QStringLiteral("empty.vz2"));
        QFile f(model);
        if (f.open(QIODevice::WriteOnly)) f.write("Vesmar 1.34 \nUnits: mm g\nBeginModel;\nEndModel;\n");
    }
};

Program &TheProgram() {
    static Program p;
    return p;
}

} // namespace

void PauseBeforeCommand();
void KernelReadOnce(benchmark::State &state, const std::string &path);

void ProgramImportIges(benchmark::State &state, const std::string &path, int items) {
    Program &program = TheProgram();
    const QString file = QString::fromStdString(path);
    for (auto _ : state) {
        state.PauseTiming();
        CVzfDoc *doc = program.app->ModelTemplate()->OpenDocumentFile(program.model);
        if (!doc) {
            state.SkipWithError("no model");
            break;
        }
        PauseBeforeCommand();
        state.ResumeTiming();
        CIGESOptDlg options(program.app->Profile());
        CProgressDlg progress(QStringLiteral("Import IGES File"));
        const bool shown = progress.CreateModeless(nullptr);
        progress.SetStatusText(file);
        const IgesImportResult r = RunIgesImport(*doc, file, options.m_typesMask, options.m_useLightweight,
                                                 shown ? &progress : nullptr, true);
        progress.DestroyWindow();
        state.PauseTiming();
        state.counters["shown"] = progress.Steps();
        state.counters["made"] = r.made;
        doc->OnCloseDocument();
        delete doc;
        if (r.code != 0 || r.made < items) {
            const std::string why = "import failed: code " + std::to_string(r.code) + ", " +
                                    std::to_string(r.made) + " objects made";
            state.SkipWithError(why.c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
}

// The kernel's read of the same file right after the toolkit has painted
// (an image filled, as a dialog's backing store is), with the registers
// cleared as the program clears them before its work: beside ReadIGES it
// shows that the painting leaves no cost behind.
void KernelReadAfterPainting(benchmark::State &state, const std::string &path) {
    TheProgram();
    QImage canvas(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.fill(Qt::white);
        platform::ClearUpperVectorState();
        KernelReadOnce(state, path);
    }
}
