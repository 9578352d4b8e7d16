// The windows on a model and the bars of the main window as a user meets
// them on a real display (run under Xvfb): window titles and numbers as
// windows open and close, closing the last window of a model, closing the
// window of a running animation or of a nudge, files dropped on the main
// window; the toolbar, the Create palette and the camera palette with their
// buttons, tooltips, menu toggles, customisation and the places and
// layouts they keep from one start to the next.
#include "app/main_frame.h"
#include "app/toolbars.h"
#include "commands/command_table.h"
#include "dialogs/animation_dlg.h"
#include "document/vzf_doc.h"
#include "support/fixture.h"
#include "support/menu_driver.h"
#include "support/x_windows.h"
#include "views/animation.h"
#include "views/curvature_view.h"
#include "views/dependency_view.h"
#include "views/wire_view.h"

#include <platform/file_dialog.h>
#include <platform/file_viewer_dlg.h>
#include <platform/profile.h>

#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/undo.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <csignal>
#include <deque>
#include <functional>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char *const kShots = "/tmp/vesmar_shots";

// Points a to d, the curve k through them and a bead on it.
QByteArray CurveWithBead() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
           "AbsPoint d 12 1 / 0 4 2 ;\nBCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
           "AbsBead b1 12 1 / k 0.5 ;\nEndModel;\n";
}

class FramesBarsTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        // The bars keep their layouts in the per-user registry: a folder of
        // this run, emptied before each test.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        {
            QSettings registry(QStringLiteral("Norvane"), QStringLiteral("Vesmar"));
            registry.remove(QStringLiteral("Main Tool Bar"));
            registry.remove(QStringLiteral("Create Palette"));
        }
        platform::SetMessageBoxHook([this](const platform::MessageRecord &r) {
            messages.push_back(r);
            if (answers.empty()) return int(platform::IDOK);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        savedRun = CAnimation::Instance().runDialog;
    }
    void TearDown() override {
        if (CAnimation::Instance().Running()) CAnimation::Instance().Stop();
        CAnimation::Instance().runDialog = savedRun;
        CorviewFixture::TearDown();
    }
    // Starts the program core and its main window on the profile text.
    void StartFrame(const QString &ini = QStringLiteral("[Display]\nWireframeAxes=no\n")) {
        StartApp(ini);
        frame = app->CreateMainFrame();
        ASSERT_TRUE(frame->CreationSucceeded());
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    }
    // Closes the program as the user does, and starts it again on the same
    // profile and registry.
    void Restart() {
        ASSERT_TRUE(frame->close());
        app->ExitInstance();
        app.reset();
        frame = nullptr;
        StartFrame(QString());
    }
    CVzfDoc *Open(const QString &name = QStringLiteral("curves.vz2"),
                  const QByteArray &text = CurveWithBead()) {
        const QString path = Path(name);
        EXPECT_TRUE(WriteAll(path, text));
        CVzfDoc *d = app->OpenDocumentFile(path);
        Settle();
        return d;
    }
    void Settle() {
        QElapsedTimer t;
        t.start();
        while (app->IdleActive() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(app->IdleActive()) << "waited 120 s for the idle work to end, which never came";
        QCoreApplication::processEvents();
    }
    // Lets closed windows go.
    static void Flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    QAction *Item(const QString &path) const { return MenuItem(frame->menuBar(), path); }
    void Choose(const QString &path) {
        QAction *a = Item(path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        ASSERT_TRUE(a->isEnabled()) << path.toStdString();
        a->trigger();
        QCoreApplication::processEvents();
    }
    QStringList Titles() const {
        QStringList t;
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (w->isVisible()) t << w->windowTitle();
        return t;
    }
    static void Shoot(QWidget *w, const char *name) {
        QDir().mkpath(QLatin1String(kShots));
        w->grab().save(QLatin1String(kShots) + QLatin1Char('/') + QLatin1String(name));
    }
    kx_OBJ Obj(CVzfDoc *d, const char *name) const { return kx_GetObjectFromName(d->Model(), name); }
    // Tools/Animation/Setup on the bead b1 with a period of 4 seconds: the
    // animation runs under its Stop window.
    void Animate(CVzfDoc *d) {
        d->ClearSelection();
        d->SelectObject(Obj(d, "b1"), 1);
        CAnimation::Instance().runDialog = [](CAnimateDlg &dlg) {
            dlg.show();
            dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
            dlg.accept();
            return dlg.result();
        };
        frame->RunMenuCommand(33241);
    }
    // The button of a bar's command, as the user sees it.
    static QToolButton *ButtonOf(QToolBar *bar, int command) {
        for (QAction *a : bar->actions())
            if (!a->isSeparator() && a->data().toInt() == command)
                return qobject_cast<QToolButton *>(bar->widgetForAction(a));
        return nullptr;
    }

    CMainFrame *frame = nullptr;
    std::deque<int> answers;
    std::function<int(CAnimateDlg &)> savedRun;
};

} // namespace

// ---------------------------------------------------------------- windows

// The windows of a model are numbered in the order they were opened while
// the model has more than one; closing windows numbers the rest again, and
// the last one left has no number. A second model numbers its own windows.
TEST_F(FramesBarsTest, WindowsAreNumberedAsTheyOpenAndClose) {
    StartFrame();
    CVzfDoc *doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Wireframe curves.vz2")});
    // The wireframe window fills the width of the area and 0.96 of its
    // height, from the top-left corner.
    const QRect area = frame->MdiArea()->viewport()->rect();
    QMdiSubWindow *wire = frame->MdiArea()->subWindowList().first();
    EXPECT_EQ(wire->geometry(), QRect(0, 0, area.width(), int(area.height() * 0.96)));

    // View/Dependency always opens another window: nine of them.
    doc->SelectObject(Obj(doc, "k"), 1);
    for (int i = 0; i < 9; ++i) {
        frame->MdiArea()->setActiveSubWindow(wire);
        Choose(QStringLiteral("View/Dependency"));
    }
    QStringList want{QStringLiteral("Wireframe curves.vz2:1")};
    for (int i = 2; i <= 10; ++i)
        want << QStringLiteral("Dependency: curves.vz2:%1").arg(i);
    EXPECT_EQ(Titles(), want);

    // A second model numbers its own windows.
    CVzfDoc *other = Open(QStringLiteral("other.vz2"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Titles().last(), QStringLiteral("Wireframe other.vz2"));

    // Closing the second to the ninth window of the first model leaves ":1"
    // and ":2"; closing one more leaves the title without a number.
    const auto frames = frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE(frames[i]->close());
    Flush();
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Wireframe curves.vz2:1"),
                                     QStringLiteral("Dependency: curves.vz2:2"),
                                     QStringLiteral("Wireframe other.vz2")}));
    // Saved under another name, the model's windows take the new title.
    frame->MdiArea()->setActiveSubWindow(frames[0]);
    const QString renamed = Path(QStringLiteral("renamed.vz2"));
    platform::SetFileDialogHook([renamed](const QString &, const QString &) { return renamed; });
    Choose(QStringLiteral("File/Save As"));
    platform::SetFileDialogHook({});
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Wireframe renamed.vz2:1"),
                                     QStringLiteral("Dependency: renamed.vz2:2"),
                                     QStringLiteral("Wireframe other.vz2")}));
    ASSERT_TRUE(frames[9]->close());
    Flush();
    EXPECT_EQ(Titles(),
              (QStringList{QStringLiteral("Wireframe renamed.vz2"), QStringLiteral("Wireframe other.vz2")}));
}

// A window that closes is no longer counted when the others are numbered
// again, even before it is deleted: the Errors view that closes itself when
// the last error goes leaves the model's one window without a number.
TEST_F(FramesBarsTest, ClosedWindowIsNotCountedWhenTheOthersAreNumbered) {
    StartFrame();
    CVzfDoc *doc = Open(QStringLiteral("errs.vz2"), "Vesmar 1.34 \nUnits: mm g\nBeginModel;\n"
                                                    "RelPoint a 1 1 / b 10 -3 2.5 ;\nRelPoint b 1 1 / a 1 0 0 ;\n"
                                                    "EndModel;\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Wireframe errs.vz2:1"), QStringLiteral("Errors: errs.vz2:2")}));
    for (const char *name : {"a", "b"})
        kx_SetObjectError(Obj(doc, name), 0);
    doc->RefreshAllViews(nullptr, 8, nullptr);
    auto settle = [] {
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
    };
    settle();
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Wireframe errs.vz2")});
    // Opened from the View menu on a model without errors, the view stays
    // up; the next change closes it and the number goes again.
    frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().first());
    Choose(QStringLiteral("View/Errors"));
    settle();
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Wireframe errs.vz2:1"), QStringLiteral("Errors: errs.vz2:2")}));
    doc->RefreshAllViews(nullptr, 3, nullptr);
    settle();
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Wireframe errs.vz2")});
}

// Each curvature view opens in another split window whose title is
// the view's description, the model's title and the window's number; the
// number follows as other windows close. A model whose load reports object
// errors comes up with its Errors view in front.
TEST_F(FramesBarsTest, SplitWindowsAreNumberedAndErrorsComeToTheFront) {
    StartFrame();
    QByteArray text = CurveWithBead();
    text.replace("EndModel;",
                 "AbsPoint z0 1 -1 / 0 0 -1 ;\nAbsPoint z1 1 -1 / 0 0 1 ;\nLine ax 1 -1 10x1 / * z0 z1 ;\n"
                 "AbsPoint c0 1 -1 / 2 0 10 ;\nAbsPoint c1 1 -1 / 2 0 14 ;\nLine cl 1 -1 8x4 / * c0 c1 ;\n"
                 "RevSurf cyl 10 -1 8x4 16x4 0 / * cl ax 0 360 ;\nEndModel;");
    CVzfDoc *doc = Open(QStringLiteral("cyl.vz2"), text);
    ASSERT_NE(doc, nullptr);
    QMdiSubWindow *wire = frame->MdiArea()->subWindowList().first();
    doc->ClearSelection();
    doc->SelectObject(Obj(doc, "cyl"), 1);
    for (int i = 0; i < 2; ++i) {
        frame->MdiArea()->setActiveSubWindow(wire);
        QString error;
        ASSERT_NE(OpenCurvatureView(frame, doc, true, &error), nullptr) << error.toStdString();
    }
    const QStringList titles = Titles();
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[0], QStringLiteral("Wireframe cyl.vz2:1"));
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(titles[i].endsWith(QStringLiteral(":  cyl.vz2:%1").arg(i + 1)))
            << titles[i].toStdString();
        EXPECT_EQ(titles[i].count(QStringLiteral(":  ")), 1) << titles[i].toStdString();
    }
    ASSERT_TRUE(frame->MdiArea()->subWindowList(QMdiArea::CreationOrder)[1]->close());
    Flush();
    ASSERT_EQ(Titles().size(), 2);
    EXPECT_TRUE(Titles()[1].endsWith(QStringLiteral(":  cyl.vz2:2"))) << Titles()[1].toStdString();
    ASSERT_TRUE(wire->close());
    Flush();
    ASSERT_EQ(Titles().size(), 1);
    EXPECT_TRUE(Titles()[0].endsWith(QStringLiteral(":  cyl.vz2"))) << Titles()[0].toStdString();

    CVzfDoc *errs =
        Open(QStringLiteral("errs.vz2"), "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                                         "RelPoint a 1 1 / b 1 0 0 ;\nRelPoint b 1 1 / a 1 0 0 ;\n"
                                         "EndModel;\n");
    ASSERT_NE(errs, nullptr);
    ASSERT_NE(frame->MdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("Errors: errs.vz2:2"));
}

// The Window menu's Tile Vertical puts the open windows one above the
// other, each as wide as the area, as its toolbar button does.
TEST_F(FramesBarsTest, TileVerticalStacksTheWindows) {
    StartFrame();
    CVzfDoc *doc = Open();
    ASSERT_NE(doc, nullptr);
    doc->SelectObject(Obj(doc, "k"), 1);
    Choose(QStringLiteral("View/Dependency"));
    frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().first());
    Choose(QStringLiteral("View/Dependency"));
    Choose(QStringLiteral("Window/Tile Vertical"));
    const QRect area = frame->MdiArea()->viewport()->rect();
    std::vector<QRect> boxes;
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
        boxes.push_back(w->geometry());
    ASSERT_EQ(boxes.size(), 3u);
    std::sort(boxes.begin(), boxes.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    int top = 0;
    for (const QRect &b : boxes) {
        EXPECT_EQ(b.left(), 0);
        EXPECT_EQ(b.width(), area.width());
        EXPECT_EQ(b.top(), top);
        EXPECT_NEAR(b.height(), area.height() / 3, 1);
        top = b.bottom() + 1;
    }
    EXPECT_EQ(top, area.height());
    // The toolbar's button for it is enabled.
    frame->UpdateCommandUINow();
    ASSERT_NE(ButtonOf(frame->MainToolBar(), 57652), nullptr);
    EXPECT_TRUE(ButtonOf(frame->MainToolBar(), 57652)->isEnabled());
}

// Closing the last window of a changed model asks to save it: Cancel keeps
// the window and the model, No closes both.
TEST_F(FramesBarsTest, ClosingTheLastWindowOfAChangedModelAsksFirst) {
    StartFrame();
    CVzfDoc *doc = Open();
    ASSERT_NE(doc, nullptr);
    QPointer<CVzfDoc> guard(doc);
    doc->SetModifiedFlag(true);
    QMdiSubWindow *wire = frame->MdiArea()->subWindowList().first();
    answers = {platform::IDCANCEL};
    messages.clear();
    EXPECT_FALSE(wire->close());
    Flush();
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Save changes to curves.vz2?")});
    ASSERT_TRUE(guard);
    EXPECT_EQ(app->GetDocumentCount(), 1);
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Wireframe curves.vz2")});
    answers = {platform::IDNO};
    EXPECT_TRUE(wire->close());
    Flush();
    EXPECT_FALSE(guard);
    EXPECT_EQ(app->GetDocumentCount(), 0);
    EXPECT_TRUE(Titles().isEmpty());
}

// Closing the window of the view being animated stops the animation: the
// Stop window goes, the bead is back where it started and the settings the
// animation changed are back, whether or not the model has other windows.
TEST_F(FramesBarsTest, ClosingTheAnimatedWindowStopsTheAnimation) {
    enum { AnotherWindowStays, LastWindow, FileClose };
    for (int way : {AnotherWindowStays, LastWindow, FileClose}) {
        SCOPED_TRACE(way);
        const bool lastWindow = way != AnotherWindowStays;
        StartFrame(QStringLiteral("[Display]\nWireframeAxes=no\nWFRepaint=30\n"));
        CVzfDoc *doc = Open();
        ASSERT_NE(doc, nullptr);
        QMdiSubWindow *wire = frame->MdiArea()->subWindowList().first();
        if (!lastWindow) {
            doc->SelectObject(Obj(doc, "k"), 1);
            Choose(QStringLiteral("View/Dependency"));
            frame->MdiArea()->setActiveSubWindow(wire);
        }
        const int suspended = kx_UndoSuspend(0);
        kx_UndoSuspend(suspended);
        Animate(doc);
        ASSERT_TRUE(CAnimation::Instance().Running());
        QPointer<QDialog> stop = CAnimation::Instance().StopDialog();
        ASSERT_TRUE(stop);
        // The Stop window follows the window of its view when that moves
        // (once the window system has placed it).
        wire->move(120, 90);
        CWireView *view = qobject_cast<CWireView *>(wire->widget());
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return stop->pos() == view->mapToGlobal(QPoint(0, 0)); }, 30000))
            << PointText(stop->pos()) << " against the corner " << PointText(view->mapToGlobal(QPoint(0, 0)));
        // The bead has left its place: the animation's timer has stepped.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                double t = 0;
                kx_GetObjectReal(Obj(doc, "b1"), 0, &t);
                return t != 0.5;
            },
            30000));
        answers = {platform::IDNO};
        if (way == FileClose)
            Choose(QStringLiteral("File/Close"));
        else
            ASSERT_TRUE(wire->close());
        Flush();
        // The animation stops at its next step at the latest.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !CAnimation::Instance().Running(); }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !(stop && stop->isVisible()); }, 30000));
        EXPECT_EQ(app->m_settings.wfRepaint, 30);
        EXPECT_EQ(kx_UndoSuspend(suspended), suspended);
        if (!lastWindow) {
            double t = 0;
            kx_GetObjectReal(Obj(doc, "b1"), 0, &t);
            EXPECT_EQ(t, 0.5);
        }
        answers = {platform::IDNO, platform::IDNO};
        ASSERT_TRUE(frame->close());
        app->ExitInstance();
        app.reset();
    }
}

// Closing a wireframe window while a keyboard nudge runs in it ends the
// nudge first: the move is kept as one change with its history line, and
// Undo works again in the model's other window.
TEST_F(FramesBarsTest, ClosingAWindowDuringANudgeEndsTheNudge) {
    StartFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"));
    CVzfDoc *doc = Open();
    ASSERT_NE(doc, nullptr);
    QMdiSubWindow *wire = frame->MdiArea()->subWindowList().first();
    auto *view = qobject_cast<CWireView *>(wire->widget());
    ASSERT_NE(view, nullptr);
    doc->SelectObject(Obj(doc, "k"), 1);
    Choose(QStringLiteral("View/Dependency"));
    frame->MdiArea()->setActiveSubWindow(wire);
    doc->ClearSelection();
    doc->SelectObject(Obj(doc, "b1"), 1);
    const QByteArray historyBefore = ReadAll(doc->GetHistoryFileName());
    double before = 0;
    kx_GetObjectReal(Obj(doc, "b1"), 0, &before);
    view->setFocus();
    QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(view, Qt::Key_Right, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(view, &release);
    ASSERT_EQ(view->NudgedObject(), Obj(doc, "b1"));
    double nudged = 0;
    kx_GetObjectReal(Obj(doc, "b1"), 0, &nudged);
    ASSERT_NE(nudged, before);
    ASSERT_TRUE(wire->close());
    Flush();
    EXPECT_FALSE(doc->Dragging());
    double after = 0;
    kx_GetObjectReal(Obj(doc, "b1"), 0, &after);
    EXPECT_EQ(after, nudged);
    EXPECT_GT(ReadAll(doc->GetHistoryFileName()).size(), historyBefore.size());
    frame->UpdateCommandUINow();
    EXPECT_TRUE(Item(QStringLiteral("Edit/Undo"))->isEnabled());
    Choose(QStringLiteral("Edit/Undo"));
    kx_GetObjectReal(Obj(doc, "b1"), 0, &after);
    EXPECT_EQ(after, before);
}

// Closing a wireframe window while the mouse drags a point in it (Ctrl+F4
// with the button still held) ends the drag as letting go would: the point
// stays where it was dragged as one change with its history line, and the
// model's other window can undo it.
TEST_F(FramesBarsTest, ClosingAWindowDuringAMouseDragEndsTheDrag) {
    StartFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n"));
    CVzfDoc *doc = Open();
    ASSERT_NE(doc, nullptr);
    QMdiSubWindow *wire = frame->MdiArea()->subWindowList().first();
    auto *view = qobject_cast<CWireView *>(wire->widget());
    ASSERT_NE(view, nullptr);
    doc->SelectObject(Obj(doc, "k"), 1);
    Choose(QStringLiteral("View/Dependency"));
    frame->MdiArea()->setActiveSubWindow(wire);
    doc->ClearSelection();
    QElapsedTimer t;
    t.start();
    while (!view->IsComplete() && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(view->IsComplete()) << "waited 120 s for the view's picture to be complete, which never came";
    double p[3], w[3];
    ASSERT_TRUE(kx_EvalPoint(Obj(doc, "c"), p));
    ASSERT_TRUE(view->Project(p, w));
    const double s = view->devicePixelRatioF();
    const QPoint at(int(w[0] / s), int((view->PictureSize().height() - w[1]) / s));
    const QByteArray historyBefore = ReadAll(doc->GetHistoryFileName());
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    QTest::mouseMove(view, at + QPoint(30, 12));
    ASSERT_TRUE(view->IsDragging());
    double dragged[3];
    ASSERT_TRUE(kx_EvalPoint(Obj(doc, "c"), dragged));
    ASSERT_NE(dragged[0] - p[0] + dragged[1] - p[1] + dragged[2] - p[2], 0.0);
    ASSERT_TRUE(wire->close());
    Flush();
    EXPECT_FALSE(doc->Dragging());
    double after[3];
    ASSERT_TRUE(kx_EvalPoint(Obj(doc, "c"), after));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[i], dragged[i]) << i;
    EXPECT_GT(ReadAll(doc->GetHistoryFileName()).size(), historyBefore.size());
    frame->UpdateCommandUINow();
    Choose(QStringLiteral("Edit/Undo"));
    ASSERT_TRUE(kx_EvalPoint(Obj(doc, "c"), after));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[i], p[i]) << i;
}

// Files dropped on the main window open as File/Open opens them: a model
// opens, one already open comes to the front, a foreign file is refused.
TEST_F(FramesBarsTest, DroppedFilesOpenAsFileOpenOpensThem) {
    StartFrame();
    CVzfDoc *first = Open();
    ASSERT_NE(first, nullptr);
    const QString second = Path(QStringLiteral("second.vz2")), notes = Path(QStringLiteral("notes.txt"));
    ASSERT_TRUE(WriteAll(second, CurveWithBead()));
    ASSERT_TRUE(WriteAll(notes, "text\n"));
    auto drop = [this](const QStringList &files) {
        auto *mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(f);
        mime->setUrls(urls);
        const QPoint at = frame->MdiArea()->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &enter);
        const bool accepted = enter.isAccepted();
        if (accepted) {
            QDropEvent dropped(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(frame, &dropped);
        }
        QCoreApplication::processEvents();
        delete mime;
        return accepted;
    };
    EXPECT_TRUE(frame->acceptDrops());
    ASSERT_TRUE(drop({second}));
    Settle();
    ASSERT_EQ(app->GetDocumentCount(), 2);
    EXPECT_EQ(frame->ActiveDocument()->GetTitle(), QStringLiteral("second.vz2"));
    // The first model, dropped again, comes to the front; the text file is
    // refused with the extension message. (Its name in capitals names
    // another file on this system: the roads test opens that one beside it.)
    messages.clear();
    ASSERT_TRUE(drop({Path(QStringLiteral("curves.vz2")), notes}));
    Settle();
    EXPECT_EQ(app->GetDocumentCount(), 2);
    EXPECT_EQ(frame->ActiveDocument(), first);
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral(
                                  "Cannot open files with extensions\n other than .VZF,.VZ2 or .VC2")});
}

// ---------------------------------------------------------------- bars

// The visibility keys of the profile decide which bars show at the start;
// the View menu's toggles carry a check while their bar is shown, show and
// hide it and keep the choice for the next start.
TEST_F(FramesBarsTest, ProfileKeysAndViewTogglesDecideWhichBarsShow) {
    const struct {
        const char *section, *item;
    } bars[] = {{"Toolbar", "View/Toolbar"},
                {"Create_Palette", "View/Create Palette"},
                {"Palette", "View/View Palette"}};
    auto shown = [this](int i) {
        QWidget *w[] = {frame->MainToolBar(), frame->CreatePalette(), frame->CameraPalette()};
        return w[i]->isVisible();
    };
    for (int hidden = 0; hidden < 3; ++hidden) {
        SCOPED_TRACE(bars[hidden].section);
        StartFrame(QStringLiteral("[%1]\nVisible=no\n").arg(QLatin1String(bars[hidden].section)));
        frame->UpdateCommandUINow();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(shown(i), i != hidden) << i;
            EXPECT_EQ(Item(QLatin1String(bars[i].item))->isChecked(), i != hidden) << i;
        }
        // The toggle shows the hidden bar and keeps "yes"; again hides it.
        Choose(QLatin1String(bars[hidden].item));
        EXPECT_TRUE(shown(hidden));
        EXPECT_TRUE(app->Profile().getYes(QLatin1String(bars[hidden].section), QStringLiteral("Visible"),
                                          QStringLiteral("no")));
        Choose(QLatin1String(bars[hidden].item));
        EXPECT_FALSE(shown(hidden));
        frame->UpdateCommandUINow();
        EXPECT_FALSE(Item(QLatin1String(bars[hidden].item))->isChecked());
        Restart();
        EXPECT_FALSE(shown(hidden));
        for (int i = 0; i < 3; ++i)
            if (i != hidden) EXPECT_TRUE(shown(i)) << i;
        ASSERT_TRUE(frame->close());
        app->ExitInstance();
        app.reset();
        QFile::remove(Path(QStringLiteral("vezrawin.ini")));
    }
}

// The camera palette: on a first start at the screen's right edge less 140
// and 0.04 of its height (single precision, cut), three columns; closed by
// its own close button it stays closed; moved, it comes back where it was
// left. Hiding the main window hides it and keeps its switch.
TEST_F(FramesBarsTest, CameraPaletteStandsWhereItWasLeft) {
    StartFrame();
    CPaletteBar *palette = frame->CameraPalette();
    ASSERT_NE(palette, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // 0.04f is 0.039999999105930328: a screen 1200 pixels high gives 47.
    EXPECT_EQ(palette->pos(), QPoint(screen.width() - 140, int(screen.height() * 0.039999999105930328)));
    if (screen.height() == 1200) EXPECT_EQ(palette->y(), 47);
    // Both floating bars stand above the main window on the screen (the X
    // server lists its windows top-most first), once the server has done
    // what it was asked.
    {
        QString list;
        auto at = [&list](QWidget *w) {
            return list.indexOf(QStringLiteral("0x%1 ").arg(quint64(w->window()->winId()), 0, 16));
        };
        const auto stacked = [&] {
            QProcess x;
            x.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
            if (!x.waitForFinished(30000)) return false;
            list = QString::fromLocal8Bit(x.readAllStandardOutput());
            return at(frame) >= 0 && at(palette) < at(frame) && at(frame->CreatePalette()) < at(frame);
        };
        EXPECT_TRUE(QTest::qWaitFor(stacked, 30000));
        ASSERT_GE(at(frame), 0) << list.toStdString();
        EXPECT_LT(at(palette), at(frame)) << list.toStdString();
        EXPECT_LT(at(frame->CreatePalette()), at(frame)) << list.toStdString();
    }
    ASSERT_TRUE(palette->isVisible());
    // Three columns: the nine buttons stand in three rows of three.
    std::vector<int> xs, ys;
    for (QToolButton *b : palette->findChildren<QToolButton *>()) {
        xs.push_back(b->x());
        ys.push_back(b->y());
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(std::unique(xs.begin(), xs.end()) - xs.begin(), 3);
    EXPECT_EQ(std::unique(ys.begin(), ys.end()) - ys.begin(), 3);
    Shoot(palette, "camera_palette_first_start.png");

    frame->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(palette->isVisible());
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    EXPECT_TRUE(palette->isVisible());

    palette->move(300, 420);
    QCoreApplication::processEvents();
    Restart();
    EXPECT_EQ(frame->CameraPalette()->pos(), QPoint(300, 420));
    ASSERT_TRUE(frame->CameraPalette()->isVisible());
    // The user closes it with its close button: it stays closed.
    ASSERT_TRUE(frame->CameraPalette()->close());
    EXPECT_FALSE(
        app->Profile().getYes(QStringLiteral("Palette"), QStringLiteral("Visible"), QStringLiteral("yes")));
    Restart();
    EXPECT_FALSE(frame->CameraPalette()->isVisible());
}

// With 6 buttons and 2 columns, the palette wraps after buttons 2, 4 and 6;
// with 3 columns after 3 and 6. Separators take their place in the count.
TEST_F(FramesBarsTest, PaletteWrapsByItsColumns) {
    // The frame's palette takes its columns from the profile.
    StartFrame(QStringLiteral("[Palette]\nColumns=2\nLeft=100\nTop=200\n"));
    // Where the profile puts it, on a start with no kept place.
    EXPECT_EQ(frame->CameraPalette()->pos(), QPoint(100, 200));
    {
        std::vector<int> ys;
        for (QToolButton *b : frame->CameraPalette()->findChildren<QToolButton *>())
            ys.push_back(b->y());
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        EXPECT_EQ(ys.size(), 5u);
    }
    CPaletteBar bar;
    const std::vector<int> rows{23, 29, 24, 0, 26, 31};
    for (int columns : {2, 3}) {
        bar.SetButtons(rows, columns);
        bar.show();
        QCoreApplication::processEvents();
        const QList<QToolButton *> buttons = bar.findChildren<QToolButton *>();
        ASSERT_EQ(buttons.size(), 5);
        std::vector<int> ys;
        for (QToolButton *b : buttons)
            ys.push_back(b->y());
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        EXPECT_EQ(int(ys.size()), 6 / columns) << columns;
    }
}

// The Create palette floats on a first start, and where the user moves it
// it comes back at the next start.
TEST_F(FramesBarsTest, CreatePaletteComesBackWhereItWasMoved) {
    StartFrame();
    CVZFToolBar *create = frame->CreatePalette();
    ASSERT_TRUE(create->isFloating());
    EXPECT_EQ(create->windowTitle(), QStringLiteral("Create"));
    EXPECT_EQ(frame->MainToolBar()->windowTitle(), QStringLiteral("Standard"));
    create->move(460, 130);
    QCoreApplication::processEvents();
    Restart();
    EXPECT_TRUE(frame->CreatePalette()->isFloating());
    EXPECT_EQ(frame->CreatePalette()->pos(), QPoint(460, 130));
}

// The toolbar's buttons come from the profile's list until the user
// changes the layout; from then on the layout kept in the registry wins.
TEST_F(FramesBarsTest, AKeptLayoutWinsOverTheProfileList) {
    StartFrame(QStringLiteral("[Standard_Toolbar_DefaultButtons]\nEntries=1,2,0,22\n"));
    EXPECT_EQ(frame->MainToolBar()->Layout(), (std::vector<int>{57600, 57601, 0, 32940}));
    frame->MainToolBar()->SetButtons({57664, 57603});
    // The layout is kept when the program closes, even when the user then
    // cancels the close at the save question.
    CVzfDoc *doc = Open();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    answers = {platform::IDCANCEL};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(
        QSettings(QStringLiteral("Norvane"), QStringLiteral("Vesmar")).value(QStringLiteral("Main Tool Bar")),
        QStringLiteral("57664,57603"));
    EXPECT_FALSE(app->Profile()
                     .getString(QStringLiteral("CtrlbarSettings"), QStringLiteral("State"), QString())
                     .isEmpty());
    doc->SetModifiedFlag(false);
    // The Create palette keeps its own layout the same way.
    frame->CreatePalette()->SetButtons({33098, 0, 33102});
    Restart();
    EXPECT_EQ(frame->MainToolBar()->Layout(), (std::vector<int>{57664, 57603}));
    EXPECT_EQ(frame->CreatePalette()->Layout(), (std::vector<int>{33098, 0, 33102}));
}

// The two palette lists are read from the same "Palette" entry: an entry
// out of range is told once for each; a main toolbar list with nothing
// left after its bad entries makes no main window.
TEST_F(FramesBarsTest, BadButtonListsAreToldAndAnEmptyToolbarListMakesNoWindow) {
    StartFrame(QStringLiteral("[Palette]\nEntries=23,70,22\n"));
    const QString range =
        QStringLiteral("Index out of range in Application Settings (.INI) File\nIgnoring entry.");
    EXPECT_EQ(MessageTexts(), (QStringList{range, range}));
    ASSERT_EQ(frame->CameraPalette()->Actions().size(), 2u);
    EXPECT_EQ(frame->CameraPalette()->Actions()[1]->data().toInt(), 32940);
    ASSERT_TRUE(frame->close());
    app->ExitInstance();
    app.reset();
    QFile::remove(Path(QStringLiteral("vezrawin.ini")));

    messages.clear();
    StartApp(QStringLiteral("[Standard_Toolbar_DefaultButtons]\nEntries=70\n"));
    CMainFrame *broken = app->CreateMainFrame();
    EXPECT_FALSE(broken && broken->CreationSucceeded());
    EXPECT_EQ(
        MessageTexts(),
        (QStringList{
            range, QStringLiteral("Couldn't load Toolbar-- Application Settings (.INI) File is corrupt.")}));
}

// The camera palette's buttons move the camera of the active view as their
// commands do, and are disabled while no model is open; resting on one
// puts its prompt into the status bar.
TEST_F(FramesBarsTest, CameraPaletteButtonsMoveTheCamera) {
    StartFrame();
    frame->UpdateCommandUINow();
    CPaletteBar *palette = frame->CameraPalette();
    // Zoom All follows its menu item, which is there without a model.
    for (QAction *a : palette->Actions())
        if (a->data().toInt() != 32940) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    CVzfDoc *doc = Open();
    ASSERT_NE(doc, nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    auto button = [palette](int command) {
        for (QToolButton *b : palette->findChildren<QToolButton *>())
            if (b->defaultAction()->data().toInt() == command) return b;
        return static_cast<QToolButton *>(nullptr);
    };
    for (QAction *a : palette->Actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Each button against the key that does the same in the view, both from
    // the home camera: zoom in and out and the four camera moves.
    auto camera = [view] { return view->LatText() + view->LonText() + view->RadiusText(); };
    auto home = [&] {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        QElapsedTimer t;
        t.start();
        while (!view->IsComplete() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(view->IsComplete())
            << "waited 120 s for the view's picture to be complete, which never came";
    };
    const struct {
        int command;
        Qt::Key key;
    } cases[] = {{32777, Qt::Key_PageUp}, {32778, Qt::Key_PageDown}, {32772, Qt::Key_Up},
                 {32771, Qt::Key_Down},   {32773, Qt::Key_Left},     {32775, Qt::Key_Right}};
    for (const auto &c : cases) {
        QToolButton *b = button(c.command);
        ASSERT_NE(b, nullptr) << c.command;
        home();
        const QString before = camera();
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
        const QString byButton = camera();
        EXPECT_NE(byButton, before) << c.command;
        home();
        QTest::keyClick(view, c.key);
        EXPECT_EQ(camera(), byButton) << c.command;
    }
    // The pan buttons, put on the main toolbar, move the target as Alt and
    // the arrow keys do.
    frame->MainToolBar()->SetButtons({32795, 32796, 32794, 32793});
    frame->UpdateCommandUINow();
    auto target = [view] {
        const auto &t = view->Cam().target;
        return QStringLiteral("%1 %2 %3").arg(t[0], 0, 'g', 12).arg(t[1], 0, 'g', 12).arg(t[2], 0, 'g', 12);
    };
    const struct {
        int command;
        Qt::Key key;
    } pans[] = {{32795, Qt::Key_Up}, {32796, Qt::Key_Down}, {32794, Qt::Key_Right}, {32793, Qt::Key_Left}};
    for (const auto &c : pans) {
        QToolButton *b = ButtonOf(frame->MainToolBar(), c.command);
        ASSERT_NE(b, nullptr) << c.command;
        ASSERT_TRUE(b->isEnabled()) << c.command;
        home();
        const QString before = target();
        QTest::mouseClick(b, Qt::LeftButton);
        const QString byButton = target();
        EXPECT_NE(byButton, before) << c.command;
        home();
        QTest::keyClick(view, c.key, Qt::AltModifier);
        EXPECT_EQ(target(), byButton) << c.command;
    }
    // View/Previous goes back to the camera before the last move.
    home();
    const QString atHome = camera();
    QTest::mouseClick(button(32773), Qt::LeftButton);
    ASSERT_NE(camera(), atHome);
    QTest::mouseClick(button(33000), Qt::LeftButton);
    EXPECT_EQ(camera(), atHome);
    QToolButton *zoomIn = button(32777);
    QTest::mouseMove(zoomIn, zoomIn->rect().center());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(zoomIn, &enter);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Zoom in"));
}

// Resting the mouse on a button of the toolbar or the Create palette shows
// its tooltip; its prompt never comes into the status bar, neither then nor
// while the button is held down.
TEST_F(FramesBarsTest, ButtonsShowTooltipsAndLeaveTheStatusBarAlone) {
    StartFrame();
    CVzfDoc *doc = Open();
    ASSERT_NE(doc, nullptr);
    frame->statusBar()->showMessage(QString());
    const QString status = frame->StatusMessage();
    const struct {
        QToolBar *bar;
        int command;
        const char *tip;
    } cases[] = {{frame->MainToolBar(), 57601, "File/Open"},
                 {frame->MainToolBar(), 32916, "Perspective"},
                 {frame->CreatePalette(), 33098, "Curve"}};
    for (const auto &c : cases) {
        QToolButton *b = ButtonOf(c.bar, c.command);
        ASSERT_NE(b, nullptr) << c.command;
        const QPoint centre = b->rect().center();
        QTest::mouseMove(b, centre);
        QHelpEvent help(QEvent::ToolTip, centre, b->mapToGlobal(centre));
        QApplication::sendEvent(b, &help);
        QCoreApplication::processEvents();
        EXPECT_EQ(QToolTip::text(), QLatin1String(c.tip)) << c.command;
        EXPECT_EQ(frame->statusBar()->currentMessage(), QString()) << c.command;
        EXPECT_EQ(frame->StatusMessage(), status) << c.command;
        QTest::mousePress(b, Qt::LeftButton, {}, centre);
        EXPECT_EQ(frame->statusBar()->currentMessage(), QString()) << c.command;
        QToolTip::hideText();
        // Let go outside the button: nothing runs.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(-50, -50), b->mapToGlobal(QPointF(-50, -50)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b, &up);
        QCoreApplication::processEvents();
    }
}

// A Create-palette button pops up its submenu of the Create menu at the
// mouse; the item chosen there creates the object as the Create menu does.
// Without a model the buttons are disabled.
TEST_F(FramesBarsTest, CreatePaletteButtonsPopUpTheirSubmenus) {
    StartFrame();
    frame->UpdateCommandUINow();
    for (QAction *a : frame->CreatePalette()->actions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    CVzfDoc *doc = Open();
    ASSERT_NE(doc, nullptr);
    for (QAction *a : frame->CreatePalette()->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Only a model view enables them: not the model's dependency view.
    QMdiSubWindow *wire = frame->MdiArea()->subWindowList().first();
    doc->SelectObject(Obj(doc, "k"), 1);
    Choose(QStringLiteral("View/Dependency"));
    for (QAction *a : frame->CreatePalette()->actions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    frame->MdiArea()->setActiveSubWindow(wire);
    for (QAction *a : frame->CreatePalette()->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    doc->ClearSelection();
    doc->SelectObject(Obj(doc, "k"), 1);
    const int objects = kx_NObjects(doc->Model());
    QToolButton *bead = ButtonOf(frame->CreatePalette(), 33095);
    ASSERT_NE(bead, nullptr);
    QMenu *shown = nullptr;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!shown) return;
        Shoot(shown, "create_palette_bead_popup.png");
        QStringList items;
        QAction *abs = nullptr;
        for (QAction *a : shown->actions()) {
            items << Plain(a->text());
            if (Plain(a->text()) == QLatin1String("AbsBead")) abs = a;
        }
        EXPECT_NE(abs, nullptr) << items.join(QLatin1Char('|')).toStdString();
        // The new object's dialog is accepted as it comes.
        QTimer::singleShot(0, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->accept();
        });
        if (abs) shown->setActiveAction(abs);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    QTest::mouseClick(bead, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown && kx_NObjects(doc->Model()) == objects + 1; }, 30000));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(kx_NObjects(doc->Model()), objects + 1);
}

// A right click on either bar offers "Customize", which opens that bar's
// customisation with the buttons it offers; its Help opens the help page.
TEST_F(FramesBarsTest, RightClickOnABarOffersCustomize) {
    StartFrame();
    const struct {
        QToolBar *bar;
        int offered;
    } cases[] = {{frame->MainToolBar(), 72}, {frame->CreatePalette(), 11}};
    for (const auto &c : cases) {
        int offered = -1;
        QString item;
        QTimer::singleShot(50, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) return;
            item = Plain(menu->actions().value(0)->text());
            QTimer::singleShot(50, [&] {
                auto *dlg = qobject_cast<CToolbarCustomizeDlg *>(QApplication::activeModalWidget());
                if (!dlg) return;
                offered = dlg->Available()->count();
                Shoot(dlg, "toolbar_customize.png");
                QTest::mouseClick(ButtonByText(dlg, QStringLiteral("Help")), Qt::LeftButton);
                const QList<CFileViewerDlg *> help = CFileViewerDlg::OpenViewers();
                EXPECT_EQ(help.size(), 1);
                if (!help.isEmpty()) {
                    EXPECT_EQ(help[0]->Anchor(), QStringLiteral("toolbars"));
                    EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(help[0]->FilePath()))
                                    .contains(QLatin1String("<h3 id=\"toolbars\">")));
                }
                dlg->accept();
            });
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QWidget *at = c.bar->widgetForAction(c.bar->actions().first());
        const QPoint p = at->geometry().center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, c.bar->mapToGlobal(p));
        QApplication::sendEvent(c.bar, &e);
        EXPECT_TRUE(QTest::qWaitFor([&] { return offered == c.offered; }, 30000));
        EXPECT_EQ(item, QStringLiteral("Customize"));
        EXPECT_EQ(offered, c.offered);
    }
}

// The pictures of every button, whole: the main toolbar with all of its 72
// commands, the Create palette and the camera palette.
TEST_F(FramesBarsTest, EveryButtonPictureIsDrawn) {
    StartFrame();
    frame->MainToolBar()->SetButtons(MainToolbarCommands());
    QCoreApplication::processEvents();
    Shoot(frame->MainToolBar(), "toolbar_all_72.png");
    Shoot(frame->CreatePalette(), "create_palette.png");
    Shoot(frame->CameraPalette(), "camera_palette.png");
    // Every picture four times its size on one sheet, to be looked at.
    std::vector<int> ids = MainToolbarCommands();
    for (const CreatePaletteButton &b : CreatePaletteButtons())
        ids.push_back(b.id);
    QImage sheet(12 * 72, int((ids.size() + 11) / 12) * 68, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        for (size_t i = 0; i < ids.size(); ++i)
            p.drawImage(QRect(int(i % 12) * 72 + 4, int(i / 12) * 68 + 4, 64, 60),
                        CommandIcon(ids[i]).pixmap(16, 15).toImage());
    }
    sheet.save(QLatin1String(kShots) + QStringLiteral("/button_pictures_x4.png"));
    // Every button the customisation offers does something: its command
    // is bound (the camera buttons are the views' own keys).
    const std::vector<int> cameraKeys{32777, 32778, 33000, 32772, 32771, 32775,
                                      32773, 32795, 32796, 32794, 32793};
    for (int id : MainToolbarCommands()) {
        if (std::find(cameraKeys.begin(), cameraKeys.end(), id) != cameraKeys.end()) continue;
        const CommandRow *row = CommandTable::Program().Find(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_TRUE(CommandTable::Program().Bound(*row)) << id << " " << row->name;
    }
    for (int id : ids) {
        const QImage pic = CommandIcon(id).pixmap(16, 15).toImage();
        int inked = 0;
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x)
                inked += qAlpha(pic.pixel(x, y)) > 0;
        EXPECT_GT(inked, 10) << id;
    }
}

// The program as a process on a first start: both floating bars stand above
// its main window, the Create palette at (2, 72), the camera palette at the
// screen's right edge (a display without a window manager stacks the window
// mapped last on top, which had hidden both under the main window).
TEST(FramesBarsProgram, FloatingBarsStandAboveTheMainWindowOnAFirstStart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const QString model = dir.filePath(QStringLiteral("boat.vz2"));
    {
        QFile f(model);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SmallModelText());
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VEZRAWIN_PATH), {model});
    ASSERT_TRUE(p.waitForStarted(120000));
    QStringList titles;
    QElapsedTimer t;
    t.start();
    // Until the model's history shows it open and the bars are up.
    while (t.elapsed() < 120000) {
        titles = TopWindowTitles(p.processId());
        if (titles.contains(QStringLiteral("Vesmar")) && titles.contains(QStringLiteral("Create")) &&
            ReadFileBytes(dir.filePath(QStringLiteral("boat.HST"))).contains(" File/Open "))
            break;
        QThread::msleep(100);
    }
    // Until the server has stacked the bars (no longer than the same bound).
    const auto stacked = [&] {
        titles = TopWindowTitles(p.processId());
        const qsizetype main = titles.indexOf(QStringLiteral("Vesmar"));
        return main >= 0 && titles.indexOf(QStringLiteral("Create")) < main &&
               titles.indexOf(QStringLiteral("Vezrawin")) < main;
    };
    while (!stacked() && t.elapsed() < 120000)
        QThread::msleep(100);
    EXPECT_TRUE(stacked())
        << "waited 120 s for the floating bars to stand above the main window, which never came";
    const qsizetype main = titles.indexOf(QStringLiteral("Vesmar"));
    ASSERT_GE(main, 0) << titles.join(QLatin1Char('|')).toStdString();
    EXPECT_LT(titles.indexOf(QStringLiteral("Create")), main) << titles.join(QLatin1Char('|')).toStdString();
    // The camera palette carries no caption of its own.
    EXPECT_LT(titles.indexOf(QStringLiteral("Vezrawin")), main)
        << titles.join(QLatin1Char('|')).toStdString();
    QDir().mkpath(QLatin1String(kShots));
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       QLatin1String(kShots) + QStringLiteral("/first_start_program.png")});
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
}

// A floating bar kept at a place the screen no longer reaches (the program
// last ran on a larger screen) comes back onto the screen, where the user
// can see and move it.
TEST_F(FramesBarsTest, FloatingBarsKeptOffTheScreenComeBackOntoIt) {
    StartFrame();
    frame->CameraPalette()->move(5000, 4000);
    frame->CreatePalette()->move(6000, 3000);
    QCoreApplication::processEvents();
    Restart();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (QWidget *bar :
         {static_cast<QWidget *>(frame->CameraPalette()), static_cast<QWidget *>(frame->CreatePalette())}) {
        EXPECT_TRUE(bar->isVisible()) << bar->objectName().toStdString();
        EXPECT_TRUE(screen.contains(bar->frameGeometry()))
            << bar->objectName().toStdString() << " at " << bar->x() << "," << bar->y();
    }
}

// View/Status Bar hides the status bar, and it stays hidden at the next
// start; shown again, it stays shown.
TEST_F(FramesBarsTest, StatusBarStaysAsItWasLeft) {
    StartFrame();
    ASSERT_TRUE(frame->statusBar()->isVisible());
    Choose(QStringLiteral("View/Status Bar"));
    EXPECT_FALSE(frame->statusBar()->isVisible());
    Restart();
    EXPECT_FALSE(frame->statusBar()->isVisible());
    frame->UpdateCommandUINow();
    EXPECT_FALSE(Item(QStringLiteral("View/Status Bar"))->isChecked());
    Choose(QStringLiteral("View/Status Bar"));
    Restart();
    EXPECT_TRUE(frame->statusBar()->isVisible());
}
