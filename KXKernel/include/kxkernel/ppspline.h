/* Piecewise-polynomial splines: conversion from NURB curves, evaluation,
 * de Boor's knot placement by density; and the conversion of parametric
 * polynomial splines (per-segment coefficients) to B-spline form. */
#ifndef KXKERNEL_PPSPLINE_H
#define KXKERNEL_PPSPLINE_H

#include "array.h"
#include "kxbase.h"
#include "nurbs.h"

KX_BEGIN_DECLS

/* Coefficient [j][p][c] is the (j - 1)-th derivative of coordinate c at the
 * left break of piece p, taken from the right. */
typedef struct PPSpline {
    int32_t order;    /* order k of the pieces */
    int32_t nPieces;  /* number of pieces l */
    int32_t rational; /* 1: coordinate c0 is the weight, the others numerators */
    s_Array breaks;   /* [0..l], increasing */
    s_Array coefs;    /* curve: [1..k][1..l][c0..c1]; scalar: [1..k][1..l] */
} PPSpline;

KXAPI void kx_InitializePPSpline(PPSpline *s);
/* Sizes breaks [0..l] and the scalar coefficients [1..k][1..l]; returns the
 * result of the last resize (0 on success). */
KXAPI int kx_InitPPSpline(PPSpline *s, int k, int l, int rational);
/* dst must hold no storage; 1 when copied, 0 when memory ran out. */
KXAPI int kx_CopyPPSpline(PPSpline *dst, const PPSpline *src);
KXAPI void kx_DeallocatePPSpline(PPSpline *s);

/* Converts the curve; the spline must be initialised. A rational curve
 * (unif_wts 0) converts column 0 of ctrlPts as the weight coordinate when
 * that column exists; otherwise the homogeneous coordinates are formed from
 * `weights` and the spline is marked rational. Returns 0, or 1 when the
 * curve has no piece of positive length or memory ran out. */
KXAPI int kx_NURBCurveToPPSpline(const NURBCurve *c, PPSpline *s);
/* Values and derivatives 0..d at t: out [0..d][c0..c1] (for a scalar
 * spline out may also be 1-D [0..d]). */
KXAPI void kx_PPSplineEvalAt(const PPSpline *s, double t, int d, s_Array *out);
/* result [lo..hi][0..d][c0..c1]; a rational spline is divided by its weight
 * coordinate (orders up to 2). Returns 1, or 0 when a weight vanishes. */
KXAPI int kx_PPSplineEval(const PPSpline *s, const s_Array *params, int d, s_Array *result);
/* Builds the order-2 knot-placement density of a curve spline and returns
 * its integral. */
KXAPI double kx_KnotDensity(const PPSpline *curve, PPSpline *density);
/* Clamped knot vector of order k for m control points whose interior knots
 * equidistribute the density; a crowding cap a > 0 keeps new knots inside
 * a piece at least 1/a apart. */
KXAPI void kx_PlaceKnotsByDensity(const PPSpline *density, int a, int k, int m, s_Array *knots);
/* New knot vector for the curve's order with N intervals over its range. */
KXAPI void kx_NewKnots(const NURBCurve *c, int N, int a, s_Array *knots);

/* ---- Parametric polynomial splines to B-spline form ------------------- */

/* Results of the two conversions. */
#define kx_ERR_CUBIC_NOMEMORY 2
#define kx_ERR_CUBIC_OUTSIDE 144

/* Curve: segment j's coordinate c is A + B s + C s^2 + D s^3 at
 * [j * stride + c], s = t - breaks[j]; dim is the number of coordinates, or
 * -2 for a planar spline stored with 3 values a segment. The knots and
 * control points returned belong to the caller (free them with free()).
 * Returns 0, kx_ERR_CUBIC_NOMEMORY, or kx_ERR_CUBIC_OUTSIDE when a point
 * of a dual functional lies outside the breaks (or the input is invalid). */
KXAPI int kx_CubicSplineCvToBSpline(int degree, int dim, int N, const double *breaks,
                                    const double *A, const double *B, const double *C,
                                    const double *D, double tol, int *outDegree, int *outKnotCount,
                                    double **outKnots, double **outCtrl);

/* Surface input: patch (i, j) is the sum of c_ab s^a r^b, coefficient array
 * a * 4 + b holding patch (i, j) at (i * N + j) * 3. */
typedef struct KXPolySplineSurface {
    int32_t uDegree;
    int32_t vDegree;
    int32_t M; /* u segments */
    int32_t N; /* v segments */
    const double *uBreaks; /* M + 1 */
    const double *vBreaks; /* N + 1 */
    const double *coefs[16];
} KXPolySplineSurface;

/* Surface output: control point (i, j) at (j * (KU - uDegree - 1) + i) * 3.
 * The arrays belong to the caller (free them with free()). */
typedef struct KXBSplineSurfaceData {
    int32_t uDegree;
    int32_t vDegree;
    int32_t KU;
    int32_t KV;
    double *uKnots;
    double *vKnots;
    double *ctrlPts;
} KXBSplineSurfaceData;

/* The output is zeroed first and filled only on success. */
KXAPI int kx_CubicSplineSfToBSpline(const KXPolySplineSurface *in, double tol,
                                    KXBSplineSurfaceData *out);

KX_END_DECLS

#endif
