// Parameter animation on the example hull with beads on its keel and
// chine: the setup dialog offers the selected beads, stores the "Animate"
// post line with one undo image; the beads run by their periods; stopping
// puts them back, leaves no journal of the steps and brings the copy
// intervals back.
#include "app/main_frame.h"
#include "dialogs/animation_dlg.h"
#include "dialogs/offsets_options_dlg.h"
#include "document/object_edit.h"
#include "document/vzf_doc.h"
#include "views/animation.h"
#include "views/offsets_view.h"
#include "views/wire_view.h"

#include "support/fixture.h"

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/replace.h>
#include <kxkernel/undo.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Readable QString failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char *const kShots = "/tmp/vesmar_shots";

QByteArray BoatWithBeads() {
    QByteArray text = ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    text.replace("EndModel;", "AbsBead b1 12 1 / keel 0.75 ;\nAbsBead b2 11 1 / chine 0.2 ;\n"
                              "Line post 1 1 10x1 / * b1 b2 ;\nEndModel;");
    return text;
}

class AnimationTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp(QStringLiteral("[Display]\nWireframeAxes=no\nWFRepaint=30\nRenderBltGranularity=7\n"));
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("boat.vz2"));
        ASSERT_TRUE(WriteAll(path, BoatWithBeads()));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        saved = CAnimation::Instance().runDialog;
    }
    void TearDown() override {
        if (CAnimation::Instance().Running()) CAnimation::Instance().Stop();
        CAnimation::Instance().runDialog = saved;
        CorviewFixture::TearDown();
    }
    kx_OBJ Obj(const char *name) const { return kx_GetObjectFromName(doc->Model(), name); }
    double Param(const char *name) const {
        double v = 0;
        kx_GetObjectReal(Obj(name), 0, &v);
        return v;
    }
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    std::function<int(CAnimateDlg &)> saved;
};

} // namespace

TEST(AnimationRecord, FormatParseAndParameterAlongTheHost) {
    EXPECT_EQ(AnimationText({"B1", "", "R2", "", ""}, {5, 0, 2.5, 0, 0}), QStringLiteral("B1 5.00 R2 2.50 "));
    // Periods two decimals would round are written whole: a bead of period
    // 0.004 s does not stand still once the setup is read back.
    EXPECT_EQ(AnimationText({"B1", "R2", "B3", "", ""}, {0.004, 0.125, -1.0 / 3, 0, 0}),
              QStringLiteral("B1 0.004 R2 0.125 B3 -0.3333333333333333 "));
    // Start 0.75, period 4: at 0 after one second, back at 0.75 after four.
    EXPECT_NEAR(AnimatedParameter(0.75, 4, 1), 0.0, 1e-12);
    EXPECT_NEAR(AnimatedParameter(0.75, 4, 4), 0.75, 1e-12);
    EXPECT_NEAR(AnimatedParameter(0.75, 4, 2), 0.25, 1e-12);
    // Period 0 keeps the object still.
    EXPECT_EQ(AnimatedParameter(0.3, 0, 17), 0.3);
    // A still object's phase is brought into [0, 1) as a moving one's is.
    EXPECT_DOUBLE_EQ(AnimatedParameter(1.25, 0, 17), 0.25);
    EXPECT_DOUBLE_EQ(AnimatedParameter(-0.25, 0, 3), 0.75);
    EXPECT_EQ(CAnimateDlg::DuplicateList({"B1", "R2", "B1", "R2", ""}), QStringLiteral("B1   R2"));
    EXPECT_EQ(CAnimateDlg::DuplicateList({"", "", "B1", "", ""}), QString());
}

TEST_F(AnimationTest, ParseNamesBadEntriesByNumber) {
    AnimationState st;
    EXPECT_EQ(ParseAnimation(doc->Model(), QStringLiteral("   "), st), -1);
    EXPECT_EQ(ParseAnimation(doc->Model(), QStringLiteral("b1 2 keel 3 nothing"), st), 0b110);
    EXPECT_TRUE(st.objects.empty());
    EXPECT_EQ(BadAnimationNames(QStringLiteral("b1 2 keel 3 nothing"), 0b110),
              QStringLiteral("The following names do not designate\nAbsBeads or AbsRings in this model:\n"
                             "2. keel\n3. nothing\n"));
    ASSERT_EQ(ParseAnimation(doc->Model(), QStringLiteral("b1 4.00 b2"), st), 0);
    EXPECT_EQ(st.objects, (std::vector<kx_OBJ>{Obj("b1"), Obj("b2")}));
    EXPECT_EQ(st.periods, (std::vector<double>{4.0, 0.0}));
    EXPECT_EQ(st.starts, (std::vector<double>{0.75, 0.2}));
    // The refresh list holds the beads and what depends on them.
    EXPECT_NE(std::find(st.refresh.begin(), st.refresh.end(), Obj("post")), st.refresh.end());
}

TEST_F(AnimationTest, SetupFromSelectionRunsAndStopPutsEverythingBack) {
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    doc->ClearSelection();
    doc->SelectObject(Obj("b1"), 1);
    doc->SelectObject(Obj("keel"), 1);
    doc->SelectObject(Obj("b2"), 1);
    QStringList offered;
    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        dlg.show();
        for (int i = 0; i < 3; ++i)
            offered << dlg.NameEdit(i)->text() + QLatin1Char('|') + dlg.PeriodEdit(i)->text();
        // b1 runs once every 4 seconds; b2 keeps still (empty period).
        dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
        dlg.PeriodEdit(1)->clear();
        dlg.accept();
        return dlg.result();
    };
    EXPECT_FALSE(doc->CanUndo());
    const int suspendedBefore = kx_UndoSuspend(0);
    kx_UndoSuspend(suspendedBefore);
    frame->RunMenuCommand(33241);
    EXPECT_EQ(offered, QStringList({"b1|", "b2|", "|"}));
    ASSERT_TRUE(CAnimation::Instance().Running());
    EXPECT_STREQ(kx_GetPostLine(doc->Model(), "Animate"), "Animate b1 4.00 b2 0.00 ");
    // The setup is one change, but Undo waits while the Stop window is up:
    // a reload would pull the beads from under the running steps.
    EXPECT_FALSE(doc->CanUndo());
    {
        QAction *undo = nullptr;
        for (QAction *m : frame->menuBar()->actions())
            if (m->menu())
                for (QAction *a : m->menu()->actions())
                    if (a->data().toInt() == 57643) undo = a;
        ASSERT_NE(undo, nullptr);
        for (QAction *m : frame->menuBar()->actions())
            if (m->menu()) emit m->menu()->aboutToShow();
        EXPECT_FALSE(undo->isEnabled());
        // The command window waits for the Stop window too.
        QAction *command = nullptr;
        for (QAction *m : frame->menuBar()->actions())
            if (m->menu())
                for (QAction *a : m->menu()->actions())
                    if (a->data().toInt() == 33031) command = a;
        ASSERT_NE(command, nullptr);
        EXPECT_FALSE(command->isEnabled());
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_STREQ(kx_GetPostLine(doc->Model(), "Animate"), "Animate b1 4.00 b2 0.00 ");
    }
    EXPECT_EQ(app->m_settings.wfRepaint, 0);
    EXPECT_EQ(app->m_settings.renderBltGranularity, 0);
    EXPECT_TRUE(AnimationOf(doc).animating);

    // Steps at chosen times.
    const double t0 = AnimationOf(doc).startTime;
    CAnimation::Instance().Step(t0 + 1.0);
    EXPECT_NEAR(Param("b1"), 0.0, 1e-9);
    EXPECT_NEAR(Param("b2"), 0.2, 1e-12);
    CAnimation::Instance().Step(t0 + 2.0);
    EXPECT_NEAR(Param("b1"), 0.25, 1e-9);
    EXPECT_TRUE(view->IsComplete());
    QDir().mkpath(QLatin1String(kShots));
    frame->grab().save(QLatin1String(kShots) + QStringLiteral("/animation_running.png"));
    // The kernel's undo journal is suspended while the animation runs.
    const int suspended = kx_UndoSuspend(1);
    EXPECT_EQ(suspended, 1);
    kx_UndoSuspend(suspended);
    const int levelRunning = doc->CurrentLevel();

    // Stop: the beads are back where they started, the copy intervals are
    // the user's again, and no undo image was written by the steps.
    frame->RunMenuCommand(33243);
    EXPECT_FALSE(CAnimation::Instance().Running());
    EXPECT_NEAR(Param("b1"), 0.75, 1e-12);
    EXPECT_NEAR(Param("b2"), 0.2, 1e-12);
    EXPECT_EQ(app->m_settings.wfRepaint, 30);
    EXPECT_EQ(app->m_settings.renderBltGranularity, 7);
    EXPECT_FALSE(AnimationOf(doc).animating);
    EXPECT_EQ(doc->CurrentLevel(), levelRunning);
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_EQ(kx_UndoSuspend(suspendedBefore), suspendedBefore);

    // Go runs the stored record again; Setup while it runs stops it first.
    frame->RunMenuCommand(33242);
    ASSERT_TRUE(CAnimation::Instance().Running());
    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        EXPECT_FALSE(CAnimation::Instance().Running());
        dlg.reject();
        return dlg.result();
    };
    frame->RunMenuCommand(33241);
    EXPECT_FALSE(CAnimation::Instance().Running());
    EXPECT_NEAR(Param("b1"), 0.75, 1e-12);
}

// Edit/Transmute replaces the selected point with another object: it waits
// while the animation's Stop window is up, like the other changes of the
// model's objects.
TEST_F(AnimationTest, TransmuteWaitsForTheStopWindow) {
    auto transmute = [&] {
        for (QAction *m : frame->menuBar()->actions())
            if (m->menu()) emit m->menu()->aboutToShow();
        for (QAction *m : frame->menuBar()->actions())
            if (m->menu())
                for (QAction *a : m->menu()->actions())
                    if (a->data().toInt() == 33016) return a;
        return static_cast<QAction *>(nullptr);
    };
    doc->ClearSelection();
    doc->SelectObject(Obj("b1"), 1);
    ASSERT_NE(transmute(), nullptr);
    EXPECT_TRUE(transmute()->isEnabled());
    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        dlg.show();
        dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
        dlg.accept();
        return dlg.result();
    };
    frame->RunMenuCommand(33241);
    ASSERT_TRUE(CAnimation::Instance().Running());
    doc->ClearSelection();
    doc->SelectObject(Obj("b1"), 1);
    EXPECT_FALSE(transmute()->isEnabled());
    frame->RunMenuCommand(33243);
    ASSERT_FALSE(CAnimation::Instance().Running());
    EXPECT_TRUE(transmute()->isEnabled());
}

TEST_F(AnimationTest, ClearingTheSetupEmptiesThePostLine) {
    kx_SetPostLine(doc->Model(), "Animate", "Animate b1 5.00 ");
    int runs = 0;
    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        ++runs;
        dlg.show();
        EXPECT_EQ(dlg.NameEdit(0)->text(), QStringLiteral("b1"));
        dlg.NameEdit(0)->clear();
        dlg.accept();
        return dlg.result();
    };
    answer = platform::IDNO;
    frame->RunMenuCommand(33241);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("No animation entities have been entered.")));
    EXPECT_STREQ(kx_GetPostLine(doc->Model(), "Animate"), nullptr);
    EXPECT_FALSE(CAnimation::Instance().Running());
}

TEST_F(AnimationTest, DialogRefusesBadPeriodAndAsksAboutDuplicates) {
    CAnimateDlg dlg;
    dlg.show();
    dlg.NameEdit(0)->setText(QStringLiteral("b1"));
    dlg.NameEdit(2)->setText(QStringLiteral("b1"));
    dlg.PeriodEdit(0)->setText(QStringLiteral("2,5"));
    answer = platform::IDNO;
    dlg.accept();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("You have selected duplicate beads/rings for animating:\nb1\nThis can "
                                               "result in unpredictable animation results.\nContinue?"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.NameEdit(2)->text(), QStringLiteral("b1"));
    answer = platform::IDYES;
    messages.clear();
    dlg.accept();
    // "2,5" is no number: the dialog stays.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("Please enter a number."));
    EXPECT_TRUE(dlg.isVisible());
    dlg.PeriodEdit(0)->setText(QStringLiteral("2.5"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_periods[0], 2.5);
    EXPECT_EQ(dlg.m_periods[1], 0.0);
}

// Several duplicated names are told once each, in the order of their first
// row, three blanks apart; empty names are no duplicates; No keeps every
// entry; a cleared period is 0 without a word; a name longer than the
// kernel's name length cannot be typed.
TEST_F(AnimationTest, DuplicatesListedOnceAndEmptyPeriodsAreZero) {
    CAnimateDlg dlg;
    dlg.m_names = {QStringLiteral("B1"), QStringLiteral("R2"), QStringLiteral("B1"), QStringLiteral("R2"),
                   QString()};
    dlg.m_periods = {2.0, 3.0, 4.0, 5.0, 0.0};
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 120000));
    answer = platform::IDNO;
    QTest::mouseClick(dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("You have selected duplicate beads/rings for animating:\nB1   R2\nThis can "
                             "result in unpredictable animation results.\nContinue?"));
    EXPECT_TRUE(dlg.isVisible());
    dlg.grab().save(QLatin1String(kShots) + QStringLiteral("/animation_setup.png"));
    const char *kept[] = {"B1", "R2", "B1", "R2", ""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dlg.NameEdit(i)->text(), QLatin1String(kept[i])) << i;

    // Rows 3 and 4 emptied: two empty names, no question; a cleared
    // period reads 0.
    messages.clear();
    dlg.NameEdit(2)->clear();
    dlg.NameEdit(3)->clear();
    dlg.PeriodEdit(1)->clear();
    QTest::keyClicks(dlg.NameEdit(4), QStringLiteral("abcdefghijklmnopqrstu"));
    EXPECT_EQ(dlg.NameEdit(4)->text(), QStringLiteral("abcdefghijklmnop"));
    QTest::mouseClick(dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_periods[1], 0.0);
    EXPECT_EQ(dlg.m_periods[0], 2.0);
    EXPECT_EQ(dlg.m_names[4], QStringLiteral("abcdefghijklmnop"));
}

// The running animation holds its beads and their dependents: a bead
// replaced while it runs (a script, a bus caller) is followed by its
// replacement, a bead deleted leaves the lists with its period and start,
// and the steps and Stop go on with what is left.
TEST_F(AnimationTest, TheRunningListsFollowReplacedAndDeletedBeads) {
    doc->ClearSelection();
    doc->SelectObject(Obj("b1"), 1);
    doc->SelectObject(Obj("b2"), 1);
    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        dlg.show();
        dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
        dlg.PeriodEdit(1)->setText(QStringLiteral("2"));
        dlg.accept();
        return dlg.result();
    };
    frame->RunMenuCommand(33241);
    ASSERT_TRUE(CAnimation::Instance().Running());
    AnimationState &st = AnimationOf(doc);
    kx_OBJ b1 = Obj("b1"), b2 = Obj("b2"), post = Obj("post");
    ASSERT_EQ(st.objects, (std::vector<kx_OBJ>{b1, b2}));
    ASSERT_NE(std::find(st.refresh.begin(), st.refresh.end(), post), st.refresh.end());

    // b1 replaced by a copy: the lists hold the copy in its place.
    kx_OBJ b3 = kx_CopyObject(b1, "b3");
    ASSERT_NE(b3, nullptr);
    ASSERT_EQ(kx_ReplaceObject(b1, b3, 0), 1);
    ASSERT_EQ(Obj("b1"), nullptr);
    EXPECT_EQ(st.objects, (std::vector<kx_OBJ>{b3, b2}));
    EXPECT_EQ(std::count(st.refresh.begin(), st.refresh.end(), b1), 0);
    EXPECT_EQ(std::count(st.refresh.begin(), st.refresh.end(), b3), 1);
    const double t0 = st.startTime;
    CAnimation::Instance().Step(t0 + 1.0);
    EXPECT_NEAR(Param("b3"), 0.0, 1e-9);
    EXPECT_NEAR(Param("b2"), 0.7, 1e-9);

    // The post line and then b2 deleted: b3 runs on alone.
    doc->Editor().DeleteObject(post);
    doc->Editor().DeleteObject(b2);
    ASSERT_EQ(Obj("b2"), nullptr);
    EXPECT_EQ(st.objects, (std::vector<kx_OBJ>{b3}));
    EXPECT_EQ(st.periods, (std::vector<double>{4.0}));
    EXPECT_EQ(st.starts.size(), 1u);
    EXPECT_EQ(std::count(st.refresh.begin(), st.refresh.end(), b2), 0);
    EXPECT_EQ(std::count(st.refresh.begin(), st.refresh.end(), post), 0);
    CAnimation::Instance().Step(t0 + 2.0);
    EXPECT_NEAR(Param("b3"), 0.25, 1e-9);
    CAnimation::Instance().Stop();
    EXPECT_FALSE(CAnimation::Instance().Running());
    EXPECT_NEAR(Param("b3"), 0.75, 1e-12);
}

namespace {

// The menu entry of a command, its state brought up to date as a menu
// opening does.
QAction *Command(CMainFrame *frame, int id) {
    for (QAction *m : frame->menuBar()->actions())
        if (m->menu()) emit m->menu()->aboutToShow();
    for (QAction *m : frame->menuBar()->actions())
        if (m->menu())
            for (QAction *a : m->menu()->actions()) {
                if (a->data().toInt() == id) return a;
                if (a->menu())
                    for (QAction *b : a->menu()->actions())
                        if (b->data().toInt() == id) return b;
            }
    return nullptr;
}

// Makes the first window showing the document's model in a wireframe view
// the active one.
void ActivateWireView(CMainFrame *frame, CVzfDoc *doc) {
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
        if (auto *v = qobject_cast<CWireView *>(w->widget()); v && v->GetDocument() == doc) {
            frame->MdiArea()->setActiveSubWindow(w);
            return;
        }
}

} // namespace

// Setup, Go and Stop are offered by the rules of the graphics views: Setup
// in a graphics view, Go there once the model has a setup and does not
// animate, Stop while the Stop window is up; the Stop window's button and
// its Escape key end the animation. Only one model animates: Go on one
// model while another animates ends the other first, which puts its beads,
// the copy intervals and the undo journal back.
TEST_F(AnimationTest, CommandsFollowTheirRulesAndOneModelAnimatesAtATime) {
    auto enabled = [&](int id) {
        QAction *a = Command(frame, id);
        EXPECT_NE(a, nullptr) << id;
        return a && a->isEnabled();
    };
    const int suspendedBefore = kx_UndoSuspend(0);
    kx_UndoSuspend(suspendedBefore);
    EXPECT_TRUE(enabled(33241));
    EXPECT_FALSE(enabled(33242)); // no setup yet
    EXPECT_FALSE(enabled(33243));
    // The Errors window is no graphics view.
    ASSERT_NE(OpenErrorView(frame, doc), nullptr);
    EXPECT_FALSE(enabled(33241));
    ActivateWireView(frame, doc);
    EXPECT_TRUE(enabled(33241));

    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        dlg.show();
        dlg.NameEdit(0)->setText(QStringLiteral("b1"));
        dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
        dlg.accept();
        return dlg.result();
    };
    frame->RunMenuCommand(33241);
    ASSERT_TRUE(CAnimation::Instance().Running());
    EXPECT_FALSE(enabled(33242));
    EXPECT_TRUE(enabled(33243));
    // The Stop window sits at the top-left corner of the animated view.
    QDialog *stop = CAnimation::Instance().StopDialog();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->windowTitle(), QStringLiteral("Stop"));
    EXPECT_EQ(stop->pos(), frame->ActiveWireView()->mapToGlobal(QPoint(0, 0)));
    CAnimation::Instance().Step(AnimationOf(doc).startTime + 1.0);
    EXPECT_NEAR(Param("b1"), 0.0, 1e-9);
    QTest::mouseClick(stop->findChild<QPushButton *>(), Qt::LeftButton);
    EXPECT_FALSE(CAnimation::Instance().Running());
    EXPECT_NEAR(Param("b1"), 0.75, 1e-12);
    EXPECT_TRUE(enabled(33242));
    EXPECT_FALSE(enabled(33243));

    // A second model animates its own bead.
    const QString other = Path(QStringLiteral("other.vz2"));
    ASSERT_TRUE(WriteAll(other, BoatWithBeads()));
    CVzfDoc *second = app->OpenDocumentFile(other);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(frame->ActiveWireView()->GetDocument(), second);
    EXPECT_FALSE(enabled(33242));
    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        dlg.show();
        dlg.NameEdit(0)->setText(QStringLiteral("b2"));
        dlg.PeriodEdit(0)->setText(QStringLiteral("2"));
        dlg.accept();
        return dlg.result();
    };
    frame->RunMenuCommand(33241);
    ASSERT_TRUE(CAnimation::Instance().Running());
    ASSERT_EQ(CAnimation::Instance().AnimatedDocument(), second);
    kx_OBJ b2 = kx_GetObjectFromName(second->Model(), "b2");
    CAnimation::Instance().Step(AnimationOf(second).startTime + 0.5);
    double t = 0;
    kx_GetObjectReal(b2, 0, &t);
    EXPECT_NEAR(t, 0.45, 1e-9);

    // Go on the first model: the second one's animation ends first.
    ActivateWireView(frame, doc);
    ASSERT_TRUE(enabled(33242));
    frame->RunMenuCommand(33242);
    ASSERT_TRUE(CAnimation::Instance().Running());
    EXPECT_EQ(CAnimation::Instance().AnimatedDocument(), doc);
    EXPECT_TRUE(AnimationOf(doc).animating);
    EXPECT_FALSE(AnimationOf(second).animating);
    kx_GetObjectReal(b2, 0, &t);
    EXPECT_NEAR(t, 0.2, 1e-12);
    EXPECT_EQ(app->m_settings.wfRepaint, 0);

    // Escape in the Stop window ends it: the user's copy intervals and the
    // journal as they were before any animation.
    stop = CAnimation::Instance().StopDialog();
    ASSERT_NE(stop, nullptr);
    QTest::keyClick(stop, Qt::Key_Escape);
    EXPECT_FALSE(CAnimation::Instance().Running());
    EXPECT_EQ(app->m_settings.wfRepaint, 30);
    EXPECT_EQ(app->m_settings.renderBltGranularity, 7);
    EXPECT_EQ(kx_UndoSuspend(suspendedBefore), suspendedBefore);

    // The animated view closed: the steps end with the Stop window.
    frame->RunMenuCommand(33242);
    ASSERT_TRUE(CAnimation::Instance().Running());
    QPointer<QDialog> guard(CAnimation::Instance().StopDialog());
    answer = platform::IDNO;
    frame->MdiArea()->activeSubWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !CAnimation::Instance().Running(); }, 120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 120000));
    EXPECT_EQ(app->m_settings.wfRepaint, 30);
    EXPECT_EQ(kx_UndoSuspend(suspendedBefore), suspendedBefore);
}

namespace {

int UndoImages(CVzfDoc *doc) {
    int n = 0;
    for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
        n += doc->UndoAge(i) != -1;
    return n;
}

QString LastHistoryLine(CVzfDoc *doc) {
    QFile f(doc->GetHistoryFileName());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = f.readAll().trimmed();
    return QString::fromLatin1(text.mid(text.lastIndexOf('\n') + 1));
}

} // namespace

// The setup's ways through its dialog on a model with five beads and a
// ring on the sheer: a selection offers its first five beads and rings in
// selection order; Cancel keeps the setup there was; a name that is no
// bead or ring is told by its row and the dialog comes back with what was
// typed; no names at all asks, and Yes comes back to the dialog; a ring
// runs along its snake; OK on the setup the model has writes nothing; Go
// with a bead gone names it and opens the setup; clearing takes the
// "Animate" line out.
TEST_F(AnimationTest, SetupDialogPathsAndARingAlongItsSnake) {
    kx_MODEL model = doc->Model();
    for (const char *rec : {"AbsBead b3 12 1 / keel 0.1 ;", "AbsBead b4 12 1 / keel 0.2 ;",
                            "AbsBead b5 12 1 / keel 0.3 ;", "AbsRing r1 14 1 / sheer 0.3 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, rec, nullptr), nullptr) << rec;
    const int posts = kx_NModelPostLines(model);
    doc->ClearSelection();
    for (const char *name : {"r1", "b1", "keel", "b2", "b3", "b4", "b5"})
        doc->SelectObject(Obj(name), 1);
    std::vector<QStringList> shown;
    std::vector<std::function<void(CAnimateDlg &)>> answers;
    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        dlg.show();
        QStringList rows;
        for (int i = 0; i < 5; ++i)
            rows << dlg.NameEdit(i)->text() + QLatin1Char('|') + dlg.PeriodEdit(i)->text();
        shown.push_back(rows);
        if (answers.empty()) {
            dlg.reject();
        } else {
            answers.front()(dlg);
            answers.erase(answers.begin());
        }
        return dlg.result();
    };
    const int level = UndoImages(doc);
    const QString history = LastHistoryLine(doc);
    frame->RunMenuCommand(33241);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringList({"r1|", "b1|", "b2|", "b3|", "b4|"}));
    // Cancelled: nothing stored, no setup to Go with.
    EXPECT_FALSE(CAnimation::Instance().Running());
    EXPECT_TRUE(AnimationOf(doc).text.isEmpty());
    EXPECT_EQ(kx_GetPostLine(model, "Animate"), nullptr);
    EXPECT_EQ(UndoImages(doc), level);
    EXPECT_EQ(LastHistoryLine(doc), history);

    // A selection without beads or rings keeps the model's setup.
    ASSERT_EQ(kx_SetPostLine(model, "Animate", "Animate b1 5.00 "), 0);
    doc->ClearSelection();
    doc->SelectObject(Obj("keel"), 1);
    shown.clear();
    answers = {
        [](CAnimateDlg &dlg) {
            dlg.NameEdit(1)->setText(QStringLiteral("keel"));
            dlg.PeriodEdit(1)->setText(QStringLiteral("3"));
            dlg.accept();
        },
        [](CAnimateDlg &dlg) {
            for (int i = 0; i < 5; ++i)
                dlg.NameEdit(i)->clear();
            dlg.accept();
        },
        [](CAnimateDlg &dlg) {
            dlg.NameEdit(0)->setText(QStringLiteral("r1"));
            dlg.PeriodEdit(0)->setText(QStringLiteral("2"));
            dlg.accept();
        },
    };
    answer = platform::IDYES;
    messages.clear();
    frame->RunMenuCommand(33241);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], QStringList({"b1|5", "|", "|", "|", "|"}));
    EXPECT_EQ(shown[1], QStringList({"b1|5", "keel|3", "|", "|", "|"}));
    EXPECT_EQ(shown[2], QStringList({"|", "|", "|", "|", "|"}));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("The following name does not designate\nan AbsBead or AbsRing in "
                             "this model:\n2. keel\n"));
    EXPECT_TRUE(messages[0].flags & platform::MB_ICONWARNING);
    EXPECT_TRUE(messages[1].text.startsWith(QStringLiteral("No animation entities have been entered.")));
    ASSERT_TRUE(CAnimation::Instance().Running());
    EXPECT_STREQ(kx_GetPostLine(model, "Animate"), "Animate r1 2.00 ");
    EXPECT_EQ(kx_NModelPostLines(model), posts + 1);
    EXPECT_EQ(UndoImages(doc), level + 1);
    EXPECT_TRUE(LastHistoryLine(doc).endsWith(QStringLiteral("Tools/Animate -- storing setup data")))
        << LastHistoryLine(doc).toStdString();
    // The ring runs along the sheer: half a pass in one second.
    const double t0 = AnimationOf(doc).startTime;
    CAnimation::Instance().Step(t0 + 1.0);
    EXPECT_NEAR(Param("r1"), 0.8, 1e-9);
    CAnimation::Instance().Step(t0 + 1.5);
    EXPECT_NEAR(Param("r1"), 0.05, 1e-9);

    // OK on the same setup: it runs again, nothing is written.
    doc->ClearSelection();
    answers = {[](CAnimateDlg &dlg) { dlg.accept(); }};
    messages.clear();
    shown.clear();
    frame->RunMenuCommand(33241);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0][0], QStringLiteral("r1|2"));
    EXPECT_TRUE(CAnimation::Instance().Running());
    EXPECT_NEAR(Param("r1"), 0.3, 1e-12);
    EXPECT_EQ(UndoImages(doc), level + 1);
    EXPECT_TRUE(messages.empty());
    CAnimation::Instance().Stop();

    // The ring deleted: Go names it and opens the setup.
    doc->Editor().DeleteObject(Obj("r1"));
    messages.clear();
    shown.clear();
    frame->RunMenuCommand(33242);
    EXPECT_FALSE(CAnimation::Instance().Running());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("The following name does not designate\nan AbsBead or AbsRing in "
                             "this model:\n1. r1\n"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0][0], QStringLiteral("r1|2"));

    // Clearing: the line is taken out (an empty one would not come back
    // from the file), with an undo image and its history line.
    const int cleared = UndoImages(doc);
    answers = {[](CAnimateDlg &dlg) {
        dlg.NameEdit(0)->clear();
        dlg.accept();
    }};
    answer = platform::IDNO;
    frame->RunMenuCommand(33241);
    EXPECT_FALSE(CAnimation::Instance().Running());
    EXPECT_EQ(kx_GetPostLine(model, "Animate"), nullptr);
    EXPECT_EQ(kx_NModelPostLines(model), posts);
    EXPECT_EQ(UndoImages(doc), cleared + 1);
    EXPECT_TRUE(LastHistoryLine(doc).endsWith(QStringLiteral("Tools/Animate -- clearing setup data")));
    EXPECT_TRUE(AnimationOf(doc).text.isEmpty());
    EXPECT_FALSE(Command(frame, 33242)->isEnabled());
}

// An arc of a given radius through an animated bead goes into error and
// out of it as the bead runs: the history is not filled with a line for
// each step, and what the animation left is told when it stops.
TEST_F(AnimationTest, ErrorsWhileAnimatingAreToldWhenItStops) {
    kx_MODEL model = doc->Model();
    for (const char *rec : {"AbsPoint e2 1 1 / 9 1 0 ;", "AbsPoint e3 1 1 / 10 0 0 ;",
                            "RadiusArc ra 1 1 8x4 / * 1 2.5 b1 e2 e3 ;"})
        ASSERT_NE(kx_CreateObjectFromSyntax(model, rec, nullptr), nullptr) << rec;
    doc->ClearSelection();
    doc->SelectObject(Obj("b1"), 1);
    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        dlg.show();
        dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
        dlg.accept();
        return dlg.result();
    };
    frame->RunMenuCommand(33241);
    ASSERT_TRUE(CAnimation::Instance().Running());
    auto errorLines = [&] {
        QFile f(doc->GetHistoryFileName());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count(" RadiusArc ra")) : -1;
    };
    const int before = errorLines();
    const double t0 = AnimationOf(doc).startTime;
    for (int i = 1; i <= 16; ++i)
        CAnimation::Instance().Step(t0 + 0.25 * i);
    EXPECT_EQ(errorLines(), before);
    EXPECT_TRUE(messages.empty());
    // Where the animation stopped the arc was in error; back where it
    // started it is not.
    CAnimation::Instance().Step(t0 + 0.5);
    ASSERT_NE(kx_GetObjectError(Obj("ra")), 0);
    CAnimation::Instance().Stop();
    kx_ForceValidTable(Obj("ra"));
    EXPECT_EQ(kx_GetObjectError(Obj("ra")), 0);
    EXPECT_LE(errorLines(), before + 1);
    EXPECT_TRUE(messages.empty());
    // Errors are told again as they come: the bead put where the arc failed.
    const int stopped = errorLines();
    kx_SetObjectReal(Obj("b1"), 0, 0.875);
    kx_InvalidateObjectAndDependencies(Obj("b1"));
    kx_ForceValidTable(Obj("ra"));
    EXPECT_NE(kx_GetObjectError(Obj("ra")), 0);
    EXPECT_GT(errorLines(), stopped);
}

// The offsets view is a graphics view: the animation runs from it, with
// the Stop window at its corner, and its stations follow the bead.
TEST_F(AnimationTest, RunsFromTheOffsetsView) {
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<COffsetsDlg *>(QApplication::activeModalWidget())) dlg->OnOK();
    });
    COffsetsView *offsets = OpenOffsetsView(frame, doc);
    ASSERT_NE(offsets, nullptr) << MessageTexts().join('|').toStdString();
    messages.clear();
    ASSERT_TRUE(Command(frame, 33241)->isEnabled());
    doc->ClearSelection();
    doc->SelectObject(Obj("b2"), 1);
    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        dlg.show();
        dlg.PeriodEdit(0)->setText(QStringLiteral("2"));
        dlg.accept();
        return dlg.result();
    };
    frame->RunMenuCommand(33241);
    ASSERT_TRUE(CAnimation::Instance().Running());
    EXPECT_EQ(CAnimation::Instance().AnimatedView(), offsets);
    EXPECT_EQ(CAnimation::Instance().StopDialog()->pos(), offsets->mapToGlobal(QPoint(0, 0)));
    EXPECT_TRUE(Command(frame, 33243)->isEnabled());
    CAnimation::Instance().Step(AnimationOf(doc).startTime + 0.5);
    EXPECT_NEAR(Param("b2"), 0.45, 1e-9);
    EXPECT_TRUE(offsets->IsComplete());
    frame->RunMenuCommand(33243);
    EXPECT_FALSE(CAnimation::Instance().Running());
    EXPECT_NEAR(Param("b2"), 0.2, 1e-12);
}

// File/Save while the beads run: the file holds the beads where they
// started, as the model has them once the animation stops (the steps are
// no change of the model), and the animation goes on from where it was.
TEST_F(AnimationTest, SaveWhileRunningWritesTheModelAsItStops) {
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    doc->ClearSelection();
    doc->SelectObject(Obj("b1"), 1);
    CAnimation::Instance().runDialog = [&](CAnimateDlg &dlg) {
        dlg.show();
        dlg.PeriodEdit(0)->setText(QStringLiteral("4"));
        dlg.accept();
        return dlg.result();
    };
    frame->RunMenuCommand(33241);
    ASSERT_TRUE(CAnimation::Instance().Running());
    ASSERT_TRUE(doc->IsModified());
    const double t0 = AnimationOf(doc).startTime;
    CAnimation::Instance().Step(t0 + 2.0);
    ASSERT_NEAR(Param("b1"), 0.25, 1e-9);

    // The parameter a model file gives a bead, read by the kernel's reader.
    auto inFile = [](const QString &file, const char *name) {
        kx_MODEL m = nullptr;
        double v = -1;
        if (kx_LoadModelFromFile(QFile::encodeName(file).constData(), nullptr, &m) == 0)
            if (kx_OBJ o = kx_GetObjectFromName(m, name)) kx_GetObjectReal(o, 0, &v);
        if (m) kx_DestroyModel(m);
        return v;
    };
    frame->RunMenuCommand(57603);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NEAR(inFile(doc->GetPathName(), "b1"), 0.75, 1e-12);
    EXPECT_NEAR(inFile(doc->GetPathName(), "b2"), 0.2, 1e-12);
    // The animation runs on from the place the steps had reached.
    ASSERT_TRUE(CAnimation::Instance().Running());
    EXPECT_NEAR(Param("b1"), 0.25, 1e-9);
    CAnimation::Instance().Step(t0 + 3.0);
    EXPECT_NEAR(Param("b1"), 0.5, 1e-9);

    // Stopped, the model is the file: nothing to save.
    frame->RunMenuCommand(33243);
    ASSERT_FALSE(CAnimation::Instance().Running());
    EXPECT_NEAR(Param("b1"), inFile(doc->GetPathName(), "b1"), 1e-12);
    EXPECT_FALSE(doc->IsModified());
}
