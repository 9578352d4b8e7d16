// The dates and times that the program's files take from the clock,
// blanked, so that two files written at different moments compare equal
// when nothing else differs: those of the kernel's writers (see
// tests/KXKernel/support/clock_texts.h) and the NBS file's first line
// (YYMMDD.HHMMSS).
#ifndef CORVIEW_TESTS_CLOCK_TEXTS_H
#define CORVIEW_TESTS_CLOCK_TEXTS_H

#include <QByteArray>

#include <cctype>
#include <string>

#include "../../KXKernel/support/clock_texts.h"

inline QByteArray WithoutClock(const QByteArray &text)
{
    std::string t = kxtest::withoutClock(text.toStdString());
    // The NBS stamp stands alone on the first line.
    const size_t end = t.find('\n');
    const size_t n = end == std::string::npos ? t.size() : end - (end && t[end - 1] == '\r' ? 1 : 0);
    if (n == 13 && t[6] == '.') {
        bool digits = true;
        for (size_t k = 0; k < 13; ++k)
            if (k != 6 && !std::isdigit(static_cast<unsigned char>(t[k]))) digits = false;
        if (digits) t.replace(0, 13, "<clock>");
    }
    return QByteArray::fromStdString(t);
}

#endif
