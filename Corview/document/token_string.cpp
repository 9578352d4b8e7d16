#include "document/token_string.h"

#include <cstdarg>
#include <cstdio>

void CTokenString::Format(const char *format, ...)
{
    // The language's texts are at most 511 characters; the formatting is
    // the C library's, which runs in the C locale throughout the program.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    m_text = QString::fromUtf8(buf);
    m_pos = 0;
}

void CTokenString::ReplaceChar(QChar from, QChar to)
{
    m_text.replace(from, to);
}
