// What the model document holds of objects when the kernel destroys or
// replaces them, met through the program's own routes on a real display
// (run under Xvfb): a save that destroys a temporary copy held in every
// place, and an edit of a point's location that replaces the point.
#include "app/main_frame.h"
#include "dialogs/real_table_dlg.h"
#include "dialogs/select_dlgs.h"
#include "document/object_edit.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "support/fixture.h"
#include "support/menu_driver.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

QByteArray Model() {
    return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
           "AbsPoint d 12 1 / 0 4 2 ;\nAbsPoint z 12 1 / 5 5 5 ;\nBCurve k 10 1 8x2 / * 3\n    { a b c d } "
           ";\n"
           "EndModel;\n";
}

class KernelReactionsTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n[Settings]\nConfirmSingleDelete=no\n"));
        frame = app->CreateMainFrame();
        frame->resize(1000, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
        const QString path = Path(QStringLiteral("curve.vz2"));
        ASSERT_TRUE(WriteAll(path, Model()));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        view = frame->ActiveWireView();
        ASSERT_NE(view, nullptr);
        Settle();
    }
    void Settle() {
        QElapsedTimer t;
        t.start();
        while (!(view->IsComplete() && !app->IdleActive()) && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(view->IsComplete() && !app->IdleActive())
            << "after 120 s the picture was still not complete or idle work was left";
    }
    kx_OBJ Obj(const char *name) const { return kx_GetObjectFromName(doc->Model(), name); }
    bool Enabled(const QString &path) const {
        QAction *a = MenuItem(frame->menuBar(), path);
        EXPECT_NE(a, nullptr) << path.toStdString();
        return a && a->isEnabled();
    }
    void Choose(const QString &path, std::function<void(QDialog *)> inDialog = {}) {
        QAction *a = MenuItem(frame->menuBar(), path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        if (inDialog)
            QTimer::singleShot(0, [inDialog] {
                auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(dlg, nullptr);
                inDialog(dlg);
            });
        a->trigger();
        QCoreApplication::processEvents();
    }
    // In the object's dialog: the Location line edited to x y z in the
    // table of reals, then OK.
    static void MoveTo(QDialog *dlg, const QStringList &xyz) {
        auto *list = dlg->findChild<QListWidget *>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Location"))) list->setCurrentRow(i);
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *table = qobject_cast<CEditRealDlg *>(QApplication::activeModalWidget());
            if (!table) return;
            for (int r = 0; r < xyz.size() && r < table->Grid()->rowCount(); ++r)
                table->Grid()->item(r, 0)->setText(xyz[r]);
            QTest::mouseClick(table->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        answer.start();
        QTest::mouseClick(ButtonByText(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        answer.stop();
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
    CWireView *view = nullptr;
};

} // namespace

// A temporary copy held everywhere the document keeps objects (twice in
// the selection, current object, last edited, last plane and frame
// supports) goes from all of them when File/Save destroys it; the current
// object it was becomes none, as any destruction but Delete's leaves it.
TEST_F(KernelReactionsTest, ADestroyedObjectLeavesEveryPlaceThatHeldIt) {
    doc->Selection() = HandleList{Obj("k")};
    ASSERT_EQ(frame->Interpreter().ExecuteCommand(QStringLiteral("TempCopy"), true), 0);
    ASSERT_EQ(doc->TempObjects().size(), 1u);
    kx_OBJ temp = doc->TempObjects()[0];
    ASSERT_NE(temp, nullptr);
    const QByteArray name = kx_GetObjectName(temp);
    doc->Selection() = HandleList{temp, Obj("k"), temp};
    doc->SetCurrentObject(temp);
    doc->SetLastEdited(temp);
    doc->Editor().SetLastPlaneSupport(temp);
    doc->Editor().SetLastFrameSupport(temp);
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Objects/Last")));
    Choose(QStringLiteral("File/Save"));
    EXPECT_EQ(kx_GetObjectFromName(doc->Model(), name.constData()), nullptr);
    EXPECT_EQ(doc->Selection(), HandleList{Obj("k")});
    EXPECT_EQ(doc->CurrentObject(), nullptr);
    EXPECT_EQ(doc->LastEdited(), nullptr);
    EXPECT_EQ(doc->Editor().LastPlaneSupport(), nullptr);
    EXPECT_EQ(doc->Editor().LastFrameSupport(), nullptr);
    EXPECT_TRUE(doc->TempObjects().empty());
    EXPECT_FALSE(Enabled(QStringLiteral("Edit/Objects/Last")));
    EXPECT_FALSE(ReadAll(Path(QStringLiteral("curve.vz2"))).contains("WireFrame"));

    // Delete of the current object leaves the default object current.
    doc->SetCurrentObject(Obj("z"));
    doc->Selection() = HandleList{Obj("z")};
    Choose(QStringLiteral("Edit/Objects/Delete Selection Set"));
    ASSERT_EQ(Obj("z"), nullptr);
    EXPECT_EQ(doc->CurrentObject(), kx_DEFAULTOBJECT);
}

// Editing a point's location replaces the point by its working copy: every
// place that held the point, twice in the selection among them, holds the
// replacement, and Edit/Last edits it.
TEST_F(KernelReactionsTest, AReplacedObjectIsFollowedEverywhereAndEditLastEditsIt) {
    kx_OBJ a = Obj("a");
    doc->SetCurrentObject(a);
    doc->Editor().SetLastPlaneSupport(a);
    doc->Editor().SetLastFrameSupport(a);
    doc->Selection() = HandleList{a};
    // While the dialog is open the selection comes to hold the point twice.
    Choose(QStringLiteral("Edit/Objects/Attributes"), [&](QDialog *dlg) {
        doc->Selection() = HandleList{a, Obj("k"), a};
        MoveTo(dlg, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    });
    kx_OBJ moved = Obj("a");
    ASSERT_NE(moved, nullptr);
    double p[3] = {0, 0, 0};
    ASSERT_EQ(kx_EvalPoint(moved, p), 1);
    EXPECT_DOUBLE_EQ(p[0], 1.0);
    EXPECT_DOUBLE_EQ(p[2], 3.0);
    ASSERT_NE(moved, a) << "the edit of a location replaces the object";
    EXPECT_EQ(doc->CurrentObject(), moved);
    EXPECT_EQ(doc->LastEdited(), moved);
    EXPECT_EQ(doc->Editor().LastPlaneSupport(), moved);
    EXPECT_EQ(doc->Editor().LastFrameSupport(), moved);
    EXPECT_EQ(doc->Selection(), (HandleList{moved, Obj("k"), moved}));

    // Edit/Last opens the replacement's dialog.
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Objects/Last")));
    QString title;
    Choose(QStringLiteral("Edit/Objects/Last"), [&](QDialog *dlg) {
        title = dlg->windowTitle();
        dlg->reject();
    });
    EXPECT_TRUE(title.contains(QStringLiteral("AbsPoint a"))) << title.toStdString();
}

// A support picked while an edit waits cannot be deleted before the pick
// is accepted or cancelled (the program's routes refuse it, which keeps the
// waiting edit's picks whole): Delete with the general set current names
// the reason, and the pick goes on holding it.
TEST_F(KernelReactionsTest, APickCannotBeDeletedWhileTheEditWaits) {
    doc->Selection() = HandleList{Obj("k")};
    Choose(QStringLiteral("Edit/Objects/Attributes"), [](QDialog *dlg) {
        auto *list = dlg->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("Control points"))) list->setCurrentRow(i);
        QTest::mouseClick(ButtonByText(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
    });
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    kx_OBJ z = Obj("z");
    ASSERT_EQ(doc->SelectObject(z, 0), 1);
    const HandleList &picks = doc->Editor().Pending().back()->supports;
    ASSERT_NE(std::find(picks.begin(), picks.end(), z), picks.end());
    Choose(QStringLiteral("Select/Use General Set"));
    doc->Selection() = HandleList{z};
    messages.clear();
    ASSERT_TRUE(Enabled(QStringLiteral("Edit/Objects/Delete Selection Set")));
    Choose(QStringLiteral("Edit/Objects/Delete Selection Set"));
    EXPECT_EQ(Obj("z"), z);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.toStdString(),
              "1 selected object fails to qualify for deletion.\nNO objects were deleted.\nAbsPoint  z  has "
              "dependents (in pending edit).\n");
    // The Del key says the same.
    messages.clear();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(Obj("z"), z);
    EXPECT_EQ(MessageTexts().join(QLatin1Char('|')).toStdString(),
              "1 selected object fails to qualify for deletion.\nNO objects were deleted.\nAbsPoint  z  has "
              "dependents (in pending edit).\n");
    ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
    const HandleList &kept = doc->Editor().Pending().back()->supports;
    EXPECT_NE(std::find(kept.begin(), kept.end(), z), kept.end());
    Choose(QStringLiteral("Edit/Objects/Cancel Supports Set"), [](QDialog *dlg) { dlg->reject(); });
    EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
}

// The pick window's own buttons: OK goes back to the waiting dialog with
// the objects picked, Cancel with the supports the edit had.
TEST_F(KernelReactionsTest, ThePickWindowsButtonsAcceptOrCancelThePick) {
    for (const char *button : {"AcceptSupports", "CancelSupports"}) {
        SCOPED_TRACE(button);
        doc->Selection() = HandleList{Obj("k")};
        Choose(QStringLiteral("Edit/Objects/Attributes"), [](QDialog *dlg) {
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QStringLiteral("Control points")))
                    list->setCurrentRow(i);
            QTest::mouseClick(ButtonByText(dlg, QStringLiteral("Edit Attribute")), Qt::LeftButton);
        });
        ASSERT_EQ(doc->Editor().CountPendingEdits(), 1);
        ASSERT_EQ(doc->SelectObject(Obj("z"), 0), 1);
        auto *pick = frame->findChild<CSupPickDlg *>();
        ASSERT_TRUE(pick && pick->isVisible());
        // The waiting dialog comes back: its lines are read and it is
        // closed with Cancel.
        QStringList lines;
        bool answered = false;
        QTimer user;
        user.setInterval(5);
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dlg || answered) return;
            answered = true;
            if (auto *list = dlg->findChild<QListWidget *>())
                for (int i = 0; i < list->count(); ++i)
                    lines << list->item(i)->text().trimmed();
            dlg->reject();
        });
        user.start();
        QTest::mouseClick(pick->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        QElapsedTimer t;
        t.start();
        while (doc->Editor().CountPendingEdits() > 0 && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(doc->Editor().CountPendingEdits() > 0)
            << "waited 60 s for the pending edits to end, which never came";
        user.stop();
        EXPECT_TRUE(answered);
        EXPECT_EQ(doc->Editor().CountPendingEdits(), 0);
        EXPECT_EQ(lines.contains(QStringLiteral("AbsPoint z")),
                  QLatin1String(button) == QLatin1String("AcceptSupports"))
            << lines.join(QLatin1Char('|')).toStdString();
    }
}
