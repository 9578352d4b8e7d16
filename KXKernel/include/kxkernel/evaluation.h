/* Lazy evaluation and invalidation, division counts, evaluated tables and
 * Hermite data, breaks, breaklines and hosts.
 *
 * Return conventions: functions that evaluate answer 1 when the object's
 * state is valid (or the table was filled) and 0 when it is not, leaving
 * the reason in the object's error code; table getters force validity and
 * return the table or null; counts are stated on their lines. Output
 * arrays are named "out" in each line's argument list and are sized by
 * the call unless the line says the caller sizes them. */
#ifndef KXKERNEL_EVALUATION_H
#define KXKERNEL_EVALUATION_H

#include "array.h"
#include "kxkernel_core.h"
#include "nurbs.h"

KX_BEGIN_DECLS

struct TableChain;

/* Break record of curves, snakes and graphs. */
typedef struct s_Break {
    double t;
    int32_t order;
    int32_t dim;
    double value[3];
    double left[3];
    double right[3];
} s_Break;

/* Breakline record of surfaces. */
typedef struct s_BreakLine {
    double t;
    int32_t order;
} s_BreakLine;

/* NURB-form caches of curves, snakes and surfaces. */
typedef struct NURBSRepCurve {
    int32_t valid;
    int32_t exact;
    double tolerance;
    double rms;
    double maxDev[2]; /* distance and curve parameter */
    NURBCurve nurb;
} NURBSRepCurve;

typedef struct NURBSRepSurface {
    int32_t valid;
    int32_t exact;
    double tolerance;
    double rmsNormal;
    double rmsTangential;
    double maxDev[3]; /* distance, u, v */
    NURBSurface nurb;
} NURBSRepSurface;

/* Progress of long computations (the progress record of minimise.h).
 * While a record is installed, the kernel's long loops (triangulations,
 * contours over many levels, mesh reading and tabulation, STL writing,
 * model reading, the rulings of developables, the fits of fitted curves and
 * surfaces, SolveSet solving, clearance listings, offsets wireframes and
 * tables) call its function every so many units of work with (work
 * before, work now, the record's user data, 1, the record); a nonzero
 * answer stops the computation, which then fails: an object being
 * evaluated takes KX_ERR_EVALUATION_STOPPED (a TrimSurf's triangulation
 * 244), a reader or writer returns that code. Null removes the record.
 * Returns the record installed before. */
struct s_SolveControl;
KXAPI struct s_SolveControl *kx_SetEvaluationProgress(struct s_SolveControl *control);
/* (object): 1 when the object's evaluated state is current, else 0 */
KXAPI int kx_ForceValidTable(kx_OBJ obj);
/* (object): runs the class's clear operation, which clears KXOF_VALID and empties what evaluation built */
KXAPI void kx_InvalidateObject(kx_OBJ obj);
/* (SDAH): kx_InvalidateObject on each handle in order */
KXAPI void kx_InvalidateObjects(const SDAH *list);
/* (object): invalidates the object and everything that depends on it, directly or indirectly */
KXAPI void kx_InvalidateObjectAndDependencies(kx_OBJ obj);
/* (model): kx_InvalidateObject on every object in model order */
KXAPI void kx_InvalidateAllObjects(kx_MODEL model);
/* (model): recomputes the extents; returns the result of the last re-evaluation of a plane or frame, 0 when
 * the model has none */
KXAPI int kx_UpdateExtents(kx_MODEL model);
/* (object, multiplier flag, count out): count := 0. Point-like object: 1 (count 0). Not curve-like: 0.
 * Otherwise count := divisions x sub-divisions, times the model's multiplier when the flag is set and the
 * type is neither TabCurve nor TabSnake; a product of 0 sets the object's error 114 and returns 0; else 1 */
KXAPI int kx_CurvDivn(kx_OBJ obj, int multiply, int *count);
/* (object (an LSObject is first resolved to its selected surface), multiplier flag, out u divisions, out u
 * sub-divisions, out v divisions, out v sub-divisions, out fifth integer): all outs := 0; not a surface: 0.
 * Otherwise the five integers; error 116 when a v value is 0, else error 115 when a u value is 0; with the
 * flag and any type but TabSurf both sub-divisions are multiplied by the model's multiplier. An error (also
 * one from resolving an LSObject) is set on the object and gives 0; else 1 */
KXAPI int kx_SurfDivn(kx_OBJ obj, int multiply, int *uDiv, int *uSub, int *vDiv, int *vSub, int *fifth);
/* (object, multiplier flag, seven outs): all outs := 0; not a solid: 0. Otherwise the seven integers; error
 * 260 when integer 0 or 1 is 0, else 261 for integer 2 or 3, else 262 for integer 4 or 5 (set on the object,
 * result 0); with the flag the three sub-divisions are multiplied; 1 */
KXAPI int kx_SolidDivn(kx_OBJ obj, int multiply, int *d0, int *d1, int *d2, int *d3, int *d4, int *d5, int *d6);
/* (object, out count u, out count v, margin flag, components (3, or 5 for a snake's point and (u, v)),
 * kernel array out): 1 after filling the array with the evaluated points; 0 when the object cannot be made
 * valid */
KXAPI int kx_GetFromTable(kx_OBJ obj, int *nu, int *nv, int margin, int components, s_Array *out);
/* (object, kernel array of parameters, derivative flag, host out or null, range flag, kernel array out): 1
 * after filling, 0 when refused */
KXAPI int kx_InterpolateCvSnTable(kx_OBJ obj, const s_Array *params, int derivs, kx_OBJ *host, int anyRange,
                                  s_Array *out);

/* (cache): every field 0 and an empty NURB record */
KXAPI void kx_InitializeNURBSRepCurve(NURBSRepCurve *rep);
/* (cache): every field 0 and an empty NURB record */
KXAPI void kx_InitializeNURBSRepSurface(NURBSRepSurface *rep);
/* (cache): every field 0 and the NURB curve's storage freed */
KXAPI void kx_FreeNURBSRepCurve(NURBSRepCurve *rep);
/* (cache): the NURB surface's storage freed (the other fields stay) */
KXAPI void kx_FreeNURBSRepSurface(NURBSRepSurface *rep);
/* (object): the curve cache of a curve-like object, else null */
KXAPI NURBSRepCurve *kx_GetCurveNURBSRep(kx_OBJ obj);
/* (object): the (u, v) cache of an object of subclass 'n', else null */
KXAPI NURBSRepCurve *kx_GetSnakeNURBSRep(kx_OBJ obj);
/* (object): the cache of a surface, else null */
KXAPI NURBSRepSurface *kx_GetSurfNURBSRep(kx_OBJ obj);
/* (object, cache record): copies the record into the object's cache; 0 when the object is of the wrong class
 * or its cache already holds a valid exact form, else the result of the NURB copy */
KXAPI int kx_SetCurveNURBSRep(kx_OBJ obj, const NURBSRepCurve *rep);
/* (object, cache record): copies the record into the object's cache; 0 when the object is of the wrong class
 * or its cache already holds a valid exact form, else the result of the NURB copy */
KXAPI int kx_SetSnakeNURBSRep(kx_OBJ obj, const NURBSRepCurve *rep);
/* (object, cache record): copies the record into the object's cache; 0 when the object is of the wrong class
 * or its cache already holds a valid exact form, else the result of the NURB copy */
KXAPI int kx_SetSurfNURBSRep(kx_OBJ obj, const NURBSRepSurface *rep);
/* (object): a surface's SDAI of master-curve reversal flags (one per master curve, written by the surface
 * evaluators), else null */
KXAPI SDAI *kx_GetSurfMCReversals(kx_OBJ obj);
/* (object): a surface's u or v breakline list, else null */
KXAPI SDAP *kx_GetSurfUBreakList(kx_OBJ obj);
/* (object): a surface's u or v breakline list, else null */
KXAPI SDAP *kx_GetSurfVBreakList(kx_OBJ obj);

/* Table chains: the display form of a visible object. A node is a block of
 * points cut into polylines by its line table: line k runs from its first
 * point to the point before line k+1's first point, the last line to the
 * node's last point. */
typedef struct TableChainLine {
    int32_t first; /* 1-based row of the line's first point */
    /* the object's colour index + 1; 8 for control polygons and nets;
     * negative (the complement of the object's colour) for a line drawn
     * only on request */
    int32_t color;
} TableChainLine;

typedef struct TableChain {
    struct TableChain *next;
    int32_t rows;    /* number of points */
    int32_t columns; /* doubles per point: 3 (x, y, z), 5 (+ u, v) or 9 (contour points) */
    int32_t lines;   /* number of lines */
    int32_t level;   /* the contour level index, else 0 (beside lines: no padding in the node) */
    double *points;  /* rows x columns doubles, row by row; null when empty */
    TableChainLine *line; /* lines entries; null when empty */
    kx_OBJ reference; /* the surface a contour line lies on, else null (not owned) */
} TableChain;

/* (node, line k from 0, count out): the 0-based row of line k's first point
 * with its number of points in count, or -1 (count 0) when k is outside
 * 0..lines-1 or the line table runs past the points. */
KXAPI int kx_TableChainLineRows(const TableChain *node, int k, int *count);

/* (place of the chain head, columns, lines, points): appends a node (or makes it the head of an empty
 * chain) with next and reference null, level 0 and its points and line table zero-filled (none for a size
 * of 0), held with the node and freed with it by kx_FreeTableChain; null when an allocation fails (nothing
 * appended). */
KXAPI TableChain *kx_NewTableChainNode(TableChain **head, int columns, int lines, int points);
/* (node): frees the chain from that node on (the rest of the chain first, then the blocks and the node); null
 * is allowed. */
KXAPI void kx_FreeTableChain(TableChain *chain);

/* Builders of the display chains, run by the evaluate class operations right after the object's tables; each
 * replaces the object's chain and returns it (null when none is built). */
/* (curve or snake): node 1 the line of 9 points at t = 0.1 .. 0.9 (a snake's with its (u, v)) in the complement
 * of the object's colour; when the type may show its control points and has them, node 2 its control polygon
 * (a snake's legs cut into 8 (u, v) steps on the host surface), colour 8 */
KXAPI TableChain *kx_MakeCurveTableChain(kx_OBJ obj);
/* (surface): when the type may show its net and has one, one node of nu + nv lines (the rows, then the
 * columns) and 2 nu nv points, colour 8 */
KXAPI TableChain *kx_MakeSurfaceNetTableChain(kx_OBJ obj);
/* (frame): one node of six two-point lines (the x axis solid, y in two dashes, z in three), each axis a fifth of
 * the model's size long (0.5 when that is 0), colour + 1 */
KXAPI TableChain *kx_MakeFrameTableChain(kx_OBJ obj);
/* (plane): one node of one line of five points, the plane's rectangle over the model's box (with its symmetry
 * images; -5..5 when empty) grown by 5 % of its largest side, colour + 1 */
KXAPI TableChain *kx_MakePlaneTableChain(kx_OBJ obj);
/* (WireFrame): the point file read in the frame, one node of 3 columns, a line per run of drawing records in
 * the record's colour + 1; errors 193, 218, 194 or 109 set on the object and null when it cannot be read */
KXAPI TableChain *kx_MakeWireFrameTableChain(kx_OBJ obj);

/* Evaluated tables. */
/* (object, n out): forces validity; the point table with n = its first upper bound - 1; for a mesh snake
 * (subclass "N") its [0..n] table with n = its first upper bound */
KXAPI s_Array *kx_GetCurveTable(kx_OBJ obj, int *n);
/* (object, n out): forces validity; the (u, v) table, n = first upper bound - 1 */
KXAPI s_Array *kx_GetSnakeTable(kx_OBJ obj, int *n);
/* (object, nu out, nv out): an LSObject standing for a surface is resolved first (failure: null); forces
 * validity; the point table, nu and nv = upper bounds - 1 */
KXAPI s_Array *kx_GetSurfaceTable(kx_OBJ obj, int *nu, int *nv);
/* (object): forces validity; the u, v or mixed derivative table */
KXAPI s_Array *kx_GetSurfaceUDerivs(kx_OBJ obj);
/* (object): forces validity; the u, v or mixed derivative table */
KXAPI s_Array *kx_GetSurfaceVDerivs(kx_OBJ obj);
/* (object): forces validity; the u, v or mixed derivative table */
KXAPI s_Array *kx_GetSurfaceUVDerivs(kx_OBJ obj);
/* (object, three counts out): forces validity; the point table and its three upper bounds - 1 */
KXAPI s_Array *kx_GetSolidTable(kx_OBJ obj, int *a, int *b, int *c);
/* (object): forces validity; the table chain (null when none) */
KXAPI struct TableChain *kx_GetObjectTableChain(kx_OBJ obj);
/* (object, mu out, mv out): 0 and 0 when the object is not valid; else the upper bounds of the u and v
 * Hermite lists; result: the valid flag (no forcing) */
KXAPI int kx_GetSurfaceHermiteTableDims(kx_OBJ obj, int *mu, int *mv);
/* (object): the array when the object is valid, else null (no forcing) */
KXAPI s_Array *kx_GetSurfaceHermiteTable(kx_OBJ obj);
/* (object): the array when the object is valid, else null (no forcing) */
KXAPI s_Array *kx_GetSurfaceUList(kx_OBJ obj);
/* (object): the array when the object is valid, else null (no forcing) */
KXAPI s_Array *kx_GetSurfaceVList(kx_OBJ obj);
/* (surface (valid), u, output array): finds the u-list entry nearest to u (the first of equal candidates); 0
 * when it differs from u by 1e-12 or more; else sizes the output [0..mv][0..1][1..3] and fills, for each v
 * index j, the point and the v derivative of the Hermite table at that u; 1 */
KXAPI int kx_GetHermiteTableUConst(kx_OBJ obj, double u, s_Array *out);
/* (surface (valid), v, output array): as kx_GetHermiteTableUConst along v: [0..mu][0..1][1..3] with point and u derivative */
KXAPI int kx_GetHermiteTableVConst(kx_OBJ obj, double v, s_Array *out);
/* (object, t0, t1, snake flag, derivative count d, parameters out, values out): the parameters t0, the
 * table parameters between and t1 (a break twice, its two sides), reversed when t1 < t0, and the points with
 * d derivatives there ([0..m][0..d][1..3], (u, v) for a snake); 1, or 0 when the table or the evaluation
 * fails */
KXAPI int kx_GetCurveSnakeHermiteTable(kx_OBJ obj, double t0, double t1, int snake, int d, s_Array *params,
                                       s_Array *values);
/* (curve, t0, t1, length out): the arc length of the curve from t0 to t1, negative when t1 < t0: (t1 - t0)
 * times the exact length where the construction gives it (kx_ExactArcLength), else measured along the
 * Hermite spline of kx_GetCurveSnakeHermiteTable; 1, or 0 (length 0) when the curve cannot be evaluated or
 * the length is no finite number */
KXAPI int kx_CurveArcDistance(kx_OBJ curve, double t0, double t1, double *length);
/* (object, box out): the box's valid flag is cleared first; when the object is valid and of a visible type
 * the box is copied; result: the box's valid flag */
KXAPI int kx_GetObjectBBox(kx_OBJ obj, BBox *box);
/* (object): the assertion "hObj" (source "kxobject") for a null handle; the size of the object's box when it
 * is valid (kx_GetBBoxSize); else the model's size (kx_GetModelSize) for a visible type; else 0.0 */
KXAPI double kx_GetObjectSize(kx_OBJ obj);
/* (object, point): grows the box by the point for a visible type */
KXAPI void kx_UpdateObjectBBoxFromPoint(kx_OBJ obj, const double *point);
/* (object): estimated megabytes of the object's tables; 0.0 for classes other than curves, surfaces and
 * solids */
KXAPI double kx_GetObjectTableSizeMb(kx_OBJ obj);

/* Breaks. */
/* (object, order): breaks of a curve-class object (0 for the default object and other classes) */
KXAPI int kx_NumCurveBreaks(kx_OBJ obj, int order);
/* (object, order): parameter-space breaks of a snake; 0 for objects that are not snakes */
KXAPI int kx_NumSnakeBreaks(kx_OBJ obj, int order);
/* (object, order): breaks of a graph; 0 for null, the default object and other classes */
KXAPI int kx_NumGraphBreaks(kx_OBJ obj, int order);
/* (object, order, i): the i-th (from 1) break among those selected by the order; with -1 the i-th break when
 * 1 ≤ i ≤ count; null when there is none */
KXAPI const s_Break *kx_GetCurveBreak(kx_OBJ obj, int order, int i);
/* (object, order, i): the i-th (from 1) break among those selected by the order; with -1 the i-th break when
 * 1 ≤ i ≤ count; null when there is none */
KXAPI const s_Break *kx_GetSnakeBreak(kx_OBJ obj, int order, int i);
/* (object, order, i): the i-th (from 1) break among those selected by the order; with -1 the i-th break when
 * 1 ≤ i ≤ count; null when there is none */
KXAPI const s_Break *kx_GetGraphBreak(kx_OBJ obj, int order, int i);
/* (surface, direction (1 u, else v), order): breaklines in that direction selected by the order; 0 for null */
KXAPI int kx_NumSurfBreaks(kx_OBJ obj, int direction, int order);
/* (surface, direction, order, i): the i-th selected breakline, or null */
KXAPI const s_BreakLine *kx_GetSurfBreak(kx_OBJ obj, int direction, int order, int i);
/* (surface, parameter in/out, direction, order, tolerance): the first selected breakline (in list order)
 * whose parameter differs from the given one by less than the tolerance: the parameter is set to the
 * breakline's and the result is its number from 1; 0 when none */
KXAPI int kx_IsOnSurfaceBreakline(kx_OBJ obj, double *t, int direction, int order, double tol);
/* copies parameter, order, dimension and the three vectors (as many components as the dimension) */
KXAPI void kx_CopyBreak(s_Break *dst, const s_Break *src);
/* appends a copy when the parameter lies in (1e-8, 0.99999999) and is more than 1e-8 past the last break */
KXAPI int kx_AppendCurveBreak(kx_OBJ obj, const s_Break *b);
/* appends a copy when the parameter lies in (1e-8, 0.99999999) and is more than 1e-8 past the last break */
KXAPI int kx_AppendSnakeBreak(kx_OBJ obj, const s_Break *b);
/* appends a copy when the parameter lies in (1e-8, 0.99999999) and is more than 1e-8 past the last break */
KXAPI int kx_AppendGraphBreak(kx_OBJ obj, const s_Break *b);
/* object, break, snake flag: a parameter outside (1e-8, 0.99999999) is ignored. The list (curve breaks, or
 * the snake's parameter-space breaks with the flag) is walked: a break within 1e-8 of the new parameter
 * takes the new record when the new order is lower, and the walk stops either way; the first break with a
 * larger parameter gets the new one inserted before it; at the end it is appended */
KXAPI int kx_AddCvSnBreak(kx_OBJ obj, const s_Break *b, int snake);
/* replaces the i-th (from 1) break of the curve or snake list by a copy; 0 when i is out of range, else 1 */
KXAPI int kx_ReplaceCvSnBreak(kx_OBJ obj, int i, const s_Break *b, int snake);
/* surface, direction, breakline: the same rule as kx_AddCvSnBreak on the u (direction 1) or v list: ignored
 * outside (1e-8, 0.99999999); an existing breakline within 1e-8 takes the new order when it is lower and the
 * walk stops; otherwise inserted once before the first larger one, or appended */
KXAPI int kx_AddSurfBreak(kx_OBJ obj, int direction, const s_BreakLine *b);
/* (parameter SDAF, order SDAI, t, order, tolerance): only for tol < t < 1 - tol; within tol of an entry the
 * entry's order becomes the lower of the two; otherwise inserted in order into both arrays, or appended */
KXAPI int kx_InsertBreakParam(SDAF *params, SDAI *orders, double t, int order, double tol);
/* (break parameters, d, dimension, parameter array out, table out): for each break t the parameters t - d,
 * t, t + d at positions 3k - 2, 3k - 1, 3k of a [1..3n] array, and a table [1..3n][0..1][1..dimension];
 * result n */
KXAPI int kx_MakeBreakSampleParams(const SDAF *params, double d, int dim, s_Array *paramsOut, s_Array *table);
/* (object, parameters, orders, table): per break k a record {t, order, dimension of the table, value from
 * row 3k - 1, left derivative from row 3k - 2, right derivative from row 3k}; appended to the snake's breaks
 * for dimension 2, else to the curve's */
KXAPI int kx_StoreBreaksFromTable(kx_OBJ obj, const SDAF *params, const SDAI *orders, const s_Array *table);

/* Hosts. */
/* (object, level): the host from the evaluated state */
KXAPI kx_OBJ kx_GetObjectHost(kx_OBJ obj, int level);
/* (object, level): the host worked out from the supports without evaluation */
KXAPI kx_OBJ kx_GetObjectHost1(kx_OBJ obj, int level);

KX_END_DECLS

#endif
