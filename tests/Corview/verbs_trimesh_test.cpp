// The triangle-mesh verbs run through the interpreter: a mesh made from a
// plane face and checked by Euler's formula, converted to the light type
// and back, its dump and normals, the node parameters file, the rewrite of
// an older model file (every line kept, a backup left beside it), and the
// refusals as a table.
#include "app/corview_app.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"

#include "support/fixture.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class TriMeshVerbs : public CorviewFixture {
protected:
    void SetUp() override
    {
        CorviewFixture::SetUp();
        StartApp();
        out = Path(QStringLiteral("out"));
        QDir().mkpath(out);
        const QString path = Path(QStringLiteral("m.vz2"));
        ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
                                   "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 4 0 0 ;\n"
                                   "AbsPoint c 12 1 / 0 2 0 ;\nAbsPoint d 12 1 / 4 2 0 ;\n"
                                   "BSurf s 1 1 4x1 4x1 0 / 1 1 2 { a b c d } ;\n"
                                   "EndModel;\n"));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        model = doc->Model();
        interp.SetCommandPath(out);
    }
    std::string Run(const std::string &line)
    {
        QFile::remove(QDir(out).filePath(QStringLiteral("%cmdmsg.txt")));
        result = interp.ExecuteCommand(QString::fromLatin1(line.c_str()), true);
        const QByteArray all = ReadAll(QDir(out).filePath(QStringLiteral("%cmdmsg.txt")));
        if (all.isNull())
            return "<none>";
        const int nl = all.indexOf('\n');
        return nl < 0 ? std::string() : all.mid(nl + 1).toStdString();
    }
    static int After(const std::string &text, const std::string &label)
    {
        const size_t at = text.find(label);
        return at == std::string::npos ? -999 : std::atoi(text.c_str() + at + label.size());
    }
    // The newest object of a type.
    kx_OBJ Newest(int type)
    {
        kx_OBJ found = nullptr;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == type)
                found = o;
        return found;
    }

    CVzfDoc *doc = nullptr;
    kx_MODEL model = nullptr;
    CommandInterpreter interp;
    QString out;
    int result = -1;
};

TEST_F(TriMeshVerbs, MeshOfAFaceCheckedConvertedAndDumped)
{
    Run("Select s");
    EXPECT_EQ(Run("MakeTriMesh 0 3 2"), "Command: MakeTriMesh 0 3 2\nerr = 0");
    kx_OBJ mesh = Newest(KX_TYPE_TRIMESH);
    ASSERT_NE(mesh, nullptr);
    Run(std::string("Select ") + kx_GetObjectName(mesh));
    std::string text = Run("CheckTrimesh");
    const int nodes = After(text, "nnodes: "), links = After(text, "nlinks: "), tris = After(text, "ntris : ");
    EXPECT_GT(tris, 0) << text;
    EXPECT_EQ(nodes - links + tris, 1) << "a disc: " << text;
    EXPECT_EQ(After(text, "genusX2: "), -1) << "V - E + F - 2 of a disc: " << text;
    // Every node lies in the face's plane: the normals of kind 2 are lines
    // from each node to a hidden point 0.2 sizes above or below it.
    Run("TriMeshNormals 2");
    int lines = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        lines += kx_GetObjectType(o) == KX_TYPE_LINE;
    EXPECT_EQ(lines, nodes);
    // The dump names the mesh and its counts.
    text = Run("DumpTrimesh");
    const QString dump = QDir(out).filePath(QStringLiteral("trimesh.txt"));
    EXPECT_EQ(text, "Command: DumpTrimesh\nFile saved: " + dump.toStdString());
    EXPECT_NE(ReadAll(dump).indexOf("nnodes: " + QByteArray::number(nodes)), -1);
    // TriMesh -> LtTriMesh -> TriMesh with its points.
    text = Run("ConvertTriMesh");
    EXPECT_NE(text.find("\n\nObject created: LtTriMesh "), std::string::npos) << text;
    kx_OBJ light = Newest(KX_TYPE_LTTRIMESH);
    ASSERT_NE(light, nullptr);
    Run(std::string("Select ") + kx_GetObjectName(light));
    text = Run("ConvertTriMesh");
    EXPECT_NE(text.find(" (plus " + std::to_string(nodes) + " points)\n"), std::string::npos) << text;
    // The closest mesh point to a point 1.5 above the face: a mesh magnet
    // there and a line to it.
    kx_OBJ above = kx_CreateObjectFromSyntax(model, "AbsPoint up 12 1 / 1.3 0.7 1.5 ;", nullptr);
    ASSERT_NE(above, nullptr);
    Run(std::string("Select up ") + kx_GetObjectName(mesh));
    text = Run("TriMeshClosestPt");
    EXPECT_EQ(text, "Command: TriMeshClosestPt\ndist =   1.500");
    // The shortest path between the nodes nearest two corners runs along
    // links: no shorter than the straight line, no longer than the two sides.
    Run(std::string("Select ") + kx_GetObjectName(mesh) + " a d");
    text = Run("ShortestPath");
    const double length = std::atof(text.c_str() + text.find("distance: ") + 10);
    EXPECT_GE(length, std::hypot(4.0, 2.0) - 1e-9) << text;
    EXPECT_LE(length, 6.0 + 1e-9) << text;
    // A point at every node, numbered in node order.
    Run(std::string("Select ") + kx_GetObjectName(mesh));
    int before = 0, after = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        before += kx_GetObjectType(o) == KX_TYPE_ABSPOINT;
    Run("TriMeshOrder 0");
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        after += kx_GetObjectType(o) == KX_TYPE_ABSPOINT;
    EXPECT_EQ(after - before, nodes);
    // Boundary-first order of the first mesh.
    Run(std::string("Select ") + kx_GetObjectName(mesh));
    EXPECT_EQ(Run("ReorderTriMesh"), "Command: ReorderTriMesh\nerr = 0");
}

// A trimmed surface: its triangulation checked (no faults, the file gone)
// and dumped: a point's u, v, place and normal (eight numbers) on the flat
// face, inside the trimming loop; the triangles' corners among the points,
// counted from 1.
TEST_F(TriMeshVerbs, TrimmedSurfaceCheckedAndDumped)
{
    for (const char *text : {"AbsMagnet m1 1 1 / s 0.1 0.1 ;", "AbsMagnet m2 1 1 / s 0.9 0.1 ;",
                             "AbsMagnet m3 1 1 / s 0.9 0.9 ;", "AbsMagnet m4 1 1 / s 0.1 0.9 ;",
                             "LineSnake e1 1 1 8x1 / * m1 m2 ;", "LineSnake e2 1 1 8x1 / * m2 m3 ;",
                             "LineSnake e3 1 1 8x1 / * m3 m4 ;", "LineSnake e4 1 1 8x1 / * m4 m1 ;",
                             "TrimSurf t 1 3 8x1 8x1 0 / 1 100 s { e1 e2 e3 e4 } ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, text, nullptr), nullptr) << text;
    Run("Select t");
    EXPECT_EQ(Run("CheckTrimesh"), "Command: CheckTrimesh\n0 faults detected.");
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("%ChkTrim.TXT"))));
    const std::string text = Run("DumpTrimesh");
    const QString dump = QDir(out).filePath(QStringLiteral("trimesh.txt"));
    EXPECT_EQ(text, "Command: DumpTrimesh\nFile saved: " + dump.toStdString());
    const QList<QByteArray> lines = ReadAll(dump).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    const int np = lines[0].split(' ').front().toInt();
    ASSERT_GT(np, 3);
    ASSERT_GT(lines.size(), np + 1);
    EXPECT_TRUE(lines[0].endsWith(" points"));
    for (int i = 1; i <= np; ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        ASSERT_EQ(f.size(), 9) << lines[i].constData();
        EXPECT_EQ(f[0].toInt(), i);
        // u v, the point on the face x = 4u, y = 2v, z = 0, and its normal.
        const double u = f[1].toDouble(), v = f[2].toDouble();
        EXPECT_TRUE(u >= 0.1 - 1e-3 && u <= 0.9 + 1e-3 && v >= 0.1 - 1e-3 && v <= 0.9 + 1e-3) << lines[i].constData();
        EXPECT_NEAR(f[3].toDouble(), 4 * u, 2e-3) << lines[i].constData();
        EXPECT_NEAR(f[4].toDouble(), 2 * v, 2e-3) << lines[i].constData();
        EXPECT_EQ(f[5].toDouble(), 0.0);
        EXPECT_EQ(std::fabs(f[8].toDouble()), 1.0) << lines[i].constData();
    }
    const int nt = lines[np + 1].split(' ').front().toInt();
    EXPECT_TRUE(lines[np + 1].endsWith(" triangles"));
    ASSERT_GT(nt, 1);
    for (int i = 0; i < nt; ++i) {
        const QList<QByteArray> f = lines[np + 2 + i].simplified().split(' ');
        ASSERT_EQ(f.size(), 4);
        for (int k = 1; k < 4; ++k) {
            EXPECT_GE(f[k].toInt(), 1);
            EXPECT_LE(f[k].toInt(), np);
        }
    }
}

TEST_F(TriMeshVerbs, NodeParametersAndTheOlderFileRewritten)
{
    EXPECT_EQ(Run("TestNodeParameters 2 1"),
              "Command: TestNodeParameters 2 1\nFile saved: " +
                  QDir(out).filePath(QStringLiteral("%NodeParams.txt")).toStdString() + "\n");
    const QByteArray params = ReadAll(QDir(out).filePath(QStringLiteral("%NodeParams.txt")));
    EXPECT_TRUE(params.startsWith("NU = 2  NV = 1\n inode     u       v\n")) << params.constData();
    // 2 b (a + 1) = 6 nodes.
    EXPECT_NE(params.indexOf("\n   6 "), -1) << params.constData();
    EXPECT_EQ(params.indexOf("\n   7 "), -1) << params.constData();

    const QByteArray old = "Vesmar 1.34 \nBeginModel;\n\nTriMesh tm 3 1 0 * / 0 \n  p1 p2 p3\n  { 1 2 3 } ;\n"
                           "AbsPoint p1 12 1 / 0 0 0 ;\nEndModel;\n// a note after the end\n";
    const QString file = QDir(out).filePath(QStringLiteral("old.vz2"));
    ASSERT_TRUE(WriteAll(file, old));
    EXPECT_EQ(Run("FixTrimeshVZ2 old.vz2"), "Command: FixTrimeshVZ2 old.vz2\nFile converted: " + file.toStdString());
    EXPECT_EQ(ReadAll(file).toStdString(),
              "Vesmar 1.34 \nBeginModel;\n\nTriMesh tm 3 1 0 * / 0 0 \n  p1 p2 p3\n{ 1 2 3 }  { 0 } ;\n"
              "AbsPoint p1 12 1 / 0 0 0 ;\nEndModel;\n// a note after the end\n");
    EXPECT_EQ(ReadAll(file + QStringLiteral(".bak")), old);
    // A mesh record on one line ends there: it gets both changes, and the
    // records after it are copied as they stand.
    const QByteArray oneLine = "Vesmar 1.34 \nBeginModel;\nTriMesh tm 3 1 0 * / 0 p1 p2 p3 { 1 2 3 } ;\n"
                               "AbsPoint p1 12 1 / 0 0 0 ;\nEndModel;\n";
    ASSERT_TRUE(WriteAll(file, oneLine));
    EXPECT_EQ(Run("FixTrimeshVZ2 old.vz2"), "Command: FixTrimeshVZ2 old.vz2\nFile converted: " + file.toStdString());
    EXPECT_EQ(ReadAll(file).toStdString(), "Vesmar 1.34 \nBeginModel;\nTriMesh tm 3 1 0 * / 0 0 p1 p2 p3 { 1 2 3 }  { 0 } ;\n"
                                           "AbsPoint p1 12 1 / 0 0 0 ;\nEndModel;\n");
    EXPECT_EQ(Run("FixTrimeshVZ2"), "Command: FixTrimeshVZ2\nA filename must be specified.");
    // A drape file that is not there is named; one without objects is
    // refused by the kernel and nothing changes.
    EXPECT_EQ(Run("Drape nofile"), "Can't open file: " + QDir(out).filePath("nofile.TXT").toStdString());
    ASSERT_TRUE(WriteAll(QDir(out).filePath(QStringLiteral("empty.txt")), "a drape\n\n\n"));
    const std::string refused = Run("Drape empty.txt 0");
    EXPECT_EQ(refused, "The drape file names no object.\n");
    EXPECT_EQ(Run("FixTrimeshVZ2 missing"),
              "Command: FixTrimeshVZ2 missing\nCan't open file: " + QDir(out).filePath("missing.VZ2").toStdString());
}

TEST_F(TriMeshVerbs, SelectionsThatDoNotFit)
{
    struct Case {
        const char *select, *line, *reported;
    };
    const Case cases[] = {
        {"", "MakeTriMesh", "\nerr = 0"},
        {"a b c s", "MakeTriMesh", "\nerr = 0\nRequires selection of:\n(1) 1 surface (and optionally 1 frame), or\n(2) "
                                    "a set of lines forming a trianglation."},
        {"a", "MakeTriMesh", "\nerr = 0\nRequires selection of:\n(1) 1 surface (and optionally 1 frame), or\n(2) "
                              "a set of lines forming a trianglation."},
        {"", "ConvertTriMesh", "\nOne or more TriMesh or LtTriMesh objects must be selected."},
        {"a s", "ConvertTriMesh", "\nOne or more TriMesh or LtTriMesh objects must be selected."},
        {"a", "CheckTrimesh", "\nRequires 1 TrimSurf or TriMesh selected."},
        {"a b", "CheckTrimesh", "<none>"},
        {"s", "ReorderTriMesh", "\nOne TriMesh must be selected."},
        {"a b", "DumpTrimesh", ""},
        {"a", "TriMeshNormals", "<none>"},
        {"a", "TriMeshOrder", "\nMust have a LtTriMesh object selected."},
        {"s a b", "ShortestPath", "\nA trimesh and 2 points must be selected."},
        {"a", "TriMeshShoot", "\nA TMMagnet must be selected."},
        {"a b", "TriMeshSnap", "\nTwo TMMagnets must be selected (on the same TriMesh)."},
        {"s a", "TriMeshClosestPt", "\nOne point and one Trimesh must be selected (in that order)."},
        {"", "Drape", "<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.select) + " / " + c.line);
        Run(std::string("Select ") + c.select);
        const std::string text = Run(c.line);
        EXPECT_EQ(result, 0);
        const std::string expected = std::string(c.reported) == "<none>" ? c.reported : "Command: " + std::string(c.line) + c.reported;
        EXPECT_EQ(text, expected);
    }
}

} // namespace
