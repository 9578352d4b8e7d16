// Fixture of the dialog tests: a main window (not shown) with the example
// box barge (20 x 6 x 4 m, stations every 2 m) floating in sea water at
// 184770 kg with its centre of gravity at (10, 0, 1): draft 1.5 m, KB 0.75,
// BM = B^2 / 12T = 2, GM 1.75. Commands run through the menu entries; the
// modal dialogs are answered by an Answerer.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog_commands.h"
#include "dialog_forms.h"
#include "main_form.h"
#include "window_test_support.h"

namespace flotan::testing {

inline constexpr double kLength = 20, kBeam = 6, kDepth = 4, kDraft = 1.5, kSeaWater = 1026.5;
inline constexpr double kWeight = kLength * kBeam * kDraft * kSeaWater; // 184770 kg

// What a dialog may change of the hull: compared whole before and after.
struct HullState {
    float sink, trim, heel, displ, specWt, scale, volume;
    std::array<float, 6> cg;
    std::string lengthUnit, weightUnit;
    bool bowAtLowerX, heelFree;
    std::vector<float> stationX;
    std::array<std::string, 6> names;
    std::array<float, 18> critPts;

    explicit HullState(const Hull &h)
        : sink(h.Sink), trim(h.Trim), heel(h.Heel), displ(h.Displ), specWt(h.SpecWt), scale(h.ScaleFactor),
          volume(h.Volume), cg{h.CG[0][0], h.CG[1][0], h.CG[2][0], h.CG[0][1], h.CG[1][1], h.CG[2][1]},
          lengthUnit(h.LengthUnit), weightUnit(h.WeightUnit), bowAtLowerX(h.BowAtLowerX),
          heelFree(h.HeelFree), stationX(h.StationX), names(h.CritPtName) {
        for (int i = 0; i < 6; ++i)
            for (int a = 0; a < 3; ++a)
                critPts[size_t(3 * i + a)] = h.CritPtPos[i][a];
    }
    bool operator==(const HullState &) const = default;
};

inline void PrintTo(const HullState &s, std::ostream *os) {
    *os << "sink " << s.sink << " trim " << s.trim << " heel " << s.heel << " displ " << s.displ << " zcg "
        << s.cg[2] << " " << s.lengthUnit << "/" << s.weightUnit;
}

// Answers modal windows as they are shown: every showing of a dialog (the
// dialogs are hidden and shown again, not made anew) takes the next
// handler, even while another handler runs. Message boxes are recorded and
// closed with their default answer; a dialog with no handler left is
// refused, so a test never waits for a hand.
class Answerer : public QObject {
public:
    using Handler = std::function<void(QWidget *)>;
    struct Seen {
        QString text, title;
        int icon = 0;
    };
    Answerer() { qApp->installEventFilter(this); }
    ~Answerer() override { qApp->removeEventFilter(this); }
    void Then(Handler h) { handlers_.push_back(std::move(h)); }
    std::vector<Seen> messages;

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(o);
        if (!w->isWindow() || !w->isModal()) return false;
        QPointer<QWidget> p(w);
        // Answered from the dialog's own event loop, once it runs.
        QTimer::singleShot(0, this, [this, p] {
            if (p && p->isVisible()) Answer(p);
        });
        return false;
    }

private:
    void Answer(QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            messages.push_back({box->text(), box->windowTitle(), int(box->icon())});
            if (box->defaultButton())
                box->defaultButton()->click();
            else if (box->escapeButton())
                box->escapeButton()->click();
            else
                box->done(0);
            return;
        }
        if (handlers_.empty()) {
            if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
            return;
        }
        Handler h = std::move(handlers_.front());
        handlers_.pop_front();
        h(w);
    }
    std::deque<Handler> handlers_;
};

// The dialog behind a modal widget, found by its name.
template <class T> T *As(QWidget *w, const char *name) {
    if (!w || w->objectName() != QLatin1String(name)) {
        ADD_FAILURE() << "expected " << name << ", got " << (w ? w->objectName().toStdString() : "nothing");
        return nullptr;
    }
    return static_cast<T *>(w);
}

// Replaces a box's text by typing, as a user does after tabbing into it.
inline void Type(QLineEdit *box, const QString &text) {
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, text);
}

// Moves the focus to a control as Tab does; when the dialog is not the
// active window (the test platform may not activate it), the control gets
// the focus event directly.
inline void GiveFocus(QWidget *w) {
    w->setFocus(Qt::TabFocusReason);
    if (!w->hasFocus()) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(w, &in);
    }
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stored preferences start from nothing in every test.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Flotan", "Flotan").clear();
        driver = std::make_unique<Answerer>();
        form = std::make_unique<MainForm>();
        form->SetStartState();
        Hull &h = form->hull;
        h.ModelCGKnown = true;
        h.ModelWeight = float(kWeight);
        h.ModelUnits = 2; // m - kg
        h.CG[0][0] = 10, h.CG[1][0] = 0, h.CG[2][0] = 1;
        ASSERT_TRUE(form->OpenInputFile(EXAMPLE_OFFSETS, 0));
        ASSERT_NEAR(h.Sink, kDraft, 1e-4);
        commands = DialogCommandsOf(*form);
        ASSERT_NE(commands, nullptr);
    }

    void TearDown() override {
        for (const auto &m : driver->messages)
            ADD_FAILURE() << "unexpected message: " << m.text.toStdString();
    }

    // The messages shown since the last call, emptied.
    std::vector<QString> Messages() {
        std::vector<QString> r;
        for (const auto &m : driver->messages)
            r.push_back(m.text);
        driver->messages.clear();
        return r;
    }

    // Runs a menu command; the handlers given answer its modal windows in
    // order.
    void Run(QAction *command, std::initializer_list<Answerer::Handler> handlers) {
        for (const auto &h : handlers)
            driver->Then(h);
        command->trigger();
        QApplication::processEvents();
    }

    // Runs a menu command whose dialog (of the given name) the work
    // function operates; further handlers answer what it opens.
    template <class T>
    void Work(QAction *command, const char *name, std::function<void(T *)> work,
              std::initializer_list<Answerer::Handler> more = {}) {
        driver->Then([work, name](QWidget *w) {
            if (auto *d = As<T>(w, name)) work(d);
        });
        for (const auto &h : more)
            driver->Then(h);
        command->trigger();
        QApplication::processEvents();
    }

    QString UnitLabel(Input in) { return form->UnitLabels[size_t(in)]->text(); }

    std::unique_ptr<Answerer> driver;
    std::unique_ptr<MainForm> form;
    DialogCommands *commands = nullptr;
};

// Answers the accept-data question with Yes or No, recording what it asked.
struct AcceptAnswer {
    QString caption, prompt, values;
    bool asked = false;
    Answerer::Handler Answer(bool yes) {
        return [this, yes](QWidget *w) {
            auto *d = As<AcceptDataDialog>(w, "AcceptDataDlg");
            if (!d) return;
            asked = true;
            caption = d->windowTitle();
            prompt = d->Label2->text();
            values = d->Label1->text();
            (yes ? d->CmdYes : d->CmdNo)->click();
        };
    }
};

} // namespace flotan::testing
