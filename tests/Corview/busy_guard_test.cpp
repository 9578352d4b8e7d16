// A computation that lets events through (the IGES import under its
// progress dialog) holds the program busy: an automation call that arrives
// meanwhile (the member dispatch the bus hands its calls to) and the
// user's own commands are refused with the busy code and change nothing,
// the model stays open, and the import ends as it would have. Files the
// import is given or writes beside its file are regular files only, never
// through a link.
#include "app/program_hosts.h"
#include "automation/auto_objects.h"
#include "commands/command_table.h"
#include "dialogs/import_iges_dlg.h"
#include "document/doc_template.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"

#include "support/fixture.h"

#include <kxkernel/error_codes.h>
#include <kxkernel/iges.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pa = platform::automation;

namespace {

int CountObjects(kx_MODEL m) {
    int n = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        ++n;
    return n;
}

class BusyGuard : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        const QString model = Path(QStringLiteral("hull.vz2"));
        ASSERT_TRUE(WriteAll(model, SmallModelText()));
        doc = app->ModelTemplate()->OpenDocumentFile(model);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    // An IGES file of rows x cols bilinear patches written by the kernel.
    QString PatchFile(int rows, int cols) {
        const QString path = Path(QStringLiteral("patches.igs"));
        kx_MODEL m = kx_CreateModel("Patches", nullptr);
        SDAH list{0, nullptr};
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= cols; ++j) {
                const QByteArray r = QStringLiteral("AbsPoint p%1_%2 1 1 / %1 %2 %3 ;")
                                         .arg(i)
                                         .arg(j)
                                         .arg((i * j) % 3)
                                         .toLatin1();
                kx_CreateObjectFromSyntax(m, r.constData(), nullptr);
            }
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                const QByteArray r =
                    QStringLiteral("BSurf s%1_%2 2 1 1x1 1x1 0 / 1 1 2 { p%1_%2 p%3_%2 p%1_%4 p%3_%4 } ;")
                        .arg(i)
                        .arg(j)
                        .arg(i + 1)
                        .arg(j + 1)
                        .toLatin1();
                kx_AppendToSDAH(&list, kx_CreateObjectFromSyntax(m, r.constData(), nullptr));
            }
        IGESOutputParameters out;
        kx_InitIGESOutputParameters(&out);
        out.model = m;
        out.objects = list;
        const QByteArray name = path.toLocal8Bit();
        out.fileName = name.constData();
        out.tolerance = 1e-4;
        EXPECT_EQ(kx_WriteIGES(&out), 1);
        kx_RedimSDAH(&list, 0);
        kx_DestroyModel(m);
        return path;
    }
    CVzfDoc *doc = nullptr;
};

pa::Error Invoke(corview::automation::AutoObject &on, const char *member, pa::CallKind kind,
                 const QVariantList &args) {
    QVariant r;
    pa::Error e;
    on.Invoke(QString::fromLatin1(member), kind, args, r, e);
    return e;
}

} // namespace

TEST_F(BusyGuard, CallsAndCommandsDuringAnImportAreRefusedAsBusy) {
    const QString file = PatchFile(6, 8);
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    corview::automation::CModelAuto &automationModel = host.ModelOf(doc);
    const int objects = CountObjects(doc->Model());
    const int multBefore = kx_GetModelDivMult(doc->Model());

    // While the reader reports, the events it lets through bring a
    // client's calls and a command of the user's.
    int tries = 0;
    pa::Error close, divMult;
    bool commandRan = true;
    int commandError = 0;
    QString lineFailure;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (tries++ > 0) return;
        close = Invoke(automationModel, "closex", pa::CallKind::Method, {false});
        divMult =
            Invoke(automationModel, "divmult", pa::CallKind::PropertyPut, {QVariant::fromValue<qint16>(3)});
        CommandCall call;
        call.doc = doc;
        call.quiet = true;
        commandRan = CommandTable::Program().Run(QStringLiteral("Settings/Accurate"), call);
        commandError = call.error;
        // A line of the command queue or the Command window.
        ProgramInterpreter().ExecuteCommand(QStringLiteral("File.Close"), true, CommandSource::Queue);
        lineFailure = ProgramInterpreter().LastOutcome().failure;
    });
    CProgressDlg progress;
    ASSERT_TRUE(progress.CreateModeless(nullptr));
    during.start();
    const IgesImportResult r = RunIgesImport(*doc, file, int(kIgesSurfaceTypes), 0, &progress, true);
    during.stop();
    progress.DestroyWindow();

    ASSERT_GT(tries, 0) << "the import let no event through";
    EXPECT_EQ(close.Number, kCommandBusy) << close.Description.toStdString();
    EXPECT_TRUE(close.Description.contains(QStringLiteral("changed nothing")));
    EXPECT_EQ(divMult.Number, kCommandBusy);
    EXPECT_FALSE(commandRan);
    EXPECT_EQ(commandError, kCommandBusy);
    EXPECT_TRUE(lineFailure.contains(QStringLiteral("A computation is under way")))
        << lineFailure.toStdString();
    // The model is still open and holds what was read.
    ASSERT_EQ(programApp.Documents().size(), 1u);
    EXPECT_EQ(programApp.Documents()[0], doc);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.kept);
    EXPECT_EQ(CountObjects(doc->Model()), objects + r.made);
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), multBefore);
    // Once the dialog is gone the same calls go through.
    EXPECT_FALSE(CommandTable::Program().Busy());
    EXPECT_FALSE(
        Invoke(automationModel, "divmult", pa::CallKind::PropertyPut, {QVariant::fromValue<qint16>(3)})
            .IsSet());
    EXPECT_EQ(kx_GetModelDivMult(doc->Model()), 3);
}

// The IGES file and the log beside it, made FIFOs, links and devices: the
// import refuses what is no regular file at once (a FIFO would block the
// program for ever, /dev/zero never end) and never writes through a link.
TEST_F(BusyGuard, ImportFilesAreRegularFilesNeverLinks) {
    // A watchdog: a blocked open must fail the test, not hang the suite.
    std::atomic<bool> done{false};
    std::thread watchdog([&done] {
        for (int i = 0; i < 1200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            std::fputs("the IGES import blocked on a file that is no regular file\n", stderr);
            std::_Exit(3);
        }
    });
    const QString igs = PatchFile(2, 2);
    const int objects = CountObjects(doc->Model());
    struct Case {
        const char *what;
        std::function<QString()> make; // the IGES path to import
        bool imports;
    };
    const QString elsewhere = Path(QStringLiteral("elsewhere.txt"));
    const Case cases[] = {
        {"IGES file a FIFO",
         [&] {
             const QString p = Path(QStringLiteral("fifo.igs"));
             ::mkfifo(QFile::encodeName(p).constData(), 0600);
             return p;
         },
         false},
        {"IGES file a link to /dev/zero",
         [&] {
             const QString p = Path(QStringLiteral("zero.igs"));
             QFile::link(QStringLiteral("/dev/zero"), p);
             return p;
         },
         false},
        {"log a FIFO",
         [&] {
             const QString p = Path(QStringLiteral("logfifo.igs"));
             QFile::copy(igs, p);
             ::mkfifo(QFile::encodeName(Path(QStringLiteral("logfifo.rpt"))).constData(), 0600);
             return p;
         },
         true},
        {"log a link to a file elsewhere",
         [&] {
             const QString p = Path(QStringLiteral("loglink.igs"));
             QFile::copy(igs, p);
             WriteAll(elsewhere, "not to be overwritten\n");
             QFile::link(elsewhere, Path(QStringLiteral("loglink.rpt")));
             return p;
         },
         true},
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.make();
        CProgressDlg progress;
        ASSERT_TRUE(progress.CreateModeless(nullptr));
        const IgesImportResult r = RunIgesImport(*doc, path, int(kIgesSurfaceTypes), 0, &progress, true);
        progress.DestroyWindow();
        EXPECT_EQ(r.kept, c.imports) << r.code;
        if (!c.imports) EXPECT_NE(r.code, 0);
        // No log was written through the link or into the FIFO.
        EXPECT_TRUE(r.logPath.isEmpty()) << r.logPath.toStdString();
        made += r.made;
    }
    EXPECT_EQ(ReadAll(elsewhere), "not to be overwritten\n");
    EXPECT_EQ(CountObjects(doc->Model()), objects + made);
    done = true;
    watchdog.join();
}
