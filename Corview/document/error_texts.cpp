/*
 * Finds the message of a kernel error code by binary search in a sorted copy of a compiled-in
 * table, and builds a sentence from the error number when no row matches. The refusal lookup words
 * two codes itself and passes the others on to the general lookup.
 */
#include "document/error_texts.h"

#include <kxkernel/error_codes.h>
#include <kxkernel/object.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {
const KernelErrorText kTable[] = {
#include "document/kernel_error_texts.inc"
};

// Sorted once, on first use, by code; the stored table is left as it is.
const std::vector<KernelErrorText> &Sorted() {
    static const std::vector<KernelErrorText> sorted = [] {
        std::vector<KernelErrorText> v(std::begin(kTable), std::end(kTable));
        // The sort is stable and the search finds the first match, so of two rows with one code
        // the row stored first is the one used.
        std::stable_sort(v.begin(), v.end(),
                         [](const KernelErrorText &a, const KernelErrorText &b) { return a.code < b.code; });
        return v;
    }();
    return sorted;
}
} // namespace

const KernelErrorText *KernelErrorTable(std::size_t *count) {
    *count = std::size(kTable);
    return kTable;
}

QString GetKernelErrorText(int code) {
    const auto &v = Sorted();
    auto it = std::lower_bound(v.begin(), v.end(), code,
                               [](const KernelErrorText &e, int c) { return e.code < c; });
    if (it != v.end() && it->code == code) return QString::fromLatin1(it->text);
    return QStringLiteral("Error number %1.").arg(kx_GetErrorNumber(code));
}

QString SetterRefusalText(int code) {
    switch (code) {
    case KX_ERR_ATTR_BAD_TEXT:
        return QStringLiteral("The text cannot be stored on one line.");
    case KX_ERR_TEXT_TOO_LONG:
        return QStringLiteral("The text is longer than the model file can carry.");
    default:
        return GetKernelErrorText(code);
    }
}
