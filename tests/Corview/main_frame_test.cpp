// The main window as a user meets it on a real display (run under Xvfb):
// the example work boat opened, its views drawn and grabbed, the menus of
// the frame triggered as clicks would, the window list and the check marks
// of the view toggles, the help command and the mouse hints.
#include "app/main_frame.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/offsets_view.h"
#include "views/wire_view.h"

#include "support/fixture.h"

#include <kxkernel/contours.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

const char *const kShots = "/tmp/vesmar_shots";

QColor Palette(int n) {
    float r, g, b;
    kx_gl_PaletteColor(n, &r, &g, &b);
    return QColor(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)));
}

QString Plain(QString text) { return text.remove(QLatin1Char('&')).remove(QStringLiteral("...")); }

class MainFrameTest : public CorviewFixture {
protected:
    // The program's frame with the example work boat opened through it.
    CMainFrame *OpenWorkBoat(const QString &ini = {}) {
        StartApp(ini);
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        const QString path = Path(QStringLiteral("workboat.vz2"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), path));
        doc = app->OpenDocumentFile(path);
        EXPECT_NE(doc, nullptr);
        return frame;
    }
    // The item of a menu of the menu bar, by its text without "&" and "...".
    QAction *Item(const QString &menu, const QString &item) const {
        for (QAction *m : frame->menuBar()->actions())
            if (Plain(m->text()) == menu && m->menu())
                for (QAction *a : m->menu()->actions())
                    if (Plain(a->text()) == item) return a;
        return nullptr;
    }
    // Opens a menu as a click on its title does (its updates run), then
    // triggers the item.
    void Choose(const QString &menu, const QString &item) {
        QAction *a = Item(menu, item);
        ASSERT_NE(a, nullptr) << menu.toStdString() << "/" << item.toStdString();
        ShowMenu(menu);
        a->trigger();
        QCoreApplication::processEvents();
    }
    void ShowMenu(const QString &menu) {
        for (QAction *m : frame->menuBar()->actions())
            if (Plain(m->text()) == menu && m->menu()) emit m->menu()->aboutToShow();
    }
    // View/Offsets with the options dialog answered by OK as it comes up.
    void ChooseOffsets() {
        QTimer::singleShot(0, [] {
            if (auto *dlg = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget())) dlg->OnOK();
        });
        Choose(QStringLiteral("View"), QStringLiteral("Offsets"));
    }
    template <class View> View *Active() const {
        QMdiSubWindow *w = frame->MdiArea()->activeSubWindow();
        return w ? qobject_cast<View *>(w->widget()) : nullptr;
    }
    template <class View> int Count() const {
        int n = 0;
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            n += qobject_cast<View *>(w->widget()) != nullptr;
        return n;
    }
    bool WaitDrawn(CKXWireView *view) {
        QElapsedTimer t;
        t.start();
        while (!(view->IsComplete() && !app->IdleActive()) && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return view->IsComplete();
    }
    static void Shoot(const QImage &img, const char *name) {
        QDir().mkpath(QLatin1String(kShots));
        img.save(QLatin1String(kShots) + QLatin1Char('/') + QLatin1String(name));
    }
    // Where a model point lands in a grabbed picture of the view.
    static QPoint ToImage(CKXWireView *view, const QImage &img, const double *p) {
        double w[3];
        EXPECT_TRUE(view->Project(p, w));
        const double sx = double(img.width()) / view->PictureSize().width();
        const double sy = double(img.height()) / view->PictureSize().height();
        return QPoint(int(w[0] * sx), int(img.height() - 1 - w[1] * sy));
    }
    static bool NearColour(const QImage &img, QPoint q, QColor c, int r = 2) {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (img.valid(q.x() + dx, q.y() + dy) && img.pixelColor(q.x() + dx, q.y() + dy) == c) return true;
        return false;
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
};

} // namespace

// Contours are drawn in their own colours on the default black background:
// the stations (colour 2) and the waterlines (colour 4) show where the
// kernel's contour lines project.
TEST_F(MainFrameTest, ContoursShowInTheirOwnColours) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    const QImage img = view->grabFramebuffer();
    Shoot(img, "wireframe_contours.png");
    EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0, 0));
    for (const char *name : {"stations", "waterlines"}) {
        kx_OBJ c = kx_GetObjectFromName(doc->Model(), name);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(kx_ForceValidTable(c), 1);
        const QColor want = Palette(kx_GetObjectColor(c));
        int checked = 0, hits = 0;
        for (const TableChain *n = kx_GetObjectTableChain(c); n; n = n->next)
            for (int i = n->columns / 5; i < n->columns; i += std::max(1, n->columns / 5)) {
                ++checked;
                hits += NearColour(img, ToImage(view, img, n->points + 3 * i), want);
            }
        EXPECT_GT(checked, 20) << name;
        // Other lines cross the contours here and there.
        EXPECT_GE(hits, checked * 3 / 4) << name << ": " << hits << " of " << checked;
    }
}
