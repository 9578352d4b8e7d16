// The picture of the wireframe view while a point is dragged: each step
// draws only the moving objects (and those that share their window box) over
// the kept picture of the others, and the result is the picture a whole
// redraw of the same state gives, pixel for pixel. A flat model seen along
// its normal puts every line at one depth, so every crossing is decided by
// the drawing order alone: lines drawn before the moving one lie under it,
// lines drawn after it lie over it.
#include "app/main_frame.h"
#include "document/vzf_doc.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/kxkernel.h>

#include <QElapsedTimer>
#include <QTest>

namespace {

// Ten lines across, a line from d0 to d1 across them all, then ten lines
// up and a point on the dragged line, all at z = 0.
QByteArray FlatModel() {
    QByteArray t = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n";
    auto point = [&](const QByteArray &name, double x, double y) {
        t += "AbsPoint " + name + " 9 1 / " + QByteArray::number(x) + " " + QByteArray::number(y) + " 0 ;\n";
    };
    auto line = [&](const QByteArray &name, int colour, const QByteArray &a, const QByteArray &b) {
        t += "Line " + name + " " + QByteArray::number(colour) + " 1 4x1 / * " + a + " " + b + " ;\n";
    };
    for (int i = 0; i < 10; ++i) {
        const QByteArray n = QByteArray::number(i);
        point("ha" + n, -1, i);
        point("hb" + n, 10, i);
        line("h" + n, 9, "ha" + n, "hb" + n);
    }
    point("d0", 0.5, -1.5);
    point("d1", 8.5, 10.5);
    line("dl", 12, "d0", "d1");
    for (int i = 0; i < 10; ++i) {
        const QByteArray n = QByteArray::number(i);
        point("va" + n, i, -2);
        point("vb" + n, i, 11);
        line("v" + n, 10, "va" + n, "vb" + n);
    }
    point("q", 4.5, 4.5);
    t += "EndModel;\n";
    return t;
}

struct DragCase {
    const char *name;
    const char *ini;
    bool flat;
    const char *point;
    // The drawn objects of a step stay below this (the kept picture is used).
    int mostDrawnInAStep;
    // The sign of the moves across (and up) the window.
    int towards;
};

class DragRedrawTest : public GlFrameFixture, public ::testing::WithParamInterface<DragCase> {
protected:
    CWireView *Open(const QString &ini, const QByteArray &text) {
        return OpenInFrame(ini, QStringLiteral("model.vz2"), text, {900, 700});
    }
    QPoint ClientOf(CWireView *v, const char *name) {
        double p[3], w[3];
        EXPECT_TRUE(kx_EvalPoint(kx_GetObjectFromName(doc->Model(), name), p)) << name;
        EXPECT_TRUE(v->Project(p, w));
        const double s = v->devicePixelRatioF();
        return QPointF(w[0] / s, (v->PictureSize().height() - w[1]) / s).toPoint();
    }
    int Differing(const QImage &a, const QImage &b, const QString &tag) {
        return GlFrameFixture::Differing(a, b, tag, "step", "whole");
    }
};

const DragCase kCases[] = {
    // Ties everywhere: lines before the dragged one, lines after it and
    // a point on it, on one plane seen from above.
    {"flat", "[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=no\n", true, "d0", 30, 1},
    // The same with the grid of axis views and its labels, and bold
    // highlighting off (the selected point and line stippled).
    {"flat-grid",
     "[Settings]\nPromptAfterDrag=no\nBoldHighlight=no\n[Display]\nWireframeAxes=no\nWireframeGrid="
     "yes\nWireframeOrtho=yes\n",
     true, "d1", 30, -1},
    // Curves drawn as polylines: the moving ones and those over them from
    // their kept drawn forms.
    {"flat-polylines", "[Settings]\nPromptAfterDrag=no\nDrawBezier=no\n[Display]\nWireframeAxes=no\n", true,
     "d0", 30, 1},
    // The example hull in perspective with its mirror image: a station
    // point moves the lofted hull and what is made from it.
    {"workboat", "[Settings]\nPromptAfterDrag=no\n[Display]\nWireframeAxes=yes\n", false, "s2p2", 1000, 1},
};

TEST_P(DragRedrawTest, EveryDragStepEqualsAWholeRedrawOfTheSameState) {
    const DragCase &c = GetParam();
    const QByteArray text =
        c.flat ? FlatModel() : ReadAll(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    CWireView *view = Open(QString::fromLatin1(c.ini), text);
    ASSERT_NE(view, nullptr);
    view->m_snaps.on = {0, 0, 0, 0, 0, 0};
    if (c.flat) {
        // Seen from above: the plane faces the eye, every line at one depth.
        view->Cam().lat = 90;
        view->Cam().lon = 0;
        view->RedrawNow();
    }
    const QImage before = view->grabFramebuffer();
    const QPoint at = ClientOf(view, c.point);
    // The point selected (a click would open the choice: the point lies
    // on its line), then pressed and moved.
    kx_OBJ point = kx_GetObjectFromName(doc->Model(), c.point);
    doc->ClearSelection();
    doc->AppendToSelection(point);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->IsDragging());
    EXPECT_TRUE(view->DragLayersKept());
    // Moves towards the middle of the model: its box, and with it the
    // depth range of the view, stays as it was.
    const int sx = c.towards, sy = -c.towards;
    const QPoint moves[] = {
        {9 * sx, 4 * sy}, {37 * sx, 21 * sy}, {52 * sx, 13 * sy}, {4 * sx, 4 * sy}, {30 * sx, 20 * sy}};
    int step = 0;
    for (QPoint m : moves) {
        ++step;
        QTest::mouseMove(view, at + m);
        ASSERT_TRUE(view->IsDragging());
        EXPECT_GT(view->LastDragStepDrawn(), 0);
        EXPECT_LT(view->LastDragStepDrawn(), c.mostDrawnInAStep);
        const int drawn = view->DrawnCount();
        const QImage stepped = view->grabFramebuffer();
        view->RedrawNow();
        const QImage whole = view->grabFramebuffer();
        EXPECT_EQ(view->DrawnCount(), drawn);
        EXPECT_EQ(Differing(stepped, whole, QStringLiteral("%1-%2").arg(QLatin1String(c.name)).arg(step)), 0)
            << "step " << step;
    }
    EXPECT_NE(view->grabFramebuffer(), before) << "the drag changed the picture";
    QTest::mouseRelease(view, Qt::LeftButton, {}, at + moves[4]);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_FALSE(view->DragLayersKept());
    doc->SetModifiedFlag(false);
}

INSTANTIATE_TEST_SUITE_P(Models, DragRedrawTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DragCase> &i) {
                             std::string n = i.param.name;
                             for (char &ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

} // namespace
