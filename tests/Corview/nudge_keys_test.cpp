// Keyboard nudging in the wireframe view on a real display (Xvfb), driven
// with the keys a user presses: every Ctrl (and Ctrl+Shift) arrow and page
// key moves the one selected point by the model's nudge step (a tenth with
// Shift) across the screen or along the line of sight, never snapped; the
// refusals beep; the prompt after the nudge decides what is kept whichever
// way the nudge ends; and the drag settings outlive the program.
#include "app/main_frame.h"
#include "dialogs/drag_settings_dlg.h"
#include "dialogs/edit_reals_dlg.h"
#include "document/vzf_doc.h"
#include "views/profile_bar.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/kxkernel.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

namespace {

// A free point, a bead on a straight line with a point on its tangent, a
// point in the world frame with its z fixed (type 4), a curve and a graph
// for the profile bar.
const QByteArray kModel =
    "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
    "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 4 0 0 ;\nAbsPoint c 12 1 / 4 3 0 ;\n"
    "AbsPoint p 12 1 / 1 1 1 ;\n"
    "Line ln 10 1 8x1 / * a b ;\nAbsBead bd 12 1 / ln 0.5 ;\nTanPoint tp 12 1 / bd 0.5 ;\n"
    "BCurve k 10 1 8x2 / * 2 { a c b } ;\n"
    "FramePoint fp4 12 1 / 4 * * 1 2 0.75 ;\n"
    "BGraph g / 1 { 0 0.5 1 } ;\nEndModel;\n";

class NudgeKeysTest : public GlFrameFixture {
protected:
    CWireView *Open(bool prompt = false) {
        const QString ini =
            QStringLiteral(
                "[Settings]\nPromptAfterDrag=%1\nConfirmSingleDelete=no\n[Display]\nWireframeAxes=no\n")
                .arg(prompt ? QStringLiteral("yes") : QStringLiteral("no"));
        CWireView *v = OpenInFrame(ini, QStringLiteral("nudge.vz2"), kModel, {900, 700}, &frame);
        if (!v) return nullptr;
        // An oblique camera: no screen direction runs along a model axis.
        v->Cam().lon = 40;
        v->Cam().lat = 30;
        v->RestartDrawing();
        if (!WaitDrawn(v)) return nullptr;
        v->setFocus();
        return v;
    }
    kx_OBJ O(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    void SelectOnly(std::initializer_list<const char *> names) {
        doc->ClearSelection();
        for (const char *n : names)
            doc->SelectObject(O(n), 1);
        doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    }
    std::vector<double> At(const char *name) {
        double p[3] = {NAN, NAN, NAN};
        kx_InvalidateObjectAndDependencies(O(name));
        EXPECT_TRUE(kx_EvalPoint(O(name), p)) << name;
        return {p[0], p[1], p[2]};
    }
    std::vector<double> Reals(const char *name, int n) {
        std::vector<double> v(size_t(n), NAN);
        for (int i = 0; i < n; ++i)
            kx_GetObjectReal(O(name), i, &v[size_t(i)]);
        return v;
    }
    int HistoryLines() const {
        QFile f(doc->GetHistoryFileName());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    QString LastHistoryLine() const {
        QFile f(doc->GetHistoryFileName());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll().trimmed().split('\n').last()).mid(9);
    }
    // Keys as the keyboard sends them while Ctrl is held down.
    void Key(QWidget *w, QEvent::Type type, int k, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, k, mods);
        QApplication::sendEvent(w, &e);
    }
    void CtrlDown(QWidget *w) { Key(w, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier); }
    void CtrlUp(QWidget *w) {
        Key(w, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCoreApplication::processEvents();
    }
    void Press(QWidget *w, int k, Qt::KeyboardModifiers mods) {
        Key(w, QEvent::KeyPress, k, mods);
        Key(w, QEvent::KeyRelease, k, mods);
    }
    // Answers the next parameter prompt with fn (which closes it).
    void WhenPrompt(std::function<void(CEditRealsDlg *)> fn) {
        ++promptsAwaited;
        auto *timer = new QTimer(frame);
        QObject::connect(timer, &QTimer::timeout, [this, timer, fn] {
            auto *dlg = qobject_cast<CEditRealsDlg *>(QApplication::activeModalWidget());
            if (!dlg || dlg->property("seen").toBool()) return;
            dlg->setProperty("seen", true);
            ++prompts;
            timer->stop();
            timer->deleteLater();
            fn(dlg);
        });
        timer->start(10);
    }
    // Activates the frame and waits until the window system says it is.
    bool Activate() {
        if (!frame->isActiveWindow()) frame->activateWindow();
        return QTest::qWaitForWindowActive(frame, 30000);
    }
    static void Ok(CEditRealsDlg *d) {
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    CMainFrame *frame = nullptr;
    int prompts = 0, promptsAwaited = 0;
};

} // namespace

// Each key moves the point by the step on the screen (right, up) or along
// the line of sight (towards the eye with Page Up), Shift by a tenth; all
// six snaps on with increments of 1 do not touch the nudged values, and
// they are back when Ctrl is released. While the nudge runs the status
// line tells where the point is.
TEST_F(NudgeKeysTest, EveryKeyMovesByItsStepAndNothingSnaps) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    doc->SetNudgeStep(0.2);
    SelectOnly({"p"});
    view->m_snaps.on = {1, 1, 1, 1, 1, 1};
    view->m_snaps.inc = {1, 1, 1, 1, 1, 1};
    const struct {
        int key;
        Qt::KeyboardModifiers shift;
        double right, up, towards; // unit direction on screen or in depth
        double step;
    } cases[] = {
        {Qt::Key_Right, {}, 1, 0, 0, 0.2},
        {Qt::Key_Left, {}, -1, 0, 0, 0.2},
        {Qt::Key_Up, {}, 0, 1, 0, 0.2},
        {Qt::Key_Down, {}, 0, -1, 0, 0.2},
        {Qt::Key_Right, Qt::ShiftModifier, 1, 0, 0, 0.02},
        {Qt::Key_Left, Qt::ShiftModifier, -1, 0, 0, 0.02},
        {Qt::Key_Up, Qt::ShiftModifier, 0, 1, 0, 0.02},
        {Qt::Key_Down, Qt::ShiftModifier, 0, -1, 0, 0.02},
        {Qt::Key_PageUp, {}, 0, 0, 1, 0.2},
        {Qt::Key_PageDown, {}, 0, 0, -1, 0.2},
        {Qt::Key_PageUp, Qt::ShiftModifier, 0, 0, 1, 0.02},
        {Qt::Key_PageDown, Qt::ShiftModifier, 0, 0, -1, 0.02},
    };
    double eye[3];
    kx_Polar2Cartesian(view->Cam().lat, view->Cam().lon, 1.0, eye);
    for (const auto &c : cases) {
        SCOPED_TRACE(QTest::toString(QKeySequence(c.key | int(c.shift))));
        const auto before = At("p");
        double w0[3], w1[3];
        ASSERT_TRUE(view->Project(before.data(), w0));
        const int lines = HistoryLines();
        CtrlDown(view);
        Press(view, c.key, Qt::ControlModifier | c.shift);
        ASSERT_EQ(view->NudgedObject(), O("p"));
        EXPECT_TRUE(doc->Nudging());
        EXPECT_EQ(view->m_snaps.on, (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
        EXPECT_TRUE(app->CurrentStatusText().startsWith(QLatin1String("AbsPoint p   at (")))
            << app->CurrentStatusText().toStdString();
        CtrlUp(view);
        EXPECT_EQ(view->NudgedObject(), nullptr);
        EXPECT_FALSE(doc->Nudging());
        EXPECT_FALSE(app->CurrentStatusText().startsWith(QLatin1String("AbsPoint p   at (")));
        EXPECT_EQ(view->m_snaps.on, (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(HistoryLines(), lines + 1);
        EXPECT_TRUE(LastHistoryLine().startsWith(QLatin1String("AbsPoint p was dragged to X = ")));
        const auto after = At("p");
        const double d[3] = {after[0] - before[0], after[1] - before[1], after[2] - before[2]};
        EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), c.step, 1e-6) << "moved by the step, unsnapped";
        if (c.towards != 0) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(d[k], c.towards * c.step * eye[k], 1e-9) << k;
        } else {
            ASSERT_TRUE(view->Project(after.data(), w1));
            const double dx = w1[0] - w0[0], dy = w1[1] - w0[1];
            EXPECT_GT(dx * c.right + dy * c.up, 1.0) << "on the screen the way of the arrow";
            EXPECT_NEAR(dx * c.up - dy * c.right, 0.0, 1e-6) << "and only that way";
            EXPECT_NEAR(w1[2], w0[2], 1e-5) << "at the same depth";
        }
    }
}

// A nudge needs one selected draggable object (a point for the page keys);
// anything else beeps and moves nothing. A bead slides along its line by a
// step on the screen with its T snap set aside; a point with z fixed moves
// towards the eye in x and y only, and a point on a tangent along the
// tangent; a nudge key while the mouse drags does nothing; an object that
// cannot be evaluated says so.
TEST_F(NudgeKeysTest, RefusalsBeepAndBoundPointsKeepTheirBonds) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    const struct {
        std::initializer_list<const char *> selected;
        int key;
    } refused[] = {{{}, Qt::Key_Right},
                   {{"p", "a"}, Qt::Key_Right},
                   {{"ln"}, Qt::Key_Up},
                   {{"bd"}, Qt::Key_PageUp},
                   {{"bd"}, Qt::Key_PageDown}};
    for (const auto &r : refused) {
        SelectOnly(r.selected);
        const int beeps = view->BeepCount();
        CtrlDown(view);
        Press(view, r.key, Qt::ControlModifier);
        EXPECT_EQ(view->BeepCount(), beeps + 1) << r.key;
        EXPECT_EQ(view->NudgedObject(), nullptr);
        CtrlUp(view);
    }
    EXPECT_EQ(At("bd"), (std::vector<double>{2, 0, 0}));

    // The bead along its line: t changes, not onto the 0.25 grid.
    doc->SetNudgeStep(0.3);
    view->m_snaps.on = {1, 1, 1, 1, 1, 1};
    view->m_snaps.inc[SNAP_T] = 0.25;
    SelectOnly({"bd"});
    CtrlDown(view);
    Press(view, Qt::Key_Right, Qt::ControlModifier);
    Press(view, Qt::Key_Right, Qt::ControlModifier);
    CtrlUp(view);
    const auto bead = At("bd");
    EXPECT_NEAR(bead[1], 0, 1e-12);
    EXPECT_NEAR(bead[2], 0, 1e-12);
    double t = 0;
    kx_GetObjectReal(O("bd"), 0, &t);
    EXPECT_NE(t, 0.5);
    EXPECT_NE(t / 0.25, std::round(t / 0.25));

    // Towards the eye with z fixed: x and y by the eye direction, z stays.
    SelectOnly({"fp4"});
    const auto fp = Reals("fp4", 3);
    CtrlDown(view);
    Press(view, Qt::Key_PageUp, Qt::ControlModifier);
    CtrlUp(view);
    double eye[3];
    kx_Polar2Cartesian(view->Cam().lat, view->Cam().lon, 0.3, eye);
    const auto moved = Reals("fp4", 3);
    EXPECT_NEAR(moved[0] - fp[0], eye[0], 1e-9);
    EXPECT_NEAR(moved[1] - fp[1], eye[1], 1e-9);
    EXPECT_EQ(moved[2], 0.75);
    // Away from the eye on the bead's tangent (the line's x direction): the
    // offset changes by the part of the step along the tangent.
    SelectOnly({"tp"});
    const double offset = Reals("tp", 1)[0];
    CtrlDown(view);
    Press(view, Qt::Key_PageDown, Qt::ControlModifier);
    CtrlUp(view);
    EXPECT_NEAR(Reals("tp", 1)[0], offset - eye[0], 1e-9);
    EXPECT_NEAR(At("tp")[1], 0, 1e-12);

    // Ctrl+Right with the mouse button down on a dragged point.
    SelectOnly({"p"});
    double pp[3], w[3];
    ASSERT_TRUE(kx_EvalPoint(O("p"), pp));
    ASSERT_TRUE(view->Project(pp, w));
    const double s = view->devicePixelRatioF();
    const QPoint at = QPointF(w[0] / s, (view->PictureSize().height() - w[1]) / s).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsDragging());
    QTest::mouseMove(view, at + QPoint(15, 5));
    const auto dragged = At("p");
    CtrlDown(view);
    Press(view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(view->NudgedObject(), nullptr);
    EXPECT_EQ(At("p"), dragged);
    CtrlUp(view);
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(15, 5));
    EXPECT_FALSE(view->IsDragging());

    // A bead whose axis value lies off its curve cannot be placed.
    ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), "XYZBead off 12 1 / 2 k * * 50 ;", nullptr), nullptr);
    SelectOnly({"off"});
    double q[3];
    ASSERT_FALSE(kx_EvalPoint(O("off"), q));
    messages.clear();
    CtrlDown(view);
    Press(view, Qt::Key_Up, Qt::ControlModifier);
    CtrlUp(view);
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("kx_Point failed")});
    EXPECT_EQ(view->NudgedObject(), nullptr);
}

// With the prompt after a drag, the prompt decides however the nudge ends:
// Esc after three steps with OK keeps the nudged place; Cancel after Ctrl
// is released puts the start back and records nothing; values typed into
// the prompt are taken; a click into the view, Enter and the focus going
// elsewhere end a nudge through the prompt too. A bead's prompt shows six
// places, a point's the model's.
TEST_F(NudgeKeysTest, ThePromptDecidesHoweverTheNudgeEnds) {
    CWireView *view = Open(true);
    ASSERT_NE(view, nullptr);
    SelectOnly({"p"});
    const auto start = At("p");
    int lines = HistoryLines();
    QString title, shown;
    WhenPrompt([&](CEditRealsDlg *d) {
        title = d->windowTitle();
        shown = d->Edit(0)->text();
        Ok(d);
    });
    CtrlDown(view);
    for (int k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Up})
        Press(view, k, Qt::ControlModifier);
    const auto nudged = At("p");
    Press(view, Qt::Key_Escape, Qt::ControlModifier);
    CtrlUp(view);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(title, QStringLiteral("AbsPoint p"));
    EXPECT_EQ(shown, QString::asprintf("%.*f", kx_GetModelPlaces(doc->Model()), nudged[0]));
    EXPECT_EQ(view->NudgedObject(), nullptr);
    EXPECT_NE(At("p"), start);
    EXPECT_EQ(HistoryLines(), ++lines);

    // Cancel: back to the start of this nudge, nothing recorded.
    const auto kept = At("p");
    WhenPrompt([](CEditRealsDlg *d) { d->reject(); });
    CtrlDown(view);
    Press(view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_NE(At("p"), kept);
    CtrlUp(view);
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(At("p"), kept);
    EXPECT_EQ(HistoryLines(), lines);

    // Typed values are taken and recorded.
    WhenPrompt([](CEditRealsDlg *d) {
        d->Edit(0)->setText(QStringLiteral("2.5"));
        d->Edit(2)->setText(QStringLiteral("-1"));
        Ok(d);
    });
    CtrlDown(view);
    Press(view, Qt::Key_Left, Qt::ControlModifier);
    CtrlUp(view);
    EXPECT_EQ(prompts, 3);
    EXPECT_EQ(At("p")[0], 2.5);
    EXPECT_EQ(At("p")[2], -1);
    EXPECT_EQ(HistoryLines(), ++lines);
    EXPECT_TRUE(LastHistoryLine().startsWith(QLatin1String("AbsPoint p was dragged to X = 2.500 ")))
        << LastHistoryLine().toStdString();

    // A click on empty space, then Enter, each end a nudge (Ctrl still down).
    // The keyboard focus leaving the view with Ctrl up (released over
    // another window) ends a nudge as well.
    QLineEdit elsewhere(frame);
    elsewhere.show();
    for (const int way : {0, 1, 2}) {
        // The frame gets its activation back from the window system some
        // time after the last prompt closed: the focus moves inside it
        // only once it has.
        ASSERT_TRUE(Activate()) << way;
        SelectOnly({"p"});
        view->setFocus();
        ASSERT_TRUE(view->hasFocus()) << way;
        WhenPrompt(Ok);
        CtrlDown(view);
        Press(view, Qt::Key_Up, Qt::ControlModifier);
        ASSERT_EQ(view->NudgedObject(), O("p"));
        if (way == 0)
            QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, QPoint(3, 3));
        else if (way == 1)
            Press(view, Qt::Key_Return, {});
        else
            elsewhere.setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->NudgedObject() == nullptr; }, 30000)) << way;
        EXPECT_EQ(HistoryLines(), ++lines) << way;
        CtrlUp(view);
    }
    EXPECT_EQ(prompts, 6);

    // A bead's parameter with six places.
    SelectOnly({"bd"});
    WhenPrompt([&](CEditRealsDlg *d) {
        shown = d->Edit(0)->text();
        Ok(d);
    });
    CtrlDown(view);
    Press(view, Qt::Key_Right, Qt::ControlModifier);
    CtrlUp(view);
    EXPECT_EQ(prompts, 7);
    double t = 0;
    kx_GetObjectReal(O("bd"), 0, &t);
    EXPECT_EQ(shown, QString::asprintf("%.6f", t));
    EXPECT_EQ(promptsAwaited, prompts);
}

// The settings taken as defaults are those of the next start of the
// program, and the nudge step travels with the model's file.
TEST_F(NudgeKeysTest, DefaultsOutliveTheProgramAndTheStepTheModel) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    bool done = false;
    QTimer::singleShot(10, [&] {
        auto *dlg = qobject_cast<CDragSettingsDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("clearAll")), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("setAll")), Qt::LeftButton);
        dlg->SnapBox(2)->setChecked(false);
        dlg->IncrementEdit(0)->setText(QStringLiteral("0.5"));
        dlg->IncrementEdit(4)->setText(QStringLiteral("0.125"));
        dlg->OrthoBox()->setChecked(true);
        dlg->PromptBox()->setChecked(true);
        dlg->NudgeEdit()->setText(QStringLiteral("0.375"));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("useAsDefault")), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        done = true;
    });
    frame->RunMenuCommand(33027);
    ASSERT_TRUE(done);
    EXPECT_EQ(view->m_snaps.on, (std::array<int, 6>{1, 1, 0, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(doc->GetNudgeStep(), 0.375);
    ASSERT_TRUE(doc->OnFileSave());
    const QString path = doc->GetPathName();

    // A new start on the profile as it was left, with the saved model.
    frame->close();
    app->ExitInstance();
    app.reset();
    StartApp();
    frame = app->CreateMainFrame();
    frame->resize(900, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    doc = app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    CWireView *again = frame->ActiveWireView();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_snaps.on, (std::array<int, 6>{1, 1, 0, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(again->m_snaps.inc[0], 0.5);
    EXPECT_DOUBLE_EQ(again->m_snaps.inc[4], 0.125);
    EXPECT_DOUBLE_EQ(again->m_snaps.inc[1], 0.01);
    EXPECT_EQ(again->m_ortho, 1);
    EXPECT_TRUE(app->Settings().promptAfterDrag);
    EXPECT_DOUBLE_EQ(doc->GetNudgeStep(), 0.375);
}

// After a click into the profile bar the nudge keys are the bar's until
// the next click into the view, also when the keyboard focus goes back to
// the view another way (Tab): Ctrl+Up raises the graph's control value and
// leaves the selected point where it is; releasing Ctrl ends the edit as
// one change.
TEST_F(NudgeKeysTest, TheProfileBarKeepsTheNudgeKeysUntilAClickIntoTheView) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    SelectOnly({"p"});
    view->ShowProfile(O("g"), nullptr, 2);
    CCurvProfile *bar = view->Frame()->Bar();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    bar->grab(); // draws the controls
    ASSERT_EQ(bar->m_controlPositions.size(), 6u);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(bar->m_controlPositions[2], bar->m_controlPositions[3]));
    ASSERT_EQ(bar->m_currentControl, 2);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    EXPECT_TRUE(bar->hasFocus());
    // Tab through the bar's buttons back to the view.
    for (int i = 0; i < 10 && !view->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus());
    const auto start = At("p");
    const int lines = HistoryLines();
    CtrlDown(view);
    Press(view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(view->NudgedObject(), nullptr);
    EXPECT_EQ(At("p"), start);
    double v = 0;
    ASSERT_EQ(kx_GetObjectReal(O("g"), 1, &v), 0);
    EXPECT_NEAR(v, 0.6, 1e-12);
    CtrlUp(view);
    EXPECT_EQ(HistoryLines(), lines + 1);
    EXPECT_TRUE(LastHistoryLine().contains(QLatin1String("Graph Profile editing BGraph g")))
        << LastHistoryLine().toStdString();
    // A click into the view gives the keys back.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(3, 3));
    SelectOnly({"p"});
    CtrlDown(view);
    Press(view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(view->NudgedObject(), O("p"));
    CtrlUp(view);
    EXPECT_NE(At("p"), start);
}

// While a nudge runs, an error it brings on a dependent is held back: no
// Errors window, no history line. Once Ctrl is released the nudge is kept
// and the error is reported as any other.
TEST_F(NudgeKeysTest, ErrorsOfDependentsWaitForTheEndOfTheNudge) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    // A curve ending at c (its y rises to c's 3) and a bead at y = 2.9 on it.
    for (const char *rec : {"BCurve k2 10 1 8x2 / * 2 { a b c } ;", "XYZBead yb 12 1 / 2 k2 * * 2.9 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(doc->Model(), rec, nullptr), nullptr) << rec;
    ASSERT_TRUE(WaitDrawn(view));
    double q[3];
    ASSERT_TRUE(kx_EvalPoint(O("yb"), q));
    auto errorsWindow = [&] {
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            if (w->windowTitle().startsWith(QLatin1String("Errors:"))) return true;
        return false;
    };
    auto errorLines = [&] { return ReadAll(doc->GetHistoryFileName()).count("Error "); };
    ASSERT_FALSE(errorsWindow());
    const auto before = errorLines();
    // The arrow that moves c most nearly along -y.
    const double from[3] = {4, 3, 0}, to[3] = {4, 2, 0};
    double w0[3], w1[3];
    ASSERT_TRUE(view->Project(from, w0));
    ASSERT_TRUE(view->Project(to, w1));
    const double dx = w1[0] - w0[0], dy = w1[1] - w0[1];
    const int key = std::fabs(dy) > std::fabs(dx) ? (dy > 0 ? Qt::Key_Up : Qt::Key_Down)
                                                  : (dx > 0 ? Qt::Key_Right : Qt::Key_Left);
    doc->SetNudgeStep(6.0);
    SelectOnly({"c"});
    CtrlDown(view);
    Press(view, key, Qt::ControlModifier);
    ASSERT_EQ(view->NudgedObject(), O("c"));
    ASSERT_LT(At("c")[1], 0.0) << "the curve no longer rises";
    EXPECT_FALSE(kx_EvalPoint(O("yb"), q)) << "the bead lost its curve";
    QCoreApplication::processEvents();
    EXPECT_TRUE(doc->ObjectErrorTrapped());
    EXPECT_EQ(errorLines(), before);
    EXPECT_FALSE(errorsWindow());
    CtrlUp(view);
    EXPECT_EQ(view->NudgedObject(), nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_LT(At("c")[1], 0.0) << "kept";
    EXPECT_GT(errorLines(), before);
    EXPECT_TRUE(ReadAll(doc->GetHistoryFileName()).contains("XYZBead yb"));
    EXPECT_TRUE(errorsWindow());
}

// A graph deleted while the bar holds the keys closes the bar: the nudge
// keys are the view's again without a click into it.
TEST_F(NudgeKeysTest, TheKeysComeBackWhenTheBarsGraphIsDeleted) {
    CWireView *view = Open();
    ASSERT_NE(view, nullptr);
    view->ShowProfile(O("g"), nullptr, 2);
    CCurvProfile *bar = view->Frame()->Bar();
    QCoreApplication::processEvents();
    bar->grab();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(bar->m_controlPositions[2], bar->m_controlPositions[3]));
    ASSERT_TRUE(view->Frame()->HoldsKeys());
    SelectOnly({"g"});
    frame->RunMenuCommand(32934); // Edit/Delete
    ASSERT_EQ(O("g"), nullptr);
    ASSERT_TRUE(bar->isHidden());
    EXPECT_FALSE(view->Frame()->HoldsKeys());
    SelectOnly({"p"});
    const auto start = At("p");
    CtrlDown(view);
    Press(view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(view->NudgedObject(), O("p"));
    CtrlUp(view);
    EXPECT_NE(At("p"), start);
}
