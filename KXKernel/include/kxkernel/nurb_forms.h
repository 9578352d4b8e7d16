/* Exact NURB forms of curves and snakes, NURB approximations of curves and
 * NURB curves made into model objects.
 *
 * Result records are initialised empty by the caller
 * (kx_InitializeNURBCurve) and freed by the caller whatever the answer.
 * A negative tolerance asks for forms exact by construction only. */
#ifndef KXKERNEL_NURB_FORMS_H
#define KXKERNEL_NURB_FORMS_H
#include "kxbase.h"
#include "nurbs.h"
#include "sda.h"

KX_BEGIN_DECLS

/* Answer of the approximations when the object to approximate cannot be
 * evaluated (a code without an entry in the error-text table). */
#define KX_APPROX_CANNOT_EVALUATE 248


/* The exact NURB form of a snake in the (u, v) space of its surface
 * (dimension 2); an object that is not a snake gives a one-point form when
 * it evaluates as a magnet. 1 when *form holds it, else 0. */
KXAPI int kx_IsSnakeNURBExact(kx_OBJ snake, double tolerance, NURBCurve *form);

/* Turns a one-point form (order 1) into a degenerate segment of order 2. */
KXAPI void kx_RaiseToOrder2(NURBCurve *form);

/* Fits a NUB curve to the table of a curve (or, with uv set, to the (u, v)
 * table of a snake) with the lowest order that meets the tolerance: 0, 246
 * when even the last trial misses it (the fit is left in *form), 248 when
 * the object cannot be evaluated, or another code of the fit. */
KXAPI int kx_MakeCurveNURBApprox(kx_OBJ object, double tolerance, int uv, NURBCurve *form, double *rms,
                                 double maxDev[2]);

/* Adds a NURB curve record to the model as a NURBCurve (dimension 3) or a
 * NURBSnake on host (dimension 2) with its KnotList and one AbsPoint or
 * AbsMagnet per control point. A null or empty prefix picks an unused
 * letter prefix. The new curve, or null; on failure every object made
 * here is removed again. */
KXAPI kx_OBJ kx_NURBCurveAddToModel(kx_MODEL model, const NURBCurve *form, const char *prefix, kx_OBJ host);

/* Fits a curve or snake object (subclass c, l or n; in (u, v) when uv is
 * set and it is a snake) by a non-rational curve of order ko, cutting it at
 * its breaks (kx_SeekNUBCurveFitPieces) unless uniform knots or a knot
 * vector are asked for. 0, 246, 109 for other objects, 192 when its table
 * cannot be made valid, or a code of the fit. */
KXAPI int kx_SeekNUBCurveFitX(kx_OBJ object, int uv, double tolerance, int ko, int nvstart, int nvlim, int goOn,
                              int uniform, const s_Array *knots, NURBCurve *curve, double *rms, double dev[2]);

/* The distinct interior knots of order k, count n knots [1..k + n] with the
 * continuity order they allow; params gets value - delta, value,
 * value + delta per break [1..3 x breaks]. The number of breaks. */
KXAPI int kx_KnotBreaks(int k, int n, const s_Array *knots, double delta, SDAF *values, SDAI *orders,
                        s_Array *params);

KX_END_DECLS
#endif
