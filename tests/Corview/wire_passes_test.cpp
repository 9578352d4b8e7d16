// The wireframe view's passes on a real display (run under Xvfb): the
// drawing routines' images, edges and colours, orientation marks and name
// tags over the picture, the redraw of a selection change, the screen
// curvature of a circle in the profile data, the profile bar and the
// porcupine, Bezier segments, the Nametags defaults and the refused lens.
#include "app/main_frame.h"
#include "dialogs/name_tags_dlg.h"
#include "dialogs/replace_dlg.h"
#include "document/edit_transaction.h"
#include "document/model_file_edit.h"
#include "document/replace_support.h"
#include "document/vzf_doc.h"
#include "views/error_view.h"
#include "views/kx_gl_draw.h"
#include "views/profile_bar.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/sda.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/value_rules.h>
#include <kxkernel/vecmath.h>

#include <functional>

#include <GL/gl.h>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <array>
#include <cmath>

namespace {

// Vertices handed to the writer of the write-to-file mode: one run per
// polyline (index 0 starts a run), with its colour.
struct Written {
    int runs = 0;
    int vertices = 0;
    std::vector<int> colours;
    std::vector<std::array<double, 3>> ends; // the last point of each run
};
Written g_written;
void Collect(const double *p, int index, int colour) {
    if (index == 0) {
        g_written.ends.emplace_back();
        ++g_written.runs;
        g_written.colours.push_back(colour);
    }
    ++g_written.vertices;
    if (!g_written.ends.empty()) g_written.ends.back() = {p[0], p[1], p[2]};
}

QColor Palette(int n) {
    float r, g, b;
    kx_gl_PaletteColor(n, &r, &g, &b);
    return QColor(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)));
}

bool Same(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

// Pixels of a text's colour in the rectangle: the text is smoothed, so
// its strokes are matched by their dominant component.
int CountInk(const QImage &img, QRect r, QColor c) {
    // Both colours scaled to a brightest component of 255, then compared.
    auto unit = [](QColor q, int k) {
        const int m = std::max({1, q.red(), q.green(), q.blue()});
        const int v[3] = {q.red(), q.green(), q.blue()};
        return v[k] * 255 / m;
    };
    int n = 0;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            bool same = std::max({p.red(), p.green(), p.blue()}) > 90;
            for (int k = 0; k < 3 && same; ++k)
                same = std::abs(unit(p, k) - unit(c, k)) < 90;
            n += same;
        }
    return n;
}

// Pixels of the colour in the rectangle.
int CountColour(const QImage &img, QRect r, QColor c) {
    int n = 0;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Same(img.pixelColor(x, y), c);
    return n;
}

// x where the profile bar's graph starts.
constexpr int kLeftOfBar() { return 80; }
// x where it ends: 0.98 of the client area's width, which the scroll bar
// along the right edge does not belong to.
int RightOfBar(CCurvProfile *bar) {
    const int right = bar->ScrollBar()->isVisible() ? bar->ScrollBar()->x() : bar->width();
    return int(0.98 * right);
}

const char *kCircleModel =
    "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
    "AbsPoint c0 12 1 / 0 0 0 ;\nAbsPoint c1 12 1 / 2 0 0 ;\nAbsPoint c2 12 1 / 0 1 0 ;\n"
    "Arc circ 10 1 16x4 / * 3 c1 c0 c2 ;\nEndModel;\n";

class WirePassesTest : public GlFrameFixture {
protected:
    CWireView *Open(const QString &ini, const QByteArray &text) {
        return OpenInFrame(ini, QStringLiteral("m.vz2"), text, {1000, 800}, &frame);
    }
    // Image pixel of a window point of the picture.
    static QPoint ToImage(CWireView *view, const QImage &img, double wx, double wy) {
        const double sx = double(img.width()) / view->PictureSize().width();
        const double sy = double(img.height()) / view->PictureSize().height();
        return QPoint(int(wx * sx), int(img.height() - 1 - wy * sy));
    }
    QPoint Projected(CWireView *view, const QImage &img, const double *p) {
        double w[3];
        EXPECT_TRUE(view->Project(p, w));
        return ToImage(view, img, w[0], w[1]);
    }
    kx_OBJ Obj(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    // Looks straight down the z axis, orthographic.
    void LookDownZ(CWireView *view) {
        view->Cam().lat = 90;
        view->Cam().lon = 0;
        view->Cam().roll = 0;
        view->Cam().ortho = 1;
        view->Cam().target[0] = view->Cam().target[1] = view->Cam().target[2] = 0;
        view->Cam().radius = 8;
        view->RefreshView();
        ASSERT_TRUE(WaitDrawn(view));
    }
    CMainFrame *frame = nullptr;
};

} // namespace

TEST_F(WirePassesTest, RoutinesRepeatEveryImageAndDrawTheTableLinesTheirDivisionsAsk) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "BSurf s 9 1 4x5 4x5 1 / 3 3 4\n    { a b c d\n      a b c d\n      a b c d\n"
                              "      a b c d } ;\nEndModel;");
    Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(doc, nullptr);
    kx_gl_SetVertexWriter(&Collect);
    kx_gl_SetWriteToFile(1);
    // Mirrors across x and y and two extra copies about z: 12 images, and
    // one image while the switch is off.
    const int32_t sym[6] = {1, 1, 1, 0, 3, 2};
    struct {
        int switchOn, runs;
    } images[] = {{1, 12}, {0, 1}};
    for (const auto &c : images) {
        g_written = {};
        kx_gl_SetSymmetry(c.switchOn);
        kx_gl_DrawCurve(Obj("k"), 0, 1, sym);
        EXPECT_EQ(g_written.runs, c.runs);
        for (int colour : g_written.colours)
            EXPECT_EQ(colour, 10);
    }
    // Mirrors across x and z and two extra copies about y: each image is
    // the point mirrored, then turned in the z-x plane by m thirds of a turn
    // (z' = z cos + x sin, x' = x cos - z sin); y never changes.
    const int32_t aboutY[6] = {1, 1, 0, 1, 2, 2};
    kx_gl_SetSymmetry(1);
    g_written = {};
    kx_gl_DrawCurve(Obj("k"), 0, 1, aboutY);
    ASSERT_EQ(g_written.runs, 12);
    const std::array<double, 3> p = g_written.ends[0];
    ASSERT_GT(std::hypot(p[0], p[2]), 1e-3);
    int run = 0;
    for (int sx = 0; sx <= 1; ++sx)
        for (int sz = 0; sz <= 1; ++sz)
            for (int m = 0; m <= 2; ++m, ++run) {
                const double x = sx ? -p[0] : p[0], z = sz ? -p[2] : p[2];
                const double a = m * 2 * M_PI / 3;
                const std::array<double, 3> &q = g_written.ends[size_t(run)];
                EXPECT_NEAR(q[0], x * std::cos(a) - z * std::sin(a), 1e-12) << run;
                EXPECT_NEAR(q[1], p[1], 1e-12) << run;
                EXPECT_NEAR(q[2], z * std::cos(a) + x * std::sin(a), 1e-12) << run;
            }
    kx_gl_SetSymmetry(0);
    // 4 u divisions of 5 sub-divisions: u lines at rows 0 (edge 4), 5, 10,
    // 15 and 20 (edge 2); bit 8 with bit 1 adds only edges 1 and 3.
    struct {
        int flags, runs;
    } lines[] = {{1, 5}, {2, 5}, {9, 7}, {8, 4}, {3, 10}};
    for (const auto &c : lines) {
        g_written = {};
        kx_gl_DrawSurface(Obj("s"), 0, 9, c.flags, 0, nullptr);
        EXPECT_EQ(g_written.runs, c.runs) << c.flags;
    }
    // Points are never written.
    g_written = {};
    kx_gl_DrawPoint(Obj("a"), 0, nullptr);
    EXPECT_EQ(g_written.vertices, 0);
    kx_gl_SetWriteToFile(0);
    kx_gl_SetVertexWriter(nullptr);
}

TEST_F(WirePassesTest, SurfaceNetIsDrawnInTheControlColourNotBlack) {
    // A net alone (visibility 16) was drawn in colour -1 and so black on
    // the black background: the control net's lines show in the colour
    // that marks control nets (8, palette index 7).
    QByteArray text = SmallModelText();
    QByteArray grid;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            grid += QStringLiteral("AbsPoint g%1%2 12 1 / %3 %4 %5 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(3 * i)
                        .arg(2 * j)
                        .arg((i == 1 || i == 2) && (j == 1 || j == 2) ? 1 : 0)
                        .toLatin1();
    grid += "BSurf s 11 16 4x5 4x5 1 / 3 3 4\n    { g00 g01 g02 g03\n      g10 g11 g12 g13\n"
            "      g20 g21 g22 g23\n      g30 g31 g32 g33 } ;\nEndModel;";
    text.replace("EndModel;", grid);
    CWireView *view = Open("[Display]\nWireframeAxes=no\n[Settings]\nDrawBezier=no\n", text);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(kx_IsValidVisibility(kx_GetObjectType(Obj("s")), 16));
    const QImage img = view->grabFramebuffer();
    img.save(Path(QStringLiteral("h37a_net.png")));
    ASSERT_EQ(kx_ForceValidTable(Obj("s")), 1) << kx_GetObjectError(Obj("s"));
    // The middle of each net row's second leg, from g(i, 1) to g(i, 2).
    int hits = 0;
    for (int i = 0; i < 4; ++i) {
        const double p[3] = {3.0 * i, 3.0, (i == 1 || i == 2) ? 1.0 : 0.0};
        const QPoint q = Projected(view, img, p);
        hits += CountColour(img, QRect(q.x() - 2, q.y() - 2, 5, 5), Palette(7)) > 0;
    }
    EXPECT_GE(hits, 3);
}

TEST_F(WirePassesTest, MarksAndTagsShowOverThePictureAndLeaveWithTheSelection) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\nOrientationMarks=2\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    kx_OBJ k = Obj("k");
    doc->AppendToSelection(k);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, k);
    // The selection is drawn over the picture: no new picture is started.
    EXPECT_TRUE(view->IsComplete());
    EXPECT_FALSE(app->IdleActive());
    QImage img = view->grabFramebuffer();
    img.save(Path(QStringLiteral("h37a_marks.png")));
    double p0[3];
    ASSERT_TRUE(kx_CurvePt(k, 0.0, p0));
    QPoint start = Projected(view, img, p0);
    // The start circle, radius 6, in the curve's colour (10).
    auto ring = [&](const QImage &im) {
        int n = 0;
        for (int a = 0; a < 16; ++a) {
            const double t = a * M_PI / 8;
            n += CountColour(im,
                             QRect(start.x() + int(std::lround(6 * std::cos(t))) - 1,
                                   start.y() + int(std::lround(6 * std::sin(t))) - 1, 3, 3),
                             Palette(10)) > 0;
        }
        return n;
    };
    EXPECT_GE(ring(img), 12);
    // The curve's start moved by an edit while it stays selected, then back:
    // the marks go with it (they are kept with the curve's drawn form, which
    // the edit lets go).
    const QPoint oldStart = start;
    for (const double y : {0.5, 0.0}) {
        {
            EditTransaction edit(*doc, QString());
            ASSERT_EQ(kx_SetObjectReal(Obj("a"), 1, y), 0);
            edit.Touch(Obj("a"));
            edit.Commit();
        }
        ASSERT_TRUE(WaitDrawn(view));
        img = view->grabFramebuffer();
        ASSERT_TRUE(kx_CurvePt(k, 0.0, p0));
        start = Projected(view, img, p0);
        if (y != 0.0)
            ASSERT_GT(std::abs(start.y() - oldStart.y()) + std::abs(start.x() - oldStart.x()), 12);
        else
            EXPECT_EQ(start, oldStart);
        EXPECT_GE(ring(img), 12) << y;
    }
    // Deselected: the marks are erased and the curve is drawn plain.
    doc->ClearSelection();
    doc->RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
    img = view->grabFramebuffer();
    EXPECT_LE(ring(img), 4);
    const QImage plain = img;

    // Name tags of curves and points: the curve's name sits at sample 16 of
    // its 33 samples, written in its colour.
    view->SetNameTags(1 | 2);
    ASSERT_TRUE(WaitDrawn(view));
    img = view->grabFramebuffer();
    img.save(Path(QStringLiteral("h37a_tags.png")));
    double mid[3];
    ASSERT_TRUE(kx_CurvePt(k, 0.5, mid));
    const QPoint m = Projected(view, img, mid);
    EXPECT_GT(CountInk(img, QRect(m.x(), m.y() + 2, 12, 14), Palette(10)), 3);
    double a[3];
    ASSERT_TRUE(kx_EvalPoint(Obj("a"), a));
    const QPoint pa = Projected(view, img, a);
    EXPECT_GT(CountInk(img, QRect(pa.x() + 1, pa.y() + 3, 10, 14), Palette(12)), 3);
    // Tags off: the place of the curve's tag is as the plain picture has it
    // (the curve itself may cross it, depending on the view's size).
    view->SetNameTags(0);
    ASSERT_TRUE(WaitDrawn(view));
    const QRect tagPlace(m.x() + 2, m.y() + 4, 8, 10);
    EXPECT_EQ(CountInk(view->grabFramebuffer(), tagPlace, Palette(10)),
              CountInk(plain, tagPlace, Palette(10)));
}

TEST_F(WirePassesTest, CircleSeenAlongItsAxisHasScreenCurvatureOneOverItsRadius) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", kCircleModel);
    ASSERT_NE(view, nullptr);
    LookDownZ(view);
    kx_OBJ circ = Obj("circ");
    double c[3] = {0, 0, 0}, w0[3], w1[3], p[3];
    ASSERT_TRUE(kx_CurvePt(circ, 0.3, p));
    ASSERT_NEAR(std::hypot(p[0], p[1]), 2.0, 1e-9);
    ASSERT_TRUE(view->Project(c, w0));
    ASSERT_TRUE(view->Project(p, w1));
    const double radiusPixels = std::hypot(w1[0] - w0[0], w1[1] - w0[1]);
    ASSERT_GT(radiusPixels, 50);
    const int n = 200;
    kx::ScopedArray table, breaks, codes;
    kx_Redim(&table, 2, -1, n + 1, 0, 3);
    double mn = 0, mx = 0;
    kx_OBJ objects[2] = {circ, nullptr};
    ASSERT_EQ(view->ComputeProfile(objects, 0, n, &table, &mn, &mx, &breaks, &codes), 1);
    for (int j = 0; j <= n; j += 10)
        EXPECT_NEAR(std::fabs(kx::A2(&table, j, 3)) * radiusPixels, 1.0, 0.01) << j;
    // The range always holds 0; the break lists run from 0 to 1.
    EXPECT_TRUE(mn <= 0 && mx >= 0);
    EXPECT_DOUBLE_EQ(kx::A1(&breaks, kx_LBound(&breaks, 1)), 0.0);
    EXPECT_DOUBLE_EQ(kx::A1(&breaks, kx_UBound(&breaks, 1)), 1.0);
    // Velocity of a full circle of radius 2 over t in 0..1: 4 pi.
    ASSERT_EQ(view->ComputeProfile(objects, 1, n, &table, &mn, &mx, &breaks, &codes), 1);
    EXPECT_NEAR(kx::A2(&table, n / 3, 3), 4 * M_PI, 1e-3);
    // A clearance of the circle to itself is 0 everywhere.
    kx_OBJ pair[2] = {circ, circ};
    ASSERT_EQ(view->ComputeProfile(pair, 5, n, &table, &mn, &mx, &breaks, &codes), 1);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 0);
}

// A circle seen at a slant is an ellipse on the screen, run one way seen
// from above and the other way from below. With the centre C and the
// images A, B of two perpendicular radii, the ellipse is
// P = C + A cos f + B sin f, and its signed curvature at f is
// (A x B) / |B cos f - A sin f|^3, times the sign of df/dt. The circle's
// rational parameter is not proportional to its angle.
TEST_F(WirePassesTest, SlantedCircleHasTheSignedScreenCurvatureOfItsEllipse) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", kCircleModel);
    ASSERT_NE(view, nullptr);
    kx_OBJ circ = Obj("circ");
    const int n = 200;
    kx::ScopedArray table, breaks, codes;
    kx_Redim(&table, 2, -1, n + 1, 0, 3);
    double mn = 0, mx = 0;
    kx_OBJ objects[2] = {circ, nullptr};
    for (const double lat : {35.0, -50.0}) {
        SCOPED_TRACE(lat);
        LookDownZ(view);
        view->Cam().lat = lat;
        view->Cam().lon = 25;
        view->RefreshView();
        ASSERT_TRUE(WaitDrawn(view));
        const double o[3] = {0, 0, 0}, ex[3] = {2, 0, 0}, ey[3] = {0, 2, 0};
        double c[3], a[3], b[3];
        ASSERT_TRUE(view->Project(o, c));
        ASSERT_TRUE(view->Project(ex, a));
        ASSERT_TRUE(view->Project(ey, b));
        const double A[2] = {a[0] - c[0], a[1] - c[1]}, B[2] = {b[0] - c[0], b[1] - c[1]};
        const double cross = A[0] * B[1] - A[1] * B[0];
        ASSERT_EQ(view->ComputeProfile(objects, 0, n, &table, &mn, &mx, &breaks, &codes), 1);
        double lo = 1e300, hi = -1e300;
        for (int j = 5; j < n; j += 5) {
            const double t = double(j) / n;
            // The way the angle runs at t, from a step along the parameter.
            const double t0 = std::max(t - 1e-4, 0.0), t1 = std::min(t + 1e-4, 1.0);
            double p[3], p0[3], p1[3];
            ASSERT_TRUE(kx_CurvePt(circ, t, p));
            ASSERT_TRUE(kx_CurvePt(circ, t0, p0));
            ASSERT_TRUE(kx_CurvePt(circ, t1, p1));
            const double f = std::atan2(p[1], p[0]);
            const double dir = p0[0] * p1[1] - p0[1] * p1[0] > 0 ? 1 : -1;
            const double v[2] = {B[0] * std::cos(f) - A[0] * std::sin(f), B[1] * std::cos(f) - A[1] * std::sin(f)};
            const double expect = dir * cross / std::pow(std::hypot(v[0], v[1]), 3);
            EXPECT_NEAR(kx::A2(&table, j, 3), expect, 0.01 * std::fabs(expect)) << j;
            lo = std::min(lo, expect);
            hi = std::max(hi, expect);
        }
        // The curvature swings between the ends of the axes.
        EXPECT_GT(std::fabs(hi - lo), 0.5 * std::fabs(hi));
    }
}

TEST_F(WirePassesTest, ProfileBarUnderTheViewAndPorcupineQuillsOfEqualLength) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", kCircleModel);
    ASSERT_NE(view, nullptr);
    LookDownZ(view);
    kx_OBJ circ = Obj("circ");
    view->ShowProfile(circ, nullptr, 0);
    ASSERT_NE(view->Frame(), nullptr);
    CCurvProfile *bar = view->Frame()->Bar();
    QCoreApplication::processEvents();
    ASSERT_TRUE(WaitDrawn(view));
    ASSERT_TRUE(bar->isVisible());
    // Below the view, as wide as it.
    const QRect vr = view->geometry(), br = bar->geometry();
    EXPECT_GE(br.top(), vr.bottom());
    EXPECT_EQ(br.width(), vr.width());
    EXPECT_EQ(br.height(), 100);
    // Constant curvature: the profile is a level black line.
    const QImage barImg = bar->grab().toImage();
    barImg.save(Path(QStringLiteral("h37a_bar.png")));
    const int X = RightOfBar(bar);
    int row = -1;
    for (int y = 0; y < barImg.height() && row < 0; ++y)
        if (CountColour(barImg, QRect(X - 60, y, 40, 1), QColor(0, 0, 0)) == 40) row = y;
    ASSERT_GE(row, 0);
    EXPECT_EQ(CountColour(barImg, QRect(kLeftOfBar(), row, X - 40 - kLeftOfBar(), 1), QColor(0, 0, 0)),
              X - 40 - kLeftOfBar());

    // The porcupine: every quill as long as the longest, scale x 100 pixels,
    // perpendicular to the circle.
    view->Frame()->OnPorcupine();
    EXPECT_EQ(view->m_porcupineScale, 1);
    ASSERT_TRUE(WaitDrawn(view));
    const QImage img = view->grabFramebuffer();
    img.save(Path(QStringLiteral("h37a_porcupine.png")));
    double c[3] = {0, 0, 0}, w0[3], w1[3], p[3];
    ASSERT_TRUE(view->Project(c, w0));
    // Quills at the samples (100 of them) away from the picture's top and
    // bottom edges.
    for (int a : {1, 2, 3, 5, 6, 7}) {
        ASSERT_TRUE(kx_CurvePt(circ, a * 12 / 100.0, p));
        ASSERT_TRUE(view->Project(p, w1));
        const double r = std::hypot(w1[0] - w0[0], w1[1] - w0[1]);
        int sides = 0;
        // 50 pixels along the quill from the circle, inward or outward.
        for (double s : {-50.0, 50.0}) {
            const double f = (r + s) / r;
            const QPoint q = ToImage(view, img, w0[0] + f * (w1[0] - w0[0]), w0[1] + f * (w1[1] - w0[1]));
            sides += CountColour(img, QRect(q.x() - 2, q.y() - 2, 5, 5), Palette(7)) > 0;
        }
        EXPECT_EQ(sides, 1) << a;
        // and no quill beyond its 100 pixels.
        const double f = (r + 110) / r, g = (r - 110) / r;
        const QPoint q1 = ToImage(view, img, w0[0] + f * (w1[0] - w0[0]), w0[1] + f * (w1[1] - w0[1]));
        const QPoint q2 = ToImage(view, img, w0[0] + g * (w1[0] - w0[0]), w0[1] + g * (w1[1] - w0[1]));
        EXPECT_EQ(CountColour(img, QRect(q1.x() - 2, q1.y() - 2, 5, 5), Palette(7)) +
                      CountColour(img, QRect(q2.x() - 2, q2.y() - 2, 5, 5), Palette(7)),
                  0)
            << a;
    }
    // Close hides the bar and turns the porcupine off.
    bar->CloseButton()->click();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(view->m_porcupineScale, 0);
}

TEST_F(WirePassesTest, BezierSegmentsTakeStepsByTheirScreenSizeAndSkipTheOffscreen) {
    struct {
        double xy[8];
        int steps;
    } cases[] = {
        {{0, 0, 10, 0, 20, 0, 30, 0}, 1},   // straight
        // Bent 90 degrees: q = 1/6, F = 3, D = q L 0.13165 with L = 10 + 20 sqrt 2,
        // n = trunc(3 sqrt(4 D) + 0.5) = 5.
        {{0, 0, 10, 10, 20, 10, 30, 0}, 5},
        {{0, 0, 10, 1, 20, 1, 30, 0}, 2}, // under 15 degrees: the largest offset from the chord
        // A quarter of a circle of radius 100 (control points at 0.5523 r):
        // A = 90 degrees, L = 100 (2 k + sqrt 2 (1 - k)) gives n = 12.
        {{100, 0, 100, 55.22847498, 55.22847498, 100, 0, 100}, 12},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kx_gl_BezierSteps(c.xy), c.steps) << c.xy[2] << " " << c.xy[3];
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->MakeCurrent());
    view->ComputeMatrices();
    GLdouble mv[16], pj[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pj);
    glGetIntegerv(GL_VIEWPORT, vp);
    // A segment whose control points all lie left of the picture.
    double far[12];
    for (int r = 0; r < 4; ++r) {
        double win[3] = {-200.0 - 10 * r, 100.0 + r, 0.5};
        ASSERT_TRUE(view->Unproject(win, far + 3 * r));
    }
    EXPECT_EQ(kx_gl_DrawBezierSegment(far, mv, pj, vp), 0);
    double on[12];
    for (int r = 0; r < 4; ++r) {
        double win[3] = {100.0 + 30 * r, 100.0, 0.5};
        ASSERT_TRUE(view->Unproject(win, on + 3 * r));
    }
    EXPECT_EQ(kx_gl_DrawBezierSegment(on, mv, pj, vp), 1);
    view->DoneCurrent();
}

// Culling by boxes in a perspective picture: a box on the picture is
// visible, one wholly left of it or wholly behind the eye is not, one
// around the eye is; a box off the picture whose mirror image is on it is
// visible with the symmetry images on.
TEST_F(WirePassesTest, BoxesOffThePictureOrBehindTheEyeAreCulled) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    view->Cam().ortho = 0;
    ASSERT_TRUE(view->MakeCurrent());
    view->ComputeMatrices();
    GLdouble mv[16], pj[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pj);
    glGetIntegerv(GL_VIEWPORT, vp);
    // The box of the model points at two window corners.
    auto windowBox = [&](double x0, double y0, double x1, double y1, double *box) {
        double a[3], b[3];
        const double w0[3] = {x0, y0, 0.4}, w1[3] = {x1, y1, 0.6};
        if (!view->Unproject(w0, a) || !view->Unproject(w1, b)) return false;
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(a[k], b[k]);
            box[3 + k] = std::max(a[k], b[k]);
        }
        return true;
    };
    double on[6], left[6];
    ASSERT_TRUE(windowBox(100, 100, 140, 130, on));
    ASSERT_TRUE(windowBox(-300, 100, -250, 130, left));
    EXPECT_EQ(kx_gl_IsBoxVisible(on, mv, pj, vp), 1);
    EXPECT_EQ(kx_gl_IsBoxVisible(left, mv, pj, vp), 0);
    const Camera &c = view->Cam();
    double off[3];
    kx_Polar2Cartesian(c.lat, c.lon, c.radius, off);
    const double h = 0.05 * c.radius;
    double behind[6], around[6];
    for (int k = 0; k < 3; ++k) {
        const double eye = c.target[k] + off[k], far = c.target[k] + 1.5 * off[k];
        behind[k] = far - h, behind[3 + k] = far + h;
        around[k] = eye - h, around[3 + k] = eye + h;
    }
    EXPECT_EQ(kx_gl_IsBoxVisible(behind, mv, pj, vp), 0);
    EXPECT_EQ(kx_gl_IsBoxVisible(around, mv, pj, vp), 1);
    // Mirror images in y: the first box on the picture whose image is off
    // it, mirrored, is off the picture itself.
    const int32_t sym[6] = {1, 0, 1, 0, 0, 0};
    const int before = kx_gl_GetSymmetry();
    kx_gl_SetSymmetry(1);
    bool found = false;
    for (int x = 40; x < vp[2] && !found; x += 60)
        for (int y = 40; y < vp[3] && !found; y += 60) {
            double box[6];
            ASSERT_TRUE(windowBox(x, y, x + 10, y + 10, box));
            double image[6] = {box[0], -box[4], box[2], box[3], -box[1], box[5]};
            if (kx_gl_IsBoxVisible(image, mv, pj, vp)) continue;
            found = true;
            EXPECT_EQ(kx_gl_IsSymmetricBoxVisible(image, sym, mv, pj, vp), 1);
            kx_gl_SetSymmetry(0);
            EXPECT_EQ(kx_gl_IsSymmetricBoxVisible(image, sym, mv, pj, vp), 0);
            kx_gl_SetSymmetry(1);
        }
    EXPECT_TRUE(found);
    kx_gl_SetSymmetry(before);
    view->DoneCurrent();
}

TEST_F(WirePassesTest, MakeDefaultThenCancelChangesNewViewsOnly) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n[NameTags]\nPoints=yes\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_nameTags, 1);
    CNameTagsDlg *dlg = nullptr;
    QTimer::singleShot(0, [&] {
        dlg = qobject_cast<CNameTagsDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->Box(0)->setChecked(false);
        dlg->Box(1)->setChecked(true);
        dlg->Box(6)->setChecked(true);
        dlg->OnMakeDefault();
        dlg->reject();
    });
    view->OnNametags();
    EXPECT_EQ(view->m_nameTags, 1);
    EXPECT_EQ(app->m_settings.nameTags, 2u | 64u);
    QSettings ini(Path(QStringLiteral("vezrawin.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("NameTags/Curves")).toString(), QStringLiteral("yes"));
    EXPECT_EQ(ini.value(QStringLiteral("NameTags/Points")).toString(), QStringLiteral("no"));
    EXPECT_EQ(ini.value(QStringLiteral("NameTags/Planes")).toString(), QStringLiteral("yes"));
}

TEST_F(WirePassesTest, CursorShowsAPictureBeingDrawn) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    view->RestartDrawing();
    ASSERT_TRUE(view->DrawNextStep()); // the picture started
    EXPECT_EQ(view->cursor().shape(), Qt::BusyCursor);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WirePassesTest, LensOfZeroOrLessIsRefused) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    const Camera before = view->Cam();
    for (float lens : {0.0f, -5.0f}) {
        CVZGLView::SetViewFields f = view->SetViewFromCamera();
        f.lens = lens;
        EXPECT_FALSE(view->ApplySetView(f));
        EXPECT_EQ(view->Cam().lens, before.lens);
        EXPECT_EQ(view->Cam().radius, before.radius);
    }
    CVZGLView::SetViewFields f = view->SetViewFromCamera();
    f.lens = 85;
    EXPECT_TRUE(view->ApplySetView(f));
    EXPECT_DOUBLE_EQ(view->Cam().lens, 85.0);
}

TEST_F(WirePassesTest, ExampleHullShowsMarksOfTheSelectionAndTagsOfItsCurvesAndSurfaces) {
    const QByteArray hull = ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    ASSERT_FALSE(hull.isEmpty());
    CWireView *view = Open("[Display]\nWireframeAxes=no\nOrientationMarks=2\n", hull);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(messages.empty());
    kx_OBJ surface = Obj("hull"), keel = Obj("keel");
    ASSERT_TRUE(surface && keel);
    doc->AppendToSelection(surface);
    doc->AppendToSelection(keel);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, keel);
    view->SetNameTags(2 | 4);
    ASSERT_TRUE(WaitDrawn(view));
    const QImage img = view->grabFramebuffer();
    img.save(Path(QStringLiteral("h37a_hull_marks_tags.png")));
    // The surface's "u" at its point (0.5, 0) and its start circle at (0, 0),
    // in the surface's colour (3).
    double p[3];
    const double uv[2] = {0.5, 0.0};
    ASSERT_TRUE(kx_SurfacePt(surface, uv, p));
    const QPoint u = Projected(view, img, p);
    EXPECT_GT(CountInk(img, QRect(u.x(), u.y(), 10, 16), Palette(3)), 2);
    // The keel's start circle in its colour (12).
    ASSERT_TRUE(kx_CurvePt(keel, 0.0, p));
    const QPoint k0 = Projected(view, img, p);
    EXPECT_GT(CountColour(img, QRect(k0.x() - 8, k0.y() - 8, 17, 17), Palette(12)), 10);

    // The profile bar under a station curve, in the whole frame.
    view->ShowProfile(Obj("st2"), nullptr, 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_TRUE(view->Frame()->BarShown());
    // The view's picture with the bar under it, as the frame shows them.
    const QImage top = view->grabFramebuffer();
    const QImage bottom = view->Frame()->Bar()->grab().toImage();
    QImage both(top.width(), top.height() + bottom.height(), QImage::Format_RGB32);
    QPainter painter(&both);
    painter.drawImage(0, 0, top);
    painter.drawImage(0, top.height(), bottom);
    painter.end();
    both.save(Path(QStringLiteral("h37a_hull_profile_bar.png")));
}

TEST_F(WirePassesTest, BrokenPreconditionsAreReportedAndDrawNothing) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    const QImage before = view->grabFramebuffer();
    // Marks of a point (which has none): reported, and nothing is added.
    ASSERT_TRUE(view->MakeCurrent());
    view->DrawSelectedOrientationMarks(Obj("a"), 12);
    view->DoneCurrent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Assertion failed"));
    EXPECT_EQ(view->grabFramebuffer(), before);

    // A 2-D mask: its pen-14 lines over the picture; a mask that is not
    // 2-D is reported and not drawn.
    view->m_2DMask.x = {0, 10, 10, 0};
    view->m_2DMask.y = {0, 0, 5, 5};
    view->m_2DMask.pen = {0, 14, 14, 14};
    view->m_maskShown = 1;
    view->RestartDrawing();
    ASSERT_TRUE(WaitDrawn(view));
    QImage img = view->grabFramebuffer();
    img.save(Path(QStringLiteral("h37a_mask.png")));
    // Scaled to the picture's width (2 : 1 is wider than the picture) and
    // centred: its long edges run across the picture, a width apart / 2.
    const int w = img.width(), h = img.height();
    for (int y : {h / 2 - w / 4, h / 2 + w / 4})
        EXPECT_GT(CountColour(img, QRect(0, y - 3, w, 7), Palette(14)), w * 9 / 10) << y;
    view->m_2DMask.nDim = 3;
    view->RestartDrawing();
    ASSERT_TRUE(WaitDrawn(view));
    img = view->grabFramebuffer();
    EXPECT_EQ(CountColour(img, img.rect(), Palette(14)), 0);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(WirePassesTest, GraphProfileEditsAControlValueAsOneChange) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "BGraph g / 1 { 0 0.5 1 } ;\nEndModel;");
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    kx_OBJ g = Obj("g");
    ASSERT_NE(g, nullptr);
    view->ShowProfile(g, nullptr, 2);
    CCurvProfile *bar = view->Frame()->Bar();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->PorcButton()->isVisible());
    bar->grab(); // draws the controls
    ASSERT_EQ(bar->m_controlPositions.size(), 6u);
    // Click on the middle control, raise it twice by 0.1 and once by 0.01.
    const QPoint c(bar->m_controlPositions[2], bar->m_controlPositions[3]);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, c);
    EXPECT_EQ(bar->m_currentControl, 2);
    // Keys as sent while Ctrl is held down.
    auto key = [&](QEvent::Type type, int k, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, k, mods);
        QApplication::sendEvent(bar, &e);
    };
    const QByteArray historyBefore = ReadAll(Path(QStringLiteral("m.HST")));
    key(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
    key(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
    key(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    double v = 0;
    ASSERT_EQ(kx_GetObjectReal(g, 1, &v), 0);
    EXPECT_NEAR(v, 0.71, 1e-12);
    // Until Ctrl is released Edit/Model File is greyed: its reload would
    // drop the value edit under way.
    auto modelFile = [&]() -> QAction * {
        QAction *found = nullptr;
        for (QAction *m : frame->menuBar()->actions())
            if (m->menu()) {
                emit m->menu()->aboutToShow();
                for (QAction *a : m->menu()->actions())
                    if (a->data().toInt() == 32975) found = a;
            }
        return found;
    };
    ASSERT_NE(modelFile(), nullptr);
    EXPECT_FALSE(modelFile()->isEnabled());
    // Ctrl released: one change with its history line.
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(bar->m_currentControl, 0);
    EXPECT_TRUE(modelFile()->isEnabled());
    const QByteArray history = ReadAll(Path(QStringLiteral("m.HST")));
    EXPECT_EQ(history.count("Tools/Graph Profile editing BGraph g"),
              historyBefore.count("Tools/Graph Profile editing BGraph g") + 1);
    // Ctrl+Left from no control goes to the last one.
    key(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(bar->m_currentControl, 3);
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    // Undo takes the edit back whole; the bar finds its graph again.
    ASSERT_TRUE(doc->CanUndo());
    doc->OnEditUndo();
    ASSERT_EQ(kx_GetObjectReal(Obj("g"), 1, &v), 0);
    EXPECT_NEAR(v, 0.5, 1e-12);
    EXPECT_EQ(bar->m_objects[0], Obj("g"));
}

// The bar of a graph as drawn: a CurvatureProfileHeight of 0 gives the
// bar 100 pixels; the scale bar is a black line at 0.3 of the width, the
// control polygon light grey between the controls, and the current
// control gets a red cross of 8-pixel arms. A profile that cannot be
// sampled says so instead of drawing.
TEST_F(WirePassesTest, GraphProfileDrawsScaleControlsAndTheCurrentCross) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "BGraph g / 2 { 0 1 0 } ;\nEndModel;");
    CWireView *view = Open("[Display]\nWireframeAxes=no\nCurvatureProfileHeight=0\n", text);
    ASSERT_NE(view, nullptr);
    view->ShowProfile(Obj("g"), nullptr, 2);
    CCurvProfile *bar = view->Frame()->Bar();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), 100);
    QImage img = bar->grab().toImage();
    ASSERT_EQ(bar->m_controlPositions.size(), 6u);
    const QColor red(255, 0, 0), light(175, 175, 175);
    auto count = [&](const QImage &im, QRect r, QColor c) {
        int n = 0;
        r &= im.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += im.pixelColor(x, y) == c;
        return n;
    };
    const double sc = img.width() / double(bar->width());
    const int w = bar->width(), h = bar->height();
    const int xs = int(0.3 * w);
    EXPECT_GT(
        count(img, QRect(int((xs - 1) * sc), int(0.3 * h * sc), int(3 * sc), int(0.4 * h * sc)), Qt::black),
        0)
        << "the scale bar";
    const QPoint c1(bar->m_controlPositions[0], bar->m_controlPositions[1]),
        c2(bar->m_controlPositions[2], bar->m_controlPositions[3]);
    const QPoint mid = (c1 + c2) / 2;
    EXPECT_GT(
        count(img, QRect(int((mid.x() - 2) * sc), int((mid.y() - 2) * sc), int(5 * sc), int(5 * sc)), light),
        0)
        << "the control polygon";
    EXPECT_EQ(count(img, img.rect(), red), 0);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, c2);
    ASSERT_EQ(bar->m_currentControl, 2);
    img = bar->grab().toImage();
    img.save(Path(QStringLiteral("graph_bar.png")));
    const int arm =
        count(img, QRect(int((c2.x() - 9) * sc), int((c2.y() - 2) * sc), int(19 * sc), int(5 * sc)), red);
    EXPECT_GE(arm, int(16 * sc)) << "the cross's arms";
    EXPECT_EQ(
        count(img, QRect(int((c2.x() + 12) * sc), int((c2.y() - 12) * sc), int(20 * sc), int(24 * sc)), red),
        0);
    // Clearance without a second object cannot be sampled.
    view->ShowProfile(Obj("k"), nullptr, 5);
    QCoreApplication::processEvents();
    img = bar->grab().toImage();
    EXPECT_EQ(bar->m_failed, 1);
    // The message's top left corner at a third of the width, half the
    // height.
    auto dark = [&](QRect r) {
        int n = 0;
        r &= img.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.pixelColor(x, y).lightness() < 100;
        return n;
    };
    EXPECT_GT(dark(QRect(int(w / 3 * sc), int(h / 2 * sc), int(120 * sc), int(14 * sc))), 40)
        << "the message";
    EXPECT_EQ(dark(QRect(int(w / 3 * sc), int((h / 2 - 12) * sc), int(120 * sc), int(11 * sc))), 0);
    EXPECT_EQ(count(img, img.rect(), red), 0) << "no graph";
    img.save(Path(QStringLiteral("error_bar.png")));
}

// A value edit of the bar that ends otherwise than by releasing Ctrl: by
// the bar's Close button, another profile shown in the bar or a click into
// the view, which takes the keys back (the edit is kept as one change), by
// deleting the graph or by Redo, which reloads the model (the edit is
// dropped; Undo waits for the edit's end). Object errors of the model are
// reported again afterwards, not swallowed by the edit's trap.
TEST_F(WirePassesTest, GraphProfileEditEndedOtherwiseThanByCtrlStopsTrappingErrors) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "BGraph g / 1 { 0 0.5 1 } ;\nEndModel;");
    enum class End { Close, Other, ClickInView, Delete, Redo };
    for (const End end : {End::Close, End::Other, End::ClickInView, End::Delete, End::Redo}) {
        SCOPED_TRACE(int(end));
        CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
        ASSERT_NE(view, nullptr);
        // A first change, taken back, so that Redo has a step to bring back.
        {
            EditTransaction edit(*doc, QStringLiteral("first"), HINT_MODEL_CHANGED);
            edit.Touch(Obj("a"));
            edit.Commit();
        }
        doc->OnEditUndo();
        ASSERT_TRUE(doc->CanRedo());
        view->ShowProfile(Obj("g"), nullptr, 2);
        CCurvProfile *bar = view->Frame()->Bar();
        QCoreApplication::processEvents();
        ASSERT_TRUE(bar->isVisible());
        bar->grab();
        ASSERT_EQ(bar->m_controlPositions.size(), 6u);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          QPoint(bar->m_controlPositions[2], bar->m_controlPositions[3]));
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
        QApplication::sendEvent(bar, &up);
        double v = 0;
        ASSERT_EQ(kx_GetObjectReal(Obj("g"), 1, &v), 0);
        ASSERT_NEAR(v, 0.6, 1e-12);
        const QByteArray historyBefore = ReadAll(Path(QStringLiteral("m.HST")));
        switch (end) {
        case End::Close:
            QTest::mouseClick(bar->CloseButton(), Qt::LeftButton, Qt::ControlModifier);
            break;
        case End::Other:
            view->ShowProfile(Obj("k"), nullptr, 0);
            break;
        case End::ClickInView:
            // Ctrl still held: its release then reaches the view.
            QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, QPoint(3, 3));
            break;
        case End::Delete:
            doc->ClearSelection();
            doc->SelectObject(Obj("g"), 1);
            frame->RunMenuCommand(32934);
            ASSERT_EQ(Obj("g"), nullptr);
            break;
        case End::Redo:
            doc->OnEditRedo();
            break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->m_currentControl, 0);
        EXPECT_EQ(bar->m_editing, 0);
        if (end == End::Close || end == End::Delete) EXPECT_FALSE(bar->isVisible());
        // Ctrl released afterwards writes nothing more.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
        const QByteArray history = ReadAll(Path(QStringLiteral("m.HST")));
        EXPECT_EQ(history.count("Tools/Graph Profile editing BGraph g"),
                  historyBefore.count("Tools/Graph Profile editing BGraph g") +
                      (end == End::Close || end == End::Other || end == End::ClickInView ? 1 : 0));
        // An object error now is reported, not trapped.
        doc->OnObjectError(Obj("a"));
        EXPECT_FALSE(doc->ObjectErrorTrapped());
        messages.clear();
        app->ExitInstance();
        app.reset();
    }
}

// Values the bar may not move: the end controls of a Relabel, a Relabel
// value leaving 0..1, any value of a locked graph. None changes, and an
// edit that moved nothing leaves no history line.
TEST_F(WirePassesTest, GraphProfileRefusesEndsOfARelabelAndLockedGraphs) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "Relabel rl / 1 { 0 0.5 1 } ;\nBGraph g / 1 { 0 0.5 1 } ;\nEndModel;");
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Obj("rl"), nullptr);
    kx_SetObjectLocked(Obj("g"), 1);
    struct Case {
        const char *object;
        int kind, control;
        Qt::Key key;
        int presses;
        double value; // of the control afterwards
        const char *status;
    } cases[] = {
        {"rl", 3, 1, Qt::Key_Down, 1, 0.0, ""},                          // first control of a relabel
        {"rl", 3, 3, Qt::Key_Up, 1, 1.0, ""},                            // last control
        {"rl", 3, 2, Qt::Key_Up, 8, 1.0, "Relabel rl value 2 = 1.0000"}, // stops before leaving 0..1
        {"g", 2, 2, Qt::Key_Up, 2, 0.5, "BGraph g is locked."},          // locked
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + std::to_string(c.control));
        view->ShowProfile(Obj(c.object), nullptr, c.kind);
        CCurvProfile *bar = view->Frame()->Bar();
        QCoreApplication::processEvents();
        bar->grab();
        ASSERT_EQ(bar->m_controlPositions.size(), 6u);
        bar->m_currentControl = 0;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          QPoint(bar->m_controlPositions[2 * (c.control - 1)],
                                 bar->m_controlPositions[2 * (c.control - 1) + 1]));
        ASSERT_EQ(bar->m_currentControl, c.control);
        const QByteArray historyBefore = ReadAll(Path(QStringLiteral("m.HST")));
        for (int i = 0; i < c.presses; ++i) {
            QKeyEvent e(QEvent::KeyPress, c.key, Qt::ControlModifier);
            QApplication::sendEvent(bar, &e);
        }
        double v = -1;
        ASSERT_EQ(kx_GetObjectReal(Obj(c.object), c.control - 1, &v), 0);
        EXPECT_NEAR(v, c.value, 1e-9);
        if (*c.status) EXPECT_EQ(app->CurrentStatusText(), QLatin1String(c.status));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
        const QByteArray history = ReadAll(Path(QStringLiteral("m.HST")));
        EXPECT_EQ(history.count("Graph Profile editing"),
                  historyBefore.count("Graph Profile editing") + (v != 0.5 && c.control == 2 ? 1 : 0));
    }
}

// A straight line's curvature is 0 everywhere: the profile lies on the zero
// line at mid height. The scroll bar magnifies up to 4096 times and back;
// the magnification stays when the bar shows a graph, whose bar has no
// scroll bar and no porcupine button.
TEST_F(WirePassesTest, ProfileBarZeroProfileAndMagnification) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "Line ln 1 1 10x1 / * a c ;\nBGraph g / 1 { 0 0.5 1 } ;\nEndModel;");
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    view->ShowProfile(Obj("ln"), nullptr, 0);
    CCurvProfile *bar = view->Frame()->Bar();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->ScrollBar()->isVisible());
    EXPECT_TRUE(bar->PorcButton()->isVisible());
    const QImage img = bar->grab().toImage();
    const int X = RightOfBar(bar), y0 = int(bar->height() * 0.5 + 0.5);
    // The zero line and the profile on it, from just right of the start
    // circle to the end.
    EXPECT_EQ(CountColour(img, QRect(kLeftOfBar() + 6, y0, X - kLeftOfBar() - 6, 1), QColor(0, 0, 0)),
              X - kLeftOfBar() - 6);

    struct Step {
        int action, zoom;
    } steps[] = {{QAbstractSlider::SliderToMinimum, 12},    {QAbstractSlider::SliderSingleStepAdd, 11},
                 {QAbstractSlider::SliderPageStepAdd, 9},   {QAbstractSlider::SliderToMaximum, 0},
                 {QAbstractSlider::SliderSingleStepSub, 1}, {QAbstractSlider::SliderPageStepSub, 3}};
    for (const Step &st : steps) {
        bar->ScrollBar()->triggerAction(QAbstractSlider::SliderAction(st.action));
        EXPECT_EQ(bar->m_zoom, st.zoom) << st.action;
    }
    view->ShowProfile(Obj("g"), nullptr, 2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->ScrollBar()->isVisible());
    EXPECT_FALSE(bar->PorcButton()->isVisible());
    EXPECT_EQ(bar->m_zoom, 3);
}

// The tangency and clearance profiles chosen from the view's menu, on a snake
// along the diagonal of a flat square: the other surface is a plane through
// that diagonal tilted by 30 degrees, so the tangency is 30 all along; the
// other curve a line 5 across and 3 above the square's middle, so the
// clearance of the snake's point at (x, x, 0) is sqrt((x - 5)^2 + 9). Each
// graph runs at 0.92 of the bar's height from its zero line (the range
// starts at 0); the scale bar's label is the span it stands for, which
// follows the magnification, as does the curvature's label, its length on
// the screen times its span.
TEST_F(WirePassesTest, TangencyAndClearanceProfilesAndTheScaleLabel) {
    QByteArray text = kCircleModel;
    text.replace("EndModel;",
                 "AbsPoint s00 12 1 / 0 0 0 ;\nAbsPoint s10 12 1 / 10 0 0 ;\nAbsPoint s01 12 1 / 0 10 0 ;\n"
                 "AbsPoint s11 12 1 / 10 10 0 ;\nBSurf sq 1 1 8x2 8x2 0 / 1 1 2 { s00 s10 s01 s11 } ;\n"
                 "AbsMagnet m1 1 1 / sq 0.1 0.1 ;\nAbsMagnet m2 1 1 / sq 0.9 0.9 ;\n"
                 "LineSnake sn 1 1 16x1 / * m1 m2 ;\n"
                 // The tilted plane: the diagonal's ends, each moved either way
                 // by 5 along the plane's direction across the diagonal.
                 "AbsPoint t00 12 1 / -3.061862178 3.061862178 2.5 ;\nAbsPoint t10 12 1 / 3.061862178 "
                 "-3.061862178 -2.5 ;\n"
                 "AbsPoint t01 12 1 / 6.938137822 13.061862178 2.5 ;\nAbsPoint t11 12 1 / 13.061862178 "
                 "6.938137822 -2.5 ;\n"
                 "BSurf tl 1 1 8x2 8x2 0 / 1 1 2 { t00 t10 t01 t11 } ;\n"
                 "AbsPoint l0 12 1 / -5 5 3 ;\nAbsPoint l1 12 1 / 15 5 3 ;\nLine ln 10 1 8x1 / * l0 l1 ;\n"
                 "EndModel;");
    CWireView *view = Open("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    LookDownZ(view);
    view->Cam().radius = 40;
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    auto choose = [&](std::initializer_list<const char *> names, int command) {
        doc->ClearSelection();
        for (const char *n : names)
            doc->AppendToSelection(Obj(n));
        frame->UpdateCommandUINow();
        frame->RunMenuCommand(command);
        QCoreApplication::processEvents();
    };
    // The rows of the bar's image holding a black run across most of the
    // graph: the zero line and a level profile.
    auto levelRows = [&](CCurvProfile *bar) {
        const QImage img = bar->grab().toImage();
        const double sc = img.width() / double(bar->width());
        const int X = RightOfBar(bar);
        std::vector<int> rows;
        for (int y = 0; y < img.height(); ++y)
            if (CountColour(img,
                            QRect(int((kLeftOfBar() + 10) * sc), y, int((X - kLeftOfBar() - 20) * sc), 1),
                            QColor(0, 0, 0)) >= int((X - kLeftOfBar() - 20) * sc) - 2)
                rows.push_back(int(y / sc));
        return rows;
    };
    struct Case {
        std::initializer_list<const char *> names;
        int command, kind;
        const char *label, *magnified; // zoom 0 and 3
    } cases[] = {{{"sn", "tl"}, 33247, 4, "30", "3.8"}, {{"sn", "ln"}, 33270, 5, "5", "0.63"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        choose(c.names, c.command);
        ASSERT_NE(view->Frame(), nullptr);
        CCurvProfile *bar = view->Frame()->Bar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->m_kind, c.kind);
        EXPECT_EQ(bar->m_objects[1], Obj(c.names.begin()[1]));
        EXPECT_TRUE(bar->PorcButton()->isVisible());
        EXPECT_TRUE(bar->ScrollBar()->isVisible());
        bar->ScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        const QImage shot = bar->grab().toImage();
        shot.save(Path(QStringLiteral("profile_kind%1.png").arg(c.kind)));
        ASSERT_EQ(bar->m_failed, 0);
        // The values against their closed forms.
        const int n = bar->m_n;
        for (int j = 0; j <= n; ++j) {
            const double x = 1 + 8.0 * j / n, v = kx::A2(&bar->m_table, j, 3);
            if (c.kind == 4)
                EXPECT_NEAR(std::fabs(v), 30.0, 1e-6) << j;
            else
                EXPECT_NEAR(v, std::sqrt((x - 5) * (x - 5) + 9), 1e-6) << j;
        }
        EXPECT_EQ(bar->m_scaleLabel, QLatin1String(c.label));
        if (c.kind == 4) {
            // The zero line and the level graph, 0.92 of the height apart.
            const std::vector<int> rows = levelRows(bar);
            ASSERT_GE(rows.size(), 2u);
            EXPECT_NEAR(rows.back() - rows.front(), 0.92 * bar->height(), 2.0);
            // The start circle on the zero line, whole beside the scroll
            // bar when the snake runs right to left on the screen.
            const int cx = bar->m_reversed ? RightOfBar(bar) : kLeftOfBar();
            EXPECT_LT(cx + 5, bar->ScrollBar()->x());
            const double sc = shot.width() / double(bar->width());
            int rim = 0;
            for (int y : {rows.front(), rows.back()})
                rim += CountColour(shot, QRect(int((cx + 5) * sc), int((y - 2) * sc), 1, int(5 * sc)),
                                   QColor(0, 0, 0));
            EXPECT_GT(rim, 0) << "the circle's far side";
        }
        bar->ScrollBar()->setValue(-3);
        EXPECT_EQ(bar->m_zoom, 3);
        bar->grab();
        EXPECT_EQ(bar->m_scaleLabel, QLatin1String(c.magnified));
        bar->ScrollBar()->setValue(0);
    }
    // The curvature of the circle of radius r pixels on the screen: 1 / r
    // over a length of 2 pi r, and the span from -0.0001 (the range's
    // floor) to 1 / r.
    choose({"circ"}, 32959);
    CCurvProfile *bar = view->Frame()->Bar();
    bar->grab();
    const double centre[3] = {0, 0, 0}, rim[3] = {2, 0, 0};
    double w0[3], w1[3];
    ASSERT_TRUE(view->Project(centre, w0));
    ASSERT_TRUE(view->Project(rim, w1));
    const double r = std::hypot(w1[0] - w0[0], w1[1] - w0[1]);
    EXPECT_NEAR(bar->m_scaleLabel.toDouble(), 2 * M_PI * r * (1 / r + 0.0001), 0.06) << r;
    bar->ScrollBar()->setValue(-1);
    bar->grab();
    EXPECT_NEAR(bar->m_scaleLabel.toDouble(), M_PI * r * (1 / r + 0.0001), 0.06) << r;

    // A click into the bar ends the view's nudge of a point of the circle,
    // kept as one change, and the bar takes the keys.
    auto images = [&] {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    };
    const int before = images();
    doc->ClearSelection();
    doc->AppendToSelection(Obj("c1"));
    view->OnNudge(Qt::Key_Right, false);
    ASSERT_EQ(view->NudgedObject(), Obj("c1"));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() / 2));
    EXPECT_EQ(view->NudgedObject(), nullptr);
    EXPECT_TRUE(bar->m_holdsKeys);
    EXPECT_EQ(images(), before + 1);
}

// Undo to a model in which the bar's graph has another name: the bar finds
// nothing of its name again and closes.
TEST_F(WirePassesTest, ProfileBarClosesWhenUndoLeavesNoObjectOfItsName) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "BGraph g / 1 { 0 0.5 1 } ;\nEndModel;");
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    {
        EditTransaction edit(*doc, QStringLiteral("rename"), HINT_MODEL_CHANGED);
        ASSERT_EQ(kx_SetObjectName(Obj("g"), "g2"), 0);
        edit.Touch(Obj("g2"));
        edit.Commit();
    }
    view->ShowProfile(Obj("g2"), nullptr, 2);
    CCurvProfile *bar = view->Frame()->Bar();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(doc->CanUndo());
    doc->OnEditUndo();
    QCoreApplication::processEvents();
    ASSERT_NE(Obj("g"), nullptr);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->m_objects[0], nullptr);
    // Redo brings the name back; the closed bar stays closed.
    doc->OnEditRedo();
    QCoreApplication::processEvents();
    ASSERT_NE(Obj("g2"), nullptr);
    EXPECT_FALSE(bar->isVisible());
}

// Undo to a model in which the name of the clearance profile's second
// object belongs to a Variable: the pair no longer suits the profile, as
// the profile command would not take it, and the bar closes.
TEST_F(WirePassesTest, ProfileBarClosesWhenUndoGivesItsNameToAnotherKind) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;",
                 "Variable x / 1 ( 0, 2 ) ;\nAbsPoint p 12 1 / 0 8 0 ;\nAbsPoint q 12 1 / 10 8 0 ;\n"
                 "Line y 10 1 8x1 / * p q ;\nEndModel;");
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    {
        EditTransaction edit(*doc, QStringLiteral("rename"), HINT_MODEL_CHANGED);
        ASSERT_EQ(kx_SetObjectName(Obj("x"), "w"), 0);
        ASSERT_EQ(kx_SetObjectName(Obj("y"), "x"), 0);
        edit.Touch(Obj("w"));
        edit.Touch(Obj("x"));
        edit.Commit();
    }
    view->ShowProfile(Obj("k"), Obj("x"), 5);
    CCurvProfile *bar = view->Frame()->Bar();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    bar->grab();
    ASSERT_EQ(bar->m_failed, 0);
    ASSERT_TRUE(doc->CanUndo());
    doc->OnEditUndo();
    QCoreApplication::processEvents();
    ASSERT_EQ(kx_GetObjectType(Obj("x")), KX_TYPE_VARIABLE);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->m_objects[0], nullptr);
    EXPECT_EQ(bar->m_objects[1], nullptr);
}

// Undo whose image has a fault in its header: the box that tells of it
// comes up once the reload is done, so the bar has found its objects again
// in the model just read and draws its graph under the box.
TEST_F(WirePassesTest, ProfileBarDrawsTheReloadedModelUnderTheHeaderBox) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "BGraph g / 1 { 0 0.5 1 } ;\nEndModel;");
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    {
        EditTransaction edit(*doc, QStringLiteral("move"), HINT_MODEL_CHANGED);
        ASSERT_EQ(kx_SetObjectReal(Obj("g"), 1, 0.75), 0);
        edit.Touch(Obj("g"));
        edit.Commit();
    }
    view->ShowProfile(Obj("g"), nullptr, 2);
    CCurvProfile *bar = view->Frame()->Bar();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    // Black pixels of the graph's area (the zero line, the scale bar and
    // the profile).
    auto ink = [&] {
        const QImage img = bar->grab().toImage();
        const double sc = img.width() / double(bar->width());
        return CountColour(img, QRect(int((kLeftOfBar() + 10) * sc), 0, int(200 * sc), img.height()),
                           QColor(0, 0, 0));
    };
    ASSERT_GT(ink(), 0);
    // Every image's header with a units line the reader refuses.
    for (int i = 0; i < CVzfDoc::kUndoSlots; ++i) {
        const QString image = doc->UndoSlotPath(i);
        QByteArray bytes = ReadAll(image);
        if (bytes.isEmpty()) continue;
        bytes.replace("Units: m kg", "Units: zz zz");
        ASSERT_TRUE(WriteAll(image, bytes));
    }
    int inkDuringBox = -1;
    kx_OBJ graphDuringBox = nullptr;
    QStringList told;
    platform::SetMessageBoxHook([&](const platform::MessageRecord &r) {
        told << r.text;
        graphDuringBox = bar->m_objects[0];
        inkDuringBox = ink();
        return int(platform::IDOK);
    });
    ASSERT_TRUE(doc->CanUndo());
    doc->OnEditUndo();
    QCoreApplication::processEvents();
    ASSERT_FALSE(told.isEmpty()) << "no box told of the header";
    EXPECT_TRUE(told.front().contains(QStringLiteral("model file header"))) << told.front().toStdString();
    EXPECT_EQ(graphDuringBox, Obj("g"));
    EXPECT_GT(inkDuringBox, 0);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->m_objects[0], Obj("g"));
    EXPECT_GT(ink(), 0);
}

// Edit/Replace of the profiled curve: the bar graphs the curve that took
// its place; with the old one deleted and its name handed on as well.
TEST_F(WirePassesTest, ProfileBarFollowsAReplacement) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "Line l1 1 1 10x1 / * a c ;\nLine l2 1 1 10x1 / * b d ;\n"
                              "AbsBead q 1 1 / l1 0.5 ;\nEndModel;");
    for (const bool deleteOld : {false, true}) {
        SCOPED_TRACE(deleteOld);
        CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
        ASSERT_NE(view, nullptr);
        view->ShowProfile(Obj("l1"), nullptr, 0);
        CCurvProfile *bar = view->Frame()->Bar();
        QCoreApplication::processEvents();
        ASSERT_TRUE(bar->isVisible());
        kx_OBJ l2 = Obj("l2");
        doc->ClearSelection();
        doc->AppendToSelection(Obj("l1"));
        doc->AppendToSelection(l2);
        bool asked = false;
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<CReplaceDlg *>(QApplication::activeModalWidget())) {
                asked = true;
                if (deleteOld) {
                    d->DeleteOld()->click();
                    d->TransferName()->setChecked(true);
                }
                d->accept();
            }
        });
        frame->RunMenuCommand(kCmdEditReplace);
        QCoreApplication::processEvents();
        ASSERT_TRUE(asked);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->m_objects[0], l2);
        EXPECT_FALSE(bar->grab().isNull());
        app->ExitInstance();
        app.reset();
    }
}

// A click in the bar takes the Ctrl+arrow keys from the view; the bar's
// Close button gives them back.
TEST_F(WirePassesTest, ProfileBarCloseGivesTheKeysBackToTheView) {
    QByteArray text = SmallModelText();
    text.replace("EndModel;", "BGraph g / 1 { 0 0.5 1 } ;\nEndModel;");
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 30000));
    view->ShowProfile(Obj("g"), nullptr, 2);
    CCurvProfile *bar = view->Frame()->Bar();
    QCoreApplication::processEvents();
    bar->grab();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(bar->m_controlPositions[2], bar->m_controlPositions[3]));
    EXPECT_EQ(QApplication::focusWidget(), bar);
    QTest::mouseClick(bar->CloseButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), view);
}

TEST_F(WirePassesTest, SolidLinesByTheirBits) {
    Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(doc, nullptr);
    // A block solid from a to c, three divisions of one each way: table
    // indexes 0..3 in every direction.
    SDAI ints{0, nullptr};
    for (int32_t v : {3, 1, 3, 1, 3, 1, 0})
        kx_AppendToSDAI(&ints, v);
    SDARS sups{0, 0, 0, nullptr};
    for (kx_OBJ s :
         {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, Obj("a"), Obj("d")})
        kx_AppendSuppToSDARS(&sups, s);
    SDAS strs{0, nullptr};
    kx_OBJ box = kx_ObjectConstruct(doc->Model(), "box", kx_GetTypeNo("BlockSolid"), 5, 1, 0, 0.0, nullptr, 0,
                                    &ints, &sups, &strs, nullptr);
    ASSERT_NE(box, nullptr);
    int I = 0, J = 0, K = 0;
    ASSERT_NE(kx_GetSolidTable(box, &I, &J, &K), nullptr);
    ASSERT_EQ(I, 3);
    kx_gl_SetVertexWriter(&Collect);
    kx_gl_SetWriteToFile(1);
    struct {
        int flags, runs;
    } cases[] = {
        {1, 16},                   // along the first index at every j, k
        {8, 12},                   // the twelve edges
        {8 | 32, 4 + 2 * (4 + 4)}, // end faces at i = 0, I at full resolution, 4 edges along i
        {16, 0},                   // a control net only for a B-spline solid
    };
    for (const auto &c : cases) {
        g_written = {};
        kx_gl_DrawSolid(box, 0, 5, c.flags, nullptr);
        EXPECT_EQ(g_written.runs, c.runs) << c.flags;
        EXPECT_EQ(g_written.vertices, c.runs * 4) << c.flags;
    }
    kx_gl_SetWriteToFile(0);
    kx_gl_SetVertexWriter(nullptr);
}

TEST_F(WirePassesTest, SurfaceNormalArrowTurnsWithTheOrientation) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            text += QStringLiteral("AbsPoint g%1%2 12 1 / %3 %4 0 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(2 * i)
                        .arg(2 * j)
                        .toLatin1();
    text += "BSurf s 11 3 4x2 4x2 0 / 3 3 4\n    { g00 g01 g02 g03\n      g10 g11 g12 g13\n"
            "      g20 g21 g22 g23\n      g30 g31 g32 g33 } ;\nEndModel;\n";
    CWireView *view = Open("[Display]\nWireframeAxes=no\nOrientationMarks=2\n", text);
    ASSERT_NE(view, nullptr);
    kx_OBJ s = Obj("s");
    double P[3], n[3];
    const double uv[2] = {0.5, 0.5};
    auto arrowSide = [&]() {
        // +1 when the arrow's line shows above the plane (z > 0), -1 below.
        doc->ClearSelection();
        doc->AppendToSelection(s);
        doc->RefreshAllViews(nullptr, HINT_SELECTION, s);
        const QImage img = view->grabFramebuffer();
        const double L = kx_GetObjectSize(s) * 0.333;
        int side = 0;
        for (int sign : {1, -1}) {
            const double q[3] = {P[0], P[1], P[2] + sign * 0.6 * L};
            const QPoint at = Projected(view, img, q);
            if (CountColour(img, QRect(at.x() - 2, at.y() - 2, 5, 5), Palette(11)) > 0) side += sign;
        }
        return side;
    };
    ASSERT_EQ(kx_SurfaceNormal(s, uv, P, n), 0);
    const int first = arrowSide();
    EXPECT_NE(first, 0);
    EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-9);
    EXPECT_EQ(first, n[2] > 0 ? 1 : -1);
    // The orientation flag turns the normal and the arrow with it.
    ASSERT_EQ(kx_SetObjectInt(s, 4, 1), 0);
    kx_InvalidateObjectAndDependencies(s);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, s);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(arrowSide(), -first);
}

TEST_F(WirePassesTest, TangencyAndClearanceOfASnakeAlongItsSurfaceEdge) {
    // s lies in z = 0, w in x = -1 across the snake, which runs along the
    // edge x = 0 of s: at right angles to w and 1 away from it.
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            text += QStringLiteral("AbsPoint g%1%2 12 1 / %3 %4 0 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(2 * i)
                        .arg(2 * j)
                        .toLatin1();
            text += QStringLiteral("AbsPoint h%1%2 12 1 / -1 %3 %4 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(3 * i - 1)
                        .arg(3 * j - 1)
                        .toLatin1();
        }
    for (char c : {'s', 'w'}) {
        const QByteArray p(1, c == 's' ? 'g' : 'h');
        text += "BSurf " + QByteArray(1, c) + " 11 3 4x2 4x2 0 / 3 3 4\n    {";
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                text += " " + p + QByteArray::number(i) + QByteArray::number(j);
        text += " } ;\n";
    }
    text += "EdgeSnake e 10 1 8x4 / * 1 s ;\nEndModel;\n";
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Obj("e"), nullptr);
    ASSERT_EQ(kx_GetObjectError(Obj("e")), 0);
    const int n = 50;
    kx::ScopedArray table, breaks, codes;
    kx_Redim(&table, 2, -1, n + 1, 0, 3);
    double mn = 0, mx = 0;
    struct {
        const char *other;
        int kind;
        double magnitude;
    } cases[] = {{"s", 4, 0.0}, {"w", 4, 90.0}, {"s", 5, 0.0}, {"w", 5, 1.0}};
    for (const auto &c : cases) {
        kx_OBJ pair[2] = {Obj("e"), Obj(c.other)};
        ASSERT_EQ(view->ComputeProfile(pair, c.kind, n, &table, &mn, &mx, &breaks, &codes), 1)
            << c.other << c.kind;
        // On its own host the snake's tangency and clearance are 0 by
        // rule, not by a computation that comes close.
        for (int j = 0; j <= n; j += 5)
            if (c.magnitude == 0.0)
                EXPECT_EQ(kx::A2(&table, j, 3), 0.0) << c.other << c.kind << " " << j;
            else
                EXPECT_NEAR(std::fabs(kx::A2(&table, j, 3)), c.magnitude, 1e-6) << c.other << c.kind << " " << j;
    }
}

// A snake between two magnets of a curved surface in a tilted position:
// its host is found through the magnets (the second level), so its
// clearance and tangency to that surface are 0 by rule at every sample,
// where a computed clearance comes out a hair off 0 or fails.
TEST_F(WirePassesTest, ASnakeOnACurvedTiltedHostHasNoClearanceToIt) {
    QByteArray text = "Vesmar 1.34 \nUnits: mm g\nBeginModel;\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double x = 30 * i, y = 25 * j;
            const double z = 0.4 * x + 0.3 * y + 0.01 * (x - 45) * (x - 45) - 0.02 * (y - 37) * (y - 37);
            text += QStringLiteral("AbsPoint g%1%2 12 1 / %3 %4 %5 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(x + 0.2 * y, 0, 'g', 15)
                        .arg(y - 0.1 * x, 0, 'g', 15)
                        .arg(z, 0, 'g', 15)
                        .toLatin1();
        }
    text += "BSurf s 11 3 4x2 4x2 0 / 3 3 4\n    {";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            text += " g" + QByteArray::number(i) + QByteArray::number(j);
    text += " } ;\nAbsMagnet m1 1 1 / s 0.13 0.21 ;\nAbsMagnet m2 1 1 / s 0.87 0.64 ;\n"
            "LineSnake sn 1 1 16x1 / * m1 m2 ;\nEndModel;\n";
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    for (const char *name : {"s", "sn"}) {
        ASSERT_NE(Obj(name), nullptr) << name;
        ASSERT_EQ(kx_GetObjectError(Obj(name)), 0) << name;
    }
    const int n = 40;
    kx::ScopedArray table, breaks, codes;
    kx_Redim(&table, 2, -1, n + 1, 0, 3);
    for (int kind : {4, 5}) {
        double mn = -1, mx = -1;
        kx_OBJ pair[2] = {Obj("sn"), Obj("s")};
        ASSERT_EQ(view->ComputeProfile(pair, kind, n, &table, &mn, &mx, &breaks, &codes), 1) << kind;
        for (int j = 0; j <= n; ++j) EXPECT_EQ(kx::A2(&table, j, 3), 0.0) << kind << " " << j;
        EXPECT_EQ(mn, 0.0) << kind;
        EXPECT_EQ(mx, 0.0) << kind;
    }
}

// The tangency angle is asin((host normal x other normal) . tangent): a
// snake across the square's diagonal, with a plane tilted 30 degrees about
// the x axis, gives asin(sin 30 cos 45) = 20.70 degrees, not the 30 between
// the normals; run the other way, the sign turns. Both surfaces take their
// first direction along x, so their normals are +z and (0, -sin 30, cos 30)
// or both the opposite, and the product does not depend on which.
TEST_F(WirePassesTest, TangencyAngleIsSignedAndTakesTheSnakesDirection) {
    const double t30 = std::tan(M_PI / 6);
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                      "AbsPoint s00 12 1 / 0 0 0 ;\nAbsPoint s10 12 1 / 10 0 0 ;\nAbsPoint s01 12 1 / 0 10 0 ;\n"
                      "AbsPoint s11 12 1 / 10 10 0 ;\nBSurf sq 1 1 8x2 8x2 0 / 1 1 2 { s00 s10 s01 s11 } ;\n"
                      "AbsMagnet m1 1 1 / sq 0.1 0.1 ;\nAbsMagnet m2 1 1 / sq 0.9 0.9 ;\n"
                      "LineSnake up 1 1 16x1 / * m1 m2 ;\nLineSnake down 1 1 16x1 / * m2 m1 ;\n";
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const double y = j ? 15 : -5;
            text += QStringLiteral("AbsPoint t%1%2 12 1 / %3 %4 %5 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(i ? 15 : -5)
                        .arg(y)
                        .arg(y * t30 + 3, 0, 'g', 15)
                        .toLatin1();
        }
    text += "BSurf tp 1 1 8x2 8x2 0 / 1 1 2 { t00 t10 t01 t11 } ;\nEndModel;\n";
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    for (const char *name : {"sq", "tp", "up", "down"}) {
        ASSERT_NE(Obj(name), nullptr) << name;
        ASSERT_EQ(kx_GetObjectError(Obj(name)), 0) << name;
    }
    const double angle = std::asin(0.5 * std::sqrt(0.5)) * 180 / M_PI;
    const int n = 40;
    kx::ScopedArray table, breaks, codes;
    kx_Redim(&table, 2, -1, n + 1, 0, 3);
    double mn = 0, mx = 0;
    for (const auto &[name, sign] : {std::pair{"up", 1.0}, std::pair{"down", -1.0}}) {
        kx_OBJ pair[2] = {Obj(name), Obj("tp")};
        ASSERT_EQ(view->ComputeProfile(pair, 4, n, &table, &mn, &mx, &breaks, &codes), 1) << name;
        for (int j = 0; j <= n; j += 4)
            EXPECT_NEAR(kx::A2(&table, j, 3), sign * angle, 1e-6) << name << " " << j;
        EXPECT_NEAR(sign > 0 ? mx : -mn, angle, 1e-6) << name;
    }
}

// Name tags go by visibility alone: an object of visibility 0, which the
// wireframe does not draw, still gets its tag; only a negative visibility
// takes the tag away.
TEST_F(WirePassesTest, NameTagsShowHiddenButNotSuppressedObjects) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    kx_OBJ a = Obj("a");
    view->SetNameTags(1);
    struct Case {
        int vis;
        bool tagged;
    } cases[] = {{1, true}, {0, true}, {-1, false}};
    for (const Case &c : cases) {
        ASSERT_EQ(kx_SetObjectVis(a, c.vis), 0);
        doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, a);
        ASSERT_TRUE(WaitDrawn(view));
        const QImage img = view->grabFramebuffer();
        double p[3];
        ASSERT_TRUE(kx_EvalPoint(a, p));
        const QPoint at = Projected(view, img, p);
        EXPECT_EQ(CountInk(img, QRect(at.x() + 1, at.y() + 3, 10, 14), Palette(12)) > 3, c.tagged)
            << "visibility " << c.vis;
    }
}

// The marks by class, counted as the overlay items they add: a surface
// gets its start circle, "u" and "v", two arrow heads and the normal arrow
// (a line and its head); a solid its start circle, "u", "v" and "w" and
// three arrow heads, and no normal arrow.
TEST_F(WirePassesTest, OrientationMarksOfASurfaceAndOfASolid) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            text += QStringLiteral("AbsPoint g%1%2 12 1 / %3 %4 %5 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(2 * i)
                        .arg(2 * j)
                        .arg(0.1 * i * j)
                        .toLatin1();
    text += "AbsPoint top 12 1 / 6 6 3 ;\n"
            "BSurf s 11 3 4x2 4x2 0 / 3 3 4\n    { g00 g01 g02 g03\n      g10 g11 g12 g13\n"
            "      g20 g21 g22 g23\n      g30 g31 g32 g33 } ;\nEndModel;\n";
    CWireView *view = Open("[Display]\nWireframeAxes=no\nOrientationMarks=2\n", text);
    ASSERT_NE(view, nullptr);
    SDAI ints{0, nullptr};
    for (int32_t v : {3, 1, 3, 1, 3, 1, 0})
        kx_AppendToSDAI(&ints, v);
    SDARS sups{0, 0, 0, nullptr};
    for (kx_OBJ s :
         {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, Obj("g00"), Obj("top")})
        kx_AppendSuppToSDARS(&sups, s);
    SDAS strs{0, nullptr};
    kx_OBJ box = kx_ObjectConstruct(doc->Model(), "box", kx_GetTypeNo("BlockSolid"), 5, 1, 0, 0.0, nullptr, 0,
                                    &ints, &sups, &strs, nullptr);
    ASSERT_NE(box, nullptr);
    view->RedrawNow();
    const std::array<int, 3> plain = view->PostDrawCounts();
    struct Case {
        const char *name;
        std::array<int, 3> added; // texts, circles, lines
    } cases[] = {{"s", {2, 1, 2 * 2 + 1 + 2}}, {"box", {3, 1, 3 * 2}}};
    for (const Case &c : cases) {
        doc->ClearSelection();
        doc->AppendToSelection(Obj(c.name));
        view->RedrawNow();
        const std::array<int, 3> now = view->PostDrawCounts();
        EXPECT_EQ((std::array<int, 3>{now[0] - plain[0], now[1] - plain[1], now[2] - plain[2]}), c.added)
            << c.name;
    }
}

// The run rule of curve tags: a curve that leaves the picture and comes
// back is tagged once on each visible run, at the middle sample of the run.
TEST_F(WirePassesTest, CurveLeavingThePictureAndComingBackIsTaggedOncePerRun) {
    CWireView *view =
        Open("[Display]\nWireframeAxes=no\n",
             "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
             "AbsPoint u0 12 1 / 0 10 0 ;\nAbsPoint u1 12 1 / 5 -20 0 ;\nAbsPoint u2 12 1 / 10 10 0 ;\n"
             "BCurve k 10 1 8x4 / * 2 { u0 u1 u2 } ;\nEndModel;\n");
    ASSERT_NE(view, nullptr);
    kx_OBJ k = Obj("k");
    view->SetNameTags(2);
    // Looking down on the curve's two arms only: its dip leaves the picture.
    Camera &cam = view->Cam();
    cam.lat = 90;
    cam.lon = 0;
    cam.roll = 0;
    cam.ortho = 1;
    cam.target[0] = 5;
    cam.target[1] = 10;
    cam.target[2] = 0;
    for (double radius : {6.0, 40.0}) {
        cam.radius = radius * cam.lens / 12;
        view->RestartDrawing();
        ASSERT_TRUE(WaitDrawn(view));
        view->ComputeMatrices();
        // The runs of the 33 samples inside the picture, from the view's own
        // projection.
        const QSize size = view->PictureSize();
        int runs = 0;
        bool was = false;
        for (int i = 0; i <= 32; ++i) {
            double p[3], w[3];
            ASSERT_TRUE(kx_CurvePt(k, i / 32.0, p));
            const bool in =
                view->Project(p, w) && w[0] > 0 && w[0] < size.width() && w[1] > 0 && w[1] < size.height();
            if (in && !was) ++runs;
            was = in;
        }
        EXPECT_EQ(runs, radius < 10 ? 2 : 1) << radius;
        EXPECT_EQ(view->TagTexts(), QStringList(runs, QStringLiteral("k"))) << radius;
    }
}

// A curve whose start lies behind the eye gets its arrow head but no start
// circle; seen from farther away it gets both.
TEST_F(WirePassesTest, CurveStartBehindTheEyeGetsNoCircle) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\nOrientationMarks=2\n",
                           "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                           "AbsPoint p 12 1 / -5 0 25 ;\nAbsPoint q 12 1 / 5 0 -20 ;\n"
                           "BCurve L 10 1 8x4 / * 1 { p q } ;\nEndModel;\n");
    ASSERT_NE(view, nullptr);
    Camera &cam = view->Cam();
    cam.lat = 90;
    cam.lon = 0;
    cam.roll = 0;
    cam.ortho = 0;
    std::fill(cam.target, cam.target + 3, 0.0);
    struct Case {
        double radius;
        int circles, lines;
    } cases[] = {{20, 0, 2}, {200, 1, 2}};
    for (const Case &c : cases) {
        cam.radius = c.radius;
        doc->ClearSelection();
        view->RedrawNow();
        const std::array<int, 3> plain = view->PostDrawCounts();
        doc->AppendToSelection(Obj("L"));
        view->RedrawNow();
        const std::array<int, 3> now = view->PostDrawCounts();
        EXPECT_EQ(now[1] - plain[1], c.circles) << c.radius;
        EXPECT_EQ(now[2] - plain[2], c.lines) << c.radius;
    }
}

// With TransparentNametags off a tag is written on a box of the background
// colour: the curve that runs under the point's tag is hidden there.
TEST_F(WirePassesTest, OpaqueNameTagsHideWhatRunsUnderThem) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    view->SetNameTags(1);
    auto curveUnderTag = [&] {
        view->RestartDrawing();
        EXPECT_TRUE(WaitDrawn(view));
        const QImage img = view->grabFramebuffer();
        double p[3];
        EXPECT_TRUE(kx_EvalPoint(Obj("d"), p));
        const QPoint at = Projected(view, img, p);
        return CountColour(img, QRect(at.x() + 1, at.y() + 1, 6, 11), Palette(10));
    };
    EXPECT_GT(curveUnderTag(), 0) << "the curve k leaves d under its tag";
    app->m_settings.transparentNametags = false;
    EXPECT_EQ(curveUnderTag(), 0);
}

// A TrimSurf shows its u and v marks only while its base surface is shown;
// on a hidden base it keeps its normal arrow alone.
TEST_F(WirePassesTest, TrimSurfOnAHiddenBaseShowsOnlyItsNormalArrow) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            text += QStringLiteral("AbsPoint g%1%2 12 1 / %3 %4 0 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(2 * i)
                        .arg(2 * j)
                        .toLatin1();
    text += "BSurf bs 11 3 4x2 4x2 0 / 3 3 4\n    { g00 g01 g02 g03\n      g10 g11 g12 g13\n"
            "      g20 g21 g22 g23\n      g30 g31 g32 g33 } ;\n"
            "AbsMagnet m1 1 1 / bs 0.1 0.1 ;\nAbsMagnet m2 1 1 / bs 0.9 0.1 ;\n"
            "AbsMagnet m3 1 1 / bs 0.9 0.9 ;\nAbsMagnet m4 1 1 / bs 0.1 0.9 ;\n"
            "LineSnake e1 1 1 8x1 / * m1 m2 ;\nLineSnake e2 1 1 8x1 / * m2 m3 ;\n"
            "LineSnake e3 1 1 8x1 / * m3 m4 ;\nLineSnake e4 1 1 8x1 / * m4 m1 ;\n"
            "TrimSurf t 13 3 8x1 8x1 0 / 1 300 bs { e1 e2 e3 e4 } ;\nEndModel;\n";
    CWireView *view = Open("[Display]\nWireframeAxes=no\nOrientationMarks=2\n", text);
    ASSERT_NE(view, nullptr);
    kx_OBJ t = Obj("t");
    ASSERT_NE(t, nullptr);
    struct Case {
        int baseVis;
        std::array<int, 3> added; // texts, circles, lines
    } cases[] = {{3, {2, 1, 2 * 2 + 1 + 2}}, {0, {0, 0, 1 + 2}}};
    for (const Case &c : cases) {
        ASSERT_EQ(kx_SetObjectVis(Obj("bs"), c.baseVis), 0);
        doc->ClearSelection();
        view->RedrawNow();
        const std::array<int, 3> plain = view->PostDrawCounts();
        doc->AppendToSelection(t);
        view->RedrawNow();
        const std::array<int, 3> now = view->PostDrawCounts();
        EXPECT_EQ((std::array<int, 3>{now[0] - plain[0], now[1] - plain[1], now[2] - plain[2]}), c.added)
            << "base visibility " << c.baseVis;
    }
}

// A solid is tagged under its own bit only, and once.
TEST_F(WirePassesTest, SolidsAreTaggedUnderTheirOwnBit) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    SDAI ints{0, nullptr};
    for (int32_t v : {3, 1, 3, 1, 3, 1, 0})
        kx_AppendToSDAI(&ints, v);
    SDARS sups{0, 0, 0, nullptr};
    for (kx_OBJ s :
         {kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, kx_DEFAULTOBJECT, Obj("a"), Obj("d")})
        kx_AppendSuppToSDARS(&sups, s);
    SDAS strs{0, nullptr};
    kx_OBJ box = kx_ObjectConstruct(doc->Model(), "box", kx_GetTypeNo("BlockSolid"), 5, 1, 0, 0.0, nullptr, 0,
                                    &ints, &sups, &strs, nullptr);
    ASSERT_NE(box, nullptr);
    kx_SetObjectFormatted(box, 1);
    struct Case {
        int bits;
        int boxTags;
    } cases[] = {{8, 1}, {0x7f & ~8, 0}};
    for (const Case &c : cases) {
        view->SetNameTags(c.bits);
        ASSERT_TRUE(WaitDrawn(view));
        EXPECT_EQ(view->TagTexts().count(QStringLiteral("box")), c.boxTags) << c.bits;
        EXPECT_EQ(view->TagTexts().size() > c.boxTags, c.bits != 8) << c.bits;
    }
}

TEST_F(WirePassesTest, ProfilesOfALineSeenEndOnAndRangesFromZero) {
    QByteArray text = kCircleModel;
    text.replace("EndModel;",
                 "AbsPoint z0 12 1 / 1 1 -1 ;\nAbsPoint z1 12 1 / 1 1 1 ;\nLine ln 10 1 8x1 / * z0 z1 ;\n"
                 "EndModel;");
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    LookDownZ(view);
    const int n = 40;
    kx::ScopedArray table, breaks, codes;
    kx_Redim(&table, 2, -1, n + 1, 0, 3);
    double mn = 0, mx = 0;
    // A line seen end on stands still on the screen: the curvature's
    // denominator is held at its floor and every value is 0.
    kx_OBJ line[2] = {Obj("ln"), nullptr};
    ASSERT_EQ(view->ComputeProfile(line, 0, n, &table, &mn, &mx, &breaks, &codes), 1);
    for (int j = 0; j <= n; ++j)
        EXPECT_EQ(kx::A2(&table, j, 3), 0.0) << j;
    // Values all positive: the range still starts at 0.
    kx_OBJ circ[2] = {Obj("circ"), nullptr};
    ASSERT_EQ(view->ComputeProfile(circ, 1, n, &table, &mn, &mx, &breaks, &codes), 1);
    EXPECT_EQ(mn, 0);
    EXPECT_NEAR(mx, 4 * M_PI, 1e-3);
    // The clearance of the circle to the line through (1, 1) along z: each
    // point's distance from (1, 1) in the plane, 2 - sqrt(2) at its
    // nearest.
    kx_OBJ pair[2] = {Obj("circ"), Obj("ln")};
    ASSERT_EQ(view->ComputeProfile(pair, 5, n, &table, &mn, &mx, &breaks, &codes), 1);
    double nearest = 1e300;
    for (int j = 0; j <= n; ++j) {
        double p[3];
        ASSERT_TRUE(kx_CurvePt(Obj("circ"), double(j) / n, p));
        EXPECT_NEAR(std::fabs(kx::A2(&table, j, 3)), std::hypot(p[0] - 1, p[1] - 1), 1e-6) << j;
        nearest = std::min(nearest, std::fabs(kx::A2(&table, j, 3)));
    }
    EXPECT_NEAR(nearest, 2 - std::sqrt(2.0), 0.05);
}

// View/Symmetry Images (menu, toolbar button and F5) is offered only while the
// model's symmetry asks for a mirror image or a rotation axis; it is checked
// while the view shows the images, and the images appear and leave with it.
TEST_F(WirePassesTest, SymmetryImagesCommandFollowsTheModelsSymmetry) {
    // The main toolbar with the buttons of symmetry images and the grid.
    CWireView *view = Open("[Display]\nWireframeAxes=no\nWireframeSymmetry=no\n"
                           "[Standard_Toolbar_DefaultButtons]\nEntries=20,21\n",
                           SmallModelText());
    ASSERT_NE(view, nullptr);
    LookDownZ(view);
    view->Cam().radius = 40; // the whole model and its images in the picture
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    std::vector<QAction *> actions; // the menu entry and the toolbar button
    for (QAction *a : frame->findChildren<QAction *>())
        if (a->data().toInt() == 32912) actions.push_back(a);
    ASSERT_EQ(actions.size(), 2u);
    frame->UpdateCommandUINow();
    for (QAction *a : actions)
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // Without symmetry F5 is refused with a beep and changes nothing.
    const int beeps = view->BeepCount();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(view->BeepCount(), beeps + 1);
    EXPECT_EQ(view->m_symmetryImages, 0);
    EXPECT_TRUE(view->IsComplete());

    // Mirrored in y: the point c at (10, 4, 0) gets its image at (10, -4, 0).
    ASSERT_EQ(kx_SetModelSymmetry(doc->Model(), 1, 0, 1, 0, 0, 0), 0);
    const double image[3] = {10, -4, 0};
    auto imageShown = [&] {
        const QImage img = view->grabFramebuffer();
        const QPoint at = Projected(view, img, image);
        return CountColour(img, QRect(at.x() - 2, at.y() - 2, 5, 5), Palette(12)) > 0;
    };
    frame->UpdateCommandUINow();
    for (QAction *a : actions) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
    }
    EXPECT_FALSE(imageShown());
    actions[0]->trigger();
    EXPECT_EQ(view->m_symmetryImages, 1);
    ASSERT_TRUE(WaitDrawn(view));
    view->grabFramebuffer().save(Path(QStringLiteral("symmetry_images.png")));
    EXPECT_TRUE(imageShown());
    frame->UpdateCommandUINow();
    for (QAction *a : actions)
        EXPECT_TRUE(a->isChecked()) << a->text().toStdString();
    // F5 takes them away again; the button then brings them back.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F5);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->m_symmetryImages, 0);
    EXPECT_FALSE(imageShown());
    actions[1]->trigger();
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_TRUE(imageShown());
    EXPECT_EQ(view->BeepCount(), beeps + 1);
}

// An edit of the model text that leaves objects in error brings the Errors
// view up with the new model, as opening such a file does; the picture is
// drawn without the objects in error.
TEST_F(WirePassesTest, ModelFileEditWithObjectsInErrorShowsTheErrorsView) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    auto errorViews = [&] { return frame->findChildren<CErrorView *>().size(); };
    ASSERT_EQ(errorViews(), 0);
    const int drawn = view->DrawnCount();
    const ModelEditResult r = doc->OnEditModelFile([](ModelTextEdit &e) {
        // Two points placed relative to each other: both in error.
        e.text.replace(QStringLiteral("EndModel;"),
                       QStringLiteral("RelPoint p 1 1 / q 1 0 0 ;\nRelPoint q 1 1 / p 1 0 0 ;\nEndModel;"));
        return true;
    });
    ASSERT_EQ(r, ModelEditResult::Accepted);
    ASSERT_NE(Obj("p"), nullptr);
    EXPECT_NE(kx_GetObjectError(Obj("p")), 0);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(errorViews(), 1);
    EXPECT_FALSE(doc->ShowErrors());
    EXPECT_EQ(view->DrawnCount(), drawn);
    // Once shown, a later change does not bring it up again.
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(errorViews(), 1);
}

// The settings' news (hint 14): the view takes the new background, its
// contrast colour and the cursor set at once; with StatusBarNames on each
// object drawn is named in the status bar.
TEST_F(WirePassesTest, SettingsNewsRepaintsInTheNewColoursAndNamesWhatIsDrawn) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    struct Case {
        float r, g, b;
        QColor background, contrast;
        int light;
    };
    const Case cases[] = {
        {0.8f, 0.2f, 0.2f, QColor(204, 51, 51), QColor(0, 255, 255), 0},
        {0.9f, 0.6f, 0.7f, QColor(229, 153, 178), QColor(0, 0, 0), 1},
        {0.0f, 0.0f, 0.0f, QColor(0, 0, 0), QColor(255, 255, 255), 0},
    };
    for (const Case &c : cases) {
        app->m_settings.backgroundRed = c.r;
        app->m_settings.backgroundGreen = c.g;
        app->m_settings.backgroundBlue = c.b;
        doc->RefreshAllViews(nullptr, HINT_SETTINGS, nullptr);
        ASSERT_TRUE(WaitDrawn(view));
        const QImage img = view->grabFramebuffer();
        EXPECT_EQ(img.pixelColor(2, 2), c.background) << c.r;
        EXPECT_EQ(view->IndexColour(16), c.background) << c.r;
        EXPECT_EQ(view->IndexColour(17), c.contrast) << c.r;
        EXPECT_EQ(view->m_lightBackground, c.light) << c.r;
    }
    // Status bar names: the last object of the model is named last.
    app->m_settings.statusBarNames = true;
    view->RestartDrawing();
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(app->CurrentStatusText(), QStringLiteral("displaying BCurve k"));
}

// While a selection set is dragged the model stays under the drag: Ctrl+Z
// waits (as it does for a single object), and the drag ends as one change
// that Ctrl+Z then takes back.
TEST_F(WirePassesTest, UndoWaitsWhileASelectionSetIsDragged) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n[Settings]\nSSDrag=yes\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    LookDownZ(view);
    view->Cam().radius = 40;
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    {
        // A change before, so that there is something to undo.
        EditTransaction edit(*doc, QStringLiteral("moved d"));
        ASSERT_EQ(kx_SetObjectReal(Obj("d"), 2, 3.0), 0);
        edit.Touch(Obj("d"));
        edit.Commit();
    }
    ASSERT_TRUE(WaitDrawn(view));
    ASSERT_TRUE(doc->CanUndo());
    const kx_OBJ a = Obj("a");
    doc->AppendToSelection(a);
    doc->AppendToSelection(Obj("c"));
    doc->RefreshAllViews(nullptr, HINT_SELECTION, a);
    double pa[3], w[3];
    ASSERT_TRUE(kx_EvalPoint(a, pa));
    ASSERT_TRUE(view->Project(pa, w));
    const QPoint at = ToImage(view, view->grabFramebuffer(), w[0], w[1]);
    // Keys reach the menus' accelerators in the active window.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    view->setFocus();
    auto undoKey = [&] {
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
    };
    auto move = [&](QPoint to) {
        QMouseEvent e(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsSetDragging());
    move(at + QPoint(30, 0));
    undoKey();
    ASSERT_EQ(Obj("a"), a) << "the model was loaded again under the drag";
    EXPECT_TRUE(view->IsSetDragging());
    move(at + QPoint(40, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(40, 0));
    EXPECT_FALSE(view->IsSetDragging());
    double moved[3];
    ASSERT_TRUE(kx_EvalPoint(a, moved));
    EXPECT_GT(std::hypot(moved[0] - pa[0], moved[1] - pa[1]), 1.0);
    ASSERT_TRUE(WaitDrawn(view));
    // Now Ctrl+Z takes the drag back, and only the drag.
    undoKey();
    ASSERT_TRUE(WaitDrawn(view));
    double back[3];
    ASSERT_TRUE(kx_EvalPoint(Obj("a"), back));
    EXPECT_NEAR(back[0], pa[0], 1e-9);
    EXPECT_NEAR(back[1], pa[1], 1e-9);
    double d[3];
    ASSERT_TRUE(kx_EvalPoint(Obj("d"), d));
    EXPECT_NEAR(d[2], 3.0, 1e-9);
}

// Auto Orientation of a single object: with two objects selected no marks
// are drawn; selecting one of them alone shows its marks at once, over the
// picture, without starting a new one.
TEST_F(WirePassesTest, SingleObjectOrientationMarksFollowTheSelectionAtOnce) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\nOrientationMarks=1\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    kx_OBJ k = Obj("k");
    double p0[3];
    ASSERT_TRUE(kx_CurvePt(k, 0.0, p0));
    // The start circle of the curve's marks, radius 6, in its colour (10).
    auto ring = [&] {
        const QImage img = view->grabFramebuffer();
        const QPoint start = Projected(view, img, p0);
        int n = 0;
        for (int a = 0; a < 16; ++a) {
            const double t = a * M_PI / 8;
            n += CountColour(img,
                             QRect(start.x() + int(std::lround(6 * std::cos(t))) - 1,
                                   start.y() + int(std::lround(6 * std::sin(t))) - 1, 3, 3),
                             Palette(10)) > 0;
        }
        return n;
    };
    doc->AppendToSelection(k);
    doc->AppendToSelection(Obj("a"));
    doc->RefreshAllViews(nullptr, HINT_SELECTION, k);
    EXPECT_TRUE(view->IsComplete());
    EXPECT_LE(ring(), 4) << "two selected: no marks";
    doc->ClearSelection();
    doc->AppendToSelection(k);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, k);
    EXPECT_TRUE(view->IsComplete());
    EXPECT_FALSE(app->IdleActive());
    EXPECT_GE(ring(), 12) << "one selected: its marks at once";
    // The same picture drawn from its beginning.
    view->RestartDrawing();
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_GE(ring(), 12);
}

// A 2-D mask wider than high fills the picture's width and stands in the
// middle of its height; M takes it away and brings it back.
TEST_F(WirePassesTest, WideMaskFillsTheWidthCentredInTheHeight) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    // A frame 100 wide and 10 high drawn in colour 5.
    view->m_2DMask.x = {0, 100, 100, 0, 0};
    view->m_2DMask.y = {0, 0, 10, 10, 0};
    view->m_2DMask.pen = {0, 5, 5, 5, 5};
    view->setFocus();
    QTest::keyClick(view, Qt::Key_M);
    ASSERT_EQ(view->m_maskShown, 1);
    ASSERT_TRUE(WaitDrawn(view));
    const QImage img = view->grabFramebuffer();
    const QSize size = view->PictureSize();
    const double scale = size.width() / 100.0;
    const int cy = int(size.height() * 0.5);
    const int bottom = int(-5 * scale + cy + 0.5), top = int(5 * scale + cy + 0.5);
    auto inkAtRow = [&](int wy) {
        const QPoint p = ToImage(view, img, size.width() / 3.0, wy);
        return CountColour(img, QRect(p.x() - 2, p.y() - 1, 5, 3), Palette(5));
    };
    EXPECT_GT(inkAtRow(bottom), 0);
    EXPECT_GT(inkAtRow(top), 0);
    EXPECT_EQ(inkAtRow(cy), 0);
    // The long sides run from one edge of the picture to the other.
    for (const double wx : {2.0, size.width() - 3.0}) {
        const QPoint p = ToImage(view, img, wx, bottom);
        EXPECT_GT(CountColour(img, QRect(p.x(), p.y() - 1, 1, 3), Palette(5)), 0) << wx;
    }
    QTest::keyClick(view, Qt::Key_M);
    EXPECT_EQ(view->m_maskShown, 0);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(CountColour(view->grabFramebuffer(), img.rect(), Palette(5)), 0);
}

// The grid's pane of the status bar follows the picture: "Grid " with the
// spacing while a grid is drawn, empty once G takes the grid away or the
// view turns off its axis.
TEST_F(WirePassesTest, GridPaneFollowsThePicture) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\nWireframeGrid=no\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    auto pane = [&]() -> QString {
        for (QLabel *l : frame->statusBar()->findChildren<QLabel *>())
            if (l->text().startsWith(QLatin1String("Grid "))) return l->text();
        return QString();
    };
    // Along x, orthographic, 7 units high: a spacing of 1.
    view->CameraCommand(Qt::Key_X, Qt::ShiftModifier);
    view->Cam().radius = 7.0 * 42.0 / 24.0;
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(pane(), QString());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_G);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(pane(), QStringLiteral("Grid 1.   "));
    QTest::keyClick(view, Qt::Key_G);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(pane(), QString());
    QTest::keyClick(view, Qt::Key_G);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(pane(), QStringLiteral("Grid 1.   "));
    // Perspective has no grid.
    view->Cam().ortho = 0;
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(pane(), QString());
}

// Grid labels: with more than ten lines across the picture only the lines
// at multiples of ten times the spacing carry a label (with ten or fewer,
// those at multiples of five).
TEST_F(WirePassesTest, GridLabelsMarkEveryTenthLineWhenThereAreMany) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\nWireframeGrid=yes\n", SmallModelText());
    ASSERT_NE(view, nullptr);
    struct Case {
        double height; // model units the picture spans upwards
        double spacing;
    };
    for (const Case c : {Case{3.5, 0.1}, Case{7.0, 1.0}}) {
        view->CameraCommand(Qt::Key_X, Qt::ShiftModifier);
        view->Cam().radius = c.height * 42.0 / 24.0;
        view->RefreshView();
        ASSERT_TRUE(WaitDrawn(view));
        ASSERT_EQ(view->m_gridDrawn, 1);
        ASSERT_DOUBLE_EQ(view->m_gridSpacing, c.spacing);
        // The lines of each direction from the coordinates at the picture's
        // edges: y across (index 1), z up (index 2).
        const QSize size = view->PictureSize();
        const double w00[3] = {0, 0, 0.999}, w10[3] = {double(size.width()), 0, 0.999},
                     w01[3] = {0, double(size.height()), 0.999};
        double c00[3], c10[3], c01[3];
        ASSERT_TRUE(view->Unproject(w00, c00) && view->Unproject(w10, c10) && view->Unproject(w01, c01));
        int byTens = 0, byFives = 0, most = 0;
        for (const auto &[a0, a1] : {std::pair{c00[1], c10[1]}, std::pair{c00[2], c01[2]}}) {
            long i0 = long(a0 / c.spacing), i1 = long(a1 / c.spacing);
            if (i0 > i1) std::swap(i0, i1);
            const long lines = i1 - i0 + 1;
            most = std::max(most, int(lines));
            for (long i = i0; i <= i1; ++i) {
                byTens += (lines > 10 ? i % 10 == 0 : i % 5 == 0);
                byFives += i % 5 == 0;
            }
        }
        EXPECT_EQ(view->PostDrawCounts()[0], byTens) << c.height;
        if (most > 10) EXPECT_NE(byTens, byFives) << "the case tells the two rules apart";
    }
}

// The porcupine stands on its profile object only while the object is shown:
// hidden, or on a layer turned off, the quills go with it and come back with
// it.
TEST_F(WirePassesTest, PorcupineGoesWithItsHiddenObject) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", kCircleModel);
    ASSERT_NE(view, nullptr);
    LookDownZ(view);
    kx_OBJ circ = Obj("circ");
    view->ShowProfile(circ, nullptr, 0);
    ASSERT_NE(view->Frame(), nullptr);
    QCoreApplication::processEvents();
    view->Frame()->OnPorcupine();
    ASSERT_TRUE(WaitDrawn(view));
    auto quills = [&] { return view->PostDrawCounts()[2]; };
    ASSERT_GT(quills(), 50);
    auto change = [&](auto f) {
        EditTransaction edit(*doc, QString());
        f();
        edit.Touch(circ);
        edit.Commit();
        ASSERT_TRUE(WaitDrawn(view));
    };
    const int vis = kx_GetObjectVis(circ);
    change([&] { kx_SetObjectVis(circ, -vis); });
    EXPECT_EQ(quills(), 0) << "hidden";
    change([&] { kx_SetObjectVis(circ, vis); });
    EXPECT_GT(quills(), 50);
    change([&] {
        kx_SetObjectLayer(circ, 7);
        kx_SetLayerState(doc->Model(), 7, 0);
    });
    EXPECT_EQ(quills(), 0) << "on a layer turned off";
}

// Every profile kind against its closed form: a graph's values (a BGraph's
// range also covers its control values), a relabel's values, the clearance
// of a circle of radius 2 about the origin in z = 0 to the plane x = 3 and
// to a flat surface at z = 1 (alone, as a composite and as a triangle
// mesh), the breaks of a curve whose curvature jumps,
// and the table's columns (the screen arc length from sample 0, the
// parameter).
TEST_F(WirePassesTest, ProfileKindsMatchTheirClosedForms) {
    QByteArray text = kCircleModel;
    QByteArray extra = "BGraph g / 2 { 0 1 0 } ;\nBGraph gn / 2 { 0 -2 0 } ;\n"
                       "Relabel rl / 2 { 0 0.2 1 } ;\nXPlane pl 1 1 / 3 ;\n"
                       "AbsPoint k0 12 1 / 0 0 0 ;\nAbsPoint k1 12 1 / 2 0 0 ;\nAbsPoint k2 12 1 / 2 2 0 ;\n"
                       "AbsPoint k3 12 1 / 4 2 0 ;\nBCurve k 10 1 8x2 / * 2\n    { k0 k1 k2 k3 } ;\n"
                       "AbsPoint v2 12 1 / 2 3 0 ;\nBCurve kink 10 1 8x2 / * 1\n    { k0 k1 v2 } ;\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            extra += QStringLiteral("AbsPoint s%1%2 12 1 / %3 %4 1 ;\n")
                         .arg(i)
                         .arg(j)
                         .arg(4 * i - 6)
                         .arg(4 * j - 6)
                         .toLatin1();
    extra += "BSurf fl 11 3 4x2 4x2 0 / 3 3 4\n    {";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            extra += " s" + QByteArray::number(i) + QByteArray::number(j);
    extra += " } ;\nCompSurf cs 1 1 1 / 0 200 -1 { fl } ;\n";
    text.replace("EndModel;", extra + "EndModel;");
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    for (const char *name : {"g", "gn", "rl", "pl", "k", "kink", "fl", "cs"}) {
        ASSERT_NE(Obj(name), nullptr) << name;
        ASSERT_EQ(kx_GetObjectError(Obj(name)), 0) << name;
    }
    // A triangle mesh of the flat surface, 4 x 4 cells.
    {
        SDAI ints{0, nullptr};
        for (int v : {0, 0, 0, 4, 4, 0})
            kx_AppendToSDAI(&ints, v);
        SDARS sups{0, 0, 0, nullptr};
        kx_AppendSuppToSDARS(&sups, Obj("fl"));
        SDAS strs{0, nullptr};
        ASSERT_NE(kx_ObjectConstruct(doc->Model(), "tm", kx_GetTypeNo("SurfTriMesh"), 1, 1, 0, 0.0, nullptr,
                                     0, &ints, &sups, &strs, nullptr),
                  nullptr);
        ASSERT_EQ(kx_ForceValidTable(Obj("tm")), 1);
    }
    LookDownZ(view);
    const int n = 40;
    kx::ScopedArray table, breaks, codes;
    kx_Redim(&table, 2, -1, n + 1, 0, 3);
    double mn = 0, mx = 0;
    struct Case {
        const char *first, *second;
        int kind;
        std::function<double(double t, const double *p)> value;
        double low, high;
        double tol = 1e-6;
    } cases[] = {
        {"g", nullptr, 2, [](double t, const double *) { return 2 * t * (1 - t); }, 0, 1},
        {"gn", nullptr, 2, [](double t, const double *) { return -4 * t * (1 - t); }, -2, 0},
        {"rl", nullptr, 3, [](double t, const double *) { return 0.4 * t + 0.6 * t * t; }, 0, 1},
        // signed by the side of the plane: the circle lies on its negative side
        {"circ", "pl", 5, [](double, const double *p) { return p[0] - 3; }, -5, 0},
        {"circ", "fl", 5, [](double, const double *) { return 1.0; }, 0, 1},
        // the first face record of a composite of that surface: its foot is
        // found only to a few parts in 1e4
        {"circ", "cs", 5, [](double, const double *) { return 1.0; }, 0, 1, 1e-3},
        {"circ", "tm", 5, [](double, const double *) { return 1.0; }, 0, 1, 1e-9},
    };
    for (const Case &c : cases) {
        kx_OBJ pair[2] = {Obj(c.first), c.second ? Obj(c.second) : nullptr};
        ASSERT_EQ(view->ComputeProfile(pair, c.kind, n, &table, &mn, &mx, &breaks, &codes), 1) << c.first;
        for (int j = 0; j <= n; ++j) {
            const double t = double(j) / n;
            double p[3] = {0, 0, 0};
            if (c.kind == 5) ASSERT_TRUE(kx_CurvePt(Obj(c.first), t, p));
            EXPECT_NEAR(kx::A2(&table, j, 3), c.value(t, p), c.tol) << c.first << " " << j;
            EXPECT_DOUBLE_EQ(kx::A2(&table, j, 2), t) << c.first << " " << j;
        }
        EXPECT_NEAR(mn, c.low, c.tol) << c.first;
        EXPECT_NEAR(mx, c.high, c.tol) << c.first;
        if (c.kind <= 3) {
            // Graphs and relabels: the break lists are 0 and 1 only.
            ASSERT_EQ(kx_UBound(&breaks, 1) - kx_LBound(&breaks, 1), 1) << c.first;
            EXPECT_EQ(kx::A1(&breaks, kx_LBound(&breaks, 1)), 0.0);
            EXPECT_EQ(kx::A1(&breaks, kx_UBound(&breaks, 1)), 1.0);
        }
    }
    // Curvature of the curve whose second derivative jumps at t = 0.5: the
    // break stands between 0 and 1 with its code; the arc length column
    // starts at 0 at sample 0, minus the first step before it, and grows.
    kx_OBJ k[2] = {Obj("k"), nullptr};
    ASSERT_EQ(view->ComputeProfile(k, 0, n, &table, &mn, &mx, &breaks, &codes), 1);
    EXPECT_EQ(kx::A2(&table, 0, 2), 0.0);
    EXPECT_LT(kx::A2(&table, -1, 2), 0.0);
    EXPECT_NEAR(-kx::A2(&table, -1, 2),
                std::hypot(kx::A2(&table, 0, 0) - kx::A2(&table, -1, 0),
                           kx::A2(&table, 0, 1) - kx::A2(&table, -1, 1)),
                1e-9);
    for (int j = 1; j <= n + 1; ++j)
        EXPECT_GT(kx::A2(&table, j, 2), kx::A2(&table, j - 1, 2)) << j;
    const int lo = kx_LBound(&breaks, 1), hi = kx_UBound(&breaks, 1);
    ASSERT_EQ(kx_LBound(&codes, 1), lo);
    ASSERT_EQ(kx_UBound(&codes, 1), hi);
    EXPECT_EQ(kx::A1(&breaks, lo), 0.0);
    EXPECT_EQ(kx::A1(&breaks, hi), 1.0);
    EXPECT_EQ(kx::A1(&codes, lo), 0.0);
    EXPECT_EQ(kx::A1(&codes, hi), 0.0);
    std::vector<double> inner;
    for (int i = lo + 1; i < hi; ++i)
        inner.push_back(kx::A1(&breaks, i));
    ASSERT_EQ(inner.size(), size_t(kx_NumCurveBreaks(Obj("k"), 2)));
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_NEAR(inner[0], 0.5, 1e-9);
    // The curvature changes sign across the break (the curve turns left,
    // then right), as the screen sees it.
    EXPECT_LT(kx::A2(&table, n / 4, 3) * kx::A2(&table, 3 * n / 4, 3), 0);

    // Velocity of the two straight legs 2 and 3 long, each run in half the
    // parameter: 4, then 6; the kink is a break of the first derivative.
    kx_OBJ kink[2] = {Obj("kink"), nullptr};
    ASSERT_EQ(view->ComputeProfile(kink, 1, n, &table, &mn, &mx, &breaks, &codes), 1);
    for (int j = 0; j <= n; ++j) {
        if (j == n / 2) continue;
        EXPECT_NEAR(kx::A2(&table, j, 3), j < n / 2 ? 4.0 : 6.0, 1e-6) << j;
    }
    EXPECT_EQ(mn, 0);
    EXPECT_NEAR(mx, 6.0, 1e-6);
    ASSERT_EQ(kx_UBound(&breaks, 1) - kx_LBound(&breaks, 1), 2);
    EXPECT_NEAR(kx::A1(&breaks, kx_LBound(&breaks, 1) + 1), 0.5, 1e-9);
}

// Where the tags of surfaces, contours, planes and frames sit. A surface
// tags the point of its drawn parameter lines nearest to the middle of
// them: with its u lines alone (u at thirds) a point of the line u = 1/3 or
// 2/3 at v = 1/2; with its v lines alone (v at quarters), with both, and
// with neither bit (visibility 0: not drawn, still tagged) the middle of
// the surface. Contours and planes follow the run rule over their polylines in
// chain order: wholly inside, the middle point; partly outside, one tag per
// run of inside points at the middle of the run. A frame is tagged at the
// first point of its picture, and an object of colour 0 in entry 0.
TEST_F(WirePassesTest, NameTagsOfSurfacesContoursPlanesAndFrames) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            text += QStringLiteral("AbsPoint g%1%2 12 1 / %3 %4 0 ;\n")
                        .arg(i)
                        .arg(j)
                        .arg(2 * i)
                        .arg(2 * j)
                        .toLatin1();
    text += "BSurf s 11 3 3x2 4x2 0 / 3 3 4\n    { g00 g01 g02 g03\n      g10 g11 g12 g13\n"
            "      g20 g21 g22 g23\n      g30 g31 g32 g33 } ;\n"
            "XContours xc 9 1 / 1 2 2.0 2.0 { s } ;\nXPlane pl 0 1 / 3 ;\n"
            "RPYFrame fr 14 1 / 0 g11 * 0 0 0 ;\nEndModel;\n";
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", text);
    ASSERT_NE(view, nullptr);
    for (const char *n : {"g00", "s", "xc", "pl", "fr"})
        ASSERT_NE(Obj(n), nullptr) << n;
    // Looking down at the surface from above, slightly turned so that the
    // plane's outline is seen as a quadrilateral.
    Camera &cam = view->Cam();
    cam.lat = 60;
    cam.lon = 30;
    cam.roll = 0;
    cam.ortho = 1;
    cam.target[0] = 3;
    cam.target[1] = 3;
    cam.target[2] = 0;
    cam.radius = 40 * cam.lens / 12;
    // The window position of a model point.
    auto win = [&](const double *p) {
        double w[3];
        EXPECT_TRUE(view->Project(p, w));
        return std::array<double, 2>{w[0], w[1]};
    };
    auto tagsOf = [&](const char *name) {
        std::vector<std::array<int, 3>> out;
        for (const auto &t : view->Tags())
            if (t.text == QLatin1String(name)) out.push_back({t.x, t.y, t.colour});
        return out;
    };
    auto at = [](const std::array<int, 3> &t, std::array<double, 2> w) {
        return t[0] == int(w[0]) && t[1] == int(w[1]);
    };
    auto surfaceAt = [&](double u, double v) {
        const double uv[2] = {u, v};
        double p[3];
        EXPECT_TRUE(kx_SurfacePt(Obj("s"), uv, p));
        return win(p);
    };

    // The surface by the lines it shows.
    view->SetNameTags(4);
    struct SurfaceCase {
        int vis;
        std::vector<std::array<double, 2>> places; // (u, v), any of them
    } surfaces[] = {
        {1, {{1 / 3.0, 0.5}, {2 / 3.0, 0.5}}}, {2, {{0.5, 0.5}}}, {3, {{0.5, 0.5}}}, {0, {{0.5, 0.5}}}};
    for (const SurfaceCase &c : surfaces) {
        ASSERT_EQ(kx_SetObjectVis(Obj("s"), c.vis), 0);
        doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, Obj("s"));
        ASSERT_TRUE(WaitDrawn(view));
        view->ComputeMatrices();
        const auto tags = tagsOf("s");
        ASSERT_EQ(tags.size(), 1u) << c.vis;
        bool placed = false;
        for (const auto &uv : c.places)
            placed = placed || at(tags[0], surfaceAt(uv[0], uv[1]));
        EXPECT_TRUE(placed) << "visibility " << c.vis << ": tag at " << tags[0][0] << "," << tags[0][1];
    }

    // Contours, planes and frames, first wholly inside, then close up on
    // the middle (both contour lines leave the picture at either end) and
    // on the plane's first corner (its far corners leave the picture).
    view->SetNameTags(16 | 32 | 64);
    const QSize size = view->PictureSize();
    const double *corner = kx_GetObjectTableChain(Obj("pl"))->points;
    // The middle between the two contour lines.
    std::array<double, 3> middle{0, 0, 0};
    for (const TableChain *c = kx_GetObjectTableChain(Obj("xc")); c; c = c->next)
        for (int k = 0; k < 3; ++k)
            middle[size_t(k)] += c->points[long(c->rows / 2) * c->columns + k] / 2;
    const struct {
        std::array<double, 3> target;
        double radius;
        int xcTags, plTags; // -1: as the rule gives
    } views[] = {{{3, 3, 0}, 20, 1, 1}, {middle, 1.6, 2, -1}, {{corner[0], corner[1], corner[2]}, 2, -1, 2}};
    for (const auto &v : views) {
        std::copy(v.target.begin(), v.target.end(), cam.target);
        cam.radius = v.radius * cam.lens / 12;
        const bool whole = &v == &views[0];
        view->RestartDrawing();
        ASSERT_TRUE(WaitDrawn(view));
        view->ComputeMatrices();
        for (const char *name : {"xc", "pl"}) {
            // The chain's points in order, and the run rule over them.
            std::vector<std::array<double, 2>> pts;
            for (const TableChain *c = kx_GetObjectTableChain(Obj(name)); c; c = c->next)
                for (int i = 0; c->points && i < c->rows; ++i)
                    pts.push_back(win(c->points + long(i) * c->columns));
            if (std::string(name) == "pl") ASSERT_EQ(pts.size(), 5u);
            ASSERT_GE(pts.size(), 4u) << name;
            std::vector<std::array<double, 2>> expected;
            int start = -1;
            for (int i = 0; i < int(pts.size()); ++i) {
                const bool in =
                    pts[i][0] > 0 && pts[i][0] < size.width() && pts[i][1] > 0 && pts[i][1] < size.height();
                if (in && start < 0) start = i;
                if (start >= 0 && (!in || i == int(pts.size()) - 1)) {
                    expected.push_back(pts[size_t((start + i) / 2)]);
                    start = -1;
                }
            }
            const int count = std::string(name) == "xc" ? v.xcTags : v.plTags;
            if (count >= 0) ASSERT_EQ(int(expected.size()), count) << name << " radius " << v.radius;
            const auto tags = tagsOf(name);
            ASSERT_EQ(tags.size(), expected.size()) << name << " radius " << v.radius;
            for (size_t k = 0; k < tags.size(); ++k)
                EXPECT_TRUE(at(tags[k], expected[k])) << name << " radius " << v.radius << " tag " << k;
        }
        if (whole) {
            const TableChain *c = kx_GetObjectTableChain(Obj("fr"));
            ASSERT_TRUE(c && c->points && c->line);
            const auto tags = tagsOf("fr");
            ASSERT_EQ(tags.size(), 1u);
            EXPECT_TRUE(at(tags[0], win(c->points + long(c->line[0].first - 1) * c->columns)));
            EXPECT_EQ(tags[0][2], 14);
            // The plane's colour 0 stays 0.
            EXPECT_EQ(tagsOf("pl").at(0)[2], 0);
            EXPECT_EQ(tagsOf("xc").at(0)[2], 9);
        }
    }
}

// The normal arrow of a curved surface: a sphere of radius 2 about (3, -2,
// 5) in millimetres times 1000, its axis tilted, seen side-on to the
// normal at the middle of its parameter square (which is a radius there):
// the arrow's line runs out of the sphere's outline along that radius,
// 0.333 of the sphere's size long, and turns inwards with the orientation.
TEST_F(WirePassesTest, NormalArrowOfATiltedSphereRunsAlongItsRadius) {
    const QByteArray text = "Vesmar 1.34 \nUnits: mm g\nBeginModel;\n"
                            "AbsPoint n 1 -1 / 4200 -2000 6600 ;\nAbsPoint e 1 -1 / 4600 -2000 3800 ;\n"
                            "AbsPoint s 1 -1 / 1800 -2000 3400 ;\n"
                            "Arc half 1 -1 16x1 / * 1 n e s ;\nLine ax 1 -1 1x1 / * s n ;\n"
                            "RevSurf ball 11 1 4x2 8x2 0 / * half ax 0 360 ;\nEndModel;\n";
    CWireView *view = Open("[Display]\nWireframeAxes=no\nOrientationMarks=2\n", text);
    ASSERT_NE(view, nullptr);
    kx_OBJ s = Obj("ball");
    const double c[3] = {3000, -2000, 5000}, R = 2000;
    double P[3], n[3];
    const double uv[2] = {0.5, 0.5};
    ASSERT_EQ(kx_SurfaceNormal(s, uv, P, n), 0);
    EXPECT_NEAR(std::hypot(P[0] - c[0], P[1] - c[1], P[2] - c[2]), R, 1e-6 * R);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(std::fabs(n[k]), std::fabs(P[k] - c[k]) / R, 1e-4) << "the normal is a radius";
    // The camera's line of sight across that radius.
    double best = 2;
    for (int lon = 0; lon < 180; ++lon) {
        double eye[3];
        kx_Polar2Cartesian(0, lon, 1.0, eye);
        const double d = std::fabs(eye[0] * n[0] + eye[1] * n[1] + eye[2] * n[2]);
        if (d < best) best = d, view->Cam().lon = lon;
    }
    view->Cam().lat = 0;
    view->Cam().ortho = 1;
    std::copy(c, c + 3, view->Cam().target);
    view->Cam().radius = 8000;
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    const double L = kx_GetObjectSize(s) * 0.333;
    // Pixels of the arrow's colour near points outside the outline along
    // the radius, on either side of the sphere.
    auto shows = [&](double sign) {
        doc->ClearSelection();
        doc->AppendToSelection(s);
        doc->RefreshAllViews(nullptr, HINT_SELECTION, s);
        const QImage img = view->grabFramebuffer();
        int hits = 0;
        for (double f : {0.4, 0.7}) {
            const double q[3] = {c[0] + sign * (R + f * L) * (P[0] - c[0]) / R,
                                 c[1] + sign * (R + f * L) * (P[1] - c[1]) / R,
                                 c[2] + sign * (R + f * L) * (P[2] - c[2]) / R};
            const QPoint at = Projected(view, img, q);
            hits += CountColour(img, QRect(at.x() - 2, at.y() - 2, 5, 5), Palette(11)) > 0;
        }
        return hits;
    };
    // Each orientation: the arrow outside the outline exactly when the
    // normal points outwards; never beyond the far side.
    int outside = 0;
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        ASSERT_EQ(kx_SetObjectInt(s, 4, flag), 0);
        kx_InvalidateObjectAndDependencies(s);
        doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, s);
        ASSERT_TRUE(WaitDrawn(view));
        ASSERT_EQ(kx_SurfaceNormal(s, uv, P, n), 0);
        const bool out = n[0] * (P[0] - c[0]) + n[1] * (P[1] - c[1]) + n[2] * (P[2] - c[2]) > 0;
        outside += out;
        EXPECT_EQ(shows(1), out ? 2 : 0);
        EXPECT_EQ(shows(-1), 0);
    }
    EXPECT_EQ(outside, 1);
}

// The porcupine of a circle seen slanted: on the screen an ellipse of axes
// a and b = a sin 30, whose curvature runs from b / a^2 at the ends of its
// minor axis to a / b^2 at the ends of its major axis. The quills, scale
// 0.8, are 80 pixels long at the major axis and 80 (b / a)^3 = 10 at the
// minor one, each across the curve.
TEST_F(WirePassesTest, PorcupineQuillsOfASlantedCircleFollowItsEllipsesCurvature) {
    CWireView *view = Open("[Display]\nWireframeAxes=no\n", kCircleModel);
    ASSERT_NE(view, nullptr);
    Camera &cam = view->Cam();
    cam.ortho = 1;
    cam.lat = 30;
    cam.lon = 0;
    cam.roll = 0;
    cam.radius = 9;
    for (double &t : cam.target)
        t = 0;
    view->RefreshView();
    ASSERT_TRUE(WaitDrawn(view));
    view->ShowProfile(Obj("circ"), nullptr, 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(WaitDrawn(view));
    view->m_porcupineScale = 0.8;
    view->m_quillCount = 100;
    view->RestartDrawing();
    ASSERT_TRUE(WaitDrawn(view));
    const QImage img = view->grabFramebuffer();
    img.save(Path(QStringLiteral("porcupine_ellipse.png")));
    // Quill pixels in a run from the curve along a unit screen direction.
    auto run = [&](const double *p, double ux, double uy) {
        double w[3];
        EXPECT_TRUE(view->Project(p, w));
        int longest = 0;
        for (int sign : {1, -1}) {
            int last = 0;
            for (int s = 3; s <= 120; ++s) {
                const QPoint q = ToImage(view, img, w[0] + sign * s * ux, w[1] + sign * s * uy);
                if (CountColour(img, QRect(q.x() - 1, q.y() - 1, 3, 3), Palette(7)) > 0) last = s;
            }
            longest = std::max(longest, last);
        }
        return longest;
    };
    // Lat 30, lon 0: model y runs across the screen, model x up it.
    const double major[3] = {0, 2, 0}, minor[3] = {2, 0, 0};
    EXPECT_NEAR(run(major, 1, 0), 80, 2);
    EXPECT_NEAR(run(minor, 0, 1), 10, 2);
}

// The view's answers to the document's news: selection, error, offsets and
// layer-list news leave the picture standing; fast mode turns the copies
// to the window off and back to WFRepaint; settings news takes WFRepaint
// again; a model change starts the picture again; the orientation object
// goes with its object.
TEST_F(WirePassesTest, NewsThatLeavesThePictureAndNewsThatRestartsIt) {
    CWireView *view = Open(QStringLiteral("[Display]\nWireframeAxes=no\nWFRepaint=7\n"), kCircleModel);
    ASSERT_NE(view, nullptr);
    LookDownZ(view);
    EXPECT_EQ(view->BlitInterval(), 7);
    struct Case {
        int hint;
        bool restarts;
        int blitAfter;
    };
    const Case cases[] = {{7, false, 7}, {8, false, 7},  {9, false, 7},  {15, false, 7},
                          {21, false, 0}, {22, false, 7}, {3, true, 7}, {11, true, 7}};
    for (const Case &c : cases) {
        ASSERT_TRUE(WaitDrawn(view));
        doc->RefreshAllViews(nullptr, c.hint, nullptr);
        EXPECT_EQ(view->IsComplete(), !c.restarts) << "hint " << c.hint;
        EXPECT_EQ(view->BlitInterval(), c.blitAfter) << "hint " << c.hint;
    }
    // Fast mode on, then settings news: the interval is WFRepaint again.
    ASSERT_TRUE(WaitDrawn(view));
    doc->RefreshAllViews(nullptr, 21, nullptr);
    doc->RefreshAllViews(nullptr, HINT_SETTINGS, nullptr);
    EXPECT_EQ(view->BlitInterval(), 7);
    // The orientation object leaves with its object, without a restart.
    ASSERT_TRUE(WaitDrawn(view));
    view->SetOrientationObject(Obj("circ"));
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_TRUE(view->OrientationShown());
    doc->RefreshAllViews(nullptr, HINT_OBJECT_DESTROYED, Obj("circ"));
    EXPECT_FALSE(view->OrientationShown());
    EXPECT_TRUE(view->IsComplete());
    // After a reload (undo, redo) no object is the orientation object.
    view->SetOrientationObject(Obj("circ"));
    ASSERT_TRUE(WaitDrawn(view));
    doc->RefreshAllViews(nullptr, HINT_RELOADED, nullptr);
    EXPECT_FALSE(view->OrientationShown());
    EXPECT_FALSE(view->IsComplete());
}
