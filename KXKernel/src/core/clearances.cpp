// Clearances of a point from planes and surfaces.
#include "core/clearances.h"
#include "core/evaluators.h"

#include "kxkernel/access.h"

namespace kxi {

bool clearancePointPlane(const double p[3], kx_OBJ plane, double *distance) {
    double q[3], n[3];
    *distance = 0.0;
    // The short circuit keeps evalPlane from running on non-planes, and q and n hold values only
    // once it succeeds. With q = (0, 0, 2), n = (0, 0, 1) and p = (5, 5, 6) the distance is 4.
    if (!kx_IsPlane(plane) || !evalServices().evalPlane(plane, q, n)) return false;
    *distance = (p[0] - q[0]) * n[0] + (p[1] - q[1]) * n[1] + (p[2] - q[2]) * n[2];
    return true;
}

int clearancePointSurface(kx_OBJ point, const double p[3], kx_OBJ surface, double *clearance) {
    *clearance = 0.0;
    const auto measure = evalServices().clearancePointSurface;
    // A caller cannot tell this fallback 1 from a 1 the search itself returns.
    return measure ? measure(point, p, surface, clearance) : 1;
}

int cuttingSurfaceDistance(kx_OBJ surface, const double p[3], double tol, double foot[2], double *distance) {
    *distance = 0.0;
    const auto measure = evalServices().cuttingSurfaceDistance;
    // On the fallback path foot stays as the caller passed it; only distance has been set.
    return measure ? measure(surface, p, tol, foot, distance) : 1;
}

} // namespace kxi
