// One action, every road: what the menu, the command language and the
// automation members all reach gives the same file and the same model
// text, whichever road asked. The exports come from the program's own
// tables (each File/Export 3D command of the command table, with the verb
// File.Export3D.<format> and the Model member Export<format>File or
// Export3D<format>File where they exist, and DXFout for the DXF file; each
// File/Import command with the verbs and member named for its format, and
// the import verbs no command names); the actions without such a naming
// rule are listed here: the component save and load, an object made from
// its record, an edit of reals, Save As, the freeze of a fit and the weight
// schedule. Each road runs on a fresh copy of one model with the same
// options; files are compared with the dates the writers take from the
// clock blanked and the output folder named alike, and every mismatch is
// printed with the table of actions and roads, where an action with one
// road only is listed as such. The actions that need an offsets view, and
// the ship-lines drawing with its options, are compared in
// offsets_roads_test.cpp.
#include "app/program_hosts.h"
#include "automation/auto_objects.h"
#include "automation/kx_objects.h"
#include "commands/command_table.h"
#include "dialogs/export_commands.h"
#include "dialogs/import_dxf_dlg.h"
#include "document/analysis_reports.h"
#include "document/doc_template.h"
#include "document/export_writers.h"
#include "document/freeze_fit.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "language/verb_table.h"

#include "support/fixture.h"

#include <kxkernel/kxkernel.h>
#include <kxkernel/model_file.h>
#include <kxkernel/strutil.h>
#include <platform/file_dialog.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace pa = platform::automation;

// The model every road starts from: the example hull (points, curves,
// surfaces) with a fit of one of its stations.
QByteArray StartModel() {
    QByteArray text = ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    const int end = text.lastIndexOf("EndModel;");
    text.insert(end,
                "BFitCurve fit 1 1 16x1 / * 3 6 -4 st2 ;\n"
                // A large patch whose first edge lies all but in the plane
                // y = 0, the patch square to it: the NBS writer's fix-up
                // puts the edge in the plane, or leaves it.
                "AbsPoint e1 12 1 / 0 0 0 ;\nAbsPoint e2 12 1 / 300000 0.5 100000 ;\n"
                "AbsPoint e3 12 1 / 600000 0 0 ;\nAbsPoint e4 12 1 / 900000 0 100000 ;\n"
                "AbsPoint f1 12 1 / 0 900000 0 ;\nAbsPoint f2 12 1 / 300000 900000 100000 ;\n"
                "AbsPoint f3 12 1 / 600000 900000 0 ;\nAbsPoint f4 12 1 / 900000 900000 100000 ;\n"
                "BSurf patch 1 1 6x1 4x1 0 / 3 1 4 { e1 e2 e3 e4 f1 f2 f3 f4 } ;\n");
    return text;
}

class RoadsSweep : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp(QStringLiteral("[Settings]\nSaveDialogs=yes\nWholeModelOutput=yes\n"));
        kx_SetDateTimeStamp("15-Dec-2026  12:00:00");
        // The STL exports leave their report in the current folder.
        startFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        QDir::setCurrent(startFolder);
        kx_SetDateTimeStamp(nullptr);
        platform::SetFileDialogHook({});
        CloseModel();
        CorviewFixture::TearDown();
    }
    // A fresh copy of the start model, in a folder of the road's own under
    // the same file name; the only open model.
    CVzfDoc *OpenCopy(const QString &road) {
        CloseModel();
        QDir(dir.path()).mkpath(road);
        const QString path = dir.filePath(road + QStringLiteral("/boat.vz2"));
        EXPECT_TRUE(WriteAll(path, StartModel()));
        doc = app->ModelTemplate()->OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr);
        folder = dir.filePath(road);
        interp.SetCommandPath(folder);
        return doc;
    }
    void CloseModel() {
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
            doc = nullptr;
        }
    }
    // The model's text as the kernel writes it.
    QByteArray ModelText() {
        const QString path = folder + QStringLiteral("/model.txt");
        const int rc = kx_SaveModelToFile(QFile::encodeName(path).constData(), doc->Model(), 1, 0);
        EXPECT_EQ(rc, 0) << "the model text was not written";
        if (rc != 0) return "<not saved>";
        return Normal(ReadAll(path));
    }
    // A file's bytes with the road's folder named alike and the dates the
    // writers take from the clock blanked.
    QByteArray Normal(QByteArray bytes) const {
        bytes.replace(QFile::encodeName(folder), "<folder>");
        // yymmdd.hhmmss (IGES, NBS) and 15-Dec-2026  13:30:56 (DXF).
        static const QRegularExpression clockDate(
            QStringLiteral("(?<![0-9])([0-9]{6}|[0-9]{8})\\.[0-9]{6}(?![0-9])"));
        static const QRegularExpression clockStamp(
            QStringLiteral("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4} +[0-9]{2}:[0-9]{2}:[0-9]{2}"));
        QString text = QString::fromLatin1(bytes);
        text.replace(clockDate, QStringLiteral("<date>"));
        text.replace(clockStamp, QStringLiteral("<date>"));
        return text.toLatin1();
    }
    bool Verb(const QString &line) {
        const int rc = interp.ExecuteCommand(line, true, CommandSource::CommandFile);
        refusal = QStringLiteral("%1: %2").arg(rc).arg(interp.LastOutcome().failure);
        return rc == 0 && interp.LastOutcome().failure.isEmpty();
    }
    // Sets the Model object's properties, then calls its member.
    bool Member(const QString &member, const QVariantList &args, const std::map<QString, QVariant> &put = {}) {
        CProgramAutomationApp programApp(*app);
        corview::automation::AutomationHost host(programApp);
        corview::automation::CModelAuto model(host, doc);
        QVariant result;
        pa::Error e;
        for (const auto &[name, value] : put)
            if (!model.Invoke(name.toLower(), pa::CallKind::PropertyPut, {value}, result, e) || e.IsSet()) {
                refusal = e.Text();
                return false;
            }
        const bool ok = model.Invoke(member.toLower(), pa::CallKind::Method, args, result, e) && !e.IsSet();
        if (!ok) refusal = e.Text();
        return ok;
    }
    // The points a loaded component's curve is put on.
    void SelectSupports() {
        doc->SetCurrentSelectionSet(0);
        doc->ClearSelection();
        for (const char *n : {"s0p2", "s1p2", "s2p2", "s3p2"})
            doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), n));
    }
    // Adds an object from its record through the KXObjects collection.
    bool AddByRecord(const QString &record) {
        CProgramAutomationApp programApp(*app);
        corview::automation::AutomationHost host(programApp);
        corview::automation::CModelAuto model(host, doc);
        QVariant result;
        pa::Error e;
        const bool ok = model.Objects().Invoke(QStringLiteral("add"), pa::CallKind::Method, {record}, result, e) &&
                        !e.IsSet();
        if (!ok) refusal = e.Text();
        return ok;
    }
    bool HasMember(const QString &member) {
        CProgramAutomationApp programApp(*app);
        corview::automation::AutomationHost host(programApp);
        corview::automation::CModelAuto model(host, doc);
        return model.Lookup(member.toLower()) != 0;
    }

    CVzfDoc *doc = nullptr;
    QString folder;
    QString refusal; // why the last road refused
    QString startFolder;
    CommandInterpreter interp;
};

// A road: runs the action on the open copy, writing file (when the action
// writes one); false when the road refused.
using RoadRun = std::function<bool(const QString &file)>;
struct Road {
    QString name;
    RoadRun run;
};
struct Action {
    QString name;
    QString fileName; // empty: the action changes the model and writes no file
    std::vector<Road> roads;
    QString oneRoad = QString(); // why the action has no second road
};

TEST_F(RoadsSweep, EveryRoadOfAnActionGivesTheSameFileAndModel) {
    std::vector<Action> actions;
    // The options every road is given alike: the tolerance the menu's
    // dialog offers, and no NURBS fix-up (3 at start).
    OpenCopy(QStringLiteral("probe"));
    const QString tolerance = QString::asprintf("%.*f", 2 * kx_GetModelPlaces(doc->Model()),
                                                kx_GetModelSize(doc->Model()) * 5e-6);
    ASSERT_TRUE(Verb(QStringLiteral("SetNURBFixup 0"))) << refusal.toStdString();
    const std::map<QString, QString> verbOptions = {{QStringLiteral("NBS"), tolerance + QStringLiteral(" 0")},
                                                    {QStringLiteral("IGES"), tolerance},
                                                    {QStringLiteral("PNL"), tolerance}};

    // File/Export 3D: the command's format is the first word of its item;
    // the verb File.Export3D.<format> and the member Export<format>File or
    // Export3D<format>File are its other roads.
    for (const CommandRow &row : CommandTable::Program().Rows()) {
        const QString name = QString::fromLatin1(row.name);
        if (!name.startsWith(QStringLiteral("File/Export 3D/"))) continue;
        const QString format = name.section(QLatin1Char('/'), 2).section(QLatin1Char(' '), 0, 0);
        Action a;
        a.name = name;
        a.fileName = QStringLiteral("out.") + format.toLower();
        const int id = row.id;
        // The POV scene is seen from a wireframe view's camera, which only
        // the menu has.
        if (id == 32971) {
            a.roads.push_back({QStringLiteral("menu"), {}});
            a.oneRoad = QStringLiteral("no verb or member; the scene needs a view's camera");
            actions.push_back(a);
            continue;
        }
        a.roads.push_back({QStringLiteral("menu"), [this, id](const QString &file) {
                               platform::SetFileDialogHook([file](const QString &, const QString &) { return file; });
                               // The objects and symmetry choices outlive a
                               // command: asked for as the verb and the member
                               // take them, whatever an earlier export chose.
                               QTimer accept;
                               QObject::connect(&accept, &QTimer::timeout, [] {
                                   auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                                   if (!d) return;
                                   for (QRadioButton *r : d->findChildren<QRadioButton *>())
                                       if (r->text().startsWith(QLatin1String("All Visible"))) r->setChecked(true);
                                   for (QCheckBox *c : d->findChildren<QCheckBox *>())
                                       if (c->text() == QLatin1String("Include symmetry images")) c->setChecked(false);
                                   QMetaObject::invokeMethod(d, "accept");
                               });
                               accept.start(0);
                               return OnFileExport3D(*doc, id, nullptr) == 0;
                           }});
        const QString verb = QStringLiteral("File.Export3D.") + format;
        const QString options = verbOptions.count(format) ? QLatin1Char(' ') + verbOptions.at(format) : QString();
        if (LookupCommand(verb.toLatin1().constData(), nullptr, nullptr) > 0)
            a.roads.push_back({QStringLiteral("verb"), [this, verb, options](const QString &file) {
                                   return Verb(verb + QLatin1Char(' ') + file + options);
                               }});
        for (const QString &member : {QStringLiteral("Export%1File").arg(format),
                                      QStringLiteral("Export3D%1File").arg(format)})
            if (HasMember(member)) {
                const bool dxf = format == QStringLiteral("DXF");
                a.roads.push_back(
                    {QStringLiteral("automation"), [this, member, dxf, tolerance](const QString &file) {
                         QVariantList args{file};
                         if (dxf)
                             args << QVariant::fromValue<qint16>(0) << false << false
                                  << QVariant::fromValue<qint16>(0) << QVariant::fromValue<qint16>(0);
                         return Member(member, args, {{QStringLiteral("ExportTolerance"), tolerance.toDouble()}});
                     }});
            }
        // DXFout writes the selection: given the objects the other roads
        // export (the visible ones), it is the third road to a 3-D DXF file.
        if (format == QStringLiteral("DXF"))
            a.roads.push_back({QStringLiteral("DXFout"), [this](const QString &file) {
                                   doc->SetCurrentSelectionSet(0);
                                   doc->ClearSelection();
                                   for (kx_OBJ o : DocExport::ScopeObjects(*doc, 0))
                                       doc->AppendToSelection(o);
                                   const bool ok = Verb(QStringLiteral("DXFout ") + file + QStringLiteral(" 0 0 0"));
                                   doc->ClearSelection();
                                   return ok;
                               }});
        actions.push_back(a);
    }

    // File/Component/Save: the command language only selects for a
    // component (SelectForComponent) and automation has no member.
    actions.push_back({QStringLiteral("File/Component/Save"),
                       {},
                       {{QStringLiteral("menu"), {}}},
                       QStringLiteral("no verb or member writes a component")});

    // File/Component/Load and LoadComponent: a curve over the hull's
    // points saved once as a component, loaded into each copy on four other
    // points selected for its supports.
    const QString component = dir.filePath(QStringLiteral("knuckle.VC2"));
    {
        OpenCopy(QStringLiteral("source"));
        ASSERT_TRUE(Verb(QStringLiteral("Create BCurve knuckle 10 1 8x2 / * 3 { s0p1 s1p1 s2p1 s3p1 } ;")))
            << refusal.toStdString();
        kx_OBJ knuckle = kx_GetObjectFromName(doc->Model(), "knuckle");
        ASSERT_NE(knuckle, nullptr);
        doc->ClearSelection();
        doc->AppendToSelection(knuckle);
        platform::SetFileDialogHook([component](const QString &, const QString &) { return component; });
        AcceptDialogs accept;
        doc->OnComponentSave();
        ASSERT_TRUE(QFile::exists(component)) << MessageTexts().join(QLatin1Char('|')).toStdString();
        CloseModel();
    }
    actions.push_back(
        {QStringLiteral("File/Component/Load"),
         {},
         {{QStringLiteral("menu"),
           [this, component](const QString &) {
               platform::SetFileDialogHook([component](const QString &, const QString &) { return component; });
               SelectSupports();
               AcceptDialogs accept;
               const int before = doc->ChangeCounter();
               doc->OnComponentLoad();
               return doc->ChangeCounter() != before;
           }},
          {QStringLiteral("verb"), [this, component](const QString &) {
               SelectSupports();
               return Verb(QStringLiteral("LoadComponent ") + component + QStringLiteral(" *"));
           }}}});

    // File/Import/DXF and DXFin of a DXF file of the hull's wireframe (the
    // program's own export), the menu's choices those of the verb's words.
    const QString dxf = dir.filePath(QStringLiteral("wire.dxf"));
    {
        OpenCopy(QStringLiteral("dxfsource"));
        ASSERT_TRUE(Member(QStringLiteral("Export3DDXFFile"),
                           {dxf, QVariant::fromValue<qint16>(0), false, false, QVariant::fromValue<qint16>(0),
                            QVariant::fromValue<qint16>(0)}))
            << refusal.toStdString();
        CloseModel();
    }
    // The menu's choices are those of the verb's words: the entity kinds,
    // the layer, the point-merging tolerance, the frame-points switch and
    // an insert frame selected beforehand; colours kept, scale 1.
    auto dxfImportWith = [this, dxf](const QString &name, int layer, const QString &tolerance,
                                     int framePoints, const char *frame) {
        auto selectFrame = [this, frame] {
            doc->SetCurrentSelectionSet(0);
            doc->ClearSelection();
            if (frame) doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), frame));
        };
        return Action{name,
                      {},
                      {{QStringLiteral("menu"),
                        [=, this](const QString &) {
                            DxfImportSettings &settings = DxfImportSettingsOf(*doc);
                            settings.kinds = 31;
                            settings.layer = layer;
                            settings.tolerance = tolerance.toDouble();
                            settings.makeFramePoints = framePoints;
                            settings.preserveColours = 1;
                            settings.scale = 1.0;
                            platform::SetFileDialogHook(
                                [dxf](const QString &, const QString &) { return dxf; });
                            selectFrame();
                            AcceptDialogs accept;
                            const int before = doc->ChangeCounter();
                            OnFileImportDxf(*doc, nullptr);
                            return doc->ChangeCounter() != before;
                        }},
                       {QStringLiteral("verb"), [=, this](const QString &) {
                            selectFrame();
                            return Verb(QStringLiteral("DXFin %1 31 %2 %3 %4")
                                            .arg(dxf)
                                            .arg(layer)
                                            .arg(tolerance)
                                            .arg(framePoints));
                        }}}};
    };
    const std::vector<Action> dxfImports = {
        dxfImportWith(QStringLiteral("File/Import/DXF"), 0, QStringLiteral("0"), 0, nullptr),
        dxfImportWith(QStringLiteral("File/Import/DXF (layer 5, tolerance, frame points, insert frame)"), 5,
                      QStringLiteral("0.05"), 1, "s1p1")};

    // File/Import: each import command of the command table with the verbs
    // named for its format (Import<format>, File.Import.<format>,
    // <format>in) and the member Import<format>File; the import verbs that
    // no command names are listed with their one road.
    OpenCopy(QStringLiteral("probe"));
    QStringList importVerbs;
    for (int n = 1; n <= kVerbCount; ++n)
        if (const VerbRow *v = VerbByNumber(n)) {
            const QString verb = QString::fromLatin1(v->name).remove(QLatin1Char('~'));
            if (verb.startsWith(QStringLiteral("Import")) ||
                verb.startsWith(QStringLiteral("File.Import.")) || verb == QStringLiteral("DXFin"))
                importVerbs << verb;
        }
    QStringList paired;
    for (const CommandRow &row : CommandTable::Program().Rows()) {
        const QString name = QString::fromLatin1(row.name);
        if (!name.startsWith(QStringLiteral("File/Import/"))) continue;
        const QString format = name.section(QLatin1Char('/'), 2);
        QStringList twins;
        for (const QString &verb : importVerbs)
            if (!verb.compare(QStringLiteral("Import") + format, Qt::CaseInsensitive) ||
                !verb.compare(QStringLiteral("File.Import.") + format, Qt::CaseInsensitive) ||
                !verb.compare(format + QStringLiteral("in"), Qt::CaseInsensitive))
                twins << verb;
        paired << twins;
        const bool member = HasMember(QStringLiteral("Import%1File").arg(format));
        if (name == QStringLiteral("File/Import/DXF") && twins == QStringList{QStringLiteral("DXFin")} &&
            !member) {
            actions.insert(actions.end(), dxfImports.begin(), dxfImports.end());
        } else if (twins.isEmpty() && !member) {
            actions.push_back(
                {name, {}, {{QStringLiteral("menu"), {}}}, QStringLiteral("no verb or member")});
        } else {
            // A road the sweep does not drive yet is a finding, not a gap.
            ADD_FAILURE() << name.toStdString() << " is reached by "
                          << twins.join(QLatin1Char(' ')).toStdString() << (member ? " and a member" : "")
                          << ", which the sweep does not compare";
        }
    }
    for (const QString &verb : importVerbs)
        if (!paired.contains(verb))
            actions.push_back(
                {verb, {}, {{QStringLiteral("verb"), {}}}, QStringLiteral("no menu command or member")});

    // An object made from its record: the verb Create and KXObjects.Add.
    const QString record = QStringLiteral("BCurve keelson 10 1 8x2 / * 3 { s0p2 s1p2 s2p2 s3p2 } ;");
    actions.push_back({QStringLiteral("Create from a record"),
                       {},
                       {{QStringLiteral("verb"),
                         [this, record](const QString &) { return Verb(QStringLiteral("Create ") + record); }},
                        {QStringLiteral("automation"), [this, record](const QString &) { return AddByRecord(record); }}}});

    // An edit of an object's reals: the verb SetFloat and the KXObject
    // member Floats (its command row, as the member runs it).
    actions.push_back({QStringLiteral("Edit of an object's reals"),
                       {},
                       {{QStringLiteral("verb"),
                         [this](const QString &) { return Verb(QStringLiteral("SetFloat s2p1 2 1.625")); }},
                        {QStringLiteral("automation"), [this](const QString &) {
                             kx_OBJ o = kx_GetObjectFromName(doc->Model(), "s2p1");
                             CommandCall call;
                             call.doc = doc;
                             call.words = {QVariant::fromValue<void *>(o), QVariant(QVariantList{8.0, 1.625, 0.15})};
                             call.quiet = true;
                             const bool ok = CommandTable::Program().Run(QStringLiteral("KXObject.Floats"), call);
                             refusal = call.errorText;
                             return ok && !call.Failed();
                         }}}});

    // File/Save As and the Model object's SaveAs.
    actions.push_back({QStringLiteral("File/Save As"),
                       QStringLiteral("saved.vz2"),
                       {{QStringLiteral("menu"),
                         [this](const QString &file) {
                             platform::SetFileDialogHook([file](const QString &, const QString &) { return file; });
                             AcceptDialogs accept;
                             return doc->OnFileSaveAs();
                         }},
                        {QStringLiteral("automation"), [this](const QString &file) {
                             return Member(QStringLiteral("SaveAs"), {file});
                         }}}});

    // Tools/Special/Freeze Fit and BFreeze of the fit, the menu's choices
    // those of the verb (names from 1, existing points used).
    actions.push_back({QStringLiteral("Tools/Special/Freeze Fit"),
                       {},
                       {{QStringLiteral("menu"),
                         [this](const QString &) {
                             doc->ClearSelection();
                             doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "fit"));
                             doc->SetFreezeChoices(1, true, 0);
                             AcceptDialogs accept;
                             return FreezeFit(*doc) == 1;
                         }},
                        {QStringLiteral("verb"), [this](const QString &) {
                             return Verb(QStringLiteral("Select fit")) && Verb(QStringLiteral("BFreeze"));
                         }}}});

    // Tools/Weight Schedule (the document's report routine with the
    // dialog's choices: the entire model, with moments) and the verb
    // WeightSchedule (kind 4, the entire model; moments always). The verb
    // names the model by its file's path where the menu names it by its
    // title: that name is put alike before the files are compared.
    actions.push_back({QStringLiteral("Tools/Weight Schedule"),
                       QStringLiteral("schedule.txt"),
                       {{QStringLiteral("menu"),
                         [this](const QString &file) {
                             QString report;
                             const int rc = WriteWeightScheduleReport(doc, report, [](WeightScheduleOptions &o) {
                                 o.scope = 4;
                                 o.moments = true;
                                 return true;
                             });
                             return rc == 0 && QFile::copy(report, file);
                         }},
                        {QStringLiteral("verb"), [this](const QString &file) {
                             if (!Verb(QStringLiteral("WeightSchedule ") + file + QStringLiteral(" 4"))) return false;
                             QByteArray text = ReadAll(file);
                             text.replace(QFile::encodeName(doc->GetPathName()), doc->GetTitle().toLocal8Bit());
                             return WriteAll(file, text);
                         }}}});

    // The rule, once: each road's file and model text equal the first
    // road's; an action that writes no file changes the model.
    OpenCopy(QStringLiteral("start"));
    const QByteArray startModel = ModelText();
    QStringList mismatches;
    int cases = 0;
    for (const Action &a : actions) {
        if (a.roads.size() < 2) continue;
        QByteArray firstFile, firstModel;
        QString firstRoad;
        for (const Road &r : a.roads) {
            ++cases;
            OpenCopy(r.name);
            messages.clear();
            refusal.clear();
            const QString file = a.fileName.isEmpty() ? QString() : folder + QLatin1Char('/') + a.fileName;
            if (!r.run(file)) {
                mismatches << QStringLiteral("%1 by %2: refused (%3 %4)")
                                  .arg(a.name, r.name, refusal, MessageTexts().join(QLatin1Char('|')));
                continue;
            }
            const QByteArray written = file.isEmpty() ? QByteArray() : Normal(ReadAll(file));
            const QByteArray model = ModelText();
            if (a.fileName.isEmpty() && model == startModel)
                mismatches << QStringLiteral("%1 by %2: the model is unchanged").arg(a.name, r.name);
            if (firstRoad.isEmpty()) {
                firstRoad = r.name;
                firstFile = written;
                firstModel = model;
                continue;
            }
            auto firstDifference = [](const QByteArray &x, const QByteArray &y) {
                const QList<QByteArray> lx = x.split('\n'), ly = y.split('\n');
                for (qsizetype i = 0; i < std::max(lx.size(), ly.size()); ++i)
                    if (lx.value(i) != ly.value(i))
                        return QStringLiteral("line %1: '%2' / '%3'")
                            .arg(i + 1)
                            .arg(QString::fromLatin1(lx.value(i).left(100)), QString::fromLatin1(ly.value(i).left(100)));
                return QString();
            };
            if (written != firstFile)
                mismatches << QStringLiteral("%1: the file by %2 differs from the file by %3 at %4")
                                  .arg(a.name, r.name, firstRoad, firstDifference(firstFile, written));
            if (model != firstModel)
                mismatches << QStringLiteral("%1: the model by %2 differs from the model by %3 at %4")
                                  .arg(a.name, r.name, firstRoad, firstDifference(firstModel, model));
        }
    }
    std::string table;
    for (const Action &a : actions) {
        table += "  " + a.name.toStdString() + ":";
        for (const Road &r : a.roads)
            table += " " + r.name.toStdString();
        if (a.roads.size() < 2)
            table += "  (one road: " +
                     (a.oneRoad.isEmpty() ? std::string("no verb or member") : a.oneRoad.toStdString()) + ")";
        table += "\n";
    }
    const auto single =
        std::count_if(actions.begin(), actions.end(), [](const Action &a) { return a.roads.size() < 2; });
    std::printf("%zu actions (%zu by two roads or more, %zu by one road), %d road runs:\n%s", actions.size(),
                actions.size() - size_t(single), size_t(single), cases, table.c_str());
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QLatin1Char('\n')).toStdString();
}


// Freeze Fit by the menu and BFreeze by the command language make the same
// change, and leave the same aftermath: the new objects selected and the
// history line "Freeze Fit <fit>, root name '<root>'" with the root used.
TEST_F(RoadsSweep, AFreezeSelectsTheNewObjectsAndWritesItsHistoryLineByEveryRoad) {
    struct After {
        QStringList selected;
        QStringList history;
    };
    auto run = [&](const QString &road, const std::function<bool()> &freeze) {
        OpenCopy(road);
        After a;
        const QString historyFile = doc->GetHistoryFileName();
        EXPECT_FALSE(historyFile.isEmpty());
        const qsizetype before = ReadAll(historyFile).size();
        EXPECT_TRUE(freeze()) << road.toStdString() << ": " << refusal.toStdString();
        for (int i = 0; i < doc->GetCurrentSelectionSetSize(); ++i)
            a.selected << QString::fromLatin1(kx_GetObjectName(doc->GetSelectedObject(i)));
        // The lines written by the freeze, without their times (a command
        // line's own record aside).
        static const QRegularExpression time(QStringLiteral("^ ?[0-9]{1,2}:[0-9]{2}:[0-9]{2} "));
        for (const QByteArray &line : ReadAll(historyFile).mid(before).split('\n')) {
            const QString text = QString::fromLatin1(line).remove(time);
            if (!text.isEmpty() && !text.startsWith(QStringLiteral("Command: "))) a.history << text;
        }
        return a;
    };
    const After menu = run(QStringLiteral("menu"), [this] {
        doc->ClearSelection();
        doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "fit"));
        doc->SetFreezeChoices(1, true, 0);
        AcceptDialogs accept;
        return FreezeFit(*doc) == 1;
    });
    ASSERT_FALSE(menu.selected.isEmpty());
    ASSERT_EQ(menu.history.size(), 1) << menu.history.join(QLatin1Char('|')).toStdString();
    // Unnamed, BFreeze takes the root Freeze Fit proposes (names from 1).
    EXPECT_TRUE(menu.history[0].startsWith(QStringLiteral("Freeze Fit BFitCurve fit, root name '")))
        << menu.history[0].toStdString();
    for (const QString &line : {QStringLiteral("BFreeze"), QStringLiteral("BFreeze *")}) {
        const After verb = run(QStringLiteral("verb"), [this, line] {
            return Verb(QStringLiteral("Select fit")) && Verb(line);
        });
        EXPECT_EQ(verb.selected.join(QLatin1Char(' ')).toStdString(), menu.selected.join(QLatin1Char(' ')).toStdString())
            << line.toStdString();
        EXPECT_EQ(verb.history.join(QLatin1Char('|')).toStdString(), menu.history.join(QLatin1Char('|')).toStdString())
            << line.toStdString();
    }
}

} // namespace
