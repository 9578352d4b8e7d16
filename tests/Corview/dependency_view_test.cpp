// The dependency view on the example hull: the lofted hull lists its
// station curves as supports and its mirror and shell among its
// dependents; double-clicking walks the graph; a default support shows the
// class its place in the pattern asks for; deleting the shown object closes
// the view.
#include "app/main_frame.h"
#include "dialogs/replace_dlg.h"
#include "document/replace_support.h"
#include "document/vzf_doc.h"
#include "views/dependency_view.h"
#include "views/wire_view.h"

#include "support/fixture.h"

#include <kxkernel/access.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Readable QString failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char *const kShots = "/tmp/vesmar_shots";

QStringList Entries(const QListWidget *list) {
    QStringList l;
    for (int i = 0; i < list->count(); ++i)
        l << list->item(i)->text();
    return l;
}

class DependencyViewTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
    }
    CVzfDoc *Open(const QByteArray &text) {
        const QString path = Path(QStringLiteral("boat.vz2"));
        EXPECT_TRUE(WriteAll(path, text));
        return app->OpenDocumentFile(path);
    }
    CDependencyView *OpenOn(CVzfDoc *doc, const char *name) {
        doc->ClearSelection();
        doc->SelectObject(kx_GetObjectFromName(doc->Model(), name), 1);
        frame->RunMenuCommand(32931);
        QMdiSubWindow *w = frame->MdiArea()->currentSubWindow();
        return w ? qobject_cast<CDependencyView *>(w->widget()) : nullptr;
    }
    static void DoubleClick(QListWidget *list, const QString &text) {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        const QRect r = list->visualItemRect(items[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    void TearDown() override {
        platform::SetBeepHook({});
        CorviewFixture::TearDown();
    }
    // Counts the beeps from here on.
    void CountBeeps() {
        platform::SetBeepHook([this](int kind) { beeps.push_back(kind); });
    }
    CMainFrame *frame = nullptr;
    std::vector<int> beeps;
};

QByteArray Workboat() { return ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2")); }

} // namespace

TEST_F(DependencyViewTest, LoftedHullListsStationsAndDependentsAndDoubleClickWalks) {
    CVzfDoc *doc = Open(Workboat());
    ASSERT_NE(doc, nullptr);
    CDependencyView *view = OpenOn(doc, "hull");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, 120000));
    EXPECT_EQ(view->ObjectText()->text(), QStringLiteral("CLoftSurf hull"));
    // The default relabel first, by the class its pattern letter asks for.
    EXPECT_EQ(Entries(view->SupportsList()),
              QStringList({"relabel * (default)", "BCurve st0", "BCurve st1", "BCurve st2", "BCurve st3",
                           "BCurve st4", "BCurve st5"}));
    const QStringList deps = Entries(view->DependentsList());
    EXPECT_TRUE(deps.contains(QStringLiteral("MirrSurf hullP")));
    EXPECT_TRUE(deps.contains(QStringLiteral("OffsetSurf shell")));
    EXPECT_TRUE(deps.contains(QStringLiteral("EdgeSnake sheer")));
    EXPECT_EQ(deps.size(), kx_NDependents(kx_GetObjectFromName(doc->Model(), "hull")));
    EXPECT_TRUE(view->SupportsButton()->isEnabled());
    EXPECT_TRUE(view->DependentsButton()->isEnabled());
    QDir().mkpath(QLatin1String(kShots));
    view->window()->grab().save(QLatin1String(kShots) + QStringLiteral("/dependency_view.png"));
    const QImage shot = view->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    // Down to the mirror: its supports are the hull and the centre plane.
    DoubleClick(view->DependentsList(), QStringLiteral("MirrSurf hullP"));
    EXPECT_EQ(view->ObjectText()->text(), QStringLiteral("MirrSurf hullP"));
    EXPECT_EQ(Entries(view->SupportsList()), QStringList({"CLoftSurf hull", "YPlane cl"}));
    // And back up through the supports list, then on to a station.
    DoubleClick(view->SupportsList(), QStringLiteral("CLoftSurf hull"));
    EXPECT_EQ(view->ObjectText()->text(), QStringLiteral("CLoftSurf hull"));
    DoubleClick(view->SupportsList(), QStringLiteral("BCurve st2"));
    EXPECT_EQ(view->ObjectText()->text(), QStringLiteral("BCurve st2"));
    EXPECT_TRUE(Entries(view->DependentsList()).contains(QStringLiteral("CLoftSurf hull")));

    // The buttons add to the selection set.
    doc->ClearSelection();
    QTest::mouseClick(view->SupportsButton(), Qt::LeftButton);
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 4); // the four points of st2 (not the default relabel)
    QTest::mouseClick(view->ObjectButton(), Qt::LeftButton);
    EXPECT_TRUE(doc->IsSelected(kx_GetObjectFromName(doc->Model(), "st2")));
}

TEST_F(DependencyViewTest, DefaultSupportInRepeatedGroupShowsItsClassAndDoubleClickChangesNothing) {
    QByteArray text = Workboat();
    // A lofted surface with the default object in a place of its repeated
    // group of master curves.
    text.replace("EndModel;",
                 "CLoftSurf part 3 1 10x2 12x2 0\n    A:KXKListCount(1)\n    A:KXKListSize0(3) / * 3\n"
                 "    { st0 * st2 } ;\nEndModel;");
    CVzfDoc *doc = Open(text);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(kx_GetObjectFromName(doc->Model(), "part"), nullptr);
    CDependencyView *view = OpenOn(doc, "part");
    ASSERT_NE(view, nullptr);
    const QStringList supports = Entries(view->SupportsList());
    ASSERT_EQ(supports.size(), 4);
    EXPECT_EQ(supports[0], QStringLiteral("relabel * (default)"));
    EXPECT_EQ(supports[1], QStringLiteral("BCurve st0"));
    // The class of the repeated letter (the curve of the group, as st0's
    // place asks for), then " * (default)".
    kx_OBJ part = kx_GetObjectFromName(doc->Model(), "part");
    EXPECT_TRUE(supports[2].endsWith(QStringLiteral(" * (default)")));
    EXPECT_FALSE(supports[2].startsWith(QStringLiteral(" ")));
    EXPECT_EQ(supports[2], CDependencyView::SupportEntry(part, 3, kx_DEFAULTOBJECT));
    EXPECT_EQ(CDependencyView::SupportEntry(part, 2, kx_DEFAULTOBJECT),
              CDependencyView::SupportEntry(part, 3, kx_DEFAULTOBJECT));
    CountBeeps();
    DoubleClick(view->SupportsList(), supports[2]);
    EXPECT_EQ(view->ObjectText()->text(), QStringLiteral("CLoftSurf part"));
    EXPECT_EQ(beeps, std::vector<int>{platform::MB_ICONWARNING});
}

TEST_F(DependencyViewTest, FollowsUpdatesAndClosesWhenItsObjectIsDestroyed) {
    CVzfDoc *doc = Open(Workboat());
    ASSERT_NE(doc, nullptr);
    CDependencyView *view = OpenOn(doc, "shell");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Entries(view->SupportsList()), QStringList({"CLoftSurf hull"}));
    EXPECT_FALSE(view->DependentsButton()->isEnabled());
    // Frozen while an undo image loads: the lists stay as they are.
    view->OnUpdate(nullptr, HINT_ABOUT_TO_RELOAD, nullptr);
    EXPECT_TRUE(view->Frozen());
    view->OnUpdate(nullptr, HINT_RELOADED, nullptr);
    EXPECT_FALSE(view->Frozen());
    EXPECT_EQ(view->ObjectText()->text(), QStringLiteral("OffsetSurf shell"));
    // Another object destroyed: the view stays; its own object: it closes.
    view->OnUpdate(nullptr, HINT_OBJECT_DESTROYED, kx_GetObjectFromName(doc->Model(), "keel"));
    EXPECT_FALSE(view->Closed());
    QPointer<CDependencyView> guard(view);
    doc->ClearSelection();
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "shell"), 1);
    frame->RunMenuCommand(32934); // Edit/Objects/Delete Selection Set
    QCoreApplication::processEvents();
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), "shell"), nullptr);
    EXPECT_TRUE(!guard || guard->Closed());
    // Its frame goes at the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guard; }, 120000));
    // The view cannot open without exactly one selected object.
    doc->ClearSelection();
    const int frames = frame->MdiArea()->subWindowList().size();
    frame->RunMenuCommand(32931);
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), frames);
}

// Edit/Replace of the shown object: the dependency view follows the object
// that took its place, and the wireframe view's orientation object follows
// it too; so do both when the old support is deleted and its name handed on.
TEST_F(DependencyViewTest, FollowsAReplacementAsDoesTheOrientationObject) {
    const QByteArray text =
        "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 1 1 / 0 0 0 ;\n"
        "AbsPoint b 1 1 / 10 0 0 ;\nAbsPoint c 1 1 / 0 5 0 ;\nAbsPoint d 1 1 / 10 5 0 ;\n"
        "Line l1 1 1 10x1 / * a c ;\nLine l2 1 1 10x1 / * b d ;\nAbsBead q 1 1 / l1 0.5 ;\n"
        "EndModel;\n";
    for (const bool deleteOld : {false, true}) {
        const QString path = Path(deleteOld ? QStringLiteral("deleted.vz2") : QStringLiteral("kept.vz2"));
        ASSERT_TRUE(WriteAll(path, text));
        CVzfDoc *doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        CWireView *wire = frame->ActiveWireView();
        ASSERT_NE(wire, nullptr);
        kx_OBJ l1 = kx_GetObjectFromName(doc->Model(), "l1"), l2 = kx_GetObjectFromName(doc->Model(), "l2");
        // Tools/Orientation on l1, then its dependency view.
        doc->ClearSelection();
        doc->SelectObject(l1, 1);
        frame->RunMenuCommand(32961);
        ASSERT_EQ(wire->m_orientationObject, l1);
        CDependencyView *view = OpenOn(doc, "l1");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(Entries(view->DependentsList()), QStringList{"AbsBead q"});
        // l2 takes l1's place.
        doc->ClearSelection();
        doc->AppendToSelection(l1);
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
        QPointer<CDependencyView> guard(view);
        frame->RunMenuCommand(kCmdEditReplace);
        QCoreApplication::processEvents();
        ASSERT_TRUE(asked);
        ASSERT_TRUE(guard && !guard->Closed()) << deleteOld;
        EXPECT_EQ(view->ObjectText()->text(),
                  deleteOld ? QStringLiteral("Line l1") : QStringLiteral("Line l2"));
        EXPECT_EQ(Entries(view->DependentsList()), QStringList{"AbsBead q"});
        EXPECT_EQ(wire->m_orientationObject, l2) << deleteOld;
    }
}

// A dependent deleted with the view open (the Del key) leaves the list;
// Ctrl+Z brings it back, and the view then holds the reloaded model's
// object: its buttons and double-clicks act on the new model.
TEST_F(DependencyViewTest, FollowsDeletionOfADependentAndItsUndo) {
    CVzfDoc *doc = Open(Workboat());
    ASSERT_NE(doc, nullptr);
    CDependencyView *view = OpenOn(doc, "hull");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, 120000));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    ASSERT_TRUE(Entries(view->DependentsList()).contains(QStringLiteral("OffsetSurf shell")));
    const int dependents = view->DependentsList()->count();

    doc->ClearSelection();
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "shell"), 1);
    view->SupportsList()->setFocus();
    QTest::keyClick(view->SupportsList(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    ASSERT_EQ(kx_GetObjectFromName(doc->Model(), "shell"), nullptr);
    ASSERT_FALSE(view->Closed());
    EXPECT_FALSE(Entries(view->DependentsList()).contains(QStringLiteral("OffsetSurf shell")));
    EXPECT_EQ(view->DependentsList()->count(), dependents - 1);

    QTest::keyClick(view->SupportsList(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_NE(kx_GetObjectFromName(doc->Model(), "shell"), nullptr);
    ASSERT_FALSE(view->Closed());
    EXPECT_FALSE(view->Frozen());
    EXPECT_EQ(view->ObjectText()->text(), QStringLiteral("CLoftSurf hull"));
    EXPECT_EQ(view->DependentsList()->count(), dependents);
    EXPECT_TRUE(Entries(view->DependentsList()).contains(QStringLiteral("OffsetSurf shell")));
    view->window()->grab().save(Path(QStringLiteral("dependency_after_undo.png")));

    // The buttons select objects of the reloaded model.
    doc->ClearSelection();
    QTest::mouseClick(view->ObjectButton(), Qt::LeftButton);
    EXPECT_TRUE(doc->IsSelected(kx_GetObjectFromName(doc->Model(), "hull")));
    doc->ClearSelection();
    QTest::mouseClick(view->DependentsButton(), Qt::LeftButton);
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), dependents);
    EXPECT_TRUE(doc->IsSelected(kx_GetObjectFromName(doc->Model(), "shell")));
    DoubleClick(view->DependentsList(), QStringLiteral("OffsetSurf shell"));
    EXPECT_EQ(view->ObjectText()->text(), QStringLiteral("OffsetSurf shell"));
    EXPECT_EQ(Entries(view->SupportsList()), QStringList({"CLoftSurf hull"}));

    // The object it walked to, deleted in the reloaded model: the view closes.
    QPointer<CDependencyView> guard(view);
    doc->ClearSelection();
    doc->SelectObject(kx_GetObjectFromName(doc->Model(), "shell"), 1);
    QTest::keyClick(view->SupportsList(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guard; }, 120000));
}

// A support that is a system object (the plane Y=0) is listed by its own
// name; double-clicking it beeps and the view stays on its object.
TEST_F(DependencyViewTest, SystemSupportListedByItsNameAndDoubleClickChangesNothing) {
    QByteArray text = Workboat();
    text.replace("EndModel;", "MirrSurf hullM 3 1 10x2 12x2 0 / hull *Y=0 ;\nEndModel;");
    CVzfDoc *doc = Open(text);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(kx_GetObjectFromName(doc->Model(), "hullM"), nullptr);
    CDependencyView *view = OpenOn(doc, "hullM");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Entries(view->SupportsList()), QStringList({"CLoftSurf hull", "*Y=0"}));
    CountBeeps();
    DoubleClick(view->SupportsList(), QStringLiteral("*Y=0"));
    EXPECT_EQ(view->ObjectText()->text(), QStringLiteral("MirrSurf hullM"));
    EXPECT_EQ(beeps, std::vector<int>{platform::MB_ICONWARNING});
    // Adding the supports leaves the system plane out.
    doc->ClearSelection();
    QTest::mouseClick(view->SupportsButton(), Qt::LeftButton);
    EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 1);
    EXPECT_TRUE(doc->IsSelected(kx_GetObjectFromName(doc->Model(), "hull")));
}

// The three buttons add to the selection set; an object the current
// filters refuse is not added, and the button beeps once for it.
TEST_F(DependencyViewTest, ButtonsBeepWhenTheFiltersRefuseAnObject) {
    CVzfDoc *doc = Open(Workboat());
    ASSERT_NE(doc, nullptr);
    CDependencyView *view = OpenOn(doc, "hull");
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->SupportsList()->count(), 0);
    ASSERT_GT(view->DependentsList()->count(), 0);
    const uint32_t filters = doc->CurrentFilterWord();
    CountBeeps();
    for (QPushButton *button : {view->SupportsButton(), view->ObjectButton(), view->DependentsButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        for (const bool refused : {false, true}) {
            doc->ClearSelection();
            doc->SetCurrentFilterWord(refused ? 0u : filters);
            beeps.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            if (refused) {
                EXPECT_EQ(beeps, std::vector<int>{platform::MB_ICONWARNING});
                EXPECT_EQ(doc->GetCurrentSelectionSetSize(), 0);
            } else {
                EXPECT_TRUE(beeps.empty());
                EXPECT_GT(doc->GetCurrentSelectionSetSize(), 0);
            }
        }
    }
    doc->SetCurrentFilterWord(filters);
}
