#include "document/number_fields.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// The text trimmed of blanks, as Latin-1 bytes, without one leading "+"
// (from_chars does not take it).
QByteArray Digits(const QString &text) {
    QByteArray bytes = text.trimmed().toLatin1();
    // One sign only: "+-1" stays as it is and is refused.
    if (bytes.size() > 1 && bytes.front() == '+' && bytes[1] != '-' && bytes[1] != '+') bytes.remove(0, 1);
    return bytes;
}

} // namespace

double LeadingReal(const QString &text) {
    const QByteArray bytes = Digits(text);
    double v = 0.0;
    const auto r = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), v);
    return r.ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

bool ParseStrictReal(const QString &text, double &value) {
    const QByteArray bytes = Digits(text);
    if (bytes.isEmpty()) return false;
    const char *b = bytes.constData(), *e = b + bytes.size();
    double v = 0.0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ParseStrictInteger(const QString &text, long long &value) {
    const QByteArray bytes = Digits(text);
    if (bytes.isEmpty()) return false;
    const char *b = bytes.constData(), *e = b + bytes.size();
    long long v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) return false;
    value = v;
    return true;
}

FieldCheck ReadReal(const QString &text, double low, double high, double &value,
                    const QString &rangeMessage) {
    double v = 0.0;
    if (!ParseStrictReal(text, v)) return FieldCheck::Bad(QStringLiteral("Please enter a number."));
    if (v < low || v > high)
        return FieldCheck::Bad(
            !rangeMessage.isEmpty()
                ? rangeMessage
                : QStringLiteral("Please enter a number between %1 and %2.").arg(low).arg(high));
    value = v;
    return FieldCheck::Good();
}

FieldCheck ReadInteger(const QString &text, long long low, long long high, long long &value,
                       const QString &rangeMessage) {
    long long v = 0;
    if (!ParseStrictInteger(text, v)) {
        // A whole number written as a real ("3.0") is taken as that integer.
        double d = 0.0;
        if (!ParseStrictReal(text, d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
            return FieldCheck::Bad(QStringLiteral("Please enter an integer."));
        v = static_cast<long long>(d);
    }
    if (v < low || v > high)
        return FieldCheck::Bad(
            !rangeMessage.isEmpty()
                ? rangeMessage
                : QStringLiteral("Please enter an integer between %1 and %2.").arg(low).arg(high));
    value = v;
    return FieldCheck::Good();
}
