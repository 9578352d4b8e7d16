// Switches the process to a locale whose decimal point is a comma, for the
// tests that show a file read or written does not depend on the locale.
#ifndef KXTEST_COMMA_LOCALE_H
#define KXTEST_COMMA_LOCALE_H

#include <clocale>

namespace kxtest {

// The first installed comma-decimal locale made current, or null (the
// process's locale left as it was) when none is installed.
inline const char *useCommaDecimalLocale() {
    for (const char *n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
        if (std::setlocale(LC_ALL, n) && std::localeconv()->decimal_point[0] == ',') return n;
    return nullptr;
}

} // namespace kxtest

#endif
