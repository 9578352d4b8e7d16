// Numbers typed by the user: the strict parsers that the dialogs' fields
// and the commands share, and the range checks with their messages. All
// parsing is in the C locale whatever the user's locale.
#pragma once

#include <QString>

// The number at the start of a text, read as the C run time reads it (0
// when there is none).
double LeadingReal(const QString &text);
// A text that is a real number and nothing else: digits, at most one
// point, a sign only at the front of the number or of its exponent, and a
// lower-case "e" before the exponent. Blanks, "E", "nan", "inf", a text
// without digits ("", "-", ".", "e5"), an exponent without digits ("5e")
// and a value beyond the doubles are refused; the value is then untouched.
bool ParseStrictReal(const QString &text, double &value);
// A whole number: digits behind at most one leading sign, nothing else
// ("5-", "+-5", "-" and blanks are refused).
bool ParseStrictInteger(const QString &text, long long &value);

// The outcome of reading one field: empty message when the value is good.
struct FieldCheck {
    bool ok = true;
    QString message;
    static FieldCheck Good() { return {}; }
    static FieldCheck Bad(const QString &text) { return {false, text}; }
};

// A real typed in a field (blanks around it ignored) within [low, high]
// (a bound that is not finite does not limit);
// the message of a text that is no number is "Please enter a number.", of
// one out of range the given message (or "Please enter a number between
// %1 and %2." when none is given).
FieldCheck ReadReal(const QString &text, double low, double high, double &value,
                    const QString &rangeMessage = {});
// A whole number within [low, high]; "Please enter an integer." and
// "Please enter an integer between %1 and %2.".
FieldCheck ReadInteger(const QString &text, long long low, long long high, long long &value,
                       const QString &rangeMessage = {});
