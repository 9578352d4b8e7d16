#include "dialog_support.h"

#include <QColorDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <charconv>
#include <cmath>

#include "flotan/number_text.h"
#include <platform/message_box.h>

namespace flotan {

QPushButton *NamedButton(const char *name, const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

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
    design_ = QSize(Px(widthTwips), Px(heightTwips));
}

void FixedDialog::FixSize() { setFixedSize(sizeHint().expandedTo(design_)); }

void FixedDialog::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape && !escCloses_) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- Number boxes -------------------------------------------------------------

DialogBox::DialogBox(BoxKeys keys, const std::string *decimalSeparator, QWidget *parent)
    : QLineEdit(parent), keys_(keys), sep_(decimalSeparator) {}

void DialogBox::keyPressEvent(QKeyEvent *e) {
    const QString t = e->text();
    const int k = e->key();
    const bool passes = [&] {
        if (keys_ == BoxKeys::Any) return true;
        if (k == Qt::Key_Backspace || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape)
            return true;
        // Keys that type nothing: arrows, Home, Delete and the like.
        if (t.isEmpty()) return true;
        if (t.size() != 1) return false;
        const QChar c = t.at(0);
        if (c.isDigit() && c.unicode() < 128) return true;
        if (keys_ == BoxKeys::Digits) return false;
        const QChar sep = sep_ && !sep_->empty() ? QChar::fromLatin1((*sep_)[0]) : QChar('.');
        if (c == sep) return true;
        return keys_ == BoxKeys::SignedDecimal && c == QChar('-');
    }();
    if (!passes) {
        e->accept(); // dropped
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DialogBox::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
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

double BoxNumber(const QLineEdit *box) {
    return Module1::TextToNumber(Module1::CleanNumberText(box->text().trimmed().toStdString()));
}

QString TooLargeText(const QString &what, const QLineEdit *box) {
    return QString("The %1 %2 is larger than Flotan can hold (%3 at most).")
        .arg(what, box->text().trimmed().left(40),
             QString::fromStdString(Module1::SettingsNumberText(3.402823e38f)));
}

bool BoxSingle(QWidget *dialog, QLineEdit *box, const QString &what, float &value) {
    const float v = float(BoxNumber(box));
    if (std::isfinite(v)) {
        value = v;
        return true;
    }
    DialogMessage(dialog, TooLargeText(what, box));
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    return false;
}

QString GeneralNumber(float value, const std::string &decimalSeparator) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, double(value), std::chars_format::general, 7);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf)).toUpper();
    if (!decimalSeparator.empty() && decimalSeparator != ".")
        s.replace('.', QString::fromStdString(decimalSeparator.substr(0, 1)));
    return s;
}

} // namespace flotan
