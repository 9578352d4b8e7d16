/* Geometric predicates on tabulated points and parameter lists, and the
 * intersections of lines, planes, parallelograms and rectangles.
 *
 * Return conventions: predicates and intersections answer 1 (true, found)
 * or 0 unless their line names other codes; points, parameters and
 * directions come back through "out" parameters.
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
enum { kx_ERR_SINGULAR_EQUATIONS = KX_ERR_PROJECTION_SINGULAR };

/* (point table, tolerance (double)): 1 when the points lie on one straight line within the angular
 * tolerance, else 0 */
KXAPI int kx_IsLine(const s_Array *table, double tol);
/* start and end are written 1-based (elements 1..d). */
KXAPI int kx_IsCurveUniformLine(const s_Array *table, double tol, double *start, double *end);
/* point and normal are written 1-based (elements 1..3). */
KXAPI int kx_IsCurvePlanar(const s_Array *table, double tol, double *point, double *normal);
/* (parameter list, guard flag (0 or 1)): the number of intervals n when the list is i/n for every index,
 * else 0 */
KXAPI int kx_IsParamListUniform(const s_Array *list, int guard);
/* (a, b, c, tolerance): 1 collinear, 0 not */
KXAPI int kx_Are3PtsCollinear(const double *a, const double *b, const double *c, double tol);
/* (p0, p1, p2, p3, centre out, unit normal out, offset out (may be null)): 1, or 0 when the normal vanishes */
KXAPI int kx_Are4PtsPlanar(const double *p0, const double *p1, const double *p2, const double *p3,
                           double *centre, double *normal, double *offset);
/* (corner, p1, p2, record out): 1, or 0 when the edges are parallel or zero */
KXAPI int kx_InitParallelogram(const double *corner, const double *p1, const double *p2, double *rec);
/* (line point, line direction, parallelogram record, edge coordinates out (two doubles, may be null), point
 * out (may be null)): 0, or error code 173 when the system is singular */
KXAPI int kx_LineXParallelogram(const double *point, const double *dir, const double *rec, double *coords,
                                double *out);
/* (plane record, line record, point out (may be null), line parameter out (may be null)): 1, or 0 when
 * parallel */
KXAPI int kx_LineXPlane(const double *plane, const double *line, double *out, double *t);
/* (rectangle record, line record, tolerance, point out, rectangle coordinates out (two doubles), line
 * parameter out (each may be null)): 1 when the line meets the rectangle within the tolerance, else 0 */
KXAPI int kx_LineXRectangle(const double *rect, const double *line, double tol, double *out,
                            double *coords, double *t);
/* (plane record, plane record, line record out): 0, or 1 when the planes are parallel */
KXAPI int kx_PlaneXPlane(const double *planeA, const double *planeB, double *line);
/* (three plane records, three offsets (doubles), point out): 0, 1 when two of the planes are parallel, 2
 * when there is no single point */
KXAPI int kx_PlaneXPlaneXPlane(const double *plane1, const double *plane2, const double *plane3,
                               double offset1, double offset2, double offset3, double *out);
/* (triangle, sides out, angles out, centroid out, area out (each may be null)): side lengths, vertex angles,
 * centroid and area */
KXAPI void kx_TriangleGeometry(const double *tri, double *sides, double *angles, double *centroid,
                               double *area);

KX_END_DECLS

#endif
