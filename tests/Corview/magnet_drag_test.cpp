// Dragging points that live on other objects in the wireframe view, on a
// real display (Xvfb): a magnet follows the cursor over its surface and a
// ring slides along its snake to the place nearest the cursor, with their
// parameters snapped; the magnet's drag is one change that Undo takes back.
// Also a ring on a snake over a triangle mesh, and a mesh magnet nudged into
// another triangle.
#include "app/main_frame.h"
#include "document/vzf_doc.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/entity_types.h>
#include <kxkernel/kxkernel.h>
#include <kxkernel/model.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A flat square 10 x 10 in the plane z = 0 (u along x, v along y), two
// magnets on it, the straight snake between them, a ring on the snake at
// t = 0.4, one where the snake crosses x = 3, and a magnet a step along
// the snake's tangent from the first ring; the same square once more as
// a B-spline surface with a magnet in its middle.
const QByteArray kModel = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                          "AbsPoint a 1 -1 / 0 0 0 ;\nAbsPoint b 1 -1 / 10 0 0 ;\n"
                          "AbsPoint c 1 -1 / 0 10 0 ;\nAbsPoint d 1 -1 / 10 10 0 ;\n"
                          "Line l1 1 -1 8x1 / * a b ;\nLine l2 1 -1 8x1 / * c d ;\n"
                          "RuledSurf rs 2 1 10x1 10x1 0 / * l1 l2 ;\n"
                          "AbsMagnet m1 1 1 / rs 0.2 0.3 ;\nAbsMagnet m2 1 1 / rs 0.6 0.7 ;\n"
                          "LineSnake ls 1 1 8x1 / * m1 m2 ;\nAbsRing g0 1 1 / ls 0.4 ;\n"
                          "XYZRing xr 1 1 / 1 ls * * 3 ;\nTanMagnet tm 1 1 / g0 0.1 ;\n"
                          "BSurf bs 1 1 8x2 8x2 0 / 1 1 2 { a b c d } ;\nAbsMagnet mb 1 1 / bs 0.5 0.5 ;\n"
                          "EndModel;\n";

class MagnetDragTest : public GlFrameFixture {
protected:
    // The square seen from above.
    CWireView *Open() {
        CWireView *v =
            OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"),
                        QStringLiteral("magnets.vz2"), kModel, {900, 760}, &frame);
        if (!v) return nullptr;
        v->Cam().lon = 0;
        v->Cam().lat = 90;
        v->Cam().ortho = 1;
        v->RestartDrawing();
        return WaitDrawn(v) ? v : nullptr;
    }
    kx_OBJ O(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    QPoint ClientAt(CWireView *v, const double *p) {
        double w[3];
        EXPECT_TRUE(v->Project(p, w));
        const double s = v->devicePixelRatioF();
        return QPointF(w[0] / s, (v->PictureSize().height() - w[1]) / s).toPoint();
    }
    QPoint ClientOf(CWireView *v, const char *name) {
        double p[3];
        EXPECT_TRUE(kx_EvalPoint(O(name), p)) << name;
        return ClientAt(v, p);
    }
    double Real(const char *name, int i) {
        double r = 0;
        kx_GetObjectReal(O(name), i, &r);
        return r;
    }
    int HistoryLines() const {
        QFile f(doc->GetHistoryFileName());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : -1;
    }
    void Drag(CWireView *v, const char *name, QPoint to) {
        const QPoint at = ClientOf(v, name);
        QTest::mouseClick(v, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        ASSERT_EQ(doc->Selection(), HandleList{O(name)});
        QTest::mousePress(v, Qt::LeftButton, {}, at);
        ASSERT_TRUE(v->IsDragging());
        QTest::mouseMove(v, (at * 2 + to) / 3);
        QTest::mouseMove(v, (at + to * 2) / 3);
        QTest::mouseMove(v, to);
        QTest::mouseRelease(v, Qt::LeftButton, {}, to);
        EXPECT_FALSE(v->IsDragging());
    }
    CMainFrame *frame = nullptr;
};

} // namespace

TEST_F(MagnetDragTest, MagnetFollowsTheCursorOverItsSurface) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    const int lines = HistoryLines();
    const double target[3] = {5.5, 4.5, 0};
    const QPoint to = ClientAt(view, target);
    Drag(view, "m1", to);
    // u runs along x and v along y over the 10 x 10 square.
    EXPECT_NEAR(Real("m1", 0), 0.55, 0.004);
    EXPECT_NEAR(Real("m1", 1), 0.45, 0.004);
    // The reals are snapped to the U and V increments (0.001 by default).
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(Real("m1", i) * 1000, std::round(Real("m1", i) * 1000), 1e-6);
    const QPoint landed = ClientOf(view, "m1");
    EXPECT_LE((landed - to).manhattanLength(), 3);
    EXPECT_EQ(HistoryLines(), lines + 1);
    doc->OnEditUndo();
    EXPECT_EQ(Real("m1", 0), 0.2);
    EXPECT_EQ(Real("m1", 1), 0.3);
}

TEST_F(MagnetDragTest, RingSlidesAlongItsSnakeToTheNearestPlace) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    // The snake runs from (2, 3) to (6, 7); aim beside it, at t = 0.75.
    double on[3] = {2 + 4 * 0.75, 3 + 4 * 0.75, 0};
    const double beside[3] = {on[0] + 0.3, on[1] - 0.3, 0};
    Drag(view, "g0", ClientAt(view, beside));
    EXPECT_NEAR(Real("g0", 0), 0.75, 0.004);
    EXPECT_NEAR(Real("g0", 0) * 1000, std::round(Real("g0", 0) * 1000), 1e-6) << "the T increment";
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(O("g0"), p));
    EXPECT_NEAR(p[0] - p[1], -1.0, 1e-9) << "on the snake";
    EXPECT_NEAR(p[2], 0.0, 1e-9);
}

TEST_F(MagnetDragTest, XYZRingTakesTheCoordinateOfItsNewPlace) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    const double beside[3] = {5.3, 5.7, 0}; // nearest snake point (5, 6)
    Drag(view, "xr", ClientAt(view, beside));
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(O("xr"), p));
    EXPECT_NEAR(p[0], 5.0, 0.03);
    EXPECT_NEAR(p[0] - p[1], -1.0, 1e-9) << "on the snake";
    // The real is the x coordinate of the place the ring went to.
    EXPECT_NEAR(Real("xr", 0), p[0], 1e-9);
}

TEST_F(MagnetDragTest, TangentMagnetStaysOnTheTangentWithItsStepSnapped) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    double before[3];
    ASSERT_TRUE(kx_EvalPoint(O("tm"), before));
    ASSERT_NEAR(before[0] - before[1], -1.0, 1e-9);
    const double beside[3] = {4.6, 5.2, 0}; // nearest tangent point (4.4, 5.4)
    Drag(view, "tm", ClientAt(view, beside));
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(O("tm"), p));
    // The one-real search stops once its simplex has shrunk tenfold and
    // its two ends measure alike, which can leave it a few pixels short of
    // the cursor (here 0.1 model units is about 6 pixels).
    EXPECT_NEAR(p[0], 4.4, 0.1);
    EXPECT_GT(p[0], before[0]) << "moved towards the cursor";
    EXPECT_NEAR(p[0] - p[1], -1.0, 1e-9) << "on the tangent";
    // The step is snapped to the U increment (0.001 by default).
    EXPECT_NE(Real("tm", 0), 0.1);
    EXPECT_NEAR(Real("tm", 0) * 1000, std::round(Real("tm", 0) * 1000), 1e-6);
}

// Near the far edges the refining steps look just beyond the surface.
TEST_F(MagnetDragTest, MagnetReachesTheFarCornerOfItsSurface) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    const double corner[3] = {9.98, 9.98, 0};
    for (const char *name : {"m1", "mb"}) {
        SCOPED_TRACE(name);
        Drag(view, name, ClientAt(view, corner));
        double p[3];
        ASSERT_TRUE(kx_EvalPoint(O(name), p));
        EXPECT_NEAR(p[0], 9.98, 0.05);
        EXPECT_NEAR(p[1], 9.98, 0.05);
        doc->OnEditUndo();
    }
}

namespace {
// An object made through the kernel's constructor in the open model.
kx_OBJ Construct(kx_MODEL model, const char *name, const char *type, const std::vector<kx_OBJ> &sups,
                 const std::vector<double> &reals, const std::vector<int32_t> &ints,
                 const std::vector<int32_t> &sizes = {}) {
    SDARS sr{0, 0, 0, nullptr};
    for (kx_OBJ o : sups)
        kx_AppendSuppToSDARS(&sr, o);
    for (double v : reals)
        kx_AppendRealToSDARS(&sr, v);
    SDAI si{0, nullptr};
    for (int32_t v : ints)
        kx_AppendToSDAI(&si, v);
    SDAS ss{0, nullptr};
    int32_t *lens = nullptr;
    if (!sizes.empty()) {
        lens = static_cast<int32_t *>(std::malloc(sizes.size() * sizeof(int32_t)));
        for (size_t i = 0; i < sizes.size(); ++i)
            lens[i] = sizes[i];
    }
    kx_OBJ o =
        kx_ObjectConstruct(model, name, kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss, lens);
    if (o) kx_SetObjectFormatted(o, 1);
    return o;
}
// The model with a triangle mesh over the square 0..10 (cells of 2, two
// triangles each, the first one's diagonal from (0, 0) to (2, 2)), magnets
// at (1.4, 0.8) in the first triangle and (8.6, 9.2) in the last, the
// snake S between them and a ring R on it at 0.3, saved and opened as a
// user opens it, seen from above.
CWireView *OpenMeshModel(CCorviewApp *app, const QString &path, CMainFrame *frame, CVzfDoc *&doc) {
    kx_MODEL model = doc->Model();
    std::vector<double> reals{1.0, 1.0, 1.0};
    std::vector<int32_t> ints{0, 0, 0};
    const int n = 5;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            for (double v : {2.0 * i, 2.0 * j, 0.0})
                reals.push_back(v);
    auto at = [&](int i, int j) { return j * (n + 1) + i + 1; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            for (int v : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                ints.push_back(v);
    ints.push_back(0);
    kx_OBJ mesh = Construct(model, "M", "LtTriMesh", {kx_DEFAULTOBJECT}, reals, ints,
                            {(n + 1) * (n + 1), 2 * n * n, 1});
    if (!mesh) return nullptr;
    kx_OBJ g0 = Construct(model, "G0", "TMAbsMagnet", {mesh}, {0.3, 0.3}, {1});
    kx_OBJ g1 = Construct(model, "G1", "TMAbsMagnet", {mesh}, {0.3, 0.3}, {2 * n * n});
    kx_OBJ snake = Construct(model, "S", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1}, {}, {10, 1, 1, 0}, {2});
    kx_OBJ ring = Construct(model, "R", "TMAbsRing", {snake}, {0.3}, {});
    if (!g0 || !g1 || !snake || !ring || !kx_ForceValidTable(ring)) return nullptr;
    if (kx_SaveModelToFile(path.toLocal8Bit().constData(), model, 1, 0) != 0) return nullptr;
    doc = app->OpenDocumentFile(path);
    if (!doc) return nullptr;
    CWireView *view = frame->ActiveWireView();
    if (!view) return nullptr;
    view->Cam().lon = 0;
    view->Cam().lat = 90;
    view->Cam().ortho = 1;
    view->RestartDrawing();
    return view;
}
} // namespace

// A ring on a snake over a triangle mesh (the square 0..10 in cells of 2)
// slides along the snake to the place nearest the cursor and stops at the
// snake's end when the cursor goes past it; each drag is one change.
TEST_F(MagnetDragTest, MeshRingSlidesAlongItsSnakeAndStopsAtItsEnds) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    view = OpenMeshModel(app.get(), Path(QStringLiteral("mesh.vz2")), frame, doc);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    kx_OBJ snake = O("S");
    const int lines = HistoryLines();
    double q[3];
    ASSERT_TRUE(kx_CurvePt(snake, 0.75, q));
    const double beside[3] = {q[0] + 0.2, q[1] - 0.2, 0};
    messages.clear();
    Drag(view, "R", ClientAt(view, beside));
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_NEAR(Real("R", 0), 0.75, 0.01);
    EXPECT_NEAR(Real("R", 0) * 1000, std::round(Real("R", 0) * 1000), 1e-6) << "the T increment";
    EXPECT_EQ(HistoryLines(), lines + 1);
    // Past the far end along the snake: the ring stops at the end.
    double end[3];
    ASSERT_TRUE(kx_CurvePt(snake, 1.0, end));
    const double past[3] = {end[0] + 0.5, end[1] + 0.5, 0};
    Drag(view, "R", ClientAt(view, past));
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Real("R", 0), 1.0);
    // The click that selects the ring again is a drag without a move,
    // recorded as such.
    EXPECT_EQ(HistoryLines(), lines + 3) << ReadAll(doc->GetHistoryFileName()).constData();
    doc->OnEditUndo();
    EXPECT_NEAR(Real("R", 0), 0.75, 0.01);
}

// A mesh magnet nudged across its triangle's diagonal into the next
// triangle: the history line names the new triangle, Undo takes the magnet
// back to the first one, and Esc after a nudge gives back its triangle with
// its coordinates.
TEST_F(MagnetDragTest, NudgedMeshMagnetTakesItsTriangleAlongAndBack) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    view = OpenMeshModel(app.get(), Path(QStringLiteral("mesh.vz2")), frame, doc);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    view->setFocus();
    auto triangle = [&] {
        int32_t t = 0;
        kx_GetObjectInt(O("G0"), 0, &t);
        return t;
    };
    ASSERT_EQ(triangle(), 1);
    doc->SetNudgeStep(1.0);
    doc->ClearSelection();
    doc->SelectObject(O("G0"), 1);
    // The arrow whose screen direction is nearest to the model's +y: from
    // (1.4, 0.8) across the diagonal y = x into the first cell's other half.
    const double from[3] = {1.4, 0.8, 0}, to[3] = {1.4, 1.8, 0};
    double w0[3], w1[3];
    ASSERT_TRUE(view->Project(from, w0));
    ASSERT_TRUE(view->Project(to, w1));
    const double dx = w1[0] - w0[0], dy = w1[1] - w0[1];
    const int key = std::fabs(dy) > std::fabs(dx) ? (dy > 0 ? Qt::Key_Up : Qt::Key_Down)
                                                  : (dx > 0 ? Qt::Key_Right : Qt::Key_Left);
    auto send = [&](QEvent::Type type, int k, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, k, mods);
        QApplication::sendEvent(view, &e);
    };
    const int lines = HistoryLines();
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, key, Qt::ControlModifier);
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    ASSERT_EQ(triangle(), 2);
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(O("G0"), p));
    EXPECT_NEAR(p[1], 1.8, 0.05);
    EXPECT_GT(p[1], p[0]) << "above the diagonal";
    EXPECT_EQ(HistoryLines(), lines + 1);
    QFile h(doc->GetHistoryFileName());
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QString last = QString::fromLatin1(h.readAll().trimmed().split('\n').last()).mid(9);
    // The labels are the field template's ("u ", "v ").
    EXPECT_EQ(last.toStdString(),
              QString::asprintf("TMAbsMagnet G0 was dragged to tri = 2 u  = %.6f v  = %.6f", Real("G0", 0),
                                Real("G0", 1))
                  .toStdString());
    doc->OnEditUndo();
    EXPECT_EQ(triangle(), 1);
    EXPECT_EQ(Real("G0", 0), 0.3);
    EXPECT_EQ(Real("G0", 1), 0.3);
    // The step set after the model's last image went with the Undo.
    doc->SetNudgeStep(1.0);
    doc->ClearSelection();
    doc->SelectObject(O("G0"), 1);
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, key, Qt::ControlModifier);
    ASSERT_EQ(view->NudgedObject(), O("G0")) << view->BeepCount();
    ASSERT_EQ(triangle(), 2);
    send(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier);
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(triangle(), 1);
    EXPECT_EQ(Real("G0", 0), 0.3);
    EXPECT_EQ(Real("G0", 1), 0.3);
}

namespace {
// A sphere of radius 2 about (3, -2, 5) (a half circle turned about its
// tilted diameter), a magnet on its upper half, a half circle of radius 3
// about (10, -2, 0) in the plane z = 0 with a bead at arc length 1 from
// its start, the same half circle tabulated in 2 intervals with a bead on
// it, and a free point, all scaled by s (1 in metres, 1000 in
// millimetres).
QByteArray CurvedModel(double s, const char *units) {
    auto p = [s](const char *name, double x, double y, double z) {
        return QString::asprintf("AbsPoint %s 1 -1 / %.6f %.6f %.6f ;\n", name, x * s, y * s, z * s)
            .toLatin1();
    };
    return QByteArray("Vesmar 1.34 \nUnits: ") + units + "\nBeginModel;\n" + p("n", 4.2, -2, 6.6) +
           p("e", 4.6, -2, 3.8) + p("s", 1.8, -2, 3.4) +
           "Arc half 1 -1 16x1 / * 1 n e s ;\nLine ax 1 -1 1x1 / * s n ;\n"
           "RevSurf ball 7 1 16x2 24x2 1 / * half ax 0 360 ;\nAbsMagnet mg 1 1 / ball 0.3 0.1 ;\n" +
           p("c0", 13, -2, 0) + p("c1", 10, 1, 0) + p("c2", 7, -2, 0) +
           "Arc circ 1 1 16x1 / * 1 c0 c1 c2 ;\n" +
           QString::asprintf("ArcLenBead al 1 1 / circ %.6f ;\n", 1.0 * s).toLatin1() +
           p("fp", 8, 3, 1).replace(" -1 ", " 1 ") +
           "Arc coarse 1 -1 2x1 / * 1 c0 c1 c2 ;\nAbsBead cb 1 1 / coarse 0.8 ;\n" + p("P", 1, 2, 3) +
           p("Q", 4, -1, 0.5) + p("R", 0, 5, 2) + "Frame3 F3 1 -1 / P Q R ;\n" +
           QString::asprintf("FramePoint f5 1 1 / 5 F3 * %.6f %.6f %.6f ;\n", 1 * s, 0.0, -1 * s).toLatin1() +
           "EndModel;\n";
}
} // namespace

// On a curved model, in metres and in millimetres: a magnet dragged over a
// sphere lands under the cursor on the side that faces the eye and stays on
// the sphere; a bead given by its arc length, dragged along a half circle,
// takes the arc the cursor asks for (the circle's parameter is not its
// angle), also on a circle tabulated in two intervals; a free point dragged
// in a tilted perspective view stays in the plane through its start
// parallel to the screen, and there the magnet takes the sphere's point
// that faces the eye under the cursor.
class CurvedDragTest : public MagnetDragTest, public ::testing::WithParamInterface<double> {};

TEST_P(CurvedDragTest, HostsInMetresAndMillimetres) {
    {
        const double s = GetParam();
        const char *units = s == 1.0 ? "m kg" : "mm g";
        CWireView *view =
            OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"),
                        QStringLiteral("curved.vz2"), CurvedModel(s, units), {900, 760}, &frame);
        ASSERT_NE(view, nullptr);
        view->Cam().lon = 0;
        view->Cam().lat = 90;
        view->Cam().ortho = 1;
        view->RestartDrawing();
        ASSERT_TRUE(WaitDrawn(view));
        const double c[3] = {3 * s, -2 * s, 5 * s}, R = 2 * s;
        double m[3];
        ASSERT_TRUE(kx_EvalPoint(O("mg"), m));
        ASSERT_GT(m[2], c[2]) << "the magnet starts on the upper half";
        // Aim at the point of the upper half above (3.9, -1.4).
        const double ax = 0.9 * s, ay = 0.6 * s;
        const double want[3] = {c[0] + ax, c[1] + ay, c[2] + std::sqrt(R * R - ax * ax - ay * ay)};
        Drag(view, "mg", ClientAt(view, want));
        ASSERT_TRUE(kx_EvalPoint(O("mg"), m));
        EXPECT_NEAR(std::hypot(m[0] - c[0], m[1] - c[1], m[2] - c[2]), R, 1e-6 * R) << "on the sphere";
        EXPECT_NEAR(m[0], want[0], 0.02 * s);
        EXPECT_NEAR(m[1], want[1], 0.02 * s);
        EXPECT_GT(m[2], c[2]) << "on the side that faces the eye";

        // The bead: the cursor at angle 1.5 from the circle's start.
        const double cc[3] = {10 * s, -2 * s, 0}, Rc = 3 * s, th = 1.5;
        const double onArc[3] = {cc[0] + Rc * std::cos(th), cc[1] + Rc * std::sin(th), 0};
        Drag(view, "al", ClientAt(view, onArc));
        double b[3];
        ASSERT_TRUE(kx_EvalPoint(O("al"), b));
        EXPECT_NEAR(std::hypot(b[0] - cc[0], b[1] - cc[1]), Rc, 1e-6 * Rc) << "on the circle";
        EXPECT_NEAR(Real("al", 0), Rc * th, 0.02 * s) << "the arc length";
        EXPECT_NEAR(std::atan2(b[1] - cc[1], b[0] - cc[0]) * Rc, Real("al", 0), 1e-6 * s);

        // The free point in a tilted perspective view, snaps off.
        view->Cam().lon = 35;
        view->Cam().lat = 25;
        view->Cam().ortho = 0;
        view->RestartDrawing();
        ASSERT_TRUE(WaitDrawn(view));
        view->m_snaps.on = {0, 0, 0, 0, 0, 0};
        double f0[3], w0[3];
        ASSERT_TRUE(kx_EvalPoint(O("fp"), f0));
        ASSERT_TRUE(view->Project(f0, w0));
        const QPoint at = ClientOf(view, "fp");
        Drag(view, "fp", at + QPoint(60, -40));
        double f1[3], w1[3];
        ASSERT_TRUE(kx_EvalPoint(O("fp"), f1));
        ASSERT_TRUE(view->Project(f1, w1));
        EXPECT_NEAR(w1[2], w0[2], 1e-6) << "same depth";
        const double dpr = view->devicePixelRatioF();
        EXPECT_NEAR(w1[0] - w0[0], 60 * dpr, 1.01);
        EXPECT_NEAR(w1[1] - w0[1], 40 * dpr, 1.01);
        // Across the line of sight, which the camera's angles give.
        double eye[3];
        kx_Polar2Cartesian(25, 35, 1.0, eye);
        EXPECT_NEAR((f1[0] - f0[0]) * eye[0] + (f1[1] - f0[1]) * eye[1] + (f1[2] - f0[2]) * eye[2], 0,
                    1e-6 * s);

        // In this view the magnet goes to the point of the sphere that
        // faces the eye under the cursor: the sphere's point 40 degrees
        // from the eye's direction.
        const Camera &cam = view->Cam();
        double e[3];
        kx_Polar2Cartesian(cam.lat, cam.lon, cam.radius, e);
        for (int k = 0; k < 3; ++k)
            e[k] += cam.target[k];
        double dir[3] = {e[0] - c[0], e[1] - c[1], e[2] - c[2]};
        const double dl = std::hypot(dir[0], dir[1], dir[2]);
        for (double &x : dir)
            x /= dl;
        // A unit vector across dir, in the horizontal plane.
        double side[3] = {-dir[1], dir[0], 0};
        const double sl = std::hypot(side[0], side[1]);
        side[0] /= sl, side[1] /= sl;
        const double a = 40 * M_PI / 180;
        double q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = c[k] + R * (std::cos(a) * dir[k] + std::sin(a) * side[k]);
        Drag(view, "mg", ClientAt(view, q));
        ASSERT_TRUE(kx_EvalPoint(O("mg"), m));
        EXPECT_NEAR(std::hypot(m[0] - c[0], m[1] - c[1], m[2] - c[2]), R, 1e-6 * R);
        EXPECT_LT(std::hypot(m[0] - q[0], m[1] - q[1], m[2] - q[2]), 0.03 * R)
            << "under the cursor, near side";

        // A bead on a half circle tabulated in only 2 intervals still
        // lands where the cursor is on the circle.
        double cr[3];
        const double th2 = 2.2;
        const double onCoarse[3] = {cc[0] + Rc * std::cos(th2), cc[1] + Rc * std::sin(th2), 0};
        Drag(view, "cb", ClientAt(view, onCoarse));
        ASSERT_TRUE(kx_EvalPoint(O("cb"), cr));
        EXPECT_NEAR(std::atan2(cr[1] - cc[1], cr[0] - cc[0]), th2, 0.01);

        // A frame point free only along its tilted frame's y axis: x and z
        // keep their reals, the point slides along that axis to the place
        // nearest the cursor on the screen.
        double g0[3], g1[3], r0[3], r1[3];
        for (int k = 0; k < 3; ++k)
            r0[k] = Real("f5", k);
        ASSERT_TRUE(kx_EvalPoint(O("f5"), g0));
        const QPoint gat = ClientOf(view, "f5"), gto = gat + QPoint(40, -30);
        Drag(view, "f5", gto);
        ASSERT_TRUE(kx_EvalPoint(O("f5"), g1));
        for (int k = 0; k < 3; ++k)
            r1[k] = Real("f5", k);
        EXPECT_EQ(r1[0], r0[0]);
        EXPECT_EQ(r1[2], r0[2]);
        ASSERT_NE(r1[1], r0[1]);
        EXPECT_NEAR(std::hypot(g1[0] - g0[0], g1[1] - g0[1], g1[2] - g0[2]), std::fabs(r1[1] - r0[1]),
                    1e-9 * s)
            << "along a unit axis";
        // The axis on the screen, and the cursor's distance from it.
        double far[3], wa[3], wb[3], wg[3];
        for (int k = 0; k < 3; ++k)
            far[k] = g0[k] + (g1[k] - g0[k]) * 2;
        ASSERT_TRUE(view->Project(g0, wa));
        ASSERT_TRUE(view->Project(far, wb));
        ASSERT_TRUE(view->Project(g1, wg));
        const double dpr2 = view->devicePixelRatioF();
        const double cxw = wa[0] + 40 * dpr2, cyw = wa[1] + 30 * dpr2;
        const double ux = wb[0] - wa[0], uy = wb[1] - wa[1], ul = std::hypot(ux, uy);
        const double across = std::fabs((cxw - wa[0]) * uy - (cyw - wa[1]) * ux) / ul;
        EXPECT_NEAR(std::hypot(wg[0] - cxw, wg[1] - cyw), across, 1.5 * dpr2) << "nearest the cursor";
    }
}

INSTANTIATE_TEST_SUITE_P(Units, CurvedDragTest, ::testing::Values(1.0, 1000.0));

// A magnet on a plane seen nearly edge-on, from the model's own stored view:
// the steps that refine the grid point must not throw it further from the
// cursor than it started, off its surface.
TEST_F(MagnetDragTest, AMagnetOnAPlaneSeenEdgeOnNeverGoesFurtherFromTheCursor) {
    const QByteArray text = ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/tests/data/models/sweep/snakes.vz2"));
    ASSERT_FALSE(text.isEmpty());
    CWireView *view =
        OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"),
                    QStringLiteral("snakes.vz2"), text, {900, 760}, &frame);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    view->m_snaps.on = {0, 0, 0, 0, 0, 0};
    kx_OBJ o = O("M40");
    ASSERT_NE(o, nullptr);
    double p0[3], p1[3];
    ASSERT_TRUE(kx_EvalPoint(o, p0));
    const QPoint at = ClientAt(view, p0), to = at + QPoint(25, -18);
    doc->ClearSelection();
    doc->SelectObject(o, 1);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    QCoreApplication::processEvents();
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsDragging());
    QTest::mouseMove(view, (at + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    ASSERT_EQ(kx_GetObjectError(o), 0);
    ASSERT_TRUE(kx_EvalPoint(o, p1));
    double w0[3], w1[3];
    ASSERT_TRUE(view->Project(p0, w0));
    ASSERT_TRUE(view->Project(p1, w1));
    const double dpr = view->devicePixelRatioF();
    const double cx = w0[0] + 25 * dpr, cy = w0[1] + 18 * dpr;
    EXPECT_LE(std::hypot(w1[0] - cx, w1[1] - cy) / dpr, std::hypot(w0[0] - cx, w0[1] - cy) / dpr + 0.5);
    double u = 0, v = 0;
    kx_OBJ surf = nullptr;
    ASSERT_TRUE(kx_Magnet(o, &surf, &u, &v));
    EXPECT_GE(u, 0);
    EXPECT_LE(u, 1);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1);
}

// Every shown, draggable, unlocked point-class object of the sweep models
// read from their files, dragged 25 pixels right and 18 up with the snaps
// off, seen from an oblique camera: it ends nearer the cursor on the screen than it started (a free
// point right under it), is not in error, and Undo gives back its exact
// reals. Prints every object that breaks the rule.
TEST_F(MagnetDragTest, EveryDraggableObjectOfTheSweepModelsFollowsTheCursor) {
    int dragged = 0;
    QStringList broken;
    bool first = true;
    for (const char *file : {"points.vz2", "snakes.vz2", "surfaces.vz2", "derived.vz2", "trim.vz2"}) {
        const QByteArray text = ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/tests/data/models/sweep/") +
                                              QLatin1String(file));
        ASSERT_FALSE(text.isEmpty()) << file;
        CWireView *view = nullptr;
        if (first) {
            view =
                OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"),
                            QLatin1String(file), text, {900, 760}, &frame);
            first = false;
        } else {
            ASSERT_TRUE(WriteAll(Path(QLatin1String(file)), text));
            doc = app->OpenDocumentFile(Path(QLatin1String(file)));
            ASSERT_NE(doc, nullptr);
            view = frame->ActiveWireView();
        }
        ASSERT_NE(view, nullptr);
        // An oblique camera: no surface of the models is seen edge-on.
        view->Cam().lon = 40;
        view->Cam().lat = 30;
        view->RestartDrawing();
        ASSERT_TRUE(WaitDrawn(view));
        view->m_snaps.on = {0, 0, 0, 0, 0, 0};
        SDAH list{0, nullptr};
        kx_ListObjectsOfClass(doc->Model(), 1, 1, &list);
        // Undo reads the model image back: names, not handles, last.
        std::vector<QByteArray> names;
        for (int i = 0; i < list.count; ++i)
            names.push_back(kx_GetObjectName(list.data[i]));
        kx_RedimSDAH(&list, 0);
        const QSize size = view->size();
        for (const QByteArray &name : names) {
            kx_OBJ o = O(name.constData());
            if (!kx_IsDraggableType(kx_GetObjectType(o)) || kx_GetObjectLocked(o)) continue;
            const QString who = QString::fromLatin1(file) + " " + QString::fromLatin1(kx_GetObjectName(o));
            double p0[3];
            if (!kx_EvalPoint(o, p0)) continue;
            const QPoint at = ClientAt(view, p0);
            const QPoint to = at + QPoint(25, -18);
            if (!QRect(QPoint(5, 5), size - QSize(10, 10)).contains(at) ||
                !QRect(QPoint(5, 5), size - QSize(10, 10)).contains(to))
                continue;
            std::vector<double> reals(size_t(kx_NRealsAndRealSups(o)));
            for (size_t i = 0; i < reals.size(); ++i)
                kx_GetObjectReal(o, int(i), &reals[i]);
            doc->ClearSelection();
            doc->SelectObject(o, 1);
            doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
            QCoreApplication::processEvents();
            messages.clear();
            QTest::mousePress(view, Qt::LeftButton, {}, at);
            if (!view->IsDragging()) {
                broken << who + ": no drag from its own place";
                continue;
            }
            QTest::mouseMove(view, (at + to) / 2);
            QTest::mouseMove(view, to);
            QTest::mouseRelease(view, Qt::LeftButton, {}, to);
            ++dragged;
            double p1[3];
            if (!MessageTexts().isEmpty()) broken << who + ": " + MessageTexts().join(QLatin1Char('|'));
            if (kx_GetObjectError(o) != 0 || !kx_EvalPoint(o, p1)) {
                broken << who + ": in error after the drag";
                continue;
            }
            // On the screen, in pixels: a bound point may stay where it is
            // (the cursor across its curve, or off its mesh), but never
            // goes further from the cursor.
            double w0[3], w1[3];
            ASSERT_TRUE(view->Project(p0, w0));
            ASSERT_TRUE(view->Project(p1, w1));
            const double dpr = view->devicePixelRatioF();
            const double cx = w0[0] + 25 * dpr, cy = w0[1] + 18 * dpr;
            const double before = std::hypot(w0[0] - cx, w0[1] - cy) / dpr,
                         after = std::hypot(w1[0] - cx, w1[1] - cy) / dpr;
            const int type = kx_GetObjectType(o);
            const bool free =
                kx_GetTypeSubClass(type) == 'p' && reals.size() >= 3 && type != kx_GetTypeNo("FramePoint");
            if (after > before + 0.5 || (free && after > 1.5))
                broken << who +
                              QStringLiteral(": from %1 to %2 pixels off the cursor").arg(before).arg(after);
            doc->OnEditUndo();
            o = O(name.constData());
            for (size_t i = 0; i < reals.size(); ++i) {
                double r = 0;
                kx_GetObjectReal(o, int(i), &r);
                if (r != reals[i]) broken << who + QStringLiteral(": real %1 not given back by Undo").arg(i);
            }
        }
    }
    EXPECT_GE(dragged, 10);
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
}
