/* NURBS and B-spline library: the NURB curve and surface records, their
 * evaluation, knot vectors and basis functions, knot insertion, splitting,
 * edge fix-up, reversal, iso-parametric curves, Bezier chains and knot
 * removal.
 *
 * Every knot, control-point, weight and result array is a kernel array
 * (s_Array) of doubles (kind 1). Knot and control-point indices start at 1;
 * derivative orders start at 0. "Order" is degree + 1. */
#ifndef KXKERNEL_NURBS_H
#define KXKERNEL_NURBS_H

#include <stdio.h>

#include "array.h"
#include "error_codes.h"
#include "kxbase.h"

KX_BEGIN_DECLS

/* A NURB curve. Control points are Cartesian (not multiplied by the
 * weights). With unif_wts set every weight is taken as 1.0 and `weights` is
 * not read. */
typedef struct NURBCurve {
    int32_t order;      /* order k (degree + 1) */
    int32_t nv;         /* number of control points n */
    int32_t dim;        /* coordinates: 3 space curve, 2 snake (u, v), 1 scalar */
    s_Array knots;      /* [1..k + n], non-decreasing */
    s_Array ctrlPts;    /* [1..n][1..dim] */
    s_Array weights;    /* [1..n] */
    int32_t unif_wts;   /* 1 when all weights are equal */
    int32_t unif_knots; /* 1 when the knot vector is uniform */
} NURBCurve;

/* A NURB surface. The net keeps the weight in slot 0 beside the Cartesian
 * point in slots 1..3: [1..nvu][1..nvv][0..3]. */
typedef struct NURBSurface {
    int32_t uOrder;
    int32_t vOrder;
    int32_t nvu;
    int32_t nvv;
    s_Array uKnots;  /* [1..uOrder + nvu] */
    s_Array vKnots;  /* [1..vOrder + nvv] */
    s_Array ctrlNet; /* [1..nvu][1..nvv][0..3] */
    int32_t unif_wts;
    int32_t unif_knots;
} NURBSurface;


/* ---- Records ---------------------------------------------------------- */

KXAPI void kx_InitializeNURBCurve(NURBCurve *c);
/* Clamped uniform knots, zero control points, weights 1.0; requires k <= n. */
KXAPI void kx_InitNURBCurve(NURBCurve *c, int k, int n, int dim);
/* 1 when all three arrays were copied, 0 at the first failure. */
KXAPI int kx_CopyNURBCurve(NURBCurve *dst, const NURBCurve *src);
KXAPI void kx_DeallocateNURBCurve(NURBCurve *c);
KXAPI void kx_InitializeNURBSurface(NURBSurface *s);
KXAPI int kx_CopyNURBSurface(NURBSurface *dst, const NURBSurface *src);
KXAPI void kx_DeallocateNURBSurface(NURBSurface *s);
/* (open file, NURB surface record): orders, knots, weighted control points
 * and the uniformity flags, in the C locale; 1, or 0 when a write failed. */
KXAPI int kx_DumpNURBSurface(FILE *file, const NURBSurface *surface);

/* ---- Evaluation --------------------------------------------------------- */

/* Points and first derivatives of the curve at every parameter [lo..hi];
 * result [lo..hi][0..d][1..dim], sized by the caller (rows 2..d are not
 * written). Returns 0, or 1 when a weight sum vanishes (the parameter goes
 * to *failT, which may be null). */
KXAPI int kx_NURBCurveEval(const NURBCurve *c, const s_Array *params, int d, s_Array *result,
                           double *failT);
/* Points and partial derivatives on the grid of all (u, v) pairs, d = 0, 1
 * or 2. Result for d = 0: [u index][v index][1..3]; for d >= 1:
 * [u index][v index][kind][1..3], kind 0 point, 1 Su, 2 Sv, and for d = 2
 * also 3 Suu, 4 Suv, 5 Svv. Returns 0, or 1 when a weight sum vanishes (that
 * (u, v) goes to *failU, *failV, which may be null). */
KXAPI int kx_NURBSurfEval(const NURBSurface *s, const s_Array *u, const s_Array *v, int d,
                          s_Array *result, double *failU, double *failV);
/* Points and partial derivatives at a list of (u, v) pairs: pair i is
 * (u[i], v[i]) for every index i that both 1-D arrays hold, d = 0, 1 or 2.
 * Result for d = 0: [i][1..3]; for d >= 1: [i][kind][1..3] with the kinds of
 * kx_NURBSurfEval (0 point, 1 Su, 2 Sv, and for d = 2 3 Suu, 4 Suv, 5 Svv),
 * sized by the caller. This is the path for scattered parameters (closest
 * points, projections, magnets): each pair costs one span search and one
 * contraction of the order x order block of the net, independent of the
 * size of the net, with no work memory that grows with the list. Returns 0,
 * or 1 when a weight sum vanishes (that pair goes to *failU, *failV, which
 * may be null; the earlier pairs are written, the later ones are not). */
KXAPI int kx_NURBSurfEvalPoints(const NURBSurface *s, const s_Array *u, const s_Array *v, int d,
                                s_Array *result, double *failU, double *failV);
/* The grid evaluator behind kx_NURBSurfEval. The net is [1..nu][1..nv][0..3]
 * with the weight in slot 0; a net without slot 0 ([..][..][1..3]) is read
 * as polynomial. */
KXAPI int kx_NURBSurfGridEval(int nu, int ku, int nv, int kv, const s_Array *uKnots,
                              const s_Array *vKnots, const s_Array *net, const s_Array *u,
                              const s_Array *v, int d, s_Array *result, double *failU,
                              double *failV);
/* The quotient step of the curve evaluation. H is the homogeneous table
 * [1..n][0..d][0..c1] (coordinate 0 the weight) with derivative
 * coefficients; result [lo..hi][0..d][c0..c1]. Returns 0 or 1 as
 * kx_NURBCurveEval. */
KXAPI int kx_RationalCurveEval(int k, int n, int c0, int c1, const s_Array *knots, const s_Array *H,
                               const s_Array *params, int d, s_Array *result, double *failT);
/* Values and derivatives 0..d of coordinates c0..c1 of a polynomial
 * B-spline. coefs is [1..n][0..d][c0..c1] filled by
 * kx_BSplineCurveDerivCoefs; result [lo..hi][0..d][c0..c1]. */
KXAPI void kx_BSplineCurveEval(int k, int n, int c0, int c1, const s_Array *knots,
                               const s_Array *coefs, const s_Array *params, int d,
                               s_Array *result);
/* Fills rows 1..d of table [1..n][0..d][c0..c1] from row 0. */
KXAPI void kx_BSplineCurveDerivCoefs(int k, int n, int c0, int c1, int d, const s_Array *knots,
                                     s_Array *table);
/* One coordinate: table [1..n][0..d], rows 1..d from row 0. */
KXAPI void kx_BSplineDerivCoefs(int k, int n, const s_Array *knots, int d, s_Array *table);
/* Polynomial B-spline with clamped uniform knots; control points
 * [1..n][c0..c1]; sizes result [lo..hi][0..d][c0..c1] itself. */
KXAPI void kx_UniformBSplineEval(int k, const s_Array *ctrl, const s_Array *params, int d,
                                 s_Array *result);

/* ---- Knots and basis functions ------------------------------------------ */

/* Basis table [1..n][1..k] of orders 1..k at t; band {first, last} may be
 * null. Requires k <= n. */
KXAPI void kx_COXD1(int k, int n, const s_Array *knots, double t, s_Array *basis, int *band);
KXAPI void kx_COXD(int k, int n, const s_Array *knots, double t, s_Array *basis);
/* Clamped uniform knot vector on [0, 1]; knots sized [1..k + n] by the
 * caller. */
KXAPI void kx_KNOTS(int k, int n, s_Array *knots);
/* Sizes knots [1..k + n]: clamped uniform vector on [a, b]. */
KXAPI void kx_ClampedKnotsOnRange(int k, int n, double a, double b, s_Array *knots);
/* Greville abscissae 1..n (for order 1, the midpoints of the spans). */
KXAPI void kx_Greville(int k, int n, const s_Array *knots, s_Array *g);
KXAPI int kx_AreKnotsUniform(int k, int n, int clamped, double tol, const s_Array *knots);
KXAPI int kx_DeBoorTestUniform(int k, int n, const s_Array *knots, int N);
/* Derivatives 0..d (d < k) of a scalar B-spline at t: coefs [1..n][0..d]
 * from kx_BSplineDerivCoefs; out is a kernel array [0..d]. */
KXAPI void kx_BSplineDerivsAt(int k, int n, const s_Array *knots, double t, const s_Array *coefs,
                              int d, s_Array *out);
/* Values and derivatives 0..d of all n basis functions: out [1..n][0..d]. */
KXAPI void kx_BasisDerivs(int k, int n, const s_Array *knots, int d, double t, s_Array *out,
                          int *band);
/* out [lo..hi][1..n][0..d]. */
KXAPI void kx_BasisDerivsAtParams(int k, int n, const s_Array *knots, const s_Array *params, int d,
                                  s_Array *out);
/* Band of t by bisection; returns first. */
KXAPI int kx_BSplineBand(int k, int n, const s_Array *knots, double t, int *band);
/* Sizes bands (kind 0) [lo..hi][0..1] and fills {first, last}. */
KXAPI void kx_BSplineBandList(int k, int n, const s_Array *knots, const s_Array *params,
                              s_Array *bands);
/* +1 strictly increasing, -1 strictly decreasing, 0 otherwise; coefs is an
 * n x 1 array. */
KXAPI int kx_IsBSplineMonotone(int k, const s_Array *coefs);
/* Writes a text table of basis values and derivatives at 51 parameters.
 * Returns 0, or 1 when the file could not be written. */
KXAPI int kx_TestBSDerivs(const char *path, int k, int n, int d, double moved);

/* ---- Knot insertion, splitting, edge fix-up, reversal --------------------- */

/* Insert u into uKnots until it occurs r times; works in homogeneous
 * coordinates, so the weights are kept and the shape is unchanged. */
KXAPI void kx_NURBSurfInsertUKnot(NURBSurface *s, double u, int r);
KXAPI void kx_NURBSurfInsertVKnot(NURBSurface *s, double v, int r);
/* Split S at u (0 < u < 1, knots on [0, 1]) into A (below) and B (above),
 * each rescaled to [0, 1]; S keeps the inserted knot. Weights are kept.
 * Returns 0, or 1 when u is not strictly inside the knot range (nothing
 * changed). */
KXAPI int kx_NURBSurfUSplit(NURBSurface *s, double u, NURBSurface *a, NURBSurface *b);
KXAPI int kx_NURBSurfVSplit(NURBSurface *s, double v, NURBSurface *a, NURBSurface *b);
/* Classify the four edges, then apply the plane fixes (flags & 2) and the
 * pole fixes (flags & 1). */
KXAPI void kx_NURBSurfFixupEdges(NURBSurface *s, double size, int flags);
KXAPI void kx_ReverseNURBCurve(NURBCurve *c);

/* ---- Iso-parametric curves and Bezier chains ---------------------------- */

/* The exact curve of the surface at u, running in v. Returns 0, or
 * KX_ERR_NURBSURF_ZERO_WEIGHTS when a weight sum vanishes (curve unchanged). */
KXAPI int kx_NURBSurfUConst(const NURBSurface *s, double u, NURBCurve *c);
KXAPI int kx_NURBSurfVConst(const NURBSurface *s, double v, NURBCurve *c);
/* Cubic NURB curve of a Bezier chain: points [0..3s][0..m], column 0 the
 * parameter. Returns 0, or 1 for a chain of fewer than four points (curve
 * unchanged). */
KXAPI int kx_BezierPtsToNURBCurve(const s_Array *pts, NURBCurve *c);

/* ---- Knot removal -------------------------------------------------------- */

/* Remove the interior knot nearest to value; 1 when removed, else 0. A
 * tolerance <= 0 always removes. dist and maxDev may be null. */
KXAPI int kx_RemoveCurveKnot(NURBCurve *c, double value, double tol, double *dist, double *maxDev);
/* dir 0 for u, 1 for v; unused is not read. 1 when removed along every
 * control line, else 0 with the surface unchanged. */
KXAPI int kx_RemoveSurfKnot(NURBSurface *s, int dir, double value, double unused, double *dist);

KX_END_DECLS

#endif
