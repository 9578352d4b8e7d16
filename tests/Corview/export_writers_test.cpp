// The document's export writers as their outside readers see them: the 3DA
// point lines of the drawing routines, POV-Ray scenes rendered by povray (a
// sphere renders a disc of the radius the camera gives), VRML 1.0 scenes
// read by Coin with our face counts, and writes into a full disk that fail
// in words and keep the old file.
#include "document/doc_template.h"
#include "document/export_writers.h"
#include "document/vzf_doc.h"
#include "views/drawn_exports.h"
#include "views/kx_gl_draw.h"
#include "views/scene_export.h"
#include "views/write_to_file.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/tabulated.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char *kHeader = "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\n";

// A unit sphere about the origin: a half circle turned about the z axis.
const char *kSphere = "BeginModel;\n"
                      "AbsPoint n 1 1 / 0 0 1 ;\nAbsPoint e 1 1 / 1 0 0 ;\nAbsPoint s 1 1 / 0 0 -1 ;\n"
                      "Arc half 1 1 16x1 / * 1 n e s ;\nLine ax 1 1 1x1 / * s n ;\n"
                      "RevSurf ball 7 1 16x1 24x1 1 / * half ax 0 360 ;\nEndModel;\n";

QByteArray ReadBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteText(const QString &path, const QByteArray &text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

class ExportWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kx_AccessInit(nullptr);
        tmpl.Env().host = &host;
    }
    void TearDown() override {
        for (CVzfDoc *d : docs) {
            d->OnCloseDocument();
            delete d;
        }
    }
    QString Path(const QString &name) const { return dir.filePath(name); }
    CVzfDoc *Open(const QByteArray &body, const QByteArray &extraHeader = {}) {
        const QString path = Path(QStringLiteral("m%1.vz2").arg(docs.size()));
        EXPECT_TRUE(WriteText(path, QByteArray(kHeader) + extraHeader + body));
        CVzfDoc *d = tmpl.OpenDocumentFile(path);
        EXPECT_NE(d, nullptr);
        if (d) docs.push_back(d);
        return d;
    }
    // A copy of an example model in the test's folder (opening writes backups
    // and a history beside the model).
    CVzfDoc *OpenExample(const char *name) {
        const QString copy = Path(QString::fromLatin1(name));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/") + name, copy));
        CVzfDoc *d = tmpl.OpenDocumentFile(copy);
        EXPECT_NE(d, nullptr);
        if (d) docs.push_back(d);
        return d;
    }
    static int Faces(kx_MODEL model) {
        int faces = 0;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
            if (kx_GetObjectClass(o) != 3 || kx_GetObjectVis(o) <= 0 || !kx_IsOnEnabledLayer(o)) continue;
            int nu = 0, nv = 0;
            if (kx_GetSurfaceTable(o, &nu, &nv)) faces += nu * nv;
        }
        return faces;
    }
    // Runs a child that writes under a file-size limit; its exit code.
    template <class F> int UnderFileSizeLimit(rlim_t limit, F write) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small {};
            small.rlim_cur = small.rlim_max = limit;
            setrlimit(RLIMIT_FSIZE, &small);
            _exit(write());
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QTemporaryDir dir;
    QuietHost host;
    CVzfDocTemplate tmpl;
    std::vector<CVzfDoc *> docs;
};

TEST_F(ExportWritersTest, ThreeDAWritesPensAndWidthsFromTheModel) {
    // A black line from x -0.4 to 0.4 with 3 places: 5 decimals, x in a
    // field of 8, and pens 0 then 16.
    CVzfDoc *d = Open("BeginModel;\nAbsPoint a 1 1 / -0.4 0 0 ;\nAbsPoint b 1 1 / 0.4 0 0 ;\n"
                      "Line l 0 1 4x1 / * a b ;\nEndModel;\n",
                      "Symmetry:  y\n");
    ASSERT_NE(d, nullptr);
    const QString path = Path("line.3da");
    ASSERT_EQ(DocExport::Export3DA(*d, path, 0, 0), DocExport::kExportOk);
    const QList<QByteArray> lines = ReadBytes(path).split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], " 0 -0.40000  0.00000  0.00000");
    EXPECT_EQ(lines[1], "16 -0.20000  0.00000  0.00000");
    const int once = int(lines.size()) - 1;
    // With the mirror in y and symmetric images, each image is its own run.
    ASSERT_EQ(DocExport::Export3DA(*d, path, 0, 1), DocExport::kExportOk);
    const QList<QByteArray> twice = ReadBytes(path).split('\n');
    EXPECT_EQ(int(twice.size()) - 1, 2 * once);
    EXPECT_TRUE(twice[once].startsWith(" 0 "));
    // The kernel's reader takes the file back point for point.
    s_3DNodeLink *list = nullptr;
    int count = 0;
    EXPECT_EQ(kx_Read3DA(QFile::encodeName(path).constData(), 0, 0, nullptr, nullptr, &list, &count), 0);
    EXPECT_EQ(count, 2 * once);
    kx_FreePointNodeList(list);
}

// The visible sections of a model as a 3DA file, kind by kind, read back by
// numpy: kinds 1 to 3 write the snakes in their own colour, the surfaces'
// four edges in the given colour (16 for 0) and the listed contours; kinds
// 4 to 6 the x, y or z contours, each run in one plane; another kind, or a
// model without the kind's contours, writes nothing. The writer restores
// the symmetry switch, as does the document's 3DA export.
TEST_F(ExportWritersTest, VisibleSectionsByKindReadBackInNumpy) {
    if (QProcess::execute("/usr/bin/python3", {"-c", "import numpy"}) != 0) GTEST_SKIP() << "no numpy";
    CVzfDoc *d = OpenExample("contours_hull.vz2");
    ASSERT_NE(d, nullptr);
    kx_MODEL model = d->Model();
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "EdgeSnake keel 14 1 10x2 / * 1 hull ;", nullptr), nullptr);
    kx_OBJ stations = kx_GetObjectFromName(model, "stations");
    ASSERT_NE(stations, nullptr);
    // The lines of a contours object's table chain: one run each.
    auto lines = [&](const char *name) {
        kx_OBJ o = kx_GetObjectFromName(model, name);
        EXPECT_TRUE(o && kx_ForceValidTable(o));
        int n = 0;
        for (const TableChain *c = o ? kx_GetObjectTableChain(o) : nullptr; c; c = c->next)
            n += c->lines;
        return n;
    };
    const int stationLines = lines("stations"), waterlineLines = lines("waterlines");
    // Runs (a pen of 0 starts one) and the pens after the first points;
    // with an axis, the distinct values of that axis over the runs' first
    // points and the largest spread of the axis inside a run.
    auto read = [](const QString &path, int axis) {
        QProcess py;
        py.start("/usr/bin/python3", {"-c",
                                      "import sys, numpy as np\n"
                                      "a = np.loadtxt(sys.argv[1], ndmin=2)\n"
                                      "k = 1 + int(sys.argv[2])\n"
                                      "runs = np.split(a, np.flatnonzero(a[:, 0] == 0)[1:])\n"
                                      "out = [len(runs)]\n"
                                      "if k > 0:\n"
                                      "    out += [len(set(np.round([r[0, k] for r in runs], 6))),\n"
                                      "            '%.6f' % max(np.ptp(r[:, k]) for r in runs)]\n"
                                      "out.append(','.join(str(int(p)) for p in "
                                      "sorted(set(np.concatenate([r[1:, 0] for r in runs])))))\n"
                                      "print(*out)\n",
                                      path, QString::number(axis)});
        EXPECT_TRUE(py.waitForFinished(60000));
        return QString::fromLatin1(py.readAllStandardOutput()).trimmed() +
               QString::fromLatin1(py.readAllStandardError()).trimmed();
    };
    struct Case {
        int useGiven, colour, kind;
        bool listStations;
        int rc, axis;
        QString numpy; // runs, [distinct, spread,] pens
    };
    const Case cases[] = {
        {0, 0, 1, false, 0, -1, "5 1,14"},  // the keel (14) and the hull's four edges (1)
        {1, 0, 2, false, 0, -1, "5 14,16"}, // given colour 0: the edges in 16
        {1, 3, 3, true, 0, -1, QStringLiteral("%1 1,3,14").arg(5 + stationLines)}, // and the listed stations
        // x contours: the 21 stations, each run at one x; z contours: the
        // six waterlines, each run at one z.
        {0, 0, 4, false, 0, 0, QStringLiteral("%1 21 0.000000 1").arg(stationLines)},
        {0, 0, 6, false, 0, 2, QStringLiteral("%1 6 0.000000 1").arg(waterlineLines)},
        {0, 0, 5, false, 2, 0, {}}, // no y contours
        {0, 0, 7, false, 2, 0, {}}, // no such kind
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " colour " << c.colour);
        const QString path = Path(QStringLiteral("kind%1.3da").arg(c.kind));
        std::vector<kx_OBJ> list;
        if (c.listStations) list.push_back(stations);
        kx_gl_SetSymmetry(1);
        EXPECT_EQ(kx_gl_Write3DAOfVisibleObjects(model, c.useGiven, c.colour, c.kind, list,
                                                 QFile::encodeName(path).constData()),
                  c.rc);
        EXPECT_EQ(kx_gl_GetSymmetry(), 1);
        if (c.rc != 0) continue;
        EXPECT_EQ(read(path, c.axis).toStdString(), c.numpy.toStdString());
        // The kernel's own reader takes every line back.
        s_3DNodeLink *nodes = nullptr;
        int count = 0;
        EXPECT_EQ(kx_Read3DA(QFile::encodeName(path).constData(), 0, 0, nullptr, nullptr, &nodes, &count), 0);
        EXPECT_EQ(count, int(ReadBytes(path).count('\n')));
        kx_FreePointNodeList(nodes);
    }
    kx_gl_SetSymmetry(0);
    ASSERT_EQ(DocExport::Export3DA(*d, Path("images.3da"), 0, 1), DocExport::kExportOk);
    EXPECT_EQ(kx_gl_GetSymmetry(), 0);
}

TEST_F(ExportWritersTest, VertexWriterRefusesABrokenSetupAndNothingVisibleIsEmpty) {
    const double p[3] = {1, 2, 3};
    kx_gl_SetWriteToFile(0);
    kx_gl_SetOutFile(nullptr);
    EXPECT_EQ(kx_gl_WriteVertex(p, 0, 1), 1);
    EXPECT_EQ(kx_gl_WriteFailed(), 1);
    // Box values 0 and 150 give a width of 4, 0 and 100 of 3, 1 and 2 of 2.
    CVzfDoc *d = Open("BeginModel;\nAbsPoint a 1 1 / 0 1 0 ;\nAbsPoint b 1 1 / 150 2 100 ;\nEndModel;\n");
    ASSERT_NE(d, nullptr);
    kx_gl_SetNumPlaces(d->Model(), 2);
    EXPECT_EQ(kx_gl_GetNumPlaces()[0], 5);
    EXPECT_EQ(kx_gl_GetNumPlaces()[1], 4);
    EXPECT_EQ(kx_gl_GetNumPlaces()[2], 2);
    EXPECT_EQ(kx_gl_GetNumPlaces()[3], 3);
    // Without a model the places go to 0 and the widths stay; a vertex is
    // then refused, with the mode on and a stream set.
    kx_gl_SetNumPlaces(nullptr, 2);
    EXPECT_EQ(kx_gl_GetNumPlaces()[0], 0);
    EXPECT_EQ(kx_gl_GetNumPlaces()[1], 4);
    const QString refused = Path("refused.3da");
    FILE *f = std::fopen(QFile::encodeName(refused).constData(), "wt");
    ASSERT_NE(f, nullptr);
    kx_gl_SetWriteToFile(1);
    kx_gl_SetOutFile(f);
    EXPECT_EQ(kx_gl_WriteVertex(p, 0, 1), 1);
    EXPECT_EQ(kx_gl_WriteFailed(), 1);
    kx_gl_SetWriteToFile(0);
    kx_gl_SetOutFile(nullptr);
    std::fclose(f);
    EXPECT_EQ(QFileInfo(refused).size(), 0);
    // No snake, surface or listed contours: an empty file and result 2.
    EXPECT_EQ(kx_gl_Write3DAOfVisibleObjects(d->Model(), 0, 0, 1, {},
                                             QFile::encodeName(Path("none.3da")).constData()),
              2);
    EXPECT_EQ(DocExport::CheckExportContent(*d, 0, 3), DocExport::kExportNothingVisible);
    EXPECT_EQ(DocExport::CheckExportContent(*d, 1, 3), DocExport::kExportNothingSelectedToExport);
    EXPECT_EQ(DocExport::ExportPAT(*d, Path("none.pat"), 0, 0, 0), DocExport::kExportNoVisibleSurfaces);
    EXPECT_EQ(DocExport::ExportPAT(*d, Path("none.pat"), 1, 0, 0), DocExport::kExportNothingSelected);
    EXPECT_FALSE(QFile::exists(Path("none.pat")));
}

// Every writer's file goes through a temporary file: under a file-size
// limit the write fails, the old file stays and no temporary file is left.
TEST_F(ExportWritersTest, WritesIntoAFullDiskFailAndKeepTheOldFile) {
    CVzfDoc *d = OpenExample("workboat.vz2");
    ASSERT_NE(d, nullptr);
    struct Case {
        const char *name;
        std::function<int(const QString &)> write;
    };
    const std::vector<Case> cases = {
        {"hull.3da", [&](const QString &p) { return DocExport::Export3DA(*d, p, 0, 1); }},
        {"hull.pat", [&](const QString &p) { return DocExport::ExportPAT(*d, p, 0, 1, 0); }},
        {"hull.stl", [&](const QString &p) { return DocExport::ExportSTL(*d, p, QString(), 0, 1, 1); }},
        {"hull.nbs", [&](const QString &p) { return DocExport::ExportNBS(*d, p, 0, 0, 0.001, 1, 3); }},
        {"hull.wrl", [&](const QString &p) { return DocExport::ExportVRML(*d, p, 0, 0); }},
        {"hull.pov",
         [&](const QString &p) {
             const double loc[3] = {40, -60, 20}, at[3] = {10, 0, 1};
             return DocExport::WritePOVFile(*d, p, "TESTING", 0, 0, loc, at);
         }},
    };
    for (const Case &c : cases) {
        const QString path = Path(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteText(path, "old"));
        const int rc = UnderFileSizeLimit(200, [&] { return c.write(path) == DocExport::kExportOk ? 0 : 1; });
        EXPECT_EQ(rc, 1) << c.name << ": the write into a full disk was reported as a success";
        EXPECT_EQ(ReadBytes(path), QByteArray("old")) << c.name;
        // Without the limit the same writer succeeds.
        EXPECT_EQ(c.write(path), DocExport::kExportOk) << c.name;
        EXPECT_GT(ReadBytes(path).size(), 200) << c.name;
    }
    const QStringList left = QDir(dir.path()).entryList({"*.??????"}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// The panel and grid writers on the work boat: panels and triangles of its
// surfaces, and no solids for the grid file.
TEST_F(ExportWritersTest, PanelWritersAndTheGridOfSolids) {
    CVzfDoc *d = OpenExample("workboat.vz2");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(DocExport::ExportUTP(*d, Path("boat.utp"), 0), DocExport::kExportOk);
    EXPECT_GT(ReadBytes(Path("boat.utp")).size(), 1000);
    EXPECT_EQ(DocExport::ExportPNL(*d, Path("boat.pnl"), 0, 1, 1, 0.001), DocExport::kExportOk);
    EXPECT_GT(ReadBytes(Path("boat.pnl")).size(), 1000);
    EXPECT_EQ(DocExport::ExportNTL(*d, Path("boat.ntl"), 0, 0, 0, -1), DocExport::kExportOk);
    EXPECT_GT(ReadBytes(Path("boat.ntl")).size(), 1000);
    EXPECT_EQ(DocExport::ExportGRA(*d, Path("boat.gra"), 0, 4, 4), DocExport::kExportNoVisibleSolids);
    EXPECT_EQ(DocExport::ExportGRA(*d, Path("boat.gra"), 1, 4, 4), DocExport::kExportNoSelectedSolids);
    EXPECT_EQ(DocExport::ExportPNL(*d, Path("sel.pnl"), 1, 0, 0, 0), DocExport::kExportNothingSelected);
    EXPECT_EQ(DocExport::ExportRUL(*d, Path("boat.rul"), 1, 0), DocExport::kExportNothingSelected);
    EXPECT_FALSE(QFile::exists(Path("boat.gra")));
    EXPECT_FALSE(QFile::exists(Path("boat.rul")));
}

// The NBS header of the unit sphere: its resolution and extents at the
// model's three places, its first comment; then the content codes of the
// writers for each scope and kind.
TEST_F(ExportWritersTest, NbsHeaderAndTheContentCodes) {
    CVzfDoc *d = Open(kSphere);
    ASSERT_NE(d, nullptr);
    kx_AddModelComment(d->Model(), "unit sphere");
    ASSERT_EQ(DocExport::ExportNBS(*d, Path("ball.nbs"), 0, 0, 0.001, 0, 3), DocExport::kExportOk);
    const QList<QByteArray> lines = ReadBytes(Path("ball.nbs")).split('\n');
    ASSERT_GT(lines.size(), 6);
    EXPECT_EQ(lines[0].size(), 13); // yymmdd.HHMMSS
    EXPECT_EQ(lines[2], QByteArray("unit sphere"));
    EXPECT_EQ(lines[3], QByteArray("Resolution     0.001"));
    EXPECT_EQ(lines[4], QByteArray("Extents    -1.000   -1.000   -1.000     1.000    1.000    1.000"));
    EXPECT_EQ(lines[5], QByteArray());

    using namespace DocExport;
    kx_OBJ ball = kx_GetObjectFromName(d->Model(), "ball"), half = kx_GetObjectFromName(d->Model(), "half");
    kx_OBJ n = kx_GetObjectFromName(d->Model(), "n");
    const struct {
        std::vector<kx_OBJ> selection; // empty: the whole model, scope 0
        bool hidden;                   // every object hidden
        int kind, code;
    } cases[] = {
        {{}, false, 1, kExportOk},
        {{}, true, 1, kExportNoVisibleSurfaces},
        {{}, true, 2, kExportNoVisibleCurvesOrSurfaces},
        {{}, true, 3, kExportNothingVisible},
        {{half}, false, 1, kExportNothingSelected},
        {{half}, false, 2, kExportOk},
        {{n}, false, 2, kExportNoSelectedCurvesOrSurfaces},
        {{n}, false, 3, kExportNothingSelectedToExport},
        {{ball}, true, 1, kExportOk}, // the selection is taken whatever its visibility
    };
    for (const auto &c : cases) {
        for (kx_OBJ o = kx_GetModelFirstObj(d->Model()); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) > 0) kx_SetObjectVis(o, c.hidden ? 0 : 1);
        d->ClearSelection();
        for (kx_OBJ o : c.selection)
            d->AppendToSelection(o);
        const int scope = c.selection.empty() ? 0 : 1;
        EXPECT_EQ(CheckExportContent(*d, scope, c.kind), c.code) << scope << " " << c.hidden << " " << c.kind;
    }
    d->ClearSelection();
    // An empty selection, and a Gambit dimension other than 2 or 3.
    EXPECT_EQ(CheckExportContent(*d, 1, 1), kExportNothingSelected);
    EXPECT_EQ(CheckExportContent(*d, 1, 2), kExportNoSelectedCurvesOrSurfaces);
    EXPECT_EQ(CheckExportContent(*d, 1, 3), kExportNothingSelectedToExport);
    double tolerance = 0.001;
    EXPECT_EQ(ExportNEU(*d, Path("ball.neu"), 0, 0, 4, &tolerance), kExportBadGambitDimension);
    EXPECT_FALSE(QFile::exists(Path("ball.neu")));
    EXPECT_EQ(ExportPAT(*d, Path("ball.pat"), 0, 0, 0), kExportNoVisibleSurfaces);
    EXPECT_EQ(ExportPAT(*d, Path("ball.pat"), 1, 0, 0), kExportNothingSelected);
    EXPECT_FALSE(QFile::exists(Path("ball.pat")));

    // STL of the selection: a hidden surface is written, one on a layer that
    // is off is not.
    kx_SetObjectVis(ball, 0);
    d->AppendToSelection(ball);
    EXPECT_EQ(ExportSTL(*d, Path("ball.stl"), Path("ball.rpt"), 1, 0, 1), kExportOk);
    EXPECT_TRUE(ReadBytes(Path("ball.stl")).startsWith("solid"));
    ASSERT_EQ(kx_SetLayerState(d->Model(), kx_GetObjectLayer(ball), 0), 0);
    EXPECT_EQ(ExportSTL(*d, Path("off.stl"), Path("off.rpt"), 1, 0, 1), kExportNothingSelected);
    EXPECT_FALSE(QFile::exists(Path("off.stl")));
}

// The NBS extents are the model's box widened by its symmetry, whether or
// not the records are written in every image: a half model mirrored in y
// spans -2 to 2 across, not 0.5 to 2.
TEST_F(ExportWritersTest, NbsExtentsAreWidenedBySymmetry) {
    CVzfDoc *d = Open("BeginModel;\nAbsPoint a 1 1 / 0 0.5 0 ;\nAbsPoint b 1 1 / 4 2 1 ;\n"
                      "Line l 1 1 8x1 / * a b ;\nEndModel;\n");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(kx_SetModelSymmetry(d->Model(), 1, 0, 1, 0, 3, 0), 0);
    for (int symmetric : {0, 1}) {
        const QString name = QStringLiteral("half%1.nbs").arg(symmetric);
        ASSERT_EQ(DocExport::ExportNBS(*d, Path(name), 0, symmetric, 0.001, 0, 3), DocExport::kExportOk);
        const QList<QByteArray> lines = ReadBytes(Path(name)).split('\n');
        ASSERT_GT(lines.size(), 5);
        EXPECT_EQ(lines[4], QByteArray("Extents     0.000   -2.000    0.000     4.000    2.000    1.000")) << symmetric;
    }
}

// A tolerance the approximations cannot meet is reported for each object
// and the walk goes on: every surface is still written.
TEST_F(ExportWritersTest, NbsReportsEachMissedToleranceAndWritesOn) {
    CVzfDoc *d = OpenExample("workboat.vz2");
    ASSERT_NE(d, nullptr);
    host.told.clear();
    ASSERT_EQ(DocExport::ExportNBS(*d, Path("tight.nbs"), 0, 0, 1e-14, 1, 3), DocExport::kExportOk);
    const QRegularExpression told(
        QStringLiteral("^Failed to satisfy tolerance on (\\S+ \\S+)\n\nrms\\(\\d+\\.\\d{6}\\) > "
                       "tolerance\\(0\\.000000\\)$"));
    QStringList missed;
    for (const QString &t : host.told) {
        const auto m = told.match(t);
        EXPECT_TRUE(m.hasMatch()) << t.toStdString();
        missed << m.captured(1);
    }
    EXPECT_FALSE(missed.isEmpty());
    // Each surface that missed is still in the file, under its record line.
    const QByteArray text = ReadBytes(Path("tight.nbs"));
    for (const QString &who : missed)
        EXPECT_TRUE(text.contains("\n" + who.toLatin1() + "  ")) << who.toStdString();
}

bool HavePovray() { return access("/usr/bin/povray", X_OK) == 0; }

// Renders a scene; the picture, or a null one when povray failed.
QImage Render(const QString &scene, const QString &png, int w, int h) {
    QProcess pov;
    pov.start("/usr/bin/povray", {"+I" + scene, "+O" + png, QStringLiteral("+W%1").arg(w),
                                  QStringLiteral("+H%1").arg(h), "-D", "+FN", "-GA", "+A0.3"});
    if (!pov.waitForFinished(120000) || pov.exitCode() != 0) {
        ADD_FAILURE() << pov.readAllStandardError().right(2000).constData();
        return {};
    }
    return QImage(png);
}

TEST_F(ExportWritersTest, PovraySceneOfASphereRendersADiscOfItsRadius) {
    if (!HavePovray()) GTEST_SKIP() << "povray is not installed";
    CVzfDoc *d = Open(kSphere);
    ASSERT_NE(d, nullptr);
    const QString scene = Path("ball.pov");
    const double loc[3] = {0, -10, 0}, at[3] = {0, 0, 0};
    ASSERT_EQ(DocExport::WritePOVFile(*d, scene, "TESTING", 0, 0, loc, at), DocExport::kExportOk);
    const QByteArray text = ReadBytes(scene);
    EXPECT_TRUE(text.contains(" right <    0.500,    0.000,    0.000>"));
    EXPECT_TRUE(text.contains("pigment { color red 0.670 green 0.670 blue 0.670 }"));
    EXPECT_EQ(text.count("smooth_triangle"), 2 * 16 * 24);
    const int W = 200, H = 150;
    const QImage img = Render(scene, Path("ball.png"), W, H);
    ASSERT_FALSE(img.isNull());
    // The image plane is 0.5 wide at distance 1: a unit sphere 10 away has
    // the radius tan(asin(0.1)) / 0.25 x W / 2 pixels.
    const double want = std::tan(std::asin(0.1)) / 0.25 * W / 2;
    int lit = 0;
    for (int x = 0; x < W; ++x)
        if (qGray(img.pixel(x, H / 2)) > 10) ++lit;
    EXPECT_NEAR(lit / 2.0, want, 1.5);
    int litColumn = 0;
    for (int y = 0; y < H; ++y)
        if (qGray(img.pixel(W / 2, y)) > 10) ++litColumn;
    EXPECT_NEAR(litColumn / 2.0, want, 1.5);
}

// The scene's camera stands where the view's camera stands: seen from 10
// in front of the origin (model y -10), a small ball at model (1, 0, 1) is
// drawn right of the picture's middle by 0.1 / 0.5 of its width and above
// it by 0.1 / 0.375 of its height.
TEST_F(ExportWritersTest, PovrayCameraStandsWhereTheViewsCameraStands) {
    if (!HavePovray()) GTEST_SKIP() << "povray is not installed";
    CVzfDoc *d = Open("BeginModel;\n"
                      "AbsPoint n 1 1 / 1 0 1.3 ;\nAbsPoint e 1 1 / 1.3 0 1 ;\nAbsPoint s 1 1 / 1 0 0.7 ;\n"
                      "Arc half 1 1 16x1 / * 1 n e s ;\nLine ax 1 1 1x1 / * s n ;\n"
                      "RevSurf ball 7 1 16x1 24x1 1 / * half ax 0 360 ;\nEndModel;\n");
    ASSERT_NE(d, nullptr);
    const QString scene = Path("camera.pov");
    const double loc[3] = {0, -10, 0}, at[3] = {0, 0, 0};
    ASSERT_EQ(DocExport::WritePOVFile(*d, scene, "TESTING", 0, 0, loc, at), DocExport::kExportOk);
    const QByteArray text = ReadBytes(scene);
    EXPECT_TRUE(text.contains(" location <    0.000,    0.000,  -10.000>")) << text.left(400).constData();
    const int W = 200, H = 150;
    const QImage img = Render(scene, Path("camera.png"), W, H);
    ASSERT_FALSE(img.isNull());
    int x0 = W, x1 = -1, y0 = H, y1 = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (qGray(img.pixel(x, y)) > 10) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0) << "nothing drawn";
    EXPECT_NEAR((x0 + x1 + 1) / 2.0, W / 2.0 + 0.1 / 0.5 * W, 1.5);
    EXPECT_NEAR((y0 + y1 + 1) / 2.0, H / 2.0 - 0.1 / 0.375 * H, 1.5);
}

// A model kept at fewer than three places still gets the camera's own
// vectors as they are (0.375 read as 0.4 stretches the picture, and 0.5 and
// 0.375 read as 0 leave no picture at all): a sphere of radius 1000 mm seen
// from 10 000 mm renders as a round disc of the radius the camera gives.
TEST_F(ExportWritersTest, PovraySceneKeepsItsCameraAtFewPlaces) {
    if (!HavePovray()) GTEST_SKIP() << "povray is not installed";
    for (int places : {0, 1}) {
        SCOPED_TRACE(places);
        const QString model = Path(QStringLiteral("few%1.vz2").arg(places));
        ASSERT_TRUE(WriteText(model, "Vesmar 1.34 \nUnits: mm g\nPlaces: " + QByteArray::number(places) +
                                         "\nBeginModel;\n"
                                         "AbsPoint n 1 1 / 0 0 1000 ;\nAbsPoint e 1 1 / 1000 0 0 ;\n"
                                         "AbsPoint s 1 1 / 0 0 -1000 ;\n"
                                         "Arc half 1 1 16x1 / * 1 n e s ;\nLine ax 1 1 1x1 / * s n ;\n"
                                         "RevSurf ball 7 1 16x1 24x1 1 / * half ax 0 360 ;\nEndModel;\n"));
        CVzfDoc *d = tmpl.OpenDocumentFile(model);
        ASSERT_NE(d, nullptr);
        docs.push_back(d);
        const QString scene = Path(QStringLiteral("few%1.pov").arg(places));
        const double loc[3] = {0, -10000, 0}, at[3] = {0, 0, 0};
        ASSERT_EQ(DocExport::WritePOVFile(*d, scene, "TESTING", 0, 0, loc, at), DocExport::kExportOk);
        const QByteArray text = ReadBytes(scene);
        EXPECT_TRUE(text.contains(" up <    0.000,    0.375,    0.000>")) << text.left(300).constData();
        const int W = 200, H = 150;
        const QImage img = Render(scene, Path(QStringLiteral("few%1.png").arg(places)), W, H);
        ASSERT_FALSE(img.isNull());
        const double want = std::tan(std::asin(0.1)) / 0.25 * W / 2;
        int across = 0, down = 0;
        for (int x = 0; x < W; ++x)
            across += qGray(img.pixel(x, H / 2)) > 10;
        for (int y = 0; y < H; ++y)
            down += qGray(img.pixel(W / 2, y)) > 10;
        EXPECT_NEAR(across / 2.0, want, 1.5);
        EXPECT_NEAR(down / 2.0, want, 1.5);
    }
}

// A sphere of radius 2000 about (3000, -2000, 5000) in millimetres, its
// axis tilted in the x-z plane, and its mirror image about y = 0: every
// vertex of the scene, read back with its exchanged y and z, lies on the
// sphere or its image, its normal is the unit radius there, and povray
// draws it as a disc of the sphere's radius about the picture's middle.
TEST_F(ExportWritersTest, PovrayVerticesOfATiltedSphereInMillimetresLieOnIt) {
    if (!HavePovray()) GTEST_SKIP() << "povray is not installed";
    const QString model = Path("mm.vz2");
    ASSERT_TRUE(WriteText(model, "Vesmar 1.34 \nUnits: mm g\nPlaces: 3\nSymmetry:  y\nBeginModel;\n"
                                 "AbsPoint n 1 1 / 4200 -2000 6600 ;\nAbsPoint e 1 1 / 4600 -2000 3800 ;\n"
                                 "AbsPoint s 1 1 / 1800 -2000 3400 ;\n"
                                 "Arc half 1 1 16x1 / * 1 n e s ;\nLine ax 1 1 1x1 / * s n ;\n"
                                 "RevSurf ball 4 1 16x1 24x1 1 / * half ax 0 360 ;\nEndModel;\n"));
    CVzfDoc *d = tmpl.OpenDocumentFile(model);
    ASSERT_NE(d, nullptr);
    docs.push_back(d);
    const QString scene = Path("mm.pov");
    const double loc[3] = {3000, -22000, 5000}, at[3] = {3000, -2000, 5000};
    ASSERT_EQ(DocExport::WritePOVFile(*d, scene, "TESTING", 1, 0, loc, at), DocExport::kExportOk);
    const QByteArray text = ReadBytes(scene);
    EXPECT_TRUE(text.contains("pigment { color red 0.670 green 0.000 blue 0.000 }"));
    const QRegularExpression vertex(
        QStringLiteral("<\\s*(\\S+),\\s*(\\S+),\\s*(\\S+)>, <\\s*(\\S+),\\s*(\\S+),\\s*(\\S+)>"));
    int count[2] = {0, 0}, outwards[2] = {0, 0};
    int image = -1;
    double worstR = 0, worstDir = 0, worstDot = 0;
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith("// RevSurf ball "))
            image = line.endsWith(" 0 0 0 0") ? 0 : line.endsWith(" 0 1 0 0") ? 1 : -1;
        const auto m = vertex.match(QString::fromLatin1(line));
        if (!m.hasMatch()) continue;
        ASSERT_GE(image, 0) << line.constData();
        double v[6];
        for (int k = 0; k < 6; ++k)
            v[k] = m.captured(k + 1).toDouble();
        // Scene (x, up, z) is the model's (x, z, y); the image mirrors y.
        const double c[3] = {3000, image ? 2000.0 : -2000.0, 5000};
        const double p[3] = {v[0], v[2], v[1]}, n[3] = {v[3], v[5], v[4]};
        const double r = std::hypot(p[0] - c[0], p[1] - c[1], p[2] - c[2]);
        worstR = std::max(worstR, std::fabs(r - 2000));
        const double dot = ((p[0] - c[0]) * n[0] + (p[1] - c[1]) * n[1] + (p[2] - c[2]) * n[2]) / r;
        worstDot = std::max(worstDot, 1 - std::fabs(dot));
        for (int k = 0; k < 3; ++k)
            worstDir = std::max(worstDir, std::fabs(std::fabs(n[k]) - std::fabs((p[k] - c[k]) / r)));
        outwards[image] += dot > 0;
        ++count[image];
    }
    EXPECT_EQ(count[0], 3 * 2 * 16 * 24);
    EXPECT_EQ(count[1], count[0]);
    EXPECT_LT(worstR, 0.001) << "points on the sphere to the file's 3 places";
    EXPECT_LT(worstDot, 0.002) << "unit normals along the radius";
    // (The normal at a pole, where the parameter lines meet, is a little off.)
    EXPECT_LT(worstDir, 0.01);
    // One side for the whole surface, the same for the mirror image.
    EXPECT_TRUE(outwards[0] == 0 || outwards[0] == count[0]) << outwards[0];
    EXPECT_EQ(outwards[1], outwards[0]);
    const int W = 200, H = 150;
    const QImage img = Render(scene, Path("mm.png"), W, H);
    ASSERT_FALSE(img.isNull());
    const double want = std::tan(std::asin(0.1)) / 0.25 * W / 2;
    int lit = 0, first = -1;
    for (int x = 0; x < W; ++x)
        if (qGray(img.pixel(x, H / 2)) > 10) {
            ++lit;
            if (first < 0) first = x;
        }
    EXPECT_NEAR(lit / 2.0, want, 1.5);
    EXPECT_NEAR(first + lit / 2.0, W / 2.0, 1.5);
}

TEST_F(ExportWritersTest, PovrayRendersTheWorkboatWithItsSymmetryImages) {
    if (!HavePovray()) GTEST_SKIP() << "povray is not installed";
    CVzfDoc *d = OpenExample("workboat.vz2");
    ASSERT_NE(d, nullptr);
    const QString scene = Path("boat.pov");
    const double loc[3] = {40, -50, 20}, at[3] = {10, 0, 1};
    ASSERT_EQ(DocExport::WritePOVFile(*d, scene, "TESTING", 1, 0, loc, at), DocExport::kExportOk);
    const QByteArray text = ReadBytes(scene);
    EXPECT_TRUE(text.contains(" 0 0 0 0\n"));
    EXPECT_TRUE(text.contains(" 0 1 0 0\n"));
    const QImage img = Render(scene, Path("boat.png"), 160, 120);
    ASSERT_FALSE(img.isNull());
    int lit = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            lit += qGray(img.pixel(x, y)) > 10;
    EXPECT_GT(lit, 500);
}

// Coin reads our VRML 1.0 files; its face count is ours.
TEST_F(ExportWritersTest, VrmlScenesReadInCoinWithOurFaceCounts) {
#ifndef VRML_FACES_PATH
    GTEST_SKIP() << "Coin is not installed";
#else
    struct Case {
        const char *name;
        bool example;
        const char *text;
        int surfaces;
    };
    for (const Case &c : {Case{"ball", false, kSphere, 1}, Case{"workboat.vz2", true, nullptr, 0}}) {
        CVzfDoc *d = c.example ? OpenExample(c.name) : Open(c.text);
        ASSERT_NE(d, nullptr);
        const QString wrl = Path(QString::fromLatin1(c.name) + ".wrl");
        ASSERT_EQ(DocExport::ExportVRML(*d, wrl, 0, 0), DocExport::kExportOk) << c.name;
        const QByteArray text = ReadBytes(wrl);
        EXPECT_TRUE(text.startsWith("#VRML V1.0 ascii\n"));
        const int ours = int(text.count(", -1"));
        EXPECT_EQ(ours, Faces(d->Model())) << c.name;
        QProcess coin;
        coin.start(VRML_FACES_PATH, {wrl});
        ASSERT_TRUE(coin.waitForFinished(120000));
        ASSERT_EQ(coin.exitCode(), 0) << c.name << " was refused by Coin";
        const QStringList got = QString::fromLatin1(coin.readAllStandardOutput()).trimmed().split(' ');
        ASSERT_EQ(got.size(), 2);
        if (c.surfaces) {
            EXPECT_EQ(got[0].toInt(), c.surfaces);
        }
        EXPECT_EQ(got[1].toInt(), ours) << c.name;
    }
#endif
}

// A sphere of radius 2 about (3, -2, 5), its axis tilted in the x-z plane:
// read back node by node, every point a face uses lies on it (on its
// mirror image about y = 0 in the symmetric scene's second node), every
// face is a small quadrilateral of neighbouring points, and the faces'
// area is a little under the sphere's 16 pi, the same for the image.
TEST_F(ExportWritersTest, VrmlFacesLieOnTheModelsSurfaceAndItsMirrorImage) {
    CVzfDoc *d = Open("BeginModel;\n"
                      "AbsPoint n 1 1 / 4.2 -2 6.6 ;\nAbsPoint e 1 1 / 4.6 -2 3.8 ;\nAbsPoint s 1 1 / 1.8 -2 3.4 ;\n"
                      "Arc half 1 1 16x1 / * 1 n e s ;\nLine ax 1 1 1x1 / * s n ;\n"
                      "RevSurf ball 7 1 16x1 24x1 1 / * half ax 0 360 ;\nEndModel;\n",
                      "Symmetry:  y\n");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(kx_GetObjectError(kx_GetObjectFromName(d->Model(), "ball")), 0);
    struct Node {
        std::vector<std::array<double, 3>> points;
        std::vector<int> index;
    };
    // The Coordinate3 points and the coordIndex numbers of each node.
    auto read = [](const QByteArray &text) {
        std::vector<Node> nodes;
        const QList<QByteArray> parts = text.split('\n');
        enum { None, Points, Faces } where = None;
        for (QByteArray line : parts) {
            if (const int hash = line.indexOf('#'); hash >= 0) line = line.left(hash);
            line = line.trimmed();
            if (line.startsWith("DEF surf_")) nodes.emplace_back();
            if (line == "point [") {
                where = Points;
                continue;
            }
            if (line == "coordIndex [") {
                where = Faces;
                continue;
            }
            if (line.startsWith("]")) where = None;
            if (where == None || nodes.empty() || line.isEmpty()) continue;
            const QList<QByteArray> words = line.replace(',', ' ').simplified().split(' ');
            if (where == Points && words.size() == 3)
                nodes.back().points.push_back({words[0].toDouble(), words[1].toDouble(), words[2].toDouble()});
            else if (where == Faces)
                for (const QByteArray &w : words)
                    nodes.back().index.push_back(w.toInt());
        }
        return nodes;
    };
    double area[2] = {0, 0};
    for (int symmetric : {0, 1}) {
        SCOPED_TRACE(symmetric);
        const QString wrl = Path(QStringLiteral("tilted%1.wrl").arg(symmetric));
        ASSERT_EQ(DocExport::ExportVRML(*d, wrl, 0, symmetric), DocExport::kExportOk);
        const std::vector<Node> nodes = read(ReadBytes(wrl));
        ASSERT_EQ(int(nodes.size()), 1 + symmetric);
        for (size_t k = 0; k < nodes.size(); ++k) {
            const Node &node = nodes[k];
            const double c[3] = {3, k ? 2.0 : -2.0, 5};
            ASSERT_EQ(node.index.size() % 5, 0u);
            ASSERT_GE(node.index.size(), 5u * 16 * 24);
            double sum = 0;
            for (size_t f = 0; f < node.index.size(); f += 5) {
                ASSERT_EQ(node.index[f + 4], -1);
                std::array<double, 3> q[4];
                for (int i = 0; i < 4; ++i) {
                    const int at = node.index[f + size_t(i)];
                    ASSERT_TRUE(at >= 0 && size_t(at) < node.points.size()) << at;
                    q[i] = node.points[size_t(at)];
                    EXPECT_NEAR(std::hypot(q[i][0] - c[0], q[i][1] - c[1], q[i][2] - c[2]), 2.0, 1e-5)
                        << "node " << k << " face " << f / 5 << " corner " << i;
                }
                // Sides no longer than the chord of a sixteenth of a turn;
                // the area from the diagonals' cross product.
                for (int i = 0; i < 4; ++i) {
                    const auto &a = q[i], &b = q[(i + 1) % 4];
                    EXPECT_LT(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 4 * std::sin(M_PI / 16) + 1e-6)
                        << "face " << f / 5;
                }
                const double u[3] = {q[2][0] - q[0][0], q[2][1] - q[0][1], q[2][2] - q[0][2]};
                const double v[3] = {q[3][0] - q[1][0], q[3][1] - q[1][1], q[3][2] - q[1][2]};
                sum += 0.5 * std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
            }
            EXPECT_LT(sum, 16 * M_PI) << k;
            EXPECT_GT(sum, 0.97 * 16 * M_PI) << k;
            area[k] = sum;
        }
        if (symmetric) EXPECT_NEAR(area[1], area[0], 1e-6 * area[0]);
    }
}

// The sixteen colours, as the scene writers put them in their files: the
// VRML materials of an exported scene by name, and the POV-Ray pigment of
// a surface of colour 6 (whose green is the table's own); numbers outside
// 0 to 15 give no colour and leave the outputs as they were.
TEST_F(ExportWritersTest, SceneColoursAreTheSixteenColourTable) {
    const struct {
        const char *name;
        float r, g, b;
    } table[16] = {{"Black", 0, 0, 0},
                   {"Blue", 0, 0, 0.67f},
                   {"Green", 0, 0.67f, 0},
                   {"Cyan", 0, 0.67f, 0.67f},
                   {"Red", 0.67f, 0, 0},
                   {"Magenta", 0.67f, 0, 0.67f},
                   {"Brown", 0.67f, 0.33f, 0},
                   {"White", 0.67f, 0.67f, 0.67f},
                   {"Gray", 0.33f, 0.33f, 0.33f},
                   {"Light_Blue", 0.33f, 0.33f, 1},
                   {"Light_Green", 0, 1, 0},
                   {"Light_Cyan", 0, 1, 1},
                   {"Light_Red", 1, 0.33f, 0.33f},
                   {"Light_Magenta", 1, 0.33f, 1},
                   {"Light_Yellow", 1, 1, 0},
                   {"Bright_White", 1, 1, 1}};
    QByteArray ball = kSphere;
    ball.replace("RevSurf ball 7 ", "RevSurf ball 6 ");
    CVzfDoc *d = Open(ball);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(DocExport::ExportVRML(*d, Path("ball.wrl"), 0, 0), DocExport::kExportOk);
    const QByteArray wrl = ReadBytes(Path("ball.wrl"));
    for (const auto &c : table) {
        const QByteArray line = QByteArray("  DEF Mat_") + c.name + " Material { diffuseColor " +
                                QByteArray::number(c.r, 'f', 6) + " " + QByteArray::number(c.g, 'f', 6) +
                                " " + QByteArray::number(c.b, 'f', 6) + " }\n";
        EXPECT_TRUE(wrl.contains(line)) << line.constData();
    }
    EXPECT_TRUE(wrl.contains("    USE Mat_Brown\n"));
    const double loc[3] = {0, -10, 0}, at[3] = {0, 0, 0};
    ASSERT_EQ(DocExport::WritePOVFile(*d, Path("ball.pov"), "TESTING", 0, 0, loc, at), DocExport::kExportOk);
    EXPECT_TRUE(ReadBytes(Path("ball.pov")).contains("pigment { color red 0.670 green 0.330 blue 0.000 }"));
    // Every colour of the table reaches the POV-Ray pigment.
    for (int n = 0; n < 16; ++n) {
        kx_SetObjectColor(kx_GetObjectFromName(d->Model(), "ball"), n);
        const QString pov = Path("ball%1.pov").arg(n);
        ASSERT_EQ(DocExport::WritePOVFile(*d, pov, "TESTING", 0, 0, loc, at), DocExport::kExportOk);
        const QByteArray pigment = "pigment { color red " + QByteArray::number(table[n].r, 'f', 3) + " green " +
                                   QByteArray::number(table[n].g, 'f', 3) + " blue " +
                                   QByteArray::number(table[n].b, 'f', 3) + " }";
        EXPECT_TRUE(ReadBytes(pov).contains(pigment)) << n << " " << pigment.constData();
    }
    for (int n : {-1, 16, 255}) {
        float r = -2, g = -2, b = -2;
        EXPECT_EQ(kx_gl_PaletteColor(n, &r, &g, &b), 0) << n;
        EXPECT_EQ(r + g + b, -6.0f) << n;
    }
}

TEST_F(ExportWritersTest, VrmlConversionOfAHandWrittenPatFile) {
    // One surface of 3 rows of 4 points, then a second of 2 rows of 3.
    QByteArray pat;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            pat += QByteArray::number(c == 0 ? 0 : 16) + " " + QByteArray::number(c) + " " +
                   QByteArray::number(r) + " 0\n";
    pat += "0 0 0 0\n";
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            pat += QByteArray::number(c == 0 ? 0 : 4) + " " + QByteArray::number(c) + " " +
                   QByteArray::number(r) + " 5\n";
    ASSERT_TRUE(WriteText(Path("two.pat"), pat));
    ASSERT_EQ(WriteVRMLFile(QFile::encodeName(Path("two.pat")).constData(),
                            QFile::encodeName(Path("two.wrl")).constData()),
              kVRMLOk);
    const QByteArray text = ReadBytes(Path("two.wrl"));
    const int second = text.indexOf("DEF surf_1");
    ASSERT_GT(second, 0);
    const QByteArray first = text.left(second);
    // 12 grid points, the separator and the final zero point.
    EXPECT_EQ(first.count("\n        ") - first.count("        0, 1, 5, 4, -1") - 5, 14);
    EXPECT_TRUE(first.contains("        0, 1, 5, 4, -1,\n"));
    EXPECT_EQ(first.count(", -1"), 6);
    EXPECT_TRUE(first.contains("USE Mat_Black"));
    EXPECT_TRUE(first.contains(", # 10\n"));
    EXPECT_TRUE(text.mid(second).contains("USE Mat_Red"));
    EXPECT_EQ(WriteVRMLFile(QFile::encodeName(Path("none.pat")).constData(),
                            QFile::encodeName(Path("x.wrl")).constData()),
              kVRMLCannotOpenInput);
    // A coordinate beyond the scene's single-precision numbers is a point
    // that cannot be read: no scene with "inf" in it, nothing written.
    for (const char *big : {"2e39", "-1e300"}) {
        ASSERT_TRUE(WriteText(Path("big.pat"), QByteArray("0 0 0 0\n16 1 0 0\n16 ") + big +
                                                   " 0 0\n0 0 1 0\n16 1 1 0\n16 2 1 0\n"));
        EXPECT_EQ(WriteVRMLFile(QFile::encodeName(Path("big.pat")).constData(),
                                QFile::encodeName(Path("big.wrl")).constData()),
                  kVRMLBadPoint)
            << big;
        EXPECT_FALSE(QFile::exists(Path("big.wrl"))) << ReadBytes(Path("big.wrl")).constData();
    }
}

} // namespace
// The ruling export of three surfaces: a twisted ruled surface z = xy
// (Gaussian curvature -1/(1+x^2+y^2)^2, so -1 at its corner (0,0)) is
// written with the developability warning; a quarter cylinder (curvature 0)
// is written quietly; a whole sphere is no ruled surface, though its
// parallels end where they start.
TEST_F(ExportWritersTest, RulingExportWarnsOfTwistAndRefusesASphere) {
    CVzfDoc *d = Open("BeginModel;\n"
                      "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\nAbsPoint c 1 1 / 0 1 0 ;\n"
                      "AbsPoint e 1 1 / 1 1 1 ;\nLine l1 1 1 4x1 / * a b ;\nLine l2 1 1 4x1 / * c e ;\n"
                      "RuledSurf hyp 1 1 8x1 8x1 0 / * l1 l2 ;\n"
                      "AbsPoint g0 1 1 / 5 0 0 ;\nAbsPoint g1 1 1 / 5 0 4 ;\nLine gen 1 1 4x1 / * g0 g1 ;\n"
                      "AbsPoint a0 1 1 / 0 0 0 ;\nAbsPoint a1 1 1 / 0 0 1 ;\nLine ax 1 1 1x1 / * a0 a1 ;\n"
                      "RevSurf cyl 7 1 8x1 12x1 1 / * gen ax 0 90 ;\n" +
                      QByteArray(kSphere).mid(QByteArray("BeginModel;\n").size()));
    ASSERT_NE(d, nullptr);
    host.told.clear();
    ASSERT_EQ(DocExport::ExportRUL(*d, Path("x.rul"), 0, 0), DocExport::kExportOk);
    EXPECT_EQ(host.told, QStringList({QStringLiteral("RuledSurf hyp\nMax. Gaussian curvature -1 \n WARNING: Surface "
                                                     "is not developable."),
                                      QStringLiteral("RevSurf ball does not qualify as a ruled surface.")}));
    EXPECT_TRUE(QFile::exists(Path("x.rul")));
}
