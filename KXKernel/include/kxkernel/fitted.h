/* Objects built from the tables of other objects: fitted B-spline curves,
 * snakes and surfaces, procedural curves, snakes and surfaces traced while
 * other objects move, surfaces embedded in solids and poly snakes.
 *
 * Curve and snake evaluators take (object, parameter list, derivative
 * count, out host surface for snakes, out [lo..hi][0..d][1..c]) with c = 3
 * for curves and 2 ((u, v)) for snakes; surface evaluators take (object,
 * u list, v list, out [u][v][1..3]). All return 1, or 0 with the error set
 * on the object while it is being evaluated. */
#ifndef KXKERNEL_FITTED_H
#define KXKERNEL_FITTED_H

#include "array.h"
#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* BFitCurve, NUBFitCurve, BFitSnake and NUBFitSnake (host: the base
 * snake's surface for snakes), and BFitSurf and NUBFitSurf: the form is
 * fitted once per validation into the object's NURBS cache and evaluated
 * from there. */
KXAPI int kx_EvalBFitCurve(kx_OBJ curve, const s_Array *params, int nd, kx_OBJ *host, s_Array *out);
KXAPI int kx_EvalBFitSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);

/* ProcCurve and ProcSnake (host: the moving magnet's surface for snakes;
 * may be null for curves). */
KXAPI int kx_EvalProcCurve(kx_OBJ curve, const s_Array *params, int nd, kx_OBJ *host, s_Array *out);
/* ProcCvSurf (u drives, the moving curve gives v) and ProcPtSurf. */
KXAPI int kx_EvalProcCvSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);
KXAPI int kx_EvalProcPtSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);

/* EmbedSurf. */
KXAPI int kx_EvalEmbedSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);

KX_END_DECLS

#endif
