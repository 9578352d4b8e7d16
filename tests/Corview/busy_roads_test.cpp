// Every road by which a change reaches the running program respects the
// one busy state that a computation letting events through holds (a long
// evaluation under its Stop dialog, the IGES import under its progress
// dialog): while it is held, what comes in by that road neither closes nor
// changes the model; it is refused in words (the status bar, the Command
// window, the caller's error) or kept and done once the computation has
// ended.
//
//   road                               how it is stopped
//   menu item, its key                 the item is greyed and its key says
//                                      why; a trigger that slips through is
//                                      refused by the table, in words
//   Undo                               as a menu item
//   Command window, command language   the interpreter runs no line
//   queue file (SetCommandFile)        its timer leaves the line for later
//   automation call, Quit included     refused with the busy code
//   drag and drop of a model           the drop is not taken, in words
//   recent-file item                   greyed, and opens nothing, in words
//   wireframe view: Ctrl+arrows,       refused in words
//     a press (pick, drag), a double
//     click (the object's dialog), Esc
//   a drag begun before                its moves wait; its release is kept
//   a nudge begun before, the focus    its end is kept
//     leaving
//   profile bar: Ctrl+arrows           refused in words
//   parameter slider panel, its        refused in words
//     Cancel and close
//   Selection Set view's buttons       refused in words
//   animation: its steps               none under the computation
//   animation: its Stop                kept: the beads go back after
//   closing a model's window           kept: it closes after
//   closing the main window (Quit)     kept: the program closes after,
//                                      once no box of its command is up
//
// A second start hands nothing over (it only asks the running copy to come
// forward), and macros start outside programs whose calls come back by
// automation.
#include "app/command_files.h"
#include "app/main_frame.h"
#include "app/program_hosts.h"
#include "automation/auto_objects.h"
#include "commands/command_table.h"
#include "dialogs/animation_dlg.h"
#include "dialogs/command_dlgs.h"
#include "dialogs/slider_panel.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/animation.h"
#include "views/profile_bar.h"
#include "views/selection_set_view.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QAction>
#include <QApplication>
#include <QDBusObjectPath>
#include <QDialog>
#include <QDropEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

namespace pa = platform::automation;

namespace {

// Points, a curve with a bead to animate, a point to drag, a graph for the
// profile bar and a Variable for the slider panel.
const QByteArray kModel =
    "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
    "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
    "AbsPoint d 12 1 / 0 4 2 ;\n"
    "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\n"
    "AbsPoint p 12 1 / 5 2 3 ;\n"
    "AbsBead b1 12 1 / k 0.25 ;\n"
    "BGraph g / 1 { 0 0.5 1 } ;\n"
    "Variable v / 1 ( 0, 2 ) ;\nEndModel;\n";

// What the model holds: each object's name, type, reals and lock.
std::string Fingerprint(kx_MODEL m) {
    QString s;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        const char *name = kx_GetObjectName(o);
        s += QString::fromLatin1(name ? name : "?") + QLatin1Char(' ') + QString::number(kx_GetObjectType(o));
        for (int i = 0; i < kx_NReals(o); ++i) {
            double r = 0;
            kx_GetObjectReal(o, i, &r);
            s += QLatin1Char(' ') + QString::number(r, 'g', 17);
        }
        s += QStringLiteral(" L%1\n").arg(kx_GetObjectLocked(o));
    }
    return s.toStdString();
}

QString Plain(QString text) { return text.remove(QLatin1Char('&')).remove(QStringLiteral("...")); }

class BusyRoads : public GlFrameFixture {
protected:
    void SetUp() override {
        GlFrameFixture::SetUp();
        view = OpenInFrame(QStringLiteral("[Settings]\nPromptAfterDrag=no\nConfirmSingleDelete=no\n"
                                          "[Display]\nWireframeAxes=no\n"),
                           QStringLiteral("hull.vz2"), kModel, {900, 700}, &frame);
        ASSERT_NE(view, nullptr);
        model = Path(QStringLiteral("hull.vz2"));
        other = Path(QStringLiteral("other.vz2"));
        ASSERT_TRUE(WriteAll(other, SmallModelText()));
        // No dialog of the program's own stays open: one that opens is
        // counted and closed (a road that opens one under the computation
        // is caught, not left to hang the test).
        QObject::connect(&dialogWatch, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (auto *d = qobject_cast<QDialog *>(w)) {
                ++dialogs;
                d->reject();
            }
        });
        dialogWatch.start(0);
    }
    void TearDown() override {
        if (CAnimation::Instance().Running()) CAnimation::Instance().Stop();
        if (savedRunDialog) CAnimation::Instance().runDialog = savedRunDialog;
        dialogWatch.stop();
        if (CommandFiles *files = CommandFiles::Instance()) files->SetQueueFile(QString());
        GlFrameFixture::TearDown();
    }
    bool Open(CVzfDoc *d) const {
        const std::vector<CVzfDoc *> docs = app->Documents();
        return std::find(docs.begin(), docs.end(), d) != docs.end();
    }
    kx_OBJ O(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    QAction *Item(const QString &menu, const QString &item) const {
        for (QAction *m : frame->menuBar()->actions())
            if (Plain(m->text()) == menu && m->menu())
                for (QAction *a : m->menu()->actions())
                    if (Plain(a->text()) == item) return a;
        return nullptr;
    }
    void SelectOnly(const char *name) {
        doc->ClearSelection();
        doc->SelectObject(O(name), 1);
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    }
    // The client position of a model point in the view.
    QPoint ClientOf(const char *name) {
        double p[3], w[3];
        EXPECT_TRUE(kx_EvalPoint(O(name), p)) << name;
        EXPECT_TRUE(view->Project(p, w));
        const double s = view->devicePixelRatioF();
        return QPointF(w[0] / s, (view->PictureSize().height() - w[1]) / s).toPoint();
    }
    // A long computation with its Stop dialog: the contours of ten thousand
    // levels of a surface (in a model of their own, so that what the user's
    // model holds shows every change) are evaluated; during() runs once
    // from the events the dialog lets through, then Stop ends it. False
    // when no Stop dialog came or the computation was not stopped.
    static bool UnderStopBox(const std::function<void()> &during) {
        kx_MODEL m = kx_CreateModel("Levels", nullptr);
        for (const char *r :
             {"AbsPoint a 12 1 / 0 0 0 ;", "AbsPoint b 12 1 / 10 0 0 ;", "AbsPoint c 12 1 / 10 4 0 ;",
              "AbsPoint d 12 1 / 0 4 2 ;", "BSurf s 1 1 8x2 8x2 0 / 1 1 2 { a b d c } ;",
              "XContours xc 1 1 / 0 9999 0 0.001 { s } ;"})
            kx_CreateObjectFromSyntax(m, r, nullptr);
        kx_OBJ levels = kx_GetObjectFromName(m, "xc");
        bool ran = false;
        QTimer stopper;
        stopper.setInterval(0);
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            CStopDlg *stop = CStopDlg::Current();
            if (!stop || !stop->isVisible()) return;
            if (!ran) {
                ran = true;
                EXPECT_TRUE(CommandTable::Program().Busy());
                during();
            }
            if (CStopDlg *still = CStopDlg::Current()) QTest::mouseClick(still->Button(), Qt::LeftButton);
        });
        stopper.start();
        const int valid = levels ? kx_ForceValidTable(levels) : -1;
        stopper.stop();
        kx_DestroyModel(m);
        return ran && valid == 0;
    }
    std::string Status() const { return frame->StatusMessage().toStdString(); }
    // What the model holds and the changes recorded in its undo ring.
    std::string State() const {
        std::string ages = "undo ages";
        for (int slot = 0; slot < CVzfDoc::kUndoSlots; ++slot)
            ages += ' ' + std::to_string(doc->UndoAge(slot));
        return Fingerprint(doc->Model()) + ages;
    }

    CMainFrame *frame = nullptr;
    CWireView *view = nullptr;
    QString model, other;
    QTimer dialogWatch;
    int dialogs = 0;
    std::function<int(CAnimateDlg &)> savedRunDialog;
};

// Lets the event loop turn until a timer of the queue's period has fired
// the given number of times: the queue's own timer, started before it,
// has fired by then too.
bool TurnQueuePeriods(int periods) {
    int ticks = 0;
    QTimer counter;
    counter.setInterval(CommandFiles::kQueuePeriodMs);
    QObject::connect(&counter, &QTimer::timeout, [&ticks] { ++ticks; });
    counter.start();
    return QTest::qWaitFor([&ticks, periods] { return ticks >= periods; }, 120000);
}

} // namespace

// The wireframe view under a long computation with its Stop dialog: the
// nudge keys and a drag of the selected point move nothing and the status
// bar says why; closing the program meanwhile is kept and done once the
// computation has ended.
TEST_F(BusyRoads, NudgeAndDragWaitForTheComputationAndTheCloseIsKept) {
    SelectOnly("p");
    ASSERT_TRUE(WaitDrawn(view));
    const QPoint at = ClientOf("p");
    const std::string before = Fingerprint(doc->Model());
    const std::string busy = CommandTable::BusyText().toStdString();
    std::string afterKeys, afterDrag, saidKeys, saidDrag, saidClose;
    bool nudging = true, dragging = true, closed = true;
    QPointer<CMainFrame> window(frame);
    ASSERT_TRUE(UnderStopBox([&] {
        app->ShowTimedStatusMessage(QString());
        QTest::keyPress(view, Qt::Key_Control);
        QTest::keyPress(view, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyPress(view, Qt::Key_PageUp, Qt::ControlModifier);
        afterKeys = Fingerprint(doc->Model());
        nudging = view->NudgedObject() != nullptr;
        saidKeys = Status();
        QTest::keyRelease(view, Qt::Key_Control);
        app->ShowTimedStatusMessage(QString());
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        QTest::mouseMove(view, at + QPoint(20, 8));
        QTest::mouseMove(view, at + QPoint(40, 16));
        afterDrag = Fingerprint(doc->Model());
        dragging = view->IsDragging();
        saidDrag = Status();
        QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(40, 16));
        app->ShowTimedStatusMessage(QString());
        closed = frame->close();
        saidClose = Status();
    }));
    EXPECT_EQ(afterKeys, before);
    EXPECT_FALSE(nudging);
    EXPECT_EQ(saidKeys, busy);
    EXPECT_EQ(afterDrag, before);
    EXPECT_FALSE(dragging);
    EXPECT_EQ(saidDrag, busy);
    EXPECT_FALSE(closed);
    EXPECT_EQ(saidClose.rfind(busy, 0), 0u) << saidClose;
    EXPECT_NE(saidClose.find("closes when"), std::string::npos) << saidClose;
    // Once the computation has ended the close is done (the model, not
    // changed, closes without a question).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 60000))
        << "the close given during the computation was dropped";
    EXPECT_TRUE(app->Documents().empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialogs, 0);
}

// The command that ran the computation asks something as it ends (a box
// of its own, the model still in its hands): the close kept meanwhile
// waits for the box, then is done.
TEST_F(BusyRoads, AKeptCloseWaitsForTheBoxItsCommandShowsAsItEnds) {
    QPointer<CMainFrame> window(frame);
    ASSERT_TRUE(UnderStopBox([&] { EXPECT_FALSE(frame->close()); }));
    dialogWatch.stop();
    QDialog box(frame);
    box.setModal(true);
    int turns = 0;
    bool openUnderTheBox = false;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        // The kept close, whose run was due at the loop's first turn, has
        // been tried by the tenth.
        if (++turns < 10) return;
        openUnderTheBox = window && window->isVisible() && Open(doc);
        box.reject();
    });
    turn.start();
    box.exec();
    turn.stop();
    EXPECT_TRUE(openUnderTheBox);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 60000));
    EXPECT_TRUE(app->Documents().empty());
}

// Every road, one by one under the computation: the model is as it was
// while the computation runs, no box opens (its loop would let the
// computation's events through once more), and the road is refused in
// words or kept and done afterwards.
TEST_F(BusyRoads, NoRoadClosesOrChangesTheModelUnderAComputation) {
    CProgramAutomationApp programApp(*app);
    corview::automation::AutomationHost host(programApp);
    corview::automation::AutoObject *application =
        host.Find(host.NewApplication().value<QDBusObjectPath>().path());
    ASSERT_NE(application, nullptr);
    QAction *close = Item(QStringLiteral("File"), QStringLiteral("Close"));
    QAction *undo = Item(QStringLiteral("Edit"), QStringLiteral("Undo"));
    ASSERT_NE(close, nullptr);
    ASSERT_NE(undo, nullptr);
    // A change to undo.
    ASSERT_EQ(ProgramInterpreter().ExecuteCommand(QStringLiteral("Create AbsPoint z0 12 1 / 1 2 3 ;"), true,
                                                  CommandSource::CommandFile),
              0);
    ASSERT_NE(O("z0"), nullptr);
    ASSERT_TRUE(doc->CanUndo());
    const QString busy = CommandTable::BusyText();
    CVzfDoc *otherDoc = nullptr;
    CParamDlg *panel = nullptr;
    QPoint dragAt;

    enum Answer { Said, SaysItself, Kept };
    struct Road {
        const char *what;
        Answer answer;
        std::function<void()> before; // outside the computation
        std::function<void()> come;   // under it
        std::function<bool()> after = {}; // once it has ended (Kept)
    };
    auto pass = [] {};
    const Road roads[] = {
        {"menu item File/Close", Said, pass,
         [&] {
             frame->UpdateCommandUINow();
             EXPECT_FALSE(close->isEnabled());
             // A trigger that comes before the items are greyed.
             close->setEnabled(true);
             close->trigger();
         }},
        {"menu item Edit/Undo", Said, pass,
         [&] {
             frame->UpdateCommandUINow();
             EXPECT_FALSE(undo->isEnabled());
             undo->setEnabled(true);
             undo->trigger();
         }},
        {"the key of Edit/Undo", Said, [&] { view->setFocus(); },
         [&] { QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); }},
        {"Command window line File.Close", SaysItself, pass,
         [&] {
             const int code = ProgramInterpreter().ExecuteCommand(QStringLiteral("File.Close"), false,
                                                                  CommandSource::User);
             EXPECT_EQ(code, 0);
             EXPECT_TRUE(ProgramInterpreter().LastOutcome().failure.contains(busy));
         }},
        {"command-language line that changes the model", SaysItself, pass,
         [&] {
             ProgramInterpreter().ExecuteCommand(QStringLiteral("Create AbsPoint z 12 1 / 1 2 3 ;"), true,
                                                 CommandSource::CommandFile);
             EXPECT_TRUE(ProgramInterpreter().LastOutcome().failure.contains(busy));
         }},
        {"automation call Model.Close", SaysItself, pass,
         [&] {
             QVariant r;
             pa::Error e;
             host.ModelOf(doc).Invoke(QStringLiteral("closex"), pa::CallKind::Method, {false}, r, e);
             EXPECT_EQ(e.Number, kCommandBusy);
         }},
        {"automation property Model.DivMult", SaysItself, pass,
         [&] {
             QVariant r;
             pa::Error e;
             host.ModelOf(doc).Invoke(QStringLiteral("divmult"), pa::CallKind::PropertyPut,
                                      {QVariant::fromValue<qint16>(3)}, r, e);
             EXPECT_EQ(e.Number, kCommandBusy);
         }},
        {"automation call Application.Command", SaysItself, pass,
         [&] {
             ProgramInterpreter().ExecuteCommand(QStringLiteral("File.Close"), true,
                                                 CommandSource::Automation);
             EXPECT_TRUE(ProgramInterpreter().LastOutcome().failure.contains(busy));
         }},
        {"automation call Application.Quit", SaysItself, pass,
         [&] {
             QVariant r;
             pa::Error e;
             application->Invoke(QStringLiteral("quit"), pa::CallKind::Method, {}, r, e);
             EXPECT_EQ(e.Number, kCommandBusy);
         }},
        {"drop of a model file", Said, pass,
         [&] {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(other)});
             QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(frame, &enter);
             EXPECT_FALSE(enter.isAccepted());
             QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(frame, &drop);
         }},
        {"recent-file item of another model", Said, pass,
         [&] {
             frame->AddToRecentFileList(other);
             QMenu *file = nullptr;
             for (QAction *m : frame->menuBar()->actions())
                 if (Plain(m->text()) == QStringLiteral("File")) file = m->menu();
             ASSERT_NE(file, nullptr);
             emit file->aboutToShow();
             QAction *recent = nullptr;
             for (QAction *a : file->actions())
                 if (a->property("recentFileItem").toBool() &&
                     a->text().endsWith(QStringLiteral("other.vz2")))
                     recent = a;
             ASSERT_NE(recent, nullptr);
             EXPECT_FALSE(recent->isEnabled());
             recent->setEnabled(true);
             recent->trigger();
         }},
        {"wireframe view Ctrl+arrow and Ctrl+PgUp on the selected point", Said,
         [&] {
             SelectOnly("p");
             ASSERT_TRUE(WaitDrawn(view));
         },
         [&] {
             QTest::keyPress(view, Qt::Key_Control);
             QTest::keyPress(view, Qt::Key_Up, Qt::ControlModifier);
             QTest::keyPress(view, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
             QTest::keyRelease(view, Qt::Key_Control);
         }},
        {"wireframe view drag of the selected point", Said, [&] { dragAt = ClientOf("p"); },
         [&] {
             QTest::mousePress(view, Qt::LeftButton, {}, dragAt);
             QTest::mouseMove(view, dragAt + QPoint(25, -10));
             QTest::mouseRelease(view, Qt::LeftButton, {}, dragAt + QPoint(25, -10));
         }},
        {"wireframe view double click on a curve (its dialog)", Said, [&] { doc->SetLastPicked(O("k")); },
         [&] { QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"wireframe view Escape in a drag begun before", Said,
         [&] {
             dragAt = ClientOf("p");
             QTest::mousePress(view, Qt::LeftButton, {}, dragAt);
             QTest::mouseMove(view, dragAt + QPoint(10, 4));
             ASSERT_TRUE(view->IsDragging());
         },
         [&] { QTest::keyClick(view, Qt::Key_Escape); }},
        {"wireframe view drag begun before: its moves and release", Kept, pass,
         [&] {
             QTest::mouseMove(view, dragAt + QPoint(30, 12));
             QTest::mouseRelease(view, Qt::LeftButton, {}, dragAt + QPoint(30, 12));
             EXPECT_TRUE(view->IsDragging());
         },
         [&] { return !view->IsDragging(); }},
        {"wireframe view: the focus leaves in a nudge begun before", Kept,
         [&] {
             SelectOnly("p");
             ASSERT_TRUE(WaitDrawn(view));
             QTest::keyPress(view, Qt::Key_Control);
             QTest::keyPress(view, Qt::Key_Right, Qt::ControlModifier);
             ASSERT_EQ(view->NudgedObject(), O("p"));
         },
         [&] {
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(view, &out);
             EXPECT_EQ(view->NudgedObject(), O("p"));
         },
         [&] { return view->NudgedObject() == nullptr; }},
        {"profile bar Ctrl+arrows on the graph's control", Said,
         [&] {
             view->ShowProfile(O("g"), nullptr, 2);
             QCoreApplication::processEvents();
             CCurvProfile *bar = view->Frame()->Bar();
             ASSERT_TRUE(bar->isVisible());
             bar->grab();
             bar->m_currentControl = 2;
         },
         [&] {
             CCurvProfile *bar = view->Frame()->Bar();
             QTest::keyPress(bar, Qt::Key_Control);
             QTest::keyPress(bar, Qt::Key_Up, Qt::ControlModifier);
             QTest::keyRelease(bar, Qt::Key_Control);
         }},
        {"parameter slider panel: a step of the slider, a value typed", Said,
         [&] {
             SelectOnly("v");
             panel = OpenParameterPanel(doc, frame);
             ASSERT_NE(panel, nullptr);
             ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 120000));
         },
         [&] {
             CParamSlider *row = panel->RowAt(0);
             QTest::keyClick(row, Qt::Key_PageUp);
             row->ValueBox()->setText(QStringLiteral("1.5"));
             QTest::keyClick(row->ValueBox(), Qt::Key_Return);
         }},
        {"parameter slider panel: Cancel (puts the value back) and its close", Said,
         [&] { panel->RowAt(0)->SetValue(1.25); },
         [&] {
             QTest::mouseClick(panel->CancelButton(), Qt::LeftButton);
             EXPECT_FALSE(panel->close());
         }},
        {"Selection Set view: Edit Current (the object's dialog)", Said,
         [&] {
             SelectOnly("k");
             CSelectionSetView *set = OpenSelectionSetView(frame, doc);
             ASSERT_NE(set, nullptr);
             ASSERT_TRUE(QTest::qWaitForWindowExposed(set, 120000));
         },
         [&] {
             for (CDocView *v : doc->Views())
                 if (auto *set = dynamic_cast<CSelectionSetView *>(v))
                     QTest::mouseClick(set->Button("EditCurrent"), Qt::LeftButton);
         }},
        {"animation of a bead: its steps, and Stop that ends it", Kept,
         [&] {
             savedRunDialog = CAnimation::Instance().runDialog;
             CAnimation::Instance().runDialog = [](CAnimateDlg &dlg) {
                 dlg.show();
                 dlg.NameEdit(0)->setText(QStringLiteral("b1"));
                 dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
                 dlg.accept();
                 return dlg.result();
             };
             // The wireframe view's window is the active one.
             for (QWidget *w = view; w; w = w->parentWidget())
                 if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) frame->MdiArea()->setActiveSubWindow(sub);
             frame->RunMenuCommand(33241);
             ASSERT_TRUE(CAnimation::Instance().Running());
         },
         [&] {
             // A step of its timer, a second on.
             CAnimation::Instance().Step(1.0e6);
             EXPECT_TRUE(CAnimation::Instance().Running());
         },
         [&] { return !CAnimation::Instance().Running(); }},
        {"closing another model's window", Kept,
         [&] {
             otherDoc = app->OpenDocumentFile(other);
             ASSERT_NE(otherDoc, nullptr);
         },
         [&] {
             for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
                 if (auto *child = qobject_cast<CMDIChildWndT *>(w); child && child->Document() == otherDoc)
                     w->close();
             EXPECT_TRUE(Open(otherDoc));
         },
         [&] { return !Open(otherDoc); }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.what);
        road.before();
        if (HasFatalFailure()) return;
        messages.clear();
        dialogs = 0;
        const std::string before = State();
        const int waiting = CommandTable::Program().WaitingWork();
        std::string during, said;
        bool open = false;
        ASSERT_TRUE(UnderStopBox([&] {
            app->ShowTimedStatusMessage(QString());
            road.come();
            QCoreApplication::processEvents();
            during = State();
            said = Status();
            open = Open(doc) && frame->isVisible() && !frame->MdiArea()->subWindowList().isEmpty();
        }));
        EXPECT_TRUE(open);
        EXPECT_EQ(during, before);
        EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
        EXPECT_EQ(dialogs, 0);
        if (road.answer == Said) EXPECT_EQ(said, busy.toStdString());
        if (road.answer == Kept) {
            EXPECT_GT(CommandTable::Program().WaitingWork(), waiting);
            EXPECT_TRUE(QTest::qWaitFor(road.after, 60000)) << "what was kept was not done";
        }
        // What the road left waiting is done; the model is still open and
        // as it was, but for what was kept.
        ASSERT_TRUE(QTest::qWaitFor([] { return CommandTable::Program().WaitingWork() == 0; }, 60000));
        ASSERT_TRUE(Open(doc));
        if (road.answer != Kept) EXPECT_EQ(State(), before);
    }
    // The main window's close, the last road, is done once the computation
    // has ended.
    QPointer<CMainFrame> window(frame);
    bool closed = true;
    ASSERT_TRUE(UnderStopBox([&] { closed = frame->close(); }));
    EXPECT_FALSE(closed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 60000));
}

// The queue's case: a File.Close written into the queue file while an
// import runs waits for the import to end, then closes the model.
TEST_F(BusyRoads, AQueuedCloseWaitsUntilTheComputationEnds) {
    CommandFiles *files = CommandFiles::Instance();
    ASSERT_NE(files, nullptr);
    const QString queue = Path(QStringLiteral("queue.txt"));
    {
        ComputationScope busy;
        ASSERT_TRUE(WriteAll(queue, "File.Close\n"));
        files->SetQueueFile(queue);
        ASSERT_TRUE(TurnQueuePeriods(4));
        EXPECT_TRUE(Open(doc));
        EXPECT_TRUE(QFile::exists(queue)) << "the queue was taken under the computation";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Open(doc); }, 120000));
    EXPECT_FALSE(QFile::exists(queue));
}
