// The conforming verbs, called as the interpreter calls them, on a small
// model of our own: surfaces conformed to a target, to measured points (with
// the control file ~WFConformFile writes) and to measurements; the rms
// distance of two surfaces; flattened pieces against their rectangle
// patterns, and a pattern fitted to its piece; the flattening test files;
// and the texts of the faults.
#include "support/verb_call_c.h"

#include "app/command_files.h"
#include "app/corview_app.h"
#include "support/fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTextStream>

#include <array>
#include <cmath>

namespace {

enum { kSurfDist = 108, kConform = 110, kTestFlatten = 116, kWFConformFile = 133, kComparePatternPiece = 200,
       kComparePattern = 201 };

// Target plane T at z = 0.3 and a moving plane M at z = 0 (corners m00 ..
// m11) over [0, 2] x [0, 1]; points on T; a measured pair of points; a
// generalized cylinder C (developable) and a dome D (doubly curved) over
// [0, 2] x [0, 1].
const char *kModel =
    "Vesmar 1.34 \nUnits: m kg\nPlaces: 4\nLayers: FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF "
    "FFFFFFFF\nAttribute: KXKListCount INTEGER  SYSTEM\nAttribute: KXKListSize0 INTEGER  SYSTEM\n"
    "Attribute: MeasurementType INTEGER\nBeginModel;\n"
    "AbsPoint t00 1 1 / 0 0 0.3 ;\nAbsPoint t10 1 1 / 2 0 0.3 ;\nAbsPoint t01 1 1 / 0 1 0.3 ;\n"
    "AbsPoint t11 1 1 / 2 1 0.3 ;\n"
    "BSurf T 1 1 8x1 8x1 0\n A:KXKListCount(1)\n A:KXKListSize0(4) / 1 1 2\n { t00 t10 t01 t11 } ;\n"
    "AbsPoint m00 1 1 / 0 0 0 ;\nAbsPoint m10 1 1 / 2 0 0 ;\nAbsPoint m01 1 1 / 0 1 0 ;\nAbsPoint m11 1 1 / 2 1 0 ;\n"
    "BSurf M 1 1 8x1 8x1 0\n A:KXKListCount(1)\n A:KXKListSize0(4) / 1 1 2\n { m00 m10 m01 m11 } ;\n"
    "AbsPoint s1 1 1 / 0.5 0.5 0.3 ;\nAbsPoint s2 1 1 / 1.5 0.5 0.3 ;\nAbsPoint s3 1 1 / 1 0.2 0.3 ;\n"
    "AbsPoint s4 1 1 / 1 0.8 0.3 ;\nAbsPoint s5 1 1 / 0.2 0.9 0.3 ;\n"
    "ObjectList PTS / { s1 s2 s3 s4 s5 } ;\n"
    "AbsPoint qa 1 1 / 0 0 5 ;\nAbsPoint qb 1 1 / 1 0 5 ;\n"
    "ObjectList DIST\n A:MeasurementType(1) / { qa qb } ;\n"
    "AbsPoint c00 1 1 / 0 0 0 ;\nAbsPoint c10 1 1 / 1 0.8 0 ;\nAbsPoint c20 1 1 / 2 0 0 ;\n"
    "AbsPoint c01 1 1 / 0 0 1 ;\nAbsPoint c11 1 1 / 1 0.8 1 ;\nAbsPoint c21 1 1 / 2 0 1 ;\n"
    "BSurf C 1 1 8x1 4x1 0\n A:KXKListCount(1)\n A:KXKListSize0(6) / 2 1 3\n { c00 c10 c20 c01 c11 c21 } ;\n"
    "AbsPoint d00 1 1 / 0 0 0 ;\nAbsPoint d10 1 1 / 1 0 0.3 ;\nAbsPoint d20 1 1 / 2 0 0 ;\n"
    "AbsPoint d01 1 1 / 0 0.5 0.3 ;\nAbsPoint d11 1 1 / 1 0.5 0.9 ;\nAbsPoint d21 1 1 / 2 0.5 0.3 ;\n"
    "AbsPoint d02 1 1 / 0 1 0 ;\nAbsPoint d12 1 1 / 1 1 0.3 ;\nAbsPoint d22 1 1 / 2 1 0 ;\n"
    "BSurf D 1 1 8x1 8x1 0\n A:KXKListCount(1)\n A:KXKListSize0(9) / 2 2 3\n"
    " { d00 d10 d20 d01 d11 d21 d02 d12 d22 } ;\n"
    "EndModel;\n";

class ConformVerbsTest : public VerbDocFixture {
protected:
    void SetUp() override { OpenText("conform.vz2", kModel); }
    VerbRun Run(int verb, const char *name, const QString &line)
    {
        return CallVerb(ConformingVerbs(), interp, doc, verb, QString::fromLatin1(name), line);
    }
    void Write(const char *name, const char *text)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString ReadText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    double Real(const char *name, int n)
    {
        double v = 0.0;
        kx_GetObjectReal(Obj(name), n, &v);
        return v;
    }
    // A mesh of the surface and a rectangle pattern (frame at the origin,
    // sides w by h in the given order of corners).
    void PieceAndPattern(const char *surface, const char *mesh, double w, double h, const char *pattern)
    {
        kx_OBJ m = nullptr;
        ASSERT_EQ(kx_MakeTriMeshObjectFromSurface(Obj(surface), 1, mesh, 3, 1, 0, 0, 0, kx_DEFAULTOBJECT, "N", 14, 8,
                                                  4, 0, &m),
                  0);
        ASSERT_EQ(kx_ForceValidTable(m), 1);
        const std::string p(pattern);
        char text[512];
        std::snprintf(text, sizeof text,
                      "AbsPoint %sO 1 1 / 0 0 0 ;\nAbsPoint %sA 1 1 / %.9f 0 0 ;\nAbsPoint %sB 1 1 / %.9f %.9f 0 ;\n"
                      "AbsPoint %sC 1 1 / 0 %.9f 0 ;\n",
                      pattern, pattern, w, pattern, w, h, pattern, h);
        for (const QString &rec : QString::fromLatin1(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            ASSERT_NE(kx_CreateObjectFromSyntax(model, rec.toLatin1().constData(), nullptr), nullptr) << rec.toStdString();
        const char *ends[5] = {"O", "A", "B", "C", "O"};
        std::string list = "ObjectList " + p + " / { " + p + "O";
        for (int k = 0; k < 4; ++k) {
            const std::string line = "Line " + p + "L" + std::to_string(k) + " 4 1 8x1 / * " + p + ends[k] + " " + p +
                                     ends[k + 1] + " ;";
            kx_OBJ l = kx_CreateObjectFromSyntax(model, line.c_str(), nullptr);
            ASSERT_NE(l, nullptr) << line;
            kx_SetObjectUnitWt(l, 1.0); // each side weighs alike in the comparison
            list += " " + p + "L" + std::to_string(k);
        }
        list += " } ;";
        ASSERT_NE(kx_CreateObjectFromSyntax(model, list.c_str(), nullptr), nullptr) << list;
    }
    // Length of the polygon through the mesh's nodes at z = 0 and y >= 0
    // ordered by x: the flat width of the cylinder piece.
    double BottomLength(const char *mesh)
    {
        const TriMeshData *d = kx_GetTriMeshData(Obj(mesh));
        std::vector<std::pair<double, double>> pts;
        for (int k = 1; k <= d->nnodes; ++k)
            if (std::fabs(kx::A2(&d->xyz, k, 2)) < 1e-9)
                pts.emplace_back(kx::A2(&d->xyz, k, 0), kx::A2(&d->xyz, k, 1));
        std::sort(pts.begin(), pts.end());
        double s = 0;
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            s += std::hypot(pts[i + 1].first - pts[i].first, pts[i + 1].second - pts[i].second);
        return s;
    }
    static double Number(const QString &text, const QString &label)
    {
        const int at = text.indexOf(label);
        return at < 0 ? -1.0 : text.mid(at + label.size()).trimmed().section(QLatin1Char(' '), 0, 0).toDouble();
    }
};

TEST_F(ConformVerbsTest, ConformSurfaceToTargetAndItsTexts)
{
    Write("pair.txt", "plane to plane\n\nm00 3 0.1\nm10 3 0.1\nm01 3 0.1\nm11 3 0.1\n\nM T\n");
    VerbRun r = Run(kConform, "Conform", QStringLiteral("~Conform pair 0 2 0"));
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Conformance completed.\n"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("for kind = 0 and conformance method = 2 \nEvaluation time: ")));
    EXPECT_TRUE(r.reported);
    for (const char *p : {"m00", "m10", "m01", "m11"})
        EXPECT_NEAR(Real(p, 2), 0.3, 2e-3) << p;

    // ~SurfDist of the two planes now: near zero; its parameter checks.
    Select({"M", "T"});
    r = Run(kSurfDist, "SurfDist", QStringLiteral("~SurfDist 1 4 4"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral(" Bounding-box distance: "))) << r.message.toStdString();
    EXPECT_LT(Number(r.message, QStringLiteral("Surface-surface distance:")), 2e-3);
    r = Run(kSurfDist, "SurfDist", QStringLiteral("~SurfDist 2"));
    EXPECT_TRUE(r.reportedText.contains(QStringLiteral("Parameter 1 is invalid."))) << r.reportedText.toStdString();
    EXPECT_FALSE(r.message.contains(QStringLiteral("distance")));
    r = Run(kSurfDist, "SurfDist", QStringLiteral("~SurfDist 1 0"));
    EXPECT_TRUE(r.reportedText.contains(QStringLiteral("Parameter 2 is invalid.")));
    // One division each way is the least mesh allowed.
    r = Run(kSurfDist, "SurfDist", QStringLiteral("~SurfDist 1 1 1"));
    EXPECT_FALSE(r.reportedText.contains(QStringLiteral("invalid"))) << r.reportedText.toStdString();
    EXPECT_GE(Number(r.message, QStringLiteral("Surface-surface distance:")), 0.0) << r.message.toStdString();

    r = Run(kConform, "Conform", QStringLiteral("~Conform nothere"));
    EXPECT_EQ(r.message, QStringLiteral("Can't open file: ") + Path("nothere.TXT"));
    // A FIFO named as the control file is refused at once, like a missing
    // file (an open that waited for a writer would never return: the child
    // running the verb is ended by its alarm then).
    const QString fifo = Path("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        const VerbRun f = Run(kConform, "Conform", QStringLiteral("~Conform pipe.txt 0 2 0"));
        _exit(f.message == QStringLiteral("Can't open file: ") + fifo ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    Write("bad.txt", "h\n\nnobody 3\n\nM T\n");
    r = Run(kConform, "Conform", QStringLiteral("~Conform bad.txt 0 2 0"));
    EXPECT_EQ(r.message, QStringLiteral("No such object in model.\n"));
    // A wrong class for a pair member.
    Write("class.txt", "h\n\nm00 3\n\nM PTS\n");
    r = Run(kConform, "Conform", QStringLiteral("~Conform class.txt 0 2 0"));
    EXPECT_EQ(r.message, QStringLiteral("Object is in wrong class for clearance.\n"));
}

// ~WFConformFile writes the control file (each control point driven along
// the surface normal); ~Conform kind 1 then brings M onto the points.
TEST_F(ConformVerbsTest, WireframeConformFromTheFileItWrites)
{
    Select({"M", "PTS", "m00", "m10", "m01", "m11"});
    VerbRun r = Run(kWFConformFile, "WFConformFile", QStringLiteral("~WFConformFile wf.txt 1"));
    EXPECT_EQ(r.message, QStringLiteral("File saved: ") + Path("wf.txt"));
    const QStringList lines = ReadText(Path("wf.txt")).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 8);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("WFConform control file  ")));
    EXPECT_EQ(lines[1], QStringLiteral("Model file: CONFORM"));
    EXPECT_EQ(lines[2], QString());
    for (int k = 3; k < 7; ++k)
        EXPECT_TRUE(lines[k].endsWith(QStringLiteral(" -3   0.000   0.000   1.000")) ||
                    lines[k].endsWith(QStringLiteral(" -3  -0.000  -0.000  -1.000")) ||
                    lines[k].endsWith(QStringLiteral(" -3   0.000   0.000  -1.000")))
            << lines[k].toStdString();
    EXPECT_EQ(lines[7], QString());
    EXPECT_EQ(lines[8], QStringLiteral("M PTS 1"));

    r = Run(kConform, "Conform", QStringLiteral("~Conform wf.txt 1 2 0"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Conformance completed.\n"))) << r.message.toStdString();
    for (const char *p : {"m00", "m10", "m01", "m11"})
        EXPECT_NEAR(Real(p, 2), 0.3, 3e-3) << p;

    Select({"M", "PTS"});
    r = Run(kWFConformFile, "WFConformFile", QStringLiteral("~WFConformFile wf2.txt"));
    EXPECT_EQ(r.message, QStringLiteral("Must have 1 surface, 1 Wireframe or ObjectList,\nand 1 or more control "
                                        "points selected."));
    r = Run(kWFConformFile, "WFConformFile", QStringLiteral("~WFConformFile"));
    EXPECT_EQ(r.message, QStringLiteral("Filename is required."));
}

TEST_F(ConformVerbsTest, MeasurementsReachTheirTargets)
{
    Write("m.txt", "h\n\nqb 1 0.5\n\nDIST 2.5\n");
    const VerbRun r = Run(kConform, "Conform", QStringLiteral("~Conform m.txt 3 4 0"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Conformance completed.\n"))) << r.message.toStdString();
    EXPECT_NEAR(Real("qb", 0), 2.5, 2e-5);
    Write("m2.txt", "h\n\nqb 1\n\nqa 2.5\n");
    EXPECT_EQ(Run(kConform, "Conform", QStringLiteral("~Conform m2.txt 3 4 0")).message,
              QStringLiteral("Object is in wrong class for clearance.\nqa is not an ObjectList."));
}

// A developable piece against its rectangle: distance and strain near zero;
// a doubly curved piece reports strain.
TEST_F(ConformVerbsTest, FlattenedPiecesAgainstTheirPatterns)
{
    PieceAndPattern("C", "CM", 1.0, 1.0, "P");
    const double w = BottomLength("CM");
    // Rebuild the pattern at the piece's true width.
    for (const char *c : {"PA", "PB"}) {
        kx_SetObjectReal(Obj(c), 0, w);
        kx_InvalidateObjectAndDependencies(Obj(c));
    }
    Select({"CM", "P"});
    VerbRun r = Run(kComparePatternPiece, "ComparePatternPiece", QStringLiteral("~ComparePatternPiece 0 0 0 100 0"));
    ASSERT_TRUE(r.message.contains(QStringLiteral("RMS dist = "))) << r.message.toStdString();
    double dist = Number(r.message, QStringLiteral("RMS dist ="));
    double strain = Number(r.message, QStringLiteral("RMS strain ="));
    // The boundary may start at another corner: try the other alignments.
    for (int a = 1; a < 4 && dist > 1e-3; ++a) {
        r = Run(kComparePatternPiece, "ComparePatternPiece",
                QStringLiteral("~ComparePatternPiece 0 %1 %1 100 0").arg(a));
        dist = std::min(dist, Number(r.message, QStringLiteral("RMS dist =")));
    }
    EXPECT_LT(dist, 2e-3) << r.message.toStdString();
    EXPECT_EQ(strain, 0.0);

    PieceAndPattern("D", "DM", 2.0, 1.0, "Q");
    Select({"DM", "Q"});
    r = Run(kComparePatternPiece, "ComparePatternPiece", QStringLiteral("~ComparePatternPiece"));
    EXPECT_GT(Number(r.message, QStringLiteral("RMS strain =")), 0.0) << r.message.toStdString();
    EXPECT_GT(Number(r.message, QStringLiteral("MaxAbsStrain =")), 0.005) << r.message.toStdString();

    Select({"P", "CM"});
    r = Run(kComparePatternPiece, "ComparePatternPiece", QStringLiteral("~ComparePatternPiece"));
    EXPECT_TRUE(r.message.endsWith(QStringLiteral("\nOne Trimesh and one ObjectList must be selected (in that order).")));

    // The set comparison writes the control points of the aligned shape.
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "ObjectList PIECES / { CM } ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "ObjectList PATTERNS / { P } ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "ObjectList TWO / { P Q } ;", nullptr), nullptr);
    Select({"PIECES", "PATTERNS"});
    r = Run(kComparePattern, "ComparePattern", QStringLiteral("~ComparePattern 0 0 0"));
    EXPECT_TRUE(r.message.contains(QStringLiteral("\nObjective = "))) << r.message.toStdString();
    const QStringList cp = ReadText(Path("cp.3da")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(cp.size(), 4);
    EXPECT_TRUE(cp[0].startsWith(QStringLiteral(" 0 ")));
    EXPECT_TRUE(cp[1].startsWith(QStringLiteral(" 3 ")));
    r = Run(kComparePattern, "ComparePattern", QStringLiteral("~ComparePattern 0 0"));
    EXPECT_TRUE(r.message.endsWith(QStringLiteral("3 * M parameters are required,\n where M = size of either "
                                                  "ObjectList.")));
    Select({"PIECES", "TWO"});
    r = Run(kComparePattern, "ComparePattern", QStringLiteral("~ComparePattern 0 0 0"));
    EXPECT_TRUE(r.message.endsWith(QStringLiteral("\nError = 6"))) << r.message.toStdString();

    // Conforming to patterns: the pattern's width moves to the piece's.
    for (const char *c : {"PA", "PB"}) {
        kx_SetObjectReal(Obj(c), 0, w * 0.9);
        kx_InvalidateObjectAndDependencies(Obj(c));
    }
    Write("pat.txt", "patterns\n\nPA 1 0.05\nPB 1 0.05\n\nPIECES PATTERNS x\n\n0 0 0\n");
    r = Run(kConform, "Conform", QStringLiteral("~Conform pat.txt 2 2 0"));
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Conformance completed.\n"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("\nMaxAbsStrain = ")));
    EXPECT_NEAR(Real("PA", 0), w, 5e-3);
    EXPECT_NEAR(Real("PB", 0), w, 5e-3);
}

// The same rectangle pattern drawn in a frame 30 degrees about z and off
// the origin at (3, -2, 1): the piece compares with it as with the one at
// the origin, and the aligned control points come back in that frame, each
// the rotated and moved image of the origin pattern's (x, y) -> (3 + x c -
// y s, -2 + x s + y c, 1) with c = cos 30, s = sin 30.
TEST_F(ConformVerbsTest, PatternInATurnedFrameOffTheOrigin)
{
    PieceAndPattern("C", "CM", 1.0, 1.0, "P");
    const double w = BottomLength("CM");
    for (const char *c : {"PA", "PB"}) {
        kx_SetObjectReal(Obj(c), 0, w);
        kx_InvalidateObjectAndDependencies(Obj(c));
    }
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const auto place = [&](double x, double y) {
        return std::array<double, 3>{3 + x * c30 - y * s30, -2 + x * s30 + y * c30, 1};
    };
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "AbsPoint RQ 1 1 / 3 -2 1 ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "RPYFrame RF 1 1 / 0 RQ * 0 0 30 ;", nullptr), nullptr);
    {
        double origin[3], axes[9], unit[3] = {1, 0, 0}, out[3];
        ASSERT_TRUE(kx_EvalFrame(Obj("RF"), origin, axes));
        kx_FrameToWorld(unit, axes, origin, out);
        ASSERT_NEAR(out[0], 3 + c30, 1e-9) << "the frame is turned 30 degrees about z";
        ASSERT_NEAR(out[1], -2 + s30, 1e-9);
    }
    const double corner[4][2] = {{0, 0}, {w, 0}, {w, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        const auto p = place(corner[k][0], corner[k][1]);
        const QByteArray rec = QString::asprintf("AbsPoint R%d 1 1 / %.12f %.12f %.12f ;", k, p[0], p[1], p[2]).toLatin1();
        ASSERT_NE(kx_CreateObjectFromSyntax(model, rec.constData(), nullptr), nullptr);
    }
    std::string list = "ObjectList R / { RF";
    for (int k = 0; k < 4; ++k) {
        const std::string line =
            "Line RL" + std::to_string(k) + " 4 1 8x1 / * R" + std::to_string(k) + " R" + std::to_string((k + 1) % 4) + " ;";
        kx_OBJ l = kx_CreateObjectFromSyntax(model, line.c_str(), nullptr);
        ASSERT_NE(l, nullptr) << line;
        kx_SetObjectUnitWt(l, 1.0);
        list += " RL" + std::to_string(k);
    }
    ASSERT_NE(kx_CreateObjectFromSyntax(model, (list + " } ;").c_str(), nullptr), nullptr);

    Select({"CM", "P"});
    const QString atOrigin = Run(kComparePatternPiece, "ComparePatternPiece", QStringLiteral("~ComparePatternPiece")).message;
    Select({"CM", "R"});
    const QString turned = Run(kComparePatternPiece, "ComparePatternPiece", QStringLiteral("~ComparePatternPiece")).message;
    ASSERT_TRUE(atOrigin.contains(QStringLiteral("RMS dist = "))) << atOrigin.toStdString();
    EXPECT_NEAR(Number(turned, QStringLiteral("RMS dist =")), Number(atOrigin, QStringLiteral("RMS dist =")), 1e-4)
        << turned.toStdString();
    EXPECT_NEAR(Number(turned, QStringLiteral("RMS strain =")), Number(atOrigin, QStringLiteral("RMS strain =")), 1e-4)
        << turned.toStdString();

    ASSERT_NE(kx_CreateObjectFromSyntax(model, "ObjectList PIECES / { CM } ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "ObjectList PATTERNS / { P } ;", nullptr), nullptr);
    ASSERT_NE(kx_CreateObjectFromSyntax(model, "ObjectList TURNED / { R } ;", nullptr), nullptr);
    const auto points = [&](const char *patterns) {
        Select({"PIECES", patterns});
        Run(kComparePattern, "ComparePattern", QStringLiteral("~ComparePattern 0 0 0"));
        std::vector<std::array<double, 3>> out;
        for (const QString &line : ReadText(Path("cp.3da")).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.simplified().split(QLatin1Char(' '));
            if (f.size() == 4) out.push_back({f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
        }
        return out;
    };
    const auto flat = points("PATTERNS");
    const auto moved = points("TURNED");
    ASSERT_GT(flat.size(), 4u);
    ASSERT_EQ(moved.size(), flat.size());
    for (size_t k = 0; k < flat.size(); ++k) {
        EXPECT_NEAR(flat[k][2], 0, 1e-3) << k;
        const auto want = place(flat[k][0], flat[k][1]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(moved[k][i], want[size_t(i)], 2e-3) << k << " " << i;
    }
}

TEST_F(ConformVerbsTest, TestFlattenWritesItsGrids)
{
    Select({"C"});
    const VerbRun r = Run(kTestFlatten, "TestFlatten", QStringLiteral("~TestFlatten"));
    EXPECT_EQ(r.message, QStringLiteral("Files saved:\n %flat.txt\n%flat.pat"));
    const QStringList pat = ReadText(Path("%flat.pat")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(pat.size(), 5 * 5); // nu and nv default to 2: 5 x 5 points
    EXPECT_TRUE(pat[0].startsWith(QStringLiteral(" 0 ")));
    EXPECT_TRUE(pat[1].startsWith(QStringLiteral("11 ")));
    const QString txt = ReadText(Path("%flat.txt"));
    EXPECT_TRUE(txt.contains(QStringLiteral(" 4 x 4\nX:\n"))) << txt.left(80).toStdString();
    EXPECT_TRUE(txt.contains(QStringLiteral("\nphi:\n")));
}

// WFCurveFit (58): a BCurve of the given count at most through each wire's
// points, added with its control points; nothing is reported.
TEST_F(ConformVerbsTest, WireframeCurveFit)
{
    Write("wires.3da", "0 0 0 0\n1 1 0.5 0\n1 2 0.8 0\n1 3 0.9 0\n1 4 1 0\n1 5 1 0\n0 0 0 2\n1 5 0 2\n");
    SDAI ints{0, nullptr};
    SDARS sr{0, 0, 0, nullptr};
    SDAS strings{0, nullptr};
    kx_AppendSuppToSDARS(&sr, kx_DEFAULTOBJECT);
    kx_OBJ wf = kx_ObjectConstruct(model, "WF", kx_GetTypeNo("WireFrame"), 1, 1, 0, 0.0, nullptr, 0, &ints, &sr,
                                   &strings, nullptr);
    ASSERT_NE(wf, nullptr);
    ASSERT_EQ(kx_SetObjectStr(wf, 0, Path("wires.3da").toLocal8Bit().constData()), 0);
    kx_InvalidateObjectAndDependencies(wf);
    const int curves = kx_NObjectsOfType(model, KX_TYPE_BCURVE), points = kx_NObjectsOfType(model, KX_TYPE_ABSPOINT);
    Select({"WF"});
    const VerbRun r = CallVerb(FittingVerbs(), interp, doc, 58, QStringLiteral("WFCurveFit"), QStringLiteral("WFCurveFit 3"));
    EXPECT_EQ(r.result, 0);
    EXPECT_FALSE(r.reported);
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_BCURVE), curves + 2);
    // Five spans: ceil(4) = 4, at most 3; one span: 2.
    EXPECT_EQ(kx_NObjectsOfType(model, KX_TYPE_ABSPOINT), points + 3 + 2);
}

} // namespace

// The conforming verbs as a command file gives them (no "~" typed): the
// surface conformed to its target, their distance, the control file of a
// point-set conform and the flattening test of the cylinder piece, each
// line without an error in the run's report.
class ConformCommandFile : public CorviewFixture {};

TEST_F(ConformCommandFile, ConformingVerbsRunFromACommandFile)
{
    StartApp();
    const QString out = Path(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString path = Path(QStringLiteral("conform.vz2"));
    ASSERT_TRUE(WriteAll(path, kModel));
    CVzfDoc *doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    CommandInterpreter interp;
    interp.SetCommandPath(out);
    ASSERT_TRUE(WriteAll(QDir(out).filePath(QStringLiteral("pair.txt")),
                         "plane to plane\n\nm00 3 0.1\nm10 3 0.1\nm01 3 0.1\nm11 3 0.1\n\nM T\n"));
    const QString file = Path(QStringLiteral("conform.txt"));
    ASSERT_TRUE(WriteAll(file, "Conform pair.txt 0 2 0\nSelect M T\nSurfDist 1 4 4\n"
                               "Select M PTS m00 m10 m01 m11\nWFConformFile wf.txt 1\nSelect C\nTestFlatten\n"));
    EXPECT_EQ(RunCommandFile(interp, {QStringLiteral("/m"), file}, out), 7);
    const QByteArray report = ReadAll(QDir(out).filePath(QString::fromLatin1(kCommandReportFile)));
    EXPECT_FALSE(report.contains("Error")) << report.constData();
    kx_MODEL model = doc->Model();
    for (const char *p : {"m00", "m10", "m01", "m11"}) {
        double z = 0.0;
        kx_GetObjectReal(kx_GetObjectFromName(model, p), 2, &z);
        EXPECT_NEAR(z, 0.3, 2e-3) << p;
    }
    const QByteArray control = ReadAll(QDir(out).filePath(QStringLiteral("wf.txt")));
    EXPECT_TRUE(control.startsWith("WFConform control file  ")) << control.constData();
    EXPECT_TRUE(control.contains("\nM PTS 1"));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("%flat.pat"))));
}
