/* Least-squares fitting of B-spline curves and surfaces to sampled data.
 *
 * Conventions (as in nurbs.h): every array is a kernel array of doubles;
 * control points and knots are indexed from 1; "order" is degree + 1; the
 * knot vectors are clamped.
 *
 * End-fixed least squares: every fit here puts its first and last control
 * points on the first and last samples and solves the interior control
 * points from the normal equations of the remaining samples. The normal
 * matrix is banded (half bandwidth order - 1): it is accumulated over each
 * sample's nonzero basis functions only and factorised once, so a fit costs
 * time linear in the number of samples and memory linear in the number of
 * control points.
 *
 * Sample rows at uniform parameters: a row [0..n][1..d] has sample i at
 * t = i/n. A row whose first index is -1 ([-1..n+1][1..d]) is extended: its
 * samples -1 and n+1 lie one step beyond the ends (t = -1/n and (n+1)/n);
 * they take part in the least squares but not in the deviation.
 *
 * Results are error codes of error_codes.h where an operation returns one;
 * a failed fit never leaves a partly written result. */
#ifndef KXKERNEL_FIT_H
#define KXKERNEL_FIT_H

#include "array.h"
#include "kxbase.h"
#include "nurbs.h"
#include "ppspline.h"

KX_BEGIN_DECLS

/* ---- Fit operators -------------------------------------------------------- */

/* The end-fixed fit operator at the uniform parameters j/n, j = -e..n+e
 * (e = 0 or 1), for m control points of order k on the knots [1..m + k]:
 * B [-e..n+e][1..m] receives the basis values (those of magnitude at most
 * 1e-12 as 0) and F [1..m-2][1-e..n+e-1] the operator that maps the
 * samples of the fitting rows (row 0 standing for sample -1 and row n for
 * sample n+1 when e = 1) to the interior control points 2..m-1 once the
 * end control points' share has been taken off. Both are sized by the
 * caller. Returns 0, or 1 when the normal matrix is singular (a pivot under
 * 1e-12); F is then zero. */
KXAPI int kx_BSplineFitMatrix(int n, int e, int m, int k, const s_Array *knots, s_Array *B, s_Array *F);
/* The same at given parameters t [lb..ub]: the samples lb and ub fix the end
 * control points, lb+1..ub-1 are the fitting rows. B [lb..ub][1..n] and
 * L [1..n-2][lb+1..ub-1] are sized here. Returns 1, or 0 when the normal
 * matrix is singular (L is then zero). */
KXAPI int kx_BSplineFitMatrixAt(const s_Array *t, int n, int k, const s_Array *knots, s_Array *B, s_Array *L);
/* Parameters [0..m] evenly spaced in the integral of a knot-density spline
 * (order 2, as kx_KnotDensity makes it): crowded where the density is
 * high. The parameters array is sized here. */
KXAPI void kx_EquidistributeParams(const PPSpline *density, int m, s_Array *params);

/* ---- Curves ---------------------------------------------------------------- */

/* Fits m control points of order k on the given knots to a sample row at
 * uniform parameters (see above), d = 1..3 coordinates. C [1..m][1..d] is
 * sized by the caller. With m = 2 (or fewer than three samples) the result
 * is the chord from the first to the last sample. rms receives the root
 * mean square deviation of samples 0..n, dev {largest deviation, its t}.
 * Returns 1, or 0 when the normal matrix is singular or an argument is out
 * of range (m < 2, k < 1, fewer than m + k knots, C too small); C and rms
 * are then not written and dev is {0, 0}. */
KXAPI int kx_BCurveFit(const s_Array *P, int m, int k, const s_Array *knots, s_Array *C, double *rms,
                       double *dev);

/* Fits a non-rational curve of order ko to a point table [lb..ub][1..dim]
 * with e extra rows at each end (e = 0 or 1; the table's samples sit at
 * uniform parameters), trying nvstart, nvstart + 1, .. control points up to
 * nvlim until the RMS deviation is within tol (or every count when goOn is
 * set). Knots: the given vector (ko + nvstart values, 1-based) when knots
 * is not null; else clamped uniform for the first trial or when uniform is
 * set, otherwise placed by the knot density of the previous trial. The
 * curve record is the caller's (initialised). nvstart < ko and nvlim <
 * nvstart are reported as the assertions "nvstart >= ko" and "nvlim >=
 * nvstart" (kx_Assert); a limit below the first count then tries nvstart
 * alone. Returns 0; 215 when the data or the arguments do not allow a fit
 * (fewer rows than nvstart, nvstart < ko, a singular system: the curve is
 * then unchanged);
 * 130 or 131 when the given knot vector is too short or too long; 246 when
 * the tolerance was not met (the curve holds the last fit); 611 when the
 * host's progress record (kx_SetEvaluationProgress), told of the samples
 * times the control points of each trial, stopped it (the curve is then
 * unchanged). */
KXAPI int kx_SeekNUBCurveFit(const s_Array *pts, int e, double tol, int ko, int nvstart, int nvlim, int goOn,
                             int uniform, const s_Array *knots, NURBCurve *curve, double *rms, double *dev);

/* Evaluates a curve at the parameters [lo..hi]: points [lo..hi][1..dim],
 * sized by the caller. Returns 0, nonzero when the curve cannot be
 * evaluated. */
typedef int (*kx_CurvePointsFn)(void *user, const s_Array *params, s_Array *points);

/* Fits a non-rational curve of order ko to a curve given by its point table
 * [-1..N+1][1..dim] (parameters i/N) and an evaluator, respecting its
 * breaks (parameters in (0, 1), increasing; break orders: the lowest
 * derivative order that may jump; values [nBreaks][dim], the points at the
 * breaks). Breaks of order at most max(ko - 2, 1) cut the curve into
 * pieces; each starts as one Bezier piece fitted to the table points it
 * holds (resampled through the evaluator when they are too few), the worst
 * piece gains one control point at a time with knots from its own density
 * until the length-weighted RMS meets tol or the joined count would pass
 * nvlim, and the pieces are joined with the breaks at multiplicity ko - 1,
 * of which the knots whose removal stays within tol are removed. With
 * uniform set or knots given, and first when nvlim is below the pieces'
 * starting count, the whole table is fitted by kx_SeekNUBCurveFit. Returns
 * 0; 246 when tol was not met (the curve holds the fit); 192 for an empty
 * table; 215 and the codes of kx_SeekNUBCurveFit otherwise. */
KXAPI int kx_SeekNUBCurveFitPieces(kx_CurvePointsFn eval, void *user, const s_Array *table, int nBreaks,
                                   const double *breakParams, const int *breakOrders,
                                   const double *breakValues, double tol, int ko, int nvstart, int nvlim,
                                   int goOn, int uniform, const s_Array *knots, NURBCurve *curve, double *rms,
                                   double *dev);

/* Fits n control points of degree p (order p + 1, knots kx_KNOTS(p + 1, n))
 * to the points [0..N][1..3] (long segments are first cut into pieces near
 * the mean chord), first and last control points on the first and last
 * points. The parameters come from a monotone map of chord length; when
 * the RMS deviation exceeds tol, up to `iterations` direction-set
 * iterations tune the map to lower it. Each fit is solved by a singular
 * value decomposition with singular values below 1e-5 of the largest
 * dropped. C [1..n][1..3] is sized by the caller; reverse set returns the
 * control points last to first. Returns the RMS distance of the interior
 * points from the curve at their parameters; 0.0 with every control point
 * on the first point when the points coincide; -1.0 with C unwritten when
 * no fit can be made (more control points than working points, a single
 * point, p < 1, n < p + 1, C too small). */
KXAPI double kx_BCurveFitSVD(const s_Array *pts, int p, int n, int reverse, int iterations, double tol,
                             s_Array *C);

/* Fits n control points of order k (knots kx_KNOTS(k, n)) to the points
 * [0..N][1..d], d = 1 to 3 (a table of one column holds points on the x
 * axis; d other than 2 or 3 is reported as the assertion "k9 == 2 || k9 ==
 * 3" through kx_Assert), at parameters from chord length weighted by the
 * local curvature (long segments are first cut so that no piece exceeds a
 * quarter of the mean knot span). C [1..n][1..d] is sized here; dev gets
 * {the largest distance of a point from the curve, the foot's parameter},
 * and the result is the root mean square distance of the points from the
 * curve (found by projection for k > 2, else 0). No fit is made, C and dev
 * are not written and the result is -1.0 when the arguments are out of
 * range (d outside 1 to 3, k < 1, n < 2, k > n, fewer than two points, all
 * points coincident) or the normal system is singular. */
KXAPI double kx_IrregularBSFit(const s_Array *pts, int k, int n, s_Array *C, double *dev);

/* ---- Surfaces -------------------------------------------------------------- */

/* Fits a net of mu x mv control points (orders ku, kv, the given knots) to
 * a grid of samples at uniform parameters [lo..Mu][lo..Mv][1..2d] (lo = -1
 * for one extra sample beyond each edge, else 0; d = 3 at most): components
 * 1..d a point, d+1..2d a unit vector (normally the surface normal) that
 * splits the deviation into a normal and a tangential part. Fits every u
 * row along v, then every column of the result along u. C
 * [1..mu][1..mv][1..d] is sized by the caller. rmsN and rmsT receive the RMS
 * normal and tangential deviation over the real samples, dev {largest
 * |normal deviation|, its u, its v}. uAcc and vAcc, when not null, receive
 * the sum of the knot densities of the fitted columns and rows (order 2,
 * one piece a knot interval). Returns 0, 1 when the u system is singular, 2
 * when the v system is (nothing written then). */
KXAPI int kx_BSurfFit(const s_Array *P, int mu, int ku, const s_Array *uKnots, int mv, int kv,
                      const s_Array *vKnots, s_Array *C, double *rmsN, double *rmsT, double *dev,
                      PPSpline *uAcc, PPSpline *vAcc);

/* Searches, in each direction, for the order and control-point count that
 * fit a sample grid (layout as kx_BSurfFit, d = 3) within tol. Per
 * direction ({u, v} pairs): order[] > 0 fixes the order, -k searches orders
 * 2..min(k, samples - 1); count[] below limit[] searches counts up to
 * min(limit, samples - 1), else the count is count[] alone; takeLast[] set
 * tries every count and keeps the last; uniform[] set keeps clamped uniform
 * knots, else each later count places its knots by the density of the
 * previous fit; knots[] (1-based arrays, or null) replace the knot
 * generation and must hold order + count values. The result surface is the
 * caller's (initialised); weights 1. rmsN, rmsT: RMS normal and tangential
 * deviation of the last u trial; dev {largest |normal deviation|, u, v}.
 * Returns 0; 130/131 for a given knot vector too short/too long; 212 (u) or
 * 213 (v) when the samples are too few for the order or the first trial
 * cannot be solved (result untouched); 246 when the tolerance was not met
 * (the result holds the best fit); 611 when the host's progress record,
 * told of the samples times the control points of each trial, stopped it
 * (result untouched). */
KXAPI int kx_SeekNUBSurfFit(const s_Array *P, double tol, const int order[2], const int count[2],
                            const int limit[2], const int takeLast[2], const int uniform[2],
                            const s_Array *const knots[2], NURBSurface *result, double *rmsN, double *rmsT,
                            double *dev);

/* Evaluates a surface on the grid of all (u[i], v[j]): points
 * [u index][v index][1..3], sized by the caller. Returns 0, nonzero when
 * the surface cannot be evaluated. */
typedef int (*kx_SurfaceGridFn)(void *user, const s_Array *u, const s_Array *v, s_Array *points);

/* Patchwise refinement fit of the surface that eval reaches, over [0, 1]^2,
 * by a non-rational B-spline of the given orders. The breaklines (values in
 * (0, 1), increasing, with break orders: the lowest derivative order that
 * may jump) of break order at most max(order - 2, 1) cut the square into
 * patches; each patch starts as one Bezier patch fitted by end-fixed least
 * squares at 4 x order + 1 samples a direction, and the worst column or row
 * of patches gains one knot at a time, placed by its knot density, while
 * the area-weighted RMS deviation is not below tol, the joined control-point
 * count of a direction stays under cap[] (plus the knots the breaklines will
 * give back), and fewer than 99 refinements have run. With join set the
 * result is one surface whose breaklines keep order - g knots (continuity
 * C(g - 1)); otherwise one surface a patch, u-major, each with knots on
 * [0, 1]. *results is a malloc'ed array of *nResults records: the caller
 * frees each with kx_DeallocateNURBSurface, then the array with free().
 * deviation gets the overall deviation, largest (join only, may be null)
 * {largest distance on a 33 x 33 grid, u, v}, done (may be null) 1. Returns
 * 0; 246 when the tolerance was not met (the results are delivered all the
 * same); 192 when the evaluator fails; 215 for arguments out of range
 * (orders below 2, no evaluator or result pointers); 611 when the host's
 * progress record, told of the samples of every refinement, stopped it (no
 * results). */
KXAPI int kx_SeekNUBSurfFitPatches(kx_SurfaceGridFn eval, void *user, const double *uBreaks,
                                   const int *uBreakOrders, int nuBreaks, const double *vBreaks,
                                   const int *vBreakOrders, int nvBreaks, double tol, const int order[2],
                                   const int cap[2], int join, NURBSurface **results, int *nResults,
                                   int *done, double *deviation, double *largest);

/* ---- Knot fixing ----------------------------------------------------------- */

/* Spreads close knots of the values K(s)..K(e+1) (values[0] is K(s)) so that
 * every run of s + 1 consecutive knots spans at least 10^-places, rounding
 * each adjusted knot to six decimals; knots below s count as 0.0 and above
 * e + 1 as 1.0; K(s) and K(e+1) never change. Knots between the widest gap
 * and either end are pushed towards the widest gap, which absorbs the
 * shifts. maxChange (may be null) receives the largest change. Returns the
 * number of knots changed. */
KXAPI int kx_FixKnotValues(int s, int e, int places, double *values, double *maxChange);

/* Object-level knot fixing: the smallest gap kept between knots is 10^-places; maxChange (may be null)
 * receives the largest change of the last list fixed. Each returns the number of knots changed, 0 for an
 * object of another type or a support that is no knot list.
 * (KnotList, order, places, maxChange): the list's first and last values never change */
KXAPI int kx_KnotListFixKnots(kx_OBJ list, int order, int places, double *maxChange);
/* (KnotList2, places, maxChange): the clamped vector's domain knots between its equal ends */
KXAPI int kx_KnotList2FixKnots(kx_OBJ list, int places, double *maxChange);
/* (NURBCurve or NURBSnake, places, maxChange): its knot-list support, order min(degree + 1, points) */
KXAPI int kx_NURBCurveFixKnots(kx_OBJ curve, int places, double *maxChange);
/* (NURBSurf, places, maxChange): the total over its u and v knot-list supports */
KXAPI int kx_NURBSurfFixKnots(kx_OBJ surface, int places, double *maxChange);
/* (LtNURBSurf, places, maxChange): the total over its directions whose knots are not uniform */
KXAPI int kx_LtNURBSurfFixKnots(kx_OBJ surface, int places, double *maxChange);

KX_END_DECLS

#endif
