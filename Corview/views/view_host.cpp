/*
 * Keeps the pointer to the current ViewHost, refuses user input while the program is busy, and
 * closes view frames outside the update that asked for it. BusyInputGuard and direct callers share
 * RefusedWhileBusy for the words and the beep. The host is not owned here and may be null; a
 * refusal then only beeps.
 */
#include "views/view_host.h"

#include "commands/command_table.h"

#include <platform/message_box.h>

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <QWidget>

#include <memory>

namespace {
ViewHost *g_host = nullptr;

class BusyInputGuard : public QObject {
public:
    // The filter sits on the application because one on the window would not see events sent to
    // its child widgets. As a child of the window, the guard is deleted with it.
    explicit BusyInputGuard(QWidget *window) : QObject(window), m_window(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (!CommandTable::Program().Busy() || !m_window || !watched->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(watched);
        if (w != m_window && !m_window->isAncestorOf(w)) return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::Shortcut:
            RefusedWhileBusy();
            return true;
        case QEvent::Close:
            // Swallowing the event is not enough: it would stay accepted, and Qt would go on to
            // close the window.
            e->ignore();
            RefusedWhileBusy();
            return true;
        case QEvent::MouseMove:
            return true;
        case QEvent::MouseButtonRelease: {
            // The event does not outlive this call, so a copy is kept, and the widget may be gone
            // by the time it is delivered.
            std::shared_ptr<QEvent> later(e->clone());
            QPointer<QWidget> to(w);
            CommandTable::Program().WhenIdle(w, [to, later] {
                if (to) QCoreApplication::sendEvent(to, later.get());
            });
            return true;
        }
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
};
} // namespace

ViewHost *ViewHost::Current() { return g_host; }

void ViewHost::SetCurrent(ViewHost *host) { g_host = host; }

bool RefusedWhileBusy() {
    if (!CommandTable::Program().Busy()) return false;
    if (ViewHost *host = ViewHost::Current()) host->ShowTimedStatusMessage(CommandTable::BusyText());
    platform::Beep(platform::MB_ICONWARNING);
    return true;
}

void GuardWhileBusy(QWidget *window) {
    if (window && QCoreApplication::instance()) new BusyInputGuard(window);
}

void CloseViewFrameLater(QWidget *view, const QString &message, int icon) {
    if (!view) return;
    QWidget *frame = view->parentWidget();
    while (frame && !qobject_cast<QMdiSubWindow *>(frame))
        frame = frame->parentWidget();
    // The frame is the nearest MDI child window around the view, or the view itself when it is a
    // top-level window; otherwise only the message is shown.
    QPointer<QWidget> self(view), owner(view->window()), f(frame ? frame : (view->isWindow() ? view : nullptr));
    QTimer::singleShot(0, QCoreApplication::instance(), [self, owner, f, message, icon] {
        // The box runs events of its own: the view may go meanwhile.
        if (!message.isEmpty()) platform::MessageBox(message, QString(), icon, self ? self.data() : owner.data());
        if (f) f->close();
    });
}
