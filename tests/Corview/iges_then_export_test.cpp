// Every 3-D export right after File/Import/IGES, by every road: the tables
// of what the IGES reader makes are owed until something asks for them, so
// each writer is the first to ask, and must get them through the kernel's
// getters. The exports come from the program's own tables: each
// File/Export 3D command of the command table, each File.Export3D.<format>
// or File.Export.<format> verb of the verb table, and the Model members
// Export<format>File, Export3D<format>File and ExportOffsetFile (the
// offsets). Each case is a fresh empty model, the IGES file imported by the
// menu (the one road to it), then the export by one road: the menu command,
// a command file, or over the session bus (the member, else the verb
// through Application.Command). The files are read back by their outside
// readers: ezdxf, OpenCASCADE, admesh, meshio and Coin. A wireframe and a
// shaded picture of each import are looked at as well.
#include "app/main_frame.h"
#include "app/program_hosts.h"
#include "app/command_files.h"
#include "automation/auto_objects.h"
#include "commands/command_table.h"
#include "dialogs/import_iges_dlg.h"
#include "document/export_writers.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "language/verb_table.h"
#include "views/render_view.h"
#include "views/wire_view.h"

#include "support/fixture.h"
#include "support/menu_driver.h"
#ifdef IGES_EXPORT_HAVE_OCCT
#include "support/occt_read_c.h"
#endif

#include <kxkernel/kxkernel.h>
#include <platform/automation.h>
#include <platform/file_dialog.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace pa = platform::automation;

// The case under way, told on standard error when the program dies in it.
char g_case[512];
void SayCaseAndDie(int sig) {
    const char head[] = "\n*** the program died in the case: ";
    (void)!write(2, head, sizeof head - 1);
    (void)!write(2, g_case, strlen(g_case));
    (void)!write(2, "\n", 1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The IGES files: B-spline curves, lines and arcs; B-spline surfaces (as
// the kernel's own surfaces and as lightweight NURBS); trimmed B-spline
// surfaces (one with a hole); offset curves.
struct Fixture {
    const char *name;
    const char *file;
    bool lightweight;
    int type;  // the type of what the import shows (surfaces, or curves when none)
    int count; // and how many of them
};
const Fixture kFixtures[] = {
    {"curves", "curves.igs", false, KX_TYPE_NURBCURVE, 4},
    {"B-spline surfaces", "surfaces.igs", false, KX_TYPE_NURBSURF, 5},
    {"B-spline surfaces as lightweight NURBS", "surfaces.igs", true, KX_TYPE_LTNURBSURF, 5},
    {"trimmed surfaces", "trimmed.igs", false, KX_TYPE_TRIMSURF, 2},
    {"offset curves", "offset_curves.igs", false, KX_TYPE_PROCCURVE, 4},
};

// An export the program offers and its roads.
struct Format {
    QString name;      // DXF, IGES, ...
    QString menuPath;  // the File/Export 3D or File/Save Offsets item, or empty
    QString verb;      // the verb of the command language, or empty
    QString verbWords; // the words after the file name
    QString member;    // the Model member, or empty
    bool offsets = false; // written from the offsets view
};

// What one road of one case answered.
struct Answer {
    bool ok = false;
    QString words; // the failure's words
};

// The one road to an IGES import is the menu; its options are every
// entity type (lightweight NURBS as the fixture asks, ticked in the dialog).
const char kIni[] = "[Settings]\nSaveDialogs=yes\nWholeModelOutput=yes\n"
                    "[Display]\nIgesTypesToKeep=1048575\nWireframeAxes=no\n";

class IgesThenExport : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        struct sigaction sa {};
        sa.sa_handler = SayCaseAndDie;
        for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) sigaction(s, &sa, nullptr);
        StartApp(QString::fromLatin1(kIni));
        frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        // The STL export leaves its report in the current folder.
        startFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        QDir::setCurrent(startFolder);
        platform::SetFileDialogHook({});
        CloseModel();
        CorviewFixture::TearDown();
    }
    void CloseModel() {
        if (!doc) return;
        frame->CloseDocument(doc);
        doc = nullptr;
        QCoreApplication::processEvents();
    }
    void WaitIdle() {
        QElapsedTimer t;
        t.start();
        while (app->IdleActive() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }
    // A fresh empty model in a folder of its own, then File/Import/IGES of
    // the fixture; false when the import made nothing.
    bool OpenAndImport(const QString &caseFolder, const Fixture &f) {
        CloseModel();
        folder = dir.filePath(caseFolder);
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/empty.vz2");
        WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nEndModel;\n");
        doc = app->OpenDocumentFile(path);
        if (!doc) return false;
        interp.SetCommandPath(folder);
        // A copy beside the model: the import writes its log beside the file.
        const QString igs = folder + QLatin1Char('/') + QLatin1String(f.file);
        QFile::remove(igs);
        if (!QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/tests/data/iges/") + QLatin1String(f.file), igs))
            return false;
        platform::SetFileDialogHook([igs](const QString &, const QString &) { return igs; });
        QAction *item = MenuItem(frame->menuBar(), QStringLiteral("File/Import/IGES"));
        if (!item) return false;
        {
            // OK on the options (lightweight NURBS ticked when asked for).
            QTimer options;
            QObject::connect(&options, &QTimer::timeout, [&f] {
                if (auto *d = qobject_cast<CIGESOptDlg *>(QApplication::activeModalWidget())) {
                    d->LightweightBox()->setChecked(f.lightweight);
                    d->accept();
                } else if (auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    QMetaObject::invokeMethod(other, "accept");
                }
            });
            options.start(0);
            item->trigger();
        }
        platform::SetFileDialogHook({});
        surfaces.clear();
        shown.clear();
        curves = untrimmed = 0;
        types.clear();
        for (kx_OBJ o : DocExport::ScopeObjects(*doc, 0)) {
            ++types[kx_GetObjectType(o)];
            if (kx_GetObjectClass(o) == KX_CLASS_SURFACE) {
                surfaces << QString::fromLatin1(kx_GetObjectName(o));
                untrimmed += kx_GetObjectType(o) != KX_TYPE_TRIMSURF;
            }
            if (kx_GetObjectClass(o) == KX_CLASS_CURVE) {
                ++curves;
                shown << QString::fromLatin1(kx_GetObjectName(o));
            }
        }
        return curves + surfaces.size() > 0;
    }

    // The formats of the program's tables.
    std::vector<Format> Formats() {
        std::map<QString, Format> byName;
        // The offsets layouts of File/Save Offsets are the verb
        // File.Export3D.OFE's kinds 1 to 3 (its usage text says so).
        QStringList layouts;
        for (const CommandRow &row : CommandTable::Program().Rows()) {
            const QString name = QString::fromLatin1(row.name);
            const bool offsets = name.startsWith(QStringLiteral("File/Save Offsets/"));
            if (!name.startsWith(QStringLiteral("File/Export 3D/")) && !offsets) continue;
            const QString format = name.section(QLatin1Char('/'), 2).section(QLatin1Char(' '), 0, 0);
            byName[format].name = format;
            byName[format].menuPath = name;
            byName[format].offsets = offsets;
            if (offsets) layouts << format;
        }
        for (int n = 1; n <= kVerbCount; ++n)
            if (const VerbRow *v = VerbByNumber(n)) {
                const QString verb = QString::fromLatin1(v->name).remove(QLatin1Char('~'));
                if (!verb.startsWith(QStringLiteral("File.Export3D.")) && !verb.startsWith(QStringLiteral("File.Export.")))
                    continue;
                const QString format = verb.section(QLatin1Char('.'), 2);
                byName[format].name = format;
                byName[format].verb = verb;
            }
        const QString ofe = QStringLiteral("File.Export3D.OFE");
        const QString usage = QString::fromLatin1(VerbByNumber(LookupCommand("File.Export3D.OFE", nullptr, nullptr))->usage);
        for (const QString &layout : layouts) {
            const QRegularExpressionMatch kind =
                QRegularExpression(QStringLiteral("kind = ([0-9]), ") + layout).match(usage);
            EXPECT_TRUE(kind.hasMatch()) << layout.toStdString();
            byName[layout].verb = ofe;
            byName[layout].verbWords = QStringLiteral(" 0 ") + kind.captured(1);
        }
        // The 3-D DXF file of the command language is DXFout of the
        // selection (surfaces as meshes here; the menu writes them as wires).
        if (byName.count(QStringLiteral("DXF")) && byName[QStringLiteral("DXF")].verb.isEmpty() &&
            LookupCommand("DXFout", nullptr, nullptr) > 0) {
            byName[QStringLiteral("DXF")].verb = QStringLiteral("DXFout");
            byName[QStringLiteral("DXF")].verbWords = QStringLiteral(" 0 1 0");
        }
        // The OFE layout is also the Model member ExportOffsetFile.
        if (byName.count(QStringLiteral("OFE"))) byName[QStringLiteral("OFE")].member = QStringLiteral("ExportOffsetFile");
        CProgramAutomationApp programApp(*app);
        corview::automation::AutomationHost host(programApp);
        WriteAll(Path(QStringLiteral("probe.vz2")), "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nEndModel;\n");
        CVzfDoc *probe = app->OpenDocumentFile(Path(QStringLiteral("probe.vz2")));
        for (auto &[name, f] : byName) {
            if (!probe) break;
            corview::automation::CModelAuto model(host, probe);
            for (const QString &m : {QStringLiteral("Export%1File").arg(name), QStringLiteral("Export3D%1File").arg(name)})
                if (model.Lookup(m.toLower()) != 0) f.member = m;
        }
        if (probe) frame->CloseDocument(probe);
        QCoreApplication::processEvents();
        std::vector<Format> out;
        for (auto &[name, f] : byName) out.push_back(f);
        return out;
    }

    // The menu: the item triggered with OK on its dialogs; the words are
    // those of the message boxes it showed.
    Answer ByMenu(const Format &f, const QString &file) {
        Answer a;
        QAction *item = MenuItem(frame->menuBar(), f.menuPath);
        if (!item) {
            a.words = QStringLiteral("no menu item ") + f.menuPath;
            return a;
        }
        if (!item->isEnabled()) {
            a.words = QStringLiteral("(the item is greyed)");
            return a;
        }
        messages.clear();
        platform::SetFileDialogHook([file](const QString &, const QString &) { return file; });
        {
            AcceptDialogs accept;
            item->trigger();
        }
        platform::SetFileDialogHook({});
        a.ok = QFileInfo(file).size() > 0;
        a.words = MessageTexts().join(QLatin1Char('|'));
        return a;
    }

    // The selection some verbs and members write (the visible objects
    // otherwise).
    QString SelectionFor(const Format &f) const {
        if (f.verb == QStringLiteral("DXFout")) return (shown + surfaces).join(QLatin1Char(' '));
        if (f.name == QStringLiteral("OBJ")) return surfaces.value(0);
        if (f.name == QStringLiteral("STEP") || f.name == QStringLiteral("PLX")) return surfaces.join(QLatin1Char(' '));
        return {};
    }
    QString VerbLine(const Format &f, const QString &file) const {
        QString line = f.verb + QStringLiteral(" \"") + file + QLatin1Char('"') + f.verbWords;
        if (f.name == QStringLiteral("STL")) line += QStringLiteral(" 1");
        return line;
    }

    // A command file of the selection and the verb, run as "/m" runs it.
    Answer ByCommandFile(const Format &f, const QString &file) {
        Answer a;
        const QString select = SelectionFor(f);
        QByteArray lines;
        if (!select.isEmpty()) lines += "Select " + select.toLatin1() + "\n";
        lines += VerbLine(f, file).toLatin1() + "\n";
        if (!select.isEmpty()) lines += "Select\n";
        const QString job = folder + QStringLiteral("/job.txt");
        WriteAll(job, lines);
        int status = -1;
        RunCommandFile(interp, {QStringLiteral("/m"), job}, folder, {}, {}, &status);
        const QString report = QString::fromLatin1(ReadAll(CommandFileReportPath(folder)));
        // The report's lines under the verb's line: its error or failure.
        const qsizetype at = report.indexOf(VerbLine(f, file));
        QStringList words;
        if (at >= 0)
            for (const QString &l : report.mid(at).split(QLatin1Char('\n')).mid(1)) {
                if (!l.startsWith(QStringLiteral("   "))) break;
                words << l.trimmed();
            }
        a.words = words.join(QLatin1Char('|'));
        a.ok = status == kCommandFileAllRan && QFileInfo(file).size() > 0;
        return a;
    }

    // Over the session bus: the program's automation host on this
    // process's bus connection, a client on a connection of its own in a
    // thread of its own (the calls block it while this thread serves them).
    Answer ByBus(const Format &f, const QString &file) {
        Answer a;
        // The program's own answers to its message boxes during a call:
        // their texts go to the caller.
        platform::SetMessageBoxHook({});
        std::atomic<bool> done{false};
        QStringList refusals;
        std::thread client([&] {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
            pa::Error e;
            pa::Object application = pa::AttachRunning(bus, QStringLiteral("Vesmar.Application"), e);
            pa::Object model;
            if (!e.IsSet()) model = application.ObjectFrom(application.Get(QStringLiteral("ActiveModel"), e), e);
            const QString select = SelectionFor(f);
            if (!e.IsSet() && !select.isEmpty())
                application.Call(QStringLiteral("Command"), {QStringLiteral("Select ") + select}, e);
            if (!e.IsSet()) {
                if (!f.member.isEmpty()) {
                    QVariantList args{file};
                    if (f.member == QStringLiteral("Export3DDXFFile"))
                        args << QVariant::fromValue<qint16>(0) << true << false << QVariant::fromValue<qint16>(0)
                             << QVariant::fromValue<qint16>(0);
                    if (f.member == QStringLiteral("ExportPLXFile"))
                        args << 1.0 << 0.0 << 0.0 << QVariant::fromValue<qint16>(0) << QVariant::fromValue<qint16>(2);
                    model.Call(f.member, args, e);
                } else {
                    const QVariant code = application.Call(QStringLiteral("Command"), {VerbLine(f, file)}, e);
                    if (!e.IsSet() && code.toInt() != 0)
                        e = {code.toInt(), QStringLiteral("(code %1, no words)").arg(code.toInt())};
                }
            }
            if (e.IsSet()) refusals << e.Description;
            pa::Error ignored;
            if (!select.isEmpty()) application.Call(QStringLiteral("Command"), {QStringLiteral("Select")}, ignored);
            QDBusConnection::disconnectFromBus(QStringLiteral("client"));
            done = true;
        });
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 300000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        platform::SetMessageBoxHook([this](const platform::MessageRecord &r) {
            messages.push_back(r);
            return answer;
        });
        if (!done) {
            a.words = QStringLiteral("the bus call did not come back");
            client.detach();
            return a;
        }
        client.join();
        a.words = refusals.join(QLatin1Char('|'));
        a.ok = a.words.isEmpty() && QFileInfo(file).size() > 0;
        return a;
    }

    // The outside reader's verdict on a written file: empty when it holds
    // what it should, else what is wrong.
    QString ReadBack(const Format &f, const QString &file) {
        const int nSurfaces = int(surfaces.size());
        auto python = [](const QString &script, const QString &path, QString *out) {
            QProcess p;
            p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
            if (!p.waitForFinished(120000)) return false;
            *out = QString::fromLatin1(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
            return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        QString out;
        if (f.name == QStringLiteral("DXF")) {
            // Every object is one entity at least; each surface a mesh.
            if (!python(QStringLiteral("import sys, ezdxf\nd = ezdxf.readfile(sys.argv[1])\nm = d.modelspace()\n"
                                       "print(len(m), sum(1 for e in m if e.dxftype() in ('POLYLINE', 'MESH') and "
                                       "(e.dxftype() == 'MESH' or e.is_poly_face_mesh or e.is_polygon_mesh)))"),
                        file, &out))
                return QStringLiteral("ezdxf refused it: ") + out.right(300);
            const QStringList n = out.split(QLatin1Char(' '));
            if (n.value(0).toInt() < curves + nSurfaces)
                return QStringLiteral("ezdxf read %1 entities of %2 objects").arg(n.value(0)).arg(curves + nSurfaces);
            return {};
        }
        if (f.name == QStringLiteral("IGES") || f.name == QStringLiteral("STEP")) {
#ifdef IGES_EXPORT_HAVE_OCCT
            const OcctCounts c = f.name == QStringLiteral("IGES") ? OcctReadIges(file.toStdString())
                                                                   : OcctReadStep(file.toStdString());
            if (!c.read) return QStringLiteral("OpenCASCADE refused it");
            // STEP takes the untrimmed surfaces only, and says so; a file
            // without a face or an edge holds nothing.
            const int faces = f.name == QStringLiteral("STEP") ? untrimmed : nSurfaces;
            if (c.faces < faces || c.faces + c.edges == 0)
                return QStringLiteral("OpenCASCADE read %1 faces and %2 edges; %3 surfaces went in")
                    .arg(c.faces)
                    .arg(c.edges)
                    .arg(faces);
            if (f.name == QStringLiteral("IGES") && c.edges < curves)
                return QStringLiteral("OpenCASCADE read %1 edges of %2 curves").arg(c.edges).arg(curves);
#endif
            return {};
        }
        if (f.name == QStringLiteral("STL")) {
            QProcess p;
            p.start(QStringLiteral("admesh"), {file});
            if (!p.waitForFinished(120000) || p.exitCode() != 0) return QStringLiteral("admesh refused it");
            static const QRegularExpression facets(QStringLiteral("Number of facets\\s*:\\s*([0-9]+)"));
            const auto m = facets.match(QString::fromLatin1(p.readAllStandardOutput()));
            if (!m.hasMatch() || m.captured(1).toInt() < 2 * nSurfaces)
                return QStringLiteral("admesh read %1 facets of %2 surfaces").arg(m.captured(1)).arg(nSurfaces);
            return {};
        }
        if (f.name == QStringLiteral("OBJ")) {
            if (!python(QStringLiteral("import sys, meshio\nm = meshio.read(sys.argv[1], file_format='obj')\n"
                                       "print(len(m.points), sum(len(c.data) for c in m.cells))"),
                        file, &out))
                return QStringLiteral("meshio refused it: ") + out.right(300);
            if (out.section(QLatin1Char(' '), 1).toInt() < 1) return QStringLiteral("meshio read no faces: ") + out;
            return {};
        }
        if (f.name == QStringLiteral("VRML")) {
#ifdef VRML_FACES_PATH
            QProcess coin;
            coin.start(QStringLiteral(VRML_FACES_PATH), {file});
            if (!coin.waitForFinished(120000) || coin.exitCode() != 0) return QStringLiteral("Coin refused it");
            const QStringList got = QString::fromLatin1(coin.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
            if (got.value(0).toInt() != nSurfaces || (nSurfaces && got.value(1).toInt() < 1))
                return QStringLiteral("Coin read %1 face sets, %2 faces, of %3 surfaces")
                    .arg(got.value(0), got.value(1))
                    .arg(nSurfaces);
#endif
            return {};
        }
        return {};
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    QString folder;
    QString startFolder;
    QStringList surfaces; // the visible surfaces the import made
    QStringList shown;    // and its visible curves' names
    int curves = 0;       // and its visible curves
    int untrimmed = 0;    // the surfaces that are not trimmed
    std::map<int, int> types; // the count of each type of the visible objects
    CommandInterpreter interp;
};

// The rule, once: no export right after an IGES import crashes; each
// answers success with a file that its outside reader reads, holding the
// objects it should, or a failure in words and no file.
TEST_F(IgesThenExport, EveryExportByEveryRoadRightAfterAnImport) {
    const std::vector<Format> formats = Formats();
    ASSERT_FALSE(formats.empty());
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    QString why;
    ASSERT_TRUE(host.Start(&why)) << why.toStdString();
    QStringList broken;
    int cases = 0, written = 0, refused = 0;
    int n = 0;
    for (const Fixture &fx : kFixtures)
        for (const Format &f : formats) {
            struct Road {
                const char *name;
                std::function<Answer(const QString &)> run;
            };
            std::vector<Road> roads;
            if (!f.menuPath.isEmpty()) roads.push_back({"menu", [&](const QString &file) { return ByMenu(f, file); }});
            if (!f.verb.isEmpty())
                roads.push_back({"command file", [&](const QString &file) { return ByCommandFile(f, file); }});
            if (!f.member.isEmpty() || !f.verb.isEmpty())
                roads.push_back({"bus", [&](const QString &file) { return ByBus(f, file); }});
            for (const Road &r : roads) {
                const QString name = QStringLiteral("%1, then %2 by the %3").arg(QLatin1String(fx.name), f.name,
                                                                                QLatin1String(r.name));
                std::snprintf(g_case, sizeof g_case, "%s", name.toLocal8Bit().constData());
                ++cases;
                if (!OpenAndImport(QString::number(++n), fx)) {
                    broken << name + QStringLiteral(": the import made nothing");
                    continue;
                }
                const QString file = folder + QStringLiteral("/out.") + f.name.toLower();
                // The offsets come from the offsets view, opened on the
                // import; an import without stations gives none, and says so.
                messages.clear();
                if (f.offsets) {
                    AcceptDialogs accept;
                    if (!OpenOffsetsView(frame, doc)) {
                        const QString words = MessageTexts().join(QLatin1Char('|'));
                        if (words.trimmed().isEmpty()) {
                            broken << name + QStringLiteral(": no offsets view and no word of why");
                        } else {
                            ++refused;
                            std::printf("  %s: no offsets view: %s\n", qPrintable(name),
                                        qPrintable(words.simplified().left(160)));
                        }
                        continue;
                    }
                }
                const Answer a = r.run(file);
                const bool there = QFileInfo(file).size() > 0;
                // A file written with the words of what it left out (the
                // surfaces a writer does not take) stands as written.
                if (a.ok || (there && a.words.contains(QStringLiteral("File saved")))) {
                    ++written;
                    const QString wrong = ReadBack(f, file);
                    if (!wrong.isEmpty()) broken << name + QStringLiteral(": ") + wrong;
                } else if (there) {
                    broken << name + QStringLiteral(": a file was written, yet the export failed: ") + a.words;
                } else if (a.words.trimmed().isEmpty()) {
                    broken << name + QStringLiteral(": no file and no word of why");
                } else {
                    ++refused;
                    std::printf("  %s: refused: %s\n", qPrintable(name), qPrintable(a.words.simplified().left(160)));
                }
            }
        }
    g_case[0] = 0;
    std::printf("%zu formats after %zu IGES files, %d cases: %d files written and read back, %d refused in words, "
                "%lld broke the rule\n",
                formats.size(), std::size(kFixtures), cases, written, refused, (long long)broken.size());
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
}

// The views right after the import draw what it made: the wireframe view
// its curves and surfaces, the shaded view every surface.
TEST_F(IgesThenExport, TheViewsDrawTheImport) {
    for (const Fixture &fx : kFixtures) {
        SCOPED_TRACE(fx.name);
        std::snprintf(g_case, sizeof g_case, "the views of %s", fx.name);
        ASSERT_TRUE(OpenAndImport(QString::fromLatin1(fx.name).replace(QLatin1Char(' '), QLatin1Char('_')), fx));
        // The file reads as what it holds, here and in OpenCASCADE.
        EXPECT_EQ(types[fx.type], fx.count);
#ifdef IGES_EXPORT_HAVE_OCCT
        const OcctCounts occt =
            OcctReadIges(std::string(VESMAR_SOURCE_DIR "/tests/data/iges/") + fx.file);
        EXPECT_TRUE(occt.read);
        EXPECT_GE(fx.type == KX_TYPE_PROCCURVE || fx.type == KX_TYPE_NURBCURVE ? occt.edges : occt.faces, fx.count);
#endif
        if (fx.type == KX_TYPE_PROCCURVE || fx.type == KX_TYPE_NURBCURVE) {
            EXPECT_TRUE(surfaces.isEmpty());
        } else {
            EXPECT_EQ(surfaces.size(), fx.count);
        }
        CWireView *wire = frame->ActiveWireView();
        ASSERT_NE(wire, nullptr);
        WaitIdle();
        ASSERT_TRUE(wire->IsComplete());
        auto drawn = [](const QImage &img) {
            const QRgb bg = img.pixel(1, 1);
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += img.pixel(x, y) != bg;
            return n;
        };
        const QImage lines = wire->grabFramebuffer();
        EXPECT_GT(drawn(lines), 200) << "the wireframe view drew nothing of the import";
        if (surfaces.isEmpty()) continue;
        CRenderView *shaded = OpenRenderView(frame, doc, true);
        ASSERT_NE(shaded, nullptr);
        WaitIdle();
        ASSERT_TRUE(shaded->IsComplete());
        EXPECT_EQ(shaded->ShadedCount(), surfaces.size());
        const QImage picture = shaded->grabFramebuffer();
        EXPECT_GT(drawn(picture), picture.width() * picture.height() / 50) << "the shaded view drew no surface";
    }
    g_case[0] = 0;
}

} // namespace
