// The history log: one line a call, each stamped with the local time, the
// file opened for appending and closed again so that it is always complete.
#include "document/vzf_doc.h"

#include "document/regular_file.h"

#include <QFile>
#include <clocale>
#include <ctime>
#include <locale.h>

// Formats the current local time as day, month abbreviation, year and 24-hour time. The C locale
// keeps the month names English whatever locale the program runs in; if newlocale fails, the
// current locale is used instead.
QString KernelDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    locale_t c = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    const size_t n = c ? strftime_l(buf, sizeof buf, "%d-%b-%Y  %H:%M:%S", &local, c)
                       : std::strftime(buf, sizeof buf, "%d-%b-%Y  %H:%M:%S", &local);
    if (c) freelocale(c);
    return QString::fromLatin1(buf, static_cast<int>(n));
}

// The hour is padded with a space, the others with a zero: 9, 5, 7 gives " 9:05:07 ". The text is
// joined on and not passed as a format, so a percent sign in it stays as typed.
QString HistoryLine(int hour, int minute, int second, const QString &text) {
    return QString::asprintf("%2d:%02d:%02d ", hour, minute, second) + text + QLatin1Char('\n');
}

// Without a history file, the line is kept in memory while m_historyInMemory is set and dropped
// otherwise. Kept lines are already in the local 8-bit form, so WritePendingHistory can append the
// bytes unchanged.
void CVzfDoc::WriteHistory(const QString &text) {
    if (!Env().settings.history) return;
    if (m_historyFile.isEmpty()) {
        if (m_historyInMemory) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            m_pendingHistory += HistoryLine(local.tm_hour, local.tm_min, local.tm_sec, text).toLocal8Bit();
        }
        return;
    }
    QFile f(m_historyFile);
    if (!OpenRegularAppend(f)) {
        Host().Ask(QStringLiteral("Can't open History file."));
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const QByteArray line = HistoryLine(local.tm_hour, local.tm_min, local.tm_sec, text).toLocal8Bit();
    // The size test catches a short write; flush pushes out Qt's buffer while a failure can still
    // be reported, as close returns nothing.
    if (f.write(line) != line.size() || !f.flush()) Host().Ask(QStringLiteral("Can't write History file."));
    f.close();
}

void CVzfDoc::AnnotateHistory(const QString &text) {
    QString t = text;
    auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\r');
    };
    // The emptiness test must come first, as front and back need at least one character. Text of
    // blanks only ends up empty and writes no line.
    while (!t.isEmpty() && blank(t.front()))
        t.remove(0, 1);
    while (!t.isEmpty() && blank(t.back()))
        t.chop(1);
    if (!t.isEmpty()) WriteHistory(t);
}

void CVzfDoc::WritePendingHistory() {
    // The lines kept for the untitled model go first into its new file.
    m_historyInMemory = false;
    if (m_pendingHistory.isEmpty() || m_historyFile.isEmpty()) return;
    QFile f(m_historyFile);
    if (!OpenRegularAppend(f) ||
        f.write(m_pendingHistory) != m_pendingHistory.size() || !f.flush())
        Host().Ask(QStringLiteral("Can't write History file."));
    m_pendingHistory.clear();
}
