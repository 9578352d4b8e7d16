// A text read word by word: the command language's lines and the prompts
// and messages the dialogs build the same way.
#pragma once

#include <QString>

// A text with a scan position. Assigning a text puts the position back to 0.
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
    // locale) and resets the position.
    void Format(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Replaces every occurrence of one character by another.
    void ReplaceChar(QChar from, QChar to);
    const QString &Text() const { return m_text; }
    int Position() const { return m_pos; }
    void SetPosition(int pos) { m_pos = pos; }

private:
    QString m_text;
    int m_pos = 0;
};
