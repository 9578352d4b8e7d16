// A text read token by token: the command language's lines, the field
// templates and the generic dialog's field listing, and the prompts and
// messages the dialogs build the same way.
#pragma once

#include <QString>

// A text with a scan position. Assigning a text and Format put the
// position back to 0; a copy keeps it; every operation that returns a new
// text returns it with the position at 0 (StripExtension of an empty text
// excepted, which returns the text as it is).
class CTokenString {
public:
    CTokenString() = default;
    CTokenString(const QString &text) : m_text(text) {}
    CTokenString &operator=(const QString &text)
    {
        m_text = text;
        m_pos = 0;
        return *this;
    }
    CTokenString &operator+=(const QString &more)
    {
        m_text += more;
        return *this;
    }
    // Replaces the text by at most 511 characters formatted printf-style (C
    // locale) and resets the position. Returns the length written, or -1
    // when the result did not fit: then the assertion service is told and
    // the text holds the first 511 characters.
    int Format(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // The next token: from the scan position (stepped over the delimiter
    // that ended the previous token when it is past the start), runs of
    // delimiters skipped, up to the next delimiter or the end. The position
    // ends on that delimiter. Empty when only delimiters remained.
    CTokenString NextToken(const QString &delimiters);
    CTokenString NextTokenChar(QChar delimiter);
    // Copies without leading, trailing or both tabs, blanks and newlines
    // (a carriage return stays).
    CTokenString LeftTrimmed() const;
    CTokenString RightTrimmed() const;
    CTokenString Trimmed() const;
    // The text after the last '.' (the whole text without one), and the
    // text before it (empty without one).
    CTokenString GetExtension() const;
    CTokenString StripExtension() const;
    // Replaces every occurrence of one character by another; the count.
    int ReplaceChar(QChar from, QChar to);
    const QString &Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }
    int Position() const { return m_pos; }
    void SetPosition(int pos) { m_pos = pos; }

private:
    QString m_text;
    int m_pos = 0;
};

// Replaces every occurrence of `from` by `to`, one at a time from the
// first, and returns how many were replaced.
int ReplaceChar(QString &text, QChar from, QChar to);
