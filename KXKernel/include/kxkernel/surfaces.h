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
#include "curves.h"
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

/* Gathers the surface's u and v breaks of level up to `level` from its
 * supports by its type and stores them on the surface. 1 (0 for a null
 * handle). */
KXAPI int kx_CollectSurfBreaks(kx_OBJ surface, int level);
/* The gatherers of kx_CollectSurfBreaks. Each works on a direction's lists
 * of parameters t and their levels (parallel, grown here; the caller frees
 * them with kx_RedimSDAF and kx_RedimSDAI with size 0), gathers only source
 * breaks of level at most `level`, and the Add functions return how many
 * breaks they gathered. "Merged" breaks go through kx_MergeBreak. */
/* Curve supports first..last (object supports counted from 0) with the
 * surface's master-curve reversal flags counted from first, merged. */
KXAPI int kx_AddCurveRangeBreaks(kx_OBJ surface, int first, int last, int level, SDAF *t, SDAI *levels);
/* Appends p (1 - p when reversed) unless a collected value lies within
 * 0.0001 of it; that one's level is then lowered to the break's when lower. */
KXAPI void kx_MergeBreak(SDAF *t, SDAI *levels, double p, int breakLevel, int reversed);
/* Every master curve (the supports after the fixed ones), merged. */
KXAPI int kx_AddMasterCurveBreaks(kx_OBJ surface, int level, SDAF *t, SDAI *levels);
/* Interior knots of a knot array [1..n+order] whose level order - r (r the
 * multiplicity) is at most `level`. */
KXAPI int kx_AddKnotBreaks(const s_Array *knots, int order, int level, SDAF *t, SDAI *levels);
/* A surface support's own breaks in direction 1 (u) or 2 (v), after making
 * it valid, unchanged. */
KXAPI int kx_AddSupportSurfBreaks(kx_OBJ support, int direction, int level, SDAF *t, SDAI *levels);
/* A graph's breaks (the default object gives none). */
KXAPI int kx_AddGraphBreaks(kx_OBJ graph, int level, SDAF *t, SDAI *levels);
/* A curve's breaks (1 - p when reversed) with level max(level + offset, 1);
 * the default object and non-curves give none. */
KXAPI int kx_AddCurveBreaks(kx_OBJ curve, int reversed, int level, int offset, SDAF *t, SDAI *levels);
/* A snake's (u, v) breaks (1 - p when reversed) with their levels. */
KXAPI int kx_AddSnakeBreaks(kx_OBJ snake, int reversed, int level, SDAF *t, SDAI *levels);
/* Breaks of a DevSurf's side curve (1 or 2; a bead's host curve) mapped to
 * u through its ruling table. */
KXAPI int kx_AddRulingBreaks(kx_OBJ devSurf, int side, int level, SDAF *t, SDAI *levels);
/* Maps every collected value through the inverse of the surface's relabel
 * (none for the default object), then adds the piece joints i/m of a
 * relabel of type Relabel whose Type is at most `level`, at level Type. */
KXAPI void kx_AddRelabelBreaks(kx_OBJ surface, int level, SDAF *t, SDAI *levels);
/* Sorts the lists by parameter (stable), levels moved with them. */
KXAPI void kx_SortBreaks(SDAF *t, SDAI *levels);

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
/* (surface, tolerance, form out): the exact NURBS form of a surface whose type has one, into *form
 * (initialised by the caller, replaced here). The evaluators pass tolerance -1.0 (forms exact by
 * construction only). 1 when found, else 0. */
KXAPI int kx_IsSurfNURBExact(kx_OBJ surface, double tolerance, NURBSurface *form);
/* Whether a curve has an exact NURBS form (spline curves and lines without
 * a relabel, or a cached exact form); it goes to *form (initialised by the
 * caller) when given. Arguments as kx_IsSurfNURBExact. 1 or 0. */
KXAPI int kx_IsCurveNURBExact(kx_OBJ curve, double tolerance, NURBCurve *form);

/* ---- Surface differential geometry -------------------------------------
 * Vectors are 0-based double[3]; forms and the grid normal are 1-based
 * double[4] with (E, F, G), (L, M, N) or (x, y, z) in elements 1..3. */

/* Point and unit normal (reversed by the surface's orientation flag), from
 * the Hermite table inside the square, with linear extrapolation at
 * degenerate edges: 0 found, 1 the surface fails, 2 degenerate. */
KXAPI int kx_SurfaceNormal(kx_OBJ surface, const double uv[2], double point[3], double normal[3]);
/* Point, r_u, r_v and unit normal, nudged once off a degenerate edge:
 * 0, 1 evaluation failed, 2 degenerate normal. */
KXAPI int kx_SfDeriv(kx_OBJ surface, int reverse, const double uv[2], double point[3], double ru[3],
                     double rv[3], double normal[3]);
/* Normal from the tangents (twist may be null) at (u, v): 0, or 1 when no
 * normal exists (zero written). */
KXAPI int kx_UnitNormal(const double uv[2], const double ru[3], const double rv[3], const double ruv[3],
                        int reverse, double normal[3]);
/* Normal (level 0), first form (level 1) and second form (level 2) at node
 * (i, j) of the point grid [-1..nu+1][-1..nv+1][1..3], by differences. */
KXAPI void kx_FundForms(int nu, int nv, const s_Array *grid, int level, int reverse, int i, int j,
                        double normal[4], double first[4], double second[4]);
/* First and second forms from r_u, r_v, n, r_uu, r_uv, r_vv. */
KXAPI void kx_FundamentalForms(const double ru[3], const double rv[3], const double n[3], const double ruu[3],
                               const double ruv[3], const double rvv[3], double first[4], double second[4]);
/* Principal curvatures (ascending), their directions as angles and whether
 * there are two distinct directions: 0 for a degenerate first form (all
 * outputs zero), else 1. */
KXAPI int kx_PrincipalCurvatures(const double first[4], const double second[4], double k[2], double angle[2],
                                 int *twoDirections);
/* Derivatives of the unit normal (Weingarten): 1, or 0 when EG - F^2 is at
 * most kx_TINY (nothing written). */
KXAPI int kx_DerivsOfUnitNormal(const double ru[3], const double rv[3], const double first[4],
                                const double second[4], double nu[3], double nv[3]);
/* The same by differences of kx_SurfaceNormal: 0, 3 when the normal fails at
 * (u, v), else bit 0 (u) and bit 1 (v) for a failed neighbour. */
KXAPI int kx_DerivsOfUnitNormal1(kx_OBJ surface, const double uv[2], double normal[3], double nu[3],
                                 double nv[3]);
/* Point and second partial derivatives: from the point grid inside
 * -0.01..1.01, by an accurate 3 x 3 evaluation 0.01 apart outside. 1 or 0. */
KXAPI int kx_SurfacePtLevel2(kx_OBJ surface, const double uv[2], double point[3], double ru[3], double rv[3],
                             double ruu[3], double ruv[3], double rvv[3]);

/* Moves u and/or v (in/out) off an edge (0 -> 0.001, 1 -> 0.999) where
 * r_u or r_v is shorter than threshold, or both when the tangents are
 * parallel. */
KXAPI void kx_NudgeOffDegenerateEdge(double threshold, const double ru[3], const double rv[3], double uv[2]);
/* Point (may be null) and unit normal at (u, v) from the surface's Hermite
 * table, reversed by its orientation flag: the result of kx_UnitNormal, 1
 * without a table. */
KXAPI int kx_SurfaceNormalFromHermiteTable(kx_OBJ surface, const double uv[2], double point[3],
                                           double normal[3]);
/* First and second forms from r_u, r_v, n, r_uu, r_uv, r_vv, all 1-based. */
KXAPI void kx_FundamentalFormsFromDerivs(const double ru[4], const double rv[4], const double n[4],
                                         const double ruu[4], const double ruv[4], const double rvv[4],
                                         double first[4], double second[4]);
/* Normal curvature at (u, v) (1-based pair: uv[1], uv[2]) of the point grid
 * [-1..nu+1][-1..nv+1][1..3] in the direction d (1-based, in space), its sign
 * following the reference vector: 1, or 0 when degenerate. */
KXAPI int kx_NormalCurvatureInDirection(const s_Array *grid, const double uv[3], const double direction[4],
                                        const double reference[4], double *curvature);
/* Point, r_u, r_v, r_uu, r_uv, r_vv (1-based) at (u, v) (1-based pair) of
 * the point grid [-1..nu+1][-1..nv+1][1..3]. */
KXAPI void kx_GridPtLevel2(const s_Array *grid, const double uv[3], double point[4], double ru[4], double rv[4],
                           double ruu[4], double ruv[4], double rvv[4]);
/* As kx_GridPtLevel2 inside -0.01..1.01; outside by an accurate 3 x 3
 * evaluation of the surface 0.01 apart. 1, or 0 when the surface fails. */
KXAPI int kx_SurfacePtLevel2FromTable(kx_OBJ surface, const s_Array *grid, const double uv[3], double point[4],
                                      double ru[4], double rv[4], double ruu[4], double ruv[4], double rvv[4]);

/* ---- Projection of points onto surfaces --------------------------------- */

/* Foot of the perpendicular from point to the surface, (u, v) in as the
 * start and out as the foot: 0 found, 174 no convergence, 192 the surface or
 * its table cannot be evaluated. */
KXAPI int kx_PrjPtOnSf(kx_OBJ surface, const double point[3], double tolerance, double uv[2]);
/* The table node nearest to point as (u, v): 1, or 0 when the surface has
 * no table. */
KXAPI int kx_SurfClearStart(kx_OBJ surface, const double point[3], double uv[2]);
/* One damped Newton step towards the foot: -1 converged, 0 a step taken, 1
 * evaluation failed. The surface point, signed normal distance, tangential
 * distance and step length are written. */
KXAPI int kx_ProjectPtOnSurfStep(kx_OBJ surface, const s_Array *grid, const double point[3], double tolerance,
                                 double uv[2], double surfacePoint[3], double *normalDistance,
                                 double *tangentialDistance, double *stepLength);
/* Period 1..4 of the last (u, v) entries 0..k of a history (the mean of the
 * cycle written to uv), or 0. */
KXAPI int kx_DetectUVCycle(int k, const double (*history)[2], double tolerance, double uv[2]);
/* The same on the rows of a kernel array [..][0..m]; state[0..m] out. */
KXAPI int kx_DetectStateCycle(int k, const s_Array *history, double tolerance, double *state);

/* ---- Line-surface intersection ------------------------------------------
 * Lines are a point and a unit direction. */

/* Start from the even grid of nu x nv cells: the node nearest the line as
 * (u, v); the result of the surface evaluation (non-zero ok, 0 failed). */
KXAPI int kx_LineXSurfGridStart(kx_OBJ surface, int nu, int nv, const double point[3], const double dir[3],
                                double uv[2]);
/* Start from the cells of the point table (0.5, 0.5 without a table). */
KXAPI void kx_LineXSurfTableStart(kx_OBJ surface, const double point[3], const double dir[3], double uv[2]);
/* Newton iteration for the point where the line pierces the surface offset
 * by `offset` along its unit normal: 0 converged (the point written), 1 an
 * evaluation failed, 2 no convergence in 40 steps (last point written). */
KXAPI int kx_LineXSurfNewton(kx_OBJ surface, double offset, const double point[3], const double dir[3],
                             double tolerance, double uv[2], double hit[3]);
/* With gridStart, a 32 x 32 grid start first (1 when it fails); then
 * kx_LineXSurfNewton with no offset. point may be null. */
KXAPI int kx_LineXSurf(kx_OBJ surface, kx_Line line, double tolerance, int gridStart, double uv[2],
                       double point[3]);

/* ---- Bezier control points ----------------------------------------------
 * Bezier arrays are [0..3m][0..d]: row 0 the start, row 3k the end of
 * segment k, rows 3k-2 and 3k-1 its inner points; column 0 the parameter,
 * 1..d the coordinates. */

/* The cached Bezier points of a curve (snake 0) or of a snake's (u, v)
 * (snake non-zero), built on first use; null when the object cannot be made
 * valid. */
KXAPI s_Array *kx_GetCvSnBezierPoints(kx_OBJ obj, int snake);
/* Bezier points of the Hermite spline list [0..n], table [0..n][0..1][1..d];
 * intervals of zero width are breaks and give no segment. */
KXAPI void kx_CurvePtsToBezierPts(const s_Array *list, const s_Array *table, s_Array *out);
/* The line u = const (v = const) of the surface's Hermite table when u (v)
 * is one of its parameters; out untouched otherwise. Returns 0. */
KXAPI int kx_GetBezierPtsForUConst(kx_OBJ surface, double u, s_Array *out);
KXAPI int kx_GetBezierPtsForVConst(kx_OBJ surface, double v, s_Array *out);
/* A line of a table chain as a Hermite spline: list [0..c-1], table
 * [0..c-1][0..1][1..3]. 1, or 0 when the line does not exist. */
KXAPI int kx_TableChainLineToHermite(kx_OBJ obj, int node, int line, s_Array *list, s_Array *table);
/* One line of a contours object as Bezier points: 1, or 0 when the line
 * does not exist. */
KXAPI int kx_GetBezierPtsForContour(kx_OBJ contours, int node, int line, s_Array *out);

/* ---- Snakes ---------------------------------------------------------------
 * (u, v) results are [lo..hi][0..nd][1..2], coordinate 1 u and 2 v. */

/* (u, v) and derivatives 0..nd of a snake (or of a magnet or ring standing
 * for a constant snake) at every parameter, and its host surface (null on
 * failure). Inside the snake's evaluation the type's evaluator runs;
 * otherwise the answer comes from the snake's caches. 1 or 0. */
KXAPI int kx_Snake(kx_OBJ snake, const s_Array *params, int reversed, int nd, kx_OBJ *host, s_Array *out);
/* The type's evaluator, without relabel and caches. 1 or 0. */
KXAPI int kx_EvalSnakeByType(kx_OBJ snake, const s_Array *params, int nd, kx_OBJ *host, s_Array *out);
/* As kx_Snake on plain arrays: params[n], out [i][d][c] (c = u, v). */
KXAPI int kx_EvalSnake(kx_OBJ snake, const double *params, int n, int reversed, int nd, kx_OBJ *host,
                       double *out);
/* Points only; out becomes [lo..hi][1..2]. */
KXAPI int kx_SnakeLevel0(kx_OBJ snake, const s_Array *params, int reversed, kx_OBJ *host, s_Array *out);
/* (u, v) at one parameter. 1 or 0. */
KXAPI int kx_SnakePt(kx_OBJ snake, double t, kx_OBJ *host, double uv[2]);
/* The exact (u, v) NURBS form (dimension 2) of a snake whose type has one
 * (a magnet gives a one-point form) into *form (initialised by the caller)
 * when given; arguments as kx_IsSurfNURBExact. 1 or 0. */
KXAPI int kx_IsSnakeNURBExact(kx_OBJ snake, double tolerance, NURBCurve *form);

/* ---- Magnets ------------------------------------------------------------ */

/* Host surface and (u, v) of a magnet (or of a ring standing for one):
 * 1, or 0 with the error set on the magnet. host is set to null first. */
KXAPI int kx_EvalMagnet(kx_OBJ magnet, kx_OBJ *host, double uv[2]);
/* kx_EvalMagnet with u and v apart (written on success only). */
KXAPI int kx_Magnet(kx_OBJ magnet, kx_OBJ *host, double *u, double *v);
/* The surface point nearest to target by a simplex search from uv: 1 when
 * the search converged, else 0; uv holds the best (u, v) either way, point
 * and value (may be null) the surface point and distance there. */
KXAPI int kx_ClosestPtOnSurf1(kx_OBJ surface, const double target[3], double tolerance, double uv[2],
                              double point[3], double *value);

/* (surface, tol, point out or null, normal out or null): 1 when every node of the surface's table (the extra
 * nodes beyond its ends included) lies within tol of the plane through the surface point at (0, 0) whose
 * normal is the longest cross product of the derivatives over the Hermite table; point is table node (0, 0),
 * normal the unit normal, reversed when the surface's orientation flag is 1. 0 otherwise (also for a
 * negative tol or no table) */
KXAPI int kx_IsSurfPlanar(kx_OBJ surface, double tol, double point[3], double normal[3]);
/* (point, surface, uv out or null, xyz out or null): the (u, v) of the surface table node nearest to the point
 * (kx_SurfClearStart) and, when xyz is given, the surface point there (kx_SurfacePt); 1, or 0 when the search
 * or the evaluation fails */
KXAPI int kx_ClosestPtInSurfTable(const double point[3], kx_OBJ surface, double uv[2], double xyz[3]);
/* (surface, tol (negative counts as 0), frame out or null): 1 when the table is the bilinear map of a flat
 * parallelogram within tol per coordinate; frame rows: the corner at (0, 0), the edge vectors along u and
 * along v, the unit normal (u x v, reversed when the surface is oriented reversed). 0 for no table, a skew
 * or degenerate (|u x v| below tol) quadrilateral or a node off the map */
KXAPI int kx_IsSurfParallelogram(kx_OBJ surface, double tol, double frame[4][3]);

KX_END_DECLS

#endif
