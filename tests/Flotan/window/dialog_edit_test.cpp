// The Critical Points, Orientation, About and Preferences dialogs on the
// box barge: their fields and defaults, the checks and messages, what OK
// stores (and writes to the stored preferences), and Cancel.
#include <algorithm>
#include <cstdlib>

#include <QImage>
#include <QCheckBox>
#include <QColorDialog>
#include <QRadioButton>
#include <QFocusEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

#include "dialog_fixture.h"
#include "flotan/integration.h"
#include "flotan/number_text.h"
#include "flotan/position.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

QSettings Store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Flotan", "Flotan"); }

// Answers the colour chooser with a colour.
Answerer::Handler PickColor(QColor c) {
    return [c](QWidget *w) {
        auto *d = qobject_cast<QColorDialog *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), "CommonDialog1");
        d->setCurrentColor(c);
        d->accept();
    };
}

Answerer::Handler CancelColor() {
    return [](QWidget *w) {
        if (auto *d = qobject_cast<QColorDialog *>(w)) d->reject();
    };
}

// A box loses the focus to the next control, as Tab does.
void LeaveBox(QWidget *box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// ---- Critical points ------------------------------------------------------------------

class CriticalPointsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        Hull &h = form->hull;
        h.CritPtName[1] = "Bow deck";
        h.CritPtPos[1][0] = 20, h.CritPtPos[1][1] = 0, h.CritPtPos[1][2] = 4;
    }
    void CritPts(std::initializer_list<Answerer::Handler> more,
                 std::function<void(CriticalPointsDialog *)> work) {
        Work<CriticalPointsDialog>(form->MnuEditCritPts, "CritPtsDlg", work, more);
    }
};

TEST_F(CriticalPointsTest, FillsTheRowsOfNamedPoints) {
    form->prefs.Colors[3] = 0x0000FF;
    CritPts({}, [](CriticalPointsDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Critical Points");
        EXPECT_EQ(d->TxtName[1]->text(), "Bow deck");
        EXPECT_EQ(d->TxtXPos[1]->text(), "20.000");
        EXPECT_EQ(d->TxtYPos[1]->text(), "0.000");
        EXPECT_EQ(d->TxtZPos[1]->text(), "4.000");
        EXPECT_EQ(d->TxtName[0]->text(), "");
        EXPECT_EQ(d->TxtXPos[0]->text(), "");
        EXPECT_EQ(d->PicColor[3]->Color(), 0x0000FFu);
        EXPECT_EQ(d->focusWidget(), d->TxtName[0]);
        // Coordinates take digits, the separator and "-"; names anything.
        Type(d->TxtXPos[2], "-1x2.5a");
        EXPECT_EQ(d->TxtXPos[2]->text(), "-12.5");
        Type(d->TxtName[2], "Hatch #2");
        EXPECT_EQ(d->TxtName[2]->text(), "Hatch #2");
        d->CmdCancel->click();
    });
    EXPECT_EQ(form->hull.CritPtName[2], "");
}

TEST_F(CriticalPointsTest, CoordinatesNeedAName) {
    const HullState before(form->hull);
    for (const char *name : {"", "   "}) {
        CritPts({}, [&](CriticalPointsDialog *d) {
            d->TxtName[4]->setText(name);
            Type(d->TxtZPos[4], "2");
            d->CmdOk->click();
            EXPECT_EQ(Messages(),
                      std::vector<QString>{"Please enter a name for each critical point with which "
                                           "you have entered coordinates."});
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->focusWidget(), d->TxtName[4]);
            d->CmdCancel->click();
        });
        EXPECT_EQ(HullState(form->hull), before);
    }
}

TEST_F(CriticalPointsTest, ACoordinateBeyondSinglePrecisionIsRefusedBeforeAnythingIsStored) {
    const HullState before(form->hull);
    const auto colors = form->prefs.Colors;
    const QString huge = "9" + QString(39, '0');
    CritPts({PickColor(QColor(255, 0, 0))}, [&](CriticalPointsDialog *d) {
        Type(d->TxtName[0], "Stern deck");
        Type(d->TxtZPos[0], "4");
        GiveFocus(d->TxtName[0]);
        d->CmdChangeColor->click();
        Type(d->TxtYPos[1], huge);
        d->CmdOk->click();
        EXPECT_EQ(Messages(),
                  std::vector<QString>{"The y of Bow deck " + huge +
                                       " is larger than Flotan can hold (3.402823E+38 at most)."});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), d->TxtYPos[1]);
        d->CmdCancel->click();
    });
    EXPECT_EQ(HullState(form->hull), before);
    EXPECT_EQ(form->hull.CritPtName[0], "");
    EXPECT_EQ(form->hull.CritPtPos[1][1], 0.0f);
    EXPECT_EQ(form->prefs.Colors, colors);
}

TEST_F(CriticalPointsTest, OkStoresThePointsAndMovesThemWithTheHull) {
    CritPts({}, [](CriticalPointsDialog *d) {
        Type(d->TxtName[0], " Stern deck");
        Type(d->TxtXPos[0], "0");
        Type(d->TxtYPos[0], "-3");
        Type(d->TxtZPos[0], "4");
        d->TxtName[5]->setText("   "); // blank name, no coordinates: unused
        d->CmdOk->click();
    });
    const Hull &h = form->hull;
    EXPECT_EQ(h.CritPtName[0], " Stern deck"); // stored as typed
    EXPECT_EQ(h.CritPtPos[0][1], -3.0f);
    EXPECT_EQ(h.CritPtName[5], "");
    // At draft 1.5 the deck stands 2.5 above the water.
    EXPECT_NEAR(h.CritPtMoved[0][2], kDepth - kDraft, 1e-5);
    EXPECT_NEAR(h.CritPtMoved[1][2], kDepth - kDraft, 1e-5);
    EXPECT_EQ(form->LblCritPt[0]->text().trimmed(), "Stern deck");
    EXPECT_NEAR(form->LblCritPtHt[0]->text().trimmed().toDouble(), kDepth - kDraft, 1e-3);
}

// Deck edges of the barge on both sides, shown heeled and trimmed. Heeled
// to its equilibrium by G 0.3 off the centre line, the wall-sided box's
// waterline still crosses the centre line 1.5 above the keel: the edges
// stand (D - T) cos phi -+ (B / 2) sin phi above the water, the lower on
// G's side. Trimmed by t about the keel at x = 0 with sink s, the deck at
// x = 0 stands D cos t - s above the water and the one at x = 20 differs
// from it by 20 sin t.
TEST_F(CriticalPointsTest, HeightsFollowTheHeelAndTheTrim) {
    CritPts({}, [](CriticalPointsDialog *d) {
        Type(d->TxtName[0], "Deck port");
        Type(d->TxtXPos[0], "0");
        Type(d->TxtYPos[0], "-3");
        Type(d->TxtZPos[0], "4");
        Type(d->TxtName[2], "Deck starboard");
        Type(d->TxtXPos[2], "20");
        Type(d->TxtYPos[2], "3");
        Type(d->TxtZPos[2], "4");
        d->CmdOk->click();
    });
    const Hull &h = form->hull;
    auto shown = [&](int i) { return form->LblCritPtHt[size_t(i)]->text().trimmed().toDouble(); };
    auto type = [&](Input in, const char *text) {
        NumberBox *b = form->Boxes[size_t(in)];
        b->selectAll();
        QTest::keyClicks(b, text);
        QTest::keyClick(b, Qt::Key_Return);
    };
    ASSERT_TRUE(h.HeelFree);
    type(Input::YCG, "0.3");
    form->SSTab1->setCurrentIndex(TabHydrostatics); // where the heights show
    const double phi = std::fabs(h.Heel) / 57.295773;
    ASSERT_GT(phi, 0.05);
    const double up = (kDepth - kDraft) * std::cos(phi), side = kBeam / 2 * std::sin(phi);
    EXPECT_NEAR(shown(2), up - side, 2e-3); // starboard, on G's side
    EXPECT_NEAR(shown(0), up + side, 2e-3);

    // Upright again, then trimmed by G 0.5 aft of the middle with the trim
    // free: the box trims about its middle, where the waterline stays 1.5
    // above the keel; the decks at the ends stand (D - T) cos t -+ 10 sin t
    // above the water.
    form->SSTab1->setCurrentIndex(TabOffsetsView);
    type(Input::YCG, "0");
    ASSERT_NEAR(h.Heel, 0.0f, 1e-4);
    if (!form->ChkTrimFree->isChecked()) form->ChkTrimFree->click();
    ASSERT_TRUE(h.TrimFree);
    type(Input::XCG, "10.5");
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    const double t = std::fabs(h.Trim) / 57.295773;
    ASSERT_GT(t, 0.005);
    EXPECT_NEAR((shown(0) + shown(2)) / 2, (kDepth - kDraft) * std::cos(t), 2e-3);
    EXPECT_NEAR(std::fabs(shown(2) - shown(0)), kLength * std::sin(t), 2e-3);
}

// Heeled and trimmed at once (G off the centre line and aft of the middle,
// heel and trim free), the wall-sided box's waterplane still passes through
// (L / 2, 0, T), and a point's height above it is n . (P - (L / 2, 0, T)) with
// n = (sin t, sin h cos t, cos h cos t), the upward normal in the hull's axes.
// Points typed in the dialog, the heights read off the Hydrostatics tab, in
// metres and again after the hull is rescaled to millimetres.
TEST_F(CriticalPointsTest, HeightsOfTheHeeledAndTrimmedBoxInMetresAndMillimetres) {
    const double pts[4][3] = {{0, 3, 4}, {20, -3, 4}, {10, 0, 0}, {20, 3, 0}};
    CritPts({}, [&pts](CriticalPointsDialog *d) {
        const char *names[4] = {"Fwd stbd deck", "Aft port deck", "Mid keel", "Aft stbd bilge"};
        for (int r = 0; r < 4; ++r) {
            const size_t s = size_t(r);
            Type(d->TxtName[s], names[r]);
            Type(d->TxtXPos[s], QString::number(pts[r][0]));
            Type(d->TxtYPos[s], QString::number(pts[r][1]));
            Type(d->TxtZPos[s], QString::number(pts[r][2]));
        }
        QTest::keyClick(d->TxtZPos[3], Qt::Key_Return); // Ok is the default button
    });
    Hull &h = form->hull;
    ASSERT_EQ(h.CritPtName[3], "Aft stbd bilge");
    if (!form->ChkTrimFree->isChecked()) form->ChkTrimFree->click();
    for (auto [in, text] : {std::pair{Input::YCG, "0.5"}, std::pair{Input::XCG, "11"}}) {
        NumberBox *b = form->Boxes[size_t(in)];
        b->selectAll();
        QTest::keyClicks(b, text);
        QTest::keyClick(b, Qt::Key_Return);
    }
    ASSERT_TRUE(h.HeelFree && h.TrimFree);
    ASSERT_GT(std::fabs(h.Heel), 10.0f);
    ASSERT_GT(std::fabs(h.Trim), 2.0f);
    form->SSTab1->setCurrentIndex(TabHydrostatics);
    for (double f : {1.0, 1000.0}) {
        if (f > 1) {
            Work<UnitsDialog>(form->MnuEditUnits, "UnitsDlg", [](UnitsDialog *d) {
                d->Option1[7]->click(); // mm - g
                d->Option3[1]->click(); // scaled
                d->CmdOk->click();
            });
            ASSERT_EQ(h.LengthUnit, "mm");
            form->ShowHydrostatics();
        }
        const double t = h.Trim / 57.295779513, p = h.Heel / 57.295779513;
        const double n[3] = {std::sin(t), std::sin(p) * std::cos(t), std::cos(p) * std::cos(t)};
        const double c[3] = {kLength / 2, 0, kDraft};
        for (int i = 0; i < 4; ++i) {
            double z = 0;
            for (int a = 0; a < 3; ++a)
                z += n[a] * (pts[i][a] - c[a]) * f;
            EXPECT_NEAR(form->LblCritPtHt[size_t(i)]->text().trimmed().toDouble(), z, 2e-3 * f)
                << "point " << i << " in " << h.LengthUnit;
        }
    }
}

TEST_F(CriticalPointsTest, DeleteEmptiesTheRowAndKeepsItsColour) {
    CritPts({PickColor(QColor(255, 0, 0))}, [](CriticalPointsDialog *d) {
        GiveFocus(d->TxtName[1]);
        EXPECT_EQ(d->CurrentRow(), 1);
        EXPECT_TRUE(d->CmdDelete->isEnabled());
        d->CmdChangeColor->click(); // red
        d->CmdDelete->click();
        EXPECT_EQ(d->TxtName[1]->text(), "");
        EXPECT_EQ(d->TxtZPos[1]->text(), "");
        EXPECT_EQ(d->focusWidget(), d->TxtName[1]);
        GiveFocus(d->TxtXPos[1]);
        EXPECT_FALSE(d->CmdDelete->isEnabled()); // only from a name box
        d->CmdOk->click();
    });
    const Hull &h = form->hull;
    EXPECT_EQ(h.CritPtName[1], "");
    EXPECT_EQ(h.CritPtPos[1][0], 0.0f);
    EXPECT_EQ(h.CritPtPos[1][2], 0.0f);
    EXPECT_EQ(form->prefs.Colors[1], 0x0000FFu); // red, red in the low byte
    // All colours are written at once.
    EXPECT_EQ(Store().value("Colors/CPColor2").toString(), "255");
    EXPECT_EQ(Store().value("Colors/StarbdColor").toString(), QString::number(form->prefs.StarbdColor));
}

TEST_F(CriticalPointsTest, CancelKeepsColoursAndStillMovesThePoints) {
    const auto colors = form->prefs.Colors;
    form->hull.CritPtMoved[1][2] = 99; // stale: the command moves the point again
    CritPts({PickColor(QColor(0, 0, 0)), CancelColor()}, [colors](CriticalPointsDialog *d) {
        d->PicColor[2]->onDoubleClick(); // black
        EXPECT_EQ(d->PicColor[2]->Color(), 0u);
        GiveFocus(d->TxtName[3]);
        d->CmdChangeColor->click(); // cancelled: unchanged
        EXPECT_EQ(d->PicColor[3]->Color(), colors[3]);
        QTest::keyClick(d, Qt::Key_Escape); // no cancel button: stays open
        EXPECT_TRUE(d->isVisible());
        d->CmdCancel->click();
    });
    EXPECT_EQ(form->prefs.Colors, colors);
    EXPECT_FALSE(Store().contains("Colors/CPColor3"));
    EXPECT_NEAR(form->hull.CritPtMoved[1][2], kDepth - kDraft, 1e-5);
}

// ---- Orientation --------------------------------------------------------------------------

class OrientationTest : public DialogTest {
protected:
    void Orient(bool pressFirst, bool ok) {
        Run(form->MnuEditOrientation, {[pressFirst, ok](QWidget *w) {
                auto *d = As<OrientationDialog>(w, "OrientationDlg");
                if (!d) return;
                EXPECT_EQ(d->windowTitle(), "Orientation of Boat");
                (pressFirst ? d->SSRibbon1 : d->SSRibbon2)->click();
                EXPECT_NE(d->SSRibbon1->isChecked(), d->SSRibbon2->isChecked());
                (ok ? d->CmdOk : d->CmdCancel)->click();
            }});
    }
};

TEST_F(OrientationTest, OkTurnsTheViewsOnlyWhenTheChoiceChanged) {
    ASSERT_TRUE(form->hull.BowAtLowerX);
    ASSERT_TRUE(form->BtnStarbd->isChecked());
    ASSERT_TRUE(form->BtnBow->isChecked());
    Run(form->MnuEditOrientation, {[](QWidget *w) {
            auto *d = As<OrientationDialog>(w, "OrientationDlg");
            EXPECT_TRUE(d->SSRibbon1->isChecked());
            d->CmdOk->click();
        }});
    EXPECT_TRUE(form->BtnStarbd->isChecked());
    EXPECT_TRUE(form->hull.BowAtLowerX);

    Orient(false, true);
    EXPECT_FALSE(form->hull.BowAtLowerX);
    EXPECT_TRUE(form->BtnPort->isChecked());
    EXPECT_TRUE(form->BtnStern->isChecked());
    EXPECT_TRUE(form->ViewFromPort);
    // A box is the same either way round: same volume and draft.
    EXPECT_NEAR(form->hull.Volume, 180, 1e-3);

    Orient(false, false); // Cancel
    Orient(true, false);
    EXPECT_FALSE(form->hull.BowAtLowerX);
    Orient(true, true);
    EXPECT_TRUE(form->hull.BowAtLowerX);
    EXPECT_TRUE(form->BtnStarbd->isChecked());
    EXPECT_TRUE(form->BtnBow->isChecked());
}

// The pressed button, the orientation in force, is told from the other at
// a glance: grabbed from the screen, each button's picture pressed and not
// pressed differs clearly (a channel by 48 or more) over most of its area,
// not only in a thin ring of the style.
TEST_F(OrientationTest, ThePressedButtonIsPlainlyMarked) {
    Run(form->MnuEditOrientation, {[](QWidget *w) {
            auto *d = As<OrientationDialog>(w, "OrientationDlg");
            ASSERT_TRUE(d);
            ASSERT_TRUE(d->SSRibbon1->isChecked());
            const QImage first = d->grab().toImage();
            d->SSRibbon2->click();
            ASSERT_TRUE(d->SSRibbon2->isChecked());
            const QImage second = d->grab().toImage();
            const qreal dpr = first.devicePixelRatio();
            for (QToolButton *b : {d->SSRibbon1, d->SSRibbon2}) {
                SCOPED_TRACE(b->objectName().toStdString());
                const QRect r(b->mapTo(d, QPoint(0, 0)) * dpr, b->size() * dpr);
                int clear = 0;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        const QColor a = first.pixelColor(x, y), c = second.pixelColor(x, y);
                        const int d = std::max({std::abs(a.red() - c.red()), std::abs(a.green() - c.green()),
                                                std::abs(a.blue() - c.blue())});
                        if (d >= 48) ++clear;
                    }
                EXPECT_GE(clear, r.width() * r.height() / 2)
                    << clear << " of " << r.width() * r.height() << " pixels differ clearly";
            }
            d->CmdCancel->click();
        }});
}

// A hull narrowing towards its greater x: turning it round moves its
// forward end, so the centre of buoyancy, measured in per cent of the
// waterline from its forward end, becomes 100 less what it was, at once on
// the Hydrostatics tab. Cancel and an unchanged choice recompute nothing.
TEST_F(OrientationTest, TurningTheHullRoundRecomputesFromTheOtherEnd) {
    QTemporaryDir dir;
    const QString tapered = dir.filePath("tapered.ofe");
    WriteBoxOffsets(tapered, kLength, kBeam, kDepth, 11, 0.5);
    ASSERT_TRUE(form->OpenChosenFile(tapered));
    Hull &h = form->hull;
    h.Sink = 1.5f;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    form->ShowHydrostatics();
    const float lcb = h.LCB, xcb = h.CB[0][0];
    // Areas fall linearly from 9 to 4.5 m^2 over the length: the volume is
    // 135 m^3 and the moment 1200 m^4 (exact for areas linear between
    // stations); the wide end is the bow (the lower x).
    EXPECT_NEAR(h.Volume, 135, 1e-3);
    EXPECT_NEAR(xcb, 1200.0 / 135, 1e-4);
    EXPECT_NEAR(lcb, 100 * 1200.0 / 135 / kLength, 1e-3);
    const QString shown = form->Result("LblLCB")->text();
    Orient(true, true); // unchanged: nothing recomputed
    EXPECT_EQ(form->Result("LblLCB")->text(), shown);
    Orient(false, false);
    EXPECT_EQ(form->Result("LblLCB")->text(), shown);
    Orient(false, true);
    EXPECT_NEAR(h.LCB, 100 - lcb, 1e-2);
    EXPECT_FLOAT_EQ(h.CB[0][0], xcb); // the same point of the hull's own axes
    EXPECT_EQ(form->Result("LblLCB")->text(),
              QString::fromStdString(Module1::FormatPadded(h.LCB, "#######0.00")) + " %");
}

// Each toolbar button runs its command: the window it opens first, by
// name; the file commands open the file dialog (no settings file is in use,
// so Save asks for a name).
TEST_F(DialogTest, ToolbarButtonsRunTheirCommands) {
    const std::pair<const char *, const char *> buttons[] = {{"OpenFile", "CommonDialog1"},
                                                             {"SaveFile", "CommonDialog1"},
                                                             {"Units", "UnitsDlg"},
                                                             {"CritPts", "CritPtsDlg"},
                                                             {"Orientation", "OrientationDlg"},
                                                             {"FormCurves", "FormCurvesDlg"},
                                                             {"StabilityCurve", "StabCurveDlg"},
                                                             {"SectionAreaCurve", "SectAreaCurve"}};
    for (const auto &[key, window] : buttons) {
        SCOPED_TRACE(key);
        QString seen;
        Run(form->ToolbarButtons.at(key), {[&seen](QWidget *w) {
                seen = w->objectName();
                if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
            }});
        EXPECT_EQ(seen, window);
    }
    EXPECT_TRUE(form->hull.SettingsFilePath.empty());
}

TEST_F(DialogTest, EveryDialogHasAFixedBorderAndNoMinimiseOrMaximiseBox) {
    QDialog *dialogs[] = {&commands->Units(), &commands->CriticalPoints(),   &commands->Orientation(),
                          &commands->About(), &commands->PreferencesForm(),  &commands->AcceptData(),
                          &commands->Rmpd(),  &commands->DraftsFreeboards(), &commands->AddWeight()};
    for (QDialog *d : dialogs) {
        SCOPED_TRACE(d->objectName().toStdString());
        EXPECT_TRUE(d->isModal());
        EXPECT_EQ(d->minimumSize(), d->maximumSize());
        EXPECT_FALSE(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        // At least the design size (twips / 15).
        EXPECT_GE(d->width(), 200);
    }
}

// ---- About -------------------------------------------------------------------------------------

// The version line holds the three numbers as plain integers, whatever
// leading zeros the declared version carries.
TEST_F(DialogTest, AboutVersionNumbersAreWrittenWithoutLeadingZeros) {
    const QString declared = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("01.05.0007");
    AboutDialog d(form.get());
    QCoreApplication::setApplicationVersion(declared);
    EXPECT_EQ(d.Label2->text(), "Version 1.5.7");
}

TEST_F(DialogTest, AboutShowsNameAndVersion) {
    Run(form->findChild<QAction *>("MnuHelpAbout"), {[](QWidget *w) {
            auto *d = As<AboutDialog>(w, "AboutDlg");
            if (!d) return;
            EXPECT_EQ(d->windowTitle(), "About Flotan");
            EXPECT_EQ(d->Label1->text(), "Flotan");
            // The version the program is built with.
            EXPECT_EQ(d->Label2->text(), "Version " FLOTAN_VERSION);
            QTest::keyClick(d, Qt::Key_Return);
            EXPECT_FALSE(d->isVisible());
        }});
    QCoreApplication::setApplicationVersion("2.14.0305");
    EXPECT_EQ(FlotanVersion().major, 2);
    EXPECT_EQ(FlotanVersion().minor, 14);
    EXPECT_EQ(FlotanVersion().revision, 305); // no leading zeros
    QCoreApplication::setApplicationVersion({});
}

// ---- Preferences ----------------------------------------------------------------------------------

class PreferencesDialogTest : public DialogTest {
protected:
    void Prefs(std::initializer_list<Answerer::Handler> more, std::function<void(PreferencesDialog *)> work) {
        Work<PreferencesDialog>(form->MnuEditPreferences, "PreferencesDlg", work, more);
    }
};

TEST_F(PreferencesDialogTest, FillsFromThePreferences) {
    form->hull.CritPtName[2] = "  Bow  ";
    form->prefs.LightLineWidth = 2;
    form->prefs.DisplayStationsOnly = true;
    form->prefs.CGColor = 0x123456;
    Prefs({}, [](PreferencesDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Preferences");
        EXPECT_EQ(d->PicCGColor->Color(), 0x123456u);
        EXPECT_EQ(d->LblCritPt[2]->text(), "Bow");
        EXPECT_EQ(d->LblCritPt[0]->text(), "Unused critical point");
        EXPECT_TRUE(d->CmdChangeCPColor[0]->isEnabled());
        EXPECT_TRUE(d->Chk_DispStaOnly->isChecked());
        EXPECT_EQ(d->TxtLightWidth->text(), "2");
        EXPECT_EQ(d->TxtMediumWidth->text(), "5");
        EXPECT_EQ(d->TxtHeavyWidth->text(), "10");
        // Enter and Esc do not close it.
        QTest::keyClick(d, Qt::Key_Escape);
        QTest::keyClick(d, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        d->CmdCancel->click();
    });
}

TEST_F(PreferencesDialogTest, WidthsOutsideOneToTwentyAreCorrected) {
    struct Case {
        const char *typed, *after;
        bool warned;
    };
    const Case cases[] = {{"", "1", true},   {"25", "20", true},         {"0", "1", true},
                          {"00", "1", true}, {"1", "1", false},          {"20", "20", false},
                          {"7", "7", false}, {"99999999999", "20", true}};
    Prefs({}, [&](PreferencesDialog *d) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            GiveFocus(d->TxtMediumWidth);
            Type(d->TxtMediumWidth, c.typed);
            LeaveBox(d->TxtMediumWidth);
            EXPECT_EQ(d->TxtMediumWidth->text(), c.after);
            std::vector<QString> expected;
            if (c.warned) {
                expected.push_back("Width must be between 1 and 20.");
                ASSERT_EQ(driver->messages.size(), 1u);
                EXPECT_EQ(driver->messages[0].title, "Invalid width");
                EXPECT_EQ(driver->messages[0].icon, int(QMessageBox::Warning));
                EXPECT_EQ(d->focusWidget(), d->TxtMediumWidth);
            }
            EXPECT_EQ(Messages(), expected);
        }
        // Only digits can be typed.
        Type(d->TxtHeavyWidth, "1-2.x");
        EXPECT_EQ(d->TxtHeavyWidth->text(), "12");
        d->CmdCancel->click();
    });
}

TEST_F(PreferencesDialogTest, OkStoresAndWritesEverySetting) {
    Prefs({PickColor(QColor(1, 2, 3)), PickColor(QColor(200, 100, 0))}, [](PreferencesDialog *d) {
        d->CmdChangPort->click();
        d->PicCPColor[5]->onDoubleClick();
        d->Chk_DispStaOnly->setChecked(true);
        Type(d->TxtLightWidth, "2");
        Type(d->TxtHeavyWidth, "20");
        d->CmdOk->click();
    });
    const Preferences &p = form->prefs;
    EXPECT_EQ(p.PortColor, 0x030201u);
    EXPECT_EQ(p.Colors[5], 0x0064C8u);
    EXPECT_TRUE(p.DisplayStationsOnly);
    EXPECT_EQ(p.LightLineWidth, 2);
    EXPECT_EQ(p.MediumLineWidth, 5);
    EXPECT_EQ(p.HeavyLineWidth, 20);
    QSettings s = Store();
    EXPECT_EQ(s.value("Colors/PortColor").toString(), QString::number(0x030201));
    EXPECT_EQ(s.value("LineWidths/Light").toString(), "2");
    EXPECT_EQ(s.value("LineWidths/Heavy").toString(), "20");
    EXPECT_EQ(s.value("Display/Wireframe").toString(), "True");
}

TEST_F(PreferencesDialogTest, CancelKeepsTheSettingsAndRewritesThem) {
    const Preferences before = form->prefs;
    Prefs({PickColor(QColor(1, 2, 3))}, [](PreferencesDialog *d) {
        d->CmdChangeStarbd->click();
        EXPECT_EQ(d->PicStarbdColor->Color(), 0x030201u);
        Type(d->TxtLightWidth, "9");
        d->Chk_DispStaOnly->setChecked(true);
        d->CmdCancel->click();
    });
    EXPECT_EQ(form->prefs.StarbdColor, before.StarbdColor);
    EXPECT_EQ(form->prefs.LightLineWidth, before.LightLineWidth);
    EXPECT_FALSE(form->prefs.DisplayStationsOnly);
    QSettings s = Store();
    EXPECT_EQ(s.value("Colors/StarbdColor").toString(), QString::number(before.StarbdColor));
    EXPECT_EQ(s.value("LineWidths/Light").toString(), "3");
    EXPECT_EQ(s.value("Display/Wireframe").toString(), "False");
}

} // namespace

namespace {

TEST(DialogBoxTest, KeyboardFocusSelectsTheTextAMouseClickKeepsTheCaret) {
    const std::string sep = ",";
    struct Case {
        Qt::FocusReason reason;
        bool selectsAll;
    };
    for (const Case c : {Case{Qt::TabFocusReason, true}, Case{Qt::BacktabFocusReason, true},
                         Case{Qt::OtherFocusReason, true}, Case{Qt::MouseFocusReason, false}}) {
        DialogBox box(BoxKeys::Decimal, &sep);
        box.setText("12,5");
        box.deselect();
        QFocusEvent in(QEvent::FocusIn, c.reason);
        QApplication::sendEvent(&box, &in);
        EXPECT_EQ(box.selectedText(), c.selectsAll ? "12,5" : "") << c.reason;
    }
    // The separator the box shows passes, a letter does not.
    DialogBox box(BoxKeys::Decimal, &sep);
    QTest::keyClicks(&box, "1a2,5");
    EXPECT_EQ(box.text(), "12,5");
}

} // namespace
