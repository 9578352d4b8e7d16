// The wireframe view on a real display (run under Xvfb): a model is opened
// into a child frame, drawn progressively by the idle work, and the view's
// picture shows the background colour and each object's palette colour
// where its evaluated table projects; the model saves as the kernel's
// writer writes it.
#include "app/main_frame.h"
#include "document/model_settings.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/curvature_view.h"
#include "views/kx_gl_draw.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/array.h>
#include <kxkernel/bbox.h>
#include <kxkernel/clearance.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/units.h>

#include <GL/gl.h>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <cmath>

namespace {

class WireViewTest : public GlFrameFixture {
protected:
    CWireView *OpenAndDraw(const QString &ini, const QByteArray &text = SmallModelText()) {
        CWireView *view = OpenInFrame(ini, QStringLiteral("boat.vz2"), text, {900, 700});
        // A header the reader refuses (units it does not know) would leave
        // the model without units and the test running in none.
        EXPECT_TRUE(doc && doc->HeaderErrorsAtOpen() == 0) << "the model's header was refused";
        return view;
    }
    // True when a pixel of the colour lies within r pixels of (x, y).
    static bool NearColour(const QImage &img, int x, int y, QColor c, int r = 3) {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) continue;
                const QColor p = img.pixelColor(px, py);
                if (std::abs(p.red() - c.red()) <= 2 && std::abs(p.green() - c.green()) <= 2 &&
                    std::abs(p.blue() - c.blue()) <= 2)
                    return true;
            }
        return false;
    }
    static QPoint ToImage(CWireView *view, const QImage &img, const double *p) {
        double w[3];
        EXPECT_TRUE(view->Project(p, w));
        const double sx = double(img.width()) / view->PictureSize().width();
        const double sy = double(img.height()) / view->PictureSize().height();
        return QPoint(int(w[0] * sx), int(img.height() - 1 - w[1] * sy));
    }
};

QColor Palette(int n) {
    float r, g, b;
    kx_gl_PaletteColor(n, &r, &g, &b);
    return QColor(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)));
}

} // namespace

TEST_F(WireViewTest, PictureShowsBackgroundAndObjectColoursWhereTablesProject) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->DrawnCount(), 5);
    const QImage img = view->grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(img.width() - 3, img.height() - 3), QColor(0, 0, 0));

    // Points in colour 12, drawn 3 pixels wide at their locations.
    for (const char *name : {"a", "b", "c", "d"}) {
        double p[3];
        ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(doc->Model(), name), p));
        const QPoint q = ToImage(view, img, p);
        EXPECT_TRUE(NearColour(img, q.x(), q.y(), Palette(12), 2)) << name;
    }
    // The curve in colour 10 along its evaluated table.
    int n = 0;
    const s_Array *t = kx_GetCurveTable(kx_GetObjectFromName(doc->Model(), "k"), &n);
    ASSERT_NE(t, nullptr);
    for (int i : {n / 4, n / 2, 3 * n / 4}) {
        const double p[3] = {kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2), kx::A3(t, i, 0, 3)};
        const QPoint q = ToImage(view, img, p);
        EXPECT_TRUE(NearColour(img, q.x(), q.y(), Palette(10), 2)) << i;
    }
    // Status panes follow the camera.
    EXPECT_TRUE(view->LatText().startsWith(QLatin1String("Lat ")));
}

TEST_F(WireViewTest, BackgroundComesFromTheSettings) {
    CWireView *view = OpenAndDraw(
        "[Display]\nBackgroundRed=1.0\nBackgroundGreen=1.0\nBackgroundBlue=0.5\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    const QImage img = view->grabFramebuffer();
    EXPECT_EQ(img.pixelColor(2, 2), QColor(255, 255, 127));
    // Contrast colour: 0 where the background is above 0.5, else 255.
    EXPECT_EQ(view->IndexColour(17), QColor(0, 0, 255));
}

TEST_F(WireViewTest, ChangeRedrawsAndSaveMatchesTheKernelWriter) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    kx_OBJ a = kx_GetObjectFromName(doc->Model(), "a");
    kx_SetObjectReal(a, 2, 1.0);
    kx_InvalidateObjectAndDependencies(a);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, a);
    doc->SaveUndoImage();
    EXPECT_TRUE(app->IdleActive());
    ASSERT_TRUE(WaitDrawn(view));
    const QImage img = view->grabFramebuffer();
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(a, p));
    EXPECT_DOUBLE_EQ(p[2], 1.0);
    const QPoint q = ToImage(view, img, p);
    EXPECT_TRUE(NearColour(img, q.x(), q.y(), Palette(12), 2)) << q.x() << "," << q.y();

    ASSERT_TRUE(doc->OnFileSave());
    const QString ref = Path(QStringLiteral("ref.vz2"));
    ASSERT_EQ(kx_SaveModelToFile(QFile::encodeName(ref).constData(), doc->Model(), 1, 1), 0);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("boat.vz2"))), ReadAll(ref));
}

TEST_F(WireViewTest, ObjectsThatDoNotEvaluateAreSkippedWithoutMessages) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "BSurf s 13 1 8x2 6x3 1 / 3 3 4\n    { a b c\n      d a b } ;\nEndModel;");
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(messages.empty());
    // The surface's 6 points do not divide into rows of 4: it is in error
    // and skipped, the rest is drawn.
    kx_OBJ s = kx_GetObjectFromName(doc->Model(), "s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(kx_GetObjectError(s), 134);
    const QImage img = view->grabFramebuffer();
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(doc->Model(), "b"), p));
    const QPoint q = ToImage(view, img, p);
    EXPECT_TRUE(NearColour(img, q.x(), q.y(), Palette(12), 2));
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("boat.HST")))
                    .contains(QStringLiteral(" Error %1 BSurf s").arg(kx_GetErrorNumber(134)).toLatin1()));
}

TEST_F(WireViewTest, GridOfAxisViewsAndItsSpacing) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeGrid=yes\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    // Looking along x, orthographic, with a picture 7 units high: y runs
    // across, z up, and the spacing is 1 (log10 7 - 0.6 = 0.245).
    view->CameraCommand(Qt::Key_X, Qt::ShiftModifier);
    view->Cam().radius = 7.0 * 42.0 / 24.0;
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->m_gridDrawn, 1);
    EXPECT_DOUBLE_EQ(view->m_gridSpacing, 1.0);
    EXPECT_EQ(view->GridText(), QStringLiteral("Grid 1.   "));
    // A grid line in colour 1 or 9 crosses the picture.
    const QImage img = view->grabFramebuffer();
    bool line = false;
    for (int x = 0; x < img.width() && !line; ++x)
        line = img.pixelColor(x, img.height() / 3) == Palette(1) ||
               img.pixelColor(x, img.height() / 3) == Palette(9);
    EXPECT_TRUE(line);
    // The spacing is 10^floor(log10 E - 0.6): heights whose logarithm's
    // fraction lies below 0.6 drop a decade (2 and 20 give 0.1 and 1), those
    // above keep theirs (7 and 50 give 1 and 10); without the 0.6, or with
    // a rounded logarithm, some of them would differ.
    for (const auto &[height, spacing] : {std::pair{2.0, 0.1}, std::pair{20.0, 1.0}, std::pair{50.0, 10.0},
                                          std::pair{0.05, 0.01}}) {
        view->Cam().radius = height * 42.0 / 24.0;
        view->RefreshView();
        ASSERT_TRUE(WaitDrawn(view));
        EXPECT_EQ(view->m_gridDrawn, 1) << height;
        EXPECT_DOUBLE_EQ(view->m_gridSpacing, spacing) << height;
    }
    view->Cam().radius = 7.0 * 42.0 / 24.0;
    // Looking at a place so far out that a spacing no longer moves the
    // numbers: no lines are counted there, and the pane says so.
    for (const double far : {1e30, 1e300}) {
        view->Cam().target[1] = far;
        view->RefreshView();
        ASSERT_TRUE(WaitDrawn(view));
        EXPECT_EQ(view->m_gridDrawn, 2) << far;
        EXPECT_EQ(view->GridText(), QStringLiteral("Grid out of range")) << far;
    }
    view->Cam().target[1] = 0;
    // The axis across the picture stays across whatever the latitude: a
    // plan view gets lines both ways, a raised eye the lines across only.
    const auto crossings = [](const QImage &img, bool alongRow) {
        int n = 0;
        bool was = false;
        const int len = alongRow ? img.width() : img.height();
        for (int t = 0; t < len; ++t) {
            const QColor c = alongRow ? img.pixelColor(t, img.height() / 3) : img.pixelColor(img.width() / 3, t);
            const bool grid = c == Palette(1) || c == Palette(9);
            n += grid && !was;
            was = grid;
        }
        return n;
    };
    const struct {
        double lat;
        bool vertical, horizontal;
    } looks[] = {{90, true, true}, {30, true, false}, {0, true, true}};
    for (const auto &l : looks) {
        view->Cam().lat = l.lat;
        view->Cam().lon = 0;
        view->RefreshView();
        ASSERT_TRUE(WaitDrawn(view));
        EXPECT_EQ(view->m_gridDrawn, 1) << l.lat;
        const QImage shot = view->grabFramebuffer();
        EXPECT_EQ(crossings(shot, true) >= 3, l.vertical) << l.lat;
        EXPECT_EQ(crossings(shot, false) >= 3, l.horizontal) << l.lat;
    }
    // A roll takes the grid away.
    view->Cam().roll = 0.1;
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->m_gridDrawn, 0);
    struct {
        double spacing;
        const char *label;
    } labels[] = {{1e5, "1E+05"},  {1000, "1000."},  {1, "1.   "},
                  {0.01, "0.01 "}, {0.001, "0.001"}, {1e-5, "1E-05"}};
    for (const auto &l : labels)
        EXPECT_EQ(CKXWireView::GridLabel(l.spacing).toStdString(), l.label);
}

TEST_F(WireViewTest, CameraKeysKeepTheirLimitsAndGesturesKeepTheCameraConsistent) {
    CWireView *view = OpenAndDraw("[Settings]\nDegreeIncrement=40\n");
    ASSERT_NE(view, nullptr);
    Camera &cam = view->Cam();
    cam.lat = 30;
    view->CameraCommand(Qt::Key_Up, {});
    view->CameraCommand(Qt::Key_Up, {});
    EXPECT_DOUBLE_EQ(cam.lat, 90); // stops at the pole
    cam.roll = 170;
    view->CameraCommand(Qt::Key_Plus, {});
    EXPECT_DOUBLE_EQ(cam.roll, -150); // wraps into [-180, 180]
    const double r = cam.radius;
    view->CameraCommand(Qt::Key_PageUp, {});
    EXPECT_NEAR(cam.radius, r / 1.2589254, 1e-5 * r);
    view->CameraCommand(Qt::Key_F8, {}); // previous camera back
    EXPECT_NEAR(cam.radius, r, 1e-9 * r);

    // A rotation of the eye by nothing leaves the angles as they were, also
    // with a roll; the target's picture stays in the middle.
    cam.lat = 25;
    cam.lon = -60;
    cam.roll = 12;
    std::array<double, 16> identity{};
    identity[0] = identity[5] = identity[10] = identity[15] = 1;
    view->RotateEye(identity);
    EXPECT_NEAR(cam.lat, 25, 1e-9);
    EXPECT_NEAR(cam.lon, -60, 1e-9);
    EXPECT_NEAR(cam.roll, 12, 1e-9);
    view->ComputeMatrices();
    double w[3];
    ASSERT_TRUE(view->Project(cam.target, w));
    EXPECT_NEAR(w[0], view->PictureSize().width() / 2.0, 1e-6);
    EXPECT_NEAR(w[1], view->PictureSize().height() / 2.0, 1e-6);
    EXPECT_EQ(CVZGLView::RadiusLabel(12345), QStringLiteral("1.2E4"));
    EXPECT_EQ(CVZGLView::RadiusLabel(0.05), QStringLiteral("0.050"));
}

// View/Previous (F8) goes back to the camera before the last camera
// command, whatever keys that are no camera commands were pressed since:
// Ctrl and Shift held for a click, Enter that draws again.
TEST_F(WireViewTest, PreviousCameraOutlivesKeysThatAreNoCameraCommands) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    view->setFocus();
    const Camera before = view->Cam();
    QTest::keyClick(view, Qt::Key_Up);
    ASSERT_TRUE(WaitDrawn(view));
    const double turned = view->Cam().lat;
    ASSERT_NE(turned, before.lat);
    for (Qt::Key k : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Return}) {
        QTest::keyClick(view, k);
        ASSERT_TRUE(WaitDrawn(view));
        EXPECT_EQ(view->Cam().lat, turned) << k;
    }
    QTest::keyClick(view, Qt::Key_F8);
    EXPECT_EQ(view->Cam().lat, before.lat);
    EXPECT_EQ(view->Cam().lon, before.lon);
    EXPECT_EQ(view->Cam().radius, before.radius);
}

// Zoom All (F9) fits what the view shows: the mirror image about y = 0 of
// a model drawn on one side counts while the view draws it (F5) and not
// otherwise.
TEST_F(WireViewTest, ZoomAllFitsTheSymmetryImagesOnlyWhereShown) {
    QByteArray text = SmallModelText();
    text.replace("Units: m kg\n", "Units: m kg\nSymmetry:  y\n");
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\nWireframeSymmetry=yes\n", text);
    ASSERT_NE(view, nullptr);
    BBox box{};
    kx_GetVisibleBBox(doc->Model(), &box);
    ASSERT_TRUE(box.valid);
    ASSERT_NEAR(box.min[1], 0, 1e-9);
    ASSERT_NEAR(box.max[1], 4, 1e-9);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F9);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_NEAR(view->Cam().target[1], 0, 1e-6) << "the mirrored half is in the picture";
    const double both = view->Cam().radius;
    QTest::keyClick(view, Qt::Key_F5);
    QTest::keyClick(view, Qt::Key_F9);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_NEAR(view->Cam().target[1], (box.min[1] + box.max[1]) / 2, 1e-6);
    EXPECT_LT(view->Cam().radius, both);
}

static void NoPicks(CVzfDoc *, kx_OBJ, int, kx_OBJ, int, int, HandleList *, const double *) {}

// The status bar shows the support-pick prompt of the model whose view is
// active: another model's view activated clears it, the first one's view
// brings it back.
TEST_F(WireViewTest, PickPromptFollowsTheActiveView) {
    CMainFrame *frame = nullptr;
    CWireView *first = OpenInFrame(QStringLiteral("[Display]\nWireframeAxes=no\n"), QStringLiteral("one.vz2"),
                                   SmallModelText(), {900, 700}, &frame);
    ASSERT_NE(first, nullptr);
    CVzfDoc *one = doc;
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("two.vz2")), SmallModelText()));
    CVzfDoc *two = app->OpenDocumentFile(Path(QStringLiteral("two.vz2")));
    ASSERT_NE(two, nullptr);
    CWireView *second = frame->ActiveWireView();
    ASSERT_NE(second, first);
    ASSERT_TRUE(WaitDrawn(second));
    QMdiSubWindow *subOne = nullptr, *subTwo = nullptr;
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList()) {
        if (w->isAncestorOf(first)) subOne = w;
        if (w->isAncestorOf(second)) subTwo = w;
    }
    ASSERT_TRUE(subOne && subTwo);
    frame->MdiArea()->setActiveSubWindow(subOne);
    QCoreApplication::processEvents();
    HandleList picked;
    one->PushSupportRequest(NoPicks, kx_GetObjectFromName(one->Model(), "k"),
                            kx_GetObjectFromName(one->Model(), "k"), 0, 'p', 1, 0, &picked, nullptr,
                            QStringLiteral("Points"));
    const QString prompt = frame->StatusMessage();
    ASSERT_TRUE(prompt.contains(QStringLiteral("or press Esc to cancel"))) << prompt.toStdString();
    frame->MdiArea()->setActiveSubWindow(subTwo);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->StatusMessage().isEmpty()) << frame->StatusMessage().toStdString();
    frame->MdiArea()->setActiveSubWindow(subOne);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->StatusMessage(), prompt);
    one->OnCancelSupportsSet();
}

// A picture wider than the renderer can make: the view says so once, in
// a warning, and its child frame closes; a split frame too.
TEST_F(WireViewTest, APictureThatCannotBeMadeClosesItsFrame) {
    CMainFrame *frame = nullptr;
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "AbsPoint e 12 1 / 0 9 3 ;\nAbsPoint f 12 1 / 10 9 3 ;\nLine ln 10 1 8x1 / * e "
                              "f ;\nRuledSurf sf 5 1 4x2 4x2 0 / * k ln ;\nEndModel;");
    CWireView *view = OpenInFrame(QStringLiteral("[Display]\nWireframeAxes=no\n"), QStringLiteral("one.vz2"),
                                  text, {900, 700}, &frame);
    ASSERT_NE(view, nullptr);
    GLint most = 0;
    view->makeCurrent();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    view->doneCurrent();
    ASSERT_GT(most, 0);
    // The surface curvature view sits in a split frame beside its legend.
    doc->ClearSelection();
    doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "sf"));
    QString error;
    CSurfaceCurvature *curvature = OpenCurvatureView(frame, doc, true, &error);
    ASSERT_NE(curvature, nullptr) << error.toStdString();
    QPointer<QMdiSubWindow> split(frame->MdiArea()->activeSubWindow());
    ASSERT_TRUE(split->isAncestorOf(curvature));
    messages.clear();
    split->resize(3 * most, 300);
    QElapsedTimer t;
    t.start();
    while (split && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(split.isNull()) << "the split frame closes";
    EXPECT_EQ(messages.size(), 1u);
    // The wire view's own frame (the model's last).
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    QPointer<QMdiSubWindow> sub(frame->MdiArea()->subWindowList().first());
    messages.clear();
    sub->resize(most + 100, 300);
    t.restart();
    while (sub && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(sub.isNull()) << "the frame closes";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("The program has insufficient resources to open the window you "
                             "requested. Please contact Norvane if this problem persists."));
    EXPECT_EQ(messages[0].flags & 0xF0, 0x30) << "a warning";
}

TEST_F(WireViewTest, SpinTurnsTheViewUntilStoppedThenIdleWorkEnds) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    const double lon = view->Cam().lon;
    view->StartSpin(4.0);
    EXPECT_EQ(view->BlitInterval(), 0);
    QElapsedTimer t;
    t.start();
    while (view->Cam().lon == lon && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NE(view->Cam().lon, lon);
    EXPECT_TRUE(app->IdleActive());
    view->SetSpin(false);
    EXPECT_EQ(view->BlitInterval(), 30);
    EXPECT_TRUE(WaitDrawn(view));
    EXPECT_FALSE(app->IdleActive());
}

// Each spin step sets the longitude to the start longitude plus 360 times
// the fraction of the period gone since the start, wrapped into
// [-180, 180]: from 170 with a period of 2 s it passes 180 within the
// first tenth of a turn and comes back round. The clock is read on both
// sides of the start and of each step; the step's longitude must lie
// between the longitudes of those readings.
TEST_F(WireViewTest, SpinStepsFollowTheClockFromTheStartLongitude) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    const double period = 2.0, start = 170.0;
    view->Cam().lon = start;
    const double before = CurrentTimeSeconds();
    view->StartSpin(period);
    const double after = CurrentTimeSeconds();
    // How far the longitude has turned (0..360) from the start longitude.
    auto turned = [&](double lon) { return std::fmod(lon - start + 720.0, 360.0); };
    auto expected = [&](double elapsed) { return 360.0 * (elapsed / period - std::floor(elapsed / period)); };
    bool wrapped = false;
    int steps = 0;
    double last = 0;
    while (CurrentTimeSeconds() - after < 1.5 * period) {
        const double t0 = CurrentTimeSeconds();
        view->StepSpin();
        const double t1 = CurrentTimeSeconds();
        const double lon = view->Cam().lon;
        ASSERT_GE(lon, -180.0);
        ASSERT_LE(lon, 180.0);
        const double lo = expected(t0 - after), hi = expected(t1 - before);
        const double got = turned(lon);
        if (lo <= hi) // no full turn completed between the readings
            ASSERT_TRUE(got >= lo - 1e-6 && got <= hi + 1e-6) << lo << " " << got << " " << hi;
        wrapped = wrapped || lon < 0;
        last = lon;
        ++steps;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_GT(steps, 3);
    EXPECT_TRUE(wrapped) << last;
    view->SetSpin(false);
    EXPECT_TRUE(WaitDrawn(view));
}

TEST_F(WireViewTest, UndoWithTheViewOpenRedrawsTheReloadedModel) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    kx_OBJ a = kx_GetObjectFromName(doc->Model(), "a");
    kx_SetObjectReal(a, 2, 1.0);
    kx_InvalidateObjectAndDependencies(a);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, a);
    doc->SaveUndoImage();
    // Undo while the change is still being drawn.
    view->DrawNextStep();
    doc->OnEditUndo();
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->DrawnCount(), 5);
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(doc->Model(), "a"), p));
    EXPECT_DOUBLE_EQ(p[2], 0.0);
    const QImage img = view->grabFramebuffer();
    const QPoint q = ToImage(view, img, p);
    EXPECT_TRUE(NearColour(img, q.x(), q.y(), Palette(12), 2));
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(WireViewTest, SetViewKeepsTheCameraWhereTheUserPutsIt) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    const Camera before = view->Cam();
    // OK on unchanged fields moves nothing.
    view->ApplySetView(view->SetViewFromCamera());
    EXPECT_EQ(view->Cam().lat, before.lat);
    EXPECT_EQ(view->Cam().lon, before.lon);
    EXPECT_EQ(view->Cam().radius, before.radius);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(view->Cam().target[k], before.target[k]);
    // A new latitude and radius: the camera stays at the entered position
    // and the target moves.
    CVZGLView::SetViewFields f = view->SetViewFromCamera();
    f.x = 30;
    f.y = -20;
    f.z = 10;
    f.lat = 10;
    f.lon = 200; // folded to -160
    f.radius = 25;
    view->ApplySetView(f);
    EXPECT_DOUBLE_EQ(view->Cam().lon, -160);
    const CVZGLView::SetViewFields back = view->SetViewFromCamera();
    EXPECT_NEAR(back.x, 30, 1e-4);
    EXPECT_NEAR(back.y, -20, 1e-4);
    EXPECT_NEAR(back.z, 10, 1e-4);
    EXPECT_DOUBLE_EQ(view->Cam().radius, 25);
}

TEST_F(WireViewTest, ClosingAModelWhileItIsDrawnStopsItsDrawing) {
    StartApp("[Display]\nWireframeAxes=no\nWFRepaint=1\n");
    CMainFrame *frame = app->CreateMainFrame();
    frame->resize(900, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    const QString path = Path(QStringLiteral("boat.vz2"));
    ASSERT_TRUE(WriteAll(path, SmallModelText()));
    doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, 120000));
    // Two steps into the picture, then the model closes.
    for (int i = 0; i < 50 && view->DrawnCount() < 2; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    frame->CloseDocument(doc);
    doc = nullptr;
    QElapsedTimer t;
    t.start();
    while ((app->IdleActive() || t.elapsed() < 200) && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(app->IdleActive());
    EXPECT_EQ(app->GetDocumentCount(), 0);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("boat.AS0"))));
}

namespace {

// A mesh read from an STL file is drawn, saved with the model and drawn
// again when the saved model is opened.
TEST_F(WireViewTest, AnImportedMeshIsDrawnSavedAndDrawnAgain) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    const QString stl = Path(QStringLiteral("tri.stl"));
    ASSERT_TRUE(WriteAll(stl,
                         "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 1 0.5 0\n   vertex 9 0.5 0\n"
                         "   vertex 5 3.5 0\n  endloop\n endfacet\nendsolid t\n"));
    CommandInterpreter &interp = ProgramInterpreter();
    ASSERT_EQ(interp.ExecuteCommand(QStringLiteral("ImportSTL ") + stl, true), 0);
    // The mesh's two slanted edges, in its colour (2).
    const double edges[2][3] = {{7, 2, 0}, {3, 2, 0}};
    auto meshDrawn = [&](CWireView *v) {
        EXPECT_TRUE(WaitDrawn(v));
        const QImage img = v->grabFramebuffer();
        int found = 0;
        for (const auto &p : edges) {
            const QPoint q = ToImage(v, img, p);
            if (NearColour(img, q.x(), q.y(), Palette(2), 3)) ++found;
        }
        return found;
    };
    EXPECT_EQ(meshDrawn(view), 2);

    const QString saved = Path(QStringLiteral("with_mesh.vz2"));
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    CMainFrame *frame = app->MainFrame();
    ASSERT_NE(frame, nullptr);
    frame->CloseDocument(doc);
    doc = app->OpenDocumentFile(saved);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(kx_NObjectsOfType(doc->Model(), KX_TYPE_LTTRIMESH), 1);
    CWireView *again = frame->ActiveWireView();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again, 120000));
    EXPECT_EQ(meshDrawn(again), 2);
}

} // namespace

namespace {

// A right-button drag through the given window points with the keys held.
void RightDrag(QWidget *v, Qt::KeyboardModifiers mods, const std::vector<QPoint> &pts) {
    QTest::mousePress(v, Qt::RightButton, mods, pts.front());
    for (size_t i = 1; i < pts.size(); ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pts[i]), v->mapToGlobal(QPointF(pts[i])), Qt::NoButton,
                         Qt::RightButton, mods);
        QCoreApplication::sendEvent(v, &move);
    }
    QTest::mouseRelease(v, Qt::RightButton, mods, pts.back());
}

// An Alt+left-button rectangle from a to b.
void BoxDrag(QWidget *v, QPoint a, QPoint b) {
    QTest::mousePress(v, Qt::LeftButton, Qt::AltModifier, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), v->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton,
                     Qt::AltModifier);
    QCoreApplication::sendEvent(v, &move);
    QTest::mouseRelease(v, Qt::LeftButton, Qt::AltModifier, b);
}

} // namespace

// The camera gestures of the right button, from a level camera (latitude
// 0, no roll) so that the screen's axes are the model's: orbit by half a
// degree a pixel (over the pole too), zoom by 1.005 a pixel down (a move
// across zooms nothing and keeps the origin), tumble by 180 degrees per
// half the window's size, the trackball tumbling through the centre and
// twisting near the rim, and a pan that the model follows.
TEST_F(WireViewTest, RightDragsTurnTheCameraByTheirArithmetic) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    const int w = view->width(), h = view->height();
    const QPoint c(w / 2, h / 2);
    const double s = (w + h + 2) / 2, g = (w + h + 1) / 2;
    const int rim = int(0.45 * g) + 20;
    ASSERT_LT(rim, w / 2 - 2);
    const double twist = 2 * std::atan(5.0 / rim) * 180 / M_PI;
    struct Case {
        const char *name;
        Qt::KeyboardModifiers mods;
        double lat0;
        std::vector<QPoint> path;
        double lat, lon, roll, radiusFactor;
    } cases[] = {
        {"orbit", Qt::NoModifier, 0, {c, c + QPoint(40, -20)}, -10, 20, 0, 1},
        {"orbit with Shift", Qt::ShiftModifier, 0, {c, c + QPoint(-10, 6)}, 3, -5, 0, 1},
        {"orbit over the pole", Qt::NoModifier, 85, {c, c + QPoint(0, 30)}, 100, 0, 0, 1},
        {"zoom", Qt::ControlModifier, 0, {c, c + QPoint(0, 30)}, 0, 0, 0, std::pow(1.005, 30)},
        {"zoom across, then down",
         Qt::ControlModifier,
         0,
         {c, c + QPoint(50, 0), c + QPoint(50, 10)},
         0,
         0,
         0,
         std::pow(1.005, 10)},
        {"tumble across",
         Qt::ControlModifier | Qt::ShiftModifier,
         0,
         {c, c + QPoint(30, 0)},
         0,
         30 * 180 / s,
         0,
         1},
        {"tumble down",
         Qt::ControlModifier | Qt::ShiftModifier,
         0,
         {c, c + QPoint(0, 30)},
         30 * 180 / s,
         0,
         0,
         1},
        {"trackball through the centre",
         Qt::AltModifier | Qt::ShiftModifier,
         0,
         {c - QPoint(15, 0), c + QPoint(15, 0)},
         0,
         30 * 180 / g,
         0,
         1},
        {"trackball at the rim",
         Qt::AltModifier | Qt::ShiftModifier,
         0,
         {c + QPoint(rim, -5), c + QPoint(rim, 5)},
         0,
         0,
         twist,
         1},
    };
    for (const Case &k : cases) {
        Camera &cam = view->Cam();
        cam.lat = k.lat0;
        cam.lon = 0;
        cam.roll = 0;
        cam.ortho = 0;
        view->RefreshView();
        const double r = cam.radius;
        RightDrag(view, k.mods, k.path);
        EXPECT_NEAR(cam.lat, k.lat, 1e-9) << k.name;
        EXPECT_NEAR(cam.lon, k.lon, 1e-9) << k.name;
        EXPECT_NEAR(cam.roll, k.roll, 1e-9) << k.name;
        EXPECT_NEAR(cam.radius, r * k.radiusFactor, 1e-9 * r) << k.name;
    }
    // Between a third and nine twentieths of the way to the rim the
    // trackball blends both: here half way, so half the twist and half the
    // tumble (their order matters only in the square of such small angles).
    {
        const int d = int(0.3 * g);
        const double v = d * 100 / g, fTwist = (v - 15) / 30, fTumble = (45 - v) / 30;
        Camera &cam = view->Cam();
        cam.lat = cam.lon = cam.roll = 0;
        view->RefreshView();
        RightDrag(view, Qt::AltModifier | Qt::ShiftModifier, {c + QPoint(d, -5), c + QPoint(d, 5)});
        EXPECT_NEAR(cam.roll, 2 * std::atan(5.0 / d) * 180 / M_PI * fTwist, 1e-3);
        EXPECT_NEAR(cam.lat, 10 * 180 / g * fTumble, 1e-3);
        // The longitude moves by about the product of the two (in radians).
        EXPECT_NEAR(cam.lon, 0, 0.05);
    }
    // Alt pans: the point looked at moves with the mouse (picture y up).
    const double target[3] = {view->Cam().target[0], view->Cam().target[1], view->Cam().target[2]};
    RightDrag(view, Qt::AltModifier, {c, c + QPoint(40, -20)});
    view->ComputeMatrices();
    double win[3];
    ASSERT_TRUE(view->Project(target, win));
    EXPECT_NEAR(win[0], view->PictureSize().width() / 2.0 + 40, 1e-6);
    EXPECT_NEAR(win[1], view->PictureSize().height() / 2.0 + 20, 1e-6);
    ASSERT_TRUE(WaitDrawn(view));
}

// Alt+left-drag zooms to a rectangle: its centre comes to the middle of the
// picture, by a pan when orthographic and by turning about the eye in
// perspective; the radius shrinks by the rectangle's larger ratio to the
// window (at least a quarter in perspective); a rectangle of 4 pixels or
// less only recentres.
TEST_F(WireViewTest, RectangleZoomCentresAndScales) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    const int w = view->width(), h = view->height();
    const QPoint c(w / 2, h / 2);
    struct Case {
        const char *name;
        int ortho;
        QPoint a, b;
        double factor;
    } cases[] = {
        {"orthographic", 1, c + QPoint(100, -150), c + QPoint(200, 50), std::max(100.0 / w, 200.0 / h)},
        {"perspective", 0, c + QPoint(100, -60), c + QPoint(160, -20), 0.25},
        {"small", 0, c + QPoint(-80, 30), c + QPoint(-76, 50), 1},
        {"small orthographic", 1, c + QPoint(-80, 30), c + QPoint(-50, 34), 1},
    };
    for (const Case &k : cases) {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        Camera &cam = view->Cam();
        cam.ortho = k.ortho;
        view->RefreshView();
        view->ComputeMatrices();
        const double r = cam.radius;
        const CVZGLView::SetViewFields eye = view->SetViewFromCamera();
        // The model point under the rectangle's centre, at the target's depth.
        double tw[3], p[3];
        ASSERT_TRUE(view->Project(cam.target, tw));
        const QPoint m = (k.a + k.b) / 2;
        const double under[3] = {double(m.x()), double(h - m.y()), tw[2]};
        ASSERT_TRUE(view->Unproject(under, p));
        BoxDrag(view, k.a, k.b);
        view->ComputeMatrices();
        double win[3];
        ASSERT_TRUE(view->Project(p, win));
        EXPECT_NEAR(win[0], w / 2.0, 0.6) << k.name;
        EXPECT_NEAR(win[1], h / 2.0, 0.6) << k.name;
        EXPECT_NEAR(cam.radius, r * k.factor, 1e-9 * r) << k.name;
        if (!k.ortho) {
            // The camera turned about its eye: the new target lies at the
            // old radius from the old eye; then only the radius changed.
            const double d[3] = {cam.target[0] - eye.x, cam.target[1] - eye.y, cam.target[2] - eye.z};
            EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), r, 1e-4 * r) << k.name;
        }
        ASSERT_TRUE(WaitDrawn(view));
    }
}

// A view fitted to the model fits it again when its window is resized,
// until the camera is next changed; the axes (A) are drawn with their
// three letters and go again with the next A.
TEST_F(WireViewTest, FittedViewRefitsOnResizeAndAxesToggle) {
    CMainFrame *frame = nullptr;
    CWireView *view = OpenInFrame(QStringLiteral("[Display]\nWireframeAxes=no\n"), QStringLiteral("boat.vz2"),
                                  SmallModelText(), {900, 700}, &frame);
    ASSERT_NE(view, nullptr);
    QMdiSubWindow *sub = frame->MdiArea()->subWindowList().first();
    BBox box{};
    kx_GetVisibleBBox(doc->Model(), &box);
    ASSERT_TRUE(box.valid);
    // The largest offset of a box corner from the picture's centre, as a
    // share of the picture's width or height.
    auto reach = [&] {
        view->ComputeMatrices();
        const QSize ps = view->PictureSize();
        double most = 0;
        for (int k = 0; k < 8; ++k) {
            const double p[3] = {(k & 1) ? box.max[0] : box.min[0], (k & 2) ? box.max[1] : box.min[1],
                                 (k & 4) ? box.max[2] : box.min[2]};
            double win[3];
            EXPECT_TRUE(view->Project(p, win));
            most = std::max({most, std::fabs(win[0] - ps.width() / 2.0) / ps.width(),
                             std::fabs(win[1] - ps.height() / 2.0) / ps.height()});
        }
        return most;
    };
    EXPECT_NEAR(reach(), 0.47, 0.002);
    sub->resize(sub->width() / 2, sub->height());
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_NEAR(reach(), 0.47, 0.002) << "fitted again";
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Left);
    ASSERT_TRUE(WaitDrawn(view));
    const double r = view->Cam().radius;
    sub->resize(sub->width() * 2, sub->height());
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->Cam().radius, r) << "a turned camera keeps its radius";

    QTest::keyClick(view, Qt::Key_Home);
    ASSERT_TRUE(WaitDrawn(view));
    const int texts = view->PostDrawCounts()[0];
    const QImage plain = view->grabFramebuffer();
    QTest::keyClick(view, Qt::Key_A);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->PostDrawCounts()[0], texts + 3) << "X, Y and Z";
    const QImage axes = view->grabFramebuffer();
    // The axes run through the origin: dotted, in colour 17.
    const double origin[3] = {0, 0, 0};
    const QPoint o = ToImage(view, axes, origin);
    EXPECT_TRUE(NearColour(axes, o.x(), o.y(), view->IndexColour(17), 8));
    EXPECT_NE(axes, plain);
    QTest::keyClick(view, Qt::Key_A);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->PostDrawCounts()[0], texts);
    EXPECT_EQ(view->grabFramebuffer(), plain);
}

// The keyboard's degree step follows the settings when they change (the
// views hear of it with the settings hint), not before.
TEST_F(WireViewTest, DegreeStepFollowsChangedSettings) {
    CWireView *view = OpenAndDraw("[Settings]\nDegreeIncrement=10\n[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    view->setFocus();
    view->Cam().lat = 0;
    app->ChangeableSettings().degreeIncrement = 4;
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(view->Cam().lat, 10);
    doc->RefreshAllViews(nullptr, HINT_SETTINGS, nullptr);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(view->Cam().lat, 14);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(view->Cam().lat, 13.6, 1e-12);
    ASSERT_TRUE(WaitDrawn(view));
}

// A trimmed surface whose visibility asks for its mesh shows the mesh's
// triangle edges in colour 7 inside the trimmed region; without that
// flag none are drawn.
TEST_F(WireViewTest, TrimmedSurfaceMeshIsDrawnWhenItsVisibilityAsks) {
    QByteArray model = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            model += QStringLiteral("AbsPoint g%1%2 12 -1 / %3 %4 0 ;\n")
                         .arg(i)
                         .arg(j)
                         .arg(2 * i)
                         .arg(2 * j)
                         .toLatin1();
    model += "BSurf bs 11 -1 4x2 4x2 0 / 3 3 4\n    { g00 g01 g02 g03\n      g10 g11 g12 g13\n"
             "      g20 g21 g22 g23\n      g30 g31 g32 g33 } ;\n"
             "AbsMagnet m1 1 -1 / bs 0.1 0.1 ;\nAbsMagnet m2 1 -1 / bs 0.9 0.1 ;\n"
             "AbsMagnet m3 1 -1 / bs 0.9 0.9 ;\nAbsMagnet m4 1 -1 / bs 0.1 0.9 ;\n"
             "LineSnake e1 1 -1 8x1 / * m1 m2 ;\nLineSnake e2 1 -1 8x1 / * m2 m3 ;\n"
             "LineSnake e3 1 -1 8x1 / * m3 m4 ;\nLineSnake e4 1 -1 8x1 / * m4 m1 ;\n"
             "TrimSurf t 13 VIS 8x1 8x1 0 / 1 300 bs { e1 e2 e3 e4 } ;\nEndModel;\n";
    for (int vis : {3, 19}) {
        SCOPED_TRACE(vis);
        QByteArray text = model;
        text.replace("VIS", QByteArray::number(vis));
        CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n", text);
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Z); // from above
        ASSERT_TRUE(WaitDrawn(view));
        const QImage img = view->grabFramebuffer();
        int mesh = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                mesh += img.pixelColor(x, y) == Palette(7);
        EXPECT_EQ(mesh > 0, vis == 19) << mesh;
        app->ExitInstance();
    }
}

// A model without objects opens with the camera at radius 10 and a scene
// 10 long; Zoom All and Home keep it there.
TEST_F(WireViewTest, EmptyModelHasTheDefaultCamera) {
    CWireView *view =
        OpenAndDraw("[Display]\nWireframeAxes=no\n", "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nEndModel;\n");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Cam().radius, 10);
    EXPECT_EQ(view->SceneSize(), 10);
    view->setFocus();
    for (Qt::Key k : {Qt::Key_F9, Qt::Key_Home}) {
        QTest::keyClick(view, k);
        ASSERT_TRUE(WaitDrawn(view));
        EXPECT_EQ(view->Cam().radius, 10) << k;
        EXPECT_EQ(view->SceneSize(), 10) << k;
    }
}

// The picture of a tilted circle seen by a camera along no axis, with a
// roll and a lens of its own, lies where the camera's closed form puts it:
// the eye at the radius from the target towards (-cos lat cos lon,
// cos lat sin lon, sin lat), z up before the roll, the picture's half
// height radius x 12 / lens at the target. Compared without the view's own
// projection, in perspective and orthographic.
TEST_F(WireViewTest, TiltedCirclePicturePlacedByTheCameraClosedForm) {
    const double c40 = std::cos(40 * M_PI / 180), s40 = std::sin(40 * M_PI / 180);
    const QByteArray model = QString::asprintf("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                                               "AbsPoint p1 12 1 / 5 1 0.5 ;\nAbsPoint cc 12 1 / 2 1 0.5 ;\n"
                                               "AbsPoint p3 12 1 / 2 %.12f %.12f ;\n"
                                               "Arc circ 10 1 128x1 / * 3 p1 cc p3 ;\nEndModel;\n",
                                               1 + c40, 0.5 + s40)
                                 .toLatin1();
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n", model);
    ASSERT_NE(view, nullptr);
    CommandInterpreter interp;
    interp.SetCommandPath(dir.path());
    ASSERT_EQ(interp.ExecuteCommand(QStringLiteral("SetOrtho off"), true), 0);
    ASSERT_EQ(interp.ExecuteCommand(QStringLiteral("SetLatLonRad 23 -57 14"), true), 0);
    ASSERT_EQ(interp.ExecuteCommand(QStringLiteral("SetLook 1.5 0.7 0.2"), true), 0);
    view->Cam().lens = 28;
    view->setFocus();
    for (int i = 0; i < 3; ++i) // roll 30 in three steps of the keypad's plus
        QTest::keyClick(view, Qt::Key_Plus, Qt::KeypadModifier);
    ASSERT_TRUE(WaitDrawn(view));
    ASSERT_DOUBLE_EQ(view->Cam().roll, 30);
    for (int ortho : {0, 1}) {
        if (ortho) {
            QTest::keyClick(view, Qt::Key_O);
            ASSERT_TRUE(WaitDrawn(view));
        }
        const Camera &cam = view->Cam();
        const QImage img = view->grabFramebuffer();
        const double w = img.width(), h = img.height();
        const double la = cam.lat * M_PI / 180, lo = cam.lon * M_PI / 180, ro = cam.roll * M_PI / 180;
        const double d[3] = {-std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
        // Picture axes before the roll: up is z made square to d, right = up x d.
        double up[3] = {-d[2] * d[0], -d[2] * d[1], 1 - d[2] * d[2]};
        const double n = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
        for (double &u : up)
            u /= n;
        const double right[3] = {up[1] * d[2] - up[2] * d[1], up[2] * d[0] - up[0] * d[2],
                                 up[0] * d[1] - up[1] * d[0]};
        int lit = 0;
        for (int k = 0; k < 36; ++k) {
            const double t = k * M_PI / 18;
            const double p[3] = {2 + 3 * std::cos(t), 1 + 3 * std::sin(t) * c40, 0.5 + 3 * std::sin(t) * s40};
            double q[3], x0 = 0, y0 = 0, depth = cam.radius;
            for (int i = 0; i < 3; ++i)
                q[i] = p[i] - cam.target[i];
            for (int i = 0; i < 3; ++i) {
                x0 += q[i] * right[i];
                y0 += q[i] * up[i];
                depth -= q[i] * d[i];
            }
            const double xe = std::cos(ro) * x0 + std::sin(ro) * y0, ye = -std::sin(ro) * x0 + std::cos(ro) * y0;
            const double half = (ortho ? cam.radius : depth) * 12 / cam.lens; // half height at that depth
            const double px = w / 2 + xe / half * h / 2, py = h / 2 + ye / half * h / 2;
            lit += NearColour(img, int(std::lround(px)), int(std::lround(h - 1 - py)), Palette(10), 2);
        }
        EXPECT_EQ(lit, 36) << (ortho ? "orthographic" : "perspective");
    }
}

// Zoom All (F9) on a box of no size (one visible point, the rest hidden)
// widens it by an eighth of the model size on every side: the fit is that
// of the cube of side model size / 4 about the point.
TEST_F(WireViewTest, ZoomAllWidensALonePointByAnEighthOfTheModelSize) {
    const QByteArray model = "Vesmar 1.34 \nUnits: mm g\nBeginModel;\n"
                             "AbsPoint a 12 1 / 1000 2000 300 ;\nAbsPoint b 12 -1 / 9000 0 0 ;\n"
                             "AbsPoint c 12 -1 / 0 3000 0 ;\nAbsPoint d 12 -1 / 0 0 2000 ;\n"
                             "BCurve k 10 -1 8x2 / * 3\n    { b c d } ;\nEndModel;\n";
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n", model);
    ASSERT_NE(view, nullptr);
    const double size = kx_GetModelSize(doc->Model());
    ASSERT_GT(size, 0);
    for (int ortho : {1, 0}) {
        view->Cam().ortho = ortho;
        view->Cam().lat = 20;
        view->Cam().lon = -35;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F9);
        ASSERT_TRUE(WaitDrawn(view));
        const double r = view->Cam().radius;
        EXPECT_DOUBLE_EQ(view->Cam().target[0], 1000);
        EXPECT_DOUBLE_EQ(view->Cam().target[1], 2000);
        EXPECT_DOUBLE_EQ(view->Cam().target[2], 300);
        const double s = size * 0.125, lo[3] = {1000 - s, 2000 - s, 300 - s}, hi[3] = {1000 + s, 2000 + s, 300 + s};
        view->ZoomToBox(hi, lo);
        EXPECT_NEAR(r, view->Cam().radius, 1e-9 * r) << ortho;
    }
}

// Settings/Model converting the model from metres to millimetres fits the
// view to the converted model again, as F9 would: the camera looks at the
// same points, now a thousand times farther out, and each point is drawn
// where it was. (Left as it was, the camera would look at a thousandth of
// the model from inside it.)
TEST_F(WireViewTest, AConversionOfUnitsFitsTheViewAgain) {
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n");
    ASSERT_NE(view, nullptr);
    view->Cam().lat = 20;
    view->Cam().lon = -35;
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F9);
    ASSERT_TRUE(WaitDrawn(view));
    const double radius = view->Cam().radius;
    const double target[3] = {view->Cam().target[0], view->Cam().target[1], view->Cam().target[2]};
    double c[3], at[3];
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(doc->Model(), "c"), c));
    ASSERT_TRUE(view->Project(c, at));
    // Yes to "a Units Conversion?", then OK to the factors.
    int asked = 0;
    platform::SetMessageBoxHook([&](const platform::MessageRecord &r) {
        messages.push_back(r);
        return asked++ == 0 ? platform::IDYES : platform::IDOK;
    });
    ModelOptions now = ReadModelOptions(doc->Model());
    now.units = KXU_MM_G;
    doc->ApplyModelSettings(ReadModelOptions(doc->Model()), now);
    ASSERT_EQ(asked, 2) << MessageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(kx_GetModelUnits(doc->Model()), KXU_MM_G);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_NEAR(view->Cam().radius, 1000 * radius, 1e-6 * radius);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(view->Cam().target[k], 1000 * target[k], 1e-6 * (1 + radius)) << k;
    double c2[3], at2[3];
    ASSERT_TRUE(kx_EvalPoint(kx_GetObjectFromName(doc->Model(), "c"), c2));
    EXPECT_NEAR(c2[0], 1000 * c[0], 1e-9);
    ASSERT_TRUE(view->Project(c2, at2));
    EXPECT_NEAR(at2[0], at[0], 0.5);
    EXPECT_NEAR(at2[1], at[1], 0.5);
}

// A model that is one straight line along x, opened in the home view that
// looks along x (no view stored): the line is seen end-on, a single point
// in the picture at any radius. The fit still gives a usable camera: in
// front of the line and far enough away that the side view (y, which keeps
// the radius) shows the whole line across a good part of the picture. The
// same in orthographic, where the radius sets the picture's size.
TEST_F(WireViewTest, ALineSeenEndOnFitsAUsableCamera) {
    const QByteArray model = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint q0 12 1 / 0 0 0 ;\n"
                             "AbsPoint q1 12 1 / 10 0 0 ;\nLine ln 10 1 10x1 / * q0 q1 ;\nEndModel;\n";
    CWireView *view = OpenAndDraw("[Display]\nWireframeAxes=no\n", model);
    ASSERT_NE(view, nullptr);
    view->setFocus();
    for (int ortho : {0, 1}) {
        QTest::keyClick(view, Qt::Key_X, Qt::ShiftModifier); // along +x, as the home view
        ASSERT_TRUE(WaitDrawn(view));
        view->Cam().ortho = ortho;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F9);
        ASSERT_TRUE(WaitDrawn(view));
        const double r = view->Cam().radius;
        EXPECT_GT(r, 5) << ortho << ": the eye is in front of the line's near end";
        QTest::keyClick(view, Qt::Key_Y);
        ASSERT_TRUE(WaitDrawn(view));
        EXPECT_EQ(view->Cam().radius, r);
        view->ComputeMatrices();
        const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
        double wa[3], wb[3];
        ASSERT_TRUE(view->Project(a, wa));
        ASSERT_TRUE(view->Project(b, wb));
        const double w = view->PictureSize().width();
        for (const double *p : {wa, wb}) {
            EXPECT_GE(p[0], 0) << ortho;
            EXPECT_LE(p[0], w) << ortho;
        }
        EXPECT_GT(std::fabs(wb[0] - wa[0]), 0.1 * w) << ortho;
    }
}
