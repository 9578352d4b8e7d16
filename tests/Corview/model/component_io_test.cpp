// Components through the document: a component saved from the example hull
// and loaded into another model with its supports matched evaluates to the
// same tables; the quiet load's result codes; a save refused for objects in
// error.
#include "document/component_io.h"
#include "document/object_edit.h"

#include "support/model_fixture.h"

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

class ComponentIo : public ModelDocFixture {
protected:
    void TearDown() override {
        for (CVzfDoc *d : others) {
            d->OnCloseDocument();
            delete d;
        }
        ModelDocFixture::TearDown();
    }
    CVzfDoc *OpenText(const char *name, const QByteArray &text) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        CVzfDoc *d = tmpl.OpenDocumentFile(path);
        EXPECT_NE(d, nullptr);
        if (d) others.push_back(d);
        return d;
    }
    CVzfDoc *OpenWorkBoat() {
        QFile f(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return OpenText(others.empty() ? "boat.vz2" : "boat2.vz2", f.readAll());
    }
    static void Select(CVzfDoc *d, bool (*wanted)(kx_OBJ)) {
        d->ClearSelection();
        for (kx_OBJ o = kx_GetModelFirstObj(d->Model()); o; o = kx_GetObjectNextObj(o))
            if (wanted(o)) d->AppendToSelection(o);
    }
    // Saves the selection of d as a component file; its path.
    QString Save(CVzfDoc *d, const char *name) {
        const QString path = dir.filePath(QLatin1String(name));
        host.chosen << path;
        d->OnComponentSave();
        EXPECT_TRUE(QFile::exists(path)) << host.told.join(QLatin1Char('|')).toStdString();
        return path;
    }
    std::vector<CVzfDoc *> others;
};

// What an object evaluates to: its point, 21 points of a curve, a
// surface's table.
std::vector<double> ValuesOf(kx_OBJ o) {
    std::vector<double> v;
    if (!kx_ForceValidTable(o)) return {-1};
    switch (kx_GetObjectClass(o)) {
    case KX_CLASS_POINT: {
        double p[3];
        if (kx_EvalPoint(o, p)) v.assign(p, p + 3);
        break;
    }
    case KX_CLASS_CURVE: {
        double t[21], out[63];
        for (int i = 0; i < 21; ++i) t[i] = i / 20.0;
        if (kx_EvalCurve(o, t, 21, 0, 0, out)) v.assign(out, out + 63);
        break;
    }
    case KX_CLASS_SURFACE: {
        int nu = 0, nv = 0;
        const s_Array *table = kx_GetSurfaceTable(o, &nu, &nv);
        for (int i = 0; table && i <= nu; ++i)
            for (int j = 0; j <= nv; ++j)
                for (int c = 1; c <= 3; ++c) v.push_back(kx::A3(table, i, j, c));
        break;
    }
    default:
        break;
    }
    return v;
}

bool IsStationOrHull(kx_OBJ o) {
    const std::string n = kx_GetObjectName(o);
    return (n.size() == 3 && n.rfind("st", 0) == 0) || n == "hull" || n == "keel";
}
bool IsPoint(kx_OBJ o) { return kx_GetObjectType(o) == KX_TYPE_ABSPOINT; }

} // namespace

// The stations, keel and hull of the example saved as a component need its
// 24 points; loaded into a model that holds those points (matched by name)
// they evaluate to the example's tables.
TEST_F(ComponentIo, HullComponentLoadsToTheSameTables) {
    CVzfDoc *boat = OpenWorkBoat();
    ASSERT_NE(boat, nullptr);
    Select(boat, IsPoint);
    const QString points = Save(boat, "points.VC2");
    Select(boat, IsStationOrHull);
    const QString hull = Save(boat, "hull.VC2");

    CVzfDoc *target = OpenText("empty.vz2", "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nEndModel;\n");
    ASSERT_NE(target, nullptr);
    ComponentLoadRequest request;
    request.quiet = 1;
    request.fileName = points;
    ASSERT_EQ(target->LoadComponent(request), 0);
    EXPECT_EQ(target->GetCurrentSelectionSetSize(), 24);
    target->ClearSelection();
    request.fileName = hull;
    ASSERT_EQ(target->LoadComponent(request), 0);
    EXPECT_EQ(target->GetCurrentSelectionSetSize(), 8); // six stations, the keel and the hull
    int compared = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(target->Model()); o; o = kx_GetObjectNextObj(o)) {
        SCOPED_TRACE(kx_GetObjectName(o));
        kx_OBJ original = kx_GetObjectFromName(boat->Model(), kx_GetObjectName(o));
        ASSERT_NE(original, nullptr);
        const auto want = ValuesOf(original), got = ValuesOf(o);
        EXPECT_EQ(kx_GetObjectError(o), 0);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12);
        ++compared;
    }
    EXPECT_EQ(compared, 32);
    EXPECT_TRUE(target->IsModified());

    // A second load under the same names is refused; a prefix makes room.
    target->ClearSelection();
    EXPECT_EQ(target->LoadComponent(request), kComponentNameUsed);
    request.prefix = QStringLiteral("P_");
    target->ClearSelection();
    EXPECT_EQ(target->LoadComponent(request), 0);
    EXPECT_NE(kx_GetObjectFromName(target->Model(), "P_hull"), nullptr);
}

// The quiet load's refusals, each leaving the model as it was.
TEST_F(ComponentIo, QuietLoadResults) {
    CVzfDoc *boat = OpenWorkBoat();
    ASSERT_NE(boat, nullptr);
    Select(boat, IsPoint);
    const QString points = Save(boat, "points.VC2");
    // An object with a name of 16 characters leaves no room for a prefix.
    kx_SetObjectName(kx_GetObjectFromName(boat->Model(), "s0p0"), "abcdefghijklmnop");
    Select(boat, IsPoint);
    const QString full = Save(boat, "full.VC2");
    EXPECT_TRUE(host.told.filter(QStringLiteral("name lengths = 16")).size() == 1);

    const struct {
        QString file;
        QString prefix;
        int result;
    } cases[] = {
        {full, QStringLiteral("A"), kComponentPrefixTooLong},
        {points, QStringLiteral("a+b"), kComponentBadPrefix},
        {points, QStringLiteral("a b"), kComponentBadPrefix},
        {points, QStringLiteral("a\"b"), kComponentBadPrefix},
        {points, QString(), kComponentNameUsed}, // the small model's "a" ... are not in the way, its points are
        {dir.filePath(QStringLiteral("missing.VC2")), QString(), kComponentCannotOpen},
        {dir.filePath(QStringLiteral("small.vz2")), QString(), kComponentNoData},
    };
    CVzfDoc *target = OpenWorkBoat();
    ASSERT_NE(target, nullptr);
    const int objects = [&] {
        int n = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(target->Model()); o; o = kx_GetObjectNextObj(o)) ++n;
        return n;
    }();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefix.toStdString() + " " + c.file.toStdString());
        ComponentLoadRequest request;
        request.quiet = 1;
        request.fileName = c.file;
        request.prefix = c.prefix;
        EXPECT_EQ(target->LoadComponent(request), c.result);
        int n = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(target->Model()); o; o = kx_GetObjectNextObj(o)) ++n;
        EXPECT_EQ(n, objects);
    }
    EXPECT_FALSE(target->IsModified());
}

// Saving a selection with an object in error writes nothing and names it.
TEST_F(ComponentIo, SaveRefusesObjectsInError) {
    CVzfDoc *d = OpenText("bad.vz2", "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\n"
                                     "AbsPoint b 1 1 / 0 0 1 ;\nLine ab 1 1 10x1 / * a b ;\nEndModel;\n");
    // A point that cannot be evaluated leaves the line in error.
    kx_SetObjectError(kx_GetObjectFromName(d->Model(), "ab"), KX_ERR_PROGRAM_MATH);
    ASSERT_NE(d, nullptr);
    Select(d, [](kx_OBJ) { return true; });
    host.told.clear();
    host.chosen << dir.filePath(QStringLiteral("bad.VC2"));
    d->OnComponentSave();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bad.VC2"))));
    ASSERT_EQ(host.told.size(), 1);
    EXPECT_EQ(host.told[0], QStringLiteral("Can't save component;\n 1 selected object is in error:\n    Line ab\n"));
}

// With nothing selected there is no component: no file is asked for or
// written.
TEST_F(ComponentIo, SaveWithoutASelectionAsksNothing) {
    CVzfDoc *d = OpenText("none.vz2", "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\nEndModel;\n");
    ASSERT_NE(d, nullptr);
    d->ClearSelection();
    EXPECT_FALSE(d->CanSaveComponent());
    host.told.clear();
    const QString path = dir.filePath(QStringLiteral("none.VC2"));
    host.chosen = QStringList{path};
    d->OnComponentSave();
    EXPECT_EQ(host.chosen, QStringList{path});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(host.told.isEmpty());
}

// Past ten objects in error the message names the first ten and counts the
// rest.
TEST_F(ComponentIo, SaveNamesTenObjectsInErrorAndCountsTheRest) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 1; i <= 12; ++i) text += "AbsPoint p" + QByteArray::number(i) + " 1 1 / 0 0 " + QByteArray::number(i) + " ;\n";
    text += "EndModel;\n";
    CVzfDoc *d = OpenText("many.vz2", text);
    ASSERT_NE(d, nullptr);
    QString expected = QStringLiteral("Can't save component;\n 12 selected objects are in error:\n");
    for (int i = 1; i <= 12; ++i) {
        kx_SetObjectError(kx_GetObjectFromName(d->Model(), QByteArray("p" + QByteArray::number(i)).constData()),
                          KX_ERR_PROGRAM_MATH);
        if (i <= 10) expected += QStringLiteral("    AbsPoint p%1\n").arg(i);
    }
    expected += QStringLiteral("      and 2 more...");
    Select(d, [](kx_OBJ) { return true; });
    host.told.clear();
    host.chosen << dir.filePath(QStringLiteral("many.VC2"));
    d->OnComponentSave();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("many.VC2"))));
    ASSERT_EQ(host.told.size(), 1);
    EXPECT_EQ(host.told[0], expected);
}

// A row of the supports list: the number, the letter's kind and the name
// in a column of 34, then two blanks.
TEST(ComponentSupportLabels, NumberKindAndNameInTheirColumns) {
    EXPECT_EQ(RequiredSupportLabel(1, 'p', QStringLiteral("a")),
              QStringLiteral("1 point a") + QString(27, QLatin1Char(' ')) + QStringLiteral("  "));
    EXPECT_EQ(RequiredSupportLabel(12, 'p', QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123")),
              QStringLiteral("12 point ABCDEFGHIJKLMNOPQRSTUVWXYZ0123  "));
}

// A component that cannot be written says why: a target that cannot be
// opened gets the read-only hint, a write that runs out of room (a full
// disk, here a file size limit) says so; the old file stays whole either way.
TEST_F(ComponentIo, SaveThatFailsSaysWhyAndKeepsTheOldFile) {
    CVzfDoc *d = OpenText("pts.vz2", "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\n"
                                     "AbsPoint b 1 1 / 0 0 1 ;\nEndModel;\n");
    ASSERT_NE(d, nullptr);
    Select(d, IsPoint);
    const QString blocked = dir.filePath(QStringLiteral("blocked.VC2"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    host.told.clear();
    host.chosen << blocked;
    d->OnComponentSave();
    ASSERT_EQ(host.told.size(), 1);
    EXPECT_EQ(host.told[0],
              QStringLiteral("File %1\ncould not be opened. Check for the presence\nof a read-only "
                             "file with this name.")
                  .arg(blocked));

    const QString full = dir.filePath(QStringLiteral("full.VC2"));
    {
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old component\n");
    }
    host.told.clear();
    host.chosen << full;
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 40;
    setrlimit(RLIMIT_FSIZE, &small);
    d->OnComponentSave();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(host.told.size(), 1);
    EXPECT_TRUE(host.told[0].startsWith(QStringLiteral("File %1\ncould not be written: ").arg(full)))
        << host.told[0].toStdString();
    EXPECT_TRUE(host.told[0].endsWith(QStringLiteral("\nThe component was not saved.")))
        << host.told[0].toStdString();
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old component\n"));
}

// With component tracking on, a loaded component stands in the saved file as
// its ObjectList alone; the document keeps its objects through the save, and
// opening the file expands the component again from its file, so that a
// change and a second save lose nothing either.
TEST_F(ComponentIo, TrackedComponentSurvivesSaveAndReopen) {
    struct Tracking {
        Tracking() { kx_SetKernelSwitch(0, 1); }
        ~Tracking() { kx_SetKernelSwitch(0, 0); }
    } tracking;
    CVzfDoc *boat = OpenWorkBoat();
    ASSERT_NE(boat, nullptr);
    Select(boat, IsPoint);
    const QString points = Save(boat, "points.VC2");
    CVzfDoc *target = OpenText("comp.vz2", "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nEndModel;\n");
    ASSERT_NE(target, nullptr);
    ComponentLoadRequest request;
    request.quiet = 1;
    request.fileName = points;
    ASSERT_EQ(target->LoadComponent(request), 0);
    auto countPoints = [](kx_MODEL m) {
        int n = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
            const std::string name = kx_GetObjectName(o);
            n += IsPoint(o) && name.size() == 4 && name[0] == 's' && name[2] == 'p';
        }
        return n;
    };
    auto expectWhole = [&](CVzfDoc *d, const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(countPoints(d->Model()), 24);
        kx_OBJ p = kx_GetObjectFromName(d->Model(), "s2p3");
        ASSERT_NE(p, nullptr);
        double xyz[3];
        ASSERT_EQ(kx_EvalPoint(p, xyz), 1);
        EXPECT_DOUBLE_EQ(xyz[0], 8.0);
        EXPECT_DOUBLE_EQ(xyz[2], 3.0);
    };
    expectWhole(target, "loaded");
    const QString saved = dir.filePath(QStringLiteral("saved.vz2"));
    ASSERT_TRUE(target->OnSaveDocument(saved));
    expectWhole(target, "after the save");
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    f.close();
    // The file holds the contracted component, not its points.
    EXPECT_TRUE(text.contains("ObjectList")) << text.constData();
    EXPECT_FALSE(text.contains("AbsPoint s2p3")) << text.constData();

    auto close = [&](CVzfDoc *d) {
        others.erase(std::find(others.begin(), others.end(), d));
        d->OnCloseDocument();
        delete d;
    };
    close(target);
    CVzfDoc *reopened = tmpl.OpenDocumentFile(saved);
    ASSERT_NE(reopened, nullptr);
    others.push_back(reopened);
    expectWhole(reopened, "reopened");
    // A change, a second save and a second opening.
    ASSERT_NE(kx_CreateObjectFromSyntax(reopened->Model(), "AbsPoint extra 1 1 / 1 2 3 ;", nullptr), nullptr);
    ASSERT_TRUE(reopened->OnSaveDocument(saved));
    expectWhole(reopened, "after the second save");
    close(reopened);
    CVzfDoc *again = tmpl.OpenDocumentFile(saved);
    ASSERT_NE(again, nullptr);
    others.push_back(again);
    expectWhole(again, "opened again");
    EXPECT_NE(kx_GetObjectFromName(again->Model(), "extra"), nullptr);
}

// The load from the menu: refused in words while an edit waits for its
// supports (no file asked for), a file that is no component named as such,
// and a load that is one step of the undo ring with its history line.
TEST_F(ComponentIo, MenuLoadRefusalsAndOneUndoStep) {
    CVzfDoc *boat = OpenWorkBoat();
    ASSERT_NE(boat, nullptr);
    Select(boat, IsPoint);
    const QString points = Save(boat, "points.VC2");
    CVzfDoc *target = OpenText("target.vz2", "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nEndModel;\n");
    ASSERT_NE(target, nullptr);

    // An edit waiting for its supports; cancelled when it resumes.
    struct PickingUi : ObjectEditUi {
        SingleEditOutcome EditSingle(CVzfDoc &, kx_OBJ, bool, int, const EditLocation &) override {
            if (++calls > 1) return {kEditCancel, kNoChange, -1};
            return {kEditPickSupports, kNoChange, 1};
        }
        int calls = 0;
        int EditMultiple(CVzfDoc &, const std::vector<kx_OBJ> &, std::vector<int> &) override {
            return kEditOk;
        }
    } picking;
    SetObjectEditUi(&picking);
    target->Editor().CreateObject(KX_TYPE_LINE);
    ASSERT_EQ(target->Editor().CountPendingEdits(), 1);
    host.told.clear();
    host.chosen = QStringList{points};
    const int beeps = host.beeps;
    target->OnComponentLoad();
    EXPECT_EQ(host.beeps, beeps + 1);
    EXPECT_EQ(host.told,
              QStringList{QStringLiteral(
                  "1 create/ edit is pending.\n Please complete or cancel\n before loading a component.")});
    EXPECT_EQ(host.chosen, QStringList{points}); // no file was asked for
    target->Editor().CancelSupports();
    SetObjectEditUi(nullptr);
    ASSERT_EQ(target->Editor().CountPendingEdits(), 0);

    // A model file chosen in the menu's prompt holds no component.
    host.told.clear();
    host.chosen = QStringList{dir.filePath(QStringLiteral("small.vz2"))};
    target->OnComponentLoad();
    EXPECT_EQ(host.told, QStringList{QStringLiteral("This file does not contain\n Vesmar component data.")});
    // A file that is gone.
    host.told.clear();
    const QString gone = dir.filePath(QStringLiteral("gone.VC2"));
    host.chosen = QStringList{gone};
    target->OnComponentLoad();
    EXPECT_EQ(host.told, QStringList{QStringLiteral("Could not open file:\n") + gone});
    EXPECT_EQ(kx_GetModelFirstObj(target->Model()), nullptr);

    // A load: its objects selected, one undo image and one history line;
    // Undo takes the whole load back.
    const QString history = target->GetHistoryFileName();
    auto historyText = [&] {
        QFile f(history);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = historyText();
    host.chosen = QStringList{points};
    target->OnComponentLoad();
    EXPECT_EQ(target->GetCurrentSelectionSetSize(), 24);
    const QByteArray added = historyText().mid(before.size());
    EXPECT_EQ(added.count('\n'), 1) << added.constData();
    EXPECT_TRUE(added.trimmed().endsWith(QByteArray(" Component loaded from: ") + QFile::encodeName(points) +
                                         " (24 objects)"))
        << added.constData();
    ASSERT_TRUE(target->CanUndo());
    target->OnEditUndo();
    EXPECT_EQ(kx_GetModelFirstObj(target->Model()), nullptr);

    // A component of a later language version is loaded after a warning
    // from the menu, and without one when quiet.
    QFile in(points);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    in.close();
    ASSERT_TRUE(text.startsWith("Vesmar 1.34 "));
    text.replace(0, 11, "Vesmar 1.40");
    const QString later = dir.filePath(QStringLiteral("later.VC2"));
    QFile out(later);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();
    host.told.clear();
    host.chosen = QStringList{later};
    target->OnComponentLoad();
    EXPECT_EQ(host.told,
              QStringList{QStringLiteral("WARNING: File language version (1.40) is later\nthan program "
                                         "language version (1.34).\nIncompatibilities may be present.")});
    EXPECT_EQ(target->GetCurrentSelectionSetSize(), 24);
    target->OnEditUndo();
    host.told.clear();
    ComponentLoadRequest quiet;
    quiet.quiet = 1;
    quiet.fileName = later;
    EXPECT_EQ(target->LoadComponent(quiet), 0);
    EXPECT_TRUE(host.told.isEmpty()) << host.told.join(QLatin1Char('|')).toStdString();
    target->OnEditUndo();
    EXPECT_EQ(kx_GetModelFirstObj(target->Model()), nullptr);
    EXPECT_EQ(target->GetCurrentSelectionSetSize(), 0);
}

// A component whose object names one that is neither among its objects nor
// a declared support: the load says so, and what could be made stays,
// selected, as one undo step.
TEST_F(ComponentIo, UndeclaredReferenceIsToldAndTheRestStays) {
    const QString file = dir.filePath(QStringLiteral("odd.VC2"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Vesmar 1.34 component made from model\n//Units: m kg\n//Support point a\nBeginModel;\n"
                "//Objects\nRelPoint p1 1 1 / a 1 2 3 ;\nRelPoint p2 1 1 / zz 1 0 0 ;\nEndModel;\n");
    }
    doc->ClearSelection();
    doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "a"));
    host.told.clear();
    host.chosen = QStringList{file};
    doc->OnComponentLoad();
    EXPECT_TRUE(host.told.contains(
        QStringLiteral("Error while loading component:\nThe component references undefined "
                       "objects\n which are not declared as supports.")))
        << host.told.join(QLatin1Char('|')).toStdString();
    kx_OBJ p1 = kx_GetObjectFromName(doc->Model(), "p1");
    ASSERT_NE(p1, nullptr);
    double xyz[3];
    ASSERT_TRUE(kx_EvalPoint(p1, xyz));
    EXPECT_DOUBLE_EQ(xyz[0], 1.0);
    EXPECT_DOUBLE_EQ(xyz[2], 3.0);
    EXPECT_EQ(doc->IsSelected(p1), 1);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->CanUndo());
    doc->OnEditUndo();
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "p1"), nullptr);
}

// Scale factors and a frame: the example's points loaded with the factors
// (2, 0.5, 3) land at (2 x, 0.5 y, 3 z); loaded with the prefix F_ while a
// frame is selected whose origin is at (5, 1, 2), its x axis along +y and
// its y axis along -x, at (5 - y, 1 + x, 2 + z).
TEST_F(ComponentIo, ScaleFactorsAndTheSelectedFramePlaceTheObjects) {
    CVzfDoc *boat = OpenWorkBoat();
    ASSERT_NE(boat, nullptr);
    Select(boat, IsPoint);
    const QString points = Save(boat, "points.VC2");
    CVzfDoc *target = OpenText("framed.vz2", "Vesmar 1.34 \nUnits: mm g\nBeginModel;\n"
                                             "AbsPoint o 1 1 / 5 1 2 ;\nAbsPoint ox 1 1 / 5 2 2 ;\n"
                                             "AbsPoint oy 1 1 / 4 1 2 ;\nFrame3 fr 1 1 / o ox oy ;\nEndModel;\n");
    ASSERT_NE(target, nullptr);
    ComponentLoadRequest request;
    request.quiet = 1;
    request.fileName = points;
    request.scales = {2, 0.5, 3};
    target->ClearSelection();
    ASSERT_EQ(target->LoadComponent(request), 0);
    request.scales = {1, 1, 1};
    request.prefix = QStringLiteral("F_");
    target->ClearSelection();
    target->AppendToSelection(kx_GetObjectFromName(target->Model(), "fr"));
    ASSERT_EQ(target->LoadComponent(request), 0);
    int compared = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(boat->Model()); o; o = kx_GetObjectNextObj(o)) {
        if (!IsPoint(o)) continue;
        const std::string name = kx_GetObjectName(o);
        SCOPED_TRACE(name);
        kx_OBJ scaled = kx_GetObjectFromName(target->Model(), name.c_str());
        kx_OBJ framed = kx_GetObjectFromName(target->Model(), ("F_" + name).c_str());
        ASSERT_NE(scaled, nullptr);
        ASSERT_NE(framed, nullptr);
        double p[3], q[3], r[3];
        ASSERT_TRUE(kx_EvalPoint(o, p));
        ASSERT_TRUE(kx_EvalPoint(scaled, q));
        ASSERT_TRUE(kx_EvalPoint(framed, r));
        EXPECT_NEAR(q[0], 2 * p[0], 1e-9);
        EXPECT_NEAR(q[1], 0.5 * p[1], 1e-9);
        EXPECT_NEAR(q[2], 3 * p[2], 1e-9);
        EXPECT_NEAR(r[0], 5 - p[1], 1e-9);
        EXPECT_NEAR(r[1], 1 + p[0], 1e-9);
        EXPECT_NEAR(r[2], 2 + p[2], 1e-9);
        ++compared;
    }
    EXPECT_EQ(compared, 24);
}
