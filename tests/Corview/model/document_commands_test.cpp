// The document's smaller commands without the window side: Settings/Accurate
// and its question, the extents and their report, a transform that changes
// nothing, Create/Last, and Settings/Model as applied on OK.
#include "commands/command_table.h"
#include "document/analysis_reports.h"
#include "document/doc_list.h"
#include "document/model_settings.h"
#include "document/offsets.h"
#include "document/object_edit.h"
#include "document/transform_commands.h"

#include "document/utility_texts.h"
#include "support/model_fixture.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/hydrostatics.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/transforms.h>
#include <kxkernel/units.h>

#include <QFile>
#include <QFileInfo>

namespace {

using DocumentCommands = ModelDocFixture;

int Count(kx_MODEL m) {
    int n = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        ++n;
    return n;
}

} // namespace

TEST_F(DocumentCommands, AccurateAsksOnlyOnTheWayIn) {
    ASSERT_EQ(kx_GetUseEvalTable(doc->Model(), 0), 63);
    host.answers = {kAnswerCancel};
    doc->ToggleAccurateEvaluation(true);
    EXPECT_EQ(kx_GetUseEvalTable(doc->Model(), 0), 63);
    ASSERT_EQ(host.told.size(), 1);
    EXPECT_TRUE(host.told[0].startsWith(QStringLiteral("Accurate evaluation can be a slow process.")));
    host.answers = {kAnswerOk};
    doc->ToggleAccurateEvaluation(true);
    EXPECT_TRUE(doc->AccurateEvaluation());
    doc->ToggleAccurateEvaluation(true); // back to tables without a question
    EXPECT_EQ(kx_GetUseEvalTable(doc->Model(), 0), 63);
    EXPECT_EQ(host.told.size(), 2);
    // The command language's call asks nothing.
    CommandCall call;
    call.doc = doc;
    call.quiet = true;
    EXPECT_TRUE(CommandTable::Program().Run(QStringLiteral("Settings/Accurate"), call));
    EXPECT_TRUE(doc->AccurateEvaluation());
    EXPECT_EQ(host.told.size(), 2);
}

TEST_F(DocumentCommands, ExtentsReport) {
    doc->UpdateExtents(true);
    ASSERT_EQ(host.told.size(), 1);
    EXPECT_TRUE(host.told[0].startsWith(
        QStringLiteral(" Updated extents:\nX     0.000    10.000\nY     0.000     4.000\n"
                       "Z     0.000     2.000\n\nExtreme objects:\nLow X:  ")))
        << host.told[0].toStdString();
    // An empty model has none.
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o;) {
        kx_OBJ next = kx_GetObjectNextObj(o);
        if (kx_NDependents(o) == 0) doc->Editor().DeleteObject(o);
        o = next;
    }
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o;) {
        kx_OBJ next = kx_GetObjectNextObj(o);
        doc->Editor().DeleteObject(o);
        o = next;
    }
    doc->UpdateExtents(true);
    EXPECT_EQ(host.told.last(), QStringLiteral(" This model has no extents."));
}

TEST_F(DocumentCommands, TransformWithoutChangeSavesNoUndoImage) {
    const int images = UndoImages(), lines = HistoryLines();
    const double ones[3] = {1, 1, 1};
    EXPECT_EQ(TransformScale(*doc, ones, true), 0);
    EXPECT_EQ(host.told.last(),
              QStringLiteral("There was no change in the model\nas a result of this transformation."));
    EXPECT_EQ(UndoImages(), images);
    // The command is still recorded.
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Edit/ Scale; Factors:  1.00000  1.00000  1.00000"));
    EXPECT_FALSE(doc->IsModified());
    const double twice[3] = {2, 2, 2};
    EXPECT_EQ(TransformScale(*doc, twice, true), 1);
    EXPECT_EQ(UndoImages(), images + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Edit/ Scale; Factors:  2.00000  2.00000  2.00000"));
}

TEST_F(DocumentCommands, CreateLastMakesAnotherOfTheLastType) {
    EXPECT_EQ(doc->Editor().LastCreated(), -1);
    const int before = Count(doc->Model());
    ASSERT_NE(doc->Editor().CreateObject(KX_TYPE_ABSPOINT), nullptr);
    CommandCall call;
    call.doc = doc;
    EXPECT_TRUE(CommandTable::Program().Run(QStringLiteral("Create/Last"), call));
    EXPECT_EQ(Count(doc->Model()), before + 2);
}

// A client that sets a curve's supports to none would leave its list empty,
// which the model text cannot hold ("{ }" reopens in error 13): the change
// is refused and the curve keeps its points; a new set of points is taken.
TEST_F(DocumentCommands, SupportsThatWouldEmptyAListAreRefused) {
    kx_OBJ k = kx_GetObjectFromName(doc->Model(), "k");
    ASSERT_NE(k, nullptr);
    auto supports = [](kx_OBJ o) {
        QStringList names;
        for (int i = 0; i < kx_NSupports(o); ++i) {
            kx_OBJ s = nullptr;
            kx_GetObjectSup(o, i, &s);
            names << QString::fromLatin1(s ? kx_GetObjectName(s) : "");
        }
        return names;
    };
    const QStringList before = supports(k);
    CommandCall call;
    call.doc = doc;
    call.quiet = true;
    // The relabel alone: the fixed part is whole, the list of points empty.
    call.words = {QVariant::fromValue<void *>(k), QVariantList{QVariant::fromValue<void *>(kx_DEFAULTOBJECT)}};
    CommandTable::Program().Run(QStringLiteral("KXObject.Supports"), call);
    EXPECT_EQ(call.error, 12009);
    EXPECT_EQ(supports(k), before);
    int32_t size = 0;
    kx_GetObjectVLListSize(k, 0, &size);
    EXPECT_EQ(size, 4);

    CommandCall two;
    two.doc = doc;
    two.quiet = true;
    two.words = {QVariant::fromValue<void *>(k),
                 QVariantList{QVariant::fromValue<void *>(kx_DEFAULTOBJECT),
                              QVariant::fromValue<void *>(kx_GetObjectFromName(doc->Model(), "d")),
                              QVariant::fromValue<void *>(kx_GetObjectFromName(doc->Model(), "a"))}};
    CommandTable::Program().Run(QStringLiteral("KXObject.Supports"), two);
    EXPECT_EQ(two.error, 0) << two.errorText.toStdString();
    EXPECT_EQ(supports(k).mid(1), QStringList({QStringLiteral("d"), QStringLiteral("a")}));
}

// A client's record whose name the model text would read back as something
// else (a number, a formula's function) or not at all makes nothing; a
// plain name is taken.
TEST_F(DocumentCommands, AddRefusesNamesTheModelTextCannotCarry) {
    struct Case {
        const char *record, *name;
        int error;
    } cases[] = {{"AbsPoint 5 12 1 / 0 0 0 ;", "5", 11502},
                 {"AbsPoint 1e2 12 1 / 0 0 0 ;", "1e2", 11502},
                 {"AbsPoint ABS 12 1 / 0 0 0 ;", "ABS", 11502},
                 {"AbsPoint a.b 12 1 / 0 0 0 ;", "a.b", 11502},
                 {"AbsPoint p5 12 1 / 0 0 0 ;", "p5", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        const int before = Count(doc->Model());
        CommandCall call;
        call.doc = doc;
        call.quiet = true;
        call.words = {QString::fromLatin1(c.record)};
        CommandTable::Program().Run(QStringLiteral("KXObjects.Add"), call);
        EXPECT_EQ(call.error, c.error);
        EXPECT_EQ(kx_GetObjectFromName(doc->Model(), c.name) != nullptr, c.error == 0);
        EXPECT_EQ(Count(doc->Model()), before + (c.error == 0));
    }
}

// A client's integers that the kernel refuses (a division product over the
// limit) change nothing and say so; divisions are taken together, so that
// 16x10000 becomes 10000x16 without passing through a larger product.
TEST_F(DocumentCommands, IntegersTheKernelRefusesChangeNothing) {
    kx_OBJ k = kx_GetObjectFromName(doc->Model(), "k");
    ASSERT_NE(k, nullptr);
    auto ints = [k] {
        std::vector<int32_t> v(size_t(kx_NIntegers(k)));
        for (size_t i = 0; i < v.size(); ++i) kx_GetObjectInt(k, int(i), &v[i]);
        return v;
    };
    const std::vector<int32_t> before = ints();
    const struct {
        QVariantList values;
        int error;
    } cases[] = {{{1000, 1000}, 12011}, {{16, 10000}, 0}, {{10000, 16}, 0}};
    for (const auto &c : cases) {
        CommandCall call;
        call.doc = doc;
        call.quiet = true;
        call.words = {QVariant::fromValue<void *>(k), c.values};
        CommandTable::Program().Run(QStringLiteral("KXObject.Integers"), call);
        EXPECT_EQ(call.error, c.error);
    }
    std::vector<int32_t> want = before;
    want[0] = 10000;
    want[1] = 16;
    EXPECT_EQ(ints(), want);
}

// A closed document whose deferred delete comes after its template is gone
// (the program shutting down) must not reach back into the freed list.
TEST(DocumentList, ADocumentOutlivingItsListFallsBackToTheDefaults) {
    auto list = std::make_unique<DocList>();
    auto doc = std::make_unique<CVzfDoc>(list.get());
    ASSERT_EQ(list->Documents().size(), 1u);
    EXPECT_EQ(&doc->Env(), &list->Env());
    list.reset();
    EXPECT_EQ(&doc->Env(), &DocEnvironment::Default());
    doc.reset();

    // Closed first (taken off the list as the frame does), destroyed after
    // the list: still the list's host while the list lives, cut loose after.
    list = std::make_unique<DocList>();
    doc = std::make_unique<CVzfDoc>(list.get());
    list->RemoveDocument(doc.get());
    EXPECT_TRUE(list->Documents().empty());
    EXPECT_EQ(&doc->Env(), &list->Env());
    list.reset();
    EXPECT_EQ(&doc->Env(), &DocEnvironment::Default());
    doc.reset();
}

// Settings/Model on OK: a unit conversion scales the lengths and the unit
// weights by the closed-form factors and resets the specific weight; the
// whole change is one undo step; OK with nothing changed leaves the
// comments whole (a line read from the file is longer than the dialog's 73
// characters), saves an undo image and is recorded; a lone Y=0 mirror marks
// the model symmetric.
TEST_F(DocumentCommands, ModelSettingsConvertUndoAndRecord) {
    kx_MODEL m = doc->Model();
    kx_OBJ k = kx_GetObjectFromName(m, "k");
    kx_SetObjectUnitWt(k, 1.0); // 1 kg per metre
    ASSERT_EQ(kx_GetObjectUnitWt(k), 1.0);
    const ModelOptions was = ReadModelOptions(m);
    ASSERT_EQ(was.units, 2);
    const int images = UndoImages();

    // Nothing changed: the comments stay as they are (an 80-character line
    // is not cut), an undo image is saved and the command recorded.
    kx_AddModelComment(m, QByteArray(80, 'c').constData());
    const ModelOptions same = ReadModelOptions(m);
    const int lines = HistoryLines();
    view.hints.clear();
    host.answers.clear();
    doc->ApplyModelSettings(same, same);
    EXPECT_TRUE(host.told.isEmpty());
    ASSERT_EQ(kx_NModelComments(m), 1);
    EXPECT_EQ(QByteArray(kx_GetModelComment(m, 0)).size(), 80);
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Settings/Model"));
    EXPECT_EQ(UndoImages(), std::min(images + 1, int(CVzfDoc::kUndoSlots)));
    ASSERT_FALSE(view.hints.empty());
    EXPECT_EQ(view.hints.back(), int(HINT_MODEL_CHANGED));

    ModelOptions now = ReadModelOptions(m);
    now.units = 1; // ft-lb
    host.answers = {kAnswerYes, kAnswerOk};
    doc->ApplyModelSettings(ReadModelOptions(m), now);
    double feet = 0, pounds = 0;
    ASSERT_TRUE(kx_UnitEquivalents(2, &feet, &pounds));
    EXPECT_EQ(kx_GetModelUnits(m), 1);
    double p[3] = {0, 0, 0};
    kx_EvalPoint(kx_GetObjectFromName(m, "b"), p);
    EXPECT_NEAR(p[0], 10 * feet, 1e-9);
    EXPECT_NEAR(kx_GetObjectUnitWt(kx_GetObjectFromName(m, "k")), pounds / feet, 1e-9);
    // Against the unit definitions themselves (1 ft = 0.3048 m, 1 lb =
    // 0.45359237 kg), so a wrong equivalents table cannot pass.
    EXPECT_NEAR(p[0], 10 / 0.3048, 1e-9);
    EXPECT_NEAR(kx_GetObjectUnitWt(kx_GetObjectFromName(m, "k")), 0.3048 / 0.45359237, 1e-9);
    ASSERT_GE(host.told.size(), 2);
    EXPECT_EQ(host.told.last(), QStringLiteral("Distance values in model will be multiplied by    3.281\n"
                                               "Weights of points will be multiplied by 2.205,\n"
                                               "weights per unit length by 0.672, per unit area by 0.2048\n"
                                               "and per unit volume by 0.06243"));
    EXPECT_DOUBLE_EQ(doc->SpecificWeight(), kx_SpecificWeight(1, 1.025));
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Settings/Model"));

    // One undo puts back the units and the lengths.
    doc->OnEditUndo();
    m = doc->Model();
    EXPECT_EQ(kx_GetModelUnits(m), 2);
    kx_EvalPoint(kx_GetObjectFromName(m, "b"), p);
    EXPECT_NEAR(p[0], 10, 1e-12);

    // Y=0 mirror alone, with a new home view and decimal places.
    ModelOptions mirror = same;
    mirror.mirrorY = 1;
    mirror.latitude = 30;
    mirror.longitude = -120;
    mirror.ortho = 1;
    mirror.places = 5;
    doc->ApplyModelSettings(same, mirror);
    double lat = 0, lon = 0;
    int ortho = 0;
    kx_GetModelHomeView(m, &lat, &lon, &ortho);
    EXPECT_EQ(lat, 30);
    EXPECT_EQ(lon, -120);
    EXPECT_EQ(ortho, 1);
    EXPECT_EQ(kx_GetModelPlaces(m), 5);
    const int32_t *sym = kx_GetModelSymmetry(m);
    EXPECT_EQ(sym[0], 1);
    EXPECT_EQ(sym[2], 1);
    EXPECT_EQ(sym[4], 0);
    EXPECT_EQ(sym[5], 0);
}

// An object going into error is logged, brings up the Errors view and
// beeps; the same event when its error clears is logged and refreshes the
// views (an open Errors view drops the line) but neither brings up the
// Errors view nor beeps.
TEST_F(DocumentCommands, AnErrorThatClearsIsLoggedWithoutViewOrBeep) {
    int wanted = 0;
    QObject::connect(doc, &CVzfDoc::errorViewWanted, doc, [&wanted] { ++wanted; });
    kx_OBJ a = kx_GetObjectFromName(doc->Model(), "a");
    ASSERT_NE(a, nullptr);
    view.hints.clear();
    const int beeps = host.beeps;
    kx_SetObjectError(a, 466);
    EXPECT_EQ(wanted, 1);
    EXPECT_EQ(host.beeps, beeps + 1);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Error %1 AbsPoint a").arg(kx_GetErrorNumber(466)));
    kx_ClearObjectError(a);
    EXPECT_EQ(LastHistoryLine(), QStringLiteral("Error 0 AbsPoint a"));
    EXPECT_EQ(wanted, 1);
    EXPECT_EQ(host.beeps, beeps + 1);
    EXPECT_EQ(std::count(view.hints.begin(), view.hints.end(), int(HINT_SHOW_ERROR)), 2);
}

// The kernel destroying a selected object: by the time the views hear of it
// (hint 4 with the object) the selection, the last selected and the current
// object have let go of it; another open model's views hear nothing.
TEST_F(DocumentCommands, ADestroyedObjectLeavesTheSelectionBeforeTheViewsHear) {
    struct Watcher : CDocView {
        CVzfDoc *doc = nullptr;
        int heard = 0;
        bool stillHeld = false;
        void OnUpdate(CDocView *, int hint, kx_OBJ object) override {
            if (hint != HINT_OBJECT_DESTROYED) return;
            ++heard;
            stillHeld =
                doc->IsSelected(object) || doc->LastSelected() == object || doc->CurrentObject() == object;
        }
    } watcher, other;
    watcher.doc = doc;
    doc->AddView(&watcher);
    const QString path2 = dir.filePath(QStringLiteral("second.vz2"));
    ASSERT_TRUE(QFile::copy(doc->GetPathName(), path2));
    CVzfDoc *second = tmpl.OpenDocumentFile(path2);
    ASSERT_NE(second, nullptr);
    other.doc = second;
    second->AddView(&other);
    kx_OBJ b = kx_GetObjectFromName(doc->Model(), "b");
    ASSERT_NE(b, nullptr);
    doc->SelectObject(b, 1);
    doc->SetCurrentObject(b);
    ASSERT_TRUE(doc->IsSelected(b));
    kx_ObjectDestroy(kx_GetObjectFromName(doc->Model(), "k"));
    kx_ObjectDestroy(b);
    EXPECT_EQ(watcher.heard, 2);
    EXPECT_FALSE(watcher.stillHeld);
    EXPECT_EQ(other.heard, 0);
    EXPECT_TRUE(doc->Selection().empty());
    second->RemoveView(&other);
    second->OnCloseDocument();
    delete second;
    doc->RemoveView(&watcher);
}

// The weight schedule's scope as the kernel takes it, for each selector of
// its dialog: the stored objects, the current layer, the layers that are on
// and hold objects, a typed list, the whole model.
TEST_F(DocumentCommands, WeightScheduleScopeOfEachSelector) {
    // Every object is on layer 0; c goes to layer 3, d to layer 5, which is
    // turned off.
    kx_MODEL m = doc->Model();
    kx_SetObjectLayer(kx_GetObjectFromName(m, "c"), 3);
    kx_SetObjectLayer(kx_GetObjectFromName(m, "d"), 5);
    kx_SetLayerState(m, 5, 0);
    doc->SetCurrentLayer(7);
    doc->ClearSelection();
    doc->AppendToSelection(kx_GetObjectFromName(m, "b"));
    doc->AppendToSelection(kx_GetObjectFromName(m, "a"));
    SetWeightScheduleObjects(doc);
    struct Case {
        int selector;
        QString layers;
        int kind;
        std::vector<int> list;
    } cases[] = {
        {0, {}, 1, {}}, {1, {}, 2, {7}}, {2, {}, 2, {0, 3}}, {3, QStringLiteral("1, 4-6"), 2, {1, 4, 5, 6}},
        {4, {}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selector);
        AnalysisState &st = AnalysisStateOf(doc);
        st.weightOptions.scope = c.selector;
        st.weightOptions.layers = c.layers;
        st.weightOptions.moments = c.selector == 2;
        WeightScheduleScope scope;
        GetWeightScheduleScope(doc, scope);
        EXPECT_EQ(scope.kind, c.kind);
        EXPECT_EQ(scope.moments, c.selector == 2);
        std::vector<int> layers(scope.layers.data, scope.layers.data + scope.layers.count);
        EXPECT_EQ(layers, c.list);
        if (c.selector == 0) {
            ASSERT_EQ(scope.objects.count, 2);
            EXPECT_EQ(scope.objects.data[0], kx_GetObjectFromName(m, "b"));
            EXPECT_EQ(scope.objects.data[1], kx_GetObjectFromName(m, "a"));
        } else {
            EXPECT_EQ(scope.objects.count, 0);
        }
    }
}

// The weight schedule leaves the centre-of-gravity data: nothing for an
// empty list, the point weights and their moments about the origin for two
// weighted points.
TEST_F(DocumentCommands, WeightScheduleLeavesTheTotalsOfItsObjects) {
    kx_MODEL m = doc->Model();
    AnalysisState &st = AnalysisStateOf(doc);
    // The report put in place under its name holds the kernel's table.
    auto run = [&](const char *count) {
        QString name;
        const int rc = WriteWeightScheduleReport(doc, name, [](WeightScheduleOptions &o) {
            o.scope = 0;
            o.moments = true;
            return true;
        });
        EXPECT_EQ(rc, 0);
        QFile report(name);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QByteArray text = report.readAll();
        EXPECT_TRUE(text.startsWith("Weight Schedule")) << text.left(200).constData();
        EXPECT_TRUE(text.contains(count)) << text.left(200).constData();
        report.close();
        QFile::remove(name);
    };
    doc->ClearSelection();
    SetWeightScheduleObjects(doc);
    run("\n0 selected objects\n");
    for (float v : st.cg)
        EXPECT_EQ(v, 0.0f);

    // b (10, 0, 0) weighs 2, d (0, 4, 2) weighs 3.
    kx_SetObjectUnitWt(kx_GetObjectFromName(m, "b"), 2.0);
    kx_SetObjectUnitWt(kx_GetObjectFromName(m, "d"), 3.0);
    doc->AppendToSelection(kx_GetObjectFromName(m, "b"));
    doc->AppendToSelection(kx_GetObjectFromName(m, "d"));
    SetWeightScheduleObjects(doc);
    run("\n2 selected objects\n");
    EXPECT_FLOAT_EQ(st.cg[0], 5.0f);
    EXPECT_FLOAT_EQ(st.cg[1], 20.0f);
    EXPECT_FLOAT_EQ(st.cg[2], 12.0f);
    EXPECT_FLOAT_EQ(st.cg[3], 6.0f);
}


// Unit conversions against the definitions of the units (1 ft = 0.3048 m,
// 1 lb = 0.45359237 kg, 1 short ton = 2000 lb): the question's text with
// the factors, the scaled point and the scaled unit weight.
// Rotational symmetry read into the Model Settings options (axis x, y, z or
// none; the number of copies) and written back: another axis and count are
// kept; no axis leaves no copies.
TEST_F(DocumentCommands, RotationalSymmetryReadAndWrittenBack) {
    kx_MODEL m = doc->Model();
    ASSERT_EQ(kx_SetModelSymmetry(m, 1, 0, 0, 0, 3, 3), 0);
    const ModelOptions was = ReadModelOptions(m);
    EXPECT_EQ(was.rotation, 2);
    EXPECT_EQ(was.copies, 4);
    ModelOptions now = was;
    now.rotation = 1;
    now.copies = 3;
    host.answers.clear();
    doc->ApplyModelSettings(was, now);
    EXPECT_EQ(kx_GetModelSymmetry(m)[4], 2);
    EXPECT_EQ(kx_GetModelSymmetry(m)[5], 2);
    const ModelOptions none = [&] {
        ModelOptions o = ReadModelOptions(m);
        o.rotation = 3;
        return o;
    }();
    doc->ApplyModelSettings(ReadModelOptions(m), none);
    EXPECT_EQ(kx_GetModelSymmetry(m)[4], 0);
    EXPECT_EQ(kx_GetModelSymmetry(m)[5], 0);
    EXPECT_EQ(ReadModelOptions(m).rotation, 3);
}

// The side files a document makes for itself (the emergency copy, the
// kernel's temporary file) lie beside a model read from a file, and in the
// program's private folder for a new model, never in the current folder.
TEST_F(DocumentCommands, PrivateSideFilesOfASavedAndANewModel) {
    EXPECT_EQ(doc->MakePrivateSiblingPath(QStringLiteral(".SAV")), dir.filePath(QStringLiteral("small.SAV")));
    CVzfDoc *fresh = tmpl.OpenDocumentFile(QString());
    ASSERT_NE(fresh, nullptr);
    const QString path = fresh->MakePrivateSiblingPath(QStringLiteral(".SAV"));
    EXPECT_FALSE(PrivateDataFolder().isEmpty());
    EXPECT_TRUE(path.startsWith(PrivateDataFolder() + QLatin1Char('/'))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".SAV")));
    fresh->OnCloseDocument();
    delete fresh;
}

TEST_F(DocumentCommands, UnitConversionsScaleByTheUnitsDefinitions) {
    const double ft = 0.3048, lb = 0.45359237;
    const struct {
        int from, to;
        double length, weight; // new units per old unit
        const char *told;
    } cases[] = {
        {2, 1, 1 / ft, 1 / lb,
         "Distance values in model will be multiplied by    3.281\nWeights of points will be multiplied by 2.205,\n"
         "weights per unit length by 0.672, per unit area by 0.2048\nand per unit volume by 0.06243"},
        // Each weight by its own factor: a weight per area of a model in
        // millimetres goes up a thousandfold in metres, a point's weight
        // down.
        {7, 2, 0.001, 0.001,
         "Distance values in model will be multiplied by    0.001\nWeights of points will be multiplied by 0.001,\n"
         "weights per unit length by 1, per unit area by 1000\nand per unit volume by 1e+06"},
        {2, 7, 1000, 1000,
         "Distance values in model will be multiplied by     1000\nWeights of points will be multiplied by 1000,\n"
         "weights per unit length by 1, per unit area by 0.001\nand per unit volume by 1e-06"},
        {1, 6, 12, 1,
         "Distance values in model will be multiplied by       12\n(Weight unit is unchanged.)\n"
         "Weights of points are unchanged,\nweights per unit length by 0.08333, per unit area by 0.006944\n"
         "and per unit volume by 0.0005787"},
        {1, 3, 1, 1.0 / 2000, "(Length unit is unchanged.)\nWeight values in model will be multiplied by   0.0005"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from * 10 + c.to);
        kx_MODEL m = doc->Model();
        ModelOptions start = ReadModelOptions(m);
        start.units = c.from;
        ASSERT_EQ(kx_SetModelUnits(m, c.from), 0);
        kx_OBJ k = kx_GetObjectFromName(m, "k");
        kx_SetObjectUnitWt(k, 1.0);
        double p0[3] = {0, 0, 0}, p[3] = {0, 0, 0};
        kx_InvalidateAllObjects(m);
        ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(m, "b"), p0));
        ModelOptions now = ReadModelOptions(m);
        now.units = c.to;
        host.told.clear();
        host.answers = {kAnswerYes, kAnswerOk};
        view.hints.clear();
        // The program's own lengths: the nudge step, the offsets export's
        // gap and the ship lines' body plan division.
        doc->SetNudgeStep(0.25);
        OffsetsStateOf(doc).gap = 0.5f;
        kx_SetPostLine(m, "ShipLines", "ShipLines 0 2 5.5 1.5 { }");
        doc->ApplyModelSettings(ReadModelOptions(m), now);
        EXPECT_NEAR(doc->GetNudgeStep(), 0.25 * c.length, 1e-12 * c.length);
        EXPECT_NEAR(OffsetsStateOf(doc).gap, 0.5 * c.length, 1e-6 * c.length);
        EXPECT_EQ(QString::fromLatin1(kx_GetPostLine(m, "ShipLines")),
                  QStringLiteral("ShipLines 0 2 %1 1.5 { }").arg(5.5 * c.length, 0, 'g', 15));
        ASSERT_EQ(host.told.size(), 2);
        EXPECT_EQ(host.told[1], QLatin1String(c.told));
        // The views fit the converted model again.
        EXPECT_EQ(std::count(view.hints.begin(), view.hints.end(), int(HINT_UNITS_CONVERTED)), 1);
        EXPECT_EQ(kx_GetModelUnits(m), c.to);
        kx_InvalidateAllObjects(m);
        ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(m, "b"), p));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], p0[i] * c.length, 1e-9 * (1 + std::fabs(p[i])));
        EXPECT_NEAR(kx_GetObjectUnitWt(kx_GetObjectFromName(m, "k")), c.weight / c.length, 1e-9);
        doc->OnEditUndo();
    }
}
