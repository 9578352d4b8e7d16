// The verbs that act on the wireframe view, run through the interpreter on
// the program's window (an X server): 2DMask draws a 2-D point file over
// the picture and unloads it, Porcupine sets the quills of the model's wire
// views, and Spin puts up the Stop dialog that ends the spin.
#include "app/main_frame.h"
#include "dialogs/command_dlgs.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/kx_gl_draw.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

class ViewVerbsTest : public GlFrameFixture {
protected:
    CWireView *OpenAndDraw(const QByteArray &text) {
        CWireView *view =
            OpenInFrame(QStringLiteral("[Display]\nWireframeAxes=no\n"), QStringLiteral("boat.vz2"), text, {900, 700}, &frame);
        if (view) interp.SetCommandPath(dir.path());
        return view;
    }
    QString Message() const {
        const QString all = QString::fromUtf8(ReadAll(Path(QStringLiteral("%cmdmsg.txt"))));
        const int br = all.indexOf(QLatin1Char('\n'));
        return br < 0 ? QStringLiteral("<none>") : all.mid(br + 1);
    }
    // Pixels of a colour within the square of half-width r around (x, y).
    static int Count(const QImage &img, int x, int y, QColor c, int r) {
        int n = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) continue;
                const QColor p = img.pixelColor(px, py);
                if (std::abs(p.red() - c.red()) <= 2 && std::abs(p.green() - c.green()) <= 2 &&
                    std::abs(p.blue() - c.blue()) <= 2)
                    ++n;
            }
        return n;
    }
    CommandInterpreter interp;
    CMainFrame *frame = nullptr;
};

// Two points far apart: the middle of the picture is empty.
const QByteArray kCorners = "Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\n"
                            "AbsPoint b 12 1 / 10 0 10 ;\nEndModel;\n";

QColor Palette(int n) {
    float r, g, b;
    kx_gl_PaletteColor(n, &r, &g, &b);
    return QColor(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)));
}

TEST_F(ViewVerbsTest, MaskIsDrawnOverThePictureAndUnloaded) {
    CWireView *view = OpenAndDraw(kCorners);
    ASSERT_NE(view, nullptr);
    // A diagonal of the mask's box runs through the middle of the picture.
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("mask.2DA")), "0 0 0\n3 10 10\n"));
    const QImage before = view->grabFramebuffer();
    const int cx = before.width() / 2, cy = before.height() / 2;
    ASSERT_EQ(Count(before, cx, cy, Palette(5), 4), 0);

    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("2DMask ") + Path(QStringLiteral("mask")) + " 5", true),
              0);
    EXPECT_EQ(view->m_maskShown, 1) << Message().toStdString();
    ASSERT_EQ(view->m_2DMask.pen.size(), 2u);
    EXPECT_EQ(view->m_2DMask.pen[1], 5) << "the colour word replaces the file's pens";
    ASSERT_TRUE(WaitDrawn(view));
    const QImage with = view->grabFramebuffer();
    EXPECT_GT(Count(with, cx, cy, Palette(5), 4), 0);

    // Colour 0 keeps the file's pens.
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("2DMask ") + Path(QStringLiteral("mask.2DA")), true), 0);
    EXPECT_EQ(view->m_2DMask.pen[1], 3);

    // A failed read leaves the mask; the message says why.
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("2DMask ") + Path(QStringLiteral("none")), true), 0);
    EXPECT_EQ(Message(), QStringLiteral("Can't open file:\n") + Path(QStringLiteral("none.2DA")));
    EXPECT_EQ(view->m_maskShown, 1);
    EXPECT_EQ(view->m_2DMask.pen.size(), 2u);

    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("2DMask"), true), 0);
    EXPECT_EQ(view->m_maskShown, 0);
    EXPECT_TRUE(view->m_2DMask.x.empty());
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(Count(view->grabFramebuffer(), cx, cy, Palette(5), 4), 0);
}

TEST_F(ViewVerbsTest, PorcupineSetsScaleAndQuills) {
    CWireView *view = OpenAndDraw(SmallModelText());
    ASSERT_NE(view, nullptr);
    struct Case {
        const char *line;
        double scale;
        int quills;
    };
    for (const Case &c : {Case{"Porcupine 0.5 20", 0.5, 50}, Case{"Porcupine", 1.0, 100},
                          Case{"Porcupine 2 51", 2.0, 51}, Case{"Porcupine 0", 0.0, 100}}) {
        EXPECT_EQ(interp.ExecuteCommand(QString::fromLatin1(c.line), true), 0);
        EXPECT_EQ(view->m_porcupineScale, c.scale) << c.line;
        EXPECT_EQ(view->m_quillCount, c.quills) << c.line;
    }
}

TEST_F(ViewVerbsTest, SpinShowsTheStopDialogThatEndsIt) {
    CWireView *view = OpenAndDraw(SmallModelText());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Spin 0"), true), 0);
    EXPECT_EQ(Message(), QStringLiteral("Spin period must be a non-zero number."));
    EXPECT_FALSE(view->Spinning());
    EXPECT_EQ(CStopDlg::Current(), nullptr);

    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Spin 4"), true), 0);
    EXPECT_TRUE(view->Spinning());
    CStopDlg *stop = CStopDlg::Current();
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isVisible());
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Spin 2"), true), 0);
    EXPECT_EQ(Message(),
              QStringLiteral("Please stop the current spin before entering another Spin command."));

    QTest::mouseClick(stop->Button(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->Spinning());
    EXPECT_EQ(CStopDlg::Current(), nullptr);
    EXPECT_TRUE(WaitDrawn(view)) << "the idle work ends with the spin";

    // A spin ended from the menu takes its Stop dialog with it.
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Spin"), true), 0);
    ASSERT_NE(CStopDlg::Current(), nullptr);
    view->SetSpin(false);
    QElapsedTimer t;
    t.start();
    while (CStopDlg::Current() && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(CStopDlg::Current(), nullptr);
}

} // namespace
