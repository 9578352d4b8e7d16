/* Axis-aligned bounding boxes in 3-D and 2-D, and the DXF arbitrary-axis
 * algorithm. An empty box has the minima at the largest double, the maxima
 * at its negative and valid 0; any box with valid 0 counts as empty.
 *
 * Return conventions: box functions return nothing or the flag their line
 * names (1 for yes, 0 for no); boxes passed as "out" are always written. */
#ifndef KXKERNEL_BBOX_H
#define KXKERNEL_BBOX_H

#include "geomtypes.h"
#include "kxbase.h"
#include "sda.h"

KX_BEGIN_DECLS

/* (box): empties it */
KXAPI void kx_InitBBox(BBox *box);
/* (box): empties it */
KXAPI void kx_Init2DBBox(BBox2D *box);
/* (box, point (3 doubles)): grows the box to hold the point; an empty box becomes that point and valid */
KXAPI void kx_UpdateBBoxFromPoint(BBox *box, const double *p);
/* (2-D box, point (2 doubles)): the same in 2-D */
KXAPI void kx_Update2DBBoxFromPoint(BBox2D *box, const double *p);
/* Mean edge length; 0 for an empty box. */
KXAPI double kx_GetBBoxSize(const BBox *box);
/* (2-D box): the same over x, y */
KXAPI double kx_Get2DBBoxSize(const BBox2D *box);
/* Eight corners (24 doubles): the four of the lower face counter-clockwise
 * from the minimum, then the same four on the upper face. */
KXAPI void kx_GetBBoxCorners(const BBox *box, double *corners);
/* Union; out may be a or b. Returns the out flag. */
KXAPI int kx_UniteBBoxes(const BBox *a, const BBox *b, BBox *out);
/* Tolerant intersection; returns the out flag. */
KXAPI int kx_IntersectBBoxes(const BBox *a, const BBox *b, double tol, BBox *out);
/* RMS of the differences of corresponding bounds; 1 when both are valid,
 * else 0 with distance 0. */
KXAPI int kx_DistanceBetweenBBoxes(const BBox *a, const BBox *b, double *dist);
/* RMS of the gaps along the separating axes; 1 when both are valid, else 0
 * with distance 0. */
KXAPI int kx_DistanceBetweenBBoxes2(const BBox *a, const BBox *b, double *dist);
/* Distance from a point to the box (0 inside); the nearest point out. */
KXAPI double kx_DistancePtToBBox(const double *p, const BBox *box, double *nearest);

/* Box of every object of the model (planes and frames left out), each made
 * valid first; with applySymmetry widened for the model's symmetry. Returns
 * the box's flag. */
KXAPI int kx_CalculateModelBBox(kx_MODEL model, int applySymmetry, BBox *box);
/* Box of the listed objects that can be made valid and have a box; out and
 * the six extreme objects (lowest x, y, z, then highest x, y, z; null when
 * nobody contributed) are optional. Returns the number of contributors. */
KXAPI int kx_BBoxOfObjects(const SDAH *objects, BBox *box, kx_OBJ *extremes);

/* Object coordinate axes of an extrusion direction: rows Ax, Ay, N.
 * Returns 1, or 0 for a zero normal. */
KXAPI int kx_DXFarbaxis(const double *normal, double *axes);

KX_END_DECLS

#endif
