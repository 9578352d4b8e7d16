/* Trimmed surfaces: the triangulation record handed out for surfaces, the
 * planar region triangulator, the trimmed-surface boundary with its point
 * queries, and the trimmed-surface triangulation and its check report (the
 * triangulation record itself is declared in mesh.h).
 *
 * (u,v) loops: the outer loop runs counter-clockwise and inner loops
 * clockwise, so the kept region lies to the left of every loop. Point
 * classes: 1 inside the trimmed region, 2 outside, 3 on the boundary.
 * Vertex numbers of a triangulation are 1-based. */
#ifndef KXKERNEL_TRIMMED_H
#define KXKERNEL_TRIMMED_H

#include <stdio.h>

#include "array.h"
#include "kxkernel_core.h"
#include "mesh.h" /* TrimSurfTriangulation */
#include "sda.h"

KX_BEGIN_DECLS

/* Progress of long triangulations: the same record as
 * kx_SetEvaluationProgress (evaluation.h), which this installs. The planar
 * triangulator reports after about every 4096 units of work (lattice
 * points, triangles, vertices evaluated); a nonzero answer stops the
 * triangulation, which then fails (a TrimSurf takes error 244). Null
 * removes the record. Returns the record installed before. */
struct s_SolveControl;
KXAPI struct s_SolveControl *kx_SetTriangulationProgress(struct s_SolveControl *control);

/* Planar region triangulation.
 * (surface or TrimSurf, boundary (u,v) points [1..M][1..2] (each loop closed by a repeat of its first row),
 *  loop starts (1-based rows, outer loop first), triangles wanted, target edge length in scaled (u,v),
 *  orientation flag, output record) → 1 on success, 0 on failure (the output may be partly filled). */
KXAPI int kx_TriangulatePlanarRegion(kx_OBJ surface, const s_Array *uv, const SDAI *loopStarts, int nWanted,
                                     double edgeLength, int orient, TrimSurfTriangulation *out);
/* (surface, boundary points, loop starts) → the (u,v) aspect ratio, 0.01..100; 1 for a non-surface */
KXAPI double kx_BoundaryAspectRatio(kx_OBJ surface, const s_Array *uv, const SDAI *loopStarts);
/* (triangles, links): appends each triangle side (p, q) as a pair unless (q, p) is already listed */
KXAPI void kx_TrianglesToLinks(const SDAI *triangles, SDAI *links);

/* Trimmed-surface boundaries (owned by their TrimSurf). */
typedef struct TrimBoundary TrimBoundary;
typedef struct TrimSegment TrimSegment;

/* (object) → the boundary of a valid TrimSurf, else null (forces evaluation) */
KXAPI TrimBoundary *kx_GetTrimSurfBoundary(kx_OBJ obj);
/* (object) → the base surface of a TrimSurf (support 0, or the host of a magnet or ring), else null */
KXAPI kx_OBJ kx_GetTrimSurfBaseSurf(kx_OBJ obj);
/* (boundary, triangles wanted) → target edge length of a triangulation of about that many triangles */
KXAPI double kx_TrimSurfEdgeLength(const TrimBoundary *b, int nWanted);
/* (boundary, (u,v), segment out or null) → 1 inside, 2 outside, 3 on the boundary (exact) */
KXAPI int kx_ClassifyPtWrtBoundary(const TrimBoundary *b, const double uv[2], TrimSegment **seg);
/* (TrimSurf, (u,v), 3-D tolerance, segment out or null) → 1, 2, 3; 0 without base surface or boundary */
KXAPI int kx_ClassifyPtWrtTrimSurf(kx_OBJ obj, const double uv[2], double tol, TrimSegment **seg);
/* (boundary, (u,v)) → the smallest (u,v) distance to the loops */
KXAPI double kx_Get2DDistFromBoundary(const TrimBoundary *b, const double uv[2]);
/* (TrimSurf, from, to, which (0: nearest; k > 0: the k-th), fraction out, (u,v) out, point out) → the
 * number of crossings found of the segment with the tabulated boundary (outputs untouched when 0) */
KXAPI int kx_IntersectSegmentWithTrimBoundary(kx_OBJ obj, const double from[2], const double to[2], int which,
                                              double *fraction, double uv[2], double point[3]);
/* (segment) → the boundary support it comes from */
KXAPI kx_OBJ kx_GetTrimSegmentObject(const TrimSegment *seg);
/* (boundary, (u,v) points out, 3-D points out, loop starts out, corners out): the tabulated boundary (any out
 * may be null); the pointers stay owned by the boundary. Returns the number of inner loops, -1 for null. */
KXAPI int kx_GetTrimBoundaryTables(const TrimBoundary *b, const s_Array **uv, const s_Array **xyz,
                                   const SDAI **loopStarts, const SDAI **corners);

/* Trimmed-surface triangulation (cached by the TrimSurf, never freed by the caller). */
/* (TrimSurf) → the triangulation, or null (evaluation fails, integer 5 outside 1..3, triangulation fails) */
KXAPI TrimSurfTriangulation *kx_GetTrimSurfTriangulation(kx_OBJ obj);
/* (TrimSurf, open text file) → number of problems found in its triangulation; -1 without triangulation */
KXAPI int kx_CheckTrimSurfTriangles(kx_OBJ obj, FILE *f);

KX_END_DECLS

#endif
