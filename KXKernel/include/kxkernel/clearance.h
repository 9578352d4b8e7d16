/* Clearance: the distance from a point to a target object (a point, curve
 * or snake, surface, triangle mesh, plane or frame, a system plane, or the
 * default object), with the place on the target; lists of clearances of a
 * wireframe's nodes or of point objects; the polyline helpers they use; and
 * panel and cell counts and combined boxes of object lists.
 *
 * Curve, point, mesh and default-object clearances are distances; plane and
 * surface clearances are signed (positive on the side the normal points
 * to, the surface's normal reversed by its orientation flag). A point
 * object given with the query point that lies on the target (a bead or ring
 * on the curve, a magnet or ring on the surface, a mesh magnet or ring on
 * the mesh) has clearance 0 at its own place. */
#ifndef KXKERNEL_CLEARANCE_H
#define KXKERNEL_CLEARANCE_H

#include <stdio.h>

#include "array.h"
#include "geomtypes.h"
#include "kxkernel_core.h"
#include "mesh.h"
#include "sda.h"

KX_BEGIN_DECLS

/* (point object or null, q, curve (or a point), clearance out, parameter
 * out): 1 success, 0 failure (not a curve or point, evaluation failed). */
KXAPI int kx_ClearancePointCurve(kx_OBJ pointObject, const double q[3], kx_OBJ curve, double *clearance,
                                 double *t);
/* (point object or null, q, surface, signed clearance out, (u, v) out, foot
 * out or null): 0 success, 1 no table or no start, 2 a refinement step
 * failed. The clearance is 0 on entry. */
KXAPI int kx_ClearancePointSurface(kx_OBJ pointObject, const double q[3], kx_OBJ surface, double *clearance,
                                   double uv[2], double *foot);
/* (point object or null, q, mesh, clearance out, location out, foot out or
 * null): 0 success, 1 the mesh has no mesh data. */
KXAPI int kx_ClearancePointTriMesh(kx_OBJ pointObject, const double q[3], kx_OBJ mesh, double *clearance,
                                   TMLocn *location, double *foot);
/* (q, plane, frame or system plane, signed distance out): 1, or 0 with
 * d = 0 when the object is no plane or cannot be evaluated. */
KXAPI int kx_ClearancePointPlane(const double q[3], kx_OBJ plane, double *d);
/* (object): 1 for points, curves, surfaces, planes, frames, triangle
 * meshes, the system planes and the default object; else 0. */
KXAPI int kx_QualifiesForClearance(kx_OBJ object);
/* (point object or null, q, target, clearance out): dispatches by the
 * target's class; 1 success, 0 failure; a target that does not qualify
 * gives 1 with the clearance untouched. */
KXAPI int kx_ClearancePointObject(kx_OBJ pointObject, const double q[3], kx_OBJ target, double *clearance);

/* (model, wireframe or contours object, target, report file or null): the
 * root-mean-square clearance of the nodes of the object's table chain,
 * written line by line with a summary when a file is given. A node whose
 * distance cannot be measured is marked "(error)", counts in the total and
 * adds 0 to the sums. While the host has a progress record installed
 * (kx_SetEvaluationProgress) the points measured are reported to it; a stop
 * (or a wireframe whose evaluation was stopped) answers -611
 * (-KX_ERR_EVALUATION_STOPPED), its report ending in a line that says so. */
KXAPI double kx_WireFrameClearance(kx_MODEL model, kx_OBJ object, kx_OBJ target, FILE *file);
/* (model, list object, target, report file or null): the rms clearance of
 * the point objects among the list's supports (no summary line); a stop
 * answers -611 as above. */
KXAPI double kx_PointListClearance(kx_MODEL model, kx_OBJ list, kx_OBJ target, FILE *file);
/* (file or null, target class): the class line and the column header. */
KXAPI void kx_PrintClearanceHeader(FILE *file, int targetClass);

/* Polylines: a 2-D kernel array of points, rows -ext .. n+ext, dim
 * coordinates from the array's lower column bound; t in 0..1 maps to row
 * n t. */
/* (n, ext, dim, points, t, out): the point at t, extrapolated along the
 * first or last segment outside 0..1. */
KXAPI void kx_PolyLineEval(int n, int ext, int dim, const s_Array *points, double t, double *out);
/* (n, ext, dim, points, point, t out): the distance from point to the
 * polyline (extended backward beyond its first row) and the parameter of
 * the nearest place. */
KXAPI double kx_PolyLineProxPoint(int n, int ext, int dim, const s_Array *points, const double *point,
                                  double *t);

/* (model, list or null/empty for the whole model, object count out, image
 * count out): the panels of the visible surfaces, meshes and CompSurfs on
 * enabled layers, for one symmetry image. */
KXAPI int kx_CountPanels(kx_MODEL model, SDAH *list, int *objectCount, int *imageCount);
/* The cells of the visible solids on enabled layers, likewise. */
KXAPI int kx_CountCells(kx_MODEL model, SDAH *list, int *objectCount, int *imageCount);
/* (list, box out): the box of the objects of the list that have one. */
KXAPI void kx_GetCombinedBBox(SDAH *list, BBox *box);
/* (model, box out): the box of the visible objects on enabled layers. */
KXAPI void kx_GetVisibleBBox(kx_MODEL model, BBox *box);

KX_END_DECLS

#endif
