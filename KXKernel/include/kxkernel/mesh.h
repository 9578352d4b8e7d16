/* Triangle meshes: the mesh record behind every triangle-mesh object, mesh
 * locations, adjacency and boundary loops, subdivision, boundary queries,
 * paths and geodesics, magnets, rings and snakes on meshes, contours,
 * draping, chord-height tuning, and STL files (writer, checker, repairer).
 *
 * Nodes, facets and links are numbered from 1; corners and sides of a facet
 * from 0; side k of a facet is the side opposite corner k. */
#ifndef KXKERNEL_MESH_H
#define KXKERNEL_MESH_H

#include <stdio.h>

#include "array.h"
#include "kxkernel_core.h"
#include "sda.h"

KX_BEGIN_DECLS

/* The triangle mesh of a surface region.
 * vertices: 8 doubles a vertex (u, v, x, y, z, normal x, y, z);
 * triangles: 3 vertex numbers a triangle;
 * boundary: vertex numbers loop by loop, each loop's first negated;
 * corners: vertex numbers of the boundary's corner points. */
typedef struct TrimSurfTriangulation {
    SDAF vertices;
    SDAI triangles;
    SDAI boundary;
    SDAI corners;
} TrimSurfTriangulation;

/* (record): zeroes the four lists (no freeing) */
KXAPI void kx_InitTrimSurfTriangulation(TrimSurfTriangulation *t);
/* () → a new zeroed record, null when out of memory */
KXAPI TrimSurfTriangulation *kx_NewTrimSurfTriangulation(void);
/* (destination, source): copies the four lists into fresh blocks; 1, or 0 when out of memory */
KXAPI int kx_CopyTrimSurfTriangulation(TrimSurfTriangulation *dst, const TrimSurfTriangulation *src);
/* (place of the record pointer): frees the lists and the record and sets the pointer to null */
KXAPI void kx_FreeTrimSurfTriangulation(TrimSurfTriangulation **t);

typedef struct s_TriMeshData {
    s_Array xyz;          /* double [1..nnodes][0..2] */
    s_Array tri;          /* int [1..ntris][0..2] node numbers of the corners */
    s_Array tri_sides;    /* int [1..ntris][0..2] link of side k */
    s_Array orient;       /* int [1..ntris] 0/1, -1 while unassigned */
    s_Array nabors;       /* int [1..ntris][0..2] facet across side k, 0 on the boundary */
    s_Array assy;         /* int [1..ntris][0..2] facet, reached from, relation code */
    s_Array links;        /* int [1..nlinks][0..1] node0, node1 */
    s_Array boundary;     /* int [1..nbdry] loops, first node of each negated */
    s_Array normals;      /* double [1..ntris][0..2][0..2] corner normals */
    s_Array link_lengths; /* double [1..nlinks] */
    int32_t nnodes, nlinks, nbdry, ntris, nloops, nbreaks;
    double size;
    SDAP node_tris;  /* per node an SDAI of (facet, corner) pairs in fan order */
    SDAP node_links; /* per node an SDAI of signed links in fan order */
    SDAP breaks;     /* per break line an SDAI of node numbers */
} TriMeshData;

typedef struct TMLocn {
    int32_t facet;
    double weights[3];
} TMLocn;

/* ---- The record and its small queries ---- */
KXAPI int kx_InitializeTriMeshData(TriMeshData *m);
KXAPI int kx_FreeTriMeshData(TriMeshData *m);
/* Copies counts, arrays and lists; size is left 0. Returns 1. */
KXAPI int kx_CopyTriMeshData(TriMeshData *dst, const TriMeshData *src);
/* 0 for a facet outside 1..ntris or a degenerate facet (normal zero). */
KXAPI int kx_TMDTriAreaCentroidNormal(const TriMeshData *m, int facet, double *area, double centroid[3],
                                      double normal[3]);
KXAPI int kx_TriMeshDataPoint(const TriMeshData *m, const TMLocn *locn, double point[3]);
KXAPI int kx_TriMeshDataGenusX2(const TriMeshData *m);
KXAPI int kx_TriMeshNodeValence(const TriMeshData *m, int node);
KXAPI int kx_TriMeshFacetSidesAngles(const TriMeshData *m, int facet, double sides[3], double angles[3]);
KXAPI int kx_TabulateLinkLengths(const TriMeshData *m, s_Array *out);

/* ---- Mesh objects ---- */
/* Forces evaluation and returns the object's record (null for an object
 * that is not a mesh); callers needing a valid mesh test kx_ForceValidTable. */
KXAPI TriMeshData *kx_GetTriMeshData(kx_OBJ obj);
/* (triangle-mesh object, record initialised by the caller (its old contents are freed)): builds the mesh by
 * the object's type into the record, fills its adjacency and subdivides it by the object's degree; 1, or 0
 * with the object's error set (the record left empty) */
KXAPI int kx_EvalTriMesh(kx_OBJ obj, TriMeshData *record);
KXAPI TriMeshData *kx_GetTriMeshDataXYZ(kx_OBJ obj);
/* An LtTriMesh of the evaluated nodes in the world frame (name kept when
 * free, else made unique), and a TriMesh with one FramePoint per node named
 * by a free base from the prefix. 1, or 0 when there is no mesh. */
KXAPI int kx_MakeLtTriMeshFromTriMesh(kx_OBJ obj, const char *name, int colour, int visibility, int layer,
                                      int unused1, int unused2, kx_OBJ *out);
KXAPI int kx_MakeTriMeshFromLtTriMesh(kx_OBJ obj, const char *prefix, int point_colour, int colour,
                                      int visibility, int layer, int unused1, int unused2, kx_OBJ *out);
/* The mesh's display chain, rebuilt from its record: a node of every link
 * (rows of two points) and a node per boundary loop (one closed row); the
 * object's box grows by every node. Null when there is no mesh. */
KXAPI struct TableChain *kx_MakeTriMeshTableChain(kx_OBJ obj);
/* Reads nothing, does nothing: 0. */
KXAPI int kx_TriMeshDataLimitPoint(void);
KXAPI int kx_GetTriMeshDegree(kx_OBJ obj);
KXAPI int kx_SetTriMeshDegree(kx_OBJ obj, int degree);
KXAPI int kx_TriMeshGenusX2(kx_OBJ obj, int *out);
KXAPI int kx_TriMeshTriAreaCentroidNormal(kx_OBJ obj, int facet, double *area, double centroid[3],
                                          double normal[3]);
KXAPI int kx_TriMeshFacetCentroids(kx_OBJ obj, s_Array *out);
KXAPI int kx_TriMeshFacetNormals(kx_OBJ obj, int per_facet, s_Array *out);
KXAPI int kx_TriMeshNodeNormals(kx_OBJ obj, s_Array *out);

/* ---- Location lists ---- */
KXAPI int kx_FreeSDAofTMLocn(SDAofTMLocn *list);
KXAPI int kx_FreeSDAofSDAofTMLocn(SDAofSDAofTMLocn *list);

/* ---- Adjacency ---- */
/* Fills links, neighbours, orientation, boundary loops, fans and corner
 * normals from xyz, tri and breaks. 0 or an error code (357, 360 to 364);
 * the caller frees the record on error. */
KXAPI int kx_FillTriMeshData(int orientation, TriMeshData *m);
/* Breadth-first order over a neighbour table from facet start (restarting
 * at the lowest unreached facet per further component) into assy
 * [1..ntris][0..2]: facet, reached from, relation code. 1, or 0. */
KXAPI int kx_TriMeshAssemblyOrder(const s_Array *nabors, const TriMeshData *m, int start, s_Array *assy,
                                  int *ncomponents);
KXAPI int kx_TriMeshBoundaryLoopEnds(const s_Array *boundary, SDAI *ends);
KXAPI int kx_TriMeshBoundaryLoops(const TriMeshData *m, SDAP *loops);
KXAPI int kx_IsTriMeshBoundaryNode(const TriMeshData *m, int node, int *loop, int *position);
KXAPI int kx_TriMeshDataNhbrNodes(const TriMeshData *m, int node, SDAI *out);
KXAPI int kx_TriMeshDataLinkNhbrs(const TriMeshData *m, s_Array *out);
KXAPI int kx_IsTMNodeABreakPoint(const TriMeshData *m, int node);
KXAPI int kx_IsTMNodeABoundaryBreakPoint(const TriMeshData *m, int node);
KXAPI int kx_AreTriMeshNodesOnBreakline(const TriMeshData *m, int a, int b);
/* One round of four-way subdivision with crease, dart and corner rules:
 * writes xyz, tri and breaks of the freshly initialised `fine` from the
 * filled `coarse`; the caller fills `fine` next. 0, or 1 (no memory, empty). */
KXAPI int kx_SubdivideTriMeshData(const TriMeshData *coarse, TriMeshData *fine);
KXAPI void kx_SubdivideLocn(int degree, TMLocn *locn);
KXAPI void kx_UnSubdivideLocn(int degree, TMLocn *locn);
KXAPI void kx_SubdivideLocns(int degree, int count, TMLocn *locns);
KXAPI void kx_UnSubdivideLocns(int degree, int count, TMLocn *locns);

/* ---- Queries (facet, link and node numbers are range-checked) ---- */
/* Closest location to p: walked from the hint's facet when a hint is given,
 * else over every node, link and facet. kind 0 node, 1 side, 2 inside. */
KXAPI int kx_TriMeshClosestPoint(const TriMeshData *m, const double p[3], const TMLocn *hint, int *kind,
                                 TMLocn *out, double *distance);
KXAPI int kx_DisplaceTMLocn(const TriMeshData *m, TMLocn *locn, const double displacement[3]);
/* 0, or 1 for a degenerate facet. */
KXAPI int kx_TMOrientedFacetNormal(const TriMeshData *m, int facet, int flip, double out[3]);
KXAPI int kx_TriMeshDataUnitNormal(const TriMeshData *m, const TMLocn *locn, double out[3]);
KXAPI int kx_TriMeshDataLinkTris(const TriMeshData *m, int link, SDAI *out);
KXAPI int kx_EvalTriMeshLink(const TriMeshData *m, int link, double f, TMLocn *locn, double point[3]);
/* linkTris as kx_TriMeshDataLinkNhbrs makes it; the number of locations. */
KXAPI int kx_LinkLocnToTriLocns(const TriMeshData *m, const s_Array *linkTris, int link, double f,
                                TMLocn out[2]);
/* Location on the coarse mesh, mapped by the object's degree. */
KXAPI int kx_TriMeshUnitNormal(kx_OBJ obj, const TMLocn *coarse, double out[3]);
KXAPI int kx_TriMeshDataNodeToLocn(const TriMeshData *m, int node, TMLocn *locn, double point[3]);
KXAPI int kx_IsNeighborTriangle(const TriMeshData *m, int facet, int other);
KXAPI int kx_DoTrianglesShareNode(const TriMeshData *m, int facet_a, int facet_b, int corners[2]);
KXAPI int kx_IsTMLocnANode(const TriMeshData *m, const TMLocn *locn, int *node);
KXAPI int kx_IsTMLocnOnTriSide(const TriMeshData *m, const TMLocn *locn, int *side, double *fraction);
KXAPI int kx_IsTMLocnOnBoundary(const TriMeshData *m, const TMLocn *locn, int *loop, double *position);
KXAPI int kx_AreTMLocnsSame(const TriMeshData *m, const TMLocn *a, const TMLocn *b);
/* line = point and direction; corners = P0, P1, P2. 1 with the plane hit. */
KXAPI int kx_LineXTriangle(const double line[6], const double corners[9], double *t, double weights[3],
                           double point[3]);
/* Hits sorted by |t| into out (new records); always 0. */
KXAPI int kx_LineXTriMesh(const double line[6], const TriMeshData *m, int start_facet, SDAofTMLocn *out);

/* ---- Shortest paths and geodesics ---- */
/* Dijkstra along links; start/end locations (optional) replace nodes[0] /
 * nodes[1] as extra vertices nnodes+1 (and +2). The number of path
 * vertices, 0 when path is null or the end is unreachable. */
KXAPI int kx_TriMeshShortestPath(const TriMeshData *m, int nodes[2], const TMLocn *start, const TMLocn *end,
                                 SDAI *path, double *length);
/* a, the path's nodes as locations, b (a new array the caller frees). */
KXAPI int kx_TMShortestAugPath(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int *count,
                               TMLocn **chain);
KXAPI int kx_TriMeshNearestNode(const TriMeshData *m, const double point[3], double *distance);
KXAPI int kx_TriMeshAdjTriangle(const TriMeshData *m, int facet, int side, int *neighbour,
                                int *neighbour_side, int *same_orientation);
/* Walk from start at angle (radians, start facet's frame); length 0: to the
 * boundary (bounded on closed meshes). Chain freed by the caller. 0. */
KXAPI int kx_TriMeshShootGeodesic(const TriMeshData *m, const TMLocn *start, double angle, double length,
                                  int *count, TMLocn **chain);
/* 0 same facet or straight across the shared side, 1 not neighbours, 2 the
 * straight line leaves through another side. */
KXAPI int kx_TriMeshGeodesicClose(const TriMeshData *m, const TMLocn *a, const TMLocn *b, double *distance,
                                  TMLocn crossing[2]);
KXAPI int kx_TriMeshSnapGeodesic2(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int *count,
                                  TMLocn **chain, s_Array *arclength, s_Array *points);
/* Distance-field form (fast marching, then steepest descent). 0. */
KXAPI int kx_TriMeshSnapGeodesic(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int *count,
                                 TMLocn **chain);
/* Two walking fronts: 0, or 2 when a front reaches the boundary. */
KXAPI int kx_TriMeshSnap1(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int *count, TMLocn **chain);
KXAPI int kx_TriMeshSnapGeodesic1(const TriMeshData *m, const TMLocn *a, const TMLocn *b);
KXAPI int kx_PathNodesToLinks(const TriMeshData *m, const SDAI *nodes, SDAI *links);

/* ---- Magnets, rings and snakes on meshes ---- */
KXAPI int kx_EvalTMMagnet(kx_OBJ obj, int fine, kx_OBJ *host, TMLocn *locn);
KXAPI int kx_TriMeshPoint(kx_OBJ mesh, int coarse, const TMLocn *locn, double point[3]);
KXAPI int kx_EvalTMRing(kx_OBJ obj, kx_OBJ *snake, double *t, kx_OBJ *host, TMLocn *locn);
KXAPI int kx_TMSnakePt(kx_OBJ snake, double t, int fine, kx_OBJ *host, TMLocn *locn);
/* Locations of a mesh snake (or a mesh magnet or ring standing for one) at
 * every parameter of params; 1, or 0 leaving `locations` untouched. */
KXAPI int kx_TMSnake(kx_OBJ obj, const s_Array *params, int ignored, int pass_on, kx_OBJ *host,
                     SDAofTMLocn *locations, int *periodic);
KXAPI int kx_TriMeshSnap2(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int intervals, TMLocn *out);
KXAPI int kx_TMGeodesicDist(const TriMeshData *m, const TMLocn *a, const TMLocn *b, int intervals,
                            double *dist);
KXAPI int kx_ResampleTMLocnChain(const TriMeshData *m, const SDAofTMLocn *chain, int closed, int reverse,
                                 int start, int n, SDAofTMLocn *out);
KXAPI int kx_TMSnakeArcDistance(kx_OBJ snake, double t1, double t2, double *dist);
KXAPI int kx_SnapTMLocnToBoundary(const TriMeshData *m, int loop, TMLocn *locn);
KXAPI int kx_TMLocnsToPoints(kx_OBJ snake, kx_OBJ host, const SDAofTMLocn *locs, int ignored, s_Array *table);
/* Forces validity; the stored locations, table and periodic flag (each
 * optional). The number of locations, 0 when invalid. */
KXAPI int kx_GetTMSnakeLocns(kx_OBJ snake, const SDAofTMLocn **locations, s_Array **table, int *periodic);
KXAPI int kx_GetTMSnakePeriodic(kx_OBJ snake);

/* ---- Draping ---- */
/* Node positions of a mesh into out [1..nnodes][3 columns] (dimensioned by
 * the caller), and back into an LtTriMesh's reals through its frame and
 * scale factors (then re-evaluated). 0 when the bounds do not fit. */
KXAPI int kx_TriMeshNodesToWorld(kx_OBJ obj, s_Array *out);
KXAPI int kx_WorldToLtTriMeshNodes(const s_Array *in, kx_OBJ obj);

typedef struct kx_DrapeProgress {
    /* elapsed time, user data, 1; a non-zero return ends the run */
    int (*callback)(double elapsed, void *data, int flag);
    void *data;
} kx_DrapeProgress;

enum {
    KX_DRAPE_NO_OBJECTS = 1,         /* the object block is empty */
    KX_DRAPE_UNKNOWN_OBJECT = 2,     /* a name is not in the model */
    KX_DRAPE_NOT_LTTRIMESH = 3,      /* the first object is not an LtTriMesh */
    KX_DRAPE_MESH_NOT_EVALUABLE = 4, /* the mesh cannot be evaluated or written back */
    KX_DRAPE_BAD_MASS = 5            /* the mass per unit area is not positive */
};
/* Reads the drape file (free text, object lines, settings, separated by
 * empty lines) and lets the mesh fall for up to 99 steps of dt. 0 or one of
 * the codes above; nothing changes when the file is refused. */
KXAPI int kx_DrapeTriMesh(kx_MODEL model, FILE *file, double dt, int *steps,
                          const kx_DrapeProgress *progress);

/* ---- Level contours ---- */
/* Chains of locations where per-node values cross level; closed flags 1/0.
 * The number of chains; a level through a node or across a degenerate
 * facet makes no chain through it. */
KXAPI int kx_TriMeshContourAtLevel(const TriMeshData *m, const s_Array *values, double level, double tol,
                                   SDAofSDAofTMLocn *chains, SDAI *closed);

/* ---- Edge Hermite splines ---- */
/* Inserts the values (sorted; within tol of a parameter or of the previous
 * value left out) into the spline: out arrays [0..m], [0..m][0..1][1..3];
 * returns m + 1. */
KXAPI int kx_InsertPtsInHermiteSpline(const s_Array *params, const s_Array *table, const SDAF *values,
                                      double tol, s_Array *paramsOut, s_Array *tableOut);
/* Edge 1..4 (negative: reversed) of a surface; the upper bound m, or 0. */
KXAPI int kx_SurfaceEdgeHermiteSpline(kx_OBJ surface, int edge, s_Array *paramsOut, s_Array *tableOut);
KXAPI int kx_IsHermiteSplineUniformLine(const s_Array *params, const s_Array *table, double rtol,
                                        double start[3], double end[3]);
/* P in the patch of corners C0..C3 (12 doubles): (s, t) in and out; 0
 * converged, 1 singular step, 2 not converged in five steps. */
KXAPI int kx_SolveBilinear(const double P[3], const double C[12], double st[2]);

/* ---- Chord-height tuning ---- */
/* Division counts set so that the table deviates from the shape by about
 * 1/800 of the object's size: 0 after tuning a curve or surface; for a line
 * (or a curve of size 0) the evaluation result with divisions 1 x 1; for
 * other classes the class number minus 3. */
KXAPI int kx_FineTuneChordHeight(kx_OBJ obj);
/* One axis: 0 curve, 1 surface u, 2 surface v. */
KXAPI void kx_TuneDivisions(int axis, kx_OBJ obj);
/* (TrimSurf): sets the triangles wanted (integer 6) to the count of equilateral triangles of the mean (u,v)
 * boundary edge that cover the trimmed (u,v) area, at least 10 and the boundary's division sum, at most
 * 1000, and evaluates it again; nothing without a boundary, divisions or area. */
KXAPI void kx_TuneTrimSurfTriangles(kx_OBJ obj);

/* ---- Boundaries ---- */
KXAPI int kx_GetSizeTMBoundaryLoop(const TriMeshData *m, int loop, int *start);
KXAPI int kx_GetTMBoundaryLinks(const TriMeshData *m, int loop, SDAI *out);
/* Renumbers a TriMesh's nodes: the node's loop from the node on, the other
 * loops, then the rest. 0, 1 not a TriMesh, 2 not evaluable, 3 no boundary,
 * 4 not a boundary node. */
KXAPI int kx_ReorderTMNodesBoundaryFirst(kx_OBJ obj, int node);
/* Nodes [1..n][0..2] and links [1..nlinks][0..1] (int) of an LtTriMesh or
 * TriMesh read from its definition, without subdivision; 0 on failure. */
KXAPI int kx_TriMeshZeroDegreeLinks(kx_OBJ obj, s_Array *nodes, s_Array *links);
/* Drops points of a closed polyline within tol of the line through their
 * kept neighbours; keep holds 1-based numbers kept and renumbered. Returns
 * the number of points left. */
KXAPI int kx_ThinClosedPolylinePoints(double tol, s_Array *points, SDAI *keep);
/* Mesh magnets at coarse locations (and with make_curve a curve through
 * them and the given end objects). */
KXAPI void kx_MakeTMMagnetsFromLocns(kx_MODEL model, kx_OBJ trimesh, kx_OBJ first_end, kx_OBJ last_end,
                                     int count, const TMLocn *locns, int make_curve);
/* Smoothed outline of the boundary, taken as one closed loop: split at the
 * boundary break points when the mesh has break lines, else where the
 * outline turns in x, y by more than tol radians; each piece from a corner
 * to the next is fitted open (three passes, factor 0.1) and stored without
 * its last point, its 1-based first row appended to starts; with no corner
 * the whole loop is fitted closed and starts is left alone. points becomes
 * [1..m][0..2] doubles. 0, or 1 for missing arguments, a points array that
 * is not of doubles, or memory running out. */
KXAPI int kx_SmoothTriMeshBoundary(const TriMeshData *m, double tol, s_Array *points, SDAI *starts);
/* 0, 1 when not a disc, 2 when some z is not 0. */
KXAPI int kx_ExtractTriMeshBoundaryShape(const TriMeshData *m, SDAP *pieces);

/* ---- Polyline smoothing ----
 * Four-point interpolating subdivision of the polyline in the rows of points
 * (three coordinates from its lower column bound): each of levels passes
 * keeps the points and puts a new one into every interval, (1 + w')M - w'N
 * from the interval's mid-point M and its neighbours' mid-point N, w' being
 * w limited to keep the point within a quarter chord of M; an open
 * polyline's end intervals use a three-point end estimate. n points become
 * 2n - 1 (open) or 2n (closed) per pass; two points stay as they are. out
 * becomes [1..m][0..2] doubles (it may be points itself). 0, or 1 with out
 * untouched when levels < 1 or the input is not a 2-D double array of at
 * least three columns. */
KXAPI int kx_SubdivisionCurveFit(const s_Array *points, int levels, double w, int closed, s_Array *out);

/* ---- STL files ----
 * The binary form: an 80-byte header, a 32-bit facet count n and n records
 * of 50 bytes; a file is binary exactly when its size is 84 + 50n. */
#define KX_STL_HEADER_TEXT "solid StereoLithographic Output File written by KXKernel, Norvane Inc."

/* STL of a list of surfaces (each handle once, the first kept; objects of
 * other classes and surfaces that cannot be evaluated are left out), binary
 * or ASCII, with every symmetry image of the model when symmetric is set.
 * The boundary points of all surfaces and images that lie within half the
 * shortest segment of their edge of each other are merged first; the edge
 * tolerances, the points left unmatched and the number of merged groups go
 * to the report stream (may be null) as "WRITESTL:" lines. A TrimSurf is
 * written from its triangulation. Facets follow the right-hand rule about
 * their normals (also in mirrored images). Returns the number of facets
 * written, -1 when the list or the stream is null or a write fails, or
 * KX_STL_STOPPED when the host's progress record (kx_SetEvaluationProgress)
 * asked to stop, or KX_STL_OUT_OF_RANGE when a coordinate lies beyond the
 * single-precision range of STL numbers (or a normal cannot be formed);
 * nothing is written to the stream then. */
enum { KX_STL_STOPPED = -2, KX_STL_OUT_OF_RANGE = -3 };
KXAPI int kx_WriteSTL(const SDAH *list, FILE *stl, FILE *report, int ascii, int symmetric);
/* Writes the facets of a filled mesh (oriented by its orient flags) as
 * binary or ASCII STL to an open stream; degenerate facets (cross product
 * shorter than tol) are dropped. Sets *written to the facets written.
 * 0 or KX_ERR_DISK_WRITE. */
KXAPI int kx_WriteTriMeshSTL(const TriMeshData *m, FILE *stl, int ascii, double tol, int *written);
/* -1 when the stream is not binary STL (size not 84 + 50n, a short read, or
 * a coordinate that is not finite); otherwise the leak figure, with the
 * three volumes and the area. n = 0 gives 0 and zero volumes. */
KXAPI double kx_CheckSTL(FILE *stl, double volumes[3], double *area);
/* Repairs a binary STL stream into another: 0 or an error code (8, 21, 70,
 * 74, 84, 401). Progress lines go to the standard output. */
KXAPI int kx_RepairSTL(FILE *in, FILE *out, int *total, int *repaired);
/* The same on paths: only a regular file is read (opened without blocking),
 * the output is written beside its target and renamed into place, and an
 * output naming the input file is refused (KX_ERR_OPEN_FILE). */
KXAPI int kx_CheckSTLFile(const char *path, double volumes[3], double *area, double *leak);
KXAPI int kx_RepairSTLFile(const char *in_path, const char *out_path, int *total, int *repaired);

/* ---- Surfaces as triangles ----
 * The record is the one trimmed surfaces hand out (kxkernel/trimmed.h):
 * eight doubles a point (u, v, x, y, z, unit normal), three point numbers
 * (from 1) a triangle, the boundary loop with its first number negated, and
 * the corner points. */
struct TrimSurfTriangulation;
/* (surface, u values [0..n], v values [0..m] ascending, diagonal mode (0: A B D / D C A; 1: C A B / B D C;
 * 2: alternating from cell to cell), empty record out) → 0 done; 1 the surface cannot be evaluated; 2 more
 * than two collapsed edges or two adjacent ones; 3 not a surface, or a TrimSurf. Grid points that coincide
 * along a side share one number; the record is untouched on failure. */
KXAPI int kx_TriangulateParametricSurface(kx_OBJ surface, const s_Array *u, const s_Array *v, int mode,
                                          struct TrimSurfTriangulation *out);
/* (object, u count, v count, mode, record out) → 0 done; 1 the object cannot be evaluated; 2 a TrimSurf or
 * CompSurf without triangulation; else the parametric result on lists through the break lines of level up
 * to 1. A mesh gives its nodes (u = v = 0) with node normals, its oriented facets, its boundary and its
 * boundary break points. */
KXAPI int kx_GetObjectTriangulation(kx_OBJ obj, int nu, int nv, int mode, struct TrimSurfTriangulation *out);
/* (a >= 1, b >= 1, array out [1..rows][0..1]) → rows = 2 b (a + 1): the (u, v) node order of the parametric
 * triangulation of a steps in u by b steps of 1/(2b) in v up to 0.5, then the mirrors v -> 1 - v of its
 * rows strictly inside; 0 for bad arguments. */
KXAPI int kx_NodeParameters(int a, int b, s_Array *out);
/* (object, record out): a surface at its table divisions (with the model's multiplier), a TrimSurf,
 * CompSurf or mesh with 1 and 1, through kx_GetObjectTriangulation in mode 0; 3 for any other object. */
KXAPI int kx_GetObjectTrimSurfTriangulation(kx_OBJ obj, struct TrimSurfTriangulation *out);

KX_END_DECLS

#endif
