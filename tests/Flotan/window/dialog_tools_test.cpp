// The tool dialogs on the box barge: ZCG from a righting moment per degree
// (RMPD = displacement x GM / 57.295773), sink and trim from drafts or
// freeboards (the displaced volume of a wall-sided box is B x L x the mean
// draft, its centre at the centroid of the draft trapezoid), the
// accept-data question, and adding and removing a weight.
#include "dialog_fixture.h"
#include "flotan_test_support.h"
#include "flotan/integration.h"
#include "flotan/position.h"
#include "flotan/tools.h"
#include <QCheckBox>
#include <QRadioButton>

#include <platform/message_box.h>

using namespace flotan;
using namespace flotan::testing;

namespace {

constexpr double kDegPerRad = 57.295773;

// ---- Accept data -------------------------------------------------------------------

TEST_F(DialogTest, AcceptDataAnswersByButtonKeyAndTitleBar) {
    AcceptDataDialog &a = commands->AcceptData();
    struct Case {
        const char *what;
        std::function<void(AcceptDataDialog *)> answer;
        bool yes;
    };
    const Case cases[] = {
        {"Yes", [](AcceptDataDialog *d) { d->CmdYes->click(); }, true},
        {"No", [](AcceptDataDialog *d) { d->CmdNo->click(); }, false},
        {"Enter", [](AcceptDataDialog *d) { QTest::keyClick(d, Qt::Key_Return); }, true},
        {"Esc", [](AcceptDataDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"title bar", [](AcceptDataDialog *d) { d->close(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        driver->Then([&](QWidget *w) {
            auto *d = As<AcceptDataDialog>(w, "AcceptDataDlg");
            if (!d) return;
            EXPECT_EQ(d->windowTitle(), "Sink & Trim from Drafts");
            EXPECT_EQ(d->Label2->text(), "Replace current values with the following:");
            EXPECT_EQ(d->Label1->text(), "Sink = 1.000 m and Trim = 0.000 deg.");
            c.answer(d);
        });
        EXPECT_EQ(a.Ask("Sink & Trim from Drafts",
                        "Replace current values with the following:", "Sink = 1.000 m and Trim = 0.000 deg."),
                  c.yes);
        EXPECT_EQ(a.Tag, c.yes ? "Yes" : "");
    }
}

// ---- ZCG from RMPD -------------------------------------------------------------------

class RmpdTest : public DialogTest {
protected:
    // Runs the command: types the RMPD (unless null) and presses OK or
    // Cancel; more handlers answer what follows.
    void Rmpd(const char *typed, bool ok, std::initializer_list<Answerer::Handler> more = {}) {
        driver->Then([this, typed, ok](QWidget *w) {
            auto *d = As<RmpdDialog>(w, "RMPDDlg");
            if (!d) return;
            shown = d->Text1->text();
            if (typed) Type(d->Text1, typed);
            (ok ? d->CmdOk : d->CmdCancel)->click();
        });
        for (auto &h : more)
            driver->Then(h);
        form->MnuToolsZCGfromRMPD->trigger();
        QApplication::processEvents();
    }
    QString shown;
};

TEST_F(RmpdTest, ShowsTheCurrentRmpdAndProposesTheZcgThatGivesIt) {
    // ZCG 1: GM = 0.75 + 2 - 1 = 1.75.
    const double rmpd1 = kWeight * 1.75 / kDegPerRad;
    AcceptAnswer answer;
    const double rmpd2 = kWeight * 0.75 / kDegPerRad; // ZCG 2
    const QString typed = QString::number(rmpd2, 'f', 3);
    Rmpd(typed.toLatin1().constData(), true, {answer.Answer(false)});
    EXPECT_NEAR(shown.toDouble(), rmpd1, rmpd1 * 1e-5);
    EXPECT_LE(shown.size(), 8); // seven significant digits at most
    EXPECT_TRUE(answer.asked);
    EXPECT_EQ(answer.caption, "ZCG from RMPD");
    EXPECT_EQ(answer.prompt, "Replace current value with the following:");
    EXPECT_EQ(answer.values, "ZCG = 2.000 m");
    EXPECT_EQ(form->hull.CG[2][0], 1.0f); // No: nothing changes

    Rmpd(typed.toLatin1().constData(), true, {answer.Answer(true)});
    const Hull &h = form->hull;
    EXPECT_NEAR(h.CG[2][0], 2.0, 1e-4);
    EXPECT_NEAR(h.Sink, kDraft, 1e-5); // the position stays
    EXPECT_NEAR(h.GMT, 0.75, 1e-4);
    // The next opening shows the RMPD of the new ZCG.
    Rmpd(nullptr, false);
    EXPECT_NEAR(shown.toDouble(), rmpd2, rmpd2 * 1e-5);
}

TEST_F(RmpdTest, AtAHeeledPositionTheProposalGivesTheRmpdTyped) {
    // Floating free with the heel free and G moved 0.3 m off the centre
    // line: the barge heels to its equilibrium at the draft of 1.5 m. The
    // wall-sided box's righting arm at that volume is
    // sin phi (GM + BM tan^2 phi / 2) - YCG cos phi; the ZCG that gives an
    // RMPD R makes its slope R x 57.3 / weight.
    ASSERT_FALSE(form->ChkFixedPosition->isChecked());
    ASSERT_TRUE(form->ChkHeelFree->isEnabled());
    if (!form->ChkHeelFree->isChecked()) form->ChkHeelFree->click();
    ASSERT_TRUE(form->hull.HeelFree);
    NumberBox *ycg = form->Boxes[size_t(Input::YCG)];
    ycg->selectAll();
    QTest::keyClicks(ycg, "0.3");
    QTest::keyClick(ycg, Qt::Key_Return);
    const Hull &h = form->hull;
    ASSERT_EQ(h.CG[1][0], 0.3f);
    ASSERT_GT(std::fabs(h.Heel), 5.0f);
    const double phi = std::fabs(h.Heel) / kDegPerRad, c = std::cos(phi), s = std::sin(phi);
    const double T = kDraft, BM = kBeam * kBeam / (12 * T), KB = T / 2, yg = 0.3;
    EXPECT_NEAR(s * (KB + BM - 1 + BM * s * s / (2 * c * c)) - yg * c, 0, 1e-4); // the equilibrium
    const double rmpd = 2000;
    const double gm = rmpd * kDegPerRad / kWeight;
    const double kg = KB + BM + (BM * s * s / (2 * c) + BM * s * s / (c * c * c) + yg * s - gm) / c;
    const float heel = h.Heel;
    AcceptAnswer answer;
    Rmpd("2000", true, {answer.Answer(true)});
    EXPECT_EQ(answer.values, QString("ZCG = %1 m").arg(kg, 0, 'f', 3));
    EXPECT_NEAR(h.CG[2][0], kg, 1e-4);
    EXPECT_EQ(h.Heel, heel); // the position stays
    // The window shows the moment typed, and so does the next opening.
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    EXPECT_NEAR(form->Result("LblRMPDT")->text().split(' ', Qt::SkipEmptyParts).at(0).toDouble(), rmpd, 0.05);
    Rmpd(nullptr, false);
    EXPECT_NEAR(shown.toDouble(), rmpd, rmpd * 2e-5);
}

// Heeled and trimmed at once, with the trim free and with the trim held at a
// typed value, in metres and in millimetres: the ZCG proposed for an RMPD,
// once accepted with Enter, gives that RMPD at the unchanged position.
TEST_F(RmpdTest, HeeledAndTrimmedTheAcceptedZcgGivesTheRmpdTyped) {
    Hull &h = form->hull;
    auto type = [&](Input in, const char *text) {
        NumberBox *b = form->Boxes[size_t(in)];
        b->selectAll();
        QTest::keyClicks(b, text);
        QTest::keyClick(b, Qt::Key_Return);
    };
    if (!form->ChkHeelFree->isChecked()) form->ChkHeelFree->click();
    if (!form->ChkTrimFree->isChecked()) form->ChkTrimFree->click();
    type(Input::YCG, "0.5");
    type(Input::XCG, "11");
    for (int step = 0; step < 3; ++step) {
        if (step == 1) { // the trim held at 1.5 degrees
            form->ChkTrimFree->click();
            ASSERT_FALSE(h.TrimFree);
            type(Input::Trim, "1.5");
        }
        if (step == 2)
            Work<UnitsDialog>(form->MnuEditUnits, "UnitsDlg", [](UnitsDialog *d) {
                d->Option1[7]->click(); // mm - g
                d->Option3[1]->click();
                d->CmdOk->click();
            });
        SCOPED_TRACE(step);
        ASSERT_GT(std::fabs(h.Heel), 10.0f);
        ASSERT_GT(std::fabs(h.Trim), 1.0f);
        const float sink = h.Sink, trim = h.Trim, heel = h.Heel;
        const QString typed = QString::number(h.RMPDT * 0.7, 'f', 1);
        driver->Then([typed](QWidget *w) {
            auto *d = As<RmpdDialog>(w, "RMPDDlg");
            if (!d) return;
            QTest::keyClicks(d->Text1, typed); // replaces the text, selected on opening
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        driver->Then([](QWidget *w) {
            if (auto *d = As<AcceptDataDialog>(w, "AcceptDataDlg")) QTest::keyClick(d, Qt::Key_Return);
        });
        form->MnuToolsZCGfromRMPD->trigger();
        QApplication::processEvents();
        EXPECT_NEAR(h.RMPDT, typed.toDouble(), typed.toDouble() * 1e-4) << h.LengthUnit;
        EXPECT_EQ(h.Sink, sink);
        EXPECT_EQ(h.Trim, trim);
        EXPECT_EQ(h.Heel, heel);
    }
}

TEST_F(RmpdTest, CancelAndTheKeyFilterLeaveTheHull) {
    const HullState before(form->hull);
    driver->Then([](QWidget *w) {
        auto *d = As<RmpdDialog>(w, "RMPDDlg");
        if (!d) return;
        EXPECT_EQ(d->windowTitle(), "ZCG from RMPD");
        EXPECT_EQ(d->Label1->text(), "Enter RMPD");
        EXPECT_EQ(d->Text1->selectedText(), d->Text1->text());
        Type(d->Text1, "12a3-4.5e6");
        EXPECT_EQ(d->Text1->text(), "123-4.56");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    form->MnuToolsZCGfromRMPD->trigger();
    EXPECT_EQ(HullState(form->hull), before);
}

TEST_F(RmpdTest, AHullThatDisplacesNothingIsProposedZcgZero) {
    Hull &h = form->hull;
    h.Sink = -1; // lifted clear of the water
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    ASSERT_EQ(h.Volume, 0.0f);
    const HullState before(h);
    AcceptAnswer answer;
    Rmpd("100", true, {answer.Answer(false)});
    EXPECT_TRUE(answer.asked);
    EXPECT_EQ(answer.values, "ZCG = 0.000 m");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(HullState(h), before); // No: nothing changes
    Rmpd("100", true, {answer.Answer(true)});
    EXPECT_EQ(h.CG[2][0], 0.0f);
}

TEST_F(RmpdTest, AnRmpdBeyondAnyHeightIsRefusedAndTheDialogStaysOpen) {
    const HullState before(form->hull);
    driver->Then([](QWidget *w) {
        auto *d = As<RmpdDialog>(w, "RMPDDlg");
        if (!d) return;
        Type(d->Text1, QString(40, '9'));
        d->CmdOk->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), d->Text1);
        d->CmdCancel->click();
    });
    form->MnuToolsZCGfromRMPD->trigger();
    QApplication::processEvents();
    const auto m = Messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].startsWith("No height of the centre of gravity gives")) << m[0].toStdString();
    EXPECT_EQ(HullState(form->hull), before);
}

// ---- Drafts and freeboards ------------------------------------------------------------

class SinkTrimTest : public DialogTest {
protected:
    // Runs the draft or freeboard command with four typed texts.
    void SinkTrim(bool drafts, const std::array<QString, 4> &texts,
                  std::initializer_list<Answerer::Handler> more,
                  std::function<void(DraftsFreeboardsDialog *)> after = {}) {
        driver->Then([=](QWidget *w) {
            auto *d = As<DraftsFreeboardsDialog>(w, "DraftsAndFBsDlg");
            if (!d) return;
            DialogBox *boxes[4] = {d->TxtX1, d->TxtFB1, d->TxtX2, d->TxtFB2};
            for (int i = 0; i < 4; ++i)
                Type(boxes[i], texts[size_t(i)]);
            d->CmdOk->click();
            if (after) after(d);
        });
        for (auto &h : more)
            driver->Then(h);
        (drafts ? form->MnuToolsDrafts : form->MnuToolsFreeboards)->trigger();
        QApplication::processEvents();
    }
    static void Cancel(DraftsFreeboardsDialog *d) {
        if (d->isVisible()) d->CmdCancel->click();
    }
};

TEST_F(SinkTrimTest, ModeSetsCaptionAndLabelsAndKeepsTheNumbers) {
    const struct {
        bool drafts;
        const char *caption, *l1, *l2, *l3, *l4;
    } modes[] = {{true, "Sink & Trim from Drafts", "X-position of first draft", "X-position of second draft",
                  "First draft", "Second draft"},
                 {false, "Sink & Trim from Freeboards", "X-position of first freeboard",
                  "X-position of second freeboard", "First freeboard", "Second freeboard"}};
    QString kept;
    for (const auto &m : modes) {
        driver->Then([&](QWidget *w) {
            auto *d = As<DraftsFreeboardsDialog>(w, "DraftsAndFBsDlg");
            if (!d) return;
            EXPECT_EQ(d->windowTitle(), m.caption);
            EXPECT_EQ(d->Label1->text(), m.l1);
            EXPECT_EQ(d->Label2->text(), m.l2);
            EXPECT_EQ(d->Label3->text(), m.l3);
            EXPECT_EQ(d->Label4->text(), m.l4);
            for (QLabel *u : d->UnitLabels)
                EXPECT_EQ(u->text(), "m");
            EXPECT_EQ(d->focusWidget(), d->TxtX1);
            if (!kept.isEmpty()) {
                EXPECT_EQ(d->TxtFB2->text(), kept);
            }
            Type(d->TxtFB2, "-1.2x5");
            kept = d->TxtFB2->text();
            EXPECT_EQ(kept, "-1.25");
            QTest::keyClick(d, Qt::Key_Escape); // Esc does nothing here
            EXPECT_TRUE(d->isVisible());
            d->CmdCancel->click();
        });
        (m.drafts ? form->MnuToolsDrafts : form->MnuToolsFreeboards)->trigger();
    }
}

TEST_F(SinkTrimTest, RefusesEqualPositionsAndPositionsOutsideTheHull) {
    const HullState before(form->hull);
    struct Case {
        bool drafts;
        std::array<QString, 4> texts;
        const char *message;
        int focusBox; // 0 first x, 1 first draft, 2 second x
    };
    const Case cases[] = {
        {true, {"", "1", "", "2"}, "X-positions cannot be equal.", 0},
        {false, {"5", "1", "5.0", "2"}, "X-positions cannot be equal.", 0},
        {true, {"-1", "1", "10", "2"}, "The X-position of the first draft lies outside the hull", 0},
        {false, {"4", "1", "20.5", "2"}, "The X-position of the second freeboard lies outside the hull", 2},
        {true,
         {"0", QString(40, '9'), "20", QString(40, '9')},
         "The drafts give a sink larger than Flotan can hold",
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        SinkTrim(c.drafts, c.texts, {}, [&](DraftsFreeboardsDialog *d) {
            EXPECT_TRUE(d->isVisible());
            DialogBox *focus = c.focusBox == 0 ? d->TxtX1 : c.focusBox == 1 ? d->TxtFB1 : d->TxtX2;
            EXPECT_EQ(d->focusWidget(), focus);
            EXPECT_EQ(focus->selectedText(), focus->text());
            d->CmdCancel->click();
        });
        const auto m = Messages();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_TRUE(m[0].startsWith(c.message)) << m[0].toStdString();
        EXPECT_EQ(HullState(form->hull), before);
    }
}

TEST_F(SinkTrimTest, DraftsAtTheEndsGiveTheBoxTheirWaterline) {
    // Drafts 1.2 at x = 0 and 1.8 at x = 20, or the same as freeboards.
    for (bool drafts : {true, false}) {
        SCOPED_TRACE(drafts ? "drafts" : "freeboards");
        AcceptAnswer answer;
        const std::array<QString, 4> texts = drafts ? std::array<QString, 4>{"0", "1.2", "20", "1.8"}
                                                    : std::array<QString, 4>{"0", "2.8", "20", "2.2"};
        SinkTrim(drafts, texts, {answer.Answer(true)});
        ASSERT_TRUE(answer.asked);
        const double slope = 0.6 / kLength;
        const double trim = std::atan(slope) * kDegPerRad;
        const double sink = 1.2 * std::cos(std::atan(slope));
        EXPECT_EQ(answer.caption, drafts ? "Sink & Trim from Drafts" : "Sink & Trim from Freeboards");
        EXPECT_EQ(answer.prompt, "Replace current values with the following:");
        EXPECT_EQ(answer.values,
                  QString("Sink = %1 m and Trim = %2 deg.").arg(sink, 0, 'f', 3).arg(trim, 0, 'f', 3));
        const Hull &h = form->hull;
        EXPECT_NEAR(-h.Trim, trim, 1e-4); // kept with the opposite sign
        EXPECT_EQ(h.Heel, 0.0f);
        // Volume B L (d1 + d2) / 2, its centre at the trapezoid's centroid:
        // the volume and its x moment are exact for the area linear between
        // stations.
        const double volume = kBeam * kLength * 1.5;
        EXPECT_NEAR(h.Volume, volume, 1e-2);
        const double moment = kBeam * (1.2 * kLength * kLength / 2 + slope * std::pow(kLength, 3) / 3);
        EXPECT_NEAR(moment / volume, kLength * (1.2 + 2 * 1.8) / (3 * (1.2 + 1.8)), 1e-9);
        EXPECT_NEAR(h.CB[0][0], moment / volume, 1e-4);
        EXPECT_EQ(form->Boxes[size_t(Input::Trim)]->text().toDouble() > 0, true);
    }
}

TEST_F(SinkTrimTest, ReadingsTakenAtAPositionReproduceIt) {
    // The hull at sink 1.3 and user trim -0.8 degrees; drafts read at two
    // stations inside the hull: the height in hull axes where the water
    // plane crosses each station's vertical (found through the engine's
    // own transformation of points).
    Hull &h = form->hull;
    const float sink0 = 1.3f, trim0 = 0.8f; // internal sign
    auto waterAt = [&](float x) {
        float sink = sink0, trim = trim0, heel = 0;
        float a[3] = {x, 0, 0}, b[3] = {x, 0, 1};
        Module1::TransformPoints(a, sink, trim, heel);
        Module1::TransformPoints(b, sink, trim, heel);
        return -a[2] / (b[2] - a[2]);
    };
    for (bool drafts : {true, false}) {
        SCOPED_TRACE(drafts ? "drafts" : "freeboards");
        h.Sink = 1.5f, h.Trim = 0;
        const float w1 = waterAt(3), w2 = waterAt(17);
        const float r1 = drafts ? w1 : float(kDepth) - w1, r2 = drafts ? w2 : float(kDepth) - w2;
        AcceptAnswer answer;
        SinkTrim(drafts, {"3", QString::number(r1, 'f', 6), "17", QString::number(r2, 'f', 6)},
                 {answer.Answer(true)});
        EXPECT_NEAR(h.Sink, sink0, 2e-5);
        EXPECT_NEAR(h.Trim, trim0, 2e-4);
    }
}

TEST_F(SinkTrimTest, CancelOrNoLeaveTheHull) {
    const HullState before(form->hull);
    AcceptAnswer answer;
    SinkTrim(true, {"0", "1", "20", "2"}, {answer.Answer(false)});
    EXPECT_TRUE(answer.asked);
    SinkTrim(true, {"0", "1", "20", "2"}, {}, [](DraftsFreeboardsDialog *) {});
    driver->Then([](QWidget *w) {
        if (auto *d = As<DraftsFreeboardsDialog>(w, "DraftsAndFBsDlg")) d->CmdCancel->click();
    });
    form->MnuToolsFreeboards->trigger();
    EXPECT_EQ(HullState(form->hull), before);
}

// ---- Add weight ---------------------------------------------------------------------------

class AddWeightTest : public DialogTest {
protected:
    void AddWeight(const std::array<QString, 4> &texts, bool ok = true) {
        driver->Then([=](QWidget *w) {
            auto *d = As<AddWeightDialog>(w, "AddWtDlg");
            if (!d) return;
            EXPECT_EQ(d->windowTitle(), "Add Weight");
            EXPECT_EQ(d->LblWtUnits->text(), "kg");
            EXPECT_EQ(d->LblZUnits->text(), "m");
            EXPECT_EQ(d->focusWidget(), d->TxtWt);
            DialogBox *boxes[4] = {d->TxtWt, d->TxtXPos, d->TxtYPos, d->TxtZPos};
            for (int i = 0; i < 4; ++i)
                Type(boxes[i], texts[size_t(i)]);
            if (ok)
                QTest::keyClick(d->TxtZPos, Qt::Key_Return);
            else
                QTest::keyClick(d, Qt::Key_Escape);
            EXPECT_FALSE(d->isVisible());
        });
        form->MnuEditAddWt->trigger();
        QApplication::processEvents();
    }
};

TEST_F(AddWeightTest, AWeightOverTheCentreSinksTheBoxLevel) {
    const double w = 12000;
    AddWeight({QString::number(w), "10", "0", "1"});
    const Hull &h = form->hull;
    EXPECT_NEAR(h.Displ, kWeight + w, 0.05);
    EXPECT_NEAR(h.Sink, (kWeight + w) / (kSeaWater * kLength * kBeam), 1e-4);
    EXPECT_NEAR(h.CG[2][0], 1.0, 1e-6);
    EXPECT_NEAR(h.Trim, 0, 1e-3);
    EXPECT_NEAR(h.Heel, 0, 1e-3);
}

TEST_F(AddWeightTest, AddingAndRemovingTheSameWeightRestoresTheHull) {
    Hull &h = form->hull;
    h.HeelFree = false;
    const HullState before(h);
    AddWeight({"20000", "4", "1.5", "3"});
    EXPECT_GT(std::fabs(h.Heel), 0.5f); // heels to starboard although heel is not free
    EXPECT_GT(std::fabs(h.Trim), 0.1f);
    EXPECT_FALSE(h.HeelFree); // restored after the solution
    AddWeight({"-20000", "4", "1.5", "3"});
    EXPECT_NEAR(h.Displ, before.displ, 0.05);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(h.CG[i][0], before.cg[size_t(i)], 1e-5) << i;
    EXPECT_NEAR(h.Sink, before.sink, 1e-4);
    EXPECT_NEAR(h.Trim, before.trim, 1e-3);
    EXPECT_NEAR(h.Heel, before.heel, 1e-3);
    EXPECT_NEAR(h.Volume, before.volume, 1e-2);
}

// A weight added off the centre line and aft on a hull that is no box
// (pointed, flared, uneven stations): the hull floats to its new
// equilibrium heeled and trimmed, displacing the new weight with its centre
// of buoyancy under the new centre of gravity, by an independent
// integration at the position found.
TEST_F(AddWeightTest, AWeightOffTheCentreLineOfAFlaredHull) {
    ScratchDir dir;
    const std::string path = WriteOffsetFile(dir.File("flared.ofe"), FlaredHullStations());
    Hull &h = form->hull;
    h.ModelWeight = float(80 * kSeaWater);
    h.CG[0][0] = 11, h.CG[1][0] = 0, h.CG[2][0] = 1.2f;
    ASSERT_TRUE(form->OpenInputFile(QString::fromStdString(path), 0));
    ASSERT_TRUE(h.SinkFree);
    const double w0 = h.Displ, w = 8 * kSeaWater;
    AddWeight({QString::number(w), "6", "1.5", "2.5"});
    const double W = w0 + w;
    const double xg = (11 * w0 + 6 * w) / W, yg = 1.5 * w / W, zg = (1.2 * w0 + 2.5 * w) / W;
    EXPECT_NEAR(h.Displ, W, W * 1e-6);
    EXPECT_NEAR(h.CG[0][0], xg, 1e-5);
    EXPECT_NEAR(h.CG[1][0], yg, 1e-5);
    EXPECT_NEAR(h.CG[2][0], zg, 1e-5);
    EXPECT_LT(h.Heel, -1.0f); // down on the weight's side
    EXPECT_GT(std::fabs(h.Trim), 0.1f);
    const auto ref = ReferenceIntegration(path, h.Sink, h.Trim, h.Heel);
    ASSERT_FALSE(ref.empty());
    EXPECT_NEAR(ref.at("I0"), W / kSeaWater, W / kSeaWater * 1e-4);
    const MovedPoint g = MoveToPosition(xg, yg, zg, h.Sink, h.Trim, h.Heel);
    EXPECT_NEAR(g.x, ref.at("CBpx"), 24 * 1e-4);
    EXPECT_NEAR(g.y, ref.at("CBpy"), 6 * 5e-5);
}

TEST_F(AddWeightTest, ZeroWeightRefusalAndCancel) {
    Hull &h = form->hull;
    const HullState before(h);
    // Nothing typed: weight 0 changes no value but still floats the hull.
    AddWeight({"", "", "", ""});
    EXPECT_NEAR(h.Displ, before.displ, 0.05);
    EXPECT_EQ(h.CG[0][0], before.cg[0]);
    EXPECT_NEAR(h.Sink, before.sink, 1e-5);
    // The whole weight or more taken away: refused, dialog closed.
    for (const char *w : {"-184770", "-200000"}) {
        AddWeight({w, "1", "1", "1"});
        EXPECT_EQ(Messages(), std::vector<QString>{texts::NegativeWeight});
        EXPECT_NEAR(h.Displ, before.displ, 0.05);
        EXPECT_EQ(h.CG[2][0], before.cg[2]);
    }
    AddWeight({"5000", "1", "1", "1"}, false);
    EXPECT_NEAR(h.Displ, before.displ, 0.05);
    EXPECT_EQ(h.CG[0][0], before.cg[0]);
}

TEST_F(AddWeightTest, ANumberBeyondSinglePrecisionIsRefusedNamingItsBox) {
    const HullState before(form->hull);
    const QString huge = "9" + QString(38, '0');
    struct Case {
        int box;
        const char *what;
    };
    for (const Case c :
         {Case{0, "weight"}, Case{1, "x-position"}, Case{2, "y-position"}, Case{3, "z-position"}}) {
        driver->Then([&](QWidget *w) {
            auto *d = As<AddWeightDialog>(w, "AddWtDlg");
            if (!d) return;
            DialogBox *boxes[4] = {d->TxtWt, d->TxtXPos, d->TxtYPos, d->TxtZPos};
            for (int i = 0; i < 4; ++i)
                Type(boxes[i], i == c.box ? "-" + huge : "1000");
            d->CmdOk->click();
            EXPECT_TRUE(d->isVisible()) << c.what;
            EXPECT_EQ(d->focusWidget(), boxes[c.box]) << c.what;
            d->CmdCancel->click();
        });
        form->MnuEditAddWt->trigger();
        QApplication::processEvents();
        const auto m = Messages();
        ASSERT_EQ(m.size(), 1u) << c.what;
        EXPECT_TRUE(m[0].startsWith(QString("The %1 -%2 is larger than Flotan can hold").arg(c.what, huge)))
            << m[0].toStdString();
        EXPECT_EQ(HullState(form->hull), before) << c.what;
    }
}

} // namespace
