// Contours objects inside the derived family: the chain evaluator of the
// six contours types, the registration of contours and contour curves, and
// the lookup of one stored line.
#ifndef KXKERNEL_CONTOURS_INTERNAL_H
#define KXKERNEL_CONTOURS_INTERNAL_H

#include <vector>

#include "core/class_records.h"
#include "kxkernel/curves.h"
#include "kxkernel/evaluation.h"

namespace kxi::dv {

// True for Contours, XContours, YContours, ZContours, CvContours, NContours.
bool isContoursType(int type);

// The object's plain supports (no Real objects) in list order.
std::vector<kx_OBJ> plainSupports(kx_OBJ o);

// Builds the contours object's chain: 0 or an error code (the chain built
// before the error is kept, except when a surface fails).
int buildContours(kx_OBJ o);

// The chain node of line `line` of cut `cut`, null when none.

// Surface samples taken so far on grid edges to solve crossings, by every
// contours object (a count of work for tests and benchmarks).
__attribute__((visibility("default"))) long contourEdgeSamples();

// Registers the contours chain evaluator and the contour curve.
void installContours();

} // namespace kxi::dv

#endif
