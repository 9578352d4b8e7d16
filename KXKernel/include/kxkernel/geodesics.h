/* Curves of prescribed geodesic curvature on a surface (geodesics when the
 * curvature is 0), relaxed from a first guess through control (u, v)
 * points, and the GeoSnake evaluator built on them.
 *
 * Station tables are kernel arrays [-e..n+e][0..0][1..6]: columns 1..3 the
 * point, 4..5 the surface (u, v), 6 the target geodesic curvature; e (0 or
 * 1) extra stations beyond each end continue the spacing. Normal grids are
 * [0..nu][0..nv][1..3] as kx_TabulateNormals makes them.
 *
 * Results of kx_SnapGeodesic and kx_RelaxGeodesic: 0 ok; 1 a surface or
 * graph evaluation failed; 2 singular system; 3 no convergence in 30
 * steps; 4 the surface normal is degenerate at a station; 5 a station's
 * tangent has no length, or two neighbours of a station coincide. */
#ifndef KXKERNEL_GEODESICS_H
#define KXKERNEL_GEODESICS_H

#include "array.h"
#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* Stations of the curve from the first to the last control point
 * [1..m][1..2] (m >= 2; the others shape the first guess only), evenly
 * spaced in arc length, on the surface offset by h along its normal. K is
 * the target curvature, scaled along the curve by the graph unless it is
 * the default object; tol bounds the curvature residual; n >= 1
 * intervals. The length is written only on success with n > 1. */
KXAPI int kx_SnapGeodesic(kx_OBJ surface, int nu, int nv, const s_Array *normals, double h,
                          const s_Array *control, double tol, double K, kx_OBJ graph, int e, int n,
                          s_Array *stations, double *length);
/* Relaxes a station table in place (end stations fixed); as above. */
KXAPI int kx_RelaxGeodesic(kx_OBJ surface, int nu, int nv, const s_Array *normals, double h, double tol,
                           int e, s_Array *stations, double *length);
/* Residual at inner station j: the polygon's turn against the station
 * normal [..][1..3] over the squared half-span of its neighbours, minus
 * the target curvature times the half-span. HUGE_VAL when the neighbours
 * coincide (no residual exists there). */
KXAPI double kx_GeodesicResidual(int j, const s_Array *stations, const s_Array *normals);
/* GeoSnake evaluator: (u, v) [lo..hi][0..][1..2] at the parameter list and
 * the host surface. 1, or 0 with the error set while evaluating. */
KXAPI int kx_EvalGeoSnake(kx_OBJ snake, const s_Array *params, kx_OBJ *host, s_Array *out);

KX_END_DECLS

#endif
