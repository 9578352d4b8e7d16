/* Contours objects and contour curves: families of section lines cut through
 * surfaces (waterlines, buttocks, stations, lines along a curve, lines of
 * constant normal angle), the access to their lines, and the curve that
 * joins the lines of one cut.
 *
 * A contours object keeps its lines in its table chain, one node per
 * surface and level that the level cuts: KX_CONTOUR_STRIDE columns a point
 * (x, y, z, u, v, t (normalised arc length along the line) and the
 * derivative with respect to t), one line per piece of the cut, the
 * surface as the node's reference object and the level index as its
 * level. */
#ifndef KXKERNEL_CONTOURS_H
#define KXKERNEL_CONTOURS_H

#include <stdio.h>

#include "array.h"
#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

struct TableChain;

/* Doubles per point of a contour line: x, y, z, u, v, t, tangent x, y, z. */
#define KX_CONTOUR_STRIDE 9

/* (contours object): 1, 2 or 3 when its cutting planes are normal to x, y or
 * z (XContours, YContours, ZContours, a Contours cut by such a plane, a
 * CvContours along a line parallel to an axis), else 0. */
KXAPI int kx_IsContourXYZ(kx_OBJ contours);

/* Chain access; the accessors walk the chain from the object's first node
 * and copy nothing. */

/* (object): kx_ForceValidTable, then the number of nodes of its chain; 0
 * when evaluation fails or the object has no chain. */
KXAPI int kx_GetTableChainNumNodes(kx_OBJ obj);

/* (object, n from 0): node n of the object's chain; null when evaluation
 * fails or n is past the end. */
KXAPI struct TableChain *kx_GetObjectTableChainNode(kx_OBJ obj, int n);

/* (object, node n, line k from 0, point count out, columns out): the first
 * double of line k of node n with its number of points and the node's
 * columns; null when evaluation fails, n is past the end or k is outside
 * 0..lines-1. */
KXAPI const double *kx_GetTableChainNodeLine(kx_OBJ obj, int n, int k, int *count, int *columns);

/* (chain, open file): per node "node %d: %d lines, %d points  index %d surf=
 * %s" (the contour index and the full name of the surface, or "NULL"), per
 * line its first and last point index (from 1) and its colour code less one,
 * the column titles and each point record; nothing without a file (a failed
 * write shows in the stream's error flag). */
KXAPI void kx_DumpTableChain(const struct TableChain *chain, FILE *file);

/* (contours object): builds the object's chain anew; the chain (null when
 * the object has none), with the object's error set on a failure (the
 * lines cut before it stay). */
KXAPI struct TableChain *kx_MakeContoursTableChain(kx_OBJ contours);
/* (contours chain node of KX_CONTOUR_STRIDE columns): for every line of
 * the node fills column 6 with the cumulative chord length normalised to
 * 0..1 (the last point exactly 1; evenly spaced for a line of no length; 0
 * for a single point, whose tangent becomes zero) and scales each unit
 * tangent to the derivative by that parameter: the line's length, held to
 * at most 3 times the local chord rate so a corner stays bounded. 1, or 0
 * for a node of another layout. */
KXAPI int kx_AddHermiteContourData(struct TableChain *node);

/* One point of a contour point list: pen 0 starts a line, 1 continues it.
 * Lists are circular and held by their last node, whose next is the first. */
typedef struct ContourPoint {
    struct ContourPoint *next;
    int32_t pen;
    double xyz[3];
    double uv[2];
    double tangent[3];
} ContourPoint;

/* (list, buffer): copies the first point into the buffer and frees its node;
 * the list, or null when that was its last node (a null list is reported as
 * an assertion and gives null with the buffer untouched). */
KXAPI ContourPoint *kx_GetContourNode(ContourPoint *list, ContourPoint *buffer);

/* (list or null, record): links a copy of the record after the last node;
 * the new last node, null when out of memory (the list is unchanged). */
KXAPI ContourPoint *kx_AppendContourNode(ContourPoint *list, const ContourPoint *record);

/* (list or null): frees every node. */
KXAPI void kx_FreeContourList(ContourPoint *list);

/* (TrimSurf, list by reference, point count out, line tags or null):
 * cuts the list to the TrimSurf's kept region. A line leaving the region
 * ends at its crossing with the boundary, a line coming back starts anew at
 * its crossing, a segment passing through the region between two outside
 * points becomes a line between its two crossings, and repeated points are
 * stored once. With tags (one per input line) the list is replaced by one
 * tag per output line. 1, or 0 with the list and tags unchanged when the
 * object has no boundary (reported as an assertion) or memory runs out. */
KXAPI int kx_ClipContourToTrimBoundary(kx_OBJ trimsurf, ContourPoint **list, int *count, SDAI *tags);

/* (curve, parameter list, derivative count, out [t][0..nd][1..3]): a
 * ContourCurv's points; 1, or 0 with the error set while the curve is being
 * evaluated. */
KXAPI int kx_EvalContourCurv(kx_OBJ curve, const s_Array *params, int nd, s_Array *out);

/* (line end points [0..2n-1][1..3], tolerance, order out (n signed line
 * numbers from 1), largest joint gap out, end-point row of that joint out):
 * greedy end matching; 0, 351 (a closed loop), 352 (no chain) or 354 (a gap
 * above the tolerance; the order is still given). */
KXAPI int kx_ChainContourLines(const s_Array *ends, double tolerance, SDAI *order, double *gap, int *row);

/* (match table [0..r][0..1] of doubles, value, row out, column out): 1 when
 * an entry equals the value, else 0. */
KXAPI int kx_FindMatchEntry(const s_Array *matches, int value, int *row, int *column);

/* (surface, edge 1 to 4, visible-only flag, parameters out): append the
 * parameters along the edge (edges 1 and 3 run along u at v = 0 and 1,
 * edges 4 and 2 along v at u = 0 and 1) where the lines of formatted
 * contours objects cross it, or where formatted snakes (an end) and magnets
 * (other than EdgeSnakes) lie on it, strictly between 0.0001 and 0.9999;
 * with the flag only visible objects on enabled layers. The number
 * appended. */
KXAPI int kx_SurfaceEdgeXContours(kx_OBJ surface, int edge, int visibleOnly, SDAF *out);
KXAPI int kx_SurfaceEdgeXSnakes(kx_OBJ surface, int edge, int visibleOnly, SDAF *out);

KX_END_DECLS

#endif
