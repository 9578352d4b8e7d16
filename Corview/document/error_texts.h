// The program's table of kernel error texts and its lookup.
#pragma once

#include <QString>
#include <cstddef>

struct KernelErrorText {
    int code;
    const char *text;
};

// The message of a kernel error code; "Error number %d." with the user's
// error number for a code the table lacks. Never fails.
QString GetKernelErrorText(int code);

// Why a kernel setter refused a value: the table's text, or for the
// refusals of texts the model file cannot carry (which the table lacks)
// the kernel's own words.
QString SetterRefusalText(int code);

// The table as stored (for its checks): pointer and row count.
const KernelErrorText *KernelErrorTable(std::size_t *count);
