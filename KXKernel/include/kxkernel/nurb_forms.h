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

/* The exact NURB form of a surface type built on curves or on another
 * surface (the dispatch of kx_IsSurfNURBExact for every type but the
 * control-net ones). 1 when *form holds it, else 0. */
KXAPI int kx_SurfTypeNURBExact(kx_OBJ surface, double tolerance, NURBSurface *form);

/* Turns a one-point form (order 1) into a degenerate segment of order 2. */
KXAPI void kx_RaiseToOrder2(NURBCurve *form);

/* Fits a NUB curve to the table of a curve (or, with uv set, to the (u, v)
 * table of a snake) with the lowest order that meets the tolerance: 0, 246
 * when even the last trial misses it (the fit is left in *form), 248 when
 * the object cannot be evaluated, or another code of the fit. */
KXAPI int kx_MakeCurveNURBApprox(kx_OBJ object, double tolerance, int uv, NURBCurve *form, double *rms,
                                 double maxDev[2]);

/* A cubic B-spline from the table's points and tangents: Hermite segments
 * between the breaks of a curve (a snake in (u, v) when dim is not 3 uses
 * none), shortened where they leave the table by more than a thousandth of
 * the object's size; double knots at smooth joins (C1), triple at breaks.
 * 1, or 0 when there is no table. */
KXAPI int kx_MakeCvSnNUBSApprox(kx_OBJ object, int dim, NURBCurve *form);

/* The tabulated Hermite segments of a curve (its cubic Bezier points) as
 * one cubic B-spline: double knots at smooth segment ends, triple knots
 * and the end point at corners. 1, or 0 when the curve cannot be
 * evaluated or has no Bezier points. */
KXAPI int kx_GetCurveHermiteSplineAsNURB(kx_OBJ curve, NURBCurve *form);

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
KXAPI int kx_SeekNUBCurveFitX(kx_OBJ object, int uv, double tolerance, int ko, int nvstart, int nvlim,
                              int goOn, int uniform, const s_Array *knots, NURBCurve *curve, double *rms,
                              double dev[2]);

/* The distinct interior knots of order k, count n knots [1..k + n] with the
 * continuity order they allow; params gets value - delta, value,
 * value + delta per break [1..3 x breaks]. The number of breaks. */
KXAPI int kx_KnotBreaks(int k, int n, const s_Array *knots, double delta, SDAF *values, SDAI *orders,
                        s_Array *params);

/* The record handed to host callback slot 8 (KXCB_SURFACE_FIT) before
 * (kind 0, the surface named) and after (kind 2, the RMS normal and
 * tangential deviations) each table fit of kx_MakeSurfNURBApprox: the kind,
 * then one double-sized value (the surface handle for kind 0, the normal
 * RMS deviation for kind 2), then the tangential RMS deviation. */
typedef struct KXSurfaceFitNote {
    int32_t kind;
    union {
        kx_OBJ surface;   /* kind 0 */
        double rmsNormal; /* kind 2 */
    };
    double rmsTangential; /* kind 2 */
} KXSurfaceFitNote;

/* Fits a non-uniform B-spline surface to a surface's table (orders and
 * count limits as kx_SeekNUBSurfFit; negative orders search up to their
 * value) and keeps it with its deviations in the surface's cache, which
 * answers a later request of a tolerance T' with T <= T' + 1e-12 < 2T + 1e-12.
 * With remember set the counts go to the model attribute nvq_NURBData and
 * seed the next fit. 0, 212, 213, 246 (the fit is delivered), 109 for a
 * TrimSurf or an object that is not a surface, 192 without a table. */
KXAPI int kx_MakeSurfNURBApprox(kx_OBJ surface, int extraRows, double tolerance, int uOrder, int vOrder,
                                int uLimit, int vLimit, int remember, NURBSurface *result, double *deviation,
                                double *rmsNormal, double *rmsTangential, double largest[3]);

/* Maps every control point of the net through the mirror image in the
 * target (kx_MirrorMatrix), weights unchanged. 0, or the mirror matrix's
 * code. */
KXAPI int kx_MirrorNURBNet(NURBSurface *surface, kx_OBJ target);

/* The bicubic Hermite interpolant of a surface's table as a cubic B-spline
 * surface with double interior knots (no fit, no tolerance). 1, or 0 for a
 * TrimSurf or a surface without a table. */
KXAPI int kx_MakeSurfNUBSApprox(kx_OBJ surface, NURBSurface *result);

/* Patchwise refinement fit of a surface object (kx_SeekNUBSurfFitPatches)
 * respecting its breaklines. results receives malloc'ed NURBSurface
 * records: the caller frees each (kx_DeallocateNURBSurface, then free) and
 * the list. 0 (also when the caps or the passes stop the refinement short
 * of the tolerance: the deviation tells), 109 when the object is not a
 * surface, 192 when its table cannot be made valid, or a code of the fit. */
/* (surface, tolerance, orders u and v, unused, control-point caps u and v, unused, unused, join flag, results,
 * done flag out or null, deviation out, largest deviation out (distance, u, v) or null) */
KXAPI int kx_SeekNUBSurfFitX(kx_OBJ surface, double tolerance, const int order[2], const void *unused1,
                             const int cap[2], const void *unused2, const void *unused3, int join, SDAP *results,
                             int *done, double *deviation, double largest[3]);

/* One line of a surface's Hermite table as a cubic NURB curve: the nodes
 * of u index i running along v (UConst), or of v index j running along u
 * (VConst). Double knots at the list's parameters, triple at a repeated
 * parameter (a corner). 1, or 0 when the surface has no Hermite table or
 * parameter lists or the index is outside them. */
KXAPI int kx_GetSurfUConstAsNURB(kx_OBJ surface, int i, NURBCurve *form);
KXAPI int kx_GetSurfVConstAsNURB(kx_OBJ surface, int j, NURBCurve *form);

/* Creates a NURB surface record as model objects: one LtNURBSurf (lt set)
 * or two KnotLists (full precision), one AbsPoint per control point and a
 * NURBSurf. The surface, or null; on failure every object made here is
 * removed again. */
KXAPI kx_OBJ kx_NURBSurfAddToModel(kx_MODEL model, const NURBSurface *surface, int lt, const char *name);

/* Model records of a uniform B-spline surface's net: AbsPoints named
 * name + i + "_" + j (i, j from the first index e) unless a corner is
 * given by name (cornerNames: none or four names, net corners (1,1),
 * (nvu,1), (1,nvv), (nvu,nvv)), then layout 0 one BSurf, layout 1 one
 * BCurve per v index and a BLoftSurf in v, layout 2 one BCurve per u index
 * and a BLoftSurf in u. The surface record is always last. Knots and
 * weights are not written. 0, or 1 when the names cannot serve (nothing
 * written). An empty name picks a free one. */
KXAPI int kx_MakeBSurfFromData(kx_MODEL model, const NURBSurface *surface, const char *name, int layout,
                               const char *cornerNames, int pointColour, int curveColour, int surfColour,
                               int firstIndex, SDAS *records);

/* The records (as kx_MakeBSurfFromData) of a BSurf (layout 0) or BLoftSurf
 * (layout 1) whose nvu x nvv net is the bilinear patch of four existing
 * points (P00, P10, P01, P11), orders min(type + 1, count). 2 when a
 * corner cannot be evaluated, else kx_MakeBSurfFromData's result. */
KXAPI int kx_MakeBSurface(kx_MODEL model, const kx_OBJ corners[4], const char *name, int layout, int uType,
                          int vType, int nvu, int nvv, int pointColour, int curveColour, int surfColour,
                          SDAS *records);

KX_END_DECLS
#endif
