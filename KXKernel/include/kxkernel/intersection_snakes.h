/* Intersection snakes: their solvers on a host surface against an implicit
 * cutting object or a cutting surface, the reversal and resampling of traced
 * tables, and the snake evaluators of IntSnake and IntSnake2 (snake
 * evaluator form: object, parameter list, derivative count, host slot,
 * output [lo..hi][0..d][1..2]; 1, or 0 with the error stored while the
 * snake's table is built). */
#ifndef KXKERNEL_INTERSECTION_SNAKES_H
#define KXKERNEL_INTERSECTION_SNAKES_H

#include "curves.h"
#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* Resamples a table [1..N][0..m] stored row by row (column 0 monotonic) at
 * the parameter list [lo..hi] into out [lo..hi][0][1..m]: piecewise linear
 * in the normalised column 0, extrapolating along the end segments; with
 * e = 1 the first and last rows are then extrapolated quadratically from
 * their neighbours (linearly when there is one interval). 1 when column 0
 * has zero range (every row gets the first table row), else 0. */
KXAPI int kx_ResampleTable(int N, int m, int e, const double *table, const s_Array *params, s_Array *out);

/* The unit (u, v) direction (and its angle, either may be null) of the 3-D
 * vector M in the tangent plane of the surface at (u, v): 1, or 0 when the
 * surface fails or the direction is undefined. */
KXAPI int kx_UVDirectionOfVector(kx_OBJ surface, const double uv[2], const double M[3], double *angle,
                                 double dir[2]);

/* Newton solve of f(S(u, v)) = d on the host for an implicit cutting
 * object, with the constraint a u + b v + c = 0 (mode 0), u fixed (1) or v
 * fixed (2), converged when |f - d| <= factor x host size and the
 * constraint's residual is below factor; the cut's unit normal at the
 * solution into normal when not null. 0 converged, 1 the host fails, 3 no
 * convergence in 30 updates, 4 singular (also when the implicit normal is
 * undefined). */
KXAPI int kx_SurfXImplicitNewton(kx_OBJ host, const ImplicitSurface *cut, double d, const double abc[3],
                                 int mode, double factor, double uv[2], double normal[3]);

/* Newton solve of A(u, v) = B(p, q) + d N_B(p, q) in the four unknowns
 * (u, v, p, q) with the constraint a u + b v + c = 0 (mode 0) or one of u,
 * v, p, q fixed (modes 1 to 4); A's point into point and B's unit normal
 * into normal when not null. 0 converged, 1 A fails, 2 B or its normal
 * derivatives fail, 3 no convergence in 30 updates, 4 singular, 5
 * degenerate normal of B. */
KXAPI int kx_SurfXSurfNewton(kx_OBJ A, kx_OBJ B, double d, const double abc[3], int mode, double factor,
                             double uvpq[4], double point[3], double normal[3]);

/* Reverses a trace in place: n levels and n points of four values. */
KXAPI void kx_ReverseTrace(int n, int *levels, double *values);

KXAPI int kx_EvalIntSnake(kx_OBJ obj, const s_Array *params, int nd, kx_OBJ *host, s_Array *out);
KXAPI int kx_EvalIntSnake2(kx_OBJ obj, const s_Array *params, int nd, kx_OBJ *host, s_Array *out);

KX_END_DECLS

#endif
