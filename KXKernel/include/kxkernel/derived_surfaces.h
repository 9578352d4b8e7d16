/* Surfaces and curves built from other objects: ruled and lofted surfaces,
 * projected, mirrored and rotated images, relative curves and surfaces,
 * sub-curves and sub-surfaces, offset surfaces, surfaces of revolution and
 * swept surfaces. Surface evaluators have the form (object, u list, v list,
 * output [u range][v range][1..3]); curve evaluators (object, parameter
 * list, derivative count d, output [lo..hi][0..d][1..3]). Both return 1,
 * or 0 with the object's error set while it is being evaluated. */
#ifndef KXKERNEL_DERIVED_SURFACES_H
#define KXKERNEL_DERIVED_SURFACES_H

#include "array.h"
#include "kxkernel_core.h"

KX_BEGIN_DECLS

/* RuledSurf, ALoftSurf, BLoftSurf, CLoftSurf, FLoftSurf and XLoftSurf. */
KXAPI int kx_EvalLoftSurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);

/* ---- Affine images ---------------------------------------------------------- */

/* (target, point out, vector out, class letter out): a plane gives its point
 * and normal ('a'), a line its point at 0 and direction ('l'), a point its
 * location ('p'). 0, 192 (the target cannot be evaluated), 128 (a line of
 * zero length) or 109 (another kind of target). */
KXAPI int kx_EvalMirrorTarget(kx_OBJ target, double point[3], double vector[3], char *letter);
/* (target, origin out, matrix out (3x3 by rows)): the projection onto the
 * target (p maps to O + M (p - O)); the code of kx_EvalMirrorTarget. */
KXAPI int kx_ProjectionMatrix(kx_OBJ target, double origin[3], double M[9]);
/* The mirror image in the target; the same codes. */
KXAPI int kx_MirrorMatrix(kx_OBJ target, double origin[3], double M[9]);
/* (axis line, angle in degrees, origin out, matrix out): the right-hand
 * rotation about the line from its t = 0 end towards its t = 1 end. 0, 192
 * (the line cannot be evaluated) or 129 (zero axis with a non-zero angle). */
KXAPI int kx_RotationAxisMatrix(kx_OBJ axis, double degrees, double origin[3], double M[9]);
/* ProjCurve, MirrCurve and RotatCurve (breaks carried over while the
 * object is being evaluated). */
KXAPI int kx_EvalProjCurve(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);
/* ProjSurf, MirrSurf and RotatSurf. */
KXAPI int kx_EvalProjMirrRotatSurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);

/* ---- Relative objects --------------------------------------------------------- */

KXAPI int kx_EvalRelCurve(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);
KXAPI int kx_EvalRelSurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);

/* ---- Sub-curves and sub-surfaces ---------------------------------------------- */

KXAPI int kx_EvalSubCurve(kx_OBJ obj, const s_Array *params, int nd, s_Array *out);
/* BSubCurve (output with three coordinates) and BSubSnake (two coordinates,
 * the host surface out when host is not null). */
KXAPI int kx_EvalBSubCurve(kx_OBJ obj, const s_Array *params, int nd, kx_OBJ *host, s_Array *out);
/* (base curve or snake, order k, control values [1..n][1..1], parameter
 * list, derivative count, host out, output): the base through the B-spline
 * parameter map, in (u, v) of the host when host is not null, else in
 * space; 1, or 0 when the base fails. */
KXAPI int kx_EvalBSubCurveMap(kx_OBJ base, int k, const s_Array *ctrl, const s_Array *params, int nd,
                              kx_OBJ *host, s_Array *out);
/* (SubSurf, u list, v list, host out, grid out [u][v][1..2]): the host's
 * (u, v) at every node; 1, or 0 with the error recorded while evaluating. */
KXAPI int kx_SubSurfUVGrid(kx_OBJ obj, const s_Array *u, const s_Array *v, kx_OBJ *host, s_Array *grid);
/* SubSurf: the host at the grid of kx_SubSurfUVGrid. */
KXAPI int kx_EvalSubSurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);

/* ---- Offset surfaces ------------------------------------------------------------ */

KXAPI int kx_EvalOffsetSurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);
/* 1 when every offset (at most four) is equal, else 0. */
KXAPI int kx_OffsetSurfIsUniform(kx_OBJ obj);

/* ---- Revolution and sweeps ------------------------------------------------------ */

KXAPI int kx_EvalRevSurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);
KXAPI int kx_EvalSweepSurf(kx_OBJ obj, const s_Array *u, const s_Array *v, s_Array *out);

KX_END_DECLS

#endif
