// Internal helpers of the IGES writer, shared with the STEP writer and the
// tests through the kernel's own sources.
#ifndef KXKERNEL_EXCHANGE_IGES_WRITER_H
#define KXKERNEL_EXCHANGE_IGES_WRITER_H

#include <string>

#include "kxkernel/iges.h"

namespace kxi {

// A real as IGES writes it: the shortest text that reads back exactly, with
// a decimal point and an "E" exponent, independent of the locale.
std::string igesReal(double v);
// The whole text of an IGES export; false when an object failed.
bool igesFileText(const IGESOutputParameters &p, std::string &text);
// Writes the text to a private temporary file beside the path, checks every
// write and the close, and renames it over the path; false on any failure
// (the temporary file is then removed).
bool igesWriteFileAtomic(const char *path, const std::string &text);

// The whole text of a STEP AP203 export.
std::string stepFileText(const char *path, const SDAH *objects);

} // namespace kxi

#endif
