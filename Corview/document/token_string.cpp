/*
 * Scans and edits one text held with a scan position. Format and the assignment of a text start
 * the scan again at 0, NextToken moves it forward token by token, and the trimming and extension
 * calls leave the text alone and hand back new ones. The free ReplaceChar does the work for the
 * member of that name.
 */
#include "document/token_string.h"

#include <kxkernel/access.h>

#include <cstdarg>
#include <cstdio>

namespace {

// Tab, blank and newline: what the trimming operations remove.
bool IsTrimmed(QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('\n'); }

} // namespace

int CTokenString::Format(const char *format, ...) {
    // The texts are at most 511 characters; the formatting is the C
    // library's, which runs in the C locale throughout the program.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int written = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (written < 0 || written >= static_cast<int>(sizeof buf)) {
        // Too long for the buffer: reported, and the text is cut.
        kx_Assert("FALSE", "Nvqutil", 934);
        written = -1;
    }
    m_text = QString::fromUtf8(buf);
    m_pos = 0;
    return written;
}

CTokenString CTokenString::NextToken(const QString &delimiters) {
    const int n = static_cast<int>(m_text.size());
    // A position past the start rests on the delimiter that ended the last token, so it is stepped
    // over even when this call passes other delimiters. With "a,b" and ",", the calls give "a"
    // (position 1), "b" (position 3), then an empty token, the position being held at 3.
    if (m_pos > 0) ++m_pos;
    if (m_pos > n) m_pos = n;
    while (m_pos < n && delimiters.contains(m_text[m_pos]))
        ++m_pos;
    const int start = m_pos;
    while (m_pos < n && !delimiters.contains(m_text[m_pos]))
        ++m_pos;
    return CTokenString(m_text.mid(start, m_pos - start));
}

CTokenString CTokenString::NextTokenChar(QChar delimiter) { return NextToken(QString(delimiter)); }

CTokenString CTokenString::LeftTrimmed() const {
    int i = 0;
    while (i < m_text.size() && IsTrimmed(m_text[i]))
        ++i;
    return CTokenString(m_text.mid(i));
}

CTokenString CTokenString::RightTrimmed() const {
    int n = static_cast<int>(m_text.size());
    while (n > 0 && IsTrimmed(m_text[n - 1]))
        --n;
    return CTokenString(m_text.left(n));
}

CTokenString CTokenString::Trimmed() const { return RightTrimmed().LeftTrimmed(); }

CTokenString CTokenString::GetExtension() const {
    const int dot = static_cast<int>(m_text.lastIndexOf(QLatin1Char('.')));
    return CTokenString(dot < 0 ? m_text : m_text.mid(dot + 1));
}

CTokenString CTokenString::StripExtension() const {
    if (m_text.isEmpty()) return *this;
    const int dot = static_cast<int>(m_text.lastIndexOf(QLatin1Char('.')));
    return CTokenString(dot < 0 ? QString() : m_text.left(dot));
}

// The :: is needed because the member hides the free function. Lengths do not change, so the scan
// position stays valid.
int CTokenString::ReplaceChar(QChar from, QChar to) { return ::ReplaceChar(m_text, from, to); }

int ReplaceChar(QString &text, QChar from, QChar to) {
    int count = 0;
    for (QChar &c : text)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}
