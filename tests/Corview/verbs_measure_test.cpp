// The measurement verbs and the table-chain dump as command files meet
// them: each line runs through the interpreter on a small model of exact
// shapes (a sphere of eight rational octants, a quarter cylinder, a box of
// six plane faces, a block solid), and the numbers in the message are
// checked against the closed forms; the refusals are a table of
// selections and the texts they give.
#include "app/command_files.h"
#include "app/corview_app.h"
#include "document/doc_template.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"

#include "support/fixture.h"

#include <kxkernel/iges.h>
#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QFile>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Arg {
    bool isObj;
    double value;
    kx_OBJ obj;
    Arg(double v) : isObj(false), value(v), obj(nullptr) {}
    Arg(kx_OBJ o) : isObj(true), value(0), obj(o) {}
};

class MeasureVerbs : public CorviewFixture {
protected:
    void SetUp() override
    {
        CorviewFixture::SetUp();
        StartApp();
        out = Path(QStringLiteral("out"));
        QDir().mkpath(out);
        const QString path = Path(QStringLiteral("m.vz2"));
        ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
                                   "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint a2 12 1 / 0 0 0 ;\n"
                                   "AbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                                   "AbsPoint q 12 1 / 1 2 2 ;\nAbsPoint h 12 1 / 5 0 0 ;\n"
                                   "AbsPoint k 12 1 / 15 0 0 ;\n"
                                   "Line ln 10 1 8x1 / * a b ;\nLine ln2 10 1 8x1 / * h k ;\n"
                                   "BCurve pl 10 1 8x1 / * 1 { a b c } ;\nBCurve pl2 10 1 8x1 / * 1 { a b c } ;\n"
                                   "EndModel;\n"));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        model = doc->Model();
        interp.SetCommandPath(out);
    }

    kx_OBJ Build(const char *name, const char *type, const std::vector<Arg> &args, std::vector<int32_t> ints = {},
                 std::vector<int32_t> sizes = {})
    {
        SDAI si{0, nullptr};
        for (int32_t v : ints)
            kx_AppendToSDAI(&si, v);
        SDARS sr{0, 0, 0, nullptr};
        for (const Arg &a : args) {
            if (a.isObj)
                kx_AppendSuppToSDARS(&sr, a.obj);
            else
                kx_AppendRealToSDARS(&sr, a.value);
        }
        SDAS ss{0, nullptr};
        int32_t *sz = nullptr;
        if (!sizes.empty()) {
            sz = static_cast<int32_t *>(std::malloc(sizes.size() * sizeof(int32_t)));
            std::memcpy(sz, sizes.data(), sizes.size() * sizeof(int32_t));
        }
        kx_OBJ o = kx_ObjectConstruct(model, name, kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss, sz);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    kx_OBJ Point(double x, double y, double z)
    {
        const std::string n = "P" + std::to_string(counter++);
        return Build(n.c_str(), "AbsPoint", {x, y, z});
    }
    // A rational biquadratic (or quadratic by linear) surface.
    kx_OBJ Nurb(const char *name, const std::vector<std::array<double, 3>> &pts, const std::vector<double> &w, int ncu,
                int du, int dv)
    {
        std::vector<Arg> args = {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT};
        for (size_t i = 0; i < pts.size(); ++i) {
            args.emplace_back(Point(pts[i][0], pts[i][1], pts[i][2]));
            args.emplace_back(w[i]);
        }
        return Build(name, "NURBSurf", args, {16, 1, 16, 1, 0, du, dv, ncu}, {int32_t(pts.size())});
    }
    // The octant of the sphere of radius r in the signs (sx, sy, sz),
    // oriented outward.
    kx_OBJ Octant(const char *name, double r, double sx, double sy, double sz)
    {
        const double h = std::sqrt(0.5);
        const double mr[3] = {r, r, 0}, mz[3] = {0, r, r}, mw[3] = {1, h, 1};
        const double rc[3] = {1, 1, 0}, rs[3] = {0, 1, 1}, rw[3] = {1, h, 1};
        const bool flip = sx * sy * sz < 0;
        std::vector<std::array<double, 3>> pts;
        std::vector<double> w;
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) {
                const int i = flip ? 2 - k : k;
                pts.push_back({sx * mr[j] * rc[i], sy * mr[j] * rs[i], sz * mz[j]});
                w.push_back(mw[j] * rw[i]);
            }
        return Nurb(name, pts, w, 3, 2, 2);
    }
    // A bilinear face through four corners (rows: p00 p10, p01 p11).
    kx_OBJ Face(const char *name, std::array<double, 3> p00, std::array<double, 3> p10, std::array<double, 3> p01,
                std::array<double, 3> p11)
    {
        std::vector<Arg> args;
        for (const auto &p : {p00, p10, p01, p11})
            args.emplace_back(Point(p[0], p[1], p[2]));
        return Build(name, "BSurf", args, {4, 1, 4, 1, 0, 1, 1, 2}, {4});
    }
    kx_OBJ List(const char *name, const std::vector<kx_OBJ> &objects)
    {
        std::vector<Arg> args(objects.begin(), objects.end());
        return Build(name, "ObjectList", args, {}, {int32_t(objects.size())});
    }

    // Runs one line of a command file; the reported text after the line.
    std::string Run(const std::string &line, bool quiet = true)
    {
        QFile::remove(QDir(out).filePath(QStringLiteral("%cmdmsg.txt")));
        result = interp.ExecuteCommand(QString::fromLatin1(line.c_str()), quiet);
        const QByteArray all = ReadAll(QDir(out).filePath(QStringLiteral("%cmdmsg.txt")));
        if (all.isNull())
            return "<none>";
        const int nl = all.indexOf('\n');
        return nl < 0 ? std::string() : all.mid(nl + 1).toStdString();
    }
    // The value after a label in a text (NaN when missing).
    static double After(const std::string &text, const std::string &label)
    {
        const size_t at = text.find(label);
        return at == std::string::npos ? std::nan("") : std::atof(text.c_str() + at + label.size());
    }

    CVzfDoc *doc = nullptr;
    kx_MODEL model = nullptr;
    CommandInterpreter interp;
    QString out;
    int counter = 0;
    int result = -1;
};

TEST_F(MeasureVerbs, ClosestPointOnASphere)
{
    Octant("o1", 1, 1, 1, 1);
    Octant("o2", 1, -1, 1, 1);
    Run("Select q o2 o1");
    const std::string text = Run("ClosestPoint");
    EXPECT_EQ(result, 0);
    // q = (1, 2, 2) lies 3 from the centre: its foot is q / 3, 2 away.
    EXPECT_EQ(text.rfind("err= 0  surf= o1   u,v= ", 0), 0u) << text;
    double x = 0, y = 0, z = 0, d = 0;
    const size_t at = text.find("p1: ");
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "p1: %lf %lf %lf   d= %lf", &x, &y, &z, &d), 4) << text;
    // The kernel's search works to about a thousandth of the distance.
    EXPECT_NEAR(x, 1.0 / 3, 3e-3);
    EXPECT_NEAR(y, 2.0 / 3, 3e-3);
    EXPECT_NEAR(z, 2.0 / 3, 3e-3);
    EXPECT_NEAR(d, 2.0, 5e-3);
}

TEST_F(MeasureVerbs, CurvaturesOfASphereAndACylinderFromTheForms)
{
    kx_OBJ sphere = Octant("ball", 2, 1, 1, 1);
    const double w = std::sqrt(0.5);
    kx_OBJ cyl = Nurb("cyl", {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 3}, {2, 2, 3}, {0, 2, 3}}, {1, w, 1, 1, w, 1}, 3,
                      2, 1);
    Build("ms", "AbsMagnet", {sphere, 0.3, 0.4});
    Build("mc", "AbsMagnet", {cyl, 0.35, 0.6});
    struct Case {
        const char *magnet;
        double K, H; // |H|: the sign follows the orientation
    };
    for (const Case &c : {Case{"ms", 0.25, 0.5}, Case{"mc", 0.0, 0.25}}) {
        SCOPED_TRACE(c.magnet);
        Run(std::string("Select ") + c.magnet);
        const std::string text = Run("FundForms");
        EXPECT_EQ(text.rfind("Fundamental Forms for\n NURBSurf ", 0), 0u) << text;
        // An exact surface: its first derivatives are exact and the second
        // come from their differences, so K and H hold to the printed
        // places (second derivatives from the tables are off by 2e-3).
        EXPECT_NEAR(After(text, " K = "), c.K, 5e-4) << text;
        EXPECT_NEAR(std::fabs(After(text, " H = ")), c.H, 8e-4) << text;
        // The third form c = 2H b - K g of a sphere is g / R^2.
        if (c.K > 0) {
            EXPECT_NEAR(After(text, "c11 = "), After(text, "g11 = ") * c.K, 0.02 * After(text, "c11 = ")) << text;
        }
        for (const char *label : {"X   = ", "Xu  = ", "Xvv = ", "N   = ", "Nu  = ", "kappa1 = ", "sqrt(g) = "})
            EXPECT_NE(text.find(label), std::string::npos) << label;
    }
    // With a file name the message also goes to that file beside the
    // command path.
    const std::string text = Run("FundForms forms");
    EXPECT_EQ(ReadAll(QDir(out).filePath(QStringLiteral("forms.TXT"))).toStdString(), text);
    // ~SurfacePt: level 2 gives six lines, any other level but 1 three.
    Run("Select ms");
    std::string pt = Run("SurfacePt 2");
    EXPECT_NE(pt.find("\nxvv:  "), std::string::npos) << pt;
    pt = Run("SurfacePt 3");
    EXPECT_NE(pt.find("\nxv:  "), std::string::npos) << pt;
    EXPECT_EQ(pt.find("xuu"), std::string::npos) << pt;
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(pt.c_str() + pt.find("x:   "), "x:    %lf %lf %lf", &x, &y, &z), 3) << pt;
    // The point of the second-derivative evaluation comes from the grid.
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 2.0, 5e-3);
}

TEST_F(MeasureVerbs, DivergenceVolumesOfABoxAndASphere)
{
    std::vector<kx_OBJ> oct;
    for (int s = 0; s < 8; ++s) {
        const std::string n = "s" + std::to_string(s);
        oct.push_back(Octant(n.c_str(), 1, s & 1 ? -1 : 1, s & 2 ? -1 : 1, s & 4 ? -1 : 1));
    }
    List("ball", oct);
    // The box [0,2] x [0,3] x [0,1], each face oriented outward.
    List("box", {Face("f0", {0, 0, 0}, {0, 3, 0}, {2, 0, 0}, {2, 3, 0}),
                 Face("f1", {0, 0, 1}, {2, 0, 1}, {0, 3, 1}, {2, 3, 1}),
                 Face("f2", {0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {2, 0, 1}),
                 Face("f3", {0, 3, 0}, {0, 3, 1}, {2, 3, 0}, {2, 3, 1}),
                 Face("f4", {0, 0, 0}, {0, 0, 1}, {0, 3, 0}, {0, 3, 1}),
                 Face("f5", {2, 0, 0}, {2, 3, 0}, {2, 0, 1}, {2, 3, 1})});
    Run("Select box");
    std::string text = Run("GTVolumes");
    EXPECT_EQ(text, "Command: GTVolumes\nVolumeX:    6.000    +0.0%\nVolumeY:    6.000    +0.0%\nVolumeZ:    6.000    +0.0%\n");
    Run("Select ball");
    text = Run("GTVolumes");
    for (const char *label : {"VolumeX: ", "VolumeY: ", "VolumeZ: "})
        EXPECT_NEAR(std::fabs(After(text, label)), 4 * M_PI / 3, 1e-3) << text;
    // A list holding one open face: the volumes differ by more than half
    // their mean and are shown without percentages.
    List("open", {kx_GetObjectFromName(model, "f1")});
    Run("Select open");
    text = Run("GTVolumes 0.5");
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
}

TEST_F(MeasureVerbs, PlanarOnAPlaneAndACylinder)
{
    Face("flat", {0, 0, 2}, {3, 0, 2}, {0, 1, 2}, {3, 1, 2});
    const double w = std::sqrt(0.5);
    Nurb("cyl", {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 3}, {2, 2, 3}, {0, 2, 3}}, {1, w, 1, 1, w, 1}, 3, 2, 1);
    Run("Select flat");
    std::string text = Run("Planar");
    EXPECT_EQ(text.rfind("Command: Planar\nYES\npt:   ", 0), 0u) << text;
    double un[3] = {0, 0, 0};
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("un: "), "un: %lf %lf %lf", &un[0], &un[1], &un[2]), 3) << text;
    EXPECT_NEAR(std::fabs(un[2]), 1.0, 1e-9) << text;
    Run("Select cyl");
    EXPECT_EQ(Run("Planar"), "Command: Planar\nNO\n");
    // A loose tolerance makes the cylinder "planar".
    EXPECT_EQ(Run("Planar 5").rfind("Command: Planar 5\nYES\n", 0), 0u);
}

// GetPointsAt orders what it finds by the letters of the mask (points,
// magnets, beads, rings when none is given), keeps out letters the mask
// lacks and counts only the layers named.
TEST_F(MeasureVerbs, PointsAtALocationFollowTheMaskAndTheLayers)
{
    // A magnet at the origin on a tilted face, a bead at the origin on ln.
    const kx_OBJ face = Face("tf", {0, 0, 0}, {2, 0, 1}, {0, 2, -1}, {2, 2, 0});
    Build("mg", "AbsMagnet", {face, 0.0, 0.0});
    Build("bd", "AbsBead", {kx_GetObjectFromName(model, "ln"), 0.0});
    kx_SetObjectLayer(kx_GetObjectFromName(model, "a2"), 3);
    Run("Select a");
    const std::string all = Run("GetPointsAt");
    const size_t p = all.find("p a\n"), m = all.find("m mg\n"), e = all.find("e bd\n");
    ASSERT_NE(p, std::string::npos) << all;
    ASSERT_NE(m, std::string::npos) << all;
    ASSERT_NE(e, std::string::npos) << all;
    EXPECT_LT(p, m) << all;
    EXPECT_LT(m, e) << all;
    EXPECT_EQ(Run("GetPointsAt em"), "e bd\nm mg\n");
    EXPECT_EQ(Run("GetPointsAt * 3"), "p a2\n");
    EXPECT_EQ(Run("GetPointsAt e 3"), "");
}

// On a tilted plane the normal and the point are the plane's own, not a
// coordinate axis: the corners (0,0,0), (2,0,1), (0,2,-1), (2,2,0) lie on
// x - y - 2z = 0, whose unit normal is (1, -1, -2) / sqrt(6).
TEST_F(MeasureVerbs, PlanarOnATiltedPlane)
{
    Face("tilt", {0, 0, 0}, {2, 0, 1}, {0, 2, -1}, {2, 2, 0});
    Run("Select tilt");
    const std::string text = Run("Planar");
    ASSERT_EQ(text.rfind("Command: Planar\nYES\npt: ", 0), 0u) << text;
    double pt[3] = {0, 0, 0}, un[3] = {0, 0, 0};
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("pt: "), "pt: %lf %lf %lf\nun: %lf %lf %lf", &pt[0], &pt[1], &pt[2],
                          &un[0], &un[1], &un[2]),
              6)
        << text;
    const double n[3] = {1 / std::sqrt(6.0), -1 / std::sqrt(6.0), -2 / std::sqrt(6.0)};
    const double sign = un[0] < 0 ? -1 : 1;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(un[i], sign * n[i], 1e-3) << text;
    EXPECT_NEAR(pt[0] - pt[1] - 2 * pt[2], 0.0, 3e-3) << text;
}

TEST_F(MeasureVerbs, CurvesPointsSolidsAndForming)
{
    // ~CurveDist of a curve and its copy: zero and no log line.
    Run("Select pl pl2");
    EXPECT_EQ(Run("CurveDist"), " BBox distance:    0.000\ncurve distance:    0.000");
    // GetPointsAt finds both points at the origin.
    Run("Select a");
    std::string text = Run("GetPointsAt");
    EXPECT_NE(text.find("p a\n"), std::string::npos) << text;
    EXPECT_NE(text.find("p a2\n"), std::string::npos) << text;
    EXPECT_EQ(Run("GetPointsAt * 7"), "") << "no point on layer 7";
    // ~CurveOverlap of two lines sharing [5, 10]: both orders, names first.
    Run("Select ln ln2");
    text = Run("CurveOverlap");
    const size_t first = text.find("\nln "), second = text.find("\nln2 ");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_GT(text.find("\nln ", second), second) << "the second block starts with the other curve";
    EXPECT_EQ(text.rfind("Command: CurveOverlap\nsuccess\n", 0), 0u) << text;
    EXPECT_NEAR(After(text, "\nln "), 0.5, 1e-3) << text;
    EXPECT_NEAR(After(text, "\nln2 "), 0.0, 1e-3) << text;
    // Jacobian of a block of 1 x 2 x 3: 6 everywhere.
    const kx_OBJ d = kx_DEFAULTOBJECT;
    Build("blk", "BlockSolid", {d, d, d, d, Point(0, 0, 0), Point(1, 2, 3)}, {3, 1, 3, 1, 3, 1, 0});
    Run("Select blk");
    text = Run("Jacobian");
    EXPECT_EQ(text.rfind("Command: Jacobian\n for BlockSolid blk\nlow:    6.000 at ", 0), 0u) << text;
    EXPECT_NE(text.find("\nhigh:   6.000 at "), std::string::npos) << text;
    // FormDiff: a plane is flat (0); a quiet run shows nothing.
    Face("flat", {0, 0, 2}, {3, 0, 2}, {0, 1, 2}, {3, 1, 2});
    Run("Select flat");
    EXPECT_EQ(Run("FormDiff"), "<none>");
    messages.clear();
    EXPECT_EQ(Run("FormDiff", false), "BSurf flat\nDifficulty    0.000");
    ASSERT_EQ(messages.size(), 1u);
    // ~LineXCurve: the closest approach of the curve to the line crossing
    // it, the beads moved there.
    Build("e1", "AbsBead", {kx_GetObjectFromName(model, "pl"), 0.2});
    const kx_OBJ lo = Point(2, 1, -1), hi = Point(2, 1, 1);
    Build("vl", "Line", {kx_DEFAULTOBJECT, lo, hi}, {8, 1});
    Build("e2", "AbsBead", {kx_GetObjectFromName(model, "vl"), 0.9});
    Run("Select e1 e2");
    text = Run("LineXCurve");
    EXPECT_EQ(text.rfind("t = ", 0), 0u) << text;
    double at[3];
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(model, "e2"), at));
    EXPECT_NEAR(at[0], 2, 1e-3);
    EXPECT_NEAR(at[1], 1, 1e-3);
    EXPECT_NEAR(at[2], 0, 1e-3);
    // A line that starts past the crossing: the foot lies before its start,
    // at s = (0 - 2) / (5 - 2) along it, on the start's other side.
    Build("e3", "AbsBead", {kx_GetObjectFromName(model, "pl"), 0.2});
    Build("vm", "Line", {kx_DEFAULTOBJECT, Point(2, 1, 2), Point(2, 1, 5)}, {8, 1});
    Build("e4", "AbsBead", {kx_GetObjectFromName(model, "vm"), 0.9});
    Run("Select e3 e4");
    text = Run("LineXCurve");
    EXPECT_EQ(text.rfind("t = ", 0), 0u) << text;
    double s = 0;
    ASSERT_EQ(kx_GetObjectReal(kx_GetObjectFromName(model, "e4"), 0, &s), 0);
    EXPECT_NEAR(s, -2.0 / 3.0, 1e-3);
}

TEST_F(MeasureVerbs, SelectionsThatDoNotFit)
{
    Octant("o1", 1, 1, 1, 1);
    Build("mo", "AbsMagnet", {kx_GetObjectFromName(model, "o1"), 0.5, 0.5});
    List("none", {kx_GetObjectFromName(model, "a")});
    struct Case {
        const char *select, *line, *reported; // after "Command: line" when it starts with a line end
    };
    const Case cases[] = {
        {"o1 q", "ClosestPoint", "\nFirst selection must be a point."},
        {"q", "ClosestPoint", "<none>"},
        {"q o1", "GetPointsAt", "<none>"},
        {"a", "CurveDist", "<none>"},
        {"a b", "LineXCurve", "Requires 2 AbsBeads to be selected."},
        {"ln", "CurveOverlap", "Requires 2 curves selected."},
        {"a ln", "CurveOverlap", "Requires 2 curves selected."},
        {"o1 pl", "Planar", ""},
        {"a", "Planar", "\nOne surface needs to be selected."},
        {"a", "FundForms", "FundForms requires selection of a valid magnet or ring."},
        {"mo o1", "FundForms", "<none>"},
        {"a", "SurfacePt", "Surface evaluation failed."},
        {"a", "FormDiff", "<none>"},
        {"a b", "Jacobian", "\nRequires selection of one solid."},
        {"o1", "Jacobian", "\nRequires a solid be selected."},
        {"a b", "GTVolumes", "\nRequires selection of \nan ObjectList containing surfaces."},
        {"o1", "GTVolumes", "\nRequires selection of an ObjectList of surfaces."},
        {"none", "GTVolumes", "\nObjectList must contain one or more surfaces."},
        {"a", "DumpTableChain", "<none>"},
        {"a b", "DumpTableChain", "\nRequires 1 object selected."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.select) + " / " + c.line);
        Run(std::string("Select ") + c.select);
        const std::string text = Run(c.line);
        EXPECT_EQ(result, 0);
        if (std::string(c.line) == "DumpTableChain" && std::string(c.reported) == "<none>")
            continue; // writes its file (checked below)
        const std::string expected =
            c.reported[0] == '\n' || c.reported[0] == 0 ? "Command: " + std::string(c.line) + c.reported : c.reported;
        EXPECT_EQ(text, expected);
    }
    // Without a model every verb answers 2.
    doc->OnCloseDocument();
    app->ModelTemplate()->RemoveDocument(doc);
    delete doc;
    doc = nullptr;
    for (const char *line : {"ClosestPoint", "Planar", "GTVolumes", "FundForms", "DumpTableChain"}) {
        Run(line);
        EXPECT_EQ(result, 2) << line;
    }
}

TEST_F(MeasureVerbs, TableChainDumpOfACurveAndAFile)
{
    Run("Select pl");
    std::string text = Run("DumpTableChain");
    const QString path = QDir(out).filePath(QStringLiteral("%tblchn.txt"));
    EXPECT_EQ(text, "\nFile saved: " + path.toStdString());
    const std::string dump = ReadAll(path).toStdString();
    EXPECT_EQ(dump.rfind("BCurve pl table chain  ", 0), 0u) << dump;
    // The curve's line of 9 points drawn on request (its colour's
    // complement stored, printed less one), then its control polygon in
    // colour 8; point records of three values.
    const int onRequest = ~kx_GetObjectColor(kx_GetObjectFromName(model, "pl")) - 1;
    EXPECT_NE(dump.find("\nnode 0: 1 lines, 9 points  index 0 surf= NULL\nline 0: j1 = 1 j9 = 9  color = " +
                        std::to_string(onRequest) + "\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("\nnode 1: 1 lines, 3 points  index 0 surf= NULL\nline 0: j1 = 1 j9 = 3  color = 7\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("\n  3  10.000   4.000   0.000 \n"), std::string::npos) << dump;
    // A name of the user's own, beside the command path.
    text = Run("DumpTableChain chain");
    EXPECT_EQ(text, "\nFile saved: " + QDir(out).filePath(QStringLiteral("chain.TXT")).toStdString());
}

TEST_F(MeasureVerbs, AWholeCommandFileRunsWithoutAFailure)
{
    Octant("o1", 1, 1, 1, 1);
    Build("mo", "AbsMagnet", {kx_GetObjectFromName(model, "o1"), 0.5, 0.5});
    List("ball", {kx_GetObjectFromName(model, "o1")});
    const QString file = Path(QStringLiteral("measure.txt"));
    ASSERT_TRUE(WriteAll(file, "Select mo\nFundForms forms\nSurfacePt 2\nSelect o1\nPlanar\nSelect ball\n"
                               "GTVolumes\nSelect q o1\nClosestPoint\nSelect pl\nDumpTableChain\n"));
    EXPECT_EQ(RunCommandFile(interp, {QStringLiteral("/m"), file}, out), 11);
    const QByteArray report = ReadAll(QDir(out).filePath(QString::fromLatin1(kCommandReportFile)));
    EXPECT_FALSE(report.contains("Error")) << report.constData();
    EXPECT_TRUE(report.contains("\nClosestPoint\nSelect pl\n")) << report.constData();
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("forms.TXT"))));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("%tblchn.txt"))));
}

} // namespace

namespace {

// A sphere of radius 5 mm about (1, 2, 3) read from an IGES file into a
// model in millimetres: the verbs measure the surface the import made as
// they measure one made by hand.
TEST_F(MeasureVerbs, ASphereReadFromIges)
{
    ASSERT_EQ(kx_SetModelUnits(model, 7), 0); // mm
    tagKX_IGES_IMPORT options{};
    options.typeMask = 0xffffffffu;
    ASSERT_EQ(kx_ReadIges(VESMAR_SOURCE_DIR "/tests/data/iges/occt_sphere_brep.igs", model, &options), 0);
    // ClosestPoint: the foot is c + R (p - c) / |p - c|, |p - c| - R away,
    // from outside and from inside.
    struct Case {
        double p[3], foot[3], d;
    };
    for (const Case &c : {Case{{7, 10, 3}, {4, 6, 3}, 5.0}, Case{{1, 2, 3.5}, {1, 2, 8}, 4.5}}) {
        kx_OBJ p = Point(c.p[0], c.p[1], c.p[2]);
        Run(std::string("Select ") + kx_GetObjectName(p) + " Rs_0A");
        const std::string text = Run("ClosestPoint");
        double x = 0, y = 0, z = 0, d = 0;
        const size_t at = text.find("p1: ");
        ASSERT_NE(at, std::string::npos) << text;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "p1: %lf %lf %lf   d= %lf", &x, &y, &z, &d), 4) << text;
        EXPECT_NEAR(x, c.foot[0], 0.01) << text;
        EXPECT_NEAR(y, c.foot[1], 0.01) << text;
        EXPECT_NEAR(z, c.foot[2], 0.01) << text;
        EXPECT_NEAR(d, c.d, 0.01) << text;
    }
    // FundForms: K = 1 / R^2, |H| = 1 / R, both principal curvatures of size
    // 1 / R; the point lies on the sphere.
    Build("mg", "AbsMagnet", {kx_GetObjectFromName(model, "Rs_0A"), 0.3, 0.4});
    Run("Select mg");
    std::string text = Run("FundForms");
    EXPECT_NEAR(After(text, " K = "), 0.04, 1e-4) << text;
    EXPECT_NEAR(std::fabs(After(text, " H = ")), 0.2, 1e-3) << text;
    EXPECT_NEAR(std::fabs(After(text, "kappa1 = ")), 0.2, 1e-3) << text;
    EXPECT_NEAR(std::fabs(After(text, "kappa2 = ")), 0.2, 1e-3) << text;
    double X[3] = {0, 0, 0};
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("X   = "), "X   = %lf %lf %lf", &X[0], &X[1], &X[2]), 3);
    EXPECT_NEAR(std::hypot(X[0] - 1, X[1] - 2, X[2] - 3), 5.0, 2e-3) << text;
    // GTVolumes of the closed sphere: 4 pi R^3 / 3 three ways.
    List("ball", {kx_GetObjectFromName(model, "Rs_0A")});
    Run("Select ball");
    text = Run("GTVolumes");
    for (const char *label : {"VolumeX: ", "VolumeY: ", "VolumeZ: "})
        EXPECT_NEAR(std::fabs(After(text, label)), 4 * M_PI * 125 / 3, 0.5) << text;
}

} // namespace

// The same measurements in the model in metres and again with the model in
// millimetres and every length a thousand times larger: a distance and a
// foot scale by the thousand, the curvatures of a sphere by its inverse
// (and its square, to the places it is written with), the divergence volumes of a box by its cube, and the
// planar test of a tilted face still answers YES with the same normal.
TEST_F(MeasureVerbs, AMillimetreModelMeasuresAsItsMetreTwin)
{
    for (const double k : {1.0, 1000.0}) {
        SCOPED_TRACE(k);
        const std::string s = k == 1 ? "m" : "mm";
        if (k == 1000) ASSERT_EQ(kx_SetModelUnits(model, 7), 0);
        Octant(("o1" + s).c_str(), k, 1, 1, 1);
        Octant(("o2" + s).c_str(), k, -1, 1, 1);
        kx_OBJ q = Point(k, 2 * k, 2 * k);
        Run("Select " + std::string(kx_GetObjectName(q)) + " o2" + s + " o1" + s);
        std::string text = Run("ClosestPoint");
        double x = 0, y = 0, z = 0, d = 0;
        ASSERT_NE(text.find("p1: "), std::string::npos) << text;
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("p1: "), "p1: %lf %lf %lf   d= %lf", &x, &y, &z, &d), 4) << text;
        EXPECT_NEAR(x, k / 3, 3e-3 * k) << text;
        EXPECT_NEAR(z, 2 * k / 3, 3e-3 * k) << text;
        EXPECT_NEAR(d, 2 * k, 5e-3 * k) << text;

        kx_OBJ ball = Octant(("ball" + s).c_str(), 2 * k, 1, 1, 1);
        Build(("ms" + s).c_str(), "AbsMagnet", {ball, 0.3, 0.4});
        Run("Select ms" + s);
        text = Run("FundForms");
        EXPECT_NEAR(After(text, " K = "), 0.25 / (k * k), 5e-4 / (k * k)) << text;
        // H is written with three decimals (K in exponent form): in
        // millimetres it rounds to 0.000.
        EXPECT_NEAR(std::fabs(After(text, " H = ")), 0.5 / k, std::max(8e-4 / k, 0.0005)) << text;

        List(("box" + s).c_str(),
             {Face(("f0" + s).c_str(), {0, 0, 0}, {0, 3 * k, 0}, {2 * k, 0, 0}, {2 * k, 3 * k, 0}),
              Face(("f1" + s).c_str(), {0, 0, k}, {2 * k, 0, k}, {0, 3 * k, k}, {2 * k, 3 * k, k}),
              Face(("f2" + s).c_str(), {0, 0, 0}, {2 * k, 0, 0}, {0, 0, k}, {2 * k, 0, k}),
              Face(("f3" + s).c_str(), {0, 3 * k, 0}, {0, 3 * k, k}, {2 * k, 3 * k, 0}, {2 * k, 3 * k, k}),
              Face(("f4" + s).c_str(), {0, 0, 0}, {0, 0, k}, {0, 3 * k, 0}, {0, 3 * k, k}),
              Face(("f5" + s).c_str(), {2 * k, 0, 0}, {2 * k, 3 * k, 0}, {2 * k, 0, k}, {2 * k, 3 * k, k})});
        Run("Select box" + s);
        text = Run("GTVolumes");
        for (const char *label : {"VolumeX: ", "VolumeY: ", "VolumeZ: "})
            EXPECT_NEAR(After(text, label), 6 * k * k * k, 1e-6 * k * k * k) << text;

        Face(("tilt" + s).c_str(), {0.5 * k, 0.25 * k, 0}, {2.5 * k, 0.25 * k, k}, {0.5 * k, 2.25 * k, -k},
             {2.5 * k, 2.25 * k, 0});
        Run("Select tilt" + s);
        text = Run("Planar");
        ASSERT_EQ(text.rfind("Command: Planar\nYES\npt: ", 0), 0u) << text;
        double un[3] = {0, 0, 0};
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("un: "), "un: %lf %lf %lf", &un[0], &un[1], &un[2]), 3) << text;
        EXPECT_NEAR(std::fabs(un[2]), 2 / std::sqrt(6.0), 1e-3) << text;
    }
}
