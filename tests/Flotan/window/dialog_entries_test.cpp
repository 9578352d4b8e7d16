// Every number box of the dialogs, typed into as a user does, under the C
// locale and under de_DE (decimal comma): a text that is not a number is
// refused whole with a message and changes nothing; "1,5" is 1.5 where the
// locale's separator is ",", and never 15; an empty box reads as 0. The
// boxes are found from each dialog's own children, so a box added later
// joins the sweep.
#include "dialog_fixture.h"

#include <cstdlib>

#include "setup_dialogs.h"

namespace flotan::testing {
namespace {

// The number boxes of a dialog, in the order of its children.
std::vector<QLineEdit *> NumberBoxes(QWidget *dialog) {
    std::vector<QLineEdit *> r;
    for (QLineEdit *b : dialog->findChildren<QLineEdit *>()) {
        // A DialogBox that takes any key holds free text, so it is left out; sending it "1.5x"
        // would not have to be refused.
        if (auto *d = dynamic_cast<DialogBox *>(b); d && d->Keys() != BoxKeys::Any) r.push_back(b);
        if (dynamic_cast<DialogNumberBox *>(b)) r.push_back(b);
    }
    return r;
}

// What an entry left behind.
struct Outcome {
    // Only whether something was said is kept, not the wording, so a changed message text does not
    // break the sweep.
    bool messages = false;
    HullState hull;
    std::array<float, 6> series{};
    std::array<int, 3> widths{};
    QString tag;
    bool Same(const Outcome &o) const {
        return messages == o.messages && hull == o.hull && series == o.series && widths == o.widths &&
               tag == o.tag;
    }
};

// Prints a part of the outcome: series 0, 2 and 3 are the first sink, the sink increment and the
// first heel. Two outcomes can therefore print alike and still compare unequal, for example when
// only the last heel differs.
void PrintTo(const Outcome &o, std::ostream *os) {
    *os << (o.messages ? "said, " : "silent, ");
    PrintTo(o.hull, os);
    *os << " series " << o.series[0] << " " << o.series[2] << " " << o.series[3] << " widths " << o.widths[0]
        << " tag " << o.tag.toStdString();
}

bool operator==(const Outcome &a, const Outcome &b) { return a.Same(b); }

class EntrySweep : public DialogTest {
protected:
    // LC_ALL belongs to the process, not to the fixture, so it is cleared here or the German
    // locale would reach the tests that run afterwards.
    void TearDown() override {
        unsetenv("LC_ALL");
        DialogTest::TearDown();
    }

    // Copies the values out of the form, so an outcome taken earlier stays as it was when fresh()
    // or a later entry changes the hull. The order of the series matters to PrintTo, which picks
    // by index.
    Outcome State(bool messages, const QString &tag = {}) {
        const Hull &h = form->hull;
        Outcome o{messages, HullState(h), {}, {}, {}};
        o.series = {h.FirstSink, h.LastSink, h.SinkIncrement, h.FirstHeel, h.LastHeel, h.HeelIncrement};
        o.widths = {form->prefs.LightLineWidth, form->prefs.MediumLineWidth, form->prefs.HeavyLineWidth};
        o.tag = tag;
        return o;
    }

    // Types the text into box i of the dialog a menu command opens, presses
    // Ok, and answers a question that follows with Yes.
    Outcome ThroughCommand(QAction *command, size_t i, const QString &text, std::function<void(QWidget *)> prepare) {
        // One handler serves both the dialog and the question that may follow it, and tells them
        // apart by object name. It captures by value, because the driver keeps its own copies. A
        // failed ASSERT_LT leaves only this lambda, not the test.
        const auto handler = [=](QWidget *w) {
            if (w->objectName() == "AcceptDataDlg") {
                static_cast<AcceptDataDialog *>(w)->CmdYes->click();
                return;
            }
            if (prepare) prepare(w);
            const auto boxes = NumberBoxes(w);
            ASSERT_LT(i, boxes.size());
            GiveFocus(boxes[i]);
            Type(boxes[i], text);
            w->findChild<QPushButton *>("CmdOk")->click();
            // Still visible after Ok means the entry was refused. The dialog is then closed
            // without accepting, so that nothing typed is taken over and the next case does not
            // find it open.
            if (!w->isVisible()) return;
            if (auto *c = w->findChild<QPushButton *>("CmdCancel"))
                c->click();
            else
                static_cast<QDialog *>(w)->reject();
        };
        // Queued more than once because the number of windows differs by case: a refused entry
        // shows the dialog only, an accepted one may bring the question too.
        for (int k = 0; k < 3; ++k)
            driver->Then(handler);
        command->trigger();
        QApplication::processEvents();
        const bool said = !Messages().empty();
        driver = std::make_unique<Answerer>(); // handlers left over are dropped
        return State(said);
    }

    // These dialogs are built directly on the hull and shown without a menu command, so no handler
    // is queued for them. Their tag goes into the outcome as well: a refusal must leave it empty
    // to match the expected state.
    template <class D> Outcome ThroughSetup(size_t i, const QString &text) {
        D dlg(form->hull, form->DecimalSeparator);
        dlg.FillFromHull();
        dlg.show();
        const auto boxes = NumberBoxes(&dlg);
        EXPECT_LT(i, boxes.size());
        GiveFocus(boxes[i]);
        Type(boxes[i], text);
        dlg.CmdOk->click();
        QApplication::processEvents();
        const bool said = !Messages().empty();
        return State(said, dlg.Tag());
    }

    // A box is known by its index, not by a pointer, since each run works on a newly opened dialog
    // and finds its boxes again.
    struct Entry {
        QString name;
        std::function<Outcome(size_t, const QString &)> run;
        size_t boxes;
    };

    std::vector<Entry> Entries() {
        // Fills in the names P1 to P6 before the number is typed; the cast makes it do nothing on
        // another dialog. fresh() clears the names again.
        const auto named = [](QWidget *w) {
            if (auto *d = dynamic_cast<CriticalPointsDialog *>(w))
                for (int s = 0; s < 6; ++s)
                    d->TxtName[size_t(s)]->setText(QString("P%1").arg(s + 1));
        };
        const auto other = [](QWidget *w) {
            if (auto *d = dynamic_cast<UnitsDialog *>(w)) d->Option2[16]->click();
        };
        struct Command {
            const char *name;
            QAction *action;
            std::function<void(QWidget *)> prepare;
        };
        std::vector<Entry> r;
        for (const Command &c : {Command{"AddWtDlg", form->MnuEditAddWt, {}},
                                 Command{"RMPDDlg", form->MnuToolsZCGfromRMPD, {}},
                                 Command{"DraftsAndFBsDlg", form->MnuToolsDrafts, {}},
                                 Command{"CritPtsDlg", form->MnuEditCritPts, named},
                                 Command{"UnitsDlg", form->MnuEditUnits, other},
                                 Command{"PreferencesDlg", form->MnuEditPreferences, {}}}) {
            // Counts the boxes from the dialog itself.
            size_t count = 0;
            // Capturing count by reference is sound only because the command is triggered while
            // this pass of the loop still runs.
            driver->Then([&](QWidget *w) {
                count = NumberBoxes(w).size();
                static_cast<QDialog *>(w)->reject();
            });
            c.action->trigger();
            QApplication::processEvents();
            // Without this check a dialog with no boxes found would pass unnoticed, as the loop
            // over its boxes would run zero times.
            EXPECT_GT(count, 0u) << c.name;
            // Copied out of c, because the stored function is called after the list c refers to is
            // gone.
            QAction *action = c.action;
            auto prepare = c.prepare;
            r.push_back({c.name, [=, this](size_t i, const QString &t) { return ThroughCommand(action, i, t, prepare); },
                         count});
        }
        // Built only to count their boxes; ThroughSetup makes its own dialog for every run.
        FormCurvesDlg f(form->hull, form->DecimalSeparator);
        StabCurveDlg s(form->hull, form->DecimalSeparator);
        r.push_back({"FormCurvesDlg", [this](size_t i, const QString &t) { return ThroughSetup<FormCurvesDlg>(i, t); },
                     NumberBoxes(&f).size()});
        r.push_back({"StabCurveDlg", [this](size_t i, const QString &t) { return ThroughSetup<StabCurveDlg>(i, t); },
                     NumberBoxes(&s).size()});
        return r;
    }
};

TEST_F(EntrySweep, EveryDialogBoxRefusesWhatIsNoNumberAndReadsTheLocalesComma) {
    // Forty nines are about 1e40, beyond the largest float of about 3.4e38: all digits, yet no
    // number the hull can hold.
    const QString huge(40, '9');
    const float spec0 = form->hull.SpecWt;
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        setenv("LC_ALL", locale, 1);
        const bool comma = LocaleDecimalSeparator() == QLatin1Char(',');
        // Fails if the German locale is not installed, where the separator would stay a point and
        // the comma case would go untested.
        EXPECT_EQ(comma, std::string(locale) != "C");
        for (const Entry &e : Entries()) {
            for (size_t i = 0; i < e.boxes; ++i) {
                SCOPED_TRACE(QString("%1 box %2 under %3").arg(e.name).arg(i).arg(locale).toStdString());
                // Each case starts from the same hull: what one entry did is
                // undone by reopening the barge.
                const auto fresh = [&]() -> Outcome {
                    Hull &h = form->hull;
                    h.CG[0][0] = 10, h.CG[1][0] = 0, h.CG[2][0] = 1;
                    h.SpecWt = spec0, h.LengthUnit = "m", h.WeightUnit = "kg";
                    h.CritPtName = {};
                    for (auto &p : h.CritPtPos)
                        p[0] = p[1] = p[2] = 0;
                    EXPECT_TRUE(form->OpenInputFile(EXAMPLE_OFFSETS, 0));
                    form->prefs.LightLineWidth = 1, form->prefs.MediumLineWidth = 2,
                    form->prefs.HeavyLineWidth = 3;
                    return State(false);
                };
                const Outcome before = fresh();
                const Outcome point = e.run(i, "1.5");
                fresh();
                const Outcome comma15 = e.run(i, "1,5");
                // A refusal is the untouched state plus a message, so any changed field, or a tag
                // that was set, fails the comparison.
                Outcome refused = before;
                refused.messages = true;
                if (comma)
                    EXPECT_EQ(comma15, point) << "\"1,5\" read otherwise than \"1.5\"";
                else
                    EXPECT_EQ(comma15, refused) << "\"1,5\" not refused under C";
                // "1.5x" starts with a valid number, which catches a parser that stops at the
                // first bad character and keeps 1.5.
                for (const QString &t : {QString("1.5x"), huge}) {
                    fresh();
                    EXPECT_EQ(e.run(i, t), refused) << t.toStdString();
                }
                fresh();
                const Outcome empty = e.run(i, "");
                fresh();
                // The empty box is compared with a typed "0" and not with a fixed result, so it
                // holds for a box that accepts zero and for one that answers it with a message.
                EXPECT_EQ(empty, e.run(i, "0")) << "an empty box is not read as 0";
            }
        }
    }
}

// The fixture of the fault: the barge at 184770 kg, 1,5 kg added under
// de_DE, is 184771.5 kg, never 184785.
TEST_F(EntrySweep, AWeightWithADecimalCommaUnderGermanIsOneAndAHalf) {
    // Set before the command is triggered, so the dialog is opened and read under the German
    // locale.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    driver->Then([](QWidget *w) {
        auto *d = As<AddWeightDialog>(w, "AddWtDlg");
        if (!d) return;
        Type(d->TxtWt, "1,5");
        Type(d->TxtXPos, "10");
        Type(d->TxtYPos, "0");
        Type(d->TxtZPos, "1");
        d->CmdOk->click();
    });
    form->MnuEditAddWt->trigger();
    QApplication::processEvents();
    // Near 184770 floats lie 1/64 apart, so 184771.5 is exact, and the few steps EXPECT_FLOAT_EQ
    // allows are far less than the 13.5 kg between 1.5 and 15.
    EXPECT_FLOAT_EQ(form->hull.Displ, float(kWeight + 1.5));
}

} // namespace
} // namespace flotan::testing
