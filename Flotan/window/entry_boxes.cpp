// Entry boxes and sliders of the seven inputs, and the apply-value
// sequence that follows them: store the input, move the hull, solve the
// equilibrium or only integrate, and refresh the displays.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSlider>
#include <QTabWidget>

#include <cmath>

#include "flotan/equilibrium.h"
#include "flotan/integration.h"
#include "flotan/number_text.h"
#include "flotan/position.h"
#include "main_form.h"
#include "message_boxes.h"

namespace flotan {

NumberBox::NumberBox(MainForm &form, Input input, int tab, QWidget *parent)
    : QLineEdit(parent), form_(form), input_(input), tab_(tab) {
    setAlignment(Qt::AlignRight);
    // Any change of the text, typed or written by the program, marks the
    // input; getting the focus clears the mark, so only typing counts.
    connect(this, &QLineEdit::textChanged, this, [this] { form_.Changed(input_) = true; });
}

void NumberBox::keyPressEvent(QKeyEvent *e) {
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (RefuseEntry()) {
            e->accept();
            return;
        }
        // Cleared before as well as after: a message shown while the value
        // is applied moves the focus away, and that must not apply it a
        // second time.
        form_.Changed(input_) = false;
        form_.ApplyFromBox(*this, false);
        form_.Changed(input_) = false;
        e->accept();
        return;
    }
    // Shortcuts and keys without a character (arrows, Delete, Tab) pass.
    const QString text = e->text();
    if (text.isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QChar c = text.at(0);
    const std::string &sep = form_.DecimalSeparator;
    const bool pass = c == QChar(8) || c == QLatin1Char('-') ||
                      (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                      (!sep.empty() && c == QLatin1Char(sep[0])) ||
                      (input_ == Input::Heel && tab_ == TabOffsetsView && c == QLatin1Char('p'));
    if (pass) {
        QLineEdit::keyPressEvent(e);
    } else {
        // Not typed into the box, but remembered: an entry such as "1e9"
        // must not quietly become 19.
        if (c.isPrint()) refused_ += c;
        e->accept();
    }
}

bool NumberBox::RefuseEntry() {
    if (refused_.isEmpty()) return false;
    const QString chars = refused_;
    refused_.clear();
    // The value in force, whatever the box showed when the entry began: a
    // value applied since (Enter keeps the focus in the box) or written
    // while the box had the focus (a hull opened) is the one shown.
    setText(form_.ShownText(input_, tab_));
    form_.Changed(input_) = false;
    selectAll();
    ShowFlotanMessage(&form_,
                      QStringLiteral("The entry was refused: \"%1\" cannot be part of a number. Type only "
                                     "digits, \"%2\" and \"-\".")
                          .arg(chars, QString::fromStdString(form_.DecimalSeparator)),
                      QMessageBox::Warning);
    form_.Changed(input_) = false;
    return true;
}

void NumberBox::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
    // Coming back from another program is no new entry: the text, its
    // selection and what was typed before stay as they were.
    if (away_ && e->reason() == Qt::ActiveWindowFocusReason) {
        away_ = false;
        return;
    }
    away_ = false;
    // A box entered from the keyboard has its whole text selected; one
    // clicked with the mouse keeps the caret where it was clicked.
    if (e->reason() != Qt::MouseFocusReason) selectAll();
    form_.Changed(input_) = false;
    // A focus that comes back from a message keeps the entry under way.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) refused_.clear();
}

void NumberBox::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    // Another program took the keyboard (no window of ours is active): the
    // box is not left, so an entry under way is neither applied nor lost.
    if (e->reason() == Qt::ActiveWindowFocusReason && !QApplication::activeWindow()) {
        away_ = true;
        return;
    }
    if (form_.Changed(input_) && RefuseEntry()) return;
    if (form_.Changed(input_)) {
        form_.Changed(input_) = false;
        form_.ApplyFromBox(*this, true);
        form_.Changed(input_) = false;
    }
}

void MainForm::SetInputValue(Input input, double number) {
    const float v = static_cast<float>(number);
    switch (input) {
    case Input::Sink:
        hull.Sink = v;
        break;
    case Input::Trim:
        hull.Trim = -v;
        break;
    case Input::Heel:
        hull.Heel = v;
        break;
    case Input::XCG:
        hull.CG[0][0] = v;
        break;
    case Input::YCG:
        hull.CG[1][0] = v;
        break;
    case Input::ZCG:
        hull.CG[2][0] = v;
        break;
    case Input::Displ:
        hull.Displ = v;
        break;
    }
}

void MainForm::Recompute(Input input) {
    if (!hull.HullOpen) return;
    if (input == Input::Sink || input == Input::Trim || input == Input::Heel)
        Module1::TransformOffsets(hull, hull.Sink, hull.Trim, hull.Heel);
    bool solve = false;
    if (input == Input::Displ)
        solve = true;
    else if (input == Input::Sink)
        solve = false;
    else
        solve = hull.SinkFree;
    if (solve) {
        Module1::SolveEquilibrium(hull, *host_);
    } else {
        host_->SetBusyCursor(true);
        Module1::ComputeHydrostatics(hull);
        host_->SetBusyCursor(false);
    }
}

void MainForm::RefreshTab(int tab) {
    if (tab == TabOffsetsView) {
        ShowPosition();
        UpdateCGPosition();
    } else if (tab == TabHydrostatics) {
        ShowHydrostatics();
    } else if (tab == TabSectionData) {
        ShowSectionList();
    }
}

void MainForm::ApplyPendingEntry() {
    if (auto *box = dynamic_cast<NumberBox *>(focusWidget())) {
        if (Changed(box->InputOf())) {
            Changed(box->InputOf()) = false;
            ApplyFromBox(*box, false);
            Changed(box->InputOf()) = false;
        }
    }
}

void MainForm::ApplyFromBox(NumberBox &box, bool lostFocus) {
    // One value at a time: a message of the solver opens a modal loop in
    // which other controls could ask for another apply.
    if (!hull.HullOpen || applying_) return;
    applying_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{applying_};
    const std::string text = Module1::CleanNumberText(box.text().toStdString());
    const double number = Module1::TextToNumber(text);
    // A number beyond single precision has no place on the hull: refused,
    // and the box shows the value in force again.
    if (!std::isfinite(static_cast<float>(number))) {
        ShowFlotanMessage(
            this,
            QStringLiteral("The number %1 is larger than Flotan can hold (%2 at most) and was not "
                           "applied.")
                .arg(box.text().trimmed().left(40),
                     QString::fromStdString(Module1::SettingsNumberText(3.402823e38f))),
            QMessageBox::Warning);
        RefreshTab(box.TabOf());
        return;
    }
    SetInputValue(box.InputOf(), number);
    Recompute(box.InputOf());
    RefreshTab(box.TabOf());
    if (lostFocus && SSTab1->currentIndex() != box.TabOf()) RefreshTab(SSTab1->currentIndex());
}

namespace {

// Value of an input from a slider position.
double ValueFromPosition(Input input, int position, float sliderScale) {
    switch (input) {
    case Input::Trim:
        return position / 1000.0; // the trim shown
    case Input::Heel:
        return position / 100.0;
    default:
        return sliderScale != 0.0f ? -position / static_cast<double>(sliderScale) : 0.0;
    }
}

const char *kBoxMask[kInputCount] = {"###0.000", "###0.000", "##0.000",    "###0.000",
                                     "###0.000", "###0.000", "#######0.00"};

std::string Trimmed(const std::string &s) {
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

} // namespace

void MainForm::SliderMoved(Input input, int position) {
    if (!hull.HullOpen) return;
    const double v = ValueFromPosition(input, position, SliderScale);
    SetInputValue(input, v);
    Boxes[size_t(input)]->setText(
        QString::fromStdString(Trimmed(Module1::FormatPadded(static_cast<float>(v), kBoxMask[int(input)]))));
}

void MainForm::ApplyFromSlider(Input input) {
    if (!hull.HullOpen || applying_) return;
    applying_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{applying_};
    SliderMoved(input, Sliders[size_t(input)]->sliderPosition());
    Boxes2[size_t(input)]->setText(Boxes[size_t(input)]->text());
    Recompute(input);
    RefreshTab(TabOffsetsView);
}

} // namespace flotan
