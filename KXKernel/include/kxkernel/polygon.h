/* Closed planar polygons: box, signed area, point classification and the
 * table of crossings between the edges of two polygons.
 *
 * Return conventions: classifications return the codes declared in this
 * header; measures return the value; functions filling tables return the
 * status stated on their line. */
#ifndef KXKERNEL_POLYGON_H
#define KXKERNEL_POLYGON_H

#include "array.h"
#include "geomtypes.h"
#include "kxbase.h"

KX_BEGIN_DECLS

/* vertices: 2-D kernel array of doubles, rows 0..n-1, columns 0 (x) and
 * 1 (y); edge i runs from vertex i-1 to vertex i and edge n closes the
 * polygon. box.valid doubles as the finished flag; area is signed
 * (positive counter-clockwise). */
typedef struct Polygon {
    s_Array vertices;
    BBox2D box;
    double area;
} Polygon;

/* Point classification results. */
enum { kx_POLY_INSIDE = 1, kx_POLY_OUTSIDE = 2, kx_POLY_ON = 3 };

/* Crossing codes of two edges (or of a point and an edge). */
enum {
    kx_EDGES_APART = 0,
    kx_EDGES_CROSS = 1,
    kx_EDGES_IDENTICAL = 2,
    kx_EDGES_SAME_START = 3,
    kx_EDGES_START1_ON_2 = 4,
    kx_EDGES_START2_ON_1 = 5
};

/* (polygon): initialises the vertex array (kind double) to one row and one column, clears the finished flag
 * and the area */
KXAPI int kx_AllocatePolygon(Polygon *poly);
/* (polygon): frees the vertex storage; returns the kernel array result */
KXAPI int kx_FreePolygon(Polygon *poly);
/* (vertex array): number of vertices */
KXAPI int kx_GetPolygonNumVertices(const s_Array *vertices);
/* (polygon (vertices filled in)): computes the box and the area and sets the finished flag */
KXAPI void kx_FinishPolygon(Polygon *poly);
/* (polygon): reverses the vertex order keeping vertex 0 first, negates the stored area; returns the number
 * of exchanges */
KXAPI int kx_ReversePolygon(Polygon *poly);
/* The signed area (shoelace formula), also written to area when given. */
KXAPI double kx_PolygonMassProps(const Polygon *poly, void *unused, double *area);
/* ((any)): always 0 */
KXAPI double kx_DistanceFromPolygon(const double *point, const Polygon *poly);
/* 1 inside, 2 outside, 3 on a vertex or edge within tol; the signed
 * distance (negative inside) when dist is given. */
KXAPI int kx_ClassifyPointWrtPolygon(const double *point, const Polygon *poly, double tol, double *dist);
/* (point, edge start, edge end, tolerance): 3, 4 or 0 (codes above) */
KXAPI int kx_ClassifyPointWrtEdge(const double *point, const double *start, const double *end, double tol);
/* (start and end of edge 1, start and end of edge 2): 0 to 5 (codes above) */
KXAPI int kx_IntersectEdges2D(const double *p1, const double *p2, const double *p3, const double *p4);
/* Fills table (32-bit integers, nA x nB) with the crossing codes. Returns 0
 * no contact, 1 a crossing (with stopAtFirst), 2 contact; containment 0,
 * 1 A inside B, 2 B inside A. */
KXAPI int kx_IntersectPolygonEdges(const Polygon *a, const Polygon *b, double tol, int stopAtFirst,
                                   s_Array *table, int *containment);

KX_END_DECLS

#endif
