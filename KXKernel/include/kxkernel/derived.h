/* Derived curves: helices, foil sections and foil curves, offset curves of
 * snakes and NURBS curves on knot lists. Every evaluator has the curve
 * evaluator form: (object, parameter list, derivative count d, output
 * [lo..hi][0..d][1..3]) returning 1, or 0 with the object's error set while
 * it is being evaluated; the curve dispatcher kx_Curve reaches them. */
#ifndef KXKERNEL_DERIVED_H
#define KXKERNEL_DERIVED_H

#include "array.h"
#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* ---- Helices ------------------------------------------------------------ */

/* Helix and Helix2: points and, for d > 0, first derivatives; 0 or an error
 * code (141 zero axis, 324 units, 192/347 a support). */
KXAPI int kx_EvalHelixPoints(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);
/* Curve evaluator of Helix and Helix2 (breaks of a Helix2 while its table
 * is built). */
KXAPI int kx_EvalHelix(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);

/* ---- Foil sections -------------------------------------------------------- */

/* (model, foil type, control point count 3..5, coordinates d (2 or 3),
 * control points [1..count][1..d], parameter list, derivative count 0 or 1,
 * output [lo..hi][0..nd][1..d], out order k, out section point count n, out
 * trailing-edge flag): 0 or 120, 195, 196. */
KXAPI int kx_FoilSection(kx_MODEL model, int type, int count, int d, const s_Array *ctrl,
                         const s_Array *params, int nd, s_Array *out, int *k, int *n, int *trailingEdge);
/* Curve evaluator of FCurve. */
KXAPI int kx_EvalFCurve(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);

/* ---- Offset curves -------------------------------------------------------- */

/* (object, snake, graph or the default object, Offset1, Offset2, parameter
 * list, derivative count, output [lo..hi][0..d][1..3]): the snake moved
 * along its host's unit normal by G(t) Offset2 + (1 - G(t)) Offset1
 * (G(t) = t without a graph); 0 or an error code (187, 192/347). */
KXAPI int kx_OffsetSnakePoints(kx_OBJ obj, kx_OBJ snake, kx_OBJ graph, double offset1, double offset2,
                               const s_Array *params, int nd, s_Array *out);
/* Curve evaluator of OffsetCurv. */
KXAPI int kx_EvalOffsetCurv(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);

/* ---- NURBS curves --------------------------------------------------------- */

/* (order k, count n, coordinates dim, derivative count d, knot list,
 * knots out [1..k + n], control points [1..n][0..][c0..c0 + dim - 1] (row 0
 * used), coefficient table out [1..n][0..d][c0..]): the knots of the list
 * for order min(k, n) and the derivative coefficients; 0 or the knot
 * list's error. kx_EvalNURBCurve is declared with the curves. */
KXAPI int kx_EvalBSplineOnKnotList(int k, int n, int dim, int d, kx_OBJ knotList, s_Array *knots,
                                   const s_Array *ctrl, s_Array *coefs);

/* ---- Poly curves ----------------------------------------------------------- */

/* Curve evaluator of PolyCurve and PolyCurve2: the chain of components with
 * their orientation; joints and the components' breaks while the table is
 * built. */
KXAPI int kx_EvalPolyCurve(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);

KX_END_DECLS

#endif
