/* Measuring and checking tools: error numbers and the error-code list,
 * distances, arc lengths and angles between objects, curve distances and
 * overlaps, closest points on surfaces, shape tests of curves and surfaces,
 * solid checks and divergence-theorem volumes, object-list services and
 * typed reals, and developer tests.
 *
 * Unless a line says otherwise a test answers 1 (holds) or 0; points are
 * three doubles; curve parameters run from 0 to 1. */
#ifndef KXKERNEL_ANALYSIS_H
#define KXKERNEL_ANALYSIS_H

#include <stdio.h>

#include "array.h"
#include "contours.h"
#include "curves.h"
#include "entity_ids.h"
#include "error_codes.h"
#include "evaluation.h"
#include "formula.h"
#include "kxkernel_core.h"
#include "mesh.h"
#include "minimise.h"
#include "nurbs.h"
#include "object.h"
#include "points.h"
#include "sda.h"
#include "surfaces.h"
#include "tabulated.h"
#include "vecmath.h"

KX_BEGIN_DECLS

/* ---- Error numbers, the error-code list and the palette ---------------- */

/* (number a user sees): the kernel's code; the inverse of kx_GetErrorNumber
 * (numbers to 100 unchanged, 101..200 give 8..107, above 200 number - 92). */
KXAPI int kx_GetErrorCodeFromNumber(int number);
/* (folder): reads "KXERROR.H" there and writes the list "%kxkerrs.txt"
 * beside it: 0 done, 1 the header cannot be opened, 2 the list cannot be
 * created or written whole. */
KXAPI int kx_ListErrorCodes(const char *folder);
/* (open file): its size in bytes, 0 for a null file or no file status;
 * a file past the int range (2 GiB and up) gives INT_MAX. */
KXAPI int kx_GetFileSize(FILE *file);
/* (colour index, rgb out): red, green and blue (0..255) of the palette
 * entry named by the index's low four bits. */
KXAPI void kx_KXColorToRGB(int index, int32_t rgb[3]);

/* ---- Arc distances, point distances and angles ------------------------- */

/* (curve or snake, n, a, b, snake flag, length out): the length of the
 * polyline through n + 1 points at even parameters from a to b (in the
 * (u, v) plane with the flag), negative when b < a; the evaluator's result,
 * length 0 on failure. */
KXAPI int kx_ArcDistance(kx_OBJ curve, unsigned n, double a, double b, int snake, double *length);
/* (curve, line, snake or mesh snake, t1, t2, uv flag, length out): the arc
 * length from t1 to t2, negative when t2 < t1; exact for uniform lines,
 * circular arcs and helices. 1, or 0 with length 0. */
KXAPI int kx_ArcDistance1(kx_OBJ obj, double t1, double t2, int uvLength, double *length);
/* (a, b, distance out): the signed arc distance from a to b along a curve on
 * which both lie (beads, rings, mesh rings) or at whose end one stands:
 * 1, or 0 (distance untouched) when there is no common curve. */
KXAPI int kx_ArcDist(kx_OBJ a, kx_OBJ b, double *distance);
/* (point, curve, t out): 1 with t 0.0 or 1.0 when the point is at that end
 * of the curve (within 1e-6 of the curve's size), else 0. */
KXAPI int kx_PointAtCurveEnd(kx_OBJ point, kx_OBJ curve, double *t);
/* (a, b, distance out): 1 and |b - a|; 0 and 0 when a point fails. */
KXAPI int kx_EucDistance(kx_OBJ a, kx_OBJ b, double *distance);
/* (a, b, v out, distance out): 1 with v = b - a; 0 and distance 0 (v left)
 * when a point fails. */
KXAPI int kx_Diff2Points(kx_OBJ a, kx_OBJ b, double v[3], double *distance);
/* (a, b, latitude, longitude, length out): direction of b - a in degrees:
 * 0, 1 a point fails, 2 the points coincide (outputs 0). */
KXAPI int kx_2PtAngle(kx_OBJ a, kx_OBJ b, double *latitude, double *longitude, double *length);
/* (line, ...): kx_2PtAngle of the line's two end points. */
KXAPI int kx_LineAngle(kx_OBJ line, double *latitude, double *longitude, double *length);
/* (a, vertex, c, degrees out, failed out): the angle at the vertex, 0..180:
 * 0, 1 a point fails (failed names it), 2 degenerate. */
KXAPI int kx_3PtAngle(kx_OBJ a, kx_OBJ vertex, kx_OBJ c, double *degrees, kx_OBJ *failed);
/* (curve1, t1, curve2, t2, degrees out): the signed angle between the
 * tangents seen along the line joining the two curve points, -180..180:
 * 1, or 0 (degrees 0) when a curve fails. */
KXAPI int kx_TwistAngle(kx_OBJ curve1, double t1, kx_OBJ curve2, double t2, double *degrees);

/* ---- Curve distances, overlap and closest points ------------------------ */

/* (mode, reverse, dim, ext, A, B, max out or null): the rms distance of
 * polyline A (rows -ext..n+ext, columns 1..dim) from B: mode 1 pairs points
 * by position, mode 0 takes each point's nearest place on B. A polyline of
 * a single point is refused: -1 (max 0). */
KXAPI double kx_DistanceBetweenPolyLines(int mode, int reverse, int dim, int ext, const s_Array *A,
                                         const s_Array *B, double *maxDist);
/* (same-mesh mode, reverse, subdivisions, two objects, two edge codes, rms
 * out, max out): each object a point, curve, snake or surface edge (1 v=0,
 * 2 u=1, 3 v=1, 4 u=0, negative reversed): 1, or 0 on a failure. */
KXAPI int kx_DistanceBetweenCurves(int sameMesh, int reverse, int subdivs, const kx_OBJ objects[2],
                                   const int edges[2], double *rms, double *maxDist);
/* (two curves, samples nt, tol, overlap out: start and end on the first,
 * then on the second): 1 when they coincide within tol along the stretch. */
KXAPI int kx_FindCurveOverlap(const kx_OBJ curves[2], int nt, double tol, double overlap[4]);
/* (surface, start table or null, q, tol, uv, foot, squared distance out;
 * each may be null): 0, or 1 when the surface fails or has no start. */
KXAPI int kx_ClosestPtOnSurf(kx_OBJ surface, const s_Array *table, const double q[3], double tol, double uv[2],
                             double foot[3], double *dist2);
/* (surfaces, q, surface out, uv out, foot out, distance out): the nearest
 * point on a list of surfaces; 1 when a surface cannot be evaluated, else
 * the last single-surface search's result. */
KXAPI int kx_ClosestPoint(const SDAH *surfaces, const double q[3], kx_OBJ *found, double uv[2], double foot[3],
                          double *dist);

/* ---- Curve shape tests, circular arcs, exact arc lengths ---------------- */

/* A circular arc: centre; axes (towards the arc's middle, in the plane
 * towards its end, normal) by rows; radius; start and end angle (degrees,
 * from the first axis towards the second). */
typedef struct s_CircularArc {
    double centre[3];
    double axes[3][3];
    double radius;
    double startAngle;
    double endAngle;
} s_CircularArc;

/* (point table [lo..hi][m..][1..k] or [lo..hi][1..k], tol, first out, last
 * out): 1 when every row lies within tol of the line through the first and
 * last rows; 0 also when the chord is shorter than 100 tol. */
KXAPI int kx_IsCurveLine(const s_Array *table, double tol, double *first, double *last);
/* (object, start out, end out): 1 when the object is, by construction, a
 * uniformly parameterised straight line (or a point). */
KXAPI int kx_IsCurveLogicalUniformLine(kx_OBJ obj, double *start, double *end);
/* (object, arc out or null): 1 when the object is, by construction, a
 * uniformly parameterised circular arc. */
KXAPI int kx_IsCurveLogicalUniformArc(kx_OBJ obj, s_CircularArc *arc);
/* (object, length out): 1 when the length is known exactly, else 0 (also
 * when the object cannot be evaluated). */
KXAPI int kx_ExactArcLength(kx_OBJ obj, double *length);
KXAPI void kx_CopyCircularArc(s_CircularArc *dst, const s_CircularArc *src);
/* (curve, t, centre out): 0, 192 the curve fails, 255 straight or an
 * inflection, 256 zero velocity. */
KXAPI int kx_CurvatureCenter(kx_OBJ curve, double t, double centre[3]);
/* (object): 1 for the default object, points, and frames whose axes are the
 * global ones within 1e-12. */
KXAPI int kx_IsFrameParallelToGlobal(kx_OBJ obj);

/* ---- Shape tests and local frames --------------------------------------- */

/* (surface, tol): -1 not a surface; 2 for RuledSurf and DevSurf; 0 without a
 * table; else 1 (lines of constant v straight) + 2 (lines of constant u). */
KXAPI int kx_IsRuledSurface(kx_OBJ surface, double tol);
/* (curve, tol, point out, normal out): 0 when the curve fails, else whether
 * its table is planar. */
KXAPI int kx_IsCurveObjectPlanar(kx_OBJ curve, double tol, double point[3], double normal[3]);
KXAPI int kx_IsRotMxIdentity(const double m[3][3], double tol);
/* (bead, point out, derivative out). */
KXAPI int kx_GetTangentAtBead(kx_OBJ bead, double point[3], double tangent[3]);
/* (magnet, point out, unit normal out). */
KXAPI int kx_GetUnitNormalAtMagnet(kx_OBJ magnet, double point[3], double normal[3]);
/* kx_ClosestPtInSurfTable, the nearest node of a surface's table, is
 * declared in surfaces.h. */
/* (graph, tol, range out): 1 when the graph is linear within tol; range its
 * values at 0 and 1 (0 and 1 for the default object). */
KXAPI int kx_IsGraphLinear(kx_OBJ graph, double tol, double range[2]);
/* (surface, tol, corners (0,0), (1,0), (0,1), (1,1) out): 1 when the four
 * corners are coplanar and the table is their bilinear blend within tol. */
KXAPI int kx_IsSurfPlaneBilinear(kx_OBJ surface, double tol, double c00[3], double cu[3], double cv[3],
                                 double cuv[3]);

/* ---- Solid checks and divergence-theorem volumes ------------------------ */

/* (solid, range out (min, max), min location, max location (u, v, w) or
 * null): 1, or 0 when not a solid or not evaluable. */
KXAPI int kx_MinMaxJacobian(kx_OBJ solid, double range[2], double minLocation[3], double maxLocation[3]);
/* (surfaces, mirror flags x y z, z0, volumes out): the enclosed volume from
 * the x, y and z parts of the divergence theorem: 0, 1 an entry is no
 * surface, 2 a surface fails. */
KXAPI int kx_GaussTheoremVolumes(const SDAH *surfaces, const int mirror[3], double z0, double volumes[3]);
/* (BlockSolid, block out: origin, axes by rows, min and max corner in frame
 * coordinates): 1, or 0 when the solid fails. */
KXAPI int kx_GetBlockSolidBlock(kx_OBJ solid, double block[18]);
/* (point, block): 1 inside, 2 on the boundary, 4 outside. */
KXAPI int kx_ClassifyLocationWRTBlock(const double point[3], const double block[18]);

/* ---- Object lists and typed reals --------------------------------------- */

/* (objects, base, first number, clashes out): 0 renamed base + first ...,
 * 1 the base holds a forbidden character, 2 names taken (holders listed),
 * 3 a system object in the list. */
KXAPI int kx_RenameObjects(SDAH *list, const char *base, int first, SDAH *clashes);
/* (objects): keeps the first of each handle; the new count. */
KXAPI int kx_RemoveDuplicateEntities(SDAH *list);
/* (objects, support pattern, strict flag): 1 when each object can serve as
 * its letter of the pattern (a parenthesised group repeats). */
KXAPI int kx_QualifyObjectsWRTPattern(const SDAH *list, const char *pattern, int flag);
/* (object, n, value out): 0, 324 a Real of the wrong units, or the access
 * error (3, 192). Literal reals always pass. */
KXAPI int kx_GetObjectLengthReal(kx_OBJ obj, int n, double *value);
KXAPI int kx_GetObjectInverseLengthReal(kx_OBJ obj, int n, double *value);
KXAPI int kx_GetObjectDimensionlessReal(kx_OBJ obj, int n, double *value);
/* (object, n, values out): reals 0..n-1, stopping at the first error. */
KXAPI int kx_GetObjectLengthReals(kx_OBJ obj, int n, double *values);
KXAPI int kx_GetObjectDimensionlessReals(kx_OBJ obj, int n, double *values);
/* (object): the subclass letter of a projection target ('p' points and the
 * default object, 'a' planes and frames). */
KXAPI char kx_GetTargetSubClass(kx_OBJ obj);

/* ---- Implicit surfaces ------------------------------------------------- */

/* (cutting surface, point, tol (0: the surface's size x 1e-6), foot (u, v)
 * out or null, signed distance out): 0, 1 the surface has no table or
 * cannot be projected on, 2 no reliable closest point near the surface. */
KXAPI int kx_CuttingSurfaceDistance(kx_OBJ surface, const double p[3], double tol, double foot[2],
                                    double *distance);
/* (record, level, point in and out): moves the point onto the level set. */
KXAPI void kx_ProjectPtToImplicitSurface(const ImplicitSurface *s, double level, double p[3]);
/* (record, point, normal out): 1, or 0 where the direction is undefined. */
KXAPI int kx_UnitNormalToImplicitSurface(const ImplicitSurface *s, const double p[3], double normal[3]);

/* ---- Contours objects --------------------------------------------------- */

/* (contours object): 1 when its cuts are planes. */
KXAPI int kx_IsContourPlanarCut(kx_OBJ contours);
/* (contours object, level index k, coordinate out): the axis 1..3 along
 * which its cutting planes are normal, with the coordinate of level k, or
 * 0. */
KXAPI int kx_GetContourXYZ(kx_OBJ contours, int k, double *coordinate);

/* ---- Model checks ------------------------------------------------------ */

/* (model, location, layers or null, order of point subclass letters ("":
 * "pmer"), tol per coordinate, host or null, objects out, letters out): the
 * point-like objects at the location, by the order's preference; their
 * number. */
KXAPI int kx_GetPointsAtLocation(kx_MODEL model, const double location[3], const SDAI *layers, const char *order,
                                 double tol, kx_OBJ host, SDAH *objects, SDAI *letters);
/* (curve or surface, kind 1 linear / 2 the model's interpolation, rms out,
 * record out: maximum error, its u, its v): 1 done, 0 not done. */
KXAPI int kx_InterpError(kx_OBJ obj, int kind, double *rms, double record[3]);
/* (point table [..nu+1][..nv+1][1..3], tol): bit 1 rows 0 and nu agree,
 * bit 2 columns 0 and nv agree. */
KXAPI int kx_TableClosure(const s_Array *table, double tol);
/* (model, factor): every subdivision of curves, surfaces and solids scaled
 * (at least 1); the number of objects changed. */
KXAPI int kx_ScaleSubdivs(kx_MODEL model, double factor);
/* (relabel, monotone out, first failing parameter out): the relabel
 * evaluation's result (nonzero when evaluated). */
KXAPI int kx_IsRelabelMonotone(kx_OBJ relabel, int *monotone, double *failing);

/* ---- PAT, UTP and GR files --------------------------------------------- */

/* (model, surface, symmetry images flag, running index of the surface in
 * the file (1 first), normals flag, open file): appends the surface's point
 * grid; the number of point lines written, or -1 (nothing written) when a
 * point or a written normal is not a finite number. */
KXAPI int kx_WritePATForObject(kx_MODEL model, kx_OBJ surface, int withImages, int index, int withNormals,
                               FILE *file);
/* (surface, composite surface or triangle mesh, open file): appends its
 * triangulation; 0, or the triangulation's error (3 other classes) with
 * nothing written. */
KXAPI int kx_WriteUTPForObject(kx_OBJ obj, FILE *file);
/* (model, solid, symmetry images flag, unused, open file): appends the
 * solid's point grid; the number of point lines written. */
KXAPI int kx_WriteGRForObject(kx_MODEL model, kx_OBJ solid, int withImages, int reserved, FILE *file);

/* ---- Developer tests ---------------------------------------------------- */

/* (input, output): reads "n m" and n rows of n matrix values and m
 * right-hand sides, writes every stage of the band LU solution; the
 * decomposition's result (1, or 0 on a tiny pivot). */
KXAPI int kx_TestBandLU(FILE *in, FILE *out);
/* (four coefficients, roots out): the cubic solver's root count. */
KXAPI int kx_TestCubicSolution(const double *coefficients, double *roots);
/* (input, list): appends the input's lines up to an empty one, then reads
 * an index line and a text line and inserts the text there: 1, or 0 when
 * the input ends early or the index is outside the list. */
KXAPI int kx_TestInsertAtSDAS(FILE *in, SDAS *list);
/* kx_DumpNURBSurface is declared with the NURB records (nurbs.h). */
/* (model, path): writes every object's identity, state, error number,
 * integers, supports and reals and dependents; 1, or 0 when the file cannot
 * be opened or written. */
KXAPI int kx_DumpObjects(kx_MODEL model, const char *path);
/* (surface, path): the surface's breaklines in u and in v; 0 written, the
 * object's class for any other object, -1 when the file cannot be opened
 * or written. */
KXAPI int kx_PrintBreaklines(kx_OBJ surface, const char *path);
/* (graph, curve or snake, path): the breaks with their parameters, degrees,
 * values and one-sided derivatives (a snake's parameter-space breaks too);
 * 0 written, the object's class for any other object, -1 when the file
 * cannot be opened or written. */
KXAPI int kx_PrintBreakpoints(kx_OBJ obj, const char *path);
/* (curve, divisions (0: the curve's own), derivative order 1 or 2, reversed
 * flag, t0, t1 (order 2: always 0 to 1), open file): the analytic
 * derivative beside central differences at n + 1 parameters, one step past
 * each end over the whole curve, "*" where they differ by more than
 * 2 size / n^2; 0 written, the object's class for any other object (nothing
 * written), -1 when the curve fails or the file cannot be written. */
KXAPI int kx_TestCurveDerivs(kx_OBJ curve, int n, int order, int reversed, double t0, double t1, FILE *file);
/* (input path, output path): reads a linear program (a description up to
 * the first empty line, then n m m1 m2 m3, then m + 1 rows of n + 1
 * numbers), copies the input to the output and solves it with
 * kx_LinProgSimplex, tracing every exchange and writing the final case,
 * basis, tableau, solution and optimum. The solver's case (or its error
 * code); -2 when a file cannot be opened or written, -3 for a problem that
 * cannot be read. */
KXAPI int kx_TestLinProgSimplex(const char *inPath, const char *outPath);
/* (model, path): "Dump Attributes -- " and the date, the model's title,
 * its attribute definitions as the model file writes them, then each object
 * that has attributes, its full name followed by its tags (72 columns,
 * indent 4); 1, or 0 when the file cannot be opened or written. */
KXAPI int kx_DumpAttributes(kx_MODEL model, const char *path);
/* (surface, open file): point, u and v derivatives and twist at every node
 * of its Hermite table; 1, or 0 when not an evaluable surface. */
KXAPI int kx_PrintSurfHermiteTable(kx_OBJ surface, FILE *file);
/* (curve, open file): the curve's table (a snake's (u, v) table first) at
 * t = i/n for i = -1 .. n + 1; 1, or 0 when not an evaluable curve. */
KXAPI int kx_PrintCurveTable(kx_OBJ curve, FILE *file);

/* ---- Subdivision fit and gaps ------------------------------------------ */

/* (object): -1 not checked for its type, 0 its counts fit those of the
 * objects it is built on, else bits 1 u (or along a curve), 2 v, 4 w. */
KXAPI int kx_ObjectDivnFaults(kx_OBJ obj);
/* (model, objects out, codes out): the curves, surfaces and solids whose
 * counts do not fit, dependents first; their number. */
KXAPI int kx_DivnFaults(kx_MODEL model, SDAH *objects, SDAI *codes);
/* (poly curve or poly snake, gaps out [1..n-1] or null, largest out, its
 * index out (1 when all are 0)): 1, or 0 when a piece cannot be evaluated or
 * oriented. */
KXAPI int kx_PolyCurveGaps(kx_OBJ poly, s_Array *gaps, double *largest, int *index);
/* (BlendSurf, BlendSurf2, BlendCtr or SubSurf, four corner gaps out or null,
 * largest out, its corner 1..4 out): 1, or 0 when an edge cannot be
 * evaluated. */
KXAPI int kx_BlendSurfGaps(kx_OBJ blend, double gaps[4], double *largest, int *corner);

/* ---- Wireframe point sets and the wireframe text file ------------------- */

/* A set of polylines of 2-D or 3-D points with a pen code a point (0 starts
 * a polyline). Wire w (from 1) runs from point wireEnds[w-2] + 1 (1 for the
 * first) to point wireEnds[w-1], points counted from 1. */
typedef struct Wireframe {
    int32_t dimension; /* coordinates a point, 2 or 3 */
    int32_t nPoints;
    int32_t nWires;
    double box[6];     /* minimum of each coordinate, then maximum */
    SDAI pens;         /* a pen code a point */
    SDAF coords;       /* dimension values a point */
    SDAI wireEnds;     /* one past each wire's last point (0-based) */
} Wireframe;

/* (dimension, set): no points or wires, the empty box, three empty lists. */
KXAPI void kx_InitializeWireframe(int dimension, Wireframe *w);
/* (set): empties the three lists; no points. */
KXAPI void kx_FreeWireframe(Wireframe *w);
/* (n, dimension, place of the record list, set): takes n records off the
 * list (its handle is updated) and fills the set; a move record starts a
 * new wire. */
KXAPI void kx_FillWireframe(int n, int dimension, s_3DNodeLink **list, Wireframe *w);
/* (set, tolerance, masks out): a mask a wire, bit c set when coordinate c
 * stays within the tolerance of the wire's first point; the wire count. */
KXAPI int kx_ClassifyWires(const Wireframe *w, double tol, SDAI *masks);
/* (WireFrame object, count out): 1, or 0 when it cannot be evaluated. */
KXAPI int kx_GetWireFrameNumWires(kx_OBJ obj, int *count);
/* (WireFrame object, wire from 1, pen out, point count out, points out
 * [1..count][0..2]): 1, or 0 when it cannot be evaluated or there is no such
 * wire. */
KXAPI int kx_GetWireFrameWire(kx_OBJ obj, int wire, int *pen, int *count, s_Array *points);
/* (WireFrame object, path, BlockSolid box or null, selector 0 all, 1..3 the
 * wires whose x, y or z is constant within the box's range, 4 the wires in
 * no coordinate plane; sort direction; tolerance): writes the selected wires
 * (clipped to the box) as lines "pen x y z", pen 0 moving. 0 written, 1 not
 * a valid WireFrame, 2 the box is not a BlockSolid, 3 the box cannot be
 * evaluated, 4 the file cannot be opened or written. */
KXAPI int kx_ExtractWireframe(kx_OBJ obj, const char *path, kx_OBJ box, int selector, int sortDirection,
                              double tol);

/* ---- Conversion of older entity types ------------------------------------ */

/* Each (object): converts it in place into the general type (handle, name,
 * place and dependents kept): 0 done; 4 not of a type the conversion takes
 * (tested by the contour, plane, polar and blend conversions); 153 a
 * BlendSurf without six supports; 3 a kept real that cannot be read. */
KXAPI int kx_TransmuteSubCurveToBSubCurve(kx_OBJ obj);
KXAPI int kx_TransmuteSubSnakeToBSubSnake(kx_OBJ obj);
KXAPI int kx_TransmuteAbsPointToFramePoint(kx_OBJ obj);
KXAPI int kx_TransmuteRelPointToFramePoint(kx_OBJ obj);
KXAPI int kx_TransmuteFrameAbsPtToFramePoint(kx_OBJ obj);
KXAPI int kx_TransmuteFrameRelPtToFramePoint(kx_OBJ obj);
KXAPI int kx_TransmuteXYZContoursToContours(kx_OBJ obj);
KXAPI int kx_TransmuteXYZPlaneToOffsetPlane(kx_OBJ obj);
KXAPI int kx_TransmutePolarRelPtToPolarPoint(kx_OBJ obj);
KXAPI int kx_TransmuteBlendSurfToSuperBlend(kx_OBJ obj);
/* (object list): converts every object of an older type, each journaled
 * once; 1 when at least one was converted. */
KXAPI int kx_TransmuteDeprecatedObjectSet(const SDAH *list);
/* (model): the same over every object of the model. */
KXAPI int kx_TransmuteDeprecatedObjects(kx_MODEL model);
/* (object list, frame, kind): every AbsPoint and RelPoint of the list that
 * is not among the frame's supports becomes a FramePoint of the frame and
 * kind standing where it stood; the number converted (0 when the frame
 * cannot be evaluated). */
KXAPI int kx_TransmuteToFramePoints(const SDAH *list, kx_OBJ frame, int kind);

/* ---- More developer tests ------------------------------------------------ */

/* (ruling file, output file): a text dump of the binary ruling file's
 * surfaces, rulings and items; 0, 1 the ruling file cannot be read, 2 the
 * output cannot be written. */
KXAPI int kx_DumpRUL(const char *rulPath, const char *outPath);
/* (title, mesh name, triangle-mesh record, open file): the record's counts
 * and every array and list, section by section. */
KXAPI void kx_DumpTriMeshData(const char *title, const char *name, const TriMeshData *mesh, FILE *file);

/* ---- Triangle-mesh objects from arrays, surfaces and lines -------------- */

/* (model, name, colour, visibility, layer, host-frame name or null, first and
 * second integers, three reals, nodes [1..n][0..2] in the host frame,
 * triangles [1..m][0..2] (node numbers from 1), boundary values [1..k] or
 * null, object out): an LtTriMesh; the new object's error code, 2 out of
 * memory, 0 with a null object when it cannot be constructed. */
KXAPI int kx_CreateLtTriMeshObject(kx_MODEL model, const char *name, int colour, int vis, int layer,
                                   const char *frameName, int first, int second, const double reals[3],
                                   const s_Array *nodes, const s_Array *triangles, const s_Array *boundary,
                                   kx_OBJ *out);
/* (model, name, colour, visibility, layer, first and second integers, node
 * points, triangles, boundary or null, object out): a TriMesh of the points
 * made from its model text; the new object's error code, or 0 (the object
 * out null when none was made). */
KXAPI int kx_CreateTriMeshObject(kx_MODEL model, const char *name, int colour, int vis, int layer, int first,
                                 int second, const SDAH *points, const s_Array *triangles, const s_Array *boundary,
                                 kx_OBJ *out);
/* (surface, light flag, name, colour, visibility, first integer, layer,
 * second integer, frame, point-name prefix, point colour, nu, nv, diagonal
 * mode, object out): the mesh of the surface's triangulation in the frame
 * (node points FramePoints of the frame without the light flag); the
 * creation's result, 1 or 2 from the triangulation, 192 when the surface or
 * the frame cannot be evaluated. */
KXAPI int kx_MakeTriMeshObjectFromSurface(kx_OBJ surface, int light, const char *name, int colour, int vis,
                                          int first, int layer, int second, kx_OBJ frame, const char *prefix,
                                          int pointColour, int nu, int nv, int mode, kx_OBJ *out);
/* (Line objects, light flag, name, colour, visibility, first integer, layer,
 * second integer, and three unused arguments, object out): the mesh of the
 * triangles that the lines close; 366 when they close none, else the
 * creation's result. */
KXAPI int kx_MakeTriMeshObjectFromLines(const SDAH *lines, int light, const char *name, int colour, int vis,
                                        int first, int layer, int second, kx_OBJ frame, const char *prefix,
                                        int pointColour, kx_OBJ *out);

/* ---- Conforming ---------------------------------------------------------
 * Chosen reals of model objects move until surfaces match targets, pass
 * close to measured points, or measurements reach target values. A text
 * control file names them: sections separated by one empty line (a header,
 * the variable lines, the pair or measurement lines, for surface pairs an
 * optional scale line). One run of each entry point at a time. The
 * progress record's callback may ask to stop (code 8); the best values
 * found are left in the model in every case. */

/* Residuals fn(x, r): fills r[1..m] for the unknowns x[1..n] (setting the
 * model reals from x first); nonzero on success. */
typedef int (*kx_ResidualFn)(s_Array *x, s_Array *r);

/* A variable line of kx_ConformSurfacesToWF that asks for more than three
 * reals (k below -3), or names reals the object does not have. */
enum { kx_CONFORM_BAD_VARIABLE = 9 };

/* (model, control file, evaluations out, objective out, progress, method 1
 * simplex on the rms distance, 3 and 4 simplex on the area measure then
 * least-squares refinement (pair-averaged, per pair), other the direction
 * set on the rms distance): 0; 1 a name not found; 2 a pair member not a
 * surface or triangle mesh; 7 the first evaluation failed; 6 evaluation
 * limit; 8 stopped; 10 no point of the first simplex evaluated; 20, 21 the
 * refinement's codes. */
KXAPI int kx_ConformSurfaces(kx_MODEL model, FILE *control, int *iterations, double *objective,
                             s_SolveControl *progress, int method);
/* (A, B, corresponding, nu, nv (0: the larger table division of the two),
 * distance out): the rms distance of A's grid points u = i/nu, v = j/nv
 * from B: point for point with corresponding set (B evaluated on the same
 * grid; never with a TrimSurf), else from each to its closest point on B.
 * A triangle mesh contributes its nodes. 1, or 0 on a failure. */
KXAPI int kx_DistanceBetweenSurfaces(kx_OBJ A, kx_OBJ B, int corresponding, int nu, int nv, double *distance);
/* (table of integral properties [1..10][columns], column of A, column of B,
 * measure out): L (dA^2 / 3L^4 + |dM1|^2 / 9L^6 + |dM2|^2 / 18L^8), L the
 * conform scale of the running conform (1 outside a run). Always 1. */
KXAPI int kx_CompareSurfsUsingAreas(const s_Array *table, int columnA, int columnB, double *measure);
/* (model, control file, evaluations out, objective out, progress, method 1
 * simplex, other direction set): variable lines "object k scales..." drive
 * real k (k >= 1) or reals 1..|k| (k = -1..-3) by base + scale t; pair
 * lines "target points [weight]" (a curve, surface or mesh; a WireFrame or
 * ObjectList). 0; 1 a name not found; 2 a wrong kind; kx_CONFORM_BAD_VARIABLE;
 * or the minimiser's code. */
KXAPI int kx_ConformSurfacesToWF(kx_MODEL model, FILE *control, int *iterations, double *objective,
                                 s_SolveControl *progress, int method);
/* (model, control file, objective out, evaluations out, progress, method 1
 * simplex, 2 direction set, 4 least-squares refinement (other: nothing),
 * message out (128 characters) or null): measurement lines "list target
 * [weight]", a target beginning with a letter naming a length Real. 0; 1 a
 * name not found; 2 not an ObjectList; 3 the target Real depends on a
 * variable object; 4 not a length; 5 cannot be read; or the method's code. */
KXAPI int kx_ConformToMeasurements(kx_MODEL model, FILE *control, double *objective, int *iterations,
                                   s_SolveControl *progress, int method, char *message);
/* (ObjectList with the integer attribute "MeasurementType", value out):
 * 1 distance, 2..4 x, y, z difference of two points, 5..7 arc distance
 * between two beads (halved, doubled), or the sum of the arc lengths of
 * curves (types 6, 7 scaled). 0, or 1 not an ObjectList, 2 the list fails,
 * 3 no such attribute, 4 no value, 5 a member fails, 6 a wrong kind, 7 the
 * point difference failed, 8 the arc distance failed, 9 an arc length
 * failed, 10 a first member of another class. */
KXAPI int kx_EvalMeasurement1(kx_OBJ list, double *value);
/* (residuals, m, unknowns x[1..n] in and out, evaluation count (increased,
 * not reset), rms out, step tolerance, residual tolerance, progress):
 * forward-difference Jacobian (steps of 0.001 of each unknown's step
 * length, those of the running conform or 1), SVD solution with singular
 * values below 1e-5 of the largest cut, each step limited softly to under
 * one step length and shortened while the trial fails; at most three steps
 * a Jacobian, 1000 Jacobians. 0; 8 stopped; 20 the first evaluation
 * failed; 21 no trial could be evaluated. x and the model hold the best
 * point found. */
KXAPI int kx_ConformWithNewtonRaphson(kx_ResidualFn fn, int m, s_Array *x, int *evaluations, double *objective,
                                      double stepTolerance, double residualTolerance, s_SolveControl *progress);

/* (WireFrame object, order, most control points, point colour, curve
 * colour, curve visibility, layer, divisions text): fits a B-spline curve
 * of about 0.8 control points a span (2 to the most) to each wire's
 * distinct points and adds it with its control points to the model. 0, or
 * 1 when the wireframe has no wires. */
KXAPI int kx_CurveFitWireframe(kx_OBJ wireframe, int order, int maxCtrl, int pointColor, int curveColor,
                               int curveVis, int layer, const char *divisions);

/* ---- Flattening of triangle meshes --------------------------------------- */

/* (mesh record, a private copy; strain out [1..edges] (an array of doubles)
 * or null; largest |strain| out; largest change of an edge's length out):
 * lays the mesh out in the plane z = 0 by a least-squares conformal map
 * refined to the least strain energy (as rigid as possible), replacing its
 * node positions. A strain is (flat length - mesh length) / mesh length of
 * one edge, edges in the order the facets first meet them. 0; 1 no usable
 * facets; 2 the layout could not be solved; 3 out of memory. */
KXAPI int kx_FlattenTriMeshData(TriMeshData *mesh, s_Array *strain, double *maxAbsStrain, double *dMax);
/* (flattened record, its strains, weight out): the length-weighted rms
 * strain; the weight is the flattened area (0 and 0 when the strains do
 * not belong to the record). */
KXAPI double kx_FlatteningRMSStrain(const TriMeshData *flat, const s_Array *strain, double *weight);
/* ---- Contour following on a tabulated surface ------------------------- */
/* Grid tables (doubles): points [i][j][1..3], u and v derivatives
 * [0..NI][0..NJ][1..3], values [0..NI][0..NJ]; mask (integers, 1 where a
 * value can be trusted) [0..NI][0..NJ] or null. The Hermite grid (uniform
 * 0) holds the nodes of the surface's Hermite table with points
 * [0..NI][0..NJ]; the uniform grid (uniform 1) has points
 * [-1..NI+1][-1..NJ+1] at parameters i/NI, j/NJ. Edge directions: 0 towards
 * smaller i, 1 towards larger j, 2 towards larger i, 3 towards smaller j.
 * Cell sides: 0 the edge at j-1, 1 at i-1, 2 at j, 3 at i. Crossing flags:
 * (NI+1)(NJ+1) bytes row by row, bit 2 of node (i, j) for the edge from
 * (i-1, j), bit 1 for the edge from (i, j-1). */
struct ContourPoint;

/* (surface, implicit surface, uniform flag, points, u derivatives, v
 * derivatives, values, mask or null out): the field at every grid node; 0,
 * 1 without the surface's tables, or the field's error. */
KXAPI int kx_TabulateImplicitValues(kx_OBJ surface, const ImplicitSurface *cut, int uniform, s_Array *points,
                                    s_Array *du, s_Array *dv, s_Array *values, s_Array *mask);
/* (surface, direction, points, u derivatives, v derivatives, values out):
 * on the Hermite grid the angle in degrees (-90..90) between the unit normal
 * and the plane normal to the direction; 0, or 1 without a Hermite table. */
KXAPI int kx_TabulateNormalAngles(kx_OBJ surface, const double direction[3], s_Array *points, s_Array *du,
                                  s_Array *dv, s_Array *values);
/* (surface, level, implicit surface or null for normal angles, uniform
 * flag, grid tables, refine flag, mask or null, list in/out, node count out,
 * line flags or null): follows every contour line of the level, appending
 * its nodes to the list (pen 0 starts a line) and one flag a line (1 when
 * every node it touched is trusted); 0, or 1 or 2 from a node placement
 * (the lines found before it stay). */
KXAPI int kx_Contour(kx_OBJ surface, double level, const ImplicitSurface *cut, int uniform, const s_Array *points,
                     const s_Array *du, const s_Array *dv, const s_Array *values, int refine, const s_Array *mask,
                     struct ContourPoint **list, int *count, SDAI *lineFlags);
/* (grid as above, level, crossing flags in/out, start cell i and j, entry
 * side, mask or null, refine flag, list in/out, implicit surface or null,
 * node count out): one line from the cell; 0, 3 when it touched an
 * untrusted node, or the error of a node placement. */
KXAPI int kx_FollowContour(kx_OBJ surface, int uniform, const s_Array *points, const s_Array *du,
                           const s_Array *dv, const s_Array *values, double level, unsigned char *crossings, int i,
                           int j, int side, const s_Array *mask, int refine, struct ContourPoint **list,
                           const ImplicitSurface *cut, int *count);
/* (grid as above, level, edge start node i and j, edge direction, refine
 * flag, point out, (u, v) out, unit tangent out, implicit surface or null):
 * the contour node on one grid edge; 0, 1 when the surface cannot be
 * evaluated, or the field's error. */
KXAPI int kx_ContourInterp(kx_OBJ surface, int uniform, const s_Array *points, const s_Array *du,
                           const s_Array *dv, const s_Array *values, double level, int i0, int j0, int direction,
                           int refine, double point[3], double uv[2], double tangent[3], const ImplicitSurface *cut);
/* (surface, direction, node count, list): the tangents of normal-angle
 * contour nodes, along which the angle stays constant, each turned to run
 * with its neighbours' chord. */
KXAPI void kx_SetContourNodeTangents(kx_OBJ surface, const double direction[3], int count,
                                     struct ContourPoint *list);

/* ---- Table-chain dump ---------------------------------------------------- */

struct TableChain;
/* kx_DumpTableChain is declared with the table chain access (contours.h). */

KX_END_DECLS

#endif
