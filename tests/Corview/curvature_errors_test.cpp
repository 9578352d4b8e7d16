// The surface curvature view meets a surface in error: the view is not
// opened on one ("Object is in error!"), and an open view whose surface or
// clearance object falls into error after an edit says so once and closes
// its frame. Run on a real display (Xvfb).
#include "app/main_frame.h"
#include "app/split_frame.h"
#include "document/vzf_doc.h"
#include "views/curvature_view.h"

#include "support/fixture.h"

#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <cmath>

namespace {

// A zone of a sphere of radius 2 swept from an arc about the axis z0-z1,
// and a plane swept from a line about an axis of its own. With z1 on z0
// the sphere's axis has no direction and the sphere is in error.
QByteArray Model(double axisTop) {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n" + SphereZoneArcRecords();
    t += "AbsPoint z0 1 -1 / 0 0 -1 ;\nAbsPoint z1 1 -1 / 0 0 " + QByteArray::number(axisTop) +
         " ;\nLine ax 1 -1 10x1 / * z0 z1 ;\n";
    t += "RevSurf sph 12 1 8x4 16x4 0 / * prof ax 0 360 ;\n";
    t += "AbsPoint p0 1 -1 / 1 0 -10 ;\nAbsPoint p1 1 -1 / 3 0 -10 ;\nLine pl 1 -1 8x4 / * p0 p1 ;\n";
    t += "AbsPoint y0 1 -1 / 0 0 -20 ;\nAbsPoint y1 1 -1 / 0 0 -19 ;\nLine ax2 1 -1 10x1 / * y0 y1 ;\n";
    t += "RevSurf flat 9 -1 8x4 16x4 0 / * pl ax2 0 360 ;\n";
    t += "EndModel;\n";
    return t;
}

class CurvatureErrorsTest : public CorviewFixture {
protected:
    void Open(const QByteArray &text) {
        StartApp(QStringLiteral("[Display]\nWireframeAxes=no\n"));
        frame = app->CreateMainFrame();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 120000));
        const QString path = Path(QStringLiteral("errors.vz2"));
        ASSERT_TRUE(WriteAll(path, text));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        Settle();
    }
    void Settle() {
        QElapsedTimer t;
        t.start();
        while (app->IdleActive() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(app->IdleActive()) << "waited 120 s for the idle work to end, which never came";
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    kx_OBJ Obj(const char *name) { return kx_GetObjectFromName(doc->Model(), name); }
    // Moves the top of the axis along z and lets the views follow.
    void MoveAxisTop(double z) {
        kx_OBJ top = Obj("z1");
        ASSERT_EQ(kx_SetObjectReal(top, 2, z), 0);
        kx_InvalidateObjectAndDependencies(top);
        doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, nullptr);
    }
    // The open curvature frames (an edit that puts objects into error may
    // also bring up the list of objects in error).
    int CurvatureFrames() const {
        int n = 0;
        for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
            n += qobject_cast<CSplitFrame *>(w) != nullptr;
        return n;
    }
    int Count(const QString &text) const { return int(MessageTexts().count(text)); }
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
};

} // namespace

TEST_F(CurvatureErrorsTest, ViewIsNotOpenedOnASurfaceInError) {
    Open(Model(-1.0)); // no axis
    ASSERT_NE(kx_GetObjectError(Obj("sph")), 0);
    doc->ClearSelection();
    doc->AppendToSelection(Obj("sph"));
    QString error;
    EXPECT_EQ(OpenCurvatureView(frame, doc, false, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Object is in error!"));
    EXPECT_EQ(Count(QStringLiteral("Object is in error!")), 1);
    // Through the menu item the box is the only word said.
    messages.clear();
    frame->RunMenuCommand(32960); // Tools/Surface Curvatures...
    Settle();
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Object is in error!")});
    EXPECT_EQ(CurvatureFrames(), 0);
}

TEST_F(CurvatureErrorsTest, OpenViewSaysOnceThatItsSurfaceIsInErrorAndCloses) {
    Open(Model(1.0));
    ASSERT_EQ(kx_GetObjectError(Obj("sph")), 0);
    doc->ClearSelection();
    doc->AppendToSelection(Obj("sph"));
    QString error;
    QPointer<CSurfaceCurvature> v = OpenCurvatureView(frame, doc, true, &error);
    ASSERT_FALSE(v.isNull()) << error.toStdString();
    Settle();
    ASSERT_EQ(CurvatureFrames(), 1);
    // A harmless change keeps the view and recomputes it.
    MoveAxisTop(2.0);
    Settle();
    EXPECT_FALSE(v.isNull());
    EXPECT_TRUE(MessageTexts().isEmpty());
    // The top of the axis onto its foot: the sphere is in error.
    MoveAxisTop(-1.0);
    ASSERT_NE(kx_GetObjectError(Obj("sph")), 0);
    // The view lets go at once; the words come once the views have been
    // told (a box inside the telling would run the program under it).
    ASSERT_FALSE(v.isNull());
    EXPECT_TRUE(v->Closing());
    EXPECT_EQ(v->Surface(), nullptr);
    EXPECT_EQ(Count(QStringLiteral("Surface is in error!")), 0);
    // A further change before the frame goes says nothing more.
    MoveAxisTop(-1.0);
    Settle();
    EXPECT_EQ(Count(QStringLiteral("Surface is in error!")), 1);
    EXPECT_TRUE(v.isNull() || v->Closing());
    EXPECT_EQ(CurvatureFrames(), 0);
}

TEST_F(CurvatureErrorsTest, ClearanceObjectInErrorClosesTheView) {
    Open(Model(1.0));
    // The plane is coloured by its clearance to the sphere.
    doc->ClearSelection();
    doc->AppendToSelection(Obj("flat"));
    doc->AppendToSelection(Obj("sph"));
    QString error;
    QPointer<CSurfaceCurvature> v = OpenCurvatureView(frame, doc, true, &error);
    ASSERT_FALSE(v.isNull()) << error.toStdString();
    ASSERT_TRUE(v->SetCurvatureKind(5, 0));
    Settle();
    MoveAxisTop(-1.0);
    Settle();
    EXPECT_EQ(Count(QStringLiteral("Clearance object is in error!")), 1);
    EXPECT_TRUE(v.isNull() || v->Closing());
    EXPECT_EQ(CurvatureFrames(), 0);
}

TEST_F(CurvatureErrorsTest, AloneTheViewStillFindsItsSurfaceInError) {
    Open(Model(1.0));
    doc->ClearSelection();
    doc->AppendToSelection(Obj("sph"));
    QString error;
    QPointer<CSurfaceCurvature> v = OpenCurvatureView(frame, doc, true, &error);
    ASSERT_FALSE(v.isNull()) << error.toStdString();
    Settle();
    // Only the curvature view is left: nothing else evaluates the model
    // before it hears of the change.
    for (QMdiSubWindow *w : frame->MdiArea()->subWindowList())
        if (!qobject_cast<CSplitFrame *>(w)) w->close();
    Settle();
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    MoveAxisTop(-1.0);
    Settle();
    EXPECT_EQ(Count(QStringLiteral("Surface is in error!")), 1);
    EXPECT_TRUE(v.isNull() || v->Closing());
}
