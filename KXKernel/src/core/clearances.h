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

// Signed clearance of a point (the object, may be null, and its evaluated
// position p) from a surface, by the surface search of the analysis family
// (kx_ClearancePointSurface, reached through the evaluation services): 0
// found, 1 no surface table or no starting point, 2 a refinement step
// failed. Before that family has installed its services the answer is 1.
int clearancePointSurface(kx_OBJ point, const double p[3], kx_OBJ surface, double *clearance);

// Signed distance of p from a cutting surface (kx_CuttingSurfaceDistance of
// the analysis family, reached the same way): 0 found, 1 no table or no
// start, 2 no reliable closest point; 1 before the family is installed.
int cuttingSurfaceDistance(kx_OBJ surface, const double p[3], double tol, double foot[2], double *distance);

} // namespace kxi

#endif
