// The render view and the surface curvature view with its legend, on a real
// display (run under Xvfb). Analytic surfaces are the oracles: a sphere of
// radius R has Gaussian curvature 1/R^2 and mean curvature 1/R everywhere, a
// cylinder 0 and 1/(2R), a plane 0; the values the view colours by are
// checked, then the pictures: the legend's ramp from blue to red, a lit
// sphere brightest where its normal meets the light, symmetry images drawn
// mirrored.
#include "app/main_frame.h"
#include "app/split_frame.h"
#include "dialogs/import_iges_dlg.h"
#include "dialogs/render_options_dlg.h"
#include "dialogs/surf_curv_dlg.h"
#include "document/object_edit.h"
#include "document/render_colors.h"
#include "document/replace_support.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/curvature_view.h"
#include "views/render_view.h"
#include "views/surf_legend.h"
#include "views/wire_view.h"

#include "support/fixture.h"
#include "support/menu_driver.h"

#include <kxkernel/array.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/vecmath.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <cmath>
#include <functional>

namespace {

constexpr double kR = 2.0;

// A sphere of radius kR (the zone from 60 degrees south to 60 degrees
// north, so that no pole is in the table), a cylinder of radius kR and a
// flat annulus, each a surface of revolution about the z axis; the
// cylinder and the annulus lie away from the sphere.
QByteArray ShapesModel(const char *extraHeader = "", double y = 0) {
    const QByteArray Y = QByteArray::number(y);
    const double c = kR * std::cos(M_PI / 3), s = kR * std::sin(M_PI / 3);
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\n";
    t += extraHeader;
    t += "BeginModel;\n";
    t += "AbsPoint a0 1 -1 / " + QByteArray::number(c, 'g', 17) + " " + Y + " " + QByteArray::number(-s, 'g', 17) + " ;\n";
    t += "AbsPoint a1 1 -1 / " + QByteArray::number(kR) + " " + Y + " 0 ;\n";
    t += "AbsPoint a2 1 -1 / " + QByteArray::number(c, 'g', 17) + " " + Y + " " + QByteArray::number(s, 'g', 17) + " ;\n";
    t += "Arc prof 1 -1 8x4 / * 1 a0 a1 a2 ;\n";
    t += "AbsPoint z0 1 -1 / 0 " + Y + " -1 ;\nAbsPoint z1 1 -1 / 0 " + Y + " 1 ;\nLine ax 1 -1 10x1 / * z0 z1 ;\n";
    t += "RevSurf sph 12 1 8x4 16x4 0 / * prof ax 0 360 ;\n";
    t += "AbsPoint c0 1 -1 / 2 0 10 ;\nAbsPoint c1 1 -1 / 2 0 14 ;\nLine cl 1 -1 8x4 / * c0 c1 ;\n";
    t += "RevSurf cyl 10 -1 8x4 16x4 0 / * cl ax 0 360 ;\n";
    t += "AbsPoint p0 1 -1 / 1 0 -10 ;\nAbsPoint p1 1 -1 / 3 0 -10 ;\nLine pl 1 -1 8x4 / * p0 p1 ;\n";
    t += "RevSurf flat 9 -1 8x4 16x4 0 / * pl ax 0 360 ;\n";
    t += "EndModel;\n";
    return t;
}

class ShadedViewsTest : public CorviewFixture {
protected:
    void Open(const QByteArray &text, const QString &ini = QStringLiteral("[Display]\nWireframeAxes=no\n")) {
        StartApp(ini);
        frame = app->CreateMainFrame();
        frame->resize(1000, 800);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("shapes.vz2"));
        ASSERT_TRUE(WriteAll(path, text));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        WaitIdle();
    }
    void WaitIdle() {
        QElapsedTimer t;
        t.start();
        while (app->IdleActive() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(app->IdleActive()) << "waited 120 s for the idle work to end, which never came";
        QCoreApplication::processEvents();
    }
    kx_OBJ Obj(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    CSurfaceCurvature *Curvature(const char *surface, int kind) {
        doc->ClearSelection();
        doc->AppendToSelection(Obj(surface));
        QString error;
        CSurfaceCurvature *v = OpenCurvatureView(frame, doc, true, &error);
        EXPECT_NE(v, nullptr) << error.toStdString();
        if (!v) return nullptr;
        EXPECT_TRUE(v->SetCurvatureKind(kind, 0));
        return v;
    }
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
};

// Keeps a grabbed picture when SHADED_VIEWS_SHOTS names a folder (to look
// at the pictures by eye).
void Keep(const QImage &img, const char *name) {
    const QByteArray folder = qgetenv("SHADED_VIEWS_SHOTS");
    if (!folder.isEmpty()) img.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + ".png");
}

double Lum(QColor c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue(); }

} // namespace

TEST_F(ShadedViewsTest, CurvatureFieldsOfSphereCylinderAndPlaneMatchTheirRadii) {
    Open(ShapesModel());
    struct Case {
        const char *surface;
        double gaussian, mean; // by magnitude (the sign follows the normal)
    } cases[] = {{"sph", 1 / (kR * kR), 1 / kR}, {"cyl", 0.0, 1 / (2 * kR)}, {"flat", 0.0, 0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.surface);
        CSurfaceCurvature *v = Curvature(c.surface, 1);
        ASSERT_NE(v, nullptr);
        ASSERT_GE(v->Nu(), 32);
        ASSERT_GE(v->Nv(), 32);
        // Every table point, edges included, carries the analytic value
        // (within 2 % of the curvature: the forms come from differences of
        // the table).
        for (int kind : {1, 2}) {
            if (kind == 2) {
                ASSERT_TRUE(v->SetCurvatureKind(2, 0));
            }
            const double expected = kind == 1 ? c.gaussian : c.mean;
            const double tolerance = std::max(0.02 * expected, kind == 1 ? 1e-3 : 1e-6);
            double worst = 0;
            for (int i = 0; i <= v->Nu(); ++i)
                for (int j = 0; j <= v->Nv(); ++j)
                    worst = std::max(worst, std::fabs(std::fabs(v->Value(i, j)) - expected));
            EXPECT_LT(worst, tolerance) << "kind " << kind;
        }
        if (c.gaussian == 0 && c.mean == 0) {
            // A plane's field has no range: every point takes the middle of
            // the ramp (green).
            EXPECT_FALSE(v->RangeSignificant());
            EXPECT_EQ(v->RampParameter(v->Value(3, 3)), 0.5);
        }
    }
}

TEST_F(ShadedViewsTest, NormalCurvatureOfTheCylinderFollowsTheDirection) {
    Open(ShapesModel());
    // Along the rulings the cylinder is straight; around it the normal
    // curvature is 1/R.
    CSurfaceCurvature *v = Curvature("cyl", 0);
    ASSERT_NE(v, nullptr);
    double along = v->Value(v->Nu() / 2, v->Nv() / 2);
    ASSERT_TRUE(v->SetCurvatureKind(0, 90));
    double around = v->Value(v->Nu() / 2, v->Nv() / 2);
    // u runs along the profile line (the rulings), v around the axis.
    EXPECT_NEAR(along, 0.0, 1e-3);
    EXPECT_NEAR(std::fabs(around), 1 / kR, 0.02 / kR);
    EXPECT_TRUE(v->Description().startsWith(QLatin1String("Normal Curvature,")));
    // The split frame's title follows the new description.
    auto *split = qobject_cast<CSplitFrame *>(frame->MdiArea()->currentSubWindow());
    ASSERT_NE(split, nullptr);
    EXPECT_TRUE(split->windowTitle().startsWith(QLatin1String("Normal Curvature,    90 deg.:  ")))
        << split->windowTitle().toStdString();
    // Kind 5 needs a second object.
    EXPECT_FALSE(v->SetCurvatureKind(5, 0));
}

TEST_F(ShadedViewsTest, LegendRampRunsFromBlueAtTheBottomToRedAtTheTop) {
    float r, g, b;
    const struct {
        double t;
        float r, g, b;
    } ramp[] = {{0, 0, 0, 1},
                {0.25, 0, 1, 1},
                {0.375, 0, 1, 0.5},
                {0.5, 0, 1, 0},
                {0.75, 1, 1, 0},
                {1, 1, 0, 0},
                // outside [0, 1]: the ends
                {-0.5, 0, 0, 1},
                {1.5, 1, 0, 0}};
    for (const auto &x : ramp) {
        RampColour(x.t, &r, &g, &b);
        EXPECT_NEAR(r, x.r, 1e-6) << x.t;
        EXPECT_NEAR(g, x.g, 1e-6) << x.t;
        EXPECT_NEAR(b, x.b, 1e-6) << x.t;
    }

    Open(ShapesModel());
    CSurfaceCurvature *v = Curvature("sph", 2);
    ASSERT_NE(v, nullptr);
    auto *split = qobject_cast<CSplitFrame *>(frame->MdiArea()->currentSubWindow());
    ASSERT_NE(split, nullptr);
    CSurfLegend *legend = split->Legend();
    EXPECT_EQ(legend->m_view, v);
    EXPECT_TRUE(split->windowTitle().startsWith(QLatin1String("Mean Curvature:  ")));
    // The legend shows the computed range.
    EXPECT_FLOAT_EQ(legend->m_low, v->Minimum());
    EXPECT_FLOAT_EQ(legend->m_high, v->Maximum());
    legend->m_low = 0;
    legend->m_high = 1;
    EXPECT_EQ(legend->Label(0), QStringLiteral("0.00e+00"));
    EXPECT_EQ(legend->Label(1), QStringLiteral("1.00e-01"));
    EXPECT_EQ(legend->Label(10), QStringLiteral("1.00e+00"));
    v->RestartDrawing();
    WaitIdle();
    ASSERT_TRUE(legend->IsComplete());
    const QImage img = legend->grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    const int x = img.width() - 4;
    const QColor bottom = img.pixelColor(x, img.height() - 2), top = img.pixelColor(x, 1),
                 middle = img.pixelColor(x, img.height() / 2);
    EXPECT_GT(bottom.blue(), 240);
    EXPECT_LT(bottom.red(), 15);
    EXPECT_GT(top.red(), 240);
    EXPECT_LT(top.blue(), 15);
    EXPECT_GT(middle.green(), 240);
    EXPECT_LT(middle.red(), 20);
    EXPECT_LT(middle.blue(), 20);
    // Hue climbs from blue to red up the bar: red never falls going up,
    // blue never rises.
    int lastRed = -1, lastBlue = 256;
    for (int y = img.height() - 2; y >= 1; y -= 4) {
        const QColor c = img.pixelColor(x, y);
        EXPECT_GE(c.red(), lastRed - 2) << y;
        EXPECT_LE(c.blue(), lastBlue + 2) << y;
        lastRed = c.red();
        lastBlue = c.blue();
    }
}

TEST_F(ShadedViewsTest, CurvaturePictureColoursTheSurfaceByItsValues) {
    Open(ShapesModel());
    CSurfaceCurvature *v = Curvature("cyl", 0);
    ASSERT_NE(v, nullptr);
    // Set a range the field lies in the middle of: the field is 0 along
    // u, so the whole cylinder is green.
    v->m_legend->m_low = -1;
    v->m_legend->m_high = 1;
    v->RestartDrawing();
    WaitIdle();
    ASSERT_TRUE(v->IsComplete());
    const QImage img = v->grabFramebuffer();
    double p[3], w[3];
    v->TablePoint(v->Nu() / 2, v->Nv() / 4, p);
    ASSERT_TRUE(v->Project(p, w));
    const double sx = double(img.width()) / v->PictureSize().width();
    const QColor c = img.pixelColor(int(w[0] * sx), int(img.height() - 1 - w[1] * sx));
    EXPECT_LT(c.red(), 40);
    EXPECT_GT(c.green(), 200);
    EXPECT_LT(c.blue(), 40);
}

TEST_F(ShadedViewsTest, SphereIsBrightestWhereItsNormalMeetsTheLight) {
    Open(ShapesModel());
    for (const char *name : {"cyl", "flat"})
        kx_SetObjectVis(Obj(name), -1);
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    RenderOptions o = view->Options();
    o.lightLat = 20;
    o.lightLon = 40;
    o.background[0] = o.background[1] = o.background[2] = 0;
    view->SetOptions(o);
    // Looking along the light from outside: the point whose normal is the
    // light direction is the sphere's middle in the picture.
    Camera &cam = view->Cam();
    cam.lat = 20;
    cam.lon = 40;
    cam.ortho = 1;
    for (double &t : cam.target)
        t = 0;
    cam.radius = 12;
    view->RefreshView();
    WaitIdle();
    ASSERT_TRUE(view->IsComplete());
    EXPECT_GE(view->ShadedCount(), 1);
    const QImage img = view->grabFramebuffer();
    Keep(img, "lit_sphere");
    const double centre[3] = {0, 0, 0};
    double w[3];
    ASSERT_TRUE(view->Project(centre, w));
    const double sx = double(img.width()) / view->PictureSize().width();
    const QPoint mid(int(w[0] * sx), int(img.height() - 1 - w[1] * sx));
    // The brightest pixels of the picture lie around the middle (their
    // centre: the highlight may saturate over a patch).
    double bestLum = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            bestLum = std::max(bestLum, Lum(img.pixelColor(x, y)));
    double sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (Lum(img.pixelColor(x, y)) >= bestLum - 1) {
                sumX += x;
                sumY += y;
                ++count;
            }
    ASSERT_GT(count, 0);
    const QPoint best(int(sumX / count), int(sumY / count));
    // The sphere's radius on the picture.
    const double rim[3] = {0, 0, kR};
    double wr[3];
    ASSERT_TRUE(view->Project(rim, wr));
    const double radiusPx = std::hypot(wr[0] - w[0], wr[1] - w[1]) * sx;
    EXPECT_LT(std::hypot(best.x() - mid.x(), best.y() - mid.y()), 0.15 * radiusPx);
    // Towards the rim the shading darkens.
    const QColor atMid = img.pixelColor(mid), nearRim = img.pixelColor(mid.x() + int(0.8 * radiusPx), mid.y());
    EXPECT_GT(Lum(atMid), Lum(nearRim) + 20);
    // The sphere is drawn in its colour (12: red dominant) away from the
    // highlight.
    EXPECT_GT(nearRim.red(), nearRim.blue() + 30);
}

TEST_F(ShadedViewsTest, SymmetryImagesAreDrawnMirrored) {
    // Symmetry images: each image transforms points and normals; normals of
    // images with one mirror are turned round.
    const int32_t sym[6] = {1, 1, 1, 0, 2, 0};
    const double p[3] = {1, 2, 3}, n[3] = {0, 0, 1};
    const auto images = CRenderView::SymmetryImages(sym, true, p, n);
    ASSERT_EQ(images.size(), 4u);
    const double expectPoint[4][3] = {{1, 2, 3}, {1, -2, 3}, {-1, 2, 3}, {-1, -2, 3}};
    const int expectSign[4] = {1, -1, -1, 1};
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(images[size_t(k)].p[c], expectPoint[k][c]) << k;
        EXPECT_EQ(images[size_t(k)].sign, expectSign[k]);
        EXPECT_EQ(images[size_t(k)].n[2], expectSign[k]);
    }
    EXPECT_EQ(CRenderView::SymmetryImages(sym, false, p, n).size(), 1u);

    // A model mirrored in y: a sphere at y = +5 shows at y = -5 too.
    Open(ShapesModel("Symmetry:  y\n", 5));
    for (const char *name : {"cyl", "flat"})
        kx_SetObjectVis(Obj(name), -1);
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    Camera &cam = view->Cam();
    cam.lat = 90;
    cam.lon = 90;
    cam.ortho = 1;
    for (double &t : cam.target)
        t = 0;
    cam.radius = 30;
    view->RefreshView();
    WaitIdle();
    ASSERT_TRUE(view->IsComplete());
    const QImage img = view->grabFramebuffer();
    Keep(img, "mirrored_spheres");
    const double sx = double(img.width()) / view->PictureSize().width();
    auto pixel = [&](double x, double y, double z) {
        const double q[3] = {x, y, z};
        double w[3];
        EXPECT_TRUE(view->Project(q, w));
        return img.pixelColor(int(w[0] * sx), int(img.height() - 1 - w[1] * sx));
    };
    const QColor bg(view->Options().background[0], view->Options().background[1], view->Options().background[2]);
    // Seen from above each zone is a ring of radii 1 to 2 about its axis.
    for (double y : {6.5, 3.5, -3.5, -6.5})
        EXPECT_NE(pixel(0, y, 0), bg) << y;
    for (double y : {5.0, 0.0, -5.0})
        EXPECT_EQ(pixel(0, y, 0), bg) << y;
}

TEST_F(ShadedViewsTest, CurvatureViewNeedsOneSurfaceSelected) {
    Open(ShapesModel());
    QString error;
    // Nothing selected: the assertion is reported and no view is made.
    doc->ClearSelection();
    EXPECT_EQ(OpenCurvatureView(frame, doc, true, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    // A curve is not a surface.
    doc->AppendToSelection(Obj("prof"));
    EXPECT_EQ(OpenCurvatureView(frame, doc, true, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
}

TEST_F(ShadedViewsTest, ExampleHullShadedAndItsCurvatureWithLegend) {
    QFile f(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Open(f.readAll());
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    WaitIdle();
    ASSERT_TRUE(view->IsComplete());
    // Every shown surface is shaded: hull, its mirror, transom, deck and
    // shell.
    EXPECT_EQ(view->ShadedCount(), CRenderView::CountShadedObjects(doc));
    EXPECT_EQ(view->ShadedCount(), 5);
    const QImage shaded = view->grabFramebuffer();
    Keep(shaded, "workboat_shaded");
    // The hull covers the middle of the picture; the corners keep the
    // background.
    const QColor bg(view->Options().background[0], view->Options().background[1], view->Options().background[2]);
    EXPECT_EQ(shaded.pixelColor(2, 2), bg);
    int covered = 0;
    for (int y = 0; y < shaded.height(); y += 8)
        for (int x = 0; x < shaded.width(); x += 8)
            covered += shaded.pixelColor(x, y) != bg;
    EXPECT_GT(covered, (shaded.width() / 8) * (shaded.height() / 8) / 10);

    doc->ClearSelection();
    doc->AppendToSelection(Obj("hull"));
    QString error;
    CSurfaceCurvature *curv = OpenCurvatureView(frame, doc, true, &error);
    ASSERT_NE(curv, nullptr) << error.toStdString();
    ASSERT_TRUE(curv->SetCurvatureKind(2, 0));
    WaitIdle();
    auto *split = qobject_cast<CSplitFrame *>(frame->MdiArea()->currentSubWindow());
    ASSERT_NE(split, nullptr);
    ASSERT_TRUE(curv->IsComplete());
    ASSERT_TRUE(split->Legend()->IsComplete());
    Keep(split->grab().toImage(), "workboat_mean_curvature");
    Keep(split->Legend()->grabFramebuffer(), "legend_only");
    // Both ends of the ramp appear on the hull: the range is the field's.
    EXPECT_LT(curv->Minimum(), curv->Maximum());
    EXPECT_TRUE(curv->RangeSignificant());
}

TEST_F(ShadedViewsTest, RenderColoursPaintTheSurfaceUnlitWhileTheyFit) {
    Open(ShapesModel());
    // A colour a cell of the sphere's 32 x 64 table: pure blue, one cell
    // row (u = 16) pure yellow.
    QByteArray file = "sph\n1 32 64\n";
    for (int i = 1; i <= 32; ++i)
        for (int j = 1; j <= 64; ++j)
            file += i == 16 ? "0 0 255 255 0\n" : "0 0 0 0 255\n";
    const QString path = Path(QStringLiteral("colours.txt"));
    ASSERT_TRUE(WriteAll(path, file));
    ASSERT_EQ(ReadRenderColors(doc, path), 1);
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    Camera &cam = view->Cam();
    cam.lat = 0;
    cam.lon = 0;
    cam.ortho = 1;
    for (double &t : cam.target)
        t = 0;
    cam.radius = 12;
    view->RefreshView();
    WaitIdle();
    ASSERT_TRUE(view->IsComplete());
    QImage img = view->grabFramebuffer();
    Keep(img, "render_colours");
    const double sx = double(img.width()) / view->PictureSize().width();
    auto pixel = [&](double x, double y, double z) {
        const double q[3] = {x, y, z};
        double w[3];
        EXPECT_TRUE(view->Project(q, w));
        return img.pixelColor(int(w[0] * sx), int(img.height() - 1 - w[1] * sx));
    };
    // No lighting: the colours come as they are, on black.
    EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0, 0));
    const double camera[3] = {-1, 0, 0}; // the side the camera sees (longitude 0)
    EXPECT_EQ(pixel(kR * camera[0], 0, 0.9), QColor(0, 0, 255));
    // Cell row 16 of 32 runs from 60 degrees south: its middle lies at
    // -60 + 120 * 15.5 / 32 degrees, just below the equator; it is yellow.
    const double lat = (-60 + 120 * 15.5 / 32) * M_PI / 180;
    EXPECT_EQ(pixel(kR * std::cos(lat) * camera[0], 0, kR * std::sin(lat)), QColor(255, 255, 0));
    // Twice the divisions: the table no longer fits and the sphere is not
    // drawn.
    kx_SetModelDivMult(doc->Model(), 2);
    kx_InvalidateAllObjects(doc->Model());
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    WaitIdle();
    img = view->grabFramebuffer();
    EXPECT_EQ(pixel(kR * camera[0], 0, 0.9), QColor(0, 0, 0));
    kx_SetModelDivMult(doc->Model(), 1);

    // A colour a point from 3 on fits by its upper bounds and paints; the
    // points before it have no colour of the table.
    QByteArray later = "sph\n3 32 64\n";
    for (int i = 3; i <= 32; ++i)
        for (int j = 3; j <= 64; ++j)
            later += "0 0 0 255 0\n";
    ASSERT_TRUE(WriteAll(path, later));
    ASSERT_EQ(ReadRenderColors(doc, path), 1);
    kx_InvalidateAllObjects(doc->Model());
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    WaitIdle();
    ASSERT_TRUE(view->IsComplete());
    img = view->grabFramebuffer();
    int green = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            green += img.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_GT(green, img.width() * img.height() / 20);
}

TEST_F(ShadedViewsTest, MenuRenderAsksWithoutSurfacesAndRunsTheOptionsDialog) {
    Open(SmallModelText());
    // Only curves: the question; Cancel abandons the view.
    answer = platform::IDCANCEL;
    frame->RunMenuCommand(32801);
    EXPECT_TRUE(MessageTexts().contains(QStringLiteral("There are no visible surfaces or solids.")));
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    // OK opens the options dialog; its Cancel abandons the view too.
    answer = platform::IDOK;
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<CRendOptDlg *>(QApplication::activeModalWidget())) d->reject();
    });
    frame->RunMenuCommand(32801);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    // Accepted: an empty render view (curves show only with Show curves).
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<CRendOptDlg *>(QApplication::activeModalWidget()))
            QMetaObject::invokeMethod(d, "accept");
    });
    frame->RunMenuCommand(32801);
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 2);
    auto *view = qobject_cast<CRenderView *>(frame->MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Title(), QStringLiteral("Render"));
    WaitIdle();
    EXPECT_EQ(view->ShadedCount(), 0);
    // With Show curves the curve is drawn (one object).
    RenderOptions o = view->Options();
    o.showCurves = true;
    view->SetOptions(o);
    WaitIdle();
    EXPECT_EQ(view->ShadedCount(), 1);
    // The menu command brings the same view up again.
    frame->RunMenuCommand(32801);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 2);
}

TEST_F(ShadedViewsTest, CurvatureViewFollowsTheModelAndClosesWithItsSurface) {
    Open(ShapesModel());
    CSurfaceCurvature *v = Curvature("cyl", 2);
    ASSERT_NE(v, nullptr);
    WaitIdle();
    // A range set by the user stays when the model changes; the values are
    // computed again (a wider cylinder: smaller curvature).
    v->m_legend->m_low = -5;
    v->m_legend->m_high = 5;
    kx_OBJ c0 = Obj("c0"), c1 = Obj("c1");
    ASSERT_EQ(kx_SetObjectReal(c0, 0, 4.0), 0);
    ASSERT_EQ(kx_SetObjectReal(c1, 0, 4.0), 0);
    kx_InvalidateObjectAndDependencies(c0);
    kx_InvalidateObjectAndDependencies(c1);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    EXPECT_NEAR(std::fabs(v->Value(5, 5)), 1 / 8.0, 0.02 / 8);
    EXPECT_EQ(v->m_legend->m_low, -5);
    EXPECT_EQ(v->m_legend->m_high, 5);
    // Deleting the surface closes the view's frame.
    QPointer<CSurfaceCurvature> guard(v);
    doc->Editor().DeleteObject(Obj("cyl"));
    WaitIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(guard.isNull() || guard->Closing());
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
}

TEST_F(ShadedViewsTest, CameraDragsRedrawTheShadedAndColouredPictures) {
    Open(ShapesModel());
    CRenderView *render = OpenRenderView(frame, doc, true);
    ASSERT_NE(render, nullptr);
    WaitIdle();
    CSurfaceCurvature *curv = Curvature("sph", 2);
    ASSERT_NE(curv, nullptr);
    WaitIdle();
    for (CPolarGLView *v : {static_cast<CPolarGLView *>(render), static_cast<CPolarGLView *>(curv)}) {
        const double lon = v->Cam().lon;
        const QPoint a(v->width() / 2, v->height() / 2), b = a + QPoint(40, 10);
        QTest::mousePress(v, Qt::RightButton, Qt::NoModifier, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), v->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::RightButton,
                         Qt::NoModifier);
        QApplication::sendEvent(v, &move);
        QTest::mouseRelease(v, Qt::RightButton, Qt::NoModifier, b);
        // The orbit turned the camera by half a degree a pixel.
        const double expected = lon + 20 > 180 ? lon + 20 - 360 : lon + 20;
        EXPECT_NEAR(v->Cam().lon, expected, 1e-9);
        WaitIdle();
        EXPECT_TRUE(v->IsComplete());
        // The drag frame is a picture of the model, not of the background
        // alone.
        const QImage img = v->grabFramebuffer();
        const QColor mid = img.pixelColor(img.width() / 2, img.height() / 2), corner = img.pixelColor(2, 2);
        EXPECT_NE(mid, corner);
    }
}

// ---------------------------------------------------------------- walk probes

namespace {

// A half torus (tube radius 2 about a circle of radius 5 round the z axis,
// the tube's angle from -30 to 150 degrees, so that its outer side curves
// like a ball and its inner side like a saddle), a parallelogram ruled
// between two lines (u along (4, 0, 0), v along (2, 2, 0)) and a point at
// the centre of the shapes' sphere.
QByteArray MoreShapes() {
    QByteArray t = ShapesModel();
    t.chop(QByteArray("EndModel;\n").size());
    auto at = [](double deg) {
        const double a = deg * M_PI / 180;
        return QByteArray::number(5 + 2 * std::cos(a), 'g', 17) + " 0 " +
               QByteArray::number(2 * std::sin(a), 'g', 17);
    };
    t += "AbsPoint t0 1 -1 / " + at(-30) + " ;\nAbsPoint t1 1 -1 / " + at(60) + " ;\nAbsPoint t2 1 -1 / " +
         at(150) + " ;\n";
    t += "Arc tprof 1 -1 8x4 / * 1 t0 t1 t2 ;\n";
    t += "AbsPoint tz0 1 -1 / 0 0 -1 ;\nAbsPoint tz1 1 -1 / 0 0 1 ;\nLine tax 1 -1 10x1 / * tz0 tz1 ;\n";
    t += "RevSurf tor 11 1 8x4 16x4 0 / * tprof tax 0 180 ;\n";
    t += "AbsPoint q0 1 -1 / 0 20 0 ;\nAbsPoint q1 1 -1 / 4 20 0 ;\nAbsPoint q2 1 -1 / 2 22 0 ;\n"
         "AbsPoint q3 1 -1 / 6 22 0 ;\n";
    t += "Line l0 1 -1 4x1 / * q0 q1 ;\nLine l1 1 -1 4x1 / * q2 q3 ;\nRuledSurf par 6 1 8x4 8x4 0 / * l0 l1 "
         ";\n";
    t += "AbsPoint mid 1 1 / 0 0 0 ;\n";
    t += "EndModel;\n";
    return t;
}

} // namespace

TEST_F(ShadedViewsTest, TorusAndTheOtherKindsMatchTheirClosedForms) {
    Open(MoreShapes());
    // On the torus, at tube angle th: K = cos th / (r (R + r cos th)) (a
    // saddle on the inner side) and |H| = (R + 2 r cos th) / (2 r (R + r cos
    // th)), R = 5, r = 2.
    CSurfaceCurvature *v = Curvature("tor", 1);
    ASSERT_NE(v, nullptr);
    auto tubeAngle = [&](int i, int j) {
        double p[3];
        v->TablePoint(i, j, p);
        return std::atan2(p[2], std::hypot(p[0], p[1]) - 5);
    };
    for (int kind : {1, 2}) {
        ASSERT_TRUE(v->SetCurvatureKind(kind, 0));
        double worst = 0;
        for (int i = 0; i <= v->Nu(); ++i)
            for (int j = 0; j <= v->Nv(); ++j) {
                const double c = std::cos(tubeAngle(i, j));
                const double value = kind == 1 ? v->Value(i, j) : std::fabs(v->Value(i, j));
                worst = std::max(worst, std::fabs(value - (kind == 1 ? c / (2 * (5 + 2 * c))
                                                                     : (5 + 4 * c) / (4 * (5 + 2 * c)))));
            }
        EXPECT_LT(worst, 2e-3) << "kind " << kind;
    }
    EXPECT_LT(v->Minimum(), 0.12);
    EXPECT_GT(v->Maximum(), 0.32);

    // Velocity: the cylinder's u runs along a line of length 4, its v once
    // round a circle of radius 2; the parallelogram's parameter lines meet
    // at 45 degrees; every point of the sphere lies kR from its centre.
    const struct {
        const char *surface, *second;
        int kind;
        float angle;
        double value, tolerance;
        const char *description;
    } cases[] = {{"cyl", nullptr, 3, 0, 4.0, 1e-6, "Velocity,     0 deg."},
                 {"cyl", nullptr, 3, 90, 4 * M_PI, 0.01 * 4 * M_PI, "Velocity,    90 deg."},
                 {"par", nullptr, 4, 0, 45.0, 1e-6, "Mesh angle (degrees)"},
                 {"sph", "mid", 5, 0, kR, 1e-6, "Clearance"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.description);
        doc->ClearSelection();
        doc->AppendToSelection(Obj(c.surface));
        if (c.second) doc->AppendToSelection(Obj(c.second));
        QString error;
        CSurfaceCurvature *view = OpenCurvatureView(frame, doc, true, &error);
        ASSERT_NE(view, nullptr) << error.toStdString();
        ASSERT_TRUE(view->SetCurvatureKind(c.kind, c.angle));
        EXPECT_EQ(view->Description(), QLatin1String(c.description));
        for (int i = 0; i <= view->Nu(); i += 7)
            for (int j = 0; j <= view->Nv(); j += 7)
                EXPECT_NEAR(view->Value(i, j), c.value, c.tolerance) << i << " " << j;
    }
}

TEST_F(ShadedViewsTest, ShadedViewCommandsAreEnabledOnlyInTheirViews) {
    Open(ShapesModel());
    auto enabled = [&](const char *path) {
        frame->UpdateCommandUINow();
        QAction *a = MenuItem(frame->menuBar(), QString::fromLatin1(path));
        EXPECT_NE(a, nullptr) << path;
        return a && a->isEnabled();
    };
    const char *renderOptions = "View/Set Render Options", *change = "Tools/Change Surface Curvatures",
               *range = "Settings/Color Range";
    // In the wireframe view none of them does anything.
    EXPECT_FALSE(enabled(renderOptions));
    EXPECT_FALSE(enabled(change));
    EXPECT_FALSE(enabled(range));
    ASSERT_NE(OpenRenderView(frame, doc, true), nullptr);
    EXPECT_TRUE(enabled(renderOptions));
    EXPECT_FALSE(enabled(change));
    EXPECT_FALSE(enabled(range));
    CSurfaceCurvature *v = Curvature("sph", 2);
    ASSERT_NE(v, nullptr);
    WaitIdle();
    EXPECT_FALSE(enabled(renderOptions));
    EXPECT_TRUE(enabled(change));
    EXPECT_TRUE(enabled(range));

    // Color Range: the computed range beside the edits; a high below the
    // low is swapped.
    auto *split = qobject_cast<CSplitFrame *>(frame->MdiArea()->currentSubWindow());
    ASSERT_NE(split, nullptr);
    QStringList labels;
    QTimer::singleShot(0, [&labels] {
        auto *dlg = qobject_cast<CSCColorDlg *>(QApplication::activeModalWidget());
        if (!dlg) return;
        labels << dlg->m_highLabel->text() << dlg->m_lowLabel->text();
        const auto edits = dlg->findChildren<QLineEdit *>();
        if (edits.size() == 2) {
            edits[0]->setText(QStringLiteral("-2"));
            edits[1]->setText(QStringLiteral("3"));
        }
        QMetaObject::invokeMethod(dlg, "accept");
    });
    MenuItem(frame->menuBar(), QString::fromLatin1(range))->trigger();
    EXPECT_EQ(labels, QStringList({QString::asprintf("High ( %11.2e )", double(v->Maximum())),
                                   QString::asprintf("Low  ( %11.2e )", double(v->Minimum()))}));
    EXPECT_EQ(split->Legend()->m_low, -2);
    EXPECT_EQ(split->Legend()->m_high, 3);
    WaitIdle();
    EXPECT_EQ(split->Legend()->Label(10), QStringLiteral("3.00e+00"));
    // A click into the legend leaves the keys with the curvature view.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 30000));
    v->setFocus();
    ASSERT_TRUE(v->hasFocus());
    QTest::mouseClick(split->Legend(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_TRUE(v->hasFocus());
}

TEST_F(ShadedViewsTest, RenderViewTakesTheCameraOfTheWireframeViewItWasAskedFrom) {
    Open(ShapesModel());
    ASSERT_TRUE(frame->CreateModelFrame(doc));
    WaitIdle();
    std::vector<CWireView *> wires;
    for (CDocView *v : doc->Views())
        if (auto *w = dynamic_cast<CWireView *>(v)) wires.push_back(w);
    ASSERT_EQ(wires.size(), 2u);
    // The first window, in orthographic projection, is the active one.
    wires[0]->Cam().lon = 200;
    wires[0]->Cam().lat = 20;
    wires[0]->Cam().ortho = 1;
    wires[1]->Cam().lon = 77;
    for (QMdiSubWindow *c : frame->MdiArea()->subWindowList())
        if (c->widget() == wires[0]) frame->MdiArea()->setActiveSubWindow(c);
    ASSERT_EQ(frame->ActiveWireView(), wires[0]);
    CRenderView *r = OpenRenderView(frame, doc, true);
    ASSERT_NE(r, nullptr);
    // Longitude folded into -180..180; always perspective.
    EXPECT_EQ(r->Cam().lon, -160);
    EXPECT_EQ(r->Cam().lat, 20);
    EXPECT_EQ(r->Cam().ortho, 0);
    // The axis keys keep the projection.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double lon, lat;
    } keys[] = {{Qt::Key_X, Qt::NoModifier, 180, 0}, {Qt::Key_X, Qt::ShiftModifier, 0, 0},
                {Qt::Key_Y, Qt::NoModifier, 90, 0},  {Qt::Key_Y, Qt::ShiftModifier, -90, 0},
                {Qt::Key_Z, Qt::NoModifier, 90, 90}, {Qt::Key_Z, Qt::ShiftModifier, 90, -90}};
    r->Cam().ortho = 1;
    for (const auto &k : keys) {
        QTest::keyClick(r, k.key, k.modifiers);
        EXPECT_EQ(r->Cam().lon, k.lon) << k.key;
        EXPECT_EQ(r->Cam().lat, k.lat) << k.key;
        EXPECT_EQ(r->Cam().roll, 0);
        EXPECT_EQ(r->Cam().ortho, 1);
    }
    // Light latitude 90: light 0 straight above, light 1 below.
    RenderOptions o = r->Options();
    o.lightLat = 90;
    r->SetOptions(o);
    EXPECT_NEAR(r->LightPosition(0)[2], 1, 1e-6);
    EXPECT_NEAR(r->LightPosition(1)[2], -1, 1e-6);
    EXPECT_EQ(r->LightPosition(0)[3], 0);
}

TEST_F(ShadedViewsTest, CurvatureViewFollowsAReplacementOfItsSurface) {
    QByteArray model = MoreShapes();
    model.replace("EndModel;", "AbsMagnet mg 9 1 / cyl 0.5 0.5 ;\nAbsPoint mid2 1 1 / 0 0 0.5 ;\nEndModel;");
    Open(model);
    CSurfaceCurvature *v = Curvature("cyl", 2);
    ASSERT_NE(v, nullptr);
    WaitIdle();
    QPointer<CSurfaceCurvature> guard(v);
    // Edit/Replace: the flat annulus takes the cylinder's dependents, the
    // cylinder goes and its name passes on; the view shows the annulus.
    kx_OBJ flat = Obj("flat");
    ASSERT_TRUE(ReplaceSupport(*doc, Obj("cyl"), flat, true, true));
    WaitIdle();
    QCoreApplication::processEvents();
    ASSERT_FALSE(guard.isNull());
    EXPECT_FALSE(v->Closing());
    EXPECT_EQ(v->Surface(), flat);
    EXPECT_EQ(Obj("cyl"), flat);
    EXPECT_EQ(v->Value(5, 5), 0.0);
    // A change of the surface's definition: the view shows the new object.
    kx_OBJ shown = Obj("cyl");
    kx_OBJ copy = doc->Editor().MakeWorkingCopy(shown);
    ASSERT_NE(copy, nullptr);
    doc->Editor().ApplyWorkingCopy(shown, copy, kDefinitionChanged);
    ASSERT_EQ(Obj("cyl"), shown);
    EXPECT_EQ(v->Surface(), shown);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    WaitIdle();
    EXPECT_EQ(v->Surface(), shown);
    EXPECT_FALSE(v->Closing());
    // The clearance object of a clearance view closes it when deleted; a
    // second object of a curvature view is only dropped.
    for (const auto &[kind, point] : {std::pair{5, "mid"}, std::pair{2, "mid2"}}) {
        SCOPED_TRACE(kind);
        doc->ClearSelection();
        doc->AppendToSelection(Obj("sph"));
        doc->AppendToSelection(Obj(point));
        QString error;
        CSurfaceCurvature *c = OpenCurvatureView(frame, doc, true, &error);
        ASSERT_NE(c, nullptr) << error.toStdString();
        ASSERT_TRUE(c->SetCurvatureKind(kind, 0));
        WaitIdle();
        QPointer<CSurfaceCurvature> g(c);
        doc->Editor().DeleteObject(Obj(point));
        WaitIdle();
        QCoreApplication::processEvents();
        EXPECT_EQ(g.isNull() || g->Closing(), kind == 5);
        if (kind == 2) {
            EXPECT_FALSE(c->SetCurvatureKind(5, 0));
        }
    }
}

TEST_F(ShadedViewsTest, SurfCurvKindReachesTheActiveCurvatureView) {
    Open(ShapesModel());
    CSurfaceCurvature *v = Curvature("cyl", 2);
    ASSERT_NE(v, nullptr);
    WaitIdle();
    // The command window's line reaches the view of the active split frame.
    frame->Interpreter().ExecuteCommand(QStringLiteral("SurfCurvKind 0 90"), true);
    EXPECT_EQ(v->Kind(), 0);
    EXPECT_EQ(v->Description(), QStringLiteral("Normal Curvature,    90 deg."));
    EXPECT_NEAR(std::fabs(v->Value(v->Nu() / 2, v->Nv() / 2)), 1 / kR, 0.02 / kR);
    // Kind 5 needs a second object: the view keeps its kind.
    frame->Interpreter().ExecuteCommand(QStringLiteral("SurfCurvKind 5"), true);
    EXPECT_EQ(v->Kind(), 0);
}

TEST_F(ShadedViewsTest, TrimSurfMeshShowsItsNormalsWhenTheSettingAsks) {
    // A trimmed square in the plane z = 0 seen edge on: only its normals
    // reach above and below the plane.
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            text += QStringLiteral("AbsPoint g%1%2 12 -1 / %3 %4 0 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(2 * i)
                        .arg(2 * j)
                        .toLatin1();
    text += "BSurf bs 11 -1 4x2 4x2 0 / 3 3 4\n    { g00 g01 g02 g03\n      g10 g11 g12 g13\n"
            "      g20 g21 g22 g23\n      g30 g31 g32 g33 } ;\n"
            "AbsMagnet m1 1 -1 / bs 0.1 0.1 ;\nAbsMagnet m2 1 -1 / bs 0.9 0.1 ;\n"
            "AbsMagnet m3 1 -1 / bs 0.9 0.9 ;\nAbsMagnet m4 1 -1 / bs 0.1 0.9 ;\n"
            "LineSnake e1 1 -1 8x1 / * m1 m2 ;\nLineSnake e2 1 -1 8x1 / * m2 m3 ;\n"
            "LineSnake e3 1 -1 8x1 / * m3 m4 ;\nLineSnake e4 1 -1 8x1 / * m4 m1 ;\n"
            "TrimSurf t 13 3 8x1 8x1 0 / 1 300 bs { e1 e2 e3 e4 } ;\nEndModel;\n";
    for (bool normals : {false, true}) {
        SCOPED_TRACE(normals);
        Open(text, QStringLiteral("[Display]\nWireframeAxes=no\n[Settings]\nDisplayTrimSurfNormals=%1\n")
                       .arg(normals ? QStringLiteral("yes") : QStringLiteral("no")));
        CRenderView *view = OpenRenderView(frame, doc, true);
        ASSERT_NE(view, nullptr);
        RenderOptions o = view->Options();
        o.showMesh = true;
        view->SetOptions(o);
        Camera &cam = view->Cam();
        cam.lat = 0;
        cam.lon = 30;
        cam.ortho = 1;
        cam.target[0] = cam.target[1] = 3;
        cam.target[2] = 0;
        cam.radius = 12;
        view->RefreshView();
        WaitIdle();
        ASSERT_TRUE(view->IsComplete());
        const QImage img = view->grabFramebuffer();
        Keep(img, normals ? "trimsurf_normals" : "trimsurf_no_normals");
        const double sx = double(img.width()) / view->PictureSize().width();
        const QColor bg(o.background[0], o.background[1], o.background[2]);
        // Pixels off the background in the rows at z = 0.3 above and below.
        int off = 0;
        for (double z : {0.3, -0.3}) {
            const double q[3] = {3, 3, z};
            double w[3];
            ASSERT_TRUE(view->Project(q, w));
            const int y = int(img.height() - 1 - w[1] * sx);
            for (int x = 0; x < img.width(); ++x)
                off += img.pixelColor(x, y) != bg;
        }
        EXPECT_EQ(off > 0, normals) << off;
        app->ExitInstance();
        app.reset();
    }
}

TEST_F(ShadedViewsTest, KindDialogOpensWithTheViewsKindAndChecksTheAngle) {
    Open(ShapesModel());
    doc->ClearSelection();
    doc->AppendToSelection(Obj("cyl"));
    // Tools/Surface Curvatures...: the dialog opens at Normal, 0 degrees,
    // the angle enabled; Cancel makes no view.
    struct Seen {
        int checked = -1;
        bool angleEnabled = false;
        QString angle;
    } seen;
    auto answer = [&seen](std::function<void(CSurfCurvDlg *)> act) {
        QTimer::singleShot(0, [&seen, act] {
            auto *dlg = qobject_cast<CSurfCurvDlg *>(QApplication::activeModalWidget());
            if (!dlg) return;
            for (int i = 0; i < 3; ++i)
                if (dlg->m_buttons[i]->isChecked()) seen.checked = i;
            seen.angleEnabled = dlg->m_angleEdit->isEnabled();
            seen.angle = dlg->m_angleEdit->text();
            act(dlg);
        });
    };
    answer([](CSurfCurvDlg *dlg) { dlg->reject(); });
    MenuItem(frame->menuBar(), QStringLiteral("Tools/Surface Curvatures"))->trigger();
    EXPECT_EQ(seen.checked, 0);
    EXPECT_TRUE(seen.angleEnabled);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    // Mean: the angle is disabled at once.
    answer([](CSurfCurvDlg *dlg) {
        dlg->m_buttons[2]->click();
        QMetaObject::invokeMethod(dlg, "accept");
    });
    MenuItem(frame->menuBar(), QStringLiteral("Tools/Surface Curvatures"))->trigger();
    auto *split = qobject_cast<CSplitFrame *>(frame->MdiArea()->currentSubWindow());
    ASSERT_NE(split, nullptr);
    CSurfaceCurvature *v = split->View();
    EXPECT_EQ(v->Kind(), 2);
    WaitIdle();
    split->Legend()->m_low = -7;
    // Tools/Change Surface Curvatures...: opens at Mean with the angle
    // disabled; Normal enables it; 91 degrees is refused and the dialog
    // stays; 45 is taken and the legend takes the computed range again.
    bool refused = false;
    answer([&refused](CSurfCurvDlg *dlg) {
        dlg->m_buttons[0]->click();
        dlg->m_angleEdit->setText(QStringLiteral("91"));
        QMetaObject::invokeMethod(dlg, "accept");
        refused = dlg->isVisible();
        dlg->m_angleEdit->setText(QStringLiteral("45"));
        QMetaObject::invokeMethod(dlg, "accept");
    });
    MenuItem(frame->menuBar(), QStringLiteral("Tools/Change Surface Curvatures"))->trigger();
    EXPECT_EQ(seen.checked, 2);
    EXPECT_FALSE(seen.angleEnabled);
    EXPECT_TRUE(refused);
    EXPECT_EQ(v->Kind(), 0);
    EXPECT_TRUE(split->windowTitle().startsWith(QLatin1String("Normal Curvature,    45 deg.:  ")))
        << split->windowTitle().toStdString();
    EXPECT_EQ(split->Legend()->m_low, v->Minimum());
    EXPECT_EQ(split->Legend()->m_high, v->Maximum());
    // 45 degrees in the parameter square: along (4, 4 pi) on the cylinder
    // (|Xu| = 4 along the rulings, |Xv| = 4 pi round), so by Euler the
    // curvature is (1/R) pi^2 / (1 + pi^2).
    EXPECT_NEAR(std::fabs(v->Value(v->Nu() / 2, v->Nv() / 2)), M_PI * M_PI / (1 + M_PI * M_PI) / kR,
                0.01 / kR);
}

// The legend pane stands left of the curvature view and its eleven labels
// are written in black over the ramp, the lowest value near the bottom and
// the highest at the top edge; a new range is drawn with the view's next
// picture; a range of one value shows that value eleven times.
TEST_F(ShadedViewsTest, LegendLabelsStandAtTheirRowsAndFollowTheRange) {
    Open(ShapesModel());
    CSurfaceCurvature *v = Curvature("sph", 2);
    ASSERT_NE(v, nullptr);
    auto *split = qobject_cast<CSplitFrame *>(frame->MdiArea()->currentSubWindow());
    ASSERT_NE(split, nullptr);
    CSurfLegend *legend = split->Legend();
    WaitIdle();
    EXPECT_LT(legend->mapTo(split, QPoint(0, 0)).x(), v->mapTo(split, QPoint(0, 0)).x());
    EXPECT_GE(legend->width(), 77);
    EXPECT_GT(v->width(), legend->width());

    // Dark pixels in the band of label j (its top-left at x 5 and picture
    // y h - ((j + 1) h / 11 - 5)): the ramp itself has none.
    auto ink = [](const QImage &img, int top) {
        int n = 0;
        for (int y = std::max(0, top); y < std::min(img.height(), top + 12); ++y)
            for (int x = 5; x < std::min(img.width(), 70); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() + c.green() + c.blue() < 200;
            }
        return n;
    };
    auto labelTop = [](int h, int j) { return h - ((j + 1) * h / 11 - 5); };
    struct Case {
        float low, high;
        const char *bottom, *middle, *top;
    } cases[] = {{-2.5f, 2.5f, "-2.50e+00", "0.00e+00", "2.50e+00"},
                 {0.5f, 0.5f, "5.00e-01", "5.00e-01", "5.00e-01"},
                 {1e-5f, 3e5f, "1.00e-05", "1.50e+05", "3.00e+05"}};
    for (const Case &c : cases) {
        legend->m_low = c.low;
        legend->m_high = c.high;
        v->RestartDrawing();
        WaitIdle();
        ASSERT_TRUE(legend->IsComplete()) << c.bottom;
        EXPECT_EQ(legend->Label(0), QLatin1String(c.bottom));
        EXPECT_EQ(legend->Label(5), QLatin1String(c.middle));
        EXPECT_EQ(legend->Label(10), QLatin1String(c.top));
        EXPECT_EQ(legend->PostDrawCounts()[0], 11);
        const QImage img = legend->grabFramebuffer();
        Keep(img, "legend_labels");
        const int h = legend->PictureSize().height();
        ASSERT_EQ(img.height(), h);
        for (int j = 0; j <= 10; ++j)
            EXPECT_GT(ink(img, labelTop(h, j)), 8) << c.bottom << " label " << j;
        // Between two labels' bands the ramp is unwritten.
        if (h / 11 > 35) EXPECT_EQ(ink(img, labelTop(h, 5) + 20), 0) << c.bottom;
    }

    // A frame of another height: the labels move with the rows.
    const int oldHeight = legend->PictureSize().height();
    split->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return legend->PictureSize().height() != oldHeight; }, 120000));
    WaitIdle();
    ASSERT_TRUE(legend->IsComplete());
    {
        const QImage img = legend->grabFramebuffer();
        const int h = legend->PictureSize().height();
        ASSERT_EQ(img.height(), h);
        for (int j = 0; j <= 10; ++j)
            EXPECT_GT(ink(img, labelTop(h, j)), 8) << "resized, label " << j;
    }

    // The frame closed as its close button closes it: both panes go, the
    // document lets the view go, and a change of the model reaches nothing
    // that is gone.
    QPointer<CSurfaceCurvature> view(v);
    QPointer<CSurfLegend> legendGuard(legend);
    const size_t views = doc->Views().size();
    split->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isNull() && legendGuard.isNull(); }, 120000));
    EXPECT_EQ(doc->Views().size(), views - 1);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    WaitIdle();
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);

    // A legend with no curvature view draws no labels.
    CSurfLegend alone;
    alone.resize(96, 300);
    alone.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alone, 120000));
    alone.m_low = 0;
    alone.m_high = 1;
    alone.RestartDrawing();
    WaitIdle();
    EXPECT_EQ(alone.PostDrawCounts()[0], 0);
}

// In millimetres, between the parameter directions: a sphere of radius
// 2000 bends by 1/R whatever the angle; on a cylinder of radius 2000 the
// normal curvature in the parameter direction (c, s) is the curvature of
// the circle around it, 1/R, weighted by the share of that direction's
// squared length that runs around it, (G s^2 / R) / (E c^2 + 2 F c s + G
// s^2), with E, F, G from the surface's own first derivatives (the angle
// is one of the parameter square, not of the surface). Gaussian and mean
// curvature keep their closed forms in millimetres.
TEST_F(ShadedViewsTest, NormalCurvatureBetweenTheParameterDirectionsInMillimetres) {
    const double R = 2000;
    const double c = R * std::cos(M_PI / 3), s = R * std::sin(M_PI / 3);
    auto pt = [](const char *name, double x, double y, double z) {
        return QString::asprintf("AbsPoint %s 1 -1 / %.9f %.9f %.9f ;\n", name, x, y, z).toLatin1();
    };
    QByteArray t = "Vesmar 1.34 \nUnits: mm g\nBeginModel;\n";
    t += pt("a0", c, 0, -s) + pt("a1", R, 0, 0) + pt("a2", c, 0, s);
    t += "Arc prof 1 -1 8x4 / * 1 a0 a1 a2 ;\n";
    t += pt("z0", 0, 0, -1000) + pt("z1", 0, 0, 1000) + "Line ax 1 -1 10x1 / * z0 z1 ;\n";
    t += "RevSurf sph 12 1 8x4 16x4 0 / * prof ax 0 360 ;\n";
    t += pt("c0", R, 0, 10000) + pt("c1", R, 0, 14000) + "Line cl 1 -1 8x4 / * c0 c1 ;\n";
    t += "RevSurf cyl 10 1 8x4 16x4 0 / * cl ax 0 360 ;\nEndModel;\n";
    Open(t);
    {
        CSurfaceCurvature *v = Curvature("sph", 1);
        ASSERT_NE(v, nullptr);
        double worst = 0;
        for (int i = 0; i <= v->Nu(); ++i)
            for (int j = 0; j <= v->Nv(); ++j)
                worst = std::max(worst, std::fabs(std::fabs(v->Value(i, j)) * R * R - 1));
        EXPECT_LT(worst, 0.02) << "Gaussian 1/R^2";
        for (double angle : {30.0, -60.0}) {
            ASSERT_TRUE(v->SetCurvatureKind(0, angle));
            worst = 0;
            for (int i = 0; i <= v->Nu(); ++i)
                for (int j = 0; j <= v->Nv(); ++j)
                    worst = std::max(worst, std::fabs(std::fabs(v->Value(i, j)) * R - 1));
            EXPECT_LT(worst, 0.02) << "normal curvature at " << angle;
        }
        frame->MdiArea()->closeActiveSubWindow();
        QCoreApplication::processEvents();
    }
    CSurfaceCurvature *v = Curvature("cyl", 2);
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(std::fabs(v->Value(v->Nu() / 3, v->Nv() / 3)) * 2 * R, 1, 0.02) << "mean 1/(2R)";
    kx_OBJ cyl = Obj("cyl");
    for (double angle : {45.0, 30.0, -70.0}) {
        SCOPED_TRACE(angle);
        ASSERT_TRUE(v->SetCurvatureKind(0, angle));
        const double cs = std::cos(angle * M_PI / 180), sn = std::sin(angle * M_PI / 180);
        for (const auto &[i, j] :
             {std::pair{v->Nu() / 2, v->Nv() / 2}, std::pair{v->Nu() / 4, 3 * v->Nv() / 8}}) {
            const double uv[2] = {double(i) / v->Nu(), double(j) / v->Nv()};
            double p[3], ru[3], rv[3];
            ASSERT_TRUE(kx_SurfacePtLevel1(cyl, uv, p, ru, rv));
            double E = 0, F = 0, G = 0;
            for (int k = 0; k < 3; ++k)
                E += ru[k] * ru[k], F += ru[k] * rv[k], G += rv[k] * rv[k];
            const double want = G * sn * sn / R / (E * cs * cs + 2 * F * cs * sn + G * sn * sn);
            EXPECT_NEAR(std::fabs(v->Value(i, j)), want, 0.02 * want) << i << " " << j;
        }
    }
}

// Between the parameter directions where they are not at right angles: the
// twisted patch (0,0,0) (4,0,0) (0,4,0) (4,4,2) is r = (4u, 4v, 2uv), with
// F = S_u . S_v = 4uv, L = N = 0 and M = S_uv . n, S_uv = (0, 0, 2). In the
// parameter direction (c, s) its normal curvature is 2 M c s / (E c^2 +
// 2 F c s + G s^2); the differences of a quadratic are exact, so the view
// gives it to rounding. Leaving F out of the length, or measuring the angle
// in space, is off by a tenth here.
TEST_F(ShadedViewsTest, NormalCurvatureOnATwistedPatchCountsTheMixedTerm) {
    Open("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 4 0 0 ;\n"
         "AbsPoint c 1 1 / 0 4 0 ;\nAbsPoint d 1 1 / 4 4 2 ;\nBSurf twist 3 1 8x1 8x1 0 / 1 1 2 { a b c d } ;\n"
         "EndModel;\n");
    CSurfaceCurvature *v = Curvature("twist", 0);
    ASSERT_NE(v, nullptr);
    kx_OBJ twist = Obj("twist");
    for (double angle : {45.0, -30.0, 70.0}) {
        SCOPED_TRACE(angle);
        ASSERT_TRUE(v->SetCurvatureKind(0, angle));
        const double cs = std::cos(angle * M_PI / 180), sn = std::sin(angle * M_PI / 180);
        for (const auto &[i, j] : {std::pair{3 * v->Nu() / 4, 3 * v->Nv() / 4}, std::pair{v->Nu(), v->Nv() / 2}}) {
            const double uv[2] = {double(i) / v->Nu(), double(j) / v->Nv()};
            double p[3], ru[3], rv[3];
            ASSERT_TRUE(kx_SurfacePtLevel1(twist, uv, p, ru, rv));
            const double n[3] = {ru[1] * rv[2] - ru[2] * rv[1], ru[2] * rv[0] - ru[0] * rv[2],
                                 ru[0] * rv[1] - ru[1] * rv[0]};
            const double M = 2 * n[2] / std::hypot(n[0], n[1], n[2]);
            double E = 0, F = 0, G = 0;
            for (int k = 0; k < 3; ++k)
                E += ru[k] * ru[k], F += ru[k] * rv[k], G += rv[k] * rv[k];
            ASSERT_GT(F, 1.0) << "the parameter lines are not at right angles";
            const double want = std::fabs(2 * M * cs * sn / (E * cs * cs + 2 * F * cs * sn + G * sn * sn));
            EXPECT_NEAR(std::fabs(v->Value(i, j)), want, 1e-4 * want) << i << " " << j;
        }
    }
}

// A cylinder of radius 5 about the z axis read from an IGES file (a face
// of a B-rep): each surface the reader made that bends has the normal
// curvature 1/5 around the axis and 0 along it, and the mean curvature
// 1/10, at every table point.
TEST_F(ShadedViewsTest, CurvatureOfACylinderReadFromIges) {
    Open("Vesmar 1.34 \nUnits: mm g\nBeginModel;\nEndModel;\n");
    // A copy in the test's folder: the reader writes its log beside the file.
    const QString iges = Path(QStringLiteral("cylinder.igs"));
    ASSERT_TRUE(WriteAll(
        iges, ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/tests/data/iges/occt_cylinder_brep.igs"))));
    const IgesImportResult r = RunIgesImport(*doc, iges, -1, 0, nullptr, true);
    ASSERT_EQ(r.code, 0);
    WaitIdle();
    SDAH list{0, nullptr};
    kx_ListObjectsOfClass(doc->Model(), 3, 0, &list);
    std::vector<kx_OBJ> surfaces(list.data, list.data + list.count);
    kx_RedimSDAH(&list, 0);
    ASSERT_FALSE(surfaces.empty());
    int checked = 0;
    for (kx_OBJ o : surfaces) {
        const char *name = kx_GetObjectName(o);
        SCOPED_TRACE(name);
        CSurfaceCurvature *v = Curvature(name, 2);
        ASSERT_NE(v, nullptr);
        // The surfaces that bend: the cylinder and its trimmed face (the
        // ends are flat).
        if (std::fabs(v->Value(v->Nu() / 2, v->Nv() / 2)) < 1e-6) continue;
        ++checked;
        double worst = 0;
        for (int i = 0; i <= v->Nu(); ++i)
            for (int j = 0; j <= v->Nv(); ++j)
                worst = std::max(worst, std::fabs(std::fabs(v->Value(i, j)) * 10 - 1));
        EXPECT_LT(worst, 0.02) << "mean 1/(2R)";
        // Normal curvature in the two parameter directions: one is around
        // the axis (1/R), the other along it (0).
        double k[2];
        for (int a = 0; a < 2; ++a) {
            ASSERT_TRUE(v->SetCurvatureKind(0, a * 90));
            k[a] = std::fabs(v->Value(v->Nu() / 3, 2 * v->Nv() / 3));
        }
        EXPECT_NEAR(std::max(k[0], k[1]) * 5, 1, 0.02);
        EXPECT_NEAR(std::min(k[0], k[1]), 0, 1e-3);
    }
    EXPECT_GE(checked, 1);
}

namespace {

// Looks at the model's origin orthographically from latitude lat and
// longitude lon at the radius, and draws the picture to its end.
QImage LookFrom(CRenderView *view, double lat, double lon, double radius, const std::function<void()> &waitIdle) {
    Camera &cam = view->Cam();
    cam.lat = lat;
    cam.lon = lon;
    cam.roll = 0;
    cam.ortho = 1;
    for (double &t : cam.target)
        t = 0;
    cam.radius = radius;
    view->RefreshView();
    waitIdle();
    EXPECT_TRUE(view->IsComplete());
    return view->grabFramebuffer();
}

// The lights at latitude 0 and longitude 0, in colour, on black.
void LightFromLongitudeZero(CRenderView *view) {
    RenderOptions o = view->Options();
    o.lightLat = 0;
    o.lightLon = 0;
    o.monochrome = 0;
    o.background[0] = o.background[1] = o.background[2] = 0;
    view->SetOptions(o);
}

} // namespace

// A cylinder of radius 2 about z in colour 4 (red 0.67, no green or blue),
// seen from +y orthographic, lit by light latitude 0 and longitude 0: light
// 0 from -x (diffuse 1), light 1 from +x (diffuse 0.7), the light model's
// ambient 0.2. The specular part adds alike to every channel, so red minus
// green across the middle row is the closed form 255 x 0.67 x (0.2 +
// max(n.l0, 0) + 0.7 max(n.l1, 0)) with n.l0 = s / R at the screen offset s
// (screen right is -x), wherever nothing saturates.
TEST_F(ShadedViewsTest, CylinderShadingFollowsTheTwoLightsAndTheAmbient) {
    Open("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
         "AbsPoint z0 1 -1 / 0 0 -1 ;\nAbsPoint z1 1 -1 / 0 0 1 ;\nLine ax 1 -1 10x1 / * z0 z1 ;\n"
         "AbsPoint c0 1 -1 / 2 0 -2 ;\nAbsPoint c1 1 -1 / 2 0 2 ;\nLine cl 1 -1 8x4 / * c0 c1 ;\n"
         "RevSurf cyl 4 1 8x4 32x4 0 / * cl ax 0 360 ;\nEndModel;\n");
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    LightFromLongitudeZero(view);
    const QImage img = LookFrom(view, 0, 90, 12, [this] { WaitIdle(); });
    Keep(img, "lit_cylinder");
    const Camera &cam = view->Cam();
    const double perUnit = img.height() / 2.0 / (cam.radius * 12 / cam.lens), cx = img.width() / 2.0;
    const int row = img.height() / 2;
    int compared = 0;
    for (int x = int(cx - 1.95 * perUnit); x <= int(cx + 1.95 * perUnit); x += 4) {
        const double s = (x + 0.5 - cx) / perUnit / 2;
        const QColor c = img.pixelColor(x, row);
        if (c.green() >= 25 || c.red() >= 250) continue; // a highlight or a saturated red
        const double expected = 255 * 0.67 * (0.2 + std::max(s, 0.0) + 0.7 * std::max(-s, 0.0));
        EXPECT_NEAR(c.red() - c.green(), expected, 3) << "s = " << s;
        ++compared;
    }
    EXPECT_GT(compared, 30);
}

namespace {

// A curved, uneven bicubic patch (a graph over the x-y plane, so that no
// part of it hides another seen from above): 4 x 4 control points.
QByteArray PatchModel(const char *extraHeader = "", const char *extraObjects = "") {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\n";
    t += extraHeader;
    t += "BeginModel;\n";
    QByteArray net;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double x = 3.0 * i + 0.4 * j - 4.5, y = 2.5 * j - 0.3 * i * i - 3.0,
                         z = 0.6 * std::sin(1.3 * i + 0.7 * j) + 0.2 * i;
            const QByteArray name = "g" + QByteArray::number(i) + QByteArray::number(j);
            t += "AbsPoint " + name + " 1 -1 / " + QByteArray::number(x, 'g', 17) + " " +
                 QByteArray::number(y, 'g', 17) + " " + QByteArray::number(z, 'g', 17) + " ;\n";
            net += " " + name;
        }
    t += "BSurf bs 4 1 4x2 4x2 0 / 3 3 4 {" + net + " } ;\n";
    t += extraObjects;
    t += "EndModel;\n";
    return t;
}

// Looks at the model from straight above, orthographic, and draws the
// picture to its end.
QImage LookFromAbove(CRenderView *view, double radius, std::function<void()> waitIdle) {
    return LookFrom(view, 90, 90, radius, waitIdle);
}

// The picture's pixel under a model point.
QColor PixelAt(CRenderView *view, const QImage &img, const double *q) {
    double w[3];
    EXPECT_TRUE(view->Project(q, w));
    const double sx = double(img.width()) / view->PictureSize().width();
    return img.pixelColor(int(w[0] * sx), int(img.height() - 1 - w[1] * sx));
}

} // namespace

// A render colour table given per point (first index 0) paints every point
// of the surface's table in its own colour, blended between points: on a
// curved, uneven patch red follows the u index and green the v index, so a
// table read transposed or shifted by one point shows in the picture.
TEST_F(ShadedViewsTest, RenderColoursGivenPerPointLandOnTheirTablePoints) {
    Open(PatchModel());
    kx_OBJ bs = Obj("bs");
    ASSERT_NE(bs, nullptr);
    QByteArray file = "bs\n0 8 8\n";
    auto expected = [](int i, int j) { return QColor(int(255 * i / 8.0 + 0.5), int(255 * j / 8.0 + 0.5), 100); };
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const QColor c = expected(i, j);
            file += "0 0 " + QByteArray::number(c.red()) + " " + QByteArray::number(c.green()) + " 100\n";
        }
    const QString path = Path(QStringLiteral("per_point.txt"));
    ASSERT_TRUE(WriteAll(path, file));
    ASSERT_EQ(ReadRenderColors(doc, path), 1);
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    const QImage img = LookFromAbove(view, 22, [this] { WaitIdle(); });
    Keep(img, "render_colours_per_point");
    kx::ScopedArray points, normals;
    int nu = 0, nv = 0;
    ASSERT_TRUE(kx_TabulateNormals(bs, 0, &nu, &nv, &points.a, &normals.a));
    ASSERT_EQ(nu, 8);
    ASSERT_EQ(nv, 8);
    int compared = 0;
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            const double q[3] = {kx::A3(&points.a, i, j, 1), kx::A3(&points.a, i, j, 2), kx::A3(&points.a, i, j, 3)};
            const QColor got = PixelAt(view, img, q), want = expected(i, j);
            EXPECT_NEAR(got.red(), want.red(), 6) << i << " " << j;
            EXPECT_NEAR(got.green(), want.green(), 6) << i << " " << j;
            EXPECT_NEAR(got.blue(), 100, 2) << i << " " << j;
            ++compared;
        }
    EXPECT_EQ(compared, 49);
}

// A half cylinder mirrored in y, seen from -x with the light from -x: the
// mirrored half is lit as the half it mirrors, both by the closed form of
// the two lights (ambient 0.2, light 0 diffuse n.l with the outward
// normal). Turned inwards, the mirrored side's normals would take light 1
// (0.7) instead of light 0.
TEST_F(ShadedViewsTest, MirroredHalfIsLitWithItsNormalsPointingOutwards) {
    Open("Vesmar 1.34 \nUnits: m kg\nSymmetry:  y\nBeginModel;\n"
         "AbsPoint z0 1 -1 / 0 0 -1 ;\nAbsPoint z1 1 -1 / 0 0 1 ;\nLine ax 1 -1 10x1 / * z0 z1 ;\n"
         "AbsPoint c0 1 -1 / 2 0 -2 ;\nAbsPoint c1 1 -1 / 2 0 2 ;\nLine cl 1 -1 8x4 / * c0 c1 ;\n"
         "RevSurf half 4 1 8x4 32x4 0 / * cl ax 0 180 ;\nEndModel;\n");
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    LightFromLongitudeZero(view);
    const QImage img = LookFrom(view, 0, 0, 12, [this] { WaitIdle(); });
    Keep(img, "mirrored_half_cylinder");
    int compared[2] = {0, 0};
    for (int deg = -80; deg <= 80; deg += 4) {
        const double phi = deg * M_PI / 180;
        // The side the camera sees: x < 0, the outward normal (x, y, 0) / 2.
        const double q[3] = {-kR * std::cos(phi), kR * std::sin(phi), 0};
        const QColor c = PixelAt(view, img, q);
        if (c.green() >= 25 || c.red() >= 250) continue; // a highlight or a saturated red
        const double expected = 255 * 0.67 * (0.2 + std::cos(phi));
        EXPECT_NEAR(c.red() - c.green(), expected, 4) << "at " << deg << " degrees";
        ++compared[deg < 0 ? 0 : 1];
    }
    EXPECT_GT(compared[0], 10);
    EXPECT_GT(compared[1], 10);
}

// Transparency: each surface is blended over what is drawn before it with
// alpha 1 - transparency, in model order and without the depth test, so
// the lower patch drawn last lies over the upper one. Transparency 0 with
// the option on blends nothing.
TEST_F(ShadedViewsTest, TransparentSurfacesBlendInModelOrder) {
    Open("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
         "AbsPoint a0 1 -1 / -3 -2 1 ;\nAbsPoint a1 1 -1 / 1 -2 1 ;\nAbsPoint a2 1 -1 / -3 2 1 ;\n"
         "AbsPoint a3 1 -1 / 1 2 1 ;\nBSurf upper 4 1 4x2 4x2 0 / 1 1 2 { a0 a1 a2 a3 } ;\n"
         "AbsPoint b0 1 -1 / -1 -1 0 ;\nAbsPoint b1 1 -1 / 3 -1 0 ;\nAbsPoint b2 1 -1 / -1 3 0 ;\n"
         "AbsPoint b3 1 -1 / 3 3 0 ;\nBSurf lower 1 1 4x2 4x2 0 / 1 1 2 { b0 b1 b2 b3 } ;\nEndModel;\n");
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    RenderOptions o = view->Options();
    o.lightLat = 60;
    o.lightLon = 30;
    o.transparent = 1;
    o.background[0] = 0;
    o.background[1] = 100;
    o.background[2] = 0;
    view->SetOptions(o);
    auto picture = [&](float transparency, int upperVis, int lowerVis) {
        SetRenderTransparency(transparency);
        kx_SetObjectVis(Obj("upper"), upperVis);
        kx_SetObjectVis(Obj("lower"), lowerVis);
        return LookFromAbove(view, 15, [this] { WaitIdle(); });
    };
    const QImage opaque = picture(0, 1, 1), upper = picture(0, 1, -1), lower = picture(0, -1, 1);
    const QImage blended = picture(0.4f, 1, 1);
    SetRenderTransparency(0);
    Keep(blended, "transparent_patches");
    const QColor bg(0, 100, 0);
    const double a = 0.6;
    auto mix = [](double a, double top, double under) { return a * top + (1 - a) * under; };
    int inOverlap = 0, onOne = 0;
    for (int xi = -14; xi <= 14; ++xi)
        for (int yi = -4; yi <= 9; ++yi) {
            if (std::abs(xi) == 5) continue; // on an edge of a patch
            const double x = 0.2 * xi, y = 0.2 * yi;
            const bool onUpper = x < 1, onLower = x > -1;
            const double q[3] = {x, y, 0.5};
            const QColor u = PixelAt(view, upper, q), l = PixelAt(view, lower, q), got = PixelAt(view, blended, q),
                         op = PixelAt(view, opaque, q);
            for (int k = 0; k < 3; ++k) {
                auto ch = [k](QColor c) { return k == 0 ? c.red() : k == 1 ? c.green() : c.blue(); };
                double want;
                if (onUpper && onLower) {
                    want = mix(a, ch(l), mix(a, ch(u), ch(bg)));
                    // Opaque, the upper patch hides the lower one.
                    EXPECT_EQ(ch(op), ch(u)) << x << " " << y;
                } else if (onUpper) {
                    want = mix(a, ch(u), ch(bg));
                } else {
                    want = mix(a, ch(l), ch(bg));
                }
                EXPECT_NEAR(ch(got), want, 3) << "channel " << k << " at " << x << " " << y;
            }
            (onUpper && onLower ? inOverlap : onOne) += 1;
        }
    EXPECT_GT(inOverlap, 50);
    EXPECT_GT(onOne, 50);
}

// LocalLights: the two lights stand at +-1.2 scene sizes along the light
// direction, so the diffuse light on a flat patch changes across it with
// the direction to light 0 (directional lights light it evenly).
TEST_F(ShadedViewsTest, LocalLightsStandAtTheirPlacesNearTheModel) {
    Open("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
         "AbsPoint a0 1 -1 / -2 -2 0 ;\nAbsPoint a1 1 -1 / 2 -2 0 ;\nAbsPoint a2 1 -1 / -2 2 0 ;\n"
         "AbsPoint a3 1 -1 / 2 2 0 ;\nBSurf flat 4 1 4x2 4x2 0 / 1 1 2 { a0 a1 a2 a3 } ;\nEndModel;\n",
         QStringLiteral("[Display]\nWireframeAxes=no\nLocalLights=yes\n"));
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    RenderOptions o = view->Options();
    o.lightLat = 45;
    o.lightLon = 0;
    o.background[0] = o.background[1] = o.background[2] = 0;
    view->SetOptions(o);
    const QImage img = LookFromAbove(view, 12, [this] { WaitIdle(); });
    Keep(img, "local_lights");
    const double s = view->SceneSize();
    EXPECT_NEAR(s, std::sqrt(32.0), 1e-9);
    double p[3];
    kx_Polar2Cartesian(45, 0, 1, p);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(view->LightPosition(0)[k], 1.2 * s * p[k], 1e-5);
        EXPECT_NEAR(view->LightPosition(1)[k], -1.2 * s * p[k], 1e-5);
    }
    EXPECT_EQ(view->LightPosition(0)[3], 1.0f);
    int compared = 0;
    double lowest = 1, highest = 0;
    for (int xi = -9; xi <= 9; ++xi)
        for (int yi = -9; yi <= 9; yi += 3) {
            const double q[3] = {0.2 * xi, 0.2 * yi, 0};
            const QColor c = PixelAt(view, img, q);
            if (c.green() >= 25 || c.red() >= 250) continue; // a highlight or a saturated red
            // The flat patch's normal is +z; light 1 lies below it.
            double l[3], len = 0;
            for (int k = 0; k < 3; ++k) {
                l[k] = 1.2 * s * p[k] - q[k];
                len += l[k] * l[k];
            }
            const double lz = l[2] / std::sqrt(len);
            lowest = std::min(lowest, lz);
            highest = std::max(highest, lz);
            EXPECT_NEAR(c.red() - c.green(), 255 * 0.67 * (0.2 + lz), 4) << q[0] << " " << q[1];
            ++compared;
        }
    EXPECT_GT(compared, 60);
    EXPECT_GT(highest - lowest, 0.1); // the fixture tells local from directional
}

// Snakes are drawn lifted towards the camera by 0.0025 model sizes, curves
// are not: in a trough whose facets stand above its true surface by less
// than the lift, a snake along the bottom shows along its whole length
// while a curve lying at the bottom is hidden by the facets.
TEST_F(ShadedViewsTest, SnakesAreLiftedOverTheirSurfaceAndCurvesAreNot) {
    Open("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
         "AbsPoint x0 1 -1 / -20 0 0 ;\nAbsPoint x1 1 -1 / 20 0 0 ;\nLine ax 1 -1 1x1 / * x0 x1 ;\n"
         "AbsPoint t0 1 -1 / -20 0 -2 ;\nAbsPoint t1 1 -1 / 20 0 -2 ;\nLine tl 1 -1 1x1 / * t0 t1 ;\n"
         "RevSurf trough 4 1 1x1 9x1 0 / * tl ax -60 60 ;\n"
         "AbsMagnet m0 1 -1 / trough 0.1 0.5 ;\nAbsMagnet m1 1 -1 / trough 0.45 0.5 ;\n"
         "LineSnake sn 10 1 8x1 / * m0 m1 ;\n"
         "AbsPoint l0 1 -1 / 2 0 -2 ;\nAbsPoint l1 1 -1 / 16 0 -2 ;\nLine ln 9 1 8x1 / * l0 l1 ;\nEndModel;\n");
    kx_OBJ trough = Obj("trough");
    ASSERT_NE(trough, nullptr);
    ASSERT_TRUE(kx_ForceValidTable(trough));
    // The bottom of the trough is the middle of a facet of 120 / 9 degrees,
    // whose chord stands 2 (1 - cos(60 / 9 deg)) above it.
    double bottom[3] = {0, 0, 0};
    ASSERT_EQ(kx_EvalPoint(Obj("m0"), bottom), 1);
    EXPECT_NEAR(bottom[2], -2, 1e-3);
    const double sagitta = 2 * (1 - std::cos(60.0 / 9 * M_PI / 180)), lift = 0.0025 * kx_GetModelSize(doc->Model());
    ASSERT_LT(sagitta, 0.8 * lift);
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    RenderOptions o = view->Options();
    o.showSnakes = 1;
    o.showCurves = 1;
    o.background[0] = o.background[1] = o.background[2] = 0;
    view->SetOptions(o);
    const QImage img = LookFromAbove(view, 60, [this] { WaitIdle(); });
    Keep(img, "snake_lift");
    // Colour 10 is pure green, colour 9 (84, 84, 255).
    auto near = [&](double x, QColor want) {
        const double q[3] = {x, 0, -2};
        double w[3];
        EXPECT_TRUE(view->Project(q, w));
        const double sx = double(img.width()) / view->PictureSize().width();
        const int px = int(w[0] * sx), py = int(img.height() - 1 - w[1] * sx);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.pixelColor(px + dx, py + dy) == want) return true;
        return false;
    };
    int snakeShown = 0, curveShown = 0, samples = 0;
    for (int k = 0; k <= 20; ++k) {
        ++samples;
        snakeShown += near(-14 + 0.6 * k, QColor(0, 255, 0));
        curveShown += near(3 + 0.6 * k, QColor(84, 84, 255));
    }
    EXPECT_EQ(snakeShown, samples);
    EXPECT_EQ(curveShown, 0);
}

// The render view's answers to the document's news: selection, error and
// reload bookkeeping leave the picture; fast mode stops the copies to the
// window and gives RenderBltGranularity back; a model change places the
// (local) lights again for the new scene size and starts the picture again.
TEST_F(ShadedViewsTest, RenderViewNewsTable) {
    Open("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
         "AbsPoint a0 1 -1 / -2 -2 0 ;\nAbsPoint a1 1 -1 / 2 -2 0 ;\nAbsPoint a2 1 -1 / -2 2 0 ;\n"
         "AbsPoint a3 1 -1 / 2 2 0 ;\nBSurf flat 4 1 4x2 4x2 0 / 1 1 2 { a0 a1 a2 a3 } ;\nEndModel;\n",
         QStringLiteral("[Display]\nWireframeAxes=no\nLocalLights=yes\nRenderBltGranularity=3\n"));
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    WaitIdle();
    EXPECT_EQ(view->BlitInterval(), 3);
    struct Case {
        int hint;
        bool restarts;
        int blitAfter;
    };
    const Case cases[] = {{1, false, 3},  {2, false, 3},  {7, false, 3},  {9, false, 3},  {17, false, 3},
                          {18, false, 3}, {21, false, 0}, {22, false, 3}, {21, false, 0}, {HINT_SETTINGS, false, 3},
                          {HINT_LAYERS, true, 3}};
    for (const Case &c : cases) {
        WaitIdle();
        ASSERT_TRUE(view->IsComplete());
        doc->RefreshAllViews(nullptr, c.hint, nullptr);
        EXPECT_EQ(view->IsComplete(), !c.restarts) << "hint " << c.hint;
        EXPECT_EQ(view->BlitInterval(), c.blitAfter) << "hint " << c.hint;
    }
    WaitIdle();
    double p[3];
    kx_Polar2Cartesian(view->Options().lightLat, view->Options().lightLon, 1, p);
    EXPECT_NEAR(view->LightPosition(0)[2], 1.2 * std::sqrt(32.0) * p[2], 1e-5);
    // The corner a3 rises by 4: the box's diagonal is sqrt(48) now.
    ASSERT_EQ(kx_SetObjectReal(Obj("a3"), 2, 4.0), 0);
    kx_InvalidateAllObjects(doc->Model());
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    EXPECT_FALSE(view->IsComplete());
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(view->LightPosition(0)[k], 1.2 * std::sqrt(48.0) * p[k], 1e-5) << k;
    WaitIdle();
}

// Rotational symmetry "rz3": three copies turned by 120 degrees about z. A
// sphere zone centred at (0, 5, 0) shows at (+-4.33, -2.5, 0) too, seen from
// above; turned about another axis the copies would stand elsewhere.
TEST_F(ShadedViewsTest, RotatedCopiesTurnAboutTheirAxis) {
    Open(ShapesModel("Symmetry: rz3\n", 5));
    for (const char *name : {"cyl", "flat"})
        kx_SetObjectVis(Obj(name), -1);
    const int32_t *sym = kx_GetModelSymmetry(doc->Model());
    ASSERT_EQ(sym[4], 3);
    ASSERT_EQ(sym[5], 2);
    CRenderView *view = OpenRenderView(frame, doc, true);
    ASSERT_NE(view, nullptr);
    const QImage img = LookFromAbove(view, 30, [this] { WaitIdle(); });
    Keep(img, "rotated_copies");
    const QColor bg(view->Options().background[0], view->Options().background[1], view->Options().background[2]);
    const double h = 5 * std::sqrt(3.0) / 2;
    // Each zone seen from above is a ring of radii 1 to 2 about its centre.
    for (const auto &c : {std::array<double, 2>{0, 5}, {h, -2.5}, {-h, -2.5}}) {
        const double on[3] = {c[0] + 1.5, c[1], 0}, middle[3] = {c[0], c[1], 0};
        EXPECT_NE(PixelAt(view, img, on), bg) << c[0] << " " << c[1];
        EXPECT_EQ(PixelAt(view, img, middle), bg) << c[0] << " " << c[1];
    }
    // Where a turn about x or y would have put copies: nothing.
    for (const auto &c : {std::array<double, 2>{0, -2.5}, {1.5, 0}})
        EXPECT_EQ(PixelAt(view, img, std::array<double, 3>{c[0], c[1], 0}.data()), bg) << c[0] << " " << c[1];
}
