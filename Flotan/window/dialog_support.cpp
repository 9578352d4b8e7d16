/*
 * Gives the dialogs their fixed frame, their number entry, their colour handling and their
 * messages. A key typed into a number box passes the box's filter or is dropped and remembered in
 * a property of the box. BoxValue, called when a dialog is confirmed, looks at that memory first
 * and only then reads the text, so a dropped key cannot silently turn one number into another. The
 * memory is cleared by an emptied box, a text set by the program, a new entry or the refusal
 * itself. Colours travel as 32-bit values with red in the low byte and become Qt colours only for
 * painting and choosing.
 */
#include "dialog_support.h"

#include <QColorDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <charconv>
#include <clocale>
#include <cmath>
#include <langinfo.h>
#include <locale.h>

#include "flotan/number_text.h"
#include <platform/message_box.h>

namespace flotan {

// With no parent given, the button belongs to nobody until a layout installed on a dialog adopts
// it.
QPushButton *NamedButton(const char *name, const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Only Cancel is connected here. The caller must connect Ok itself, as it usually has entries to
// check before accepting.
void MakeOkCancel(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, QWidget *parent) {
    ok = NamedButton("CmdOk", "Ok", parent);
    ok->setDefault(true);
    cancel = NamedButton("CmdCancel", "Cancel", parent);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
}

FixedDialog::FixedDialog(QWidget *parent, const char *name, const QString &caption, int widthTwips,
                         int heightTwips)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    // Only noted here, because the controls do not exist yet; the derived constructor calls
    // FixSize once its layout is complete. Fifteen twips make a pixel, so 3900 by 1770 becomes 260
    // by 118.
    design_ = QSize(Px(widthTwips), Px(heightTwips));
}

// Takes the larger of the layout's wish and the design size, separately for width and height.
void FixedDialog::FixSize() { setFixedSize(sizeHint().expandedTo(design_)); }

void FixedDialog::keyPressEvent(QKeyEvent *e) {
    // QDialog would reject the dialog on Esc. Accepting the event ends it here, so it does not
    // travel on to a parent either.
    if (e->key() == Qt::Key_Escape && !escCloses_) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- Number boxes -------------------------------------------------------------

QChar LocaleDecimalSeparator() {
    // The user's locale, not the process's: the program runs with
    // LC_NUMERIC "C" so that every file is written with ".".
    QChar c('.');
    if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", locale_t(nullptr))) {
        const char *radix = nl_langinfo_l(RADIXCHAR, loc);
        // Takes the separator only if it is a single ASCII byte. A longer one, such as a
        // multi-byte UTF-8 character, leaves the default ".".
        if (radix && radix[0] && static_cast<unsigned char>(radix[0]) < 128 && !radix[1])
            c = QChar::fromLatin1(radix[0]);
        // The radix string belongs to the locale object, so it must be read before this call.
        freelocale(loc);
    }
    return c;
}

namespace {

// A dynamic property holds the dropped keys, so the functions below work on any QLineEdit and not
// only on a DialogBox.
constexpr const char *kRefusedKeys = "refusedKeys";

} // namespace

void NoteRefusedKey(QLineEdit *box, QChar c) {
    // Control characters and the null character are not printable and leave no trace. Several
    // dropped keys add up in the order typed.
    if (c.isPrint()) box->setProperty(kRefusedKeys, box->property(kRefusedKeys).toString() + c);
}

void ClearRefusedKeys(QLineEdit *box) { box->setProperty(kRefusedKeys, QString()); }

void WatchRefusedKeys(QLineEdit *box) {
    // A text set by the program, or emptied, is a new entry.
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString &t) {
        // While DialogBox handles a key, "typing" is true and the memory survives the change of
        // text. With "," refused, typing "1,5" leaves "15" in the box and "," remembered.
        if (t.isEmpty() || !box->property("typing").toBool()) ClearRefusedKeys(box);
    });
}

// Walks the text once with i and accepts it only if i ends exactly at its end; value is written
// only on success. "2.5D-3" ends at 6 of 6 and is read, while "1.5x" stops at 3 of 4 and is
// refused.
bool ReadNumberText(const QString &text, double &value) {
    // A whole number: an optional "-", digits and at most one decimal
    // separator ("." or the locale's); nothing else, not even a unit.
    const QString t = text.trimmed();
    const QChar locale = LocaleDecimalSeparator();
    if (t.isEmpty()) {
        value = 0.0; // an empty box counts as 0
        return true;
    }
    const auto digit = [&](int k) { return k < t.size() && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9'); };
    int i = 0, digits = 0;
    if (t[i] == QLatin1Char('-')) ++i;
    for (; digit(i); ++i)
        ++digits;
    if (i < t.size() && (t[i] == QLatin1Char('.') || t[i] == locale))
        for (++i; digit(i); ++i)
            ++digits;
    // Digits on either side of the separator will do: ".5" and "5." pass, while "-" and "." do
    // not.
    if (digits == 0) return false;
    // An exponent ("1E39", "2.5D-3") where a box takes it.
    if (i < t.size() && QString("EeDd").contains(t[i])) {
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
        if (!digit(i)) return false;
        while (digit(i))
            ++i;
    }
    if (i != t.size()) return false;
    value = Module1::TextToNumber(t.toStdString());
    return true;
}

// The dropped keys are tested before the text, because what remains in the box may look like a
// good number.
bool BoxValue(QWidget *dialog, QLineEdit *box, const QString &what, double &value, bool singleRange) {
    const QString refused = box->property(kRefusedKeys).toString();
    QString text;
    if (!refused.isEmpty())
        text = QString("The %1 was refused: \"%2\" cannot be part of a number. Type only digits, \"%3\" and "
                       "\"-\".")
                   .arg(what, refused.left(20), QString(LocaleDecimalSeparator()));
    else if (!ReadNumberText(box->text(), value))
        text = QString("The %1 \"%2\" is not a number.").arg(what, box->text().trimmed().left(40));
    else if (singleRange && !std::isfinite(float(value)))
        text = TooLargeText(what, box);
    else
        return true;
    // Forgotten once reported, or the next Ok would refuse the corrected entry for the same key.
    ClearRefusedKeys(box);
    DialogMessage(dialog, text);
    box->setFocus(Qt::OtherFocusReason);
    // A box that already has the focus gets no new focus event from setFocus, so the selection is
    // made explicitly.
    box->selectAll();
    return false;
}

DialogBox::DialogBox(BoxKeys keys, const std::string *decimalSeparator, QWidget *parent)
    : QLineEdit(parent), keys_(keys), sep_(decimalSeparator) {
    WatchRefusedKeys(this);
}

void DialogBox::keyPressEvent(QKeyEvent *e) {
    const QString t = e->text();
    const int k = e->key();
    const bool passes = [&] {
        if (keys_ == BoxKeys::Any) return true;
        // Enter, Esc and Backspace may carry a control character as their text, so they are let
        // through by key code before the text is examined.
        if (k == Qt::Key_Backspace || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape)
            return true;
        // Keys that type nothing: arrows, Home, Delete and the like.
        if (t.isEmpty()) return true;
        if (t.size() != 1) return false;
        const QChar c = t.at(0);
        // isDigit is also true for the digits of other scripts, which ReadNumberText does not
        // read; hence the ASCII limit.
        if (c.isDigit() && c.unicode() < 128) return true;
        if (keys_ == BoxKeys::Digits) return false;
        // The separator the box shows and the one of the user's locale.
        const QChar sep = sep_ && !sep_->empty() ? QChar::fromLatin1((*sep_)[0]) : QChar('.');
        if (c == sep || c == LocaleDecimalSeparator()) return true;
        return keys_ == BoxKeys::SignedDecimal && c == QChar('-');
    }();
    if (!passes) {
        // Dropped, but remembered: the entry is refused at Ok, not read as
        // another number ("1,5" is no 15).
        NoteRefusedKey(this, t.isEmpty() ? QChar() : t.at(0));
        e->accept();
        return;
    }
    // Marks the change of text as typed for the handler in WatchRefusedKeys, and must be reset
    // before any program code sets a text.
    setProperty("typing", true);
    QLineEdit::keyPressEvent(e);
    setProperty("typing", false);
}

void DialogBox::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
    // Back from a message or another window: the entry under way goes on.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        ClearRefusedKeys(this);
    if (e->reason() != Qt::MouseFocusReason) selectAll();
    if (onGotFocus) onGotFocus();
}

void DialogBox::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    // A box losing the focus to a pop-up menu or another window keeps its
    // text unchecked, as before.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    if (onLostFocus) onLostFocus();
}

// ---- Colours -----------------------------------------------------------------------

QColor ToQColor(uint32_t rgb) {
    // The top byte is ignored. 0xFF8000 gives red 0, green 128 and blue 255.
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

uint32_t FromQColor(const QColor &c) {
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

ColorSwatch::ColorSwatch(QWidget *parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    SetColor(0xFFFF00); // cyan
}

// The colour shows through the palette's Window role, which Qt paints only because the constructor
// turned on autoFillBackground.
void ColorSwatch::SetColor(uint32_t rgb) {
    color_ = rgb;
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(rgb));
    setPalette(p);
    update();
}

void ColorSwatch::mouseDoubleClickEvent(QMouseEvent *e) {
    if (onDoubleClick)
        onDoubleClick();
    else
        QFrame::mouseDoubleClickEvent(e);
}

void ColorSwatch::focusInEvent(QFocusEvent *e) {
    QFrame::focusInEvent(e);
    if (onGotFocus) onGotFocus();
}

bool ChooseColor(QWidget *parent, uint32_t &rgb) {
    QColorDialog dlg(ToQColor(rgb), parent);
    dlg.setObjectName("CommonDialog1");
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted) return false;
    rgb = FromQColor(dlg.currentColor());
    return true;
}

// ---- Messages and numbers -----------------------------------------------------------------

void DialogMessage(QWidget *parent, const QString &text, int flags, const QString &title) {
    platform::MessageBox(text, title.isEmpty() ? QStringLiteral("Flotan") : title, flags, parent);
}

QString MaskedText(float value, const char *mask) {
    return QString::fromStdString(Module1::FormatPadded(value, mask)).trimmed();
}

// Reads without checking or reporting anything; use BoxValue where a bad entry must be refused.
double BoxNumber(const QLineEdit *box) {
    return Module1::TextToNumber(Module1::CleanNumberText(box->text().trimmed().toStdString()));
}

QString TooLargeText(const QString &what, const QLineEdit *box) {
    // The typed text is cut to 40 characters to keep the message readable. The limit shown is the
    // largest single-precision value, cut to seven digits.
    return QString("The %1 %2 is larger than Flotan can hold (%3 at most).")
        .arg(what, box->text().trimmed().left(40),
             QString::fromStdString(Module1::SettingsNumberText(3.402823e38f)));
}

bool BoxSingle(QWidget *dialog, QLineEdit *box, const QString &what, float &value) {
    double v = 0.0;
    if (!BoxValue(dialog, box, what, v)) return false;
    // The conversion stays finite, because BoxValue is called with its range check on and has
    // refused anything larger.
    value = float(v);
    return true;
}

QString GeneralNumber(float value, const std::string &decimalSeparator) {
    char buf[64];
    // Exponent form starts below 0.0001 and from seven integer digits upward: 12345678 becomes
    // "1.234568E+07". The 64 characters are ample for seven digits, sign and exponent.
    const auto r = std::to_chars(buf, buf + sizeof buf, double(value), std::chars_format::general, 7);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf)).toUpper();
    if (!decimalSeparator.empty() && decimalSeparator != ".")
        s.replace('.', QString::fromStdString(decimalSeparator.substr(0, 1)));
    return s;
}

} // namespace flotan
