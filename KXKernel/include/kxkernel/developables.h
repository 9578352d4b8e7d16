/* Developable, poly, copied and expanded surfaces, the flattening of a
 * surface into the plane, and the solid evaluators (ruled, lofted, B-spline,
 * copied and blended solids).
 *
 * Surface evaluators have the form (object, u list, v list, output
 * [u][v][1..3]) and solid evaluators (object, u list, v list, w list,
 * output [u][v][w][1..3]); each returns 1, or 0 with the object's error set
 * while it is being evaluated. The dispatchers kx_Surface and kx_Solid reach
 * them. */
#ifndef KXKERNEL_DEVELOPABLES_H
#define KXKERNEL_DEVELOPABLES_H

#include <stdio.h>

#include "array.h"
#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* ---- Surface evaluators --------------------------------------------------- */

/* DevSurf: the developable spanned between two curves. The rulings are
 * marched only while the surface's own table is built (u list the table
 * grid of at least 16 intervals); other requests are answered from its
 * Hermite table. */
KXAPI int kx_EvalDevSurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);
/* (curve-1 Hermite parameters and table, curve-2 parameters and table, t1,
 * t2): the developability residual (C2 - C1) . (C1' x C2') / (|C2 - C1|
 * |C1'| |C2'|), 0 when the denominator is 0. Tables as
 * kx_GetCurveSnakeHermiteTable gives them with d = 1. */
KXAPI double kx_DevSurfResidual(const s_Array *list1, const s_Array *table1, const s_Array *list2,
                                const s_Array *table2, double t1, double t2);
/* The steps of the ruling march, on the same curve tables. */
/* Both curves' points at t1 and t2 and, with derivs non-zero, their first
 * derivatives (d1, d2 may be null without derivs). */
KXAPI void kx_DevSurfEvalPair(const s_Array *list1, const s_Array *table1, const s_Array *list2,
                              const s_Array *table2, double t1, double t2, int derivs, double p1[3], double d1[3],
                              double p2[3], double d2[3]);
/* The first ruling: (t1, t2) in/out moved along the pairs of the same mean
 * to where the residual changes sign nearest the given pair ((0, 0) for a
 * mean at or below 0, (1, 1) at or above 1). */
KXAPI void kx_DevSurfStartRuling(const s_Array *list1, const s_Array *table1, const s_Array *list2,
                                 const s_Array *table2, double *t1, double *t2);
/* The ruling next to (t1p, t2p) whose mean is theirs + e/2 (ruling index of
 * n; both kept for the caller's bookkeeping): the equal split when its
 * residual is within 1e-5, else the one-sided step of the same sign with
 * the smaller residual, else up to `bisections` halvings of the split; a
 * parameter that leaves 0..1 is clamped keeping the mean. */
KXAPI void kx_DevSurfNextRuling(const s_Array *list1, const s_Array *table1, const s_Array *list2,
                                const s_Array *table2, int n, int bisections, double t1p, double t2p, double e,
                                int index, double *t1, double *t2);
/* Records ruling i: t1s[i] = t1, t2s[i] = t2 (arrays [-1..n+1]), the line
 * "%3d %8.5f %8.5f" to the trace when given, and output row i:
 * out[i][j] = (1 - v_j) p1 + v_j p2 for the v list. */
KXAPI void kx_DevSurfStoreRuling(FILE *trace, int i, double t1, double t2, const s_Array *v, const double p1[3],
                                 const double p2[3], s_Array *out, s_Array *t1s, s_Array *t2s);
/* Cone end: varies t1 (kind 1) or t2 (kind 2) with the other fixed until
 * the residual is within 1e-6 (steps 0.01 (-1.5)^k, then bisection). 1, or
 * 0 when no sign change is found (t1, t2 unchanged). */
KXAPI int kx_DevSurfRefineConeEnd(const s_Array *list1, const s_Array *table1, const s_Array *list2,
                                  const s_Array *table2, int kind, double *t1, double *t2);
/* Inserts (u, w) = ((t1 + t2)/2, (t1 - t2)/2) into the cone-end list
 * [0..k-1][1..2] (an empty array to start), kept sorted by u; refuses a u
 * in (1 - spacing, 1) or within spacing of a neighbour. 1 inserted, 0
 * refused (the list unchanged). */
KXAPI int kx_DevSurfAddConeEnd(s_Array *coneEnds, double t1, double t2, double spacing);

/* PolySurf: component surfaces joined side by side in u. */
KXAPI int kx_EvalPolySurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);
/* Orientation code of the first component from the edge it shares with the
 * second (tolerance: a sum of three distances below it counts as 0): the
 * code (bit 1 reverses u, bit 2 v, bit 4 exchanges them) puts the shared
 * edge on the component's local u = 1 side, and exitPts gets that side's
 * points from local v = 1 through the middle to v = 0. 1, or 0 when a
 * component cannot be evaluated. */
KXAPI int kx_PolySurfOrientFirst(kx_OBJ component1, kx_OBJ component2, double tolerance, int *code,
                                 double exitPts[3][3]);
/* Orientation code of a later component whose local u = 0 side meets the
 * exit points of the one before (in), which are replaced by the
 * component's own exit points (its local u = 1 side, v = 1 to v = 0). 1, or
 * 0 when the component cannot be evaluated. */
KXAPI int kx_PolySurfOrientNext(kx_OBJ component, int *code, double exitPts[3][3]);

/* CopySurf: a surface carried from one frame to another and scaled along
 * the first frame's axes. */
KXAPI int kx_EvalCopySurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);

/* ExpdSurf: the flat pattern of a surface placed in a frame. */
KXAPI int kx_EvalExpdSurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);

/* ---- Flattening ------------------------------------------------------------ */

/* (surface, half counts n and m (each 1 or more), scale constraint 1, -1 or
 * 0, flat coordinates out [0..2n][0..2m][0..1], log scale out
 * [0..2n][0..2m]): lays the surface out in the plane through a conformal
 * change of its metric. 0 ok; 1 the surface cannot be evaluated; 3 a
 * singular metric, normal or linear system (nothing is written). */
KXAPI int kx_FlattenSurfCore(kx_OBJ surface, int n, int m, int constraint, s_Array *xy, s_Array *phi);
/* kx_FlattenSurfCore with 1 for success and 0 for any failure. */
KXAPI int kx_FlattenSurfX(kx_OBJ surface, int n, int m, int constraint, s_Array *xy, s_Array *phi);
/* (metric [0..a][0..b][0..3] of det, E, F, G at the grid nodes (a, b >= 1), node i, j, out): the eight
 * Christoffel symbols of the metric at the node (G111, G211, G112, G212, G121, G221, G122, G222, the middle
 * pairs equal), its derivatives by central differences (one-sided on the first and last rows and columns)
 * over the unit square; 1, or 0 when det is 0 at the node or the arguments are out of range */
KXAPI int kx_ChristoffelSymbols(const s_Array *metric, int i, int j, double out[8]);
/* (surface, difficulty out): the weighted mean of K^2 dA over an 11 x 11
 * grid, 0 for a plane. 1, or 0 when the surface cannot be evaluated. */
KXAPI int kx_ExpansionDifficulty(kx_OBJ surface, double *difficulty);
/* (surface, edge mask (bit k-1 selects edge k: 1 v = 0, 2 u = 1, 3 v = 1,
 * 4 u = 0), lengths out[4]): chord lengths along the edges of the
 * surface's point table; 1, or 0 without a table. */
KXAPI int kx_SurfaceEdgeLengths(kx_OBJ surface, int mask, double lengths[4]);
/* (grid [0..a][0..b][lo..hi], edge mask, lengths out[4]): the same on any
 * grid of coordinates lo..hi. */
KXAPI void kx_GridEdgeLengths(const s_Array *grid, int mask, double lengths[4]);

/* ---- Solid evaluators ------------------------------------------------------ */

/* RuledSolid and BLoftSolid: solids between or lofted through surfaces. */
KXAPI int kx_EvalRuledSolid(kx_OBJ obj, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out);
/* BSolid: a trivariate B-spline solid on point supports. */
KXAPI int kx_EvalBSolid(kx_OBJ obj, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out);
/* CopySolid: a solid carried between frames and scaled. */
KXAPI int kx_EvalCopySolid(kx_OBJ obj, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out);
/* BlendSolid: the transfinite blend of six bounding surfaces, evaluated
 * at the values of the three lists. */
KXAPI int kx_EvalBlendSolid(kx_OBJ obj, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out);

KX_END_DECLS

#endif
