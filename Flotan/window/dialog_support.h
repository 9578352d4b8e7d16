// Pieces shared by the dialogs of the hydrostatics program: the fixed
// dialog frame, number boxes with their key filter and select-all rule,
// colour swatches, the colour chooser and the program's message boxes.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace flotan {

// A modal dialog with a fixed border, no minimise or maximise box and no
// task-bar entry, hidden (not destroyed) by its buttons.
class FixedDialog : public QDialog {
public:
    FixedDialog(QWidget *parent, const char *name, const QString &caption, int widthTwips, int heightTwips);
    // Fixes the size once the controls are laid out: the design size, or
    // larger when the fonts need it.
    void FixSize();
    // Whether Esc closes the dialog as Cancel does (true unless a dialog
    // has no cancel button).
    void SetEscapeCloses(bool on) { escCloses_ = on; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QSize design_;
    bool escCloses_ = true;
};

// A push button with the name the automation knows it by.
QPushButton *NamedButton(const char *name, const QString &text, QWidget *parent = nullptr);

// The "Ok" button "CmdOk", the dialog's default, and the "Cancel" button
// "CmdCancel", which rejects the dialog; Ok's action is the caller's.
void MakeOkCancel(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, QWidget *parent = nullptr);

// Twips of the design sizes to pixels.
inline int Px(int twips) { return twips / 15; }

// What a number box lets through besides Backspace, Enter and keys that
// type nothing (arrows, Tab, Esc go their usual way).
enum class BoxKeys {
    Decimal,       // digits and the decimal separator
    SignedDecimal, // digits, the decimal separator and "-"
    Digits,        // digits only
    Any            // every key
};

// A text box of a dialog: the key filter of its kind; focus from the
// keyboard selects the whole text, a mouse click keeps the caret.
class DialogBox : public QLineEdit {
public:
    DialogBox(BoxKeys keys, const std::string *decimalSeparator, QWidget *parent = nullptr);
    // Called when the box loses the focus (the check of a width box).
    std::function<void()> onLostFocus;
    // Called when the box gets the focus.
    std::function<void()> onGotFocus;
    BoxKeys Keys() const { return keys_; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    BoxKeys keys_;
    const std::string *sep_;
};

// The decimal separator of the user's locale (LC_NUMERIC of the
// environment, whatever the process uses): a number box takes it beside
// the separator it shows.
QChar LocaleDecimalSeparator();
// A key a number box dropped is remembered, so that the entry is refused
// whole rather than read as another number; a text set by the program, an
// emptied box and a new entry (focus from outside a message) forget them.
void NoteRefusedKey(QLineEdit *box, QChar c);
void ClearRefusedKeys(QLineEdit *box);
void WatchRefusedKeys(QLineEdit *box);
// (A box marks its own key handling with the property "typing".)
// Reads a whole number: optional "-", digits, at most one "." or locale
// separator, an optional exponent; blanks around it are ignored and an
// empty text reads 0. False for anything else ("1.5x", "1-2", "-", "12 ft").
bool ReadNumberText(const QString &text, double &value);
// Reads a box of a dialog. A remembered dropped key, a text that is not a
// number or a number beyond single precision is said in a message naming
// what the box holds; the box gets the focus with its text selected and
// the answer is false, value unchanged. singleRange false leaves the
// range to the caller.
bool BoxValue(QWidget *dialog, QLineEdit *box, const QString &what, double &value, bool singleRange = true);

// A colour swatch: a box painted in one 32-bit RGB colour (red in the low
// byte). Double-click calls onDoubleClick; getting the focus calls
// onGotFocus.
class ColorSwatch : public QFrame {
public:
    explicit ColorSwatch(QWidget *parent = nullptr);
    void SetColor(uint32_t rgb);
    uint32_t Color() const { return color_; }
    std::function<void()> onDoubleClick;
    std::function<void()> onGotFocus;

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    uint32_t color_ = 0;
};

// 32-bit RGB (red in the low byte) to and from a Qt colour.
QColor ToQColor(uint32_t rgb);
uint32_t FromQColor(const QColor &c);

// The colour chooser, opened on the given colour. True and the chosen
// colour when the user confirms; false (colour unchanged) on cancel.
bool ChooseColor(QWidget *parent, uint32_t &rgb);

// A plain message box titled "Flotan" (or the given title) with an OK
// button; flags are those of platform::MessageBox.
void DialogMessage(QWidget *parent, const QString &text, int flags = 0, const QString &title = {});

// A value in a number mask without the padding ("####0.000" gives 1.500).
QString MaskedText(float value, const char *mask);
// A typed number read as the program reads every box; empty reads 0.
double BoxNumber(const QLineEdit *box);
// A typed number read into single precision, refused as BoxValue refuses.
bool BoxSingle(QWidget *dialog, QLineEdit *box, const QString &what, float &value);
// The words that refuse a typed number beyond single precision.
QString TooLargeText(const QString &what, const QLineEdit *box);
// A single-precision value as the general number format writes it: at most
// seven significant digits, exponent form "1E-08" for small and large
// magnitudes, the given decimal separator.
QString GeneralNumber(float value, const std::string &decimalSeparator);

} // namespace flotan
