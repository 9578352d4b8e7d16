// The parameter slider panel on the example hull with a Variable for the
// half beam at the middle station: moving the slider re-evaluates the hull
// and the view redraws; typed values are checked strictly; value undo and
// redo; Locked stops the row; Cancel restores, OK writes one undo image; the
// panel scrolls through any number of rows.
#include "app/main_frame.h"
#include "commands/command_table.h"
#include "dialogs/model_file_dlg.h"
#include "dialogs/model_options_dlg.h"
#include "dialogs/slider_panel.h"
#include "dialogs/variable_dlg.h"
#include "document/vzf_doc.h"
#include "views/wire_view.h"

#include "support/fixture.h"

#include <kxkernel/curves.h>
#include <kxkernel/surfaces.h>
#include <cmath>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

// Readable QString failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char *const kShots = "/tmp/vesmar_shots";

QByteArray BoatWithBeam(int extraVariables = 0) {
    QByteArray text = ReadFileBytes(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"));
    QByteArray vars = "Variable beam / 2.375 L ( 1.5, 3.5 ) ;\nVariable ratio / 0.5 ( 0, 1 ) ;\n";
    for (int i = 0; i < extraVariables; ++i)
        vars += QByteArray("Variable v") + QByteArray::number(i) + " / 1 ( 0, 2 ) ;\n";
    text.replace("BeginModel;\n", "BeginModel;\n" + vars);
    text.replace("AbsPoint s2p2 9 1 / 8.000 2.375 1.200 ;", "AbsPoint s2p2 9 1 / 8.000 beam 1.200 ;");
    return text;
}

class SliderPanelTest : public CorviewFixture {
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
        doc = app->OpenDocumentFile(path);
        return doc;
    }
    kx_OBJ Obj(const char *name) const { return kx_GetObjectFromName(doc->Model(), name); }
    CParamDlg *OpenPanel(const std::vector<const char *> &names) {
        doc->ClearSelection();
        for (const char *n : names)
            doc->SelectObject(Obj(n), 1);
        frame->RunMenuCommand(38001);
        CParamDlg *p = CParamDlg::PanelOf(doc);
        if (p) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(p, 120000));
        }
        return p;
    }
    bool WaitDrawn(CWireView *view) {
        QElapsedTimer t;
        t.start();
        while (!(view->IsComplete() && !app->IdleActive()) && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(view->IsComplete() && !app->IdleActive())
            << "after 120 s the picture was still not complete or idle work was left";
        return view->IsComplete() && !app->IdleActive();
    }
    void Type(QLineEdit *box, const QString &text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Edit/Attributes on one Variable: the dialog's three fields take the
    // texts given (null leaves a field as it is), then OK.
    void EditVariable(const char *name, const char *value, const char *low, const char *high) {
        doc->ClearSelection();
        doc->SelectObject(Obj(name), 1);
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<CVariableDlg *>(QApplication::activeModalWidget());
            if (!dlg) {
                if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
                return;
            }
            opened = true;
            if (value) dlg->Value()->setEditText(QLatin1String(value));
            if (low) dlg->Low()->setEditText(QLatin1String(low));
            if (high) dlg->High()->setEditText(QLatin1String(high));
            QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            if (dlg->isVisible()) dlg->reject();
        });
        frame->RunMenuCommand(32774); // Edit/Attributes
        QCoreApplication::processEvents();
        EXPECT_TRUE(opened) << name;
    }
    double Real(kx_OBJ o, int n) const {
        double v = 0;
        kx_GetObjectReal(o, n, &v);
        return v;
    }
    CMainFrame *frame = nullptr;
    CVzfDoc *doc = nullptr;
};

} // namespace

TEST_F(SliderPanelTest, SliderMovesVariableTheHullDependsOnAndViewRedraws) {
    ASSERT_NE(Open(BoatWithBeam()), nullptr);
    ASSERT_NE(Obj("beam"), nullptr);
    ASSERT_TRUE(IsSliderVariable(Obj("beam")));
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    const QImage before = view->grabFramebuffer();
    // A point of the hull at its middle station, half way up.
    const double uv[2] = {0.5, 0.5};
    double hullBefore[3];
    ASSERT_EQ(kx_SurfacePt(Obj("hull"), uv, hullBefore), 1);
    double p[3];
    ASSERT_EQ(kx_EvalPoint(Obj("s2p2"), p), 1);
    EXPECT_NEAR(p[1], 2.375, 1e-9);

    CParamDlg *panel = OpenPanel({"beam"});
    ASSERT_NE(panel, nullptr);
    CParamSlider *row = panel->RowAt(0);
    // A length in a model of 3 places: three decimals.
    EXPECT_EQ(row->ValueBox()->text(), QStringLiteral("2.375"));
    // Drag the slider to position 80 of 0..100: 1.5 + 0.8 * 2 = 3.1.
    row->setFocus();
    row->setSliderDown(true);
    row->setSliderPosition(80);
    row->setSliderDown(false);
    EXPECT_EQ(row->ValueBox()->text(), QStringLiteral("3.100"));
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 3.1);
    // The hull follows: its point moved out, its area grew, the picture
    // changed once the view redrew.
    ASSERT_EQ(kx_EvalPoint(Obj("s2p2"), p), 1);
    EXPECT_NEAR(p[1], 3.1, 1e-9);
    double hullAfter[3];
    ASSERT_EQ(kx_SurfacePt(Obj("hull"), uv, hullAfter), 1);
    EXPECT_GT(std::fabs(hullAfter[1]), std::fabs(hullBefore[1]) + 0.05);
    ASSERT_TRUE(WaitDrawn(view));
    const QImage after = view->grabFramebuffer();
    EXPECT_NE(before, after);
    QDir().mkpath(QLatin1String(kShots));
    frame->grab().save(QLatin1String(kShots) + QStringLiteral("/slider_boat.png"));
    panel->grab().save(QLatin1String(kShots) + QStringLiteral("/slider_panel.png"));

    // One history entry for the drag; undo goes back, redo forward.
    EXPECT_EQ(row->History().size(), 2u);
    ASSERT_TRUE(row->UndoButton()->isEnabled());
    QTest::mouseClick(row->UndoButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.375);
    ASSERT_EQ(kx_EvalPoint(Obj("s2p2"), p), 1);
    EXPECT_NEAR(p[1], 2.375, 1e-9);
    EXPECT_FALSE(row->UndoButton()->isEnabled());
    ASSERT_TRUE(row->RedoButton()->isEnabled());
    QTest::mouseClick(row->RedoButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 3.1);
    EXPECT_FALSE(row->RedoButton()->isEnabled());

    // OK: one undo image and the history line.
    EXPECT_FALSE(doc->CanUndo());
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(CParamDlg::PanelOf(doc), nullptr);
    EXPECT_TRUE(doc->CanUndo());
    const QList<QByteArray> history = ReadFileBytes(doc->GetHistoryFileName()).trimmed().split('\n');
    // The last line, after its time of day.
    EXPECT_TRUE(history.last().trimmed().endsWith(" Edit/Model Parameters")) << history.last().toStdString();
}

TEST_F(SliderPanelTest, TypedValuesAreCheckedStrictlyAndUndoDropsRedo) {
    ASSERT_NE(Open(BoatWithBeam()), nullptr);
    CParamDlg *panel = OpenPanel({"beam", "ratio"});
    ASSERT_NE(panel, nullptr);
    // The handle's position is truncated, not rounded: 2.375 in 1.5..3.5 is
    // 43.75 of 0..100.
    EXPECT_EQ(panel->RowAt(0)->value(), 43);
    CParamSlider *row = panel->RowAt(1);
    // A dimensionless Variable shows six decimals.
    EXPECT_EQ(row->ValueBox()->text(), QStringLiteral("0.500000"));
    struct Case {
        const char *typed;
        const char *message; // null: accepted
        double value;        // the Variable's value afterwards
    } cases[] = {
        {"0.25", nullptr, 0.25},
        {"0.7", nullptr, 0.7},
        {"1.2", "Cannot set value of Variable above its upper limit.", 0.7},
        {"-0.1", "Cannot set value of Variable below its lower limit.", 0.7},
        {"0.3x", "Please enter a number.", 0.7},
        {"abc", "Please enter a number.", 0.7},
        {"0.7000001", nullptr, 0.7}, // within 1e-6: nothing happens
    };
    for (const Case &c : cases) {
        messages.clear();
        Type(row->ValueBox(), QLatin1String(c.typed));
        EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 0), c.value) << c.typed;
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u) << c.typed;
            EXPECT_EQ(messages[0].text, QLatin1String(c.message));
            // The box shows the newest history value again.
            EXPECT_EQ(row->ValueBox()->text(), QStringLiteral("0.700000"));
        } else {
            EXPECT_TRUE(messages.empty()) << c.typed;
        }
    }
    EXPECT_EQ(row->History(), (std::vector<double>{0.5, 0.25, 0.7}));
    // Undo to 0.25, then a new value drops the redo entry.
    QTest::mouseClick(row->UndoButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 0), 0.25);
    EXPECT_TRUE(row->RedoButton()->isEnabled());
    Type(row->ValueBox(), QStringLiteral("0.9"));
    EXPECT_EQ(row->History(), (std::vector<double>{0.5, 0.25, 0.9}));
    EXPECT_FALSE(row->RedoButton()->isEnabled());
    // Limits: not past the value, strictly parsed.
    messages.clear();
    Type(row->LowerBox(), QStringLiteral("0.95"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Cannot set lower limit above value of Variable."));
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 1), 0.0);
    messages.clear();
    Type(row->UpperBox(), QStringLiteral("0.5"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Cannot set upper limit below value of variable."));
    Type(row->UpperBox(), QStringLiteral("1.8"));
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 2), 1.8);

    // Cancel restores the opening values and limits of every row.
    panel->RowAt(0)->SetValue(3.0);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 3.0);
    QTest::mouseClick(panel->CancelButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.375);
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 0), 0.5);
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 2), 1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(CParamDlg::PanelOf(doc), nullptr);
}

TEST_F(SliderPanelTest, LockedStopsTheRowAndLocksTheVariable) {
    ASSERT_NE(Open(BoatWithBeam()), nullptr);
    CParamDlg *panel = OpenPanel({"beam"});
    ASSERT_NE(panel, nullptr);
    CParamSlider *row = panel->RowAt(0);
    Type(row->ValueBox(), QStringLiteral("2.5"));
    QTest::mouseClick(row->LockedBox(), Qt::LeftButton);
    EXPECT_EQ(kx_GetObjectLocked(Obj("beam")), 1);
    EXPECT_FALSE(row->isEnabled());
    EXPECT_FALSE(row->ValueBox()->isEnabled());
    EXPECT_FALSE(row->UndoButton()->isEnabled());
    // A locked slider does not move the Variable.
    QTest::keyClick(row, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.5);
    QTest::mouseClick(row->LockedBox(), Qt::LeftButton);
    EXPECT_EQ(kx_GetObjectLocked(Obj("beam")), 0);
    EXPECT_TRUE(row->isEnabled());
    EXPECT_TRUE(row->UndoButton()->isEnabled());
    EXPECT_FALSE(row->RedoButton()->isEnabled());
}

TEST_F(SliderPanelTest, ManyVariablesScrollAndDeletedOrUndoneVariablesFollow) {
    // More rows than the old id ranges held.
    ASSERT_NE(Open(BoatWithBeam(120)), nullptr);
    std::vector<QByteArray> names;
    for (int i = 0; i < 120; ++i)
        names.push_back("v" + QByteArray::number(i));
    std::vector<const char *> pointers;
    for (const QByteArray &n : names)
        pointers.push_back(n.constData());
    CParamDlg *panel = OpenPanel(pointers);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->RowCount(), 120);
    QScrollBar *bar = panel->Rows()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    CParamSlider *last = panel->RowAt(119);
    EXPECT_TRUE(last->Row()->visibleRegion().boundingRect().height() > 0);
    Type(last->ValueBox(), QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(Real(Obj("v119"), 0), 1.5);
    panel->Close();
    QCoreApplication::processEvents();

    // A second panel on two Variables: a deleted one loses its row; after
    // the model is reloaded from an undo image the rows find their
    // Variables again by name.
    panel = OpenPanel({"v0", "ratio"});
    ASSERT_NE(panel, nullptr);
    doc->ClearSelection();
    doc->SelectObject(Obj("ratio"), 1);
    frame->RunMenuCommand(32934);
    QCoreApplication::processEvents();
    ASSERT_EQ(Obj("ratio"), nullptr);
    EXPECT_EQ(panel->RowCount(), 1);
    frame->RunMenuCommand(57643); // Edit/Undo
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->RowCount(), 1);
    EXPECT_EQ(panel->RowAt(0)->Variable(), Obj("v0"));
    // Deleting the last Variable closes the panel and clears the document's
    // pointer.
    doc->ClearSelection();
    doc->SelectObject(Obj("v0"), 1);
    frame->RunMenuCommand(32934);
    QCoreApplication::processEvents();
    EXPECT_EQ(CParamDlg::PanelOf(doc), nullptr);
}

TEST_F(SliderPanelTest, ClosingTheModelClosesItsPanel) {
    ASSERT_NE(Open(BoatWithBeam()), nullptr);
    QPointer<CParamDlg> panel = OpenPanel({"beam"});
    ASSERT_TRUE(panel);
    // A second panel on the same model is refused while one is open.
    frame->RunMenuCommand(38001);
    EXPECT_EQ(CParamDlg::PanelOf(doc), panel.data());
    frame->CloseDocument(doc);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.isNull());
}

// The Variables are edited in their own dialog while the panel is open:
// the rows follow the edited objects, move them afterwards, and a Variable
// that no longer has two limits loses its row.
TEST_F(SliderPanelTest, VariablesEditedWhileThePanelIsOpenKeepTheirRows) {
    ASSERT_NE(Open(BoatWithBeam()), nullptr);
    CParamDlg *panel = OpenPanel({"beam", "ratio"});
    ASSERT_NE(panel, nullptr);
    CParamSlider *beam = panel->RowAt(0);

    EditVariable("beam", "3", nullptr, nullptr);
    ASSERT_EQ(CParamDlg::PanelOf(doc), panel);
    ASSERT_EQ(panel->RowCount(), 2);
    EXPECT_EQ(beam->Variable(), Obj("beam"));
    EXPECT_EQ(beam->ValueBox()->text(), QStringLiteral("3.000"));
    EXPECT_EQ(beam->value(), 75);
    EXPECT_EQ(beam->History(), (std::vector<double>{2.375, 3.0}));
    // The slider moves the edited object, and the hull follows it.
    beam->setFocus();
    QTest::keyClick(beam, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 3.2);
    double p[3];
    ASSERT_EQ(kx_EvalPoint(Obj("s2p2"), p), 1);
    EXPECT_NEAR(p[1], 3.2, 1e-9);
    // Its undo goes back through the dialog's value to the opening one.
    QTest::mouseClick(beam->UndoButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 3.0);
    QTest::mouseClick(beam->UndoButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.375);

    // Without its upper limit the Variable leaves the panel; the other row
    // stays and still works.
    EditVariable("ratio", nullptr, nullptr, "");
    ASSERT_EQ(CParamDlg::PanelOf(doc), panel);
    ASSERT_EQ(panel->RowCount(), 1);
    EXPECT_EQ(panel->RowAt(0), beam);
    Type(beam->ValueBox(), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.5);

    // Cancel restores the value the panel opened with, on the edited object.
    QTest::mouseClick(panel->CancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(CParamDlg::PanelOf(doc), nullptr);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.375);
}

// Values finer than the row's decimals: the box shows them rounded, and the
// row does not take its own rounding for a change made elsewhere when the
// views are told the model changed.
TEST_F(SliderPanelTest, ValuesFinerThanTheRowsDecimalsMakeNoHistoryOfTheirOwn) {
    QByteArray text = BoatWithBeam();
    text.replace("Variable beam / 2.375 L", "Variable beam / 2.3751 L");
    ASSERT_NE(Open(text), nullptr);
    CParamDlg *panel = OpenPanel({"beam", "ratio"});
    ASSERT_NE(panel, nullptr);
    CParamSlider *beam = panel->RowAt(0);
    EXPECT_EQ(beam->ValueBox()->text(), QStringLiteral("2.375"));
    // Another row moves: the views are refreshed, the beam row stays.
    Type(panel->RowAt(1)->ValueBox(), QStringLiteral("0.25"));
    EXPECT_EQ(beam->History(), (std::vector<double>{2.3751}));
    EXPECT_FALSE(beam->UndoButton()->isEnabled());
    // A typed value finer than the decimals is one entry; one undo goes back
    // to the value as the row shows it.
    Type(beam->ValueBox(), QStringLiteral("2.43217"));
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.43217);
    EXPECT_EQ(beam->History(), (std::vector<double>{2.3751, 2.43217}));
    QTest::mouseClick(beam->UndoButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.375);
    EXPECT_FALSE(beam->UndoButton()->isEnabled());
    EXPECT_TRUE(beam->RedoButton()->isEnabled());
    // Cancel restores the exact opening value.
    QTest::mouseClick(panel->CancelButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.3751);
}

// A typed box applies when the focus moves on to another control of the
// panel, not when it goes to Cancel or out of the panel; Escape is Cancel.
TEST_F(SliderPanelTest, LeavingABoxAppliesItOnlyWithinThePanel) {
    ASSERT_NE(Open(BoatWithBeam()), nullptr);
    CParamDlg *panel = OpenPanel({"beam", "ratio"});
    ASSERT_NE(panel, nullptr);
    CParamSlider *ratio = panel->RowAt(1);
    QLineEdit *box = ratio->ValueBox();
    auto typeOnly = [&](const char *text) {
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel, 120000));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QLatin1String(text));
    };
    EXPECT_FALSE(doc->IsModified());
    // Tab to the next control: applied, the model is changed.
    typeOnly("0.3");
    QTest::keyClick(box, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 0), 0.3);
    EXPECT_TRUE(doc->IsModified());
    // Out of the panel: nothing applied, no message.
    typeOnly("0.4");
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->hasFocus());
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 0), 0.3);
    // A value past the limit and then Cancel: no message, and Cancel
    // restores the opening value.
    typeOnly("12");
    messages.clear();
    QTest::mouseClick(panel->CancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(CParamDlg::PanelOf(doc), nullptr);
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 0), 0.5);

    // Escape is Cancel.
    panel = OpenPanel({"ratio"});
    ASSERT_NE(panel, nullptr);
    Type(panel->RowAt(0)->ValueBox(), QStringLiteral("0.9"));
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 0), 0.9);
    QTest::keyClick(panel->RowAt(0), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(CParamDlg::PanelOf(doc), nullptr);
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 0), 0.5);
}

// With "Update all views" cleared the views keep their picture while the
// slider moves; setting it again redraws them at once, as OK does.
TEST_F(SliderPanelTest, UpdateAllViewsClearedKeepsTheViewsUntilSetOrOk) {
    ASSERT_NE(Open(BoatWithBeam()), nullptr);
    CWireView *view = frame->ActiveWireView();
    ASSERT_NE(view, nullptr);
    CParamDlg *panel = OpenPanel({"beam"});
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(WaitDrawn(view));
    const QImage opening = view->grabFramebuffer();
    QTest::mouseClick(panel->UpdateAllBox(), Qt::LeftButton);
    EXPECT_FALSE(panel->UpdateAllViews());
    CParamSlider *row = panel->RowAt(0);
    row->setFocus();
    QTest::keyClick(row, Qt::Key_PageUp);
    QTest::keyClick(row, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    // 2.375 sits at 43 of 0..100; two pages on, 63: 1.5 + 0.63 * 2.
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.76);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->grabFramebuffer(), opening);
    QTest::mouseClick(panel->UpdateAllBox(), Qt::LeftButton);
    ASSERT_TRUE(WaitDrawn(view));
    const QImage moved = view->grabFramebuffer();
    EXPECT_NE(moved, opening);
    // Cleared again, the value moves back; OK redraws.
    QTest::mouseClick(panel->UpdateAllBox(), Qt::LeftButton);
    QTest::mouseClick(row->UndoButton(), Qt::LeftButton);
    QTest::mouseClick(row->UndoButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.375);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->grabFramebuffer(), moved);
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitDrawn(view));
    EXPECT_EQ(view->grabFramebuffer(), opening);
}

// Edit/Model File while the panel is open reads every object anew: the rows
// find their Variables by name and show what the text says; a Variable the
// text took the limits from loses its row. Edit/Undo brings back the
// values and the locked state as the rows show them.
TEST_F(SliderPanelTest, ModelFileEditAndUndoRebindTheRowsByName) {
    ASSERT_NE(Open(BoatWithBeam()), nullptr);
    CParamDlg *panel = OpenPanel({"beam", "ratio"});
    ASSERT_NE(panel, nullptr);
    CParamSlider *beam = panel->RowAt(0);
    QTest::mouseClick(beam->LockedBox(), Qt::LeftButton);
    ASSERT_EQ(kx_GetObjectLocked(Obj("beam")), 1);
    kx_OBJ oldBeam = Obj("beam");
    doc->SaveUndoImage();

    bool edited = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CModelEditDlg *>(QApplication::activeModalWidget());
        if (!dlg) {
            if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
            return;
        }
        QStringList lines = dlg->TextBox()->toPlainText().split(QLatin1Char('\n'));
        for (QString &line : lines) {
            if (line.startsWith(QStringLiteral("Variable beam "))) {
                line.replace(QStringLiteral("2.375"), QStringLiteral("2.6"));
                edited = true;
            } else if (line.startsWith(QStringLiteral("Variable ratio "))) {
                // No limits.
                line = line.left(line.indexOf(QLatin1Char('('))) + QLatin1Char(';');
            }
        }
        dlg->TextBox()->setPlainText(lines.join(QLatin1Char('\n')));
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        if (dlg->isVisible()) dlg->reject();
    });
    frame->RunMenuCommand(32975); // Edit/Model File
    QCoreApplication::processEvents();
    ASSERT_TRUE(edited);
    ASSERT_EQ(CParamDlg::PanelOf(doc), panel);
    EXPECT_FALSE(panel->Suspended());
    ASSERT_EQ(panel->RowCount(), 1);
    ASSERT_EQ(panel->RowAt(0), beam);
    EXPECT_NE(Obj("beam"), oldBeam);
    EXPECT_EQ(beam->Variable(), Obj("beam"));
    EXPECT_EQ(beam->ValueBox()->text(), QStringLiteral("2.600"));
    EXPECT_EQ(beam->value(), 55);
    // The text kept the Variable locked: the row stays stopped.
    EXPECT_TRUE(beam->LockedBox()->isChecked());
    EXPECT_FALSE(beam->ValueBox()->isEnabled());

    // Undo back to the image taken before the edit: the value comes back,
    // the row follows the new object and stays locked.
    frame->RunMenuCommand(57643); // Edit/Undo
    QCoreApplication::processEvents();
    ASSERT_EQ(CParamDlg::PanelOf(doc), panel);
    ASSERT_EQ(panel->RowCount(), 1);
    EXPECT_EQ(beam->Variable(), Obj("beam"));
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.375);
    EXPECT_EQ(beam->ValueBox()->text(), QStringLiteral("2.375"));
    EXPECT_TRUE(beam->LockedBox()->isChecked());
    // Unlocked, the row moves the object Undo made.
    QTest::mouseClick(beam->LockedBox(), Qt::LeftButton);
    EXPECT_EQ(kx_GetObjectLocked(Obj("beam")), 0);
    Type(beam->ValueBox(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 3.0);
    double p[3];
    ASSERT_EQ(kx_EvalPoint(Obj("s2p2"), p), 1);
    EXPECT_NEAR(p[1], 3.0, 1e-9);
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(CParamDlg::PanelOf(doc), nullptr);
}

// The panel as it opens: the focus on the first slider, Tab through a row
// in its order, a locked Variable's row stopped, three rows shown without a
// scroll bar and a fourth scrolled to.
TEST_F(SliderPanelTest, OpeningFocusTabOrderLockedRowsAndScrollBar) {
    ASSERT_NE(Open(BoatWithBeam(2)), nullptr);
    kx_SetObjectLocked(Obj("ratio"), 1);
    CParamDlg *panel = OpenPanel({"beam", "ratio", "v0"});
    ASSERT_NE(panel, nullptr);
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel, 120000));
    CParamSlider *beam = panel->RowAt(0);
    EXPECT_EQ(QApplication::focusWidget(), beam);
    // Value box, slider, lower, upper, undo, redo, Locked; the history
    // buttons are passed while they are disabled, and of a locked row only
    // Locked takes the focus.
    beam->ValueBox()->setFocus();
    std::vector<QWidget *> order;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(order, (std::vector<QWidget *>{beam, beam->LowerBox(), beam->UpperBox(), beam->LockedBox(),
                                             panel->RowAt(1)->LockedBox()}));
    // The locked Variable's row opens stopped, its box checked.
    CParamSlider *ratio = panel->RowAt(1);
    EXPECT_TRUE(ratio->LockedBox()->isChecked());
    EXPECT_FALSE(ratio->isEnabled());
    EXPECT_FALSE(ratio->ValueBox()->isEnabled());
    EXPECT_FALSE(ratio->LowerBox()->isEnabled());
    // Three rows all show.
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->Rows()->verticalScrollBar()->isVisible());
    QDir().mkpath(QLatin1String(kShots));
    panel->grab().save(QLatin1String(kShots) + QStringLiteral("/slider_panel_three.png"));
    panel->Close();
    QCoreApplication::processEvents();

    panel = OpenPanel({"beam", "ratio", "v0", "v1"});
    ASSERT_NE(panel, nullptr);
    QCoreApplication::processEvents();
    QScrollBar *bar = panel->Rows()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    QTest::keyClick(bar, Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_GT(panel->RowAt(3)->Row()->visibleRegion().boundingRect().height(), 0);
    panel->grab().save(QLatin1String(kShots) + QStringLiteral("/slider_panel_four.png"));
}

// The model's places changed under an open panel: a length row shows its
// numbers with the new places, a dimensionless one keeps six.
TEST_F(SliderPanelTest, ModelPlacesChangedWhileOpenReformatTheLengthRows) {
    ASSERT_NE(Open(BoatWithBeam()), nullptr);
    CParamDlg *panel = OpenPanel({"beam", "ratio"});
    ASSERT_NE(panel, nullptr);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CModelOptionsDlg *>(QApplication::activeModalWidget());
        if (!dlg) {
            if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
            return;
        }
        seen = true;
        dlg->Places()->setText(QStringLiteral("5"));
        QTest::mouseClick(dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        if (dlg->isVisible()) dlg->reject();
    });
    frame->RunMenuCommand(CommandTable::Program().Find(QStringLiteral("Settings/Model"))->id);
    QCoreApplication::processEvents();
    ASSERT_TRUE(seen);
    ASSERT_EQ(kx_GetModelPlaces(doc->Model()), 5);
    ASSERT_EQ(panel->RowCount(), 2);
    EXPECT_EQ(panel->RowAt(0)->ValueBox()->text(), QStringLiteral("2.37500"));
    EXPECT_EQ(panel->RowAt(0)->LowerBox()->text(), QStringLiteral("1.50000"));
    EXPECT_EQ(panel->RowAt(1)->ValueBox()->text(), QStringLiteral("0.500000"));
}

// The slider dragged with the mouse: every step moves the Variable to the
// value shown, the release makes one history entry; the wheel steps it too.
// Equal limits hold the slider at its left end and the value where it is.
TEST_F(SliderPanelTest, MouseDragMovesTheValueAndEqualLimitsHoldIt) {
    QByteArray text = BoatWithBeam();
    text.replace("BeginModel;\n",
                 "BeginModel;\nVariable span / 5 L ( 0, 10 ) ;\nVariable flat / 2 L ( 2, 2 ) ;\n");
    ASSERT_NE(Open(text), nullptr);
    CParamDlg *panel = OpenPanel({"span", "flat"});
    ASSERT_NE(panel, nullptr);
    QCoreApplication::processEvents();
    // The x of the handle's centre at a slider position.
    auto at = [](CParamSlider *row, int position) {
        const int handle = row->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, row);
        return QPoint(
            QStyle::sliderPositionFromValue(row->minimum(), row->maximum(), position, row->width() - handle) +
                handle / 2,
            row->height() / 2);
    };
    CParamSlider *span = panel->RowAt(0);
    ASSERT_EQ(span->value(), 50);
    QTest::mousePress(span, Qt::LeftButton, {}, at(span, 50));
    ASSERT_TRUE(span->isSliderDown());
    for (int p : {55, 60, 70}) {
        QMouseEvent move(QEvent::MouseMove, at(span, p), span->mapToGlobal(at(span, p)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(span, &move);
        // The value set is the one the box shows.
        EXPECT_EQ(span->ValueBox()->text().toDouble(), Real(Obj("span"), 0)) << p;
        EXPECT_NEAR(Real(Obj("span"), 0), span->value() / 10.0, 1e-12) << p;
    }
    EXPECT_GT(Real(Obj("span"), 0), 6.0);
    EXPECT_EQ(span->History().size(), 1u);
    // Held, the model is busy for outside callers.
    EXPECT_TRUE(doc->Dragging());
    QTest::mouseRelease(span, Qt::LeftButton, {}, at(span, 70));
    EXPECT_FALSE(span->isSliderDown());
    EXPECT_FALSE(doc->Dragging());
    const double dragged = Real(Obj("span"), 0);
    EXPECT_EQ(span->History(), (std::vector<double>{5.0, dragged}));
    QTest::mouseClick(span->UndoButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Real(Obj("span"), 0), 5.0);

    // The wheel steps the slider, and the value with it: one entry a step.
    span->setFocus();
    const QPoint centre = at(span, span->value());
    QWheelEvent wheel(centre, span->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(span, &wheel);
    QCoreApplication::processEvents();
    EXPECT_NE(span->value(), 50);
    EXPECT_NEAR(Real(Obj("span"), 0), span->value() / 10.0, 1e-12);
    EXPECT_EQ(span->ValueBox()->text().toDouble(), Real(Obj("span"), 0));
    EXPECT_EQ(span->History().size(), 2u);

    CParamSlider *flat = panel->RowAt(1);
    EXPECT_EQ(flat->value(), 0);
    flat->setFocus();
    QTest::keyClick(flat, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(Real(Obj("flat"), 0), 2.0);
    EXPECT_EQ(flat->ValueBox()->text(), QStringLiteral("2.000"));
    EXPECT_EQ(flat->History(), (std::vector<double>{2.0}));

    // The Variable deleted while its slider is held: the drag ends with the
    // row, and the model is free again.
    QTest::mousePress(span, Qt::LeftButton, {}, at(span, span->value()));
    QMouseEvent move(QEvent::MouseMove, at(span, 80), span->mapToGlobal(at(span, 80)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(span, &move);
    ASSERT_TRUE(doc->Dragging());
    doc->ClearSelection();
    doc->SelectObject(Obj("span"), 1);
    frame->RunMenuCommand(32934); // Edit/Objects/Delete Selection Set
    QCoreApplication::processEvents();
    ASSERT_EQ(Obj("span"), nullptr);
    EXPECT_EQ(panel->RowCount(), 1);
    EXPECT_FALSE(doc->Dragging());
}

// The panel's close box is Cancel; coming back to the panel from the model's
// window puts the focus back where it was.
TEST_F(SliderPanelTest, CloseBoxCancelsAndTheFocusComesBack) {
    ASSERT_NE(Open(BoatWithBeam()), nullptr);
    CParamDlg *panel = OpenPanel({"beam", "ratio"});
    ASSERT_NE(panel, nullptr);
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel, 120000));
    QLineEdit *upper = panel->RowAt(1)->UpperBox();
    Type(upper, QStringLiteral("0.8"));
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 2), 0.8);
    ASSERT_EQ(QApplication::focusWidget(), upper);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 120000));
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel, 120000));
    EXPECT_EQ(QApplication::focusWidget(), upper);

    EXPECT_TRUE(panel->close());
    QCoreApplication::processEvents();
    EXPECT_EQ(CParamDlg::PanelOf(doc), nullptr);
    EXPECT_DOUBLE_EQ(Real(Obj("ratio"), 2), 1.0);
}

// A model read from its file, in metres and in millimetres: a cubic curve
// whose second control point stands on a length Variable with limits off
// whole numbers. The slider maps the value by the closed form (truncated
// position, value rounded to the model's places), the curve follows, typed
// values are held to the limits, and undo puts the handle where the value
// maps, not where it was dragged.
TEST_F(SliderPanelTest, OwnModelInMetresAndMillimetresFollowsTheClosedForm) {
    struct Case {
        const char *units;
        int places;
        double scale; // model units a metre
    } cases[] = {{"m kg", 3, 1.0}, {"mm g", 1, 1000.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.units);
        const double lo = 0.35 * c.scale, hi = 2.87 * c.scale, v0 = 1.234 * c.scale;
        const QByteArray text =
            QByteArray("Vesmar 1.34 \nUnits: ") + c.units + "\nPlaces: " + QByteArray::number(c.places) +
            "\nBeginModel;\n" +
            QString::asprintf("Variable w / %.6f L ( %.6f, %.6f ) ;\n", v0, lo, hi).toLatin1() +
            QString::asprintf("AbsPoint p0 12 1 / 0 0 0 ;\nAbsPoint p1 12 1 / %.6f w 0 ;\n"
                              "AbsPoint p2 12 1 / %.6f %.6f 0 ;\nAbsPoint p3 12 1 / %.6f 0 0 ;\n",
                              1.0 * c.scale, 2.0 * c.scale, 0.5 * c.scale, 3.0 * c.scale)
                .toLatin1() +
            "BCurve k 10 1 8x2 / * 3\n    { p0 p1 p2 p3 } ;\nEndModel;\n";
        const QString path = Path(QStringLiteral("curve_%1.vz2").arg(c.places));
        ASSERT_TRUE(WriteAll(path, text));
        doc = app->OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(kx_GetModelPlaces(doc->Model()), c.places);
        const auto fixed = [&](double v) { return QString::asprintf("%.*f", c.places, v); };
        const auto position = [&](double v, double l, double h) { return int(std::trunc(100.0 * (v - l) / (h - l))); };
        // The curve at t = 1/2 is the Bezier mean of its control points.
        const auto curveY = [&] {
            double p[3] = {0, 0, 0};
            EXPECT_EQ(kx_CurvePt(Obj("k"), 0.5, p), 1);
            return p[1];
        };
        const auto bezierY = [&](double w) { return (3.0 * w + 3.0 * 0.5 * c.scale) / 8.0; };
        EXPECT_NEAR(curveY(), bezierY(v0), 1e-9 * c.scale);

        CParamDlg *panel = OpenPanel({"w"});
        ASSERT_NE(panel, nullptr);
        CParamSlider *row = panel->RowAt(0);
        EXPECT_EQ(row->ValueBox()->text(), fixed(v0));
        EXPECT_EQ(row->LowerBox()->text(), fixed(lo));
        EXPECT_EQ(row->UpperBox()->text(), fixed(hi));
        EXPECT_EQ(row->value(), position(v0, lo, hi)); // 35.36 -> 35

        // Dragged to 37: the value is the one shown, rounded to the places.
        row->setFocus();
        row->setSliderDown(true);
        row->setSliderPosition(37);
        row->setSliderDown(false);
        const double dragged = fixed(lo + 0.37 * (hi - lo)).toDouble(); // 1.282 m, 1282.4 mm
        EXPECT_EQ(row->ValueBox()->text(), fixed(dragged));
        EXPECT_DOUBLE_EQ(Real(Obj("w"), 0), dragged);
        EXPECT_NEAR(curveY(), bezierY(dragged), 1e-9 * c.scale);

        // Typed values: outside the limits refused with the box put back.
        const struct {
            double typed;
            const char *message;
        } typed[] = {{2.9 * c.scale, "Cannot set value of Variable above its upper limit."},
                     {0.3 * c.scale, "Cannot set value of Variable below its lower limit."},
                     {2.0 * c.scale, nullptr}};
        for (const auto &t : typed) {
            messages.clear();
            Type(row->ValueBox(), QString::number(t.typed, 'f', 4));
            if (t.message) {
                ASSERT_EQ(messages.size(), 1u) << t.typed;
                EXPECT_EQ(messages[0].text, QLatin1String(t.message));
                EXPECT_EQ(row->ValueBox()->text(), fixed(dragged));
                EXPECT_DOUBLE_EQ(Real(Obj("w"), 0), dragged);
            } else {
                EXPECT_TRUE(messages.empty());
                EXPECT_DOUBLE_EQ(Real(Obj("w"), 0), t.typed);
                EXPECT_EQ(row->value(), position(t.typed, lo, hi)); // 65
            }
        }
        EXPECT_EQ(row->History(), (std::vector<double>{v0, dragged, 2.0 * c.scale}));
        // Undo: the dragged value, its handle where the value maps (36 in
        // metres, not the 37 it was dragged to); redo: the typed one.
        QTest::mouseClick(row->UndoButton(), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(Real(Obj("w"), 0), dragged);
        EXPECT_EQ(row->value(), position(dragged, lo, hi));
        EXPECT_NEAR(curveY(), bezierY(dragged), 1e-9 * c.scale);
        QTest::mouseClick(row->RedoButton(), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(Real(Obj("w"), 0), 2.0 * c.scale);
        // A new lower limit moves the handle by the new range, without a
        // history entry.
        Type(row->LowerBox(), fixed(0.5 * c.scale));
        EXPECT_DOUBLE_EQ(Real(Obj("w"), 1), 0.5 * c.scale);
        EXPECT_EQ(row->value(), position(2.0 * c.scale, 0.5 * c.scale, hi)); // 63
        EXPECT_EQ(row->History().size(), 3u);
        // Page Up on the slider: ten steps by the new range, one history
        // entry.
        row->setFocus();
        QTest::keyClick(row, Qt::Key_PageUp);
        QCoreApplication::processEvents();
        const double paged = fixed(0.5 * c.scale + 0.73 * (hi - 0.5 * c.scale)).toDouble(); // 2.230 m
        EXPECT_EQ(row->value(), 73);
        EXPECT_EQ(row->ValueBox()->text(), fixed(paged));
        EXPECT_DOUBLE_EQ(Real(Obj("w"), 0), paged);
        EXPECT_EQ(row->History().size(), 4u);
        QTest::mouseClick(panel->CancelButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(Real(Obj("w"), 0), v0);
        EXPECT_DOUBLE_EQ(Real(Obj("w"), 1), lo);
        EXPECT_NEAR(curveY(), bezierY(v0), 1e-9 * c.scale);
    }
}

// Enter in a box the user has not typed into changes nothing, also when
// the Variable holds more decimals than the row shows: the value, a lower
// limit sitting on the value and the upper limit keep every digit, no
// message is shown and no history entry is made.
TEST_F(SliderPanelTest, EnterInAnUntouchedBoxKeepsTheFinerValues) {
    QByteArray text = BoatWithBeam();
    text.replace("Variable beam / 2.375 L ( 1.5, 3.5 )", "Variable beam / 2.3751 L ( 2.3751, 3.50004 )");
    ASSERT_NE(Open(text), nullptr);
    CParamDlg *panel = OpenPanel({"beam"});
    ASSERT_NE(panel, nullptr);
    CParamSlider *row = panel->RowAt(0);
    EXPECT_EQ(row->ValueBox()->text(), QStringLiteral("2.375"));
    EXPECT_EQ(row->LowerBox()->text(), QStringLiteral("2.375"));
    EXPECT_EQ(row->UpperBox()->text(), QStringLiteral("3.500"));
    messages.clear();
    for (QLineEdit *box : {row->ValueBox(), row->LowerBox(), row->UpperBox()}) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 2.3751);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 1), 2.3751);
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 2), 3.50004);
    EXPECT_EQ(row->History(), (std::vector<double>{2.3751}));
    EXPECT_FALSE(doc->IsModified());
    // Typed text is still applied by Enter.
    Type(row->ValueBox(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(Real(Obj("beam"), 0), 3.0);
    EXPECT_EQ(row->History(), (std::vector<double>{2.3751, 3.0}));
}
