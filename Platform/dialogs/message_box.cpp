#include <platform/message_box.h>

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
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

int MessageBox(const QString &text, const QString &caption, int flags, QWidget *parent) {
    MessageRecord rec{text, caption.isEmpty() ? DefaultCaption() : caption, flags};
    if (Hook()) return Hook()(rec);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return (flags & 0xF) == MB_YESNO || (flags & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;

    QMessageBox box(parent);
    box.setWindowTitle(rec.caption);
    box.setText(text);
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
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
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

void Beep(int) {
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) QApplication::beep();
}

WaitCursor::WaitCursor() {
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_on = true;
    }
}

WaitCursor::~WaitCursor() { restore(); }

void WaitCursor::restore() {
    if (m_on) {
        QApplication::restoreOverrideCursor();
        m_on = false;
    }
}

} // namespace platform
