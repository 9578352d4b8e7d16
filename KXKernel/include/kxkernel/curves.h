/* Curves: the curve dispatcher and its convenience entry points, lines,
 * arcs, conics, B-spline-type curves, relabels and graphs, relabel splines
 * and spline breaks, curve cuts, line intersections, Hermite tables and the
 * arc length of Hermite splines. */
#ifndef KXKERNEL_CURVES_H
#define KXKERNEL_CURVES_H

#include "array.h"
#include "evaluation.h"
#include "kxkernel_core.h"
#include "nurbs.h"
#include "ppspline.h"
#include "sda.h"

KX_BEGIN_DECLS

/* ---- Curve dispatch ---------------------------------------------------- */

/* Points and derivatives 0..nd of a curve (or a snake evaluated in space,
 * or a point-like object standing for a degenerate curve) at every
 * parameter: out [lo..hi][0..nd][1..3], sized by the caller. 1 or 0.
 * Inside an evaluation of the curve the type's evaluator runs; otherwise
 * the answer comes from the curve's caches. Through a relabel r the first
 * derivative is C'(r)r' and the second C''(r)r'^2 + C'(r)r''. */
KXAPI int kx_Curve(kx_OBJ curve, const s_Array *params, int reversed, int nd, s_Array *out);
/* As kx_Curve on plain arrays: params[n], out [i][d][c] (d 0..nd, c 1..3). */
KXAPI int kx_EvalCurve(kx_OBJ curve, const double *params, int n, int reversed, int nd, double *out);
/* Points only; out becomes a 2-D array [lo..hi][1..3]. */
KXAPI int kx_CurveLevel0(kx_OBJ curve, const s_Array *params, int reversed, s_Array *out);
KXAPI int kx_CurvePt(kx_OBJ curve, double t, double point[3]);
KXAPI int kx_CurvePtLevel1(kx_OBJ curve, double t, double point[3], double d1[3]);
KXAPI int kx_CurvePtLevel2(kx_OBJ curve, double t, double point[3], double d1[3], double d2[3]);
/* 0 success, 1 the curve fails, 2 zero length. */
KXAPI int kx_EvalLine(kx_OBJ curve, double origin[3], double direction[3]);
/* out [lo..hi][0..2][1..dim]; dim 2 gives a snake's (u, v) and its host. */
KXAPI int kx_TabulateCurveDerivs(kx_OBJ obj, int uniform, const s_Array *params, int reversed, kx_OBJ *host,
                                 s_Array *out);
/* The per-type evaluators, without relabel and caches. */
KXAPI int kx_EvalCurveByType(kx_OBJ curve, const s_Array *params, int nd, s_Array *out);

/* ---- Lines, arcs and copied curves ------------------------------------- */

/* Arc data: a circular arc (or straight segment, or single point) by its
 * start, unit start tangent, curvature vector (centre - start)/R^2,
 * curvature 1/R and length. */
typedef struct kx_ArcData {
    int32_t dim;
    double p0[3];
    double tangent[3];
    double kvec[3];
    double curvature;
    double length;
    int32_t error;
    int32_t valid;
} kx_ArcData;

KXAPI int kx_BuildArcData(kx_OBJ curve, double tol, kx_ArcData *arc);
KXAPI int kx_ArcThrough3Pts(int kind, int dim, double tol, const double p1[3], const double p2[3],
                            const double p3[3], kx_ArcData *arc);
KXAPI int kx_RadiusArcData(double tol, double r, int kind, const double p1[3], const double p2[3],
                           const double p3[3], kx_ArcData *arc);
/* out [lo..hi][0..nd][1..3]; rows above 2 are zero (a circle's third
 * derivative is written too). */
KXAPI void kx_ArcDataPoints(const kx_ArcData *arc, const s_Array *params, int nd, s_Array *out);
KXAPI int kx_EvalLineCurve(kx_OBJ curve, const s_Array *params, int nd, s_Array *out);
KXAPI int kx_EvalArcCurve(kx_OBJ curve, const s_Array *params, int nd, s_Array *out);
KXAPI int kx_EvalCopyCurve(kx_OBJ curve, const s_Array *params, int nd, s_Array *out);

/* ---- Conic curve ------------------------------------------------------- */

KXAPI int kx_EvalConic(kx_OBJ curve, const s_Array *params, int nd, s_Array *out);

/* ---- B-spline-type curves ---------------------------------------------- */

/* Count, points [1..n][1..d] (d 3 for curves, 2 for snakes) and weights
 * [1..n] (may be null). 0 or an error code. */
KXAPI int kx_GetControlPoints(kx_OBJ obj, int *n, s_Array *points, s_Array *weights);
/* BCurve, CCurve, MCurve, XCurve: the exact NURB curve (initialised by
 * the caller with kx_InitializeNURBCurve). 1 or 0. */
KXAPI int kx_BuildCurveNURB(kx_OBJ curve, NURBCurve *nurb);
/* Chord-length interpolation of n points by order k: table [1..n][0..nd]
 * [c0..c1], row 0 the data in and the control points out, rows 1..nd the
 * derivative coefficients; knots [1..n+k] out. 0, 118 or 119. */
KXAPI int kx_InterpolateBSpline(int k, int n, int c0, int c1, int nd, double tol, s_Array *knots,
                                s_Array *table);
/* Cubic through data [1..m-2][1..3] parameterised by the normalised
 * coordinate axis (1..3), end conditions by selector (bit 1 start, bit 2
 * end: first derivative, else second) with ends[4] the two values of each
 * end; knots [1..m+4] and control points [1..m][1..3] out. 0 or 117. */
KXAPI int kx_InterpolateCubicEnds(int axis, int m, int selector, s_Array *knots, const double ends[4],
                                  const s_Array *data, s_Array *ctrl);
/* Cubic through data [1..m-2][c0..c1] by chord length with
 * C''(0) = a C''(t2) and C''(1) = b C''(t(n-1)); knots and control points
 * [1..m][c0..c1] out. 0, 118 or 119. */
KXAPI int kx_InterpolateCubicRatioEnds(int m, int c0, int c1, double a, double b, double tol, s_Array *knots,
                                       const s_Array *data, s_Array *ctrl);
KXAPI int kx_EvalSplineCurve(kx_OBJ curve, const s_Array *params, int nd, s_Array *out);
/* NURBCurve: its points and weights on the knots of its knot list. */
KXAPI int kx_EvalNURBCurve(kx_OBJ curve, const s_Array *params, int nd, s_Array *out);

/* ---- Relabels and graphs ----------------------------------------------- */

/* Maps params in place; dtdu [lo..hi] (may be null) gets dt/du. With d2tdu2
 * given and nd > 1 it also gets the second derivative. 1 or 0. */
KXAPI int kx_EvalRelabel(kx_OBJ relabel, int nd, s_Array *params, s_Array *dtdu);
KXAPI int kx_EvalRelabel2(kx_OBJ relabel, int nd, s_Array *params, s_Array *dtdu, s_Array *d2tdu2);
KXAPI void kx_EvalExpRelabel(int kind, double a, int nd, s_Array *params, s_Array *dtdu, s_Array *d2tdu2);
/* out [lo..hi][0..nd]. */
KXAPI int kx_Graph(kx_OBJ graph, const s_Array *params, int nd, s_Array *out);
KXAPI int kx_EvalGraph(kx_OBJ graph, const double *params, int n, int nd, double *out);
KXAPI int kx_GetGraphBreaks(kx_OBJ graph, SDAF *breaks, SDAI *levels);
KXAPI int kx_EvalBGraph(kx_OBJ graph, const s_Array *params, int nd, s_Array *out);
KXAPI int kx_EvalPolyGraph(kx_OBJ graph, const s_Array *params, int nd, s_Array *out);

/* ---- Relabel splines, inversion and spline breaks ---------------------- */

KXAPI int kx_IsRelabelIdentity(kx_OBJ relabel, double tol);
KXAPI int kx_BuildRelabelNURB(kx_OBJ relabel, NURBCurve *nurb);
KXAPI int kx_RelabelToPPSpline(kx_OBJ relabel, PPSpline *pp);
KXAPI int kx_InverseRelabel(kx_OBJ relabel, const PPSpline *pp, double s, double *t, double *d);
KXAPI int kx_RecordCurveBreaks(kx_OBJ curve, const PPSpline *pp);
KXAPI int kx_RecordSnakeBreaks(kx_OBJ snake, const PPSpline *pp);
KXAPI void kx_MinMax1FArray(const s_Array *a, double *min, double *max);

/* ---- Hermite tables ---------------------------------------------------- */

KXAPI void kx_HermiteBasis(double s, double h, int deriv, double H[4], double Hd[4]);
KXAPI void kx_HermiteSegmentPoint(double s, double h, int d, const double *p0, const double *m0,
                                  const double *p1, const double *m1, double *point, double *deriv);
/* 1 when list[lo] <= x <= list[hi]; index (0-based from the list's lower
 * bound) and break flag out. */
KXAPI int kx_FindParamCell(const s_Array *list, double x, int *index, int *brk);
KXAPI int kx_FindParameter(const s_Array *list, double x, int *brk);
/* list [0..m], table [0..m][0..1][1..d]. */
KXAPI void kx_HermiteTablePoint(const s_Array *list, const s_Array *table, int side, double x, double *point,
                                double *deriv, int *brk);
/* table [-1..n+1][0..1][1..d], breaks: list of s_Break pointers (may be
 * null). 1, or 0 outside the table. */
KXAPI int kx_CurveTablePoint(const s_Array *table, const SDAP *breaks, double t, int clamp, double *point,
                             double *deriv);
/* out [lo..hi][0..nd][1..d], d 2 for a snake's (u, v), 3 for points. */
KXAPI int kx_CurveFromHermiteTable(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);
KXAPI int kx_SurfaceHermitePoint(kx_OBJ surface, const double uv[2], const int side[2], int clamp, int level,
                                 double point[3], double ru[3], double rv[3], double ruv[3], int brk[2]);
KXAPI int kx_SurfaceFromHermiteTable(kx_OBJ surface, const s_Array *u, const s_Array *v, int deriv,
                                     s_Array *out);
KXAPI int kx_TabulateHermiteNormals(kx_OBJ surface, s_Array *out);
KXAPI double kx_HermiteSegmentLength(double h, int d, const double *p0, const double *m0, const double *p1,
                                     const double *m1, int level);
KXAPI double kx_HermiteSplineLength(const s_Array *list, const s_Array *table);
KXAPI void kx_ReverseHermiteTable(s_Array *list, s_Array *table);
KXAPI void kx_HermiteToPowerCoeffs(const double in[4], double out[4]);
KXAPI void kx_BezierToPowerCoeffs(const double in[4], double out[4]);

/* ---- Arc length of Hermite splines ------------------------------------- */

/* knots [0..n], table [0..n][0..1][1..dim], lengths [0..n][0..1] or null. */
KXAPI double kx_HermiteArcLengths(const s_Array *knots, const s_Array *table, s_Array *lengths);
KXAPI int kx_HermiteParamAtArcLength(const s_Array *knots, const s_Array *table, const s_Array *lengths,
                                     double s, double *t, double point[3], double tangent[3]);
/* out [lo..hi][0..d][1..3] for the fractions [lo..hi]. */
KXAPI void kx_HermiteByArcLength(const s_Array *knots, const s_Array *table, const s_Array *fractions, int d,
                                 s_Array *out, double *total);

/* ---- Curve cuts -------------------------------------------------------- */

typedef struct ImplicitSurface {
    double normal[3];
    double origin[3];
    int32_t kind; /* 0 plane, 1..3 axis planes, -1 point, -2 line, -3 cutting surface */
    kx_OBJ surface;
} ImplicitSurface;

/* 0 found, 1 flat, 2 no crossing or no convergence, 3 an evaluation
 * failed (the object in *failed). */
KXAPI int kx_CurveXCut(kx_OBJ curve, const ImplicitSurface *cut, double level, double *t, double point[3],
                       kx_OBJ *failed);
KXAPI int kx_CurveXCutTableStart(kx_OBJ curve, const ImplicitSurface *cut, double level, double *t);
/* The implicit surface of a target: the default object gives the origin as
 * a point; system planes, planes and frames a plane; point-like objects a
 * point; lines a line; surfaces a cutting surface. 0, 109 (a class it does
 * not take), 128 (a zero-length line) or 192 (the target fails). */
KXAPI int kx_MakeImplicitSurface(kx_OBJ target, ImplicitSurface *surface);
/* The implicit value of a point: 0, 1 the cutting surface fails, 2 no
 * foot point. */
KXAPI int kx_EvalImplicitSurface(const ImplicitSurface *cut, const double p[3], double *value);

/* ---- Orientation of curve lists and edge corners ----------------------- */

/* Length of the polyline of a curve's table parameters (the (u, v) of a
 * snake with snakeFlag); 0 for point-like objects and the default object.
 * 1, or 0 when the object cannot be evaluated. */
KXAPI int kx_CurvePolylineLength(kx_OBJ obj, int snakeFlag, double *length);
/* Mean cosines between the chords of A and those of B (same) and of B
 * reversed (reversed) at t = i/n: 1, or 0 when either fails. The Across
 * form first removes from every chord its component along the line between
 * the two curves' middle samples. */
KXAPI int kx_ChordAgreement(kx_OBJ a, kx_OBJ b, int snakeFlag, int n, double *same, double *reversed);
KXAPI int kx_ChordAgreementAcross(kx_OBJ a, kx_OBJ b, int snakeFlag, int n, double *same, double *reversed);
/* Reversal flags (0 as drawn, 1 reversed) of a list of curves, snakes and
 * points: 1, or 0 with the entry whose length cannot be found. */
KXAPI int kx_OrientCurveList(const SDAH *list, int snakeFlag, SDAI *flags, kx_OBJ *failing);
/* corners [edge 0..3][end t = 0, t = 1][coordinate]: the directions (+k
 * forwards, -k backwards) whose ends meet best around the loop 1-2-3-4-1;
 * returns the sum of squared corner gaps (2 coordinates with uvFlag). */
KXAPI double kx_MatchEdgeCorners(const double corners[4][2][3], int uvFlag, int choice[4]);

/* ---- Line intersections ------------------------------------------------ */

typedef struct kx_Line {
    double point[3];
    double dir[3];
} kx_Line;

KXAPI int kx_LineXCurveGridStart(kx_OBJ curve, int n, kx_Line line, double *t, double *dist);
KXAPI int kx_LineXCurveNewton(kx_OBJ curve, kx_Line line, double *t, double point[3], double foot[3],
                              double *dist);
KXAPI int kx_LineXCurveX(kx_OBJ curve, kx_Line line, int gridStart, double *t, double point[3],
                         double foot[3], double *dist);
KXAPI int kx_LineXCurve(kx_OBJ curve, kx_Line line, int gridStart, double *t, double point[3], double foot[3],
                        double *dist);

KX_END_DECLS

#endif
