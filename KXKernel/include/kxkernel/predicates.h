/* Geometric predicates on tabulated points and parameter lists, and the
 * intersections of lines, planes, parallelograms and rectangles.
 *
 * Point tables are 3-D kernel arrays [point][derivative order][coordinate]
 * (order 0 is read; coordinates from 1). Records are plain doubles: a
 * plane or a line is a point then a normal or direction (six doubles); a
 * parallelogram is the corner, edge 1, edge 2 and the unit normal (twelve
 * doubles), a rectangle the first nine of them; a triangle is three
 * 3-vectors. */
#ifndef KXKERNEL_PREDICATES_H
#define KXKERNEL_PREDICATES_H

#include "array.h"
#include "error_codes.h"
#include "kxbase.h"

KX_BEGIN_DECLS

/* Error code of a singular line-parallelogram system. */
enum { kx_ERR_SINGULAR_EQUATIONS = KX_ERR_SINGULAR_EQUATIONS };

KXAPI int kx_IsLine(const s_Array *table, double tol);
/* start and end are written 1-based (elements 1..d). */
KXAPI int kx_IsCurveUniformLine(const s_Array *table, double tol, double *start, double *end);
/* point and normal are written 1-based (elements 1..3). */
KXAPI int kx_IsCurvePlanar(const s_Array *table, double tol, double *point, double *normal);
KXAPI int kx_IsParamListUniform(const s_Array *list, int guard);
KXAPI int kx_Are3PtsCollinear(const double *a, const double *b, const double *c, double tol);
KXAPI int kx_Are4PtsPlanar(const double *p0, const double *p1, const double *p2, const double *p3,
                           double *centre, double *normal, double *offset);
KXAPI int kx_InitParallelogram(const double *corner, const double *p1, const double *p2, double *rec);
KXAPI int kx_LineXParallelogram(const double *point, const double *dir, const double *rec, double *coords,
                                double *out);
KXAPI int kx_LineXPlane(const double *plane, const double *line, double *out, double *t);
KXAPI int kx_LineXRectangle(const double *rect, const double *line, double tol, double *out,
                            double *coords, double *t);
KXAPI int kx_PlaneXPlane(const double *planeA, const double *planeB, double *line);
KXAPI int kx_PlaneXPlaneXPlane(const double *plane1, const double *plane2, const double *plane3,
                               double offset1, double offset2, double offset3, double *out);
KXAPI void kx_TriangleGeometry(const double *tri, double *sides, double *angles, double *centroid,
                               double *area);

KX_END_DECLS

#endif
