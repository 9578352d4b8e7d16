#include "window_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

namespace flotan::testing {

std::string WriteBoxOffsets(const QString &path, double L, double B, double D, int stations, double taper,
                            int pointsPerSide) {
    QStringList body;
    body << QString("%1 0").arg(stations);
    for (int i = 0; i < stations; ++i) {
        const double x = L * i / (stations - 1);
        const double b = B / 2 * (1.0 - (1.0 - taper) * x / L);
        std::vector<std::pair<double, double>> pts; // (y, z)
        for (int k = 0; k < pointsPerSide; ++k)
            pts.emplace_back(b * k / pointsPerSide, 0.0);
        for (int k = 0; k < pointsPerSide; ++k)
            pts.emplace_back(b, D * k / pointsPerSide);
        for (int k = pointsPerSide; k >= 0; --k)
            pts.emplace_back(b * k / pointsPerSide, D);
        body << QString("%1 %2").arg(x * 100, 0, 'f', 2).arg(pts.size());
        for (auto [y, z] : pts)
            body << QString("%1 %2").arg(z * 100, 0, 'f', 2).arg(y * 100, 0, 'f', 2);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    QTextStream out(&f);
    out << QString("%1 Made by test from model box").arg(body.size() + 1, 6) << "\n";
    for (const QString &l : body)
        out << l << "\n";
    return path.toStdString();
}

namespace {
ModalDriver *g_top = nullptr;
}

// Looks for a modal window whenever a window is shown, once the show has
// finished (from a zero-time timer); forgets the window answered last when
// it hides, so a new dialog made at the same address is answered too.
class ModalDriver::Watcher : public QObject {
public:
    explicit Watcher(ModalDriver &d) : driver_(d) { qApp->installEventFilter(this); }
    ~Watcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (!o->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(o);
        if (e->type() == QEvent::Show && w->isWindow())
            QTimer::singleShot(0, this, [this] { driver_.Poll(); });
        else if (e->type() == QEvent::Hide && w == driver_.last_)
            driver_.last_ = nullptr;
        return false;
    }

private:
    ModalDriver &driver_;
};

ModalDriver::ModalDriver() {
    outer_ = g_top;
    g_top = this;
    watcher_ = new Watcher(*this);
    // A modal window already open when the driver takes over.
    QTimer::singleShot(0, watcher_, [this] { Poll(); });
}

ModalDriver::~ModalDriver() {
    g_top = outer_;
    delete watcher_;
    // The outer driver answers a window this one left open.
    if (outer_) QTimer::singleShot(0, outer_->watcher_, [o = outer_] { o->Poll(); });
}

void ModalDriver::ThenPress(QMessageBox::StandardButton b) {
    Then([b](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            if (QAbstractButton *btn = box->button(b))
                btn->click();
            else
                box->reject();
        }
    });
}

void ModalDriver::Poll() {
    if (g_top != this) return;
    QWidget *w = QApplication::activeModalWidget();
    if (!w || w == last_ || !w->isVisible()) return;
    last_ = w;
    if (auto *box = qobject_cast<QMessageBox *>(w))
        messages.push_back({box->text(), int(box->icon()), box->windowTitle()});
    if (handlers_.empty()) {
        // Nothing scripted: close it as a refusal so a test never hangs.
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            if (box->escapeButton())
                box->escapeButton()->click();
            else
                box->done(0);
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            d->reject();
        }
        return;
    }
    // The handler runs from its own zero-time timer, not from this poll: a
    // handler that accepts a dialog may open a nested modal box (a file
    // dialog's overwrite question), and the event dispatcher does not fire
    // the poll timer again while its own activation is still running.
    Handler h = std::move(handlers_.front());
    handlers_.pop_front();
    QPointer<QWidget> target(w);
    QTimer::singleShot(0, [h = std::move(h), target] {
        if (target) h(target);
    });
}

} // namespace flotan::testing
