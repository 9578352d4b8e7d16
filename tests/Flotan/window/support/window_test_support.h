// Shared helpers of the window tests: a private settings folder, offset
// files of simple hulls, and a driver that answers the modal dialogs and
// message boxes the program shows.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class QWidget;

namespace flotan::testing {

// A box of length L, breadth B and depth D, stations at x = 0..L, each a
// half section from the keel at the centre line round the bilge and up
// the side to the deck centre line. taper < 1 narrows the stations
// linearly towards x = L.
std::string WriteBoxOffsets(const QString &path, double L, double B, double D, int stations = 11,
                            double taper = 1.0, int pointsPerSide = 2);

// Answers modal windows as they appear, in order: each handler gets the
// active modal widget. Message boxes seen are recorded. Only the driver made
// last answers; the one before takes over again when it goes. Unscripted
// windows are refused, so that a test never waits for a hand. The driver
// looks when a window is shown (not on a clock), so a slow machine only
// makes it later, never makes it miss a window.
class ModalDriver {
public:
    using Handler = std::function<void(QWidget *)>;
    ModalDriver();
    ~ModalDriver();
    void Then(Handler h) { handlers_.push_back(std::move(h)); }
    // Presses a button of the next message box.
    void ThenPress(QMessageBox::StandardButton b);

    struct Seen {
        QString text;
        int icon = 0;
        QString title;
    };
    std::vector<Seen> messages;

private:
    class Watcher;
    void Poll();
    std::deque<Handler> handlers_;
    ModalDriver *outer_ = nullptr; // the driver this one stands in for
    QPointer<QWidget> last_;       // the window answered last, until it hides
    Watcher *watcher_ = nullptr;
};

} // namespace flotan::testing

// Readable QString values in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
