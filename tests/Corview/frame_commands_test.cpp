// The main window's own commands on a real display (run under Xvfb): the
// view commands that bring an open view back (restored from an icon) or
// always open another, the report commands that show a report once, the
// bar toggles with their check marks and profile keys, the close that
// keeps the bar layouts whatever the user answers, the recently used files
// and dropped files, and the Command window with its Silent box and the one
// Stop dialog of spins, animations and computations.
#include "app/main_frame.h"
#include "app/toolbars.h"
#include "dialogs/animation_dlg.h"
#include "dialogs/command_dlgs.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/animation.h"
#include "views/curvature_view.h"
#include "views/dependency_view.h"
#include "views/error_view.h"
#include "views/offsets_view.h"
#include "views/render_view.h"
#include "views/report_view.h"
#include "views/selection_set_view.h"
#include "views/two_dd_view.h"
#include "views/wire_view.h"

#include "support/fixture.h"

#include <platform/profile.h>

#include <kxkernel/object.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char *const kShots = "/tmp/vesmar_shots";

QString Plain(QString text) { return text.remove(QLatin1Char('&')).remove(QStringLiteral("...")); }

class FrameCommandsTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        // The bars keep their layouts in the per-user registry: a folder of
        // this run, emptied before each test.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QSettings registry(QStringLiteral("Norvane"), QStringLiteral("Vesmar"));
        registry.remove(QStringLiteral("Main Tool Bar"));
        registry.remove(QStringLiteral("Create Palette"));
    }
    void StartFrame(const QString &ini = QStringLiteral("[Display]\nWireframeAxes=no\n")) {
        StartApp(ini);
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    }
    CVzfDoc *OpenWorkBoat(const QString &name = QStringLiteral("workboat.vz2")) {
        const QString path = Path(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), path));
        return app->OpenDocumentFile(path);
    }
    CVzfDoc *OpenSmall(const QString &name = QStringLiteral("small.vz2")) {
        const QString path = Path(name);
        EXPECT_TRUE(WriteAll(path, SmallModelText()));
        return app->OpenDocumentFile(path);
    }
    QAction *Item(const QString &menu, const QString &item) const {
        for (QAction *m : frame->menuBar()->actions())
            if (Plain(m->text()) == menu && m->menu())
                for (QAction *a : m->menu()->actions())
                    if (Plain(a->text()) == item) return a;
        return nullptr;
    }
    void ShowMenu(const QString &menu) {
        for (QAction *m : frame->menuBar()->actions())
            if (Plain(m->text()) == menu && m->menu()) emit m->menu()->aboutToShow();
    }
    // Opens the menu as a click on its title does, then the item, with any
    // dialog that comes up answered by OK.
    void Choose(const QString &menu, const QString &item) {
        QAction *a = Item(menu, item);
        ASSERT_NE(a, nullptr) << menu.toStdString() << "/" << item.toStdString();
        ShowMenu(menu);
        ASSERT_TRUE(a->isEnabled()) << menu.toStdString() << "/" << item.toStdString();
        QTimer::singleShot(0, [] {
            if (auto *o = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget()))
                o->OnOK();
            else if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                QMetaObject::invokeMethod(d, "accept");
        });
        a->trigger();
        QCoreApplication::processEvents();
    }
    // The windows that show a view of the kind (a curvature view sits in
    // a split frame with its legend).
    template <class View> int Count() const {
        int n = 0;
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            n += qobject_cast<View *>(w->widget()) != nullptr || w->widget()->findChild<View *>() != nullptr;
        return n;
    }
    QMdiSubWindow *Active() const { return frame->MdiArea()->activeSubWindow(); }
    QMdiSubWindow *FrameOf(QWidget *view) const {
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            if (w->widget() == view) return w;
        return nullptr;
    }
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Waits until the Stop dialog sits on the view's corner: the window
    // system places a window of its own when it gets to it.
    static bool OnCorner(QWidget *stop, QWidget *view) {
        const bool there =
            QTest::qWaitFor([&] { return stop->pos() == view->mapToGlobal(QPoint(0, 0)); }, 30000);
        EXPECT_TRUE(there) << PointText(stop->pos()) << " against the corner "
                           << PointText(view->mapToGlobal(QPoint(0, 0)));
        return there;
    }
    QString ProfileText(const char *section, const char *key) {
        return app->Profile().getString(QLatin1String(section), QLatin1String(key), QStringLiteral("(none)"));
    }

    CMainFrame *frame = nullptr;
};

} // namespace

// The view commands that keep one view of a kind bring that view back, from
// an icon too, and open no second one; Dependency and Surface Curvatures
// open another window every time; Render with only a curvature view open
// opens a render view.
TEST_F(FrameCommandsTest, ViewCommandsBringTheirViewBackOrOpenAnother) {
    StartFrame();
    CVzfDoc *doc = OpenWorkBoat();
    ASSERT_NE(doc, nullptr);
    QMdiSubWindow *wire = Active();
    ASSERT_NE(wire, nullptr);
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "hull"), 1);

    // Curvature views first: a render view comes anyway.
    Choose(QStringLiteral("Tools"), QStringLiteral("Surface Curvatures"));
    Choose(QStringLiteral("Tools"), QStringLiteral("Surface Curvatures"));
    EXPECT_EQ(Count<CSurfaceCurvature>(), 2);
    frame->MdiArea()->setActiveSubWindow(wire);
    Choose(QStringLiteral("View"), QStringLiteral("Render"));
    EXPECT_EQ(Count<CRenderView>(), 1);
    EXPECT_NE(qobject_cast<CRenderView *>(Active()->widget()), nullptr);
    frame->MdiArea()->setActiveSubWindow(wire);
    Choose(QStringLiteral("View"), QStringLiteral("Dependency"));
    frame->MdiArea()->setActiveSubWindow(wire);
    Choose(QStringLiteral("View"), QStringLiteral("Dependency"));
    EXPECT_EQ(Count<CDependencyView>(), 2);

    const struct {
        const char *menu, *item;
        std::function<int()> count;
        std::function<bool(QWidget *)> is;
    } kinds[] = {
        {"View", "Wireframe", [&] { return Count<CWireView>(); },
         [](QWidget *w) { return qobject_cast<CWireView *>(w) != nullptr; }},
        {"View", "Render", [&] { return Count<CRenderView>(); },
         [](QWidget *w) { return qobject_cast<CRenderView *>(w) != nullptr; }},
        {"View", "Selection Set", [&] { return Count<CSelectionSetView>(); },
         [](QWidget *w) { return qobject_cast<CSelectionSetView *>(w) != nullptr; }},
        {"View", "Errors", [&] { return Count<CErrorView>(); },
         [](QWidget *w) { return qobject_cast<CErrorView *>(w) != nullptr; }},
        {"View", "Ship Lines", [&] { return Count<CShipLinesView>(); },
         [](QWidget *w) { return qobject_cast<CShipLinesView *>(w) != nullptr; }},
        {"View", "Offsets", [&] { return Count<COffsetsView>(); },
         [](QWidget *w) { return qobject_cast<COffsetsView *>(w) != nullptr; }},
        {"Tools", "Mass Properties", [&] { return Count<CFixedEditView>(); },
         [](QWidget *w) { return qobject_cast<CFixedEditView *>(w) != nullptr; }},
    };
    for (const auto &k : kinds) {
        // Opened (or already there), then made an icon while another window
        // is active.
        frame->MdiArea()->setActiveSubWindow(wire);
        Choose(QLatin1String(k.menu), QLatin1String(k.item));
        QMdiSubWindow *shown = Active();
        ASSERT_TRUE(shown && k.is(shown->widget())) << k.item;
        const int count = k.count();
        EXPECT_EQ(count, 1) << k.item;
        shown->showMinimized();
        Settle();
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (w != shown && !w->isMinimized()) {
                frame->MdiArea()->setActiveSubWindow(w);
                break;
            }
        ASSERT_NE(Active(), shown) << k.item;
        Choose(QLatin1String(k.menu), QLatin1String(k.item));
        Settle();
        EXPECT_EQ(Active(), shown) << k.item;
        EXPECT_FALSE(shown->isMinimized()) << k.item;
        EXPECT_EQ(k.count(), count) << k.item;
    }
    Settle();
    QDir().mkpath(QLatin1String(kShots));
    frame->grab().save(QLatin1String(kShots) + QStringLiteral("/frame_views_restored.png"));
}

// Mass Properties chosen again brings its report to the front without
// computing it again; the reuse looks at the active model's windows only; a
// report whose writer is cancelled opens nothing. View/History shows the
// model's history file, once.
TEST_F(FrameCommandsTest, ReportsShowOnceForTheActiveModel) {
    StartFrame();
    CVzfDoc *boat = OpenWorkBoat();
    ASSERT_NE(boat, nullptr);
    QMdiSubWindow *boatWire = Active();
    Choose(QStringLiteral("Tools"), QStringLiteral("Mass Properties"));
    auto *report = qobject_cast<CFixedEditView *>(Active()->widget());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Title(), QStringLiteral("Mass Properties"));
    // A mark in the file: a report computed again would lose it.
    {
        QFile f(report->FileName());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("MARK\n");
    }
    frame->MdiArea()->setActiveSubWindow(boatWire);
    Choose(QStringLiteral("Tools"), QStringLiteral("Mass Properties"));
    EXPECT_EQ(Active()->widget(), report);
    EXPECT_TRUE(ReadAll(report->FileName()).endsWith("MARK\n"));
    EXPECT_EQ(Count<CFixedEditView>(), 1);

    // Another model gets its own report.
    CVzfDoc *second = OpenWorkBoat(QStringLiteral("second.vz2"));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(frame->ActiveDocument(), second);
    Choose(QStringLiteral("Tools"), QStringLiteral("Mass Properties"));
    auto *secondReport = qobject_cast<CFixedEditView *>(Active()->widget());
    ASSERT_NE(secondReport, nullptr);
    EXPECT_NE(secondReport, report);
    EXPECT_EQ(secondReport->GetDocument(), second);
    EXPECT_EQ(Count<CFixedEditView>(), 2);

    // Weight Schedule cancelled in its dialog: no window.
    const int windows = int(frame->MdiArea()->subWindowList().size());
    QAction *weights = Item(QStringLiteral("Tools"), QStringLiteral("Weight Schedule"));
    ASSERT_NE(weights, nullptr);
    ShowMenu(QStringLiteral("Tools"));
    ASSERT_TRUE(weights->isEnabled());
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->reject();
    });
    weights->trigger();
    Settle();
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), windows);

    // View/History shows the history file of the model; again, the same.
    second->WriteHistory(QStringLiteral("a line of the log"));
    Choose(QStringLiteral("View"), QStringLiteral("History"));
    auto *history = qobject_cast<CFixedEditView *>(Active()->widget());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->FileName(), second->GetHistoryFileName());
    EXPECT_TRUE(history->toPlainText().contains(QLatin1String("a line of the log")));
    frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList(QMdiArea::CreationOrder).first());
    ASSERT_EQ(frame->ActiveDocument(), boat);
    frame->MdiArea()->setActiveSubWindow(FrameOf(history));
    Choose(QStringLiteral("View"), QStringLiteral("History"));
    EXPECT_EQ(Active()->widget(), history);
    EXPECT_EQ(Count<CFixedEditView>(), 3);
}

// Without a model the commands that need one are greyed and the panes are
// blank; with one the panes show the layer and the camera.
TEST_F(FrameCommandsTest, ModelCommandsAndPanesWaitForAModel) {
    StartFrame();
    ShowMenu(QStringLiteral("View"));
    ShowMenu(QStringLiteral("Tools"));
    for (const auto &[menu, item] :
         std::vector<std::pair<const char *, const char *>>{{"View", "Wireframe"},
                                                            {"View", "Render"},
                                                            {"View", "History"},
                                                            {"View", "Selection Set"},
                                                            {"View", "Errors"},
                                                            {"View", "Dependency"},
                                                            {"Tools", "Mass Properties"},
                                                            {"Tools", "Weight Schedule"},
                                                            {"Tools", "Surface Curvatures"}}) {
        QAction *a = Item(QLatin1String(menu), QLatin1String(item));
        ASSERT_NE(a, nullptr) << item;
        EXPECT_FALSE(a->isEnabled()) << item;
    }
    const QList<QLabel *> panes = frame->statusBar()->findChildren<QLabel *>();
    QStringList texts;
    for (QLabel *l : panes)
        if (l->frameStyle() == (QFrame::Panel | QFrame::Sunken)) texts << l->text();
    EXPECT_EQ(texts, QStringList(5, QString()));
    // Their keys do nothing either (no assertion box).
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    QTest::keyClick(frame, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(frame, Qt::Key_F6);
    Settle();
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());

    CVzfDoc *doc = OpenSmall();
    ASSERT_NE(doc, nullptr);
    texts.clear();
    for (QLabel *l : panes)
        if (l->frameStyle() == (QFrame::Panel | QFrame::Sunken)) texts << l->text();
    ASSERT_EQ(texts.size(), 5);
    EXPECT_EQ(texts[0], QStringLiteral("L:%1").arg(doc->CurrentLayer()));
    EXPECT_TRUE(texts[2].startsWith(QLatin1String("Lat "))) << texts[2].toStdString();
    EXPECT_TRUE(texts[3].startsWith(QLatin1String("Lon "))) << texts[3].toStdString();
    EXPECT_TRUE(texts[4].startsWith(QLatin1String("Radius "))) << texts[4].toStdString();
    ShowMenu(QStringLiteral("View"));
    EXPECT_TRUE(Item(QStringLiteral("View"), QStringLiteral("Wireframe"))->isEnabled());
    EXPECT_TRUE(Item(QStringLiteral("View"), QStringLiteral("Render"))->isEnabled());

    // F6 brings up the selection-set view, Ctrl+W the wireframe view again.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    QWidget *wire = Active()->widget();
    QTest::keyClick(wire, Qt::Key_F6);
    Settle();
    ASSERT_NE(Active(), nullptr);
    EXPECT_NE(qobject_cast<CSelectionSetView *>(Active()->widget()), nullptr);
    QTest::keyClick(Active()->widget(), Qt::Key_W, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Active()->widget(), wire);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 2);
}

// The bar toggles: each shows or hides its bar, carries a check while the
// bar is shown and keeps the state in its profile key; the status bar's
// and the toolbar's keys are written only when they differ from the new
// state. The floating camera palette goes with the frame.
TEST_F(FrameCommandsTest, BarTogglesCheckAndKeepTheirState) {
    StartFrame(
        QStringLiteral("[Display]\nWireframeAxes=no\n[StatusBar]\nVisible=YES\n[Toolbar]\nVisible=Yes\n"));
    QWidget *palette = frame->CameraPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    frame->hide();
    Settle();
    EXPECT_FALSE(palette->isVisible());
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    EXPECT_TRUE(palette->isVisible());

    struct Toggle {
        const char *item;
        QWidget *bar;
        const char *section, *key;
    };
    const Toggle toggles[] = {{"View Palette", palette, "Palette", "Visible"},
                              {"Status Bar", frame->statusBar(), "StatusBar", "Visible"},
                              {"Toolbar", frame->MainToolBar(), "Toolbar", "Visible"},
                              {"Create Palette", frame->CreatePalette(), "Create_Palette", "Visible"}};
    for (const Toggle &t : toggles) {
        QAction *a = Item(QStringLiteral("View"), QLatin1String(t.item));
        ASSERT_NE(a, nullptr) << t.item;
        ShowMenu(QStringLiteral("View"));
        EXPECT_TRUE(a->isChecked()) << t.item;
        Choose(QStringLiteral("View"), QLatin1String(t.item));
        EXPECT_FALSE(t.bar->isVisible()) << t.item;
        EXPECT_EQ(ProfileText(t.section, t.key), QStringLiteral("no")) << t.item;
        ShowMenu(QStringLiteral("View"));
        EXPECT_FALSE(a->isChecked()) << t.item;
        Choose(QStringLiteral("View"), QLatin1String(t.item));
        EXPECT_TRUE(t.bar->isVisible()) << t.item;
        EXPECT_EQ(ProfileText(t.section, t.key), QStringLiteral("yes")) << t.item;
        ShowMenu(QStringLiteral("View"));
        EXPECT_TRUE(a->isChecked()) << t.item;
    }
    // A hidden camera palette stays hidden when the frame comes back.
    Choose(QStringLiteral("View"), QStringLiteral("View Palette"));
    frame->hide();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    EXPECT_FALSE(palette->isVisible());

    // The toolbar hidden from its own context menu: View/Toolbar shows it
    // again and leaves the key that already says so alone.
    app->Profile().writeString(QStringLiteral("Toolbar"), QStringLiteral("Visible"), QStringLiteral("Yes"));
    frame->MainToolBar()->toggleViewAction()->trigger();
    ASSERT_FALSE(frame->MainToolBar()->isVisible());
    ShowMenu(QStringLiteral("View"));
    EXPECT_FALSE(Item(QStringLiteral("View"), QStringLiteral("Toolbar"))->isChecked());
    Choose(QStringLiteral("View"), QStringLiteral("Toolbar"));
    EXPECT_TRUE(frame->MainToolBar()->isVisible());
    EXPECT_EQ(ProfileText("Toolbar", "Visible"), QStringLiteral("Yes"));
}

// Closing the program keeps the bars' layouts even when the user then
// cancels at the save question; No closes without saving; Exit with Yes
// saves every changed model first.
TEST_F(FrameCommandsTest, CloseKeepsTheLayoutsAndAsksForEveryChangedModel) {
    StartFrame();
    CVzfDoc *doc = OpenSmall();
    ASSERT_NE(doc, nullptr);
    frame->addToolBar(Qt::LeftToolBarArea, frame->CreatePalette());
    doc->SetModifiedFlag(true);
    answer = platform::IDCANCEL;
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(app->GetDocumentCount(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Save changes to small.vz2?"));
    EXPECT_NE(ProfileText("CtrlbarSettings", "State"), QStringLiteral("(none)"));
    EXPECT_TRUE(QSettings(QStringLiteral("Norvane"), QStringLiteral("Vesmar"))
                    .contains(QStringLiteral("Create Palette")));

    // Exit with Yes for both changed models: both are saved, then the
    // program ends.
    CVzfDoc *other = OpenSmall(QStringLiteral("other.vz2"));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(kx_GetObjectFromName(other->Model(), "d"));
    // A change that the saved files show: point d renamed in each.
    for (CVzfDoc *d : {doc, other}) {
        kx_SetObjectName(kx_GetObjectFromName(d->Model(), "d"), "dd");
        d->SetModifiedFlag(true);
    }
    messages.clear();
    answer = platform::IDYES;
    frame->RunMenuCommand(57665);
    Settle();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("small.vz2"))).contains(" dd "));
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("other.vz2"))).contains(" dd "));
}

// The Command window's Silent box: a line run silently tells its message
// without a box, the next opening has Silent off again, and a line not run
// silently shows its message in a box. After each line the views are drawn
// whole before the window opens again.
TEST_F(FrameCommandsTest, CommandWindowSilentIsForOneLine) {
    StartFrame();
    CVzfDoc *doc = OpenSmall();
    ASSERT_NE(doc, nullptr);
    auto *view = qobject_cast<CWireView *>(Active()->widget());
    ASSERT_NE(view, nullptr);
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ASSERT_NE(item, nullptr);
    struct Seen {
        bool silentOffered = true;
        bool drawn = false;
    };
    std::vector<Seen> seen;
    // Runs a line that fails (so the window opens again), then "Spin 0"
    // with or without Silent, then Cancel.
    auto answer3 = [&](bool silent) {
        seen.clear();
        std::function<void(int)> step = [&, silent](int n) {
            QTimer::singleShot(0, [&, n, silent] {
                auto *dlg = qobject_cast<CCommandDlg *>(QApplication::activeModalWidget());
                ASSERT_NE(dlg, nullptr);
                seen.push_back(
                    {dlg->SilentBox()->isChecked(), view->IsComplete() && app->RedrawQueueLength() == 0});
                if (n == 0) {
                    dlg->CommandBox()->setEditText(QStringLiteral("nosuchverb"));
                    dlg->SilentBox()->click();
                    step(1);
                    dlg->accept();
                } else if (n == 1) {
                    dlg->CommandBox()->setEditText(QStringLiteral("Spin 0"));
                    if (silent) dlg->SilentBox()->click();
                    dlg->accept();
                }
            });
        };
        step(0);
        item->trigger();
    };
    messages.clear();
    answer3(true);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].silentOffered);
    EXPECT_FALSE(seen[1].silentOffered) << "Silent is not kept from one opening to the next";
    EXPECT_TRUE(seen[1].drawn);
    ASSERT_EQ(messages.size(), 1u) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages[0].text, QStringLiteral("Command error 1\nUnknown command:\nnosuchverb"));

    messages.clear();
    answer3(false);
    ASSERT_EQ(messages.size(), 2u) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[1].text.endsWith(QLatin1String("Spin period must be a non-zero number.")))
        << messages[1].text.toStdString();
    EXPECT_FALSE(view->Spinning());
}

// A spin started from the Command window puts up the Stop dialog on the
// view's corner; Window/Command waits while it is up; Esc in the dialog
// stops the spin and gives the Command window back. A Stop dialog made
// while no view is active sits on the active window and follows nothing.
TEST_F(FrameCommandsTest, StopDialogOfASpinFromTheCommandWindow) {
    StartFrame();
    CVzfDoc *doc = OpenSmall();
    ASSERT_NE(doc, nullptr);
    auto *view = qobject_cast<CWireView *>(Active()->widget());
    ASSERT_NE(view, nullptr);
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ASSERT_NE(item, nullptr);
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<CCommandDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->CommandBox()->setEditText(QStringLiteral("Spin 20"));
        dlg->accept();
    });
    ShowMenu(QStringLiteral("Window"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    Settle();
    EXPECT_TRUE(view->Spinning());
    CStopDlg *stop = CStopDlg::Current();
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isVisible());
    EXPECT_EQ(stop->Button()->text(), QStringLiteral("Stop"));
    OnCorner(stop, view);
    ShowMenu(QStringLiteral("Window"));
    EXPECT_FALSE(item->isEnabled());
    // The view's window maximised and given back its size: the dialog
    // stays on the view's corner.
    Active()->showMaximized();
    Settle();
    OnCorner(stop, view);
    Active()->showNormal();
    Active()->move(60, 40);
    Settle();
    OnCorner(stop, view);
    // The whole screen: the dialog is a window of its own over the view.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(stop, 120000));
    QDir().mkpath(QLatin1String(kShots));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QLatin1String(kShots) +
                                                         QStringLiteral("/spin_stop_frame.png"));
    QTest::keyClick(stop, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(view->Spinning());
    EXPECT_EQ(CStopDlg::Current(), nullptr);
    ShowMenu(QStringLiteral("Window"));
    EXPECT_TRUE(item->isEnabled());

    // No active view: owned by the active window, placed by the system.
    doc->SetModifiedFlag(false);
    frame->RunMenuCommand(57602);
    Settle();
    ASSERT_EQ(app->GetDocumentCount(), 0);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    auto *lone = new CStopDlg;
    EXPECT_EQ(lone->parentWidget(), frame);
    // Its place as the window system has it, before the main window moves.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lone, 120000));
    const QPoint at = lone->pos();
    const QPoint moved = frame->pos() + QPoint(30, 20);
    frame->move(moved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->pos() == moved; }, 30000));
    Settle();
    EXPECT_EQ(lone->pos(), at);
    QTest::mouseClick(lone->Button(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(CStopDlg::Current(), nullptr);
}

// The Select menu's Supports and Dependents submenus are greyed while the
// supports set of a pending pick is the current set, even with objects in
// the general set; they come back when the pick ends.
TEST_F(FrameCommandsTest, SelectSubmenusWaitWhileAPickTakesTheSupportsSet) {
    StartFrame();
    CVzfDoc *doc = OpenSmall();
    ASSERT_NE(doc, nullptr);
    kx_OBJ k = kx_GetObjectFromName(doc->Model(), "k");
    ASSERT_NE(k, nullptr);
    doc->SelectObject(k, 1);
    QAction *supports = Item(QStringLiteral("Select"), QStringLiteral("Supports"));
    QAction *dependents = Item(QStringLiteral("Select"), QStringLiteral("Dependents"));
    ASSERT_TRUE(supports && dependents);
    ShowMenu(QStringLiteral("Select"));
    EXPECT_TRUE(supports->isEnabled());
    EXPECT_TRUE(dependents->isEnabled());
    static int result = -1;
    HandleList picked;
    doc->PushSupportRequest(
        [](CVzfDoc *, kx_OBJ, int r, kx_OBJ, int, int, HandleList *, const double *) { result = r; }, k, k, 0,
        'p', 1, 0, &picked, nullptr, QStringLiteral("Control points"));
    Settle();
    ASSERT_TRUE(doc->SupportsSetIsCurrent());
    ASSERT_FALSE(doc->Selection().empty());
    ShowMenu(QStringLiteral("Select"));
    EXPECT_FALSE(supports->isEnabled());
    EXPECT_FALSE(dependents->isEnabled());
    // The pick window's Cancel.
    doc->OnCancelSupportsSet();
    Settle();
    EXPECT_NE(result, -1);
    ASSERT_FALSE(doc->IsSupportPickPending());
    ShowMenu(QStringLiteral("Select"));
    EXPECT_TRUE(supports->isEnabled());
    EXPECT_TRUE(dependents->isEnabled());
}

// The File menu lists the nine models opened or saved last, the newest
// first, above Exit; an item opens its model; a model that cannot be
// opened any more leaves the list; the list outlives the program.
TEST_F(FrameCommandsTest, RecentFilesOpenFromTheFileMenu) {
    StartFrame();
    auto recentItems = [this] {
        ShowMenu(QStringLiteral("File"));
        QList<QAction *> items;
        for (QMenu *file = frame->menuBar()->actions().front()->menu(); QAction * a : file->actions())
            if (!a->isSeparator() && a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit())
                items << a;
        return items;
    };
    EXPECT_TRUE(recentItems().isEmpty());
    CVzfDoc *doc = OpenSmall();
    ASSERT_NE(doc, nullptr);
    const QString small = QFileInfo(Path(QStringLiteral("small.vz2"))).absoluteFilePath();
    const QString other = QFileInfo(Path(QStringLiteral("other.vz2"))).absoluteFilePath();
    EXPECT_EQ(frame->RecentFiles(), QStringList{small});
    // Save As puts the new name on top.
    ASSERT_TRUE(doc->DoSave(other, true));
    EXPECT_EQ(frame->RecentFiles(), (QStringList{other, small}));
    EXPECT_EQ(ProfileText("Recent File List", "File1"), other);
    EXPECT_EQ(ProfileText("Recent File List", "File2"), small);
    QList<QAction *> items = recentItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&1 ") + other);
    EXPECT_EQ(items[1]->text(), QStringLiteral("&2 ") + small);
    // The list stands above the separator and Exit.
    const QList<QAction *> file = frame->menuBar()->actions().front()->menu()->actions();
    ASSERT_GE(file.size(), 5);
    EXPECT_EQ(file.back()->text(), QStringLiteral("E&xit"));
    EXPECT_TRUE(file[file.size() - 2]->isSeparator());
    EXPECT_EQ(file[file.size() - 3], items[1]);
    EXPECT_EQ(file[file.size() - 4], items[0]);
    EXPECT_TRUE(file[file.size() - 5]->isSeparator());
    // As the user sees it.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    QMenu *fileMenu = frame->menuBar()->actions().front()->menu();
    fileMenu->popup(frame->mapToGlobal(QPoint(10, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fileMenu, 120000));
    QDir().mkpath(QLatin1String(kShots));
    fileMenu->grab().save(QLatin1String(kShots) + QStringLiteral("/file_menu_recent.png"));
    fileMenu->hide();
    items = recentItems();
    ASSERT_EQ(items.size(), 2);

    // Chosen from the menu: the model opens (the older name, in a window
    // of its own).
    items[1]->trigger();
    Settle();
    ASSERT_EQ(app->GetDocumentCount(), 2);
    EXPECT_EQ(frame->ActiveDocument()->GetPathName(), small);
    EXPECT_EQ(frame->RecentFiles(), (QStringList{small, other}));

    // A file gone from its folder: the item says so and leaves the list.
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("gone.vz2")), SmallModelText()));
    CVzfDoc *gone = app->OpenDocumentFile(Path(QStringLiteral("gone.vz2")));
    ASSERT_NE(gone, nullptr);
    frame->CloseDocument(gone);
    Settle();
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("gone.vz2"))));
    items = recentItems();
    ASSERT_EQ(items.size(), 3);
    messages.clear();
    items[0]->trigger();
    Settle();
    EXPECT_FALSE(messages.empty());
    EXPECT_EQ(frame->RecentFiles(), (QStringList{small, other}));
    EXPECT_EQ(ProfileText("Recent File List", "File3"), QString());

    // Nine at most, the oldest falls off; kept for the next start.
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("m%1.vz2").arg(i);
        ASSERT_TRUE(WriteAll(Path(name), SmallModelText()));
        CVzfDoc *m = app->OpenDocumentFile(Path(name));
        ASSERT_NE(m, nullptr) << i;
        frame->CloseDocument(m);
        Settle();
    }
    EXPECT_EQ(frame->RecentFiles().size(), 9);
    EXPECT_EQ(frame->RecentFiles().front(), QFileInfo(Path(QStringLiteral("m7.vz2"))).absoluteFilePath());
    EXPECT_FALSE(frame->RecentFiles().contains(other));
    EXPECT_EQ(frame->RecentFiles().back(), small);
    const QStringList kept = frame->RecentFiles();
    for (CVzfDoc *d : app->Documents())
        d->SetModifiedFlag(false);
    ASSERT_TRUE(frame->close());
    app->ExitInstance();
    app.reset();
    StartFrame(QString());
    EXPECT_EQ(frame->RecentFiles(), kept);
    EXPECT_EQ(recentItems().size(), 9);
}

// Model files dropped on the window open as File/Open opens them.
TEST_F(FrameCommandsTest, DroppedModelFilesOpen) {
    StartFrame();
    CVzfDoc *doc = OpenSmall();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("one.vz2")), SmallModelText()));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("two.vz2")), SmallModelText()));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("one.vz2"))),
                  QUrl::fromLocalFile(Path(QStringLiteral("two.vz2")))});
    // Dropped on the model's view: the window takes it.
    QWidget *view = frame->MdiArea()->activeSubWindow()->widget();
    const QPoint at = view->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    Settle();
    ASSERT_EQ(app->GetDocumentCount(), 3);
    EXPECT_EQ(frame->ActiveDocument()->GetTitle(), QStringLiteral("two.vz2"));
    // Dropped on a report text view: the window takes it too.
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("three.vz2")), SmallModelText()));
    frame->ActiveDocument()->WriteHistory(QStringLiteral("a line"));
    Choose(QStringLiteral("View"), QStringLiteral("History"));
    auto *report = qobject_cast<CFixedEditView *>(Active()->widget());
    ASSERT_NE(report, nullptr);
    QMimeData third;
    third.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("three.vz2")))});
    QWidget *target = report->viewport();
    QDragEnterEvent enter3(target->rect().center(), Qt::CopyAction, &third, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter3);
    QDropEvent drop3(QPointF(target->rect().center()), Qt::CopyAction, &third, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop3);
    Settle();
    EXPECT_EQ(app->GetDocumentCount(), 4);
    EXPECT_TRUE(report->toPlainText().contains(QLatin1String("a line")));
    // Text that is no file is refused.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// The recent commands end at the first empty entry of the profile: the
// Command window offers the lines before it, and a new line pushes them
// down as far as that entry.
TEST_F(FrameCommandsTest, RecentCommandsEndAtTheFirstEmptyEntry) {
    StartFrame(QStringLiteral("[Display]\nWireframeAxes=no\n[RecentCommands]\nCommand0=Help Spin\n"
                              "Command1=KernelVersion\nCommand3=Help Zoom\n"));
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ASSERT_NE(item, nullptr);
    QStringList offered;
    QString field;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CCommandDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        for (int i = 0; i < dlg->CommandBox()->count(); ++i)
            offered << dlg->CommandBox()->itemText(i);
        field = dlg->CommandBox()->currentText();
        dlg->CommandBox()->setEditText(QStringLiteral("Help Help"));
        dlg->accept();
    });
    ShowMenu(QStringLiteral("Window"));
    item->trigger();
    Settle();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Help Spin"), QStringLiteral("KernelVersion")}));
    EXPECT_EQ(field, QStringLiteral("Help Spin"));
    EXPECT_EQ(ProfileText("RecentCommands", "Command0"), QStringLiteral("Help Help"));
    EXPECT_EQ(ProfileText("RecentCommands", "Command1"), QStringLiteral("Help Spin"));
    EXPECT_EQ(ProfileText("RecentCommands", "Command2"), QStringLiteral("KernelVersion"));
    EXPECT_EQ(ProfileText("RecentCommands", "Command3"), QStringLiteral("Help Zoom"));

    // OK on an empty line runs nothing, tells nothing and is not kept.
    messages.clear();
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CCommandDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->CommandBox()->setEditText(QString());
        dlg->accept();
    });
    ShowMenu(QStringLiteral("Window"));
    item->trigger();
    Settle();
    EXPECT_TRUE(messages.empty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(app->m_settings.recentCommands.value(0), QStringLiteral("Help Help"));
    EXPECT_EQ(ProfileText("RecentCommands", "Command0"), QStringLiteral("Help Help"));
}

// While a computation lets events through, the main window does not close
// under it; the close asked afterwards goes through.
TEST_F(FrameCommandsTest, TheProgramDoesNotCloseUnderARunningComputation) {
    StartFrame();
    CVzfDoc *doc = OpenSmall();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("late.vz2")), SmallModelText()));
    bool closed = true, dialog = false, recentOffered = true, dropTaken = true;
    QTimer::singleShot(0, [&] {
        CStopDlg *stop = CStopDlg::Current();
        dialog = stop != nullptr;
        closed = frame->close();
        // Nor does a model open under it, from the recent files or dropped.
        ShowMenu(QStringLiteral("File"));
        for (QAction *a : frame->menuBar()->actions().front()->menu()->actions())
            if (a->text().startsWith(QStringLiteral("&1 "))) recentOffered = a->isEnabled();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("late.vz2")))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &drop);
        dropTaken = enter.isAccepted() || drop.isAccepted();
        if (stop) QTest::mouseClick(stop->Button(), Qt::LeftButton);
    });
    EXPECT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("InfiniteLoop 30"), true), 0);
    EXPECT_TRUE(dialog);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(recentOffered);
    EXPECT_FALSE(dropTaken);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(app->GetDocumentCount(), 1);
    doc->SetModifiedFlag(false);
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(app->GetDocumentCount(), 0);
}

// An animation runs under the program's one Stop dialog: on the corner of
// the animated view, following it, shared with a spin of that view; Esc in
// it ends both, and the repaint setting is the user's again.
TEST_F(FrameCommandsTest, AnimationAndSpinShareTheOneStopDialog) {
    StartFrame(QStringLiteral("[Display]\nWireframeAxes=no\nWFRepaint=30\n"));
    QByteArray text = ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    text.replace("EndModel;", "AbsBead b1 12 1 / keel 0.75 ;\nEndModel;");
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("beads.vz2")), text));
    CVzfDoc *doc = app->OpenDocumentFile(Path(QStringLiteral("beads.vz2")));
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    const auto saved = CAnimation::Instance().runDialog;
    CAnimation::Instance().runDialog = [](CAnimateDlg &dlg) {
        dlg.show();
        dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
        dlg.accept();
        return dlg.result();
    };
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "b1"), 1);
    frame->RunMenuCommand(33241);
    CAnimation::Instance().runDialog = saved;
    ASSERT_TRUE(CAnimation::Instance().Running());
    Settle();
    auto stopDialogsShown = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->objectName() == QLatin1String("StopDlg") && w->isVisible();
        return n;
    };
    CStopDlg *stop = CStopDlg::Current();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stopDialogsShown(), 1);
    OnCorner(stop, view);
    frame->MdiArea()->activeSubWindow()->move(50, 30);
    Settle();
    OnCorner(stop, view);
    EXPECT_EQ(app->m_settings.wfRepaint, 0);
    // The spin asked meanwhile takes the same dialog.
    EXPECT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("Spin 20"), true), 0);
    EXPECT_TRUE(view->Spinning());
    EXPECT_EQ(CStopDlg::Current(), stop);
    EXPECT_EQ(stopDialogsShown(), 1);
    QAction *item = Item(QStringLiteral("Window"), QStringLiteral("Command"));
    ShowMenu(QStringLiteral("Window"));
    EXPECT_FALSE(item->isEnabled());
    QDir().mkpath(QLatin1String(kShots));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(stop, 120000));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QLatin1String(kShots) +
                                                         QStringLiteral("/animation_stop_dialog.png"));
    QTest::keyClick(stop, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(CAnimation::Instance().Running());
    EXPECT_FALSE(view->Spinning());
    EXPECT_EQ(CStopDlg::Current(), nullptr);
    EXPECT_EQ(stopDialogsShown(), 0);
    EXPECT_EQ(app->m_settings.wfRepaint, 30);
    ShowMenu(QStringLiteral("Window"));
    EXPECT_TRUE(item->isEnabled());

    // The spin's dialog first, the animation under it: the spin stopped
    // from the menu leaves the dialog to the animation.
    EXPECT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("Spin 20"), true), 0);
    stop = CStopDlg::Current();
    ASSERT_NE(stop, nullptr);
    frame->RunMenuCommand(33242);
    ASSERT_TRUE(CAnimation::Instance().Running());
    EXPECT_EQ(CStopDlg::Current(), stop);
    frame->RunMenuCommand(33245);
    EXPECT_FALSE(view->Spinning());
    // The dialog's look at its spin, made now (and waited for).
    int looks = 0;
    for (QTimer *watch : stop->findChildren<QTimer *>()) {
        QObject::connect(watch, &QTimer::timeout, watch, [&looks] { ++looks; });
        watch->setInterval(0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return looks >= 3; }, 30000));
    Settle();
    EXPECT_TRUE(CAnimation::Instance().Running());
    EXPECT_EQ(CStopDlg::Current(), stop);
    QTest::keyClick(stop, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(CAnimation::Instance().Running());
    EXPECT_EQ(CStopDlg::Current(), nullptr);
}
