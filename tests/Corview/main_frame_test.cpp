// The main window as a user meets it on a real display (run under Xvfb):
// its menus built from the menu table, every item a command of the command
// table whose window-side handler the frame binds while it lives; the
// example work boat opened, its views drawn and grabbed, the menus of the
// frame triggered as clicks would, the window list and the check marks of
// the view toggles, the help command and the mouse hints.
#include "app/main_frame.h"
#include "app/program_help.h"
#include "app/toolbars.h"
#include "app/whats_new.h"
#include "commands/command_table.h"
#include "dialogs/import_iges_dlg.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/offsets.h"
#include "document/vzf_doc.h"
#include "views/kx_gl_draw.h"
#include "views/curvature_view.h"
#include "views/dependency_view.h"
#include "views/error_view.h"
#include "views/offsets_view.h"
#include "views/render_view.h"
#include "views/report_view.h"
#include "views/selection_set_view.h"
#include "views/two_dd_view.h"
#include "views/wire_view.h"

#include "no_desktop.h"
#include "support/fixture.h"

#include <kxkernel/access.h>
#include <kxkernel/contours.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/offsets.h>
#include <kxkernel/points.h>
#include <platform/file_dialog.h>
#include <platform/file_viewer_dlg.h>
#include <platform/profile.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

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
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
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
    QMenu *Menu(const QString &menu) const {
        for (QAction *m : frame->menuBar()->actions())
            if (Plain(m->text()) == menu && m->menu()) return m->menu();
        return nullptr;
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
        while (!(view->IsComplete() && !app->IdleActive()) && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(view->IsComplete() && !app->IdleActive())
            << "after 120 s the picture was still not complete or idle work was left";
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
                if (img.valid(q.x() + dx, q.y() + dy) && img.pixelColor(q.x() + dx, q.y() + dy) == c)
                    return true;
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
            for (int k = 0; k < n->lines; ++k) {
                int count = 0;
                const int first = kx_TableChainLineRows(n, k, &count);
                for (int i = count / 5; first >= 0 && i < count; i += std::max(1, count / 5)) {
                    ++checked;
                    hits += NearColour(img, ToImage(view, img, n->points + size_t(n->columns) * (first + i)), want);
                }
            }
        EXPECT_GT(checked, 20) << name;
        // Other lines cross the contours here and there, and the hull's own
        // lines, on the same surface, hide parts of them in the depth test.
        EXPECT_GE(hits, checked * 3 / 5) << name << ": " << hits << " of " << checked;
    }
}

namespace {

QList<QAction *> AllItems(QMenuBar *bar) {
    QList<QAction *> items;
    std::function<void(QMenu *)> walk = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator())
                items << a;
        }
    };
    for (QAction *a : bar->actions())
        if (a->menu()) walk(a->menu());
    return items;
}

TEST_F(MainFrameTest, MenusAreTheMenuTableAndRunTheCommandTable) {
    StartApp();
    CMainFrame *frame = app->CreateMainFrame();
    const CommandTable &table = CommandTable::Program();
    const auto rows = CMainFrame::MenuItems();
    std::vector<int> commands;
    for (const auto &[path, id] : rows) {
        if (id == 0) continue; // separator
        const CommandRow *row = table.Find(id);
        ASSERT_NE(row, nullptr) << path.toStdString();
        commands.push_back(id);
    }
    // One action a row, in the table's order, under its menu path.
    const QList<QAction *> items = AllItems(frame->menuBar());
    ASSERT_EQ(items.size(), static_cast<qsizetype>(commands.size()));
    EXPECT_EQ(items.front()->text(), QStringLiteral("&New"));
    EXPECT_EQ(items.front()->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    // Exit ends the File menu, below the export and component entries.
    const QList<QAction *> file = frame->menuBar()->actions().front()->menu()->actions();
    ASSERT_GE(file.size(), 2);
    EXPECT_EQ(file.back()->text(), QStringLiteral("E&xit"));
    EXPECT_TRUE(file[file.size() - 2]->isSeparator());
    bool exportAbove = false;
    for (QAction *a : file)
        exportAbove |= a->menu() && a->text() == QLatin1String("Export &3D");
    EXPECT_TRUE(exportAbove);
    // Without a model the model's commands are disabled, and so is every
    // command whose behaviour is not in the program (no handler); the
    // status-bar item toggles the bar through its command.
    frame->UpdateCommandUINow();
    for (QAction *a : items) {
        const CommandRow *row = table.Find(a->data().toInt());
        ASSERT_NE(row, nullptr) << a->text().toStdString();
        if (!table.Bound(*row)) {
            EXPECT_FALSE(a->isEnabled()) << row->name;
        }
    }
    for (QAction *a : items) {
        if (a->text() == QLatin1String("&Save") || a->text() == QLatin1String("&Undo")) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    QAction *status = nullptr;
    for (QAction *a : items)
        if (a->text() == QLatin1String("&Status Bar")) status = a;
    ASSERT_NE(status, nullptr);
    frame->show();
    const bool shown = frame->statusBar()->isVisible();
    status->trigger();
    EXPECT_NE(frame->statusBar()->isVisible(), shown);
    CommandCall call;
    EXPECT_TRUE(table.Run(59393, call));
    EXPECT_EQ(frame->statusBar()->isVisible(), shown);

    // With the frame gone its handlers go too.
    app->ExitInstance();
    app.reset();
    for (const CommandRow &r : table.Rows())
        EXPECT_EQ(table.Bound(r), !(r.flags & kWindowSide)) << r.name;
}

} // namespace

namespace {

struct Outline {
    double x = 0;
    std::vector<QPointF> pts; // (y, z)
};

std::vector<Outline> ReadStationFile(const QString &path) {
    std::vector<Outline> r;
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "r");
    if (!f) return r;
    int pen = 0;
    double x, y, z;
    while (std::fscanf(f, "%d %lf %lf %lf", &pen, &x, &y, &z) == 4) {
        if (pen == 0 || r.empty()) r.push_back({x, {}});
        r.back().pts.push_back({y, z});
    }
    std::fclose(f);
    return r;
}

double Area(const std::vector<QPointF> &p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const QPointF &u = p[i], &v = p[(i + 1) % p.size()];
        a += u.x() * v.y() - v.x() * u.y();
    }
    return a / 2;
}

} // namespace

// View/Offsets with the options as they come gives every station of the
// example hull as one closed outline (no suspect station, no warning); each
// outline encloses the hull's own section at that X, mirrored. Choosing
// View/Offsets again brings up the same view.
TEST_F(MainFrameTest, OffsetsOfTheWorkBoatAreValidWithTheDefaultOptions) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    ChooseOffsets();
    COffsetsView *view = Active<COffsetsView>();
    ASSERT_NE(view, nullptr);
    const OffsetsState &st = OffsetsStateOf(doc);
    EXPECT_FALSE(st.addDeck);
    EXPECT_FALSE(st.addBottom);
    EXPECT_TRUE(st.badStations.empty());
    EXPECT_EQ(view->SuspectPolylineCount(), 0);
    EXPECT_FALSE(view->PendingWarning().contains(QLatin1String("zero enclosed area")))
        << view->PendingWarning().toStdString();
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    const QImage img = view->grabFramebuffer();
    Shoot(img, "offsets_workboat.png");
    EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0, 0));

    // The hull's half sections, as the stations contours cut them.
    kx_OBJ stations = kx_GetObjectFromName(doc->Model(), "stations");
    ASSERT_EQ(kx_ForceValidTable(stations), 1);
    std::map<int, std::vector<QPointF>> halves; // by X in millimetres
    const TableChain *firstCut = kx_GetObjectTableChain(stations);
    ASSERT_NE(firstCut, nullptr);
    for (const TableChain *n = firstCut; n; n = n->next) {
        // The cuts of the first surface only.
        if (n->reference != firstCut->reference) continue;
        for (int k = 0; k < n->lines; ++k) {
            int count = 0;
            const int first = kx_TableChainLineRows(n, k, &count);
            if (first < 0 || count < 1) continue;
            const double *p = n->points + size_t(n->columns) * first;
            std::vector<QPointF> &h = halves[int(std::lround(p[0] * 1000))];
            for (int i = 0; i < count; ++i)
                h.push_back({p[size_t(n->columns) * i + 1], p[size_t(n->columns) * i + 2]});
        }
    }
    const std::vector<Outline> outlines = ReadStationFile(view->FileName());
    ASSERT_EQ(outlines.size(), 21u);
    ASSERT_EQ(halves.size(), 21u);
    for (const Outline &o : outlines) {
        ASSERT_TRUE(halves.count(int(std::lround(o.x * 1000)))) << o.x;
        std::vector<QPointF> half = halves[int(std::lround(o.x * 1000))];
        if (half.front().y() > half.back().y()) std::reverse(half.begin(), half.end());
        // Closed over the centre plane at the sheer and at the keel.
        half.push_back({0, half.back().y()});
        half.push_back({0, half.front().y()});
        const double want = 2 * std::fabs(Area(half));
        EXPECT_GT(want, 0.5) << o.x;
        EXPECT_NEAR(Area(o.pts), want, 0.01 * want) << o.x;
    }

    // Again: no second window, the same view comes to the front.
    QMdiSubWindow *first = frame->MdiArea()->activeSubWindow();
    const QString title = first->windowTitle();
    frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().first());
    ChooseOffsets();
    EXPECT_EQ(Count<COffsetsView>(), 1);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), first);
    EXPECT_EQ(first->windowTitle(), title);
}

// View/Wireframe brings up the wireframe view, and opens a new one when
// the only one was closed while the offsets view stayed.
TEST_F(MainFrameTest, ViewWireframeReopensAClosedWireframeView) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    ChooseOffsets();
    ASSERT_NE(Active<COffsetsView>(), nullptr);
    Choose(QStringLiteral("View"), QStringLiteral("Wireframe"));
    ASSERT_NE(Active<CWireView>(), nullptr);
    EXPECT_EQ(Count<CWireView>(), 1);

    ASSERT_TRUE(frame->MdiArea()->activeSubWindow()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_EQ(Count<CWireView>(), 0);
    ASSERT_NE(Active<COffsetsView>(), nullptr);
    Choose(QStringLiteral("View"), QStringLiteral("Wireframe"));
    CWireView *view = Active<CWireView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Count<CWireView>(), 1);
    EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_TRUE(WaitDrawn(view));
    EXPECT_GT(view->DrawnCount(), 0);
}

// The Window menu: Cascade keeps the views at a usable size, the open
// windows are listed with the active one checked and chosen from there;
// Ctrl+W is View/Wireframe (not the frames' own close); Axes and Grid
// carry check marks while the active view shows them.
TEST_F(MainFrameTest, WindowMenuKeysAndViewToggles) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    ChooseOffsets();
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 2);

    Choose(QStringLiteral("Window"), QStringLiteral("Cascade"));
    const QSize area = frame->MdiArea()->viewport()->size();
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList()) {
        EXPECT_GE(w->width(), area.width() / 2) << w->windowTitle().toStdString();
        EXPECT_GE(w->height(), area.height() / 2) << w->windowTitle().toStdString();
    }

    ShowMenu(QStringLiteral("Window"));
    QStringList listed;
    QAction *wireItem = nullptr;
    for (QAction *a : Menu(QStringLiteral("Window"))->actions())
        if (a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit()) {
            listed << Plain(a->text());
            EXPECT_EQ(a->isChecked(), a->text().contains(QLatin1String("Offsets")))
                << a->text().toStdString();
            if (a->text().contains(QLatin1String("Wireframe"))) wireItem = a;
        }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("1 Wireframe workboat.vz2:1"),
                                   QStringLiteral("2 Offsets: workboat.vz2:2")}));
    ASSERT_NE(wireItem, nullptr);
    wireItem->trigger();
    EXPECT_NE(Active<CWireView>(), nullptr);

    // Ctrl+W from the offsets view brings up the wireframe view; nothing closes.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().last());
    ASSERT_NE(Active<COffsetsView>(), nullptr);
    QTest::keyClick(Active<COffsetsView>(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(Active<CWireView>(), nullptr);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 2);

    // The toggles follow the active view.
    CWireView *view = Active<CWireView>();
    ASSERT_NE(view, nullptr);
    QAction *axes = Item(QStringLiteral("View"), QStringLiteral("Axes"));
    QAction *grid = Item(QStringLiteral("View"), QStringLiteral("Grid"));
    ASSERT_TRUE(axes && grid);
    EXPECT_TRUE(axes->isCheckable());
    ShowMenu(QStringLiteral("View"));
    EXPECT_FALSE(axes->isChecked());
    EXPECT_FALSE(grid->isChecked());
    Choose(QStringLiteral("View"), QStringLiteral("Axes"));
    Choose(QStringLiteral("View"), QStringLiteral("Grid"));
    EXPECT_TRUE(view->m_axesShown);
    EXPECT_TRUE(view->m_gridSwitch);
    ShowMenu(QStringLiteral("View"));
    EXPECT_TRUE(axes->isChecked());
    EXPECT_TRUE(grid->isChecked());
    Choose(QStringLiteral("View"), QStringLiteral("Axes"));
    ShowMenu(QStringLiteral("View"));
    EXPECT_FALSE(axes->isChecked());
    EXPECT_TRUE(grid->isChecked());
}

// The active model and view stay those of the frame's current window while
// another application window has the focus (a client calling in from outside
// the program finds them there).
TEST_F(MainFrameTest, ActiveModelAndViewDoNotDependOnFocus) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    ChooseOffsets();
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 2);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    // The program loses the focus to another application, as the desktop
    // tells it.
    auto setAppActive = [this](bool active) {
        QEvent w(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(frame, &w);
        QEvent a(active ? QEvent::ApplicationActivate : QEvent::ApplicationDeactivate);
        QCoreApplication::sendEvent(qApp, &a);
        QCoreApplication::processEvents();
    };
    for (const bool wireFirst : {true, false}) {
        setAppActive(true);
        const auto list = frame->MdiArea()->subWindowList();
        frame->MdiArea()->setActiveSubWindow(wireFirst ? list.first() : list.last());
        ASSERT_NE(frame->MdiArea()->activeSubWindow(), nullptr);
        setAppActive(false);
        // The area has no active window now; the program's answers stay.
        EXPECT_EQ(frame->MdiArea()->activeSubWindow(), nullptr);
        EXPECT_EQ(frame->ActiveDocument(), doc);
        EXPECT_EQ(frame->ActiveWireView() != nullptr, wireFirst);
        EXPECT_EQ(frame->ActiveOffsetsView() != nullptr, !wireFirst);
    }
    setAppActive(true);
}

// Every place the program shows one of its files: the help page (F1 in a
// view, Help/Help Topics, the Help button of a toolbar's customisation),
// the two pages of what is new, and the IGES translation log after Yes.
// Where the desktop has no handler for files (handed to it, a file showed
// nothing or an error box came up), each shows the file in a window of the
// program that leaves the program free, at the section asked for, naming
// the file, and no box comes up but the log's question.
TEST_F(MainFrameTest, EveryFileTheProgramShowsAppearsInAWindowOfItsOwn) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    NoDesktopHandler none;
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    const QString iges = Path(QStringLiteral("sphere_cut.igs"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/tests/data/iges/occt_sphere_cut_brep.igs"), iges));
    ASSERT_TRUE(app->Profile().writeInt(QStringLiteral("Display"), QStringLiteral("IgesTypesToKeep"), -1));
    platform::SetFileDialogHook([&iges](const QString &, const QString &) { return iges; });
    answer = platform::IDYES;
    const QString help = ProgramHelpFile();
    const QString whatsNew = QUrl(WhatsNewHelpUrl(5)).toLocalFile();
    ASSERT_FALSE(help.isEmpty());
    ASSERT_FALSE(whatsNew.isEmpty());

    // What the windows of the program showed when looked at.
    struct Seen {
        int windows = 0;
        QString file, anchor, text, place;
        bool modal = true;
        int scrolled = 0;
    } seen;
    auto look = [&seen] {
        const QList<CFileViewerDlg *> open = CFileViewerDlg::OpenViewers();
        seen = Seen{};
        seen.windows = int(open.size());
        if (open.isEmpty()) return;
        CFileViewerDlg *v = open.last();
        seen.file = v->FilePath();
        seen.anchor = v->Anchor();
        seen.text = v->Browser()->toPlainText();
        seen.place = v->PlaceLabel()->text();
        seen.modal = v->isModal() || QApplication::activeModalWidget() == v;
        seen.scrolled = v->Browser()->verticalScrollBar()->value();
    };
    auto customise = [&] {
        // The dialog is modal: its Help is pressed, and the window looked
        // at, while it is up.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dlg = qobject_cast<CToolbarCustomizeDlg *>(QApplication::activeModalWidget());
            if (!dlg) return;
            poll.stop();
            for (QPushButton *b : dlg->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("Help")) QTest::mouseClick(b, Qt::LeftButton);
            look();
            dlg->accept();
        });
        poll.start();
        frame->RunMenuCommand(32930);
    };
    struct Case {
        const char *what;
        std::function<void()> open;
        QString file;
        const char *anchor;
        const char *phrase;
        size_t boxes;
    };
    const Case cases[] = {
        {"F1 in the wireframe view", [&] { QTest::keyClick(frame->ActiveWireView(), Qt::Key_F1); }, help, "",
         "Bringing a hull in from elsewhere", 0},
        {"Help/Help Topics", [&] { Choose(QStringLiteral("Help"), QStringLiteral("Help Topics")); }, help, "",
         "Bringing a hull in from elsewhere", 0},
        {"Help/What's New 4.X Help Topics",
         [&] { Choose(QStringLiteral("Help"), QStringLiteral("What's New 4.X Help Topics")); }, whatsNew,
         "version-4", "Version 4.X", 0},
        {"Help/What's New 5.0 Help Topics",
         [&] { Choose(QStringLiteral("Help"), QStringLiteral("What's New 5.0 Help Topics")); }, whatsNew,
         "version-5", "Version 5.0", 0},
        {"Help of Settings/Preferences/Toolbar", customise, help, "toolbars", "Toolbars and palettes", 0},
        {"File/Import/IGES, Yes to the log",
         [&] {
             AcceptDialogs options;
             frame->RunMenuCommand(33116);
         },
         IgesLogPath(iges), "", "* Translation started at", 1},
    };
    for (const Case &c : cases) {
        messages.clear();
        seen = Seen{};
        c.open();
        QCoreApplication::processEvents();
        if (seen.windows == 0) look();
        EXPECT_EQ(seen.windows, 1) << c.what;
        EXPECT_EQ(seen.file, c.file) << c.what;
        EXPECT_EQ(seen.anchor, QLatin1String(c.anchor)) << c.what;
        EXPECT_TRUE(seen.text.contains(QLatin1String(c.phrase))) << c.what;
        EXPECT_TRUE(seen.place.contains(c.file)) << c.what << ": " << seen.place.toStdString();
        EXPECT_FALSE(seen.modal) << c.what;
        // The toolbars' section lies far down the page: the window shows it.
        if (QLatin1String(c.anchor) == QLatin1String("toolbars")) EXPECT_GT(seen.scrolled, 0) << c.what;
        EXPECT_EQ(messages.size(), c.boxes)
            << c.what << ": " << MessageTexts().join(QLatin1Char('|')).toStdString();
        for (CFileViewerDlg *v : CFileViewerDlg::OpenViewers())
            v->close();
        QCoreApplication::processEvents();
    }
    platform::SetFileDialogHook({});
}

// The help page names the mouse gestures and keys, modelling, the command
// language, automation and the topic the crash warning names.
TEST_F(MainFrameTest, TheHelpPageCoversTheProgram) {
    const QString text = QString::fromUtf8(ReadFileBytes(ProgramHelpFile()));
    for (const char *words : {"right-drag", "<kbd>Ctrl</kbd> + right-drag", "<kbd>Alt</kbd> + right-drag",
                              "<kbd>Alt</kbd> + left-drag", "the wheel is not used", "View &gt; Offsets",
                              "<h2>A first hull</h2>", "passes through its points", "CLoftSurf",
                              "<h2>Command language</h2>", "vezrawin /m file.txt", "<code>/Application</code>",
                              "<code>Invoke(member, kind, args)</code>", "WL Fwd X",
                              "<h2>Program Operations</h2>\n<h3>Assertions</h3>"})
        EXPECT_TRUE(text.contains(QLatin1String(words))) << words;
}

// What a newcomer bringing a hull in from elsewhere looked for in the help:
// each subject is on the page. The example offsets file the page gives
// reads as it says: two stations 10 apart, of three points each.
TEST_F(MainFrameTest, TheHelpAnswersWhatANewcomerLooksFor) {
    StartApp();
    const QString text = QString::fromUtf8(ReadFileBytes(ProgramHelpFile()));
    const std::pair<const char *, const char *> subjects[] = {
        {"the import menus", "<b>File &gt; Import &gt; IGES</b>"},
        {"the import menus", "<b>File &gt; Import &gt; DXF</b>"},
        {"the import verbs", "<code>ImportOFE</code>"},
        {"the IGES types taken at first", "only 126 (Rational\nB-Spline Curve) and 128"},
        {"Use Lightweight NURBS", "<b>Use Lightweight NURBS</b> (off each time the dialog opens)"},
        {"Use Lightweight NURBS", "<code>LtNURBSurf</code> that holds its knots, control points and weights"},
        {"the layer of imported control points",
         "<tr><td>253</td><td>the supporting objects: the control points"},
        {"that layer is off", "switch layer 253 on in <b>Settings &gt; Layers</b>"},
        {"the translation log", "<code>hull.igs</code> gives <code>hull.rpt</code>"},
        {"the coordinate box after a drag", "<h3 id=\"after-drag\">The box after a drag</h3>"},
        {"switching the box off", "<b>Prompt after drag</b> in the dialog of <b>Settings &gt; Dragging</b>"},
        {"the offsets file's layout", "<h3 id=\"offsets-file\">Offsets files (OFE)</h3>"},
        {"the offsets file's units", "hundredths of the model's length unit"},
        {"the offsets file's point lines", "its height z &times; 100, then its half-breadth y &times; 100"},
    };
    for (const auto &[subject, phrase] : subjects)
        EXPECT_TRUE(text.contains(QLatin1String(phrase))) << subject << ": " << phrase;

    const qsizetype at =
        text.indexOf(QLatin1String("<pre>"), text.indexOf(QLatin1String("For example two stations")));
    ASSERT_GT(at, 0);
    const QString example = text.mid(at + 5, text.indexOf(QLatin1String("</pre>"), at) - at - 5);
    const QString file = Path(QStringLiteral("barge.ofe"));
    ASSERT_TRUE(WriteAll(file, example.toLatin1() + '\n'));
    kx_MODEL m = kx_CreateModel("Barge", nullptr);
    ASSERT_EQ(kx_ImportOFE(m, file.toLocal8Bit().constData(), nullptr, nullptr, 7), 0);
    std::vector<std::array<double, 3>> points;
    int curves = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        EXPECT_EQ(kx_GetObjectLayer(o), 7);
        if (kx_GetObjectType(o) == kx_GetTypeNo("BCurve")) ++curves;
        double p[3];
        if (kx_GetObjectType(o) == kx_GetTypeNo("FramePoint") && kx_EvalPoint(o, p))
            points.push_back({p[0], p[1], p[2]});
    }
    EXPECT_EQ(curves, 2);
    const std::vector<std::array<double, 3>> expected = {{0, 0, 0},  {0, 4, 1},  {0, 4, 2},  {0, 0, 2},
                                                         {10, 0, 0}, {10, 4, 1}, {10, 4, 2}, {10, 0, 2}};
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(points[i][size_t(k)], expected[i][size_t(k)], 1e-9) << i;
    kx_DestroyModel(m);
}

// The appendage road of the help page: what a yacht designer looked for is
// on it, and its example model (a fin under a flat bottom, as the page
// prints it) loads and every object of it evaluates without error.
TEST_F(MainFrameTest, TheHelpsAppendageRoadAndItsModelEvaluate) {
    StartApp();
    const QString text = QString::fromUtf8(ReadFileBytes(ProgramHelpFile()));
    for (const char *phrase :
         {"<h2 id=\"appendages\">", "trailing edge, thickness point, leading edge",
          "draws a hook: put the trailing edge first", "which sets the\nlevel of the cut",
          "every other loop is a hole", "The fillet of the outside corner", "<b>Log-tolerance</b>",
          "<b>Edit &gt; Transform &gt; Scale</b>", "the model size times 0.0005, which is 5 mm on a 10 m yacht",
          "the program offers it on\nno menu"})
        EXPECT_TRUE(text.contains(QLatin1String(phrase))) << phrase;

    const QLatin1String open("<pre class=\"model\" id=\"fin-model\">");
    const qsizetype at = text.indexOf(open);
    ASSERT_GT(at, 0);
    const qsizetype from = at + open.size();
    QString model = text.mid(from, text.indexOf(QLatin1String("</pre>"), from) - from);
    model.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    const QString file = Path(QStringLiteral("fin.vz2"));
    ASSERT_TRUE(WriteAll(file, model.toLatin1()));
    kx_MODEL m = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(file.toLocal8Bit().constData(), nullptr, &m), 0);
    int objects = 0;
    std::vector<std::string> types;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o), ++objects) {
        EXPECT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectName(o);
        EXPECT_EQ(kx_GetObjectError(o), 0) << kx_GetObjectName(o);
        types.emplace_back(kx_GetTypeName(kx_GetObjectType(o)));
    }
    // The objects the steps name are all in the example.
    for (const char *type : {"FCurve", "FSnake", "RuledSurf", "IntSnake", "TrimSurf"})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
    EXPECT_GT(objects, 20);
    kx_DestroyModel(m);
}

// Every menu path the help page names ("<b>Create &gt; Contours &gt;
// XContours</b>") is a menu item of the program, so the page sends nobody to
// a menu that is not there; the topics a first user looked for are on it.
TEST_F(MainFrameTest, TheHelpPageNamesMenusThatExist) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    const QString text = QString::fromUtf8(ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/Corview/help/vezrawin.html")));
    ASSERT_FALSE(text.isEmpty());
    const QRegularExpression path(QStringLiteral("<b>([^<]+(?: &gt; [^<]+)+)</b>"));
    int paths = 0;
    for (auto it = path.globalMatch(text); it.hasNext();) {
        QStringList names = it.next().captured(1).split(QStringLiteral(" &gt; "));
        for (QString &n : names) n = n.simplified();
        QMenu *menu = Menu(names[0]);
        ASSERT_NE(menu, nullptr) << names.join(QLatin1Char('/')).toStdString();
        QAction *found = nullptr;
        for (qsizetype k = 1; k < names.size() && menu; ++k) {
            found = nullptr;
            for (QAction *a : menu->actions())
                if (Plain(a->text()) == names[k]) found = a;
            ASSERT_NE(found, nullptr) << names.join(QLatin1Char('/')).toStdString();
            menu = k + 1 < names.size() ? found->menu() : nullptr;
        }
        ++paths;
    }
    EXPECT_GT(paths, 10);
    for (const char *words :
         {"Create &gt; Contours &gt; XContours", "Select &gt; By Name", "<b>Add Bottom</b>",
          "<b>Add Deck</b>", "<b>Gap</b>", "the first click on a point", "<code>%cmdmsg.txt</code>",
          "<code>SetPath</code>", "<code>No session bus</code>",
          // Curvature is a Tools item; the stations reach the hydrostatics
          // program as an OFE file it opens.
          "<b>Tools &gt; Surface Curvatures</b>", "<b>File &gt; Save Offsets &gt; OFE</b>",
          "open the OFE file"})
        EXPECT_TRUE(text.contains(QLatin1String(words))) << words;
}

// A model without a "View:" line opens on its home view (along x, as the
// model's defaults give it) with the whole model in the picture: the camera
// it opens with is the one F9 gives with the symmetry images shown, and
// every corner of the model's box lies inside the picture.
TEST_F(MainFrameTest, AModelWithoutItsViewLineOpensFramed) {
    StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    frame = app->CreateMainFrame();
    frame->resize(1000, 760);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    QByteArray text = ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/contours_hull.vz2"));
    const qsizetype at = text.indexOf("\nView:");
    ASSERT_GT(at, 0);
    text.remove(at + 1, text.indexOf('\n', at + 1) - at);
    ASSERT_FALSE(text.contains("View:"));
    const QString path = Path(QStringLiteral("noview.vz2"));
    ASSERT_TRUE(WriteAll(path, text));
    doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    const Camera opened = view->Cam();
    EXPECT_EQ(opened.lat, 0);
    EXPECT_EQ(opened.lon, 0);
    double mn[3], mx[3];
    ASSERT_TRUE(view->ModelBox(mn, mx));
    const QSize size = view->PictureSize();
    for (int c = 0; c < 8; ++c) {
        const double p[3] = {c & 1 ? mx[0] : mn[0], c & 2 ? mx[1] : mn[1], c & 4 ? mx[2] : mn[2]};
        double w[3];
        ASSERT_TRUE(view->Project(p, w));
        EXPECT_TRUE(w[0] >= 0 && w[0] <= size.width() && w[1] >= 0 && w[1] <= size.height())
            << c << ": " << w[0] << " " << w[1] << " in " << size.width() << " x " << size.height();
    }
    // The home camera frames the model with its symmetry images, as F9
    // does in a view that shows them (F5).
    view->setFocus();
    ASSERT_EQ(view->m_symmetryImages, 0);
    QTest::keyClick(view, Qt::Key_F5);
    QTest::keyClick(view, Qt::Key_F9);
    EXPECT_NEAR(view->Cam().radius, opened.radius, 1e-6 * opened.radius);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(view->Cam().target[k], opened.target[k], 1e-6 * opened.radius);
}

// The camera keeps its gestures: the wheel and a plain left click leave it
// as it is and name the gestures in the status bar; a right-drag orbits.
TEST_F(MainFrameTest, WheelAndLeftClickNameTheMouseGestures) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    const QString radius = view->RadiusText(), lon = view->LonText();
    const QPoint mid(view->width() / 2, view->height() / 2);
    QWheelEvent wheel(mid, view->mapToGlobal(mid), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    EXPECT_EQ(view->RadiusText(), radius);
    EXPECT_EQ(frame->StatusMessage(), CPolarGLView::MouseBindingsText());
    EXPECT_TRUE(frame->StatusMessage().contains(QLatin1String("Right-drag: rotate")));

    app->ClearStatusText(nullptr);
    EXPECT_NE(frame->StatusMessage(), CPolarGLView::MouseBindingsText());
    // A left click on empty space (a corner of the view) picks nothing.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_EQ(frame->StatusMessage(), CPolarGLView::MouseBindingsText());
    EXPECT_EQ(view->LonText(), lon);

    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, mid);
    QMouseEvent move(QEvent::MouseMove, QPointF(mid + QPoint(40, 0)),
                     view->mapToGlobal(QPointF(mid + QPoint(40, 0))), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, mid + QPoint(40, 0));
    EXPECT_NE(view->LonText(), lon);
}

// Each kind of view window is titled with its kind's prefix and the model's
// title (numbered when the model has several windows).
TEST_F(MainFrameTest, ViewWindowsAreTitledByTheirKind) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    const QString title = doc->GetTitle();
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "hull"), 1);
    const struct {
        const char *item, *prefix;
        bool dialog;
    } cases[] = {{"Render", "Rendering: ", true},
                 {"Ship Lines", "Ship Lines: ", true},
                 {"Dependency", "Dependency: ", false},
                 {"Selection Set", "Selection Set: ", false},
                 {"Errors", "Errors: ", false}};
    for (const auto &c : cases) {
        frame->MdiArea()->setActiveSubWindow(
            frame->MdiArea()->subWindowList(QMdiArea::CreationOrder).first());
        if (c.dialog)
            QTimer::singleShot(0, [] {
                if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    QMetaObject::invokeMethod(d, "accept");
            });
        Choose(QStringLiteral("View"), QLatin1String(c.item));
        QMdiSubWindow *w = frame->MdiArea()->activeSubWindow();
        ASSERT_NE(w, nullptr) << c.item;
        EXPECT_TRUE(w->windowTitle().startsWith(QLatin1String(c.prefix) + title + QLatin1Char(':')))
            << w->windowTitle().toStdString();
    }
    frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList(QMdiArea::CreationOrder).first());
    ChooseOffsets();
    ASSERT_NE(Active<COffsetsView>(), nullptr);
    EXPECT_TRUE(
        frame->MdiArea()->activeSubWindow()->windowTitle().startsWith(QStringLiteral("Offsets: ") + title))
        << frame->MdiArea()->activeSubWindow()->windowTitle().toStdString();
    EXPECT_EQ(frame->MdiArea()->subWindowList(QMdiArea::CreationOrder).first()->windowTitle(),
              QStringLiteral("Wireframe ") + title + QStringLiteral(":1"));
}

// Each kind of view chosen twice from the wireframe: the kinds that are
// reused bring their one window to the front the second time, Dependency
// and Surface Curvatures open another window each time, and a text report
// shown again is the same window on the same file. A window brought to the
// front asks nothing again (the offsets options, the weight schedule's
// scope).
TEST_F(MainFrameTest, AViewKindChosenAgainIsReusedOrOpenedAsItsTableSays) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    // Every dialog a view asks through is answered by OK, and counted.
    int asked = 0;
    QTimer ok;
    ok.setInterval(10);
    QObject::connect(&ok, &QTimer::timeout, [&asked] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *offsets = qobject_cast<COffsetsDlg *>(w)) {
            ++asked;
            offsets->OnOK();
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            ++asked;
            QMetaObject::invokeMethod(d, "accept");
        }
    });
    ok.start();
    const auto reportFile = [this]() -> QString {
        auto *v = Active<CFixedEditView>();
        return v ? v->FileName() : QString();
    };
    const struct {
        const char *menu, *item;
        std::function<int()> count;
        int added; // windows after two choices
        int asked; // dialogs asked through: none again for a reused window
    } cases[] = {
        {"View", "Wireframe", [this] { return Count<CWireView>(); }, 0, 0},
        {"View", "Selection Set", [this] { return Count<CSelectionSetView>(); }, 1, 0},
        {"View", "Dependency", [this] { return Count<CDependencyView>(); }, 2, 0},
        {"Tools", "Surface Curvatures",
         [this] {
             // The curvature view sits in a split frame with its legend.
             int n = 0;
             for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
                 n += w->widget() && w->widget()->findChild<CSurfaceCurvature *>() != nullptr;
             return n;
         },
         2, 2},
        // After the curvature views: they are not taken for a render view.
        {"View", "Render", [this] { return Count<CRenderView>(); }, 1, 1},
        {"View", "Errors", [this] { return Count<CErrorView>(); }, 1, 0},
        {"View", "Ship Lines", [this] { return Count<CShipLinesView>(); }, 1, 1},
        {"View", "Offsets", [this] { return Count<COffsetsView>(); }, 1, 1},
        {"View", "History", [this] { return Count<CFixedEditView>(); }, 1, 0},
        {"Tools", "Mass Properties", [this] { return Count<CFixedEditView>(); }, 1, 0},
        {"Tools", "Weight Schedule", [this] { return Count<CFixedEditView>(); }, 1, 1},
    };
    for (const auto &c : cases) {
        const std::string what = std::string(c.menu) + "/" + c.item;
        const int before = c.count();
        const int windowsBefore = int(frame->MdiArea()->subWindowList().size());
        QString shown[2];
        asked = 0;
        for (QString &file : shown) {
            frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList(QMdiArea::CreationOrder).first());
            ASSERT_NE(Active<CWireView>(), nullptr) << what;
            doc->ClearSelection();
            doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "hull"));
            Choose(QLatin1String(c.menu), QLatin1String(c.item));
            QCoreApplication::processEvents();
            file = reportFile();
        }
        EXPECT_EQ(c.count() - before, c.added) << what;
        EXPECT_EQ(int(frame->MdiArea()->subWindowList().size()) - windowsBefore, c.added) << what;
        // The second choice left its kind's window active.
        if (c.added > 0)
            EXPECT_NE(frame->MdiArea()->activeSubWindow(),
                      frame->MdiArea()->subWindowList(QMdiArea::CreationOrder).first())
                << what;
        EXPECT_EQ(shown[0], shown[1]) << what;
        EXPECT_EQ(asked, c.asked) << what;
    }
    ok.stop();
}

// A window of any kind that goes without being closed (its frame deleted,
// as when the main frame goes with models still open) takes its view off
// the model's list: the model never tells a view that is gone.
TEST_F(MainFrameTest, AViewWhoseWindowIsDeletedLeavesItsModel) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    QTimer ok;
    ok.setInterval(10);
    QObject::connect(&ok, &QTimer::timeout, [] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *offsets = qobject_cast<COffsetsDlg *>(w)) offsets->OnOK();
        else if (auto *d = qobject_cast<QDialog *>(w)) QMetaObject::invokeMethod(d, "accept");
    });
    ok.start();
    const std::pair<const char *, const char *> kinds[] = {
        {"View", "Dependency"}, {"View", "Selection Set"}, {"View", "Errors"},
        {"View", "Render"},     {"View", "Ship Lines"},    {"View", "Offsets"},
        {"View", "History"},    {"Tools", "Surface Curvatures"},
    };
    for (const auto &[menu, item] : kinds) {
        const std::string what = std::string(menu) + "/" + item;
        frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList(QMdiArea::CreationOrder).first());
        doc->ClearSelection();
        doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), "hull"));
        const size_t views = doc->Views().size();
        Choose(QLatin1String(menu), QLatin1String(item));
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc->Views().size() == views + 1; }, 120000)) << what;
        QMdiSubWindow *w = frame->MdiArea()->activeSubWindow();
        ASSERT_NE(w, frame->MdiArea()->subWindowList(QMdiArea::CreationOrder).first()) << what;
        delete w;
        QCoreApplication::processEvents();
        EXPECT_EQ(doc->Views().size(), views) << what;
        // The model changes: every view on its list is told.
        doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    }
    ok.stop();
}

// A model whose open reports a warning condition: Yes to viewing the
// report shows it in front of the model's new wireframe window, not behind.
TEST_F(MainFrameTest, TheWarningsReportAskedForIsInFrontOfTheNewModel) {
    StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    frame = app->CreateMainFrame();
    frame->resize(1000, 760);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    // A blend whose fourth edge stops 0.25 short of the first.
    const QString path = Path(QStringLiteral("blend.vz2"));
    ASSERT_TRUE(WriteAll(path, "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                               "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\nAbsPoint c 1 1 / 1 1 0 ;\n"
                               "AbsPoint f 1 1 / 0 1 0 ;\nAbsPoint g 1 1 / 0 0.25 0 ;\n"
                               "Line l1 1 1 8x1 / * a b ;\nLine e2 1 1 8x1 / * b c ;\nLine e3 1 1 8x1 / * f c ;\n"
                               "Line e4 1 1 8x1 / * f g ;\nBlendSurf BL 1 1 4x2 4x2 0 / * * { l1 e2 e3 e4 } ;\n"
                               "EndModel;\n"));
    answer = platform::IDYES;
    doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty() && Active<CFixedEditView>() != nullptr; }, 120000));
    EXPECT_TRUE(messages.back().text.startsWith(QStringLiteral("1 warning condition was detected during File/Open.")));
    auto *report = Active<CFixedEditView>();
    ASSERT_NE(report, nullptr) << frame->MdiArea()->activeSubWindow()->windowTitle().toStdString();
    EXPECT_EQ(report->FileName(), Path(QStringLiteral("%vzfwarn.txt")));
    EXPECT_EQ(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).last(), frame->MdiArea()->activeSubWindow());
    EXPECT_TRUE(report->toPlainText().contains(QStringLiteral("1. BlendSurf BL has a gap of 0.250 between components 4 and 1.")));
    EXPECT_EQ(Count<CWireView>(), 1);
}

// Tools/Surface Curvatures... is offered for one surface, or a surface and
// an object to measure clearance to, and for nothing else; chosen without
// such a selection (as a command) it never opens the internal-error box.
TEST_F(MainFrameTest, SurfaceCurvaturesIsOfferedForItsSelectionOnly) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    QAction *item = Item(QStringLiteral("Tools"), QStringLiteral("Surface Curvatures"));
    ASSERT_NE(item, nullptr);
    const struct {
        std::vector<const char *> names;
        bool offered;
    } cases[] = {{{}, false},       {{"hull"}, true},          {{"hull", "s2p2"}, true},
                 {{"keel"}, false}, {{"s2p2", "hull"}, false}, {{"hull", "keel", "s2p2"}, false}};
    for (const auto &c : cases) {
        doc->ClearSelection();
        for (const char *n : c.names)
            doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), n));
        ShowMenu(QStringLiteral("Tools"));
        EXPECT_EQ(item->isEnabled(), c.offered)
            << c.names.size() << " " << (c.names.empty() ? "" : c.names[0]);
    }
    doc->ClearSelection();
    const int frames = int(frame->MdiArea()->subWindowList().size());
    frame->RunMenuCommand(32960);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), frames);
    for (const QString &t : MessageTexts())
        EXPECT_FALSE(t.contains(QLatin1String("trapped an internal error"))) << t.toStdString();
}

// With an empty selection (or the supports set of a pick current) the
// Select menu's Supports and Dependents submenus are greyed; a selection
// offers them.
TEST_F(MainFrameTest, SelectSupportsAndDependentsAreGreyedWithoutASelection) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    ASSERT_NE(doc, nullptr);
    QAction *supports = Item(QStringLiteral("Select"), QStringLiteral("Supports"));
    QAction *dependents = Item(QStringLiteral("Select"), QStringLiteral("Dependents"));
    ASSERT_TRUE(supports && dependents && supports->menu() && dependents->menu());
    doc->ClearSelection();
    ShowMenu(QStringLiteral("Select"));
    EXPECT_FALSE(supports->isEnabled());
    EXPECT_FALSE(dependents->isEnabled());
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "hull"), 1);
    ShowMenu(QStringLiteral("Select"));
    EXPECT_TRUE(supports->isEnabled());
    EXPECT_TRUE(dependents->isEnabled());
    // As the user sees it: the open menu with its greyed headers.
    doc->ClearSelection();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    QMenu *select = Menu(QStringLiteral("Select"));
    ASSERT_NE(select, nullptr);
    select->popup(frame->mapToGlobal(QPoint(60, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(select, 120000));
    EXPECT_FALSE(supports->isEnabled());
    Shoot(select->grab().toImage(), "select_menu_empty_selection.png");
    select->hide();
}

// Edit/Delete Selection Set asks first as the two confirmation settings
// say: with ConfirmMultipleDelete=no, Ctrl+A then Del deletes every object
// without a question; one object still asks while ConfirmSingleDelete is on.
// Only system objects selected: nothing is deleted and the status says so.
TEST_F(MainFrameTest, DeleteConfirmationsFollowTheirSettings) {
    OpenWorkBoat(QStringLiteral("[Display]\nWireframeAxes=no\n[Settings]\nConfirmMultipleDelete=no\n"));
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    // One object: the question, and Cancel keeps it.
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "seam"), 1);
    answer = platform::IDCANCEL;
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("1 object will be deleted:")))
        << messages[0].text.toStdString();
    EXPECT_NE(kx_GetObjectFromName(doc->Model(), "seam"), nullptr);
    // Everything: no question.
    answer = platform::IDOK;
    messages.clear();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    ASSERT_GT(doc->GetCurrentSelectionSetSize(), 40);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "hull"), nullptr);
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "seam"), nullptr);
    // Only a system object selected.
    doc->AppendToSelection(kx_DEFAULTOBJECT);
    ASSERT_EQ(doc->GetCurrentSelectionSetSize(), 1);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("Deleted 0 object."));
}

// A moved toolbar comes back where it was: the bars' docking state is kept
// in the profile when the program closes and restored at the next start.
TEST_F(MainFrameTest, MovedToolbarComesBackWhereItWas) {
    StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
    frame = app->CreateMainFrame();
    frame->resize(1000, 760);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    ASSERT_EQ(frame->toolBarArea(frame->CreatePalette()), Qt::TopToolBarArea);
    // The user drags the Create palette to the left edge and the main
    // toolbar to the bottom, then closes the program.
    frame->addToolBar(Qt::LeftToolBarArea, frame->CreatePalette());
    frame->addToolBar(Qt::BottomToolBarArea, frame->MainToolBar());
    ASSERT_TRUE(frame->close());
    app->ExitInstance();
    app.reset();
    EXPECT_TRUE(QString::fromLatin1(ReadAll(Path(QStringLiteral("vezrawin.ini"))))
                    .contains(QLatin1String("[CtrlbarSettings]")));

    StartApp();
    frame = app->CreateMainFrame();
    frame->resize(1000, 760);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    EXPECT_EQ(frame->toolBarArea(frame->CreatePalette()), Qt::LeftToolBarArea);
    EXPECT_EQ(frame->toolBarArea(frame->MainToolBar()), Qt::BottomToolBarArea);
    EXPECT_TRUE(frame->CreatePalette()->isVisible());
    EXPECT_TRUE(frame->MainToolBar()->isVisible());
    QCoreApplication::processEvents();
    Shoot(frame->grab().toImage(), "bars_restored.png");
}
