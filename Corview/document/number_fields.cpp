#include "document/number_fields.h"

#include <charconv>
#include <cmath>
#include <cstring>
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
    // Only digits, one point, signs and a lower-case exponent mark; a blank
    // anywhere is refused.
    static const char kChars[] = "0123456789.+-e";
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || bytes.size() != text.size()) return false;
    bool digit = false, sign = false, point = false, exponent = false;
    bool mantissaDigits = false, exponentDigits = false;
    for (const char c : bytes) {
        if (c == '\0' || !std::strchr(kChars, c)) return false;
        if (c >= '0' && c <= '9') {
            digit = true;
            (exponent ? exponentDigits : mantissaDigits) = true;
        } else if (c == '+' || c == '-') {
            // A sign only in front: of the number, or of its exponent.
            if (digit || sign || point) return false;
            sign = true;
        } else if (c == '.') {
            if (point || exponent) return false;
            point = true;
        } else { // 'e'
            if (exponent) return false;
            exponent = true;
            digit = sign = point = false;
        }
    }
    // A number needs digits, and so does an exponent: "-", ".", "e5" and
    // "5e" are no numbers.
    if (!mantissaDigits || (exponent && !exponentDigits)) return false;
    const char *b = bytes.constData(), *e = b + bytes.size();
    if (*b == '+') ++b; // from_chars takes no plus sign
    double v = 0.0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ParseStrictInteger(const QString &text, long long &value) {
    // Digits behind at most one sign; a blank anywhere is refused.
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || bytes.size() != text.size()) return false;
    const char *b = bytes.constData(), *e = b + bytes.size();
    if (*b == '+' || *b == '-') {
        if (e - b < 2) return false;
    } else if (*b < '0' || *b > '9') {
        return false;
    }
    for (const char *p = b + 1; p < e; ++p)
        if (*p < '0' || *p > '9') return false;
    if (*b == '+') ++b;
    long long v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) return false;
    value = v;
    return true;
}

FieldCheck ReadReal(const QString &text, double low, double high, double &value,
                    const QString &rangeMessage) {
    double v = 0.0;
    // A field's own blanks around the number do not count.
    if (!ParseStrictReal(text.trimmed(), v)) return FieldCheck::Bad(QStringLiteral("Please enter a number."));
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
    if (!ParseStrictInteger(text.trimmed(), v)) {
        // A whole number written as a real ("3.0") is taken as that integer.
        double d = 0.0;
        if (!ParseStrictReal(text.trimmed(), d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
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
