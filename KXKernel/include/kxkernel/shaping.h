/* The shaping tools: turning polylines into chains of circular arcs, dropping
 * coincident points, and ordering scattered points into a short path.
 *
 * Arrays are the kernel's s_Array of doubles (array.h). A polyline is a 2-D
 * array of rows 0 .. n, one point a row; a poly-arc is a 2-D array of rows
 * 0 .. m and columns 1 .. 3: row 0 is the start point (x, y, 0), row k the
 * end point (x, y) of arc k and, in column 3, its signed sweep in radians
 * (positive anticlockwise, 0 for a straight segment).
 *
 * Return conventions are stated on each function's line. */
#ifndef KXKERNEL_SHAPING_H
#define KXKERNEL_SHAPING_H

#include "array.h"
#include "kxbase.h"
#include "sda.h"

KX_BEGIN_DECLS

/* (array (2-D, rows 0 .. n), tol): drops the rows that lie within tol of the
 * last row at the end of the polyline, then every row within tol of the
 * previous kept row (distances over all columns; the first and the last row
 * are always kept), rebuilding the array in place when a row went. Result:
 * the new upper row index. An array whose upper row index is 2 or less is
 * left as it is, and that index returned. */
KXAPI int kx_RemoveDuplicatePoints(s_Array *array, double tol);

/* (points (2-D, rows 0 .. n, x and y in columns 1 and 2), tol, poly-arc):
 * re-dimensions the poly-arc and fills it with a chain of arcs through
 * selected points of the polyline, each skipped point lying within tol of
 * its arc; a closed outline (first and last point within tol) is cut into at
 * least two arcs. A polyline of one point, or of two points within tol, gives
 * the poly-arc of its start point alone (row 0); one without rows gives an
 * array without dimensions. */
KXAPI void kx_PolyArcApprox(const s_Array *points, double tol, s_Array *polyArc);

/* ---- Fairing control points ----
 * Movable points: AbsPoint, RelPoint, FrameAbsPt, FrameRelPt, FramePoint,
 * PolarRelPt and PolarPoint; their reals are rewritten in place. */

/* (curve in/out, point): 1 when exactly one CCurve or XCurve has the point
 * as an inner control point (support index 2 .. count - 2), else 0. A given
 * *curve (CCurve or XCurve) is the only curve counted; a null *curve
 * receives the (last) qualifying curve. */
KXAPI int kx_QualifyForRelax(kx_OBJ *curve, kx_OBJ point);
/* (model, curve, point, factor, axis 0 none or 1..3 for x..z): moves the
 * point by factor times its distance, in the plane normal to the curve's
 * tangent (or to the axis), from the curve through the other control
 * points; the axis coordinate stays. An XCurve uses its own axis. 0 moved;
 * 1 the point cannot be moved or evaluated or the cut failed to evaluate; 2
 * no tangent; 3 the point's nearest place on the curve was not found; 4 the
 * cut found a flat crossing; 5 no crossing. */
KXAPI int kx_RelaxControlPoint(kx_MODEL model, kx_OBJ curve, kx_OBJ point, double factor, int axis);
/* (line, curve, points): slides each AbsPoint and RelPoint of the list along
 * the line so that its fraction s of the line becomes the fraction of the
 * curve's point at parameter s. 0 done; 1 not a Line; 2 the line has a
 * relabel other than the identity; 3 an end fails or the line is shorter
 * than 1e-12; 4 the curve fails; 5 no point was moved. The caller
 * invalidates the moved points. */
KXAPI int kx_NonuniformStretch(kx_OBJ line, kx_OBJ curve, const SDAH *points);
/* (selection: the curve first, then candidate control points, ratio): moves
 * each selected inner AbsPoint control point of a spline curve or snake by
 * ratio / 2 of the way to the chord of its neighbours at the chord-length
 * fraction, all targets from the points as they were; invalidates each moved
 * point and its dependents. 0 done; 1 the curve cannot be smoothed; 2 the
 * curve fails; 3 no selected AbsPoint is an inner control point. */
KXAPI int kx_SmoothSplineCurve(const SDAH *selection, double ratio);

/* ---- Point ordering (the four-point subdivision fit is in mesh.h) ---- */

/* (cooling factor, points [1 .. n][1 .. dim], order out, path length out or
 * null): puts the points into an order with a short open path through them
 * by annealing over exchanges of two points, then reverses runs of the path
 * while that shortens it (the same points always give the same order). order
 * is re-dimensioned to n entries, entry i the row of the point visited i-th.
 * Result: the number of exchanges the annealing accepted. */
KXAPI int kx_SpatialSortPoints(double cool, const s_Array *points, SDAI *order, double *pathLength);

/* ---- Relabels (the identity test, kx_IsRelabelIdentity, is in curves.h) ---- */

/* (source or kx_DEFAULTOBJECT, dest, samples, order, control values, name
 * root, fit error out): gives dest a new Relabel under which its length
 * fraction follows the source's parameter speed profile (uniform arc length
 * for the default object or a point-like source). samples, order and
 * control values may be 0 to let the routine choose. 0 done; 1 the source
 * cannot serve or fails; 2 dest is not a curve, line or snake or fails; 3
 * dest has no length or the matching failed. On failure dest keeps the
 * relabel it had. */
KXAPI int kx_SimilarLabel(kx_OBJ source, kx_OBJ dest, int nSamples, int order, int nCtrl, const char *root,
                          double *fitError);
/* (relabel, largest change out): makes the relabel's literal values
 * non-decreasing from 0 to 1, values given by Real objects staying; 1 done,
 * 0 when those fixed values are themselves out of order or above 1 (nothing
 * changed, change 0). */
KXAPI int kx_RelabelForceMonotone(kx_OBJ relabel, double *maxChange);
/* (PolyCurve or PolySnake): sets the break reals so that adjacent components
 * meet with equal parametric speed. 0 done (or one component); 1 another
 * type; 2 a component fails at its ends; 3 the system cannot be solved; 4
 * two breaks would differ by less than 1e-12. The reals change only on 0. */
KXAPI int kx_BalancePolyCurve(kx_OBJ obj);

/* ---- Objects from rows of coordinates ---- */

/* (model, points [1 .. n][1 .. 3], type AbsPoint, BCurve or CCurve, degree,
 * curve name, point-name prefix, host (unused), first point's name, last
 * point's name, reverse, point colour, curve colour, curve visibility,
 * divisions text such as "8x4", layer, records, used name out (17
 * characters)): appends one AbsPoint record per row (rows named by the
 * first and last names get none) and, for a curve type, the curve's record
 * last. Names already taken are replaced by generated ones. 0, or 1 for
 * another type. */
KXAPI int kx_MakeCurveFromPointArray(kx_MODEL model, const s_Array *points, int type, int degree,
                                     const char *curveName, const char *pointPrefix, const char *hostName,
                                     const char *firstName, const char *lastName, int reverse, int pointColor,
                                     int curveColor, int curveVis, const char *divisions, int layer,
                                     SDAS *records, char *usedName);
/* (model, records, created or null): creates an object from each record in
 * order (created gets one handle per record, null for a record that made
 * none). Flags: 1 some object has an error or was not made; 2 the records
 * left unresolved supports. */
KXAPI int kx_AddObjectsToModel(kx_MODEL model, SDAS *records, SDAH *created);

/* ---- Freezing fitted objects ----
 * Records of the new objects go to the list (emptied once the checks have
 * passed) in creation order; nothing in the model changes. A layer of 0 to
 * 255 is written into every record. Results: 0 done; 1 wrong kind of
 * object; 2 the object cannot be evaluated, is in error or has no NURBS
 * form; 3 the names are not free; 4 (kx_CFreezeCurve) the samples cannot
 * be evaluated or count is below 3. */

/* (BFitCurve, NUBFitCurve, BFitSnake or NUBFitSnake, root (empty: made),
 * first number, reuse points within tol, point colour, curve colour, layer,
 * tol, records): points (or magnets) at the control points named root +
 * first .. , a knot list when a non-uniform fit has none, and the BCurve,
 * BSnake, NURBCurve or NURBSnake named root. */
KXAPI int kx_FreezeBFitCurve(kx_OBJ obj, const char *root, int first, int useExisting, int pointColor,
                             int curveColor, int layer, double tol, SDAS *records);
/* (BFitSurf or NUBFitSurf, mode, root (empty: made), first number, reuse
 * points within tol, point, curve and surface colours, layer, tol, records):
 * knot lists where needed, then mode 0: points root + u "_" v over the net
 * and one BSurf (NURBSurf) named root; mode 1: one curve per v row along u
 * (needs uniform v knots, else 4) lofted by a BLoftSurf; mode 2: the same
 * along v (needs uniform u knots, else 5). Another mode writes the knot
 * lists alone. */
KXAPI int kx_FreezeBFitSurf(kx_OBJ obj, int mode, const char *root, int first, int useExisting,
                            int pointColor, int curveColor, int surfColor, int layer, double tol,
                            SDAS *records);
/* (curve, line or snake, root (empty: made), layer, tol, sample count,
 * records): count points (or magnets) sampled at the Greville abscissae of a
 * uniform quadratic knot vector, existing plain points (magnets on the same
 * host) within tol used in their place, and a CCurve (CSnake) through them. */
KXAPI int kx_CFreezeCurve(kx_OBJ obj, const char *root, int layer, double tol, int count, SDAS *records);

/* ---- Layers (0 .. 255) ---- */

/* (model, from, to, move the name, move the on/off state, moved out): puts
 * every object of layer from on layer to; with moveName the name goes too
 * (to's own is lost), with moveState to takes from's state and from is
 * switched on. 1, or 0 when a number is 256 or more or they are equal
 * (nothing changed, moved 0). */
KXAPI int kx_MoveLayer(kx_MODEL model, unsigned from, unsigned to, int moveName, int moveState, int *moved);
/* (model, start): the first layer from start on without objects, or -1. */
KXAPI int kx_FirstEmptyLayer(kx_MODEL model, unsigned start);
/* (model, start): the first layer from start on that is on, or -1. */
KXAPI int kx_FirstEnabledLayer(kx_MODEL model, unsigned start);
/* (model, counts out [256]): the objects on each layer; returns the number
 * of layers holding at least one. */
KXAPI int kx_LayerCensus(kx_MODEL model, int counts[256]);

/* ---- Two-dimensional shapes ----
 * A shape is an SDAP of pieces, each a kernel array [0 .. m][0 .. 1] (x, y)
 * allocated by the shape's maker and owned by the shape; the pieces follow
 * one another end to start, the last returning to the first. */

/* (shape): empties it without freeing; returns it. */
KXAPI SDAP *kx_Initialize2DShape(SDAP *shape);
/* (shape): frees every piece and empties the list; the list's resize result. */
KXAPI int kx_Free2DShape(SDAP *shape);
/* (shape): the mean of the x and y extents of all points; 0 without points. */
KXAPI double kx_GetSizeOf2DShape(const SDAP *shape);
/* (shape): the summed lengths of the pieces. */
KXAPI double kx_Get2DShapePerimeter(const SDAP *shape);
/* (shape, tol): 1 when each piece ends within tol, compared with the squared
 * distance, of the next piece's start (the last of the first's), else 0. */
KXAPI int kx_Qualify2DShape(const SDAP *shape, double tol);
/* (A, B, weights per piece or null, alignment pieces, samples, blend, result
 * out, A's aligned points out or null): aligns A to B (start of piece
 * align[0], chord direction of piece align[1]) and gives the blend of the
 * weighted rms distance of B's arc-length samples from A and the rms
 * difference of the pieces' lengths. 0; 1 different piece counts; 2 B or 3 A
 * does not chain. */
KXAPI int kx_DistanceBetween2DShapes(const SDAP *A, const SDAP *B, const s_Array *weights, const int align[2],
                                     int samples, double blend, double *result, s_Array *points);
/* (frame, curves in chain order, shape): one piece per curve, in the frame's
 * x and y. 0; 1 the frame fails; 2 a curve fails (later entries null); 3 the
 * pieces do not chain. */
KXAPI int kx_Make2DShapeFromCurves(kx_OBJ frame, const SDAH *curves, SDAP *shape);
/* (shape, order, control-point counts or null, output point counts or null):
 * replaces each piece with a count above 1 (and no more than its last row
 * index) by points of a B-spline fitted to it. 0. */
KXAPI int kx_Spline2DShape(SDAP *shape, int order, const SDAI *counts, const SDAI *points);

KX_END_DECLS

#endif
