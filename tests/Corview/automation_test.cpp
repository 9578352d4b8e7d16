// The modelling program's automation objects as outside programs meet them:
// the program is started as a process on the test's own session bus, and a
// client attaches to "Vesmar.Application" and calls members by name.
#include <platform/automation.h>

#include "support/x_windows.h"
#include "support/running_program.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <cmath>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace pa = platform::automation;

namespace {

constexpr const char *kProgId = "Vesmar.Application";

using corview_test::WaitUntil;

// The running program on the example hull, and the client's Application.
class AutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        modelFile = dir.filePath(QStringLiteral("workboat.vz2"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), modelFile));
        pa::Error e;
        app = corview_test::StartAndAttach(program, dir.path(), modelFile, e);
        ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    }
    void TearDown() override { corview_test::StopProgram(program); }

    // A member's object result, failing the test when it is none.
    pa::Object Obj(const pa::Object &from, const QString &member, const QVariantList &args = {}) {
        pa::Error e, e2;
        const QVariant v = from.Get(member, args, e);
        EXPECT_FALSE(e.IsSet()) << member.toStdString() << ": " << e.Text().toStdString();
        return from.ObjectFrom(v, e2);
    }
    // A property put with index arguments (the layer of LayerName): the
    // indexes, then the value.
    bool PutIndexed(const pa::Object &to, const QString &member, const QVariantList &args, pa::Error &e) {
        QDBusMessage msg = QDBusMessage::createMethodCall(
            to.Service(), to.Path(), QLatin1String(pa::kInterface), QLatin1String(pa::kInvoke));
        msg << member << static_cast<int>(pa::CallKind::PropertyPut) << QVariant::fromValue(args);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(msg);
        e = {};
        if (reply.type() == QDBusMessage::ReplyMessage) return true;
        e.Number = reply.errorMessage().section(QLatin1Char(':'), 0, 0).toInt();
        e.Description = reply.errorMessage().section(QLatin1Char(':'), 1).trimmed();
        return false;
    }
    QVariant Get(const pa::Object &from, const QString &member, const QVariantList &args = {}) {
        pa::Error e;
        const QVariant v = from.Get(member, args, e);
        EXPECT_FALSE(e.IsSet()) << member.toStdString() << ": " << e.Text().toStdString();
        return v;
    }

    QTemporaryDir dir;
    QString modelFile;
    QProcess program;
    pa::Object app;
};

TEST_F(AutomationTest, ReadsTheModelTheHydrostaticsProgramNeeds) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    ASSERT_FALSE(model.IsNull());

    // Names are found whatever their case, and by member number.
    for (const char *name : {"activemodel", "ACTIVEMODEL", "aCtIvEmOdEl", "#3"})
        EXPECT_EQ(Obj(app, QString::fromLatin1(name)).Path(), model.Path()) << name;
    EXPECT_EQ(Get(model, QStringLiteral("NAME")).toString(), QStringLiteral("workboat.vz2"));

    const pa::Object views = Obj(model, QStringLiteral("Views"));
    const pa::Object view = Obj(views, QStringLiteral("ActiveView"));
    ASSERT_FALSE(view.IsNull());
    EXPECT_EQ(Get(view, QStringLiteral("Type")).toInt(), 0); // the model's wireframe window
    EXPECT_EQ(Get(model, QStringLiteral("Path")).toString(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(Get(model, QStringLiteral("FullName")).toString(), QFileInfo(modelFile).canonicalFilePath());
    EXPECT_EQ(Get(model, QStringLiteral("Units")).toInt(), 2);
    EXPECT_EQ(Get(model, QStringLiteral("Comment")).toString(),
              QStringLiteral("A small work boat: six stations lofted into a half hull and mirrored, with "
                             "transom, deck, shell, sections and a seam."));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Get(model, QStringLiteral("CGData"), {QVariant::fromValue<qint16>(i)}).toDouble(), 0.0)
            << i;

    // Symmetry travels as an array with its bounds (0 to 5).
    const QVariantList sym = Get(model, QStringLiteral("Symmetry")).toList();
    ASSERT_EQ(sym.size(), 3);
    EXPECT_EQ(sym[0].toString(), QStringLiteral("I2"));
    EXPECT_EQ(sym[1].toList(), (QVariantList{0, 5}));
    EXPECT_EQ(sym[2].toList().value(0).toInt(), 1);
    EXPECT_EQ(sym[2].toList().value(2).toInt(), 1); // mirrored about Y=0

    // The Application of every object and the default member of Models.
    EXPECT_EQ(Obj(app, QStringLiteral("Parent")).Path(), app.Path());
    const pa::Object models = Obj(app, QStringLiteral("Models"));
    EXPECT_NE(Obj(app, QStringLiteral("Models")).Path(), models.Path()); // a new collection each call
    EXPECT_EQ(Get(models, QStringLiteral("Count")).toInt(), 1);
    EXPECT_EQ(Obj(models, QString(), {QVariant::fromValue<qint16>(1)}).Path(), model.Path());
    EXPECT_EQ(Obj(models, QStringLiteral("#7"), {QVariant::fromValue<qint16>(1)}).Path(), model.Path());
    for (const char *name : {"workboat", "WORKBOAT.VZ2"})
        EXPECT_EQ(Obj(models, QStringLiteral("Model"), {QString::fromLatin1(name)}).Path(), model.Path())
            << name;
    EXPECT_EQ(Obj(models, QStringLiteral("Model"), {QFileInfo(modelFile).canonicalFilePath()}).Path(),
              model.Path());
    const pa::Object it = Obj(models, QStringLiteral("_NewEnum"));
    pa::Error e;
    const QVariantList first = it.Call(QStringLiteral("Next"), {2}, e).toList();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].value<QDBusObjectPath>().path(), model.Path());

    // A new Application object has its own Interactive flag.
    const pa::Object other = Obj(model, QStringLiteral("Application"));
    EXPECT_NE(other.Path(), app.Path());
    EXPECT_TRUE(Get(other, QStringLiteral("Interactive")).toBool());
    EXPECT_EQ(Get(app, QStringLiteral("Version")).toString(), QStringLiteral("5.0.3"));
    EXPECT_EQ(Get(app, QStringLiteral("Name")).toString(), QStringLiteral("Vesmar"));
}

// Each error as the client receives it: number and text.
TEST_F(AutomationTest, ErrorsCarryTheirNumbersAndTexts) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    const pa::Object models = Obj(app, QStringLiteral("Models"));
    const pa::Object views = Obj(model, QStringLiteral("Views"));
    struct Case {
        const char *what;
        pa::Object object;
        pa::CallKind kind;
        QString member;
        QVariantList args;
        int number;
        QString text;
    };
    const QString missing = dir.filePath(QStringLiteral("none.vz2"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.ofe")));
    const std::vector<Case> cases = {
        {"bad index",
         models,
         pa::CallKind::PropertyGet,
         "Model",
         {QVariant::fromValue<qint16>(2)},
         10500,
         "Model cannot be found."},
        {"name is never a position",
         models,
         pa::CallKind::PropertyGet,
         "Model",
         {QStringLiteral("1")},
         10500,
         "Model cannot be found."},
        {"CGData index",
         model,
         pa::CallKind::PropertyGet,
         "CGData",
         {QVariant::fromValue<qint16>(4)},
         11009,
         "Index out of range. Must be between 0 and 3."},
        {"view index",
         views,
         pa::CallKind::PropertyGet,
         "View",
         {QVariant::fromValue<qint16>(1)},
         13000,
         "View not found."},
        {"wrong type",
         model,
         pa::CallKind::PropertyGet,
         "CGData",
         {QStringLiteral("first")},
         13,
         "Type mismatch"},
        {"file name not a string", model, pa::CallKind::Method, "SaveAs", {5}, 11000, "Invalid file name."},
        {"units out of range",
         model,
         pa::CallKind::PropertyPut,
         "Units",
         {9},
         11004,
         "Invalid units value. Units not changed."},
        {"symmetry",
         model,
         pa::CallKind::PropertyPut,
         "Symmetry",
         {QVariantList{1, 0, 0, 0, 0, 0}},
         11006,
         "Invalid value(s) for model symmetry. Symmetry not changed."},
        // More copies than a model holds: refused here as the kernel
        // refuses them, not passed on as a change.
        {"symmetry copies",
         model,
         pa::CallKind::PropertyPut,
         "Symmetry",
         {QVariantList{1, 0, 0, 0, 3, 1000}},
         11006,
         "Invalid value(s) for model symmetry. Symmetry not changed."},
        {"view type", views, pa::CallKind::Method, "Open", {12}, 13001, "Incorrect view type specified."},
        {"view type -1", views, pa::CallKind::Method, "Open", {-1}, 13001, "Incorrect view type specified."},
        {"hydrostatics report view",
         views,
         pa::CallKind::Method,
         "Open",
         {8},
         10821,
         "Opening this type of view is not yet supported."},
        {"offsets written over a folder",
         model,
         pa::CallKind::Method,
         "ExportOffsetFile",
         {dir.filePath("taken.ofe")},
         11013,
         QStringLiteral("Error occurred while saving offset file %1. File not saved.")
             .arg(dir.filePath("taken.ofe"))},
        {"plex file of an empty selection",
         model,
         pa::CallKind::Method,
         "ExportPLXFile",
         {dir.filePath("hull.plx"), 1.0, 0.0, 0.0, QVariant::fromValue<qint16>(0), QVariant::fromValue<qint16>(2)},
         11011,
         "No surfaces selected."},
        {"no such member",
         model,
         pa::CallKind::PropertyGet,
         "Hull",
         {},
         438,
         "Object doesn't support this property or method"},
        {"read-only property",
         model,
         pa::CallKind::PropertyPut,
         "Name",
         {QStringLiteral("x")},
         438,
         "Object doesn't support this property or method"},
        {"missing argument",
         model,
         pa::CallKind::PropertyGet,
         "CGData",
         {},
         450,
         "Wrong number of arguments or invalid property assignment"},
        {"missing file",
         models,
         pa::CallKind::Method,
         "OpenX",
         {missing},
         2,
         "The file could not be located or does not exist."},
        {"missing folder",
         models,
         pa::CallKind::Method,
         "OpenX",
         {dir.filePath("no/such.vz2")},
         3,
         "All or part of the file path is invalid."},
        {"offsets view not active",
         model,
         pa::CallKind::Method,
         "Hydrostatics",
         {},
         11010,
         "Offsets view must be active to do hydrostatics."},
        // The export members: a target that cannot be written, and the
        // checks of the DXF member made before any file is opened.
        {"3DA written over a folder",
         model,
         pa::CallKind::Method,
         "Export3DAFile",
         {dir.filePath("taken.ofe")},
         11014,
         QStringLiteral("Cannot open file %1 for writing. File not saved.").arg(dir.filePath("taken.ofe"))},
        {"DXF objects choice",
         model,
         pa::CallKind::Method,
         "Export3DDXFFile",
         {dir.filePath("hull.dxf"), QVariant::fromValue<qint16>(1), false, false, QVariant::fromValue<qint16>(0),
          QVariant::fromValue<qint16>(2)},
         11022,
         "Invalid setting for ObjectsToExport parameter."},
        {"DXF version",
         model,
         pa::CallKind::Method,
         "Export3DDXFFile",
         {dir.filePath("hull.dxf"), QVariant::fromValue<qint16>(1), false, false, QVariant::fromValue<qint16>(2),
          QVariant::fromValue<qint16>(0)},
         11025,
         "Invalid version specified. Cannot export DXF file."},
        {"DXF R12 with splines",
         model,
         pa::CallKind::Method,
         "Export3DDXFFile",
         {dir.filePath("hull.dxf"), QVariant::fromValue<qint16>(1), false, true, QVariant::fromValue<qint16>(0),
          QVariant::fromValue<qint16>(0)},
         11024,
         "Option to save curves, isoparms, contours, arcs and lines as AutoCAD SPLINES, ARCS and LINES is not "
         "compatible with R12/LT2 dxf files. Cannot export DXF file."},
    };
    for (const Case &c : cases) {
        pa::Error e;
        if (c.kind == pa::CallKind::PropertyGet)
            c.object.Get(c.member, c.args, e);
        else if (c.kind == pa::CallKind::PropertyPut)
            c.object.Put(c.member, c.args.value(0), e);
        else
            c.object.Call(c.member, c.args, e);
        EXPECT_EQ(e.Number, c.number) << c.what;
        EXPECT_EQ(e.Description, c.text) << c.what;
    }
    // Refused changes left the model as it was.
    EXPECT_EQ(Get(model, QStringLiteral("Units")).toInt(), 2);
    EXPECT_EQ(Get(model, QStringLiteral("Symmetry")).toList().value(2).toList().value(2).toInt(), 1);
}

// An export member with nothing to write says so, by the writer's code:
// nothing selected, nothing visible, or no surfaces for a PAT file; no
// file is written and none is claimed.
TEST_F(AutomationTest, ExportsWithNothingToWriteSayWhatHappened) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    const pa::Object sel = Obj(model, QStringLiteral("SelectionSet"));
    auto names = [](const QString &name) {
        return QVariantList{
            QVariant(QVariantList{QStringLiteral("BSTR"), QVariantList{1, 1}, QVariant(QVariantList{name})})};
    };
    pa::Error e;
    // A point alone gives the 3DA writer no line.
    sel.Call(QStringLiteral("Append"), names(QStringLiteral("s2p2")), e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const struct {
        const char *member;
        int number;
        const char *text;
    } selected[] = {
        {"Export3DAFile", 11027,
         "There are no curves, surfaces, contours, planes, frames, solids, or wireframes selected; not saving file."},
        {"ExportPATFile", 11016, "No surfaces in selection set. Cannot write PAT file."},
    };
    for (const auto &c : selected) {
        const QString path = dir.filePath(QString::fromLatin1(c.member) + ".empty");
        model.Call(QString::fromLatin1(c.member), {path}, e);
        EXPECT_EQ(e.Number, c.number) << c.member << ": " << e.Text().toStdString();
        EXPECT_EQ(e.Description, QLatin1String(c.text)) << c.member;
        EXPECT_FALSE(QFile::exists(path)) << c.member;
    }
    // Nothing visible: every layer turned off.
    sel.Call(QStringLiteral("Clear"), {}, e);
    ASSERT_FALSE(e.IsSet());
    for (int layer = 0; layer < 256; ++layer)
        if (Get(model, QStringLiteral("LayerState"), {layer}).toBool()) {
            ASSERT_TRUE(PutIndexed(model, QStringLiteral("LayerState"), {layer, false}, e)) << e.Text().toStdString();
        }
    const QString path = dir.filePath(QStringLiteral("hidden.3da"));
    model.Call(QStringLiteral("Export3DAFile"), {path}, e);
    EXPECT_EQ(e.Number, 11026) << e.Text().toStdString();
    EXPECT_EQ(e.Description, QStringLiteral("There are no visible curves, surfaces, contours, planes, frames, "
                                            "solids, or wireframes; not saving file."));
    EXPECT_FALSE(QFile::exists(path));
}

// The export members write their files: 3DA point lines, PAT grids, NBS
// records and a 3-D DXF that ezdxf reads.
TEST_F(AutomationTest, ExportMembersWriteTheirFiles) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    pa::Error e;
    for (const char *name : {"Export3DAFile", "ExportPATFile", "ExportNBSFile"}) {
        const QString path = dir.filePath(QString::fromLatin1(name) + ".out");
        model.Call(QString::fromLatin1(name), {path}, e);
        EXPECT_FALSE(e.IsSet()) << name << ": " << e.Text().toStdString();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_GT(f.size(), 100) << name;
    }
    // The ruled surfaces (transom, deck) as 24-byte records.
    const QString rul = dir.filePath(QStringLiteral("hull.rul"));
    model.Call(QStringLiteral("ExportRULFile"), {rul}, e);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_GT(QFileInfo(rul).size(), 24 * 10);
    EXPECT_EQ(QFileInfo(rul).size() % 24, 0);
    const QString dxf = dir.filePath(QStringLiteral("hull.dxf"));
    model.Call(QStringLiteral("Export3DDXFFile"),
               {dxf, QVariant::fromValue<qint16>(1), false, false, QVariant::fromValue<qint16>(0),
                QVariant::fromValue<qint16>(0)},
               e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    if (QProcess::execute("/usr/bin/python3", {"-c", "import ezdxf"}) == 0) {
        const int rc = QProcess::execute(
            "/usr/bin/python3",
            {"-c", "import sys, ezdxf\ndoc = ezdxf.readfile(sys.argv[1])\nsys.exit(0 if len(doc.modelspace()) else 1)",
             dxf});
        EXPECT_EQ(rc, 0);
    }
}

// The plex file of the selected surfaces, read back: a flat 2 m by 1 m
// plate in the plane z = 0 has its nodes at (2u, v) lifted by half the
// thickness, links as long as the straight line between their nodes, and
// the five values of the call in its parameter line unchanged. A curve in
// the selection is left out; a surface that fails leaves an older file of
// the name as it was.
TEST_F(AutomationTest, PlexFileOfTheSelectedSurfacesReadsBack) {
    const QString platePath = dir.filePath(QStringLiteral("plate.vz2"));
    QFile f(platePath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 2 0 0 ;\n"
            "AbsPoint c 1 1 / 0 1 0 ;\nAbsPoint d 1 1 / 2 1 0 ;\nLine l1 1 1 4x1 / * a b ;\n"
            "Line l2 1 1 4x1 / * c d ;\nRuledSurf plate 1 1 4x1 2x1 0 / * l1 l2 ;\nEndModel;\n");
    f.close();
    const pa::Object plate = Obj(Obj(app, QStringLiteral("Models")), QStringLiteral("OpenX"), {platePath});
    ASSERT_FALSE(plate.IsNull());
    pa::Error e;
    Obj(plate, QStringLiteral("SelectionSet"))
        .Call(QStringLiteral("Append"),
              {QVariant(QVariantList{QStringLiteral("BSTR"), QVariantList{1, 2},
                                     QVariant(QVariantList{QStringLiteral("plate"), QStringLiteral("l1")})})},
              e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    auto plex = [&](const QString &path, qint16 style) {
        plate.Call(QStringLiteral("ExportPLXFile"),
                   {path, 2.0, 30.0, 0.02, QVariant::fromValue<qint16>(1), QVariant::fromValue<qint16>(style)}, e);
    };
    const QString path = dir.filePath(QStringLiteral("plate.plx"));
    plex(path, 0);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromLatin1(in.readAll()).split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 8);
    EXPECT_EQ(lines[1].toStdString(), "model: plate.vz2");
    EXPECT_EQ(lines[3].toStdString(), "1  surface(s)");
    EXPECT_EQ(lines[4].toStdString(), "surface: plate");
    EXPECT_EQ(lines[5].simplified().toStdString(),
              "nu=4 nv=2 E= 2.000 CONSTRAINT= 1 STYLE= 0 THETA= 30.000 THICKNESS= 0.0200 ORIENTATION= 0");
    const int nodes = lines[6].section(QLatin1Char(' '), 0, 0).toInt();
    ASSERT_EQ(nodes, 15);
    std::vector<std::array<double, 3>> xyz(size_t(nodes) + 1);
    for (int n = 1; n <= nodes; ++n) {
        const QStringList w = lines[6 + n].simplified().split(QLatin1Char(' '));
        ASSERT_GE(w.size(), 7) << lines[6 + n].toStdString();
        const double u = w[1].toDouble(), v = w[2].toDouble();
        xyz[size_t(n)] = {w[3].toDouble(), w[4].toDouble(), w[5].toDouble()};
        EXPECT_NEAR(xyz[size_t(n)][0], 2 * u, 1e-3) << n;
        EXPECT_NEAR(xyz[size_t(n)][1], v, 1e-3) << n;
        EXPECT_NEAR(std::fabs(xyz[size_t(n)][2]), 0.01, 1e-4) << n;
        EXPECT_EQ(w[6].toDouble(), 0.0) << n; // a plane has no Gaussian curvature
    }
    const int linksAt = 7 + nodes;
    const int links = lines[linksAt].section(QLatin1Char(' '), 0, 0).toInt();
    ASSERT_EQ(links, 30);
    for (int l = 1; l <= links; ++l) {
        const QStringList w = lines[linksAt + l].simplified().split(QLatin1Char(' '));
        ASSERT_GE(w.size(), 4);
        const auto &a = xyz[size_t(w[1].toInt())], &b = xyz[size_t(w[2].toInt())];
        EXPECT_NEAR(w[3].toDouble(), std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 1e-3) << l;
    }

    // A style the writer does not know: 11012, and the file written before
    // stays whole.
    in.close();
    const QByteArray before = [&] {
        QFile r(path);
        return r.open(QIODevice::ReadOnly) ? r.readAll() : QByteArray();
    }();
    plex(path, 9);
    EXPECT_EQ(e.Number, 11012);
    EXPECT_EQ(e.Description, QStringLiteral("Error occurred while saving plex file %1. File not saved.").arg(path));
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before);
    plex(dir.filePath(QStringLiteral("none.plx")), 9);
    EXPECT_EQ(e.Number, 11012);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.plx"))));
}

// The file name of an export member is a string: a number is refused
// before anything is written (no file named by its digits in the program's
// working folder), and a relative name is written beside the model.
TEST_F(AutomationTest, ExportFileNamesAreStringsAndRelativeNamesGoBesideTheModel) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    const QVariant i2 = QVariant::fromValue<qint16>(0);
    struct Case {
        const char *member;
        QVariantList rest;
    };
    const Case cases[] = {
        {"ExportPATFile", {}},
        {"Export3DAFile", {}},
        {"ExportNBSFile", {}},
        {"ExportRULFile", {}},
        {"ExportOffsetFile", {}},
        {"ExportPLXFile", {1.0, 0.0, 0.0, i2, QVariant::fromValue<qint16>(2)}},
        {"Export3DDXFFile", {QVariant::fromValue<qint16>(1), false, false, i2, i2}},
    };
    const QString here = QDir::currentPath();
    const QStringList before = QDir(here).entryList(QDir::Files);
    for (const Case &c : cases) {
        pa::Error e;
        model.Call(QString::fromLatin1(c.member), QVariantList{5} + c.rest, e);
        EXPECT_EQ(e.Number, 11000) << c.member << ": " << e.Text().toStdString();
        EXPECT_EQ(e.Description.toStdString(), "Invalid file name.") << c.member;
    }
    EXPECT_EQ(QDir(here).entryList(QDir::Files), before);
    EXPECT_FALSE(QFile::exists(QDir(here).filePath(QStringLiteral("5"))));

    // A second model in a folder of its own: a relative name lands beside it.
    QDir(dir.path()).mkpath(QStringLiteral("jobs"));
    const QString second = dir.filePath(QStringLiteral("jobs/boat.vz2"));
    ASSERT_TRUE(QFile::copy(modelFile, second));
    const pa::Object boat = Obj(Obj(app, QStringLiteral("Models")), QStringLiteral("OpenX"), {second});
    ASSERT_FALSE(boat.IsNull());
    pa::Error e;
    boat.Call(QStringLiteral("Export3DAFile"), {QStringLiteral("wire.3da")}, e);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("jobs/wire.3da"))).size(), 0);
    EXPECT_FALSE(QFile::exists(QDir(here).filePath(QStringLiteral("wire.3da"))));
}

// A comment a client gives with leading blanks is saved and opened again
// with them, as it was given.
TEST_F(AutomationTest, CommentsComeBackFromTheFileAsGiven) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    pa::Error e;
    ASSERT_TRUE(model.Put(QStringLiteral("Comment"), QStringLiteral("  indented note\r\n\tstation 4"), e));
    const QString given = Get(model, QStringLiteral("Comment")).toString();
    ASSERT_TRUE(given.endsWith(QStringLiteral("\r\n  indented note\r\n\tstation 4"))) << given.toStdString();
    const QString copy = dir.filePath(QStringLiteral("indented.vz2"));
    model.Call(QStringLiteral("SaveAs"), {copy}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    // Closed, the model is read from the file again.
    model.Call(QStringLiteral("CloseX"), {false}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const pa::Object again = Obj(Obj(app, QStringLiteral("Models")), QStringLiteral("OpenX"), {copy});
    EXPECT_EQ(Get(again, QStringLiteral("Comment")).toString().toStdString(), given.toStdString());
}

// The model's settings as a client changes them.
TEST_F(AutomationTest, ModelSettingsChangeAsTheCallerAsks) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    const pa::Object views = Obj(model, QStringLiteral("Views"));
    pa::Error e;
    const QString original = Get(model, QStringLiteral("Comment")).toString();
    ASSERT_TRUE(model.Put(QStringLiteral("Comment"), QStringLiteral("a"), e));
    ASSERT_TRUE(
        model.Put(QStringLiteral("Comment"), QStringLiteral("b\r\n\r\n") + QString(80, QLatin1Char('c')), e));
    EXPECT_EQ(Get(model, QStringLiteral("Comment")).toString(),
              original + QStringLiteral("\r\na\r\nb\r\n") + QString(73, QLatin1Char('c')));

    ASSERT_TRUE(model.Put(QStringLiteral("Units"), 0, e));
    EXPECT_EQ(Get(model, QStringLiteral("Units")).toInt(), 0);
    ASSERT_TRUE(model.Put(QStringLiteral("Symmetry"), QVariantList{1, 0, 1, 0, 0, 0}, e))
        << e.Text().toStdString();
    EXPECT_TRUE(Get(model, QStringLiteral("IsSymmetric")).toBool());
    ASSERT_TRUE(model.Put(QStringLiteral("Symmetry"), QVariantList{0, 0, 0, 0, 0, 0}, e));
    EXPECT_FALSE(Get(model, QStringLiteral("IsSymmetric")).toBool());

    // Layers: names, states, and the current layer only on a layer that is on.
    ASSERT_TRUE(PutIndexed(model, QStringLiteral("LayerName"), {3, QStringLiteral("Frames")}, e));
    EXPECT_EQ(Get(model, QStringLiteral("LayerName"), {3}).toString(), QStringLiteral("Frames"));
    ASSERT_TRUE(PutIndexed(model, QStringLiteral("LayerState"), {5, false}, e));
    EXPECT_FALSE(Get(model, QStringLiteral("LayerState"), {5}).toBool());
    EXPECT_FALSE(model.Put(QStringLiteral("CurrentLayer"), 5, e));
    EXPECT_EQ(e.Number, 11008);
    EXPECT_EQ(e.Description, QStringLiteral("Layer 5 is turned off. Cannot set as current layer."));
    model.Get(QStringLiteral("LayerName"), {256}, e);
    EXPECT_EQ(e.Number, 11007);
    ASSERT_TRUE(model.Put(QStringLiteral("CurrentLayer"), 3, e));
    EXPECT_EQ(Get(model, QStringLiteral("CurrentLayer")).toInt(), 3);

    // Offsets options kept in single precision; placeholders read fixed values.
    ASSERT_TRUE(views.Put(QStringLiteral("GapForOffsets"), 0.1, e));
    EXPECT_EQ(Get(views, QStringLiteral("GapForOffsets")).toDouble(), static_cast<double>(0.1f));
    EXPECT_EQ(Get(model, QStringLiteral("ExportGap")).toDouble(), static_cast<double>(0.1f));
    ASSERT_TRUE(views.Put(QStringLiteral("AddDeckForOffsets"), true, e));
    EXPECT_TRUE(Get(views, QStringLiteral("AddDeckForOffsets")).toBool());
    EXPECT_FALSE(Get(views, QStringLiteral("AddBottomForOffsets")).toBool());
    ASSERT_TRUE(views.Put(QStringLiteral("MonochromeForRender"), false, e));
    EXPECT_TRUE(Get(views, QStringLiteral("MonochromeForRender")).toBool());

    // The export tolerance reads as a share of the model size whatever was put.
    const double tol = Get(model, QStringLiteral("ExportTolerance")).toDouble();
    ASSERT_TRUE(model.Put(QStringLiteral("ExportTolerance"), 0.01, e));
    EXPECT_EQ(Get(model, QStringLiteral("ExportTolerance")).toDouble(), tol);
    EXPECT_GT(tol, 0.0);

    // ActiveView accepts only a View object of this program.
    EXPECT_FALSE(
        views.Put(QStringLiteral("ActiveView"), QVariant::fromValue(QDBusObjectPath(model.Path())), e));
    EXPECT_EQ(e.Number, 13000);
    const QVariant view = views.Get(QStringLiteral("View"), {0}, e);
    EXPECT_TRUE(views.Put(QStringLiteral("ActiveView"), view, e)) << e.Text().toStdString();
    // A view is found by its window's title, case and all.
    EXPECT_EQ(Obj(views, QStringLiteral("View"), {QStringLiteral("Wireframe workboat.vz2")}).Path(),
              view.value<QDBusObjectPath>().path());
    views.Get(QStringLiteral("View"), {QStringLiteral("wireframe workboat.vz2")}, e);
    EXPECT_EQ(e.Number, 13000);

    // Suppressing the Errors view, then giving it back.
    ASSERT_TRUE(views.Put(QStringLiteral("SuppressErrorView"), true, e));
    EXPECT_TRUE(Get(views, QStringLiteral("SuppressErrorView")).toBool());
    EXPECT_FALSE(Get(views, QStringLiteral("ErrorWhileErrorViewSuppressed")).toBool());
    ASSERT_TRUE(views.Put(QStringLiteral("SuppressErrorView"), false, e));

    // Dropping the changes closes the model without asking.
    model.Call(QStringLiteral("CloseX"), {false}, e);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    app.Get(QStringLiteral("ActiveModel"), e);
    EXPECT_EQ(e.Number, 10000);
    EXPECT_EQ(e.Description, QStringLiteral("There is no active model."));
}

// Opening a second model, finding models by name and position, and
// enumerating them in the order they were opened.
TEST_F(AutomationTest, ModelsOpenFindAndEnumerate) {
    const pa::Object models = Obj(app, QStringLiteral("Models"));
    const pa::Object first = Obj(models, QStringLiteral("Model"), {1});
    const QString second = dir.filePath(QStringLiteral("boat.hull.vz2"));
    ASSERT_TRUE(QFile::copy(modelFile, second));
    const pa::Object opened = Obj(models, QStringLiteral("OpenX"), {second});
    ASSERT_FALSE(opened.IsNull());
    EXPECT_EQ(Get(models, QStringLiteral("Count")).toInt(), 2);
    EXPECT_EQ(Obj(models, QStringLiteral("Model"), {2}).Path(), opened.Path());
    EXPECT_EQ(Obj(models, QStringLiteral("Model"), {QStringLiteral("BOAT")}).Path(), opened.Path());
    EXPECT_EQ(Obj(app, QStringLiteral("ActiveModel")).Path(), opened.Path());
    pa::Error e;
    // A new wireframe window through the views of the model that is not
    // the active one is a window of that model.
    const pa::Object firstViews = Obj(first, QStringLiteral("Views"));
    firstViews.Call(QStringLiteral("Open"), {QVariant::fromValue<qint16>(0)}, e);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(Get(firstViews, QStringLiteral("Count")).toInt(), 2);
    EXPECT_EQ(Get(Obj(opened, QStringLiteral("Views")), QStringLiteral("Count")).toInt(), 1);
    // A number names no file: the call answers Nothing without an error
    // and opens nothing.
    const QVariant none = models.Call(QStringLiteral("OpenX"), {12}, e);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(none.value<QDBusObjectPath>().path(), QStringLiteral("/"));
    EXPECT_EQ(Get(models, QStringLiteral("Count")).toInt(), 2);

    const pa::Object it = Obj(models, QStringLiteral("_NewEnum"));
    auto paths = [](const QVariant &v) {
        QStringList out;
        for (const QVariant &p : v.toList())
            out << p.value<QDBusObjectPath>().path();
        return out;
    };
    EXPECT_EQ(paths(it.Call(QStringLiteral("Next"), {1}, e)), QStringList{first.Path()});
    const pa::Object clone = it.ObjectFrom(it.Call(QStringLiteral("Clone"), {}, e), e);
    EXPECT_EQ(paths(it.Call(QStringLiteral("Next"), {5}, e)), QStringList{opened.Path()});
    EXPECT_FALSE(it.Call(QStringLiteral("Skip"), {1}, e).toBool()); // at the end
    it.Call(QStringLiteral("Reset"), {}, e);
    EXPECT_EQ(paths(it.Call(QStringLiteral("Next"), {5}, e)), (QStringList{first.Path(), opened.Path()}));
    EXPECT_EQ(paths(clone.Call(QStringLiteral("Next"), {5}, e)), QStringList{opened.Path()});
}

// Objects of a model or view that has closed answer with an error.
TEST_F(AutomationTest, ClosedModelsAndViewsAnswerWithAnError) {
    const pa::Object models = Obj(app, QStringLiteral("Models"));
    const pa::Object added = Obj(models, QStringLiteral("Add"));
    ASSERT_FALSE(added.IsNull());
    EXPECT_EQ(Get(models, QStringLiteral("Count")).toInt(), 2);
    const pa::Object views = Obj(added, QStringLiteral("Views"));
    ASSERT_EQ(Get(views, QStringLiteral("Count")).toInt(), 1);
    const pa::Object view = Obj(views, QStringLiteral("View"), {0});

    // A second wireframe window, then closing it.
    pa::Error e;
    added.Call(QStringLiteral("Activate"), {}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    views.Call(QStringLiteral("Open"), {0}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(Get(views, QStringLiteral("Count")).toInt(), 2);
    const pa::Object second = Obj(views, QStringLiteral("View"), {1});
    // The enumerator of the views, taken while both are open and walked
    // after one closed, gives only the view still there.
    const pa::Object it = Obj(views, QStringLiteral("_NewEnum"));
    auto paths = [](const QVariant &v) {
        QStringList out;
        for (const QVariant &p : v.toList())
            out << p.value<QDBusObjectPath>().path();
        return out;
    };
    EXPECT_EQ(paths(it.Call(QStringLiteral("Next"), {5}, e)), (QStringList{view.Path(), second.Path()}));
    it.Call(QStringLiteral("Reset"), {}, e);
    second.Call(QStringLiteral("Close"), {}, e);
    ASSERT_FALSE(e.IsSet());
    ASSERT_TRUE(WaitUntil([&] { return Get(views, QStringLiteral("Count")).toInt() == 1; }, 120000));
    second.Get(QStringLiteral("Type"), e);
    EXPECT_EQ(e.Number, 13000);
    EXPECT_EQ(e.Description, QStringLiteral("View not found."));
    e = pa::Error();
    EXPECT_EQ(paths(it.Call(QStringLiteral("Next"), {5}, e)), QStringList{view.Path()});
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();

    added.Call(QStringLiteral("CloseX"), {false}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_EQ(Get(models, QStringLiteral("Count")).toInt(), 1);
    for (const pa::Object &gone : {added, views, view}) {
        gone.Get(QStringLiteral("Count"), e);
        EXPECT_TRUE(e.Number == 10500 || e.Number == 13000) << gone.Path().toStdString();
    }
    added.Get(QStringLiteral("Name"), e);
    EXPECT_EQ(e.Number, 10500);
    EXPECT_EQ(e.Description, QStringLiteral("Model cannot be found."));
    e = pa::Error();
    it.Call(QStringLiteral("Next"), {5}, e);
    EXPECT_EQ(e.Number, 10500) << "the views enumerator of a closed model";
    view.Get(QStringLiteral("Type"), e);
    EXPECT_EQ(e.Number, 13000);
    // The model that stayed open still answers.
    EXPECT_EQ(Get(Obj(app, QStringLiteral("ActiveModel")), QStringLiteral("Name")).toString(),
              QStringLiteral("workboat.vz2"));
}

// SuppressErrorView keeps object errors from opening the Errors view and
// notes that one came; FALSE gives them back. A model closed while its
// Views collection suppresses them ends the suppression: no client could
// switch it off any more, and the models opened later would never show
// their errors.
TEST_F(AutomationTest, SuppressedErrorViewComesBackWhenTheModelCloses) {
    const QString arcs = dir.filePath(QStringLiteral("arcs.vz2"));
    QFile f(arcs);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\n"
            "AbsPoint c 12 1 / 5 5 0 ;\nArc ar 2 1 12x1 / * 1 a b c ;\nEndModel;\n");
    f.close();
    const pa::Object models = Obj(app, QStringLiteral("Models"));
    pa::Error e;
    // The arc through a, b and c falls into error once c is moved onto the
    // line through a and b.
    auto open = [&](pa::Object &model, pa::Object &views, pa::Object &c) {
        model = Obj(models, QStringLiteral("OpenX"), {arcs});
        views = Obj(model, QStringLiteral("Views"));
        c = Obj(Obj(model, QStringLiteral("KXObjects")), QStringLiteral("KXObject"), {QStringLiteral("c")});
    };
    auto moveC = [&](const pa::Object &c, double y) {
        return c.Put(QStringLiteral("Floats"),
                     QVariantList{QStringLiteral("R8"), QVariantList{1, 3}, QVariantList{5.0, y, 0.0}}, e);
    };
    auto errorsViewOpens = [&](const pa::Object &views) {
        return WaitUntil([&] { return Get(views, QStringLiteral("Count")).toInt() == 2; }, 60000);
    };
    pa::Object model, views, c;
    open(model, views, c);
    ASSERT_TRUE(views.Put(QStringLiteral("SuppressErrorView"), true, e));
    ASSERT_TRUE(moveC(c, 0.0)) << e.Text().toStdString();
    ASSERT_TRUE(WaitUntil(
        [&] { return Get(views, QStringLiteral("ErrorWhileErrorViewSuppressed")).toBool(); }, 60000));
    EXPECT_EQ(Get(views, QStringLiteral("Count")).toInt(), 1);
    // Closed while suppressing: the next model's errors reach its Errors view.
    model.Call(QStringLiteral("CloseX"), {false}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    open(model, views, c);
    EXPECT_FALSE(Get(views, QStringLiteral("SuppressErrorView")).toBool());
    ASSERT_TRUE(moveC(c, 0.0)) << e.Text().toStdString();
    ASSERT_TRUE(errorsViewOpens(views));
    const pa::Object errors = Obj(views, QStringLiteral("View"), {1});
    EXPECT_EQ(Get(errors, QStringLiteral("Type")).toInt(), 11);
}

// Quit closes the program as the user's close does, after answering.
TEST_F(AutomationTest, QuitEndsTheProgram) {
    EXPECT_TRUE(Get(app, QStringLiteral("Visible")).toBool());
    pa::Error e;
    app.Call(QStringLiteral("quit"), {}, e);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    pa::AttachRunning(QString::fromLatin1(kProgId), e);
    EXPECT_EQ(e.Number, pa::kErrCannotCreateObject);
}

// A message box of a call made while the program is held non-interactive
// comes back as the call's error instead of waiting for a user.
TEST_F(AutomationTest, MessageBoxesOfNonInteractiveCallsReachTheCaller) {
    const pa::Object models = Obj(app, QStringLiteral("Models"));
    const QString noDot = dir.filePath(QStringLiteral("hull.txt"));
    QFile f(noDot);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    pa::Error e;
    ASSERT_TRUE(app.Put(QStringLiteral("Interactive"), false, e));
    EXPECT_FALSE(Get(app, QStringLiteral("Interactive")).toBool());
    models.Call(QStringLiteral("OpenX"), {noDot}, e);
    EXPECT_EQ(e.Number, pa::kErrAutomation);
    EXPECT_TRUE(e.Description.startsWith(QStringLiteral("Cannot open files with extensions")))
        << e.Description.toStdString();
    ASSERT_TRUE(app.Put(QStringLiteral("Interactive"), true, e));
    EXPECT_EQ(Get(models, QStringLiteral("Count")).toInt(), 1);
}

// A model opened over the bus with load warnings: nobody is asked whether
// to view the report (no box, with or without its Yes), the report is
// written beside the model, and the call answers the model.
TEST_F(AutomationTest, LoadWarningsOfAModelOpenedOverTheBusAskNothing) {
    const QString path = dir.filePath(QStringLiteral("blend.vz2"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A blend whose fourth edge stops 0.25 short of the first.
    f.write("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
            "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\nAbsPoint c 1 1 / 1 1 0 ;\n"
            "AbsPoint f 1 1 / 0 1 0 ;\nAbsPoint g 1 1 / 0 0.25 0 ;\n"
            "Line l1 1 1 8x1 / * a b ;\nLine e2 1 1 8x1 / * b c ;\nLine e3 1 1 8x1 / * f c ;\n"
            "Line e4 1 1 8x1 / * f g ;\nBlendSurf BL 1 1 4x2 4x2 0 / * * { l1 e2 e3 e4 } ;\nEndModel;\n");
    f.close();
    const pa::Object models = Obj(app, QStringLiteral("Models"));
    auto boxes = [&] { return TopWindowTitles(program.processId()).count(QStringLiteral("Vesmar")); };
    const qsizetype before = boxes();
    pa::Error e;
    models.Call(QStringLiteral("OpenX"), {path}, e);
    EXPECT_FALSE(e.IsSet()) << e.Text().toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("%vzfwarn.txt"))));
    // Calls answered after it: whatever the program had to show after the
    // open is up by now.
    EXPECT_EQ(Get(models, QStringLiteral("Count")).toInt(), 2);
    EXPECT_EQ(Get(models, QStringLiteral("Count")).toInt(), 2);
    EXPECT_EQ(boxes(), before) << "a box is up";
}

// A second client takes the program from the user and dies without giving
// it back: the program is interactive again.
TEST_F(AutomationTest, ClientThatDiesGivesInteractiveBack) {
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESMAR_TEST_HOLD_NONINTERACTIVE"), QStringLiteral("1"));
    holder.setProcessEnvironment(env);
    holder.setProcessChannelMode(QProcess::ForwardedChannels);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=AutomationHolder.HoldsTheProgram")});
    ASSERT_TRUE(holder.waitForStarted(120000));
    ASSERT_TRUE(WaitUntil([&] { return !Get(app, QStringLiteral("Interactive")).toBool(); }, 120000));
    // Another Application object keeps its own flag meanwhile.
    EXPECT_TRUE(Get(Obj(Obj(app, QStringLiteral("ActiveModel")), QStringLiteral("Application")),
                    QStringLiteral("Interactive"))
                    .toBool());
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    EXPECT_TRUE(holder.waitForFinished(120000)) << "the killed client did not end within 120 s";
    EXPECT_TRUE(WaitUntil([&] { return Get(app, QStringLiteral("Interactive")).toBool(); }, 120000));
}

// A client that hides the program and dies without showing it again gives
// it back to the user: the main window shows again.
TEST_F(AutomationTest, ClientThatDiesShowsTheProgramAgain) {
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESMAR_TEST_HOLD_NONINTERACTIVE"), QStringLiteral("1"));
    env.insert(QStringLiteral("VESMAR_TEST_HOLDER_HIDES"), QStringLiteral("1"));
    holder.setProcessEnvironment(env);
    holder.setProcessChannelMode(QProcess::ForwardedChannels);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=AutomationHolder.HoldsTheProgram")});
    ASSERT_TRUE(holder.waitForStarted(120000));
    ASSERT_TRUE(WaitUntil([&] { return !Get(app, QStringLiteral("Visible")).toBool(); }, 120000));
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    EXPECT_TRUE(holder.waitForFinished(120000)) << "the killed client did not end within 120 s";
    EXPECT_TRUE(WaitUntil([&] { return Get(app, QStringLiteral("Visible")).toBool(); }, 60000));
}

// A client that suppresses the Errors view and dies without giving it back
// ends its suppression.
TEST_F(AutomationTest, ClientThatDiesEndsItsSuppressionOfTheErrorsView) {
    const pa::Object views = Obj(Obj(app, QStringLiteral("ActiveModel")), QStringLiteral("Views"));
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESMAR_TEST_HOLD_NONINTERACTIVE"), QStringLiteral("1"));
    env.insert(QStringLiteral("VESMAR_TEST_HOLDER_SUPPRESSES"), QStringLiteral("1"));
    holder.setProcessEnvironment(env);
    holder.setProcessChannelMode(QProcess::ForwardedChannels);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=AutomationHolder.HoldsTheProgram")});
    ASSERT_TRUE(holder.waitForStarted(120000));
    ASSERT_TRUE(WaitUntil([&] { return Get(views, QStringLiteral("SuppressErrorView")).toBool(); }, 120000));
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    EXPECT_TRUE(holder.waitForFinished(120000)) << "the killed client did not end within 120 s";
    EXPECT_TRUE(WaitUntil([&] { return !Get(views, QStringLiteral("SuppressErrorView")).toBool(); }, 60000));
}

// A session bus reached over the network would let other machines drive
// the program: it offers no automation then, and says why.
TEST(AutomationBus, NotOfferedOnANetworkBus) {
    QTemporaryDir dir;
    QProcessEnvironment env = corview_test::ProgramEnvironment(dir.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("tcp:host=127.0.0.1,port=9"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VEZRAWIN_PATH), {});
    ASSERT_TRUE(p.waitForStarted(120000));
    QByteArray err;
    EXPECT_TRUE(WaitUntil(
        [&] {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
            return err.contains("automation is not offered");
        },
        120000))
        << "the program did not say within 120 s that automation is not offered";
    EXPECT_TRUE(err.contains("The session bus is reached over the network; automation is not offered."))
        << err.constData();
    p.terminate();
    if (!p.waitForFinished(120000)) p.kill();
}

// The second client of the tests above, run as its own process: it puts
// Interactive or Visible to false, or suppresses the Errors view, and waits
// to be killed.
TEST(AutomationHolder, HoldsTheProgram) {
    if (qEnvironmentVariableIsEmpty("VESMAR_TEST_HOLD_NONINTERACTIVE")) GTEST_SKIP();
    pa::Error e;
    const pa::Object app = pa::AttachRunning(QString::fromLatin1(kProgId), e);
    ASSERT_FALSE(e.IsSet());
    if (!qEnvironmentVariableIsEmpty("VESMAR_TEST_HOLDER_HIDES")) {
        ASSERT_TRUE(app.Put(QStringLiteral("Visible"), false, e));
    } else if (!qEnvironmentVariableIsEmpty("VESMAR_TEST_HOLDER_SUPPRESSES")) {
        const pa::Object model = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
        const pa::Object views = model.ObjectFrom(model.Get(QStringLiteral("Views"), e), e);
        ASSERT_TRUE(views.Put(QStringLiteral("SuppressErrorView"), true, e));
    } else {
        ASSERT_TRUE(app.Put(QStringLiteral("Interactive"), false, e));
    }
    QThread::sleep(60);
}

} // namespace

namespace {

int LineCount(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(f.readAll().count('\n'));
}

int UndoImages(const QString &folder) {
    return static_cast<int>(QDir(folder).entryList({QStringLiteral("workboat.AS?")}, QDir::Files).size());
}

} // namespace

// Every change a client makes is one step of the model's history: one line
// in its log and one undo image (none with RegisterChanges off, which still
// logs the change).
TEST_F(AutomationTest, EveryModelChangeIsOneUndoImageAndOneHistoryLine) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    const QString history = dir.filePath(QStringLiteral("workboat.HST"));
    struct Change {
        const char *what;
        std::function<bool(pa::Error &)> put;
    };
    const std::vector<Change> changes = {
        {"Units", [&](pa::Error &e) { return model.Put(QStringLiteral("Units"), 1, e); }},
        {"DivMult", [&](pa::Error &e) { return model.Put(QStringLiteral("DivMult"), 2, e); }},
        {"Symmetry",
         [&](pa::Error &e) {
             return model.Put(QStringLiteral("Symmetry"), QVariantList{1, 0, 1, 0, 0, 0}, e);
         }},
        {"LayerName",
         [&](pa::Error &e) {
             return PutIndexed(model, QStringLiteral("LayerName"), {4, QStringLiteral("Deck")}, e);
         }},
        {"LayerState",
         [&](pa::Error &e) {
             return PutIndexed(model, QStringLiteral("LayerState"), {4, false}, e);
         }},
        {"RegisterModelChange",
         [&](pa::Error &e) {
             model.Call(QStringLiteral("RegisterModelChange"), {}, e);
             return !e.IsSet();
         }},
    };
    for (const Change &c : changes) {
        const int lines = LineCount(history), images = UndoImages(dir.path());
        pa::Error e;
        ASSERT_TRUE(c.put(e)) << c.what << ": " << e.Text().toStdString();
        EXPECT_EQ(LineCount(history), lines + 1) << c.what;
        EXPECT_EQ(UndoImages(dir.path()), images + 1) << c.what;
    }
    // The units change is read again by what depends on it: a second change
    // of units still makes exactly one step.
    pa::Error e;
    ASSERT_TRUE(model.Put(QStringLiteral("RegisterChanges"), false, e));
    const int lines = LineCount(history), images = UndoImages(dir.path());
    ASSERT_TRUE(model.Put(QStringLiteral("Units"), 2, e));
    EXPECT_EQ(LineCount(history), lines + 1);
    EXPECT_EQ(UndoImages(dir.path()), images);
    // A refused change leaves no trace.
    EXPECT_FALSE(model.Put(QStringLiteral("Units"), 9, e));
    EXPECT_EQ(e.Number, 11004);
    EXPECT_FALSE(model.Put(QStringLiteral("Units"), -1, e));
    EXPECT_EQ(e.Number, 11004);
    EXPECT_EQ(LineCount(history), lines + 1);
    // Every code the model can hold is set as it is read: millimetres and
    // centimetres too.
    for (int code : {7, 8}) {
        ASSERT_TRUE(model.Put(QStringLiteral("Units"), code, e)) << code << ": " << e.Text().toStdString();
        EXPECT_EQ(model.Get(QStringLiteral("Units"), e).toInt(), code) << e.Text().toStdString();
    }
}

// Values that are no numbers of the member's kind are refused; a call that
// fails while the program is interactive answers the caller with its error
// at once instead of waiting in a message box.
TEST_F(AutomationTest, RefusesNonNumbersAndAnswersFailuresWithoutABox) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    const pa::Object views = Obj(model, QStringLiteral("Views"));
    pa::Error e;
    ASSERT_TRUE(model.Put(QStringLiteral("ExportGap"), 0.25, e));
    struct Bad {
        const pa::Object *to;
        const char *member;
        double value;
    };
    const Bad bad[] = {{&model, "ExportGap", std::nan("")},
                       {&model, "ExportGap", 1e39},
                       {&views, "GapForOffsets", -std::numeric_limits<double>::infinity()},
                       {&model, "ExportTolerance", -1e308},
                       {&model, "ExportTolerance", std::nan("")}};
    for (const Bad &b : bad) {
        EXPECT_FALSE(b.to->Put(QString::fromLatin1(b.member), b.value, e)) << b.member << " " << b.value;
        EXPECT_EQ(e.Number, 13) << b.member << " " << b.value;
    }
    EXPECT_EQ(Get(model, QStringLiteral("ExportGap")).toDouble(), 0.25);

    EXPECT_TRUE(Get(app, QStringLiteral("Interactive")).toBool());
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/copy.vz2"));
    model.Call(QStringLiteral("SaveAs"), {nowhere}, e);
    EXPECT_EQ(e.Number, 11001);
    EXPECT_TRUE(e.Description.startsWith(QStringLiteral("Error occurred trying to save file as ") + nowhere))
        << e.Description.toStdString();
    EXPECT_TRUE(e.Description.contains(QStringLiteral("Can't open the file for Save")))
        << e.Description.toStdString();
    // The program answers the next call: no box is left waiting.
    EXPECT_EQ(Get(Obj(app, QStringLiteral("Models")), QStringLiteral("Count")).toInt(), 1);
}
