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

/* ---- Expanded and B-spline relative curves --------------------------------- */

/* Curve evaluator of ExpdCurve: the base curve laid out along a frame axis
 * at its arc length from the start parameter (Type 0 is refused with 3). */
KXAPI int kx_EvalExpdCurve(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);
/* (tmin, tmax, arc-length table [0..n], speed table [0..n] (both over n equal intervals of [tmin, tmax]),
 * origin O, direction V, parameters, derivative count, out [lo..hi][0..nd][1..3]): the points O + s V of
 * an expanded curve, s the arc length interpolated linearly at each parameter, and with nd > 0 the
 * derivatives speed x V; 1, or 0 for tables of other shapes */
KXAPI int kx_ExpdCurvePoints(double tmin, double tmax, const s_Array *arcLength, const s_Array *speed,
                             const double origin[3], const double direction[3], const s_Array *params, int nd,
                             s_Array *out);
/* (object (unused), order, displacements [1..m][1..3], base curve, graph (default object: none), parameters,
 * derivative count, out [lo..hi][0..nd][1..3], failed object out): the base curve's points plus the m
 * displacements blended by the graph (m = 1: g; m = 2: 1 - g and g; without a graph t) or, for m >= 3, by
 * the clamped uniform B-splines of the order; 1, or 0 with the failed object (graph or base curve) set */
KXAPI int kx_BRelCurvePoints(kx_OBJ obj, int order, const s_Array *displacements, kx_OBJ base, kx_OBJ graph,
                             const s_Array *params, int nd, s_Array *out, kx_OBJ *failed);
/* Curve evaluator of BRelCurve: the base curve plus the control points'
 * displacements blended along it (267 for a graph with three or more
 * control points). */
KXAPI int kx_EvalBRelCurve(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);

/* ---- Projected snakes ------------------------------------------------------ */

/* Snake evaluator of ProjSnake and ProjSnake2 (object, parameter list,
 * derivative count, host out, output [lo..hi][0..d][1..2]). */
KXAPI int kx_EvalProjSnake(kx_OBJ obj, const s_Array *params, int nd, kx_OBJ *host, s_Array *out);

/* ---- Sweep path reference points ------------------------------------------ */

/* (object for error reports, path curve, parameter list, station count n,
 * t0, reference point at t0 out, output [lo..hi][0][1..3], progress out):
 * reference points carried along the path at the distance of the path's
 * size, turning as little as possible; 0, 164, 165 or the path's support
 * error. */
KXAPI int kx_SweepPathReference(kx_OBJ obj, kx_OBJ path, const s_Array *params, int n, double t0,
                                double ref0[3], s_Array *out, double *progress);

/* ---- Polyline approximation and scaled frames ----------------------------- */

/* A node of a polyline list: the next node and a record of nine doubles
 * (parameter, x, y, z, five spare values). */
typedef struct KXPolylineNode {
    struct KXPolylineNode *next;
    double record[9];
} KXPolylineNode;
/* (previous node or null, record): a new node with a copy of the record,
 * linked after the previous one; null when memory runs out. */
KXAPI KXPolylineNode *kx_NewPolylineNode(KXPolylineNode *previous, const double record[9]);
/* Frees a list from its first node. */
KXAPI void kx_FreePolylineNodes(KXPolylineNode *first);
/* (curve, mode, three unused values, out [0..m-1][1..3]): mode 0 gives the
 * points of the curve's Hermite spline from 0 to 1, each distinct
 * parameter once; 1, or 0 when the spline fails or the mode is not 0. */
KXAPI int kx_PolyLineApprox(kx_OBJ curve, int mode, double unused1, double unused2, double unused3,
                            s_Array *out);
/* (origin, axes as three rows, scales, point, coordinates out): 1, or 0
 * when the point lies off an axis of zero scale. */
KXAPI int kx_PointToScaledFrame(const double origin[3], const double axes[9], const double scales[3],
                                const double point[3], double coords[3]);
/* (origin, axes, scales, coordinates, point out). */
KXAPI void kx_ScaledFrameToPoint(const double origin[3], const double axes[9], const double scales[3],
                                 const double coords[3], double point[3]);

/* Fits a B-spline of degree `type` with `count` control points to the
 * points of the curve's table (rows 0..n) by least squares through a
 * singular value decomposition with a tuned parameterisation (three tuning
 * rounds; kx_BCurveFitSVD). points receives [1..count][1..3] (reversed
 * when reverse is set), error the RMS distance of the fit. 0 when the fit
 * was made; 192 when the curve has no table; 215 when the table cannot
 * carry such a fit (both outputs untouched). */
KXAPI int kx_SVDFitCurve(kx_OBJ curve, int type, int count, int reverse, double tol, double *error,
                         s_Array *points);

KX_END_DECLS

#endif
