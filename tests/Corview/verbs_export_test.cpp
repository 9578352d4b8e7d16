// The export verbs of the command language, called directly: every verb
// with good words and with bad ones, the result code and the message
// against the texts the verbs must give, and the files read back by outside
// readers where one is installed (OpenCASCADE for STEP, admesh for STL).
#include "support/clock_texts.h"
#include "support/verb_call_c.h"

#include "document/export_writers.h"

#ifdef VERBS_C_HAVE_OCCT
#include "support/occt_read_c.h"
#endif

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <tuple>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

enum {
    k3DA = 9, kPAT = 10, kNBS = 11, kPTN = 53, kUTP = 55, kGRA = 59, kPNL = 114, kSTEP = 118, kNEU = 157,
    kSTL = 167, kOBJ = 190, kNTL = 214
};

class ExportVerbsTest : public VerbDocFixture {
protected:
    void SetUp() override { OpenCopy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")); }
    VerbRun Run(int verb, const char *name, const QString &line)
    {
        return CallVerb(::ExportVerbs(), interp, doc, verb, QString::fromLatin1(name), line);
    }
    QString Saved(const QString &path) const
    {
        return QStringLiteral("File saved: %1\nSize: %2 bytes\n").arg(path).arg(QFileInfo(path).size());
    }
};

struct FamilyCase {
    int verb;
    const char *name;
    const char *words;
    const char *file;
};

// Good words with nothing selected: the visible objects go to the file,
// which is named from the words (or the model's title) in the command path
// with the verb's extension when the name has none.
TEST_F(ExportVerbsTest, WriteTheVisibleObjectsAndSayHowBigTheFileIs)
{
    const FamilyCase cases[] = {
        {kPAT, "File.Export3D.PAT", "", "workboat.PAT"},
        {kPAT, "File.Export3D.PAT", " \"my hull\"", "my hull.PAT"},
        {kPAT, "File.Export3D.PAT", " part.x", "part.x"},
        {kNBS, "File.Export3D.NBS", " a * 3", "a.NBS"},
        {kPNL, "File.Export3D.PNL", " p 0.001 1", "p.PNL"},
        {kNTL, "File.Export3D.NTL", " t * 0", "t.NTL"},
        {kSTL, "File.Export3D.STL", " s", "s.STL"},
        {kPTN, "File.Export3D.PTN", " n", "n.PTN"},
    };
    for (const FamilyCase &c : cases) {
        const QString line = QString::fromLatin1(c.name) + QString::fromLatin1(c.words);
        const VerbRun r = Run(c.verb, c.name, line);
        const QString path = Path(c.file);
        EXPECT_EQ(r.result, 0) << line.toStdString();
        EXPECT_TRUE(QFileInfo(path).size() > 0) << line.toStdString();
        EXPECT_EQ(r.message, Saved(path)) << line.toStdString();
        EXPECT_TRUE(r.reported) << line.toStdString();
        EXPECT_EQ(r.reportedText, r.message);
    }
    // The STL report lands in the current folder of the program: a folder
    // of this test's own, so that no other test program writes or removes
    // the same report meanwhile.
    const QString before = QDir::currentPath();
    QTemporaryDir here;
    ASSERT_TRUE(here.isValid() && QDir::setCurrent(here.path()));
    Run(kSTL, "File.Export3D.STL", QStringLiteral("File.Export3D.STL s"));
    EXPECT_TRUE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("%STL-rpt.txt"))));
    QDir::setCurrent(before);
}

TEST_F(ExportVerbsTest, EveryVerbNeedsAModel)
{
    for (int verb : {k3DA, kPAT, kNBS, kPTN, kUTP, kGRA, kPNL, kSTEP, kNEU, kSTL, kOBJ, kNTL}) {
        const VerbRun r = CallVerb(::ExportVerbs(), interp, nullptr, verb, QStringLiteral("X"), QStringLiteral("X a"));
        EXPECT_EQ(r.result, 2) << verb;
        EXPECT_FALSE(r.reported) << verb;
    }
}

// Failures are reported as failures, and a file of the same name that was
// there before is neither reported as written nor removed.
TEST_F(ExportVerbsTest, FailuresLeaveTheOldFileAndSaySoInWords)
{
    const QString keep = Path("keep.PAT");
    {
        QFile f(keep);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents\n");
    }
    Select({"keel"});
    VerbRun r = Run(kPAT, "File.Export3D.PAT", QStringLiteral("File.Export3D.PAT keep"));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, QStringLiteral("Error 52; no file was saved."));
    QFile f(keep);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old contents\n"));

    // The point-and-normal and grid exports report their failures (they
    // used to say nothing).
    r = Run(kPTN, "File.Export3D.PTN", QStringLiteral("File.Export3D.PTN n"));
    EXPECT_EQ(r.message, QStringLiteral("Error 52; no file was saved."));
    EXPECT_TRUE(r.reported);
    doc->ClearSelection();
    r = Run(kGRA, "File.Export3D.GRA", QStringLiteral("File.Export3D.GRA g"));
    EXPECT_EQ(r.message, QStringLiteral("Error 59; no file was saved."));
    EXPECT_TRUE(r.reported);
    EXPECT_FALSE(QFileInfo::exists(Path("g.GRA")));

    // A target that cannot be written (a folder of that name).
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("box.PAT")));
    r = Run(kPAT, "File.Export3D.PAT", QStringLiteral("File.Export3D.PAT box.PAT"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Error 2; no file was saved.\n")))
        << r.message.toStdString();

    // OBJ needs a selected object.
    r = Run(kOBJ, "File.Export3D.OBJ", QStringLiteral("File.Export3D.OBJ o"));
    // The words of the language first, the reason after them.
    EXPECT_EQ(r.message, QStringLiteral("Error 1; no file was saved.\nNo object is selected: the OBJ file is "
                                        "written from the first selected object."));
    EXPECT_FALSE(QFileInfo::exists(Path("o.OBJ")));
}

// Every writer refuses a target it cannot replace (here a folder of that
// name) in words, and says that no file was saved.
TEST_F(ExportVerbsTest, UnwritableTargetsAreFailuresOfEveryWriter)
{
    const struct {
        int verb;
        const char *name;
        const char *file;
        int code;
    } cases[] = {{kPAT, "File.Export3D.PAT", "x.PAT", 2}, {kNBS, "File.Export3D.NBS", "x.NBS", 2},
                 {kPNL, "File.Export3D.PNL", "x.PNL", 2}, {kNTL, "File.Export3D.NTL", "x.NTL", 2},
                 {kSTL, "File.Export3D.STL", "x.STL", 2}, {kOBJ, "File.Export3D.OBJ", "x.OBJ", 2},
                 {kSTEP, "File.Export3D.STEP", "x.STP", KX_ERR_OPEN_FILE}, {kPTN, "File.Export3D.PTN", "x.PTN", 2}};
    Select({"transom"});
    for (const auto &c : cases) {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(c.file)));
        const VerbRun r = Run(c.verb, c.name, QString::fromLatin1(c.name) + QStringLiteral(" ") + c.file);
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("Error %1; no file was saved.").arg(c.code)))
            << c.name << ": " << r.message.toStdString();
        // The file is named, with what the user can do about it.
        EXPECT_TRUE(r.message.contains(QStringLiteral("\nThe file %1 could not be written; ").arg(Path(c.file))))
            << c.name << ": " << r.message.toStdString();
        EXPECT_TRUE(QFileInfo(Path(c.file)).isDir());
    }
    const VerbRun r = Run(kUTP, "File.Export3D.UTP", QStringLiteral("File.Export3D.UTP x.PAT"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Could not open file:\n") + Path("x.PAT")));
}

// A surface near the largest double: each export refuses it in words and
// writes nothing (a 3DA line of hundreds of digits would not read back);
// large coordinates that fit a point line read back as written.
TEST_F(ExportVerbsTest, HugeCoordinatesAreRefusedInWordsAndLargeOnesReadBack)
{
    auto surface = [&](const char *name, double v) {
        std::string points;
        for (int k = 0; k < 4; ++k) {
            char rec[200];
            std::snprintf(rec, sizeof rec, "AbsPoint %s%d 1 1 / %.17g %.17g 0 ;", name, k, k % 2 ? v : -v,
                          k / 2 ? v : -v);
            EXPECT_NE(kx_CreateObjectFromSyntax(model, rec, nullptr), nullptr);
            points += std::string(" ") + name + std::to_string(k);
        }
        const std::string rec = std::string("BSurf ") + name + "s 1 1 2x1 2x1 0 / 1 1 2 {" + points + " } ;";
        EXPECT_NE(kx_CreateObjectFromSyntax(model, rec.c_str(), nullptr), nullptr);
    };
    surface("hg", 1.7e308);
    const struct {
        int verb;
        const char *name, *file, *refusal;
    } refused[] = {{kPTN, "File.Export3D.PTN", "h.PTN", "hgs has values too large to write as numbers"},
                   {kSTL, "File.Export3D.STL", "h.STL", "a coordinate lies beyond the range of STL numbers"},
                   {k3DA, "File.Export3D.3DA", "h.3DA", "a point is too large to be written as a number"}};
    for (const auto &c : refused) {
        Select({"hgs"});
        const VerbRun r = Run(c.verb, c.name, QString::fromLatin1(c.name) + QStringLiteral(" ") + c.file);
        EXPECT_TRUE(
            r.message.startsWith(QStringLiteral("Error ")) &&
            r.message.contains(QStringLiteral("no file was saved.\n%1; nothing was written").arg(c.refusal)))
            << c.name << ": " << r.message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Path(c.file))) << c.name;
    }

    surface("lg", 1e25);
    Select({"lgs"});
    const VerbRun r = Run(k3DA, "File.Export3D.3DA", QStringLiteral("File.Export3D.3DA l.3DA"));
    ASSERT_EQ(r.message, Saved(Path("l.3DA")));
    kx_MODEL back = kx_CreateModel("largeback", nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(kx_Import3DA(back, Path("l.3DA").toLocal8Bit().constData(), nullptr, 0, 0), 0);
    int points = 0;
    double largest = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(back); o; o = kx_GetObjectNextObj(o)) {
        double p[3] = {0, 0, 0};
        if (kx_GetObjectClass(o) != KX_CLASS_POINT || !kx_EvalPoint(o, p)) continue;
        ++points;
        for (double v : p)
            largest = std::max(largest, std::fabs(v));
    }
    kx_DestroyModel(back);
    EXPECT_GT(points, 0);
    EXPECT_NEAR(largest / 1e25, 1.0, 1e-12);
}

// A solid's grid goes to the GRA file under a heading with the title.
TEST_F(ExportVerbsTest, GraWritesTheGridOfTheSolids)
{
    SDAH unresolved{0, nullptr};
    kx_OBJ solid = kx_CreateObjectFromSyntax(model, "RuledSolid rs 3 1 4x1 4x1 2x1 0 / * transom deck ;", &unresolved);
    kx_RedimSDAH(&unresolved, 0);
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(kx_GetObjectClass(solid), KX_CLASS_SOLID);
    ASSERT_TRUE(kx_ForceValidTable(solid)) << kx_GetObjectError(solid);
    const VerbRun r = Run(kGRA, "File.Export3D.GRA", QStringLiteral("File.Export3D.GRA g"));
    EXPECT_EQ(r.message, Saved(Path("g.GRA")));
    QFile f(Path("g.GRA"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readLine().startsWith("3-D grid made from workboat.vz2  "));
    EXPECT_EQ(f.readLine(), QByteArray("\n"));
    EXPECT_GT(f.readAll().count('\n'), 10);
}

// A disk that fills up during the write (a file-size limit stands in for
// it): the export fails in words and the old file stays as it was.
TEST_F(ExportVerbsTest, FullDiskFailsInWordsAndKeepsTheOldFile)
{
    const QString target = Path("full.PAT");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\n");
    }
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const VerbRun r = Run(kPAT, "File.Export3D.PAT", QStringLiteral("File.Export3D.PAT full"));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Error 2; no file was saved.\n")))
        << r.message.toStdString();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old\n"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("full.PAT.*")}, QDir::Files).size(), 0);
}

// Without a command path a name is taken relative to the model's folder;
// a full stop in a folder's name is no extension.
TEST_F(ExportVerbsTest, NamesAreRelativeToTheModelsFolder)
{
    doc->OnCloseDocument();
    delete doc;
    doc = nullptr;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("v1.2")));
    const QString copy = dir.filePath(QStringLiteral("v1.2/boat.vz2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    OpenCopyInPlace(copy);
    interp.SetCommandPath(QString());
    const VerbRun r = Run(kPAT, "File.Export3D.PAT", QStringLiteral("File.Export3D.PAT part"));
    EXPECT_EQ(r.message, Saved(dir.filePath(QStringLiteral("v1.2/part.PAT"))));
}

TEST_F(ExportVerbsTest, ObjWritesTheFirstSelectedSurfaceWithItsMesh)
{
    Select({"transom"});
    const VerbRun r = Run(kOBJ, "File.Export3D.OBJ", QStringLiteral("File.Export3D.OBJ o 12 8 1"));
    EXPECT_EQ(r.message, Saved(Path("o.OBJ")));
    QFile f(Path("o.OBJ"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_GT(text.count("\nv "), 10);
    EXPECT_GT(text.count("\nf "), 10);
}

// Patches of two cylinders (radius 2 and 3) about a tilted axis, turned
// from 20 to 130 degrees, and the ruled solid between them: curved, off the
// origin and with no symmetry, in the units and places given (lengths
// scaled by s).
struct TiltedShell {
    double a[3] = {1, 2, 0.5}, b[3] = {2, 2.5, 5.5}, d[3] = {}, e[3] = {}, length = 0;
    TiltedShell()
    {
        for (int k = 0; k < 3; ++k)
            d[k] = b[k] - a[k];
        length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double &v : d)
            v /= length;
        // e = d x z, a unit vector square to the axis.
        const double n = std::hypot(d[1], d[0]);
        e[0] = d[1] / n;
        e[1] = -d[0] / n;
    }
    QByteArray Text(double s, const char *units, int places) const
    {
        auto p = [&](const char *name, const double *o, double r) {
            return QByteArray("AbsPoint ") + name + " 1 1 / " + QByteArray::number(s * (o[0] + r * e[0]), 'g', 12) +
                   ' ' + QByteArray::number(s * (o[1] + r * e[1]), 'g', 12) + ' ' +
                   QByteArray::number(s * (o[2] + r * e[2]), 'g', 12) + " ;\n";
        };
        return QByteArray("Vesmar 1.34 \nUnits: ") + units + "\nPlaces: " + QByteArray::number(places) +
               "\nBeginModel;\n" + p("a0", a, 0) + p("a1", b, 0) + p("i0", a, 2) + p("i1", b, 2) + p("o0", a, 3) +
               p("o1", b, 3) +
               "Line ax 1 1 1x1 / * a0 a1 ;\nLine ig 1 1 1x1 / * i0 i1 ;\nLine og 1 1 1x1 / * o0 o1 ;\n"
               "RevSurf cin 5 1 6x1 4x1 1 / * ig ax 20 130 ;\nRevSurf cout 3 1 6x1 4x1 1 / * og ax 20 130 ;\n"
               "RuledSolid sh 6 1 6x1 4x1 2x1 0 / * cin cout ;\nEndModel;\n";
    }
    // Distance of a point (in model units, lengths scaled by s) from the axis.
    double Radius(const double *p, double s) const
    {
        double q[3], t = 0;
        for (int k = 0; k < 3; ++k) {
            q[k] = p[k] / s - a[k];
            t += q[k] * d[k];
        }
        double r2 = 0;
        for (int k = 0; k < 3; ++k)
            r2 += (q[k] - t * d[k]) * (q[k] - t * d[k]);
        return std::sqrt(r2);
    }
};

QList<QByteArray> LinesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
}

// Six-tetrahedron volume of a hexahedron with its corners in binary order.
double BrickVolume(const std::array<std::array<double, 3>, 8> &c)
{
    static const int tets[6][2] = {{1, 3}, {3, 2}, {2, 6}, {6, 4}, {4, 5}, {5, 1}};
    double v = 0;
    for (const auto &t : tets) {
        double p[3], q[3], r[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = c[t[0]][k] - c[0][k];
            q[k] = c[t[1]][k] - c[0][k];
            r[k] = c[7][k] - c[0][k];
        }
        v += (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) +
              p[2] * (q[0] * r[1] - q[1] * r[0])) /
             6;
    }
    return v;
}

// The panel, grid and Gambit verbs write the file the document's own
// writers write for the same objects (the File menu's road), in metres and
// in millimetres; the points lie on the cylinders and the bricks fill the
// shell between them.
TEST_F(ExportVerbsTest, PanelGridAndGambitFilesAreTheDocumentWritersFiles)
{
    const TiltedShell shell;
    const struct {
        const char *file, *units;
        double scale;
        int places;
    } models[] = {{"shell_m.vz2", "m kg", 1, 3}, {"shell_mm.vz2", "mm g", 1000, 1}};
    for (const auto &m : models) {
        SCOPED_TRACE(m.units);
        OpenText(m.file, shell.Text(m.scale, m.units, m.places).constData());
        double neuTol = 0;
        const struct {
            int verb;
            const char *name, *ext;
            std::function<int(const QString &)> write;
        } roads[] = {
            {kUTP, "File.Export3D.UTP", "UTP", [&](const QString &p) { return DocExport::ExportUTP(*doc, p, 0); }},
            {kGRA, "File.Export3D.GRA", "GRA", [&](const QString &p) { return DocExport::ExportGRA(*doc, p, 0, 0, 1); }},
            {kPNL, "File.Export3D.PNL", "PNL",
             [&](const QString &p) {
                 return DocExport::ExportPNL(*doc, p, 0, 0, 0, kx_GetModelSize(model) * double(0.0005f));
             }},
            {kNTL, "File.Export3D.NTL", "NTL",
             [&](const QString &p) {
                 return DocExport::ExportNTL(*doc, p, 0, 0, 0, kx_GetModelSize(model) * double(0.0005f));
             }},
            {kNEU, "File.Export.NEU", "NEU", [&](const QString &p) { return DocExport::ExportNEU(*doc, p, 0, 0, 3, &neuTol); }},
        };
        for (const auto &road : roads) {
            const QString verbFile = Path((QByteArray("v.") + road.ext).constData());
            const QString docFile = Path((QByteArray("d.") + road.ext).constData());
            const VerbRun r = Run(road.verb, road.name, QString::fromLatin1(road.name) + QStringLiteral(" v"));
            EXPECT_TRUE(r.message.startsWith(QStringLiteral("File saved:"))) << r.message.toStdString();
            ASSERT_EQ(road.write(docFile), DocExport::kExportOk) << road.ext;
            QFile a(verbFile), b(docFile);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_EQ(WithoutClock(a.readAll()), WithoutClock(b.readAll())) << road.ext;
        }
        // Every Patran node (" %15.7E" three times) lies on one of the
        // cylinders; the UTP vertices, at three decimals, within their rounding.
        const QList<QByteArray> ntl = LinesOf(Path("v.NTL"));
        int nodes = 0;
        for (int i = 0; i + 1 < ntl.size(); ++i) {
            if (!ntl[i].startsWith(" 1 ")) continue;
            double p[3];
            ASSERT_EQ(std::sscanf(ntl[i + 1].constData(), "%lf %lf %lf", p, p + 1, p + 2), 3);
            const double r = shell.Radius(p, m.scale);
            EXPECT_NEAR(r, r < 2.5 ? 2.0 : 3.0, 1e-6) << ntl[i + 1].constData();
            ++nodes;
        }
        EXPECT_EQ(nodes, 2 * 7 * 5);
        const QList<QByteArray> utp = LinesOf(Path("v.UTP"));
        int vertices = 0;
        for (const QByteArray &line : utp) {
            double p[3];
            char rest = 0;
            if (line.count('.') != 3 || std::sscanf(line.constData(), "%lf %lf %lf%c", p, p + 1, p + 2, &rest) != 3)
                continue;
            const double r = shell.Radius(p, m.scale);
            EXPECT_NEAR(r, r < 2.5 ? 2.0 : 3.0, 0.0009 / m.scale) << line.constData();
            ++vertices;
        }
        EXPECT_EQ(vertices, 2 * 7 * 5);
        // The Gambit bricks, read back: each of positive volume, together the
        // shell of four flat-sided segments, 4 x (3^2 - 2^2)/2 x sin(27.5 deg) x L.
        const QList<QByteArray> neu = LinesOf(Path("v.NEU"));
        std::map<int, std::array<double, 3>> at;
        double volume = 0;
        int bricks = 0;
        for (int i = 0; i < neu.size(); ++i) {
            int id = 0;
            double x, y, z;
            if (neu[i].size() == 10 + 3 * 20 && std::sscanf(neu[i].constData(), "%d %lf %lf %lf", &id, &x, &y, &z) == 4)
                at[id] = {x / m.scale, y / m.scale, z / m.scale};
            int cell, type, count, c[8];
            if (std::sscanf(neu[i].constData(), "%d %d %d %d %d %d %d %d %d %d", &cell, &type, &count, c, c + 1,
                            c + 2, c + 3, c + 4, c + 5, c + 6) == 10 &&
                type == 4 && count == 8 && i + 1 < neu.size()) {
                ASSERT_TRUE(neu[i + 1].startsWith(QByteArray(15, ' ')));
                c[7] = neu[i + 1].trimmed().toInt();
                std::array<std::array<double, 3>, 8> corners;
                for (int k = 0; k < 8; ++k)
                    corners[k] = at.at(c[k]);
                const double v = BrickVolume(corners);
                EXPECT_GT(v, 0) << "cell " << cell;
                volume += v;
                ++bricks;
            }
        }
        EXPECT_EQ(bricks, 6 * 4 * 2);
        EXPECT_NEAR(volume, 4 * 2.5 * std::sin(27.5 * M_PI / 180) * shell.length, 1e-6);
    }
}

// The tilted shell in metres and the same shell in millimetres through
// every export verb: the two files hold the same words and the same count
// of numbers, each number of the millimetre file either the metre file's
// (a count, an index, a normal, a parameter) or a thousand times it (a
// length), within the digits each file prints. A verb that treats a
// tolerance, a default or a unit factor in metres alone answers otherwise.
TEST_F(ExportVerbsTest, AMillimetreModelExportsAsItsMetreTwinTimesAThousand)
{
    const TiltedShell shell;
    const struct {
        int verb;
        const char *name, *words, *file;
    } verbs[] = {
        {k3DA, "File.Export3D.3DA", " x", "x.3DA"},   {kPAT, "File.Export3D.PAT", " x", "x.PAT"},
        {kPTN, "File.Export3D.PTN", " x", "x.PTN"},   {kNBS, "File.Export3D.NBS", " x *", "x.NBS"},
        {kPNL, "File.Export3D.PNL", " x *", "x.PNL"}, {kNTL, "File.Export3D.NTL", " x *", "x.NTL"},
        {kSTL, "File.Export3D.STL", " x 1", "x.STL"}, {kGRA, "File.Export3D.GRA", " x", "x.GRA"},
        {kUTP, "File.Export3D.UTP", " x", "x.UTP"},   {kOBJ, "File.Export3D.OBJ", " x 4 3", "x.OBJ"},
        {kNEU, "File.Export.NEU", " x", "x.NEU"},
    };
    std::map<QString, QByteArray> files[2];
#ifdef VERBS_C_HAVE_OCCT
    // The two surfaces through IGES and STEP, read back by OpenCASCADE in
    // its own millimetres: the same box from either twin.
    OcctCounts iges[2], step[2];
#endif
    const struct {
        const char *units;
        double scale;
        int places;
    } models[] = {{"m kg", 1, 6}, {"mm g", 1000, 3}};
    const QString before = QDir::currentPath();
    QTemporaryDir here;
    ASSERT_TRUE(here.isValid() && QDir::setCurrent(here.path()));
    for (int m = 0; m < 2; ++m) {
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
            doc = nullptr;
        }
        OpenText("shell.vz2", shell.Text(models[m].scale, models[m].units, models[m].places).constData());
        for (const auto &v : verbs) {
            // OBJ writes the first selected surface; the others what is visible.
            if (v.verb == kOBJ)
                Select({"cin"});
            else
                doc->ClearSelection();
            const VerbRun r = Run(v.verb, v.name, QString::fromLatin1(v.name) + QLatin1String(v.words));
            EXPECT_TRUE(r.message.startsWith(QStringLiteral("File saved:"))) << v.name << " " << models[m].units << ": "
                                                                           << r.message.toStdString();
            QFile f(Path(v.file));
            files[m][QLatin1String(v.file)] = f.open(QIODevice::ReadOnly) ? WithoutClock(f.readAll()) : QByteArray();
            f.close();
            QFile::remove(Path(v.file));
        }
#ifdef VERBS_C_HAVE_OCCT
        Select({"cin", "cout"});
        EXPECT_TRUE(Run(kSTEP, "~File.Export3D.STEP", QStringLiteral("~File.Export3D.STEP x"))
                        .message.startsWith(QStringLiteral("File saved:")));
        step[m] = OcctReadStep(Path("x.STP").toStdString());
        EXPECT_TRUE(CallVerb(OffsetsIgesDxfVerbs(), interp, doc, 63, QStringLiteral("File.Export3D.IGES"),
                             QStringLiteral("File.Export3D.IGES x"))
                        .message.startsWith(QStringLiteral("File saved:")));
        iges[m] = OcctReadIges(Path("x.IGS").toStdString());
#endif
    }
    QDir::setCurrent(before);
#ifdef VERBS_C_HAVE_OCCT
    for (const auto *read : {iges, step}) {
        const char *kind = read == iges ? "IGES" : "STEP";
        ASSERT_TRUE(read[0].read && read[1].read) << kind;
        EXPECT_EQ(read[0].faces, 2) << kind;
        EXPECT_EQ(read[1].faces, 2) << kind;
        // The shell lies some metres from the origin: thousands of millimetres.
        EXPECT_GT(std::max(std::fabs(read[1].box[3]), std::fabs(read[1].box[0])), 1000.0) << kind;
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(read[1].box[i], read[0].box[i], 1e-3 * 1000 + 1e-6 * std::fabs(read[0].box[i]))
                << kind << " box " << i << ": " << read[0].box[i] << " from metres, " << read[1].box[i]
                << " from millimetres";
    }
#endif
    // Half a unit of the last digit a number is written with.
    auto half = [](const QByteArray &t) {
        const int e = std::max(t.indexOf('e'), t.indexOf('E'));
        const QByteArray mant = e < 0 ? t : t.left(e);
        const int dot = mant.indexOf('.');
        int decimals = dot < 0 ? 0 : int(mant.size() - dot - 1);
        const int exp = e < 0 ? 0 : t.mid(e + 1).toInt();
        return 0.5 * std::pow(10.0, exp - decimals);
    };
    QStringList broken;
    for (const auto &[file, mText] : files[0]) {
        const QByteArray &mmText = files[1][file];
        static const QRegularExpression split(QStringLiteral("[\\s,]+"));
        const QStringList a = QString::fromLatin1(mText).split(split, Qt::SkipEmptyParts);
        const QStringList b = QString::fromLatin1(mmText).split(split, Qt::SkipEmptyParts);
        if (a.isEmpty() || a.size() != b.size()) {
            broken << QStringLiteral("%1: %2 words in metres, %3 in millimetres").arg(file).arg(a.size()).arg(b.size());
            continue;
        }
        int shown = 0, scaled = 0;
        for (int i = 0; i < a.size() && shown < 4; ++i) {
            bool okA = false, okB = false;
            const double x = a[i].toDouble(&okA), y = b[i].toDouble(&okB);
            bool same = false;
            if (okA && okB) {
                const double ux = half(a[i].toLatin1()), uy = half(b[i].toLatin1());
                same = std::abs(y - x) <= ux + uy + 1e-12 * std::abs(y);
                if (!same && std::abs(y - 1000 * x) <= 1000 * ux + uy + 1e-9 * std::abs(y)) {
                    same = true;
                    ++scaled;
                }
            } else {
                // The units' own names may differ.
                same = a[i] == b[i] || (a[i].compare(QLatin1String("m"), Qt::CaseInsensitive) == 0 &&
                                        b[i].compare(QLatin1String("mm"), Qt::CaseInsensitive) == 0);
            }
            if (!same) {
                broken << QStringLiteral("%1 word %2: \"%3\" in metres, \"%4\" in millimetres").arg(file).arg(i).arg(a[i], b[i]);
                ++shown;
            }
        }
        // The lengths are written in the model's units.
        if (scaled == 0) broken << file + QStringLiteral(": no length a thousand times the metre one");
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
}

// Surfaces that give no panel (here of zero area): the panel verbs save no
// file and say so, as the document's writers answer.
TEST_F(ExportVerbsTest, PanelVerbsSaveNoFileWhenNoSurfaceGivesAPanel)
{
    OpenText("flat.vz2", "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
                         "AbsPoint a0 1 1 / 1 2 3 ;\nAbsPoint a1 1 1 / 1 2 3 ;\nLine g 1 1 1x1 / * a0 a1 ;\n"
                         "Line ax 1 1 1x1 / * a0 a1 ;\n"
                         "RevSurf nil 5 1 6x1 4x1 1 / * g ax 20 130 ;\nEndModel;\n");
    for (const auto &[verb, name, ext] : {std::tuple{kPNL, "File.Export3D.PNL", "PNL"},
                                          std::tuple{kNTL, "File.Export3D.NTL", "NTL"}}) {
        const VerbRun r = Run(verb, name, QString::fromLatin1(name) + QStringLiteral(" none"));
        EXPECT_EQ(r.message, QStringLiteral("Error 52; no file was saved.\nThe objects gave no panels to write."));
        EXPECT_FALSE(QFileInfo::exists(Path((QByteArray("none.") + ext).constData()))) << ext;
    }
    EXPECT_EQ(DocExport::ExportPNL(*doc, Path("doc.PNL"), 0, 0, 0, 0.001), DocExport::kExportNothingSelected);
    EXPECT_FALSE(QFileInfo::exists(Path("doc.PNL")));
}

TEST_F(ExportVerbsTest, UtpSaysWhatItWroteOrWhyNot)
{
    VerbRun r = Run(kUTP, "File.Export3D.UTP", QStringLiteral("File.Export3D.UTP u"));
    EXPECT_EQ(r.message, QStringLiteral("File saved:\n") + Path("u.UTP"));
    EXPECT_GT(QFileInfo(Path("u.UTP")).size(), 0);
    Select({"s0p0"});
    r = Run(kUTP, "File.Export3D.UTP", QStringLiteral("File.Export3D.UTP u2"));
    EXPECT_EQ(r.message, QStringLiteral("No surfaces were selected."));
    EXPECT_FALSE(QFileInfo::exists(Path("u2.UTP")));
}

// The pattern file writes the surface's mirror image only under the
// symmetry switch: the image's lines come on top of the surface's own.
TEST_F(ExportVerbsTest, PatFollowsTheSymmetrySwitch)
{
    Select({"transom"});
    VerbRun r = Run(kPAT, "File.Export3D.PAT", QStringLiteral("File.Export3D.PAT half"));
    ASSERT_EQ(r.message, Saved(Path("half.PAT")));
    interp.SetSymmetry(true);
    r = Run(kPAT, "File.Export3D.PAT", QStringLiteral("File.Export3D.PAT both"));
    ASSERT_EQ(r.message, Saved(Path("both.PAT")));
    auto lines = [&](const char *name) {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : -1;
    };
    EXPECT_GT(lines("half.PAT"), 0);
    EXPECT_GT(lines("both.PAT"), lines("half.PAT"));
    // A line is a colour and a point: the pattern file carries no normals.
    QFile f(Path("half.PAT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            EXPECT_EQ(line.simplified().split(' ').size(), 4) << line.toStdString();
}

// admesh reads the binary STL; its facet count matches the size of the
// file, and the symmetry switch doubles it (the model is mirrored in y).
TEST_F(ExportVerbsTest, StlIsReadByAdmeshAndFollowsTheSymmetrySwitch)
{
    Select({"transom"});
    VerbRun r = Run(kSTL, "File.Export3D.STL", QStringLiteral("File.Export3D.STL half 0"));
    ASSERT_EQ(r.message, Saved(Path("half.STL")));
    interp.SetSymmetry(true);
    r = Run(kSTL, "File.Export3D.STL", QStringLiteral("File.Export3D.STL both 0"));
    ASSERT_EQ(r.message, Saved(Path("both.STL")));
    const qint64 half = (QFileInfo(Path("half.STL")).size() - 84) / 50;
    const qint64 both = (QFileInfo(Path("both.STL")).size() - 84) / 50;
    EXPECT_EQ((QFileInfo(Path("half.STL")).size() - 84) % 50, 0);
    EXPECT_GT(half, 0);
    EXPECT_EQ(both, 2 * half);
    if (QStandardPaths::findExecutable(QStringLiteral("admesh")).isEmpty())
        GTEST_SKIP() << "admesh is not installed";
    QProcess p;
    p.start(QStringLiteral("admesh"), {Path("half.STL")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Number of facets\\s*:\\s*(\\d+)")).match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_EQ(m.captured(1).toLongLong(), half);
}

TEST_F(ExportVerbsTest, StepOfTheSelectionIsReadByOpenCascade)
{
    Select({"transom", "deck"});
    const VerbRun r = Run(kSTEP, "File.Export3D.STEP", QStringLiteral("File.Export3D.STEP st"));
    ASSERT_EQ(r.message, Saved(Path("st.STP")));
#ifdef VERBS_C_HAVE_OCCT
    const OcctCounts c = OcctReadStep(Path("st.STP").toStdString());
    EXPECT_TRUE(c.read);
    EXPECT_EQ(c.faces, 2);
#else
    GTEST_SKIP() << "OpenCASCADE is not installed";
#endif
}

// The NBS head by the command and by the menu's writer: the extents are
// the model's box widened by its symmetry (here mirrored in x as well as
// y, so x runs from minus to plus its largest size).
TEST_F(ExportVerbsTest, NbsExtentsAreWidenedBySymmetryOnBothRoads)
{
    ASSERT_EQ(kx_SetModelSymmetry(doc->Model(), 1, 1, 1, 0, 3, 0), 0);
    BBox box;
    ASSERT_EQ(kx_GetModelBBox(doc->Model(), 1, &box), 1);
    EXPECT_EQ(box.min[0], -box.max[0]);
    char want[200];
    std::snprintf(want, sizeof want, "Extents  %8.3f %8.3f %8.3f  %8.3f %8.3f %8.3f", box.min[0], box.min[1], box.min[2],
                  box.max[0], box.max[1], box.max[2]);
    const VerbRun r = Run(kNBS, "File.Export3D.NBS", QStringLiteral("File.Export3D.NBS sym * 3"));
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(DocExport::ExportNBS(*doc, Path("menu.NBS"), 0, 0, 0.001, 1, 3), DocExport::kExportOk);
    for (const char *name : {"sym.NBS", "menu.NBS"}) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QList<QByteArray> lines = f.readAll().split('\n');
        ASSERT_GT(lines.size(), 5) << name;
        EXPECT_EQ(lines[4], QByteArray(want)) << name;
    }
}

} // namespace
