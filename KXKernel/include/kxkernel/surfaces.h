/* Surfaces: the surface dispatcher and its point queries, surface normal
 * and Hermite tables, B-spline and NURBS surfaces and their exact NURBS
 * form.
 *
 * Return conventions: the dispatcher and the query functions return 1 on
 * success and 0 on failure (the surface's error says why when it was being
 * evaluated); functions that return "0 or an error code" say so. Grids are
 * kernel arrays [u index][v index][1..3] for points, or
 * [u index][v index][0..2][1..3] with points and first derivatives by u and
 * by v. */
#ifndef KXKERNEL_SURFACES_H
#define KXKERNEL_SURFACES_H

#include "array.h"
#include "evaluation.h"
#include "kxkernel_core.h"
#include "nurbs.h"

KX_BEGIN_DECLS

/* ---- Surface dispatch --------------------------------------------------- */

/* Points (nd 0) or points and first partial derivatives (nd 1) of a
 * surface on the grid of the two parameter lists. out is sized by the
 * caller, or dimensioned here when it has no dimensions. Inside the
 * surface's own evaluation the type's evaluator runs; otherwise the answer
 * comes from the table copy, the exact NURBS form or Hermite interpolation,
 * with direct evaluation only outside the tabulated square. 1 or 0. */
KXAPI int kx_Surface(kx_OBJ surface, const s_Array *u, const s_Array *v, int nd, s_Array *out);
/* The type's evaluator on the grid, derivatives by forward differences of
 * 1e-6. A type without an evaluator gives 0 and error 109. 1 or 0. */
KXAPI int kx_EvalSurfaceByType(kx_OBJ surface, const s_Array *u, const s_Array *v, int nd, s_Array *out);
/* Points at n (u, v) pairs: uv[2n] in, out[3n] out. 1 or 0. */
KXAPI int kx_EvalSurface(kx_OBJ surface, const double *uv, int n, double *out);
/* The point at one (u, v). 1 or 0. */
KXAPI int kx_SurfacePt(kx_OBJ surface, const double uv[2], double point[3]);
/* Point and first derivatives at one (u, v); outputs written on success
 * only. 1 or 0. */
KXAPI int kx_SurfacePtLevel1(kx_OBJ surface, const double uv[2], double point[3], double du[3], double dv[3]);
/* Single-point query from the exact form, Hermite interpolation or direct
 * evaluation; point written on success only. 1 or 0. */
KXAPI int kx_SurfPoint(kx_OBJ surface, const double uv[2], double point[3]);
/* As kx_SurfPoint with first derivatives; on a break line the side asked
 * (side[0] for u, side[1] for v, non-zero the upper side) is evaluated and
 * onBreak[] says which break lines were met. 1 or 0. */
KXAPI int kx_SurfPointLevel1(kx_OBJ surface, const double uv[2], const int side[2], double point[3],
                             double du[3], double dv[3], int onBreak[2]);
/* Bilinear interpolation (extrapolation outside) in the point table;
 * out [u range][v range][1..3] sized by the caller. 1 or 0. */
KXAPI int kx_InterpSurfaceTable(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);
/* 3-D points (and first derivatives, nd 1) of a snake on a surface from its
 * (u, v) rows uv [lo..hi][0..nd][1..2]; out [lo..hi][0..nd][1..3] sized by
 * the caller. 1 or 0. */
KXAPI int kx_XYZFromUVList(kx_OBJ snake, kx_OBJ surface, const s_Array *uv, int nd, s_Array *out);

/* ---- Surface normal and Hermite tables ---------------------------------- */

/* Points and unit normals [0..nu][0..nv][1..3] from the surface table; a
 * node whose normal vanishes is extrapolated from the two nodes inside an
 * edge, or keeps a zero vector. flip reverses every normal. 1 when the
 * surface table exists, else 0. */
KXAPI int kx_TabulateNormals(kx_OBJ surface, int flip, int *nu, int *nv, s_Array *points, s_Array *normals);
/* Su, Sv and the twist Suv [0..nu][0..nv][1..3] at u = i/nu, v = j/nv; the
 * point table is [-1..nu+1][-1..nv+1][1..3]. 1 or 0. */
KXAPI int kx_TabulateSurfHermite(kx_OBJ surface, int nu, int nv, const s_Array *points, s_Array *su,
                                 s_Array *sv, s_Array *suv);
/* Unit normal at (u, v) bilinear in the normal table [0..nu][0..nv][1..3]:
 * 0, or 1 when the interpolated vector is zero. */
KXAPI int kx_InterpNormalTable(int nu, int nv, const s_Array *normals, const double uv[2], double normal[3]);

/* ---- B-spline and NURBS surfaces ---------------------------------------- */

/* The evaluator of BSurf, NURBSurf and LtNURBSurf: points on the grid,
 * out [u range][v range][1..3]. 1 or 0 (the error is set on the surface
 * while it is being evaluated). */
KXAPI int kx_EvalBSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);
/* Control-net sizes and, when rational and net are both given, the
 * rational flag and the net [1..ncu][1..ncv][0..3] (weight in 0). 0 or an
 * error code (133, 134, a support or real error, 109 for other types). */
KXAPI int kx_GetSurfaceControlNet(kx_OBJ surface, int *ncu, int *ncv, int *rational, s_Array *net);
/* Knots of an LtNURBSurf in one direction (0 u, 1 v) into knots
 * [1..count + order]; *uniform 1 when they lie within 1e-5 of the clamped
 * uniform vector. 0 or an error code (133, 134, 142, 144, 226 to 229). */
KXAPI int kx_GetLtNURBSurfKnots(kx_OBJ surface, int direction, s_Array *knots, int *uniform);
/* The exact NURBS form of a surface whose type has one, into *form
 * (initialised by the caller, replaced here). 1 when found, 0 otherwise. */
KXAPI int kx_IsSurfNURBExact(kx_OBJ surface, NURBSurface *form);
/* Whether a curve has an exact NURBS form; it goes to *form (initialised
 * by the caller) when given. 1 or 0. */
KXAPI int kx_IsCurveNURBExact(kx_OBJ curve, NURBCurve *form);

KX_END_DECLS

#endif
