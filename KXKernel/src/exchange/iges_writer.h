// Internal helpers of the IGES writer, shared with the STEP writer and the
// tests through the kernel's own sources.
#ifndef KXKERNEL_EXCHANGE_IGES_WRITER_H
#define KXKERNEL_EXCHANGE_IGES_WRITER_H

#include <string>
#include <vector>

#include "kxkernel/iges.h"

namespace kxi {

// One symmetry image of a model: mirror flags for x, y and z, then a
// rotation by the angle whose cosine and sine are c and s in the plane of
// the coordinates a and b.
struct Image {
    bool neg[3] = {false, false, false};
    bool rotate = false;
    int a = 0, b = 1;
    double c = 1, s = 0;
    void apply(const double *in, double *out) const;
};
// The images of a model: one identity image unless symmetric is set and
// the model has symmetry.
std::vector<Image> imagesOf(kx_MODEL m, bool symmetric);
// Millimetres per unit of a model units code; 0 when the model has none.
double modelUnitInMillimetres(int units);

// A real as IGES writes it: the shortest text that reads back exactly, with
// a decimal point and an "E" exponent, independent of the locale.
std::string igesReal(double v);
// The whole text of an IGES export in its sections, in file order; false
// when an object failed.
bool igesFileParts(const IGESOutputParameters &p, std::vector<std::string> &parts);
// Writes the text to a private temporary file beside the path, checks every
// write and the close, and renames it over the path; false on any failure
// (the temporary file is then removed).
bool igesWriteFileAtomic(const char *path, const std::string &text);
// The same for a text given in parts, written one after the other.
bool igesWriteFileAtomic(const char *path, const std::vector<std::string> &parts);

// The whole text of a STEP AP203 export.
// The whole text of a STEP AP203 export; false in *complete when a surface
// could not be converted.
std::string stepFileText(const char *path, const SDAH *objects, int symmetric, double tolerance,
                         int fixupFlags, bool *complete);

} // namespace kxi

#endif
