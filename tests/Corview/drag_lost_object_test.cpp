// A drag in the wireframe view of the example work boat whose object goes
// while the mouse button is still down or while the after-drag prompt is
// up (Edit/Delete, Edit/Undo, a script): the drag ends without touching
// the object that went, writes no "dragged" line and no undo image of its
// own, and the model stays whole. Real mouse and key events on a display
// (Xvfb).
#include "app/main_frame.h"
#include "dialogs/edit_reals_dlg.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/kxkernel.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

class DragLostObjectTest : public GlFrameFixture {
protected:
    CWireView *Open(const char *settings) {
        return OpenInFrame(QStringLiteral("[Settings]\n%1ConfirmSingleDelete=no\nConfirmDelete=no\n"
                                          "[Display]\nWireframeAxes=no\n")
                               .arg(QLatin1String(settings)),
                           QStringLiteral("free.vz2"), Model(), {1000, 760}, &frame);
    }
    // The work boat with two points nothing depends on, so that they can
    // be deleted.
    static QByteArray Model() {
        QByteArray text = ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
        text.replace("EndModel;", "AbsPoint free 12 1 / 1 1 1 ;\nAbsPoint free2 12 1 / 3 1 2 ;\nEndModel;");
        return text;
    }
    kx_OBJ O(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    QPoint ClientOf(CWireView *v, const char *name) {
        double p[3], w[3];
        EXPECT_TRUE(kx_EvalPoint(O(name), p)) << name;
        EXPECT_TRUE(v->Project(p, w));
        const double s = v->devicePixelRatioF();
        return QPointF(w[0] / s, (v->PictureSize().height() - w[1]) / s).toPoint();
    }
    QString History() const {
        QFile f(doc->GetHistoryFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    int Images() const {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    }
    std::vector<double> Reals(kx_OBJ o) {
        std::vector<double> v(3);
        for (int i = 0; i < 3; ++i)
            kx_GetObjectReal(o, i, &v[size_t(i)]);
        return v;
    }
    void Select(CWireView *v, const char *name) {
        QTest::mouseClick(v, Qt::LeftButton, {}, ClientOf(v, name));
        QCoreApplication::processEvents();
        ASSERT_EQ(doc->Selection(), HandleList{O(name)});
    }

    CMainFrame *frame = nullptr;
};

// Edit/Delete while the button is held: the drag is over, the release and
// further moves do nothing to the model, and only the deletion is recorded.
TEST_F(DragLostObjectTest, DeletingTheDraggedPointWhileTheButtonIsDownEndsTheDrag) {
    CWireView *view = Open("PromptAfterDrag=no\n");
    ASSERT_NE(view, nullptr);
    Select(view, "free");
    const QPoint at = ClientOf(view, "free");
    const std::vector<double> neighbour = Reals(O("s2p1"));
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    QTest::mouseMove(view, at + QPoint(10, -6));
    ASSERT_TRUE(view->IsDragging());
    const QString before = History();
    const int images = Images();
    frame->RunMenuCommand(32934);
    ASSERT_EQ(O("free"), nullptr);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_FALSE(doc->Dragging());
    QTest::mouseMove(view, at + QPoint(20, -12));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(20, -12));
    QCoreApplication::processEvents();
    const QString added = History().mid(before.size());
    EXPECT_FALSE(added.contains(QLatin1String("dragged"))) << added.toStdString();
    EXPECT_LE(Images(), images + 1);
    EXPECT_EQ(Reals(O("s2p1")), neighbour);
    EXPECT_NE(O("hull"), nullptr);
    EXPECT_TRUE(WaitDrawn(view));
}

// The Command window's "Replace 1" while the button is held: the hull moves
// over to the other point and the dragged one is deleted; the drag ends
// without a "dragged" line and the hull keeps the values it had.
TEST_F(DragLostObjectTest, ReplacingTheDraggedPointWhileTheButtonIsDownEndsTheDrag) {
    CWireView *view = Open("PromptAfterDrag=no\n");
    ASSERT_NE(view, nullptr);
    Select(view, "s2p2");
    const QPoint at = ClientOf(view, "s2p2");
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    QTest::mouseMove(view, at + QPoint(10, -6));
    ASSERT_TRUE(view->IsDragging());
    // Undo does nothing while the point is held.
    const QString before = History();
    doc->OnEditUndo();
    EXPECT_EQ(History(), before);
    doc->SelectObject(O("free"), 1);
    frame->Interpreter().ExecuteCommand(QStringLiteral("Replace 1"), true);
    ASSERT_EQ(O("s2p2"), nullptr);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_FALSE(doc->Dragging());
    EXPECT_EQ(view->DraggedObject(), nullptr);
    QTest::mouseMove(view, at + QPoint(20, -12));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(20, -12));
    QCoreApplication::processEvents();
    const QString added = History().mid(before.size());
    EXPECT_FALSE(added.contains(QLatin1String("dragged"))) << added.toStdString();
    EXPECT_EQ(Reals(O("free")), (std::vector<double>{1, 1, 1}));
    int nu = 0, nv = 0;
    EXPECT_NE(kx_GetSurfaceTable(O("hull"), &nu, &nv), nullptr);
    EXPECT_TRUE(WaitDrawn(view));
}

// The prompt after the release is up when the point goes (a script, a
// queue line): accepting it then writes nothing into the gone point and no
// "dragged" line, and the points around it keep their values.
TEST_F(DragLostObjectTest, AcceptingThePromptOfAPointThatWentChangesNothing) {
    CWireView *view = Open("PromptAfterDrag=yes\n");
    ASSERT_NE(view, nullptr);
    Select(view, "free");
    const QPoint at = ClientOf(view, "free");
    const std::vector<double> neighbour = Reals(O("s3p1"));
    int prompts = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<CEditRealsDlg *>(QApplication::activeModalWidget());
        if (!dlg || dlg->property("seen").toBool()) return;
        dlg->setProperty("seen", true);
        ++prompts;
        // The point goes under the open prompt, then the user presses OK.
        frame->RunMenuCommand(32934);
        QTest::keyClick(dlg, Qt::Key_Return);
    });
    answer.start(10);
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    QTest::mouseMove(view, at + QPoint(12, -8));
    const QString before = History();
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(12, -8));
    QCoreApplication::processEvents();
    answer.stop();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(O("free"), nullptr);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_FALSE(doc->Dragging());
    EXPECT_EQ(view->DraggedObject(), nullptr);
    const QString added = History().mid(before.size());
    EXPECT_FALSE(added.contains(QLatin1String("dragged"))) << added.toStdString();
    EXPECT_EQ(Reals(O("s3p1")), neighbour);
    EXPECT_TRUE(WaitDrawn(view));
}

// A drag of the selection set (SSDrag) holds handles of every moved point:
// while it lasts Undo may not put another model under it, from the menu
// or the keys, and the model is not changed from outside; a moved point
// deleted meanwhile keeps its place and the others go on moving.
TEST_F(DragLostObjectTest, ASelectionSetDragHoldsOffUndoAndSurvivesADeletion) {
    CWireView *view = Open("PromptAfterDrag=no\nSSDrag=yes\n");
    ASSERT_NE(view, nullptr);
    // An earlier change, so that there is something to undo.
    Select(view, "s1p2");
    QTest::mousePress(view, Qt::LeftButton, {}, ClientOf(view, "s1p2"));
    QTest::mouseMove(view, ClientOf(view, "s1p2") + QPoint(6, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, ClientOf(view, "s1p2"));
    doc->ClearSelection();
    doc->SelectObject(O("free"), 1);
    doc->SelectObject(O("free2"), 1);
    const QPoint at = ClientOf(view, "free");
    const std::vector<double> start2 = Reals(O("free2"));
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    QTest::mouseMove(view, at + QPoint(10, -5));
    ASSERT_TRUE(view->IsSetDragging());
    EXPECT_TRUE(doc->Dragging());
    EXPECT_FALSE(doc->CanUndo());
    const QString before = History();
    doc->OnEditUndo();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(History(), before);
    ASSERT_NE(O("free"), nullptr);
    // The deletion (a script) takes one moved point; the other one follows
    // the cursor on.
    doc->ClearSelection();
    doc->SelectObject(O("free"), 1);
    frame->RunMenuCommand(32934);
    ASSERT_EQ(O("free"), nullptr);
    QTest::mouseMove(view, at + QPoint(25, -12));
    EXPECT_NE(Reals(O("free2")), start2);
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(25, -12));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->IsSetDragging());
    EXPECT_FALSE(doc->Dragging());
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_TRUE(WaitDrawn(view));
}

} // namespace
