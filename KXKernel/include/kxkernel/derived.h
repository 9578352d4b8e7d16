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

/* Chain record of a poly curve or poly snake. The caller zero-fills it and
 * frees its lists (the SDA resize functions
 * with size 0). Component numbers reported by the functions
 * below count from 1; 0 means none. */
typedef struct KXPolyChain {
    SDAH components;    /* the N components in support order */
    SDAI reversed;      /* 1: the component runs from its t = 1 to t = 0 */
    SDAI live;          /* 1: the component takes part */
    SDAF breaks;        /* N + 1 chain parameters: 0, the joints, 1 */
    kx_OBJ host;        /* snake types: the surface of every component */
    int32_t snake;      /* 1: rows are (u, v), else (x, y, z) */
    double totalLength; /* sum of the components' arc lengths */
    int32_t error;      /* 0 or the code of the build */
    int32_t valid;      /* 1 when the build succeeded */
} KXPolyChain;

/* Builds the chain of a PolyCurve, PolyCurve2, PolySnake or PolySnake2 into
 * the record: 1, or 0 with the code in record->error (and on the object
 * while it is being evaluated): 123, 161, 254, 326 or a support error. */
KXAPI int kx_BuildPolyCurveChain(kx_OBJ obj, KXPolyChain *record);
/* Reversal flags (resized to the component count) that join the components
 * end to end: the first by its nearer end to the second, then each next by
 * its nearer end to the exit of the one before. A component that cannot be
 * evaluated stops the walk (its number in *failing). Returns 1. */
KXAPI int kx_OrientPolyCurveComponents(int snake, const SDAH *components, SDAI *reversed, int *failing);
/* From the end points ends [1..N][0..1][1..c] (t = 0 and t = 1 of each
 * component), the distances from end e (0 start, 1 end) of component i to
 * the start and the end of component i + 1, and reverseNext 1 when the end
 * is strictly nearer; returns the smaller. Requires i < N (else the
 * assertion "n < nc" and 0). */
KXAPI double kx_PolyChainEndGap(const s_Array *ends, int i, int e, double *toStart, double *toEnd,
                                int *reverseNext);
/* Joint parameters balancing the parametric speeds on both sides of every
 * joint between live components, into breaks (resized to N + 1): 0, 2 a
 * component failed (its number in *failing), 3 singular, 4 a range under
 * 1e-12. */
KXAPI int kx_BalancePolyCurveBreaks(int snake, const SDAH *components, const SDAI *reversed, const SDAI *live,
                                    SDAF *breaks, int *failing);
/* Points (nd 0) and first derivatives (nd 1) of the chain at the parameter
 * list, out [lo..hi][0..nd][1..c] (c 2 for snakes, else 3): 1, or 0 with
 * the failing component's number. */
KXAPI int kx_EvalPolyChain(const KXPolyChain *record, const s_Array *params, int nd, s_Array *out, int *failing);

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
/* Projects the curve onto the host at every parameter of the list, point by
 * point: (object for error reports, curve, target (a plane, frame or system
 * plane, a point-like object or the default object, a line, or the host
 * itself for the host's normal), host surface, tolerance tolD, draft angle
 * in degrees (tilts a plane projection about the curve's tangent), the
 * target's point, the line's direction, the plane's normal (each read only
 * for its kind of target), the 12 values of kx_InitParallelogram of a flat
 * host or null, table-building flag, parameter list [lo..hi], derivative
 * count nd (0 or 1), out [lo..hi][0..nd][1..2] whose row 0 holds the start
 * (u, v) of every parameter on entry (with the flag, only that of t = 0),
 * failing parameter out). Each solution starts the next while the table is
 * built; isolated failures are repaired from their neighbours. 0, or the
 * code of the lowest failing point (its parameter in *failT), or an error
 * that stopped the projection (a support error, 109, 171, 175, 235, 265). */
KXAPI int kx_ProjSnakePoints(kx_OBJ obj, kx_OBJ curve, kx_OBJ target, kx_OBJ host, double tolD,
                             double draftDegrees, const double targetPoint[3], const double lineDirection[3],
                             const double normal[3], const double *parallelogram, int building,
                             const s_Array *params, int nd, s_Array *out, double *failT);
/* Start values out [lo..hi][0][1..2] for the parameters [lo..hi], by linear
 * interpolation between the rows floor(n t) and floor(n t) + 1 (that row
 * index held within -1..n) of a snake's uniform table [-1..n+1][0..][1..2].
 * A table or list of another shape leaves out unchanged. */
KXAPI void kx_SeedFromSnakeTable(const s_Array *table, const s_Array *params, s_Array *out);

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
