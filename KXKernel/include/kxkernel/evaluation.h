/* Lazy evaluation and invalidation, division counts, evaluated tables and
 * Hermite data, breaks, breaklines and hosts. */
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

KXAPI int kx_ForceValidTable(kx_OBJ obj);
KXAPI void kx_InvalidateObject(kx_OBJ obj);
KXAPI void kx_InvalidateObjects(const SDAH *list);
KXAPI void kx_InvalidateObjectAndDependencies(kx_OBJ obj);
KXAPI void kx_InvalidateAllObjects(kx_MODEL model);
KXAPI int kx_UpdateExtents(kx_MODEL model);
KXAPI int kx_CurvDivn(kx_OBJ obj, int multiply, int *count);
KXAPI int kx_SurfDivn(kx_OBJ obj, int multiply, int *uDiv, int *uSub, int *vDiv, int *vSub, int *fifth);
KXAPI int kx_SolidDivn(kx_OBJ obj, int multiply, int *d0, int *d1, int *d2, int *d3, int *d4, int *d5, int *d6);
KXAPI int kx_GetFromTable(kx_OBJ obj, int *nu, int *nv, int margin, int components, s_Array *out);
KXAPI int kx_InterpolateCvSnTable(kx_OBJ obj, const s_Array *params, int derivs, kx_OBJ *host, int anyRange,
                                  s_Array *out);

KXAPI void kx_InitializeNURBSRepCurve(NURBSRepCurve *rep);
KXAPI void kx_InitializeNURBSRepSurface(NURBSRepSurface *rep);
KXAPI void kx_FreeNURBSRepCurve(NURBSRepCurve *rep);
KXAPI void kx_FreeNURBSRepSurface(NURBSRepSurface *rep);
KXAPI NURBSRepCurve *kx_GetCurveNURBSRep(kx_OBJ obj);
KXAPI NURBSRepCurve *kx_GetSnakeNURBSRep(kx_OBJ obj);
KXAPI NURBSRepSurface *kx_GetSurfNURBSRep(kx_OBJ obj);
KXAPI int kx_SetCurveNURBSRep(kx_OBJ obj, const NURBSRepCurve *rep);
KXAPI int kx_SetSnakeNURBSRep(kx_OBJ obj, const NURBSRepCurve *rep);
KXAPI int kx_SetSurfNURBSRep(kx_OBJ obj, const NURBSRepSurface *rep);
KXAPI SDAI *kx_GetSurfMCReversals(kx_OBJ obj);
KXAPI SDAP *kx_GetSurfUBreakList(kx_OBJ obj);
KXAPI SDAP *kx_GetSurfVBreakList(kx_OBJ obj);

/* Table chains: polylines built from evaluated tables. */
typedef struct TableChain {
    struct TableChain *next;
    int32_t columns;
    int32_t rows;
    int32_t extras;
    double *points; /* rows x columns x 3 */
    double *extra;
} TableChain;

KXAPI TableChain *kx_NewTableChainNode(TableChain **head, int points, int extras, int columns);
KXAPI void kx_FreeTableChain(TableChain *chain);

/* Evaluated tables. */
KXAPI s_Array *kx_GetCurveTable(kx_OBJ obj, int *n);
KXAPI s_Array *kx_GetSnakeTable(kx_OBJ obj, int *n);
KXAPI s_Array *kx_GetSurfaceTable(kx_OBJ obj, int *nu, int *nv);
KXAPI s_Array *kx_GetSurfaceUDerivs(kx_OBJ obj);
KXAPI s_Array *kx_GetSurfaceVDerivs(kx_OBJ obj);
KXAPI s_Array *kx_GetSurfaceUVDerivs(kx_OBJ obj);
KXAPI s_Array *kx_GetSolidTable(kx_OBJ obj, int *a, int *b, int *c);
KXAPI struct TableChain *kx_GetObjectTableChain(kx_OBJ obj);
KXAPI int kx_GetSurfaceHermiteTableDims(kx_OBJ obj, int *mu, int *mv);
KXAPI s_Array *kx_GetSurfaceHermiteTable(kx_OBJ obj);
KXAPI s_Array *kx_GetSurfaceUList(kx_OBJ obj);
KXAPI s_Array *kx_GetSurfaceVList(kx_OBJ obj);
KXAPI int kx_GetHermiteTableUConst(kx_OBJ obj, double u, s_Array *out);
KXAPI int kx_GetHermiteTableVConst(kx_OBJ obj, double v, s_Array *out);
KXAPI int kx_GetCurveSnakeHermiteTable(kx_OBJ obj, double t0, double t1, int snake, int d, s_Array *params,
                                       s_Array *values);
KXAPI int kx_GetObjectBBox(kx_OBJ obj, BBox *box);
KXAPI double kx_GetObjectSize(kx_OBJ obj);
KXAPI void kx_UpdateObjectBBoxFromPoint(kx_OBJ obj, const double *point);
KXAPI double kx_GetObjectTableSizeMb(kx_OBJ obj);

/* Breaks. */
KXAPI int kx_NumCurveBreaks(kx_OBJ obj, int order);
KXAPI int kx_NumSnakeBreaks(kx_OBJ obj, int order);
KXAPI int kx_NumGraphBreaks(kx_OBJ obj, int order);
KXAPI const s_Break *kx_GetCurveBreak(kx_OBJ obj, int order, int i);
KXAPI const s_Break *kx_GetSnakeBreak(kx_OBJ obj, int order, int i);
KXAPI const s_Break *kx_GetGraphBreak(kx_OBJ obj, int order, int i);
KXAPI int kx_NumSurfBreaks(kx_OBJ obj, int direction, int order);
KXAPI const s_BreakLine *kx_GetSurfBreak(kx_OBJ obj, int direction, int order, int i);
KXAPI int kx_IsOnSurfaceBreakline(kx_OBJ obj, double *t, int direction, int order, double tol);
KXAPI void kx_CopyBreak(s_Break *dst, const s_Break *src);
KXAPI int kx_AppendCurveBreak(kx_OBJ obj, const s_Break *b);
KXAPI int kx_AppendSnakeBreak(kx_OBJ obj, const s_Break *b);
KXAPI int kx_AppendGraphBreak(kx_OBJ obj, const s_Break *b);
KXAPI int kx_AddCvSnBreak(kx_OBJ obj, const s_Break *b, int snake);
KXAPI int kx_ReplaceCvSnBreak(kx_OBJ obj, int i, const s_Break *b, int snake);
KXAPI int kx_AddSurfBreak(kx_OBJ obj, int direction, const s_BreakLine *b);
KXAPI int kx_InsertBreakParam(SDAF *params, SDAI *orders, double t, int order, double tol);
KXAPI int kx_MakeBreakSampleParams(const SDAF *params, double d, int dim, s_Array *paramsOut, s_Array *table);
KXAPI int kx_StoreBreaksFromTable(kx_OBJ obj, const SDAF *params, const SDAI *orders, const s_Array *table);

/* Hosts. */
KXAPI kx_OBJ kx_GetObjectHost(kx_OBJ obj, int level);
KXAPI kx_OBJ kx_GetObjectHost1(kx_OBJ obj, int level);

KX_END_DECLS

#endif
