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

/* PolySurf: component surfaces joined side by side in u. */
KXAPI int kx_EvalPolySurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);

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
