// The Units dialog on the box barge: filling from the hull's units, the
// checks of a typed specific weight, relabelling, the new specific weight,
// rescaling to a new length unit, and Cancel.
#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

#include "dialog_fixture.h"
#include "flotan/integration.h"
#include "flotan/position.h"
#include "flotan_test_support.h"

using namespace flotan;
using namespace flotan::testing;

namespace {

class UnitsTest : public DialogTest {
protected:
    // Runs the Units command; the handler works the dialog.
    void Units(std::function<void(UnitsDialog *)> work) {
        Work<UnitsDialog>(form->MnuEditUnits, "UnitsDlg", work);
    }
};

TEST_F(UnitsTest, FillsFromTheUnitsOfTheHull) {
    struct Case {
        const char *length, *weight;
        float specWt;
        int system, specOption;
        const char *label3, *typed;
    };
    const Case cases[] = {
        {"m", "kg", 1026.5f, 4, 4, "kg/m^3", ""},      // sea water of the system
        {"m", "kg", 1000.0f, 4, 12, "kg/m^3", ""},     // fresh water
        {"ft", "LT", 0.0279f, 2, 10, "LT/ft^3", ""},   // fresh water of another system
        {"m", "kg", 1010.0f, 4, 16, "kg/m^3", "1010"}, // neither: "Other" with the number
        {"yd", "cwt", 0.8f, 8, 16, "", "0.8"},         // typed units
        {"mm", "g", 0.0010265f, 7, 7, "g/mm^3", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.length) + "-" + c.weight);
        form->hull.LengthUnit = c.length, form->hull.WeightUnit = c.weight, form->hull.SpecWt = c.specWt;
        Units([&](UnitsDialog *d) {
            EXPECT_EQ(d->windowTitle(), "Units");
            EXPECT_EQ(d->SSTab1->tabText(0), "Length && Weight Unit");
            EXPECT_EQ(d->SSTab1->tabText(1), "Specific Weight");
            EXPECT_TRUE(d->Option1[size_t(c.system)]->isChecked());
            EXPECT_TRUE(d->Option2[size_t(c.specOption)]->isChecked());
            EXPECT_EQ(d->Label3->text(), c.label3);
            EXPECT_EQ(d->TxtSpecWt->text(), c.typed);
            EXPECT_EQ(d->TxtSpecWt->isEnabled(), c.specOption == 16);
            const bool other = c.system == 8;
            EXPECT_EQ(d->TxtLengthUnit->isEnabled(), other);
            EXPECT_EQ(d->TxtLengthUnit->text(), other ? QString(c.length) : QString());
            EXPECT_EQ(d->Option3[1]->isEnabled(), !other);
            // Only the values of the chosen system can be picked.
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(d->Option2[size_t(i)]->isEnabled(), i % 8 == c.system) << i;
            d->CmdCancel->click();
        });
    }
}

TEST_F(UnitsTest, OnlyTheFirstOpeningStartsOnTheFirstTab) {
    Units([](UnitsDialog *d) {
        EXPECT_EQ(d->SSTab1->currentIndex(), 0);
        d->SSTab1->setCurrentIndex(1);
        d->CmdCancel->click();
    });
    Units([](UnitsDialog *d) {
        EXPECT_EQ(d->SSTab1->currentIndex(), 1);
        d->CmdCancel->click();
    });
}

TEST_F(UnitsTest, ChoosingASystemOrOtherSetsTheDependentControls) {
    Units([](UnitsDialog *d) {
        d->Option1[0]->click();
        EXPECT_TRUE(d->Option2[0]->isChecked()); // sea water of the new system
        EXPECT_EQ(d->Label3->text(), "lb/ft^3");
        d->Option3[1]->click();
        d->Option1[8]->click(); // "Other": typed units never rescale
        EXPECT_TRUE(d->Option3[0]->isChecked());
        EXPECT_FALSE(d->Option3[0]->isEnabled());
        EXPECT_FALSE(d->Option3[1]->isEnabled());
        EXPECT_TRUE(d->Option2[16]->isChecked());
        EXPECT_TRUE(d->TxtSpecWt->isEnabled());
        EXPECT_EQ(d->Label3->text(), "");
        Type(d->TxtLengthUnit, " yd ");
        Type(d->TxtWeightUnit, "cwt");
        d->SSTab1->setCurrentIndex(1);
        EXPECT_EQ(d->Label3->text(), "cwt/yd^3");
        // The specific-weight box takes digits and the separator only.
        Type(d->TxtSpecWt, "1a,-2.5x");
        EXPECT_EQ(d->TxtSpecWt->text(), "12.5");
        d->CmdCancel->click();
    });
}

TEST_F(UnitsTest, RefusesAMissingOrTooSmallSpecificWeight) {
    const HullState before(form->hull);
    struct Case {
        const char *typed, *message;
    };
    const Case cases[] = {{"", "Please enter a specific weight."},
                          {"  ", "Please enter a specific weight."},
                          {"0", "Please enter a specific weight greater than 1E-08."},
                          {"0.000000001", "Please enter a specific weight greater than 1E-08."},
                          {"1000000000000000000000000000000000000000",
                           "Please enter a specific weight smaller than 3.402823E+38."}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Units([&](UnitsDialog *d) {
            d->Option1[0]->click();
            d->Option3[1]->click();
            d->SSTab1->setCurrentIndex(1);
            d->Option2[16]->click();
            d->TxtSpecWt->setText(c.typed);
            d->SSTab1->setCurrentIndex(0);
            d->CmdOk->click();
            EXPECT_EQ(Messages(), std::vector<QString>{c.message});
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->SSTab1->currentIndex(), 1);
            EXPECT_EQ(d->focusWidget(), d->TxtSpecWt);
            d->CmdCancel->click();
        });
        EXPECT_EQ(HullState(form->hull), before);
        EXPECT_EQ(UnitLabel(Input::Sink), "m");
    }
}

TEST_F(UnitsTest, AfterARefusalOkStillScalesFromTheUnitInForce) {
    // From the toolbar button, which runs the same command.
    Run(form->ToolbarButtons["Units"], {[](QWidget *w) {
            auto *d = As<UnitsDialog>(w, "UnitsDlg");
            if (!d) return;
            d->Option1[1]->click(); // ft - ST
            d->Option3[1]->click();
            d->Option2[16]->click();
            d->CmdOk->click(); // refused: no specific weight
            Type(d->TxtSpecWt, "0.033");
            d->CmdOk->click();
        }});
    EXPECT_EQ(Messages(), std::vector<QString>{"Please enter a specific weight."});
    EXPECT_FLOAT_EQ(form->hull.ScaleFactor, float(1 / 0.3048));
    EXPECT_EQ(form->hull.SpecWt, 0.033f);
    EXPECT_EQ(form->hull.WeightUnit, "ST");
}

TEST_F(UnitsTest, LeaveUnchangedKeepsTheNumbersAndChangesTheWater) {
    const HullState before(form->hull);
    Units([](UnitsDialog *d) {
        d->Option1[0]->click(); // ft - lb, sea water 64
        d->CmdOk->click();
    });
    const Hull &h = form->hull;
    EXPECT_EQ(h.LengthUnit, "ft");
    EXPECT_EQ(h.WeightUnit, "lb");
    EXPECT_EQ(h.SpecWt, 64.0f);
    EXPECT_EQ(h.StationX, before.stationX);
    EXPECT_EQ(h.Sink, before.sink);
    // The same 180 cubic units now weigh 64 each, at the same position.
    EXPECT_NEAR(h.Displ, 180 * 64, 0.05);
    for (Input in : {Input::Sink, Input::XCG, Input::YCG, Input::ZCG})
        EXPECT_EQ(UnitLabel(in), "ft");
    EXPECT_EQ(UnitLabel(Input::Displ), "lb");
    EXPECT_TRUE(form->Result("LblVolume")->text().endsWith("ft^3"));
    // Moments in imperial units put the length first.
    for (const char *moment : {"LblRMT", "LblRML", "LblRMPDT", "LblRMPDL"})
        EXPECT_TRUE(form->Result(moment)->text().endsWith(" ft-lb")) << moment;
}

TEST_F(UnitsTest, ScaleToNewLengthUnitRescalesEveryLength) {
    Hull &h = form->hull;
    h.CritPtName[0] = "Deck edge";
    h.CritPtPos[0][0] = 20, h.CritPtPos[0][1] = 3, h.CritPtPos[0][2] = 4;
    const HullState before(h);
    Units([](UnitsDialog *d) {
        d->Option1[2]->click(); // ft - LT
        d->Option3[1]->click();
        d->SSTab1->setCurrentIndex(1);
        d->Option2[10]->click(); // fresh water, 0.0279 LT/ft^3
        d->CmdOk->click();
    });
    const float f = float(1.0 / 0.3048);
    EXPECT_EQ(LengthFactor("m", "ft"), f);
    for (size_t s = 1; s < before.stationX.size(); ++s)
        EXPECT_FLOAT_EQ(h.StationX[s], before.stationX[s] * f);
    EXPECT_FLOAT_EQ(h.ScaleFactor, f);
    EXPECT_FLOAT_EQ(h.CG[0][0], 10 * f);
    EXPECT_FLOAT_EQ(h.CG[2][0], 1 * f);
    EXPECT_FLOAT_EQ(h.Sink, before.sink * f);
    EXPECT_FLOAT_EQ(h.CritPtPos[0][0], 20 * f);
    EXPECT_FLOAT_EQ(h.CritPtPos[0][2], 4 * f);
    EXPECT_EQ(h.Trim, before.trim);
    EXPECT_EQ(h.Heel, before.heel);
    // The series defaults come from the new extents: deck to keel.
    EXPECT_NEAR(h.FirstSink, kDepth * f, 1e-4);
    EXPECT_NEAR(h.LastSink, 0, 1e-4);
    EXPECT_NEAR(h.SinkIncrement, kDepth * f / 10, 1e-5);
    // Same water line, so the volume in cubic feet and its fresh-water weight.
    const double volume = 180 * std::pow(double(f), 3);
    EXPECT_NEAR(h.Volume, volume, volume * 1e-5);
    EXPECT_NEAR(h.Displ, volume * double(0.0279f), volume * 1e-5);
    EXPECT_NEAR(h.Draft, kDraft * f, 1e-3);
}

// A hull that is no box (pointed, flared, uneven stations), opened with
// the model's weight and an off-centre centre of gravity, then heeled and
// trimmed in Fixed Position Mode and rescaled from metres to millimetres: the
// hull stays where it was, so every result of the tab follows the factor
// to the power of its dimension (lengths 1000, areas 1e6, volumes 1e9,
// second moments 1e12, weights in grams 1000, moments 1e6), percentages
// and coefficients stay, and the trim and heel keep their degrees (a trim
// or heel scaled with the lengths, or a sink left unscaled, moves the
// waterplane and changes them all).
TEST_F(UnitsTest, ScaledHeeledTrimmedFlaredHullStaysWhereItWas) {
    ScratchDir dir;
    const std::string path = WriteOffsetFile(dir.File("flared.ofe"), FlaredHullStations());
    Hull &h = form->hull;
    h.ModelWeight = float(90 * kSeaWater);
    h.CG[0][0] = 11, h.CG[1][0] = 0.2f, h.CG[2][0] = 1.2f;
    ASSERT_TRUE(form->OpenInputFile(QString::fromStdString(path), 0));
    ASSERT_EQ(h.LengthUnit, "m");
    ASSERT_EQ(h.WeightUnit, "kg");
    // Opened with the model's weight and centre of gravity, the hull floats
    // free: heeled towards the weight and trimmed, it displaces the weight
    // with its centre of buoyancy under the centre of gravity.
    {
        ASSERT_TRUE(h.SinkFree && h.TrimFree && h.HeelFree);
        EXPECT_LT(h.Heel, -1.0f);
        const auto ref = ReferenceIntegration(path, h.Sink, h.Trim, h.Heel);
        ASSERT_FALSE(ref.empty());
        EXPECT_NEAR(ref.at("I0"), 90, 90 * 1e-4);
        const MovedPoint g = MoveToPosition(11, 0.2, 1.2, h.Sink, h.Trim, h.Heel);
        EXPECT_NEAR(g.x, ref.at("CBpx"), 24 * 1e-4);
        EXPECT_NEAR(g.y, ref.at("CBpy"), 6 * 5e-5);
        EXPECT_GT(std::fabs(h.Trim), 0.1f);
    }
    form->ChkFixedPosition->setChecked(true);
    ASSERT_FALSE(h.SinkFree);
    h.Sink = 1.4f, h.Trim = -2.5f, h.Heel = 15;
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    form->ShowHydrostatics();
    const struct {
        const char *label;
        double power; // of the length factor; weights count 1000 each
        int weights;
    } rows[] = {
        {"LblVolume", 3, 0},          {"LblLCB", 0, 0},           {"LblXCB", 1, 0},
        {"LblYCB", 1, 0},             {"LblZCB", 1, 0},           {"LblWPArea", 2, 0},
        {"LblLCF", 0, 0},             {"LblXCF", 1, 0},           {"LblYCF", 1, 0},
        {"LblZCF", 1, 0},             {"LblWSArea", 2, 0},        {"LblXWS", 1, 0},
        {"LblYWS", 1, 0},             {"LblZWS", 1, 0},           {"LblRAT", 1, 0},
        {"LblRMT", 1, 1},             {"LblInertiaMomL", 4, 0},   {"LblInertiaMomT", 4, 0},
        {"LblGML", 1, 0},             {"LblGMT", 1, 0},           {"LblRMPDL", 1, 1},
        {"LblRMPDT", 1, 1},           {"LblWaterplaneCoeff", 0, 0}, {"LblPrismaticCoeff", 0, 0},
        {"LblBlockCoeff", 0, 0},      {"LblMidsectionCoeff", 0, 0}, {"LblWLLength", 1, 0},
        {"LblWLFwdX", 1, 0},          {"LblWLAftX", 1, 0},        {"LblWLBeam", 1, 0},
        {"LblDraft", 1, 0},
    };
    auto number = [&](const char *label) { return form->Result(label)->text().trimmed().section(' ', 0, 0).toDouble(); };
    std::vector<double> before;
    for (const auto &r : rows)
        before.push_back(number(r.label));
    ASSERT_GT(std::fabs(number("LblYCB")), 0.1); // heeled
    Units([](UnitsDialog *d) {
        d->Option1[7]->click(); // mm - g
        d->Option3[1]->click();
        d->SSTab1->setCurrentIndex(1);
        d->Option2[7]->click(); // sea water, 0.0010265 g/mm^3
        d->CmdOk->click();
    });
    EXPECT_EQ(h.LengthUnit, "mm");
    EXPECT_FLOAT_EQ(h.Sink, 1400);
    EXPECT_FLOAT_EQ(h.Trim, -2.5f);
    EXPECT_FLOAT_EQ(h.Heel, 15);
    form->ShowHydrostatics();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto &r = rows[i];
        const double f = std::pow(1000.0, r.power) * std::pow(1000.0, r.weights);
        // The metre figures carry three or two decimals.
        const double shown = r.power == 0 ? 0.006 : 0.006 * f;
        EXPECT_NEAR(number(r.label), before[i] * f, shown + 2e-5 * std::fabs(before[i] * f))
            << r.label << ": " << before[i] << " then " << form->Result(r.label)->text().toStdString();
    }
}

// Rescaled to millimetres the barge's results run to twelve and more
// digits, beyond what a single carries: the tab shows the digits the value
// carries and zeros, never those of its binary neighbour (the volume of
// 1.8E+11 mm^3 is the single 179999997952).
TEST_F(UnitsTest, MillimetreResultsShowTheDigitsTheyCarry) {
    Units([](UnitsDialog *d) {
        d->Option1[7]->click(); // mm - g
        d->Option3[1]->click();
        d->CmdOk->click();
    });
    form->ShowHydrostatics();
    const struct {
        const char *label;
        double value; // closed form
        const char *unit;
    } shown[] = {
        {"LblVolume", 20e3 * 6e3 * 1.5e3, "mm^3"},        // L B T
        {"LblWPArea", 20e3 * 6e3, "mm^2"},                // L B
        {"LblInertiaMomT", 20e3 * 216e9 / 12, "mm^4"},    // L B^3 / 12
        {"LblInertiaMomL", 6e3 * 8000e9 / 12, "mm^4"},    // B L^3 / 12
        {"LblDraft", 1.5e3, "mm"},
        {"LblZCB", 0.75e3, "mm"},
    };
    for (const auto &s : shown) {
        const QString text = form->Result(s.label)->text().trimmed();
        EXPECT_TRUE(text.endsWith(QString(" ") + s.unit)) << text.toStdString();
        const QString number = text.section(' ', 0, 0);
        EXPECT_NEAR(number.toDouble(), s.value, s.value * 1e-6) << s.label;
        // At most the nine significant digits that tell singles apart.
        const QString digits = number.section('.', 0, 0).remove(QRegularExpression("0+$"));
        EXPECT_LE(digits.size(), 9) << s.label << ": " << text.toStdString();
    }
    EXPECT_EQ(form->Boxes2[size_t(Input::Displ)]->text(), "184770000.00"); // grams
}

// Rescaled while floating free, then a displacement the hull cannot float:
// the failed solve goes back to the last solved position and centre of
// gravity, in the new unit.
TEST_F(UnitsTest, AFailedSolveAfterRescalingKeepsTheNewUnit) {
    Hull &h = form->hull;
    ASSERT_TRUE(h.SinkFree);
    Units([](UnitsDialog *d) {
        d->Option1[7]->click(); // mm - g
        d->Option3[1]->click();
        d->CmdOk->click();
    });
    ASSERT_EQ(h.LengthUnit, "mm");
    ASSERT_FLOAT_EQ(h.CG[0][0], 10000);
    NumberBox *displ = form->Boxes[size_t(Input::Displ)];
    displ->selectAll();
    QTest::keyClicks(displ, "99999999999"); // more than the barge displaces wholly under water
    QTest::keyClick(displ, Qt::Key_Return);
    const auto m = Messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].contains("cannot float")) << m[0].toStdString();
    EXPECT_NEAR(h.CG[0][0], 10000, 0.01);
    EXPECT_NEAR(h.CG[1][0], 0, 1e-6);
    EXPECT_NEAR(h.CG[2][0], 1000, 0.01);
    EXPECT_NEAR(h.Sink, kDraft * 1000, 0.1);
    EXPECT_NEAR(h.Volume, kLength * kBeam * kDraft * 1e9, 1e9 * 1e-3);
}

TEST_F(UnitsTest, UnitPairsOutsideTheTableScaleByOne) {
    EXPECT_EQ(LengthFactor("ft", "ft"), 1.0f);
    EXPECT_EQ(LengthFactor("m", "yd"), 1.0f);
    EXPECT_EQ(LengthFactor(" ft ", "in"), 12.0f);
    EXPECT_EQ(LengthFactor("M", "mm"), 1.0f); // exact case
    EXPECT_EQ(LengthFactor("cm", "in"), float(1 / 2.54));
    // Other typed units with "Scale" unavailable leave the lengths.
    const HullState before(form->hull);
    Units([](UnitsDialog *d) {
        d->Option1[8]->click();
        Type(d->TxtLengthUnit, "yd");
        Type(d->TxtWeightUnit, "cwt");
        Type(d->TxtSpecWt, "0.8");
        d->CmdOk->click();
    });
    EXPECT_EQ(form->hull.LengthUnit, "yd");
    EXPECT_EQ(form->hull.SpecWt, 0.8f);
    EXPECT_EQ(form->hull.StationX, before.stationX);
}

TEST_F(UnitsTest, CancelAndEscStoreNothing) {
    const HullState before(form->hull);
    Units([](UnitsDialog *d) {
        d->Option1[0]->click();
        d->Option3[1]->click();
        d->CmdCancel->click();
    });
    Units([](UnitsDialog *d) {
        d->Option1[3]->click();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(HullState(form->hull), before);
    EXPECT_EQ(UnitLabel(Input::Displ), "kg");
}

} // namespace
