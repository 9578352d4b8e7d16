/* Point-like objects (points, beads, rings), frames, planes, knot lists,
 * parameter lists, object lists and solids, list selection, and the small
 * intersection and closest-point services they use.
 *
 * The queries have two faces: while the object itself is being evaluated
 * (inside kx_ForceValidTable) they compute from the supports; otherwise they
 * make the object valid and answer from its cached state. */
#ifndef KXKERNEL_POINTS_H
#define KXKERNEL_POINTS_H

#include "array.h"
#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* ---- Points, beads and rings ---- */

/* Location of any point-like object: 1, or 0 with the object's error set. */
KXAPI int kx_EvalPoint(kx_OBJ obj, double *point);
/* Host curve (or snake) and parameter of a bead or ring: 1 or 0. */
KXAPI int kx_EvalBead(kx_OBJ bead, kx_OBJ *host, double *t);
/* Snake, parameter, host surface and (u, v) of a ring: 1 or 0. */
KXAPI int kx_EvalRing(kx_OBJ ring, kx_OBJ *snake, double *t, kx_OBJ *surface, double *uv);
KXAPI int kx_Ring(kx_OBJ ring, kx_OBJ *snake, double *t, kx_OBJ *surface, double *u, double *v);

/* Table points of two curves (or the (u, v) tables of two snakes) nearest
 * to each other: 1 when both tables exist, else 0. */
KXAPI int kx_ClosestTablePoints(kx_OBJ curve1, kx_OBJ curve2, double *t1, double *t2, double *distance);
KXAPI int kx_ClosestSnakeTablePoints(kx_OBJ snake1, kx_OBJ snake2, double *t1, double *t2, double *distance);
/* Intersection of two curves from (t1, t2): 0, 170, 192 (failing curve
 * named), 221 or 259. */
KXAPI int kx_CurveCurveIntersect(kx_OBJ curve1, kx_OBJ curve2, int iterations, double tol, double *t1,
                                 double *t2, double *distance, kx_OBJ *failing);
/* Intersection of two snakes in the (u, v) plane: 0, 169, 170, 192, 200 or
 * 221. */
KXAPI int kx_SnakeSnakeIntersect(kx_OBJ snake1, kx_OBJ snake2, int iterations, double tol, double *t1,
                                 double *t2, kx_OBJ *failing);

/* The point of a curve nearest to (or, with maximise, farthest from) an
 * implicit target, from the given t or from a scan of 101 samples; with
 * clamp the result stays in 0..1. 0, 192 (the curve fails at its samples)
 * or 346 (nothing measured, or the search failed). value (may be null)
 * gets the target's implicit value there. */
struct ImplicitSurface;
KXAPI int kx_ProxPointOnCurve(kx_OBJ curve, const struct ImplicitSurface *target, int startGiven,
                              int maximise, int clamp, double *t, double *value);

/* ---- Frames ---- */

/* Origin and unit axes (rows x, y, z) of a frame, the default object (the
 * world frame) or a point-like object (world axes at the point): 1 or 0. */
KXAPI int kx_EvalFrame(kx_OBJ obj, double *origin, double *axes);
/* The frame as a 4 x 4 array of doubles by rows: row 0 positions 1..3 the
 * origin, rows 1..3 the axes; position 0 of each row is left alone, and the
 * array is untouched on failure. */
KXAPI void kx_Frame(kx_OBJ obj, double *out);

/* ---- Planes, vectors, knot lists, parameter lists ---- */

/* Point and unit normal of a plane, a system plane or a frame: 1 or 0. */
KXAPI int kx_EvalPlane(kx_OBJ obj, double *point, double *normal);
/* kx_EvalPlane into six doubles: point, then normal. */
KXAPI void kx_EvalPlaneRecord(kx_OBJ obj, double *plane);
/* Knot vector [1..k+n] of a knot list for order k and n control points:
 * 0 or an error code; uniform is set when it equals the clamped uniform
 * vector within 1e-5. */
KXAPI int kx_EvalKnotList(kx_OBJ knots, int k, int n, s_Array *out, int *uniform);
KXAPI int kx_CheckKnotVector(int k, int n, const s_Array *knots);
/* The object's reals, dimensionless, normalised so the first is 0 and the
 * last 1: 1 or 0. values is dimensioned [1..count]. */
KXAPI int kx_EvalVector(kx_OBJ obj, int *count, s_Array *values);
/* Evenly spaced values from..to over the list's bounds, with one step
 * beyond each end when withEnds is set: 0. */
KXAPI int kx_FillParamList(int withEnds, double from, double to, s_Array *list);

/* ---- Object lists and solids ---- */

/* Members of an ObjectList (or of the list an LSList selects): 1 or 0. */
KXAPI int kx_EvalObjectList(kx_OBJ list, SDAH *members);
/* Replaces object lists among items by their members (repeatedly unless
 * repeat is 0); returns the number of items. */
KXAPI int kx_ExpandObjectLists(SDAH *items, int repeat);
/* Solid points over the grid of three parameter lists, out
 * [u][v][w][1..3]: 1 or 0. */
KXAPI int kx_Solid(kx_OBJ solid, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out);
/* (solid, u, v, w lists, out [u][v][w][1..3]): the points interpolated in the solid's evaluated table (its
 * table made valid first): 1, or 0 for no solid or no table */
KXAPI int kx_InterpSolidTable(kx_OBJ solid, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out);
/* (BlockSolid, u, v, w lists, out [u][v][w][1..3]): the block's points evaluated directly: 1, or 0 with the
 * support's error (0 for another type) */
KXAPI int kx_EvalBlockSolid(kx_OBJ obj, const s_Array *u, const s_Array *v, const s_Array *w, s_Array *out);
/* The solid's point at (u, v, w): nonzero, or 0 (point untouched). */
KXAPI int kx_SolidPt(kx_OBJ solid, double u, double v, double w, double point[3]);
/* (u, v, w) of a world point by damped Newton steps from the nearest table
 * node: 1 converged; 0 without a table or when the solid fails (uvw
 * untouched), or when the Jacobian is singular or 30 steps do not converge
 * (uvw holds the last estimate). */
KXAPI int kx_XYZ2UVW(kx_OBJ solid, const double point[3], double uvw[3]);
/* Points and unit normals of face 0..5 (0 u = 0, 1 v = 1, 2 w = 0, 3 u = 1,
 * 4 v = 0, 5 w = 1) of a solid point table: out [0..first][0..second]
 * [1..6], columns 4..6 the normal (zero where it has no direction). */
KXAPI void kx_TabulateSolidFace(const s_Array *table, int face, int *first, int *second, s_Array *out);
/* The shortest edge between neighbouring table nodes longer than kx_TINY
 * times the solid's size, its first node and direction (1 u, 2 v, 3 w;
 * each output may be null); -1 without a table or such an edge. */
KXAPI double kx_GetSolidMinCellSize(kx_OBJ solid, int *i, int *j, int *k, int *direction);

/* ---- List selection ---- */

/* Replaces an LSObject handle by the object it selects (through chains of
 * LSObjects), checked against the wanted pattern letter (0: no check):
 * 0, 145, 151, 163 or a support error code. */
KXAPI int kx_ResolveLSObject(kx_OBJ *obj, char letter);
/* One selection step: item out (the LSObject itself on error). */
KXAPI int kx_ResolveLSObjectStep(kx_OBJ lsobject, char letter, kx_OBJ *item);

/* ---- Geometric services ---- */

/* Barycentric coordinates of the projection of p onto the triangle's plane
 * (triangle: corners A, B, C, nine doubles): nonzero when solved, 0 for a
 * degenerate triangle (bary untouched). */
KXAPI int kx_GetProjectedPtBarycentricCoordinates(const double *p, const double *triangle, double *bary);
/* Closest point of a triangle: 1, or 0 for a degenerate triangle. */
KXAPI int kx_ClosestPtOnTriangle(const double *p, const double *triangle, double *bary, double *closest,
                                 double *distance);
KXAPI void kx_ClosestPtOnSegment(const double *p, const double *a, const double *b, double *s,
                                 double *closest, double *distance);

/* Objective of the hypercube minimiser: x [1..n] in, value out; nonzero on
 * success. */
typedef int (*kx_HypercubeObjectiveFn)(s_Array *x, double *value);
/* Minimises over the unit hypercube from x [1..n] (in: start, out: result):
 * 0 converged, 1 objective failed, 2 singular Hessian, 3 no convergence. */
KXAPI int kx_HypercubicProgramming(kx_HypercubeObjectiveFn f, double h, double tol, s_Array *x,
                                   int *evaluations, double *value);

/* Start values of a curve-surface intersection by sampling: 1, or 0 when
 * either object fails (outputs untouched). */
KXAPI int kx_CurveXSurfStart(kx_OBJ curve, int sampleCurve, int nt, kx_OBJ surface, int sampleSurface, int nu,
                             int nv, double *t, double *uv);

/* Common point of planes and surfaces each moved along its normal by its
 * offset (planes: point and unit normal, six doubles). */
KXAPI int kx_IntPointPlanePlaneSurf(const double *plane1, const double *plane2, kx_OBJ surface,
                                    const double *offsets, double *uv, double tol, double *point);
KXAPI int kx_IntPointPlaneSurfSurf(const double *plane, kx_OBJ surface1, kx_OBJ surface2,
                                   const double *offsets, double tol, double *uv1, double *uv2,
                                   double *point);
KXAPI int kx_IntPointSurfSurfSurf(kx_OBJ surface1, kx_OBJ surface2, kx_OBJ surface3, const double *offsets,
                                  double tol, double *uv1, double *uv2, double *uv3, double *point);

KX_END_DECLS

#endif
