// The main window as users meet it: a box barge opened from its offset
// file, values typed into the entry boxes and applied with Enter, sliders
// moved with the keyboard, the mode check boxes, the section list, the
// save question, the recent files, and the three hull views drawn.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

#include <platform/file_viewer_dlg.h>

#include "flotan/derived_values.h"
#include "flotan/integration.h"
#include "flotan/number_text.h"
#include "flotan/offsets.h"
#include "flotan/position.h"
#include "help_topics.h"
#include "hull_view.h"
#include "main_form.h"
#include "no_desktop.h"
#include "window_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

constexpr double kL = 20, kB = 6, kD = 4;

double Number(const QString &text) { return text.trimmed().section(' ', 0, 0).toDouble(); }

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard = std::make_unique<ModalDriver>();
        ASSERT_TRUE(dir.isValid());
        box = dir.filePath("box.ofe");
        WriteBoxOffsets(box, kL, kB, kD);
        form = std::make_unique<MainForm>();
        form->SetStartState();
        form->resize(1100, 760);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 120000))
            << "the main window was not shown on the X server within two minutes";
        // The test's X server is its own: the window gets the keyboard, and
        // is waited for here, however slowly the activation comes (one that
        // came in the middle of a test would be taken for the keyboard
        // coming back from another program).
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 120000))
            << "the main window did not get the keyboard of the test's own X server within two minutes";
    }

    void Open(const QString &path) { ASSERT_TRUE(form->OpenChosenFile(path)); }

    NumberBox *Box(Input in) { return form->Boxes[size_t(in)]; }
    NumberBox *Box2(Input in) { return form->Boxes2[size_t(in)]; }
    QSlider *Slider(Input in) { return form->Sliders[size_t(in)]; }
    QString Label(const char *name) { return form->Result(name)->text(); }

    // Moves the focus to a control as Tab does, in the active window: Qt
    // sends the boxes their focus events, as the keyboard moving there would
    // (a box that refuses its entry may keep the focus).
    void GiveFocus(QWidget *w) {
        if (!form->isActiveWindow()) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 120000))
                << "the main window did not get the keyboard back within two minutes";
        }
        if (form->focusWidget() == w) w->clearFocus();
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    // Types a text into a box entered from the keyboard and presses Enter.
    void TypeEnter(NumberBox *b, const QString &text) {
        GiveFocus(b);
        ASSERT_EQ(b->selectedText(), b->text());
        QTest::keyClicks(b, text);
        QTest::keyClick(b, Qt::Key_Return);
    }

    // The engine's own values for a position of the same hull.
    Hull Reference(float sink, float trim, float heel) {
        Hull h;
        FlotanHost quiet;
        EXPECT_TRUE(ReadOffsetFile(h, quiet, box.toStdString()));
        h.SpecWt = form->hull.SpecWt;
        h.LengthUnit = form->hull.LengthUnit;
        h.WeightUnit = form->hull.WeightUnit;
        for (int i = 0; i < 3; ++i)
            h.CG[i][0] = form->hull.CG[i][0];
        h.SinkFree = h.TrimFree = h.HeelFree = false;
        h.Sink = sink, h.Trim = trim, h.Heel = heel;
        Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
        Module1::ComputeHydrostatics(h);
        Module1::ComputeCentroids(h);
        return h;
    }

    void ExpectLabelsOf(const Hull &r) {
        auto pad = [](float v, const char *m) { return QString::fromStdString(Module1::FormatPadded(v, m)); };
        EXPECT_EQ(Label("LblVolume"), pad(r.Volume, "#######0.00") + " m^3");
        EXPECT_EQ(Label("LblZCB"), pad(r.CB[2][0], "#####0.000") + " m");
        EXPECT_EQ(Label("LblXCB"), pad(r.CB[0][0], "#####0.000") + " m");
        EXPECT_EQ(Label("LblWPArea"), pad(r.WPArea, "#######0.00") + " m^2");
        EXPECT_EQ(Label("LblGMT"), pad(r.GMT, "#######0.000") + " m");
        EXPECT_EQ(Label("LblDraft"), pad(r.Draft, "#####0.000") + " m");
    }

    void TearDown() override {
        // No message the test did not ask for.
        for (const auto &m : guard->messages)
            ADD_FAILURE() << "unexpected message: " << m.text.toStdString();
    }

    std::unique_ptr<ModalDriver> guard;
    QTemporaryDir dir;
    QString box;
    std::unique_ptr<MainForm> form;
};

TEST_F(MainWindowTest, OpeningAnOffsetFileStartsInFixedPositionAtZero) {
    Open(box);
    const Hull &h = form->hull;
    EXPECT_TRUE(h.HullOpen);
    EXPECT_EQ(h.Sink, 0.0f);
    EXPECT_FALSE(h.SinkFree);
    // The centre of gravity starts at the middle of the stations and stays
    // there while the hull displaces nothing.
    EXPECT_EQ(h.Volume, 0.0f);
    EXPECT_FLOAT_EQ(h.CG[0][0], 10.0f);
    EXPECT_EQ(Box(Input::XCG)->text().toDouble(), 10.0);
    EXPECT_TRUE(form->ChkFixedPosition->isChecked());
    EXPECT_EQ(form->IDMsg->text(), "Made by test from model box");
    EXPECT_EQ(form->SliderScale, 1000.0f); // 32767 / 20 = 1638: a power of ten below
    EXPECT_EQ(Slider(Input::XCG)->minimum(), -20000);
    EXPECT_EQ(Slider(Input::XCG)->maximum(), 0);
    EXPECT_EQ(Slider(Input::XCG)->value(), int(-h.CG[0][0] * 1000));
    EXPECT_EQ(Slider(Input::Sink)->minimum(), -4000);
    EXPECT_EQ(Slider(Input::Sink)->maximum(), 0);
    EXPECT_TRUE(form->SSTab1->isTabEnabled(TabHydrostatics));
    EXPECT_EQ(form->SectionList->topLevelItemCount(), 11);
    EXPECT_EQ(form->SectionList->topLevelItem(0)->text(0), "   1");
    EXPECT_FLOAT_EQ(h.FirstSink, 4.0f);
    EXPECT_FLOAT_EQ(h.LastSink, 0.0f);
    EXPECT_TRUE(form->BtnStarbd->isChecked() && form->BtnTop->isChecked() && form->BtnBow->isChecked());
}

// A direct open takes its units from the measurement system of the user's
// locale as the C library holds it: Great Britain is metric, the United
// States is not. (Locales built here with localedef, found through LOCPATH.)
TEST_F(MainWindowTest, ADirectOpenTakesTheUnitsOfTheLocalesMeasurementSystem) {
    QTemporaryDir locales;
    for (const char *name : {"en_GB", "en_US"}) {
        QProcess def;
        def.start("localedef", {"-i", name, "-f", "UTF-8", locales.filePath(QString(name) + ".UTF-8")});
        if (!def.waitForFinished(120000) || def.exitCode() != 0) GTEST_SKIP() << "localedef cannot build " << name;
    }
    struct Case {
        const char *lang, *length, *weight;
        float specWt;
    };
    for (const Case c : {Case{"en_GB.UTF-8", "m", "kg", 1026.5f}, Case{"en_US.UTF-8", "ft", "lb", 64.0f},
                         Case{"de_DE.UTF-8", "m", "kg", 1026.5f}}) {
        SCOPED_TRACE(c.lang);
        qputenv("LOCPATH", locales.path().toLocal8Bit());
        qunsetenv("LC_ALL");
        qunsetenv("LC_MEASUREMENT");
        qputenv("LANG", c.lang);
        form->hull.ModelUnits = 0;
        Open(box);
        qunsetenv("LOCPATH");
        qunsetenv("LANG");
        EXPECT_EQ(form->hull.LengthUnit, c.length);
        EXPECT_EQ(form->hull.WeightUnit, c.weight);
        EXPECT_EQ(form->hull.SpecWt, c.specWt);
    }
}

// Extents that are not whole numbers and do not start at 0 (a box from
// x = 1.25 to 9.75, 2.2 wide, keel 0.7 below the base line, deck at 2.3,
// written by hand): the sliders run from -ceil of the top to -floor of the
// bottom of each extent, in thousandths (32767 / 9.75 = 3360: a power of ten
// below).
TEST_F(MainWindowTest, SliderRangesRoundOutwardsFromUnevenExtents) {
    const QString path = dir.filePath("uneven.ofe");
    {
        QStringList body{"3 0"};
        for (double x : {1.25, 5.5, 9.75}) {
            body << QString("%1 4").arg(x * 100, 0, 'f', 2);
            body << "-70.00 0.00"
                 << "-70.00 110.00"
                 << "230.00 110.00"
                 << "230.00 0.00";
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QTextStream out(&f);
        out << QString("%1 Uneven box").arg(body.size() + 1, 6) << "\n";
        for (const QString &l : body)
            out << l << "\n";
    }
    Open(path);
    EXPECT_EQ(form->SliderScale, 1000.0f);
    struct Case {
        Input in;
        int min, max;
    } cases[] = {{Input::Sink, -3000, 1000},
                 {Input::ZCG, -3000, 1000},
                 {Input::YCG, -2000, 2000},
                 {Input::XCG, -10000, -1000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.in));
        EXPECT_EQ(Slider(c.in)->minimum(), c.min);
        EXPECT_EQ(Slider(c.in)->maximum(), c.max);
    }
    // A typed sink puts the slider at minus the sink in thousandths.
    TypeEnter(Box(Input::Sink), "0.35");
    EXPECT_EQ(Slider(Input::Sink)->value(), -350);
}

// A hull far wider than long: the breadth in slider positions passes the
// largest position at both ends, and the steps still span the range.
TEST_F(MainWindowTest, SliderStepsOfAHullFarWiderThanLong) {
    const QString wide = dir.filePath("wide.ofe");
    WriteBoxOffsets(wide, 0.01, 10000, 1, 3);
    Open(wide);
    EXPECT_EQ(form->SliderScale, 1e6f);
    QSlider *y = Slider(Input::YCG);
    EXPECT_EQ(y->minimum(), -2147483647);
    EXPECT_EQ(y->maximum(), 2147483647);
    EXPECT_EQ(y->pageStep(), 214748365);
    EXPECT_EQ(y->tickInterval(), 429496729);
}

// The mode check boxes have blue captions, greyed like every other control
// while they cannot be used.
TEST_F(MainWindowTest, ModeCheckBoxesShowWhenTheyAreDisabled) {
    auto bluePixels = [](QWidget *w) {
        const QImage img = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.blue() > 150 && c.red() < 100 && c.green() < 100) ++n;
            }
        return n;
    };
    for (QCheckBox *c : {form->ChkFixedPosition, form->ChkTrimFree, form->ChkHeelFree}) {
        ASSERT_FALSE(c->isEnabled()) << c->text().toStdString();
        EXPECT_EQ(bluePixels(c), 0) << c->text().toStdString();
    }
    Open(box);
    ASSERT_TRUE(form->ChkFixedPosition->isEnabled());
    EXPECT_GT(bluePixels(form->ChkFixedPosition), 20);
}

TEST_F(MainWindowTest, TypedSinkShowsTheBoxBargeValues) {
    Open(box);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    for (double T : {1.0, 2.0, 3.5}) {
        SCOPED_TRACE(T);
        // Typed on the Hydrostatics tab, which it refreshes at once.
        TypeEnter(Box2(Input::Sink), QString::number(T));
        EXPECT_FLOAT_EQ(form->hull.Sink, float(T));
        // Volume L·B·T, KB = T/2, BMt = B²/12T (with KG = 0, GMT = KB + BMt).
        EXPECT_NEAR(Number(Label("LblVolume")), kL * kB * T, 0.01);
        EXPECT_NEAR(Number(Label("LblZCB")), T / 2, 0.001);
        EXPECT_NEAR(Number(Label("LblGMT")), T / 2 + kB * kB / (12 * T), 0.002);
        EXPECT_NEAR(Number(Label("LblWPArea")), kL * kB, 0.01);
        EXPECT_NEAR(Number(Label("LblDraft")), T, 0.001);
        ExpectLabelsOf(Reference(float(T), 0, 0));
        EXPECT_EQ(Box2(Input::Sink)->text(), QString::number(T, 'f', 3));
        // The Offsets View tab shows the same sink in its box and slider.
        form->SSTab1->setCurrentIndex(TabOffsetsView);
        EXPECT_EQ(Slider(Input::Sink)->value(), -int(std::lround(T * 1000)));
        EXPECT_EQ(Box(Input::Sink)->text(), QString::number(T, 'f', 3));
        form->SSTab1->setCurrentIndex(TabHydrostatics);
    }
    // Typed on the Offsets View tab: the results follow when their tab is
    // shown.
    form->SSTab1->setCurrentIndex(TabOffsetsView);
    TypeEnter(Box(Input::Sink), "2.5");
    EXPECT_EQ(Slider(Input::Sink)->value(), -2500);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    EXPECT_EQ(Box2(Input::Sink)->text(), "2.500");
    EXPECT_NEAR(Number(Label("LblVolume")), kL * kB * 2.5, 0.01);
    ExpectLabelsOf(Reference(2.5f, 0, 0));
}

TEST_F(MainWindowTest, TypedTrimAndHeelShowTheEngineValues) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    TypeEnter(Box(Input::Trim), "1.5");
    EXPECT_FLOAT_EQ(form->hull.Trim, -1.5f); // kept with the opposite sign
    EXPECT_EQ(Box(Input::Trim)->text(), "1.500");
    EXPECT_EQ(Slider(Input::Trim)->value(), 1500);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    EXPECT_EQ(Box2(Input::Trim)->text(), "1.500");
    ExpectLabelsOf(Reference(2.0f, -1.5f, 0.0f));

    TypeEnter(Box2(Input::Heel), "5");
    EXPECT_FLOAT_EQ(form->hull.Heel, 5.0f);
    ExpectLabelsOf(Reference(2.0f, -1.5f, 5.0f));
    // Fixed position mode away from the equilibrium heel: neither
    // stability frame.
    EXPECT_FALSE(form->FrameInitial->isVisibleTo(form->FrameInitial->parentWidget()));
    EXPECT_FALSE(form->FrameHeeled->isVisibleTo(form->FrameHeeled->parentWidget()));
    form->SSTab1->setCurrentIndex(TabOffsetsView);
    EXPECT_EQ(Slider(Input::Heel)->value(), 500);
    EXPECT_EQ(Box(Input::Heel)->text(), "5.000");
}

TEST_F(MainWindowTest, KeyFilterAndFocusRules) {
    Open(box);
    NumberBox *sink = Box(Input::Sink);
    GiveFocus(sink);
    EXPECT_EQ(sink->selectedText(), sink->text()); // entered from the keyboard
    // Refused characters never reach the box; the entry they were part of
    // is refused whole when the box is left.
    QTest::keyClicks(sink, "1a,+ 2p.5");
    EXPECT_EQ(sink->text(), "12.5");
    NumberBox *heel = Box(Input::Heel);
    {
        ModalDriver driver;
        driver.ThenPress(QMessageBox::Ok);
        GiveFocus(heel);
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_TRUE(driver.messages[0].text.startsWith("The entry was refused: \"a,+ p\""));
    }
    EXPECT_FLOAT_EQ(form->hull.Sink, 0.0f);
    EXPECT_EQ(sink->text(), "0.000");
    GiveFocus(sink);
    QTest::keyClicks(sink, "12.5");
    GiveFocus(heel);
    QTest::keyClicks(heel, "p3");
    EXPECT_EQ(heel->text(), "p3");
    // Leaving the sink box after typing applied it once; the heel text
    // "p3" applies as 0.
    EXPECT_FLOAT_EQ(form->hull.Sink, 12.5f);
    QTest::keyClick(heel, Qt::Key_Return);
    EXPECT_FLOAT_EQ(form->hull.Heel, 0.0f);
    // A slider position beyond the range is held at its end while the box
    // shows the true value.
    EXPECT_EQ(Slider(Input::Sink)->value(), Slider(Input::Sink)->minimum());
    EXPECT_EQ(Box(Input::Sink)->text(), "12.500");
}

// "1e9" typed into a box is refused whole, in words, with Enter and when
// the focus leaves: it never becomes 19.
TEST_F(MainWindowTest, AnEntryWithARefusedCharacterIsRefusedWhole) {
    Open(box);
    TypeEnter(Box(Input::Sink), "1.5");
    ASSERT_FLOAT_EQ(form->hull.Sink, 1.5f);
    for (bool byEnter : {true, false}) {
        ModalDriver driver;
        driver.ThenPress(QMessageBox::Ok);
        GiveFocus(Box(Input::Sink));
        QTest::keyClicks(Box(Input::Sink), "1e9");
        EXPECT_EQ(Box(Input::Sink)->text(), "19");
        if (byEnter)
            QTest::keyClick(Box(Input::Sink), Qt::Key_Return);
        else
            GiveFocus(Box(Input::Trim));
        QApplication::processEvents();
        ASSERT_EQ(driver.messages.size(), 1u) << byEnter;
        EXPECT_EQ(driver.messages[0].text, "The entry was refused: \"e\" cannot be part of a number. Type "
                                           "only digits, \".\" and \"-\".");
        EXPECT_FLOAT_EQ(form->hull.Sink, 1.5f);
        EXPECT_EQ(Box(Input::Sink)->text(), "1.500");
    }
    // A good entry afterwards is taken as usual.
    TypeEnter(Box(Input::Sink), "2");
    EXPECT_FLOAT_EQ(form->hull.Sink, 2.0f);
}

// A refused entry ("1e9x") shows the value in force again: in the box that
// had the focus when the hull was opened (the window gives it back as it
// comes back from the Open dialog, so the entry began with the box still
// empty), and in a box where Enter has just applied another value.
TEST_F(MainWindowTest, ARefusedEntryShowsTheValueInForceAgain) {
    NumberBox *sink = Box(Input::Sink);
    Open(box);
    sink->clearFocus();
    sink->setFocus(Qt::ActiveWindowFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(sink->hasFocus());
    auto refuse = [&](NumberBox *b) {
        ModalDriver driver;
        driver.ThenPress(QMessageBox::Ok);
        QTest::keyClicks(b, "1e9x");
        QTest::keyClick(b, Qt::Key_Return);
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_TRUE(driver.messages[0].text.startsWith("The entry was refused: \"ex\""));
    };
    refuse(sink);
    EXPECT_EQ(sink->text(), "0.000");
    EXPECT_FLOAT_EQ(form->hull.Sink, 0.0f);
    // Enter applies 1.5 and the focus stays in the box.
    TypeEnter(sink, "1.5");
    ASSERT_FLOAT_EQ(form->hull.Sink, 1.5f);
    ASSERT_TRUE(sink->hasFocus());
    sink->selectAll();
    refuse(sink);
    EXPECT_EQ(sink->text(), "1.500");
    EXPECT_FLOAT_EQ(form->hull.Sink, 1.5f);
    // The twin on the Hydrostatics tab, with its own mask.
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    NumberBox *zcg = Box2(Input::ZCG);
    TypeEnter(zcg, "2.25");
    ASSERT_FLOAT_EQ(form->hull.CG[2][0], 2.25f);
    zcg->selectAll();
    refuse(zcg);
    EXPECT_EQ(zcg->text(), "2.250");
    EXPECT_FLOAT_EQ(form->hull.CG[2][0], 2.25f);
}

TEST_F(MainWindowTest, SliderKeysMoveTheBoxAndRecomputeOnRelease) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    QSlider *heel = Slider(Input::Heel);
    GiveFocus(heel);
    QTest::keyClick(heel, Qt::Key_PageUp);
    const int pos = heel->value();
    ASSERT_NE(pos, 0);
    EXPECT_FLOAT_EQ(form->hull.Heel, pos / 100.0f);
    const QString shown = QString::number(pos / 100.0, 'f', 3);
    EXPECT_EQ(Box(Input::Heel)->text(), shown);
    EXPECT_EQ(Box2(Input::Heel)->text(), shown);
    EXPECT_FLOAT_EQ(form->hull.Volume, Reference(2.0f, 0.0f, pos / 100.0f).Volume);

    QSlider *sink = Slider(Input::Sink);
    GiveFocus(sink);
    QTest::keyClick(sink, Qt::Key_Down);
    // A vertical slider has its minimum at the top: moving down increases
    // the position and so decreases the sink.
    EXPECT_FLOAT_EQ(form->hull.Sink, -sink->value() / 1000.0f);
    EXPECT_EQ(Box(Input::Sink)->text(), QString::number(form->hull.Sink, 'f', 3));
}

TEST_F(MainWindowTest, ModesEnableTheirControls) {
    Open(box);
    auto enabled = [&](Input in) { return Box(in)->isEnabled(); };
    // Fixed position: sink, trim, heel and ZCG are entered.
    EXPECT_TRUE(enabled(Input::Sink) && enabled(Input::Trim) && enabled(Input::Heel) && enabled(Input::ZCG));
    EXPECT_FALSE(enabled(Input::Displ) || enabled(Input::XCG) || enabled(Input::YCG));
    EXPECT_FALSE(form->ChkTrimFree->isEnabled());
    EXPECT_FALSE(form->MnuEditAddWt->isEnabled());

    form->ChkFixedPosition->click(); // free floating
    EXPECT_TRUE(form->hull.SinkFree);
    EXPECT_FALSE(enabled(Input::Sink));
    EXPECT_FALSE(Slider(Input::Sink)->isEnabled());
    EXPECT_TRUE(enabled(Input::Displ) && enabled(Input::Trim) && enabled(Input::Heel));
    EXPECT_TRUE(form->ChkTrimFree->isEnabled() && form->ChkHeelFree->isEnabled());
    EXPECT_TRUE(form->MnuEditAddWt->isEnabled());

    form->ChkTrimFree->click();
    EXPECT_TRUE(form->hull.TrimFree);
    EXPECT_FALSE(enabled(Input::Trim));
    EXPECT_TRUE(enabled(Input::XCG) && Slider(Input::XCG)->isEnabled());
    form->ChkHeelFree->click();
    EXPECT_FALSE(enabled(Input::Heel));
    EXPECT_TRUE(enabled(Input::YCG));

    form->SSTab1->setCurrentIndex(TabHydrostatics);
    EXPECT_TRUE(Box2(Input::Displ)->isEnabled() && Box2(Input::XCG)->isEnabled() &&
                Box2(Input::ZCG)->isEnabled());
    EXPECT_FALSE(Box2(Input::Sink)->isEnabled() || Box2(Input::Trim)->isEnabled());
    form->SSTab1->setCurrentIndex(TabSectionData);
    EXPECT_FALSE(Box2(Input::Displ)->isEnabled() || form->MnuEditAddWt->isEnabled());
    EXPECT_TRUE(form->CmdCopy->isEnabled());
    form->SSTab1->setCurrentIndex(TabOffsetsView);

    form->ChkFixedPosition->click(); // back to fixed position
    EXPECT_FALSE(form->ChkTrimFree->isChecked() || form->ChkHeelFree->isChecked());
    EXPECT_FALSE(form->ChkTrimFree->isEnabled());
    EXPECT_FALSE(form->hull.SinkFree || form->hull.TrimFree || form->hull.HeelFree);
    EXPECT_TRUE(enabled(Input::Sink) && enabled(Input::Heel));
}

TEST_F(MainWindowTest, TypedDisplacementFloatsTheBargeAtItsDraft) {
    Open(box);
    TypeEnter(Box(Input::Sink), "1"); // the solver starts from a floating position
    form->ChkFixedPosition->click();
    const double T = 1.75;
    TypeEnter(Box(Input::Displ), QString::number(kL * kB * T * form->hull.SpecWt, 'f', 2));
    EXPECT_NEAR(form->hull.Sink, T, 1e-3);
    EXPECT_NEAR(Box(Input::Sink)->text().toDouble(), T, 1e-3);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    EXPECT_NEAR(Number(Label("LblVolume")), kL * kB * T, 0.05);
    // At the equilibrium heel the initial stability is shown.
    EXPECT_TRUE(form->FrameInitial->isVisibleTo(form->FrameInitial->parentWidget()));
}

// A tender barge (floating 2 deep with its centre of gravity 2.7 up: GM
// = 1 + 1.5 - 2.7 < 0) given a weight a millimetre to one side with the heel
// free lolls to that side: the wall-sided balance
// tan p (GM + BM tan^2 p / 2) = YCG near tan^2 p = -2 GM / BM, 27.3 degrees
// with the high side (+y) up, so the heel shown is negative.
TEST_F(MainWindowTest, TenderBargeWithHeelFreeLollsToTheSideOfItsWeight) {
    Open(box);
    TypeEnter(Box(Input::ZCG), "2.7");
    TypeEnter(Box(Input::Sink), "2");
    form->ChkFixedPosition->click();
    form->ChkTrimFree->click();
    form->ChkHeelFree->click();
    const double T = 2, KG = 2.7, yg = 0.001;
    TypeEnter(Box(Input::Displ), QString::number(kL * kB * T * form->hull.SpecWt, 'f', 2));
    TypeEnter(Box(Input::YCG), QString::number(yg));
    const double BM = kB * kB / (12 * T), GM = T / 2 + BM - KG;
    double u = std::sqrt(-2 * GM / BM);
    for (int i = 0; i < 50; ++i)
        u -= (u * (GM + BM * u * u / 2) - yg) / (GM + 1.5 * BM * u * u);
    const double heel = -std::atan(u) * 180 / M_PI;
    EXPECT_NEAR(form->hull.Heel, heel, 0.01);
    EXPECT_NEAR(Box(Input::Heel)->text().toDouble(), heel, 0.01);
}

// Floating free in sink and trim with the heel held at 10 degrees, away
// from the equilibrium heel: the "Heeled Stability" frame shows the
// righting arm of the wall-sided box at its draft T,
// sin phi (KB + BM - KG + BM tan^2 phi / 2), and the moment, weight times
// arm.
TEST_F(MainWindowTest, AHeldHeelWhileFloatingFreeShowsTheHeeledStability) {
    Open(box);
    TypeEnter(Box(Input::ZCG), "1");
    TypeEnter(Box(Input::Sink), "1.5");
    form->ChkFixedPosition->click();
    form->ChkTrimFree->click();
    ASSERT_TRUE(form->hull.SinkFree && form->hull.TrimFree && !form->hull.HeelFree);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    TypeEnter(Box2(Input::Heel), "10");
    const Hull &h = form->hull;
    ASSERT_EQ(h.Heel, 10.0f);
    EXPECT_TRUE(form->FrameHeeled->isVisibleTo(form->FrameHeeled->parentWidget()));
    EXPECT_FALSE(form->FrameInitial->isVisibleTo(form->FrameInitial->parentWidget()));
    const double T = 1.5, KB = T / 2, BM = kB * kB / (12 * T), KG = 1, p = 10 * M_PI / 180;
    const double arm = std::sin(p) * (KB + BM - KG + BM * std::tan(p) * std::tan(p) / 2);
    EXPECT_NEAR(std::fabs(Number(Label("LblRAT"))), arm, 2e-3);
    const double weight = kL * kB * T * h.SpecWt;
    EXPECT_NEAR(std::fabs(Number(Label("LblRMT"))), weight * arm, weight * 2e-3);
    EXPECT_TRUE(Label("LblRMT").endsWith(QString(" %1-%2").arg(h.WeightUnit.c_str(), h.LengthUnit.c_str())));
}

TEST_F(MainWindowTest, SectionListSortsByNumberAndKeepsRowsByStation) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    QTreeWidget *list = form->SectionList;
    form->SSTab1->setCurrentIndex(TabSectionData);
    // A click on a column header, as the mouse gives it.
    auto click = [list](int column) {
        QHeaderView *head = list->header();
        const QPoint at(head->sectionViewportPosition(column) + head->sectionSize(column) / 2,
                        head->height() / 2);
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
    };
    click(1); // X-Position ascending
    EXPECT_EQ(list->topLevelItem(0)->text(0), "   1");
    click(1); // descending
    EXPECT_EQ(list->topLevelItem(0)->text(0), "  11");
    EXPECT_EQ(list->topLevelItem(0)->text(1).trimmed(), "20.000");
    click(0); // by section number, ascending
    EXPECT_EQ(list->topLevelItem(1)->text(0), "   2");
    click(0); // descending: 11 before 9 as numbers
    EXPECT_EQ(list->topLevelItem(0)->text(0), "  11");
    EXPECT_EQ(list->topLevelItem(2)->text(0), "   9");
    // A recompute after sorting writes each station's values into its own
    // row.
    form->SSTab1->setCurrentIndex(TabOffsetsView);
    TypeEnter(Box(Input::Sink), "3");
    form->SSTab1->setCurrentIndex(TabSectionData);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem *it = list->topLevelItem(r);
        const int station = it->text(0).trimmed().toInt();
        EXPECT_NEAR(it->text(1).toDouble(), kL * (station - 1) / 10, 1e-3);
        EXPECT_NEAR(it->text(3).toDouble(), kB * 3.0, 1e-3); // section area at draft 3
        EXPECT_EQ(it->text(3).size(), 10);
    }
    form->CopyTable();
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 12);
    // The headings are the plain column names; the units stand beside
    // the list.
    EXPECT_EQ(lines[0], "Section\tX-Position\tDelta-X\tArea\tY-Center\tZ-Center\tGirth\tWidth");
    EXPECT_EQ(Label("LblSectionUnits"), "Lengths in m, areas in m^2");
    EXPECT_EQ(lines[1].split('\t').size(), 8);
    EXPECT_FALSE(lines[11].isEmpty());
}

// At its first start the window is wide enough for the section list:
// every column, the last (Width) too, shows whole without scrolling.
TEST_F(MainWindowTest, TheStartSizeShowsTheWholeSectionList) {
    MainForm fresh;
    fresh.SetStartState();
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh, 120000));
    ASSERT_TRUE(fresh.OpenChosenFile(box));
    fresh.SSTab1->setCurrentIndex(TabSectionData);
    QApplication::processEvents();
    QTreeWidget *list = fresh.SectionList;
    QHeaderView *head = list->header();
    const int last = head->sectionViewportPosition(7) + head->sectionSize(7);
    EXPECT_LE(last, list->viewport()->width());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    auto *page = fresh.findChild<QScrollArea *>("SectionDataPageScroll");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->horizontalScrollBar()->isVisible()) << fresh.width();
    // Each column is wide enough for its caption and its values.
    const QFontMetrics fm(list->font());
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        EXPECT_GE(head->sectionSize(c), fm.horizontalAdvance(list->topLevelItem(10)->text(c)));
        EXPECT_GE(head->sectionSize(c), fm.horizontalAdvance(list->headerItem()->text(c)));
    }
}

// At its start size the Hydrostatics tab shows whole, without scrolling:
// every frame and every value inside the page, each text within its
// label, for the box barge in metres and the same barge in millimetres
// and grams, whose numbers are the longest.
TEST_F(MainWindowTest, TheStartSizeShowsTheWholeHydrostaticsTab) {
    struct Case {
        const char *name;
        double k;
        const char *length, *weight, *specWt;
    } cases[] = {{"m", 1, "m", "MT", "1.0265"}, {"mm", 1000, "mm", "g", "0.0010265"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString offsets = dir.filePath(QString("barge_%1.ofe").arg(c.name));
        WriteBoxOffsets(offsets, kL * c.k, kB * c.k, kD * c.k);
        const QString fls = dir.filePath(QString("barge_%1.fls").arg(c.name));
        {
            QFile f(fls);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QString s = QString("OffsetFile=%1\r\nLengthUnit=%2\r\nWeightUnit=%3\r\nSpecWt=%4\r\n"
                                "SinkFree=FALSE\r\nTrimFree=FALSE\r\nHeelFree=FALSE\r\n")
                            .arg(offsets, c.length, c.weight, c.specWt);
            const char *names[] = {"Bow deck edge", "Stern deck edge", "Midship deck", "Keel forward",
                                   "Keel aft", "Bilge"};
            for (int i = 0; i < 6; ++i)
                s += QString("CritPt%1Name=%2\r\nCritPt%1XPos=%3\r\nCritPt%1YPos=%4\r\nCritPt%1ZPos=%5\r\n")
                         .arg(i + 1)
                         .arg(names[i])
                         .arg(kL * c.k * (i % 3) / 2)
                         .arg(kB * c.k / 2)
                         .arg(i < 3 ? kD * c.k : 0.0);
            f.write(s.toUtf8());
        }
        MainForm fresh;
        fresh.SetStartState();
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh, 120000));
        ASSERT_TRUE(fresh.OpenChosenFile(fls));
        ASSERT_EQ(fresh.hull.LengthUnit, c.length);
        fresh.SSTab1->setCurrentIndex(TabHydrostatics);
        fresh.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh, 120000));
        NumberBox *sink = fresh.Boxes2[size_t(Input::Sink)];
        sink->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QTest::keyClicks(sink, QString::number(1.5 * c.k));
        QTest::keyClick(sink, Qt::Key_Return);
        // The labels' new widths go from layout to layout, a round each.
        for (int round = 0; round < 4; ++round)
            QApplication::processEvents();
        ASSERT_FLOAT_EQ(fresh.hull.Sink, float(1.5 * c.k));
        fresh.grab().save(QString("/tmp/fmain_hydrostatics_%1.png").arg(c.name));

        auto *area = fresh.findChild<QScrollArea *>("HydrostaticsPageScroll");
        ASSERT_NE(area, nullptr);
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << fresh.width() << " x " << fresh.height();
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << fresh.width() << " x " << fresh.height();
        QWidget *page = area->widget();
        const QRect shown = area->viewport()->rect();
        auto inside = [&](QWidget *w) {
            return QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        };
        int frames = 0, values = 0;
        for (QGroupBox *g : page->findChildren<QGroupBox *>()) {
            if (!g->isVisible()) continue;
            ++frames;
            EXPECT_TRUE(shown.contains(inside(g))) << g->objectName().toStdString();
        }
        EXPECT_EQ(frames, 10); // one of the two stability frames
        for (QLabel *l : page->findChildren<QLabel *>()) {
            if (!l->isVisible() || l->text().isEmpty()) continue;
            SCOPED_TRACE(l->objectName().toStdString() + " \"" + l->text().toStdString() + "\"");
            ++values;
            EXPECT_TRUE(shown.contains(inside(l)));
            for (const QString &line : l->text().split('\n'))
                EXPECT_LE(l->fontMetrics().horizontalAdvance(line), l->contentsRect().width());
        }
        EXPECT_GT(values, 40);
        // The biggest numbers stand whole.
        EXPECT_EQ(fresh.Result("LblVolume")->text().trimmed(),
                  QString::number(kL * kB * 1.5 * c.k * c.k * c.k, 'f', 2) + " " + c.length + "^3");
        for (QLineEdit *e : page->findChildren<QLineEdit *>()) {
            if (!e->isVisible()) continue;
            EXPECT_TRUE(shown.contains(inside(e))) << e->objectName().toStdString();
        }
        // In a window made smaller the page scrolls; no value is clipped.
        fresh.resize(fresh.minimumSize());
        for (int round = 0; round < 4; ++round)
            QApplication::processEvents();
        for (QLabel *l : page->findChildren<QLabel *>()) {
            if (!l->isVisible() || l->wordWrap()) continue;
            for (const QString &line : l->text().split('\n'))
                EXPECT_LE(l->fontMetrics().horizontalAdvance(line), l->contentsRect().width())
                    << "at " << fresh.width() << " x " << fresh.height() << ": " << line.toStdString();
        }
    }
}

// Print follows the tab shown; the Tools entries, enabled as the menu
// opens, follow the heel in the box shown against the last equilibrium
// heel and the fixed-position mode.
TEST_F(MainWindowTest, PrintFollowsTheTabAndToolsTheHeelAndTheMode) {
    struct Entries {
        bool zcg, freeboards, drafts;
        bool operator==(const Entries &) const = default;
    };
    auto openTools = [&] {
        form->MnuTools->popup(form->mapToGlobal(QPoint(40, 40)));
        QApplication::processEvents();
        form->MnuTools->hide();
        return Entries{form->MnuToolsZCGfromRMPD->isEnabled(), form->MnuToolsFreeboards->isEnabled(),
                       form->MnuToolsDrafts->isEnabled()};
    };
    auto print = [&] {
        const bool menu = form->MnuFilePrint->isEnabled();
        EXPECT_EQ(form->ToolbarButtons["Print"]->isEnabled(), menu);
        return menu;
    };
    EXPECT_EQ(openTools(), (Entries{false, false, false})); // no hull yet
    Open(box);
    EXPECT_FALSE(print());
    EXPECT_EQ(openTools(), (Entries{true, true, true}));
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    EXPECT_TRUE(print());
    form->SSTab1->setCurrentIndex(TabSectionData);
    EXPECT_TRUE(print());
    EXPECT_EQ(openTools(), (Entries{true, true, true}));
    form->SSTab1->setCurrentIndex(TabOffsetsView);
    EXPECT_FALSE(print());

    // A heel away from the equilibrium heel disables all three, also when
    // it differs only in the third decimal; back at it they come back.
    TypeEnter(Box(Input::Heel), "5");
    EXPECT_EQ(openTools(), (Entries{false, false, false}));
    TypeEnter(Box(Input::Heel), "0.001");
    EXPECT_EQ(openTools(), (Entries{false, false, false}));
    TypeEnter(Box(Input::Heel), "0.0004");
    EXPECT_EQ(openTools(), (Entries{true, true, true}));
    // Floating freely: only ZCG from RMPD.
    form->ChkFixedPosition->click();
    EXPECT_EQ(openTools(), (Entries{true, false, false}));
    form->ChkFixedPosition->click();
    // The Hydrostatics tab reads its own heel box; the section data the heel.
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    TypeEnter(Box2(Input::Heel), "2");
    EXPECT_EQ(openTools(), (Entries{false, false, false}));
    form->SSTab1->setCurrentIndex(TabSectionData);
    EXPECT_EQ(openTools(), (Entries{false, false, false}));
}

// The kind of a chosen file is read from the last three letters of its
// name in any case: an offset file whatever the case of "ofe", anything
// else a settings file. Save Settings leaves the recent files alone.
TEST_F(MainWindowTest, FileKindFromTheLastThreeLettersAndSaveKeepsTheRecentFiles) {
    for (const char *name : {"HULL.OFE", "hull.Ofe"}) {
        const QString copy = dir.filePath(name);
        ASSERT_TRUE(QFile::copy(box, copy));
        Open(copy);
        EXPECT_EQ(form->hull.OffsetFileTitle, name);
        EXPECT_EQ(form->hull.OffsetFilePath, copy.toStdString());
        EXPECT_TRUE(form->hull.SettingsFileTitle.empty());
        EXPECT_EQ(form->DefaultPath, dir.path());
    }
    TypeEnter(Box(Input::Sink), "1.25");
    const QString fls = dir.filePath("hull.fls"), txt = dir.filePath("settings.txt");
    {
        ModalDriver driver;
        driver.Then([&](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->selectedFiles().value(0), fls);
            static_cast<QDialog *>(dlg)->accept();
        });
        ASSERT_TRUE(form->SaveSettings());
    }
    ASSERT_EQ(form->hull.SettingsFilePath, fls.toStdString());
    EXPECT_EQ(form->MnuRecentFile[1]->text(), fls);
    ASSERT_TRUE(QFile::copy(fls, txt));
    TypeEnter(Box(Input::Sink), "0.5");
    Open(txt); // read as a settings file
    EXPECT_FLOAT_EQ(form->hull.Sink, 1.25f);
    EXPECT_EQ(form->hull.SettingsFileTitle, "settings.txt");

    // Save Settings writes the file in use without a dialog and leaves the
    // recent files as they are.
    const QString other = dir.filePath("other.ofe");
    form->AddRecentFile(other);
    TypeEnter(Box(Input::Sink), "2.5");
    ASSERT_TRUE(form->SaveSettings());
    EXPECT_EQ(form->MnuRecentFile[1]->text(), other);
    EXPECT_EQ(form->MnuRecentFile[2]->text(), txt); // added by the open
    TypeEnter(Box(Input::Sink), "0.5");
    Open(txt);
    EXPECT_FLOAT_EQ(form->hull.Sink, 2.5f);
}

// The file dialogs start where the files in use are: Open in the folder
// of the settings file when one is in use, else of the offset file; Save
// As proposes the settings file in use, in its folder.
TEST_F(MainWindowTest, FileDialogsStartBesideTheFilesInUse) {
    auto shownBy = [&](auto command) {
        QString folder, name;
        ModalDriver driver;
        driver.Then([&](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            folder = QFileInfo(dlg->directory().absolutePath()).canonicalFilePath();
            name = QFileInfo(dlg->selectedFiles().value(0)).fileName();
            static_cast<QDialog *>(dlg)->reject();
        });
        command();
        return std::pair{folder, name};
    };
    const QString here = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(dir.path()).mkdir("sets"));
    const QString sets = QFileInfo(dir.filePath("sets")).canonicalFilePath();
    Open(box);
    EXPECT_EQ(shownBy([&] { form->FileOpen(); }).first, here);
    {
        ModalDriver driver;
        driver.Then([&](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            // Typed into the dialog's name box, as a user does.
            dlg->setDirectory(sets);
            auto *edit = dlg->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            edit->setText("trial.fls");
            static_cast<QDialog *>(dlg)->accept();
        });
        ASSERT_TRUE(form->SaveSettingsAs());
    }
    EXPECT_EQ(QString::fromStdString(form->hull.SettingsFileTitle), "trial.fls");
    EXPECT_EQ(form->DefaultPath, sets);
    EXPECT_EQ(shownBy([&] { form->FileOpen(); }).first, sets);
    const auto [folder, name] = shownBy([&] { form->SaveSettingsAs(); });
    EXPECT_EQ(folder, sets);
    EXPECT_EQ(name, "trial.fls");
}

// The view buttons before a hull is open change no view side; a button
// already down changes nothing.
TEST_F(MainWindowTest, ViewButtonsActOnlyOnAnOpenHull) {
    form->BtnPort->click();
    form->BtnBottom->click();
    form->BtnStern->click();
    EXPECT_FALSE(form->ViewFromPort || form->ViewFromBottom || form->ViewFromStern);
    Open(box);
    form->BtnPort->click();
    EXPECT_TRUE(form->ViewFromPort);
    form->BtnPort->click();
    EXPECT_TRUE(form->BtnPort->isChecked());
    EXPECT_TRUE(form->ViewFromPort);
    form->BtnStarbd->click();
    EXPECT_FALSE(form->ViewFromPort);
    form->BtnBottom->click();
    form->BtnStern->click();
    EXPECT_TRUE(form->ViewFromBottom && form->ViewFromStern);
    form->BtnTop->click();
    form->BtnBow->click();
    EXPECT_FALSE(form->ViewFromBottom || form->ViewFromStern);
}

TEST_F(MainWindowTest, RefusedSettingsFileLeavesTheHullAsItWas) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    const QString empty = dir.filePath("empty.ofe");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("     2 Nothing\n0 0\n");
    }
    const QString fls = dir.filePath("other.fls");
    {
        QFile f(fls);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("IDMessage=Other\r\nOffsetFile=" + empty + "\r\nSink=3.5\r\nXCG=1\r\nLengthUnit=ft\r\n")
                    .toUtf8());
    }
    ModalDriver driver;
    driver.ThenPress(QMessageBox::Ok);
    EXPECT_FALSE(form->OpenChosenFile(fls));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, "Offset file contains no stations. File will not be opened.");
    EXPECT_FLOAT_EQ(form->hull.Sink, 2.0f);
    EXPECT_FLOAT_EQ(form->hull.CG[0][0], 10.0f);
    EXPECT_EQ(form->hull.LengthUnit, "m");
    EXPECT_EQ(form->hull.StationCount, 11);
    EXPECT_EQ(form->IDMsg->text(), "Made by test from model box");
    EXPECT_TRUE(form->hull.SettingsFilePath.empty());
}

TEST_F(MainWindowTest, SaveSettingsAndOpenThemAgain) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2.25");
    const QString fls = dir.filePath("box.fls");
    ModalDriver driver;
    driver.Then([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->selectedFiles().value(0), fls); // the offset file's name with "fls"
        static_cast<QDialog *>(dlg)->accept();
    });
    EXPECT_TRUE(form->SaveSettings());
    EXPECT_EQ(form->hull.SettingsFilePath, fls.toStdString());
    EXPECT_EQ(form->MnuRecentFile[1]->text(), fls);

    TypeEnter(Box(Input::Sink), "1");
    form->ClearModelData();
    ASSERT_TRUE(form->OpenInputFile(fls, 1));
    EXPECT_FLOAT_EQ(form->hull.Sink, 2.25f);
    EXPECT_NEAR(Number(Label("LblVolume")), kL * kB * 2.25, 0.01);
    EXPECT_NEAR(Box(Input::Sink)->text().toDouble(), 2.25, 1e-6) << "the box shows the sinkage read";

    // Save As over the existing file: accepting the dialog asks whether to
    // replace it from inside the accept; the question is answered and the
    // new sinkage written.
    TypeEnter(Box(Input::Sink), "1.5");
    ModalDriver again;
    again.Then([](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        static_cast<QDialog *>(dlg)->accept();
    });
    again.ThenPress(QMessageBox::Yes);
    EXPECT_TRUE(form->SaveSettingsAs());
    ASSERT_EQ(again.messages.size(), 1u);
    EXPECT_TRUE(again.messages[0].text.contains("already exists")) << again.messages[0].text.toStdString();
    form->ClearModelData();
    ASSERT_TRUE(form->OpenInputFile(fls, 1));
    EXPECT_FLOAT_EQ(form->hull.Sink, 1.5f);
}

// A settings file written by hand, opened as the first thing in a newly
// started window: keys in an order of their own, a line without "=", a key
// the program does not know, a sinkage given twice (the later one counts),
// a trailing remark after a number and the trim in the user's sense. The
// position and centre-of-gravity boxes show what the file holds. The file
// names no TrimFree, so the window's own free trim stays and the open tries
// an equilibrium with no displacement given: that is refused, and the hull
// stays where the file put it (it went to the zeros of the empty window).
TEST_F(MainWindowTest, HandWrittenSettingsFileFillsTheBoxesOfAFreshWindow) {
    const QString fls = dir.filePath("hand.fls");
    {
        QFile f(fls);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("ZCG=2.75 m\r\nremark without an equals sign\r\nSink=3\r\nColour=blue\r\nXCG=8.5\r\n"
                 "OffsetFile=" + box + "\r\nSink=1.25\r\nTrim=0\r\nSinkFree=true\r\nIDMessage=By hand\r\n")
                    .toUtf8());
    }
    ModalDriver driver;
    driver.ThenPress(QMessageBox::Ok);
    ASSERT_TRUE(form->OpenChosenFile(fls));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, "The displacement 0 MT cannot float a hull: a floating hull weighs more "
                                       "than nothing. Please enter a displacement greater than 0.");
    EXPECT_FLOAT_EQ(form->hull.Sink, 1.25f);
    // In fixed position mode the longitudinal centre of gravity follows the
    // buoyancy: the box's, at its middle.
    EXPECT_FLOAT_EQ(form->hull.CG[0][0], kL / 2);
    EXPECT_FLOAT_EQ(form->hull.CG[2][0], 2.75f);
    EXPECT_FALSE(form->hull.SinkFree) << "only \"TRUE\" sets a flag";
    EXPECT_EQ(Box(Input::Sink)->text(), "1.250");
    EXPECT_EQ(Box(Input::XCG)->text(), "10.000");
    EXPECT_EQ(Box(Input::ZCG)->text(), "2.750");
    EXPECT_EQ(Box(Input::Trim)->text(), "0.000");
    EXPECT_EQ(form->IDMsg->text(), "By hand");
    EXPECT_NEAR(Number(Label("LblVolume")), kL * kB * 1.25, 0.01);
    QApplication::processEvents();
    EXPECT_EQ(Box(Input::Sink)->text(), "1.250") << "after the window's pending events";
    EXPECT_EQ(Box(Input::XCG)->text(), "10.000");
    EXPECT_EQ(Box(Input::ZCG)->text(), "2.750");
}

// A settings file with a scale factor: the offsets are scaled as they are
// read (the box of 20 x 6 x 4 becomes 10 x 3 x 2), the sink range spans
// the scaled hull, and a heel from the file disables ZCG from RMPD.
TEST_F(MainWindowTest, ScaledSettingsFileScalesTheHullItOpens) {
    for (const char *heel : {"0", "5"}) {
        const QString fls = dir.filePath(QString("scaled%1.fls").arg(heel));
        {
            QFile f(fls);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(("OffsetFile=" + box + "\r\nScaleFactor=0.5\r\nLengthUnit=m\r\nWeightUnit=MT\r\nSpecWt=1.0265\r\n"
                     "BowAtLowerX=TRUE\r\nSink=1\r\nTrim=0\r\nHeel=" + QString(heel) + "\r\nXCG=5\r\nYCG=0\r\nZCG=1\r\n"
                     "SinkFree=FALSE\r\nTrimFree=FALSE\r\nHeelFree=FALSE\r\n").toUtf8());
        }
        ASSERT_TRUE(form->OpenChosenFile(fls));
        const Hull &h = form->hull;
        EXPECT_FLOAT_EQ(h.StationX[h.StationCount], 10.0f);
        EXPECT_FLOAT_EQ(h.FirstSink, 2.0f);
        EXPECT_FLOAT_EQ(h.LastSink, 0.0f);
        EXPECT_FLOAT_EQ(h.SinkIncrement, 0.2f);
        EXPECT_FLOAT_EQ(h.LastHeel, 180.0f);
        EXPECT_EQ(form->MnuToolsZCGfromRMPD->isEnabled(), QString(heel) == "0");
        if (QString(heel) == "0") EXPECT_NEAR(Number(Label("LblVolume")), 10 * 3 * 1.0, 0.01);
        EXPECT_EQ(Box(Input::Sink)->text(), "1.000");
        EXPECT_EQ(Box(Input::Heel)->text(), QString(heel) + ".000");
        EXPECT_EQ(Box(Input::ZCG)->text(), "1.000");
        EXPECT_TRUE(form->ChkFixedPosition->isChecked());
        EXPECT_FALSE(form->ChkTrimFree->isEnabled());
        form->ClearModelData();
    }
}

// The heel slider in hundredths of a degree: a drag by the mouse stores
// the thumb's position / 100, and a heel typed afterwards is kept and saved
// as typed (after a free-heel solve that left a bisection step behind).
TEST_F(MainWindowTest, HeelFromSliderDragAndTypedHeelAreStoredAsGiven) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    QSlider *heel = Slider(Input::Heel);
    const QPoint c = heel->rect().center();
    QTest::mousePress(heel, Qt::LeftButton, {}, c);
    QTest::mouseMove(heel, c + QPoint(100, 0));
    QTest::mouseRelease(heel, Qt::LeftButton, {}, c + QPoint(100, 0));
    ASSERT_GT(heel->value(), 0);
    EXPECT_EQ(form->hull.Heel, static_cast<float>(heel->value() / 100.0));
    EXPECT_EQ(Box(Input::Heel)->text(), QString::number(heel->value() / 100.0, 'f', 3));

    for (const char *typed : {"0", "-12.5"}) {
        TypeEnter(Box(Input::Heel), typed);
        EXPECT_EQ(form->hull.Heel, QString(typed).toFloat());
        const QString fls = dir.filePath(QString("heel%1.fls").arg(typed));
        // Saved to a named settings file (File > Save with a file in use):
        // the file dialog's own handling is not what is checked here.
        form->hull.SettingsFilePath = fls.toStdString();
        form->hull.SettingsFileTitle = QFileInfo(fls).fileName().toStdString();
        ASSERT_TRUE(form->SaveSettings());
        QFile f(fls);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(text.contains(QRegularExpression(QString("\nHeel=%1\r?\n").arg(typed))))
            << text.toStdString();
    }
}

// F1 and Help > Help Topics show the program's own help page in a window of
// the program, even where the desktop has no handler for files (handed to
// it, the page showed nothing and an error box came up): one window that
// leaves the program free, showing the page and naming its file, brought
// back rather than doubled by a second F1. A missing page is reported, and
// no window opens.
TEST_F(MainWindowTest, HelpTopicsShowsTheHelpPageBesideTheProgram) {
    NoDesktopHandler none;
    SetHelpFolder(FLOTAN_HELP_DIR);
    const QString path = HelpFilePath();
    QAction *topics = form->findChild<QAction *>("MnuHelpTopics");
    ASSERT_NE(topics, nullptr);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 120000));
    CFileViewerDlg *viewer = nullptr;
    for (const char *how : {"F1", "Help Topics"}) {
        ModalDriver driver;
        if (how[0] == 'F')
            QTest::keyClick(form.get(), Qt::Key_F1);
        else
            topics->trigger();
        QCoreApplication::processEvents();
        for (const ModalDriver::Seen &m : driver.messages)
            ADD_FAILURE() << how << ": a message came up: " << m.text.toStdString();
        const QList<CFileViewerDlg *> open = CFileViewerDlg::OpenViewers();
        ASSERT_EQ(open.size(), 1) << how;
        if (viewer) EXPECT_EQ(open[0], viewer) << how;
        viewer = open[0];
    }
    EXPECT_EQ(viewer->FilePath(), path);
    EXPECT_TRUE(viewer->PlaceLabel()->text().contains(path)) << viewer->PlaceLabel()->text().toStdString();
    EXPECT_FALSE(viewer->isModal());
    EXPECT_NE(QApplication::activeModalWidget(), viewer);
    const QString shown = viewer->Browser()->toPlainText();
    for (const char *s : {"Flotan computes the hydrostatics", "Fixed Position Mode", "WL Fwd X"})
        EXPECT_TRUE(shown.contains(s)) << s;

    // The page itself: the axes the program expects, and what the wetted
    // surface leaves out (the ends of the box of the tests: 200 m^2 shown,
    // 224 with its ends).
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString html = QString::fromUtf8(page.readAll());
    for (const char *s : {"<title>Flotan Help</title>", "Fixed Position Mode", "Curves of form", "Ctrl+O",
                          "bow is at the lower x", "WL Fwd X", "leaves out the\nflat end faces", "224 m^2"})
        EXPECT_TRUE(html.contains(s, Qt::CaseInsensitive)) << s;
    viewer->close();
    QCoreApplication::processEvents();

    SetHelpFolder(dir.filePath("nowhere"));
    {
        ModalDriver driver;
        topics->trigger();
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_TRUE(driver.messages[0].text.contains("was not found"))
            << driver.messages[0].text.toStdString();
    }
    EXPECT_TRUE(CFileViewerDlg::OpenViewers().isEmpty());
    SetHelpFolder({});
}

// At the window's own size every toolbar button is on the bar, none in
// the overflow menu.
TEST_F(MainWindowTest, ToolbarFitsAtTheDefaultSize) {
    MainForm fresh;
    fresh.SetStartState();
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh, 120000));
    auto *bar = fresh.findChild<QToolBar *>("Toolbar1");
    ASSERT_NE(bar, nullptr);
    auto *more = bar->findChild<QToolButton *>("qt_toolbar_ext_button");
    EXPECT_TRUE(!more || !more->isVisible());
    for (const auto &[key, action] : fresh.ToolbarButtons) {
        QWidget *w = bar->widgetForAction(action);
        ASSERT_NE(w, nullptr) << key.toStdString();
        EXPECT_TRUE(w->isVisible()) << key.toStdString();
        EXPECT_LE(w->geometry().right(), bar->width()) << key.toStdString();
    }
    fresh.grab().save("/tmp/fmain_default_size.png");
}

TEST_F(MainWindowTest, SaveQuestionGoesOnOnlyAfterASave) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    int dialogs = 0;
    {
        ModalDriver driver;
        driver.ThenPress(QMessageBox::Yes); // save the settings ...
        driver.Then([&](QWidget *w) {
            ++dialogs;
            static_cast<QDialog *>(w)->reject(); // ... but cancel the save
        });
        driver.Then([&](QWidget *w) {
            ++dialogs; // the open dialog: must not come
            static_cast<QDialog *>(w)->reject();
        });
        form->FileOpen();
        ASSERT_EQ(driver.messages.size(), 1u);
        EXPECT_EQ(driver.messages[0].text, "Settings have changed. Save Settings file?");
        EXPECT_EQ(driver.messages[0].icon, int(QMessageBox::NoIcon));
    }
    EXPECT_EQ(dialogs, 1);
    {
        // Nothing was saved, so the exit is refused the same way.
        ModalDriver driver;
        driver.ThenPress(QMessageBox::Yes);
        driver.Then([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        EXPECT_FALSE(form->ExitFlotan());
        EXPECT_TRUE(form->isVisible());
    }
    {
        ModalDriver driver;
        driver.ThenPress(QMessageBox::Cancel);
        EXPECT_FALSE(form->ExitFlotan());
    }
    // Answering No ends the program, and the default folder is stored on
    // this way out as on every other.
    form->DefaultPath = dir.path();
    {
        ModalDriver driver;
        driver.ThenPress(QMessageBox::No);
        // The end of the program's event loop is taken up by a running
        // loop, as in the program: left pending, it would end at once every
        // dialog the next tests of this process open.
        bool ended = false;
        QTimer::singleShot(0, [&] { ended = form->ExitFlotan(); });
        QTimer never;
        never.setSingleShot(true);
        QObject::connect(&never, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        never.start(120000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_TRUE(ended);
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(prefs::LoadDefaultPath("elsewhere"), dir.path());
}

// Open asks to save settings only when they changed: never right after a
// hull or settings file was opened, looked at and its values applied
// unchanged; the first window is then the file dialog.
TEST_F(MainWindowTest, OpenAsksNothingWhenNothingChanged) {
    auto firstWindowOfOpen = [&] {
        QString first;
        ModalDriver driver;
        driver.Then([&](QWidget *w) {
            first = w->metaObject()->className();
            static_cast<QDialog *>(w)->reject();
        });
        form->FileOpen();
        return first;
    };
    Open(box);
    EXPECT_EQ(firstWindowOfOpen(), "QFileDialog");
    // Looking around changes nothing: tabs, view buttons, Enter in a box.
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    TypeEnter(Box2(Input::Sink), Box2(Input::Sink)->text());
    form->SSTab1->setCurrentIndex(TabOffsetsView);
    form->BtnPort->click();
    form->BtnBottom->click();
    TypeEnter(Box(Input::Heel), Box(Input::Heel)->text());
    EXPECT_EQ(firstWindowOfOpen(), "QFileDialog");
    // The same file with Windows line ends and blanks after its title.
    QFile f(box);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    text.replace("\n", "  \r\n");
    const QString crlf = dir.filePath("crlf.ofe");
    QFile g(crlf);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(text);
    g.close();
    Open(crlf);
    EXPECT_EQ(firstWindowOfOpen(), "QFileDialog");
    // A hull whose weight and centre of gravity came with it (as from the
    // modelling program) floats when opened; its values applied unchanged
    // are no change either.
    Hull &h = form->hull;
    h.ModelCGKnown = true;
    h.ModelWeight = float(kL * kB * 1.5 * 1026.5);
    h.ModelUnits = 2;
    h.CG[0][0] = 9, h.CG[1][0] = 0, h.CG[2][0] = 1;
    ASSERT_TRUE(form->OpenInputFile(box, 0));
    ASSERT_TRUE(h.SinkFree && h.TrimFree && h.HeelFree);
    EXPECT_EQ(firstWindowOfOpen(), "QFileDialog");
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    for (Input in : {Input::Displ, Input::ZCG, Input::XCG})
        TypeEnter(Box2(in), Box2(in)->text());
    EXPECT_EQ(firstWindowOfOpen(), "QFileDialog");
}

// Another program taking the keyboard in the middle of an entry (a click
// in another window on the same screen) neither applies the half-typed
// value nor starts the entry again when the keyboard comes back: the box
// is not left, so the user's value is taken whole with Enter.
TEST_F(MainWindowTest, AnEntryUnderWayOutlivesAnotherProgramTakingTheKeyboard) {
    Open(box);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    QApplication::setActiveWindow(form.get());
    NumberBox *b = Box2(Input::Sink);
    GiveFocus(b);
    const float before = form->hull.Sink;
    QTest::keyClicks(b, "1.");
    QApplication::setActiveWindow(nullptr); // no window of ours is active
    EXPECT_EQ(form->hull.Sink, before);
    EXPECT_EQ(b->text(), "1.");
    QApplication::setActiveWindow(form.get());
    QTest::keyClicks(b, "5");
    EXPECT_EQ(b->text(), "1.5");
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_FLOAT_EQ(form->hull.Sink, 1.5f);
    // Leaving the box for another box of ours still applies an entry.
    GiveFocus(Box2(Input::Trim));
    GiveFocus(b);
    QTest::keyClicks(b, "2");
    GiveFocus(Box2(Input::Trim));
    EXPECT_FLOAT_EQ(form->hull.Sink, 2.0f);
}

TEST_F(MainWindowTest, RecentFilesInTheOrderOfUse) {
    for (const char *n : {"A.ofe", "B.ofe", "C.ofe", "D.ofe", "E.ofe"})
        form->AddRecentFile(dir.filePath(n));
    form->AddRecentFile(dir.filePath("C.ofe"));
    QStringList shown;
    for (int i = 1; i <= 4; ++i)
        shown << form->MnuRecentFile[size_t(i)]->text().section('/', -1);
    EXPECT_EQ(shown, (QStringList{"C.ofe", "E.ofe", "D.ofe", "B.ofe"}));
    EXPECT_TRUE(form->MnuRecentFile[0]->isVisible());
    // A path differing only in case is another file.
    form->AddRecentFile(dir.filePath("c.ofe"));
    EXPECT_EQ(form->MnuRecentFile[1]->text().section('/', -1), "c.ofe");
    EXPECT_EQ(form->MnuRecentFile[2]->text().section('/', -1), "C.ofe");
    // A new window reads them back.
    MainForm second;
    second.ShowRecentFiles();
    EXPECT_EQ(second.MnuRecentFile[1]->text().section('/', -1), "c.ofe");
    EXPECT_EQ(second.MnuRecentFile[4]->text().section('/', -1), "D.ofe");
}

// A recent file that is gone: the reader's error, the hull and the list as
// they were.
TEST_F(MainWindowTest, ARecentFileThatIsGoneIsToldAndKeptInTheList) {
    const QString gone = dir.filePath("gone.ofe");
    form->AddRecentFile(gone);
    Open(box);
    ASSERT_EQ(form->MnuRecentFile[2]->text(), gone);
    ModalDriver driver;
    driver.ThenPress(QMessageBox::Ok);
    form->MnuRecentFile[2]->trigger();
    QApplication::processEvents();
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0].text, "Error: No such file or directory");
    EXPECT_EQ(form->hull.StationCount, 11);
    EXPECT_EQ(form->IDMsg->text(), "Made by test from model box");
    EXPECT_EQ(form->MnuRecentFile[1]->text(), box);
    EXPECT_EQ(form->MnuRecentFile[2]->text(), gone);
}

// ---- The hull views ------------------------------------------------------------

bool Near(QRgb c, int r, int g, int b) {
    return std::abs(qRed(c) - r) <= 2 && std::abs(qGreen(c) - g) <= 2 && std::abs(qBlue(c) - b) <= 2;
}

// True when one pixel within d of p has the colour.
bool ColourAround(const QImage &img, QPointF p, int r, int g, int b, int d = 1) {
    for (int dy = -d; dy <= d; ++dy)
        for (int dx = -d; dx <= d; ++dx) {
            const int x = int(std::lround(p.x())) + dx, y = int(std::lround(p.y())) + dy;
            if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && Near(img.pixel(x, y), r, g, b))
                return true;
        }
    return false;
}

class HullViewTest : public MainWindowTest {
protected:
    // Grabs a view; Project then uses the matrices of that paint.
    QImage Grab(int v) { return form->Views[size_t(v)]->grabFramebuffer(); }
    QPointF At(int v, double x, double vertical, double transverse) {
        QPointF p;
        EXPECT_TRUE(form->Views[size_t(v)]->Project(x, vertical, transverse, p));
        return p;
    }
};

TEST_F(HullViewTest, ViewsShowOnlyTheBackgroundBeforeAHullIsOpen) {
    for (int v = 0; v < 3; ++v) {
        const QImage img = Grab(v);
        EXPECT_TRUE(Near(img.pixel(img.width() / 2, img.height() / 2), 255, 255, 255));
    }
}

TEST_F(HullViewTest, ViewsDrawTheHullTheWaterlineAndTheCentres) {
    // A box narrowing towards its far end, so that the body view sees its
    // sides as surfaces.
    const QString tapered = dir.filePath("tapered.ofe");
    WriteBoxOffsets(tapered, kL, kB, kD, 11, 0.5);
    Open(tapered);
    TypeEnter(Box(Input::Sink), "2");
    const Hull &h = form->hull;
    const double sink = h.Sink;
    // Starboard is the half as read (bow at the lower x): green; port is
    // dark red.
    const int green[3] = {0, 128, 0}, red[3] = {128, 0, 0};

    // Profile from starboard: the starboard side between stations, below
    // and above the waterline.
    QImage img = Grab(0);
    for (double z : {0.7, 3.3}) {
        const double x = 11.0, y = kB / 2 * (1 - 0.5 * x / kL);
        EXPECT_TRUE(ColourAround(img, At(0, x, z - sink, y), green[0], green[1], green[2], 0)) << z;
    }
    // Outside the outline, the background.
    EXPECT_TRUE(ColourAround(img, At(0, 10, kD + 0.15 - sink, 0), 255, 255, 255, 0));
    // The waterline in black across the view.
    for (double x : {-0.5, 5.0, 15.0})
        EXPECT_TRUE(ColourAround(img, At(0, x, 0, 0), 0, 0, 0)) << x;
    // The centres: buoyancy (magenta) at KB = T/2 above the keel, gravity
    // (yellow) on the keel at mid length; each a square with a black cross.
    const QPointF cb = At(0, h.CB[0][1], h.CB[2][1], h.CB[1][1]);
    const QPointF cg = At(0, h.CG[0][1], h.CG[2][1], h.CG[1][1]);
    EXPECT_NEAR(h.CB[2][0], 1.0, 0.01);
    EXPECT_TRUE(ColourAround(img, cb, 0, 0, 0));
    EXPECT_TRUE(ColourAround(img, cb + QPointF(2, 2), 255, 0, 255));
    EXPECT_TRUE(ColourAround(img, cb + QPointF(-2, -2), 255, 0, 255));
    EXPECT_TRUE(ColourAround(img, cg + QPointF(2, -2), 255, 255, 0));
    EXPECT_GT(cg.y(), cb.y() + 10); // gravity lies below buoyancy on the screen

    // From port the same point shows the port colour.
    form->BtnPort->click();
    img = Grab(0);
    EXPECT_TRUE(ColourAround(img, At(0, 11.0, 0.7 - sink, -2.0), red[0], red[1], red[2], 0));

    // Plan from above: both halves of the deck, starboard and port.
    img = Grab(1);
    EXPECT_TRUE(ColourAround(img, At(1, 11.0, kD - sink, 1.0), green[0], green[1], green[2], 0));
    EXPECT_TRUE(ColourAround(img, At(1, 11.0, kD - sink, -1.0), red[0], red[1], red[2], 0));
    EXPECT_TRUE(ColourAround(img, At(1, h.CG[0][1], h.CG[2][1], h.CG[1][1]) + QPointF(2, 2), 255, 255, 0));

    // Body view from the bow: the narrowing sides, and the waterline.
    img = Grab(2);
    EXPECT_TRUE(ColourAround(img, At(2, 10.0, 1.0 - sink, 2.3), green[0], green[1], green[2], 0));
    EXPECT_TRUE(ColourAround(img, At(2, 10.0, 1.0 - sink, -2.3), red[0], red[1], red[2], 0));
    EXPECT_TRUE(ColourAround(img, At(2, 0, 0, 3.5), 0, 0, 0));

    // The sink moves the waterline, not the hull.
    const QPointF keelBefore = At(0, 5.0, -sink, 0);
    TypeEnter(Box(Input::Sink), "1");
    img = Grab(0);
    const QPointF keelAfter = At(0, 5.0, -form->hull.Sink, 0);
    EXPECT_NEAR(keelBefore.y(), keelAfter.y(), 0.01);
    EXPECT_TRUE(ColourAround(img, At(0, 5.0, 0, 0), 0, 0, 0));
}

// What each view button shows, with the bow at either end: the ends and
// the sides where a naval architect looks for them, read from the screen
// positions of points of the hull and from the colours of its sides (the
// half as read is starboard with the bow at the lower x, port otherwise).
TEST_F(HullViewTest, EachOrientationShowsItsEndsAndSides) {
    // Narrowing towards the greater x, so that the body view sees the sides.
    const QString tapered = dir.filePath("tapered.ofe");
    WriteBoxOffsets(tapered, kL, kB, kD, 11, 0.5);
    Open(tapered);
    TypeEnter(Box(Input::Sink), "2");
    Hull &h = form->hull;
    for (bool bowAtLowerX : {true, false}) {
        SCOPED_TRACE(bowAtLowerX ? "bow at lower x" : "bow at higher x");
        h.BowAtLowerX = bowAtLowerX;
        form->BtnStarbd->click();
        form->BtnTop->click();
        form->BtnBow->click();
        const double bow = bowAtLowerX ? 0 : kL, stern = kL - bow;
        const double stbd = bowAtLowerX ? 1 : -1, port = -stbd; // transverse sign of each side
        QImage img;
        auto at = [&](int v, double x, double up, double across) {
            img = Grab(v);
            return At(v, x, up - h.Sink, across);
        };
        // Profile: up is up; from starboard the bow on the right, from port
        // on the left; the side seen in its colour.
        EXPECT_LT(at(0, 10, 4, 0).y(), at(0, 10, 0, 0).y());
        EXPECT_GT(at(0, bow, 2, 0).x(), at(0, stern, 2, 0).x());
        EXPECT_TRUE(ColourAround(img, at(0, 11, 1, stbd * 2.5), 0, 128, 0, 0));
        form->BtnPort->click();
        EXPECT_LT(at(0, bow, 2, 0).x(), at(0, stern, 2, 0).x());
        EXPECT_TRUE(ColourAround(img, at(0, 11, 1, port * 2.5), 128, 0, 0, 0));
        // Plan from above: the greater x on the left; starboard at the top
        // when the bow is on the left, port when it is on the right. From
        // below the ends stay and the sides change places.
        const double top = bowAtLowerX ? port : stbd;
        EXPECT_LT(at(1, kL, kD, 0).x(), at(1, 0, kD, 0).x());
        EXPECT_LT(at(1, 10, kD, top * 2).y(), at(1, 10, kD, -top * 2).y());
        form->BtnBottom->click();
        EXPECT_LT(at(1, kL, 0, 0).x(), at(1, 0, 0, 0).x());
        EXPECT_GT(at(1, 10, 0, top * 2).y(), at(1, 10, 0, -top * 2).y());
        // Body from the bow: starboard (green) on the left of the picture,
        // port (dark red) on the right; from the stern the other way round.
        QPointF s = at(2, 10, 1, stbd * 2.3), p = at(2, 10, 1, port * 2.3);
        EXPECT_LT(s.x(), img.width() / 2.0);
        EXPECT_GT(p.x(), img.width() / 2.0);
        EXPECT_TRUE(ColourAround(img, s, 0, 128, 0, 0));
        EXPECT_TRUE(ColourAround(img, p, 128, 0, 0, 0));
        form->BtnStern->click();
        s = at(2, 10, 1, stbd * 2.3), p = at(2, 10, 1, port * 2.3);
        EXPECT_GT(s.x(), img.width() / 2.0);
        EXPECT_LT(p.x(), img.width() / 2.0);
        EXPECT_TRUE(ColourAround(img, s, 0, 128, 0, 0));
        EXPECT_TRUE(ColourAround(img, p, 128, 0, 0, 0));
    }
}

// The markers are drawn in pixels: the same size in a window of another
// size; the centre of gravity's marker covers that of buoyancy when they
// fall together; in the stations-only drawing a point on the far side
// shows between the stations.
TEST_F(HullViewTest, MarkersKeepTheirPixelSizeAndGravityCoversBuoyancy) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    Hull &h = form->hull;
    auto pixelsOf = [&](int r, int g, int b) {
        const QImage img = Grab(0);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += Near(img.pixel(x, y), r, g, b);
        return n;
    };
    const int magenta = pixelsOf(255, 0, 255), yellow = pixelsOf(255, 255, 0);
    EXPECT_GT(magenta, 10);
    EXPECT_LT(magenta, 49); // inside the 7 by 7 square, the black outline and cross
    const QSize before = form->Views[0]->size();
    form->resize(1400, 1000);
    QApplication::processEvents();
    ASSERT_NE(form->Views[0]->size(), before);
    EXPECT_EQ(pixelsOf(255, 0, 255), magenta);
    EXPECT_EQ(pixelsOf(255, 255, 0), yellow);

    // Gravity over buoyancy: only the yellow square shows.
    for (int i = 0; i < 3; ++i)
        h.CG[i][1] = h.CB[i][1];
    EXPECT_EQ(pixelsOf(255, 0, 255), 0);
    EXPECT_EQ(pixelsOf(255, 255, 0), yellow);

    // A critical point on the far side, between two stations.
    h.CritPtName[0] = "Far";
    h.CritPtPos[0][0] = 11.0f, h.CritPtPos[0][1] = -3.0f, h.CritPtPos[0][2] = 3.0f;
    TypeEnter(Box(Input::Sink), "2");
    EXPECT_EQ(pixelsOf(0, 255, 255), 0);
    form->prefs.DisplayStationsOnly = true;
    EXPECT_EQ(pixelsOf(0, 255, 255), 16); // the filled square of 4 pixels a side
}

TEST_F(HullViewTest, CriticalPointMarkersOnlyWhereTheHullDoesNotHideThem) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    Hull &h = form->hull;
    // Two points on the deck edge line, one on each side.
    h.CritPtName[0] = "Near";
    h.CritPtPos[0][0] = 7.0f, h.CritPtPos[0][1] = 3.0f, h.CritPtPos[0][2] = 3.0f;
    h.CritPtName[1] = "Far";
    h.CritPtPos[1][0] = 13.0f, h.CritPtPos[1][1] = -3.0f, h.CritPtPos[1][2] = 3.0f;
    h.CritPtName[2] = "  ";
    h.CritPtPos[2][0] = 4.0f, h.CritPtPos[2][1] = 3.0f, h.CritPtPos[2][2] = 1.0f;
    TypeEnter(Box(Input::Sink), "2"); // recompute the moved points
    const QImage img = Grab(0);       // from starboard (the positive y of the offsets)
    auto at = [&](int i) { return At(0, h.CritPtMoved[i][0], h.CritPtMoved[i][2], h.CritPtMoved[i][1]); };
    EXPECT_TRUE(ColourAround(img, at(0) + QPointF(1, 1), 0, 255, 255, 0));
    EXPECT_FALSE(ColourAround(img, at(1), 0, 255, 255, 2));
    EXPECT_FALSE(ColourAround(img, at(2), 0, 255, 255, 2)); // blank name: no marker
}

} // namespace

namespace {

// The box barge heeled and trimmed in fixed position: the centre of
// buoyancy from the closed form of a box cut by a tilted plane, carried to
// the drawn position, is where each view shows its marker.
TEST_F(HullViewTest, BuoyancyMarkerOfAHeeledAndTrimmedBoxWhereTheClosedFormPutsIt) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    TypeEnter(Box(Input::Trim), "1");
    TypeEnter(Box(Input::Heel), "10");
    const Hull &h = form->hull;
    ASSERT_NE(h.Trim, 0.0f);
    ASSERT_EQ(h.Heel, 10.0f);
    const double d2r = std::acos(-1.0) / 180;
    const double st = std::sin(h.Trim * d2r), ct = std::cos(h.Trim * d2r);
    const double sh = std::sin(h.Heel * d2r), ch = std::cos(h.Heel * d2r);
    // In the hull's own axes the water is the plane z = a - b x - c y.
    const double a = h.Sink / (ch * ct), b = st / (ch * ct), c = sh / ch;
    const double L = kL, B = kB;
    const double v = B * L * (a - b * L / 2);
    const double xb = B * (a * L * L / 2 - b * L * L * L / 3) / v;
    const double yb = -c * L * B * B * B / 12 / v;
    const double u2 = a * a * L - a * b * L * L + b * b * L * L * L / 3;
    const double zb = (B * u2 + L * c * c * B * B * B / 12) / 2 / v;
    EXPECT_NEAR(h.CB[0][0], xb, 1e-2); // the stations' integration, not exact in x
    EXPECT_NEAR(h.CB[1][0], yb, 2e-3);
    EXPECT_NEAR(h.CB[2][0], zb, 2e-3);
    // Heel about x, trim about y, then down by the sink.
    const double y1 = yb * ch - zb * sh, z1 = yb * sh + zb * ch;
    const double X = xb * ct - z1 * st, Y = y1, Z = xb * st + z1 * ct - h.Sink;
    for (int view = 0; view < 3; ++view) {
        SCOPED_TRACE(view);
        const QImage img = Grab(view);
        const QPointF p = At(view, X, Z, Y);
        EXPECT_TRUE(ColourAround(img, p, 0, 0, 0));
        for (QPointF d : {QPointF(2, 2), QPointF(-2, 2), QPointF(2, -2), QPointF(-2, -2)})
            EXPECT_TRUE(ColourAround(img, p + d, 255, 0, 255)) << d.x() << " " << d.y();
    }
}

} // namespace

namespace {

// The scale is the largest power of ten that keeps the length within the
// largest position; the length sliders step by a tenth of a unit of the
// scale and page by a tenth (sink, ZCG) or a twentieth (YCG, XCG) of
// their span. Boxes of 100, 20000 and 50000 length units, 4 wide and 2 deep.
TEST_F(MainWindowTest, SliderScaleAndStepsFollowTheLengthOfTheHull) {
    struct Case {
        double length;
        float scale;
        int xMin, xPage, xTick, small, sinkPage;
    } cases[] = {{100, 100.0f, -10000, 500, 1000, 10, 20},
                 {20000, 1.0f, -20000, 1000, 2000, 0, 0},
                 {50000, 0.1f, -5000, 250, 500, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        const QString path = dir.filePath(QString("long%1.ofe").arg(c.length));
        WriteBoxOffsets(path, c.length, 4, 2, 3);
        Open(path);
        EXPECT_EQ(form->SliderScale, c.scale);
        QSlider *x = Slider(Input::XCG), *sink = Slider(Input::Sink);
        EXPECT_EQ(x->minimum(), c.xMin);
        EXPECT_EQ(x->maximum(), 0);
        EXPECT_EQ(x->pageStep(), c.xPage);
        EXPECT_EQ(x->tickInterval(), c.xTick);
        EXPECT_EQ(x->singleStep(), c.small);
        EXPECT_EQ(sink->singleStep(), c.small);
        EXPECT_EQ(sink->pageStep(), c.sinkPage);
        EXPECT_EQ(Slider(Input::YCG)->pageStep(), std::lrint(4 * c.scale / 20));
    }
}

// The ranges come from the extents at the position of the moment: heeled
// 10 degrees at a sink of 2, the 20 by 6 by 4 box reaches 2.95 to -3.65
// across and 2.46 to -2.52 up.
TEST_F(MainWindowTest, SliderRangesFromTheExtentsOfTheHeeledHull) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    TypeEnter(Box(Input::Heel), "10");
    form->SetSliderRanges();
    EXPECT_EQ(Slider(Input::YCG)->minimum(), -3000);
    EXPECT_EQ(Slider(Input::YCG)->maximum(), 4000);
    EXPECT_EQ(Slider(Input::Sink)->minimum(), -3000);
    EXPECT_EQ(Slider(Input::Sink)->maximum(), 3000);
    EXPECT_EQ(Slider(Input::Sink)->value(), -2000);
    EXPECT_EQ(Slider(Input::ZCG)->maximum(), 3000);
}

} // namespace

namespace {

// Every road to a command opens the same window: a click on the toolbar
// button and the menu entry reached with the keyboard (Alt and the menu's
// title clicked, then the entry's letter).
TEST_F(MainWindowTest, ToolbarAndMenuKeysOpenTheSameWindows) {
    Open(box);
    struct Road {
        const char *key;
        Qt::Key menu, entry;
    } roads[] = {{"Units", Qt::Key_E, Qt::Key_U},           {"Orientation", Qt::Key_E, Qt::Key_O},
                 {"CritPts", Qt::Key_E, Qt::Key_unknown},        {"FormCurves", Qt::Key_C, Qt::Key_F},
                 {"StabilityCurve", Qt::Key_C, Qt::Key_S}, {"SectionAreaCurve", Qt::Key_C, Qt::Key_E}};
    for (const Road &r : roads) {
        SCOPED_TRACE(r.key);
        QString shown[2];
        for (int road = 0; road < 2; ++road) {
            guard->Then([&shown, road](QWidget *w) {
                shown[road] = w->objectName() + " / " + w->windowTitle();
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
                else
                    w->close();
            });
            if (road == 0) {
                QWidget *button = form->findChild<QToolBar *>("Toolbar1")->widgetForAction(form->ToolbarButtons[r.key]);
                ASSERT_NE(button, nullptr);
                ASSERT_TRUE(button->isEnabled());
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                QMenuBar *bar = form->menuBar();
                QAction *title = nullptr;
                for (QAction *a : bar->actions())
                    if (a->text().contains(QString("&") + QChar(r.menu))) title = a;
                ASSERT_NE(title, nullptr);
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
                QWidget *popup = nullptr;
                for (int i = 0; i < 200 && !(popup = QApplication::activePopupWidget()); ++i)
                    QTest::qWait(10);
                ASSERT_NE(popup, nullptr);
                if (r.entry != Qt::Key_unknown) {
                    QTest::keyClick(popup, r.entry);
                } else {
                    // "Critical &Points..." shares its letter with
                    // "&Preferences...": the letter only moves between
                    // them, so the arrows reach it.
                    for (int i = 0; i < 3; ++i)
                        QTest::keyClick(popup, Qt::Key_Down);
                    QTest::keyClick(popup, Qt::Key_Return);
                }
            }
            for (int i = 0; i < 500 && shown[road].isEmpty(); ++i)
                QTest::qWait(10);
        }
        EXPECT_FALSE(shown[0].isEmpty());
        EXPECT_EQ(shown[0], shown[1]);
    }
}

} // namespace

namespace {

// Records the windows shown while a command runs.
class ShownWindows : public QObject {
public:
    QStringList names;
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
            names << o->objectName();
        return false;
    }
};

// Enter and Esc in each set-up dialog, reached through its menu entry:
// Enter confirms where the dialog has a default button, Esc closes where
// it has a cancel button, and the dialogs without either stay open.
TEST_F(MainWindowTest, EnterAndEscInTheDialogs) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    struct Case {
        QAction *MainForm::*entry;
        Qt::Key key;
        bool closes;
        const char *next; // the window the command shows next, or ""
    } cases[] = {
        {&MainForm::MnuEditOrientation, Qt::Key_Escape, true, ""},
        {&MainForm::MnuEditOrientation, Qt::Key_Return, true, ""},
        {&MainForm::MnuEditCritPts, Qt::Key_Escape, false, ""},
        {&MainForm::MnuEditCritPts, Qt::Key_Return, true, ""},
        {&MainForm::MnuEditPreferences, Qt::Key_Escape, false, ""},
        {&MainForm::MnuEditPreferences, Qt::Key_Return, false, ""},
        {&MainForm::MnuCurvesForm, Qt::Key_Escape, true, ""},
        {&MainForm::MnuCurvesForm, Qt::Key_Return, true, "Curves"},
        {&MainForm::MnuCurvesStability, Qt::Key_Escape, true, ""},
        {&MainForm::MnuCurvesStability, Qt::Key_Return, true, "StabCurve"},
        {&MainForm::MnuToolsZCGfromRMPD, Qt::Key_Escape, true, ""},
        {&MainForm::MnuToolsZCGfromRMPD, Qt::Key_Return, true, "AcceptDataDlg"},
    };
    const float sink = form->hull.Sink;
    for (const Case &c : cases) {
        QAction *a = form.get()->*c.entry;
        SCOPED_TRACE((a->text() + (c.key == Qt::Key_Escape ? " Esc" : " Enter")).toStdString());
        ASSERT_TRUE(a->isEnabled());
        bool closed = false;
        QString first;
        guard->Then([&](QWidget *w) {
            first = w->objectName();
            QWidget *target = w->focusWidget() ? w->focusWidget() : w;
            QTest::keyClick(target, c.key);
            closed = !w->isVisible();
            if (!closed) {
                if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
            }
        });
        ShownWindows shown;
        qApp->installEventFilter(&shown);
        a->trigger();
        for (int i = 0; i < 500 && first.isEmpty(); ++i)
            QTest::qWait(10);
        qApp->removeEventFilter(&shown);
        EXPECT_EQ(closed, c.closes);
        shown.names.removeAll(first);
        shown.names.removeAll(QString());
        EXPECT_EQ(shown.names.join(","), c.next);
        EXPECT_FLOAT_EQ(form->hull.Sink, sink);
    }
}

} // namespace

namespace {

// The views' boxes come from the hull at its trial positions, not from
// the position of the moment: heeling and trimming the hull leaves every
// fixed point of the view coordinates where it was on the screen.
TEST_F(HullViewTest, TheViewsKeepTheirProjectionWhenTheHullHeelsAndTrims) {
    Open(box);
    TypeEnter(Box(Input::Sink), "2");
    QPointF before[3][2];
    for (int v = 0; v < 3; ++v) {
        Grab(v);
        before[v][0] = At(v, 0, -2, 0);
        before[v][1] = At(v, 17, 1, 2.5);
    }
    TypeEnter(Box(Input::Heel), "30");
    TypeEnter(Box(Input::Trim), "4");
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        Grab(v);
        const QPointF a = At(v, 0, -2, 0), b = At(v, 17, 1, 2.5);
        EXPECT_NEAR(a.x(), before[v][0].x(), 0.01);
        EXPECT_NEAR(a.y(), before[v][0].y(), 0.01);
        EXPECT_NEAR(b.x(), before[v][1].x(), 0.01);
        EXPECT_NEAR(b.y(), before[v][1].y(), 0.01);
    }
}

} // namespace

namespace {

// A Wigley hull written by hand, y = B/2 (1 - xi^2)(1 - (1 - z/D)^2) with
// the keel at z = 0, 21 stations of 9 points, in lengths scaled by k (1:
// metres, 1000: the same hull in millimetres).
QString WriteWigley(const QString &path, double k) {
    const double L = 40 * k, B = 4 * k, D = 2.5 * k;
    QStringList body{"21 0"};
    for (int i = 0; i < 21; ++i) {
        const double x = L * i / 20, xi = 2 * x / L - 1;
        body << QString("%1 10").arg(x * 100, 0, 'f', 2);
        body << "0.00 0.00";
        for (int p = 1; p <= 8; ++p) {
            const double z = D * p / 8, u = 1 - z / D;
            body << QString("%1 %2").arg(z * 100, 0, 'f', 2).arg(B / 2 * (1 - xi * xi) * (1 - u * u) * 100, 0, 'f', 2);
        }
        body << QString("%1 0.00").arg(D * 100, 0, 'f', 2);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    QTextStream out(&f);
    out << QString("%1 Wigley by hand").arg(body.size() + 1, 6) << "\n";
    for (const QString &l : body)
        out << l << "\n";
    return path;
}

// Upright at a sink of 0.6 of its depth the Wigley hull's centre of
// buoyancy lies at mid length and KB = D (2a^3/3 - a^4/4) / (a^2 - a^3/3),
// a = 0.6; the marker is drawn there in the profile and the body view, in
// metres and in millimetres, and the sliders span the hull in steps of
// the scale for its length.
TEST_F(HullViewTest, BuoyancyMarkerOfAWigleyHullInMetresAndMillimetres) {
    struct Case {
        double k;
        float scale;
    } cases[] = {{1, 100.0f}, {1000, 0.1f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.k);
        Open(WriteWigley(dir.filePath(QString("wigley%1.ofe").arg(c.k)), c.k));
        EXPECT_EQ(form->SliderScale, c.scale);
        EXPECT_EQ(Slider(Input::XCG)->minimum(), std::lrint(-40 * c.k * c.scale));
        EXPECT_EQ(Slider(Input::Sink)->minimum(), std::lrint(-std::ceil(2.5 * c.k) * c.scale));
        TypeEnter(Box(Input::Sink), QString::number(1.5 * c.k));
        const Hull &h = form->hull;
        const double a = 0.6, kb = 2.5 * c.k * (2 * a * a * a / 3 - a * a * a * a / 4) / (a * a - a * a * a / 3);
        // The sections are polygons through the offsets: within half a
        // per cent of the smooth hull.
        EXPECT_NEAR(h.CB[2][0], kb, 0.005 * kb);
        EXPECT_NEAR(h.CB[0][0], 20 * c.k, 1e-3 * c.k);
        EXPECT_NEAR(h.CB[1][0], 0, 1e-6 * c.k);
        for (int view : {0, 2}) {
            const QImage img = Grab(view);
            const QPointF p = At(view, 20 * c.k, kb - h.Sink, 0);
            EXPECT_TRUE(ColourAround(img, p, 0, 0, 0)) << view;
            for (QPointF d : {QPointF(2, 2), QPointF(-2, -2)})
                EXPECT_TRUE(ColourAround(img, p + d, 255, 0, 255)) << view;
        }
    }
}

} // namespace
