// Picking, selection and dragging in the wireframe view of the example work
// boat, driven with mouse and key events on a real display (Xvfb): a click
// selects the point under it, overlapping points open the choice, a box
// selects what the kernel's projected tables put inside it, a drag moves a
// station point under the cursor with its dependents following, and the
// release, Undo, Esc, ortho and the keyboard nudge keep the model's history
// and undo ring to one change each.
#include "app/main_frame.h"
#include "document/object_edit.h"
#include "app/window_contents.h"
#include "dialogs/edit_reals_dlg.h"
#include "dialogs/select_object_dlg.h"
#include "document/model_settings.h"
#include "document/program_settings.h"
#include "document/selection_set.h"
#include "document/vzf_doc.h"
#include "views/error_view.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/kxkernel.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

class PickDragTest : public GlFrameFixture {
protected:
    CWireView *Open(const QString &ini = QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n")) {
        return OpenInFrame(ini, QStringLiteral("workboat.vz2"),
                           ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")), {1000, 760}, &frame);
    }
    kx_OBJ O(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    // Client position (y down) of a model point, and its exact window position.
    QPointF Client(CWireView *v, const double *p, double *win = nullptr) {
        double w[3];
        EXPECT_TRUE(v->Project(p, w));
        if (win) std::copy(w, w + 3, win);
        const double s = v->devicePixelRatioF();
        return QPointF(w[0] / s, (v->PictureSize().height() - w[1]) / s);
    }
    QPoint ClientOf(CWireView *v, const char *name) {
        double p[3];
        EXPECT_TRUE(kx_EvalPoint(O(name), p)) << name;
        return Client(v, p).toPoint();
    }
    int HistoryLines() const {
        QFile f(doc->GetHistoryFileName());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : -1;
    }
    QString LastHistoryLine() const {
        QFile f(doc->GetHistoryFileName());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll().trimmed().split('\n').last()).mid(9);
    }
    std::vector<double> Reals(kx_OBJ o) {
        std::vector<double> v(3);
        for (int i = 0; i < 3; ++i)
            kx_GetObjectReal(o, i, &v[size_t(i)]);
        return v;
    }
    // Looking along x, stations 1 and 3 have their points on the same spot.
    bool LookAlongX(CWireView *v) {
        v->Cam().lon = 0;
        v->Cam().lat = 0;
        v->Cam().ortho = 1;
        v->RestartDrawing();
        return WaitDrawn(v);
    }
    void Click(CWireView *v, QPoint p, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(v, Qt::LeftButton, mods, p);
        QCoreApplication::processEvents();
    }

    CMainFrame *frame = nullptr;
};

TEST_F(PickDragTest, ClickSelectsThePointUnderTheCursorAndNamesIt) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    const QPoint at = ClientOf(view, "s2p2");
    Click(view, at);
    ASSERT_EQ(doc->Selection(), HandleList{O("s2p2")});
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("Point selected: AbsPoint  's2p2' at (8.000, 2.375, 1.200)"));
    // A click on a curve away from any point selects the curve.
    int n = 0;
    const s_Array *t = kx_GetCurveTable(O("keel"), &n);
    ASSERT_NE(t, nullptr);
    const double mid[3] = {kx::A3(t, n / 2 + 1, 0, 1), kx::A3(t, n / 2 + 1, 0, 2), kx::A3(t, n / 2 + 1, 0, 3)};
    Click(view, Client(view, mid).toPoint(), Qt::ControlModifier);
    EXPECT_EQ(doc->Selection(), (HandleList{O("s2p2"), O("keel")}));
    EXPECT_TRUE(frame->StatusMessage().startsWith(QStringLiteral("Object selected: BCurve  keel")));
    // Shift deselects; a Shift-click on an unselected object leaves the set as it was.
    Click(view, at, Qt::ShiftModifier);
    EXPECT_EQ(doc->Selection(), HandleList{O("keel")});
    // The selection is drawn highlighted: its point 5 pixels wide instead of 3.
    auto lit = [&](const QImage &img) {
        const double sc = img.width() / double(view->width());
        const QColor bg = img.pixelColor(3, 3);
        int n = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                n += img.pixelColor(int(at.x() * sc) + dx, int(at.y() * sc) + dy) != bg;
        return n;
    };
    const int plain = lit(view->grabFramebuffer());
    Click(view, at);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_GE(lit(view->grabFramebuffer()), plain + 10);
    // Empty space with a plain click clears nothing (ClickToClear is off).
    Click(view, QPoint(5, 5));
    EXPECT_EQ(doc->Selection(), HandleList{O("s2p2")});
}

TEST_F(PickDragTest, OverlappingPointsOpenTheChoiceSortedByName) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(LookAlongX(view));
    const QPoint at = ClientOf(view, "s1p1");
    ASSERT_LE((at - ClientOf(view, "s3p1")).manhattanLength(), 1);
    QStringList lines;
    // The list opens beside the click: its right edge on the click's x, the
    // dialog's top 5 pixels below it, the first time as every later time.
    const QPoint click = view->mapToGlobal(at);
    std::vector<QPoint> listCorners; // (right edge + 1, dialog top) at each opening
    auto corner = [&](CSelectObjectDlg *dlg) {
        const QListWidget *list = dlg->List();
        listCorners.push_back(QPoint(list->mapToGlobal(QPoint(list->width(), 0)).x(), dlg->geometry().top()));
    };
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CSelectObjectDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        corner(dlg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Select Object"));
        for (int i = 0; i < dlg->List()->count(); ++i)
            lines << dlg->List()->item(i)->text();
        dlg->List()->setCurrentRow(int(lines.indexOf(QStringLiteral("AbsPoint s3p1"))));
        dlg->accept();
    });
    Click(view, at);
    // Every candidate is a point (one rank), so the list is sorted by name.
    EXPECT_TRUE(lines.contains(QStringLiteral("AbsPoint s1p1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("AbsPoint s3p1")));
    QStringList sorted = lines;
    sorted.sort();
    EXPECT_EQ(lines, sorted);
    EXPECT_EQ(doc->Selection(), HandleList{O("s3p1")});
    // The choice opens again for the next click, as new: its list filled
    // afresh, and a Cancel chooses nothing (not the line chosen before).
    int opened = 0, listed = 0;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CSelectObjectDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        ++opened;
        corner(dlg);
        listed = dlg->List()->count();
        dlg->reject();
    });
    Click(view, at, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(listed, lines.size());
    EXPECT_EQ(doc->Selection(), HandleList{O("s3p1")});
    // The click is far from the screen's edges: nothing moves the dialog.
    ASSERT_LT(click.x() + 400, view->screen()->availableGeometry().right());
    ASSERT_LT(click.y() + 400, view->screen()->availableGeometry().bottom());
    ASSERT_GT(click.x(), 400);
    const QPoint expected(click.x(), click.y() + 5);
    EXPECT_EQ(listCorners, (std::vector<QPoint>{expected, expected}))
        << PointText(listCorners.at(0)) << " " << PointText(expected);
}

// The model changes while the choice is open (a client of the automation
// server may change it then): a candidate deleted leaves the list with its
// line, and one replaced is chosen as the object of now.
TEST_F(PickDragTest, TheChoiceFollowsTheModelWhileItIsOpen) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(LookAlongX(view));
    const QPoint at = ClientOf(view, "s1p1");
    ASSERT_LE((at - ClientOf(view, "s3p1")).manhattanLength(), 1);
    auto lines = [](CSelectObjectDlg *dlg) {
        QStringList l;
        for (int i = 0; i < dlg->List()->count(); ++i)
            l << dlg->List()->item(i)->text();
        return l;
    };
    bool opened = false;
    QStringList before, after;
    kx_OBJ replacing = nullptr;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CSelectObjectDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        opened = true;
        before = lines(dlg);
        doc->Editor().DeleteObject(O("s3p1"));
        // An edit of s1p1 replaces it by its edited copy.
        ObjectEditor &editor = doc->Editor();
        kx_OBJ edited = O("s1p1");
        if (kx_OBJ copy = editor.MakeWorkingCopy(edited)) {
            kx_SetObjectColor(copy, 9);
            editor.ApplyWorkingCopy(edited, copy, kDefinitionChanged);
            if (edited != O("s3p1")) replacing = edited;
        }
        QCoreApplication::processEvents();
        after = lines(dlg);
        dlg->List()->setCurrentRow(int(after.indexOf(QStringLiteral("AbsPoint s1p1"))));
        dlg->accept();
    });
    Click(view, at);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(before.contains(QStringLiteral("AbsPoint s3p1")));
    ASSERT_EQ(O("s3p1"), nullptr);
    EXPECT_FALSE(after.contains(QStringLiteral("AbsPoint s3p1"))) << after.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(after.size(), before.size() - 1);
    ASSERT_NE(replacing, nullptr);
    ASSERT_EQ(O("s1p1"), replacing);
    EXPECT_EQ(doc->Selection(), HandleList{replacing}) << after.join(QLatin1Char('|')).toStdString();
}

// The choice closes over the view without the main window being drawn
// again: the X server keeps the window's contents while the dialog covers
// them, so no expose reaches it (each one composes the whole window with
// its OpenGL views), and the screen shows the view as before the click.
TEST_F(PickDragTest, TheChoiceClosesWithoutTheMainWindowDrawnAgain) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(LookAlongX(view));
    if (!DisplayKeepsWindowContents()) GTEST_SKIP() << "this display keeps no window contents";
    struct ExposeCount : QObject {
        int n = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            n += e->type() == QEvent::Expose;
            return false;
        }
    } exposes;
    ASSERT_NE(frame->windowHandle(), nullptr);
    const QRect area = frame->geometry();
    auto onScreen = [&] {
        return frame->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    // The screen shows the finished picture before the click: the view's
    // part of the window is what the view holds.
    const QRect viewArea(view->mapTo(frame, QPoint(0, 0)), view->size());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return onScreen().copy(viewArea).convertToFormat(QImage::Format_RGB32) ==
                   view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        },
        30000));
    const QImage before = onScreen();
    frame->windowHandle()->installEventFilter(&exposes);
    QRect shown;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CSelectObjectDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg, 120000));
        QTest::qWait(50);
        shown = dlg->frameGeometry();
        dlg->reject();
    });
    Click(view, ClientOf(view, "s1p1"));
    // A window of the test's own, shown off the frame once the choice has
    // closed: the server sends its expose after any that the closing
    // brought the frame, so once it is exposed those have come in.
    QWidget marker;
    const QRect screen = frame->screen()->geometry();
    marker.setGeometry(screen.right() - 20, screen.bottom() - 20, 10, 10);
    ASSERT_FALSE(marker.geometry().intersects(area));
    marker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&marker, 30000));
    frame->windowHandle()->removeEventFilter(&exposes);
    EXPECT_TRUE(doc->Selection().empty());
    EXPECT_EQ(exposes.n, 0);
    const QImage after = onScreen();
    // The part of the view the choice covered (the frame's title and status
    // bar show the activation and the camera's angles as they change).
    const QRect covered =
        shown.intersected(QRect(view->mapToGlobal(QPoint(0, 0)), view->size())).translated(-area.topLeft());
    ASSERT_FALSE(covered.isEmpty());
    EXPECT_EQ(after.copy(covered), before.copy(covered)) << "the view under the closed choice differs";
}

TEST_F(PickDragTest, BoxSelectsWhatLiesInsideIt) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    // Contours and planes are left out of the filters, so the kernel's
    // point, curve and surface tables decide what lies inside.
    doc->SetCurrentFilterWord(doc->CurrentFilterWord() & ~uint32_t(FILTER_CONTOURS | FILTER_PLANES));
    // The box around the stern station and its points, with a margin.
    QRect around;
    for (const char *name : {"s0p0", "s0p1", "s0p2", "s0p3"})
        around |= QRect(ClientOf(view, name), QSize(1, 1));
    int stn = 0;
    const s_Array *st = kx_GetCurveTable(O("st0"), &stn);
    ASSERT_NE(st, nullptr);
    for (int i = 0; i <= stn; ++i) {
        const double q[3] = {kx::A3(st, i, 0, 1), kx::A3(st, i, 0, 2), kx::A3(st, i, 0, 3)};
        around |= QRect(Client(view, q).toPoint(), QSize(1, 1));
    }
    const QRect box = around.adjusted(-12, -12, 12, 12);
    auto inside = [&](kx_OBJ o, int margin) {
        std::vector<std::array<double, 3>> pts;
        const int cls = kx_GetTypeClass(kx_GetObjectType(o));
        int n = 0, nu = 0, nv = 0;
        if (cls == KX_CLASS_POINT) {
            double p[3];
            if (!kx_EvalPoint(o, p)) return false;
            pts.push_back({p[0], p[1], p[2]});
        } else if (cls == KX_CLASS_CURVE) {
            const s_Array *t = kx_GetCurveTable(o, &n);
            if (!t) return false;
            for (int i = 0; i <= n; ++i)
                pts.push_back({kx::A3(t, i, 0, 1), kx::A3(t, i, 0, 2), kx::A3(t, i, 0, 3)});
        } else if (cls == KX_CLASS_SURFACE) {
            const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
            if (!t) return false;
            for (int i = 0; i <= nu; ++i)
                for (int j = 0; j <= nv; ++j)
                    pts.push_back({kx::A3(t, i, j, 1), kx::A3(t, i, j, 2), kx::A3(t, i, j, 3)});
        } else {
            return false;
        }
        const QRect r = box.adjusted(-margin, -margin, margin, margin);
        for (const auto &p : pts)
            if (!r.contains(Client(view, p.data()).toPoint())) return false;
        return true;
    };
    QTest::mousePress(view, Qt::LeftButton, {}, box.topLeft());
    QTest::mouseMove(view, box.center());
    QTest::mouseMove(view, box.bottomRight());
    EXPECT_TRUE(view->IsWindowSelecting());
    // The rubber band is drawn over the picture in the contrast colour.
    const QImage band = view->grabFramebuffer();
    const double s = band.width() / double(view->width());
    EXPECT_EQ(band.pixelColor(int(box.center().x() * s), int(box.top() * s)), view->IndexColour(17));
    QTest::mouseRelease(view, Qt::LeftButton, {}, box.bottomRight());
    EXPECT_FALSE(view->IsWindowSelecting());
    const HandleList selected = doc->Selection();
    ASSERT_FALSE(selected.empty());
    for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o)) {
        if (!kx_GetObjectFormatted(o) || !doc->PassesFilters(o, 1)) continue;
        const bool isSelected = std::find(selected.begin(), selected.end(), o) != selected.end();
        const char *name = kx_GetObjectName(o);
        if (inside(o, -2)) {
            EXPECT_TRUE(isSelected) << name;
        }
        if (!inside(o, 2)) {
            EXPECT_FALSE(isSelected) << name;
        }
    }
    // The station points and the station curve of the stern are inside.
    for (const char *name : {"s0p0", "s0p1", "s0p2", "s0p3", "st0"})
        EXPECT_NE(std::find(selected.begin(), selected.end(), O(name)), selected.end()) << name;
    // A box of 6 pixels or less selects nothing.
    doc->ClearSelection();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(view, QPoint(10, 11));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(10, 11));
    EXPECT_TRUE(doc->Selection().empty());
}

// Twelve points in a row and four curves above them, each curve through
// three hidden points: nothing overlaps on screen.
QByteArray SeparatedModel() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    for (int i = 0; i < 12; ++i)
        t += "AbsPoint a" + QByteArray::number(i) + " 9 1 / " + QByteArray::number(i * 2) + " 0 0 ;\n";
    for (int j = 0; j < 4; ++j) {
        QByteArray names;
        for (int k = 0; k < 3; ++k) {
            const QByteArray n = "h" + QByteArray::number(j) + "_" + QByteArray::number(k);
            t += "AbsPoint " + n + " 12 1 / " + QByteArray::number(j * 6 + k * 2) + " " +
                 QByteArray::number(6 + 2 * (k == 1)) + " 0 ;\n";
            names += " " + n;
        }
        t += "BCurve c" + QByteArray::number(j) + " 10 1 8x2 / * 2 {" + names + " } ;\n";
    }
    return t + "EndModel;\n";
}

// A selection change draws over the picture only the objects whose
// highlight changed, or the whole picture again when they are many; either
// way the view shows what a whole redraw of the same selection shows, and
// the screen forms of the picks stay ready.
TEST_F(PickDragTest, SelectionChangesShowWhatAWholeRedrawShows) {
    CWireView *view =
        OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"),
                    QStringLiteral("separated.vz2"), SeparatedModel(), {900, 700}, &frame);
    ASSERT_NE(view, nullptr);
    view->Cam().lat = 30;
    view->Cam().lon = 25;
    view->ZoomAllModel();
    view->RestartDrawing();
    ASSERT_TRUE(WaitDrawn(view));
    ASSERT_EQ(view->DrawnCount(), 28);
    auto grab = [&] {
        QCoreApplication::processEvents();
        return view->grabFramebuffer();
    };
    view->RedrawNow();
    const QImage none = grab();
    ASSERT_TRUE(view->CapturePickForms());
    auto select = [&](std::initializer_list<const char *> names) {
        doc->ClearSelection();
        for (const char *n : names)
            doc->AppendToSelection(O(n));
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    };
    // Few changes (drawn over the picture), then many (the whole picture).
    const std::vector<std::vector<const char *>> steps = {
        {"a3"},
        {"a3", "c1"},
        {"a5", "c1"},
        {"a5"},
        {},
        {"a0", "a1", "a2", "a4", "a6", "a7", "a8", "c0", "c2"},
        {"a0", "a1", "a2", "a4", "a6", "a7", "a8", "c0", "c2", "a9"},
        {"a11"}};
    for (size_t k = 0; k < steps.size(); ++k) {
        doc->ClearSelection();
        for (const char *n : steps[k])
            doc->AppendToSelection(O(n));
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
        EXPECT_TRUE(view->IsComplete()) << k << ": no restart of the picture";
        EXPECT_TRUE(view->PickFormsReady()) << k;
        const QImage changed = grab();
        view->RedrawNow();
        const QImage whole = grab();
        ASSERT_FALSE(whole.isNull());
        EXPECT_TRUE(changed == whole) << "step " << k;
        EXPECT_EQ(changed == none, steps[k].empty()) << "step " << k;
        view->CapturePickForms();
    }
    select({});
    // A window over the whole view selects every shown object, drawn as a
    // whole redraw draws them, and a click still picks from the kept forms.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
    QTest::mouseMove(view, QPoint(view->width() - 4, view->height() - 4));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() - 4, view->height() - 4));
    EXPECT_EQ(doc->Selection().size(), 28u);
    EXPECT_TRUE(view->PickFormsReady());
    const QImage all = grab();
    view->RedrawNow();
    EXPECT_TRUE(all == grab());
    EXPECT_FALSE(all == none);
}

TEST_F(PickDragTest, DragMovesAStationPointUnderTheCursorAsOneChange) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    const QPoint at = ClientOf(view, "s2p2");
    Click(view, at);
    ASSERT_EQ(doc->Selection(), HandleList{O("s2p2")});
    kx_OBJ hull = O("hull");
    int nu = 0, nv = 0;
    const s_Array *table = kx_GetSurfaceTable(hull, &nu, &nv);
    ASSERT_NE(table, nullptr);
    const double hullBefore = kx::A3(table, nu / 2, nv / 2, 2);
    const int lines = HistoryLines();

    QTest::mousePress(view, Qt::LeftButton, {}, at);
    EXPECT_TRUE(view->IsDragging());
    const QPoint to = at + QPoint(23, -17);
    QTest::mouseMove(view, at + QPoint(8, -3));
    QTest::mouseMove(view, at + QPoint(15, -9));
    QTest::mouseMove(view, to);
    ASSERT_TRUE(view->IsDragging());
    // The dependents followed at once: the hull is evaluated again.
    table = kx_GetSurfaceTable(hull, &nu, &nv);
    ASSERT_NE(table, nullptr);
    EXPECT_NE(kx::A3(table, nu / 2, nv / 2, 2), hullBefore);
    // The crosshair is drawn through the dragged point.
    const QImage img = view->grabFramebuffer();
    const double s = img.width() / double(view->width());
    bool line = false;
    for (int dx = -2; dx <= 2; ++dx)
        line = line || img.pixelColor(int(to.x() * s) + dx, 3) == view->IndexColour(17);
    EXPECT_TRUE(line) << "crosshair through the dragged point";
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    EXPECT_FALSE(view->IsDragging());

    double p[3], w[3];
    ASSERT_TRUE(kx_EvalPoint(O("s2p2"), p));
    const QPointF landed = Client(view, p, w);
    EXPECT_NEAR(landed.x(), to.x(), 1.0);
    EXPECT_NEAR(landed.y(), to.y(), 1.0);
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_TRUE(LastHistoryLine().startsWith(QStringLiteral("AbsPoint s2p2 was dragged to X = ")))
        << LastHistoryLine().toStdString();
    // Snaps are on by default: the reals are multiples of 0.01.
    for (double r : Reals(O("s2p2")))
        EXPECT_NEAR(r * 100, std::round(r * 100), 1e-6);
    // One undo image for the whole drag: one Undo gives back the exact reals.
    doc->OnEditUndo();
    EXPECT_EQ(Reals(O("s2p2")), (std::vector<double>{8.0, 2.375, 1.2}));
}

TEST_F(PickDragTest, EscapeRestoresExactRealsAndOrthoKeepsOneAxis) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    const QPoint at = ClientOf(view, "s3p1");
    Click(view, at);
    const int lines = HistoryLines();
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    QTest::mouseMove(view, at + QPoint(30, 12));
    ASSERT_NE(Reals(O("s3p1")), (std::vector<double>{12.0, 1.44, 0.15}));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_EQ(Reals(O("s3p1")), (std::vector<double>{12.0, 1.44, 0.15}));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(30, 12));
    EXPECT_EQ(HistoryLines(), lines);

    // Ortho: a move of 30 across and 29 down drags across only (a tie
    // stays horizontal as well).
    view->m_ortho = 1;
    view->m_snaps.on = {0, 0, 0, 0, 0, 0};
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    QTest::mouseMove(view, at + QPoint(30, 29));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(30, 29));
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(O("s3p1"), p));
    const QPointF landed = Client(view, p);
    EXPECT_NEAR(landed.x(), at.x() + 30, 1.0);
    EXPECT_NEAR(landed.y(), at.y(), 1.0);
}

TEST_F(PickDragTest, CtrlNudgesFormOneChangeAndLockedPointsStay) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    Click(view, ClientOf(view, "s4p2"));
    const int lines = HistoryLines();
    const std::vector<double> before = Reals(O("s4p2"));
    const auto snaps = view->m_snaps.on;
    // Ctrl stays down over the three steps; the arrows go down and up.
    auto key = [&](QEvent::Type type, int k, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, k, mods);
        QApplication::sendEvent(view, &e);
    };
    key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    for (int k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Up}) {
        key(QEvent::KeyPress, k, Qt::ControlModifier);
        key(QEvent::KeyRelease, k, Qt::ControlModifier);
    }
    EXPECT_EQ(view->NudgedObject(), O("s4p2"));
    EXPECT_NE(Reals(O("s4p2")), before);
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(view->NudgedObject(), nullptr);
    EXPECT_NE(Reals(O("s4p2")), before);
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_TRUE(LastHistoryLine().startsWith(QStringLiteral("AbsPoint s4p2 was dragged to X = ")));
    EXPECT_EQ(view->m_snaps.on, snaps);
    doc->OnEditUndo();
    EXPECT_EQ(Reals(O("s4p2")), before);
    // A locked point is neither nudged nor dragged.
    Click(view, ClientOf(view, "s4p2"));
    kx_SetObjectLocked(O("s4p2"), 1);
    const std::vector<double> locked = Reals(O("s4p2"));
    key(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(view->NudgedObject(), nullptr);
    const QPoint at = ClientOf(view, "s4p2");
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    EXPECT_FALSE(view->IsDragging());
    QTest::mouseMove(view, at + QPoint(20, 20));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(20, 20));
    EXPECT_EQ(Reals(O("s4p2")), locked);
}

// While Ctrl holds a nudge open, Edit/Model File and Undo are greyed and
// the model file command does nothing: a reload would drop the nudge.
// Both come back when Ctrl is released and the nudge is one change.
TEST_F(PickDragTest, ReloadingCommandsWaitForANudgeToEnd) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    // A first change, so that Undo has an older image to go back to.
    Click(view, ClientOf(view, "s4p2"));
    auto key = [&](QEvent::Type type, int k, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, k, mods);
        QApplication::sendEvent(view, &e);
    };
    auto nudge = [&] {
        key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        key(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
        key(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier);
    };
    nudge();
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    auto item = [&](int command) -> QAction * {
        QAction *found = nullptr;
        for (QAction *m : frame->menuBar()->actions())
            if (m->menu()) {
                emit m->menu()->aboutToShow();
                for (QAction *a : m->menu()->actions())
                    if (a->data().toInt() == command) found = a;
            }
        return found;
    };
    constexpr int kModelFile = 32975, kUndo = 57643;
    ASSERT_NE(item(kModelFile), nullptr);
    ASSERT_NE(item(kUndo), nullptr);
    EXPECT_TRUE(item(kModelFile)->isEnabled());
    EXPECT_TRUE(item(kUndo)->isEnabled());

    nudge();
    ASSERT_EQ(view->NudgedObject(), O("s4p2"));
    const std::vector<double> nudged = Reals(O("s4p2"));
    EXPECT_FALSE(item(kModelFile)->isEnabled());
    EXPECT_FALSE(item(kUndo)->isEnabled());
    // The command itself refuses too: no editor window opens.
    bool editorOpened = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget *dlg = QApplication::activeModalWidget()) {
            editorOpened = true;
            QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
        }
    });
    answer.start(10);
    frame->RunMenuCommand(kModelFile);
    answer.stop();
    EXPECT_FALSE(editorOpened);
    EXPECT_EQ(view->NudgedObject(), O("s4p2"));
    EXPECT_EQ(Reals(O("s4p2")), nudged);
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(view->NudgedObject(), nullptr);
    EXPECT_EQ(Reals(O("s4p2")), nudged);
    EXPECT_TRUE(item(kModelFile)->isEnabled());
    EXPECT_TRUE(item(kUndo)->isEnabled());
}

// One nudge ends with one prompt for its values: a Ctrl release that
// reaches the view while the prompt is open (the user pressed Ctrl inside
// it) does not end the nudge a second time, so there is one undo image and
// one history line, and the line names the values.
TEST_F(PickDragTest, OneNudgeAsksOnceWhateverCtrlDoesInThePrompt) {
    CWireView *view = Open(QStringLiteral("[Settings]\nPromptAfterDrag=yes\n[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(view, nullptr);
    Click(view, ClientOf(view, "s4p2"));
    const int lines = HistoryLines();
    auto images = [&] {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    };
    const int imagesBefore = images();
    // Each prompt is answered with Return; a second prompt would open
    // inside the first one's handler, so a second timer looks for it.
    int prompts = 0;
    QTimer first, second;
    auto watch = [&] {
        auto *dlg = qobject_cast<CEditRealsDlg *>(QApplication::activeModalWidget());
        if (!dlg || dlg->property("seen").toBool()) return;
        dlg->setProperty("seen", true);
        ++prompts;
        if (prompts == 1) {
            QTest::keyPress(dlg, Qt::Key_Control, Qt::ControlModifier);
            QTest::keyRelease(view, Qt::Key_Control, Qt::NoModifier);
        }
        QTest::keyClick(dlg, Qt::Key_Return);
    };
    for (QTimer *t : {&first, &second}) {
        QObject::connect(t, &QTimer::timeout, watch);
        t->start(10);
    }
    view->setFocus();
    // Keys pressed with Ctrl held down (a click of QTest would release Ctrl
    // after each key); the presses go through the shortcuts as typed keys do.
    auto release = [&](int k, Qt::KeyboardModifiers mods) {
        QKeyEvent e(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(view, &e);
    };
    QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(view, Qt::Key_Right, Qt::ControlModifier);
    release(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(view->NudgedObject(), O("s4p2"));
    // Z with Ctrl still held is no Undo while the nudge runs: the nudge
    // goes on, nothing asks.
    const std::vector<double> nudged = Reals(O("s4p2"));
    QTest::keyPress(view, Qt::Key_Z, Qt::ControlModifier);
    release(Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(view->NudgedObject(), O("s4p2"));
    EXPECT_EQ(Reals(O("s4p2")), nudged);
    QTest::keyRelease(view, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::processEvents();
    first.stop();
    second.stop();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(view->NudgedObject(), nullptr);
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_TRUE(LastHistoryLine().startsWith(QStringLiteral("AbsPoint s4p2 was dragged to X = ")))
        << LastHistoryLine().toStdString();
    EXPECT_EQ(images(), imagesBefore + 1);
}

// The nudged object deleted while Ctrl is still down (a command, a
// script): the nudge ends without asking about an object that is gone and
// records nothing of it; releasing Ctrl then does nothing.
TEST_F(PickDragTest, DeletingTheNudgedObjectEndsTheNudgeQuietly) {
    QByteArray text = ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    text.replace("EndModel;", "AbsPoint free 12 1 / 1 1 1 ;\nEndModel;");
    CWireView *view = OpenInFrame(
        QStringLiteral(
            "[Settings]\nPromptAfterDrag=yes\nConfirmSingleDelete=no\n[Display]\nWireframeAxes=no\n"),
        QStringLiteral("free.vz2"), text, {1000, 760}, &frame);
    ASSERT_NE(view, nullptr);
    doc->ClearSelection();
    doc->SelectObject(O("free"), 1);
    int prompts = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *dlg = qobject_cast<CEditRealsDlg *>(QApplication::activeModalWidget())) {
            ++prompts;
            dlg->reject();
        }
    });
    answer.start(10);
    auto key = [&](QEvent::Type type, int k, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, k, mods);
        QApplication::sendEvent(view, &e);
    };
    key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    key(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    key(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(view->NudgedObject(), O("free"));
    const int lines = HistoryLines();
    frame->RunMenuCommand(32934);
    ASSERT_EQ(O("free"), nullptr);
    EXPECT_EQ(view->NudgedObject(), nullptr);
    EXPECT_FALSE(doc->Nudging());
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::processEvents();
    answer.stop();
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(HistoryLines(), lines + 1) << LastHistoryLine().toStdString();
    EXPECT_FALSE(LastHistoryLine().contains(QLatin1String("was dragged")));
}

// A modal edit while a nudge runs keeps the nudge and first finishes every
// picture the program is drawing, the other model's window's too, so the
// dialog opens over whole pictures.
TEST_F(PickDragTest, EditDuringANudgeFinishesEveryPictureFirst) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    CVzfDoc *first = doc;
    QMdiSubWindow *firstFrame = frame->MdiArea()->activeSubWindow();
    const QString second = Path(QStringLiteral("second.vz2"));
    ASSERT_TRUE(WriteAll(second, ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"))));
    CVzfDoc *other = app->OpenDocumentFile(second);
    ASSERT_NE(other, nullptr);
    CWireView *otherView = frame->ActiveWireView();
    ASSERT_NE(otherView, view);
    ASSERT_TRUE(WaitDrawn(otherView));
    ASSERT_TRUE(WaitDrawn(view));
    // The other window draws its picture again (View/Force Redraw) and is
    // not done when the first model's point is nudged.
    frame->RunMenuCommand(32999);
    ASSERT_FALSE(otherView->IsComplete());
    frame->MdiArea()->setActiveSubWindow(firstFrame);
    doc = first;
    first->ClearSelection();
    first->SelectObject(O("s4p2"), 1);
    auto key = [&](QEvent::Type type, int k, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, k, mods);
        QApplication::sendEvent(view, &e);
    };
    key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    key(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    key(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(view->NudgedObject(), O("s4p2"));
    const std::vector<double> nudged = Reals(O("s4p2"));
    // Edit/Objects/Attributes... on the nudged point.
    bool opened = false, otherWhole = false, ownWhole = false;
    std::size_t queued = 99;
    // Looked for until it is up (the pictures are finished first, which
    // takes its time on a busy machine), for two minutes at most.
    const QDeadlineTimer until(120000);
    QObject lookOut;
    std::function<void()> look = [&] {
        if (QWidget *dlg = QApplication::activeModalWidget()) {
            opened = true;
            otherWhole = otherView->IsComplete();
            ownWhole = view->IsComplete();
            queued = app->RedrawQueueLength();
            QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
        } else if (!until.hasExpired()) {
            QTimer::singleShot(10, &lookOut, look);
        }
    };
    QTimer::singleShot(0, &lookOut, look);
    frame->RunMenuCommand(32774);
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(ownWhole);
    EXPECT_TRUE(otherWhole);
    EXPECT_EQ(queued, 0u);
    // The nudge was kept.
    EXPECT_EQ(view->NudgedObject(), nullptr);
    EXPECT_EQ(Reals(O("s4p2")), nudged);
}

// Ctrl+Z right after a drag is the menu's Undo, not the view's "look along
// Z"; Ctrl+Y brings the drag back; the plain letter still turns the view.
TEST_F(PickDragTest, CtrlLettersAfterADragGoToTheMenusNotTheView) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    const QPoint at = ClientOf(view, "s2p2");
    Click(view, at);
    const std::vector<double> before = Reals(O("s2p2"));
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    QTest::mouseMove(view, at + QPoint(8, -3));
    QTest::mouseMove(view, at + QPoint(23, -17));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(23, -17));
    const std::vector<double> dragged = Reals(O("s2p2"));
    ASSERT_NE(dragged, before);
    const QString lat = view->LatText(), lon = view->LonText();
    view->setFocus();

    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(Reals(O("s2p2")), before);
    EXPECT_EQ(view->LatText(), lat);
    EXPECT_EQ(view->LonText(), lon);
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(Reals(O("s2p2")), dragged);
    EXPECT_EQ(view->LonText(), lon);
    // With nothing to redo Ctrl+Y does nothing at all, and Ctrl with the
    // view's letters X, V (projection) and M (2-D mask) leaves it alone.
    const int ortho = view->Cam().ortho, mask = view->m_maskShown;
    for (Qt::Key k : {Qt::Key_Y, Qt::Key_X, Qt::Key_V, Qt::Key_M})
        QTest::keyClick(view, k, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(Reals(O("s2p2")), dragged);
    EXPECT_EQ(view->LonText(), lon);
    EXPECT_EQ(view->Cam().ortho, ortho);
    EXPECT_EQ(view->m_maskShown, mask);

    QTest::keyClick(view, Qt::Key_Y);
    QCoreApplication::processEvents();
    EXPECT_NE(view->LonText(), lon);
}

// A new model's home view looks at it from above: a point above the origin
// is nearer the eye, and higher on the screen, than one below it.
TEST_F(PickDragTest, ANewModelIsSeenFromAbove) {
    StartApp();
    frame = app->CreateMainFrame();
    frame->resize(1000, 760);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    SetModelOptionsPrompt([](ModelOptions &) { return true; });
    doc = app->OnFileNew();
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    const double up[3] = {0, 0, 10}, down[3] = {0, 0, -10};
    double wu[3], wd[3];
    ASSERT_TRUE(view->Project(up, wu));
    ASSERT_TRUE(view->Project(down, wd));
    EXPECT_LT(wu[2], wd[2]);
    EXPECT_GT(wu[1], wd[1]);
}

// The edit waiting for supports, as the object edit pushes it.
std::vector<std::pair<int, HandleList>> g_picks;
void TakePicks(CVzfDoc *, kx_OBJ, int result, kx_OBJ, int, int, HandleList *picked, const double *) {
    g_picks.emplace_back(result, *picked);
}

TEST_F(PickDragTest, SupportPickTakesClickedObjectsInOrder) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    g_picks.clear();
    HandleList picked;
    doc->PushSupportRequest(TakePicks, O("keel"), O("keel"), 0, 'p', 1, 0, &picked, nullptr, QStringLiteral("Points"));
    Click(view, ClientOf(view, "s3p0"));
    Click(view, ClientOf(view, "s1p2"), Qt::ControlModifier);
    EXPECT_EQ(picked, (HandleList{O("s3p0"), O("s1p2")}));
    EXPECT_TRUE(doc->Selection().empty()) << "the general set is not touched";
    doc->OnAcceptSupportsSet();
    ASSERT_EQ(g_picks.size(), 1u);
    EXPECT_EQ(g_picks[0].first, 1);
    EXPECT_EQ(g_picks[0].second, (HandleList{O("s3p0"), O("s1p2")}));
    // Esc in the view cancels a pending pick.
    HandleList again;
    doc->PushSupportRequest(TakePicks, O("keel"), O("keel"), 0, 'p', 1, 0, &again, nullptr, QStringLiteral("Points"));
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_EQ(g_picks.size(), 2u);
    EXPECT_EQ(g_picks[1].first, 2);
    EXPECT_FALSE(doc->IsSupportPickPending());
}

// A square of points with a line along two sides, a ruled surface between
// them, a bead, a magnet, a snake with a ring on it, two points on one spot
// (the second in an object list), a point of its own away from them, and
// two far corners that leave room about the rest.
QByteArray KindsModel() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\n"
           "AbsPoint c 12 1 / 0 10 0 ;\nAbsPoint d 12 1 / 10 10 0 ;\n"
           "Line ab 10 1 8x1 / * a b ;\nLine cd 10 1 8x1 / * c d ;\n"
           "RuledSurf sf 5 1 4x2 4x2 0 / * ab cd ;\n"
           "AbsBead bd 9 1 / ab 0.5 ;\n"
           "AbsMagnet mg 9 1 / sf 0.25 0.75 ;\n"
           "AbsMagnet m1 9 1 / sf 0.1 0.5 ;\nAbsMagnet m2 9 1 / sf 0.9 0.5 ;\n"
           "LineSnake ls 11 1 8x1 / * m1 m2 ;\n"
           "AbsRing rg 9 1 / ls 0.5 ;\n"
           "AbsPoint e1 12 1 / 15 5 0 ;\nAbsPoint e2 12 1 / 15 5 0 ;\n"
           "ObjectList ol / { e2 } ;\n"
           "AbsPoint f 12 1 / 15 12 0 ;\n"
           "AbsPoint far1 12 1 / -4 -4 0 ;\nAbsPoint far2 12 1 / 20 16 0 ;\n"
           "EndModel;\n";
}

class PickKindsTest : public PickDragTest {
protected:
    CWireView *OpenKinds(const QByteArray &text = KindsModel()) {
        CWireView *view =
            OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"),
                        QStringLiteral("kinds.vz2"), text, {900, 700}, &frame);
        if (!view) return nullptr;
        // From above, the whole model in the view.
        view->Cam().lon = 0;
        view->Cam().lat = 90;
        view->Cam().ortho = 1;
        view->ZoomAllModel();
        view->RestartDrawing();
        EXPECT_TRUE(WaitDrawn(view));
        return view;
    }
    QPoint ClientAt(CWireView *v, double x, double y, double z = 0) {
        const double p[3] = {x, y, z};
        return Client(v, p).toPoint();
    }
    // Presses at one place and lets go at another, moving in between.
    void Sweep(CWireView *v, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(v, Qt::LeftButton, mods, from);
        QTest::mouseMove(v, (from + to) / 2);
        QTest::mouseMove(v, to);
        QTest::mouseRelease(v, Qt::LeftButton, mods, to);
        QCoreApplication::processEvents();
    }
    bool Selected(const char *name) { return doc->IsSelected(O(name)) != 0; }
};

// The status line names what a click picked, by its kind: a point of any
// other sort, a bead with its t, a magnet with its u and v, a ring with its
// t and the u and v it lies at, and any other object by type and name.
TEST_F(PickKindsTest, StatusLineNamesEachKindOfPickedObject) {
    CWireView *view = OpenKinds();
    ASSERT_NE(view, nullptr);
    const struct {
        const char *name;
        double x, y;
        Qt::KeyboardModifiers mods;
        const char *text;
    } cases[] = {
        {"d", 10, 10, {}, "Point selected: AbsPoint  'd' at (10.000, 10.000, 0.000)"},
        {"bd", 5, 0, {}, "Bead selected: AbsBead  'bd' at (5.000, 0.000, 0.000) t(0.500)"},
        {"mg", 2.5, 7.5, {}, "Magnet selected: AbsMagnet  'mg' at (2.500, 7.500, 0.000) uv(0.250, 0.750)"},
        {"rg", 5, 5, {}, "Ring selected: AbsRing  'rg' at (5.000, 5.000, 0.000) t(0.500) uv(0.500, 0.500)"},
        {"cd", 6.3, 10, {}, "Object selected: Line  cd"},
        {"bd", 5, 0, Qt::ControlModifier, "Bead selected: AbsBead  'bd' at (5.000, 0.000, 0.000) t(0.500)"},
        {"bd", 5, 0, Qt::ShiftModifier, "Bead deselected: AbsBead  'bd' at (5.000, 0.000, 0.000) t(0.500)"},
        {"sf", 7.5, 2.2, Qt::ControlModifier, "Object selected: RuledSurf  sf"},
    };
    for (const auto &c : cases) {
        const int beeps = view->BeepCount();
        // One object wins each of these clicks: no choice opens.
        QStringList offered;
        QTimer::singleShot(0, [&] {
            if (auto *dlg = qobject_cast<CSelectObjectDlg *>(QApplication::activeModalWidget())) {
                for (int i = 0; i < dlg->List()->count(); ++i)
                    offered << dlg->List()->item(i)->text();
                dlg->reject();
            }
        });
        Click(view, ClientAt(view, c.x, c.y), c.mods);
        EXPECT_TRUE(offered.isEmpty()) << c.name << ": " << offered.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(frame->StatusMessage().toStdString(), c.text) << c.name;
        EXPECT_EQ(doc->LastPicked(), O(c.name)) << c.name;
        EXPECT_EQ(view->BeepCount(), beeps) << c.name;
    }
    // Ctrl added the bead to the line, Shift took it off again, Ctrl added
    // the surface.
    EXPECT_EQ(doc->Selection(), (HandleList{O("cd"), O("sf")}));
}

// What the settings of the Settings section make of a press: a click on
// empty space that clears, every click adding with two-click boxes, a press
// on a selected object dragging the whole selection, Alt turning the camera.
TEST_F(PickKindsTest, ClickSettingsDecideWhatAPressDoes) {
    CWireView *view = OpenKinds();
    ASSERT_NE(view, nullptr);
    ProgramSettings &s = app->ChangeableSettings();
    const QPoint empty = ClientAt(view, 12.5, 8);
    // Alt-click never selects.
    Click(view, ClientAt(view, 10, 10), Qt::AltModifier);
    EXPECT_TRUE(doc->Selection().empty());
    // Shift-click on an object that is not selected beeps, selects nothing.
    int beeps = view->BeepCount();
    Click(view, ClientAt(view, 10, 10), Qt::ShiftModifier);
    EXPECT_TRUE(doc->Selection().empty());
    EXPECT_EQ(view->BeepCount(), beeps + 1);

    // ClickToClear: empty space clears the selection and also starts a
    // window (WindowSelect is on); Ctrl on empty space keeps it.
    s.clickToClear = true;
    Click(view, ClientAt(view, 10, 10));
    ASSERT_TRUE(Selected("d"));
    Click(view, empty, Qt::ControlModifier);
    EXPECT_TRUE(Selected("d"));
    QTest::mousePress(view, Qt::LeftButton, {}, empty);
    EXPECT_TRUE(doc->Selection().empty());
    EXPECT_TRUE(view->IsWindowSelecting());
    QTest::mouseRelease(view, Qt::LeftButton, {}, empty);
    s.clickToClear = false;
    Click(view, ClientAt(view, 10, 10));
    Click(view, empty);
    EXPECT_TRUE(Selected("d")) << "without ClickToClear empty space keeps the selection";

    // ACADSelect: each click adds; a click on empty space opens a box that
    // the next click closes, adding what lies inside it; Esc clears.
    s.acadSelect = true;
    Click(view, ClientAt(view, 0, 10));
    EXPECT_EQ(doc->Selection(), (HandleList{O("d"), O("c")}));
    Click(view, ClientAt(view, 16.5, 13.5));
    EXPECT_EQ(QWidget::mouseGrabber(), view) << "the box is open";
    EXPECT_EQ(doc->Selection().size(), 2u);
    QTest::mouseMove(view, ClientAt(view, 14, 11));
    Click(view, ClientAt(view, 14, 11));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(doc->Selection(), (HandleList{O("d"), O("c"), O("f")}));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(doc->Selection().empty());
    s.acadSelect = false;

    // SSDrag: a press on one of the selected points drags both by the same
    // amount; the release makes one undo step of it.
    s.ssDrag = true;
    Click(view, ClientAt(view, 10, 10));
    Click(view, ClientAt(view, 15, 12), Qt::ControlModifier);
    ASSERT_EQ(doc->Selection(), (HandleList{O("d"), O("f")}));
    double d0[3], f0[3], d1[3], f1[3];
    ASSERT_TRUE(kx_EvalPoint(O("d"), d0));
    ASSERT_TRUE(kx_EvalPoint(O("f"), f0));
    const QPoint from = ClientAt(view, 10, 10);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(10, 5));
    QTest::mouseMove(view, from + QPoint(30, 20));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(30, 20));
    ASSERT_TRUE(kx_EvalPoint(O("d"), d1));
    ASSERT_TRUE(kx_EvalPoint(O("f"), f1));
    EXPECT_GT(std::hypot(d1[0] - d0[0], d1[1] - d0[1]), 0.5) << "the pressed point moved";
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(f1[k] - f0[k], d1[k] - d0[k], 1e-9) << "both by one amount, axis " << k;
    EXPECT_EQ(doc->Selection(), (HandleList{O("d"), O("f")}));
    s.ssDrag = false;
    doc->OnEditUndo();
    ASSERT_TRUE(kx_EvalPoint(O("d"), d1));
    ASSERT_TRUE(kx_EvalPoint(O("f"), f1));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(d1[k], d0[k]);
        EXPECT_EQ(f1[k], f0[k]);
    }
}

// Windows: drawn to the right they take only what lies wholly inside (and
// points), drawn to the left everything they touch; Ctrl adds to the
// selection; a press on an object the filters leave out beeps and still
// starts a window.
TEST_F(PickKindsTest, WindowsByDirectionAndFromAFilteredObject) {
    CWireView *view = OpenKinds();
    ASSERT_NE(view, nullptr);
    const uint32_t filters = doc->CurrentFilterWord();
    doc->SetCurrentFilterWord(filters & ~uint32_t(FILTER_SURFACES));
    // About the right end of the lower line: b, and a part of ab.
    const QPoint tl = ClientAt(view, 8, 1.5), br = ClientAt(view, 11, -1.5);
    Sweep(view, tl, br);
    EXPECT_EQ(doc->Selection(), HandleList{O("b")});
    Sweep(view, br, tl);
    HandleList got = doc->Selection();
    std::sort(got.begin(), got.end());
    HandleList want{O("b"), O("ab")};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "drawn to the left, the line it touches too";
    // With Ctrl a window adds: the top right corner joins.
    Sweep(view, ClientAt(view, 9, 11), ClientAt(view, 11, 9), Qt::ControlModifier);
    EXPECT_EQ(doc->Selection().size(), 3u);
    EXPECT_TRUE(Selected("d"));
    // Curves and surfaces filtered out: a press on the upper line beeps,
    // picks nothing, and the sweep from there is a window (drawn to the
    // left) that takes the point it touches.
    doc->ClearSelection();
    doc->SetCurrentFilterWord(filters & ~uint32_t(FILTER_SURFACES | FILTER_CURVES));
    const int beeps = view->BeepCount();
    Sweep(view, ClientAt(view, 1.5, 10), ClientAt(view, -3, 13));
    EXPECT_EQ(view->BeepCount(), beeps + 1);
    EXPECT_EQ(doc->Selection(), HandleList{O("c")});
}

// The choice: the object list holding a hit comes first; Shift opens it as
// "Deselect Object" over the selected candidates only. A dependent of the
// object that waits for a support is refused with its message.
TEST_F(PickKindsTest, ChoiceListsDeselectionAndDependentsRefused) {
    CWireView *view = OpenKinds();
    ASSERT_NE(view, nullptr);
    const QPoint at = ClientAt(view, 15, 5);
    auto choose = [&](const QString &line, QStringList *lines, QString *title) {
        QTimer::singleShot(0, [=] {
            auto *dlg = qobject_cast<CSelectObjectDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            *title = dlg->windowTitle();
            lines->clear();
            for (int i = 0; i < dlg->List()->count(); ++i)
                *lines << dlg->List()->item(i)->text();
            dlg->List()->setCurrentRow(int(lines->indexOf(line)));
            dlg->accept();
        });
    };
    QStringList lines;
    QString title;
    choose(QStringLiteral("AbsPoint e2"), &lines, &title);
    Click(view, at);
    EXPECT_EQ(title, QStringLiteral("Select Object"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("ObjectList ol"), QStringLiteral("AbsPoint e1"),
                                  QStringLiteral("AbsPoint e2")}));
    EXPECT_EQ(doc->Selection(), HandleList{O("e2")});
    // Shift: only the selected candidate is left, so no choice opens.
    Click(view, at, Qt::ShiftModifier);
    EXPECT_TRUE(doc->Selection().empty());
    doc->AppendToSelection(O("e1"));
    doc->AppendToSelection(O("ol"));
    choose(QStringLiteral("ObjectList ol"), &lines, &title);
    Click(view, at, Qt::ShiftModifier);
    EXPECT_EQ(title, QStringLiteral("Deselect Object"));
    EXPECT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("AbsPoint e1")));
    EXPECT_EQ(doc->Selection(), HandleList{O("e1")});
    // The bead depends on a: while a waits for a bead, the bead is refused.
    doc->ClearSelection();
    g_picks.clear();
    HandleList picked;
    doc->PushSupportRequest(TakePicks, O("a"), O("a"), 0, 'e', 1, 0, &picked, nullptr,
                            QStringLiteral("Beads"));
    messages.clear();
    Click(view, ClientAt(view, 5, 0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("AbsBead 'bd' cannot be used as a support\nfor AbsPoint 'a' because "
                             "it is a (direct or\nindirect) dependent."));
    EXPECT_TRUE(picked.empty());
    EXPECT_FALSE(view->IsWindowSelecting()) << "the message took the release";
    QTest::keyClick(view, Qt::Key_Escape);
}

// More objects under the cursor than the click's thousand records: the
// message, and nothing selected.
TEST_F(PickKindsTest, TooManyObjectsUnderTheCursorAreToldAndNothingIsSelected) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint far 12 1 / 10 10 0 ;\n";
    for (int i = 0; i < 1001; ++i)
        text += "AbsPoint q" + QByteArray::number(i) + " 12 1 / 0 0 0 ;\n";
    CWireView *view = OpenKinds(text + "EndModel;\n");
    ASSERT_NE(view, nullptr);
    messages.clear();
    Click(view, ClientAt(view, 0, 0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Too many objects under the\ncursor to perform selection"));
    EXPECT_TRUE(doc->Selection().empty());
}

// The names a nudge's history line gives the dragged reals: an axis bead
// measured from a point away from the frame's origin, in the model's axes,
// is "dY"; an AbsPoint's reals are "X", "Y" and "Z".
TEST_F(PickKindsTest, NudgeHistoryNamesTheDraggedRealsByTheirLabels) {
    QByteArray text = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                      "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 4 3 1 ;\nAbsPoint away 12 1 / 5 5 5 ;\n"
                      "Line ln 10 1 8x1 / * a b ;\nXYZBead xb 9 1 / 2 ln * away 0.5 ;\nEndModel;\n";
    CWireView *view = OpenKinds(text);
    ASSERT_NE(view, nullptr);
    const struct {
        const char *name;
        const char *start;
        QStringList labels;
    } cases[] = {
        {"xb", "XYZBead xb was dragged to ", {QStringLiteral("dY = ")}},
        {"away",
         "AbsPoint away was dragged to ",
         {QStringLiteral("X = "), QStringLiteral("Y = "), QStringLiteral("Z = ")}},
    };
    for (const auto &c : cases) {
        doc->ClearSelection();
        doc->SelectObject(O(c.name), 1);
        doc->RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
        const int lines = HistoryLines();
        frame->RunMenuCommand(33121);
        frame->RunMenuCommand(33121);
        ASSERT_EQ(view->NudgedObject(), O(c.name)) << c.name;
        view->EndDrag(1);
        ASSERT_EQ(HistoryLines(), lines + 1) << c.name;
        const QString line = LastHistoryLine();
        EXPECT_TRUE(line.startsWith(QLatin1String(c.start))) << line.toStdString();
        int at = int(qstrlen(c.start));
        for (const QString &l : c.labels) {
            EXPECT_EQ(line.indexOf(l, at), at) << line.toStdString();
            at = int(line.indexOf(QLatin1Char(' '), line.indexOf(l, at) + l.size())) + 1;
        }
    }
}

} // namespace

// The release with PromptAfterDrag asks for the dragged values: titled
// with the type and name, the reals by label with the model's places (six
// for a magnet). Values typed there are what the drag keeps, in one history
// line and one undo image; Cancel puts the exact reals back and writes
// nothing; a press and release without a move still asks and writes its
// "dragged" line. While the point moves the status line names it with its
// place.
TEST_F(PickDragTest, ReleaseAsksForTheDraggedValues) {
    CWireView *view = Open(QStringLiteral("[Settings]\nPromptAfterDrag=yes\n[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(view, nullptr);
    auto images = [&] {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    };
    struct Prompt {
        QString title;
        QStringList labels;
        int places = 0;
        QStringList texts;
    };
    std::vector<Prompt> prompts;
    std::function<void(CEditRealsDlg *)> reply;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<CEditRealsDlg *>(QApplication::activeModalWidget());
        if (!dlg || dlg->property("seen").toBool()) return;
        dlg->setProperty("seen", true);
        Prompt p{dlg->windowTitle(), dlg->m_labels, dlg->m_places, {}};
        for (int i = 0; dlg->Edit(i); ++i)
            p.texts << dlg->Edit(i)->text();
        prompts.push_back(p);
        reply(dlg);
    });
    watch.start(10);
    QString status;
    auto drag = [&](const char *name, QPoint by) {
        const QPoint at = ClientOf(view, name);
        // A click on the point already selected would be a drag of its own.
        if (doc->Selection() != HandleList{O(name)}) Click(view, at);
        ASSERT_EQ(doc->Selection(), HandleList{O(name)});
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        ASSERT_TRUE(view->IsDragging());
        if (!by.isNull()) {
            QTest::mouseMove(view, at + by / 2);
            QTest::mouseMove(view, at + by);
            status = app->CurrentStatusText();
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, at + by);
        QCoreApplication::processEvents();
        EXPECT_FALSE(view->IsDragging());
    };

    // A value typed into the prompt is the one kept.
    int lines = HistoryLines(), before = images();
    reply = [](CEditRealsDlg *dlg) {
        dlg->Edit(0)->setText(QStringLiteral("8.5"));
        QTest::keyClick(dlg, Qt::Key_Return);
    };
    drag("s2p2", QPoint(23, -17));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, QStringLiteral("AbsPoint s2p2"));
    EXPECT_EQ(prompts[0].labels, QStringList({"X", "Y", "Z"}));
    EXPECT_EQ(prompts[0].places, 3);
    EXPECT_TRUE(status.startsWith(QStringLiteral("AbsPoint s2p2   at ("))) << status.toStdString();
    const std::vector<double> kept = Reals(O("s2p2"));
    EXPECT_EQ(kept[0], 8.5);
    EXPECT_NE(kept, (std::vector<double>{8.0, 2.375, 1.2}));
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_EQ(LastHistoryLine().toStdString(),
              QString::asprintf("AbsPoint s2p2 was dragged to X = 8.500 Y = %.3f Z = %.3f", kept[1], kept[2])
                  .toStdString());
    EXPECT_EQ(images(), before + 1);
    EXPECT_TRUE(app->CurrentStatusText().isEmpty() ||
                !app->CurrentStatusText().contains(QLatin1String("   at (")))
        << app->CurrentStatusText().toStdString();

    // Cancelled: the exact reals come back, nothing is written.
    lines = HistoryLines();
    before = images();
    reply = [](CEditRealsDlg *dlg) { QTest::keyClick(dlg, Qt::Key_Escape); };
    drag("s2p2", QPoint(-31, 12));
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(Reals(O("s2p2")), kept);
    EXPECT_EQ(HistoryLines(), lines);
    EXPECT_EQ(images(), before);

    // A magnet pressed and released where it is: asked with six places,
    // and the unchanged values make a "dragged" line.
    reply = [](CEditRealsDlg *dlg) { QTest::keyClick(dlg, Qt::Key_Return); };
    drag("ga", QPoint());
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[2].title, QStringLiteral("AbsMagnet ga"));
    EXPECT_EQ(prompts[2].places, 6);
    EXPECT_EQ(prompts[2].texts, QStringList({"0.100000", "0.350000"}));
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_TRUE(LastHistoryLine().startsWith(QStringLiteral("AbsMagnet ga was dragged to ")))
        << LastHistoryLine().toStdString();
    EXPECT_EQ(images(), before + 1);
    double uv[2];
    kx_GetObjectReal(O("ga"), 0, &uv[0]);
    kx_GetObjectReal(O("ga"), 1, &uv[1]);
    EXPECT_EQ(uv[0], 0.1);
    EXPECT_EQ(uv[1], 0.35);
}

// A drag that ends otherwise than by its release: a bead whose curve is shorter than a pixel on
// the screen cannot follow the cursor, so the drag ends with the message,
// the bead where it was and an undo image but no "dragged" line; a press of
// the right button in the middle of a drag turns no camera, and the drag
// ends as one change.
TEST_F(PickDragTest, DragsEndedOtherwiseThanByTheRelease) {
    QByteArray text = ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    text.replace("EndModel;", "AbsPoint q1 1 1 / 5 0 3 ;\nAbsPoint q2 1 1 / 5 0.00001 3 ;\n"
                              "Line tiny 1 1 2x1 / * q1 q2 ;\nAbsBead tb 1 1 / tiny 0.5 ;\nEndModel;");
    CWireView *view =
        OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"),
                    QStringLiteral("workboat.vz2"), text, {1000, 760}, &frame);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(O("tb"), nullptr);
    auto images = [&] {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    };
    QPoint at = ClientOf(view, "s3p1");
    Click(view, at);
    int lines = HistoryLines(), before = images();

    // The right button pressed and released while the point moves.
    const auto cam = view->Cam();
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsDragging());
    QTest::mouseMove(view, at + QPoint(10, 5));
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, at + QPoint(10, 5));
    QTest::mouseMove(view, at + QPoint(30, 15));
    QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, at + QPoint(30, 15));
    EXPECT_TRUE(view->IsDragging());
    QTest::mouseMove(view, at + QPoint(35, 18));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(35, 18));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->IsDragging());
    EXPECT_EQ(view->Cam().lat, cam.lat);
    EXPECT_EQ(view->Cam().lon, cam.lon);
    EXPECT_EQ(view->Cam().radius, cam.radius);
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(O("s3p1"), p));
    const QPointF landed = Client(view, p);
    EXPECT_NEAR(landed.x(), at.x() + 35, 1.5);
    EXPECT_NEAR(landed.y(), at.y() + 18, 1.5);
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_EQ(images(), before + 1);

    // The bead on a line far shorter than a pixel.
    doc->ClearSelection();
    doc->SelectObject(O("tb"), 1);
    lines = HistoryLines();
    before = images();
    messages.clear();
    at = ClientOf(view, "tb");
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsDragging());
    QTest::mouseMove(view, at + QPoint(20, 20));
    EXPECT_FALSE(view->IsDragging());
    EXPECT_FALSE(doc->Dragging());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.toStdString(),
              "Error occurred while dragging point.\nPoint will be restored to its original position.");
    double t = 0;
    kx_GetObjectReal(O("tb"), 0, &t);
    EXPECT_EQ(t, 0.5);
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(20, 20));
    EXPECT_EQ(HistoryLines(), lines);
    EXPECT_EQ(images(), before + 1);
}

// Presses that start no drag: on one of two selected points (a pick that
// selects it alone), and on the selected point while an edit waits for
// supports (the point goes to the pick). A drag in one window of the model
// is followed at each step by its other window.
TEST_F(PickDragTest, PressesThatStartNoDragAndTheOtherWindowFollows) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    const std::vector<double> s2 = Reals(O("s2p2")), s3 = Reals(O("s3p1"));
    const int lines = HistoryLines();
    Click(view, ClientOf(view, "s2p2"));
    Click(view, ClientOf(view, "s3p1"), Qt::ControlModifier);
    ASSERT_EQ(doc->Selection(), (HandleList{O("s2p2"), O("s3p1")}));
    QPoint at = ClientOf(view, "s2p2");
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    EXPECT_FALSE(view->IsDragging());
    QTest::mouseMove(view, at + QPoint(20, 10));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(20, 10));
    EXPECT_EQ(doc->Selection(), HandleList{O("s2p2")});
    EXPECT_EQ(Reals(O("s2p2")), s2);
    EXPECT_EQ(Reals(O("s3p1")), s3);

    g_picks.clear();
    HandleList picked;
    doc->PushSupportRequest(TakePicks, O("keel"), O("keel"), 0, 'p', 1, 0, &picked, nullptr,
                            QStringLiteral("Points"));
    ASSERT_TRUE(doc->IsSupportPickPending());
    Click(view, ClientOf(view, "s3p1"));
    ASSERT_EQ(picked, HandleList{O("s3p1")});
    at = ClientOf(view, "s3p1");
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    EXPECT_FALSE(view->IsDragging());
    QTest::mouseMove(view, at + QPoint(20, 10));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(20, 10));
    EXPECT_EQ(Reals(O("s3p1")), s3);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(doc->IsSupportPickPending());
    EXPECT_EQ(HistoryLines(), lines);

    // A second window of the model: it shows each step of the drag.
    ASSERT_TRUE(frame->CreateModelFrame(doc));
    CWireView *other = frame->ActiveWireView();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, view);
    ASSERT_TRUE(WaitDrawn(other));
    ASSERT_TRUE(WaitDrawn(view));
    frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(view->parentWidget()));
    at = ClientOf(view, "s2p2");
    Click(view, at);
    ASSERT_EQ(doc->Selection(), HandleList{O("s2p2")});
    ASSERT_TRUE(WaitDrawn(other));
    const QImage selected = other->grabFramebuffer();
    const int beforeDrag = HistoryLines();
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsDragging());
    QTest::mouseMove(view, at + QPoint(40, -30));
    ASSERT_TRUE(WaitDrawn(other));
    const QImage moved = other->grabFramebuffer();
    EXPECT_NE(moved, selected) << "the other window shows the point where the drag put it";
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(40, -30));
    EXPECT_EQ(HistoryLines(), beforeDrag + 1);
    doc->OnEditUndo();
    EXPECT_EQ(Reals(O("s2p2")), s2);
}

// A drag of the selection set (SSDrag) with a bead that cannot follow (its
// line is shorter than a pixel): the bead keeps its place while the point
// moves; the release makes one undo image and no history line.
TEST_F(PickDragTest, SelectionSetDragKeepsWhatCannotFollow) {
    QByteArray text = ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    text.replace("EndModel;", "AbsPoint q1 1 1 / 5 0 3 ;\nAbsPoint q2 1 1 / 5 0.00001 3 ;\n"
                              "Line tiny 1 1 2x1 / * q1 q2 ;\nAbsBead tb 1 1 / tiny 0.5 ;\nEndModel;");
    CWireView *view = OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\nSSDrag=yes\n[Display]\n"
                                                 "WireframeAxes=no\n"),
                                  QStringLiteral("workboat.vz2"), text, {1000, 760}, &frame);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(app->Settings().ssDrag);
    auto images = [&] {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    };
    doc->ClearSelection();
    doc->SelectObject(O("s2p2"), 1);
    doc->SelectObject(O("tb"), 1);
    const std::vector<double> s2 = Reals(O("s2p2"));
    const int lines = HistoryLines(), before = images();
    messages.clear();
    const QPoint at = ClientOf(view, "s2p2");
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsSetDragging());
    QTest::mouseMove(view, at + QPoint(15, 10));
    QTest::mouseMove(view, at + QPoint(30, 20));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(30, 20));
    EXPECT_FALSE(view->IsSetDragging());
    EXPECT_NE(Reals(O("s2p2")), s2);
    double t = 0;
    kx_GetObjectReal(O("tb"), 0, &t);
    EXPECT_EQ(t, 0.5);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(HistoryLines(), lines);
    EXPECT_EQ(images(), before + 1);
}

// An arc of a given radius goes into error while an end point is dragged
// so far that the chord is longer than the diameter: nothing is told at each step, and the error the
// drag left is told once when it ends (a history line and the Errors
// window).
TEST_F(PickDragTest, ErrorsDuringADragAreToldOnceAtItsEnd) {
    QByteArray text = ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    text.replace("EndModel;",
                 "AbsPoint e1 1 1 / 4 0 4 ;\nAbsPoint e2 1 1 / 6 0 4.5 ;\nAbsPoint e3 1 1 / 8 0 4 ;\n"
                 "RadiusArc arc 1 1 8x4 / * 1 2.5 e1 e2 e3 ;\nEndModel;");
    CWireView *view =
        OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"),
                    QStringLiteral("workboat.vz2"), text, {1000, 760}, &frame);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(kx_GetObjectError(O("arc")), 0);
    auto errorWindows = [&] {
        int n = 0;
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            n += qobject_cast<CErrorView *>(w->widget()) != nullptr;
        return n;
    };
    // e1 dragged away from e3 until the chord is longer than the diameter.
    const QPoint at = ClientOf(view, "e1"), beyond = at + (at - ClientOf(view, "e3")) * 2;
    Click(view, at);
    ASSERT_EQ(doc->Selection(), HandleList{O("e1")});
    const int lines = HistoryLines();
    messages.clear();
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsDragging());
    QTest::mouseMove(view, at + (beyond - at) / 2);
    QTest::mouseMove(view, beyond);
    QTest::mouseMove(view, beyond + QPoint(5, 0));
    QCoreApplication::processEvents();
    EXPECT_NE(kx_GetObjectError(O("arc")), 0);
    EXPECT_EQ(HistoryLines(), lines);
    EXPECT_EQ(errorWindows(), 0);
    EXPECT_TRUE(messages.empty());
    QTest::mouseRelease(view, Qt::LeftButton, {}, beyond + QPoint(5, 0));
    QCoreApplication::processEvents();
    EXPECT_NE(kx_GetObjectError(O("arc")), 0);
    QFile f(doc->GetHistoryFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> all = f.readAll().trimmed().split('\n');
    QStringList added;
    for (int i = lines; i < all.size(); ++i)
        added << QString::fromLatin1(all[i]).mid(9);
    // The "dragged" line, then the error once (the kernel reports the
    // invalidation's clearing first).
    ASSERT_EQ(added.size(), 3) << added.join('|').toStdString();
    EXPECT_TRUE(added[0].startsWith(QStringLiteral("AbsPoint e1 was dragged to")))
        << added.join('|').toStdString();
    EXPECT_EQ(added[1], QStringLiteral("Error 0 RadiusArc arc"));
    EXPECT_EQ(added[2],
              QStringLiteral("Error %1 RadiusArc arc").arg(kx_GetErrorNumber(kx_GetObjectError(O("arc")))));
    EXPECT_EQ(errorWindows(), 1);
}

// With OrthoDrag a move of 45 degrees (as far across as down) drags across.
TEST_F(PickDragTest, OrthoDragTakesATieAcross) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    view->m_ortho = 1;
    view->m_snaps.on = {0, 0, 0, 0, 0, 0};
    const QPoint at = ClientOf(view, "s3p1");
    Click(view, at);
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsDragging());
    QTest::mouseMove(view, at + QPoint(12, 12));
    QTest::mouseMove(view, at + QPoint(25, 25));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(25, 25));
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(O("s3p1"), p));
    const QPointF landed = Client(view, p);
    EXPECT_NEAR(landed.x(), at.x() + 25, 1.0);
    EXPECT_NEAR(landed.y(), at.y(), 1.0);
}

// A curve shrunk to a point ranks with the points: beside a long line it
// wins the click alone, on a point it shares the choice with it, listed by
// name.
TEST_F(PickKindsTest, ACurveOfNoSizeRanksWithThePoints) {
    CWireView *view =
        OpenKinds(KindsModel().replace("EndModel;\n", "AbsPoint h 12 -1 / 3 0 0 ;\n"
                                                      "Line zz 10 1 8x1 / * h h ;\n"
                                                      "Line zf 10 1 8x1 / * f f ;\nEndModel;\n"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(kx_GetObjectError(O("zz")), 0);
    ASSERT_TRUE(kx_GetObjectValid(O("zz")) || kx_ForceValidTable(O("zz")));
    QStringList offered;
    auto watch = [&] {
        offered.clear();
        QTimer::singleShot(0, [&] {
            if (auto *dlg = qobject_cast<CSelectObjectDlg *>(QApplication::activeModalWidget())) {
                for (int i = 0; i < dlg->List()->count(); ++i)
                    offered << dlg->List()->item(i)->text();
                dlg->reject();
            }
        });
    };
    doc->ClearSelection();
    watch();
    Click(view, ClientAt(view, 3, 0));
    EXPECT_TRUE(offered.isEmpty()) << offered.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(doc->LastPicked(), O("zz"));
    watch();
    Click(view, ClientAt(view, 15, 12));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("AbsPoint f"), QStringLiteral("Line zf")}));
}

// The drag in a millimetre model 1000 times the size of the metre one:
// the point lands under the cursor, hundreds of millimetres from where it
// was, on the snap grid of the model's own units, and one Undo gives back
// its exact reals.
TEST_F(PickKindsTest, DragInAMillimetreModelLandsUnderTheCursor) {
    const QByteArray text =
        "Vesmar 1.34 \nUnits: mm g\nBeginModel;\n"
        "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10000 0 0 ;\nAbsPoint c 12 1 / 0 10000 0 ;\n"
        "Line ab 10 1 8x1 / * a b ;\nLine ac 10 1 8x1 / * a c ;\n"
        "AbsPoint f 12 1 / 15000.25 12000.5 0 ;\n"
        "AbsPoint far1 12 1 / -4000 -4000 0 ;\nAbsPoint far2 12 1 / 20000 16000 0 ;\nEndModel;\n";
    CWireView *view = OpenKinds(text);
    ASSERT_NE(view, nullptr);
    const QPoint at = ClientAt(view, 15000.25, 12000.5);
    Click(view, at);
    ASSERT_EQ(doc->Selection(), HandleList{O("f")});
    const QPoint to = at + QPoint(23, -17);
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsDragging());
    QTest::mouseMove(view, at + QPoint(9, -6));
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    ASSERT_FALSE(view->IsDragging());
    double p[3];
    ASSERT_TRUE(kx_EvalPoint(O("f"), p));
    const QPointF landed = Client(view, p);
    EXPECT_NEAR(landed.x(), to.x(), 1.0);
    EXPECT_NEAR(landed.y(), to.y(), 1.0);
    // 28 pixels of a view some 24000 mm across: hundreds of millimetres.
    EXPECT_GT(std::hypot(p[0] - 15000.25, p[1] - 12000.5), 300.0);
    EXPECT_EQ(p[2], 0.0);
    for (double r : Reals(O("f"))) EXPECT_NEAR(r * 100, std::round(r * 100), 1e-6) << r;
    doc->OnEditUndo();
    EXPECT_EQ(Reals(O("f")), (std::vector<double>{15000.25, 12000.5, 0.0}));
}

// The history line of a nudge gives a point's X, Y and Z with the model's
// places, in a metre model and in a millimetre one, and a bead's t with six
// decimals whatever the places.
class NudgePlacesTest : public PickKindsTest {
protected:
    void Check(const char *units, int places) {
        const QByteArray text = QByteArray("Vesmar 1.34 \nUnits: ") + units + "\nPlaces: " +
                                QByteArray::number(places) +
                                "\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 4 3 1 ;\n"
                                "AbsPoint away 12 1 / 5.123456 5.5 5 ;\nLine ln 10 1 8x1 / * a b ;\n"
                                "AbsBead bd 1 1 / ln 0.3 ;\nEndModel;\n";
        CWireView *view = OpenKinds(text);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(kx_GetModelPlaces(doc->Model()), places);
        const QString p = QString::number(places);
        const struct {
            const char *name;
            QString pattern;
        } cases[] = {
            {"away", QStringLiteral("^AbsPoint away was dragged to X = -?\\d+\\.\\d{%1} Y = -?\\d+\\.\\d{%1} "
                                    "Z = -?\\d+\\.\\d{%1}$")
                         .arg(p)},
            {"bd", QStringLiteral("^AbsBead bd was dragged to t += \\d\\.\\d{6}$")},
        };
        for (const auto &c : cases) {
            doc->ClearSelection();
            doc->SelectObject(O(c.name), 1);
            doc->RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
            const int lines = HistoryLines();
            frame->RunMenuCommand(33121);
            ASSERT_EQ(view->NudgedObject(), O(c.name)) << c.name;
            view->EndDrag(1);
            ASSERT_EQ(HistoryLines(), lines + 1) << c.name;
            const QString line = LastHistoryLine();
            EXPECT_TRUE(QRegularExpression(c.pattern).match(line).hasMatch()) << line.toStdString();
        }
    }
};

TEST_F(NudgePlacesTest, MetreModel) { Check("m kg", 3); }

TEST_F(NudgePlacesTest, MillimetreModel) { Check("mm g", 1); }

// Free points in a tilted, shifted frame, dragged 23 pixels right and 17 up
// from above, in a millimetre model and in the same model in metres (every
// length a thousandth): the drag moves the point in the screen plane by the
// pixels times the view's scale (measured from the projections of two
// known lengths), and each point's own reals change by that move read in
// its frame: an AbsPoint and a RelPoint by the move itself, a FrameAbsPt, a
// FrameRelPt and a FramePoint by the move dotted with the frame's axes
// (built by hand from the Frame3 rule), and a FramePoint whose frame z is
// fixed by the move within the frame's xy plane whose projection is the
// screen move; with one free real, by the step along its axis whose screen
// image is nearest the screen move; a bead on a line and a magnet on a flat
// patch of the frame's plane, by the parameters of those steps. The nudge keys move them by the document's step along the
// screen, and with the snaps on a drag lands on the snapped location.
class DragInFramesTest : public PickKindsTest {
protected:
    void Check(const char *units, double k) {
        // The frame: origin o, x towards a, y in the plane towards b.
        const double o[3] = {1.2 * k, 0.8 * k, 0.3 * k};
        const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6), c15 = std::cos(M_PI / 12),
                     s15 = std::sin(M_PI / 12);
        const double a[3] = {o[0] + k * c30 * c15, o[1] + k * s30 * c15, o[2] + k * s15};
        const double b[3] = {o[0] - k * s30, o[1] + k * c30, o[2] + 0.4 * k};
        // Hand axes: e1 along a - o, e2 the part of b - o square to e1, e3 = e1 x e2.
        double e[3][3];
        auto unit = [](double *v) {
            const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (int i = 0; i < 3; ++i) v[i] /= n;
        };
        for (int i = 0; i < 3; ++i) {
            e[0][i] = a[i] - o[i];
            e[1][i] = b[i] - o[i];
        }
        unit(e[0]);
        const double d = e[0][0] * e[1][0] + e[0][1] * e[1][1] + e[0][2] * e[1][2];
        for (int i = 0; i < 3; ++i) e[1][i] -= d * e[0][i];
        unit(e[1]);
        e[2][0] = e[0][1] * e[1][2] - e[0][2] * e[1][1];
        e[2][1] = e[0][2] * e[1][0] - e[0][0] * e[1][2];
        e[2][2] = e[0][0] * e[1][1] - e[0][1] * e[1][0];
        auto num = [](double v) { return QByteArray::number(v, 'f', 9); };
        auto pt = [&](const char *name, const double *p) {
            return QByteArray("AbsPoint ") + name + " 12 1 / " + num(p[0]) + " " + num(p[1]) + " " + num(p[2]) +
                   " ;\n";
        };
        const double s[3] = {2.0 * k, 1.5 * k, 0.1 * k};
        // A flat patch in the frame's xy plane: u along 2 e1, v along 1.5 e2.
        double c1[3], c2[3], c3[3], c4[3];
        for (int i = 0; i < 3; ++i) {
            c1[i] = o[i] + k * 0.5 * e[2][i];
            c2[i] = c1[i] + 2 * k * e[0][i];
            c3[i] = c1[i] + 1.5 * k * e[1][i];
            c4[i] = c2[i] + 1.5 * k * e[1][i];
        }
        const double far1[3] = {-2 * k, -2 * k, 0}, far2[3] = {6 * k, 5 * k, 0};
        const QByteArray text =
            QByteArray("Vesmar 1.34 \nUnits: ") + units + "\nPlaces: 6\nBeginModel;\n" + pt("o", o) + pt("a", a) +
            pt("b", b) + pt("s", s) + pt("far1", far1) + pt("far2", far2) + "Frame3 F 1 1 / o a b ;\n" +
            pt("abs", std::array<double, 3>{3 * k, 2 * k, 0.2 * k}.data()) + "RelPoint rel 12 1 / s " + num(0.5 * k) +
            " " + num(-0.25 * k) + " " + num(0.2 * k) + " ;\n" + "FrameAbsPt fa 12 1 / F " + num(1.25 * k) + " " +
            num(0.5 * k) + " " + num(-0.125 * k) + " ;\n" + "FrameRelPt fr 12 1 / F s " + num(0.75 * k) + " " +
            num(1.5 * k) + " " + num(0.25 * k) + " ;\n" + "FramePoint fp0 12 1 / 0 F * " + num(2.5 * k) + " " +
            num(-0.5 * k) + " " + num(0.375 * k) + " ;\n" + "FramePoint fp4 12 1 / 4 F s " + num(-0.5 * k) + " " +
            num(1.75 * k) + " " + num(0.625 * k) + " ;\n" + "FramePoint fp6 12 1 / 6 F s " + num(0.3 * k) + " " +
            num(-1.25 * k) + " " + num(0.5 * k) + " ;\n" + "FramePoint fp3 12 1 / 3 F * " + num(2.0 * k) + " " +
            num(1.0 * k) + " " + num(0.25 * k) + " ;\n" + pt("c1", c1) + pt("c2", c2) + pt("c3", c3) + pt("c4", c4) +
            "Line ln 10 1 8x1 / * o a ;\nAbsBead bd 1 1 / ln 0.3 ;\n"
            "BSurf sf 1 1 4x1 4x1 0 / 1 1 2 { c1 c2 c3 c4 } ;\nAbsMagnet mg 1 1 / sf 0.3 0.4 ;\nEndModel;\n";
        CWireView *view = OpenKinds(text);
        ASSERT_NE(view, nullptr);
        if (k == 1000) ASSERT_EQ(kx_GetModelUnits(doc->Model()), 7);
        view->m_snaps.on = {0, 0, 0, 0, 0, 0};
        // The view's scale: window pixels per model length along x and y,
        // from the projections of o, o + k x and o + k y.
        double w0[3], wx[3], wy[3];
        const double px[3] = {o[0] + k, o[1], o[2]}, py[3] = {o[0], o[1] + k, o[2]};
        ASSERT_TRUE(view->Project(o, w0));
        ASSERT_TRUE(view->Project(px, wx));
        ASSERT_TRUE(view->Project(py, wy));
        const double m00 = (wx[0] - w0[0]) / k, m10 = (wx[1] - w0[1]) / k, m01 = (wy[0] - w0[0]) / k,
                     m11 = (wy[1] - w0[1]) / k;
        const double det = m00 * m11 - m01 * m10;
        ASSERT_GT(std::abs(det), 0.0);
        // Seen from above: the screen plane is the model's xy plane, a
        // step along z moves nothing on the screen.
        double wz[3];
        const double pz[3] = {o[0], o[1], o[2] + k};
        ASSERT_TRUE(view->Project(pz, wz));
        ASSERT_NEAR(wz[0], w0[0], 1e-6);
        ASSERT_NEAR(wz[1], w0[1], 1e-6);
        const double dpr = view->devicePixelRatioF();
        const QPoint move(23, -17);
        const double win[2] = {move.x() * dpr, -move.y() * dpr};
        // The move in the model (the screen plane keeps z).
        const double mv[3] = {(m11 * win[0] - m01 * win[1]) / det, (-m10 * win[0] + m00 * win[1]) / det, 0.0};
        const double scale = 1.0 / std::sqrt(std::abs(det)); // model lengths a pixel
        // The model directions of the screen's right and up.
        double right[3] = {m11 / det, -m10 / det, 0}, up[3] = {-m01 / det, m00 / det, 0};
        unit(right);
        unit(up);
        auto dot = [](const double *u, const double *v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
        // The FramePoint with its frame z fixed: the move a e1 + b e2 whose
        // x and y are the screen move.
        const double det2 = e[0][0] * e[1][1] - e[1][0] * e[0][1];
        const double fa = (mv[0] * e[1][1] - e[1][0] * mv[1]) / det2, fb = (e[0][0] * mv[1] - mv[0] * e[0][1]) / det2;
        // One free real along axis j: the step t e_j whose screen image is
        // nearest the screen move, t = (e_j . move) / |e_j on the screen|^2.
        auto along = [&](int j) {
            return (e[j][0] * mv[0] + e[j][1] * mv[1]) / (e[j][0] * e[j][0] + e[j][1] * e[j][1]);
        };
        const struct {
            const char *name;
            std::array<double, 3> change;
            double tol;        // in pixels
            double per = 1.0;  // the model length of one unit of the reals
        } cases[] = {
            {"abs", {mv[0], mv[1], mv[2]}, 1e-3},
            {"rel", {mv[0], mv[1], mv[2]}, 1e-3},
            {"fa", {dot(mv, e[0]), dot(mv, e[1]), dot(mv, e[2])}, 1e-3},
            {"fr", {dot(mv, e[0]), dot(mv, e[1]), dot(mv, e[2])}, 1e-3},
            {"fp0", {dot(mv, e[0]), dot(mv, e[1]), dot(mv, e[2])}, 1e-3},
            {"fp4", {fa, fb, 0.0}, 0.05},
            {"fp6", {along(0), 0.0, 0.0}, 0.1},
            {"fp3", {0.0, 0.0, along(2)}, 0.1},
            // The bead's t along the line from o to a, of length k along e1.
            {"bd", {along(0) / k, 0.0, 0.0}, 0.01, k},
            // The magnet's u and v: the move within the patch's plane.
            {"mg", {fa / (2 * k), fb / (1.5 * k), 0.0}, 0.01, 1.5 * k},
        };
        QStringList broken;
        for (const auto &c : cases) {
            kx_OBJ obj = O(c.name);
            ASSERT_NE(obj, nullptr) << c.name;
            ASSERT_EQ(kx_GetObjectError(obj), 0) << c.name;
            const std::vector<double> before = Reals(obj);
            double p[3];
            ASSERT_TRUE(kx_EvalPoint(obj, p)) << c.name;
            // A click on the point picks it.
            doc->ClearSelection();
            doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
            QCoreApplication::processEvents();
            const QPoint at = Client(view, p).toPoint();
            Click(view, at);
            if (doc->Selection() != HandleList{obj}) {
                broken << QStringLiteral("%1: a click on it picked %2 objects").arg(QLatin1String(c.name)).arg(doc->Selection().size());
                doc->ClearSelection();
                doc->SelectObject(obj, 1);
                doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
                QCoreApplication::processEvents();
            }
            QTest::mousePress(view, Qt::LeftButton, {}, at);
            ASSERT_TRUE(view->IsDragging()) << c.name;
            QTest::mouseMove(view, at + QPoint(9, -6));
            QTest::mouseMove(view, at + move);
            QTest::mouseRelease(view, Qt::LeftButton, {}, at + move);
            ASSERT_FALSE(view->IsDragging()) << c.name;
            const std::vector<double> after = Reals(obj);
            for (int i = 0; i < 3; ++i) {
                const double got = after[size_t(i)] - before[size_t(i)], want = c.change[size_t(i)];
                // The reals keep the model's six places.
                if (std::abs(got - want) > c.tol * scale / c.per + 1e-6)
                    broken << QStringLiteral("%1 real %2: moved %3, by hand %4 (%5 a pixel)")
                                  .arg(QLatin1String(c.name))
                                  .arg(i)
                                  .arg(got, 0, 'g', 10)
                                  .arg(want, 0, 'g', 10)
                                  .arg(scale, 0, 'g', 6);
            }
        }
        // Ctrl+Right and Ctrl+Up: a step of the document's nudge step (in
        // model lengths) along the screen's x or y, read in the frame.
        const double step = 0.25 * k;
        doc->SetNudgeStep(step);
        const struct {
            const char *name;
            int command;
            double along[3]; // the screen direction in the model
        } nudges[] = {{"fa", 33126, {right[0], right[1], 0}},
                      {"fp0", 33121, {up[0], up[1], 0}},
                      {"fr", 33127, {0.1 * right[0], 0.1 * right[1], 0}}};
        for (const auto &n : nudges) {
            kx_OBJ obj = O(n.name);
            const std::vector<double> before = Reals(obj);
            doc->ClearSelection();
            doc->SelectObject(obj, 1);
            doc->RefreshAllViews(nullptr, HINT_SELECTION_CLEARED, nullptr);
            frame->RunMenuCommand(n.command);
            ASSERT_EQ(view->NudgedObject(), obj) << n.name;
            view->EndDrag(1);
            const std::vector<double> after = Reals(obj);
            for (int i = 0; i < 3; ++i) {
                const double got = after[size_t(i)] - before[size_t(i)], want = step * dot(n.along, e[i]);
                if (std::abs(got - want) > 1e-6 * k + 1e-6)
                    broken << QStringLiteral("nudge %1 real %2: moved %3, by hand %4")
                                  .arg(QLatin1String(n.name))
                                  .arg(i)
                                  .arg(got, 0, 'g', 10)
                                  .arg(want, 0, 'g', 10);
            }
        }
        // The X, Y and Z snaps on, a quarter of the unit length each: the
        // point lands on the snapped model location (z snapped as well,
        // the drag keeps it), and its frame reals read that location.
        view->m_snaps.on = {1, 1, 1, 0, 0, 0};
        view->m_snaps.inc = {0.25 * k, 0.25 * k, 0.25 * k, 0.001, 0.001, 0.001};
        auto snap = [&](double v) { return 0.25 * k * std::floor(v / (0.25 * k) + 0.5); };
        for (const char *name : {"abs", "fa"}) {
            kx_OBJ obj = O(name);
            double p[3];
            ASSERT_TRUE(kx_EvalPoint(obj, p)) << name;
            double at3[3];
            for (int i = 0; i < 3; ++i)
                at3[i] = snap(p[i] + mv[i]);
            doc->ClearSelection();
            doc->SelectObject(obj, 1);
            doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
            QCoreApplication::processEvents();
            const QPoint at = Client(view, p).toPoint();
            QTest::mousePress(view, Qt::LeftButton, {}, at);
            ASSERT_TRUE(view->IsDragging()) << name;
            QTest::mouseMove(view, at + QPoint(9, -6));
            QTest::mouseMove(view, at + move);
            QTest::mouseRelease(view, Qt::LeftButton, {}, at + move);
            const std::vector<double> r = Reals(obj);
            double rel[3] = {at3[0] - o[0], at3[1] - o[1], at3[2] - o[2]};
            for (int i = 0; i < 3; ++i) {
                const double want = std::string(name) == "abs" ? at3[i] : dot(rel, e[i]);
                if (std::abs(r[size_t(i)] - want) > 1e-6 * k + 1e-6)
                    broken << QStringLiteral("snapped %1 real %2: %3, by hand %4")
                                  .arg(QLatin1String(name))
                                  .arg(i)
                                  .arg(r[size_t(i)], 0, 'g', 10)
                                  .arg(want, 0, 'g', 10);
            }
        }
        EXPECT_TRUE(broken.isEmpty()) << units << "\n" << broken.join(QLatin1Char('\n')).toStdString();
    }
};

TEST_F(DragInFramesTest, MillimetreModel) { Check("mm g", 1000.0); }

TEST_F(DragInFramesTest, MetreModel) { Check("m kg", 1.0); }
