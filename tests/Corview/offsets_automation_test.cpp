// The road of a hydrostatics run, driven as the hydrostatics program drives
// it: the modelling program runs on the example hull on the test's own
// session bus and X server; a client attaches by "Vesmar.Application",
// opens the offsets view, reads what it needs of the model and has the
// offsets file written, which the hydrostatics engine's reader reads to the
// same stations as the kernel's own offsets writer gives.
#include <platform/automation.h>

#include "flotan/integration.h"
#include "flotan/offsets.h"
#include "flotan/position.h"
#include "support/running_program.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/offsets.h>

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace pa = platform::automation;

namespace {

using corview_test::WaitUntil;

// The stations of an offset file as the hydrostatics engine reads them.
struct Stations {
    flotan::Hull hull;
    bool ok = false;
};
Stations ReadStations(const QString &path) {
    Stations s;
    flotan::FlotanHost host;
    s.ok = flotan::ReadOffsetFile(s.hull, host, QFile::encodeName(path).toStdString());
    return s;
}

class OffsetsAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"),
                                dir.filePath(QStringLiteral("contours_hull.vz2"))));
        // A model of a few points: no contours to cut offsets from.
        QFile plain(dir.filePath(QStringLiteral("plain.vz2")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("Vesmar 1.34 \n// Three points and no contours.\nUnits: m kg\nBeginModel;\n"
                    "AbsPoint a 9 1 / 0.0 0.0 0.0 ;\nAbsPoint b 9 1 / 1.0 0.0 0.0 ;\n"
                    "AbsPoint c 9 1 / 0.0 1.0 0.0 ;\nEndModel;\n");
        plain.close();
        modelFile = dir.filePath(QStringLiteral("contours_hull.vz2"));
        pa::Error e;
        app = corview_test::StartAndAttach(program, dir.path(), modelFile, e);
        ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    }
    void TearDown() override { corview_test::StopProgram(program); }
    QVariant Get(const pa::Object &from, const QString &member, const QVariantList &args = {}) {
        pa::Error e;
        const QVariant v = from.Get(member, args, e);
        EXPECT_FALSE(e.IsSet()) << member.toStdString() << ": " << e.Text().toStdString();
        return v;
    }
    pa::Object Obj(const pa::Object &from, const QString &member, const QVariantList &args = {}) {
        pa::Error e;
        return from.ObjectFrom(Get(from, member, args), e);
    }
    // Views.Open(type): the view, the result code and the problem bits.
    QVariantList Open(const pa::Object &views, int type, pa::Error &e) {
        return views.Call(QStringLiteral("Open"), {QVariant::fromValue<qint16>(qint16(type))}, e).toList();
    }

    QTemporaryDir dir;
    QString modelFile;
    QProcess program;
    pa::Object app;
};

TEST_F(OffsetsAutomationTest, HydrostaticsRoadWritesTheStationsTheKernelWrites) {
    // Names are found whatever their case.
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    ASSERT_FALSE(model.IsNull());
    for (const char *name : {"activeMODEL", "ACTIVEMODEL"})
        EXPECT_EQ(Obj(app, QLatin1String(name)).Path(), model.Path()) << name;
    const pa::Object views = Obj(model, QStringLiteral("vIeWs"));

    // The half hull is open at the top: with the deck line its stations
    // close into loops with area.
    pa::Error e;
    ASSERT_TRUE(views.Put(QStringLiteral("AddDeckForOffsets"), true, e)) << e.Text().toStdString();
    EXPECT_TRUE(Get(views, QStringLiteral("AddDeckForOffsets")).toBool());
    const QVariantList opened = Open(views, 2, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[1].toInt(), 0); // made
    EXPECT_EQ(opened[2].toInt(), 0); // no problems with 21 stations
    const pa::Object fromOpen = model.ObjectFrom(opened[0], e);
    const pa::Object active = Obj(views, QStringLiteral("ActiveView"));
    ASSERT_FALSE(active.IsNull());
    EXPECT_EQ(fromOpen.Path(), active.Path());
    EXPECT_EQ(Get(active, QStringLiteral("Type")).toInt(), 2);
    EXPECT_EQ(Get(active, QStringLiteral("type")).toInt(), 2);
    EXPECT_EQ(Get(views, QStringLiteral("Count")).toInt(), 2);

    EXPECT_EQ(Get(model, QStringLiteral("Path")).toString(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(Get(model, QStringLiteral("Name")).toString(), QStringLiteral("contours_hull.vz2"));
    EXPECT_EQ(Get(model, QStringLiteral("Units")).toInt(), 2);
    EXPECT_TRUE(
        Get(model, QStringLiteral("Comment")).toString().startsWith(QLatin1String("A round-bilge hull")));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Get(model, QStringLiteral("CGData"), {QVariant::fromValue<qint16>(qint16(i))}).toDouble(),
                  0.0);

    const QString written = dir.filePath(QStringLiteral("hull.OFE"));
    model.Call(QStringLiteral("ExportOffsetFile"), {written}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();

    // The kernel's own offsets writer on the same model.
    kx_AccessInit(nullptr);
    kx_MODEL kernelModel = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(QFile::encodeName(modelFile).constData(), nullptr, &kernelModel), 0);
    const QString direct = dir.filePath(QStringLiteral("kernel.OFE"));
    ASSERT_EQ(kx_ExportOffsetFile(kernelModel, 0, 1, 0, QFile::encodeName(direct).constData()), 0);
    kx_DestroyModel(kernelModel);
    kx_AccessDone();

    const Stations got = ReadStations(written), want = ReadStations(direct);
    ASSERT_TRUE(got.ok);
    ASSERT_TRUE(want.ok);
    ASSERT_EQ(got.hull.StationCount, 21);
    ASSERT_EQ(got.hull.StationCount, want.hull.StationCount);
    for (int s = 1; s <= got.hull.StationCount; ++s) {
        EXPECT_FLOAT_EQ(got.hull.StationX[size_t(s)], want.hull.StationX[size_t(s)]) << s;
        ASSERT_EQ(got.hull.StationPointCount[size_t(s)], want.hull.StationPointCount[size_t(s)]) << s;
        for (int k = 1; k <= got.hull.StationPointCount[size_t(s)]; ++k) {
            EXPECT_FLOAT_EQ(got.hull.Height(s, k), want.hull.Height(s, k)) << s << "," << k;
            EXPECT_FLOAT_EQ(got.hull.HalfBreadth(s, k), want.hull.HalfBreadth(s, k)) << s << "," << k;
        }
    }
    // Stations of the example hull: every metre over its 20 m.
    EXPECT_NEAR(got.hull.StationX[21] - got.hull.StationX[1], 20.0, 1e-3);
}

TEST_F(OffsetsAutomationTest, FailuresAreTheCallersErrors) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    const pa::Object views = Obj(model, QStringLiteral("Views"));
    pa::Error e;

    // Hydrostatics needs the offsets view active.
    model.Call(QStringLiteral("Hydrostatics"), {QVariantList{0, 1, 2, 3, 4, 5}}, e);
    EXPECT_EQ(e.Number, 11010);
    EXPECT_EQ(e.Description, QStringLiteral("Offsets view must be active to do hydrostatics."));

    // An offsets file that cannot be written: the error names it, nothing
    // is left behind.
    const QString bad = dir.filePath(QStringLiteral("no/such/folder/hull.OFE"));
    model.Call(QStringLiteral("ExportOffsetFile"), {bad}, e);
    EXPECT_EQ(e.Number, 11013);
    EXPECT_EQ(e.Description,
              QStringLiteral("Error occurred while saving offset file %1. File not saved.").arg(bad));
    EXPECT_FALSE(QFileInfo::exists(bad));
    // A target that is a folder is not replaced.
    const QString folder = dir.filePath(QStringLiteral("folder.OFE"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.OFE")));
    model.Call(QStringLiteral("ExportOffsetFile"), {folder}, e);
    EXPECT_EQ(e.Number, 11013);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("folder.OFE*")}, QDir::AllEntries).size(), 1);

    // A model without transverse contours: the codes come back, no box
    // waits for a user, no view opens.
    const pa::Object models = Obj(app, QStringLiteral("Models"));
    const pa::Object boat =
        Obj(models, QStringLiteral("OpenX"), {dir.filePath(QStringLiteral("plain.vz2"))});
    ASSERT_FALSE(boat.IsNull());
    const pa::Object boatViews = Obj(boat, QStringLiteral("Views"));
    const QVariantList refused = Open(boatViews, 2, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    ASSERT_EQ(refused.size(), 3);
    EXPECT_EQ(refused[0].value<QDBusObjectPath>().path(), QStringLiteral("/"));
    EXPECT_EQ(refused[1].toInt(), 1);
    EXPECT_EQ(Get(boatViews, QStringLiteral("Count")).toInt(), 1);
    boat.Call(QStringLiteral("ExportOffsetFile"), {dir.filePath(QStringLiteral("boat.OFE"))}, e);
    EXPECT_EQ(e.Number, 11013);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("boat.OFE"))));

    // With the offsets view active, Hydrostatics answers the station count,
    // the station table and the 30 results of the offsets' stations; a
    // closed offsets view's wrapper answers with an error.
    model.Call(QStringLiteral("Activate"), {}, e);
    ASSERT_FALSE(e.IsSet());
    // The deck line closes each station, so the stations hold water.
    ASSERT_TRUE(views.Put(QStringLiteral("AddDeckForOffsets"), true, e)) << e.Text().toStdString();
    const QVariantList opened = Open(views, 2, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const pa::Object offsets = model.ObjectFrom(opened.value(0), e);
    ASSERT_FALSE(offsets.IsNull());
    // Called as its table gives it: the parameters, then the three slots
    // the caller passes by reference (their values are not read), which
    // come back after the member's own Nothing.
    const QVariantList answer =
        model
            .Call(QStringLiteral("Hydrostatics"),
                  {QVariantList{0, 1025.0, 0.0, 1.0, 0.0, 0.0}, QVariant::fromValue<qint16>(0), 0.0, 0.0}, e)
            .toList();
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    ASSERT_EQ(answer.size(), 4);
    EXPECT_EQ(answer[0].value<QDBusObjectPath>().path(), QStringLiteral("/"));
    const int count = answer[1].toInt();
    EXPECT_GT(count, 0);
    // The station table [1..count, 1..6].
    EXPECT_EQ(answer[2].toList().value(1).toList(), (QVariantList{1, count, 1, 6}));
    // The results [1..30]: element 7 is the displaced volume, which the
    // hydrostatics engine finds on the same hull read from the OFE file.
    const QVariantList results = answer[3].toList().value(2).toList();
    ASSERT_EQ(results.size(), 30);
    const QString ofe = dir.filePath(QStringLiteral("same.OFE"));
    model.Call(QStringLiteral("ExportOffsetFile"), {ofe}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    Stations same = ReadStations(ofe);
    ASSERT_TRUE(same.ok);
    float sink = 1.0f, trim = 0, heel = 0;
    flotan::Module1::TransformOffsets(same.hull, sink, trim, heel);
    flotan::Module1::ComputeHydrostatics(same.hull);
    const double volume = results[6].toDouble();
    EXPECT_GT(volume, 10.0);
    EXPECT_NEAR(same.hull.Volume, volume, 1e-4 * volume);
    // Activate brings the model's first window forward, not the one that
    // was active last: the wireframe before the offsets view.
    model.Call(QStringLiteral("Activate"), {}, e);
    ASSERT_FALSE(e.IsSet());
    EXPECT_EQ(Get(Obj(views, QStringLiteral("ActiveView")), QStringLiteral("Type")).toInt(), 0);
    EXPECT_EQ(Get(views, QStringLiteral("Count")).toInt(), 2);
    offsets.Call(QStringLiteral("Close"), {}, e);
    ASSERT_FALSE(e.IsSet());
    ASSERT_TRUE(WaitUntil([&] { return Get(views, QStringLiteral("Count")).toInt() == 1; }, 120000));
    offsets.Get(QStringLiteral("Type"), e);
    EXPECT_EQ(e.Number, 13000);
    EXPECT_EQ(e.Description, QStringLiteral("View not found."));
    model.Call(QStringLiteral("Activate"), {}, e);
    EXPECT_EQ(Get(Obj(views, QStringLiteral("ActiveView")), QStringLiteral("Type")).toInt(), 0);
}

// Every example of the help page's automation section runs as it stands,
// after the helper functions of the page's first example, against the
// program with the example hull open, and prints what the page says: the
// help is how a user finds the members' arguments.
TEST_F(OffsetsAutomationTest, TheHelpPagesExampleOfEachObjectRuns) {
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")) ||
        QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import dbus")}) != 0)
        GTEST_SKIP() << "python3 with its dbus module is not installed";
    QFile help(QStringLiteral(VESMAR_SOURCE_DIR "/Corview/help/vezrawin.html"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(help.readAll());
    const QString firstTag = QStringLiteral("<pre class=\"example\">");
    const qsizetype first = page.indexOf(firstTag);
    ASSERT_GE(first, 0);
    const qsizetype helpersEnd = page.indexOf(QStringLiteral("\napp = obj("), first);
    ASSERT_GT(helpersEnd, first);
    const QString helpers = page.mid(first + firstTag.size(), helpersEnd - first - firstTag.size()) + '\n';
    const QString tag = QStringLiteral("<pre class=\"example object\">");
    QStringList examples;
    for (qsizetype at = page.indexOf(tag); at >= 0; at = page.indexOf(tag, at + 1)) {
        const qsizetype from = at + tag.size();
        examples << page.mid(from, page.indexOf(QStringLiteral("</pre>"), from) - from);
    }
    // In the page's order; the Model example closes the model, last.
    const char *const expected[] = {
        "^Name Vesmar version 5\\.0\\.3\nFailed: 13101: SetFloat failed; no such object\\.\n$",
        "^Models open: 1\nFirst model: contours_hull\\.vz2\n$",
        "^Opened a view of type 5 next to [1-9]\n$",
        "^Added pt[A-Za-z]+ of type AbsPoint\nBox \\[1\\.0, 2\\.0, 3\\.0, 1\\.0, 2\\.0, 3\\.0\\]\n$",
        "^Selected: \\['sel[A-Za-z]+'\\]\n$",
        "^Stations: 21 volume: [1-9][0-9]*\\.[0-9]{3}\n$",
    };
    ASSERT_EQ(examples.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < examples.size(); ++i) {
        SCOPED_TRACE(examples[i].toStdString());
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), helpers + examples[i]});
        ASSERT_TRUE(python.waitForStarted(60000));
        ASSERT_TRUE(python.waitForFinished(120000));
        const QString out = QString::fromUtf8(python.readAllStandardOutput());
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        EXPECT_TRUE(QRegularExpression(QLatin1String(expected[i])).match(out).hasMatch())
            << out.toStdString();
    }
    // CloseX(False, "") closed the model without a question or a save.
    EXPECT_EQ(Get(Obj(app, QStringLiteral("Models")), QStringLiteral("Count")).toInt(), 0);
}

// The command language's offsets verbs against the offsets view the user
// opened: the OFE file they write holds the stations the model's own
// offsets export writes, the 3DA copy of the view's wireframe holds each
// station as a closed section in x order, and once the view is closed both
// verbs refuse before any file is touched.
TEST_F(OffsetsAutomationTest, OffsetsVerbsWriteWhatTheOpenViewHolds) {
    const pa::Object model = Obj(app, QStringLiteral("ActiveModel"));
    const pa::Object views = Obj(model, QStringLiteral("Views"));
    pa::Error e;
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // The message file's text; a refused line answers its failure, which
    // goes to *failure.
    auto command = [&](const QString &line, QString *failure = nullptr) {
        pa::Error ce;
        const int code = app.Call(QStringLiteral("Command"), {line}, ce).toInt();
        if (failure)
            *failure = ce.Text();
        else
            EXPECT_FALSE(ce.IsSet()) << ce.Text().toStdString();
        QFile f(out + QStringLiteral("/%cmdmsg.txt"));
        return code == 0 && f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    command(QStringLiteral("SetPath ") + out);
    // Before the view is open: refused, nothing written.
    QString failure;
    EXPECT_EQ(command(QStringLiteral("File.Export3D.OFE early"), &failure),
              QStringLiteral(
                  "File.Export3D.OFE early\nCommand: File.Export3D.OFE early\nOffsets view must be open."));
    EXPECT_EQ(failure, QStringLiteral("13101: Offsets view must be open."));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/early.OFE")));

    ASSERT_TRUE(views.Put(QStringLiteral("AddDeckForOffsets"), true, e)) << e.Text().toStdString();
    const QVariantList opened = Open(views, 2, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const pa::Object offsets = model.ObjectFrom(opened.value(0), e);
    ASSERT_FALSE(offsets.IsNull());

    EXPECT_EQ(command(QStringLiteral("File.Export3D.OFE verb")),
              QStringLiteral("File.Export3D.OFE verb\nCommand: File.Export3D.OFE verb\nFile saved: ") + out +
                  QStringLiteral("/verb.OFE"));
    const QString reference = dir.filePath(QStringLiteral("reference.OFE"));
    model.Call(QStringLiteral("ExportOffsetFile"), {reference}, e);
    ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
    const Stations got = ReadStations(out + QStringLiteral("/verb.OFE")), want = ReadStations(reference);
    ASSERT_TRUE(got.ok);
    ASSERT_TRUE(want.ok);
    ASSERT_EQ(got.hull.StationCount, 21);
    ASSERT_EQ(got.hull.StationCount, want.hull.StationCount);
    for (int s = 1; s <= got.hull.StationCount; ++s) {
        EXPECT_FLOAT_EQ(got.hull.StationX[size_t(s)], want.hull.StationX[size_t(s)]) << s;
        ASSERT_EQ(got.hull.StationPointCount[size_t(s)], want.hull.StationPointCount[size_t(s)]) << s;
        for (int k = 1; k <= got.hull.StationPointCount[size_t(s)]; ++k) {
            EXPECT_FLOAT_EQ(got.hull.Height(s, k), want.hull.Height(s, k)) << s << "," << k;
            EXPECT_FLOAT_EQ(got.hull.HalfBreadth(s, k), want.hull.HalfBreadth(s, k)) << s << "," << k;
        }
    }

    EXPECT_EQ(command(QStringLiteral("SaveOffsets3DA wf")),
              QStringLiteral("SaveOffsets3DA wf\nCommand: SaveOffsets3DA wf\n\nFile saved: ") + out +
                  QStringLiteral("/wf.3DA"));
    // Sections of the 3DA file: a pen-up code 0 starts each; its points lie
    // at one x, its last point is its first, and the x grow section by
    // section over the stations of the OFE file.
    QFile wf(out + QStringLiteral("/wf.3DA"));
    ASSERT_TRUE(wf.open(QIODevice::ReadOnly));
    std::vector<std::vector<std::array<double, 3>>> sections;
    for (const QByteArray &line : wf.readAll().split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        if (w.size() < 4) continue;
        if (w[0].toInt() == 0 || sections.empty()) sections.emplace_back();
        sections.back().push_back({w[1].toDouble(), w[2].toDouble(), w[3].toDouble()});
    }
    ASSERT_EQ(int(sections.size()), got.hull.StationCount);
    for (size_t s = 0; s < sections.size(); ++s) {
        const auto &sec = sections[s];
        ASSERT_GE(sec.size(), 3u) << s;
        EXPECT_NEAR(sec.front()[0], got.hull.StationX[s + 1], 1e-3) << s;
        for (const auto &p : sec)
            EXPECT_NEAR(p[0], sec.front()[0], 1e-9) << s;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(sec.back()[size_t(k)], sec.front()[size_t(k)], 1e-9) << s << " is closed";
        if (s > 0) EXPECT_GT(sec.front()[0], sections[s - 1].front()[0]) << s;
    }

    // The view closed: both verbs refuse and write nothing.
    offsets.Call(QStringLiteral("Close"), {}, e);
    ASSERT_FALSE(e.IsSet());
    ASSERT_TRUE(WaitUntil([&] { return Get(views, QStringLiteral("Count")).toInt() == 1; }, 120000));
    EXPECT_EQ(command(QStringLiteral("File.Export3D.OFE late"), &failure),
              QStringLiteral(
                  "File.Export3D.OFE late\nCommand: File.Export3D.OFE late\nOffsets view must be open."));
    EXPECT_EQ(
        command(QStringLiteral("SaveOffsets3DA late"), &failure),
        QStringLiteral("SaveOffsets3DA late\nCommand: SaveOffsets3DA late\n\nOffsets view must be open."));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("13101: "))) << failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/late.OFE")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/late.3DA")));
}

} // namespace

// A hull of round sections: a quarter cylinder of radius R about the line
// y = 0, z = R, cut every metre (every 1000 mm). Each station of the file
// that Model.ExportOffsetFile writes, as the hydrostatics engine reads it,
// lies on the circle (half-breadth)^2 + (height - R)^2 = R^2, at its x, in
// the model's own units.
TEST_F(OffsetsAutomationTest, StationsOfARoundHullLieOnTheirCircle) {
    const struct {
        const char *file, *units;
        double unit; // model units per metre
    } models[] = {{"round_m.vz2", "m kg", 1}, {"round_mm.vz2", "mm g", 1000}};
    const pa::Object models_ = Obj(app, QStringLiteral("Models"));
    for (const auto &m : models) {
        SCOPED_TRACE(m.file);
        const double R = 1.5 * m.unit, L = 10 * m.unit;
        const auto n = [](double v) { return QByteArray::number(v, 'f', 3); };
        QByteArray text = "Vesmar 1.34 \nUnits: " + QByteArray(m.units) + "\nSymmetry:  y\nPlaces: 3\nBeginModel;\n";
        text += "AbsPoint k0 1 1 / 0 0 0 ;\nAbsPoint k1 1 1 / " + n(L) + " 0 0 ;\n";
        text += "AbsPoint a0 1 1 / 0 0 " + n(R) + " ;\nAbsPoint a1 1 1 / " + n(L) + " 0 " + n(R) + " ;\n";
        text += "Line keel 1 1 10x1 / * k0 k1 ;\nLine ax 1 1 10x1 / * a0 a1 ;\n";
        text += "RevSurf hull 1 1 8x4 16x4 0 / * keel ax 0 90 ;\n";
        text += "XContours stations 1 1 / 1 9 0.000 " + n(m.unit) + " { hull } ;\nEndModel;\n";
        QFile f(dir.filePath(QLatin1String(m.file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        const pa::Object model = Obj(models_, QStringLiteral("OpenX"), {f.fileName()});
        ASSERT_FALSE(model.IsNull());
        pa::Error e;
        // The quarter is open at the top: the deck line closes each station.
        ASSERT_TRUE(Obj(model, QStringLiteral("Views")).Put(QStringLiteral("AddDeckForOffsets"), true, e))
            << e.Text().toStdString();
        const QString written = dir.filePath(QLatin1String(m.file) + QStringLiteral(".OFE"));
        model.Call(QStringLiteral("ExportOffsetFile"), {written}, e);
        ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
        const Stations got = ReadStations(written);
        ASSERT_TRUE(got.ok);
        ASSERT_EQ(got.hull.StationCount, 9);
        for (int s = 1; s <= 9; ++s) {
            EXPECT_NEAR(got.hull.StationX[size_t(s)], s * m.unit, 1e-3 * m.unit) << s;
            ASSERT_GE(got.hull.StationPointCount[size_t(s)], 3) << s;
            double top = 0;
            for (int k = 1; k <= got.hull.StationPointCount[size_t(s)]; ++k) {
                const double h = got.hull.Height(s, k), b = got.hull.HalfBreadth(s, k);
                // On the circle, or on the deck line at its top.
                const double off = std::min(std::fabs(std::hypot(b, h - R) - R), std::fabs(h - R));
                EXPECT_LT(off, 2e-3 * m.unit) << s << "," << k << " " << b << " " << h;
                top = std::max(top, h);
            }
            EXPECT_NEAR(top, R, 2e-3 * m.unit) << s;
        }
    }
}
