// The verbs that act on the wireframe view, run through the interpreter on
// the program's window (an X server): 2DMask draws a 2-D point file over
// the picture and unloads it, Porcupine sets the quills of the model's wire
// views, and Spin puts up the Stop dialog that ends the spin.
#include "app/corview_app.h"
#include "app/main_frame.h"
#include "commands/command_table.h"
#include "dialogs/command_dlgs.h"
#include "document/program_settings.h"
#include "document/vzf_doc.h"
#include "language/command_interpreter.h"
#include "views/kx_gl_draw.h"
#include "views/wire_view.h"

#include "support/gl_frame.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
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

TEST_F(ViewVerbsTest, TheBusyLoopEndsAtItsStop) {
    CWireView *view = OpenAndDraw(kCorners);
    ASSERT_NE(view, nullptr);
    // The user presses Stop at the loop's first look at its events: the
    // loop ends there, not at its ten seconds.
    bool busy = false;
    QTimer::singleShot(0, [&] {
        busy = CommandTable::Program().Busy();
        if (CStopDlg *stop = CStopDlg::Current()) QTest::mouseClick(stop->Button(), Qt::LeftButton);
    });
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("InfiniteLoop 10"), true), 0);
    EXPECT_TRUE(Message().startsWith(QStringLiteral("Stopped after "))) << Message().toStdString();
    EXPECT_TRUE(busy) << "no command starts under the loop";
    EXPECT_EQ(CStopDlg::Current(), nullptr);
    EXPECT_FALSE(CommandTable::Program().Busy());
}

// Conforming runs under the same Stop dialog: the plane M at z = 0 moved
// towards the plane T at z = 0.3; Stop at the first progress report halts
// it, and its window cannot be closed while it runs.
TEST_F(ViewVerbsTest, ConformStopsAtItsStopAndKeepsItsWindow) {
    CWireView *view = OpenAndDraw(
        "Vesmar 1.34 \nUnits: m kg\nPlaces: 4\nBeginModel;\n"
        "AbsPoint t00 1 1 / 0 0 0.3 ;\nAbsPoint t10 1 1 / 2 0 0.3 ;\nAbsPoint t01 1 1 / 0 1 0.3 ;\n"
        "AbsPoint t11 1 1 / 2 1 0.3 ;\nBSurf T 1 1 8x1 8x1 0 / 1 1 2 { t00 t10 t01 t11 } ;\n"
        "AbsPoint m00 1 1 / 0 0 0 ;\nAbsPoint m10 1 1 / 2 0 0 ;\nAbsPoint m01 1 1 / 0 1 0 ;\n"
        "AbsPoint m11 1 1 / 2 1 0 ;\nBSurf M 1 1 8x1 8x1 0 / 1 1 2 { m00 m10 m01 m11 } ;\nEndModel;\n");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("pair.txt")),
                         "plane to plane\n\nm00 3 0.1\nm10 3 0.1\nm01 3 0.1\nm11 3 0.1\n\nM T\n"));
    answer = platform::IDNO;
    bool dialog = false, closed = true;
    QString caption;
    QTimer::singleShot(0, [&] {
        CStopDlg *stop = CStopDlg::Current();
        dialog = stop && stop->isVisible();
        if (stop) caption = stop->Button()->text();
        if (QMdiSubWindow *child = frame->MdiArea()->currentSubWindow()) closed = child->close();
        if (stop) QTest::mouseClick(stop->Button(), Qt::LeftButton);
    });
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Conform pair 0 2"), true), 0);
    EXPECT_TRUE(dialog);
    EXPECT_EQ(caption, QStringLiteral("Stop"));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Message().startsWith(QStringLiteral("Conformance halted by user.\n")))
        << Message().toStdString();
    EXPECT_EQ(CStopDlg::Current(), nullptr);
    EXPECT_EQ(app->Documents().size(), 1u);
    EXPECT_FALSE(CommandTable::Program().Busy());
}

// TestEval run from the Command window (not quietly) says how many
// evaluations of what it timed; the time is whatever the clock saw.
TEST_F(ViewVerbsTest, TestEvalNamesWhatItEvaluated) {
    CWireView *view = OpenAndDraw(kCorners);
    ASSERT_NE(view, nullptr);
    struct Case {
        const char *select, *line, *text;
    } cases[] = {
        {"", "TestEval 3", "3 evaluations of entire model took:\n\n\t"},
        {"a", "TestEval", "1 evaluation of AbsPoint a took:\n\n\t"},
        {"a b", "TestEval 0", "0 evaluations of 2 objects took:\n\n\t"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        interp.ExecuteCommand(QStringLiteral("Select ") + QLatin1String(c.select), true);
        messages.clear();
        EXPECT_EQ(interp.ExecuteCommand(QLatin1String(c.line), false), 0);
        EXPECT_TRUE(Message().startsWith(QLatin1String(c.text))) << Message().toStdString();
        ASSERT_EQ(MessageTexts().size(), 1);
        EXPECT_TRUE(MessageTexts()[0].startsWith(QLatin1String(c.text))) << MessageTexts()[0].toStdString();
    }
}

// A flat plate of four nodes a side, made an LtTriMesh by the verb, and the
// drape file that lets it fall under g = 9.8 with steps of 0.01: after k
// steps every node lies 9.8e-4 k (k + 1) / 2 below where it started.
class DrapeTest : public ViewVerbsTest {
protected:
    void SetUp() override {
        ViewVerbsTest::SetUp();
        view = OpenAndDraw("Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n"
                           "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 4 0 0 ;\n"
                           "AbsPoint c 12 1 / 0 2 0 ;\nAbsPoint d 12 1 / 4 2 0 ;\n"
                           "BSurf s 1 1 4x1 4x1 0 / 1 1 2 { a b c d } ;\nEndModel;\n");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(interp.ExecuteCommand(QStringLiteral("Select s"), true), 0);
        ASSERT_EQ(interp.ExecuteCommand(QStringLiteral("MakeTriMesh 1 3 3"), true), 0);
        for (kx_OBJ o = kx_GetModelFirstObj(doc->Model()); o; o = kx_GetObjectNextObj(o))
            if (kx_GetObjectType(o) == KX_TYPE_LTTRIMESH) mesh = kx_GetObjectName(o);
        ASSERT_FALSE(mesh.empty()) << Message().toStdString();
        ASSERT_TRUE(WriteAll(Path(QStringLiteral("fall.txt")),
                             QByteArray("free fall\n\n") + mesh.c_str() + " 0 0.5\n\ng 9.8\n"));
        interp.ExecuteCommand(QStringLiteral("Select"), true);
        ASSERT_TRUE(WaitDrawn(view));
    }
    // The depth of every node below the plate, or NaN when they differ.
    double Drop() {
        kx_OBJ o = kx_GetObjectFromName(doc->Model(), mesh.c_str());
        TriMeshData *m = o && kx_ForceValidTable(o) ? kx_GetTriMeshData(o) : nullptr;
        if (!m || m->nnodes < 4) return std::nan("");
        double z0 = 0;
        kx_GetArray(&m->xyz, 1, 2, &z0);
        for (int n = 2; n <= m->nnodes; ++n) {
            double z = 0;
            kx_GetArray(&m->xyz, n, 2, &z);
            if (std::abs(z - z0) > 1e-12) return std::nan("");
        }
        return -z0;
    }
    static double Fallen(int k) { return 0.01 * 0.01 * 9.8 * k * (k + 1) / 2; }
    // The steps a "Completed." message counts.
    int Steps() {
        static const QRegularExpression done(
            QStringLiteral("^Completed\\.\n([0-9]+) time steps; elapsed time: +[0-9.]+ seconds\\.$"));
        const QRegularExpressionMatch m = done.match(Message());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // Counts the Stop dialogs shown while it lives.
    struct StopDialogsShown : QObject {
        int count = 0;
        StopDialogsShown() { qApp->installEventFilter(this); }
        ~StopDialogsShown() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject *o, QEvent *e) override {
            if (e->type() == QEvent::Show && o->objectName() == QLatin1String("StopDlg")) ++count;
            return false;
        }
    };

    CWireView *view = nullptr;
    std::string mesh;
};

TEST_F(DrapeTest, StopInItsDialogEndsTheRunAtTheStepItReached) {
    // What the run shows and holds while it runs, seen from its first
    // pumping of events, where the user presses Stop.
    struct During {
        bool dialog = false, settingsOff = false, busy = false, undoRefused = false;
        QString caption;
    } during;
    QTimer::singleShot(0, [&] {
        CStopDlg *stop = CStopDlg::Current();
        during.dialog = stop && stop->isVisible();
        if (stop) during.caption = stop->Button()->text();
        const ProgramSettings &s = app->Settings();
        during.settingsOff = s.wfRepaint == 0 && s.renderBltGranularity == 0;
        during.busy = CommandTable::Program().Busy();
        // Edit/Undo from a menu, a key or an outside program is refused.
        CommandCall undo;
        undo.doc = doc;
        during.undoRefused = !CommandTable::Program().Run(QStringLiteral("Edit/Undo"), undo) &&
                             undo.errorText.startsWith(QStringLiteral("A computation is under way"));
        if (stop) QTest::mouseClick(stop->Button(), Qt::LeftButton);
    });
    const ProgramSettings before = app->Settings();
    ASSERT_NE(before.wfRepaint, 0);
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Drape fall"), true), 0);
    EXPECT_TRUE(during.dialog);
    EXPECT_EQ(during.caption, QStringLiteral("Stop"));
    EXPECT_TRUE(during.settingsOff) << "the views copy their pictures at every step of the run";
    EXPECT_TRUE(during.busy) << "no command may start under the run";
    EXPECT_TRUE(during.undoRefused);
    // Stop was pressed at the first step's progress report: one step.
    const int steps = Steps();
    EXPECT_EQ(steps, 1) << Message().toStdString();
    EXPECT_NEAR(Drop(), Fallen(1), 1e-9);
    // Everything the run changed is back; its dialog is gone.
    EXPECT_EQ(CStopDlg::Current(), nullptr);
    EXPECT_EQ(app->Settings().wfRepaint, before.wfRepaint);
    EXPECT_EQ(app->Settings().renderBltGranularity, before.renderBltGranularity);
    EXPECT_FALSE(CommandTable::Program().Busy());
    // The drop is one step of Undo.
    doc->OnEditUndo();
    EXPECT_NEAR(Drop(), 0.0, 1e-12);
}

TEST_F(DrapeTest, WithoutStoppingTheRunHasNoDialogAndTakesItsNinetyNineSteps) {
    StopDialogsShown shown;
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Drape fall.txt 0"), true), 0);
    EXPECT_EQ(shown.count, 0);
    EXPECT_EQ(Steps(), 99) << Message().toStdString();
    EXPECT_NEAR(Drop(), Fallen(99), 1e-9);
    // Any other word allows stopping: the dialog is up, and goes at the end.
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Drape fall 5"), true), 0);
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(CStopDlg::Current(), nullptr);
    EXPECT_NEAR(Drop(), 2 * Fallen(99), 1e-9);
    // The status line counts the drape's own time: 99 steps of 0.01.
    EXPECT_EQ(frame->StatusMessage(), QStringLiteral("Time:    0.99 sec."));
    // A quoted name with blanks.
    ASSERT_TRUE(QFile::copy(Path(QStringLiteral("fall.txt")), Path(QStringLiteral("my fall.txt"))));
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Drape \"my fall\" 0"), true), 0);
    EXPECT_EQ(Steps(), 99) << Message().toStdString();
    EXPECT_NEAR(Drop(), 3 * Fallen(99), 1e-9);
}

TEST_F(DrapeTest, TheSpinsStopDialogServesTheRunAndEndsWithIt) {
    ASSERT_EQ(interp.ExecuteCommand(QStringLiteral("Spin 4"), true), 0);
    CStopDlg *spinStop = CStopDlg::Current();
    ASSERT_NE(spinStop, nullptr);
    StopDialogsShown shown;
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Drape fall 0"), true), 0);
    EXPECT_EQ(shown.count, 0) << "the dialog that was up served the run";
    EXPECT_EQ(Steps(), 99) << Message().toStdString();
    EXPECT_EQ(CStopDlg::Current(), nullptr);
    EXPECT_FALSE(view->Spinning());
}

TEST_F(DrapeTest, TheModelCannotBeClosedUnderTheRun) {
    // The user closes the model's window while the run lets events through:
    // the window stays, the run goes on to its end.
    answer = platform::IDNO;
    bool closed = true;
    QTimer::singleShot(0, [&] {
        if (QMdiSubWindow *child = frame->MdiArea()->currentSubWindow()) closed = child->close();
    });
    EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Drape fall"), true), 0);
    EXPECT_FALSE(closed);
    EXPECT_EQ(Steps(), 99) << Message().toStdString();
    EXPECT_EQ(app->Documents().size(), 1u);
    EXPECT_NEAR(Drop(), Fallen(99), 1e-9);
}

TEST_F(DrapeTest, FilesTheKernelRefusesSayWhy) {
    struct Case {
        const char *file, *text;
    } cases[] = {
        {"x\n\n\ng 9.8\n", "The drape file names no object.\n"},
        {"x\n\nNobody 0 1\n", "No such object in model.\n"},
        {"x\n\na 0 1\n", "Object is in wrong class for draping: an LtTriMesh is needed.\n"},
        {"x\n\nMESH 0 -1\n", "The mass per unit area must be positive.\n"},
    };
    for (const Case &c : cases) {
        QByteArray text(c.file);
        text.replace("MESH", mesh.c_str());
        ASSERT_TRUE(WriteAll(Path(QStringLiteral("bad.txt")), text));
        EXPECT_EQ(interp.ExecuteCommand(QStringLiteral("Drape bad"), true), 0);
        EXPECT_EQ(Message(), QString::fromLatin1(c.text)) << c.file;
        EXPECT_EQ(CStopDlg::Current(), nullptr);
        EXPECT_NEAR(Drop(), 0.0, 1e-12);
    }
}

} // namespace
