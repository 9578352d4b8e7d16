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
/* Driver record of a ProcCurve or ProcSnake. The caller zero-fills it and
 * frees its lists (the SDA resize functions with size 0). */
typedef struct KXProcDrivers {
    kx_OBJ moving;   /* the moving point (ProcCurve) or magnet (ProcSnake) */
    SDAH graphSlots; /* graph slots in order; the default object keeps the real */
    SDAH beads;      /* the driving AbsBeads and AbsRings in order */
    SDAH between;    /* objects that depend on a bead and support the moving one */
    SDAF savedReals; /* the moving object's reals as they were */
    SDAF savedT;     /* each driving bead's parameter as it was */
    kx_OBJ host;     /* ProcSnake: the moving magnet's surface */
    int32_t error;   /* 0 or the code of the build */
    int32_t valid;   /* 1 when the build succeeded */
} KXProcDrivers;
/* Builds the driver record of a ProcCurve or ProcSnake: 1, or 0 with the
 * code in record->error (and on the object while it is being evaluated):
 * 109, 207, 219 or a support error; 0 for another type. */
KXAPI int kx_GetProcCurveDrivers(kx_OBJ obj, KXProcDrivers *record);
/* Moves the drivers over the parameter list and reads the moving object,
 * out [lo..hi][0..nd][1..c] (c 2 for ProcSnake, 3 for ProcCurve; row 1 by a
 * forward step of 1e-6, higher rows 0), with the undo journal suspended;
 * every driver and the moving object are put back afterwards. 0, 211 (the
 * failing parameter in *current), a graph's support error, or 109 for a
 * record that is not valid or arrays of the wrong shape. */
KXAPI int kx_TraceProcDrivers(kx_OBJ obj, const KXProcDrivers *record, const s_Array *params, int nd, s_Array *out,
                              double *current);
/* ProcCvSurf (u drives, the moving curve gives v) and ProcPtSurf. */
KXAPI int kx_EvalProcCvSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);
KXAPI int kx_EvalProcPtSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);

/* EmbedSurf. */
KXAPI int kx_EvalEmbedSurf(kx_OBJ surface, const s_Array *u, const s_Array *v, s_Array *out);

KX_END_DECLS

#endif
