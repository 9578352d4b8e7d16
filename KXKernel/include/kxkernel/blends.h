/* Surfaces filled between curves: the Coons blends (BlendSurf, BlendCtr,
 * BlendSurf2), SuperBlend, Blister, and the translation, degenerate and
 * rolling-ball fillet surfaces.
 *
 * Every evaluator takes the surface, a u list, a v list and an output grid
 * [u index][v index][1..3] dimensioned by the caller; it returns 1, or 0
 * with the object's error set while the object is being evaluated.
 *
 * Boundary slots: slot 1 is the v = 0 edge, slot 2 u = 1, slot 3 v = 1,
 * slot 4 u = 0; corner K1 is at u = v = 0, K2 at (1, 0), K3 at (1, 1), K4
 * at (0, 1), each the mean of the two curve ends that meet there. */
#ifndef KXKERNEL_BLENDS_H
#define KXKERNEL_BLENDS_H

#include "array.h"
#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* BlendSurf and BlendCtr. */
KXAPI int kx_EvalBlendSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);
/* BlendSurf2. */
KXAPI int kx_EvalBlendSurf2(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);
/* Coons point, its u and v derivatives and the unit normal at node (i, j):
 * graph tables [..][0..1] (value, slope), corners K1..K4, edge tables
 * C1, C3 over u and C2, C4 over v, each [..][0..1][1..3]. 1, or 0 with a
 * zero normal when the derivatives are parallel. */
KXAPI int kx_BlendSurf2PointDerivs(int i, int j, const s_Array *gu, const s_Array *gv,
                                   const double corners[4][3], const s_Array *c1, const s_Array *c2,
                                   const s_Array *c3, const s_Array *c4, double point[3], double su[3],
                                   double sv[3], double normal[3]);

/* SuperBlend. */
KXAPI int kx_EvalSuperBlend(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);
/* Point, Su, Sv, unit normal and, for order 2, Suu, Suv, Svv at node
 * (i, j): graph tables [..][0..order], edge tables [..][0..order][1..3]. */
KXAPI int kx_SuperBlendPointDerivs(int order, int i, int j, const s_Array *gu, const s_Array *gv,
                                   const double corners[4][3], const s_Array *c1, const s_Array *c2,
                                   const s_Array *c3, const s_Array *c4, double point[3], double su[3],
                                   double sv[3], double normal[3], double suu[3], double suv[3],
                                   double svv[3]);
/* The base surface (control values all 0) and its unit normals at the
 * Greville points of the control-value grid, points and normals
 * [1..ncu][1..ncv][1..3], and the current control values [1..ncu][1..ncv]
 * (border 0); the object keeps its values. Returns 0. */
KXAPI int kx_SuperBlendBaseNormals(kx_OBJ surface, s_Array *points, s_Array *normals, s_Array *values);

/* Blister. */
KXAPI int kx_EvalBlister(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);

/* TranSurf, DegenSurf, Fillet and RBFillet. */
KXAPI int kx_EvalTranSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);
KXAPI int kx_EvalDegenSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);
KXAPI int kx_EvalFillet(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);
KXAPI int kx_EvalRBFillet(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);

KX_END_DECLS

#endif
