// Internal services of the surface differential geometry: the helpers that
// are not exported but are shared by the projection, normal and curvature
// code. Vectors are 0-based double[3] unless said 1-based (double[4],
// elements 1..3).
#ifndef KXKERNEL_SURFACE_GEOMETRY_H
#define KXKERNEL_SURFACE_GEOMETRY_H

#include "kxkernel/array.h"
#include "kxkernel/kxkernel_core.h"

namespace kxi {

// Moves u and/or v off an edge (0 -> 0.001, 1 -> 0.999) where a tangent is
// shorter than `threshold` or the tangents are parallel.
void nudgeOffDegenerateEdge(double threshold, const double ru[3], const double rv[3], double uv[2]);
// Normal from the Hermite table at (u, v) (reversed by the surface's
// orientation flag): the result of kx_UnitNormal, 1 without a table.
int surfaceNormalFromHermiteTable(kx_OBJ surface, const double uv[2], double point[3], double normal[3]);
// r_u, r_v, n, r_uu, r_uv, r_vv (1-based) -> first and second forms.
void fundamentalFormsFromDerivs(const double ru[4], const double rv[4], const double n[4],
                                const double ruu[4], const double ruv[4], const double rvv[4],
                                double first[4], double second[4]);
// Normal curvature in direction d (1-based) at (u, v) (1-based pair) from
// the point grid; the sign follows the reference vector. 1, or 0 when
// degenerate.
int normalCurvatureInDirection(const s_Array *grid, const double uv[3], const double d[4],
                               const double ref[4], double *curvature);
// Point and second derivatives (1-based) from the point grid
// [-1..nu+1][-1..nv+1][1..3] at (u, v) (1-based pair).
void gridPtLevel2(const s_Array *grid, const double uv[3], double p[4], double ru[4], double rv[4],
                  double ruu[4], double ruv[4], double rvv[4]);
// As gridPtLevel2 inside -0.01..1.01, by a 3 x 3 accurate evaluation 0.01
// apart outside. 1, or 0 when the surface fails.
int surfacePtLevel2FromTable(kx_OBJ surface, const s_Array *grid, const double uv[3], double p[4],
                             double ru[4], double rv[4], double ruu[4], double ruv[4], double rvv[4]);

} // namespace kxi

#endif
