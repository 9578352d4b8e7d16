/*
 * Answers a message request by one of three routes: an installed hook, the default button when no
 * QApplication exists, or a modal QMessageBox whose pressed button is turned back into a result
 * number. The flags are read in groups of four bits: button set, icon, default button. Beep takes
 * its own hook first and otherwise needs a QApplication too. Hooks and default caption are
 * program-wide state without a lock.
 */
#include <platform/message_box.h>

#include <QApplication>
#include <QMessageBox>
#include <vector>

namespace platform {

namespace {
// A static inside a function is built on first use, so a call made while other globals are still
// being initialised finds it ready.
std::function<int(const MessageRecord &)> &Hook() {
    static std::function<int(const MessageRecord &)> hook;
    return hook;
}
QString &DefaultCaption() {
    static QString caption;
    return caption;
}
} // namespace

void SetMessageBoxHook(std::function<int(const MessageRecord &)> hook) { Hook() = std::move(hook); }

bool HasMessageBoxHook() { return static_cast<bool>(Hook()); }

void SetDefaultCaption(const QString &caption) { DefaultCaption() = caption; }

namespace {
// The answers of the buttons of a button set, in their order.
std::vector<int> Answers(int flags) {
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    default:
        return {IDOK};
    }
}
QMessageBox::StandardButton ButtonOf(int answer) {
    switch (answer) {
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}
} // namespace

int DefaultAnswer(int flags) {
    const std::vector<int> answers = Answers(flags);
    // Zero-based position in the button set: MB_YESNOCANCEL | MB_DEFBUTTON2 is 0x103, giving 1 and
    // so IDNO. A position past the set, such as MB_DEFBUTTON3 with MB_YESNO, falls back to the
    // first button.
    const size_t which = size_t((flags & 0xF00) >> 8);
    return which < answers.size() ? answers[which] : answers.front();
}

int MessageBox(const QString &text, const QString &caption, int flags, QWidget *parent) {
    MessageRecord rec{text, caption.isEmpty() ? DefaultCaption() : caption, flags};
    if (Hook()) return Hook()(rec);
    // The cast gives null both for no application object and for a plain QCoreApplication; widgets
    // need a QApplication.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return DefaultAnswer(flags);

    QMessageBox box(parent);
    box.setWindowTitle(rec.caption);
    box.setText(text);
    // Icon values are numbers, not separate bits: 0x30 is also 0x10 | 0x20, so the whole group is
    // compared.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (int answer : Answers(flags))
        buttons |= ButtonOf(answer);
    box.setStandardButtons(buttons);
    box.setDefaultButton(ButtonOf(DefaultAnswer(flags)));
    const int pressed = box.exec();
    // The box took the activation from the window below it. Where nothing
    // hands it back (no window manager, or one that does not), no window
    // would be active after it and the focus changes of that window would
    // tell its fields nothing: give it back.
    if (parent && !QApplication::activeWindow()) {
        QWidget *top = parent->window();
        if (top && top->isVisible()) top->activateWindow();
    }
    // Escape reports the button Qt picks for it: Cancel if present, No in a Yes/No box, else the
    // lone OK.
    switch (pressed) {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}

namespace {
std::function<void(int)> &BeepHook() {
    static std::function<void(int)> hook;
    return hook;
}
} // namespace

void SetBeepHook(std::function<void(int)> hook) { BeepHook() = std::move(hook); }

void Beep(int kind) {
    if (BeepHook()) {
        BeepHook()(kind);
        return;
    }
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) QApplication::beep();
}

WaitCursor::WaitCursor() {
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_on = true;
    }
}

WaitCursor::~WaitCursor() { restore(); }

// Override cursors form a stack; m_on ensures that this object pops its own entry once, even when
// restore() runs before the destructor.
void WaitCursor::restore() {
    if (m_on) {
        QApplication::restoreOverrideCursor();
        m_on = false;
    }
}

} // namespace platform
