// Clearances of a point from planes and surfaces: the one service behind the
// formula function CLEAR and the SolveSet's point pairs.
#ifndef KXKERNEL_CLEARANCES_H
#define KXKERNEL_CLEARANCES_H

#include "kxkernel/kxkernel_core.h"

namespace kxi {

// Signed distance of p from a plane, a frame's xy plane or a system plane,
// along the plane's unit normal. false when the object is no plane or
// cannot be evaluated (distance then 0).
bool clearancePointPlane(const double p[3], kx_OBJ plane, double *distance);

// Clearance of a point (the object and its evaluated position p) from a
// surface: 0 found, 1 no surface table or no starting point, 2 the search did
// not converge. Surfaces have no evaluator in this kernel yet, so there is
// no table to search and the answer is 1 (clearance 0) until there is.
int clearancePointSurface(kx_OBJ point, const double p[3], kx_OBJ surface, double *clearance);

} // namespace kxi

#endif
