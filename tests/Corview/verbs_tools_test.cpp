// The modelling-tool verbs and the remaining check, query and object verbs,
// run as a user's command file runs them: lines through the interpreter
// (quietly, with the command path set) on small models, the results checked
// against shapes whose answers are known in closed form, and the refusals
// against the messages the verbs give.
#include "app/command_files.h"
#include "app/corview_app.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"

#include "support/fixture.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Messages in failures as text.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// One argument of an object built through the kernel: a real or a support.
struct Arg {
    // The constructors are left implicit so that a braced list can mix reals and supports, as in
    // {O("base"), 1.0, 1.0, 1.0}. isObj tells Build which of value and obj to use.
    bool isObj;
    double value;
    kx_OBJ obj;
    Arg(double v) : isObj(false), value(v), obj(nullptr) {}
    // Takes integer literals by exact match. Without it a plain 0 could become either a double or
    // a null object pointer, and the call would be ambiguous.
    Arg(int v) : isObj(false), value(v), obj(nullptr) {}
    Arg(kx_OBJ o) : isObj(true), value(0), obj(o) {}
};

// Runs verbs through one interpreter on one open model. Open must come before O, Build, OfType or
// UndoImages, which use doc and model. Script leaves its results in files under out, where Message
// finds them. The interpreter, document and selection last for the whole test, so a later script
// starts from what an earlier one left.
class ToolVerbsTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
        // The old directory is noted before the change so that TearDown can go back to it. From
        // here on, relative paths resolve inside the test's own directory, not in the directory
        // the tests were started from.
        cwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        out = Path(QStringLiteral("out"));
        QDir().mkpath(out);
        interp.SetCommandPath(out);
    }
    void TearDown() override {
        // The process leaves the test's directory before the base class tears down.
        QDir::setCurrent(cwd);
        CorviewFixture::TearDown();
    }
    // Opens a model made of the given object lines.
    void Open(const char *objects) {
        // The object lines go between a fixed header and EndModel, so the text given must end with
        // a line end. A failed ASSERT here returns from Open only; the test itself goes on, with
        // doc or model still null.
        const QString path = Path(QStringLiteral("m.vz2"));
        ASSERT_TRUE(WriteAll(path, QByteArray("Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n") +
                                       objects + "EndModel;\n"));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        model = doc->Model();
    }
    kx_OBJ O(const char *name) {
        // A missing name is recorded as a failure and null is returned. ASSERT cannot be used
        // here, because it needs a function that returns void.
        kx_OBJ o = kx_GetObjectFromName(model, name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    kx_OBJ Build(const char *name, const char *type, std::vector<Arg> args, std::vector<int32_t> ints = {},
                 std::vector<int32_t> sizes = {}) {
        // Makes an object straight through the kernel, without writing and parsing a line of text.
        // Supports and reals go into one list in the order given, but reals are read back by their
        // own count: of {default, l1, 0.5, l2, 1.0}, the value 0.5 is real 0. Empty sizes are
        // passed as a null pointer.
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
        kx_OBJ o =
            kx_ObjectConstruct(model, name, kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss, sz);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // Runs the lines as a command file ("/m"); the report of the run.
    QString Script(const QByteArray &lines) {
        // Each call overwrites job.txt, so only the latest lines are run. The report returned
        // covers the run as a whole and is where a failed line shows; what a verb said is read
        // through Message.
        const QString job = Path(QStringLiteral("job.txt"));
        EXPECT_TRUE(WriteAll(job, lines));
        RunCommandFile(interp, {QStringLiteral("/m"), job}, out);
        return QString::fromUtf8(ReadAll(out + QStringLiteral("/%cmd_rpt.txt")));
    }
    // The message the last line reported (after its command line), or
    // "<none>" when it reported nothing.
    QString Message() const {
        QFile f(out + QStringLiteral("/%cmdmsg.txt"));
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<none>");
        const QString all = QString::fromUtf8(f.readAll());
        const int br = all.indexOf(QLatin1Char('\n'));
        return br < 0 ? QString() : all.mid(br + 1);
    }
    std::vector<double> At(kx_OBJ p) {
        // The point and what depends on it are invalidated first, so that the position is computed
        // from the present values and not from a result kept from before the verb ran. The NAN
        // start values cannot pass for coordinates if nothing is written to them.
        kx_InvalidateObjectAndDependencies(p);
        double x[3] = {NAN, NAN, NAN};
        EXPECT_TRUE(kx_EvalPoint(p, x));
        return {x[0], x[1], x[2]};
    }
    std::vector<double> SurfAt(kx_OBJ s, double u, double v) {
        double uv[2] = {u, v}, x[3] = {NAN, NAN, NAN};
        EXPECT_TRUE(kx_SurfacePt(s, uv, x));
        return {x[0], x[1], x[2]};
    }
    // Counts the undo slots in use; an age of -1 marks an empty one. The count cannot exceed
    // kUndoSlots, so a test that may fill the slots has to compare with the smaller of undo + 1
    // and kUndoSlots.
    int UndoImages() const {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    }
    // Objects of the model of one type, in model order.
    std::vector<kx_OBJ> OfType(int type) {
        // The list is a snapshot: it must be fetched again after a verb has added or removed
        // objects. Its order matters to callers, since the Split and SeedAtPoint tests tell the
        // new objects apart by their place in it.
        std::vector<kx_OBJ> v;
        for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == type) v.push_back(o);
        return v;
    }

    CommandInterpreter interp;
    CVzfDoc *doc = nullptr;
    kx_MODEL model = nullptr;
    QString cwd, out;
};

// Five control points along an axis, the middle one set off it.
const char kStraightCCurve[] =
    "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\nAbsPoint c 1 1 / 2 0.6 0.3 ;\n"
    "AbsPoint d 1 1 / 3 0 0 ;\nAbsPoint e 1 1 / 4 0 0 ;\n"
    "CCurve cc 1 1 8x4 / * 3 { a b c d e } ;\n";

// The same curve along z, four times over.
QByteArray ZCurves() {
    // Several copies are needed because a relaxed point no longer stands off its line, so a
    // further case needs a fresh one. For k = 1 and i = 2 the line is "AbsPoint z1c 1 1 / 0.6 0.2
    // 2.1 ;"; the other four points lie at (0, 0, i).
    QByteArray text = kStraightCCurve;
    for (int k = 1; k <= 4; ++k) {
        const QByteArray z = "z" + QByteArray::number(k);
        for (int i = 0; i < 5; ++i) {
            const char *name = "abcde";
            text += "AbsPoint " + z + name[i] + " 1 1 / " +
                    (i == 2 ? QByteArray("0.6 0.2 2.1") : "0 0 " + QByteArray::number(i)) + " ;\n";
        }
        text +=
            "CCurve " + z + " 1 1 8x4 / * 3 { " + z + "a " + z + "b " + z + "c " + z + "d " + z + "e } ;\n";
    }
    return text;
}

TEST_F(ToolVerbsTest, RelaxPutsAControlPointOfAStraightCurveOnItsLine) {
    Open(ZCurves().constData());
    // Counted before the script, so that the check below shows one undo image for the Relax and
    // none for the Select.
    const int undo = UndoImages();
    const QString report = Script("Select c\nRelax\n");
    EXPECT_FALSE(report.contains(QStringLiteral("Error"))) << report.toStdString();
    const std::vector<double> c = At(O("c"));
    // c starts at (2, 0.6, 0.3) while the other four points lie on the x axis. Relaxing takes it
    // straight to the axis, to (2, 0, 0), with its place along the line unchanged.
    EXPECT_NEAR(c[0], 2.0, 1e-6);
    EXPECT_NEAR(c[1], 0.0, 1e-6);
    EXPECT_NEAR(c[2], 0.0, 1e-6);
    EXPECT_EQ(UndoImages(), undo + 1);
    EXPECT_EQ(doc->LastEdited(), O("c"));

    // Along z: "z" keeps the point's z; "xy" names no coordinate and acts
    // as no word at all; "x" asks for the plane x = 0.6, which never meets
    // the line.
    Script("Select z1c\nRelax z\n");
    const std::vector<double> z = At(O("z1c"));
    EXPECT_NEAR(z[0], 0.0, 1e-6);
    EXPECT_NEAR(z[1], 0.0, 1e-6);
    EXPECT_NEAR(z[2], 2.1, 1e-6);
    Script("Select z2c\nRelax xy\nSelect z3c\nRelax\n");
    // z2c and z3c start from the same coordinates, so equal results show that "xy" did just what
    // no word does. The next check rules out the case where both are equal because neither moved.
    EXPECT_EQ(At(O("z2c")), At(O("z3c")));
    EXPECT_NE(At(O("z2c"))[0], 0.6);
    Script("Select z1c\nRelax x\nSelect z4c\nRelax x\n");
    EXPECT_TRUE(Message().startsWith(QStringLiteral("Relax failed; err = "))) << Message().toStdString();
    EXPECT_EQ(At(O("z4c"))[0], 0.6) << "a failed relax moves nothing";

    // An end point is no inner control point; nothing selected neither.
    for (const char *lines : {"Select a\nRelax\n", "Select cc\nSelect- cc\nRelax\n"}) {
        // The second script selects cc and takes it away again, which leaves the selection empty
        // whatever the script before it had selected.
        Script(lines);
        EXPECT_EQ(Message(), QStringLiteral("Selection Set doesn't qualify for Relax.")) << lines;
    }
}

// Runs the verb four times on the same points and asks for a strict fall each time, so a run that
// changes nothing fails as well as one that makes the row rougher.
TEST_F(ToolVerbsTest, SmoothLowersTheSecondDifferencesAtEveryRun) {
    // A row of control points with noise across it.
    const double noise[9] = {0, 0.3, -0.2, 0.4, -0.35, 0.25, -0.1, 0.3, 0};
    QByteArray text;
    for (int i = 0; i < 9; ++i)
        text += QByteArray("AbsPoint p") + QByteArray::number(i) + " 1 1 / " + QByteArray::number(i) + " " +
                QByteArray::number(noise[i]) + " 0 ;\n";
    text += "BCurve bc 1 1 8x4 / * 3 { p0 p1 p2 p3 p4 p5 p6 p7 p8 } ;\n";
    Open(text.constData());
    // The sum of the squared second differences of y at the seven inner points. At p1, for
    // instance, the first value is 0 - 2 * 0.3 + (-0.2) = -0.8, which adds 0.64. The points are
    // evaluated anew at each call.
    auto roughness = [&] {
        std::vector<double> y;
        for (int i = 0; i < 9; ++i)
            y.push_back(At(O(QByteArray("p" + QByteArray::number(i)).constData()))[1]);
        double s = 0;
        for (int i = 1; i < 8; ++i)
            s += std::pow(y[size_t(i) - 1] - 2 * y[size_t(i)] + y[size_t(i) + 1], 2);
        return s;
    };
    double last = roughness();
    for (int run = 0; run < 4; ++run) {
        const QString report = Script("Select bc p1 p2 p3 p4 p5 p6 p7\nSmooth\n");
        EXPECT_FALSE(report.contains(QStringLiteral("Error"))) << report.toStdString();
        const double now = roughness();
        EXPECT_LT(now, last) << "run " << run;
        last = now;
    }
    EXPECT_EQ(At(O("p0"))[1], 0.0) << "the end points stay";
    EXPECT_EQ(doc->LastEdited(), O("bc"));

    struct Case {
        const char *lines;
        const char *message;
    };
    // The curve has to be selected first, with its control points after it. p0 belongs to bc but
    // is an end point, so it counts as not movable. The curve alone is passed over without a
    // message.
    const Case cases[] = {
        {"Select p1 p2\nSmooth\n",
         "Command: Smooth\nFirst selected object is not a type\nthat qualifies for Smooth."},
        {"Select bc p0\nSmooth\n", "Command: Smooth\nNo movable control points were selected."},
        {"Select bc\nSmooth\n", "<none>"},
    };
    for (const Case &c : cases) {
        Script(c.lines);
        EXPECT_EQ(Message(), QString::fromLatin1(c.message)) << c.lines;
    }
}

// Checks that the points land on the plane, and also that they get there by the shortest way. rp
// is selected with them but is a RelPoint: it must stay where it is, and the message must count
// two points, not three.
TEST_F(ToolVerbsTest, ProjectToPlanePutsAbsPointsOnThePlane) {
    Open("AbsPoint q1 1 1 / 1 0 0 ;\nAbsPoint q2 1 1 / 0 2 0 ;\nAbsPoint q3 1 1 / 0 0 3 ;\n"
         "Plane3 pl 1 1 / q1 q2 q3 ;\n"
         "AbsPoint r1 1 1 / 5 -4 7 ;\nAbsPoint r2 1 1 / -1.5 0.25 9 ;\nAbsPoint base 1 1 / 3 3 3 ;\n");
    kx_OBJ rel = Build("rp", "RelPoint", {O("base"), 1.0, 1.0, 1.0});
    const std::vector<double> before1 = At(O("r1")), relBefore = At(rel);
    Script("Select pl r1 r2 rp\nProjectToPlane\n");
    EXPECT_EQ(Message(), QStringLiteral("Command: ProjectToPlane\n2 points were projected to plane."));
    double o[3], n[3];
    ASSERT_TRUE(kx_EvalPlane(O("pl"), o, n));
    for (const char *name : {"r1", "r2"}) {
        const std::vector<double> p = At(O(name));
        // The offset from the plane's origin, taken along the normal n; it is zero for a point on
        // the plane.
        const double d = (p[0] - o[0]) * n[0] + (p[1] - o[1]) * n[1] + (p[2] - o[2]) * n[2];
        EXPECT_LT(std::fabs(d), 1e-12) << name;
    }
    // The move is along the normal; other kinds of point stay.
    const std::vector<double> after1 = At(O("r1"));
    double cross = 0;
    const double m[3] = {after1[0] - before1[0], after1[1] - before1[1], after1[2] - before1[2]};
    // Adds the squares of the three components of the cross product of the move and the normal.
    // The product is zero only when the two are parallel, so a sideways shift within the plane
    // would show here even though the point still lies on it.
    cross += std::pow(m[1] * n[2] - m[2] * n[1], 2) + std::pow(m[2] * n[0] - m[0] * n[2], 2) +
             std::pow(m[0] * n[1] - m[1] * n[0], 2);
    EXPECT_LT(std::sqrt(cross), 1e-12);
    EXPECT_EQ(At(rel), relBefore);

    Script("Select pl\nProjectToPlane\n");
    EXPECT_EQ(Message(), QStringLiteral("<none>")) << "fewer than two objects: silent";
}

// A curved biquadratic patch.
const char kPatch[] =
    "AbsPoint s00 1 1 / 0 0 0 ;\nAbsPoint s10 1 1 / 1 0 0.5 ;\nAbsPoint s20 1 1 / 2 0 0 ;\n"
    "AbsPoint s01 1 1 / 0 1 0.4 ;\nAbsPoint s11 1 1 / 1 1 1.2 ;\nAbsPoint s21 1 1 / 2 1 0.3 ;\n"
    "AbsPoint s02 1 1 / 0 2 0 ;\nAbsPoint s12 1 1 / 1 2 0.6 ;\nAbsPoint s22 1 1 / 2 2 0.1 ;\n"
    "BSurf S 1 1 8x4 8x4 0 / 2 2 3 { s00 s10 s20 s01 s11 s21 s02 s12 s22 } ;\n";

// All the cases split the same surface S, which each split leaves in the model. The new halves are
// found by comparing the surfaces before and after, and the first half is expected to come first
// in model order.
TEST_F(ToolVerbsTest, SplitMakesTwoHalvesThatMeetTheSurfaceAtTheSplit) {
    Open(kPatch);
    kx_OBJ S = O("S");
    struct Case {
        const char *words;
        bool v;
        double at;
    };
    // Words left out are filled in: without a letter the split is in u, and without a number it is
    // at 0.5. The letter may be upper or lower case.
    const Case cases[] = {{"Split 0.3", false, 0.3},
                          {"Split v", true, 0.5},
                          {"Split u 0.7", false, 0.7},
                          {"Split V 0.25", true, 0.25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        const std::vector<kx_OBJ> before = OfType(KX_TYPE_NURBSURF);
        const int undo = UndoImages();
        Script(QByteArray("Select S\n") + c.words + "\n");
        std::vector<kx_OBJ> halves;
        for (kx_OBJ o : OfType(KX_TYPE_NURBSURF))
            if (std::find(before.begin(), before.end(), o) == before.end()) halves.push_back(o);
        ASSERT_EQ(halves.size(), 2u);
        EXPECT_EQ(UndoImages(), std::min(undo + 1, int(CVzfDoc::kUndoSlots)));
        for (double w : {0.0, 0.2, 0.5, 0.9, 1.0}) {
            // The first half ends and the second starts on the split line;
            // each keeps its outer edge and its inside.
            auto orig = [&](double s, double t) { return c.v ? SurfAt(S, t, s) : SurfAt(S, s, t); };
            // In both helpers s runs across the split and t along it, so the same checks serve u
            // and v; for a split in v the two are swapped before evaluation.
            auto half = [&](kx_OBJ h, double s, double t) { return c.v ? SurfAt(h, t, s) : SurfAt(h, s, t); };
            const std::vector<double> cut = orig(c.at, w);
            const std::vector<double> a1 = half(halves[0], 1.0, w), b0 = half(halves[1], 0.0, w);
            const std::vector<double> a0 = half(halves[0], 0.0, w), o0 = orig(0.0, w);
            // Each half has its own parameter from 0 to 1. The middle of the first half therefore
            // matches S at half the split value: for a split at 0.3, the half at 0.5 is compared
            // with S at 0.15.
            const std::vector<double> am = half(halves[0], 0.5, w), om = orig(0.5 * c.at, w);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(a1[size_t(k)], cut[size_t(k)], 1e-9);
                EXPECT_NEAR(b0[size_t(k)], cut[size_t(k)], 1e-9);
                EXPECT_NEAR(a0[size_t(k)], o0[size_t(k)], 1e-9);
                EXPECT_NEAR(am[size_t(k)], om[size_t(k)], 1e-9);
            }
        }
    }
    EXPECT_NE(kx_GetObjectFromName(model, "S"), nullptr) << "the surface stays";

    struct Bad {
        const char *lines;
        const char *message;
    };
    // The letter u alone is read as the number and refused, although "u 0.7" is accepted above.
    // The range is open, so 1 is refused just as 1.5 is, since a split on an edge would leave one
    // half without width.
    const Bad bad[] = {
        {"Select S\nSplit u\n", "'u' is not a number: the line \"Split u\" was not run."},
        {"Select S\nSplit v 1\n", "Bad split value, not in range (0,1)"},
        {"Select S\nSplit 1.5\n", "Bad split value, not in range (0,1)"},
        {"Select s00\nSplit\n", "Nothing to split"},
    };
    const size_t count = OfType(KX_TYPE_NURBSURF).size();
    for (const Bad &b : bad) {
        Script(b.lines);
        EXPECT_EQ(Message(), QString::fromLatin1(b.message)) << b.lines;
    }
    EXPECT_EQ(OfType(KX_TYPE_NURBSURF).size(), count) << "a refused split adds nothing";
}

TEST_F(ToolVerbsTest, StretchSlidesPointsAlongTheBaseLine) {
    // The curve is the quadratic Bezier of x-control values 0, 2 and 10:
    // x(s) = 4s + 6s^2, so the point at half the line goes to x = 3.5.
    Open("AbsPoint A 1 1 / 0 0 0 ;\nAbsPoint B 1 1 / 10 0 0 ;\nAbsPoint M 1 1 / 2 5 0 ;\n"
         "Line L 1 1 10x1 / * A B ;\nBCurve K 1 1 8x4 / * 2 { A M B } ;\n"
         "AbsPoint P 1 1 / 5 1 0 ;\nAbsPoint Q 1 1 / 2.5 -1 2 ;\n");
    // The order of selection gives each object its part: first the base line, then the curve, then
    // the points to move.
    Script("Select L K P Q\nStretch\n");
    EXPECT_EQ(Message(), QStringLiteral("<none>"));
    EXPECT_NEAR(At(O("P"))[0], 3.5, 1e-6);
    EXPECT_NEAR(At(O("P"))[1], 1.0, 1e-12);
    // Q starts at x = 2.5, a quarter of the way along the line, so it goes to 4 * 0.25 + 6 *
    // 0.0625 = 1.375.
    EXPECT_NEAR(At(O("Q"))[0], 10 * (4 * 0.25 + 6 * 0.0625) / 10, 1e-6);

    struct Case {
        const char *lines;
        const char *message;
    };
    // With K first and L second, L can be evaluated as the curve and the fault found is the base
    // line. With P second, the message is about the curve although K is no Line either, so the
    // curve is reported first. Without points to move there is no message.
    const Case cases[] = {
        {"Select K L P\nStretch\n", "base_line is not a Line."},
        {"Select K P Q\nStretch\n", "curve evaluation failed."},
        {"Select L K\nStretch\n", "<none>"},
    };
    for (const Case &c : cases) {
        Script(c.lines);
        EXPECT_EQ(Message(), QString::fromLatin1(c.message)) << c.lines;
    }
}

TEST_F(ToolVerbsTest, TwistOfTwoBeads) {
    // P1 = (0.5, 0, 0) with D1 along x; P2 = (0, 0.5, 1) with D2 along y:
    // (V x D1) . D2 / (|V||D1||D2|) = 1 / sqrt(1.5).
    Open("AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\nAbsPoint c 1 1 / 0 0 1 ;\nAbsPoint d 1 1 / 0 1 "
         "1 ;\n"
         "Line l1 1 1 10x1 / * a b ;\nLine l2 1 1 10x1 / * c d ;\n"
         "AbsBead b1 1 1 / l1 0.5 ;\nAbsBead b2 1 1 / l2 0.5 ;\nAbsBead b3 1 1 / l1 0.5 ;\n");
    struct Case {
        const char *lines;
        QString message;
    };
    // b1 and b2 give 1 / sqrt(1.5), printed as 0.816497. b1 and b3 sit at the same place on the
    // same line, so V has no length and the quotient is 0/0, which must be told in words and not
    // printed as a number.
    const Case cases[] = {
        {"Select b1 b2\nTwist\n", QString::asprintf("sin(twist) = %.6f", 1.0 / std::sqrt(1.5))},
        {"Select b1 b3\nTwist\n", QStringLiteral("Indeterminate, 0/0.")},
        {"Select b1\nTwist\n", QStringLiteral("Requires 2 bead/rings selected.")},
        {"Select b1 a\nTwist\n", QStringLiteral("Requires 2 bead/rings selected.")},
    };
    for (const Case &c : cases) {
        Script(c.lines);
        EXPECT_EQ(Message(), c.message) << c.lines;
    }
}

TEST_F(ToolVerbsTest, SortPointsOrdersPointsOfACircle) {
    const int n = 16;
    // Holds each number from 0 to 15 once, so the points are selected out of order, but none is
    // missing or given twice.
    const int scrambled[n] = {7, 2, 13, 0, 9, 4, 15, 11, 1, 6, 12, 3, 14, 8, 5, 10};
    QByteArray text;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        text += QByteArray("AbsPoint c") + QByteArray::number(i) + " 1 1 / " +
                QByteArray::number(3 * std::cos(a)) + " " + QByteArray::number(3 * std::sin(a)) + " 0 ;\n";
    }
    Open(text.constData());
    QByteArray select = "Select";
    for (int i : scrambled)
        select += " c" + QByteArray::number(i);
    Script(select + "\nSortPoints\n");
    EXPECT_TRUE(Message().startsWith(QStringLiteral("Command: SortPoints\n16 points sorted.\n")))
        << Message().toStdString();
    // Stops the test if the number is wrong, because the loop below asks for the selected objects
    // by index.
    ASSERT_EQ(doc->GetCurrentSelectionSetSize(), n);
    // Neighbours in the new order are neighbours on the circle: the path
    // is the circle less one chord.
    double path = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const std::vector<double> p = At(doc->GetSelectedObject(i)), q = At(doc->GetSelectedObject(i + 1));
        path += std::hypot(p[0] - q[0], p[1] - q[1]);
    }
    // The chord between neighbours is 6 * sin(pi / 16), about 1.1705, so 15 steps make about
    // 17.558. A step that passes over a point is longer, so the sum is reached only when each step
    // joins neighbours. Where the path starts and which way it runs are left open.
    const double chord = 2 * 3 * std::sin(M_PI / n);
    EXPECT_NEAR(path, (n - 1) * chord, 1e-4); // coordinates written with six digits
    EXPECT_EQ(kx_GetModelFirstObj(model), O("c0")) << "the model itself is not changed";

    Script(select + "\nSortPoints 2\n");
    EXPECT_EQ(Message(),
              QStringLiteral("Command: SortPoints 2\nThe Selection Set must consist of points only,\nor "
                             "when nDim = 2, magnets or rings (all on the\nsame host surface)."));
    Script("Select c0 c1\nSortPoints\n");
    EXPECT_EQ(Message(), QStringLiteral("<none>"));
}

TEST_F(ToolVerbsTest, SnapGeodesicOnAFlatPatchIsTheStraightSegment) {
    // Without word 4 the target curvature is 0: on a plane the geodesic is
    // the straight segment between the magnets.
    Open("AbsPoint f0 1 1 / 0 0 0 ;\nAbsPoint f1 1 1 / 4 0 0 ;\nAbsPoint f2 1 1 / 0 3 0 ;\nAbsPoint f3 1 1 / "
         "4 3 0 ;\n"
         "BSurf F 1 1 8x4 8x4 0 / 1 1 2 { f0 f1 f2 f3 } ;\n"
         "AbsMagnet m1 1 1 / F 0.1 0.2 ;\nAbsMagnet m2 1 1 / F 0.8 0.9 ;\n");
    // The 8 asks for eight divisions, which makes nine stations. The message thus has eleven
    // lines: the error line, nine stations and the arc length. The count is asserted before lines
    // are taken by index.
    Script("Select m1 m2\nSnapGeodesic 0 8\n");
    const QString text = Message();
    ASSERT_TRUE(text.startsWith(QStringLiteral(" err = 0\n"))) << text.toStdString();
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1 + 9 + 1) << text.toStdString();
    // The magnets differ by 0.7 in both u and v on a patch of 4 by 3, so the segment is hypot(2.8,
    // 2.1) = 3.5 long. In the same way the first magnet, at (0.1, 0.2), stands at x = 0.4 and y =
    // 0.6.
    const double length = std::hypot(0.7 * 4, 0.7 * 3);
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral(" arc ")));
    EXPECT_NEAR(lines.back().mid(5).trimmed().toDouble(), length, 2e-3);
    // The first station is the first magnet: x, y, z, u, v.
    const QStringList first = lines[1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_EQ(first.size(), 5);
    EXPECT_NEAR(first[0].toDouble(), 0.4, 1e-3);
    EXPECT_NEAR(first[1].toDouble(), 0.6, 1e-3);

    Script("Select m1 m2\nSnapGeodesic 0 8 0 0 nograph\n");
    EXPECT_EQ(Message(), QStringLiteral("Parameter 5 is invalid."));
    Script("Select m1\nSnapGeodesic\n");
    EXPECT_EQ(Message(), QStringLiteral("Requires 2 magnets selected."));
}

TEST_F(ToolVerbsTest, RelabelVerbs) {
    Open("AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 6 0 0 ;\nAbsPoint c 1 1 / 6 1 0 ;\nAbsPoint d 1 1 / 9 4 "
         "0 ;\n"
         "BCurve k 1 1 8x4 / * 3 { a b c d } ;\nLine l 1 1 10x1 / * a b ;\n");
    // R holds its inner values in falling order, 0.6 before 0.4, which is what FixRelabel has to
    // repair. G holds the same values in rising order and must be left alone.
    kx_OBJ bad = Build("R", "Relabel", {0.0, 0.6, 0.4, 1.0}, {2}, {4});
    kx_OBJ good = Build("G", "Relabel", {0.0, 0.4, 0.6, 1.0}, {2}, {4});
    ASSERT_TRUE(bad && good);

    // SimilarLabel by arc length: equal steps of t are equal lengths.
    Script("Select k\nSimilarLabel\n");
    EXPECT_TRUE(Message().startsWith(QStringLiteral("SimilarLabel\nBCurve k was relabeled.\nrms ")))
        << Message().toStdString();
    // Measures the curve between two parameters as the sum of 400 short chords; the end of one
    // chord is copied to be the start of the next. After relabelling, a quarter of the parameter
    // range should cover a quarter of the length, here within 0.01.
    auto length = [&](double t0, double t1) {
        double s = 0, p[3], q[3];
        kx_CurvePt(O("k"), t0, p);
        for (int i = 1; i <= 400; ++i) {
            kx_CurvePt(O("k"), t0 + (t1 - t0) * i / 400, q);
            s += std::sqrt(std::pow(q[0] - p[0], 2) + std::pow(q[1] - p[1], 2) + std::pow(q[2] - p[2], 2));
            std::memcpy(p, q, sizeof p);
        }
        return s;
    };
    const double total = length(0, 1);
    EXPECT_NEAR(length(0, 0.25) / total, 0.25, 0.01);
    EXPECT_NEAR(length(0, 0.5) / total, 0.5, 0.01);

    struct Case {
        const char *lines;
        const char *message;
    };
    const Case cases[] = {
        {"Select R\nFixRelabel\n", "Command: FixRelabel\nRelabel R was fixed;\nmaximum change was %6.3f"},
        {"Select G\nFixRelabel\n", "Command: FixRelabel\nRelabel G\nNo change needed."},
        {"Select a\nFixRelabel\n", "Command: FixRelabel\nRequires 1 Relabel to be selected."},
        {"Select a\nBalancePolyCurve\n", "BalancePolyCurve\nSelected entity doesn't qualify.\nNo change..."},
        {"Select a b\nFixRelabel\n", "<none>"},
    };
    for (const Case &c : cases) {
        Script(c.lines);
        QString expected = QString::fromLatin1(c.message);
        // Where the expected text holds a number format, it is cut there, and only the words
        // before the number are compared.
        if (expected.contains(QLatin1String("%6.3f")))
            expected = expected.left(expected.indexOf(QLatin1String("%6.3f")));
        EXPECT_TRUE(Message().startsWith(expected)) << c.lines << Message().toStdString();
    }
    double v[4];
    for (int i = 0; i < 4; ++i)
        kx_GetObjectReal(bad, i, &v[i]);
    // Asks only that the values no longer fall; equal neighbours are accepted, and how the verb
    // chose the new values is left open.
    EXPECT_TRUE(v[0] <= v[1] && v[1] <= v[2] && v[2] <= v[3]) << v[1] << " " << v[2];

    // Two lines of lengths 1 and 3 joined with equal speed: the join at 0.25.
    kx_OBJ p0 = Build("p0", "AbsPoint", {0.0, 0.0, 0.0}), p1 = Build("p1", "AbsPoint", {1.0, 0.0, 0.0}),
           p2 = Build("p2", "AbsPoint", {1.0, 3.0, 0.0});
    kx_OBJ l1 = Build("L1", "Line", {kx_DEFAULTOBJECT, p0, p1}, {4, 1});
    kx_OBJ l2 = Build("L2", "Line", {kx_DEFAULTOBJECT, p1, p2}, {4, 1});
    // The join starts at 0.5, which runs through the line of length 3 three times as fast as
    // through the line of length 1. For equal speed the join must stand at 1 / (1 + 3) = 0.25. It
    // is real 0 of the PolyCurve, which is what is read back below.
    kx_OBJ pc = Build("PC", "PolyCurve", {kx_DEFAULTOBJECT, l1, 0.5, l2, 1.0}, {8, 1}, {2});
    ASSERT_NE(pc, nullptr);
    Script("Select PC\nBalancePolyCurve\n");
    EXPECT_EQ(Message(), QStringLiteral("BalancePolyCurve\nTransition t-values were changed."));
    double join = 0;
    kx_GetObjectReal(pc, 0, &join);
    EXPECT_NEAR(join, 0.25, 1e-12);
    EXPECT_EQ(doc->LastEdited(), pc);
}

TEST_F(ToolVerbsTest, ArcLengthRelabelTellsFailuresWithoutBoxesWhenQuiet) {
    Open("AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 6 0 0 ;\nAbsPoint c 1 1 / 6 1 0 ;\nAbsPoint d 1 1 / 9 4 "
         "0 ;\n"
         "BCurve k 1 1 8x4 / * 3 { a b c d } ;\n");
    // The point a comes first and cannot be relabelled. The check on the last edited object shows
    // that this failure does not keep the verb from going on to k.
    Script("Select a k\nArcLengthRelabel\n");
    EXPECT_TRUE(messages.empty()) << "a quiet run opens no box";
    EXPECT_EQ(Message(), QStringLiteral("Command: ArcLengthRelabel\nAbsPoint a\nArc-Length Relabel\nError "
                                        "evaluating curve.\nRelabeling failed; no change."));
    EXPECT_EQ(doc->LastEdited(), O("k")) << "the curve after the point was relabelled";
    // The Command window's run shows the failure in a box of its own.
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("ArcLengthRelabel"), false), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Arc-Length Relabel\nError evaluating curve.\nRelabeling failed; no change."));
}

TEST_F(ToolVerbsTest, SwitchesSolveAndTransmute) {
    // The two switches need no model.
    struct Switch {
        const char *line;
        int value;
    };
    // The expected values alternate, so from the second line on a line that did nothing would be
    // noticed. Only "off", in any mixture of letter cases, switches off; no word or an unknown
    // word switches on.
    for (const Switch &s :
         {Switch{"MCReversal off", 0}, Switch{"MCReversal", 1}, Switch{"MCReversal OFF", 0},
          Switch{"MCReversal xyz", 1}, Switch{"MCReversal oFf", 0}, Switch{"MCReversal on", 1}}) {
        EXPECT_EQ(interp.ExecuteCommand(QString::fromLatin1(s.line), true), 0);
        EXPECT_EQ(kx_GetMCReversal(), s.value) << s.line;
    }
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("SetNURBFixup 2"), true), 0);
    EXPECT_EQ(app->m_nurbsFixup, 2);
    // Without a number the setting goes back to 0 and does not keep the 2 set before.
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("SetNURBFixup"), true), 0);
    EXPECT_EQ(app->m_nurbsFixup, 0);
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Solve"), true), 2) << "no model";

    Open("AbsPoint a 1 1 / 1 2 3 ;\nAbsPoint b 1 1 / 4 5 6 ;\n");
    // A failing problem reports the kernel's reason and still saves an undo image.
    const int undo = UndoImages();
    Script("Select a b\nSolve\n");
    EXPECT_TRUE(Message().startsWith(QStringLiteral("error "))) << Message().toStdString();
    EXPECT_EQ(UndoImages(), undo + 1);

    // TransmuteToFrame with "*": every point on the global origin.
    const std::vector<double> before = At(O("a"));
    Script("Select a b\nTransmuteToFrame 0 *\n");
    EXPECT_EQ(Message(),
              QStringLiteral("Command: TransmuteToFrame 0 *\n2 objects were selected.\n2 objects were "
                             "transmuted to FramePoints\n"));
    // The object keeps its name but changes its type. Its position, compared with the one taken
    // before, must not move, so the frame coordinates have to describe the same place.
    EXPECT_EQ(kx_GetObjectType(O("a")), KX_TYPE_FRAMEPOINT);
    const std::vector<double> after = At(O("a"));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(after[size_t(k)], before[size_t(k)], 1e-12);
}

TEST_F(ToolVerbsTest, SeedAtPointNeedsASolidAndPoints) {
    Open("AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 1 1 ;\nAbsPoint A0 1 1 / 0 0 9 ;\n");
    // The two corners make a block of 2 by 4 by 6 with one corner at the origin, so the point b at
    // (1, 1, 1) lies inside it and a lies on the corner itself.
    kx_OBJ lo = Build("lo", "AbsPoint", {0.0, 0.0, 0.0}), hi = Build("hi", "AbsPoint", {2.0, 4.0, 6.0});
    kx_OBJ box = Build("box", "BlockSolid",
                       {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, lo, hi},
                       {4, 1, 4, 1, 4, 1, 0});
    ASSERT_NE(box, nullptr);
    Script("Select box a b\nSeedAtPoint\n");
    EXPECT_EQ(Message(), QStringLiteral("Command: SeedAtPoint\n\n2 seeds were created."));
    const std::vector<kx_OBJ> seeds = OfType(KX_TYPE_ABSSEED);
    ASSERT_EQ(seeds.size(), 2u);
    // Seeds are numbered from 1 after their point's place in the selection:
    // A0 being taken does not move them off the prefix A.
    EXPECT_STREQ(kx_GetObjectName(seeds[0]), "A1");
    EXPECT_STREQ(kx_GetObjectName(seeds[1]), "A2");
    // Each seed stands where its point stands.
    const std::vector<double> s0 = At(seeds[0]), s1 = At(seeds[1]);
    // As fractions of the block's edges b is (1/2, 1/4, 1/6). Written with five places the last is
    // 0.16667, and 6 * 0.16667 = 1.00002, so the seed can be off by some 0.00002; the tolerance of
    // 0.0001 leaves room for that.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s0[size_t(k)], 0.0, 1e-4);
        EXPECT_NEAR(s1[size_t(k)], 1.0, 1e-4); // (u, v, w) are written with five places
    }

    // Two selections that do not qualify: too few objects, and two objects neither of which is a
    // solid. Both get the same message.
    const int undo = UndoImages();
    for (const char *lines : {"Select a\nSeedAtPoint\n", "Select a b\nSeedAtPoint\n"}) {
        Script(lines);
        EXPECT_EQ(Message(),
                  QStringLiteral("Command: SeedAtPoint\nA solid and one or more points must be selected."))
            << lines;
    }
    EXPECT_EQ(UndoImages(), std::min(undo + 1, int(CVzfDoc::kUndoSlots)))
        << "a selection that does not qualify still saves an undo image";
}

// ---------------------------------------------------------------- object, query and check verbs

TEST_F(ToolVerbsTest, TempCopyMakesAWireFrameOfTheSelection) {
    // The line is put on layer 5 so that the copy's layer can be told from a default; the 9 in the
    // command is the colour asked for.
    Open("AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 10 0 0 ;\nLine l 1 1 10x1 L:5 / * a b ;\n");
    Script("Select l\nTempCopy 9\n");
    EXPECT_EQ(Message(), QStringLiteral("<none>"));
    const std::vector<kx_OBJ> wires = OfType(KX_TYPE_WIREFRAME);
    ASSERT_EQ(wires.size(), 1u);
    kx_OBJ w = wires[0];
    EXPECT_STREQ(kx_GetObjectName(w), "temp_A");
    EXPECT_EQ(kx_GetObjectColor(w), 9);
    EXPECT_EQ(kx_GetObjectLayer(w), 5) << "one object selected: its layer";
    EXPECT_EQ(doc->CurrentObject(), w);
    int wiresIn = 0;
    ASSERT_TRUE(kx_GetWireFrameNumWires(w, &wiresIn));
    EXPECT_EQ(wiresIn, 1);
    const char *file = kx_GetObjectStr(w, 0);
    ASSERT_NE(file, nullptr);
    // The path is copied into a QString because it is needed after the document has closed, when
    // the string held by the object can no longer be used.
    const QString path = QFile::decodeName(file);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(path.startsWith(out)) << "a private temporary file";

    Script("Select a b\nTempCopy\n");
    EXPECT_EQ(Message(),
              QStringLiteral("TempCopy requires one or more visible objects\n(other than points) to be "
                             "selected"));
    // The file goes with the document.
    doc->OnCloseDocument();
    // Cleared so that nothing in the test can reach the closed document; the remaining check needs
    // only the path.
    doc = nullptr;
    EXPECT_FALSE(QFile::exists(path));
}

// Takes several verbs through one model, in an order that matters: W is destroyed after the first
// warning, objects are added for DivCoord and ClipWireframe, and the document is closed before the
// last verb.
TEST_F(ToolVerbsTest, WarningsDivCoordClipWireframeAndDumpRUL) {
    // A degree-1 patch of three rows has a u breakline: one warning.
    Open("AbsPoint q0 1 1 / 0 0 0 ;\nAbsPoint q1 1 1 / 1 0 0 ;\nAbsPoint q2 1 1 / 2 0 1 ;\n"
         "AbsPoint q3 1 1 / 0 1 0 ;\nAbsPoint q4 1 1 / 1 1 0 ;\nAbsPoint q5 1 1 / 2 1 1 ;\n"
         "BSurf W 1 1 4x1 4x1 0 / 1 1 3 { q0 q1 q2 q3 q4 q5 } ;\n");
    const QString report = Path(QStringLiteral("%vzfwarn.txt"));
    Script("Warnings\n");
    EXPECT_EQ(Message(), QStringLiteral("1 warning condition was detected.\n(Reported in file: ") + report +
                             QStringLiteral(")\n"));
    EXPECT_TRUE(ReadAll(report).contains("BSurf W has 1 degree-1 u=constant breakline."));
    // With its only faulty surface gone the model has nothing to warn of. The second run must also
    // remove the report that the first one wrote, or an old warning would still be found on disk.
    kx_ObjectDestroy(O("W"));
    Script("Warnings\n");
    EXPECT_EQ(Message(), QStringLiteral("No warning conditions were detected."));
    EXPECT_FALSE(QFile::exists(report)) << "no report is left";

    // DivCoord: a curve of 4 divisions over an arc of 10 does not fit.
    Script("DivCoord\n");
    EXPECT_EQ(Message(), QStringLiteral("All divisions are coordinated.\nFile was not written."));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/DivCoord.txt")));
    kx_OBJ a0 = Build("a0", "AbsPoint", {2.0, 0.0, 0.0}), a1 = Build("a1", "AbsPoint", {0.0, 2.0, 0.0}),
           a2 = Build("a2", "AbsPoint", {-2.0, 0.0, 0.0});
    kx_OBJ arc = Build("A10", "Arc", {kx_DEFAULTOBJECT, a0, a1, a2}, {10, 1, 1});
    kx_OBJ r = Build("rr", "AbsPoint", {0.0, 0.0, 1.0}), t = Build("tt", "AbsPoint", {0.0, 0.0, 2.0});
    // R10 has 4 divisions but rests on the arc A10 with 10. It is the one mismatch in the model,
    // hence a single line in the report.
    Build("R10", "RelCurve", {kx_DEFAULTOBJECT, arc, r, t, kx_DEFAULTOBJECT}, {4, 1});
    Script("DivCoord faults\n");
    const QString line = QString::asprintf("%-30s %d\n", "RelCurve R10", 1);
    EXPECT_EQ(ReadAll(out + QStringLiteral("/faults.TXT")), line.toLatin1());
    EXPECT_EQ(Message(), QStringLiteral("File saved: ") + out + QStringLiteral("/faults.TXT"));
    // A report that cannot be made fails the script's line.
    const QString failed = Script("DivCoord nosuch/faults\n");
    EXPECT_TRUE(failed.contains(QStringLiteral("DivCoord nosuch/faults\n   Failed: File could not be opened: ") + out +
                                QStringLiteral("/nosuch/faults.TXT\n")))
        << failed.toStdString();

    // ClipWireframe: the wires of a WireFrame written as a point file.
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("w.3da")), "0 0 0 0\n1 1 0 0\n1 1 1 0\n0 5 5 5\n1 6 5 5\n"));
    const QByteArray record =
        "WireFrame wf 9 1 / \"" + QFile::encodeName(Path(QStringLiteral("w.3da"))) + "\" * ;";
    kx_OBJ wf = kx_CreateObjectFromSyntax(model, record.constData(), nullptr);
    ASSERT_NE(wf, nullptr);
    // Makes the object read its file now, so that a bad point file fails here, with the kernel's
    // own reason, before the verb is tried.
    ASSERT_TRUE(kx_ForceValidTable(wf)) << kx_GetObjectError(wf);
    // The quotes keep a name with a space as one word, and the verb adds the ending .3DA itself.
    // Five rows went in, and five must come out.
    Script("Select wf\nClipWireframe \"clip out\"\n");
    const QString clip = out + QStringLiteral("/clip out.3DA");
    EXPECT_EQ(Message(), QStringLiteral("File saved: ") + clip);
    EXPECT_EQ(ReadAll(clip).count('\n'), 5);
    // The message file of an earlier line is removed first; otherwise its text could be taken for
    // the answer to a line that says nothing.
    QFile::remove(out + QStringLiteral("/%cmdmsg.txt"));
    Script("Select q0\nClipWireframe x.3da\n");
    EXPECT_EQ(Message(), QStringLiteral("<none>")) << "not a WireFrame: silent";

    // ~DumpRUL runs without a model too.
    doc->OnCloseDocument();
    doc = nullptr;
    struct Case {
        const char *line;
        QString message;
    };
    const Case cases[] = {
        {"DumpRUL", QStringLiteral("Command: DumpRUL\n Specification of a .RUL file is required.")},
        {"DumpRUL hull", QStringLiteral("Command: DumpRUL hull\nCould not open input file: ") + out +
                             QStringLiteral("/hull.RUL")},
    };
    for (const Case &c : cases) {
        QFile::remove(out + QStringLiteral("/%cmdmsg.txt"));
        // The line returns 0 although no model is open, unlike Solve, which returns 2. A missing
        // name or file is told in the message only.
        EXPECT_EQ(interp.ExecuteCommand(QString::fromLatin1(c.line), true), 0) << c.line;
        EXPECT_EQ(Message(), c.message) << c.line;
    }
}

TEST_F(ToolVerbsTest, SurfCurvKindNeedsTheCurvatureView) {
    // A model is open but no view of surface curvatures is, so the verb can only say what it
    // needs.
    Open("AbsPoint a 1 1 / 0 0 0 ;\n");
    Script("SurfCurvKind 1\n");
    EXPECT_EQ(Message(), QStringLiteral("Requires an open surface curvatures view."));
}

// ---------------------------------------------------------------- lines from automation

TEST_F(ToolVerbsTest, LinesFromAutomationCarryTheirSource) {
    Open("AbsPoint a 1 1 / 0 0 0 ;\n");
    // A developer dump refused through automation writes nothing; the same
    // line from a command file writes its file.
    const QString dump = out + QStringLiteral("/DUMPOBJS.TXT");
    // The refused line returns 0 too, so only the message and the absent file show the refusal. It
    // has to run before the accepted one, whose file would otherwise already be there.
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("DumpObjects"), true, CommandSource::Automation), 0);
    EXPECT_EQ(Message(),
              QStringLiteral("DumpObjects is a developer command; it is not run through automation."));
    EXPECT_FALSE(QFile::exists(dump));
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("DumpObjects"), true, CommandSource::CommandFile), 0);
    EXPECT_TRUE(QFile::exists(dump));
    EXPECT_EQ(Message(), QStringLiteral("File saved: ") + dump);
}

} // namespace
